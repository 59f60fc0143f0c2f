// VU1 microprogram cache and VU0 microprogram selection: residency, round-robin slots, group
// switches with shared blocks, the MPG transfers by reference (checked in the VIF1 chain and in
// VU1 micro memory after the run-time has run it), and the waited VIF0 uploads.
#include <cstring>
#include <string>

#include "guest/render/render.h"
#include "tests/guest/render/render_test_support.h"

namespace vu_programs_test {

using namespace render_test;

constexpr u32 INIT = 0x1d4880, RESET = 0x1d4a80, ACQUIRE = 0x1d4cd0, SLOT_OFFSET = 0x1d4eb0,
              UPLOAD = 0x1d4b60, SELECT = 0x1d47c0, RELEASE = 0x1d4870;
constexpr u32 DESC = 0x35d170, STATE = 0x3d3fa0, OWNER = 0x399208, NEXT = 0x399b48,
              GROUP = 0x399b4c;
constexpr u32 CODE = 0x100000, SHARED = 0x180000;
constexpr u32 RING = VIF1_RING | 0x20000000;

class Vu1Cache : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    init();
    begin(VIF1);
    put_u32(OWNER, 0xffffffff);
    put_u32(OWNER + 4, 0xffffffff);
  }

 public:
  // Program `id`: `bytes` of microcode whose words name the program and their position.
  void program(u32 id, u32 bytes, u32 group = 0, u32 shared_qwords = 0) {
    const u32 code = CODE + 0x2000 * id, d = DESC + 28 * id;
    for (u32 i = 0; i < bytes; i += 4) put_u32(code + i, id << 24 | i);
    put_u32(d + 4, code);
    put_u32(d + 8, code + bytes);
    put_u32(d + 12, group);
    const u32 shared = shared_qwords != 0 ? SHARED + 0x100 * id : 0;
    put_u32(d + 16, shared);
    put_u32(d + 20, shared + 16 * shared_qwords);
    for (u32 i = 0; i < shared_qwords; ++i) put_qword(shared + 16 * i, {0, 0, 0, 0});
  }
  s32 resident(u32 id) { return s32(get_u32(STATE + 20 * id + 16)); }
  // The VIF1 chain written so far, from the ring's start.
  std::vector<Qword> chain() { return qwords(RING, field(VIF1, WIN_PTR)); }
};

Qword mpg_ref(u32 qwc, u32 src, u32 pairs, u32 dest) {
  return {0x30000000u | qwc, src, 0, 0x4a000000u | pairs << 16 | dest};
}

TEST_F(Vu1Cache, InitFillsSizesAndEmptiesResidency) {
  program(3, 5008, 0, 4);
  put_u32(STATE + 20 * 3 + 16, 1);
  call(INIT);
  EXPECT_EQ(get_u32(STATE + 20 * 3), 5008u);
  EXPECT_EQ(get_u32(STATE + 20 * 3 + 4), 64u);
  for (u32 id = 0; id < 66; ++id) EXPECT_EQ(resident(id), -1) << id;
}

TEST_F(Vu1Cache, RoundRobinSlotsAndChunkedUploads) {
  program(3, 5008);
  program(5, 2048);
  program(7, 2032);
  call(INIT);
  put_u32(NEXT, 0);
  call(RESET);

  EXPECT_EQ(call(ACQUIRE, 3u), 0u);
  EXPECT_EQ(call(ACQUIRE, 5u), 624u);
  const size_t after_two = chain().size();
  EXPECT_EQ(call(ACQUIRE, 3u), 0u);  // resident: nothing queued
  EXPECT_EQ(chain().size(), after_two);
  EXPECT_EQ(call(ACQUIRE, 7u), 0u);  // takes slot 0 from program 3
  EXPECT_EQ(s32(call(SLOT_OFFSET, 3u)), -1);
  EXPECT_EQ(s32(call(SLOT_OFFSET, 5u)), 624);
  EXPECT_EQ(s32(call(SLOT_OFFSET, 7u)), 0);
  EXPECT_EQ(get_u32(OWNER), 7u);
  EXPECT_EQ(get_u32(OWNER + 4), 5u);

  const u32 c3 = CODE + 0x2000 * 3, c5 = CODE + 0x2000 * 5, c7 = CODE + 0x2000 * 7;
  EXPECT_EQ(chain(), (std::vector<Qword>{mpg_ref(127, c3, 254, 800),
                                         mpg_ref(127, c3 + 2032, 254, 1054),
                                         mpg_ref(59, c3 + 4064, 118, 1308),
                                         mpg_ref(127, c5, 254, 1424),
                                         mpg_ref(1, c5 + 2032, 2, 1678),
                                         mpg_ref(127, c7, 254, 800)}));

  // The run-time feeds the microcode to VU1 and marks its code changed.
  vu_code_dirty[1] = false;
  end(VIF1);
  wait(VIF1);
  EXPECT_TRUE(vu_code_dirty[1]);
  std::vector<u8> expected(624 * 8 * 2);
  std::memcpy(expected.data(), mem_host_ptr(c3), 5008);
  std::memcpy(expected.data(), mem_host_ptr(c7), 2032);
  std::memcpy(expected.data() + 624 * 8, mem_host_ptr(c5), 2048);
  EXPECT_EQ(std::memcmp(g_vu_code[1] + 800 * 8, expected.data(), 5008), 0);
  EXPECT_EQ(std::memcmp(g_vu_code[1] + 1424 * 8, expected.data() + 624 * 8, 2048), 0);

  // The next pass starts empty and uploads again.
  call(RESET);
  EXPECT_EQ(resident(5), -1);
  EXPECT_EQ(get_u32(OWNER), 0xffffffffu);
  EXPECT_EQ(get_u32(NEXT), 1u);
}

