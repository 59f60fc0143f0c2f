// The aiming kind's states: target charge, target stream fire, scatter aim, partner code and
// mode request; and the face-motion state.
#include <cmath>

#include "guest/effects/effects.h"
#include "guest/large_object/large_object.h"
#include "guest/script_types_1/script_types_1.h"
#include "tests/guest/state_classes_2/fire_fixture.h"

namespace fire_test {
namespace target_test {

// These are guest addresses of the states' routines. The fixture's read, enter and update helpers
// take one, and leave routines are run through call with HANDLER and RUNNER.
constexpr u32 TCH_ENTER = 0x2d28c0, TCH_UPDATE = 0x2d2950, TCH_LEAVE = 0x2d2a00;
constexpr u32 TCH_READ = 0x2d2a60;
constexpr u32 TSF_ENTER = 0x2d2b30, TSF_UPDATE = 0x2d2cc0, TSF_LEAVE = 0x2d2f90;
constexpr u32 TSF_READ = 0x2d3060;
constexpr u32 SAH_ENTER = 0x2d8820, SAH_UPDATE = 0x2d8890, SAH_LEAVE = 0x2d8b10;
constexpr u32 SAH_READ = 0x2d8b80;
constexpr u32 PTC_ENTER = 0x2d8be0, PTC_UPDATE = 0x2d8c10, PTC_READ = 0x2d8cc0;
constexpr u32 MRH_ENTER = 0x2da9a0, MRH_LEAVE = 0x2daa00, MRH_READ = 0x2daa50;
constexpr u32 FMH_ENTER = 0x2daae0, FMH_UPDATE = 0x2dab60, FMH_READ = 0x2dac00;
// SEED is the guest word that holds the random generator's state. SENTINEL is a fill written
// before a read, so that a field the read skipped can be told from one that got a default.
constexpr u32 SEED = 0x3991bc, SENTINEL = 0x5a5a5a5a;

// ---- target charge ----

TEST_F(AimKind, TargetChargeRaisesTheLevelAndAimsOnceAtEntry) {
  // The stream lacks its fourth word, so the read answers 0 and the argument falls back to -1.
  // With the word present the read answers 1 and stores it.
  EXPECT_EQ(read_with(TCH_READ, {1, 1, f32_bits(2.0f)}), 0u);
  EXPECT_EQ(f(FH_ANIM_ARG), -1.0f);
  EXPECT_EQ(read_with(TCH_READ, {1, 1, f32_bits(2.0f), f32_bits(5.0f)}), 1u);
  EXPECT_EQ(f(FH_ANIM_ARG), 5.0f);
  place(TARGET, {4, 5, 6, 1}, {0, 1, 0, 0});
  // The level rises by the frame time itself, 0.5 + 0.125 = 0.625, and is held at 1 from the
  // fourth update on. All these steps are exact in binary, so the levels can be compared for
  // equality.
  put_f32(o.o + FH_ST12_LEVEL, 0.5f);
  EXPECT_EQ(enter(TCH_ENTER), -1);
  EXPECT_TRUE(clips().empty());
  // The aim point is a guest pointer, and it is set to the copy inside the object rather than to
  // the target. That is why moving the target afterwards changes nothing.
  EXPECT_EQ(get_u32(o.o + FH_ST12_AIM_POINT), o.o + FH_ST12_TARGET_COPY);
  EXPECT_EQ(get_vec4(o.o + FH_ST12_TARGET_COPY), (Vec4{4, 5, 6, 1}));
  EXPECT_EQ(sound_event(), event_4000());
  place(TARGET, {9, 9, 9, 1}, {0, 1, 0, 0});  // the copy does not follow the target
  const f32 levels[] = {0.625f, 0.75f, 0.875f, 1.0f, 1.0f};
  for (f32 l : levels) {
    update(TCH_UPDATE, 0.125f);
    EXPECT_EQ(get_f32(o.o + FH_ST12_LEVEL), l);
  }
  EXPECT_EQ(get_vec4(o.o + FH_ST12_TARGET_COPY), (Vec4{4, 5, 6, 1}));
  EXPECT_EQ(call<s32>(TCH_LEAVE, HANDLER, RUNNER, 0u), -1);
  EXPECT_EQ(w(TCH_SOUND), 0u);
  // Leaving gives up the sound but keeps the aim pointer, so the aim outlives the visit.
  EXPECT_EQ(get_u32(o.o + FH_ST12_AIM_POINT), o.o + FH_ST12_TARGET_COPY);
  // A second visit has its own sound; without a target the aim point stays as it was.
  put_u32(o.o + FH_ST12_TARGET, 0);
  // 0x1234 is only a marker: finding it again after the enter shows that the pointer was not
  // written. The two sound instances counted include the first visit's, although its handle was
  // cleared at leave.
  put_u32(o.o + FH_ST12_AIM_POINT, 0x1234);
  enter(TCH_ENTER);
  EXPECT_EQ(instances_of(event_4000()), 2u);
  EXPECT_EQ(get_u32(o.o + FH_ST12_AIM_POINT), 0x1234u);
}

// ---- target stream fire ----

class TargetFire : public AimKind {
 protected:
  void SetUp() override {
    AimKind::SetUp();
    // The fifth word is a key that the read turns into a record: 9 gives spawn_def(2) here, as 7
    // gives spawn_def(1) in the table below. The sixth is the bone index, 2.
    read_with(TSF_READ, {1, 1, f32_bits(2.0f), f32_bits(5.0f), 9, 2});
    // A quarter turn about z with its own translation, so that it cannot be mistaken for the bone
    // matrix when a test asks where the effect or a spawn was placed.
    put_mat4(o.o + FH_ST12_SPAWN_MATRIX, {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {3, 4, 5, 1}}});
    // The object faces along +y in row 1, and ahead of it is the negative side of that axis. Tests
    // that expect no call of operation 140 rely on this placing.
    place(o.o, {0, 0, 0, 1}, {0, 1, 0, 0});
    place(TARGET, {0, -10, 0, 1}, {0, -1, 0, 0});  // ahead, facing back: no test fires
  }
  // Counts over the whole log, so a test that wants the calls of one update has to clear the log
  // first.
  u32 op140() const { return u32(count(op(FH_OBJ_OP_140))); }
};

TEST_F(TargetFire, ReadFieldsDefaultsAfterTheHead) {
  struct Case {
    std::vector<u32> words;
    u32 result, def, bone, f60;
  };
  // The third word is the threshold. With two words the fields keep the sentinel; from three on
  // they get the defaults 0, bone 2 and 0x3fe66666, which is 1.8f. Later words then replace the
  // defaults one by one, and a missing one still makes the result 0: the five-word case has its
  // record but keeps bone 2.
  const Case cases[] = {
      {{1, 1}, 0, SENTINEL, SENTINEL, SENTINEL},
      {{1, 1, f32_bits(2.0f)}, 0, 0, 2, 0x3fe66666},
      {{1, 1, f32_bits(2.0f), 0, u32(-5)}, 0, spawn_def(0), 2, 0x3fe66666},
      {{1, 1, f32_bits(2.0f), 0, 7, 3}, 1, spawn_def(1), 3, 0x3fe66666},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.words.size());
    for (u32 field : {TSF_SPAWN_DEF, TSF_BONE, TSF_F60}) put_u32(D + field, SENTINEL);
    // Raised beforehand so that the clearing shows: it happens only once the first three words
    // have been read.
    put_u8(D + TSF_LEAVE_SWITCH, 1);
    put_u32(STATE + STATE_DATA, DATA);
    // The length is in bytes, 4 a word, so the second case gives 12 and the read runs short at the
    // fourth word.
    put_u32(STATE + STATE_DATA_BYTES, u32(4 * k.words.size()));
    for (u32 i = 0; i < k.words.size(); ++i) put_u32(DATA + 4 * i, k.words[i]);
    EXPECT_EQ(read(TSF_READ), k.result);
    EXPECT_EQ(w(TSF_SPAWN_DEF), k.def);
    EXPECT_EQ(w(TSF_BONE), k.bone);
    EXPECT_EQ(w(TSF_F60), k.f60);
    EXPECT_EQ(get_u8(D + TSF_LEAVE_SWITCH), k.words.size() >= 3 ? 0u : 1u);
    EXPECT_EQ(w(TSF_SPAWN_TIMER), 0u);
  }
}

