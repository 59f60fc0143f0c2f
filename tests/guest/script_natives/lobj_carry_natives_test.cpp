#include "guest/math/math.h"
#include "guest/script_types_4/script_types_4.h"
#include "guest/script_types_5/st12.h"
#include "guest/state_handlers/state_handlers.h"
#include "tests/guest/script_natives/module_c_rows.h"

namespace natives_test {
namespace lobj_carry_natives_test {

constexpr u32 ST12 = 0x38c670, ST16 = 0x369008, DEF = 0x7b0000, COMP = 0x7b1000;
constexpr u32 HOLD_KIND = 5;

using test::Mat4;
using test::Vec4;

class CarryNatives : public NativesTest {
 protected:
  void SetUp() override {
    NativesTest::SetUp();
    setup(MODULE_C, REGISTER_C);
    put_words(ST12, {0, LARGE});
    put_words(ST16, {0, SCRIPTABLE});
    put_words(ST39_CLASS, {0, SCRIPTABLE});
    large = make(1, LARGE);
    put_u32(large + 476, DEF);
  }
  // Object i becomes a ScriptType39 path that starts along +y (its curves built): anchored,
  // its transform is the pose; its frame at t is the identity at (0, t, 0).
  u32 path(u32 i) {
    const u32 p = make(i, ST39_CLASS);
    const f32 keys[3][4] = {{0, 0, 0, 0}, {1, 0, 1, 0}, {2, 0, 2, 0}};
    put_u32(p + ST39_KEY_COUNT, 3);
    for (u32 k = 0; k < 3; ++k) {
      put_f32(p + ST39_KEY_TIMES + 4 * k, keys[k][0]);
      put_f32(p + ST39_KEY_X + 4 * k, keys[k][1]);
      put_f32(p + ST39_KEY_Y + 4 * k, keys[k][2]);
      put_f32(p + ST39_KEY_Z + 4 * k, keys[k][3]);
    }
    for (u32 v : {ST39_START_SLOPES, ST39_END_SLOPES}) put_vec4(p + v, {0, 1, 0, 0});
    st39_build_curves(ctx, p);
    return p;
  }
  u32 large = 0;
  std::vector<std::pair<u32, Mat4>> matrices;
};

TEST_F(CarryNatives, PlanesFromANormalAndFromAngles) {
  put_vec4(large + 112, {1, 2, 3, 1});
  put_f32(DEF + 140, 0.5f);
  run("SetPlane", {ref(1), F(0), F(0), F(1)});
  EXPECT_EQ(get_vec4(large + 2048), (Vec4{0, 0, 1, -2.5f}));
  run("SetPlane", {ref(3), F(0), F(0), F(1)});  // not a large object
  EXPECT_EQ(get_vec4(obj(3) + 2048), (Vec4{0, 0, 0, 0}));
  // angles (0, 0, 0): the normal is -(row 1) = (0, -1, 0), up to the engine's cosine of 0
  run("SetPlaneEuler", {ref(1), F(0), F(0), F(0)});
  const Vec4 plane = get_vec4(large + 2048);
  const Vec4 want = {0, -1, 0, 2.5f};
  for (u32 k = 0; k < 4; ++k) EXPECT_NEAR(plane[k], want[k], 1e-4f) << k;
}

TEST_F(CarryNatives, NearestMemberOfAChain) {
  const u32 a = make(0, ST16), b = make(2, ST16), target = obj(3);
  put_vec4(target + 112, {0, 0, 0, 1});
  put_vec4(a + 112, {5, 0, 0, 1});
  put_vec4(b + 112, {0, 5, 0, 1});  // equal distance: the earlier member stays
  put_u32(a + 212, b);
  put_u32(b + 212, a);  // the chain closes on its first member
  EXPECT_EQ(run1("NearestInChain", {ref(0), ref(3)}), ref(0));
  put_vec4(b + 112, {0, 4, 0, 1});
  EXPECT_EQ(run1("NearestInChain", {ref(0), ref(3)}), ref(2));
  put_u32(a + 212, 0);  // one member
  EXPECT_EQ(run1("NearestInChain", {ref(0), ref(3)}), ref(0));
  EXPECT_EQ(run1("NearestInChain", {ref(3), ref(0)}), 0u);  // not a chain member
  EXPECT_EQ(run1("NearestInChain", {ref(0), none_ref()}), 0u);
}

TEST_F(CarryNatives, ComponentTargetAndLinks) {
  using namespace guest::state_handlers;
  // the controller's area: centre, inner and outer radius, switch
  auto area = [&] {
    return std::vector<u32>{get_u32(COMP + BCTL_AREA_CENTRE), get_u32(COMP + BCTL_AREA_INNER),
                            get_u32(COMP + BCTL_AREA_OUTER), get_u8(COMP + BCTL_AREA_FLAG)};
  };
  put_words(COMP + BCTL_AREA_CENTRE, {7, 7, 7, 7});
  run("CompSetTarget", {ref(1), ref(3), F(1.5f), F(2.5f), 1});  // no component yet
  EXPECT_EQ(area(), (std::vector<u32>{7, 7, 7, 7}));
  put_u32(large + 1720, COMP);
  run("CompSetTarget", {ref(1), ref(3), F(1.5f), F(2.5f), 1});
  EXPECT_EQ(area(), (std::vector<u32>{obj(3), F(1.5f), F(2.5f), 1}));
  run("CompSetTarget", {ref(1), none_ref(), F(3.5f), F(4.5f), 1});  // no centre: unchanged
  EXPECT_EQ(area(), (std::vector<u32>{obj(3), F(1.5f), F(2.5f), 1}));
  run("CompClearTarget", {ref(1)});
  EXPECT_EQ(area(), (std::vector<u32>{0, 0, 0, 0}));
  EXPECT_EQ(run1("CompGetLink12", {ref(1)}), 0u);
  run("CompSetLink12", {ref(1), ref(3)});
  EXPECT_EQ(get_u32(COMP + 12), obj(3));
  EXPECT_EQ(run1("CompGetLink12", {ref(1)}), ref(3));
  put_u32(obj(3) + 196, 0);  // the linked object has no instance
  EXPECT_EQ(run1("CompGetLink12", {ref(1)}), 0u);
  put_u32(COMP + 4, obj(2));
  EXPECT_EQ(run1("CompGetLink4", {ref(1)}), ref(2));
  EXPECT_EQ(run1("CompGetLink4", {ref(2)}), 0u);  // not a large object
}

// Attaching to a holder: the hold event queued, the body switched off with the holder and slot
// kept, the holder told; detaching fires the event, switches the body back and empties the
// holder's word when it held this object.
TEST_F(CarryNatives, HoldingTakingAndReleasing) {
  const u32 holder = make(2, CONTROLLED);
  put_u32(holder + 2264, obj(3));
  run("AttachHolder", {ref(1), ref(2), 1, 3, 0});
  EXPECT_EQ(events(large), (Events{{HOLD_KIND, 222}}));
  EXPECT_EQ((std::vector<u32>{get_u32(large + LO_SWITCH_VALUE), get_u32(large + LO_SWITCH_WORD)}),
            (std::vector<u32>{holder, 3}));
  ASSERT_EQ(ops_at(412).size(), 1u);
  EXPECT_EQ(ops_at(412)[0].object, holder);
  EXPECT_EQ(ops_at(412)[0].a[0], large);
  run("AttachHolder", {ref(1), none_ref(), 0, 0, 1});  // no holder: nothing
  EXPECT_EQ(get_u32(large + LO_SWITCH_VALUE), holder);
  run("AttachHolder", {ref(1), ref(2), 0, 0, 1});
  EXPECT_TRUE(events(large).empty());
  ASSERT_EQ(ops_at(LO_SLOT_FIRED).size(), 1u);
  EXPECT_EQ(ops_at(LO_SLOT_FIRED)[0].a[0], 222u);
  EXPECT_EQ((std::vector<u32>{get_u32(large + LO_SWITCH_VALUE), get_u32(large + LO_SWITCH_WORD)}),
            (std::vector<u32>{0, 0}));
  EXPECT_EQ(get_u32(holder + 2264), obj(3));  // held something else: kept
  put_u32(holder + 2264, large);
  run("AttachHolder", {ref(1), ref(2), 0, 0, 1});
  EXPECT_EQ(get_u32(holder + 2264), 0u);
  // take and release; both entries behave alike
  for (const char* name : {"Grab", "Grab2"}) {
    ops.clear();
    run(name, {ref(1), ref(2), 1});
    run(name, {ref(1), ref(2), 0});
    ASSERT_EQ(ops.size(), 4u) << name;  // with the take event raised and fired
    EXPECT_EQ((std::vector<u32>{ops[0].slot, ops[2].slot}),
              (std::vector<u32>{LO_SLOT_RAISE, LO_SLOT_FIRED}));
    ops.erase(ops.begin() + 2);
    ops.erase(ops.begin());
    EXPECT_TRUE(events(large).empty());
    EXPECT_EQ(ops[0].slot, 432u);
    EXPECT_EQ(ops[0].a[0], holder);
    EXPECT_EQ(ops[1].slot, 420u);
    EXPECT_EQ((std::vector<u32>{ops[1].a[0], ops[1].a[1]}), (std::vector<u32>{0, 1}));
  }
}

TEST_F(CarryNatives, SphereNotifiesEveryOwnerFound) {
  // the column of radius 4 about (1, 2) for the scans of mask 7
  pool_body(obj(2), {1, 2, 3, 1}, 8);
  pool_body(obj(1), {5.1f, 2, 3, 1});
  run("SphereNotify", {F(1), F(2), F(3), F(4)});
  EXPECT_TRUE(ops.empty());
  clear_pool();
  pool_body(obj(1), {4.9f, 2, 3, 1}, 1);
  pool_body(obj(2), {5.1f, 2, 3, 1});
  pool_body(make(3, CONTROLLED), {1, 2, -50, 1}, 4);  // the column has no height
  // the notice is a large object's event: an owner of another class is not told
  pool_body(obj(0), {1, 2, 3, 1});
  run("SphereNotify", {F(1), F(2), F(3), F(4)});
  ASSERT_EQ(ops_at(216).size(), 2u);
  EXPECT_EQ(ops_at(216)[0].object, obj(1));
  EXPECT_EQ(ops_at(216)[1].object, obj(3));
  EXPECT_EQ(ops_at(216)[1].a[0], 157u);
}

TEST_F(CarryNatives, ScriptType12Setters) {
  using namespace guest;
  const u32 st12 = make(2, ST12);
  // a plain large object: nothing written
  run("St12Floats", {ref(1), F(1), F(2), F(3)});
  run("St12Blend", {ref(1), F(4), F(5)});
  run("St12F2712", {ref(1), F(6)});
  run("St12Instance", {ref(1), ref(3)});
  for (u32 f : {ST12_HANDLER_PARAM1, ST12_HANDLER_PARAM2, ST12_HANDLER_PARAM3, ST12_NEAR_SPEED,
                ST12_TURN_BASE, ST12_PROX_DISTANCE, ST12_NOTIFY})
    EXPECT_EQ(get_u32(large + f), 0u) << f;
  put_f32(st12 + ST12_NEAR_SPEED, 7.0f);
  put_f32(st12 + ST12_TURN_BASE, 8.0f);
  run("St12Floats", {ref(2), F(1), F(2), F(3)});
  run("St12Blend", {ref(2), F(4), F(5)});
  run("St12F2712", {ref(2), F(6)});
  run("St12Instance", {ref(2), ref(3)});
  EXPECT_EQ(get_f32(st12 + ST12_HANDLER_PARAM1), 1.0f);
  EXPECT_EQ(get_f32(st12 + ST12_HANDLER_PARAM2), 2.0f);
  EXPECT_EQ(get_f32(st12 + ST12_HANDLER_PARAM3), 3.0f);
  // the speed profile pushed over the saved pair
  EXPECT_EQ(get_f32(st12 + ST12_NEAR_SPEED), 4.0f);
  EXPECT_EQ(get_f32(st12 + ST12_TURN_BASE), 5.0f);
  EXPECT_EQ(get_f32(st12 + ST12_SAVED_NEAR_SPEED), 7.0f);
  EXPECT_EQ(get_f32(st12 + ST12_SAVED_TURN_BASE), 8.0f);
  EXPECT_EQ(get_u8(st12 + ST12_PROFILE_PUSHED), 1u);
  EXPECT_EQ(get_f32(st12 + ST12_PROX_DISTANCE), 6.0f);
  EXPECT_EQ(get_u8(st12 + ST12_PROX_ARMED), 1u);
  EXPECT_EQ(get_u32(st12 + ST12_NOTIFY), img.instances[3]);
}

TEST_F(CarryNatives, PlacementRelativeToAnObject) {
  // without a second object: the rotation of the angles with the offset as the fourth row
  on_call(FN_OPS + 52, [this](GuestContext& c) {  // the plain object's set-matrix operation
    matrices.push_back({52, get_mat4(reg_u32(c, R_A1))});
  });
  run("PlaceRelative", {ref(3), none_ref(), F(1), F(2), F(3), F(0), F(0), F(0)});
  ASSERT_EQ(matrices.size(), 1u);
  const Mat4 want = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}};
  for (u32 r = 0; r < 4; ++r)
    for (u32 k = 0; k < 4; ++k) EXPECT_NEAR(matrices[0].second[r][k], want[r][k], 1e-4f);
  EXPECT_EQ(matrices[0].second[3], (Vec4{1, 2, 3, 1}));  // the offset row exactly
  // relative to a large object's world matrix
  matrices.clear();
  put_mat4(large + 48, {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {10, 20, 30, 1}}});
  run("PlaceRelative", {ref(3), ref(1), F(1), F(0), F(0), F(0), F(0), F(0)});
  ASSERT_EQ(matrices.size(), 1u);
  EXPECT_EQ(matrices[0].second[3], (Vec4{10, 21, 30, 1}));
  // a script-type-12 object under a large one keeps both placements and its parent
  matrices.clear();
  const u32 st12 = make(3, ST12);
  run("PlaceRelative", {ref(3), ref(1), F(1), F(0), F(0), F(0), F(0), F(0)});
  EXPECT_TRUE(matrices.empty()) << "not through its set-matrix operation";
  EXPECT_EQ(get_mat4(st12 + guest::ST12_OFFSET_B)[3], (Vec4{10, 21, 30, 1}));  // the placement
  EXPECT_EQ(get_mat4(st12 + guest::ST12_TRACK_OFFSET)[3], (Vec4{1, 0, 0, 1}));  // the local part
  EXPECT_EQ(ops_at(76).size(), 1u);
  EXPECT_EQ(get_u32(st12 + guest::ST12_ANCHOR), large);
  // a large object with a carried frame: the carried path's frame at t (the identity at
  // (0, t, 0) on a path along +y)
  matrices.clear();
  answers[{large, 416}] = 1;
  answers[{large, 424}] = path(2);
  answers[{large, 428}] = F(0.5f);
  run("PlaceRelative", {ref(3), ref(1), F(0), F(0), F(0), F(0), F(0), F(0)});
  const test::Mat4 placed = get_mat4(st12 + guest::ST12_OFFSET_B);
  EXPECT_EQ(placed[3], (Vec4{0, 0.5f, 0, 1}));
  for (u32 r = 0; r < 3; ++r)
    for (u32 k = 0; k < 3; ++k) EXPECT_NEAR(placed[r][k], r == k ? 1.0f : 0.0f, 1e-4f);
  ops.clear();
  run("PlaceRelative", {none_ref(), ref(1), F(0), F(0), F(0), F(0), F(0), F(0)});  // nothing
  EXPECT_TRUE(ops.empty());
}

