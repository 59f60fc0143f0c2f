#include "guest/paths/paths.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/startup/startup.h"
#include "runtime/host/diag.h"
#include "tests/guest/script_natives/natives_fixture.h"
#include "tests/support/low_memory.h"

namespace guest {
void ctrl_orbit_activate(GuestContext& c);  // the orbit class's activation (its table's +12)
}  // namespace guest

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
// The camera director's set.
constexpr u32 SET = 0x7a0000;
constexpr u32 PAD_PORTS = 0x3cfd00, WORLD = 0x7b8000, DEF = 0x7b0000;
// The orbit controller's activation, as its class table holds it.
constexpr u32 ORBIT_ACTIVATE = 0x14fae0;
// Words of each instance's data: a selector's controller reads its parameters and five target
// words there (the orbit class's from +60).
constexpr u32 INSTANCE_WORDS = 32;

class ControllerNatives : public NativesTest {
 protected:
  void SetUp() override {
    NativesTest::SetUp();
    setup(NATIVES, 0x1a3ac0, {}, INSTANCE_WORDS);
    // the set as the level's start builds it: the orbit class's table as the game holds it
    put_words(CTRL_ORBIT_TABLE, {0, 0, 0x150260, 0x14fae0, 0x14fb00, 0x150280, 0x14c780});
    put_f32(DISPLAY_ASPECT, 4.0f / 3.0f);
    ctrl_pool_reset(ctx);
    ctrl_set_construct(ctx, SET);
    put_u32(OBJSLOT_COUNT, 1);
    put_u32(OBJSLOT_ENTRY0, SET);
    // the selector's link-value operation, the one slot of its table its factories call: the
    // objects' stand-in
    put_u32(ST22_VTABLE + GOBJ_SLOT_SET_PROPERTY, FN_OPS + GOBJ_SLOT_SET_PROPERTY);
    on_call(ORBIT_ACTIVATE, [this](GuestContext& c) {
      activated.push_back(reg_u32(c, R_A0));
      ctrl_orbit_activate(c);
    });
    make(1, LARGE);
    put_u32(obj(1) + 476, DEF);
    put_f32(DEF + 164, 5.0f);
    put_f32(DEF + 168, 3.0f);
    put_f32(DEF + 172, 1.75f);
    put_u32(obj(1) + 36, 12);
    // a loaded world of 13 items whose item 12 has the item mask 0x1234
    put_u32(WORLD_STATE + WS_DATA, WORLD);
    put_u32(WORLD + WD_ITEM_COUNT, 13);
    put_u32(WORLD + WD_ITEMS, WORLD + 0x100);
    put_u32(WORLD + 0x100 + 4 * 12, WORLD + 0x200);
    put_string(WORLD + 0x200, "zone");
    put_u32(WORLD + 0x200 + WI_WANTED, 0x1234);
  }
  // The set's modifier nodes in list order.
  std::vector<u32> nodes() {
    std::vector<u32> out;
    for (u32 n = get_u32(SET + PCS_MODIFIERS); n != 0 && out.size() < 8;
         n = get_u32(n + CNODE_NEXT))
      out.push_back(n);
    return out;
  }
  u32 target(u32 field, u32 i) { return get_u32(SET + field + 4 * i); }
  f32 target_f(u32 field, u32 i) { return get_f32(SET + field + 4 * i); }
  // Object i becomes a controller selector as the level's load makes one (its constructor, then
  // its instance bound to it), on world item `item`; with `controller` it makes an orbit
  // controller over its instance's data through its factory: the controller it then holds.
  u32 selector(u32 i, u32 item, bool controller) {
    st22_ctor(ctx, obj(i));
    put_u32(obj(i) + SCRIPTABLE_INSTANCE, img.instances[i]);
    put_u32(obj(i) + 36, item);
    if (controller) st22_make_pctrl04(ctx, obj(i));
    ops.clear();
    return get_u32(obj(i) + ST22_CONTROLLER);
  }
  // The view's eye, as words.
  std::vector<u32> eye() {
    return {get_u32(SET + PCS_EYE), get_u32(SET + PCS_EYE + 4), get_u32(SET + PCS_EYE + 8)};
  }

