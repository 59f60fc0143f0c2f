// The per-item dispatch (queued per type, slot and pass, or handed on by set kind and type: the
// sorted list, the light queue, the draw queue, the model queue), the frame start, and the
// per-frame driver: the order of its hooks, callbacks and materials among the packets it builds.
#include <algorithm>
#include <string>
#include <vector>

#include "guest/effect_renderers/effect_renderers.h"
#include "guest/model_draw/model_draw.h"
#include "guest/script/script.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"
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
    put_u32(WORLD_FRAME_WORD, TICK);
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
  // An owner as a draw object: +4 the model object, whose +96 is the scene object with
  // component 2, its fade factors 0.5 and `b`, not kept.
  static constexpr u32 OWNER = DATA + 0x2000, OWNER_MODEL = DATA + 0x2100,
                       OWNER_SCENE = DATA + 0x2200, OWNER_COMPONENT = DATA + 0x2300;
  u32 fading_owner(f32 b) {
    put_u32(OWNER + 4, OWNER_MODEL);
    put_u32(OWNER_MODEL + 96, OWNER_SCENE);
    put_u32(OWNER_SCENE + GOBJ_COMPONENTS, OWNER_COMPONENT);
    put_u32(OWNER_COMPONENT + 20, 2);
    put_f32(OWNER_COMPONENT + 56, 0.5f);
    put_f32(OWNER_COMPONENT + 60, b);
    put_u8(OWNER_COMPONENT + 72, 0);
    return OWNER;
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

  // The frame start empties lists, counters and nodes and keeps the peaks; the draw queue and the
  // tube renderer start their frame too.
  put_u32(DRAWQ_CAMERA, VIEW_A);
  put_u32(DRAWQ_DISPATCH, 7);
  put_u32(DRAWQ_INSTANCE_COUNT, 3);
  put_u32(TUBE_CAMERA_USED, 2);
  put_u8(TUBE_FORCE, 1);
  call<void>(FRAME_BEGIN);
  EXPECT_EQ(get_u32(entry_of(0x1012) + DTE_QUEUED), 0u);
  EXPECT_EQ(list(0x1012, 0), 0u);
  EXPECT_EQ(get_u32(DTYPE_NODE_COUNT), 0u);
  EXPECT_EQ(get_u32(DTYPE_NODE_PEAK), 10u);
  EXPECT_EQ(get_u32(DTYPE_LISTS + 4), 6u);
  EXPECT_EQ(get_u32(l0 + DTL_SLOT_NODES), 0u);
  EXPECT_EQ(get_u32(DTYPE_VIEW), 0u);
  EXPECT_EQ(get_u32(DRAWQ_CAMERA), 0u);
  EXPECT_EQ(get_u32(DRAWQ_DISPATCH), 0xffffffffu);
  EXPECT_EQ(get_u32(DRAWQ_INSTANCE_COUNT), 0u);
  EXPECT_EQ(get_u32(TUBE_CAMERA_USED), 0u);
  EXPECT_EQ(get_u8(TUBE_FORCE), 0u);
  // Until a view is set again a set has no view to be drawn in: nothing is queued, one line.
  testing::internal::CaptureStderr();
  call<void>(PROCESS, set, 0x10023u, DATA + 0x900, 0u);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("submitted with no current view: left out"), std::string::npos) << err;
  EXPECT_EQ(get_u32(entry_of(0x1012) + DTE_QUEUED), 0u);
  EXPECT_EQ(list(0x1012, 0), 0u);
  EXPECT_EQ(get_u32(DTYPE_NODE_COUNT), 0u);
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
  // Kind 2: sorted batches carry the owner's matrix; other types go to the draw queue at once,
  // under the slot the game's slot table gives their type.
  const u32 es = DATA + 0x3000;
  put_u32(es + ES_BLEND, 1);
  put_u32(DRAWQ_SLOTS + DQS_ID, 0x1012);
  const u32 owned = bound_set(DATA + 0x400, 2,
                              {{0x5010, 1, 0, 0, 0, 0, 0, 0, es}, {0x1012, 1, 0, 0, 0, 0, 0x9000, 6}});
  call<void>(PROCESS, owned, 0x41u, DATA + 0x2000, 0u);
  const u32 bucket = get_u32(RLIST_CURRENT);
  EXPECT_EQ(get_u32(bucket + RB_COUNT), 1u);
  EXPECT_EQ(get_u32(bucket + RB_LINKS + RLK_MATRIX), 0x777u);
  EXPECT_EQ(get_u8(bucket + RB_RECORDS + RLR_FLAGS), 1u);
  EXPECT_EQ(get_u32(DTYPE_DIRECT_VIEW), VIEW_A);
  EXPECT_EQ(get_u32(DTYPE_DIRECT_TICK), TICK);
  // Filed in the draw queue: the type's slot, the view, the batch's state, its block, the owner.
  EXPECT_EQ(get_u32(DRAWQ_SLOTS + DQS_TYPE_ENTRY), entry_of(0x1012));
  ASSERT_EQ(get_u32(DRAWQ_SLOTS + DQS_CAMERA_COUNT), 1u);
  const u32 qcam = DRAWQ_SLOTS + DQS_CAMERAS;
  EXPECT_EQ(get_u32(qcam + DQC_CAMERA), VIEW_A);
  const u32 state = get_u32(qcam + DQC_STATES);
  ASSERT_NE(state, 0u);
  EXPECT_EQ(get_u32(state + DQR_BATCH), batch(owned, 1));
  const u32 block = get_u32(state + DQR_GEOMETRY);
  EXPECT_EQ(get_u32(block + DQG_BLOCK), 0x9000u);
  EXPECT_EQ(get_u16(block + DQG_QWC), 6u);
  ASSERT_EQ(get_u32(DRAWQ_INSTANCE_COUNT), 1u);
  EXPECT_EQ(get_u32(DRAWQ_INSTANCE_POOL + DQI_ITEM), DATA + 0x2000);
  EXPECT_EQ(get_u16(DRAWQ_INSTANCE_POOL + DQI_FLAGS), 1u);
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

// A kind-2 set submitted with no owner (a world node's own resource): its sorted batch has no
// owner's matrix to carry, and is listed with none; nothing is read at address 0.
TEST_F(FrameLists, AKindTwoSortedBatchWithNoOwnerIsListedWithNoMatrix) {
  call<void>(SET_CURRENT, view(VIEW_A, 0), 1u);
  const u32 es = DATA + 0x3000;
  put_u32(es + ES_BLEND, 1);
  const u32 unowned = bound_set(DATA + 0x400, 2, {{0x5010, 1, 0, 0, 0, 0, 0, 0, es}});
  testing::internal::CaptureStderr();
  call<void>(PROCESS, unowned, 0x41u, 0u, 0u);
  const std::string err = testing::internal::GetCapturedStderr();
  const u32 bucket = get_u32(RLIST_CURRENT);
  ASSERT_EQ(get_u32(bucket + RB_COUNT), 1u);
  EXPECT_EQ(get_u32(bucket + RB_RECORDS + RLR_BATCH), batch(unowned, 0));
  EXPECT_EQ(get_u32(bucket + RB_LINKS + RLK_MATRIX), 0u);
  EXPECT_NE(err.find("of a set with no owner: listed with no matrix"), std::string::npos) << err;
  EXPECT_EQ(err.find("[null]"), std::string::npos) << err;
}

