// The draw queue renderer through the real VIF1 packet context: what a pass draws or skips, the
// opaque batches and their geometry references, the instance data of every batch kind (inverse
// matrices, tint, lights, pulse, point lights), the translucent variant under its render state,
// the constant block and camera upload, the light pickers, and program 40 started at its own
// entries in either cache slot (also run through the DMAC into VU1).
#include <cstdio>
#include <map>

#include "guest/math/math.h"
#include "runtime/dma_vif_vu/vu.h"
#include "runtime/host/diag.h"
#include "tests/guest/draw_methods/draw_items_fixture.h"

namespace draw_methods_test {
namespace draw_queue_render_test {

constexpr u32 OPAQUE = 0x2315a0, TRANSLUCENT = 0x231e40, ENQUEUE = 0x231430, RESET = 0x2313b0;
constexpr u32 INIT = 0x230e90, UPLOAD_CONSTANTS = 0x232660, UPLOAD_CAMERA = 0x232810;
constexpr u32 ATTENUATED = 0x232a50, POINT = 0x232c80;
constexpr u32 TYPE_A = 0x448200, SLOT0 = 0x50c7a0, PASS = 0x399c58;
constexpr u32 BATCHES = 0x5c0000, GEOMETRY = 0x600000, MATRICES = 0x5c2000, ITEMS = 0x5c4000;
constexpr u32 CODE40 = 0x5c8000, CODE41 = 0x5c8100, OUT = 0x5c9000;
// A batch's material calls: the renderer calls known ones only, so the test's stand in at the
// entries of one known pair (mat_begin_animated and mat_end).
constexpr u32 BEGIN_CB = 0x1f10c0, END_CB = 0x1f13e0;
constexpr u32 UNPACK_TOPS = 0x6c00c000;

u32 mscal(u32 slot, u32 entry) { return 0x14000000u | (800 + 624 * slot + entry); }

class QueueRender : public DrawMethodsTest {
 protected:
  void SetUp() override {
    DrawMethodsTest::SetUp();
    for (u32 i = 0; i < 10; ++i) put_words(0x3824d0 + 16 * i, {0x9000 + i, 0, 0, 0});
    put_words(0x382570, {0x11, 0x22, 0x33, 0x44});
    call<void>(INIT);
    put_u32(TYPE_A, 0x9000);
    put_u32(TYPE_A + 7712, 1);
    plant_program(40, CODE40);
    plant_program(41, CODE41);
    guest::vu1prog_reset(ctx);
    put_u32(CAMERA + 24, 0);
    put_u32(CAMERA2 + 24, 1);
    put_mat4(CAMERA + 1376, {{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}}});
    call<void>(RESET);
  }
  u32 item(u32 i) { return ITEMS + 0x100 * i; }
  // Item i with its part matrix (a translation by (i, 2i, 3i)), opacity and tint.
  u32 plant_item(u32 i) {
    const u32 it = item(i), m = MATRICES + 64 * i;
    const f32 t = f32(i);
    put_mat4(m, {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {t, 2 * t, 3 * t, 1}}});
    put_u32(it, m);
    put_mat4(it + 16, IDENTITY);
    put_vec4(it + 80, {0.5f, 0.25f, 0.125f, 1});
    put_f32(it + 160, 1.0f - t / 64);
    return it;
  }
  u32 batch(u32 i, u16 kind, u32 state = 1) {
    const u32 b = BATCHES + 40 * i;
    put_u32(b + 4, 0x7e57);
    put_u32(b + 8, state);
    put_u16(b + 12, kind);
    put_u16(b + 28, 9);
    put_u32(b + 32, GEOMETRY + 0x100 * i);
    put_u32(b + 36, 0);
    return b;
  }
  void enqueue(u32 b, u32 it, u32 flags, u32 camera = CAMERA) {
    put_u32(0x399db8, camera);
    call<void>(ENQUEUE, b, TYPE_A, it, flags);
  }
  // The tags of one draw in pass `pass`, from the first batch on (after the constants, the
  // camera upload and the scissor packet).
  std::vector<Tag> draw(u32 address, u32 pass, s32 first = 0, s32 count = 5) {
    put_u32(PASS, pass);
    const u32 from = ring_pos();
    call<void>(address, u32(first), u32(count));
    all = tags_since(from);
    std::vector<Tag> out;
    bool camera_seen = false;
    for (size_t i = 0; i < all.size(); ++i) {
      if (all[i].id() == 1 && all[i].vif1 == 0x6c04c000 && all[i].qwc() == 16) {
        camera_seen = true;
        ++i;  // the scissor packet follows
        continue;
      }
      if (camera_seen) out.push_back(all[i]);
    }
    return out;
  }
  std::vector<Tag> all;
};

