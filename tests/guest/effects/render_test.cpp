// Effect drawing: the draw collection into the render blocks (camera slots, lists, texture
// pages, model particles), the texture page uploads, the off-screen capture and composite, and
// the render passes with their entries, on the real camera copy, viewport and scissor.
#include <algorithm>
#include <functional>

#include "guest/draw_methods/draw_items.h"
#include "runtime/host/diag.h"
#include "guest/model_draw/model_draw.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/render/render.h"
#include "tests/guest/effects/effects_fixture.h"
#include "tests/guest/math/sincos_table.h"
#include "tests/support/low_memory.h"

namespace fx_test {
namespace render_test_cases {

using namespace guest;

constexpr u32 DRAW = 0x207490, FIND_OR_ADD = 0x204b90, UPLOAD = 0x204690, UPLOAD2 = 0x204910,
              CAPTURE = 0x1ff680, COMPOSITE = 0x1ffc80, SLOT_LIST = 0x204c20,
              PASSES = 0x1fefd0, PASS_ENTRY = 0x2002f0;
constexpr u32 DATA = 0x540000, ATLAS = 0x540100, SURFACE_A = 0x540400, SURFACE_B = 0x540480,
              CAMERA_A = 0x560000, CAMERA_B = 0x561000, OFFSCREEN = 0x570000;

class EffectDraw : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    call<void>(0x1fe870);  // frame reset
    put_u32(PS_EFFECT_DATA, DATA);
    put_u32(DATA + ED_ATLAS, ATLAS);
    put_words(ATLAS, {0, SURFACE_A, 0, 40});
    surface(SURFACE_A, 256, 256);
    test::plant_sincos_table();
  }

  void surface(u32 s, u16 w, u16 h) {
    put_u16(s + 8, w);
    put_u16(s + 10, h);
  }
  // Frame table entry i names slot `slot`, whose rectangle is (u0, v0) - (u1, v1).
  void frame(u32 i, u32 slot, f32 u0, f32 v0, f32 u1, f32 v1) {
    put_u8(PARAMS + EP_FRAME_COUNT, u8(i + 1));
    put_u32(PARAMS + EP_FRAMES + 4 * i, slot);
    const u32 at = ATLAS + FTA_SLOTS + 16 * slot;
    put_f32(at, u0);
    put_f32(at + 4, v0);
    put_f32(at + 8, u1);
    put_f32(at + 12, v1);
  }
  void pass_kind(u32 e, u32 kind) {
    put_u16(e + EM_STATUS, u16((flags(e) & ~EMF_PASS_MASK) | kind << EMF_PASS_SHIFT));
  }
  u32 block(u32 k) { return fx_render_block(k); }
  u32 list(u32 k, u32 slot) { return block(k) + FRB_LISTS + FRB_LIST_BYTES * slot; }
};

TEST_F(EffectDraw, CamerasTakeSlotsOnceAndEmittersJoinTheirLists) {
  const u32 a = bound(0), b = bound(3);
  frame(0, 1, 0.0f, 0.0f, 0.1f, 0.1f);
  call<void>(DRAW, INSTANCE, CAMERA_A, 0u);
  call<void>(DRAW, INSTANCE, CAMERA_A, 0u);  // a second object drawn by the same camera
  EXPECT_EQ(get_u32(block(0)), 1u);
  EXPECT_EQ(get_u32(block(0) + FRB_KEYS), CAMERA_A);
  EXPECT_EQ(get_u32(list(0, 0)), 4u);
  EXPECT_EQ(get_u32(list(0, 0) + 4), a);
  EXPECT_EQ(get_u32(list(0, 0) + 8), b);
  EXPECT_EQ(get_u32(list(0, 0) + 12), a);
  for (u32 i = 1; i < 8; ++i) EXPECT_EQ(call(FIND_OR_ADD, block(2), CAMERA_B + i), list(2, i - 1));
  EXPECT_EQ(call(FIND_OR_ADD, block(2), CAMERA_A), list(2, 7));
  EXPECT_EQ(call(FIND_OR_ADD, block(2), CAMERA_B), 0u);  // a ninth camera
  EXPECT_EQ(call(FIND_OR_ADD, block(2), CAMERA_B + 3), list(2, 2));
  EXPECT_EQ(call(SLOT_LIST, block(2), 7), list(2, 7));
  EXPECT_EQ(call(SLOT_LIST, block(2), 8), 0u);
  EXPECT_EQ(call(SLOT_LIST, block(2), -1), 0u);
  // A full list takes no more emitters.
  put_u32(list(0, 0), FRB_LIST_CAPACITY);
  call<void>(0x1fe8d0, a, CAMERA_A, 0u);
  EXPECT_EQ(get_u32(list(0, 0)), FRB_LIST_CAPACITY);
}