// Handing over to a path: the path is anchored at the giver's matrix turned by pi, told whom to
// tell at its end, and the giver takes it (or releases what it carries onto it).
TEST_F(CarryNatives, HandOverTurnsTheFrame) {
  const u32 p = path(2);
  put_mat4(large + 48, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {4, 5, 6, 1}}});
  run("HandOver", {ref(1), ref(2), ref(3)});
  const Mat4 m = get_mat4(p + ST39_TRANSFORM);
  EXPECT_NEAR(m[0][0], -1.0f, 1e-4f);  // turned by pi (the engine's sine and cosine)
  EXPECT_NEAR(m[1][1], -1.0f, 1e-4f);
  EXPECT_EQ(m[3], (Vec4{4, 5, 6, 1}));
  EXPECT_EQ(get_u32(p + ST39_END_LISTENER), obj(3));
  EXPECT_EQ(events(large), (Events{{HOLD_KIND, 223}}));
  ASSERT_EQ(ops_at(432).size(), 1u);  // carries nothing: takes
  EXPECT_EQ(ops_at(432)[0].a[0], p);
  answers[{large, 424}] = obj(3);
  run("HandOver", {ref(1), ref(2), ref(3)});
  ASSERT_EQ(ops_at(420).size(), 1u);
  EXPECT_EQ(ops_at(420)[0].a[0], p);
  put_u32(p + ST39_END_LISTENER, 0);
  run("HandOver", {none_ref(), ref(2), ref(3)});
  EXPECT_EQ(get_u32(p + ST39_END_LISTENER), 0u);
}