TEST_F(QueueRender, PassesWithoutWorkBuildNothing) {
  enqueue(batch(0, 21), plant_item(0), 0, CAMERA2);  // drawn in pass 1 only
  EXPECT_EQ(get_u8(0x399dc4), 0);
  draw(OPAQUE, 0);
  EXPECT_TRUE(all.empty());  // pass 0 without the flag: nothing, not even the program
  EXPECT_EQ(call<s32>(0x1d4eb0, 40u), -1);
  draw(OPAQUE, 1, 5, 4);  // slots without entries
  EXPECT_TRUE(all.empty());
  put_u32(TYPE_A + 7712, 0);  // the type is not registered
  draw(OPAQUE, 1);
  EXPECT_TRUE(all.empty());
  put_u32(TYPE_A + 7712, 1);
  EXPECT_FALSE(draw(OPAQUE, 1).empty());
}

TEST_F(QueueRender, ThirteenInstancesMakeTwoBatchesOfOneGeometry) {
  const u32 b = batch(0, 21);
  for (u32 i = 0; i < 13; ++i) enqueue(b, plant_item(i), 0);
  const auto t = draw(OPAQUE, 0);
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0].w0, 0x10000000u | 61);
  EXPECT_EQ(t[0].vif0, 0u);
  EXPECT_EQ(t[0].vif1, UNPACK_TOPS | 61 << 16);
  EXPECT_EQ(t[0].data[0][0], 12u);
  EXPECT_EQ(t[0].data[0][1], 60u);
  // newest first: item 12 is the first element; matrix rows, then (0, 0, 0, opacity)
  EXPECT_EQ(t[0].data[4], (Qword{f32_bits(12), f32_bits(24), f32_bits(36), f32_bits(1)}));
  EXPECT_EQ(t[0].data[5], (Qword{0, 0, 0, f32_bits(1.0f - 12.0f / 64)}));
  for (u32 k : {1u, 3u}) {
    EXPECT_EQ(t[k].w0, 0x30000000u | 9);
    EXPECT_EQ(t[k].addr, GEOMETRY);
    EXPECT_EQ(t[k].vif0, mscal(0, 0x0f));
    EXPECT_EQ(t[k].vif1, mscal(0, 0x50));
  }
  EXPECT_EQ(t[2].qwc(), 6u);
  EXPECT_EQ(t[2].vif1, UNPACK_TOPS | 6 << 16);
  EXPECT_EQ(t[2].data[0][0], 1u);
  EXPECT_EQ(t[2].data[0][1], 5u);
  EXPECT_EQ(t[2].data[4][0], f32_bits(0));  // item 0, queued first
}