TEST_F(EffectDraw, FramesFlagTheTexturePagesOfTheirCorners) {
  const u32 e = bound(0);
  frame(0, 2, 0.25f, 0.5f, 0.5f, 0.75f);
  call<void>(0x205bd0, e, CAMERA_A, 0u);
  u32 flagged = 0;
  for (u32 i = 0; i < FRB_PAGES_A; ++i) flagged += get_u8(block(0) + FRB_PAGE_FLAGS_A + i);
  EXPECT_EQ(flagged, 2u);
  EXPECT_EQ(get_u8(block(0) + FRB_PAGE_FLAGS_A + 17), 1u);
  EXPECT_EQ(get_u8(block(0) + FRB_PAGE_FLAGS_A + 26), 1u);
  EXPECT_EQ(get_u32(block(0) + FRB_PAGE_COUNT_A), 2u);
  call<void>(0x1fe8d0, e, CAMERA_A, 0u);
  EXPECT_EQ(get_u32(block(0) + FRB_PAGE_COUNT_A), 2u);
  // Corners past the flag array flag nothing.
  frame(0, 3, 1.0f, 2.0f, 0.0f, 4.0f);
  call<void>(0x1fe8d0, e, CAMERA_A, 0u);
  EXPECT_EQ(get_u32(block(0) + FRB_PAGE_COUNT_A), 2u);
}

TEST_F(EffectDraw, PassKindOneMarksTheSecondSurfaceWhenPaged) {
  const u32 e = bound(0);
  pass_kind(e, 1);
  frame(0, 0, 0.0f, 0.0f, 0.0f, 0.0f);
  struct Case {
    u32 second, paged;
    u32 count_a, count_b;
  };
  const Case cases[] = {{0, 0, 1, 0}, {SURFACE_B, 0, 0, 0}, {SURFACE_B, 1, 0, 1}};
  surface(SURFACE_B, 128, 128);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.second + k.paged);
    call<void>(0x1fe870);
    put_u32(ATLAS + FTA_SURFACE_B, k.second);
    put_u32(SURFACE_B + SURFACE_PAGED, k.paged);
    put_u32(PS_SLOT_INDEX_OFFSET, 99);
    call<void>(0x1fe8d0, e, CAMERA_A, 0u);
    EXPECT_EQ(get_u32(list(1, 0)), 1u);
    EXPECT_EQ(get_u32(block(1) + FRB_PAGE_COUNT_A), k.count_a);
    EXPECT_EQ(get_u32(block(1) + FRB_PAGE_COUNT_B), k.count_b);
    if (k.count_a + k.count_b) {
      EXPECT_EQ(get_u32(PS_SLOT_INDEX_OFFSET), k.count_b ? 40u : 0u);
    }
  }
}

