// The world the pad tests run in: the run-time's IOP side with its pad service on a hand-driven
// clock (vertical blanks on request) and the game's IOP link on request, the game data the pad
// code reads (key tables, tables of virtual operations, actuator alignment), stand-ins for the
// controller prompt's operations, which are game code of other modules, and a log of the calls
// those stand-ins see.
#pragma once
#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "guest/system/system.h"
#include "runtime/core/pump.h"
#include "runtime/host/clock.h"
#include "runtime/host/env.h"
#include "guest/platform/iop_clients.h"
#include "tests/guest/system/iop_test_support.h"

namespace pad_test {

using guest::pad_client_get_state;
using guest::pad_client_init;

// ---- guest addresses ----
constexpr u32 DEVICE = 0x3ce450, PORT0 = DEVICE + 28, PORT1 = DEVICE + 76;
constexpr u32 AREA0 = 0x3ce500, AREA1 = 0x3ce500 + 3072;
constexpr u32 VT_DEVICE_BASE = 0x394d50, VT_DEVICE = 0x394df0;
constexpr u32 VT_PORT_BASE = 0x394f50, VT_PORT_MID = 0x394e90, VT_PORT = 0x394f90;
constexpr u32 LOST_SELECTION = 0x399a4c, PROMPT_STATE = 0x399a50;
constexpr u32 KEY_BYTE_TABLE = 0x373c10, KEY_BITS_TABLE = 0x373c90, ACTUATOR_ALIGN = 0x3991d8;
constexpr u32 FRAME_REAL_STEP = 0x399964;
constexpr u32 REC_MODE = 0x3991e0, REC_HOLD = 0x3991e4, REC_RECORDINGS = 0x399a90;
constexpr u32 RUMBLE_EFFECTS = 0x3cfd00, RUMBLE_ENABLED = 0x399a9c;
constexpr u32 HEAP_BOTTOM = 0x399a60, HEAP_FREE = 0x399a64, HEAP_START = 0x00600000;

// Device fields.
constexpr u32 DEV_SELECTED = 4, DEV_ENABLE = 8, DEV_NOTIFY = 12, DEV_LOST_CB = 16;
constexpr u32 DEV_CONNECTED_CB = 20, DEV_SELECTED_CB = 24, DEV_STARTED = 124;
constexpr u32 DEV_OPEN = 125, DEV_ANNOUNCED = 126;
// Port fields.
constexpr u32 PORT_INDEX = 8, PORT_SLOT = 12, PORT_ACTIVE = 16, PORT_DEAD_ZONE = 36;
constexpr u32 PORT_PARAM40 = 40, PORT_FLAG44 = 44;
// Area fields.
constexpr u32 A_DATA = 256, A_READ_STATUS = 288, A_BUTTONS = 296, A_CONSUMED = 300;
constexpr u32 A_REPEATING = 304, A_PREVIOUS = 308, A_RELEASED = 312, A_PAD_STATE = 324;
constexpr u32 A_ANALOG = 328, A_TIMERS = 456, A_INTERVALS = 584, A_SENT = 712;
constexpr u32 A_SMALL_MOTOR = 713, A_LARGE_MOTOR = 714;

// ---- functions ----
constexpr u32 PAD_DEVICE_CTOR = 0x1c2720, PAD_DEVICE_DTOR = 0x1c2820, PADDEV_BASE_DTOR = 0x1c26c0;
constexpr u32 PADPORT_DTOR = 0x1c27b0, PADPORT_MID_DTOR = 0x1c37b0, PADPORT_SET_ACTIVE = 0x1c3630;
constexpr u32 PAD_START = 0x1c28a0, PAD_SHUTDOWN = 0x1c2990, PAD_SET_CALLBACKS = 0x1c2980;
constexpr u32 PAD_SET_NOTIFY = 0x1c2ee0, PAD_UPDATE = 0x1c29b0, PAD_FRAME_UPDATE = 0x1c3250;
constexpr u32 PAD_ON_LOST = 0x1c3640, PAD_PORT_ACTIVATE = 0x1c3550, PAD_GET_SLOT = 0x1c29f0;
constexpr u32 PAD_SLOT_COUNT = 0x1c2bc0, PAD_INDEX_VALID = 0x1c3500, PAD_OPEN_COUNT = 0x1c2be0;
constexpr u32 PAD_IS_STARTED = 0x1c37a0, PAD_SELECT = 0x1c3190, PAD_SELECT_PORT = 0x1c34c0;
constexpr u32 PAD_DESELECT = 0x1c2d20, PAD_HAS_SELECTION = 0x1c2d40, PAD_SET_ENABLED = 0x1c30d0;
constexpr u32 PAD_IS_ENABLED = 0x1c3170, PAD_GET_ACTIVE_SLOT = 0x1c2c20;
constexpr u32 PAD_FIND_OTHER_READY = 0x1c2aa0, PAD_ANY_READY = 0x1c2d50;
constexpr u32 PAD_SELECT_FIRST_READY = 0x1c2e10, PAD_PROMPT_STEP = 0x1c2ef0;
constexpr u32 PAD_NONE_SELECTABLE = 0x1c2ff0, PAD_STOP_MOTORS = 0x1c3020, VCALL_SLOT60 = 0x1c2630;

constexpr u32 PADPORT_CTOR = 0x1c3d50, PADPORT_BASE_DTOR = 0x1c3d00, PADPORT_IS_ACTIVE = 0x1c3dd0;
constexpr u32 PADPORT_OPEN = 0x1c3de0, PADPORT_CLOSE = 0x1c3e80, PADPORT_POLL_STATE = 0x1c4620;
constexpr u32 PADPORT_STATUS = 0x1c4850, PADPORT_IS_READY = 0x1c4690, PADPORT_SETUP = 0x1c46f0;
constexpr u32 PADPORT_KEY_BYTE_INDEX = 0x1c5980, PADPORT_KEY_BITS = 0x1c59d0;
constexpr u32 PADPORT_IS_PRESSURE_KEY = 0x1c5c50, PADPORT_INDEX_VALID = 0x1c5cf0;
constexpr u32 GET_INDEX = 0x1c46d0, GET_SLOT = 0x1c46e0, SET_INDEX = 0x1c3490, SET_SLOT = 0x1c3480;
constexpr u32 RETURN_1 = 0x1c3ed0, RETURN_0 = 0x1c46c0, RETURN_0_B = 0x1c5520;

constexpr u32 PADPORT_UPDATE = 0x1c3ee0, PADPORT_DECODE_ANALOG = 0x1c5a20;
constexpr u32 PADPORT_SHAPE_STICK = 0x1c5ae0;

constexpr u32 PADPORT_VALUE = 0x1c48d0, PADPORT_TAKE_VALUE = 0x1c4a00;
constexpr u32 PADPORT_PRESS_REPEAT = 0x1c4b20, PADPORT_TAKE_ALL = 0x1c4c70;
constexpr u32 PADPORT_IS_DOWN = 0x1c4cf0, PADPORT_ANALOG = 0x1c4df0;
constexpr u32 PADPORT_ANALOG_REPEAT = 0x1c4ea0, PADPORT_ANALOG_RAW = 0x1c5030;
constexpr u32 PADPORT_ANY_DOWN = 0x1c5110, PADPORT_ANY_INPUT = 0x1c51b0;
constexpr u32 PADPORT_MOTOR_GET = 0x1c52d0, PADPORT_MOTOR_SET = 0x1c5420;
constexpr u32 PADPORT_SET_FLAG44 = 0x1c5510, PADPORT_KEY_INFO = 0x1c5530;
constexpr u32 PADPORT_KEY_INFO_B = 0x1c5528, PADPORT_IS_ANALOG_KEY = 0x1c5730;
constexpr u32 PADPORT_IS_MOTOR_KEY = 0x1c5760, PADPORT_ANALOG_ANY = 0x1c5790;
constexpr u32 PADPORT_PRESSURE_RAW = 0x1c5860, PADPORT_GET_DEAD_ZONE = 0x1c5d20;
constexpr u32 PADPORT_GET_PARAM40 = 0x1c5d30, PADPORT_SET_DEAD_ZONE = 0x1c5d40;
constexpr u32 PADPORT_SET_PARAM40 = 0x1c5d50;
constexpr u32 RETURN_F0[] = {0x1c5820, 0x1c5830, 0x1c5840, 0x1c5850, 0x1c5930, 0x1c5950};
constexpr u32 RETURN_F255[] = {0x1c5940, 0x1c5960, 0x1c5970};

constexpr u32 PADREC_INIT = 0x1c5d60, PADREC_MODE = 0x1c5db0, PADREC_PORT_SETUP = 0x1c5dc0;
constexpr u32 PADREC_SAVE = 0x1c5f50, PADREC_HOLD = 0x1c6000, PADREC_RELEASE = 0x1c6010;
constexpr u32 PADREC_RECORD = 0x1c6020, PADREC_PLAY = 0x1c6100, PADREC_FRAME_STEP = 0x1c61a0;
constexpr u32 PADREC_SET_FRAME_STEP = 0x1c61d0, PADREC_ADVANCE = 0x1c6220;

constexpr u32 RUMBLE_INIT = 0x1c6260, RUMBLE_RESET_ALL = 0x1c6290, RUMBLE_ADD_EFFECT = 0x1c62a0;
constexpr u32 RUMBLE_START = 0x1c6470, RUMBLE_RESET_PAD = 0x1c64c0, RUMBLE_SET_ENABLED = 0x1c65a0;
constexpr u32 RUMBLE_SET_ENABLED_ALL = 0x1c65b0, RUMBLE_UPDATE = 0x1c6600;
constexpr u32 INPUT_RESET_PORTS = 0x1c6730;

// The controller prompt's device operations (game code): stand-ins at addresses of their own.
constexpr u32 PROMPT_AVAILABLE = 0x00e00100, PROMPT_DONE = 0x00e00200;
constexpr u32 PROMPT_CHOICE = 0x00e00300, PROMPT_START = 0x00e00400;
constexpr u32 CB_LOST = 0x00e00500, CB_CONNECTED = 0x00e00600, CB_SELECTED = 0x00e00700;

// ---- keys as the planted tables number them ----
// Pressure buttons, digital buttons, stick directions and axes are each their own one-bit key;
// every key but the motors maps to the same bit of the button word.
constexpr u32 K_L2 = 0x1, K_R1 = 0x8, K_CROSS_P = 0x4000, K_UP_P = 0x100;
constexpr u32 K_TRIANGLE = 0x10, K_CIRCLE = 0x20, K_CROSS = 0x40, K_SQUARE = 0x80;
constexpr u32 K_UP_D = 0x1000;
constexpr u32 K_S1_LEFT = 0x40000, K_S1_RIGHT = 0x80000, K_S1_UP = 0x100000, K_S1_DOWN = 0x200000;
constexpr u32 K_S2_LEFT = 0x400000, K_S2_RIGHT = 0x800000, K_S2_UP = 0x1000000;
constexpr u32 K_S2_DOWN = 0x2000000;
constexpr u32 K_S1_X = 0x4000000, K_S1_Y = 0x8000000, K_S2_X = 0x10000000, K_S2_Y = 0x20000000;
constexpr u32 K_LARGE = 0x40000000, K_SMALL = 0x80000000;

// Analog byte of each analog key in the 32 pad-data bytes (the console's layout: sticks at 4 to
// 7, pressure bytes from 8).
struct KeyByte {
  u32 key, byte;
};
constexpr KeyByte KEY_BYTES[] = {
    {K_S2_X, 4},   {K_S2_Y, 5},   {K_S1_X, 6},     {K_S1_Y, 7},     {0x200, 8},  {0x800, 9},
    {0x100, 10},   {0x400, 11},   {0x10000, 12},   {0x20000, 13},   {0x4000, 14}, {0x8000, 15},
    {0x4, 16},     {0x8, 17},     {0x1, 18},       {0x2, 19},
};

struct Call {
  u32 fn;
  u32 a[4];
  f32 f12;
};

class PadWorld : public iop_system_test::IopSystemTest {
 protected:
  void SetUp() override {
    host::clock_use_manual(1000000000);
    IopSystemTest::SetUp();
    testing::internal::CaptureStderr();  // binds and pad requests print their lines
    plant_key_tables();
    plant_vtables();
    put_bytes(ACTUATOR_ALIGN, {0, 1, 0xff, 0xff, 0xff, 0xff});
    put_u32(REC_MODE, u32(-1));
    put_u32(HEAP_BOTTOM, HEAP_START);
    put_u32(HEAP_FREE, 0x00400000);
    put_f32(FRAME_REAL_STEP, 0.1f);
    put_u32(LOST_SELECTION, u32(-1));
    stub(PROMPT_AVAILABLE, 1);
    stub(PROMPT_DONE, 0);
    stub(PROMPT_CHOICE, 0);
    stub(PROMPT_START);
    for (u32 cb : {CB_LOST, CB_CONNECTED, CB_SELECTED}) stub(cb);
  }
  void TearDown() override {
    testing::internal::GetCapturedStderr();
    unsetenv("PS2_PADSCRIPT");
    host::env_reset_cache();
    host::clock_use_real();
    IopSystemTest::TearDown();
  }

