// One frame of the camera director, in its fixed order: the settle window after a switch, the
// slow-motion focus effect and the lowered-focus window with its screen pulse, the focus point,
// the proposal of the running transition, the active controller or the fixed view (with the
// camera shake), and the hand-over of the view to the embedded camera.
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/large_object/large_object.h"
#include "guest/math/geometry.h"
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/paths/paths.h"
#include "guest/platform/cxx.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace ctrl_frame_detail {
// Advances each camera director by one frame and hands the resulting view to its embedded camera.
// ctrl_frame_all walks the directors; ctrl_frame_update steps the timed effects, saves the last
// view, then lets the transition or the active controller write a new one. A controller works on a
// temporary view state, filled from the director and copied back only when its update returns
// nonzero. The focus bytes must be settled before the controller's flags are built from them. The
// event flags, shake clock and scratch view volume are global, so the directors share them.
constexpr f32 SLOWMO_LENGTH = 0.9f;     // 0x3f666666
constexpr f32 SLOWMO_SCREEN = 0.4f;     // 0x3ecccccd
constexpr f32 SLOWMO_SLOWDOWN = 0.97f;  // 0x3f7851ec
constexpr f32 SCREEN_OFF_BELOW = 0.1f;  // 0x3dcccccd
// One event starts both timers, so the screen pulse is over well before the lowered focus ends.
constexpr f32 LOW_FOCUS_LENGTH = 2.0f, PULSE_LENGTH = 0.8f;
// Multiplies a folded value of at most 0.5, so the strongest screen value is 0.7.
constexpr f32 PULSE_PEAK = 1.4f;          // 0x3fb33333
constexpr f32 SHAKE_REACHED = 0.002025f;  // 0x3b04b5dc, 0.045 squared
constexpr f32 SHAKE_SPEED = 1.5f, SHAKE_AMPLITUDE = 0.1f;
constexpr u32 EVENT_RAISE_BLOCK = 1, EVENT_LOW_FOCUS = 2;
constexpr u32 SUBJECT_OP_FIXED_QUERY = 64, SUBJECT_FIXED_ARG = 1024;

// The rising and falling half of a timed effect: x in [0, 1] folded at 0.5.
f32 fold(f32 x) { return x < 0.5f ? x : fpu_sub(1.0f, x); }

// At or below the threshold only the flag is cleared and the last value stays in the module.
void screen_effect(GuestContext& c, f32 v) {
  if (v <= SCREEN_OFF_BELOW) {
    vu1draw_n_set_flag(c, 0);
  } else {
    vu1draw_n_set_flag(c, 1);
    vu1draw_n_set_value(c, v);
  }
}

// Runs two countdowns, one on the game step and one on the real step; whichever drops below zero
// first ends the effect before anything more is drawn.
void slowmo_step(GuestContext& c, u32 set) {
  f32 t = fpu_sub(mem_loadf(set + PCS_SLOWMO_TIME), sys_clock_step(CLOCK_GAME_STEP));
  f32 limit = fpu_sub(mem_loadf(set + PCS_SLOWMO_LIMIT), sys_clock_step(CLOCK_REAL_STEP));
  mem_storef(set + PCS_SLOWMO_TIME, t);
  mem_storef(set + PCS_SLOWMO_LIMIT, limit);
  if (t < 0.0f || limit < 0.0f) {
    ctrl_end_slowmo(c, set);
    return;
  }
  // The strength rises to the middle and falls again. With t = 0.225, 1 - 0.25 = 0.75 folds to
  // 0.25, so k = 0.5, the screen value is 0.2 and the time scale 0.515. At t = 0.45, k = 1 and the
  // scale bottoms out at 0.03.
  f32 y = fold(fpu_sub(1.0f, fpu_div(t, SLOWMO_LENGTH)));
  f32 k = fpu_add(y, y);
  f32 screen = fpu_mul(k, SLOWMO_SCREEN);
  f32 scale = fpu_sub(1.0f, fpu_mul(k, SLOWMO_SLOWDOWN));
  screen_effect(c, screen);
  // True once k passes about 0.103, so the faint edges of the effect do not touch the timers.
  if (scale < 0.9f) {
    if (mem_load32(CLOCK_PAUSE_A) != 0) sys_timer_resume_a(c);
    sys_timer_pause_b(c);
    sys_timer_set_scale_pause(c, scale);
  }
}

