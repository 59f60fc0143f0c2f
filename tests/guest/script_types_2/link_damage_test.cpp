// Messages that hurt the structure: dispatch by kind, the swept blade (qualifying owner, recent
// contact, the eight-link limit, damage factor), area hits around a point and a source, hit
// points and destruction with its break tasks.
#include <algorithm>

#include "tests/guest/script_types_2/link_fixture.h"

namespace link_test {
namespace {

constexpr u32 OWNER = 0x1c50000, OWNER_TABLE = 0x1c51000, DRIVER = 0x1c52000;
constexpr u32 PIECE = 0x1c53000, ATTACK = 0x1c54000, DEF = 0x1c55000, SOURCE = 0x1c56000;
constexpr u32 BREAK_LIST = 0x1c57000, DRIVER_OP = 0x0e9500;

class LinkDamage : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    put_u32(OWNER + GOBJ_VTABLE, OWNER_TABLE);
    put_u32(OWNER_TABLE + ST27_OWNER_SLOT_DRIVER, DRIVER_OP);
    on_call(DRIVER_OP, [this](GuestContext& c) {
      ++driver_asked;
      reg_set_u32(c, R_V0, driver);
    });
    put_u32(DRIVER + GOBJ_DESCRIPTOR, ST27_DRIVER_CLASS);
    put_u32(MSG, MSG_TABLE);
  }
  // Links across the plane y = 0 at z = 5, from x = -0.9 in steps of 0.2 (ids in pairs).
  u32 rungs(u32 n) {
    std::vector<Vec4> nodes;
    std::vector<std::pair<u32, u32>> links;
    for (u32 i = 0; i < n; ++i) {
      const f32 x = -0.9f + 0.2f * f32(i);
      nodes.push_back({x, -1, 5, 1});
      nodes.push_back({x, 1, 5, 1});
      links.push_back({2 * i + 1, 2 * i + 2});
    }
    return build(nodes, links);
  }
  // A blade from z = 0 to z = 10 that moved from x = -1 to x = 1.
  void swept(s32 damage, u32 attack = 0) {
    put_u16(MSG + ST27M_KIND, ST27M_KIND_SWEPT);
    put_words(MSG + ST27M_OWNER, {OWNER, PIECE, u32(damage), attack});
    put_mat4(MSG + ST27M_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 1}}});
    put_mat4(MSG + ST27M_PREVIOUS, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-1, 0, 0, 1}}});
    put_vec4(MSG + ST27M_POINT_A, {0, 0, 0, 1});
    put_vec4(MSG + ST27M_POINT_B, {0, 0, 10, 1});
  }
  void area(Vec4 centre, f32 radius, s32 damage) {
    put_u16(MSG + ST27M_KIND, ST27M_KIND_AREA);
    put_vec4(MSG + ST27M_CENTRE, centre);
    put_f32(MSG + ST27M_RADIUS, radius);
    put_u32(MSG + ST27M_AREA_DAMAGE, u32(damage));
  }
  u32 pushed_nodes(u32 count) {
    u32 n = 0;
    for (u32 id = 1; id <= count; ++id) n += pushed(node(id)) != Vec4{0, 0, 0, 0};
    return n;
  }
  // The record's destruction list: these link ids at position 0.5.
  void break_list(const std::vector<s32>& ids) {
    put_u32(REC128_RECORD + ST27_REC_BREAK_COUNT, u32(ids.size()));
    put_u32(REC128_RECORD + ST27_REC_BREAK_LIST, BREAK_LIST);
    for (u32 i = 0; i < ids.size(); ++i) put_words(BREAK_LIST + 16 * i, {u32(ids[i]), f32_bits(0.5f)});
  }

  u32 driver = DRIVER;
  int driver_asked = 0;
};

