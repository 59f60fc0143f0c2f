// The edge-hang state: entry (grab, hang point, jump), the motion and release methods, the
// parameter reader, the launch towards a point and the linking of the neighbouring segment.
// The per-frame update is in edge_hang_update.cpp.
#include "guest/large_object/lobj_actions.h"
#include "guest/model/model.h"
#include "guest/script/script.h"
#include "guest/small_systems/small_systems.h"
#include "guest/state_classes_1/class_support.h"
#include "guest/state_classes_1/edge_hang_private.h"
#include "runtime/host/diag.h"

namespace guest {

using namespace state_classes_1;
using namespace ehang;

namespace ehang {

// Moves whole four-float vectors between guest memory and host values. The x, y and z arithmetic
// below leaves w alone, so w travels with the vector from load to store.
V4 v4_load(u32 a) { return {mem_loadf(a), mem_loadf(a + 4), mem_loadf(a + 8), mem_loadf(a + 12)}; }
void v4_store(u32 a, V4 v) {
  mem_storef(a, v.x), mem_storef(a + 4, v.y), mem_storef(a + 8, v.z), mem_storef(a + 12, v.w);
}
// In the three helpers from here the result takes its w from the left operand. The order of the
// arguments therefore matters when the sum is stored: the grab point keeps the w of the probe's
// hit point, not that of the shift.
V4 add3(V4 a, V4 b) { return {fpu_add(a.x, b.x), fpu_add(a.y, b.y), fpu_add(a.z, b.z), a.w}; }
V4 sub3(V4 a, V4 b) { return {fpu_sub(a.x, b.x), fpu_sub(a.y, b.y), fpu_sub(a.z, b.z), a.w}; }
V4 scale3(V4 a, f32 k) { return {fpu_mul(a.x, k), fpu_mul(a.y, k), fpu_mul(a.z, k), a.w}; }
f32 dot2(V4 a, V4 b) { return fpu_add(fpu_mul(a.x, b.x), fpu_mul(a.y, b.y)); }
f32 dot3(V4 a, V4 b) { return fpu_add(dot2(a, b), fpu_mul(a.z, b.z)); }
f32 len2(V4 a) { return fpu_sqrt(dot2(a, a)); }
f32 len3(V4 a) { return fpu_sqrt(dot3(a, a)); }
// The reciprocal square root as VU0 gives it: the largest float for 0.
f32 rsqrt(f32 s) { return s == 0.0f ? f32_from_bits(0x7f7fffff) : fpu_div(1.0f, fpu_sqrt(s)); }

f32 wrapped(GuestContext& c, f32 a) { return wrap(c, a); }

// u turned about z by `angle` (a rotation matrix through the point), into out.
void rotate_into(GuestContext& c, u32 out, f32 angle, V4 u) {
  GuestFrame frame(c, 80);
  const u32 m = frame.at(0), v = frame.at(64);
  mat4_identity(c, m);
  mat4_rotate_z(c, m, angle);
  v4_store(v, u);
  point_through_rows(c, vu0::XYZ, out, m, v);
}
V4 rotated(GuestContext& c, f32 angle, V4 u) {
  GuestFrame frame(c, 16);
  rotate_into(c, frame.at(0), angle, u);
  return v4_load(frame.at(0));
}

// The facing angle of a direction d: d with z = 0 scaled to unit length in x and y, crossed
// with (0, 0, 1), through the arctangent, wrapped.
f32 facing_of(GuestContext& c, V4 d) {
  // For d = (3, 4) k is 0.2, so x = 0.6 and y = 0.8, and the cross product handed to the
  // arctangent is (0.8, -0.6). A zero d gives 0 times the largest float, so both inputs are 0 and
  // no division by zero occurs.
  const f32 k = rsqrt(dot2(d, d));
  const f32 x = fpu_mul(d.x, k), y = fpu_mul(d.y, k);
  return wrapped(c, math_atan2_poly(c, 0, y, fpu_sub(0.0f, x)));
}
f32 segment_facing(GuestContext& c, u32 seg) {
  return facing_of(c, sub3(v4_load(seg + ESEG_B), v4_load(seg + ESEG_A)));
}

// The held segment is kept on the object, not in the state's data. Frame, release and the
// neighbour search all read it from there, and an in-place entry finds the one an earlier state
// left behind.
u32 held_segment(GuestContext& c, u32 o) { return lobj_get_word2336(c, o); }
void hold_segment(GuestContext& c, u32 o, u32 seg) { lobj_set_word2336(c, o, seg); }
// The data's free-end flags from the segment's flag bits (inverted).
void copy_free_flags(u32 data, u32 seg) {
  const u32 flags = mem_load32(seg + ESEG_FLAGS);
  mem_store8(data + EHANG_FREE_A, (flags & ESEG_FLAG_A) == 0 ? 1 : 0);
  mem_store8(data + EHANG_FREE_B, (flags & ESEG_FLAG_B) == 0 ? 1 : 0);
}
// The count raised here is the one edgehang_release lowers, so this belongs to entry and runs once
// per hold.
void hold_taken(GuestContext& c, u32 data, u32 seg) {
  copy_free_flags(data, seg);
  coll_rec_count_up(c, seg);
}
V4 zero4() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
f32 model_heading_of(u32 o) { return model_heading(o); }

}  // namespace ehang

namespace {

constexpr f32 EHANG_REACH_BIAS = 0.3f;        // 0x3e99999a
constexpr f32 EHANG_STRAIGHT = 0.999f;        // 0x3f7fbe77
constexpr f32 EHANG_TWO_PI = 6.28318548f;     // 0x40c90fdb
constexpr f32 EHANG_CLIMB_TURN = 2.857143f;   // 0x4036db6e
constexpr f32 EHANG_CLIMB_SPEED = 10.0f, EHANG_JUMP_SPEED = 15.0f, EHANG_JUMP_TURN = 400.0f;
constexpr f32 EHANG_LAUNCH_T = 0.35f;         // 0x3eb33333
constexpr f32 EHANG_LAUNCH_EXTRA = 0.2f;
constexpr f32 EHANG_LINK_STEP = 0.1f;         // 0x3dcccccd
constexpr f32 EHANG_LINK_RADIUS = 0.075f;     // 0x3d99999a
constexpr f32 EHANG_LINK_MATCH = 0.01f;       // 0x3c23d70a
constexpr u32 EHANG_JUMP_COUNT = 50, EHANG_JUMP_HOLD = 150;

// The entry's common end: the travel fields start over.
void traversal_reset(u32 data) {
  // Entry must read the margin before this call, since the reach of the grab is computed from it
  // and the reset overwrites it.
  v4_store(data + EHANG_CORNER_DIR, zero4());
  mem_storef(data + EHANG_NEXT_FACING, EHANG_NO_ANGLE);
  mem_storef(data + EHANG_SEG_LENGTH, 0.0f);
  mem_storef(data + EHANG_MARGIN, EHANG_MARGIN_RESET);
  mem_store32(data + EHANG_SIDE, 0);
  mem_store8(data + EHANG_SEARCH, 1);
  mem_store8(data + EHANG_STOPPED_A, 0);
  mem_store8(data + EHANG_STOPPED_B, 0);
}
void motion_reset(GuestContext& c, u32 o, u32 data, u32 seg) {
  // Clears the object's own velocity, not the launch velocity in the state's data, so it can
  // follow edgehang_launch without undoing it. With no segment the free-end flags keep their
  // earlier values and nothing is counted.
  mem_store8(data + EHANG_LAUNCHED, 0);
  v4_store(o + LOBJ_VELOCITY, zero4());
  mem_store32(o + LOBJ_FLAGS1732, 0);
  if (seg != 0) hold_taken(c, data, seg);
}

// The hang point's shift along the segment when the grab is near an end whose neighbour does
// not continue straight on: (R - dB) towards end B, (dA - R) towards end A.
f32 end_shift(GuestContext& c, u32 seg, f32 to_a, f32 to_b, f32 reach) {
  // A tie counts as end A, the same choice edgehang_link_neighbours makes, so the link read here
  // is the one that call has just refreshed.
  const bool near_b = to_b < to_a;
  const u32 linked = mem_load32(seg + (near_b ? ESEG_LINKED_B : ESEG_LINKED_A));
  const u32 next = mem_load32(seg + (near_b ? ESEG_NEXT_B : ESEG_NEXT_A));
  // The sign is along the x axis of the segment's facing, the axis on which the neighbour search
  // steps by a positive amount to get past end A. With a reach of 0.5 and end B 0.2 away the shift
  // is 0.3, leaving the hang point 0.5 from B.
  const f32 shift = near_b ? fpu_sub(reach, to_b) : fpu_sub(to_a, reach);
  if (linked == 0 || next == 0) return shift;
  const V4 a = v4_load(seg + ESEG_A), b = v4_load(seg + ESEG_B);
  const V4 na = v4_load(next + ESEG_A), nb = v4_load(next + ESEG_B);
  // Both vectors point outwards through the shared end: s runs along the neighbour away from it, u
  // along the held segment towards it. A straight continuation therefore gives a positive cosine
  // at either end.
  const V4 s = near_b ? sub3(nb, na) : sub3(na, nb);
  V4 u = near_b ? sub3(b, a) : sub3(a, b);
  u = scale3(u, rsqrt(dot3(u, u)));
  (void)c;
  // Only u has unit length in three dimensions; s is divided by its length in x and y. For level
  // segments the limit of 0.999 allows a bend of about 2.6 degrees, and then the hang point needs
  // no shift.
  const f32 cosine = fpu_div(dot3(u, s), len2(s));
  return cosine >= EHANG_STRAIGHT ? 0.0f : shift;
}

}  // namespace

s32 edgehang_enter(GuestContext& c, u32 handler, u32 runner) {
  const u32 o = object_of(runner), data = state_data(runner);
  if (data == 0) return -1;
  fsm_state_flags_reset(c, handler, runner);
  // The in-place entry skips the probes and the approach: it keeps the segment already held and
  // sets the horizontal flag at once, so edgehang_frame moves the object from the first frame. The
  // other path does not set that flag here.
  if (mem_load8(data + EHANG_IN_PLACE) != 0) {
    mem_store32(data + PARAMS_FIRST, u32(EHANG_SEQ_STILL));
    sequence_start(c, o, u32(EHANG_SEQ_STILL), u32(-1), 1, 0, 0);
    mem_store8(o + LOBJ_FLAGS489, u8(mem_load8(o + LOBJ_FLAGS489) | F489_HORIZONTAL));
    const u32 seg = held_segment(c, o);
    const f32 angle = wrapped(c, seg != 0 ? segment_facing(c, seg) : 0.0f);
    mem_storef(data + EHANG_SEG_FACING, angle);
    motion_reset(c, o, data, seg);
    traversal_reset(data);
    return -1;
  }
  fsm_state_flag_set(c, handler, runner, EHANG_BIT_APPROACH);
  // The first probe with a hit, else the last one. A probe the heap did not give (or no probe
  // array) has no hit.
  const u32 probes = mem_load32(o + LOBJ_PARTS);
  auto probe_at = [&](u32 i) { return probes != 0 ? mem_load32(probes + 4 * i) : 0; };
  auto hit_at = [&](u32 i) { return probe_at(i) != 0 && mem_load32(probe_at(i) + CQ_HIT) != 0; };
  // The last index doubles as the fallback when nothing was hit, so the index alone does not prove
  // a hit; that is why hit is tested again below.
  u32 index = EHANG_PROBE_COUNT - 1;
  for (u32 i = 0; i < EHANG_PROBE_COUNT; ++i) {
    if (hit_at(i)) {
      index = i;
      break;
    }
  }
  const u32 probe = probe_at(index);
  const bool hit = hit_at(index);
  // Probe 2 alone selects the climb; the others, and a fallback to any other index, select the
  // jump. The hold value needs a real hit on probe 1 or 3.
  const s32 seq = index == 2 ? EHANG_SEQ_CLIMB : EHANG_SEQ_JUMP;
  const u32 count = index == 0 ? EHANG_JUMP_COUNT : u32(-1);
  const u32 hold = hit && (index == 1 || index == 3) ? EHANG_JUMP_HOLD : 0;
  mem_store32(data + PARAMS_FIRST, u32(seq));
  sequence_start(c, o, u32(seq), count, 0, 0, hold);

  if (probe == 0) {
    // Without the probe there is no segment and no hit point: nothing is held, so the update
    // runs no approach and no hang.
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[fsm] edge hang: the object at %08x has no edge probe %u: no segment is "
                 "taken\n", o, index);
    // Clearing the word drops a segment left from an earlier hold, which the frame and release
    // methods would otherwise take for the current one.
    hold_segment(c, o, 0);
    motion_reset(c, o, data, 0);
    traversal_reset(data);
    return -1;
  }
  // The segment may still be 0 here. Both ends and the facing then fall back to zero, the
  // neighbour search is skipped, and the target is built from the probe's point alone.
  hold_segment(c, o, mem_load32(probe + EHANG_PROBE_SEGMENT));
  const u32 seg = held_segment(c, o);
  const V4 a = seg != 0 ? v4_load(seg + ESEG_A) : zero4();
  const V4 b = seg != 0 ? v4_load(seg + ESEG_B) : zero4();
  const f32 angle = wrapped(c, seg != 0 ? segment_facing(c, seg) : 0.0f);
  const V4 p = v4_load(probe + EHANG_PROBE_POINT);
  // Distances to the ends ignore height. The reach is half the margin plus 0.3, so a margin of 0.4
  // gives 0.5.
  const f32 to_a = len2(sub3(p, a)), to_b = len2(sub3(p, b));
  const f32 reach = fpu_add(fpu_div(mem_loadf(data + EHANG_MARGIN), 2.0f), EHANG_REACH_BIAS);
  f32 shift = 0.0f;
  if (mem_load32(probe + EHANG_PROBE_SEGMENT) != 0 && (reach > to_a || reach > to_b)) {
    // Linking comes first because end_shift decides from the link whether the segment continues
    // past this end.
    edgehang_link_neighbours(c, handler, runner, to_a, to_b, angle);
    shift = end_shift(c, seg, to_a, to_b, reach);
  }
  const V4 v = rotated(c, angle, {shift, 0.0f, 0.0f, 0.0f});
  mem_storef(data + EHANG_FACING, angle);
  mem_storef(data + EHANG_SEG_FACING, angle);
  V4 drop = zero4();
  if (seq == EHANG_SEQ_CLIMB) {
    fsm_state_flag_set(c, handler, runner, EHANG_BIT_WAIT_DROP);
    mem_storef(data + EHANG_SPEED, EHANG_CLIMB_SPEED);
    f32 r = fpu_sub(angle, model_heading_of(o));
    // Keeps the turn non-negative, so it goes one way round. A facing of 0.5 with a heading of 1.5
    // gives -1, then about 5.283, and a rate of about 15.09.
    if (r < 0.0f) r = fpu_add(r, EHANG_TWO_PI);
    mem_storef(data + EHANG_TURN_RATE, fpu_mul(r, EHANG_CLIMB_TURN));
  } else {
    // The jump aims below the grab point by EHANG_DROP; the climb keeps a zero drop, so its target
    // is the grab point itself. Turning the drop about z leaves it vertical.
    drop = {0.0f, 0.0f, fpu_neg(EHANG_DROP), 0.0f};
    mem_storef(data + EHANG_SPEED, EHANG_JUMP_SPEED);
    mem_storef(data + EHANG_TURN_RATE, EHANG_JUMP_TURN);
  }
  const V4 grab = add3(p, v);
  v4_store(data + EHANG_TARGET, add3(grab, rotated(c, angle, drop)));
  v4_store(data + EHANG_GRAB, grab);
  // The launch reads the target from the state's data, so it has to be stored first.
  if (seq == EHANG_SEQ_JUMP) edgehang_launch(c, handler, runner, data + EHANG_TARGET);
  motion_reset(c, o, data, seg);
  traversal_reset(data);
  return -1;
}
GUEST_FUNCTION(edgehang_enter, 0x294c40)

