// The stats a player character derives from its profile's items, their key tables and getters;
// the lasting effects of an item, as each is given and as the kinds' maps of the engine
// configuration select them.
#include <algorithm>
#include <string>

#include "runtime/host/diag.h"
#include "tests/guest/controlled_objects/co_items_fixture.h"
#include "tests/guest/system/engine_config.h"

namespace co_test {
namespace {

class CoItemsStats : public CoItemsTest {
 protected:
  void SetUp() override {
    CoItemsTest::SetUp();
    o = player(0, 0);
    vitals(o, 30, 60, 5, 10);
    put_u32(DEFS + 48, 100);  // the definition's health base
    put_u32(o + LO_DEFINITION, DEFS);
  }
  // The stats at their start values (a recompute without items).
  void fresh() {
    owns(0, {});
    cobj_stats_recompute(ctx, o);
  }
  f32 f(u32 field) { return get_f32(o + field); }
  s32 i(u32 field) { return s32(get_u32(o + field)); }
  u32 o = 0;
};

TEST_F(CoItemsStats, NoItemsResetsEveryStatAndRederivesVitals) {
  struct Case {
    s32 health, health_max, gauge, gauge_max, want_health, want_gauge;
  };
  for (const Case& k : {Case{30, 60, 5, 10, 30, 5}, Case{7, 0, 3, 0, 0, 0}, Case{60, 60, 9, 10, 60, 9}}) {
    for (u32 at = CO_ITEM_FLAG_4444; at < CO_ITEM_INT_4616 + 4; at += 4) put_u32(o + at, 0x41200000);
    vitals(o, k.health, k.health_max, k.gauge, k.gauge_max);
    owns(0, {});
    cobj_stats_recompute(ctx, o);
    EXPECT_EQ(health(o), k.want_health);
    EXPECT_EQ(gauge(o), k.want_gauge);
    for (u32 m : {CO_ITEM_MUL_4448, CO_ITEM_MUL_4452, CO_ITEM_MUL_4480, CO_ITEM_MUL_4484, CO_ITEM_MUL_4508})
      EXPECT_EQ(f(m), 1.0f);
    for (u32 a : {CO_ITEM_ADD_4496, CO_ITEM_ADD_4500, CO_ITEM_ADD_4504}) EXPECT_EQ(f(a), 0.0f);
    for (u32 s = 0; s < 6; ++s) {
      EXPECT_EQ(f(CO_ITEM_SLOT_MUL_4456 + 4 * s), 1.0f);
      EXPECT_EQ(i(CO_ITEM_SLOT_INT_4520 + 4 * s), 0);
      EXPECT_EQ(i(CO_ITEM_SLOT_INT_4544 + 4 * s), 0);
      EXPECT_EQ(i(CO_ITEM_SLOT_INT_4592 + 4 * s), 0);
    }
    EXPECT_EQ(get_u8(o + CO_ITEM_FLAG_4444), 0);
    EXPECT_EQ(i(CO_ITEM_INT_4512) | i(CO_ITEM_ID_4516) | i(CO_ITEM_INT_4616), 0);
  }
}

// Each lasting effect of a category-13 item, and the same kind given twice.
TEST_F(CoItemsStats, Category13Effects) {
  struct Case {
    u8 effect;
    bool twice;
    u32 field;
    f32 want;
  };
  const f32 a = pct(25);
  const Case cases[] = {
      {COI_A2, false, CO_ITEM_MUL_4480, 1.0f + a},  {COI_A2, true, CO_ITEM_MUL_4480, (1.0f + a) + a},
      {COI_A3, false, CO_ITEM_MUL_4484, 1.0f + a},  {COI_A8, false, CO_ITEM_ADD_4496, a},
      {COI_A9, true, CO_ITEM_ADD_4500, a + a},      {COI_A10, false, CO_ITEM_MUL_4448, 1.0f + a},
      {COI_A11, false, CO_ITEM_MUL_4448, 1.0f - pct(40)}, {COI_A12, false, CO_ITEM_MUL_4508, 1.0f + a},
      {COI_A13, false, CO_ITEM_ADD_4504, a},
  };
  for (const Case& k : cases) {
    fresh();
    const u32 r = item13(0, 500);
    put_u32(r + COI13_AMOUNT, 25);
    put_u32(r + COI13_AMOUNT3, 40);
    for (int n = 0; n < (k.twice ? 2 : 1); ++n) cobj_item13_effect(ctx, o, r, k.effect, 0.5f);
    EXPECT_EQ(f(k.field), k.want) << int(k.effect);
  }
}

// A kind of an item's lasting effects selects its effect through the game's table, which is not
// located: the recompute refuses those effects with one line and keeps the start values; kinds
// outside the tables' ranges do nothing and say nothing.
TEST_F(CoItemsStats, TheRecomputeRefusesTheItemsEffects) {
  const u32 r = item13(0, 500), r12 = item12(0, 40);
  put_u32(r + COI13_AMOUNT, 25);
  put_u32(r12 + COI12_AMOUNT, 25);
  struct Case {
    s32 kind_a, kind_b, kind12;
    int lines;
  } cases[] = {{7, 22, -1, 0}, {-1, -1, 7, 0}, {8, -1, -1, 1}, {7, 21, -1, 1}, {-1, -1, 0, 1}, {8, 9, 6, 2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.kind_a << " " << k.kind_b << " " << k.kind12);
    put_words(r + COI13_KIND_A, {u32(k.kind_a), u32(k.kind_b)});
    put_u32(r12 + COI12_KIND, u32(k.kind12));
    owns(0, {500}, {40});
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    cobj_stats_recompute(ctx, o);
    cobj_stats_recompute(ctx, o);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), k.lines) << err;
    for (u32 field : {CO_ITEM_MUL_4448, CO_ITEM_MUL_4480, CO_ITEM_MUL_4484, CO_ITEM_SLOT_MUL_4456})
      EXPECT_EQ(f(field), 1.0f) << field;
    EXPECT_EQ(health_max(o), 60);
    EXPECT_EQ(get_u8(o + CO_ITEM_FLAG_4444), 0);
  }
}

