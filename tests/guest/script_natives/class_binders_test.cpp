#include "guest/script_natives/script_natives.h"
#include "tests/guest/script/script_fixture.h"

namespace script_natives_test {
namespace class_binders_test {

constexpr u32 REGISTER_ALL = 0x1a9b20, ST00 = 0x23d580, ST17 = 0x139c70;
constexpr u32 ORDER[] = {0x23d580, 0x179680, 0x2c7310, 0x2c6940, 0x2c7d20, 0x185bf0, 0x2b4f80,
                         0x2a3180, 0x2bd400, 0x2e4940, 0x2e1970, 0x2c50e0, 0x2d5f00, 0x2c5cc0,
                         0x15d690, 0x1937c0, 0x196cb0, 0x18fb80, 0x18e7a0, 0x166830, 0x159910,
                         0x163650, 0x15a880, 0x2ba270, 0x12f4c0, 0x139c70, 0x2a2930, 0x2cb560,
                         0x29cd10, 0x2ac9b0, 0x1577d0, 0x164160, 0x1573a0, 0x2da5f0, 0x15de20,
                         0x15d940, 0x167b50, 0x164a90, 0x165710, 0x2b8d20, 0x2b93c0, 0x2cf8c0,
                         0x2bd0f0, 0x2cf730, 0x2cff30, 0x2d95b0, 0x2d1f20, 0x2df9a0, 0x2bed70,
                         0x2e0e50, 0x2e1610, 0x2ba7c0, 0x2d1a20, 0x2c0c80, 0x2c43a0};

using ClassBinders = script_test::ScriptTest;

// The builders run in the list's order; the two translated ones (scriptable objects first, script
// type 17 as the 26th) take their bindings from the heap at their places in it.
TEST_F(ClassBinders, BuildersRunInOrder) {
  std::vector<std::pair<u32, u32>> seen;  // (builder, heap free bytes when it ran)
  for (u32 b : ORDER)
    if (b != ST00 && b != ST17)
      on_call(b, [this, b, &seen](GuestContext&) {
        seen.push_back({b, get_u32(script_test::HEAP_FREE_WORD)});
      });
  on_call(0x12fab0, [](GuestContext&) {});  // the member setter
  const u32 start = get_u32(script_test::HEAP_FREE_WORD);
  call<void>(REGISTER_ALL);  // no image: the translated builders take nothing
  ASSERT_EQ(seen.size(), 53u);
  EXPECT_EQ(seen.back().second, start);
  seen.clear();
  load(script_test::one_class({}));
  call<void>(REGISTER_ALL);
  std::vector<u32> order;
  for (auto& s : seen) order.push_back(s.first);
  std::vector<u32> expected;
  for (u32 b : ORDER)
    if (b != ST00 && b != ST17) expected.push_back(b);
  EXPECT_EQ(order, expected);
  EXPECT_EQ(seen[0].second, start - 6 * 16);   // after the six scriptable methods
  EXPECT_EQ(seen[23].second, start - 6 * 16);  // 0x12f4c0, the 25th
  EXPECT_EQ(seen[24].second, start - 8 * 16);  // 0x2a2930, after script type 17's two
}

}  // namespace class_binders_test
}  // namespace script_natives_test
