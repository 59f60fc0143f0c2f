// A level whose script makes a path camera of no points, on the real code: an instance of the
// camera selector class (ScriptType22) makes a path camera controller over its data, whose point
// count is 0, and hands it to the camera director as its active controller when the level
// starts. The controller's switch-in and every frame's step searched the path for the point
// nearest the focus, and a path of no points read its point at address 0. A path of no points
// keeps the view's eye and look-at point now: the director's camera stays where it was, frame
// after frame, nothing reaches the page at address 0, and the level plays.
//
// The machine, the game data planted and the level's files are the level fixture's
// (level_fixture.h). Planted here besides, game data no document gives: the class-create name of
// entry 21 (the selector's kind, 22) and its case, the selector's class name and its first two
// method names with their member functions (the path camera's factory and the switch-in) and
// invoker, the selector's table (its operations as the scriptable object's: no document gives
// them), and the path camera's table beside the frame's documented slots +12 and +16 (its key
// at +20 and its zone value at +24, the word the director stores as its world item: no document
// gives those two slots).
#include <array>
#include <string>
#include <vector>

#include "guest/paths/paths.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/startup/startup.h"
#include "guest/state_classes_2/camera_controllers.h"
#include "guest/world/world_image.h"
#include "runtime/host/diag.h"
#include "tests/guest/startup/level_fixture.h"
#include "tests/support/low_memory.h"
#include "tests/support/script_asm.h"

namespace level_path_camera_test {

using namespace level_fixture;

constexpr u32 RETURN_VOID = 0x1247b0;
constexpr u32 SELECTOR_CREATE_NAME = 0x370bf8, SELECTOR_CASE = 0x1a1940, SELECTOR_KIND = 22;
constexpr u32 MAKE_PATH_CAMERA = 0x158ca0, ACTIVATE = 0x1582a0, INVOKER = 0x157760;
constexpr u32 PCC_BEGIN = 0x2adb80, PCC_STEP = 0x2adba0, PCC_KEY = 0x2aded0, PCC_ZONE = 0x2adee0;
constexpr const char* SELECTOR_CLASS = "CameraSelector";
constexpr u32 PARAMETER_WORDS = 128;  // the path camera's parameter record and its links
constexpr int FRAMES = 8;

class LevelPathCamera : public LevelMachine {
 protected:
  LevelPathCamera() : LevelMachine(Gif::NOWHERE) {}

  void more_game_data() override {
    using namespace guest;
    put_string(SELECTOR_CREATE_NAME, SELECTOR_CLASS);
    put_u32(gs::CLASS_CREATE_JUMP_TABLE + 4 * SELECTOR_KIND, SELECTOR_CASE);
    put_string(ST22_CLASS_NAME, SELECTOR_CLASS);
    put_string(ST22_METHOD_NAMES[0], "MakePath");
    put_string(ST22_METHOD_NAMES[1], "Activate");
    put_words(ST22_MEMBERS, {0, 0xffffffff, MAKE_PATH_CAMERA, 0, 0, 0xffffffff, ACTIVATE, 0});
    put_u32(ST22_INVOKERS + 8, INVOKER);
    for (auto [slot, word] : {std::pair<u32, u32>{20, RETURN_VOID}, {32, 0x23d450},
                              {36, RETURN_VOID}, {40, RETURN_VOID}, {44, RETURN_VOID},
                              {68, 0x23d440}})
      put_u32(ST22_VTABLE + slot, word);
    put_u32(state_classes_2::PCC_TABLE + CTRL_OP_ACTIVATE, PCC_BEGIN);
    put_u32(state_classes_2::PCC_TABLE + CTRL_OP_UPDATE, PCC_STEP);
    put_u32(state_classes_2::PCC_TABLE + CTRL_OP_WORLD_ITEM, PCC_KEY);
    put_u32(state_classes_2::PCC_TABLE + CTRL_OP_WORLD_ITEM_FOR_VIEW, PCC_ZONE);
  }
  // The instance "camera": at the level's start it makes its path camera and activates it. Its
  // data (from +36) is the path camera's parameter record, all 0: no points.
  void more_script(test::ScriptImageDesc& desc) override {
    using test::Op;
    const u32 cls = u32(desc.classes.size());
    test::ScriptClassDesc camera{"Camera", SELECTOR_CLASS, 0, {}, {"MakePath", "Activate"}};
    camera.states.push_back({{"LevelStart", test::ScriptCode()
                                                .method(Op::CALLBT, cls, "MakePath", 0)
                                                .method(Op::CALLBT, cls, "Activate", 0)
                                                .ret(1, 0)}});
    desc.classes.push_back(camera);
    test::ScriptInstanceDesc inst;
    inst.name = "camera";
    inst.cls = cls;
    inst.native = test::script_hash(SELECTOR_CLASS);
    inst.members.assign(PARAMETER_WORDS, 0);
    desc.instances.push_back(inst);
  }

