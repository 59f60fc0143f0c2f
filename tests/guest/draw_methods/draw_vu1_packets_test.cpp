// The VU1 packet routines: program selection by draw key with its key and entry caches (and the
// start address of a program in either cache slot), the reset and begin packets, the camera and
// model matrix uploads, and the prebuilt blocks and channel texture packets.
#include "runtime/host/diag.h"
#include "tests/guest/draw_methods/draw_vu1_fixture.h"

namespace draw_methods_test {
namespace draw_vu1_packets_test {

using namespace guest;
using render_test::vif_mscal;
using Packets = DrawVu1Test;

constexpr u32 MSCAL_3C = 0x1400003c;

TEST_F(Packets, CallTableCachesKeyAndEntryInEitherSlot) {
  for (u32 slot : {0u, 1u}) {
    put_u32(VU1PROG_NEXT_SLOT, slot);
    put_u32(DRAW_VU1_CACHED_KEY, u32(-1));
    put_u32(VU1PROG_STATES + VU1PROG_STATE_BYTES * 32 + VP_RESIDENT_SLOT, u32(-1));
    const u32 base = 800 + 624 * slot;
    // key 14 selects program 32: uploaded into the slot, started at its entry 5
    auto t = appended([&] { draw_vu1_call_table(ctx, 14, DATA, 3, 4); });
    EXPECT_EQ(uploads(t), std::vector<u32>{base}) << slot;
    ASSERT_EQ(drawing(t).size(), 1u);
    Tag ref = drawing(t)[0];
    EXPECT_EQ(ref.w0, 0x30000003u);
    EXPECT_EQ(ref.addr, DATA);
    EXPECT_EQ(ref.vif0, vif_mscal(base + 5)) << slot;
    EXPECT_EQ(ref.vif1, MSCAL_3C);
    EXPECT_EQ(get_u32(DRAW_VU1_PROGRAM), 32u);
    // the same key and variant: only the data
    t = appended([&] { draw_vu1_call_table(ctx, 14, DATA, 3, 4); });
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].vif0, 0u);
    EXPECT_EQ(t[0].vif1, 0u);
    // an odd variant starts entry 10, variant 0 entry 0
    t = appended([&] { draw_vu1_call_table(ctx, 14, DATA, 3, 3); });
    EXPECT_EQ(t.at(0).vif0, vif_mscal(base + 10));
    t = appended([&] { draw_vu1_call_table(ctx, 14, DATA, 3, 0); });
    EXPECT_EQ(t.at(0).vif0, vif_mscal(base));
  }
}

TEST_F(Packets, KeyTableLengthsAndUnknownKeys) {
  struct Case {
    s32 key, program;
  } cases[] = {{0, 24}, {3, 25}, {19, 34}, {29, 46}, {40, 56}, {42, 60}, {47, 65}, {6, 0}, {-1, 0}};
  for (const Case& k : cases) {
    put_u32(DRAW_VU1_CACHED_KEY, 0x7777);
    draw_vu1_call_table(ctx, k.key, DATA, 1, 0);
    EXPECT_EQ(s32(get_u32(DRAW_VU1_PROGRAM)), k.program) << k.key;
  }
  // length 0: a call tag; only the low 16 bits of the length count
  auto t = drawing(appended([&] { draw_vu1_call_table(ctx, 47, DATA, 0, 0); }));
  EXPECT_EQ(t.at(0).w0 & 0xf0000000, 0x50000000u);
  EXPECT_EQ(t.at(0).addr, DATA);
  t = drawing(appended([&] { draw_vu1_call_table(ctx, 47, DATA, 0x10005, 0); }));
  EXPECT_EQ(t.at(0).w0, 0x30000005u);
}

