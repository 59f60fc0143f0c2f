#include "guest/paths/paths.h"
#include "guest/script_types_2/link_structure.h"
#include "guest/script_types_2/script_types_2.h"
#include "tests/guest/script_natives/natives_fixture.h"
#include "tests/support/low_memory.h"

namespace natives_test {
namespace timer_trigger_natives_test {

const std::vector<NativeRow> MODULE_H = {{0x372430, 0x1a9cf0, "ParamInt", 3, 0},
                                         {0x372450, 0x1a9d30, "ParamFloat", 3, 0},
                                         {0x372470, 0x1a9d70, "ParamVector", 5, 0}};
const std::vector<NativeRow> MODULE_L = {{0x373030, 0x1ae990, "Word432", 2, 0},
                                         {0x373050, 0x1ae9d0, "Word576", 2, 0}};
const std::vector<NativeRow> MODULE_I = {
    {0x372490, 0x1a9e00, "TimeScale", 1, 0},     {0x3724a8, 0x1a9ea0, "OnceSelf", 1, 0},
    {0x3724b8, 0x1a9f80, "Timer", 2, 1},         {0x3724d0, 0x1aa070, "TimerNamed", 3, 1},
    {0x3724f0, 0x1aa160, "TimerB", 2, 1},        {0x372510, 0x1aa260, "RemoveRef", 1, 0},
    {0x372520, 0x1aa2b0, "Elapsed", 1, 1},       {0x372540, 0x1aa300, "Flag4829Set", 1, 0},
    {0x372560, 0x1aa330, "Flag4829Clear", 1, 0}, {0x372578, 0x1aa360, "DialogShow", 2, 0},
    {0x372588, 0x1aa3e0, "DialogHide", 0, 0}};
const std::vector<NativeRow> MODULE_J = {
    {0x3725a0, 0x1aa7e0, "Quad", 19, 0},  {0x3725c0, 0x1aa8c0, "Planes", 43, 0},
    {0x3725e0, 0x1aa9d0, "Box", 10, 0},   {0x372600, 0x1aade0, "QuadPair", 25, 0},
    {0x372620, 0x1aaed0, "Sided", 36, 0}, {0x372640, 0x1ab030, "Cylinder", 12, 0}};
constexpr u32 ST27 = 0x36e120, ST06 = 0x389f48, VAR = 0x10;
// The trigger-volume set's table: its attach operation a stand-in that records.
constexpr u32 VOLUME_SET_VTABLE = 0x7e1000, FN_ATTACH = 0x0e9200;

class MiscNatives : public NativesTest {
 protected:
  void SetUp() override {
    NativesTest::SetUp();
    strings = {"Named"};
    task_pool(2);
    std::vector<NativeRow> rows = MODULE_H;
    for (const auto* m : {&MODULE_L, &MODULE_I, &MODULE_J})
      rows.insert(rows.end(), m->begin(), m->end());
    setup(rows, 0x1a9db0);
    for (u32 r : {0x1aea10u, 0x1aa420u, 0x1ab110u}) call<void>(r);
    put_u32(TRIGSET, VOLUME_SET_VTABLE);
    put_u32(VOLUME_SET_VTABLE + 8, FN_ATTACH);
    stub(FN_ATTACH);
  }
  u32 var() { return get_u32(img.base + VAR); }
  // The volume of the i-th attach and its shape block.
  u32 volume(u32 i) { return calls_to(FN_ATTACH).at(i).a[1]; }
  u32 shape(u32 i) { return get_u32(volume(i) + TRIGVOL_SHAPE); }
  std::vector<f32> centre(u32 i) {
    const auto v = get_vec4(volume(i) + TRIGVOL_CENTRE);
    return {v[0], v[1], v[2]};
  }
};

TEST_F(MiscNatives, RegistrationBindsEveryModule) { expect_bound(); }

// The parameter natives queue records on a class-27 object's list, newest first (no render
// record: none applied); the word setters store into the object.
TEST_F(MiscNatives, ParametersAndWordSetters) {
  make(1, ST27);
  put_words(ST27, {0, SCRIPTABLE});
  put_u32(obj(1) + ST27_HANDLE, 0xffffffff);
  run("ParamInt", {ref(1), 3, 9});
  run("ParamFloat", {ref(1), 4, F(1.5f)});
  run("ParamVector", {ref(1), 5, F(1), F(2), F(3)});
  run("ParamInt", {ref(2), 3, 9});  // another class: nothing
  run("ParamInt", {none_ref(), 3, 9});
  EXPECT_EQ(get_u32(obj(2) + ST27_PROPS), 0u);
  std::vector<u32> records;
  for (u32 r = get_u32(obj(1) + ST27_PROPS); r != 0 && records.size() < 4;
       r = get_u32(r + ST27P_NEXT))
    records.push_back(r);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ((std::vector<u32>{get_u32(records[0]), get_u32(records[1]), get_u32(records[2])}),
            (std::vector<u32>{ST27P_VT_VECTOR, ST27P_VT_FLOAT, ST27P_VT_INT}));
  EXPECT_EQ((std::vector<u32>{get_u32(records[0] + ST27P_ID), get_u32(records[1] + ST27P_ID),
                              get_u32(records[2] + ST27P_ID)}),
            (std::vector<u32>{5, 4, 3}));
  EXPECT_EQ(get_vec4(records[0] + ST27P_VECTOR)[1], 2.0f);
  EXPECT_EQ(get_f32(records[1] + ST27P_VALUE), 1.5f);
  EXPECT_EQ(get_u32(records[2] + ST27P_VALUE), 9u);
  // the words are a weapon piece's (script type 14): another class's are not written
  put_words(ST14_CLASS, {0, SCRIPTABLE});
  make(2, ST14_CLASS);
  run("Word432", {ref(2), 7});
  run("Word576", {none_ref(), 7});
  run("Word576", {ref(2), 8});
  EXPECT_EQ(get_u32(obj(2) + ST14_LEVEL), 7u);
  EXPECT_EQ(get_u32(obj(2) + ST14_WORD576), 8u);
  run("Word432", {ref(3), 7});
  run("Word576", {ref(3), 8});
  EXPECT_EQ(get_u32(obj(3) + ST14_LEVEL), 0u);
  EXPECT_EQ(get_u32(obj(3) + ST14_WORD576), 0u);
}

TEST_F(MiscNatives, TimeScalePausesOrScalesTheClock) {
  constexpr u32 PAUSE_A = 0x399934, SCALE = 0x3991c0;
  run("TimeScale", {F(0.0f)});
  EXPECT_NE(get_u32(PAUSE_A), 0u);
  run("TimeScale", {F(0.5f)});
  EXPECT_EQ(get_u32(PAUSE_A), 0u);
  EXPECT_EQ(get_f32(SCALE), 0.5f);
  run("TimeScale", {F(-2.0f)});
  EXPECT_NE(get_u32(PAUSE_A), 0u);
  run("TimeScale", {F(1.0f)});
  EXPECT_EQ(get_u32(PAUSE_A), 0u);
}

TEST_F(MiscNatives, TimersOnObjects) {
  put_string(0x372598, "Tick");
  strings = {"Named"};
  EXPECT_EQ(run1("Timer", {ref(1), F(2.5f)}), tasks);
  EXPECT_EQ(get_u16(tasks), 11u);
  EXPECT_EQ(get_u32(tasks + 16), 0x394ca0u);
  EXPECT_EQ(get_f32(tasks + 24), 2.5f);
  EXPECT_EQ(get_u32(tasks + 28), 0x372598u);
  EXPECT_EQ(attached()[0], (std::pair<u32, u32>{tasks, obj(1)}));
  EXPECT_EQ(run1("Elapsed", {tasks}), F(0.0f));
  EXPECT_EQ(run1("Elapsed", {0}), F(-1.0f));
  EXPECT_EQ(run1("TimerB", {ref(2), F(1.0f)}), tasks + 256);
  EXPECT_EQ(get_u32(tasks + 256 + 16), 0x394c90u);
  EXPECT_EQ(run1("Timer", {ref(2), F(1.0f)}), 0u);  // the pool is full
  // removal: the remove bit, then the variable cleared; an empty variable stays as it is
  put_u32(img.base + VAR, tasks);
  run("RemoveRef", {VAR});
  EXPECT_EQ(get_u8(tasks + 2) & 1, 1);
  EXPECT_EQ(var(), 0u);
  run("RemoveRef", {VAR});
  // the one-shot timer belongs to the object the native was entered with
  rec_task_detach(ctx, tasks);
  run("OnceSelf", {F(3.0f)});
  EXPECT_EQ(get_u16(tasks), 1u);
  EXPECT_EQ(get_u32(tasks + 16), 0x394cb0u);
  EXPECT_EQ(attached().back(), (std::pair<u32, u32>{tasks, 0x1a9ea0u}));
}

// A timer handle or a task variable's word that is no node of the task pool (a number the script
// made up, an address inside a node or past the pool) names no timer: its elapsed time is -1, the
// removal removes nothing and leaves the variable; nothing is read or written through it.
TEST_F(MiscNatives, AWordThatIsNoTaskNodeNamesNoTimer) {
  ASSERT_EQ(run1("Timer", {ref(1), F(2.5f)}), tasks);
  for (u32 word : {1u, 0xffffffffu, 0x7fffffffu, tasks + 4, tasks + 2 * TASK_BYTES}) {
    SCOPED_TRACE(word);
    testing::internal::CaptureStderr();
    u32 elapsed = 0;
    EXPECT_TRUE(test::low_memory_kept([&] { elapsed = run1("Elapsed", {word}); }));
    EXPECT_EQ(elapsed, F(-1.0f));
    put_u32(img.base + VAR, word);
    const u8 flags = get_u8(tasks + 2);
    EXPECT_TRUE(test::low_memory_kept([&] { run("RemoveRef", {VAR}); }));
    EXPECT_EQ(var(), word);
    EXPECT_EQ(get_u8(tasks + 2), flags);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("is no node of the task pool"),
              std::string::npos);
  }
  EXPECT_EQ(attached(), (std::vector<std::pair<u32, u32>>{{tasks, obj(1)}}));
}

// A timer's owner that names no object in guest RAM (a number where an instance's object would
// be, as a changed script cell leaves there; the one-shot timer's object it was entered with)
// starts no timer: no node is taken or attached, nothing is read through the word, a line says so.
TEST_F(MiscNatives, AnOwnerThatNamesNoObjectStartsNoTimer) {
  for (u32 word : {2u, 0xbbbbbbbbu}) {
    SCOPED_TRACE(word);
    put_u32(img.instances[1] + SINST_NATIVE, word);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(test::low_memory_kept([&] {
      EXPECT_EQ(run1("Timer", {ref(1), F(2.5f)}), 0u);
      EXPECT_EQ(run1("TimerNamed", {ref(1), F(2.5f), 0}), 0u);
      EXPECT_EQ(run1("TimerB", {ref(1), F(2.5f)}), 0u);
      script_push_float(ctx, 3.0f);
      put_u32(SCRIPT_ARG_COUNT, 1);
      call<void>(0x1a9ea0u, word);
    }));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("names no object in guest RAM"),
              std::string::npos);
    EXPECT_TRUE(attached().empty());
    EXPECT_FALSE(in_use(tasks));
  }
  // an object there starts one
  put_u32(img.instances[1] + SINST_NATIVE, obj(1));
  EXPECT_EQ(run1("Timer", {ref(1), F(2.5f)}), tasks);
  EXPECT_EQ(attached(), (std::vector<std::pair<u32, u32>>{{tasks, obj(1)}}));
}

