// The model-carrying component of a game object: creation, construction, initialisation from the
// owner's resource holders, and the alternate-layer switch.
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/model_draw/model_draw.h"
#include "guest/platform/cxx.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {

// Allocates a model object on the guest heap, constructs it empty and attaches it to its owner; a
// kind other than 0, or a failed allocation, gives 0. Construction comes before attachment because
// it clears the owner word and stores the table that attachment dispatches through. Initialisation
// later takes the resource holders, builds the texture records, binds the meshes and, when the
// required holders are present, creates one instance that the draw objects of all detail levels
// share. The flag byte ties the parts together: the layer switch at the end consults it before
// telling the current draw object.
u32 model_obj_create(GuestContext& c, u32 kind, u32 owner) {
  if (kind != 0) return 0;
  const u32 obj = heap_alloc(c, MO_BYTES);
  if (obj == 0) return 0;  // nothing is constructed through a failed allocation
  model_obj_ctor(c, obj);
  mo_attach(c, obj, owner);
  return obj;
}
GUEST_FUNCTION(model_obj_create, 0x232e20)

// Its game entry is not known: it answers the class's table from mo_attach.
void model_obj_attach(GuestContext&, u32 obj, u32 owner) { mem_store32(obj + MO_OWNER, owner); }

// The limiter is static, so all models and all slots draw on the same allowance of lines.
void mo_no_model(u32 slot) {
  static host::DiagLimit limit(16);
  if (limit.take())
    host::diag("[model] no model object (the heap gave none): its call +%u is left out\n", slot);
}

void mo_attach(GuestContext& c, u32 model, u32 owner) {
  if (model == 0) {
    mo_no_model(MO_SLOT_ATTACH);
    return;
  }
  const u32 word = mo_vslot(model, MO_SLOT_ATTACH);
  // The host function is called directly only when the object carries this class's own table and
  // no function is registered for the slot's word. An object with another table goes through its
  // own entry.
  if (mem_load32(model + MO_VTABLE) == MO_TABLE && !guest_function_exists(word)) {
    model_obj_attach(c, model, owner);
    return;
  }
  ps2_invoke<void>(c, word, model, owner);
}

