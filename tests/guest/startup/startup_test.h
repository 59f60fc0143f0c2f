// Fixture of the start-up tests: every function the module reaches by guest address is a
// recording stand-in (result 0 unless a test sets one), the game's dispatch tables are planted,
// and objects with tables of virtual operations get stand-ins in their slots.
#pragma once
#include <array>
#include <functional>
#include <vector>

#include "guest/platform/cxx.h"
#include "guest/startup/level_private.h"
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

// The engine heap's words.
constexpr u32 HEAP_SIZE_WORD = 0x399a54, HEAP_BASE_WORD = 0x399a5c, HEAP_BOTTOM_WORD = 0x399a60,
              HEAP_FREE_WORD = 0x399a64, HEAP_TOP_WORD = 0x399a6c, HEAP_LOCK_BYTE = 0x399a80;

// The stand-in that every entry of the table of static initialisers names, and their number.
constexpr u32 STATIC_INIT = 0x01dff000;
constexpr u32 STATIC_INIT_COUNT =
    (guest::CXX_STATIC_CTOR_TABLE_END - guest::CXX_STATIC_CTOR_TABLE) / 4;

class StartupTest : public test::GuestTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::vector<Call> log;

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

  // What the level driver's direct calls reach: the application object with stand-ins in its
  // slots, the static objects whose operation +20 the module resets call, a pad device without
  // pads (the rumble calls ask it), and the world's streams settled.
  void plant_level_world();
  // The render core's two DMA packet contexts with stand-ins in the slots used here.
  void plant_packet_contexts();
  // The engine heap as its start-up leaves it, over `bytes` of guest memory from `base`.
  void plant_heap(u32 base, u32 bytes);
  // The kernel as after boot on the manual clock, for the load screen, whose vsync draw task
  // runs for real: its draw thread draws through stand-ins, each frame taking a frame's time.
  void load_screen_kernel();

 private:
  bool manual_clock_ = false;
  u32 next_fake_ = 0x01f00000;
  u32 next_vt_ = 0x01e00000;
};

}  // namespace startup_test