  std::vector<u32> activated;  // the orbit controllers activated, in order
};

TEST_F(ControllerNatives, RegistrationBindsEveryNative) { expect_bound(); }

// The node natives put zoom, shake and dolly nodes into the set's modifier list; clear empties it.
TEST_F(ControllerNatives, NodesGoToTheSet) {
  put_f32(SET + PCS_FOV, 6.5f);
  run("NodeA", {none_ref(), F(1), F(2), F(3)});
  ASSERT_EQ(nodes().size(), 1u);
  const u32 zoom = nodes()[0];
  EXPECT_EQ(get_u32(zoom + CNODE_TABLE), CTRL_ZOOM_NODE_TABLE);
  EXPECT_EQ((std::vector<f32>{get_f32(zoom + ZNODE_GOAL), get_f32(zoom + ZNODE_DURATION),
                              get_f32(zoom + ZNODE_RATE), get_f32(zoom + ZNODE_START)}),
            (std::vector<f32>{1, 2, 3, 6.5f}));  // from the set's field of view
  run("NodeB", {none_ref(), F(1), F(2), F(3), F(4), F(5), F(7), F(8), F(9), F(6)});
  ASSERT_EQ(nodes().size(), 2u);
  u32 shake = 0;
  for (u32 n : nodes())
    if (get_u32(n + CNODE_TABLE) == CTRL_SHAKE_NODE_TABLE) shake = n;
  ASSERT_NE(shake, 0u);
  EXPECT_EQ(get_vec4(shake + SNODE_SOURCE)[2], 9.0f);
  EXPECT_EQ((std::vector<f32>{get_f32(shake + SNODE_AMPLITUDE), get_f32(shake + SNODE_DURATION),
                              get_f32(shake + SNODE_FREQUENCY), get_f32(shake + SNODE_RADIUS)}),
            (std::vector<f32>{1, 4, 5, 6}));
  run("NodeC", {ref(2), F(1), F(2), F(3), F(4)});  // not a large object: nothing
  EXPECT_EQ(nodes().size(), 2u);
  run("NodeC", {ref(1), F(1), F(2), F(3), F(4)});
  ASSERT_EQ(nodes().size(), 3u);
  u32 dolly = 0;
  for (u32 n : nodes())
    if (get_u32(n + CNODE_TABLE) == CTRL_DOLLY_NODE_TABLE) dolly = n;
  ASSERT_NE(dolly, 0u);
  EXPECT_EQ(get_f32(dolly + DNODE_OFFSET), -1.0f);
  EXPECT_EQ(get_f32(dolly + DNODE_SPEED_OUT), 4.0f);
  run("Clear", {none_ref()});
  EXPECT_EQ(nodes().size(), 3u);
  run("Clear", {ref(2)});
  EXPECT_TRUE(nodes().empty());
  EXPECT_EQ(get_u8(zoom + CNODE_IN_USE), 0u);  // back in the pool
}

// A script's switch to a selector that has made no controller yet (its controller word 0), at
// once or blended, switches nothing: the director keeps its controller, which is not told, and
// its view; nothing is called through 0; one line each.
TEST_F(ControllerNatives, ASwitchToAnObjectWithoutAControllerSwitchesNothing) {
  const u32 ctrl = selector(2, 12, true);
  ASSERT_NE(ctrl, 0u);
  ASSERT_EQ(selector(3, 5, false), 0u);
  run("SwitchTo", {ref(2)});
  ASSERT_EQ(get_u32(SET + PCS_ACTIVE), ctrl);
  const std::vector<u32> before = eye();
  activated.clear();
  testing::internal::CaptureStderr();
  run("SwitchTo", {ref(3)});
  run("SwitchBlend", {ref(3), 1, F(0.5f), 2, F(0.25f), 3, F(0.125f), u32(-1)});
  const std::string lines = testing::internal::GetCapturedStderr();
  EXPECT_EQ(get_u32(SET + PCS_ACTIVE), ctrl);
  EXPECT_EQ(get_u8(SET + PCS_FLAGS) & PCSF_TRANSITIONING, 0);
  EXPECT_EQ(eye(), before);
  EXPECT_TRUE(activated.empty()) << "no controller activated";
  EXPECT_TRUE(ops.empty()) << "nothing called through the objects' tables";
  EXPECT_EQ(lines,
            "[camera] a direct switch of the director at 0x007a0000 to no controller: nothing "
            "switched\n"
            "[camera] a blended switch of the director at 0x007a0000 to no controller: nothing "
            "switched\n");
}

