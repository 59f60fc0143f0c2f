#include "guest/game_state/game_state.h"
#include "guest/math/math_approx.h"
#include "tests/guest/script_natives/natives_fixture.h"

namespace natives_test {
namespace spawn_natives_test {

const std::vector<NativeRow> MODULE_G = {
    {0x3720f0, 0x1a8680, "Submit", 6, 0},      {0x372110, 0x1a86e0, "Mark", 1, 0},
    {0x372130, 0x1a8710, "TabCreate", 1, 1},   {0x372150, 0x1a8740, "TabPlace", 8, 0},
    {0x372180, 0x1a87a0, "TabCommand", 2, 0},  {0x3721a0, 0x1a87d0, "TabFlag", 2, 0},
    {0x3721c0, 0x1a8800, "Notify", 1, 0},      {0x3721f0, 0x1a88e0, "SpawnOwned", 17, 1},
    {0x372210, 0x1a8ac0, "Spawn", 19, 1},      {0x372230, 0x1a8ca0, "ChPlay", 4, 0},
    {0x372250, 0x1a8cf0, "ChNext", 2, 0},      {0x372270, 0x1a8d20, "ChQueue", 2, 0},
    {0x372280, 0x1a8da0, "ResFlag", 2, 0},     {0x3722a0, 0x1a8df0, "ResWord", 2, 0},
    {0x3722c0, 0x1a8e80, "Nearest", 7, 1},     {0x3722e0, 0x1a8ff0, "Cone", 7, 1},
    {0x372300, 0x1a9380, "OffsetPoint", 2, 3}, {0x372320, 0x1a9470, "TargetDist", 4, 1},
    {0x372340, 0x1a96c0, "BoxOpen", 7, 0},     {0x372360, 0x1a9760, "PadNoop", 1, 0},
    {0x372380, 0x1a8e40, "State7", 2, 0},      {0x372390, 0x1a9550, "Cmp208", 3, 1},
    {0x3723b0, 0x1a9610, "Cmp208Pair", 3, 1},  {0x3723d0, 0x1a97e0, "CmpStb1", 3, 1},
    {0x3723f0, 0x1a97b0, "BoxClose", 0, 0},    {0x372410, 0x1a98c0, "ProfileW48", 1, 0},
};
constexpr u32 TAB_CREATE = 0x15b5b0, TAB_PLACE = 0x15ba50;
constexpr u32 TAB_COMMAND = 0x15bb40, TAB_FLAG = 0x15bbf0, KOBJ = 0x188b20;
constexpr u32 GET_PAIR = 0x190f30, CH_QUEUE = 0x267420, CH_PLAY = 0x2674c0, CH_NEXT = 0x267600;
constexpr u32 WIDGET_CLOSE = 0x1e62f0, WIDGET_ANCHOR = 0x2cb190;
constexpr u32 IS_ALIVE = 0x174890;

class SpawnNatives : public NativesTest {
 protected:
  void SetUp() override {
    NativesTest::SetUp();
    setup(MODULE_G, 0x1a9900);
    for (u32 a : {TAB_PLACE, TAB_COMMAND, TAB_FLAG, CH_QUEUE, CH_PLAY, CH_NEXT,
                  WIDGET_CLOSE, WIDGET_ANCHOR})
      stub(a);
    stub(TAB_CREATE, [](GuestContext&) { return 44u; });
    stub(KOBJ, [](GuestContext&) { return 0x7d0000u; });
    stub(IS_ALIVE, [](GuestContext&) { return 1u; });
    body_scans(found, [this](u32 q) { masks.push_back(get_u32(q + 52)); });
    for (u32 i = 0; i < 4; ++i) {  // every object has a key-12 component
      put_u32(obj(i) + 0x600 + 20, 12);
      put_u32(obj(i) + 160, obj(i) + 0x600);
    }
  }
  std::vector<u32> found, masks;
};

TEST_F(SpawnNatives, RegistrationAndForwarders) {
  expect_bound();
  EXPECT_EQ(run1("TabCreate", {7}), 44u);
  EXPECT_EQ(calls_to(TAB_CREATE)[0].a[0], 7u);
  run("TabPlace", {1, 2, F(1), F(2), F(3), F(4), F(5), F(6)});
  EXPECT_EQ(get_vec4(calls_to(TAB_PLACE)[0].a[3])[2], 6.0f);
  run("TabCommand", {1, 9});
  run("TabFlag", {1, 5});
  EXPECT_EQ(calls_to(TAB_FLAG)[0].a[1], 1u);
  run("ChPlay", {2, F(0.5f), F(1.5f), 3});
  const auto play = calls_to(CH_PLAY);
  EXPECT_EQ((std::vector<u32>{play[0].a[0], play[0].a[1]}), (std::vector<u32>{2, 3}));
  EXPECT_EQ(play[0].f[1], 1.5f);
  run("ChNext", {2, 4});
  EXPECT_EQ(calls_to(CH_NEXT)[0].a[1], 4u);
  run("ChQueue", {2, 8});  // no keyed track table: logged, nothing queued
  EXPECT_TRUE(calls_to(CH_QUEUE).empty());
  keyed_record(3, 27, 8, {{10000, 0x7d3000}});
  run("ChQueue", {2, 8});
  EXPECT_EQ(calls_to(CH_QUEUE)[0].a[1], 0x7d3000u);
  // the attempt result of the profile's current entry
  put_u32(guest::PROFILE_RECORD + guest::PRF_CURRENT, 3);
  run("ProfileW48", {5});
  EXPECT_EQ(get_u32(guest::PROFILE_RECORD + guest::PRF_ENTRIES + 3 * guest::PEN_BYTES +
                    guest::PEN_RESULT),
            5u);
}

TEST_F(SpawnNatives, ComparesByOperatorCode) {
  put_u32(obj(1) + 208, 5);
  put_u32(obj(2) + 208, 7);
  struct Case {
    s32 op;
    u32 lt, eq;
  } cases[] = {{0, 1, 0}, {1, 1, 1}, {2, 0, 1}, {3, 0, 1}, {4, 0, 0}, {5, 0, 0}};
  for (const Case& k : cases) {
    EXPECT_EQ(run1("Cmp208", {ref(1), 7, u32(k.op)}), k.lt) << k.op;
    EXPECT_EQ(run1("Cmp208", {ref(1), 5, u32(k.op)}), k.eq) << k.op;
    EXPECT_EQ(run1("Cmp208Pair", {ref(1), ref(2), u32(k.op)}), k.lt) << k.op;
  }
  on_call(GET_PAIR, [](GuestContext& c) {
    mem_store32(reg_u32(c, R_A1), 99);
    mem_store32(reg_u32(c, R_A2), 5);
  });
  EXPECT_EQ(run1("CmpStb1", {ref(1), 2, 5}), 1u);  // the operator second, the counter compared
  EXPECT_EQ(run1("CmpStb1", {ref(1), 4, 5}), 0u);
}

TEST_F(SpawnNatives, NearestBodyInASphere) {
  put_vec4(obj(1) + 112, {3, 0, 0, 1});
  put_vec4(obj(2) + 112, {0, 3, 0, 1});  // the same distance, collected later
  put_vec4(obj(3) + 112, {0, 0, 5, 1});  // exactly at the radius
  EXPECT_EQ(run1("Nearest", {F(0), F(0), F(0), F(5), 0, 0, 0}), 0u);
  EXPECT_TRUE(masks.empty());  // no mask: no scan
  found = {obj(3), obj(1), obj(2)};
  EXPECT_EQ(run1("Nearest", {F(0), F(0), F(0), F(5), 1, 0, 1}), ref(1));
  EXPECT_EQ(masks.back(), 5u);
  put_u32(obj(1) + 160, 0);  // no key-12 component: not taken
  EXPECT_EQ(run1("Nearest", {F(0), F(0), F(0), F(5), 0, 1, 0}), ref(2));
  found = {obj(3)};
  EXPECT_EQ(run1("Nearest", {F(0), F(0), F(0), F(5), 1, 1, 1}), 0u);
}

TEST_F(SpawnNatives, NearestBodyInAViewCone) {
  put_vec4(obj(0) + 112, {0, 0, 0, 1});
  put_vec4(obj(0) + 64, {0, 1, 0, 0});  // facing +y without an aim object
  put_vec4(obj(1) + 112, {0, 4, 0, 1});
  put_vec4(obj(2) + 112, {2, 0, 0, 1});  // square to the facing
  put_vec4(obj(3) + 112, {1, 3, 0, 1});
  found = {obj(2), obj(1), obj(3)};
  EXPECT_EQ(run1("Cone", {ref(0), none_ref(), F(10), 90, 1, 0, 0}), ref(3));
  EXPECT_EQ(run1("Cone", {ref(0), none_ref(), F(10), 360, 1, 0, 0}), ref(2));  // no cone test
  EXPECT_EQ(run1("Cone", {ref(0), ref(2), F(10), 10, 1, 0, 0}), ref(2));       // aimed at obj 2
  EXPECT_EQ(run1("Cone", {ref(0), none_ref(), F(10), 0, 1, 0, 0}), ref(1));    // straight ahead
  const f32 c90 = guest::math_sin_approx(45.0f * 0.017453292f + guest::MATH_HALF_PI);
  EXPECT_NEAR(c90, 0.70723f, 1e-5f);
}

TEST_F(SpawnNatives, TargetPointAndDistance) {
  make(1, LARGE);
  put_vec4(obj(1) + 112, {10, 0, 0, 1});
  EXPECT_EQ(run("OffsetPoint", {ref(1), F(2)}, 3), (std::vector<u32>{F(10), F(0), F(0)}));
  EXPECT_EQ(run("OffsetPoint", {ref(2), F(2)}, 3), (std::vector<u32>{0, 0, 0}));
  EXPECT_EQ(run1("TargetDist", {ref(1), F(0), F(0), F(0)}), F(0.0f));
  answers[{obj(1), 196}] = obj(2);
  put_vec4(obj(2) + 112, {4, 0, 0, 1});
  EXPECT_EQ(run("OffsetPoint", {ref(1), F(2)}, 3), (std::vector<u32>{F(6), F(0), F(0)}));
  EXPECT_EQ(run1("TargetDist", {ref(1), F(4), F(3), F(0)}), F(3.0f));
}

TEST_F(SpawnNatives, SpawnsBuildThePlacementAndKeys) {
  std::vector<test::Mat4> placements;
  on_call(KOBJ, [&](GuestContext& c) {
    placements.push_back(get_mat4(reg_u32(c, R_A1)));
    seen.push_back({KOBJ,
                    {reg_u32(c, R_A0), reg_u32(c, R_A1), reg_u32(c, R_A2), reg_u32(c, R_A3),
                     reg_u32(c, R_T0), reg_u32(c, R_T1), reg_u32(c, R_T2), reg_u32(c, R_T3)},
                    {c.fpr[12].f, c.fpr[13].f, c.fpr[14].f, c.fpr[15].f}});
    reg_set_u32(c, R_V0, 0x7d0000);
  });
  keyed_record(3, 5, 77, {{2, 0x55}});
  EXPECT_EQ(run1("SpawnOwned", {ref(1), 9, ref(2), F(1), F(2), F(3), F(0), F(0), F(0), F(0.5f),
                                F(0.25f), 4, 1, 77, F(7), F(8), F(9)}),
            0x7d0000u);
  ASSERT_EQ(placements.size(), 1u);
  EXPECT_EQ(placements[0][3], (test::Vec4{1, 2, 3, 1}));
  const auto k = calls_to(KOBJ)[0];
  EXPECT_EQ(k.a[0], obj(1));
  EXPECT_EQ(k.a[2], obj(2));
  EXPECT_EQ(k.a[4], 0u);  // not of the counter family: t0 = 0
  EXPECT_EQ(k.a[5], 0xffffffffu);
  EXPECT_EQ(k.a[6], 4u);
  EXPECT_EQ(k.a[7], 0x55u);  // the extra key's value
  EXPECT_EQ((std::vector<f32>{k.f[0], k.f[1], k.f[2], k.f[3]}),
            (std::vector<f32>{1, 0.5f, 0.25f, 7}));
  // without the extra flag the last floats are 0; the keyed record's 2000 stands in for 2002
  keyed_record(3, 11, 12, {{2000, 0x66}});
  seen.clear();
  run1("Spawn", {ref(1), 9, 11, 12, ref(2), F(0), F(0), F(0), F(0), F(0), F(0), F(0.5f), F(0.25f),
                 4, 0, 77, F(7), F(8), F(9)});
  EXPECT_EQ(calls_to(KOBJ)[0].a[4], 0x66u);
  EXPECT_EQ(calls_to(KOBJ)[0].a[7], 0u);
  EXPECT_EQ(calls_to(KOBJ)[0].f[3], 0.0f);
}

TEST_F(SpawnNatives, RequestsScreenAndPlayers) {
  // the request manager copies the record into its first slot's run (+8 onward)
  put_u32(0x5221a0 + 48, 0x7d4000);
  run("Submit", {7, ref(1), 0, ref(2), 0, ref(3)});
  std::vector<u32> record;
  for (u32 k = 0; k < 24; k += 4) record.push_back(get_u32(0x7d4008 + k));
  EXPECT_EQ(record,
            (std::vector<u32>{7, img.instances[1], 0, img.instances[2], 0, img.instances[3]}));
  // marking an instance releases the running routine it owns (the second of two)
  put_u32(0x5221a0 + 40, 2);
  put_u32(0x5221a0 + 52, 0x7d5000);
  put_u32(0x7d5000 + 12, img.instances[2]);
  put_u8(0x7d4000 + 192, 0);
  put_u8(0x7d5000 + 192, 0);
  run("Mark", {ref(3)});
  EXPECT_EQ(get_u8(0x7d5000 + 192), 0u);
  run("Mark", {ref(2)});
  EXPECT_EQ(get_u8(0x7d4000 + 192), 0u);
  EXPECT_EQ(get_u8(0x7d5000 + 192), 1u);
  // the message box: nothing without a game screen
  run("BoxOpen", {ref(1), 3, 4, 5, F(1), F(2), 1});
  run("BoxClose", {});
  EXPECT_TRUE(calls_to(WIDGET_ANCHOR).empty());
  EXPECT_TRUE(calls_to(WIDGET_CLOSE).empty());
  run("PadNoop", {1});
  // state 7: the two instance pointers as one 8-byte value
  run("State7", {ref(1), ref(2)});
  EXPECT_EQ(get_u32(0x399518), img.instances[1]);
  EXPECT_EQ(get_u32(0x39951c), img.instances[2]);
  EXPECT_EQ(get_u8(0x399514), 1u);
  // players: the object's +60, then list 1 of every live, active controlled object
  make(2, CONTROLLED);
  answers[{obj(2), 68}] = 1;
  put_words(0x3ac9b0, {0, obj(2), 0, 1, 1, obj(3), 0, 1});
  put_u32(0x399860, 2);
  put_u32(obj(2) + CO_CAND_LIST1, 0);
  cand_list_push(ctx, obj(2) + CO_CAND_LIST1, obj(0), 0);
  run("Notify", {obj(1)});
  EXPECT_EQ(ops_at(60)[0].object, obj(1));
  EXPECT_EQ(cand_list_index_of(ctx, obj(2) + CO_CAND_LIST1, obj(1)), 0) << "entered at the front of list 1";
  EXPECT_EQ(cand_list_index_of(ctx, obj(3) + CO_CAND_LIST1, obj(1)), -1) << "not a controlled object";
  run("Notify", {0});
  EXPECT_EQ(ops_at(60).size(), 1u);
}

}  // namespace spawn_natives_test
}  // namespace natives_test
