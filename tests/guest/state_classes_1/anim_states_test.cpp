// The animation start state and the pinned animation state: the shared reader, the start call,
// the capture of the world matrix and the placing of the object on it.
#include <array>

#include "tests/guest/state_classes_1/class_fixture.h"

namespace sc1_test {
namespace anim_states_test {

constexpr u32 START_ENTER = 0x2a37c0, START_READ = 0x2a3860, PIN_READ = 0x2a3b60;
constexpr u32 PIN_ENTER = 0x2a3930, PIN_HOLD = 0x2a3b20;
constexpr u32 COMPONENT = 0x5d5000, LINKED = 0x5d5100, INST = 0x5d5400;

class AnimStates : public ClassTest {
 protected:
  void SetUp() override {
    ClassTest::SetUp();
    put_u32(o.o + guest::GOBJ_XFORM_HELPER, 0);
    stub_with(op(guest::GOBJ_SLOT_SET_MATRIX), [this](GuestContext& c) {
      std::array<f32, 16> m{};
      for (u32 k = 0; k < 16; ++k) m[k] = get_f32(reg_u32(c, R_A1) + 4 * k);
      set.push_back(m);
    });
    own = matrix(1);
    put_matrix(o.o + LOBJ_MATRIX, own);
    put_u32(o.model + guest::MO_INSTANCE, 0);
    put_u32(o.o + LOBJ_CONTROLLER, 0);
  }
  static std::array<f32, 16> matrix(f32 base) {
    std::array<f32, 16> m{};
    for (u32 k = 0; k < 16; ++k) m[k] = base + f32(k);
    return m;
  }
  void put_matrix(u32 at, const std::array<f32, 16>& m) {
    for (u32 k = 0; k < 16; ++k) put_f32(at + 4 * k, m[k]);
  }
  std::array<f32, 16> captured() {
    std::array<f32, 16> m{};
    for (u32 k = 0; k < 16; ++k) m[k] = get_f32(P + ANIM_MATRIX + 4 * k);
    return m;
  }
  std::vector<std::array<f32, 16>> set;
  std::array<f32, 16> own;
};

TEST_F(AnimStates, BothReadersDefaultTheCountAfterTheThirdField) {
  for (u32 reader : {START_READ, PIN_READ}) {
    // (bytes, result, count)
    const struct {
      u32 bytes, result, count;
    } cases[] = {{8, 0, 0xcccccccc}, {12, 0, f32_bits(-1.0f)}, {16, 1, f32_bits(3.5f)}};
    for (const auto& k : cases) {
      put_u32(P + ANIM_COUNT, 0xcccccccc);
      put_u32(P + ANIM_RATE, 0xcccccccc);
      data({0x8005, 1, f32_bits(0.5f), f32_bits(3.5f)});
      put_u32(STATE + STATE_DATA_BYTES, k.bytes);
      EXPECT_EQ(read(reader), k.result) << k.bytes;
      EXPECT_EQ(get_u32(P + PARAMS_FIRST), 0x8005u);
      EXPECT_EQ(get_u8(P + ANIM_FLAG), 1u);
      EXPECT_EQ(get_u32(P + ANIM_RATE), k.bytes >= 12 ? f32_bits(0.5f) : 0xccccccccu);
      EXPECT_EQ(get_u32(P + ANIM_COUNT), k.count) << k.bytes;
    }
    put_u32(STATE + STATE_DATA_BYTES, 0);
    EXPECT_EQ(read(reader), 0u);
    EXPECT_EQ(seq(), -1);
  }
}

TEST_F(AnimStates, TheStartCallPassesTheTruncatedCount) {
  const struct {
    f32 count;
    u32 arg;
  } cases[] = {{-1.0f, u32(-1)}, {2.9f, 2}, {-2.9f, u32(-2)}, {5e9f, 0x7fffffff},
               {-5e9f, 0x80000000}, {std::nanf(""), 0x7fffffff}};
  for (const auto& k : cases) {
    log.clear();
    put_u32(P + PARAMS_FIRST, 12);
    put_u8(P + ANIM_FLAG, 1);
    put_f32(P + ANIM_RATE, 0.5f);
    put_f32(P + ANIM_COUNT, k.count);
    EXPECT_EQ(call<s32>(START_ENTER, 0u, RUNNER), -1);
    EXPECT_EQ(clips(), (std::vector<Clip>{{12, k.arg, 1, 0.5f, 0}})) << k.count;
  }
}

TEST_F(AnimStates, ThePinnedEntryCapturesAndPlacesTheMatrix) {
  put_u32(P + PARAMS_FIRST, 0x8003);
  put_u8(P + ANIM_FLAG, 0);
  put_f32(P + ANIM_RATE, 1.0f);
  put_f32(P + ANIM_COUNT, -1.0f);
  put_vec4(o.o + LOBJ_VELOCITY, {1, 2, 3, 4});
  // No model instance: the object's own matrix, unmoved.
  EXPECT_EQ(call<s32>(PIN_ENTER, 0u, RUNNER), -1);
  EXPECT_EQ(clips(), (std::vector<Clip>{{0x8003, u32(-1), 0, 1.0f, 0}}));
  EXPECT_EQ(velocity(), (Vec4{0, 0, 3, 0}));
  EXPECT_EQ(captured(), own);
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0], own);
  // A component whose linked object is 0: still the own matrix. Bit 15 and no second resource:
  // placed unmoved.
  put_u32(o.o + LOBJ_CONTROLLER, COMPONENT);
  put_u32(COMPONENT + COMPONENT_LINKED, 0);
  put_u32(o.model + guest::MO_INSTANCE, INST);
  put_u32(INST + guest::MINST_RESOURCE, 0x5d6000);
  put_u32(INST + guest::MINST_RESOURCE2, 0);
  call<s32>(PIN_ENTER, 0u, RUNNER);
  EXPECT_EQ(captured(), own);
  EXPECT_EQ(set.back(), own);
  // The linked object's matrix wins; the hold places the captured one whatever the object did.
  const auto linked = matrix(100);
  put_matrix(LINKED + LOBJ_MATRIX, linked);
  put_u32(COMPONENT + COMPONENT_LINKED, LINKED);
  put_u32(o.model + guest::MO_INSTANCE, 0);
  call<s32>(PIN_ENTER, 0u, RUNNER);
  EXPECT_EQ(captured(), linked);
  EXPECT_EQ(set.back(), linked);
  put_matrix(o.o + LOBJ_MATRIX, matrix(7));
  put_matrix(LINKED + LOBJ_MATRIX, matrix(9));
  set.clear();
  EXPECT_EQ(call<s32>(PIN_HOLD, 0u, RUNNER, 0.5f), -1);
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0], linked);
}

}  // namespace anim_states_test
}  // namespace sc1_test
