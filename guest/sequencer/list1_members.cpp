// List 1: members that drive a game object with a model through a scene. The creator record
// finds or creates the object; every frame the member's five tracks set its pose (directly or by
// walking and turning), the model's weighted target and two values of its component 2.
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "guest/sequencer/sequencer.h"
#include "guest/system/system.h"
#include "guest/world/world_image.h"
#include "runtime/host/diag.h"

namespace guest {

using namespace vu0;

namespace {

// ObjectManager slots: find, create, model of an object, register, resolve a world handle.
constexpr u32 L1_MGR_FIND = 108, L1_MGR_CREATE = 112, L1_MGR_MODEL = 116, L1_MGR_REGISTER = 120;
// seq_l1_update asks this of world objects hung on the member; an answer of 0 frees their
// attachment entry.
constexpr u32 L1_MGR_RESOLVE = 136;
// The model object's own switch (table at +0), its game object, component 2's byte +69.
constexpr u32 L1_MO_SLOT_SWITCH = 104, L1_MO_SLOT_SET_SWITCH = 108, L1_COMP2_FLAG69 = 69;
// Creator record.
constexpr u32 L1_CR_ID = 4, L1_CR_KEY = 8, L1_CR_KIND = 12, L1_CR_POS = 16, L1_CR_ROT = 28;
// The rotation before it takes four words, bytes 28 to 43, so the name starts at 44; the position
// takes three, bytes 16 to 27.
constexpr u32 L1_CR_ITEM_NAME = 44;
constexpr u32 L1_NAME_BYTES = 32;
constexpr u32 L1_FIRST_FLAGS =
    SEQL1F_LIVE | SEQL1F_WALK_ANIM | SEQL1F_WALK_FLAG | (SEQL1_MODE_IDLE << SEQL1F_MODE_A) |
    (SEQL1_MODE_IDLE << SEQL1F_MODE_B) | (SEQL1_MODE_IDLE << SEQL1F_MODE_C) |
    (SEQL1_MODE_IDLE << SEQL1F_MODE_D) | (SEQL1_MODE_IDLE << SEQL1F_MODE_E);
// The mask comes to 0x3fffe7. Bits 3 and 4 stay out because they hold what the model's switch and
// its component's flag were, known once the object is there.
constexpr u32 L1_FIRST_FLAGS_MASK = 0x3fffffu & ~0x18u;  // bits 0-2 and 5-21; 3 and 4 are saved below
// This mode has an effect once a start pose is stored; until then points and rotations pass
// through unchanged.
constexpr s32 L1_PLACE_RELATIVE = 1;

// Gives the address of the track's output, not the output itself: three floats for a vector, four
// for a rotation, one for a scalar.
u32 l1_track_value(u32 track) { return track + SEQTRK_OUT; }
// The steps below take 0 as a track that has run out.
u32 l1_track_next(u32 track) { return mem_load32(track + SEQTRK_NEXT); }

// Reads the flags from memory again, so a mode changed earlier in the same frame is not undone by
// a caller's older copy.
void l1_set_mode(u32 m, u32 shift, u32 mode) {
  mem_store32(m + SEQL1_FLAGS, seq_l1_with_mode(mem_load32(m + SEQL1_FLAGS), shift, mode));
}

// The bit may be several flags at once: creation clears two in one call for an object without a
// model.
void l1_set_flag(u32 m, u32 bit, bool on) {
  const u32 f = mem_load32(m + SEQL1_FLAGS);
  mem_store32(m + SEQL1_FLAGS, on ? f | bit : f & ~bit);
}

// The member's frame: its copy of the scene placement, carried by the parent object if any.
void l1_member_frame(GuestContext& c, u32 m, u32 frame) {
  // The copy is needed because the multiplication works in place and would otherwise alter the
  // stored placement. The parent's matrix is read on each call, so a moving parent carries the
  // member along.
  seq_copy_words(frame, m + SEQL1_PLACE_MATRIX, 64);
  if (const u32 parent = mem_load32(m + SEQL1_PARENT))
    mat4_mul_inplace(c, frame, parent + GOBJ_MATRIX);
}

// The component-2 record of the model's game object, or 0.
u32 l1_model_comp2(GuestContext& c, u32 model) {
  // Callers test for 0 before they add SEQ_COMP2_RECORD, since 0 plus the offset would pass for an
  // address.
  return obj_find_component(c, mem_load32(model + SEQ_MODEL_GAME_OBJECT), SEQ_COMP2_KEY);
}

// The weight of the model's target in the fades at either end of the target track.
f32 l1_target_weight(u32 m) {
  // The fades are scaled by 1000 to the track's time unit. With a total of 5000, a fade-in of 0.5
  // and a fade-out of 1, time 250 gives 0.5, time 2000 gives 1 and time 4500 gives 0.5. Where the
  // fades overlap the lower weight wins.
  const f32 t = mem_loadf(m + SEQL1_TRACK_C + SEQTRK_TIME);
  const f32 total = mem_loadf(m + SEQL1_TRACK_C + SEQTRK_TOTAL);
  const f32 fin = fpu_mul(1000.0f, mem_loadf(m + SEQL1_FADE_IN));
  const f32 fout = fpu_mul(1000.0f, mem_loadf(m + SEQL1_FADE_OUT));
  f32 w = 1.0f;
  // With no fade-in a time of 0 fails this test, so nothing is divided by zero.
  if (t < fin) {
    const f32 up = fpu_div(t, fin);
    if (up < w) w = up;
  }
  const f32 out_from = fpu_sub(total, fout);
  if (t > out_from) {
    // In the example above the fade-out starts at 4000, and time 4500 gives 1 - 500 / 1000 = 0.5.
    const f32 down = fpu_sub(1.0f, fpu_div(fpu_sub(t, out_from), fout));
    if (down < w) w = down;
  }
  return w;
}

// Steering hands the mover a goal when the poll yields one; track mode puts the object on the
// track's value each frame. Unlike the three model tracks, track mode does not fall back to idle
// at its end: it holds the last pose until a record changes the mode. The buffer k is both input
// and output of the placing.
void l1_step_position(GuestContext& c, u32 m, u32 flags, f32 dt, u32 k) {
  const u32 track = m + SEQL1_TRACK_A;
  const u32 mode = seq_l1_mode(flags, SEQL1F_MODE_A);
  if (mode == SEQL1_MODE_STEER) {
    seq_track_play_vec(c, track, dt);
    // The end is tested in the other branch, so a goal delivered in this frame is still walked to,
    // and idle comes on a later frame.
    if (seq_track_poll_vec(c, track, k) == 1) {
      seq_l1_place_point(c, k, m, k);
      // Weight and word 8 start as 1.0 and 0 at creation, and seq_l1_load_walk replaces them.
      seq_mover_walk_to(c, m + SEQL1_MOTION, k, (flags >> 1) & 1, (flags >> 2) & 1,
                        mem_load32(m + SEQL1_WORD8), mem_loadf(m + SEQL1_WEIGHT));
    } else if (l1_track_next(track) == 0) {
      l1_set_mode(m, SEQL1F_MODE_A, SEQL1_MODE_IDLE);
    }
  } else if (mode == SEQL1_MODE_TRACK) {
    seq_track_play_vec(c, track, dt);
    seq_xyz0(k, l1_track_value(track));
    seq_l1_place_point(c, k, m, k);
    // The last argument 0 leaves out the pose notification; loading a track passes 1 for its first
    // key.
    seq_mover_set_position(c, m + SEQL1_MOTION, k, 0);
  }
}

// Follows the same pattern as the position, with its own mode field, so a member can walk while
// its rotation is idle or the reverse.
void l1_step_rotation(GuestContext& c, u32 m, u32 flags, f32 dt, u32 q) {
  const u32 track = m + SEQL1_TRACK_B;
  const u32 mode = seq_l1_mode(flags, SEQL1F_MODE_B);
  if (mode == SEQL1_MODE_STEER) {
    seq_track_play_rot(c, track, dt);
    if (seq_track_poll_rot(c, track, q) == 1) {
      seq_l1_place_quat(c, q, m, q);
      seq_mover_aim(c, m + SEQL1_MOTION, q);
    } else if (l1_track_next(track) == 0) {
      l1_set_mode(m, SEQL1F_MODE_B, SEQL1_MODE_IDLE);
    }
  } else if (mode == SEQL1_MODE_TRACK) {
    seq_track_play_rot(c, track, dt);
    // All four words are copied, since a quaternion needs its w; positions go through seq_xyz0
    // instead.
    seq_copy_qword(q, l1_track_value(track));
    seq_l1_place_quat(c, q, m, q);
    seq_mover_set_rotation(c, m + SEQL1_MOTION, q, 0);
  }
}

// Three independent parts, each with its own mode. A track that runs out is applied one last time
// and set to idle, and the idle branch takes over on the next frame. In a mode that is neither
// track nor idle, a part does nothing.
void l1_step_model(GuestContext& c, u32 m, u32 model, f32 dt, u32 v) {
  u32 flags = mem_load32(m + SEQL1_FLAGS);
  const u32 mode_c = seq_l1_mode(flags, SEQL1F_MODE_C);
  if (mode_c == SEQL1_MODE_TRACK) {
    // Taken before the track is played, so the weight belongs to the time reached by the previous
    // frame.
    const f32 w = l1_target_weight(m);
    seq_track_play_vec(c, m + SEQL1_TRACK_C, dt);
    seq_xyz0(v, l1_track_value(m + SEQL1_TRACK_C));
    seq_l1_place_point(c, v, m, v);
    model_obj_channel_mask(c, model, v, w);
    if (l1_track_next(m + SEQL1_TRACK_C) == 0) l1_set_mode(m, SEQL1F_MODE_C, SEQL1_MODE_IDLE);
  } else if (mode_c == SEQL1_MODE_IDLE) {
    // The idle call is repeated each frame, with no target and a weight of -1.
    model_obj_channel_mask(c, model, 0, -1.0f);
  }
  const u32 comp = l1_model_comp2(c, model);
  // Part C may just have changed its mode in memory, so the local copy is renewed.
  flags = mem_load32(m + SEQL1_FLAGS);
  const u32 mode_d = seq_l1_mode(flags, SEQL1F_MODE_D);
  if (mode_d == SEQL1_MODE_TRACK) {
    seq_track_play_vec(c, m + SEQL1_TRACK_D, dt);
    seq_xyz0(v, l1_track_value(m + SEQL1_TRACK_D));
    // Without the component the value is dropped, but the track has still been played, so the mode
    // can reach idle.
    if (comp != 0) rec_comp2_set_vec(c, comp + SEQ_COMP2_RECORD, v);
    if (l1_track_next(m + SEQL1_TRACK_D) == 0) l1_set_mode(m, SEQL1F_MODE_D, SEQL1_MODE_IDLE);
  } else if (mode_d == SEQL1_MODE_IDLE) {
    model_obj_ground_sample(c, model);
  }
  const u32 mode_e = seq_l1_mode(mem_load32(m + SEQL1_FLAGS), SEQL1F_MODE_E);
  if (mode_e == SEQL1_MODE_TRACK) {
    seq_track_play_scalar(c, m + SEQL1_TRACK_E, dt);
    if (comp != 0)
      rec_comp2_set_f56(c, comp + SEQ_COMP2_RECORD, mem_loadf(l1_track_value(m + SEQL1_TRACK_E)));
    if (l1_track_next(m + SEQL1_TRACK_E) == 0) l1_set_mode(m, SEQL1F_MODE_E, SEQL1_MODE_IDLE);
  } else if (mode_e == SEQL1_MODE_IDLE && comp != 0) {
    // Idle puts 1.0 back, so the last value of a finished scalar track does not last beyond the
    // next update.
    rec_comp2_set_f56(c, comp + SEQ_COMP2_RECORD, 1.0f);
  }
}

// A new object for the member: named by the id, at the record's position with zero angles, in
// the world item the record names. A host that makes none (the heap had no room for it) gives 0.
u32 l1_create_object(GuestContext& c, u32 slot, u32 r) {
  // The 64 bytes hold the name at 0, the position at 32 and the zero angles at 48.
  GuestFrame frame(c, L1_NAME_BYTES + 32);
  const u32 name = frame.at(0), pos = frame.at(L1_NAME_BYTES), zero = frame.at(L1_NAME_BYTES + 16);
  // Each return below has to close the arena opened here.
  seq_arena_open(c);
  const u32 obj = seq_manager_call<u32>(c, L1_MGR_CREATE, mem_load32(r + L1_CR_KIND));
  if (obj == 0) {
    seq_arena_close(c, slot);
    return 0;
  }
  sprintf_args(c, name, SEQL1_NAME_FORMAT, {mem_load32(r + L1_CR_ID)});
  str_dup_alloc(c, obj, name);
  seq_xyz0(pos, r + L1_CR_POS);
  for (u32 i = 0; i < 16; i += 4) mem_store32(zero + i, 0);
  obj_set_position(c, obj, pos);
  obj_set_rotation(c, obj, zero);
  // The refresh comes after both position and rotation, so the object is told of the complete
  // pose.
  obj_vcall<void>(c, obj, GOBJ_SLOT_REFRESH);
  const s32 item = world_item_find_by_name(c, r + L1_CR_ITEM_NAME);
  obj_vcall<void>(c, obj, GOBJ_SLOT_SET_PROPERTY, item);
  seq_arena_close(c, slot);
  return obj;
}

}  // namespace

// Allocates the member and its effect node in the arena, fills in the defaults, then finds or
// makes the object and takes over its model. The member is linked before its object is known, so
// the failure path has to unlink it.
void seq_l1_create(GuestContext& c, u32 slot) {
  const u32 r = mem_load32(slot + SEQSLOT_RECORD);
  seq_arena_open(c);
  const u32 m = heap_alloc(c, SEQL1_BYTES);
  if (m == 0) {  // a full arena creates nothing
    seq_arena_close(c, slot);
    return;
  }
  // The node is optional: when there is no room, 0 is stored and the users of the node test for
  // it.
  const u32 node = heap_alloc(c, SEQL1_NODE_BYTES);
  if (node != 0) {
    obj_constructor(c, node);
    mem_store32(node + GOBJ_VTABLE, SEQL1_NODE_TABLE);
  }
  mem_store32(m + SEQL1_EFFECT, node);
  // The old head must be saved before the head is overwritten, or the member would point to
  // itself.
  mem_store32(m + SEQL1_NEXT, mem_load32(slot + SEQSLOT_HEAD_L1));
  mem_store32(slot + SEQSLOT_HEAD_L1, m);
  seq_arena_close(c, slot);

  const u32 old_flags = mem_load32(m + SEQL1_FLAGS);
  mem_store32(m + SEQL1_FLAGS, (old_flags & ~L1_FIRST_FLAGS_MASK) | L1_FIRST_FLAGS);
  mem_storef(m + SEQL1_WEIGHT, 1.0f);
  mem_store32(m + SEQL1_WORD8, 0);
  mem_store32(m + SEQL1_ID, mem_load32(r + L1_CR_ID));
  seq_track_clear(c, m + SEQL1_TRACK_A);
  // The first two tracks start with the record's pose as their output, so their value is defined
  // before a key is loaded.
  seq_copy_words(l1_track_value(m + SEQL1_TRACK_A), r + L1_CR_POS, 12);
  seq_track_clear_rot(c, m + SEQL1_TRACK_B);
  seq_copy_words(l1_track_value(m + SEQL1_TRACK_B), r + L1_CR_ROT, 16);
  for (u32 t : {SEQL1_TRACK_C, SEQL1_TRACK_D, SEQL1_TRACK_E}) seq_track_clear(c, m + t);
  for (u32 i = 0; i < 12; i += 4) mem_store32(l1_track_value(m + SEQL1_TRACK_C) + i, 0);
  for (u32 i = 0; i < 16; i += 4) mem_store32(l1_track_value(m + SEQL1_TRACK_D) + i, 0);
  mem_store32(l1_track_value(m + SEQL1_TRACK_E), 0);
  mem_store8(m + SEQL1_START_POSE, 0);
  mem_store32(m + SEQL1_ITEM, 0);
  // The state word alone marks an entry as free, so its value and key need no clearing.
  for (u32 i = 0; i < SEQL1_ATTACH_COUNT; ++i)
    mem_store32(m + SEQL1_ATTACH + SEQL1_ATTACH_BYTES * i + SEQL1A_STATE, SEQL1A_FREE);
  for (u32 w : {SEQL1_FOUND, SEQL1_OBJECT, SEQL1_WORD40}) mem_store32(m + w, 0);
  // -1 stands for no draw slot; the update's signed test then leaves the timer alone.
  if (node != 0) mem_store32(node + SEQL1_EFFECT_SLOT, 0xffffffffu);
  // The placement is copied, so a later change to the slot's matrix does not move this member.
  mem_store32(m + SEQL1_PARENT, mem_load32(slot + SEQSLOT_PARENT));
  mem_store32(m + SEQL1_PLACE_MODE, mem_load32(slot + SEQSLOT_PLACE_MODE));
  seq_copy_words(m + SEQL1_PLACE_MATRIX, slot + SEQSLOT_PLACE_MATRIX, 64);
  mem_store32(m + SEQL1_PLACE_ITEM, mem_load32(slot + SEQSLOT_PLACE_ITEM));
  mem_store32(m + SEQL1_KEY, mem_load32(r + L1_CR_KEY));

  // The scene's first member may stand for the object named by the scene's id.
  u32 key = mem_load32(r + L1_CR_KEY);
  // With scene id 7 and record key 12, the first member asks for object 7 while its own stored key
  // stays 12. A scene id of 0 leaves the key at 12.
  if (mem_load32(slot + SEQSLOT_COUNT_L1) == 0 && mem_load32(slot + SEQSLOT_ID) != 0)
    key = mem_load32(slot + SEQSLOT_ID);
  u32 obj = seq_manager_call<u32>(c, L1_MGR_FIND, key, mem_load32(r + L1_CR_KIND));
  const u32 found = obj;
  if (obj == 0) obj = l1_create_object(c, slot, r);
  if (obj == 0) {
    // A host that neither lends nor makes an object: no member (the record leaves the list).
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[seq] scene member %u: no object lent or made for it: it is left out\n",
                 mem_load32(r + L1_CR_ID));
    // This removes the right member only while it is still the head, so nothing between the
    // linking and here may add another. The count has not been raised yet, so the next member can
    // still stand for the scene's object.
    mem_store32(slot + SEQSLOT_HEAD_L1, mem_load32(m + SEQL1_NEXT));
    return;
  }
  // Nonzero for an object that was found, 0 for one made here; seq_l1_manager_flag later acts on
  // found objects alone.
  mem_store32(m + SEQL1_FOUND, found);
  mem_store32(m + SEQL1_OBJECT, obj);
  seq_manager_call(c, L1_MGR_REGISTER, obj, found != 0 ? 1u : 0u);