TEST_F(TargetFire, EnterRequestsModeSevenAndPlacesTheEffectAtTheBone) {
  put_mat4(BONES + guest::MINST_SOCKET_BYTES * 2, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}});
  // The object's answer, spawn_def(1), is used for this visit only. The record read from the
  // stream, spawn_def(2), must remain, or the next visit would start from the wrong one.
  stub(op(FH_OBJ_OP_SPAWN_DEF), spawn_def(1));
  EXPECT_EQ(enter(TSF_ENTER), -1);
  EXPECT_EQ(pending_event(), 7);
  EXPECT_EQ(w(TSF_VISIT_DEF), spawn_def(1));
  EXPECT_EQ(w(TSF_SPAWN_DEF), spawn_def(2));
  EXPECT_EQ(effect_at(), (Vec4{1, 2, 3, 1}));
  EXPECT_EQ(w(TSF_EFFECT), HANDLE);
  EXPECT_EQ(last(EFF_OP_BASE + FH_EFF_OP_LINK).a[0], EFF);
  // The effect placed last at the bone's matrix (after the placing of its creation).
  ASSERT_FALSE(effect_matrices.empty());
  EXPECT_EQ(effect_matrices.back(), get_mat4(BONES + guest::MINST_SOCKET_BYTES * 2));
  EXPECT_EQ(sound_event(), event_300());
  EXPECT_EQ(get_f32(D + TSF_F60), 1.8f);
}