// A ScriptType12 object hands over its track frame, turned by pi, instead of its own matrix.
TEST_F(CarryNatives, HandOverFromAScriptType12UsesItsTrackFrame) {
  const u32 st12 = make(3, ST12);
  const u32 p = path(2);
  put_mat4(st12 + 48, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {4, 5, 6, 1}}});
  put_mat4(st12 + guest::ST12_FOLLOWER + guest::TRKF_FRAME,
           {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {7, 8, 9, 1}}});
  run("HandOver", {ref(3), ref(2), ref(1)});
  const Mat4 m = get_mat4(p + ST39_TRANSFORM);
  EXPECT_NEAR(m[0][0], 1.0f, 1e-4f);  // turned by pi twice
  EXPECT_NEAR(m[1][1], 1.0f, 1e-4f);
  EXPECT_EQ(m[3], (Vec4{7, 8, 9, 1}));
}

// Natives of module C on an object whose table of operations (+24) is 0 (here a large object,
// in each position a native calls through, directly or through its events): the native does
// nothing, calls nothing through address 0 and pushes its neutral result, with one line. The
// objects it was given keep their events, holder words and placement.
TEST_F(CarryNatives, AnObjectWithoutItsTableIsLeftOut) {
  const u32 bare = make(2, LARGE);
  put_u32(bare + 476, DEF);
  put_u32(bare + 24, 0);
  put_u32(large + LO_SWITCH_VALUE, bare);  // the large object's holder (+2268) is the bare one
  const u32 zero = F(0);
  struct Case {
    const char* name;
    std::vector<u32> args;
    u32 results = 0;
    u32 bare_class = LARGE, third_class = PLAIN;  // of objects 2 and 3
  } cases[] = {
      {"AttachHolder", {ref(2), ref(1), 1, 3, 0}},  // the held object bare
      {"AttachHolder", {ref(1), ref(2), 1, 3, 0}},  // the holder bare
      {"AttachHolder", {ref(1), ref(2), 0, 0, 0}},
      {"Grab", {ref(2), ref(1), 1}},
      {"Grab", {ref(1), ref(2), 0}},
      {"Grab2", {ref(2), ref(1), 0}},
      {"Release", {ref(2), ref(1)}},
      {"Release", {ref(1), ref(2)}},
      {"HandOver", {ref(2), ref(3), ref(1)}, 0, LARGE, ST39_CLASS},  // the giver bare
      {"HandOver", {ref(1), ref(2), ref(3)}, 0, ST39_CLASS},           // the path bare
      {"PlaceRelative", {ref(2), ref(1), zero, zero, zero, zero, zero, zero}},
      {"PlaceRelative", {ref(3), ref(2), zero, zero, zero, zero, zero, zero}},
      {"HolderQueryIs", {ref(1), ref(3)}, 1},
      {"Kill", {ref(2)}},
      {"Call160Log", {ref(2)}},
      {"Post2", {ref(2), 7}},
      {"Fire2", {ref(2), 7}},
      {"Post3", {ref(2), 7}},
      {"Post0", {ref(2), 7}},
      {"PostDelayed", {ref(2), 7, F(1)}},
      {"Post219", {ref(2)}},
      {"Call268", {ref(2), 1}},
      {"Call388", {ref(2), 5}},
      {"Call160", {ref(2)}},
      {"Call140", {ref(2)}},
      {"Call28", {ref(2), ref(1), 0}},
      {"Call20", {ref(2), ref(1)}},
      {"StateIs14", {ref(2)}, 1},
      {"CueAbout196", {ref(2)}},
      {"ListPush", {ref(2), ref(1), 1, 1}, 0, CONTROLLED},
      {"ListRemove", {ref(2), ref(1), 1}, 0, CONTROLLED},
  };
  put_words(ST39_CLASS, {0, SCRIPTABLE});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    make(2, k.bare_class);
    make(3, k.third_class);
    ops.clear();
    testing::internal::CaptureStderr();
    const std::vector<u32> out = run(k.name, k.args, k.results);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[script] "), std::string::npos) << err;
    EXPECT_NE(err.find("has no table of operations"), std::string::npos) << err;
    EXPECT_TRUE(ops.empty()) << "an operation of the other object was called";
    EXPECT_EQ(out, std::vector<u32>(k.results, 0));
    EXPECT_TRUE(events(bare).empty());
    EXPECT_TRUE(events(large).empty());
    EXPECT_EQ(get_u32(large + LO_SWITCH_VALUE), bare);  // its holder as planted
    EXPECT_EQ(get_u32(bare + LO_SWITCH_VALUE), 0u);
    EXPECT_EQ(get_u32(bare + 2264), 0u);
    EXPECT_EQ(get_mat4(bare + 48), Mat4{});
  }
}

