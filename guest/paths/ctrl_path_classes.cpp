// The path controllers: the eye (and for the pair, the look-at point) on spline paths whose
// control points a script lists in its parameter record. The paths and the segment are built once
// at construction; each update applies its view operations in order, committing after each one
// that wrote.
#include "guest/paths/paths.h"

namespace guest {
namespace ctrl_path_classes_detail {


// (cell, cell + 4, cell + 8, 0) into the object at `field`.
void store_point(u32 ctrl, u32 field, u32 cell) {
  // The w lane is a literal 0. In a list the points lie 12 bytes apart, so the word at `cell + 12`
  // is the x of the next point and must not be read as part of this one.
  const f32 v[4] = {mem_loadf(cell), mem_loadf(cell + 4), mem_loadf(cell + 8), 0.0f};
  mem_store128(ctrl + field, v);
}

// Appends the listed points to `path`. The count is read again before each test; once the path
// is full further appends change nothing, so a huge count stops there instead of spinning.
void append_list(GuestContext& c, u32 path, u32 list) {
  // `path_append` takes a guest address, so each point is first staged in a 16-byte guest stack
  // slot.
  GuestFrame frame(c, 16);
  // The count is compared as signed: 0xffffffff reads as -1 and appends nothing.
  for (s32 i = 0; i < s32(mem_load32(list + CPL_COUNT)) && i < s32(SPATH_MAX_POINTS); ++i) {
    store_point(frame.at(0), 0, list + CPL_POINTS + 12 * u32(i));
    path_append(c, path, frame.at(0));
  }
}

// The behind-path and segment-path classes share their construction.
void segment_class_construct(GuestContext& c, u32 ctrl, u32 params, u32 table) {
  // Both callers differ only in `table`; record layout, path offset and segment offsets are
  // shared, so a change here reaches both classes.
  ctrl_base_construct(ctrl, table, params);
  path_clear(c, ctrl + CTRL_PATH80_PATH);
  // The list starts at the very beginning of the record here, while the pair class keeps two lists
  // at offsets of their own.
  append_list(c, ctrl + CTRL_PATH80_PATH, params);
  // The end points are copied into the controller, and updates pass that copy as the guide
  // segment. Editing the record's points after construction therefore has no effect on it, unlike
  // the values fetched through `ctrl_param_*` on each update.
  store_point(ctrl, CTRL_SEGMENT_START, params + SEGP_START);
  store_point(ctrl, CTRL_SEGMENT_END, params + SEGP_END);
}

}  // namespace ctrl_path_classes_detail
using namespace ctrl_path_classes_detail;

u32 ctrl_pathpair_construct(GuestContext& c, u32 ctrl, u32 params) {
  ctrl_base_construct(ctrl, CTRL_PATHPAIR_TABLE, params);
  // Path A carries the eye and path B the look-at point. The update hands them on in that order,
  // so swapping the lists would swap the two roles.
  path_clear(c, ctrl + CTRL_PATHPAIR_PATH_A);
  append_list(c, ctrl + CTRL_PATHPAIR_PATH_A, params + PAIRP_EYE_LIST);
  path_clear(c, ctrl + CTRL_PATHPAIR_PATH_B);
  append_list(c, ctrl + CTRL_PATHPAIR_PATH_B, params + PAIRP_LOOK_AT_LIST);
  store_point(ctrl, CTRL_SEGMENT_START, params + PAIRP_START);
  store_point(ctrl, CTRL_SEGMENT_END, params + PAIRP_END);
  return ctrl;
}
GUEST_FUNCTION(ctrl_pathpair_construct, 0x14f5f0)

u32 ctrl_pathpair_update(GuestContext& c, u32 ctrl, u32 state) {
  // The state arrives holding the director's previous field of view and roll, and `take_view`
  // copies both back afterwards. Without these two stores the last controller's values would stay
  // in force.
  mem_storef(state + CVS_FOV, ctrl_param_float808(c, ctrl));
  mem_storef(state + CVS_ROLL, 0.0f);
  u32 wrote;
  // Flag 0 ties the position on both paths to the focus projected onto the guide segment. Any
  // other value ignores the segment and runs on time alone.
  if (ctrl_param_flag800(c, ctrl) == 0) {
    wrote = ctrl_eye_look_at_on_paths(c, state, ctrl + CTRL_SEGMENT_START,
                                      ctrl + CTRL_PATHPAIR_PATH_A, ctrl + CTRL_PATHPAIR_PATH_B);
  } else {
    // The flight's elapsed time lives in CVS_VALUE and grows by CVS_STEP per call: with a duration
    // of 4 and 1 elapsed, both paths are evaluated at 0.25. Once CVS_DONE is set it returns 0, so
    // `wrote` is 0.
    wrote = ctrl_path_flight(c, state, ctrl + CTRL_PATHPAIR_PATH_A, ctrl + CTRL_PATHPAIR_PATH_B,
                             ctrl_param_float804(c, ctrl));
  }
  ctrl_commit_if(state, wrote);
  ctrl_commit_if(state, ctrl_frame_targets(c, state, 0.0f, 15.0f));
  return 1;
}
GUEST_FUNCTION(ctrl_pathpair_update, 0x14f790)

u32 ctrl_patheye_construct(GuestContext& c, u32 ctrl, u32 params) {
  ctrl_base_construct(ctrl, CTRL_PATHEYE_TABLE, params);
  path_clear(c, ctrl + CTRL_PATHEYE_PATH);
  append_list(c, ctrl + CTRL_PATHEYE_PATH, params);
  return ctrl;
}
GUEST_FUNCTION(ctrl_patheye_construct, 0x150450)

u32 ctrl_patheye_update(GuestContext& c, u32 ctrl, u32 state) {
  // Declines before the first store, so the field of view and roll in the state stay as they came
  // in.
  if (mem_load8(state + CVS_KEEP) != 0) return 0;
  mem_storef(state + CVS_FOV, ctrl_param_float428(c, ctrl));
  mem_storef(state + CVS_ROLL, 0.0f);
  // Reading the cells in separate declarations fixes the order of the accessor calls; C++ leaves
  // the order of function arguments open.
  const u32 skip = ctrl_param_flag392(c, ctrl);
  const f32 unused = ctrl_param_float404(c, ctrl), speed = ctrl_param_float388(c, ctrl);
  ctrl_commit_if(state, ctrl_look_at_focus(c, state, skip, unused, speed, 0.0f));
  // The cells interleave: distance 416 goes with speed 408 here, and distance 420 with speed 412
  // below.
  const f32 min_distance = ctrl_param_float416(c, ctrl), min_speed = ctrl_param_float408(c, ctrl);
  ctrl_commit_if(state, ctrl_keep_min_distance(c, state, min_distance, min_speed));
  const f32 max_distance = ctrl_param_float420(c, ctrl), max_speed = ctrl_param_float412(c, ctrl);
  ctrl_commit_if(state, ctrl_keep_max_distance(c, state, max_distance, max_speed));
  // The path step follows both distance steps, so the path has the later say on where the eye
  // sits.
  ctrl_commit_if(state, ctrl_eye_onto_path(c, state, ctrl + CTRL_PATHEYE_PATH));
  const f32 centre = ctrl_param_float440(c, ctrl), width = ctrl_param_float444(c, ctrl);
  ctrl_commit_if(state, ctrl_limit_pitch(c, state, centre, width));
  ctrl_commit_if(state, ctrl_frame_targets(c, state, 0.0f, 15.0f));
  return 1;
}
GUEST_FUNCTION(ctrl_patheye_update, 0x150530)

u32 ctrl_behindpath_construct(GuestContext& c, u32 ctrl, u32 params) {
  segment_class_construct(c, ctrl, params, CTRL_BEHINDPATH_TABLE);
  return ctrl;
}
GUEST_FUNCTION(ctrl_behindpath_construct, 0x1512e0)

u32 ctrl_behindpath_update(GuestContext& c, u32 ctrl, u32 state) {
  // Cell offsets mean different things in each class: 428 is the field of view for the patheye
  // controller but the distance here, where 412 holds the field of view.
  mem_storef(state + CVS_FOV, ctrl_param_float412(c, ctrl));
  mem_storef(state + CVS_ROLL, 0.0f);
  // Nonzero aims at the focus plus CTRL_FOCUS_OFFSET, zero at the path point itself.
  const u32 at_focus = ctrl_param_flag436(c, ctrl);
  const f32 distance = ctrl_param_float428(c, ctrl), height = ctrl_param_float432(c, ctrl);
  // This one operation writes eye and look-at together, so no separate look-at step is needed.
  // With the path point at xy (0, 0), the focus at (10, 0) and a distance of 5, the eye's xy is
  // (15, 0).
  ctrl_commit_if(state, ctrl_eye_behind_path_point(c, state, ctrl + CTRL_SEGMENT_START,
                                              ctrl + CTRL_PATH80_PATH, at_focus, distance, height));
  ctrl_commit_if(state, ctrl_frame_targets(c, state, 0.0f, 15.0f));
  return 1;
}
GUEST_FUNCTION(ctrl_behindpath_update, 0x151410)

u32 ctrl_segpath_construct(GuestContext& c, u32 ctrl, u32 params) {
  segment_class_construct(c, ctrl, params, CTRL_SEGPATH_TABLE);
  return ctrl;
}
GUEST_FUNCTION(ctrl_segpath_construct, 0x1515e0)

u32 ctrl_segpath_update(GuestContext& c, u32 ctrl, u32 state) {
  mem_storef(state + CVS_FOV, ctrl_param_float412(c, ctrl));
  mem_storef(state + CVS_ROLL, 0.0f);
  const u32 skip = ctrl_param_fflag420(c, ctrl);
  const f32 unused = ctrl_param_float424(c, ctrl), speed = ctrl_param_float416(c, ctrl);
  // Must come before the path step, which takes its look-at output from CVS_LOOK_AT_NOW; in the
  // reverse order it would carry the older look-at forward.
  ctrl_commit_if(state, ctrl_look_at_focus(c, state, skip, unused, speed, 0.0f));
  ctrl_commit_if(state, ctrl_eye_on_path_by_segment(c, state, ctrl + CTRL_SEGMENT_START,
                                               ctrl + CTRL_PATH80_PATH));
  const f32 centre = ctrl_param_float440(c, ctrl), width = ctrl_param_float444(c, ctrl);
  ctrl_commit_if(state, ctrl_limit_pitch(c, state, centre, width));
  ctrl_commit_if(state, ctrl_frame_targets(c, state, 0.0f, 15.0f));
  return 1;
}
GUEST_FUNCTION(ctrl_segpath_update, 0x151710)

}  // namespace guest
