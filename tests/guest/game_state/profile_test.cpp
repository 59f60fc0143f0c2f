// The profile record and its life cycle: the accessors' edge cases, a new profile seeded from the
// start table, the choice of the starting stage, an attempt's begin and completion, and the copies.
#include "tests/guest/game_state/game_state_fixture.h"

namespace game_state_test {
namespace profile_test {

constexpr u32 NEW = 0x153a10, SELECT_START = 0x153e80, LAST_COMPLETED = 0x1541a0,
              NEXT_ENABLED = 0x154110, BEGIN = 0x153f10, COMPLETE = 0x153fe0,
              KEEP_BACKUP = 0x154270, RESTORE_BACKUP = 0x1544d0, KEEP_CHECK = 0x154730,
              RESTORE_CHECK = 0x154990, SET_CURRENT = 0x153f00, STARTUP_SLOTS = 0x153dc0;

class Profile : public GameStateTest {
 protected:
  // Start table: row i seeds entry 22 - i (rows in reverse order), next = entry + 1 (22: -1),
  // stage value 100 + entry, name argument 500 + entry; entries 3 and 5 disabled.
  void start_table() {
    for (u32 i = 0; i < PROFILE_ENTRIES; ++i) {
      const u32 row = PROFILE_START_ROWS + PSR_BYTES * i, e = 22 - i;
      put_u32(row + PSR_ENTRY, e);
      put_u32(row + PSR_NEXT, e == 22 ? u32(-1) : e + 1);
      put_u32(row + PSR_STAGE_VALUE, 100 + e);
      put_u32(row + PSR_NAME_ARG, 500 + e);
      put_u8(row + PSR_ENABLED, e == 3 || e == 5 ? 0 : 1);
    }
  }
  void make_new() {
    start_table();
    call<void>(NEW, PROFILE);
  }
};

TEST_F(Profile, AccessorEdges) {
  EXPECT_EQ(call<u32>(0x154230, PROFILE, 1), slot(1));
  EXPECT_EQ(call<u32>(0x154230, PROFILE, 2), 0u);
  EXPECT_EQ(call<u32>(0x154230, PROFILE, -1), 0u);

  const u32 e = entry(4);
  put_u32(e + PEN_ID_COUNT, 10);
  put_u32(e + PEN_IDS + 36, 0xabcd);  // the tenth id
  call<void>(0x1550c0, e, 77);
  EXPECT_EQ(get_u32(e + PEN_ID_COUNT), 10u);
  EXPECT_EQ(get_u32(e + PEN_IDS + 36), 0xabcdu);
  put_u32(e + PEN_ID_COUNT, 9);
  call<void>(0x1550c0, e, 77);
  EXPECT_EQ(get_u32(e + PEN_IDS + 36), 77u);
  EXPECT_EQ(get_u32(e + PEN_ID_COUNT), 10u);

  put_u32(e + PEN_BEST_RESULT, u32(-1));
  call<void>(0x154f70, e);  // +48 is 0: a signed compare replaces -1
  EXPECT_EQ(get_u32(e + PEN_BEST_RESULT), 0u);
  put_u32(e + PEN_BEST_VALUE, 5);
  call<void>(0x154fa0, e, -2);
  EXPECT_EQ(get_u32(e + PEN_BEST_VALUE), 5u);

  put_u8(e + PEN_BONUS_EVER, 1);
  call<void>(0x154f50, e);  // no bonus now: the old mark stays
  EXPECT_EQ(get_u8(e + PEN_BONUS_EVER), 1);

  put_u8(PROFILE + PRF_START_SELECTED, 1);
  put_u32(PROFILE + PRF_CURRENT, 6);
  call<void>(SET_CURRENT, PROFILE, 6);
  EXPECT_EQ(get_u8(PROFILE + PRF_START_SELECTED), 0);
  put_u8(e + PEN_COMPLETED, 0xfe);
  EXPECT_EQ(call<s32>(0x154f30, e), 0xfe);  // bytes zero-extended
}

TEST_F(Profile, NewProfileIsSeededFromTheStartTable) {
  put_u8(PROFILE_FLAGS + 39, 1);
  put_u32(PROFILE_COUNTERS + 36, 9);
  put_u8(PROFILE_LOADED, 1);
  put_u32(entry(7) + PEN_IDS, 0x1234);  // ids are not reset
  make_new();
  EXPECT_EQ(get_u32(PROFILE + PRF_CURRENT), 22u);
  EXPECT_EQ(get_u8(PROFILE_FLAGS + 39), 0);
  EXPECT_EQ(get_u32(PROFILE_COUNTERS + 36), 0u);
  EXPECT_EQ(get_u8(PROFILE_LOADED), 0);
  for (u32 i = 0; i < PROFILE_ENTRIES; ++i) {
    EXPECT_EQ(get_u8(entry(i) + PEN_UNLOCKED), i == 0 ? 1 : 0) << i;
    EXPECT_EQ(get_u8(entry(i) + PEN_ENABLED), i == 3 || i == 5 ? 0 : 1) << i;
    EXPECT_EQ(get_u32(entry(i) + PEN_NEXT), i == 22 ? u32(-1) : i + 1) << i;
    EXPECT_EQ(get_u32(entry(i) + PEN_STAGE_VALUE), 100 + i) << i;
    EXPECT_EQ(get_u32(entry(i) + PEN_NAME_ARG), 500 + i) << i;
    EXPECT_EQ(get_u32(entry(i) + PEN_W52), u32(-1)) << i;
  }
  EXPECT_EQ(get_u32(entry(7) + PEN_IDS), 0x1234u);
  EXPECT_EQ(get_u32(slot(1) + PSL_INDEX), 1u);
  EXPECT_EQ(get_u32(slot(1) + PSL_VALUE), 100u);
  // the backup holds the slots and entry 22 as they now are
  EXPECT_EQ(get_u32(PROFILE + PRF_BACKUP_SLOTS + PSL_BYTES + PSL_VALUE), 100u);
  EXPECT_EQ(get_u32(PROFILE + PRF_BACKUP_ENTRY + PEN_STAGE_VALUE), 122u);
}

TEST_F(Profile, StartEntryAndChains) {
  make_new();
  call<void>(SELECT_START, PROFILE);  // the first enabled row seeds entry 22
  EXPECT_EQ(get_u32(PROFILE + PRF_CURRENT), 22u);
  EXPECT_EQ(get_u8(PROFILE + PRF_START_SELECTED), 1);
  EXPECT_EQ(get_u8(entry(22) + PEN_UNLOCKED), 1);

  EXPECT_EQ(call<s32>(NEXT_ENABLED, PROFILE, 2), 4);  // 3 disabled
  EXPECT_EQ(call<s32>(NEXT_ENABLED, PROFILE, 22), 22);  // next -1: the start
  put_u32(entry(4) + PEN_NEXT, 0);                    // 0 ends a chain
  put_u32(entry(2) + PEN_NEXT, 3);
  put_u32(entry(3) + PEN_NEXT, 0);
  EXPECT_EQ(call<s32>(NEXT_ENABLED, PROFILE, 2), 2);
  put_u32(entry(3) + PEN_NEXT, 5);  // 3 -> 5 -> 3: a loop of disabled entries ends
  put_u32(entry(5) + PEN_NEXT, 3);
  EXPECT_EQ(call<s32>(NEXT_ENABLED, PROFILE, 2), 2);

  EXPECT_EQ(call<s32>(LAST_COMPLETED, PROFILE), 0);
  put_u8(entry(0) + PEN_COMPLETED, 1);
  EXPECT_EQ(call<s32>(LAST_COMPLETED, PROFILE), 0);
  put_u8(entry(9) + PEN_COMPLETED, 1);
  put_u8(entry(4) + PEN_COMPLETED, 1);
  EXPECT_EQ(call<s32>(LAST_COMPLETED, PROFILE), 9);

  // no enabled row: the record stays as it is
  for (u32 i = 0; i < PROFILE_ENTRIES; ++i) put_u8(PROFILE_START_ROWS + PSR_BYTES * i + 16, 0);
  call<void>(SET_CURRENT, PROFILE, 6);
  call<void>(SELECT_START, PROFILE);
  EXPECT_EQ(get_u32(PROFILE + PRF_CURRENT), 6u);
  EXPECT_EQ(get_u8(PROFILE + PRF_START_SELECTED), 0);
}

TEST_F(Profile, AttemptCompletes) {
  make_new();
  call<void>(SET_CURRENT, PROFILE, 1);
  put_u8(entry(1) + PEN_UNLOCKED, 1);
  put_u8(entry(1) + PEN_BONUS, 1);
  put_u32(entry(1) + PEN_I16 + 4, 8);
  call<void>(BEGIN, PROFILE);
  EXPECT_EQ(get_u8(entry(1) + PEN_PLAYED), 1);
  EXPECT_EQ(get_u8(entry(1) + PEN_BONUS), 0);  // cleared at the start
  EXPECT_EQ(get_u32(entry(1) + PEN_I16 + 4), 0u);
  EXPECT_EQ(get_u8(PROFILE + PRF_BACKUP_ENTRY + PEN_PLAYED), 0);  // the state before
  EXPECT_EQ(get_u8(PROFILE + PRF_CHECK_ENTRY + PEN_PLAYED), 1);   // the state at the start

  put_u8(entry(1) + PEN_BONUS, 1);
  put_u32(entry(1) + PEN_RESULT, 40);
  put_u32(GST_W08, 17);
  call<void>(COMPLETE, PROFILE);
  EXPECT_EQ(get_u8(PROFILE + PRF_LAST_COMPLETED), 1);
  EXPECT_EQ(get_u8(entry(1) + PEN_COMPLETED), 1);
  EXPECT_EQ(get_u32(entry(1) + PEN_BEST_VALUE), 17u);
  EXPECT_EQ(get_u32(entry(1) + PEN_BEST_RESULT), 40u);
  EXPECT_EQ(get_u8(entry(1) + PEN_BONUS_EVER), 1);
  EXPECT_EQ(get_u32(GST_BITS_A), 2u);  // bit of the current index
  EXPECT_EQ(get_u8(entry(2) + PEN_UNLOCKED), 1);
  EXPECT_EQ(get_u8(GST_B8F), 1);

  // an entry that is not unlocked only marks the attempt
  call<void>(SET_CURRENT, PROFILE, 6);
  put_u8(GST_B8F, 0);
  call<void>(BEGIN, PROFILE);
  call<void>(COMPLETE, PROFILE);
  EXPECT_EQ(get_u8(PROFILE + PRF_LAST_COMPLETED), 1);
  EXPECT_EQ(get_u8(entry(6) + PEN_COMPLETED), 0);
  EXPECT_EQ(get_u8(entry(7) + PEN_UNLOCKED), 0);
  EXPECT_EQ(get_u8(GST_B8F), 0);
}

TEST_F(Profile, CopiesGoToTheEntryCurrentAtTheRestore) {
  make_new();
  call<void>(SET_CURRENT, PROFILE, 2);
  put_u32(slot(0) + PSL_COUNT12, 1);
  put_u32(slot(0) + PSL_IDS12, 41);
  put_f32(slot(1) + PSL_FLOAT, 2.5f);
  put_u32(entry(2) + PEN_RESULT, 11);
  put_u8(entry(2) + 118, 0x5a);
  call<void>(KEEP_CHECK, PROFILE);
  put_u32(entry(2) + PEN_RESULT, 12);
  call<void>(KEEP_CHECK, PROFILE);  // taken twice: the later state
  put_u32(slot(0) + PSL_COUNT12, 0);
  put_f32(slot(1) + PSL_FLOAT, 0.0f);

  call<void>(SET_CURRENT, PROFILE, 9);
  put_u8(entry(9) + 118, 0x77);
  call<void>(RESTORE_CHECK, PROFILE);
  EXPECT_EQ(get_u32(slot(0) + PSL_COUNT12), 1u);
  EXPECT_EQ(get_u32(slot(0) + PSL_IDS12), 41u);
  EXPECT_EQ(get_f32(slot(1) + PSL_FLOAT), 2.5f);
  EXPECT_EQ(get_u32(entry(9) + PEN_RESULT), 12u);
  EXPECT_EQ(get_u32(entry(9) + PEN_STAGE_VALUE), 102u);
  EXPECT_EQ(get_u8(entry(9) + 118), 0x77);  // bytes +118 and +119 are not copied

  call<void>(KEEP_BACKUP, PROFILE);
  put_u32(entry(9) + PEN_RESULT, 0);
  call<void>(RESTORE_BACKUP, PROFILE);
  EXPECT_EQ(get_u32(entry(9) + PEN_RESULT), 12u);
}

TEST_F(Profile, StartupSlotsHandOutStartItems) {
  const u32 r12 = table(ITEM_CAT12, 188, 3);
  for (u32 i = 0; i < 3; ++i) {
    put_u32(r12 + 188 * i + ITEM_ID, 10 + i);
    put_u32(r12 + 188 * i + ITEM12_CHAIN, u32(-1));
    put_u32(r12 + 188 * i + ITEM_OWNER, i == 2 ? 1 : 0);
    put_u32(r12 + 188 * i + ITEM12_START, i == 1 ? 0 : 1);
  }
  table(ITEM_CAT13, 200, 0);
  make_new();
  call<void>(STARTUP_SLOTS, PROFILE);
  EXPECT_EQ(get_u32(slot(0) + PSL_COUNT12), 1u);
  EXPECT_EQ(get_u32(slot(0) + PSL_IDS12), 10u);
  EXPECT_EQ(get_u32(slot(1) + PSL_COUNT12), 1u);
  EXPECT_EQ(get_u32(slot(1) + PSL_IDS12), 12u);
  EXPECT_EQ(get_u32(slot(0) + PSL_VALUE), 25u);
  EXPECT_EQ(get_u32(slot(1) + PSL_VALUE), 15u);
  EXPECT_EQ(get_u32(PROFILE + PRF_BACKUP_SLOTS + PSL_VALUE), 25u);
}

}  // namespace profile_test
}  // namespace game_state_test
