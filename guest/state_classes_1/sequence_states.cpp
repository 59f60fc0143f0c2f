// Two sequence-playing states: each starts its sequence on entry and sets the object's mode
// word; the moving one clears the motion vector and, while the object is flagged, pushes it
// along the object's second matrix row. Both classes leave through one body that clears the
// mode word.
#include "guest/large_object/lobj_behaviour.h"
#include "guest/state_classes_1/class_support.h"

namespace guest {

using namespace state_classes_1;

namespace {

constexpr f32 PUSH_SCALE = 8.0f;
constexpr u8 F494_PUSHED = 0x02;

// The four part objects' words +148 cleared, then the mode word set to `mode` alone.
void set_mode(GuestContext& c, u32 o, u32 mode) {
  lobj_parts_clear148(c, o + LOBJ_PARTS);
  mem_store32(o + LOBJ_FLAGS1732, 0);
  mem_store32(o + LOBJ_FLAGS1732, mem_load32(o + LOBJ_FLAGS1732) | mode);
}

}  // namespace

s32 playseq_enter(GuestContext& c, u32, u32 runner) {
  const u32 o = object_of(runner), data = state_data(runner);
  if (data == 0) return -1;
  start_from_data(c, o, data);
  if (mem_load8(data + PLAYSEQ_MARK) != 0) mem_store8(o + LOBJ_BYTE144, 1);
  set_mode(c, o, LOBJ_MODE_PLAYSEQ);
  return -1;
}
GUEST_FUNCTION(playseq_enter, 0x29bb70)

s32 playseq_leave(GuestContext&, u32, u32 runner) {
  mem_store32(object_of(runner) + LOBJ_FLAGS1732, 0);
  return -1;
}
GUEST_FUNCTION(playseq_leave, 0x29bc90, 0x29bf00)

// The count and the byte-144 mark get their defaults only once the first three fields are read.
u32 playseq_read_params(GuestContext& c, u32 data, u32 state) {
  params_reset(data);
  ParamStream in(c, state);
  if (in.word(data + PARAMS_FIRST) && in.flag(data + PLAYSEQ_FLAG) &&
      in.real(data + PLAYSEQ_RATE)) {
    mem_storef(data + PLAYSEQ_COUNT, -1.0f);
    mem_store8(data + PLAYSEQ_MARK, 0);
    in.real(data + PLAYSEQ_COUNT);
    in.flag(data + PLAYSEQ_MARK);
  }
  return in.result();
}
GUEST_FUNCTION(playseq_read_params, 0x29bca0, 0x29b380)

u32 playseq_class_id(GuestContext&) { return PLAYSEQ_IDENTITY; }
GUEST_FUNCTION(playseq_class_id, 0x29bd80)

s32 playseqmv_enter(GuestContext& c, u32, u32 runner) {
  const u32 o = object_of(runner), data = state_data(runner);
  if (data == 0) return -1;
  clip_start(c, o, mem_load32(data + PARAMS_FIRST), 0, mem_load8(data + PLAYSEQ_FLAG),
             mem_loadf(data + PLAYSEQ_RATE));
  set_mode(c, o, LOBJ_MODE_PLAYSEQMV);
  vec_zero(o + LOBJ_VELOCITY);
  return -1;
}
GUEST_FUNCTION(playseqmv_enter, 0x29bd90)

// The push is the matrix rows weighed (0, 8, 0) on VU0; z keeps the old velocity and w is what
// vf2 held.
s32 playseqmv_frame(GuestContext& c, u32, u32 runner, f32 dt) {
  const u32 o = object_of(runner);
  if ((mem_load8(o + LOBJ_FLAGS494) & F494_PUSHED) != 0) {
    using namespace vu0;
    GuestFrame frame(c, 16);
    const u32 weights = frame.at(0);
    mem_storef(weights, 0.0f);
    mem_storef(weights + 4, PUSH_SCALE);
    mem_storef(weights + 8, 0.0f);
    mem_storef(weights + 12, 0.0f);
    lqc2(c, 3, o + LOBJ_MATRIX);
    lqc2(c, 4, o + LOBJ_ROW1);
    lqc2(c, 5, o + LOBJ_ROW1 + 16);
    lqc2(c, 6, weights);
    vmulabc(c, XYZ, 3, 6, BX);
    vmaddabc(c, XYZ, 4, 6, BY);
    vmaddbc(c, XYZ, 2, 5, 6, BZ);
    const f32 z = mem_loadf(o + LOBJ_VELOCITY_Z);
    sqc2(c, 2, o + LOBJ_VELOCITY);
    mem_storef(o + LOBJ_VELOCITY_Z, z);
  }
  vec3_damp_dt(c, o + LOBJ_VELOCITY, dt);
  return -1;
}
GUEST_FUNCTION(playseqmv_frame, 0x29be40)

u32 playseqmv_read_params(GuestContext& c, u32 data, u32 state) {
  params_reset(data);
  ParamStream in(c, state);
  in.word(data + PARAMS_FIRST);
  in.flag(data + PLAYSEQ_FLAG);
  in.real(data + PLAYSEQ_RATE);
  return in.result();
}
GUEST_FUNCTION(playseqmv_read_params, 0x29bf10, 0x299840)

u32 playseqmv_class_id(GuestContext&) { return PLAYSEQMV_IDENTITY; }
GUEST_FUNCTION(playseqmv_class_id, 0x29bfb0)

}  // namespace guest
