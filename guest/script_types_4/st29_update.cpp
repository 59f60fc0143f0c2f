// ScriptType29's per-frame update: when the countdown runs out and no area of the class holds the
// scene lock, one attempt to start a scene of the current group on a random live character in the
// box, placed so that the scene's first point lands on the character. A failed attempt is tried
// again after the retry delay; a started one moves on to the next group, locks the class and
// tells the characters around the chosen one.
#include <array>

#include "guest/large_object/large_object.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
#include "guest/script/script.h"
#include "guest/script_types_4/st29.h"
#include "guest/sequencer/sequencer.h"
#include "guest/startup/startup.h"
#include "guest/state_handlers/state_handlers.h"
#include "guest/world/world.h"

namespace guest {
namespace st29_update_detail {

// Signed remainder as the guest's division leaves it (no trap: by 0 the dividend stays).
s32 st29_rem(s32 a, s32 b) {
  if (b == 0) return a;
  if (b == -1) return 0;
  return a % b;
}

// The live large objects in the area's box that are free for a scene (at most the query's 32).
u32 st29_candidates(GuestContext& c, u32 object, u32 scan, std::array<u32, BSCAN_MAX>& out) {
  const u32 size = object + ST29_SIZE;
  GuestFrame frame(c, 112);
  const u32 box = frame.at(0), half = frame.at(64), point = frame.at(80);
  for (u32 w = 0; w < 64; w += 4) mem_store32(box + w, mem_load32(object + GOBJ_MATRIX + w));
  mat4_pretranslate(c, box, 0.0f, 0.0f, fpu_mul(mem_loadf(size + 8), 0.5f));
  for (u32 k = 0; k < 12; k += 4) mem_storef(half + k, fpu_mul(mem_loadf(size + k), 0.5f));
  u32 hits = mem_load32(scan + BSCAN_COUNT);
  if (hits > BSCAN_MAX) hits = BSCAN_MAX;
  u32 n = 0;
  for (u32 i = 0; i < hits; ++i) {
    const u32 h = mem_load32(scan + BSCAN_OWNERS + 4 * i);
    if (!obj_is_kind_of(c, h, LO_CLASS) || lobj_is_alive(c, h) == 0 ||
        (mem_load8(h + LO_FLAGS) & ST29_CANDIDATE_BUSY) != 0 || lobj_component_code_is14(c, h) != 0)
      continue;
    // The test point is raised by the character's height when it has a definition.
    for (u32 k = 0; k < 16; k += 4) mem_store32(point + k, mem_load32(h + LO_POSITION + k));
    if (const u32 def = mem_load32(h + LO_DEFINITION))
      mem_storef(point + 8, fpu_add(mem_loadf(point + 8), mem_loadf(def + LODEF_HEIGHT)));
    if (point_in_box_margin(c, point, box, half, 0.0f) != 0) out[n++] = h;
  }
  return n;
}

// The scene number of a random choice of the current group; false when the group has none.
bool st29_pick_scene(GuestContext& c, u32 object, s32& scene) {
  const s32 group = s32(mem_load32(object + ST29_GROUP));
  std::array<u32, ST29_CHOICE_COUNT> of_group{};
  u32 m = 0;
  for (u32 i = 0; i < ST29_CHOICE_COUNT; ++i)
    if (s32(mem_load32(object + ST29_CHOICES + ST29_CHOICE_BYTES * i + ST29_CHOICE_GROUP)) == group)
      of_group[m++] = i;
  if (m == 0) return false;
  const u32 k = of_group[u32(st29_rem(rand(c), s32(m)))];
  scene = s32(mem_load32(object + ST29_CHOICES + ST29_CHOICE_BYTES * k + ST29_CHOICE_SCENE));
  return true;
}

}  // namespace st29_update_detail

using namespace st29_update_detail;

void st29_update(GuestContext& c, u32 object, f32 step) {
  // While any area's scene holds the lock nothing counts down.
  if (mem_load8(ST29_LOCK) != 0) return;
  const f32 left = fpu_sub(mem_loadf(object + ST29_COUNTDOWN), step);
  mem_storef(object + ST29_COUNTDOWN, left);
  if (left > 0.0f) return;
  mem_storef(object + ST29_COUNTDOWN, ST29_RETRY_DELAY);
  const s32 groups = s32(mem_load32(object + ST29_GROUP_COUNT));
  if (groups == 0 || seq_many_kind1(c) == 0) return;

  GuestFrame frame(c, BSCAN_BYTES + 128);
  const u32 scan = frame.at(0), request = frame.at(BSCAN_BYTES);
  const u32 size = object + ST29_SIZE;
  for (u32 k = 0; k < 16; k += 4) mem_store32(scan + BSCAN_POINT + k, mem_load32(object + GOBJ_POSITION + k));
  mem_storef(scan + BSCAN_POINT + 8,
             fpu_add(mem_loadf(object + GOBJ_POSITION + 8), fpu_mul(mem_loadf(size + 8), 0.5f)));
  for (u32 k = 0; k < 12; k += 4) mem_storef(scan + BSCAN_HALF + k, fpu_mul(mem_loadf(size + k), 0.5f));
  mem_store32(scan + BSCAN_TURN, mem_load32(object + GOBJ_VECTOR2 + 8));
  mem_store32(scan + BSCAN_MASK, ST29_QUERY_MASK);
  if (pool384_collect_oriented(c, BODY_POOL, scan) == 0) return;

  std::array<u32, BSCAN_MAX> candidates{};
  const u32 n = st29_candidates(c, object, scan, candidates);
  if (n == 0) return;
  const u32 chosen = candidates[u32(st29_rem(rand(c), s32(n)))];
  s32 scene = 0;
  if (!st29_pick_scene(c, object, scene)) return;
  const u32 entry = game_keytable_find(c, ST29_SCENE_TABLE, ST29_SCENE_KEY, scene);
  if (entry == 0) return;
  const u32 record = table16_find(c, entry, ST29_SCENE_PROPERTY);
  if (!keyed_holder_is(record, res_type_class(u32(ST29_SCENE_PROPERTY)), "st29", "scene record"))
    return;
  const u32 data = mem_load32(record + ST29_RECORD_DATA);
  const u32 first = frame.at(BSCAN_BYTES + 112);
  if (seq_find_point(c, data, 0, first) == 0) return;

  // The request: not skippable, no animation reset; placed so the first point meets the
  // character, under the character's name hash.
  const u32 placement = request + SEQREQ_PLACE_MATRIX;
  mat4_identity(c, placement);
  for (u32 k = 0; k < 12; k += 4)
    mem_storef(placement + 48 + k,
               fpu_sub(mem_loadf(chosen + LO_POSITION + k), mem_loadf(first + k)));
  mem_store32(request + SEQREQ_FLAGS, 0);
  mem_store32(request + SEQREQ_SCENE, data);
  mem_store32(request + SEQREQ_OWNER, object);
  mem_store32(request + SEQREQ_TIME_RECORD, 0);
  mem_store32(request + SEQREQ_ID, name_hash_of(c, mem_load32(chosen + LO_NAME)));
  mem_store32(request + SEQREQ_PARENT, 0);
  mem_store32(request + SEQREQ_PLACE_MODE, ST29_START_MODE);
  mem_store32(request + SEQREQ_PLACE_ITEM, mem_load32(chosen + LO_WORLD_ITEM));
  if (seq_scene_setup(c, request) == 0) return;

  obj_vcall<void>(c, chosen, ST29_SLOT_STARTED);
  const s32 next = s32(mem_load32(object + ST29_GROUP) + 1);
  mem_store32(object + ST29_GROUP,
              u32(st29_rem(next, s32(mem_load32(object + ST29_GROUP_COUNT)))));
  mem_store8(ST29_LOCK, 1);
  objkind_table_lookup_apply(c, chosen, ST29_FN_NEARBY, 0, 0, 0, ST29_NEARBY_RADIUS,
                             ST29_NEARBY_HEIGHT);
}
GUEST_FUNCTION(st29_update, 0x2b9c80)

}  // namespace guest