  // The IOP link and the file-service client up, as the system start-up leaves them.
  void link() {
    testing::internal::GetCapturedStderr();
    link_up();
    testing::internal::CaptureStderr();
  }

  void plant_key_tables() {
    u32 i = 0;
    for (const KeyByte& k : KEY_BYTES) put_words(KEY_BYTE_TABLE + 8 * i++, {k.key, k.byte});
    // Every single-bit key below the motors maps to its own bit; the other pairs match no key.
    for (u32 b = 0; b < 56; ++b)
      put_words(KEY_BITS_TABLE + 8 * b, b < 30 ? std::initializer_list<u32>{1u << b, 1u << b}
                                               : std::initializer_list<u32>{0xdead0000u + b, 0});
  }

  void plant_vtables() {
    put_u32(VT_DEVICE + 36, PAD_GET_SLOT);
    put_u32(VT_DEVICE + 60, PAD_SLOT_COUNT);
    put_u32(VT_DEVICE + 68, PROMPT_AVAILABLE);
    put_u32(VT_DEVICE + 76, PROMPT_DONE);
    put_u32(VT_DEVICE + 92, PROMPT_CHOICE);
    put_u32(VT_DEVICE + 116, PAD_SELECT);
    put_u32(VT_DEVICE + 120, PAD_FRAME_UPDATE);
    put_u32(VT_DEVICE + 136, PAD_INDEX_VALID);
    put_u32(VT_DEVICE + 140, PAD_ON_LOST);
    put_u32(VT_DEVICE + 144, PROMPT_START);
    plant_port_vtable(VT_PORT);
  }

