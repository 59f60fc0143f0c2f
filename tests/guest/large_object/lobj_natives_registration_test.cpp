// Every guest entry of the large object's death, fade and script natives is in the function table
// and does its own work when reached through ps2_call; the binder registers the 19 methods.
#include <functional>

#include "guest/script_types_2/script_types_2.h"
#include "tests/guest/large_object/lobj_natives_fixture.h"

namespace lobj_test {
namespace {

// Runs guest functions by address and judges each by the guest memory and recorded operations it
// leaves. The first test walks a table whose rows pair a setup and call with a check; all rows
// share one fixture, so memory written by one is still there for the next. The second runs the
// binder without and then with a script image, comparing heap use and method cells before it reads
// the records.
class LonRegistration : public LonTest {};

TEST_F(LonRegistration, EveryEntryIsReachedThroughPs2Call) {
  struct Entry {
    // Only labels a failure; run spells the address again, so change both together.
    u32 address;
    std::function<void()> run;
    std::function<bool()> check;
  };
  constexpr u32 MEMBER = 0x7d4000, BINDING = 0x7d4100;
  // Order matters. Profile 14 makes the kill at 0x171420 silent, leaving the death events unsent,
  // so 0x171570 can still bring its global to 1. The row of 0x1738a0 zeroes the flags of the task
  // record 0x171750 took, so the new fade lands there again. A reward of 10 stays under the cap of
  // 50 and gives 2 pickups.
  const std::vector<Entry> entries = {
      {0x171420, [&] { put_u32(PROFILE_RECORD, 14); call(0x171420, OBJ); },
       [&] { return get_u8(OBJ + LO_F492) & LON_F492_DEAD; }},
      {0x171570, [&] { call(0x171570, OBJ); }, [&] { return global(LON_G_DEATH) == 1; }},
      {0x1716d0, [&] { call(0x1716d0, OBJ); }, [&] { return global(LON_G_SCRIPTED) == 1; }},
      {0x171c10, [&] { named("any", 50.0f); controlled(OBJ2); put_f32(OBJ + LO_HIT_VALUE, 10.0f); put_u8(OBJ + LO_F495, LON_F495_REWARD); call(0x171c10, OBJ, OBJ2); },
       [&] { return launched() == burst(2, OBJ2, 10.0f, 0); }},
      {0x171750, [&] { call(0x171750, OBJ, 1.0f); }, [&] { return get_u32(LOBJL_NEAR_HEAD) == OBJ; }},
      {0x1738a0, [&] { put_u8(LON_TASKS + TASK_FLAGS, 0); call(0x1738a0, OBJ, 2.0f); }, [&] { return get_f32(LON_TASKS + LON_FADE_END) == 2.0f; }},
      {0x1791d0, [&] { call(0x1791d0, OBJ); }, [&] { return !ops_of(OBJ, LON_SLOT_DIE).empty(); }},
      {0x1792f0, [&] { native_args({1, 2, 0}); call(0x1792f0, OBJ); }, [&] { return ops_of(OBJ, LON_SLOT_72).size() == 1; }},
      {0x179350, [&] { call(0x179350, OBJ); }, [&] { return ops_of(OBJ, LON_SLOT_12).size() == 1; }},
      {0x179360, [&] { native_args(std::vector<u32>(11, 0)); call(0x179360, OBJ); }, [&] { return ops_of(OBJ, LON_SLOT_84).size() == 1; }},
      {0x1793f0, [&] { native_args(std::vector<u32>(10, 0)); call(0x1793f0, OBJ); }, [&] { return ops_of(OBJ, LON_SLOT_92).size() == 1; }},
      {0x179470, [&] { native_args(std::vector<u32>(9, 0)); call(0x179470, OBJ); },
       [&] { return (get_u8(OBJ + LO_F495) & LO_F495_CHILDREN_MASK) != 0; }},
      {0x1794e0, [&] {
         // Slot 484 is called only for an object of this class or one derived from it. The second
         // word links to the base class; 0 ends the chain.
         put_words(LON_ST14_CLASS, {0, 0});
         put_u32(OBJ2 + GOBJ_DESCRIPTOR, LON_ST14_CLASS);
         put_u32(img.instances[1] + SINST_NATIVE, OBJ2);
         put_u8(img.instances[1] + SINST_FLAGS2, SINST_BOUND);
         // A script reference is the instance's offset from the image base, not its address.
         native_args({0, img.instances[1] - img.base, 0});
         call(0x1794e0, OBJ);
       },
       [&] { return ops_of(OBJ, LON_SLOT_484).size() == 1; }},
      {0x179570, [&] { native_args({1}); call(0x179570, OBJ); }, [&] { return get_u8(OBJ + LO_F488) & 1; }},
      {0x1795c0, [&] { put_u32(OBJ + LON_HEALTH, 77); native_args({}); call(0x1795c0, OBJ); },
       [&] { return get_u32(LON_RESULTS) == 77; }},
      {0x1795d0, [&] { put_u32(OBJ + LON_HEALTH_MAX, 88); native_args({}); call(0x1795d0, OBJ); },
       [&] { return get_u32(LON_RESULTS) == 88; }},
      {0x1795e0, [&] { put_u32(OBJ + LO_MODEL, model(0, 1)); free_chain_records(); call(0x1795e0, OBJ); },
       [&] { return get_u32(OBJ + LO_HANDLE_COUNT) == 1; }},
      {0x1795f0, [&] { native_args({9}); call(0x1795f0, OBJ); }, [&] { return get_u8(OBJ + LO_VOLUME_BYTE) == 1; }},
      {0x179670, [&] { call(0x179670, OBJ); }, [&] { return ops_of(OBJ, LON_SLOT_200).size() == 1; }},
      // The class's copies of the binding routines.
      {0x17ada0, [&] { put_words(MEMBER, {4, 0xffffffff, 0x1795f0}); call(0x17ada0, BINDING, MEMBER); },
       [&] { return get_u32(BINDING + 4) == 4 && get_u32(BINDING + 12) == 0x1795f0; }},
      {0x17adc0, [&] {
         // All four words are rewritten, so the row above is not needed. The last is the function
         // to run on OBJ.
         put_words(BINDING, {0, 0, 0xffffffff, 0x179670});
         call(0x17adc0, BINDING, OBJ);
       },
       [&] { return ops_of(OBJ, LON_SLOT_200).size() == 1; }},
      {0x179680, [&] { call(0x179680); }, [&] { return get_u32(img.method_cells[0][0]) != SCRIPT_UNBOUND; }},
  };
  for (const Entry& e : entries) {
    // Two rows expect exactly one call of slot 200; without this the later one would count 2.
    ops.clear();
    calls.clear();
    e.run();
    EXPECT_TRUE(e.check()) << std::hex << e.address;
  }
}

// The binder makes one record per method while an image is loaded: the class's invoker table and
// the member constant of its row; with no image it registers and allocates nothing.
TEST_F(LonRegistration, TheBinderCarriesTheMemberConstants) {
  // Distinct values expose a swapped or shifted row: row 3 holds 3, 0xffffffff, 0x100003. Rows are
  // 16 bytes apart, though only three words are filled.
  for (u32 k = 0; k < LON_METHOD_COUNT; ++k) put_words(LON_MEMBERS + 16 * k, {k, 0xffffffff, 0x100000 + k});
  const u32 free_before = get_u32(script_test::HEAP_FREE_WORD);
  const u32 image = get_u32(SCRIPT_IMAGE);
  put_u32(SCRIPT_IMAGE, 0);
  call(0x179680);
  call(0x179680);
  EXPECT_EQ(get_u32(script_test::HEAP_FREE_WORD), free_before);
  EXPECT_EQ(get_u32(img.method_cells[0][0]), SCRIPT_UNBOUND);
  put_u32(SCRIPT_IMAGE, image);
  call(0x179680);
  // The free count falls by 16 bytes, four words, per method: 304 for 19.
  EXPECT_EQ(free_before - get_u32(script_test::HEAP_FREE_WORD), 16u * LON_METHOD_COUNT);
  for (u32 k = 0; k < LON_METHOD_COUNT; ++k) {
    const u32 binding = get_u32(img.method_cells[0][k]);
    // Fatal, because the cell's value is used as an address next.
    ASSERT_NE(binding, SCRIPT_UNBOUND) << k;
    EXPECT_EQ(get_u32(binding), LON_INVOKERS);
    EXPECT_EQ((std::vector<u32>{get_u32(binding + 4), get_u32(binding + 8), get_u32(binding + 12)}),
              (std::vector<u32>{k, 0xffffffff, 0x100000 + k}))
        << k;
  }
}

}  // namespace
}  // namespace lobj_test
