// What the pad device, the pad-port objects, their update and queries, the input recorder and
// vibration share: the objects' field offsets, the per-port input areas and the key tables of the
// executable. Their operations are called through the objects' tables with `cxx_vcall`.
#pragma once
#include "guest/oslib/oslib.h"
#include "guest/platform/cxx.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest::pad_detail {

// ---- PadDevice (the one instance at PAD_DEVICE_ADDRESS) ----
constexpr u32 DEV_VTABLE = 0, DEV_SELECTED = 4, DEV_ENABLE_MASK = 8, DEV_NOTIFY = 12;
constexpr u32 DEV_LOST_CB = 16, DEV_CONNECTED_CB = 20, DEV_SELECTED_CB = 24;
constexpr u32 DEV_PORTS = 28, DEV_STARTED = 124, DEV_OPEN_MASK = 125, DEV_ANNOUNCED_MASK = 126;
constexpr u32 DEV_SELECTED_WORD = PAD_DEVICE_ADDRESS + DEV_SELECTED;

// Device operations called through the device's table.
constexpr u32 DEV_OP_GET_SLOT = 36, DEV_OP_SLOT_COUNT = 60, DEV_OP_PROMPT_AVAILABLE = 68;
constexpr u32 DEV_OP_PROMPT_DONE = 76, DEV_OP_PROMPT_CHOICE = 92, DEV_OP_SELECT = 116;
constexpr u32 DEV_OP_FRAME_UPDATE = 120, DEV_OP_INDEX_VALID = 136, DEV_OP_ON_LOST = 140;
constexpr u32 DEV_OP_PROMPT_START = 144;

// Tables of virtual operations (executable data).
constexpr u32 VT_DEVICE_BASE = 0x394d50, VT_DEVICE = 0x394df0;
constexpr u32 VT_PORT_BASE = 0x394f50, VT_PORT_MID = 0x394e90, VT_PORT = 0x394f90;

// Module globals.
constexpr u32 PAD_LOST_SELECTION = 0x399a4c;  // s32: index selected when its pad was lost
constexpr u32 PAD_PROMPT_STATE = 0x399a50;    // u8: 1 while a controller choice is pending

// The port class's constructor and destructor, handed to the array construction.
constexpr u32 PADPORT_CTOR_ENTRY = 0x1c3d50, PADPORT_DTOR_ENTRY = 0x1c27b0;
constexpr u32 PORT_COUNT = 2;

// ---- PadPort (48 bytes) ----
constexpr u32 PORT_BYTES = 48;
constexpr u32 PORT_VTABLE = 0, PORT_INDEX = 8, PORT_SLOT = 12, PORT_ACTIVE = 16;
constexpr u32 PORT_DEAD_ZONE = 36, PORT_PARAM40 = 40, PORT_FLAG44 = 44;
constexpr u32 PORT_DEAD_ZONE_START = 0x3ebd70a4;  // 0.37

// Port operations called through the port's table.
constexpr u32 PORT_OP_IS_ACTIVE = 12, PORT_OP_SET_ACTIVE = 16, PORT_OP_OPEN = 20;
constexpr u32 PORT_OP_UPDATE = 28, PORT_OP_IS_READY = 32, PORT_OP_GET_INDEX = 40;
constexpr u32 PORT_OP_GET_SLOT = 44, PORT_OP_SET_INDEX = 48, PORT_OP_SET_SLOT = 52;
constexpr u32 PORT_OP_STATUS = 56, PORT_OP_VALUE = 60, PORT_OP_TAKE_VALUE = 64;
constexpr u32 PORT_OP_SLOT72 = 72, PORT_OP_ANALOG = 80, PORT_OP_ANY_DOWN = 92;
constexpr u32 PORT_OP_MOTOR_SET = 104, PORT_OP_KEY_INFO = 120, PORT_OP_IS_ANALOG_KEY = 124;
constexpr u32 PORT_OP_IS_MOTOR_KEY = 128, PORT_OP_STICK_MIN = 164, PORT_OP_STICK_MAX = 168;
constexpr u32 PORT_OP_PRESSURE_MIN = 172, PORT_OP_PRESSURE_MAX = 176;

constexpr s32 PORT_STATUS_NONE = 0, PORT_STATUS_OTHER = 1, PORT_STATUS_BUSY = 2;
constexpr s32 PORT_STATUS_READY = 3;

// ---- PadPortArea: 768 bytes per (port, slot) ----
constexpr u32 AREA_BASE = 0x3ce500, AREA_PORT_STRIDE = 3072, AREA_SLOT_STRIDE = 768;
constexpr u32 AREA_ALL_BYTES = 6144;
constexpr u32 AREA_PORTS = 2, AREA_SLOTS = 4;
constexpr u32 AREA_DATA = 256, AREA_STATUS_BYTE = 256, AREA_MODE = 257, AREA_BUTTONS_RAW = 258;
constexpr u32 AREA_READ_STATUS = 288, AREA_BUTTONS = 296, AREA_CONSUMED = 300;
constexpr u32 AREA_REPEATING = 304, AREA_PREVIOUS = 308, AREA_RELEASED = 312;
constexpr u32 AREA_PAD_STATE = 324, AREA_ANALOG = 328, AREA_TIMERS = 456, AREA_INTERVALS = 584;
constexpr u32 AREA_ACTUATORS_SENT = 712, AREA_ACTUATORS = 713;
constexpr u32 AREA_SMALL_MOTOR = 713, AREA_LARGE_MOTOR = 714;
constexpr u32 READ_VALID = 3, READ_NONE = 1;
constexpr u32 ANALOG_MODE_NIBBLE = 7;

