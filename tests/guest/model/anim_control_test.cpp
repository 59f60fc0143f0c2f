// Animation control of the model object: starts by number and direct, the set-value stack and
// its restarts, stop and resume, frame queries and the forwarders. The instance record has no
// mixer, so every start shows only in the request words it records (+296..+316); the second
// instance is a morph controller on the same resource, whose tracks show what it was asked.
#include <gtest/gtest.h>

#include "guest/pooled_records/pooled_records.h"
#include "tests/guest/model/model_object_fixture.h"

namespace model_test {
namespace anim_control_test {

class AnimControl : public ModelObjectTest {
 protected:
  static constexpr u32 RECEIVER = 0x5c4400, RECEIVER_TABLE = 0x5c4480, OP_SIGNAL = 0xf00200;
  // The morph controller's two track records and its one target.
  static constexpr u32 TRACK0 = SECOND + 0x40, TRACK1 = SECOND + 0x80, TARGETS = SECOND + 0xc0;
  static constexpr u32 UNTOUCHED = 0xdead;
  void SetUp() override {
    ModelObjectTest::SetUp();
    // Three entries; under set 1 animation 0 is entry 2, animation 1 has no override.
    plant_entries(3);
    put_u16(ARES + ANIM_RES_SETS, 2);
    put_u16(ARES + ANIM_RES_SET_SLOTS, 1);
    put_u32(ARES + 0x40 + 12, 0x200);
    put_u32(ARES + ANIM_RES_SLOT_TABLE, 0x80);
    put_words(ARES + 0x80, {0, 0xffffffff, 0xffffffff});
    entry(0, 60, 30, 4, 0);
    entry(1, 60, AENTRY_NO_REF, 0, 0);
    entry(2, 90, 30, 0, 7);
    put_u32(OBJ + MO_SECOND_INSTANCE, SECOND);
    for (u32 i = 0; i < 0xd0; i += 4) put_u32(SECOND + i, 0);
    put_u32(SECOND + MORPH_CTL_RES, ARES);
    put_f32(SECOND + MORPH_CTL_SCALE, 1.0f);
    put_u32(SECOND + MORPH_CTL_TARGET_COUNT, 1);
    put_u32(SECOND + MORPH_CTL_TARGETS, TARGETS);
    put_u32(SECOND + MORPH_CTL_SLOT0, TRACK0);
    put_u32(SECOND + MORPH_CTL_SLOT1, TRACK1);
    for (u32 t : {TRACK0, TRACK1}) put_u32(t + MTRACK_ANIM, UNTOUCHED);
    put_u32(MO_TABLE + MO_SLOT_STOP_HOOK, OP_STOP_HOOK);
    put_u8(OBJ + MO_FLAGS, MOF_ANIMATING);
    // The owner's helpers exist; the second one's word +4 receives the direct-start event.
    put_u8(HELPER_POOL_READY, 1);
    put_u32(OWNER + GOBJ_XFORM_HELPER, 0x5c4600);
    put_u32(0x5c4600, 0x5c4680);
    put_u32(0x5c4680 + HELPER_SLOT_SET_MATRIX, OP_SET_MATRIX);
    put_u32(OWNER + GOBJ_LINK_HELPER, 0x5c4500);
    put_u32(0x5c4500 + 4, RECEIVER);
    put_u32(RECEIVER, RECEIVER_TABLE);
    put_u32(RECEIVER_TABLE + RECEIVER_SLOT_EVENT, OP_SIGNAL);
    on_call(OP_SIGNAL, [this](GuestContext& c) {
      signalled.push_back({reg_u32(c, R_A0), get_u32(reg_u32(c, R_A1))});
    });
  }
  void entry(u32 k, u32 frames, u32 ref, u32 flags, u16 blend) {
    put_u32(entry_at(k) + AENTRY_FRAMES, frames);
    put_u32(entry_at(k) + AENTRY_REF_FRAMES, ref);
    put_u32(entry_at(k) + AENTRY_FLAGS, flags);
    put_u16(entry_at(k) + AENTRY_BLEND, blend);
  }
  void play(s32 anim, s32 blend, f32 rate) {
    call<void>(0x234220, OBJ, anim, blend, 3, u32(1), s32(-1), 12, rate);
  }
  f32 started_rate() { return get_f32(INST + MINST_ANIM_RATE); }

