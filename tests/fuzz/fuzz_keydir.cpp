// The keyed resource directory: a level's directory image (the main pack's resource 0) attached
// to keyed-table slot 3 and turned into resource objects over two planted packs (every class the
// type ids select, shared keys, the second pack's fallback, a heap that runs out), then the
// lookups over it.
//
// Input: the directory image (magic "KEYT", f32 version 2.0, group count, group offsets, groups
// of 16-byte entries {type id, pack key, name offset, value}).
//
// The packs are laid out as the loader leaves packs that loaded their files: each resource (the
// directory; for every other 8 zeroed bytes of data, 16 bytes apart) a file behind them that its
// directory entry names as its record. A class that changes a byte of the resources' data or of the bytes
// behind it, outside the bytes the directory noted for a resource, is a finding.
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

constexpr u32 IMAGE = 0x100000, PACK_A = 0x0c0000, PACK_B = 0x0c8000, HANDLES = 0x0d0000;
constexpr u32 DATA = 0x1a0000, DATA_WATCHED = 0x800, HEAP = 0x1c0000, HEAP_BYTES = 0x4000;
constexpr u32 MAGIC = 0x383468;
constexpr size_t MAX_IMAGE = 0x4000;
constexpr u32 STACK_TOP = 0x1800000;

// Stand-ins at guest addresses: the classes' prepare and finish operations (accept), the
// constructors of other modules (base part and data), the relocation of scene records (none),
// the group walk's callback (go on).
constexpr u32 ACCEPT = 0x0ff000;
constexpr u32 CLASS_TABLES[] = {0x392820, 0x392800, 0x3959c0, 0x3927d0, 0x3927b0, 0x392840,
                                0x394c20, 0x394c80, 0x394c70, 0x392fb0, 0x392f90, 0x394c60,
                                0x3959a0, 0x394c10, 0x394c00, 0x394bf0, 0x395850, 0x395860,
                                0x395840, 0x395870, 0x394c30, 0x394be0, 0x394bd0, 0x394bc0,
                                0x395880, 0x3959b0, 0x394c50, 0x394c40};
constexpr u32 CONSTRUCTORS[] = {0x142ce0, 0x142db0, 0x272d80, 0x2738c0};

// A pack of `n` resources with keys from `first`, each with data in DATA, the files it loaded
// (their entries its records).
constexpr u32 RESOURCE_BYTES = 8;
void plant_pack(u32 handle, u32 at, u32 first, u32 n) {
  mem_store32(handle, at);
  mem_store32(at + guest::PACK_USED, DATA + DATA_WATCHED - at);
  mem_store32(at + guest::PACK_FILES_FLAG, 1);
  mem_store32(at + guest::PACK_DIR_COUNT, n);
  mem_store32(at + guest::PACK_FILE_COUNT, n);
  mem_store32(at + guest::PACK_DIR, at + 44);
  mem_store32(at + guest::PACK_FILE_LIST, at + 44 + 8 * n);
  for (u32 i = 0; i < n; ++i) {
    const u32 record = at + 44 + 8 * n + 16 * i;
    mem_store32(at + 44 + 8 * i, first + i);
    mem_store32(at + 44 + 8 * i + 4, record);
    mem_store32(record + 4, RESOURCE_BYTES);
    mem_store32(record + 8, DATA + 16 * (first + i));
    mem_store32(record + 12, first + i);
  }
}

void install_stand_ins() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  guest_function_override(ACCEPT, [](GuestContext& c) { reg_set_u32(c, R_V0, 1); });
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
  // The heap: a small region, so that a large directory runs it dry.
  mem_store32(0x399a54, HEAP_BYTES);
  mem_store32(0x399a5c, HEAP);
  mem_store32(0x399a60, HEAP + 16);
  mem_store32(0x399a64, HEAP_BYTES - 16);
  mem_store32(0x399a6c, HEAP + HEAP_BYTES);
  mem_store32(0x399a78, 0);
  mem_store8(0x399a80, 0);
  plant_pack(HANDLES, PACK_A, 0, 8);
  plant_pack(HANDLES + 4, PACK_B, 4, 8);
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
  const u32 record0 = PACK_A + 44 + 8 * 8;
  mem_store32(record0 + 4, u32(n));
  mem_store32(record0 + 8, IMAGE);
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
