// Every guest entry of the game-state library is in the function table and does its own work
// when reached through ps2_call.
#include <fstream>
#include <functional>
#include <iterator>

#include "guest/platform/iop_clients.h"
#include "tests/guest/game_state/game_state_fixture.h"
#include "tests/support/iop_world.h"

namespace game_state_test {
namespace registration_test {

constexpr u32 R = WORK;  // a record the field accessors work on
// Picks both how much of the value must survive and how it travels: W8 keeps the low byte, and F32
// passes and returns a float instead of a word.
enum Width { W32, W8, F32 };

using Registration = GameStateTest;

// Setter and getter pairs: the setter's value lands at the address and the getter returns it.
// Entries of 0 have no counterpart; a0 is the record (GameState: the object).
struct Accessor {
  // A 0 in set or get skips that half of the check. The address is absolute in STATE_ACCESSORS and
  // an offset from the record in FIELD_ACCESSORS, since the check adds the record to it.
  u32 set, get, address;
  Width width;
};
// These rows run with a record of 0, so the address stands for itself and the routine must find
// the field without help from its first argument.
const Accessor STATE_ACCESSORS[] = {
    {0x153070, 0x153060, GST_B8E, W8},  {0x153090, 0x1530b0, GST_W00, W32},
    {0x1530c0, 0x1530e0, GST_W04, W32}, {0x153100, 0x1530f0, GST_W08, W32},
    {0x153120, 0x153110, GST_W0C, W32}, {0x153250, 0x153260, GST_W58, W32},
    {0x153280, 0x153270, GST_W84, W32}, {0x1532a0, 0x153290, GST_W88, W32},
    {0x1532b0, 0x1532c0, GST_B8F, W8},  {0x153460, 0x153470, GST_F68, F32},
    {0x153480, 0x153490, GST_F6C, F32}, {0x1534a0, 0x1534b0, GST_F70, F32},
    {0x1534e0, 0x1534f0, GST_W74, W32}, {0x153500, 0x153510, GST_W78, W32},
    {0x153540, 0x153550, GST_W7C, W32}, {0x153560, 0x1535b0, GST_W80, W32},
    {0x153570, 0x153580, GST_B90, W8},  {0x153590, 0x1535a0, GST_B91, W8},
    {0x1533f0, 0x153400, GST_W60, W32}, {0x1534c0, 0x1534d0, GST_B8C, W8},
    {0x153520, 0x153530, GST_B8D, W8},  {0x153410, 0x153450, GST_F64, F32},
    {0, 0x1533e0, GST_W5C, W32}};
// Field accessors on a record (entries, slots and the shared one-word bodies).
const Accessor FIELD_ACCESSORS[] = {
    {0x154e60, 0x1540f0, 0, W32},   {0x249f20, 0x154e70, 0, W32},   {0x154e80, 0x154e90, 4, W32},
    {0x154ec0, 0x154ed0, 8, W32},   {0x1c3490, 0x1c46d0, 8, W32},   {0x1ea0e0, 0x274100, 8, W32},
    {0, 0x2dc2e0, 8, W32},          {0, 0x2e5820, 8, W32},          {0x154fc0, 0x154fd0, 12, W32},
    {0x188900, 0x1888f0, 12, W32},  {0x1c3480, 0x199500, 12, W32},  {0x2e58b0, 0x199510, 12, W32},
    {0, 0x1999d0, 12, W32},         {0, 0x19a1b0, 12, W32},         {0, 0x1c46e0, 12, W32},
    {0, 0x23d1a0, 12, W32},         {0, 0x2dbf80, 12, W32},         {0, 0x2e58c0, 12, W32},
    {0x154f90, 0, 48, W32},         {0x1e5c00, 0, 48, W32},         {0x154fe0, 0, 56, W32},
    {0x154ee0, 0x154ef0, 108, W8},  {0x154f00, 0x154f10, 109, W8},  {0x154e40, 0x154e50, 110, W8},
    {0x154f40, 0, 111, W8},         {0x154f20, 0x154f30, 116, W8},  {0, 0x292a10, 116, W8},
    {0x155800, 0x155810, 412, W32}, {0, 0x155510, 208, W32},        {0, 0x1557e0, 4, W32}};

// The rows run in array order on one guest memory, and many check what an earlier row left. For
// example 0x153130 stores 9 at index 1 of a pair, 0x153160 reads the 9 back, and 0x1531a0 finds
// index 1 from the 9. A row moved, removed or put in between can break the ones after it.
TEST_F(Registration, EveryEntryIsReachedThroughPs2Call) {
  // Takes one row through its setter, then memory, then its getter. Looking at memory in between
  // matters: a setter and getter that agreed on the same wrong address would otherwise pass as a
  // pair.
  auto check_accessor = [&](const Accessor& a, u32 record, u32 value) {
    const u32 at = a.address + record;
    // A row without a setter has its value poked straight into memory, so that its getter still
    // has a fresh value to find.
    if (a.set != 0) {
      // The float rows need their own call because the argument's C++ type decides how it is
      // passed. A word such as 0xfffffff5 (-11) converts as unsigned and rounds to 4294967296.0,
      // and the expected value goes through the same conversion.
      if (a.width == F32)
        call<void>(a.set, record, f32(value));
      else
        call<void>(a.set, record, value);
    } else if (a.width == F32) {
      put_f32(at, f32(value));
    } else if (a.width == W8) {
      put_u8(at, u8(value));
    } else {
      put_u32(at, value);
    }
    switch (a.width) {
      case W32: EXPECT_EQ(get_u32(at), value) << std::hex << a.set; break;
      case W8: EXPECT_EQ(get_u8(at), value & 0xff) << std::hex << a.set; break;
      case F32: EXPECT_EQ(get_f32(at), f32(value)) << std::hex << a.set; break;
    }
    // Setter-only rows are finished once memory has been compared.
    if (a.get == 0) return;
    // Byte getters must return the byte zero-extended: for 0xfffffffe the field holds 0xfe and the
    // getter has to give 0xfe, not the whole word.
    if (a.width == F32)
      EXPECT_EQ(call<f32>(a.get, record), f32(value)) << std::hex << a.get;
    else
      EXPECT_EQ(call<u32>(a.get, record), a.width == W8 ? value & 0xff : value) << std::hex << a.get;
  };
  // Raised before each use, so no two rows share a number: the first state row gets -2, the next
  // -3. A word left by an earlier row at the same offset, as happens often at 8 and 12, therefore
  // cannot pass for the new one.
  u32 value = 1;
  // negative values: the bounded setters take them too
  for (const Accessor& a : STATE_ACCESSORS) check_accessor(a, 0, u32(-s32(++value)));
  // The count goes on from the 23 state rows, so the first field row gets 0x100 + 25 = 0x119.
  // Being above 0xff, these values also show that the byte setters store the low byte alone, here
  // 0x19 and up.
  for (const Accessor& a : FIELD_ACCESSORS) check_accessor(a, R, 0x100 + ++value);

  // The address is held apart from the check so that the loop can look it up in the function table
  // and name it in a failure; the check repeats it in its own call.
  struct Entry {
    u32 address;
    std::function<void()> check;
  };
  // Entry 3 is chosen together with the 0x153f00 row, which makes 3 the current index: the
  // 0x154200 and 0x153b40 rows then expect the current entry to be e. Later rows move the index
  // on, to 22 by 0x153a10 and to 5 by 0x153e80.
  const u32 e = entry(3), s = slot(1);
  const Entry entries[] = {
      {0x153080, [&] { EXPECT_EQ(call<s32>(0x153080), 2); }},
      {0x17aa70, [&] { EXPECT_EQ(call<s32>(0x17aa70), 2); }},
      {0x153130, [&] { call<void>(0x153130, STATE, 1, 9); EXPECT_EQ(get_u32(GST_PAIR10 + 4), 9u); }},
      {0x153160, [&] { EXPECT_EQ(call<s32>(0x153160, STATE, 1), 9); }},
      {0x1531a0, [&] { EXPECT_EQ(call<s32>(0x1531a0, STATE, 9), 1); }},
      {0x1531f0, [&] { put_u32(GST_FLAGS, 6); EXPECT_EQ(call<u32>(0x1531f0, STATE, 2), 1u); }},
      {0x153210, [&] { call<void>(0x153210, STATE, 2, 0); EXPECT_EQ(get_u32(GST_FLAGS), 4u); }},
      {0x1532d0, [&] { EXPECT_EQ(call<u32>(0x1532d0), 0u); }},
      {0x153340, [&] { call<void>(0x153340, STATE, 1); EXPECT_EQ(get_u32(GST_W5C), 1u); }},
      {0x1535c0, [&] { EXPECT_EQ(call<u32>(0x1535c0, STATE), PROFILE); }},
      {0x1535e0, [&] {
         // Poked directly because the setter's row comes next. That row passes 0x103 and expects
         // 3, so the field keeps one byte of the argument.
         put_u8(GST_FLAG_BYTE, 5);
         EXPECT_EQ(call<u32>(0x1535e0, STATE), 5u);
       }},
      {0x1535f0, [&] { call<void>(0x1535f0, STATE, 0x103); EXPECT_EQ(get_u8(GST_FLAG_BYTE), 3); }},
      {0x153600, [&] { call<void>(0x153600, 0); EXPECT_EQ(reg_u32(ctx, R_A0), GST_FLAG_BYTE); }},
      {0x153620, [&] { call<void>(0x153620, 0); EXPECT_EQ(reg_u32(ctx, R_A0), GST_FLAG_BYTE); }},
      {0x153610, [&] { EXPECT_EQ(call<u32>(0x153610, 0), 1u); }},
      {0x153630, [&] { call<void>(0x153630, STATE, 4); EXPECT_EQ(get_u32(GST_BITS_A), 16u); }},
      {0x153650, [&] { EXPECT_EQ(call<u32>(0x153650, STATE, 4), 1u); }},
      {0x153670, [&] { EXPECT_EQ(call<u32>(0x153670, STATE), 1u); }},
      {0x1536b0, [&] {
         // The word at STATE is taken as a pointer to a table of routines. The test builds such a
         // table in scratch memory, with a host handler behind its GST_OP_COUNT word, so the
         // result depends on a call made through the table.
         put_u32(STATE, R + 0x400);
         put_u32(R + 0x400 + GST_OP_COUNT, R + 0x800);
         // The handler answers in V0, the MIPS return register, as a guest routine would.
         on_call(R + 0x800, [](GuestContext& c) { reg_set_u32(c, R_V0, 16); });
         EXPECT_EQ(call<u32>(0x1536b0, STATE), 1u);
       }},
      {0x1536e0, [&] { call<void>(0x1536e0, STATE, 33); EXPECT_EQ(get_u32(GST_BITS_B), 2u); }},
      {0x153700, [&] { EXPECT_EQ(call<u32>(0x153700, STATE, 1), 1u); }},
      {0x153720, [&] { EXPECT_EQ(call<u32>(0x153720, STATE), 1u); }},
      {0x153760, [&] { call<void>(0x153760, STATE); EXPECT_EQ(get_u32(GST_MARK), 1u); }},
      {0x153770, [&] { EXPECT_EQ(call<u32>(0x153770, STATE), 1u); }},
      // profile record
      {0x153f00, [&] { call<void>(0x153f00, PROFILE, 3); EXPECT_EQ(get_u32(PROFILE), 3u); }},
      {0x154200, [&] { EXPECT_EQ(call<u32>(0x154200, PROFILE), e); }},
      {0x153b40, [&] { EXPECT_EQ(call<u32>(0x153b40, PROFILE), e); }},
      {0x154220, [&] { EXPECT_EQ(call<u32>(0x154220, PROFILE, 3), e); }},
      {0x154230, [&] { EXPECT_EQ(call<u32>(0x154230, PROFILE, 1), s); }},
      {0x1540e0, [&] { EXPECT_EQ(call<u32>(0x1540e0), 23u); }},
      {0x153ef0, [&] { put_u8(PROFILE + PRF_START_SELECTED, 7); EXPECT_EQ(call<u32>(0x153ef0, PROFILE), 7u); }},
      {0x153b30, [&] { call<void>(0x153b30, PROFILE, 1); EXPECT_EQ(get_u8(PROFILE + PRF_B165D), 1); }},
      {0x153b50, [&] { call<void>(0x153b50, 39, 1); EXPECT_EQ(get_u8(PROFILE_FLAGS + 39), 1); }},
      {0x153b70, [&] { EXPECT_EQ(call<u32>(0x153b70, 39), 1u); }},
      {0x153b90, [&] { call<void>(0x153b90, 9, 77); EXPECT_EQ(get_u32(PROFILE_COUNTERS + 36), 77u); }},
      {0x153bb0, [&] { EXPECT_EQ(call<u32>(0x153bb0, 9), 77u); }},
      {0x153c10, [&] { put_u8(PROFILE_LOADED, 1); call<void>(0x153c10); EXPECT_EQ(get_u8(PROFILE_LOADED), 0); }},
      {0x154ea0, [&] {
         // The format lives in guest memory, so the test supplies its own: "st%d" with the name
         // argument 12 must give "st12".
         put_string(PROFILE_NAME_FORMAT, "st%d");
         put_u32(e + PEN_NAME_ARG, 12);
         call<void>(0x154ea0, e, R + 0x500);
         EXPECT_EQ(get_string(R + 0x500), "st12");
       }},
      {0x154ff0, [&] { call<void>(0x154ff0, e, 1, 5); EXPECT_EQ(get_u32(e + PEN_I16 + 4), 5u); }},
      {0x155000, [&] { call<void>(0x155000, e, 1); EXPECT_EQ(get_u32(e + PEN_I16 + 4), 6u); }},
      {0x155020, [&] { EXPECT_EQ(call<u32>(0x155020, e, 1), 6u); }},
      {0x1550b0, [&] { call<void>(0x1550b0, e, 1, 8); EXPECT_EQ(get_u32(e + PEN_I24 + 4), 8u); }},
      {0x155050, [&] { call<void>(0x155050, e, 1, 1.5f); EXPECT_EQ(get_f32(e + PEN_F32 + 4), 1.5f); }},
      {0x155030, [&] { call<void>(0x155030, e, 1, 0.25f); EXPECT_EQ(get_f32(e + PEN_F32 + 4), 1.75f); }},
      {0x155060, [&] { EXPECT_EQ(call<f32>(0x155060, e, 1), 1.75f); }},
      {0x155070, [&] { put_f32(R + 0x600, 3.5f); call<void>(0x155070, e, 0, R + 0x600); EXPECT_EQ(get_f32(e + PEN_F40), 3.5f); }},
      {0x155090, [&] { call<void>(0x155090, e, 0, R + 0x604); EXPECT_EQ(get_f32(R + 0x604), 3.5f); }},
      {0x1550c0, [&] { call<void>(0x1550c0, e, 44); EXPECT_EQ(get_u32(e + PEN_IDS), 44u); }},
      {0x154f50, [&] { put_u8(e + PEN_BONUS, 1); call<void>(0x154f50, e); EXPECT_EQ(get_u8(e + PEN_BONUS_EVER), 1); }},
      {0x154f70, [&] { put_u32(e + PEN_RESULT, 9); call<void>(0x154f70, e); EXPECT_EQ(get_u32(e + PEN_BEST_RESULT), 9u); }},
      {0x154fa0, [&] { call<void>(0x154fa0, e, 4); EXPECT_EQ(get_u32(e + PEN_BEST_VALUE), 4u); }},
      {0x1557d0, [&] { put_u32(s + PSL_COUNT13, 3); call<void>(0x1557d0, s); EXPECT_EQ(get_u32(s + PSL_COUNT13), 0u); }},
      {0x1557f0, [&] { EXPECT_EQ(call<u32>(0x1557f0, s, 2), s + PSL_IDS13 + 8); }},
      {0x155500, [&] { put_u32(s + PSL_COUNT12, 3); call<void>(0x155500, s); EXPECT_EQ(get_u32(s + PSL_COUNT12), 0u); }},
      {0x155520, [&] { EXPECT_EQ(call<u32>(0x155520, s, 2), s + PSL_IDS12 + 8); }},
      // life cycle
      {0x153bd0, [&] { call<void>(0x153bd0, 0); EXPECT_EQ(get_u32(PROFILE_COUNTERS + 36), 0u); }},
      {0x154bf0, [&] { call<void>(0x154bf0, e); EXPECT_EQ(get_u32(e + PEN_W52), u32(-1)); }},
      {0x1550f0, [&] { call<void>(0x1550f0, s, 1); EXPECT_EQ(get_u32(s + PSL_VALUE), 100u); }},
      {0x153a10, [&] { call<void>(0x153a10, PROFILE); EXPECT_EQ(get_u32(PROFILE), 22u); }},
      {0x154270, [&] { put_u32(slot(0) + PSL_VALUE, 61); call<void>(0x154270, PROFILE); EXPECT_EQ(get_u32(PROFILE + PRF_BACKUP_SLOTS + PSL_VALUE), 61u); }},
      {0x154730, [&] { call<void>(0x154730, PROFILE); EXPECT_EQ(get_u32(PROFILE + PRF_CHECK_SLOTS + PSL_VALUE), 61u); }},
      {0x1544d0, [&] { put_u32(slot(0) + PSL_VALUE, 0); call<void>(0x1544d0, PROFILE); EXPECT_EQ(get_u32(slot(0) + PSL_VALUE), 61u); }},
      {0x154990, [&] { put_u32(slot(0) + PSL_VALUE, 0); call<void>(0x154990, PROFILE); EXPECT_EQ(get_u32(slot(0) + PSL_VALUE), 61u); }},
      {0x153e80, [&] { put_u8(PROFILE_START_ROWS + 16, 1); put_u32(PROFILE_START_ROWS, 5); call<void>(0x153e80, PROFILE); EXPECT_EQ(get_u32(PROFILE), 5u); }},
      {0x1541a0, [&] { put_u8(entry(4) + PEN_COMPLETED, 1); EXPECT_EQ(call<s32>(0x1541a0, PROFILE), 4); }},
      {0x154110, [&] { put_u32(entry(5) + PEN_NEXT, 6); put_u8(entry(6) + PEN_ENABLED, 1); EXPECT_EQ(call<s32>(0x154110, PROFILE, 5), 6); }},
      {0x154100, [&] { EXPECT_EQ(call<s32>(0x154100, PROFILE), 6); }},
      {0x153f10, [&] { call<void>(0x153f10, PROFILE); EXPECT_EQ(get_u8(entry(5) + PEN_PLAYED), 1); }},
      {0x153fe0, [&] { call<void>(0x153fe0, PROFILE); EXPECT_EQ(get_u8(PROFILE + PRF_LAST_COMPLETED), 1); }},
      // item lists: ids 20 -> 21 in category 12, 30 in category 13, both owned by slot 1
      {0x155390, [&] {
         // Later rows depend on where these tables lie: looking up id 21 must return the second
         // category 12 row, 188 bytes past the base, and id 30 the first row of category 13.
         const u32 r12 = table(ITEM_CAT12, 188, 2), r13 = table(ITEM_CAT13, 200, 1);
         // The first word of a row is its id. Item 20 chains to 21, and the -1 in the row of 21
         // ends the chain.
         put_words(r12, {20}), put_u32(r12 + ITEM12_CHAIN, 21), put_u32(r12 + ITEM_OWNER, 1);
         // Marks 20 as a start item, which the 0x155300 row needs: after it the first id of the
         // slot is 20, where this row leaves 21.
         put_u32(r12 + ITEM12_START, 1);
         put_words(r12 + 188, {21}), put_u32(r12 + 188 + ITEM12_CHAIN, u32(-1));
         put_words(r13, {30}), put_u32(r13 + ITEM13_CHAIN, u32(-1)), put_u32(r13 + ITEM13_GROUP, u32(-1));
         put_u32(r13 + ITEM_OWNER, 1), put_u32(r13 + ITEM13_START, 1);
         // Resets the slot first, so that 21 lands in the first place of the list and not behind
         // ids from earlier rows.
         call<void>(0x1550f0, s, 1);
         call<void>(0x155390, s, 21);
         EXPECT_EQ(get_u32(s + PSL_IDS12), 21u);
       }},
      {0x1554c0, [&] { EXPECT_EQ(call<u32>(0x1554c0, s, 21), 1u); }},
      {0x155820, [&] { put_u32(R + 0x700, 21); EXPECT_EQ(call<u32>(0x155820, R + 0x700), TABLE_AREA + 0xc0100 + 188); }},
      {0x155300, [&] { call<void>(0x155300, s); EXPECT_EQ(get_u32(s + PSL_IDS12), 20u); }},
      {0x1555c0, [&] { call<void>(0x1555c0, s, 30); EXPECT_EQ(get_u32(s + PSL_IDS13), 30u); }},
      {0x155790, [&] { EXPECT_EQ(call<u32>(0x155790, s, 30), 1u); }},
      {0x155830, [&] { put_u32(R + 0x700, 30); EXPECT_EQ(call<u32>(0x155830, R + 0x700), TABLE_AREA + 0xd0100); }},
      {0x155720, [&] { call<void>(0x155720, s, 30); EXPECT_EQ(get_u32(s + PSL_COUNT13), 0u); }},
      {0x155530, [&] { call<void>(0x155530, s); EXPECT_EQ(get_u32(s + PSL_COUNT13), 1u); }},
      {0x153dc0, [&] { call<void>(0x153dc0, PROFILE); EXPECT_EQ(get_u32(s + PSL_VALUE), 15u); }},
  };
  for (const Entry& k : entries) {
    SCOPED_TRACE(::testing::Message() << std::hex << k.address);
    // An expectation, not an assertion: the check still runs after a failure here, because later
    // rows need what it leaves in memory.
    EXPECT_TRUE(guest_function_exists(k.address));
    k.check();
  }
}

// The save block, its streams, the profile's save data and the game-state save hooks.
TEST_F(Registration, SaveEntriesAreReachedThroughPs2Call) {
  put_u32(0x399a64, 0x100000);  // the heap's free bytes and top
  put_u32(0x399a6c, 0x1f00000);
  // Both categories get a table without rows, so no item exists while the slots are saved and
  // loaded.
  table(ITEM_CAT12, 188, 0);
  table(ITEM_CAT13, 200, 0);
  // The table fills 256 bytes, R + 0x100 to R + 0x1ff, and so ends well before BUF. NAME16 starts
  // 0x100 past BUF, beyond the offsets up to 0x40 that the rows use there.
  constexpr u32 TABLE = R + 0x100, OP = 0x5fc000, BUF = R + 0x400, NAME16 = R + 0x500;
  put_u32(STATE, TABLE);
  // All 64 words point to the one handler, so a call through the table reaches it whichever of
  // them the routine picks. Inside the loop the name slot hides the fixture's slot().
  for (u32 slot = 0; slot < 256; slot += 4) put_u32(TABLE + slot, OP);
  u32 op_a1 = 0;
  // The returned 0x77 is what the 0x1538c0 row finds in the saved stream. The 0x153900 row then
  // expects the same 0x77 back as the handler's second argument, which closes the round trip.
  on_call(OP, [&](GuestContext& c) { op_a1 = reg_u32(c, R_A1); reg_set_u32(c, R_V0, 0x77); });
  // Filled in by the 0x273b70 row. The checks capture them by reference and so see the values at
  // run time; a copy taken while the array is built would still be 0.
  u32 s = 0, img = 0;
  struct Entry {
    u32 address;
    std::function<void()> check;
  };
  // An empty stream has length 112. The write rows add a word at 112, a byte at 116 and 3 bytes,
  // which makes 120, and the read rows take them back in the same order. Rows that start over call
  // 0x274110 to empty the stream or 0x2741f0 to put the read position back at 112. In the combined
  // save the state's word comes first, so the 0x153970 row finds the profile's index 3 at 116.
  const Entry entries[] = {
      {0x273910, [&] {
         // Must run first, since the stream and area rows work inside this block. Two streams of
         // 512 bytes give 1024; with the 12 bytes of the third argument and 16 more the size is
         // 1052. Those 12 bytes are the area that the 0x273aa0 row fills with three words.
         call<void>(0x273910, 2, 512, 12);
         EXPECT_EQ(get_u32(MCF_BLOCK_SIZE), 12u + 16 + 1024);
       }},
      {0x273b70, [&] { s = call<u32>(0x273b70, 1); img = get_u32(s + SST_IMAGE); EXPECT_EQ(s, get_u32(MCF_STREAMS) + 12); }},
      {0x273a60, [&] { call<void>(0x273a60, 0x1234); EXPECT_EQ(get_u32(MCF_NAME), 0x1234u); }},
      {0x273a70, [&] { EXPECT_EQ(call<u32>(0x273a70), 0x1234u); }},
      {0x273a80, [&] { call<void>(0x273a80, 5); EXPECT_EQ(get_u32(MCF_WORD0), 5u); }},
      {0x273a90, [&] { call<void>(0x273a90, 6); EXPECT_EQ(get_u32(MCF_WORD1), 6u); }},
      {0x273f30, [&] { call<void>(0x273f30, 7); EXPECT_EQ(get_u32(MCF_EXTRA1), 7u); }},
      {0x273f40, [&] { call<void>(0x273f40, 8); EXPECT_EQ(get_u32(MCF_EXTRA2), 8u); }},
      {0x273ae0, [&] { call<void>(0x273ae0, 0x153970); EXPECT_EQ(get_u32(MCF_PACK), 0x153970u); }},
      {0x273af0, [&] { call<void>(0x273af0, 0x1539c0); EXPECT_EQ(get_u32(MCF_UNPACK), 0x1539c0u); }},
      {0x273aa0, [&] { put_words(BUF, {1, 2, 3}); call<void>(0x273aa0, BUF); EXPECT_EQ(get_u32(get_u32(MCF_AREA) + 8), 3u); }},
      {0x273ac0, [&] { call<void>(0x273ac0, BUF + 0x20); EXPECT_EQ(get_u32(BUF + 0x28), 3u); }},
      {0x274190, [&] { call<void>(0x274190, s, 0xa1b2c3d4); EXPECT_EQ(get_u32(img + 112), 0xa1b2c3d4u); }},
      {0x2741c0, [&] { call<void>(0x2741c0, s, 0x1e5); EXPECT_EQ(get_u8(img + 116), 0xe5); }},
      {0x274130, [&] { call<void>(0x274130, s, 3, BUF); EXPECT_EQ(get_u32(img + SIMG_LENGTH), 120u); }},
      {0x274030, [&] { EXPECT_EQ(call<u32>(0x274030, s), 1u); }},
      {0x274250, [&] { EXPECT_EQ(call<u32>(0x274250, s), 0xa1b2c3d4u); }},
      {0x274280, [&] { EXPECT_EQ(call<u32>(0x274280, s), 0xe5u); }},
      {0x274200, [&] { call<void>(0x274200, s, 1, BUF + 0x40); EXPECT_EQ(get_u8(BUF + 0x40), 1); }},
      {0x2741f0, [&] { call<void>(0x2741f0, s); EXPECT_EQ(get_u32(s + SST_READ), 112u); }},
      {0x274110, [&] { call<void>(0x274110, s); EXPECT_EQ(get_u32(img + SIMG_LENGTH), 112u); }},
      {0x273b00, [&] { call<void>(0x274190, s, 1); call<void>(0x273b00); EXPECT_EQ(get_u32(img + SIMG_LENGTH), 112u); }},
      {0x274050, [&] { put_u16string(NAME16, u"AB"); call<void>(0x274050, s, NAME16); EXPECT_EQ(get_u16(img + 18), u'B'); }},
      {0x274060, [&] { EXPECT_EQ(call<u32>(0x274060, s), img + 16); }},
      {0x274080, [&] { call<void>(0x274080, s, 99); EXPECT_EQ(get_u32(img + 12), 99u); }},
      {0x274070, [&] { EXPECT_EQ(call<u32>(0x274070, s), 99u); }},
      {0x274090, [&] { put_u32(img, 0xdeadbeef); call<void>(0x274090, s); EXPECT_NE(get_u32(img), 0xdeadbeefu); }},
      {0x273fd0, [&] { call<void>(0x273fd0, s, 512, img); EXPECT_EQ(get_u32(img), 0u); }},
      {0x154d00, [&] { put_u8(entry(2) + PEN_COMPLETED, 1); call<void>(0x154d00, entry(2), s); EXPECT_EQ(get_u8(img + 114), 1); }},
      {0x154da0, [&] { call<void>(0x154da0, entry(3), s); EXPECT_EQ(get_u8(entry(3) + PEN_COMPLETED), 1); }},
      {0x155130, [&] { put_u32(slot(0) + PSL_VALUE, 25); call<void>(0x155130, slot(0), s); EXPECT_EQ(get_u32(img + 128 + 8), 25u); }},
      {0x155230, [&] { call<void>(0x155230, slot(1), s); EXPECT_EQ(get_u32(slot(1) + PSL_VALUE), 25u); }},
      {0x153c20, [&] { call<void>(0x274110, s); call<void>(0x153c20, PROFILE, s); EXPECT_EQ(get_u32(img + 112), 3u); }},
      {0x153cf0, [&] { call<void>(0x2741f0, s); call<void>(0x153cf0, PROFILE, s); EXPECT_EQ(get_u32(PROFILE), 3u); }},
      {0x153780, [&] { put_u32(GST_BITS_B, 0x40); call<void>(0x153780); EXPECT_EQ(get_u32(get_u32(MCF_AREA) + 4), 0x40u); }},
      {0x153790, [&] { put_u32(GST_BITS_B, 0); call<void>(0x153790); EXPECT_EQ(get_u32(GST_BITS_B), 0x40u); }},
      {0x1538c0, [&] { call<void>(0x274110, s); call<void>(0x1538c0, STATE, s); EXPECT_EQ(get_u32(img + 112), 0x77u); }},
      {0x153900, [&] { call<void>(0x2741f0, s); call<void>(0x153900, STATE, s); EXPECT_EQ(op_a1, 0x77u); }},
      {0x153970, [&] { call<void>(0x274110, s); call<void>(0x153970, s); EXPECT_EQ(get_u32(img + 116), 3u); }},
      {0x1539c0, [&] { put_u32(PROFILE, 0); call<void>(0x2741f0, s); call<void>(0x1539c0, s); EXPECT_EQ(get_u32(PROFILE), 3u); }},
      {0x153940, [&] { put_u8(GST_FLAG_BYTE, 9); call<void>(0x153940); EXPECT_EQ(get_u8(GST_FLAG_BYTE), 0); }},
      {0x152fc0, [&] { op_a1 = 0; call<void>(0x152fc0, STATE); EXPECT_EQ(op_a1, 1u); }},
      {0x152c00, [&] { put_u32(GST_FLAGS, 9); call<void>(0x152c00, STATE); EXPECT_EQ(get_u32(GST_FLAGS), 0u); }},
  };
  for (const Entry& k : entries) {
    SCOPED_TRACE(::testing::Message() << std::hex << k.address);
    EXPECT_TRUE(guest_function_exists(k.address));
    k.check();
  }
}

// The event log's entries, with the log file in the test's data root.
class EventLogRegistration : public GameStateTest, public test::IopWorld {
 protected:
  // The override replaces the base SetUp, so it has to call it; the IOP world starts on top of the
  // finished game-state fixture.
  void SetUp() override {
    GameStateTest::SetUp();
    iop_world_start();
  }
  // Takes things down in the reverse order of SetUp, the IOP world before the fixture beneath it.
  void TearDown() override {
    iop_world_stop();
    GameStateTest::TearDown();
  }
};

// The checks form one session: open the log, append records, turn a record into text, flush to the
// file, then write to the file directly. The array order is part of the test.
TEST_F(EventLogRegistration, EveryEntryIsReachedThroughPs2Call) {
  // The blocks are 0x100 apart, but the pointer at OBJ + 376 falls at R + 0x278, inside the REC
  // block. REC may therefore use only the words below its offset 0x78; the test needs just the
  // first.
  constexpr u32 OBJ = R + 0x100, REC = R + 0x200, LINE = R + 0x300, RECORD = R + 0x400;
  put_u32(OBJ + 8, EVL_DESC_BASE1);
  put_u32(OBJ + 376, REC);
  put_u32(REC, 2);  // kind (2 << 4) + 4 = 0x24
  // Starts the full line: with the time printed as 0 and the name "T3" it gives the "0T3:" that
  // the 0x156450 row expects.
  put_string(0x36d5c8, "%.0f%s:");
  // Word 3 of a table of string pointers, matching the 3 in the first byte of the record built
  // below.
  put_u32(0x35bd00 + 12, R + 0x500);
  put_string(R + 0x500, "T3");
  put_string(0x36d610, ".");
  put_string(0x36d688, "%s ");
  // Word 4 of the next pointer table, matching the 4 at byte 8 of that record, which prints as "S4
  // ".
  put_u32(0x35bd20 + 16, R + 0x510);
  put_string(R + 0x510, "S4");
  // Word 4 of a table of routines, picked by the low four bits of a kind. For 0x24 the low part 4
  // selects this routine and the high part 2 is the number printed, so "k%d" gives "k2".
  put_u32(0x36d730 + 16, 0x156cd0);
  put_string(0x36d6e8, "k%d");
  // The remaining text pieces all become a bar, so a finished line shows how many were used and
  // where: "k2|?||||." has one before the "?" and four after it.
  for (u32 a : {0x36d5d8u, 0x36d5e8u, 0x36d5f0u, 0x36d600u, 0x36d608u, 0x36d618u, 0x36d638u,
                0x36d650u, 0x36d668u, 0x36d670u, 0x36d680u, 0x36d6a0u, 0x36d6b8u})
    put_string(a, "|");
  // Word 0 of the same table serves kind 0, the record's second kind, and prints as "?".
  put_u32(0x36d730, 0x156d50);
  put_string(0x36d728, "?");
  put_string(EVL_PATH, "host0:log.txt");
  // The file must lie in the data root under the name that the guest path has after "host0:",
  // because the checks read it from there on the host.
  make_text_file("log.txt", "");
  put_string(0x36d3a8, "eventlog");
  // Opens the file anew at each call, so it sees what has been written by then. A file that cannot
  // be opened reads as empty text.
  auto file = [&] {
    std::ifstream in(root / "log.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // Counts back from the used mark, so the size must be that of the record just appended, 12 or 10
  // bytes here; another size would shift the byte indices the rows look at.
  auto last_record = [&](u32 size) {
    return get_bytes(get_u32(EVL_BUFFER) + get_u32(EVL_USED) - size, size);
  };
  struct Entry {
    u32 address;
    std::function<void()> check;
  };
  const Entry entries[] = {
      {0x155840, [&] { call<void>(0x155840); EXPECT_NE(get_u32(EVL_BUFFER), 0u); put_u8(EVL_ENABLE, 1); }},
      {0x155c60, [&] { call<void>(0x155c60, 0.5f); EXPECT_EQ(get_f32(EVL_TIME), 0.5f); }},
      {0x1569c0, [&] { EXPECT_EQ(call<u32>(0x1569c0, OBJ), 0x24u); }},
      {0x155d30, [&] { call<void>(0x155d30, OBJ, 0, 0, 1); EXPECT_EQ(last_record(12)[0], 0); }},
      {0x155e10, [&] { call<void>(0x155e10, OBJ, 0, 0, 1); EXPECT_EQ(last_record(12)[0], 1); }},
      {0x155f20, [&] { call<void>(0x155f20, OBJ, 0, 2, 3, 1.0f); EXPECT_EQ(last_record(12)[8], 6); }},
      {0x156040, [&] { call<void>(0x156040, OBJ, OBJ); EXPECT_EQ(last_record(10)[8], 0); }},
      {0x1560f0, [&] { call<void>(0x1560f0, OBJ, OBJ); EXPECT_EQ(last_record(10)[8], 2); }},
      {0x1561b0, [&] { call<void>(0x1561b0, OBJ); EXPECT_EQ(last_record(10)[8], 3); }},
      {0x156260, [&] { call<void>(0x156260, OBJ); EXPECT_EQ(last_record(10)[4], 0x24); }},
      {0x1563a0, [&] {
         // This record stays in RECORD for the text rows that follow, so its bytes fix their
         // expected lines: 3 gives "T3", 0x24 gives "k2", and the 4 at byte 8 gives "S4".
         put_bytes(RECORD, {3, 10, 0, 0, 0x24, 0, 0, 0, 4, 0});
         call<void>(0x1563a0, RECORD);
         EXPECT_EQ(last_record(10), get_bytes(RECORD, 10));
       }},
      {0x156bc0, [&] { put_u8(LINE, 0); call<void>(0x156bc0, LINE, 0x24); EXPECT_EQ(get_string(LINE), "k2"); }},
      {0x156450, [&] { call<void>(0x156450, RECORD, LINE); EXPECT_EQ(get_string(LINE), "0T3:S4 k2."); }},
      {0x156580, [&] { put_u8(LINE, 0); call<void>(0x156580, RECORD, LINE); EXPECT_EQ(get_string(LINE), "k2|?||||."); }},
      {0x156670, [&] { put_u8(LINE, 0); call<void>(0x156670, RECORD, LINE); EXPECT_EQ(get_string(LINE), "k2|?|."); }},
      {0x156750, [&] { put_u8(LINE, 0); call<void>(0x156750, RECORD, LINE); EXPECT_EQ(get_string(LINE), "k2|?|||."); }},
      {0x156870, [&] { put_u8(LINE, 0); call<void>(0x156870, RECORD, LINE); EXPECT_EQ(get_string(LINE), "S4 k2."); }},
      {0x156920, [&] { put_u8(LINE, 0); call<void>(0x156920, RECORD, LINE); EXPECT_EQ(get_string(LINE), "k2||."); }},
      {0x155c70, [&] { call<void>(0x155c70); EXPECT_EQ(get_u32(EVL_USED), 0u); EXPECT_NE(file(), ""); }},
      {0x156310, [&] {
         // The routine takes an open descriptor, so the test opens the file itself, and closes it
         // again before reading the text back.
         const s32 fd = fio_open(ctx, EVL_PATH, 0x102);
         // Six numbers after the descriptor and the format make eight arguments; distinct values
         // show that none is lost or swapped on the way.
         put_string(R + 0x600, "<%d %d %d %d %d %d>");
         call<void>(0x156310, fd, R + 0x600, 1, 2, 3, 4, 5, 6);
         fio_close(ctx, fd);
         // Compares only the tail, 13 characters, since the flush row has already written text.
         // The file must hold at least that much, or the unsigned start would wrap and substr
         // would throw.
         EXPECT_EQ(file().substr(file().size() - 13), "<1 2 3 4 5 6>");
       }},
      {0x156d80, [&] {
         const s32 fd = fio_open(ctx, EVL_PATH, 0x102);
         put_string(0x36d760, "[%d]");
         // The format has room for one number, which is the label word, so the 7 and 8 do not show
         // in the expected tail.
         put_u32(slot(0) + PSL_VALUE, 7);
         put_u32(slot(1) + PSL_VALUE, 8);
         call<void>(0x156d80, fd);
         fio_close(ctx, fd);
         EXPECT_EQ(file().substr(file().size() - 6), "[0][0]");  // label words 0
       }},
      {0x155870, [&] {
         // The first row turned logging on; this one, the last, turns it off again before the
         // routine runs with the named variable set to 1.
         put_u8(EVL_ENABLE, 0);
         named_var(0x36d3a8, "eventlog", 1);
         call<void>(0x155870);  // the file header was never attempted: the boot file is missing
         EXPECT_EQ(get_u8(EVL_FIRST_HEADER), 0);
       }},
  };
  // Set to 1 before the loop so that the 0 expected by the last row shows a real change.
  put_u8(EVL_FIRST_HEADER, 1);
  for (const Entry& k : entries) {
    SCOPED_TRACE(::testing::Message() << std::hex << k.address);
    EXPECT_TRUE(guest_function_exists(k.address));
    k.check();
  }
}

}  // namespace registration_test
}  // namespace game_state_test