s32 edgehang_frame(GuestContext& c, u32, u32 runner, f32 dt) {
  const u32 o = object_of(runner), data = state_data(runner);
  if (data == 0) return -1;
  // Both conditions matter: a jump or climb entry holds a segment before the horizontal flag is
  // set, and this motion must wait for the flag.
  if (held_segment(c, o) != 0 && (mem_load8(o + LOBJ_FLAGS489) & F489_HORIZONTAL) != 0)
    fsm_state_update_common(c, o, data + EHANG_VELOCITY, dt);
  return -1;
}
GUEST_FUNCTION(edgehang_frame, 0x297100)

s32 edgehang_release(GuestContext& c, u32, u32 runner) {
  const u32 o = object_of(runner);
  mem_store8(o + LOBJ_FLAGS489, u8(mem_load8(o + LOBJ_FLAGS489) & ~F489_HORIZONTAL));
  if (world_item_is_present(c, s32(mem_load32(o + LOBJ_WORLD_LINK))) != 0) {
    // The count is lowered only while the linked world item is present. The held word is not
    // cleared, so a following in-place entry can pick up the same segment and count it up again.
    if (const u32 seg = held_segment(c, o); seg != 0) coll_rec_countdown_tick(c, seg);
  }
  return -1;
}
GUEST_FUNCTION(edgehang_release, 0x297190)