TEST_F(Vu1Cache, GroupSwitchSendsTheSharedBlockAndEmptiesBothSlots) {
  program(3, 16);
  program(10, 32, 2, 4);
  program(11, 16, 3, 0);
  program(12, 0);
  put_u32(DESC + 28 * 12 + 4, 0);  // no microcode
  call(INIT);
  put_u32(NEXT, 0);
  call(RESET);
  EXPECT_EQ(call(ACQUIRE, 3u), 0u);
  const size_t before = chain().size();
  // Next slot is 1: the new program goes there although both slots were emptied.
  EXPECT_EQ(call(ACQUIRE, 10u), 624u);
  EXPECT_EQ(resident(3), -1);
  EXPECT_EQ(get_u32(GROUP), 2u);
  const std::vector<Qword> c = chain();
  ASSERT_EQ(c.size(), before + 2);
  EXPECT_EQ(c[before], (Qword{0x30000000u | 4, SHARED + 0x100 * 10, 0, 0}));
  EXPECT_EQ(c[before + 1], mpg_ref(2, CODE + 0x2000 * 10, 4, 1424));
  // A group without a shared block keeps what is resident.
  EXPECT_EQ(call(ACQUIRE, 11u), 0u);
  EXPECT_EQ(resident(10), 1);
  EXPECT_EQ(get_u32(GROUP), 3u);
  // A program without microcode: no upload, result 0.
  const size_t n = chain().size();
  EXPECT_EQ(call(ACQUIRE, 12u), 0u);
  EXPECT_EQ(chain().size(), n);
  EXPECT_EQ(resident(12), -1);
}

TEST_F(Vu1Cache, UploadChunkBoundaries) {
  struct Case {
    u32 bytes;
    std::vector<Qword> tags;
  };
  const Case cases[] = {
      {2032, {mpg_ref(127, CODE, 254, 900)}},
      {2048, {mpg_ref(127, CODE, 254, 900), mpg_ref(1, CODE + 2032, 2, 1154)}},
      {0, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.bytes);
    const size_t before = chain().size();
    call(UPLOAD, 900u, CODE, k.bytes);
    const std::vector<Qword> c = chain();
    EXPECT_EQ(std::vector<Qword>(c.begin() + long(before), c.end()), k.tags);
  }
}

// VU0: one waited VIF0 transfer per change of program.
class Vu0Select : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    init();
    for (u32 i = 0; i < 7; ++i) {
      const u32 packet = 0x120000 + 0x100 * i;
      put_qword(packet, {0, 0, vif_stcycl(1, 1), vif_unpack_v4_32(1, 0)});
      put_qword(packet + 16, {0x1000 + i, 0x2000 + i, 0x3000 + i, 0x4000 + i});
      put_u32(0x35d100 + 16 * i + 4, packet);
      put_u16(0x35d100 + 16 * i + 8, 2);
    }
    put_u32(0x399200, 0xffffffff);
  }
  u32 loaded() { return vu_data_word(0, 0, 0) - 0x1000; }
  void mark() { std::memset(g_vu_data[0], 0xee, 16); }
};

TEST_F(Vu0Select, UploadsOnlyOnAChange) {
  call(SELECT, 0x5000u, 2u);
  EXPECT_EQ(loaded(), 2u);
  mark();
  call(SELECT, 0x5000u, 2u);  // the same program: no transfer
  EXPECT_EQ(vu_data_word(0, 0, 0), 0xeeeeeeeeu);
  call(SELECT, 0x5000u, 3u);
  EXPECT_EQ(loaded(), 3u);
  call(SELECT, 0x5000u, 2u);
  EXPECT_EQ(loaded(), 2u);
  EXPECT_EQ(get_u32(0x399200), 2u);
  call(RELEASE, 0x5000u);
  EXPECT_EQ(get_u32(0x399200), 2u);
  // A program without an upload image sends nothing (one line), and VU0 holds no program the
  // selection knows: program 2 asked next is sent again, over whatever ran meanwhile.
  put_u32(0x35d100 + 16 * 5 + 4, 0);
  mark();
  testing::internal::CaptureStderr();
  call(SELECT, 0x5000u, 5u);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(vu_data_word(0, 0, 0), 0xeeeeeeeeu);
  EXPECT_EQ(get_u32(0x399200), 0xffffffffu);
  EXPECT_NE(err.find("[vu0] program 5 has no upload image: none sent"), std::string::npos) << err;
  call(SELECT, 0x5000u, 2u);
  EXPECT_EQ(loaded(), 2u);
  EXPECT_EQ(get_u32(0x399200), 2u);
}

}  // namespace vu_programs_test
