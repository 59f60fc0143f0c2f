// The GameState defaults: every option put back through the object's own operations, then named
// engine variables override some; and the save hooks that carry the bit block, one setting and
// the profile through a slot of the save block.
#include "guest/front_end/front_end.h"
#include "guest/game_state/game_state.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
#include "guest/system/system.h"

namespace guest {
namespace state_defaults_detail {

// Names of the engine variables that override defaults, and the log format of a bad mode.
constexpr u32 VAR_STAGE22_NAME = 0x36d150, VAR_W00 = 0x36d160, VAR_W04 = 0x36d170,
              VAR_FLAG0 = 0x36d188, VAR_W08 = 0x36d198, VAR_MODE = GST_WIDE_VAR_NAME;
constexpr u32 FMT_BAD_MODE = 0x36d1c0;
constexpr u32 OP_SAVE_SETTING = 48, OP_LOAD_SETTING = 52, OP_MODE = 104;
constexpr u32 STAGE22 = 22;
constexpr u32 SAVE_HOOK = 0x153970, LOAD_HOOK = 0x1539c0;

// One slot of the object's table of operations; the table is read again for every call.
void op(GuestContext& c, u32 self, u32 slot, u32 a1, u32 a2 = 0) {
  cxx_vcall<void>(c, self, slot, a1, a2);
}
void op_float(GuestContext& c, u32 self, u32 slot, f32 f12) {
  // The float calls leave a1 as the call before it set it (0).
  reg_set_u32(c, R_A1, 0);
  cxx_vcall<void>(c, self, slot, f12);
}

// The screen-mode override: below 3 it is applied, else reported.
void mode_override(GuestContext& c, u32 self) {
  const u32 value = sys_var_find(c, VAR_MODE);
  if (value == 0) return;
  const s32 mode = s32(mem_load32(value));
  if (mode < 3)
    op(c, self, OP_MODE, u32(mode));
  else
    log_printf(c, FMT_BAD_MODE, u64(u32(mode)));
}

}  // namespace state_defaults_detail

using namespace state_defaults_detail;

void state_reset_b16f8(GuestContext& c) {
  flag_init_from_var(c, GST_FLAG_BYTE);
  state_b16f8_noop(c);
}
GUEST_FUNCTION(state_reset_b16f8, 0x153940)

void state_reset_defaults(GuestContext& c, u32 self) {
  memset(c, GST_BIT_BLOCK, 0, GST_BIT_BLOCK_BYTES);
  op(c, self, 32, 1);
  op(c, self, 40, 3);
  op(c, self, 52, 1);
  op(c, self, 60, 0);
  op(c, self, 64, 0, u32(-1));
  op(c, self, 64, 1, u32(-1));
  op(c, self, 104, 2);
  op(c, self, 112, 2);
  op(c, self, 160, 0);
  for (u32 slot : {120u, 128u, 136u, 144u}) op_float(c, self, slot, 1.0f);
  op(c, self, 168, 0);
  op(c, self, 184, 2);
  op(c, self, 192, 1);
  op(c, self, 152, 0);
  op(c, self, 176, 1);
  op(c, self, 24, 0);
  state_reset_b16f8(c);
  profile_new(c, PROFILE_RECORD);
  // The stage-name argument of entry 22 takes the variable's address (see the stage name format).
  const u32 stage22 = sys_var_find(c, VAR_STAGE22_NAME);
  if (stage22 != 0) {
    pentry_set_w04(c, profile_entry(c, state_get_profile(c, GAME_STATE), STAGE22), stage22);
    profile_set_b165d(c, PROFILE_RECORD, 1);
  }
  u32 v = sys_var_find(c, VAR_W00);
  if (v != 0 && mem_load32(v) != 0) mem_store32(GST_W00, mem_load32(v));
  v = sys_var_find(c, VAR_W04);
  if (v != 0 && mem_load32(v) != 0) mem_store32(GST_W04, mem_load32(v));
  mem_store32(GST_FLAGS, 0);
  v = sys_var_find(c, VAR_FLAG0);
  if (v != 0 && mem_load32(v) != 0) mem_store32(GST_FLAGS, mem_load32(GST_FLAGS) | 1);
  v = sys_var_find(c, VAR_W08);
  if (v != 0) mem_store32(GST_W08, mem_load32(v));
  mode_override(c, self);
  op(c, self, 84, u32(-1));
  op(c, self, 92, u32(-1));
  op(c, self, 200, 0);
  mcflow_set_pack_callback(c, SAVE_HOOK);
  mcflow_set_unpack_callback(c, LOAD_HOOK);
}
GUEST_FUNCTION(state_reset_defaults, 0x152c00)

void state_reset_mode_setting(GuestContext& c, u32 self) {
  op(c, self, OP_MODE, 1);
  mode_override(c, self);
}
GUEST_FUNCTION(state_reset_mode_setting, 0x152fc0)

// The area carries the bit block's 12 bytes; an area the configuration makes larger is given
// zeros past them, not the words that follow the block.
void state_save_bits(GuestContext& c) {
  const u32 size = mem_load32(MCF_AREA_SIZE);
  if (size <= GST_BIT_BLOCK_BYTES) return mcflow_area_put(c, GST_BIT_BLOCK);
  memset(c, mem_load32(MCF_AREA), 0, size);
  memcpy(c, mem_load32(MCF_AREA), GST_BIT_BLOCK, GST_BIT_BLOCK_BYTES);
}
GUEST_FUNCTION(state_save_bits, 0x153780)

// The area is copied into a 16-byte local area; an area larger than that is cut to it.
void state_load_bits(GuestContext& c) {
  GuestFrame frame(c, 16);
  const u32 local = frame.at(0);
  memset(c, local, 0, 16);
  const u32 size = mem_load32(MCF_AREA_SIZE);
  memcpy(c, local, mem_load32(MCF_AREA), size < 16 ? size : 16);
  if (mem_load32(local + 8) != 0) mem_store32(GST_MARK, 1);
  mem_store32(GST_BITS_A, mem_load32(GST_BITS_A) | mem_load32(local));
  mem_store32(GST_BITS_B, mem_load32(GST_BITS_B) | mem_load32(local + 4));
}
GUEST_FUNCTION(state_load_bits, 0x153790)

void state_save_setting(GuestContext& c, u32 self, u32 stream) {
  save_write_u32(c, stream, cxx_vcall<u32>(c, self, OP_SAVE_SETTING));
}
GUEST_FUNCTION(state_save_setting, 0x1538c0)
void state_load_setting(GuestContext& c, u32 self, u32 stream) {
  op(c, self, OP_LOAD_SETTING, save_read_u32(c, stream));
}
GUEST_FUNCTION(state_load_setting, 0x153900)

void state_save_hook(GuestContext& c, u32 stream) {
  state_save_bits(c);
  state_save_setting(c, GAME_STATE, stream);
  profile_save(c, state_get_profile(c, GAME_STATE), stream);
}
GUEST_FUNCTION(state_save_hook, 0x153970)
void state_load_hook(GuestContext& c, u32 stream) {
  state_load_bits(c);
  state_load_setting(c, GAME_STATE, stream);
  profile_load(c, state_get_profile(c, GAME_STATE), stream);
}
GUEST_FUNCTION(state_load_hook, 0x1539c0)

}  // namespace guest
