// Helpers the motion body and the mover share: the object's operations, the collision query
// records on the stack and the small vector steps they repeat.
#pragma once
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/platform/cxx.h"
#include "guest/state_handlers/handler_support.h"

namespace guest::mover {

using namespace state_handlers;

constexpr f32 RAISE = 1.05f;  // 0x3f866666: the query point Q is the feet raised by height + this
constexpr u32 PASS_COUNT = 6;  // passes of the collision step

// The model object (LargeObject +468) and the words read of it directly. An object the heap gave
// no model object (0 there) answers as a model at rest on it would: its owner is the object
// itself, its position the object's and its root motion none; its own words (the draw object,
// the pair's link words) are 0. Calls through its table are left out by mo_vcall.
inline u32 model_of(u32 object) { return mem_load32(object + LOBJ_MODEL); }
inline u32 model_owner(u32 object) {
  const u32 m = model_of(object);
  return m != 0 ? mem_load32(m + MODEL_OWNER) : object;
}
inline u32 model_position(u32 object) {
  const u32 m = model_of(object);
  return m != 0 ? m + MODEL_POSITION : object + LOBJ_POSITION;
}
u32 model_root_motion(u32 object);
inline u32 model_word(u32 object, u32 field) {
  const u32 m = model_of(object);
  return m != 0 ? mem_load32(m + field) : 0;
}
// The definition record (0 for an object whose name found none: its fields are read as the zeros
// that object's load gave it, lobj_def_word and lobj_def_f32).
inline u32 def_of(u32 object) { return mem_load32(object + LOBJ_DEF); }
inline bool flag(u32 object, u32 field, u8 bits) { return (mem_load8(object + field) & bits) != 0; }
inline void clear_flag(u32 object, u32 field, u8 bits) {
  mem_store8(object + field, u8(mem_load8(object + field) & ~bits));
}

using handlers::lobj_event;
using handlers::lobj_op;
inline bool component_code_is14(GuestContext& c, u32 object) {
  return lobj_component_code_is14(c, object) != 0;
}

// A collision query on the stack starts cleared: fields the caller does not set are zero.
inline void query_clear(u32 q) {
  for (u32 i = 0; i < CQ_BYTES; i += 4) mem_store32(q + i, 0);
}
// Segment of a query: start, end = start + step and the direction end - start (vf1..vf3).
inline void query_segment(GuestContext& c, u32 q, u32 start, u32 step) {
  using namespace vu0;
  lqc2(c, 1, start);
  lqc2(c, 2, step);
  vmove(c, XYZW, 3, 1);
  vadd(c, XYZ, 3, 1, 2);
  sqc2(c, 1, q + CQ_START);
  sqc2(c, 3, q + CQ_END);
  vsub(c, XYZ, 3, 3, 1);
  sqc2(c, 3, q + CQ_DIR);
}

// dst = src with dz added to z (w kept).
inline void vec_raise_z(u32 dst, u32 src, f32 dz) {
  for (u32 i = 0; i < 16; i += 4) mem_store32(dst + i, mem_load32(src + i));
  mem_storef(dst + 8, fpu_add(mem_loadf(src + 8), dz));
}
// dst.xyz = a.xyz + b.xyz (w of a), through vf1 and vf2.
inline void vec_add_xyz(GuestContext& c, u32 dst, u32 a, u32 b) {
  using namespace vu0;
  lqc2(c, 1, a);
  lqc2(c, 2, b);
  vadd(c, XYZ, 1, 1, 2);
  sqc2(c, 1, dst);
}
// An ObjMessage carrying its sender, the sender's side and a value; its other words up to
// `bytes` are 0.
inline void valued_message(u32 msg, u32 vtable, u16 code, u32 bytes, u32 sender, u32 value) {
  for (u32 i = 0; i < bytes; i += 4) mem_store32(msg + i, 0);
  mem_store32(msg + state_handlers::OMSG_VTABLE, vtable);
  mem_store16(msg + state_handlers::OMSG_CODE, code);
  mem_store16(msg + state_handlers::OMSG_SIZE, u16(bytes));
  mem_store32(msg + state_handlers::OMSG_SENDER, sender);
  mem_store32(msg + state_handlers::OMSG_SENDER_WORD, lobj_def_word(sender, LDEF_SIDE));
  mem_store32(msg + state_handlers::OMSG_VALUE, value);
}
// The length of v's x and y.
inline f32 planar_length(GuestContext& c, u32 v) {
  using namespace vu0;
  lqc2(c, 1, v);
  vmul(c, X | Y, 2, 1, 1);
  vaddbc(c, X, 2, 2, 2, BY);
  vsqrt(c, 2, BX);
  vwaitq(c);
  return q(c);
}
inline void vec_zero(u32 v) {
  for (u32 i = 0; i < 16; i += 4) mem_store32(v + i, 0);
}
inline void vec_copy(u32 dst, u32 src) {
  for (u32 i = 0; i < 16; i += 4) mem_store32(dst + i, mem_load32(src + i));
}
// out = v.x*row0 + v.y*row1 + v.z*row2 + row3 of the matrix at m, for the lanes in dest
// (rows through vf1..vf4, v in vf5, the result in vf6; out's other lanes are v's).
inline void point_through_rows(GuestContext& c, u32 dest, u32 out, u32 m, u32 v) {
  using namespace vu0;
  for (u32 i = 0; i < 4; ++i) lqc2(c, 1 + i, m + 16 * i);
  lqc2(c, 5, v);
  vmove(c, XYZW, 6, 5);
  vmulabc(c, dest, 1, 5, BX);
  vmaddabc(c, dest, 2, 5, BY);
  vmaddabc(c, dest, 3, 5, BZ);
  vmaddbc(c, dest, 6, 4, 0, BW);
  sqc2(c, 6, out);
}

// Sum of the x, y and z products of two registers, through vf t.
inline f32 dot_regs(GuestContext& c, u32 t, u32 a, u32 b) { return vu0::dot(c, t, a, b); }

// The collision body pool scans.
inline u32 collect_cylinder(GuestContext& c, u32 scan) {
  return pool384_collect_cylinder(c, COLL_BODY_POOL, scan);
}
// The entries a scan list holds: its count, kept to the list's room.
inline u32 scan_count(u32 count_word) {
  const s32 n = s32(mem_load32(count_word));
  return n <= 0 ? 0 : n > s32(SCAN_MAX) ? SCAN_MAX : u32(n);
}

}  // namespace guest::mover