// Kind 3: a model's own set (its draw object the owner it was submitted with): the owner
// object's fade component decides.
TEST_F(FrameLists, FadingOwnersGoToTheModelQueue) {
  call<void>(SET_CURRENT, view(VIEW_A, 0), 0u);
  const u32 owner = fading_owner(1.5f);  // fade 0.75: fading
  const u32 comp = OWNER_COMPONENT;
  const u32 set = bound_set(DATA, 3, {{0x2020, 1}, {0x2010, 1}});
  dtype_process_model_item(ctx, set, 5u, owner, 9u);
  ASSERT_EQ(get_u32(MDQ_COUNT), 1u);  // the plain model type's batch, for the fading path
  EXPECT_EQ(get_u32(MDQ_QUEUE + MDQ_ITEM), batch(set, 0));
  EXPECT_EQ(get_u32(MDQ_QUEUE + MDQ_WORD), 9u);
  EXPECT_EQ(list(0x2020, 0), 0u);  // handed to the model queue, not kept
  EXPECT_EQ(list(0x2010, 0), 0u);  // off-screen model type while fading: dropped
  put_f32(comp + 60, 4.0f);        // fade 2.0: not fading
  dtype_process_model_item(ctx, set, 5u, owner, 9u);
  EXPECT_NE(list(0x2020, 0), 0u);
  EXPECT_NE(list(0x2010, 0), 0u);
  put_u8(comp + 72, 1);            // kept: to the model queue and queued as well
  dtype_process_model_item(ctx, set, 5u, owner, 9u);
  EXPECT_EQ(get_u32(entry_of(0x2020) + DTE_QUEUED), 2u);
  EXPECT_EQ(get_u32(MDQ_COUNT), 2u);
}

