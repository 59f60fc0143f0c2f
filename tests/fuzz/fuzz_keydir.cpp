// The keyed resource directory: a level's directory image (the main pack's resource 0) attached
// to keyed-table slot 3 and turned into resource objects over two planted packs (every class the
// type ids select, shared keys, the second pack's fallback, a heap that runs out), then the
// lookups over it. The data class's prepare (which lays its Surface out) and the font class's are
// the game's own; each may change, of the resources' data, only the bytes of its own resource,
// and the whole population only the bytes the directory noted for a resource: a change anywhere
// else is a finding.
//
// Input: the directory image (magic "KEYT", f32 version 2.0, group count, group offsets, groups
// of 16-byte entries {type id, pack key, name offset, value}).
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "guest/script/script.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "runtime/core/call_overrides.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr u32 PACK_A = 0x0f0000, PACK_B = 0x0f8000, IMAGE = 0x100000, HANDLES = 0x190000;
constexpr u32 DATA = 0x1a0000, HEAP = 0x1c0000, HEAP_BYTES = 0x4000;
constexpr u32 MAGIC = 0x383468;
constexpr size_t MAX_IMAGE = 0x4000;
constexpr u32 STACK_TOP = 0x1800000;

// Stand-ins at guest addresses: the classes' prepare and finish operations (accept), the
// constructors of other modules (base part and data), the relocation of scene records (none),
// the group walk's callback (go on); the data and font classes' prepare, watched.
constexpr u32 ACCEPT = 0x0ff000, SURFACE_PREPARE = 0x0ff010, FONT_PREPARE = 0x0ff020;
constexpr u32 DATA_CLASS = 0x3927b0, FONT_CLASS = 0x394bc0, DATA_WORD = 20, FONT_DATA_WORD = 24;
// The resources' data and the bytes behind them that a layout running past them would reach.
constexpr u32 DATA_WATCHED = 0x1000;
constexpr u32 CLASS_TABLES[] = {0x392820, 0x392800, 0x3959c0, 0x3927d0, 0x3927b0, 0x392840,
                                0x394c20, 0x394c80, 0x394c70, 0x392fb0, 0x392f90, 0x394c60,
                                0x3959a0, 0x394c10, 0x394c00, 0x394bf0, 0x395850, 0x395860,
                                0x395840, 0x395870, 0x394c30, 0x394be0, 0x394bd0, 0x394bc0,
                                0x395880, 0x3959b0, 0x394c50, 0x394c40};
constexpr u32 CONSTRUCTORS[] = {0x142ce0, 0x142db0, 0x272d80, 0x2738c0};

// A pack of `n` resources with keys from `first`, each with 8 bytes of data in DATA, 16 bytes
// apart, as the loader leaves a pack whose files it loaded (each resource a file behind the pack, whose entry
// the directory names as its record); pack A's key 0 is the directory image, of `image` bytes.
constexpr u32 RESOURCE_BYTES = 8;
void plant_pack(u32 handle, u32 at, u32 first, u32 n, u32 image) {
  using namespace guest;
  mem_write_block(at + PACK_MAGIC_A, "PACK", 4);
  mem_write_block(at + PACK_MAGIC_B, "PK01", 4);
  mem_store32(handle, at);
  const u32 dir = at + PACK_HEADER_BYTES, list = dir + PDIR_BYTES * n;
  u32 end = list + PFILE_BYTES * n;
  for (u32 i = 0; i < n; ++i) {
    const u32 key = first + i, file = list + PFILE_BYTES * i;
    const u32 data = key == 0 ? IMAGE : DATA + 16 * key, bytes = key == 0 ? image : RESOURCE_BYTES;
    mem_store32(dir + PDIR_BYTES * i + PDIR_ID, key);
    mem_store32(dir + PDIR_BYTES * i + PDIR_RECORD, file);
    mem_store32(file + PFILE_ALIGN, 16);
    mem_store32(file + PFILE_SIZE, bytes);
    mem_store32(file + PFILE_ADDRESS, data);
    mem_store32(file + PFILE_NAME, key);  // the aux word
    end = std::max(end, data + bytes);
  }
  mem_store32(at + PACK_USED, end - at);
  mem_store32(at + PACK_FILES_FLAG, 1);
  mem_store32(at + PACK_DIR_COUNT, n);
  mem_store32(at + PACK_FILE_COUNT, n);
  mem_store32(at + PACK_DIR, dir);
  mem_store32(at + PACK_FILE_LIST, list);
}

