// Profile items at set-up and pick-up, their attachments and parts, pick-up and loss, and the
// small natives and overrides of the controlled object.
#include <algorithm>
#include <string>

#include "guest/large_object/lobj_natives.h"
#include "guest/draw_methods/draw_items.h"
#include "guest/model/model.h"
#include "guest/model_draw/model_draw.h"
#include "guest/script/script.h"
#include "guest/script_natives/script_natives.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/script_types_5/script_types_5.h"
#include "guest/state_handlers/state_handlers.h"
#include "tests/guest/controlled_objects/co_items_fixture.h"
#include "tests/guest/small_systems/cue_requests.h"
#include "tests/guest/system/engine_config.h"
#include "tests/support/low_memory.h"
#include "runtime/host/diag.h"

namespace co_test {
namespace {

class CoItemsPickup : public CoItemsTest {
 protected:
  void SetUp() override {
    CoItemsTest::SetUp();
    o = player(0, 0);
    vitals(o, 10, 50, 5, 10);
  }
  u32 o = 0;
};

// The set-up takes player 1's column throughout; negative starting ids are skipped, 0 is entered.
TEST_F(CoItemsPickup, ProfileSetupFromTheNamedRecord) {
  const u32 p1 = player(1, 1);
  select_named(NAMED);
  put_f32(NAMED + COI_NR_HEALTH + 24, 120.9f);
  put_f32(NAMED + COI_NR_WORD_4488 + 24, 2.5f);
  put_f32(NAMED + COI_NR_GAUGE + 24, 40.2f);
  put_f32(NAMED + COI_NR_WORD_4492 + 24, 0.75f);
  put_f32(NAMED + COI_NR_HEALTH, 999.0f);  // player 0's column is not read
  const s32 start13[8] = {0, -1, 3, -5, -1, -1, -1, -1}, start12[8] = {-1, 8, -1, -1, -1, -1, -1, 9};
  for (u32 k = 0; k < 8; ++k) {
    put_u32(NAMED + COI_NR_ITEMS13 + 32 + 4 * k, u32(start13[k]));
    put_u32(NAMED + COI_NR_ITEMS12 + 32 + 4 * k, u32(start12[k]));
    put_u32(NAMED + COI_NR_ITEMS13 + 4 * k, 77);
  }
  owns(1, {50, 51}, {52});
  put_f32(p1 + CO_ITEM_MUL_4480, 7.0f);
  cobj_profile_setup(ctx, p1);
  EXPECT_EQ(health(p1), 120);
  EXPECT_EQ(health_max(p1), 120);
  EXPECT_EQ(gauge(p1), 40);
  EXPECT_EQ(get_f32(p1 + CO_WORD_4488), 2.5f);
  EXPECT_EQ(get_f32(p1 + CO_WORD_4492), 0.75f);
  EXPECT_EQ(ids13(1), (std::vector<u32>{0, 3}));
  EXPECT_EQ(ids12(1), (std::vector<u32>{8, 9}));
  EXPECT_EQ(get_f32(p1 + CO_ITEM_MUL_4480), 1.0f);  // the recompute ran
}

TEST_F(CoItemsPickup, ProfileSetupWithoutNamedRecordKeepsVitals) {
  owns(0, {50}, {52});
  put_f32(o + CO_ITEM_MUL_4484, 3.0f);
  cobj_profile_setup(ctx, o);
  EXPECT_EQ(health_max(o), 50);
  EXPECT_EQ(health(o), 10);
  EXPECT_TRUE(ids13(0).empty());
  EXPECT_TRUE(ids12(0).empty());
  EXPECT_EQ(get_f32(o + CO_ITEM_MUL_4484), 1.0f);
}

// The effects themselves, as each is given (the kind that selects each is not located).
TEST_F(CoItemsPickup, ImmediateEffects) {
  const u32 p1 = player(1, 1);
  register_player(0, o, 0);
  register_player(1, p1, 1);
  const u32 r = item13(0, 5);
  put_u32(r + COI13_AMOUNT, 100);
  cobj_pickup_effect(ctx, o, r, COI_E4);
  EXPECT_EQ(health(o), 50);  // 10 + 50, held at the maximum
  put_u32(r + COI13_AMOUNT, 20);
  cobj_pickup_effect(ctx, o, r, COI_E4);
  EXPECT_EQ(health(o), 50);
  vitals(o, 10, 50, 5, 10);
  cobj_pickup_effect(ctx, o, r, COI_E4);
  EXPECT_EQ(health(o), 20);

  put_f32(o + LO_VITALITY + VITAL_LEVEL, 0.5f);
  put_f32(p1 + LO_VITALITY + VITAL_LEVEL, 0.9f);
  cobj_pickup_effect(ctx, o, r, COI_E2);
  EXPECT_EQ(get_f32(o + LO_VITALITY + VITAL_LEVEL), 0.5f + pct(20));
  EXPECT_EQ(get_f32(p1 + LO_VITALITY + VITAL_LEVEL), 0.9f);
  cobj_pickup_effect(ctx, o, r, COI_E3);
  EXPECT_EQ(get_f32(o + LO_VITALITY + VITAL_LEVEL), (0.5f + pct(20)) + pct(20));
  EXPECT_EQ(get_f32(p1 + LO_VITALITY + VITAL_LEVEL), 1.0f);  // held at the top
  // The item event marks the current profile entry and asks cue 40 for the character.
  cue_test::plant_cue_requests();
  const u32 entry = profile_current_entry(ctx, PROFILE_RECORD);
  for (u8 effect : {COI_E1, COI_E5, COI_E7, COI_NONE}) cobj_pickup_effect(ctx, o, r, effect);
  EXPECT_EQ(get_u8(entry + PEN_BONUS), 0u);
  EXPECT_TRUE(cue_test::requested_cues().empty());
  cobj_pickup_effect(ctx, o, r, COI_E6);
  EXPECT_EQ(get_u8(entry + PEN_BONUS), 1u);
  EXPECT_EQ(cue_test::requested_cues(), (std::vector<s32>{40}));
}

// A pick-up kind below 8 selects its effect through the map the configuration gives, here none:
// the effect is refused with one line and nothing changes; other kinds do nothing and say nothing.
TEST_F(CoItemsPickup, APickUpKindsEffectIsRefused) {
  const u32 r = item13(0, 5);
  put_u32(r + COI13_AMOUNT, 100);
  struct Case {
    s32 kind;
    int lines;
  } cases[] = {{8, 0}, {-1, 0}, {0, 1}, {7, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kind);
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    cobj_item_apply_effect(ctx, o, k.kind, r);
    cobj_item_apply_effect(ctx, o, k.kind, r);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), k.lines) << err;
    EXPECT_EQ(health(o), 10);
  }
}