TEST_F(CoItemsStats, IntegerAndPerSlotEffects) {
  fresh();
  const u32 r = item13(0, 77), r2 = item13(1, 78);
  put_u32(r + COI13_AMOUNT, 50);
  put_u32(r + COI13_AMOUNT2, 7);
  put_u32(r + COI13_AMOUNT3, 3);
  put_u32(r + COI13_SLOTS, 0x61);  // slots 0 and 5; bit 6 names no slot
  put_u32(r + COI13_SLOT_VALUE, 12);
  put_u32(r2 + COI13_AMOUNT, 20);
  put_u32(r2 + COI13_AMOUNT2, 2);  // the lower per-slot amounts leave the maxima
  put_u32(r2 + COI13_SLOTS, 0x21);
  // In the recompute's order: each item's two kinds, item after item.
  cobj_item13_effect(ctx, o, r, COI_A4, 0.5f);
  cobj_item13_effect(ctx, o, r, COI_A6, 0.5f);
  cobj_item13_effect(ctx, o, r2, COI_A7, 0.5f);
  cobj_item13_effect(ctx, o, r2, COI_A1, 0.5f);
  for (u32 s = 0; s < 6; ++s) {
    const bool on = s == 0 || s == 5;
    EXPECT_EQ(i(CO_ITEM_SLOT_INT_4520 + 4 * s), on ? 3 : 0) << s;
    EXPECT_EQ(i(CO_ITEM_SLOT_INT_4544 + 4 * s), on ? 7 : 0) << s;
    EXPECT_EQ(i(CO_ITEM_SLOT_INT_4592 + 4 * s), on ? 12 : 0) << s;
    EXPECT_EQ(f(CO_ITEM_SLOT_MUL_4456 + 4 * s), s == 0 || s == 5 ? 1.0f + pct(20) : 1.0f) << s;
  }
  EXPECT_EQ(i(CO_ITEM_INT_4512), 7);
  EXPECT_EQ(i(CO_ITEM_ID_4516), 78);
}

// A11 replaces the multiplier by its query less the amount; a later A10 builds on that.
TEST_F(CoItemsStats, LaterEffectsBuildOnEarlierOnes) {
  fresh();
  const u32 r = item13(0, 1), r2 = item13(1, 2);
  put_u32(r + COI13_AMOUNT3, 30);
  put_u32(r2 + COI13_AMOUNT, 5);
  cobj_item13_effect(ctx, o, r, COI_A11, 0.5f);
  cobj_item13_effect(ctx, o, r2, COI_A10, 0.5f);
  EXPECT_EQ(f(CO_ITEM_MUL_4448), (1.0f - pct(30)) + pct(5));
}

