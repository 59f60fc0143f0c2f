// ScriptType19: the registry list built by enabling and disabling through the class table, the
// random pick near an object, and the binder's bindings.
#include <set>

#include "guest/script/script.h"
#include "guest/script_types_5/script_types_5.h"
#include "tests/support/guest_fixture.h"

namespace st19_test {

using namespace guest;

constexpr u32 POINTS = 0x600000, REFERENCE = 0x6f0000, NOTIFY_OP = 0x7e0000;
constexpr u32 HEAP = 0x800000, HEAP_BOTTOM_AT = 0x399a60, HEAP_FREE_AT = 0x399a64;
constexpr u32 IS_ENABLED_OP = 0x23d440;

class RegistryPoints : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_u32(ST19_VTABLE + GOBJ_SLOT_NOTIFY, NOTIFY_OP);
    put_u32(ST19_VTABLE + 60, 0x2cb4c0);
    put_u32(ST19_VTABLE + 64, 0x2cb510);
    put_u32(ST19_VTABLE + GOBJ_SLOT_IS_ENABLED, IS_ENABLED_OP);
    on_call(NOTIFY_OP, [this](GuestContext&) { ++notices; });
    put_u32(ST19_HEAD, 0x5a5a5a5a);
    st19_list_reset(ctx);
  }
  // Point i, built and placed at (x, 0, 0).
  u32 point(u32 i, f32 x) {
    const u32 o = POINTS + ST19_BYTES * i;
    for (u32 w = 0; w < ST19_BYTES; w += 4) put_u32(o + w, 0xa5a5a5a5);
    EXPECT_EQ(call<u32>(0x2cb470, o), o);
    put_vec4(o + GOBJ_POSITION, {x, 0.0f, 0.0f, 1.0f});
    return o;
  }
  void enable(u32 o) { call<void>(get_u32(ST19_VTABLE + 60), o); }
  void disable(u32 o) { call<void>(get_u32(ST19_VTABLE + 64), o); }
  std::vector<u32> members() {
    std::vector<u32> out;
    for (u32 m = st19_list_head(ctx); m != 0 && out.size() < 64; m = get_u32(m + ST19_NEXT))
      out.push_back(m);
    return out;
  }
  std::set<u32> picks(f32 radius, u32 draws) {
    std::set<u32> out;
    for (u32 i = 0; i < draws; ++i) out.insert(st19_pick_near(ctx, REFERENCE, radius));
    return out;
  }
  u32 notices = 0;
};

TEST_F(RegistryPoints, EnablingLinksAtTheHeadOnceAndDisablingUnlinks) {
  const u32 a = point(0, 0), b = point(1, 0), c = point(2, 0);
  EXPECT_EQ(get_u32(a + GOBJ_VTABLE), ST19_VTABLE);
  EXPECT_EQ(get_u32(a + GOBJ_DESCRIPTOR), ST19_CLASS);
  EXPECT_EQ(get_u8(a + ST19_LINKED), 0u);
  EXPECT_EQ(get_u32(a + ST19_NEXT), 0u);
  for (u32 o : {a, b, c}) enable(o);
  enable(b);  // already enabled: no notice, no second link
  EXPECT_EQ(notices, 3u);
  EXPECT_EQ(members(), (std::vector<u32>{c, b, a}));
  disable(a);  // the last member: its predecessor ends the list
  EXPECT_EQ(members(), (std::vector<u32>{c, b}));
  EXPECT_EQ(get_u32(b + ST19_NEXT), 0u);
  disable(c);  // the head
  disable(c);
  EXPECT_EQ(notices, 5u);
  EXPECT_EQ(members(), (std::vector<u32>{b}));
  EXPECT_EQ((std::array<u32, 2>{get_u8(c + ST19_LINKED), get_u32(c + ST19_NEXT)}),
            (std::array<u32, 2>{0, 0}));
  disable(b);
  EXPECT_EQ(st19_list_head(ctx), 0u);
  // a link of a member, an unlink of a non-member: nothing
  st19_list_link(ctx, a);
  st19_list_link(ctx, a);
  st19_list_unlink(ctx, b);
  EXPECT_EQ(members(), (std::vector<u32>{a}));
}

struct PickCase {
  const char* what;
  f32 radius;
  std::set<u32> expected;  // point indices; 99 stands for no pick
};

// Points at x = 0, 1, 2 around a reference at the origin; point 0 is the reference itself.
TEST_F(RegistryPoints, ThePickTakesOnlyPointsStrictlyInsideTheRadius) {
  for (u32 i = 0; i < 3; ++i) enable(point(i, f32(i)));
  put_vec4(REFERENCE + GOBJ_POSITION, {0.0f, 0.0f, 0.0f, 1.0f});
  const PickCase cases[] = {{"radius 0", 0.0f, {99}},
                            {"on the radius", 1.0f, {0}},
                            {"just past it", 1.5f, {0, 1}},
                            {"all", 10.0f, {0, 1, 2}}};
  for (const PickCase& k : cases) {
    std::set<u32> expected;
    for (u32 i : k.expected) expected.insert(i == 99 ? 0 : POINTS + ST19_BYTES * i);
    EXPECT_EQ(picks(k.radius, 100), expected) << k.what;
  }
  // a reset list picks nothing though its members are still flagged; an unlink of such a
  // member ends at the list's end
  st19_list_reset(ctx);
  EXPECT_EQ(st19_pick_near(ctx, REFERENCE, 10.0f), 0u);
  enable(point(5, 0));
  st19_list_unlink(ctx, POINTS);
  EXPECT_EQ(get_u8(POINTS + ST19_LINKED), 0u);
  EXPECT_EQ(members(), (std::vector<u32>{POINTS + ST19_BYTES * 5}));
}

TEST_F(RegistryPoints, OnlyTheSixteenNewestCandidatesCanBePicked) {
  for (u32 i = 0; i < 20; ++i) enable(point(i, 0.5f));
  put_vec4(REFERENCE + GOBJ_POSITION, {0.0f, 0.0f, 0.0f, 1.0f});
  std::set<u32> newest;
  for (u32 i = 4; i < 20; ++i) newest.insert(POINTS + ST19_BYTES * i);
  EXPECT_EQ(picks(1.0f, 400), newest);
}

TEST_F(RegistryPoints, TheBinderMakesOneBindingPerMethodWhileAnImageIsLoaded) {
  put_u32(HEAP_BOTTOM_AT, HEAP);
  put_u32(HEAP_FREE_AT, 0x10000);
  put_u32(SCRIPT_IMAGE, 0);
  call<void>(0x2cb560);
  EXPECT_EQ(get_u32(HEAP_BOTTOM_AT), HEAP);
  for (u32 m = 0; m < 3; ++m)
    put_words(ST19_MEMBERS + 16 * m, {4 * m, 0xffffffff, 0x2cb400 + m});
  put_u32(SCRIPT_IMAGE, 0x700000);
  call<void>(0x2cb560);
  ASSERT_EQ(get_u32(HEAP_BOTTOM_AT), HEAP + 48);
  for (u32 m = 0; m < 3; ++m) {
    const u32 b = HEAP + 16 * m;
    EXPECT_EQ(get_u32(b), ST19_INVOKERS);
    EXPECT_EQ((std::array<u32, 3>{get_u32(b + 4), get_u32(b + 8), get_u32(b + 12)}),
              (std::array<u32, 3>{4 * m, 0xffffffff, 0x2cb400 + m}));
  }
}

}  // namespace st19_test
