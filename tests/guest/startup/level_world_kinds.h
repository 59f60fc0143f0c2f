// The kind objects of the world level (level_world.h): the level's own tables of categories 5 and
// 3 (in place of the fixture's one table for them, whose shot rows they keep), a definition of
// each kind a definition can name, and the script instance "kinds" that launches one of each as
// the level starts, in the hall, where each flies, collides with the world or a prop's body and
// does what its definition says (see KindShot).
#pragma once
#include <array>

#include "runtime/core/types.h"

namespace level_world {

// The script's instances the shots are aimed at, by their numbers (level_world.h).
constexpr u32 CRATE_INSTANCE = 4, CHEST_INSTANCE = 5;
// The instance that launches the shots, after the world level's own, as the level starts; the
// global word (byte offset) each launch's result is kept in, in turn.
constexpr u32 KINDS_INSTANCE = 8, KINDS_GLOBAL = 60;

// One launch: the definition (category-5 row) `id` of kind `kind`, fired from `from` turned
// `heading` radians about z (0: along -y), at the instance `target` (-1: none), by the instance
// `owner` (-1: the launching instance itself).
struct KindShot {
  s32 id;
  u32 kind;
  std::array<f32, 3> from;
  f32 heading;
  s32 target, owner;
  const char* what;
};
// The shots, each as its definition says (all collide; the urn's take the urn's two-part draw
// resource as their auxiliary record, so they break apart where they hit):
// - SHOT_ZONE, kind 0: falls on the hall's floor with its looping sound; its impact deals its
//   damage row's area damage to the bodies near (the urn's, the bust's), asks for its impact
//   effect and plays its impact sound, then its timer and its zone, whose pulses reach them;
// - SHOT_BOUNCE, kind 0: bounces off the floor, its flight sound started by the listener's
//   distance, ended when its lifetime (0.15 s) is over;
// - SHOT_HOMING, kind 1, and SHOT_CURVED, kind 7: at the urn (at the origin), each ending where it
//   hits;
// - SHOT_LEADING, kind 2, SHOT_TAILED, kind 3, SHOT_TAILED_5, kind 5, SHOT_PIECES, kind 0 (of a
//   spinning draw matrix): the urn's, breaking apart on the floor;
// - SHOT_LOB, kind 0: of a negative speed, launched at its definition's elevation instead, with
//   its flight effect asked for;
// - SHOT_HIT, kind 0: without gravity, straight into a body's box, which it tells of the hit.
constexpr s32 SHOT_ZONE = 80, SHOT_BOUNCE = 81, SHOT_HOMING = 82, SHOT_LEADING = 83,
              SHOT_TAILED = 84, SHOT_TAILED_5 = 85, SHOT_CURVED = 86, SHOT_PIECES = 87,
              SHOT_LOB = 88, SHOT_HIT = 89;
constexpr u32 KIND_SHOT_COUNT = 10;
// The effect the zone shot's impact and the lobbed shot's flight ask for: an id the level's effect
// data holds no effect of (none is made).
constexpr s32 KIND_EFFECT = 7;
// The category-3 rows: the shots' damage row and the zone's row.
constexpr s32 DAMAGE_ROW = 80, ZONE_ROW = 81;
// The urn's draw resource under the key its shots take it by.
constexpr u32 URN_SPAWN_KEY = 2002;
extern const KindShot KIND_SHOTS[KIND_SHOT_COUNT];

}  // namespace level_world
