// The camera record table: insertion and matching per bucket, the reset, the used-bucket mask,
// the pass marks, a full pool, and the pool's element constructor and destructors.
#include <cstring>

#include "guest/display/display.h"
#include "guest/model_draw/model_draw.h"
#include "guest/world/world.h"
#include "tests/support/guest_fixture.h"

namespace dedup_table_test {

constexpr u32 INIT = 0x21ba30, RESET = 0x21ba90, INSERT = 0x21baf0, GET = 0x21bbf0;
constexpr u32 MASK = 0x21bc10, MARK = 0x21bc60, COUNT = 0x21bce0, DESTROY = 0x21bcf0;
constexpr u32 DTOR = 0x21bd50, CTOR = 0x21bdb0;
constexpr u32 POOL = 0x4f5ac0, HEAP_BOTTOM = 0x399a60, HEAP_FREE = 0x399a64, HEAP_TOP = 0x399a6c;
constexpr u32 CAM_A = 0x600000, CAM_B = 0x601000, WORLD = 0x602000;

class Dedup : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_u32(HEAP_BOTTOM, 0x1e00000);
    put_u32(HEAP_TOP, 0x1f00000);
    put_u32(HEAP_FREE, 0x100000);
    world_items(40);
    camera(CAM_A, 1);
    camera(CAM_B, 2);
  }
  void camera(u32 a, u32 seed) {
    for (u32 i = 0; i < 2048; i += 4) put_u32(a + i, seed * 0x1000 + i);
  }
  u32 slot(u32 k) { return POOL + 2048 * k; }
  // The loaded world's item count, which sizes the buckets.
  void world_items(u32 n) {
    put_u32(guest::WORLD_STATE + guest::WS_DATA, WORLD);
    put_u32(WORLD + guest::WD_ITEM_COUNT, n);
  }
};

TEST_F(Dedup, EqualRecordsAreStoredOncePerBucket) {
  call<void>(INIT);
  EXPECT_EQ(get_u32(0x4fdac0), 40u);
  EXPECT_EQ(call<u32>(INSERT, CAM_A, 3u), slot(0));
  EXPECT_EQ(get_u32(slot(0) + 1000), get_u32(CAM_A + 1000));
  EXPECT_EQ(get_u32(slot(0) + 1984), 0u);
  EXPECT_EQ(call<u32>(INSERT, CAM_A, 3u), slot(0));  // found again, no slot used
  EXPECT_EQ(call<u32>(COUNT), 1u);
  EXPECT_EQ(call<u32>(INSERT, CAM_A, 4u), slot(1));  // another bucket: a new slot
  EXPECT_EQ(call<u32>(INSERT, CAM_B, 3u), slot(2));  // appended at the chain's tail
  EXPECT_EQ(get_u32(slot(0) + 1984), slot(2));
  // bytes from 1984 on do not count
  put_u32(CAM_B + 1984, 0xdead);
  put_u32(CAM_B + 2000, 0xbeef);
  EXPECT_EQ(call<u32>(INSERT, CAM_B, 3u), slot(2));
  // one byte inside the record does
  put_u8(CAM_B + 1983, 0x77);
  EXPECT_EQ(call<u32>(INSERT, CAM_B, 3u), slot(3));
  EXPECT_EQ(get_u32(slot(2) + 1984), slot(3));
  EXPECT_EQ(call<u32>(GET, 3u), slot(0));
  EXPECT_EQ(call<u32>(GET, 4u), slot(1));
  EXPECT_EQ(call<u32>(GET, 5u), 0u);
  EXPECT_EQ(call<u32>(COUNT), 4u);
}

// Bucket tables the heap had no room for: nothing is stored or found, and nothing is written
// from address 0 up.
TEST_F(Dedup, WithoutItsTablesNothingIsStored) {
  for (u32 a = 0; a < 512; a += 4) put_u32(a, 0);
  put_u32(HEAP_FREE, 0);
  call<void>(INIT);
  EXPECT_EQ(call<u32>(INSERT, CAM_A, 3u), 0u);
  EXPECT_EQ(call<u32>(INSERT, CAM_B, 39u), 0u);
  EXPECT_EQ(call<u32>(GET, 3u), 0u);
  EXPECT_EQ(call<u32>(COUNT), 0u);
  call<void>(MARK);
  call<void>(RESET);
  for (u32 a = 0; a < 512; a += 4) EXPECT_EQ(get_u32(a), 0u) << a;
  put_u32(4 * 3, CAM_A);  // a word where the bucket would lie is no camera of the table
  EXPECT_EQ(call<u32>(GET, 3u), 0u);
}

TEST_F(Dedup, ResetEmptiesEveryBucketAndThePool) {
  call<void>(INIT);
  call<u32>(INSERT, CAM_A, 0u);
  call<u32>(INSERT, CAM_B, 39u);
  const u32 second = get_u32(0x4fdac4);
  put_u32(second + 4 * 7, 0x1234);
  call<void>(RESET);
  EXPECT_EQ(call<u32>(GET, 0u), 0u);
  EXPECT_EQ(call<u32>(GET, 39u), 0u);
  EXPECT_EQ(get_u32(second + 4 * 7), 0u);
  EXPECT_EQ(call<u32>(COUNT), 0u);
  EXPECT_EQ(call<u32>(INSERT, CAM_B, 1u), slot(0));
}

