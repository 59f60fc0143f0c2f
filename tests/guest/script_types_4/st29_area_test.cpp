// The scene trigger area's object: construction, the pooled lifecycle on the real callback pool,
// the releasing messages, the natives, and the stop of its scene on the real sequencer.
#include <cmath>
#include <set>

#include "tests/guest/script_types_4/st29_fixture.h"

namespace st29_test {
namespace st29_area_test {

// Calls the area's routines directly and checks the fields, the global lock byte and the pool
// counters they leave in guest memory. A hand-made message object answers its name from a test
// variable and records calls of its base handler, so one object can play different messages. The
// lock lies outside the area: construction and a releasing message clear it, and stopping a scene
// depends on it, so tests set it before relying on it. Random delays are predicted by seeding the
// guest's generator and drawing ahead.
constexpr u32 OTHER = 0x690000, MESSAGE = 0x6a0000, MESSAGE_TABLE = 0x6a0100,
              MESSAGE_NAME_FN = 0x7c1000, MESSAGE_BASE_FN = 0x7c1010, OTHER_NAME = 0x6a0200;
// Byte layout of the callback pool and its elements. Phase 2's slot in an element starts at 28 +
// 12 * 2 = 52 with its function word 8 further, at 60; the pool's list head for that phase is at
// 20 + 4 * 2 = 28.
constexpr u32 POOL_USED = 52, ELEMENT_SLOTS = 28, SLOT_BYTES = 12, PHASE_HEADS = 20;

class St29Area : public St29Test {
 protected:
  void SetUp() override {
    St29Test::SetUp();
    put_string(ST29_MSG_NAME_A, "SeqEnded");
    put_string(ST29_MSG_NAME_B, "SeqReset");
    put_string(OTHER_NAME, "SeqBegun");
    put_u32(MESSAGE, MESSAGE_TABLE);
    put_u32(MESSAGE_TABLE + 8, MESSAGE_BASE_FN);
    put_u32(MESSAGE_TABLE + ST29_MSG_SLOT_NAME, MESSAGE_NAME_FN);
    // The name is read when the call comes, so message() can change it without registering the
    // function again.
    on_call(MESSAGE_NAME_FN, [this](GuestContext& c) { reg_set_u32(c, R_V0, message_name); });
    on_call(MESSAGE_BASE_FN, [this](GuestContext& c) {
      base_calls.push_back(reg_u32(c, R_A0));
      reg_set_u32(c, R_V0, 0x77);
    });
  }
  u32 message(u16 code, u32 name) {
    put_u16(MESSAGE + ST29_MSG_CODE, code);
    message_name = name;
    return st29_on_message(ctx, S29_AREA, MESSAGE);
  }
  u32 group_of(u32 i) { return get_u32(S29_AREA + ST29_CHOICES + ST29_CHOICE_BYTES * i + ST29_CHOICE_GROUP); }
  u32 scene_of(u32 i) { return get_u32(S29_AREA + ST29_CHOICES + ST29_CHOICE_BYTES * i + ST29_CHOICE_SCENE); }
  u32 used() { return get_u32(UPDSUB_POOL + POOL_USED); }

