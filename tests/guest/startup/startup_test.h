// Fixture of the start-up tests: the module runs on its real translated callees; the game data
// it dispatches through is planted (jump tables, and tables of virtual operations whose slots
// hold recording stand-ins: the slots' targets are game data that no document gives).
#pragma once
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/startup/attacher_tasks_private.h"
#include "guest/startup/level_private.h"
#include "tests/guest/system/system_test_data.h"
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
// The stand-in in the play phase's slot +28 (the pause routine) for tests of its callers.
constexpr u32 PAUSE_SLOT = 0x01dfe000;
// Slots of the pad device's table: its slot count, whether a pad slot index is ready, the frame
// update.
constexpr u32 PAD_DEVICE_SLOT_COUNT = 60, PAD_DEVICE_INDEX_VALID = 136,
              PAD_DEVICE_FRAME_UPDATE = 120;
// The pad device's notify byte and its two port objects, the slots of port 0.
constexpr u32 PAD_DEVICE_NOTIFY = 12;
constexpr u32 PAD_SLOT_OBJECTS[2] = {PAD_DEVICE + 28, PAD_DEVICE + 76};
// Slots of a pad slot's table: whether it is active, the join question (the join update's) and
// the motor setting (the vibration's, each frame).
constexpr u32 PAD_IS_ACTIVE = 12, PAD_JOIN_ASK = 96, PAD_MOTOR_SET = 104;

// The pad device's byte of open pads (bits 0 and 1).
constexpr u32 PAD_DEVICE_OPEN_MASK = 125;
// The pad device's mask of pads left to select (bit n: pad n); the registry's activation of a
// player clears its pad's bit.
constexpr u32 PAD_DEVICE_ENABLE_MASK = 8;
// The input recorder's mode word (-1 off, 0 recording, 1 replaying), its recording of port 0
// (count, index, entries of 36 bytes whose first word is the frame step) and the frame counter.
constexpr u32 RECORDER_MODE = 0x3991e0, RECORDER_PORT0 = 0x399a90;
constexpr u32 FRAME_COUNTER = GP - 31620;

// The stand-in that every entry of the table of static initialisers names, and their number.
constexpr u32 STATIC_INIT = 0x01dff000;
constexpr u32 STATIC_INIT_COUNT =
    (guest::CXX_STATIC_CTOR_TABLE_END - guest::CXX_STATIC_CTOR_TABLE) / 4;

// The render core's two DMA packet contexts share one table of operations with a recording
// stand-in in every slot (slot_fn(VIF1_CONTEXT, slot)): the kick mode's get answers
// KICK_MODE_BEFORE (its set back to that value is noted as KICK_MODE_RESTORED, the draw task's
// stop), reserve hands out PACKET_SCRATCH, the end of a VIF1 frame takes a frame's time, open
// hands out room in DIRECT_AREA and close keeps the DIRECT packet's A+D writes in `direct`.
constexpr u32 VIF1_CONTEXT_WORD = 0x399ab0, GIF_CONTEXT_WORD = 0x399ab4;
constexpr u32 VIF1_CONTEXT = 0x3cfe80, GIF_CONTEXT = 0x3cff00, CONTEXT_TABLE = 0x3950a0;
constexpr u32 PACKET_SET_KICK_MODE = 8, PACKET_GET_KICK_MODE = 12, PACKET_END_FRAME = 28,
              PACKET_OPEN = 44, PACKET_CLOSE = 48, PACKET_RESERVE = 60, PACKET_COMMIT_TO = 68;
constexpr u32 PACKET_SCRATCH = 0x5f8000, DIRECT_AREA = 0x5e0000, DIRECT_AREA_END = 0x5f0000;
constexpr u32 KICK_MODE_BEFORE = 0x55, KICK_MODE_RESTORED = 0x01ef0000;