TEST_F(QueueRender, EveryKindWritesItsInstanceData) {
  put_light(1, {10, 0, 0, 0}, {1.0f, 0.5f, 0.25f, 20.0f});
  put_light(3, {0, 4, 0, 0}, {0.8f, 0.8f, 0.8f, 0.0f});
  struct Case {
    u16 kind;
    u32 q, entry;
  } cases[] = {{20, 10, 0x1e}, {22, 14, 0x2d}, {23, 6, 0x3c}, {30, 5, 0x23}, {31, 7, 0x32}};
  for (const Case& k : cases) {
    call<void>(RESET);
    const u32 it = plant_item(2);
    put_u32(it + 96, 0xa);  // lights 1 and 3
    const u32 b = batch(0, k.kind);
    put_u32(b + 36, OUT + 0x100);  // the pulse record: constant 0.7
    put_words(OUT + 0x100, {0, 0, 0, f32_bits(0.7f)});
    enqueue(b, it, 0);
    const auto t = draw(OPAQUE, 0);
    const u32 elements = k.kind == 31 ? 2 : 1;
    ASSERT_EQ(t.size(), 2u) << k.kind;
    EXPECT_EQ(t[0].qwc(), 1 + elements * k.q) << k.kind;
    EXPECT_EQ(t[0].data[0][1], elements * k.q);
    EXPECT_EQ(t[1].vif1, mscal(0, k.entry));
    const auto& d = t[0].data;
    // the rigid inverse of rows (0,1,0), (-1,0,0), (0,0,1), t = (2, 4, 6)
    const Qword inverse[4] = {{0, f32_bits(-1), 0, 0}, {f32_bits(1), 0, 0, 0},
                              {0, 0, f32_bits(1), 0}, {f32_bits(-4), f32_bits(2), f32_bits(-6), f32_bits(1)}};
    if (k.kind == 20 || k.kind == 22) {
      for (u32 r = 0; r < 4; ++r) {
        for (u32 w = 0; w < 4; ++w)
          EXPECT_EQ(d[6 + r][w] & 0x7fffffff, inverse[r][w] & 0x7fffffff) << k.kind << " " << r;
      }
      EXPECT_EQ(d[10], (Qword{f32_bits(0.5f), f32_bits(0.25f), f32_bits(0.125f), f32_bits(1)}));
    }
    if (k.kind == 22) {
      // lights 1 and 3 from the item's world matrix at the origin
      EXPECT_EQ(d[11], (Qword{f32_bits(10), 0, 0, f32_bits(1)}));
      EXPECT_EQ(d[12], (Qword{0, f32_bits(4), 0, f32_bits(1)}));
      EXPECT_EQ(d[13], (Qword{f32_bits(0.5f), f32_bits(0.25f), f32_bits(0.125f), 0}));
      EXPECT_EQ(d[14], (Qword{0, 0, 0, 0}));  // zero range: fully attenuated
    }
    if (k.kind == 23) {
      EXPECT_EQ(d[6], (Qword{0, 0, f32_bits(0.7f), f32_bits(128)}));
    }
    if (k.kind == 31) {
      // light 1 at (10, 0, 0) in part space: r3 + 10 r0 = (-4, -8, -6); 1/20; its colour
      EXPECT_EQ(d[6], (Qword{f32_bits(-4), f32_bits(-8), f32_bits(-6), f32_bits(0.05f)}));
      EXPECT_EQ(d[7], (Qword{f32_bits(1), f32_bits(0.5f), f32_bits(0.25f), f32_bits(1)}));
      // light 3: zero range gives the largest float
      EXPECT_EQ(d[6 + 7], (Qword{f32_bits(0), f32_bits(2), f32_bits(-6), 0x7f7fffff}));
    }
  }
  // a point-light instance without lights: one element from the zeroed slot
  call<void>(RESET);
  const u32 it = plant_item(2);
  put_u32(it + 96, 0);
  enqueue(batch(0, 31), it, 0);
  const auto t = draw(OPAQUE, 0);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].data[0][0], 1u);
  EXPECT_EQ(t[0].data[6], (Qword{f32_bits(-4), f32_bits(2), f32_bits(-6), 0x7f7fffff}));
  EXPECT_EQ(t[0].data[7], (Qword{0, 0, 0, 0}));
}