u32 edgehang_read_params(GuestContext& c, u32 data, u32 state) {
  params_reset(data);
  ParamStream in(c, state);
  GuestFrame frame(c, 16);
  const u32 unused_flag = frame.at(0), unused_real = frame.at(4), selector = frame.at(8);
  mem_store32(unused_flag, 0), mem_store32(unused_real, 0), mem_store32(selector, 0);
  // The second and third fields are read only to advance the stream to the ones that follow. If
  // any of the three is absent, the defaults below are not written.
  if (!in.word(data + PARAMS_FIRST) || !in.flag(unused_flag) || !in.real(unused_real)) return 0;
  mem_storef(data + EHANG_FACING, 0.0f);
  for (u32 v : {EHANG_TARGET, EHANG_GRAB, EHANG_LAUNCH, EHANG_CORNER_DIR}) v4_store(data + v, zero4());
  mem_store8(data + EHANG_FREE_A, 1);
  mem_store8(data + EHANG_FREE_B, 1);
  mem_storef(data + EHANG_SPEED, 0.0f);
  mem_storef(data + EHANG_TURN_RATE, 0.0f);
  mem_storef(data + EHANG_LAUNCH_TIME, 0.0f);
  mem_storef(data + EHANG_DECEL, mem_loadf(EHANG_DECEL_WORD));
  mem_store8(data + EHANG_LAUNCHED, 0);
  mem_storef(data + EHANG_LAUNCH_START, 0.0f);
  mem_storef(data + EHANG_NEXT_FACING, EHANG_NO_ANGLE);
  mem_storef(data + EHANG_SEG_FACING, EHANG_NO_ANGLE);
  mem_storef(data + EHANG_SEG_LENGTH, 0.0f);
  mem_storef(data + EHANG_MARGIN, EHANG_MARGIN_RESET);
  mem_store32(data + EHANG_SIDE, 0);
  mem_store8(data + EHANG_SEARCH, 1);
  // Replaces the sequence just read from the stream; entry later overwrites it again with the one
  // it picks.
  mem_store32(data + PARAMS_FIRST, u32(EHANG_SEQ_STILL));
  mem_storef(data + EHANG_HEADING_OFFSET, 0.0f);
  mem_store8(data + EHANG_IN_PLACE, 0);
  mem_store32(data + EHANG_SELECTOR, 7);
  if (!in.flag(data + EHANG_IN_PLACE)) return 0;
  // The selector goes through a scratch slot and falls back to 7 when the word is absent. The
  // result is then 0, although every default and the in-place flag are already stored.
  const bool last = in.word(selector);
  mem_store32(data + EHANG_SELECTOR, last ? mem_load32(selector) : 7);
  return last ? 1 : 0;
}
GUEST_FUNCTION(edgehang_read_params, 0x297200)

