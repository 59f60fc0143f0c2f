// VU1 vertex batches: the batch packets written into the VIF1 chain (cut at 506 qwords of input
// and output), the GIF tag template per format, the matrix and vector uploads reaching VU1 data
// memory, and the prebuilt blocks with their record addresses and per-frame 'ref' tags.
#include "guest/render/render.h"
#include "tests/guest/render/render_test_support.h"

namespace vu1_vertex_batch_test {

using namespace render_test;

constexpr u32 BEGIN = 0x1c0bc0, SET_MATRIX = 0x1c0c00, SET_VECTORS = 0x1c0d20,
              SET_FORMAT = 0x1c1030, DRAW = 0x1c1280, BUILD = 0x1c1330, RECORD_ADDR = 0x1c1890,
              SUBMIT = 0x1c1900, CLEAR_TAG = 0x1c0bb0;
constexpr u32 PARAM = 0x399a20, READY = 0x399a24, FORMAT = 0x399a30, TEMPLATE = 0x3ce380;
constexpr u32 RECORDS = 0x300000, MATRIX = 0x310000;
constexpr u32 RING = VIF1_RING | 0x20000000;
constexpr u32 PARAM_BITS = 0x3fc00000;  // 1.5f
constexpr u32 HEAP_BOTTOM = 0x399a60, HEAP_AT = 0x1000000;

class Batches : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    init();
    begin(VIF1);
    // Blocks written straight into the ring, so the test can walk them there.
    guest::dmapkt_set_staging(ctx, VIF1, 1);
    guest::dmapkt_reserve(ctx, VIF1, 1);  // opens the first window at the ring's write position
    put_u32(0x399208, 0xffffffff);
    put_u32(0x399208 + 4, 0xffffffff);
    for (u32 i = 0; i < 400 * 3; ++i) put_qword(RECORDS + 16 * i, {i, i, i, i});
    put_u32(HEAP_BOTTOM, HEAP_AT);  // the bottom allocator's blocks from there up
  }

 public:
  struct Batch {
    u32 num;
    Qword header, tag, first_record;
    u32 last_word;
  };
  // Walks the cnt blocks written from `from` on.
  std::vector<Batch> batches(u32 from) {
    std::vector<Batch> out;
    const u32 end = field(VIF1, WIN_PTR);
    for (u32 at = from; at < end && out.size() < 16;) {
      const u32 qwc = get_u32(at) & 0xffff;
      if (qwc == 0) break;
      out.push_back({(get_u32(at + 32 + 12) >> 16) & 0xff, get_qword(at + 48), get_qword(at + 64),
                     get_qword(at + 80), get_u32(at + 16 * qwc)});
      at += 16 * (qwc + 1);
    }
    return out;
  }
};

TEST_F(Batches, DrawCutsRecordsIntoBatchesPerFormat) {
  struct Case {
    s32 format;
    u32 count;
    std::vector<u32> nums, loops;
    u32 tag_word1, regs;
  };
  const Case cases[] = {
      {0, 200, {254, 254, 98}, {84, 84, 32}, 0x30000000, 0x512},
      // The third register of format 0 stays in the template (NREG 2 ignores it).
      {1, 10, {22}, {10}, 0x20000000, 0x551},
      {2, 300, {204, 204, 198}, {101, 101, 98}, 0x30000000, 0x512},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.format);
    const u32 from = field(VIF1, WIN_PTR);
    put_u32(PARAM, PARAM_BITS);
    call(BEGIN);
    call(DRAW, 0u, u32(k.format), RECORDS, k.count);
    const std::vector<Batch> got = batches(from);
    ASSERT_EQ(got.size(), k.nums.size());
    const u32 in = k.format == 0 ? 3 : 2;
    u32 first = 0;
    for (size_t b = 0; b < got.size(); ++b) {
      EXPECT_EQ(got[b].num, k.nums[b]);
      EXPECT_EQ(got[b].header, (Qword{k.nums[b], u32(k.format), 0, PARAM_BITS}));
      EXPECT_EQ(got[b].tag, (Qword{0x8000 | k.loops[b], k.tag_word1, k.regs, 0}));
      EXPECT_EQ(got[b].first_record[0], first * in);
      EXPECT_EQ(got[b].last_word, 0x17000000u);  // MSCNT
      first += k.loops[b];
    }
  }
  // A format outside 0-2 changes only the format word.
  const Qword tag = get_qword(TEMPLATE);
  call(SET_FORMAT, 3u);
  EXPECT_EQ(get_u32(FORMAT), 3u);
  EXPECT_EQ(get_qword(TEMPLATE), tag);
  EXPECT_EQ(get_u32(0x399a28), 2u);
}

