#include "tests/guest/startup/level_game_state.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "guest/game_state/game_state.h"
#include "tests/support/level_files.h"

namespace level_game_state {

namespace {

constexpr u32 RETURN_VOID = 0x1247b0;  // the game's shared empty function
// The game-state object's table: the operation the start mode calls once at the game's start (slot
// +8, with no argument) taken as the full reset of the defaults, which is reached only through this
// table (the other such reset sets only the screen mode); which operation fills each slot
// that reset calls is no document's (the shared empty function).
constexpr u32 GAME_STATE_VT = 0x393440, VT_RESET = 8, STATE_RESET_DEFAULTS = 0x152c00;
constexpr u32 RESET_SLOTS[] = {24,  32,  40,  52,  60,  64,  84,  92,  104, 112, 120,
                               128, 136, 144, 152, 160, 168, 176, 184, 192, 200};
// The engine's start-up record: the save block's area size, slot count and slot size, its entry
// name and check words.
constexpr u32 START_RECORD = 0x366cb0, START_AREA = 0, START_SLOTS = 8, START_SLOT_BYTES = 12,
              START_NAME = 16, START_WORD0 = 20, START_WORD1 = 24;
// Our own texts, below the program where nothing of the game lives: the save entry's name and
// the stage name the first start row gives the level's pack by.
constexpr u32 SAVE_ENTRY_NAME = 0x000d4000, STAGE_PACK_NAME = 0x000d4040;
constexpr const char* SAVE_ENTRY = "SAVEDATA";
// The save's names as the start-up formats them (the directory's name and the formats are texts
// of the game's data: our own): the directory, its listing and the data path.
constexpr u32 SAVE_DIR_TEXT = 0x38073c, DIR_FORMAT = 0x3809d0, LIST_FORMAT = 0x380a00;
constexpr const char* SAVE_DIR = "GAMESAVE";
// The card files' time, in seconds from the file clock's epoch.
constexpr s64 CARD_TIME = 1800000000;

}  // namespace

void LevelGameState::more_game_data() {
  LevelMenus::more_game_data();
  using namespace guest;
  put_u32(GAME_STATE_VT + VT_RESET, STATE_RESET_DEFAULTS);
  for (u32 slot : RESET_SLOTS) put_u32(GAME_STATE_VT + slot, RETURN_VOID);
  put_string(SAVE_ENTRY_NAME, SAVE_ENTRY);
  put_string(STAGE_PACK_NAME, "LEVELS/L01.PAK");
  for (auto [at, word] : {std::pair{START_AREA, SAVE_AREA_BYTES}, {START_SLOTS, SAVE_SLOTS},
                          {START_SLOT_BYTES, SAVE_SLOT_BYTES}, {START_NAME, SAVE_ENTRY_NAME},
                          {START_WORD0, SAVE_WORD0}, {START_WORD1, SAVE_WORD1}})
    put_u32(START_RECORD + at, word);
  for (u32 i = 0; i < PROFILE_ENTRIES; ++i) {
    const u32 row = PROFILE_START_ROWS + PSR_BYTES * i;
    put_words(row, {u32(row_entry(i)), i + 1 < PROFILE_ENTRIES ? u32(row_entry(i + 1)) : u32(-1),
                    STAGE_VALUE_BASE + i, i == 0 ? STAGE_PACK_NAME : 0});
    put_u8(row + PSR_ENABLED, i % 2 == 0 ? 1 : 0);
  }
  put_string(SAVE_DIR_TEXT, SAVE_DIR);
  put_string(DIR_FORMAT, "/%s");
  put_string(LIST_FORMAT, "/%s/*");
  put_string(SAVE_PATH_FORMAT, "%s/%s");
  write_card();
}

// The card's folder lies below the directory a machine runs in, and the card's listing carries its
// files' host times (their creation's among them). One card serves every machine of the process,
// in the process's own folder that each machine's directory links to (a sweep's run goes on in one
// of its own, and may set a machine up afresh): a machine then lists the times a fresh machine
// lists. The save is written into it at each set-up, over the same files.
namespace {

std::filesystem::path process_card() {
  const std::filesystem::path card = test::process_scratch() / "card";
  std::error_code ec;
  std::filesystem::create_directories(card, ec);
  return card;
}

}  // namespace

void LevelGameState::write_card() {
  const std::filesystem::path dir = process_card() / "mc0" / SAVE_DIR;
  std::filesystem::create_directories(dir);
  const std::vector<u8> bytes = save_file();
  std::ofstream(dir / SAVE_ENTRY, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // The same modification times whenever it is written.
  const auto when = std::filesystem::file_time_type::clock::now() -
                    std::filesystem::file_time_type::clock::now().time_since_epoch() +
                    std::chrono::seconds(CARD_TIME);
  for (const auto& p : {dir / SAVE_ENTRY, dir, dir.parent_path()})
    std::filesystem::last_write_time(p, when);
  link_card();
}

void LevelGameState::link_card() {
  const std::filesystem::path here = std::filesystem::current_path() / "memcard";
  const std::filesystem::path card = process_card();
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(here, ec)))
    std::filesystem::create_directory_symlink(card, here, ec);
}

void LevelGameState::boot() {
  link_card();
  LevelMenus::boot();
}

void LevelGameState::front_end() {
  link_card();
  LevelMenus::front_end();
}

std::vector<u8> LevelGameState::save_file() const {
  using namespace guest;
  const u32 payload = SAVE_SLOTS * SAVE_SLOT_BYTES;
  std::vector<u8> b(SAVE_HEADER_BYTES + SAVE_AREA_BYTES + payload, 0);
  auto w32 = [&b](u32 at, u32 v) { std::memcpy(&b[at], &v, 4); };
  for (u32 i = 0; i < SAVE_SLOTS; ++i)
    w32(SAVE_HEADER_BYTES + SAVE_AREA_BYTES + SAVE_SLOT_BYTES * i + SIMG_LENGTH, SIMG_DATA);
  w32(SAVE_HEADER_BYTES, SAVED_BITS_A);
  w32(SAVE_HEADER_BYTES + 4, SAVED_BITS_B);
  w32(SAVE_HEADER_BYTES + 8, SAVED_MARK);
  w32(0, SAVE_WORD0);
  w32(4, SAVE_WORD1);
  w32(8, payload);
  // The checksum covers the payload's size of bytes from the area on.
  w32(12, test::save_block_crc(b.data() + SAVE_HEADER_BYTES, payload));
  if (damaged_) b[SAVE_HEADER_BYTES + SAVE_AREA_BYTES + SIMG_DATA] ^= 0x40;
  return b;
}

}  // namespace level_game_state