// The launch reaches the height h = d.z at time T with vertical speed 0 (vertical speed 2h/T,
// deceleration 2h/T^2), moving straight in x and y.
void edgehang_launch(GuestContext&, u32, u32 runner, u32 target) {
  const u32 o = object_of(runner), data = state_data(runner);
  if (data == 0) return;
  mem_storef(data + EHANG_LAUNCH_TIME, EHANG_LAUNCH_T);
  const V4 d = sub3(v4_load(target), v4_load(o + LOBJ_POSITION));
  const f32 inverse = fpu_div(1.0f, EHANG_LAUNCH_T);
  const V4 launch = v4_load(data + EHANG_LAUNCH);
  // This vector holds the average speed d.z / T, while the starting vertical speed is kept apart.
  // For a height of 0.7 the average is 2, the start 4 and the deceleration about 11.43: 4 * 0.35
  // less 0.7 lost to deceleration gives 0.7.
  v4_store(data + EHANG_LAUNCH, {fpu_mul(d.x, inverse), fpu_mul(d.y, inverse),
                                 fpu_mul(d.z, inverse), launch.w});
  const f32 vz = fpu_div(fpu_mul(2.0f, d.z), EHANG_LAUNCH_T);
  mem_storef(data + EHANG_LAUNCH_VZ, vz);
  mem_storef(data + EHANG_DECEL, fpu_div(vz, EHANG_LAUNCH_T));
  vec_copy(data + EHANG_VELOCITY, data + EHANG_LAUNCH);
  // The stored time ends up as 0.55, longer than the 0.35 the speeds were computed for, so this
  // must stay after them.
  mem_storef(data + EHANG_LAUNCH_TIME, fpu_add(EHANG_LAUNCH_T, EHANG_LAUNCH_EXTRA));
}
GUEST_FUNCTION(edgehang_launch, 0x2973c0)