// The pick-up kinds mapped by the engine configuration: kinds 0 to 6 to E4, E2, E3, E1, E6, E5
// and E7, kind 7 to none.
class CoItemsPickupConfigured : public CoItemsPickup, protected test::EngineConfig {
 protected:
  void SetUp() override {
    CoItemsPickup::SetUp();
    engine_config_start(ctx);
    p1 = player(1, 1);
    register_player(0, o, 0);
    register_player(1, p1, 1);
    r = item13(0, 5);
    put_u32(r + COI13_AMOUNT, 20);
  }
  void TearDown() override {
    engine_config_stop();
    CoItemsPickup::TearDown();
  }
  void configure(const std::string& text) { ASSERT_TRUE(load_engine_config(ctx, text)); }
  // Health, the two levels, the entry's mark and the cues asked for after one kind's effect from
  // health 10 of 50 and levels 0.5 and 0.9; what was said.
  struct After {
    s32 health;
    f32 level, level1;
    u32 mark;
    std::vector<s32> cues;
    bool operator==(const After&) const = default;
  };
  After apply(s32 kind, std::string* said = nullptr) {
    vitals(o, 10, 50, 5, 10);
    put_f32(o + LO_VITALITY + VITAL_LEVEL, 0.5f);
    put_f32(p1 + LO_VITALITY + VITAL_LEVEL, 0.9f);
    cue_test::plant_cue_requests();
    const u32 entry = profile_current_entry(ctx, PROFILE_RECORD);
    put_u8(entry + PEN_BONUS, 0);
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    cobj_item_apply_effect(ctx, o, kind, r);
    const std::string err = testing::internal::GetCapturedStderr();
    if (said != nullptr) *said = err;
    return {health(o), get_f32(o + LO_VITALITY + VITAL_LEVEL), get_f32(p1 + LO_VITALITY + VITAL_LEVEL),
            get_u8(entry + PEN_BONUS), cue_test::requested_cues()};
  }
  u32 p1 = 0, r = 0;
};

