/*
 * Drives a table of guest function addresses through ps2_call and checks the effect each one
 * leaves in guest memory or the registers. One test plants an owner, a targetable object, a plain
 * object and a type-17 object, then walks the rows from top to bottom. Each row has a step that
 * loads the argument registers and calls, and a step that checks. The rows share the same list,
 * query, objects and scratch memory, so a row often starts from what earlier ones left.
 */
#include <functional>

#include "tests/guest/state_handlers/target_fixture.h"

namespace state_handlers_test {
namespace registration_test {

using TargetRegistration = TargetTest;

// Every entry of the target queries, collectors, object lists and script type 17 is in the
// function table and does its own work when reached through ps2_call.
TEST_F(TargetRegistration, EveryEntryIsReachedThroughPs2Call) {
  constexpr u32 LIST = 0x6d0000, OUT = 0x6c0000, COUNT = 0x6c0200, SCAN = 0x6c0400;
  constexpr u32 V = 0x6c1000;
  put_u32(OBJL_FREE_COUNT, 320);
  // The distances decide later results: from the owner at the origin, a is 3 units away along x
  // and b is 2 along y. So the sorted list starts with b, and the position row reads x = 3. Only a
  // gets a link component and a pool body, which makes it the one candidate the scans can take.
  const u32 owner = large(0, 0, 0), a = large(1, 3, 0, 0, 2), b = plain(2, 0, 2);
  targetable(a, 2);
  in_pool({a});
  const u32 q = query(0);
  // Just an address at this point; the row for 0x139780 writes the class word, so it must come
  // before the other type-17 rows.
  const u32 s17 = obj(5);
  put_u32(ST17_VTABLE + 68, 0x23d440);
  put_u32(ST17_VTABLE + 20, 0x0e1300);
  on_call(0x0e1300, [](GuestContext&) {});
  u32 dtors = 0;
  put_u32(TARGET_LINK_REGISTRY, 0x6f1000);
  put_u32(0x6f1000 + 8, 0x236dd0);
  put_vec4(V, {0, 0, 0, 0});
  put_vec4(V + 16, {0, -1, 0, 0});
  put_vec4(V + 32, {0, -2, 0, 1});

  struct Entry {
    u32 address;
    std::function<void()> run, check;
  };
  // Integers fill A0 to A3, then T0 to T3, so index 4 lands in T0. Unused integer registers are
  // zeroed so no value leaks in from the row before; unused float registers keep their old
  // contents.
  auto args = [&](std::vector<u32> ints, std::vector<f32> floats = {}) {
    for (u32 i = 0; i < 8; ++i)
      reg_set_u32(ctx, i < 4 ? R_A0 + i : R_T0 + i - 4, i < ints.size() ? ints[i] : 0);
    for (u32 i = 0; i < floats.size(); ++i) ctx.fpr[12 + i].f = floats[i];
  };
  auto go = [&](u32 at, std::vector<u32> ints, std::vector<f32> floats = {}) {
    args(ints, floats);
    ps2_call(ctx, at);
  };
  auto v0 = [&] { return reg_u32(ctx, R_V0); };
  // Order matters here: moving or inserting a row changes the state that later rows expect.
  Entry entries[] = {
      // object lists
      {0x1392f0, [&] { go(0x1392f0, {}); }, [&] { EXPECT_EQ(get_u32(OBJL_FREE_LIST), 320u); }},
      {0x139370, [&] { go(0x139370, {}); }, [&] { EXPECT_EQ(v0(), OBJL_POOL_NODES); }},
      {0x1393c0, [&] { go(0x1393c0, {OBJL_POOL_NODES}); },
       [&] { EXPECT_EQ(get_u32(OBJL_FREE_LIST), 320u); }},
      {0x139490,
       [&] {
         go(0x139490, {LIST, owner});
       },
       [&] { EXPECT_EQ(get_u32(LIST + 20), 1u); }},
      {0x139500,
       [&] {
         go(0x139500, {LIST, a});
         go(0x139500, {LIST, b});
       },
       [&] { EXPECT_EQ(get_u32(LIST), 2u); }},
      {0x1396c0, [&] { go(0x1396c0, {LIST}, {1.0f}); },
       [&] { EXPECT_EQ(get_u32(get_u32(LIST + 4) + 12), b); }},
      {0x1395f0,
       [&] {
         // A node of an object, as the re-sort hands each one back.
         const u32 node = call<u32>(0x139370);
         put_u32(node + guest::OBJN_OBJECT, a);
         go(0x1395f0, {LIST, node});
       },
       [&] { EXPECT_EQ(get_u32(LIST), 3u); }},
      {0x139580,
       [&] {
         // Must run while the list still holds b, because the next row empties it.
         go(0x139580, {LIST, b});
       },
       [&] { EXPECT_EQ(v0(), 1u); }},
      {0x1394b0, [&] { go(0x1394b0, {LIST}); }, [&] { EXPECT_EQ(get_u32(LIST), 0u); }},
      {0x139420,
       [&] {
         // Capture starts before the call and ends in the check, which needs the address as eight
         // hex digits: 0x6d1000 prints as 006d1000.
         testing::internal::CaptureStderr();
         go(0x139420, {0x6d1000, 1});
       },
       [&] {
         EXPECT_NE(testing::internal::GetCapturedStderr().find("delete of 006d1000"),
                   std::string::npos);
       }},
      {0x139400,
       [&] {
         on_call(0x139420, [&](GuestContext& c) { dtors += reg_u32(c, R_A1) == 0xffffffffu; });
         go(0x139400, {});
       },
       [&] { EXPECT_EQ(dtors, 320u); }},
      // target queries
      {0x139e00,
       [&] {
         go(0x139e00, {q, owner});
       },
       [&] { EXPECT_EQ(get_u32(q + OKQ_OWNER), owner); }},
      {0x13a220,
       [&] {
         put_u32(q, OKQ_KIND_ANY_SIDE);
         go(0x13a220, {q});
       },
       [&] { EXPECT_EQ(get_u32(q + 8), a); }},
      {0x13a480,
       [&] {
         // b has no link component or pool body, so finding it as the target shows that this call
         // set it, not a scan.
         go(0x13a480, {q, b, 1});
       },
       [&] { EXPECT_EQ(get_u32(q + 8), b); }},
      {0x139e40,
       [&] {
         // The forced target is locked, and a locked query ignores selection. The next row clears
         // it so that revalidation can pick a again.
         go(0x139e40, {q, a, 0, 0});
       },
       [&] { EXPECT_EQ(get_u8(q + OKQ_LOCK), 1u); }},
      {0x13a400, [&] { go(0x13a400, {q}); }, [&] { EXPECT_EQ(get_u32(q + 8), 0u); }},
      {0x13a580, [&] { go(0x13a580, {q}); }, [&] { EXPECT_EQ(get_u32(q + 8), a); }},
      {0x139ea0,
       [&] {
         // 5 - 1 leaves 4, still above zero, so no new query runs and a stays the target for the
         // rows below.
         put_f32(q + 32, 5.0f);
         go(0x139ea0, {q}, {1.0f});
       },
       [&] { EXPECT_EQ(get_f32(q + 32), 4.0f); }},
      {0x13b720,
       [&] {
         put_u8(q + 37, 1);
         blocked = [](test::Vec4) { return true; };
         go(0x13b720, {q, a});
       },
       [&] { EXPECT_EQ(v0(), 0u); }},
      {0x13a410, [&] { go(0x13a410, {q}); }, [&] { EXPECT_EQ(v0(), a); }},
      {0x13a610, [&] { go(0x13a610, {q}); }, [&] { EXPECT_EQ(v0(), 0u); }},  // a lies to the side
      {0x13a9f0,
       [&] {
         go(0x13a9f0, {OUT, q});
       },
       [&] { EXPECT_EQ(get_f32(OUT), 3.0f); }},
      {0x13aa20,
       [&] {
         go(0x13aa20, {q, OUT});
       },
       [&] { EXPECT_EQ(v0(), 0u); }},  // no model
      {0x13ab50, [&] { go(0x13ab50, {q}); }, [&] { EXPECT_EQ(v0(), owner); }},
      // collectors
      {0x139f80,
       [&] {
         go(0x139f80, {SCAN, owner, 1, 0, 0, 0});
       },
       [&] { EXPECT_EQ(get_u32(SCAN + OKS_COUNT), 1u); }},
      {0x1398c0,
       [&] {
         go(0x1398c0, {a, owner + LOBJ_POSITION}, {0.0f, 5.0f, 1.0f, 7.0f});
       },
       [&] { EXPECT_EQ(v0(), 1u); }},
      {0x13ab60,
       [&] {
         // Zeroed before each collector so that the count left by the previous row cannot affect
         // the result.
         put_u32(COUNT, 0);
         go(0x13ab60, {q, OUT, COUNT});
       },
       [&] { EXPECT_EQ(get_u32(COUNT), 1u); }},
      {0x13af10,
       [&] {
         put_u32(COUNT, 0);
         go(0x13af10, {q, OUT, COUNT});
       },
       [&] { EXPECT_EQ(get_u32(OUT), a); }},
      {0x13b390,
       [&] {
         put_words(guest::REGISTRY_SLOTS, {1, a});
         put_u32(COUNT, 0);
         go(0x13b390, {q, OUT, COUNT});
       },
       [&] { EXPECT_EQ(get_f32(OUT + 4), 1.0f); }},
      {0x13b430,
       [&] {
         put_u32(COUNT, 0);
         go(0x13b430, {q, OUT, COUNT});
       },
       [&] { EXPECT_EQ(get_u32(COUNT), 0u); }},
      {0x13b5e0,
       [&] {
         put_u32(COUNT, 0);
         // a is 3 units from the owner, hence the expected 3 / 220 in the word after the object.
         go(0x13b5e0, {q, OUT, COUNT});
       },
       [&] { EXPECT_EQ(get_f32(OUT + 4), 3.0f / 220.0f); }},
      {0x13ae60,
       [&] {
         // The point (0, -2, 0) lies two units from the origin along the direction (0, -1, 0),
         // which gives 2.
         go(0x13ae60, {V + 32, V, V + 16});
       },
       [&] { EXPECT_EQ(ctx.fpr[0].f, 2.0f); }},
      // script type 17
      {0x139780, [&] { go(0x139780, {s17}); }, [&] { EXPECT_EQ(get_u32(s17 + 8), ST17_CLASS); }},
      {0x1397f0, [&] { go(0x1397f0, {s17}); }, [&] { EXPECT_EQ(get_u32(ST17_LIST_HEAD), s17); }},
      {0x139bb0,
       [&] {
         // The second word packs two halves: 23 at +4 and the size 40 at +6. The size covers the
         // two words written at +32 and +36, since 36 + 4 = 40.
         put_words(OUT, {0, 23 | (40 << 16)});
         put_words(OUT + 32, {b, 1});
         go(0x139bb0, {s17, OUT});
       },
       [&] { EXPECT_EQ(get_u32(s17 + ST17_TARGETERS), 1u); }},
      {0x139860, [&] { go(0x139860, {s17}); },
       [&] { EXPECT_EQ(guest::obj_find_component(ctx, s17, COMPONENT_KEY_TARGET), 0u); }},
      {0x13b8a0, [&] { go(0x13b8a0, {s17}); }, [&] { EXPECT_EQ(get_u8(s17 + ST17_LISTED), 1u); }},
      {0x13b8d0, [&] { go(0x13b8d0, {s17}); }, [&] { EXPECT_EQ(get_u32(ST17_LIST_HEAD), 0u); }},
      {0x13b880,
       [&] {
         // The row before emptied the list; without relinking the object, the head would already
         // be 0 and the check would prove nothing.
         call<void>(0x13b8a0, s17);
         go(0x13b880, {});
       },
       [&] { EXPECT_EQ(get_u32(ST17_LIST_HEAD), 0u); }},
      {0x13b890,
       [&] {
         put_u8(OBJKIND_RELATION_OPTION, 1);
         go(0x13b890, {});
       },
       [&] { EXPECT_EQ(get_u8(OBJKIND_RELATION_OPTION), 0u); }},
      {0x139c70, [&] { go(0x139c70, {}); },
       [&] { EXPECT_EQ(get_u32(script_test::HEAP_FREE_WORD), 0x400000u); }},
      {0x139c30,
       [&] {
         // The two script arguments sit in the words just below the frame address. The check adds
         // both fields, 7 + 9 = 16, so it does not depend on which argument goes where.
         put_u32(guest::VM_FRAME, 0x6c3000);
         put_words(0x6c3000 - 8, {7, 9});
         put_u32(guest::SCRIPT_ARG_COUNT, 2);
         go(0x139c30, {s17});
       },
       [&] { EXPECT_EQ(get_u32(s17 + ST17_SIDE) + get_u32(s17 + ST17_LIMIT), 16u); }},
  };
  for (Entry& e : entries) {
    // Stops the test before ps2_call is given an address with no table entry.
    ASSERT_NE(guest_function_find(e.address), nullptr) << std::hex << e.address;
    e.run();
    e.check();
    // Later rows build on this one, so the first failure ends the walk and names the address.
    if (HasFailure()) FAIL() << std::hex << e.address;
  }
}

}  // namespace registration_test
}  // namespace state_handlers_test