  u32 message_name = 0;
  std::vector<u32> base_calls;
};

TEST_F(St29Area, ConstructionFreesEveryChoiceAndReleasesTheLock) {
  // A known pattern over the whole object tells the fields the constructor writes from those it
  // leaves. A choice is free by its group word of 0xffffffff alone.
  for (u32 k = 0; k < ST29_BYTES; k += 4) put_u32(OTHER + k, 0x55555555);
  put_u8(ST29_LOCK, 1);
  EXPECT_EQ(st29_ctor(ctx, OTHER), OTHER);
  EXPECT_EQ(get_u32(OTHER + GOBJ_VTABLE), ST29_VTABLE);
  EXPECT_EQ(get_u32(OTHER + GOBJ_DESCRIPTOR), ST29_CLASS);
  EXPECT_EQ(get_u8(OTHER + SCRIPTABLE_ENABLED), 0u);
  EXPECT_EQ(get_u32(OTHER + ST29_ELEMENT), 0u);
  for (u32 i = 0; i < ST29_CHOICE_COUNT; ++i) {
    const u32 choice = OTHER + ST29_CHOICES + ST29_CHOICE_BYTES * i;
    EXPECT_EQ(get_u32(choice + ST29_CHOICE_GROUP), 0xffffffffu) << i;
    EXPECT_EQ(get_u32(choice + ST29_CHOICE_SCENE), 0x55555555u) << i;  // not written
  }
  EXPECT_EQ(get_u32(OTHER + ST29_COUNTDOWN), 0u);
  EXPECT_EQ(get_u32(OTHER + ST29_GROUP_COUNT), 0u);
  EXPECT_EQ(get_u32(OTHER + ST29_GROUP), 0u);
  for (u32 f : {ST29_SIZE, ST29_DELAY_MIN, ST29_DELAY_MAX}) EXPECT_EQ(get_u32(OTHER + f), 0x55555555u) << f;
  EXPECT_EQ(get_u8(ST29_LOCK), 0u);
}

TEST_F(St29Area, AddSceneTakesTheFirstFreeChoiceAndRaisesTheGroupCount) {
  struct Step {
    s32 scene, group;
    s32 filled;  // the choice it takes, -1 for none
    u32 groups;  // the group count after it
  };
  // The group count is the highest accepted group plus one: group 2 gives 3, and group 4 later
  // gives 5. Scene 0, negative scenes and negative groups are refused without touching the count;
  // (-2, 4) would otherwise raise it to 5. With ten choices filled, (16, 9) leaves it at 5 and not
  // 10, and in the last step a plus one would overflow a signed word.
  const Step steps[] = {
      {5, 2, 0, 3},   {7, 0, 1, 3},   {0, 1, -1, 3},  {4, -1, -1, 3}, {-2, 4, -1, 3},
      {8, 4, 2, 5},   {9, 1, 3, 5},   {10, 0, 4, 5},  {11, 0, 5, 5},  {12, 0, 6, 5},
      {13, 0, 7, 5},  {14, 0, 8, 5},  {15, 0, 9, 5},  {16, 9, -1, 5}, {0x7fffffff, 0x7fffffff, -1, 5},
  };
  std::vector<std::pair<u32, u32>> want(ST29_CHOICE_COUNT, {0, 0xffffffff});
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.scene << ", " << s.group);
    add_scene(s.scene, s.group);
    if (s.filled >= 0) want[u32(s.filled)] = {u32(s.scene), u32(s.group)};
    for (u32 i = 0; i < ST29_CHOICE_COUNT; ++i) {
      EXPECT_EQ(group_of(i), want[i].second) << i;
      // The scene word of a free choice carries no meaning, so it is compared for filled ones
      // alone.
      if (want[i].second != 0xffffffff) {
        EXPECT_EQ(scene_of(i), want[i].first) << i;
      }
    }
    EXPECT_EQ(get_u32(S29_AREA + ST29_GROUP_COUNT), s.groups);
    // Refused calls have to consume their arguments as well.
    EXPECT_EQ(get_u32(SCRIPT_ARG_COUNT), 0u);
  }
}

TEST_F(St29Area, SetAreaStoresTheBoxWithZeroWAndTheDelays) {
  // Junk in the fourth word shows that the call itself writes the zero.
  put_u32(S29_AREA + ST29_SIZE + 12, 0x12345678);
  native_args({F(1.5f), F(2.5f), F(3.5f), F(0.25f), F(0.75f)});
  st29_set_area(ctx, S29_AREA);
  EXPECT_EQ(get_f32(S29_AREA + ST29_SIZE), 1.5f);
  EXPECT_EQ(get_f32(S29_AREA + ST29_SIZE + 4), 2.5f);
  EXPECT_EQ(get_f32(S29_AREA + ST29_SIZE + 8), 3.5f);
  EXPECT_EQ(get_u32(S29_AREA + ST29_SIZE + 12), 0u);
  EXPECT_EQ(get_f32(S29_AREA + ST29_DELAY_MIN), 0.25f);
  EXPECT_EQ(get_f32(S29_AREA + ST29_DELAY_MAX), 0.75f);
  EXPECT_EQ(get_u32(SCRIPT_ARG_COUNT), 0u);
}