  // The pad-port class's table as the game's data may lay it out (the slots the pad code calls
  // hold their translated functions).
  void plant_port_vtable(u32 vt) {
    const std::pair<u32, u32> slots[] = {
        {12, PADPORT_IS_ACTIVE}, {16, PADPORT_SET_ACTIVE},     {20, PADPORT_OPEN},
        {24, PADPORT_CLOSE},     {28, PADPORT_UPDATE},         {32, PADPORT_IS_READY},
        {36, RETURN_0},          {40, GET_INDEX},              {44, GET_SLOT},
        {48, SET_INDEX},         {52, SET_SLOT},               {56, PADPORT_STATUS},
        {60, PADPORT_VALUE},     {64, PADPORT_TAKE_VALUE},     {68, PADPORT_PRESS_REPEAT},
        {72, PADPORT_TAKE_ALL},  {76, PADPORT_IS_DOWN},        {80, PADPORT_ANALOG},
        {84, PADPORT_ANALOG_REPEAT}, {88, PADPORT_ANALOG_RAW}, {92, PADPORT_ANY_DOWN},
        {96, PADPORT_ANY_INPUT}, {100, PADPORT_MOTOR_GET},     {104, PADPORT_MOTOR_SET},
        {108, PADPORT_SET_FLAG44}, {112, RETURN_0_B},          {116, PADPORT_KEY_INFO_B},
        {120, PADPORT_KEY_INFO}, {124, PADPORT_IS_ANALOG_KEY}, {128, PADPORT_IS_MOTOR_KEY},
        {132, PADPORT_ANALOG_ANY}, {136, RETURN_F0[0]},        {140, RETURN_F0[1]},
        {144, RETURN_F0[2]},     {148, RETURN_F0[3]},          {152, PADPORT_PRESSURE_RAW},
        {156, RETURN_1},         {160, RETURN_F255[0]},        {164, RETURN_F0[4]},
        {168, RETURN_F255[1]},   {172, RETURN_F0[5]},          {176, RETURN_F255[2]},
    };
    for (const auto& [slot, fn] : slots) put_u32(vt + slot, fn);
  }

