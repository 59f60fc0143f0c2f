// Fixture of the start-up tests: every function the module reaches by guest address is a
// recording stand-in (result 0 unless a test sets one), the game's dispatch tables are planted,
// and objects with tables of virtual operations get stand-ins in their slots.
#pragma once
#include <array>
#include <functional>
#include <vector>

#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/startup/startup_private.h"
#include "tests/support/guest_fixture.h"

namespace startup_test {

using namespace guest::startup;

struct Call {
  u32 address = 0;
  std::array<u32, 8> a{};  // a0..t3
  std::array<f32, 4> f{};  // f12..f15
  u32 stack0 = 0;          // the first word of the outgoing stack area
};

// Case addresses of the game's dispatch tables.
constexpr u32 CASE_ADVANCE = 0x125a68, CASE_LEAVE = 0x125ab0, CASE_PLAY = 0x125ac0,
              CASE_OVERLAY_A = 0x125b14, CASE_PAUSE = 0x125b38, CASE_OVERLAY_B = 0x125b4c,
              CASE_RESTART = 0x125b70;
constexpr u32 HUD_REQUEST = 0x125d30, HUD_OVERLAY = 0x125d50, HUD_DIALOG = 0x125d80,
              HUD_OVERLAY_ONLY = 0x125db0, HUD_NONE = 0x125dcc;
constexpr u32 TR_PICK = 0x1263c8, TR_PLAY = 0x126510, TR_FADE_IN = 0x12664c, TR_WAIT = 0x126684,
              TR_CLOSE = 0x1266a0;
constexpr u32 EXIT_RETRY = 0x125100, EXIT_NEXT_RUN = 0x125124, EXIT_ADVANCE = 0x125158,
              EXIT_END = 0x125188, EXIT_NONE = 0x1251b4;

// Guest entries of the functions under test.
constexpr u32 GAME_MAIN = 0x123f50, FSM_START = 0x123cf0, FRAME_STEP = 0x123db0,
              PHASE_AT = 0x123ef0;
constexpr u32 PLAY_CTOR = 0x124a50, PLAY_INIT = 0x124e10, PLAY_ENTER = 0x124ed0,
              PLAY_LEAVE = 0x125070, PLAY_UPDATE = 0x125240, PLAY_RESET = 0x1252f0,
              PLAY_LOAD_TABLES = 0x125380, PLAY_LOAD = 0x1253c0, PLAY_UNLOAD = 0x125460,
              PLAY_INPUT_STEP = 0x1254b0, PLAY_IDLE = 0x125530, HUD_LAYOUT = 0x125540,
              MSG_SET = 0x124830;
constexpr u32 FRAME_UPDATE = 0x1255f0;
constexpr u32 PLAY_REQUEST = 0x1255d0, MSG_TICK = 0x124880, MSG_HOLD = 0x124850,
              MSG_DRAW = 0x1248b0, PLAY_STEP = 0x125fb0, PAUSE_STEP = 0x126220,
              PICK_NEXT = 0x1262f0, TRANSITION_STEP = 0x126380, END_STEP = 0x1266f0,
              HUD_DRAW = 0x126780;
constexpr u32 LAYOUT_MENU = 0x1267e0;

constexpr u32 P = PLAY_PHASE;

// The stand-in in the play phase's slot +28 (the pause routine) for tests of its callers.
constexpr u32 PAUSE_SLOT = 0x01dfe000;
// Slot of the pad device's table that tells whether a pad slot index is ready.
constexpr u32 PAD_DEVICE_INDEX_VALID = 136;
// The pad device's byte of open pads (bits 0 and 1).
constexpr u32 PAD_DEVICE_OPEN_MASK = 125;
// Services the translated registry calls by guest address.
constexpr u32 REGISTRY_PAD_SET_ENABLED = 0x1c30d0, REGISTRY_NOTIFY_ACTIVATE = 0x2e4780,
              REGISTRY_NOTIFY_DEACTIVATE = 0x2e47e0;
// The input recorder's mode word (-1 off, 0 recording, 1 replaying), its recording of port 0
// (count, index, entries of 36 bytes whose first word is the frame step) and the frame counter.
constexpr u32 RECORDER_MODE = 0x3991e0, RECORDER_PORT0 = 0x399a90;
constexpr u32 FRAME_COUNTER = GP - 31620;

// The stand-in that every entry of the table of static initialisers names, and their number.
constexpr u32 STATIC_INIT = 0x01dff000;
constexpr u32 STATIC_INIT_COUNT =
    (guest::CXX_STATIC_CTOR_TABLE_END - guest::CXX_STATIC_CTOR_TABLE) / 4;

class StartupTest : public test::GuestTest {
 protected:
  void SetUp() override;

  std::vector<Call> log;

  // The VIF1 packet context planted for the render state's emits; the packet it hands out.
  static constexpr u32 VIF1_CONTEXT_WORD = 0x399ab0, VIF1_CONTEXT = 0x3cfe80;
  static constexpr u32 PACKET_RESERVE = 60, PACKET_COMMIT_TO = 68, PACKET_AT = 0x612000;
  size_t emits() { return count(slot_fn(VIF1_CONTEXT, PACKET_RESERVE)); }

  // A recording stand-in at `address`; then `fn` (the default sets v0 = 0).
  void stub_with(u32 address, std::function<void(GuestContext&)> fn);
  void stub(u32 address, u32 result = 0) {
    stub_with(address, [result](GuestContext& c) { reg_set_u32(c, R_V0, result); });
  }
  void stub_f(u32 address, f32 result) {
    stub_with(address, [result](GuestContext& c) { c.fpr[0].f = result; });
  }
  // A fresh address for a stand-in that exists only for ps2_call, and a fresh guest address
  // for a table of virtual operations.
  u32 fake() { return next_fake_ += 0x10; }
  u32 new_vtable() { return next_vt_ += 0x400; }
  // Plants a table of virtual operations at `vt` for `object` with a recording stand-in in each
  // of the slots; the slots' stand-ins are slot_fn(object, slot).
  void vobject(u32 object, u32 vt, std::initializer_list<u32> slots);
  u32 slot_fn(u32 object, u32 slot) { return get_u32(get_u32(object) + slot); }
  // A player object (table at +24) with a stand-in at slot +504.
  void player(u32 object, u32 vt);

  std::vector<Call> calls(u32 address) const;
  size_t count(u32 address) const { return calls(address).size(); }
  Call last(u32 address) const;
  // The addresses of `log` that are among `wanted`, in call order.
  std::vector<u32> order(std::initializer_list<u32> wanted) const;

  // The game data the module dispatches through, in a plausible mapping.
  void plant_tables();
  // The play phase's member objects with stand-ins in their slots.
  void plant_play_members();

 private:
  u32 next_fake_ = 0x01f00000;
  u32 next_vt_ = 0x01e00000;
};

}  // namespace startup_test
