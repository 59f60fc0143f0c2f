#include "tests/guest/startup/level_cameras.h"

#include <bit>
#include <vector>

#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/startup/startup.h"
#include "guest/state_classes_2/camera_controllers.h"
#include "tests/support/script_asm.h"

namespace level_cameras {

using test::Op;

namespace {

constexpr u32 RETURN_VOID = 0x1247b0, SCRIPTABLE_MESSAGE = 0x23d450,
              SCRIPTABLE_IS_ENABLED = 0x23d440, LINKED_NOTIFY = 0x237770;
// The controller selector's class: its class-creation entry (entry 21, kind 22), its case, the
// invoker of its bound methods and the two methods the script calls.
constexpr u32 ST22_CREATE_NAME = 0x370bf8, ST22_KIND = 22, ST22_CASE = 0x1a1940,
              CLASS_CASES = 0x370960, ST22_INVOKER = 0x157760;
constexpr u32 ST22_MAKE_PATH_CAMERA = 0x158ca0, ST22_ACTIVATE = 0x1582a0;
constexpr const char* SELECTOR_CLASS = "CameraSelector";
// The path camera controller's operations as the camera director calls them: the switch's
// transition (the shared empty function), its activation, its step, its key and its zone value.
constexpr u32 PCC_BEGIN = 0x2adb80, PCC_STEP = 0x2adba0, PCC_KEY = 0x2aded0, PCC_ZONE = 0x2adee0;
// The parameter record's fields.
constexpr u32 R_HEIGHT = 4, R_LOW = 8, R_HIGH = 12, R_SMOOTHING = 32, R_COUNT = 36, R_POINTS = 40,
              R_ZONES = 424, R_BOUNDS = 428, R_VALUES = 444, R_WORDS = 480 / 4;

u32 f(f32 v) { return std::bit_cast<u32>(v); }

}  // namespace

std::vector<u32> LevelCameras::path_record() {
  std::vector<u32> w(R_WORDS, 0);
  w[R_HEIGHT / 4] = f(FOCUS_HEIGHT);
  w[R_LOW / 4] = f(0.0f);
  w[R_HIGH / 4] = f(0.0f);
  w[R_SMOOTHING / 4] = f(1.0f);
  w[R_COUNT / 4] = u32(PATH.size());
  for (u32 i = 0; i < PATH.size(); ++i)
    for (u32 k = 0; k < 3; ++k) w[R_POINTS / 4 + 3 * i + k] = f(PATH[i][k]);
  w[R_ZONES / 4] = 1;
  w[R_BOUNDS / 4] = f(1.0f);
  w[R_VALUES / 4] = 0;
  return w;
}

// Game data no document gives that the camera records reach: the controller selector's class
// (its class-creation name and case, kind 22; its table of virtual operations in the slots the
// level reaches as the fixture plants the animated prop's, its linked-value operation the game
// object's own; its binder's class name, the invoker of its bound methods, and the names and
// member functions of its first two methods, which no document assigns: its path camera
// controller's factory and its activation) and the path camera controller's table of virtual
// operations in the slots the camera director calls.
void LevelCameras::more_game_data() {
  using namespace guest;
  using namespace guest::state_classes_2;
  put_string(ST22_CREATE_NAME, SELECTOR_CLASS);
  put_string(ST22_CLASS_NAME, SELECTOR_CLASS);
  put_u32(CLASS_CASES + 4 * ST22_KIND, ST22_CASE);
  for (auto [slot, fn] : {std::pair<u32, u32>{20, RETURN_VOID}, {32, SCRIPTABLE_MESSAGE},
                          {36, RETURN_VOID}, {40, RETURN_VOID}, {44, LINKED_NOTIFY},
                          {68, SCRIPTABLE_IS_ENABLED}})
    put_u32(ST22_VTABLE + slot, fn);
  put_u32(ST22_INVOKERS + 8, ST22_INVOKER);
  put_string(ST22_METHOD_NAMES[0], "MakePath");
  put_string(ST22_METHOD_NAMES[1], "Activate");
  put_words(ST22_MEMBERS, {0, 0xffffffff, ST22_MAKE_PATH_CAMERA});
  put_words(ST22_MEMBERS + 16, {0, 0xffffffff, ST22_ACTIVATE});
  for (auto [slot, fn] : {std::pair<u32, u32>{8, RETURN_VOID}, {12, PCC_BEGIN}, {16, PCC_STEP},
                          {20, PCC_KEY}, {24, PCC_ZONE}})
    put_u32(PCC_TABLE + slot, fn);
}

// The level's instance "camera", a controller selector whose data is the path camera's parameter
// record: at the level's start it makes the controller and activates it.
void LevelCameras::more_script(test::ScriptImageDesc& desc) {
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
  inst.members = path_record();
  desc.instances.push_back(inst);
}

}  // namespace level_cameras