TEST_F(LinkDamage, DispatchByKind) {
  const u32 o = build({{0, 0, 0, 1}}, {});
  put_u16(MSG + ST27M_KIND, 3);
  EXPECT_EQ(st27_message(ctx, o, MSG), 7u) << "the message's own answer";
  EXPECT_EQ(defaulted, (std::vector<u32>{MSG}));
  for (u16 kind : {ST27M_KIND_AREA, ST27M_KIND_SWEPT, ST27M_KIND_SOURCE}) {
    put_u16(MSG + ST27M_KIND, kind);
    EXPECT_EQ(st27_message(ctx, o, MSG), 1u) << kind;
  }
  EXPECT_EQ(defaulted.size(), 1u);
}

TEST_F(LinkDamage, SweptBladePushesAndDamages) {
  const u32 o = rungs(10);
  put_u32(o + ST27_HIT_POINTS, 10);
  swept(4);
  // An owner that is neither active nor drives an object of the class: nothing.
  driver = 0;
  st27_hit_swept(ctx, o, MSG);
  EXPECT_EQ(driver_asked, 1);
  EXPECT_EQ(pushed_nodes(20), 0u);
  // A recent contact of the same piece: ignored entirely.
  driver = DRIVER;
  const u32 attackers = o + ST27_ATTACKERS;
  slot8_acquire(ctx, attackers, PIECE);
  st27_hit_swept(ctx, o, MSG);
  EXPECT_EQ(pushed_nodes(20), 0u);
  EXPECT_EQ(get_u32(o + ST27_HIT_POINTS), 10u);
  // Ten links crossed: the first eight in index order (the newest links) are pushed.
  slot8_reset(ctx, attackers);
  st27_hit_swept(ctx, o, MSG);
  EXPECT_EQ(pushed_nodes(20), 16u);
  EXPECT_EQ(pushed(node(1)), (Vec4{0, 0, 0, 0})) << "oldest link left";
  EXPECT_EQ(pushed(node(20)), (Vec4{10000, 0, 0, 0})) << "half of the blade's motion";
  EXPECT_EQ(slot8_none_close(ctx, attackers, PIECE), 0u) << "the piece is now a recent contact";
  EXPECT_EQ(get_u32(o + ST27_HIT_POINTS), 6u);
  EXPECT_TRUE(tasks_of_kind(ST27T_KIND_BROKEN).empty()) << "hit points left: nothing breaks";
  // The attack record's factor: 10 x 0.25 truncates to 2.
  softforce_push_reset(ctx);
  put_f32(ATTACK + ST27M_ATTACK_FACTOR, 0.25f);
  swept(10, ATTACK);
  slot8_reset(ctx, attackers);
  st27_hit_swept(ctx, o, MSG);
  EXPECT_EQ(get_u32(o + ST27_HIT_POINTS), 4u);
}

TEST_F(LinkDamage, SweptBladeDestroysAndBreaksLinks) {
  const u32 o = rungs(2);
  put_u32(o + ST27_HIT_POINTS, 3);
  break_list({77});
  swept(5);
  st27_hit_swept(ctx, o, MSG);
  EXPECT_EQ(get_u32(o + ST27_HIT_POINTS), 0u);
  const auto destroyed = tasks_of_kind(ST27T_KIND_DESTROYED);
  ASSERT_EQ(destroyed.size(), 1u);
  EXPECT_EQ(get_u32(destroyed[0] + ST27T_TABLE), ST27T_VT_DESTROYED);
  EXPECT_EQ(get_f32(destroyed[0] + ST27T_DURATION), 5.0f);
  EXPECT_EQ(get_u32(destroyed[0] + ST27T_HANDLE), get_u32(o + ST27_HANDLE));
  EXPECT_EQ(get_u32(destroyed[0] + TASK_OWNER), o);
  std::vector<u32> broken;
  for (u32 t : tasks_of_kind(ST27T_KIND_BROKEN)) {
    EXPECT_EQ(get_u32(t + ST27T_TABLE), ST27T_VT_BROKEN);
    EXPECT_EQ(get_f32(t + ST27T_DURATION), 1.0f);
    broken.push_back(get_u32(t + ST27T_LINK));
  }
  std::sort(broken.begin(), broken.end());
  EXPECT_EQ(broken, (std::vector<u32>{0, 1, 77})) << "the touched links and the listed one";
  // Already spent: a blade still breaks what it touches, but starts no destruction task.
  for (u32 i = 0; i < 4; ++i) put_u8(TASKS + TASK_STRIDE * i + TASK_FLAGS, 0);
  slot8_reset(ctx, o + ST27_ATTACKERS);  // the blade's contact has aged out
  st27_hit_swept(ctx, o, MSG);
  EXPECT_EQ(tasks_of_kind(ST27T_KIND_DESTROYED).size(), 0u);
  EXPECT_EQ(tasks_of_kind(ST27T_KIND_BROKEN).size(), 2u);
}

