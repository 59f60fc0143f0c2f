// ScriptType13: a large object under its own class. The constructor leaves exactly what the
// large object's leaves but for the class's table and descriptor; the class tree the game's
// static initialisers fill makes it pass every kind test a large object passes; creation by
// class-name hash takes a large object's size from the heap, or nothing when the heap is short;
// a guarded large object clashes with a ScriptType13 attacker as with no other.
#include <algorithm>
#include <vector>

#include "guest/script_types_5/st13.h"
#include "guest/startup/startup.h"
#include "tests/guest/large_object/lobj_hits_fixture.h"
#include "tests/guest/script_types_5/types5_fixture.h"

namespace types5_test {
namespace st13_test {

constexpr u32 OBJ = 0x600000, LOBJ = 0x610000, GIVEN = 0x620000;
constexpr u32 LOBJ_CTOR = 0x169970, ST13_CTOR = 0x2c5c80, CREATE = 0x1a11e0;
constexpr u32 ST13_CASE = 0x1a1684;  // the creation case whose member is ScriptType13
constexpr u32 T13_HEAP_RESERVE = 16;  // the engine heap never hands out its last 16 bytes
constexpr u32 T13_KIND = 13, T13_HASH = 0x1234567;
// The game's static initialisers of the descriptors on the class's way to the root.
constexpr u32 DESC_INITS[] = {0x391e00, 0x38dc80, 0x390d10, 0x390cb0, 0x390cf0};

class St13Test : public Types5Test {
 protected:
  std::vector<u32> words(u32 a, u32 n) {
    std::vector<u32> out;
    for (u32 i = 0; i < n; ++i) out.push_back(get_u32(a + 4 * i));
    return out;
  }
  // One class-create entry whose kind leads to ScriptType13's case.
  void creation_entry() {
    put_words(startup::CLASS_CREATE_TABLE, {0, T13_HASH, T13_KIND});
    put_u32(startup::CLASS_CREATE_JUMP_TABLE + 4 * T13_KIND, ST13_CASE);
  }
};

TEST_F(St13Test, ConstructorIsTheLargeObjectsButForTableAndDescriptor) {
  for (u32 at : {OBJ, LOBJ})
    for (u32 w = 0; w < ST13_BYTES; w += 4) put_u32(at + w, 0xcdcdcdcd);
  put_u32(GOBJ_SERIAL_COUNTER, 40);
  call<u32>(LOBJ_CTOR, OBJ);
  std::vector<u32> large = words(OBJ, ST13_BYTES / 4);
  for (u32 w = 0; w < ST13_BYTES; w += 4) put_u32(OBJ + w, 0xcdcdcdcd);
  put_u32(GOBJ_SERIAL_COUNTER, 40);
  EXPECT_EQ(call<u32>(ST13_CTOR, OBJ), OBJ);
  std::vector<u32> own = words(OBJ, ST13_BYTES / 4);
  EXPECT_EQ(own[GOBJ_VTABLE / 4], ST13_VTABLE);
  EXPECT_EQ(own[GOBJ_DESCRIPTOR / 4], ST13_CLASS);
  EXPECT_NE(large[GOBJ_VTABLE / 4], ST13_VTABLE);
  own[GOBJ_VTABLE / 4] = large[GOBJ_VTABLE / 4];
  own[GOBJ_DESCRIPTOR / 4] = large[GOBJ_DESCRIPTOR / 4];
  EXPECT_EQ(own, large);
}

TEST_F(St13Test, PassesEveryKindTestOfALargeObjectAndHasItsOwnClass) {
  for (u32 init : DESC_INITS) call<void>(init);
  call<u32>(ST13_CTOR, OBJ);
  call<u32>(LOBJ_CTOR, LOBJ);
  EXPECT_EQ(get_u32(ST13_CLASS + CLASS_PARENT), startup::DESC_LARGE_OBJECT);
  for (u32 d : {startup::DESC_LARGE_OBJECT, CLASS_SCRIPTABLE, CLASS_GAME_OBJECT, CLASS_ROOT}) {
    EXPECT_TRUE(obj_is_kind_of(ctx, LOBJ, d)) << std::hex << d;
    EXPECT_TRUE(obj_is_kind_of(ctx, OBJ, d)) << std::hex << d;
  }
  EXPECT_TRUE(obj_is_kind_of(ctx, OBJ, ST13_CLASS));
  EXPECT_FALSE(obj_is_kind_of(ctx, LOBJ, ST13_CLASS));
  EXPECT_FALSE(obj_is_kind_of(ctx, OBJ, startup::DESC_CONTROLLED_OBJECT));
}

TEST_F(St13Test, CreationTakesALargeObjectsSizeOrNothing) {
  creation_entry();
  struct Case {
    const char* name;
    u32 spare;  // heap bytes beyond the reserve
    bool built;
  } cases[] = {{"room for exactly one", ST13_BYTES, true},
               {"sixteen bytes short", ST13_BYTES - 16, false},
               {"plenty of room", 0x10000, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const u32 bottom = get_u32(T5_HEAP_BOTTOM_AT);
    put_u32(T5_HEAP_FREE_AT, k.spare + T13_HEAP_RESERVE);
    put_u32(bottom + GOBJ_VTABLE, 0);
    const u32 object = call<u32>(CREATE, T13_HASH, 0u);
    if (k.built) {
      EXPECT_EQ(object, bottom);
      EXPECT_EQ(get_u32(T5_HEAP_BOTTOM_AT), bottom + ST13_BYTES);
      EXPECT_EQ(get_u32(T5_HEAP_FREE_AT), k.spare + T13_HEAP_RESERVE - ST13_BYTES);
      EXPECT_EQ(get_u32(object + GOBJ_VTABLE), ST13_VTABLE);
      EXPECT_EQ(get_u32(object + GOBJ_DESCRIPTOR), ST13_CLASS);
    } else {
      EXPECT_EQ(object, 0u);
      EXPECT_EQ(get_u32(T5_HEAP_BOTTOM_AT), bottom);
      EXPECT_EQ(get_u32(bottom + GOBJ_VTABLE), 0u);  // nothing constructed
    }
  }
  // Memory the caller gives is used as it is: the heap is not asked.
  const u32 bottom = get_u32(T5_HEAP_BOTTOM_AT);
  EXPECT_EQ(call<u32>(CREATE, T13_HASH, GIVEN), GIVEN);
  EXPECT_EQ(get_u32(GIVEN + GOBJ_DESCRIPTOR), ST13_CLASS);
  EXPECT_EQ(get_u32(T5_HEAP_BOTTOM_AT), bottom);
}

}  // namespace st13_test
}  // namespace types5_test

namespace lobj_test {
namespace st13_clash_test {

class St13Clash : public LobjHitsTest {
 protected:
  // The events OBJ2 gets from the response to its hit on OBJ, which guards it; OBJ2 is built by
  // the constructor at `ctor`.
  std::vector<u32> attacker_events(u32 ctor) {
    call<void>(0x391e00);  // the game's static initialiser of the class's descriptor
    call<u32>(ctor, OBJ2);
    recorders(guest::ST13_VTABLE, FN_LO);
    put_u32(OBJ2 + LO_DEFINITION, HDEF2);
    put_f32(DEF + LODEF_GUARD_ARC, 10.0f);  // with no direction any arc guards
    answers[{OBJ, LO_SLOT_GUARD}] = 1;
    answers[{OBJ, LO_SLOT_DAMAGE}] = 10;
    const u32 sp = reg_u32(ctx, R_SP);
    put_u32(sp, 0);
    put_u32(sp + 8, 0);
    EXPECT_EQ(call<u32>(0x16ce70, OBJ, OBJ2, OBJ2, 10u, 0u, 0u, 0u, 0u), 1u);  // blocked
    return raised(OBJ2);
  }
};

TEST_F(St13Clash, AGuardedHitFromAScriptType13ClashesOnBothSides) {
  EXPECT_EQ(attacker_events(0x2c5c80), (std::vector<u32>{152}));
  EXPECT_EQ(raised(OBJ).front(), 152u);
  fresh();
  EXPECT_TRUE(attacker_events(0x169970).empty());  // a plain large object does not clash
  const std::vector<u32> own = raised(OBJ);
  EXPECT_TRUE(std::find(own.begin(), own.end(), 152u) == own.end());
}

}  // namespace st13_clash_test
}  // namespace lobj_test