TEST_F(CoItemsPickupConfigured, EachPickUpKindHasTheEffectItIsMappedTo) {
  configure("item_pickup_effects (E4 E2 E3 E1 E6 E5 E7 none)\n");
  const f32 up = 0.5f + pct(20);
  const After unchanged{10, 0.5f, 0.9f, 0, {}};
  struct Case {
    s32 kind;
    After want;
  } cases[] = {
      {0, {20, 0.5f, 0.9f, 0, {}}},  // healing: a fifth of the maximum
      {1, {10, up, 0.9f, 0, {}}},    // the character's level
      {2, {10, up, 1.0f, 0, {}}},    // both players' levels, held at the top
      {3, unchanged},                {4, {10, 0.5f, 0.9f, 1, {40}}},  // the item event
      {5, unchanged},                {6, unchanged}, {7, unchanged},  // none
      {8, unchanged},                {-1, unchanged},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kind);
    std::string said;
    EXPECT_EQ(apply(k.kind, &said), k.want);
    EXPECT_EQ(said, "");
  }
  // The pick-up applies both of the item's kinds before it takes the item.
  put_words(r + COI13_KIND_A, {0, 1});
  vitals(o, 10, 50, 5, 10);
  put_f32(o + LO_VITALITY + VITAL_LEVEL, 0.5f);
  owns(0, {});
  cobj_take_item13(ctx, o, r);
  EXPECT_EQ(health(o), 20);
  EXPECT_EQ(get_f32(o + LO_VITALITY + VITAL_LEVEL), up);
  EXPECT_EQ(ids13(0), (std::vector<u32>{5}));
}

// A pick-up map of another kind or count, or naming what is not a pick-up effect, is refused
// whole with one line naming the variable, and the pick-up has no effect.
TEST_F(CoItemsPickupConfigured, APickUpMapOfAnotherKindIsRefusedWithItsLine) {
  const After unchanged{10, 0.5f, 0.9f, 0, {}};
  struct Case {
    const char* value;
    const char* said;
  } cases[] = {
      {"(E4 E2 E3 E1 E6 E5 E7)", "gives 7 values where 8 are read"},
      {"(4 2 3 1 6 5 7 0)", "gives an integer as value 1 where a text is read"},
      {"(E4 E2 E3 E1 E6 E5 E7 E8)", "gives a name that is neither none nor E1 to E7 (value 8)"},
      {"(E4 E2 E3 E1 E6 E5 A1 none)", "gives a name that is neither none nor E1 to E7 (value 7)"},
      {"E4", "gives 1 value where 8 are read"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.value);
    configure(std::string("item_pickup_effects ") + k.value + "\n");
    std::string said;
    EXPECT_EQ(apply(0, &said), unchanged);
    EXPECT_EQ(said, std::string("[cobj] the pick-up effects of item kinds 0 to 7 are refused (variable "
                                "item_pickup_effects ") +
                        k.said + "): a picked-up item has no immediate effect\n");
  }
}