// The sphere's scan finds a body whose owner word is 0 and one whose owner has no table: neither
// is told (nothing is read at 0x18 or 0xd8, nor called through address 0), each with a line; the
// owner beside them is told as ever.
TEST_F(CarryNatives, SphereTellsNoHitWithoutAnOwnerOrItsTable) {
  const u32 bare = make(2, LARGE);
  put_u32(bare + 24, 0);
  pool_body(0, {1, 2, 3, 1});
  pool_body(bare, {1.5f, 2, 3, 1});
  pool_body(large, {2, 2, 3, 1});
  testing::internal::CaptureStderr();
  run("SphereNotify", {F(1), F(2), F(3), F(4)});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("nat_sphere_notify: the hit's owner word is 0"), std::string::npos) << err;
  EXPECT_NE(err.find("has no table of operations"), std::string::npos) << err;
  ASSERT_EQ(ops_at(216).size(), 1u);
  EXPECT_EQ(ops_at(216)[0].object, large);
}

// A large object without its definition (+476 of 0): what would come from the definition (the
// plane's offset, the defaults a value of 0.0 or -1.0 asks for) is left out, each with one line;
// values the script gives are stored as ever.
TEST_F(CarryNatives, DefaultsOfNoDefinitionAreLeftOut) {
  put_u32(large + 476, 0);
  put_vec4(large + 2048, {9, 9, 9, 9});
  put_f32(large + 1336, 7.0f), put_f32(large + 1340, 7.0f), put_f32(large + 1344, 7.0f);
  put_f32(large + 1348, 7.0f), put_f32(large + 1352, 7.0f), put_f32(large + 1356, 7.0f);
  testing::internal::CaptureStderr();
  run("SetPlane", {ref(1), F(0), F(0), F(1)});
  run("SetPlaneEuler", {ref(1), F(0), F(0), F(0)});
  run("Floats1336", {ref(1), F(0), F(2), F(0)});
  run("Floats1348", {ref(1), F(-1), F(3)});
  run("Float1356", {ref(1), F(-1)});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("large object's definition word is 0"), std::string::npos) << err;
  EXPECT_EQ(get_vec4(large + 2048), (Vec4{9, 9, 9, 9}));
  EXPECT_EQ(get_f32(large + 1336), 7.0f);
  EXPECT_EQ(get_f32(large + 1340), 2.0f);
  EXPECT_EQ(get_f32(large + 1344), 7.0f);
  EXPECT_EQ(get_f32(large + 1348), 7.0f);
  EXPECT_EQ(get_f32(large + 1352), 3.0f);
  EXPECT_EQ(get_f32(large + 1356), 7.0f);
}

