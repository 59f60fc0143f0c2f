// The group anchor: the proxy offered to the controlled objects at six members and withdrawn
// below five, kept at the members' centre; the action sent back to every member; enable and
// disable; spawns through the spawn table; attaching to a target and following it.
#include "guest/kind_objects/kind_objects.h"
#include "guest/large_object/large_object.h"
#include "guest/script_types_2/link_structure.h"
#include "guest/script_types_4/st21.h"
#include "guest/startup/startup.h"
#include "guest/world/world.h"
#include "tests/guest/script_types_2/st2_fixture.h"

namespace st2_test {
namespace group_anchor_test {

const std::vector<natives_test::NativeRow> ANCHOR_NATIVES = {
    {SPAWNT_NAME_SPAWN, SPAWNT_NATIVE_SPAWN, "Spawn", 1, 0},
};
constexpr u32 ANCHOR = 0x7d0000, OTHER = 0x7d1000, MEMBER_VT = 0x7d2000, VEC = 0x7d2100;
constexpr u32 MEMBER_MOTION = 0x0e9e00, MEMBER_DEFLECT = 0x0e9e10;

class GroupAnchor : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    setup(ANCHOR_NATIVES, 0x168860);
    for (u32 s = 0; s < 32; ++s) put_u32(ST23_VTABLE + 4 * s, natives_test::FN_OPS + 4 * s);
    // The proxy's class table holds the recorders.
    for (u32 s = 0; s < natives_test::OP_SLOTS; ++s)
      put_u32(ST23_TOUCH_VTABLE + 4 * s, natives_test::FN_OPS + 4 * s);
    put_words(UPDSUB_TABLE + 8, {0x144a20, 0x144ac0});
    put_u32(UPDSUB_TABLE + REGISTRY_SLOT_RESET, 0x144b70);
    pool188_construct(ctx, UPDSUB_POOL);
    pool188_create(ctx, UPDSUB_POOL, 1);
    kslot_pool_reset(ctx);
    // Members answer their motion from VEC and report each deflection with its normal.
    put_u32(MEMBER_VT + KOB_SLOT_MOTION, MEMBER_MOTION);
    put_u32(MEMBER_VT + KOB_SLOT_DEFLECT, MEMBER_DEFLECT);
    on_call(MEMBER_MOTION, [](GuestContext& c) { reg_set_u32(c, R_V0, VEC); });
    on_call(MEMBER_DEFLECT, [this](GuestContext& c) {
      const u32 n = reg_u32(c, R_A1);
      deflected.push_back({reg_u32(c, R_A0), get_f32(n), get_f32(n + 4), get_f32(n + 8), c.fpr[12].f});
    });
    st23_ctor(ctx, ANCHOR);
    // Two controlled objects in the two-slot table, alive and enabled.
    a = controlled(1, 0);
    b = controlled(2, 1);
    for (u32 o : {a, b}) {
      put_u32(o + LO_VITALITY + VITAL_HEALTH, 10);
      put_u8(o + SCRIPTABLE_ENABLED, 1);
    }
    put_words(REGISTRY_SLOTS, {0, a, 0, 1, 1, b, 0, 1});
    put_u32(REGISTRY_COUNT, 2);
  }
  // A live kind object of the group `owner`, at `position`.
  u32 member(u32 owner, test::Vec4 position) {
    const u32 slot = kslot_take(ctx);
    EXPECT_NE(slot, 0u);
    const u32 o = kslot_get_block(ctx, slot);
    for (u32 k = 0; k < KOB_BYTES; k += 4) put_u32(o + k, 0);
    put_u32(o + KOB_VTABLE, MEMBER_VT);
    put_u32(o + KOB_OWNER_ID, owner);
    put_vec4(o + GOBJ_POSITION, position);
    put_u32(slot + KSLOT_OBJECT, o);
    return o;
  }
  std::vector<u32> members(u32 n) {
    std::vector<u32> v;
    for (u32 i = 0; i < n; ++i) v.push_back(member(ANCHOR, {f32(3 * i), 0, 6, 1}));
    return v;
  }
  bool offered() { return get_u8(ANCHOR + ST23_OFFERED) != 0; }
  // The controlled objects whose list 1 holds the proxy, entered at its front.
  std::vector<u32> offered_to() {
    std::vector<u32> v;
    for (const u32 o : {a, b})
      if (cand_list_index_of(ctx, o + CO_CAND_LIST1, ANCHOR + ST23_PROXY) == 0) v.push_back(o);
    return v;
  }
  struct Deflection {
    u32 object;
    f32 x, y, z, value;
  };
  std::vector<Deflection> deflected;
  u32 a = 0, b = 0;
};

