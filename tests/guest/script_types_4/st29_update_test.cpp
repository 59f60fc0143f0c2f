// The scene trigger area's per-frame update on the real sequencer, body pool, keyed table and
// large-object queries: the countdown, each missing ingredient, the choice of character and
// scene, the placement and id of the started scene, the group cycle and the told neighbours.
#include <functional>
#include <set>

#include "tests/guest/script_types_4/st29_fixture.h"

namespace st29_test {
namespace st29_update_test {

// Drives the area's update frame by frame and reads the outcome from the sequencer slots, the
// area's own fields and the recorded calls. A test lays out scenes, characters and the body list,
// sets the countdown, and calls update with a frame time. When the countdown runs out with the
// lock free, one attempt is made; a success fills a slot and takes the lock, a failure leaves both
// alone. Slots, lock and recorded calls outlive an attempt, so tests that loop have to free,
// release and clear them before the next round.
constexpr u32 CHAR_A = 0x6b0000, CHAR_B = 0x6b4000, NEIGHBOUR = 0x6b8000, DEF = 0x6bc000,
              COMPONENT = 0x6bd000, STATE_RECORD = 0x6bd100, SCRIPT_OBJ = 0x6be000;
constexpr u32 DATA_A = 0x660000 + 0x4000, DATA_B = 0x660000 + 0x6000, DATA_C = 0x660000 + 0x8000;

class St29Update : public St29Test {
 protected:
  // One scene (10, group 0) whose point is (1, 2, 0.5), one character "ab" inside the box.
  void ready() {
    // After the scene number and its data come two switches, for the keyed entry and for the
    // point, and then the point itself. The failure cases below turn these off one at a time.
    scenes({{10, DATA_A, true, true, 1.0f, 2.0f, 0.5f}});
    add_scene(10, 0);
    character(CHAR_A, 11.0f, 20.5f, 1.0f, "ab");
    bodies({CHAR_A});
    // With the countdown at 0 the next update makes an attempt. The lock is left as it was, so a
    // test that has already started a scene also needs rearm().
    put_f32(S29_AREA + ST29_COUNTDOWN, 0.0f);
  }
  // The attempt failed: the retry delay, no lock, the same group, no scene, no character told.
  void expect_no_start() {
    EXPECT_EQ(countdown(), ST29_RETRY_DELAY);
    EXPECT_EQ(get_u8(ST29_LOCK), 0u);
    EXPECT_EQ(get_u32(S29_AREA + ST29_GROUP), 0u);
    EXPECT_TRUE(running().empty());
    EXPECT_TRUE(started().empty());
  }
  // Ready for the next attempt: the lock released and the countdown run out.
  void rearm() {
    put_u8(ST29_LOCK, 0);
    put_f32(S29_AREA + ST29_COUNTDOWN, 0.0f);
  }
};

TEST_F(St29Update, ALockedClassDoesNotCountDown) {
  ready();
  put_f32(S29_AREA + ST29_COUNTDOWN, 0.75f);
  put_u8(ST29_LOCK, 1);
  // Three frames of 0.5 add up to 1.5, twice the 0.75 that is left, so an unlocked area would have
  // made its attempt by now.
  for (int i = 0; i < 3; ++i) update(0.5f);
  EXPECT_EQ(countdown(), 0.75f);
  EXPECT_TRUE(running().empty());
}

TEST_F(St29Update, TheCountdownRunsDownUntilItReachesZero) {
  ready();
  // The steps are exact in binary, 2.0 to 1.5 to 0.5 to 0.0, which is why the results can be
  // compared for equality.
  put_f32(S29_AREA + ST29_COUNTDOWN, 2.0f);
  update(0.5f);
  EXPECT_EQ(countdown(), 1.5f);
  EXPECT_TRUE(running().empty());
  update(1.0f);
  EXPECT_EQ(countdown(), 0.5f);
  EXPECT_TRUE(running().empty());
  update(0.5f);  // 0.0 has run out: the attempt is made in this frame
  EXPECT_EQ(running().size(), 1u);
}

TEST_F(St29Update, AStartedSceneIsPlacedOnTheCharacterUnderItsNameHash) {
  ready();
  put_f32(S29_AREA + ST29_COUNTDOWN, 0.5f);
  update(0.5f);
  ASSERT_EQ(running(), std::vector<u32>{slot(0)});
  const u32 s = slot(0);
  EXPECT_EQ(get_u32(s + SEQSLOT_SCENE), DATA_A);
  EXPECT_EQ(get_u32(s + SEQSLOT_OWNER), S29_AREA);
  EXPECT_EQ(get_u32(s + SEQSLOT_ID), 583u);  // "ab": 97, then 97 + (97 << 2) + 98
  EXPECT_EQ(get_u32(s + SEQSLOT_PARENT), 0u);
  EXPECT_EQ(get_u32(s + SEQSLOT_PLACE_MODE), ST29_START_MODE);
  EXPECT_EQ(get_u32(s + SEQSLOT_PLACE_ITEM), get_u32(CHAR_A + LO_WORLD_ITEM));
  // identity turn, the scene's first point moved onto the character
  const test::Mat4 want = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10.0f, 18.5f, 0.5f, 1}}};
  const test::Mat4 got = get_mat4(s + SEQSLOT_PLACE_MATRIX);
  for (u32 r = 0; r < 4; ++r)
    for (u32 k = 0; k < 4; ++k) EXPECT_EQ(f32_bits(got[r][k]), f32_bits(want[r][k])) << r << k;
  EXPECT_EQ(started(), std::vector<u32>{CHAR_A});
  EXPECT_EQ(get_u8(ST29_LOCK), 1u);
  EXPECT_EQ(countdown(), ST29_RETRY_DELAY);  // stays until the lock is released
  EXPECT_EQ(get_u32(S29_AREA + ST29_GROUP), 0u);  // one group: back to 0
  // locked now: later frames start nothing more
  update(5.0f);
  EXPECT_EQ(running().size(), 1u);
  EXPECT_EQ(countdown(), ST29_RETRY_DELAY);
}

