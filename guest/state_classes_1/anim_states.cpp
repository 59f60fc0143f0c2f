// Two states that start the state's animation on entry. The pinned one also stops the object's
// horizontal motion and captures a world matrix (its own, or that of the object linked to its
// component), places the object there moved by the animation's root offset, and keeps putting
// it back on the captured matrix while the state runs.
#include "guest/model/model.h"
#include "guest/script/script.h"
#include "guest/state_classes_1/class_support.h"

namespace guest {

using namespace state_classes_1;

namespace {

constexpr u32 MAT4_BYTES = 64;

void copy_matrix(u32 to, u32 from) {
  for (u32 k = 0; k < MAT4_BYTES; k += 4) mem_store32(to + k, mem_load32(from + k));
}

}  // namespace

// The linked-sequence state's entry is the same body.
s32 animstart_enter(GuestContext& c, u32, u32 runner) {
  if (const u32 data = state_data(runner); data != 0) start_from_data(c, object_of(runner), data);
  return -1;
}
GUEST_FUNCTION(animstart_enter, 0x2a37c0, 0x2997a0)

// The count defaults to -1.0 only once the first three fields are read.
u32 animstart_read_params(GuestContext& c, u32 data, u32 state) {
  params_reset(data);
  ParamStream in(c, state);
  if (in.word(data + PARAMS_FIRST) && in.flag(data + ANIM_FLAG) && in.real(data + ANIM_RATE)) {
    mem_storef(data + ANIM_COUNT, -1.0f);
    in.real(data + ANIM_COUNT);
  }
  return in.result();
}
GUEST_FUNCTION(animstart_read_params, 0x2a3860, 0x2a3b60)

u32 animstart_identity(GuestContext&) { return ANIMSTART_IDENTITY; }
GUEST_FUNCTION(animstart_identity, 0x2a3920)

s32 animpin_enter(GuestContext& c, u32, u32 runner) {
  const u32 o = object_of(runner), data = state_data(runner);
  if (data == 0) return -1;
  start_from_data(c, o, data);
  mem_store32(o + LOBJ_VELOCITY, 0);
  mem_store32(o + LOBJ_VELOCITY + 4, 0);
  mem_store32(o + LOBJ_VELOCITY + 12, 0);
  copy_matrix(data + ANIM_MATRIX, o + LOBJ_MATRIX);
  const u32 component = mem_load32(o + LOBJ_CONTROLLER);
  if (component != 0) {
    const u32 linked = mem_load32(component + COMPONENT_LINKED);
    if (linked != 0) copy_matrix(data + ANIM_MATRIX, linked + LOBJ_MATRIX);
  }
  GuestFrame frame(c, 96);
  const u32 m = frame.at(0), root = frame.at(64), cursor = frame.at(80);
  copy_matrix(m, data + ANIM_MATRIX);
  const u32 instance = model_obj_get_instance(c, mem_load32(o + LOBJ_MODEL));
  if (instance != 0) {
    u32 anim = mem_load32(data + PARAMS_FIRST);
    u32 table = mem_load32(instance + MINST_RESOURCE);
    bool sampled = true;
    if ((anim & ANIM_SECOND_TABLE) != 0) {
      table = mem_load32(instance + MINST_RESOURCE2);
      anim &= ANIM_SECOND_TABLE - 1;
      sampled = table != 0;
    }
    if (sampled) {
      mem_store8(cursor, 0);
      anim_root_pos_at_body(c, root, table, anim, 0, 0, mem_load8(data + ANIM_FLAG), cursor, 0);
    } else {
      vec_zero(root);
    }
    mat4_pretranslate_v(c, m, root);
  }
  obj_set_matrix(c, o, m);
  return -1;
}
GUEST_FUNCTION(animpin_enter, 0x2a3930)

s32 animpin_hold(GuestContext& c, u32, u32 runner) {
  if (const u32 data = state_data(runner); data != 0)
    obj_set_matrix(c, object_of(runner), data + ANIM_MATRIX);
  return -1;
}
GUEST_FUNCTION(animpin_hold, 0x2a3b20)

u32 animpin_identity(GuestContext&) { return ANIMPIN_IDENTITY; }
GUEST_FUNCTION(animpin_identity, 0x2a3c20)

}  // namespace guest