TEST_F(MiscNatives, FlagAndDialog) {
  make(1, ST06);
  put_words(ST06, {0, LARGE});
  run("Flag4829Set", {ref(1)});
  run("Flag4829Set", {ref(2)});
  EXPECT_EQ(get_u8(obj(1) + 4829), 1u);
  EXPECT_EQ(get_u8(obj(2) + 4829), 0u);
  run("Flag4829Clear", {ref(1)});
  EXPECT_EQ(get_u8(obj(1) + 4829), 0u);
  run("DialogShow", {ref(1), 1});  // no game screen: nothing
  const u32 screen = 0x7e2000, dialog = 0x7e3000;
  put_u32(0x399500, screen);
  put_u32(screen + 4, dialog);
  put_u32(dialog, OBJ_VTABLE);
  put_u32(dialog + 11888, obj(3));
  run("DialogShow", {none_ref(), 1});
  EXPECT_EQ(get_u32(dialog + 11888), obj(3));  // a null listener keeps the previous one
  run("DialogShow", {ref(1), 0});
  EXPECT_EQ(get_u32(dialog + 11888), obj(1));
  run("DialogHide", {});
  const auto shows = ops_at(28);
  ASSERT_EQ(shows.size(), 3u);
  EXPECT_EQ((std::vector<u32>{shows[0].a[0], shows[0].a[1], shows[0].a[2]}),
            (std::vector<u32>{1, 1, 0}));
  EXPECT_EQ((std::vector<u32>{shows[2].a[0], shows[2].a[1]}), (std::vector<u32>{0, 0}));
}