// Only a controller selector holds a controller. An object of another class has none, whatever
// its word +208 holds (a large object's own field, a plain object's word: another selector's
// controller, words of no object, the address of a large object), and nothing is switched to it
// at once or blended: the director keeps its controller and view, no transition starts, nothing
// is read through the word, one line each. The rest of each switch is as for a selector of no
// controller: the blend's last integer and the object's world item become the director's.
TEST_F(ControllerNatives, AnObjectOfAnotherClassHoldsNoController) {
  const u32 ctrl = selector(2, 12, true);
  run("SwitchTo", {ref(2)});
  ASSERT_EQ(get_u32(SET + PCS_ACTIVE), ctrl);
  const std::vector<u32> before = eye();
  const u32 other_ctrl = selector(0, 0, true);
  ASSERT_NE(other_ctrl, 0u);
  struct Case {
    u32 object, descriptor, word;
  };
  const Case cases[] = {{3, SCRIPTABLE, other_ctrl}, {3, PLAIN, 0xbbbbbbbbu},
                        {3, SCRIPTABLE, 0x7fffffffu}, {3, SCRIPTABLE, 0x10u},
                        {3, SCRIPTABLE, obj(1)},      {1, LARGE, other_ctrl}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.object << " " << std::hex << k.word);
    make(k.object, k.descriptor);
    put_u32(obj(k.object) + 208, k.word);
    put_u32(obj(k.object) + 36, 12);
    put_u32(SET + PCS_WORLD_ITEM, 99);
    activated.clear();
    ops.clear();
    host::diag_limits_reset();  // each case's two lines
    testing::internal::CaptureStderr();
    run("SwitchTo", {ref(k.object)});
    EXPECT_EQ(get_u32(SET + PCS_WORLD_ITEM), 12u);
    run("SwitchBlend", {ref(k.object), 1, F(0.5f), 2, F(0.25f), 3, F(0.125f), 7});
    const std::string lines = testing::internal::GetCapturedStderr();
    EXPECT_EQ(get_u32(SET + PCS_ACTIVE), ctrl);
    EXPECT_EQ(get_u8(SET + PCS_FLAGS) & PCSF_TRANSITIONING, 0);
    EXPECT_EQ(get_u8(SET + PCS_PENDING), 0u);
    EXPECT_EQ(eye(), before);
    EXPECT_EQ(get_u32(SET + PCS_WORLD_ITEM), 7u);
    EXPECT_TRUE(activated.empty());
    EXPECT_TRUE(ops.empty());
    EXPECT_EQ(lines,
              "[camera] a direct switch of the director at 0x007a0000 to no controller: nothing "
              "switched\n"
              "[camera] a blended switch of the director at 0x007a0000 to no controller: nothing "
              "switched\n");
  }
}

