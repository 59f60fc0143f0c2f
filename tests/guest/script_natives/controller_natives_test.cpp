#include "guest/startup/startup.h"
#include "tests/guest/script_natives/natives_fixture.h"

namespace natives_test {
namespace controller_natives_test {

const std::vector<NativeRow> NATIVES = {
    {0x3710c0, 0x1a3350, "NodeA", 4, 0},         {0x3710e0, 0x1a33c0, "NodeB", 10, 0},
    {0x371100, 0x1a3440, "NodeC", 5, 0},         {0x371120, 0x1a34f0, "Clear", 1, 0},
    {0x371138, 0x1a3530, "SwitchBlend", 8, 0},   {0x371148, 0x1a3610, "HistoryPush", 0, 0},
    {0x371160, 0x1a3640, "SwitchTo", 1, 0},      {0x371180, 0x1a36c0, "GlobalFloat", 1, 0},
    {0x3711a0, 0x1a37f0, "TargetAdd", 7, 0},     {0x3711c0, 0x1a3850, "TargetAddParam", 8, 0},
    {0x3711e0, 0x1a38b0, "TargetRelease", 1, 0}, {0x371200, 0x1a38f0, "TargetFocus", 7, 0},
    {0x371220, 0x1a3a10, "SetFlag", 1, 0},       {0x371240, 0x1a3a40, "ToggleFlag", 0, 0},
    {0x371260, 0x1a3a70, "SetMode", 1, 0},
};
constexpr u32 OBJSLOT_GET = 0x146850, SET = 0x7a0000;
constexpr u32 GLOBAL_FLOAT = 0x1468b0, TARGET_ADD = 0x14c020, TARGET_FOCUS = 0x14c170;
constexpr u32 TARGET_RELEASE = 0x14c220, SWITCH_TO = 0x14c560, SWITCH_BLEND = 0x14c790;
constexpr u32 SET_MODE = 0x14c9a0, HISTORY_PUSH = 0x14ca50, SWITCH_AUTO = 0x14ca60;
constexpr u32 LIST_CLEAR = 0x14cc20, NODE_A = 0x14e430, NODE_B = 0x14e760, NODE_C = 0x14eaf0;
constexpr u32 PAD_PORTS = 0x3cfd00, WORLD = 0x7b8000;

class ControllerNatives : public NativesTest {
 protected:
  void SetUp() override {
    NativesTest::SetUp();
    setup(NATIVES, 0x1a3ac0);
    stub(OBJSLOT_GET, [](GuestContext&) { return SET; });
    for (u32 a :
         {GLOBAL_FLOAT, TARGET_ADD, TARGET_FOCUS, TARGET_RELEASE, SWITCH_TO, SWITCH_BLEND, SET_MODE,
          HISTORY_PUSH, SWITCH_AUTO, LIST_CLEAR, NODE_A, NODE_B, NODE_C})
      stub(a);
    put_f32(SET + 3748, 6.5f);
    make(1, LARGE);
    put_u32(obj(1) + 476, 0x7b0000);
    put_f32(0x7b0000 + 164, 5.0f);
    put_f32(0x7b0000 + 168, 3.0f);
    put_f32(0x7b0000 + 172, 1.75f);
    put_u32(obj(1) + 36, 12);
    put_u32(obj(1) + 208, 0x7c8000);
    // a loaded world whose item 12 has the item mask 0x1234
    put_u32(WORLD_STATE + WS_DATA, WORLD);
    put_u32(WORLD + WD_ITEMS, WORLD + 0x100);
    put_u32(WORLD + 0x100 + 4 * 12, WORLD + 0x200);
    put_string(WORLD + 0x200, "zone");
    put_u32(WORLD + 0x200 + WI_WANTED, 0x1234);
  }
};

TEST_F(ControllerNatives, RegistrationBindsEveryNative) { expect_bound(); }

TEST_F(ControllerNatives, NodesGoToTheSet) {
  run("NodeA", {none_ref(), F(1), F(2), F(3)});
  auto a = calls_to(NODE_A);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].a[0], SET);
  EXPECT_EQ((std::vector<f32>{a[0].f[0], a[0].f[1], a[0].f[2], a[0].f[3]}),
            (std::vector<f32>{1, 2, 3, 6.5f}));
  run("NodeB", {none_ref(), F(1), F(2), F(3), F(4), F(5), F(7), F(8), F(9), F(6)});
  auto b = calls_to(NODE_B);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(get_vec4(b[0].a[1])[2], 9.0f);
  EXPECT_EQ(b[0].f[3], 4.0f);
  run("NodeC", {ref(2), F(1), F(2), F(3), F(4)});  // not a large object: nothing
  EXPECT_TRUE(calls_to(NODE_C).empty());
  run("NodeC", {ref(1), F(1), F(2), F(3), F(4)});
  EXPECT_EQ(calls_to(NODE_C).size(), 1u);
  run("Clear", {none_ref()});
  run("Clear", {ref(2)});
  EXPECT_EQ(calls_to(LIST_CLEAR).size(), 1u);
  run("HistoryPush", {});
  EXPECT_EQ(calls_to(HISTORY_PUSH).size(), 1u);
}

