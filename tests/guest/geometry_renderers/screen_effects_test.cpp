// The screen effect modules: the growing model flash's timing, scale and part draws, the jitter
// redraw's steps and half-screen blocks for VU1 program 58, the colour flash's timing and strips,
// the previous-frame blend's weight and sprite, and the glow's three packets and first-call
// values.
#include <cstdio>
#include <string>

#include "runtime/host/diag.h"
#include "tests/guest/geometry_renderers/geometry_fixture.h"
#include "tests/support/low_memory.h"

namespace geometry_test {
namespace screen_effects_test {

using ScreenEffects = GeometryTest;

constexpr u32 E_INIT = 0x255910, E_FLAG = 0x255940, E_MAG = 0x255950, E_PERIOD = 0x255960;
constexpr u32 E_FRAME = 0x255970, E_DRAW = 0x255a90;

TEST_F(ScreenEffects, JitterStepsWhenTheTimerDropsBelowZero) {
  call<void>(E_INIT);
  for (u32 a = 0x540910; a < 0x540950; a += 4) EXPECT_EQ(get_u32(a), 0u);
  call<void>(E_FLAG, 1u);
  ctx.fpr[12].f = 2.0f;
  call<void>(E_MAG);
  ctx.fpr[12].f = 0.5f;
  call<void>(E_PERIOD);
  struct Step {
    f32 dt;
    f32 timer;
    u32 counter;
  } steps[] = {{0.0f, 0.0f, 0}, {0.25f, 0.5f, 1}, {0.25f, 0.25f, 1}, {0.25f, 0.0f, 1},
               {0.25f, 0.5f, 2}, {1.0f, 0.5f, 3}, {1.0f, 0.5f, 0}};
  for (const Step& s : steps) {
    ctx.fpr[12].f = s.dt;
    call<void>(E_FRAME);
    EXPECT_EQ(get_f32(0x399f94), s.timer) << s.dt;
    EXPECT_EQ(get_u32(0x399f8c), s.counter) << s.dt;
  }
  EXPECT_EQ(get_vec4(0x540910), (Vec4{-2, 2, 0, 0}));
  EXPECT_EQ(get_vec4(0x540920), (Vec4{-2, -2, 0, 0}));
  EXPECT_EQ(get_vec4(0x540930), (Vec4{2, -2, 0, 0}));
  EXPECT_EQ(get_vec4(0x540940), (Vec4{2, 2, 0, 0}));
  call<void>(E_FLAG, 0u);  // off: nothing moves
  call<void>(E_FRAME);
  EXPECT_EQ(get_f32(0x399f94), 0.5f);
}

TEST_F(ScreenEffects, JitterDrawsBothHalvesThroughProgram58) {
  plant_program(58, 0x5c8000);
  guest::vu1prog_reset(ctx);
  call<void>(E_INIT);
  u32 from = ring_pos();
  call<void>(E_DRAW);
  EXPECT_TRUE(tags_since(from).empty());  // off
  call<void>(E_FLAG, 1u);
  put_u32(0x399f8c, 3);
  for (u32 i = 0; i < 4; ++i) put_vec4(0x540910 + 16 * i, {f32(i), 0, 0, 0});
  struct Case {
    f32 w, h, left_x0;
    u32 nloop, rows;
  } cases[] = {{640, 448, 1728.0f, 30, 14}, {641, 448, 1727.5f, 30, 14}, {640, 20, 1728.0f, 2, 0}};
  for (const Case& k : cases) {
    display(k.w, k.h);
    from = ring_pos();
    call<void>(E_DRAW);
    std::vector<Tag> blocks;
    for (const Tag& t : tags_since(from))
      if (t.vif0 == 0x11000000 && t.vif1 == 0x6c064000) blocks.push_back(t);
    ASSERT_EQ(blocks.size(), 2u);
    const f32 x0[2] = {k.left_x0, 2048.0f};
    for (u32 h = 0; h < 2; ++h) {
      const auto& d = blocks[h].data;
      ASSERT_EQ(d.size(), 7u);
      for (u32 i = 0; i < 4; ++i) EXPECT_EQ(d[i][0], f32_bits(f32((3 + i) % 4)));  // [3], [0], ...
      EXPECT_EQ(d[4], (Qword{0x8000 + k.nloop, 0x30000000, 0x413, 0}));
      EXPECT_EQ(d[5][0], f32_bits(x0[h])) << k.w;
      EXPECT_EQ(d[5][1], f32_bits(2048.0f - k.h / 2));
      EXPECT_EQ(d[5][2], k.rows);
      EXPECT_EQ(d[6], (Qword{0x14000000u | 800, 0, 0, 0}));
    }
  }
  EXPECT_EQ(get_u32(guest::RSTATE_DEPTH), 0u);
}

constexpr u32 G_INIT = 0x258dc0, G_DURATION = 0x258df0, G_INTENSITY = 0x258e00;
constexpr u32 G_COLOR = 0x258e10, G_FLAG = 0x258e30, G_DRAW = 0x258e40;

TEST_F(ScreenEffects, FlashRunsForItsDurationAndDrawsStrips) {
  call<void>(G_INIT);
  EXPECT_EQ(get_f32(0x399fb8), 5.0f);
  EXPECT_EQ(get_u32(0x399fc0), 128u);
  ctx.fpr[12].f = 0.25f;
  call<void>(G_DURATION);
  ctx.fpr[12].f = 2.0f;
  call<void>(G_INTENSITY);
  call<void>(G_COLOR, 0x1ffu, 0x10u, 0u);
  call<void>(G_FLAG, 1u);
  put_u32(0x3991bc, 12345);  // the random seed
  u32 from = 0;
  for (u32 bits : {0u, f32_bits(-0.125f), 0x7fc00000u, 0xffc00000u}) {
    put_u32(0x39992c, bits);
    from = ring_pos();
    call<void>(G_DRAW);
    EXPECT_TRUE(tags_since(from).empty()) << std::hex << bits;  // a paused frame
    EXPECT_EQ(get_f32(guest::G_ELAPSED), 0.0f) << std::hex << bits;  // no time elapsed
    EXPECT_EQ(get_u8(guest::G_ACTIVE), 1) << std::hex << bits;       // still on
  }
  put_f32(0x39992c, 0.125f);
  const u32 seed = get_u32(0x3991bc);
  from = ring_pos();
  call<void>(G_DRAW);
  const auto flash = directs(tags_since(from), 0x01);
  ASSERT_FALSE(flash.empty());
  const auto w = ad_writes(flash.back());
  ASSERT_EQ(w.size(), 41u);  // the colour and 20 strips of 32 pixels
  const f32 r = f32((seed * 0x19fb4787u + 0x37ed14ffu) & 0x7fffffff) * (1.0f / 2147483648.0f);
  const f32 k = 2.0f * r;
  const u64 red = u64(255.0f * k), green = u64(16.0f * k);
  EXPECT_EQ(w[0].second, red | green << 8 | 0x80ull << 24 | 0x3f800000ull << 32);
  EXPECT_EQ(w[1], (std::pair<u32, u64>{0x0d, 0}));
  EXPECT_EQ(w[40], (std::pair<u32, u64>{0x05, (16u * 640) | u64(16 * 448) << 16}));
  EXPECT_EQ(get_f32(0x399fb4), 0.125f);
  call<void>(G_DRAW);  // 0.25 reaches the duration: off, nothing drawn
  EXPECT_EQ(get_u8(0x399fcc), 0);
  EXPECT_EQ(get_f32(0x399fb4), 0.0f);
  // mode 1: two packets with one colour
  call<void>(G_FLAG, 1u);
  put_u32(0x399fd0, 1);
  from = ring_pos();
  call<void>(G_DRAW);
  const auto two = directs(tags_since(from), 0x01);
  ASSERT_GE(two.size(), 2u);
  EXPECT_EQ(ad_writes(two[two.size() - 1])[0], ad_writes(two[two.size() - 2])[0]);
}

TEST_F(ScreenEffects, PreviousFrameBlendWeightsTheFrontPicture) {
  struct Case {
    f32 v;
    bool drawn;
    u32 fix;
  } cases[] = {{0.0f, false, 0}, {-1.0f, false, 0}, {1.0f, true, 128}, {0.5f, true, 64},
               {2.0f, true, 0}, {0.005f, true, 0}};
  for (const Case& k : cases) {
    ctx.fpr[12].f = k.v;
    call<void>(0x259d40);
    const u32 depth = get_u32(guest::RSTATE_DEPTH);
    const u32 from = ring_pos();
    call<void>(0x259d50);
    const auto tags = tags_since(from);
    EXPECT_EQ(get_u32(guest::RSTATE_DEPTH), depth);
    if (!k.drawn) {
      EXPECT_TRUE(tags.empty()) << k.v;
      continue;
    }
    std::map<u32, u64> state;
    for (const Tag& t : tags)
      if (t.qwc() == 16 && state.empty())
        for (u32 i = 1; i < 16; ++i) state[t.data[i][2]] = u64(t.data[i][1]) << 32 | t.data[i][0];
    EXPECT_EQ(state[0x42], 0x64u | u64(k.fix) << 32) << k.v;
    const auto d = directs(tags, 0x3f);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].data[0][3], 0x50000008u);
    const auto w = ad_writes(d[0]);
    ASSERT_EQ(w.size(), 7u);
    EXPECT_EQ(w[1].first, 0x06u);
    EXPECT_EQ(w[1].second, 10ull << 14 | 10ull << 26 | 9ull << 30 | 1ull << 34 | 1ull << 35);
    EXPECT_EQ(w[3].second, 8u | 8u << 16);
    EXPECT_EQ(w[5].second, u64(16 * 640 + 8) | u64(16 * 448 + 8) << 16);
    const u32 ox = guest::rstate_get_origin_x(ctx), oy = guest::rstate_get_origin_y(ctx);
    EXPECT_EQ(w[4].second, u64(16 * ox & 0xffff) | u64(16 * oy & 0xffff) << 16 | 0xffffffffull << 32);
    EXPECT_EQ(w[6].second, u64(16 * (ox + 640) & 0xffff) | u64(16 * (oy + 448) & 0xffff) << 16 |
                               0xffffffffull << 32);
  }
}