TEST_F(QueueRender, CamerasOfTheOtherPassAndBatchCallbacks) {
  const u32 b = batch(0, 21);
  put_u32(b + 16, BEGIN_CB);
  put_u32(b + 24, END_CB);
  std::vector<u32> cb;
  on_call(BEGIN_CB, [&](GuestContext& c) { cb.push_back(reg_u32(c, R_A0)); });
  on_call(END_CB, [&](GuestContext& c) { cb.push_back(~reg_u32(c, R_A0)); });
  enqueue(b, plant_item(0), 0x10000, CAMERA2);  // both passes
  enqueue(b, plant_item(1), 0, CAMERA2);        // pass 1 only
  enqueue(b, plant_item(2), 0x20000, CAMERA2);  // translucent, pass 1
  auto t = draw(OPAQUE, 0);  // the camera's pass is 1, but its entry is drawn in both
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].data[0][0], 1u);  // only the both-passes instance's pass-0 copy
  EXPECT_EQ(cb, (std::vector<u32>{0x7e57, ~0x7e57u}));
  t = draw(OPAQUE, 1);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].data[0][0], 2u);
  // translucent: one cnt of Q + 1 per instance of the pass
  cb.clear();
  t = draw(TRANSLUCENT, 1);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].qwc(), 6u);
  EXPECT_EQ(t[0].vif1, UNPACK_TOPS | 6 << 16);
  EXPECT_EQ(t[0].data[0][0], 1u);
  EXPECT_EQ(t[1].vif1, mscal(0, 0x50));
  EXPECT_EQ(cb.size(), 2u);
  // in pass 0 its list B holds no instance of the pass: a header of count 0, no reference
  t = draw(TRANSLUCENT, 0);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].qwc(), 6u);
  EXPECT_EQ(t[0].data[0][0], 0u);
  // a state record without any list-B instance is skipped, callbacks included
  call<void>(RESET);
  enqueue(b, plant_item(0), 0);
  cb.clear();
  EXPECT_TRUE(draw(TRANSLUCENT, 0).empty());
  EXPECT_TRUE(cb.empty());
  t = draw(OPAQUE, 0);
  EXPECT_EQ(cb.size(), 2u);
}

// A batch's material calls that are not a known pair (a translated function that is no
// material call with an address where no function starts, a set-up without its own end, or an
// end without its set-up) are called neither before nor after its geometry, which is drawn as
// ever; one line for each such batch, however often it is drawn. The function that is no
// material call is watched by a stand-in at its entry; the known pair's stand in too.
TEST_F(QueueRender, OnlyKnownMaterialCallsAreCalled) {
  constexpr u32 BUTTON_SET_POSITION = 0x293710, NO_CODE = 0x40001000;
  std::vector<u32> called;
  for (u32 f : {BUTTON_SET_POSITION, BEGIN_CB, END_CB})
    on_call(f, [&called, f](GuestContext&) { called.push_back(f); });
  const struct {
    u32 begin, end;
  } cases[] = {{BUTTON_SET_POSITION, NO_CODE}, {BEGIN_CB, 0}, {0, END_CB}, {BEGIN_CB, 0x1f1430}};
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.begin << " " << k.end);
    host::diag_limits_reset();
    call<void>(RESET);
    const u32 b = batch(0, 21);
    put_u32(b + 16, k.begin);
    put_u32(b + 24, k.end);
    enqueue(b, plant_item(0), 0);
    char line[128];
    std::snprintf(line, sizeof line,
                  "[draw] batch at %08x: its material calls 0x%08x and 0x%08x are no material "
                  "calls: drawn without them\n",
                  b, k.begin, k.end);
    for (int frame = 0; frame < 2; ++frame) {
      called.clear();
      testing::internal::CaptureStderr();
      const auto t = draw(OPAQUE, 0);
      EXPECT_EQ(testing::internal::GetCapturedStderr(), frame == 0 ? line : "");
      EXPECT_TRUE(called.empty());
      ASSERT_EQ(t.size(), 2u);  // its instance data and the reference to its geometry
      EXPECT_EQ(t[1].addr, GEOMETRY);
    }
  }
}

