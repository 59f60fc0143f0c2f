// Running scenes: start, the record interpreter and its dispatch, the per-frame driver, the
// stream, the teardown, the resets, the skip and the time queries, on planted scenes and slots.
#include <algorithm>
#include <cmath>
#include <functional>

#include "guest/display/display.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/model/model.h"
#include "guest/startup/startup.h"
#include "tests/guest/sequencer/seq_fixture.h"

namespace seq_test {
namespace scene_run_test {

using namespace guest;

// Guest memory of these tests.
constexpr u32 REQ = 0x640000, OWNER = 0x641000, OWNER_TABLE = 0x641100, OWNER_FN = 0x0d1000;
constexpr u32 HANDLER_A = 0x0d1100, HANDLER_B = 0x0d1104, HANDLER_V = 0x0d1108;
constexpr u32 PAD_TABLE = 0x642000, PAD_FN = 0x0d1200, APP = 0x642100, APP_FN = 0x0d1300;
constexpr u32 L1 = 0x643000, L3 = 0x644000, L5 = 0x645000, TIME = 0x646000;
constexpr u32 VIF1_CONTEXT_WORD = 0x399ab0, PACKETS = 0x650000, PACKET_FN = 0x0d1400;
constexpr u16 TAG_A = 1000, TAG_B = 1001, TAG_V = 1002;
constexpr u32 MOVER_OBJ = 0x64a000, MOVER_TABLE = 0x64a400, MOVER_FN = 0x0d1800;

class SceneRun : public SeqTest {
 protected:
  void SetUp() override {
    SeqTest::SetUp();
    start_module();
    put_u32(SEQ_ARENA_SIZE, 0x1000);
    // The handler table: A and B plain, V virtual through the slot's word +32 plus 8.
    handler(0, TAG_A, 0, -1, HANDLER_A);
    handler(1, TAG_B, 0, -1, HANDLER_B);
    handler(2, TAG_V, 8, 4, 24);
    handler(3, SEQTAG_SKIP_A, 0, -1, HANDLER_A);
    handler(4, SEQTAG_SKIP_B, 0, -1, HANDLER_B);
    for (u32 at : {HANDLER_A, HANDLER_B, HANDLER_V})
      record(at);
    // The application's frame callback stands for the frames a stream is waited for: each
    // brings the next status the IOP side reports for the current stream.
    record(APP_FN, [this](GuestContext&) {
      if (!states.empty()) {
        put_u16(get_u32(SEQ_STREAM) + SS_STATUS, u16(states.front()));
        states.erase(states.begin());
      }
      put_u8(VBLANK_FLAG, 1);  // the next wait for a vertical blank returns at once
    });
    put_u8(VBLANK_FLAG, 1);
    // The list-1 members' movers turn this object (its class table: recorders).
    put_u32(MOVER_OBJ + GOBJ_VTABLE, MOVER_TABLE);
    for (u32 i = 0; i < 0x80; i += 4) put_u32(MOVER_TABLE + i, MOVER_FN + i), record(MOVER_FN + i);
    record(OWNER_FN, [this](GuestContext& c) {
      const u32 msg = reg_u32(c, R_A1);
      event_names.push_back(get_u32(msg + 8 + 4));
      EXPECT_EQ(get_u32(msg), SEQ_EVENT_TABLE);
      EXPECT_EQ(get_u16(msg + 4), 1u);
      EXPECT_EQ(get_u16(msg + 6), 32u);
      EXPECT_EQ(get_u32(msg + 8), name_hash_text(get_u32(msg + 12)));
      EXPECT_EQ(get_u32(msg + 20), OWNER);
    });
    put_u32(OWNER + GOBJ_VTABLE, OWNER_TABLE);
    put_u32(OWNER_TABLE + GOBJ_SLOT_MESSAGE, OWNER_FN);
    put_string(SEQ_EVENT_ENDED, "SeqEnded");
    put_string(SEQ_EVENT_RESET, "SeqReset");
    // The pad object answers 0 ports; the application object's frame callback.
    put_u32(SEQ_PAD_OBJECT, PAD_TABLE);
    for (u32 i = 0; i < 256; i += 4) put_u32(PAD_TABLE + i, PAD_FN);
    record(PAD_FN, [](GuestContext& c) { reg_set_u32(c, R_V0, 0); });
    put_u32(SEQ_APP_OBJECT, APP);
    put_u32(APP, APP + 0x40);
    put_u32(APP + 0x40 + SEQ_APP_SLOT_FRAME, APP_FN);
    // The packet context the fade draws into: every operation answers a scratch buffer.
    put_u32(VIF1_CONTEXT_WORD, PACKETS);
    put_u32(PACKETS, PACKETS + 0x100);
    for (u32 i = 0; i < 256; i += 4) put_u32(PACKETS + 0x100 + i, PACKET_FN);
    record(PACKET_FN, [](GuestContext& c) { reg_set_u32(c, R_V0, PACKETS + 0x1000); });
    put_string(SEQ_DEFAULT_STREAM_NAME, "none");
    put_string(SEQ_STREAM_FORMAT, "s/%s");
  }