TEST_F(EffectDraw, ModelParticlesAreSubmittedWithTheirMatrices) {
  const u32 e = bound(0);
  put_u8(PARAMS + EP_FREE_KIND, PK_MODEL);
  put_u32(DATA + ED_RESOURCE_COUNT, 2);
  put_words(DRAW_RESOURCE_TABLE, {11, 0x590000, 12, 0x591000});
  const u32 p = MODEL_PARTICLES;
  put_u32(e + EM_HEAD, p);
  put_u32(p + PT_NEXT, 0);
  put_u32(p + PT_B_WORD, 12);
  put_vec4(p + PT_POSITION, {1, 2, 3, 0});
  put_f32(p + PT_SIZE, 2.0f);
  put_vec4(e + EM_POSITION, {10, 20, 30, 0});
  struct Case {
    u8 options;
    test::Vec4 row3;
  };
  const Case cases[] = {{0, {1, 2, 3, 1}}, {EPF_LOCAL | EPF_POSITION_RAW, {11, 22, 33, 1}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.options));
    put_u8(PARAMS + EP_FLAGS, k.options);
    call<void>(0x1fe8d0, e, CAMERA_A, 0u);
    EXPECT_EQ(get_vec4(p + PT_B_MATRIX + 48), k.row3);
    EXPECT_NEAR(get_f32(p + PT_B_MATRIX), 2.0f, 1e-4);  // scaled, not turned
    EXPECT_EQ(get_u32(p + MODEL_PARTICLE_ITEM + 100), 0x591000u);
    EXPECT_EQ(get_u32(list(0, 0)), 0u);  // not listed
  }
  put_u32(p + PT_B_WORD, 13);  // not in the table: nothing submitted
  put_u32(p + MODEL_PARTICLE_ITEM + 100, 0);
  call<void>(0x1fe8d0, e, CAMERA_A, 0u);
  EXPECT_EQ(get_u32(p + MODEL_PARTICLE_ITEM + 100), 0u);
  // A main-pool record on the list (its emitter's kind is not its spawner's pool) has no draw
  // item nor matrix: the records behind it lie there. It is left out, head or not.
  const u32 q = particle(0), behind = q + PT_B_MATRIX + 48;
  put_u32(p + PT_B_WORD, 12);
  for (bool at_head : {true, false}) {
    SCOPED_TRACE(at_head);
    put_u32(q + PT_B_WORD, 12);
    put_u32(behind, 0x5a5a5a5a);
    put_u32(q + MODEL_PARTICLE_ITEM + 100, 0);
    put_u32(p + MODEL_PARTICLE_ITEM + 100, 0);
    put_u32(e + EM_HEAD, at_head ? q : p);
    put_u32(at_head ? q + PT_NEXT : p + PT_NEXT, at_head ? 0 : q);
    put_u32(q + PT_NEXT, 0);
    call<void>(0x1fe8d0, e, CAMERA_A, 0u);
    EXPECT_EQ(get_u32(behind), 0x5a5a5a5au);
    EXPECT_EQ(get_u32(q + MODEL_PARTICLE_ITEM + 100), 0u);
    EXPECT_EQ(get_u32(p + MODEL_PARTICLE_ITEM + 100), at_head ? 0u : 0x591000u);
  }
}

TEST_F(EffectDraw, FlaggedPagesAreUploadedInPageOrder) {
  constexpr u32 IMAGE = 0x5a0000;
  put_u32(SURFACE_A + SURFACE_IMAGE, IMAGE);
  put_u32(SURFACE_A + SURFACE_VRAM, 0x100000);
  put_words(UPLOAD_TEMPLATE, {0x11000000, 0, 0, 0x50000003});
  watch_raw_packet();
  for (u32 count : {2u, 3u}) {
    SCOPED_TRACE(count);
    put_u8(block(0) + FRB_PAGE_FLAGS_A + 26, 1);
    put_u8(block(0) + FRB_PAGE_FLAGS_A + 17, 1);
    put_u32(block(0) + FRB_PAGE_COUNT_A, count);
    call<void>(UPLOAD, block(0), SURFACE_A);
    const u32 at = reserved;
    EXPECT_EQ(committed - at, 2 * 160u);  // two transfers, whatever the counter says
    const u32 base = 0x100000 >> 8;
    for (auto [t, page] : {std::pair<u32, u32>{0, 17}, {1, 26}}) {
      const u32 q = at + 160 * t;
      EXPECT_EQ(get_u32(q), 0x10000008u);
      EXPECT_EQ(get_u32(q + 16), 0x11000000u);  // template copied
      EXPECT_EQ(get_u32(q + 48), 0x00010000u);
      EXPECT_EQ(get_u32(q + 52), (base + 32 * page) | 0x10000u);
      EXPECT_EQ(get_u32(q + 144), 0x30000200u);
      EXPECT_EQ(get_u32(q + 148), IMAGE + 8192 * page);
      EXPECT_EQ(get_u32(q + 156), 0x50000200u);
    }
  }
  // The second texture: its own flags and counter, none past its eight pages.
  surface(SURFACE_B, 128, 256);
  put_u32(SURFACE_B + SURFACE_IMAGE, IMAGE);
  put_u8(block(1) + FRB_PAGE_FLAGS_B + 7, 1);
  put_u8(block(1) + FRB_PAGE_FLAGS_B + 8, 1);  // the first flag of the counters: ignored
  put_u32(block(1) + FRB_PAGE_COUNT_B, 2);
  call<void>(UPLOAD2, block(1), SURFACE_B);
  EXPECT_EQ(committed - reserved, 160u);
}

