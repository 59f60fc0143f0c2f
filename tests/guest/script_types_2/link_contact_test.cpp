// An actor meeting the links: the cylinder and ellipsoid tests, the block and deform flags and the
// contact modes, with the corrected vector and the node pushes checked.
#include "tests/guest/script_types_2/link_fixture.h"

namespace link_test {
namespace {

constexpr u32 POS = WORK, VEC = WORK + 0x10;

struct ContactCase {
  const char* name;
  std::vector<Vec4> nodes;
  std::vector<std::pair<u32, u32>> links;
  s32 mode;
  bool block, deform;
  f32 r, h;
  u32 answer;
  Vec4 vector;                           // the actor's vector afterwards (it starts at 0)
  std::vector<std::pair<u32, Vec4>> pushes;  // node id, force queued
};

using LinkContact = LinkTest;

TEST_F(LinkContact, CylinderAndEllipsoid) {
  const std::vector<Vec4> upright = {{1, 0, -5, 1}, {1, 0, 5, 1}};
  const std::vector<Vec4> across = {{-5, 1, 0, 1}, {5, 1, 0, 1}};
  const ContactCase cases[] = {
      // An upright link beside the actor: the clipped low end is nearest (no horizontal extent).
      {"upright, blocking", upright, {{1, 2}}, 0, true, false, 2, 1, 1, {-1, 0, 0, 0}, {}},
      {"upright, deforming only", upright, {{1, 2}}, 0, false, true, 2, 1, 0, {0, 0, 0, 0},
       {{1, {10000, 0, 0, 0}}}},
      {"upright, both", upright, {{1, 2}}, 0, true, true, 2, 1, 1, {-1, 0, 0, 0},
       {{1, {10000, 0, 0, 0}}}},
      {"neither flag", upright, {{1, 2}}, 0, false, false, 2, 1, 0, {0, 0, 0, 0}, {}},
      {"other mode", upright, {{1, 2}}, 2, true, true, 2, 1, 0, {0, 0, 0, 0}, {}},
      {"across, middle of the link", across, {{1, 2}}, 0, true, true, 2, 1, 1, {0, -1, 0, 0},
       {{1, {0, 5000, 0, 0}}, {2, {0, 5000, 0, 0}}}},
      {"above the top", {{1, 0, 2, 1}, {1, 0, 5, 1}}, {{1, 2}}, 0, true, true, 2, 1, 0,
       {0, 0, 0, 0}, {}},
      {"low end at the top", {{1, 0, 1, 1}, {1, 0, 5, 1}}, {{1, 2}}, 0, true, true, 2, 1, 0,
       {0, 0, 0, 0}, {}},
      {"high end at the bottom", {{1, 0, -5, 1}, {1, 0, -1, 1}}, {{1, 2}}, 0, true, true, 2, 1, 0,
       {0, 0, 0, 0}, {}},
      // The newer link (y = 1) is visited first; the older one (y = -2) then reaches the
      // corrected position only.
      {"second link from the corrected position",
       {{-5, -2, 0, 1}, {5, -2, 0, 1}, {-5, 1, 0, 1}, {5, 1, 0, 1}}, {{1, 2}, {3, 4}}, 0, true,
       false, 2, 1, 1, {0, 0, 0, 0}, {}},
      {"ellipsoid", {{0.5f, -5, 0, 1}, {0.5f, 5, 0, 1}}, {{1, 2}}, 1, true, true, 1, 2, 1,
       {-0.5f, 0, 0, 0}, {{1, {2500, 0, 0, 0}}, {2, {2500, 0, 0, 0}}}},
      {"ellipsoid out of reach", {{1.5f, -5, 0, 1}, {1.5f, 5, 0, 1}}, {{1, 2}}, 1, true, true, 1,
       2, 0, {0, 0, 0, 0}, {}},
      {"no links", {{1, 0, 0, 1}}, {}, 0, true, true, 2, 1, 0, {0, 0, 0, 0}, {}},
  };
  for (const ContactCase& k : cases) {
    SCOPED_TRACE(k.name);
    softforce_push_reset(ctx);
    const u32 o = build(k.nodes, k.links);
    put_u32(o + ST27_CONTACT_MODE, u32(k.mode));
    put_u8(o + ST27_BLOCK, k.block);
    put_u8(o + ST27_DEFORM, k.deform);
    put_vec4(POS, {0, 0, 0, 1});
    put_vec4(VEC, {0, 0, 0, 0});
    EXPECT_EQ(st27_contact(ctx, o, POS, VEC, k.r, k.h, 9.0f), k.answer);
    EXPECT_EQ(get_vec4(VEC), k.vector);
    for (u32 id = 1; id <= k.nodes.size(); ++id) {
      Vec4 want{0, 0, 0, 0};
      for (const auto& [n, force] : k.pushes)
        if (n == id) want = force;
      EXPECT_EQ(pushed(node(id)), want) << "node " << id;
    }
    st27_disable(ctx, o);
  }
}

TEST_F(LinkContact, AbsentStructureAnswersNothing) {
  const u32 o = build({{1, 0, -5, 1}, {1, 0, 5, 1}}, {{1, 2}});
  put_u8(o + ST27_BLOCK, 1);
  put_vec4(POS, {0, 0, 0, 1});
  put_vec4(VEC, {3, 3, 3, 3});
  present(false);
  st27_update_presence(ctx, o);
  for (u32 mode : {0u, 1u}) {
    put_u32(o + ST27_CONTACT_MODE, mode);
    EXPECT_EQ(st27_contact(ctx, o, POS, VEC, 2, 1, 0), 0u);
    EXPECT_EQ(st27_contact_cylinder(ctx, o, POS, VEC, 2, 1), 0u);
    EXPECT_EQ(st27_contact_ellipsoid(ctx, o, POS, VEC, 2, 1), 0u);
  }
  EXPECT_EQ(get_vec4(VEC), (Vec4{3, 3, 3, 3}));
}

}  // namespace
}  // namespace link_test