  const u32 model = seq_manager_call<u32>(c, L1_MGR_MODEL, obj);
  seq_mover_init(c, m + SEQL1_MOTION, obj, model);
  // An object without a model keeps nothing to hand back (the model calls would go nowhere).
  if (model != 0) {
    // The switch is read before the next call turns it off; in the other order the saved bit would
    // be lost.
    l1_set_flag(m, SEQL1F_SWITCH, (mo_vcall<u32>(c, model, L1_MO_SLOT_SWITCH) & 1) != 0);
    mo_vcall(c, model, L1_MO_SLOT_SET_SWITCH, 0u);
    model_obj_update_flag_bit2(c, model, 0);
    const u32 comp = l1_model_comp2(c, model);
    l1_set_flag(m, SEQL1F_COMP, comp != 0 && (mem_load8(comp + L1_COMP2_FLAG69) & 1) != 0);
  } else {
    l1_set_flag(m, SEQL1F_SWITCH | SEQL1F_COMP, false);
  }
  mem_store32(slot + SEQSLOT_COUNT_L1, mem_load32(slot + SEQSLOT_COUNT_L1) + 1);
  if (model != 0) {
    if (const u32 comp = l1_model_comp2(c, model)) {
      GuestFrame frame(c, 16);
      const u32 zero = frame.at(0);
      for (u32 i = 0; i < 16; i += 4) mem_store32(zero + i, 0);
      rec_comp2_set_vec(c, comp + SEQ_COMP2_RECORD, zero);
    }
  }
}
GUEST_FUNCTION(seq_l1_create, 0x1dca80)

