// The off-screen accumulation callbacks: the opening type of each set saves what it overwrites
// and pushes the render state its accumulating types draw with (in the draw Surface's green
// channel, or in half-size off-screen Surfaces), the closing type composes the image back into
// the frame at the fade level and restores what the opening changed.
#include "guest/display/display.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "guest/system/system.h"

namespace guest {
namespace offscreen_detail {

// Four Surface records, 128 bytes apart. The full-size mode uses just OS_SAVE, the half-size mode
// the other three. What os_open acquires stays held until os_close releases it.
constexpr u32 OS_SAVE = 0x413500, OS_DEPTH = 0x413580, OS_ACCUM = 0x413600, OS_WORK = 0x413680;
constexpr u32 OS_FADE_ACTIVE = 0x399c24;                          // u8
constexpr u32 OS_HALF_WIDTH = 0x399c34, OS_HALF_HEIGHT = 0x399c38;  // s32
constexpr u32 OS_LEVEL = 0x39922c;                                // s32 63..127
constexpr u32 OS_FADE_LEFT = 0x399230, OS_FADE_TIME = 0x399234;   // f32
constexpr u32 OS_TIME_STEP = 0x39992c;                            // f32 the frame's time step
// A set bit protects that bit of the destination pixel: GREEN_ONLY leaves bits 8 to 15 writable,
// COLOUR_KEPT only the top byte.
constexpr u32 GREEN_ONLY = 0xffff00ff, COLOUR_KEPT = 0x00ffffff;

// Either accumulating type of the set has items this frame.
bool os_gate(GuestContext& c, u32 model_type, u32 param_type) {
  // Opening and closing both ask this, and must get the same answer within a frame: os_open pushes
  // a render state that only os_close pops.
  const u32 a = dtype_find(c, model_type), b = dtype_find(c, param_type);
  return dtype_item_count(c, s32(a)) != 0 || dtype_item_count(c, s32(b)) != 0;
}

// The render state of the accumulating types: green channel only, added to what is there.
void os_accumulate_state(GuestContext& c) {
  rstate_set_frame_mask(c, GREEN_ONLY);
  rstate_set_depth_write(c, 0);
  // Without clamping, sums wrap at 8 bits: 5 + 255 = 260 is stored as 4, so adding 255 takes one
  // away.
  rstate_set_color_clamp(c, 0);
  rstate_set_alpha_test(c, 0);
  rstate_set_dest_alpha_test(c, 0);
  rstate_set_depth_test(c, 2);
  rstate_set_texture_enable(c, 0);
  rstate_set_blend_enable(c, 1);
  // (A - B) * C + D with A the frame, B zero, C the fixed 128 (1.0 on the GS) and D the source:
  // frame + source.
  rstate_set_blend(c, 1, 2, 2, 0, 128);
}

void os_fade_update() {
  // With no fade active, OS_LEVEL keeps its last value.
  if (mem_load8(OS_FADE_ACTIVE) == 0) return;
  const f32 t = fpu_sub(mem_loadf(OS_FADE_LEFT), sys_clock_step(OS_TIME_STEP));
  mem_storef(OS_FADE_LEFT, t);
  s32 level = 127;
  if (t < 0.0f) {
    // -1.0f. Parking the time here keeps it from running ever further down; later calls land in
    // this branch again and hold the level at 127.
    mem_store32(OS_FADE_LEFT, 0xbf800000);
  } else {
    const f32 d = mem_loadf(OS_FADE_TIME);
    // Rises from 63 to 127 as the time runs out: with a fade time of 2 and 1 left, 63 + 64 * (2 -
    // 1) / 2 = 95.
    level = fpu_cvt_w(fpu_add(63.0f, fpu_mul(64.0f, fpu_div(fpu_sub(d, t), d))));
  }
  mem_store32(OS_LEVEL, u32(level));
}

void os_open(GuestContext& c, u32 model_type, u32 param_type) {
  if (!os_gate(c, model_type, param_type)) return;
  // The mode has to stay the same until os_close, which picks its branch by the same byte.
  if (mem_load8(DTYPE_OFFSCREEN_MODE) == 0) {
    surface_init(c, OS_SAVE, 1, 256, 128, 0);
    render_tex_acquire(c, OS_SAVE, 1, 0, 0, 0);
    // Saved before anything below touches DISP_DEPTH; os_close undoes the steps in reverse,
    // inverting again first and then copying this back.
    draw2d_copy_strips(c, DISP_DEPTH, OS_SAVE, COLOUR_KEPT, 256, 128, 1, 0);
    draw2d_sprite_grid_pass(c, DISP_DEPTH, DISP_BACK, 1);
    draw2d_fill_strips(c, DISP_BACK, GREEN_ONLY, 0, 0, 0, 0);
    draw2d_invert_strips(c, DISP_DEPTH);
    rstate_push(c);
    rstate_load_defaults(c);
    rstate_set_color_target(c, DISP_BACK);
    os_accumulate_state(c);
  } else {
    const u32 w = mem_load16(DISP_BACK + SURFACE_WIDTH), h = mem_load16(DISP_BACK + SURFACE_HEIGHT);
    // Kept in memory because os_close sizes OS_WORK by them. An odd size rounds down: 447 gives
    // 223.
    mem_store32(OS_HALF_WIDTH, w >> 1);
    mem_store32(OS_HALF_HEIGHT, h >> 1);
    surface_init(c, OS_ACCUM, 1, w >> 1, h >> 1, 1);
    render_tex_acquire(c, OS_ACCUM, 1, 0, 0, 0);
    draw2d_fill_strips(c, OS_ACCUM, 0, 0, 0, 0, 0);
    surface_init(c, OS_DEPTH, 1, mem_load32(OS_HALF_WIDTH), mem_load32(OS_HALF_HEIGHT),
                 s32(mem_load32(DISP_DEPTH + SURFACE_FORMAT)));
    render_tex_acquire(c, OS_DEPTH, 1, 0, 0, 0);
    draw2d_copy_strips(c, DISP_DEPTH, OS_DEPTH, 0, s32(mem_load16(DISP_DEPTH + SURFACE_WIDTH)),
                       s32(mem_load16(DISP_DEPTH + SURFACE_HEIGHT)), 0, 0);
    // Only the half-size copy is inverted, so DISP_DEPTH needs no restoring in this mode.
    draw2d_invert_strips(c, OS_DEPTH);
    rstate_push(c);
    rstate_load_defaults(c);
    rstate_set_color_target(c, OS_ACCUM);
    rstate_set_depth_target(c, OS_DEPTH);
    const u32 cw = mem_load16(OS_ACCUM + SURFACE_WIDTH), ch = mem_load16(OS_ACCUM + SURFACE_HEIGHT);
    rstate_set_viewport(c, s32(cw), s32(ch), 2);
    rstate_set_scissor(c, 0, 0, cw, ch);
    os_accumulate_state(c);
  }
  rstate_set_gouraud(c, 0);
  rstate_emit(c);
}

void os_close(GuestContext& c, u32 model_type, u32 param_type) {
  if (!os_gate(c, model_type, param_type)) return;
  if (mem_load8(DTYPE_OFFSCREEN_MODE) == 0) {
    draw2d_sprite_grid_pass(c, DISP_BACK, DISP_BACK, 0);
    draw2d_palette_remap_pass(c, DISP_BACK, DISP_DEPTH, GREEN_ONLY);
    // The fade moves on only in a close that passed the gate, and before OS_LEVEL is read below.
    os_fade_update();
    draw2d_scale_where_alpha(c, DISP_BACK, DISP_BACK, mem_load32(OS_LEVEL) & 0xff, 0);
    draw2d_invert_strips(c, DISP_DEPTH);
    draw2d_copy_strips(c, OS_SAVE, DISP_DEPTH, COLOUR_KEPT, 256, 128, 1, 0);
    render_tex_release_b(c, OS_SAVE);
  } else {
    os_fade_update();
    render_tex_release_b(c, OS_DEPTH);
    surface_init(c, OS_WORK, 1, mem_load32(OS_HALF_WIDTH), mem_load32(OS_HALF_HEIGHT), 0);
    render_tex_acquire(c, OS_WORK, 1, 0, 0, 0);
    // Alpha starts at 128, which GS blending takes as 1.0.
    draw2d_fill_strips(c, OS_WORK, 0, 0, 0, 0, 128);
    draw2d_alpha_from_texture(c, OS_ACCUM, OS_WORK, mem_load32(OS_LEVEL));
    draw2d_modulate_by_alpha(c, DISP_BACK, OS_WORK);
    render_tex_release_b(c, OS_WORK);
    // OS_ACCUM is the source of OS_WORK's alpha, so it is held until that has been composed.
    render_tex_release_b(c, OS_ACCUM);
  }
  // Matches the single push made in either branch of os_open.
  rstate_pop(c);
  rstate_emit(c);
}

}  // namespace offscreen_detail

using namespace offscreen_detail;

// Opening and closing of a set must name the same two types. Both sets share the OS_ Surfaces and
// the fade words, so one set has to close before the other opens.
void dtype_cb_offscreen_open_a(GuestContext& c) { os_open(c, 0x2010, 0x2080); }
GUEST_FUNCTION(dtype_cb_offscreen_open_a, 0x1efc90)

void dtype_cb_offscreen_close_a(GuestContext& c) { os_close(c, 0x2010, 0x2080); }
GUEST_FUNCTION(dtype_cb_offscreen_close_a, 0x1effe0)

void dtype_cb_offscreen_open_b(GuestContext& c) { os_open(c, 0x2093, 0x2096); }
GUEST_FUNCTION(dtype_cb_offscreen_open_b, 0x1f0700)

void dtype_cb_offscreen_close_b(GuestContext& c) { os_close(c, 0x2093, 0x2096); }
GUEST_FUNCTION(dtype_cb_offscreen_close_b, 0x1f0a50)

}  // namespace guest
