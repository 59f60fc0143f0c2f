// The perception step of a large object: the events it posts for its target's relations, its
// alert bits, the probe records its behaviours fill, the neighbour scan's side flags, and its
// guest entries reached through ps2_call.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <tuple>

#include "guest/large_object/lobj_behaviour.h"
#include "guest/script/script.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/state_classes_1/sc1_script_types.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"
#include "runtime/core/owned_memory.h"
#include "runtime/host/diag.h"
#include "tests/guest/large_object/lobj_fixture.h"
#include "tests/guest/system/engine_config.h"
#include "tests/guest/world/coll_programs.h"

namespace lobj_test {
namespace {

constexpr u32 SET = OBJ + LO_PARTS, DEF2 = DEF + 0x400, LINK = 0x725000, NODE12 = 0x725100;
constexpr u32 OTHER = 0x744000, BLOCK = 0x726000, RECORDS = 0x726100, HANDLERS = 0x727000;
constexpr u32 BODIES = 0x728000;
constexpr u32 ZONE_NEAR = 0x745000, ZONE_AWAY = 0x745400, ZONE_FAR = 0x745800;
constexpr u32 F494 = 494, SIGHT = 1348, CONE = 1352, CLOSE = 1356, HEALTH = 1328;
constexpr u32 RNG_SEED = 0x3991bc;  // the shared generator's state word

class LobjBehaviourTest : public LobjTest {
 protected:
  void SetUp() override {
    LobjTest::SetUp();
    made(OBJ);
    made(OBJ2);
    put_u32(OBJ + LO_DEFINITION, DEF);
    put_u32(OBJ2 + LO_DEFINITION, DEF2);
    put_u32(DEF + LODEF_SIDE, 2);
    put_u32(DEF2 + LODEF_SIDE, 3);
    put_f32(DEF + LODEF_RADIUS, 1.0f);
    put_f32(DEF2 + LODEF_RADIUS, 1.0f);
    put_u32(OBJ2 + HEALTH, 1);
    answers[{OBJ2, LO_SLOT_IS_ENABLED}] = 1;
    put_u32(SET + BSET_OWNER, OBJ);
    put_u32(OBJ + LO_MODEL, model());
  }
  void place(u32 o, f32 x, f32 y, f32 z) {
    put_vec4(o + LO_POSITION, {x, y, z, 1.0f});
    put_vec4(o + LO_MATRIX + 48, {x, y, z, 1.0f});
  }
  // The event codes posted to `o`, in order.
  std::vector<u32> posted(u32 o = OBJ) const {
    std::vector<u32> v;
    for (const Op& op : ops_of(o, LO_SLOT_RAISE)) v.push_back(op.a[0]);
    return v;
  }
  // The owner's definition for the relation events: ranges 10, 5 and 20, height limit 3,
  // close range 2, front and rear half-angles in degrees.
  void ranges(f32 front = 30.0f, f32 rear = 45.0f) {
    put_f32(DEF + 192, 10.0f);
    put_f32(DEF + 196, 5.0f);
    put_f32(DEF + 200, 20.0f);
    put_f32(DEF + 332, 3.0f);
    put_f32(DEF + 244, front);
    put_f32(DEF + 248, rear);
    put_f32(OBJ + CLOSE, 2.0f);
  }
  // A target link of the owner naming `target`, which carries a side component of side 3.
  void link_to(u32 target) {
    put_u32(OBJ + LO_TARGET_LINK, LINK);
    put_u32(LINK + 4, OBJ);
    put_u32(LINK + 8, target);
    put_u32(target + GOBJ_COMPONENTS, NODE12);
    put_u32(NODE12 + CLINK_KEY, 12);
    put_u32(NODE12 + 24, 3);
    put_u32(OBJ + LO_COMPONENT, COMPONENT);
    put_f32(OBJ + SIGHT, 10.0f);
  }
};

// The owner stands at the origin facing -y; the target faces -y too (identity matrices).
TEST_F(LobjBehaviourTest, RelationEventsFollowDistanceHeightAndBearing) {
  struct Case {
    f32 x, y, z;
    std::vector<u32> codes;
  };
  const Case cases[] = {
      {0.0f, -3.5f, 0.0f, {61, 62, 63, 64, 79, 78, 66, 69}},  // ahead, close, facing away
      {0.0f, 8.0f, 0.0f, {62, 63, 79, 86}},                   // behind the owner, facing it
      {6.0f, 0.0f, 0.0f, {61, 62, 63, 79, 84, 67}},           // on the owner's +x side
      {-6.0f, 0.0f, 5.0f, {79, 85, 67, 68}},                  // -x side, above the height limit
      {0.0f, -4.0f, 3.0f, {79, 78, 66, 69}},                  // dz equal to the limit: no 61..63
  };
  ranges();
  for (const Case& k : cases) {
    ops.clear();
    place(OBJ2, k.x, k.y, k.z);
    lobj_target_relation_events(ctx, SET, DEF, OBJ2);
    EXPECT_EQ(posted(), k.codes) << k.x << "," << k.y << "," << k.z;
  }
}

TEST_F(LobjBehaviourTest, TargetPropertiesPostTheirCodesOnlyForLargeObjects) {
  ranges();
  put_f32(DEF + 332, -100.0f);  // no height band
  put_f32(OBJ + CLOSE, 0.0f);
  place(OBJ2, 0.0f, -50.0f, 0.0f);
  put_u32(DEF2 + LODEF_SIDE, 2);  // same side: no 79
  struct Case {
    std::function<void()> plant;
    std::vector<u32> codes;
  };
  const Case cases[] = {
      {[] {}, {78, 66, 69}},
      {[&] { put_u8(OBJ2 + LO_F488, 0x20); }, {81, 78, 66, 69}},
      {[&] { answers[{OBJ2, 288}] = 1; }, {82, 78, 66, 69}},
      {[&] { put_u32(DEF2 + 40, 1); }, {83, 78, 66, 69}},
      {[&] { put_u32(DEF2 + 40, 2); put_u32(DEF2 + 336, 7); }, {80, 156, 78, 66, 69}},
      {[&] { put_u32(OBJ2 + LO_DESCRIPTOR, LOBJ_VARIANT_CLASS); put_u32(LOBJ_VARIANT_CLASS + 4, LO_CLASS); },
       {87, 78, 66, 69}},
      {[&] { put_u32(DEF2 + LODEF_SIDE, 3); }, {79, 78, 66, 69}},
  };
  for (const Case& k : cases) {
    ops.clear();
    k.plant();
    lobj_target_relation_events(ctx, SET, DEF, OBJ2);
    EXPECT_EQ(posted(), k.codes);
    put_u8(OBJ2 + LO_F488, 0);
    answers.erase({OBJ2, 288});
    put_u32(DEF2 + 40, 0);
    put_u32(DEF2 + 336, 0);
    put_u32(OBJ2 + LO_DESCRIPTOR, LO_CLASS);
    put_u32(DEF2 + LODEF_SIDE, 2);
  }
  // Another class gets only the geometric codes, and need not be alive.
  put_u32(OTHER + GOBJ_DESCRIPTOR, 0x382660);
  put_mat4(OTHER + LO_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  place(OTHER, 0.0f, -50.0f, 0.0f);
  put_u8(OTHER + LO_F488, 0x20);
  ops.clear();
  lobj_target_relation_events(ctx, SET, DEF, OTHER);
  EXPECT_EQ(posted(), (std::vector<u32>{78, 66, 69}));
}

TEST_F(LobjBehaviourTest, DeadOrDisabledLargeTargetsPostNothing) {
  ranges();
  place(OBJ2, 0.0f, -3.0f, 0.0f);
  put_u32(OBJ2 + HEALTH, 0);
  lobj_target_relation_events(ctx, SET, DEF, OBJ2);
  EXPECT_TRUE(posted().empty());
  put_u32(OBJ2 + HEALTH, 1);
  answers[{OBJ2, LO_SLOT_IS_ENABLED}] = 0;
  lobj_target_relation_events(ctx, SET, DEF, OBJ2);
  EXPECT_TRUE(posted().empty());
  lobj_target_relation_events(ctx, SET, DEF, 0);
  EXPECT_TRUE(posted().empty());
}

// A half-angle of 90 degrees gives a front cosine of exactly 0: a target square to the side is
// on the boundary, which is not inside the cone; the least step forward is.
TEST_F(LobjBehaviourTest, FrontConeBoundaryIsOutside) {
  ranges(90.0f, 90.0f);
  put_f32(DEF + 332, -100.0f);
  put_u32(DEF2 + LODEF_SIDE, 2);
  place(OBJ2, 60.0f, 0.0f, 0.0f);
  lobj_target_relation_events(ctx, SET, DEF, OBJ2);
  EXPECT_EQ(posted(), (std::vector<u32>{84, 67}));
  ops.clear();
  place(OBJ2, 60.0f, -0.01f, 0.0f);
  lobj_target_relation_events(ctx, SET, DEF, OBJ2);
  EXPECT_EQ(posted(), (std::vector<u32>{78, 67, 69}));
}

TEST_F(LobjBehaviourTest, AlertComesFromTheTargetInSightOrAnUnopposedNeighbourInView) {
  // Listed zones: two hold the target, the nearer one to the owner (at the origin) is taken; a
  // third nearer still is too small to hold it.
  const std::tuple<u32, test::Vec4, f32> zones[] = {
      {ZONE_NEAR, {0, 2, 0, 1}, 100.0f}, {ZONE_AWAY, {0, -1, 0, 1}, 1.0f}, {ZONE_FAR, {0, -40, 0, 1}, 100.0f}};
  u32 next = 0;
  for (const auto& [zone, at, radius] : zones) {
    put_vec4(zone + GOBJ_POSITION, at);
    put_f32(zone + state_classes_1::ST18_RADIUS, radius);
    put_f32(zone + state_classes_1::ST18_COS_HALF, -1.0f);  // the whole sphere
    put_u32(zone + state_classes_1::ST18_NEXT, next);
    next = zone;
  }
  put_u32(state_classes_1::ST18_LIST_HEAD, next);
  link_to(OBJ2);
  put_f32(OBJ + CONE, 90.0f);
  put_f32(OBJ + LO_ROTATION + 8, 0.5f);
  // A neighbour sees the owner when the way from it to the owner lies within the owner's cone
  // (90 degrees about its heading, 0.5) and its sight (10, across and up).
  const f32 s = std::sin(0.5f), co = std::cos(0.5f);
  const Vec4 ahead{3.0f * s, -3.0f * co, 0, 1}, behind{-3.0f * s, 3.0f * co, 0, 1};
  const Vec4 far{12.0f * s, -12.0f * co, 0, 1}, above{3.0f * s, -3.0f * co, 11, 1};
  struct Case {
    f32 distance;
    u32 other_side;  // 0: no neighbour listed
    Vec4 other_at;
    bool alert;
    u32 zone;
  };
  const Case cases[] = {
      {5.0f, 0, {}, true, ZONE_NEAR},      // own target within sight
      {15.0f, 0, {}, false, 0},            // out of sight
      {15.0f, 2, ahead, true, ZONE_NEAR},  // a same-side neighbour in view alerts
      {15.0f, 2, behind, false, 0},        // ... not from outside the cone
      {15.0f, 2, far, false, 0},           // ... nor beyond the sight
      {15.0f, 2, above, false, 0},         // ... nor above it
      {15.0f, 3, ahead, false, 0},         // an opposed neighbour does not
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.other_side << " at " << k.other_at[0] << "," << k.other_at[1]);
    ops.clear();
    place(OBJ2, 0.0f, k.distance, 0.0f);
    place(OTHER, k.other_at[0], k.other_at[1], k.other_at[2]);
    put_words(OBJ + LO_SCRIPT_FLAGS_REQ, {0x10, 0x13});
    put_u32(OBJ + LO_WORD2316, 0);
    put_u32(LOBJL_NEAR_HEAD, 0);
    if (k.other_side != 0) {
      put_u32(OTHER + GOBJ_DESCRIPTOR, LO_CLASS);
      put_u32(OTHER + LO_DEFINITION, DEF + 0x800);
      put_u32(DEF + 0x800 + LODEF_SIDE, k.other_side);
      put_u32(LOBJL_NEAR_HEAD, OBJ);  // the owner itself is skipped
      put_u32(OBJ + LO_PENDING_LINK, OTHER);
    }
    call(0x17bba0, SET, 0.016f);
    const std::vector<u32> codes = posted();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 65u), k.distance < 10.0f ? 1 : 0);
    EXPECT_EQ(get_u32(OBJ + LO_SCRIPT_FLAGS_REQ), k.alert ? 0x11u : 0x12u);
    EXPECT_EQ(get_u32(OBJ + LO_SCRIPT_FLAGS_DONE), k.alert ? 0x11u : 0x12u);
    EXPECT_EQ(get_u32(OBJ + LO_WORD2316), k.zone);
  }
}