// Switching: at once to an object's controller (its world item selected and kept in the set),
// blended to another, and back blended to the view saved by the history push.
TEST_F(ControllerNatives, SwitchingSetsTheItemNumber) {
  const u32 ctrl = selector(2, 12, true), ctrl2 = selector(3, 5, true);
  ASSERT_NE(ctrl, 0u);
  ASSERT_NE(ctrl2, 0u);
  ASSERT_NE(ctrl, ctrl2);
  put_u32(SET + PCS_WORLD_ITEM, 99);
  put_f32(SET + PCS_HOLD_TIME, 0.5f);
  run("SwitchBlend", {none_ref(), 1, F(0.5f), 2, F(0.25f), 3, F(0.125f), u32(-1)});
  EXPECT_EQ(get_u32(SET + PCS_ACTIVE), 0u);  // no saved view to go back to
  EXPECT_EQ(get_f32(SET + PCS_HOLD_TIME), 2.0f);  // the hold is dropped all the same
  EXPECT_EQ(get_u32(SET + PCS_WORLD_ITEM), 99u);
  // the item is logged and selected in the world driver, waiting for it: the driver's pending
  // set is the item's wanted set, so the selection applies it at once, blocking
  using namespace guest;
  put_u32(WORLD_STREAM + WSTR_MODE, u32(WSTR_MODE_PENDING));
  put_u32(WORLD_STREAM + WSTR_PENDING, 0x1234);
  put_u32(WORLD_STREAM + WSTR_RESIDENT_COUNT, 1);
  put_u32(WORLD_STREAM + WSTR_CURRENT, 77);
  run("SwitchTo", {none_ref()});
  EXPECT_EQ(get_u32(WORLD_STREAM + WSTR_CURRENT), 77u);
  EXPECT_EQ(get_u32(SET + PCS_ACTIVE), 0u);
  activated.clear();
  run("SwitchTo", {ref(2)});
  EXPECT_EQ((std::vector<u32>{get_u32(WORLD_STREAM + WSTR_CURRENT),
                              get_u8(WORLD_STREAM + WSTR_BLOCKING),
                              get_u32(WORLD_STREAM + WSTR_MODE)}),
            (std::vector<u32>{12, 1, u32(WSTR_MODE_IDLE)}));
  EXPECT_EQ(get_u32(SET + PCS_ACTIVE), ctrl);
  EXPECT_EQ(activated, std::vector<u32>{ctrl});  // the controller takes over at once
  EXPECT_EQ(get_u32(SET + PCS_WORLD_ITEM), 12u);
  run("HistoryPush", {});
  EXPECT_EQ(get_u32(SET + PCS_VIEW_STACK_COUNT), 1u);
  EXPECT_EQ(get_u32(SET + PCS_VIEW_STACK + CSV_CTRL), ctrl);
  // blended to the second selector's controller: a transition starts and the item is the last
  // integer
  run("SwitchBlend", {ref(3), 1, F(0.5f), 2, F(0.25f), 3, F(0.125f), 7});
  EXPECT_EQ(get_u32(SET + PCS_ACTIVE), ctrl2);
  EXPECT_EQ(get_u8(SET + PCS_FLAGS) & PCSF_TRANSITIONING, PCSF_TRANSITIONING);
  EXPECT_EQ(get_u32(SET + PCS_WORLD_ITEM), 7u);
  // back to the saved view: the pop asks for a blend to the first controller, the running
  // blend's outgoing one, so that blend travels back
  run("SwitchBlend", {none_ref(), 2, F(0.5f), 2, F(0.25f), 3, F(0.125f), u32(-1)});
  EXPECT_EQ(get_u32(SET + PCS_VIEW_STACK_COUNT), 0u);
  EXPECT_EQ(get_u32(SET + PCS_ACTIVE), ctrl);
  EXPECT_EQ(get_u8(SET + PCS_FLAGS) & PCSF_TRANSITIONING, PCSF_TRANSITIONING);
  EXPECT_EQ(get_u8(SET + PCS_PENDING), 0u);
  EXPECT_EQ(get_u32(SET + PCS_WORLD_ITEM), 7u);
  // the requested view distance, taken only while it may change
  put_u8(CTRL_VIEW_DIST_CHANGEABLE, 0);
  put_f32(CTRL_VIEW_DIST_REQUESTED, 1.0f);
  run("GlobalFloat", {F(2.5f)});
  EXPECT_EQ(get_f32(CTRL_VIEW_DIST_REQUESTED), 1.0f);
  put_u8(CTRL_VIEW_DIST_CHANGEABLE, 1);
  run("GlobalFloat", {F(2.5f)});
  EXPECT_EQ(get_f32(CTRL_VIEW_DIST_REQUESTED), 2.5f);
}