// The maximum-health effects keep the health's proportion of the recompute's start.
TEST_F(CoItemsStats, MaximumHealthKeepsTheStartProportion) {
  fresh();  // health 30 of 60: the proportion 0.5
  const u32 r = item13(0, 1), r12 = item12(0, 40);
  put_u32(r + COI13_AMOUNT, 50);
  put_u32(r12 + COI12_AMOUNT, 10);
  cobj_item13_effect(ctx, o, r, COI_A5, 0.5f);
  cobj_item12_effect(ctx, o, r12, COI_B4, 0.5f);
  EXPECT_EQ(health_max(o), 60 + 50 + 10);
  EXPECT_EQ(health(o), 60);  // 120 x 0.5
  // Again: raised on top of the current maximum.
  cobj_item13_effect(ctx, o, r, COI_A5, 0.5f);
  cobj_item12_effect(ctx, o, r12, COI_B4, 0.5f);
  EXPECT_EQ(health_max(o), 180);
  EXPECT_EQ(health(o), 90);
}

TEST_F(CoItemsStats, Category12Effects) {
  const u32 r = item12(0, 10), r2 = item12(1, 11), r3 = item12(2, 12);
  put_u32(r + COI12_AMOUNT, 10);
  put_u32(r + COI12_SLOTS, 0x2);
  put_u32(r + COI12_ADD_4520, 4);
  put_u32(r + COI12_ADD_4544, 6);
  put_u32(r + COI12_SLOT_VALUE, 9);
  put_u32(r + COI12_INT_4616, 33);
  put_u32(r2 + COI12_AMOUNT, 20);
  put_u32(r3 + COI12_AMOUNT, 30);
  owns(0, {}, {10, 11, 12, 10});
  cobj_stats_recompute(ctx, o);  // the start values and +4616 from the first row
  // The items' effects in list order.
  cobj_item12_effect(ctx, o, r, COI_B2, 0.5f);
  cobj_item12_effect(ctx, o, r2, COI_B5, 0.5f);
  cobj_item12_effect(ctx, o, r3, COI_B3, 0.5f);
  cobj_item12_effect(ctx, o, r, COI_B2, 0.5f);
  EXPECT_EQ(f(CO_ITEM_SLOT_MUL_4456 + 4), (1.0f + pct(10)) + pct(10));
  EXPECT_EQ(i(CO_ITEM_SLOT_INT_4520 + 4), 8);
  EXPECT_EQ(i(CO_ITEM_SLOT_INT_4544 + 4), 12);
  EXPECT_EQ(i(CO_ITEM_SLOT_INT_4592 + 4), 9);
  EXPECT_EQ(f(CO_ITEM_SLOT_MUL_4456), 1.0f);
  EXPECT_EQ(get_u8(o + CO_ITEM_FLAG_4444), 1);
  EXPECT_EQ(f(CO_ITEM_MUL_4448), 1.0f + pct(20));
  EXPECT_EQ(f(CO_ITEM_MUL_4480), 1.0f + pct(30));
  EXPECT_EQ(i(CO_ITEM_INT_4616), 33);
}

