// Soft-body descriptions as a model's animation resource or a script object brings them: the
// build of a kind-0 or kind-1 record from one, a frame step, a cut of its first distance
// constraint, and the release.
//
// Input: u8 mode (bit 0: a kind-1 record, else kind 0; bit 1: the description ends at the end
// of RAM, else it starts at 0x100000; bit 2: the owner model has a part with id 5), then the
// description (header, point, constraint, skipped, extra and strip entries).
#include <algorithm>

#include "guest/pooled_records/softbody.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr u32 LOW_DESC = 0x100000, OWNER = 0x0f0000, PART = 0x0f1000;
constexpr size_t MAX_DESC = 0x10000;
constexpr u32 STACK_TOP = 0x1800000;
constexpr u32 HEAP_BOTTOM_WORD = 0x399a60, HEAP_FREE_WORD = 0x399a64;
constexpr u32 NOOP = 0x241ef0;

void words(u32 at, std::initializer_list<u32> w) {
  for (u32 v : w) mem_store32(at, v), at += 4;
}

// The classes' tables of operations as the executable holds them, the static initialisation of
// the records and tables, and the soft-body reset.
void plant_soft_bodies(GuestContext& c) {
  using namespace guest;
  mem_store32(HEAP_BOTTOM_WORD, 0x1700000);
  mem_store32(HEAP_FREE_WORD, 0x100000);
  words(PREC_VT_128 + 8, {0x243520, 0x244480, 0x244420, 0x243800, NOOP, 0, 0x244440, 0, 0x244480, NOOP, 0x2445b0});
  words(PREC_VT_704 + 8, {0x23fa20, 0x240120, 0x244420, 0x2401b0, NOOP, 0, 0x244440, 0, 0x240120, NOOP, 0x2445b0});
  words(SCON_VT_DIST + 8, {0x245ce0, NOOP, NOOP, 0x245c80, 0x245da0, NOOP, NOOP});
  words(SCON_VT_COLLIDE + 8, {0x2453a0, NOOP, NOOP, NOOP, NOOP, NOOP, NOOP});
  words(SCON_VT_PIN + 8, {0x245e00, NOOP, NOOP, 0x245690, NOOP, 0x245e60, NOOP});
  words(SCON_VT_ATTACH + 8, {NOOP, NOOP, NOOP, 0x245690, NOOP, NOOP, 0x245240});
  // The attachments' carried objects: the scene object's operations do nothing here.
  for (u32 slot = 8; slot < 64; slot += 4) mem_store32(0x395460 + slot, NOOP);
  pooled_rec128_construct(c, REC128_RECORD);
  for (u32 i = 0; i < REC704_COUNT; ++i) pooled_rec704_construct(c, REC704_RECORDS + REC704_BYTES * i);
  for (u32 k = 0; k < SOFT_KINDS; ++k) soft_table_ctor(c, SOFT_TABLES + STAB_BYTES * k);
  rec_pools_reset(c);
}

}  // namespace

int fuzz::one_input(const u8* data, size_t size) {
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  GuestContext& c = g_main_context;
  reg_set_u32(c, R_SP, STACK_TOP);
  plant_soft_bodies(c);
  fuzz::Input in(data, size);
  const u8 mode = in.byte();
  if (mode & 4) {
    mem_store32(OWNER + 2104, 1);
    mem_store32(OWNER + 1848, PART);
    mem_store32(PART + 208, 5);
  }
  size_t n = 0;
  const u8* bytes = in.bytes(MAX_DESC, &n);
  const u32 desc = (mode & 2) ? u32(RAM_SIZE - std::max<size_t>(n, 16)) : LOW_DESC;
  mem_write_block(desc, bytes, n);
  fuzz::IoTrap trap;
  const u32 kind = mode & 1;
  const s32 handle = guest::rec_handle_alloc(c, kind, desc, OWNER);
  if (handle < 0) return 0;
  mem_storef(0x3999d8, 0.04f);
  guest::rec_pools_step(c, 0.02f);
  const u32 rec = guest::rec_handle_resolve(c, handle);
  const u32 list = guest::soft_table_find(c, 0, u32(handle));
  if (kind == 0 && list != 0)
    guest::rec128_cut(c, rec, mem_load32(mem_load32(list + guest::SKL_FIRST) + guest::SCON_HANDLE), 0.5f);
  guest::rec_handle_free(c, handle);
  return 0;
}