// The later matching item sets the values; category-12 items win; a model id reconfigures the
// attachment from its keyed entry (4, id), which clears the values earlier items set.
TEST_F(CoItemsPickup, SetAttachmentAppliesTheOwnedItems) {
  const u32 model_row = row(COI_CAT_MODEL, 16, 0, 44);
  const u32 entry = keyed3({{4, 44, {{200, 0x7a0200}}}});
  const u32 a = make(10);
  put_u32(a + ST14_ENTRY, 0);
  put_u32(a + ST14_LEVEL, 2);
  const u32 r1 = item13(0, 1), r2 = item13(1, 2), r3 = item13(2, 3), r12 = item12(0, 4);
  put_u32(r1 + COI13_SLOTS, 0x4);
  put_words(r1 + COI13_ATTACH_A, {11, 12});
  put_u32(r1 + COI13_MODEL, 44);
  put_u32(r2 + COI13_SLOTS, 0x6);
  put_words(r2 + COI13_ATTACH_A, {21, 0});
  put_u32(r3 + COI13_SLOTS, 0x1);  // another slot
  put_words(r3 + COI13_ATTACH_A, {31, 32});
  put_u32(r12 + COI12_SLOTS, 0x4);
  put_words(r12 + COI12_ATTACH_A, {0, 42});
  owns(0, {1, 2, 3, 99}, {4});
  cobj_set_attachment(ctx, o, 2, a, 0);
  EXPECT_EQ(get_u32(o + LO_ATTACHMENTS + 8), a);
  EXPECT_EQ(get_u32(a + COI_ATT_MODEL_ROW), model_row);
  EXPECT_EQ(get_u32(a + ST14_ENTRY), entry);
  EXPECT_EQ(get_u32(a + ST14_TRAIL_RES), 0x7a0200u);
  EXPECT_EQ(get_u32(a + ST14_LEVEL), 0u);
  EXPECT_EQ(get_u32(a + COI_ATT_VALUE_A), 21u);
  EXPECT_EQ(get_u32(a + COI_ATT_VALUE_B), 42u);

  // The resource it has already: nothing is reconfigured or cleared.
  put_words(r1 + COI13_ATTACH_A, {0, 0});
  put_u32(a + ST14_LEVEL, 2);
  cobj_set_attachment(ctx, o, 2, a, 0);
  EXPECT_EQ(get_u32(a + ST14_LEVEL), 2u);
  EXPECT_EQ(get_u32(a + COI_ATT_VALUE_A), 21u);
  EXPECT_EQ(get_u32(a + COI_ATT_VALUE_B), 42u);

  put_u32(o + LO_ATTACHMENTS + 4, a);
  cobj_set_attachment(ctx, o, 1, 0, 0);
  EXPECT_EQ(get_u32(o + LO_ATTACHMENTS + 4), 0u);
  EXPECT_EQ(get_u32(a + ST14_LEVEL), 2u);
}

// With no part made (two are there), the part made last takes the items' effect kind; category
// 12 wins.
TEST_F(CoItemsPickup, SpawnPartSetsTheLastPartsEffect) {
  constexpr u32 P0 = PARTS, P1 = PARTS + 0x200;
  put_words(o + LO_ATTACHED_PARTS, {P0, P1});
  put_u8(o + LO_F491, 0x40);  // two parts: no more are made
  struct Case {
    s32 key;
    s32 part13, part12, want;
  };
  for (const Case& k : {Case{0, 5, 0, 5}, Case{0, 5, 6, 6}, Case{0, 0, 0, 9}, Case{3, 5, 6, 9}}) {
    put_u32(o + CO_PLAYER_KEY, u32(k.key));
    put_u32(item13(0, 1) + COI13_PART, u32(k.part13));
    put_u32(item12(0, 2) + COI12_PART, u32(k.part12));
    owns(0, {1}, {2});
    put_u32(P0 + LAP_EFFECT_ID, 1);
    cobj_spawn_part(ctx, o, -1, -1, 9, 0, 0, 0);
    EXPECT_EQ(get_u32(P1 + LAP_EFFECT_ID), u32(k.want)) << k.part13 << " " << k.part12;
    EXPECT_EQ(get_u32(P0 + LAP_EFFECT_ID), 1u);
  }
  // None made and none to make (the heap gives nothing): no part is set, and the words after
  // the two parts' (the large object's model children) are left alone.
  constexpr u32 CHILD = PARTS + 0x400;
  put_u8(o + LO_F491, 0);
  put_words(o + LO_ATTACHED_PARTS, {0, 0, 0, CHILD});
  put_u32(CHILD + LAP_EFFECT_ID, 1);
  cobj_spawn_part(ctx, o, -1, -1, 9, 0, 0, 0);
  EXPECT_EQ(get_u8(o + LO_F491) & LO_F491_PARTS_MASK, 0) << "no part was made";
  EXPECT_EQ(get_u32(CHILD + LAP_EFFECT_ID), 1u);
}

