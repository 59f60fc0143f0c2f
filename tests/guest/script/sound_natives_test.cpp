#include "tests/guest/script/native_fixture.h"

namespace script_test {
namespace sound_natives_test {

// Sound services and tasks, called by guest address.
constexpr u32 SOUND_PLAY = 0x266370, BANK_REGISTER = 0x265f70, BANK_LOAD = 0x2660d0;
constexpr u32 BANK_LOAD_BEGIN = 0x266180, BANK_WATCH_TASK = 0x24bab0;
constexpr u32 STREAM_OPEN = 0x266f10, STREAM_GET_STATE = 0x2671a0, STREAM_CLOSE = 0x2673d0;
constexpr u32 STREAM_DETACH = 0x2673a0, STREAM_START = 0x267290, STREAM_SET_VOLUME = 0x2671b0;
constexpr u32 STREAM_FADE = 0x2671e0, STREAM_FADE_RELEASE = 0x2672c0;
constexpr u32 SET_PAIR_A = 0x266d00, SET_PAIR_B = 0x265bf0;
constexpr u32 CHANNEL_SET_VOLUME = 0x2676d0, CHANNEL_SET_FLAG4 = 0x267470;
constexpr u32 CHANNEL_RESUME = 0x2677c0, CHANNEL_PAUSE = 0x267830, CHANNEL_STOP = 0x2678d0;
constexpr u32 EVENT_PARAM_SET = 0x265f30, CATEGORY_SET_LEVELS = 0x265d40;
constexpr u32 TASK_SOUND_START = 0x24d950, TASK_SOUND_STOP = 0x24d900;
constexpr u32 TASK_PATH_START = 0x24dd40, TASK_PATH_STOP = 0x24dcf0;
constexpr u32 DISP_WAIT_VBLANK = 0x1be0f0, APP_OBJECT = 0x399b8c;
constexpr u32 APP = 0x710000, APP_VTABLE = 0x710100, APP_SERVICE = 0x0f2000;
constexpr u32 REGISTER = 0x24aae0;
constexpr u32 NOTIFY_NAME = 0x382da0, STUB_FORMAT = 0x382dc0;
constexpr u32 STREAM = 0x720000, TASK = 0x730000;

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

class SoundNatives : public NativeTest {
 protected:
  void SetUp() override {
    NativeTest::SetUp();
    put_string(NOTIFY_NAME, "OnNotify");
    put_string(STUB_FORMAT, "sound stub called\n");
    // OnNotify(a, b, c) keeps its arguments
    ScriptCode notify;
    for (u32 i = 0; i < 3; ++i)
      notify.op(Op::LOAD, s32(-12 + 4 * i), FRAME).op(Op::STORE, s32(NOTIFIED + 4 * i), GLOBAL);
    notify.ret(4, 0);
    strings = {"bank.snd", "music"};
    setup(NATIVES, REGISTER, {{"OnNotify", notify}}, &NATIVES[4]);
    for (u32 a : {SOUND_PLAY, BANK_REGISTER, BANK_LOAD, BANK_WATCH_TASK, STREAM_CLOSE,
                  STREAM_DETACH, STREAM_START, STREAM_SET_VOLUME, STREAM_FADE, STREAM_FADE_RELEASE,
                  SET_PAIR_A, SET_PAIR_B, CHANNEL_SET_VOLUME, CHANNEL_SET_FLAG4, CHANNEL_RESUME,
                  CHANNEL_PAUSE, CHANNEL_STOP, EVENT_PARAM_SET, CATEGORY_SET_LEVELS,
                  TASK_SOUND_STOP, TASK_PATH_STOP, DISP_WAIT_VBLANK, APP_SERVICE})
      stub(a);
    stub(TASK_SOUND_START, [](GuestContext&) { return TASK; });
    stub(TASK_PATH_START, [](GuestContext&) { return TASK + 0x100; });
    stub(STREAM_OPEN, [this](GuestContext&) { return open_result; });
    stub(BANK_LOAD_BEGIN, [this](GuestContext&) { return load_begins; });
    put_u32(APP_OBJECT, APP);
    put_vtable(APP, {APP_VTABLE});
    put_u32(APP_VTABLE + 36, APP_SERVICE);
  }
  u32 id(const char* s) { return test::script_hash(s); }