TEST_F(ControllerNatives, SwitchingSetsTheItemNumber) {
  put_u32(SET + 3744, 99);
  run("SwitchBlend", {none_ref(), 1, F(0.5f), 2, F(0.25f), 3, F(0.125f), u32(-1)});
  auto autos = calls_to(SWITCH_AUTO);
  ASSERT_EQ(autos.size(), 1u);
  EXPECT_EQ((std::vector<u32>{autos[0].a[1], autos[0].a[2], autos[0].a[3], autos[0].a[4]}),
            (std::vector<u32>{1, 2, 3, 0xffffffff}));
  EXPECT_EQ(autos[0].f[2], 0.125f);
  EXPECT_EQ(get_u32(SET + 3744), 99u);
  run("SwitchBlend", {ref(1), 1, F(0.5f), 2, F(0.25f), 3, F(0.125f), 7});
  auto blends = calls_to(SWITCH_BLEND);
  ASSERT_EQ(blends.size(), 1u);
  EXPECT_EQ(blends[0].a[1], 0x7c8000u);
  EXPECT_EQ(blends[0].a[5], 7u);
  EXPECT_EQ(get_u32(SET + 3744), 7u);
  // the item is logged and selected in the world driver, waiting for it: the driver's pending
  // set is the item's wanted set, so the selection applies it at once, blocking
  using namespace guest;
  put_u32(WORLD_STREAM + WSTR_MODE, u32(WSTR_MODE_PENDING));
  put_u32(WORLD_STREAM + WSTR_PENDING, 0x1234);
  put_u32(WORLD_STREAM + WSTR_RESIDENT_COUNT, 1);
  put_u32(WORLD_STREAM + WSTR_CURRENT, 77);
  run("SwitchTo", {none_ref()});
  EXPECT_EQ(get_u32(WORLD_STREAM + WSTR_CURRENT), 77u);
  run("SwitchTo", {ref(1)});
  EXPECT_EQ((std::vector<u32>{get_u32(WORLD_STREAM + WSTR_CURRENT),
                              get_u8(WORLD_STREAM + WSTR_BLOCKING),
                              get_u32(WORLD_STREAM + WSTR_MODE)}),
            (std::vector<u32>{12, 1, u32(WSTR_MODE_IDLE)}));
  EXPECT_EQ(calls_to(SWITCH_TO)[0].a[1], 0x7c8000u);
  EXPECT_EQ(get_u32(SET + 3744), 12u);
  run("GlobalFloat", {F(2.5f)});
  EXPECT_EQ(calls_to(GLOBAL_FLOAT)[0].f[0], 2.5f);
}

TEST_F(ControllerNatives, TargetsTakeTheirSizeFromTheDefinition) {
  run("TargetAdd", {ref(1), 0, F(9), F(9), F(1), F(2), F(3)});
  run("TargetAddParam", {ref(1), 1, F(9), F(8), F(1), F(2), F(3), 4});
  run("TargetAdd", {none_ref(), 0, F(9), F(9), F(1), F(2), F(3)});
  auto adds = calls_to(TARGET_ADD);
  ASSERT_EQ(adds.size(), 2u);
  EXPECT_EQ(adds[0].a[1], obj(1));
  EXPECT_EQ(adds[0].a[3], 1u);
  EXPECT_EQ(adds[0].f[0], 1.5f);
  EXPECT_EQ(adds[0].f[1], 2.5f);
  EXPECT_EQ(adds[1].a[3], 4u);
  EXPECT_EQ(adds[1].f[0], 9.0f);  // kept
  EXPECT_EQ(adds[1].f[1], 8.0f);
  // the focus form replaces the offset by the definition's height
  seen.clear();
  std::vector<f32> offset;
  on_call(TARGET_ADD, [&](GuestContext& c) {
    for (u32 k = 0; k < 16; k += 4) offset.push_back(get_f32(reg_u32(c, R_A2) + k));
  });
  run("TargetFocus", {ref(1), 0, F(9), F(9), F(1), F(2), F(3)});
  EXPECT_EQ(offset, (std::vector<f32>{0, 0, 1.75f, 0}));
  EXPECT_EQ(calls_to(TARGET_FOCUS)[0].a[1], obj(1));
  run("TargetRelease", {none_ref()});
  run("TargetRelease", {ref(2)});
  EXPECT_EQ(calls_to(TARGET_RELEASE).size(), 1u);
}

