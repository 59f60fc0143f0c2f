#include "tests/guest/startup/level_texts.h"

#include <algorithm>
#include <string>
#include <vector>

#include "guest/script/script.h"
#include "guest/startup/overlays_private.h"
#include "guest/startup/startup.h"
#include "guest/text_ui/text_ui.h"
#include "tests/support/level_files.h"
#include "tests/support/script_asm.h"

namespace level_texts {

using test::Op;

const std::u16string MESSAGE_TEXTS[3] = {u"AAA", u"AA", u"A"};
const std::u16string CAPTION_TEXT = u"AAAA";

namespace {

namespace gs = guest::startup;

// Resource classes (their tables of virtual operations) and the entries planted in them.
constexpr u32 FONT_CLASS = 0x394bc0, STRINGS_CLASS = 0x395870, SAVE_CLASS = 0x394c70;
constexpr u32 FONT_PREPARE = 0x1a1080, RETURN_ONE = 0x1a11c0;
// Key pairs and type ids of the level's directory.
constexpr u32 STRINGS_KIND = 20, FONTS_KIND = 21, SAVE_KIND = 25, SAVE_TYPE = 30, FONT_TYPE = 6005;
constexpr u32 TYPE_STRINGS[6] = {1006, 1007, 1008, 1009, 1010, 1011};
// The caption slots' placements by kind, as their draw's code lies (kind 0 centred, 1 to 8 the
// edges, 9 an explicit position).
constexpr u32 PLACEMENT_CASES[10] = {0x19de90, 0x19de00, 0x19de10, 0x19de20, 0x19de30,
                                     0x19de40, 0x19de50, 0x19de60, 0x19de70, 0x19de80};
constexpr u32 CAPTION_KIND = 0;
// The start-up parameter record that the game's main hands the application's start, and its
// word of the number of string banks the start makes.
constexpr u32 START_PARAMS_RECORD = 0x366cb0, START_STRING_BANKS = 4, STRING_BANKS = 8;

}  // namespace

// The files after the fixture's: bank 3's block (groups (20, 4) to (20, 6) share it), bank 6's
// and bank 7's (the level's group: 1007 and 1008 share 1006's, 1010 and 1011 share 1009's), the
// font (the four font groups share it) and the save data.
void LevelTexts::more_level_files(std::vector<std::string>& files,
                                  std::vector<test::DirGroup>& groups) {
  auto add = [this, &files](const std::string& name, const std::vector<u8>& bytes) {
    make_file(name, bytes);
    files.push_back(name);
    return s32(files.size() - 1);
  };
  std::vector<std::pair<u32, std::u16string>> messages;
  for (u32 i = 0; i < 3; ++i) messages.push_back({MESSAGE_IDS[i], MESSAGE_TEXTS[i]});
  std::ranges::sort(messages);
  const s32 bank3 = add("LEVELS/BANK3.STR", test::string_block_file(messages));
  const s32 bank6 = add("LEVELS/BANK6.STR", test::string_block_file({{CAPTION_STRING, CAPTION_TEXT}}));
  const s32 bank7 = add("LEVELS/BANK7.STR", test::string_name_block_file({{"VOICE1", u"A"}}));
  const s32 font = add("LEVELS/FONT.FNT", test::glyph_font_file(GLYPH, u8(GLYPH_ADVANCE)));
  const s32 save = add("LEVELS/SAVE.DAT", std::vector<u8>(SAVE_BYTES, 0x5a));
  for (u32 k = 4; k <= 6; ++k) groups.push_back({STRINGS_KIND, k, {{TYPE_STRINGS[0], bank3}}});
  for (u32 n = 1; n <= 4; ++n) groups.push_back({FONTS_KIND, n, {{FONT_TYPE, font}}});
  groups.push_back({SAVE_KIND, 1, {{SAVE_TYPE, save}}});
  for (test::DirGroup& g : groups)
    if (g.key1 == 1 && g.key2 == 0)
      for (u32 v = 0; v < 6; ++v) g.entries.push_back({TYPE_STRINGS[v], v < 3 ? bank6 : bank7});
}

// Game data no document gives that the texts reach: the number of string banks in the start-up
// parameter record (eight: banks 0 to 7), the font, string-block and save classes' tables of
// virtual operations (the font's prepare its own, which makes the font; the others'
// prepare and finish the resource classes' entry that answers 1), the names of the caption
// natives (the script imports them by these), the caption draw's placements by kind (a jump
// table) and the text's two scales, floats of the executable's data (1.0 stands in for them).
void LevelTexts::more_game_data() {
  using namespace guest::overlays;
  put_u32(START_PARAMS_RECORD + START_STRING_BANKS, STRING_BANKS);
  put_u32(FONT_CLASS + gs::RES_PREPARE, FONT_PREPARE);
  put_u32(FONT_CLASS + gs::RES_FINISH, RETURN_ONE);
  for (u32 table : {STRINGS_CLASS, SAVE_CLASS}) {
    put_u32(table + gs::RES_PREPARE, RETURN_ONE);
    put_u32(table + gs::RES_FINISH, RETURN_ONE);
  }
  put_string(STEXT_NAME_CREATE, "TextCreate");
  put_string(STEXT_NAME_SHOW, "TextShow");
  for (u32 k = 0; k < STEXT_PLACEMENT_COUNT; ++k)
    put_u32(STEXT_PLACEMENTS + 4 * k, PLACEMENT_CASES[k]);
  put_f32(guest::TEXT_SCALE_X, 1.0f);
  put_f32(guest::TEXT_SCALE_Y, 1.0f);
}

// The level's instance "texts": at the level's start it makes the caption and shows it.
void LevelTexts::more_script(test::ScriptImageDesc& desc) {
  desc.natives.insert(desc.natives.end(), {"TextCreate", "TextShow"});
  test::ScriptClassDesc texts{"Texts", "Scriptable", 0, {}, {}};
  texts.states.push_back({{"LevelStart", test::ScriptCode()
                                             .push(CAPTION_STRING).push(CAPTION_KIND)
                                             .native(Op::CALLN, "TextCreate", 2)
                                             .op(Op::STORE, CAPTION_GLOBAL, test::GLOBAL)
                                             .op(Op::LOAD, CAPTION_GLOBAL, test::GLOBAL)
                                             .native(Op::CALLN, "TextShow", 1)
                                             .ret(1, 0)}});
  desc.classes.push_back(texts);
  test::ScriptInstanceDesc inst;
  inst.name = "texts";
  inst.cls = u32(desc.classes.size() - 1);
  inst.native = test::script_hash("Scriptable");
  inst.members = {0, 0, 0, 0};
  desc.instances.push_back(inst);
}

u32 LevelTexts::record(u32 key1, u32 key2, u32 id) {
  return guest::table16_find(ctx, guest::game_keytable_find(ctx, 3, s32(key1), s32(key2)), s32(id));
}

}  // namespace level_texts
