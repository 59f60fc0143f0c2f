// The linked-sequence state: the hand-over of the linked object with its list entry, the
// notification, and the entry's start call.
#include "tests/guest/state_classes_1/class_fixture.h"

namespace sc1_test {
namespace linked_sequence_test {

constexpr u32 APPLY = 0x2996a0, NOTIFY = 0x299730, START = 0x2997a0, READ = 0x299840;
constexpr u32 INST = 0x5d8000, RES = 0x5d9000;

class LinkedSequence : public ClassTest {
 protected:
  void SetUp() override {
    ClassTest::SetUp();
    other = large_object(1);
    put_u32(other.model + guest::MO_INSTANCE, INST);
    put_u32(INST + guest::MINST_RESOURCE, RES);
    // The resource's index block: two lists; list 0 = {41, 42}, list 1 has no entries.
    const u32 skel = RES + 0x100, index = skel + 0x100, table = index + 0x20;
    put_u32(RES + guest::ANIM_RES_SKELETON, 0x100);
    put_u32(skel + guest::ANIM_SKEL_INDEX, 0x100);
    put_u32(index + guest::ANIM_INDEX_LIST_COUNT, 2);
    put_u32(index + guest::ANIM_INDEX_LISTS, 0x20);
    put_words(table, {0x10, 0x20});
    put_words(table + 0x10, {2, 41, 42});
    put_words(table + 0x20, {0});
    put_u32(o.o + LOBJ_HOLDER, other.o);
  }
  u32 handed(u32 list) {
    log.clear();
    put_u32(o.o + LOBJ_HOLDER_LIST, list);
    EXPECT_EQ(call<s32>(APPLY, 0u, RUNNER), -1);
    const auto got = calls(op(LOBJ_OP_TAKE_LINKED));
    EXPECT_EQ(got.size(), 1u);
    if (got.empty()) return 0;
    EXPECT_EQ(got[0].a[0], o.o);
    EXPECT_EQ(got[0].a[1], other.o);
    return got[0].a[2];
  }
  Obj other;
};

TEST_F(LinkedSequence, TheLinkedObjectIsHandedWithItsListsFirstEntry) {
  EXPECT_EQ(handed(0), 41u);
  EXPECT_EQ(handed(1), 0xffffffffu);  // an empty list
  EXPECT_EQ(handed(2), 0xffffffffu);  // past the list table
  put_u32(INST + guest::MINST_RESOURCE, 0);
  EXPECT_EQ(handed(0), 0xffffffffu);  // no animation resource
  // No linked object: nothing is handed over, the bit is still cleared.
  put_u32(o.o + LOBJ_HOLDER, 0);
  put_u8(o.o + LOBJ_FLAGS488, 0xff);
  log.clear();
  call<s32>(APPLY, 0u, RUNNER);
  EXPECT_EQ(count(op(LOBJ_OP_TAKE_LINKED)), 0u);
  EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS488), 0xf7u);
}

TEST_F(LinkedSequence, NotifyAndApplySetAndClearBitThree) {
  put_u8(o.o + LOBJ_FLAGS488, 0x21);
  EXPECT_EQ(call<s32>(NOTIFY, 0u, RUNNER), -1);
  ASSERT_EQ(count(op(LOBJ_OP_NOTIFICATION)), 1u);
  EXPECT_EQ(last(op(LOBJ_OP_NOTIFICATION)).a[1], 0u);
  EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS488), 0x29u);
  call<s32>(APPLY, 0u, RUNNER);
  EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS488), 0x21u);
  call<s32>(NOTIFY, 0u, RUNNER);
  EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS488), 0x29u);
}

TEST_F(LinkedSequence, TheReaderAndTheStartCall) {
  put_u32(P + LNKSEQ_RATE, 0xcccccccc);
  put_u32(P + LNKSEQ_FLAG, 0xcccccccc);
  data({17});
  EXPECT_EQ(read(READ), 0u);
  EXPECT_EQ(seq(), 17);
  EXPECT_EQ(get_u32(P + LNKSEQ_RATE), 0xccccccccu);
  EXPECT_EQ(get_u8(P + LNKSEQ_FLAG), 0xccu);
  data({17, 1, f32_bits(0.5f)});
  EXPECT_EQ(read(READ), 1u);
  // The count word is not the reader's: 0 in fresh storage passes 0, 3.7 passes 3.
  for (const auto& [count_word, arg] : {std::pair{0.0f, 0u}, std::pair{3.7f, 3u}}) {
    log.clear();
    put_f32(P + LNKSEQ_COUNT, count_word);
    EXPECT_EQ(call<s32>(START, 0u, RUNNER), -1);
    EXPECT_EQ(clips(), (std::vector<Clip>{{17, arg, 1, 0.5f, 0}}));
  }
}

}  // namespace linked_sequence_test
}  // namespace sc1_test
