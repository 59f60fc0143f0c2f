// The level of every table category (level_data.h) loaded, played, left and loaded again: each
// category's table holds its records as the loaders make them; the movie system was set up with
// its arena, its frame buffer and its IOP buffer; the level's movie opens as the level starts,
// shows its first picture and stops at the entry's end time while the level's scripts start;
// the second bank is loaded and its event played; the spawned prop is bound in its slot and its
// blocks come from the slot's arena; the weapon piece's blade is the weapon record's.
#include <string>
#include <vector>

#include "guest/front_end/front_end.h"
#include "guest/script/script.h"
#include "guest/script_types_2/link_structure.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/script_types_3/script_types_3.h"
#include "guest/sound/sound.h"
#include "guest/startup/startup.h"
#include "guest/startup/startup_private.h"
#include "guest/tables/tables.h"
#include "guest/world/world.h"
#include "runtime/core/heap_refusal.h"
#include "tests/guest/startup/level_data.h"

namespace level_data {
namespace {

namespace gs = guest::startup;

class LevelDataTest : public LevelData {
 protected:
  u32 global(u32 at) { return get_u32(get_u32(guest::VM_BASE) + at); }
  u32 instance_object(u32 i) {
    return get_u32(get_u32(get_u32(guest::SCRIPT_STATICS) + 4 + 4 * i) + guest::SINST_NATIVE);
  }
  static constexpr u32 STATUE_INSTANCE = 2, BLADE_INSTANCE = 4, SPAWNED_INSTANCE = 5, LINK_INSTANCE = 6;

