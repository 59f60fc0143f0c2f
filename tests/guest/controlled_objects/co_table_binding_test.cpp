// The controlled object's operations reached through a game-like class table: the large object's
// table holding the operations its own replace at their entries, the controlled object's table
// holding, in the same slots (and in the slots other code calls by offset), words of the code
// that no registration knows (the stat queries' and the item operations' words lie in the
// class's own code), and the binding step of start-up over them.
#include <algorithm>
#include <string>
#include <vector>

#include "guest/controlled_objects/co_targeting.h"
#include "guest/controlled_objects/co_update.h"
#include "guest/large_object/large_object.h"
#include "guest/large_object/lobj_commands.h"
#include "guest/large_object/lobj_actions.h"
#include "guest/large_object/lobj_behaviour.h"
#include "guest/large_object/lobj_hits.h"
#include "guest/large_object/lobj_secondary.h"
#include "guest/script_natives/script_natives.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/state_handlers/state_handlers.h"
#include "guest/world/world.h"
#include "runtime/core/bindings.h"
#include "tests/guest/controlled_objects/co_items_fixture.h"
#include "tests/guest/system/engine_config.h"

namespace co_test {
namespace {

constexpr u32 CODE_BEGIN = 0x100000, CODE_END = 0x300000;
// Words of the game's code at which the controlled object's table holds its operations (no
// document gives them; no registration knows them).
constexpr u32 GAME_WORDS = 0x2ffc00;
constexpr u32 BASE_SLOTS = 448;  // where the planted large-object table holds the bases
// Words of the class's own code, between its first and last documented entries, at which the
// table holds its stat queries (no document gives them; no registration knows them).
constexpr u32 CLASS_WORDS = 0x17e000;

struct Binding {
  const char* name;
  u32 slot;  // a slot other code calls by offset, or 0
  u32 base;  // the large object's operation it replaces, or 0
};
const Binding BINDINGS[] = {
    {"cobj_init", 0, COU_BASE_INIT},
    {"cobj_update", 0, COU_BASE_UPDATE},
    {"cobj_suspend", 0, COU_BASE_SUSPEND},
    {"cobj_goal_position", 0, COU_BASE_AIM_POINT},
    {"cobj_mask_test", 0, COU_BASE_MASK_TEST},
    {"cobj_regroup_check", 0, COU_BASE_VELOCITY},
    {"cobj_proximity_events", 0, COU_BASE_SECONDARY},
    {"cobj_kill", 0, COU_BASE_KILL},
    {"cobj_set_attachment", 0, COU_BASE_ATTACHMENT},
    {"cobj_spawn_part", 0, COU_BASE_PART},
    {"cobj_key_level_mark", COI_SLOT_KEY_MARK, 0},
    {"cobj_accepts_object", COB_SLOT_ACCEPT, 0},
    {"cobj_spend_gauge", COI_SLOT_SPEND, 0},
    {"cobj_regroup_try", COI_SLOT_REGROUP, 0},
    {"cobj_handle_message", COB_SLOT_MESSAGE, 0},
    {"cobj_drop_flagged_target", 0, COU_BASE_SPAWN_KIND},
};
constexpr u32 BINDING_COUNT = sizeof(BINDINGS) / sizeof(BINDINGS[0]);

// The stat queries at the slots the item effects read them from; `field` is the one each returns
// (`slotted`: one of six, by the slot index argument).
struct Query {
  const char* name;
  u32 slot, field;
  bool is_float, slotted;
};
const Query QUERIES[] = {
    {"cobj_istat_get_mul_4448", COI_Q_MUL_4448, CO_ITEM_MUL_4448, true, false},
    {"cobj_istat_get_mul_4452", COI_Q_MUL_4452, CO_ITEM_MUL_4452, true, false},
    {"cobj_istat_get_slot_mul_4456", COI_Q_SLOT_MUL, CO_ITEM_SLOT_MUL_4456, true, true},
    {"cobj_istat_get_mul_4480", COI_Q_MUL_4480, CO_ITEM_MUL_4480, true, false},
    {"cobj_istat_get_mul_4484", COI_Q_MUL_4484, CO_ITEM_MUL_4484, true, false},
    {"cobj_istat_get_add_4496", COI_Q_ADD_4496, CO_ITEM_ADD_4496, true, false},
    {"cobj_istat_get_add_4500", COI_Q_ADD_4500, CO_ITEM_ADD_4500, true, false},
    {"cobj_istat_get_add_4504", COI_Q_ADD_4504, CO_ITEM_ADD_4504, true, false},
    {"cobj_istat_get_mul_4508", COI_Q_MUL_4508, CO_ITEM_MUL_4508, true, false},
    {"cobj_istat_get_int_4512", COI_Q_INT_4512, CO_ITEM_INT_4512, false, false},
    {"cobj_istat_get_slot_4520", COI_Q_SLOT_4520, CO_ITEM_SLOT_INT_4520, false, true},
    {"cobj_istat_get_slot_4544", COI_Q_SLOT_4544, CO_ITEM_SLOT_INT_4544, false, true},
};
constexpr u32 QUERY_COUNT = sizeof(QUERIES) / sizeof(QUERIES[0]);

// The item operations at the slots other code calls them by (the flags' hand-over where the
// large object's table holds its clearing of the flags, the teardown where it holds its own),
// and the other operations bound only to a word of the class's own code.
constexpr u32 CLEAR_SLOT = 524;     // where the planted large-object table holds the clearing
constexpr u32 TEARDOWN_SLOT = 532;  // and its teardown
struct ItemOp {
  const char* name;
  u32 slot;
};
const ItemOp ITEM_OPS[] = {
    {"cobj_take_item13", COI_SLOT_TAKE13},
    {"cobj_take_item12", COI_SLOT_TAKE12},
    {"cobj_item_table_a_find", COI_SLOT_ATTACK_REMAP},
    {"cobj_item_table_b_find", COI_SLOT_ID_REMAP},
    {"cobj_item_table_c_find", COI_SLOT_DEF_OVERRIDE},
    {"cobj_istat_get_item_id", COI_Q_DROP_ID},
    {"cobj_drop_item13", COI_SLOT_SPEND_LIFE},
    {"cobj_istat_get_slot_4592", COI_Q_SLOT_4592},
    {"cobj_key_level_merge", COI_SLOT_REGROUP_JOIN},
    {"cobj_copy_item_flags", CLEAR_SLOT},
    {"cobj_model_anchor_point", COU_SLOT_AIM_ORIGIN},
    {"cobj_return_to_start", LO_SLOT_FALL_OUT},
    {"cobj_lockon_action", COI_SLOT_POINT_EFFECT},
    {"cobj_companion_then_base", TEARDOWN_SLOT},
    {"cobj_regroup_to_point", COI_SLOT_PLACE},
    {"cobj_regroup_to_object", COI_SLOT_FOLLOW},
    {"cobj_regroup_to_slot", COI_SLOT_JOIN_PAD},
    {"cobj_list2_pick", COU_SLOT_PREFERRED_TARGET},
    {"cobj_istat_get_flag_4444", COU_SLOT_ATTACH_MODE},
};
constexpr u32 ITEM_OP_COUNT = sizeof(ITEM_OPS) / sizeof(ITEM_OPS[0]);

class CoTableBinding : public CoItemsTest {
 protected:
  void SetUp() override {
    CoItemsTest::SetUp();
    o = make(0);
    // The class table: object 0's recorders in every slot, then the game's words in the bound.
    for (u32 s = 0; s < TABLE_BYTES; s += 4) put_u32(COB_VTABLE_ADDRESS + s, get_u32(TABLES + s));
    for (u32 i = 0; i < BINDING_COUNT; ++i) {
      ASSERT_FALSE(guest_function_exists(word(i))) << std::hex << word(i);
      put_u32(COB_VTABLE_ADDRESS + slot(i), word(i));
      if (BINDINGS[i].base != 0) put_u32(LO_VTABLE_ADDRESS + slot(i), BINDINGS[i].base);
    }
    for (u32 i = 0; i < QUERY_COUNT; ++i) {
      ASSERT_FALSE(guest_function_exists(query_word(i))) << std::hex << query_word(i);
      put_u32(COB_VTABLE_ADDRESS + QUERIES[i].slot, query_word(i));
    }
    for (u32 i = 0; i < ITEM_OP_COUNT; ++i) {
      ASSERT_FALSE(guest_function_exists(item_word(i))) << std::hex << item_word(i);
      put_u32(COB_VTABLE_ADDRESS + ITEM_OPS[i].slot, item_word(i));
    }
    put_u32(LO_VTABLE_ADDRESS + CLEAR_SLOT, COU_BASE_CLEAR_BLOCK);
    put_u32(LO_VTABLE_ADDRESS + TEARDOWN_SLOT, COU_BASE_TEARDOWN);
    put_u32(o + GOBJ_VTABLE, COB_VTABLE_ADDRESS);
    // The object's own set-matrix operation keeps the matrix, its translation as the position.
    on_call(FNS + GOBJ_SLOT_SET_MATRIX, [](GuestContext& c) {
      const u32 obj = reg_u32(c, R_A0), m = reg_u32(c, R_A1);
      for (u32 k = 0; k < 64; k += 4) mem_store32(obj + LO_MATRIX + k, mem_load32(m + k));
      for (u32 k = 0; k < 16; k += 4) mem_store32(obj + LO_POSITION + k, mem_load32(m + 48 + k));
    });
  }
  static u32 word(u32 i) { return GAME_WORDS + 4 * i; }
  static u32 query_word(u32 i) { return CLASS_WORDS + 4 * i; }
  static u32 item_word(u32 i) { return CLASS_WORDS + 0x100 + 4 * i; }
  static u32 item_word_of(const char* name) {
    for (u32 i = 0; i < ITEM_OP_COUNT; ++i)
      if (std::string(ITEM_OPS[i].name) == name) return item_word(i);
    return 0;
  }
  static u32 slot(u32 i) { return BINDINGS[i].slot != 0 ? BINDINGS[i].slot : BASE_SLOTS + 4 * i; }
  static u32 index_of(const char* name) {
    for (u32 i = 0; i < BINDING_COUNT; ++i)
      if (std::string(BINDINGS[i].name) == name) return i;
    return BINDING_COUNT;
  }
  static u32 word_of(const char* name) { return index_of(name) < BINDING_COUNT ? word(index_of(name)) : 0; }
  // The binding step's lines.
  std::string bind() {
    testing::internal::CaptureStderr();
    bind_tables({{CODE_BEGIN, CODE_END}});
    return testing::internal::GetCapturedStderr();
  }
  u32 o = 0;
};

TEST_F(CoTableBinding, EachOperationIsBoundToTheWordOfItsSlot) {
  bind();
  for (u32 i = 0; i < BINDING_COUNT; ++i) {
    SCOPED_TRACE(BINDINGS[i].name);
    const char* name = nullptr;
    EXPECT_NE(guest_bound_find(word(i), &name), nullptr);
    EXPECT_EQ(std::string(name != nullptr ? name : ""), BINDINGS[i].name);
    EXPECT_TRUE(guest_function_exists(word(i)));
  }
}

TEST_F(CoTableBinding, EachStatQueryIsBoundToTheWordOfItsSlot) {
  EXPECT_EQ(bind().find("cobj_istat_"), std::string::npos);
  for (u32 i = 0; i < QUERY_COUNT; ++i) {
    SCOPED_TRACE(QUERIES[i].name);
    const char* name = nullptr;
    EXPECT_NE(guest_bound_find(query_word(i), &name), nullptr);
    EXPECT_EQ(std::string(name != nullptr ? name : ""), QUERIES[i].name);
  }
}

// Each query called at its word returns its field; a slot index outside the six equipment slots
// reads nothing and gives the value of a slot without items.
TEST_F(CoTableBinding, TheStatQueriesAnswerThroughTheTable) {
  bind();
  for (u32 i = 0; i < QUERY_COUNT; ++i) {
    const Query& q = QUERIES[i];
    SCOPED_TRACE(q.name);
    for (u32 k = 0; k < (q.slotted ? 6u : 1u); ++k) {
      if (q.is_float)
        put_f32(o + q.field + 4 * k, 0.5f + f32(i) + 0.25f * f32(k));
      else
        put_u32(o + q.field + 4 * k, 100 * i + k);
    }
    const u32 slot = q.slotted ? 1 : 0;
    if (q.is_float)
      EXPECT_EQ(call<f32>(query_word(i), o, slot), 0.5f + f32(i) + 0.25f * f32(slot));
    else
      EXPECT_EQ(call<u32>(query_word(i), o, slot), 100 * i + slot);
    if (!q.slotted) continue;
    put_u32(o + q.field + 24, 0x7777);  // the word past the sixth slot
    for (s32 index : {6, -1, 1000}) {
      SCOPED_TRACE(index);
      if (q.is_float)
        EXPECT_EQ(call<f32>(query_word(i), o, u32(index)), 1.0f);
      else
        EXPECT_EQ(call<u32>(query_word(i), o, u32(index)), 0u);
    }
  }
}

// The recompute's effects read their stats through the class's table: each builds on what the
// effects before it left, the one that lowers item_mul_4448 on item_mul_4452, which no effect
// raises.
TEST_F(CoTableBinding, EachEffectBuildsOnTheValuesEarlierEffectsLeft) {
  bind();
  const u32 r13 = item13(0, 500), r12 = item12(0, 600);
  put_u32(r13 + COI13_AMOUNT, 25);
  put_u32(r13 + COI13_AMOUNT2, 3);
  put_u32(r13 + COI13_AMOUNT3, 40);
  put_u32(r13 + COI13_SLOTS, 0x02);
  put_u32(r12 + COI12_AMOUNT, 10);
  put_u32(r12 + COI12_ADD_4520, 2);
  put_u32(r12 + COI12_ADD_4544, 5);
  put_u32(r12 + COI12_SLOTS, 0x02);
  const f32 a = pct(25), b = pct(10);
  struct Step {
    bool category13;
    u8 effect;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    u32 field;
    bool is_float;
    f32 want;
  } cases[] = {
      {"A11 then A10", {{true, COI_A11}, {true, COI_A10}}, CO_ITEM_MUL_4448, true, (1.0f - pct(40)) + a},
      {"A10 then A11", {{true, COI_A10}, {true, COI_A11}}, CO_ITEM_MUL_4448, true, 1.0f - pct(40)},
      {"A10 then B5", {{true, COI_A10}, {false, COI_B5}}, CO_ITEM_MUL_4448, true, (1.0f + a) + b},
      {"A2 then B3", {{true, COI_A2}, {false, COI_B3}}, CO_ITEM_MUL_4480, true, (1.0f + a) + b},
      {"A3 twice", {{true, COI_A3}, {true, COI_A3}}, CO_ITEM_MUL_4484, true, (1.0f + a) + a},
      {"A8 twice", {{true, COI_A8}, {true, COI_A8}}, CO_ITEM_ADD_4496, true, a + a},
      {"A9 twice", {{true, COI_A9}, {true, COI_A9}}, CO_ITEM_ADD_4500, true, a + a},
      {"A13 twice", {{true, COI_A13}, {true, COI_A13}}, CO_ITEM_ADD_4504, true, a + a},
      {"A12 twice", {{true, COI_A12}, {true, COI_A12}}, CO_ITEM_MUL_4508, true, (1.0f + a) + a},
      {"A6 twice", {{true, COI_A6}, {true, COI_A6}}, CO_ITEM_INT_4512, false, 6.0f},
      {"A1 then B2", {{true, COI_A1}, {false, COI_B2}}, CO_ITEM_SLOT_MUL_4456 + 4, true, (1.0f + a) + b},
      {"A4 then B2", {{true, COI_A4}, {false, COI_B2}}, CO_ITEM_SLOT_INT_4520 + 4, false, 42.0f},
      {"B2 then A4", {{false, COI_B2}, {true, COI_A4}}, CO_ITEM_SLOT_INT_4544 + 4, false, 5.0f},
      {"B2 twice", {{false, COI_B2}, {false, COI_B2}}, CO_ITEM_SLOT_INT_4544 + 4, false, 10.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    owns(0, {});
    cobj_stats_recompute(ctx, o);  // every stat at its start value
    for (const Step& st : k.steps) {
      if (st.category13)
        cobj_item13_effect(ctx, o, r13, st.effect, 1.0f);
      else
        cobj_item12_effect(ctx, o, r12, st.effect, 1.0f);
    }
    if (k.is_float)
      EXPECT_EQ(get_f32(o + k.field), k.want);
    else
      EXPECT_EQ(s32(get_u32(o + k.field)), s32(k.want));
    EXPECT_EQ(get_f32(o + CO_ITEM_MUL_4452), 1.0f);
  }
}

// A query's word outside the class's own code (one of the large object's, which every class
// shares, or any other) binds nothing and says so on one line; the other queries bind.
TEST_F(CoTableBinding, AStatQueryOutsideTheClassCodeSaysSoOnce) {
  put_u32(COB_VTABLE_ADDRESS + COI_Q_INT_4512, 0x2ffd00);
  put_u32(COB_VTABLE_ADDRESS + COI_Q_ADD_4496, 0x177600);  // inside the large object's update
  const std::string err = bind();
  for (const char* name : {"cobj_istat_get_int_4512", "cobj_istat_get_add_4496"}) {
    SCOPED_TRACE(name);
    const std::string head = std::string("[bind] ") + name + ":";
    const size_t at = err.find(head);
    ASSERT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.find(head, at + 1), std::string::npos) << "one line";
    EXPECT_NE(err.find("outside its class's own code", at), std::string::npos);
  }
  EXPECT_FALSE(guest_function_exists(0x2ffd00));
  EXPECT_EQ(guest_bound_find(0x177600), nullptr);
  EXPECT_NE(guest_bound_find(query_word(0)), nullptr);
}

TEST_F(CoTableBinding, TheBoundWordsReachTheRealOperations) {
  bind();
  // Spend (+180): the gauge pays and its refill starts again.
  put_words(o + LO_VITALITY + VITAL_COUNTER, {10, 10});
  put_f32(o + CO_GAUGE_REFILL_ELAPSED_MS, 300.0f);
  EXPECT_EQ(call<u32>(word_of("cobj_spend_gauge"), o, 4u), 1u);
  EXPECT_EQ(get_u32(o + LO_VITALITY + VITAL_COUNTER), 6u);
  EXPECT_EQ(get_f32(o + CO_GAUGE_REFILL_ELAPSED_MS), 0.0f);
  // Acceptance (+132): a recently handled object is refused.
  put_words(o + CO_RECENT_OBJECTS, {0x123400, f32_bits(2.0f)});
  EXPECT_EQ(call<u32>(word_of("cobj_accepts_object"), o, 0x123400u), 0u);
  // Goal position: the object's own aim point first.
  put_u8(o + LO_F493, 0x04);
  put_vec4(o + 2288, {1, 2, 3, 1});
  EXPECT_EQ(call<u32>(word_of("cobj_goal_position"), o, OUT), 1u);
  EXPECT_EQ(get_vec4(OUT), (test::Vec4{1, 2, 3, 1}));
  // Key mark (+48): a new key at level A.
  const u32 key = 0x6b0000;
  put_u32(key + COI_KEY_ADVANCES, 1);
  cobj_key_ring_clear(ctx, o);
  call<void>(word_of("cobj_key_level_mark"), o, key, cobj_key_name(COI_LEVEL_A));
  EXPECT_EQ(get_u32(o + CO_KEY_RING), key);
  EXPECT_EQ(get_u8(o + CO_KEY_RING + COI_RING_LEVEL), COI_LEVEL_A);
  // The regroup check's attempt goes through the object's table to the bound regroup (+520).
  put_vec4(o + CO_REGROUP_POINT, {7, 8, 9, 1});
  put_u8(o + CO_REGROUP_REQUESTED, 1);
  put_u8(o + CO_REGROUP_FOLLOW, 0);
  put_mat4(o + LO_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  call<void>(word_of("cobj_regroup_check"), o, 0.1f);
  EXPECT_EQ(get_u8(o + CO_REGROUP_REQUESTED), 0u) << "carried out";
  EXPECT_EQ(get_vec4(o + LO_MATRIX + 48), (test::Vec4{7, 8, 9, 1}));
}

// A base the large object's table does not hold, or a slot whose word is zero or outside the
// code, gives one line and binds nothing; the others still bind.
TEST_F(CoTableBinding, AWordThatCannotBeBoundSaysSoAndBindsNothing) {
  const u32 suspend = index_of("cobj_suspend"), spend = index_of("cobj_spend_gauge");
  const u32 regroup = index_of("cobj_regroup_try");
  put_u32(LO_VTABLE_ADDRESS + slot(suspend), 0);
  put_u32(COB_VTABLE_ADDRESS + slot(spend), 0);
  put_u32(COB_VTABLE_ADDRESS + slot(regroup), 0x01234560);
  const std::string err = bind();
  for (const char* name : {"cobj_suspend", "cobj_spend_gauge", "cobj_regroup_try"})
    EXPECT_NE(err.find(std::string("[bind] ") + name + ":"), std::string::npos) << name << "\n" << err;
  EXPECT_FALSE(guest_function_exists(word(suspend)));
  EXPECT_FALSE(guest_function_exists(0x01234560));
  EXPECT_TRUE(guest_function_exists(word_of("cobj_kill")));
}

// Set-suspended takes the object out of play by the state's low bit (the suspended bits set, the
// marker timer cleared, each attachment told through its disable operation) or brings it back
// (the bits cleared, each attachment's enable operation). It is no resume, which takes the object
// alone: a word of the class's own code where the large object's table holds its resume binds
// nothing, so no leftover register decides whether a player resumes.
TEST_F(CoTableBinding, SetSuspendedIsNotTheResume) {
  constexpr u32 RESUME_SLOT = 536, CLASS_WORD = CLASS_WORDS + 0x200;
  put_u32(LO_VTABLE_ADDRESS + RESUME_SLOT, COU_BASE_RESUME);
  put_u32(COB_VTABLE_ADDRESS + RESUME_SLOT, CLASS_WORD);
  const std::string err = bind();
  EXPECT_EQ(guest_bound_find(CLASS_WORD), nullptr);
  EXPECT_EQ(err.find("cobj_set_suspended"), std::string::npos) << err;
  const u32 attachment = make(3, LO_CLASS);
  put_u32(o + LO_ATTACHMENTS + 8, attachment);
  answer(o, LO_SLOT_IS_ENABLED, 1);
  for (u32 state : {1u, 0u, 3u, 2u}) {
    SCOPED_TRACE(state);
    const bool suspends = (state & 1) != 0;
    put_f32(o + LO_MARKER_TIMER, 2.0f);
    put_f32(o + CO_OUT_OF_VIEW_TIME, 3.0f);
    ops.clear();
    cobj_set_suspended(ctx, o, 0x1234u, state);
    EXPECT_EQ((get_u8(o + LO_F488) & LO_F488_SUSPENDED) != 0, suspends);
    EXPECT_EQ((get_u8(o + LO_F493) & LO_F493_SKIP_WORLD) != 0, suspends);
    EXPECT_EQ(get_f32(o + LO_MARKER_TIMER), 0.0f);
    EXPECT_EQ(get_f32(o + CO_OUT_OF_VIEW_TIME), 0.0f);
    std::vector<u32> told;
    for (const Op& op : ops)
      if (op.object == attachment) told.push_back(op.slot);
    EXPECT_EQ(told, std::vector<u32>{suspends ? LO_SLOT_ATTACH_DISABLE : LO_SLOT_ATTACH_ENABLE});
  }
}

// The trigger volumes' per-frame test calls the object's trigger operation (+48, the key mark)
// with the volume and the name of its event: an upright cylinder entered marks the volume at
// level A, staying inside changes nothing, leaving it clears the level; the volume's owner hears
// of each event, as the volume reports controlled objects.
TEST_F(CoTableBinding, TheTriggerTestsEventsMarkTheKeyRing) {
  bind();
  // The event names' texts: game data no document gives.
  put_string(COI_KEY_NAME_A, "Enter");
  put_string(COI_KEY_NAME_B, "Leave");
  put_string(COI_KEY_NAME_C, "Inside");
  constexpr u32 SET = 0x6c0000, VOLUME = 0x6c0100, SHAPE = 0x6c0200, P = 0x6c0300, R = 0x6c0310;
  const u32 owner = make(4, LO_CLASS);
  // A cylinder of radius 1 and height 2 at the origin, reporting controlled objects (0x01).
  put_u32(SET + 12, VOLUME);
  put_words(VOLUME, {0, owner, 0, 0, 0, 9, 3});
  put_f32(VOLUME + 28, 2.0f);
  put_u32(VOLUME + 32, SHAPE);
  put_vec4(VOLUME + 48, {0, 0, 1, 0});
  put_u32(VOLUME + 64, 0x01);
  put_vec4(SHAPE, {0, 0, 0, 1});
  put_f32(SHAPE + 16, 1.0f);
  put_f32(SHAPE + 20, 2.0f);
  cobj_key_ring_clear(ctx, o);
  struct Step {
    test::Vec4 from, to;
    u32 name;
    u8 level;
  };
  const Step steps[] = {{{3, 0, -1, 0}, {0, 0, -1, 0}, COI_KEY_NAME_A, COI_LEVEL_A},
                        {{0, 0, -1, 0}, {0.5f, 0, -1, 0}, COI_KEY_NAME_C, COI_LEVEL_A},
                        {{0.5f, 0, -1, 0}, {3, 0, -1, 0}, COI_KEY_NAME_B, COI_LEVEL_CLEARED}};
  for (const Step& t : steps) {
    SCOPED_TRACE(get_string(t.name));
    put_vec4(R, t.from);
    put_vec4(P, t.to);
    ops.clear();
    const u32 mask = call<u32>(0x145800, o);
    call<void>(0x145970, SET, P, R, o, mask);
    EXPECT_EQ(get_u32(o + CO_KEY_RING), VOLUME);
    EXPECT_EQ(get_u8(o + CO_KEY_RING + COI_RING_LEVEL), t.level);
    const auto told = ops_of(OP_MESSAGE);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].object, owner);
    EXPECT_EQ(told[0].msg[3], t.name);
    EXPECT_EQ(told[0].msg_sender, o);
  }
}

// ---- the item operations ----

TEST_F(CoTableBinding, EachItemOperationIsBoundToTheWordOfItsSlot) {
  const std::string err = bind();
  for (u32 i = 0; i < ITEM_OP_COUNT; ++i) {
    SCOPED_TRACE(ITEM_OPS[i].name);
    EXPECT_EQ(err.find(std::string("[bind] ") + ITEM_OPS[i].name), std::string::npos) << err;
    const char* name = nullptr;
    EXPECT_NE(guest_bound_find(item_word(i), &name), nullptr);
    EXPECT_EQ(std::string(name != nullptr ? name : ""), ITEM_OPS[i].name);
  }
}

// A pick-up of the tagged pool whose definition names a category-13 record hands the record to
// its collector's receiver (+272): the item's attachment value is set, the profile slot takes its
// id and the stats are recomputed; a second one of that item changes nothing more. A record that
// names player 1 goes to player 1, whoever collects it; a category-12 record's receiver (+276)
// enters its id in the slot.
TEST_F(CoTableBinding, APlayerCollectsAPickUpNamingACategory13Record) {
  bind();
  constexpr u32 PICKUP = 0x6a0000, DEF = 0x6a1000;
  const u32 image = ITEM_TABLES + 0x8000 * COI_CAT13;
  const u32 bracer = item13(0, 500), amulet = item13(1, 501);
  put_u32(TABLE13_IMAGE, image);  // where the category-13 loader keeps the table it loaded
  put_u32(TABLE13_RECORDS, image + 0x100);
  put_string(bracer + 4, "Bracer");
  put_string(amulet + 4, "Amulet");
  put_u32(bracer + COI13_SLOTS, 0x2);
  put_u32(bracer + COI13_ATTACH_A, 7);
  put_u32(amulet + TABLE13_OWNER_KEY, 1);  // the record names player 1
  put_u32(o + CO_PLAYER_KEY, 0);
  const u32 att = attachment(o, 1);
  const u32 p1 = make(1);
  put_u32(p1 + GOBJ_VTABLE, COB_VTABLE_ADDRESS);
  put_u32(p1 + CO_PLAYER_KEY, 1);
  register_player(1, p1, 1);
  owns(0, {});
  owns(1, {});
  put_u32(PICKUP + TPO_DEF, DEF);
  put_u32(DEF + TPD_CUE, u32(-1));
  struct Case {
    const char* name;
    const char* record;
    u32 player;
    std::vector<u32> ids0, ids1;
    u32 attached;
    bool recomputed;
  } cases[] = {
      {"the bracer", "Bracer", o, {500}, {}, 7, true},
      {"the bracer again", "Bracer", o, {500}, {}, 0, false},
      {"the amulet, for player 1", "Amulet", p1, {500}, {501}, 0, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    put_string(DEF + TPD_RECORD_NAME, k.record);
    put_u32(att + COI_ATT_VALUE_A, 0);
    put_f32(k.player + CO_ITEM_MUL_4480, 7.0f);
    EXPECT_EQ(tagpool_obj_apply(ctx, PICKUP, o, 0), 1u);
    EXPECT_EQ(ids13(0), k.ids0);
    EXPECT_EQ(ids13(1), k.ids1);
    EXPECT_EQ(get_u32(att + COI_ATT_VALUE_A), k.attached);
    EXPECT_EQ(get_f32(k.player + CO_ITEM_MUL_4480), k.recomputed ? 1.0f : 7.0f);
  }
  const u32 ring = item12(0, 40);
  call<void>(item_word_of("cobj_take_item12"), o, ring);
  EXPECT_EQ(ids12(0), std::vector<u32>{40});
}

// A player's attack command takes the attack row its item tables remap the command's row to
// (+304), and its effect command the id they remap (+308); without the item each takes its own.
TEST_F(CoTableBinding, AnAttackTakesTheItemTablesAnswers) {
  bind();
  constexpr u32 ATTACK = 7, EFFECT = 8, COMMAND = 0x6a2000;
  put_u32(LOCMD_HANDLERS + 4 * ATTACK, 0x176a4c);  // the game's handler table (data no document gives)
  put_u32(LOCMD_HANDLERS + 4 * EFFECT, 0x176410);
  const u32 swing = row(COI_CAT_A_ROWS, 160, 0, 21), heavy = row(COI_CAT_A_ROWS, 160, 1, 22);
  const u32 item = item13(0, 500);
  put_words(item + COI13_TABLE_A, {21, 22});
  put_words(item + COI13_TABLE_B, {31, 77});
  put_u32(o + CO_PLAYER_KEY, 0);
  struct Case {
    const char* name;
    std::vector<u32> items;
    u32 attack, id;
  } cases[] = {{"with the item", {500}, heavy, 77}, {"without", {}, swing, 31}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    owns(0, k.items);
    for (u32 f : {CO_ITEM_TABLE_A_COUNT, CO_ITEM_TABLE_B_COUNT}) put_u32(o + f, 0);
    cobj_stats_recompute(ctx, o);
    put_u16(COMMAND, ATTACK);
    put_u32(COMMAND + 4, 21);
    lobj_exec_command(ctx, o, COMMAND, 0, 0);
    EXPECT_EQ(get_u32(o + LO_CONTACT_DATA), k.attack);
    put_u16(COMMAND, EFFECT);
    put_u32(COMMAND + 4, 31);
    ops.clear();
    lobj_exec_command(ctx, o, COMMAND, 0, 0);
    const auto effects = ops_of(LOCMD_SLOT_EFFECT_ID);
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0].a1, k.id);
  }
}

