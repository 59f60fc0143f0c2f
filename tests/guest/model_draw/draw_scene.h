// A drawable model for the draw-callback and draw-pass tests: draw object, owner, scene object
// with its display component, mesh with one pre-built packet, camera whose view volume holds
// everything, the instance's animations' box and the VU1 program cache planted for the real
// routines, the textures (the material's S and the two layers L1 and L2) in a render core of
// their own; the light table, light sets, model light parameters and world words are the real
// modules' (left as start-up leaves them: no world, no light). The packets go through the real
// VIF1 packet context; the tests read what reached its ring.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "guest/model_draw/model_draw.h"
#include "guest/render_lists/render_lists.h"
#include "guest/render/render.h"
#include "tests/guest/model_draw/neighbour_state.h"
#include "tests/guest/render/render_core_test_support.h"
#include "tests/guest/render/render_test_support.h"

namespace draw_scene {

using namespace render_test;
using test::Mat4;
using test::Vec4;

constexpr u32 OBJ = 0x5e0000, OWNER = 0x5e1000, INST = 0x5e2000, MESH = 0x5e3000;
constexpr u32 SCENE = 0x5e4000, DISPLAY = 0x5e4800, CAMERA = 0x5e5000, ITEM = 0x5e6000;
constexpr u32 SEL_REC = 0x5e6100, MATERIAL = 0x5e6200, TEX_A = 0x5e6400, TEX_B = 0x5e6500;
constexpr u32 LAYER_A = 0x5e6600, LAYER_B = 0x5e6700, L1 = 0x5e6800, L2 = 0x5e6900;
constexpr u32 DRAW_CALL = 0x5e6a00, PREBUILT = 0x5e7000, RECS = 0x5e7100, ANIMS = 0x5e7800;
// The texels of S (64 x 64), L1 (32 x 32) and L2 (16 x 16).
constexpr u32 S_DATA = 0x5f0000, L1_DATA = 0x5f4000, L2_DATA = 0x5f5000;
constexpr u32 RING = VIF1_RING | 0x20000000;
constexpr u32 TRAIL = 0x4e4cc0, FLUSHING = 0x399cfc, FRAME_STEP = 0x39992c;
constexpr u32 GS_ALPHA_1 = 0x42, GS_TEST_1 = 0x47, GS_TEX0_1 = 0x06;

const Mat4 IDENTITY = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

class DrawScene : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    init();
    begin(VIF1);
    render_core_test::plant_format_tables();
    guest::render_core_init(ctx);
    draw_from = 0;
    guest::rstate_init(ctx);
    const std::pair<u32, std::pair<u32, u32>> surfaces[] = {
        {TEX_A, {64, S_DATA}}, {L1, {32, L1_DATA}}, {L2, {16, L2_DATA}}};
    for (auto [s, size_data] : surfaces) {
      guest::surface_init(ctx, s, 1, size_data.first, size_data.first, 0);
      put_u32(s + guest::SURFACE_LEVEL_DATA, size_data.second);
    }
    for (u32 a = 0; a < 0x1000; a += 8) {  // VU0 routines that return at once
      const u32 lower = 0x8000033c, upper = 0x400002ff;
      std::memcpy(g_vu_code[0] + a, &lower, 4);
      std::memcpy(g_vu_code[0] + a + 4, &upper, 4);
    }
    vu_code_dirty[0] = true;
    model_draw_test::plant_vu1_programs(true);
    put_u32(0x35e010, f32_bits(1e6f));  // one level of detail reaches everything
    put_u32(0x35e014, f32_bits(1.0f));
    // draw object, owner, scene, display component
    put_u32(OBJ + 4, OWNER);
    put_u32(OBJ + 8, INST);
    put_vec4(OBJ + 32, {1, 1, 1, 0});
    put_u32(OBJ + 80, MESH);
    put_u32(OWNER + 96, SCENE);
    put_u32(OWNER + 124, LAYER_A);
    put_u32(OWNER + 128, LAYER_B);
    put_u32(LAYER_A + 20, L1);
    put_u32(LAYER_B + 20, L2);
    put_mat4(SCENE + 48, IDENTITY);
    put_u32(SCENE + 160, DISPLAY);
    put_u32(DISPLAY + 20, 2);
    put_vec4(DISPLAY + 32, {1, 1, 1, 1});
    opacity(1.0f, 1.0f);
    // mesh: two skinning matrices, one plain pre-built packet
    put_u16(MESH + 8, 2);
    put_u16(MESH + 10, 2);
    put_u32(MESH + 100, 1);
    put_u32(MESH + 104, RECS);
    put_u16(RECS + 0, 0);
    put_u8(RECS + 3, 1);
    put_u16(RECS + 4, 1);
    put_u32(RECS + 12, PREBUILT);
    // camera: a view volume that holds everything
    put_vec4(CAMERA + 32 + 144, {-1000, -1000, -1000, 0});
    put_vec4(CAMERA + 32 + 160, {1000, 1000, 1000, 0});
    for (u32 k = 0; k < 6; ++k) {
      put_vec4(CAMERA + 32 + 320 + 16 * k, {0, 0, 0, -1});
      put_u32(CAMERA + 32 + 416 + 4 * k, 7u << 16);
    }
    put_mat4(CAMERA + 1376, {{{100, 0, 0, 0}, {0, 100, 0, 0}, {0, 0, 1, 1}, {2048, 2048, 0, 1}}});
    put_mat4(CAMERA + 1568, IDENTITY);
    // the item, its selector record and material; the call
    put_u32(ITEM + 0, SEL_REC);
    put_u32(ITEM + 4, MATERIAL);
    put_u32(MATERIAL + 4, TEX_A);
    put_u32(MATERIAL + 8, TEX_B);
    put_u32(DRAW_CALL + 4, ITEM);
    put_u32(DRAW_CALL + 12, CAMERA);
    put_u32(DRAW_CALL + 16, OBJ);
    put_vec4(0x381da0, {1, 1, 1, 1});
  }

  void opacity(f32 a, f32 b) {
    put_f32(DISPLAY + 56, a);
    put_f32(DISPLAY + 60, b);
  }
  // The draw type's state begin: S taken up and bound, as a pass finds it. What the ring holds
  // from here on is the draw's.
  void hold_texture() {
    guest::render_tex_acquire(ctx, TEX_A, guest::TEX_POOL_TRANSIENT, 3, guest::TEX_LEVELS_ALL, 0);
    guest::render_tex_bind(ctx, TEX_A, 0, 0);
    draw_from = (field(VIF1, WIN_PTR) & 0x0fffffff) | 0x20000000;  // as RING
  }
  // The animations' box is box_x..box_x + 2 along x, -1..1 across.
  u32 draw(u32 callback) {
    model_draw_test::plant_anim_box(INST, ANIMS, {box_x, -1, -1, 0}, {box_x + 2, 1, 1, 0});
    if (draw_from == 0) hold_texture();
    return call<u32>(callback, DRAW_CALL);
  }
  bool resident(u32 s) {
    return get_u32(s + guest::SURFACE_LEVEL_GS_ADDR) != guest::SURFACE_NOT_RESIDENT;
  }
  u32 transient_uses() { return get_u16(guest::TEX_TRANSIENT_USES); }

  // The textures of the draw, from the ring: whose texels were uploaded, which texture the
  // TEX0_1 in force named at each kick of the pre-built packet, and the last TEX0_1 sent. A
  // TEX0_1 value names a Surface by its size: S 64, L1 32, L2 16, 256 the composed one.
  struct Textures {
    std::vector<std::string> uploads, at_kick;
    std::vector<u64> tex0_at_kick;
    std::string last = "S";
    u64 last_tex0 = 0;
  };
  static std::string texture_name(u64 tex0) {
    switch ((tex0 >> 26) & 0xf) {
      case 6: return "S";
      case 5: return "L1";
      case 4: return "L2";
      case 8: return "composed";
      default: return "?";
    }
  }
  Textures textures() {
    Textures t;
    const u32 data[] = {S_DATA, L1_DATA, L2_DATA};
    const char* names[] = {"S", "L1", "L2"};
    for (u32 a = draw_from; a < RING + 0x40000; a += 16) {
      const Qword q = get_qword(a);
      if (q[0] == 0x30000001 && q[1] == PREBUILT) {
        t.at_kick.push_back(t.last);
        t.tex0_at_kick.push_back(t.last_tex0);
      } else if (q[2] == GS_TEX0_1 && q[3] == 0) {
        t.last_tex0 = q[0] | u64(q[1]) << 32;
        t.last = texture_name(t.last_tex0);
      } else if ((q[0] & 0x70000000) == 0x30000000) {
        for (u32 k = 0; k < 3; ++k)
          if (q[1] == data[k]) t.uploads.push_back(names[k]);
      }
    }
    return t;
  }
  // The VU1 programs whose microcode reached the ring, in order (each change of program
  // uploads one).
  std::vector<u32> programs() { return model_draw_test::vu1_programs_uploaded(RING, 0x40000); }

  // What reached the ring: the pre-built packet's kicks, and the ALPHA_1 and TEST_1 values
  // emitted before each kick and at the end.
  struct Emitted {
    u32 kicks = 0;
    std::vector<u64> alpha, test;      // every value emitted, in order
    std::vector<u64> alpha_at_kick;    // the last one before each kick
  };
  Emitted emitted() {
    Emitted e;
    u64 alpha = 0;
    const u32 end = RING + 0x40000;  // what the tests append stays well below this
    for (u32 a = RING; a < end; a += 16) {
      const Qword q = get_qword(a);
      if (q[0] == 0x30000001 && q[1] == PREBUILT) {
        ++e.kicks;
        e.alpha_at_kick.push_back(alpha);
      } else if (q[2] == GS_ALPHA_1 && q[3] == 0) {
        alpha = q[0] | u64(q[1]) << 32;
        e.alpha.push_back(alpha);
      } else if (q[2] == GS_TEST_1 && q[3] == 0) {
        e.test.push_back(q[0] | u64(q[1]) << 32);
      }
    }
    return e;
  }
  static u64 alpha_value(u32 a, u32 b, u32 cc, u32 d, u32 fix) {
    return a | b << 2 | cc << 4 | d << 6 | u64(fix) << 32;
  }

  f32 box_x = -1;

  u32 draw_from = 0;  // where the draw's part of the ring starts

  // Where in the draw's part of the ring the first qword that `match` accepts lies, from `from`
  // on (0: nowhere).
  template <typename F>
  u32 ring_find(F&& match, u32 from = 0) {
    for (u32 a = from != 0 ? from : draw_from; a < RING + 0x40000; a += 16)
      if (match(get_qword(a))) return a;
    return 0;
  }
};

}  // namespace draw_scene
