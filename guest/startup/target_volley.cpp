// The target search and the volley launch that attachment classes use: collision bodies in a
// sector in front of the launcher, filtered by the launcher and sorted by distance, then a fan
// of kind objects, each aimed at one of the nearest targets in turn and followed by a sound.
#include <algorithm>
#include <array>

#include "guest/kind_objects/kind_objects.h"
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "guest/startup/attacher_tasks_private.h"
#include "guest/tables/tables.h"
#include "guest/world/world.h"

namespace guest {

using namespace startup;

namespace target_volley_detail {

// The cylinder scan's masks (its record: the ObjKindScan, OKS_* of world.h).
constexpr u32 SQ_MASK_BODIES = 0x204, SQ_MASK_ACTIVE_PLAYER = 8;
constexpr u32 TV_MAX_HITS = 32;  // the collector's limit and the sort's array

// The launcher's virtual slots (table at +24): accept a candidate, the object ranked first.
constexpr u32 TV_LAUNCHER_ACCEPT = 132, TV_LAUNCHER_PREFERRED = 196;

// Volley record (table category 8) and the launch matrix's translation row.
constexpr u32 VOLLEY_CATEGORY = 8;
constexpr u32 VOLLEY_BANK = 12, VOLLEY_LAUNCH_EVENT = 28, VOLLEY_SHOT_EVENT = 32,
              VOLLEY_PROJECTILE = 76;
constexpr u32 TV_MAT_TRANSLATION = 48;

constexpr u32 TV_DEG_TO_RAD = 0x3c8efa35;      // f32 pi / 180
constexpr u32 TV_FAN_HALF_ANGLE = 0x3ec90fdb;  // f32 pi / 8

// |object position - point| through VU0: difference, squares, the three-lane sum through the
// accumulator with (1, 1, 1, 1), square root.
f32 tv_distance(GuestContext& c, u32 position, u32 point) {
  using namespace vu0;
  lqc2(c, 1, position);
  lqc2(c, 2, point);
  vsub(c, XYZ, 3, 1, 2);
  vmul(c, XYZ, 3, 3, 3);
  vmaxbc(c, XYZW, 4, 0, 0, BW);
  vaddabc(c, X, 3, 3, BY);
  vmaddbc(c, X, 3, 4, 3, BZ);
  vsqrt(c, 3, BX);
  vwaitq(c);
  return q(c);
}

inline u32 tv_hit(u32 query, s32 i) { return query + OKS_OBJECTS + 4 * u32(i); }

}  // namespace target_volley_detail

using namespace target_volley_detail;

// An exchange sort: ascending, ties never swapped, the preferred object counted at distance 0.
// The distances live in a 32-entry array, so at most 32 objects take part.
void game_sort_by_distance(GuestContext& c, u32 point, s32 n, u32 objects, u32 preferred) {
  const s32 count = std::min(n, s32(TV_MAX_HITS));
  std::array<f32, TV_MAX_HITS> d{};
  for (s32 i = 0; i < count; ++i) {
    const u32 object = mem_load32(objects + 4 * u32(i));
    d[i] = object == preferred ? 0.0f : tv_distance(c, object + GOBJ_POSITION, point);
  }
  for (s32 i = 0; i < count - 1; ++i) {
    for (s32 j = i + 1; j < count; ++j) {
      if (!(d[j] < d[i])) continue;
      std::swap(d[i], d[j]);
      const u32 a = mem_load32(objects + 4 * u32(i)), b = mem_load32(objects + 4 * u32(j));
      mem_store32(objects + 4 * u32(i), b);
      mem_store32(objects + 4 * u32(j), a);
    }
  }
}
GUEST_FUNCTION(game_sort_by_distance, 0x19ab10)

// A target limit of 2 or more fans the shots over -pi/8..+pi/8 (one shot divides 0 by 0 and
// takes the largest float); a limit of 0 (or below) with hits leaves every shot without target.
void game_volley_launch(GuestContext& c, u32 launcher, s32 limit, s32 shots, u32 matrix, u32,
                        s32 record_id, f32 radius, f32 height, f32 degrees) {
  GuestFrame frame(c, OKS_SLOT_BYTES + 64 + 16);
  const u32 query = frame.at(0), m = frame.at(OKS_SLOT_BYTES), from = frame.at(OKS_SLOT_BYTES + 64);
  mem_store32(query + OKS_OWNER, launcher);
  mem_storef(query + OKS_RADIUS, radius);
  mem_storef(query + OKS_HEIGHT, height);
  mem_storef(query + OKS_ANGLE, fpu_mul(degrees, f32_from_bits(TV_DEG_TO_RAD)));
  u32 mask = SQ_MASK_BODIES;
  if (registry_active_by_object(c, launcher) != 0) mask += SQ_MASK_ACTIVE_PLAYER;
  mem_store32(query + OKS_MASK, mask);
  mem_store8(query + OKS_CENTRED, 0);
  mem_store32(query + OKS_COUNT, 0);

  bool ready = false;
  s32 targets = 0;
  if (pool384_collect_cylinder(c, AT_COLLISION_BODIES, query) != 0) {
    s32 count = s32(mem_load32(query + OKS_COUNT));
    for (s32 i = 0; i < count;) {
      const u32 hit = mem_load32(tv_hit(query, i));
      if (obj_vcall<u32>(c, launcher, TV_LAUNCHER_ACCEPT, hit) ==
          0) {
        mem_store32(tv_hit(query, i), mem_load32(tv_hit(query, count - 1)));
        --count;
      } else {
        ++i;
      }
      guest_back_edge(c, 0x19ac30);
    }
    if (count > 0) {
      at_copy_quad(from, launcher + GOBJ_POSITION);
      const u32 preferred =
          obj_vcall<u32>(c, launcher, TV_LAUNCHER_PREFERRED);
      game_sort_by_distance(c, from, count, query + OKS_OBJECTS, preferred);
      ready = true;
      targets = std::min(count, limit);
    }
  }

  const u32 record = table_find(c, VOLLEY_CATEGORY, record_id);
  if (record == 0) return;
  game_sound_request(c, mem_load32(record + VOLLEY_BANK), mem_load32(record + VOLLEY_LAUNCH_EVENT),
                     matrix + TV_MAT_TRANSLATION, 0, 0.0f, 0.0f, 0.0f);
  for (s32 i = 0; i < shots; ++i) {
    f32 angle = 0.0f;
    if (limit >= 2) {
      const f32 t = fpu_div(fpu_cvt_s(i), fpu_cvt_s(shots - 1));
      angle = fpu_mul(fpu_sub(fpu_mul(t, 2.0f), 1.0f), f32_from_bits(TV_FAN_HALF_ANGLE));
    }
    for (u32 k = 0; k < 64; k += 4) mem_store32(m + k, mem_load32(matrix + k));
    mat4_prerotate_euler(c, m, 0.0f, 0.0f, angle);
    const u32 target = ready && targets > 0 ? mem_load32(tv_hit(query, i % targets)) : 0;
    const u32 definition = table_find_5(c, s32(mem_load32(record + VOLLEY_PROJECTILE)));
    const u32 projectile = kobj_create(c, launcher, m, target, definition, 0, record_id, -1, 0,
                                       1.0f, -1.0f, -1.0f, 0.0f, 0.0f, 0.0f);
    const u32 again = table_find(c, VOLLEY_CATEGORY, record_id);
    if (again != 0 && projectile != 0 && mem_load32(again + VOLLEY_SHOT_EVENT) != 0)
      rec_task_sound_start(c, projectile, mem_load32(again + VOLLEY_BANK),
                           mem_load32(again + VOLLEY_SHOT_EVENT), 1);
    guest_back_edge(c, 0x19ac30);
  }
}
GUEST_FUNCTION(game_volley_launch, 0x19ac30)

}  // namespace guest
