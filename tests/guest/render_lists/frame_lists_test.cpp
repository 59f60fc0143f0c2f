// The per-item dispatch (queued per type, slot and pass, or handed on by set kind and type),
// the frame start, and the per-frame driver's order of hooks, callbacks, materials and draws.
#include "guest/model_draw/model_draw.h"
#include "guest/script/script.h"
#include "tests/guest/render_lists/render_lists_fixture.h"

namespace rl_test {
namespace frame_lists_test {

using namespace guest;

constexpr u32 SET_CURRENT = 0x1f27c0, PROCESS = 0x1f2800, FRAME_BEGIN = 0x1f2720,
              DRAW_FRAME = 0x1f2ef0, LISTS_RESET = 0x1f1f10, LISTS_CLEAR = 0x1f1e90;
constexpr u32 TICK = 0x12345;

class FrameLists : public RenderListsTest {
 protected:
  void SetUp() override {
    RenderListsTest::SetUp();
    stand_in(RL_WORLD_TICK_GET, TICK);
    bring_up_registry();
    call<void>(0x1eaa80);  // rlist_init
  }
  // The list of type `id` in pass p, and the first node and node count of slot s there.
  u32 list(u32 id, u32 p) { return get_u32(entry_of(id) + DTE_LISTS + 4 * p); }
  u32 first(u32 l, u32 s) { return get_u32(l + DTL_SLOT_FIRST + 8 * s); }
  u32 nodes(u32 l, u32 s) { return get_u32(l + DTL_SLOT_NODES + 8 * s); }
  u32 bound_set(u32 at, s8 kind, const std::vector<BatchDesc>& b) {
    const u32 set = batch_set(at, kind, b);
    call<void>(0x1f2430, set, 0u);
    return set;
  }
};

TEST_F(FrameLists, QueuesPerSlotAndPass) {
  call<void>(SET_CURRENT, view(VIEW_A, 0), 1u);
  EXPECT_EQ(get_u32(RPASS_VIEW), VIEW_A);
  EXPECT_NE(get_u32(RLIST_CURRENT), 0u);  // the view's bucket selected
  const u32 set = bound_set(DATA, 0, {{0x1012, 1}, {0x1012, 1}, {0x1012, 1}, {0x1013, 2}});
  call<void>(PROCESS, set, 0x10023u, DATA + 0x900, 0u);
  const u32 l0 = list(0x1012, 0), l1 = list(0x1012, 1);
  ASSERT_NE(l0, 0u);
  ASSERT_NE(l1, 0u);
  EXPECT_EQ(get_u32(entry_of(0x1012) + DTE_QUEUED), 3u);  // counted once per batch
  EXPECT_EQ(nodes(l0, 0), 3u);
  EXPECT_EQ(nodes(l1, 0), 3u);
  // The stack of a slot starts with the batch queued last.
  const u32 n = first(l0, 0);
  EXPECT_EQ(get_u32(n + DN_BATCH), batch(set, 2));
  EXPECT_EQ(get_u32(get_u32(n + DN_NEXT) + DN_BATCH), batch(set, 1));
  EXPECT_EQ(get_u8(n + DN_FLAGS), 35u);
  EXPECT_EQ(get_u16(n + DN_TICK), TICK & 0xffff);
  EXPECT_EQ(get_u32(n + DN_VIEW), VIEW_A);
  EXPECT_EQ(get_u32(n + DN_OWNER), DATA + 0x900);
  EXPECT_EQ(get_u32(l0 + DTL_USED), 1u);
  EXPECT_EQ(get_u16(l0 + DTL_USED_LIST), 0u);
  EXPECT_EQ(get_u32(DTYPE_NODE_COUNT), 8u);
  EXPECT_EQ(get_u32(DTYPE_LISTS), 4u);
  // A view of pass 1 with both passes: the second node goes to pass 0.
  call<void>(SET_CURRENT, view(VIEW_B, 1), 0u);
  const u32 set2 = bound_set(DATA + 0x400, 0, {{0x1014, 1}});
  call<void>(PROCESS, set2, 0x10000u, 0u, 0u);
  EXPECT_EQ(get_u32(first(list(0x1014, 1), 0) + DN_VIEW), VIEW_B);
  EXPECT_EQ(get_u32(first(list(0x1014, 0), 0) + DN_VIEW), VIEW_B);

  // The frame start empties lists, counters and nodes and keeps the peaks.
  call<void>(FRAME_BEGIN);
  EXPECT_EQ(get_u32(entry_of(0x1012) + DTE_QUEUED), 0u);
  EXPECT_EQ(list(0x1012, 0), 0u);
  EXPECT_EQ(get_u32(DTYPE_NODE_COUNT), 0u);
  EXPECT_EQ(get_u32(DTYPE_NODE_PEAK), 10u);
  EXPECT_EQ(get_u32(DTYPE_LISTS + 4), 6u);
  EXPECT_EQ(get_u32(l0 + DTL_SLOT_NODES), 0u);
  EXPECT_EQ(get_u32(DTYPE_VIEW), 0u);
  EXPECT_EQ(calls_to(RL_DRAW_DIRECT_FRAME_RESET).size(), 1u);
  EXPECT_EQ(calls_to(RL_FXR_FRAME_RESET).size(), 1u);
}

TEST_F(FrameLists, KindsHandBatchesOn) {
  call<void>(SET_CURRENT, view(VIEW_A, 0), 1u);
  put_u32(DATA + 0x2000, 0x777);  // owner's current matrix
  // Kind 1: the lit type goes to the light queue only with a mask.
  const u32 lit = bound_set(DATA, 1, {{0x1040, 1, 0, 0, 0, 0, 0x5000, 0xfff0}});
  call<void>(PROCESS, lit, 3u, 0u, 0u);
  EXPECT_EQ(get_u32(RPASS_LIGHT_POOL_USED), 0u);
  EXPECT_EQ(list(0x1040, 0), 0u);
  call<void>(PROCESS, lit, 3u, 0u, 0x5u);
  ASSERT_EQ(get_u32(RPASS_LIGHT_POOL_USED), 2u);
  EXPECT_EQ(get_u32(RPASS_LIGHT_POOL + LDR_DATA), 0x5000u);
  EXPECT_EQ(get_u16(RPASS_LIGHT_POOL + LDR_QWORDS), 0xfff0u);
  EXPECT_EQ(get_u32(RPASS_LIGHT_LISTS + 8), RPASS_LIGHT_POOL + LDR_BYTES);  // light 2
  // Kind 2: sorted batches carry the owner's matrix; other types are drawn at once.
  const u32 es = DATA + 0x3000;
  put_u32(es + ES_BLEND, 1);
  const u32 owned = bound_set(DATA + 0x400, 2, {{0x5010, 1, 0, 0, 0, 0, 0, 0, es}, {0x1012, 1}});
  call<void>(PROCESS, owned, 0x41u, DATA + 0x2000, 0u);
  const u32 bucket = get_u32(RLIST_CURRENT);
  EXPECT_EQ(get_u32(bucket + RB_COUNT), 1u);
  EXPECT_EQ(get_u32(bucket + RB_LINKS + RLK_MATRIX), 0x777u);
  EXPECT_EQ(get_u8(bucket + RB_RECORDS + RLR_FLAGS), 1u);
  const auto direct = calls_to(RL_DRAW_BATCH_DIRECT);
  ASSERT_EQ(direct.size(), 1u);
  EXPECT_EQ(direct[0].a[0], batch(owned, 1));
  EXPECT_EQ(direct[0].a[1], entry_of(0x1012));
  EXPECT_EQ(direct[0].a[3], 0x41u);
  EXPECT_EQ(get_u32(DTYPE_DIRECT_VIEW), VIEW_A);
  EXPECT_EQ(get_u32(DTYPE_DIRECT_TICK), TICK);
  EXPECT_EQ(list(0x1012, 0), 0u);
  // Kind 2 of the off-screen parameter type: queued as it is, filed under set B's type after.
  call<void>(0x1f1520, 1u);
  const u32 param = bound_set(DATA + 0x800, 2, {{0x2080, 1}});
  call<void>(PROCESS, param, 0u, DATA + 0x2000, 0u);
  EXPECT_NE(list(0x2080, 0), 0u);
  EXPECT_EQ(get_u16(batch(param, 0) + DB_TYPE), call(0x1f3320, 0x2096u));
  call<void>(PROCESS, param, 0u, DATA + 0x2000, 0u);
  EXPECT_NE(list(0x2096, 0), 0u);
}

// Kind 3: the owner object's fade component decides.
TEST_F(FrameLists, FadingOwnersGoToTheModelQueue) {
  call<void>(SET_CURRENT, view(VIEW_A, 0), 0u);
  // Owner draw object: +4 the model object, whose +96 is the scene object with component 2.
  const u32 owner = DATA + 0x2000, model = DATA + 0x2100, scene = DATA + 0x2200,
            comp = DATA + 0x2300;
  put_u32(owner + 4, model);
  put_u32(model + 96, scene);
  put_u32(scene + GOBJ_COMPONENTS, comp);
  put_u32(comp + 20, 2);
  put_f32(comp + 56, 0.5f);
  put_f32(comp + 60, 1.5f);    // fade 0.75: fading
  put_u8(comp + 72, 0);
  const u32 set = bound_set(DATA, 3, {{0x1012, 1}, {0x2010, 1}});
  call<void>(PROCESS, set, 5u, owner, 9u);
  ASSERT_EQ(get_u32(MDQ_COUNT), 1u);  // the plain type's batch, for the fading path
  EXPECT_EQ(get_u32(MDQ_QUEUE + MDQ_ITEM), batch(set, 0));
  EXPECT_EQ(get_u32(MDQ_QUEUE + MDQ_WORD), 9u);
  EXPECT_EQ(list(0x1012, 0), 0u);  // handed to the model queue, not kept
  EXPECT_EQ(list(0x2010, 0), 0u);  // off-screen model type while fading: dropped
  put_f32(comp + 60, 4.0f);        // fade 2.0: not fading
  call<void>(PROCESS, set, 5u, owner, 9u);
  EXPECT_NE(list(0x1012, 0), 0u);
  EXPECT_NE(list(0x2010, 0), 0u);
  put_u8(comp + 72, 1);            // kept: to the model queue and queued as well
  call<void>(PROCESS, set, 5u, owner, 9u);
  EXPECT_EQ(get_u32(entry_of(0x1012) + DTE_QUEUED), 2u);
  EXPECT_EQ(get_u32(MDQ_COUNT), 2u);
}

TEST_F(FrameLists, FullPoolsDropBatches) {
  call<void>(SET_CURRENT, view(VIEW_A, 0), 0u);
  put_u32(DTYPE_NODE_COUNT, DTYPE_NODE_MAX);
  const u32 set = bound_set(DATA, 0, {{0x1012, 1}});
  call<void>(PROCESS, set, 0u, 0u, 0u);
  EXPECT_EQ(get_u32(entry_of(0x1012) + DTE_QUEUED), 1u);  // counted, but no node
  EXPECT_EQ(get_u32(list(0x1012, 0) + DTL_USED), 0u);
  put_u32(DTYPE_NODE_COUNT, 0);
  put_u32(DTYPE_LISTS, DTYPE_LIST_MAX);
  const u32 other = bound_set(DATA + 0x400, 0, {{0x1013, 1}});
  call<void>(PROCESS, other, 0u, 0u, 0u);
  EXPECT_EQ(list(0x1013, 0), 0u);
  EXPECT_EQ(get_u32(DTYPE_NODE_COUNT), 0u);
}

class Driver : public FrameLists {
 protected:
  // Callbacks that record their call order.
  void SetUp() override {
    FrameLists::SetUp();
    for (u32 a : {CB_BEGIN, CB_END, MAT_BEGIN, MAT_END}) stand_in(a);
    stand_in(NODE_DRAWN, 1);
    stand_in(NODE_NOT_DRAWN, 2);
  }
  static constexpr u32 CB_BEGIN = 0x700000, CB_END = 0x700010, MAT_BEGIN = 0x700020,
                       MAT_END = 0x700030, NODE_DRAWN = 0x700040, NODE_NOT_DRAWN = 0x700050;
  // Gives type `id` the test's callbacks and flags.
  void hooks(u32 id, u32 flags) {
    const u32 e = entry_of(id);
    put_u32(e + DTE_BEGIN, CB_BEGIN + id);
    put_u32(e + DTE_END, CB_END + id);
    put_u32(e + DTE_FLAGS, flags);
    stand_in(CB_BEGIN + id);
    stand_in(CB_END + id);
  }
};

TEST_F(Driver, TypesWithoutBatchesAndFlags) {
  for (u32 i = 0; i < get_u32(DTYPE_COUNT); ++i) {
    put_u32(dtype_entry(i) + DTE_BEGIN, 0);
    put_u32(dtype_entry(i) + DTE_END, 0);
    put_u32(dtype_entry(i) + DTE_FLAGS, 0);
  }
  hooks(0x1012, 0);           // nothing queued: no callback
  hooks(0x1013, DTF_ALWAYS);  // both passes
  hooks(0x0010, DTF_ALWAYS);  // pass 1 only, first of pass 1
  put_u32(entry_of(0x807e) + DTE_FLAGS, DTF_BASE_RESET);
  put_u32(entry_of(0x2080) + DTE_FLAGS, DTF_BASE_UPLOAD);
  put_u32(entry_of(0x1011) + DTE_FLAGS, DTF_BASE_UPLOAD_ALT);
  call<void>(DRAW_FRAME);
  const std::vector<u32> expect = {
      DTYPE_WORLD_PASS0_HOOK, RL_DRAW_BASE_UPLOAD_ALT, CB_BEGIN + 0x1013, CB_END + 0x1013,
      RL_DRAW_BASE_UPLOAD,    DTYPE_WORLD_PASS1_HOOK,  CB_BEGIN + 0x0010, CB_END + 0x0010,
      RL_DRAW_BASE_UPLOAD,    CB_BEGIN + 0x1013,       CB_END + 0x1013,   RL_DRAW_BASE_UPLOAD,
      RL_DRAW_BASE_RESET};
  EXPECT_EQ(order(), expect);
  EXPECT_EQ(get_u32(DTYPE_PASS), 0u);
  EXPECT_EQ(get_u32(DTYPE_VIEW), 0u);
  EXPECT_EQ(get_u32(RLIST_CURRENT), 0u);
  EXPECT_EQ(get_u32(RPASS_VIEW), 0u);
}

TEST_F(Driver, SlotsDrawTheirNodes) {
  for (u32 i = 0; i < get_u32(DTYPE_COUNT); ++i) {
    put_u32(dtype_entry(i) + DTE_BEGIN, 0);
    put_u32(dtype_entry(i) + DTE_END, 0);
    put_u32(dtype_entry(i) + DTE_FLAGS, 0);
  }
  put_u32(DTYPE_PASS_HOOKS, 0);
  put_u32(DTYPE_PASS_HOOKS + 4, 0);
  hooks(0x1012, 0);
  const u32 m = material(DATA + 0x100, 1, 0);
  const u32 set = bound_set(DATA, 1, {{0x1012, 3, m, MAT_BEGIN, NODE_DRAWN, MAT_END, 0x9000, 4},
                                      {0x1012, 3, m, MAT_BEGIN, NODE_DRAWN, MAT_END, 0x9100, 4}});
  put_u32(batch(set, 1) + DB_NODE_DRAW, NODE_NOT_DRAWN);  // same slot, other callback word
  call<void>(SET_CURRENT, view(VIEW_A, 0), 0u);
  call<void>(PROCESS, set, 1u, 0u, 0u);
  call<void>(SET_CURRENT, view(VIEW_B, 0), 0u);
  call<void>(PROCESS, set, 1u, 0u, 0u);
  calls.clear();
  call<void>(DRAW_FRAME);
  // The slot holds both batches (bound before the change): nodes B1, B0 (view B), B1, B0 (A).
  const std::vector<u32> expect = {
      CB_BEGIN + 0x1012,     MAT_BEGIN,      RL_DRAW_CACHE_RESET,
      RL_DRAW_UPLOAD_MATRIX, RL_DRAW_UPLOAD_MATRIX3, NODE_NOT_DRAWN, RL_DRAW_CALL_TABLE,
      NODE_DRAWN,            RL_DRAW_UPLOAD_MATRIX,  NODE_NOT_DRAWN, RL_DRAW_CALL_TABLE,
      NODE_DRAWN,            MAT_END,                CB_END + 0x1012};
  EXPECT_EQ(order(), expect);
  const auto first_upload = calls_to(RL_DRAW_UPLOAD_MATRIX);
  EXPECT_EQ(first_upload[0].a[0], VIEW_B);
  EXPECT_EQ(first_upload[1].a[0], VIEW_A);
  const auto draws = calls_to(RL_DRAW_CALL_TABLE);
  EXPECT_EQ(draws[0].a[0], 3u);
  EXPECT_EQ(draws[0].a[1], 0x9100u);
  EXPECT_EQ(draws[0].a[2], 4u);
  EXPECT_EQ(draws[0].a[3], 1u);
  EXPECT_EQ(calls_to(MAT_BEGIN)[0].a[0], m);
}

TEST_F(Driver, KindMatrixGoesUpOncePerTypeAcrossItsSlots) {
  for (u32 i = 0; i < get_u32(DTYPE_COUNT); ++i) {
    put_u32(dtype_entry(i) + DTE_BEGIN, 0);
    put_u32(dtype_entry(i) + DTE_END, 0);
    put_u32(dtype_entry(i) + DTE_FLAGS, 0);
  }
  put_u32(DTYPE_PASS_HOOKS, 0);
  put_u32(DTYPE_PASS_HOOKS + 4, 0);
  hooks(0x1012, 0);
  const u32 m = material(DATA + 0x100, 1, 0);
  const u32 set = bound_set(DATA, 1, {{0x1012, 3, m, MAT_BEGIN, NODE_DRAWN, MAT_END, 0x9000, 4},
                                      {0x1012, 5, m, MAT_BEGIN, NODE_DRAWN, MAT_END, 0x9100, 4}});
  call<void>(SET_CURRENT, view(VIEW_A, 0), 0u);
  call<void>(PROCESS, set, 1u, 0u, 0u);
  ASSERT_EQ(get_u32(list(0x1012, 0) + DTL_USED), 2u);  // one slot per program
  calls.clear();
  call<void>(DRAW_FRAME);
  EXPECT_EQ(calls_to(MAT_BEGIN).size(), 2u);
  EXPECT_EQ(calls_to(RL_DRAW_UPLOAD_MATRIX).size(), 1u);
  EXPECT_EQ(calls_to(RL_DRAW_UPLOAD_MATRIX3).size(), 1u);  // the kind is unchanged in slot 2
}

TEST_F(Driver, ListTablesReset) {
  put_u32(DTYPE_LISTS, 2);
  put_u32(DTYPE_LISTS + DTL_TABLE_RECORDS + DTL_SLOT_NODES, 5);
  put_u32(DTYPE_LISTS + DTL_TABLE_RECORDS + DTL_BYTES * 2 + DTL_SLOT_NODES, 5);
  call<void>(LISTS_RESET, DTYPE_LISTS);
  EXPECT_EQ(get_u32(DTYPE_LISTS), 0u);
  EXPECT_EQ(get_u32(DTYPE_LISTS + 4), 2u);
  EXPECT_EQ(get_u32(DTYPE_LISTS + DTL_TABLE_RECORDS + DTL_SLOT_NODES), 0u);
  EXPECT_EQ(get_u32(DTYPE_LISTS + DTL_TABLE_RECORDS + DTL_BYTES * 2 + DTL_SLOT_NODES), 5u);
  call<void>(LISTS_CLEAR, DTYPE_LISTS);
  EXPECT_EQ(get_u32(DTYPE_LISTS + DTL_TABLE_RECORDS + DTL_BYTES * 2 + DTL_SLOT_NODES), 0u);
  EXPECT_EQ(get_u32(DTYPE_LISTS + 4), 2u);
}

}  // namespace frame_lists_test
}  // namespace rl_test