  void check_tables() {
    using namespace guest;
    // Category 1: the weapon record, its points scaled.
    const u32 weapon = table_find(ctx, 1, COLOUR_ID);
    ASSERT_NE(weapon, 0u);
    EXPECT_EQ(get_string(weapon + T1_NAME), WEAPON_NAME);
    EXPECT_EQ(get_u32(weapon + T1_MASK), 0xbu);
    for (u32 k = 0; k < 3; ++k) {
      EXPECT_EQ(get_f32(weapon + WREC_BLADE1 + 4 * k), WEAPON_SCALE * BLADE_FROM[k]) << k;
      EXPECT_EQ(get_f32(weapon + WREC_BLADE2 + 4 * k), WEAPON_SCALE * BLADE_TO[k]) << k;
    }
    for (u32 k = 0; k < 4; ++k) EXPECT_EQ(get_u32(weapon + T1_COLOURS + 4 * k), 10 * (k + 1)) << k;
    // Category 2: the shared first, the box.
    const u32 definition = table_find(ctx, 2, DEFINITION_ID);
    ASSERT_NE(definition, 0u);
    EXPECT_EQ(get_u32(definition + T2_PAIR_FIRSTS), 7u);
    EXPECT_EQ(get_u32(definition + T2_PAIR_FIRSTS + T2_PAIR_STRIDE), 3u);
    EXPECT_EQ(get_u8(definition + T2_BOX_SET), 1u);
    EXPECT_EQ(get_u8(definition + T2_FLAG), 1u);
    EXPECT_EQ(get_u32(definition + T2_MASK_1), 6u);
    // Category 4: the pair from either side.
    for (s32 subject : {PAIR_FIRST, PAIR_SECOND}) {
      const u32 pair = table_find_4_pair(ctx, subject, PAIR_SECOND, PAIR_FIRST, 0, 0);
      ASSERT_NE(pair, 0u) << subject;
      EXPECT_EQ(s32(get_u32(pair + T4_RESULT)), PAIR_RESULT);
    }
    // Category 8: the volley record's bank and its first effect.
    const u32 volley = table_find(ctx, 8, VOLLEY_ID);
    ASSERT_NE(volley, 0u);
    EXPECT_EQ(get_u32(volley + T8_BANK), level_fixture::BANK);
    EXPECT_EQ(get_u32(volley + T8_EFFECTS), 7u);
    // Category 9: the element's words and vector.
    const u32 sounds = table_find(ctx, 9, HIT_SOUNDS_ID);
    ASSERT_NE(sounds, 0u);
    ASSERT_EQ(get_u32(sounds + T9_ELEMENT_COUNT), 1u);
    const u32 element = get_u32(sounds + T9_ELEMENTS);
    EXPECT_EQ(get_u32(element + T9EL_WORD_COUNT), 2u);
    EXPECT_EQ(get_u32(element + T9EL_WORDS + 4), 22u);
    EXPECT_EQ(get_u32(element + T9EL_VECTOR), 31u);
    EXPECT_EQ(get_u32(element + T9EL_VECTOR_8), 38u);
    // Categories 10 and 11.
    const u32 link = table_find(ctx, 10, LINK_ID);
    ASSERT_NE(link, 0u);
    EXPECT_EQ(get_u32(link + 20), 5u);
    const u32 named = table_find(ctx, 11, NAMED_ID);
    ASSERT_NE(named, 0u);
    EXPECT_EQ(get_string(named + T11_NAME), "Eleven");
    // Category 15: the one record, its squared value.
    EXPECT_EQ(get_f32(TABLE15_RECORD + 4), 60.0f);
    EXPECT_EQ(get_u32(TABLE15_RECORD + 20), 3u);
    EXPECT_EQ(get_f32(TABLE15_RECORD + 24), 225.0f);
    // Category 16: its ids are all -1; its values.
    const u32 pair16 = get_u32(TABLE16_RECORDS);
    ASSERT_NE(pair16, 0u);
    EXPECT_EQ(s32(get_u32(pair16 + T16_ID)), -1);
    EXPECT_EQ(get_u32(pair16 + T16_VALUE_A), 16u);
    EXPECT_EQ(get_u32(pair16 + T16_VALUE_B), 17u);
    // Category 17: by name, and the designated record for a name no record has.
    const u32 name = 0x000e3800;
    put_string(name, RUNNER_NAME);
    const u32 runner = table_find_17_by_name(ctx, name);
    ASSERT_NE(runner, 0u);
    EXPECT_EQ(get_u32(runner + T17_VALUE_B), 2u);
    put_string(name, "Nobody");
    const u32 fallback = table_find_17_by_name(ctx, name);
    ASSERT_NE(fallback, 0u);
    EXPECT_EQ(get_string(fallback + T17_NAME), DESIGNATED_NAME);
    // Category 20: the values of the level's pack.
    put_string(name, WALKER_NAME);
    const u32 walker = table_find_20_by_name(ctx, name);
    ASSERT_NE(walker, 0u);
    EXPECT_EQ(s32(get_u32(walker + T20_VALUE_A)), WALKER_A);
    EXPECT_EQ(s32(get_u32(walker + T20_VALUE_B)), WALKER_B);
    // Category 14: the level record names the movie.
    const u32 level = get_u32(TABLE14_SELECTED);
    ASSERT_NE(level, 0u);
    EXPECT_EQ(get_string(level + T14_TEXT_A), MOVIE_NAME);
    EXPECT_EQ(get_f32(level + T14_FLOAT_A), MOVIE_END_TIME);
  }

