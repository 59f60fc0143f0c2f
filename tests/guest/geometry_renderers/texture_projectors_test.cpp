// The texture projectors: their lifetime and fade, their matrices, the projected copies a world
// node gets (order, fields, strict reach, full pool) and the drawing callbacks of type 0x1038.
#include <cmath>
#include <cstdio>
#include <functional>

#include "guest/math/math.h"
#include "guest/render_lists/render_lists.h"
#include "runtime/host/diag.h"
#include "tests/guest/geometry_renderers/geometry_fixture.h"
#include "tests/support/pack_file_notes.h"

namespace geometry_test {
namespace texture_projectors_test {

using test::Vec4;

constexpr u32 B_INIT = 0x253790, B_ADD = 0x253cb0, B_ADD_DROP = 0x253da0, B_UPDATE = 0x253ea0,
              B_PROJECT = 0x2538a0, B_UPLOAD = 0x254040;
constexpr u32 POS = 0x5b0000, MATRIX = 0x5b0040, HOLDER = 0x5b0100, TEX = 0x5b0200;
constexpr u32 NODE = 0x5b1000, LIST = 0x5b1100, ELEMS = 0x5b1200, OBJS = 0x5b1300, OBJ = 0x5b1400,
              OBJ_LIST = 0x5b1500, SRC = 0x5b2000;

class Projectors : public GeometryTest {
 protected:
  void SetUp() override {
    GeometryTest::SetUp();
    registry({0x1011, 0x10e8, 0x1038, 0x2000});
    put_u32(CAMERA + 24, 0);
    // The texture an image entry of the directory holds: a pack's Surface its class laid out.
    test::plant_holder(HOLDER, guest::RES_CLASS_SURFACE, TEX);
    render_core_test::plant_surface(TEX, {64, 64, 0, 1, 0, -1, 0, 0x200000});
    test::note_image_surface(TEX);
    call<void>(0x391230);  // the projectors and the axis-swap matrix
    call<void>(B_INIT);
    put_mat4(MATRIX, IDENTITY);
  }
  static u32 projector(u32 k) { return guest::B_PROJECTORS + 112 * k; }
  void add(Vec4 at, f32 hold, f32 fade) {
    put_vec4(POS, at);
    ctx.fpr[12].f = hold, ctx.fpr[13].f = fade, ctx.fpr[14].f = 1.0f;
    call<void>(B_ADD, POS, MATRIX, HOLDER);
  }
  void update(f32 dt) {
    ctx.fpr[12].f = dt;
    ps2_call(ctx, B_UPDATE);
  }
  // Source element i with batches of the given registry indices.
  u32 element(u32 i, std::initializer_list<u16> types) {
    const u32 e = SRC + 0x200 * i, b = e + 0x20;
    put_u8(e + 2, u8(10 + i));
    put_u32(e + 8, u32(types.size()));
    put_u32(e + 12, b);
    u32 j = 0;
    for (u16 t : types) {
      const u32 x = b + 40 * j;
      put_u16(x + 14, t);
      put_u32(x + 32, 0x7000 + 0x100 * i + j);
      put_u16(x + 28, u16(20 + j));
      put_u32(x + 36, 0x8000 + 0x100 * i + j);
      put_u16(x + 30, u16(30 + j));
      ++j;
    }
    return e;
  }
  // The world node: box (0..10)^3, own list {e0, e1}, objects {0, OBJ} with list {e2}.
  void node() {
    put_vec4(NODE, {0, 0, 0, 0});
    put_vec4(NODE + 16, {10, 10, 10, 0});
    put_u32(NODE + 84, LIST);
    put_u32(LIST, 2);
    put_u32(LIST + 16, ELEMS);
    put_u32(ELEMS, element(0, {0, 0}));
    put_u32(ELEMS + 4, element(1, {3, 1}));
    put_u32(NODE + 76, 2);
    put_u32(NODE + 92, OBJS);
    put_u32(OBJS, 0);
    put_u32(OBJS + 4, OBJ);
    put_u32(OBJ + 64, OBJ_LIST);
    put_u32(OBJ_LIST, 1);
    put_u32(OBJ_LIST + 16, ELEMS + 8);
    put_u32(ELEMS + 8, element(2, {1}));
  }
};

TEST_F(Projectors, PoolIsBuiltForDrawType0x1038) {
  for (u32 i : {0u, 319u}) {
    const u32 e = guest::B_COPY_ELEMENTS + 16 * i, b = guest::B_COPY_BATCHES + 40 * i;
    EXPECT_EQ(get_u16(e), 3);
    EXPECT_EQ(get_u8(e + 2), 1);
    EXPECT_EQ(get_u32(e + 8), 1u);
    EXPECT_EQ(get_u32(e + 12), b);
    EXPECT_EQ(get_u32(b), e);
    EXPECT_EQ(get_u32(b + 4), guest::B_COPY_TEXTURES + 16 * i);
    EXPECT_EQ(get_u16(b + 12), 29);
    EXPECT_EQ(get_u16(b + 14), 2);  // the registry index of 0x1038
    EXPECT_EQ(get_u32(b + 16), 0x253fd0u);
    EXPECT_EQ(get_u32(b + 20), 0x254040u);
    EXPECT_EQ(get_u32(b + 24), 0x2541a0u);
    EXPECT_TRUE(guest::dtype_material_calls_known(get_u32(b + 16), get_u32(b + 24)))
        << "material calls the frame's draw calls";
  }
  EXPECT_EQ(get_u32(guest::B_COPY_COUNT), 0u);
  EXPECT_EQ(get_u32(guest::B_PROJECTORS_IN_USE), 0u);
}

TEST_F(Projectors, ProjectorsHoldFadeAndFree) {
  struct Step { f32 dt, intensity; u32 in_use; };
  struct Case { f32 hold, fade; std::vector<Step> steps; } cases[] = {
      {0.1f, 0.0f, {{0.05f, 1.0f, 1}, {0.05f, 1.0f, 1}, {0.01f, 1.0f, 0}}},
      {1.0f, 2.0f, {{2.0f, 0.5f, 1}, {1.0f, 0.0f, 1}, {0.5f, 0.0f, 0}}}};
  for (const Case& k : cases) {
    add({1, 2, 3, 1}, k.hold, k.fade);
    EXPECT_EQ(get_u32(guest::B_PROJECTORS_IN_USE), 1u);
    EXPECT_EQ(get_u32(projector(0) + 4), HOLDER);
    EXPECT_EQ(get_vec4(projector(0) + 32), (Vec4{1, 2, 3, 1}));
    for (const Step& s : k.steps) {
      update(s.dt);
      EXPECT_EQ(get_f32(projector(0) + 20), s.intensity) << k.hold << " " << s.dt;
      EXPECT_EQ(get_u32(projector(0)), s.in_use);
      EXPECT_EQ(get_u32(guest::B_PROJECTORS_IN_USE), s.in_use);
    }
  }
  for (u32 i = 0; i < 6; ++i) add({f32(i), 0, 0, 1}, 5.0f, 0.0f);
  EXPECT_EQ(get_u32(guest::B_PROJECTORS_IN_USE), 5u);
  EXPECT_EQ(get_vec4(projector(4) + 32), (Vec4{4, 0, 0, 1}));
}

// A holder that is no image holder the directory made, or whose Surface its class never laid out,
// casts nothing (one line): the copies would take its word for their texture.
TEST_F(Projectors, AHolderOfNoLaidOutSurfaceCastsNothing) {
  const struct Case {
    const char* what;
    std::function<void()> spoil;
    const char* line;
  } cases[] = {
      {"no object the directory made", [] { guest::res_object_forget(HOLDER); },
       "[image] image: 005b0100 is no resource object the directory made: not drawn\n"},
      {"a Surface no pack resource holds", [] { guest::res_bytes_release(TEX, TEX + 0x100); },
       "[image] image at 005b0100: its Surface word 005b0200 names no pack resource's start: not "
       "drawn\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    test::plant_holder(HOLDER, guest::RES_CLASS_SURFACE, TEX);
    test::note_image_surface(TEX);
    k.spoil();
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    add({1, 2, 3, 1}, 1.0f, 0.0f);
    put_vec4(POS, {1, 2, 3, 1});
    call<void>(B_ADD_DROP, POS, HOLDER);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(get_u32(guest::B_PROJECTORS_IN_USE), 0u);
    EXPECT_EQ(get_u32(projector(0)), 0u);
    EXPECT_EQ(err, std::string(k.line) + k.line);
  }
}

TEST_F(Projectors, MatricesInvertScaleAndSwapAxes) {
  put_mat4(MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}}});
  put_vec4(POS, {5, 6, 7, 1});
  ctx.fpr[12].f = 1.0f, ctx.fpr[13].f = 0.0f, ctx.fpr[14].f = 0.5f;
  call<void>(B_ADD, POS, MATRIX, HOLDER);
  const test::Mat4 want = {{{2, 0, 0, 0}, {0, 0, 1, 0}, {0, 2, 0, 0}, {-10, -14, -6, 1}}};
  const test::Mat4 got = get_mat4(projector(0) + 48);
  for (u32 r = 0; r < 4; ++r)
    for (u32 i = 0; i < 4; ++i) EXPECT_NEAR(got[r][i], want[r][i], 1e-5) << r << i;
  // The drop projector sits 10 x f above the position: that point maps to the origin.
  put_vec4(POS, {1, 2, 3, 1});
  ctx.fpr[14].f = 0.5f;
  call<void>(B_ADD_DROP, POS, HOLDER);
  const test::Mat4 m = get_mat4(projector(1) + 48);
  const f32 t[3] = {1, 2, 8};
  for (u32 i = 0; i < 3; ++i)
    EXPECT_NEAR(m[3][i] + t[0] * m[0][i] + t[1] * m[1][i] + t[2] * m[2][i], 0.0f, 1e-5) << i;
}