  void handler(u32 i, u32 tag, s32 adjust, s32 index, u32 target) {
    const u32 e = SEQ_HANDLERS + 16 * i;
    put_words(e, {tag, u32(adjust), u32(index), target});
  }
  // A chain of records at `at` for scene i: tag and body words each.
  u32 chain(u32 i, std::initializer_list<std::pair<u16, std::vector<u32>>> records) {
    const u32 sc = scene(i, 0, 0, SCENES + 0x1000 * i + 0x100);
    u32 at = SCENES + 0x1000 * i + 0x100;
    for (const auto& [tag, body] : records) {
      put_u16(at, u16(4 + 4 * body.size()));
      put_u16(at + 2, tag);
      for (size_t k = 0; k < body.size(); ++k) put_u32(at + 4 + 4 * u32(k), body[k]);
      at += 4 + 4 * u32(body.size());
    }
    return sc;
  }
  u32 request(u32 scene_block, u32 mode = 0, u8 flags = 0, u32 id = 0) {
    for (u32 i = 0; i < 100; i += 4) put_u32(REQ + i, 0);
    put_u8(REQ + SEQREQ_FLAGS, flags);
    put_u32(REQ + SEQREQ_SCENE, scene_block);
    put_u32(REQ + SEQREQ_OWNER, OWNER);
    put_u32(REQ + SEQREQ_ID, id);
    put_u32(REQ + SEQREQ_PLACE_MODE, mode);
    return REQ;
  }
  u32 start(u32 scene_block, u32 mode = 0, u8 flags = 0, u32 id = 0) {
    return call<u32>(0x1d8af0, request(scene_block, mode, flags, id));
  }
  // One list-1 member in the slot (live or not). Its scene mover turns its object towards a
  // quarter turn about z at a degree a millisecond, so the angle it has turned tells the
  // whole-millisecond steps its update was given (members without tracks or a model do nothing
  // else in their update).
  void l1_member(u32 s, u32 m, u32 flags, u32 next = 0) {
    put_u32(m + SEQL1_FLAGS, flags);
    put_u32(m + SEQL1_NEXT, next);
    put_u32(s + SEQSLOT_HEAD_L1, m);
    put_u32(s + SEQSLOT_COUNT_L1, get_u32(s + SEQSLOT_COUNT_L1) + 1);
    const u32 mover = m + SEQL1_MOTION;
    put_u32(mover + SEQMOV_OBJECT, MOVER_OBJ);
    put_vec4(mover + SEQMOV_CURRENT, {0, 0, 0, 1});
    put_vec4(mover + SEQMOV_TARGET, {0, 0, 0.70710678f, 0.70710678f});
    put_u8(mover + SEQMOV_TURNING, 1);
    put_f32(mover + SEQMOV_TURN_RATE, 1000.0f);
  }
  // The degrees the member's mover has turned its object so far.
  f32 turned(u32 m) {
    const Vec4 q = get_vec4(m + SEQL1_MOTION + SEQMOV_CURRENT);
    return 2.0f * std::atan2(q[2], q[3]) * 57.295776f;
  }
  // The stream record the sound manager opened last.
  u32 last_stream() {
    return sound_stream_at(sound_test::M, get_u32(sound_test::M + SM_STREAM_ACTIVE) - 1);
  }
  bool closing(u32 stream) { return (get_u8(stream + SS_FLAGS) & SSF_CLOSING) != 0; }
  // Key-on commands posted for `stream`.
  size_t key_ons(u32 stream) {
    size_t n = 0;
    for (const sound_test::Cmd& k : cmds())
      n += k.sub == SND_KEY_ON && k.serial == get_u32(stream + SS_SERIAL);
    return n;
  }
  // A stream the sound manager has open, as a slot keeps one.
  u32 open_stream() {
    put_string(SCRATCH + 0x800, "kept");
    return sound_stream_open(ctx, SCRATCH + 0x800, 0);
  }
  // A member with a stored start pose on an object whose operations are recorded: the seek
  // starts its start animation.
  void l1_seekable(u32 m) {
    constexpr u32 SEEK_OBJ = 0x649000, SEEK_TABLE = 0x649400, SEEK_FN = 0x0d1700;
    put_u32(SEEK_OBJ + GOBJ_VTABLE, SEEK_TABLE);
    for (u32 i = 0; i < 0x80; i += 4) put_u32(SEEK_TABLE + i, SEEK_FN + i), record(SEEK_FN + i);
    put_u32(m + SEQL1_OBJECT, SEEK_OBJ);
    put_u8(m + SEQL1_MOTION + SEQMOV_WALKING, 1);
    put_u8(m + SEQL1_START_POSE, 1);
    put_vec4(m + SEQL1_START_ROT, {0, 0, 0, 1});
    put_u16(m + SEQL1_START_ANIM, 4);
  }