  // What a morph track was set up with.
  struct MorphTrack {
    u32 anim, set, time, loop, fade_length, fading;
    f32 rate;
    bool operator==(const MorphTrack&) const = default;
  };
  MorphTrack morph_track(u32 t) {
    return {get_u32(t + MTRACK_ANIM),        get_u32(t + MTRACK_SET),
            get_u32(t + MTRACK_TIME),        get_u8(t + MTRACK_LOOP),
            get_u32(t + MTRACK_FADE_LENGTH), get_u8(t + MTRACK_FADING),
            get_f32(t + MTRACK_RATE)};
  }
  u32 morph_slot(u32 s) { return get_u32(SECOND + MORPH_CTL_SLOT0 + 4 * s); }
  u8 morph_active(u32 s) { return get_u8(SECOND + MORPH_CTL_ACTIVE0 + s); }
  // Slot 0 plays animation 1 at time 25, so a cross-fade shows as slot 1 becoming active.
  void morph_playing() {
    put_u8(SECOND + MORPH_CTL_ACTIVE0, 1);
    put_u32(TRACK0 + MTRACK_ANIM, 1);
    put_u32(TRACK0 + MTRACK_TIME, 25);
  }
  std::vector<std::pair<u32, u32>> signalled;
};

TEST_F(AnimControl, PlayByNumberDerivesTheRateFromTheEntry) {
  const struct {
    s32 anim;
    f32 rate, expect;
  } cases[] = {{0, 1.0f, 2.0f}, {1, 1.0f, 1.0f}, {0, 0.5f, 0.5f}};
  // Without a blend the morph starts at once too, in slot 0, with the same rate and start.
  for (const auto& k : cases) {
    put_u32(TRACK0 + MTRACK_ANIM, UNTOUCHED);
    play(k.anim, 0, k.rate);
    EXPECT_EQ(started_rate(), k.expect) << k.anim << " " << k.rate;
    EXPECT_EQ(morph_track(TRACK0), (MorphTrack{u32(k.anim), 0, 12, 1, 0, 0, k.expect})) << k.anim;
    EXPECT_EQ(morph_active(0), 1);
    EXPECT_EQ(morph_active(1), 0);  // a cross-fade would have used slot 1
  }
  entry(0, 60, 0, 0, 0);  // a zero reference count gives the largest finite float
  play(0, 0, 1.0f);
  EXPECT_EQ(f32_bits(started_rate()), 0x7f7fffffu);
  EXPECT_EQ(get_u32(INST + MINST_ANIM), 0u);
  EXPECT_EQ(get_u32(INST + MINST_ANIM_SET), 0u);
  EXPECT_EQ(get_u8(INST + MINST_ANIM_LOOP), 1);
  EXPECT_EQ(get_u32(INST + MINST_ANIM_START), 12u);
  EXPECT_EQ(get_u32(INST + MINST_ANIM_MASK), 0xffffffffu);
  EXPECT_EQ(f32_bits(morph_track(TRACK0).rate), 0x7f7fffffu);
  EXPECT_EQ(morph_active(1), 0);
  EXPECT_EQ(morph_slot(0), TRACK0);
  EXPECT_EQ(get_u32(TRACK1 + MTRACK_ANIM), UNTOUCHED);
}

TEST_F(AnimControl, PlayByNumberBlendsAndCopiesTheEntryFlag) {
  put_u8(OBJ + MO_FLAGS, MOF_ANIMATING | MOF_EXPLICIT_ANIM);
  morph_playing();
  // The morph fades in over 6 frames in slot 1; the blend argument 3 (mode 3) takes the time of
  // what slot 0 plays.
  play(0, 6, 1.0f);
  EXPECT_EQ(morph_active(1), 1);
  EXPECT_EQ(morph_track(TRACK1), (MorphTrack{0, 0, 25, 1, 6, 1, 2.0f}));
  EXPECT_EQ(get_u32(TRACK0 + MTRACK_ANIM), 1u);
  EXPECT_EQ(get_u32(OBJ + MO_CURRENT_ANIM), 0u);
  EXPECT_EQ(flags(), MOF_ANIMATING | MOF_ANIM_FLAG);
  // -1 asks for the entry's default length: under set 1 animation 0 is entry 2 (7 frames). The
  // second cross-fade takes slot 0's track for the incoming one.
  put_u32(OBJ + MO_ANIM_SET_VALUES, 1);
  play(0, -1, 1.0f);
  EXPECT_EQ(morph_slot(1), TRACK0);
  EXPECT_EQ(morph_track(TRACK0), (MorphTrack{0, 1, 25, 1, 7, 1, 3.0f}));
  EXPECT_EQ(flags(), MOF_ANIMATING);
}

TEST_F(AnimControl, AVetoedStartChangesNothing) {
  put_u32(OBJ + MO_CURRENT_ANIM, 9);
  may_start(0);
  play(1, 0, 1.0f);
  EXPECT_EQ(get_u32(OBJ + MO_CURRENT_ANIM), 9u);
  EXPECT_EQ(get_u32(INST + MINST_ANIM), 0u);
  EXPECT_EQ(morph_active(0), 0);
  EXPECT_EQ(get_u32(TRACK0 + MTRACK_ANIM), UNTOUCHED);
}

TEST_F(AnimControl, APendingYawStartsAtOnceAndTurnsTheOwner) {
  put_vec4(OWNER + GOBJ_VECTOR2, {0, 0, 0.25f, 0});
  put_f32(OBJ + MO_PENDING_YAW, 0.5f);
  std::vector<Mat4> applied;
  on_call(OP_SET_MATRIX, [&](GuestContext& c) { applied.push_back(get_mat4(reg_u32(c, R_A1))); });
  // The rotation the owner would get from the old yaw plus the turn.
  put_vec4(0x5c4700, {0, 0, 0.75f, 0});
  call<void>(0x237190, OWNER, 0x5c4700u);
  ASSERT_EQ(applied.size(), 1u);
  const Mat4 expected = applied[0];
  applied.clear();
  morph_playing();
  play(1, 6, 1.0f);
  // Started at once, blend or not: slot 0 replaced, no cross-fade.
  EXPECT_EQ(morph_track(TRACK0), (MorphTrack{1, 0, 12, 1, 0, 0, 1.0f}));
  EXPECT_EQ(morph_active(1), 0);
  EXPECT_EQ(get_u32(TRACK1 + MTRACK_ANIM), UNTOUCHED);
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0], expected);
  ASSERT_EQ(calls_to(OP_REFRESH).size(), 1u);
  EXPECT_EQ(calls_to(OP_REFRESH)[0].ints[0], OWNER);
  EXPECT_EQ(get_f32(OBJ + MO_PENDING_YAW), 0.0f);
}