TEST_F(Projectors, NodesGetOneCopyPerElementAndProjector) {
  node();
  add({5, 5, 5, 1}, 1.0f, 0.0f);
  add({-9.5f, 5, 5, 1}, 1.0f, 0.0f);
  add({5, 20, 5, 1}, 1.0f, 0.0f);  // exactly 10 beyond the box: too far
  const u32 nodes_before = get_u32(guest::DTYPE_NODE_COUNT);
  call<void>(B_PROJECT, NODE, 0x45);
  ASSERT_EQ(get_u32(guest::B_COPY_COUNT), 6u);
  // Per projector: element 0's first batch, element 1's second, the object's element 2.
  const u32 source[3][2] = {{0, 0}, {1, 1}, {2, 0}};
  for (u32 n = 0; n < 6; ++n) {
    const u32 e = guest::B_COPY_ELEMENTS + 16 * n, b = guest::B_COPY_BATCHES + 40 * n;
    const u32 i = source[n % 3][0], j = source[n % 3][1];
    EXPECT_EQ(get_u8(e + 2), 10 + i) << n;
    EXPECT_EQ(get_u8(e + 3), n / 3);
    EXPECT_EQ(get_u32(b + 32), 0x7000 + 0x100 * i + j);
    EXPECT_EQ(get_u16(b + 28), 20 + j);
    EXPECT_EQ(get_u32(b + 36), 0x8000 + 0x100 * i + j);
    EXPECT_EQ(get_u16(b + 30), 30 + j);
    EXPECT_EQ(get_u32(guest::B_COPY_TEXTURES + 16 * n + 4), TEX);
    const u32 queued = guest::DTYPE_NODES + 20 * (nodes_before + n);
    EXPECT_EQ(get_u32(queued + 4), b);
    EXPECT_EQ(get_u8(queued + 8), 0x05);
    EXPECT_EQ(get_u32(queued + 16), i == 2 ? OBJ : 0u);
  }
  // A full pool makes no more copies.
  put_u32(guest::B_COPY_COUNT, 319);
  call<void>(B_PROJECT, NODE, 0);
  EXPECT_EQ(get_u32(guest::B_COPY_COUNT), 320u);
  EXPECT_EQ(get_u32(guest::B_COPY_BATCHES + 40 * 319 + 32), 0x7000u);
}

