// Fixture of the menu tests: front-end screens as the menus find them (registered in the screen
// table, children with ids, the screen class's draw and update recorded), string banks with
// planted strings, the sound table of category 19 whose sounds the real sound manager plays from
// bank 7, and the pad device whose port-0 slots answer which input bits are down.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "guest/front_end/elements.h"
#include "guest/front_end/front_end.h"
#include "guest/menus/menus.h"
#include "guest/sound/sound.h"
#include "guest/system/system.h"
#include "guest/tables/tables.h"
#include "tests/guest/sound/sound_fixture.h"
#include "tests/support/guest_fixture.h"

namespace menus_test {

using namespace guest;

constexpr u32 STUBS = 0x5f0000;
constexpr u32 SCREEN_VT = 0x5f1000, CHILD_VT = 0x5f1100;
constexpr u32 OP_SCREEN_DRAW = STUBS, OP_SCREEN_UPDATE = STUBS + 0x10, OP_CHILD_NOTICE = STUBS + 0x20;
constexpr u32 SCREENS = 0x600000, SCREEN_STRIDE = 0x1000, CHILD_STRIDE = 0x80;
constexpr u32 BANK_BLOCKS = 0x680000, BANK_BLOCK_STRIDE = 0x1000;
constexpr u32 SOUND_IMAGE = 0x6c0000, SOUND_RECORDS = 0x6c0100;
constexpr u32 PAD_DEVICE_VT = 0x5f1200, PAD_SLOT_VT = 0x5f1400;
constexpr u32 OP_PAD_INDEX_VALID = STUBS + 0x30, OP_PAD_KEY = STUBS + 0x40, OP_PAD_HELD = STUBS + 0x50;
constexpr u32 PAD_DEVICE_INDEX_VALID = 136;

class MenusTest : public sound_test::SoundFixture<test::GuestTest> {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    put_u16string(UI_STRING_FALLBACK, u"?");
    put_string(UI_FMT_NO_BLOCK, "no block %d %d\n");
    put_string(UI_FMT_NO_ID, "no id %d %d %d\n");
    put_string(UI_FMT_NO_STRING, "no string %d %d %d\n");
    // The bank table from the top of a small heap.
    put_u32(0x399a64, 0x100000);
    put_u32(0x399a6c, 0x1f00000);
    ui_string_banks_init(ctx, 9);

    put_vtable(SCREEN_VT, {0, 0, OP_SCREEN_DRAW, OP_SCREEN_UPDATE});
    on_call(OP_SCREEN_DRAW, [this](GuestContext& c) { screen_draws.push_back(reg_u32(c, R_A0)); });
    on_call(OP_SCREEN_UPDATE, [this](GuestContext& c) {
      screen_updates.push_back({reg_u32(c, R_A0), c.fpr[12].f});
    });
    put_vtable(CHILD_VT, {0, 0, 0, 0, 0, 0, OP_CHILD_NOTICE});
    on_call(OP_CHILD_NOTICE, [](GuestContext&) {});

    // Sound records: id -> (bank 7, event 100 + id); the bank's events 101 to 147 ready (game
    // data).
    put_u32(TABLE19_IMAGE, SOUND_IMAGE);
    put_u32(TABLE19_RECORDS, SOUND_RECORDS);
    constexpr u32 SOUND_IDS[] = {4, 5, 6, 9, 15, 46, 47};
    put_u32(SOUND_IMAGE + 12, u32(std::size(SOUND_IDS)));
    for (u32 i = 0; i < std::size(SOUND_IDS); ++i)
      put_words(SOUND_RECORDS + 12 * i, {SOUND_IDS[i], 7, 100 + SOUND_IDS[i]});
    std::vector<sound_test::EventDesc> events;
    for (u32 id = 1; id <= 47; ++id) events.push_back({.id = 100 + id, .kind = sound_test::K_PLAIN});
    ready_bank(7, events);
  }

