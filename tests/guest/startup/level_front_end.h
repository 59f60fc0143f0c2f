// The level fixture's level (level_fixture.h) entered after the front end: before the play
// phase is made the boot flow loads its data (keyed-table slot 1, from BOOT/COMMON.PAK: string
// banks 0 and 5, the card dialog's, and fonts 0 and 1) and composes the card dialog's message,
// as it does when the card in port 0 is full, then leaves; the menus load theirs (slot 2, from
// FE/MENUS.PAK: string banks 1 to 5 and 8, fonts 0 to 4, the tables of categories 12, 13, 19 and
// 22 and the save data) and are left for the level. What each load made of its records is kept
// as it is seen, right after the load (the heap takes it back as the flow is left).
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "tests/guest/startup/level_fixture.h"

namespace level_front_end {

using level_fixture::Gif;

// The boot flow's bank 0 (its string 14 joins the card message) and bank 5 (the card dialog's:
// strings 1 to 4 by the cards' state, string 5 ends the message).
extern const std::u16string BOOT_STRING_14, CARD_STRINGS[6];
// The menus' tables: a record of each category, by id (category 22's by name).
constexpr s32 MENU_RECORD_ID = 3;
constexpr const char* MENU_RECORD_NAME = "L01";
constexpr char GLYPH = 'F';

class LevelFrontEnd : public level_fixture::LevelMachine {
 protected:
  explicit LevelFrontEnd(Gif gif = Gif::NOWHERE) : LevelMachine(gif) {}

  void more_level_files(std::vector<std::string>& files,
                        std::vector<test::DirGroup>& groups) override;
  void more_game_data() override;
  void front_end() override;

  // What a level of more front-end content adds to the two packs, at each SetUp before they are
  // written: strings of the boot flow's banks 0 and 5 and of the menus' one block (which all six
  // of their banks hold), and groups of the menus' directory with the resources they name,
  // resource MENU_PACK_RESOURCES first.
  struct FrontEndPacks {
    std::vector<std::pair<u32, std::u16string>> bank0, bank5, menu_strings;
    std::vector<test::DirGroup> menu_groups;
    std::vector<std::vector<u8>> menu_resources;
  };
  static constexpr s32 MENU_PACK_RESOURCES = 8;
  virtual void more_front_end(FrontEndPacks& /*packs*/) {}

  // What the boot flow's load and its card message made, seen right after them.
  struct BootSeen {
    u32 message = 0;  // the card message's block
    u32 loaded = 0;   // what the boot flow's load answered
    u32 heap_taken = 0;  // the bytes of heap the load kept
    std::vector<u8> bank0, bank5;  // the blocks the banks hold, as far as the files' go
    u32 fonts[2] = {};
    std::u16string card_message;
  } boot_seen_;
  // What the menus' load made.
  struct MenusSeen {
    u32 banks[6] = {};  // banks 1 to 5 and 8
    u32 fonts[5] = {};
    u32 records[4] = {};  // categories 12, 13, 19 (by id) and 22 (by name)
    u32 save_size = 0;
    u32 heap_taken = 0;  // the bytes of heap the load kept
  } menus_seen_;
  // The blocks of the packs' string banks, their bytes as the files give them.
  std::vector<u8> boot_bank0_, boot_bank5_;

  // The hash of the column whose name the game's data holds at `at` (a name of our own).
  u32 column(u32 at);
};

}  // namespace level_front_end