TEST_F(ScreenEffects, GlowSendsItsThreePacketsWithTheFirstCallSizes) {
  put_f32(0x39a034, 0.6f);
  put_f32(0x399360, 0.0f);
  put_u8(0x39a038, 128);
  put_u8(0x39a03c, 128);
  put_u8(0x39a040, 68);
  u32 from = ring_pos();
  call<void>(0x25fa40);
  // downsample, taps, composite: the packets that start with FRAME_1 (the 2D passes in between
  // send packets of their own)
  auto d = directs(tags_since(from), 0x4c);
  ASSERT_GE(d.size(), 3u);
  EXPECT_EQ(d.front().qwc(), 10u);
  EXPECT_EQ(d.back().qwc(), 11u);
  bool taps = false;
  for (const Tag& t : d) taps |= t.qwc() == 170;
  EXPECT_TRUE(taps);
  const auto w = ad_writes(d.front());
  EXPECT_EQ(w[4].second, 0x00080008u);
  EXPECT_EQ(w[5].second, 0x78f875f8u);
  EXPECT_EQ(w[6].second, 0x1bf827f8u);
  EXPECT_EQ(w[7].second, 0x86f889f8u);
  EXPECT_EQ(get_u32(0x39a048), 320u);
  EXPECT_EQ(get_f32(0x39a060), 1935.5f);
  // a second call with another display keeps the first call's values
  display(576, 512);
  from = ring_pos();
  call<void>(0x25fa40);
  d = directs(tags_since(from), 0x4c);
  EXPECT_EQ(get_u32(0x39a048), 320u);
  EXPECT_EQ(ad_writes(d.front())[5].second, 0x78f875f8u);
  EXPECT_EQ(get_u32(guest::RSTATE_DEPTH), 0u);
}

