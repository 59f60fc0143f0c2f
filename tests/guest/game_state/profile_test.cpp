// The profile record and its life cycle: the accessors' edge cases, a new profile seeded from the
// start table, the choice of the starting stage, an attempt's begin and completion, and the copies.
#include <string>
#include <vector>

#include "runtime/host/diag.h"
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
  // The GameState block, the record and the module's flags and counters after it, as bytes.
  static constexpr u32 SPAN_FROM = GST_BLOCK, SPAN_TO = PROFILE_COUNTERS + 4 * PROFILE_COUNTER_COUNT;
  std::vector<u8> span() {
    std::vector<u8> out;
    for (u32 a = SPAN_FROM; a < SPAN_TO; ++a) out.push_back(u8(get_u8(a)));
    return out;
  }
  // The addresses (the first few) whose bytes differ between two spans; empty when none does.
  static std::string changes(const std::vector<u8>& a, const std::vector<u8>& b) {
    std::string out;
    for (size_t i = 0, n = 0; i < a.size() && n < 4; ++i)
      if (a[i] != b[i]) {
        char text[32];
        snprintf(text, sizeof text, "%08x ", unsigned(SPAN_FROM + i));
        out += text;
        ++n;
      }
    return out;
  }
  // Runs `f` with its standard error captured; the text written.
  template <typename F>
  std::string said(F f) {
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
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

// A current stage that names none of the 23 entries (a record's word) has no attempt and no
// copies: the begin, the completion, the keeps and the restores touch nothing of the GameState
// block, the record or the module's words but the attempt's completed mark, one line each. They
// wrote into player 1's slot (23) and into the GameState block before the record (-1,
// 0x7fffffff).
TEST_F(Profile, ACurrentStageThatNamesNoEntryHasNoAttemptAndNoCopies) {
  make_new();
  put_u8(entry(0) + PEN_BONUS, 1);
  const struct {
    u32 routine;
    const char* name;
  } routines[] = {{BEGIN, "begin"},         {COMPLETE, "complete"},
                  {KEEP_BACKUP, "keep backup"}, {RESTORE_BACKUP, "restore backup"},
                  {KEEP_CHECK, "keep checkpoint"}, {RESTORE_CHECK, "restore checkpoint"}};
  for (u32 current : {23u, 24u, u32(-1), 0x7fffffffu, 0x80000000u}) {
    for (const auto& r : routines) {
      SCOPED_TRACE(testing::Message() << r.name << " at " << s32(current));
      put_u32(PROFILE + PRF_CURRENT, current);
      put_u8(PROFILE + PRF_LAST_COMPLETED, 0x5a);
      // The copies and the slots differ, so that a copy in either direction would show.
      for (u32 o = PRF_SLOTS; o < PRF_START_SELECTED; o += 4) put_u32(PROFILE + o, 0x1000 + o);
      std::vector<u8> before = span();
      const std::string err = said([&] { call<void>(r.routine, PROFILE); });
      EXPECT_NE(err.find("[profile] stage " + std::to_string(s32(current)) + " names none"),
                std::string::npos)
          << err;
      std::vector<u8> after = span();
      const u32 mark = PROFILE + PRF_LAST_COMPLETED - SPAN_FROM;
      const u8 expected_mark = r.routine == BEGIN ? 0 : r.routine == COMPLETE ? 1 : 0x5a;
      EXPECT_EQ(after[mark], expected_mark);
      before[mark] = after[mark] = 0;
      EXPECT_EQ(changes(before, after), "");
    }
  }
}

// The indices of the next-stage chain and its start come from the record (the start table seeds
// them): a chain that reaches an index past the entries ends there, and the completion unlocks no
// byte past them (a next of 23 was player 1's slot, 24 inside it); a start that names no entry
// has no next stage.
TEST_F(Profile, ANextStageChainEndsAtAnIndexThatNamesNoEntry) {
  for (u32 next : {23u, 24u, 0x7fffffffu, u32(-2)}) {
    SCOPED_TRACE(s32(next));
    make_new();
    put_u32(entry(2) + PEN_NEXT, 3);  // 3 is disabled: the walk goes on to its next
    put_u32(entry(3) + PEN_NEXT, next);
    EXPECT_EQ(call<s32>(NEXT_ENABLED, PROFILE, 2), 2);
    call<void>(SET_CURRENT, PROFILE, 2);
    put_u8(entry(2) + PEN_UNLOCKED, 1);
    for (u32 o = PRF_SLOTS; o < PRF_START_SELECTED; o += 4) put_u32(PROFILE + o, 0x01010101);
    const std::vector<u8> slots_before = span();
    call<void>(COMPLETE, PROFILE);
    EXPECT_EQ(get_u8(entry(2) + PEN_COMPLETED), 1);
    const std::vector<u8> slots_after = span();
    for (u32 o = PRF_SLOTS; o < PRF_START_SELECTED; ++o)
      EXPECT_EQ(slots_after[PROFILE + o - SPAN_FROM], slots_before[PROFILE + o - SPAN_FROM]) << o;
  }
  make_new();
  for (s32 start : {23, -1, 0x7fffffff}) EXPECT_EQ(call<s32>(NEXT_ENABLED, PROFILE, start), -1);
}

// Indices that name no entry reach no record: the current stage set to one is kept (a menu's own
// number), a start row naming one seeds nothing and is passed over by the choice of the start.
TEST_F(Profile, StageIndicesFromMenusAndTheStartTableNameEntriesOnly) {
  make_new();
  call<void>(SET_CURRENT, PROFILE, 6);
  put_u8(PROFILE + PRF_START_SELECTED, 1);
  for (s32 index : {23, -1, 0x7fffffff}) {
    SCOPED_TRACE(index);
    const std::vector<u8> before = span();
    const std::string err = said([&] { call<void>(SET_CURRENT, PROFILE, index); });
    EXPECT_NE(err.find("names none"), std::string::npos) << err;
    EXPECT_EQ(changes(before, span()), "");
  }
  // Rows 0 and 1 seed entries 22 and 21 (the table in reverse); row 0 names 23 instead, and row
  // 1, the first enabled row after it, is chosen as the start.
  for (s32 named : {23, 40, -1, 0x7fffffff}) {
    SCOPED_TRACE(named);
    start_table();
    put_u32(PROFILE_START_ROWS + PSR_ENTRY, u32(named));
    for (u32 a = SPAN_FROM; a < SPAN_TO; a += 4) put_u32(a, 0x77777777);
    call<void>(NEW, PROFILE);
    // Where such a row's fields would land: player 1's ids (23), the GameState block's unused
    // words before the record (-1, 0x7fffffff), the checkpoint's slots (40).
    for (u32 at : {slot(0) + PSL_IDS13, slot(0) + PSL_IDS13 + 100, PROFILE - 124, PROFILE - 120,
                   PROFILE + PRF_ENTRIES + PEN_BYTES * 40})
      EXPECT_EQ(get_u32(at), 0x77777777u) << std::hex << at;
    EXPECT_EQ(get_u32(entry(22) + PEN_NEXT), u32(-1));  // reset, not seeded
    EXPECT_EQ(get_u32(entry(21) + PEN_STAGE_VALUE), 121u);
    call<void>(SELECT_START, PROFILE);
    EXPECT_EQ(get_u32(PROFILE + PRF_CURRENT), 21u);
    EXPECT_EQ(get_u8(PROFILE + PRF_START_SELECTED), 1);
    EXPECT_EQ(get_u8(entry(21) + PEN_UNLOCKED), 1);
  }
}

// The per-player pairs of an entry take player 0 or 1 (a player object's own number), the
// module's flags 0 to 39 and counters 0 to 9, the collected ids a count of 0 to 10: any other
// index is none, reads 0 and writes nothing of the record or the module's words (player 2 wrote
// the pair after, -1 the word before; a flag or counter of -1, 40 or 10 the words around them).
TEST_F(Profile, PlayerFlagCounterAndIdIndicesAreHeldToTheirPairsAndTables) {
  make_new();
  const u32 e = entry(5);
  for (u32 o = 0; o < PEN_BYTES; o += 4) put_u32(e + o, 0x3f800000 + o);  // floats 1.0 and up
  for (u32 i = 0; i < PROFILE_FLAG_COUNT; ++i) put_u8(PROFILE_FLAGS + i, u8(i + 1));
  for (u32 i = 0; i < PROFILE_COUNTER_COUNT; ++i) put_u32(PROFILE_COUNTERS + 4 * i, 100 + i);
  put_f32(WORK, 9.5f);
  const std::vector<u8> before = span();
  for (s32 index : {2, 3, -1, 0x7fffffff, s32(0x80000000)}) {
    SCOPED_TRACE(index);
    const u32 x = u32(index);
    call<void>(0x154ff0, e, x, 7u);     // set the counter
    call<void>(0x155000, e, x);         // count one more
    call<void>(0x1550b0, e, x, 7u);     // set the word
    call<void>(0x155050, e, x, 2.0f);   // set the sum
    call<void>(0x155030, e, x, 2.0f);   // add to the sum
    call<void>(0x155070, e, x, WORK);   // set the float
    EXPECT_EQ(call<u32>(0x155020, e, x), 0u);
    EXPECT_EQ(call<f32>(0x155060, e, x), 0.0f);
    put_u32(WORK + 16, 0xabcd);
    call<void>(0x155090, e, x, WORK + 16);
    EXPECT_EQ(get_u32(WORK + 16), 0u);
  }
  for (s32 index : {40, 41, -1, 0x7fffffff, s32(0x80000000)}) {
    call<void>(0x153b50, u32(index), 9u);  // a flag
    EXPECT_EQ(call<u32>(0x153b70, u32(index)), 0u);
  }
  for (s32 index : {10, 11, -1, 0x7fffffff, s32(0x80000000)}) {
    call<void>(0x153b90, u32(index), 9u);  // a counter
    EXPECT_EQ(call<u32>(0x153bb0, u32(index)), 0u);
  }
  EXPECT_EQ(changes(before, span()), "");
  // A count of collected ids past ten (below 0 too) takes no id, with one line.
  for (u32 count : {11u, u32(-1), 0x80000000u}) {
    put_u32(e + PEN_ID_COUNT, count);
    const std::vector<u8> held = span();
    const std::string err = said([&] { call<void>(0x1550c0, e, 77u); });
    EXPECT_NE(err.find("collected ids"), std::string::npos) << err;
    EXPECT_EQ(changes(held, span()), "") << s32(count);
  }
  // Sound indices still reach their fields.
  call<void>(0x155000, e, 1u);
  EXPECT_EQ(get_u32(e + PEN_I16 + 4), 0x3f800000u + PEN_I16 + 4 + 1);
  call<void>(0x153b50, 39u, 0u);
  EXPECT_EQ(call<u32>(0x153b70, 39u), 0u);
  EXPECT_EQ(call<u32>(0x153bb0, 9u), 109u);
}

}  // namespace profile_test
}  // namespace game_state_test