  std::vector<s16> states;
  std::vector<u32> event_names;
};

TEST_F(SceneRun, EveryEntryIsReachedThroughPs2Call) {
  const u32 s = slot(0);
  const struct {
    u32 address;
    std::function<void()> run;
  } entries[] = {
      {0x1d8af0, [&] { EXPECT_EQ(start(chain(0, {{TAG_A, {}}, {SEQTAG_WAIT, {f32_bits(5)}}})), 1u);
                       EXPECT_EQ(count(HANDLER_A), 1u); }},
      {0x1da510, [&] { chain(0, {{TAG_A, {}}, {SEQTAG_WAIT, {f32_bits(5)}}});
                       put_u32(s + SEQSLOT_RECORD, SCENES + 0x100); call<void>(0x1da510, s, 0.0f);
                       EXPECT_EQ(count(HANDLER_A), 1u); }},
      {0x1d96c0, [&] { put_u32(SEQ_COUNTDOWN, 2); call<void>(0x1d96c0, 1.0f);
                       EXPECT_EQ(get_u32(SEQ_COUNTDOWN), 1u); }},
      {0x1da800, [&] { l1_member(s, L1, 1); call<void>(0x1da800, s, 4.0f);
                       EXPECT_NEAR(turned(L1), 4.0f, 1e-3f); }},
      {0x1d9900, [&] { run(0, scene(0, 0, 0)); put_f32(s + SEQSLOT_FADE_VALUE, 0.5f);
                       call<void>(0x1d9900); EXPECT_EQ(get_u32(s + SEQSLOT_FADE), 1u); }},
      {0x1d9ab0, [&] { run(0, scene(0, 0, 0)); put_u32(s + SEQSLOT_TIME_RECORD, TIME);
                       put_u32(TIME + CTRACK_MODE, 7); call<void>(0x1d9ab0);
                       EXPECT_EQ(get_u32(TIME + CTRACK_MODE), 0u); }},
      {0x1d9460, [&] { const u32 sc = chain(0, {{SEQTAG_STREAM_NAME, {0x61}}, {SEQTAG_END, {}}});
                       call<void>(0x1d9460, sc); EXPECT_EQ(get_string(SEQ_STREAM_NAME), "s/a"); }},
      {0x1d9540, [&] { const u32 sc = chain(0, {{SEQTAG_STREAM_NAME, {0x62}}, {SEQTAG_END, {}}});
                       states = {4}; call<void>(0x1d9540, sc);
                       EXPECT_EQ(count(APP_FN), 1u); EXPECT_EQ(get_u32(SEQ_STREAM), last_stream()); }},
      {0x1d9b50, [&] { run(0, scene(0, 0, 0)); put_u32(s + SEQSLOT_OWNER, OWNER);
                       call<void>(0x1d9b50, s, 1u); EXPECT_EQ(get_u32(s + SEQSLOT_KIND), 1u);
                       EXPECT_EQ(event_names, std::vector<u32>{SEQ_EVENT_ENDED}); }},
      {0x1da380, [&] { put_u8(OWNER + MO_FLAGS, 0x81); call<void>(0x1da380, OWNER, 3u);
                       EXPECT_EQ(get_u8(OWNER + MO_FLAGS), 0x83u); }},
      {0x1d9000, [&] { run(0, scene(0, 0, 0)); run(1, scene(1, 0, 0)); call<void>(0x1d9000);
                       EXPECT_EQ(get_u32(slot(1) + SEQSLOT_KIND), 1u); }},
      {0x1d91c0, [&] { run(1, scene(1, 0, 0)); call<void>(0x1d91c0, SCENES + 0x1000);
                       EXPECT_EQ(get_u32(slot(1) + SEQSLOT_KIND), 1u); }},
      {0x1d9240, [&] { run(1, scene(1, 0, 0)); put_u32(slot(1) + SEQSLOT_OWNER, OWNER);
                       call<void>(0x1d9240, OWNER); EXPECT_EQ(get_u32(slot(1) + SEQSLOT_KIND), 1u); }},
      {0x1d92c0, [&] { run(1, scene(1, 0, 0)); put_u32(slot(1) + SEQSLOT_ID, 4);
                       call<void>(0x1d92c0, 4u); EXPECT_EQ(get_u32(slot(1) + SEQSLOT_KIND), 1u); }},
      {0x1d9080, [&] { run(0, scene(0, 0, 0)); put_u8(s, SEQA_TAKEOVER); put_u8(s + 1, SEQB_SKIPPABLE);
                       call<void>(0x1d9080); EXPECT_EQ(get_u32(s + SEQSLOT_KIND), 1u); }},
      {0x1da3a0, [&] { run(0, scene(0, 0, 0)); l1_member(s, L1, 0); l1_seekable(L1);
                       call<void>(0x1da3a0, s);  // the start animation stops the walk
                       EXPECT_EQ(get_u8(L1 + SEQL1_MOTION + SEQMOV_WALKING), 0); }},
      {0x1d9120, [&] { run(0, scene(0, 0, 0)); put_u8(s, SEQA_TAKEOVER); put_u8(s + 1, SEQB_SKIPPABLE);
                       put_f32(s + SEQSLOT_ELAPSED, 3001.0f); EXPECT_EQ(call<u32>(0x1d9120), 1u); }},
      {0x1d9350, [&] { run(0, scene(0, 0, 0)); put_f32(s + SEQSLOT_ELAPSED, 1500.0f);
                       EXPECT_EQ(call<f32>(0x1d9350, 0u), 1.5f); }},
      {0x1d93d0, [&] { run(0, chain(0, {{SEQTAG_WAIT, {f32_bits(2000)}}, {SEQTAG_END, {}}}));
                       EXPECT_EQ(call<f32>(0x1d93d0, 0u), 2.0f); }},
  };
  for (const auto& e : entries) {
    SCOPED_TRACE(e.address);
    for (u32 i = 0; i < 6; ++i) {  // fresh slots
      for (u32 k = 0; k < SEQSLOT_BYTES; k += 4) put_u32(slot(i) + k, 0);
      call<void>(0x1d8230, slot(i), 0);
    }
    for (u32 i = 0; i < 0x400; i += 4) put_u32(L1 + i, 0);
    calls.clear();
    event_names.clear();
    e.run();
  }
}

TEST_F(SceneRun, StartRefusesAndFillsTheSlot) {
  put_u32(SEQ_SLOT_COUNT, 0);
  EXPECT_EQ(start(chain(0, {{SEQTAG_WAIT, {f32_bits(9)}}})), 0u);
  put_u32(SEQ_SLOT_COUNT, 6);
  put_u32(SEQ_ARENA_MARK, 0x300);
  EXPECT_EQ(start(SCENES), 1u);
  EXPECT_EQ(get_u32(SEQ_ARENA_MARK), 0u);  // nothing was running: the arena is emptied
  EXPECT_EQ(get_u32(SEQ_ARENA_FREE), 0x1000u);
  put_u32(SEQ_ARENA_MARK, 0x300);
  EXPECT_EQ(start(SCENES), 0u);    // the same scene, not placed
  EXPECT_EQ(start(SCENES, 2), 1u);  // placed: may run twice
  EXPECT_EQ(get_u32(SEQ_ARENA_MARK), 0x300u);
  EXPECT_EQ(get_u32(slot(1) + SEQSLOT_PLACE_MODE), 2u);
  // The time record and the request's flags.
  const u32 sc = chain(1, {{SEQTAG_WAIT, {f32_bits(9)}}});
  request(sc, 0, SEQREQ_SKIPPABLE | SEQREQ_RESET_ANIMS);
  put_u32(REQ + SEQREQ_TIME_RECORD, TIME);
  EXPECT_EQ(call<u32>(0x1d8af0, REQ), 1u);
  const u32 s = slot(2);
  EXPECT_EQ(get_u32(TIME + 32), 1u);
  EXPECT_EQ(get_f32(TIME + 36), -1.0f);
  EXPECT_EQ(get_u8(s + SEQSLOT_FLAGS_B) & (SEQB_SKIPPABLE | SEQB_RESET_ANIMS),
            SEQB_SKIPPABLE | SEQB_RESET_ANIMS);
  EXPECT_EQ(get_u32(s + SEQSLOT_RECORD), SCENES + 0x1100);
  EXPECT_EQ(get_f32(s + SEQSLOT_VIEW + SEQVIEW_FOV_VALUE), 45.0f);
  EXPECT_EQ(get_u32(s + SEQSLOT_SCALE_MODE), 1u);
  EXPECT_EQ(manager_calls(12).back().a[1], OWNER);
  // Table full.
  for (u32 i = 3; i < 6; ++i) EXPECT_EQ(start(SCENES, 1), 1u);
  EXPECT_EQ(start(chain(2, {})), 0u);
}

TEST_F(SceneRun, StartTakesOverAndRunsTheFirstRecords) {
  // Take-over scene: both bytes; a zero wait is passed at once; the end record tears it down.
  const u32 sc = chain(0, {{SEQTAG_WAIT, {f32_bits(0)}}, {TAG_A, {}}, {SEQTAG_END, {}}});
  put_u8(sc + SEQSCENE_WORLD_ITEM, 1);
  put_u8(sc + SEQSCENE_INPUT_LOCK, 1);
  put_u32(SEQ_TIMER_PAUSE_B, 1);
  EXPECT_EQ(start(sc), 1u);
  EXPECT_EQ(count(HANDLER_A), 1u);
  EXPECT_EQ(get_u32(slot(0) + SEQSLOT_KIND), 1u);  // ended within the start
  EXPECT_EQ(manager_calls(12)[0].a[2], 1u);         // the take-over flag
  EXPECT_EQ(manager_calls(152).size(), 1u);         // aspect mode 0
  EXPECT_EQ(manager_calls(152)[0].f[0], -1.0f);
  EXPECT_EQ(manager_calls(16)[0].a[2], 1u);  // the teardown reports the take-over
  ASSERT_EQ(manager_calls(20).size(), 1u);
  EXPECT_EQ(manager_calls(20)[0].a[1], 0u);  // the owner word is already cleared
  EXPECT_EQ(get_u32(0x399938), 0u);           // frame timer pause B released
  EXPECT_EQ(event_names, std::vector<u32>{SEQ_EVENT_ENDED});
}

TEST_F(SceneRun, WaitRecordsHandTheirPortionsToTheObjects) {
  const u32 s = slot(0);
  const u32 sc = chain(0, {{TAG_A, {}},
                           {SEQTAG_WAIT, {f32_bits(10)}},
                           {TAG_B, {}},
                           {SEQTAG_WAIT, {f32_bits(30)}},
                           {SEQTAG_END, {}}});
  EXPECT_EQ(start(sc), 1u);
  l1_member(s, L1, 1);
  l1_member(s, L1 + 0x400, 0, L1);  // not live: skipped, its link followed
  calls.clear();
  // The member gets the wait's portion before the record after it, the rest at the end.
  f32 at_b = -1;
  record(HANDLER_B, [&](GuestContext&) { at_b = turned(L1); });
  call<void>(0x1da510, s, 25.0f);
  EXPECT_NEAR(at_b, 10.0f, 1e-3f);
  EXPECT_NEAR(turned(L1), 25.0f, 1e-3f);
  EXPECT_EQ(turned(L1 + 0x400), 0.0f);
  EXPECT_EQ(get_f32(s + SEQSLOT_WAIT), 15.0f);
  // Exactly reaching the wait: no update there, the whole step at the end; the end record
  // follows with no update.
  put_u32(L1 + SEQL1_FLAGS, 0);
  calls.clear();
  call<void>(0x1da510, s, 15.0f);
  EXPECT_NEAR(turned(L1), 25.0f, 1e-3f);
  EXPECT_EQ(get_u32(s + SEQSLOT_KIND), 1u);
  // A scene with no records is never advanced.
  run(1, scene(1, 0, 0));
  l1_member(slot(1), L1 + 0x800, 1);
  call<void>(0x1da510, slot(1), 5.0f);
  EXPECT_EQ(turned(L1 + 0x800), 0.0f);
}

TEST_F(SceneRun, DispatchAdjustsTheSlotAndFollowsVirtualTablesAndRedirects) {
  const u32 s = slot(0);
  const u32 sc = chain(0, {{TAG_V, {}}, {TAG_A, {}}, {999, {}}, {TAG_B, {}}, {SEQTAG_WAIT, {f32_bits(50)}}});
  // The virtual handler: table word at (slot + 8) + 24, entry 4.
  put_u32(s + 8 + 24, PAD_TABLE + 0x400);
  put_u32(PAD_TABLE + 0x404, HANDLER_V);
  const u32 rec_b = SCENES + 0x100 + 12;
  record(HANDLER_V, [&](GuestContext& c) {
    EXPECT_EQ(reg_u32(c, R_A0), s + 8);
    EXPECT_EQ(reg_u32(c, R_A2), u32(TAG_V));
    put_u32(s + SEQSLOT_RECORD, rec_b - 4);  // redirect: the record before B is passed next
  });
  run(0, sc);
  put_u32(s + SEQSLOT_RECORD, SCENES + 0x100);
  call<void>(0x1da510, s, 1.0f);
  EXPECT_EQ(count(HANDLER_V), 1u);
  EXPECT_EQ(count(HANDLER_A), 0u);  // skipped by the redirect
  ASSERT_EQ(count(HANDLER_B), 1u);
  EXPECT_EQ(calls_to(HANDLER_B)[0].a[1], rec_b);
}

TEST_F(SceneRun, FrameUpdateClockPauseStatisticsAndCountdown) {
  const u32 s = run(0, chain(0, {{SEQTAG_WAIT, {f32_bits(100)}}}));
  put_u32(s + SEQSLOT_RECORD, SCENES + 0x100);
  put_u32(s + SEQSLOT_ARENA_BYTES, 64);
  put_u32(SEQ_ARENA_MARK, 5);
  put_u32(SEQ_COUNTDOWN, 1);
  call<void>(0x1d96c0, 16.0f);
  EXPECT_EQ(get_f32(s + SEQSLOT_ELAPSED), 16.0f);
  EXPECT_EQ(get_f32(s + SEQSLOT_WAIT), 16.0f);
  EXPECT_EQ(get_f32(SEQ_STAT_ELAPSED), 16.0f);
  EXPECT_EQ(get_u32(SEQ_STAT_BYTES), 64u);
  EXPECT_EQ(get_u32(SEQ_STAT_USED), 5u);
  EXPECT_EQ(get_u32(SEQ_COUNTDOWN), 0u);
  call<void>(0x1d96c0, 16.0f);
  EXPECT_EQ(get_u32(SEQ_COUNTDOWN), 0u);  // stays at 0
  put_u8(slot(0) + SEQSLOT_FLAGS_B, SEQB_PAUSE);
  call<void>(0x1d96c0, 16.0f);
  EXPECT_EQ(get_f32(s + SEQSLOT_ELAPSED), 32.0f);
  // Without a table nothing happens.
  put_u32(SEQ_TABLE, 0);
  put_u32(SEQ_COUNTDOWN, 3);
  call<void>(0x1d96c0, 16.0f);
  EXPECT_EQ(get_u32(SEQ_COUNTDOWN), 3u);
}

TEST_F(SceneRun, ScreenEffectsClampTheFadeAndTheRenderValue) {
  const u32 s = run(0, scene(0, 0, 0));
  const struct {
    f32 fade, render, level, shown;
  } cases[] = {{2.0f, 2.0f, 0.0f, 0.95f}, {0.25f, -1.0f, 0.75f, 0.0f}, {0.0f, 0.5f, -1.0f, 0.5f}};
  for (const auto& k : cases) {
    calls.clear();
    put_u32(s + SEQSLOT_FADE, 0);
    put_f32(s + SEQSLOT_FADE + 4, -1.0f);
    put_f32(s + SEQSLOT_FADE_VALUE, k.fade);
    put_f32(s + SEQSLOT_RENDER_VALUE, k.render);
    call<void>(0x1d9900);
    EXPECT_EQ(get_f32(s + SEQSLOT_FADE + 4), k.level);
    EXPECT_EQ(get_u32(s + SEQSLOT_FADE), k.fade > 0 ? 1u : 0u);
    EXPECT_EQ(get_f32(s + SEQSLOT_FADE_VALUE), k.fade > 1 ? 1.0f : k.fade);
    EXPECT_EQ(get_f32(H_BLEND), k.shown);
  }
}

TEST_F(SceneRun, TeardownHandsBackMembersAndUndoesTheScene) {
  const u32 s = run(0, scene(0, 1, 0));
  put_u32(s + SEQSLOT_OWNER, OWNER);
  put_u8(s + SEQSLOT_FLAGS_A, SEQA_TAKEOVER | SEQA_RENDER_TRACK);
  put_u8(s + SEQSLOT_FLAGS_B, SEQB_HOLD);
  const u32 kept = open_stream();
  put_u32(s + SEQSLOT_KEPT_STREAM, kept);
  l1_member(s, L1, 0x2);  // not live: left as it is
  // List 3: one found, list 5: one found and one made by the scene.
  put_u32(s + SEQSLOT_HEAD_L3, L3);
  put_words(L3, {5, 0, OWNER, 1});
  put_u32(s + SEQSLOT_HEAD_L5, L5);
  put_words(L5, {6, 0, 0x5555, 1});
  put_u32(L5 + SEQL3_NEXT, L5 + 0x100);
  put_words(L5 + 0x100, {7, 0, 0x5556, 0});
  put_u32(OWNER_TABLE + 60, OWNER_FN + 60);
  record(OWNER_FN + 60);
  // Another take-over slot with the hold bit keeps the frame timer running.
  const u32 other = run(1, scene(1, 0, 0));
  put_u8(other + SEQSLOT_FLAGS_A, SEQA_TAKEOVER);
  put_u8(other + SEQSLOT_FLAGS_B, SEQB_HOLD);
  put_u32(0x39996c, 0);
  put_f32(H_BLEND, 0.5f);
  call<void>(0x1d9b50, s, 0u);
  EXPECT_EQ(get_u32(0x39996c), 0u);
  EXPECT_EQ(get_u32(L1 + SEQL1_FLAGS), 0x2u);
  EXPECT_EQ(count(OWNER_FN + 60), 1u);
  EXPECT_EQ(manager_calls(64)[0].a[2], 1u);
  ASSERT_EQ(manager_calls(176).size(), 1u);  // only the member the scene made
  EXPECT_EQ(manager_calls(176)[0].a[1], 0x5556u);
  EXPECT_EQ(get_u32(L5), 0u);
  EXPECT_EQ(get_u32(L5 + 8), 0u);
  EXPECT_TRUE(closing(kept));  // detached: it closes by itself
  EXPECT_EQ(get_u32(s + SEQSLOT_KEPT_STREAM), 0u);
  EXPECT_EQ(get_f32(H_BLEND), 0.0f);
  EXPECT_EQ(manager_calls(40).at(0).a[1], OWNER);
  EXPECT_EQ(event_names, std::vector<u32>{SEQ_EVENT_RESET});
  EXPECT_EQ(get_u8(s + SEQSLOT_FLAGS_A), SEQA_RENDER_TRACK);
  // The last hold slot switches the fixed step on; an owner of 0 gets no message.
  event_names.clear();
  call<void>(0x1d9b50, other, 1u);
  EXPECT_EQ(get_u32(0x39996c), 1u);
  EXPECT_TRUE(event_names.empty());
}

TEST_F(SceneRun, TeardownRestoresAndResetsLiveList1Members) {
  constexpr u32 MODEL = 0x647000, MODEL_TABLE = 0x647c00, OBJ = 0x648000, NODE_TABLE = 0x648400;
  constexpr u32 FN = 0x0d1500;
  const u32 s = run(0, scene(0, 0, 0));
  for (u32 i = 0; i < 0x100; i += 4) {
    put_u32(MODEL_TABLE + i, FN + i);
    put_u32(NODE_TABLE + i, FN + 0x100 + i);
    record(FN + i);
    record(FN + 0x100 + i);
  }
  put_u32(MODEL, MODEL_TABLE);
  put_u32(MODEL + 96, OBJ);
  put_u8(MODEL + MO_FLAGS, MOF_ALT_LAYER);
  put_u32(OBJ + GOBJ_VTABLE, MODEL_TABLE);  // slot +52 keeps the position, slot +20 is recorded
  record(FN + GOBJ_SLOT_SET_MATRIX, [this](GuestContext& c) {
    put_vec4(OBJ + GOBJ_POSITION, get_vec4(reg_u32(c, R_A1) + 48));
  });
  put_vec4(OBJ + GOBJ_POSITION, {3, 4, 5, 1});
  put_f32(OBJ + GOBJ_MATRIX + 60, 1.0f);
  const u32 flags = SEQL1F_LIVE | SEQL1F_SWITCH | SEQL1F_HELD | (1u << 30);
  l1_member(s, L1, flags);
  put_u32(L1 + SEQL1_OBJECT, OBJ);
  put_u32(L1 + SEQL1_MODEL, MODEL);
  put_u32(L1 + SEQL1_ID, 5);
  put_u8(L1 + SEQL1_START_POSE, 1);
  const u32 att[][2] = {{1, 5}, {2, 6}, {3, 7}, {1, 0}};
  for (u32 i = 0; i < 4; ++i) put_words(L1 + SEQL1_ATTACH + 12 * i, {att[i][0], att[i][1], 9});
  constexpr u32 NODE = 0x648800;
  put_u32(NODE + GOBJ_VTABLE, NODE_TABLE);
  put_u32(NODE + SEQL1_EFFECT_SLOT, 3);
  put_u32(L1 + SEQL1_EFFECT, NODE);
  call<void>(0x1d9b50, s, 1u);
  EXPECT_EQ(calls_to(FN + GOBJ_SLOT_NOTIFY).at(0).a[1], 0u);  // let go by its parent, in place
  EXPECT_EQ(get_vec4(OBJ + GOBJ_POSITION), (Vec4{3, 4, 5, 1}));
  EXPECT_EQ(calls_to(FN + 108).at(0).a[1], 1u);  // the saved switch bit
  EXPECT_EQ(get_u8(MODEL + MO_FLAGS) & MOF_ALT_LAYER, 0u);
  EXPECT_EQ(manager_calls(96).at(0).a[1], 5u);
  EXPECT_EQ(manager_calls(140).at(0).a[1], 6u);
  EXPECT_EQ(manager_calls(140).at(0).a[2], 0u);
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_EQ(get_u32(L1 + SEQL1_ATTACH + 12 * i), 0u);
    EXPECT_EQ(get_u32(L1 + SEQL1_ATTACH + 12 * i + 4), 0u);
  }
  EXPECT_EQ(s32(get_u32(NODE + SEQL1_EFFECT_SLOT)), -1);
  ASSERT_EQ(count(FN + 0x100 + 8), 1u);  // the effect node let go
  EXPECT_EQ(calls_to(FN + 0x100 + 8)[0].a[0], NODE);
  ASSERT_EQ(manager_calls(124).size(), 1u);
  EXPECT_EQ(manager_calls(124)[0].a[1], OBJ);
  EXPECT_EQ(manager_calls(124)[0].a[2], 0u);
  EXPECT_EQ(get_u32(L1 + SEQL1_FLAGS), (1u << 30) | 0x1eu);
  EXPECT_EQ(get_f32(L1 + SEQL1_WEIGHT), 1.0f);
  EXPECT_EQ(get_u32(L1 + SEQL1_ID), 0u);
  EXPECT_EQ(get_u32(L1 + SEQL1_OBJECT), 0u);
  EXPECT_EQ(get_u8(L1 + SEQL1_START_POSE), 0u);
  EXPECT_EQ(get_u32(s + SEQSLOT_HEAD_L1), 0u);