// Keys: the larger value stays in one entry; rows are looked up by the kept value; the flags and
// the tables outlive the item.
TEST_F(CoItemsStats, KeyTablesFlagsAndLookups) {
  const u32 a_row = row(COI_CAT_A_ROWS, 16, 0, 90), c_row = row(COI_CAT_C_ROWS, 16, 0, 91);
  const u32 r = item13(0, 1), r2 = item13(1, 2), r12 = item12(0, 3);
  put_words(r + COI13_TABLE_A, {5, 80});
  put_words(r + COI13_TABLE_C, {6, 91});
  put_u32(r + COI13_FLAG, 17);
  put_words(r2 + COI13_TABLE_A, {5, 90});
  put_words(r2 + COI13_TABLE_B, {7, 4});
  put_u32(r2 + COI13_FLAG, 300);  // outside the flags: nothing written
  put_words(r12 + COI12_TABLE_B1, {7, 2});
  put_words(r12 + COI12_TABLE_B2, {8, 11});
  put_u32(r12 + COI12_FLAG, 292);
  owns(0, {1, 2}, {3});
  cobj_stats_recompute(ctx, o);
  EXPECT_EQ(get_u32(o + CO_ITEM_TABLE_A_COUNT), 1u);
  EXPECT_EQ(get_u32(o + CO_ITEM_TABLE_A + 4), 90u);
  EXPECT_EQ(cobj_item_table_a_find(ctx, o, 5), a_row);
  EXPECT_EQ(cobj_item_table_c_find(ctx, o, 6), c_row);
  EXPECT_EQ(cobj_item_table_b_find(ctx, o, 7), 4);
  EXPECT_EQ(cobj_item_table_b_find(ctx, o, 8), 11);
  EXPECT_EQ(cobj_item_table_a_find(ctx, o, 99), 0u);
  EXPECT_EQ(cobj_item_table_b_find(ctx, o, 99), -1);
  EXPECT_EQ(cobj_item_table_c_find(ctx, o, 99), 0u);
  EXPECT_EQ(get_u8(o + CO_ITEM_FLAGS + 17), 1);
  EXPECT_EQ(get_u8(o + CO_ITEM_FLAGS + 292), 1);
  owns(0, {}, {});
  cobj_stats_recompute(ctx, o);
  EXPECT_EQ(get_u8(o + CO_ITEM_FLAGS + 17), 1);
  EXPECT_EQ(cobj_item_table_b_find(ctx, o, 7), 4);
}

TEST_F(CoItemsStats, KeyedMaxTablePut) {
  constexpr u32 T = OUT, N = OUT + 0x100;
  struct Step {
    s32 key, value, want_index;
  };
  put_u32(N, 0);
  for (const Step& s : {Step{4, 10, 0}, Step{5, 1, 1}, Step{4, 3, 0}, Step{6, 2, -1}, Step{5, 9, 1}}) {
    EXPECT_EQ(keyed_max_table_put(ctx, 0, s.key, s.value, T, N, 2), s.want_index) << s.key;
  }
  EXPECT_EQ(get_u32(N), 2u);
  EXPECT_EQ(get_u32(T + 4), 10u);
  EXPECT_EQ(get_u32(T + 12), 9u);
  put_u32(N, u32(-3));  // a damaged count takes no new key
  EXPECT_EQ(keyed_max_table_put(ctx, 0, 4, 1, T, N, 2), -1);
}

TEST_F(CoItemsStats, GettersReadTheirFields) {
  put_u32(o + CO_ITEM_ID_4516, 41);
  put_u8(o + CO_ITEM_FLAG_4444, 1);
  put_u32(o + CO_ITEM_SLOT_INT_4568 + 8, 5);
  put_u32(o + CO_ITEM_SLOT_INT_4592 + 20, 6);
  put_u32(o + CO_ITEM_INT_4616, 7);
  put_f32(o + CO_ITEM_MUL_4452, 2.5f);
  EXPECT_EQ(cobj_istat_get_item_id(ctx, o), 41);
  EXPECT_EQ(cobj_istat_get_flag_4444(ctx, o), 1u);
  EXPECT_EQ(cobj_istat_get_slot_4568(ctx, o, 2), 5);
  EXPECT_EQ(cobj_istat_get_slot_4592(ctx, o, 5), 6);
  EXPECT_EQ(cobj_istat_get_int_4616(ctx, o), 7);
  EXPECT_EQ(cobj_istat_get_mul_4452(ctx, o), 2.5f);
}

// ---- the kinds' effects as the engine configuration maps them ----

// Category-13 kinds 8 to 20 map to A13 down to A1 and kind 21 to none; category-12 kinds 0 to 4
// map to B5 down to B1, 5 and 6 to none.
constexpr char MAPS[] =
    "item13_effects (A13 A12 A11 A10 A9 A8 A7 A6 A5 A4 A3 A2 A1 none)\n"
    "item12_effects (B5 B4 B3 B2 B1 none none)\n";