// Decides from scratch each frame whether the focus is raised, lowered or neither; at most one of
// the two bytes is left set. A raise takes priority over the lowered window and cancels it.
void focus_bytes(GuestContext& c, u32 set, u32 player0, u32 player1) {
  const u32 raised = set + PCS_FOCUS_RAISED, lowered = set + PCS_FOCUS_LOWERED;
  const u32 blocked = set + PCS_RAISE_BLOCKED, low = set + PCS_LOW_FOCUS_ACTIVE;
  auto clear_all = [&] {
    for (u32 a : {raised, lowered, blocked, low}) mem_store8(a, 0);
  };
  u8 flags = mem_load8(set + PCS_FLAGS);
  if (mem_load32(set + PCS_ACTIVE) == CTRL_STATIC_FIXED ||
      (flags & (PCSF_FIXED_A | PCSF_FIXED_B)) ||
      (player1 != 0 && registry_active_by_object(c, player1) != 0)) {
    clear_all();
    return;
  }
  u32 e = mem_load32(CTRL_EVENT_FLAGS);
  if (player0 != 0 && lobj_component_code_is14(c, player0) != 0) {
    mem_store8(raised, 1);
    mem_store8(lowered, 0);
    mem_store8(low, 0);
    if (e & EVENT_RAISE_BLOCK) mem_store8(blocked, 1);
    // The block is a latch: it outlives the event that set it and keeps the focus down until a
    // frame in which player 0 fails the component test, or a fixed view, clears it.
    if (mem_load8(blocked) != 0) mem_store8(raised, 0);
    return;
  }
  // A new event during a running window restarts both timers at full length.
  if (e & EVENT_LOW_FOCUS) {
    mem_store8(blocked, 0);
    mem_store8(raised, 0);
    mem_store8(lowered, 1);
    mem_store8(low, 1);
    mem_storef(set + PCS_LOW_FOCUS_TIME, LOW_FOCUS_LENGTH);
    mem_storef(set + PCS_PULSE_TIME, PULSE_LENGTH);
  } else if (mem_load8(low) == 0) {
    clear_all();
  } else {
    f32 t = fpu_sub(mem_loadf(set + PCS_LOW_FOCUS_TIME), sys_clock_step(CLOCK_GAME_STEP));
    mem_storef(set + PCS_LOW_FOCUS_TIME, t);
    mem_store8(blocked, 0);
    mem_store8(raised, 0);
    mem_store8(lowered, 1);
    // A raise-block event closes the window early. With the low byte cleared, the next frame
    // without a new event takes the clear_all branch.
    if ((e & EVENT_RAISE_BLOCK) || t < 0.0f) {
      mem_store8(low, 0);
      mem_store8(lowered, 0);
    }
  }
}

void pulse_step(GuestContext& c, u32 set) {
  f32 t = fpu_sub(mem_loadf(set + PCS_PULSE_TIME), sys_clock_step(CLOCK_GAME_STEP));
  mem_storef(set + PCS_PULSE_TIME, t);
  // A finished pulse leaves the screen module alone, so a slow-motion value set earlier in the
  // frame stands. While the pulse runs, its value replaces that one.
  if (!(t >= 0.0f)) return;
  f32 y = fold(fpu_sub(1.0f, fpu_div(t, PULSE_LENGTH)));
  screen_effect(c, fpu_mul(y, PULSE_PEAK));
}

// Field of view and roll always go to the same director fields; the caller chooses only where eye
// and look-at land, in the moving or the fixed pair.
void take_outputs(u32 set, u32 state, u32 eye, u32 look_at) {
  mem_store32(set + PCS_FOV, mem_load32(state + CVS_FOV));
  mem_store32(set + PCS_ROLL, mem_load32(state + CVS_ROLL));
  ctrl_copy_qword(eye, state + CVS_OUT_EYE);
  ctrl_copy_qword(look_at, state + CVS_OUT_LOOK_AT);
}
}  // namespace ctrl_frame_detail
using namespace ctrl_frame_detail;

