// The checks of world file data and what follows them: a world image checked (its reads may not
// leave it) and, when accepted, set up, its streaming priorities built, its items looked up by
// name and each of its blocks requested as the streaming driver requests them (a block is read
// into one stream slot: a request whose read would not fit is a finding); then a streamed block
// checked against the set-up world and, when accepted, set up and linked onto the item trees.
//
// Input: u8 flags (bit 0: try a block), u32 file offset of the block, u32 image length (at most
// 0x60000), the image (the world file's resident part, header first), then the block (at most
// 0x10000 bytes).
#include <algorithm>
#include <vector>

#include "guest/world/world.h"
#include "guest/world/world_image.h"
#include "runtime/core/call_overrides.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr u32 IMAGE = 0x100000, BLOCK = 0x180000, NAME = 0x1f0000, HEAP = 0x800000;
constexpr u32 HEAP_BOTTOM_WORD = 0x399a60, HEAP_FREE_WORD = 0x399a64, HEAP_BYTES = 0x400000;
constexpr u32 STACK_TOP = 0x1800000;
constexpr size_t MAX_IMAGE = 0x60000, MAX_BLOCK = 0x10000;

u32 g_block_offset = 0, g_block_size = 0;

// The page map: the image at IMAGE from offset 0, the block at BLOCK from its offset.
u32 translate(u32 x) {
  if (g_block_size != 0 && x >= g_block_offset && x - g_block_offset < g_block_size)
    return BLOCK + (x - g_block_offset);
  return IMAGE + x;
}
u32 world_item(u32 i) {
  return mem_load32(mem_load32(IMAGE + guest::WD_ITEMS) + 4 * i);
}

void plant_once() {
  static bool done = false;
  if (done) return;
  done = true;
  using namespace guest;
  auto v0 = [](u32 address, u32 (*fn)(GuestContext&)) {
    guest_function_override(address, [fn](GuestContext& c) { reg_set_u32(c, R_V0, fn(c)); });
  };
  v0(PAGEMAP_TRANSLATE, [](GuestContext& c) { return translate(reg_u32(c, R_A0)); });
  guest_function_override(PAGEMAP_FIXUP_REF, [](GuestContext& c) {
    const u32 a = reg_u32(c, R_A0), w = mem_load32(a);
    if (w != 0) mem_store32(a, translate(w));
  });
  v0(WORLD_REC160_GET, [](GuestContext& c) {
    return mem_load32(IMAGE + WD_REC160) + REC160_BYTES * reg_u32(c, R_A0);
  });
  v0(WORLD_REC24_GET, [](GuestContext& c) {
    return mem_load32(IMAGE + WD_REC24) + REC24_BYTES * reg_u32(c, R_A0);
  });
  v0(WORLD_REC24_COUNT, [](GuestContext&) { return mem_load32(IMAGE + WD_REC24_COUNT); });
  v0(WORLD_ITEM_DRAW_ROOT, [](GuestContext& c) { return mem_load32(world_item(reg_u32(c, R_A0)) + WI_DRAW_ROOT); });
  v0(WORLD_ITEM_COLL_ROOT, [](GuestContext& c) { return mem_load32(world_item(reg_u32(c, R_A0)) + WI_COLL_ROOT); });
  v0(WLINK_SLOT_ITEM_INDEX, [](GuestContext& c) {
    return u32(s32(mem_load32(reg_u32(c, R_A0) + DSLOT_KEY)) >> 16);
  });
  guest_function_override(DRAW_SLOT_RELOCATE, [](GuestContext& c) {
    const u32 slot = reg_u32(c, R_A0);
    if (const u32 w = mem_load32(slot + DSLOT_RES); w != 0) mem_store32(slot + DSLOT_RES, translate(w));
  });
  for (u32 address : {RPASS_SET_WORLD_FLAG, RPASS_SETUP_WORLD, TEX_REGISTRY_SETUP, TEX_REGISTRY_ADD,
                      FXR_PARAM_FLAG_SET, VU1DRAW_N_SETUP, VU1DRAW_N_SET_ENABLED, VU1DRAW_L_SET_FLAG,
                      VU1DRAW_L_SET_VALUE, VU1DRAW_L_SET_VALUE2, VU1DRAW_L_SET_BYTES3,
                      UI_ENV_SET_FLAG, UI_ENV_SET_COLOUR, WORLD_SET_PASS_STATE, DRAW_RES_BIND,
                      DRAW_RES_SET_ENTRY_BYTE2})
    guest_function_override(address, [](GuestContext&) {});
}

}  // namespace

