// The pulse screen: start values, placement, the phase sequence and its handlers, the state
// machine around the fade and the callback, and the layered draw.
#include "tests/guest/startup/overlays_test.h"

namespace overlays_test {
namespace pulse_cases {

constexpr u32 REC = PULSE_SCREEN;
constexpr u32 CALLBACK = 0x0f2000, STRAY_HANDLER = 0x0f3000;
// The nine handlers: phase i runs handler i.
constexpr u32 HANDLERS[] = {OV_PH_REVEAL_UP,   OV_PH_REVEAL_DOWN, OV_PH_BRIGHT_UP,
                            OV_PH_BRIGHT_DOWN, OV_PH_HOLD_HIGH,   OV_PH_HOLD_LOW,
                            OV_PH_BRIGHT_FULL, OV_PH_BRIGHT_ZERO, OV_PH_NOTHING};
enum Phase : u32 { REVEAL_UP, REVEAL_DOWN, BRIGHT_UP, BRIGHT_DOWN, HOLD_HIGH, HOLD_LOW,
                   BRIGHT_FULL, BRIGHT_ZERO, NOTHING };
constexpr u32 OUT_OF_TABLE = 9;  // a phase number past the handler table

class Pulse : public OverlayTest {
 protected:
  void SetUp() override {
    OverlayTest::SetUp();
    for (u32 i = 0; i < 9; ++i) put_u32(PULSE_HANDLERS + 4 * i, HANDLERS[i]);
    stub(CALLBACK);
    stub(STRAY_HANDLER);
    put_u32(G_SCREEN_CX, 320);
    put_u32(G_SCREEN_CY, 224);
    put_f32(G_NOMINAL_RATE, 60.0f);
  }
  void sequence(std::initializer_list<u32> phases) { put_words(PULSE_SEQUENCE, phases); }
  f32 f(u32 field) { return get_f32(REC + field); }
  u32 w(u32 field) { return get_u32(REC + field); }
  s16 x_of(u32 corner) { return s16(get_u16(REC + corner + CORNER_X)); }
  s16 y_of(u32 corner) { return s16(get_u16(REC + corner + CORNER_Y)); }
};

TEST_F(Pulse, InitWritesTheStartValues) {
  for (u32 k = 0; k < 108; k += 4) put_u32(REC + k, 0xeeeeeeee);
  put_u32(PULSE_COLOUR, 0x80402010);
  EXPECT_EQ(call<u32>(PULSE_INIT, REC), REC);
  EXPECT_EQ(w(PULSE_FADE + FADE_STATE), 0u);
  EXPECT_EQ(f(PULSE_FADE + FADE_LEVEL), 0.0f);
  EXPECT_EQ(f(PULSE_FADE + FADE_SCALE), 1.0f);
  EXPECT_EQ(w(PULSE_IMAGE_A), 0u);
  EXPECT_EQ(w(PULSE_IMAGE_B), 0u);
  struct Corner {
    u32 at;
    u16 u, v;
  } corners[] = {{PULSE_LARGE_TL, 0, 0}, {PULSE_LARGE_BR, 255, 255},
                 {PULSE_SMALL_TL, 0, 0}, {PULSE_SMALL_BR, 127, 127}};
  for (const Corner& k : corners) {
    EXPECT_EQ(w(k.at + CORNER_COLOUR), 0x80402010u) << k.at;
    EXPECT_EQ(get_u16(REC + k.at + CORNER_U), k.u) << k.at;
    EXPECT_EQ(get_u16(REC + k.at + CORNER_V), k.v) << k.at;
  }
  EXPECT_EQ(f(PULSE_BANK), 0.0f);
  EXPECT_EQ(f(PULSE_BRIGHTNESS), 112.0f);
  EXPECT_EQ(f(PULSE_REVEAL), 255.0f);
  EXPECT_EQ(get_u32(G_PULSE_SURFACE_A), 0x2e5b00u);
  EXPECT_EQ(get_u32(G_PULSE_SURFACE_B), 0x2f6000u);
}

TEST_F(Pulse, BeginCoversTheScreenAndStartsTheSequence) {
  call<u32>(PULSE_INIT, REC);
  sequence({BRIGHT_UP, HOLD_LOW, 8});
  put_u32(REC + PULSE_STATE, 3);
  put_u32(REC + PULSE_PHASE, HOLD_LOW);
  put_u32(REC + PULSE_INDEX, 1);
  put_u32(REC + PULSE_CALLBACK, CALLBACK);
  call<void>(PULSE_BEGIN_STATIC);
  EXPECT_EQ(w(PULSE_STATE), 0u);
  EXPECT_EQ(w(PULSE_PHASE), u32(BRIGHT_UP));
  EXPECT_EQ(w(PULSE_INDEX), 0u);
  EXPECT_EQ(w(PULSE_CALLBACK), 0u);
  EXPECT_EQ(w(PULSE_FADE + FADE_STATE), 2u);
  EXPECT_EQ(f(PULSE_FADE + FADE_LEVEL), 1.0f);
  EXPECT_EQ(f(PULSE_FADE + FADE_RATE), 2.0f);
  EXPECT_EQ(f(PULSE_BRIGHTNESS), 0.0f);
  EXPECT_EQ(f(PULSE_REVEAL), 0.0f);
  // Both pulse Surfaces laid out: their palettes not resident.
  for (u32 s : {0x2e5b00u, 0x2f6000u})
    EXPECT_EQ(get_u32(s + guest::SURFACE_PALETTE_GS_ADDR), guest::SURFACE_NOT_RESIDENT);
  EXPECT_EQ(x_of(PULSE_LARGE_TL), 192);
  EXPECT_EQ(y_of(PULSE_LARGE_TL), 96);
  EXPECT_EQ(x_of(PULSE_LARGE_BR), 448);
  EXPECT_EQ(y_of(PULSE_LARGE_BR), 352);
  EXPECT_EQ(x_of(PULSE_SMALL_TL), 256);
  EXPECT_EQ(y_of(PULSE_SMALL_TL), 160);
  EXPECT_EQ(x_of(PULSE_SMALL_BR), 384);
  EXPECT_EQ(y_of(PULSE_SMALL_BR), 288);
  // a centre near the corner of the screen gives negative positions as 16-bit values
  put_u32(G_SCREEN_CX, 40);
  put_u32(G_SCREEN_CY, u32(-10));
  call<void>(PULSE_PLACE, REC);
  EXPECT_EQ(get_u16(REC + PULSE_LARGE_TL + CORNER_X), 0xffa8);
  EXPECT_EQ(y_of(PULSE_LARGE_TL), -138);
  EXPECT_EQ(y_of(PULSE_SMALL_BR), 54);
}

TEST_F(Pulse, TheSequenceRestartsAfterItsEndMark) {
  sequence({REVEAL_UP, HOLD_HIGH, 8, 77});
  struct Step {
    u32 phase, index;
  };
  put_u32(REC + PULSE_PHASE, 8);
  put_u32(REC + PULSE_INDEX, 3);
  const Step steps[] = {{REVEAL_UP, 0}, {HOLD_HIGH, 1}, {8, 2}, {REVEAL_UP, 0}, {HOLD_HIGH, 1}};
  for (const Step& s : steps) {
    call<void>(PULSE_NEXT_PHASE, REC);
    EXPECT_EQ(w(PULSE_PHASE), s.phase);
    EXPECT_EQ(w(PULSE_INDEX), s.index);
  }
  // an end mark at the index also restarts when the phase itself is not the mark
  put_u32(REC + PULSE_PHASE, HOLD_LOW);
  put_u32(REC + PULSE_INDEX, 2);
  call<void>(PULSE_NEXT_PHASE, REC);
  EXPECT_EQ(w(PULSE_INDEX), 0u);
  EXPECT_EQ(w(PULSE_PHASE), u32(REVEAL_UP));
}

// Each handler on its own, as the handler of phase 0: the phase after it is past the table, so a
// finished phase ends the call there.
TEST_F(Pulse, EachHandlerFinishesOrRunsOn) {
  struct Row {
    Phase phase;
    f32 reveal, bright, bank, dt;
    f32 reveal_after, bright_after, bank_after;
    bool finished;
  };
  const f32 dt = 0.1f, a = dt * 142.0f, b = dt * 112.0f;
  const Row rows[] = {
      {REVEAL_UP, 100, 7, 0.3f, dt, 100 + a / 2, 7, (0.3f + dt) - dt, false},
      {REVEAL_UP, 250, 7, 0.3f, dt, 255, 7, (0.3f + dt) - (255 - 250.0f) * 2 / 142, true},
      {REVEAL_DOWN, 200, 7, 0.3f, dt, 200 - a / 2, 7, (0.3f + dt) - dt, false},
      {REVEAL_DOWN, 115, 7, 0.3f, dt, 113, 7, (0.3f + dt) - (115 - 113.0f) * 2 / 142, true},
      {BRIGHT_UP, 9, 50, 0.3f, dt, 9, 50 + b / 1.25f, (0.3f + dt) - dt, false},
      {BRIGHT_UP, 9, 110, 0.3f, dt, 9, 112, (0.3f + dt) - (112 - 110.0f) * 1.25f / 112, true},
      {BRIGHT_DOWN, 9, 50, 0.3f, dt, 9, 50 - b / 1.25f, (0.3f + dt) - dt, false},
      {BRIGHT_DOWN, 9, 4, 0.3f, dt, 9, 0, (0.3f + dt) - 4.0f * 1.5f / 112, true},
      {HOLD_HIGH, 9, 7, 0.25f, 0.25f, 255, 7, 0.5f, false},  // at most 0.5 stays
      {HOLD_HIGH, 9, 7, 0.45f, dt, 255, 7, (0.45f + dt) - 0.5f, true},
      {HOLD_LOW, 200, 7, 0.1f, dt, 113, 7, 0.1f + dt, false},
      {HOLD_LOW, 200, 7, 0.2f, dt, 113, 7, (0.2f + dt) - 0.25f, true},
      {BRIGHT_FULL, 9, 7, 0.0f, dt, 9, 112, dt, true},
      {BRIGHT_ZERO, 9, 7, 0.0f, dt, 9, 0, dt, true},
      {NOTHING, 9, 7, 0.0f, dt, 9, 7, dt, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "phase " << r.phase << " reveal " << r.reveal
                                    << " brightness " << r.bright);
    put_u32(PULSE_HANDLERS, HANDLERS[r.phase]);
    sequence({0, OUT_OF_TABLE});
    put_u32(REC + PULSE_PHASE, 0);
    put_u32(REC + PULSE_INDEX, 0);
    put_f32(REC + PULSE_REVEAL, r.reveal);
    put_f32(REC + PULSE_BRIGHTNESS, r.bright);
    put_f32(REC + PULSE_BANK, r.bank);
    call<void>(PULSE_ANIMATE, REC, r.dt);
    EXPECT_EQ(f(PULSE_REVEAL), r.reveal_after);
    EXPECT_EQ(f(PULSE_BRIGHTNESS), r.bright_after);
    EXPECT_EQ(f(PULSE_BANK), r.bank_after);
    EXPECT_EQ(w(PULSE_PHASE), r.finished ? OUT_OF_TABLE : 0u);
  }
}

TEST_F(Pulse, FinishedPhasesHandTheirTimeOnWithinOneCall) {
  // reveal up finishes, the end mark restarts nothing yet: reveal down runs on
  sequence({REVEAL_UP, REVEAL_DOWN, 8});
  put_u32(REC + PULSE_PHASE, REVEAL_UP);
  put_u32(REC + PULSE_INDEX, 0);
  put_f32(REC + PULSE_REVEAL, 254.0f);
  put_f32(REC + PULSE_BANK, 0.0f);
  call<void>(PULSE_ANIMATE, REC, 0.1f);
  const f32 half = 0.1f * 142.0f / 2;
  EXPECT_EQ(w(PULSE_PHASE), u32(REVEAL_DOWN));
  EXPECT_EQ(f(PULSE_REVEAL), 255.0f - half);
  EXPECT_EQ(f(PULSE_BANK), (0.1f - (255.0f - 254.0f) * 2 / 142) - 0.1f);
  // reveal down finishes, the end mark's phase runs its handler, the sequence restarts
  put_f32(REC + PULSE_REVEAL, 114.0f);
  call<void>(PULSE_ANIMATE, REC, 0.1f);
  EXPECT_EQ(w(PULSE_PHASE), u32(REVEAL_UP));
  EXPECT_EQ(w(PULSE_INDEX), 0u);
  EXPECT_EQ(f(PULSE_REVEAL), 113.0f + half);
}

TEST_F(Pulse, StrayHandlersAndPhasesPastTheTable) {
  sequence({0, OUT_OF_TABLE});
  put_u32(PULSE_HANDLERS, STRAY_HANDLER);
  put_u32(REC + PULSE_PHASE, 0);
  put_f32(REC + PULSE_REVEAL, 50.0f);
  call<void>(PULSE_ANIMATE, REC, 0.1f);
  EXPECT_EQ(calls_to(STRAY_HANDLER).size(), 1u);
  EXPECT_EQ(w(PULSE_PHASE), 0u);
  EXPECT_EQ(f(PULSE_REVEAL), 50.0f);
  // a phase past the table only banks the time
  put_u32(REC + PULSE_PHASE, OUT_OF_TABLE);
  put_f32(REC + PULSE_BANK, 0.2f);
  call<void>(PULSE_ANIMATE, REC, 0.1f);
  EXPECT_EQ(f(PULSE_BANK), 0.2f + 0.1f);
  EXPECT_EQ(calls_to(STRAY_HANDLER).size(), 1u);
}

TEST_F(Pulse, AtSixtyFramesTheRevealMovesBy142Over120) {
  EXPECT_EQ(call<f32>(NOMINAL_FRAME_TIME), 1.0f / 60.0f);
  put_f32(G_NOMINAL_RATE, 0.0f);  // the FPU's division by zero
  EXPECT_EQ(call<f32>(NOMINAL_FRAME_TIME), 3.4028235e38f);
  put_f32(G_NOMINAL_RATE, 60.0f);
  sequence({REVEAL_UP, REVEAL_DOWN, 8});
  call<void>(PULSE_BEGIN, REC);
  call<void>(PULSE_FRAME_STATIC);
  EXPECT_EQ(f(PULSE_REVEAL), (1.0f / 60.0f) * 142.0f / 2);
  EXPECT_NEAR(f(PULSE_REVEAL), 142.0 / 120.0, 1e-6);
  EXPECT_EQ(f(PULSE_BRIGHTNESS), 0.0f);
}

// The states after the fade and state step of one update.
TEST_F(Pulse, UpdateMovesRequestsOnOnceTheFadeIsIdle) {
  struct Row {
    u32 state, fade_state, callback;
    u32 state_after, fade_state_after;
  };
  const Row rows[] = {
      {0, 0, 0, 0, 0},
      {1, 2, CALLBACK, 1, 2},  // the fade is busy: wait
      {1, 0, 0, 0, 1},         // no callback: back to the emblem
      {1, 0, CALLBACK, 2, 1},
      {3, 2, CALLBACK, 3, 2},
      {3, 0, CALLBACK, 0, 1},
      {2, 0, CALLBACK, 2, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "state " << r.state << " fade " << r.fade_state);
    put_u32(REC + PULSE_PHASE, OUT_OF_TABLE);
    put_u32(REC + PULSE_STATE, r.state);
    put_u32(REC + PULSE_FADE + FADE_STATE, r.fade_state);
    put_u32(REC + PULSE_CALLBACK, r.callback);
    call<void>(PULSE_UPDATE, REC, 0.1f);
    EXPECT_EQ(w(PULSE_STATE), r.state_after);
    EXPECT_EQ(w(PULSE_FADE + FADE_STATE), r.fade_state_after);
  }
  // the fade and the console's timer advance with the frame time
  put_f32(CONSOLE_BLINK_TIMER, 0.0f);
  put_u32(REC + PULSE_FADE + FADE_STATE, 1);
  put_f32(REC + PULSE_FADE + FADE_LEVEL, 0.0f);
  put_f32(REC + PULSE_FADE + FADE_RATE, 2.0f);
  call<void>(PULSE_UPDATE, REC, 0.125f);
  EXPECT_EQ(f(PULSE_FADE + FADE_LEVEL), 0.25f);
  EXPECT_EQ(get_f32(CONSOLE_BLINK_TIMER), 0.125f);
}

TEST_F(Pulse, FrameDrawsTheEmblemOrRunsTheCallback) {
  struct Row {
    u32 state, callback, fade_state;
    bool draws, calls_back;
  };
  const Row rows[] = {
      {0, 0, 2, true, false},        {1, 0, 2, true, false},
      {2, CALLBACK, 2, false, true}, {3, CALLBACK, 2, false, true},
      {2, 0, 2, false, false},       {4, CALLBACK, 2, false, false},
      {1, CALLBACK, 0, false, true},  // the request is taken this frame
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "state " << r.state);
    seen.clear();
    direct.clear();
    put_u32(REC + PULSE_PHASE, OUT_OF_TABLE);
    put_u32(REC + PULSE_STATE, r.state);
    put_u32(REC + PULSE_CALLBACK, r.callback);
    put_u32(REC + PULSE_FADE + FADE_STATE, r.fade_state);
    put_f32(REC + PULSE_FADE + FADE_SCALE, 0.5f);
    call<void>(PULSE_FRAME, REC);
    EXPECT_EQ(emits(), (r.draws ? 1u : 0u) + 2u);  // and the fade's 2D state and its restore
    const std::vector<ServiceCall> cb = calls_to(CALLBACK);
    ASSERT_EQ(cb.size(), r.calls_back ? 1u : 0u);
    if (r.calls_back) {
      EXPECT_EQ(cb[0].a[0], REC);
      EXPECT_EQ(cb[0].f[0], 1.0f / 60.0f);
    }
    // the fade is drawn last, always: its black rectangle is the last packet
    ASSERT_EQ(direct.size(), 1u);
    u32 colours = 0;
    for (auto [reg, value] : direct.back()) {
      if (reg != 0x01) continue;
      EXPECT_EQ(value & 0xffffff, 0u);
      ++colours;
    }
    EXPECT_EQ(colours, 2u);
    size_t last_close = 0, after = 0;
    for (size_t i = 0; i < seen.size(); ++i)
      if (seen[i].address == PACKET_CLOSE_FN) last_close = i;
    for (size_t i = last_close + 1; i < seen.size(); ++i)
      after += seen[i].address != PACKET_RESERVE_FN && seen[i].address != PACKET_COMMIT_FN;
    EXPECT_EQ(after, 0u);  // only the fade's own restore follows it
  }
}

TEST_F(Pulse, DrawBracketsTheLayersWithStackImageRecords) {
  call<u32>(PULSE_INIT, REC);
  // The two Surfaces, one level of 32-bit texels, and GS memory free from address 0.
  guest::gsmem_area_init(ctx, guest::GSMEM_AREA);
  guest::surface_init(ctx, 0x2e5b00, 1, 256, 256, 0);
  guest::surface_init(ctx, 0x2f6000, 1, 128, 64, 0);
  std::vector<u32> images;
  on_call(OV_DISP_CLEAR_SURFACE, [&](GuestContext& c) {
    for (u32 a : {reg_u32(c, R_A0), reg_u32(c, R_A1), reg_u32(c, R_A2), reg_u32(c, R_A3),
                  reg_u32(c, R_T0)})
      EXPECT_EQ(a, 0u);
    for (u32 field : {PULSE_IMAGE_A, PULSE_IMAGE_B}) {
      const u32 image = get_u32(REC + field);
      images.push_back(image);
      EXPECT_EQ(get_u32(image + 0), 0x3927b0u);
      for (u32 k : {4u, 8u, 12u}) EXPECT_EQ(get_u32(image + k), 0u);
      images.push_back(get_u32(image + 20));
    }
  });
  // What each layer call sees: the render and texture state depths, the transient uses and
  // where the two Surfaces live in GS memory.
  std::vector<std::vector<u32>> seen_by_layers;
  stub(OV_DRAW2D_IMAGE_RECT, [&seen_by_layers](GuestContext&) {
    seen_by_layers.push_back({mem_load32(guest::RSTATE_DEPTH), mem_load32(guest::TEXSTATE_DEPTH),
                              mem_load16(guest::TEX_TRANSIENT_USES),
                              mem_load32(0x2e5b00 + guest::SURFACE_LEVEL_GS_ADDR),
                              mem_load32(0x2f6000 + guest::SURFACE_LEVEL_GS_ADDR)});
    return 0u;
  });
  // The reservations on the VIF1 context: their size and the transient uses at that time.
  std::vector<std::pair<u32, u32>> reserved;
  stub(PACKET_RESERVE_FN, [&reserved](GuestContext& c) {
    reserved.push_back({reg_u32(c, R_A1), mem_load16(guest::TEX_TRANSIENT_USES)});
    return PACKET_AT;
  });
  call<void>(PULSE_DRAW, REC);
  ASSERT_EQ(images.size(), 4u);
  EXPECT_EQ(images[1], 0x2e5b00u);
  EXPECT_EQ(images[3], 0x2f6000u);
  EXPECT_NE(images[0], images[2]);
  EXPECT_EQ(w(PULSE_IMAGE_A), 0u);
  EXPECT_EQ(w(PULSE_IMAGE_B), 0u);
  // Both states pushed while the images are resident: the large one first, in transient memory.
  ASSERT_EQ(seen_by_layers.size(), 6u);
  for (const std::vector<u32>& k : seen_by_layers)
    EXPECT_EQ(k, (std::vector<u32>{1, 1, 2, 0, 256 * 256 * 4}));
  // Released: the Surfaces given back.
  EXPECT_EQ(get_u16(guest::TEX_TRANSIENT_USES), 0u);
  for (u32 s : {0x2e5b00u, 0x2f6000u})
    EXPECT_EQ(get_u32(s + guest::SURFACE_LEVEL_GS_ADDR), guest::SURFACE_NOT_RESIDENT);
  EXPECT_EQ(get_u32(guest::RSTATE_DEPTH), 0u);
  EXPECT_EQ(get_u32(guest::TEXSTATE_DEPTH), 0u);
  // Each image's upload (70 qwords a level) queued at its acquire; the state emitted last,
  // after both releases.
  EXPECT_EQ(reserved, (std::vector<std::pair<u32, u32>>{
                          {70, 1}, {70, 2}, {guest::RS_PACKET_QWORDS, 0}}));
  // the large image first, then the five layers of the small one
  const std::vector<ServiceCall> rects = calls_to(OV_DRAW2D_IMAGE_RECT);
  ASSERT_EQ(rects.size(), 6u);
  EXPECT_EQ(rects[0].a[0], images[0]);
  EXPECT_EQ(rects[0].a[1], REC + PULSE_LARGE_TL);
  EXPECT_EQ(rects[0].a[2], REC + PULSE_LARGE_BR);
  for (u32 i = 1; i < 6; ++i) {
    EXPECT_EQ(rects[i].a[0], images[2]);
    EXPECT_EQ(rects[i].a[1], REC + PULSE_SMALL_TL);
    EXPECT_EQ(rects[i].a[2], REC + PULSE_SMALL_BR);
    EXPECT_EQ(rects[i].a[3], 0u);
  }
}

// Grey level and alpha reference of the five layers, as the small image's corners and the
// alpha-test reference hold them when each layer is drawn.
TEST_F(Pulse, LayersFollowBrightnessAndReveal) {
  struct Layer {
    u32 grey, ref;
  };
  struct Row {
    f32 bright, reveal;
    Layer layers[5];
  };
  const Row rows[] = {
      {100, 200, {{0, 1}, {25, 40}, {50, 50}, {75, 50}, {100, 55}}},
      {50.5f, 0, {{0, 1}, {12, 240}, {25, 250}, {37, 250}, {50, 255}}},  // truncated
      {300, 252.5f, {{0, 1}, {75, 0}, {112, 0}, {112, 0}, {112, 2}}},    // limited
  };
  put_u32(REC + PULSE_IMAGE_A, 0x500000);
  put_u32(REC + PULSE_IMAGE_B, 0x500100);
  std::vector<Layer> drawn;
  u32 ref = 0xffff;
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "brightness " << r.bright << " reveal " << r.reveal);
    drawn.clear();
    on_call(OV_DRAW2D_SET_ALPHA_REF, [&](GuestContext& c) { ref = reg_u32(c, R_A0); });
    on_call(OV_DRAW2D_IMAGE_RECT, [&](GuestContext& c) {
      if (reg_u32(c, R_A0) != 0x500100) return;
      const u32 tl = get_u32(REC + PULSE_SMALL_TL + CORNER_COLOUR);
      EXPECT_EQ(get_u32(REC + PULSE_SMALL_BR + CORNER_COLOUR), tl);
      EXPECT_EQ(tl >> 24, 255u);
      EXPECT_EQ(tl & 0xff, (tl >> 8) & 0xff);
      EXPECT_EQ(tl & 0xff, (tl >> 16) & 0xff);
      drawn.push_back({tl & 0xff, ref});
    });
    seen.clear();
    put_f32(REC + PULSE_BRIGHTNESS, r.bright);
    put_f32(REC + PULSE_REVEAL, r.reveal);
    call<void>(PULSE_DRAW_LAYERS, REC);
    ASSERT_EQ(drawn.size(), 5u);
    for (u32 i = 0; i < 5; ++i) {
      EXPECT_EQ(drawn[i].grey, r.layers[i].grey) << "layer " << i;
      EXPECT_EQ(drawn[i].ref, r.layers[i].ref) << "layer " << i;
    }
    // alpha blending and the "greater" test on around the layers, off after them
    std::vector<u32> modes;
    for (const ServiceCall& s : seen)
      if (s.address == OV_DRAW2D_SET_BLEND || s.address == OV_DRAW2D_SET_ALPHA_TEST ||
          s.address == OV_DRAW2D_SET_ALPHA_METHOD)
        modes.push_back(s.a[0]);
    EXPECT_EQ(modes, (std::vector<u32>{1, 1, 6, 0, 0, 6}));
  }
  // the reference is the value's low byte
  stub(OV_DRAW2D_SET_ALPHA_REF);
  seen.clear();
  call<void>(PULSE_ALPHA_REF, 0u, 0x1ffu);
  EXPECT_EQ(calls_to(OV_DRAW2D_SET_ALPHA_REF)[0].a[0], 0xffu);
  // a layer's own limits: grey 0..112, threshold 0..255
  call<void>(PULSE_DRAW_LAYER, REC, -5, 300);
  EXPECT_EQ(get_u32(REC + PULSE_SMALL_TL + CORNER_COLOUR), 0xff000000u);
  EXPECT_EQ(calls_to(OV_DRAW2D_SET_ALPHA_REF).back().a[0], 255u);
}