  u32 open_result = STREAM;
  u32 load_begins = 1;
};

TEST_F(SoundNatives, RegistrationBindsEveryImportToItsNative) {
  for (u32 i = 0; i < NATIVES.size(); ++i)
    EXPECT_EQ(get_u32(img.native_cells[i]), NATIVES[i].entry) << NATIVES[i].name;
}

TEST_F(SoundNatives, PlayBuildsTheRequestAndAlwaysPlays) {
  std::vector<std::vector<u8>> requests;
  on_call(SOUND_PLAY, [&](GuestContext& c) {
    std::vector<u8> r;
    for (u32 k = 0; k < 40; ++k) r.push_back(get_u8(reg_u32(c, R_A0) + k));
    requests.push_back(r);
  });
  auto word = [](const std::vector<u8>& r, u32 at) {
    return u32(r[at]) | u32(r[at + 1]) << 8 | u32(r[at + 2]) << 16 | u32(r[at + 3]) << 24;
  };
  run_native("SoundPlay", {7, 9, F(0.5f), F(-2.0f)});
  run_native("SoundPlay", {0, 0, F(1.0f), F(1.0f)});  // no guard
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(word(requests[0], 28), 7u);
  EXPECT_EQ(word(requests[0], 32), 9u);
  EXPECT_EQ(word(requests[0], 20), F(0.5f));
  EXPECT_EQ(word(requests[0], 24), F(-2.0f));
  EXPECT_EQ(requests[0][36], 0);
  EXPECT_EQ(word(requests[1], 28), 0u);
  EXPECT_EQ(unpopped(), 0);

  // the positional form plays only with a bank and an event
  requests.clear();
  run_native("SoundPlayAt", {0, 9, F(1.0f), F(2.0f), F(3.0f)});
  run_native("SoundPlayAt", {7, 0, F(1.0f), F(2.0f), F(3.0f)});
  EXPECT_TRUE(requests.empty());
  run_native("SoundPlayAt", {7, 9, F(1.0f), F(2.0f), F(3.0f)});
  ASSERT_EQ(requests.size(), 1u);
  const std::vector<u8>& r = requests[0];
  EXPECT_EQ(word(r, 0), F(1.0f));
  EXPECT_EQ(word(r, 4), F(2.0f));
  EXPECT_EQ(word(r, 8), F(3.0f));
  EXPECT_EQ(word(r, 12), F(0.0f));
  EXPECT_EQ(word(r, 16), 0u);
  EXPECT_EQ(word(r, 28), 7u);
  EXPECT_EQ(word(r, 32), 9u);
  EXPECT_EQ(r[36], 1);
  EXPECT_EQ(unpopped(), 0);
}

// Natives that pass their arguments on: the service, its integer and float arguments.
TEST_F(SoundNatives, ServicesGetTheirArgumentsInTheirRegisters) {
  const u32 bank_text_id = id("bank.snd");
  struct Case {
    const char* native;
    std::vector<u32> args;
    u32 service;
    std::vector<u32> ints;
    std::vector<f32> floats;
  } cases[] = {
      {"BankRegister", {3, 1000}, BANK_REGISTER, {3, 1000}, {}},
      {"StreamStart", {STREAM, F(-3.0f)}, STREAM_START, {STREAM}, {}},
      {"StreamStart", {STREAM, F(-3.0f)}, STREAM_SET_VOLUME, {STREAM}, {-3.0f}},
      {"StreamVolume", {STREAM, F(-12.0f)}, STREAM_SET_VOLUME, {STREAM}, {-12.0f}},
      {"StreamFade", {STREAM, F(-6.0f), F(2.0f)}, STREAM_FADE, {STREAM, 0}, {2.0f, 0.0f, -6.0f}},
      {"PairA", {F(1.5f), F(2.5f)}, SET_PAIR_A, {}, {1.5f, 2.5f}},
      {"PairB", {F(-1.5f), F(0.25f)}, SET_PAIR_B, {}, {-1.5f, 0.25f}},
      {"ChannelVolume", {2, F(1.0f), F(-9.0f)}, CHANNEL_SET_VOLUME, {2, 0}, {1.0f, -9.0f, -9.0f}},
      {"ChannelFlag4", {5}, CHANNEL_SET_FLAG4, {5}, {}},
      {"ChannelResume", {1, F(0.5f), F(-4.0f)}, CHANNEL_RESUME, {1}, {0.5f, -4.0f}},
      {"ChannelPause", {1, F(0.5f), F(-4.0f)}, CHANNEL_PAUSE, {1}, {0.5f, -4.0f}},
      {"ChannelStop", {1, F(0.5f), F(-4.0f)}, CHANNEL_STOP, {1}, {0.5f, -4.0f}},
      {"EventParam", {77, I(-2)}, EVENT_PARAM_SET, {77, I(-2)}, {}},
      {"CategoryLevels", {4, F(-20.0f)}, CATEGORY_SET_LEVELS, {4}, {-20.0f, -20.0f}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.native);
    seen.clear();
    run_native(k.native, k.args);
    EXPECT_EQ(unpopped(), 0);
    const std::vector<ServiceCall> got = calls_to(k.service);
    ASSERT_EQ(got.size(), 1u);
    for (u32 i = 0; i < k.ints.size(); ++i) EXPECT_EQ(got[0].a[i], k.ints[i]) << "a" << i;
    for (u32 i = 0; i < k.floats.size(); ++i) EXPECT_EQ(got[0].f[i], k.floats[i]) << "f" << i;
  }
  // the bank file arrives as its text
  seen.clear();
  run_native("BankLoad", {3, bank_text_id});
  ASSERT_EQ(calls_to(BANK_LOAD).size(), 1u);
  EXPECT_EQ(get_string(calls_to(BANK_LOAD)[0].a[1]), "bank.snd");
  // a null stream does nothing
  seen.clear();
  for (const char* n : {"StreamStart", "StreamVolume", "StreamFade"}) run_native(n, {0, 0, 0});
  EXPECT_TRUE(seen.empty());
}

TEST_F(SoundNatives, AsyncBankLoadGivesTheWatchingTaskTheCallingObject) {
  const u32 file = id("bank.snd");
  // as a method on the running instance: a0 is the instance's object
  run_native("BankLoadAsync", {6, file}, "method_");
  ASSERT_EQ(calls_to(BANK_WATCH_TASK).size(), 1u);
  EXPECT_EQ(calls_to(BANK_WATCH_TASK)[0].a[0], OBJECT);
  EXPECT_EQ(calls_to(BANK_WATCH_TASK)[0].a[1], 6u);
  EXPECT_EQ(get_string(calls_to(BANK_LOAD_BEGIN)[0].a[1]), "bank.snd");
  // as a plain native: a0 is the native's own entry
  seen.clear();
  run_native("BankLoadAsync", {6, file});
  ASSERT_EQ(calls_to(BANK_WATCH_TASK).size(), 1u);
  EXPECT_EQ(calls_to(BANK_WATCH_TASK)[0].a[0], 0x24a2e0u);
  // a load that did not start gets no task
  seen.clear();
  load_begins = 0;
  run_native("BankLoadAsync", {6, file});
  EXPECT_EQ(calls_to(BANK_LOAD_BEGIN).size(), 1u);
  EXPECT_TRUE(calls_to(BANK_WATCH_TASK).empty());
}

TEST_F(SoundNatives, StreamOpenPushesTheStream) {
  run_native("StreamOpen", {id("music")});
  EXPECT_EQ(result(), STREAM);
  ASSERT_EQ(calls_to(STREAM_OPEN).size(), 1u);
  EXPECT_EQ(get_string(calls_to(STREAM_OPEN)[0].a[0]), "music");
  EXPECT_EQ(calls_to(STREAM_OPEN)[0].a[1], 1u);
}

TEST_F(SoundNatives, StreamOpenWaitWaitsWhileOpening) {
  // the state as the sound system reports it, one value per poll; the close stores 0
  std::vector<u32> states;
  stub(STREAM_GET_STATE, [&](GuestContext&) {
    const u32 s = states.front();
    if (states.size() > 1) states.erase(states.begin());
    return s;
  });
  on_call(STREAM_CLOSE, [&](GuestContext& c) {
    seen.push_back({STREAM_CLOSE, {get_u32(reg_u32(c, R_A0))}, {}});
    put_u32(reg_u32(c, R_A0), 0);
  });
  struct Case {
    const char* name;
    std::vector<u32> states;
    u32 frames;
    bool closed;
    u32 pushed;
  } cases[] = {
      {"two frames opening, then failed", {3, 3, 2}, 2, true, 0},
      {"failed in state 1", {1}, 0, true, 0},
      {"ready at once", {0}, 0, false, STREAM},
      {"state with upper bits: only 16 bits count", {0x10003, 0}, 1, false, STREAM},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    seen.clear();
    states = k.states;
    run_native("StreamOpenWait", {id("music")});
    EXPECT_EQ(calls_to(DISP_WAIT_VBLANK).size(), k.frames);
    EXPECT_EQ(calls_to(APP_SERVICE).size(), k.frames);
    if (k.frames > 0) {
      EXPECT_EQ(calls_to(APP_SERVICE)[0].a[0], APP);
    }
    ASSERT_EQ(calls_to(STREAM_CLOSE).size(), k.closed ? 1u : 0u);
    if (k.closed) {
      EXPECT_EQ(calls_to(STREAM_CLOSE)[0].a[0], STREAM);  // the word held the stream
    }
    EXPECT_EQ(result(), k.pushed);
  }
  // no stream: 0 without asking its state
  seen.clear();
  open_result = 0;
  run_native("StreamOpenWait", {id("music")});
  EXPECT_TRUE(calls_to(STREAM_GET_STATE).empty());
  EXPECT_EQ(result(), 0u);
}

// Natives that end a handle held in a script variable.
TEST_F(SoundNatives, ReleaseNativesClearTheVariable) {
  struct Case {
    const char* native;
    u32 service;
    bool passes_variable;  // the service gets the variable's address rather than the handle
  } cases[] = {
      {"StreamRelease", STREAM_DETACH, true},
      {"FollowStop", TASK_SOUND_STOP, false},
      {"PathStop", TASK_PATH_STOP, false},
      {"StreamFadeRel", STREAM_FADE_RELEASE, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.native);
    seen.clear();
    set_var(0);
    run_native(k.native, {VAR, F(-6.0f), F(2.0f)});
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(var(), 0u);
    set_var(0x1234);
    run_native(k.native, {VAR, F(-6.0f), F(2.0f)});
    EXPECT_EQ(unpopped(), 0);
    ASSERT_EQ(calls_to(k.service).size(), 1u);
    EXPECT_EQ(calls_to(k.service)[0].a[0], k.passes_variable ? img.base + VAR : 0x1234u);
    EXPECT_EQ(var(), 0u);
  }
  // the fade form passes no release flag, a zero second value, the time and the level
  const ServiceCall fade = calls_to(STREAM_FADE_RELEASE)[0];
  EXPECT_EQ(fade.a[1], 0u);
  EXPECT_EQ(fade.f[0], 2.0f);
  EXPECT_EQ(fade.f[1], 0.0f);
  EXPECT_EQ(fade.f[2], -6.0f);
}

TEST_F(SoundNatives, FollowingSoundsNeedAnObjectAndAPositiveBankAndEvent) {
  struct Case {
    const char* name;
    u32 object;
    s32 bank, event;
    bool made;
  } cases[] = {
      {"bank -1", obj_ref(), -1, 1, false},  {"event 0", obj_ref(), 1, 0, false},
      {"no object", none_ref(), 1, 1, false}, {"null instance", 0, 1, 1, false},
      {"bank 1, event 1", obj_ref(), 1, 1, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    seen.clear();
    run_native("FollowStart", {k.object, I(k.bank), I(k.event)});
    EXPECT_EQ(result(), k.made ? TASK : 0u);
    run_native("FollowFire", {k.object, I(k.bank), I(k.event)});
    EXPECT_EQ(unpopped(), 0);
    const std::vector<ServiceCall> got = calls_to(TASK_SOUND_START);
    ASSERT_EQ(got.size(), k.made ? 2u : 0u);
    if (!k.made) continue;
    EXPECT_EQ(got[0].a[0], OBJECT);
    EXPECT_EQ(got[0].a[1], 1u);
    EXPECT_EQ(got[0].a[2], 1u);
    EXPECT_EQ(got[0].a[3], 0u);  // follow
    EXPECT_EQ(got[1].a[3], 1u);  // fire and forget
  }
}

TEST_F(SoundNatives, PathStartAlwaysTakesEightPoints) {
  std::vector<f32> points;
  on_call(TASK_PATH_START, [&](GuestContext& c) {
    seen.push_back({TASK_PATH_START, {reg_u32(c, R_A0), reg_u32(c, R_A1), reg_u32(c, R_A2),
                                      reg_u32(c, R_A3)}, {}});
    for (u32 k = 0; k < 32; ++k) points.push_back(get_f32(reg_u32(c, R_T0) + 4 * k));
    reg_set_u32(c, R_V0, TASK);
  });
  std::vector<u32> args = {obj_ref(), 2, 3, 12};
  for (u32 p = 0; p < 8; ++p)
    for (u32 k = 0; k < 3; ++k) args.push_back(F(f32(10 * p + k)));
  run_native("PathStart", args);
  EXPECT_EQ(unpopped(), 0);  // 28 cells
  EXPECT_EQ(result(), TASK);
  ASSERT_EQ(calls_to(TASK_PATH_START).size(), 1u);
  const ServiceCall got = calls_to(TASK_PATH_START)[0];
  EXPECT_EQ(got.a[0], OBJECT);
  EXPECT_EQ(got.a[1], 2u);
  EXPECT_EQ(got.a[2], 3u);
  EXPECT_EQ(got.a[3], 12u);  // the task limits the count
  for (u32 p = 0; p < 8; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(points[4 * p], f32(10 * p));
    EXPECT_EQ(points[4 * p + 1], f32(10 * p + 1));
    EXPECT_EQ(points[4 * p + 2], f32(10 * p + 2));
    EXPECT_EQ(points[4 * p + 3], 0.0f);
  }
  // no object: no task, 0 pushed, the same cells taken
  seen.clear();
  args[0] = none_ref();
  run_native("PathStart", args);
  EXPECT_TRUE(calls_to(TASK_PATH_START).empty());
  EXPECT_EQ(result(), 0u);
  EXPECT_EQ(unpopped(), 0);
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
  EXPECT_TRUE(seen.empty());
}

}  // namespace sound_natives_test
}  // namespace script_test