// A model object whose table is as the game holds it (its +32 and +36 words of the model object's
// own code, which no registration knows): the ground's material that the ground probe gives the
// model through +32 is the state the perception step asks through +36 (15 posts 244, another
// posts nothing), and the word an animation event of the user-word fill-in carries to the owner.
TEST_F(LobjBehaviourTest, TheGroundMaterialIsTheModelsStateAndItsEventsWord) {
  constexpr u32 SET_WORD = 0x2365a0, GET_WORD = 0x2365b0;  // inside the model object's code
  for (u32 w : {SET_WORD, GET_WORD}) ASSERT_FALSE(guest_function_exists(w));
  put_u32(MO_TABLE + MO_SLOT_SET_USER_WORD, SET_WORD);
  put_u32(MO_TABLE + MO_SLOT_GET_USER_WORD, GET_WORD);
  testing::internal::CaptureStderr();
  bind_tables({{MO_CODE_FIRST, MO_CODE_LAST}});
  testing::internal::GetCapturedStderr();  // the slots of the tables this test leaves empty
  // Kind 1 of the game's jump table takes the user-word fill-in; the owner's message operation
  // keeps what the record carries there.
  put_u32(MODEL + MO_OWNER, OBJ);
  put_u32(AEV_JUMP_TABLE + 4, AEV_FILL_P5_USER);
  std::vector<u32> carried;
  on_call(FN_LO + LO_SLOT_RECEIVE, [&](GuestContext& c) {
    carried.push_back(get_u32(reg_u32(c, R_A1) + AEV_WORDS + 8));
  });
  const struct {
    u32 material;
    std::vector<u32> posted;
  } cases[] = {{LO_MODE_MOVING, {244}}, {6, {}}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.material);
    ops.clear();
    carried.clear();
    call<void>(get_u32(MO_TABLE + MO_SLOT_SET_USER_WORD), MODEL, k.material);  // as the probe does
    lobj_behaviours_run(ctx, SET);
    EXPECT_EQ(posted(), k.posted);
    call<void>(0x234740, MODEL, 1u, 2u, 1u, 3u, 4u, OUT, 5u);
    EXPECT_EQ(carried, std::vector<u32>{k.material});
  }
}

