// Fixture of the in-game panel tests: screen nodes registered in the real screen table with
// children found by id, the panels' class tables and listener records as the game's data holds
// them (the translated members at their entries, the listeners routed through the real invokers
// and forwarders), string banks 3 and 5, a sound table whose sounds the real sound manager plays
// from bank 1, the pad device and player slots, and recorders for the screen nodes' and
// children's own operations.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "guest/front_end/elements.h"
#include "guest/front_end/front_end.h"
#include "guest/menus/menu_panels.h"
#include "guest/menus/menus.h"
#include "guest/script/script.h"
#include "guest/system/system.h"
#include "guest/tables/table_loader.h"
#include "guest/tables/tables.h"
#include "tests/guest/sound/sound_fixture.h"
#include "tests/support/guest_fixture.h"

namespace panels_test {

using namespace guest;

// Guest memory the fixture uses.
constexpr u32 SCREENS = 0x600000, SCREEN_STRIDE = 0x4000, CHILD_AREA = 0x200, CHILD_STRIDE = 0x100;
constexpr u32 BANK_TABLE = 0x5a0000, BANK_BLOCKS = 0x5a1000, BANK_BLOCK_STRIDE = 0x8000;
constexpr u32 SOUND_IMAGE = 0x5c6000, SOUND_RECORDS = 0x5c6100;
constexpr u32 NODE_VT = 0x5d0000, CHILD_VT = 0x5d0100, DEVICE_VT = 0x5d0200, STATE_VT = 0x5d0300,
              MODE_VT = 0x5d0400, TEST_VT = 0x5d0500, PORT_VT = 0x5d0600;
constexpr u32 GAME_OBJECT = 0x5d1000, MODE_OBJECT = 0x5d2000, OWNER0 = 0x5d4000;
// Recorder stubs.
constexpr u32 STUBS = 0x5e0000;
constexpr u32 NODE_DRAW = STUBS, NODE_UPDATE = STUBS + 0x10, CHILD_DRAW = STUBS + 0x20,
              CHILD_NOTICE = STUBS + 0x30, CHILD_ALPHA = STUBS + 0x40, CLOSED = STUBS + 0x50,
              SHOWN = STUBS + 0x60, STATE_ANSWER = STUBS + 0x70, MODE_PAUSE = STUBS + 0x80,
              TEST_OP = STUBS + 0x90, TEST_OP2 = STUBS + 0xa0, PORT_MOTOR = STUBS + 0xc0,
              PORT_HELD = STUBS + 0xd0;
constexpr u32 FADE_STATE_TABLE = 0x373a90;
constexpr u32 PAD_SLOT_COUNT = 0x1c2bc0, PAD_INDEX_VALID = 0x1c3500;
constexpr u32 DEVICE_OP_SLOT_COUNT = 60, DEVICE_OP_INDEX_VALID = 136, PORT_OP_MOTOR = 104;
constexpr u32 SLOT_KEY = 0, SLOT_OBJECT = 4, SLOT_PAD = 8, SLOT_ACTIVE = 12;
// Sound records: id -> event id + EVENT_BASE of bank 1, whose events 1 to 63 are ready.
constexpr s32 SOUND_IDS[] = {43, 44, 45, 61, 62, 63};
constexpr u32 SOUND_BANK = 1, EVENT_BASE = 100, SOUND_EVENTS = 63;

// Entries of the panel classes (guest addresses of the translated members).
namespace fn {
constexpr u32 SP_CTOR = 0x2dceb0, SP_RESET = 0x2dcfe0, SP_UPDATE = 0x2dcff0, SP_DRAW = 0x2dd0b0, SP_OPEN = 0x2dd150,
              SP_CLOSE = 0x2dd1f0, SP_HIDE = 0x2dd250, SP_VISIBLE = 0x2dd2b0,
              SP_CLOSING = 0x2dd300, SP_LEVEL = 0x2dd350, SP_OWNER = 0x2dd3b0,
              SP_SET_OWNER = 0x2dd3c0, SP_ON_INPUT = 0x2dd3e0, SP_ON_ACTIVATE = 0x2dd430,
              SP_ON_FOCUS = 0x2dd440, SP_INPUT_SOURCE = 0x2dd460, SP_LAST_PAD = 0x2dd4f0,
              SP_SOUND = 0x2dd5f0, SP_FWD76 = 0x2dd5c0, SP_FWD72 = 0x2dd5d0, SP_FWD80 = 0x2dd5e0;
constexpr u32 HP_CTOR = 0x2dd670, HP_RESET = 0x2dd6c0, HP_UPDATE = 0x2dd730, HP_DRAW = 0x2dd7e0, HP_CLOSE = 0x2dd850,
              HP_HIDE = 0x2dd890, HP_FADE = 0x2dd8f0, HP_OPACITY = 0x2dd980,
              HP_SET_OWNER = 0x2dd9f0, HP_REMEMBER = 0x2dda40, HP_SET_SUB = 0x2ddaa0;
constexpr u32 INVOKE = 0x2ddbc0, INVOKE2 = 0x2ddb50, PAUSE_INVOKE = 0x2dce50, END_INVOKE = 0x2e1370;
}  // namespace fn

struct Call {
  u32 op, a0, a1, a2;
  f32 f;
  bool operator==(const Call&) const = default;
};

class PanelTest : public sound_test::SoundFixture<test::GuestTest> {
 protected:
  void SetUp() override;

  // A screen node registered under `id`; children are added with `child`.
  u32 screen(s32 id);
  u32 child(u32 node, s32 id);
  // The node made fully shown or fully hidden.
  void set_shown(u32 node) { put_u32(node + US_SHOW_FADE, 2), put_f32(node + US_SHOW_FADE + 4, 1.0f); }
  void set_hidden(u32 node) { put_u32(node + US_SHOW_FADE, 0), put_f32(node + US_SHOW_FADE + 4, 0.0f); }

  // A class table: the ScreenPanel members, then `host` adds the HostPanel's, then `extra`.
  void plant_class(u32 vt, bool host, std::map<u32, u32> extra);
  // The input the node hands its listener, and an activation a button hands its listener.
  void input(u32 node, u32 mask);
  void activate(u32 child_node);

  u32 str(s32 bank, u32 id) const { return strings.at({bank, id}); }
  std::vector<s32> sounds() const { return posted.list(); }
  std::vector<Call> calls_of(u32 op) const;
  // A player slot of the registry.
  void player(u32 slot, s32 key, u32 object, s32 pad);

  std::vector<Call> calls;
  sound_test::PlayedSounds posted{SOUND_BANK, s32(EVENT_BASE)};  // the sound records played
  std::map<std::pair<s32, u32>, u32> strings;
  u32 screens = 0;
  std::map<u32, u32> child_count;
};

}  // namespace panels_test