// A table that lacks the operation a native calls (its slot 0, as another class's table leaves
// it): the native calls nothing through it and leaves the object's events as they were, with one
// line naming the slot. Here the large object's own copy of the table lacks one slot per case.
TEST_F(CarryNatives, AnOperationTheTableLacksIsNotCalled) {
  constexpr u32 TABLE = 0x6f1000;
  put_u32(large + 24, TABLE);
  struct Case {
    const char* name;
    std::vector<u32> args;
    u32 slot;
  } cases[] = {
      {"Post0", {ref(1), 8}, LO_SLOT_RAISE},
      {"Post2", {ref(1), 8}, LO_SLOT_RAISE},
      {"Post3", {ref(1), 8}, LO_SLOT_RAISE},
      {"PostDelayed", {ref(1), 8, F(1)}, LO_SLOT_RAISE},
      {"Fire2", {ref(1), 7}, LO_SLOT_FIRED},
      {"Grab", {ref(1), ref(2), 1}, 432},
      {"Grab", {ref(1), ref(2), 0}, 420},
      {"Grab2", {ref(1), ref(2), 0}, LO_SLOT_FIRED},
      {"Release", {ref(1), ref(2)}, 420},
      {"Kill", {ref(1)}, 172},
      {"Call160Log", {ref(1)}, 160},
      {"Call28", {ref(1), ref(3), 0}, 28},
  };
  const Events pending{{2, 7}, {HOLD_KIND, 223}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.name) + " +" + std::to_string(k.slot));
    for (u32 s = 0; s < OP_SLOTS; ++s) put_u32(TABLE + 4 * s, get_u32(OBJ_VTABLE + 4 * s));
    put_u32(TABLE + k.slot, 0);
    put_u32(large + LO_EVENT_COUNT, u32(pending.size()));
    for (u32 i = 0; i < pending.size(); ++i)
      put_u16(large + LO_EVENTS + 4 * i,
              u16(pending[i].first | (pending[i].second << LO_EVENT_ID_SHIFT)));
    ops.clear();
    testing::internal::CaptureStderr();
    run(k.name, k.args);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("holds no operation +" + std::to_string(k.slot)), std::string::npos) << err;
    EXPECT_TRUE(ops.empty()) << "an operation was called";
    EXPECT_EQ(events(large), pending);
  }
}

