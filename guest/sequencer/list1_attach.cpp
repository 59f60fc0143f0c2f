// List-1 attachments: objects the ObjectManager makes, world objects it places and other list-1
// members, hung at a model list of a member's model with an offset matrix; and the member's
// effect node with its VU1 draw slot.
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
#include "guest/script/script.h"
#include "guest/sequencer/sequencer.h"

namespace guest {

using namespace vu0;

namespace {

// ObjectManager slots.
constexpr u32 ATT_MGR_CREATE = 88, ATT_MGR_SET_UP = 92, ATT_MGR_RELEASE = 96;
constexpr u32 ATT_MGR_CREATE_IN_WORLD = 132, ATT_MGR_RESOLVE = 136, ATT_MGR_RELEASE_HANDLE = 140;
// The game object's operation that hangs it on a parent at a point.
constexpr u32 ATT_GOBJ_SLOT_HANG = 28;
// The helper through which an object takes its offset matrix.
constexpr u32 ATT_HELPER_TARGET = 4, ATT_HELPER_SLOT_OFFSET = 20;
constexpr u32 ATT_ATTACH_NAME_FORMAT = 0x381140, ATT_NAME_BYTES = 32;
constexpr f32 ATT_DEGREES = 0.017453292f;
constexpr f32 ATT_SLOT_FADE_OUT = 0.4f, ATT_COLOUR_SCALE = 255.0f, ATT_SECOND_COLOUR = 0.3f;
// Records.
constexpr u32 ATT_R_ID = 4;
constexpr u32 ATT_AO_WORD_A = 8, ATT_AO_WORD_B = 12, ATT_AO_KEY = 16, ATT_AO_ON = 20;
constexpr u32 ATT_AO_OFFSET = 24;
constexpr u32 ATT_AW_WORD = 8, ATT_AW_KEY = 12, ATT_AW_ON = 16, ATT_AW_OFFSET = 20;
constexpr u32 ATT_AM_CHILD_KEY = 8, ATT_AM_KEY = 12, ATT_AM_ON = 16, ATT_AM_OFFSET = 20;
constexpr u32 ATT_ES_ON = 8, ATT_ES_COLOUR = 12, ATT_ES_VALUE = 28;

// The live member the record at slot +24 names, or 0.
u32 att_live_member(GuestContext& c, u32 slot, u32& r) {
  r = mem_load32(slot + SEQSLOT_RECORD);
  const u32 m = seq_find_list1(c, slot, s32(mem_load32(r + ATT_R_ID)));
  return m != 0 && (mem_load32(m + SEQL1_FLAGS) & SEQL1F_LIVE) ? m : 0;
}

u32 att_entry(u32 m, u32 i) { return m + SEQL1_ATTACH + SEQL1_ATTACH_BYTES * i; }

// The first entry holding `state` at `key`, or 0.
u32 att_find_entry(u32 m, u32 state, u32 key) {
  for (u32 i = 0; i < SEQL1_ATTACH_COUNT; ++i)
    if (mem_load32(att_entry(m, i) + SEQL1A_STATE) == state &&
        mem_load32(att_entry(m, i) + SEQL1A_KEY) == key)
      return att_entry(m, i);
  return 0;
}

u32 att_free_entry(u32 m) {
  for (u32 i = 0; i < SEQL1_ATTACH_COUNT; ++i)
    if (mem_load32(att_entry(m, i) + SEQL1A_STATE) == SEQL1A_FREE) return att_entry(m, i);
  return 0;
}

void att_zero_qword(u32 at) {
  for (u32 i = 0; i < 16; i += 4) mem_store32(at + i, 0);
}

void att_game_object_call(GuestContext& c, u32 obj, u32 slot, u32 a1, u32 a2) {
  obj_vcall<void>(c, obj, slot, a1, a2);
}

// The offset (dx, dy, dz, then three angles in degrees at `offset`) handed to the object's
// second helper as a matrix.
void att_hand_offset(GuestContext& c, u32 obj, u32 offset) {
  GuestFrame frame(c, 64);
  const u32 o = frame.at(0);
  mat4_identity(c, o);
  mat4_translate(c, o, mem_loadf(offset), mem_loadf(offset + 4), mem_loadf(offset + 8));
  mat4_rotate_euler(c, o, fpu_mul(mem_loadf(offset + 12), ATT_DEGREES),
                    fpu_mul(mem_loadf(offset + 16), ATT_DEGREES),
                    fpu_mul(mem_loadf(offset + 20), ATT_DEGREES));
  obj_ensure_helpers(c, obj);
  const u32 target = mem_load32(mem_load32(obj + GOBJ_LINK_HELPER) + ATT_HELPER_TARGET);
  cxx_vcall(c, target, ATT_HELPER_SLOT_OFFSET, o);
}

// Where on the member's model list `key` a thing hangs.
u32 att_attach_point(GuestContext& c, u32 model, u32 key) {
  return u32(model_obj_res_list_entry(c, model, key, 0));
}

// A game object put at the origin with zero angles and told so.
void att_reset_pose(GuestContext& c, u32 obj) {
  GuestFrame frame(c, 16);
  const u32 zero = frame.at(0);
  att_zero_qword(zero);
  obj_set_position(c, obj, zero);
  obj_set_rotation(c, obj, zero);
  obj_vcall<void>(c, obj, GOBJ_SLOT_REFRESH);
}

}  // namespace

void seq_l1_attach_object(GuestContext& c, u32 slot) {
  u32 r;
  const u32 m = att_live_member(c, slot, r);
  if (m == 0) return;
  const u32 key = mem_load32(r + ATT_AO_KEY);
  seq_arena_open(c);
  if (const u32 e = att_find_entry(m, SEQL1A_OBJECT, key)) {
    seq_manager_call(c, ATT_MGR_RELEASE, mem_load32(e + SEQL1A_VALUE));
    mem_store32(e + SEQL1A_VALUE, 0);
    mem_store32(e + SEQL1A_STATE, SEQL1A_FREE);
  }
  const u32 model = mem_load32(m + SEQL1_MODEL);
  const u32 e = att_free_entry(m);
  if (mem_load32(r + ATT_AO_ON) != 0 && model != 0 && e != 0) {
    mem_store32(e + SEQL1A_STATE, SEQL1A_OBJECT);
    const u32 obj =
        seq_manager_call<u32>(c, ATT_MGR_CREATE, mem_load32(r + ATT_AO_WORD_A),
                              mem_load32(r + ATT_AO_WORD_B));
    if (obj == 0) {
      mem_store32(e + SEQL1A_STATE, SEQL1A_FREE);
    } else {
      mem_store32(e + SEQL1A_VALUE, obj);
      mem_store32(e + SEQL1A_KEY, key);
      GuestFrame frame(c, ATT_NAME_BYTES);
      const u32 name = frame.at(0);
      sprintf_args(c, name, ATT_ATTACH_NAME_FORMAT, {obj});
      str_dup_alloc(c, obj, name);
      att_reset_pose(c, obj);
      seq_manager_call(c, ATT_MGR_SET_UP, obj);
      att_game_object_call(c, obj, ATT_GOBJ_SLOT_HANG, mem_load32(m + SEQL1_OBJECT),
                       att_attach_point(c, model, key));
      att_hand_offset(c, obj, r + ATT_AO_OFFSET);
    }
  }
  seq_arena_close(c, slot);
}
GUEST_FUNCTION(seq_l1_attach_object, 0x1dd760)

void seq_l1_attach_world_object(GuestContext& c, u32 slot) {
  u32 r;
  const u32 m = att_live_member(c, slot, r);
  if (m == 0) return;
  const u32 key = mem_load32(r + ATT_AW_KEY);
  seq_arena_open(c);
  // The entry stays busy until the update finds the handle gone.
  if (const u32 e = att_find_entry(m, SEQL1A_WORLD, key))
    seq_manager_call(c, ATT_MGR_RELEASE_HANDLE, mem_load32(e + SEQL1A_VALUE), 1u);
  const u32 model = mem_load32(m + SEQL1_MODEL);
  const u32 e = att_free_entry(m);
  if (mem_load32(r + ATT_AW_ON) != 0 && model != 0 && e != 0) {
    const u32 parent = mem_load32(m + SEQL1_OBJECT);
    const s32 item = parent != 0 ? s32(mem_load32(parent + GOBJ_PROPERTY)) : 0;
    const u32 w = att_attach_point(c, model, key);
    GuestFrame frame(c, 96);
    const u32 mat = frame.at(0), pos = frame.at(64), ang = frame.at(80);
    seq_copy_words(mat, model_obj_bone_matrix(c, model, w), 64);
    mat4_mul_inplace(c, mat, parent + GOBJ_MATRIX);
    seq_copy_qword(pos, mat + 48);
    att_zero_qword(ang);
    mat4_to_euler(c, ang, mat);
    mem_store32(e + SEQL1A_STATE, SEQL1A_WORLD);
    const u32 handle =
        seq_manager_call<u32>(c, ATT_MGR_CREATE_IN_WORLD, mem_load32(r + ATT_AW_WORD), pos, ang,
                              item);
    mem_store32(e + SEQL1A_VALUE, handle);
    mem_store32(e + SEQL1A_KEY, key);
    // A handle the manager no longer resolves has no object to hang.
    if (handle != 0)
      if (const u32 obj = seq_manager_call<u32>(c, ATT_MGR_RESOLVE, handle)) {
        att_game_object_call(c, obj, ATT_GOBJ_SLOT_HANG, parent, w);
        att_hand_offset(c, obj, r + ATT_AW_OFFSET);
      }
  }
  seq_arena_close(c, slot);
}
GUEST_FUNCTION(seq_l1_attach_world_object, 0x1dda60)

void seq_l1_attach_member(GuestContext& c, u32 slot) {
  u32 r;
  const u32 m = att_live_member(c, slot, r);
  if (m == 0) return;
  const u32 key = mem_load32(r + ATT_AM_KEY);
  if (const u32 e = att_find_entry(m, SEQL1A_MEMBER, key)) {
    const u32 child = mem_load32(e + SEQL1A_VALUE);
    mem_store32(child + SEQL1_FLAGS, mem_load32(child + SEQL1_FLAGS) & ~SEQL1F_HELD);
    const u32 g = mem_load32(child + SEQL1_OBJECT);
    obj_vcall<void>(c, g, GOBJ_SLOT_NOTIFY, 0u);
    mem_store32(e + SEQL1A_VALUE, 0);
    mem_store32(e + SEQL1A_STATE, SEQL1A_FREE);
  }
  const u32 model = mem_load32(m + SEQL1_MODEL);
  const u32 e = att_free_entry(m);
  if (mem_load32(r + ATT_AM_ON) == 0 || model == 0 || e == 0) return;
  const u32 child_key = mem_load32(r + ATT_AM_CHILD_KEY);
  u32 child = mem_load32(slot + SEQSLOT_HEAD_L1);
  while (child != 0 && mem_load32(child + SEQL1_KEY) != child_key)
    child = mem_load32(child + SEQL1_NEXT);
  // A member is never hung on itself: its object would be its own parent.
  if (child == 0 || child == m) return;
  mem_store32(e + SEQL1A_STATE, SEQL1A_MEMBER);
  mem_store32(e + SEQL1A_VALUE, child);
  mem_store32(e + SEQL1A_KEY, key);
  const u32 g = mem_load32(child + SEQL1_OBJECT);
  att_reset_pose(c, g);
  att_game_object_call(c, g, ATT_GOBJ_SLOT_HANG, mem_load32(m + SEQL1_OBJECT),
                   att_attach_point(c, model, key));
  att_hand_offset(c, g, r + ATT_AM_OFFSET);
  mem_store32(child + SEQL1_FLAGS, mem_load32(child + SEQL1_FLAGS) | SEQL1F_HELD);
}
GUEST_FUNCTION(seq_l1_attach_member, 0x1de5d0)

void seq_l1_effect_slot(GuestContext& c, u32 slot) {
  u32 r;
  const u32 m = att_live_member(c, slot, r);
  if (m == 0) return;
  const u32 n = mem_load32(m + SEQL1_EFFECT);
  if (n == 0) return;  // the arena had no room for the node
  const s32 draw = s32(mem_load32(n + SEQL1_EFFECT_SLOT));
  if (draw >= 0) {
    vu1draw_m_slot_set_value(c, draw, ATT_SLOT_FADE_OUT);
    mem_store32(n + SEQL1_EFFECT_SLOT, 0xffffffffu);
    obj_vcall<void>(c, n, GOBJ_SLOT_NOTIFY, 0u);
  }
  const u32 model = mem_load32(m + SEQL1_MODEL);
  if (mem_load32(r + ATT_ES_ON) == 0 || model == 0) return;
  GuestFrame frame(c, 32);
  const u32 full = frame.at(0), dim = frame.at(16);
  seq_copy_qword(full, r + ATT_ES_COLOUR);  // the record's colour is not quadword-aligned
  lqc2(c, 1, full);
  set_x(c, 2, ATT_COLOUR_SCALE);
  vmulbc(c, XYZW, 1, 1, 2, BX);
  set_x(c, 2, ATT_SECOND_COLOUR);
  vmulbc(c, XYZW, 3, 1, 2, BX);
  sqc2(c, 1, full);
  sqc2(c, 3, dim);
  mem_store32(n + SEQL1_NODE_VALUE, mem_load32(r + ATT_ES_VALUE));
  const s32 i = vu1draw_m_slot_start(c, full, dim, full, dim, 0, 0);
  mem_store32(n + SEQL1_EFFECT_SLOT, u32(i));
  att_game_object_call(c, n, ATT_GOBJ_SLOT_HANG, mem_load32(model + SEQ_MODEL_GAME_OBJECT),
                       att_attach_point(c, model, 0));
  mem_storef(n + SEQL1_NODE_TIMER, -1.0f);
}
GUEST_FUNCTION(seq_l1_effect_slot, 0x1de430)

}  // namespace guest