TEST_F(CoItemsPickup, TakeItem13) {
  const u32 model_row = row(COI_CAT_MODEL, 16, 0, 44);
  const u32 entry44 = keyed3({{4, 44, {}}});
  const u32 a0 = attachment(o, 0), a3 = attachment(o, 3);
  const u32 r = item13(0, 70);
  put_words(r + COI13_KIND_A, {1, 9});  // kind 9 is not an immediate effect
  put_u32(r + COI13_AMOUNT, 10);
  put_u32(r + COI13_SLOTS, 0x9);
  put_u32(r + COI13_MODEL, 44);
  put_words(r + COI13_ATTACH_A, {5, 0});
  put_u32(r + COI13_LOG, 1);
  owns(0, {}, {});
  const u32 entry = profile_current_entry(ctx, PROFILE_RECORD);
  cobj_take_item13(ctx, o, r);
  EXPECT_EQ(health(o), 10) << "kind 1's effect is refused";
  for (u32 a : {a0, a3}) {
    EXPECT_EQ(get_u32(a + COI_ATT_MODEL_ROW), model_row);
    EXPECT_EQ(get_u32(a + COI_ATT_VALUE_A), 5u);
    EXPECT_EQ(get_u32(a + COI_ATT_VALUE_B), 0u);
    EXPECT_EQ(get_u32(a + ST14_ENTRY), entry44);
  }
  EXPECT_EQ(ids13(0), (std::vector<u32>{70}));
  EXPECT_EQ(get_u32(entry + PEN_ID_COUNT), 1u);
  EXPECT_EQ(get_u32(entry + PEN_IDS), 70u);
  EXPECT_EQ(get_f32(o + CO_ITEM_MUL_4448), 1.0f);  // the recompute ran

  // Owned already: the immediate effect again (refused), nothing else.
  put_f32(o + CO_ITEM_MUL_4448, 4.0f);
  put_u32(a0 + COI_ATT_VALUE_A, 0);
  cobj_take_item13(ctx, o, r);
  EXPECT_EQ(health(o), 10);
  EXPECT_EQ(get_u32(a0 + COI_ATT_VALUE_A), 0u);
  EXPECT_EQ(get_f32(o + CO_ITEM_MUL_4448), 4.0f);
  EXPECT_EQ(get_u32(entry + PEN_ID_COUNT), 1u);
}

// An item whose model id the model table lacks equips its attachment with no weapon record: the
// attachment's set-up then has no blade (bounds of a point, one line), and nothing is read where
// the record's blade points would lie at address 0.
TEST_F(CoItemsPickup, TakeItem13NamingAModelTheTableLacksLeavesNoBlade) {
  host::diag_limits_reset();
  row(COI_CAT_MODEL, 16, 0, 44);  // the model table holds 44 only
  const u32 a0 = attachment(o, 0);
  put_f32(a0 + ST14_RADIUS, 9.0f);
  const u32 r = item13(0, 75);
  put_u32(r + COI13_SLOTS, 0x1);
  put_u32(r + COI13_MODEL, 45);
  owns(0, {}, {});
  test::low_page_plant();
  testing::internal::CaptureStderr();
  cobj_take_item13(ctx, o, r);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(get_u32(a0 + COI_ATT_MODEL_ROW), 0u) << "no weapon record";
  EXPECT_EQ(get_f32(a0 + ST14_RADIUS), 0.0f);
  EXPECT_EQ(get_u8(a0 + ST14_NO_MODEL), 1u);
  EXPECT_NE(err.find("has no weapon record: no blade"), std::string::npos) << err;
  EXPECT_EQ(ids13(0), (std::vector<u32>{75})) << "the item taken";
}

