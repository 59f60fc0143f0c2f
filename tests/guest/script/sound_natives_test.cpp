#include "guest/display/display.h"
#include "tests/guest/script/native_fixture.h"
#include "tests/guest/script/script_sound_fixture.h"
#include "tests/support/low_memory.h"

namespace script_test {
namespace sound_natives_test {

using namespace guest;
using sound_test::M;

constexpr u32 REGISTER = 0x24aae0;
constexpr u32 NOTIFY_NAME = 0x382da0, STUB_FORMAT = 0x382dc0;
// The application object and its table of virtual operations are game data: its per-frame
// service (slot +36) is a stand-in that counts the frames a waiting native lets pass.
constexpr u32 APP = 0x710000, APP_VTABLE = 0x710100, APP_SERVICE = 0x0f2000;

const std::vector<NativeRow> NATIVES = {
    {0x382e08, 0x24a1b0, "SoundPlay", 4, 0},       {0x382e18, 0x24a210, "SoundPlayAt", 5, 0},
    {0x382e30, 0x24a280, "BankRegister", 2, 0},    {0x382e40, 0x24a2b0, "BankLoad", 2, 0},
    {0x382e50, 0x24a2e0, "BankLoadAsync", 2, 0},   {0x382e70, 0x24a330, "StreamOpen", 1, 1},
    {0x382e90, 0x24a360, "StreamOpenWait", 1, 1},  {0x382eb0, 0x24a400, "StreamStart", 2, 0},
    {0x382ec0, 0x24a450, "StreamRelease", 1, 0},   {0x382ee0, 0x24a490, "FollowStart", 3, 1},
    {0x382f00, 0x24a4f0, "FollowFire", 3, 0},      {0x382f30, 0x24a540, "FollowStop", 1, 0},
    {0x382f50, 0x24a580, "PathStart", 28, 1},      {0x382f70, 0x24a610, "PathStop", 1, 0},
    {0x382f90, 0x24a650, "NotifyInstance", 4, 0},  {0x382fb0, 0x24a790, "StreamVolume", 2, 0},
    {0x382fd0, 0x24a7d0, "StreamFade", 3, 0},      {0x382ff0, 0x24a820, "StreamFadeRel", 3, 0},
    {0x383000, 0x24a880, "PairA", 2, 0},           {0x383020, 0x24a8b0, "SoundLogStub", 5, 0},
    {0x383030, 0x24a900, "PairB", 2, 0},           {0x383050, 0x24a930, "ChannelVolume", 3, 0},
    {0x383070, 0x24a980, "ChannelFlag4", 1, 0},    {0x383090, 0x24a9b0, "ChannelResume", 3, 0},
    {0x3830b0, 0x24a9f0, "ChannelPause", 3, 0},    {0x3830d0, 0x24aa30, "ChannelStop", 3, 0},
    {0x3830e0, 0x24aa70, "EventParam", 2, 0},      {0x383100, 0x24aaa0, "CategoryLevels", 2, 0},
};

constexpr u32 NOTIFIED = 0xc0;  // globals written by the notice function

// The natives run through the interpreter into the real sound system and task pool.
class SoundNatives : public ScriptSoundFixture<NativeTest> {
 protected:
  void SetUp() override {
    ScriptSoundFixture::SetUp();
    put_string(NOTIFY_NAME, "OnNotify");
    put_string(STUB_FORMAT, "sound stub called\n");
    // OnNotify(a, b, c) keeps its arguments
    ScriptCode notify;
    for (u32 i = 0; i < 3; ++i)
      notify.op(Op::LOAD, s32(-12 + 4 * i), FRAME).op(Op::STORE, s32(NOTIFIED + 4 * i), GLOBAL);
    notify.ret(4, 0);
    strings = {"bank.snd", "music"};
    setup(NATIVES, REGISTER, {{"OnNotify", notify}}, &NATIVES[4]);
    put_vec4(OBJECT + OBJ_POSITION, {1, 2, 3, 1});
    put_u32(SOUND_APP_OBJECT, APP);
    put_vtable(APP, {APP_VTABLE});
    put_u32(APP_VTABLE + SOUND_APP_WAIT_SLOT, APP_SERVICE);
    on_call(APP_SERVICE, [this](GuestContext& c) {
      ++frames;
      EXPECT_EQ(reg_u32(c, R_A0), APP);
      EXPECT_EQ(get_u8(VBLANK_FLAG), 0) << "the wait took the blank";
      if (each_frame) each_frame();
      put_u8(VBLANK_FLAG, 1);  // the next blank
    });
    put_u8(VBLANK_FLAG, 1);
  }
  u32 id(const char* s) { return test::script_hash(s); }
  u32 open_stream(const char* name = "MUSIC") {
    const u32 at = text(name);
    return sound_stream_open(ctx, at, 0);
  }