class CoItemsConfigured : public CoItemsStats, protected test::EngineConfig {
 protected:
  void SetUp() override {
    CoItemsStats::SetUp();
    engine_config_start(ctx);
  }
  void TearDown() override {
    engine_config_stop();
    CoItemsStats::TearDown();
  }
  void configure(const std::string& text) { ASSERT_TRUE(load_engine_config(ctx, text)); }
  // The recompute of one item of each category (the kinds given, -1 for none), from health 30 of
  // 60 and the start values; what it said.
  std::string recompute(s32 kind13, s32 kind12) {
    vitals(o, 30, 60, 5, 10);
    const u32 r13 = item13(0, 500), r12 = item12(0, 40);
    put_words(r13 + COI13_KIND_A, {u32(kind13), u32(-1)});
    put_u32(r13 + COI13_AMOUNT, 25);
    put_u32(r13 + COI13_AMOUNT2, 3);
    put_u32(r13 + COI13_AMOUNT3, 40);
    put_u32(r13 + COI13_SLOTS, 0x3);
    put_u32(r13 + COI13_SLOT_VALUE, 9);
    put_u32(r12 + COI12_KIND, u32(kind12));
    put_u32(r12 + COI12_AMOUNT, 10);
    put_u32(r12 + COI12_ADD_4520, 2);
    put_u32(r12 + COI12_ADD_4544, 5);
    put_u32(r12 + COI12_SLOTS, 0x1);
    put_u32(r12 + COI12_SLOT_VALUE, 7);
    owns(0, {500}, {40});
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    cobj_stats_recompute(ctx, o);
    return testing::internal::GetCapturedStderr();
  }
  // Every stat the effects write, as words.
  std::vector<u32> stats() {
    std::vector<u32> r = {get_u8(o + CO_ITEM_FLAG_4444), u32(health(o)), u32(health_max(o))};
    for (u32 at = CO_ITEM_MUL_4448; at < CO_ITEM_INT_4616; at += 4) r.push_back(get_u32(o + at));
    return r;
  }
};