// A kind-3 set that no model submitted (a world slot's resource, a draw item's: its kind and
// owner the data's) has an owner no model draw object is read through: its batches never fade,
// none reaches the model draw queue, all are queued on their types' lists. And of a model's own
// fading set, a batch of a type that is no model draw type is left out of the queue, one line.
TEST_F(FrameLists, OnlyAModelsOwnSetReachesTheModelQueue) {
  call<void>(SET_CURRENT, view(VIEW_A, 0), 0u);
  const u32 owner = fading_owner(0.5f);  // fade 0.25: fading
  const u32 set = bound_set(DATA, 3, {{0x2020, 1}, {0x2010, 1}, {0x1012, 1}});
  call<void>(PROCESS, set, 5u, owner, 9u);
  EXPECT_EQ(get_u32(MDQ_COUNT), 0u);
  for (u32 id : {0x2020u, 0x2010u, 0x1012u}) EXPECT_NE(list(id, 0), 0u) << std::hex << id;
  // The owner 0 of a world's own resource, where low memory reads as the fading draw object:
  // nothing is read through it.
  put_u32(4, OWNER_MODEL);
  put_u8(84, 0);
  call<void>(PROCESS, set, 5u, 0u, 9u);
  EXPECT_EQ(get_u32(MDQ_COUNT), 0u);
  EXPECT_EQ(get_u32(entry_of(0x2020) + DTE_QUEUED), 2u);

  host::diag_limits_reset();
  testing::internal::CaptureStderr();
  dtype_process_model_item(ctx, set, 5u, owner, 9u);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(get_u32(MDQ_COUNT), 1u) << "the model type's batch";
  EXPECT_EQ(get_u32(MDQ_QUEUE + MDQ_ITEM), batch(set, 0));
  char line[160];
  std::snprintf(line, sizeof line,
                "[model] batch at %08x: its draw type (index %u, id 0x1012) is no model draw "
                "type: left out of the model draw queue\n",
                batch(set, 2), call(0x1f3320, 0x1012u));
  EXPECT_EQ(err, line);
  EXPECT_EQ(get_u32(entry_of(0x1012) + DTE_QUEUED), 2u) << "not kept: not queued either";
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

// A set whose count (from data) claims more batches than guest memory holds: the batches that
// are there are queued, nothing past the end of RAM is read.
TEST_F(FrameLists, CountPastMemoryWalksTheBatchesThatAreThere) {
  call<void>(SET_CURRENT, view(VIEW_A, 0), 0u);
  const u32 set = bound_set(RAM_SIZE - DBS_BYTES - 2 * DB_BYTES, 0, {{0x1012, 1}, {0x1012, 1}});
  put_u32(set + DBS_COUNT, 100);
  const IoReads io;
  call<void>(PROCESS, set, 0u, 0u, 0u);
  EXPECT_EQ(IoReads::count(), 0u);
  EXPECT_EQ(get_u32(entry_of(0x1012) + DTE_QUEUED), 2u);
  EXPECT_EQ(nodes(list(0x1012, 0), 0), 2u);
}

// A batch whose VIF1 data is at address 0 is handed neither to the light queue (kind 1 or 4, the
// lit type, with a light mask) nor to the draw queue (kind 2): both would send it by reference
// to the bottom of guest memory, the light pass by a call that never ends the frame's transfer
// without a length. One line for each such batch; one with data is handed on as ever.
TEST_F(FrameLists, BatchesWithoutDataAreNotHandedOn) {
  host::diag_limits_reset();
  call<void>(SET_CURRENT, view(VIEW_A, 0), 1u);
  put_u32(DRAWQ_SLOTS + DQS_ID, 0x1012);
  put_u32(DATA + 0x2000, 0x777);  // the owner's current matrix
  const u32 lit = bound_set(DATA, 1, {{0x1040, 1, 0, 0, 0, 0, 0, 0}, {0x1040, 1, 0, 0, 0, 0, 0, 4}});
  const u32 lit4 = bound_set(DATA + 0x200, 4, {{0x1040, 1}});
  const u32 direct = bound_set(DATA + 0x400, 2, {{0x1012, 1, 0, 0, 0, 0, 0, 6}});
  testing::internal::CaptureStderr();
  for (int k = 0; k < 2; ++k) {
    call<void>(PROCESS, lit, 3u, 0u, 0x5u);
    call<void>(PROCESS, lit4, 3u, DATA + 0x2000, 0x1u);
    call<void>(PROCESS, direct, 0u, DATA + 0x2000, 0u);
  }
  const std::string err = testing::internal::GetCapturedStderr();
  std::string lines;
  for (u32 b : {batch(lit, 0), batch(lit, 1), batch(lit4, 0), batch(direct, 0)}) {
    char line[96];
    std::snprintf(line, sizeof line,
                  "[draw] batch at %08x: its VIF1 data is at address 0: left out\n", b);
    lines += line;
  }
  EXPECT_EQ(err, lines);
  EXPECT_EQ(get_u32(RPASS_LIGHT_POOL_USED), 0u);
  EXPECT_EQ(get_u32(DRAWQ_INSTANCE_COUNT), 0u);
  EXPECT_EQ(get_u32(DRAWQ_STATE_COUNT), 0u);
  EXPECT_EQ(list(0x1040, 0), 0u);
  EXPECT_EQ(list(0x1012, 0), 0u);
  put_u32(batch(lit, 0) + DB_DATA, 0x5000);
  put_u32(batch(direct, 0) + DB_DATA, 0x9000);
  call<void>(PROCESS, lit, 3u, 0u, 0x1u);
  call<void>(PROCESS, direct, 0u, DATA + 0x2000, 0u);
  EXPECT_EQ(get_u32(RPASS_LIGHT_POOL_USED), 1u);
  EXPECT_EQ(get_u32(RPASS_LIGHT_POOL + LDR_DATA), 0x5000u);
  EXPECT_EQ(get_u32(DRAWQ_INSTANCE_COUNT), 1u);
}

// A batch of a pack's draw resource (its set and batches lie in a noted resource) is handed to
// the light queue (kind 4, the lit type, with a light mask) and to the draw queue (kind 2) only
// when its VIF1 data lies in the resource: both would send it by reference (the light pass, with
// no count, calling it as a chain). One line for each batch left out; the same sets of no
// resource (the run-time's own) are handed on as ever.
TEST_F(FrameLists, APackBatchIsHandedOnOnlyWithDataInItsResource) {
  host::diag_limits_reset();
  constexpr u32 SLOT = 3, BYTES = 0x1000;
  call<void>(SET_CURRENT, view(VIEW_A, 0), 1u);
  put_u32(DRAWQ_SLOTS + DQS_ID, 0x1012);
  const u32 inside = DATA + 0x800, past = DATA + BYTES - 16;
  const u32 lit = bound_set(DATA, 4, {{0x1040, 1, 0, 0, 0, 0, inside, 4},
                                      {0x1040, 1, 0, 0, 0, 0, past, 2}});
  const u32 direct = bound_set(DATA + 0x200, 2, {{0x1012, 1, 0, 0, 0, 0, inside, 4},
                                                 {0x1012, 3, 0, 0, 0, 0, 0x9000, 4}});
  for (const bool noted : {true, false}) {
    SCOPED_TRACE(noted);
    call<void>(FRAME_BEGIN);
    call<void>(SET_CURRENT, view(VIEW_A, 0), 1u);
    put_u32(RPASS_LIGHT_POOL_USED, 0);
    if (noted) {
      res_bytes_note(SLOT, DATA, BYTES);
    }
    testing::internal::CaptureStderr();
    call<void>(PROCESS, lit, 3u, DATA + 0x2000, 0x1u);
    call<void>(PROCESS, direct, 0u, DATA + 0x2000, 0u);
    const std::string err = testing::internal::GetCapturedStderr();
    res_bytes_forget(SLOT);
    std::string lines;
    if (noted) {
      for (u32 b : {batch(lit, 1), batch(direct, 1)}) {
        char line[192];
        std::snprintf(line, sizeof line,
                      "[draw] batch at %08x of the resource at %08x: its VIF1 data at %08x (%u "
                      "quadwords) is not sent: its quadwords lie outside it: left out\n",
                      b, DATA, get_u32(b + DB_DATA), get_u16(b + DB_QWORDS));
        lines += line;
      }
    }
    EXPECT_EQ(err, lines);
    EXPECT_EQ(get_u32(RPASS_LIGHT_POOL_USED), noted ? 1u : 2u);
    EXPECT_EQ(get_u32(RPASS_LIGHT_POOL + LDR_DATA), inside);
    EXPECT_EQ(get_u32(DRAWQ_GEOMETRY_COUNT), noted ? 1u : 2u);
    EXPECT_EQ(get_u32(DRAWQ_GEOMETRY_POOL + DQG_BLOCK), inside);
  }
}

class Driver : public FrameLists {
 protected:
  // Callbacks of the test's own: the types', the pass hooks, the materials' and the nodes'.
  void SetUp() override {
    FrameLists::SetUp();
    // The registry installs the world's pass hooks; the test's own take their place here.
    EXPECT_EQ(get_u32(DTYPE_PASS_HOOKS), DTYPE_WORLD_PASS0_HOOK);
    EXPECT_EQ(get_u32(DTYPE_PASS_HOOKS + 4), DTYPE_WORLD_PASS1_HOOK);
    put_u32(DTYPE_PASS_HOOKS, HOOK0);
    put_u32(DTYPE_PASS_HOOKS + 4, HOOK1);
    for (u32 a : {HOOK0, HOOK1}) callback(a);
    callback(MAT_BEGIN, 0, MAT_BEGIN_MARK);
    callback(MAT_END, 0, MAT_END_MARK);
    callback(NODE_DRAWN, 1, NODE_DRAWN_MARK);
    callback(NODE_NOT_DRAWN, 2, NODE_NOT_DRAWN_MARK);
    for (u32 i = 0; i < get_u32(DTYPE_COUNT); ++i) {
      put_u32(dtype_entry(i) + DTE_BEGIN, 0);
      put_u32(dtype_entry(i) + DTE_END, 0);
      put_u32(dtype_entry(i) + DTE_FLAGS, 0);
    }
  }
  static constexpr u32 CB_BEGIN = 0x700000, CB_END = 0x708000, HOOK0 = 0x70f060,
                       HOOK1 = 0x70f070;
  // The batches' material calls: the draw calls only known ones, so the material callbacks stand
  // at the entries of one known pair, the dual set-up and its end, and mark themselves here.
  static constexpr u32 MAT_BEGIN = 0x1f12f0, MAT_END = 0x1f1430;
  static constexpr u32 MAT_BEGIN_MARK = 0x70f020, MAT_END_MARK = 0x70f030;
  // The frame's draw calls only a node draw of the batch's type: the nodes' callbacks stand at
  // the entries of the two that the test's type 0x1012 takes (those the level's data names), the
  // strand field's draw (one that drew its node) and the silhouette quads' (one that did not: it
  // answers 2, which is not 1), and mark themselves here.
  static constexpr u32 NODE_DRAWN = 0x21f720, NODE_NOT_DRAWN = 0x22f910;
  static constexpr u32 NODE_DRAWN_MARK = 0x70f040, NODE_NOT_DRAWN_MARK = 0x70f050;
  // Gives type `id` the test's callbacks and flags.
  void hooks(u32 id, u32 flags) {
    const u32 e = entry_of(id);
    put_u32(e + DTE_BEGIN, CB_BEGIN + id);
    put_u32(e + DTE_END, CB_END + id);
    put_u32(e + DTE_FLAGS, flags);
    callback(CB_BEGIN + id);
    callback(CB_END + id);
  }
  // One frame of `set` (dispatch flags 1) queued for view A in pass `pass` and drawn: the VIF1
  // data its batches were drawn by, in order, and the lines the draw gave. With a draw object,
  // the set is a model's own, submitted with it.
  std::pair<std::vector<u32>, std::string> frame_of(u32 set, u32 pass, u32 draw_object = 0) {
    call<void>(FRAME_BEGIN);
    call<void>(SET_CURRENT, view(VIEW_A, pass), 0u);
    if (draw_object != 0)
      dtype_process_model_item(ctx, set, 1u, draw_object, 0u);
    else
      call<void>(PROCESS, set, 1u, 0u, 0u);
    calls.clear();
    const u32 from = ring_pos();
    testing::internal::CaptureStderr();
    call<void>(DRAW_FRAME);
    const std::string err = testing::internal::GetCapturedStderr();
    std::vector<u32> drawn;
    for (const Tag& t : tags_of(tags_since(from), "draw")) drawn.push_back(t.addr);
    return {drawn, err};
  }
  static std::string mark(u32 a) {
    char t[16];
    std::snprintf(t, sizeof t, "mark %x", a);
    return t;
  }
};

TEST_F(Driver, TypesWithoutBatchesAndFlags) {
  hooks(0x1012, 0);           // nothing queued: no callback
  hooks(0x1013, DTF_ALWAYS);  // both passes
  hooks(0x0010, DTF_ALWAYS);  // pass 1 only, first of pass 1
  put_u32(entry_of(0x807e) + DTE_FLAGS, DTF_BASE_RESET);
  put_u32(entry_of(0x2080) + DTE_FLAGS, DTF_BASE_UPLOAD);
  put_u32(entry_of(0x1011) + DTE_FLAGS, DTF_BASE_UPLOAD_ALT);
  // The VU1 base set-up: its program, the row values, the constant block and its camera.
  put_u32(DRAW_VU1_BASE_PROGRAM, 48);
  put_words(DRAW_VU1_ROW_VALUES, {1, 2, 3, 4});
  put_u32(DRAW_VU1_CAMERA, VIEW_A);
  put_u32(DRAW_VU1_MODE, 1);
  const u32 from = ring_pos();
  call<void>(DRAW_FRAME);
  const std::vector<Tag> tags = tags_since(from);
  // Base uploads: the row values (STROW) and a reference to the constant block, then the
  // camera; the alternative in pass 0 sets the mode word first.
  std::vector<std::string> order;
  for (const Tag& t : tags) {
    if (t.id() == 1 && t.vif1 == VIF_STROW) order.push_back("base");
    const std::vector<std::string> e = events({t});
    if (!e.empty() && e[0] != "camera") order.push_back(e[0]);
  }
  const std::vector<std::string> expect = {
      mark(HOOK0), "base", mark(CB_BEGIN + 0x1013), mark(CB_END + 0x1013),
      "base",      mark(HOOK1), mark(CB_BEGIN + 0x0010), mark(CB_END + 0x0010),
      "base",      mark(CB_BEGIN + 0x1013), mark(CB_END + 0x1013), "base"};
  EXPECT_EQ(order, expect);
  EXPECT_EQ(tags_of(tags, "camera").size(), 4u);  // each base upload sends the camera
  // Type 0x807e ends VU1 drawing after pass 1 only: mode 1, no camera.
  EXPECT_EQ(get_u32(DRAW_VU1_MODE), 1u);
  EXPECT_EQ(get_u32(DRAW_VU1_CAMERA), 0u);
  EXPECT_EQ(get_u32(DTYPE_PASS), 0u);
  EXPECT_EQ(get_u32(DTYPE_VIEW), 0u);
  EXPECT_EQ(get_u32(RLIST_CURRENT), 0u);
  EXPECT_EQ(get_u32(RPASS_VIEW), 0u);
}

TEST_F(Driver, AlternativeBaseUploadSetsTheModeInPassZero) {
  put_u32(DTYPE_PASS_HOOKS, 0);
  put_u32(DTYPE_PASS_HOOKS + 4, 0);
  put_u32(entry_of(0x1011) + DTE_FLAGS, DTF_BASE_UPLOAD_ALT);
  put_u32(DRAW_VU1_MODE, 1);
  put_u32(DRAW_VU1_SETUP_TAGS + 4, 0);
  call<void>(DRAW_FRAME);
  EXPECT_EQ(get_u32(DRAW_VU1_MODE), 2u);
  EXPECT_EQ(get_u32(DRAW_VU1_SETUP_TAGS + 4), 0x28000u);
}

TEST_F(Driver, SlotsDrawTheirNodes) {
  put_u32(DTYPE_PASS_HOOKS, 0);
  put_u32(DTYPE_PASS_HOOKS + 4, 0);
  hooks(0x1012, 0);
  put_mat4(VIEW_A + DCAM_SCREEN, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 0, 0, 1}}});
  put_mat4(VIEW_B + DCAM_SCREEN, {{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {7, 0, 0, 1}}});
  for (u32 v : {VIEW_A, VIEW_B}) {
    put_u16(v + VIEW_VIEWPORT + 24, v == VIEW_A ? 10 : 20);
    put_u16(v + VIEW_VIEWPORT + 28, 100);
  }
  const u32 m = material(DATA + 0x100, 1, 0);
  const u32 set = bound_set(DATA, 1, {{0x1012, 3, m, MAT_BEGIN, NODE_DRAWN, MAT_END, 0x9000, 4},
                                      {0x1012, 3, m, MAT_BEGIN, NODE_DRAWN, MAT_END, 0x9100, 4}});
  put_u32(batch(set, 1) + DB_NODE_DRAW, NODE_NOT_DRAWN);  // same slot, other callback word
  call<void>(SET_CURRENT, view(VIEW_A, 0), 0u);
  call<void>(PROCESS, set, 1u, 0u, 0u);
  call<void>(SET_CURRENT, view(VIEW_B, 0), 0u);
  call<void>(PROCESS, set, 1u, 0u, 0u);
  calls.clear();
  put_u32(DRAW_LAST_MATERIAL, 5);
  const u32 from = ring_pos();
  call<void>(DRAW_FRAME);
  const std::vector<Tag> tags = tags_since(from);
  // The slot holds both batches (bound before the change): nodes B1, B0 (view B), B1, B0 (A).
  // Each view's scissor and matrix as the view changes; the first draw starts its program; a
  // node drawn by its callback is not drawn by the call table.
  const std::vector<std::string> expect = {
      mark(CB_BEGIN + 0x1012), mark(MAT_BEGIN_MARK),      "scissor 20",  "camera",
      "camera",                mark(NODE_NOT_DRAWN_MARK), "draw 9100 +", mark(NODE_DRAWN_MARK),
      "scissor 10",            "camera",                  mark(NODE_NOT_DRAWN_MARK), "draw 9100",
      mark(NODE_DRAWN_MARK),   mark(MAT_END_MARK),        mark(CB_END + 0x1012)};
  EXPECT_EQ(events(tags), expect);
  EXPECT_EQ(s32(get_u32(DRAW_LAST_MATERIAL)), -1);  // forgotten before the slot's batches
  const std::vector<Tag> cameras = tags_of(tags, "camera");
  ASSERT_EQ(cameras.size(), 3u);
  EXPECT_EQ(std::vector<render_test::Qword>(cameras[0].data.begin(), cameras[0].data.begin() + 4),
            view_matrix_rows(VIEW_B));
  EXPECT_EQ(std::vector<render_test::Qword>(cameras[2].data.begin(), cameras[2].data.begin() + 4),
            view_matrix_rows(VIEW_A));
  const std::vector<Tag> draws = tags_of(tags, "draw");
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].qwc(), 4u);
  // Draw flags 1: entry 10 of the program (in slot 0).
  EXPECT_EQ(draws[0].vif0, render_test::vif_mscal(800 + 10));
  EXPECT_EQ(calls_to(MAT_BEGIN)[0].a[0], m);
  EXPECT_EQ(calls_to(NODE_DRAWN)[0].a[0], get_u32(calls_to(NODE_NOT_DRAWN)[0].a[0] + DN_NEXT));
}