TEST_F(CoItemsPickup, TakeItem13WithoutModelOrLog) {
  const u32 a1 = attachment(o, 1);
  const u32 r = item13(0, 71), r2 = item13(1, 72);
  put_u32(r + COI13_SLOTS, 0x2);
  put_words(r + COI13_ATTACH_A, {0, 8});
  put_u32(a1 + COI_ATT_MODEL_ROW, 0x1234);
  put_u32(r2 + COI13_LOG, 0);
  owns(0, {}, {});
  const u32 entry = profile_current_entry(ctx, PROFILE_RECORD);
  put_u32(entry + PEN_ID_COUNT, 9);
  cobj_take_item13(ctx, o, r);
  EXPECT_EQ(get_u32(a1 + COI_ATT_MODEL_ROW), 0x1234u);
  EXPECT_EQ(get_u32(a1 + COI_ATT_VALUE_B), 8u);
  EXPECT_EQ(get_u32(a1 + ST14_ENTRY), 0u) << "no keyed entry chosen";
  EXPECT_EQ(get_u32(entry + PEN_ID_COUNT), 9u);
  const u32 r3 = item13(2, 73), r4 = item13(3, 74);
  put_u32(r4 + COI13_LOG, 0);
  for (u32 x : {r2, r3, r4}) cobj_take_item13(ctx, o, x);  // the entry takes only a tenth id
  EXPECT_EQ(get_u32(entry + PEN_ID_COUNT), 10u);
  EXPECT_EQ(get_u32(entry + PEN_IDS + 36), 72u);
  EXPECT_EQ(ids13(0), (std::vector<u32>{71, 72, 73, 74}));
}

TEST_F(CoItemsPickup, TakeItem12OnceAndDropItem13) {
  const u32 r = item12(0, 30);
  owns(0, {60, 61, 62}, {});
  put_f32(o + CO_ITEM_MUL_4480, 5.0f);
  cobj_take_item12(ctx, o, r);
  EXPECT_EQ(get_f32(o + CO_ITEM_MUL_4480), 1.0f);
  put_f32(o + CO_ITEM_MUL_4480, 5.0f);
  cobj_take_item12(ctx, o, r);
  EXPECT_EQ(get_f32(o + CO_ITEM_MUL_4480), 5.0f);
  EXPECT_EQ(ids12(0), (std::vector<u32>{30}));

  answer(o, COI_Q_DROP_ID, 61);
  cobj_drop_item13(ctx, o);
  EXPECT_EQ(ids13(0), (std::vector<u32>{60, 62}));
  EXPECT_EQ(get_f32(o + CO_ITEM_MUL_4480), 1.0f);
}

TEST_F(CoItemsPickup, WithoutProfileSlotOnlyTheBaseWorkIsDone) {
  put_u32(o + CO_PLAYER_KEY, 4);
  const u32 r = item13(0, 70);
  cobj_take_item13(ctx, o, r);
  cobj_take_item12(ctx, o, item12(0, 30));
  cobj_drop_item13(ctx, o);
  EXPECT_TRUE(ops_of(COI_Q_DROP_ID).empty());
  EXPECT_EQ(get_u32(slot(0) + PSL_COUNT13) | get_u32(slot(1) + PSL_COUNT13), 0u);
}

