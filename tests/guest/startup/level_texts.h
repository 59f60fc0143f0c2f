// A level of texts, on the level fixture's machine (level_fixture.h): the level's string banks
// (banks 3 to 5 from the groups (20, 4) to (20, 6), banks 6 and 7 from the level's group (1, 0)),
// its four fonts (groups (21, 1) to (21, 4)) and its save data (group (25, 1)), each a file of
// its own in the main pack. What reads them in play: the play phase's load takes its three
// messages from bank 3; the level's script makes a caption of bank 6's string CAPTION_STRING,
// shown centred, which the frames lay out and draw in font 0; the level's load hands the save
// data to the save flow. Banks 4, 5 and 7 and fonts 1 to 3 are held by their slots.
#pragma once
#include <string>
#include <vector>

#include "tests/guest/startup/level_fixture.h"

namespace level_texts {

using level_fixture::Gif;

// The string banks' files: bank 3's block holds the play phase's three messages (ids 33, 43
// and 46), bank 6's the caption's string, bank 7's (of the name form) a subtitle.
constexpr u32 MESSAGE_IDS[3] = {33, 46, 43};
constexpr u32 CAPTION_STRING = 4;
extern const std::u16string MESSAGE_TEXTS[3];
extern const std::u16string CAPTION_TEXT;
// The font's one glyph, which the caption's text is made of.
constexpr char GLYPH = 'A';
constexpr u32 GLYPH_ADVANCE = 10;
// The save data's bytes.
constexpr u32 SAVE_BYTES = 64;
// The global word of the level's script that keeps the caption's id.
constexpr u32 CAPTION_GLOBAL = 16;

class LevelTexts : public level_fixture::LevelMachine {
 protected:
  explicit LevelTexts(Gif gif = Gif::NOWHERE) : LevelMachine(gif) {}

  void more_level_files(std::vector<std::string>& files,
                        std::vector<test::DirGroup>& groups) override;
  void more_game_data() override;
  void more_script(test::ScriptImageDesc& desc) override;

  // The record of the level's slot under the group {key1, key2} and id.
  u32 record(u32 key1, u32 key2, u32 id);
};

}  // namespace level_texts
