#include <cmath>
#include <string>
#include <vector>

#include "tests/guest/script/script_fixture.h"
#include "tests/guest/script/script_sound_fixture.h"

namespace script_test {
namespace routine_player_test {

// Entries.
constexpr u32 MODULE_INIT = 0x245ec0, PLAYER_INIT = 0x245ef0, CAPACITY = 0x245f60;
constexpr u32 ADD_LIBRARY = 0x245f70, REGISTER_HANDLER = 0x245fc0, UPDATE_ALL = 0x245fd0;
constexpr u32 START = 0x245fe0, STOP_OWNER = 0x246010, PLAYER_START = 0x246100;
constexpr u32 HANDLERS_RESET = 0x2462d0, HANDLER_SET = 0x246320, HANDLER_FIND = 0x246360;
constexpr u32 RUN_UPDATE = 0x246700, RUN_COMMAND = 0x2469b0;
constexpr u32 RANDOM_WAIT = 0x2463e0, CALL_OWNER = 0x2464b0, ACTOR_SOUND = 0x246560;
constexpr u32 FINISH = 0x2465e0, LIBRARY_CHECK = 0x246a20, LIBRARY_RELOCATE = 0x246ac0;
constexpr u32 COMPARE_FLOAT = 0x246d10, COMPARE_INT = 0x246de0;

// Game data.
constexpr u32 HANDLER_TABLE = 0x35e170, TAG_TEXT = 0x3828b0;
constexpr u32 FMT_TAG = 0x3828c0, FMT_VERSION = 0x3828f0, DONE_NAME = 0x3828a8;
constexpr u32 CUE_NAMES[] = {0x382888, 0x382890, 0x382898, 0x3828a0};
constexpr u32 FLOAT_TABLE = 0x382940, INT_TABLE = 0x382960;

// The player.
constexpr u32 PLAYER = 0x5221a0, SLOTS = 0x5221e0, SLOT_BYTES = 196;
constexpr u32 ACTIVE = PLAYER + 40, FREE = PLAYER + 44, SLOT_PTRS = PLAYER + 48;

// Test handlers: a condition whose result the test sets by its parameter, and an action that
// records its parameter.
constexpr u32 COND_TYPE = 0x1000, ACTION_TYPE = 0x2000, COND_FN = 0x0f4000, ACTION_FN = 0x0f4100;
// Types served by the default handlers in the table planted here.
constexpr u32 WAIT_TYPE = 0x1002, CALL_OWNER_TYPE = 0x3001, SOUND_TYPE = 0x3002;
constexpr u32 FINISH_TYPE = 0x3000;

constexpr u32 LIB = 0x760000, PARAMS = 0x780000, OBJECT = 0x700000;
constexpr u32 DONE = 0x00, CUES = 0x10;  // globals counted by the owners' functions

struct Cmd {
  u32 type = 0;
  u32 param = 0;
};
struct Track {
  Cmd arm, fire, action;
};
struct Def {
  u32 id = 0;
  std::vector<Track> tracks;
  Cmd idle, cont;
  f32 low = 0.0f, high = 0.0f;
  u32 immediate = 1;
};
Cmd cond(u32 id) { return {COND_TYPE, id}; }
Cmd action(u32 id) { return {ACTION_TYPE, id}; }

// A function of the owner that counts its calls in a global.
ScriptCode counter(u32 global) {
  return ScriptCode()
      .op(Op::LOAD, s32(global), GLOBAL)
      .op(Op::INC)
      .op(Op::STORE, s32(global), GLOBAL)
      .ret(1, 0);
}

// The actor sound command plays through the real sound system and task pool.
// A routine that keeps running: continue condition 1 (id 100), no tracks.
Def plain(u32 id) {
  Def d;
  d.id = id;
  d.cont = cond(100);
  d.idle = action(900 + id);
  return d;
}

class Routines : public ScriptSoundFixture<ScriptTest> {
 protected:
  void SetUp() override {
    ScriptSoundFixture::SetUp();
    // the handler table: 25 types, four of them with a default handler
    const u32 types[] = {0x1000, 0x1001, 0x1002, 0x1003, 0x1004, 0x1005, 0x1006,
                         0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007,
                         0x3000, 0x3001, 0x3002, 0x3003, 0x3004,
                         0x4000, 0x4001, 0x4002, 0x4003, 0x4004};
    for (u32 i = 0; i < 25; ++i) {
      u32 def = 0;
      if (types[i] == WAIT_TYPE) def = RANDOM_WAIT;
      if (types[i] == CALL_OWNER_TYPE) def = CALL_OWNER;
      if (types[i] == SOUND_TYPE) def = ACTOR_SOUND;
      if (types[i] == FINISH_TYPE) def = FINISH;
      put_words(HANDLER_TABLE + 12 * i, {types[i], def, 0xdead0000});
    }
    put_string(TAG_TEXT, "RTN1");
    put_string(FMT_TAG, "bad routine tag\n");
    put_string(FMT_VERSION, "bad routine version\n");
    put_string(DONE_NAME, "OnDone");
    const char* cue_names[] = {"OnCue0", "OnCue1", "OnCue2", "OnCue3"};
    for (u32 i = 0; i < 4; ++i) put_string(CUE_NAMES[i], cue_names[i]);
    std::vector<test::ScriptFunctionDesc> fns = {{"OnDone", counter(DONE)}};
    for (u32 i = 0; i < 4; ++i) fns.push_back({cue_names[i], counter(CUES + 4 * i)});
    ScriptImageDesc desc = one_class(fns);
    desc.globals = 256;
    for (u32 i = 0; i < 4; ++i) {  // owners 1..4 (instance 0 is "self")
      test::ScriptInstanceDesc o;
      o.name = "owner" + std::to_string(i);
      o.native = i == 0 ? OBJECT : 0;
      desc.instances.push_back(o);
    }
    img = load(desc);
    call<u32>(MODULE_INIT);
    on_call(COND_FN, [this](GuestContext& c) {
      const u32 ctx = reg_u32(c, R_A0);
      const u32 id = get_u32(get_u32(ctx) + 8);
      cond_calls.push_back({id, get_u32(ctx + 4), s32(get_u32(ctx + 8)), get_f32(ctx + 12)});
      reg_set_u32(c, R_V0, cond_value[id]);
    });
    on_call(ACTION_FN, [this](GuestContext& c) {
      const u32 ctx = reg_u32(c, R_A0);
      actions.push_back({get_u32(get_u32(ctx) + 8), get_u32(ctx + 4), s32(get_u32(ctx + 8)), 0});
      reg_set_u32(c, R_V0, 1);
    });
    call<u32>(REGISTER_HANDLER, COND_TYPE, COND_FN);
    call<u32>(REGISTER_HANDLER, ACTION_TYPE, ACTION_FN);
  }

