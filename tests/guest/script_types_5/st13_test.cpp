// ScriptType13: a large object under its own class. The constructor leaves exactly what the
// large object's leaves but for the class's table and descriptor; the class tree the game's
// static initialisers fill makes it pass every kind test a large object passes; creation by
// class-name hash takes a large object's size from the heap, or nothing when the heap is short.
#include <vector>

#include "guest/script_types_5/st13.h"
#include "guest/startup/startup.h"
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