TEST_F(LinkDamage, AreaAroundAPoint) {
  const u32 o = build({{-5, 1, 0, 1}, {5, 1, 0, 1}, {-5, 3, 0, 1}, {5, 3, 0, 1}}, {{1, 2}, {3, 4}});
  put_u32(o + ST27_HIT_POINTS, 3);
  break_list({5});
  // The reach (radius + body radius 1.0) does not cover the object at 4 away.
  area({0, -4, 0, 1}, 2.9f, 5);
  st27_hit_area(ctx, o, MSG);
  EXPECT_EQ(get_u32(o + ST27_HIT_POINTS), 3u);
  EXPECT_EQ(pushed(node(1)), (Vec4{0, 0, 0, 0}));
  // Covered, but the area misses every link: nothing.
  area({0, -4, 0, 1}, 3.5f, 5);
  st27_hit_area(ctx, o, MSG);
  EXPECT_EQ(get_u32(o + ST27_HIT_POINTS), 3u);
  // Reaching the first link: destroyed, both links pushed away from the centre.
  area({0, -4, 0, 1}, 5.5f, 5);
  st27_hit_area(ctx, o, MSG);
  EXPECT_EQ(get_u32(o + ST27_HIT_POINTS), 0u);
  for (u32 id = 1; id <= 4; ++id) EXPECT_EQ(pushed(node(id)), (Vec4{0, 10000, 0, 0})) << id;
  EXPECT_EQ(tasks_of_kind(ST27T_KIND_DESTROYED).size(), 1u);
  const auto broken = tasks_of_kind(ST27T_KIND_BROKEN);
  ASSERT_EQ(broken.size(), 1u) << "only the destruction list";
  EXPECT_EQ(get_u32(broken[0] + ST27T_LINK), 5u);
  // Spent: the area still hits but breaks nothing and starts no task.
  EXPECT_EQ(st27_area_damage(ctx, o, MSG + ST27M_CENTRE, 5, 5.5f), 1u);
  EXPECT_EQ(tasks_of_kind(ST27T_KIND_BROKEN).size(), 1u);
  EXPECT_EQ(tasks_of_kind(ST27T_KIND_DESTROYED).size(), 1u);
}

TEST_F(LinkDamage, AreaAroundASource) {
  const u32 o = build({{-5, 1, 0, 1}, {5, 1, 0, 1}}, {{1, 2}});
  put_u32(o + ST27_HIT_POINTS, 100);
  put_u16(MSG + ST27M_KIND, ST27M_KIND_SOURCE);
  put_words(MSG + ST27M_SENDER, {SOURCE, 0, 0, 10, 0});
  put_vec4(SOURCE + GOBJ_POSITION, {0, 0, 4, 1});
  st27_hit_source(ctx, o, MSG);
  EXPECT_EQ(get_u32(o + ST27_HIT_POINTS), 100u) << "no definition: nothing";
  put_u32(MSG + ST27M_DEF, DEF);
  put_f32(DEF + ST27M_DEF_RADIUS, 5.0f);
  put_f32(DEF + ST27M_DEF_FACTOR, 0.25f);
  st27_hit_source(ctx, o, MSG);
  EXPECT_EQ(get_u32(o + ST27_HIT_POINTS), 98u);
  EXPECT_EQ(pushed(node(1)), (Vec4{0, 0, -10000, 0})) << "away from the source";
  EXPECT_EQ(pushed(node(2)), (Vec4{0, 0, -10000, 0}));
}

}  // namespace
}  // namespace link_test