  // Writes a library (offsets as on disc) at LIB, checks, relocates and adds it.
  void library(const std::vector<Def>& defs, u32 at = LIB) {
    put_string(at, "RTN1");
    put_u32(at + 4, 2);
    put_u32(at + 12, u32(defs.size()));
    put_u32(at + 16, 0x40);
    u32 tracks_at = 0x40 + 112 * u32(defs.size());
    auto cmd = [&](u32 a, Cmd c) { put_words(a, {c.type, 0, c.param}); };
    for (u32 d = 0; d < defs.size(); ++d) {
      const Def& df = defs[d];
      const u32 def = at + 0x40 + 112 * d;
      put_u32(def, df.id);
      put_u32(def + 68, u32(df.tracks.size()));
      put_u32(def + 72, df.tracks.empty() ? 0 : tracks_at);
      cmd(def + 76, df.idle);
      put_f32(def + 88, df.low);
      put_f32(def + 92, df.high);
      put_u32(def + 96, df.immediate);
      cmd(def + 100, df.cont);
      for (const Track& t : df.tracks) {
        cmd(at + tracks_at, t.arm);
        cmd(at + tracks_at + 12, t.fire);
        cmd(at + tracks_at + 24, t.action);
        tracks_at += 36;
      }
    }
    ASSERT_EQ(call<u32>(LIBRARY_CHECK, at), 1u);
    call<u32>(LIBRARY_RELOCATE, at);
    ASSERT_EQ(call<u32>(ADD_LIBRARY, at), 1u);
  }
  // A RoutineStartParams: id, owner (instance k of the image, or 0), actors.
  u32 start(u32 id, u32 owner_k, std::vector<u32> actors = {}) {
    const u32 p = SCRATCH + 0x200;
    put_words(p, {id, owner_k == 0 ? 0 : img.instances[owner_k], 0, 0, 0, 0});
    for (u32 i = 0; i < actors.size(); ++i) put_u32(p + 8 + 4 * i, actors[i]);
    return call<u32>(START, p);
  }
  void update(f32 dt) { call<u32>(UPDATE_ALL, dt); }
  // A routine of one track whose table word the library's relocation makes `table`, run two
  // ticks: a table that is none runs the idle action alone, with the library's parameter.
  void run_without_tracks(u32 table) {
    Def d = plain(1);
    d.tracks = {{cond(1), cond(2), action(3)}};
    library({d});
    put_u32(LIB + 0x40 + 72, table);
    cond_value = {{100, 1}, {1, 1}, {2, 1}};
    ASSERT_EQ(start(1, 1), 1u);
    update(0.25f);
    update(0.25f);
    EXPECT_EQ(actions.size(), 2u);  // the idle action each tick, no track
    for (const Seen& s : cond_calls) EXPECT_EQ(s.param, 100u);
  }
  u32 active() { return get_u32(ACTIVE); }
  u32 slot_ptr(u32 i) { return get_u32(SLOT_PTRS + 4 * i); }
  u32 run_of_slot(u32 slot) { return slot + 4; }
  u32 owner_of(u32 run) { return get_u32(run + 8); }
  u32 global(u32 g) { return get_u32(img.base + g); }

