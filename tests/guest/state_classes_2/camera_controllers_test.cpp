// The path camera and the controllers' link list on planted controllers, parameter records and
// view states, with the controller set's real path, spring and curve routines.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "runtime/host/diag.h"
#include "tests/guest/state_classes_2/camera_fixture.h"
#include "tests/support/low_memory.h"
#include "tests/support/null_page.h"

namespace cam_test {
namespace camera_controllers_test {

using namespace guest;

constexpr u32 CONSTRUCT = 0x2ad9d0, RESTART = 0x2adaf0, FOCUS = 0x2adb00, BEGIN = 0x2adb80;
constexpr u32 STEP = 0x2adba0, KEY = 0x2aded0, ZONE = 0x2adee0;
constexpr u32 LINK_ADD = 0x2da890, LINKS_ON = 0x2da8c0, LINKS_OFF = 0x2da930;
constexpr f32 HEIGHT = 1.5f, NEAR_LIMIT = 6.0f, FAR_LIMIT = 20.0f, FOV = 45.0f;

class CamCtlPath : public CamTest {
 protected:
  void SetUp() override {
    CamTest::SetUp();
    put_f32(PARAMS + 0, FOV);
    put_f32(PARAMS + PCCP_HEIGHT, HEIGHT);
    put_f32(PARAMS + 8, -NEAR_LIMIT);
    put_f32(PARAMS + 12, FAR_LIMIT);
    put_u32(PARAMS + PCCP_KEY, 0xabcd);
    put_f32(PARAMS + 28, 0.0f);
    put_f32(PARAMS + 32, 0.5f);
    // The path: five points along x at y = 50.
    points(5);
    // The class table: the step in slot +16, so that the switch-in reaches it.
    put_u32(PCC_TABLE + CTRL_OP_UPDATE, STEP);
  }
  void points(u32 n) {
    put_u32(PARAMS + PCCP_POINT_COUNT, n);
    for (u32 i = 0; i < n; ++i) {
      const u32 at = PARAMS + PCCP_POINTS + PCCP_POINT_BYTES * i;
      put_f32(at, 25.0f * f32(i));
      put_f32(at + 4, 50.0f);
      put_f32(at + 8, 0.0f);
    }
  }
  void construct() { EXPECT_EQ(call<u32>(CONSTRUCT, CTRL, PARAMS), CTRL); }
  // A view state with its focus, flags, step and keep byte.
  void block(Vec4 focus, u32 flags, f32 dt, u8 keep = 0) {
    for (u32 k = 0; k < CVS_BYTES; k += 4) put_u32(BLOCK + k, 0);
    put_vec4(BLOCK + CVS_FOCUS, focus);
    put_u32(BLOCK + CVS_FLAGS, flags);
    put_f32(BLOCK + CVS_STEP, dt);
    put_u8(BLOCK + CVS_KEEP, keep);
  }
  u32 step() { return call<u32>(STEP, CTRL, BLOCK); }
  f32 nearest(Vec4 focus) {
    put_vec4(SCRATCH, focus);
    path_find_nearest(ctx, CTRL + PCC_PATH, SCRATCH, SCRATCH + 16, SCRATCH + 32);
    return get_f32(SCRATCH + 32);
  }
  Vec4 at(f32 t) {
    path_evaluate(ctx, SCRATCH + 48, CTRL + PCC_PATH, t);
    return get_vec4(SCRATCH + 48);
  }
};

TEST_F(CamCtlPath, ConstructionBuildsThePathFromTheRecordUpToThirtyTwoPoints) {
  for (u32 n : {0u, 5u, 40u}) {
    SCOPED_TRACE(n);
    put_u32(CTRL + PCC_SETTLE, 9);
    put_f32(CTRL + PCC_LOOK, 3.0f);
    points(n);
    construct();
    EXPECT_EQ(get_u32(CTRL + CTRLB_TABLE), PCC_TABLE);
    EXPECT_EQ(get_u32(CTRL + CTRLB_OWNER), 0u);
    EXPECT_EQ(get_u32(CTRL + CTRLB_LISTENER_COUNT), 0u);
    EXPECT_EQ(get_u32(CTRL + CTRLB_PARAMS), PARAMS);
    EXPECT_EQ(get_u32(CTRL + PCC_SETTLE), 0u);
    EXPECT_EQ(get_f32(CTRL + PCC_LOOK), 0.0f);
    EXPECT_EQ(s32(get_u32(CTRL + PCC_PATH + SPATH_COUNT)), s32(std::min(n, 32u)));
    if (n > 0) {
      EXPECT_EQ(get_vec4(CTRL + PCC_PATH + 16 * (std::min(n, 32u) - 1)),
                (Vec4{25.0f * f32(std::min(n, 32u) - 1), 50, 0, 0}));
    }
  }
}

TEST_F(CamCtlPath, FocusPointIsRaisedUnlessTheStateAsksForNone) {
  construct();
  struct Case {
    u32 flags;
    f32 z;
  };
  for (const Case& k : {Case{0, 2.0f + HEIGHT}, Case{PCC_FLAG_NO_HEIGHT, 2.0f},
                        Case{PCC_FLAG_RESTART, 2.0f + HEIGHT}}) {
    block({4, 5, 2, 1}, k.flags, 0.0f);
    call<void>(FOCUS, SCRATCH, CTRL, BLOCK);
    EXPECT_TRUE(near3(get_vec4(SCRATCH), {4, 5, k.z, 0}));
  }
}

TEST_F(CamCtlPath, FirstStepSnapsTheSharedParameterAndStandsBackFromTheLookAtPoint) {
  construct();
  call<void>(RESTART, CTRL);
  EXPECT_EQ(get_u32(CTRL + PCC_SETTLE), 5u);
  put_f32(PCC_PATH_PARAM, 0.0f);
  const Vec4 focus{40, 10, 3, 1};
  block(focus, 0, 0.0f);
  EXPECT_EQ(step(), 1u);
  const f32 t = nearest(focus);
  EXPECT_EQ(get_f32(PCC_PATH_PARAM), t);
  const Vec4 c = at(t);
  EXPECT_EQ(get_vec4(BLOCK + CVS_EYE_NOW), c);
  EXPECT_EQ(get_u32(CTRL + PCC_SETTLE), 4u);
  // A restart frame: the look-at point starts at the raised focus.
  const Vec4 look{40, 10, 3 + HEIGHT, 0};
  EXPECT_TRUE(near3(get_vec4(BLOCK + CVS_LOOK_AT_NOW), look));
  EXPECT_TRUE(near3(get_vec4(BLOCK + CVS_OUT_LOOK_AT), look));
  // The camera at the follow distance from the path point, away from the look-at point.
  const f32 d = get_f32(CTRL + PCC_DISTANCE);
  EXPECT_GT(d, 0.0f);
  const Vec4 out = get_vec4(BLOCK + CVS_OUT_EYE);
  f32 ux = look[0] - c[0], uy = look[1] - c[1], uz = look[2] - c[2];
  const f32 len = std::sqrt(ux * ux + uy * uy + uz * uz);
  EXPECT_TRUE(near3(out, {c[0] - ux / len * d, c[1] - uy / len * d, c[2] - uz / len * d, 0}, 1e-3f));
  EXPECT_EQ(get_f32(BLOCK + CVS_FOV), get_f32(CTRL + PCC_FOV));
  EXPECT_EQ(get_f32(BLOCK + CVS_ROLL), 0.0f);
}

TEST_F(CamCtlPath, SharedParameterIsSmoothedUnlessSnapped) {
  construct();
  const Vec4 focus{80, 0, 0, 1};
  const f32 t = nearest(focus);
  struct Case {
    f32 g;
    u32 flags;
    f32 want;
  };
  const f32 smoothed = 0.25f + (t - 0.25f) * 0.5f * 0.5f;
  for (const Case& k : {Case{0.25f, 0, smoothed}, Case{0.25f, PCC_FLAG_SNAP, t},
                        Case{0.25f, PCC_FLAG_RESTART, t}, Case{-1.0f, 0, t}}) {
    SCOPED_TRACE(k.flags);
    put_f32(PCC_PATH_PARAM, k.g);
    block(focus, k.flags, 0.5f);
    step();
    EXPECT_FLOAT_EQ(get_f32(PCC_PATH_PARAM), k.want);
  }
  // The parameter offset moves the evaluated point, not the stored parameter.
  put_f32(PARAMS + 28, 0.125f);
  put_f32(PCC_PATH_PARAM, 0.0f);
  block(focus, 0, 0.0f);
  step();
  EXPECT_EQ(get_f32(PCC_PATH_PARAM), t);
  EXPECT_EQ(get_vec4(BLOCK + CVS_EYE_NOW), at(t + 0.125f));
}

TEST_F(CamCtlPath, PreviewLeavesTheStoredStateAlone) {
  construct();
  call<void>(RESTART, CTRL);
  put_f32(CTRL + PCC_LOOK, 7.0f);
  block({40, 10, 3, 1}, 0, 0.5f, 1);
  std::vector<u32> before;
  for (u32 k = PCC_SETTLE; k < PCC_BYTES; k += 4) before.push_back(get_u32(CTRL + k));
  EXPECT_EQ(step(), 1u);
  std::vector<u32> after;
  for (u32 k = PCC_SETTLE; k < PCC_BYTES; k += 4) after.push_back(get_u32(CTRL + k));
  EXPECT_EQ(before, after);
  EXPECT_NE(get_vec4(BLOCK + CVS_OUT_EYE), (Vec4{0, 0, 0, 0}));
}

// A record of no points gives a path of none: the step and the switch-in keep the view state's
// eye and look-at point as the controller's, its field of view, the shared path parameter and the
// controller's stored state as they were, with one line for the controller; the zone query
// answers the first zone's value.
TEST_F(CamCtlPath, APathOfNoPointsKeepsTheViewsEyeAndLookAt) {
  host::diag_limits_reset();
  points(0);
  put_u32(PARAMS + PCCP_ZONE_VALUES, 77);
  construct();
  ASSERT_EQ(get_u32(CTRL + PCC_PATH + SPATH_COUNT), 0u);
  put_f32(PCC_PATH_PARAM, 0.25f);
  testing::internal::CaptureStderr();
  for (const bool begin : {true, false, false}) {
    block({40, 10, 3, 1}, begin ? PCC_FLAG_RESTART : 0, 0.5f);
    put_vec4(BLOCK + CVS_EYE, {1, 2, 3, 1});
    put_vec4(BLOCK + CVS_LOOK_AT, {4, 5, 6, 1});
    put_vec4(BLOCK + CVS_EYE_NOW, {1, 2, 3, 1});
    put_vec4(BLOCK + CVS_LOOK_AT_NOW, {4, 5, 6, 1});
    put_f32(BLOCK + CVS_FOV, 30.0f);
    std::vector<u32> before;
    for (u32 k = PCC_SETTLE; k < PCC_BYTES; k += 4) before.push_back(get_u32(CTRL + k));
    test::low_page_plant();
    EXPECT_EQ(call<u32>(begin ? BEGIN : STEP, CTRL, BLOCK), 1u);
    EXPECT_EQ(get_vec4(BLOCK + CVS_OUT_EYE), (Vec4{1, 2, 3, 1}));
    EXPECT_EQ(get_vec4(BLOCK + CVS_OUT_LOOK_AT), (Vec4{4, 5, 6, 1}));
    EXPECT_EQ(get_f32(BLOCK + CVS_FOV), 30.0f);
    EXPECT_EQ(get_f32(PCC_PATH_PARAM), 0.25f);
    std::vector<u32> after;
    for (u32 k = PCC_SETTLE; k < PCC_BYTES; k += 4) after.push_back(get_u32(CTRL + k));
    if (!begin) {
      EXPECT_EQ(after, before) << "the stored state";
    }
  }
  EXPECT_EQ(call<u32>(ZONE, CTRL, BLOCK), 77u);
  const std::string err = testing::internal::GetCapturedStderr();
  char line[96];
  std::snprintf(line, sizeof line,
                "[pcc] path camera at %08x has a path of no points: the camera stays\n", CTRL);
  EXPECT_EQ(err, line);
}

TEST_F(CamCtlPath, SwitchInRunsFiveRestartFramesAndARestartRequestRearmsThem) {
  construct();
  put_u32(CTRL + PCC_SETTLE, 0);
  block({40, 10, 3, 1}, 0, 0.25f);
  EXPECT_EQ(call<u32>(BEGIN, CTRL, BLOCK), 1u);
  EXPECT_EQ(get_u32(CTRL + PCC_SETTLE), 4u);
  for (u32 left : {3u, 2u, 1u, 0u, 0u}) {
    step();
    EXPECT_EQ(get_u32(CTRL + PCC_SETTLE), left);
  }
  // Away from a restart the look-at point springs toward a moved focus instead of jumping.
  block({60, 10, 3, 1}, 0, 0.25f);
  step();
  const f32 x = get_f32(BLOCK + CVS_OUT_LOOK_AT);
  EXPECT_GT(x, 40.0f);
  EXPECT_LT(x, 60.0f);
  block({60, 10, 3, 1}, PCC_FLAG_RESTART, 0.25f);
  step();
  EXPECT_EQ(get_u32(CTRL + PCC_SETTLE), 4u);
  EXPECT_TRUE(near3(get_vec4(BLOCK + CVS_LOOK_AT_NOW), {60, 10, 3 + HEIGHT, 0}));
}

TEST_F(CamCtlPath, ZoneValueIsTheFirstZoneReachingTheFocusParameter) {
  construct();
  const Vec4 focus{40, 10, 3, 1};
  const f32 t = nearest(focus);
  EXPECT_EQ(call<u32>(KEY, CTRL), 0xabcdu);
  struct Case {
    s32 count;
    f32 bounds[4];
    u32 want;
  };
  const Case cases[] = {
      {3, {t, t + 0.25f, 1.0f, 0}, 7},                 // at the first bound
      {3, {t - 0.01f, t + 0.25f, 1.0f, 0}, 8},         // past the first
      {3, {t - 0.02f, t - 0.01f, 1.0f, 0}, 9},
      {2, {t - 0.02f, t - 0.01f, 1.0f, 0}, 7},         // none reached: the first value
      {0, {t, t, t, t}, 7},
      {-3, {t, t, t, t}, 7},
      {1000, {t - 0.3f, t - 0.2f, t - 0.1f, t + 0.1f}, 10},  // four zones at most
      {1000, {t - 0.4f, t - 0.3f, t - 0.2f, t - 0.1f}, 7},
  };
  for (const Case& k : cases) {
    put_u32(PARAMS + PCCP_ZONE_COUNT, u32(k.count));
    for (u32 i = 0; i < 4; ++i) {
      put_f32(PARAMS + PCCP_ZONE_BOUNDS + 4 * i, k.bounds[i]);
      put_u32(PARAMS + PCCP_ZONE_VALUES + 4 * i, 7 + i);
    }
    put_f32(PARAMS + PCCP_LINKS, t + 1.0f);  // what a fifth bound would read
    block(focus, 0, 0.0f);
    EXPECT_EQ(call<u32>(ZONE, CTRL, BLOCK), k.want);
  }
}

// A path camera made without a parameter record (0) has no points, no key and no zones: its
// construction, key and zone value read nothing from address 0 up.
TEST_F(CamCtlPath, AControllerOfNoRecordHasNoPathKeyOrZones) {
  const Vec4 focus{40, 10, 3, 1};
  struct Case {
    const char* what;
    std::function<void()> run;
  } cases[] = {
      {"construction", [&] {
         EXPECT_EQ(call<u32>(CONSTRUCT, CTRL, 0u), CTRL);
         EXPECT_EQ(get_u32(CTRL + CTRLB_PARAMS), 0u);
         EXPECT_EQ(get_u32(CTRL + PCC_PATH + SPATH_COUNT), 0u);
       }},
      {"key", [&] { EXPECT_EQ(call<u32>(KEY, CTRL), 0u); }},
      {"zone value", [&] {
         block(focus, 0, 0.0f);
         EXPECT_EQ(call<u32>(ZONE, CTRL, BLOCK), 0u);
       }},
  };
  construct();
  put_u32(CTRL + CTRLB_PARAMS, 0);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const test::NullPageExpected page;
    EXPECT_TRUE(test::low_memory_kept(k.run));
    EXPECT_EQ(page.reached(), 0u);
  }
}

class CamCtlLinks : public CamTest {};

TEST_F(CamCtlLinks, AddKeepsFiveAndRefusesTheRest) {
  for (u32 i = 0; i < 7; ++i) call<void>(LINK_ADD, CTRL, ref(i));
  EXPECT_EQ(get_u32(CTRL + CTRLB_LISTENER_COUNT), 5u);
  for (u32 i = 0; i < 5; ++i) EXPECT_EQ(get_u32(CTRL + CTRLB_LISTENERS + 4 * i), ref(i));
  EXPECT_EQ(get_u32(CTRL + CTRLB_PARAMS), 0u);
  // A count with its top bit set is refused like a full list.
  put_u32(CTRL + CTRLB_LISTENER_COUNT, 0x80000001u);
  call<void>(LINK_ADD, CTRL, ref(9));
  EXPECT_EQ(get_u32(CTRL + CTRLB_LISTENER_COUNT), 0x80000001u);
}

TEST_F(CamCtlLinks, WalksCallTheLinkedObjectsInOrder) {
  struct Case {
    u32 entry, slot;
  };
  for (const Case& k : {Case{LINKS_ON, CLINK_OP_ENABLE}, Case{LINKS_OFF, CLINK_OP_DISABLE}}) {
    received.clear();
    put_u32(CTRL + CTRLB_LISTENER_COUNT, 0);
    call<void>(k.entry, CTRL);
    EXPECT_TRUE(received.empty());
    std::vector<Received> want;
    for (u32 i = 0; i < 5; ++i) {
      want.push_back({k.slot, instance(i), 0});
      call<void>(LINK_ADD, CTRL, ref(i));
    }
    call<void>(k.entry, CTRL);
    for (auto& r : received) r.a1 = 0;
    EXPECT_EQ(received, want);
  }
}

TEST_F(CamCtlLinks, LinksAddedDuringAWalkAreVisitedAndTheWalkStaysInTheList) {
  instance(0);
  instance(1);
  call<void>(LINK_ADD, CTRL, ref(0));
  // The first object's operation adds the second link.
  on_call(OBJ_OP_BASE + CLINK_OP_ENABLE, [this](GuestContext& c) {
    received.push_back({CLINK_OP_ENABLE, reg_u32(c, R_A0), 0});
    if (received.size() == 1) ctrl_link_add(c, CTRL, ref(1));
  });
  call<void>(LINKS_ON, CTRL);
  EXPECT_EQ(received, (std::vector<Received>{{CLINK_OP_ENABLE, object(0), 0},
                                             {CLINK_OP_ENABLE, object(1), 0}}));
  // A damaged count walks no further than the five words; an instance without its native
  // object is passed over.
  received.clear();
  instance(2, false);
  put_u32(CTRL + CTRLB_LISTENER_COUNT, 0x7fffffff);
  put_words(CTRL + CTRLB_LISTENERS, {ref(0), ref(2), ref(1), ref(0), ref(1)});
  put_u32(CTRL + CTRLB_PARAMS, ref(0));
  call<void>(LINKS_OFF, CTRL);
  std::vector<u32> objects;
  for (const auto& r : received) objects.push_back(r.a0);
  EXPECT_EQ(objects, (std::vector<u32>{object(0), object(1), object(0), object(1)}));
}

// A link is a reference its script gave: one that names no instance of the script (a global's
// place, a cell of the value stack, a word past script memory) names no object, however its
// words read, and is passed over; the instances linked beside it hear the walk.
TEST_F(CamCtlLinks, ALinkThatNamesNoInstanceIsPassedOver) {
  const u32 stack = get_u32(guest::VM_TOP) + 0x100, past = SCRIPT_MEM + 0x4000;
  const u32 places[] = {SCRIPT_MEM + 8, stack, past};
  instance(0);
  for (const u32 at : places) {
    put_u8(at + ACC_INST_FLAGS, ACC_INST_HAS_NATIVE);
    put_u32(at + ACC_INST_NATIVE, object(3));
  }
  instance(3);
  put_u32(CTRL + CTRLB_LISTENER_COUNT, 0);
  for (const u32 at : places) call<void>(LINK_ADD, CTRL, at - SCRIPT_MEM);
  call<void>(LINK_ADD, CTRL, ref(0));
  received.clear();
  call<void>(LINKS_ON, CTRL);
  std::vector<u32> objects;
  for (const auto& r : received) objects.push_back(r.a0);
  EXPECT_EQ(objects, std::vector<u32>{object(0)});
}

// A linked object of no table, or whose table has no operation for the walk, was called
// through the page: it is passed over, one line each, and the others hear it.
TEST_F(CamCtlLinks, AnObjectOfNoOperationIsPassedOver) {
  constexpr u32 BARE_TABLE = 0x5a5000;
  for (u32 i = 0; i < 3; ++i) call<void>(LINK_ADD, CTRL, ref(i));
  instance(0);
  instance(1);
  instance(2);
  put_u32(object(0) + CLINK_OBJ_TABLE, 0);
  put_u32(object(1) + CLINK_OBJ_TABLE, BARE_TABLE);
  received.clear();
  testing::internal::CaptureStderr();
  EXPECT_TRUE(test::low_memory_kept([&] { call<void>(LINKS_ON, CTRL); }));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("table 0x00000000 of the object at"), std::string::npos) << err;
  EXPECT_NE(err.find("table 0x005a5000 of the object at"), std::string::npos) << err;
  std::vector<u32> objects;
  for (const auto& r : received) objects.push_back(r.a0);
  EXPECT_EQ(objects, std::vector<u32>{object(2)});
}

// A listener cell whose instance's native object word names nothing in guest RAM (a heap's
// unwritten word, a word in the page at address 0) is passed over without a read through it;
// a table word outside RAM names no operation.
TEST_F(CamCtlLinks, AnObjectOutsideGuestRamIsPassedOver) {
  for (u32 i = 0; i < 4; ++i) call<void>(LINK_ADD, CTRL, ref(i));
  for (u32 i = 0; i < 4; ++i) instance(i);
  put_u32(SCRIPT_MEM + ref(0) + 16, 0xbbbbbbbb);
  put_u32(SCRIPT_MEM + ref(1) + 16, 0x40);
  put_u32(object(2) + CLINK_OBJ_TABLE, 0xbbbbbbbb);
  received.clear();
  const test::NullPageExpected page;
  const test::IoWatch io;
  EXPECT_TRUE(test::low_memory_kept([&] { call<void>(LINKS_ON, CTRL); }));
  EXPECT_EQ(page.reached(), 0u);
  io.expect_none("the walk");
  std::vector<u32> objects;
  for (const auto& r : received) objects.push_back(r.a0);
  EXPECT_EQ(objects, std::vector<u32>{object(3)});
}

}  // namespace camera_controllers_test
}  // namespace cam_test