// The target natives fill the set's target table; a large object's sizes come from its
// definition (halved) unless the script keeps its own; the focus form also pins the primary.
TEST_F(ControllerNatives, TargetsTakeTheirSizeFromTheDefinition) {
  run("TargetAdd", {ref(1), 0, F(9), F(9), F(1), F(2), F(3)});
  run("TargetAddParam", {ref(2), 1, F(9), F(8), F(1), F(2), F(3), 4});
  run("TargetAdd", {none_ref(), 0, F(9), F(9), F(1), F(2), F(3)});
  ASSERT_EQ(get_u32(SET + PCS_TARGET_COUNT), 2u);
  EXPECT_EQ((std::vector<u32>{target(PCS_TARGET_OBJ, 0), target(PCS_TARGET_KIND, 0),
                              target(PCS_TARGET_OBJ, 1), target(PCS_TARGET_KIND, 1)}),
            (std::vector<u32>{obj(1), 1, obj(2), 4}));
  EXPECT_EQ((std::vector<f32>{target_f(PCS_TARGET_RADIUS_H, 0), target_f(PCS_TARGET_RADIUS_V, 0),
                              target_f(PCS_TARGET_RADIUS_H, 1), target_f(PCS_TARGET_RADIUS_V, 1)}),
            (std::vector<f32>{1.5f, 2.5f, 9, 8}));  // the second keeps its own
  EXPECT_EQ(get_vec4(SET + PCS_TARGET_OFFSET)[1], 2.0f);
  // the focus form replaces the offset by the definition's height
  make(3, LARGE);
  put_u32(obj(3) + 476, DEF);
  run("TargetFocus", {ref(3), 0, F(9), F(9), F(1), F(2), F(3)});
  ASSERT_EQ(get_u32(SET + PCS_TARGET_COUNT), 3u);
  EXPECT_EQ(target(PCS_TARGET_OBJ, 2), obj(3));
  EXPECT_EQ(get_vec4(SET + PCS_TARGET_OFFSET + 32), (test::Vec4{0, 0, 1.75f, 0}));
  EXPECT_EQ(target_f(PCS_TARGET_RADIUS_H, 2), 1.5f);
  EXPECT_EQ(s32(get_u32(SET + PCS_PRIMARY_INDEX)), 2);
  EXPECT_EQ(target_f(PCS_TARGET_RATE, 0), -1.0f);  // the others fade
  run("TargetRelease", {none_ref()});
  run("TargetRelease", {ref(2)});
  EXPECT_EQ(target(PCS_TARGET_OBJ, 1), 0u);
  EXPECT_EQ(target(PCS_TARGET_LEAVING, 1), 1u);
  EXPECT_EQ(target(PCS_TARGET_LEAVING, 0), 0u);
}

// A large object without its definition (+476 of 0): the target keeps the script's sizes and
// the focus form an offset of height 0, with a line; nothing is read at the page.
TEST_F(ControllerNatives, TargetsOfNoDefinitionKeepTheScriptsSizes) {
  for (u32 i : {2u, 3u}) {
    make(i, LARGE);
    put_u32(obj(i) + 476, 0);
  }
  testing::internal::CaptureStderr();
  run("TargetAdd", {ref(3), 0, F(9), F(8), F(1), F(2), F(3)});
  run("TargetFocus", {ref(2), 0, F(7), F(6), F(1), F(2), F(3)});
  EXPECT_NE(testing::internal::GetCapturedStderr().find("large object's definition word is 0"),
            std::string::npos);
  ASSERT_EQ(get_u32(SET + PCS_TARGET_COUNT), 2u);
  EXPECT_EQ((std::vector<u32>{target(PCS_TARGET_OBJ, 0), target(PCS_TARGET_OBJ, 1)}),
            (std::vector<u32>{obj(3), obj(2)}));
  EXPECT_EQ((std::vector<f32>{target_f(PCS_TARGET_RADIUS_H, 0), target_f(PCS_TARGET_RADIUS_V, 0),
                              target_f(PCS_TARGET_RADIUS_H, 1), target_f(PCS_TARGET_RADIUS_V, 1)}),
            (std::vector<f32>{9, 8, 7, 6}));
  EXPECT_EQ(get_vec4(SET + PCS_TARGET_OFFSET + 16), (test::Vec4{0, 0, 0, 0}));
}