  // A model whose table has no switch operation (+108 of 0) is handed back all the same, no
  // switch called.
  const u32 s2 = run(1, scene(0, 0, 0));
  put_u32(MODEL_TABLE + 108, 0);
  l1_member(s2, L1, SEQL1F_LIVE | SEQL1F_SWITCH);
  put_u32(L1 + SEQL1_OBJECT, OBJ);
  put_u32(L1 + SEQL1_MODEL, MODEL);
  put_u32(L1 + SEQL1_EFFECT, 0);
  const size_t released = manager_calls(124).size();
  call<void>(0x1d9b50, s2, 1u);
  EXPECT_EQ(count(FN + 108), 1u);  // only the first member's
  ASSERT_EQ(manager_calls(124).size(), released + 1);
  EXPECT_EQ(manager_calls(124).back().a[1], OBJ);
  EXPECT_EQ(get_u32(s2 + SEQSLOT_HEAD_L1), 0u);

  // A member whose object has no model (the heap gave none) is handed back without one: no
  // model call, nothing read at the page at 0, the object released.
  const u32 s3 = run(2, scene(0, 0, 0));
  l1_member(s3, L1, SEQL1F_LIVE | SEQL1F_PART);
  put_u32(L1 + SEQL1_OBJECT, OBJ);
  put_u32(L1 + SEQL1_MODEL, 0);
  put_u32(L1 + SEQL1_EFFECT, 0);
  call<void>(0x1d9b50, s3, 1u);
  ASSERT_EQ(manager_calls(124).size(), released + 2);
  EXPECT_EQ(manager_calls(124).back().a[1], OBJ);
  EXPECT_EQ(get_u32(s3 + SEQSLOT_HEAD_L1), 0u);
}

TEST_F(SceneRun, StreamRecordsAndTheSync) {
  const u32 s = slot(0);
  const u32 sc = chain(0, {{SEQTAG_STREAM_NAME, {0x61}}, {SEQTAG_STREAM_SYNC, {}},
                           {SEQTAG_WAIT, {f32_bits(10)}}, {SEQTAG_STREAM_NAME, {0x61}},
                           {SEQTAG_WAIT, {f32_bits(100)}}});
  const u32 actives = sound_test::M + SM_STREAM_ACTIVE;
  call<void>(0x1d9460, sc);  // preload
  EXPECT_EQ(get_u32(actives), 1u);
  const u32 first = last_stream();
  EXPECT_EQ(get_u32(SEQ_STREAM), first);
  EXPECT_EQ(get_string(first + SS_NAME), "s/a");
  EXPECT_EQ(start(sc), 1u);
  EXPECT_EQ(get_u32(actives), 1u);  // the same name: not reopened
  EXPECT_EQ(get_u8(s + SEQSLOT_SYNC), 1u);
  // The sync waits two frames for the stream (loading, loading, ready), then keys it on.
  clear_cmds();
  states = {3, 4};
  call<void>(0x1da510, s, 20.0f);
  EXPECT_EQ(count(APP_FN), 2u);
  EXPECT_EQ(get_u32(s + SEQSLOT_KEPT_STREAM), first);
  EXPECT_EQ(key_ons(first), 1u);
  // The stream was dropped at the sync, so the second name record opens again.
  EXPECT_EQ(get_u32(actives), 2u);
  const u32 second = last_stream();
  EXPECT_EQ(get_u32(SEQ_STREAM), second);
  // Status 0: dropped without a close; a failed open leaves the old name.
  put_u16(second + SS_STATUS, 0);
  call<void>(0x1da510, s, 1.0f);
  EXPECT_EQ(get_u32(SEQ_STREAM), 0u);
  EXPECT_EQ(get_string(SEQ_STREAM_NAME), "none");
  EXPECT_FALSE(closing(second));
  call<void>(0x1da510, s, 1.0f);  // no stream: the sync does nothing
  EXPECT_EQ(get_u8(s + SEQSLOT_SYNC), 1u);
  const u32 free_streams = get_u32(sound_test::M + SM_STREAM_FREE);
  put_u32(sound_test::M + SM_STREAM_FREE, 0);  // no stream record free: the open fails
  call<void>(0x1d9460, sc);
  EXPECT_EQ(get_u32(SEQ_STREAM), 0u);
  EXPECT_EQ(get_string(SEQ_STREAM_NAME), "none");
  // Preload with wait: status 2 closes and drops it.
  put_u32(sound_test::M + SM_STREAM_FREE, free_streams);
  states = {2};
  call<void>(0x1d9540, sc);
  EXPECT_TRUE(closing(last_stream()));
  EXPECT_EQ(get_u32(SEQ_STREAM), 0u);
}

TEST_F(SceneRun, SkipResetsAndTimeQueries) {
  // Two skippable scenes; the first has skip records behind other records.
  const u32 sc = chain(0, {{TAG_A, {}}, {SEQTAG_SKIP_B, {}}, {SEQTAG_WAIT, {f32_bits(9)}},
                           {SEQTAG_SKIP_A, {}}, {SEQTAG_END, {}}});
  const u32 a = run(0, sc), b = run(1, chain(1, {{SEQTAG_END, {}}}));
  put_u32(a + SEQSLOT_RECORD, SCENES + 0x100);
  put_u32(b + SEQSLOT_RECORD, SCENES + 0x1100);
  for (u32 s : {a, b}) {
    put_u8(s + SEQSLOT_FLAGS_A, SEQA_TAKEOVER);
    put_u8(s + SEQSLOT_FLAGS_B, SEQB_SKIPPABLE);
    put_u32(s + SEQSLOT_ID, 3);
  }
  put_f32(a + SEQSLOT_ELAPSED, 3000.0f);
  put_f32(b + SEQSLOT_ELAPSED, 2000.0f);
  EXPECT_EQ(call<u32>(0x1d9120), 0u);
  put_f32(a + SEQSLOT_ELAPSED, 3000.5f);
  EXPECT_EQ(call<u32>(0x1d9120), 1u);
  EXPECT_EQ(call<f32>(0x1d9350, 3u), 3.0005f);
  EXPECT_EQ(call<f32>(0x1d93d0, 3u), 0.009f);
  EXPECT_EQ(call<f32>(0x1d9350, 8u), 0.0f);
  put_u8(L3 + SEQL3_RESTORE, 1);
  put_u16(L3 + SEQL3_RESTORE_INDEX, 2);
  put_u32(L3 + SEQL3_OBJECT, 0x5555);
  put_u32(a + SEQSLOT_HEAD_L3, L3);
  const u32 kept = open_stream();
  put_u32(a + SEQSLOT_KEPT_STREAM, kept);
  call<void>(0x1d9080);
  EXPECT_EQ(order_of({HANDLER_A, HANDLER_B}), (std::vector<u32>{HANDLER_B, HANDLER_A}));
  ASSERT_EQ(manager_calls(84).size(), 1u);  // the list-3 member restored by its index
  EXPECT_EQ(manager_calls(84)[0].a[1], 0x5555u);
  EXPECT_EQ(manager_calls(84)[0].a[2], 2u);
  EXPECT_TRUE(closing(kept));  // the skipped scene's stream closed
  EXPECT_EQ(get_u32(a + SEQSLOT_KIND), 1u);
  EXPECT_EQ(get_u32(b + SEQSLOT_KIND), 1u);
  // Resets: by id ends both, by scene only the first.
  for (u32 i : {0u, 1u}) run(i, SCENES), put_u32(slot(i) + SEQSLOT_ID, 3);
  call<void>(0x1d91c0, SCENES);
  EXPECT_EQ(get_u32(a + SEQSLOT_KIND), 1u);
  EXPECT_EQ(get_u32(b + SEQSLOT_KIND), 3u);
  run(0, SCENES);
  call<void>(0x1d92c0, 3u);
  EXPECT_EQ(get_u32(a + SEQSLOT_KIND), 1u);
  EXPECT_EQ(get_u32(b + SEQSLOT_KIND), 1u);
}

}  // namespace scene_run_test
}  // namespace seq_test