  using View = std::array<u32, 8>;  // the director's eye and look-at point, as words
  View view(u32 set) {
    View v;
    for (u32 k = 0; k < 4; ++k) {
      v[k] = get_u32(set + guest::PCS_EYE + 4 * k);
      v[4 + k] = get_u32(set + guest::PCS_LOOK_AT + 4 * k);
    }
    return v;
  }
};

TEST_F(LevelPathCamera, APathCameraOfNoPointsKeepsTheViewsEyeAndLookAt) {
  using namespace guest;
  boot();
  make_play_phase();
  // The director's view as the selector hands it its path camera.
  View before{};
  on_call(ACTIVATE, [this, &before](GuestContext& c) {
    before = view(objslot_get(c, 0));
    st22_activate(c, reg_u32(c, R_A0));
  });
  test::low_page_plant();
  testing::internal::CaptureStderr();
  enter_level();
  std::string said = testing::internal::GetCapturedStderr();
  ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded\n" << said;
  const u32 set = objslot_get(ctx, 0);
  ASSERT_NE(set, 0u) << "the camera director";
  const u32 camera = get_u32(get_u32(get_u32(SCRIPT_STATICS) + 4 + 4 * 3) + SINST_NATIVE);
  ASSERT_NE(camera, 0u) << "the selector";
  const u32 ctrl = get_u32(camera + ST22_CONTROLLER);
  ASSERT_NE(ctrl, 0u) << "its path camera";
  EXPECT_EQ(get_u32(ctrl), state_classes_2::PCC_TABLE);
  EXPECT_EQ(get_u32(ctrl + state_classes_2::PCC_PATH + SPATH_COUNT), 0u) << "a path of no points";
  EXPECT_EQ(get_u32(set + PCS_ACTIVE), ctrl) << "the director's active controller";
  EXPECT_NE(before, View{}) << "the director's view before the switch";
  EXPECT_EQ(view(set), before) << "the switch-in";
  for (int i = 0; i < FRAMES; ++i) {
    testing::internal::CaptureStderr();
    ASSERT_TRUE(frames(1));
    said += testing::internal::GetCapturedStderr();
    EXPECT_EQ(view(set), before) << "frame " << i;
  }
  EXPECT_EQ(test::low_page_written(), test::LOW_BYTES) << "nothing written in the page at 0";
  EXPECT_EQ(get_u32(set + PCS_ACTIVE), ctrl);
  char line[96];
  std::snprintf(line, sizeof line,
                "[pcc] path camera at %08x has a path of no points: the camera stays\n", ctrl);
  EXPECT_EQ(lines_with(said, line), 1u) << said;
  EXPECT_EQ(lines_with(said, "[pcc]"), 1u) << said;
  EXPECT_EQ(get_u32(gs::PLAY_PHASE + gs::PP_STATE), gs::PLAY_RUNNING);
}

}  // namespace level_path_camera_test
