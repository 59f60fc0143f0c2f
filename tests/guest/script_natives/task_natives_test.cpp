#include <functional>

#include "guest/front_end/screen_effects.h"
#include "guest/startup/startup.h"
#include "runtime/host/diag.h"
#include "tests/guest/script_natives/natives_fixture.h"
#include "tests/support/low_memory.h"

namespace natives_test {
namespace task_natives_test {

const std::vector<NativeRow> NATIVES = {
    {0x370f50, 0x1a24b0, "AddRatio", 3, 0},       {0x370f70, 0x1a2530, "AddInstLinkA", 2, 0},
    {0x370f90, 0x1a2670, "AddInstLinkB", 2, 0},   {0x370fb0, 0x1a27b0, "AddDirCount", 12, 1},
    {0x370fd0, 0x1a2950, "AddDirTimed", 12, 1},   {0x370ff0, 0x1a2af0, "AddDirExt", 14, 1},
    {0x371010, 0x1a2cd0, "StopNotify", 2, 0},     {0x371030, 0x1a2da0, "AddLink", 6, 1},
    {0x371050, 0x1a2ee0, "RemoveIfObject", 2, 0}, {0x371070, 0x1a3050, "AddThreeKeys", 17, 1},
    {0x371090, 0x1a31d0, "Remove", 2, 0},         {0x3710a8, 0x1a2f30, "AddFromPosition", 6, 0},
};
constexpr u32 TASK_VTABLE_SLOT_INIT = 0x0e9000, VAR = 0x10;

class TaskNatives : public NativesTest {
 protected:
  void SetUp() override {
    NativesTest::SetUp();
    task_pool(2);
    setup(NATIVES, 0x1a3220);
    // every kind's table runs the same recording init operation at +12
    for (u32 table : {0x3957f0u, 0x3957e0u, 0x3957d0u, 0x3957c0u})
      put_u32(table + 12, TASK_VTABLE_SLOT_INIT);
    on_call(TASK_VTABLE_SLOT_INIT, [this](GuestContext& c) { inits.push_back(reg_u32(c, R_A0)); });
  }
  u32 var() { return get_u32(img.base + VAR); }
  std::vector<u32> inits;
};

TEST_F(TaskNatives, RegistrationBindsEveryNative) { expect_bound(); }

// The first native's body is the start-up module's (game_nat_task_start), registered here: a
// shake task of the two floats.
TEST_F(TaskNatives, RatioTaskGoesThroughItsInitialiser) {
  run("AddRatio", {ref(1), F(2.5f), F(0.75f)});
  EXPECT_EQ(get_u32(tasks + 16), guest::SHAKE_TASK_VT);
  EXPECT_EQ(get_f32(tasks + guest::SHK_DURATION), 2.5f);
  EXPECT_EQ(get_f32(tasks + guest::SHK_AMPLITUDE), 0.75f);
  EXPECT_EQ(attached(), (std::vector<std::pair<u32, u32>>{{tasks, obj(1)}}));
  run("AddRatio", {none_ref(), F(2.5f), F(1.5f)});
  EXPECT_EQ(attached(), (std::vector<std::pair<u32, u32>>{{tasks, obj(1)}}));
}

TEST_F(TaskNatives, InstanceLinkTasksKeepTheSourcesInstanceWord) {
  put_u32(img.instances[0] + 488, 0x1111);
  put_u32(img.instances[0] + 492, 0x2222);
  put_u8(tasks + 2, 0x01);  // remove-requested from an earlier life, and other bits in word 0
  put_u16(tasks, 0x7777);
  run("AddInstLinkA", {ref(0), ref(2)});
  EXPECT_EQ(get_u16(tasks), 8u);
  EXPECT_EQ(get_u8(tasks + 2), 0x02u);
  EXPECT_EQ(get_u32(tasks + 16), 0x3957f0u);
  EXPECT_EQ(get_u32(tasks + 28), img.instances[0] + 36);
  EXPECT_EQ(get_u32(tasks + 32), 0x1111u);
  run("AddInstLinkB", {ref(0), ref(2)});
  EXPECT_EQ(get_u16(tasks + 256), 9u);
  EXPECT_EQ(get_u32(tasks + 256 + 32), 0x2222u);
  EXPECT_EQ(inits, (std::vector<u32>{tasks, tasks + 256}));
  EXPECT_EQ(attached().size(), 2u);
  run("AddInstLinkA", {ref(0), ref(2)});  // the pool is full
  run("AddInstLinkA", {ref(0), none_ref()});
  EXPECT_EQ(attached().size(), 2u);
}

TEST_F(TaskNatives, DirectionTasksStoreAUnitVector) {
  auto args = [&](u32 owner, u32 mode_word, std::vector<f32> dir) {
    return std::vector<u32>{ref(1),    owner,   F(1.5f), mode_word, F(dir[0]), F(dir[1]),
                            F(dir[2]), F(7.0f), F(8.0f), F(9.0f),   F(0.25f),  1};
  };
  EXPECT_EQ(run1("AddDirCount", args(none_ref(), 3, {0, 3, 4})), 0u);  // no owner: no task
  EXPECT_TRUE(attached().empty());
  EXPECT_EQ(run1("AddDirCount", args(ref(2), 3, {0, 3, 4})), tasks);
  EXPECT_EQ(get_u16(tasks), 4u);
  EXPECT_EQ(get_u8(tasks + 28), 0u);
  EXPECT_EQ(get_u8(tasks + 29), 1u);
  EXPECT_EQ(get_u32(tasks + 32), 3u);
  EXPECT_EQ(get_f32(tasks + 36), 0.0f);
  EXPECT_EQ(get_f32(tasks + 40), 1.5f);
  EXPECT_EQ(get_f32(tasks + 44), 0.25f);
  EXPECT_EQ(get_f32(tasks + 48), 7.0f);
  EXPECT_EQ(get_f32(tasks + 56), 9.0f);
  EXPECT_FLOAT_EQ(get_f32(tasks + 64), 0.0f);
  EXPECT_FLOAT_EQ(get_f32(tasks + 68), 0.6f);
  EXPECT_FLOAT_EQ(get_f32(tasks + 72), 0.8f);
  EXPECT_EQ(get_u32(tasks + 80), obj(1));
  EXPECT_EQ(attached().back(), (std::pair<u32, u32>{tasks, obj(2)}));
  EXPECT_EQ(run1("AddDirTimed", args(ref(2), F(2.0f), {0, 0, 0})), tasks + 256);
  EXPECT_EQ(get_u8(tasks + 256 + 28), 1u);
  EXPECT_EQ(get_u32(tasks + 256 + 32), 0u);
  EXPECT_EQ(get_f32(tasks + 256 + 36), 2.0f);
  for (u32 k = 64; k < 76; k += 4) EXPECT_EQ(get_f32(tasks + 256 + k), 0.0f);  // zero stays zero
  EXPECT_EQ(run1("AddDirCount", args(ref(2), 3, {0, 3, 4})), 0u);              // the pool is full
}

TEST_F(TaskNatives, ExtendedDirectionTaskAddsItsFlags) {
  EXPECT_EQ(run1("AddDirExt", {ref(1), ref(2), F(1.5f), 4, F(2), 0, 0, F(7), F(8), F(9), F(0.25f),
                               F(0.75f), 1, 0}),
            tasks);
  EXPECT_EQ(get_u16(tasks), 5u);
  EXPECT_EQ(get_u32(tasks + 16), 0x3957c0u);
  EXPECT_EQ(get_u8(tasks + 28), 0u);
  EXPECT_EQ(get_u8(tasks + 29), 1u);
  EXPECT_EQ(get_f32(tasks + 44), 0.75f);
  EXPECT_EQ(get_f32(tasks + 64), 1.0f);
  EXPECT_EQ(get_u8(tasks + 96), 1u);
  EXPECT_EQ(get_u8(tasks + 97), 0u);
  EXPECT_EQ(get_f32(tasks + 100), 0.25f);
  EXPECT_EQ(inits, (std::vector<u32>{tasks}));
}

TEST_F(TaskNatives, StoppingNotifiesOrAsksTheTaskToFinish) {
  const u32 var_ref = VAR;
  put_u32(img.base + VAR, tasks);
  put_u8(tasks + 2, 2);
  rec_task_attach(ctx, tasks, 0);
  put_f32(tasks + 44, 4.5f);
  put_u8(tasks + 29, 1);
  run("StopNotify", {ref(1), var_ref});
  EXPECT_EQ(get_u32(tasks + 88), 2u);  // still linked
  EXPECT_TRUE(in_use(tasks));
  EXPECT_TRUE(ops_at(32).empty());
  EXPECT_EQ(var(), 0u);
  put_u32(img.base + VAR, tasks);
  put_u8(tasks + 29, 0);
  std::vector<u32> words;
  on_call(FN_OPS + 32, [&](GuestContext& c) {
    for (u32 k = 0; k < 36; k += 4) words.push_back(get_u32(reg_u32(c, R_A1) + k));
  });
  run("StopNotify", {ref(1), var_ref});
  EXPECT_FALSE(in_use(tasks)) << "taken out of the pool";
  EXPECT_TRUE(attached().empty());
  EXPECT_EQ(var(), 0u);
  ASSERT_EQ(words.size(), 9u);
  EXPECT_EQ(words[0], 0x3953e0u);
  EXPECT_EQ(words[1], 4u | (36u << 16));
  EXPECT_EQ(words[5], obj(1));
  EXPECT_EQ(words[8], F(4.5f));
  put_u8(tasks + 2, 2);
  rec_task_attach(ctx, tasks, 0);
  run("StopNotify", {ref(1), var_ref});  // an empty variable: nothing
  EXPECT_TRUE(in_use(tasks));
}

// A stop on an object without its table of operations, and an instance link from a source
// without its script instance (+196 of 0), do nothing: no message, no task, no word read at the
// page, the variable as it was, each with a line.
TEST_F(TaskNatives, ObjectsWithoutTheirTableOrInstanceAreLeftOut) {
  const u32 bare = obj(2);
  put_u32(bare + 24, 0);
  put_u32(img.base + VAR, tasks);
  put_u8(tasks + 2, 2);
  rec_task_attach(ctx, tasks, 0);
  testing::internal::CaptureStderr();
  run("StopNotify", {ref(2), VAR});
  EXPECT_EQ(var(), tasks);
  EXPECT_TRUE(in_use(tasks));
  rec_task_detach(ctx, tasks);
  put_u32(obj(1) + 196, 0);
  run("AddInstLinkA", {ref(1), ref(3)});
  run("AddInstLinkB", {ref(1), ref(3)});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("nat_task_stop_notify: the object at"), std::string::npos) << err;
  EXPECT_NE(err.find("the source's instance word is 0"), std::string::npos) << err;
  EXPECT_TRUE(ops.empty());
  EXPECT_TRUE(attached().empty());
  EXPECT_TRUE(inits.empty());
}

TEST_F(TaskNatives, RemovingClearsTheVariable) {
  for (u32 n : {tasks, tasks + 256}) {
    put_u8(n + 2, 2);
    rec_task_attach(ctx, n, 0);
  }
  put_u32(img.base + VAR, tasks);
  run("RemoveIfObject", {none_ref(), VAR});
  EXPECT_EQ(var(), tasks);  // a null object leaves both
  run("RemoveIfObject", {ref(1), VAR});
  EXPECT_EQ(var(), 0u);
  put_u32(img.base + VAR, tasks + 256);
  run("Remove", {none_ref(), VAR});  // the object is not used
  EXPECT_EQ(var(), 0u);
  EXPECT_FALSE(in_use(tasks));
  EXPECT_FALSE(in_use(tasks + 256));
  EXPECT_TRUE(attached().empty());
}

// A task variable whose word is no node of the task pool (a number the script stored, an address
// inside a node or past the pool) names no task: the removals detach nothing and keep the
// variable; nothing is read or written through the word.
TEST_F(TaskNatives, AVariableOfNoTaskNodeRemovesNothing) {
  put_u8(tasks + 2, 2);
  rec_task_attach(ctx, tasks, 0);
  for (const char* native : {"RemoveIfObject", "Remove"})
    for (u32 word : {1u, 0xffffffffu, 0x7fffffffu, tasks + 4, tasks + 2 * TASK_BYTES}) {
      SCOPED_TRACE(std::string(native) + " " + std::to_string(word));
      put_u32(img.base + VAR, word);
      testing::internal::CaptureStderr();
      EXPECT_TRUE(test::low_memory_kept([&] { run(native, {ref(1), VAR}); }));
      EXPECT_NE(testing::internal::GetCapturedStderr().find("is no node of the task pool"),
                std::string::npos);
      EXPECT_EQ(var(), word);
      EXPECT_TRUE(in_use(tasks));
      EXPECT_EQ(attached(), (std::vector<std::pair<u32, u32>>{{tasks, 0}}));
    }
}

// A reference that names a place outside the script's memory (a number passed for it: the word
// below script memory, one past RAM) names no task variable: nothing is read or written there.
TEST_F(TaskNatives, AVariableOutsideTheScriptsMemoryRemovesNothing) {
  put_u8(tasks + 2, 2);
  rec_task_attach(ctx, tasks, 0);
  put_u32(img.base - 4, tasks);
  for (const char* native : {"RemoveIfObject", "Remove", "StopNotify"})
    for (u32 reference : {0xfffffffcu, 0xff000000u}) {
      SCOPED_TRACE(std::string(native) + " " + std::to_string(reference));
      testing::internal::CaptureStderr();
      run(native, {ref(1), reference});
      const std::string said = testing::internal::GetCapturedStderr();
      EXPECT_NE(said.find("outside the script's memory"), std::string::npos) << said;
      EXPECT_EQ(said.find("[io]"), std::string::npos) << said;
      EXPECT_EQ(get_u32(img.base - 4), tasks);
      EXPECT_TRUE(in_use(tasks));
      EXPECT_EQ(attached(), (std::vector<std::pair<u32, u32>>{{tasks, 0}}));
    }
}

TEST_F(TaskNatives, LinkKeysAndPositionTasks) {
  EXPECT_EQ(run1("AddLink", {ref(1), ref(2), none_ref(), F(1), F(2), F(3)}), 0u);
  EXPECT_EQ(run1("AddLink", {ref(1), ref(2), ref(3), F(1), F(2), F(3)}), tasks);
  EXPECT_EQ(get_u16(tasks), 6u);
  EXPECT_EQ(get_u32(tasks + 28), obj(1));
  EXPECT_EQ(get_u32(tasks + 32), obj(3));
  EXPECT_EQ(get_f32(tasks + 52), 2.0f);
  // three keys: made whatever the objects are
  std::vector<u32> a = {none_ref(), none_ref()};
  for (u32 i = 0; i < 3; ++i)
    for (f32 v : {f32(i), f32(i) + 0.5f, f32(i) + 0.25f, 10.0f + i, 20.0f + i}) a.push_back(F(v));
  EXPECT_EQ(run1("AddThreeKeys", a), tasks + 256);
  const u32 n = tasks + 256;
  EXPECT_EQ(get_u16(n), 24u);
  EXPECT_EQ(get_f32(n + 32 + 16 * 2 + 4), 2.5f);
  EXPECT_EQ(get_f32(n + 92 + 4), 11.0f);
  EXPECT_EQ(get_f32(n + 80 + 8), 22.0f);
  EXPECT_EQ(get_u32(n + 104), 0u);
  EXPECT_EQ(attached().back(), (std::pair<u32, u32>{n, 0u}));
  // from a position: the owner's second vector and the native's own entry word
  rec_task_detach(ctx, tasks);
  put_vec4(obj(2) + 128, {4, 5, 6, 7});
  run("AddFromPosition", {ref(2), F(1), F(2), F(3), F(0.5f), 9});
  EXPECT_EQ(get_u16(tasks), 10u);
  EXPECT_EQ(get_f32(tasks + 24), 0.5f);
  EXPECT_EQ(get_u32(tasks + 28), 9u);
  EXPECT_EQ(get_vec4(tasks + 32), (test::Vec4{4, 5, 6, 7}));
  EXPECT_EQ(get_f32(tasks + 56), 3.0f);
  EXPECT_EQ(get_u32(tasks + 64), 0x1a2f30u);
}

// Tasks a script started without what their steps reach: a three-key wobble of no owner (the
// null reference, an instance of no object) removes itself when stepped, and a position task
// whose end message goes to the native's own entry word (a code address, no object) sends it to
// none; neither reads the page at address 0 nor calls through it, one line each.
TEST_F(TaskNatives, TasksOfNoOwnerOrNoReceiverCallNothingWhenStepped) {
  std::vector<u32> keys = {none_ref(), none_ref()};
  for (u32 i = 0; i < 15; ++i) keys.push_back(F(1.0f + f32(i)));
  const u32 wobble = run1("AddThreeKeys", keys);
  ASSERT_EQ(wobble, tasks);
  host::diag_limits_reset();
  testing::internal::CaptureStderr();
  EXPECT_TRUE(test::low_memory_kept([&] { game_task_wobble_step(ctx, wobble, 0.1f); }));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("has no owner: removed"), std::string::npos) << err;
  EXPECT_NE(get_u8(wobble + TASK_FLAGS) & TASK_REMOVE, 0u);
  EXPECT_TRUE(ops.empty());
  for (f32 duration : {0.0f, -1.0f}) {
    SCOPED_TRACE(duration);
    task_pool(2);
    ops.clear();
    run("AddFromPosition", {ref(2), F(1), F(2), F(3), F(duration), 0});
    ASSERT_EQ(get_u32(tasks + 64), 0x1a2f30u);
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(test::low_memory_kept([&] { rec_task_turn_step(ctx, tasks, 0.1f); }));
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no message operation, not sent"), std::string::npos) << err;
    EXPECT_NE(get_u8(tasks + TASK_FLAGS) & TASK_REMOVE, 0u);  // it ended all the same
    ASSERT_EQ(ops.size(), 1u);  // the owner turned to its end angles; no message was sent
    EXPECT_EQ(ops[0].object, obj(2));
    EXPECT_EQ(ops[0].slot, GOBJ_SLOT_SET_MATRIX);
  }
}