TEST_F(TargetFire, SpawnsRunWhileTheLevelDrainsToZero) {
  // Draining runs at half the frame time: 0.5 - 0.25 * 0.5 = 0.375, reaching 0 at the fourth
  // update and staying there. The fifth entry shows that spawning does not depend on the level.
  put_f32(o.o + FH_ST12_LEVEL, 0.5f);
  enter(TSF_ENTER);
  const f32 levels[] = {0.375f, 0.25f, 0.125f, 0.0f, 0.0f};
  for (u32 i = 0; i < std::size(levels); ++i) {
    update(TSF_UPDATE, 0.25f);
    EXPECT_EQ(get_f32(o.o + FH_ST12_LEVEL), levels[i]);
    EXPECT_EQ(spawned().size(), i + 1);  // one spawn per frame, also at level 0
  }
  // Enter places the effect at the bone, but updates move it to the object's spawn matrix, which
  // the spawns use too.
  EXPECT_EQ(spawned().back().matrix, get_mat4(o.o + FH_ST12_SPAWN_MATRIX));
  EXPECT_EQ(spawned().back().a[3], spawn_def(2));
  EXPECT_EQ(effect_matrices.back(), get_mat4(o.o + FH_ST12_SPAWN_MATRIX));
  EXPECT_EQ(op140(), 0u);
  // The timer carries over into the next visit: a small step spawns nothing.
  call<s32>(TSF_LEAVE, HANDLER, RUNNER, 0u);
  // 0.03 - 0.01 leaves time on the timer, so the count stays at five. If enter reset the timer to
  // 0, this update would spawn, as the first one of the test did.
  put_f32(D + TSF_SPAWN_TIMER, 0.03f);
  enter(TSF_ENTER);
  update(TSF_UPDATE, 0.01f);
  EXPECT_EQ(spawned().size(), std::size(levels));
}

