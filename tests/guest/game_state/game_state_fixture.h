// The fixture of the game-state tests: guest memory with named engine variables, data tables of
// items and names, and an engine heap, all planted by the test.
#pragma once
#include <string>

#include "guest/game_state/game_state.h"
#include "guest/system/iop_layout.h"
#include "guest/system/system.h"
#include "guest/tables/tables.h"
#include "tests/guest/game_state/card_manager_cases.h"
#include "tests/support/guest_fixture.h"

namespace game_state_test {

using namespace guest;

constexpr u32 STATE = GAME_STATE;
constexpr u32 PROFILE = PROFILE_RECORD;
constexpr u32 VARS_TABLE = 0x3bb610;      // the named-variable table (count +552, entries +556)
constexpr u32 VAR_VALUES = 0x5f0000;      // where planted variables keep their values
constexpr u32 TABLE_AREA = 0x600000;      // planted data tables
constexpr u32 HEAP = 0x1800000, HEAP_FREE_WORD = 0x17ffff0;
constexpr u32 WORK = 0x700000;            // scratch for the tests' own records

class GameStateTest : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_u32(HEAP_FREE_WORD, 0x100000);
    heap_set_arena(ctx, HEAP, HEAP_FREE_WORD);
    // The IOP command batch as the engine's start-up leaves it, empty: the volume setters queue
    // the sound module's commands there.
    iopcmd_init(ctx, iop_layout::IOPCMD_BASE);
  }

  // A named engine variable `name` (its name string at `name_at`, as the game's data holds it)
  // whose first value is `value`; returns the value's address.
  u32 named_var(u32 name_at, const std::string& name, u32 value) {
    const u32 n = get_u32(VARS_TABLE + 552);
    const u32 entry = VARS_TABLE + 556 + 76 * n, at = VAR_VALUES + 16 * n;
    put_string(name_at, name);
    put_string(entry + 12, name);
    put_u32(entry + 8, at);
    put_u32(at, value);
    put_u32(VARS_TABLE + 552, n + 1);
    return at;
  }

  // A data table of `rows` records of `size` bytes; returns the first record.
  u32 table(u32 category, u32 size, u32 rows) {
    const u32 image = TABLE_AREA + 0x10000 * category, records = image + 0x100;
    put_u32(image + TIMAGE_ROW_COUNT, rows);
    table_register(ctx, s32(category), size, image, records);
    return records;
  }

  // The card manager's game data as the start-up leaves it: the jump table of its states' code,
  // the save's names under "/GAMESAVE", and the manager idle.
  void plant_card_manager() {
    plant_card_manager_cases();
    plant_card_names();
    put_u32(SMC_STATE, SMC_IDLE);
  }
  // The code address of state `i` as planted.
  u32 state_code(u32 i) { return get_u32(SMC_JUMP_TABLE + 4 * i); }

  static u32 entry(u32 i) { return PROFILE + PRF_ENTRIES + PEN_BYTES * i; }
  static u32 slot(u32 i) { return PROFILE + PRF_SLOTS + PSL_BYTES * i; }
};

}  // namespace game_state_test