// Data at guest address 0 (a caller's data word that names none) is sent neither by reference
// nor, without a length, by a call that would walk the bottom of guest memory as a chain: no tag
// is appended (a line each, the first 16 of a run). The key's program is selected as ever, and
// its entry, which was not started, is started by the next draw of the key.
TEST_F(Packets, CallTableSendsNothingForDataAtAddressZero) {
  host::diag_limits_reset();
  for (u32 qwc : {0u, 3u}) {
    SCOPED_TRACE(qwc);
    put_u32(DRAW_VU1_CACHED_KEY, u32(-1));
    testing::internal::CaptureStderr();
    const auto t = drawing(appended([&] { draw_vu1_call_table(ctx, 14, 0, qwc, 0); }));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[draw] VU1 call-table draw of key 14: its data is at address 0: left out\n");
    EXPECT_TRUE(t.empty());
    EXPECT_EQ(get_u32(DRAW_VU1_CACHED_KEY), 14u);
    EXPECT_EQ(get_u32(DRAW_VU1_PROGRAM), 32u);
    // The next draw of the key sends its data with the entry started.
    const auto d = drawing(appended([&] { draw_vu1_call_table(ctx, 14, DATA, 3, 0); }));
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].addr, DATA);
    EXPECT_EQ(d[0].vif1, MSCAL_3C);
    EXPECT_NE(d[0].vif0, 0u);
  }
}

TEST_F(Packets, ResetSendsRowSetupAndCameraAndForgetsTheKey) {
  put_u32(DRAW_VU1_BASE_PROGRAM, 48);
  put_words(DRAW_VU1_ROW_VALUES, {1, 2, 3, 4});
  draw_vu1_call_table(ctx, 32, DATA, 1, 0);  // program 48 for key 32
  put_u32(DRAW_VU1_CAMERA, CAMERA);
  auto t = drawing(appended([&] { draw_vu1_reset(ctx); }));
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].vif1, VIF_STROW);
  EXPECT_EQ(t[0].data, (std::vector<Qword>{{1, 2, 3, 4}}));
  EXPECT_EQ(t[1].w0, 0x3000000bu);
  EXPECT_EQ(t[1].addr, DRAW_VU1_SETUP_BLOCK);
  EXPECT_EQ(t[1].vif0, vif_mscal(0));
  EXPECT_EQ(t[1].vif1, vif_unpack4(6));
  EXPECT_EQ(t[2].qwc(), 14u);  // the camera again
  EXPECT_EQ(s32(get_u32(DRAW_VU1_CACHED_KEY)), -1);
  EXPECT_EQ(get_u32(DRAW_VU1_CACHED_ENTRY), 815u);
  // the key used before the reset starts its program again (variant 0 = entry 800 != 815)
  t = drawing(appended([&] { draw_vu1_call_table(ctx, 32, DATA, 1, 0); }));
  EXPECT_NE(t.at(0).vif0, 0u);
}

TEST_F(Packets, BeginRestoresPrimFieldsKeepingPre) {
  draw_vu1_blocks_init(ctx);
  const u32 tag7 = DRAW_VU1_SETUP_BLOCK + 112;
  put_u32(tag7 + 4, 0x1003ffff);   // PRIM all ones, PRE set
  put_u32(tag7 + 20, 0x3000bfff);  // tag 8: PRE clear
  put_u32(tag7 + 36, 0x30020000);
  put_u32(DRAW_VU1_CAMERA, 0);
  draw_vu1_begin(ctx);
  EXPECT_EQ(get_u32(tag7 + 4), 0x1002ffffu);
  EXPECT_EQ(get_u32(tag7 + 20), 0x30023fffu);
  EXPECT_EQ(get_u32(tag7 + 36), 0x30028000u);
  EXPECT_EQ(get_u32(DRAW_VU1_MODE), 2u);
  put_u32(DRAW_VU1_CAMERA, CAMERA);
  EXPECT_EQ(draw_vu1_current_camera(ctx), CAMERA);
  draw_vu1_end(ctx);
  EXPECT_EQ(get_u32(DRAW_VU1_MODE), 1u);
  EXPECT_EQ(get_u32(DRAW_VU1_CAMERA), 0u);
  put_u32(DRAW_VU1_CAMERA, CAMERA);
  EXPECT_EQ(draw_vu1_current_camera(ctx), 0u);  // mode 1
}

