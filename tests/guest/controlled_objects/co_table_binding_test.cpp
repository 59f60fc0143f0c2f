// The controlled object's operations reached through a game-like class table: the large object's
// table holding the operations its own replace at their entries, the controlled object's table
// holding, in the same slots (and in the slots other code calls by offset), words of the code
// that no registration knows, and the binding step of start-up over them.
#include <algorithm>
#include <string>
#include <vector>

#include "guest/controlled_objects/co_targeting.h"
#include "guest/controlled_objects/co_update.h"
#include "guest/large_object/large_object.h"
#include "runtime/core/bindings.h"
#include "tests/guest/controlled_objects/co_items_fixture.h"

namespace co_test {
namespace {

constexpr u32 CODE_BEGIN = 0x100000, CODE_END = 0x300000;
// Words of the game's code at which the controlled object's table holds its operations (no
// document gives them; no registration knows them).
constexpr u32 GAME_WORDS = 0x2ffc00;
constexpr u32 BASE_SLOTS = 300;  // where the planted large-object table holds the bases

struct Binding {
  const char* name;
  u32 slot;  // a slot other code calls by offset, or 0
  u32 base;  // the large object's operation it replaces, or 0
};
const Binding BINDINGS[] = {
    {"cobj_init", 0, COU_BASE_INIT},
    {"cobj_update", 0, COU_BASE_UPDATE},
    {"cobj_suspend", 0, COU_BASE_SUSPEND},
    {"cobj_set_suspended", 0, COU_BASE_RESUME},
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
    put_u32(o + GOBJ_VTABLE, COB_VTABLE_ADDRESS);
    // The object's own set-matrix operation keeps the matrix.
    on_call(FNS + GOBJ_SLOT_SET_MATRIX, [](GuestContext& c) {
      for (u32 k = 0; k < 64; k += 4) mem_store32(reg_u32(c, R_A0) + LO_MATRIX + k, mem_load32(reg_u32(c, R_A1) + k));
    });
  }
  static u32 word(u32 i) { return GAME_WORDS + 4 * i; }
  static u32 slot(u32 i) { return BINDINGS[i].slot != 0 ? BINDINGS[i].slot : BASE_SLOTS + 4 * i; }
  static u32 word_of(const char* name) {
    for (u32 i = 0; i < BINDING_COUNT; ++i)
      if (std::string(BINDINGS[i].name) == name) return word(i);
    return 0;
  }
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
  const u32 suspend = 2, spend = 13, regroup = 14;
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

// Set-suspended through the table: state 1 takes the object out of play (suspended bits set, the
// marker timer cleared, each attachment told through its disable operation), state 0 brings it
// back (the large object's resume: the bits cleared, each attachment's enable operation).
TEST_F(CoTableBinding, SetSuspendedWithStateOneSuspendsAndWithZeroResumes) {
  bind();
  const u32 attachment = make(3, LO_CLASS);
  put_u32(o + LO_ATTACHMENTS + 8, attachment);
  answer(o, LO_SLOT_IS_ENABLED, 1);
  for (u32 state : {1u, 0u}) {
    SCOPED_TRACE(state);
    put_f32(o + LO_MARKER_TIMER, 2.0f);
    put_f32(o + CO_OUT_OF_VIEW_TIME, 3.0f);
    ops.clear();
    call<void>(word_of("cobj_set_suspended"), o, 0x1234u, state);
    EXPECT_EQ((get_u8(o + LO_F488) & LO_F488_SUSPENDED) != 0, state == 1);
    EXPECT_EQ((get_u8(o + LO_F493) & LO_F493_SKIP_WORLD) != 0, state == 1);
    EXPECT_EQ(get_f32(o + LO_MARKER_TIMER), 0.0f);
    EXPECT_EQ(get_f32(o + CO_OUT_OF_VIEW_TIME), 0.0f);
    std::vector<u32> told;
    for (const Op& op : ops)
      if (op.object == attachment) told.push_back(op.slot);
    EXPECT_EQ(told, std::vector<u32>{state == 1 ? LO_SLOT_ATTACH_DISABLE : LO_SLOT_ATTACH_ENABLE});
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

}  // namespace
}  // namespace co_test
