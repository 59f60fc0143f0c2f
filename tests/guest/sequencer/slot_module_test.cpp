// The sequencer module: start with its arena and slot table, slot initialisation, the reset and
// table drop, free-slot counts, and the scene-wide queries.
#include "tests/guest/sequencer/seq_fixture.h"

namespace seq_test {
namespace slot_module_test {

using namespace guest;

constexpr u32 INIT = 0x1d80b0, CLEAR = 0x1d8220, SLOT_INIT = 0x1d8230, RESET = 0x1d8360;
constexpr u32 COUNT_FREE = 0x1d8a20, MANY_FREE = 0x1d8a70, ANY_TAKEOVER = 0x1d8490;
constexpr u32 MIN_FADE = 0x1d83e0, INPUT_LOCKED = 0x1d8500, INPUT_FREE = 0x1d8570;
constexpr u32 SLOT_ITEM = 0x1daa80, ENTER_ITEM = 0x1d8aa0, LENGTH = 0x1daa90;
constexpr u32 DEFAULT_NAME = 0x3810e0, TIMER_UPDATE_MARK = 0x399920;

using Module = SeqTest;

TEST_F(Module, StartWithoutAManagerMakesSixFreeSlotsAndAGameArena) {
  put_u32(SEQ_MANAGER, 0);
  put_string(DEFAULT_NAME, "none");
  put_string(SEQ_STREAM_NAME, "old stream");
  put_u32(SEQ_STREAM, 0x1234);
  put_u8(SEQ_LENT_FLAG, 1);
  const u32 table = start_module(0);
  EXPECT_NE(table, 0u);
  EXPECT_EQ(table % 16, 0u);
  EXPECT_EQ(get_u32(SEQ_SLOT_COUNT), 6u);
  EXPECT_EQ(get_u32(SEQ_MEM_TOTAL), 0x100000u);
  const u32 base = get_u32(SEQ_MEM_BASE);
  EXPECT_EQ(base % 128, 0u);
  EXPECT_GE(table, base + 0x100000);
  EXPECT_EQ(get_u32(SEQ_ARENA_SIZE), 0x100000u);
  EXPECT_EQ(get_u32(SEQ_ARENA_FREE), 0x100000u);
  EXPECT_EQ(get_u32(SEQ_ARENA_MARK), 0u);
  EXPECT_EQ(get_u32(SEQ_STREAM), 0u);
  EXPECT_EQ(get_string(SEQ_STREAM_NAME), "none");
  EXPECT_EQ(get_u8(SEQ_LENT_FLAG), 0u);
  for (u32 i = 0; i < 6; ++i) {
    const u32 s = slot(i), v = s + SEQSLOT_VIEW;
    EXPECT_EQ(get_u32(s + SEQSLOT_KIND), 1u);
    EXPECT_EQ(get_u8(s + SEQSLOT_FLAGS_A), 0u);
    EXPECT_EQ(get_u8(s + SEQSLOT_FLAGS_B), SEQB_SKIPPABLE);
    EXPECT_EQ(get_f32(v + SEQVIEW_FOV_VALUE), 45.0f);
    EXPECT_EQ(get_u32(v + SEQVIEW_ITEM), 0xffffffffu);
    EXPECT_EQ(get_mat4(v + SEQVIEW_FRAME), IDENTITY);
    EXPECT_EQ(get_vec4(v + SEQVIEW_ROT_VALUE), (Vec4{0, 0, 0, 1}));
  }
  EXPECT_EQ(manager_calls(8).size(), 0u);
  EXPECT_EQ(call<s32>(COUNT_FREE), 6);
}

TEST_F(Module, ModuleModeTakesItsOwnArenaWhateverTheManagerGives) {
  manager_results[8] = [this](GuestContext& c) {
    put_words(reg_u32(c, R_A2), {0x5000, 0x300000, 3});  // its own arena and three slots
    return 0u;
  };
  start_module(1);
  ASSERT_EQ(manager_calls(8).size(), 1u);
  EXPECT_EQ(manager_calls(8)[0].a[1], 1u);
  EXPECT_EQ(manager_calls(8)[0].a[2], SEQ_MEM_DESC);
  EXPECT_EQ(get_u32(SEQ_MEM_TOTAL), 0x200000u);
  EXPECT_NE(get_u32(SEQ_MEM_BASE), 0x300000u);
  EXPECT_EQ(call<s32>(COUNT_FREE), 3);
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(get_u8(slot(i) + SEQSLOT_FLAGS_A), SEQA_MODULE);
  // game mode keeps an arena the manager supplies
  start_module(0);
  EXPECT_EQ(get_u32(SEQ_MEM_BASE), 0x300000u);
  EXPECT_EQ(get_u32(SEQ_ARENA_FREE), 0x5000u);
}

TEST_F(Module, AManagerAskingForMoreThanSixteenSlotsGetsSixteen) {
  manager_results[8] = [this](GuestContext& c) {
    put_u32(reg_u32(c, R_A2) + 8, 0x10000001);  // 848 times this wraps to a small block
    return 0u;
  };
  const u32 bottom = get_u32(HEAP_BOTTOM);
  start_module();
  EXPECT_EQ(get_u32(SEQ_SLOT_COUNT), 16u);
  EXPECT_EQ(call<s32>(COUNT_FREE), 16);
  EXPECT_EQ(get_u32(slot(15) + SEQSLOT_KIND), 1u);
  EXPECT_EQ(get_u32(HEAP_BOTTOM) - bottom, 0x100000u + 16 * SEQSLOT_BYTES);
  // a count written later is walked only as far as the table goes
  put_u32(SEQ_SLOT_COUNT, 0x7fffffff);
  EXPECT_EQ(call<s32>(COUNT_FREE), 16);
}

TEST_F(Module, NoMemoryForTheTableLeavesTheModuleWithoutSlots) {
  put_u8(HEAP_LOCK, 1);  // the engine heap refuses everything
  EXPECT_EQ(start_module(0), 0u);
  EXPECT_EQ(get_u32(SEQSLOT_KIND), 0u);  // no slot initialised at address 0
  EXPECT_EQ(call<s32>(COUNT_FREE), 0);
  EXPECT_EQ(call<f32>(MIN_FADE), 1.0f);
}

TEST_F(Module, SlotInitKeepsTheOtherFlagBitsAndClearsTheRest) {
  const u32 s = 0x510000;
  put_u8(s + SEQSLOT_FLAGS_A, 0xff);
  put_u8(s + SEQSLOT_FLAGS_B, 0xf7 & 0xff);
  for (u32 off : {4u, 12u, 24u, 784u, 800u, 804u, 820u, 836u}) put_u32(s + off, 0x99);
  put_f32(s + SEQSLOT_LENGTH, 5.0f);
  put_u8(s + SEQSLOT_SYNC, 1);
  put_u32(s + SEQSLOT_VIEW + SEQVIEW_ORIENT, 1);
  call<void>(SLOT_INIT, s, 2);  // bit 0 of the argument is clear
  EXPECT_EQ(get_u8(s + SEQSLOT_FLAGS_A), 0xf4u);
  EXPECT_EQ(get_u8(s + SEQSLOT_FLAGS_B), 0xfbu);
  for (u32 off : {4u, 12u, 24u, 784u, 800u, 804u, 820u, 836u}) EXPECT_EQ(get_u32(s + off), 0u);
  EXPECT_EQ(get_u32(s + SEQSLOT_KIND), 1u);
  EXPECT_EQ(get_f32(s + SEQSLOT_LENGTH), 0.0f);
  EXPECT_EQ(get_u8(s + SEQSLOT_SYNC), 0u);
  EXPECT_EQ(get_u32(s + SEQSLOT_VIEW + SEQVIEW_ORIENT), 0u);
}

TEST_F(Module, ResetFreesEverySlotAndEmptiesTheArena) {
  start_module();
  run(1, scene(0, 0, 0));
  put_u32(slot(1) + SEQSLOT_HEAD_L2, 0x4444);
  put_u32(SEQ_STREAM, 0x99);
  EXPECT_EQ(call<s32>(COUNT_FREE), 5);
  EXPECT_EQ(call<u32>(MANY_FREE), 1u);
  call<void>(RESET);
  EXPECT_EQ(call<s32>(COUNT_FREE), 6);
  EXPECT_EQ(get_u32(slot(1) + SEQSLOT_HEAD_L2), 0x4444u);  // members are not released
  for (u32 w : {SEQ_ARENA_SIZE, SEQ_ARENA_FREE, SEQ_ARENA_MARK, SEQ_STREAM})
    EXPECT_EQ(get_u32(w), 0u);
  // one free slot is not "many"
  for (u32 i = 0; i < 5; ++i) run(i, scene(0, 0, 0));
  EXPECT_EQ(call<u32>(MANY_FREE), 0u);
  call<void>(CLEAR);
  EXPECT_EQ(get_u32(SEQ_TABLE), 0u);
  EXPECT_EQ(call<s32>(COUNT_FREE), 0);
}

TEST_F(Module, SceneWideQueriesLookOnlyAtRunningSlots) {
  start_module();
  EXPECT_EQ(call<u32>(ANY_TAKEOVER), 0u);
  EXPECT_EQ(call<f32>(MIN_FADE), 1.0f);
  EXPECT_EQ(call<u32>(INPUT_LOCKED), 0u);
  EXPECT_EQ(call<u32>(INPUT_FREE), 1u);
  // a free slot with the flags set does not count
  put_u8(slot(0) + SEQSLOT_FLAGS_A, SEQA_TAKEOVER);
  put_u32(slot(0) + SEQSLOT_SCENE, scene(0, 0, 1));
  put_f32(slot(0) + SEQSLOT_FADE + 4, 0.1f);
  EXPECT_EQ(call<u32>(ANY_TAKEOVER), 0u);
  EXPECT_EQ(call<u32>(INPUT_LOCKED), 0u);
  const u32 a = run(2, scene(1, 0, 0)), b = run(4, scene(2, 0, 1));
  put_f32(a + SEQSLOT_FADE + 4, 0.6f);
  put_f32(b + SEQSLOT_FADE + 4, 0.3f);
  EXPECT_EQ(call<f32>(MIN_FADE), 0.3f);
  put_f32(b + SEQSLOT_FADE + 4, 7.0f);  // levels are clamped to 0..1
  EXPECT_EQ(call<f32>(MIN_FADE), 0.6f);
  EXPECT_EQ(call<u32>(INPUT_LOCKED), 1u);
  EXPECT_EQ(call<u32>(INPUT_FREE), 0u);
  put_u8(a + SEQSLOT_FLAGS_A, SEQA_TAKEOVER);
  EXPECT_EQ(call<u32>(ANY_TAKEOVER), 1u);
}

TEST_F(Module, WorldItemOfTheSceneIsSelectedOnlyWhenAbsent) {
  start_module();
  const u32 sc = scene(0, 1, 0);
  put_u32(SCRATCH + 8, sc);  // a start request: only its scene word is read
  item_present(0, false);
  call<void>(ENTER_ITEM, SCRATCH);  // the scene has no chain, so no world item
  EXPECT_EQ(selected_item(), -1);
  world_items["dock"] = 14;
  name_world_item(sc, "dock");
  item_present(14, true);
  call<void>(ENTER_ITEM, SCRATCH);
  EXPECT_EQ(selected_item(), -1);  // present already: not selected
  item_present(14, false);
  call<void>(ENTER_ITEM, SCRATCH);
  EXPECT_EQ(selected_item(), 14);
  // the slot's form passes the scene and the item word through
  const u32 s = run(0, sc);
  EXPECT_EQ(call<u32>(SLOT_ITEM, s, SCRATCH + 0x40), 1u);
  EXPECT_EQ(get_u32(SCRATCH + 0x40), 14u);
}

TEST_F(Module, SceneLengthSumsTheWaitsOnce) {
  start_module();
  u32 at = SCENES + 0x100;
  const u32 first = at;
  at = put_record(at, 257, {f32_bits(100.0f)});
  at = put_record(at, 300, {f32_bits(999.0f), 1});
  at = put_record(at, 257, {f32_bits(50.0f)});
  at = put_record(at, 256, {});
  put_record(at, 257, {f32_bits(1000.0f)});  // past the end: not counted
  const u32 s = run(0, scene(0, 0, 0, first));
  EXPECT_EQ(call<f32>(LENGTH, s), 150.0f);
  put_u16(first + 2, 300);  // a second call takes the cached length
  EXPECT_EQ(call<f32>(LENGTH, s), 150.0f);
  // a scene without waits is walked every time; without records it is 0
  put_record(put_record(SCENES + 0x200, 300, {1}), 256, {});
  const u32 t = run(1, scene(1, 0, 0, SCENES + 0x200));
  EXPECT_EQ(call<f32>(LENGTH, t), 0.0f);
  put_u32(SCENES + 0x1000 + 12, 0);
  EXPECT_EQ(call<f32>(LENGTH, t), 0.0f);
  // a record too short to be one ends the walk
  const u32 u = run(2, scene(2, 0, 0, SCENES + 0x300));
  put_record(SCENES + 0x300, 257, {f32_bits(5.0f)});
  put_u32(SCENES + 0x308, 0);
  EXPECT_EQ(call<f32>(LENGTH, u), 5.0f);
}

}  // namespace slot_module_test
}  // namespace seq_test
