// Creation of kind objects by the definition's kind.
#include <string>

#include "guest/script_types_4/st53.h"
#include "tests/guest/kind_objects/kind_fixture.h"

namespace kind_test {
namespace {

class KindCreateTest : public KindTest {
 protected:
  void SetUp() override {
    KindTest::SetUp();
    creatable();
    put_mat4(VECS, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  }
  u32 create(s32 kind, u32 aux = 0, u32 extra = 0) {
    put_u32(DEF + KDEF_KIND, u32(kind));
    return kobj_create(ctx, 0x770000, VECS, 0x771000, DEF, aux, 5, 6, extra, 1.0f, 2.0f, 3.0f, 4.0f,
                       5.0f, 6.0f);
  }
};

TEST_F(KindCreateTest, EachKindBuildsItsClassStampsTheSlotAndLinks) {
  // The kind-4 and kind-8 tables, and those the run-time builds, reach the recorders of the kinds
  // they derive from.
  for (u32 s = 0; s < SLOTS; ++s) {
    for (u32 table : {KOBJ4_VTABLE, KOB5_VTABLE_ADDRESS}) put_u32(table + 4 * s, FN_K3 + 4 * s);
    for (u32 table : {KOBJ8_VTABLE, KOB1_VTABLE_ADDRESS, KOB2_VTABLE_ADDRESS, KOB6_VTABLE_ADDRESS,
                      KOB7_VTABLE_ADDRESS})
      put_u32(table + 4 * s, FN_K0 + 4 * s);
  }
  const u32 tables[9] = {KOB0_VTABLE_ADDRESS, KOB1_VTABLE_ADDRESS, KOB2_VTABLE_ADDRESS,
                         KOB3_VTABLE_ADDRESS, KOBJ4_VTABLE,        KOB5_VTABLE_ADDRESS,
                         KOB6_VTABLE_ADDRESS, KOB7_VTABLE_ADDRESS, KOBJ8_VTABLE};
  for (s32 kind = 0; kind < 9; ++kind) {
    SCOPED_TRACE(kind);
    put_f32(KSLOT_CLOCK, 10.0f + f32(kind));
    ops.clear();
    const u32 o = create(kind);
    ASSERT_EQ(o, block(u32(kind)));
    EXPECT_EQ(get_u32(o + KOB_VTABLE), tables[kind]);
    EXPECT_EQ(get_u32(o + KOB_DESCRIPTOR), KOB_CLASS);
    EXPECT_EQ(get_u32(slot_record(u32(kind)) + KSLOT_OBJECT), o);
    EXPECT_EQ(get_f32(slot_record(u32(kind)) + KSLOT_TIME), 10.0f + f32(kind));
    EXPECT_EQ(get_u32(startup::G_OBJLIST_HEAD), o);
    EXPECT_EQ(ops_of(o, KOB_SLOT_LINKED_IN).size(), 1u);
  }
  EXPECT_EQ(inits.size(), 9u);
  EXPECT_EQ(get_u8(block(5) + K5_DEFLECTED), 0u);
}

TEST_F(KindCreateTest, ArgumentsReachTheInitialiser) {
  struct Case {
    u8 no_aux;
    u32 extra;
    u32 aux_seen;
    f32 f4;
  };
  for (Case k : {Case{0, 0, AUX_RECORD, 0.0f}, Case{1, 0, 0, 0.0f}, Case{0, 0x4545, AUX_RECORD, 4.0f}}) {
    SCOPED_TRACE(k.no_aux * 10 + (k.extra != 0));
    put_u8(DEF + KDEF_NO_AUX, k.no_aux);
    inits.clear();
    const u32 o = create(0, AUX_RECORD, k.extra);
    ASSERT_EQ(inits.size(), 1u);
    const Init& in = inits[0];
    const u32 words[8] = {o, 0x770000, VECS, 0x771000, DEF, k.aux_seen, 5, 6};
    for (u32 i = 0; i < 8; ++i) EXPECT_EQ(in.a[i], words[i]) << i;
    EXPECT_EQ(in.stack, k.extra);
    EXPECT_EQ(in.f[0], 1.0f);
    EXPECT_EQ(in.f[1], 2.0f);
    EXPECT_EQ(in.f[2], 3.0f);
    EXPECT_EQ(in.f[3], k.f4);
    EXPECT_EQ(in.f[5], k.extra != 0 ? 6.0f : 0.0f);
  }
}

TEST_F(KindCreateTest, AKindOutsideTheTableMakesNothingAndHandsTheSlotBack) {
  // Slot 0 still names the object an earlier creation built there, long since released.
  const u32 stale = bare(0);
  put_u8(stale + KOB_FINISHED, 1);
  put_u32(slot_record(0) + KSLOT_OBJECT, stale);
  for (s32 kind : {9, -1}) {
    SCOPED_TRACE(kind);
    put_u32(startup::G_OBJLIST_HEAD, 0);
    ops.clear();
    EXPECT_EQ(create(kind), 0u);
    EXPECT_EQ(get_u32(startup::G_OBJLIST_HEAD), 0u);
    EXPECT_EQ(get_u32(KSLOT_IN_USE), 0u);
    EXPECT_EQ(get_u32(KSLOT_FREE_COUNT), KSLOT_COUNT);
    // The next sweep finds nothing to tear down: the stale object is left alone.
    kslot_pool_sweep(ctx);
    EXPECT_TRUE(ops_of(stale, KOB_SLOT_END).empty());
    EXPECT_TRUE(inits.empty());
  }
}

// A spawner whose lookup found no definition hands 0: nothing is made and no slot is taken
// (one line).
TEST_F(KindCreateTest, NoDefinitionMakesNothing) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(kobj_create(ctx, 0x770000, VECS, 0x771000, 0u, 0u, 5, 6, 0u, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f,
                        6.0f),
            0u);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("no definition to make a kind object from"), std::string::npos) << err;
  EXPECT_EQ(get_u32(KSLOT_IN_USE), 0u);
  EXPECT_EQ(get_u32(KSLOT_FREE_COUNT), KSLOT_COUNT);
  EXPECT_TRUE(inits.empty());
}

TEST_F(KindCreateTest, The33rdObjectEvictsTheOldest) {
  for (u32 i = 0; i < KSLOT_COUNT; ++i) {
    put_f32(KSLOT_CLOCK, i == 0 || i == 1 ? 1.0f : 2.0f + f32(i));
    ASSERT_EQ(create(0), block(i));
  }
  ops.clear();
  put_f32(KSLOT_CLOCK, 100.0f);
  // Slots 0 and 1 share the oldest time: the one nearer the used list's head goes.
  EXPECT_EQ(create(0), block(0));
  EXPECT_EQ(ops_of(block(0), KOB_SLOT_END).size(), 1u);
  EXPECT_TRUE(ops_of(block(1), KOB_SLOT_END).empty());
  EXPECT_EQ(get_f32(slot_record(0) + KSLOT_TIME), 100.0f);
  EXPECT_EQ(get_u32(KSLOT_IN_USE), KSLOT_COUNT);
}

}  // namespace
}  // namespace kind_test
