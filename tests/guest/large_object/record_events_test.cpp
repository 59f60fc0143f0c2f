// The large object's construction, its vitality record (level, mask) and its event queue.
#include "tests/guest/large_object/lobj_fixture.h"

namespace lobj_test {
namespace {

// Adds nothing to the base fixture. These tests build the object themselves or work directly on
// its vitality record.
class LobjRecord : public LobjTest {};

// Construction over memory full of ones: the fields and bits it sets, those it leaves.
TEST_F(LobjRecord, ConstructionSetsItsFieldsAndOnlyItsFlagBits) {
  // Construction reads this vector from global memory, so it has to be filled before the object is
  // made. Three different numbers show that the components keep their order.
  put_words(LO_INIT_VECTOR, {f32_bits(1.5f), f32_bits(2.5f), f32_bits(3.5f)});
  // With 0xff in all bytes beforehand, a zero found afterwards was written by construction, and a
  // bit that is still one was either left alone or set.
  const u32 o = made(OBJ, 0xff);
  struct Field {
    u32 offset, value;
  };
  // Most of these are links, counts and pointers that must start at 0. The two factors start at
  // 1.0, compared here by their bit pattern.
  for (const Field& f : std::vector<Field>{
           {LO_VTABLE, LO_VTABLE_ADDRESS}, {LO_DESCRIPTOR, LO_CLASS}, {LO_LINK11_KEY, 11},
           {LO_LINK11, 0}, {LO_LINK11 + 16, 0}, {LO_LINK11_VECTOR, f32_bits(1.5f)},
           {LO_LINK11_VECTOR + 8, f32_bits(3.5f)}, {LO_MODEL, 0}, {LO_DEFINITION, 0}, {LO_DEF20, 0},
           {LO_EVENT_COUNT, 0}, {LO_ELEMENT, 0}, {LO_VOLUME, 0}, {LO_BODY, 0}, {LO_RUNNER, 0},
           {LO_WORD500, 0}, {LO_PARAMS_OWNER, 0}, {1316, 0}, {LO_RELATED_A, 0}, {LO_RELATED_B, 0},
           {LO_FOLLOWER + 8, 0}, {LO_FOLLOWER + 100, 0}, {LO_PARTS + LOPARTS_OWNER, 0},
           {LO_PARTS + LOPARTS_WORD12, 0}, {LO_DAMAGE_FACTOR, f32_bits(1.0f)}, {LO_F2332, f32_bits(1.0f)},
           {LO_ATTACHMENTS + 20, 0}, {LO_CHILDREN + 4, 0}, {LO_HANDLE_COUNT, 0}, {LO_GLOBAL_NEXT, 0},
           {LO_PENDING_LINK, 0}, {LO_TARGET_LINK, 0}, {LO_EVENT147, 0}, {LO_TRAIL_TIMER, 0},
           {LO_WORD2336, 0}, {LO_VITALITY + VITAL_TABLE, VITAL_TABLE_OWN},
           {LO_VITALITY + VITAL_HEALTH, 0}, {LO_VITALITY + VITAL_LEVEL, 0},
           {LO_VITALITY + VITAL_WORD64, 0}}) {
    SCOPED_TRACE(f.offset);
    EXPECT_EQ(get_u32(o + f.offset), f.value);
  }
  EXPECT_EQ(get_u16(o + LO_POOL_ID), 0xffff);
  EXPECT_EQ(get_u16(o + LO_SERIAL), 0);
  EXPECT_EQ(get_u8(o + LO_BYTE2344), 1);
  EXPECT_EQ(get_u8(o + LO_VOLUME_BYTE), 1);
  EXPECT_EQ(get_u8(o + LO_HANDLE_FLAG), 0);
  EXPECT_EQ(get_u8(o + LO_VITALITY + VITAL_HOLD), 0);
  // Flag bytes: +488 loses bits 1 and 7, +489 bits 0, 1, 5, 6, +490 nothing, +491 all counts and
  // bit 7, +492 bits 0, 4, 5, +493 bit 0, +494 bits 2 and 7, +495 bits 2, 3, 7.
  const u8 flags[8] = {0x7d, 0x9c, 0xff, 0x01, 0xce, 0xfe, 0x7b, 0x73};
  for (u32 k = 0; k < 8; ++k) EXPECT_EQ(get_u8(o + LO_F488 + k), flags[k]) << "byte " << 488 + k;
  EXPECT_EQ(get_u32(o + LO_LINK12 + 20), 12u);  // the link record set up as key 12
  // An empty slot has key 0 together with a tag of all ones, so both words are checked in each
  // slot.
  for (u32 k = 0; k < SLOT8_COUNT; ++k) {  // no remembered contacts
    EXPECT_EQ(get_u32(o + LO_SLOTS8 + SLOT8_STRIDE * k + SLOT8_KEY), 0u) << k;
    EXPECT_EQ(get_u32(o + LO_SLOTS8 + SLOT8_STRIDE * k + SLOT8_TAG), ~0u) << k;
  }
}

TEST_F(LobjRecord, LevelStaysBetweenZeroAndOne) {
  const u32 v = OBJ + LO_VITALITY;
  struct Case {
    f32 level, rate;
    u8 hold;
    bool add;
    f32 value, expected;
  };
  // Adding divides the value by the rate first: 0.5 / 2 = 0.25 and 1.0 / 4 = 0.25, the latter
  // taking 0.5 to 0.75. A rate of 0 must skip the division. Setting ignores the rate and just
  // clamps, and the hold byte forces 0 on both paths.
  for (const Case& k : std::vector<Case>{
           {0.9f, 2.0f, 0, true, 0.5f, 1.0f},   // 0.9 + 0.25 clamped
           {0.3f, 0.0f, 0, true, 5.0f, 0.3f},   // no rate: nothing added
           {0.2f, 1.0f, 0, true, -1.0f, 0.0f},
           {0.5f, 4.0f, 0, true, 1.0f, 0.75f},
           {0.5f, 1.0f, 1, true, 0.1f, 0.0f},   // held at 0
           {0.5f, 1.0f, 1, false, 0.7f, 0.0f},
           {0.5f, 1.0f, 0, false, 7.5f, 1.0f},
           {0.5f, 1.0f, 0, false, -3.0f, 0.0f},
           {0.5f, 1.0f, 0, false, 0.25f, 0.25f}}) {
    SCOPED_TRACE(k.value);
    // Level, hold and rate are written again for each row, since the previous call has left its
    // own result in the record.
    put_f32(v + VITAL_LEVEL, k.level);
    put_u8(v + VITAL_HOLD, k.hold);
    named_float(NREC_F116, k.rate);
    // 0x17af40 adds to the level and 0x17af00 replaces it.
    call(k.add ? 0x17af40 : 0x17af00, v, k.value);
    EXPECT_EQ(get_f32(v + VITAL_LEVEL), k.expected);
    EXPECT_EQ(call<f32>(0x17afc0, v), k.expected);
  }
}

TEST_F(LobjRecord, MaskTestUsesTheLowFiveBitsOfTheKind) {
  const u32 v = OBJ + LO_VITALITY;
  // The mask has bits 31 and 1 set. Kind 33 becomes 33 & 31 = 1 and therefore matches, just as 1
  // does, while 0 and 2 find their bits clear.
  call(0x17aef0, v, 0x80000002u);
  for (auto [kind, expected] : std::vector<std::pair<u32, u32>>{{1, 1}, {33, 1}, {31, 1}, {0, 0}, {2, 0}})
    EXPECT_EQ(call<u32>(0x17aed0, v, kind), expected) << kind;
  // Starts from 0 so that the 1.0 below must come from the call.
  put_u32(LO_GLOBAL_FACTOR, 0);
  call(0x17ae20);
  EXPECT_EQ(get_f32(LO_GLOBAL_FACTOR), 1.0f);
}

// ---- event queue ----

class LobjEvents : public LobjTest {
 protected:
  // The queue raises and fires events through the object's vtable, and a full queue prints through
  // the guest format string, so both must be in place before the first post.
  void SetUp() override {
    LobjTest::SetUp();
    put_u32(OBJ + LO_VTABLE, LO_VTABLE_ADDRESS);
    put_string(LO_EVENTS_FULL_FORMAT, "events full %d %d\n");
  }
  void post(u32 kind, u32 id) { call(0x174160, OBJ, kind, id); }
  // There is no kind argument here: a delayed post is stored as kind 4.
  void post_delayed(u32 id, f32 s) { call(0x174250, OBJ, id, s); }
  // The list as (kind, id, delay) triples.
  std::vector<std::array<u32, 3>> list() {
    std::vector<std::array<u32, 3>> v;
    for (u32 i = 0; i < get_u32(OBJ + LO_EVENT_COUNT); ++i) {
      // An entry is one packed word: kind in bits 0 to 6, id in bits 7 to 15, delay in
      // milliseconds in the upper half. Kind 3 with id 24 and no delay is 3 + 24 * 128 = 3075.
      const u32 e = get_u32(OBJ + LO_EVENTS + 4 * i);
      v.push_back({e & 0x7f, (e >> 7) & 0x1ff, e >> 16});
    }
    return v;
  }
  std::vector<u32> ids(u32 slot) {
    std::vector<u32> v;
    // The ids keep the order in which the slot was called, so a comparison also checks the order
    // of the events.
    for (const Op& op : ops_of(OBJ, slot)) v.push_back(op.a[0]);
    return v;
  }
};

TEST_F(LobjEvents, PostingKeepsOneEntryPerPairAndRaisesItOnce) {
  post(3, 24);
  post(3, 24);
  post(4, 7);  // timers are posted only with a delay
  EXPECT_EQ(list(), (std::vector<std::array<u32, 3>>{{3, 24, 0}}));
  EXPECT_EQ(ids(LO_SLOT_RAISE), (std::vector<u32>{24}));
  // With the entry already queued, fifteen more fill the list to its limit of sixteen.
  for (u32 id = 0; id < 15; ++id) post(1, id);
  ops.clear();
  // The line count is taken just before the overflow, so exactly one new line can be tied to it.
  // The refused post must neither raise the event nor change the list.
  const size_t lines = log_lines().size();
  post(2, 99);  // the seventeenth
  EXPECT_EQ(list().size(), 16u);
  EXPECT_TRUE(ops.empty());
  ASSERT_EQ(log_lines().size(), lines + 1);
  EXPECT_EQ(log_lines().back(), "events full 2 99");
}

TEST_F(LobjEvents, TimersCountDownAndExpireSilently) {
  // 0.3 seconds is stored as 300, and a step of 0.1 then takes off 100.
  post_delayed(9, 0.3f);
  EXPECT_EQ(list(), (std::vector<std::array<u32, 3>>{{4, 9, 300}}));
  call(0x1746f0, OBJ, 0.1f);
  EXPECT_EQ(list().at(0)[2], 200u);
  post_delayed(9, 0.1f);  // never shortens
  EXPECT_EQ(list().at(0)[2], 200u);
  post_delayed(9, 0.5f);  // lengthens
  EXPECT_EQ(list().at(0)[2], 500u);
  // Three posts of id 9 raised it once. Changing the delay of a queued timer does not raise it
  // again.
  EXPECT_EQ(ids(LO_SLOT_RAISE), (std::vector<u32>{9}));
  // This step uses up all 500 milliseconds. The entry goes away without the fired slot being
  // called, unlike when the queue is flushed.
  call(0x1746f0, OBJ, 0.5f);
  EXPECT_TRUE(list().empty());
  EXPECT_TRUE(ops_of(OBJ, LO_SLOT_FIRED).empty());
  EXPECT_EQ(call<u32>(0x174830, OBJ, 4u, 9u), 0u);
  // 65 seconds would still fit the sixteen-bit delay as 65000, yet it is refused. Zero, negative
  // and NaN delays must not queue anything either.
  for (f32 bad : {65.0f, 100.0f, 0.0f, -1.0f, std::nanf("")}) post_delayed(3, bad);
  EXPECT_TRUE(list().empty());
}

TEST_F(LobjEvents, FiringRemovesByKindAndId) {
  // The entry of kind 3 sits between the two of kind 2, so firing kind 2 has to step over it and
  // still reach the last one.
  for (auto [k, id] : std::vector<std::pair<u32, u32>>{{2, 5}, {3, 1}, {2, 6}}) post(k, id);
  call(0x174510, OBJ, 2u);
  EXPECT_EQ(ids(LO_SLOT_FIRED), (std::vector<u32>{5, 6}));
  EXPECT_EQ(list(), (std::vector<std::array<u32, 3>>{{3, 1, 0}}));
  // A handler that posts the same pair again while it runs changes nothing lasting.
  on_call(FN_LO + LO_SLOT_FIRED, [this](GuestContext&) { post(3, 1); });
  call(0x174410, OBJ, 3u, 1u);
  EXPECT_TRUE(list().empty());
  call(0x174410, OBJ, 3u, 1u);  // not queued: nothing happens
  EXPECT_TRUE(list().empty());
}

TEST_F(LobjEvents, IdsOutsideNineBitsAreStoredMaskedAndNeverMatched) {
  // 515 is stored as 515 & 0x1ff = 3. The duplicate check compares the full 515 with the stored 3
  // and finds no match, so the second post adds another entry.
  post(1, 512 + 3);
  post(1, 512 + 3);
  EXPECT_EQ(list(), (std::vector<std::array<u32, 3>>{{1, 3, 0}, {1, 3, 0}}));
  EXPECT_EQ(call<u32>(0x174830, OBJ, 1u, 512u + 3), 0u);
  EXPECT_EQ(call<u32>(0x174830, OBJ, 1u, 3u), 1u);
  // 129 has the same low seven bits as kind 1, but a query does not mask its kind, so it does not
  // match.
  EXPECT_EQ(call<u32>(0x174830, OBJ, 129u, 3u), 0u);
}

TEST_F(LobjEvents, TickFiresKindZeroFirstAndFlushKeepsKindFive) {
  post(0, 11);
  post_delayed(12, 0.05f);
  // One tick fires and removes the kind 0 entry and also counts the timer down, from 50 to 40
  // milliseconds.
  call(0x1746f0, OBJ, 0.01f);
  EXPECT_EQ(ids(LO_SLOT_FIRED), (std::vector<u32>{11}));
  EXPECT_EQ(list(), (std::vector<std::array<u32, 3>>{{4, 12, 40}}));
  call(0x174600, OBJ);  // cleared
  ops.clear();
  for (auto [k, id] : std::vector<std::pair<u32, u32>>{{5, 1}, {0, 2}, {5, 3}, {4, 4}}) {
    const u32 n = get_u32(OBJ + LO_EVENT_COUNT);
    // The words are written directly because an ordinary post refuses kind 4. It also keeps the
    // raise slot out of the picture and fixes the order of the entries.
    put_u32(OBJ + LO_EVENTS + 4 * n, k | id << 7);
    put_u32(OBJ + LO_EVENT_COUNT, n + 1);
  }
  call(0x174610, OBJ);
  // The flush does fire the kind 4 entry, although a timer that merely runs out stays silent. The
  // kind 5 entries stay queued in their old order.
  EXPECT_EQ(ids(LO_SLOT_FIRED), (std::vector<u32>{2, 4}));
  EXPECT_EQ(list(), (std::vector<std::array<u32, 3>>{{5, 1, 0}, {5, 3, 0}}));
}

}  // namespace
}  // namespace lobj_test
