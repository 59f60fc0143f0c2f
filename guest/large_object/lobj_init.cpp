// Initialisation of a constructed large object: its run-time fields and flags, the model object,
// the target link and parts records, the definition record loaded by name, the keyed resource of
// its kind, the behaviour component and the pad-parameter block and follower of the controlled
// objects.
#include <set>

#include "guest/controlled_objects/controlled_objects.h"
#include "guest/large_object/large_object.h"
#include "guest/large_object/lobj_steering.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/small_systems/named_records.h"
#include "guest/startup/startup.h"
#include "guest/state_handlers/state_handlers.h"
#include "guest/state_handlers/target_queries.h"
#include "guest/system/system.h"
#include "guest/tables/tables.h"
#include "runtime/core/memory.h"
#include "runtime/host/diag.h"

namespace guest {
namespace {

constexpr u32 COMPONENT_BYTES = 264, TARGET_LINK_BYTES = 48, PARAMS_ENTRY = 7;

// The objects whose kind had no resource when they were initialised: the run-time's own note, so
// that no byte a file or a script sets (the passive bit a resume clears) can bring one to life.
struct Unmade {
  u32 epoch = 0;
  std::set<u32> objects;
};
std::set<u32>& unmade() {
  static Unmade u;
  if (u.epoch != guest_memory_epoch) u = Unmade{guest_memory_epoch, {}};
  return u.objects;
}

void zero(u32 o, std::initializer_list<u32> fields) {
  for (u32 f : fields) mem_store32(o + f, 0);
}

}  // namespace

bool lobj_unmade(u32 object) { return unmade().contains(object); }
void lobj_unmade_forget(u32 object) { unmade().erase(object); }

void lobj_init(GuestContext& c, u32 o, u32 kind, s32 key1, s32 key2, u32 name) {
  lobj_unmade_forget(o);
  zero(o, {LO_MODEL_TABLE, LO_COMPONENT});
  lobj_set_bits(o, LO_F488, 0x01);
  zero(o, {LO_RELATED_A, LO_RELATED_B});
  lobj_clear_bits(o, LO_F494, 0x60);
  lobj_clear_bits(o, LO_F488, 0x04);
  lobj_clear_bits(o, LO_F492, 0x40);
  lobj_clear_bits(o, LO_F489, 0x18);
  zero(o, {LO_CONTACT_DATA, LO_KILLER});
  mem_storef(o + LO_HIT_VALUE, namedrec_get_f108(c));
  mem_store32(o + LO_GAUGE, 0);
  lobj_set_bits(o, LO_F495, 0x40);
  zero(o, {LO_REWARD_WORDS, LO_REWARD_WORDS + 4, LO_REWARD_WORDS + 8});
  lobj_set_bits(o, LO_F488, 0x08);
  lobj_set_bits(o, LO_F495, 0x01);
  lobj_clear_bits(o, LO_F488, 0x10);
  lobj_clear_bits(o, LO_F494, 0x01);
  lobj_clear_bits(o, LO_F493, 0x80);
  lobj_clear_bits(o, LO_F488, 0x60);
  lobj_set_bits(o, LO_F494, 0x02);
  zero(o, {LO_MODE_WORD, LO_WORD2020});
  lobj_set_bits(o, LO_F489, 0x04);
  lobj_set_bits(o, LO_F490, 0x01);
  lobj_set_bits(o, LO_F492, 0x80);
  lobj_clear_bits(o, LO_F490, 0xc0);
  lobj_clear_bits(o, LO_F491, 0x01);
  lobj_clear_bits(o, LO_F490, 0x30);
  for (u32 k = 0; k < 24; k += 4) mem_store32(o + LO_IMMUNITY_A + k, 0);
  lobj_clear_bits(o, LO_F489, 0x40);
  lobj_set_bits(o, LO_F493, 0x02);
  lobj_clear_bits(o, LO_F493, 0x04);
  lobj_clear_bits(o, LO_F494, 0x08);
  mem_store32(o + LO_REACTION_MASK, 0);
  lobj_clear_bits(o, LO_F495, 0x92);
  zero(o, {LO_HIT_FLAGS, LO_WORD208, LO_GROUP, LO_WORD252, LO_TARGET_GROUP});
  for (u32 k = 0; k < 32; k += 4) mem_store32(o + 1984 + k, 0);  // +1984 and the velocity
  mem_store32(o + LO_SCRIPT_FLAGS_REQ, 0);
  mem_store32(o + LO_SCRIPT_FLAGS_DONE, 2);
  mem_store32(o + LO_INPUT_HOLDERS, 0);
  lobj_clear_bits(o, LO_F489, 0x80);
  for (u32 k = 0; k < 20; k += 4) mem_store32(o + LO_REACTION_HANDLES + k, 0);
  lobj_clear_bits(o, LO_F490, 0x0e);
  lobj_clear_bits(o, LO_F495, 0x20);
  zero(o, {LO_SECOND_CLOCK, LO_LINKED, LO_MARKER_TIMER, LO_PAIR_COUNT});
  mem_store32(o + LO_ATTACHER_CATEGORY, u32(-1));
  zero(o, {LO_STAGGER, LO_EVENT147, LO_RANK, LO_ATTACH_TIMER, LO_SPAWN_TIMER, LO_OWNER, LO_SWITCH_VALUE});
  mem_store32(o + LO_SWITCH_WORD, 30);
  for (u32 k = 0; k < 16; k += 4) mem_store32(o + LO_SYNCED_POSITION + k, 0);
  zero(o, {LO_WORD2276, LO_F2280, LO_FADE_CLOCK, LO_HIT_IMMUNITY});

  obj_vcall<void>(c, o, LO_SLOT_INIT_264, mem_loadf(LO_INIT_FLOAT));
  const u32 model = model_obj_create(c, kind, o);
  mem_store32(o + LO_MODEL, model);
  // Only kind 0 makes a model object (and only while the heap has room for one); without one the
  // model's own steps are left out.
  if (model != 0) mo_attach(c, model, o);
  static host::DiagLimit no_model(8);
  if (model == 0 && kind == 0 && no_model.take())
    host::diag("[lobj] object at %08x: no room on the heap for its model object\n", o);
  mem_store32(o + LO_RUNNER, 0);
  const u32 link = heap_alloc(c, TARGET_LINK_BYTES);
  mem_store32(o + LO_TARGET_LINK, link);
  if (link != 0) {
    objkind_query_init(c, link, o);
    mem_store32(link, 0);
  }
  objlist_init(c, o + LO_LINKED_LIST, o);
  objlist_free_all(c, o + LO_LINKED_LIST);
  lobj_parts_init(c, o + LO_PARTS, o);
  lobj_events_clear(c, o);
  obj_vcall<void>(c, o, LO_SLOT_INIT_56);
  lobj_load_definition(c, o, name);

  const u32 resource = game_keytable_find(c, LO_RESOURCE_SLOT, key1, key2);
  // Without its kind's resource the object cannot be made: the line says so and the load goes on
  // (the game's own code idles here for ever, which would stop the level's load and the game). It
  // is left a passive object that nothing of the resource reached: its own operation is not told
  // of one, and it has no component, no parameter block and no follower.
  if (resource == 0) {
    log_printf(c, LO_MISSING_RESOURCE_FORMAT, mem_load32(o + LO_NAME));
    unmade().insert(o);
    lobj_set_bits(o, LO_F488, LO_F488_SUSPENDED);
  } else {
    obj_vcall<void>(c, o, LO_SLOT_RESOURCE, resource);
  }
  const bool passive = (mem_load8(o + LO_F488) & LO_F488_SUSPENDED) != 0;
  if (passive && model != 0) mo_vcall<void>(c, model, LO_MODEL_SLOT_PASSIVE);
  if (model != 0) {
    obj_ensure_helpers(c, o);
    model_obj_bind_matrices(c, model, mem_load32(o + GOBJ_XFORM_HELPER));
    model_obj_for_each_anim_entry(c, model);
  } else {
    obj_ensure_helpers(c, o);
  }
  if (passive) return;

  u32 component = heap_alloc(c, COMPONENT_BYTES);
  if (component != 0) bctl_ctor(c, component, o);
  mem_store32(o + LO_COMPONENT, component);
  // A parameters entry whose object is no object the directory made of its id's class gives no
  // text (one line).
  if (const u32 params = table16_find(c, resource, PARAMS_ENTRY);
      keyed_holder_is(params, res_type_class(PARAMS_ENTRY), "lobj", "input parameters")) {
    // Without a component (the heap ran out) the block gets no state table.
    const u32 states = component != 0 ? mem_load32(component + LOC_BLOCK) : 0;
    cobj_input_parse(c, o + LO_PARAMS, params, states);
    cobj_input_set_owner(c, o + LO_PARAMS, o);
  }
  const u32 d = mem_load32(o + LO_DEFINITION);
  const u32 mode = d != 0 && mem_load32(d + LODEF_MODE) == 1 ? 1 : 0;
  lobj_steer_init(c, o + LO_FOLLOWER, o, s32(mode));
}
GUEST_FUNCTION(lobj_init, 0x169ce0)

void lobj_load_definition(GuestContext& c, u32 o, u32 name) {
  if ((mem_load8(o + LO_F488) & LO_F488_SUSPENDED) != 0) return;
  const u32 d = table_find_0_by_name(c, name);
  mem_store32(o + LO_DEFINITION, d);
  // A name with no record loads zeros, and every reader of the definition reads zeros too
  // (lobj_def_word).
  static host::DiagLimit no_definition(8);
  if (d == 0 && no_definition.take())
    host::diag("[lobj] object at %08x: its name finds no definition record: its values are zeros\n", o);
  auto word = [o](u32 f) { return lobj_def_word(o, f); };
  const u32 v = o + LO_VITALITY;
  mem_store32(o + LO_SIDE, word(LODEF_SIDE));
  mem_store32(v + VITAL_HEALTH, word(LODEF_HEALTH));
  mem_store32(v + VITAL_HEALTH_MAX, word(LODEF_HEALTH));
  lobj_vitality_set_mask(c, v, word(LODEF_MASK));
  mem_store32(v + VITAL_COUNTER, word(LODEF_COUNTER));
  mem_store32(v + VITAL_COUNTER_MAX, word(LODEF_COUNTER));
  mem_store32(v + VITAL_WORD44, 0);
  mem_store32(v + VITAL_WORD48, 0);
  const u32 floats[6] = {LODEF_F204, LODEF_F208, LODEF_F212, LODEF_F216, LODEF_F252, LODEF_F232};
  for (u32 k = 0; k < 6; ++k) mem_store32(v + VITAL_FLOATS + 4 * k, word(floats[k]));
  mem_store32(o + LO_DEF20, table_find_20_by_name(c, name));
}
GUEST_FUNCTION(lobj_load_definition, 0x173df0)

void lobj_events_clear(GuestContext&, u32 o) { mem_store32(o + LO_EVENT_COUNT, 0); }
GUEST_FUNCTION(lobj_events_clear, 0x174600)

}  // namespace guest