TEST_F(TargetFire, TheTargetTestCallsOperation140) {
  struct Case {
    const char* name;
    Vec4 at, row1;
    u8 switched_off;
    u32 calls;
  };
  // Two conditions lead to the call: the target lies on the positive side of the object's second
  // axis, or its own second axis points the same way as the object's. The first row meets only the
  // position condition and the third only the facing one. At the same position facing alone
  // decides, and the last row would meet both but for the switch.
  const Case cases[] = {
      {"straight along the positive second axis", {0, 10, 0, 1}, {0, -1, 0, 0}, 0, 1},
      {"ahead, facing back", {0, -10, 0, 1}, {0, -1, 0, 0}, 0, 0},
      {"ahead, facing the same way", {0, -10, 0, 1}, {0, 1, 0, 0}, 0, 1},
      {"at the object's position, facing back", {0, 0, 0, 1}, {0, -1, 0, 0}, 0, 0},
      {"at the object's position, facing the same way", {0, 0, 0, 1}, {0.5f, 1, 0, 0}, 0, 1},
      {"the test switched off", {0, 10, 0, 1}, {0, 1, 0, 0}, 1, 0},
  };
  enter(TSF_ENTER);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The visit is entered once and the log emptied for each case, so the count is that of a
    // single update.
    log.clear();
    place(TARGET, k.at, k.row1);
    put_u8(D + TSF_NO_TARGET_TEST, k.switched_off);
    update(TSF_UPDATE, 0.01f);
    EXPECT_EQ(op140(), k.calls);
  }
}

TEST_F(TargetFire, LeaveStopsTheEffectAndSoundAndClearsTheLevel) {
  put_f32(o.def + FH_LDEF_RESTORE, 2.5f);
  put_f32(o.o + FH_ST12_LEVEL, 0.75f);
  enter(TSF_ENTER);
  // A marker again: a leave with the switch down must not touch the aim pointer.
  put_u32(o.o + FH_ST12_AIM_POINT, 0x1234);
  call<s32>(TSF_LEAVE, HANDLER, RUNNER, 0u);
  EXPECT_EQ(get_f32(o.o + FH_OBJ_RESTORED), 2.5f);
  EXPECT_EQ(get_u8(EFF + guest::EOBJ_GROUP + guest::FI_STOP), 1u);
  EXPECT_EQ(w(TSF_SOUND), 0u);
  EXPECT_EQ(get_f32(o.o + FH_ST12_LEVEL), 0.0f);
  EXPECT_EQ(op140(), 0u);
  EXPECT_EQ(get_u32(o.o + FH_ST12_AIM_POINT), 0x1234u);
  // The switch is looked at when leaving, so a second leave without another enter is enough. It
  // adds the call of operation 140 with argument 0 and clears the aim pointer.
  put_u8(D + TSF_LEAVE_SWITCH, 1);
  call<s32>(TSF_LEAVE, HANDLER, RUNNER, 0u);
  EXPECT_EQ(op140(), 1u);
  EXPECT_EQ(last(op(FH_OBJ_OP_140)).a[1], 0u);
  EXPECT_EQ(get_u32(o.o + FH_ST12_AIM_POINT), 0u);
}

// ---- scatter aim ----

class ScatterAim : public AimKind {
 protected:
  void SetUp() override {
    AimKind::SetUp();
    // The class has to be set, because scatter aim does nothing for a target of another class.
    put_u32(TARGET + guest::GOBJ_DESCRIPTOR, guest::ST06_CLASS);  // its velocity at +4832
    call<void>(SAH_READ, D, STATE);
    // Three consecutive floats: the longest interval between draws, then the limits of the offset
    // along x and z.
    put_f32(o.o + FH_ST12_SCATTER, 2.0f);
    put_f32(o.o + FH_ST12_SCATTER + 4, 60.0f);
    put_f32(o.o + FH_ST12_SCATTER + 8, 40.0f);
    put_mat4(TARGET + 48, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 20, 30, 1}}});
  }
};

