// The factory of the 48 parameter kinds of state handler.
#include "guest/system/system.h"
#include "tests/guest/startup/startup_test.h"

namespace startup_test {
namespace handler_factory_cases {

// Calls the guest routine at CREATE with a record whose word at +8 is a kind, and checks which
// object comes back. The fixture plants a table from kinds to case entries, an arena with a
// free-byte word, and a logging stub in slot +8 of each class table. The tests then read the
// returned address, the object's class word, the drop in free bytes and the call log. Each test
// gets a new fixture, so a table entry or free count changed by one does not reach the next.
constexpr u32 CREATE = 0x128030;
constexpr u32 KIND_TABLE = 0x366e00;
constexpr u32 RECORD = 0x620000;
constexpr u32 ARENA = 0x700000, ARENA_FREE = 0x6ffff0;

// entry is the code address the kind table holds, size the object's bytes before the heap rounds
// them up, vtable the address expected in the object's first word.
struct KindCase {
  u32 entry, size, vtable;
};
// The 48 cases in the order of their code.
constexpr KindCase CASES[48] = {
    {0x128070, 12, 0x392850},  {0x1280b0, 28, 0x392c80},  {0x1280f0, 16, 0x398688},
    {0x128130, 64, 0x392ce0},  {0x128170, 112, 0x392bb0}, {0x1281b0, 112, 0x396920},
    {0x1281f0, 64, 0x392b50},  {0x128230, 24, 0x392c50},  {0x128270, 32, 0x392a20},
    {0x1282b0, 64, 0x392c10},  {0x1282f0, 28, 0x392cb0},  {0x128330, 28, 0x396098},
    {0x128370, 24, 0x392a50},  {0x1283b0, 20, 0x392b20},  {0x1283f0, 20, 0x392af0},
    {0x128430, 40, 0x392a80},  {0x128470, 80, 0x3929e8},  {0x1284b0, 28, 0x392be0},
    {0x1284f0, 64, 0x392ac0},  {0x128530, 28, 0x392b80},  {0x128570, 80, 0x395c88},
    {0x1285b0, 32, 0x395cf0},  {0x1285f0, 224, 0x395d20}, {0x128630, 80, 0x395d50},
    {0x128670, 24, 0x395cc0},  {0x1286b0, 32, 0x395d80},  {0x1286f0, 80, 0x395dd8},
    {0x128730, 24, 0x395e38},  {0x128770, 28, 0x395f08},  {0x1287b0, 28, 0x395f78},
    {0x1287f0, 20, 0x395fb0},  {0x128830, 36, 0x3960d0},  {0x128870, 96, 0x3963c0},
    {0x1288b0, 24, 0x396390},  {0x1288f0, 48, 0x396778},  {0x128930, 28, 0x396848},
    {0x128970, 40, 0x3968f0},  {0x1289b0, 96, 0x3968b8},  {0x1289f0, 36, 0x396d90},
    {0x128a30, 36, 0x3981e0},  {0x128a70, 64, 0x396d58},  {0x128ab0, 68, 0x398210},
    {0x128af0, 64, 0x3984d8},  {0x128b30, 80, 0x396de8},  {0x128b70, 60, 0x396e20},
    {0x128bb0, 112, 0x397210}, {0x128bf0, 20, 0x398510},  {0x128c30, 24, 0x3986c0},
};

class HandlerFactory : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    put_u32(ARENA_FREE, 0x100000);
    guest::heap_set_arena(ctx, ARENA, ARENA_FREE);
    // The table maps kind k to case (5 k + 3) mod 48: the table, not the kind, picks the case.
    for (u32 k = 0; k < 48; ++k) put_u32(KIND_TABLE + 4 * k, CASES[case_of(k)].entry);
    // Each class's slot +8 records the object and the record it was given.
    for (const KindCase& c : CASES) {
      put_u32(c.vtable + 8, init_fn(c));
      stub(init_fn(c));
    }
  }
  // 5 and 48 share no factor, so this is a permutation: kinds 0 to 47 reach each case once. Kind 0
  // gives case 3, and kind 9 gives 48 mod 48, case 0.
  static u32 case_of(u32 kind) { return (5 * kind + 3) % 48; }
  // The entries differ in their low 16 bits, so each class gets a stub address of its own:
  // 0x128070 gives 0x01f88070.
  static u32 init_fn(const KindCase& c) { return 0x01f80000 + (c.entry & 0xffff); }
  u32 free_bytes() { return get_u32(ARENA_FREE); }
};

TEST_F(HandlerFactory, EveryKindGetsItsCasesObject) {
  u32 next = ARENA;
  for (u32 kind = 0; kind < 48; ++kind) {
    const KindCase& c = CASES[case_of(kind)];
    SCOPED_TRACE(testing::Message() << "kind " << kind << " case 0x" << std::hex << c.entry);
    log.clear();
    put_u32(RECORD + 8, kind);
    const u32 before = free_bytes();
    const u32 obj = call<u32>(CREATE, RECORD);
    EXPECT_EQ(obj, next);
    EXPECT_EQ(get_u32(obj), c.vtable);  // only the kind's class table remains
    // Blocks are multiples of 16 bytes: a size of 28 takes 32, and 12 takes 16.
    EXPECT_EQ(before - free_bytes(), (c.size + 15) / 16 * 16);
    const Call init = last(init_fn(c));
    EXPECT_EQ(init.a[0], obj);
    EXPECT_EQ(init.a[1], RECORD);
    EXPECT_EQ(log.size(), 1u);
    next = obj + (c.size + 15) / 16 * 16;
  }
}

TEST_F(HandlerFactory, KindsBeyondTheTableGiveNothing) {
  // 48 is the first kind past the table; the last two are negative as signed numbers, so a signed
  // bound check would let them through.
  for (u32 kind : {48u, 49u, 0x80000000u, 0xffffffffu}) {
    log.clear();
    put_u32(RECORD + 8, kind);
    EXPECT_EQ(call<u32>(CREATE, RECORD), 0u) << kind;
    EXPECT_EQ(free_bytes(), 0x100000u);  // nothing allocated
    EXPECT_TRUE(log.empty());
  }
}

TEST_F(HandlerFactory, NoObjectWhenTheHeapIsFull) {
  // room for a 12-byte object (16 plus the 16 the heap keeps) but not for a 224-byte one
  put_u32(ARENA_FREE, 32);
  u32 big = 0;
  while (CASES[case_of(big)].size != 224) ++big;
  put_u32(RECORD + 8, big);
  EXPECT_EQ(call<u32>(CREATE, RECORD), 0u);
  EXPECT_TRUE(log.empty());  // slot +8 not called
  u32 small = 0;
  while (CASES[case_of(small)].size != 12) ++small;
  put_u32(RECORD + 8, small);
  // The object lands at the arena's very start, so the refused request before it used up nothing.
  EXPECT_EQ(call<u32>(CREATE, RECORD), ARENA);
  EXPECT_EQ(get_u32(ARENA), 0x392850u);
}

TEST_F(HandlerFactory, AnUnknownCaseIsFollowed) {
  constexpr u32 OTHER = 0x01f90000;
  stub(OTHER, 0x4242);
  put_u32(KIND_TABLE + 4 * 7, OTHER);
  put_u32(RECORD + 8, 7);
  // The entry's own result comes back unchanged, so the routine jumps to whatever address the
  // table holds.
  EXPECT_EQ(call<u32>(CREATE, RECORD), 0x4242u);
  EXPECT_EQ(last(OTHER).a[0], RECORD);
  EXPECT_EQ(free_bytes(), 0x100000u);
}

}  // namespace handler_factory_cases
}  // namespace startup_test