u32 model_obj_ctor(GuestContext& c, u32 obj) {
  // The base tables go in first and the class's own replace them, as in a C++ constructor chain.
  // The later stores must win, since mo_attach compares this word with MO_TABLE.
  mem_store32(obj + MO_VTABLE, MO_TABLE_BASE);
  mem_store8(obj + MO_ANIM_STOPPED, 0);
  mem_store32(obj + MO_EVENT_IFACE, MO_IFACE_TABLE_BASE);
  mem_store32(obj + MO_VTABLE, MO_TABLE);
  mem_store32(obj + MO_EVENT_IFACE, MO_IFACE_TABLE);
  mem_store32(obj + MO_CURRENT_ANIM, 0);
  mem_store32(obj + MO_RESERVED_04, 0);
  mat4_identity(c, obj + MO_WORLD);
  for (u32 f : {MO_INSTANCE, MO_CAMERA, MO_WORD_2180}) mem_store32(obj + f, 0);
  mem_store8(obj + MO_BYTE_2184, 0);
  for (u32 f : {MO_OWNER, MO_EVENT_USER_WORD}) mem_store32(obj + f, 0);
  for (u32 i = 0; i < 16; i += 4) mem_store32(obj + MO_ROOT_MOTION + i, 0);
  for (u32 f : {MO_PENDING_YAW, MO_WORD_136, MO_WORD_144, MO_WORD_140}) mem_store32(obj + f, 0);
  mem_storef(obj + MO_RANDOM_PHASE, math_random_float(c));
  // The holders up to the fourth texture holder; the last pair is stored by initialisation.
  for (u32 f = MO_ANIM_HOLDER; f <= MO_TEX_HOLDERS + 12; f += 4) mem_store32(obj + f, 0);
  for (u32 f : {MO_INIT_WORD_124, MO_INIT_WORD_128}) mem_store32(obj + f, 0);
  // The range includes both ends and relies on these fields being consecutive words, so a field
  // placed between them is cleared too.
  for (u32 f = MO_INIT_WORD_1708; f <= MO_LOD_MESH_COUNT; f += 4) mem_store32(obj + f, 0);
  for (u32 f : {MO_LOD_PREV_DISTANCE, MO_LOD_LEVEL, MO_ANIM_DETAIL_INDEX, MO_DRAW_OBJECT})
    mem_store32(obj + f, 0);
  for (u32 i = 0; i < MO_MAX_LOD_MESHES; ++i) {
    mem_store32(obj + MO_LOD_MESH_HOLDERS + 4 * i, 0);
    mem_store32(obj + MO_LOD_DRAW_OBJECTS + 4 * i, 0);
  }
  for (u32 f = MO_MAIN_GROUP_COUNT; f <= MO_DECAL_GROUPS; f += 4) mem_store32(obj + f, 0);
  for (u32 f = MO_TEX_RECORD_COUNT; f < MO_FLAGS; f += 4) mem_store32(obj + f, 0);
  // Each record learns its own position: record 0 holds 0, record 1 holds 1.
  for (u32 k = 0; k < MO_TEX_RECORD_SLOTS; ++k)
    mem_store32(obj + MO_TEX_RECORDS + TEXREC_BYTES * k + TEXREC_INDEX, k);
  for (u32 i = 0; i < MO_LOD_GROUP_LISTS; ++i) {
    mem_store32(obj + MO_LOD_GROUP_COUNTS + 4 * i, 0);
    mem_store32(obj + MO_LOD_GROUPS + 4 * i, 0);
  }
  mem_store32(obj + MO_LOD_GROUPS, 0);
  mem_store32(obj + MO_TEX_RECORD_COUNT, 0);
  u8 f = mem_load8(obj + MO_FLAGS);
  // Flags are edited in place at two widths. The word mask after this byte store covers the same
  // bits, so the animating bit set here lasts only if MOF_KEEP_FIELD includes it.
  f = u8((f & ~MOF_OVERRIDE) | MOF_ANIMATING) & u8(~MOF_ALT_LAYER);
  mem_store8(obj + MO_FLAGS, f);
  mem_store32(obj + MO_FLAGS, mem_load32(obj + MO_FLAGS) & MOF_KEEP_FIELD);
  mem_store8(obj + MO_GROUND_MARK, 0);
  for (u32 w : {MO_PAL_TIME_LEFT, MO_PAL_DURATION, MO_PAL_CYCLE_PERIOD}) mem_store32(obj + w, 0);
  mem_store8(obj + MO_FLAGS,
             mem_load8(obj + MO_FLAGS) & u8(~(MOF_BIT3 | MOF_EXPLICIT_ANIM | MOF_ANIM_FLAG)));
  for (u32 w : {MO_EVENT_OVERRIDE_B, MO_EVENT_OVERRIDE_A, MO_PAL_CYCLE_STEP}) mem_store32(obj + w, 0);
  for (u32 w = MO_ANIM_SET_VALUES; w <= MO_ANIM_SET_INDEX; w += 4) mem_store32(obj + w, 0);
  mem_storef(obj + MO_BOUNDS_PARAM, -1.0f);
  return obj;
}
GUEST_FUNCTION(model_obj_ctor, 0x232eb0)

bool model_obj_complete(u32 obj) {
  // Only the animation, main mesh and first texture holders are required; the other texture, decal
  // and detail mesh holders may be 0.
  return mem_load32(obj + MO_ANIM_HOLDER) != 0 && mem_load32(obj + MO_MESH_HOLDER) != 0 &&
         mem_load32(obj + MO_TEX_HOLDERS) != 0;
}

// Complete holders do not imply an instance, because its allocation can fail, so both are tested.
bool model_obj_ready(u32 obj) { return model_obj_complete(obj) && model_obj_has_instance(obj); }

bool model_obj_has_instance(u32 obj) { return obj != 0 && mem_load32(obj + MO_INSTANCE) != 0; }