constexpr u32 D_FRAME = 0x2558a0, D_CLEAR = 0x255900, D_DRAW = 0x2556b0;

// The flash's packets: the VU1 base set-up (row values first), the program pair, the view's
// matrices with the object's, each part's data by the call table.
std::vector<std::string> flash_packets(const std::vector<Tag>& tags) {
  std::vector<std::string> out;
  for (const Tag& t : tags) {
    char text[32] = "";
    if (t.id() == 1 && t.vif1 == guest::VIF_STROW)
      std::snprintf(text, sizeof text, "base");
    else if (t.id() == 1 && t.qwc() == 0 && t.vif0 == 0x1400001e && t.vif1 == 0x1400003c)
      std::snprintf(text, sizeof text, "programs");
    else if (t.id() == 1 && t.qwc() == 14 && t.vif1 == guest::vif_unpack4(4))
      std::snprintf(text, sizeof text, "camera");
    else if (t.id() == 3 && (t.vif1 == 0 || t.vif1 == 0x1400003c))
      std::snprintf(text, sizeof text, "draw %x %u %x", t.addr, t.qwc(), t.vif0);
    if (text[0] != 0) out.push_back(text);
  }
  return out;
}

// The flash's object: two parts, each reaching its batch (data 0x5c0000 + i of 7 + i quadwords)
// through four records from its word at +112; its texture record and Surface, with its texels.
constexpr u32 FLASH_OBJECT = 0x5b0000, FLASH_PARTS = 0x5b0100, FLASH_TEXTURE = 0x5b0400,
              FLASH_SURFACE = 0x5b0500, FLASH_TEXELS = 0x5d0000;
