#include "guest/script_natives/script_natives.h"
#include "guest/system/system.h"
#include "tests/guest/script/script_fixture.h"

namespace script_natives_test {
namespace class_binders_test {

constexpr u32 REGISTER_ALL = 0x1a9b20;
constexpr u32 HEAP_ARENA = 0x399a78;  // the engine heap's current arena pointer
constexpr u32 SCRIPTABLE_INVOKERS = 0x3954b8;  // ScriptableObject's invoker table
// The methods each builder binds, in the list's order. The registrar of global natives, the
// 15th, takes no heap; ScriptType05's builder, the 6th, binds nothing while the game data of its
// invoker table and methods is not known.
constexpr u32 METHODS[] = {6,  19, 16, 14, 12, 0,  21, 10, 14, 5,  6,  20, 12, 14, 19, 19,
                           13, 13, 4,  14, 6,  6,  6,  10, 2,  4,  3,  26, 9,  19, 10, 6,
                           4,  4,  7,  6,  9,  4,  8,  10, 1,  1,  1,  6,  6,  4,  10, 6,
                           4,  4,  3,  2,  9,  4};

using ClassBinders = script_test::ScriptTest;

TEST_F(ClassBinders, WithoutAnImageNothingIsBound) {
  const u32 start = get_u32(script_test::HEAP_FREE_WORD);
  call<void>(REGISTER_ALL);
  EXPECT_EQ(get_u32(script_test::HEAP_FREE_WORD), start);
}

// The builders run in the list's order: their bindings lie on the heap one after another, each
// builder's run of bindings naming its class's invoker table.
TEST_F(ClassBinders, BuildersRunInOrder) {
  load(script_test::one_class({}));
  const u32 first = get_u32(HEAP_ARENA), start = get_u32(script_test::HEAP_FREE_WORD);
  call<void>(REGISTER_ALL);
  u32 total = 0;
  for (u32 n : METHODS) total += n;
  const u32 made = (start - get_u32(script_test::HEAP_FREE_WORD)) / 16;
  EXPECT_EQ(made, total);
  std::vector<u32> runs;
  u32 table = 0;
  for (u32 i = 0; i < made; ++i) {
    const u32 t = get_u32(first + 16 * i);
    if (i == 0 || t != table) runs.push_back(0);
    ++runs.back();
    table = t;
  }
  std::vector<u32> want;
  for (u32 n : METHODS)
    if (n != 0) want.push_back(n);
  EXPECT_EQ(runs, want);
  EXPECT_EQ(get_u32(first), SCRIPTABLE_INVOKERS) << "ScriptableObject's first";
}

}  // namespace class_binders_test
}  // namespace script_natives_test