// A batch without a material (its texture record none, 0) has its material calls called with
// none: a known set-up would take the record at address 0 for its texture record and lay the
// texture it names out. As in the frame's draw, neither it nor its end is called; the geometry is
// drawn as ever. With the material, both are called with it.
TEST_F(QueueRender, MaterialCallsAreCalledOnlyWithAMaterial) {
  std::vector<u32> called;
  for (u32 f : {BEGIN_CB, END_CB})
    on_call(f, [&called, f](GuestContext& c) { called.push_back(f ^ reg_u32(c, R_A0)); });
  for (const u32 material : {0u, 0x7e57u}) {
    SCOPED_TRACE(material);
    call<void>(RESET);
    const u32 b = batch(0, 21);
    put_u32(b + 4, material);
    put_u32(b + 16, BEGIN_CB);
    put_u32(b + 24, END_CB);
    enqueue(b, plant_item(0), 0);
    called.clear();
    testing::internal::CaptureStderr();
    const auto t = draw(OPAQUE, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const std::vector<u32> expected =
        material == 0 ? std::vector<u32>{} : std::vector<u32>{BEGIN_CB ^ material, END_CB ^ material};
    EXPECT_EQ(called, expected);
    ASSERT_EQ(t.size(), 2u);  // its instance data and the reference to its geometry
    EXPECT_EQ(t[1].addr, GEOMETRY);
  }
}

TEST_F(QueueRender, TranslucentCallbacksPushDrawAndPop) {
  guest::rstate_init(ctx);
  const u32 depth = get_u32(guest::RSTATE_DEPTH);
  put_u32(PASS, 0);
  u32 from = ring_pos();
  call<void>(0x231d70);
  EXPECT_EQ(get_u32(guest::RSTATE_DEPTH), depth + 1);
  auto t = tags_since(from);
  ASSERT_EQ(t.size(), 1u);
  ASSERT_EQ(t[0].qwc(), 16u);
  // ALPHA_1 (Cs - Cd) As + Cd, TEST_1 ZTST 2 without alpha test, PRIM TME and ABE
  std::map<u32, u64> regs;
  for (u32 i = 1; i < 16; ++i) regs[t[0].data[i][2]] = u64(t[0].data[i][1]) << 32 | t[0].data[i][0];
  EXPECT_EQ(regs[0x42] & 0xff, 0x44u);
  EXPECT_EQ(regs[0x47] & 1, 0u);
  EXPECT_EQ(regs[0x47] >> 17 & 3, 2u);
  EXPECT_EQ(regs[0x00] & 0x50, 0x50u);
  enqueue(batch(0, 21), plant_item(0), 0x20000);
  from = ring_pos();
  call<void>(0x231e00);
  EXPECT_EQ(get_u32(guest::RSTATE_DEPTH), depth);
  t = tags_since(from);
  ASSERT_GE(t.size(), 2u);
  EXPECT_EQ(t.back().qwc(), 16u);  // the popped state emitted again
  bool referenced = false;
  for (const Tag& k : t) referenced |= k.id() == 3 && k.addr == GEOMETRY;
  EXPECT_TRUE(referenced);
}

TEST_F(QueueRender, ConstantBlockAndCameraUpload) {
  put_vec4(LIGHTSET_A + 16, {0.0f, -1.0f, 0.0f, 0.0f});
  put_vec4(LIGHTSET_A + 80, {0.1f, 0.2f, 0.3f, 0.4f});
  put_vec4(LIGHTSET_B + 80, {5, 6, 7, 8});
  put_words(guest::WORLD_ENV_RED, {f32_bits(10), f32_bits(20), f32_bits(30)});
  struct Case {
    u32 a;
    f32 b, expect;
  } cases[] = {{0x3f800000, 1.0f, 0.0f}, {0x80000001, 0.0f, 2147483648.0f}, {5, 2.0f, -2130706432.0f + 5}};
  for (const Case& k : cases) {
    put_u32(guest::WORLD_ENV_FLOAT_A, k.a);
    put_f32(guest::WORLD_ENV_FLOAT_B, k.b);
    call<void>(INIT);
    EXPECT_EQ(get_vec4(0x50c680 + 16 * 12), (Vec4{k.b, k.expect, 0, 0})) << std::hex << k.a;
  }
  const Qword q6 = {get_u32(0x50c6e0), get_u32(0x50c6e4), get_u32(0x50c6e8), get_u32(0x50c6ec)};
  EXPECT_EQ(q6, (Qword{0x00008001, 0x1002c000, 0x0000000f, 0}));
  EXPECT_EQ(get_u32(0x50c6f4), 0x10024000u);
  EXPECT_EQ(get_vec4(0x50c680), (Vec4{-1, 0, 0, 1}));
  EXPECT_EQ(get_vec4(0x50c680 + 16 * 5), (Vec4{0, 0, 1, 1}));
  EXPECT_EQ(get_vec4(0x50c700), (Vec4{5, 6, 7, 8}));
  EXPECT_EQ(get_vec4(0x50c710), (Vec4{0.1f, 0.2f, 0.3f, 0}));
  EXPECT_EQ(get_u32(0x50c720), 0x80000000u);
  EXPECT_EQ(get_f32(0x50c724), 1.0f);
  EXPECT_EQ(get_u32(0x50c728), 0x80000000u);
  EXPECT_EQ(get_vec4(0x50c730), (Vec4{10, 20, 30, 0}));
  put_mat4(OUT, IDENTITY);
  guest::mat4_rotate_z(ctx, OUT, 2.6179938f);
  EXPECT_EQ(get_mat4(0x50c750), get_mat4(OUT));
  EXPECT_EQ(get_u32(0x50c79c), 0x14000000u);
  EXPECT_EQ(get_u32(SLOT0 + 116 * 4 + 12), 0x9004u);

  // every upload: one cnt of 18 and one cnt of 1 once the program is resident
  call<u32>(0x1d4cd0, 41u);  // program 41 takes slot 0, so 40 goes to slot 1
  for (u32 round = 0; round < 2; ++round) {
    const u32 from = ring_pos();
    call<void>(UPLOAD_CONSTANTS);
    auto t = tags_since(from);
    if (round == 0) {
      ASSERT_EQ(t.size(), 3u);  // the MPG upload of program 40 first
      EXPECT_EQ(t[0].vif1 >> 24, 0x4au);
      t.erase(t.begin());
    }
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].w0, 0x10000000u | 18);
    EXPECT_EQ(t[0].vif1, 0x6c11c000u);
    EXPECT_EQ(t[0].data[8], (Qword{f32_bits(5), f32_bits(6), f32_bits(7), f32_bits(8)}));
    EXPECT_EQ(t[0].data[17], (Qword{0, 0, 0, mscal(1, 0)}));
    EXPECT_EQ(t[1].w0, 0x10000000u | 1);
    EXPECT_EQ(t[1].vif1, 0x30000000u);
    EXPECT_EQ(t[1].data[0], (Qword{0x11, 0x22, 0x33, 0x44}));
  }
  put_mat4(CAMERA + 1056, {{{0, 7, 0, 0}, {0, 8, 0, 0}, {0, 9, 0, 0}, {0, 0, 0, 1}}});
  put_mat4(CAMERA + 1184, {{{3, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 3, 0}, {0, 0, 0, 3}}});
  const u32 from = ring_pos();
  call<void>(UPLOAD_CAMERA, CAMERA);
  const auto t = tags_since(from);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].w0, 0x10000000u | 16);
  EXPECT_EQ(t[0].vif1, 0x6c04c000u);
  EXPECT_EQ(t[0].data[0][0], f32_bits(2));
  EXPECT_EQ(t[0].data[4], (Qword{mscal(1, 0x0a), 0, 0, 0x6c08c000}));
  EXPECT_EQ(t[0].data[5][0], f32_bits(3));
  EXPECT_EQ(t[0].data[13], (Qword{mscal(1, 0x14), 0, 0, 0x6c01c000}));
  EXPECT_EQ(t[0].data[14], (Qword{f32_bits(7), f32_bits(8), f32_bits(9), f32_bits(1)}));
  EXPECT_EQ(t[0].data[15], (Qword{0, 0, 0, mscal(1, 0x46)}));
}