TEST_F(Packets, MatrixUploads) {
  const Mat4 l = {{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 1}}};
  put_mat4(MAT, l);
  auto t = appended([&] { draw_vu1_upload_matrix2(ctx, CAMERA, MAT); });
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].vif1, vif_unpack4(4));
  const Mat4 screen = sample_matrix(200), view = sample_matrix(100);
  auto product = [&](const Mat4& c, int r) {
    Vec4 out{};
    for (int k = 0; k < 4; ++k)
      for (int i = 0; i < 4; ++i) out[k] += l[r][i] * c[i][k];
    return Qword{f32_bits(out[0]), f32_bits(out[1]), f32_bits(out[2]), f32_bits(out[3])};
  };
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(t[0].data[r], product(screen, r)) << r;
    EXPECT_EQ(t[0].data[5 + r], product(view, r)) << r;
    EXPECT_EQ(t[0].data[9 + r], rows_qword(sample_matrix(300), r)) << r;
  }
  EXPECT_EQ(t[0].data[4], codes(vif_mscal(0x14), 0, 0, vif_unpack4(8)));
  EXPECT_EQ(t[0].data[13], codes(vif_mscal(0x2d), 0, 0, 0));
  // the plain upload and its twin send the camera's own rows
  for (auto fn : {draw_vu1_upload_matrix, draw_vu1_upload_matrix3}) {
    t = appended([&] { fn(ctx, CAMERA); });
    EXPECT_EQ(t.at(0).data[0], rows_qword(screen, 0));
    EXPECT_EQ(t.at(0).data[5], rows_qword(view, 0));
  }
  // model matrix: MSCAL 0x32; the prepared form copies the prepared qword (MSCAL 0x41)
  put_mat4(MAT2, sample_matrix(1));
  t = appended([&] { draw_vu1_upload_mat4(ctx, MAT2); });
  EXPECT_EQ(t.at(0).data.size(), 5u);
  EXPECT_EQ(t[0].data[3], rows_qword(sample_matrix(1), 3));
  EXPECT_EQ(t[0].data[4], codes(vif_mscal(0x32), 0, 0, 0));
  draw_vu1_blocks_init(ctx);
  t = appended([&] { draw_vu1_upload_mat4_prepared(ctx, MAT2); });
  EXPECT_EQ(t.at(0).data[4], codes(vif_mscal(0x41), 0, 0, 0));
  // the vector pair stores 1/s in A.w first
  put_vec4(VEC, {1, 2, 3, 9});
  put_vec4(VEC + 16, {5, 6, 7, 8});
  t = appended([&] { draw_vu1_upload_vec_pair(ctx, VEC, VEC + 16, 4.0f); });
  EXPECT_EQ(get_f32(VEC + 12), 0.25f);
  EXPECT_EQ(t.at(0).vif1, vif_unpack4(2));
  EXPECT_EQ(t[0].data[0][3], f32_bits(0.25f));
  EXPECT_EQ(t[0].data[2], codes(vif_mscal(0x19), 0, 0, 0));
  // the routine pairs: empty cnt tags carrying two MSCALs
  t = appended([&] { draw_vu1_set_programs(ctx); draw_vu1_set_programs2(ctx); });
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(codes(t[0].w0, t[0].addr, t[0].vif0, t[0].vif1),
            codes(0x10000000, 0, vif_mscal(0x1e), MSCAL_3C));
  EXPECT_EQ(t[1].vif0, vif_mscal(0x23));
}

TEST_F(Packets, InlineStartIsOneCodeQword) {
  put_u32(VU1PROG_NEXT_SLOT, 1);
  auto t = appended([&] { draw_vu1_call_table_inline(ctx, 26, 2); });
  // the cache's upload of program 35 into slot 1, then one qword of codes
  EXPECT_EQ(uploads(t), std::vector<u32>{1424});
  t = drawing(t);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].data, (std::vector<Qword>{codes(0, 0, vif_mscal(1424 + 5), MSCAL_3C)}));
  EXPECT_EQ(get_u32(DRAW_VU1_CACHED_ENTRY), 805u);
}