  // A host stand-in at a guest address that logs its call and returns `result` (v0 and f0).
  void stub(u32 address, u32 result = 0, f32 fresult = 0.0f) {
    on_call(address, [this, address, result, fresult](GuestContext& c) {
      calls.push_back({address,
                       {reg_u32(c, R_A0), reg_u32(c, R_A1), reg_u32(c, R_A2), reg_u32(c, R_A3)},
                       c.fpr[12].f});
      reg_set_u32(c, R_V0, result);
      c.fpr[0].f = fresult;
    });
  }
  std::vector<Call> calls_to(u32 fn) const {
    std::vector<Call> out;
    for (const Call& k : calls)
      if (k.fn == fn) out.push_back(k);
    return out;
  }

  // The device as its static initialiser leaves it.
  void construct_device() { ASSERT_EQ(call<u32>(PAD_DEVICE_CTOR, DEVICE), DEVICE); }

  // Runs the pump through the next vertical blank: the pad service writes its records.
  void vblank() {
    const u32 before = vblank_count.load();
    host::clock_advance_ns(16683350 + 1000);
    while (vblank_count.load() == before) pump();
  }

  // A pad record written into the half of a client area that becomes the newest.
  void plant_record(u32 area, u32 state, const std::vector<u8>& data) {
    const u32 counter = std::max(get_u32(area + 88), get_u32(area + 128 + 88)) + 1;
    const u32 rec = area + (counter & 1) * 128;
    for (u32 i = 0; i < 128; ++i) put_u8(rec + i, 0);
    put_bytes(rec, data);
    put_u32(rec + 88, counter);
    put_u32(rec + 96, u32(data.size()));
    put_u16(rec + 112, u16(state));
  }

  // 32 pad-data bytes: status 0, the mode byte, the button bits (a pressed button is 1 here and
  // reads 0 in the data), sticks (right X, Y, left X, Y) and pressure bytes from 8.
  static std::vector<u8> pad_data(u8 mode, u16 pressed,
                                  std::array<u8, 4> sticks = {128, 128, 128, 128},
                                  std::map<u32, u8> bytes = {}) {
    std::vector<u8> d(32, 0);
    d[1] = mode;
    const u16 raw = u16(~pressed);
    d[2] = u8(raw);
    d[3] = u8(raw >> 8);
    for (u32 i = 0; i < 4; ++i) d[4 + i] = sticks[i];
    for (const auto& [i, v] : bytes) d[i] = v;
    return d;
  }

  // The raw pressed bits that make the update's button word hold `word` (its low 16 bits).
  static u16 pressed_for(u32 word) { return u16(((word & 0xff) << 8) | ((word >> 8) & 0xff)); }

  f32 analog(u32 area, u32 byte) { return get_f32(area + A_ANALOG + 4 * byte); }

  std::vector<Call> calls;
};

}  // namespace pad_test