// Without the camera director (the heap had no room for it: the object slot holds 0) every
// native of the module does nothing through it: nothing reaches the page at 0, nothing is called.
TEST_F(ControllerNatives, WithoutTheDirectorNothingReachesThePage) {
  put_u32(OBJSLOT_ENTRY0, 0);
  ASSERT_NE(selector(2, 12, true), 0u);
  put_u32(guest::PAD_DEVICE_ADDRESS, OBJ_VTABLE);
  const std::vector<std::pair<const char*, std::vector<u32>>> calls = {
      {"NodeA", {none_ref(), F(1), F(2), F(3)}},
      {"NodeB", {none_ref(), F(1), F(2), F(3), F(4), F(5), F(7), F(8), F(9), F(6)}},
      {"NodeC", {ref(1), F(1), F(2), F(3), F(4)}},
      {"Clear", {ref(2)}},
      {"SwitchBlend", {none_ref(), 1, F(0.5f), 2, F(0.25f), 3, F(0.125f), 7}},
      {"SwitchBlend", {ref(2), 1, F(0.5f), 2, F(0.25f), 3, F(0.125f), 7}},
      {"SwitchTo", {ref(1)}},
      {"SwitchTo", {ref(2)}},
      {"TargetAdd", {ref(1), 0, F(9), F(9), F(1), F(2), F(3)}},
      {"TargetAddParam", {ref(2), 1, F(9), F(8), F(1), F(2), F(3), 4}},
      {"TargetRelease", {ref(2)}},
      {"TargetFocus", {ref(1), 0, F(9), F(9), F(1), F(2), F(3)}},
      {"SetFlag", {5}},
      {"ToggleFlag", {}},
      {"SetMode", {ref(2)}},
  };
  for (const auto& [name, args] : calls) {
    activated.clear();
    EXPECT_TRUE(test::low_memory_kept([&] { run(name, args); })) << name;
    EXPECT_TRUE(activated.empty()) << name;
  }
}

TEST_F(ControllerNatives, FlagModeAndHostCallbacks) {
  run("SetFlag", {5});
  EXPECT_EQ(get_u8(SET + PCS_SHAKE_ON), 1u);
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
  EXPECT_EQ(get_u8(SET + PCS_SLOWMO_ACTIVE), 0u);
  run("SetMode", {ref(2)});  // slow motion focused on the object
  EXPECT_EQ(get_u8(SET + PCS_SLOWMO_ACTIVE), 1u);
  EXPECT_EQ(get_u8(SET + PCS_SLOWMO_STARTED), 1u);
  EXPECT_EQ(get_u32(SET + PCS_SLOWMO_SUBJECT), obj(2));
}

// The helper the target natives share, and the script host's two callbacks, called directly.
TEST_F(ControllerNatives, SizedTargetAndHostCallbacksByAddress) {
  const u32 offset = 0x7e0000;
  put_vec4(offset, {4, 5, 6, 0});
  call<void>(0x1a36f0, obj(1), 0u, offset, 5u, 9.0f, 9.0f);
  call<void>(0x1a36f0, obj(2), 0u, offset, 6u, 7.0f, 8.0f);
  call<void>(0x1a36f0, 0u, 0u, offset, 7u, 7.0f, 8.0f);
  ASSERT_EQ(get_u32(SET + PCS_TARGET_COUNT), 2u);
  EXPECT_EQ((std::vector<u32>{target(PCS_TARGET_OBJ, 0), target(PCS_TARGET_KIND, 0),
                              target(PCS_TARGET_OBJ, 1), target(PCS_TARGET_KIND, 1)}),
            (std::vector<u32>{obj(1), 5, obj(2), 6}));
  EXPECT_EQ(get_vec4(SET + PCS_TARGET_OFFSET), (test::Vec4{4, 5, 6, 0}));
  EXPECT_EQ((std::vector<f32>{target_f(PCS_TARGET_RADIUS_H, 0), target_f(PCS_TARGET_RADIUS_V, 0),
                              target_f(PCS_TARGET_RADIUS_H, 1), target_f(PCS_TARGET_RADIUS_V, 1)}),
            (std::vector<f32>{1.5f, 2.5f, 7, 8}));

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