class StartupTest : public test::GuestTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::vector<Call> log;

  // The packet contexts' stand-ins (see VIF1_CONTEXT): render state packets reserved on the
  // VIF1 context.
  size_t emits() const;
  struct AdWrite {
    u32 reg;
    u64 value;
  };
  std::vector<std::vector<AdWrite>> direct;
  // The RGBAQ writes of the DIRECT packets, in order.
  std::vector<AdWrite> direct_sprite_colours() const;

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
  static u32 slot_fn_const(u32 object, u32 slot) { return mem_load32(mem_load32(object) + slot); }
  // A player object (table at +24) with a stand-in at slot +504.
  void player(u32 object, u32 vt);

  std::vector<Call> calls(u32 address) const;
  size_t count(u32 address) const { return calls(address).size(); }
  Call last(u32 address) const;
  // The addresses of `log` that are among `wanted`, in call order.
  std::vector<u32> order(std::initializer_list<u32> wanted) const;

  // The controlled-object registry: the objects with keys 0 and 1 (0: none), how many are
  // active and how many there are; object i plays with pad i.
  void registry(u32 object0, u32 object1, s32 active, s32 count);
  // Which of the pad device's two slots of port 0 are ready (its index test answers).
  void pad_slots_ready(bool slot0, bool slot1);
  // Named engine variables: each name (a text of the game's data, planted here) with its value;
  // named_vars_add adds one to those there are.
  void named_vars(std::initializer_list<std::pair<u32, u32>> vars);
  void named_vars_add(u32 name, u32 value);
  // The pad device's notify byte, which the game's pad lock sets.
  u8 pad_notify() { return get_u8(PAD_DEVICE + PAD_DEVICE_NOTIFY); }

  // String banks (game data of the level): `bank`'s current variant holds an id-form block with
  // these texts; the address of each text by its id.
  std::map<u32, u32> string_bank(s32 bank, const std::vector<std::pair<u32, std::u16string>>& texts);

  // The game data the module dispatches through, in a plausible mapping.
  void plant_tables();
  // The play phase's member objects with stand-ins in their slots.
  void plant_play_members();

  // What the level driver reaches through tables of virtual operations: the application object
  // with stand-ins in its slots, the static objects whose operation +20 the module resets call,
  // a pad device without pads (the rumble calls ask it), the camera director's default
  // controller class; and the caption slots free.
  void plant_level_world();
  // The render core's two DMA packet contexts with their stand-ins (see VIF1_CONTEXT).
  void plant_packet_contexts();
  // The level's modules started for a fresh play, as the play phase does after a load: the
  // engine heap over LEVEL_HEAP, a level record with its spawn settings (game data), the real
  // module start; plant_level_world() first.
  static constexpr u32 LEVEL_HEAP = 0x800000, LEVEL_HEAP_BYTES = 0x400000,
                       LEVEL_RECORD_AT = 0x640000;
  void level_record();
  void start_level();
  // The tick list's nodes that the level's start put there: their classes' tick operation (game
  // data) a recording stand-in.
  void plant_tick_nodes();
  // A scene of kind 3 running with its takeover flag in the sequencer's one slot, or none.
  void scene(bool running);
  // A font of one glyph ('A', advancing 10) with lines `line_height` units high and no texture
  // pages, built by the real font_init, in the text module's slots 0 to 3.
  static constexpr u32 TEST_FONT = 0x1d00000, TEST_FONT_IMAGE = 0x1d01000;
  void plant_fonts(u16 line_height = 40);
  // The text module's laid-out lines: their first characters' addresses.
  std::vector<u32> laid_out();
  // The engine heap as its start-up leaves it, over `bytes` of guest memory from `base`.
  void plant_heap(u32 base, u32 bytes);
  // Vertical blanks at every pass of the event pump on the manual clock, seen by the engine's
  // own blank handler, so that blank waits return at the next pass; blanks.taken() counts the
  // blanks that a wait took.
  void engine_blanks() {
    blanks.start(ctx);
    manual_clock_ = true;
  }
  system_test::EngineBlanks blanks;
  // The kernel as after boot on the manual clock, for the load screen, whose vsync draw task
  // runs for real: its draw thread draws into the stand-in packet contexts, each frame taking
  // a frame's time.
  void load_screen_kernel();

 private:
  bool manual_clock_ = false;
  u32 direct_at_ = DIRECT_AREA, open_at_ = 0;
  u32 next_fake_ = 0x01f00000;
  // Tables of virtual operations lie below the engine heap, where its reset does not reach.
  u32 next_vt_ = 0x00268000;
};

}  // namespace startup_test
