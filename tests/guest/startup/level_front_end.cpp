#include "tests/guest/startup/level_front_end.h"

#include <cstdio>
#include <string>
#include <vector>

#include "guest/front_end/front_end.h"
#include "guest/front_end/game_modes.h"
#include "guest/game_state/game_state.h"
#include "guest/menus/menus.h"
#include "guest/small_systems/named_records.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/tables/tables.h"
#include "guest/text_ui/text_ui.h"
#include "tests/support/level_files.h"
#include "tests/support/script_asm.h"

namespace level_front_end {

const std::u16string BOOT_STRING_14 = u"FF";
const std::u16string CARD_STRINGS[6] = {u"", u"F", u"FFF", u"FFFF", u"FFFFF", u"FFFFFF"};

namespace {

namespace gs = guest::startup;

constexpr u32 RETURN_ONE = 0x1a11c0;
constexpr u32 STRINGS_CLASS = 0x395870, FONT_CLASS = 0x394bc0, SAVE_CLASS = 0x394c70;
constexpr u32 FONT_PREPARE = 0x1a1080;
// The objects of the two front-end modes, below the program where nothing of the game lives (the
// level fixture's flow controller is at 0xe0000).
constexpr u32 BOOT_FLOW = 0x000d0000, FRONT_END = 0x000d1000;
// The start-up parameter record's word of the number of string banks the start makes.
constexpr u32 START_PARAMS_RECORD = 0x366cb0, START_STRING_BANKS = 4, STRING_BANKS = 9;
// Keys and types of the front-end directories.
constexpr u32 STRINGS_KIND = 20, FONTS_KIND = 21, TABLES_KIND = 22, SAVE_KIND = 25;
constexpr u32 TYPE_STRINGS = 1006, TYPE_FONT = 6005, TYPE_TABLE = 3014, TYPE_SAVE = 30;
constexpr u32 SAVE_BYTES = 32;
// The card dialog's bank and its string for a full card in port 0.
constexpr u32 CARD_BANK = 5, CARD_FULL_AT_PORT_0 = 2;
// The menus' string banks and their keys, as their load sets them; its font slots.
constexpr u32 MENU_BANKS[6] = {1, 2, 3, 4, 5, 8}, MENU_BANK_KEYS[6] = {2, 3, 4, 5, 6, 7};
constexpr u32 MENU_FONTS = 5;
// The columns of the menus' table categories that their records fill here.
constexpr u32 COL12_NAME = 0x36c3b0, COL12_ID = 0x36c3b8, COL13_NAME = 0x36b130, COL13_ID = 0x36b138;
constexpr u32 COL19_ID = 0x3696b8, COL19_BANK = 0x3696c0, COL19_EVENT = 0x3696c8;
constexpr u32 COL22_NAME = 0x38a738;
// The menus' table groups (22, key) by category.
constexpr u32 TABLE_KEYS[4] = {2, 3, 4, 5};  // categories 12, 13, 19, 22
// The heap's bottom pointer (a word of the executable's data): what a load keeps lies below it.
constexpr u32 HEAP_BOTTOM = 0x399a60;

std::vector<u8> sorted_block(std::vector<std::pair<u32, std::u16string>> entries) {
  std::ranges::sort(entries);
  return test::string_block_file(entries);
}

// A pack that holds its resources, resource 0 the directory of `groups`.
std::vector<u8> front_end_pack(const std::vector<test::DirGroup>& groups,
                               const std::vector<std::vector<u8>>& resources) {
  std::vector<std::vector<u8>> r = {test::directory_image(groups)};
  r.insert(r.end(), resources.begin(), resources.end());
  return test::holding_pack(r).bytes;
}

std::u16string u16_at(u32 at) {
  std::u16string s;
  for (u32 a = at; mem_load16(a) != 0 && s.size() < 256; a += 2) s += char16_t(mem_load16(a));
  return s;
}

}  // namespace

u32 LevelFrontEnd::column(u32 at) {
  char name[8];
  std::snprintf(name, sizeof name, "c%05x", at & 0xfffff);
  put_string(at, name);
  return test::script_hash(name);
}

// The two front-end packs (the level's own files are the fixture's).
void LevelFrontEnd::more_level_files(std::vector<std::string>&, std::vector<test::DirGroup>&) {
  FrontEndPacks more;
  more_front_end(more);
  std::vector<std::pair<u32, std::u16string>> card = more.bank5;
  for (u32 id = 1; id <= 5; ++id) card.push_back({id, CARD_STRINGS[id]});
  std::vector<std::pair<u32, std::u16string>> bank0 = more.bank0;
  bank0.insert(bank0.end(), {{14, BOOT_STRING_14}, {2, u"F"}, {3, u"F"}});
  boot_bank0_ = sorted_block(bank0);
  boot_bank5_ = sorted_block(card);
  const std::vector<u8> font = test::glyph_font_file(GLYPH, 6);
  // The boot flow's: banks 0 and 5 (resources 1 and 2) and its two fonts (resource 3).
  make_file("BOOT/COMMON.PAK",
            front_end_pack({{STRINGS_KIND, 1, {{TYPE_STRINGS, 1}}},
                            {STRINGS_KIND, 6, {{TYPE_STRINGS, 2}}},
                            {FONTS_KIND, 1, {{TYPE_FONT, 3}}},
                            {FONTS_KIND, 2, {{TYPE_FONT, 3}}}},
                           {boot_bank0_, boot_bank5_, font}));
  // The menus': one block for their six banks (resource 1), one font for their five slots
  // (resource 2), the tables of categories 12, 13, 19 and 22 (resources 3 to 6), the save data
  // (resource 7).
  std::vector<test::DirGroup> groups;
  for (u32 key : MENU_BANK_KEYS) groups.push_back({STRINGS_KIND, key, {{TYPE_STRINGS, 1}}});
  for (u32 n = 1; n <= MENU_FONTS; ++n) groups.push_back({FONTS_KIND, n, {{TYPE_FONT, 2}}});
  for (u32 i = 0; i < 4; ++i) groups.push_back({TABLES_KIND, TABLE_KEYS[i], {{TYPE_TABLE, s32(3 + i)}}});
  groups.push_back({SAVE_KIND, 1, {{TYPE_SAVE, 7}}});
  groups.insert(groups.end(), more.menu_groups.begin(), more.menu_groups.end());
  std::ranges::sort(groups, {}, [](const test::DirGroup& g) { return std::pair(g.key1, g.key2); });
  test::TableImage t12, t13, t19, t22;
  t12.row().cell(column(COL12_NAME), t12.text("Item")).cellf(column(COL12_ID), f32(MENU_RECORD_ID));
  t13.row().cellf(column(COL13_ID), f32(MENU_RECORD_ID)).cell(column(COL13_NAME), t13.text("Mark"));
  t19.row().cellf(column(COL19_ID), f32(MENU_RECORD_ID)).cellf(column(COL19_BANK), 5.0f);
  t19.cellf(column(COL19_EVENT), 1.0f);
  t22.row().cell(column(COL22_NAME), t22.text(MENU_RECORD_NAME));
  std::vector<std::pair<u32, std::u16string>> menu_strings = more.menu_strings;
  menu_strings.push_back({1, u"F"});
  std::vector<std::vector<u8>> resources = {sorted_block(menu_strings), font, t12.bytes(),
                                            t13.bytes(), t19.bytes(), t22.bytes(),
                                            std::vector<u8>(SAVE_BYTES, 0x33)};
  resources.insert(resources.end(), more.menu_resources.begin(), more.menu_resources.end());
  make_file("FE/MENUS.PAK", front_end_pack(groups, resources));
}

// Game data no document gives that the front end's loads reach: the number of string banks in
// the start-up parameter record (nine: banks 0 to 8), the string block's, the font's and the save
// data's classes (the font's prepare its own, the others' and every finish the resource
// classes' entry that answers 1), the texts the loads name (the front-end packs' paths, the
// localised paths' formats, their log lines), the text that joins the card message's parts, the
// boot flow's six {image index, key} pairs (keys no group of its pack has) and its list of intro
// movies (empty), and the text's two scales (1.0 stands in for them). The tables' column names
// are our own (column()).
void LevelFrontEnd::more_game_data() {
  using namespace guest;
  put_u32(START_PARAMS_RECORD + START_STRING_BANKS, STRING_BANKS);
  put_u32(FONT_CLASS + gs::RES_PREPARE, FONT_PREPARE);
  for (u32 table : {STRINGS_CLASS, SAVE_CLASS}) put_u32(table + gs::RES_PREPARE, RETURN_ONE);
  for (u32 table : {FONT_CLASS, STRINGS_CLASS, SAVE_CLASS}) put_u32(table + gs::RES_FINISH, RETURN_ONE);
  put_string(MENU_ARCHIVE_PATH, "FE/MENUS.PAK");
  put_string(MENU_ARCHIVE2_FORMAT, "%s%s/%s/%s");
  put_string(MENU_FMT_LOAD_BEGIN, "menus loading\n");
  put_string(MENU_FMT_LOAD_DONE, "menus loaded\n");
  put_string(MENU_FMT_NO_KEYTABLE, "menus: no directory\n");
  put_string(BF_COMMON_FILE, "BOOT/COMMON.PAK");
  put_string(BF_LOCAL_PATH_FMT, "%s%s/%s/%s");
  put_string(BF_FMT_LOAD_BEGIN, "boot data loading\n");
  put_string(BF_FMT_LOAD_DONE, "boot data loaded\n");
  put_string(BF_CARD_JOIN_TEXT, " ");
  for (u32 i = 0; i < BF_IMAGE_COUNT; ++i) put_words(BF_IMAGE_PAIRS + 8 * i, {i, 100 + i});
  put_u32(BF_INTRO_MOVIES, 0);
  put_f32(TEXT_SCALE_X, 1.0f);
  put_f32(TEXT_SCALE_Y, 1.0f);
}

// The boot flow's data load, its card dialog's message as it composes it when the card in port 0
// is full (the flow's enter takes its block from the heap), its exit to the menus; the menus' data load and their exit to the play phase. What each load
// made is kept right after it.
void LevelFrontEnd::front_end() {
  using namespace guest;
  // What is seen is only looked at: a machine whose heap refused a block (the heap sweep's) goes
  // on without it, and the level's test says what is missing.
  auto block = [this](u32 bank) {
    const u32 table = get_u32(UI_BANK_TABLE);
    return table != 0 ? get_u32(table + UI_BANK_BYTES * bank) : 0;
  };
  // A machine made again (restart) sees its own loads only.
  boot_seen_ = {};
  menus_seen_ = {};
  for (u32 a = BOOT_FLOW; a < BOOT_FLOW + BF_BYTES; a += 4) put_u32(a, 0);
  // The card message's block, as the boot flow's making takes it.
  const u32 message = heap_alloc(ctx, BF_MESSAGE_BYTES);
  put_u32(BOOT_FLOW + BF_MESSAGE, message);
  boot_seen_.message = message;
  const u32 boot_bottom = get_u32(HEAP_BOTTOM);
  boot_seen_.loaded = flow_load_data(ctx, BOOT_FLOW);
  boot_seen_.heap_taken = get_u32(HEAP_BOTTOM) - boot_bottom;
  auto bytes = [this](u32 at, size_t n) {
    std::vector<u8> b(at != 0 ? n : 0);
    for (size_t i = 0; i < b.size(); ++i) b[i] = get_u8(at + u32(i));
    return b;
  };
  boot_seen_.bank0 = bytes(block(0), boot_bank0_.size());
  boot_seen_.bank5 = bytes(block(5), boot_bank5_.size());
  for (s32 n = 0; n < 2; ++n) boot_seen_.fonts[n] = text_font_in_slot(n);
  if (message != 0) put_u16(message, 0);
  flow_compose_card_text(ctx, BOOT_FLOW, CARD_BANK, CARD_FULL_AT_PORT_0);
  if (message != 0) boot_seen_.card_message = u16_at(message);
  put_u32(BOOT_FLOW + GMODE_NEXT, u32(GMODE_FRONT_END));
  flow_exit(ctx, BOOT_FLOW);

  const u32 menus_bottom = get_u32(HEAP_BOTTOM);
  menu_load_data(ctx, MENU_SYSTEM);
  menus_seen_.heap_taken = get_u32(HEAP_BOTTOM) - menus_bottom;
  for (u32 i = 0; i < 6; ++i) menus_seen_.banks[i] = block(MENU_BANKS[i]);
  for (u32 n = 0; n < MENU_FONTS; ++n) menus_seen_.fonts[n] = text_font_in_slot(s32(n));
  menus_seen_.records[0] = table_find(ctx, 12, MENU_RECORD_ID);
  menus_seen_.records[1] = table_find(ctx, 13, MENU_RECORD_ID);
  menus_seen_.records[2] = table_find(ctx, 19, MENU_RECORD_ID);
  if (const u32 named = get_u32(NAMEDREC_RECORDS); named != 0 &&
                                                     get_string(named + NREC_NAME) == MENU_RECORD_NAME)
    menus_seen_.records[3] = named;
  menus_seen_.save_size = get_u32(SMC_ICON_SIZE);
  for (u32 a = FRONT_END; a < FRONT_END + 64; a += 4) put_u32(a, 0);
  put_u32(FRONT_END + FEM_OUTCOME, u32(FEM_OUTCOME_PLAY));
  frontend_exit(ctx, FRONT_END);
}

}  // namespace level_front_end