  u32 frames = 0;
  std::function<void()> each_frame;
};

TEST_F(SoundNatives, RegistrationBindsEveryImportToItsNative) {
  for (u32 i = 0; i < NATIVES.size(); ++i)
    EXPECT_EQ(get_u32(img.native_cells[i]), NATIVES[i].entry) << NATIVES[i].name;
}

TEST_F(SoundNatives, PlayStartsAnInstanceOfTheRequestAndAlwaysAsks) {
  run_native("SoundPlay", {BANK, SOUND, F(-2.0f), F(-4.0f)});
  EXPECT_EQ(unpopped(), 0);
  ASSERT_EQ(active_instances(), 1u);
  const u32 h = instance(0);
  EXPECT_EQ(get_u32(h + SI_EVENT), event_at(image, 0));
  EXPECT_EQ(get_f32(h + SI_VOLUME_L), -2.0f);
  EXPECT_EQ(get_f32(h + SI_VOLUME_R), -4.0f);
  EXPECT_EQ(flags(h) & (SIF_RELEASED | SIF_KEYED_ON | SIF_POSITIONAL),
            SIF_RELEASED | SIF_KEYED_ON) << "played and forgotten, not positional";
  // no guard: an event the bank does not hold reaches the sound system, which plays nothing
  run_native("SoundPlay", {0, 0, F(1.0f), F(1.0f)});
  EXPECT_EQ(unpopped(), 0);
  EXPECT_EQ(active_instances(), 1u);
}

TEST_F(SoundNatives, PlayAtNeedsABankAndAnEventAndPlaysAtThePoint) {
  run_native("SoundPlayAt", {0, FOLLOWING, F(1.0f), F(2.0f), F(3.0f)});
  run_native("SoundPlayAt", {BANK, 0, F(1.0f), F(2.0f), F(3.0f)});
  EXPECT_EQ(unpopped(), 0);
  EXPECT_EQ(active_instances(), 0u);
  run_native("SoundPlayAt", {BANK, FOLLOWING, F(1.0f), F(2.0f), F(3.0f)});
  EXPECT_EQ(unpopped(), 0);
  ASSERT_EQ(active_instances(), 1u);
  const u32 h = instance(0);
  EXPECT_EQ(get_u32(h + SI_EVENT), event_at(image, 1));
  EXPECT_EQ(get_vec4(h + SI_POSITION), (test::Vec4{1, 2, 3, 0}));
  EXPECT_NE(flags(h) & SIF_POSITIONAL, 0u);
}

// Setters of the sound system's parameters: what each leaves in the sound manager.
TEST_F(SoundNatives, ParameterSettersReachTheSoundManager) {
  run_native("PairA", {F(1.5f), F(2.5f)});
  EXPECT_EQ(get_f32(M + SM_CENTRE_RADIUS), 1.5f);
  EXPECT_EQ(get_f32(M + SM_AUDIBLE_RANGE), 2.5f);
  run_native("PairB", {F(-1.5f), F(0.25f)});
  EXPECT_EQ(get_f32(M + SM_NEAR_SCALE), -1.5f);
  EXPECT_EQ(get_f32(M + SM_FADE_SCALE), 0.25f);
  run_native("EventParam", {77, I(-2)});
  const u32 category = sound_category_get(ctx, M, 77);
  EXPECT_EQ(s32(get_u32(category + SC_MAX)), -2);
  run_native("CategoryLevels", {4, F(-20.0f)});
  const u32 bus = sound_bus_get(ctx, M, 4);
  EXPECT_EQ(get_f32(bus + SB_VOLUME_L), -20.0f);
  EXPECT_EQ(get_f32(bus + SB_VOLUME_R), -20.0f) << "the one level on both sides";
  EXPECT_EQ(unpopped(), 0);
}

TEST_F(SoundNatives, BankRegisterAndLoad) {
  run_native("BankRegister", {3, 1000});
  const u32 bank = sound_bank_find(ctx, M, 3);
  ASSERT_NE(bank, 0u);
  EXPECT_EQ(get_u32(bank + SBK_SAMPLE_SIZE), 1000u);
  EXPECT_EQ(get_u32(bank + SBK_STATE), SBK_REGISTERED);
  // The load waits frame by frame until the frame's bank step has ended it (here the frame
  // service finishes the load on the second frame).
  each_frame = [&] {
    if (frames == 2) put_u32(bank + SBK_STATE, SBK_READY);
  };
  run_native("BankLoad", {3, id("bank.snd")});
  EXPECT_EQ(unpopped(), 0);
  EXPECT_EQ(get_string(bank + SBK_FILE_NAME), "bank.snd");
  EXPECT_EQ(frames, 2u);
  EXPECT_EQ(logged("bank"), 0u);
  // a bank never registered: no wait, the failure is logged and the script goes on
  frames = 0;
  run_native("BankLoad", {12, id("bank.snd")});
  EXPECT_EQ(frames, 0u);
  EXPECT_EQ(log_lines().back(), "bank bank.snd failed");
}

TEST_F(SoundNatives, AsyncBankLoadGivesTheWatchingTaskTheCallingObject) {
  run_native("BankRegister", {6, 0});
  const u32 bank = sound_bank_find(ctx, M, 6);
  // as a method on the running instance: a0 is the instance's object
  run_native("BankLoadAsync", {6, id("bank.snd")}, "method_");
  EXPECT_EQ(get_u32(bank + SBK_STATE), SBK_REQUESTED);
  EXPECT_EQ(get_string(bank + SBK_FILE_NAME), "bank.snd");
  ASSERT_EQ(tasks().size(), 1u);
  const u32 task = tasks()[0];
  EXPECT_EQ(get_u16(task + TASK_KIND), TASK_KIND_BANK_WAIT);
  EXPECT_EQ(get_u32(task + TASK_OWNER), OBJECT);
  EXPECT_EQ(get_u32(task + BANK_WAIT_ID), 6u);
  // as a plain native: a0 is the native's own entry
  put_u32(bank + SBK_STATE, SBK_READY);
  run_native("BankLoadAsync", {6, id("bank.snd")});
  ASSERT_EQ(tasks().size(), 2u);
  EXPECT_EQ(get_u32(tasks()[0] + TASK_OWNER), 0x24a2e0u);
  // a load that did not start (the bank is loading already) gets no task
  put_u32(bank + SBK_STATE, SBK_LOADING);
  run_native("BankLoadAsync", {6, id("bank.snd")});
  EXPECT_EQ(tasks().size(), 2u);
  EXPECT_EQ(unpopped(), 0);
}

TEST_F(SoundNatives, StreamOpenPushesTheStream) {
  run_native("StreamOpen", {id("music")});
  const u32 s = result();
  ASSERT_EQ(s, sound_stream_at(M, 0));
  EXPECT_EQ(get_u32(M + SM_STREAM_ACTIVE), 1u);
  EXPECT_EQ(get_string(s + SS_NAME), "music");
  EXPECT_EQ(sound_stream_get_state(ctx, s), 3u) << "opening";
}

TEST_F(SoundNatives, StreamOpenWaitWaitsWhileOpening) {
  // The state as the module's answers would set it, one value per frame.
  std::vector<u32> states;
  each_frame = [&] {
    const u32 s = sound_stream_at(M, get_u32(M + SM_STREAM_ACTIVE) - 1);
    put_u16(s + SS_STATUS, u16(states.at(frames - 1)));
  };
  struct Case {
    const char* name;
    std::vector<u32> states;
    u32 frames;
    bool closed;
  } cases[] = {
      {"two frames opening, then failed", {3, 2}, 2, true},
      {"failed in state 1", {1}, 1, true},
      {"ready", {0}, 1, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    frames = 0;
    states = k.states;
    run_native("StreamOpenWait", {id("music")});
    const u32 s = sound_stream_at(M, get_u32(M + SM_STREAM_ACTIVE) - 1);
    EXPECT_EQ(frames, k.frames);
    EXPECT_EQ(get_u8(s + SS_FLAGS) & SSF_CLOSING, k.closed ? SSF_CLOSING : 0);
    EXPECT_EQ(result(), k.closed ? 0u : s);
  }
  // no stream (streams blocked): 0 without waiting
  frames = 0;
  sound_set_streams_blocked(ctx, 1);
  run_native("StreamOpenWait", {id("music")});
  EXPECT_EQ(frames, 0u);
  EXPECT_EQ(result(), 0u);
}

TEST_F(SoundNatives, StreamLevelsAndFades) {
  const u32 s = open_stream();
  clear_cmds();
  run_native("StreamStart", {s, F(-3.0f)});
  EXPECT_EQ(unpopped(), 0);
  EXPECT_EQ(subs().at(0), u32(SND_KEY_ON));
  EXPECT_EQ(get_f32(s + SS_LEVEL), -3.0f);
  run_native("StreamVolume", {s, F(-12.0f)});
  EXPECT_EQ(get_f32(s + SS_LEVEL), -12.0f);
  run_native("StreamFade", {s, F(-6.0f), F(2.0f)});
  EXPECT_EQ(get_f32(s + SS_RAMP_TARGET), -6.0f);
  EXPECT_EQ(get_f32(s + SS_RAMP_RATE), 0.5f) << "over the time";
  EXPECT_EQ(get_f32(s + SS_RAMP_DELAY), 0.0f);
  EXPECT_EQ(get_u32(s + SS_RAMP_CURVE), 0u);
  EXPECT_EQ(get_f32(s + SS_LEVEL), -12.0f) << "the ramp steps run later";
  // a null stream does nothing
  clear_cmds();
  for (const char* n : {"StreamStart", "StreamVolume", "StreamFade"}) run_native(n, {0, 0, 0});
  EXPECT_TRUE(cmds().empty());
  EXPECT_EQ(get_f32(s + SS_RAMP_TARGET), -6.0f);
}

// A stream handle that is no stream record of the manager (a number the script made up, an
// address inside a record) names no stream: nothing is sent or written through it; a stream of no
// name (a string the table has not, popped as 0) is not opened.
TEST_F(SoundNatives, AWordOfNoStreamNamesNone) {
  const u32 s = open_stream();
  const u32 active = get_u32(M + SM_STREAM_ACTIVE);
  for (u32 word : {1u, 0xffffffffu, 0x7fffffffu, s + 4}) {
    SCOPED_TRACE(word);
    clear_cmds();
    const std::vector<u32> record = cells(s, 16);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(test::low_memory_kept([&] {
      for (const char* n : {"StreamStart", "StreamVolume", "StreamFade"})
        run_native(n, {word, F(-1.0f), F(1.0f)});
    }));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("is no stream of the sound manager"),
              std::string::npos);
    EXPECT_TRUE(cmds().empty());
    EXPECT_EQ(cells(s, 16), record);
  }
  for (const char* n : {"StreamOpen", "StreamOpenWait"}) {
    testing::internal::CaptureStderr();
    EXPECT_TRUE(test::low_memory_kept([&] { run_native(n, {0}); })) << n;
    EXPECT_NE(testing::internal::GetCapturedStderr().find("a stream of no name is not opened"),
              std::string::npos);
    EXPECT_EQ(result(), 0u) << n;
    EXPECT_EQ(get_u32(M + SM_STREAM_ACTIVE), active) << n;
  }
}

// Natives that end a handle held in a script variable.
TEST_F(SoundNatives, ReleaseNativesEndTheHandleAndClearTheVariable) {
  const u32 stream_a = open_stream(), stream_b = open_stream();
  run_native("FollowStart", {obj_ref(), BANK, FOLLOWING});
  const u32 follow = result();
  std::vector<u32> args = {obj_ref(), BANK, FOLLOWING, 2};
  for (u32 k = 0; k < 24; ++k) args.push_back(F(f32(k)));
  run_native("PathStart", args);
  const u32 line = result();
  ASSERT_NE(follow, 0u);
  ASSERT_NE(line, 0u);
  struct Case {
    const char* native;
    u32 handle;
    std::function<bool()> ended;
  } cases[] = {
      {"StreamRelease", stream_a, [&] { return (get_u8(stream_a + SS_FLAGS) & SSF_CLOSING) != 0; }},
      {"FollowStop", follow,
       [&] { return (get_u8(follow + TASK_FLAGS) & TASK_REMOVE) != 0 && get_u32(follow + SFT_HANDLE) == 0; }},
      {"PathStop", line, [&] { return (get_u8(line + TASK_FLAGS) & TASK_REMOVE) != 0; }},
      {"StreamFadeRel", stream_b,
       [&] { return (get_u8(stream_b + SS_FLAGS) & SSF_CLOSE_AFTER_RAMP) != 0; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.native);
    set_var(0);
    run_native(k.native, {VAR, F(-6.0f), F(2.0f)});
    EXPECT_FALSE(k.ended()) << "a variable holding 0 ends nothing";
    EXPECT_EQ(var(), 0u);
    set_var(k.handle);
    testing::internal::CaptureStderr();
    run_native(k.native, {0, F(-6.0f), F(2.0f)});  // no variable: nothing is ended
    EXPECT_NE(testing::internal::GetCapturedStderr().find("the script passed no variable"),
              std::string::npos);
    EXPECT_EQ(unpopped(), 0);
    EXPECT_FALSE(k.ended());
    EXPECT_EQ(var(), k.handle);
    // A number where the variable's reference goes names a place far past the script's memory.
    testing::internal::CaptureStderr();
    run_native(k.native, {F(1.0f), F(-6.0f), F(2.0f)});
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("is outside the script's memory"), std::string::npos);
    EXPECT_EQ(said.find("[io]"), std::string::npos) << said;
    EXPECT_EQ(unpopped(), 0);
    EXPECT_FALSE(k.ended());
    EXPECT_EQ(var(), k.handle);
    run_native(k.native, {VAR, F(-6.0f), F(2.0f)});
    EXPECT_EQ(unpopped(), 0);
    EXPECT_TRUE(k.ended());
    EXPECT_EQ(var(), 0u);
  }
  // the fade form ramps to the level over the time
  EXPECT_EQ(get_f32(stream_b + SS_RAMP_TARGET), -6.0f);
  EXPECT_EQ(get_f32(stream_b + SS_RAMP_RATE), 0.5f);
}

TEST_F(SoundNatives, FollowingSoundsNeedAnObjectAndAPositiveBankAndEvent) {
  struct Case {
    const char* name;
    u32 object;
    s32 bank, event;
    bool made;
  } cases[] = {
      {"bank -1", obj_ref(), -1, FOLLOWING, false},
      {"event 0", obj_ref(), BANK, 0, false},
      {"no object", none_ref(), BANK, FOLLOWING, false},
      {"null instance", 0, BANK, FOLLOWING, false},
      {"bank 7, event 10", obj_ref(), BANK, FOLLOWING, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const size_t before = tasks().size();
    run_native("FollowStart", {k.object, I(k.bank), I(k.event)});
    const u32 task = result();
    run_native("FollowFire", {k.object, I(k.bank), I(k.event)});
    EXPECT_EQ(unpopped(), 0);
    ASSERT_EQ(tasks().size(), before + (k.made ? 2 : 0));
    if (!k.made) {
      EXPECT_EQ(task, 0u);
      continue;
    }
    const u32 fired = tasks()[0];
    EXPECT_EQ(tasks()[1], task);
    for (u32 t : {task, fired}) {
      EXPECT_EQ(get_u16(t + TASK_KIND), TASK_KIND_SOUND_FOLLOW);
      EXPECT_EQ(get_u32(t + TASK_OWNER), OBJECT);
      EXPECT_EQ(get_u32(get_u32(t + SFT_HANDLE) + SI_EVENT), event_at(image, 1));
      EXPECT_EQ(get_vec4(t + SFT_POSITION), (test::Vec4{1, 2, 3, 1}));
    }
    EXPECT_EQ(get_u8(task + SFT_END_WHEN_DONE), 0) << "follow";
    EXPECT_EQ(get_u8(fired + SFT_END_WHEN_DONE), 1) << "fire and forget";
  }
}

TEST_F(SoundNatives, PathStartAlwaysTakesEightPoints) {
  std::vector<u32> args = {obj_ref(), BANK, FOLLOWING, 12};
  for (u32 p = 0; p < 8; ++p)
    for (u32 k = 0; k < 3; ++k) args.push_back(F(f32(10 * p + k)));
  run_native("PathStart", args);
  EXPECT_EQ(unpopped(), 0);  // 28 cells
  const u32 task = result();
  ASSERT_NE(task, 0u);
  EXPECT_EQ(get_u16(task + TASK_KIND), TASK_KIND_SOUND_LINE);
  EXPECT_EQ(get_u32(task + TASK_OWNER), OBJECT);
  EXPECT_EQ(get_u32(task + SLT_COUNT), 8u) << "the task limits the count";
  EXPECT_EQ(get_u32(get_u32(task + SLT_HANDLE) + SI_EVENT), event_at(image, 1));
  for (u32 p = 0; p < 8; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(get_vec4(task + SLT_POINTS + 16 * p),
              (test::Vec4{f32(10 * p), f32(10 * p + 1), f32(10 * p + 2), 0.0f}));
  }
  // no object: no task, 0 pushed, the same cells taken
  args[0] = none_ref();
  run_native("PathStart", args);
  EXPECT_EQ(tasks().size(), 1u);
  EXPECT_EQ(result(), 0u);
  EXPECT_EQ(unpopped(), 0);
}

// An object word that names no object in guest RAM (a number where an instance's object would
// be, on the instance given or the one the native runs on) owns no task: the following and path
// sounds start none and answer 0, the asynchronous load starts without its watching task; nothing
// is read or written through the word.
TEST_F(SoundNatives, AnObjectWordThatNamesNoObjectOwnsNoTask) {
  run_native("BankRegister", {6, 0});
  const u32 bank = sound_bank_find(ctx, M, 6);
  std::vector<u32> path = {obj_ref(), BANK, FOLLOWING, 3};
  for (u32 i = 0; i < 24; ++i) path.push_back(F(f32(i)));
  for (u32 word : {2u, 0xbbbbbbbbu}) {
    SCOPED_TRACE(word);
    put_u32(img.instances[0] + SINST_NATIVE, word);
    put_u32(img.instances[1] + SINST_NATIVE, word);
    put_u32(bank + SBK_STATE, SBK_READY);
    testing::internal::CaptureStderr();
    u32 follow = 1, line = 1;
    EXPECT_TRUE(test::low_memory_kept([&] {
      run_native("FollowStart", {obj_ref(), BANK, FOLLOWING});
      follow = result();
      run_native("FollowFire", {obj_ref(), BANK, FOLLOWING});
      run_native("PathStart", path);
      line = result();
      run_native("BankLoadAsync", {6, id("bank.snd")}, "method_");
    }));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("names no object in guest RAM"),
              std::string::npos);
    EXPECT_EQ(follow, 0u);
    EXPECT_EQ(line, 0u);
    // A method runs on no word that names no object bound to its instance.
    EXPECT_EQ(get_u32(bank + SBK_STATE), SBK_READY) << "no load starts";
    EXPECT_TRUE(tasks().empty());
    EXPECT_EQ(unpopped(), 0);
  }
}

// Channel 1 playing a stream: each native moves it as the channel operation it reaches does.
TEST_F(SoundNatives, ChannelNativesDriveTheMusicChannel) {
  const u32 ch = sound_channel_at(M, 1), s = open_stream();
  put_u32(ch + SCH_STATE, u32(SCH_PLAYING));
  put_u32(ch + SCH_CURRENT, s);
  put_f32(ch + SCH_CURRENT_DB, -1.0f);
  put_u32(ch + SCH_TRACK_SET, 0x1f40000);
  auto state = [&] { return s32(get_u32(ch + SCH_STATE)); };
  run_native("ChannelVolume", {1, F(1.0f), F(-9.0f)});
  EXPECT_EQ(get_f32(ch + SCH_CHANNEL_DB), -9.0f);
  EXPECT_EQ(get_f32(s + SS_RAMP_TARGET), -10.0f) << "the channel level on the track's";
  EXPECT_EQ(get_f32(s + SS_RAMP_RATE), 1.0f);
  run_native("ChannelFlag4", {1});
  EXPECT_NE(get_u8(ch + SCH_FLAGS) & SCHF_SWITCH_NOW, 0);
  run_native("ChannelResume", {1, F(0.5f), F(-40.0f)});
  EXPECT_EQ(state(), SCH_PAUSING) << "this entry reaches the channel's pause";
  EXPECT_EQ(get_f32(s + SS_RAMP_TARGET), -40.0f);
  run_native("ChannelPause", {1, F(0.25f), F(-4.0f)});
  EXPECT_EQ(state(), SCH_PLAYING) << "and this one its resume";
  EXPECT_EQ(get_f32(s + SS_RAMP_TARGET), -13.0f);
  EXPECT_EQ(get_f32(s + SS_RAMP_RATE), 4.0f);
  run_native("ChannelStop", {1, F(0.5f), F(-96.0f)});
  EXPECT_EQ(state(), SCH_STOPPED);
  EXPECT_EQ(get_u32(ch + SCH_CURRENT), 0u);
  EXPECT_NE(get_u8(s + SS_FLAGS) & SSF_CLOSE_AFTER_RAMP, 0) << "faded out and closed";
  EXPECT_EQ(unpopped(), 0);
  // channel 0 was not touched
  EXPECT_EQ(get_u32(sound_channel_at(M, 0) + SCH_STATE), 0u);
}

TEST_F(SoundNatives, NotifyCallsTheInstanceWithTheValuesInOrder) {
  for (u32 i = 0; i < 3; ++i) put_u32(img.base + NOTIFIED + 4 * i, 0xeeeeeeee);
  run_native("NotifyInstance", {0, F(1.0f), F(2.0f), 5});
  EXPECT_EQ(get_u32(img.base + NOTIFIED), 0xeeeeeeeeu);
  run_native("NotifyInstance", {obj_ref(), F(1.5f), F(-2.5f), 5});
  EXPECT_EQ(unpopped(), 0);
  EXPECT_EQ(get_f32(img.base + NOTIFIED), 1.5f);
  EXPECT_EQ(get_f32(img.base + NOTIFIED + 4), -2.5f);
  EXPECT_EQ(get_u32(img.base + NOTIFIED + 8), 1u);  // the truth value of 5
}

TEST_F(SoundNatives, LogStubTakesFiveCellsAndLogsItsText) {
  run_native("SoundLogStub", {1, F(2.0f), F(3.0f), F(4.0f), F(5.0f)});
  EXPECT_EQ(unpopped(), 0);
  EXPECT_EQ(log_lines(), std::vector<std::string>{"sound stub called"});
  EXPECT_EQ(active_instances(), 0u);
}

}  // namespace sound_natives_test
}  // namespace script_test