void ctrl_frame_all(GuestContext& c, f32 step) {
  for (s32 i = 0; i < objslot_count(c); ++i) {
    u32 set = objslot_get(c, i);
    f32 requested = mem_loadf(CTRL_VIEW_DIST_REQUESTED);
    // The applied distance is updated only after the loop, so every director sees the same
    // difference and gets the change.
    if (!(requested == mem_loadf(CTRL_VIEW_DIST_APPLIED)))
      ctrl_apply_view_distance(c, set, requested);
    ctrl_frame_update(c, set, step);
    guest_back_edge(c, 0x1468f0);
  }
  // Clearing this inside the loop would hide the events from later directors.
  mem_store32(CTRL_EVENT_FLAGS, 0);
  mem_store32(CTRL_VIEW_DIST_APPLIED, mem_load32(CTRL_VIEW_DIST_REQUESTED));
}
GUEST_FUNCTION(ctrl_frame_all, 0x1468f0)

void ctrl_frame_update(GuestContext& c, u32 set, f32 step) {
  using namespace vu0;
  // Settle window: the two frames after a switch skip the world-item probe.
  u8 flags = mem_load8(set + PCS_FLAGS);
  // Taken before the bit is cleared below, so the frame that ends the window still skips the
  // probe. From a count of 0, the first frame stores 1 and the second clears the bit.
  bool probe = !(flags & PCSF_SETTLING);
  if (!probe) {
    u32 count = flags & PCSF_SETTLE_COUNT;
    flags = u8((flags & ~PCSF_SETTLE_COUNT) | ((count + 1) & PCSF_SETTLE_COUNT));
    if (count != 0) flags = u8(flags & ~PCSF_SETTLING);
    mem_store8(set + PCS_FLAGS, flags);
  }
  if (mem_load8(set + PCS_SLOWMO_ACTIVE) != 0) slowmo_step(c, set);
  u32 player0 = registry_object_by_key(c, 0), player1 = registry_object_by_key(c, 1);
  focus_bytes(c, set, player0, player1);
  pulse_step(c, set);
  // Must come before anything writes the new view; the saved field of view is also what the
  // projection check below compares against.
  ctrl_copy_qword(set + PCS_PREV_EYE, set + PCS_EYE);
  ctrl_copy_qword(set + PCS_PREV_LOOK_AT, set + PCS_LOOK_AT);
  mem_store32(set + PCS_PREV_FOV, mem_load32(set + PCS_FOV));
  mem_store32(set + PCS_PREV_ROLL, mem_load32(set + PCS_ROLL));
  ctrl_update_focus(c, set, step);
  // The flags are read from memory again, so changes made by the calls since the start of the
  // frame count.
  if (mem_load8(set + PCS_FLAGS) & PCSF_TRANSITIONING)
    ctrl_transition_frame(c, set, step);
  else if (mem_load32(set + PCS_ACTIVE) != 0)
    ctrl_active_frame(c, set, step);
  const u32 camera = set + PCS_CAMERA;
  // The transition or controller has already run, so the moving view keeps advancing beneath the
  // fixed one. The fixed view runs on the real step and gets no roll, shake or hold.
  if (mem_load8(set + PCS_FLAGS) & (PCSF_FIXED_A | PCSF_FIXED_B)) {
    ctrl_fixed_view_frame(c, set, sys_clock_step(CLOCK_REAL_STEP));
    camera_look_at(c, camera, set + PCS_FIXED_EYE, set + PCS_FIXED_LOOK_AT);
    camera_rotate_y(c, camera, 0.0f);
    camera_apply_viewport(c, camera);
  } else {
    f32 fov = mem_loadf(set + PCS_FOV), aspect = mem_loadf(DISPLAY_ASPECT);
    if (!(fov == mem_loadf(set + PCS_PREV_FOV)) || !(mem_loadf(set + PCS_ASPECT) == aspect)) {
      mem_storef(set + PCS_ASPECT, aspect);
      mem_storef(set + PCS_PREV_FOV, fov);
      mem_storef(set + PCS_FOV_H, ctrl_fov_horizontal(c, fov, aspect));
      ctrl_apply_projection(c, set);
    }
    // The shake is added to temporaries; stored into the director's own eye, it would pile up
    // frame after frame. Moving both points by the same offset shifts the view without turning it.
    GuestFrame frame(c, 32);
    const u32 e = frame.at(0), t = frame.at(16);
    lqc2(c, 1, set + PCS_SHAKE_OFFSET);
    lqc2(c, 2, set + PCS_EYE);
    lqc2(c, 3, set + PCS_LOOK_AT);
    vadd(c, XYZ, 2, 2, 1);
    vadd(c, XYZ, 3, 3, 1);
    sqc2(c, 2, e);
    sqc2(c, 3, t);
    ctrl_apply_hold(c, set, e, t, step);
    camera_look_at(c, camera, e, t);
    camera_rotate_y(c, camera, fpu_mul(fpu_neg(mem_loadf(set + PCS_ROLL)), CTRL_DEG_TO_RAD));
    camera_apply_viewport(c, camera);
  }
  if (probe) ctrl_probe_world_item(c, set);
  ctrl_apply_projection(c, set);
}
GUEST_FUNCTION(ctrl_frame_update, 0x14b940)