  void check_played() {
    using namespace guest;
    // The movie: opened as the level started, one picture decoded and drawn, then stopped at
    // the end time (its pictures suppressed, the level's scripts running).
    const u32 movie = get_u32(MOVIE_PLAYER + MP_HANDLE);
    ASSERT_NE(movie, 0u) << "the movie is open";
    EXPECT_GE(get_u32(movie + BK_CURRENT), 1u);
    EXPECT_EQ(get_u8(MOVIE_PLAYER + MP_SUPPRESS), 1u);
    EXPECT_EQ(get_u32(gs::PLAY_PHASE + gs::PP_STATE), gs::PLAY_RUNNING);
    // The second bank, ready.
    EXPECT_EQ(sound_bank_get_state(ctx, BANK_2), 7u);
    // The spawn: one live object, the spawned prop, bound to its instance; the blocks its
    // definition took lie in its slot's arena.
    EXPECT_EQ(global(SPAWNED_GLOBAL), 1u);
    EXPECT_EQ(get_u32(SPAWNT_LIVE), 1u);
    const u32 spawned = instance_object(SPAWNED_INSTANCE);
    const u32 slots = get_u32(SPAWNT_OBJECTS), arenas = get_u32(SPAWNT_ARENAS);
    ASSERT_NE(spawned, 0u);
    EXPECT_GE(spawned, slots);
    EXPECT_LT(spawned, arenas);
    // The weapon piece: its record by name, its blade from the record's points.
    const u32 piece = instance_object(BLADE_INSTANCE);
    ASSERT_NE(piece, 0u);
    EXPECT_EQ(get_u32(piece + ST14_RECORD), table_find(ctx, 1, COLOUR_ID));
    for (u32 k = 0; k < 3; ++k) {
      EXPECT_EQ(get_f32(piece + ST14_CENTRE + 4 * k), WEAPON_SCALE * 0.5f * (BLADE_FROM[k] + BLADE_TO[k]));
      EXPECT_EQ(get_f32(piece + ST14_HALF + 4 * k), WEAPON_SCALE * 0.5f * (BLADE_TO[k] - BLADE_FROM[k]));
    }
    // The statue and the spawned prop: their definition record of category 2, its box.
    for (u32 prop : {instance_object(STATUE_INSTANCE), spawned}) {
      EXPECT_EQ(get_u32(prop + STB1_DEF), table_find(ctx, 2, DEFINITION_ID));
      for (u32 k = 0; k < 3; ++k) {
        EXPECT_EQ(get_f32(prop + STB1_BOX_CENTRE + 4 * k),
                  0.5f * (DEFINITION_BOX_MIN[k] + DEFINITION_BOX_MAX[k])) << k;
        EXPECT_EQ(get_f32(prop + STB1_BOX_HALF + 4 * k),
                  0.5f * (DEFINITION_BOX_MAX[k] - DEFINITION_BOX_MIN[k])) << k;
      }
    }
    // The link structure: its data the record of category 10, its render parameter the entry's.
    const u32 link = instance_object(LINK_INSTANCE);
    ASSERT_NE(link, 0u);
    EXPECT_EQ(get_u32(link + GOBJ_VTABLE), ST27_VTABLE);
    EXPECT_EQ(get_u32(link + ST27_DATA), table_find(ctx, 10, LINK_ID));
    EXPECT_NE(get_u32(link + ST27_RENDER_PARAM), 0u);
  }
};

TEST_F(LevelDataTest, EachRecordIsReadInPlayAndAgainAfterTheLevelIsLeft) {
  using namespace guest;
  boot();
  // The movie system: its arena and frame buffer on the heap's top, its IOP link's buffer.
  EXPECT_EQ(get_u32(MOVIE_ARENA_SIZE), MOVIE_ARENA_BYTES);
  EXPECT_NE(get_u32(MOVIE_ARENA_BASE), 0u);
  EXPECT_NE(get_u32(MOVIE_PLAYER + MP_FRAME_BUFFER), 0u);
  EXPECT_EQ(heap_refusal.given[size_t(GuestHeap::IOP)], 1u);
  make_play_phase();
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "the first load" : "loaded again");
    const u64 movie_blocks = heap_refusal.given[size_t(GuestHeap::MOVIE)];
    const u64 arena_blocks = heap_refusal.given[size_t(GuestHeap::ARENA)];
    enter_level();
    ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
    check_tables();
    ASSERT_TRUE(frames(8));
    check_played();
    EXPECT_GT(heap_refusal.given[size_t(GuestHeap::MOVIE)], movie_blocks) << "the movie's blocks";
    EXPECT_GT(heap_refusal.given[size_t(GuestHeap::ARENA)], arena_blocks) << "the spawn's blocks";
    leave_level();
    EXPECT_EQ(get_u32(MOVIE_PLAYER + MP_HANDLE), 0u) << "the movie closed with the level";
  }
}

}  // namespace
}  // namespace level_data