TEST_F(ScatterAim, ReadFieldsStoresDefaultsAndEnterTakesTheObjectsLimits) {
  // The read stores these values without taking them from the stream; enter then overwrites them
  // with the object's own, so changes to the object's limits must be made before enter.
  EXPECT_EQ(f(SAH_PERIOD), 4.0f);
  EXPECT_EQ(f(SAH_LIMIT_X), 100.0f);
  EXPECT_EQ(f(SAH_LIMIT_Z), 100.0f);
  EXPECT_EQ(s32(w(FH_ANIM)), -1);
  EXPECT_EQ(enter(SAH_ENTER), -1);
  EXPECT_EQ(f(SAH_PERIOD), 2.0f);
  EXPECT_EQ(f(SAH_LIMIT_X), 60.0f);
  EXPECT_EQ(f(SAH_LIMIT_Z), 40.0f);
}

TEST_F(ScatterAim, TheAimValueFollowsTheHeightAlongTheTargetsAxis) {
  struct Case {
    const char* name;
    f32 y;
    Vec4 v;
    f32 value;
  };
  // The values fit a straight line from 90 at the target's height to s at 130 units above it. The
  // target's origin is at y = 20, so y = 85 is 65 up, half way: 90 * (1 - 65 / 130) = 45 with s =
  // 0. For the velocity {3, 2, 7, 0} s is 2.
  const Case cases[] = {
      {"130 units up the axis: the value is s", 150, {3, 2, 7, 0}, 2.0f},
      {"level with the origin and s = 0", 20, {5, 0, 0, 0}, 90.0f},
      {"65 units up", 85, {0, 0, 0, 0}, 45.0f},
  };
  enter(SAH_ENTER);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // +96 is the translation row of the matrix at +48.
    put_vec4(o.o + 96, {1, k.y, 2, 1});
    put_vec4(TARGET + FH_TARGET_V4832, k.v);
    update(SAH_UPDATE, 0.01f);
    EXPECT_EQ(get_f32(o.o + FH_ST12_AIM_VALUE), k.value);
    EXPECT_EQ(get_u8(o.o + FH_ST12_AIM_VALUE_ON), 1u);
  }
}