u32 flash_part(u32 i) { return 0x5b0200 + 0x100 * i; }

class ModelFlash : public ScreenEffects {
 protected:
  void flash_object() {
    put_u32(FLASH_OBJECT + 16, 2);
    put_u32(FLASH_OBJECT + 20, FLASH_PARTS);
    put_u32(FLASH_OBJECT + 28, FLASH_TEXTURE);
    put_u32(FLASH_TEXTURE + 4, FLASH_SURFACE);
    render_core_test::plant_surface(FLASH_SURFACE, {64, 64, 0, 1, 0, -1, 0, 0x200000});
    put_u32(FLASH_SURFACE + guest::SURFACE_LEVEL_DATA, FLASH_TEXELS);
    for (u32 i = 0; i < 2; ++i) {
      const u32 p = flash_part(i), a = p + 0x20, b = p + 0x40, cc = p + 0x60, d = p + 0x80;
      put_u32(FLASH_PARTS + 4 * i, p);
      put_u32(p + 112, a);
      put_u32(a + 16, b);
      put_u32(b, cc);
      put_u32(cc + 12, d);
      put_u16(d + 28, u16(7 + i));
      put_u32(d + 32, 0x5c0000 + i);
    }
  }
};

TEST_F(ModelFlash, ModelFlashGrowsOverItsDuration) {
  const u32 obj = FLASH_OBJECT;
  flash_object();
  put_f32(guest::D_XY_START, 1.0f), put_f32(guest::D_XY_END, 3.0f);
  put_f32(guest::D_Z_START, 2.0f), put_f32(guest::D_Z_END, 4.0f);
  put_vec4(guest::D_POSITION, {10, 20, 30, 0});
  put_u32(guest::D_OBJECT, obj);
  put_f32(guest::D_DURATION, 2.0f);
  put_mat4(CAMERA + 1376, {{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}}});

  call<void>(D_FRAME, CAMERA);  // inactive: no copy, no time
  EXPECT_EQ(get_f32(guest::D_TIMER), 0.0f);
  u32 from = ring_pos();
  call<void>(D_DRAW);
  EXPECT_TRUE(tags_since(from).empty());
  put_u8(guest::D_ACTIVE, 1);
  struct Step {
    f32 dt, scale_xy, scale_z;
    bool active;
  } steps[] = {{0.5f, 1.5f, 2.5f, true}, {1.5f, 3.0f, 4.0f, true}, {0.25f, 0, 0, false}};
  for (const Step& s : steps) {
    ctx.fpr[12].f = s.dt;
    call<void>(D_FRAME, CAMERA);
    EXPECT_EQ(get_u8(guest::D_ACTIVE), s.active ? 1 : 0) << s.dt;
    put_u32(guest::DRAW_VU1_CACHED_KEY, u32(-1));
    put_u32(guest::DRAW_VU1_MODE, 1);
    from = ring_pos();
    call<void>(D_DRAW);
    const std::vector<Tag> tags = tags_since(from);
    if (!s.active) {
      EXPECT_TRUE(tags.empty());
      continue;
    }
    EXPECT_EQ(get_mat4(guest::D_CAMERA + 1376), get_mat4(CAMERA + 1376));
    // begin (its row values; no camera of its own yet), the programs, the object's matrix
    // through the copy's view, each part by key 32 (program 48) at entry 10 of option 63, once
    // started; then the end of VU1 drawing.
    const std::vector<std::string> expect = {"base", "programs", "camera",
                                             "draw 5c0000 7 1400032a", "draw 5c0001 8 0"};
    EXPECT_EQ(flash_packets(tags), expect);
    EXPECT_EQ(get_u32(guest::DRAW_VU1_PROGRAM), 48u);
    EXPECT_EQ(get_u32(guest::DRAW_VU1_MODE), 1u);  // ended
    for (const Tag& t : tags)
      if (t.id() == 1 && t.qwc() == 14 && t.vif1 == guest::vif_unpack4(4)) {
        // the scale and position of the flash times the copy's matrix block (scale 2)
        const f32 x = 2 * s.scale_xy, z = 2 * s.scale_z;
        EXPECT_EQ(t.data[0], (Qword{f32_bits(x), 0, 0, 0}));
        EXPECT_EQ(t.data[1], (Qword{0, f32_bits(x), 0, 0}));
        EXPECT_EQ(t.data[2], (Qword{0, 0, f32_bits(z), 0}));
        EXPECT_EQ(t.data[3], (Qword{f32_bits(20), f32_bits(40), f32_bits(60), f32_bits(1)}));
      }
  }
  // no parts: the uploads and state still go out, no part is drawn
  put_u8(guest::D_ACTIVE, 1);
  put_u32(obj + 16, 0);
  from = ring_pos();
  call<void>(D_DRAW);
  EXPECT_EQ(flash_packets(tags_since(from)), (std::vector<std::string>{"base", "programs", "camera"}));
  EXPECT_EQ(get_u32(guest::RSTATE_DEPTH), 0u);  // pushed and popped
  call<void>(D_CLEAR);
  EXPECT_EQ(get_u8(guest::D_ACTIVE), 0);
}