TEST_F(St29Area, OnlyACodeOneMessageWithAReleasingNameReleasesTheLock) {
  struct Case {
    u16 code;
    u32 name;
    bool releases;
  };
  // The code counts as a full 16-bit value: 0x0101 has a low byte of 1 and still must not release.
  const Case cases[] = {{1, ST29_MSG_NAME_A, true},  {1, ST29_MSG_NAME_B, true},
                        {1, OTHER_NAME, false},       {2, ST29_MSG_NAME_A, false},
                        {0x0101, ST29_MSG_NAME_B, false}, {0, ST29_MSG_NAME_A, false}};
  u32 seed = 7;
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.code << " " << std::hex << k.name);
    put_u8(ST29_LOCK, 1);
    put_f32(S29_AREA + ST29_COUNTDOWN, 9.0f);
    base_calls.clear();
    // draws() seeds the generator again after looking ahead, so the handler draws this same value.
    const s32 r = draws(++seed, 1)[0] % 1000;
    EXPECT_EQ(message(k.code, k.name), 0x77u);  // the base handler's answer
    EXPECT_EQ(base_calls, std::vector<u32>{MESSAGE});
    EXPECT_EQ(get_u8(ST29_LOCK), k.releases ? 0u : 1u);
    // min + (r * (max - min)) / 1000 in single precision, with min 2.0 and max 4.0
    const f32 want = k.releases ? 2.0f + (f32(r) * 2.0f) / 1000.0f : 9.0f;
    // Comparing bits makes the order of the operations matter too. For r = 250 the delay is 2.0 +
    // 500 / 1000 = 2.5; a message that does not release leaves the 9.0.
    EXPECT_EQ(f32_bits(countdown()), f32_bits(want));
  }
}

// A code-1 message with no class table has no name, whatever text low memory holds: the lock
// stays, and its default handling is left out (one line for the code).
TEST_F(St29Area, ACodeOneMessageWithNoClassTableReleasesNothing) {
  put_u32(MESSAGE, MSG_NO_TABLE);
  put_u16(MESSAGE + ST29_MSG_CODE, 1);
  testing::internal::CaptureStderr();
  for (u32 releasing : {ST29_MSG_NAME_A, ST29_MSG_NAME_B}) {
    SCOPED_TRACE(testing::Message() << std::hex << releasing);
    // The releasing name and the text at address 0 are made equal, so a name pointer of zero would
    // match if it were used.
    put_string(releasing, "open");
    put_string(0, "open");
    put_u8(ST29_LOCK, 1);
    put_f32(S29_AREA + ST29_COUNTDOWN, 9.0f);
    EXPECT_EQ(st29_on_message(ctx, S29_AREA, MESSAGE), 0u);
    EXPECT_EQ(get_u8(ST29_LOCK), 1u);
    EXPECT_EQ(countdown(), 9.0f);
  }
  // Two messages were sent and one line is expected, so the notice must not repeat for the second.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[msg] messages of code 1 carry no class table: calls through it are left out, "
            "answering 0\n");
  EXPECT_TRUE(base_calls.empty());
}

TEST_F(St29Area, TheReleasedDelayLiesInTheRangeInThousandths) {
  srand(ctx, 99);
  std::set<u32> seen;
  for (u32 i = 0; i < 300; ++i) {
    // The lock is not taken between messages, yet the countdown has to be drawn again.
    message(1, ST29_MSG_NAME_A);
    const f32 d = countdown();
    ASSERT_GE(d, 2.0f);
    ASSERT_LT(d, 4.0f);
    // Undoes the formula: d = 2 + r / 500, so r = 1 gives 2.002 and comes back as 1.
    // Single-precision steps between 2 and 4 are about 2.4e-7, or 1.2e-4 after the multiplication,
    // well inside the tolerance.
    const f32 steps = (d - 2.0f) * 500.0f;
    EXPECT_NEAR(steps, std::round(steps), 2e-3) << d;
    seen.insert(f32_bits(d));
  }
  EXPECT_GT(seen.size(), 100u);  // drawn afresh each time
}