TEST_F(Driver, KindMatrixGoesUpOncePerTypeAcrossItsSlots) {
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
  const u32 from = ring_pos();
  call<void>(DRAW_FRAME);
  EXPECT_EQ(calls_to(MAT_BEGIN).size(), 2u);
  // The view's matrix and the kind's (the kind is unchanged in slot 2): two camera packets.
  EXPECT_EQ(tags_of(tags_since(from), "camera").size(), 2u);
}

// A node draw word that names no node draw is never called: where no function starts (an id no
// pair of the level's callback-id table maps, an address of no code) the run would end, and a
// translated function that is no node draw (a button's move, the morph build's first target, a
// type's begin callback, a material set-up: words a batch of backdrop or world data may hold as
// the level gives them) would be called with a draw node. Its batch is drawn by its VIF1 data as
// one of no node draw is, or, without data, left out; the others of the type draw as ever. One
// line for each such batch, however many frames draw it. The functions that are no node draw are
// watched by stand-ins at their entries.
TEST_F(Driver, ANodeDrawWordOfNoFunctionDrawsByTheBatchsDataOrIsLeftOut) {
  put_u32(DTYPE_PASS_HOOKS, 0);
  put_u32(DTYPE_PASS_HOOKS + 4, 0);
  constexpr u32 UNMAPPED_ID = 0x2080, NO_CODE = 0x40001000;
  constexpr u32 NO_NODE_DRAWS[] = {0x293710, 0x20f4e0, 0x1efa80, 0x1f10c0};
  for (u32 k = 0; k < std::size(NO_NODE_DRAWS); ++k)
    callback(NO_NODE_DRAWS[k], 1, CALLBACKS + 0xf100 + 16 * k);
  const struct {
    u32 node_draw, data;
    const char* why;  // the line's, nullptr for none
  } cases[] = {
      {UNMAPPED_ID, 0x9000, "no function starts at its node draw"},
      {NO_CODE, 0, "no function starts at its node draw"},
      {NODE_DRAWN, 0x9200, nullptr},
      {0, 0x9300, nullptr},
      {NO_NODE_DRAWS[0], 0x9400, "is no node draw"},
      {NO_NODE_DRAWS[1], 0, "is no node draw"},
      {NO_NODE_DRAWS[2], 0x9600, "is no node draw"},
      {NO_NODE_DRAWS[3], 0x9700, "is no node draw"},
  };
  // A slot each (programs 3, 5, 7, ...).
  std::vector<BatchDesc> batches;
  for (u32 i = 0; i < std::size(cases); ++i)
    batches.push_back({0x1012, u16(3 + 2 * i), 0, 0, cases[i].node_draw, 0, cases[i].data,
                       u16(cases[i].data != 0 ? 4 : 0)});
  const u32 set = bound_set(DATA, 1, batches);
  ASSERT_EQ(get_u32(batch(set, 0) + DB_NODE_DRAW), UNMAPPED_ID) << "the table maps nothing";
  std::string lines;
  std::vector<u32> by_data;
  for (u32 i = 0; i < std::size(cases); ++i) {
    const auto& k = cases[i];
    if (k.node_draw != NODE_DRAWN && k.data != 0) by_data.push_back(k.data);
    if (k.why == nullptr) continue;
    char line[160];
    const char* how = k.data != 0 ? "drawn by its VIF1 data" : "left out";
    if (k.node_draw == UNMAPPED_ID || k.node_draw == NO_CODE)
      std::snprintf(line, sizeof line, "[draw] batch at %08x: %s 0x%08x: %s\n", batch(set, i),
                    k.why, k.node_draw, how);
    else
      std::snprintf(line, sizeof line, "[draw] batch at %08x: its node draw 0x%08x %s: %s\n",
                    batch(set, i), k.node_draw, k.why, how);
    lines += line;
  }
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    const auto [drawn, err] = frame_of(set, 0);
    EXPECT_EQ(drawn, by_data);
    EXPECT_EQ(calls_to(NODE_DRAWN).size(), 1u);
    for (u32 f : NO_NODE_DRAWS) EXPECT_TRUE(calls_to(f).empty()) << std::hex << f;
    EXPECT_EQ(err, frame == 0 ? lines : "");
  }
  EXPECT_EQ(get_u32(batch(set, 0) + DB_NODE_DRAW), UNMAPPED_ID) << "the batch as binding left it";
}

