// ScriptTypeBase1 placement: the world matrix moved to the definition's pivot, the constant spin,
// the ground colour under the object (sampled again once it has moved), and the timed fade task
// with its native.
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "guest/script_types_3/script_types_3.h"
#include "guest/startup/startup.h"
#include "guest/world/world.h"

namespace guest {

// Works out where an object stands and how it is tinted there. The spin adds to the rotation per
// step, the matrix getter shifts a copy of the object's matrix to the definition's pivot, and the
// ground sampler casts a segment down and hands the colour it finds to the object's volume, the
// same place that stb1_colour_volume writes a packed colour to. The fade is a pooled task: the
// native pops its three numbers, the task is filled in, and only then is it attached to the
// object.
void stb1_put_vec(u32 at, f32 x, f32 y, f32 z, f32 w) {
  mem_storef(at, x);
  mem_storef(at + 4, y);
  mem_storef(at + 8, z);
  mem_storef(at + 12, w);
}

void stb1_colour_volume(GuestContext& c, u32 object, u32 colour) {
  const u32 volume = mem_load32(object + STB1_VOLUME);
  if (volume == 0) return;
  // The lowest byte is the first component: 0x804020 gives 32, 64 and 128, each times the scale.
  // The top byte is ignored and the fourth component is 0.
  const f32 k = f32_from_bits(ST34_COLOUR_SCALE_BITS);
  GuestFrame frame(c, 16);
  for (u32 i = 0; i < 3; ++i)
    mem_storef(frame.at(4 * i), fpu_mul(f32((colour >> (8 * i)) & 0xff), k));
  mem_storef(frame.at(12), 0.0f);
  rec_comp2_set_vec(c, volume + ST34_VOL_COLOUR, frame.at(0));
}

void stb1_get_matrix(GuestContext& c, u32 out, u32 object) {
  const u32 record = mem_load32(object + STB1_DEF);
  if (record == 0) {
    for (u32 w = 0; w < 64; w += 4) mem_store32(out + w, mem_load32(object + GOBJ_MATRIX + w));
    return;
  }
  GuestFrame frame(c, 64);
  // The translation is done on a copy in the frame, so the object's own matrix stays unmoved.
  const u32 m = frame.at(0);
  for (u32 w = 0; w < 64; w += 4) mem_store32(m + w, mem_load32(object + GOBJ_MATRIX + w));
  mat4_pretranslate(c, m, mem_loadf(record + SDEF_PIVOT), mem_loadf(record + SDEF_PIVOT + 4),
                    mem_loadf(record + SDEF_PIVOT + 8));
  for (u32 w = 0; w < 64; w += 4) mem_store32(out + w, mem_load32(m + w));
}
GUEST_FUNCTION(stb1_get_matrix, 0x190f50)

void stb1_spin(GuestContext& c, u32 object, f32 dt) {
  const u32 record = mem_load32(object + STB1_DEF);
  if (record == 0) return;
  f32 v[3];
  for (u32 i = 0; i < 3; ++i) v[i] = mem_loadf(record + SDEF_SPIN + 4 * i);
  const f32 sq = fpu_add(fpu_add(fpu_mul(v[0], v[0]), fpu_mul(v[1], v[1])), fpu_mul(v[2], v[2]));
  // An object with no spin leaves here, without its rotation being set again every step.
  if (!(sq > 0.0f)) return;
  GuestFrame frame(c, 16);
  // The spin is a rate: 2 per unit of time with a dt of 0.5 adds 1 to that component.
  for (u32 i = 0; i < 3; ++i)
    mem_storef(frame.at(4 * i),
               fpu_add(mem_loadf(object + GOBJ_VECTOR2 + 4 * i), fpu_mul(v[i], dt)));
  obj_set_rotation(c, object, frame.at(0));
}
GUEST_FUNCTION(stb1_spin, 0x1912c0)

// An object without a collision volume keeps the query but stores no colour.
void stb1_sample_ground_colour(GuestContext& c, u32 object) {
  using namespace vu0;
  if (obj_helper_subobject(c, object) != 0) return;
  // Compares the squared distance from the last sampled position. That position is stored only
  // when the test passes, so many small moves add up until they exceed the limit; storing it each
  // time would let a slow object never be sampled again.
  lqc2(c, 1, object + GOBJ_POSITION);
  lqc2(c, 2, object + STB1_GROUND_AT);
  vsub(c, XYZ, 3, 1, 2);
  if (dot(c, 3, 3, 3) <= STB1_MOVE_EPSILON) return;
  sqc2(c, 1, object + STB1_GROUND_AT);
  GuestFrame frame(c, CQ_BYTES + 48);
  const u32 q = frame.at(0), colour = frame.at(CQ_BYTES), point = frame.at(CQ_BYTES + 16);
  for (u32 w = 0; w < CQ_BYTES; w += 4) mem_store32(q + w, 0);
  const f32 px = mem_loadf(object + GOBJ_POSITION), py = mem_loadf(object + GOBJ_POSITION + 4),
            pz = mem_loadf(object + GOBJ_POSITION + 8);
  // The segment starts above the object's position by STB1_PROBE_LIFT, and the end is the start
  // plus the whole direction vector.
  const f32 sz = fpu_add(pz, STB1_PROBE_LIFT);
  stb1_put_vec(q + CQ_START, px, py, sz, 0.0f);
  stb1_put_vec(q + CQ_DIR, 0.0f, 0.0f, STB1_PROBE_DROP, 0.0f);
  stb1_put_vec(q + CQ_END, fpu_add(px, 0.0f), fpu_add(py, 0.0f), fpu_add(sz, STB1_PROBE_DROP), 0.0f);
  mem_store32(q + CQ_EXCLUDE_A, 0);
  mem_store32(q + CQ_EXCLUDE_B, 0);
  mem_store32(q + CQ_BODY_EXCLUDE, 0);
  mem_store32(q + CQ_TRI_EXCLUDE, STB1_PROBE_TRI_EXCLUDE);
  mem_store32(q + CQ_TRI_INCLUDE, 0xffffffff);
  coll_query_segment(c, q);
  const u32 volume = mem_load32(object + STB1_VOLUME);
  // Nothing under the object: the volume gets the fixed colour 1, 0, 1, and STB1_GROUND_SURFACE
  // keeps the value of the last hit.
  if (mem_load32(q + CQ_HIT) == 0) {
    stb1_put_vec(colour, 1.0f, 0.0f, 1.0f, 0.0f);
    if (volume != 0) rec_comp2_set_vec(c, volume + ST34_VOL_COLOUR, colour);
    return;
  }
  // The hit parameter is a fraction of the direction vector, so the point is start + direction *
  // t; at 0.5 it lies half the drop below the start.
  const f32 t = mem_loadf(q + CQ_T);
  stb1_put_vec(point, fpu_add(px, fpu_mul(0.0f, t)), fpu_add(py, fpu_mul(0.0f, t)),
          fpu_add(sz, fpu_mul(STB1_PROBE_DROP, t)), 0.0f);
  coll_hit_color(c, mem_load32(q + CQ_TRI), point, 0, colour, s32(mem_load32(q + CQ_ITEM)));
  if (volume != 0) rec_comp2_set_vec(c, volume + ST34_VOL_COLOUR, colour);
  // Stored even when there is no volume to colour, and only after a hit, since it is read from the
  // triangle that was found.
  mem_store8(object + STB1_GROUND_SURFACE, mem_load8(mem_load32(q + CQ_TRI) + STB1_HIT_SURFACE));
}
GUEST_FUNCTION(stb1_sample_ground_colour, 0x1921a0)

// The kind-2 fade task: base table, then the timed task's, then the fade's; the clock and the
// start time 0.
void stb1_fill_fade_task(GuestContext& c, u32 node, f32 end, f32 from, f32 to, u8 notify) {
  // The order matters: each step writes over the class set by the one before, so the fade's table
  // must come last.
  task_node_begin(node);
  mem_store32(node + startup::TASK_VTABLE, STB1_TASK_VT_TIMED);
  task_node_class(node, STB1_TASK_VT_FADE, STB1_TASK_KIND_FADE);
  mem_store8(node + STB1_TASK_NOTIFY, notify);
  mem_store32(node + STB1_TASK_START, 0);
  mem_storef(node + STB1_TASK_FROM, from);
  mem_storef(node + STB1_TASK_TO, to);
  mem_storef(node + STB1_TASK_END, end);
  shared_store_zero_at20(c, node);
}

void stb1_attach_timed_task(GuestContext& c, u32 object, f32 duration, f32 from, f32 to) {
  const u32 node = rec_task_alloc(c, 0);
  // With no task to be had the fade is dropped without a word, and the caller is not told.
  if (node == 0) return;
  // The start time is 0, so the duration can serve directly as the end time.
  stb1_fill_fade_task(c, node, duration, from, to, 1);
  rec_task_attach(c, node, object);
}
GUEST_FUNCTION(stb1_attach_timed_task, 0x190cc0)

void stb1_native_timed_task(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  // The pops yield duration, start value and end value in that order; they go to the frame first,
  // so the task is made only when all three are there.
  script_pop_float(c, frame.at(0));
  script_pop_float(c, frame.at(4));
  script_pop_float(c, frame.at(8));
  stb1_attach_timed_task(c, object, mem_loadf(frame.at(0)), mem_loadf(frame.at(4)),
                         mem_loadf(frame.at(8)));
}
GUEST_FUNCTION(stb1_native_timed_task, 0x1914e0)

}  // namespace guest