// A flash whose object word is 0, whose object has no texture record or whose record has no
// Surface draws nothing: no packet, no state pushed (one line each). A part whose chain to its
// geometry meets a word of 0, at any of its four links, is left out (one line), the other drawn.
// Low memory holds a pattern meanwhile: nothing is read as a record from address 0 up.
TEST_F(ModelFlash, WithoutItsObjectOrTextureTheFlashDrawsNothing) {
  const struct Case {
    u32 object, record_word_at, part_word_at;  // a word set to 0 (none: 0)
    const char* line;
    std::vector<std::string> packets;
  } cases[] = {
      {0, 0, 0, "[draw] the model flash has no object: it draws nothing\n", {}},
      {FLASH_OBJECT, FLASH_OBJECT + 28, 0,
       "[draw] the model flash has no texture record: it draws nothing\n", {}},
      {FLASH_OBJECT, FLASH_TEXTURE + 4, 0, "[draw] the model flash has no Surface: it draws nothing\n",
       {}},
      {FLASH_OBJECT, FLASH_PARTS + 4, 0,
       "[draw] the model flash's object 005b0000: part 1 reaches no geometry: it is not drawn\n",
       {"base", "programs", "camera", "draw 5c0000 7 1400032a"}},
      {FLASH_OBJECT, 0, 112, "[draw] the model flash's object 005b0000: part 1 reaches no "
       "geometry: it is not drawn\n", {"base", "programs", "camera", "draw 5c0000 7 1400032a"}},
      {FLASH_OBJECT, 0, 0x20 + 16, "[draw] the model flash's object 005b0000: part 1 reaches "
       "no geometry: it is not drawn\n", {"base", "programs", "camera", "draw 5c0000 7 1400032a"}},
      {FLASH_OBJECT, 0, 0x40, "[draw] the model flash's object 005b0000: part 1 reaches no "
       "geometry: it is not drawn\n", {"base", "programs", "camera", "draw 5c0000 7 1400032a"}},
      {FLASH_OBJECT, 0, 0x60 + 12, "[draw] the model flash's object 005b0000: part 1 reaches "
       "no geometry: it is not drawn\n", {"base", "programs", "camera", "draw 5c0000 7 1400032a"}},
  };
  put_f32(guest::D_DURATION, 2.0f);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    host::diag_limits_reset();
    flash_object();
    put_u32(guest::D_OBJECT, k.object);
    if (k.record_word_at != 0) put_u32(k.record_word_at, 0);
    if (k.part_word_at != 0) put_u32(flash_part(1) + k.part_word_at, 0);
    put_u8(guest::D_ACTIVE, 1);
    put_u32(guest::DRAW_VU1_CACHED_KEY, u32(-1));
    put_u32(guest::DRAW_VU1_MODE, 1);
    const u32 from = ring_pos();
    std::string err;
    EXPECT_TRUE(test::low_memory_kept([&] {
      testing::internal::CaptureStderr();
      call<void>(D_DRAW);
      err = testing::internal::GetCapturedStderr();
    }));
    EXPECT_EQ(flash_packets(tags_since(from)), k.packets);
    if (k.packets.empty()) {
      EXPECT_EQ(ring_pos(), from) << "no packet at all";
    }
    EXPECT_EQ(get_u32(guest::RSTATE_DEPTH), 0u);
    EXPECT_EQ(err, k.line);
  }
}

}  // namespace screen_effects_test
}  // namespace geometry_test