void seq_l1_place_point(GuestContext& c, u32 out, u32 m, u32 p) {
  // Points are mapped in the mapped mode, or in relative mode with a start pose; otherwise they
  // are copied. With start (10,0,0) and a frame that only moves by (100,0,0), the relative point
  // (13,0,0) becomes (3,0,0) and then (103,0,0).
  const s32 mode = s32(mem_load32(m + SEQL1_PLACE_MODE));
  const bool relative = mode == L1_PLACE_RELATIVE && mem_load8(m + SEQL1_START_POSE) != 0;
  if (mode != SEQ_PLACE_MAPPED && !relative) {
    seq_copy_qword(out, p);
    return;
  }
  GuestFrame frame(c, 80);
  const u32 f = frame.at(0), d = frame.at(64);
  l1_member_frame(c, m, f);
  // Callers pass the same buffer as input and output, so the work is done on a copy.
  seq_copy_qword(d, p);
  if (relative) {  // relative to the stored start position: it lands on the frame's origin
    lqc2(c, 1, d);
    lqc2(c, 2, m + SEQL1_START_POS);
    vsub(c, XYZ, 1, 1, 2);
    sqc2(c, 1, d);
  }
  seq_point_through(c, out, f, d);
}
GUEST_FUNCTION(seq_l1_place_point, 0x1dc360)

