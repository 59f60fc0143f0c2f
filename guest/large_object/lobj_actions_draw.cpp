// The large object's drawing step: the ground sample kept current while it moves, the model and
// its parts drawn with its light mask, the class's own extra step, and a target marker on the
// ground below it for each of the two players that has it as target within 30 units.
#include "guest/large_object/lobj_actions.h"
#include "guest/large_object/lobj_behaviour.h"
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "guest/script_types_2/link_structure.h"
#include "guest/script_types_5/script_types_5.h"
#include "guest/world/world_collision.h"

namespace guest {
namespace {

// Drawing runs in a fixed order: the ground sample is brought up to date, then the model, the two
// counted lists of extra pieces, the class's own step and finally the target markers. The vector
// at LO_VOLUME_VECTOR remembers where the last sample was taken and so decides when the next is
// due. The marker pass first works out which players need a marker and leaves early if none does,
// so one collision query serves both markers.
constexpr u32 LOMARK_PLAYERS = 2, LOMARK_PLAYER_TARGET = 8, LOMARK_GROUND_COMPONENT = 2;
constexpr f32 LOMARK_MOVED_SQ = 0.0001f;
// Indexed by player key, as LOMARK_LIFTS is, so both arrays need one entry for each of the
// LOMARK_PLAYERS.
constexpr f32 LOMARK_COLOURS[2][4] = {{0.12941177f, 0.85490197f, 0.18039216f, 0.0f},
                                      {0.87058824f, 0.77254903f, 0.12156863f, 0.0f}};
constexpr f32 LOMARK_LIFTS[2] = {LOMARK_LIFT, LOMARK_LIFT_SECOND};

}  // namespace

void lobj_draw(GuestContext& c, u32 o, u32 a1, u32 a2) {
  if ((mem_load8(o + LO_F495) & LOACT_F495_DRAWN) == 0) return;
  // An object the heap gave no model object draws its parts without it.
  const u32 model = mem_load32(o + LO_MODEL);
  if (model != 0 && (mem_load8(o + LO_F488) & LO_F488_SUSPENDED) == 0) {
    // Squared distance from the last sampled position; the limit of 0.0001 is a move of 0.01
    // units. A move of 0.005 gives 0.000025 and is skipped, but the stored vector then stays as it
    // was, so slow drift adds up until it passes the limit.
    f32 d2 = 0.0f;
    for (u32 k = 0; k < 12; k += 4) {
      const f32 d = fpu_sub(mem_loadf(model + MO_WORLD_TRANSLATION + k), mem_loadf(o + LO_VOLUME_VECTOR + k));
      d2 = k == 0 ? fpu_mul(d, d) : fpu_add(d2, fpu_mul(d, d));
    }
    if (d2 > LOMARK_MOVED_SQ) {
      for (u32 k = 0; k < 16; k += 4)
        mem_store32(o + LO_VOLUME_VECTOR + k, mem_load32(model + MO_WORLD_TRANSLATION + k));
      model_obj_ground_sample(c, model);
      // The ground's colour goes to the object's volume only where both components are there.
      const u32 owner = mem_load32(model + MO_OWNER), volume = mem_load32(o + LO_VOLUME);
      const u32 ground = owner != 0 ? obj_find_component(c, owner, LOMARK_GROUND_COMPONENT) : 0;
      if (ground != 0 && volume != 0)
        rec_comp2_set_vec(c, volume + LOACT_VOLUME_RECORD, ground + LOACT_VOLUME_RECORD);
    }
  }
  const u32 mask = mem_load32(o + LOACT_LIGHT_MASK);
  mo_vcall<void>(c, model, LOACT_MODEL_SLOT_DRAW, a1, mask, a2);
  // One byte packs both list lengths, each under its own mask and shift.
  const u8 counts = mem_load8(o + LO_F491);
  const u32 go464 = (counts & LO_F491_GO464_MASK) >> LO_F491_GO464_SHIFT;
  for (u32 i = 0; i < go464; ++i)
    go464_draw(c, mem_load32(o + LO_GO464 + 4 * i), a1, mask, a2, o + LO_POSITION);
  const u32 parts = (counts & LO_F491_PARTS_MASK) >> LO_F491_PARTS_SHIFT;
  for (u32 i = 0; i < parts; ++i)
    lobj_part_draw(c, mem_load32(o + LO_ATTACHED_PARTS + 4 * i), a1, mask, a2, o + LO_POSITION);
  obj_vcall<void>(c, o, LOACT_SLOT_DRAW_EXTRA, a1, a2);
  lobj_draw_target_markers(c, o, a1, a2);
}
GUEST_FUNCTION(lobj_draw, 0x16bf30)

void lobj_draw_target_markers(GuestContext& c, u32 o, u32 a1, u32 a2) {
  // No marker once health is used up, nor while the marker timer is still above zero.
  if (s32(mem_load32(o + LOACT_HEALTH)) <= 0 || mem_loadf(o + LO_MARKER_TIMER) > 0.0f) return;
  u32 markers[LOMARK_PLAYERS] = {0, 0};
  for (u32 k = 0; k < LOMARK_PLAYERS; ++k) {
    const u32 player = registry_object_by_key(c, s32(k));
    const u32 link = player != 0 ? mem_load32(player + LO_TARGET_LINK) : 0;  // 0: no target
    if (link == 0 || mem_load32(link + LOMARK_PLAYER_TARGET) != o) continue;
    const f32 dx = fpu_sub(mem_loadf(player + LO_POSITION), mem_loadf(o + LO_POSITION));
    const f32 dy = fpu_sub(mem_loadf(player + LO_POSITION + 4), mem_loadf(o + LO_POSITION + 4));
    // Only the horizontal distance counts, and the limit itself is outside: dx 18 and dy 24 give
    // 324 + 576 = 900, so no marker. A player whose marker record is 0 is dropped here as well.
    if (fpu_add(fpu_mul(dx, dx), fpu_mul(dy, dy)) < LOMARK_RANGE_SQ)
      markers[k] = mem_load32(player + LOMARK_PLAYER_RECORD);
  }
  if (markers[0] == 0 && markers[1] == 0) return;
  const u8 highlight =
      lobj_component_code_is14(c, o) != 0 || mem_loadf(o + LO_EVENT147) > 0.0f ||
              u8(obj_vcall<u32>(c, o, LO_SLOT_CONDITION, LOMARK_CONDITION)) != 0
          ? 1
          : 0;
  GuestFrame frame(c, CQ_BYTES + 96);
  const u32 q = frame.at(0), r = frame.at(CQ_BYTES), colour = frame.at(CQ_BYTES + 64);
  // The ground below the drawing position, as an offset from it.
  f32 offset[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  const u32 p = o + LO_MATRIX + 48;
  // The segment starts h above the drawing position and ends at that position, so CQ_DIR is (0, 0,
  // -h) and must stay equal to end minus start for the sums on a hit.
  const f32 h = fpu_mul(2.0f, mem_loadf(mem_load32(o + LO_DEFINITION) + LODEF_HEIGHT));
  for (u32 k = 0; k < CQ_BYTES; k += 4) mem_store32(q + k, 0);
  for (u32 k = 0; k < 16; k += 4) {
    mem_store32(q + CQ_START + k, mem_load32(p + k));
    mem_store32(q + CQ_END + k, mem_load32(p + k));
  }
  mem_storef(q + CQ_START + 8, fpu_add(mem_loadf(p + 8), h));
  mem_storef(q + CQ_DIR + 8, fpu_neg(h));
  mem_store32(q + CQ_TRI_EXCLUDE, LOMARK_TRI_EXCLUDE);
  mem_store32(q + CQ_TRI_INCLUDE, LOMARK_TRI_INCLUDE);
  coll_query_segment(c, q);
  if (mem_load32(q + CQ_HIT) != 0) {
    // The offset is the rest of the segment after the hit. With h = 4 and a hit at 0.75, rest is
    // 0.25 and offset z is -1, then -1.04 with the lift; subtracting it below puts the marker
    // above the hit, which lies at p.z + 1. Without a hit the offset stays zero and the marker
    // sits at the drawing position.
    const f32 rest = fpu_sub(1.0f, mem_loadf(q + CQ_T));
    for (u32 k = 0; k < 4; ++k) offset[k] = fpu_mul(mem_loadf(q + CQ_DIR + 4 * k), rest);
    offset[2] = fpu_sub(offset[2], LOMARK_LIFT);
  }
  for (u32 k = 0; k < LOMARK_PLAYERS; ++k) {
    if (markers[k] == 0) continue;
    mem_store8(markers[k] + LOMARK_HIGHLIGHT, highlight);
    // Only the three axis rows are copied; the fourth row is built from the ground offset.
    for (u32 w = 0; w < 48; w += 4) mem_store32(r + w, mem_load32(o + LO_MATRIX + w));
    mem_storef(r + 48, fpu_sub(mem_loadf(p), offset[0]));
    mem_storef(r + 52, fpu_sub(mem_loadf(p + 4), offset[1]));
    // The second lift differs per player, so two markers on the same object lie 0.02 apart in
    // height and do not share a plane.
    mem_storef(r + 56, fpu_add(fpu_sub(mem_loadf(p + 8), offset[2]), LOMARK_LIFTS[k]));
    mem_storef(r + 60, 1.0f);
    mem_store128(colour, LOMARK_COLOURS[k]);
    spinmarker_draw(c, markers[k], colour, a1, r, mem_load32(o + LOACT_LIGHT_MASK), a2,
                    o + LO_POSITION);
  }
}
GUEST_FUNCTION(lobj_draw_target_markers, 0x16c100)

}  // namespace guest