TEST_F(ScatterAim, DrawsMoveThePointAboutTheSpotAheadOfTheTarget) {
  const u32 seed = 0x12345;
  put_u32(SEED, seed);
  enter(SAH_ENTER);
  update(SAH_UPDATE, 0.5f);  // the timer starts at 0: the first update draws
  f32 r[5];
  u32 s = seed;
  // Replays the generator from the same seed, advancing s before each conversion. The order
  // matters: sign and size for x, sign and size for z, then the interval.
  for (f32& x : r) x = sound_test::lcg_float(s = sound_test::lcg_next(s));
  // A sign draw above 0.5 makes the offset negative. With r[0] = 0.7 and r[1] = 0.5, for example,
  // x would be -1 * 60 * 0.5 = -30.
  const f32 ox = (r[0] > 0.5f ? -1 : 1) * 60.0f * r[1], oz = (r[2] > 0.5f ? -1 : 1) * 40.0f * r[3];
  EXPECT_NEAR(f(SAH_OFFSET_X), ox, 1e-4);
  EXPECT_NEAR(f(SAH_OFFSET_Z), oz, 1e-4);
  EXPECT_NEAR(f(SAH_TIMER), 2.0f * r[4], 1e-6);
  EXPECT_EQ(get_u32(o.o + FH_ST12_AIM_POINT), o.o + FH_ST12_SET_POINT);
  const Vec4 point = get_vec4(o.o + FH_ST12_SET_POINT);
  EXPECT_NEAR(point[0], 10 + ox, 1e-4);
  // The height has no random part, so it can be compared exactly: 260 beyond the target's 20.
  EXPECT_EQ(point[1], 20 + 260.0f);
  EXPECT_NEAR(point[2], 30 + oz, 1e-4);
  // The point follows the target between draws; a step beyond the interval draws once a frame.
  put_mat4(TARGET + 48, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  // A zero step leaves the timer running, so the seed must not move, while the kept offset is
  // applied to the target's new place.
  const u32 before = get_u32(SEED);
  update(SAH_UPDATE, 0.0f);
  EXPECT_EQ(get_u32(SEED), before);
  EXPECT_NEAR(get_f32(o.o + FH_ST12_SET_POINT), ox, 1e-4);
  update(SAH_UPDATE, 5.0f);
  // One draw uses five random numbers. A step of 5 s spans more than one interval of at most 2 s,
  // yet the seed advances by just five.
  EXPECT_EQ(get_u32(SEED), sound_test::lcg_next(sound_test::lcg_next(sound_test::lcg_next(
                               sound_test::lcg_next(sound_test::lcg_next(before))))));
}

TEST_F(ScatterAim, ZeroLimitsAimStraightAheadAndLeaveDropsTheAim) {
  // Zero limits cancel the random factors, so the exact point holds for any seed.
  put_f32(o.o + FH_ST12_SCATTER + 4, 0.0f);
  put_f32(o.o + FH_ST12_SCATTER + 8, 0.0f);
  enter(SAH_ENTER);
  update(SAH_UPDATE, 0.1f);
  EXPECT_EQ(get_vec4(o.o + FH_ST12_SET_POINT), (Vec4{10, 280, 30, 1}));
  // With this byte set, leave calls operation 140 once, and the byte is 0 afterwards.
  put_u8(D + SAH_BYTE32, 1);
  EXPECT_EQ(call<s32>(SAH_LEAVE, HANDLER, RUNNER, 0u), -1);
  EXPECT_EQ(get_u8(o.o + FH_ST12_AIM_VALUE_ON), 0u);
  EXPECT_EQ(get_u32(o.o + FH_ST12_AIM_POINT), 0u);
  EXPECT_EQ(count(op(FH_OBJ_OP_140)), 1u);
  EXPECT_EQ(get_u8(D + SAH_BYTE32), 0u);
}

// ---- partner code and mode request ----

TEST_F(AimKind, PartnerCodeSignalsThePartnerEveryFrame) {
  const Obj partner = large_object(2);
  put_u32(o.o + FH_OBJ_PARTNER, partner.o);
  EXPECT_EQ(read_with(PTC_READ, {f32_bits(1.0f)}), 1u);
  EXPECT_EQ(enter(PTC_ENTER), -1);
  // The time left is not held at 0: it goes on to -0.25, and the signals go on with it.
  const f32 left[] = {0.75f, 0.5f, 0.25f, 0.0f, -0.25f};
  for (u32 i = 0; i < 5; ++i) {
    // The flag runs 0, 1, 0, 1, 0 and is looked at in each update: clear sends 77, set sends 76.
    put_u8(o.o + FH_ST12_CODE_FLAG, u8(i & 1));
    update(PTC_UPDATE, 0.25f);
    EXPECT_EQ(f(PTC_LEFT), left[i]);
  }
  EXPECT_EQ(events(partner.o), (std::vector<u32>{77, 76, 77, 76, 77}));
  EXPECT_TRUE(events(o.o).empty());
  // An empty stream keeps the starting time the object held.
  EXPECT_EQ(read_with(PTC_READ, {}), 0u);
  EXPECT_EQ(f(PTC_START), 1.0f);
  // No partner: nobody is signalled.
  put_u32(o.o + FH_OBJ_PARTNER, 0);
  update(PTC_UPDATE, 0.25f);
  EXPECT_EQ(count(op(216)), 5u);
}

TEST_F(AimKind, ModeRequestAsksAtEntryAndCalls140AtLeaveWhenFlagged) {
  EXPECT_EQ(read_with(MRH_READ, {}), 0u);
  EXPECT_EQ(s32(w(MRH_KEY)), -1);
  // The key is taken but the second word is missing, so the leave flag is 0 and leaving calls
  // nothing.
  EXPECT_EQ(read_with(MRH_READ, {42}), 0u);
  EXPECT_EQ(get_u8(D + MRH_LEAVE_FLAG), 0u);
  EXPECT_EQ(call<s32>(MRH_LEAVE, HANDLER, RUNNER, 0u), -1);
  EXPECT_EQ(count(op(FH_OBJ_OP_140)), 0u);
  EXPECT_EQ(read_with(MRH_READ, {42, 1}), 1u);
  EXPECT_EQ(enter(MRH_ENTER), -1);
  EXPECT_EQ(pending_event(), 4);  // the event whose id is 42
  call<s32>(MRH_LEAVE, HANDLER, RUNNER, 0u);
  EXPECT_EQ(count(op(FH_OBJ_OP_140)), 1u);
}

// The states of the pad-driven kind (ScriptType06: stream fire, charge) and of the aiming kind
// (ScriptType12: target charge and fire, scatter aim, partner code, mode request) on an object of
// another class, or scatter aim at a target that is not of the pad-driven kind whose velocity it
// takes: no word of the object or of the data object changes, none of its operations is called,
// no sound starts and nothing is spawned; one line says so.
TEST_F(AimKind, TheKindsStatesAreNoneToAnObjectOfAnotherClass) {
  constexpr u32 SFH_ENTER = 0x2ba9e0, SFH_UPDATE = 0x2babb0, SFH_LEAVE = 0x2bae90;
  constexpr u32 CAH_UPDATE = 0x2bb440, LO = CLASS_LARGE_OBJECT;
  struct Case {
    const char* what;
    u32 object_class, target_class;
    std::vector<u32> entries;
  } cases[] = {
      {"stream fire of the aiming kind", guest::ST12_CLASS, LO, {SFH_ENTER, SFH_UPDATE, SFH_LEAVE}},
      {"charge of the aiming kind", guest::ST12_CLASS, LO, {CAH_UPDATE}},
      {"target charge of a plain large object", LO, LO, {TCH_ENTER, TCH_UPDATE}},
      {"target fire of a plain large object", LO, LO, {TSF_ENTER, TSF_UPDATE, TSF_LEAVE}},
      {"scatter aim of a plain large object", LO, guest::ST06_CLASS, {SAH_ENTER, SAH_UPDATE, SAH_LEAVE}},
      {"scatter aim at a target of another kind", guest::ST12_CLASS, LO, {SAH_UPDATE}},
      {"partner code of a plain large object", LO, LO, {PTC_UPDATE}},
      {"mode request of a plain large object", LO, LO, {MRH_ENTER}},
  };
  // Copies a stretch of guest memory word by word, so that any write by a state shows up in a
  // comparison.
  auto words = [this](u32 at, u32 bytes) {
    std::vector<u32> out;
    for (u32 a = at; a < at + bytes; a += 4) out.push_back(get_u32(a));
    return out;
  };
  // With a partner in place the partner code would have someone to signal, so an empty log shows
  // that the class check stopped it.
  put_u32(o.o + FH_OBJ_PARTNER, large_object(2).o);
  testing::internal::CaptureStderr();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    put_u32(o.o + guest::GOBJ_DESCRIPTOR, k.object_class);
    put_u32(TARGET + guest::GOBJ_DESCRIPTOR, k.target_class);
    // Taken after the classes are planted, since the object's descriptor lies in the compared
    // range.
    const std::vector<u32> object_before = words(o.o, 0x3800), data_before = words(D, 0x100);
    log.clear();
    // Enter, update and leave entries are all run through update here, and each has to answer -1
    // even when it declines.
    for (u32 entry : k.entries) EXPECT_EQ(update(entry, 0.25f), -1);
    EXPECT_EQ(words(o.o, 0x3800), object_before);
    EXPECT_EQ(words(D, 0x100), data_before);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(active_instances(), 0u);
    EXPECT_TRUE(spawned().empty());
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("is not of class"), std::string::npos) << err;
}