// Looks just past the nearer end for a segment that meets it and links the two both ways. The
// link at that end is cleared first.
void edgehang_link_neighbours(GuestContext& c, u32, u32 runner, f32 to_a, f32 to_b, f32 facing) {
  const u32 o = object_of(runner);
  const u32 seg = held_segment(c, o);
  if (seg == 0) return;
  const V4 a = v4_load(seg + ESEG_A), b = v4_load(seg + ESEG_B);
  const bool at_a = to_b >= to_a;
  if (at_a) {
    mem_store32(seg + ESEG_LINKED_A, 0);
    mem_store32(seg + ESEG_NEXT_A, 0);
  } else {
    mem_store32(seg + ESEG_LINKED_B, 0);
    mem_store32(seg + ESEG_NEXT_B, 0);
  }
  GuestFrame frame(c, CQ_BYTES);
  const u32 q = frame.at(0);
  query_clear(q);
  // The facing's x axis runs from end B to end A, so a positive step leaves the segment at A and a
  // negative one leaves it at B.
  const V4 step = rotated(c, facing, {at_a ? EHANG_LINK_STEP : fpu_neg(EHANG_LINK_STEP), 0, 0, 0});
  const V4 start = add3(at_a ? a : b, step);
  v4_store(q + CQ_START, start);
  // Start and end coincide, so the query tests the surroundings of one point. Its radius of 0.075
  // is less than the step of 0.1, which keeps it clear of the end itself.
  v4_store(q + CQ_END, start);
  mem_storef(q + EHQ_RADIUS, EHANG_LINK_RADIUS);
  mem_storef(q + EHQ_LIMIT, 1.0f);
  mem_store32(q + EHQ_MASK, u32(-1));
  rotate_into(c, q + EHQ_ORIENTATION, facing, {0.0f, -1.0f, 0.0f, 0.0f});
  coll_query_items(c, q);
  // The second search runs only when the first found nothing, and it reports through the same
  // query block.
  if (mem_load32(q + CQ_HIT) == 0) listmod_apply_vec(c, q);
  if (mem_load32(q + CQ_HIT) == 0) return;
  const u32 found = mem_load32(q + EHANG_PROBE_SEGMENT);
  if (at_a) {
    // Segments join head to tail: the neighbour at A must have its B end there, within 0.01 in
    // three dimensions. A hit that meets this end any other way leaves the link cleared.
    if (len3(sub3(v4_load(found + ESEG_B), a)) < EHANG_LINK_MATCH) {
      mem_store32(seg + ESEG_LINKED_A, 1);
      mem_store32(seg + ESEG_NEXT_A, found);
      mem_store32(found + ESEG_LINKED_B, 1);
      mem_store32(found + ESEG_NEXT_B, seg);
    }
  } else if (len3(sub3(v4_load(found + ESEG_A), b)) < EHANG_LINK_MATCH) {
    mem_store32(seg + ESEG_LINKED_B, 1);
    mem_store32(seg + ESEG_NEXT_B, found);
    mem_store32(found + ESEG_LINKED_A, 1);
    mem_store32(found + ESEG_NEXT_A, seg);
  }
}
GUEST_FUNCTION(edgehang_link_neighbours, 0x297480)

u32 edgehang_identity(GuestContext&) { return EHANG_IDENTITY; }
GUEST_FUNCTION(edgehang_identity, 0x297720)

}  // namespace guest