  // A registered screen with this id and children with these ids; returns the screen.
  u32 screen(u32 n, s32 id, std::vector<s32> child_ids) {
    const u32 s = SCREENS + SCREEN_STRIDE * n;
    put_u32(s + UE_VTABLE, SCREEN_VT);
    put_u32(s + UE_ID, u32(id));
    put_f32(s + US_TRANSITION_RATE, 2.0f);
    put_u32(s + US_INPUT_PAD, u32(-1));
    for (u32 i = 0; i < child_ids.size(); ++i) {
      const u32 child = s + 0x200 + CHILD_STRIDE * i;
      put_u32(child + UE_VTABLE, CHILD_VT);
      put_u32(child + UE_ID, u32(child_ids[i]));
      put_u32(ui_node_slot(s, i), child);
    }
    ui_screen_register(ctx, s);
    return s;
  }
  u32 child(u32 s, s32 id) { return ui_node_find_child(ctx, s, id); }
  // The screen's hide transition has ended.
  void hidden(u32 s) {
    put_u32(s + US_SHOW_FADE + SF_STATE, 0);
    put_f32(s + US_SHOW_FADE + SF_LEVEL, 0.0f);
  }
  s32 fade_state(u32 s) { return s32(get_u32(s + US_SHOW_FADE + SF_STATE)); }

  // Strings of a bank (variant 0), by id.
  void strings(s32 bank, std::vector<std::pair<u32, std::u16string>> entries) {
    const u32 block = BANK_BLOCKS + BANK_BLOCK_STRIDE * u32(bank);
    put_u32(block + SB_LAST, u32(entries.size()) - 1);
    u32 text = SB_ENTRIES + SB_ID_BYTES * u32(entries.size());
    for (u32 i = 0; i < entries.size(); ++i) {
      const u32 e = block + SB_ENTRIES + SB_ID_BYTES * i;
      put_u32(e, entries[i].first);
      put_u32(e + SB_ID_OFFSET, text);
      put_u16string(block + text, entries[i].second);
      text += 2 * u32(entries[i].second.size()) + 2;
    }
    put_u32(get_u32(UI_BANK_TABLE) + UI_BANK_BYTES * u32(bank), block);
  }
  std::u16string text_of(u32 node) { return get_u16string(get_u32(node + UTX_STRING)); }

  // Pad slots 0 and 1 of port 0: each reports its key and the input bits held this frame.
  void plant_pads() {
    put_u32(MENU_PAD_DEVICE, PAD_DEVICE_VT);
    put_u32(PAD_DEVICE_VT + PAD_DEVICE_INDEX_VALID, OP_PAD_INDEX_VALID);
    on_call(OP_PAD_INDEX_VALID, [this](GuestContext& c) {
      const s32 i = s32(reg_u32(c, R_A2));
      reg_set_u32(c, R_V0, pads_ready && i >= 0 && i < 2 ? 1 : 0);
    });
    put_u32(PAD_SLOT_VT + BSEQ_PAD_OP_KEY, OP_PAD_KEY);
    put_u32(PAD_SLOT_VT + BSEQ_PAD_OP_HELD, OP_PAD_HELD);
    on_call(OP_PAD_KEY, [](GuestContext& c) {
      reg_set_u32(c, R_V0, (reg_u32(c, R_A0) - pad_slot(0)) / 48);
    });
    on_call(OP_PAD_HELD, [this](GuestContext& c) {
      const u32 key = (reg_u32(c, R_A0) - pad_slot(0)) / 48;
      reg_set_u32(c, R_V0, (held[key] & reg_u32(c, R_A1)) != 0 ? 1 : 0);
    });
    for (u32 i = 0; i < 2; ++i) put_u32(pad_slot(i), PAD_SLOT_VT);
  }
  static u32 pad_slot(u32 i) { return MENU_PAD_DEVICE + 28 + 48 * i; }

  std::vector<u32> screen_draws;
  std::vector<std::pair<u32, f32>> screen_updates;
  sound_test::PlayedSounds sounds{7, 100};  // sound record ids played, in order
  std::map<u32, u32> held;  // pad key -> input bits down
  bool pads_ready = true;
};

}  // namespace menus_test