TEST_F(St29Update, EveryMissingIngredientEndsTheAttemptAndRearmsTheDelay) {
  // Each spoil breaks one condition of an otherwise good setup, so a failure points at that
  // condition. It runs after ready(), which would otherwise put the broken part back.
  struct Case {
    const char* what;
    std::function<void()> spoil;
  };
  const Case cases[] = {
      {"no groups", [&] { area(S29_AREA, 4.0f, 2.0f, 3.0f); }},
      {"one free sequencer slot", [&] { free_slots(1); }},
      {"no bodies", [&] { bodies({}); }},
      {"a body outside the query's mask", [&] { bodies({CHAR_A}, 3); }},
      {"a dead character", [&] { put_u32(CHAR_A + LO_VITALITY + VITAL_HEALTH, 0); }},
      {"flag bit 0", [&] { put_u8(CHAR_A + LO_FLAGS, 0x01); }},
      {"flag bit 1", [&] { put_u8(CHAR_A + LO_FLAGS, 0x02); }},
      {"a component in state 14",
       [&] {
         put_u32(CHAR_A + LO_COMPONENT, COMPONENT);
         put_u32(COMPONENT + LOC_STATE, STATE_RECORD);
         put_u32(STATE_RECORD + LOSTATE_KIND, 14);
       }},
      {"not a large object",
       [&] {
         put_words(0x6bf000, {0, 0});
         put_u32(CHAR_A + LO_DESCRIPTOR, 0x6bf000);
       }},
      {"raised above the box by its height",
       [&] {
         put_u32(CHAR_A + LO_DEFINITION, DEF);
         // The height is added to the character's z: 1.0 + 2.5 = 3.5, above the box top at 3.
         put_f32(DEF + LODEF_HEIGHT, 2.5f);
       }},
      {"scenes only under group 1",
       [&] {
         area(S29_AREA, 4.0f, 2.0f, 3.0f);
         // The group in turn is 0 and has no scene. The attempt fails instead of moving on to
         // group 1, and the group stays 0.
         add_scene(10, 1);
       }},
      {"no keyed entry for the scene", [&] { scenes({{10, DATA_A, false}}); }},
      {"no record under 1003", [&] { scenes({{10, 0}}); }},
      {"a record the directory made no object of",
       [&] {
         scenes({{10, DATA_A}});
         res_object_forget(S29_SCENES + 0x800);
       }},
      {"a scene without a point", [&] { scenes({{10, DATA_A, true, false}}); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ready();
    k.spoil();
    // Set again after the spoil, because some spoils lay out the whole area anew, and without a
    // run-out countdown no attempt would be tested.
    put_f32(S29_AREA + ST29_COUNTDOWN, 0.0f);
    ops.clear();
    update(0.25f);
    expect_no_start();
    for (u32 i = 0; i < S29_SLOT_COUNT; ++i) put_u32(slot(i) + SEQSLOT_KIND, u32(SEQ_KIND_FREE));
    free_slots(S29_SLOT_COUNT);
    // These fields are written by some of the spoils; left in place they would make later cases
    // fail for the wrong reason.
    for (u32 f : {LO_FLAGS, LO_COMPONENT, LO_DEFINITION}) put_u32(CHAR_A + f, 0);
  }
}

TEST_F(St29Update, OnlyFlagBitsZeroAndOneKeepACharacterOut) {
  // The last value sets all six upper bits at once: 0xfc & 0x03 is 0, so the character still
  // qualifies.
  for (u8 flags : {u8(0x04), u8(0x08), u8(0xfc)}) {
    SCOPED_TRACE(int(flags));
    for (u32 i = 0; i < S29_SLOT_COUNT; ++i) put_u32(slot(i) + SEQSLOT_KIND, u32(SEQ_KIND_FREE));
    ready();
    rearm();
    put_u8(CHAR_A + LO_FLAGS, flags);
    ops.clear();
    update(0.25f);
    EXPECT_EQ(started(), std::vector<u32>{CHAR_A});
  }
}

TEST_F(St29Update, ACharacterOnTheBoxFaceCountsAsInside) {
  struct Case {
    f32 x, y, z;
    bool inside;
  };
  // the box: x 8..12, y 19..21, z 0..3
  const Case cases[] = {{12.0f, 20.0f, 0.0f, true},  {8.0f, 20.0f, 0.0f, true},
                        {10.0f, 21.0f, 0.0f, true},  {10.0f, 19.0f, 3.0f, true},
                        {12.01f, 20.0f, 0.0f, false}, {10.0f, 21.01f, 1.0f, false},
                        {10.0f, 20.0f, 3.01f, false}, {10.0f, 20.0f, -0.01f, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.x << " " << k.y << " " << k.z);
    for (u32 i = 0; i < S29_SLOT_COUNT; ++i) put_u32(slot(i) + SEQSLOT_KIND, u32(SEQ_KIND_FREE));
    ready();
    // Placed again after ready(), which puts the character at its own fixed spot inside the box.
    character(CHAR_A, k.x, k.y, k.z, "ab");
    bodies({CHAR_A});
    rearm();
    ops.clear();
    update(0.25f);
    EXPECT_EQ(started().size(), k.inside ? 1u : 0u);
  }
}

TEST_F(St29Update, TheBoxTurnsWithTheArea) {
  // 8 x 2 x 3 turned a quarter about z: it reaches 4 along the world's y and 1 along its x
  struct Case {
    f32 x, y;
    bool inside;
  };
  // The points tell a turned box from an unturned one: (10, 23) is 3 away along y and inside only
  // when turned, while (11.5, 20) is 1.5 away along x and would be inside an unturned box.
  const Case cases[] = {{10.0f, 23.0f, true}, {10.0f, 17.0f, true}, {13.0f, 20.0f, false},
                        {11.5f, 20.0f, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.x << " " << k.y);
    for (u32 i = 0; i < S29_SLOT_COUNT; ++i) put_u32(slot(i) + SEQSLOT_KIND, u32(SEQ_KIND_FREE));
    // This comes before ready(), since laying out the area drops its scenes and ready() adds the
    // one to be played.
    area(S29_AREA, 8.0f, 2.0f, 3.0f, 1.5707964f, 0.0f, 1.0f);
    ready();
    character(CHAR_A, k.x, k.y, 1.0f, "ab");
    bodies({CHAR_A});
    rearm();
    ops.clear();
    update(0.25f);
    EXPECT_EQ(started().size(), k.inside ? 1u : 0u);
  }
}

TEST_F(St29Update, SuccessiveScenesCycleThroughTheGroups) {
  scenes({{10, DATA_A, true, true, 1, 2, 0}, {11, DATA_B, true, true, 0, 0, 0}});
  // Group 1 is filled first, so playing group 0 first shows that the group number decides and not
  // the order of adding.
  add_scene(11, 1);
  add_scene(10, 0);
  character(CHAR_A, 10.0f, 20.0f, 1.0f, "ab");
  bodies({CHAR_A});
  const u32 want_data[] = {DATA_A, DATA_B, DATA_A};
  const u32 want_group[] = {1, 0, 1};
  // The slots are not freed between rounds, so round n finds its scene in slot n. The group goes
  // 0, 1, 0 before the rounds and 1, 0, 1 after them.
  for (u32 n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    rearm();
    update(0.25f);
    ASSERT_EQ(running().size(), n + 1);
    EXPECT_EQ(get_u32(slot(n) + SEQSLOT_SCENE), want_data[n]);
    EXPECT_EQ(get_u32(S29_AREA + ST29_GROUP), want_group[n]);
    EXPECT_EQ(get_u8(ST29_LOCK), 1u);
  }
  EXPECT_EQ(started().size(), 3u);
}

TEST_F(St29Update, TheCharacterAndTheSceneAreDrawnAtRandom) {
  scenes({{10, DATA_A, true, true, 0, 0, 0}, {12, DATA_C, true, true, 0, 0, 0}});
  add_scene(10, 0);
  add_scene(12, 0);
  character(CHAR_A, 10.0f, 20.0f, 1.0f, "ab");
  character(CHAR_B, 11.0f, 20.0f, 1.0f, "ba");
  // a body outside the box comes between them in the list
  character(NEIGHBOUR, 30.0f, 20.0f, 1.0f, "far");
  bodies({CHAR_A, NEIGHBOUR, CHAR_B});
  const u32 chars[] = {CHAR_A, CHAR_B};
  const u32 data[] = {DATA_A, DATA_C};
  std::set<u32> chosen, played;
  for (u32 n = 1; n <= 16; ++n) {
    // The product wraps at 32 bits, for example to 0x3c6ef372 for n = 2, and gives well-spread,
    // repeatable seeds.
    const u32 seed = n * 0x9e3779b9u;
    SCOPED_TRACE(seed);
    for (u32 i = 0; i < S29_SLOT_COUNT; ++i) put_u32(slot(i) + SEQSLOT_KIND, u32(SEQ_KIND_FREE));
    rearm();
    ops.clear();
    const std::vector<s32> d = draws(seed, 2);
    // The first draw picks the character and the second the scene. The remainder counts just the
    // characters inside the box, so 1 means CHAR_B and not the body listed between them.
    const u32 who = chars[d[0] % 2], what = data[d[1] % 2];
    update(0.25f);
    ASSERT_EQ(running(), std::vector<u32>{slot(0)});
    EXPECT_EQ(started(), std::vector<u32>{who});
    EXPECT_EQ(get_u32(slot(0) + SEQSLOT_ID), name_hash_text(get_u32(who + LO_NAME)));
    EXPECT_EQ(get_u32(slot(0) + SEQSLOT_SCENE), what);
    chosen.insert(who);
    played.insert(what);
  }
  // Without these two checks the loop would also pass if the seeds happened to give the same
  // choice each time.
  EXPECT_EQ(chosen.size(), 2u);
  EXPECT_EQ(played.size(), 2u);
}

TEST_F(St29Update, TheCharactersAroundTheChosenOneAreTold) {
  ready();
  character(NEIGHBOUR, 14.0f, 20.5f, 2.0f, "nb");  // outside the box, 3 from the character
  put_u32(NEIGHBOUR + LO_COMPONENT, COMPONENT);
  // The call reaches the neighbour's script through the second word of its component.
  put_u32(COMPONENT + 4, SCRIPT_OBJ);
  bodies({CHAR_A, NEIGHBOUR});
  counting_script(SCRIPT_OBJ, {ST29_FN_NEARBY});
  update(0.25f);
  EXPECT_EQ(started(), std::vector<u32>{CHAR_A});
  EXPECT_EQ(script_calls(), 1u);
  // a failed attempt tells nobody
  rearm();
  free_slots(1);
  update(0.25f);
  // The count runs on over the whole test, so still 1 means that the failed attempt added no call.
  EXPECT_EQ(script_calls(), 1u);
}

}  // namespace st29_update_test
}  // namespace st29_test