TEST_F(Packets, BlocksFromDisplayWidthAndBackBuffer) {
  struct Case {
    f32 width;
    u32 fbw;
  } cases[] = {{640.0f, 10}, {576.0f, 9}, {600.0f, 9}};
  put_u32(DRAW_BACK_SURFACE + 60, 0x1a4000);
  const u32 frame = DRAW_VU1_CHANNEL_PACKETS + 16;
  put_u64(frame, 0xc0c0fe00ull);                            // bits the build leaves
  put_u64(DRAW_VU1_CHANNEL_PACKETS + 48, 0xf00000fc00000000ull);  // TBW2 and bits 60-63 stay
  for (const Case& k : cases) {
    put_f32(DRAW_DISPLAY_WIDTH, k.width);
    draw_vu1_blocks_init(ctx);
    EXPECT_EQ(get_u64(frame), 0xffffff00c0c0fe00ull | 0xd2 | u64(k.fbw) << 16) << k.width;
  }
  EXPECT_EQ(get_u64(frame + 8), 0x4cu);
  EXPECT_EQ(get_u64(frame + 80) >> 32, 0xffff00ffull);
  EXPECT_EQ(get_u64(frame + 160) >> 32, 0xff00ffffull);
  EXPECT_EQ(get_u64(DRAW_VU1_CHANNEL_PACKETS), 0x1000000000008004ull);
  EXPECT_EQ(get_u64(DRAW_VU1_CHANNEL_PACKETS + 32), 0x4000000400000000ull);
  EXPECT_EQ(get_u64(DRAW_VU1_CHANNEL_PACKETS + 48), 0xf00000fc00000000ull);
  EXPECT_EQ(get_u64(DRAW_VU1_CHANNEL_PACKETS + 56), 0x34u);
  EXPECT_EQ(get_qword(DRAW_VU1_CODES_19), codes(vif_mscal(0x19), 0, 0, 0));
  EXPECT_EQ(get_vec4(DRAW_VU1_SETUP_BLOCK + 64), (Vec4{0, 0, -1, 1}));
  EXPECT_EQ(get_qword(DRAW_VU1_SETUP_BLOCK + 96), codes(vif_mscal(0x0a), 0, 0, 0x6c03c000));
  EXPECT_EQ(get_u64(DRAW_VU1_SETUP_BLOCK + 128), 0x3002400000008000ull);
  EXPECT_EQ(get_u64(DRAW_VU1_SETUP_BLOCK + 136), 0x412u);
  EXPECT_EQ(get_u32(DRAW_VU1_MODE), 1u);
}

TEST_F(Packets, SetupSendBothVariants) {
  draw_vu1_blocks_init(ctx);
  auto t = drawing(appended([&] { EXPECT_EQ(draw_vu1_send_setup(ctx, 0), 0u); }));
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(codes(t[0].w0, t[0].addr, t[0].vif0, t[0].vif1),
            codes(0x3000000b, DRAW_VU1_SETUP_BLOCK, 0x11000000, 0x6c06c000));
  EXPECT_EQ(get_u32(VU1PROG_STATES + VU1PROG_STATE_BYTES * 34 + VP_RESIDENT_SLOT), 0u);
  for (u32 variant : {1u, 7u}) {
    t = drawing(appended([&] { draw_vu1_send_setup(ctx, variant); }));
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].vif1, 0x6c014070u);
    EXPECT_EQ(t[0].data, (std::vector<Qword>{{0x8000, 0x20024000, 0x41, 0}}));
  }
}

