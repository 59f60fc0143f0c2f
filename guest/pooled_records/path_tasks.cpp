// The path tasks: a scene object run through the positions (move) or rotation keys (turn) of a
// path record, pass after pass of a fixed duration split into equal segments, forward or
// ping-pong, each segment linear or a uniform cubic B-spline over four keys.
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "guest/world/world.h"

namespace guest {

namespace path_tasks_detail {

inline u32 path_of(u32 node) { return mem_load32(node + PATH_RECORD); }
inline s32 key_count(u32 node) { return s32(mem_load32(path_of(node) + PATHREC_COUNT)); }
inline u32 position_key(u32 node, s32 i) { return path_of(node) + PATHREC_POSITIONS + 12 * u32(i); }
inline u32 rotation_key(u32 node, s32 i) { return path_of(node) + PATHREC_ROTATIONS + 16 * u32(i); }
inline bool forward(u32 node) { return mem_load8(node + PATH_FORWARD) != 0; }
inline s32 segment(u32 node) { return s32(mem_load32(node + PATH_SEGMENT)); }
inline s32 segments(u32 node) { return s32(mem_load32(node + PATH_SEGMENTS)); }

// The segment parameter: the time into the segment over its duration.
f32 parameter(u32 node) {
  return fpu_div(fpu_sub(mem_loadf(node + TASK_ELAPSED), mem_loadf(node + PATH_SEGMENT_START)),
                 mem_loadf(node + PATH_SEGMENT_TIME));
}

// The four B-spline weights at t.
void bspline_weights(f32 t, f32 b[4]) {
  const f32 t2 = fpu_mul(t, t), t3 = fpu_mul(t2, t);
  const f32 u = fpu_sub(1.0f, t);
  b[0] = fpu_div(fpu_mul(fpu_mul(u, u), u), 6.0f);
  b[1] = fpu_add(fpu_sub(fpu_div(t3, 2.0f), t2), f32_from_bits(0x3f2aaaab));
  b[2] = fpu_add(fpu_add(fpu_add(fpu_div(fpu_neg(t3), 2.0f), fpu_div(t2, 2.0f)), fpu_div(t, 2.0f)),
                 f32_from_bits(0x3e2aaaab));
  b[3] = fpu_div(t3, 6.0f);
}

// ((b1 K1 + b0 K0) + b2 K2) + b3 K3 for `lanes` components of keys `stride` apart.
void bspline(u32 out, u32 k0, u32 stride, u32 lanes, f32 t) {
  f32 b[4];
  bspline_weights(t, b);
  for (u32 l = 0; l < 4 * lanes; l += 4) {
    auto k = [&](u32 i) { return mem_loadf(k0 + stride * i + l); };
    mem_storef(out + l, fpu_add(fpu_add(fpu_add(fpu_mul(b[1], k(1)), fpu_mul(b[0], k(0))),
                                        fpu_mul(b[2], k(2))),
                                fpu_mul(b[3], k(3))));
  }
}

// The first key index and parameter of a B-spline step in the pass direction.
std::pair<s32, f32> spline_at(u32 node, f32 t) {
  if (forward(node)) return {segment(node), t};
  return {segments(node) - segment(node) - 1, fpu_sub(1.0f, t)};
}

// The linear step's two keys in the pass direction.
std::pair<s32, s32> keys_at(u32 node) {
  const s32 s = segment(node), n = key_count(node);
  if (forward(node)) return {s, s + 1};
  return {n - s - 1, n - s - 2};
}

}  // namespace path_tasks_detail

using namespace path_tasks_detail;

// A segment count of 0 gives the largest float as the segment time.
void rec_path_task_start(GuestContext&, u32 node) {
  const u32 path = path_of(node);
  mem_store8(node + PATH_FORWARD, 1);
  mem_store32(node + PATH_PASSES, 0);
  mem_storef(node + TASK_ELAPSED, 0.0f);
  mem_store32(node + TASK_DELAY, mem_load32(path + PATHREC_DURATION));
  mem_store32(node + PATH_SEGMENT, 0);
  mem_storef(node + PATH_SEGMENT_START, 0.0f);
  mem_store8(node + PATH_PASS_FORWARD, 1);
  const s32 n = key_count(node);
  const u32 mode = mem_load32(node + PATH_MODE);
  if (mode == 1) mem_store32(node + PATH_SEGMENTS, u32(n - 1));
  if (mode == 2) mem_store32(node + PATH_SEGMENTS, u32(n - 3 < 0 ? 0 : n - 3));
  mem_storef(node + PATH_SEGMENT_TIME,
             fpu_div(mem_loadf(node + TASK_DELAY), f32(mem_load32(node + PATH_SEGMENTS))));
}
GUEST_FUNCTION(rec_path_task_start, 0x24bb90)

// One segment per call; reaching the far end of a ping-pong pass is not a pass end.
u32 rec_path_task_advance(GuestContext&, u32 node) {
  const f32 start = mem_loadf(node + PATH_SEGMENT_START), time = mem_loadf(node + PATH_SEGMENT_TIME);
  if (fpu_add(start, time) >= mem_loadf(node + TASK_ELAPSED)) return 1;
  mem_store32(node + PATH_SEGMENT, u32(segment(node) + 1));
  mem_storef(node + PATH_SEGMENT_START, fpu_add(start, time));
  if (segment(node) != segments(node)) return 1;
  const u32 path = path_of(node);
  const bool ping_pong = mem_load32(path + PATHREC_PING_PONG) != 0;
  if (!(forward(node) && ping_pong)) {
    const u32 passes = mem_load32(node + PATH_PASSES) + 1;
    mem_store32(node + PATH_PASSES, passes);
    if (passes == mem_load32(path + PATHREC_PASSES)) return 0;
  }
  if (ping_pong) mem_store8(node + PATH_FORWARD, forward(node) ? 0 : 1);
  mem_storef(node + TASK_ELAPSED,
             fpu_sub(mem_loadf(node + TASK_ELAPSED), mem_loadf(node + TASK_DELAY)));
  mem_storef(node + PATH_SEGMENT_START, 0.0f);
  mem_store32(node + PATH_SEGMENT, 0);
  mem_store8(node + PATH_PASS_FORWARD, mem_load8(node + PATH_FORWARD));
  return 1;
}
GUEST_FUNCTION(rec_path_task_advance, 0x24bf10)

// Other modes leave the output unwritten.
void rec_path_task_position(GuestContext& c, u32 out, u32 node, f32 t) {
  const u32 mode = mem_load32(node + PATH_MODE);
  if (mode == 1) {
    const auto [ia, ib] = keys_at(node);
    const u32 a = position_key(node, ia), b = position_key(node, ib);
    for (u32 l = 0; l < 12; l += 4) {
      const f32 av = mem_loadf(a + l);
      mem_storef(out + l, fpu_add(fpu_sub(av, fpu_mul(av, t)), fpu_mul(mem_loadf(b + l), t)));
    }
  } else if (mode == 2) {
    if (key_count(node) < 4) {
      for (u32 l = 0; l < 12; l += 4) mem_store32(out + l, mem_load32(position_key(node, 0) + l));
      return;
    }
    const auto [first, u] = spline_at(node, t);
    rec_path_bspline_position(c, out, node, u32(first), u);
  }
}
GUEST_FUNCTION(rec_path_task_position, 0x24bfe0)

void rec_path_task_rotation(GuestContext& c, u32 out, u32 node, f32 t) {
  const u32 mode = mem_load32(node + PATH_MODE);
  if (mode == 1) {
    const auto [ia, ib] = keys_at(node);
    quat_interp_vu0_be8(c, rotation_key(node, ia), rotation_key(node, ib), out, t);
  } else if (mode == 2) {
    if (key_count(node) < 4) {
      for (u32 l = 0; l < 16; l += 4) mem_store32(out + l, mem_load32(rotation_key(node, 0) + l));
      return;
    }
    const auto [first, u] = spline_at(node, t);
    rec_path_bspline_rotation(c, out, node, u32(first), u);
  }
}
GUEST_FUNCTION(rec_path_task_rotation, 0x24c1e0)

void rec_path_bspline_position(GuestContext&, u32 out, u32 node, u32 first, f32 t) {
  bspline(out, position_key(node, s32(first)), 12, 3, t);
}
GUEST_FUNCTION(rec_path_bspline_position, 0x24c400)

void rec_path_bspline_rotation(GuestContext&, u32 out, u32 node, u32 first, f32 t) {
  bspline(out, rotation_key(node, s32(first)), 16, 4, t);
}
GUEST_FUNCTION(rec_path_bspline_rotation, 0x24c560)

// During a pass that began backward the owner's item follows the surfaces it crosses.
void rec_path_task_move_step(GuestContext& c, u32 node, f32 dt) {
  mem_storef(node + TASK_ELAPSED, fpu_add(mem_loadf(node + TASK_ELAPSED), dt));
  const u32 owner = rec_task_owner(node);
  GuestFrame frame(c, 32);
  const u32 pos = frame.at(0), item = frame.at(16);
  if (rec_path_task_advance(c, node) == 0) {
    const u32 key = position_key(node, forward(node) ? segments(node) : 0);
    for (u32 l = 0; l < 12; l += 4) mem_store32(pos + l, mem_load32(key + l));
    mem_storef(pos + 12, 0.0f);
    obj_set_position(c, owner, pos);
    rec_task_set_remove(node);
    return;
  }
  rec_path_task_position(c, pos, node, parameter(node));
  if (mem_load8(node + PATH_PASS_FORWARD) == 0) {
    mem_store32(item, mem_load32(owner + OBJ_WORD36));
    rec_path_task_track_item(c, node, owner + OBJ_POSITION, pos, item);
  } else {
    mem_store32(item, mem_load32(path_of(node) + PATHREC_ITEM));
  }
  obj_vcall<void>(c, owner, OBJ_SLOT_TAKE_WORD, mem_load32(item));
  obj_set_position(c, owner, pos);
}
GUEST_FUNCTION(rec_path_task_move_step, 0x24bc50)

void rec_path_task_turn_step(GuestContext& c, u32 node, f32 dt) {
  mem_storef(node + TASK_ELAPSED, fpu_add(mem_loadf(node + TASK_ELAPSED), dt));
  GuestFrame frame(c, 32);
  const u32 q = frame.at(0), angles = frame.at(16);
  const bool done = rec_path_task_advance(c, node) == 0;
  if (done) {
    const u32 key = rotation_key(node, forward(node) ? segments(node) : 0);
    for (u32 l = 0; l < 16; l += 4) mem_store32(q + l, mem_load32(key + l));
  } else {
    rec_path_task_rotation(c, q, node, parameter(node));
  }
  quat_to_euler(c, q, angles);
  obj_set_rotation(c, rec_task_owner(node), angles);
  if (done) rec_task_set_remove(node);
}
GUEST_FUNCTION(rec_path_task_turn_step, 0x24bdd0)

// The world's surface query answers with a hit flag and the item the crossed surface leads to.
void rec_path_task_track_item(GuestContext& c, u32 node, u32 from, u32 to, u32 item) {
  (void)node;
  GuestFrame frame(c, CQ_BYTES + 16 + 64);
  const u32 q = frame.at(0), flag = frame.at(CQ_BYTES), m = frame.at(CQ_BYTES + 16);
  for (u32 l = 0; l < 16; l += 4) {
    mem_store32(q + CQ_START + l, mem_load32(from + l));
    mem_store32(q + CQ_END + l, mem_load32(to + l));
  }
  for (u32 l = 0; l < 12; l += 4)
    mem_storef(q + CQ_DIR + l, fpu_sub(mem_loadf(to + l), mem_loadf(from + l)));
  for (u32 w :
       {CQ_RADIUS, CQ_EXCLUDE_A, CQ_EXCLUDE_B, CQ_BODY_EXCLUDE, CQ_TRI_EXCLUDE, CQ_RADIUS_SQ})
    mem_store32(q + w, 0);
  mem_store32(q + CQ_TRI_INCLUDE, u32(-1));
  world_item_find_surface(c, s32(mem_load32(item)), q, flag, m);
  if (mem_load32(q + CQ_HIT) != 0) mem_store32(item, mem_load32(q + CQ_ITEM));
}
GUEST_FUNCTION(rec_path_task_track_item, 0x24c6d0)

}  // namespace guest