  struct Seen {
    u32 param, run;
    s32 track;
    f32 frame_time;
  };
  ScriptImage img;
  std::map<u32, u32> cond_value;  // condition id -> result (0 when absent)
  std::vector<Seen> cond_calls, actions;
};


TEST_F(Routines, ResetAndLibraries) {
  for (u32 i = 0; i < 4; ++i) put_u32(SLOTS + SLOT_BYTES * i, 0xffff);
  put_u32(PLAYER, 77);
  call<u32>(PLAYER_INIT);
  EXPECT_EQ(get_u32(PLAYER), 1u);
  EXPECT_EQ(get_u32(PLAYER + 4), 0u);
  EXPECT_EQ(active(), 0u);
  EXPECT_EQ(get_u32(FREE), 4u);
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_EQ(slot_ptr(i), SLOTS + SLOT_BYTES * i);
    EXPECT_EQ(get_u32(SLOTS + SLOT_BYTES * i), i);
  }
  EXPECT_EQ(call<u32>(CAPACITY), 8u);
  for (u32 i = 0; i < 8; ++i) EXPECT_EQ(call<u32>(ADD_LIBRARY, LIB + 0x1000 * i), 1u);
  EXPECT_EQ(call<u32>(ADD_LIBRARY, LIB), 0u);
  EXPECT_EQ(get_u32(PLAYER + 4), 8u);
  EXPECT_EQ(get_u32(PLAYER + 8 + 28), LIB + 0x7000);
}

TEST_F(Routines, HandlerTable) {
  EXPECT_EQ(call<u32>(HANDLER_FIND, COND_TYPE), COND_FN);  // registered
  EXPECT_EQ(call<u32>(HANDLER_FIND, WAIT_TYPE), RANDOM_WAIT);  // default
  EXPECT_EQ(call<u32>(HANDLER_FIND, 0x4004u), 0u);  // neither
  EXPECT_EQ(call<u32>(HANDLER_FIND, 0x5000u), 0u);  // not in the table
  call<u32>(HANDLER_SET, WAIT_TYPE, 0x123450u);
  EXPECT_EQ(call<u32>(HANDLER_FIND, WAIT_TYPE), 0x123450u);
  call<u32>(HANDLER_SET, 0x5000u, 0x123450u);  // no entry: the table is unchanged
  for (u32 i = 0; i < 25; ++i) EXPECT_NE(get_u32(HANDLER_TABLE + 12 * i), 0x5000u);
  call<u32>(HANDLERS_RESET);
  for (u32 i = 0; i < 25; ++i) EXPECT_EQ(get_u32(HANDLER_TABLE + 12 * i + 8), 0u);
  EXPECT_EQ(call<u32>(HANDLER_FIND, WAIT_TYPE), RANDOM_WAIT);
  EXPECT_EQ(get_u32(HANDLER_TABLE + 12 * 2 + 4), RANDOM_WAIT);  // defaults stay
}

TEST_F(Routines, LibraryCheckRefusesAWrongTagOrVersion) {
  for (u32 byte = 0; byte < 4; ++byte) {
    put_string(LIB, "RTN1");
    put_u32(LIB + 4, 2);
    put_u8(LIB + byte, 'x');
    EXPECT_EQ(call<u32>(LIBRARY_CHECK, LIB), 0u) << byte;
  }
  put_string(LIB, "RTN1");
  put_u32(LIB + 4, 3);
  EXPECT_EQ(call<u32>(LIBRARY_CHECK, LIB), 0u);
  EXPECT_EQ(logged("bad routine tag"), 4u);
  EXPECT_EQ(logged("bad routine version"), 1u);
  put_u32(LIB + 4, 2);
  EXPECT_EQ(call<u32>(LIBRARY_CHECK, LIB), 1u);
}

TEST_F(Routines, RelocationTurnsOffsetsIntoPointers) {
  Def d = plain(1);
  d.tracks = {{{WAIT_TYPE, 0x800}, {0x1001, 0x900}, {0x3003, 0}}};
  d.idle = {0x4002, 0x810};
  d.cont = {0x2006, 0x820};
  library({d, plain(2)});
  const u32 def = LIB + 0x40, tracks = LIB + 0x40 + 2 * 112;
  EXPECT_EQ(get_u32(LIB + 16), def);
  EXPECT_EQ(get_u32(def + 72), tracks);
  EXPECT_EQ(get_u32(def + 112 + 72), 0u);  // no tracks: 0 stays 0
  EXPECT_EQ(get_u32(tracks + 8), LIB + 0x800);  // a parameter block
  EXPECT_EQ(get_u32(tracks + 12 + 8), 0x900u);  // a type without one
  EXPECT_EQ(get_u32(tracks + 24 + 8), 0u);      // 0 stays 0
  EXPECT_EQ(get_u32(def + 76 + 8), LIB + 0x810);
  EXPECT_EQ(get_u32(def + 100 + 8), 0x820u);
}

// A library is resource data: tracks beyond the 32 the masks hold are not touched, and a
// definition count that runs past guest RAM stops the relocation there.
TEST_F(Routines, RelocationStaysWithinWhatTheRunCanUse) {
  Def d = plain(1);
  for (u32 t = 0; t < 34; ++t) d.tracks.push_back({{WAIT_TYPE, 0x800}, cond(1), action(2)});
  library({d});
  const u32 tracks = LIB + 0x40 + 112;
  EXPECT_EQ(get_u32(tracks + 36 * 31 + 8), LIB + 0x800);
  EXPECT_EQ(get_u32(tracks + 36 * 32 + 8), 0x800u);
  const u32 far = 0x1ffff00;  // near the end of guest RAM
  put_words(far, {0, 2, 0, 0x7fffffff, 0x40});
  call<u32>(LIBRARY_RELOCATE, far);
  EXPECT_EQ(get_u32(far + 16), far + 0x40);
}

// Offsets and indices of a library that lead outside guest RAM are not followed (they would
// reach the I/O dispatch): a track table there leaves its definition without tracks, so the
// routine idles; a parameter block there is not read; an actor index beyond a run's four actors
// plays nothing.
u32 io_touches = 0;
bool count_io_read(u32, u64*) { return ++io_touches, false; }
bool count_io_write(u32, u64) { return ++io_touches, false; }

TEST_F(Routines, LibraryDataOutsideGuestRamIsNotReached) {
  const IoHandlers saved = io_handlers;
  io_handlers.reg_read64 = count_io_read;
  io_handlers.reg_write = count_io_write;
  io_touches = 0;
  testing::internal::CaptureStderr();
  // A track table offset that relocates into the hardware registers.
  const u32 lib2 = LIB + 0x4000, def2 = lib2 + 0x40;
  put_string(lib2, "RTN1");
  put_words(lib2 + 4, {2, 0, 1, 0x40});
  put_words(def2 + 68, {2, 0x10000000 - lib2});
  call<u32>(LIBRARY_RELOCATE, lib2);
  EXPECT_EQ(get_u32(def2 + 72), 0x10000000u);
  // A relocated track table whose one track runs past the end of RAM.
  ASSERT_NO_FATAL_FAILURE(run_without_tracks(RAM_SIZE - 20));
  // Parameter blocks in the hardware registers, an actor index far beyond the four.
  const u32 run = run_of_slot(slot_ptr(0));
  const u32 command = SCRATCH + 0x400, ctx = SCRATCH + 0x420, block = SCRATCH + 0x440;
  put_words(ctx, {command, run, 3, F(0.1f)});
  put_u32(run + 40, 4);       // a track has just fired: the wait would be drawn
  put_f32(run + 172, 1.25f);  // elapsed
  put_words(command, {WAIT_TYPE, 0, 0x10000000});
  EXPECT_EQ(call<u32>(RANDOM_WAIT, ctx), 1u);  // its time (0.0) is kept
  EXPECT_EQ(get_f32(run + 44 + 12), 0.0f);
  put_words(command, {CALL_OWNER_TYPE, 0, 0x10000000});
  EXPECT_EQ(call<u32>(CALL_OWNER, ctx), 1u);
  EXPECT_EQ(cells(img.base + CUES, 4), (std::vector<u32>{0, 0, 0, 0}));
  put_words(command, {SOUND_TYPE, 0, block});
  put_words(block, {0x3c000000, BANK, FOLLOWING});
  put_u32(run + 12 + 4 * 2, img.instances[1]);  // an actor with a native object
  EXPECT_EQ(call<u32>(ACTOR_SOUND, ctx), 1u);
  EXPECT_TRUE(tasks().empty());
  EXPECT_EQ(active_instances(), 0u);
  testing::internal::GetCapturedStderr();
  io_handlers = saved;
  EXPECT_EQ(io_touches, 0u);
}

// A track table or a parameter block that relocates into the page at address 0 is none.
TEST_F(Routines, LibraryDataInThePageIsNotReached) {
  ASSERT_NO_FATAL_FAILURE(run_without_tracks(0x100));
  const u32 run = run_of_slot(slot_ptr(0));
  const u32 command = SCRATCH + 0x400, ctx = SCRATCH + 0x420;
  put_words(ctx, {command, run, 3, F(0.1f)});
  put_u32(run + 40, 4);       // a track has just fired: the wait would be drawn
  put_f32(run + 172, 1.25f);  // elapsed
  put_words(command, {WAIT_TYPE, 0, 0x100});
  testing::internal::CaptureStderr();
  EXPECT_EQ(call<u32>(RANDOM_WAIT, ctx), 1u);  // its time (0.0) is kept
  EXPECT_NE(testing::internal::GetCapturedStderr().find("parameter block 0x00000100 lies outside"),
            std::string::npos);
  EXPECT_EQ(get_f32(run + 44 + 12), 0.0f);
}

TEST_F(Routines, StartFindsTheDefinitionAndFillsTheRun) {
  library({plain(1), plain(2)});
  library({plain(3)}, LIB + 0x4000);
  const u32 p = SCRATCH + 0x300;
  put_words(p, {3, img.instances[1], 0x11, 0x22, 0x33, 0x44});
  const u32 slot = call<u32>(PLAYER_START, PLAYER, p);
  ASSERT_EQ(slot, SLOTS);
  const u32 run = run_of_slot(slot);
  EXPECT_EQ(get_u32(run), 1u);  // the serial at start
  EXPECT_EQ(cells(run + 4, 6), (std::vector<u32>{3, img.instances[1], 0x11, 0x22, 0x33, 0x44}));
  EXPECT_EQ(get_u32(run + 28), LIB + 0x4000 + 0x40);
  EXPECT_EQ(get_u32(run + 36), 0xffffffffu);
  EXPECT_EQ(get_u32(PLAYER), 2u);
  EXPECT_EQ(active(), 1u);
  EXPECT_EQ(get_u32(FREE), 3u);
  // an id no library defines starts nothing
  EXPECT_EQ(start(9, 1), 0u);
  EXPECT_EQ(active(), 1u);
  EXPECT_EQ(get_u32(PLAYER), 2u);
  // four run at most
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(start(1, 1), 1u);
  EXPECT_EQ(start(1, 1), 0u);
  EXPECT_EQ(active(), 4u);
  EXPECT_EQ(get_u32(FREE), 0u);
}

TEST_F(Routines, StoppingTheSecondOfThreeKeepsEveryRoutineVisited) {
  library({plain(1), plain(2), plain(3)});
  for (u32 k = 1; k <= 3; ++k) ASSERT_EQ(start(k, k), 1u);
  const u32 a = slot_ptr(0), b = slot_ptr(1), c = slot_ptr(2);
  EXPECT_EQ(call<u32>(STOP_OWNER, img.instances[2]), 1u);
  EXPECT_EQ(call<u32>(STOP_OWNER, img.instances[4]), 0u);
  EXPECT_EQ(active(), 3u);  // the release comes with the next update
  cond_value[100] = 1;
  update(0.1f);
  std::vector<u32> visited;
  for (const Seen& s : cond_calls) visited.push_back(owner_of(s.run));
  EXPECT_EQ(visited, (std::vector<u32>{img.instances[1], img.instances[2], img.instances[3]}));
  EXPECT_EQ(active(), 2u);
  EXPECT_EQ(get_u32(FREE), 2u);
  EXPECT_EQ(slot_ptr(0), a);
  EXPECT_EQ(slot_ptr(1), c);
  EXPECT_EQ(slot_ptr(2), b);
  EXPECT_EQ(get_u32(c), 1u);  // positions follow
  EXPECT_EQ(get_u32(b), 2u);
  cond_calls.clear();
  update(0.1f);
  EXPECT_EQ(cond_calls.size(), 2u);
}

// A play's runs end with it (a level's start and release end them): every slot is free again in
// address order, none of them is run by the next update, the libraries stay, and the next start
// takes the first slot.
TEST_F(Routines, EndingTheRunsFreesEverySlotAndKeepsTheLibraries) {
  library({plain(1), plain(2), plain(3)});
  for (u32 k = 1; k <= 3; ++k) ASSERT_EQ(start(k, k), 1u);
  ASSERT_EQ(call<u32>(STOP_OWNER, img.instances[2]), 1u);
  cond_value[100] = 1;
  update(0.1f);  // the second's slot released: the slots out of address order
  ASSERT_NE(slot_ptr(1), SLOTS + SLOT_BYTES);
  guest::routine_player_end_runs(ctx);
  EXPECT_EQ(active(), 0u);
  EXPECT_EQ(get_u32(FREE), 4u);
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_EQ(slot_ptr(i), SLOTS + SLOT_BYTES * i);
    EXPECT_EQ(get_u32(SLOTS + SLOT_BYTES * i), i);
  }
  EXPECT_EQ(get_u32(PLAYER + 4), 1u) << "the library stays registered";
  cond_calls.clear();
  update(0.1f);
  EXPECT_TRUE(cond_calls.empty()) << "no run left to update";
  ASSERT_EQ(start(2, 2), 1u);
  EXPECT_EQ(owner_of(run_of_slot(slot_ptr(0))), img.instances[2]);
}