TEST_F(Packets, ChannelTexturePatchesAndSendsThePackets) {
  constexpr u32 S1 = 0x5c0000, S2 = 0x5c0100, S3 = 0x5c0200;
  auto surface = [&](u32 s, u16 w, u16 h, u32 format, u32 vram, u32 palette, u8 bw) {
    put_u16(s + 8, w);
    put_u16(s + 10, h);
    put_u32(s + 12, format);
    put_u32(s + 60, vram);
    for (u32 i = 0; i < 6; ++i) put_u32(s + 64 + 4 * i, vram + 0x1000 * (i + 1));
    put_u32(s + 92, palette);
    for (u32 i = 0; i < 7; ++i) put_u8(s + 104 + i, u8(bw + i));
  };
  put_u8(DRAW_FORMAT_PSM + 5, 0x13);
  put_u8(DRAW_FORMAT_PSM + 6, 0x14);
  surface(S1, 200, 100, 5, 0x100000, 0x300000, 4);
  surface(S2, 2, 1, 6, 0x200000, 0x310000, 8);
  surface(S3, 1, 2, 6, 0x280000, 0x320000, 12);
  draw_vu1_blocks_init(ctx);
  auto tex0 = [&](u32 k) { return get_u64(DRAW_VU1_CHANNEL_PACKETS + 80 * k + 32); };
  // one Surface: its palettes 1 to 3 after the block
  auto t = appended([&] { draw_vu1_channel_texture(ctx, 0xfe, S1, 0, 0xdead); });
  for (u32 k = 0; k < 3; ++k) {
    const u64 v = tex0(k);
    EXPECT_EQ(v & 0x3fff, 0x1000u);
    EXPECT_EQ(v >> 14 & 0x3f, 4u);
    EXPECT_EQ(v >> 20 & 0x3f, 0x13u);
    EXPECT_EQ(v >> 26 & 0xf, 8u);  // 200 wide
    EXPECT_EQ(v >> 30 & 0xf, 7u);  // 100 high
    EXPECT_EQ(v >> 34 & 1, 1u);    // TCC of the template
    EXPECT_EQ(v >> 35 & 3, 2u);    // TFX = a0 & 3
    EXPECT_EQ(v >> 37 & 0x3fff, (0x300000u + 1024 * (k + 1)) >> 8);
    EXPECT_EQ(v >> 61, 2u);  // CLD
  }
  const u64 mip1 = get_u64(DRAW_VU1_CHANNEL_PACKETS + 48);
  EXPECT_EQ(mip1 & 0xfffff, (0x101000u >> 8) | 5u << 14);
  EXPECT_EQ(mip1 >> 40 & 0xfffff, (0x103000u >> 8) | 7u << 14);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].vif1, 0x6c0fc000u);
  EXPECT_EQ(t[0].data.size(), 16u);
  EXPECT_EQ(t[0].data[2][0], u32(tex0(0)));
  EXPECT_EQ(t[0].data[15], codes(vif_mscal(0x28), 0, 0, 0));
  // three Surfaces: each its own addresses and palette, the first one's format and sizes
  draw_vu1_channel_texture(ctx, 1, S1, S2, S3);
  EXPECT_EQ(tex0(1) & 0x3fff, 0x2000u);
  EXPECT_EQ(tex0(2) >> 14 & 0x3f, 12u);
  EXPECT_EQ(tex0(2) >> 20 & 0x3f, 0x13u);
  EXPECT_EQ(tex0(2) >> 26 & 0xff, 8u | 7u << 4);
  EXPECT_EQ(tex0(1) >> 37 & 0x3fff, 0x3100u);
  EXPECT_EQ(get_u64(DRAW_VU1_CHANNEL_PACKETS + 160 + 64) & 0x3fff, 0x284000u >> 8);
  // TW/TH of small sizes
  surface(S1, 1, 2, 5, 0, 0, 0);
  draw_vu1_channel_texture(ctx, 1, S1, 0, 0);
  EXPECT_EQ(tex0(0) >> 26 & 0xff, 0u | 1u << 4);
}

}  // namespace draw_vu1_packets_test
}  // namespace draw_methods_test