// A game screen whose dialog word is 0, and a dialog without its table of operations: showing
// and hiding call nothing through address 0 and set no listener there, with a line.
TEST_F(MiscNatives, ADialogWithoutItsTableIsLeftOut) {
  const u32 screen = 0x7e2000, dialog = 0x7e3000;
  put_u32(0x399500, screen);
  testing::internal::CaptureStderr();
  run("DialogShow", {ref(1), 1});
  run("DialogHide", {});
  put_u32(screen + 4, dialog);  // its table word 0
  run("DialogShow", {ref(1), 1});
  run("DialogHide", {});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("the game screen's dialog word is 0"), std::string::npos) << err;
  EXPECT_NE(err.find("has no table of operations"), std::string::npos) << err;
  EXPECT_TRUE(ops.empty());
}

// Each shape natives' volume: from the heap, set up, shaped (its shape block, centre and
// bounding radius), flagged and attached to the owner through the set.
TEST_F(MiscNatives, VolumesOfEveryShape) {
  std::vector<u32> quad = {ref(1)};
  for (u32 i = 0; i < 12; ++i) quad.push_back(F(f32(i)));
  for (u32 b : {0, 0, 0, 1, 0, 0}) quad.push_back(b);
  run("Quad", quad);
  ASSERT_EQ(calls_to(FN_ATTACH).size(), 1u);
  EXPECT_EQ((std::vector<u32>{calls_to(FN_ATTACH)[0].a[0], calls_to(FN_ATTACH)[0].a[2],
                              calls_to(FN_ATTACH)[0].a[3]}),
            (std::vector<u32>{TRIGSET, obj(1), 0}));
  EXPECT_EQ(get_u32(volume(0) + TRIGVOL_WORD20), TRIGVOL_LINK_MARK);
  EXPECT_EQ(s32(get_u32(volume(0) + TRIGVOL_KIND)), TRIGVOL_QUAD);
  EXPECT_EQ(get_vec4(shape(0) + 32)[1], 7.0f);  // corner 2
  EXPECT_EQ(centre(0), (std::vector<f32>{4.5f, 5.5f, 6.5f}));
  EXPECT_EQ(get_u32(volume(0) + TRIGVOL_FLAGS), 8u);
  quad[0] = none_ref();  // a null owner makes nothing
  run("Quad", quad);
  EXPECT_EQ(calls_to(FN_ATTACH).size(), 1u);
  std::vector<u32> cyl = {ref(2), F(1), F(2), F(3), F(4), F(5), 1, 1, 1, 1, 1, 1};
  run("Cylinder", cyl);
  EXPECT_EQ(s32(get_u32(volume(1) + TRIGVOL_KIND)), TRIGVOL_CYLINDER);
  EXPECT_EQ(get_f32(shape(1) + TRIGC_RADIUS), 4.0f);
  EXPECT_EQ(get_f32(shape(1) + TRIGC_HEIGHT), 5.0f);
  EXPECT_EQ(get_f32(volume(1) + TRIGVOL_RADIUS), 4.0f);
  EXPECT_EQ(centre(1), (std::vector<f32>{1, 2, 5.5f}));  // half the height above the base
  EXPECT_EQ(get_u32(volume(1) + TRIGVOL_FLAGS), 63u);
  std::vector<u32> pair = {ref(1)};
  for (u32 i = 0; i < 18; ++i) pair.push_back(F(f32(i)));
  for (u32 i = 0; i < 6; ++i) pair.push_back(0);
  run("QuadPair", pair);
  EXPECT_EQ(s32(get_u32(volume(2) + TRIGVOL_KIND)), TRIGVOL_DOUBLE_QUAD);
  EXPECT_EQ(get_vec4(shape(2) + 80)[0], 15.0f);
  EXPECT_EQ(get_u32(volume(2) + TRIGVOL_FLAGS), 0u);
}

