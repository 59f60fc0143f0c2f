/*
 * Checks what one pad update does to a port's area: decoding buttons, sticks and pressure bytes,
 * sending motor bytes, asking for analog mode, tracking releases and counting down repeat timers.
 * A frame plants a record as the newest one and calls the update, and the test then compares the
 * area's words and floats. State carries over between frames, so several tests run one frame to
 * leave values that the next must keep, clear or report as released.
 */
#include <cmath>

#include "tests/guest/system/pad_test_world.h"

namespace pad_update_test {

using namespace pad_test;

constexpr u32 CLIENT_PORT0 = 0x00070e80;  // the pad client's entry for (0, 0): +16 actuator bytes

// A pad byte as the update decodes it, step by step in single precision.
f32 decode(u8 byte) { return (f32(byte) / 255.0f - 0.5f) * 2.0f; }

// Port 0 open through the pad client; each frame plants the pad record the update then reads.
class PadUpdate : public PadWorld {
 protected:
  void SetUp() override {
    PadWorld::SetUp();
    construct_device();
    ASSERT_EQ(pad_client_init(ctx, 0), 1);
    ASSERT_EQ(call<u32>(PADPORT_OPEN, PORT0, 0u, 0u), 1u);
    put_words(PORT0 + PORT_INDEX, {0, 0});
  }
  void frame(const std::vector<u8>& data, u32 state = 6) {
    plant_record(AREA0, state, data);
    EXPECT_EQ(call<u32>(PADPORT_UPDATE, PORT0, 0u, 0u, 0u), 1u);
  }
  void analog_frame(u32 word, std::array<u8, 4> sticks = {128, 128, 128, 128},
                    std::map<u32, u8> bytes = {}) {
    frame(pad_data(0x73, pressed_for(word), sticks, bytes));
  }
  u32 buttons() { return get_u32(AREA0 + A_BUTTONS); }
};

TEST_F(PadUpdate, AnAnalogPadGivesButtonsPressuresAndSendsTheActuators) {
  // The motor bytes are set before the frame because the update is what passes them to the pad
  // client.
  put_u8(AREA0 + A_SMALL_MOTOR, 1);
  put_u8(AREA0 + A_LARGE_MOTOR, 200);
  analog_frame(K_CROSS | K_UP_D | K_L2, {128, 128, 128, 128}, {{14, 255}, {18, 51}});
  EXPECT_EQ(get_u32(AREA0 + A_READ_STATUS), 3u);
  // L2 is bit 0 of the high byte, so the word repeats it at bit 16.
  EXPECT_EQ(buttons(), K_CROSS | K_UP_D | K_L2 | 0x10000u);
  EXPECT_EQ(analog(AREA0, 14), 1.0f);
  EXPECT_EQ(analog(AREA0, 18), decode(51));
  EXPECT_EQ(analog(AREA0, 8), -1.0f) << "a pressure button at rest";
  EXPECT_EQ(get_u8(AREA0 + A_SENT), 1);
  EXPECT_EQ(get_u8(CLIENT_PORT0 + 16), 1);
  EXPECT_EQ(get_u8(CLIENT_PORT0 + 17), 200);
  EXPECT_EQ(pad_client_get_state(ctx, 0, 0), 6) << "no mode request";
}

TEST_F(PadUpdate, ADigitalPadLosesItsAxesAndIsAskedForAnalogModeEveryFrame) {
  // This analog frame leaves full stick values and 1.0 in pressure byte 14, so the zeros and the
  // kept value below come from the digital frames.
  analog_frame(0, {255, 255, 0, 0}, {{14, 255}});
  for (int i = 0; i < 2; ++i) {
    frame(pad_data(0x41, pressed_for(K_CROSS)));
    for (u32 byte : {4u, 5u, 6u, 7u}) EXPECT_EQ(analog(AREA0, byte), 0.0f) << byte;
    EXPECT_EQ(analog(AREA0, 14), 1.0f) << "pressure values keep their last reading";
    EXPECT_EQ(get_u8(AREA0 + A_SENT), 0);
    EXPECT_EQ(buttons(), K_CROSS) << "no axis or direction bits";
    EXPECT_EQ(pad_client_get_state(ctx, 0, 0), 5) << "a mode request went out";
  }
}

TEST_F(PadUpdate, SticksAreDeadZonedRescaledLimitedAndYIsFlipped) {
  struct Case {
    u8 x, y;
    f32 fx, fy;
    u32 bits;
  };
  // The default dead zone is about 0.37. Byte 170 decodes to about 0.33 and is dropped, as is the
  // 0.004 of a centred 128. Y is negated, so byte 0 means up and reads 1.0.
  const Case cases[] = {
      {128, 128, 0.0f, 0.0f, 0},
      {255, 128, 1.0f, 0.0f, K_S1_X | K_S1_RIGHT},
      {0, 128, -1.0f, 0.0f, K_S1_X | K_S1_LEFT},
      {128, 0, 0.0f, 1.0f, K_S1_Y | K_S1_UP},
      {128, 255, 0.0f, -1.0f, K_S1_Y | K_S1_DOWN},
      {170, 128, 0.0f, 0.0f, 0},  // inside the dead zone
  };
  for (const Case& k : cases) {
    analog_frame(0, {128, 128, k.x, k.y});
    EXPECT_EQ(analog(AREA0, 6), k.fx) << int(k.x) << "," << int(k.y);
    EXPECT_EQ(analog(AREA0, 7), k.fy) << int(k.x) << "," << int(k.y);
    EXPECT_EQ(buttons(), k.bits) << int(k.x) << "," << int(k.y);
  }
  analog_frame(0, {255, 0, 128, 128});  // second stick, up and right
  EXPECT_EQ(buttons(), K_S2_X | K_S2_Y | K_S2_RIGHT | K_S2_UP);
  // Both axes at full deflection have length 1.41, which is scaled back to 1, leaving about 0.71
  // on each.
  analog_frame(0, {128, 128, 255, 255});  // full diagonal: length 1
  const f32 x = analog(AREA0, 6), y = analog(AREA0, 7);
  EXPECT_EQ(x, -y);
  EXPECT_NEAR(std::sqrt(x * x + y * y), 1.0, 1e-6);
  EXPECT_LT(x, 1.0f);
  // A partial deflection past the dead zone: (v - d) / (1 - d).
  analog_frame(0, {128, 128, 200, 128});
  const f32 d = f32_from_bits(0x3ebd70a4);
  // Byte 200 decodes to about 0.569, so the result is about 0.199 / 0.63 = 0.315. Multiplying by
  // the reciprocal matters for the exact comparison, as a plain division may round differently.
  EXPECT_EQ(analog(AREA0, 6), (decode(200) - d) * (1.0f / (1.0f - d)));
  put_f32(PORT0 + PORT_DEAD_ZONE, 0.0f);
  analog_frame(0, {128, 128, 128, 128});
  EXPECT_EQ(analog(AREA0, 6), decode(128)) << "no dead zone";
  EXPECT_EQ(analog(AREA0, 7), -decode(128));
}

TEST_F(PadUpdate, AFrameWithoutDataKeepsTheWordButStillTracksReleases) {
  analog_frame(K_CROSS, {128, 128, 255, 128});
  // Triangle is marked consumed although it is up, so the frame without data has one bit to clear
  // and one to keep.
  put_u32(AREA0 + A_CONSUMED, K_CROSS | K_TRIANGLE);
  frame({}, 6);  // read length 0
  EXPECT_EQ(get_u32(AREA0 + A_READ_STATUS), 1u);
  EXPECT_EQ(buttons(), K_CROSS | K_S1_X | K_S1_RIGHT);
  EXPECT_EQ(get_u32(AREA0 + A_RELEASED), 0u);
  EXPECT_EQ(get_u32(AREA0 + A_CONSUMED), K_CROSS) << "a key that is up stops being consumed";
  std::vector<u8> bad = pad_data(0x73, 0);
  bad[0] = 0xff;
  frame(bad);
  EXPECT_EQ(get_u32(AREA0 + A_READ_STATUS), 1u) << "a status byte other than 0";
  EXPECT_EQ(buttons(), K_CROSS | K_S1_X | K_S1_RIGHT);
  analog_frame(0);
  // Released keys are those down in the previous word and up in the new one. The two frames
  // without data kept the old word, so the release shows up here.
  EXPECT_EQ(get_u32(AREA0 + A_RELEASED), K_CROSS | K_S1_X | K_S1_RIGHT);
  EXPECT_EQ(get_u32(AREA0 + A_PREVIOUS), 0u);
  EXPECT_EQ(get_u32(AREA0 + A_CONSUMED), 0u);
}

TEST_F(PadUpdate, RepeatTimersCountDownByTheRealFrameStepAndReleaseTheKey) {
  put_f32(FRAME_REAL_STEP, 0.125f);
  put_u32(AREA0 + A_REPEATING, K_CROSS | K_TRIANGLE);
  put_f32(AREA0 + A_TIMERS + 4 * 6, 0.25f);  // K_CROSS is bit 6
  put_f32(AREA0 + A_INTERVALS + 4 * 6, 0.5f);
  put_f32(AREA0 + A_TIMERS + 4 * 4, 0.0f);  // K_TRIANGLE, interval 0
  // The timer goes from 0.25 to 0.125, then reaches 0 and is reloaded with the interval 0.5 while
  // the key is freed, then drops to 0.375 with the key consumed again.
  const std::pair<f32, u32> steps[] = {{0.125f, K_CROSS}, {0.5f, 0}, {0.375f, K_CROSS}};
  for (const auto& [timer, consumed] : steps) {
    // Set again before each frame, since an update that frees a key clears its bit and the next
    // pass would otherwise find nothing to free.
    put_u32(AREA0 + A_CONSUMED, K_CROSS | K_TRIANGLE);
    analog_frame(K_CROSS | K_TRIANGLE);
    EXPECT_EQ(get_f32(AREA0 + A_TIMERS + 4 * 6), timer);
    EXPECT_EQ(get_u32(AREA0 + A_CONSUMED), consumed)
        << "an interval of 0 frees the key in every update";
    EXPECT_EQ(get_f32(AREA0 + A_TIMERS + 4 * 4), 0.0f);
  }
  // A real step below 0 or NaN is no time: the timer stands and the key stays consumed.
  for (u32 bits : {f32_bits(-0.125f), 0x7fc00000u, 0xffc00000u}) {
    // Written as raw bits so that the two NaN patterns arrive unchanged.
    put_u32(FRAME_REAL_STEP, bits);
    put_f32(AREA0 + A_TIMERS + 4 * 6, 0.25f);
    put_u32(AREA0 + A_CONSUMED, K_CROSS);
    analog_frame(K_CROSS);
    EXPECT_EQ(get_f32(AREA0 + A_TIMERS + 4 * 6), 0.25f) << std::hex << bits;
    EXPECT_EQ(get_u32(AREA0 + A_CONSUMED), K_CROSS) << std::hex << bits;
  }
}

TEST_F(PadUpdate, DecodeAnalogMapsBytesOntoMinusOneToOne) {
  const std::pair<u8, f32> cases[] = {
      {0, -1.0f}, {255, 1.0f}, {51, decode(51)}, {128, decode(128)}};
  for (const auto& [byte, value] : cases) {
    // The byte goes straight into the area's copy of the pad data, so the decoder is tested
    // without a record or an update.
    put_u8(AREA0 + A_DATA + 14, byte);
    call<void>(PADPORT_DECODE_ANALOG, PORT0, AREA0, K_CROSS_P, 1u);
    EXPECT_EQ(analog(AREA0, 14), value) << int(byte);
    // With a last argument of 0 the float is set to 0.0 whatever the data byte holds.
    call<void>(PADPORT_DECODE_ANALOG, PORT0, AREA0, K_CROSS_P, 0u);
    EXPECT_EQ(analog(AREA0, 14), 0.0f);
  }
}

}  // namespace pad_update_test
