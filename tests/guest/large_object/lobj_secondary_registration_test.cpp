// Every guest entry of lobj_secondary.h is in the function table and does its own work when
// reached through ps2_call.
#include <functional>

#include "guest/large_object/lobj_behaviour.h"
#include "guest/large_object/lobj_hits.h"
#include "tests/guest/large_object/lobj_secondary_fixture.h"

namespace lobj_test {
namespace {

using LobjSecondaryRegistration = LobjSecondaryTest;

// The loop hands each check its own address back as a, so address and expectation stand side by
// side in one row. The rows share guest memory: between them the loop clears ops, answers and
// set_matrices and sets up OBJ and OBJ2 again, but it does not wipe blocks such as MODEL, TEXT,
// DEF or LOSEC_MSG. A new check therefore has to write the words it depends on and must not count
// on them being zero.
TEST_F(LobjSecondaryRegistration, EveryEntryIsReachedThroughPs2Call) {
  struct Entry {
    u32 address;
    std::function<void(u32)> check;
  };
  const std::vector<Entry> entries = {
      {0x178610, [&](u32 a) {
         // Without this bit the update returns early and leaves both the pair count and the timer
         // as they were.
         put_u8(OBJ + LO_F495, LOSEC_F495_UPDATED);
         put_u32(OBJ + LO_PAIR_COUNT, 2);
         model();
         put_u32(OBJ + LO_MODEL, MODEL);
         // The behaviour set has to be initialised for OBJ before the timer is planted. The step
         // of 0.5 then takes 2.0 down to 1.5.
         call(0x17b330, OBJ + LO_PARTS, OBJ);
         put_f32(OBJ + LO_PARTS + BSET_SCAN_TIMER, 2.0f);
         call(a, OBJ, 0.5f);
         EXPECT_EQ(get_u32(OBJ + LO_PAIR_COUNT), 0u);
         EXPECT_EQ(get_f32(OBJ + LO_PARTS + BSET_SCAN_TIMER), 1.5f);  // the behaviours stepped
       }},
      {0x178940, [&](u32 a) {
         put_u32(OBJ + LO_SCRIPT_FLAGS_REQ, 2);
         call(a, OBJ);
         EXPECT_EQ(get_u32(OBJ + LO_SCRIPT_FLAGS_DONE), 2u);
         EXPECT_EQ(get_u32(OBJ + LO_SCRIPT_FLAGS_REQ), 0u);
       }},
      {0x16bad0, [&](u32 a) {
         model();
         put_u32(OBJ + LO_MODEL, MODEL);
         // The table holds its entry count at +8 and entries of 16 bytes from +12, with the key
         // first and the value last. These words are one entry, key 1 with value 77.
         put_words(TEXT, {0, 0, 1, 1, 0, 0, 77});
         call(a, OBJ, TEXT);
         EXPECT_EQ(get_u32(OBJ + LO_MODEL_TABLE), TEXT);
         ASSERT_EQ(ops_of(MODEL, LOSEC_MODEL_SETUP_SLOT).size(), 1u);
         EXPECT_EQ(ops_of(MODEL, LOSEC_MODEL_SETUP_SLOT)[0].a[0], 77u);  // v(1) in a1
       }},
      {0x16bd90, [&](u32 a) {
         model();
         put_u32(OBJ + LO_MODEL, MODEL);
         answers[{MODEL, LO_MODEL_SLOT_MODE}] = LO_MODE_MOVING;
         EXPECT_EQ(call<u32>(a, OBJ), 1u);
       }},
      {0x16b520, [&](u32 a) {
         put_vec4(LOSEC_CAMERA + LOSEC_CAMERA_ROW1, {0, -1, 0, 0});
         // The stored value lies far from the 0.0 passed in, so the camera heading is computed
         // anew and not taken from the cache. The row (0, -1) is heading 0, which leaves the
         // input's own -pi/2.
         put_f32(OBJ + LOSEC_CAMERA_W, 100.0f);
         EXPECT_EQ(call<f32>(a, OBJ, 1.0f, 0.0f, 0.0f), -MATH_HALF_PI);
       }},
      {0x170b20, [&](u32 a) {
         call(a, OBJ, LOSEC_MSG);
         EXPECT_EQ(raised(OBJ), std::vector<u32>{25});
       }},
      {0x170e60, [&](u32 a) {
         call(a, OBJ, LOSEC_MSG);
         EXPECT_EQ(raised(OBJ), std::vector<u32>{26});
       }},
      {0x171140, [&](u32 a) {
         chances(OBJ, 0, 0, 0);
         put_u8(OBJ + LO_F495, LOSEC_F495_NOTICE);
         // The event name is built from the message: "On%d" with object 4 gives "On4", the name
         // the journal has to hold.
         put_string(LOSEC_NAMED_FORMAT, "On%d");
         put_u32(LOSEC_MSG + LOSEC_MSG_OBJECT, 4);
         journal({{"On4", 0}}, 1);
         put_u32(OBJ + LOSEC_INSTANCE, 0);
         put_u32(LOSEC_PART + SCRIPTABLE_INSTANCE, instance(0));
         call(a, OBJ, LOSEC_MSG);
         EXPECT_EQ(get_u8(OBJ + LO_F495), 0u);  // a chance of 0 clears the notice bit
         EXPECT_EQ(tick(instance(0), "On4"), 1u);  // the component's part got the event
       }},
      {0x171270, [&](u32 a) {
         chances(OBJ, 0, 0, 0);
         put_u8(OBJ + LO_F495, LOSEC_F495_NOTICE);
         put_string(LOSEC_NAMED2_FORMAT, "Two%d");
         put_u32(LOSEC_MSG + LOSEC_MSG_OBJECT, 9);
         journal({{"Two9", 0}}, 1);
         put_u32(OBJ + LOSEC_INSTANCE, 0);
         put_u32(LOSEC_PART + SCRIPTABLE_INSTANCE, instance(0));
         call(a, OBJ, LOSEC_MSG);
         EXPECT_EQ(get_u8(OBJ + LO_F495), LOSEC_F495_NOTICE);  // no chance drawn
         EXPECT_EQ(tick(instance(0), "Two9"), 1u);
       }},
      {0x1709e0, [&](u32 a) {
         put_u32(OBJ + LOSEC_AMOUNT, 5);
         // The comparison includes equality: 5 held covers 5 asked, but not 6.
         EXPECT_EQ(call<u32>(a, OBJ, 5u), 1u);
         EXPECT_EQ(call<u32>(a, OBJ, 6u), 0u);
       }},
      {0x1709f0, [&](u32 a) {
         put_u32(OBJ + LOSEC_AMOUNT, 5);
         put_u32(OBJ + LOSEC_AMOUNT_LIMIT, 6);
         EXPECT_EQ(call<u32>(a, OBJ), 0u);
       }},
      {0x170a10, [&](u32 a) {
         put_u32(OBJ + LOSEC_AMOUNT, 5);
         EXPECT_EQ(call<u32>(a, OBJ, 2u), 1u);
         EXPECT_EQ(get_u32(OBJ + LOSEC_AMOUNT), 3u);
       }},
      {0x170ab0, [&](u32 a) {
         // The loop gave the object a health of 10, so adding 5 gives 15, well under this maximum,
         // and no cap plays a part.
         put_u32(OBJ + LOSEC_HEALTH_MAX, 40);
         EXPECT_EQ(call<u32>(a, OBJ, 0u, 5u), 1u);
         EXPECT_EQ(get_u32(OBJ + LOSEC_HEALTH), 15u);
       }},
      {0x1700c0, [&](u32 a) {
         put_u32(OBJ + LO_DEFINITION, DEF);
         put_u32(DEF + LODEF_SIDE, 2);
         // Seen from the origin this point lies along -y, which is heading 0. The object starts at
         // heading 1.0, so a matrix for 0.0 can only come from the turn.
         put_vec4(OBJ2 + LO_POSITION, {0, -5, 0, 1});
         put_f32(OBJ + LOSEC_HEADING, 1.0f);
         call(a, OBJ, OBJ2, 0u);
         ASSERT_EQ(set_matrices.size(), 1u);  // the object faces the hitter in front of it
         EXPECT_EQ(set_matrices[0].second, rotation(OBJ, 0.0f));
       }},
      {0x1705f0, [&](u32 a) {
         put_u32(LOSEC_MSG + LOSEC_MSG_OBJECT, OBJ2);
         put_u32(LOSEC_MSG + LOSEC_MSG_RECORD, LOSEC_DATA);
         for (auto [o, d] : {std::pair{OBJ, DEF}, {OBJ2, LOSEC_DEF2}}) {
           put_u32(o + LO_DEFINITION, d);
           put_u32(d + LODEF_SIDE, 2);  // one side, not below 2
         }
         put_u32(LOSEC_DATA + LOSEC_DATA_SAME_SIDE, 1);
         put_u32(LOSEC_DATA + CDATA_REACT_COUNT, 1);
         slot8_init(ctx, OBJ + LO_SLOTS8);
         // A damage of 5 stays below the health of 10 that the loop set.
         answers[{OBJ, LO_SLOT_DAMAGE}] = 5;
         call(a, OBJ, LOSEC_MSG);
         EXPECT_EQ(get_u32(OBJ + LO_REACTION_LEFT), 1u);  // the landed hit started the reaction
       }},
      {0x16de70, [&](u32 a) {
         // Two bits are set, yet the answer is 1, so the entry returns a yes or no and not the raw
         // byte.
         put_u8(OBJ + LO_F491, 0x81);
         EXPECT_EQ(call<u32>(a, OBJ), 1u);
       }},
      {0x16de80, [&](u32 a) {
         // A fraction is used on purpose: cut down to an integer, 0.25 would be 0 and the answer
         // would be lost.
         put_f32(OBJ + LO_ATTACH_TIMER, 0.25f);
         EXPECT_EQ(call<u32>(a, OBJ), 1u);
       }},
      {0x16ed40, [&](u32 a) {
         put_u32(OBJ + LOSEC_WORD4488, 0x1234);
         EXPECT_EQ(call<u32>(a, OBJ), 0x1234u);
       }},
      {0x1705c0, [&](u32 a) {
         put_u32(OBJ + LO_COMPONENT, COMPONENT);
         put_u32(COMPONENT + LOSEC_COMP_BYTES, OUT);
         // The block starts with a word of 4 and its bytes begin at +8, so index 2 is the byte at
         // +10.
         put_u32(OUT, 4);
         put_u8(OUT + 8 + 2, 7);
         call(a, OBJ, 2u);
         EXPECT_EQ(get_u8(OUT + 8 + 2), 0u);
       }},
      {0x174cf0, [&](u32 a) {
         put_u8(OBJ + LO_F488, LOSEC_F488_NO_PAIR);
         put_f32(OBJ + LOSEC_PAIR_VALUE, 3.0f);
         EXPECT_EQ(call<u32>(a, OBJ, OBJ2, 0u), 0u);
         EXPECT_EQ(get_f32(OBJ + LOSEC_PAIR_VALUE), 3.0f);
       }},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    // ASSERT ends the whole test here, while an ASSERT inside a check returns from that lambda
    // alone and the loop goes on to the next entry.
    ASSERT_TRUE(guest_function_exists(e.address));
    ops.clear();
    answers.clear();
    set_matrices.clear();
    for (u32 obj : {OBJ, OBJ2}) {
      made(obj);
      put_u32(obj + LO_VITALITY + VITAL_HEALTH, 10);
    }
    e.check(e.address);
  }
}

}  // namespace
}  // namespace lobj_test