TEST_F(St29Area, StopSceneResetsTheAreasOwnSlotOnlyWhileLocked) {
  const u32 scene = S29_SCENES;
  put_u32(scene + SEQSCENE_RECORDS, 0);
  // Both slots run the same scene and differ in owner alone, so a stop that matched by scene would
  // end the other owner's too. Slot 0 stays free, so the search has to go past a free slot.
  for (u32 i : {1u, 2u}) {
    put_u32(slot(i) + SEQSLOT_KIND, u32(SEQ_KIND_SCENE));
    put_u32(slot(i) + SEQSLOT_SCENE, scene);
  }
  put_u32(slot(1) + SEQSLOT_OWNER, OTHER);
  put_u32(slot(2) + SEQSLOT_OWNER, S29_AREA);
  put_u8(ST29_LOCK, 0);
  st29_stop_scene(ctx, S29_AREA);
  EXPECT_EQ(running(), (std::vector<u32>{slot(1), slot(2)}));
  put_u8(ST29_LOCK, 1);
  st29_stop_scene(ctx, S29_AREA);
  EXPECT_EQ(running(), std::vector<u32>{slot(1)});
  EXPECT_EQ(get_u32(slot(2) + SEQSLOT_OWNER), 0u);
  EXPECT_EQ(get_u32(slot(1) + SEQSLOT_OWNER), OTHER);
  EXPECT_EQ(get_u8(ST29_LOCK), 1u);  // only a releasing message clears it
  st29_stop_scene(ctx, S29_AREA);    // no slot of its own left
  EXPECT_EQ(running(), std::vector<u32>{slot(1)});
}

TEST_F(St29Area, EnableRunsTheUpdateInPhaseTwoFromAFreshCountdown) {
  // The third word, the update's address, is what the element's phase slot must hold at +8 below.
  put_words(ST29_CALLBACK, {0, 0xffffffff, 0x2b9c80});
  // A leftover countdown shows that enabling resets it to zero, which lets the first frame make an
  // attempt at once.
  put_f32(S29_AREA + ST29_COUNTDOWN, 5.0f);
  st29_enable(ctx, S29_AREA);
  const u32 e = get_u32(S29_AREA + ST29_ELEMENT);
  ASSERT_NE(e, 0u);
  EXPECT_EQ(used(), 1u);
  EXPECT_EQ(get_u8(S29_AREA + SCRIPTABLE_ENABLED), 1u);
  EXPECT_EQ(get_u32(S29_AREA + ST29_COUNTDOWN), 0u);
  for (u32 phase = 0; phase < 7; ++phase) {
    const bool on = phase == ST29_CALLBACK_PHASE;
    EXPECT_EQ(get_u32(e + ELEMENT_SLOTS + SLOT_BYTES * phase + 8), on ? 0x2b9c80u : 0u) << phase;
    EXPECT_EQ(get_u32(UPDSUB_POOL + PHASE_HEADS + 4 * phase) != 0, on) << phase;
  }
  // the pool's frame reaches the update: an attempt with no groups rearms the retry delay
  pool188_frame(ctx, UPDSUB_POOL, 0.25f);
  EXPECT_EQ(countdown(), ST29_RETRY_DELAY);
  // enabled already: no second element, the countdown keeps running
  put_f32(S29_AREA + ST29_COUNTDOWN, 3.0f);
  st29_enable(ctx, S29_AREA);
  EXPECT_EQ(used(), 1u);
  EXPECT_EQ(countdown(), 3.0f);
  st29_disable(ctx, S29_AREA);
  EXPECT_EQ(get_u8(S29_AREA + SCRIPTABLE_ENABLED), 0u);
  EXPECT_EQ(get_u32(S29_AREA + ST29_ELEMENT), 0u);
  EXPECT_EQ(used(), 0u);
  EXPECT_EQ(get_u32(UPDSUB_POOL + PHASE_HEADS + 4 * ST29_CALLBACK_PHASE), 0u);
  pool188_frame(ctx, UPDSUB_POOL, 0.25f);  // no update runs once disabled
  EXPECT_EQ(countdown(), 3.0f);
  // A second disable finds no element, and the used count must stay at 0.
  st29_disable(ctx, S29_AREA);
  EXPECT_EQ(used(), 0u);
}

TEST_F(St29Area, TeardownReleasesOnlyAnElementItHolds) {
  st29_teardown(ctx, S29_AREA);
  EXPECT_EQ(used(), 0u);
  st29_enable(ctx, S29_AREA);
  ASSERT_EQ(used(), 1u);
  // Teardown comes straight from the enabled state, so it has to return the element itself.
  st29_teardown(ctx, S29_AREA);
  EXPECT_EQ(used(), 0u);
  EXPECT_EQ(get_u32(S29_AREA + ST29_ELEMENT), 0u);
  EXPECT_EQ(get_u32(S29_AREA + GOBJ_COMPONENTS), 0u);
}

}  // namespace st29_area_test
}  // namespace st29_test
