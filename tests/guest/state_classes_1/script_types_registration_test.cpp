// Every entry of the link records, the notifying sequence state, ScriptType20, the HUD slots,
// ScriptType18 and ScriptType07 is in the function table and does its own work when reached
// through ps2_call.
#include <functional>

#include "guest/state_handlers/target_queries.h"
#include "tests/guest/state_classes_1/sc1_types_fixture.h"

namespace sc1_types_test {
namespace registration_test {

// Walks one table of entry addresses and, for each, checks that the function table knows it and
// that calling it has one visible effect of its own. The setup prepares the objects the rows
// share: a target t with component and state record, an object x for attachments, stubbed slots
// and a member record. Rows run strictly in table order and many rely on what an earlier row left
// in guest memory, so moving or removing one can break a later one. Detailed behaviour is tested
// elsewhere; one plain case per entry is enough for the table.
constexpr u32 ST = LISTENERS, REC = 0x5e4000, MGR = LINKMGR_K12, Z = 0x6a0000, MEMBER = 0x5e4100;
// Scratch blocks start 0x100 bytes apart from REC on, and the bare 0x5e4300 to 0x5e4b00 addresses
// below continue the same layout. Choose an unused block for a new row, since memory is not reset
// between rows.
constexpr u32 BINDING = 0x5e4200, ST07 = 0x6c0000, ORDER = 0x5e4900;  // the controller's order

class Sc1TypesRegistration : public TypesTest {};

// A failure in one row can be the result of an earlier one. The hook counter shows how rows chain:
// four rows in a row expect 1, 2, 3 and 4 in the same word, because only the first of them resets
// it.
TEST_F(Sc1TypesRegistration, EveryEntryIsReachedThroughPs2Call) {
  const Obj t = large_object(1), x = large_object(2), y = large_object(3);
  // Kept by name because the rows write its fields directly: the state record at +52, the
  // attachment at +16 and the hook's counter at +24.
  const u32 comp = component(t);
  // x needs a component too: the 0x29c3f0 row makes x the target for a moment, and setting a
  // target writes the listener into its component. That row puts t back afterwards, as the rows
  // after it expect.
  component(x);
  // ST must be constructed before its target is written, because the constructor sets the target
  // to 0.
  call<u32>(0x29bfc0, ST);
  put_u32(ST + ST20_TARGET, t.o);
  put_u32(comp + 52, 0x5e4300);  // the target's state record: code 7
  // Read back by the 0x29c470 row, which expects 7. The 0x29c030 row also relies on it: wanted
  // code 4 differs from 7, so the step sends events 1 and 2.
  put_u32(0x5e4300 + 8, 7);
  // The pair word: the 0x29c870 row stores 66 there through this pointer, and the 0x29c8b0 row
  // after it must read 66 back.
  put_u32(t.o + 1744, 0x5e4400);
  // The zone rows form a sequence on the single zone Z: construct, set its cone, enable, find,
  // disable, then add, remove and clear. The table must have its slots before the first of them
  // runs.
  put_u32(ST18_VTABLE + 68, 0x23d440);
  put_u32(ST18_VTABLE + 20, op(20));
  // One stub serves both the zone slot and the HUD slots, so a row that counts calls to op(20)
  // clears the log first.
  stub(op(20));
  // All HUD slots share the method table at 0x5e4500. The rows fill slots 0, 1, 2 and 3 in turn
  // with x, t, o and y, so each row finds its own data at the next multiple of HUDSLOT_STRIDE.
  for (u32 i = 0; i < HUDSLOT_COUNT; ++i) put_u32(HUDSLOT_ARRAY + HUDSLOT_STRIDE * i, 0x5e4500);
  // The word at +12 leads to the stub, which lets the HUD rows recognise a slot by the first
  // argument recorded there.
  put_u32(0x5e4500 + 12, op(20));
  struct Entry {
    u32 address;
    // The check is a closure so that it runs in its turn in the loop and not while the table is
    // being built.
    std::function<void()> run;
  };
  // For natives that can be judged by the cells they push. The wanted cells are fixed when the
  // table is built, so a value that an earlier row changes must be given as it will be by then,
  // like the 66 of 0x29c8b0.
  auto pushes = [&](u32 a, std::vector<u32> cells, std::vector<u32> want) {
    // Copies its captures because a, cells and want are parameters that are gone by the time the
    // check runs.
    return Entry{a, [=, this] { EXPECT_EQ(native(a, ST, cells), want); }};
  };
  // For state methods whose whole visible result is the answer -1.
  auto minus1 = [&](u32 a) { return Entry{a, [=, this] { EXPECT_EQ(call<s32>(a, 0u, RUNNER), -1); }}; };
  auto nothing = [&](u32 a) {
    // The entry gets the address of a word holding 9, and the word must still be 9 afterwards.
    return Entry{a, [=, this] { put_u32(0x5e4600, 9); call<void>(a, 0x5e4600u); EXPECT_EQ(get_u32(0x5e4600), 9u); }};
  };
  // Three different words, so each copying row can check another one: 0x2a2b90 finds the 4 at +4,
  // 0x2a3780 the 0xffffffff at +8 and 0x29dbd0 the address at +12. The 4 is also an offset added
  // to the object: the invoking rows pass ST07 - 4 = 0x6bfffc, and 0x6bfffc + 4 = 0x6c0000 is ST07
  // again, whose flags they have just planted.
  put_words(MEMBER, {4, 0xffffffffu, 0x2a3740});
  // Order carries meaning. The 0x29dbd0 row fills BINDING, which 0x29dbf0, 0x2a2bb0 and 0x2a37a0
  // later invoke; the other two copying rows use BINDING + 16 and BINDING + 32 so as not to
  // overwrite it. The binder rows run with no image loaded and so expect the heap's free word to
  // stay the same. Rows that call no_script() do so after a native that took an object reference.
  const Entry entries[] = {
      // key-12 link records
      {0x2998f0, [&] { put_u32(REC + 20, 0); EXPECT_EQ(call<u32>(0x2998f0, REC), REC); EXPECT_EQ(get_u32(REC + 20), 12u); }},
      {0x299b20, [&] { EXPECT_EQ(call<u32>(0x299b20, MGR), MGR); EXPECT_EQ(get_u32(MGR), LINKMGR_K12_TABLE); }},
      {0x299930, [&] { put_u32(REC + REC56_LIST_HEAD, 0); EXPECT_EQ(call<u32>(0x299930, REC), 0u); }},
      {0x299a80, [&] { call<u32>(0x139500, REC + REC56_LIST, x.o); log.clear(); call<void>(0x299a80, REC); EXPECT_EQ(count(op(32)), 1u); EXPECT_EQ(get_u32(REC + REC56_LIST), 0u); }},
      {0x299dd0, [&] { put_u32(MGR + 12, REC); put_u32(REC + 8, 0); put_u32(REC + 4, t.o); EXPECT_EQ(call<u32>(0x299dd0, MGR, t.o), 1u); }},
      {0x299bb0, [&] { put_u32(REC + REC56_LIST + 20, 1); call<u32>(0x139500, REC + REC56_LIST, x.o); log.clear(); call<void>(0x299bb0, MGR, 0.0f); EXPECT_EQ(events(x.o), (std::vector<u32>{23})); }},
      {0x299d80, [&] {
         // The record's query of a living owner lets its target go (nobody else is about).
         put_u32(VT_LOBJ + guest::LOBJ_SLOT_PREFERRED, op(guest::LOBJ_SLOT_PREFERRED));
         // Answers 0, so the query is offered no object to prefer.
         stub(op(guest::LOBJ_SLOT_PREFERRED), 0);
         // The call receives only MGR. It gets to this query through REC, which the 0x299dd0 row
         // left in MGR + 12, so that row has to come earlier.
         put_u32(REC + REC56_QUERY, 0x5e4700);
         put_u32(0x5e4700 + guest::OKQ_OWNER, t.o);
         // A real object goes in first, so the 0 expected below can only come from the query
         // dropping it.
         put_u32(0x5e4700 + guest::OKQ_TARGET, y.o);
         // One point of health is enough for the owner to count as living.
         put_u32(t.o + LOBJ_HEALTH, 1);
         call<void>(0x299d80, MGR);
         EXPECT_EQ(get_u32(0x5e4700 + guest::OKQ_TARGET), 0u);
       }},
      {0x299b60, [&] { put_u32(MGR, 0); put_u32(REC + 16, MGR); call<void>(0x299b60, MGR, REC, 0u); EXPECT_EQ(get_u32(MGR + 12), 0u); }},
      // the notifying sequence state
      {0x29b250, [&] { data({12, 0, 0, 0, 0}); read(0x29b380); log.clear(); EXPECT_EQ(call<s32>(0x29b250, 0u, RUNNER), -1); EXPECT_EQ(clips().size(), 1u); }},
      {0x29b310, [&] { put_vec4(o.o + LOBJ_VELOCITY, {1, 1, 1, 1}); call<s32>(0x29b310, 0u, RUNNER, 1.0f); EXPECT_EQ(get_f32(o.o + LOBJ_VELOCITY), 0.0f); }},
      {0x29b340, [&] { put_vec4(o.o + LOBJ_VELOCITY, {0, 0, 0, 0}); log.clear(); EXPECT_EQ(call<s32>(0x29b340, 0u, RUNNER, 0.0f), -1); EXPECT_EQ(count(op(44)), 1u); }},
      {0x29b380, [&] { data({33, 1, 0, 0, 1}); EXPECT_EQ(read(0x29b380), 1u); EXPECT_EQ(seq(), 33); EXPECT_EQ(get_u8(P + PLAYSEQ_MARK), 1u); }},
      {0x29b460, [&] { EXPECT_EQ(call<u32>(0x29b460), PLAYSEQNT_IDENTITY); }},
      minus1(0x29b370),
      // ScriptType20
      {0x29bfc0, [&] { const u32 s = 0x6b0000; EXPECT_EQ(call<u32>(0x29bfc0, s), s); EXPECT_EQ(get_u32(s + 8), ST20_CLASS); }},
      {0x29c030, [&] { put_u32(ST + ST20_WANTED, 4); log.clear(); call<void>(0x29c030, ST, 0.1f); EXPECT_EQ(events(t.o), (std::vector<u32>{1, 2})); }},
      {0x29c380, [&] { put_string(ST20_HOOK_NAME, "H"); put_u32(ORDER + 8, ST16_DESCRIPTOR); put_u32(ORDER + 196, get_u32(x.o + 196)); put_u32(comp + 16, ORDER); put_u32(ORDER + 208, 9); put_u32(comp + 24, 0); call<void>(0x29c380, ST, ST20_HOOK_NAME); EXPECT_EQ(get_u32(comp + 24), 1u); }},
      {0x29c1b0, [&] { call<void>(0x29c1b0, ST, ST20_HOOK_NAME); EXPECT_EQ(get_u32(comp + 24), 2u); }},
      {0x29c1f0, [&] { call<void>(0x29c1f0, ST, ST20_HOOK_NAME, 1.0f); EXPECT_EQ(get_u32(comp + 24), 3u); }},
      {0x29c290, [&] { call<void>(0x29c290, ST, ST20_HOOK_NAME, 0x5e4800u, 1.0f); EXPECT_EQ(get_u32(comp + 24), 4u); }},
      {0x29cd10, [&] { const u32 before = get_u32(HEAP_ARENA_FREE); call<void>(0x29cd10); EXPECT_EQ(get_u32(HEAP_ARENA_FREE), before); }},
      {0x29dbd0, [&] { call<void>(0x29dbd0, BINDING, MEMBER); EXPECT_EQ(get_u32(BINDING + 12), 0x2a3740u); }},
      {0x29dbf0, [&] { put_u8(ST07 + 488, 0); put_u8(ST07 + 490, 1); call<void>(0x29dbf0, BINDING, ST07 - 4); EXPECT_EQ(reg_u32(ctx, R_V0), 1u); }},  // reaches the flag test
      minus1(0x29dc10), minus1(0x29dc20), minus1(0x29dc30), nothing(0x29dc40),
      // ScriptType20 natives
      {0x29c3f0, [&] { native(0x29c3f0, ST, {ref(x.o)}); EXPECT_EQ(get_u32(ST + ST20_TARGET), x.o); put_u32(ST + ST20_TARGET, t.o); no_script(); }},
      pushes(0x29c470, {}, {7}),
      {0x29c4a0, [&] { native(0x29c4a0, ST, {20}); EXPECT_EQ(get_u32(ST + ST20_WANTED), 20u); }},
      pushes(0x29c4b0, {}, {0}),
      pushes(0x29c540, {0, 0}, {F(0)}),
      {0x29c5a0, [&] { put_f32(t.o + 1348, 1.25f); EXPECT_EQ(native(0x29c5a0, ST, {}), (std::vector<u32>{F(1.25f)})); }},
      pushes(0x29c5c0, {}, {get_u32(x.o + 196)}),
      {0x29c5f0, [&] { put_u32(t.o + 1328, 1); put_u32(t.o + 1332, 4); EXPECT_EQ(native(0x29c5f0, ST, {}), (std::vector<u32>{F(0.25f)})); }},
      pushes(0x29c630, {}, {0x7f7fffff}),
      pushes(0x29c6d0, {}, {1}),
      {0x29c6f0, [&] { put_u32(t.o + 328, 1); EXPECT_EQ(native(0x29c6f0, ST, {}), (std::vector<u32>{1})); }},
      pushes(0x29c720, {}, {0x7f7fffff}),
      {0x29c780, [&] { put_u32(comp + 8, 1); EXPECT_EQ(native(0x29c780, ST, {}), (std::vector<u32>{1})); }},
      {0x29c7b0, [&] { put_u8(t.o + LOBJ_FLAGS494, 0); native(0x29c7b0, ST, {1}); EXPECT_EQ(get_u8(t.o + LOBJ_FLAGS494), 8u); }},
      {0x29c810, [&] { native(0x29c810, ST, {F(1), F(2), F(3), F(4), F(5)}); EXPECT_EQ(get_f32(ST + ST20_RADIUS2), 5.0f); }},
      {0x29c850, [&] { put_f32(t.o + 1344, 2.0f); EXPECT_EQ(native(0x29c850, ST, {}), (std::vector<u32>{F(2)})); }},
      {0x29c870, [&] { native(0x29c870, ST, {66}); EXPECT_EQ(get_u32(0x5e4400), 66u); }},
      pushes(0x29c8b0, {}, {66}),
      {0x29c8d0, [&] { log.clear(); native(0x29c8d0, ST, {0}); EXPECT_EQ(events(t.o), (std::vector<u32>{252})); }},
      {0x29c950, [&] { stub(op(196), 0); log.clear(); EXPECT_EQ(native(0x29c950, ST, {}), (std::vector<u32>{0})); EXPECT_EQ(count(op(196)), 1u); }},
      {0x29ca00, [&] { log.clear(); native(0x29ca00, ST, {20}); EXPECT_EQ(events(t.o), (std::vector<u32>{254})); }},
      {0x29cb60, [&] { put_u8(t.o + LOBJ_FLAGS489, 0x80); EXPECT_EQ(native(0x29cb60, ST, {}), (std::vector<u32>{1})); }},
      {0x29cb90, [&] { put_f32(t.o + 2328, 1.0f); EXPECT_EQ(native(0x29cb90, ST, {}), (std::vector<u32>{1})); }},
      {0x29cbd0, [&] { put_u32(ST20_LOBJ_NEAR_HEAD, x.o); EXPECT_EQ(native(0x29cbd0, ST, {}), (std::vector<u32>{get_u32(x.o + 196)})); }},
      // The broadcast pops its three arguments (what it reaches: script_type20_natives_test).
      {0x29cc50, [&] { EXPECT_TRUE(native(0x29cc50, ST, {F(3), F(4), 0}).empty()); }},
      pushes(0x29ccb0, {F(100)}, {0}),
      // HUD tracker slots and natives
      {0x29ea80, [&] { call<void>(0x29ea80, x.o, 0, 0); EXPECT_EQ(get_u32(HUDSLOT_ARRAY + HUDSLOT_TRACKED), x.o); }},
      {0x29ed40, [&] { log.clear(); call<void>(0x29ed40, x.o); EXPECT_EQ(last(op(20)).a[0], HUDSLOT_ARRAY); }},
      {0x29edc0, [&] { native(0x29edc0, 0, {ref(t.o), 3}); EXPECT_EQ(get_u32(HUDSLOT_ARRAY + HUDSLOT_STRIDE + HUDSLOT_ARG1), 3u); no_script(); }},
      {0x29ee00, [&] { native(0x29ee00, 0, {ref(o.o)}); EXPECT_EQ(get_u32(HUDSLOT_ARRAY + 2 * HUDSLOT_STRIDE + HUDSLOT_TRACKED), o.o); no_script(); }},
      {0x29ee30, [&] { native(0x29ee30, 0, {ref(y.o), 1, 2}); EXPECT_EQ(get_u32(HUDSLOT_ARRAY + 3 * HUDSLOT_STRIDE + HUDSLOT_ARG2), 2u); no_script(); }},
      {0x29ee70, [&] { log.clear(); native(0x29ee70, 0, {ref(y.o)}); EXPECT_EQ(count(op(20)), 1u); no_script(); }},
      pushes(0x29eea0, {}, {1}),
      {0x29ef20, [&] { native(0x29ef20, 0, {1}); EXPECT_EQ(get_u8(HUDTEXT_ARRAY + HUDTEXT_IN_USE), 0u); }},
      {0x29ef80, [&] { native(0x29ef80, 0, {1, 5}); EXPECT_EQ(get_u32(HUDTEXT_ARRAY), 5u); }},
      {0x29efe0, [&] { native(0x29efe0, 0, {1, 0}); EXPECT_NE(get_u32(HUDTEXT_ARRAY + HUDTEXT_STRING), 0u); }},
      {0x29f0b0, [&] { native(0x29f0b0, 0, {1}); EXPECT_EQ(get_u8(HUDTEXT_ARRAY + HUDTEXT_ENABLED), 0u); }},
      {0x29f050, [&] { native(0x29f050, 0, {1}); EXPECT_EQ(get_u8(HUDTEXT_ARRAY + HUDTEXT_ENABLED), 1u); }},
      {0x29f110, [&] { call<void>(0x29f110); EXPECT_EQ(get_u32(HUDTEXT_ARRAY), 5u); }},  // no image: binds nothing
      // ScriptType18
      {0x2a2690, [&] { EXPECT_EQ(call<u32>(0x2a2690, Z), Z); EXPECT_EQ(get_f32(Z + ST18_COS_HALF), 1.0f); }},
      {0x2a2790, [&] { native(0x2a2790, Z, {3, F(10), F(180)}); EXPECT_EQ(get_u32(Z + ST18_VALUE), 3u); }},
      {0x2a26f0, [&] { call<void>(0x2a26f0, Z); EXPECT_EQ(get_u32(ST18_LIST_HEAD), Z); }},
      {0x2a2be0, [&] { EXPECT_EQ(call<u32>(0x2a2be0), Z); }},
      {0x2a2c80, [&] { put_vec4(Z + 48, {1, 0, 0, 0}); set_model_position(x, {1, 0, 0, 1}); EXPECT_EQ(call<u32>(0x2a2c80, t.o, x.o), Z); }},
      {0x2a2740, [&] { call<void>(0x2a2740, Z); EXPECT_EQ(get_u32(ST18_LIST_HEAD), 0u); }},
      {0x2a2bf0, [&] { call<void>(0x2a2bf0, Z); EXPECT_EQ(get_u32(ST18_LIST_HEAD), Z); }},
      {0x2a2c20, [&] { call<void>(0x2a2c20, Z); EXPECT_EQ(get_u8(Z + ST18_LISTED), 0u); }},
      {0x2a2bd0, [&] { put_u32(ST18_LIST_HEAD, Z); call<void>(0x2a2bd0); EXPECT_EQ(get_u32(ST18_LIST_HEAD), 0u); }},
      {0x2a2e20, [&] { component(o); put_u32(o.o + 2316, Z); put_f32(o.def + 240, 1e6f); call<s32>(0x2a2e20, 0u, RUNNER); EXPECT_EQ(flag(o, 54), 1u); }},
      {0x2a2930, [&] { const u32 before = get_u32(HEAP_ARENA_FREE); call<void>(0x2a2930); EXPECT_EQ(get_u32(HEAP_ARENA_FREE), before); }},
      {0x2a2b90, [&] { call<void>(0x2a2b90, BINDING + 16, MEMBER); EXPECT_EQ(get_u32(BINDING + 16 + 4), 4u); }},
      {0x2a2bb0, [&] { put_u8(ST07 + 488, 0); put_u8(ST07 + 490, 1); call<void>(0x2a2bb0, BINDING, ST07 - 4); EXPECT_EQ(reg_u32(ctx, R_V0), 1u); }},
      minus1(0x2a2e10), minus1(0x2a2ee0), nothing(0x2a2ef0),
      // ScriptType07
      {0x2a2f00, [&] { EXPECT_EQ(call<u32>(0x2a2f00, ST07), ST07); EXPECT_EQ(get_u32(ST07 + 8), ST07_CLASS); }},
      {0x2a2f50, [&] { put_u8(ST07 + 488, 2); put_u32(ST07 + 468, o.model); put_u32(ST07 + 24, VT_LOBJ); put_u32(VT_MODEL + 20, model_op(20)); stub(model_op(20)); put_u32(VT_LOBJ + 452, op(452)); stub(op(452)); put_f32(ST07_INTERVAL, 5.0f); call<void>(0x2a2f50, ST07, 1.5f); EXPECT_EQ(get_f32(ST07 + ST07_TIMER), 1.5f); }},
      {0x2a2fd0, [&] { put_vec4(ST07 + LOBJ_VELOCITY, {1, 1, 1, 1}); put_u32(ST07 + 176, 0); log.clear(); call<void>(0x2a2fd0, ST07); EXPECT_EQ(get_vec4(ST07 + LOBJ_VELOCITY), (Vec4{0, 0, 0, 0})); EXPECT_EQ(count(op(12)), 1u); }},
      {0x2a30f0, [&] { put_u32(ST07 + 256, 0); call<void>(0x2a30f0, ST07); EXPECT_EQ(get_u32(ST07 + 256), 1u); }},
      {0x2a3100, [&] { call<void>(0x2a3100, ST07); EXPECT_EQ(get_u32(ST07 + 256), 2u); }},
      {0x2a3030, [&] { put_string(0x5e4900, "x"); put_u32(0x5e4a00, 0x5e4b00); put_u32(0x5e4b00 + 8, op(8)); stub(op(8)); put_u16(0x5e4a00 + 4, 3); put_u8(ST07 + 488, 0); log.clear(); call<void>(0x2a3030, ST07, 0x5e4a00u); EXPECT_EQ(count(op(8)), 1u); }},
      {0x2a3110, [&] { put_u32(ST07 + 1720, comp); put_u32(comp + 28, x.o); put_u8(ST07 + 494, 0); call<void>(0x2a3110, ST07); EXPECT_EQ(get_u8(ST07 + 494), 0x20u); }},
      {0x2a3180, [&] { const u32 before = get_u32(HEAP_ARENA_FREE); call<void>(0x2a3180); EXPECT_EQ(get_u32(HEAP_ARENA_FREE), before); }},
      {0x2a3740, [&] { put_u8(ST07 + 488, 0); put_u8(ST07 + 490, 1); EXPECT_EQ(call<u32>(0x2a3740, ST07), 1u); }},
      {0x2a3780, [&] { call<void>(0x2a3780, BINDING + 32, MEMBER); EXPECT_EQ(get_u32(BINDING + 32 + 8), 0xffffffffu); }},
      {0x2a37a0, [&] { put_u8(ST07 + 488, 2); call<void>(0x2a37a0, BINDING, ST07 - 4); EXPECT_EQ(reg_u32(ctx, R_V0), 0u); }},
      nothing(0x2a3770),
  };
  // Runs in table order, as the rows' shared memory requires.
  for (const Entry& e : entries) {
    // Puts the entry's address in hex on each failure; most rows look alike otherwise.
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    // Reports a missing entry without ending the test, so one run shows the state of the whole
    // table.
    EXPECT_TRUE(guest_function_exists(e.address));
    e.run();
  }
  // Ties the table to a fixed number of rows: whoever adds or drops an entry must change the
  // number as well, so a row cannot vanish unnoticed.
  EXPECT_EQ(std::size(entries), 94u);
}

}  // namespace registration_test
}  // namespace sc1_types_test