TEST_F(GroupAnchor, ConstructionClearsItsFieldsAndBuildsTheProxy) {
  for (u32 k = 0; k < ST23_BYTES; ++k) put_u8(OTHER + k, 0xee);
  EXPECT_EQ(call<u32>(0x163a80, OTHER), OTHER);
  EXPECT_EQ(get_u32(OTHER + GOBJ_VTABLE), ST23_VTABLE);
  EXPECT_EQ(get_u32(OTHER + GOBJ_DESCRIPTOR), ST23_CLASS);
  for (u32 f : {ST23_ELEMENT, ST23_EFFECT, ST23_TARGET}) EXPECT_EQ(get_u32(OTHER + f), 0u) << f;
  EXPECT_EQ(get_u8(OTHER + ST23_OFFERED), 0u);
  EXPECT_EQ(get_u32(OTHER + ST23_NODE_LIST), 0xeeeeeeeeu) << "set only with an effect";
  // the embedded touch part built in place, unlinked
  EXPECT_EQ(get_u32(OTHER + ST23_PROXY + GOBJ_VTABLE), ST23_TOUCH_VTABLE);
  EXPECT_EQ(get_u32(OTHER + ST23_PROXY + GOBJ_DESCRIPTOR), ST23_TOUCH_CLASS);
  EXPECT_EQ(get_u32(OTHER + ST23_PROXY + ST23_TOUCH_OWNER), 0u);
  call<void>(0x163af0, OTHER, 7u, 2u);
  EXPECT_EQ(get_u32(OTHER + ST23_EFFECT), 7u);
  EXPECT_EQ(get_u32(OTHER + ST23_NODE_LIST), 2u);
}

// Six members offer the proxy to the living, enabled controlled objects; five keep either state;
// four withdraw it. While offered the proxy sits at the members' centre.
TEST_F(GroupAnchor, TheProxyIsOfferedAtSixAndWithdrawnBelowFive) {
  member(OTHER, {100, 100, 100, 1});  // another group's member counts for nothing
  const std::vector<u32> group = members(5);
  call<void>(0x163cf0, ANCHOR);
  EXPECT_FALSE(offered()) << "five: not yet";
  put_u32(b + LO_VITALITY + VITAL_HEALTH, 0);  // b is dead when the group forms
  member(ANCHOR, {15, 0, 6, 1});
  call<void>(0x163cf0, ANCHOR);
  EXPECT_TRUE(offered());
  EXPECT_EQ(offered_to(), std::vector<u32>{a});
  EXPECT_EQ(get_u32(ANCHOR + ST23_PROXY + ST23_PROXY_OWNER), ANCHOR);
  const test::Vec4 centre = get_vec4(ANCHOR + ST23_PROXY + GOBJ_POSITION);
  EXPECT_EQ(centre[0], 7.5f);  // 0, 3, 6, 9, 12, 15
  EXPECT_EQ(centre[2], 6.0f);
  // b lives again: the offer is not repeated while the group stays.
  put_u32(b + LO_VITALITY + VITAL_HEALTH, 10);
  call<void>(0x163cf0, ANCHOR);
  EXPECT_EQ(offered_to().size(), 1u);
  // Five members (one left the group): still offered, the proxy follows the centre.
  put_u32(group[0] + KOB_OWNER_ID, 0);
  call<void>(0x163cf0, ANCHOR);
  EXPECT_TRUE(offered());
  EXPECT_EQ(offered_to(), std::vector<u32>{a}) << "not withdrawn";
  EXPECT_EQ(get_vec4(ANCHOR + ST23_PROXY + GOBJ_POSITION)[0], 9.0f);  // 3, 6, 9, 12, 15
  // Four: withdrawn from both living objects.
  cand_list_push(ctx, b + CO_CAND_LIST1, ANCHOR + ST23_PROXY, 1);
  put_u32(group[1] + KOB_OWNER_ID, 0);
  call<void>(0x163cf0, ANCHOR);
  EXPECT_FALSE(offered());
  EXPECT_TRUE(offered_to().empty());
}