TEST_F(ControllerNatives, FlagModeAndHostCallbacks) {
  run("SetFlag", {5});
  EXPECT_EQ(get_u8(SET + 3804), 1u);
  for (u8 before : {0, 1, 2}) {
    put_u8(SET + 3804, before);
    run("ToggleFlag", {});
    EXPECT_EQ(get_u8(SET + 3804), before == 0 ? 1u : 0u);
  }
  // the pad device (its table: no valid port) and a port record to reset
  put_u32(guest::PAD_DEVICE_ADDRESS, OBJ_VTABLE);
  put_u8(PAD_PORTS + 5, 0x55);  // the pad ports are reset even for a null object
  run("SetMode", {none_ref()});
  EXPECT_EQ(get_u8(PAD_PORTS + 5), 0u);
  EXPECT_TRUE(calls_to(SET_MODE).empty());
  run("SetMode", {ref(2)});
  EXPECT_EQ(calls_to(SET_MODE)[0].a[1], obj(2));
}

// The helper the target natives share, and the script host's two callbacks, called directly.
TEST_F(ControllerNatives, SizedTargetAndHostCallbacksByAddress) {
  const u32 offset = 0x7e0000;
  call<void>(0x1a36f0, obj(1), 0u, offset, 5u, 9.0f, 9.0f);
  call<void>(0x1a36f0, obj(2), 0u, offset, 6u, 7.0f, 8.0f);
  call<void>(0x1a36f0, 0u, 0u, offset, 7u, 7.0f, 8.0f);
  auto adds = calls_to(TARGET_ADD);
  ASSERT_EQ(adds.size(), 2u);
  EXPECT_EQ((std::vector<u32>{adds[0].a[0], adds[0].a[1], adds[0].a[2], adds[0].a[3]}),
            (std::vector<u32>{SET, obj(1), offset, 5}));
  EXPECT_EQ((std::vector<f32>{adds[0].f[0], adds[0].f[1]}), (std::vector<f32>{1.5f, 2.5f}));
  EXPECT_EQ((std::vector<f32>{adds[1].f[0], adds[1].f[1]}), (std::vector<f32>{7.0f, 8.0f}));

  // resolving a key creates the object of the class table's entry with that hash
  constexpr u32 CASE = 0x1a2400;
  put_words(startup::CLASS_CREATE_TABLE, {0, 0xabc, 1});
  put_u32(startup::CLASS_CREATE_JUMP_TABLE + 4, CASE);
  u32 hash = 0;
  on_call(CASE, [&](GuestContext& c) {
    hash = reg_u32(c, R_A0);
    reg_set_u32(c, R_V0, obj(3));
  });
  EXPECT_EQ(call<u32>(0x1a3330, 0xabcu), obj(3));
  EXPECT_EQ(hash, 0xabcu);
  EXPECT_EQ(call<u32>(0x1a3330, 0xdefu), 0u);

  // a bound object joins the front of the object list and is told so
  put_u32(startup::G_OBJLIST_HEAD, obj(2));
  ops.clear();
  call<void>(0x1a3340, obj(1));
  EXPECT_EQ(get_u32(startup::G_OBJLIST_HEAD), obj(1));
  EXPECT_EQ(get_u32(obj(1)), obj(2));
  EXPECT_EQ(get_u32(obj(2) + 4), obj(1));
  ASSERT_EQ(ops_at(36).size(), 1u);
  EXPECT_EQ(ops_at(36)[0].object, obj(1));
}

}  // namespace controller_natives_test
}  // namespace natives_test
