// The particle pass's VU1 feed: the camera upload, the GIF tag template and the batch packets,
// written into the real VIF1 packet context; and the shared-vector accessors.
#include "guest/render/render.h"
#include "tests/guest/particles/particles_fixture.h"

namespace pt_test {
namespace particle_vu1_test {

using namespace guest;
using render_test::Qword;

constexpr u32 GET_VEC_XY_DIR = 0x1f3bd0, GET_VEC_Z_FACTOR = 0x1f3c10, GET_VEC = 0x1f3c70,
              VU1_SETUP = 0x1f3c80, PASS_BEGIN = 0x1f40b0, BATCH_OPEN = 0x1f41c0,
              BATCH_CLOSE = 0x1f4210, PASS_END = 0x1f4390, BATCH_CAPACITY = 0x1f43a0;
constexpr u32 OUT = 0x700000, VIEW = 0x700100, UPLOAD = 0x700200, VIEWPORT = 0x700300;

class ParticleVu1 : public ParticlesTest {
 public:
  // Where the next block's DMA tag goes; its data follow.
  u32 write_ptr() { return field(render_test::VIF1, render_test::WRITE_PTR); }
  // The CNT tag the context closed a block with: its quadword count.
  u32 block_qwc(u32 data) { return get_u32(data - 16) & 0xffff; }
};

TEST_F(ParticleVu1, SharedVectorAccessors) {
  put_vec4(PARTICLE_VEC_A, {3, 4, 12, 1});
  put_f32(PARTICLE_VEC_SCALE, 2);
  put_vec4(PARTICLE_VEC_B, {5, 6, 7, 8});
  call<void>(GET_VEC_XY_DIR, OUT);
  EXPECT_EQ(get_vec4(OUT), (test::Vec4{0.6f, 0.8f, 0, 1}));
  EXPECT_EQ(call<f32>(GET_VEC_Z_FACTOR), -22.0f);
  call<void>(GET_VEC, OUT);
  EXPECT_EQ(get_vec4(OUT), (test::Vec4{5, 6, 7, 8}));
  put_vec4(PARTICLE_VEC_A, {0, 0, 1, 2});  // no direction: zero, w kept
  call<void>(GET_VEC_XY_DIR, OUT);
  EXPECT_EQ(get_vec4(OUT), (test::Vec4{0, 0, 0, 2}));
  EXPECT_EQ(call(BATCH_CAPACITY), 5u);
}

TEST_F(ParticleVu1, TheCameraUploadCarriesMatrixRotationAndBounds) {
  test::Mat4 view = IDENTITY;
  view[0] = {0, 1, 0, 0};
  view[1] = {-1, 0, 0, 0};
  view[3] = {5, 6, 7, 1};
  put_mat4(VIEW, view);
  test::Mat4 upload;
  for (int i = 0; i < 16; ++i) upload[i / 4][i % 4] = f32(i + 1);
  put_mat4(UPLOAD, upload);
  for (auto [at, v] : {std::pair{0u, 639}, {2, 447}, {8, 0}, {10, 0}, {12, 1728}, {14, 1824}})
    put_u16(VIEWPORT + at, u16(v));
  const u32 q = write_ptr() + 16;
  call<void>(VU1_SETUP, VIEW, UPLOAD, VIEWPORT, 0.75f);
  EXPECT_EQ(block_qwc(q), 10u);
  EXPECT_EQ(get_qword(q), (Qword{0x11000000, 0x01000101, 0x20000000, 0}));
  EXPECT_EQ(get_qword(q + 16), (Qword{0x05000000, 0, 0, 0x6c074000}));
  EXPECT_EQ(get_mat4(q + 32), upload);
  // The rotation is the transpose of the view's: r0 = (0, -1, 0), r1 = (1, 0, 0).
  const test::Vec4 u = get_vec4(q + 96), minus_u = get_vec4(q + 112);
  expect_xyz(u, 1, 1, 0);
  expect_xyz(minus_u, -1, -1, 0);
  EXPECT_EQ(get_qword(q + 128), (Qword{1728, 2368, 1824, 2272}));
  EXPECT_EQ(get_qword(q + 144), (Qword{0, 0x60014007, f32_bits(0.75f), 0x14000000}));
}

TEST_F(ParticleVu1, TheTagTemplateIsFilledOnceKeepingTheGameBits) {
  put_words(PARTICLE_GIF_TAG, {0x12345678, 0xffffffff, 0xffffffff, 0xffffffff});
  call<void>(PASS_BEGIN);
  EXPECT_EQ(get_qword(PARTICLE_GIF_TAG), (Qword{0x1234d678, 0x53ffbfff, 0xfff42421, 0xffffffff}));
  EXPECT_EQ(get_u32(PARTICLE_BATCH_STATE), PARTICLE_STATE_PASS);
  put_u32(PARTICLE_GIF_TAG + 4, 0);
  call<void>(PASS_BEGIN);
  EXPECT_EQ(get_u32(PARTICLE_GIF_TAG + 4), 0u);
  call<void>(PASS_END);
  EXPECT_EQ(get_u32(PARTICLE_GIF_TAG + 4), 0u);
  EXPECT_EQ(get_u32(PARTICLE_BATCH_STATE), PARTICLE_STATE_IDLE);
}

TEST_F(ParticleVu1, BatchesCarryTheirCount) {
  call<void>(PASS_BEGIN);
  for (u32 n : {5u, 1u}) {
    SCOPED_TRACE(n);
    const u32 p = call(BATCH_OPEN);
    EXPECT_EQ(get_u32(PARTICLE_BATCH_STATE), PARTICLE_STATE_BATCH);
    const u32 start = p - 32, end = p + 48 * n;
    EXPECT_EQ(get_u32(PARTICLE_BATCH_START), start);
    EXPECT_EQ(get_u32(PARTICLE_BATCH_TAG_PTR), start + 16);
    call<void>(BATCH_CLOSE, n, end);
    EXPECT_EQ(get_qword(start), (Qword{0, 0, 0, 0x6c00c000 | (3 * n + 1) << 16}));
    EXPECT_EQ(get_u32(start + 16), 0x8000 | n);
    EXPECT_EQ(get_u32(start + 20) >> 28, 5u);
    EXPECT_EQ(get_qword(end), (Qword{0x17000000, 0, 0, 0}));
    EXPECT_EQ(get_u32(PARTICLE_BATCH_CURSOR), end + 16);
    EXPECT_EQ(block_qwc(start), 3 * n + 3);
    EXPECT_EQ(get_u32(PARTICLE_BATCH_STATE), PARTICLE_STATE_PASS);
  }
  // An empty batch gives its header back: the block closes where it began, holding nothing.
  const u32 p = call(BATCH_OPEN);
  put_u32(p - 32, 0xdead);
  call<void>(BATCH_CLOSE, 0u, 0u);
  EXPECT_EQ(get_u32(PARTICLE_BATCH_CURSOR), p - 32);
  EXPECT_EQ(get_u32(p - 32), 0xdeadu);
  EXPECT_EQ(block_qwc(p - 32), 0u);
}

}  // namespace particle_vu1_test
}  // namespace pt_test