TEST_F(QueueRender, ProgramInEitherSlotIsStartedAtItsEntriesThroughTheDmac) {
  for (u32 a = 0; a < 16384; a += 8) {  // every pair ends the program
    const u32 lower = 0x8000033c, upper = 0x400002ff;
    std::memcpy(g_vu_code[1] + a, &lower, 4);
    std::memcpy(g_vu_code[1] + a + 4, &upper, 4);
  }
  vu_code_dirty[1] = true;
  for (u32 w = 0; w < 4; w += 2) put_words(CODE40 + 4 * w, {0x8000033c, 0x400002ff});
  for (u32 slot = 0; slot < 2; ++slot) {
    guest::vu1prog_reset(ctx);
    put_u32(0x399b48, 0);
    if (slot == 1) call<u32>(0x1d4cd0, 41u);
    call<void>(RESET);
    enqueue(batch(0, 23), plant_item(0), 0);
    const auto t = draw(OPAQUE, 0);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[1].vif0, mscal(slot, 0x0f));
    EXPECT_EQ(t[1].vif1, mscal(slot, 0x3c));
    end(VIF1);
    wait(VIF1);
    // the last start was the batch's geometry entry in the program's slot
    EXPECT_EQ(vu1_vi[VU_REG_TPC], 800 + 624 * slot + 0x3c + 2) << slot;
    begin(VIF1);
  }
}