void seq_l1_place_quat(GuestContext& c, u32 out, u32 m, u32 q) {
  // Uses the same choice of cases as seq_l1_place_point, so position and rotation of one member
  // stay in the same space.
  const s32 mode = s32(mem_load32(m + SEQL1_PLACE_MODE));
  const bool relative = mode == L1_PLACE_RELATIVE && mem_load8(m + SEQL1_START_POSE) != 0;
  if (mode != SEQ_PLACE_MAPPED && !relative) {
    seq_copy_qword(out, q);
    return;
  }
  GuestFrame frame(c, 160);
  const u32 f = frame.at(0), r = frame.at(64), a = frame.at(128), b = frame.at(144);
  l1_member_frame(c, m, f);
  seq_copy_qword(a, q);
  if (relative) {  // the start rotation maps to the frame's own rotation
    // Done before the vector registers are loaded, so the call cannot disturb them.
    mat4_to_quat(c, b, f);
    lqc2(c, 1, a);
    lqc2(c, 2, m + SEQL1_START_ROT);
    // The difference is taken component by component and added to the frame's rotation, so an
    // input equal to the start rotation gives exactly the frame's rotation.
    vsub(c, XYZW, 1, 1, 2);
    lqc2(c, 2, b);
    vadd(c, XYZW, 1, 1, 2);
    sqc2(c, 1, out);
    return;
  }
  // Here the source comes first; in mat4_to_quat below the destination does.
  quat_to_mat4(c, a, r);
  mat4_mul_inplace(c, f, r);
  mat4_to_quat(c, out, f);
}
GUEST_FUNCTION(seq_l1_place_quat, 0x1dc4a0)