// A surface whose texels do not lie behind it in its bytes (no levels laid out: its level data
// the file's 0, or before its header) sends none of its pages: nothing is read at address 0.
TEST_F(EffectDraw, APageOutsideItsSurfacesBytesIsNotSent) {
  put_words(UPLOAD_TEMPLATE, {0x11000000, 0, 0, 0x50000003});
  watch_raw_packet();
  for (u32 image : {0u, SURFACE_A - 0x1000}) {
    SCOPED_TRACE(image);
    put_u32(SURFACE_A + SURFACE_IMAGE, image);
    put_u8(block(0) + FRB_PAGE_FLAGS_A + 0, 1);
    put_u8(block(0) + FRB_PAGE_FLAGS_A + 5, 1);
    put_u32(block(0) + FRB_PAGE_COUNT_A, 2);
    call<void>(UPLOAD, block(0), SURFACE_A);
    EXPECT_EQ(committed, reserved) << "no transfer";
  }
}

// A page counter past its flag array (no collection raises it so far) reserves room for no more
// transfers than the array holds.
TEST_F(EffectDraw, APageCounterPastItsFlagsReservesNoMore) {
  std::vector<u32> asked;
  on_call(render_test::RESERVE, [&](GuestContext& c) {
    asked.push_back(reg_u32(c, R_A1));
    reg_set_u32(c, R_V0, dmapkt_reserve(c, reg_u32(c, R_A0), reg_u32(c, R_A1)));
  });
  put_u8(block(0) + FRB_PAGE_FLAGS_A + 3, 1);
  for (u32 count : {65u, 0x7fffffffu, 0xfffffff0u}) {
    put_u32(block(0) + FRB_PAGE_COUNT_A, count);
    call<void>(UPLOAD, block(0), SURFACE_A);
  }
  EXPECT_EQ(asked, (std::vector<u32>{640, 640, 640}));
}

TEST_F(EffectDraw, CaptureDrawsStripsAndCompositeOneSprite) {
  rstate_init(ctx);
  surface(DISP_BACK, 640, 448);
  surface(OFFSCREEN, 320, 224);
  struct Case {
    u32 vp_w, vp_h;
    u32 strips, strip3_x0, strip3_x1, v0, v1;
  };
  const Case cases[] = {{640, 448, 10, 1536, 2048, 0, 7168}, {640, 416, 10, 1536, 2048, 256, 6912}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.vp_h);
    rstate_set_viewport(ctx, s32(k.vp_w), s32(k.vp_h), 2);
    call<void>(CAPTURE, OFFSCREEN);
    const u32 vif = get_u32(DIRECT_PKT_VIF), tag = get_u32(DIRECT_PKT_TAG);
    const u32 n = 5 + 4 * k.strips;
    EXPECT_EQ(get_u32(vif + 12), 0x50000000u | (n + 1));
    EXPECT_EQ(get_u32(tag) & 0xffff, 0x8000u | n);
    const u32 strip3 = tag + 16 + 16 * (5 + 4 * 3);
    EXPECT_EQ(get_u32(strip3), (192u * 16) | (k.v0 << 16));
    EXPECT_EQ(get_u32(strip3 + 16) & 0xffff, k.strip3_x0);
    EXPECT_EQ(get_u32(strip3 + 32) >> 16, k.v1);
    EXPECT_EQ(get_u32(strip3 + 48) & 0xffff, k.strip3_x1);
    EXPECT_EQ(get_u32(strip3 + 48) >> 16, 224u * 16);
  }
  // 600 wide: margin 20, the last strip from texel 596 reaches pixel 341.33, past 320.
  rstate_set_viewport(ctx, 600, 448, 2);
  call<void>(CAPTURE, OFFSCREEN);
  const u32 last = get_u32(DIRECT_PKT_TAG) + 16 + 16 * (5 + 4 * 9);
  EXPECT_EQ(get_u32(last) & 0xffff, 596u * 16);
  EXPECT_EQ(get_u32(last + 16) & 0xffff, 4915u);
  EXPECT_EQ(get_u32(last + 48) & 0xffff, 5461u);

  rstate_set_viewport(ctx, 640, 448, 2);
  call<void>(COMPOSITE, OFFSCREEN);
  const u32 tag = get_u32(DIRECT_PKT_TAG);
  EXPECT_EQ(get_u32(tag) & 0xffff, 0x8007u);
  EXPECT_EQ(get_u32(tag + 16 + 16 * 5), 5128u | 3592u << 16);
  EXPECT_EQ(get_u32(tag + 16 + 16 * 6), 10240u | 7168u << 16);
  const u64 tex0 = get_u64(tag + 16 + 16);
  EXPECT_EQ((tex0 >> 26) & 0xf, 9u);  // TW of 320
  EXPECT_EQ((tex0 >> 30) & 0xf, 8u);  // TH of 224
  EXPECT_EQ(tex0 >> 32 & 0xc, 0xcu);  // TCC and decal
}

