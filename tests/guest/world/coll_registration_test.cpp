// Every guest entry of the collision queries and tests is in the function table and does its own
// work when reached through ps2_call.
#include <functional>

#include "tests/guest/world/coll_fixture.h"

namespace world_test {
namespace {

using namespace guest;

using CollRegistration = CollTest;

// One world, one segment query and one box query are built first, then shared by the whole table.
// The shapes sit around the origin with unit sizes, so each expected number can be worked out by
// hand.
TEST_F(CollRegistration, EveryEntryIsReachedThroughPs2Call) {
  // These bounds enclose the triangle, the line element and the default segment. The 0x2299f0
  // entry relies on z 20 and z 30 being outside them to get its 0, and the 0x229930 entry passes
  // the same corners directly.
  const Vec4 lo = {-10, -10, -10, 0}, hi = {10, 10, 10, 0};
  // The 2 in the upper half comes back as CQ_ITEM when 0x225c90 hits through the world. A direct
  // batch call reports its own last argument instead, 7 in the 0x228a30 entry.
  const u32 root = node(0, lo, hi, 2u << 16);
  // The triangle lies in the plane z = 0 with the origin inside it. A segment from z 5 to z -5
  // crosses it at 5 / 10 = 0.5, while a radius of 1 makes contact at z 1, so (5 - 1) / 10 = 0.4.
  batch({{{-5, -5, 0, 1.0f}, {5, -5, 0, 0}, {0, 5, 0, 0}, 1, {1, 0.5f, 0, 0}}}, root);
  const u32 elements = alloc(CEB_BYTES), line = alloc(64);
  // The element runs along x at y = 1, so its nearest point to the origin is 1 away, well inside
  // the radius of 4 that the element entries set.
  put_vec4(line, {-5, 1, 0, 0}), put_vec4(line + 16, {5, 1, 0, 0});
  put_u32(elements + CEB_COUNT, 1), put_u32(elements + CEB_ELEMS, line);
  put_u32(root + CN_ELEM_BLOCK, elements);
  world({root}, 0x1);
  // The bodies start outside the node, so the world queries early in the table meet only the
  // triangle and the line. The 0x22a4d0 entry links the sphere to the root; the box and the mesh
  // are only passed directly.
  const u32 sphere = body(SHAPE_SPHERE, {0, 0, 0, 1}, 4);
  put_f32(sphere + CB_BOUND, 1), put_f32(sphere + CB_SPHERE_RADIUS, 1);
  const u32 boxb = body(SHAPE_BOX, {0, 0, 0, 1}, 4);
  // The bound must cover the corners of the box: sqrt(3) is about 1.73, below 2.
  put_f32(boxb + CB_BOUND, 2), put_vec4(boxb + CB_BOX_HALF, {1, 1, 1, 0});
  const u32 mesh = body(SHAPE_MESH, {0, 0, 0, 1}, 4);
  // The mesh body shares the node's triangle batch, so this read has to follow the batch call. Its
  // farthest vertex is sqrt(50), about 7.07, from the origin, inside the bound of 8.
  put_f32(mesh + CB_BOUND, 8), put_u32(mesh + CB_MESH, get_u32(root + CN_TRI_BATCH));
  const u32 q = query({0, 0, 5, 0}, {0, 0, -5, 0});
  put_f32(q + CQ_RADIUS_H, 1), put_f32(q + CQ_RADIUS_V, 1), put_f32(q + CQ_RADIUS, 1);
  const u32 bq = alloc(CBQ_BYTES);
  put_mat4(bq + CBQ_FRAME, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  // With half sizes of 1, 0x229b30 derives the bounding radius sqrt(3) = 1.7320508. The entries
  // that run a box query call it again first.
  put_vec4(bq + CBQ_HALF, {1, 1, 1, 0});
  put_u32(bq + CBQ_TRI_INCLUDE, 1), put_u32(bq + CBQ_BODY_INCLUDE, 1);
  // Scratch vectors whose contents carry over between entries: 0x23a080 sets only c and takes its
  // ray from the a and b left by 0x23b080.
  const u32 a = alloc(16), b = alloc(16), c = alloc(16), d = alloc(16), m = alloc(64), f = alloc(16);
  // An identity matrix keeps box axes and world axes the same, so expected normals and distances
  // need no conversion.
  put_mat4(m, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  // The items query writes its nearest point over the direction: the segment is put back.
  auto fresh = [&](s32 mode) {
    put_vec4(q + CQ_END, {0, 0, -5, 0});
    // The direction is end minus start, -5 - 5 = -10. CQ_START is not restored here, which is why
    // the 0x238fb0 entry puts it back itself after moving it.
    put_vec4(q + CQ_DIR, {0, 0, -10, 0});
    // The element entries leave the radius at 4; without this reset the later hit times would
    // shift.
    put_f32(q + CQ_RADIUS, 1);
    // Setup runs last because it derives values such as CQ_RADIUS_SQ from the fields above, and it
    // clears CQ_HIT. The mode has to suit the routine called next: 0 for 0x228a30, 1 for 0x228d20,
    // 2 for 0x229130.
    call<void>(0x229a60, q, mode);
  };
  struct Entry {
    u32 address;
    // Prepares the inputs, makes the call and checks the result. The lambdas capture the test's
    // locals by reference, so they must run before the test body returns.
    std::function<void()> run;
  };
  // The order matters, since entries reuse state left by earlier ones. The two setup routines,
  // 0x229a60 and 0x229b30, come first because later entries call them as preparation.
  const Entry entries[] = {
      {0x229a60, [&] { put_u32(q + CQ_HIT, 1); fresh(0); EXPECT_EQ(get_u32(q + CQ_HIT), 0u); EXPECT_EQ(get_f32(q + CQ_RADIUS_SQ), 1.0f); }},
      {0x229b30, [&] { call<void>(0x229b30, bq); EXPECT_NEAR(get_f32(bq + CBQ_BOUND_RADIUS), 1.7320508f, 1e-6); }},
      {0x229b90, [&] { call<void>(0x229b90); EXPECT_EQ(get_u32(VU0PROG_CURRENT), 4u); }},
      {0x229740, [&] { put_u32(COLL_LAST_HIT_NODE, 1); call<void>(0x229740); EXPECT_EQ(get_u32(COLL_LAST_HIT_NODE), 0u); }},
      {0x229730, [&] { put_u32(COLL_LAST_HIT_NODE, root); EXPECT_EQ(call<u32>(0x229730), root); }},
      {0x225c90, [&] { call<void>(0x225c90, q); EXPECT_EQ(get_f32(q + CQ_T), 0.5f); EXPECT_EQ(get_u32(q + CQ_ITEM), 2u); }},
      {0x225db0, [&] { call<void>(0x225db0, q); EXPECT_NEAR(get_f32(q + CQ_T), 0.4f, 1e-6); }},
      {0x225d30, [&] { put_u32(q + CQ_HIT, 0); put_vec4(q + CQ_END, {0, 0, 0, 0}); put_f32(q + CQ_RADIUS, 4); call<void>(0x225d30, q); EXPECT_EQ(get_u32(q + CQ_ELEMENT), line); }},
      {0x229ee0, [&] { fresh(0); call<void>(0x229ee0, root, 1u, q, 1u, 0u); EXPECT_EQ(get_f32(q + CQ_T), 0.5f); }},
      {0x229ba0, [&] { fresh(1); put_u32(COLL_LAST_HIT_NODE, 0); call<void>(0x229ba0, root, 1u, q, 1u, 0u); EXPECT_EQ(get_u32(q + CQ_HIT), 1u); EXPECT_EQ(get_u32(COLL_LAST_HIT_NODE), root); }},
      {0x229d50, [&] { fresh(2); call<void>(0x229d50, root, 1u, q, 1u, 0u); EXPECT_EQ(get_u32(q + CQ_HIT), 1u); }},
      {0x22a060, [&] { call<void>(0x229b30, bq); call<void>(0x22a060, root, 1u, bq, 1u, 0u); EXPECT_EQ(get_u32(bq + CBQ_HIT), 1u); }},
      {0x22a4d0, [&] { fresh(0); link_body(root, sphere); put_u32(q + CQ_TOUCH_COUNT, 0); call<void>(0x22a4d0, root, 1u, q); EXPECT_EQ(get_u32(q + CQ_TOUCH_COUNT), 1u); }},
      {0x22a1c0, [&] { put_u32(q + CQ_HIT, 0); put_f32(q + CQ_RADIUS, 4); put_vec4(q + CQ_END, {0, 0, 0, 0}); call<void>(0x22a1c0, root, q); EXPECT_EQ(get_u32(q + CQ_ELEMENT), line); }},
      {0x2299f0, [&] { put_vec4(a, {0, 0, 20, 0}); put_vec4(b, {0, 0, 30, 0}); EXPECT_EQ(call<u32>(0x2299f0, root, a, b, 0.0f), 0u); }},
      {0x229930, [&] { put_vec4(a, {0, 0, 5, 0}); put_vec4(b, {0, 0, -10, 0}); put_vec4(c, lo); put_vec4(d, hi); EXPECT_EQ(call<u32>(0x229930, a, b, c, d), 1u); }},
      {0x228a30, [&] { fresh(0); EXPECT_EQ(call<u32>(0x228a30, get_u32(root + CN_TRI_BATCH), q, 7u), 1u); EXPECT_EQ(get_u32(q + CQ_ITEM), 7u); }},
      {0x228d20, [&] { fresh(1); EXPECT_EQ(call<u32>(0x228d20, get_u32(root + CN_TRI_BATCH), q, 0u), 1u); }},
      {0x229130, [&] { fresh(2); EXPECT_EQ(call<u32>(0x229130, get_u32(root + CN_TRI_BATCH), q, 0u), 1u); }},
      {0x2292b0, [&] { call<void>(0x229b30, bq); call<void>(0x2292b0, get_u32(root + CN_TRI_BATCH), bq, 0u); EXPECT_EQ(get_u32(bq + CBQ_COUNT), 1u); }},
      {0x239aa0, [&] { fresh(0); put_u32(q + CQ_TOUCH_COUNT, 0); call<void>(0x239aa0, sphere, q); EXPECT_EQ(get_u32(q + CQ_TOUCH_BODIES), sphere); }},
      {0x23b5a0, [&] { put_vec4(a, {0, 0, 0, 0}); put_vec4(b, {2, 0, 0, 0}); put_vec4(c, {1, 5, 0, 0}); call<void>(0x23b5a0, d, a, b, c); EXPECT_EQ(get_vec4(d), (Vec4{1, 0, 0, 0})); }},
      {0x23a710, [&] { put_vec4(a, {0, 0, 0.5f, 0}); put_vec4(b, {0, 0, -1, 0}); put_vec4(c, {1, 1, 1, 0}); EXPECT_EQ(call<u32>(0x23a710, a, b, m, c, d, f, 0.0f), 1u); }},
      {0x23b690, [&] { put_vec4(a, {1, 1, 1, 0}); call<void>(0x23b690, b, sphere, a); EXPECT_EQ(get_vec4(b), (Vec4{0, 0, 0, 0})); }},
      {0x23b7c0, [&] { put_vec4(a, {5, 5, 5, 0}); put_vec4(b, {1, 0, 0, 0}); EXPECT_EQ(call<u32>(0x23b7c0, sphere, a, b, 0.0f), 1u); }},
      {0x2388f0, [&] { fresh(0); call<void>(0x2388f0, sphere, q); EXPECT_EQ(get_u32(q + CQ_BODY), sphere); }},
      {0x239520, [&] { fresh(2); EXPECT_EQ(call<u32>(0x239520, mesh, q), 1u); EXPECT_EQ(get_u32(q + CQ_BODY), mesh); }},
      {0x23b770, [&] { put_vec4(a, {0, 0, 1.5f, 0}); EXPECT_EQ(call<u32>(0x23b770, sphere, a, 0.5f), 0u); }},
      {0x238fb0, [&] { fresh(1); put_vec4(q + CQ_START, {0, 0, 1.2f, 0}); put_vec4(q + CQ_END, {0, 0, 1.0f, 0}); EXPECT_EQ(call<u32>(0x238fb0, sphere, q), 1u); put_vec4(q + CQ_START, {0, 0, 5, 0}); }},
      {0x239640, [&] { call<void>(0x229b30, bq); call<void>(0x239640, boxb, bq); EXPECT_GT(get_u32(bq + CBQ_COUNT), 0u); }},
      {0x239fd0, [&] { EXPECT_EQ(call<u32>(0x239fd0, a, b, 1.0f, 0.0f, -4.0f), 1u); EXPECT_EQ(get_f32(a), 2.0f); }},
      {0x23b080, [&] { put_vec4(a, {0, 0, 5, 0}); put_vec4(b, {0, 0, -10, 0}); put_vec4(c, {}); put_vec4(d, {}); EXPECT_EQ(call<u32>(0x23b080, a, b, c, d, f, 0.0f, 1.0f), 1u); EXPECT_NEAR(get_f32(f), 0.4f, 1e-6); }},
      {0x23a080, [&] { put_vec4(c, {1, 1, 1, 0}); EXPECT_EQ(call<u32>(0x23a080, a, b, m, c, d, f, 0.0f), 1u); EXPECT_NEAR(get_f32(f), 0.4f, 1e-6); }},
      {0x23b270, [&] { put_vec4(c, {0, 0, 1, 0}); put_vec4(a, {0, 0, -1, 0}); put_vec4(a + 16, {0, 0, 1, 0}); EXPECT_EQ(call<u32>(0x23b270, c, a, alloc(32), 0.0f), 2u); }},
      {0x23b190, [&] { put_vec4(a, {-2, 0, 0, 0}); put_vec4(b, {4, 0, 0, 0}); put_vec4(c, {}); put_vec4(d, {}); EXPECT_EQ(call<u32>(0x23b190, a, b, c, d, f, 0.0f, 1.0f), 1u); EXPECT_EQ(get_f32(f), 0.25f); }},
      {0x23b3d0, [&] { put_vec4(c, {}); put_vec4(d, {0, 2, 1, 0}); put_vec4(a, {0.5f, 0, 5, 0}); put_vec4(b, {0, 0, -10, 0}); EXPECT_EQ(call<u32>(0x23b3d0, a, b, c, d, 0u, f, 0.0f), 1u); EXPECT_EQ(get_f32(f), 0.0f); }},
      {0x23ad90, [&] { put_vec4(a, {0, 0, 1.5f, 0}); put_vec4(b, {}); put_vec4(c, {1, 1, 1, 0}); put_vec4(d, {1, 1, 1, 0}); EXPECT_EQ(call<u32>(0x23ad90, a, b, c, m, d, f), 1u); EXPECT_EQ(get_vec4(f), (Vec4{0, 0, 1, 0})); }},
      {0x23bec0, [&] { put_vec4(c, {1, 1, 1, 0}); EXPECT_EQ(call<u32>(0x23bec0, m, c, m, c), 1u); }},
  };
  for (const Entry& e : entries) {
    // The checks sit inside lambdas, so this adds the guest address to any failure message raised
    // during the iteration.
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    // A missing address ends the test here, before anything tries to call it. A failed EXPECT
    // inside an entry lets the remaining entries run.
    ASSERT_NE(guest_function_find(e.address), nullptr);
    e.run();
  }
}

}  // namespace
}  // namespace world_test