TEST_F(Batches, TemplateIsClearedOnlyOnTheFirstBegin) {
  put_qword(TEMPLATE, {0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff});
  call(BEGIN);
  EXPECT_EQ(get_qword(TEMPLATE), (Qword{0, 0, 0, 0}));
  EXPECT_EQ(get_u32(READY) & 0xff, 1u);
  put_u32(TEMPLATE + 12, 0x1234);
  call(BEGIN);
  EXPECT_EQ(get_u32(TEMPLATE + 12), 0x1234u);
  call(CLEAR_TAG);
  EXPECT_EQ(get_u32(TEMPLATE + 12), 0u);
}

TEST_F(Batches, MatrixAndVectorsReachVu1DataMemory) {
  for (u32 i = 0; i < 7; ++i) put_qword(MATRIX + 16 * i, {i, 10 + i, 20 + i, 30 + i});
  call(SET_MATRIX, MATRIX, 2.5f);
  call(SET_VECTORS, MATRIX + 64);
  EXPECT_EQ(get_u32(PARAM), 0x40200000u);
  EXPECT_EQ(qwords(RING, RING + 32),
            (std::vector<Qword>{{0x10000006, 0, 0, 0}, {0x11000000, 0x01000101, 0x20000000, 0}}));
  EXPECT_EQ(get_qword(RING + 32), (Qword{0x05000000, 0, 0, 0x6c044000}));
  end(VIF1);
  wait(VIF1);
  for (u32 i = 0; i < 7; ++i)
    EXPECT_EQ(vu_qword(1, i), (Qword{i, 10 + i, 20 + i, 30 + i})) << i;
}

TEST_F(Batches, PrebuiltBlocksAndTheirSubmission) {
  const u32 h0 = call(BUILD, 0u, 0u, 10u);
  const u32 info0 = get_u32(h0), block0 = get_u32(h0 + 4);
  EXPECT_EQ(qwords(info0, info0 + 16), (std::vector<Qword>{{1, 257, 35, 84}}));
  EXPECT_EQ(block0 % 128, 0u);
  EXPECT_EQ(get_qword(block0 + 16), (Qword{0, 0, 0, 0x6c20c000}));
  EXPECT_EQ(get_qword(block0 + 32), (Qword{32, 0, 0, 0}));
  EXPECT_EQ(get_u32(block0 + 16 * 34), 0x17000000u);

  struct Case {
    u32 count;
    Qword info;
    std::vector<u32> refs;
  };
  const Case cases[] = {{200, {2, 257, 410, 126}, {257, 153}},
                        {130, {2, 257, 270, 126}, {257, 13}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.count);
    const u32 h = call(BUILD, 0u, 1u, k.count);
    const u32 info = get_u32(h), block = get_u32(h + 4);
    EXPECT_EQ(get_qword(info), k.info);
    EXPECT_EQ(call(RECORD_ADDR, h, 130u, 1u), block + 16 * (4 + 257 + 4 * 2));
    EXPECT_EQ(call(RECORD_ADDR, h, 1u, 1u), block + 16 * (4 + 2));
    // Second batch header and the MSCNT that ends it.
    const u32 second = block + 16 * 257;
    EXPECT_EQ(get_u32(second + 16 * 2), (k.count - 126) * 2 + 2);
    EXPECT_EQ(get_u32(second + 16 * ((k.count - 126) * 2 + 4)), 0x17000000u);

    put_u32(PARAM, PARAM_BITS);
    const u32 from = field(VIF1, WIN_PTR);
    call(SUBMIT, h);
    const std::vector<Qword> tags = qwords(from, field(VIF1, WIN_PTR));
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0][0], 0x30000000u | k.refs[0]);
    EXPECT_EQ(tags[1][0], 0x30000000u | k.refs[1]);
    EXPECT_EQ(tags[1][1] & 0x0fffffff, (block + 16 * 257) & 0x0fffffff);
    EXPECT_EQ(get_u32(block + 44), PARAM_BITS);
    EXPECT_EQ(get_u32(second + 44), PARAM_BITS);
  }
}

// Blocks the heap has no room for make no batch: nothing is written from address 0 up and the
// submit of the batch that was not made sends nothing.
TEST_F(Batches, ABatchTheHeapCouldNotGiveIsNotMade) {
  for (u32 a = 0; a < 256; a += 4) put_u32(a, 0);
  put_u32(HEAP_FREE, 0);
  EXPECT_EQ(call(BUILD, 0u, 0u, 10u), 0u);
  for (u32 a = 0; a < 256; a += 4) EXPECT_EQ(get_u32(a), 0u) << a;
  const u32 from = field(VIF1, WIN_PTR);
  call(SUBMIT, 0u);
  EXPECT_EQ(field(VIF1, WIN_PTR), from);
}

}  // namespace vu1_vertex_batch_test