TEST_F(GroupAnchor, EnableTakesAnElementAndDisableWithdrawsAnOffer) {
  put_vec4(ST23_ELEMENT_VEC2, {1, 2, 3, 0});
  put_u8(ANCHOR + ST23_OFFERED, 1);
  call<void>(0x163b50, ANCHOR);
  const u32 e = get_u32(ANCHOR + ST23_ELEMENT);
  ASSERT_NE(e, 0u);
  EXPECT_EQ(get_u8(ANCHOR + SCRIPTABLE_ENABLED), 1u);
  EXPECT_FALSE(offered()) << "enable clears the offer";
  call<void>(0x163b50, ANCHOR);  // enabled already: nothing more is taken
  EXPECT_EQ(get_u32(ANCHOR + ST23_ELEMENT), e);
  members(6);
  call<void>(0x163cf0, ANCHOR);
  ASSERT_TRUE(offered());
  EXPECT_EQ(offered_to(), (std::vector<u32>{a, b}));
  call<void>(0x163bd0, ANCHOR);
  EXPECT_EQ(get_u32(ANCHOR + ST23_ELEMENT), 0u);
  EXPECT_EQ(get_u8(ANCHOR + SCRIPTABLE_ENABLED), 0u);
  EXPECT_TRUE(offered_to().empty()) << "withdrawn from both";
  EXPECT_TRUE(offered()) << "the flag stays until the next enable";
  EXPECT_EQ(pool188_take(ctx, UPDSUB_POOL), e) << "the element is free again";
  // With the pool empty the anchor enables without an element.
  call<void>(0x163b50, ANCHOR);
  EXPECT_EQ(get_u32(ANCHOR + ST23_ELEMENT), 0u);
  EXPECT_EQ(get_u8(ANCHOR + SCRIPTABLE_ENABLED), 1u);
  call<void>(0x163b00, ANCHOR);  // teardown with no element
  EXPECT_EQ(get_u32(ANCHOR + ST23_ELEMENT), 0u);
}

TEST_F(GroupAnchor, AnActionIsSentBackToEveryMember) {
  put_vec4(VEC, {1, -2, 3, 9});
  const u32 m1 = member(ANCHOR, {0, 0, 0, 1});
  member(OTHER, {0, 0, 0, 1});
  const u32 m3 = member(ANCHOR, {0, 0, 0, 1});
  call<void>(0x163ce0, ANCHOR, 0.5f);
  ASSERT_EQ(deflected.size(), 2u);
  for (const Deflection& d : deflected) {
    EXPECT_TRUE(d.object == m1 || d.object == m3);
    EXPECT_EQ(d.x, -1.0f);
    EXPECT_EQ(d.y, 2.0f);
    EXPECT_EQ(d.z, -3.0f);
    EXPECT_EQ(d.value, 0.5f);
  }
}

// Spawning at the anchor: the new object names its spawner, takes the anchor's place and heading,
// starts and joins the anchor's world item; the script gets two trues.
TEST_F(GroupAnchor, SpawnsPlaceTheNewObjectAndPushTwoTrues) {
  using startup::CLASS_CREATE_JUMP_TABLE;
  using startup::CLASS_CREATE_TABLE;
  ASSERT_EQ(spawntab_init(ctx, 2880, 1, 3, 1), 1u);
  put_words(CLASS_CREATE_TABLE, {0, get_u32(img.classes[0] + SCLASS_NATIVE_HASH), 0});
  put_u32(CLASS_CREATE_JUMP_TABLE, 0x1a16d4);  // the weapon piece's case
  put_vec4(ANCHOR + GOBJ_POSITION, {4, 5, 6, 1});
  put_vec4(ANCHOR + GOBJ_VECTOR2, {0.25f, 0.5f, 1.5f, 0});
  put_u32(ANCHOR + GOBJ_PROPERTY, 9);
  // The new object's set-matrix operation keeps the matrix it is given, and its position.
  u32 placed = 0;
  on_call(natives_test::FN_OPS + GOBJ_SLOT_SET_MATRIX, [this, &placed](GuestContext& c) {
    ++placed;
    const u32 o = reg_u32(c, R_A0), m = reg_u32(c, R_A1);
    for (u32 w = 0; w < 64; w += 4) put_u32(o + GOBJ_MATRIX + w, get_u32(m + w));
    for (u32 w = 0; w < 12; w += 4) put_u32(o + GOBJ_POSITION + w, get_u32(m + 48 + w));
  });
  const u32 instance = img.instances[natives_test::INSTANCE_COUNT];
  native_args({instance - img.base});
  const u32 top = get_u32(VM_TOP);
  call<void>(0x163f90, ANCHOR);
  const u32 spawned = get_u32(instance + SINST_NATIVE);
  ASSERT_NE(spawned, 0u);
  EXPECT_EQ(get_u32(spawned + ST23_SPAWNED_BY), ANCHOR);
  ASSERT_EQ(get_u32(spawned + GOBJ_XFORM_HELPER), 0u);
  const test::Mat4 m = get_mat4(spawned + GOBJ_MATRIX);
  EXPECT_EQ(m[3][0], 4.0f);
  EXPECT_EQ(m[3][1], 5.0f);
  EXPECT_EQ(m[3][2], 6.0f);
  EXPECT_EQ(placed, 2u) << "placed, then turned";
  std::vector<u32> slots;
  for (const OpCall& k : ops)
    if (k.object == spawned && (k.slot == ST23_SPAWN_SLOT_START || k.slot == GOBJ_SLOT_SET_PROPERTY))
      slots.push_back(k.slot);
  EXPECT_EQ(slots, (std::vector<u32>{ST23_SPAWN_SLOT_START, GOBJ_SLOT_SET_PROPERTY}));
  EXPECT_EQ(get_u32(VM_TOP) - top, 8u) << "two cells";
  EXPECT_EQ(get_u32(top), 1u);
  EXPECT_EQ(get_u32(top + 4), 1u);
  // A table with no free entry spawns nothing; the script still gets its trues.
  put_u32(CLASS_CREATE_TABLE + startup::CCE_HASH, 0);
  put_vec4(0x7d3000, {0, 0, 0, 0});
  native_args({instance - img.base, f32_bits(1), f32_bits(2), f32_bits(3), 0, 0, 0});
  const u32 top2 = get_u32(VM_TOP);
  call<void>(0x164000, ANCHOR);
  EXPECT_EQ(get_u32(VM_TOP) - top2, 8u);
}

