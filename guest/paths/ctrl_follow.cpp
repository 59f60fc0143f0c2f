// The follow controllers: the eye chases a subject object named by a script variable, then the
// view is bounded. CtrlFollow bounds the pitch and may take its focus from a second object;
// CtrlFollowQuad also keeps the eye inside four corner points copied at construction.
#include "guest/paths/paths.h"
#include "guest/script/script.h"

namespace guest {
namespace ctrl_follow_detail {

// Corner cell (x, y, z) as (x, y, z, 0) in `out`.
void corner(u32 out, u32 p) {
  const f32 v[4] = {mem_loadf(p), mem_loadf(p + 4), mem_loadf(p + 8), 0.0f};
  mem_store128(out, v);
}

}  // namespace ctrl_follow_detail
using namespace ctrl_follow_detail;

u32 ctrl_follow_construct(GuestContext&, u32 ctrl, u32 params) {
  ctrl_base_construct(ctrl, CTRL_FOLLOW_TABLE, params);
  return ctrl;
}
GUEST_FUNCTION(ctrl_follow_construct, 0x14ec30)

u32 ctrl_follow_update(GuestContext& c, u32 ctrl, u32 state) {
  if (mem_load8(state + CVS_KEEP) != 0) return 0;
  mem_storef(state + CVS_FOV, ctrl_param_float20(c, ctrl));
  mem_storef(state + CVS_ROLL, 0.0f);
  if (ctrl_param_object4(c, ctrl) != 0)
    ctrl_copy_qword(state + CVS_FOCUS, ctrl_param_object4(c, ctrl) + GOBJ_POSITION);
  const u32 subject = ctrl_param_object0(c, ctrl);
  const f32 distance = ctrl_param_float8(c, ctrl), height = ctrl_param_float12(c, ctrl);
  const f32 pivot_height = ctrl_param_float28(c, ctrl);
  const u32 pivot_mode = ctrl_param_flag16(c, ctrl);
  const f32 turn = ctrl_param_float32(c, ctrl);
  ctrl_commit_if(state,
                 ctrl_chase(c, state, subject, pivot_mode, distance, height, pivot_height, turn));
  const f32 centre = ctrl_param_float36(c, ctrl), width = ctrl_param_float40(c, ctrl);
  ctrl_commit_if(state, ctrl_limit_pitch(c, state, centre, width));
  ctrl_commit_if(state, ctrl_frame_targets(c, state, 0.0f, 15.0f));
  return 1;
}
GUEST_FUNCTION(ctrl_follow_update, 0x14ec70)

// Also the focus-quad controller's construction, with its own table.
void ctrl_quad_class_construct(GuestContext& c, u32 ctrl, u32 params, u32 table) {
  GuestFrame frame(c, 64);
  ctrl_base_construct(ctrl, table, params);
  for (u32 k = 0; k < 4; ++k) corner(frame.at(16 * k), params + 12 * k);
  ctrl_mat4_from_rows(c, ctrl + CTRL_QUAD_CORNERS, frame.at(0), frame.at(16), frame.at(32),
                      frame.at(48));
}

u32 ctrl_followquad_construct(GuestContext& c, u32 ctrl, u32 params) {
  ctrl_quad_class_construct(c, ctrl, params, CTRL_FOLLOWQUAD_TABLE);
  return ctrl;
}
GUEST_FUNCTION(ctrl_followquad_construct, 0x1507d0)

u32 ctrl_followquad_update(GuestContext& c, u32 ctrl, u32 state) {
  mem_storef(state + CVS_FOV, ctrl_param_float64(c, ctrl));
  mem_storef(state + CVS_ROLL, 0.0f);
  const u32 subject = ctrl_param_object48(c, ctrl);
  const u32 pivot_mode = ctrl_param_flag60(c, ctrl);
  const f32 distance = ctrl_param_float52(c, ctrl), height = ctrl_param_float56(c, ctrl);
  const f32 pivot_height = ctrl_param_float72(c, ctrl), turn = ctrl_param_float76(c, ctrl);
  ctrl_commit_if(state,
                 ctrl_chase(c, state, subject, pivot_mode, distance, height, pivot_height, turn));
  ctrl_commit_if(state, ctrl_eye_into_quad(c, state, ctrl + CTRL_QUAD_CORNERS));
  const f32 centre = ctrl_param_float80(c, ctrl), width = ctrl_param_float84(c, ctrl);
  ctrl_commit_if(state, ctrl_limit_pitch(c, state, centre, width));
  ctrl_commit_if(state, ctrl_frame_targets(c, state, 0.0f, 15.0f));
  return 1;
}
GUEST_FUNCTION(ctrl_followquad_update, 0x1508f0)

}  // namespace guest