void seq_l1_update(GuestContext& c, u32 m, f32 dt) {
  GuestFrame frame(c, 16);
  const u32 v = frame.at(0);
  // A member hung on another one gets its pose from that parent, so its position, rotation and
  // mover stand still while its model tracks go on.
  const bool held = (mem_load32(m + SEQL1_FLAGS) & SEQL1F_HELD) != 0;
  if (!held) {
    // The flags are loaded anew for each of the two calls, because the position step may change
    // its mode.
    l1_step_position(c, m, mem_load32(m + SEQL1_FLAGS), dt, v);
    l1_step_rotation(c, m, mem_load32(m + SEQL1_FLAGS), dt, v);
  }
  if (const u32 model = mem_load32(m + SEQL1_MODEL)) l1_step_model(c, m, model, dt, v);
  // The mover runs after the tracks, so it moves towards goals set in this same frame. It takes
  // the time step as a whole number.
  if (!held) seq_mover_update(c, m + SEQL1_MOTION, fpu_cvt_w(dt));
  if (const u32 node = mem_load32(m + SEQL1_EFFECT))
    if (s32(mem_load32(node + SEQL1_EFFECT_SLOT)) >= 0)
      mem_storef(node + SEQL1_NODE_TIMER, fpu_sub(mem_loadf(node + SEQL1_NODE_TIMER), dt));
  for (u32 i = 0; i < SEQL1_ATTACH_COUNT; ++i) {
    const u32 e = m + SEQL1_ATTACH + SEQL1_ATTACH_BYTES * i;
    // An attachment record that releases a world object leaves its entry busy; the entry becomes
    // free here, once the handle no longer resolves.
    if (mem_load32(e + SEQL1A_STATE) == SEQL1A_WORLD &&
        seq_manager_call<u32>(c, L1_MGR_RESOLVE, mem_load32(e + SEQL1A_VALUE)) == 0)
      mem_store32(e + SEQL1A_STATE, SEQL1A_FREE);
  }
}
GUEST_FUNCTION(seq_l1_update, 0x1dbd40)

void seq_l1_seek(GuestContext& c, u32 m) {
  if (mem_load8(m + SEQL1_START_POSE) == 0) return;
  seq_restore_object_pose(c, mem_load32(m + SEQL1_OBJECT), m + SEQL1_START_POS,
                          m + SEQL1_START_ROT, m + SEQL1_START_ITEM);
  // The animation is kept in 16 bits and sign-extended, so a stored 0xffff arrives as -1.
  seq_mover_stop(c, m + SEQL1_MOTION, u32(s32(s16(mem_load16(m + SEQL1_START_ANIM)))),
                 mem_load32(m + SEQL1_START_WORD1), mem_load32(m + SEQL1_START_WORD2), 0, 1, 1.0f);
}
GUEST_FUNCTION(seq_l1_seek, 0x1dc2c0)

}  // namespace guest