TEST_F(GroupAnchor, AttachStoresTheTargetAndFollowingPlacesTheAnchor) {
  const u32 target = obj(1);
  put_u32(target + GOBJ_DESCRIPTOR, natives_test::SCRIPTABLE);
  put_mat4(target + GOBJ_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 20, 30, 1}}});
  put_u32(target + GOBJ_PROPERTY, 4);
  native_args({ref(1), f32_bits(1), f32_bits(2), f32_bits(3), 0, 0, 0});
  call<void>(0x164060, ANCHOR);
  EXPECT_EQ(get_u32(ANCHOR + ST23_TARGET), target);
  EXPECT_EQ(get_f32(ANCHOR + ST23_OFFSET + 8), 3.0f);
  call<void>(0x1640d0, ANCHOR);
  const test::Mat4 m = get_mat4(ANCHOR + GOBJ_MATRIX);
  EXPECT_EQ(m[3], (test::Vec4{11, 22, 33, 1})) << "the offset carried by the target's matrix";
  ASSERT_FALSE(ops.empty());
  EXPECT_EQ(ops.back().slot, GOBJ_SLOT_SET_PROPERTY);
  EXPECT_EQ(ops.back().a[0], 4u);
  // A target that is not a scriptable object: no target, but offset and rotation are kept.
  put_u32(target + GOBJ_DESCRIPTOR, natives_test::PLAIN);
  native_args({ref(1), f32_bits(5), 0, 0, 0, 0, f32_bits(0.5f)});
  call<void>(0x164060, ANCHOR);
  EXPECT_EQ(get_u32(ANCHOR + ST23_TARGET), 0u);
  EXPECT_EQ(get_f32(ANCHOR + ST23_OFFSET), 5.0f);
  EXPECT_EQ(get_f32(ANCHOR + ST23_ROTATION + 8), 0.5f);
  ops.clear();
  call<void>(0x1640d0, ANCHOR);  // following nothing: no move
  EXPECT_TRUE(ops.empty());
  // A null instance changes nothing.
  native_args({0, f32_bits(9), 0, 0, 0, 0, 0});
  call<void>(0x164060, ANCHOR);
  EXPECT_EQ(get_f32(ANCHOR + ST23_OFFSET), 5.0f);
}

// The binder gives each of the ten methods a binding from the heap; the spawn step on its own
// pushes its one true even when the table refuses the spawn.
TEST_F(GroupAnchor, BinderAndTheSpawnStep) {
  for (u32 k = 0; k < 10; ++k) put_words(ST23_MEMBERS + 16 * k, {k, u32(-1), 0x163f00 + k});
  ASSERT_NE(get_u32(SCRIPT_IMAGE), 0u);
  const u32 probe = heap_alloc(ctx, 16);
  ASSERT_NE(probe, 0u);
  call<void>(0x164160);
  EXPECT_EQ(heap_alloc(ctx, 16), probe + 16 * 11) << "ten bindings taken";
  EXPECT_EQ(get_u32(probe + 16), ST23_INVOKERS);
  EXPECT_EQ(get_u32(probe + 16 * 10 + 12), 0x163f09u) << "the last method's constant";
  put_vec4(OTHER, {1, 2, 3, 1});
  native_args({});
  const u32 top = get_u32(VM_TOP);
  call<void>(0x163e90, ANCHOR, img.instances[natives_test::INSTANCE_COUNT], OTHER, OTHER + 16);
  EXPECT_EQ(get_u32(VM_TOP) - top, 4u);
  EXPECT_EQ(get_u32(top), 1u);
}

}  // namespace group_anchor_test
}  // namespace st2_test
