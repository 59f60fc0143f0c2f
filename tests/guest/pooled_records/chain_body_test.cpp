// The chain soft body of models (kind-1 record): chains ordered by point id, constraints with the
// attachment to the owner model, the collider against the owner's parts, the chains' force
// records, and release.
#include "guest/script/script.h"
#include "tests/guest/pooled_records/softbody_fixture.h"

namespace pooled_records_test {
namespace chain_body_test {

using namespace softbody_test;

// R is the first record of the pool. The tests read it directly, so each body must be released
// before the next is built if it is to land there again.
constexpr u32 R = REC704_RECORDS, OWNER = 0x1e40000, PART = 0x1e41000, BIND = 0x1f70400;
constexpr u32 MO_PARTS = 1848, MO_PART_COUNT = 2104, PART_ID_WORD = 208;

class ChainBody : public SoftBodyTest {
 protected:
  // The owner has a single part, with id 5, so only a build that names part 5 can get a collider.
  // The 0x66 at OWNER + 96 comes back as the first value of each recorded bind.
  void SetUp() override {
    SoftBodyTest::SetUp();
    put_u32(OWNER + 96, 0x66);
    put_u32(OWNER + MO_PART_COUNT, 1);
    put_u32(OWNER + MO_PARTS, PART);
    put_u32(PART + PART_ID_WORD, 5);
    // The attachments' carried objects are scene objects: slot +28 binds them to the owner.
    put_u32(GOBJ_VTABLE_ADDR + SCON_ATT_SLOT_BIND, BIND);
    // Stands in for the bind method and notes its second and third argument registers, in call
    // order.
    on_call(BIND, [this](GuestContext& c) { binds.push_back({reg_u32(c, R_A1), reg_u32(c, R_A2)}); });
  }
  // Writes the description at DESC and builds a body of kind 1 from it for OWNER. The first build
  // returns 0x10000, the value that the release at 0x244d30 and the list counts take.
  s32 build(const std::vector<Point>& pts, u32 constraints = 0, const std::vector<u32>& words = {}, u32 part = 0,
            u32 skipped = 0, u32 extras = 0) {
    describe(9.8f, pts, constraints, words, skipped, extras, 0, part);
    return call<s32>(0x244c80, 1u, DESC, OWNER);
  }
  // Follows the links of chain k and collects the ids of its points. The limit of 48 ends the walk
  // even if the links form a loop.
  std::vector<u32> chain_ids(u32 k) {
    std::vector<u32> out;
    for (u32 n = call<u32>(0x240230, R, k); n != 0 && out.size() < 48; n = get_u32(n + CHAIN_NODE_NEXT))
      out.push_back(get_u32(get_u32(n + CHAIN_NODE_POINT) + SPT_ID));
    return out;
  }
  u32 find(u32 id) { return call<u32>(0x244650, R, id); }
  std::vector<std::pair<u32, u32>> binds;
};

// The upper half of an id picks the chain and the lower half the place in it. The entries come out
// of order on purpose: 0x10002, 0x10000 and 0x10001 must be linked as 0, 1, 2, and 0x20000 forms a
// chain of its own.
TEST_F(ChainBody, PointsFormChainsInIdOrder) {
  ASSERT_EQ(build({{0x10002, {0, 0, 2, 0}}, {0x10000, {0, 0, 0, 0}}, {0x20000, {5, 0, 0, 0}, 1, 0, 1, 7},
                   {0x10001, {0, 0, 1, 0}}}),
            0x10000);
  EXPECT_EQ(get_u32(R + REC704_OWNER), OWNER);
  EXPECT_EQ(get_u32(R + REC704_CHAIN_COUNT), 2u);
  EXPECT_EQ(chain_ids(0), (std::vector<u32>{0x10000, 0x10001, 0x10002}));
  EXPECT_EQ(chain_ids(1), std::vector<u32>{0x20000});
  EXPECT_EQ(get_u32(R + REC704_NODE_COUNT), 4u);
  EXPECT_EQ(get_u32(get_u32(R + REC704_NODES) + SPT_ID), 0x10002u) << "nodes in entry order";
  EXPECT_EQ(get_u32(find(0x20000) + SPT_BONE), 7u);
  EXPECT_EQ(get_u32(find(0x20000) + SPT_OWNER), 0x10000u);
  EXPECT_EQ(get_u32(R + PREC_POINT_COUNT), 4u);
  EXPECT_EQ(call<u32>(0x240290, R), 1u);
  // The same id twice keeps the entries' order.
  call<void>(0x244d30, 0x10000);
  // The masses 2 and 3 tell the two points with equal ids apart.
  build({{0x30001, {1, 0, 0, 0}, 2}, {0x30001, {2, 0, 0, 0}, 3}, {0x30000, {0, 0, 0, 0}}});
  // The first node of the chain holds 0x30000, the lowest id, so the node after it must be the
  // earlier of the two equal entries.
  const u32 second = get_u32(get_u32(R + REC704_CHAINS) + CHAIN_NODE_NEXT);
  EXPECT_EQ(get_f32(get_u32(second + CHAIN_NODE_POINT) + SPT_MASS), 2.0f);
  EXPECT_EQ(get_f32(get_u32(get_u32(second + CHAIN_NODE_NEXT) + CHAIN_NODE_POINT) + SPT_MASS), 3.0f);
}

TEST_F(ChainBody, ChainForceRecords) {
  Point a{0x10000, {0, 0, 0, 0}, 1, 1}, b{0x10001, {0, 0, -1, 0}, 1, 1}, c{0x10002, {0, 0, -2, 0}, 1, 1};
  b.dir = true, b.direction = {0, 0, -1, 0};
  c.dir = true, c.direction = {1, 0, 0, 0};  // the last flagged entry gives the chain's direction
  Point lone{0x20000, {3, 0, 0, 0}, 1, 1};
  build({a, b, c, lone});
  // The first chain gets an anchor on its second point, based on the first, and a bend on its
  // third point, which refers to the two before it. The chain of one point gets no anchor.
  const u32 pa = find(0x10000), pb = find(0x10001), pc = find(0x10002);
  const u32 anchor = get_u32(pb + SPT_ANCHOR);
  ASSERT_NE(anchor, 0u);
  EXPECT_EQ(get_u32(anchor + SANC_BASE), pa);
  EXPECT_EQ(get_vec4(anchor + SANC_DIR), (Vec4{1, 0, 0, 0}));
  const u32 bend = get_u32(pc + SPT_BEND);
  ASSERT_NE(bend, 0u);
  EXPECT_EQ(get_u32(bend + SBEND_P0), pa);
  EXPECT_EQ(get_u32(bend + SBEND_P1), pb);
  // Head and tail of the used list being the same record shows that it holds exactly one.
  EXPECT_EQ(get_u32(SANC_USED_HEAD), anchor);
  EXPECT_EQ(get_u32(SANC_USED_TAIL), anchor) << "one anchor only";
  EXPECT_EQ(get_u32(SBEND_USED_TAIL), bend) << "one bend only";
  EXPECT_EQ(get_u32(find(0x20000) + SPT_ANCHOR), 0u);
  // The step (the kind-0 record's body) moves every point.
  put_f32(0x3999d8, 0.5f);
  // The lone point starts at z = 0 with no anchor, so after one step of 0.1 its z must have
  // dropped below zero.
  call<void>(0x244b90, 0.1f);
  EXPECT_LT(get_f32(find(0x20000) + SPT_POSITION + 8), 0.0f);
}

TEST_F(ChainBody, ConstraintsAttachmentsAndCollider) {
  // Four entries: a distance, two attachments and a pin. An entry's type is not its list number:
  // the attachments have type 2, yet they are counted in list 4.
  const std::vector<u32> entries = join({dist(0x10000, 0x10001, 1.0f, 2), {2, 0x10000, 0x44, 0}, {2, 0x20001, 0x45, 0},
                                         pin(0x20000, {1, 2, 3, 0}, 4)});
  build({{0x10000, {0, 0, 0, 0}}, {0x10001, {0, 0, -1, 0}}, {0x10002, {0, 0, -2, 0}}, {0x20000, {1, 0, 0, 0}},
         {0x20001, {1, 0, -1, 0}}, {0x20002, {1, 0, -2, 0}}},
        4, entries, 5, 1, 1);
  EXPECT_EQ(list_count(0, 0x10000), 1u);
  EXPECT_EQ(list_count(2, 0x10000), 1u);
  EXPECT_EQ(list_count(4, 0x10000), 2u);
  // Each attachment is bound once, in entry order: the owner's word 0x66 with the object named in
  // the entry.
  EXPECT_EQ(binds, (std::vector<std::pair<u32, u32>>{{0x66, 0x44}, {0x66, 0x45}}));
  // Naming a chain's first point carries the whole chain; a later point only itself.
  const u32 first = get_u32(find(0x10000) + SPT_ATTACHMENT);
  EXPECT_NE(first, 0u);
  EXPECT_EQ(get_u32(find(0x10002) + SPT_ATTACHMENT), first);
  EXPECT_NE(get_u32(find(0x20001) + SPT_ATTACHMENT), 0u);
  EXPECT_EQ(get_u32(find(0x20000) + SPT_ATTACHMENT), 0u);
  EXPECT_EQ(get_u32(find(0x20002) + SPT_ATTACHMENT), 0u);
  // The owner's part with the collision id becomes the collider constraint's one collider.
  ASSERT_EQ(get_u32(R + REC704_HANDLE_COUNT), 1u);
  // The record stores a handle and not an address, so it has to be resolved before the fields can
  // be read. Its upper half is 1, the number of the list that holds colliders.
  const u32 k = soft_resolve(ctx, get_u32(R + REC704_HANDLES));
  EXPECT_EQ(get_u32(R + REC704_HANDLES) >> 16, 1u);
  EXPECT_EQ(get_u32(k + SCON_COLL_COUNT), 1u);
  EXPECT_EQ(get_u32(k + SCON_COLL_LIST), PART);
  EXPECT_EQ(get_u32(k + SCON_KEY), 0x10000u);
  EXPECT_EQ(get_u32(k + SCON_POINT), 0u);
  // The extra table lies after the skipped entries.
  EXPECT_EQ(get_u32(R + PREC_EXTRA_TABLE), DESC + SDESC_ENTRIES + 6 * SDPT_BYTES + 4 * entries.size() + 32);
  // Release: the recorded handles, the points and everything linked to them.
  call<void>(0x244d30, 0x10000);
  // An empty handle slot is marked by 0xffffffff, not by zero, and every slot must be reset,
  // including those that were never used.
  for (u32 i = 0; i < REC704_MAX_HANDLES; ++i) EXPECT_EQ(get_u32(R + REC704_HANDLES + 4 * i), 0xffffffffu) << i;
  EXPECT_EQ(get_u32(R + REC704_HANDLE_COUNT), 0u);
  EXPECT_EQ(call<u32>(0x240290, R), 0u);
  for (u32 kind : {0u, 1u, 2u, 4u}) EXPECT_EQ(list_count(kind, 0x10000), 0u) << kind;
}

TEST_F(ChainBody, NoColliderWithoutThePartAndAnUnknownTypeStops) {
  // Asks for part 6 while the owner has only part 5. The body is still built and usable, just
  // without a collider.
  build({{0x10000, {0, 0, 0, 0}}}, 0, {}, 6);
  EXPECT_EQ(call<u32>(0x240290, R), 1u);
  EXPECT_EQ(get_u32(R + REC704_HANDLE_COUNT), 0u) << "no part of the owner has id 6";
  EXPECT_EQ(list_count(1, 0x10000), 0u);
  call<void>(0x244d30, 0x10000);
  // Type 3 is not accepted, so the build stops at the constraints. Points and chains were made
  // before that and remain, while the collider, the extras and the force records, which come
  // later, are absent even though part 5 exists and one extra was requested.
  build({{0x10000, {0, 0, 0, 0}, 1, 1}, {0x10001, {0, 0, -1, 0}, 1, 1}}, 1, {3, 0, 0, 0}, 5, 0, 1);
  EXPECT_EQ(call<u32>(0x240290, R), 0u);
  EXPECT_EQ(get_u32(R + REC704_HANDLE_COUNT), 0u) << "the build ended before the collider";
  EXPECT_EQ(get_u32(R + PREC_EXTRA_COUNT), 0u);
  EXPECT_EQ(get_u32(find(0x10001) + SPT_ANCHOR), 0u) << "no force records";
  EXPECT_EQ(get_u32(R + REC704_CHAIN_COUNT), 1u) << "the points stay";
}

}  // namespace chain_body_test
}  // namespace pooled_records_test
