// Fixture of the result screens' tests: the menus fixture on the real sound manager (the menu
// loop sound bank ready with event 300), screens and children whose class tables reach the real
// element operations (position, size, fade factor, child removal), the game-state object's
// count operation, and a named-record table with profile entries that name its records.
#pragma once
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "guest/game_state/game_state.h"
#include "guest/menus/result_screens.h"
#include "guest/front_end/front_end.h"
#include "guest/small_systems/named_records.h"
#include "guest/render/render.h"
#include "guest/script/script.h"
#include "guest/startup/startup.h"
#include "guest/tables/table_loader.h"
#include "tests/guest/menus/menus_fixture.h"
#include "tests/guest/sound/sound_fixture.h"

namespace menus_test {
namespace result_screens_test {

constexpr u32 RS_SCREEN_VT = 0x5f3000, RS_CHILD_VT = 0x5f3100, GAME_STATE_VT = 0x5f3200;
constexpr u32 OP_RS_ATTACHED = STUBS + 0x200, OP_RS_CHILD_DRAW = STUBS + 0x210,
              OP_RS_STATE_COUNT = STUBS + 0x220, OP_RS_REFRESH = STUBS + 0x230;
constexpr u32 ENTSUM_RESET = 0x2d7520;
// The real element operations the class tables name.
constexpr u32 SET_POSITION = 0x1ea0d0, SET_SIZE = 0x1ea430, SET_ALPHA = 0x1ea120,
              REMOVE_CHILD = 0x293330;
constexpr u32 NR_IMAGE = 0x6d0000, NR_RECORDS = 0x6d1000, NR_NAMES = 0x6d8000;
constexpr u32 KT_IMAGE = 0x6e0000, KT_RECORDS = 0x6e1000;
constexpr u32 SOUND_EVENTS_ON = 0x2662d0;
// The VIF1 packet context the menus' draw set-up appends its render state to: a stand-in that
// hands out room at PACKET and records the commits.
constexpr u32 PACKET_CTX = 0x6f0000, PACKET_CTX_VT = 0x6f0100, PACKET = 0x6f1000;
constexpr u32 OP_RS_RESERVE = STUBS + 0x240, OP_RS_COMMIT = STUBS + 0x250;
constexpr s32 ATTACHED_ANSWER = 77;
// The save file's slot records and the card manager's stand-in cases.
constexpr u32 STREAMS = 0x740000, IMAGES = 0x741000, IMAGE_STRIDE = 0x200;
constexpr u32 CARD_CHECK = STUBS + 0x300, CARD_FORMAT = STUBS + 0x310, RESTORE = STUBS + 0x320,
              CAN_FOCUS = STUBS + 0x330;
constexpr u32 IDLE_CASE = 0x1d76b4;  // the card manager's idle state in its jump table
constexpr u32 HEAP_FREE_WORD = 0x399a64, SAVE_ENTRY = 0x710000;
// The fade record's jump table by state (game data).
constexpr u32 RS_FADE_STATE_TABLE = 0x373a90;

class ResultScreensTest : public MenusTest {
 protected:
  void SetUp() override {
    MenusTest::SetUp();
    ready_bank(u32(MENU_LOOP_BANK), {{.id = u32(RSCR_TALLY_SOUND), .kind = sound_test::K_PLAIN}});
    call<void>(SOUND_EVENTS_ON, 1u);
    put_vtable(RS_SCREEN_VT, {0, 0, OP_SCREEN_DRAW, OP_SCREEN_UPDATE, 0, 0, 0, 0, 0, 0, 0,
                              OP_RS_ATTACHED, 0, REMOVE_CHILD});
    put_vtable(RS_CHILD_VT, {0, 0, OP_RS_CHILD_DRAW, 0, SET_POSITION, SET_SIZE, OP_CHILD_NOTICE,
                             0, 0, 0, SET_ALPHA});
    on_call(OP_RS_ATTACHED, [this](GuestContext& c) {
      attached.push_back(reg_u32(c, R_A0));
      reg_set_u32(c, R_V0, u32(ATTACHED_ANSWER));
    });
    on_call(OP_RS_CHILD_DRAW, [this](GuestContext& c) { child_draws.push_back(reg_u32(c, R_A0)); });
    put_u32(GAME_STATE, GAME_STATE_VT);
    put_u32(GAME_STATE_VT + GST_OP_COUNT, OP_RS_STATE_COUNT);
    on_call(OP_RS_STATE_COUNT, [this](GuestContext& c) { reg_set_u32(c, R_V0, u32(state_count)); });
    // The screens' class tables: their own refresh (recorded) and the entry summary's reset.
    for (u32 vt : {MENU_VT_ENTSUM, MENU_VT_MOVLIST, MENU_VT_RESULTS})
      put_u32(vt + MOBJ_OP_REFRESH, OP_RS_REFRESH);
    put_u32(MENU_VT_ENTSUM + MOBJ_OP_RESET, ENTSUM_RESET);
    on_call(OP_RS_REFRESH, [this](GuestContext& c) { refreshed.push_back(reg_u32(c, R_A0)); });
    put_jump_table(RS_FADE_STATE_TABLE, {0x1c1af0, 0x1c1a6c, 0x1c1af0, 0x1c1aac, 0x1c1ae0, 0x1c1aec});
    // The music requests' jump table: request 5 (the results screen's) ranks last, doing nothing.
    for (u32 r = 0; r < MUSIC_ACTION_COUNT; ++r)
      put_u32(MUSIC_ACTIONS + 4 * r, r == 5 ? 0x2e0a00 : 0x2e0900 + 0x10 * r);
    // Sound records 1 and 3 as well as the menus fixture's ones (ascending ids).
    constexpr u32 SOUND_IDS[] = {1, 3, 4, 5, 6, 9, 15, 46, 47};
    put_u32(SOUND_IMAGE + 12, u32(std::size(SOUND_IDS)));
    for (u32 i = 0; i < std::size(SOUND_IDS); ++i)
      put_words(SOUND_RECORDS + 12 * i, {SOUND_IDS[i], 7, 100 + SOUND_IDS[i]});
    put_u32(DPK_VIF1_CONTEXT_WORD, PACKET_CTX);
    put_u32(PACKET_CTX, PACKET_CTX_VT);
    put_u32(PACKET_CTX_VT + DPK_OP_RESERVE, OP_RS_RESERVE);
    put_u32(PACKET_CTX_VT + DPK_OP_COMMIT_TO, OP_RS_COMMIT);
    on_call(OP_RS_RESERVE, [](GuestContext& c) { reg_set_u32(c, R_V0, PACKET); });
    on_call(OP_RS_COMMIT, [this](GuestContext& c) { packet_commits.push_back(reg_u32(c, R_A1)); });
    put_u32(NAMEDREC_IMAGE, NR_IMAGE);
    put_u32(NAMEDREC_RECORDS, NR_RECORDS);
  }