void model_obj_init(GuestContext& c, u32 obj, u32 anim_holder, u32 mesh_holder, u32 tex0, u32 tex1,
                    u32 tex2, u32 tex3, u32 tex4) {
  // Arguments 8 to 18 are the caller's outgoing argument words (8 bytes apart).
  const u32 sp = reg_u32(c, R_SP);
  // Argument 8 lies at sp, argument 9 at sp + 8 and argument 18 at sp + 80. The stack pointer is
  // captured before the local frame is taken, so these offsets stay relative to the caller's
  // words.
  auto arg = [sp](u32 n) { return mem_load32(sp + 8 * (n - 8)); };
  mem_store32(obj + MO_ANIM_HOLDER, anim_holder);
  mem_store32(obj + MO_MESH_HOLDER, mesh_holder);
  const u32 tex[MO_TEX_HOLDER_COUNT] = {tex0, tex1, tex2, tex3, tex4, arg(8)};
  for (u32 i = 0; i < MO_TEX_HOLDER_COUNT; ++i) mem_store32(obj + MO_TEX_HOLDERS + 4 * i, tex[i]);
  mem_store32(obj + MO_DECAL_MESH_HOLDER, arg(9));
  mem_store32(obj + MO_INIT_WORD_1708, arg(10));
  for (u32 i = 0; i < 3; ++i) mem_store32(obj + MO_DECAL_TEX_HOLDERS + 4 * i, arg(11 + i));
  mem_store32(obj + MO_INIT_WORD_124, arg(14));
  mem_store32(obj + MO_INIT_WORD_128, arg(15));
  const s32 lod_arg = s32(arg(16));
  const u32 lod_holders = arg(17);
  const u8 draw_byte = u8(arg(18));

  GuestFrame frame(c, 16);
  // Three scratch words carry results from building the texture records to binding the meshes, so
  // those two calls must keep this order.
  const u32 xyz = frame.at(0);
  model_obj_build_tex_records(c, obj, xyz, xyz + 4, xyz + 8);
  // The comparison is signed: 3 stays 3 and 12 becomes MO_MAX_LOD_MESHES, while -1 passes through,
  // copies no holder and yields a level count of 0.
  const s32 n = lod_arg >= 9 ? s32(MO_MAX_LOD_MESHES) : lod_arg;
  mem_store32(obj + MO_LOD_MESH_COUNT, u32(n));
  for (s32 i = 0; i < n; ++i)
    mem_store32(obj + MO_LOD_MESH_HOLDERS + 4 * u32(i), mem_load32(lod_holders + 4 * u32(i)));
  model_obj_bind_meshes(c, obj, mem_load32(xyz), mem_load32(xyz + 4), mem_load32(xyz + 8));

  const bool complete = model_obj_complete(obj);
  // With a required holder missing, no instance or draw object is made, but the level count and
  // the part list are still set below.
  if (complete) {
    // The palettes are sized by the mesh the model draws, the mesh class's query: a holder whose
    // mesh was refused, that holds none or another class's resource is not asked for counts (they
    // would be words of a refused file, or of what lies past a short one). The model then has no
    // palette.
    const bool drawn = mdraw_mesh_taken(mesh_holder) != 0;
    const u32 a = drawn ? cxx_vcall<u32>(c, mesh_holder, MESH_HOLDER_SLOT_VALUE, 0u) : 0;
    const u32 b = drawn ? cxx_vcall<u32>(c, mesh_holder, MESH_HOLDER_SLOT_VALUE, 1u) : 0;
    const u32 inst = heap_alloc(c, MINST_BYTES);
    if (inst != 0) model_instance_init(c, inst, anim_holder, u16(a), u16(b));
    // A failed allocation is stored as 0 as well, which is what model_obj_has_instance tests.
    mem_store32(obj + MO_INSTANCE, inst);
    if (inst != 0) {  // nothing is stored through a failed allocation
      mem_store32(inst + MINST_OWNER, obj);
      // The listener is the event interface inside the object, not the object's start. The zero
      // test keeps a null object null instead of turning it into a small offset.
      mem_store32(inst + MINST_LISTENER, obj == 0 ? 0 : obj + MO_EVENT_IFACE);
    } else {
      // Every user of the instance tests for it: the model is then neither animated, posed nor
      // drawn, and nothing is bound to its bones.
      static host::DiagLimit limit(16);
      if (limit.take())
        host::diag("[model] model object at %08x: no room on the heap for its instance: it is "
                   "not animated, posed or drawn\n",
                   obj);
    }
    const u32 d = heap_alloc(c, MDRAW_BYTES);
    if (d != 0) mdraw_object_init(c, d, obj, mesh_holder, draw_byte);
    // The main mesh's draw object is both entry 0 of the level array and the current one, matching
    // the level of 0 set below.
    mem_store32(obj + MO_LOD_DRAW_OBJECTS, d);
    mem_store32(obj + MO_DRAW_OBJECT, d);
    if (d != 0) mem_store32(d + MDRAW_INSTANCE, inst);
    mem_store32(obj + MO_SECOND_INSTANCE, 0);
    mem_store8(obj + MO_FLAGS, mem_load8(obj + MO_FLAGS) & u8(~MOF_NAMED_PART));
    if (d != 0) mem_store32(d + MDRAW_MORPH, 0);
  }
  // The main mesh counts as level 0, so three detail meshes give four levels, and level 3 takes
  // its mesh from holder 2.
  const s32 levels = s32(mem_load32(obj + MO_LOD_MESH_COUNT)) + 1;
  mem_store32(obj + MO_LOD_COUNT, u32(levels));
  mem_store32(obj + MO_LOD_LEVEL, 0);
  if (complete && levels >= 2) {
    for (s32 level = 1; level < levels; ++level) {
      const u32 d = heap_alloc(c, MDRAW_BYTES);
      if (d != 0)
        mdraw_object_init(c, d, obj, mem_load32(obj + MO_LOD_MESH_HOLDERS + 4 * u32(level - 1)),
                          draw_byte);
      // Stored before the zero test, so a level whose allocation failed holds 0.
      mem_store32(obj + MO_LOD_DRAW_OBJECTS + 4 * u32(level), d);
      if (d == 0) return;  // initialisation ends at the first draw object that cannot be had
      // All levels point at the same instance, so changing level keeps the same source of bone
      // matrices.
      mem_store32(d + MDRAW_INSTANCE, mem_load32(obj + MO_INSTANCE));
    }
  }
  for (u32 i = 0; i < MO_MAX_PARTS; ++i) mem_store32(obj + MO_PARTS + 4 * i, 0);
  mem_store32(obj + MO_PART_COUNT, 0);
  mem_store32(obj + MO_EVENT_OVERRIDE_B, 0);
  mem_store32(obj + MO_EVENT_OVERRIDE_A, 0);
  // Comes last because it notifies the current draw object, which must already be in place; a want
  // of 0 is never refused.
  model_obj_update_flag_bit2(c, obj, 0);
}
GUEST_FUNCTION(model_obj_init, 0x2339f0)