class EffectPasses : public EffectDraw {
 protected:
  void SetUp() override {
    EffectDraw::SetUp();
    rstate_init(ctx);
    rstate_set_viewport(ctx, 640, 448, 2);
    put_u32(CAMERA_A + 24, 1);
    put_u32(CAMERA_B + 24, 0);
  }
  // Emitter slot i listed in block k under camera `cam`, with particle kind byte and path bit.
  u32 listed(u32 k, u32 cam, u32 i, u8 kind_byte, u8 path = 0) {
    const u32 e = emitter(i), params = PARAMS + 0x100 * (i + 1);
    put_u32(e + EM_PARAMS, params);
    put_u8(params + EP_FREE_KIND, kind_byte);
    put_u8(params + EP_SPRITE_PATH, path);
    pass_kind(e, k);
    const u32 l = call(FIND_OR_ADD, block(k), cam);
    put_u32(l + 4 + 4 * get_u32(l), e);
    put_u32(l, get_u32(l) + 1);
    return e;
  }
};

TEST_F(EffectPasses, SlotsOfTheLayerDrawByRendererThenListOrder) {
  const u32 trail = listed(0, CAMERA_A, 0, PK_CHAIN);
  const u32 sprite = listed(0, CAMERA_A, 1, 0);
  const u32 quad = listed(0, CAMERA_A, 2, 4);
  const u32 blend_quad = listed(0, CAMERA_A, 3, 0x20, 1);
  const u32 blend_sprite = listed(0, CAMERA_A, 4, 0x20, 0);
  const u32 other_kind = listed(0, CAMERA_A, 5, 4);
  pass_kind(other_kind, 2);  // changed after collection
  listed(0, CAMERA_B, 6, 4);  // another layer
  // The two quad emitters each hold one particle of size 0: the renderers send their corners.
  for (u32 e : {quad, blend_quad, other_kind}) {
    put_u32(e + EM_HEAD, particle(0));
    put_u16(e + EM_LIVE, 1);
    put_u32(e + EM_SPAWNER, REC_A);
  }
  put_u32(particle(0) + PT_NEXT, 0);
  put_f32(particle(0) + PT_SIZE, 0.0f);
  put_f32(REC_A + BR_QUAD_EXTENT_X, 5.0f);
  // The plain sprite emitter's one particle goes into billboard list 0.
  put_u32(sprite + EM_HEAD, particle(1));
  put_u16(sprite + EM_LIVE, 1);
  put_u32(particle(1) + PT_NEXT, 0);
  put_f32(particle(1) + PT_SIZE, 4.0f);
  put_u32(PS_BILLBOARD_LIST0, 0x620000);
  put_u32(PS_BILLBOARD_SORT, 0x621000);
  put_u32(PS_PARTICLE_COUNT, 4);
  // The sprite emitter with a blend mode draws its one particle directly.
  put_u32(blend_sprite + EM_HEAD, particle(2));
  put_u16(blend_sprite + EM_LIVE, 1);
  put_u32(particle(2) + PT_NEXT, 0);
  put_f32(particle(2) + PT_SIZE, 9.0f);
  // The trail emitter's particle drags one node.
  put_u32(trail + EM_HEAD, particle(3));
  put_u16(trail + EM_LIVE, 1);
  put_u32(particle(3) + PT_NEXT, 0);
  put_u32(particle(3) + PT_CHAIN_FIRST, particle(4));
  put_u32(particle(3) + PT_CHAIN_COUNT, 1);
  put_u32(particle(4) + PN_NEXT, 0);
  put_f32(CAMERA_A + 1060, 0.5f);  // y of the camera matrix's row 0
  put_f32(CAMERA_A, 2.0f);         // near distance
  const Scissor rect{10, 20, 300, 200, 1700, 1800};
  plant_viewport(CAMERA_A, rect);
  put_u32(PS_CURRENT_PASS_KIND, 0);
  watch_closed_blocks();
  call<void>(PASSES, 1, block(0));
  // The private copy's viewport put into effect, not sent.
  EXPECT_EQ(scissor_packet(), rect);
  EXPECT_EQ(get_u8(SCISSOR_USED), 1);
  // The oriented quads (half extent 2.5) before the billboards of the blend-mode emitter.
  std::vector<f32> corner0_x;  // of each prologue, in the order sent
  for (const Block& b : closed)
    if (b.end == b.start + 96 && get_u32(b.start) == 0x11000000 &&
        get_u32(b.start + 28) == 0x6c044000)
      corner0_x.push_back(get_f32(b.start + 32));
  EXPECT_EQ(corner0_x, (std::vector<f32>{-2.5f, -1.0f}));
  EXPECT_EQ(get_u32(PS_BILLBOARD_COUNT0), 1u);
  EXPECT_EQ(get_f32(0x620000 + BB_SIZE), 4.0f);
  // Sprites: billboard list 0 (its one entry), then the blend-mode emitter, one batch each.
  const auto batches = program_batches(0x6c00c000);
  ASSERT_EQ(batches.size(), 3u);
  EXPECT_EQ(get_f32(batches[0].first + 32 + 44), 4.0f);
  EXPECT_EQ(get_f32(batches[1].first + 32 + 44), 9.0f);
  EXPECT_EQ(batches[1].second, batches[1].first + 16 * 6);
  EXPECT_EQ(get_u32(0x399c8c), 0u);  // the sprite pass ended
  // Ribbons: the view block (the camera's world-to-screen matrix, the y of its rows, the near
  // distance), then the trail emitter's one strip of one point; the pass ended.
  const auto view = std::find_if(closed.begin(), closed.end(), [&](const Block& b) {
    return get_u32(b.start + 4) == 0x01000404u;
  });
  ASSERT_NE(view, closed.end());
  EXPECT_EQ(get_f32(view->start + 80), 0.5f);
  EXPECT_EQ(get_f32(view->start + 92), 2.0f);
  EXPECT_EQ(get_u32(batches[2].first + 24), 0x412u);  // ST, RGBAQ, XYZF2
  EXPECT_EQ(get_u32(batches[2].first + 96), 1u);       // one strip
  EXPECT_EQ(batches[2].second, batches[2].first + 16 * (7 + 7 + 1));
  EXPECT_EQ(get_u32(0x399ce4), 0u);
  EXPECT_EQ(field(render_test::VIF1, render_test::STAGING), 1u);  // mode 1 at the end
}

