// The camera natives' switches through a level's script, on the real code: the level of camera
// records (level_cameras.h) with two scriptable objects more, which the load makes one after the
// other (each of 208 bytes, so the first's word +208 is the second's first word), and two
// controller selectors more, each making its own path camera. At the level's start each
// scriptable object asks for a blended and for a direct switch to itself, then one selector for a
// blended switch and the other for a direct one. A scriptable object holds no controller: the
// director keeps the one it has, each switch says so in one line, nothing reads the neighbour's
// words as a controller; each selector's path camera is switched to, blended or at once.
#include <string>
#include <vector>

#include "guest/paths/paths.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/startup/startup.h"
#include "guest/state_classes_2/camera_controllers.h"
#include "guest/world/world.h"
#include "tests/guest/startup/level_cameras.h"
#include "tests/support/script_asm.h"

namespace guest {
void nat_ctrl_switch_blend(GuestContext& c);
void nat_ctrl_switch_to_object(GuestContext& c);
}  // namespace guest

namespace level_controller_switch_test {

using test::Op;

// The two natives: their name keys and entries.
constexpr u32 SWITCH_BLEND_NAME = 0x371138, SWITCH_TO_NAME = 0x371160;
constexpr u32 SWITCH_BLEND = 0x1a3530, SWITCH_TO = 0x1a3640;
// The level's static instances: the fixture's three and the camera, then ours.
constexpr u32 CAMERA = 3, PROBE0 = 4, PROBE1 = 5, BLENDER = 6, CUTTER = 7;
constexpr const char* SELECTOR_CLASS = "CameraSelector";

class LevelControllerSwitch : public level_cameras::LevelCameras {
 protected:
  LevelControllerSwitch() : LevelCameras(level_fixture::Gif::NOWHERE) {}

  void more_game_data() override {
    LevelCameras::more_game_data();
    put_string(SWITCH_BLEND_NAME, "SwitchBlend");
    put_string(SWITCH_TO_NAME, "SwitchTo");
  }
  void more_script(test::ScriptImageDesc& desc) override {
    LevelCameras::more_script(desc);
    desc.natives.push_back("SwitchBlend");
    desc.natives.push_back("SwitchTo");
    const auto blend = [](test::ScriptCode& code) {
      code.op(Op::PUSHTHIS).push(1).pushf(0.5f).push(2).pushf(0.25f).push(3).pushf(0.125f)
          .push(u32(-1)).native(Op::CALLN, "SwitchBlend", 8);
    };
    const auto cut = [](test::ScriptCode& code) {
      code.op(Op::PUSHTHIS).native(Op::CALLN, "SwitchTo", 1);
    };
    const u32 probe_class = u32(desc.classes.size());
    test::ScriptCode probe;
    blend(probe);
    cut(probe);
    desc.classes.push_back({"Probe", "Scriptable", 0, {{{"LevelStart", probe.ret(1, 0)}}}, {}});
    const u32 blender_class = u32(desc.classes.size());
    test::ScriptCode blender = test::ScriptCode().method(Op::CALLBT, blender_class, "MakePath", 0);
    blend(blender);
    desc.classes.push_back(
        {"Blender", SELECTOR_CLASS, 0, {{{"LevelStart", blender.ret(1, 0)}}}, {"MakePath"}});
    const u32 cutter_class = u32(desc.classes.size());
    test::ScriptCode cutter = test::ScriptCode().method(Op::CALLBT, cutter_class, "MakePath", 0);
    cut(cutter);
    desc.classes.push_back(
        {"Cutter", SELECTOR_CLASS, 0, {{{"LevelStart", cutter.ret(1, 0)}}}, {"MakePath"}});
    const std::pair<const char*, u32> ours[] = {{"probe0", probe_class},
                                                {"probe1", probe_class},
                                                {"blender", blender_class},
                                                {"cutter", cutter_class}};
    for (const auto& [name, cls] : ours) {
      test::ScriptInstanceDesc inst;
      inst.name = name;
      inst.cls = cls;
      const bool selector = cls != probe_class;
      inst.native = test::script_hash(selector ? SELECTOR_CLASS : "Scriptable");
      if (selector)
        inst.members = path_record();
      else
        inst.members.assign(4, 0);
      desc.instances.push_back(inst);
    }
  }

  // The native object of static instance i.
  u32 object(u32 i) {
    return get_u32(get_u32(get_u32(guest::SCRIPT_STATICS) + 4 + 4 * i) + guest::SINST_NATIVE);
  }
};

// What the director holds after each switch the script asked for.
struct After {
  u32 active;
  bool blending;
  bool operator==(const After&) const = default;
};

TEST_F(LevelControllerSwitch, AScriptableObjectHoldsNoControllerAndASelectorsIsSwitchedTo) {
  using namespace guest;
  boot();
  make_play_phase();
  std::vector<After> after;
  const auto record = [this, &after](GuestContext& c) {
    const u32 set = objslot_get(c, 0);
    after.push_back({get_u32(set + PCS_ACTIVE),
                     (get_u8(set + PCS_FLAGS) & PCSF_TRANSITIONING) != 0});
  };
  on_call(SWITCH_BLEND, [&](GuestContext& c) {
    nat_ctrl_switch_blend(c);
    record(c);
  });
  on_call(SWITCH_TO, [&](GuestContext& c) {
    nat_ctrl_switch_to_object(c);
    record(c);
  });
  testing::internal::CaptureStderr();
  enter_level();
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded\n" << said;
  EXPECT_EQ(object(PROBE1), object(PROBE0) + 208) << "the scriptable objects abut";
  const u32 camera = get_u32(object(CAMERA) + ST22_CONTROLLER);
  const u32 blended = get_u32(object(BLENDER) + ST22_CONTROLLER);
  const u32 cut = get_u32(object(CUTTER) + ST22_CONTROLLER);
  for (u32 ctrl : {camera, blended, cut}) {
    ASSERT_NE(ctrl, 0u);
    EXPECT_EQ(get_u32(ctrl), state_classes_2::PCC_TABLE);
  }
  // The camera's own activation stands through the scriptable objects' four switches.
  EXPECT_EQ(after, (std::vector<After>{{camera, false},
                                       {camera, false},
                                       {camera, false},
                                       {camera, false},
                                       {blended, true},
                                       {cut, false}}))
      << said;
  char line[128];
  for (const char* kind : {"direct", "blended"}) {
    std::snprintf(line, sizeof line,
                  "[camera] a %s switch of the director at 0x%08x to no controller: nothing "
                  "switched\n",
                  kind, objslot_get(ctx, 0));
    EXPECT_EQ(lines_with(said, line), 2u) << said;
  }
  EXPECT_EQ(lines_with(said, "[io]"), 0u) << said;
  played();
  EXPECT_EQ(get_u32(objslot_get(ctx, 0) + PCS_ACTIVE), cut);
  EXPECT_EQ(get_u32(startup::PLAY_PHASE + startup::PP_STATE), startup::PLAY_RUNNING);
}

}  // namespace level_controller_switch_test