TEST_F(Pulse, WithoutImagesAConsoleLineStandsIn) {
  put_string(PULSE_FALLBACK_FORMAT, "no emblem");
  put_u32(G_MARGIN_X, 24);
  put_u32(REC + PULSE_IMAGE_A, 0x500000);
  put_u32(REC + PULSE_IMAGE_B, 0);
  call<void>(PULSE_DRAW_LAYERS, REC);
  EXPECT_EQ(calls_to(OV_DISP_CLEAR_SURFACE).size(), 1u);
  EXPECT_TRUE(calls_to(OV_DRAW2D_IMAGE_RECT).empty());
  // the console's first entry holds the line at the margin and the screen centre's height
  EXPECT_EQ(get_u16(CONSOLE_ENTRY0 + 0), 24);
  EXPECT_EQ(get_u16(CONSOLE_ENTRY0 + 2), 224);
  EXPECT_EQ(get_string(get_u32(CONSOLE_ENTRY0 + 4)), "no emblem");
  EXPECT_EQ(emits(), 2u);  // and the console drew it: its render state, then the defaults
}

TEST_F(Pulse, TheDestructorFreesOnlyForAPositiveFlag) {
  struct Row {
    u32 record, flags;
    bool frees;
  };
  const Row rows[] = {{0, 1, false}, {REC, 0, false}, {REC, 0x8001, false},
                      {REC, 0x10000, false}, {0x500000, 0x20001, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.record << " " << r.flags);
    testing::internal::CaptureStderr();
    EXPECT_EQ(call<u32>(PULSE_DTOR, r.record, r.flags), r.record);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("operator delete") != std::string::npos, r.frees) << err;
  }
}

}  // namespace pulse_cases
}  // namespace overlays_test