// A batch is drawn by a node draw of its own type only: each of the draw types whose batches the
// game's code gives node draws (the model types the model renderer's seven; the backdrops', the
// camera dome's, a texture projector's copies', the refraction sphere's, the capture dome's and
// the wave capture surfaces' their own) and two types it gives none (the world's 0x1011 and
// 0x1012, which take the draws the level's data names: the silhouette quads', the strand
// field's) has a batch naming each node draw by address. Its own are called with the batch's
// node; another type's, which would read that node as its own record, never: the batch is drawn
// by its VIF1 data, or without data left out, one line each. A model type's set is a model's own
// (submitted with its draw object), as the model renderer's draws read the node's owner as one;
// the same set from anything else (its owner the data's) has none of them called either, one line
// each. The node draws are stand-ins at their entries that draw their node.
TEST_F(Driver, ABatchIsDrawnOnlyByANodeDrawOfItsOwnType) {
  put_u32(DTYPE_PASS_HOOKS, 0);
  put_u32(DTYPE_PASS_HOOKS + 4, 0);
  constexpr u32 DRAW_OBJECT = DATA + 0x4000;
  const std::vector<u32> model = {0x209d90, 0x20a050, 0x20a930, 0x20ab40,
                                  0x20b7e0, 0x20b9c0, 0x20bc20};
  const struct {
    std::vector<u32> types, own;
    bool models;
  } groups[] = {
      {{0x2004, 0x2010, 0x2080, 0x2008, 0x2020, 0x2028, 0x2030, 0x2040, 0x2050, 0x2070, 0x2060,
        0x2090, 0x2093, 0x2096, 0x2098},
       model, true},
      {{0x0010}, {0x1ee830}, false},
      {{0x9010}, {0x262140}, false},
      {{0x1038}, {0x254040}, false},
      {{0x8050}, {0x255460}, false},
      {{0x8040}, {0x259cc0}, false},
      {{0x8010}, {0x25a5f0}, false},
      {{0x1011, 0x1012}, {0x22f910, 0x21f720}, false},
  };
  for (u32 k = 0; k < std::size(DTYPE_NODE_DRAWS); ++k)
    callback(DTYPE_NODE_DRAWS[k], 1, CALLBACKS + 0xf200 + 16 * k);
  for (const auto& g : groups) {
    for (u32 type : g.types) {
      for (bool by_model : {true, false}) {
        if (by_model && !g.models) continue;
        SCOPED_TRACE(testing::Message() << std::hex << type << (by_model ? ", a model's" : ""));
        host::diag_limits_reset();  // the lines of each type
        // A slot each (programs 3, 5, 7, ...); every third batch without data.
        std::vector<BatchDesc> batches;
        for (u32 i = 0; i < std::size(DTYPE_NODE_DRAWS); ++i) {
          const u32 data = i % 3 == 2 ? 0 : 0x9000 + 0x100 * i;
          batches.push_back({u16(type), u16(3 + 2 * i), 0, 0, DTYPE_NODE_DRAWS[i], 0, data,
                             u16(data != 0 ? 4 : 0)});
        }
        const u32 set = bound_set(DATA, 1, batches);
        const auto [drawn, err] = frame_of(set, 1, by_model ? DRAW_OBJECT : 0);
        std::vector<u32> by_data;
        std::string lines;
        for (u32 i = 0; i < std::size(DTYPE_NODE_DRAWS); ++i) {
          const u32 draw = DTYPE_NODE_DRAWS[i], b = batch(set, i), data = get_u32(b + DB_DATA);
          const bool own = std::ranges::find(g.own, draw) != g.own.end();
          const std::vector<Call> to = calls_to(draw);
          ASSERT_EQ(to.size(), own && (by_model || !g.models) ? 1u : 0u) << std::hex << draw;
          if (!to.empty()) {
            EXPECT_EQ(get_u32(to[0].a[0] + DN_BATCH), b);
            EXPECT_EQ(get_u32(to[0].a[0] + DN_OWNER), by_model ? DRAW_OBJECT : 0u);
            continue;
          }
          if (data != 0) by_data.push_back(data);
          const char* how = data != 0 ? "drawn by its VIF1 data" : "left out";
          char line[160];
          if (own)
            std::snprintf(line, sizeof line,
                          "[draw] batch at %08x: its node draw 0x%08x draws a model's draw object, "
                          "and no model queued it with one: %s\n",
                          b, draw, how);
          else
            std::snprintf(line, sizeof line,
                          "[draw] batch at %08x: its node draw 0x%08x is no node draw of its type "
                          "0x%04x: %s\n",
                          b, draw, type, how);
          lines += line;
        }
        // The driver meets the slots in the order they first took a node, the batches' order.
        EXPECT_EQ(drawn, by_data);
        EXPECT_EQ(err, lines);
      }
    }
  }
}