// An owner (or an instance link's source) whose instance's object word names no object in guest
// RAM (a number where the object would be, as a changed script cell leaves there) starts no task:
// no node is taken, nothing is read or written through the word, a line says so, and the natives
// that answer a task answer 0.
TEST_F(TaskNatives, AnOwnerThatNamesNoObjectStartsNoTask) {
  std::vector<u32> keys = {ref(1), ref(2)};
  for (u32 i = 0; i < 15; ++i) keys.push_back(F(f32(i)));
  const std::vector<NativeCall> cases = {
      {"AddRatio", {ref(2), F(2.5f), F(0.75f)}, 0},
      {"AddInstLinkA", {ref(0), ref(2)}, 0},
      {"AddInstLinkB", {ref(0), ref(2)}, 0},
      {"AddInstLinkA", {ref(2), ref(1)}, 0},  // the source names no object
      {"AddDirCount", {ref(1), ref(2), F(1.5f), 3, F(0), F(3), F(4), F(7), F(8), F(9), F(0.25f), 1},
       1},
      {"AddDirTimed",
       {ref(1), ref(2), F(1.5f), F(2), F(0), F(3), F(4), F(7), F(8), F(9), F(0.25f), 1}, 1},
      {"AddDirExt",
       {ref(1), ref(2), F(1.5f), 4, F(2), 0, 0, F(7), F(8), F(9), F(0.25f), F(0.75f), 1, 0}, 1},
      {"AddLink", {ref(1), ref(2), ref(3), F(1), F(2), F(3)}, 1},
      {"AddThreeKeys", keys, 1},
      {"AddFromPosition", {ref(2), F(1), F(2), F(3), F(0.5f), 4}, 0},
  };
  expect_no_object_starts_no_task(
      2, cases, 2, [this] { EXPECT_TRUE(inits.empty()); }, [this] { inits.clear(); });
}

