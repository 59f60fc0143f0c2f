#include "tests/guest/model/model_obj_extras_fixture.h"

namespace model_extras_test {
namespace ground_colour_test {

constexpr u32 GROUND_SAMPLE = 0x236040, COLL_QUERY_SEGMENT = 0x225c90, COLL_HIT_COLOR = 0x21df60;
constexpr u32 REC_COMP2_SET_VEC = 0x251390;
constexpr u32 COMPONENT = 0x660000, HIT_RECORD = 0x661000;

class Ground : public ModelObjTest {
 protected:
  f32 ground_z = 0.0f;  // the floor the stand-in query finds
  bool has_ground = true;
  std::vector<Vec4> colours_sent;
  Vec4 hit_point{};
  u32 query_calls = 0;
  Vec4 last_start{};
  f32 last_t = -1.0f;

  void SetUp() override {
    ModelObjTest::SetUp();
    put_u32(OWNER + guest::GOBJ_COMPONENTS, COMPONENT);
    put_u32(COMPONENT + guest::CLINK_KEY, 2);
    // A world with one horizontal floor: the segment hits it when it crosses z = ground_z.
    on_call(COLL_QUERY_SEGMENT, [this](GuestContext& c) {
      ++query_calls;
      const u32 q = reg_u32(c, R_A0);
      const Vec4 start = get_vec4(q), end = get_vec4(q + 16), dir = get_vec4(q + 32);
      EXPECT_EQ(end[2], start[2] + dir[2]);
      EXPECT_EQ(get_u32(q + 60), 0u);
      EXPECT_EQ(get_u32(q + 64), 0u);
      EXPECT_EQ(get_u32(q + 72), 0u);
      EXPECT_EQ(get_u32(q + 76), 160u);
      EXPECT_EQ(get_u32(q + 80), 0xffffffffu);
      const f32 t = (ground_z - start[2]) / dir[2];
      last_start = start;
      last_t = t;
      if (!has_ground || t < 0.0f || t > 1.0f) return;
      put_u32(q + 148, 1);
      put_f32(q + 128, t);
      put_u32(q + 132, 17);
      put_u32(q + 136, HIT_RECORD);
    });
    on_call(COLL_HIT_COLOR, [this](GuestContext& c) {
      EXPECT_EQ(reg_u32(c, R_A0), HIT_RECORD);
      EXPECT_EQ(reg_u32(c, R_A2), 0u);
      EXPECT_EQ(reg_u32(c, R_T0), 17u);
      hit_point = get_vec4(reg_u32(c, R_A1));
      put_vec4(reg_u32(c, R_A3), {0.25f, 0.5f, 0.75f, 0});
    });
    on_call(REC_COMP2_SET_VEC, [this](GuestContext& c) {
      EXPECT_EQ(reg_u32(c, R_A0), COMPONENT + 32);
      colours_sent.push_back(get_vec4(reg_u32(c, R_A1)));
    });
  }
  void sample_at(f32 x, f32 y, f32 z) {
    put_vec4(OBJ + 64, {x, y, z, 1});
    call<void>(GROUND_SAMPLE, OBJ);
  }
};

TEST_F(Ground, SegmentFromOneAboveToFortyNineBelow) {
  ground_z = 2.0f;
  sample_at(3.0f, 4.0f, 12.0f);  // start z 13, ground 11 below: t = 0.22
  ASSERT_EQ(colours_sent.size(), 1u);
  EXPECT_EQ(colours_sent[0], (Vec4{0.25f, 0.5f, 0.75f, 0}));
  EXPECT_EQ(hit_point[0], 3.0f);
  EXPECT_EQ(hit_point[1], 4.0f);
  EXPECT_EQ(last_start[0], 3.0f);  // the fourth word is not used
  EXPECT_EQ(last_start[1], 4.0f);
  EXPECT_EQ(last_start[2], 13.0f);
  const f32 t = (2.0f - 13.0f) / -50.0f;
  EXPECT_EQ(hit_point[2], 13.0f + -50.0f * t);
}

TEST_F(Ground, EdgesOfTheSegment) {
  struct Case {
    const char* name;
    f32 model_z, ground;
    bool sent;
  } cases[] = {
      {"ground exactly at the position: t = 0.02", 5.0f, 5.0f, true},
      {"position inside the floor by less than 1.0", 5.0f, 5.5f, true},
      {"floor 1.0 above the position is the start", 5.0f, 6.0f, true},
      {"ground 49.0 below is the end", 5.0f, -44.0f, true},
      {"ground farther below", 5.0f, -45.0f, false},
  };
  for (const Case& k : cases) {
    colours_sent.clear();
    ground_z = k.ground;
    sample_at(0.0f, 0.0f, k.model_z);
    EXPECT_EQ(colours_sent.size(), k.sent ? 1u : 0u) << k.name;
  }
  // the hit parameter of ground at the position
  ground_z = 5.0f;
  colours_sent.clear();
  sample_at(0.0f, 0.0f, 5.0f);
  EXPECT_EQ(last_t, 0.02f);
  EXPECT_EQ(hit_point[2], 6.0f + -50.0f * 0.02f);
}

TEST_F(Ground, NothingHitOrNoComponentStoresNothing) {
  has_ground = false;
  sample_at(0, 0, 0);
  EXPECT_EQ(query_calls, 1u);
  EXPECT_TRUE(colours_sent.empty());
  has_ground = true;
  put_u32(COMPONENT + guest::CLINK_KEY, 3);  // the owner has no component 2
  sample_at(0, 0, 0);
  EXPECT_TRUE(colours_sent.empty());
  put_u32(OBJ + M_OWNER, 0);  // nor without an owner
  sample_at(0, 0, 0);
  EXPECT_TRUE(colours_sent.empty());
}

}  // namespace ground_colour_test
}  // namespace model_extras_test