// The prepare of the object in a0 by `prepare`, which may change, of the resources' data, only
// the bytes its pack read for the object's data (at `data_word` of the object).
template <u32 (*prepare)(GuestContext&, u32), u32 data_word>
void watched_prepare(GuestContext& c) {
  const u32 o = reg_u32(c, R_A0), data = mem_load32(o + data_word);
  static u8 before[DATA_WATCHED];
  mem_read_block(DATA, before, DATA_WATCHED);
  const u32 end = data == 0 ? 0 : data + guest::res_bytes_left(data);
  reg_set_u32(c, R_V0, prepare(c, o));
  for (u32 i = 0; i < DATA_WATCHED; ++i)
    if (mem_load8(DATA + i) != before[i] && (DATA + i < data || DATA + i >= end))
      std::abort();  // a prepare wrote outside its resource
}

void install_stand_ins() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  guest_function_override(ACCEPT, [](GuestContext& c) { reg_set_u32(c, R_V0, 1); });
  guest_function_override(SURFACE_PREPARE,
                          watched_prepare<guest::game_surfref_layout, DATA_WORD>);
  guest_function_override(FONT_PREPARE, watched_prepare<guest::res_font_prepare, FONT_DATA_WORD>);
  for (u32 ctor : CONSTRUCTORS)
    guest_function_override(ctor, [](GuestContext& c) {
      const u32 o = reg_u32(c, R_A0);
      mem_store32(o, 0x394c20);
      for (u32 w : {4u, 8u, 12u}) mem_store32(o + w, 0);
      mem_store32(o + 20, reg_u32(c, R_A1));
      reg_set_u32(c, R_V0, o);
    });
}

}  // namespace

int fuzz::one_input(const u8* data, size_t size) {
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  GuestContext& c = g_main_context;
  reg_set_u32(c, R_SP, STACK_TOP);
  install_stand_ins();
  for (u32 vt : CLASS_TABLES) {
    mem_store32(vt + guest::startup::RES_PREPARE, ACCEPT);
    mem_store32(vt + guest::startup::RES_FINISH, ACCEPT);
  }
  mem_store32(DATA_CLASS + guest::startup::RES_PREPARE, SURFACE_PREPARE);
  mem_store32(FONT_CLASS + guest::startup::RES_PREPARE, FONT_PREPARE);
  // The heap: a small region, so that a large directory runs it dry.
  mem_store32(0x399a54, HEAP_BYTES);
  mem_store32(0x399a5c, HEAP);
  mem_store32(0x399a60, HEAP + 16);
  mem_store32(0x399a64, HEAP_BYTES - 16);
  mem_store32(0x399a6c, HEAP + HEAP_BYTES);
  mem_store32(0x399a78, 0);
  mem_store8(0x399a80, 0);

  for (u32 s = 0; s < 4; ++s) {
    mem_store32(guest::startup::KEY_LISTS + 4 * s, 0);
    mem_store32(guest::startup::KEY_DIRS + 4 * s, 0);
  }
  mem_write_block(MAGIC, "KEYT", 4);

  fuzz::Input in(data, size);
  size_t n = 0;
  const u8* image_bytes = in.bytes(MAX_IMAGE, &n);
  mem_write_block(IMAGE, image_bytes, n);
  // The directory is the main pack's resource 0, as a level's is: its size bounds it.
  plant_pack(HANDLES, PACK_A, 0, 8, u32(n));
  plant_pack(HANDLES + 4, PACK_B, 4, 8, 0);
  mem_write_block(0x3834e8, "PACK", 4);
  mem_write_block(0x3834f0, "PK01", 4);
  std::vector<u8> before(DATA_WATCHED), after(DATA_WATCHED);
  mem_read_block(DATA, before.data(), DATA_WATCHED);
  const u32 built = guest::game_keytable_populate(c, 3, IMAGE, HANDLES, HANDLES + 4);
  mem_read_block(DATA, after.data(), DATA_WATCHED);
  for (u32 i = 0; i < DATA_WATCHED; ++i) {
    u32 bytes = 0;
    if (after[i] != before[i] && !(guest::res_bytes_noted(DATA + i, &bytes) && bytes != 0))
      std::abort();  // a class wrote outside the bytes its resource came with
  }
  if (built == 0) return 0;
  const u32 image = mem_load32(guest::startup::KEY_DIRS + 12);
  const s32 groups = std::min<s32>(s32(mem_load32(image + 8)), 256);
  for (s32 i = 0; i < groups; ++i) {
    const u32 g = mem_load32(image + 12 + 4 * u32(i));
    const s32 k1 = s32(mem_load32(g)), k2 = s32(mem_load32(g + 4));
    guest::game_keytable_find(c, 3, k1, k2);
    guest::game_keytable_foreach_group(c, 3, k1, ACCEPT);
  }
  for (s32 key = -1; key < 16; ++key) guest::game_keytable_find_object(c, 3, key);
  guest::game_keytable_clear_all(c);
  return 0;
}
