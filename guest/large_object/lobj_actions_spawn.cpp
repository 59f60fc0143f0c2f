// A large object spawns kind objects from its definition records: the spawn may need the
// object's permission (and then sets its range), leaves an attach point along the aim matrix
// (towards the current target) or the object's heading, and takes its scale and extra value from
// the attach slot.
#include "guest/game_state/game_state.h"
#include "guest/kind_objects/kind_objects.h"
#include "guest/large_object/lobj_actions.h"
#include "guest/large_object/lobj_commands.h"
#include "guest/large_object/lobj_natives.h"
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
#include "guest/script/script.h"
#include "guest/small_systems/named_records.h"

namespace guest {
namespace {

// A spawn passes through four stages: choosing the definition, deciding whether it may go ahead,
// building the start matrix, and reading scale and extra value before the object is created. The
// attach id serves twice, as the bone of the aim matrix and as the id looked up among the
// attachment slots. The target is asked from the class afresh at each use, so nothing here stores
// it.
constexpr u32 LOSPAWN_MODEL_SLOT_BUSY = 8;

u32 spawn_target(GuestContext& c, u32 o) { return obj_vcall<u32>(c, o, LOACT_SLOT_TARGET); }

}  // namespace

u32 lobj_find_attach_slot(GuestContext& c, u32 o, u32 id) {
  // The id is compared with the first entry of the model's resource list that the slot names. The
  // first matching slot wins; without a model or a match the result is 0.
  for (u32 i = 0; i < LO_ATTACHMENT_COUNT; ++i) {
    const u32 r = mem_load32(o + LO_ATTACHMENTS + 4 * i);
    const u32 model = mem_load32(o + LO_MODEL);
    if (r != 0 && model != 0 &&
        u32(model_obj_res_list_entry(c, model, mem_load32(r + LOSPAWN_SLOT_LIST), 0)) == id)
      return r;
  }
  return 0;
}
GUEST_FUNCTION(lobj_find_attach_slot, 0x178b40)

// Rows: x = normalise(d x up), the direction d, z = normalise(x x d); the origin is the bone's
// world position moved ahead along d.
void lobj_aim_matrix(GuestContext& c, u32 out, u32 o, u32 bone) {
  using namespace vu0;
  GuestFrame frame(c, 128);
  const u32 m = frame.at(0), rows = frame.at(64);
  mat4_identity(c, m);
  // The model must exist here; the spawn checks that before it asks for this matrix.
  const u32 b = model_obj_bone_matrix(c, mem_load32(o + LO_MODEL), bone);
  lqc2(c, 1, o + LO_MATRIX);
  lqc2(c, 2, o + LO_MATRIX + 16);
  lqc2(c, 3, o + LO_MATRIX + 32);
  lqc2(c, 4, o + LO_MATRIX + 48);
  lqc2(c, 5, b + 48);
  // Takes the bone's position through the object's matrix into world space; vf0.w is 1, which adds
  // the object's translation.
  vmulabc(c, XYZW, 1, 5, BX);
  vmaddabc(c, XYZW, 2, 5, BY);
  vmaddabc(c, XYZW, 3, 5, BZ);
  vmaddbc(c, XYZW, 6, 4, 0, BW);  // vf6 = P
  // P is kept in memory because the calls that follow may change the vector registers; it is
  // loaded again for the subtraction and copied into the matrix later.
  sqc2(c, 6, rows + 48);
  if (spawn_target(c, o) == 0) {
    lqc2(c, 7, o + LO_MATRIX + 16);
  } else {
    lobj_target_point(c, spawn_target(c, o), rows);
    lqc2(c, 8, rows);
    lqc2(c, 6, rows + 48);
    // The direction is bone minus target. With the bone at (10, 0, 5) and the target at (4, 0, 5),
    // d becomes (1, 0, 0), the x row (0, -1, 0) and the z row (0, 0, 1). Without a target the
    // object's own second row is d.
    vsub(c, XYZW, 7, 6, 8);
  }
  normalize_xyz(c, 7, 9);
  const f32 up[4] = {0.0f, 0.0f, 1.0f, 0.0f};
  mem_store128(rows, up);
  lqc2(c, 10, rows);
  cross(c, 11, 7, 10);
  normalize_xyz(c, 11, 9);
  cross(c, 12, 11, 7);
  normalize_xyz(c, 12, 9);
  sqc2(c, 11, rows);
  sqc2(c, 7, rows + 16);
  sqc2(c, 12, rows + 32);
  mat4_set_axes(c, m, rows, rows + 16, rows + 32);
  // Three words only, so the identity's w of 1 stays in place.
  for (u32 k = 0; k < 12; k += 4) mem_store32(m + 48 + k, mem_load32(rows + 48 + k));
  mat4_pretranslate(c, m, 0.0f, LOSPAWN_AIM_AHEAD, 0.0f);
  for (u32 k = 0; k < 64; k += 4) mem_store32(out + k, mem_load32(m + k));
}
GUEST_FUNCTION(lobj_aim_matrix, 0x17a4c0)

void lobj_spawn_kind_object(GuestContext& c, u32 o, u32 definition, u32 attach_id) {
  // The class may swap the definition by its id; 0 keeps the one passed in.
  u32 r = obj_vcall<u32>(c, o, LOACT_SLOT_DEF_OVERRIDE, mem_load32(definition + LOSPAWN_DEF_ID));
  if (r == 0) r = definition;
  bool go = true;
  if (r != 0 && mem_load32(r + LOSPAWN_DEF_NEEDS_PERMIT) != 0) {
    const u8 permit = u8(obj_vcall<u32>(c, o, LOACT_SLOT_SPAWN_PERMIT,
                                         mem_load32(o + LOACT_SPAWN_PERMIT_ARG)));
    if (permit == 0) {
      go = false;
    } else {
      // Set only when permission is given; a refusal leaves the former range. With a first factor
      // of 1.5 and a second of 0.5 the result is 2000 * 1.5 * 0.5 = 1500.
      mem_storef(o + LOACT_SPAWN_RANGE, LOSPAWN_RANGE);
      const u32 named = namedrec_table_get(c);
      if (named != 0)
        mem_storef(o + LOACT_SPAWN_RANGE,
                   fpu_mul(mem_loadf(o + LOACT_SPAWN_RANGE), mem_loadf(named + LOSPAWN_NAMED_FACTOR)));
      if (obj_vcall<u32>(c, o, LOACT_SLOT_SECOND_RANGE) != 0 && named != 0)
        mem_storef(o + LOACT_SPAWN_RANGE,
                   fpu_mul(mem_loadf(o + LOACT_SPAWN_RANGE), mem_loadf(named + LOSPAWN_NAMED_SECOND)));
    }
  }
  const u32 profile = mem_load32(state_get_profile(c, 0));
  // These profile tests can only turn a refusal into a go-ahead, never the reverse, and they do
  // not touch the range.
  if (profile == LOSPAWN_PROFILE_OPEN) go = true;
  if (profile == LOSPAWN_PROFILE_NAMED) {
    const u32 named = namedrec_table_get(c);
    if (named != 0 && strcmp(c, named + LOSPAWN_NAMED_NAME, LOSPAWN_PROFILE_NAME) == 0) go = true;
  }
  if (!go) return;
  GuestFrame frame(c, 64);
  const u32 s = frame.at(0);
  const u32 model = mem_load32(o + LO_MODEL);  // 0: the heap gave none, as if busy
  if (model != 0 && mo_vcall<u32>(c, model, LOSPAWN_MODEL_SLOT_BUSY) == 0) {
    lobj_aim_matrix(c, s, o, attach_id);
  } else {
    mat4_identity(c, s);
    mat4_rotate_euler(c, s, 0.0f, 0.0f, mem_loadf(o + LOACT_HEADING));
    for (u32 k = 0; k < 12; k += 4) mem_store32(s + 48 + k, mem_load32(o + LO_POSITION + k));
  }
  f32 scale = 1.0f;
  u32 extra = 0;
  // Attached parts take precedence: the first part gives the extra value and the scale stays 1.
  // Only without parts is the attach slot searched, and each of its two records may be absent,
  // leaving the default.
  if ((mem_load8(o + LO_F491) & LO_F491_PARTS_MASK) != 0) {
    extra = mem_load32(mem_load32(o + LO_ATTACHED_PARTS) + LOSPAWN_PART_VALUE);
  } else if (const u32 slot = lobj_find_attach_slot(c, o, attach_id)) {
    if (const u32 table = mem_load32(slot + LOSPAWN_SLOT_TABLE)) extra = table16_find(c, table, LOSPAWN_TABLE_KEY);
    if (const u32 sub = mem_load32(slot + LOSPAWN_SLOT_SCALE_RECORD)) scale = mem_loadf(sub + LOSPAWN_SCALE);
  }
  const u32 target = spawn_target(c, o);
  kobj_create(c, o, s, target, r, extra, -1, -1, 0u, scale, -1.0f, -1.0f, 0.0f, 0.0f, 0.0f);
  // The timer restarts from the object's own definition, not the spawned one, and without looking
  // at what the creation returned.
  if (const u32 def = mem_load32(o + LO_DEFINITION))
    mem_store32(o + LO_SPAWN_TIMER, mem_load32(def + LOSPAWN_DEF_TIMER));
}
GUEST_FUNCTION(lobj_spawn_kind_object, 0x17a1f0)

}  // namespace guest
