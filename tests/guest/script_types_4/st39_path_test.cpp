// ScriptType39's construction, sampling, rider frame, anchoring and turn amount on curves built
// by the path's own build native.
#include <array>
#include <vector>

#include "guest/script_types_4/script_types_4.h"
#include "tests/guest/script_types_4/types4_fixture.h"

namespace types4_test {
namespace st39_path_test {

// Checks the path's curve functions against values worked out by hand. A test writes keys and end
// slopes straight into the path object, runs the build native, and then samples position, slope,
// frame or turn by time. The curves are made from the keys at build time, so a changed key counts
// for sampling only after another build. A separate transform can be laid over the results; it has
// its own switch and stays in the object from one build to the next.
constexpr u32 PATH = 0x600000, OUT = 0x6c0000;
// Held as a bit pattern because build() stores slopes as words, just as it takes F(...) for a real
// slope.
constexpr u32 NATURAL = 0x7149f2ca;  // an end slope above the natural limit

struct Key {
  f32 t, x, y, z;
};

class St39Test : public Types4Test {
 protected:
  void SetUp() override {
    Types4Test::SetUp();
    st39_ctor(ctx, PATH);
    plant_table(ST39_VTABLE);
  }
  // Keys written in place and the curves built, with the given slopes (natural when omitted).
  void build(const std::vector<Key>& keys, std::array<u32, 3> start = {NATURAL, NATURAL, NATURAL},
             std::array<u32, 3> end = {NATURAL, NATURAL, NATURAL}) {
    put_u32(PATH + ST39_KEY_COUNT, u32(keys.size()));
    for (u32 i = 0; i < keys.size(); ++i) {
      put_f32(PATH + ST39_KEY_TIMES + 4 * i, keys[i].t);
      put_f32(PATH + ST39_KEY_X + 4 * i, keys[i].x);
      put_f32(PATH + ST39_KEY_Y + 4 * i, keys[i].y);
      put_f32(PATH + ST39_KEY_Z + 4 * i, keys[i].z);
    }
    for (u32 i = 0; i < 3; ++i) {
      put_u32(PATH + ST39_START_SLOPES + 4 * i, start[i]);
      put_u32(PATH + ST39_END_SLOPES + 4 * i, end[i]);
    }
    call<void>(0x2b84a0, PATH);
  }
  // Reads three floats and leaves the fourth word alone; tests that care about that word read it
  // themselves.
  std::array<f32, 3> at(u32 v) { return {get_f32(v), get_f32(v + 4), get_f32(v + 8)}; }
  void transform_on(bool on) { put_u8(PATH + ST39_TRANSFORM_ON, on ? 1 : 0); }
  const std::vector<Key> curved = {{0, 0, 0, 0}, {1, 2, 1, 0.5f}, {2.5f, 3, 4, 1}, {4, 1, 6, 0}};
};

TEST_F(St39Test, ConstructorGivesAnEmptyPathWithIdentityTransform) {
  // The pattern makes a word that the constructor sets to 0 differ from one that it does not
  // touch. The key arrays at the end of the test are of the second sort.
  for (u32 k = 0; k < ST39_BYTES; k += 4) put_u32(0x700000 + k, 0x5a5a5a5a);
  EXPECT_EQ(call<u32>(0x2b7b30, 0x700000u), 0x700000u);
  const u32 o = 0x700000;
  EXPECT_EQ(get_u32(o + GOBJ_VTABLE), ST39_VTABLE);
  EXPECT_EQ(get_u32(o + GOBJ_DESCRIPTOR), ST39_CLASS);
  for (u32 v : {ST39_START_SLOPES, ST39_END_SLOPES}) {
    // Both end slopes start as (1, 0, 0), a path heading along x.
    EXPECT_EQ(get_f32(o + v), 1.0f);
    for (u32 w = 4; w < 16; w += 4) EXPECT_EQ(get_u32(o + v + w), 0u);
  }
  for (u32 curve : {ST39_CURVE_X, ST39_CURVE_Y, ST39_CURVE_Z}) EXPECT_EQ(get_u32(o + curve), 0u);
  for (u32 r = 0; r < 4; ++r)
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(get_f32(o + ST39_TRANSFORM + 16 * r + 4 * i), r == i ? 1.0f : 0.0f);
  EXPECT_EQ(call<u32>(0x2b8d10, o), 0u);
  EXPECT_EQ(get_u32(o + ST39_CALLBACK + ST39_CB_WORD20), 4u);
  for (u32 w : {ST39_END_LISTENER, ST39_TRIGGERS, ST39_SPARE, ST39_KEY_COUNT}) EXPECT_EQ(get_u32(o + w), 0u);
  // the key arrays stay as the memory held them
  EXPECT_EQ(get_u32(o + ST39_KEY_TIMES), 0x5a5a5a5au);
  // Index 127 is the last of the 128 keys that the store can hold.
  EXPECT_EQ(get_u32(o + ST39_KEY_Z + 4 * 127), 0x5a5a5a5au);
}

TEST_F(St39Test, PositionAtAKeyIsTheKeyWithOrWithoutAnIdentityTransform) {
  build(curved);
  for (bool on : {false, true}) {
    transform_on(on);
    for (const Key& k : curved) {
      // This function takes the place for its result first and the path second, while the one at
      // 0x2b7ff0 takes the path first. Swapping them would write over the path.
      call<void>(0x2b7ca0, OUT, PATH, k.t);
      EXPECT_EQ(at(OUT), (std::array<f32, 3>{k.x, k.y, k.z})) << k.t << " " << on;
    }
  }
}

TEST_F(St39Test, BeforeTheFirstKeyThePositionContinuesButThePositionAndSlopeStop) {
  // The three start slopes differ from one another, so a mixed-up axis would show in the slope
  // check below.
  build(curved, {F(1.0f), F(0.5f), F(0.25f)}, {F(0.0f), F(1.0f), F(0.0f)});
  call<void>(0x2b7ca0, OUT, PATH, -0.5f);
  EXPECT_NE(at(OUT), (std::array<f32, 3>{0, 0, 0}));
  call<void>(0x2b7ff0, PATH, OUT, OUT + 16, -0.5f);
  // At -0.5 the first function carries the curve on past its start, while this one holds the time
  // at the first key and reports that key's slope.
  EXPECT_EQ(at(OUT), (std::array<f32, 3>{0, 0, 0}));
  const auto slope = at(OUT + 16);
  EXPECT_NEAR(slope[0], 1.0f, 1e-4);
  EXPECT_NEAR(slope[1], 0.5f, 1e-4);
  EXPECT_NEAR(slope[2], 0.25f, 1e-4);
  // at and beyond the last key both give the last key
  for (f32 t : {4.0f, 9.0f}) {
    call<void>(0x2b7ca0, OUT, PATH, t);
    EXPECT_EQ(at(OUT), (std::array<f32, 3>{1, 6, 0}));
    call<void>(0x2b7ff0, PATH, OUT, OUT + 16, t);
    EXPECT_EQ(at(OUT), (std::array<f32, 3>{1, 6, 0}));
  }
}

TEST_F(St39Test, TransformCarriesPositionsAndSlopes) {
  build(curved, {F(1.0f), F(0.0f), F(0.0f)}, {F(1.0f), F(0.0f), F(0.0f)});
  // a quarter turn about z and a translation
  put_words(PATH + ST39_TRANSFORM, {F(0), F(1), F(0), F(0), F(-1), F(0), F(0), F(0), F(0), F(0), F(1), F(0),
                                    F(10), F(20), F(30), F(1)});
  transform_on(true);
  call<void>(0x2b7ca0, OUT, PATH, 1.0f);  // key (2, 1, 0.5)
  // Points are rows multiplied by the matrix: (2, 1, 0.5) turns into (-1, 2, 0.5), and adding (10,
  // 20, 30) gives (9, 22, 30.5).
  EXPECT_EQ(at(OUT), (std::array<f32, 3>{9, 22, 30.5f}));
  call<void>(0x2b7ff0, PATH, OUT, OUT + 16, 0.0f);  // key (0, 0, 0), slope (1, 0, 0)-ish
  EXPECT_EQ(at(OUT), (std::array<f32, 3>{10, 20, 30}));
  put_words(0x6d0000, {F(0), F(0), F(0), F(0)});
  // Samples the same time without the transform, so the turned slope can be compared exactly with
  // the raw one and no slope value has to be written out here.
  call<void>(0x2b8c40, PATH, 0x6d0000u, 0x6d0010u, 0.0f);
  const auto raw = at(0x6d0010), world = at(OUT + 16);
  EXPECT_EQ(world[0], -raw[1]);  // no translation on the slope
  EXPECT_EQ(world[1], raw[0]);
  EXPECT_EQ(world[2], raw[2]);
}

TEST_F(St39Test, FrameOfAPathAlongYIsTheIdentityAtItsPosition) {
  build({{0, 0, 0, 0}, {1, 0, 1, 0}, {2, 0, 2, 0}}, {F(0), F(1), F(0)}, {F(0), F(1), F(0)});
  // The fill shows which words get written. The fourth word of each row still holds 5 afterwards,
  // so a caller who needs a full matrix has to set that column.
  for (u32 k = 0; k < 16; ++k) put_f32(OUT + 4 * k, 5.0f);
  call<void>(0x2b8080, PATH, OUT, 1.0f);
  // The path's direction lands in row 1 and the position at time 1, (0, 1, 0), in row 3.
  const f32 want[16] = {1, 0, 0, 5, 0, 1, 0, 5, 0, 0, 1, 5, 0, 1, 0, 5};
  for (u32 k = 0; k < 16; ++k) EXPECT_EQ(get_f32(OUT + 4 * k), want[k]) << k;
}

TEST_F(St39Test, EndTimeAndKeyPositions) {
  // A path without keys ends at time 0.
  EXPECT_EQ(call<f32>(0x2b86d0, PATH), 0.0f);
  build(curved);
  EXPECT_EQ(call<f32>(0x2b86d0, PATH), 4.0f);
  struct Case {
    s32 index;
    std::array<f32, 3> want;
  } cases[] = {{-1, {0, 0, 0}}, {4, {0, 0, 0}}, {0, {0, 0, 0}}, {2, {3, 4, 1}}, {3, {1, 6, 0}}};
  for (const Case& k : cases) {
    // An index out of range, here -1 or 4 with four keys, has to write zeros, which the sevens
    // would otherwise hide. The fourth word becomes 0 in either case.
    put_vec4(OUT, {7, 7, 7, 7});
    call<void>(0x2b8700, OUT, PATH, k.index);
    EXPECT_EQ(at(OUT), k.want) << k.index;
    EXPECT_EQ(get_f32(OUT + 12), 0.0f);
  }
}

TEST_F(St39Test, AnchorTurnsTheStartAlongTheMatrixAndPlacesThePathAtTheOrigin) {
  // A position away from the origin, so that the move to the origin checked below is a real
  // change.
  put_vec4(PATH + GOBJ_POSITION, {4, 5, 6, 1});
  // a path starting along +x; the pose: no turn, translation (10, 20, 30)
  build({{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 2, 0, 0}}, {F(1), F(0), F(0)}, {F(1), F(0), F(0)});
  put_words(0x6e0000, {F(1), F(0), F(0), F(0), F(0), F(1), F(0), F(0), F(0), F(0), F(1), F(0),
                       F(10), F(20), F(30), F(1)});
  call<void>(0x2b8a90, PATH, 0x6e0000u);
  const auto placed = ops_at(GOBJ_SLOT_SET_MATRIX);
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].object, PATH);
  EXPECT_EQ(placed[0].row3[0], 0.0f);
  EXPECT_EQ(placed[0].row3[1], 0.0f);
  EXPECT_EQ(placed[0].row3[2], 0.0f);
  // The path's start along x must run along the pose's row 1, which is y, so x maps to (0, 1, 0)
  // and y to (-1, 0, 0). The pose's translation fills the last row.
  const f32 want[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
  for (u32 k = 0; k < 16; ++k) EXPECT_EQ(get_f32(PATH + ST39_TRANSFORM + 4 * k), want[k]) << k;
  // the start direction now runs along the pose's row 1
  transform_on(true);
  call<void>(0x2b7ca0, OUT, PATH, 1.0f);
  // The key at time 1 is (1, 0, 0); turned it is (0, 1, 0), and the translation makes it (10, 21,
  // 30).
  EXPECT_EQ(at(OUT), (std::array<f32, 3>{10, 21, 30}));
  // a path starting along +y anchored at the identity keeps the identity (through the copy)
  build({{0, 0, 0, 0}, {1, 0, 1, 0}, {2, 0, 2, 0}}, {F(0), F(1), F(0)}, {F(0), F(1), F(0)});
  // Just the last row is rewritten, which turns the earlier pose into the identity.
  put_words(0x6e0000 + 48, {F(0), F(0), F(0), F(1)});
  call<void>(0x2b8a50, PATH, 0x6e0000u);
  for (u32 k = 0; k < 16; ++k) EXPECT_EQ(get_f32(PATH + ST39_TRANSFORM + 4 * k), k % 5 == 0 ? 1.0f : 0.0f) << k;
}

TEST_F(St39Test, TurnAmountSignAndTheStraightPathsResidue) {
  // These settings live at fixed guest addresses, not in the path, and are read by the turn
  // function. With 1.0 ahead and behind, time 1 is judged from the points at times 0 and 2.
  put_f32(ST39_TURN_LOOKAHEAD, 0.0f);
  put_f32(ST39_TURN_AHEAD, 1.0f);
  put_f32(ST39_TURN_BEHIND, 1.0f);
  put_f32(ST39_TURN_EXPONENT, 1.0f);
  put_f32(ST39_TURN_SCALE, 1.0f);
  struct Case {
    f32 y2;  // the third key's y: a left bend, a right bend, straight on
    u32 bits;
  } cases[] = {{1.0f, 0xbf800000}, {-1.0f, 0x3f800000}};
  for (const Case& k : cases) {
    build({{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 1, k.y2, 0}});
    EXPECT_EQ(f32_bits(call<f32>(0x2b7d40, PATH, 1.0f)), k.bits) << k.y2;
  }
  build({{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 2, 0, 0}});
  // A straight path gives about 0.00004 and not 0, so a caller cannot test for exactly zero. The
  // bits are pinned to keep the rounding the same.
  EXPECT_EQ(f32_bits(call<f32>(0x2b7d40, PATH, 1.0f)), 0x38347b51u);
  // the game's exponent and scale shape it
  put_f32(ST39_TURN_EXPONENT, 2.0f);
  put_f32(ST39_TURN_SCALE, 3.0f);
  build({{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 1, -1, 0}});
  // The right bend's 1.0 squared and multiplied by 3 gives 3.0.
  EXPECT_EQ(call<f32>(0x2b7d40, PATH, 1.0f), 3.0f);
}

TEST_F(St39Test, DebugSamplingEndsEvenWhenItsStepCannotMoveTheTime) {
  build(curved);
  put_u8(ST39_DEBUG_SWITCH, 1);
  // Offset 12 is the time of the fourth and last key. It is changed after the build, so the curves
  // themselves keep their finite times.
  put_u32(PATH + ST39_KEY_TIMES + 12, 0x7f800000);  // an infinite end time
  const u32 sp = reg_u32(ctx, R_SP);
  call<void>(0x2b91c0, PATH);
  // Getting here at all is the main check, since a loop waiting for the time to reach infinity
  // would not return. An equal stack pointer shows that the call gave back its stack space.
  EXPECT_EQ(reg_u32(ctx, R_SP), sp);
  EXPECT_EQ(get_u32(PATH + ST39_KEY_COUNT), 4u);
}

}  // namespace st39_path_test
}  // namespace types4_test
