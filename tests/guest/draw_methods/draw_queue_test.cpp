// The draw queue's tree: slots by draw-type id, cameras, shared state and geometry records,
// instance lists A and B, both-pass instances and the pass-0 flag, the pulse evaluation of
// kind-23 batches, the reset, and the fixed limits that drop further submissions.
#include <cstdio>

#include "runtime/host/diag.h"
#include "tests/guest/draw_methods/draw_items_fixture.h"

namespace draw_methods_test {
namespace draw_queue_test {

constexpr u32 ENQUEUE = 0x231430, RESET = 0x2313b0, SELECT = 0x2329f0, GET_CAMERA = 0x230e10;
constexpr u32 TYPE_A = 0x448200, TYPE_B = 0x448200 + 7808, TYPE_X = 0x448200 + 2 * 7808;
constexpr u32 BATCHES = 0x5c0000, PULSE = 0x5c1000;
constexpr u32 SLOT0 = 0x50c7a0, SLOT3 = 0x50c7a0 + 3 * 116;

class DrawQueue : public DrawMethodsTest {
 protected:
  void SetUp() override {
    DrawMethodsTest::SetUp();
    for (u32 i = 0; i < 10; ++i) put_u32(SLOT0 + 116 * i + 12, 0x9000 + i);
    put_u32(TYPE_A, 0x9000);
    put_u32(TYPE_B, 0x9003);
    put_u32(TYPE_X, 0x1234);
    put_u32(CAMERA + 24, 0);
    put_u32(CAMERA2 + 24, 1);
    for (u32 it : {ITEM, ITEM2, ITEM3}) put_u32(it, it + 16);  // the item's part matrix
    call<void>(RESET);
  }
  // Batch i: state word, geometry block and its size, kind.
  u32 batch(u32 i, u32 state, u32 block, u16 qwc = 7, u16 kind = 21) {
    const u32 b = BATCHES + 40 * i;
    put_u32(b + 8, state);
    put_u16(b + 12, kind);
    put_u16(b + 28, qwc);
    put_u32(b + 32, block);
    put_u32(b + 36, PULSE);
    return b;
  }
  void enqueue(u32 b, u32 type, u32 item, u32 flags, u32 camera = CAMERA) {
    put_u32(0x399db8, camera);
    call<void>(ENQUEUE, b, type, item, flags);
  }
  u32 entry(u32 slot, u32 i) { return slot + 20 + 12 * i; }
  std::vector<u32> list(u32 head) {
    std::vector<u32> out;
    for (u32 n = head; n != 0 && out.size() < 400; n = get_u32(n)) out.push_back(n);
    return out;
  }
};

TEST_F(DrawQueue, BatchesAreFiledByTypeCameraStateAndGeometry) {
  const u32 b0 = batch(0, 0x55, 0x600000, 12), b1 = batch(1, 0x55, 0x600000, 99, 30);
  const u32 b2 = batch(2, 0x55, 0x610000), b3 = batch(3, 0x66, 0x600000);
  enqueue(b0, TYPE_A, ITEM, 0x41);
  enqueue(b1, TYPE_A, ITEM2, 0x02);
  enqueue(b2, TYPE_A, ITEM3, 0);
  enqueue(b3, TYPE_A, ITEM, 0);
  EXPECT_EQ(get_u32(0x399dbc), SLOT0);
  EXPECT_EQ(get_u32(SLOT0), TYPE_A);
  EXPECT_EQ(get_u32(SLOT0 + 16), 1u);
  const u32 e = entry(SLOT0, 0);
  EXPECT_EQ(get_u32(e), CAMERA);
  EXPECT_EQ(get_u16(e + 6), 2);
  const auto states = list(get_u32(e + 8));  // newest first: key 0x66, then 0x55
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(get_u32(states[0] + 4), 0x66u);
  EXPECT_EQ(get_u32(states[1] + 4), 0x55u);
  EXPECT_EQ(get_u32(states[1] + 8), b0);  // the first batch stands for the shared key
  const auto geometry = list(get_u32(states[1] + 12));
  ASSERT_EQ(geometry.size(), 2u);
  EXPECT_EQ(get_u32(geometry[1] + 4), 0x600000u);
  EXPECT_EQ(get_u16(geometry[1] + 8), 12);
  const auto instances = list(get_u32(geometry[1] + 12));
  ASSERT_EQ(instances.size(), 2u);
  EXPECT_EQ(get_u32(instances[0] + 4), ITEM2);  // newest first
  EXPECT_EQ(get_u32(instances[1] + 4), ITEM);
  EXPECT_EQ(get_u16(instances[1] + 8), 0x01);
  EXPECT_EQ(get_u8(instances[1] + 10), 0);
  EXPECT_EQ(get_u32(instances[1] + 12), ITEM + 16);
  EXPECT_EQ(get_u32(geometry[1] + 16), 0u);
  EXPECT_EQ(get_u32(0x399dc8), 2u);
  EXPECT_EQ(get_u32(0x399dcc), 3u);
  EXPECT_EQ(get_u32(0x399dd0), 4u);
  EXPECT_EQ(get_u8(0x399dc4), 1);

  // a type no slot serves queues nothing
  enqueue(batch(4, 0x77, 0x620000), TYPE_X, ITEM, 0);
  EXPECT_EQ(get_u32(0x399dbc), 0u);
  EXPECT_EQ(get_u32(0x399dd0), 4u);
  // the other type lands in slot 3
  enqueue(batch(5, 0x77, 0x620000), TYPE_B, ITEM, 0);
  EXPECT_EQ(get_u32(0x399dbc), SLOT3);
  EXPECT_EQ(get_u32(SLOT3 + 16), 1u);
}

TEST_F(DrawQueue, FlagsChooseTheListAndThePasses) {
  const u32 b = batch(0, 1, 0x600000);
  struct Case {
    u32 flags, camera;
    u32 in_a, in_b;     // instances in list A and B
    u8 both, pass0;     // entry byte +4, the pass-0 flag
    std::vector<u8> passes;
  } cases[] = {
      {0x20000, CAMERA, 0, 1, 0, 1, {0}},
      {0x10000, CAMERA2, 2, 0, 1, 1, {0, 1}},  // both passes: also drawn in pass 0
      {0, CAMERA2, 1, 0, 0, 0, {1}},
      {0x30000, CAMERA, 0, 2, 1, 1, {1, 0}},
  };
  for (const Case& k : cases) {
    call<void>(RESET);
    enqueue(b, TYPE_A, ITEM, k.flags, k.camera);
    const u32 e = entry(SLOT0, 0);
    const u32 g = get_u32(get_u32(e + 8) + 12);
    const auto a = list(get_u32(g + 12)), bl = list(get_u32(g + 16));
    EXPECT_EQ(a.size(), k.in_a) << std::hex << k.flags;
    EXPECT_EQ(bl.size(), k.in_b) << std::hex << k.flags;
    EXPECT_EQ(get_u8(e + 4), k.both) << std::hex << k.flags;
    EXPECT_EQ(get_u8(0x399dc4), k.pass0) << std::hex << k.flags;
    const auto& all = a.empty() ? bl : a;
    ASSERT_EQ(all.size(), k.passes.size());
    for (u32 i = 0; i < k.passes.size(); ++i) EXPECT_EQ(get_u8(all[i] + 10), k.passes[i]);
  }
}

TEST_F(DrawQueue, PulseBatchesEvaluateTheItemsPulse) {
  put_u32(PULSE, 0);
  put_f32(PULSE + 12, 0.25f);
  enqueue(batch(0, 1, 0x600000, 7, 22), TYPE_A, ITEM, 0);
  EXPECT_EQ(get_u32(ITEM + 184), 0u);
  enqueue(batch(1, 1, 0x600000, 7, 23), TYPE_A, ITEM, 0);
  EXPECT_EQ(get_vec4(ITEM + 176), (Vec4{0, 0, 0.25f, 128.0f}));
}

TEST_F(DrawQueue, ResetEmptiesTheTreeAndKeepsTheSlotTable) {
  enqueue(batch(0, 1, 0x600000), TYPE_A, ITEM, 0);
  put_u32(SLOT0 + 4, 0x111);
  put_u32(SLOT0 + 8, 0x222);
  call<void>(RESET);
  for (u32 i = 0; i < 10; ++i) EXPECT_EQ(get_u32(SLOT0 + 116 * i + 16), 0u);
  EXPECT_EQ(get_u32(SLOT0), TYPE_A);
  EXPECT_EQ(get_u32(SLOT0 + 4), 0x111u);
  EXPECT_EQ(get_u32(SLOT0 + 8), 0x222u);
  EXPECT_EQ(get_u32(SLOT0 + 12), 0x9000u);
  for (u32 w : {0x399dd0u, 0x399dccu, 0x399dc8u, 0x399dbcu, 0x399db8u}) EXPECT_EQ(get_u32(w), 0u);
  EXPECT_EQ(get_u32(0x399dc0), 0xffffffffu);
  EXPECT_EQ(get_u8(0x399dc4), 0);
  // the select finds slots by id and binds the type entry
  call<void>(SELECT, TYPE_B);
  EXPECT_EQ(get_u32(0x399dbc), SLOT3);
  EXPECT_EQ(get_u32(SLOT3), TYPE_B);
}

// A batch whose geometry block is at address 0 (its data word names none) is not queued: the
// renderer would send the bottom of guest memory by reference. Nothing of it is filed, one line
// for it however often it comes; a batch with its block after it is filed as ever.
TEST_F(DrawQueue, ABatchWithoutItsBlockIsNotQueued) {
  host::diag_limits_reset();
  const u32 none = batch(0, 1, 0, 7), some = batch(1, 1, 0x600000);
  testing::internal::CaptureStderr();
  enqueue(none, TYPE_A, ITEM, 0);
  enqueue(none, TYPE_A, ITEM, 0);
  char line[96];
  std::snprintf(line, sizeof line, "[draw] batch at %08x: its VIF1 data is at address 0: left out\n",
                none);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
  EXPECT_EQ(get_u32(SLOT0 + 16), 0u) << "no camera entry";
  EXPECT_EQ(get_u32(0x399dc8), 0u);
  EXPECT_EQ(get_u32(0x399dcc), 0u);
  EXPECT_EQ(get_u32(0x399dd0), 0u);
  enqueue(some, TYPE_A, ITEM, 0);
  EXPECT_EQ(get_u32(get_u32(get_u32(entry(SLOT0, 0) + 8) + 12) + 4), 0x600000u);
  EXPECT_EQ(get_u32(0x399dd0), 1u);
}

TEST_F(DrawQueue, FullPoolsDropFurtherSubmissions) {
  // nine cameras: the ninth is dropped, the first eight keep receiving
  for (u32 i = 0; i < 9; ++i) {
    put_u32(0x5d0000 + 0x1000 * i + 24, 0);
    enqueue(batch(0, 1, 0x600000), TYPE_A, ITEM, 0, 0x5d0000 + 0x1000 * i);
  }
  EXPECT_EQ(get_u32(SLOT0 + 16), 8u);
  EXPECT_EQ(call<u32>(GET_CAMERA, SLOT0, 0x5d8000u), 0u);
  EXPECT_EQ(call<u32>(GET_CAMERA, SLOT0, 0x5d3000u), entry(SLOT0, 3));
  EXPECT_EQ(get_u32(0x399dd0), 8u);
  // 64 state records, 128 geometry records, 320 instances
  call<void>(RESET);
  for (u32 i = 0; i < 70; ++i) enqueue(batch(i % 100, 0x1000 + i, 0x600000), TYPE_A, ITEM, 0);
  EXPECT_EQ(get_u32(0x399dc8), 64u);
  EXPECT_EQ(get_u16(entry(SLOT0, 0) + 6), 64);
  call<void>(RESET);
  for (u32 i = 0; i < 130; ++i) enqueue(batch(i % 100, 1, 0x600000 + 16 * i), TYPE_A, ITEM, 0);
  EXPECT_EQ(get_u32(0x399dcc), 128u);
  call<void>(RESET);
  for (u32 i = 0; i < 330; ++i) enqueue(batch(0, 1, 0x600000), TYPE_A, ITEM, 0);
  EXPECT_EQ(get_u32(0x399dd0), 320u);
  EXPECT_EQ(list(get_u32(get_u32(get_u32(entry(SLOT0, 0) + 8) + 12) + 12)).size(), 320u);
  EXPECT_EQ(call<u32>(0x230c50), 0x50cc30u + 16);  // after one state record
  EXPECT_EQ(call<u32>(0x230c10), 0x50d030u + 20);
}

}  // namespace draw_queue_test
}  // namespace draw_methods_test