TEST_F(AnimControl, DirectPlaySignalsTheOwner) {
  put_u8(OBJ + MO_FLAGS, MOF_ANIMATING | MOF_ANIM_FLAG);
  morph_playing();
  call<void>(0x234550, OBJ, 1, 1, 0, 2, 40, 0xff, u32(1), 0.75f);
  EXPECT_EQ(get_u32(INST + MINST_ANIM), 1u);
  EXPECT_EQ(get_u32(INST + MINST_ANIM_SET), 1u);
  EXPECT_EQ(get_u32(INST + MINST_ANIM_START), 40u);
  EXPECT_EQ(get_u32(INST + MINST_ANIM_MASK), 0xffu);
  EXPECT_EQ(started_rate(), 0.75f);
  // No blend: the morph's slot 0 starts animation 1 of set 1 at 40, looping, at 0.75.
  EXPECT_EQ(morph_track(TRACK0), (MorphTrack{1, 1, 40, 1, 0, 0, 0.75f}));
  EXPECT_EQ(morph_active(1), 0);
  ASSERT_EQ(signalled.size(), 1u);
  EXPECT_EQ(signalled[0], std::make_pair(RECEIVER, MO_SIGNAL_TABLE));
  EXPECT_EQ(get_u32(OBJ + MO_CURRENT_ANIM), 1u);
  EXPECT_EQ(flags(), MOF_ANIMATING | MOF_EXPLICIT_ANIM);
  // With a blend it cross-fades in slot 1 over 5 frames; mode 3 takes slot 0's time.
  call<void>(0x234550, OBJ, 0, 0, 5, 3, 7, 0xff, u32(0), 0.5f);
  EXPECT_EQ(morph_track(TRACK1), (MorphTrack{0, 0, 40, 0, 5, 1, 0.5f}));
  EXPECT_EQ(morph_active(1), 1);
}

// An owner the helper pool has no binding left for keeps no link helper: nobody is told, and
// the word at address 4 is not taken for a receiver.
TEST_F(AnimControl, DirectPlayWithoutTheOwnersLinkHelperTellsNobody) {
  put_u32(OWNER + GOBJ_LINK_HELPER, 0);
  // Every binding of the helper pool taken.
  put_u32(XBIND_POOL_FREE, 0);
  put_u32(XBIND_POOL_COUNT, HELPER_POOL_SIZE);
  call<void>(0x234550, OBJ, 1, 1, 0, 2, 40, 0xff, u32(1), 0.75f);
  ASSERT_EQ(get_u32(OWNER + GOBJ_LINK_HELPER), 0u) << "the pool gave none";
  EXPECT_TRUE(signalled.empty());
  EXPECT_EQ(get_u32(INST + MINST_ANIM), 1u) << "the animation still starts";
  EXPECT_EQ(get_u32(OBJ + MO_CURRENT_ANIM), 1u);
}

