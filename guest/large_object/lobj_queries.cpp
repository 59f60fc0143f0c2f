// What the game asks of a large object: is it alive, which state kinds its two machines are in,
// the parameters of the component's current state, its frame as a matrix, its side value and
// rank; and the small operations that restore it and set single fields.
#include "guest/large_object/large_object.h"
#include "guest/script/script.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/small_systems/cue_module.h"
#include "guest/small_systems/named_records.h"
#include "guest/state_handlers/state_handlers.h"

namespace guest {
namespace {

// Most queries here look at one of two state machines: the runner's or the component's. Each has a
// current state with a kind, and a missing machine or state reads as kind 0. The component's state
// also holds an index into a table of data entries; the value, target and matrix queries read that
// entry, and lobj_component_state_override rewrites it. Restoring works on the vitality block, the
// attachments and the effects named by the definition, and the rank lookup compares the object's
// level with the definition's thresholds.
constexpr u32 KIND_DEAD_A = 13, KIND_DEAD_B = 14, KIND_OVERRIDE_A = 21, KIND_OVERRIDE_B = 22;
constexpr u32 CUE_RESTORED = 31, RANK_STEPS = 5;

bool component_driven(GuestContext& c, u32 o) {
  return obj_vcall<u32>(c, o, LO_SLOT_COMPONENT_DRIVEN) != 0;
}

// The data entry of the component's current state, when the object takes its parameters from a
// state of kind 21 or 22; else 0.
u32 override_entry(GuestContext& c, u32 o, u32* kind = nullptr) {
  // The kind is written out only after both tests pass, so a caller that wants it must give it a
  // start value and look at the result first.
  if (!component_driven(c, o)) return 0;
  const u32 k = lobj_component_code(c, o);
  if (k != KIND_OVERRIDE_A && k != KIND_OVERRIDE_B) return 0;
  if (kind != nullptr) *kind = k;
  return lobj_component_entry(o);
}

// Restarts a component's machine at its first state.
void restart_machine(GuestContext& c, u32 component) {
  const u32 part = component + LOC_RUNNER_PART;
  // Three loads deep: the component's owner record, its list of states, and the first word of that
  // list.
  const u32 first = mem_load32(mem_load32(mem_load32(component + LOC_OWNER_RECORD) + LOC_OWNER_STATES));
  cxx_vcall<void>(c, part, LORUNNER_SLOT_START, first);
  cxx_vcall<void>(c, part, LORUNNER_SLOT_SET, 0u);
}

}  // namespace

// Without a component (the heap gave none) or its state there is no entry.
u32 lobj_component_entry(u32 o) {
  const u32 component = mem_load32(o + LO_COMPONENT);
  const u32 state = component != 0 ? mem_load32(component + LOC_STATE) : 0;
  if (state == 0) return 0;
  // The index counts words: a state with index 3 takes the entry pointer at byte 12 of the table.
  return mem_load32(mem_load32(component + LOC_ENTRIES) + 4 * mem_load32(state + LOSTATE_INDEX));
}

// ---- restore and small methods ----

void lobj_restore(GuestContext& c, u32 o) {
  const f32 f = namedrec_get_f120(c);
  obj_vcall<void>(c, o, LO_SLOT_RESTORE, f);
  const u32 v = o + LO_VITALITY;
  // Health and counter return to their maxima, whatever was left of them, and the level goes to 0.
  mem_store32(v + VITAL_HEALTH, mem_load32(v + VITAL_HEALTH_MAX));
  mem_store32(v + VITAL_COUNTER, mem_load32(v + VITAL_COUNTER_MAX));
  lobj_level_set(c, v, 0.0f);
  cue_request(c, o, CUE_RESTORED);
  for (u32 k = 0; k < LO_ATTACHMENT_COUNT; ++k)
    if (const u32 a = mem_load32(o + LO_ATTACHMENTS + 4 * k)) st14_set_word432(c, a, 1);
  // An object without a definition has no effects to restore.
  const u32 d = mem_load32(o + LO_DEFINITION);
  if (d == 0) return;
  auto create = [&](u32 id) {
    return u32(handle_create(c, s32(id), o + LO_POSITION, o + LO_ROTATION, mem_load32(o + LO_WORLD_ITEM), 0, -1.0f));
  };
  // An effect that is still held is kept; a new one is made only for an empty field whose
  // definition names an id.
  if (mem_load32(o + LO_EFFECT_A) == 0 && mem_load32(d + LODEF_EFFECT_A) != 0)
    mem_store32(o + LO_EFFECT_A, create(mem_load32(d + LODEF_EFFECT_A)));
  if (mem_load32(o + LO_EFFECT_B) == 0 && mem_load32(d + LODEF_EFFECT_B) != 0) {
    mem_store32(o + LO_EFFECT_B, create(mem_load32(d + LODEF_EFFECT_B)));
    // Runs only for an effect made just now, which has yet to be attached to its place on the
    // model.
    const s32 e = model_obj_res_list_entry(c, mem_load32(o + LO_MODEL), LO_PART_MODEL_LIST, 0);
    if (e != 0) {
      // The handle may resolve to no object, and then there is nothing to attach.
      if (const u32 x = handle_get_object(c, s32(mem_load32(o + LO_EFFECT_B))))
        obj_vcall<void>(c, x, EOBJ_SLOT_ATTACH, o, u32(e));
    }
  }
}
GUEST_FUNCTION(lobj_restore, 0x1760f0)

u32 lobj_rank_lookup(GuestContext&, u32 o, u32 bonus, u32 rank_out, u32 value_out) {
  const s32 level = s32(mem_load32(o + LO_RANK));
  const u32 d = mem_load32(o + LO_DEFINITION);
  // Only the low byte of the bonus counts, so 0x100 is the same as no bonus.
  const u32 b = bonus & 0xff;
  // Level 0 is answered before the definition is read; any other level needs a definition.
  if (level == 0) {
    mem_store32(rank_out, 0);
    mem_store32(value_out, 0);
    return 0;
  }
  u32 last = 0;
  for (u32 i = 0; i < RANK_STEPS; ++i) {
    const s32 h = s32(mem_load32(d + LODEF_THRESHOLDS + 4 * i));
    // The first threshold that reaches the level decides. With thresholds 10, 20, 30, 0, 0 a level
    // of 15 passes 10 and stops at 20: rank 2, the value at index 1, result 0.
    if (h >= level) {
      mem_store32(rank_out, i + 1);
      mem_store32(value_out, b == 0 ? mem_load32(d + LODEF_RANK_VALUES + 4 * i) : 0);
      return 0;
    }
    // Remembers the last threshold in use, so trailing zeros do not raise the rank.
    if (h > 0) last = i + 1;
  }
  // The level is above all thresholds. With 10, 20, 30, 0, 0 and level 35, last is 3: without a
  // bonus the rank is 3 and the value comes from index 3; a bonus of 2 gives rank 5 and value 0.
  // When all five are in use the index is 5, so the value table needs six words.
  mem_store32(rank_out, last + b);
  mem_store32(value_out, b == 0 ? mem_load32(d + LODEF_RANK_VALUES + 4 * last) : 0);
  return 1;
}
GUEST_FUNCTION(lobj_rank_lookup, 0x176030)

void lobj_set_attachment_timer(GuestContext&, u32 o, f32 value) { mem_storef(o + LO_ATTACH_TIMER, value); }
GUEST_FUNCTION(lobj_set_attachment_timer, 0x176260)

void lobj_copy_def_f472(GuestContext&, u32 o) {
  const u32 d = mem_load32(o + LO_DEFINITION);
  // -1 stands for an object without a definition.
  mem_storef(o + LO_DEF_F472, d != 0 ? mem_loadf(d + LODEF_F472) : -1.0f);
}
GUEST_FUNCTION(lobj_copy_def_f472, 0x176300)

void lobj_set_flag488_bit2(GuestContext&, u32 o) { mem_store8(o + LO_F488, mem_load8(o + LO_F488) | 0x04); }
GUEST_FUNCTION(lobj_set_flag488_bit2, 0x177550)

// ---- state and component queries ----

u32 lobj_is_alive(GuestContext&, u32 o) {
  // The comparison is signed, so health below zero counts as dead too.
  const bool healthy = s32(mem_load32(o + LO_VITALITY + VITAL_HEALTH)) > 0;
  const u32 runner = mem_load32(o + LO_RUNNER);
  if (runner == 0) return healthy ? 1 : 0;
  const u32 state = mem_load32(runner + LORUNNER_STATE);
  const u32 kind = state != 0 ? mem_load32(state + LOSTATE_KIND) : 0;
  // The state can overrule health: with 50 health left and a runner in kind 13 or 14 the answer is
  // still 0. Without a runner health alone decides.
  const bool dead = state != 0 && (kind == KIND_DEAD_A || kind == KIND_DEAD_B);
  return healthy && !dead ? 1 : 0;
}
GUEST_FUNCTION(lobj_is_alive, 0x174890)

// No current state, as of a machine not started yet or one in no state, has no code either.
u32 lobj_get_state_code(GuestContext&, u32 o) {
  const u32 runner = mem_load32(o + LO_RUNNER);
  const u32 state = runner != 0 ? mem_load32(runner + LORUNNER_STATE) : 0;
  return state != 0 ? mem_load32(state + LOSTATE_KIND) : 0;
}
GUEST_FUNCTION(lobj_get_state_code, 0x176010)

// Without a component (the heap gave none) or its state, the code of no state: 0.
u32 lobj_component_code(GuestContext&, u32 o) {
  const u32 component = mem_load32(o + LO_COMPONENT);
  const u32 state = component != 0 ? mem_load32(component + LOC_STATE) : 0;
  return state != 0 ? mem_load32(state + LOSTATE_KIND) : 0;
}
GUEST_FUNCTION(lobj_component_code, 0x176000)

u32 lobj_component_code_is14(GuestContext& c, u32 o) {
  const u32 component = mem_load32(o + LO_COMPONENT);
  if (component == 0 || mem_load32(component + LOC_STATE) == 0) return 0;
  return lobj_component_code(c, o) == KIND_DEAD_B ? 1 : 0;
}
GUEST_FUNCTION(lobj_component_code_is14, 0x175e50)

void lobj_component_notify14(GuestContext& c, u32 o) {
  if (lobj_component_code_is14(c, o) == 0) return;
  const u32 model = mem_load32(o + LO_MODEL);  // 0: the heap gave none, no partner
  // Read before any machine is restarted, so the restart cannot change which partner is meant.
  const u32 partner = model != 0 ? mem_load32(model + MO_WORD_2180) : 0;
  if (const u32 component = mem_load32(o + LO_COMPONENT)) restart_machine(c, component);
  if (partner != 0)
    if (const u32 component = mem_load32(partner + LO_COMPONENT)) restart_machine(c, component);
}
GUEST_FUNCTION(lobj_component_notify14, 0x175ea0)

u32 lobj_component_code_is21or22(GuestContext& c, u32 o) {
  // Does not ask whether the object is component driven, as override_entry does. It can therefore
  // answer 1 while the value and target queries return 0.
  if (mem_load32(o + LO_COMPONENT) == 0) return 0;
  const u32 k = lobj_component_code(c, o);
  return k == KIND_OVERRIDE_A || k == KIND_OVERRIDE_B ? 1 : 0;
}
GUEST_FUNCTION(lobj_component_code_is21or22, 0x172a70)

void lobj_component_state_override(GuestContext& c, u32 o, u32 target, u32 flag, f32 value) {
  u32 kind = 0;
  const u32 s = override_entry(c, o, &kind);
  if (s == 0) return;
  // The two kinds keep their saved block at different places in the entry; the layout is the same:
  // flag byte, a cleared word, old target, old value.
  const u32 at = kind == KIND_OVERRIDE_A ? LOENTRY_OVERRIDE21 : LOENTRY_OVERRIDE22;
  mem_store8(s + at, u8(flag));
  mem_store32(s + at + 4, 0);
  // The old target and value must be saved before they are replaced below. A second override in
  // the same state saves the first one's values over the originals.
  mem_store32(s + at + 8, mem_load32(s + LOENTRY_TARGET));
  mem_store32(s + at + 12, mem_load32(s + LOENTRY_VALUE));
  mem_store32(s + LOENTRY_TARGET, target);
  mem_storef(s + LOENTRY_VALUE, value);
}
GUEST_FUNCTION(lobj_component_state_override, 0x172ac0)

f32 lobj_component_state_value(GuestContext& c, u32 o) {
  const u32 s = override_entry(c, o);
  // A result of 0 may be the stored value or mean that no override state is current.
  return s != 0 ? mem_loadf(s + LOENTRY_VALUE) : 0.0f;
}
GUEST_FUNCTION(lobj_component_state_value, 0x172bb0)

u32 lobj_component_state_target(GuestContext& c, u32 o) {
  const u32 s = override_entry(c, o);
  return s != 0 ? mem_load32(s + LOENTRY_TARGET) : 0;
}
GUEST_FUNCTION(lobj_component_state_target, 0x172c50)

void lobj_component_set_value(GuestContext& c, u32 o, u32 value) {
  if (const u32 component = mem_load32(o + LO_COMPONENT)) bctl_set_order(c, component, value);
}
GUEST_FUNCTION(lobj_component_set_value, 0x173dc0)

u32 lobj_get_target_object(GuestContext&, u32 o) {
  const u32 link = mem_load32(o + LO_TARGET_LINK);
  return link != 0 ? mem_load32(link + LO_TARGET_LINK_OBJECT) : 0;
}
GUEST_FUNCTION(lobj_get_target_object, 0x1737e0)

// ---- matrices and definition values ----

void lobj_get_world_matrix(GuestContext& c, u32 out, u32 o) {
  const u32 model = mem_load32(o + LO_MODEL);
  GuestFrame frame(c, 64);
  const u32 l = frame.at(0);
  // Two sources for the frame: point 0 of the model carried into the world by the object's matrix,
  // or the model's bone state copied as it stands.
  if (model_obj_anim_index_word20(c, model) == 0) {
    lobj_bone_world_matrix(c, l, o, 0);
  } else {
    const u32 state = model_obj_bone_state(c, model, 0);
    for (u32 k = 0; k < 64; k += 4) mem_store32(l + k, mem_load32(state + k));
  }
  const u32 d = mem_load32(o + LO_DEFINITION);
  const f32 off = d != 0 ? mem_loadf(d + LODEF_HEIGHT_OFFSET) : 0.0f;
  // Byte 56 is the third component of the translation: a value of 2.0 with an offset of 0.5
  // becomes 2.5. The sum is made in the local copy, so the model's own matrix is not altered.
  mem_storef(l + 56, fpu_add(mem_loadf(l + 56), off));
  for (u32 k = 0; k < 64; k += 4) mem_store32(out + k, mem_load32(l + k));
}
GUEST_FUNCTION(lobj_get_world_matrix, 0x16c9c0, 0x16c8c0)

// The point's matrix in the model, carried into the world by the object's matrix.
void lobj_bone_world_matrix(GuestContext& c, u32 out, u32 o, s32 point) {
  const u32 bone = model_obj_bone_matrix(c, mem_load32(o + LO_MODEL), u32(point));
  // Copied first because the multiplication overwrites its left operand, and the model's matrix
  // has to stay as it is.
  for (u32 k = 0; k < 64; k += 4) mem_store32(out + k, mem_load32(bone + k));
  mat4_mul_inplace(c, out, o + LO_MATRIX);
}

void lobj_get_component_matrix(GuestContext& c, u32 o, u32 out) {
  // An object that its component does not drive answers with its own world matrix.
  if (!component_driven(c, o)) {
    for (u32 k = 0; k < 64; k += 4) mem_store32(out + k, mem_load32(o + LO_MATRIX + k));
    return;
  }
  // Any state's entry serves here, not just that of kinds 21 and 22.
  const u32 s = lobj_component_entry(o);
  // The three axes lie 16 bytes apart in the entry; the origin is then written as the translation.
  mat4_set_axes(c, out, s + LOENTRY_AXES, s + LOENTRY_AXES + 16, s + LOENTRY_AXES + 32);
  for (u32 k = 0; k < 12; k += 4) mem_store32(out + 48 + k, mem_load32(s + LOENTRY_ORIGIN + k));
}
GUEST_FUNCTION(lobj_get_component_matrix, 0x174c30)

u32 lobj_get_def184(GuestContext&, u32 o) { return lobj_def_word(o, LODEF_SIDE); }
GUEST_FUNCTION(lobj_get_def184, 0x16c8b0)

}  // namespace guest
