// The sound-cue definitions (category 23) and the named records (category 22): the loader over
// the input, then what reads the loaded records: for the cues, the records built at level start,
// requests of every cue by speakers of every character (the line lists split and counted) and
// frame steps; for the named records, the selection by a path, the lookups and the getters.
//
// Input: u8 loader (bit 0: 0 the cue definitions, 1 the named records; bit 1: the game's table
// of line-list column names holds 0 for character 11), u8 placement (modulo 2:
// 0 the image at 0x100000 in low RAM; 1 the image ending at the end of RAM), then the image
// (signature "TBL!", version 1, row count, first-row offset, rows of cells). Column names are
// planted as "c" and the low five hex digits of their guest address, as for the data tables;
// the line-list columns of the twelve characters are named at 0x38cc80 + 8 k.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "guest/large_object/large_object.h"
#include "guest/script/script.h"
#include "guest/small_systems/cue_module.h"
#include "guest/small_systems/named_records.h"
#include "guest/system/system.h"
#include "guest/tables/tables.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr u32 SIGNATURE = 0x3698e0, LOW_IMAGE = 0x100000, LOW_HEAP = 0x180000;
constexpr u32 LOW_HEAP_FREE_WORD = 0x1ffff0, LOW_HEAP_BYTES = 0x70000;
constexpr u32 HIGH_HEAP = 0x800000, HIGH_HEAP_FREE_WORD = 0x7ffff0, HIGH_HEAP_BYTES = 0x800000;
constexpr u32 STACK_TOP = 0x1800000, SPEAKER = 0x1fe000, SPEAKER_DEF = 0x1fe800;
constexpr u32 PATH = 0x1fd000;
constexpr size_t MAX_IMAGE = 0x80000;
constexpr u32 NAMED_COLUMNS = 0x38a730, NAMED_COLUMNS_END = 0x38aa58;
constexpr u32 CUE_COLUMNS = 0x38cb38, CUE_COLUMNS_END = 0x38cbf8, LINE_NAMES = 0x38cc80;
// The module's words and queue, cleared for each input (they lie above the cleared low RAM).
constexpr u32 CUE_STATE = 0x39a26c, CUE_STATE_END = 0x39a2f4;

void plant_text(u32 at, const char* text) { mem_write_block(at, text, u32(std::strlen(text) + 1)); }
void plant_name(u32 at) {
  char name[8];
  std::snprintf(name, sizeof name, "c%05x", at & 0xfffff);
  mem_write_block(at, name, 8);
}

void plant_once() {
  static bool done = false;
  if (done) return;
  done = true;
  for (u32 a = NAMED_COLUMNS; a < NAMED_COLUMNS_END; a += 8) plant_name(a);
  for (u32 a = CUE_COLUMNS; a < CUE_COLUMNS_END; a += 8) plant_name(a);
  for (u32 k = 0; k < guest::CUE_CHARACTERS; ++k) {
    plant_name(LINE_NAMES + 8 * k);
    mem_store32(guest::CUE_LINE_COLUMNS + 4 * k, LINE_NAMES + 8 * k);
  }
  plant_text(SIGNATURE, "TBL!");
  plant_text(guest::NAMEDREC_FMT_LOAD, "named\n");
  plant_text(guest::NAMEDREC_FMT_ROWS, "named %d\n");
  plant_text(guest::NAMEDREC_DEFAULT_LIST, "1,2");
  plant_text(guest::NAMEDREC_FALLBACK_NAME, "Default");
  plant_text(guest::CUE_FMT_LOAD, "cues\n");
  plant_text(guest::CUE_FMT_ROWS, "cue %d\n");
  plant_text(guest::CUE_LINE_SEPARATORS, " ,");
  plant_text(0x3698d8, "Default");
}

void run_cues(GuestContext& c) {
  using namespace guest;
  cue_records_init(c);
  for (s32 i = 0; i < s32(CUEQ_CUES); ++i)
    if (const u32 r = cue_record(i); r != 0) mem_store8(r + CREC_ENABLED, 1);
  mem_store32(SPEAKER + GOBJ_DESCRIPTOR, 0);
  mem_store32(SPEAKER + LO_DEFINITION, SPEAKER_DEF);
  for (s32 k = 0; k < s32(CUE_CHARACTERS); ++k) {
    mem_store32(SPEAKER_DEF + CUE_SPEAKER_CHARACTER, u32(k));
    for (s32 cue = 0; cue < s32(CUEQ_CUES); ++cue) {
      cue_tick(c, CUE_START_GAP);
      mem_store32(CUEQ_COUNT, 0);
      cue_request(c, SPEAKER, cue);
      const s32 queued = s32(mem_load32(CUEQ_COUNT));
      for (s32 n = 0; n < queued; ++n) cue_tick(c, 0.5f);
    }
  }
}

void run_named(GuestContext& c) {
  using namespace guest;
  plant_text(PATH, "levels/Default.lvl");
  namedrec_select(c, PATH);
  namedrec_select(c, 0);
  (void)namedrec_table_get(c);
  (void)namedrec_get_f108(c);
  (void)namedrec_get_f112(c);
  (void)namedrec_get_f116(c);
  (void)namedrec_get_f120(c);
  (void)namedrec_find(c, PATH);
}

}  // namespace

int fuzz::one_input(const u8* data, size_t size) {
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  plant_once();
  GuestContext& c = g_main_context;
  reg_set_u32(c, R_SP, STACK_TOP);
  fuzz::Input in(data, size);
  const u8 loader = in.byte();
  const u8 which = loader & 1;
  mem_store32(guest::CUE_LINE_COLUMNS + 4 * 11, (loader & 2) != 0 ? 0 : LINE_NAMES + 8 * 11);
  const u8 placement = in.byte() % 2;
  size_t n = 0;
  const u8* image_bytes = in.bytes(MAX_IMAGE, &n);
  u32 image = LOW_IMAGE;
  if (placement == 0) {
    mem_store32(LOW_HEAP_FREE_WORD, LOW_HEAP_BYTES);
    guest::heap_set_arena(c, LOW_HEAP, LOW_HEAP_FREE_WORD);
  } else {
    image = u32(RAM_SIZE - std::max<size_t>(n, 32));
    std::vector<u8> zeros(RAM_SIZE - image);
    mem_write_block(image, zeros.data(), u32(zeros.size()));
    mem_store32(HIGH_HEAP_FREE_WORD, HIGH_HEAP_BYTES);
    guest::heap_set_arena(c, HIGH_HEAP, HIGH_HEAP_FREE_WORD);
  }
  mem_write_block(image, image_bytes, u32(n));
  for (u32 a = guest::TABLE_REGISTRY; a < guest::TABLE_REGISTRY + 12 * 24; a += 4) mem_store32(a, 0);
  for (u32 a = CUE_STATE; a < CUE_STATE_END; a += 4) mem_store32(a, 0);
  if (which == 0) {
    (void)guest::cue_defs_load(c, image);
    run_cues(c);
  } else {
    (void)guest::namedrec_table_init(c, image);
    run_named(c);
  }
  return 0;
}
