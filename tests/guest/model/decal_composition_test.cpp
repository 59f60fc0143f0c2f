// Decal composition into a VIF1 packet context that writes straight into a buffer, with the
// render core set up and three source Surfaces (64, 32 and 16 texels square) for the real texture
// use protocol.
#include <string>

#include "guest/display/display.h"
#include "guest/render/render.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"
#include "tests/guest/model/model_obj_extras_fixture.h"
#include "tests/guest/render/render_core_test_support.h"
#include "tests/support/low_memory.h"
#include "tests/support/pack_file_notes.h"

namespace model_extras_test {
namespace decal_composition_test {

constexpr u32 RECTS = 1228, TEX_HOLDERS = 1712, COUNTS = 1724;
constexpr u32 VIF1_WORD = 0x399ab0, CONTEXT = 0x690000, OPS = 0x691000, BUF = 0x6a0000;
constexpr u32 BUF_BASE = 36, WIN_PTR = 44, WIN_LEFT = 52;
constexpr u32 OP_OPEN = 0x1c7900, OP_CLOSE = 0x1c7940, OP_RESERVE = 0x1c7cd0;
constexpr u32 OP_COMMIT = 0x1c7d90, OP_COMMIT_TO = 0x1c7e10;
constexpr u32 TARGET = 0x6b0000, HOLDERS = 0x6b1000, SURFACES = 0x6b2000, TEXELS = 0x6c0000;
constexpr u32 RSTATE_QW = 17, BUF_BYTES = 0x4000;
constexpr u32 GS_TEX0_1 = 0x06;

class Decals : public ModelObjTest {
 protected:
  void SetUp() override {
    ModelObjTest::SetUp();
    // a VIF1 packet context writing straight into BUF
    put_u32(VIF1_WORD, CONTEXT);
    put_u32(CONTEXT, OPS);
    put_u32(OPS + 44, OP_OPEN);
    put_u32(OPS + 48, OP_CLOSE);
    put_u32(OPS + 60, OP_RESERVE);
    put_u32(OPS + 64, OP_COMMIT);
    put_u32(OPS + 68, OP_COMMIT_TO);
    put_u32(CONTEXT + BUF_BASE, BUF);  // a ring the heap gave
    put_u32(CONTEXT + WIN_PTR, BUF);
    put_u32(CONTEXT + WIN_LEFT, BUF_BYTES);
    for (u32 a = BUF; a < BUF + BUF_BYTES; a += 4) put_u32(a, 0xaaaaaaaa);
    render_core_test::plant_format_tables();
    guest::render_core_init(ctx);
    for (u32 k = 0; k < 3; ++k) {
      put_u32(OBJ + TEX_HOLDERS + 4 * k, HOLDERS + 32 * k);
      test::plant_holder(HOLDERS + 32 * k, guest::RES_CLASS_SURFACE, surface(k));
      guest::surface_init(ctx, surface(k), 1, 64 >> k, 64 >> k, 0);
      put_u32(surface(k) + guest::SURFACE_LEVEL_DATA, TEXELS + 0x4000 * k);
    }
  }
  static u32 surface(u32 k) { return SURFACES + 0x100 * k; }
  bool resident(u32 k) {
    return get_u32(surface(k) + guest::SURFACE_LEVEL_GS_ADDR) != guest::SURFACE_NOT_RESIDENT;
  }
  // What the buffer holds, in order: "upload k" (a reference to source k's texels), "bind k" (a
  // TEX0_1 of source k's size; repeats of one value count once) and "sprites n at A" (a packet of
  // n sprites whose DMA tag lies at A).
  std::vector<std::string> events() {
    std::vector<std::string> out;
    for (u32 a = BUF; a < BUF + written(); a += 16) {
      const u32 w0 = get_u32(a), w1 = get_u32(a + 4), w2 = get_u32(a + 8), w3 = get_u32(a + 12);
      std::string e;
      if ((w0 & 0x70000000) == 0x30000000 && w1 >= TEXELS && w1 < TEXELS + 0xc000) {
        e = "upload " + std::to_string((w1 - TEXELS) / 0x4000);
      } else if (w2 == GS_TEX0_1 && w3 == 0) {
        e = "bind " + std::to_string(6 - ((w0 >> 26) & 0xf));
      } else if ((w0 & 0xffff0000) == 0x10000000 && w3 == (0x50000000 | (w0 & 0xffff))) {
        e = "sprites " + std::to_string(((w0 & 0xffff) - 1) / 6) + " at " + std::to_string(a - BUF);
      }
      if (!e.empty() && (out.empty() || out.back() != e)) out.push_back(e);
    }
    return out;
  }
  void put_rect(u32 k, u32 j, s32 x1, s32 y1, s32 x2, s32 y2) {
    put_words(OBJ + RECTS + 160 * k + 16 * j, {u32(x1), u32(y1), u32(x2), u32(y2)});
  }
  u32 written() { return get_u32(CONTEXT + WIN_PTR) - BUF; }
  void draw() { guest::model_obj_draw_decals(ctx, OBJ, TARGET); }
};

TEST_F(Decals, NoRectanglesEmitOnlyTheRenderState) {
  draw();
  EXPECT_EQ(written(), 16 * RSTATE_QW);
  for (u32 k = 0; k < 3; ++k) EXPECT_FALSE(resident(k)) << k;  // no source taken up
  // the state: depth always passes without writes, textured sprites with S, T, Q
  const u64 test = get_u64(BUF + 64), zbuf = get_u64(BUF + 80), prim = get_u64(BUF + 208);
  EXPECT_EQ(test >> 17 & 3, 1u);
  EXPECT_EQ(zbuf >> 32 & 1, 1u);
  EXPECT_EQ(prim & 7, 6u);
  EXPECT_EQ(prim >> 4 & 1, 1u);
  EXPECT_EQ(prim >> 8 & 1, 0u);
}

TEST_F(Decals, OnePacketOfSpritesPerSourceWithRectangles) {
  put_u32(OBJ + COUNTS + 4, 1);
  put_rect(1, 0, 0, 0, 256, 256);
  put_u32(OBJ + COUNTS + 8, 2);
  put_rect(2, 0, 16, 32, 128, 64);
  put_rect(2, 1, 300, 10, 20, 30);
  draw();
  // Each source with rectangles is uploaded and bound before its sprites and given back after
  // them; source 0 has none.
  const std::vector<std::string> e = events();
  ASSERT_EQ(e.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(e.begin(), e.begin() + 2),
            (std::vector<std::string>{"upload 1", "bind 1"}));
  EXPECT_EQ(std::vector<std::string>(e.begin() + 3, e.begin() + 5),
            (std::vector<std::string>{"upload 2", "bind 2"}));
  ASSERT_EQ(e[2].rfind("sprites 1 at ", 0), 0u);
  ASSERT_EQ(e[5].rfind("sprites 2 at ", 0), 0u);
  const u32 first = BUF + u32(std::stoul(e[2].substr(13)));
  const u32 second = BUF + u32(std::stoul(e[5].substr(13)));
  EXPECT_EQ(written(), second + 16 * 14 - BUF);
  for (u32 k = 0; k < 3; ++k) EXPECT_FALSE(resident(k)) << k;
  EXPECT_EQ(get_u16(guest::TEX_TRANSIENT_USES), 0u);
  struct Packet {
    u32 at, n;
  } packets[] = {{first, 1}, {second, 2}};
  for (const Packet& p : packets) {
    const u32 q = 6 * p.n + 1;
    EXPECT_EQ(get_vec4(p.at), (test::Vec4{f32_from_bits(0x10000000 | q), 0, 0,
                                          f32_from_bits(0x50000000 | q)}));
    EXPECT_EQ(get_u32(p.at + 16), 0x8000 | 2 * p.n);
    EXPECT_EQ(get_u32(p.at + 20), 0x30000000u);
    EXPECT_EQ(get_u32(p.at + 24), 0x412u);
    EXPECT_EQ(get_u32(p.at + 28), 0u);
  }
  struct Sprite {
    u32 at;
    u32 x1, y1, x2, y2;
  } sprites[] = {
      {first + 32, 4096, 4096, 0, 0},
      {second + 32, (256 - 16) << 4, (256 - 32) << 4, (256 - 128) << 4, (256 - 64) << 4},
      {second + 32 + 96, u32(256 - 300) << 4, (256 - 10) << 4, (256 - 20) << 4, (256 - 30) << 4},
  };
  for (const Sprite& s : sprites) {
    EXPECT_EQ(get_f32(s.at), 0.0f);
    EXPECT_EQ(get_f32(s.at + 4), 0.0f);
    EXPECT_EQ(get_f32(s.at + 8), 1.0f);
    EXPECT_EQ(get_u32(s.at + 12), 0xaaaaaaaau);  // words not written keep the buffer's
    EXPECT_EQ(get_vec4(s.at + 16)[0], f32_from_bits(0xaaaaaaaa));
    EXPECT_EQ(get_u32(s.at + 32), s.x1);
    EXPECT_EQ(get_u32(s.at + 36), s.y1);
    EXPECT_EQ(get_u32(s.at + 40), 0xaaaaaaaau);
    EXPECT_EQ(get_u32(s.at + 44), 0x8000u);
    EXPECT_EQ(get_f32(s.at + 48), 1.0f);
    EXPECT_EQ(get_f32(s.at + 52), 1.0f);
    EXPECT_EQ(get_f32(s.at + 56), 1.0f);
    EXPECT_EQ(get_u32(s.at + 80), s.x2);
    EXPECT_EQ(get_u32(s.at + 84), s.y2);
    EXPECT_EQ(get_u32(s.at + 92), 0u);
  }
}

// A count above a group's ten (group 0's next would be group 1's first rectangle, group 2's the
// object's holders and counts) draws the group's ten, read once for the packet and its loop:
// nothing past the group's 160 bytes is drawn. One line each.
TEST_F(Decals, ACountAboveTheGroupsTenDrawsItsTen) {
  const struct Case {
    u32 group;
    s32 count;
  } cases[] = {{0, 11}, {2, 12}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.group);
    host::diag_limits_reset();
    for (u32 g = 0; g < 3; ++g) put_u32(OBJ + COUNTS + 4 * g, g == k.group ? u32(k.count) : 0);
    for (u32 j = 0; j < 10; ++j) put_rect(k.group, j, s32(j), s32(2 * j), s32(3 * j), s32(4 * j));
    put_u32(CONTEXT + WIN_PTR, BUF);
    testing::internal::CaptureStderr();
    draw();
    const std::string err = testing::internal::GetCapturedStderr();
    const std::vector<std::string> e = events();
    ASSERT_EQ(e.size(), 3u);
    ASSERT_EQ(e[2].rfind("sprites 10 at ", 0), 0u) << e[2];
    const u32 at = BUF + u32(std::stoul(e[2].substr(14)));
    EXPECT_EQ(get_u32(at + 16), 0x8000u | 20);  // NLOOP: two registers' loops a rectangle
    EXPECT_EQ(written(), at + 16 * 62 - BUF) << "the DMA tag, the GIF tag and ten sprites";
    for (u32 j = 0; j < 10; ++j) {
      const u32 sprite = at + 32 + 96 * j;
      EXPECT_EQ(get_u32(sprite + 32), (256 - j) << 4) << j;
      EXPECT_EQ(get_u32(sprite + 84), (256 - 4 * j) << 4) << j;
    }
    char line[160];
    std::snprintf(line, sizeof line,
                  "[model] model object at %08x: decal group %u counts %d rectangles, of its 10: "
                  "10 are drawn\n",
                  OBJ, k.group, k.count);
    EXPECT_EQ(err, line);
  }
}

// A negative count (-1, or one whose six quadwords a rectangle would wrap the packet's size)
// draws nothing of its group, not even its source's set-up. One line each.
TEST_F(Decals, ANegativeCountDrawsNothing) {
  for (s32 count : {-1, s32(0x80000000)}) {
    SCOPED_TRACE(count);
    host::diag_limits_reset();
    put_u32(OBJ + COUNTS + 4, u32(count));
    put_u32(CONTEXT + WIN_PTR, BUF);
    testing::internal::CaptureStderr();
    draw();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(written(), 16 * RSTATE_QW);
    EXPECT_FALSE(resident(1));
    char line[160];
    std::snprintf(line, sizeof line,
                  "[model] model object at %08x: decal group 1 counts %d rectangles, of its 10: "
                  "0 are drawn\n",
                  OBJ, count);
    EXPECT_EQ(err, line);
  }
}

// A group whose texture holder is 0, or whose holder holds no Surface, draws nothing, not even a
// source's set-up (one line); the other groups are drawn. Low memory holds a pattern meanwhile:
// no holder or Surface is read from address 0 up.
TEST_F(Decals, AGroupWithoutItsSourceTextureDrawsNothing) {
  const struct Case {
    bool holder;
    const char* what;
  } cases[] = {{false, "no texture holder"}, {true, "no source texture"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    host::diag_limits_reset();
    for (u32 g = 0; g < 3; ++g) put_u32(OBJ + COUNTS + 4 * g, 1);
    put_u32(OBJ + TEX_HOLDERS + 4, k.holder ? HOLDERS + 32 : 0);
    put_u32(HOLDERS + 32 + 20, k.holder ? 0 : surface(1));
    put_u32(CONTEXT + WIN_PTR, BUF);
    std::string err;
    EXPECT_TRUE(test::low_memory_kept([&] {
      testing::internal::CaptureStderr();
      draw();
      err = testing::internal::GetCapturedStderr();
    }));
    const std::vector<std::string> e = events();
    ASSERT_EQ(e.size(), 6u);
    EXPECT_EQ((std::vector<std::string>{e[0], e[1], e[3], e[4]}),
              (std::vector<std::string>{"upload 0", "bind 0", "upload 2", "bind 2"}));
    EXPECT_EQ(e[2].rfind("sprites 1 at ", 0), 0u);
    EXPECT_EQ(e[5].rfind("sprites 1 at ", 0), 0u);
    char line[160];
    std::snprintf(line, sizeof line,
                  "[model] model object at %08x: decal group 1: %s: its rectangles are not "
                  "drawn\n",
                  OBJ, k.what);
    EXPECT_EQ(err, line);
  }
}

}  // namespace decal_composition_test
}  // namespace model_extras_test