// ---- face motion ----

class FaceMotion : public FireTest {
 protected:
  void SetUp() override {
    FireTest::SetUp();
    // Operation 52 receives the address of the new matrix in A1. The stub copies the contents
    // during the call, so later writes to that guest memory do not alter the record.
    stub_with(op(52), [this](GuestContext& c) { set_matrices.push_back(get_mat4(reg_u32(c, R_A1))); });
  }
  // Row 1 of a turn by h about z is (-sin h, cos h), so this gives h back in the range -pi to pi.
  // It needs at least one recorded matrix.
  f32 heading() const { return std::atan2(-set_matrices.back()[1][0], set_matrices.back()[1][1]); }
  std::vector<Mat4> set_matrices;
};

TEST_F(FaceMotion, AnEmptyStreamStartsTheDefaultAnimation) {
  EXPECT_EQ(read_with(FMH_READ, {}), 0u);
  EXPECT_EQ(enter(FMH_ENTER), -1);
  EXPECT_EQ(clips(), (std::vector<Clip>{{u32(-1), u32(-1), 0, 1.0f}}));
  // 2147483648 is one more than a signed 32-bit integer can hold; the conversion saturates, and
  // the clip gets 0x7fffffff.
  EXPECT_EQ(read_with(FMH_READ, {8, 1, f32_bits(0.5f), f32_bits(2147483648.0f)}), 1u);
  enter(FMH_ENTER);
  EXPECT_EQ(clips().back(), (Clip{8, 0x7fffffff, 1, 0.5f}));
  // A stream that ends before the rate puts it back to 1 rather than keeping the 0.5 read before.
  EXPECT_EQ(read_with(FMH_READ, {8, 1}), 0u);
  EXPECT_EQ(f(FH_ANIM_RATE), 1.0f);
}

