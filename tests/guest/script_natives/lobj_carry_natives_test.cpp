#include "guest/math/math.h"
#include "guest/script_types_5/st12.h"
#include "guest/state_handlers/state_handlers.h"
#include "tests/guest/script_natives/module_c_rows.h"

namespace natives_test {
namespace lobj_carry_natives_test {

constexpr u32 EVENT_POST = 0x174160, EVENT_FIRE = 0x174410, SET_HOLDER = 0x17a750;
constexpr u32 ST39_FRAME_TRANSFORM = 0x2b8080, ST39_SET_FRAME = 0x2b8a90, ST39_SET_WORD = 0x2b8d00;
constexpr u32 ST12 = 0x38c670, ST16 = 0x369008, DEF = 0x7b0000, COMP = 0x7b1000;

using test::Mat4;
using test::Vec4;

class CarryNatives : public NativesTest {
 protected:
  void SetUp() override {
    NativesTest::SetUp();
    setup(MODULE_C, REGISTER_C);
    put_words(ST12, {0, LARGE});
    put_words(ST16, {0, SCRIPTABLE});
    for (u32 a : {EVENT_POST, EVENT_FIRE, SET_HOLDER, ST39_SET_WORD}) stub(a);
    on_call(ST39_SET_FRAME, [this](GuestContext& c) {
      matrices.push_back({ST39_SET_FRAME, get_mat4(reg_u32(c, R_A1))});
    });
    large = make(1, LARGE);
    put_u32(large + 476, DEF);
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

TEST_F(CarryNatives, HoldingTakingAndReleasing) {
  const u32 holder = obj(2);
  put_u32(holder + 2264, obj(3));
  run("AttachHolder", {ref(1), ref(2), 0, 0, 1});
  EXPECT_EQ(get_u32(holder + 2264), obj(3));  // held something else: kept
  EXPECT_EQ(calls_to(EVENT_FIRE)[0].a[2], 222u);
  EXPECT_EQ(calls_to(SET_HOLDER)[0].a[1], 0u);
  put_u32(holder + 2264, large);
  run("AttachHolder", {ref(1), ref(2), 0, 0, 1});
  EXPECT_EQ(get_u32(holder + 2264), 0u);
  run("AttachHolder", {ref(1), ref(2), 1, 3, 0});
  const auto holds = calls_to(SET_HOLDER);
  EXPECT_EQ((std::vector<u32>{holds[2].a[0], holds[2].a[1], holds[2].a[2]}),
            (std::vector<u32>{large, holder, 3}));
  EXPECT_EQ(calls_to(EVENT_POST)[0].a[2], 222u);
  ASSERT_EQ(ops_at(412).size(), 1u);
  EXPECT_EQ(ops_at(412)[0].object, holder);
  EXPECT_EQ(ops_at(412)[0].a[0], large);
  run("AttachHolder", {ref(1), none_ref(), 1, 3, 0});
  EXPECT_EQ(calls_to(SET_HOLDER).size(), 3u);
  // take and release; both entries behave alike
  for (const char* name : {"Grab", "Grab2"}) {
    ops.clear();
    run(name, {ref(1), ref(2), 1});
    run(name, {ref(1), ref(2), 0});
    ASSERT_EQ(ops.size(), 2u) << name;
    EXPECT_EQ(ops[0].slot, 432u);
    EXPECT_EQ(ops[0].a[0], holder);
    EXPECT_EQ(ops[1].slot, 420u);
    EXPECT_EQ((std::vector<u32>{ops[1].a[0], ops[1].a[1]}), (std::vector<u32>{0, 1}));
  }
}

TEST_F(CarryNatives, SphereNotifiesEveryOwnerFound) {
  std::vector<u32> owners;
  body_scans(owners, [&](u32 q) {
    EXPECT_EQ(get_u32(q + 52), 7u);
    EXPECT_EQ(get_f32(q + 16), 4.0f);
    EXPECT_EQ(get_f32(q + 8), 3.0f);
  });
  run("SphereNotify", {F(1), F(2), F(3), F(4)});
  EXPECT_TRUE(ops.empty());
  owners = {obj(1), obj(3)};
  run("SphereNotify", {F(1), F(2), F(3), F(4)});
  ASSERT_EQ(ops_at(216).size(), 2u);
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
  // a large object with a carried frame: identity, then the carried object's frame at t
  matrices.clear();
  answers[{large, 416}] = 1;
  answers[{large, 424}] = obj(2);
  answers[{large, 428}] = F(0.5f);
  stub(ST39_FRAME_TRANSFORM);
  run("PlaceRelative", {ref(3), ref(1), F(0), F(0), F(0), F(0), F(0), F(0)});
  ASSERT_EQ(calls_to(ST39_FRAME_TRANSFORM).size(), 1u);
  EXPECT_EQ(calls_to(ST39_FRAME_TRANSFORM)[0].a[0], obj(2));
  EXPECT_EQ(calls_to(ST39_FRAME_TRANSFORM)[0].f[0], 0.5f);
  run("PlaceRelative", {none_ref(), ref(1), F(0), F(0), F(0), F(0), F(0), F(0)});  // nothing
  EXPECT_EQ(calls_to(ST39_FRAME_TRANSFORM).size(), 1u);
}

TEST_F(CarryNatives, HandOverTurnsTheFrame) {
  put_mat4(large + 48, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {4, 5, 6, 1}}});
  run("HandOver", {ref(1), ref(2), ref(3)});
  ASSERT_EQ(matrices.size(), 1u);
  EXPECT_EQ(matrices[0].first, ST39_SET_FRAME);
  const Mat4 m = matrices[0].second;
  EXPECT_NEAR(m[0][0], -1.0f, 1e-4f);  // turned by pi (the engine's sine and cosine)
  EXPECT_NEAR(m[1][1], -1.0f, 1e-4f);
  EXPECT_EQ(m[3], (Vec4{4, 5, 6, 1}));
  EXPECT_EQ(calls_to(ST39_SET_WORD)[0].a[1], obj(3));
  EXPECT_EQ(calls_to(EVENT_POST)[0].a[2], 223u);
  ASSERT_EQ(ops_at(432).size(), 1u);  // carries nothing: takes
  answers[{large, 424}] = obj(3);
  run("HandOver", {ref(1), ref(2), ref(3)});
  ASSERT_EQ(ops_at(420).size(), 1u);
  EXPECT_EQ(ops_at(420)[0].a[0], obj(2));
  run("HandOver", {none_ref(), ref(2), ref(3)});
  EXPECT_EQ(matrices.size(), 2u);
}

// A ScriptType12 object hands over its track frame, turned by pi, instead of its own matrix.
TEST_F(CarryNatives, HandOverFromAScriptType12UsesItsTrackFrame) {
  const u32 st12 = make(3, ST12);
  put_mat4(st12 + 48, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {4, 5, 6, 1}}});
  put_mat4(st12 + guest::ST12_FOLLOWER + guest::TRKF_FRAME,
           {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {7, 8, 9, 1}}});
  run("HandOver", {ref(3), ref(2), ref(1)});
  ASSERT_EQ(matrices.size(), 1u);
  const Mat4 m = matrices[0].second;
  EXPECT_NEAR(m[0][0], 1.0f, 1e-4f);  // turned by pi twice
  EXPECT_NEAR(m[1][1], 1.0f, 1e-4f);
  EXPECT_EQ(m[3], (Vec4{7, 8, 9, 1}));
}

}  // namespace lobj_carry_natives_test
}  // namespace natives_test