TEST_F(QueueRender, LightPickersTakeTheFirstTwoSetBits) {
  for (u32 i = 0; i < 32; ++i) put_light(i, {f32(i), 0, 0, 0}, {1, 1, 1, 8});
  struct Case {
    u32 bits;
    std::vector<u32> lights;
  } cases[] = {{0, {}}, {0x6, {1, 2}}, {0x80000001, {0, 31}}, {0xf, {0, 1}}};
  for (const Case& k : cases) {
    for (u32 a = 0; a < 64; a += 4) put_u32(OUT + a, 0xffffffff);
    EXPECT_EQ(call<s32>(POINT, OUT, OUT + 32, 0u, k.bits), s32(k.lights.size()));
    for (u32 i = 0; i < 2; ++i) {
      const bool taken = i < k.lights.size();
      EXPECT_EQ(get_vec4(OUT + 16 * i), (taken ? Vec4{f32(k.lights[i]), 0, 0, 8} : Vec4{0, 0, 0, 0}));
      EXPECT_EQ(get_vec4(OUT + 32 + 16 * i), (taken ? Vec4{1, 1, 1, 1} : Vec4{0, 0, 0, 0}));
    }
  }
  // attenuation by the distance to the matrix's translation, never negative
  put_light(0, {0, 0, 0, 0}, {1.0f, 0.5f, 2.0f, 10.0f});
  struct Att {
    f32 x, a;
  } atts[] = {{0, 1.0f}, {4, 0.6f}, {10, 0.0f}, {25, 0.0f}};
  for (const Att& k : atts) {
    put_mat4(OUT + 64, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, k.x, 0, 1}}});
    EXPECT_EQ(call<s32>(ATTENUATED, OUT, OUT + 32, OUT + 64, 1u), 1);
    EXPECT_EQ(get_vec4(OUT), (Vec4{0, 0, 0, 1}));
    EXPECT_EQ(get_vec4(OUT + 32), (Vec4{k.a, 0.5f * k.a, 2.0f * k.a, 0})) << k.x;
  }
}

}  // namespace draw_queue_render_test
}  // namespace draw_methods_test