// A director without an active controller (never placed, or placed without its default
// controller) has no frame of one: its view keeps what it has.
void ctrl_active_frame(GuestContext& c, u32 set, f32 step) {
  const u32 active = mem_load32(set + PCS_ACTIVE);
  if (active == 0) {
    static host::DiagLimit limit(4);
    if (limit.take())
      host::diag("[camera] the director at 0x%08x has no active controller: no frame of one\n", set);
    return;
  }
  GuestFrame frame(c, CVS_BYTES);
  const u32 state = frame.at(0);
  ctrl_view_state_fill(c, state, set, 0, step, mem_loadf(set + PCS_CTRL_VALUE));
  // If any player's sphere sticks out of the proposed view, the controller is given the previous
  // focus instead.
  if (ctrl_players_in_view(c, state) == 0.0f)
    ctrl_copy_qword(state + CVS_FOCUS, set + PCS_PREV_FOCUS);
  bool raised = mem_load8(set + PCS_FOCUS_RAISED) != 0;
  bool lowered = mem_load8(set + PCS_FOCUS_LOWERED) != 0;
  u32 f = 0;
  if (raised || lowered) f |= CVSF_SHAKE | CVSF_EFFECT;
  if (mem_load8(set + PCS_SHAKE_ON) != 0) f |= CVSF_SHAKE;
  if (mem_load32(CTRL_EVENT_FLAGS) & EVENT_LOW_FOCUS) {
    u32 player1 = registry_object_by_key(c, 1);
    if (player1 == 0 || registry_active_by_object(c, player1) == 0) f |= CVSF_CUT;
  }
  // A one-shot mark, consumed here. The start of slow motion asks for a cut only when the focus is
  // neither raised nor lowered, while its end always does.
  if (mem_load8(set + PCS_SLOWMO_STARTED) != 0) {
    mem_store8(set + PCS_SLOWMO_STARTED, 0);
    if (!raised && !lowered) f |= CVSF_CUT;
  }
  if (mem_load8(set + PCS_SLOWMO_ACTIVE) != 0) f |= CVSF_EFFECT;
  if (mem_load8(set + PCS_SLOWMO_ENDED) != 0) {
    mem_store8(set + PCS_SLOWMO_ENDED, 0);
    f |= CVSF_CUT;
  }
  mem_store32(state + CVS_FLAGS, f);
  // On zero the outputs are dropped and the director keeps its present view.
  if (cxx_vcall<u32>(c, active, CTRL_OP_UPDATE, state) != 0) {
    take_outputs(set, state, set + PCS_EYE, set + PCS_LOOK_AT);
    mem_store32(set + PCS_CTRL_VALUE, mem_load32(state + CVS_VALUE));
    mem_store32(set + PCS_AT_MAX_BACKOFF, mem_load32(state + CVS_AT_MAX_BACKOFF));
  }
  if (raised || lowered || mem_load8(set + PCS_SHAKE_ON) != 0) ctrl_shake_update(c, set, state);
  ctrl_modifiers_frame(c, set, step);
}
GUEST_FUNCTION(ctrl_active_frame, 0x14d690)