TEST_F(Dedup, MaskTakesBucketNumbersModulo32AndMarksCoverEveryChain) {
  call<void>(INIT);
  call<u32>(INSERT, CAM_A, 32u);
  call<u32>(INSERT, CAM_B, 32u);
  call<u32>(INSERT, CAM_A, 5u);
  EXPECT_EQ(call<u32>(MASK), (1u << 0) | (1u << 5));
  for (u32 k = 0; k < 3; ++k) {
    put_u8(slot(k) + 1988, 0);
    put_u8(slot(k) + 1989, 1);
  }
  put_u8(slot(3) + 1988, 0);  // not in any chain: untouched
  call<void>(MARK);
  for (u32 k = 0; k < 3; ++k) {
    EXPECT_EQ(get_u8(slot(k) + 1988), 1u) << k;
    EXPECT_EQ(get_u8(slot(k) + 1989), 0u) << k;
  }
  EXPECT_EQ(get_u8(slot(3) + 1988), 0u);
}

TEST_F(Dedup, NoBucketsMeansNothingToDo) {
  world_items(0);
  call<void>(INIT);
  put_u32(0x4fdacc, 5);
  call<void>(RESET);
  EXPECT_EQ(get_u32(0x4fdacc), 0u);
  EXPECT_EQ(call<u32>(MASK), 0u);
  call<void>(MARK);
}

// A seventeenth distinct record would land on the table's header: it is refused with 0.
TEST_F(Dedup, AFullPoolRefusesANewRecord) {
  call<void>(INIT);
  for (u32 k = 0; k < 16; ++k) {
    put_u32(CAM_A, 0x500 + k);
    EXPECT_EQ(call<u32>(INSERT, CAM_A, 1u), slot(k));
  }
  put_u32(CAM_A, 0x777);
  EXPECT_EQ(call<u32>(INSERT, CAM_A, 1u), 0u);
  EXPECT_EQ(get_u32(0x4fdacc), 16u);
  EXPECT_EQ(get_u32(0x4fdac0), 40u);  // header intact
  put_u32(CAM_A, 0x50f);
  EXPECT_EQ(call<u32>(INSERT, CAM_A, 1u), slot(15));  // matching still works
}

TEST_F(Dedup, SlotConstructorAndDestructors) {
  EXPECT_EQ(call<u32>(CTOR, slot(2)), slot(2));
  EXPECT_EQ(get_u32(slot(2) + 12), 0x3f490fdbu);  // the camera set up: its field of view, pi / 4
  for (u32 k = 0; k < 16; ++k) put_u16(slot(k) + 1894, 0x55);
  EXPECT_EQ(call<u32>(DTOR, 0u, 0u), 0u);
  EXPECT_EQ(call<u32>(DTOR, slot(1), 0u), slot(1));
  EXPECT_EQ(get_u16(slot(1) + 1894), 0u);
  EXPECT_EQ(get_u16(slot(2) + 1894), 0x55u);
  EXPECT_EQ(call<u32>(DESTROY, POOL, 0u), POOL);
  for (u32 k = 0; k < 16; ++k) EXPECT_EQ(get_u16(slot(k) + 1894), 0u) << k;
  EXPECT_EQ(call<u32>(DESTROY, 0u, 0u), 0u);
}

// The static initialiser builds the pool's slots alike; the frames of a level store their
// cameras in them and a frame's reset leaves them there. The level's release leaves the table no
// buckets (their tables lie in the level's memory) and every slot as the start built it, whatever
// the display became since (the slots are not built again over it).
TEST_F(Dedup, ALevelsReleaseLeavesNoBucketsAndEverySlotAsTheStartBuiltIt) {
  constexpr u32 SINIT_POOL = 0x390b00;
  put_u32(guest::DISP_WIDTH, 640);
  put_u32(guest::DISP_HEIGHT, 448);
  put_f32(guest::DISP_ASPECT_RATIO, 4.0f / 3.0f);
  put_f32(guest::DISP_ASPECT_SCALE, 1.0f);
  call<void>(SINIT_POOL);
  const std::vector<u32> start = get_words(slot(0), 2048);
  ASSERT_EQ(start[12 / 4], 0x3f490fdbu) << "the slot built: its field of view, pi / 4";
  for (u32 k = 1; k < 16; ++k) ASSERT_EQ(get_words(slot(k), 2048), start) << "slot " << k;
  put_u32(guest::DISP_WIDTH, 512);
  put_f32(guest::DISP_ASPECT_RATIO, 16.0f / 9.0f);
  call<void>(INIT);
  EXPECT_EQ(call<u32>(INSERT, CAM_A, 3u), slot(0));
  EXPECT_EQ(call<u32>(INSERT, CAM_B, 39u), slot(1));
  call<void>(RESET);
  ASSERT_EQ(get_u32(slot(1) + 1000), get_u32(CAM_B + 1000)) << "the frame's reset keeps the slots";
  EXPECT_EQ(call<u32>(INSERT, CAM_B, 3u), slot(0));
  put_u32(CAM_B + 4, 0x44800000);
  EXPECT_EQ(call<u32>(INSERT, CAM_B, 3u), slot(1));
  guest::dedup_forget_level();
  for (u32 k = 0; k < 16; ++k) EXPECT_EQ(get_words(slot(k), 2048), start) << "slot " << k;
  for (u32 word : {guest::DEDUP_BUCKETS, guest::DEDUP_SECOND, guest::DEDUP_HEADS,
                   guest::DEDUP_POOL_USED}) {
    EXPECT_EQ(get_u32(word), 0u) << std::hex << word;
  }
  EXPECT_EQ(call<u32>(INSERT, CAM_A, 3u), 0u) << "no bucket until the next level's table";
}

}  // namespace dedup_table_test
