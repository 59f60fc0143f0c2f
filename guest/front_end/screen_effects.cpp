// The screen tint pass (the back surface redrawn over itself, then one colour laid over the
// screen in strips weighted by the destination alpha) and the object shake task.
#include "guest/front_end/screen_effects.h"

#include <algorithm>

#include "guest/display/display.h"
#include "guest/display/draw2d_support.h"
#include "guest/front_end/front_end.h"
#include "guest/math/math.h"
#include "guest/render/render.h"
#include "guest/script/script.h"
#include "guest/startup/startup.h"
#include "runtime/host/diag.h"

namespace guest {
namespace screen_effects_detail {

// Strips one packet holds: the colour and two vertices per strip in the room the packet opens.
constexpr s32 MAX_STRIPS = s32(DIRECT_PKT_AD_ROOM - 1) / 2;

}  // namespace screen_effects_detail

using namespace screen_effects_detail;

void screen_tint_init(GuestContext&) {
  mem_store8(TINT_ENABLE, 0);
  for (u32 word : {TINT_RED, TINT_GREEN, TINT_BLUE}) mem_store32(word, 128);
}
GUEST_FUNCTION(screen_tint_init, 0x293060)

void screen_tint_set_color(GuestContext&, u32 red, u32 green, u32 blue) {
  mem_store32(TINT_RED, red & 0xff);
  mem_store32(TINT_GREEN, green & 0xff);
  mem_store32(TINT_BLUE, blue & 0xff);
}
GUEST_FUNCTION(screen_tint_set_color, 0x293090)

void screen_tint_enable(GuestContext&, u32 flag) { mem_store8(TINT_ENABLE, u8(flag)); }
GUEST_FUNCTION(screen_tint_enable, 0x2930b0)

void screen_tint_pass(GuestContext& c) {
  if (mem_load8(TINT_ENABLE) == 0) return;
  draw2d_sprite_grid_pass(c, DISP_BACK, DISP_BACK, 0);
  screen_tint_draw(c);
}
GUEST_FUNCTION(screen_tint_pass, 0x2930c0)

void screen_tint_draw(GuestContext& c) {
  rstate_push(c);
  texstate_push(c);
  rstate_load_defaults(c);
  rstate_set_prim_type(c, 6, 1);
  rstate_set_depth_test(c, 1);
  rstate_set_depth_write(c, 0);
  rstate_set_viewport(c, 0, 0, 3);
  rstate_set_blend_enable(c, 1);
  rstate_set_blend(c, 0, 2, 1, 1, 0);  // Cs x Ad + Cd
  rstate_set_texture_enable(c, 0);
  rstate_emit(c);
  const s32 strips = std::min(fpu_cvt_w(fpu_div(mem_loadf(DISP_WIDTH_F), 32.0f)), MAX_STRIPS);
  const s32 height = fpu_cvt_w(mem_loadf(DISP_HEIGHT_F));
  direct_pkt_open(c);
  const u32 colour = mem_load32(TINT_RED) | mem_load32(TINT_GREEN) << 8 | mem_load32(TINT_BLUE) << 16 |
                     0x80u << 24;
  direct_pkt_ad(draw2d_support::D2S_RGBAQ, draw2d_support::d2s_rgbaq(colour));
  for (s32 i = 0; i < strips; ++i) {
    const u32 x = u32(TINT_STRIP * i);
    direct_pkt_ad(draw2d_support::D2S_XYZ3, draw2d_support::d2s_xyz(x << 4, 0, 0));
    direct_pkt_ad(draw2d_support::D2S_XYZ2, draw2d_support::d2s_xyz((x + TINT_STRIP) << 4, u32(height) << 4, 0));
  }
  direct_pkt_close(c);
  texstate_pop(c);
  texstate_emit(c);
  rstate_pop(c);
  rstate_emit(c);
}
GUEST_FUNCTION(screen_tint_draw, 0x292c50)

u32 shake_task_init(GuestContext&, u32 node, u32 owner, f32 duration, f32 amplitude) {
  mem_store32(node + TASK_KIND, (mem_load32(node + TASK_KIND) & ~SHK_KIND_AND_FLAGS) | SHK_IN_USE);
  mem_store32(node + TASK_NEXT, 0);
  mem_store32(node + startup::TASK_PENDING, 0);
  mem_store32(node + TASK_OWNER, 0);
  mem_store32(node + startup::TASK_VTABLE, SHAKE_TASK_VT);
  mem_storef(node + SHK_AMPLITUDE, amplitude < 0.0f ? 0.0f : amplitude > 1.0f ? 1.0f : amplitude);
  for (u32 i = 0; i < 3; ++i) mem_storef(node + SHK_OFFSET + 4 * i, 0.0f);
  for (u32 i = 0; i < 16; i += 4) mem_store32(node + SHK_APPLIED + i, mem_load32(node + SHK_OFFSET + i));
  mem_storef(node + SHK_ELAPSED, 0.0f);
  mem_storef(node + SHK_DURATION, duration);
  mem_store32(node + TASK_OWNER, owner);
  return node;
}
GUEST_FUNCTION(shake_task_init, 0x2937d0)

// The resting place is the owner's position less the offset applied last, which init makes 0:
// a step of no time (elapsed still 0) shakes around the resting place too, never around the
// shaken one. A negative or NaN time is no time. A task without an owner removes itself.
void shake_task_step(GuestContext& c, u32 node, f32 dt) {
  const u32 owner = mem_load32(node + TASK_OWNER);
  if (owner == 0) {
    static host::DiagLimit limit(4);
    if (limit.take()) host::diag("[task] shake task at %08x has no owner: it is removed\n", node);
    mem_store8(node + TASK_FLAGS, mem_load8(node + TASK_FLAGS) | startup::TASK_REMOVE);
    return;
  }
  f32 base[3];
  for (u32 i = 0; i < 3; ++i)
    base[i] = fpu_sub(mem_loadf(owner + GOBJ_POSITION + 4 * i), mem_loadf(node + SHK_APPLIED + 4 * i));
  const f32 now = fpu_add(mem_loadf(node + SHK_ELAPSED), fe_frame_time(dt));
  mem_storef(node + SHK_ELAPSED, now);
  if (!(mem_loadf(node + SHK_DURATION) > now)) {
    mem_storef(node + SHK_ELAPSED, 0.0f);
    mem_store8(node + TASK_FLAGS, mem_load8(node + TASK_FLAGS) | startup::TASK_REMOVE);
    return;
  }
  const f32 amplitude = mem_loadf(node + SHK_AMPLITUDE);
  GuestFrame f(c, 16);
  for (u32 i = 0; i < 3; ++i) {
    const f32 r = fpu_mul(fpu_mul(fpu_mul(fpu_sub(math_random_float(c), 0.5f), 2.0f), 0.25f), amplitude);
    mem_storef(node + SHK_OFFSET + 4 * i, r);
    mem_storef(f.at(4 * i), fpu_add(base[i], r));
  }
  mem_storef(f.at(12), 1.0f);
  obj_set_position(c, owner, f.at(0));
  for (u32 i = 0; i < 16; i += 4) mem_store32(node + SHK_APPLIED + i, mem_load32(node + SHK_OFFSET + i));
}
GUEST_FUNCTION(shake_task_step, 0x2938b0)

}  // namespace guest