TEST_F(LobjBehaviourTest, PerceivingEventAndTargetQuery) {
  link_to(OBJ2);
  place(OBJ2, 0.0f, -50.0f, 0.0f);
  struct Case {
    u8 f494;
    u32 state;
    bool event23;
  };
  for (const Case& k : {Case{0, 0, false}, Case{0, 1, true}, Case{0x08, 0, true}}) {
    ops.clear();
    put_u8(OBJ + F494, k.f494);
    put_u32(COMPONENT + 8, k.state);
    lobj_alert_update(ctx, SET, 0.0f);
    const std::vector<u32> codes = posted();
    EXPECT_EQ(codes.empty() ? 0u : codes.back(), k.event23 ? 23u : 0u);
  }
  // With a target answered by the owner's query its relations are posted before event 23.
  ops.clear();
  answers[{OBJ, 196}] = OBJ2;
  put_u32(COMPONENT + 8, 1);
  ranges();
  lobj_alert_update(ctx, SET, 0.0f);
  EXPECT_EQ(posted(), (std::vector<u32>{79, 78, 66, 69, 23}));
  // No component: nothing at all.
  ops.clear();
  put_u32(OBJ + LO_COMPONENT, 0);
  lobj_alert_update(ctx, SET, 0.0f);
  EXPECT_TRUE(posted().empty());
}