void model_obj_update_flag_bit2(GuestContext& c, u32 obj, u32 want) {
  const u8 flags = mem_load8(obj + MO_FLAGS);
  // This is the first-surface word of texture record 1, the second record.
  const u32 alt_surface = mem_load32(obj + MO_TEX_RECORDS + TEXREC_BYTES + TEXREC_FIRST);
  // Switching on needs both a named part and an alternate surface. A refusal leaves the bit as it
  // was and sends no notice.
  if (want != 0 && (flags & MOF_NAMED_PART) == 0) return;
  if (want != 0 && alt_surface == 0) return;
  mem_store8(obj + MO_FLAGS,
             want != 0 ? u8(flags | MOF_ALT_LAYER) : u8(flags & u8(~MOF_ALT_LAYER)));
  // The draw object is told even when the bit already had the wanted value; without one, only the
  // flag changes.
  const u32 d = mem_load32(obj + MO_DRAW_OBJECT);
  if (d != 0) cxx_vcall<void>(c, d, MDRAW_SLOT_LAYER_CHANGED);
}
GUEST_FUNCTION(model_obj_update_flag_bit2, 0x233e20)

u32 model_obj_has_named_part(GuestContext&, u32 obj) {
  return (mem_load8(obj + MO_FLAGS) & MOF_NAMED_PART) != 0 ? 1 : 0;
}
GUEST_FUNCTION(model_obj_has_named_part, 0x233ec0)

}  // namespace guest