// 1.0 when every registered player's sphere lies wholly inside the proposed view volume.
f32 ctrl_players_in_view(GuestContext& c, u32 state) {
  mem_store8(CTRL_SCRATCH_FRUSTUM_USED, 1);
  view_set_fov(c, CTRL_SCRATCH_FRUSTUM, fpu_mul(mem_loadf(state + CVS_FOV), CTRL_DEG_TO_RAD),
               mem_loadf(DISPLAY_ASPECT), mem_loadf(DISPLAY_VSCALE), ctrl_near_plane(c),
               mem_loadf(state + CVS_VIEW_DISTANCE));
  GuestFrame frame(c, 80);
  const u32 m = frame.at(0), up = frame.at(64);
  const u8 up_bytes[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3f, 0, 0, 0, 0};
  mem_store128(up, up_bytes);
  mat4_look_at(c, m, state + CVS_EYE_NOW, state + CVS_LOOK_AT_NOW, up);
  mat4_invert_rigid(c, m);
  view_update_planes(c, CTRL_SCRATCH_FRUSTUM, m);
  // Keys without an object are skipped, and with no players at all the answer is 1.0.
  for (s32 i = 0; i < registry_active_count(c); ++i) {
    u32 o = registry_object_by_key(c, i);
    if (o == 0) continue;
    // An object without a definition is tested as a bare point.
    f32 r = 0.0f;
    u32 def = mem_load32(o + LO_DEFINITION);
    if (def != 0) r = fpu_mul(0.5f, mem_loadf(def + LOBJ_DEF_RADIUS));
    const u32 p = o + GOBJ_POSITION;
    for (u32 k = 0; k < 6; ++k) {
      const u32 plane = CTRL_SCRATCH_FRUSTUM + 320 + 16 * k;
      f32 s = fpu_add(fpu_mul(mem_loadf(plane), mem_loadf(p)),
                      fpu_mul(mem_loadf(plane + 4), mem_loadf(p + 4)));
      s = fpu_add(s, fpu_mul(mem_loadf(plane + 8), mem_loadf(p + 8)));
      s = fpu_add(s, mem_loadf(plane + 12));
      // Inside is the negative side of each plane. With r = 0.5, s = -2 gives 1.5 and passes; s =
      // -0.3 gives -0.2 and fails, though the centre is still inside.
      if (fpu_sub(fpu_neg(s), r) < 0.0f) return 0.0f;
    }
    guest_back_edge(c, 0x14b1b0);
  }
  return 1.0f;
}
GUEST_FUNCTION(ctrl_players_in_view, 0x14b1b0)

void ctrl_forget_scratch_view() {
  mem_store8(CTRL_SCRATCH_FRUSTUM_USED, 0);
  // Clears whole 4-byte words, so the buffer size must stay a multiple of 4.
  for (u32 o = 0; o < CTRL_SCRATCH_FRUSTUM_BYTES; o += 4) mem_store32(CTRL_SCRATCH_FRUSTUM + o, 0);
}

// Fills an ordinary view state, then overrides its eye, look-at and focus with the fixed view
// before running the fixed-view object's update. The controller value is passed in but not taken
// back.
void ctrl_fixed_view_frame(GuestContext& c, u32 set, f32 step) {
  GuestFrame frame(c, CVS_BYTES);
  const u32 state = frame.at(0);
  ctrl_view_state_fill(c, state, set, 0, step, mem_loadf(set + PCS_CTRL_VALUE));
  for (u32 a : {CVS_EYE, CVS_EYE_NOW}) ctrl_copy_qword(state + a, set + PCS_FIXED_EYE);
  for (u32 a : {CVS_LOOK_AT, CVS_LOOK_AT_NOW, CVS_FOCUS})
    ctrl_copy_qword(state + a, set + PCS_FIXED_LOOK_AT);
  const u8 zero[16] = {};
  mem_store128(state + CVS_PRIMARY_POINT, zero);
  if (mem_load8(set + PCS_FLAGS) & PCSF_FIXED_B)
    mem_store32(state + CVS_SUBJECT, mem_load32(set + PCS_FIXED_SUBJECT));
  // The fixed-view class's update, called on the object itself rather than through its table.
  u32 update = mem_load32(mem_load32(CTRL_FIXED_VIEW) + CTRL_OP_UPDATE);
  if (ps2_invoke<u32>(c, update, CTRL_FIXED_VIEW, state) != 0) {
    take_outputs(set, state, set + PCS_FIXED_EYE, set + PCS_FIXED_LOOK_AT);
    mem_store32(set + PCS_AT_MAX_BACKOFF, mem_load32(state + CVS_AT_MAX_BACKOFF));
  }
  // Read back from the state after the update, so a subject changed there is the one queried.
  u32 o = mem_load32(state + CVS_SUBJECT);
  if (o != 0 && cxx_vcall<f32>(c, o, SUBJECT_OP_FIXED_QUERY, SUBJECT_FIXED_ARG) == 0.0f)
    fadetoggle_flip(c);
}
GUEST_FUNCTION(ctrl_fixed_view_frame, 0x14d320)