TEST_F(Routines, RoutineEndingAtItsFirstTickNotifiesTheOwnerAndKeepsTheSlot) {
  Def d = plain(1);
  d.cont = cond(200);  // gives 0
  library({d});
  ASSERT_EQ(start(1, 1), 1u);
  const u32 run = run_of_slot(slot_ptr(0));
  update(0.5f);
  EXPECT_EQ(global(DONE), 1u);  // within the same update
  EXPECT_EQ(get_u32(run + 32), 1u);
  EXPECT_EQ(get_u8(run + 184), 0);
  EXPECT_TRUE(actions.empty());  // no idle action: the tick stopped
  EXPECT_EQ(active(), 1u);
  update(0.5f);
  EXPECT_EQ(cond_calls.size(), 1u);  // a finished routine does not tick
  EXPECT_EQ(global(DONE), 1u);
  EXPECT_EQ(get_f32(run + 172), 0.5f);  // nor count time
  EXPECT_EQ(call<u32>(STOP_OWNER, img.instances[1]), 1u);
  update(0.5f);
  EXPECT_EQ(active(), 0u);
}

TEST_F(Routines, OneTrackFiresPerTickAndFiredTracksRearmLater) {
  Def d = plain(1);
  d.tracks = {{cond(10), cond(11), action(20)}, {cond(12), cond(13), action(21)}};
  library({d});
  cond_value = {{100, 1}, {11, 1}, {13, 1}};  // arm conditions 10 and 12 give 0
  ASSERT_EQ(start(1, 1), 1u);
  const u32 run = run_of_slot(slot_ptr(0));
  auto arm_calls = [&] {
    std::vector<u32> ids;
    for (const Seen& s : cond_calls)
      if (s.param == 10 || s.param == 12) ids.push_back(s.param);
    return ids;
  };
  update(0.25f);
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0].param, 20u);
  EXPECT_EQ(actions[0].track, 0);
  EXPECT_TRUE(arm_calls().empty());  // every track starts armed
  EXPECT_EQ(get_u32(run + 36), 0xfffffffeu);
  EXPECT_EQ(get_u32(run + 40), 1u);
  update(0.25f);
  ASSERT_EQ(actions.size(), 2u);
  EXPECT_EQ(actions[1].param, 21u);
  EXPECT_EQ(arm_calls(), std::vector<u32>{10});  // track 0's arm condition, after it fired
  EXPECT_EQ(get_u32(run + 40), 2u);  // arming cleared track 0's bit; track 1 just fired
  // neither track is armed: the idle action runs
  update(0.25f);
  ASSERT_EQ(actions.size(), 3u);
  EXPECT_EQ(actions[2].param, 901u);
  EXPECT_EQ(actions[2].track, -1);
  EXPECT_EQ(arm_calls(), (std::vector<u32>{10, 10, 12}));
  EXPECT_EQ(get_u32(run + 36), 0xfffffffcu);
  EXPECT_EQ(get_u32(run + 40), 0u);
  // track 1 re-arms and fires again in the same update
  cond_value[12] = 1;
  update(0.25f);
  ASSERT_EQ(actions.size(), 4u);
  EXPECT_EQ(actions[3].param, 21u);
  EXPECT_EQ(arm_calls(), (std::vector<u32>{10, 10, 12, 10, 12}));
  // the contexts carry the run and the frame time
  for (const Seen& s : cond_calls) {
    EXPECT_EQ(s.run, run);
    EXPECT_EQ(s.frame_time, 0.25f);
  }
}