class LobjBehaviourScan : public LobjBehaviourTest {
 protected:
  void SetUp() override {
    LobjBehaviourTest::SetUp();
    put_u32(LO_POOL384 + BPOOL_FLAG_OR, 5);
    put_f32(DEF + LODEF_HEIGHT, 2.0f);
    put_f32(DEF + 484, 3.0f);
  }
  // The body pool holds one body per owner, in this order, at the owner's position (half a
  // unit across and high); the real scan walks it.
  void bodies(const std::vector<u32>& owners) {
    u32 next = 0;
    for (u32 i = u32(owners.size()); i-- > 0;) {
      const u32 b = BODIES + 0x200 * i;
      put_u32(b + CLINK_OWNER, owners[i]);
      put_u32(b + CLINK_CHAIN, next);
      put_u32(b + CB_MASK, 5);
      put_vec4(b + CB_CENTRE, get_vec4(owners[i] + LO_POSITION));
      put_f32(b + CB_EXTENT_H, 0.5f);
      put_f32(b + CB_EXTENT_V, 0.5f);
      next = b;
    }
    put_u32(LO_POOL384 + CMGR_CHAIN, next);
  }
};

TEST_F(LobjBehaviourScan, SideFlagsByTheNeighbourPlaceInTheOwnerFrame) {
  struct Case {
    f32 x, y;
    std::vector<u32> codes;
  };
  // The owner turned a quarter about z: its local x is world +y, its local y world -x.
  const Case cases[] = {
      {0.0f, 1.5f, {269, 271}},   // local (1.5, 0): on the +x side, and on the y axis
      {0.0f, -1.5f, {270, 271}},  // local (-1.5, 0)
      {-1.5f, 0.0f, {270, 272}},  // local (0, 1.5): on the x axis counts for -x
      {1.5f, 0.0f, {270, 271}},   // local (0, -1.5)
      {1.5f, 1.5f, {269, 271}},   // inside both bands
      {2.0f, 1.0f, {271}},        // local (1, -2): exactly R from the x axis is outside that band
      {5.0f, 5.0f, {}},
  };
  put_mat4(OBJ + LO_MATRIX, {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  for (const Case& k : cases) {
    ops.clear();
    place(OBJ2, k.x, k.y, 0.0f);
    bodies({OBJ, OBJ2});
    lobj_neighbour_scan(ctx, SET, 0.1f);
    EXPECT_EQ(posted(), k.codes) << k.x << "," << k.y;
  }
}

TEST_F(LobjBehaviourScan, FlagsLastUntilTheNextScanAndOtherClassesCountForNothing) {
  put_u32(OTHER + GOBJ_DESCRIPTOR, 0x382660);
  place(OTHER, 0.0f, -1.0f, 0.0f);
  place(OBJ2, 1.0f, 0.0f, 0.0f);
  bodies({OTHER, OBJ, OBJ2});
  lobj_neighbour_scan(ctx, SET, 0.1f);
  EXPECT_EQ(posted(), (std::vector<u32>{269, 271}));
  // The game's interval is not located: the new timer is a random number times 0.
  EXPECT_EQ(get_u32(SET + BSET_SCAN_TIMER), 0u);
  // The neighbour has gone; until the timer runs out the flags stay.
  put_f32(SET + BSET_SCAN_TIMER, 2.0f);
  bodies({});
  ops.clear();
  lobj_neighbour_scan(ctx, SET, 1.0f);
  EXPECT_EQ(posted(), (std::vector<u32>{269, 271}));
  ops.clear();
  lobj_neighbour_scan(ctx, SET, 1.0f);
  EXPECT_TRUE(posted().empty());
  EXPECT_EQ(get_u32(SET + BSET_SIDE_FLAGS), 0u);
}

// Without the game's interval every call scans: the flags follow the neighbour frame by frame,
// the random generator is still drawn once per scan, and the missing interval is said once.
TEST_F(LobjBehaviourScan, WithoutTheGameIntervalEveryFrameScans) {
  struct Frame {
    f32 x, y;
    std::vector<u32> codes;
  };
  const Frame frames[] = {
      {1.0f, 0.0f, {269, 271}},
      {-1.0f, 0.0f, {270, 271}},
      {9.0f, 9.0f, {}},
      {0.0f, 1.0f, {270, 272}},
  };
  testing::internal::CaptureStderr();
  for (const Frame& f : frames) {
    ops.clear();
    place(OBJ2, f.x, f.y, 0.0f);
    bodies({OBJ, OBJ2});
    const u32 seed = get_u32(RNG_SEED);
    lobj_neighbour_scan(ctx, SET, 1.0f / 60.0f);
    EXPECT_EQ(posted(), f.codes) << f.x << "," << f.y;
    EXPECT_EQ(get_u32(SET + BSET_SCAN_TIMER), 0u);
    EXPECT_NE(get_u32(RNG_SEED), seed) << "one random number per scan";
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "[lobj] neighbour scan interval not located: neighbours are scanned every frame\n");
}

class LobjBehaviourProbe : public LobjBehaviourTest {
 protected:
  void SetUp() override {
    LobjBehaviourTest::SetUp();
    put_u32(SET + BSET_RECORDS, BLOCK);
    for (u32 i = 0; i < 4; ++i) put_u32(BLOCK + 4 * i, RECORDS + 0x100 * i);
    put_f32(DEF + 156, 4.0f);
    put_f32(DEF + 160, 9.0f);
  }
};

// The game's table of handler objects is not located, and without the configuration's probe
// handlers an enabled behaviour runs nothing (no operation of any object is called but the
// model's state query), which is said once; the model's state 15 still posts 244.
TEST_F(LobjBehaviourProbe, EnabledBehavioursRunNoHandlerWithoutTheTableAndModelStatePosts244) {
  testing::internal::CaptureStderr();
  for (u32 mask : {0u, 0x5u, 0xfu, 0x8u}) {
    ops.clear();
    put_u32(SET + BSET_ENABLE, mask);
    answers[{MODEL, LO_MODEL_SLOT_MODE}] = mask == 0x5 ? LO_MODE_MOVING : 3;
    lobj_behaviours_run(ctx, SET);
    ASSERT_EQ(ops.size(), mask == 0x5 ? 2u : 1u) << mask;
    EXPECT_EQ(ops[0].object, MODEL);
    EXPECT_EQ(ops[0].slot, LO_MODEL_SLOT_MODE);
    EXPECT_EQ(posted(), mask == 0x5 ? std::vector<u32>{244} : std::vector<u32>{}) << mask;
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(get_u32(RECORDS + 0x100 * i + BREC_WORD80), 0u) << "not probed";
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[lobj] perception probe handler 0 not configured (variable perception_probe_0): behaviours 5 of "
            "00710000 run nothing\n");
}

// ---- the probe handlers the configuration gives ----
//
// The run-time's handlers of the game's probe class built from the configuration file's
// variables. The class's table is planted as the executable holds it: its run slot a word of the
// large object's code that no registration knows (no document gives it), bound by the binding
// step; the slots the step does not call are left at 0. A world of one present item whose
// collision root holds one element, a segment 2 to the owner's side (the world's data, planted).
class LobjProbeConfigured : public LobjBehaviourProbe, protected test::EngineConfig {
 protected:
  static constexpr u32 WORLD = 0x760000, ROOT = 0x760400, TRI = 0x760600, ELEMENTS = 0x760800;
  static constexpr u32 ELEMENT = 0x760900, RUN_WORD = 0x17c1a0;
  void SetUp() override {
    LobjBehaviourProbe::SetUp();
    engine_config_start(ctx);
    bind_run(RUN_WORD);
    world_test::plant_one_triangle_world(WORLD, ROOT, TRI);
    put_u32(ROOT + CN_ELEM_BLOCK, ELEMENTS);
    put_words(ELEMENTS + CEB_COUNT, {1, ELEMENT});
    put_vec4(ELEMENT, {5, 18, 30, 0});
    put_vec4(ELEMENT + 16, {15, 18, 30, 0});
    place(OBJ, 10.0f, 20.0f, 30.0f);
  }
  void TearDown() override {
    engine_config_stop();
    LobjBehaviourProbe::TearDown();
  }
  // The probe class's run slot holding `word`, and the binding step run over it: what it said.
  std::string bind_run(u32 word) {
    put_u32(LOBJ_PROBE_CLASS + BHANDLER_SLOT_RUN, word);
    testing::internal::CaptureStderr();
    bind_tables({{0x100000, 0x300000}});
    return testing::internal::GetCapturedStderr();
  }
  // The configuration loaded; the handlers are built again at the next step.
  void configure(const std::string& text) {
    ASSERT_TRUE(load_engine_config(ctx, text));
    put_u32(owned::BEHAVIOUR_HANDLERS, 0);
    host::diag_limits_reset();
  }
  // One step of the behaviours of `mask`: what was said.
  std::string run(u32 mask) {
    ops.clear();
    put_u32(SET + BSET_ENABLE, mask);
    for (u32 i = 0; i < 4; ++i) put_u32(RECORDS + 0x100 * i + BREC_WORD80, 0);
    testing::internal::CaptureStderr();
    lobj_behaviours_run(ctx, SET);
    return testing::internal::GetCapturedStderr();
  }
  bool probed(u32 i) { return get_u32(RECORDS + 0x100 * i + BREC_WORD80) == 0xffffffffu; }
};

// Each configured handler probes with its flags and posts its own event code when the probe hits
// (233 when what it hit is flagged); an enabled index the configuration gives no handler runs
// nothing, said once.
TEST_F(LobjProbeConfigured, AProbeThatHitsPostsItsHandlersEventCode) {
  configure("perception_probe_0 (300 0 1 0)\nperception_probe_2 (301 0 1 1)\nperception_probe_3 (302 0 0 0)\n");
  EXPECT_EQ(run(0x5), "");
  EXPECT_TRUE(probed(0));
  EXPECT_TRUE(probed(2));
  EXPECT_EQ(posted(), (std::vector<u32>{300, 301}));
  EXPECT_EQ(get_u32(RECORDS + BREC_RESULT), ELEMENT);
  EXPECT_EQ(get_f32(RECORDS + 0x200 + BREC_RADIUS), 4.0f) << "the short probe's reach";
  // A flagged element: event 233 in place of the handler's.
  put_u32(ELEMENT + 32, 0x01000000);
  run(0x1);
  EXPECT_EQ(posted(), (std::vector<u32>{233}));
  put_u32(ELEMENT + 32, 0);
  // Out of reach of the short probe (4) but not of the long one (9).
  place(OBJ, 10.0f, 25.0f, 30.0f);
  run(0x5);
  EXPECT_EQ(posted(), (std::vector<u32>{300}));
  // Index 1 holds no handler: behaviours 1 and 2 run; 1 is said once.
  place(OBJ, 10.0f, 20.0f, 30.0f);
  EXPECT_EQ(run(0x6), "[lobj] perception probe handler 1 not configured (variable perception_probe_1): behaviours 2 "
                      "of 00710000 run nothing\n");
  EXPECT_FALSE(probed(1));
  EXPECT_EQ(posted(), (std::vector<u32>{301}));
  EXPECT_EQ(run(0x6), "");
  // The table and the handlers lie in the run-time's memory, the handlers of the game's class,
  // whose run operation is the word its table holds.
  EXPECT_EQ(get_u32(BHANDLERS_TABLE + 4), 0u);
  const u32 h = get_u32(BHANDLERS_TABLE);
  EXPECT_TRUE(owned::holds(h, BHANDLER_OBJECT_BYTES));
  EXPECT_EQ(get_u32(h), LOBJ_PROBE_CLASS);
  EXPECT_EQ(get_u32(h + BPROBE_EVENT), 300u);
  EXPECT_EQ(get_u8(h + BPROBE_NO_OFFSET), 1u);
  const char* name = nullptr;
  EXPECT_NE(guest_bound_find(RUN_WORD, &name), nullptr);
  EXPECT_STREQ(name, "behaviour_probe_run");
}

// Where the class's run slot reaches no translated function (0, or a word outside the code,
// which binds nothing) no handler is built, configured or not: an enabled behaviour probes
// nothing and posts nothing, and one line names the class and the word; the model's state 15
// still posts 244. An index the configuration leaves out is still said as such.
TEST_F(LobjProbeConfigured, WithoutTheClasssRunOperationNoHandlerIsBuilt) {
  struct Case {
    u32 word;
    const char* bound;
  } cases[] = {
      {0, "[bind] behaviour_probe_run: slot +8 of table 0x00393ea8 holds 0: not bound\n"},
      {0x350000, "[bind] behaviour_probe_run: slot +8 of table 0x00393ea8 holds 0x00350000, outside the "
                 "executable's code: not bound\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.word);
    EXPECT_NE(bind_run(k.word).find(k.bound), std::string::npos);
    configure("perception_probe_0 (300 0 1 0)\nperception_probe_2 (301 0 1 1)\n");
    answers[{MODEL, LO_MODEL_SLOT_MODE}] = LO_MODE_MOVING;
    char line[200];
    std::snprintf(line, sizeof line,
                  "[lobj] perception probe handler 0 not built: the run operation of its class 00393ea8 (slot +8, "
                  "%08x) is no translated function: behaviours 5 of 00710000 run nothing\n",
                  k.word);
    EXPECT_EQ(run(0x5), line);
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(get_u32(BHANDLERS_TABLE + 4 * i), 0u) << i;
    EXPECT_FALSE(probed(0));
    EXPECT_FALSE(probed(2));
    EXPECT_EQ(posted(), (std::vector<u32>{244}));
    EXPECT_EQ(run(0x5), "") << "said once";
    configure("perception_probe_2 (301 0 1 1)\n");
    EXPECT_EQ(run(0x5), "[lobj] perception probe handler 0 not configured (variable perception_probe_0): behaviours 5 "
                        "of 00710000 run nothing\n");
  }
  // Bound again, the same configuration probes.
  bind_run(RUN_WORD);
  configure("perception_probe_0 (300 0 1 0)\n");
  EXPECT_EQ(run(0x1), "");
  EXPECT_TRUE(probed(0));
}

// A handler's values of another kind or count, or a flag that is neither 0 nor 1, refuse its
// variable whole with one line naming it: that behaviour runs nothing.
TEST_F(LobjProbeConfigured, HandlerValuesOfAnotherKindAreRefusedWithTheirLine) {
  struct Case {
    const char* value;
    const char* said;
  } cases[] = {
      {"(300 0 2 0)", "gives a flag that is neither 0 nor 1"},
      {"(300 -1 0 0)", "gives a flag that is neither 0 nor 1"},
      {"(300.5 0 1 0)", "gives a number with a decimal point as value 1 where an integer is read"},
      {"(300 0 1)", "gives 3 values where 4 are read"},
      {"(300 0 1 0 0)", "gives 5 values where 4 are read"},
      {"probe", "gives 1 value where 4 are read"},
      {"(300 0 1 probe)", "gives a text as value 4 where an integer is read"},
      {"(probe 0 1 0)", "mixes texts and numbers"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.value);
    configure(std::string("perception_probe_0 ") + k.value + "\n");
    EXPECT_EQ(run(0x1), std::string("[lobj] perception probe handler 0 refused (variable perception_probe_0 ") +
                            k.said + "): behaviours 1 of 00710000 run nothing\n");
    EXPECT_FALSE(probed(0));
    EXPECT_TRUE(posted().empty());
  }
}

TEST_F(LobjBehaviourProbe, ProbeRecordFromTheOwnerHeadingAndHandlerFlags) {
  const u32 h = HANDLERS + 0x40, r = RECORDS;
  place(OBJ, 10.0f, 20.0f, 30.0f);
  put_f32(OBJ + LO_ROTATION + 8, 0.0f);
  put_vec4(OBJ + LO_VELOCITY, {3.0f, 0.0f, 4.0f, 0.0f});
  struct Case {
    u8 along_velocity, no_offset, is_short;
    Vec4 end, direction;
    f32 radius, span;
  };
  const Case cases[] = {
      {0, 0, 0, {10, 19, 37, 1}, {0, -1, 0, 0}, 9.0f, 0.0f},
      {0, 0, 1, {10, 19, 31, 1}, {0, -1, 0, 0}, 4.0f, 0.0f},
      {0, 1, 0, {10, 20, 30, 1}, {0, -1, 0, 0}, 9.0f, 1.0f},
      {1, 0, 0, {10, 19, 37, 1}, {0.6f, 0, 0.8f, 0}, 4.0f, 0.0f},
  };
  for (const Case& k : cases) {
    put_u8(h + BPROBE_ALONG_VELOCITY, k.along_velocity);
    put_u8(h + BPROBE_NO_OFFSET, k.no_offset);
    put_u8(h + BPROBE_SHORT, k.is_short);
    put_u32(r + BREC_HIT, 1);
    put_u32(r + BREC_DIRECTION + 12, 0);
    behaviour_probe_run(ctx, h, OBJ, r);
    EXPECT_EQ(get_vec4(r + BREC_START), (Vec4{10, 20, 30, 1}));
    // The rotation's cosine is the game's polynomial: within 1e-5 of 1 at heading 0.
    for (u32 i = 0; i < 4; ++i) {
      EXPECT_NEAR(get_vec4(r + BREC_END)[i], k.end[i], 1e-4f);
      EXPECT_NEAR(get_vec4(r + BREC_DIRECTION)[i], k.direction[i], 1e-5f);
    }
    EXPECT_EQ(get_vec4(r + BREC_OFFSET), (Vec4{0, 0, 0, 1}));
    EXPECT_EQ(get_f32(r + BREC_RADIUS), k.radius);
    EXPECT_EQ(get_f32(r + BREC_SPAN), k.span);
    EXPECT_EQ(get_u32(r + BREC_MASK), 0u);
    EXPECT_EQ(get_u32(r + BREC_WORD80), 0xffffffffu);
    EXPECT_EQ(get_u32(r + BREC_HIT), 0u);  // no world: nothing hit, nothing posted
  }
  EXPECT_TRUE(posted().empty());
  // Without a definition the probe leaves the record alone.
  put_u32(OBJ + LO_DEFINITION, 0);
  put_u32(r + BREC_HIT, 7);
  behaviour_probe_run(ctx, h, OBJ, r);
  EXPECT_EQ(get_u32(r + BREC_HIT), 7u);
}

TEST_F(LobjBehaviourProbe, EntriesReachedThroughPs2Call) {
  struct Entry {
    u32 address;
    std::function<void(u32)> check;
  };
  const std::vector<Entry> entries = {
      {0x17c150, [&](u32 a) {
         for (u32 i = 0; i < 4; ++i) put_u32(RECORDS + 0x100 * i + BREC_HIT, 1);
         put_u32(BLOCK + 8, 0);  // a record whose allocation failed is passed over
         call(a, SET);
         for (u32 i : {0u, 1u, 3u}) EXPECT_EQ(get_u32(RECORDS + 0x100 * i + BREC_HIT), 0u);
         EXPECT_EQ(get_u32(RECORDS + 0x200 + BREC_HIT), 1u);
       }},
      {0x17be40, [&](u32 a) {
         // An object that holds no active player slot scans its neighbours too.
         put_u32(SET + BSET_ENABLE, 0);
         put_u8(SET + BSET_SIDE_FLAGS + 2, 1);
         put_f32(SET + BSET_SCAN_TIMER, 5.0f);
         ops.clear();
         call(a, SET, 1.0f);
         EXPECT_EQ(posted(), (std::vector<u32>{271}));
         EXPECT_EQ(get_f32(SET + BSET_SCAN_TIMER), 4.0f);
       }},
      {0x17bba0, [&](u32 a) {
         put_u32(OBJ + LO_COMPONENT, COMPONENT);
         put_words(OBJ + LO_SCRIPT_FLAGS_REQ, {0, 0xff});
         call(a, SET, 0.0f);
         EXPECT_EQ(get_u32(OBJ + LO_SCRIPT_FLAGS_REQ), 2u);
         EXPECT_EQ(get_u32(OBJ + LO_SCRIPT_FLAGS_DONE), 0xfeu);
       }},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.address);
    e.check(e.address);
  }
}

}  // namespace
}  // namespace lobj_test