TEST_F(EffectPasses, EntriesRunOnlyForACameraOfTheLayer) {
  const Scissor rect_a{10, 20, 300, 200, 1700, 1800}, rect_b{1, 2, 3, 4, 5, 6};
  plant_viewport(CAMERA_A, rect_a);
  plant_viewport(CAMERA_B, rect_b);
  listed(0, CAMERA_B, 0, 4);  // layer 0 only
  put_u32(PS_CURRENT_PASS_KIND, 7);
  put_u8(SCISSOR_USED, 0);
  call<void>(PASS_ENTRY, 1, 0u);
  EXPECT_EQ(get_u8(SCISSOR_USED), 0);  // nothing drawn
  EXPECT_EQ(get_u32(PS_CURRENT_PASS_KIND), 7u);
  call<void>(PASS_ENTRY, 0, 0u);
  EXPECT_EQ(get_u32(PS_CURRENT_PASS_KIND), 0u);
  EXPECT_EQ(get_u8(SCISSOR_USED), 1);  // the camera's copy drawn, its scissor in effect
  EXPECT_EQ(scissor_packet(), rect_b);
  // Pass kind 1 without a second texture: the kind is recorded, nothing is drawn.
  listed(1, CAMERA_A, 1, 4);
  put_u8(SCISSOR_USED, 0);
  call<void>(PASS_ENTRY, 1, 1u);
  EXPECT_EQ(get_u32(PS_CURRENT_PASS_KIND), 1u);
  EXPECT_EQ(get_u8(SCISSOR_USED), 0);
  // With a second texture the off-screen pass draws into a surface of half the viewport. The
  // camera's copy takes the colour target's size (its ribbon view block carries the matrix of
  // a camera given that viewport), and the key's own scissor is sent at the end.
  const test::Mat4 identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  for (u32 m : {guest::CAMERA_G1, guest::CAMERA_G2, CAMERA_A + guest::CAMERA_PROJECTION}) put_mat4(m, identity);
  guest::camera_init(ctx, CAMERA_A);
  put_u32(CAMERA_A + 24, 1);
  plant_viewport(CAMERA_A, rect_a);
  constexpr u32 EXPECTED = 0x5e0000;
  draw_copy_qwords(EXPECTED, CAMERA_A, CAMERA_BYTES / 16);
  guest::camera_set_viewport(ctx, EXPECTED, 320, 224, 0, 0, 4);
  put_u32(ATLAS + FTA_SURFACE_B, SURFACE_B);
  surface(SURFACE_B, 128, 128);
  watch_closed_blocks();
  std::vector<u32> reserved_at;
  on_call(render_test::RESERVE, [&](GuestContext& c) {
    reserved_at.push_back(dmapkt_reserve(c, reg_u32(c, R_A0), reg_u32(c, R_A1)));
    reg_set_u32(c, R_V0, reserved_at.back());
  });
  call<void>(PASS_ENTRY, 1, 1u);
  EXPECT_EQ(get_u32(PS_SLOT_INDEX_OFFSET), 40u);
  const auto view = std::find_if(closed.begin(), closed.end(), [&](const Block& b) {
    return get_u32(b.start + 4) == 0x01000404u;
  });
  ASSERT_NE(view, closed.end());
  for (u32 k = 0; k < 64; k += 4) EXPECT_EQ(get_u32(view->start + 16 + k), get_u32(EXPECTED + 1376 + k)) << k;
  bool changed = false;  // the viewport changed the matrix
  for (u32 k = 0; k < 64; k += 4) changed |= get_u32(EXPECTED + 1376 + k) != get_u32(CAMERA_A + 1376 + k);
  EXPECT_TRUE(changed);
  EXPECT_EQ(scissor_packet(), rect_a);
  ASSERT_FALSE(reserved_at.empty());
  bool sent = false;  // a copy of the scissor packet in the stream
  for (u32 r : reserved_at)
    if (get_u32(r + 8) == 0x11000000 && get_u32(r + 12) == 0x50000003) {
      sent = true;
      for (u32 k = 0; k < 64; k += 4) EXPECT_EQ(get_u32(r + k), get_u32(SCISSOR_PACKET + k)) << k;
    }
  EXPECT_TRUE(sent);
  EXPECT_EQ(get_u32(get_u32(DIRECT_PKT_TAG)) & 0xffff, 0x8007u);  // the composite closed last
}