// Objects of a class other than the large object's (a plain game object) where a native uses a
// large object's words and routines (or a timed path's): nothing is held, taken, released,
// handed over, set or cleared, no operation of theirs is called, and the model word of a large
// object is not read from it (which here names no memory).
TEST_F(CarryNatives, AnObjectOfAnotherClassIsNoLargeObject) {
  const u32 plain = obj(3), p = obj(2);
  put_u32(plain + CO_CAND_LIST0 + CAND_COUNT, 2);
  struct Case {
    const char* name;
    std::vector<u32> args;
  } cases[] = {
      {"AttachHolder", {ref(3), ref(2), 1, 3, 0}},
      {"AttachHolder", {ref(3), ref(2), 0, 0, 0}},
      {"HandOver", {ref(3), ref(2), ref(1)}},
      {"Toggle494", {ref(3), F(1), F(2), F(3)}},
      {"ListsClear", {ref(3), 0}},
      {"AttachHolder", {ref(1), ref(3), 1, 3, 0}},  // the holder
      {"Grab", {ref(3), ref(1), 1}},
      {"Grab2", {ref(3), ref(1), 0}},
      {"Release", {ref(3), ref(1)}},
      {"HandOver", {ref(1), ref(3), ref(2)}},  // to no path
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ops.clear();
    run(k.name, k.args);
    EXPECT_TRUE(ops.empty()) << "an operation was called";
    EXPECT_TRUE(events(plain).empty());
    EXPECT_EQ(get_u32(plain + LO_SWITCH_VALUE), 0u);
    EXPECT_EQ(get_u8(plain + 494), 0u);
    EXPECT_EQ(get_u32(plain + CO_CAND_LIST0 + CAND_COUNT), 2u);
    EXPECT_EQ(get_u32(p + ST39_END_LISTENER), 0u);
    EXPECT_EQ(get_u32(plain + ST39_END_LISTENER), 0u);
    EXPECT_TRUE(events(large).empty());
    EXPECT_EQ(get_u32(large + LO_SWITCH_VALUE), 0u);
  }
  put_u32(plain + 468, 0xbbbbbbcf);
  ops.clear();
  testing::internal::CaptureStderr();
  run("Call28", {ref(1), ref(3), 0});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("[io]"), std::string::npos) << err;
  ASSERT_EQ(ops_at(28).size(), 1u);
  EXPECT_EQ(ops_at(28)[0].a[1], 0xffffffffu);  // no model: no entry
}

}  // namespace lobj_carry_natives_test
}  // namespace natives_test