namespace lobj_test {
namespace {

constexpr u32 PART = 0x72a000, PART_HELPER = 0x72b000, PART_NODE = 0x72b100, PART_LINK = 0x72b200;
constexpr u32 PART_SUB = 0x72c000, PART_COMP = 0x72c400, PART_VEC = 0x72c800;

// A shown part whose helper reaches a sub-object with a drawing component (key 2).
class LobjPartDraw : public LobjTest {
 protected:
  void SetUp() override {
    LobjTest::SetUp();
    plant();
  }
  void plant() {
    put_mat4(PART + LAP_DRAW_ITEM + 16, {});
    put_u8(PART + LAP_ON, 1);
    put_u32(PART + LAP_RESOURCE, 0x72d000);
    put_u32(PART + GOBJ_XFORM_HELPER, PART_HELPER);
    put_u32(PART_HELPER + 4, PART_NODE);
    put_u32(PART_NODE + XNODE_BINDINGS, PART_LINK);  // the node carries the link binding
    put_u32(PART_LINK + 4, PART_NODE);
    put_u32(PART_LINK + 8, PART_SUB);
    put_u32(PART_SUB + GOBJ_COMPONENTS, PART_COMP);
    put_u32(PART_COMP + CLINK_KEY, LAPDRAW_COMPONENT_KEY);
    put_vec4(PART_COMP + LAPDRAW_COLOUR, {0.25f, 0.5f, 0.75f, 9.0f});
    put_f32(PART_COMP + LAPDRAW_SCALE_A, 1.5f);
    put_f32(PART_COMP + LAPDRAW_SCALE_B, 3.0f);
    put_u8(PART_COMP + LAPDRAW_BYTES, 7);
    put_u8(PART_COMP + LAPDRAW_BYTES + 1, 9);
    put_mat4(PART + LO_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {4, 5, 6, 1}}});
    put_vec4(PART_VEC, {1, 2, 3, 1});
  }
  bool drawn() { return get_vec4(PART + LAP_DRAW_ITEM + 16 + 48) == Vec4{4, 5, 6, 1}; }
};

