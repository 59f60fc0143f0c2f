// The draw callbacks and passes on a drawable model: the visibility gate, the pass a callback
// picks, and what each pass sends (kicks, blend and alpha-test values, texture swaps).
#include <cstdio>
#include <string>

#include "runtime/host/diag.h"
#include "tests/guest/model_draw/draw_scene.h"
#include "tests/support/low_memory.h"

namespace draw_callbacks_test {

using namespace draw_scene;

constexpr u32 BY_COMPONENT = 0x209d90, VIEW_SPACE = 0x20a930, LIT = 0x20bc20;
constexpr u32 RENDER_TEXTURE = 0x20b9c0;
constexpr u32 PASS_BASIC = 0x20bd30, PASS_DISSOLVE = 0x20be30, PASS_THRESHOLD = 0x20c250;
constexpr u32 PASS_TRANSLUCENT = 0x20c510, PASS_ADDITIVE = 0x20c700, PASS_GHOST = 0x20c8b0;
constexpr u32 VU0_PENDING = 0x399294, TEST_A = 0x4f5180 + 0x30, AUX_COLOR = 0x4f5100;

class DrawCallbacks : public DrawScene {};

TEST_F(DrawCallbacks, AnInvisibleModelSendsNothing) {
  box_x = 5000;  // beyond the view volume
  for (u32 cb : {BY_COMPONENT, VIEW_SPACE, LIT, RENDER_TEXTURE, 0x20a050u, 0x20ab40u}) {
    put_u8(VU0_PENDING, 0);
    EXPECT_EQ(draw(cb), 1u) << std::hex << cb;
    EXPECT_EQ(get_u8(VU0_PENDING), 0u);  // not even the parameter reset
  }
  EXPECT_EQ(emitted().kicks, 0u);
}

// A draw object of no mesh (its file refused, the draw queued all the same) read its mesh's
// palette counts at address 0: it draws nothing, not even the parameter reset (its shadow
// neither).
TEST_F(DrawCallbacks, ADrawObjectWithoutAMeshDrawsNothing) {
  put_u32(OBJ + 80, 0);
  for (u32 cb : {BY_COMPONENT, VIEW_SPACE, LIT, 0x20a050u, 0x20ab40u, 0x20b7e0u}) {
    put_u8(VU0_PENDING, 0);
    EXPECT_TRUE(test::low_memory_kept([&] { EXPECT_EQ(draw(cb), 1u) << std::hex << cb; }));
    EXPECT_EQ(get_u8(VU0_PENDING), 0u);
  }
  EXPECT_EQ(emitted().kicks, 0u);
}

// An item whose material is the word a binding leaves as the file gave it (0xffffffff: no
// material) had its Surface read at 3: it draws with none, as with 0.
TEST_F(DrawCallbacks, AnItemOfTheKeptMaterialWordHasNoSurface) {
  for (u32 material : {0u, 0xffffffffu}) {
    SCOPED_TRACE(material);
    put_u32(ITEM + 4, material);
    EXPECT_TRUE(test::low_memory_kept([&] { EXPECT_EQ(draw(BY_COMPONENT), 1u); }));
    EXPECT_EQ(guest::mat_surface_word(material, 4), 0u);
  }
}

TEST_F(DrawCallbacks, ComponentChoosesThePass) {
  struct Case {
    f32 a, b, threshold;
    u8 alt, flushing;
    u32 kicks;
    std::vector<std::string> uploads, at_kick;
    std::vector<u32> programs;
  } cases[] = {
      // opaque, no threshold: the dissolve pass without a dissolve (one kick, S untouched)
      {1.0f, 1.0f, 0.0f, 0, 0, 1, {}, {"S"}, {}},
      // opaque with a threshold: the two-layer pass draws with L1, then L2, and takes S back
      {1.0f, 1.0f, 0.5f, 0, 0, 2, {"L1", "L2", "S"}, {"L1", "L2"}, {}},
      // faded: translucent (depth, then colour)
      {1.0f, 0.5f, 0.0f, 0, 0, 2, {}, {"S", "S"}, {}},
      // faded with the switch: ghost; depth only outside a queue flush
      {1.0f, 0.5f, 0.0f, 1, 0, 1, {}, {"S"}, {}},
      // ghost inside a queue flush: blended pass and highlight with program index 4
      {1.0f, 0.5f, 0.0f, 1, 1, 2, {}, {"S", "S"}, {5, 1}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.threshold + 10 * k.b + 100 * k.alt + 1000 * k.flushing);
    TearDown();
    SetUp();
    opacity(k.a, k.b);
    put_f32(DISPLAY + 52, k.threshold);
    put_u8(DISPLAY + 72, k.alt);
    put_u8(FLUSHING, k.flushing);
    put_u32(0x399d28, 0);  // program index in force
    EXPECT_EQ(draw(BY_COMPONENT), 1u);
    EXPECT_EQ(emitted().kicks, k.kicks);
    const Textures t = textures();
    EXPECT_EQ(t.uploads, k.uploads);
    EXPECT_EQ(t.at_kick, k.at_kick);
    EXPECT_EQ(programs(), k.programs);
    // S is bound and held again, the layers given back.
    EXPECT_EQ(t.last, "S");
    EXPECT_TRUE(resident(TEX_A));
    EXPECT_FALSE(resident(L1));
    EXPECT_FALSE(resident(L2));
    EXPECT_EQ(transient_uses(), 1u);
  }
}

TEST_F(DrawCallbacks, AlphaReferenceFromTheComponentOnlyWhenPositive) {
  put_u16(TEST_A, 0x0ab0);
  put_f32(DISPLAY + 64, 0.0f);
  draw(BY_COMPONENT);
  EXPECT_EQ(get_u16(TEST_A) & 0xff0, 0u);  // the reset cleared it and nothing set it
  put_f32(DISPLAY + 64, 1.5f);  // truncated to 1, times 255
  draw(BY_COMPONENT);
  EXPECT_EQ((get_u16(TEST_A) >> 4) & 0xff, 255u);
}

TEST_F(DrawCallbacks, OpacityGivesTheAlphaByteAndTheBlendFactor) {
  EXPECT_EQ(guest::mdraw_fade_alpha(0.25f), 32u);
  EXPECT_EQ(guest::mdraw_fade_alpha(1.0f), 128u);
  EXPECT_EQ(guest::mdraw_fade_alpha(0.5f), 64u);
  // translucent at 0.5 x 0.5: colour pass (source - destination) x 32 + destination
  opacity(0.5f, 0.5f);
  draw(BY_COMPONENT);
  const auto e = emitted();
  ASSERT_EQ(e.kicks, 2u);
  EXPECT_EQ(e.alpha_at_kick[1], alpha_value(0, 1, 2, 1, 32));
}

TEST_F(DrawCallbacks, ViewSpaceAndLitDrawOnce) {
  EXPECT_EQ(draw(VIEW_SPACE), 1u);
  EXPECT_EQ(emitted().kicks, 1u);
  // the lit draw is the additive pass: depth, then source x FIX + destination, FIX 255 opaque
  EXPECT_EQ(draw(LIT), 1u);
  const auto e = emitted();
  ASSERT_EQ(e.kicks, 3u);
  EXPECT_EQ(e.alpha_at_kick[2], alpha_value(0, 2, 2, 1, 255));
}

// The texture is composed on the stack for this draw: acquired, cleared, bound and released
// around one draw of the render-to-texture mesh, blended (source - destination) x source alpha
// + destination with alpha test "greater than 0".
TEST_F(DrawCallbacks, RenderTextureDrawsItsOwnMeshWithAComposedTexture) {
  constexpr u32 RT_RECORD = 0x5e6b00;
  put_u32(OWNER + 120, RT_RECORD);
  put_u32(RT_RECORD + 20, MESH);
  put_u32(OBJ + 80, 0);  // the draw object's own mesh is not the one drawn
  put_u16(guest::TEX_PERSISTENT_USES, 0);
  EXPECT_EQ(draw(RENDER_TEXTURE), 1u);
  // The mesh is drawn with the composed 256 x 256 texture, which held persistent GS memory (from
  // address 0: nothing else was persistent) only for the draw; nothing was uploaded for it.
  const Textures t = textures();
  EXPECT_EQ(t.at_kick, (std::vector<std::string>{"composed"}));
  EXPECT_EQ(t.last_tex0 & 0x3fff, 0u);
  EXPECT_TRUE(t.uploads.empty());
  EXPECT_EQ(get_u16(guest::TEX_PERSISTENT_USES), 0u);
  EXPECT_EQ(get_u32(guest::GSMEM_AREA + guest::GSM_PERSISTENT_COUNT), 0u);
  const auto e = emitted();
  ASSERT_EQ(e.kicks, 1u);
  EXPECT_EQ(e.alpha_at_kick[0], alpha_value(0, 1, 0, 1, 0));
  ASSERT_FALSE(e.test.empty());
  EXPECT_EQ(e.test.back() & 0x7ff, 1u | 6u << 1);  // ATE on, ATST greater, AREF 0
}

// An owner without its render-to-texture record (its decal mesh holder), or a record that holds
// no mesh, has nothing to draw with the composed texture: nothing is composed or sent (one line
// for the owner, however many frames draw it), and nothing is read from address 0 up, where
// low memory holds a pattern meanwhile.
TEST_F(DrawCallbacks, RenderTextureWithoutItsMeshDrawsNothing) {
  constexpr u32 RT_RECORD = 0x5e6b00;
  const struct Case {
    u32 record;
    const char* what;
  } cases[] = {{0, "no decal mesh holder"}, {RT_RECORD, "its decal mesh holder holds none"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    host::diag_limits_reset();
    put_u32(OWNER + 120, k.record);
    put_u32(RT_RECORD + 20, 0);
    put_u8(VU0_PENDING, 0);
    std::string err;
    EXPECT_TRUE(test::low_memory_kept([&] {
      testing::internal::CaptureStderr();
      for (u32 frame = 0; frame < 2; ++frame) EXPECT_EQ(draw(RENDER_TEXTURE), 1u);
      err = testing::internal::GetCapturedStderr();
    }));
    EXPECT_EQ(get_u8(VU0_PENDING), 0u) << "not even the parameter reset";
    EXPECT_EQ(emitted().kicks, 0u);
    EXPECT_TRUE(textures().uploads.empty());
    char line[200];
    std::snprintf(line, sizeof line,
                  "[model] model object at %08x: %s, so its composed texture's draw draws "
                  "nothing\n",
                  OWNER, k.what);
    EXPECT_EQ(err, line);
  }
}

TEST_F(DrawCallbacks, DissolveSwapsTheImageAndRestoresIt) {
  put_f32(OWNER + 1184, 2.0f);
  put_f32(OWNER + 1188, 2.0f);
  // S is a 4-bit image with its own palette at 0xabc00; the owner's dissolve palette (at +160)
  // has a first qword of its own. Palettes of formats 6 and 4 are the image's own (sent by
  // reference), those of format 10 the Surface's (copied into the packet).
  put_u32(TEX_A + 96, 0xabc00);
  put_u32(TEX_A + 12, 6);
  put_u8(TEX_A + guest::SURFACE_PALETTE_COUNT, 1);
  put_words(guest::TEX_PALETTE_KINDS_VIF, {0, 0, 0, 1, 0, 0, 0, 4});
  const Qword dissolve_qword = {0x11223344, 0x55667788, 0x99aabbcc, 0xddeeff00};
  put_qword(OWNER + 160, dissolve_qword);
  hold_texture();
  call<void>(PASS_DISSOLVE, OBJ, CAMERA, SCENE + 48, TEX_A, 0u, 0u);
  // The model was drawn with S taken up again as format 10 (PSMT8) with the dissolve palette;
  // then S's palette came back, as format 4, and S was taken up with it.
  const Textures t = textures();
  ASSERT_EQ(t.tex0_at_kick.size(), 1u);
  EXPECT_EQ((t.tex0_at_kick[0] >> 20) & 0x3f, 0x13u);
  const u32 palette_copy = ring_find([&](const Qword& q) { return q == dissolve_qword; });
  const u32 kick = ring_find([](const Qword& q) { return q[0] == 0x30000001 && q[1] == PREBUILT; });
  EXPECT_NE(palette_copy, 0u);
  EXPECT_LT(palette_copy, kick);
  EXPECT_NE(ring_find([](const Qword& q) { return (q[0] & 0x70000000) == 0x30000000 && q[1] == 0xabc00; },
                      kick),
            0u);
  EXPECT_EQ(get_u32(TEX_A + 96), 0xabc00u);
  EXPECT_EQ(get_u32(TEX_A + 12), 4u);
  EXPECT_TRUE(resident(TEX_A));
  EXPECT_EQ(transient_uses(), 1u);
  // alpha test on, greater or equal, reference 128
  const auto e = emitted();
  ASSERT_FALSE(e.test.empty());
  EXPECT_EQ(e.test[0] & 0xfff, 0x80bu);
}

TEST_F(DrawCallbacks, DissolveTrailDrawsTheYoungSlotsAfterRecording) {
  put_u8(DISPLAY + 71, 1);
  put_f32(FRAME_STEP, 0.0f);
  put_f32(TRAIL + 0, 1.0f);  // no new sample this call
  const f32 ages[10] = {0.25f, 0.0f, -1.0f, f32_from_bits(0x3e999999), 0, 0, 0, 0, 0, 0};
  for (u32 i = 0; i < 10; ++i) put_f32(TRAIL + 8 + 4 * i, ages[i]);
  call<void>(PASS_DISSOLVE, OBJ, CAMERA, SCENE + 48, TEX_A, 0u, 0u);
  const auto e = emitted();
  ASSERT_EQ(e.kicks, 3u);  // the model, then slot 0's depth and colour passes
  EXPECT_EQ(e.alpha_at_kick[2], alpha_value(0, 1, 2, 1, 53));
  // with a selector nothing is recorded or drawn
  put_f32(TRAIL + 0, 0.0f);
  const u32 next = get_u32(TRAIL + 4);
  call<void>(PASS_DISSOLVE, OBJ, CAMERA, SCENE + 48, TEX_A, 0u, 1u);
  EXPECT_EQ(get_u32(TRAIL + 4), next);
}

TEST_F(DrawCallbacks, ThresholdPassLowersItsReferenceForTheSecondLayer) {
  put_f32(DISPLAY + 52, 0.01f);
  call<void>(PASS_THRESHOLD, OBJ, CAMERA, SCENE + 48, TEX_A, 0u);
  const auto e = emitted();
  ASSERT_GE(e.test.size(), 2u);
  EXPECT_EQ(e.test[0] & 0xfff, 0x01du);  // on, greater, reference 1
  EXPECT_EQ(e.test[1] & 0xfff, 0x00du);  // reference 0 (clamped from -1)
  EXPECT_EQ(e.kicks, 2u);
}

TEST_F(DrawCallbacks, GhostHighlightStrengthAndProgramRestore) {
  opacity(0.5f, 1.0f);
  put_u8(FLUSHING, 1);
  put_u32(0x399d28, 2);
  call<void>(PASS_GHOST, OBJ, CAMERA, SCENE + 48, TEX_A, 0u, 0u, 0u);
  EXPECT_EQ(get_f32(AUX_COLOR), 0.375f);
  EXPECT_EQ(get_f32(AUX_COLOR + 12), 0.375f);
  EXPECT_EQ(programs(), (std::vector<u32>{5, 3}));
  EXPECT_EQ(get_u32(0x399d28), 2u);
  const auto e = emitted();
  ASSERT_EQ(e.kicks, 2u);
  EXPECT_EQ(e.alpha_at_kick[0], alpha_value(0, 1, 2, 1, 64));
  EXPECT_EQ(e.alpha_at_kick[1], alpha_value(0, 2, 0, 1, 0));
  // opaque: no highlight strength
  opacity(1.0f, 1.0f);
  call<void>(PASS_GHOST, OBJ, CAMERA, SCENE + 48, TEX_A, 0u, 0u, 0u);
  EXPECT_EQ(get_f32(AUX_COLOR), 0.0f);
}

TEST_F(DrawCallbacks, BasicPassDrawsOnce) {
  call<void>(PASS_BASIC, OBJ, CAMERA, SCENE + 48, TEX_A, 0u, 0u);
  EXPECT_EQ(emitted().kicks, 1u);
  call<void>(PASS_ADDITIVE, OBJ, CAMERA, SCENE + 48, TEX_A, 0u, 0u, 0u);
  EXPECT_EQ(emitted().kicks, 3u);
  call<void>(PASS_TRANSLUCENT, OBJ, CAMERA, SCENE + 48, TEX_A, TEX_B, 0u, 0u);
  EXPECT_EQ(emitted().kicks, 6u);  // a second texture adds a third kick
}

}  // namespace draw_callbacks_test