TEST_F(FaceMotion, TheHeadingTurnsTowardTheMotion) {
  struct Case {
    const char* name;
    Vec4 motion;
    f32 from, dt;
  };
  const Case cases[] = {
      {"motion along +x", {1, 0, 0, 0}, 0.0f, 0.1f},
      {"motion along +y, from a quarter turn", {0, 1, 0, 0}, 1.5f, 0.1f},
      {"a difference just beyond pi turns the short way", {0, -1, 0, 0}, -0.1f, 0.1f},
      {"a step of 1 / pi reaches the target", {-1, 0, 0, 0}, 0.5f, 1.0f / 3.14159274f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    put_vec4(o.o + LOBJ_VELOCITY, k.motion);
    put_f32(o.o + LOBJ_HEADING, k.from);
    EXPECT_EQ(update(FMH_UPDATE, k.dt), -1);
    const Vec4 v = get_vec4(o.o + LOBJ_VELOCITY);  // after the common motion step
    // The bearing comes from the guest's own routine, given the negated motion, so the expected
    // heading shares its conventions.
    const f32 target = call<f32>(0x12a1e0, -v[0], -v[1]);
    f32 diff = target - k.from;
    // Takes the short way round: a raw difference of 3.24 becomes about 3.24 - 6.28 = -3.04.
    if (diff > 3.14159274f) diff -= 6.2831855f;
    if (diff < -3.14159274f) diff += 6.2831855f;
    // Each update covers the fraction dt * pi of the difference, about 0.31 for 0.1 s. At dt = 1 /
    // pi the fraction is 1 and the heading lands on the target.
    EXPECT_NEAR(heading(), k.from + k.dt * 3.14159274f * diff, 2e-4);
    EXPECT_LE(std::fabs(diff), 3.1416f);
  }
}

}  // namespace target_test
}  // namespace fire_test