namespace model_extras_test {
namespace decal_composition_test {

// A source whose holder the directory made of another class (a save object first for its key,
// its word +20 naming a Surface), or whose holder is no object the directory made, is neither
// uploaded nor bound, its sprites left out, with one line; the other sources are drawn as before.
TEST_F(Decals, ASourceWhoseHolderIsOfAnotherClassIsLeftOut) {
  const struct Case {
    u32 cls;  // the class the directory made the holder of, 0 for none
    const char* line;
  } cases[] = {{0x394c70,
                "decal group 1: texture holder its object at 006b1020 is of another class "
                "(00394c70)"},
               {0, "decal group 1: texture holder 006b1020 is no resource object the directory "
                   "made"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    put_u32(CONTEXT + WIN_PTR, BUF);
    put_u32(OBJ + COUNTS + 4, 1);
    put_rect(1, 0, 0, 0, 256, 256);
    put_u32(OBJ + COUNTS + 8, 1);
    put_rect(2, 0, 16, 32, 128, 64);
    if (k.cls != 0)
      guest::res_object_note(HOLDERS + 32 * 1, k.cls);  // as the directory notes a save object
    else
      guest::res_object_forget(HOLDERS + 32 * 1);
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    draw();
    const std::string err = testing::internal::GetCapturedStderr();
    const std::vector<std::string> e = events();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0], "upload 2");
    EXPECT_EQ(e[1], "bind 2");
    EXPECT_EQ(e[2].rfind("sprites 1 at ", 0), 0u);
    for (u32 s = 0; s < 3; ++s) EXPECT_FALSE(resident(s)) << s;
    EXPECT_NE(err.find(k.line), std::string::npos) << err;
  }
}

}  // namespace decal_composition_test
}  // namespace model_extras_test