// A batch whose VIF1 data is at address 0 is left out, whatever its node draw word: one of 0,
// with or without a quadword count, and one whose node draw of its own type answers that it did
// not draw the node (2). The draw would send the bottom of guest memory by reference, or, without
// a count, call it as a chain that never ends the frame's transfer. Its node draw is still
// called; one that draws its node draws it, with no line. One line for each batch left out,
// however many frames draw it; no reference or call to address 0 is built. A count of 0 with an
// address is the call of the batch's chain, a count with one its reference.
TEST_F(Driver, ABatchWithoutDataIsLeftOutWhateverItsNodeDraw) {
  put_u32(DTYPE_PASS_HOOKS, 0);
  put_u32(DTYPE_PASS_HOOKS + 4, 0);
  const struct {
    u32 node_draw, data;
    u16 qwords;
    bool left_out;
  } cases[] = {
      {0, 0, 0, true},           {0, 0, 4, true},          {NODE_NOT_DRAWN, 0, 0, true},
      {NODE_DRAWN, 0, 0, false}, {0, 0x9400, 0, false},    {0, 0x9500, 4, false},
  };
  // A slot each (programs 3, 5, 7, ...).
  std::vector<BatchDesc> batches;
  for (u32 i = 0; i < std::size(cases); ++i)
    batches.push_back(
        {0x1012, u16(3 + 2 * i), 0, 0, cases[i].node_draw, 0, cases[i].data, cases[i].qwords});
  const u32 set = bound_set(DATA, 1, batches);
  std::string lines;
  for (u32 i = 0; i < std::size(cases); ++i) {
    if (!cases[i].left_out) continue;
    char line[96];
    std::snprintf(line, sizeof line,
                  "[draw] batch at %08x: its VIF1 data is at address 0: left out\n", batch(set, i));
    lines += line;
  }
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    const u32 from = ring_pos();
    const auto [drawn, err] = frame_of(set, 0);
    EXPECT_EQ(drawn, (std::vector<u32>{0x9400, 0x9500}));
    EXPECT_EQ(err, frame == 0 ? lines : "");
    EXPECT_EQ(calls_to(NODE_DRAWN).size(), 1u);
    EXPECT_EQ(calls_to(NODE_NOT_DRAWN).size(), 1u);
    u32 to_zero = 0, calls = 0, refs = 0;
    for (const Tag& t : tags_since(from)) {
      if ((t.id() == 3 || t.id() == 5) && t.addr == 0) ++to_zero;
      if (t.addr == 0x9400 && t.id() == 5) ++calls;
      if (t.addr == 0x9500 && t.id() == 3 && t.qwc() == 4) ++refs;
    }
    EXPECT_EQ(to_zero, 0u) << "a reference or call to address 0";
    EXPECT_EQ(calls, 1u) << "the chain of the batch without a count, called";
    EXPECT_EQ(refs, 1u) << "the data of the batch with a count, by reference";
  }
}

// A slot's material calls are called only when they are a known pair (DTYPE_MATERIAL_CALLS) or
// none: a translated function that is no material call (a button's move) with an address where
// no function starts, a set-up without its own end, an end without its set-up, a set-up with
// another's end are called neither before nor after the slot's batches, which are drawn by their
// data as ever; one line for each such batch (the slot's first), however many frames draw it.
// The functions are watched by stand-ins at their entries.
TEST_F(Driver, OnlyKnownMaterialCallsAreCalled) {
  put_u32(DTYPE_PASS_HOOKS, 0);
  put_u32(DTYPE_PASS_HOOKS + 4, 0);
  constexpr u32 BUTTON_SET_POSITION = 0x293710, NO_CODE = 0x40001000, ANOTHERS_END = 0x1f13e0;
  callback(BUTTON_SET_POSITION, 0, CALLBACKS + 0xf300);
  callback(ANOTHERS_END, 0, CALLBACKS + 0xf310);
  const u32 m = material(DATA + 0x800, 1, 0);
  const struct {
    u32 begin, end;
    bool known;
  } cases[] = {
      {MAT_BEGIN, MAT_END, true}, {BUTTON_SET_POSITION, NO_CODE, false}, {MAT_BEGIN, 0, false},
      {0, MAT_END, false},        {MAT_BEGIN, ANOTHERS_END, false},      {0, 0, true},
  };
  // A slot each (programs 3, 5, 7, ...), each drawn by its data.
  std::vector<BatchDesc> batches;
  std::vector<u32> data;
  for (u32 i = 0; i < std::size(cases); ++i) {
    data.push_back(0x9000 + 0x100 * i);
    batches.push_back({0x1012, u16(3 + 2 * i), m, cases[i].begin, 0, cases[i].end, data[i], 4});
  }
  const u32 set = bound_set(DATA, 1, batches);
  std::string lines;
  for (u32 i = 0; i < std::size(cases); ++i) {
    if (cases[i].known) continue;
    char line[128];
    std::snprintf(line, sizeof line,
                  "[draw] batch at %08x: its material calls 0x%08x and 0x%08x are no material "
                  "calls: drawn without them\n",
                  batch(set, i), cases[i].begin, cases[i].end);
    lines += line;
  }
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    const auto [drawn, err] = frame_of(set, 0);
    EXPECT_EQ(drawn, data);
    EXPECT_EQ(err, frame == 0 ? lines : "");
    // The known pair's slot only, with the material.
    ASSERT_EQ(calls_to(MAT_BEGIN).size(), 1u);
    ASSERT_EQ(calls_to(MAT_END).size(), 1u);
    EXPECT_EQ(calls_to(MAT_BEGIN)[0].a[0], m);
    EXPECT_EQ(calls_to(MAT_END)[0].a[0], m);
    EXPECT_TRUE(calls_to(BUTTON_SET_POSITION).empty());
    EXPECT_TRUE(calls_to(ANOTHERS_END).empty());
  }
}