// Moves the shake offset toward a random goal across the view, re-drawn every 0.08 to 0.12.
void ctrl_shake_update(GuestContext& c, u32 set, u32 state) {
  using namespace vu0;
  // Zeroes the velocity once per run. Velocity, clock and interval are global, while goal and
  // offset belong to each director.
  if (mem_load8(CTRL_SHAKE_VEL_INIT) == 0) {
    const u8 zero[16] = {};
    mem_store128(CTRL_SHAKE_VELOCITY, zero);
    mem_store8(CTRL_SHAKE_VEL_INIT, 1);
  }
  f32 dt = mem_loadf(state + CVS_STEP);
  f32 clock = fpu_add(mem_loadf(CTRL_SHAKE_CLOCK), dt);
  mem_storef(CTRL_SHAKE_CLOCK, clock);
  if (clock >= mem_loadf(CTRL_SHAKE_INTERVAL)) {
    lqc2(c, 1, state + CVS_LOOK_AT_NOW);
    lqc2(c, 2, state + CVS_EYE_NOW);
    vsub(c, XYZ, 3, 1, 2);
    normalize_xyz(c, 3, 4);
    mem_storef(CTRL_SHAKE_CLOCK, 0.0f);
    // A draw of 0.5 gives 0.10. This draw comes before the two for the goal, and reordering them
    // would change which random number feeds which value.
    mem_storef(CTRL_SHAKE_INTERVAL, fpu_add(fpu_mul(0.04f, math_random_float(c)), 0.08f));
    c.vf[5] = {};
    c.vf[5].f[2] = 1.0f;  // up (0, 0, 1)
    // Left unnormalised, so the sideways shake shrinks as the view tilts: half as wide at 60
    // degrees, none when looking straight up or down.
    cross(c, 6, 3, 5);
    f32 r1 = math_random_float(c), r2 = math_random_float(c);
    // Maps a draw in 0 to 1 onto -0.1 to 0.1; 0.75 gives 0.05.
    f32 a = fpu_mul(fpu_mul(fpu_sub(r1, 0.5f), 2.0f), SHAKE_AMPLITUDE);
    f32 b = fpu_mul(fpu_mul(fpu_sub(r2, 0.5f), 2.0f), SHAKE_AMPLITUDE);
    set_x(c, 7, a);
    set_x(c, 8, b);
    // Leaves side * a in the accumulator for the next instruction, which adds up * b; nothing that
    // writes the accumulator may come between them.
    vmulabc(c, XYZ, 6, 7, BX);
    vmaddbc(c, XYZ, 9, 5, 8, BX);
    sqc2(c, 9, set + PCS_SHAKE_GOAL);
  }
  // vf2 is the normalising step's scratch: the offset lives in vf11.
  lqc2(c, 1, set + PCS_SHAKE_GOAL);
  lqc2(c, 11, set + PCS_SHAKE_OFFSET);
  vsub(c, XYZ, 3, 1, 11);
  c.vf[10] = {};
  // Within 0.045 of the goal the velocity stays zero and the offset rests, which also avoids
  // normalising a vanishing vector. At a step of 1/60 the offset moves 0.025, too little to
  // overshoot from outside that range.
  if (dot(c, 4, 3, 3) > SHAKE_REACHED) {
    normalize_xyz(c, 3, 4);
    set_x(c, 4, SHAKE_SPEED);
    vmulbc(c, XYZ, 10, 3, 4, BX);
  }
  sqc2(c, 10, CTRL_SHAKE_VELOCITY);
  set_x(c, 4, dt);
  vmulbc(c, XYZ, 3, 10, 4, BX);
  vadd(c, XYZ, 11, 11, 3);
  sqc2(c, 11, set + PCS_SHAKE_OFFSET);
}
GUEST_FUNCTION(ctrl_shake_update, 0x14dbf0)

}  // namespace guest