TEST_F(Projectors, TypeCallbacksWrapTheCopies) {
  const u32 rs = get_u32(guest::RSTATE_DEPTH), ts = get_u32(guest::TEXSTATE_DEPTH);
  ps2_call(ctx, 0x253f40);
  EXPECT_EQ(get_u32(guest::RSTATE_DEPTH), rs + 1);
  EXPECT_EQ(get_u32(guest::TEXSTATE_DEPTH), ts + 1);
  const u32 rec = 0x5b0300;
  put_u32(rec + 4, TEX);
  u32 pos = ring_pos();
  call<void>(0x253fd0, rec);
  EXPECT_FALSE(directs(tags_since(pos), 0x06).empty());  // TEX0_1 bound
  call<void>(0x2541a0, rec);
  put_u32(guest::B_COPY_COUNT, 9);
  ps2_call(ctx, 0x2541b0);
  EXPECT_EQ(get_u32(guest::RSTATE_DEPTH), rs);
  EXPECT_EQ(get_u32(guest::TEXSTATE_DEPTH), ts);
  EXPECT_EQ(get_u32(guest::B_COPY_COUNT), 0u);
}

TEST_F(Projectors, UploadSendsTheMatrixWithIntegerIntensity) {
  const test::Mat4 pm = {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 1}}};
  const test::Mat4 object = {{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}}};
  const u32 rec = 0x5b0400, batch = guest::B_COPY_BATCHES + 40 * 3;
  put_u8(guest::B_COPY_ELEMENTS + 16 * 3 + 3, 2);
  put_mat4(projector(2) + 48, pm);
  put_mat4(0x5b0500, object);
  put_u32(rec + 4, batch);
  put_u32(rec + 16, 0x5b0500);
  struct Case { s8 mode; f32 intensity; u32 w; bool product; } cases[] = {
      {0, 1.0f, 128, false}, {4, 0.5f, 64, true}, {3, 0.0f, 0, false}};
  for (const Case& k : cases) {
    put_u8(rec + 9, u8(k.mode));
    put_f32(projector(2) + 20, k.intensity);
    const u32 pos = ring_pos();
    EXPECT_EQ(call<u32>(B_UPLOAD, rec), 0u);
    const auto tags = tags_since(pos);
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].vif1, 0x6c04c000u);
    const auto& d = tags[0].data;
    ASSERT_EQ(d.size(), 5u);
    for (u32 r = 0; r < 4; ++r)
      for (u32 i = 0; i < 4; ++i) {
        if (r == 3 && i == 3) continue;
        const f32 want = k.product && r < 3 ? 2 * pm[r][i] : pm[r][i];
        EXPECT_EQ(std::bit_cast<f32>(d[r][i]), want) << r << i;
      }
    EXPECT_EQ(d[3][3], k.w);
    EXPECT_EQ(d[4], (Qword{0x14000032, 0, 0, 0}));
  }
}