  // A registered screen whose class table and children's reach the element operations.
  u32 rscreen(u32 n, s32 id, const std::vector<s32>& ids) {
    const u32 s = screen(n, id, ids);
    put_u32(s + UE_VTABLE, RS_SCREEN_VT);
    for (s32 i : ids) put_u32(child(s, i) + UE_VTABLE, RS_CHILD_VT);
    return s;
  }
  bool hidden_child(u32 s, s32 id) { return get_u8(child(s, id) + UE_HIDDEN) != 0; }

  // Named record `row` of the table (the table grows to hold it); returns the record.
  u32 named_record(u32 row, const std::string& name) {
    const u32 r = NR_RECORDS + NAMEDREC_BYTES * row;
    put_string(r + NREC_NAME, name);
    if (get_u32(NR_IMAGE + TIMAGE_ROW_COUNT) < row + 1) put_u32(NR_IMAGE + TIMAGE_ROW_COUNT, row + 1);
    return r;
  }
  // Profile entry `index` naming `name`, enabled (byte +110) or not; returns the entry.
  u32 named_entry(s32 index, const std::string& name, bool enabled = true) {
    const u32 e = PROFILE_RECORD + PRF_ENTRIES + PEN_BYTES * u32(index);
    const u32 text = NR_NAMES + 0x40 * u32(index);
    put_string(text, name);
    put_u32(e + PEN_NAME_ARG, text);
    put_u8(e + PEN_ENABLED, enabled ? 1 : 0);
    return e;
  }
  // Picture resources by key (ascending): keyed-table slot 2, kind 23, record 7000.
  void pictures(const std::vector<std::pair<s32, u32>>& keyed) {
    put_u32(startup::KEY_DIRS + 4 * MENU_KEYTABLE_SLOT, KT_IMAGE);
    put_u32(KT_IMAGE + KIMAGE_COUNT, u32(keyed.size()));
    for (u32 i = 0; i < keyed.size(); ++i) {
      const u32 r = KT_RECORDS + 0x20 * i;
      put_words(r, {u32(RSCR_PICTURE_KIND), u32(keyed[i].first), 1, u32(RSCR_PICTURE_RECORD), 0, 0,
                    keyed[i].second});
      put_u32(KT_IMAGE + KIMAGE_RECORDS + 4 * i, r);
    }
  }
  // The card panels' world: numbered strings of banks 4 and 5, rows that can take the focus
  // while shown, the card manager idle with its check and format answering at once from
  // `card` and `free_blocks` (a case of its jump table the test serves), four empty slots.
  void plant_cards() {
    put_u32(RS_CHILD_VT + UE_OP_CAN_FOCUS, CAN_FOCUS);
    on_call(CAN_FOCUS, [](GuestContext& c) {
      reg_set_u32(c, R_V0, mem_load8(reg_u32(c, R_A0) + UE_HIDDEN) == 0 ? 1 : 0);
    });
    numbered(4, {100, 201, 300, 301, 302, 303, 304, 305, 332, 333, 343});
    numbered(5, {12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 305, 306, 308, 309, 310, 311, 313,
                 314, 315, 316, 317, 318, 319, 320, 321, 322, 323, 324, 327, 328, 330, 331, 332,
                 333, 334, 335, 336, 337, 338, 339, 340, 353, 354, 359, 360, 362, 366, 367});
    // The card manager idle; its check and format answer at once with the planted port records.
    put_u32(SMC_STATE, SMC_IDLE);
    put_u32(SMC_JUMP_TABLE + 4 * SMC_IDLE, IDLE_CASE);
    put_u32(SMC_JUMP_TABLE + 4 * SMC_CHECK, CARD_CHECK);
    put_u32(SMC_JUMP_TABLE + 4 * SMC_FORMAT0, CARD_FORMAT);
    put_u32(SMC_JUMP_TABLE + 4 * SMC_FORMAT1, CARD_FORMAT);
    on_call(CARD_CHECK, [this](GuestContext&) {
      ++checks;
      for (u32 port = 0; port < 2; ++port) {
        put_u32(MC_PORT_RECORDS + MCP_BYTES * port + MCP_STATUS, u32(card[port]));
        put_u32(MC_PORT_RECORDS + MCP_BYTES * port + MCP_FREE, free_blocks);
      }
      put_u32(SMC_STATE, SMC_IDLE);
    });
    on_call(CARD_FORMAT, [](GuestContext&) { put_u32_static(SMC_STATE, SMC_IDLE); });
    on_call(RESTORE, [this](GuestContext& c) { restored.push_back(reg_u32(c, R_A0)); });
    // A save block of four slot records after a 16-byte area; none in use.
    put_u32(MCF_BLOCK, IMAGES - 32);
    put_u32(MCF_BLOCK_SIZE, 32 + 4 * IMAGE_STRIDE);
    put_u32(MCF_AREA, IMAGES - 16);
    put_u32(MCF_AREA_SIZE, 16);
    put_u32(MCF_SLOTS, IMAGES);
    put_u32(MCF_SLOT_SIZE, IMAGE_STRIDE);
    put_u32(MCF_STREAMS, STREAMS);
    put_u32(MCF_SLOT_COUNT, 4);
    put_u32(MCF_UNPACK, RESTORE);
    for (u32 i = 0; i < 4; ++i) {
      put_words(STREAMS + SST_BYTES * i, {IMAGE_STRIDE, 0, IMAGES + IMAGE_STRIDE * i});
      put_u32(IMAGES + IMAGE_STRIDE * i + SIMG_LENGTH, SIMG_DATA);
    }
  }
  static void put_u32_static(u32 a, u32 v) { mem_store32(a, v); }
  // Strings "s<id>" of a bank.
  void numbered(s32 bank, const std::vector<u32>& ids) {
    std::vector<std::pair<u32, std::u16string>> e;
    for (u32 id : ids) {
      const std::string t = "s" + std::to_string(id);
      e.push_back({id, std::u16string(t.begin(), t.end())});
    }
    strings(bank, e);
  }
  void used_slot(u32 i, const std::u16string& name, u32 entry) {
    const u32 image = IMAGES + IMAGE_STRIDE * i;
    put_u32(image + SIMG_LENGTH, SIMG_DATA + 40);
    put_u32(image + SIMG_VALUE, entry);
    put_u16string(image + SIMG_NAME, name);
  }
  // The save block made by the game's own start-up call: N slots of 256 bytes after a 16-byte
  // area, from a heap top with `room` bytes free, and the callbacks the game-state start-up
  // stores after it (both the recorder); the save entry named "DATA".
  void save_block(s32 count, u32 room) {
    put_u32(HEAP_FREE_WORD, room);
    mcflow_init(ctx, count, 256, 16);
    put_string(SAVE_ENTRY, "DATA");
    put_u32(MCF_NAME, SAVE_ENTRY);
    put_u32(MCF_PACK, RESTORE);
    put_u32(MCF_UNPACK, RESTORE);
  }
  // A card panel as its tests drive it: a slot button chosen, the question answered yes, the
  // dialog's tag and message text, the dialog closed.
  struct PanelDriver {
    std::function<void(s32 id)> choose;
    std::function<void()> yes;
    std::function<s32()> tag;
    std::function<std::u16string()> text;
    std::function<void()> close;
  };
  // Yes to the empty-slot question of slot 3, then of slot 0: a slot the save block holds gets
  // the writing dialog (321), a card save and its stream packed; any other the write error (317),
  // no card save and nothing packed.
  void save_into_slots_3_and_0(const PanelDriver& d) {
    const u32 count = get_u32(MCF_SLOT_COUNT);
    for (auto [id, slot] : {std::pair{104, 3u}, std::pair{101, 0u}}) {
      SCOPED_TRACE(slot);
      restored.clear();
      put_u32(SMC_STATE, SMC_IDLE);
      d.choose(id);
      EXPECT_EQ(d.tag(), 7);
      d.yes();
      const bool held = slot < count;
      EXPECT_EQ(d.tag(), held ? 5 : 2);
      EXPECT_EQ(d.text(), held ? u"s321" : u"s317");
      EXPECT_EQ(get_u32(SMC_STATE), held ? u32(SMC_SAVE) : u32(SMC_IDLE));
      const u32 stream = get_u32(MCF_STREAMS) + SST_BYTES * slot;
      EXPECT_EQ(restored, held ? std::vector<u32>{stream} : std::vector<u32>{}) << "packed";
      d.close();
    }
  }
  // All of guest RAM.
  static std::vector<u8> ram() {
    const u8* p = mem_host_ptr(0);
    return std::vector<u8>(p, p + 0x2000000);
  }
  // The first address of low memory, far into the heap or above the heap top whose byte differs
  // from `before` outside the save block and its stream records; 0 when there is none.
  static u32 changed_outside_save_block(const std::vector<u8>& before) {
    const u32 block = mem_load32(MCF_BLOCK), block_end = block + mem_load32(MCF_BLOCK_SIZE);
    const u32 streams = mem_load32(MCF_STREAMS);
    const u32 streams_end = streams + SST_BYTES * mem_load32(MCF_SLOT_COUNT);
    const u8* now = mem_host_ptr(0);
    for (auto [from, to] : {std::pair{0u, 0x6ff00u}, std::pair{0x1000000u, 0x1fe0000u}})
      for (u32 a = from; a < to; ++a)
        if (now[a] != before[a] && !(a >= block && a < block_end) &&
            !(a >= streams && a < streams_end))
          return a;
    return 0;
  }
  s32 card[2] = {0, 0};
  u32 free_blocks = 1000;
  u32 checks = 0;
  std::vector<u32> restored;

  bool loop_playing() { return get_u32(MENU_SYSTEM + MSYS_LOOP_SOUND) != 0; }

  std::vector<u32> child_draws, refreshed, packet_commits, attached;
  s32 state_count = 0;
};

}  // namespace result_screens_test
}  // namespace menus_test
