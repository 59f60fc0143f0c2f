// The weapon piece pool: 96 pieces built in place in one block allocated at start-up, lent to
// scripts by a global native that binds the calling instance to a new piece and places it, and
// given back by a second native. The lowest free cell is always taken first.
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {

u32 wpool_init(GuestContext& c) {
  const u32 block = heap_alloc(c, WPOOL_CELLS * WPOOL_CELL_BYTES);
  mem_store32(WPOOL_BLOCK, block);
  if (block == 0) {
    static host::DiagLimit limit(1);
    if (limit.take())
      host::diag("[weapon] no room on the heap for the %u weapon pieces: none is lent\n",
                 WPOOL_CELLS);
    return 0;
  }
  wpool_reset(c);
  return 1;
}
GUEST_FUNCTION(wpool_init, 0x165a60)

void wpool_register_natives(GuestContext& c) {
  script_register_native_alt(c, WPOOL_TAKE_NAME, WPOOL_NATIVE_TAKE);
  script_register_native(c, WPOOL_RELEASE_NAME, WPOOL_NATIVE_RELEASE);
}
GUEST_FUNCTION(wpool_register_natives, 0x165ac0)

void wpool_reset(GuestContext&) {
  mem_store32(WPOOL_IN_USE, 0);
  mem_store32(WPOOL_FREE, WPOOL_CELLS);
  for (u32 i = 0; i < WPOOL_CELLS; ++i) mem_store32(WPOOL_USED + 4 * i, 0);
}
GUEST_FUNCTION(wpool_reset, 0x165b00)

u32 wpool_take(GuestContext& c, u32 instance) {
  if (s32(mem_load32(WPOOL_FREE)) <= 0) {
    log_printf(c, WPOOL_FMT_NO_FREE);
    return 0;
  }
  u32 i = 0;
  while (i < WPOOL_CELLS && mem_load32(WPOOL_USED + 4 * i) != 0) ++i;
  if (i == WPOOL_CELLS) {
    log_printf(c, WPOOL_FMT_NO_CELL);
    return 0;
  }
  // A pool the heap could not give has no cell to lend.
  const u32 block = mem_load32(WPOOL_BLOCK);
  if (block == 0) {
    log_printf(c, WPOOL_FMT_NO_CELL);
    return 0;
  }
  const u32 cell = block + WPOOL_CELL_BYTES * i;
  st14_ctor(c, cell);
  script_bind_instance(c, instance, cell);
  mem_store32(WPOOL_USED + 4 * i, cell);
  mem_store32(WPOOL_IN_USE, mem_load32(WPOOL_IN_USE) + 1);
  mem_store32(WPOOL_FREE, mem_load32(WPOOL_FREE) - 1);
  return cell;
}
GUEST_FUNCTION(wpool_take, 0x165b50)

void wpool_release(GuestContext& c, u32 piece) {
  if (piece == 0) {
    log_printf(c, WPOOL_FMT_NULL);
    return;
  }
  u32 i = 0;
  while (i < WPOOL_CELLS && mem_load32(WPOOL_USED + 4 * i) != piece) ++i;
  if (i == WPOOL_CELLS) {
    log_printf(c, WPOOL_FMT_UNKNOWN, mem_load32(piece + GOBJ_NAME));
    return;
  }
  obj_vcall<void>(c, piece, ST14_SLOT_ENABLE);
  game_objlist_unlink(c, piece);
  obj_vcall<void>(c, piece, ST14_SLOT_DESTROY);
  mem_store32(WPOOL_USED + 4 * i, 0);
  mem_store32(WPOOL_IN_USE, mem_load32(WPOOL_IN_USE) - 1);
  mem_store32(WPOOL_FREE, mem_load32(WPOOL_FREE) + 1);
}
GUEST_FUNCTION(wpool_release, 0x165c40)

// The arguments are popped before the take, as the game does; with no piece to place (pool full
// or never allocated) the native stops there instead of placing an object at address 0.
void wpool_native_take(GuestContext& c, u32 instance) {
  GuestFrame frame(c, 48);
  const u32 position = frame.at(0), rotation = frame.at(16), item = frame.at(32);
  script_pop_vector(c, position);
  script_pop_vector(c, rotation);
  script_pop_int(c, item);
  const u32 piece = wpool_take(c, instance);
  if (piece == 0) return;
  obj_set_position(c, piece, position);
  obj_set_rotation(c, piece, rotation);
  obj_vcall<void>(c, piece, ST14_SLOT_RESET);
  obj_vcall<void>(c, piece, ST14_SLOT_SET_ITEM,
                   mem_load32(item));
}
GUEST_FUNCTION(wpool_native_take, 0x165d10)

void wpool_native_release(GuestContext& c) {
  GuestFrame frame(c, 16);
  script_pop_native_object(c, frame.at(0));
  wpool_release(c, mem_load32(frame.at(0)));
}
GUEST_FUNCTION(wpool_native_release, 0x165da0)

}  // namespace guest