// A batch of the copies' type whose element names no projector of the five by its signed byte
// (as another batch of the type does through its own set): nothing is sent, it answers that it
// drew the node (the frame's draw sends nothing of it either), one line each; the projector
// records either side, which the index once reached, are not read into the packet.
TEST_F(Projectors, UploadOfACopyOfNoProjectorSendsNothing) {
  const u32 rec = 0x5b0400, set = 0x5b0600, batch = 0x5b0700;
  put_u32(batch + guest::DBATCH_OWNER, set);
  put_u32(rec + 4, batch);
  for (s8 k : {s8(5), s8(-1), s8(127), s8(-128)}) {
    SCOPED_TRACE(int(k));
    host::diag_limits_reset();
    put_u8(set + 3, u8(k));
    const u32 pos = ring_pos();
    testing::internal::CaptureStderr();
    EXPECT_EQ(call<u32>(B_UPLOAD, rec), 1u);
    char line[120];
    std::snprintf(line, sizeof line,
                  "[draw] projector copy at %08x: its projector %d is none of the 5: not drawn\n",
                  batch, int(k));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
    EXPECT_TRUE(tags_since(pos).empty());
  }
  put_u8(set + 3, 4);  // the last of the five
  const u32 pos = ring_pos();
  EXPECT_EQ(call<u32>(B_UPLOAD, rec), 0u);
  EXPECT_EQ(tags_since(pos).size(), 1u);
}

}  // namespace texture_projectors_test
}  // namespace geometry_test
