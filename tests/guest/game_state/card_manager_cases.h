// The card manager's game data as the start-up leaves it: the jump table of its states' code and
// the save's names.
#pragma once
#include <string_view>
#include <utility>

#include "guest/game_state/game_state.h"
#include "runtime/core/memory.h"

namespace game_state_test {

inline constexpr u32 CARD_MANAGER_CASES[guest::SMC_STATES] = {
    0x1d6648, 0x1d6670, 0x1d66e4, 0x1d6710, 0x1d67a8, 0x1d67c4, 0x1d682c, 0x1d6858, 0x1d68f0,
    0x1d6918, 0x1d69cc, 0x1d69e8, 0x1d6a50, 0x1d6b14, 0x1d6a7c, 0x1d6b38, 0x1d6bec, 0x1d6c08,
    0x1d6c68, 0x1d6ca4, 0x1d6d7c, 0x1d6da0, 0x1d6e6c, 0x1d6e90, 0x1d6f44, 0x1d6f60, 0x1d6fcc,
    0x1d6fd8, 0x1d7004, 0x1d709c, 0x1d70c0, 0x1d7174, 0x1d7190, 0x1d71f0, 0x1d7228, 0x1d72b4,
    0x1d72ec, 0x1d7378, 0x1d73a4, 0x1d73dc, 0x1d7408, 0x1d7440, 0x1d746c, 0x1d74a4, 0x1d74d0,
    0x1d7508, 0x1d7540, 0x1d75e4, 0x1d7614, 0x1d76b4};

inline void plant_card_manager_cases() {
  for (u32 i = 0; i < guest::SMC_STATES; ++i)
    mem_store32(guest::SMC_JUMP_TABLE + 4 * i, CARD_MANAGER_CASES[i]);
}

// The save's names as the start-up makes them from the directory name "/GAMESAVE" (the formats
// are game data).
inline void plant_card_names() {
  const std::pair<u32, std::string_view> names[] = {
      {guest::SAVE_DIR_NAME, "/GAMESAVE"},
      {guest::SAVE_EMPTY_NAME, "/GAMESAVE/EMPTY"},
      {guest::SAVE_ICON_INFO_NAME, "/GAMESAVE/icon.sys"},
      {guest::SAVE_ICON_NAME, "/GAMESAVE/icon.ico"},
      {guest::SAVE_LIST_PATTERN, "/GAMESAVE/*"}};
  for (const auto& [at, name] : names) {
    mem_write_block(at, name.data(), name.size());
    mem_store8(at + u32(name.size()), 0);
  }
}

}  // namespace game_state_test
