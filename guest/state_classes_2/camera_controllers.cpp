// The path camera: a camera on a spline path, at the path point nearest the focus (its
// parameter smoothed in one global every path camera shares), pulled back from that point away
// from a smoothed look-at point by the follow distance. After a switch-in or a restart request
// five frames start the distance, the field of view and the look-at point again. And the link
// list of every controller: script instances whose objects hear when the controller becomes
// active (+60) and when it is let go (+64).
// Built apart from the library's unity batches: the controller set's header shares names with
// the state handlers'.
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/paths/paths.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/state_classes_2/camera_controllers.h"
#include "runtime/host/diag.h"

namespace guest {

using namespace state_classes_2;

namespace pcc_detail {

using namespace vu0;

// The working copies of a step (stack): look-at pair (+0 point, +16 rate), follow distance and
// its rate (+32), field of view and its rate (+40), settle count (+48).
constexpr u32 PCC_W_LOOK = 0, PCC_W_DISTANCE = 32, PCC_W_FOV = 40, PCC_W_SETTLE = 48;
constexpr u32 PCC_W_BYTES = 64;

void pcc_take(u32 w, u32 ctrl) {
  for (u32 k = 0; k < 32; k += 4) mem_store32(w + PCC_W_LOOK + k, mem_load32(ctrl + PCC_LOOK + k));
  for (u32 k = 0; k < 16; k += 4) mem_store32(w + PCC_W_DISTANCE + k, mem_load32(ctrl + PCC_DISTANCE + k));
  mem_store32(w + PCC_W_SETTLE, mem_load32(ctrl + PCC_SETTLE));
}
void pcc_keep(u32 w, u32 ctrl) {
  mem_store32(ctrl + PCC_SETTLE, mem_load32(w + PCC_W_SETTLE));
  for (u32 k = 0; k < 16; k += 4) mem_store32(ctrl + PCC_DISTANCE + k, mem_load32(w + PCC_W_DISTANCE + k));
  for (u32 k = 0; k < 32; k += 4) mem_store32(ctrl + PCC_LOOK + k, mem_load32(w + PCC_W_LOOK + k));
}

// The curves' bounds: the parameter +8 negated below, +12 above; +0 is their third value.
void pcc_curves(GuestContext& c, u32 w, u32 ctrl, u32 block, bool restart) {
  const f32 lo = fpu_neg(ctrl_param_float8(c, ctrl)), hi = ctrl_param_float12(c, ctrl);
  const f32 k = ctrl_param_float0(c, ctrl);
  if (restart) ctrl_framing_goal(c, block, w + PCC_W_DISTANCE, w + PCC_W_FOV, lo, hi, k);
  else ctrl_framing_update(c, block, w + PCC_W_DISTANCE, w + PCC_W_FOV, lo, hi, k);
}

// The nearest point's parameter on the controller's path.
f32 pcc_nearest(GuestContext& c, u32 ctrl, u32 block) {
  GuestFrame frame(c, 32);
  path_find_nearest(c, ctrl + PCC_PATH, block + CVS_FOCUS, frame.at(0), frame.at(16));
  return mem_loadf(frame.at(16));
}

}  // namespace pcc_detail

using namespace pcc_detail;

u32 pcc_construct(GuestContext& c, u32 ctrl, u32 params) {
  ctrl_base_construct(ctrl, PCC_TABLE, params);
  for (u32 k = 0; k < 16; k += 4) mem_store32(ctrl + PCC_DISTANCE + k, 0);
  for (u32 k = 0; k < 32; k += 4) mem_store32(ctrl + PCC_LOOK + k, 0);
  mem_store32(ctrl + PCC_SETTLE, 0);
  path_clear(c, ctrl + PCC_PATH);
  // The path keeps 32 points: a longer list adds nothing, so the walk stops there. A controller
  // made without a record has none.
  GuestFrame frame(c, 16);
  const u32 p = frame.at(0);
  const s32 count = params != 0 ? s32(mem_load32(params + PCCP_POINT_COUNT)) : 0;
  for (u32 i = 0; i < PCCP_POINT_ROOM && s32(i) < count; ++i) {
    const u32 at = params + PCCP_POINTS + PCCP_POINT_BYTES * i;
    const f32 v[4] = {mem_loadf(at), mem_loadf(at + 4), mem_loadf(at + 8), 0.0f};
    mem_store128(p, v);
    path_append(c, ctrl + PCC_PATH, p);
  }
  return ctrl;
}
GUEST_FUNCTION(pcc_construct, 0x2ad9d0)

void pcc_restart(GuestContext&, u32 ctrl) { mem_store32(ctrl + PCC_SETTLE, u32(PCC_SETTLE_FRAMES)); }
GUEST_FUNCTION(pcc_restart, 0x2adaf0)

// The focus point, raised by the parameter height unless the view state asks for none.
void pcc_focus_point(GuestContext& c, u32 out, u32 ctrl, u32 block) {
  if ((mem_load32(block + CVS_FLAGS) & PCC_FLAG_NO_HEIGHT) != 0) {
    ctrl_focus_point(c, out, block);
    return;
  }
  const f32 h = ctrl_param_float4(c, ctrl);
  lqc2(c, 1, block + CVS_FOCUS);
  c.vf[2].f[0] = 0.0f, c.vf[2].f[1] = 0.0f, c.vf[2].f[2] = h;
  vadd(c, XYZ, 3, 1, 2);
  sqc2(c, 3, out);
}
GUEST_FUNCTION(pcc_focus_point, 0x2adb00)

u32 pcc_begin(GuestContext& c, u32 ctrl, u32 block) {
  pcc_restart(c, ctrl);
  return cxx_vcall<u32>(c, ctrl, CTRL_OP_UPDATE, block);
}
GUEST_FUNCTION(pcc_begin, 0x2adb80)

// A path of no points (its record counts none) has no point to stand on: the camera stays where
// the view state has it, its eye and look-at point kept, and nothing of the controller changes.
u32 pcc_step(GuestContext& c, u32 ctrl, u32 block) {
  GuestFrame frame(c, PCC_W_BYTES + 32);
  const u32 w = frame.at(0), focus = frame.at(PCC_W_BYTES), point = frame.at(PCC_W_BYTES + 16);
  mem_storef(block + CVS_ROLL, 0.0f);
  if (s32(mem_load32(ctrl + PCC_PATH + SPATH_COUNT)) <= 0) {
    static host::DiagOnce once(16);
    if (once.take(ctrl))
      host::diag("[pcc] path camera at %08x has a path of no points: the camera stays\n", ctrl);
    ctrl_copy_qword(block + CVS_OUT_EYE, block + CVS_EYE);
    ctrl_copy_qword(block + CVS_OUT_LOOK_AT, block + CVS_LOOK_AT);
    return 1;
  }
  pcc_take(w, ctrl);
  const u32 flags = mem_load32(block + CVS_FLAGS);
  if ((flags & PCC_FLAG_RESTART) != 0 && s32(mem_load32(w + PCC_W_SETTLE)) <= 0)
    mem_store32(w + PCC_W_SETTLE, u32(PCC_SETTLE_FRAMES));

  // The path parameter follows the nearest point's, snapped on request or from nothing.
  const f32 t = pcc_nearest(c, ctrl, block);
  f32 g = mem_loadf(PCC_PATH_PARAM);
  if (g <= 0.0f || (flags & (PCC_FLAG_RESTART | PCC_FLAG_SNAP)) != 0) {
    g = t;
  } else {
    g = fpu_add(g, fpu_mul(fpu_mul(fpu_sub(t, g), ctrl_param_float32(c, ctrl)),
                           mem_loadf(block + CVS_STEP)));
  }
  mem_storef(PCC_PATH_PARAM, g);
  path_evaluate(c, point, ctrl + PCC_PATH, fpu_add(g, ctrl_param_float28(c, ctrl)));
  ctrl_copy_qword(block + CVS_EYE_NOW, point);
  ctrl_copy_qword(block + CVS_OUT_EYE, point);

  const s32 settle = s32(mem_load32(w + PCC_W_SETTLE));
  if (settle > 0) {
    for (u32 k = PCC_W_LOOK; k < PCC_W_SETTLE; k += 4) mem_store32(w + k, 0);
    mem_store32(w + PCC_W_SETTLE, u32(settle - 1));
    pcc_focus_point(c, block + CVS_LOOK_AT_NOW, ctrl, block);
    ctrl_copy_qword(w + PCC_W_LOOK, block + CVS_LOOK_AT_NOW);
    pcc_curves(c, w, ctrl, block, true);
  }
  pcc_focus_point(c, focus, ctrl, block);
  ctrl_vec_integrate4(c, block, focus, w + PCC_W_LOOK);
  pcc_curves(c, w, ctrl, block, false);

  // Pulled back from the path point, away from the look-at point, by the follow distance.
  lqc2(c, 1, block + CVS_OUT_LOOK_AT);
  lqc2(c, 5, block + CVS_EYE_NOW);
  vsub(c, XYZ, 3, 1, 5);
  normalize_xyz(c, 3, 5);
  set_x(c, 6, mem_loadf(w + PCC_W_DISTANCE));
  vmulbc(c, XYZ, 3, 3, 6, BX);
  lqc2(c, 1, block + CVS_EYE_NOW);
  lqc2(c, 4, block + CVS_OUT_EYE);
  vsub(c, XYZ, 4, 1, 3);
  sqc2(c, 4, block + CVS_OUT_EYE);
  mem_storef(block + CVS_FOV, mem_loadf(w + PCC_W_FOV));
  if (mem_load8(block + CVS_KEEP) == 0) pcc_keep(w, ctrl);
  return 1;
}
GUEST_FUNCTION(pcc_step, 0x2adba0)

// Without a record the camera has no key (0) and no zones (their value 0).
u32 pcc_get_key(GuestContext&, u32 ctrl) {
  const u32 params = mem_load32(ctrl + CTRLB_PARAMS);
  return params != 0 ? mem_load32(params + PCCP_KEY) : 0;
}
GUEST_FUNCTION(pcc_get_key, 0x2aded0)

// The value of the first zone whose upper bound reaches the focus's path parameter (the record
// has room for four zones; the first value when none does).
u32 pcc_zone_value(GuestContext& c, u32 ctrl, u32 block) {
  const f32 t = pcc_nearest(c, ctrl, block);
  const u32 r = mem_load32(ctrl + CTRLB_PARAMS);
  if (r == 0) return 0;
  const s32 n = s32(mem_load32(r + PCCP_ZONE_COUNT));
  for (s32 i = 0; i < n && u32(i) < PCCP_ZONE_ROOM; ++i)
    if (mem_loadf(r + PCCP_ZONE_BOUNDS + 4 * u32(i)) >= t)
      return mem_load32(r + PCCP_ZONE_VALUES + 4 * u32(i));
  return mem_load32(r + PCCP_ZONE_VALUES);
}
GUEST_FUNCTION(pcc_zone_value, 0x2adee0)

u32 pcc_get_descriptor(GuestContext&) { return PCC_DESCRIPTOR; }
GUEST_FUNCTION(pcc_get_descriptor, 0x2adf80)

// ---- the link list ----

void ctrl_link_add(GuestContext&, u32 ctrl, u32 reference) {
  const u32 n = mem_load32(ctrl + CTRLB_LISTENER_COUNT);
  if (n >= CLINK_ROOM) return;
  mem_store32(ctrl + CTRLB_LISTENERS + 4 * n, reference);
  mem_store32(ctrl + CTRLB_LISTENER_COUNT, mem_load32(ctrl + CTRLB_LISTENER_COUNT) + 1);
}
GUEST_FUNCTION(ctrl_link_add, 0x2da890)

namespace pcc_detail {

// Each linked instance's object hears `op`; the count is read again after every call (a link
// added meanwhile is visited) and the walk stays inside the list's five words. A link that names
// no instance of the script, or an instance that has no native object, is passed over, and so is
// an object of no table or of no operation there (one line).
void pcc_links_walk(GuestContext& c, u32 ctrl, u32 op) {
  for (u32 i = 0; i < CLINK_ROOM && i < mem_load32(ctrl + CTRLB_LISTENER_COUNT); ++i) {
    const u32 inst = script_instance_ptr(c, mem_load32(ctrl + CTRLB_LISTENERS + 4 * i));
    const u32 object = script_instance_object(c, inst, "camera link");
    if (object == 0) continue;
    // An object word a script's instance holds may name nothing in guest RAM (a heap's
    // unwritten word): only an object and a table that lie there are read.
    obj_vcall<void>(c, object, op);
  }
}

}  // namespace pcc_detail

void ctrl_links_enable(GuestContext& c, u32 ctrl) { pcc_links_walk(c, ctrl, CLINK_OP_ENABLE); }
GUEST_FUNCTION(ctrl_links_enable, 0x2da8c0)

void ctrl_links_disable(GuestContext& c, u32 ctrl) { pcc_links_walk(c, ctrl, CLINK_OP_DISABLE); }
GUEST_FUNCTION(ctrl_links_disable, 0x2da930)

}  // namespace guest
