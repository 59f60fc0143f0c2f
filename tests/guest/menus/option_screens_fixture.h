// Fixture of the menu screen tests (difficulty, start-up check, options, stage select, text view)
// on the panel fixture: the screens' class tables and listener records as the game's data holds
// them (the translated members at their entries, the listeners through their real invokers),
// string banks 1, 2, 3, 5 and 8 with texts that name their bank and index, a sound table of the
// ids the screens play, and a recorder for the node tree pass (entry +44) of screen nodes.
#pragma once
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "guest/game_state/game_state.h"
#include "guest/menus/menus.h"
#include "guest/menus/option_screens.h"
#include "guest/render/render.h"
#include "tests/guest/menus/panels_fixture.h"

namespace option_screens_test {

using namespace guest;
using panels_test::Call;

constexpr u32 MY_BANKS = 0x5b0000, MY_BANK_STRIDE = 0x1000;
constexpr u32 NODE_PASS = panels_test::STUBS + 0x200, PACKET_RESERVE = panels_test::STUBS + 0x210,
              PACKET_COMMIT = panels_test::STUBS + 0x220;
constexpr u32 VIF1_CONTEXT = 0x5d5000, VIF1_VT = 0x5d5100, PACKET = 0x5d6000;
constexpr u32 PAD_KEY = panels_test::STUBS + 0x250, PAD_HELD = panels_test::STUBS + 0x260;
constexpr u32 PROGRESS_POOL = 0x5da000;
constexpr u32 MUSIC_CASE = panels_test::STUBS + 0x280;
// Entries of the screens' members the listener records and class tables name.
namespace op {
constexpr u32 DIFF_ON_OPTION = 0x2a5810, DIFF_ON_INPUT = 0x2a57e0, INVOKE = 0x2a5930,
              OPTS_INVOKE = 0x2a6c90, OPTS_INVOKE2 = 0x2a6c20, TXV_INVOKE = 0x2a7450,
              STSEL_INVOKE = 0x2a9400;
constexpr u32 OPTS_ON_INPUT = 0x2a6370, OPTS_ON_ITEM = 0x2a6400, OPTS_RESHOW = 0x2a63c0,
              OPTS_ON_FOCUS = 0x2a6980;
constexpr u32 TXV_MAIN_INPUT = 0x2a71a0, TXV_PANEL_INPUT = 0x2a71e0, TXV_ON_ITEM = 0x2a7270;
constexpr u32 STSEL_ON_ITEM = 0x2a90b0, STSEL_ON_INPUT = 0x2a8b10;
}  // namespace op

class OptionScreensTest : public panels_test::PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    put_u32(UI_BANK_COUNT, 9);
    // Texts: "b<bank>:<index>".
    for (s32 b : {1, 2, 3, 5, 8}) {
      std::vector<u32> ids;
      if (b == 1) ids = {53, 70, 600, 601, 602, 610};
      if (b == 2 || b == 8) ids = {1, 2, 3};
      if (b == 3) ids = {11, 23, 24, 25, 40, 53, 54};
      if (b == 5) ids = {347, 354, 361, 364};
      bank(b, ids);
    }
    // Sounds 1..42 posted as their own ids.
    put_u32(SOUND_IMAGE_ROWS, 42);
    for (u32 id = 1; id <= 42; ++id)
      put_words(panels_test::SOUND_RECORDS + TABLE19_RECORD_BYTES * (id - 1), {id, 1, id + panels_test::EVENT_BASE});
    // Screen nodes' tree pass.
    put_u32(panels_test::NODE_VT + UE_OP_ATTACHED, NODE_PASS);
    on_call(NODE_PASS, [this](GuestContext& c) { calls.push_back({NODE_PASS, reg_u32(c, R_A0), 0, 0, 0.0f}); });
    // The packet context the menus' draw set-up writes its render state into; each draw set-up
    // is recorded as one reservation.
    put_u32(DPK_VIF1_CONTEXT_WORD, VIF1_CONTEXT);
    put_u32(VIF1_CONTEXT, VIF1_VT);
    put_u32(VIF1_VT + DPK_OP_RESERVE, PACKET_RESERVE);
    put_u32(VIF1_VT + DPK_OP_COMMIT_TO, PACKET_COMMIT);
    on_call(PACKET_RESERVE, [this](GuestContext& c) {
      calls.push_back({PACKET_RESERVE, 0, 0, 0, 0.0f});
      reg_set_u32(c, R_V0, PACKET);
    });
    on_call(PACKET_COMMIT, [](GuestContext&) {});
    // The pads' slots: each reports its index as its key and no input held; the button
    // sequences' progress nodes come from their pool.
    put_u32(panels_test::PORT_VT + BSEQ_PAD_OP_KEY, PAD_KEY);
    put_u32(panels_test::PORT_VT + BSEQ_PAD_OP_HELD, PAD_HELD);
    on_call(PAD_KEY, [](GuestContext& c) {
      reg_set_u32(c, R_V0, (reg_u32(c, R_A0) - PAD_DEVICE_ADDRESS - 28) / 48);
    });
    on_call(PAD_HELD, [](GuestContext& c) { reg_set_u32(c, R_V0, 0); });
    put_u32(BPROG_POOL_BASE, PROGRESS_POOL);
    // Front-end music: every request's case is a routine outside the request function.
    for (u32 k = 0; k < MUSIC_ACTION_COUNT; ++k) put_u32(MUSIC_ACTIONS + 4 * k, MUSIC_CASE);
    on_call(MUSIC_CASE, [](GuestContext&) {});
    // The item cases by id 4..14 and the hint cases (game data).
    put_jump_table(OPTS_ITEM_TABLE, {OPTS_CASE_AUDIO, OPTS_CASE_LEVEL, OPTS_CASE_B90,
                                     OPTS_CASE_VIBRATION, OPTS_CASE_NONE, OPTS_CASE_PROGRESSIVE,
                                     OPTS_CASE_ACTION, OPTS_CASE_FORMAT, OPTS_CASE_NONE,
                                     OPTS_CASE_NONE, OPTS_CASE_PANEL});
    put_jump_table(OPTS_HINT_TABLE, {OPTS_HINT_CASE_A, OPTS_HINT_CASE_A, OPTS_HINT_CASE_A,
                                     OPTS_HINT_CASE_A, OPTS_HINT_CASE_A, OPTS_HINT_CASE_B,
                                     OPTS_HINT_CASE_B, OPTS_HINT_CASE_A, OPTS_HINT_CASE_A,
                                     OPTS_HINT_CASE_A, OPTS_HINT_CASE_A});
    // Class tables of the screens: the entries the screens call on themselves.
    put_u32(MENU_VT_OPTIONS + MOBJ_OP_REFRESH, 0x2a6670);
    put_u32(MENU_VT_STAGESEL + MOBJ_OP_REFRESH, 0x2a9120);
    put_u32(MENU_VT_TEXTVIEW + MOBJ_OP_REFRESH, 0x2a7170);
    put_u32(MENU_VT_STARTCHK + MOBJ_OP_UPDATE, 0x2e1eb0);
    // The cross-fade panel's entry the options screen hands its sounds to.
    put_u32(XFP_VT + OPTS_PANEL_OP_SOUNDS, 0x2dd600);
    // Listener classes and their member records {delta, -1 = plain function, function}.
    put_vtable(DIFF_CB_VT, {0, 0, op::INVOKE});
    put_vtable(TXV_CB_VT, {0, 0, op::TXV_INVOKE});
    put_vtable(STSEL_CB_VT, {0, 0, op::STSEL_INVOKE});
    put_vtable(OPTS_CB_VT, {0, 0, op::OPTS_INVOKE});
    put_vtable(OPTS_CB_VT2, {0, 0, op::OPTS_INVOKE2});
    const std::pair<u32, u32> records[] = {
        {DIFF_PMF_OPTION, op::DIFF_ON_OPTION}, {DIFF_PMF_INPUT, op::DIFF_ON_INPUT},
        {TXV_PMF_MAIN, op::TXV_MAIN_INPUT},    {TXV_PMF_PANEL, op::TXV_PANEL_INPUT},
        {TXV_PMF_ITEM, op::TXV_ON_ITEM},       {STSEL_PMF_ITEM, op::STSEL_ON_ITEM},
        {STSEL_PMF_INPUT, op::STSEL_ON_INPUT}, {0x363710, op::OPTS_ON_INPUT},
        {0x363720, op::OPTS_ON_ITEM},          {0x363740, op::OPTS_RESHOW},
        {0x363730, op::OPTS_ON_FOCUS}};
    for (const auto& [at, function] : records) put_words(at, {0, 0xffffffff, function});
  }

  // Bank `b` (variant 0) holding the texts "b<b>:<id>" for these ids.
  void bank(s32 b, std::vector<u32> ids) {
    std::sort(ids.begin(), ids.end());
    const u32 block = MY_BANKS + MY_BANK_STRIDE * u32(b);
    put_u32(UI_BANK_TABLE_AT + UI_BANK_BYTES * u32(b), block);
    put_u32(block + SB_LAST, u32(ids.size()) - 1);
    u32 text = SB_ENTRIES + SB_ID_BYTES * u32(ids.size());
    for (u32 i = 0; i < ids.size(); ++i) {
      put_u32(block + SB_ENTRIES + SB_ID_BYTES * i, ids[i]);
      put_u32(block + SB_ENTRIES + SB_ID_BYTES * i + SB_ID_OFFSET, text);
      const std::u16string s = label(b, ids[i]);
      put_u16string(block + text, s);
      text += 2 * u32(s.size()) + 2;
    }
  }
  static std::u16string label(s32 b, u32 id) {
    std::u16string s;
    for (char ch : "b" + std::to_string(b) + ":" + std::to_string(id)) s += char16_t(ch);
    return s;
  }
  std::u16string text_of(u32 node) { return get_u16string(get_u32(node + UTX_STRING)); }
  u32 find(u32 node, s32 id) { return ui_node_find_child(ctx, node, id); }
  // What a screen node does with an input mask: it tells its input listener.
  void press(u32 node, u32 mask) { input(node, mask); }
  s32 fade_state(u32 node) { return s32(get_u32(node + US_SHOW_FADE + SF_STATE)); }
  std::vector<u32> updated() const {
    std::vector<u32> out;
    for (const Call& k : calls_of(panels_test::NODE_UPDATE)) out.push_back(k.a0);
    return out;
  }
  std::vector<u32> drawn() const {
    std::vector<u32> out;
    for (const Call& k : calls_of(panels_test::NODE_DRAW)) out.push_back(k.a0);
    return out;
  }

  static constexpr u32 UI_BANK_TABLE_AT = panels_test::BANK_TABLE;
  static constexpr u32 SOUND_IMAGE_ROWS = panels_test::SOUND_IMAGE + TIMAGE_ROW_COUNT;
};

}  // namespace option_screens_test
