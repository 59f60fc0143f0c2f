// The target table, the focus point built from it and the view hold.
#include <cmath>

#include "guest/large_object/large_object.h"
#include "guest/model/model.h"
#include "guest/script/script.h"
#include "guest/system/system.h"
#include "tests/guest/paths/paths_fixture.h"
#include "tests/support/model_sockets.h"

namespace paths_test {
namespace ctrl_focus_test {

// Exercises the guest's target table, the focus computed from it and the hold that freezes the
// view, calling each routine by address on the set at SET. Targets are added, pinned, released and
// removed; a focus update then moves the weights by their rates, refreshes positions and averages
// the targets that count, unless an effect puts the focus elsewhere. The hold works on an eye and
// look-at pair that it overwrites in place, and depends on the target count, the back-off report
// and a hold time carried from call to call.
constexpr u32 OFFSET = WORK + 0x100, EYE = WORK + 0x200, LOOK = WORK + 0x210;
constexpr u32 FULL_FORMAT = CTRL_TARGET_FULL_FORMAT, MISSING_FORMAT = CTRL_PRIMARY_MISSING_FORMAT;

// Base of the other two fixtures here. Its accessors index parallel arrays, one per field, with a
// stride of 4 bytes for words and 16 for vectors.
class Targets : public PathsTest {
 protected:
  void SetUp() override {
    PathsTest::SetUp();
    place_set();
    // The log messages are formatted from strings in guest memory, so recognisable ones are
    // planted for log_count to find.
    put_string(FULL_FORMAT, "full %d");
    put_string(MISSING_FORMAT, "missing %x");
    guest::log_init(ctx);
  }
  // Lines of the debug log ring that hold `text`.
  u32 log_count(const std::string& text) {
    constexpr u32 SLOTS = 0x3bdb50 + 64, LINE = 128, LINES = 200;
    u32 n = 0;
    for (u32 i = 0; i < LINES; ++i)
      if (get_string(SLOTS + LINE * i, LINE).find(text) != std::string::npos) ++n;
    return n;
  }
  // The offset is read from memory at OFFSET, so a test that checks it writes it before calling
  // this.
  void add(u32 o, u32 kind = 1, f32 rh = 1.5f, f32 rv = 2.5f) {
    call<void>(0x14c020, SET, o, OFFSET, kind, rh, rv);
  }
  u32 count() { return get_u32(SET + PCS_TARGET_COUNT); }
  u32 obj(u32 i) { return get_u32(SET + PCS_TARGET_OBJ + 4 * i); }
  f32 weight(u32 i) { return get_f32(SET + PCS_TARGET_WEIGHT + 4 * i); }
  f32 rate(u32 i) { return get_f32(SET + PCS_TARGET_RATE + 4 * i); }
  u32 leaving(u32 i) { return get_u32(SET + PCS_TARGET_LEAVING + 4 * i); }
  s32 primary() { return s32(get_u32(SET + PCS_PRIMARY_INDEX)); }
  // Gathers a slot's 7 words and 2 vectors, 60 bytes, so that one comparison shows a complete move
  // or a stray write.
  std::vector<u8> slot_bytes(u32 i) {
    std::vector<u8> b;
    for (u32 f : {PCS_TARGET_OBJ, PCS_TARGET_RADIUS_H, PCS_TARGET_RADIUS_V, PCS_TARGET_WEIGHT,
                  PCS_TARGET_RATE, PCS_TARGET_LEAVING, PCS_TARGET_KIND})
      for (u32 k = 0; k < 4; ++k) b.push_back(get_u8(SET + f + 4 * i + k));
    for (u32 f : {PCS_TARGET_OFFSET, PCS_TARGET_POS})
      for (u32 k = 0; k < 16; ++k) b.push_back(get_u8(SET + f + 16 * i + k));
    return b;
  }
};

// The first target starts at full count with weight 1, while a later one starts at 0 and fades in
// at rate 1. With a primary pinned, a newcomer gets rate -1 and stays at 0.
TEST_F(Targets, AddFillsTheNextSlotAndFadesInOnlyWithoutAPrimary) {
  object(OBJ_A, {1, 2, 3, 4});
  object(OBJ_B, {5, 6, 7, 8});
  object(OBJ_C, {9, 9, 9, 9});
  put_vec4(OFFSET, {0.5f, 0.25f, 0.125f, 1});
  add(OBJ_A, 7);
  EXPECT_EQ(count(), 1u);
  EXPECT_EQ(weight(0), 1.0f);
  EXPECT_EQ(rate(0), 1.0f);
  EXPECT_EQ(get_f32(SET + PCS_TARGET_RADIUS_H), 1.5f);
  EXPECT_EQ(get_f32(SET + PCS_TARGET_RADIUS_V), 2.5f);
  EXPECT_EQ(get_vec4(SET + PCS_TARGET_OFFSET), (Vec4{0.5f, 0.25f, 0.125f, 1}));
  EXPECT_EQ(get_vec4(SET + PCS_TARGET_POS), (Vec4{1, 2, 3, 4}));
  EXPECT_EQ(leaving(0), 0u);
  EXPECT_EQ(call<s32>(0x14c2d0, SET, OBJ_A), 7);
  add(OBJ_B);
  EXPECT_EQ(weight(1), 0.0f);
  EXPECT_EQ(rate(1), 1.0f);
  add(OBJ_A, 3);  // present: nothing changes
  EXPECT_EQ(count(), 2u);
  EXPECT_EQ(call<s32>(0x14c2d0, SET, OBJ_A), 7);
  call<void>(0x14c170, SET, OBJ_A);
  add(OBJ_C);
  EXPECT_EQ(rate(2), -1.0f);
  EXPECT_EQ(call<s32>(0x14c2d0, SET, OBJ_D), -1);
}

TEST_F(Targets, TheSeventeenthTargetIsRefusedWithOneLogLine) {
  // The addresses must differ, since a repeated object is ignored and would leave the table short
  // of 16.
  for (u32 i = 0; i < 16; ++i) add(OBJ_A + 16 * i);
  std::vector<std::vector<u8>> before;
  for (u32 i = 0; i < 16; ++i) before.push_back(slot_bytes(i));
  add(OBJ_D + 0x1000);
  EXPECT_EQ(count(), 16u);
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(slot_bytes(i), before[i]) << i;
  EXPECT_EQ(log_count("full 16"), 1u);
  add(OBJ_A);  // present: no line
  EXPECT_EQ(log_count("full 16"), 1u);
}

TEST_F(Targets, PinningAndReleasingThePrimaryFadesTheOthers) {
  add(OBJ_A);
  add(OBJ_B);
  add(OBJ_C);
  call<void>(0x14c170, SET, OBJ_B);
  EXPECT_EQ(primary(), 1);
  EXPECT_EQ(rate(0), -1.0f);
  EXPECT_EQ(rate(1), 1.0f);
  EXPECT_EQ(rate(2), -1.0f);
  // Releasing keeps the slot and the primary index. It clears the object, sets the horizontal
  // radius to -1 and marks the slot as leaving with rate -1, while the other targets turn back to
  // rate 1.
  call<void>(0x14c220, SET, OBJ_B);
  EXPECT_EQ(obj(1), 0u);
  EXPECT_EQ(rate(1), -1.0f);
  EXPECT_EQ(leaving(1), 1u);
  EXPECT_EQ(get_f32(SET + PCS_TARGET_RADIUS_H + 4), -1.0f);
  EXPECT_EQ(rate(0), 1.0f);
  EXPECT_EQ(rate(2), 1.0f);
  EXPECT_EQ(primary(), 1);
  EXPECT_EQ(call<s32>(0x14c2d0, SET, OBJ_B), -1);  // released: no longer found
  call<void>(0x14c220, SET, OBJ_B);                // a second release changes nothing
  EXPECT_EQ(leaving(1), 1u);
  // Removal is what frees the slot: OBJ_C moves from slot 2 into slot 1, and the primary index
  // becomes -1 because its own slot went.
  call<void>(0x14c320, SET, 1);
  EXPECT_EQ(primary(), -1);
  EXPECT_EQ(count(), 2u);
  EXPECT_EQ(obj(1), OBJ_C);
  // Pinning OBJ_A first gives the failed pin something to clear; the index would otherwise be -1
  // already.
  call<void>(0x14c170, SET, OBJ_A);
  call<void>(0x14c170, SET, OBJ_D);  // absent: the pin is cleared, one line logged
  EXPECT_EQ(primary(), -1);
  EXPECT_EQ(log_count("missing 630c00"), 1u);
}

TEST_F(Targets, RemovalMovesTheLastSlotAndFollowsThePrimary) {
  put_vec4(OFFSET, {3, 3, 3, 3});
  object(OBJ_C, {7, 8, 9, 1});
  add(OBJ_A);
  add(OBJ_B);
  add(OBJ_C, 5, 4.0f, 6.0f);
  call<void>(0x14c170, SET, OBJ_C);
  // Taken after the pin, which writes the rates, so these are the bytes that the move has to carry
  // over.
  std::vector<u8> c_slot = slot_bytes(2);
  call<void>(0x14c320, SET, 0);
  EXPECT_EQ(count(), 2u);
  EXPECT_EQ(slot_bytes(0), c_slot);
  EXPECT_EQ(obj(2), 0u);
  // The primary was in slot 2 and now sits in slot 0; an index left at 2 would name a cleared
  // slot.
  EXPECT_EQ(primary(), 0);
  call<void>(0x14c320, SET, 1);  // the last slot
  EXPECT_EQ(obj(1), 0u);
  EXPECT_EQ(count(), 1u);
}

class Focus : public Targets {};

TEST_F(Focus, WeightedMeanOfTheCountingTargets) {
  object(OBJ_A, {3, 0, 6, 0});
  object(OBJ_B, {0, 3, 0, 0});
  object(OBJ_C, {100, 100, 100, 0});
  add(OBJ_A);
  add(OBJ_B);
  add(OBJ_C, 4);  // another kind: tracked, never averaged
  put_f32(SET + PCS_TARGET_WEIGHT + 0, 2.0f);
  put_f32(SET + PCS_TARGET_WEIGHT + 4, 1.0f);
  put_f32(SET + PCS_TARGET_WEIGHT + 8, 2.0f);
  put_vec4(SET + PCS_FOCUS, {9, 9, 9, 9});
  // Moved after it was added, so the position check below passes only if the update reads the
  // object again, even for a kind that it does not average.
  object(OBJ_C, {50, 50, 50, 0});
  // A step of 0 leaves the planted weights alone, so x is (2 * 3 + 0) / 3 = 2 and z is (2 * 6 + 0)
  // / 3 = 4.
  call<void>(0x14cf20, SET, 0.0f);
  Vec4 f = get_vec4(SET + PCS_FOCUS);
  EXPECT_FLOAT_EQ(f[0], 2.0f);  // (2A + B) / 3
  EXPECT_FLOAT_EQ(f[1], 1.0f);
  EXPECT_FLOAT_EQ(f[2], 4.0f);
  EXPECT_EQ(get_vec4(SET + PCS_PREV_FOCUS), (Vec4{9, 9, 9, 9}));
  EXPECT_EQ(get_vec4(SET + PCS_TARGET_POS + 32), (Vec4{50, 50, 50, 0}));
}

TEST_F(Focus, WeightsMoveByRateAndStayInRange) {
  object(OBJ_A, {1, 1, 1, 0});
  add(OBJ_A);
  add(OBJ_B);
  add(OBJ_C);
  put_f32(SET + PCS_TARGET_WEIGHT + 0, 1.75f);
  put_f32(SET + PCS_TARGET_WEIGHT + 8, 0.25f);
  put_f32(SET + PCS_TARGET_RATE + 8, -1.0f);
  // Each weight moves by rate * step and is held between 0 and 2: 1.75 + 0.5 stops at 2, 0 + 0.5
  // gives 0.5, and 0.25 - 0.5 stops at 0.
  call<void>(0x14cf20, SET, 0.5f);
  EXPECT_EQ(weight(0), 2.0f);
  EXPECT_EQ(weight(1), 0.5f);
  EXPECT_EQ(weight(2), 0.0f);
}

TEST_F(Focus, FadedLeavingTargetsAreRemovedOnlyWhenSomethingCounts) {
  object(OBJ_A, {1, 1, 1, 0});
  add(OBJ_A);
  add(OBJ_B);
  add(OBJ_C);
  call<void>(0x14c220, SET, OBJ_A);
  call<void>(0x14c220, SET, OBJ_B);
  call<void>(0x14c220, SET, OBJ_C);
  put_f32(SET + PCS_TARGET_WEIGHT + 0, 0.5f);
  put_f32(SET + PCS_TARGET_WEIGHT + 4, 0.5f);
  put_f32(SET + PCS_TARGET_WEIGHT + 8, 0.0f);
  put_vec4(SET + PCS_FOCUS, {4, 4, 4, 4});
  call<void>(0x14cf20, SET, 0.25f);  // weights 0.25, 0.25, 0: still counting
  EXPECT_EQ(count(), 2u);            // slot 2 (faded) removed
  call<void>(0x14cf20, SET, 0.25f);  // all at 0: nothing counts, nothing removed
  EXPECT_EQ(count(), 2u);
  EXPECT_EQ(weight(0), 0.0f);
  EXPECT_EQ(weight(1), 0.0f);
}

TEST_F(Focus, EffectsMoveTheFocusOntoASubjectOrThePlayersHead) {
  constexpr u32 MODEL = 0x660000, LARGE_DESC = CTRL_LARGE_OBJECT_CLASS, OTHER_DESC = 0x36d900;
  constexpr u32 INSTANCE = 0x661000, SOCKETS = 0x662000;
  object(OBJ_A, {1, 1, 1, 0});
  add(OBJ_A);
  object(OBJ_B, {5, 6, 7, 8});
  put_u32(OBJ_B + GOBJ_DESCRIPTOR, OTHER_DESC);
  put_u8(SET + PCS_SLOWMO_ACTIVE, 1);
  put_u32(SET + PCS_SLOWMO_SUBJECT, OBJ_B);
  // The mean would be OBJ_A's (1, 1, 1), so this result shows that an active subject replaces it.
  call<void>(0x14cf20, SET, 0.0f);
  EXPECT_EQ(get_vec4(SET + PCS_FOCUS), (Vec4{5, 6, 7, 8}));
  // A large object is focused at its head bone (bone 2 of its model).
  put_u32(OBJ_C + GOBJ_DESCRIPTOR, LARGE_DESC);
  put_u32(OBJ_C + LO_MODEL, MODEL);
  put_u32(MODEL + guest::MO_INSTANCE, INSTANCE);
  test::plant_model_sockets(INSTANCE, SOCKETS, SOCKETS + 0x800, 3);
  // Looked up after the sockets are planted, since the lookup goes through them. The focus is
  // expected to equal the vector 48 bytes into this bone's state.
  u32 bone = guest::model_obj_bone_state(ctx, MODEL, 2);
  put_vec4(bone + 48, {10, 20, 30, 1});
  put_u32(SET + PCS_SLOWMO_SUBJECT, OBJ_C);
  call<void>(0x14cf20, SET, 0.0f);
  EXPECT_EQ(get_vec4(SET + PCS_FOCUS), (Vec4{10, 20, 30, 1}));
  // Raised and lowered focus on player 0's head.
  put_u8(SET + PCS_SLOWMO_ACTIVE, 0);
  // With the subject inactive, the head comes from player 0's object. Raising adds 2 to its z of
  // 30 and lowering takes 1 off.
  player(0, 0, OBJ_C, 1);
  put_u8(SET + PCS_FOCUS_RAISED, 1);
  call<void>(0x14cf20, SET, 0.0f);
  EXPECT_EQ(get_vec4(SET + PCS_FOCUS), (Vec4{10, 20, 32, 1}));
  put_u8(SET + PCS_FOCUS_RAISED, 0);
  put_u8(SET + PCS_FOCUS_LOWERED, 1);
  call<void>(0x14cf20, SET, 0.0f);
  EXPECT_EQ(get_vec4(SET + PCS_FOCUS), (Vec4{10, 20, 29, 1}));
}

class Hold : public Targets {
 protected:
  void two_targets() {
    add(OBJ_A);
    add(OBJ_B);
  }
  // Returns 1 while the hold supplies the view in EYE and LOOK, and 0 when the view passed in
  // stands.
  u32 hold(f32 step) { return call<u32>(0x14cc80, SET, EYE, LOOK, step); }
};

TEST_F(Hold, OneTargetNeverHolds) {
  add(OBJ_A);
  // With two targets the report would latch the view and a hold time of 0 would start a blend, so
  // both are set to show that a single target rules out either.
  put_u32(SET + PCS_AT_MAX_BACKOFF, 1);
  put_f32(SET + PCS_HOLD_TIME, 0.0f);
  put_vec4(EYE, {1, 2, 3, 0});
  EXPECT_EQ(hold(0.1f), 0u);
  EXPECT_EQ(get_vec4(EYE), (Vec4{1, 2, 3, 0}));
  EXPECT_EQ(flags() & PCSF_HOLD_LATCHED, 0);
}

TEST_F(Hold, LatchesFreezesAndBlendsBack) {
  two_targets();
  put_u32(SET + PCS_AT_MAX_BACKOFF, 1);
  put_vec4(EYE, {1, 2, 3, 0});
  put_vec4(LOOK, {4, 5, 6, 0});
  EXPECT_EQ(hold(0.1f), 1u);
  EXPECT_NE(flags() & PCSF_HOLD_LATCHED, 0);
  put_vec4(EYE, {100, 100, 100, 0});
  put_vec4(LOOK, {200, 200, 200, 0});
  EXPECT_EQ(hold(0.1f), 1u);  // frozen at the latched view
  EXPECT_EQ(get_vec4(EYE), (Vec4{1, 2, 3, 0}));
  EXPECT_EQ(get_vec4(LOOK), (Vec4{4, 5, 6, 0}));
  // The report ends: the first release frame returns the latched view (the ease at 0 is 0 up
  // to the sine polynomial's error).
  put_u32(SET + PCS_AT_MAX_BACKOFF, 0);
  put_vec4(EYE, {101, 102, 103, 0});
  // The blend uses the hold time as it was before the call and then adds the step, so this frame
  // eases at 0 and leaves 0.5.
  EXPECT_EQ(hold(0.5f), 1u);
  EXPECT_EQ(flags() & PCSF_HOLD_LATCHED, 0);
  Vec4 e = get_vec4(EYE);
  for (u32 i = 0; i < 3; ++i) EXPECT_NEAR(e[i], f32(i + 1), 1e-3f) << i;
  EXPECT_EQ(get_f32(SET + PCS_HOLD_TIME), 0.5f);
  // Next frame at hold_time 0.5: the cosine ease of 0.25 of the way.
  put_vec4(EYE, {101, 102, 103, 0});
  EXPECT_EQ(hold(1.5f), 1u);
  e = get_vec4(EYE);
  // The blend lasts until hold time 2, so 0.5 is a quarter of it. k is about 0.146, which takes
  // the first lane from 1 towards 101 as far as about 15.6.
  const f32 k = f32((1.0 - std::cos(M_PI * 0.25)) / 2.0);
  for (u32 i = 0; i < 3; ++i) EXPECT_NEAR(e[i], f32(i + 1) + 100.0f * k, 1e-2f) << i;
  EXPECT_EQ(hold(0.1f), 0u);  // hold_time reached 2.0: free
}

TEST_F(Hold, ALatchDuringAReleaseFreezesTheBlendWhereItIs) {
  two_targets();
  // Puts the set in the middle of a release without running one. At 1.0 of 2.0 the ease is one
  // half, so the eye lands between 0 and 8 at 4 and the look-at between 2 and 4 at 3.
  put_f32(SET + PCS_HOLD_TIME, 1.0f);
  put_vec4(SET + PCS_HOLD_EYE, {0, 0, 0, 0});
  put_vec4(SET + PCS_HOLD_LOOK_AT, {2, 2, 2, 0});
  put_u32(SET + PCS_AT_MAX_BACKOFF, 1);
  put_vec4(EYE, {8, 8, 8, 0});
  put_vec4(LOOK, {4, 4, 4, 0});
  EXPECT_EQ(hold(0.1f), 1u);
  Vec4 e = get_vec4(EYE), t = get_vec4(LOOK);
  for (u32 i = 0; i < 3; ++i) {  // halfway at hold_time 1.0
    EXPECT_NEAR(e[i], 4.0f, 1e-3f);
    EXPECT_NEAR(t[i], 3.0f, 1e-3f);
  }
  // The latch ends the running blend by moving the hold time to its end value.
  EXPECT_EQ(get_f32(SET + PCS_HOLD_TIME), 2.0f);
  EXPECT_NE(flags() & PCSF_HOLD_LATCHED, 0);
}

}  // namespace ctrl_focus_test
}  // namespace paths_test
