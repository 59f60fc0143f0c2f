// The menus level (level_menus.h) with the game state as the game's start leaves it: the start
// mode's reset of the game-state object runs its defaults (the profile made new from the start
// rows, the save hooks registered), the engine's start-up record sizes the save block (four slots
// and the area that carries the state's bits) and names its entry and check words, and the card in
// port 0 holds a save of that entry, which the boot flow's autoload checks and whose bits it loads.
// In the pause the player also asks the pause menu's two questions and backs out of each.
//
// What no document gives is left out: which operation fills each other slot of the game-state
// object's table (the reset's setters are the game's shared empty function), so the options keep
// a new machine's values.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "tests/guest/startup/level_menus.h"

namespace level_game_state {

using level_fixture::Gif;

// The save block as the start-up record sizes it: four slots of 1536 bytes, an area of the state's
// 12 bytes of bits; the check words its header carries.
constexpr u32 SAVE_SLOTS = 4, SAVE_SLOT_BYTES = 1536, SAVE_AREA_BYTES = 12;
constexpr u32 SAVE_WORD0 = 0x54565253, SAVE_WORD1 = 0x00010002;
// The bits the save on the card carries (bit words A and B, the marker).
constexpr u32 SAVED_BITS_A = 0x00000a05, SAVED_BITS_B = 0x00300000, SAVED_MARK = 1;
// The start rows' stages: row i seeds entry row_entry(i), enabled but for the odd rows, its next
// the entry of the row after it (the last none), its stage value STAGE_VALUE_BASE + i.
constexpr s32 row_entry(u32 row) { return s32(22 - row); }
constexpr u32 STAGE_VALUE_BASE = 100;

class LevelGameState : public level_menus::LevelMenus {
 protected:
  explicit LevelGameState(Gif gif = Gif::NOWHERE) : LevelMenus(gif) {}

  void more_game_data() override;
  void boot() override;
  void front_end() override;
  bool asks_choices() const override { return true; }

  // The save file as the card holds it: the block's header, the area and the slots.
  std::vector<u8> save_file() const;

  // The save on the card with one byte of its slots changed after its checksum was taken (a test
  // sets it before a restart).
  bool damaged_ = false;

 private:
  void write_card();
  void link_card();
};

}  // namespace level_game_state
