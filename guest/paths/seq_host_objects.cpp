// The sequencer host's scene objects: the operations that find, create, announce and release
// the four families of objects a scene places (the ScriptTypeBase1 classes, ScriptType38, large
// objects and the scene's actors), with a few family queries. A borrowed object goes back to the
// game untouched; one the scene created is unlinked and destroyed.
#include "guest/large_object/large_object.h"
#include "guest/math/math.h"
#include "guest/paths/paths.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_2/link_structure.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/script_types_3/prop_types.h"
#include "guest/script_types_3/script_types_3.h"
#include "guest/script_types_5/script_types_5.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"

namespace guest {
namespace seq_host_objects_detail {

template <typename... A>
void object_op(GuestContext& c, u32 obj, u32 op, A... args) {
  obj_vcall<void>(c, obj, op, args...);
}

bool is(GuestContext& c, u32 obj, u32 descriptor) { return obj_is_kind_of(c, obj, descriptor); }

// The object of the global list under `key` when it is of the class, else 0.
u32 find_of(GuestContext& c, u32 key, u32 descriptor) {
  const u32 obj = game_objlist_find(c, key);
  return obj != 0 && is(c, obj, descriptor) ? obj : 0;
}

// A block of `bytes` with the class constructed in it; 0 when the heap had none.
u32 construct(GuestContext& c, u32 bytes, u32 (*ctor)(GuestContext&, u32)) {
  const u32 obj = heap_alloc(c, bytes);
  if (obj != 0) ctor(c, obj);
  return obj;
}

u32 st34_create(GuestContext& c, s32 key1, s32 key2) {
  const u32 obj = construct(c, SEQHOST_ST34_BYTES, st34_ctor);
  if (obj == 0) return 0;
  object_op(c, obj, SEQHOST_OBJ_STB_READY);
  st34_init(c, obj, key1, key2, 2, 0);
  return obj;
}

void destroy(GuestContext& c, u32 obj) {
  game_objlist_unlink(c, obj);
  object_op(c, obj, SEQHOST_OBJ_DESTROY);
}

}  // namespace seq_host_objects_detail
using namespace seq_host_objects_detail;

u32 seqhost_stb_find(GuestContext& c, u32, u32 key) {
  const u32 obj = find_of(c, key, SEQHOST_CLASS_STB);
  if (obj != 0) object_op(c, obj, SEQHOST_OBJ_STB_READY);
  return obj;
}
GUEST_FUNCTION(seqhost_stb_find, 0x151da0)

void stb_flag_set(GuestContext&, u32 object) { mem_store8(object + SEQHOST_STB_FLAG, 1); }
GUEST_FUNCTION(stb_flag_set, 0x151e30)

// The class comes from the object definition's keys 2000, 1 and 0; a world instance's name
// hash makes a ScriptType35 bound to that instance whatever the keys (no collision, no physics,
// neither flag). No block from the heap: no object (0).
u32 seqhost_stb_create(GuestContext& c, u32, s32 key1, s32 key2, u32 hash) {
  if (hash != 0) {
    const u32 obj = construct(c, SEQHOST_ST35_BYTES, st35_ctor);
    if (obj == 0) return 0;
    object_op(c, obj, SEQHOST_OBJ_STB_READY);
    st35_bind(c, obj, s32(hash), 0, 0, 0, 0);
    return obj;
  }
  const u32 d = game_keytable_find(c, SEQHOST_DEF_SLOT, key1, key2);
  const u32 x2000 = d != 0 ? table16_find(c, d, SEQHOST_DEF_KEY_ANIMATED) : 0;
  const u32 x1 = d != 0 ? table16_find(c, d, SEQHOST_DEF_KEY_1) : 0;
  const u32 x0 = d != 0 ? table16_find(c, d, SEQHOST_DEF_KEY_0) : 0;
  if (x2000 != 0 && x1 != 0) {
    const u32 obj = construct(c, SEQHOST_ST37_BYTES, st37_ctor);
    if (obj == 0) return 0;
    object_op(c, obj, SEQHOST_OBJ_STB_READY);
    st37_init(c, obj, key1, key2, 2);
    return obj;
  }
  if (x2000 == 0 && x0 != 0) {
    const u32 obj = construct(c, SEQHOST_ST36_BYTES, st36_ctor);
    if (obj == 0) return 0;
    object_op(c, obj, SEQHOST_OBJ_STB_READY);
    object_op(c, obj, SEQHOST_OBJ_INIT, d);
    return obj;
  }
  return st34_create(c, key1, key2);
}
GUEST_FUNCTION(seqhost_stb_create, 0x151e40)

void seqhost_stb_link(GuestContext& c, u32, u32 object, u32 lent) {
  if (lent != 0) return;
  game_objlist_link(c, object);
  object_op(c, object, SEQHOST_OBJ_LINKED);
}
GUEST_FUNCTION(seqhost_stb_link, 0x152070, 0x152770, 0x152b70)

void seqhost_stb_unlink(GuestContext& c, u32, u32 object, u32 lent) {
  object_op(c, object, SEQHOST_OBJ_STB_RETURN);
  if (lent != 0) return;
  object_op(c, object, SEQHOST_OBJ_RELEASE);
  destroy(c, object);
}
GUEST_FUNCTION(seqhost_stb_unlink, 0x1520b0)

void stb_flag_clear(GuestContext&, u32 object) { mem_store8(object + SEQHOST_STB_FLAG, 0); }
GUEST_FUNCTION(stb_flag_clear, 0x152120)

u32 seqhost_st34_matrix_count(GuestContext& c, u32, u32 object) {
  return is(c, object, SEQHOST_CLASS_ST34) ? mem_load32(object + SEQHOST_ST34_MATRIX_COUNT) : 0;
}
GUEST_FUNCTION(seqhost_st34_matrix_count, 0x152130)

// The index is the caller's to keep below the count.
void seqhost_st34_get_matrix(GuestContext& c, u32, u32 object, s32 index, u32 out) {
  if (!is(c, object, SEQHOST_CLASS_ST34)) {
    mat4_identity(c, out);
    return;
  }
  const u32 m = mem_load32(object + SEQHOST_ST34_MATRICES) + 64 * u32(index);
  for (u32 k = 0; k < 64; k += 16) ctrl_copy_qword(out + k, m + k);
}
GUEST_FUNCTION(seqhost_st34_get_matrix, 0x152180)

void seqhost_st34_set_matrix(GuestContext& c, u32, u32 object, s32 index, u32 in) {
  if (!is(c, object, SEQHOST_CLASS_ST34)) return;
  const u32 m = mem_load32(object + SEQHOST_ST34_MATRICES) + 64 * u32(index);
  for (u32 k = 0; k < 64; k += 16) ctrl_copy_qword(m + k, in + k);
}
GUEST_FUNCTION(seqhost_st34_set_matrix, 0x152210)

// The most specific class decides; the sequencer's t0 is not used. A world prop takes the
// animation as its segment and the value as its loop flag.
void seqhost_stb_play_anim(GuestContext& c, u32, u32 object, u32 anim, u32 value, u32,
                           u32 value2, f32 f) {
  if (is(c, object, SEQHOST_CLASS_ST37))
    st37_play_anim(c, object, s32(anim), s32(value), 0, u8(value2), -1, f);
  else if (is(c, object, SEQHOST_CLASS_ST36))
    st36_play_anim(c, object, s32(anim), s32(value), 0, u8(value2), -1, f);
  else if (is(c, object, SEQHOST_CLASS_ST35))
    st35_play(c, object, anim, s32(value), 0, u8(value2), -1, f);
}
GUEST_FUNCTION(seqhost_stb_play_anim, 0x152280)

// A world prop takes the id as the animation segment whose end pose its parts take.
void seqhost_st35_apply_id(GuestContext& c, u32, u32 object, u32 segment) {
  if (is(c, object, SEQHOST_CLASS_ST35)) st35_pose_segment_end(c, object, s32(segment));
}
GUEST_FUNCTION(seqhost_st35_apply_id, 0x1523a0)

u32 seqhost_st38_create(GuestContext& c, u32, s32 key1, s32 key2) {
  const u32 d = game_keytable_find(c, SEQHOST_DEF_SLOT, key1, key2);
  if (d == 0 || table16_find(c, d, SEQHOST_DEF_KEY_ANIMATED) == 0) return 0;
  const u32 obj = heap_alloc(c, SEQHOST_ST38_BYTES);
  if (obj == 0) return 0;
  st38_ctor(c, obj);
  st38_setup(c, obj, key1, key2);
  return obj;
}
GUEST_FUNCTION(seqhost_st38_create, 0x152400)

void seqhost_st38_link(GuestContext& c, u32, u32 object) {
  game_objlist_link(c, object);
  st38_activate(c, object);
}
GUEST_FUNCTION(seqhost_st38_link, 0x152490)

void seqhost_st38_unlink(GuestContext& c, u32, u32 object) {
  st38_deactivate(c, object);
  destroy(c, object);
}
GUEST_FUNCTION(seqhost_st38_unlink, 0x1524c0)

// The scene's colour word (0x00BBGGRR, -1 none) for a breakable or an animated prop.
void seqhost_stb_set_vec(GuestContext& c, u32, u32 object, u32 colour) {
  if (is(c, object, SEQHOST_CLASS_ST34))
    st34_set_colour(c, object, s32(colour));
  else if (is(c, object, SEQHOST_CLASS_ST37))
    st37_set_colour(c, object, s32(colour));
}
GUEST_FUNCTION(seqhost_stb_set_vec, 0x152500)

// Not lent: an object its spawner has dropped, or one whose word +332 is 0.
u32 seqhost_lobj_find(GuestContext& c, u32, u32 key) {
  const u32 obj = find_of(c, key, SEQHOST_CLASS_LOBJ);
  if (obj == 0) return 0;
  if ((mem_load8(obj + SEQHOST_LOBJ_FLAGS) & SEQHOST_LOBJ_SPAWNED) != 0 &&
      spawntab_contains(c, obj) == 0)
    return 0;
  if (mem_load32(obj + SEQHOST_LOBJ_WORD332) == 0) return 0;
  object_op(c, obj, SEQHOST_OBJ_LOBJ_LEND, 0u);
  return obj;
}
GUEST_FUNCTION(seqhost_lobj_find, 0x1525c0)

u32 seqhost_lobj_create(GuestContext& c, u32, u32 word) {
  const u32 obj = construct(c, SEQHOST_LOBJ_BYTES, lobj_ctor);
  if (obj == 0) return 0;
  object_op(c, obj, SEQHOST_OBJ_LOBJ_LEND, 1u);
  mem_store32(obj + GOBJ_NAME, SEQHOST_LOBJ_NAME);
  mem_store32(obj + GOBJ_NAME_HASH, name_hash(c, SEQHOST_LOBJ_NAME));
  object_op(c, obj, SEQHOST_OBJ_INIT, 0u, 0u, word, SEQHOST_LOBJ_INIT_TEXT);
  lobj_model_parts_attach(c, obj);
  return obj;
}
GUEST_FUNCTION(seqhost_lobj_create, 0x152690)

u32 seqhost_lobj_word468(GuestContext&, u32, u32 object) {
  return mem_load32(object + SEQHOST_LOBJ_WORD468);
}
GUEST_FUNCTION(seqhost_lobj_word468, 0x152760)

void seqhost_lobj_unlink(GuestContext& c, u32, u32 object, u32 lent) {
  object_op(c, object, SEQHOST_OBJ_LOBJ_RETURN);
  if (lent != 0) return;
  lobj_model_parts_release(c, object);
  object_op(c, object, SEQHOST_OBJ_RELEASE);
  destroy(c, object);
}
GUEST_FUNCTION(seqhost_lobj_unlink, 0x1527b0)

void seqhost_lobj_parts_op16(GuestContext& c, u32, u32 object) {
  for (u32 i = 0; i < SEQHOST_LOBJ_PART_COUNT; ++i) {
    const u32 part = mem_load32(object + SEQHOST_LOBJ_PARTS + 4 * i);
    if (part != 0) object_op(c, part, SEQHOST_OBJ_RELEASE);
  }
}
GUEST_FUNCTION(seqhost_lobj_parts_op16, 0x152830)

u32 seqhost_actor_find(GuestContext& c, u32, u32 key) {
  return find_of(c, key, SEQHOST_CLASS_ST27);
}
GUEST_FUNCTION(seqhost_actor_find, 0x152a60)

u32 seqhost_actor_create(GuestContext& c, u32, s32 key) {
  const u32 d = game_keytable_find(c, SEQHOST_DEF_SLOT, s32(SEQHOST_ACTOR_KEY1), key);
  if (d == 0) return 0;
  const u32 obj = construct(c, SEQHOST_ST27_BYTES, st27_ctor);
  if (obj == 0) return 0;
  st27_setup(c, obj, d);
  object_op(c, obj, SEQHOST_OBJ_RELEASE);
  return obj;
}
GUEST_FUNCTION(seqhost_actor_create, 0x152ad0)

u32 seqhost_actor_word260(GuestContext&, u32, u32 object) {
  return mem_load32(object + SEQHOST_ST27_WORD260);
}
GUEST_FUNCTION(seqhost_actor_word260, 0x152b60)

void seqhost_actor_release(GuestContext& c, u32, u32 object, u32 lent) {
  if (lent != 0) return;
  object_op(c, object, SEQHOST_OBJ_RELEASE);
  destroy(c, object);
}
GUEST_FUNCTION(seqhost_actor_release, 0x152bb0)

}  // namespace guest