// A task's other object (a direction task's receiver, a link task's first and third, the three
// keys' first) whose instance's object word names no object in guest RAM is never reached, when
// the native runs or the task steps: where the native wants that object it starts no task (as
// for a null one) and answers 0; the three-key task, made whatever its first object is, keeps 0
// for it. A line says so. The same native with a real object there starts its task, and the
// step reaches that object.
TEST_F(TaskNatives, AnOtherObjectThatNamesNoObjectIsNeverReached) {
  // the kinds' real steps and starts, where the game's tables hold them
  constexpr u32 SPIN_STEP = 0x24c830, SPIN_START = 0x24ca40, SWING_STEP = 0x24ca70;
  constexpr u32 ANCHOR_STEP = 0x24cd00, WOBBLE_STEP = 0x19bc80;
  put_words(guest::TASK_VT_SPIN + 8, {SPIN_STEP, SPIN_START});
  put_words(guest::TASK_VT_SWING + 8, {SWING_STEP, SPIN_START});
  put_u32(guest::TASK_VT_ANCHOR + 8, ANCHOR_STEP);
  put_u32(guest::startup::VT_TASK_WOBBLE + 8, WOBBLE_STEP);
  put_u32(obj(1) + guest::OBJ_WORD36, 0x1111);
  put_u32(obj(3) + guest::OBJ_WORD36, 0x3333);
  const u32 other = ref(3);
  std::vector<u32> keys = {other, ref(2)};
  for (u32 i = 0; i < 15; ++i) keys.push_back(F(1.0f + f32(i)));
  // Whether the step reached a real other object: its end message, the owner kept in its frame.
  const auto told = [this] {
    for (const OpCall& k : ops_at(guest::OBJ_SLOT_MESSAGE))
      if (k.object == obj(3)) return true;
    return false;
  };
  const auto anchored_to = [this](u32 word) {
    for (const OpCall& k : ops_at(guest::OBJ_SLOT_TAKE_WORD))
      if (k.object == obj(2) && k.a[0] == word) return true;
    return false;
  };
  const struct {
    const char* native;
    std::vector<u32> args;
    u32 field;     // the task's word that holds the other object
    bool started;  // whether the native starts its task when that object names none
    std::function<bool()> reached;  // what the step did with a real one
  } cases[] = {
      {"AddDirCount",
       {other, ref(2), F(2000), 1, F(0), F(0), F(1), F(0), F(0), F(0), F(0), 0}, 80, false, told},
      {"AddDirTimed",
       {other, ref(2), F(90), F(0), F(0), F(0), F(1), F(0), F(0), F(0), F(0), 0}, 80, false, told},
      {"AddDirExt",
       {other, ref(2), F(0.01f), 1, F(1), F(0), F(0), F(0), F(0), F(0), F(40), F(0), 1, 0}, 80,
       false, told},
      {"AddLink", {other, ref(2), ref(1), F(1), F(2), F(3)}, 28, false,
       [&] { return anchored_to(0x1111); }},
      {"AddLink", {ref(1), ref(2), other, F(1), F(2), F(3)}, 32, false,
       [&] { return anchored_to(0x3333); }},
      {"AddThreeKeys", keys, 104, true, nullptr},
  };
  for (const auto& k : cases) {
    for (u32 word : {2u, 0xbbbbbbbbu, obj(3)}) {
      SCOPED_TRACE(std::string(k.native) + " " + std::to_string(k.field) + " " +
                   std::to_string(word));
      put_u32(img.instances[3] + SINST_NATIVE, word);
      task_pool(2);
      ops.clear();
      host::diag_limits_reset();
      testing::internal::CaptureStderr();
      const test::IoWatch io;
      u32 node = 1;
      EXPECT_TRUE(test::low_memory_kept([&] {
        node = run1(k.native, k.args);
        for (int i = 0; i < 3; ++i) rec_task_step_all(ctx, 0.5f);
      }));
      io.expect_none(k.native);
      const std::string err = testing::internal::GetCapturedStderr();
      EXPECT_EQ(err.find("[null]"), std::string::npos) << err;
      if (word == obj(3)) {
        ASSERT_EQ(node, tasks);
        EXPECT_EQ(get_u32(node + k.field), obj(3));
        if (k.reached) {
          EXPECT_TRUE(k.reached());
        }
        continue;
      }
      for (const OpCall& op : ops) EXPECT_NE(op.object, word) << op.slot;
      EXPECT_NE(err.find("names no object in guest RAM"), std::string::npos) << err;
      if (!k.started) {
        EXPECT_EQ(node, 0u);
        EXPECT_TRUE(ops.empty());
        EXPECT_FALSE(in_use(tasks));
        continue;
      }
      ASSERT_EQ(node, tasks);
      EXPECT_EQ(get_u32(node + k.field), 0u);
    }
  }
}

}  // namespace task_natives_test
}  // namespace natives_test