TEST_F(LobjPartDraw, CopiesTheComponentLookAndSubmitsAtItsMatrix) {
  call(0x17b0a0, PART, 3u, 0x11u, 0x22u, PART_VEC);
  const u32 item = PART + LAP_DRAW_ITEM;
  EXPECT_EQ(get_vec4(item + LAPDRAW_ITEM_COLOUR), (Vec4{0.25f, 0.5f, 0.75f, 1.0f}));
  EXPECT_EQ(get_f32(item + LAPDRAW_ITEM_SCALE), 4.5f);
  EXPECT_EQ(get_u8(item + LAPDRAW_ITEM_BYTES), 7);
  EXPECT_EQ(get_u8(item + LAPDRAW_ITEM_BYTES + 1), 9);
  EXPECT_TRUE(drawn());
  EXPECT_EQ(get_vec4(item + 128), (Vec4{1, 2, 3, 1}));
}

TEST_F(LobjPartDraw, NothingWithoutShowResourceHelperOrComponent) {
  const std::vector<std::function<void()>> breaks = {
      [] {},  // reference: drawn
      [&] { put_u8(PART + LAP_ON, 0); },
      [&] { put_u32(PART + LAP_RESOURCE, 0); },
      [&] { put_u32(PART + GOBJ_XFORM_HELPER, 0); },
      [&] { put_u32(PART_COMP + CLINK_KEY, 5); },
  };
  for (size_t i = 0; i < breaks.size(); ++i) {
    plant();
    breaks[i]();
    lobj_part_draw(ctx, PART, 3, 0, 0, PART_VEC);
    EXPECT_EQ(drawn(), i == 0) << i;
  }
}

}  // namespace
}  // namespace lobj_test