TEST_F(Routines, FirstTickWaitsForTheIntervalUnlessImmediate) {
  Def d = plain(1);
  d.immediate = 0;
  d.low = d.high = 1.0f;
  library({d});
  cond_value[100] = 1;
  ASSERT_EQ(start(1, 1), 1u);
  std::vector<u32> ticks;
  for (u32 u = 1; u <= 8; ++u) {
    const size_t before = actions.size();
    update(0.25f);
    if (actions.size() > before) ticks.push_back(u);
  }
  EXPECT_EQ(ticks, (std::vector<u32>{4, 8}));
  const u32 run = run_of_slot(slot_ptr(0));
  EXPECT_EQ(get_f32(run + 180), 2.0f);  // previous tick time
  EXPECT_EQ(get_f32(run + 176), 3.0f);
}

TEST_F(Routines, ScheduleDrawsWithinTheInterval) {
  Def d = plain(1);
  d.immediate = 0;
  d.low = 2.0f;
  d.high = 1.0f;  // a negative range counts as 0
  library({d});
  ASSERT_EQ(start(1, 1), 1u);
  EXPECT_EQ(get_f32(run_of_slot(slot_ptr(0)) + 176), 2.0f);
  d.id = 2;
  d.low = 1.0f;
  d.high = 3.0f;
  library({d}, LIB + 0x4000);
  for (u32 i = 0; i < 3; ++i) {
    ASSERT_EQ(start(2, 1), 1u);
    const f32 next = get_f32(run_of_slot(slot_ptr(i + 1)) + 176);
    EXPECT_GE(next, 1.0f);
    EXPECT_LE(next, 3.0f);
  }
}