TEST_F(MiscNatives, BoxPlanesAndSidedObjects) {
  put_mat4(obj(1) + 48, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}}});
  run("Box", {ref(1), F(2), F(4), F(3), 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(s32(get_u32(volume(0) + TRIGVOL_KIND)), TRIGVOL_PLANES);
  std::vector<std::vector<f32>> planes;
  for (u32 i = 0; i < 6; ++i) {
    const u32 e = shape(0) + 32 * i;
    planes.push_back({get_f32(e), get_f32(e + 4), get_f32(e + 8), get_f32(e + 16),
                      get_f32(e + 20), get_f32(e + 24)});
  }
  const std::vector<std::vector<f32>> expected = {{9, -2, 3, 0, -1, 0}, {11, -2, 0, 0, 0, -1},
                                                  {11, -2, 3, 1, 0, 0}, {9, 2, 3, 0, 0, 1},
                                                  {9, 2, 0, -1, 0, 0},  {11, 2, 0, 0, 1, 0}};
  EXPECT_EQ(planes, expected);
  // the region of the same six planes: the objects with a side inside it
  std::vector<u32> args;
  for (const auto& p : expected)
    for (u32 k = 0; k < 3; ++k) args.push_back(F(p[k]));
  for (const auto& p : expected)
    for (u32 k = 3; k < 6; ++k) args.push_back(F(p[k]));
  const u32 defs = 0x7e4000;
  put_u32(0x3998bc, obj(0));
  for (u32 i = 0; i < 4; ++i) {
    put_u32(obj(i) + 2304, i < 3 ? obj(i + 1) : 0);
    put_u32(obj(i) + 476, defs + 0x100 * i);
    put_u32(defs + 0x100 * i + 184, 1);
  }
  put_vec4(obj(0) + 112, {10, 0, 1, 1});
  put_vec4(obj(1) + 112, {11, 2, 3, 1});  // on the corner: inside
  put_vec4(obj(2) + 112, {10, 0, 1, 1});
  put_u8(obj(2) + 488, 2);                // excluded
  put_vec4(obj(3) + 112, {12, 0, 1, 1});  // outside
  run("Sided", args);
  std::vector<u32> called;
  for (const OpCall& k : ops_at(64)) called.push_back(k.object);
  EXPECT_EQ(called, (std::vector<u32>{obj(0), obj(1)}));
  put_u32(defs + 184, 0);  // no side: never called
  ops.clear();
  run("Sided", args);
  EXPECT_EQ(ops_at(64).size(), 1u);
  // an object inside without its table of operations is not called through address 0
  put_u32(obj(1) + 24, 0);
  ops.clear();
  testing::internal::CaptureStderr();
  run("Sided", args);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("has no table of operations"),
            std::string::npos);
  EXPECT_TRUE(ops_at(64).empty());
}