// The owner's node walked for real (the node's and the bindings' tables hold their operations as
// the game's do), and the signal visitor's table as the game holds it: its visit-binding (+12) a
// word of the model object's own code that no registration knows. Every object bound at the
// node, the newest binding first, is told that its placement changed (+12).
TEST_F(AnimControl, DirectPlayTellsTheObjectsBoundAtTheOwnersNode) {
  constexpr u32 VISIT_BINDING = 0x2365c0;  // inside the model object's code
  constexpr u32 BINDING = 0x5c4500, OTHER = 0x5c4700, OTHER_BINDING = 0x5c4540;
  ASSERT_FALSE(guest_function_exists(VISIT_BINDING));
  // Game data no document gives: the visitor's visit-node word. An entry of the game that answers
  // 2 (go on), which the walk needs to reach the bindings, stands in.
  put_u32(MO_SIGNAL_TABLE + XVISIT_SLOT_NODE, 0x17aa70);
  put_u32(MO_SIGNAL_TABLE + XVISIT_SLOT_BINDING, VISIT_BINDING);
  put_u32(XNODE_VT + XNODE_SLOT_WALK, 0x2506a0);
  put_u32(XBIND_VT + XBIND_SLOT_ACCEPT, 0x250220);
  put_u32(RECEIVER + XNODE_VTABLE, XNODE_VT);
  put_u32(RECEIVER + XNODE_BINDINGS, OTHER_BINDING);
  put_u32(RECEIVER + XNODE_CHILDREN, 0);
  put_words(OTHER_BINDING, {XBIND_VT, RECEIVER, OTHER, BINDING});
  put_words(BINDING, {XBIND_VT, RECEIVER, OWNER, 0});
  put_u32(OTHER + GOBJ_VTABLE, OWNER_TABLE);
  testing::internal::CaptureStderr();
  bind_tables({{MO_CODE_FIRST, MO_CODE_LAST}});
  testing::internal::GetCapturedStderr();  // the slots of the tables this test leaves empty
  call<void>(0x234550, OBJ, 1, 1, 0, 2, 40, 0xff, u32(1), 0.75f);
  const std::vector<Recorded> told = calls_to(OP_REFRESH);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0].ints[0], OTHER);
  EXPECT_EQ(told[1].ints[0], OWNER);
  EXPECT_EQ(get_u32(OBJ + MO_CURRENT_ANIM), 1u);
}

TEST_F(AnimControl, SetValuesStackAndRestartOnlyWhenTheEntryChanges) {
  morph_playing();
  put_u32(TRACK0 + MTRACK_TIME, 0);
  for (u32 v = 1; v <= 5; ++v) {
    call<void>(0x234b40, OBJ, v);
  }
  EXPECT_EQ(get_u32(OBJ + MO_ANIM_SET_INDEX), 3u);
  EXPECT_EQ(get_u32(OBJ + MO_ANIM_SET_VALUES + 12), 5u);
  // Animation 0's entry changes at the first push (set 0: entry 0, set 1: entry 2) and the
  // second (set 2 is past the sets: entry 0 again), then stays: two restarts. The first
  // cross-fades the morph in slot 1 (entry 2: blend 7, rate 90/30; mode 1 at 0 of 60 frames:
  // time 0); the second starts it at once in slot 0 (entry 0 has no blend; rate 60/30). A later
  // restart would have written set 3, 4 or 5.
  EXPECT_EQ(morph_track(TRACK1), (MorphTrack{0, 1, 0, 1, 7, 1, 3.0f}));
  EXPECT_EQ(morph_track(TRACK0), (MorphTrack{0, 2, 0, 1, 0, 0, 2.0f}));
  EXPECT_EQ(morph_slot(0), TRACK0);
  EXPECT_EQ(morph_active(1), 0);
  EXPECT_EQ(get_u32(INST + MINST_ANIM_MASK), 0xffffffffu);
  for (u32 t : {TRACK0, TRACK1}) put_u32(t + MTRACK_SET, UNTOUCHED);
  for (s32 i = 0; i < 5; ++i) call<void>(0x234bf0, OBJ);
  EXPECT_EQ(get_u32(OBJ + MO_ANIM_SET_INDEX), 0u);
  // Popping 5, 2, 1 to 0: 5 to 2 keeps entry 0, 2 to 1 cross-fades to entry 2 in slot 1, 1 to 0
  // starts entry 0 at once in slot 0.
  EXPECT_EQ(morph_track(TRACK1), (MorphTrack{0, 1, 0, 1, 7, 1, 3.0f}));
  EXPECT_EQ(morph_track(TRACK0), (MorphTrack{0, 0, 0, 1, 0, 0, 2.0f}));
  EXPECT_EQ(morph_slot(0), TRACK0);
  calls.clear();
  call<void>(0x234bf0, OBJ);  // the bottom value against itself
  EXPECT_TRUE(calls_to(OP_MAY_START).empty());
  // A stopped animation is not restarted.
  put_u8(OBJ + MO_ANIM_STOPPED, 1);
  call<void>(0x234b40, OBJ, 1u);
  EXPECT_TRUE(calls_to(OP_MAY_START).empty());
}