int fuzz::one_input(const u8* data, size_t size) {
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  plant_once();
  GuestContext& c = g_main_context;
  reg_set_u32(c, R_SP, STACK_TOP);
  mem_store32(HEAP_BOTTOM_WORD, HEAP);
  mem_store32(HEAP_FREE_WORD, HEAP_BYTES);
  fuzz::Input in(data, size);
  const bool try_block = (in.byte() & 1) != 0;
  g_block_offset = in.word();
  g_block_size = 0;
  size_t n = 0;
  const u8* image = in.bytes(std::min<size_t>(in.word(), MAX_IMAGE), &n);
  mem_write_block(IMAGE, image, n);
  size_t m = 0;
  const u8* block = in.bytes(MAX_BLOCK, &m);

  bool ok;
  {
    fuzz::IoTrap trap;
    ok = guest::world_image_ok(IMAGE, u32(n));
  }
  if (!ok) return 0;
  mem_store32(guest::WORLD_DATA_WORD, IMAGE);
  guest::world_data_setup(c, IMAGE, 0.0f);
  guest::wstream_init(c, mem_load32(IMAGE + guest::WD_RESIDENT_SIZE),
                      mem_load32(IMAGE + guest::WD_CHUNK_SIZE), mem_load32(IMAGE + guest::WD_CHUNK_COUNT));
  mem_write_block(NAME, "cellar", 7);
  guest::world_item_find_by_name(c, NAME);
  // The driver's actions by entry kind (game data): free, then queued to linked, then released.
  for (u32 k = 0; k < u32(guest::WSE_KIND_LIMIT); ++k)
    mem_store32(guest::WSTR_FIND_CASES + 4 * k, k == 0 ? 1 : k < 6 ? 2 : 3);
  const u32 ws = guest::WORLD_STREAM;
  if (const u32 list = mem_load32(IMAGE + guest::WD_PTRLIST))
    for (s32 j = 0; j < s32(mem_load32(list + guest::PTRLIST_COUNT)) && j < 64; ++j) {
      const u32 source = guest::world_table132_get(c, j);
      guest::wstream_request_block(c, ws, mem_load32(source + guest::CHUNK_OFFSET),
                                   mem_load32(source + guest::CHUNK_SIZE), 1, u32(j));
    }
  for (s32 i = 0; i < s32(mem_load32(ws + guest::WSTR_CAPACITY)); ++i) {
    const u32 e = mem_load32(ws + guest::WSTR_ENTRIES) + guest::WSE_BYTES * u32(i);
    if (mem_load32(e + guest::WSE_KIND) == u32(guest::WSE_QUEUED) &&
        mem_load32(e + guest::WSE_SIZE) > mem_load32(ws + guest::WSTR_CHUNK_BYTES))
      __builtin_trap();
  }
  if (!try_block || m == 0) return 0;

  mem_write_block(BLOCK, block, m);
  g_block_size = u32(m);
  {
    fuzz::IoTrap trap;
    ok = guest::world_block_ok(c, BLOCK, g_block_offset, u32(m));
  }
  if (!ok) return 0;
  mem_store32(0x1f1000 + guest::WSE_ITEMS, 1);
  guest::wstream_block_textures(c, BLOCK, 0x1f1000);
  guest::wstream_block_link(c, BLOCK, 0x1f1000);
  return 0;
}
