// Every guest entry of the candidate lists and the pad input record, reached through ps2_call,
// doing its own work.
#include <functional>
#include <vector>

#include "tests/guest/controlled_objects/co_fixture.h"

namespace co_test {
namespace {

using CoBaseEntryTest = CoTest;

// Drives guest functions by address through the call path and compares the guest memory they leave
// with expected values. Each table row pairs a run step, which plants its inputs and makes the
// call, with a check step that reads the results back. The rows share one object, the LIST and OUT
// areas and the recorded operations, and they run in table order, so each run step must itself set
// whatever its check depends on.
TEST_F(CoBaseEntryTest, EveryEntryDoesItsWork) {
  const u32 o = make(0), key = make(1, LO_CLASS), other = make(2, LO_CLASS);
  // The pad record lies inside the object itself, so the input rows write to the memory of the
  // same object the list rows use.
  const u32 record = o + COB_PAD_INPUT;
  struct Entry {
    u32 address;
    std::function<void()> run, check;
  };
  auto reset_lists = [&] {
    // Zeroing the count is enough to empty a list, since keys() reads no further than the count.
    for (const u32 l : {CO_CAND_LIST0, CO_CAND_LIST1, CO_CAND_LIST2}) put_u32(o + l, 0);
  };
  const Entry entries[] = {
      {0x183bc0, [&] { put_u32(LIST, 0); call<s32>(0x183bc0, LIST, key, 0); },
       [&] { EXPECT_EQ(keys(LIST), std::vector<u32>{key}); }},
      {0x183b50,
       [&] {
         put_u32(LIST, 0);
         cand_list_push(ctx, LIST, key, 0);
         cand_list_push(ctx, LIST, other, 0);
         call<void>(0x183b50, LIST, key);
       },
       [&] { EXPECT_EQ(keys(LIST), std::vector<u32>{other}); }},
      {0x183e10,
       [&] {
         put_u32(LIST, 0);
         cand_list4_push(ctx, LIST, key, 0);
         call<void>(0x183e10, LIST, key);
       },
       [&] { EXPECT_TRUE(keys(LIST).empty()); }},
      {0x180de0,
       [&] {
         reset_lists();
         ops.clear();
         // A run step returns nothing, so the call's result is parked at OUT for the check to
         // read.
         put_u32(OUT, call<u32>(0x180de0, o, key, 1, 1));
       },
       [&] {
         EXPECT_EQ(get_u32(OUT), 1u);
         EXPECT_EQ(keys(o + CO_CAND_LIST1), std::vector<u32>{key});
         EXPECT_EQ(ops_of(OP_MESSAGE).size(), 1u);
       }},
      {0x180f60,
       [&] {
         reset_lists();
         // Pushing with 3 puts the key in all three lists, so a list found empty afterwards was
         // emptied by the call.
         cobj_lists_push(ctx, o, key, 3, 0);
         call<void>(0x180f60, o, key, 0);
       },
       [&] {
         EXPECT_TRUE(keys(o + CO_CAND_LIST0).empty());
         EXPECT_EQ(keys(o + CO_CAND_LIST1), std::vector<u32>{key});
       }},
      {0x180b70,
       [&] {
         reset_lists();
         cobj_lists_push(ctx, o, key, 3, 0);
         call<void>(0x180b70, o, 2);
       },
       [&] {
         EXPECT_EQ(keys(o + CO_CAND_LIST0), std::vector<u32>{key});
         EXPECT_TRUE(keys(o + CO_CAND_LIST1).empty());
         EXPECT_TRUE(keys(o + CO_CAND_LIST2).empty());
       }},
      {0x180d50,
       [&] {
         reset_lists();
         cobj_lists_push(ctx, o, key, 3, 0);
         // The argument is a duration added to the frame time: 1.5 + 2.0 gives the 3.5 expected in
         // the entry.
         put_f32(COB_FRAME_TIME_B, 1.5f);
         call<void>(0x180d50, o, key, 2.0f);
       },
       [&] { EXPECT_EQ(get_f32(entry(o + CO_CAND_LIST2, 0) + CANDE_SUPPRESS_UNTIL), 3.5f); }},
      {0x180ce0,
       [&] {
         reset_lists();
         cobj_lists_push(ctx, o, key, 3, 0);
         // The link starts out targeting the key, so the zero read back shows that the call
         // cleared it.
         link(o, key);
         call<void>(0x180ce0, o, key);
       },
       [&] {
         EXPECT_TRUE(keys(o + CO_CAND_LIST0).empty());
         EXPECT_TRUE(keys(o + CO_CAND_LIST2).empty());
         EXPECT_EQ(get_u32(get_u32(o + COB_TARGET_LINK) + OKQ_TARGET), 0u);
       }},
      {0x180f50,
       [&] {
         reset_lists();
         cobj_lists_push(ctx, o, key, 2, 0);
         put_u32(OUT, call<u32>(0x180f50, o, key));
         put_u32(OUT + 4, call<u32>(0x180f50, o, other));
       },
       [&] {
         EXPECT_EQ(get_u32(OUT), 1u);
         EXPECT_EQ(get_u32(OUT + 4), 0u);
       }},
      {0x1838a0,
       [&] {
         put_u32(LIST, 0);
         cand_list_push(ctx, LIST, key, 0);
         // Here the time is absolute and stored as given, unlike 0x180d50, which adds the frame
         // time.
         call<void>(0x1838a0, LIST, key, 4.0f);
       },
       [&] { EXPECT_EQ(get_f32(entry(LIST, 0) + CANDE_SUPPRESS_UNTIL), 4.0f); }},
      {0x183630,
       [&] {
         put_u32(LIST, 0);
         cand_list4_push(ctx, LIST, key, 0);
         call<void>(0x183630, LIST, key, 6.0f);
       },
       [&] { EXPECT_EQ(get_f32(entry(LIST, 0) + CANDE_SUPPRESS_UNTIL), 6.0f); }},
      {0x185110, [&] { call<void>(0x185110, record, o); }, [&] { EXPECT_EQ(get_u32(record + PIR_OWNER), o); }},
      {0x185550,
       [&] {
         put_u32(record + PIR_BINDING_COUNT, 2);
         put_u8(record + PB_FIRED, 1);
         put_u8(record + PB_BYTES + PB_FIRED, 1);
         // Both bindings start as fired but only the second is given the hold flag; the first must
         // lose its fired state and the second keep it.
         put_u8(record + PB_BYTES + PB_HOLD, 1);
         call<void>(0x185550, record, 0);
       },
       [&] {
         EXPECT_EQ(get_u8(record + PB_FIRED), 0u);
         EXPECT_EQ(get_u8(record + PB_BYTES + PB_FIRED), 1u);
       }},
      {0x185170,
       [&] {
         cobj_input_reset(ctx, record);
         cobj_input_set_owner(ctx, record, o);
         register_player(0, o, 0);
         // The binding is planted after the reset, which would otherwise be free to wipe it:
         // command 41 on mask 0x10, the mask pad slot 0 answers with 1.0.
         put_u32(record + PIR_BINDING_COUNT, 1);
         put_words(record, {41, 0x10});
         pad_values[{pad_slot(0), 0x10}] = 1.0f;
         ops.clear();
         call<void>(0x185170, record, 0.016f);
       },
       [&] {
         // The assertion leaves only this lambda, which keeps the index below in range; the
         // remaining rows still run.
         ASSERT_EQ(ops_of(OP_EVENT).size(), 1u);
         EXPECT_EQ(ops_of(OP_EVENT)[0].a1, 41u);
       }},
      {0x1857f0,
       [&] {
         put_u8(record + PIR_INPUT_ENABLED, 1);
         put_f32(record + PIR_STICK1_DIR_X, 0.25f);
         put_f32(record + PIR_STICK1_MAG, 0.5f);
         call<void>(0x1857f0, record, OUT, OUT + 4, OUT + 8);
       },
       [&] {
         EXPECT_EQ(get_f32(OUT), 0.25f);
         EXPECT_EQ(get_f32(OUT + 8), 0.5f);
       }},
      {0x185830,
       [&] {
         put_u8(record + PIR_INPUT_ENABLED, 1);
         put_f32(record + PIR_STICK1_Y, -0.75f);
         call<void>(0x185830, record, OUT + 16, OUT + 20);
       },
       [&] { EXPECT_EQ(get_f32(OUT + 20), -0.75f); }},
      {0x1858a0,
       [&] {
         put_u32(record + PIR_BINDING_COUNT, 7);
         put_u32(record + PIR_OWNER, o);
         put_u32(OUT + 32, 0);  // a record without text
         call<void>(0x1858a0, record, OUT + 12, 0);
       },
       [&] {
         EXPECT_EQ(get_u32(record + PIR_OWNER), 0u);
         // With no text to read, the owner is still replaced by the 0 passed in, while the binding
         // count stays at 7.
         EXPECT_EQ(get_u32(record + PIR_BINDING_COUNT), 7u);
       }},
  };
  for (const Entry& e : entries) {
    // The trace prints the address in decimal, so 0x183bc0 shows as 1588160.
    SCOPED_TRACE(e.address);
    // An unregistered address ends the whole test here, before the call is tried.
    ASSERT_TRUE(guest_function_exists(e.address));
    e.run();
    e.check();
  }
}

}  // namespace
}  // namespace co_test