// The named timer keeps the script's name; the planes volume takes six points and six normals;
// the flag helper sets one flag bit per true bool.
TEST_F(MiscNatives, NamedTimerPlanesAndFlagBools) {
  ASSERT_FALSE(img.string_ids.empty());
  const auto [id, text] = img.string_ids[0];
  EXPECT_EQ(run1("TimerNamed", {ref(1), F(1.5f), id}), tasks);
  EXPECT_EQ(get_u32(tasks + 16), 0x394ca0u);
  EXPECT_EQ(get_f32(tasks + 24), 1.5f);
  EXPECT_EQ(get_u32(tasks + 28), text);
  EXPECT_EQ(attached().back(), (std::pair<u32, u32>{tasks, obj(1)}));

  std::vector<u32> args = {ref(2)};
  for (u32 i = 0; i < 36; ++i) args.push_back(F(f32(i)));
  for (u32 b : {1, 0, 1, 0, 0, 0}) args.push_back(b);
  run("Planes", args);
  ASSERT_EQ(calls_to(FN_ATTACH).size(), 1u);
  EXPECT_EQ(s32(get_u32(volume(0) + TRIGVOL_KIND)), TRIGVOL_PLANES);
  std::vector<f32> entries;
  for (u32 k = 0; k < 6 * 32; k += 4) entries.push_back(get_f32(shape(0) + k));
  for (u32 i = 0; i < 6; ++i)
    for (u32 k = 0; k < 3; ++k) {
      EXPECT_EQ(entries[8 * i + k], f32(3 * i + k)) << "point " << i;
      EXPECT_EQ(entries[8 * i + 4 + k], f32(18 + 3 * i + k)) << "normal " << i;
    }
  EXPECT_EQ(get_u32(volume(0) + TRIGVOL_FLAGS), 1u | 4u);
  EXPECT_EQ(calls_to(FN_ATTACH).back().a[2], obj(2));

  put_u32(0x7e5000 + TRIGVOL_FLAGS, 0x100);
  call<void>(0x1aa710, 0x7e5000u, 0u, 1u, 0u, 1u, 1u, 0u);
  EXPECT_EQ(get_u32(0x7e5000 + TRIGVOL_FLAGS), 0x100u | 2u | 8u | 16u);
}

}  // namespace timer_trigger_natives_test
}  // namespace natives_test