class CoTableBindingConfigured : public CoTableBinding, protected test::EngineConfig {
 protected:
  void SetUp() override {
    CoTableBinding::SetUp();
    engine_config_start(ctx);
  }
  void TearDown() override {
    engine_config_stop();
    CoTableBinding::TearDown();
  }
};

// A frame's secondary update, with the behaviour controller stepped, first runs the step that the
// large object's table holds as the clearing of the condition flags: a player character's table
// hands its item flags over there, so the update's transitions see them and a flag no item sets
// is clear; a large object's clears them.
TEST_F(CoTableBindingConfigured, TheFlagsBlockHoldsTheItemFlagsAfterAFrame) {
  using namespace state_handlers;
  ASSERT_TRUE(load_engine_config(ctx, ""));  // the perception step asks for its probes
  bind();
  constexpr u32 CONTROLLER = 0x6a4000, BLOCK = 0x6a5000, RUNNER_TABLE = 0x6a6000, STEP = 0x0e2000;
  constexpr u32 TRANSITIONS = 0x0e2100, MODEL = 0x6a7000, MODEL_TABLE = 0x6a7100, MODEL_MODE = 0x0e2200;
  const u32 item = item13(0, 500);
  put_u32(item + COI13_FLAG, 5);
  put_u32(o + CO_PLAYER_KEY, 0);
  owns(0, {500});
  cobj_stats_recompute(ctx, o);
  // A model at rest (its mode query answers 0).
  put_u32(MODEL, MODEL_TABLE);
  put_u32(MODEL_TABLE + LO_MODEL_SLOT_MODE, MODEL_MODE);
  on_call(MODEL_MODE, [](GuestContext& c) { reg_set_u32(c, R_V0, 0); });
  const u32 large = make(5, LO_CLASS);
  put_u32(large + GOBJ_VTABLE, LO_VTABLE_ADDRESS);
  put_u32(RUNNER_TABLE + RUNNER_OP_UPDATE, STEP);
  put_u32(RUNNER_TABLE + RUNNER_OP_TRANSITIONS, TRANSITIONS);
  on_call(STEP, [](GuestContext&) {});
  std::vector<u32> seen;
  on_call(TRANSITIONS, [&seen](GuestContext& c) {
    for (s32 flag : {5, 9}) seen.push_back(native_bytearray_get(c, BLOCK, flag));
  });
  struct Case {
    const char* name;
    u32 object;
    std::vector<u32> seen;
  } cases[] = {{"a player character", o, {1, 0}}, {"a large object", large, {0, 0}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    vitals(k.object, 0, 10, 0, 0);  // not alive: no target query
    put_u32(k.object + LO_COMPONENT, CONTROLLER);
    put_u32(k.object + LO_PARTS + BSET_OWNER, k.object);
    put_u32(k.object + LO_MODEL, MODEL);
    put_u32(CONTROLLER + BCTL_OWNER, k.object);
    put_u32(CONTROLLER + BCTL_CONDITIONS, BLOCK);
    put_u32(CONTROLLER + BCTL_RUNNER, RUNNER_TABLE);
    put_u8(k.object + LO_F495, LOSEC_F495_UPDATED);
    put_u8(k.object + LO_F488, LOSEC_F488_STEP_COMPONENT);
    put_u32(BLOCK, COI_FLAG_COUNT);
    put_u8(BLOCK + 8 + 5, 1);
    put_u8(BLOCK + 8 + 9, 1);  // left by an earlier frame
    seen.clear();
    lobj_secondary_update(ctx, k.object, 0.1f);
    EXPECT_EQ(seen, k.seen);
  }
}

// A player brought below 1 health while it holds an item of the extra-life effect (A7, here kind
// 14 as the configuration maps it) has its health back and loses the item (+360 names it, +364
// spends it); one left with health above 0 keeps it; without such an item the health stays at 0.
TEST_F(CoTableBindingConfigured, APlayerBelowOneHealthSpendsItsExtraLifeItem) {
  ASSERT_TRUE(load_engine_config(ctx, "item13_effects (A13 A12 A11 A10 A9 A8 A7 A6 A5 A4 A3 A2 A1 none)\n"));
  bind();
  const u32 life = item13(0, 500);
  item13(1, 501);
  put_u32(life + COI13_KIND_A, 14);
  put_u32(o + CO_PLAYER_KEY, 0);
  put_f32(o + LO_DAMAGE_FACTOR, 1.0f);
  put_u32(o + LO_SWITCH_VALUE, 1);  // a second owner word: a kill hands the camera nothing
  struct Case {
    const char* name;
    std::vector<u32> items;
    s32 amount, health_after;
    std::vector<u32> items_after;
    u32 extra_life_after;
  } cases[] = {
      {"the last point", {500, 501}, 10, 40, {501}, 0},
      {"health left", {500, 501}, 6, 4, {500, 501}, 500},
      {"no extra life", {501}, 10, 0, {501}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    vitals(o, 10, 40, 0, 0);
    owns(0, k.items);
    cobj_stats_recompute(ctx, o);
    EXPECT_EQ(lobj_apply_damage(ctx, o, 0, 0, k.amount, HITF_NO_DEFENCE), k.amount);
    EXPECT_EQ(health(o), k.health_after);
    EXPECT_EQ(ids13(0), k.items_after);
    EXPECT_EQ(get_u32(o + CO_ITEM_ID_4516), k.extra_life_after);
  }
}

// The regroup, done, calls its partner operation (+440) with the partner: the character takes
// over what the partner's key ring knows (marked through its own +48), which it did not pass
// through itself.
TEST_F(CoTableBinding, TheRegroupTakesOverWhatThePartnerKnows) {
  bind();
  // The key levels' names: game texts no document gives.
  put_string(COI_KEY_NAME_A, "Enter");
  put_string(COI_KEY_NAME_B, "Leave");
  put_string(COI_KEY_NAME_C, "Inside");
  const u32 partner = make(1), key = 0x6b0000;
  put_u32(partner + GOBJ_VTABLE, COB_VTABLE_ADDRESS);
  put_u32(key + COI_KEY_ADVANCES, 1);
  cobj_key_ring_clear(ctx, partner);
  cobj_key_level_mark(ctx, partner, key, cobj_key_name(COI_LEVEL_B));
  cobj_key_ring_clear(ctx, o);
  put_vec4(o + CO_REGROUP_POINT, {7, 8, 9, 1});
  put_u32(o + CO_REGROUP_PARTNER, partner);
  put_u8(o + CO_REGROUP_REQUESTED, 1);
  put_u8(o + CO_REGROUP_FOLLOW, 0);
  call<void>(word_of("cobj_regroup_check"), o, 0.1f);
  EXPECT_EQ(get_u8(o + CO_REGROUP_REQUESTED), 0u) << "carried out";
  EXPECT_EQ(get_u32(o + CO_KEY_RING), key);
  EXPECT_EQ(get_u8(o + CO_KEY_RING + COI_RING_LEVEL), COI_LEVEL_B);
}

// The target collectors ask a player for its preferred target (+280): the first entry of its list
// 2 that is not suppressed and that its acceptance (+132) lets through; none with an empty list.
TEST_F(CoTableBinding, APlayersPreferredTargetIsItsPickFromList2) {
  bind();
  const u32 pick = item_word_of("cobj_list2_pick");
  EXPECT_EQ(call<u32>(pick, o), 0u);
  constexpr u32 OWN_DEF = 0x6a9000, OTHER_DEF = 0x6a9400;  // the player's side 0, the others' 1
  put_u32(o + LO_DEFINITION, OWN_DEF);
  put_u32(OTHER_DEF + state_handlers::LDEF_SIDE, 1);
  const u32 held = make(2, LO_CLASS), suppressed = make(3, LO_CLASS), target = make(4, LO_CLASS);
  for (u32 other : {held, suppressed, target}) {
    vitals(other, 5, 10, 0, 0);
    put_u32(other + LO_DEFINITION, OTHER_DEF);
    answer(other, LOACT_SLOT_OTHER_ALLOWS, 1);
  }
  put_words(o + CO_RECENT_OBJECTS, {held, f32_bits(2.0f)});  // handled just now: refused
  put_f32(COB_FRAME_TIME_B, 10.0f);
  const u32 list = o + CO_CAND_LIST2;
  put_u32(list + CAND_COUNT, 3);
  const u32 keys[] = {held, suppressed, target};
  for (u32 i = 0; i < 3; ++i) {
    const u32 e = list + CAND_ENTRIES + CAND_ENTRY_BYTES * i;
    put_u32(e + CANDE_KEY, keys[i]);
    put_f32(e + CANDE_SUPPRESS_UNTIL, i == 1 ? 20.0f : 0.0f);
  }
  EXPECT_EQ(call<u32>(pick, o), target);
}

// A player aiming at a target looks from its model's anchor point (+496): the world point of the
// bone that entry 0 of its resource's list 34 names.
TEST_F(CoTableBinding, APlayersAimLooksFromItsModelsAnchor) {
  bind();
  anchored_model(o);
  // The aim object keeps the matrix it is given; the target stands 10 ahead of the anchor.
  constexpr u32 PLAIN_CLASS = 0x5ff000;  // a game object class of no family the aim knows
  put_words(PLAIN_CLASS, {0, 0});
  const u32 aim = make(2), target = make(3, PLAIN_CLASS);
  on_call(FNS + 2 * FN_STRIDE + GOBJ_SLOT_SET_MATRIX, [](GuestContext& c) {
    for (u32 k = 0; k < 64; k += 4) mem_store32(reg_u32(c, R_A0) + LO_MATRIX + k, mem_load32(reg_u32(c, R_A1) + k));
  });
  put_u32(o + CO_AIM_OBJ, aim);
  put_u32(target + COU_HEALTH, 5);
  put_vec4(target + LO_POSITION, {11, 34, 33, 1});
  cobj_aim_at(ctx, o, target, 1, 0);
  EXPECT_EQ(get_vec4(aim + LO_MATRIX + 48), (test::Vec4{11, 22, 33, 1}));
  EXPECT_EQ(get_vec4(aim + LO_MATRIX + 16), (test::Vec4{0, 1, 0, 0}));  // looking at the target
  // Turned a quarter about z, the bone's point (1, 2, 3) in the model lies at 1 x row 0 + 2 x row
  // 1 + 3 x row 2 from the object's position.
  put_mat4(o + LO_MATRIX, {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {10, 20, 30, 1}}});
  call<void>(item_word_of("cobj_model_anchor_point"), OUT, o);
  EXPECT_EQ(get_vec4(OUT), (test::Vec4{8, 21, 33, 1}));
}

// A player character alive below the level (z under -1000), with neither of the words that keep
// it there set, is put back at its start by the fall check's fall-out operation (+488): the
// object's matrix and position there, its movement vector cleared and its placement told (+12).
TEST_F(CoTableBinding, APlayerWhoFallsOffTheLevelIsPutBackAtItsStart) {
  bind();
  constexpr u32 MOVEMENT = 1984;  // the large object's movement vector
  put_u32(WORLD_DRIVER_STATES, WORLD_DRIVER_PRESENT);  // the object's world item (0) is present
  put_u8(o + LO_F495, LOSEC_F495_UPDATED);
  vitals(o, 5, 10, 0, 0);
  register_player(0, o, 0);
  put_vec4(o + LO_SYNCED_POSITION, {4, 5, 6, 1});
  put_vec4(o + MOVEMENT, {3, 3, 3, 0});
  const test::Mat4 fallen{{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {1, 2, -1200, 1}}};
  put_mat4(o + LO_MATRIX, fallen);
  put_vec4(o + LO_POSITION, {1, 2, -1200, 1});
  ops.clear();
  lobj_fall_check(ctx, o, 0.1f);
  EXPECT_EQ(get_vec4(o + LO_MATRIX + 48), (test::Vec4{4, 5, 6, 1}));
  EXPECT_EQ(get_vec4(o + LO_MATRIX), (test::Vec4{0, 1, 0, 0})) << "the turn is kept";
  EXPECT_EQ(get_vec4(o + LO_POSITION), (test::Vec4{4, 5, 6, 1}));
  EXPECT_EQ(get_vec4(o + MOVEMENT), (test::Vec4{0, 0, 0, 0}));
  EXPECT_EQ(ops_of(12).size(), 1u);
  // Back at its start it has not fallen: the check calls nothing more.
  ops.clear();
  lobj_fall_check(ctx, o, 0.1f);
  EXPECT_TRUE(ops_of(12).empty());
}

// A command record of code 3 (the point effect) on a player locked on in mode 1 runs the lock-on
// action through +252 with the record's id as its code: action 3 costs the gauge, sets +2356 to
// 2.0 and asks for its cue; without the lock-on nothing changes.
TEST_F(CoTableBinding, ACode3CommandRunsThePlayersLockOnAction) {
  bind();
  constexpr u32 COMMAND = 0x6a2000;
  put_u32(LOCMD_HANDLERS + 4 * LOCMD_CODE_POINT_EFFECT, 0x176410);  // the game's handler table (data no document gives)
  put_u16(COMMAND, LOCMD_CODE_POINT_EFFECT);
  put_u32(COMMAND + 4, 3);  // the id, which no item remaps
  for (u8 locked : {0, 1}) {
    SCOPED_TRACE(locked);
    vitals(o, 5, 10, 10, 10);
    put_u8(o + CO_LOCKON_ACTIVE, locked);
    put_u32(o + CO_LOCKON_MODE, 1);
    put_f32(o + COI_ACTION_TIMER, 0.0f);
    cue_test::plant_cue_requests();
    testing::internal::CaptureStderr();
    EXPECT_EQ(lobj_exec_command(ctx, o, COMMAND, 0, 0), 1u);
    testing::internal::GetCapturedStderr();  // the kind table's name is not configured
    EXPECT_EQ(get_f32(o + COI_ACTION_TIMER), locked ? 2.0f : 0.0f);
    EXPECT_EQ(gauge(o), locked ? 0 : 10);
    EXPECT_EQ(cues(), locked ? std::vector<s32>{43} : std::vector<s32>{});
  }
}

// A player character's teardown through its table ends its companion (the companion's +8) and
// then runs the large object's teardown, which unbinds the script instance last; one torn down
// without a companion runs the large object's alone.
TEST_F(CoTableBinding, APlayersTeardownEndsItsCompanionFirst) {
  bind();
  constexpr u32 MODEL = 0x6a8000, MODEL_TABLE = 0x6a8100, MODEL_END = 0x0e2300;
  constexpr u32 LINK_HELPER = 0x6a8200, NODE = 0x6a8300, NODE_TABLE = 0x6a8400, NODE_VISIT = 0x0e2400;
  constexpr u32 INSTANCE = 0x6a8500;
  // The object's helpers made already; its node takes each visit at once.
  put_u8(HELPER_POOL_READY, 1);
  put_u32(NODE + 0, NODE_TABLE);
  put_u32(NODE_TABLE + LO_HELPER_SLOT_VISIT, NODE_VISIT);
  on_call(NODE_VISIT, [](GuestContext& c) { reg_set_u32(c, R_V0, 1); });
  put_u32(LINK_HELPER + LO_HELPER_OBJECT, NODE);
  put_u32(MODEL, MODEL_TABLE);
  std::vector<std::string> order;
  put_u32(MODEL_TABLE + LO_MODEL_SLOT_END, MODEL_END);
  on_call(MODEL_END, [&order](GuestContext&) { order.push_back("model"); });
  const u32 companion = make(6);
  on_call(FNS + 6 * FN_STRIDE + COI_COMPANION_SLOT, [&order, companion](GuestContext& c) {
    EXPECT_EQ(reg_u32(c, R_A0), companion);
    order.push_back("companion");
  });
  const u32 teardown = item_word_of("cobj_companion_then_base");
  for (bool with_companion : {true, false}) {
    SCOPED_TRACE(with_companion);
    put_u32(o + GOBJ_XFORM_HELPER, LINK_HELPER);
    put_u32(o + GOBJ_LINK_HELPER, LINK_HELPER);
    put_u32(o + LO_MODEL, MODEL);
    put_u32(o + SCRIPTABLE_INSTANCE, INSTANCE);
    put_u32(o + CO_COMPANION_OBJ, with_companion ? companion : 0);
    order.clear();
    call<void>(teardown, o);
    EXPECT_EQ(order, with_companion ? (std::vector<std::string>{"companion", "model"})
                                    : std::vector<std::string>{"model"});
    EXPECT_EQ(get_u32(o + SCRIPTABLE_INSTANCE), 0u);
  }
}

// Two slots of the class's table that hold one word (the extra life's query and its spending
// here) bind neither operation, and say so on one line: which of the two the word is, the table
// does not tell. The other operations bind.

TEST_F(CoTableBinding, AWordTwoOperationsClaimBindsNeither) {
  const u32 word = get_u32(COB_VTABLE_ADDRESS + COI_Q_DROP_ID);
  put_u32(COB_VTABLE_ADDRESS + COI_SLOT_SPEND_LIFE, word);
  const std::string err = bind();
  const size_t at = err.find(" claim 0x0017e114 ");
  ASSERT_NE(at, std::string::npos) << err;
  const std::string line = err.substr(err.rfind('\n', at) + 1, err.find('\n', at) - err.rfind('\n', at) - 1);
  EXPECT_TRUE(line.find("[bind] cobj_istat_get_item_id and cobj_drop_item13 claim") == 0 ||
              line.find("[bind] cobj_drop_item13 and cobj_istat_get_item_id claim") == 0) << line;
  EXPECT_NE(line.find("neither is bound"), std::string::npos) << line;
  EXPECT_EQ(err.find(" claim ", at + 1), std::string::npos) << "one line\n" << err;
  EXPECT_EQ(guest_bound_find(word), nullptr);
  EXPECT_FALSE(guest_function_exists(word));
  EXPECT_NE(guest_bound_find(item_word_of("cobj_take_item13")), nullptr);
}

// The fall-out operation (+488) is the controlled object's own only where its table's word there
// differs from the large object's: a large-object table that holds the controlled object's word
// binds cobj_return_to_start through neither table (else the large objects' fall check would put
// any large object back at a player's start), with one line naming the slot and the ancestor;
// over a word of the large object's own the controlled object's word binds it.
TEST_F(CoTableBinding, TheFallOutOperationBindsOnlyOverAWordOfItsOwn) {
  const u32 own = item_word_of("cobj_return_to_start");
  constexpr u32 LARGE_WORD = GAME_WORDS + 0x200;  // the large object's (no registration knows it)
  ASSERT_FALSE(guest_function_exists(LARGE_WORD));
  ASSERT_EQ(own, 0x17e12cu);
  const std::string why = "[bind] cobj_return_to_start: slot +488 of table 0x00393ec0 holds "
                          "0x0017e12c, as its ancestor 0x00393c70 does there: not bound\n";
  struct Case {
    const char* what;
    u32 large_word;
    bool bound;
    std::string said;  // the binding step's lines that name the operation
  } cases[] = {
      {"the large object's table holding the controlled object's word", own, false, why},
      {"a word of the large object's own there", LARGE_WORD, true, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    put_u32(LO_VTABLE_ADDRESS + LO_SLOT_FALL_OUT, k.large_word);
    const std::string err = bind();
    std::string said;
    for (size_t at = err.find("cobj_return_to_start"); at != std::string::npos;
         at = err.find("cobj_return_to_start", at)) {
      const size_t begin = err.rfind('\n', at) + 1, end = err.find('\n', at) + 1;
      said += err.substr(begin, end - begin);
      at = end;
    }
    EXPECT_EQ(said, k.said);
    u32 bound_at = 0;
    for (const auto& [address, name] : guest_bindings_list())
      if (std::string(name) == "cobj_return_to_start") bound_at = address;
    EXPECT_EQ(bound_at, k.bound ? own : 0u);
    EXPECT_EQ(guest_bound_find(LARGE_WORD), nullptr);
    EXPECT_NE(guest_bound_find(item_word_of("cobj_take_item13")), nullptr);  // the others bind
  }
}

}  // namespace
}  // namespace co_test