TEST_F(Routines, DefaultHandlers) {
  Def d = plain(1);
  d.tracks = {{cond(0), {WAIT_TYPE, 0x800}, {CALL_OWNER_TYPE, 0x810}},
              {cond(0), cond(1), {SOUND_TYPE, 0x820}},
              {cond(0), cond(1), {FINISH_TYPE, 0}}};
  put_f32(LIB + 0x800, 0.5f);  // wait 0.5 .. 0.5
  put_f32(LIB + 0x804, 0.5f);
  put_u32(LIB + 0x810, 2);             // cue 2
  put_words(LIB + 0x820, {1, BANK, FOLLOWING});  // actor 1 and a positional event
  library({d});
  cond_value = {{100, 1}};
  // actor 1 is the owner with a native object
  ASSERT_EQ(start(1, 2, {0, img.instances[1]}), 1u);
  const u32 run = run_of_slot(slot_ptr(0));
  // tick 1: track 0's wait is drawn from this tick (0.25 + 0.5) and has not passed
  update(0.25f);
  EXPECT_EQ(global(CUES + 8), 0u);
  EXPECT_EQ(get_f32(run + 44), 0.75f);
  // ticks 2 and 3: the wait passes at 0.75, and track 0 calls cue 2
  update(0.25f);
  EXPECT_EQ(global(CUES + 8), 0u);
  update(0.25f);
  EXPECT_EQ(global(CUES + 8), 1u);
  // tick 4: track 0 stays disarmed, so its wait is not evaluated; nothing else fires
  cond_value[1] = 0;
  update(0.25f);
  EXPECT_EQ(get_f32(run + 44), 0.75f);
  EXPECT_TRUE(tasks().empty());
  // tick 5: track 1 fires and plays at actor 1's object, until the sound ends
  cond_value[1] = 1;
  update(0.25f);
  ASSERT_EQ(tasks().size(), 1u);
  const u32 task = tasks()[0];
  EXPECT_EQ(get_u32(task + guest::TASK_OWNER), OBJECT);
  EXPECT_EQ(get_u8(task + guest::SFT_END_WHEN_DONE), 1);
  EXPECT_EQ(get_u32(get_u32(task + guest::SFT_HANDLE) + guest::SI_EVENT), event_at(image, 1));
  // tick 6: track 2 finishes the routine
  update(0.25f);
  EXPECT_EQ(get_u32(run + 32), 1u);
  EXPECT_EQ(global(DONE), 1u);
  EXPECT_EQ(global(CUES + 8), 1u);
}

