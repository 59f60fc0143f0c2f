// GameObject464: a drawn part hanging on a point of its owner's model. Once started it breaks
// off with a random velocity and spin, falls, fades out over one second and destroys itself.
#include "guest/draw_methods/draw_items.h"
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_2/link_structure.h"
#include "guest/small_systems/cue_module.h"
#include "guest/sound/sound.h"
#include "guest/startup/startup.h"
#include "guest/world/world_collision.h"

namespace guest {

// A new part begins as FINISHED, so until go464_setup attaches it go464_draw and go464_step return
// at once and go464_start answers 0.
u32 go464_ctor(GuestContext& c, u32 object) {
  obj_constructor(c, object);
  mem_store32(object + GOBJ_VTABLE, GO464_VTABLE);
  draw_item_init(c, object + GO464_ITEM);
  mem_store32(object + GOBJ_DESCRIPTOR, GO464_CLASS);
  mem_store32(object + GO464_STATE, u32(GO464_FINISHED));
  return object;
}
GUEST_FUNCTION(go464_ctor, 0x168030)

// The ninth argument, the sound event id, comes in the caller's first stack slot.
void go464_setup(GuestContext& c, u32 object, u32 owner, s32 id, s32 list, s32 mode, u32 offset,
                 u32 angles, s32 bank) {
  const s32 event = s32(mem_load32(reg_u32(c, R_SP)));
  const u32 entry = game_keytable_find(c, 3, GO464_RESOURCE_KEY, id);
  // No value, or data that is no draw resource the run-time prepared, gives the part no model.
  const u32 value = table16_find(c, entry, GO464_RESOURCE_FIELD_KEY);
  draw_item_set_resource(c, object + GO464_ITEM, draw_res_held(value));
  const u32 name = mem_load32(owner + GOBJ_NAME);
  // The part stores the owner's name word itself, with no copy of the characters, and works out
  // the hash from that same word so that the two fields agree.
  mem_store32(object + GOBJ_NAME, name);
  mem_store32(object + GOBJ_NAME_HASH, name_hash_of(c, name));
  // An owner the heap gave no model object has no node to hang the part from.
  const u32 model = mem_load32(owner + GO464_OWNER_MODEL);
  // A nonzero answer from this slot skips the link to entry 0 of the list, but the rest of the
  // setup still runs and the part ends up ATTACHED either way.
  if (model != 0 && mo_vcall<u32>(c, model, GO464_SLOT_DESTROY) == 0) {
    const u32 node = u32(model_obj_res_list_entry(c, model, list, 0));
    obj_vcall<void>(c, object, GO464_SLOT_LINK_NODE,
                     mem_load32(model + GO464_MODEL_NODE_WORD), node);
  }
  mem_store32(object + GO464_OWNER, owner);
  mem_store32(object + GO464_STATE, u32(GO464_ATTACHED));
  // Full strength: the attached draw multiplies by this, and go464_step overwrites it once the
  // part flies.
  mem_storef(object + GO464_FADE, 1.0f);
  mem_store32(object + GO464_MODE, u32(mode));
  mem_store32(object + GO464_BANK, u32(bank));
  mem_store32(object + GO464_EVENT, u32(event));
  GuestFrame frame(c, 64);
  const u32 local = frame.at(0);
  mat4_identity(c, local);
  const f32 k = f32_from_bits(0x3c8efa35);  // pi / 180
  // The angles come in degrees: 90 turns into about 1.5708 here.
  mat4_prerotate_euler(c, local, fpu_mul(mem_loadf(angles), k), fpu_mul(mem_loadf(angles + 4), k),
                       fpu_mul(mem_loadf(angles + 8), k));
  // Bytes 48 to 59 hold the translation. Writing them after the rotations puts the offset in
  // exactly as given, not turned by the angles.
  for (u32 w = 0; w < 12; w += 4) mem_store32(local + 48 + w, mem_load32(offset + w));
  // Has to precede the read of GOBJ_LINK_HELPER, since the node is reached through that pointer
  // with no null test.
  obj_ensure_helpers(c, object);
  const u32 node = mem_load32(mem_load32(object + GOBJ_LINK_HELPER) + GO464_HELPER_NODE);
  cxx_vcall<void>(c, node, GO464_HELPER_SLOT_SET_OFFSET, local);
}
GUEST_FUNCTION(go464_setup, 0x168080)

// Attached, it takes colour and fade from its owner's component 2 (none: not drawn).
void go464_draw(GuestContext& c, u32 object, u32 type, u32 word, u32 flags, u32 vec) {
  const s32 state = s32(mem_load32(object + GO464_STATE));
  if (state == GO464_ATTACHED) {
    const u32 comp = obj_find_component(c, mem_load32(object + GO464_OWNER), GO464_COMPONENT_KEY);
    if (comp == 0) return;
    for (u32 w = 0; w < 12; w += 4)
      mem_store32(object + GO464_ITEM_COLOUR + w, mem_load32(comp + GO464_COMP_COLOUR + w));
    mem_storef(object + GO464_ITEM_COLOUR + 12, 1.0f);
    // Three factors multiply: component fades of 0.5 and 0.8 with the part's own 1.0 give 0.4.
    mem_storef(object + GO464_ITEM_FADE,
               fpu_mul(fpu_mul(mem_loadf(comp + GO464_COMP_FADE_A), mem_loadf(comp + GO464_COMP_FADE_B)),
                       mem_loadf(object + GO464_FADE)));
    mem_store8(object + GO464_ITEM_BYTE124, mem_load8(comp + GO464_COMP_BYTE68));
    mem_store8(object + GO464_ITEM_BYTE125, mem_load8(comp + GO464_COMP_BYTE69));
  } else if (state == GO464_FLYING) {
    // The owner is no longer read in flight: colour and the two bytes stay as they were last
    // written, and the part's own fade replaces the product used while attached.
    mem_store32(object + GO464_ITEM_FADE, mem_load32(object + GO464_FADE));
  } else {
    return;
  }
  draw_item_submit(c, object + GO464_ITEM, type, object + GOBJ_MATRIX, word, flags, vec, 0);
}
GUEST_FUNCTION(go464_draw, 0x168220)

void go464_step(GuestContext& c, u32 object, f32 dt) {
  const s32 state = s32(mem_load32(object + GO464_STATE));
  if (state == GO464_ATTACHED) {
    // An attached part does not move by itself. In this one mode it signals the owner on each
    // step; leaving ATTACHED is the work of go464_start.
    if (s32(mem_load32(object + GO464_MODE)) != GO464_MODE_SIGNAL) return;
    const u32 owner = mem_load32(object + GO464_OWNER);
    obj_vcall<void>(c, owner, GO464_OWNER_SLOT_SIGNAL, GO464_SIGNAL);
    return;
  }
  if (state != GO464_FLYING) return;
  using namespace coll_vec;
  const f32 t = fpu_add(mem_loadf(object + GO464_TIME), dt);
  mem_storef(object + GO464_TIME, t);
  GuestFrame frame(c, 64);
  const u32 w = frame.at(0);
  for (u32 k = 0; k < 64; k += 4) mem_store32(w + k, mem_load32(object + GOBJ_MATRIX + k));
  // The position moves by the velocity from before this step's fall, which is taken off further
  // down: with a z velocity of 6 and dt = 1/32 the part rises 0.1875, and only then does the
  // velocity drop to 5.
  store(w + 48, add(load(w + 48), scale(load(object + GO464_VELOCITY), dt)));
  mat4_prerotate_axis(c, w, object + GO464_AXIS, fpu_mul(mem_loadf(object + GO464_RATE), dt));
  obj_set_matrix(c, object, w);
  // Fade is what remains of the second: t = 0.25 gives 0.75. The last step can go below zero (t =
  // 1.02 gives -0.02), but it also sets FINISHED, after which go464_draw submits nothing.
  mem_storef(object + GO464_FADE, fpu_sub(1.0f, t));
  if (t < 1.0f) {
    const u32 vz = object + GO464_VELOCITY + 8;
    mem_storef(vz, fpu_sub(mem_loadf(vz), fpu_mul(32.0f, dt)));
  } else {
    // The state changes before the destroy call, and the object is not touched after it.
    mem_store32(object + GO464_STATE, u32(GO464_FINISHED));
    obj_vcall<void>(c, object, GO464_SLOT_DESTROY);
  }
}
GUEST_FUNCTION(go464_step, 0x168330)

u32 go464_start(GuestContext& c, u32 object) {
  // Only an attached part can break off; a second call returns 0 and leaves the running flight as
  // it is.
  if (s32(mem_load32(object + GO464_STATE)) != GO464_ATTACHED) return 0;
  using namespace coll_vec;
  GuestFrame frame(c, 128 + SR_BYTES + 8);
  const u32 identity = frame.at(0), world = frame.at(64), request = frame.at(128);
  mat4_identity(c, identity);
  obj_ensure_helpers(c, object);
  const u32 node = mem_load32(mem_load32(object + GOBJ_LINK_HELPER) + GO464_HELPER_NODE);
  // The world matrix must be copied out before the node's offset is reset to identity. It is then
  // set on the object itself, so the flight begins at the pose the part had on the model.
  for (u32 k = 0; k < 64; k += 4) mem_store32(world + k, mem_load32(node + GO464_NODE_MATRIX + k));
  cxx_vcall<void>(c, node, GO464_HELPER_SLOT_SET_OFFSET, identity);
  obj_vcall<void>(c, object, GO464_SLOT_NOTIFY, 0u);
  obj_set_matrix(c, object, world);
  mem_store32(object + GO464_STATE, u32(GO464_FLYING));
  mem_storef(object + GO464_TIME, 0.0f);
  // Separate variables fix the order of the draws: the first goes to z, the second to y and the
  // third to x. Another order would give a different flight for the same random sequence.
  const f32 r1 = math_random_float(c), r2 = math_random_float(c), r3 = math_random_float(c);
  auto twice_less_one = [](f32 r) { return fpu_sub(fpu_mul(2.0f, r), 1.0f); };
  // Three draws of 0.5 give (0, 0, 2), scaled by 6 to a velocity of (0, 0, 12); the fall of 32 per
  // second brings z to about -20 by the end.
  const V3 v{twice_less_one(r3), twice_less_one(r2), fpu_add(1.0f, fpu_mul(2.0f, r1))};
  store4(object + GO464_VELOCITY, scale(v, 6.0f), 0.0f);
  const f32 r4 = math_random_float(c);
  // A rate per second: go464_step multiplies it by dt to get the turn of each step.
  mem_storef(object + GO464_RATE, fpu_mul(f32_from_bits(0x41490fdb), r4));
  const f32 r5 = math_random_float(c), r6 = math_random_float(c), r7 = math_random_float(c);
  const V3 axis{twice_less_one(r7), twice_less_one(r6), twice_less_one(r5)};
  const f32 len = length(axis);
  store4(object + GO464_AXIS, {fpu_div(axis.x, len), fpu_div(axis.y, len), fpu_div(axis.z, len)}, 0.0f);
  const s32 bank = s32(mem_load32(object + GO464_BANK)), event = s32(mem_load32(object + GO464_EVENT));
  // A -1 in either word means no sound; the part flies all the same.
  if (bank != -1 && event != -1) {
    for (u32 k = 0; k < 16; k += 4) mem_store32(request + k, mem_load32(object + GOBJ_POSITION + k));
    mem_store32(request + SR_PARAM, 0);
    mem_storef(request + SR_VOLUME_L, 0.0f);  // 0 dB, for an event that is not positional
    mem_storef(request + SR_VOLUME_R, 0.0f);
    mem_store32(request + SR_BANK, u32(bank));
    mem_store32(request + SR_EVENT, u32(event));
    mem_store8(request + SR_POSITIONAL, 1);
    sound_play(c, request);
  }
  // The cue is requested for the owner, not for the part, whether or not a sound was played.
  cue_request(c, mem_load32(object + GO464_OWNER), GO464_CUE);
  return 1;
}
GUEST_FUNCTION(go464_start, 0x168470)

void clear_words_4_8(GuestContext&, u32 record) {
  mem_store32(record + 4, 0);
  mem_store32(record + 8, 0);
}
GUEST_FUNCTION(clear_words_4_8, 0x1686e0)

}  // namespace guest