// Render blocks whose words hold none, and an emitter that names none: a camera of 0, a slot
// count outside 0..8, pass kind 3, a list count below 0 or above 1024, no effect data. Nothing
// is listed or drawn for them, nothing is written in front of or past the blocks, nothing is
// read in the page at address 0; each bad count is said once.
TEST_F(EffectPasses, BlocksListsAndKindsThatHoldNoneListAndDrawNothing) {
  const u32 e = bound(0);
  frame(0, 1, 0.0f, 0.0f, 0.1f, 0.1f);
  const u32 all = block(0), end = block(3) + FX_RENDER_BLOCK_BYTES;  // the blocks and behind
  auto snapshot = [&] {
    std::vector<u32> words;
    for (u32 a = all - 64; a < end; a += 4) words.push_back(get_u32(a));
    return words;
  };
  struct Case {
    const char* what;
    std::function<void()> plant, run;
    bool line;
  };
  const Case cases[] = {
      {"a camera of 0", [] {}, [&] { EXPECT_EQ(call(FIND_OR_ADD, block(0), 0u), 0u); }, true},
      {"a slot count of -1", [&] { put_u32(block(0), u32(-1)); },
       [&] { EXPECT_EQ(call(FIND_OR_ADD, block(0), CAMERA_A), 0u); }, true},
      {"a slot count of 9", [&] { put_u32(block(2), 9); },
       [&] {
         EXPECT_EQ(call(SLOT_LIST, block(2), 8), 0u);
         EXPECT_EQ(call(FIND_OR_ADD, block(2), CAMERA_A), 0u);
       },
       true},
      {"an emitter of pass kind 3", [&] { pass_kind(e, 3); },
       [&] { call<void>(0x1fe8d0, e, CAMERA_A, 0u); }, true},
      {"a list count of -1",
       [&] {
         pass_kind(e, 0);
         EXPECT_EQ(call(FIND_OR_ADD, block(0), CAMERA_A), list(0, 0));
         put_u32(list(0, 0), u32(-1));
       },
       [&] { call<void>(0x1fe8d0, e, CAMERA_A, 0u); }, true},
      {"no effect data", [&] { pass_kind(e, 0); put_u32(PS_EFFECT_DATA, 0); },
       [&] { call<void>(0x1fe8d0, e, CAMERA_A, 0u); }, false},
      {"a pass of kind 3", [] {}, [&] { call<void>(PASS_ENTRY, 1, 3u); }, true},
      {"passes over a slot count of 9", [&] { put_u32(block(0), 9); },
       [&] {
         call<void>(PASSES, 1, block(0));
         call<void>(PASS_ENTRY, 1, 0u);
       },
       true},
      {"a slot of camera 0", [&] { put_u32(block(0), 1); },
       [&] {
         call<void>(PASSES, 1, block(0));
         call<void>(PASS_ENTRY, 1, 0u);
       },
       false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    call<void>(0x1fe870);  // the frame reset empties the blocks
    put_u32(PS_EFFECT_DATA, DATA);
    put_u32(PS_CURRENT_PASS_KIND, 7);
    k.plant();
    const std::vector<u32> before = snapshot();
    test::low_page_plant();
    watch_closed_blocks();
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    k.run();
    const std::string err = testing::internal::GetCapturedStderr();
    if (k.line)
      EXPECT_EQ(err.rfind("[effects] ", 0), 0u) << err;
    else
      EXPECT_EQ(err, "");
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(closed.empty());
    EXPECT_EQ(get_u32(PS_CURRENT_PASS_KIND), 7u);
    EXPECT_EQ(test::low_page_written(), test::LOW_BYTES);
  }
}

// A list count past the list's 1024 entries draws none of them (one line); the slot's render
// state is still set and sent.
TEST_F(EffectPasses, AListCountPastItsEntriesDrawsNone) {
  const u32 quad = listed(0, CAMERA_A, 0, 4);
  put_u32(quad + EM_HEAD, particle(0));
  put_u16(quad + EM_LIVE, 1);
  put_u32(particle(0) + PT_NEXT, 0);
  put_f32(particle(0) + PT_SIZE, 1.0f);
  put_u32(list(0, 0), 1025);  // the entries behind the first are 0: no emitter
  put_u32(PS_CURRENT_PASS_KIND, 0);
  watch_closed_blocks();
  testing::internal::CaptureStderr();
  call<void>(PASSES, 1, block(0));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[effects] render list count"), std::string::npos) << err;
  EXPECT_FALSE(closed.empty());  // the render state
  for (const Block& b : closed)  // but no quad prologue
    EXPECT_FALSE(b.end == b.start + 96 && get_u32(b.start + 28) == 0x6c044000);
}

}  // namespace render_test_cases
}  // namespace fx_test