// Each effect an item's kind is mapped to changes the stat it names (and only that), through the
// class's stat queries; a kind mapped to none changes nothing.
TEST_F(CoItemsConfigured, EachMappedKindChangesTheStatOfItsEffect) {
  configure(MAPS);
  recompute(-1, -1);
  const std::vector<u32> start = stats();
  struct Change {
    u32 field;  // 0: the flag byte; 1, 2: health, maximum
    u32 word;
  };
  const u32 q = f32_bits(1.0f + pct(25)), a = f32_bits(pct(25)), t = f32_bits(1.0f + pct(10));
  struct Case {
    const char* effect;
    s32 kind13, kind12;
    std::vector<Change> changes;
  } cases[] = {
      {"A1", 20, -1, {{CO_ITEM_SLOT_MUL_4456, q}, {CO_ITEM_SLOT_MUL_4456 + 4, q}}},
      {"A2", 19, -1, {{CO_ITEM_MUL_4480, q}}},
      {"A3", 18, -1, {{CO_ITEM_MUL_4484, q}}},
      {"A4", 17, -1, {{CO_ITEM_SLOT_INT_4520, 40}, {CO_ITEM_SLOT_INT_4520 + 4, 40}, {CO_ITEM_SLOT_INT_4544, 3},
                      {CO_ITEM_SLOT_INT_4544 + 4, 3}, {CO_ITEM_SLOT_INT_4592, 9}, {CO_ITEM_SLOT_INT_4592 + 4, 9}}},
      {"A5", 16, -1, {{1, 43}, {2, 85}}},  // the maximum by a quarter of the base 100, health at half
      {"A6", 15, -1, {{CO_ITEM_INT_4512, 3}}},
      {"A7", 14, -1, {{CO_ITEM_ID_4516, 500}}},
      {"A8", 13, -1, {{CO_ITEM_ADD_4496, a}}},
      {"A9", 12, -1, {{CO_ITEM_ADD_4500, a}}},
      {"A10", 11, -1, {{CO_ITEM_MUL_4448, q}}},
      {"A11", 10, -1, {{CO_ITEM_MUL_4448, f32_bits(1.0f - pct(40))}}},
      {"A12", 9, -1, {{CO_ITEM_MUL_4508, q}}},
      {"A13", 8, -1, {{CO_ITEM_ADD_4504, a}}},
      {"none", 21, 5, {}},
      {"B1", -1, 4, {{0, 1}}},
      {"B2", -1, 3, {{CO_ITEM_SLOT_MUL_4456, t}, {CO_ITEM_SLOT_INT_4520, 2}, {CO_ITEM_SLOT_INT_4544, 5},
                     {CO_ITEM_SLOT_INT_4592, 7}}},
      {"B3", -1, 2, {{CO_ITEM_MUL_4480, t}}},
      {"B4", -1, 1, {{1, 35}, {2, 70}}},
      {"B5", -1, 0, {{0, 1}, {CO_ITEM_MUL_4448, t}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.effect);
    EXPECT_EQ(recompute(k.kind13, k.kind12), "");
    std::vector<u32> want = start;
    for (const Change& ch : k.changes) want[ch.field < 3 ? ch.field : 3 + (ch.field - CO_ITEM_MUL_4448) / 4] = ch.word;
    EXPECT_EQ(stats(), want);
  }
}

// Without a map, a kind of its range is refused with one line naming the variable and changes
// nothing; the other map still serves.
TEST_F(CoItemsConfigured, AKindOfAMapNotGivenIsRefusedWithItsLine) {
  configure("item12_effects (B5 B4 B3 B2 B1 none none)\n");
  recompute(-1, -1);
  const std::vector<u32> start = stats();
  const std::string err = recompute(11, 0);
  EXPECT_EQ(err, "[cobj] the effects of item kinds 8 to 21 are not configured (variable item13_effects): items of "
                 "table 13 change no stat\n");
  EXPECT_EQ(get_f32(o + CO_ITEM_MUL_4448), 1.0f + pct(10)) << "B5 applied";
  EXPECT_EQ(get_u8(o + CO_ITEM_FLAG_4444), 1u);
  configure("item13_effects (A13 A12 A11 A10 A9 A8 A7 A6 A5 A4 A3 A2 A1 none)\n");
  EXPECT_EQ(recompute(-1, 3), "[cobj] the effects of item kinds 0 to 6 are not configured (variable item12_effects): "
                              "items of table 12 change no stat\n");
  EXPECT_EQ(stats(), start);
}

// A map of another kind or count, or naming what is not an effect of its category, is refused
// whole with one line naming the variable, and changes nothing.
TEST_F(CoItemsConfigured, AMapOfAnotherKindIsRefusedWithItsLine) {
  configure("");
  recompute(-1, -1);
  const std::vector<u32> start = stats();
  const std::string all13 = "A13 A12 A11 A10 A9 A8 A7 A6 A5 A4 A3 A2 A1";
  struct Case {
    std::string line;
    s32 kind13, kind12;
    std::string said;
  } cases[] = {
      {"item13_effects (4 " + all13 + ")", 11, -1, "gives an integer as value 1 where a text is read"},
      {"item13_effects (" + all13 + ")", 11, -1, "gives 13 values where 14 are read"},
      {"item13_effects (" + all13 + " none none)", 11, -1, "gives 15 values where 14 are read"},
      {"item13_effects (" + all13 + " A14)", 11, -1, "gives a name that is neither none nor A1 to A13 (value 14)"},
      {"item13_effects (B1 A12 A11 A10 A9 A8 A7 A6 A5 A4 A3 A2 A1 none)", 11, -1,
       "gives a name that is neither none nor A1 to A13 (value 1)"},
      {"item13_effects (A013 A12 A11 A10 A9 A8 A7 A6 A5 A4 A3 A2 A1 none)", 11, -1,
       "gives a name that is neither none nor A1 to A13 (value 1)"},
      {"item12_effects (1 2 3 4 5 6 7)", -1, 0, "gives an integer as value 1 where a text is read"},
      {"item12_effects (B5 B4 B3 B2 B1 none 1.5)", -1, 0,
       "gives a number with a decimal point as value 7 where a text is read"},
      {"item12_effects (B5 B4 B3 B2 B6 none none)", -1, 0, "gives a name that is neither none nor B1 to B5 (value 5)"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    configure(k.line + "\n");
    const bool thirteen = k.kind13 >= 0;
    EXPECT_EQ(recompute(k.kind13, k.kind12),
              std::string(thirteen ? "[cobj] the effects of item kinds 8 to 21 are refused (variable item13_effects "
                                   : "[cobj] the effects of item kinds 0 to 6 are refused (variable item12_effects ") +
                  k.said +
                  (thirteen ? "): items of table 13 change no stat\n" : "): items of table 12 change no stat\n"));
    EXPECT_EQ(stats(), start);
  }
}

}  // namespace
}  // namespace co_test