// A kind-3 set under a fading owner as a level's data may hand one on (a world slot's resource:
// its kind and its owner the data's), whose batches name where no function starts, another
// type's draw (the capture dome's) and a model draw: the model draw queue takes none of them (it
// once called each with its record, the first ending the run), the frame's draw and the queue's
// flush call nothing but the types' own node draws, which none of these is for the set, and each
// batch is drawn by its data with one line. The node draws are stand-ins at their entries.
TEST_F(Driver, AKindThreeSetUnderAFadingOwnerCallsNoOtherNodeDraw) {
  put_u32(DTYPE_PASS_HOOKS, 0);
  put_u32(DTYPE_PASS_HOOKS + 4, 0);
  constexpr u32 NO_CODE = 0x5a5a5a5a, DOME_DRAW = 0x259cc0, MODEL_DRAW = 0x209d90;
  for (u32 k = 0; k < std::size(DTYPE_NODE_DRAWS); ++k)
    callback(DTYPE_NODE_DRAWS[k], 1, CALLBACKS + 0xf200 + 16 * k);
  const struct {
    u16 type;
    u32 draw;
  } words[] = {{0x1012, NO_CODE}, {0x1012, DOME_DRAW}, {0x1012, MODEL_DRAW}, {0x2020, MODEL_DRAW},
               {0x2020, NO_CODE}};
  std::vector<BatchDesc> batches;
  for (u32 i = 0; i < std::size(words); ++i)
    batches.push_back(
        {words[i].type, u16(3 + 2 * i), 0, 0, words[i].draw, 0, 0x9000 + 0x100 * i, 4});
  const u32 set = bound_set(DATA, 3, batches);
  const u32 owner = fading_owner(0.5f);
  call<void>(FRAME_BEGIN);
  call<void>(SET_CURRENT, view(VIEW_A, 1), 0u);
  call<void>(PROCESS, set, 1u, owner, 0u);
  EXPECT_EQ(get_u32(MDQ_COUNT), 0u);
  calls.clear();
  host::diag_limits_reset();
  testing::internal::CaptureStderr();
  call<void>(DRAW_FRAME);
  call<void>(0x20cc00);  // the model draw queue's flush, as a later pass's callback makes it
  const std::string err = testing::internal::GetCapturedStderr();
  for (u32 d : DTYPE_NODE_DRAWS) EXPECT_TRUE(calls_to(d).empty()) << std::hex << d;
  std::string lines;
  for (u32 i = 0; i < std::size(words); ++i) {
    const u32 b = batch(set, i), draw = words[i].draw;
    char line[200];
    if (draw == NO_CODE)
      std::snprintf(line, sizeof line,
                    "[draw] batch at %08x: no function starts at its node draw 0x%08x: drawn by "
                    "its VIF1 data\n",
                    b, draw);
    else if (words[i].type == 0x2020)
      std::snprintf(line, sizeof line,
                    "[draw] batch at %08x: its node draw 0x%08x draws a model's draw object, and "
                    "no model queued it with one: drawn by its VIF1 data\n",
                    b, draw);
    else
      std::snprintf(line, sizeof line,
                    "[draw] batch at %08x: its node draw 0x%08x is no node draw of its type "
                    "0x1012: drawn by its VIF1 data\n",
                    b, draw);
    lines += line;
  }
  // The types are drawn in registry order: 0x1012 before 0x2020.
  EXPECT_EQ(err, lines);
}

// A mesh element that kept its file's record word (-1) has no material: its slot's material
// callbacks are not called, as for a batch without one; its nodes are drawn.
TEST_F(Driver, AKeptRecordWordSetsUpNoMaterial) {
  put_u32(DTYPE_PASS_HOOKS, 0);
  put_u32(DTYPE_PASS_HOOKS + 4, 0);
  const u32 set =
      bound_set(DATA, 1, {{0x1012, 3, 0xffffffff, MAT_BEGIN, NODE_DRAWN, MAT_END, 0x9000, 4}});
  call<void>(SET_CURRENT, view(VIEW_A, 0), 0u);
  call<void>(PROCESS, set, 1u, 0u, 0u);
  calls.clear();
  call<void>(DRAW_FRAME);
  EXPECT_TRUE(calls_to(MAT_BEGIN).empty());
  EXPECT_TRUE(calls_to(MAT_END).empty());
  EXPECT_EQ(calls_to(NODE_DRAWN).size(), 1u);
}

TEST_F(Driver, OwnersMatrixForKindFour) {
  put_u32(DTYPE_PASS_HOOKS, 0);
  put_u32(DTYPE_PASS_HOOKS + 4, 0);
  const u32 owner = DATA + 0x800;
  put_mat4(owner, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 3, 0, 1}}});
  put_mat4(VIEW_A + DCAM_SCREEN, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  const u32 set = bound_set(DATA, 4, {{0x1012, 3, 0, 0, 0, 0, 0x9000, 4}});
  call<void>(SET_CURRENT, view(VIEW_A, 0), 0u);
  call<void>(PROCESS, set, 0u, owner, 0u);
  const u32 from = ring_pos();
  call<void>(DRAW_FRAME);
  const std::vector<Tag> tags = tags_since(from);
  EXPECT_EQ(events(tags), (std::vector<std::string>{"scissor 0", "camera", "draw 9000 +"}));
  // The object's matrix combined with the view's: the translation row of the owner.
  const std::vector<Tag> cameras = tags_of(tags, "camera");
  ASSERT_EQ(cameras.size(), 1u);
  EXPECT_EQ(cameras[0].data[3], (render_test::Qword{0, f32_bits(3.0f), 0, f32_bits(1.0f)}));
}