TEST_F(AnimControl, QueriesOfTheResource) {
  EXPECT_EQ(call<u32>(0x234540, OBJ, 1u), 1u);
  EXPECT_EQ(call<u32>(0x234540, OBJ, 3u), 0u);
  put_u32(ARES + 0x40 + 4, 0);
  EXPECT_EQ(call<u32>(0x234540, OBJ, 1u), 0u);
  EXPECT_EQ(call<u32>(0x234ab0, OBJ, 0, 0u, 1u), 1u);
  EXPECT_EQ(call<u32>(0x234ab0, OBJ, 0, 1u, 1u), 0u);
  EXPECT_EQ(call<u32>(0x234aa0, OBJ), ARES);
  call<void>(0x234a80, OBJ, 0x5c9000u);
  EXPECT_EQ(get_u32(INST + MINST_RESOURCE2), 0x5c9000u);
  EXPECT_EQ(get_u32(SECOND + MO_SECOND_RES), 0x5c9000u);
  put_u32(INST + MINST_RESOURCE, 0);
  EXPECT_EQ(call<u32>(0x234ab0, OBJ, 0, 0u, 1u), 0u);
}

TEST_F(AnimControl, NearTheEndOfAnAnimationThatIsNotPlaying) {
  // No channel plays anything: the current frame is -1.
  EXPECT_EQ(call<s32>(0x234980, OBJ, 1), -1);
  EXPECT_EQ(call<u32>(0x234990, OBJ, 1, -3), 1u);
  entry(1, 5, AENTRY_NO_REF, 0, 0);
  EXPECT_EQ(call<u32>(0x234990, OBJ, 1, 5), 1u);  // -1 + 5 >= 5 - 1
  entry(1, 6, AENTRY_NO_REF, 0, 0);
  EXPECT_EQ(call<u32>(0x234990, OBJ, 1, 5), 0u);
}

TEST_F(AnimControl, StopResumeAndForwarders) {
  call<void>(0x2346d0, OBJ);
  EXPECT_EQ(get_u8(OBJ + MO_ANIM_STOPPED), 1);
  EXPECT_EQ(flags(), 0);
  ASSERT_EQ(calls_to(OP_STOP_HOOK).size(), 1u);
  EXPECT_EQ(calls_to(OP_STOP_HOOK)[0].floats[0], 1.0f);
  call<void>(0x234710, OBJ);
  EXPECT_EQ(get_u8(OBJ + MO_ANIM_STOPPED), 0);
  EXPECT_EQ(flags(), MOF_ANIMATING);
  call<void>(0x234650, OBJ, 1.25f);
  EXPECT_EQ(get_f32(INST + MINST_TIME_FACTOR), 1.25f);
  EXPECT_EQ(get_f32(SECOND + MO_SECOND_RATE), 1.25f);
  EXPECT_EQ(call<f32>(0x234670, OBJ), 1.25f);
  call<void>(0x234000, OBJ, 3u);
  EXPECT_EQ(get_u8(INST + MINST_FLAGS), MINST_FLAG_ROOT_INCOMING);
  call<void>(0x234000, OBJ, 2u);
  EXPECT_EQ(get_u8(INST + MINST_FLAGS), 0);
  put_u32(OBJ + MO_INSTANCE, 0);
  call<void>(0x234000, OBJ, 1u);  // no instance: nothing
  EXPECT_EQ(get_u8(INST + MINST_FLAGS), 0);
}

}  // namespace anim_control_test
}  // namespace model_test