// The wait is drawn from the previous tick when none has been drawn since its track was armed
// (a cleared run's tracks start armed) and again while some track has just fired; otherwise the
// drawn time is kept. A routine-level command (track -1) has no wait time: it waits for nothing
// and writes nothing of the run, with one line where it asks for a wait of some time.
TEST_F(Routines, RandomWaitComparesTheElapsedTime) {
  library({plain(1)});
  ASSERT_EQ(start(1, 1), 1u);
  const u32 run = run_of_slot(slot_ptr(0));
  const u32 command = SCRATCH + 0x400, ctx = SCRATCH + 0x420, block = SCRATCH + 0x440;
  put_words(command, {WAIT_TYPE, 0, block});
  put_f32(block, 0.5f);
  put_f32(block + 4, 0.5f);
  put_words(ctx, {command, run, 3, F(0.1f)});
  const u32 time = run + 44 + 12;
  struct Row {
    const char* what;
    f32 prev, elapsed;
    u32 fired;
    u32 result;
    f32 time;
  } rows[] = {
      {"none drawn since the run's start: drawn", 1.0f, 1.25f, 0, 0, 1.5f},
      {"drawn: kept", 1.25f, 1.25f, 0, 0, 1.5f},
      {"drawn: passed", 1.25f, 1.5f, 0, 1, 1.5f},
      {"some track has just fired: drawn again", 2.0f, 2.25f, 4, 0, 2.5f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    put_f32(run + 180, r.prev);
    put_f32(run + 172, r.elapsed);
    put_u32(run + 40, r.fired);
    EXPECT_EQ(call<u32>(RANDOM_WAIT, ctx), r.result);
    EXPECT_EQ(get_f32(time), r.time);
  }
  struct Level {
    s32 track;
    f32 wait;
    const char* line;  // nullptr: none
  } levels[] = {
      {-1, 0.5f, "[script] routine command: a random wait of 0.5 to 0.5 seconds for track -1, "
                 "which has no wait time: it waits for nothing\n"},
      {32, 0.5f, "[script] routine command: a random wait of 0.5 to 0.5 seconds for track 32, "
                 "which has no wait time: it waits for nothing\n"},
      {-1, 0.0f, nullptr},  // a wait of no time, which it is
  };
  for (const Level& l : levels) {
    SCOPED_TRACE(testing::Message() << "track " << l.track << ", a wait of " << l.wait);
    put_u32(ctx + 8, u32(l.track));
    put_f32(block, l.wait);
    put_f32(block + 4, l.wait);
    put_u32(run + 40, 4);
    const std::vector<u32> before = cells(run, 47);
    testing::internal::CaptureStderr();
    EXPECT_EQ(call<u32>(RANDOM_WAIT, ctx), 1u);
    const std::string lines = testing::internal::GetCapturedStderr();
    EXPECT_EQ(cells(run, 47), before) << "nothing of the run written";
    EXPECT_EQ(lines, l.line != nullptr ? l.line : "");
  }
}

// A track whose fire condition or arm condition is a random wait fires once a wait: as its fire
// condition the wait is drawn at the first tick after the track is armed, as its arm condition
// at the update after it fired, each from the time of the previous tick, also where the ticks
// fall behind their schedule (a tick interval of 0). Two tracks wait each on their own.
TEST_F(Routines, ARandomWaitTrackFiresOnceAWait) {
  constexpr u32 BLOCK_HALF = 0x800, BLOCK_QUARTER = 0x808;
  const Cmd half{WAIT_TYPE, BLOCK_HALF}, quarter{WAIT_TYPE, BLOCK_QUARTER};
  struct Row {
    const char* what;
    std::vector<Track> tracks;
    f32 interval;
    std::vector<std::vector<u32>> fired;  // the updates at which each track's action ran
  } rows[] = {
      {"a fire condition, ticks at every update", {{cond(1), half, action(20)}}, 0.0f,
       {{5, 10, 15, 20}}},
      {"an arm condition, ticks at every update", {{half, cond(1), action(20)}}, 0.0f,
       {{1, 5, 9, 13, 17, 21}}},
      {"a fire condition, a tick every 0.25", {{cond(1), half, action(20)}}, 0.25f,
       {{6, 12, 18, 24}}},
      {"two fire conditions of 0.5 and 0.25",
       {{cond(1), half, action(20)}, {cond(1), quarter, action(21)}},
       0.0f,
       {{5, 10, 15, 20}, {3, 6, 9, 13, 16, 19, 23}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    call<u32>(MODULE_INIT);
    call<u32>(REGISTER_HANDLER, COND_TYPE, COND_FN);
    call<u32>(REGISTER_HANDLER, ACTION_TYPE, ACTION_FN);
    actions.clear();
    Def d = plain(1);
    d.tracks = r.tracks;
    d.low = d.high = r.interval;
    put_f32(LIB + BLOCK_HALF, 0.5f);
    put_f32(LIB + BLOCK_HALF + 4, 0.5f);
    put_f32(LIB + BLOCK_QUARTER, 0.25f);
    put_f32(LIB + BLOCK_QUARTER + 4, 0.25f);
    library({d});
    cond_value = {{100, 1}, {1, 1}};
    ASSERT_EQ(start(1, 1), 1u);
    std::vector<std::vector<u32>> fired(r.tracks.size());
    for (u32 u = 1; u <= 24; ++u) {
      const size_t before = actions.size();
      update(0.125f);
      for (size_t a = before; a < actions.size(); ++a)
        if (actions[a].track >= 0) fired[size_t(actions[a].track)].push_back(u);
    }
    EXPECT_EQ(fired, r.fired);
  }
}

TEST_F(Routines, CallOwnerSelectors) {
  library({plain(1)});
  ASSERT_EQ(start(1, 1), 1u);
  const u32 run = run_of_slot(slot_ptr(0));
  const u32 command = SCRATCH + 0x400, ctx = SCRATCH + 0x420, block = SCRATCH + 0x440;
  put_words(command, {CALL_OWNER_TYPE, 0, block});
  put_words(ctx, {command, run, 0, 0});
  for (u32 sel = 0; sel < 6; ++sel) {
    put_u32(block, sel);
    EXPECT_EQ(call<u32>(CALL_OWNER, ctx), 1u);
  }
  EXPECT_EQ(cells(img.base + CUES, 4), (std::vector<u32>{1, 1, 1, 1}));
  // a command without handler gives 0
  put_words(command, {0x4004, 0, 0});
  EXPECT_EQ(call<u32>(RUN_COMMAND, run, command, ctx), 0u);
  // an actor without object plays nothing
  put_words(command, {SOUND_TYPE, 0, block});
  put_words(block, {2, BANK, FOLLOWING});
  put_u32(run + 12 + 8, img.instances[2]);  // actor 2: no native object
  EXPECT_EQ(call<u32>(ACTOR_SOUND, ctx), 1u);
  put_u32(run + 12 + 8, 0);  // no actor
  EXPECT_EQ(call<u32>(ACTOR_SOUND, ctx), 1u);
  EXPECT_TRUE(tasks().empty());
  EXPECT_EQ(active_instances(), 0u);
}

TEST_F(Routines, RunUpdateOfAFinishedRunStillDeliversItsNotice) {
  library({plain(1)});
  ASSERT_EQ(start(1, 1), 1u);
  const u32 run = run_of_slot(slot_ptr(0));
  put_u32(run + 32, 1);
  put_u8(run + 184, 1);
  call<u32>(RUN_UPDATE, run, 0.5f);
  EXPECT_EQ(global(DONE), 1u);
  EXPECT_TRUE(cond_calls.empty());
}

// The six comparisons lie in their function in the order <, <=, ==, !=, >=, >; the tables of
// the executable map operators to them.
TEST_F(Routines, Comparisons) {
  const u32 float_cases[] = {0x246d30, 0x246d48, 0x246d60, 0x246d78, 0x246d90, 0x246da8};
  const u32 int_cases[] = {0x246e00, 0x246e10, 0x246e20, 0x246e30, 0x246e40, 0x246e50};
  for (u32 i = 0; i < 6; ++i) {
    put_u32(FLOAT_TABLE + 4 * i, float_cases[i]);
    put_u32(INT_TABLE + 4 * i, int_cases[i]);
  }
  const f32 nan = std::nanf("");
  struct Case {
    f32 x, y;
    u32 want[6];
  } float_table[] = {
      {1.0f, 2.0f, {1, 1, 0, 1, 0, 0}}, {2.0f, 2.0f, {0, 1, 1, 0, 1, 0}},
      {3.0f, 2.0f, {0, 0, 0, 1, 1, 1}}, {nan, 2.0f, {0, 0, 0, 1, 1, 1}},
  };
  for (const Case& k : float_table)
    for (u32 op = 0; op < 6; ++op)
      EXPECT_EQ(call<u32>(COMPARE_FLOAT, op, k.x, k.y), k.want[op]) << k.x << " op " << op;
  struct IntCase {
    s32 x, y;
    u32 want[6];
  } int_table[] = {
      {-1, 2, {1, 1, 0, 1, 0, 0}}, {2, 2, {0, 1, 1, 0, 1, 0}}, {3, -2, {0, 0, 0, 1, 1, 1}},
  };
  for (const IntCase& k : int_table)
    for (u32 op = 0; op < 6; ++op)
      EXPECT_EQ(call<u32>(COMPARE_INT, op, k.x, k.y), k.want[op]) << k.x << " op " << op;
  for (u32 op : {6u, 7u, 0x80000000u}) {
    EXPECT_EQ(call<u32>(COMPARE_INT, op, 1, 1), 0u);
    EXPECT_EQ(call<u32>(COMPARE_FLOAT, op, 1.0f, 1.0f), 0u);
  }
  // a table in another order: operator 0 selects "greater", operator 5 "less"
  for (u32 i = 0; i < 6; ++i) put_u32(INT_TABLE + 4 * i, int_cases[5 - i]);
  EXPECT_EQ(call<u32>(COMPARE_INT, 0u, 3, 2), 1u);
  EXPECT_EQ(call<u32>(COMPARE_INT, 5u, 3, 2), 0u);
  EXPECT_EQ(call<u32>(COMPARE_INT, 5u, 1, 2), 1u);
  // a word that leads out of the function is jumped to
  on_call(0x0f5000, [](GuestContext& c) { reg_set_u32(c, R_V0, 42); });
  put_u32(INT_TABLE + 4 * 2, 0x0f5000);
  EXPECT_EQ(call<u32>(COMPARE_INT, 2u, 1, 1), 42u);
}

}  // namespace routine_player_test
}  // namespace script_test