// The batches of a pack's draw resource (the set and its batches lie in a noted resource of
// 0x1000 bytes) are drawn by their VIF1 data, or handed to a node draw, only when the data lies
// in the resource as the frame's draw sends it: its quadwords by reference (16-aligned, all of
// them inside), or without a count a chain the DMAC would run inside it and come back from; and
// only when their element (the set, their +0) is of a kind that carries a data block (2 or 4: a
// kind-3 element's data word is as its file gave it) and lies in the resource. Any other is left
// out, its node draw not called, one line each (the first frame's); the same sets of no resource
// (the run-time's own) are drawn as ever.
TEST_F(Driver, APackBatchIsDrawnOnlyByDataThatLiesInItsResource) {
  put_u32(DTYPE_PASS_HOOKS, 0);
  put_u32(DTYPE_PASS_HOOKS + 4, 0);
  constexpr u32 SLOT = 3, BYTES = 0x1000, SET3 = DATA + 0x400, SET_FOREIGN = DATA + 0x500;
  const u32 counted = DATA + 0x800, ret = DATA + 0x900, refe = DATA + 0x940, cnt = DATA + 0x980,
            call_ret = DATA + 0xa00, deep = DATA + 0xa40;
  put_u32(ret, DMATAG_RET);
  put_u32(cnt, DMATAG_CNT | 1);
  put_u32(cnt + 32, DMATAG_RET);
  put_u32(call_ret, DMATAG_CALL);
  put_u32(call_ret + 4, ret);
  put_u32(call_ret + 16, DMATAG_RET);
  put_u32(deep, DMATAG_CALL);
  put_u32(deep + 4, deep + 32);
  put_u32(deep + 32, DMATAG_CALL);
  put_u32(deep + 36, ret);
  // Counted data whose VIF codes leave VIF1's cycle 13 of 52, and whose last unpack's data
  // passes its one quadword.
  const u32 cycled = DATA + 0xb00, unpacked = DATA + 0xb40;
  put_u32(cycled, 0x01000d34);
  put_u32(unpacked + 12, 0x6c028000);
  const char* const OUTSIDE = "its quadwords lie outside it";
  const char* const ENDS = "its chain has a tag that ends the transfer (refe or end)";
  const struct {
    u32 node_draw, data;
    u16 qwords;
    const char* fault;  // nullptr: drawn
  } cases[] = {
      {0, counted, 4, nullptr},
      {0, ret, 0, nullptr},
      {0, cnt, 0, nullptr},
      {0, call_ret, 0, nullptr},
      {NODE_DRAWN, counted, 4, nullptr},
      {0, DATA + BYTES - 48, 4, OUTSIDE},
      {0, counted + 8, 1, OUTSIDE},
      {0, 0x9500, 4, OUTSIDE},
      {NODE_DRAWN, 0x9500, 4, OUTSIDE},
      {0, refe, 0, ENDS},
      {0, 0x9400, 0, "its chain has a tag outside it"},
      {0, deep, 0, "its chain has a call past the DMAC's address stack"},
      {0, cycled, 1, "VIF codes that leave VIF1's unpack cycle or mode changed"},
      {0, unpacked, 1, "a VIF code whose data passes its quadwords"},
  };
  std::vector<BatchDesc> batches;
  for (u32 i = 0; i < std::size(cases); ++i)
    batches.push_back({0x1012, u16(3 + 2 * i), 0, 0, cases[i].node_draw, 0, cases[i].data,
                       cases[i].qwords});
  const u32 set4 = bound_set(DATA, 4, batches);
  // A kind-3 element's batch, and a batch whose element lies outside the resource, each with a
  // counted block inside it.
  const u32 set3 = bound_set(SET3, 3, {{0x1012, 1, 0, 0, 0, 0, counted, 4}});
  const u32 foreign = bound_set(SET_FOREIGN, 4, {{0x1012, 1, 0, 0, 0, 0, counted, 4}});
  put_u32(batch(foreign, 0) + DB_OWNER, 0x9000);
  auto line = [](u32 b, const char* fault) {
    char text[224];
    std::snprintf(text, sizeof text,
                  "[draw] batch at %08x of the resource at %08x: its VIF1 data at %08x (%u "
                  "quadwords) is not sent: %s: left out\n",
                  b, DATA, mem_load32(b + DB_DATA), mem_load16(b + DB_QWORDS), fault);
    return std::string(text);
  };
  for (const bool noted : {true, false}) {
    SCOPED_TRACE(noted);
    host::diag_limits_reset();
    if (noted) {
      res_bytes_note(SLOT, DATA, BYTES);
    }
    std::vector<u32> by_data;
    std::string lines;
    u32 node_draws = 0;
    for (u32 i = 0; i < std::size(cases); ++i) {
      const auto& k = cases[i];
      const bool sent = !noted || k.fault == nullptr;
      if (sent && k.node_draw == NODE_DRAWN) ++node_draws;
      if (sent && k.node_draw != NODE_DRAWN) by_data.push_back(k.data);
      if (!sent) lines += line(batch(set4, i), k.fault);
    }
    for (int frame = 0; frame < 2; ++frame) {
      SCOPED_TRACE(frame);
      const auto [drawn, err] = frame_of(set4, 0);
      EXPECT_EQ(drawn, by_data);
      EXPECT_EQ(calls_to(NODE_DRAWN).size(), node_draws);
      EXPECT_EQ(err, frame == 0 ? lines : "");
    }
    for (const auto& [set, fault] :
         {std::pair{set3, "its element's kind gives it no data block"},
          std::pair{foreign, "its element does not lie in the resource that holds it"}}) {
      const auto [drawn, err] = frame_of(set, 0);
      EXPECT_EQ(drawn, noted ? std::vector<u32>{} : std::vector<u32>{counted});
      EXPECT_EQ(err, noted ? line(batch(set, 0), fault) : "");
    }
    res_bytes_forget(SLOT);
  }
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

// A level's leave clears every node its frames queued, the last frame's too (more than any
// frame's begin saw), and the marks go back to 0.
TEST_F(Driver, TheLeaveClearsTheNodesOfTheLastFrameToo) {
  for (u32 a = 0; a < DN_BYTES * 6; a += 4) put_u32(DTYPE_NODES + a, 0x5a5a0000u | a);
  put_u32(DTYPE_NODE_PEAK, 2);
  put_u32(DTYPE_NODE_COUNT, 5);
  dtype_forget_frames(ctx);
  for (u32 a = 0; a < DN_BYTES * 5; a += 4) ASSERT_EQ(get_u32(DTYPE_NODES + a), 0u) << a;
  EXPECT_EQ(get_u32(DTYPE_NODES + DN_BYTES * 5), 0x5a5a0000u | (DN_BYTES * 5));  // never queued
  EXPECT_EQ(get_u32(DTYPE_NODE_PEAK), 0u);
  EXPECT_EQ(get_u32(DTYPE_NODE_COUNT), 0u);
}

// The off-screen set's closing type composes the image at the fade level of the screen flash
// that a script starts (0.2 s): a frame step below 0 or NaN is no time for it, its time and
// level stand.
TEST_F(FrameLists, TheOffscreenFadeTakesAStepBelowZeroOrNaNAsNoTime) {
  constexpr u32 FADE_ACTIVE = 0x399c24, LEVEL = 0x39922c, LEFT = 0x399230, TOTAL = 0x399234;
  constexpr u32 HALF_WIDTH = 0x399c34, HALF_HEIGHT = 0x399c38;
  put_u32(entry_of(0x2010) + DTE_QUEUED, 1);
  put_u8(DTYPE_OFFSCREEN_MODE, 1);  // the half-size off-screen Surfaces
  put_u32(HALF_WIDTH, 64);
  put_u32(HALF_HEIGHT, 32);
  for (u32 bits : {f32_bits(-0.05f), 0x7fc00000u, 0xffc00000u}) {
    put_u8(FADE_ACTIVE, 1);
    put_f32(LEFT, 0.1f);
    put_f32(TOTAL, 0.2f);
    put_u32(FRAME_TIME_STEP, bits);
    call<void>(0x1effe0);  // the closing type of the first set
    EXPECT_EQ(get_f32(LEFT), 0.1f) << std::hex << bits;
    EXPECT_EQ(s32(get_u32(LEVEL)), 95) << std::hex << bits;
  }
}

}  // namespace frame_lists_test
}  // namespace rl_test