inline u32 pad_area(u32 port, u32 slot) {
  return AREA_BASE + AREA_PORT_STRIDE * port + AREA_SLOT_STRIDE * slot;
}
// The area of (port, slot) when the pair names one of the 2 x 4 areas, else 0: a port or slot
// index of -1 (an object unbound, its pad lost, which the game's own queries ask about every
// frame) or past them has none, the latter with one line.
inline u32 pad_area_held(u32 port, u32 slot, const char* routine) {
  if (port < AREA_PORTS && slot < AREA_SLOTS) return pad_area(port, slot);
  if (port == u32(-1) || slot == u32(-1)) return 0;
  static host::DiagLimit limit(4);
  if (limit.take())
    host::diag("[system] %s: pad port %d slot %d has no input area: nothing done\n", routine,
               s32(port), s32(slot));
  return 0;
}

// ---- keys ----
constexpr u32 KEY_STICK1_X = 0x4000000, KEY_STICK1_Y = 0x8000000;
constexpr u32 KEY_STICK2_X = 0x10000000, KEY_STICK2_Y = 0x20000000;
constexpr u32 KEY_STICK1_LEFT = 0x40000, KEY_STICK1_RIGHT = 0x80000;
constexpr u32 KEY_STICK1_UP = 0x100000, KEY_STICK1_DOWN = 0x200000;
constexpr u32 KEY_STICK2_LEFT = 0x400000, KEY_STICK2_RIGHT = 0x800000;
constexpr u32 KEY_STICK2_UP = 0x1000000, KEY_STICK2_DOWN = 0x2000000;
constexpr u32 KEY_LARGE_MOTOR = 0x40000000, KEY_SMALL_MOTOR = 0x80000000;
constexpr u32 KEY_PROMPT_CHOICE = 0x10;
constexpr u32 PRESSURE_KEYS[] = {0x1,    0x2,    0x4,    0x8,    0x800,   0x100,
                                 0x400,  0x200,  0x4000, 0x10000, 0x8000, 0x20000};
constexpr u32 AXIS_KEYS[] = {KEY_STICK1_X, KEY_STICK1_Y, KEY_STICK2_X, KEY_STICK2_Y};

// Key tables of the executable: {u32 key, u32 value} pairs, first match wins.
constexpr u32 KEY_BYTE_TABLE = 0x373c10, KEY_BYTE_PAIRS = 16;
constexpr u32 KEY_BITS_TABLE = 0x373c90, KEY_BITS_PAIRS = 56;
constexpr u32 ACTUATOR_ALIGN = 0x3991d8, ACTUATOR_BYTES = 6;

// The analog byte of a key: its index into the 32 pad-data bytes (and their 32 floats), or -1
// when the key table gives none there (not found, or past the bytes), with one line.
inline s32 pad_analog_index(s32 index, u32 key) {
  if (u32(index) < 32) return index;
  static host::DiagLimit limit(4);
  if (limit.take()) host::diag("[system] pad key %08x has no analog byte: it reads 0\n", key);
  return -1;
}

// The frame timer's real step in seconds.
constexpr u32 FRAME_REAL_STEP = 0x399964;

// ---- input recorder ----
constexpr u32 REC_MODE = 0x3991e0, REC_HOLD = 0x3991e4, REC_RECORDINGS = 0x399a90;
constexpr u32 REC_FIRST_STEP = 0x399a98;
constexpr s32 REC_OFF = -1, REC_RECORDING = 0, REC_PLAYING = 1;
constexpr u32 REC_ENTRY_BYTES = 36, REC_ENTRY_DATA = 4, REC_DATA_BYTES = 32;
constexpr u32 REC_PLAY_LENGTH = 36;

// The guest compiler's unsigned conversions: u32 to float through the signed conversion plus
// 2^32 for values with the top bit set, float to u32 through 2^31.
inline f32 pad_u32_to_f32(u32 v) {
  const f32 f = fpu_cvt_s(s32(v));
  return s32(v) < 0 ? fpu_add(f, 4294967296.0f) : f;
}
inline u32 pad_f32_to_u32(f32 v) {
  if (v >= 2147483648.0f) return u32(fpu_cvt_w(fpu_sub(v, 2147483648.0f))) | 0x80000000u;
  return u32(fpu_cvt_w(v));
}

// A shift by a register amount, as SLLV takes its low five bits.
inline u32 bit_of(s32 i) { return 1u << (u32(i) & 31); }

}  // namespace guest::pad_detail