TEST_F(CoItemsPickup, CopyItemFlagsToTheComponent) {
  constexpr u32 COMPONENT = 0x6b0000, CONDITIONS = 0x6b0100;
  for (u32 i = 0; i < FLAGS_BLOCK; ++i) put_u8(o + CO_ITEM_FLAGS + i, u8(i & 1));
  cobj_copy_item_flags(ctx, o);  // no component: nothing to copy into
  put_u32(o + LO_COMPONENT, COMPONENT);
  put_u32(COMPONENT + guest::state_handlers::BCTL_CONDITIONS, CONDITIONS);
  for (u32 i = 0; i < FLAGS_BLOCK; ++i) put_u8(CONDITIONS + FLAGS_BYTES + i, 7);
  cobj_copy_item_flags(ctx, o);
  for (u32 i = 0; i < FLAGS_BLOCK; ++i) EXPECT_EQ(get_u8(CONDITIONS + FLAGS_BYTES + i), i & 1) << i;
}

// ---- small natives and overrides ----

TEST_F(CoItemsPickup, NativesPopTheirArguments) {
  native_args({1});
  cobj_native_set_player_key(ctx, o);
  EXPECT_EQ(get_u32(o + CO_PLAYER_KEY), 1u);

  native_args({f32_bits(2.5f)});
  cobj_native_recent_add(ctx, o);  // the query answers 0: nothing changes
  EXPECT_EQ(get_u32(SCRIPT_ARG_COUNT), 0u);
  EXPECT_EQ(get_u32(o + CO_RECENT_OBJECTS), 0u);
  answer(o, COI_SLOT_TARGET_QUERY, 0x5000);
  native_args({f32_bits(2.5f)});
  cobj_native_recent_add(ctx, o);
  EXPECT_EQ(get_u32(o + CO_RECENT_OBJECTS), 0x5000u);
  EXPECT_EQ(get_f32(o + CO_RECENT_OBJECTS + 4), 2.5f);

  // The companion shows the model of keyed entry (2, id); without a companion nothing is shown.
  constexpr u32 COMPANION = 0x6a0000, ASSET = 0x6a1000;
  spinmarker_ctor(ctx, COMPANION);
  put_u32(ASSET + 20, 0x6a2000);
  res_prepared_mark(0x6a2000);  // stands for a draw resource the directory prepared
  keyed3({{2, 3, {{2000, ASSET}}}});
  native_args({0});
  cobj_native_show_companion(ctx, o);
  EXPECT_EQ(get_u32(SCRIPT_ARG_COUNT), 0u);
  put_u32(o + CO_COMPANION_OBJ, COMPANION);
  native_args({3});
  cobj_native_show_companion(ctx, o);
  EXPECT_EQ(get_u32(SCRIPT_ARG_COUNT), 0u);
  EXPECT_EQ(get_u8(COMPANION + SPINM_VISIBLE), 1u);
  EXPECT_EQ(get_u32(COMPANION + SPINM_ITEM + DITEM_RESOURCE), 0x6a2000u);
}

TEST_F(CoItemsPickup, KillRaisesTheRegistryFlag) {
  put_u8(REGISTRY_REQUEST_FLAG, 0);
  cobj_kill(ctx, o);
  EXPECT_EQ(get_u8(REGISTRY_REQUEST_FLAG), 1);
  EXPECT_EQ(ops_of(LON_SLOT_DIE).size(), 1u);
}

// The anchor is the world point of the bone that entry 0 of list 34 names (none without a model).
TEST_F(CoItemsPickup, ModelAnchorPoint) {
  put_vec4(OUT, {1, 2, 3, 4});
  cobj_model_anchor_point(ctx, OUT, o);
  EXPECT_EQ(get_vec4(OUT), (test::Vec4{0, 0, 0, 0}));
  anchored_model(o);
  cobj_model_anchor_point(ctx, OUT, o);
  EXPECT_EQ(get_vec4(OUT), (test::Vec4{11, 22, 33, 1}));
}

}  // namespace
}  // namespace co_test
