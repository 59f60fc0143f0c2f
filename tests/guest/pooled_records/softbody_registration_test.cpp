// Every guest entry of the soft-body modules is in the function table and does its own work when
// reached through ps2_call (the library's other entries: registration_test.cpp).
#include <functional>

#include "guest/math/math.h"
#include "guest/script/script.h"
#include "tests/guest/pooled_records/softbody_fixture.h"

namespace pooled_records_test {
namespace softbody_registration_test {

using namespace softbody_test;

// Handles carry a kind in the upper half and an index in the lower: 0 resolves to REC, the first
// kind-0 record, 0x10000 to R1, the first kind-1 record, and 0x10003 to R1 + 3 * REC704_BYTES. OUT
// serves both as an output buffer and as an input vector, so cases that use it for both depend on
// the order of their writes.
constexpr u32 OUT = 0x1e20000, MAT = 0x1e21000, REC = REC128_RECORD, R1 = REC704_RECORDS;
// RAW is plain memory that constructors and table functions are run on outside any pool. OBJ_VT is
// a vtable the cases fill slot by slot, and FORWARD is the code address they put in a slot to
// record that it was called.
constexpr u32 RAW = 0x1e30000, FORWARD = 0x1f70500, OBJ_VT = 0x1e23000;
// The model object (of no parts) a chain soft body is made for, as its one maker gives it.
constexpr u32 OWNER_MODEL = 0x1e40000;

// Gives each case a small known body plus short names for the pool slots it lands in. The helpers
// return guest addresses, and several depend on the pools being fresh, because they name the first
// slot of a kind.
class SoftBodyRegistration : public SoftBodyTest {
 protected:
  // The kind-0 record: points 1 (0, 0, 0) and 2 (4, 0, 0), a distance constraint (rest 2, tag 5)
  // between them and a pin of point 2 (tag 6).
  void built() {
    // The first argument is the gravity, here 0, so nothing moves unless a constraint moves it.
    // The points are 4 apart against a rest length of 2, so solving the distance has 2 units to
    // take up, and the pin target (1, 2, 3) is far from point 2, which makes either solver's
    // effect visible.
    describe(0, {{1, {0, 0, 0, 0}}, {2, {4, 0, 0, 0}}}, 2, join({dist(1, 2, 2.0f, 5), pin(2, {1, 2, 3, 0}, 6)}));
    // A failure here leaves built() only; the case that called it still runs on.
    ASSERT_EQ(call<s32>(0x244c80, 0u, DESC, 0u), 0);
  }
  u32 p(u32 id) { return rec_point_find(ctx, REC, id); }
  // Constraint handles use the same layout: kind 0, index 0 is the distance constraint and 0x20000
  // the first pin. After built() these are the two constraints it made; without built() they are
  // just the addresses of pool slots, which some cases fill in by hand.
  u32 dist0() { return soft_resolve(ctx, 0); }
  u32 pin0() { return soft_resolve(ctx, 0x20000); }
  // Fills 4 * words bytes, 256 by default, with a pattern that is neither 0 nor -1, so a field
  // found cleared or set to -1 must have been written by the function under test.
  u32 raw(u32 words = 64) {
    for (u32 k = 0; k < 4 * words; k += 4) put_u32(RAW + k, 0xdddddddd);
    return RAW;
  }
  u32 free_head(u32 kind) { return get_u32(SOFT_FREE_HEADS + 4 * kind); }
  // Looks at the first word alone, which is where a constructor in these cases would show a write
  // first.
  bool raw_untouched() { return get_u32(RAW) == 0xdddddddd; }
  // Runs again for every entry on the same fixture object, so the calls recorded by the previous
  // entry have to be dropped here. The handler returns 0x600d, a value a case can recognise when
  // the tested function passes the result of the forwarded call back.
  void SetUp() override {
    SoftBodyTest::SetUp();
    forwarded.clear();
    on_call(FORWARD, [this](GuestContext& c) {
      forwarded.push_back(reg_u32(c, R_A0));
      forwarded_a1 = reg_u32(c, R_A1);
      reg_set_u32(c, R_V0, 0x600d);
    });
  }
  // First argument of each forwarded call, in order; comparing the whole vector also proves how
  // many calls there were.
  std::vector<u32> forwarded;
  // Second argument of the latest forwarded call. It is not cleared by SetUp, so read it only
  // after a call made in the same case.
  u32 forwarded_a1 = 0;
};

// Each entry pairs a guest address with a check that receives that address and calls it by number,
// so what is exercised is the function table and not a direct C++ call. Setup inside a check may
// use the C++ functions or other addresses; only the address handed in is the one under test.
TEST_F(SoftBodyRegistration, EveryEntryIsReachedThroughPs2Call) {
  struct Entry {
    u32 address;
    std::function<void(u32)> check;
  };
  // Row-vector layout: the translation is in the last row, so this adds 5 to z and leaves x and y
  // alone.
  const test::Mat4 shift{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 5, 1}}};
  std::vector<Entry> entries = {
      // Handle pools.
      {0x244a40, [&](u32 a) {
         // The head is cleared first so that finding REC there afterwards can only come from this
         // call.
         put_u32(REC_FREE_HEADS, 0);
         call<void>(a);
         EXPECT_EQ(get_u32(REC_FREE_HEADS), REC);
       }},
      {0x244b90, [&](u32 a) {
         built();
         call<void>(a, 0.0f);
         EXPECT_EQ(post_steps, std::vector<u32>{REC});
       }},
      {0x244c80, [&](u32 a) {
         // A description without points or constraints is accepted. The result is the handle of
         // the first kind-1 record, and the third argument ends up as its owner word.
         describe(0, {}, 0, {});
         EXPECT_EQ(call<s32>(a, 1u, DESC, 0x77u), 0x10000);
         EXPECT_EQ(get_u32(R1 + REC704_OWNER), 0x77u);
       }},
      {0x244d30, [&](u32 a) {
         // Freeing by handle must both unlink the record from the active list and give up its
         // points.
         built();
         call<void>(a, 0);
         EXPECT_EQ(get_u32(REC_ACTIVE_HEADS), 0u);
         EXPECT_EQ(get_u32(REC + PREC_POINT_COUNT), 0u);
       }},
      {0x244e50, [&](u32 a) { EXPECT_EQ(call<u32>(a, 0x10003u), R1 + 3 * REC704_BYTES); }},
      {0x244e10, [&](u32 a) {
         call<void>(a, 0x10001, 5u);
         EXPECT_EQ(notified, (std::vector<std::pair<u32, u32>>{{R1 + REC704_BYTES, 5}}));
       }},
      {0x245130, [&](u32 a) {
         // The identity goes in the first matrix argument and the shift in the second. Point 2
         // moves from (4, 0, 0) to (4, 0, 5) although its w is 0, so the translation is applied
         // regardless of w, and w stays 0.
         built();
         put_mat4(MAT, shift);
         put_mat4(MAT + 64, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
         call<void>(a, 0, MAT + 64, MAT, 0u);
         EXPECT_EQ(pos(p(2)), (Vec4{4, 0, 5, 0}));
       }},
      {0x244690, [&](u32 a) {
         put_mat4(MAT, shift);
         call<void>(a, REC, MAT, MAT, 0u, 0u);
         EXPECT_EQ(get_mat4(REC + PREC_TRANSFORM), shift);
       }},
      {0x2401a0, [&](u32 a) {
         call<void>(a, R1, 0x1234u);
         EXPECT_EQ(get_u32(R1 + REC704_OWNER), 0x1234u);
       }},
      {0x240230, [&](u32 a) {
         put_u32(R1 + REC704_CHAIN_COUNT, 1), put_u32(R1 + REC704_CHAINS, 0x4444);
         EXPECT_EQ(call<u32>(a, R1, 0), 0x4444u);
       }},
      {0x244840, [&](u32 a) {
         built();
         EXPECT_EQ(call<s32>(a, REC), 1);
       }},
      {0x2448b0, [&](u32 a) {
         // Of the three output words the second receives the far end of the distance constraint,
         // point 2.
         built();
         call<void>(a, REC, 0, OUT, OUT + 4, OUT + 8);
         EXPECT_EQ(get_u32(OUT + 4), p(2));
       }},
      {0x244950, [&](u32 a) {
         built();
         call<void>(a, 0u, 0u, OUT, OUT + 4);
         EXPECT_EQ(get_u32(OUT), p(1));
       }},
      {0x244ec0, [&](u32 a) {
         built();
         EXPECT_EQ(call<u32>(a, 0, 0u, 0u), 1u);
       }},
      {0x244f90, [&](u32 a) {
         // The constraint is picked by its tag, 5, and its rest length goes from 2 to 3; the
         // result 1 reports the match.
         built();
         EXPECT_EQ(call<u32>(a, 0, 5u, 3.0f), 1u);
         EXPECT_EQ(get_f32(dist0() + SCON_DIST_REST), 3.0f);
       }},
      {0x245060, [&](u32 a) {
         // Same lookup by tag for a pin, tag 6, but the new value is passed by address because it
         // is a whole vector.
         built();
         put_vec4(OUT, {7, 7, 7, 7});
         EXPECT_EQ(call<u32>(a, 0, 6u, OUT), 1u);
         EXPECT_EQ(get_vec4(pin0() + SCON_PIN_TARGET), (Vec4{7, 7, 7, 7}));
       }},
      // The record base class and kind 0.
      {0x2443f0, [&](u32 a) {
         EXPECT_EQ(call<u32>(a, raw()), RAW);
         EXPECT_EQ(get_u32(RAW + PREC_VTABLE), PREC_VT_BASE);
         EXPECT_EQ(get_u32(RAW + PREC_EXTRA_TABLE), 0u);
       }},
      {0x2434e0, [&](u32 a) {
         // The derived constructor has to leave its own vtable in place, not the base one checked
         // in the case before.
         call<void>(a, raw());
         EXPECT_EQ(get_u32(RAW + PREC_VTABLE), PREC_VT_128);
         EXPECT_EQ(get_u32(RAW + REC128_STRIP_SIZE_MAX), 0u);
       }},
      {0x244420, [&](u32 a) {
         built();
         call<void>(a, REC);
         EXPECT_EQ(get_u32(REC + PREC_POINTS), 0u);
       }},
      {0x244440, [&](u32 a) {
         built();
         // New points go to the front: q becomes the list head and the count rises from 2 to 3.
         const u32 q = point({0, 0, 0, 0});
         call<void>(a, REC, q);
         EXPECT_EQ(get_u32(REC + PREC_POINTS), q);
         EXPECT_EQ(get_u32(REC + PREC_POINT_COUNT), 3u);
       }},
      {0x244480, [&](u32 a) {
         built();
         // Clearing a record takes its constraints along: the kind-0 list for key 0, which held
         // the distance constraint, must be empty, otherwise it would go on pointing at freed
         // points.
         call<void>(a, REC);
         EXPECT_EQ(get_u8(REC + PREC_BUILT), 0u);
         EXPECT_EQ(list_count(0, 0), 0u);
       }},
      {0x2444f0, [&](u32 a) {
         built();
         // Removal by tag: only point 1 is given tag 3, so point 2 has to survive.
         put_u32(p(1) + SPT_TAG, 3);
         call<void>(a, REC, 3u);
         EXPECT_EQ(points_of(REC), std::vector<u32>{p(2)});
       }},
      {0x2445b0, [&](u32 a) {
         built();
         EXPECT_EQ(call<u32>(a, REC, 1), p(1));
       }},
      {0x244650, [&](u32 a) {
         built();
         EXPECT_EQ(get_u32(call<u32>(a, REC, 2u) + SPT_ID), 2u);
       }},
      {0x2449a0, [&](u32 a) {
         built();
         call<void>(a, REC, p(1));
         EXPECT_EQ(get_u32(REC + PREC_POINT_COUNT), 1u);
       }},
      {0x243520, [&](u32 a) {
         describe(2.5f, {{1, {0, 0, 0, 0}}}, 0, {});
         call<void>(a, REC, DESC);
         EXPECT_EQ(get_f32(REC + PREC_GRAVITY), 2.5f);
         EXPECT_EQ(get_u32(REC + PREC_POINT_COUNT), 1u);
       }},
      {0x243800, [&](u32 a) {
         built();
         // The float at 0x3999d8 is set to 1 in the cases that step by a nonzero time, so their
         // result does not depend on what the fixture left there. With gravity 10 the point has to
         // fall, toward negative z.
         put_f32(REC + PREC_GRAVITY, 10.0f), put_f32(0x3999d8, 1.0f);
         call<void>(a, REC, 0.5f);
         EXPECT_LT(get_f32(p(1) + SPT_POSITION + 8), 0.0f);
       }},
      {0x2401b0, [&](u32 a) {
         describe(10.0f, {{1, {0, 0, 0, 0}}}, 0, {});
         ASSERT_EQ(call<s32>(0x244c80, 1u, DESC, OWNER_MODEL), 0x10000);
         put_f32(0x3999d8, 1.0f);
         call<void>(a, R1, 0.5f);
         EXPECT_LT(get_f32(get_u32(R1 + PREC_POINTS) + SPT_POSITION + 8), 0.0f);
       }},
      {0x243880, [&](u32 a) {
         // The count goes from 2 to 4 even though the result is -1, so the points added on the way
         // stay in the record when no strip can be had.
         built();
         EXPECT_EQ(call<s32>(a, REC, 0u, 0.5f), -1);  // the strip renderer holds no strip
         EXPECT_EQ(get_u32(REC + PREC_POINT_COUNT), 4u);
       }},
      {0x243bd0, [&](u32 a) {
         // The input has length 3 and the stored axis length 1: the vector is normalised before it
         // is kept.
         put_mat4(REC + PREC_TRANSFORM, shift);
         put_vec4(OUT, {0, 0, 3, 0});
         call<void>(a, REC, OUT);
         EXPECT_EQ(get_vec4(REC_AXIS_BLOCKS), (Vec4{0, 0, 1, 0}));
       }},
      {0x2430a0, [&](u32 a) {
         // The first argument is where the resulting vector is written. Gravity 9.8 comes out as
         // -9.8 on z, and the 0.5 passed along does not scale it.
         built();
         put_f32(REC + PREC_GRAVITY, 9.8f);
         call<void>(a, OUT, p(1), 0.5f);
         EXPECT_EQ(get_vec4(OUT), (Vec4{0, 0, -9.8f, 0}));
       }},
      // Constraint kinds.
      {0x245660, [&](u32 a) {
         // The key starts as -1, not 0, because 0 is a valid key: the constraints built() makes
         // are listed under it.
         EXPECT_EQ(call<u32>(a, raw()), RAW);
         EXPECT_EQ(get_u32(RAW + SCON_VTABLE), SCON_VT_BASE);
         EXPECT_EQ(get_u32(RAW + SCON_KEY), 0xffffffffu);
       }},
      {0x245330, [&](u32 a) {
         call<u32>(a, raw());
         EXPECT_EQ(get_u32(RAW + SCON_VTABLE), SCON_VT_COLLIDE);
         EXPECT_EQ(get_u32(RAW + SCON_COLL_COUNT), 0u);
       }},
      {0x245190, [&](u32 a) {
         // The object pointer starts out aimed at the object embedded in the same constraint. It
         // is an absolute address, so copying such a constraint byte by byte would leave the copy
         // pointing into the original.
         call<u32>(a, raw());
         EXPECT_EQ(get_u32(RAW + SCON_VTABLE), SCON_VT_ATTACH);
         EXPECT_EQ(get_u32(RAW + SCON_ATT_OBJECT), RAW + SCON_ATT_EMBEDDED);
       }},
      {0x2456c0, [&](u32 a) {
         // Binding works both ways: the constraint takes its key from the point, and the point
         // gets a link back to the constraint, which is what lets a point find the constraints
         // that use it.
         const u32 q = point({0, 0, 0, 0}, 1, 0x10004);
         call<void>(a, pin0(), q);
         EXPECT_EQ(get_u32(pin0() + SCON_KEY), 0x10004u);
         EXPECT_NE(get_u32(q + SPT_LINKS), 0u);
       }},
      {0x245c40, [&](u32 a) {
         const u32 q = point({0, 0, 0, 0});
         call<void>(a, dist0(), q, 4u, 1.5f);
         EXPECT_EQ(get_u32(dist0() + SCON_DIST_POINT_B), q);
         EXPECT_EQ(get_f32(dist0() + SCON_DIST_REST), 1.5f);
       }},
      {0x245de0, [&](u32 a) {
         // Of the two trailing numbers, 9 and 8, the last is the one stored as the tag.
         put_vec4(OUT, {1, 2, 3, 4});
         call<void>(a, pin0(), OUT, 9u, 8u);
         EXPECT_EQ(get_vec4(pin0() + SCON_PIN_TARGET), (Vec4{1, 2, 3, 4}));
         EXPECT_EQ(get_u32(pin0() + SCON_PIN_TAG), 8u);
       }},
      {0x245370, [&](u32 a) {
         const u32 k = soft_resolve(ctx, 0x10000);
         call<void>(a, k, 0x5555u, 3u);
         EXPECT_EQ(get_u32(k + SCON_COLL_LIST), 0x5555u);
         EXPECT_EQ(get_u32(k + SCON_COLL_COUNT), 1u);
       }},
      {0x2451e0, [&](u32 a) {
         // The embedded object's vtable is replaced by the test's own, so the virtual call lands
         // in the recorder. The word at +96 of the passed block arrives as the second argument,
         // and the 0x600d coming back shows that the result is handed on.
         const u32 att = soft_resolve(ctx, 0x40000), obj = att + SCON_ATT_EMBEDDED;
         put_u32(obj + GOBJ_VTABLE, OBJ_VT);
         put_u32(OBJ_VT + SCON_ATT_SLOT_BIND, FORWARD);
         put_u32(OUT + 96, 0x31);
         EXPECT_EQ(call<u32>(a, att, OUT, 0u), 0x600du);
         EXPECT_EQ(forwarded_a1, 0x31u) << "the owner's word +96";
       }},
      {0x245200, [&](u32 a) {
         // An attachment is solved by copying the object's position, w included, onto the point.
         const u32 att = soft_resolve(ctx, 0x40000), q = point({0, 0, 0, 0});
         put_u32(att + SCON_POINT, q);
         put_vec4(att + SCON_ATT_EMBEDDED + GOBJ_POSITION, {1, 2, 3, 1});
         call<void>(a, att);
         EXPECT_EQ(pos(q), (Vec4{1, 2, 3, 1}));
       }},
      {0x245220, [&](u32 a) {
         const u32 att = soft_resolve(ctx, 0x40000), obj = att + SCON_ATT_EMBEDDED;
         put_u32(obj + GOBJ_VTABLE, OBJ_VT);
         put_u32(OBJ_VT + SCON_ATT_SLOT_FORWARD, FORWARD);
         EXPECT_EQ(call<u32>(a, att), 0x600du);
         EXPECT_EQ(forwarded, std::vector<u32>{obj});
       }},
      {0x245240, [&](u32 a) {
         // Both slots must hold callable code, since the matrix is set on the object before the
         // moved slot is told. The recorder sits in the moved slot alone, so a single entry in the
         // vector proves that slot was reached exactly once.
         const u32 att = soft_resolve(ctx, 0x40000), obj = att + SCON_ATT_EMBEDDED;
         put_u32(obj + GOBJ_VTABLE, OBJ_VT);
         put_u32(OBJ_VT + GOBJ_SLOT_SET_MATRIX, RETURN_0);
         put_u32(OBJ_VT + SCON_ATT_SLOT_MOVED, FORWARD);
         put_mat4(MAT, shift);
         call<void>(a, att, MAT);
         EXPECT_EQ(forwarded, std::vector<u32>{obj});
       }},
      {0x245690, [&](u32 a) {
         // Two calls that differ only in the last argument: 0 matches and 1 does not, so the test
         // is a real comparison and not a constant 1.
         built();
         EXPECT_EQ(call<u32>(a, pin0(), 0u, 0u), 1u);
         EXPECT_EQ(call<u32>(a, pin0(), 0u, 1u), 0u);
       }},
      {0x245910, [&](u32 a) {
         // The 7 belongs to the second point of the pair but is passed first, so a match here
         // cannot come from comparing first with first. The next entry has the 7 on the first
         // point instead.
         const u32 w = soft_resolve(ctx, 0x50000), q = point({0, 0, 0, 0}, 1, 7);
         put_u32(w + SCON_POINT, point({0, 0, 0, 0})), put_u32(w + SCON_PAIR_POINT_B, q);
         EXPECT_EQ(call<u32>(a, w, 7u, 0u), 1u);
       }},
      {0x2459f0, [&](u32 a) {
         const u32 w = soft_resolve(ctx, 0x60000), q = point({0, 0, 0, 0}, 1, 7);
         put_u32(w + SCON_POINT, q), put_u32(w + SCON_PAIR_POINT_B, point({0, 0, 0, 0}));
         EXPECT_EQ(call<u32>(a, w, 7u, 0u), 1u);
       }},
      {0x245c80, [&](u32 a) {
         built();
         put_u32(p(2) + SPT_TAG, 4);
         EXPECT_EQ(call<u32>(a, dist0(), 0u, 4u), 1u);
       }},
      {0x245da0, [&](u32 a) {
         built();
         EXPECT_EQ(call<u32>(a, dist0(), 0u, 5u, 7.0f), 1u);
         EXPECT_EQ(get_f32(dist0() + SCON_DIST_REST), 7.0f);
       }},
      {0x245e60, [&](u32 a) {
         built();
         put_vec4(OUT, {3, 3, 3, 3});
         EXPECT_EQ(call<u32>(a, pin0(), 0u, 6u, OUT), 1u);
         EXPECT_EQ(get_vec4(pin0() + SCON_PIN_TARGET), (Vec4{3, 3, 3, 3}));
       }},
      {0x245ce0, [&](u32 a) {
         // The points are 4 apart with rest 2, so the excess is 2 and is shared equally: each end
         // moves 1, which takes point 1 from x 0 to x 1.
         built();
         call<void>(a, dist0());
         EXPECT_EQ(pos(p(1)), (Vec4{1, 0, 0, 0}));
       }},
      {0x2453a0, [&](u32 a) {
         built();
         // OUT receives the new handle here and is overwritten with the collider's vector on the
         // next line. In the opposite order the handle would replace the vector's first component.
         // The key is 0, the one built() files its constraints under, so this collision constraint
         // concerns that record's points.
         const u32 k = soft_create(ctx, 0, 1, OUT);
         put_vec4(OUT, {2, 0.5f, 0, 0});
         soft_collide_add(ctx, k, collider_alloc(ctx, 0, OUT, 0, OUT + 16, 1.0f), 0);
         // The first collider allocated after a fresh start is COLLIDER_ARRAY itself, so its
         // matrix can be addressed directly. With the identity there, point 2 at y 0 is pushed out
         // to y -0.5, the 0.5 given in OUT.
         mat4_identity(ctx, COLLIDER_ARRAY + GOBJ_MATRIX);
         call<void>(a, k);
         EXPECT_EQ(pos(p(2))[1], -0.5f);
       }},
      {0x245e00, [&](u32 a) {
         built();
         call<void>(a, pin0());
         EXPECT_EQ(pos(p(2)), (Vec4{1, 2, 3, 0}));
       }},
      {0x245970, [&](u32 a) {
         // A weld brings both points to their midpoint: 0 and 2 meet at x 1.
         const u32 w = soft_resolve(ctx, 0x50000), x = point({0, 0, 0, 0}), y = point({2, 0, 0, 0});
         put_u32(w + SCON_POINT, x), put_u32(w + SCON_PAIR_POINT_B, y);
         call<void>(a, w);
         EXPECT_EQ(pos(x), (Vec4{1, 0, 0, 0}));
       }},
      {0x245a50, [&](u32 a) {
         // Each side of the rung needs a following point, because the solver reads the direction
         // of the chain from it. The sides are 4 apart with rest 2, so each moves 1 inward and y
         // goes from x 4 to x 3.
         const u32 r = soft_resolve(ctx, 0x60000), x = point({0, 0, 0, 0}), y = point({4, 0, 0, 0});
         put_u32(x + SPT_NEXT, point({0, 1, 0, 0})), put_u32(y + SPT_NEXT, point({4, 1, 0, 0}));
         put_u32(r + SCON_POINT, x), put_u32(r + SCON_PAIR_POINT_B, y), put_f32(r + SCON_RUNG_REST, 2.0f);
         call<void>(a, r);
         EXPECT_EQ(pos(y), (Vec4{3, 0, 0, 0}));
       }},
      {0x245bd0, [&](u32 a) {
         // The chain runs along z and the pair along x. With lengths 2 and 3 divided out, x cross
         // z is (0, -1, 0). The result is left in vector register 1 and not in memory, so the
         // check reads it from the context.
         const u32 r = soft_resolve(ctx, 0x60000), x = point({0, 0, 0, 0});
         put_u32(x + SPT_NEXT, point({0, 0, 2, 0}));
         put_u32(r + SCON_POINT, x), put_u32(r + SCON_PAIR_POINT_B, point({3, 0, 0, 0}));
         call<void>(a, r);
         EXPECT_EQ(ctx.vf[1].f[1], -1.0f);  // x cross z
       }},
      // Cloth grid (without a grid it draws nothing).
      {0x243c20, [&](u32 a) {
         // The marker 0x7777 would be overwritten if the normals were set up, so finding it intact
         // shows the early return, which still reports 1.
         put_u32(OUT + CLOTH_OBJ_GRID, 0);
         put_u32(CLOTH_NORMALS, 0x7777);
         EXPECT_EQ(call<u32>(a, OUT), 1u);
         EXPECT_EQ(get_u32(CLOTH_NORMALS), 0x7777u);
       }},
      // Colliders.
      {0x245710, [&](u32 a) {
         call<void>(a, raw());
         EXPECT_EQ(get_u32(RAW + GOBJ_VTABLE), COLLIDER_VT);
         EXPECT_EQ(get_u32(RAW + COLL_IN_USE), 0u);
       }},
      {0x245760, [&](u32 a) {
         put_u32(COLLIDER_IN_USE_COUNT, 5), put_u32(COLLIDER_TABLE, 0);
         call<void>(a);
         EXPECT_EQ(get_u32(COLLIDER_IN_USE_COUNT), 0u);
         EXPECT_EQ(get_u32(COLLIDER_TABLE), COLLIDER_ARRAY);
       }},
      {0x2457e0, [&](u32 a) {
         put_string(OUT + 16, "abc");
         EXPECT_EQ(call<u32>(a, 1u, OUT, 2u, OUT + 16, 0.5f), COLLIDER_ARRAY);
         EXPECT_EQ(get_u32(COLLIDER_ARRAY + GOBJ_NAME_HASH), 0x14e2u);
       }},
      {0x245880, [&](u32 a) {
         collider_alloc(ctx, 1, OUT, 2, OUT + 16, 0.5f);
         call<void>(a, COLLIDER_ARRAY);
         EXPECT_EQ(get_u32(COLLIDER_IN_USE_COUNT), 0u);
       }},
      {0x2458a0, [&](u32 a) {
         // The compare takes the same parameters as the allocation apart from the name. One
         // differing value, 3 for 2, is enough to turn the match into 0.
         put_vec4(OUT, {1, 2, 3, 4});
         const u32 k = collider_alloc(ctx, 1, OUT, 2, OUT + 16, 0.5f);
         EXPECT_EQ(call<u32>(a, k, 1u, OUT, 2u, 0.5f), 1u);
         EXPECT_EQ(call<u32>(a, k, 1u, OUT, 3u, 0.5f), 0u);
       }},
      {0x245ea0, [&](u32 a) {
         // Clearing must stop at the end of the structure: the word at +20 is zeroed and the one
         // at +24 keeps the fill pattern.
         EXPECT_EQ(call<u32>(a, raw()), RAW);
         EXPECT_EQ(get_u32(RAW + 20), 0u);
         EXPECT_EQ(get_u32(RAW + 24), 0xddddddddu);
       }},
      // Constraint pools and keyed lists.
      {0x240600, [&](u32 a) {
         put_u32(SLINK_FREE, 0);
         call<void>(a);
         EXPECT_EQ(get_u32(SLINK_FREE), SLINK_NODES);
       }},
      {0x242330, [&](u32 a) {
         // Creation has three results: the address is returned, the handle is written to OUT, and
         // the constraint is filed under its kind and key. The four entries after this one do the
         // same with the kind fixed at 0, 1, 2 and 4.
         EXPECT_EQ(call<u32>(a, 3u, 6u, OUT), soft_resolve(ctx, 0x60000));
         EXPECT_EQ(list_count(6, 3), 1u);
         EXPECT_EQ(get_u32(OUT), 0x60000u);
       }},
      {0x2420b0, [&](u32 a) {
         EXPECT_EQ(call<u32>(a, 3u, OUT), soft_resolve(ctx, 0));
         EXPECT_EQ(list_count(0, 3), 1u);
       }},
      {0x2420c0, [&](u32 a) {
         call<u32>(a, 3u, OUT);
         EXPECT_EQ(get_u32(OUT), 0x10000u);
       }},
      {0x2420d0, [&](u32 a) {
         call<u32>(a, 3u, OUT);
         EXPECT_EQ(get_u32(OUT), 0x20000u);
       }},
      {0x2420e0, [&](u32 a) {
         call<u32>(a, 3u, OUT);
         EXPECT_EQ(get_u32(OUT), 0x40000u);
       }},
      {0x2420f0, [&](u32 a) {
         // Freeing takes the handle, not the address. The constraint has to leave its keyed list
         // and become the head of its kind's free list, ready to be the next one handed out.
         soft_create(ctx, 3, 2, OUT);
         call<void>(a, 0x20000u);
         EXPECT_EQ(list_count(2, 3), 0u);
         EXPECT_EQ(free_head(2), soft_resolve(ctx, 0x20000));
       }},
      {0x241f80, [&](u32 a) { EXPECT_EQ(call<u32>(a, 0x20001u), soft_resolve(ctx, 0x20000) + 48); }},
      {0x241f00, [&](u32 a) {
         soft_create(ctx, 3, 2, OUT);
         EXPECT_EQ(call<u32>(a, 2, 3u), get_u32(SOFT_TABLES + 2 * STAB_BYTES + STAB_USED_LISTS));
       }},
      {0x2422b0, [&](u32 a) {
         // Finds the attachments filed under key 3 and gives them the matrix; the slots are set up
         // as for a single attachment above.
         const u32 att = soft_create(ctx, 3, 4, OUT), obj = att + SCON_ATT_EMBEDDED;
         put_u32(obj + GOBJ_VTABLE, OBJ_VT);
         put_u32(OBJ_VT + GOBJ_SLOT_SET_MATRIX, RETURN_0);
         put_u32(OBJ_VT + SCON_ATT_SLOT_MOVED, FORWARD);
         put_mat4(MAT, shift);
         call<void>(a, 3u, MAT);
         EXPECT_EQ(forwarded, std::vector<u32>{obj});
       }},
      {0x241e20, [&](u32 a) {
         // The distance pulls point 2 to x 3, then the pin puts it on (1, 2, 3). Solved the other
         // way round, the distance would drag the point off its pin again.
         built();
         call<void>(a);
         EXPECT_EQ(pos(p(2)), (Vec4{1, 2, 3, 0})) << "the pin, solved last";
       }},
      {0x240390, [&](u32 a) {
         EXPECT_EQ(call<u32>(a, RAW), RAW);
         EXPECT_EQ(get_u32(RAW + STAB_ID), 0xffffffffu);
       }},
      {0x2403c0, [&](u32 a) {
         // A table holds its lists inline, 16 bytes each, and a separate array of pointers to the
         // free ones. The entry at index 59 pointing at list 59 shows that the array is filled
         // that far.
         call<void>(a, RAW, 4u);
         EXPECT_EQ(get_u32(RAW + STAB_ID), 4u);
         EXPECT_EQ(get_u32(RAW + STAB_FREE_LISTS + 4 * 59), RAW + STAB_LISTS + 16 * 59);
       }},
      {0x240430, [&](u32 a) {
         soft_table_init(ctx, RAW, 0);
         call<void>(a, RAW, 9u, OUT + 0x100);
         EXPECT_EQ(get_u32(RAW + STAB_USED), 1u);
       }},
      {0x240520, [&](u32 a) {
         // When the last node under a key goes, the list it used is given back, so the used count
         // returns to 0.
         soft_table_init(ctx, RAW, 0);
         soft_table_insert(ctx, RAW, 9, OUT + 0x100);
         call<void>(a, RAW, OUT + 0x100);
         EXPECT_EQ(get_u32(RAW + STAB_USED), 0u);
       }},
      {0x2402a0, [&](u32 a) {
         call<void>(a, raw(), 6u);
         EXPECT_EQ(get_u32(RAW + SKL_KEY), 6u);
         EXPECT_EQ(get_u32(RAW + SKL_LAST), 0u);
       }},
      {0x2402c0, [&](u32 a) {
         soft_list_init(ctx, RAW, 6);
         call<void>(a, RAW, OUT + 0x100);
         EXPECT_EQ(get_u32(RAW + SKL_FIRST), OUT + 0x100);
         EXPECT_EQ(get_u32(RAW + SKL_COUNT), 1u);
       }},
      {0x240310, [&](u32 a) {
         soft_list_init(ctx, RAW, 6);
         soft_list_push(ctx, RAW, OUT + 0x100);
         EXPECT_EQ(call<u32>(a, RAW, OUT + 0x100), 1u);
         EXPECT_EQ(get_u32(RAW + SKL_COUNT), 0u);
       }},
      {0x242070, [&](u32 a) {
         // Nodes are 8 bytes and are handed out from the front of the free list.
         EXPECT_EQ(call<u32>(a), SLINK_NODES);
         EXPECT_EQ(get_u32(SLINK_FREE), SLINK_NODES + 8);
       }},
      {0x2420a0, [&](u32 a) {
         const u32 n = soft_link_pop(ctx);
         call<void>(a, n);
         EXPECT_EQ(get_u32(SLINK_FREE), n);
       }},
      {0x242580, [&](u32 a) {
         const u32 q = point({0, 0, 0, 0});
         call<void>(a, q, 0x50003u);
         EXPECT_EQ(get_u32(get_u32(q + SPT_LINKS) + SLINK_HANDLE), 0x50003u);
       }},
      {0x2425c0, [&](u32 a) {
         const u32 q = point({0, 0, 0, 0});
         softpt_link_add(ctx, q, 0x50003);
         call<void>(a, q, 0x50003u);
         EXPECT_EQ(get_u32(q + SPT_LINKS), 0u);
       }},
      {0x242630, [&](u32 a) {
         const u32 q = point({0, 0, 0, 0});
         softpt_link_add(ctx, q, 0x60001);
         EXPECT_EQ(call<u32>(a, q), 1u);
       }},
      {0x241de0, [&](u32 a) {
         call<u32>(a, raw());
         EXPECT_EQ(get_u32(RAW + SCON_VTABLE), SCON_VT_DIST);
       }},
      {0x241da0, [&](u32 a) {
         call<u32>(a, raw());
         EXPECT_EQ(get_u32(RAW + SCON_VTABLE), SCON_VT_PIN);
       }},
      {0x241d60, [&](u32 a) {
         call<u32>(a, raw());
         EXPECT_EQ(get_u32(RAW + SCON_VTABLE), SCON_VT_WELD);
       }},
      {0x241d20, [&](u32 a) {
         call<u32>(a, raw());
         EXPECT_EQ(get_u32(RAW + SCON_VTABLE), SCON_VT_RUNG);
       }},
      // Points and force records.
      {0x242690, [&](u32 a) {
         // A point is taken first so that the free list is no longer in its starting state. The
         // head is itself laid out like a point, which is why its first free point is read through
         // SPT_NEXT.
         point({0, 0, 0, 0});
         call<void>(a);
         EXPECT_EQ(get_u32(SPT_FREE_HEAD + SPT_NEXT), SPT_POOL);
       }},
      {0x2428f0, [&](u32 a) { EXPECT_EQ(call<u32>(a), SPT_POOL); }},
      {0x242920, [&](u32 a) {
         // Two points are taken and the older one is freed, so the head can only be q because the
         // freed point goes in front of those never used.
         const u32 q = point({0, 0, 0, 0});
         point({0, 0, 0, 0});
         call<void>(a, q);
         EXPECT_EQ(get_u32(SPT_FREE_HEAD + SPT_NEXT), q);
       }},
      {0x242460, [&](u32 a) {
         put_vec4(OUT, {1, 2, 3, 4});
         call<void>(a, SPT_POOL, OUT, 2.0f, 3.0f, 4.0f);
         EXPECT_EQ(get_vec4(SPT_POOL + SPT_INITIAL), (Vec4{1, 2, 3, 4}));
         EXPECT_EQ(get_f32(SPT_POOL + SPT_RESPONSE), 4.0f);
       }},
      {0x2424d0, [&](u32 a) {
         // Force 4 over half a second moves the point by 4 * 0.5 * 0.5 = 1 from rest, so the new
         // velocity already counts in the same step.
         const u32 q = point({0, 0, 0, 0});
         put_vec4(q + SPT_FORCE, {4, 0, 0, 0});
         put_f32(0x3999d8, 1.0f);
         call<void>(a, q, 0.5f);
         EXPECT_EQ(pos(q), (Vec4{1, 0, 0, 0}));
       }},
      {0x2429b0, [&](u32 a) {
         EXPECT_EQ(call<u32>(a, raw()), RAW);
         EXPECT_TRUE(raw_untouched());
       }},
      {0x2429c0, [&](u32 a) {
         put_u32(SBEND_FREE, 0);
         call<void>(a);
         EXPECT_EQ(get_u32(SBEND_FREE), SBEND_POOL);
       }},
      {0x242cd0, [&](u32 a) {
         // Both free lists are cleared but only the push list may come back: the two pools have
         // separate initialisers.
         put_u32(SPUSH_FREE, 0), put_u32(SBEND_FREE, 0);
         call<void>(a);
         EXPECT_EQ(get_u32(SPUSH_FREE), SPUSH_POOL);
         EXPECT_EQ(get_u32(SBEND_FREE), 0u) << "only the pushes";
       }},
      {0x242e30, [&](u32 a) {
         const u32 q = point({0, 0, 0, 0});
         call<void>(a, SPT_POOL + SPT_BYTES * 9, q, OUT);
         EXPECT_EQ(get_u32(q + SPT_ANCHOR), SANC_POOL);
       }},
      {0x242e80, [&](u32 a) {
         const u32 q = point({0, 0, 0, 0});
         call<void>(a, 1u, 2u, q);
         EXPECT_EQ(get_u32(q + SPT_BEND), SBEND_POOL);
       }},
      {0x242ed0, [&](u32 a) {
         const u32 q = point({0, 0, 0, 0});
         call<void>(a, q, OUT);
         EXPECT_EQ(get_u32(q + SPT_PUSH), SPUSH_POOL);
       }},
      {0x242f20, [&](u32 a) {
         const u32 q = point({0, 0, 0, 0});
         softforce_push_add(ctx, q, OUT);
         call<void>(a, q);
         EXPECT_EQ(get_u32(SPUSH_USED_HEAD), 0u);
       }},
      // The chain soft body.
      {0x23f9a0, [&](u32 a) {
         // Fills 1024 bytes instead of 256, enough for this larger record. The handle at +124,
         // index 31, must be -1, which means empty, since 0 would be a valid handle.
         EXPECT_EQ(call<u32>(a, raw(256)), RAW);
         EXPECT_EQ(get_u32(RAW + PREC_VTABLE), PREC_VT_704);
         EXPECT_EQ(get_u32(RAW + REC704_HANDLES + 124), 0xffffffffu);
         EXPECT_EQ(get_u32(RAW + REC704_CHAIN_COUNT), 0u);
       }},
      {0x23fa20, [&](u32 a) {
         // Called directly, the build does not receive the owner, so the owner word has to be in
         // the record beforehand; going through 0x244c80 would pass it as an argument.
         describe(0, {{0x10000, {0, 0, 0, 0}}}, 0, {});
         put_u32(R1 + REC704_OWNER, OWNER_MODEL);
         call<void>(a, R1, DESC);
         EXPECT_EQ(get_u32(R1 + REC704_CHAIN_COUNT), 1u);
       }},
      {0x240120, [&](u32 a) {
         describe(0, {{0x10000, {0, 0, 0, 0}}}, 0, {});
         ASSERT_EQ(call<s32>(0x244c80, 1u, DESC, OWNER_MODEL), 0x10000);
         // A handle is planted by hand so that the release has something to give up; afterwards
         // the entry must read -1 and not keep a stale handle.
         put_u32(R1 + REC704_HANDLE_COUNT, 1), put_u32(R1 + REC704_HANDLES, 0x30000);
         call<void>(a, R1);
         EXPECT_EQ(get_u32(R1 + REC704_HANDLES), 0xffffffffu);
         EXPECT_EQ(get_u32(R1 + PREC_POINT_COUNT), 0u);
       }},
      {0x240290, [&](u32 a) {
         // A flag byte of 3 gives 1, so the result is a truth value and not the byte itself.
         put_u8(R1 + PREC_BUILT, 3);
         EXPECT_EQ(call<u32>(a, R1), 1u);
       }},
  };
  // The module's empty operations.
  for (u32 address : {0x240220u, 0x240270u, 0x241ef0u, 0x2422a0u, 0x242320u})
    entries.push_back({address, [&](u32 a) {
                         call<void>(a, raw());
                         EXPECT_TRUE(raw_untouched());
                       }});
  // The framework has already run SetUp once and will run TearDown at the end, so the pair is
  // called here in reverse order to stay balanced. The reset is what lets checks name first slots
  // such as COLLIDER_ARRAY or SPT_POOL as expected results.
  for (const Entry& e : entries) {
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    // A missing address ends the whole test at once, since calling it could not work; a failed
    // expectation inside a check lets the loop go on.
    ASSERT_NE(guest_function_find(e.address), nullptr);
    TearDown();
    SetUp();
    e.check(e.address);
  }
  // The 104 entries of the table and the 5 empty operations. Adding or dropping an entry means
  // changing this number too, which keeps one from vanishing unnoticed.
  EXPECT_EQ(entries.size(), 109u);
}

}  // namespace softbody_registration_test
}  // namespace pooled_records_test
