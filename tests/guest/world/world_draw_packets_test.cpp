// The world's view traversal and draw-tree submission through the real draw types into the real
// drawing methods, down to the VIF1 packets the frame's draw pass builds: each item the camera
// sees is drawn after the upload of the camera it is seen with (the camera that looks out of a
// linked portal for the item behind it, in its own pass), what a closed portal hides is not
// drawn; and the clear of render pass 0 under view slots.
#include <cmath>
#include <vector>

#include "guest/math/math.h"
#include "guest/model_draw/model_draw.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/render_lists/render_lists.h"
#include "guest/world/world_view.h"
#include "tests/guest/draw_methods/draw_vu1_fixture.h"
#include "tests/guest/math/frustum_tables.h"
#include "tests/guest/world/draw_types_support.h"

namespace world_draw_test {
namespace {

using namespace guest;
using draw_methods_test::Tag;
using render_test::Qword;

constexpr u32 WORLD = 0x200000, ITEMS = WORLD + 0x1000, NODES = WORLD + 0x2000;
constexpr u32 PORTALS = WORLD + 0x3000, VISITS = WORLD + 0x4000, HEADS = WORLD + 0x4100;
constexpr u32 SETS = WORLD + 0x5000, DATA = WORLD + 0x6000, CAM = WORLD + 0x8000;
constexpr u32 DISPLAY_WIDTH = 0x3999b4, DISPLAY_HEIGHT = 0x3999bc;
constexpr s32 KEY = 14;  // the draw key of the items' batches: VU1 program 32
constexpr u32 QWORDS = 4;

class WorldPackets : public draw_methods_test::DrawVu1Test {
 protected:
  void SetUp() override {
    DrawVu1Test::SetUp();
    // The camera's display and the game's camera matrices, the frustum tables (game data).
    put_u32(DISPLAY_WIDTH, 640), put_u32(DISPLAY_HEIGHT, 448);
    put_f32(WORLD_TOUCH_ASPECT_A, 1.25f), put_f32(WORLD_TOUCH_ASPECT_B, 0.75f);
    put_mat4(CAMERA_G1, {{{1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}});
    put_mat4(CAMERA_G2, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 2, 0}, {0, 0, -1, 1}}});
    test::plant_frustum_tables();
    // The registry with the one type of the world's batches, as the start-up registers it.
    put_string(DTYPE_DEFAULT_NAME, "unused");
    put_string(0x381800, "world");
    dtype_registry_init(ctx);
    dtype_register(ctx, 0x1012, 0x381800, 0x1efa80, 0x1efab0, 0, -1);
    rlist_init(ctx);
    // Three rooms in a row: 0 -p0- 1 -p1- 2. p0 is linked: room 1 behind it is seen as from
    // portal 2, 30 to the side; p1 is closed.
    put_u32(WORLD_STATE + WS_DATA, WORLD);
    put_u32(WORLD + WD_ITEM_COUNT, 3);
    put_u32(WORLD + WD_ITEMS, ITEMS);
    put_u32(WORLD + WD_PORTAL_COUNT, 3);
    put_u32(WORLD + WD_PORTALS, PORTALS);
    for (u32 i = 0; i < 3; ++i) room(i);
    portal(0, 0, 1, 5.0f, WP_FLAG_LINKED);
    put_words(PORTALS + WP_LINK_0, {2, 2, 1, 1});
    put_mat4(PORTALS + WP_FRAME, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 5, 0, 1}}});
    portal(1, 1, 2, 40.0f, 0);
    put_u16(PORTALS + WP_BYTES + WP_OPEN, 0);
    portal(2, 0, 0, 5.0f, 0);
    put_u16(PORTALS + 2 * WP_BYTES + WP_OPEN, 0);
    put_mat4(PORTALS + 2 * WP_BYTES + WP_FRAME,
             {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {30, 5, 0, 1}}});
    references(0, {0});
    references(1, {0, 1});
    references(2, {1});
    put_u32(WORLD_STATE + WS_VISIT_COUNT, 3);
    put_u32(WORLD_STATE + WS_VISIT_ENTRIES, VISITS);
    put_u32(DEDUP_BUCKETS, 8);
    put_u32(DEDUP_HEADS, HEADS);
    // The frame's camera 25 before p0, looking at it.
    camera_init(ctx, CAM);
    camera_set_projection(ctx, CAM, 0.7853982f, 1.25f, 0.75f, 1.0f, 100.0f);
    put_u32(CAM + CAMERA_WORLD_MASTER, 1);
    put_mat4(CAM + CAMERA_WORLD, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, -20, 0, 1}}});
    camera_apply_viewport(ctx, CAM);
    put_u32(WORLD_FRAME_COUNTER, 1);
  }
  static u32 item(u32 i) { return ITEMS + 0x100 + 0x100 * i; }
  static u32 data(u32 i) { return DATA + 0x100 * i; }
  // Room i: present, its draw tree a root over [-100, 100] holding one set of one batch of the
  // world's type with key KEY and its own data.
  void room(u32 i) {
    put_u32(ITEMS + 4 * i, item(i));
    put_u32(item(i) + WI_INDEX, i);
    put_u32(WORLD_DRIVER_STATES + WORLD_DRIVER_STATE_STRIDE * i, WORLD_DRIVER_PRESENT);
    const u32 n = NODES + 0x200 * i, res = n + 0x100, list = n + 0x140;
    put_vec4(n + WDN_BOX_MIN, {-100, -100, -100, 0});
    put_vec4(n + WDN_BOX_MAX, {100, 100, 100, 0});
    put_u32(n + WDN_RES, res);
    put_u32(res + DRES_COUNT, 1), put_u32(res + DRES_ENTRIES, list);
    const u32 set = batch_set(ctx, SETS + 0x100 * i, 1, {0x1012}, data(i));
    put_u16(batch_of(set) + DB_PROGRAM, u16(KEY));
    put_u16(batch_of(set) + DB_QWORDS, u16(QWORDS));
    put_u32(list, set);
    put_u32(item(i) + WI_DRAW_ROOT, n);
    for (u32 k = 0; k < QWORDS; ++k) put_words(data(i) + 16 * k, {0xd0 + i, k, 0, 0});
  }
  // Portal s between rooms a and b: a quad over x, z in [-1, 1] in the plane y = y0.
  void portal(u32 s, u32 a, u32 b, f32 y0, u16 flags) {
    const u32 p = PORTALS + WP_BYTES * s, t0 = p + WP_TRI_0, t1 = p + WP_TRI_1;
    put_u16(p + WP_FLAGS, flags), put_u16(p + WP_OPEN, 1);
    put_words(p + WP_ITEM_0, {a, b});
    put_words(p + WP_DEPTH_0, {9, 9});
    put_vec4(t0, {-1, y0, -1, 0}), put_vec4(t0 + 16, {1, y0, 1, 0}), put_vec4(t0 + 32, {1, y0, -1, 0});
    put_vec4(t1, {-1, y0, -1, 0}), put_vec4(t1 + 16, {1, y0, 1, 0}), put_vec4(t1 + 32, {-1, y0, 1, 0});
    put_f32(t0 + WP_TRI_SCALE, 1.0f), put_f32(t1 + WP_TRI_SCALE, 1.0f);
  }
  void references(u32 i, std::vector<u32> portals) {
    const u32 list = item(i) + 0x80;
    put_u32(item(i) + WI_PORTAL_COUNT, u32(portals.size()));
    put_u32(item(i) + WI_PORTAL_LIST, list);
    for (u32 k = 0; k < portals.size(); ++k) put_u32(list + 4 * k, portals[k]);
  }
  // A view's screen matrix as it stands.
  static std::vector<u32> screen(u32 view) {
    std::vector<u32> out;
    for (u32 k = 0; k < 64; k += 4) out.push_back(mem_load32(view + DCAM_SCREEN + k));
    return out;
  }
  // The camera matrices' packet of a view: 14 qwords, its first four the view's screen matrix.
  static bool uploads(const Tag& t, const std::vector<u32>& matrix) {
    if (t.id() != 1 || t.qwc() != 14 || t.data.size() != 14) return false;
    for (u32 r = 0; r < 4; ++r)
      for (u32 k = 0; k < 4; ++k)
        if (t.data[r][k] != matrix[4 * r + k]) return false;
    return true;
  }
};

TEST_F(WorldPackets, TheItemsSeenAreDrawnWithTheirCameras) {
  dtype_frame_begin(ctx);
  dtype_set_current(ctx, CAM, 1);  // the frame draw's view
  call<void>(0x223d90, 0, CAM, 0);  // world_view_prepare
  // Room 1 is seen with the camera of view slot 0, as the camera table keeps it: another
  // placement, and pass 0 (its tag), where the frame's camera draws in pass 1.
  const u32 linked = get_u32(HEADS + 4);
  ASSERT_NE(linked, 0u);
  ASSERT_EQ(get_u32(WORLD_STATE + WS_SLOT_COUNT), 1u);
  ASSERT_NE(get_u32(linked + DCAM_SCREEN + 48), get_u32(CAM + DCAM_SCREEN + 48));
  EXPECT_EQ(get_u32(linked + CAMERA_TAG), 0u);
  // (Pass 1's portal surfaces move the table's cameras' near planes: their matrices as drawn.)
  const std::vector<u32> linked_screen = screen(linked), frame_screen = screen(CAM);
  const std::vector<Tag> tags = appended([&] { dtype_draw_frame(ctx); });

  // The draw calls of the items' batches: a reference to each one's data with program 32
  // started, room 2 behind the closed p1 not drawn. (The pass hooks draw the portal surface
  // and the clears under the view slot besides.)
  std::vector<u32> drawn;
  std::vector<size_t> at;
  for (size_t k = 0; k < tags.size(); ++k) {
    const Tag& t = tags[k];
    if (t.id() != 3 || t.addr < DATA || t.addr >= DATA + 0x1000) continue;
    drawn.push_back(t.addr);
    at.push_back(k);
    EXPECT_EQ(t.qwc(), QWORDS);
    ASSERT_EQ(t.data.size(), size_t(QWORDS));
    EXPECT_EQ(t.data[0][0], 0xd0 + (t.addr - DATA) / 0x100);
    EXPECT_EQ(t.vif1 >> 24, 0x14u);  // MSCAL
  }
  // Pass 0 draws room 1, pass 1 room 0.
  ASSERT_EQ(drawn, (std::vector<u32>{data(1), data(0)}));
  // Each draw call follows the upload of the camera its room was queued with.
  auto last_upload = [&](size_t before) -> u32 {
    for (size_t k = before; k-- > 0;) {
      if (uploads(tags[k], linked_screen)) return linked;
      if (uploads(tags[k], frame_screen)) return CAM;
    }
    return 0;
  };
  EXPECT_EQ(last_upload(at[0]), linked);
  EXPECT_EQ(last_upload(at[1]), CAM);
  EXPECT_EQ(get_u32(DRAW_VU1_PROGRAM), 32u);
}

TEST_F(WorldPackets, ANodeSeenByNoViewDrawsNothing) {
  // The frame's camera turned away from every room's box and the portals.
  put_mat4(CAM + CAMERA_WORLD, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 500, 0, 1}}});
  camera_apply_viewport(ctx, CAM);
  dtype_frame_begin(ctx);
  dtype_set_current(ctx, CAM, 1);
  call<void>(0x223d90, 0, CAM, 0);
  EXPECT_NE(get_u32(HEADS), 0u);  // room 0 was visited with the camera
  const std::vector<Tag> tags = appended([&] { dtype_draw_frame(ctx); });
  for (const Tag& t : tags) EXPECT_FALSE(t.id() == 3 && t.addr >= DATA && t.addr < DATA + 0x1000);
}

// Under view slots, in a world with a render-pass record, pass 0 starts with a clear of the
// colour and depth targets to 0; without slots, or without the record, it draws nothing.
TEST_F(WorldPackets, PassZeroClearsUnderViewSlots) {
  struct Case {
    u32 slots;
    s32 pass_state;
    bool clears;
  };
  for (const Case& k : {Case{0, 0, false}, Case{1, -1, false}, Case{1, 0, true}}) {
    SCOPED_TRACE(k.slots * 2 + u32(k.pass_state + 1));
    put_u32(WORLD_STATE + WS_SLOT_COUNT, k.slots);
    put_u32(WORLD_PASS_STATE, u32(k.pass_state));
    const std::vector<Tag> tags = appended([&] { call<void>(0x224fc0); });
    // The clear's colour write: RGBAQ 0 with Q 1.0, among the packet's A+D qwords.
    bool rgbaq = false;
    for (const Tag& t : tags)
      for (const Qword& q : t.data) rgbaq |= q[2] == 0x01 && q[0] == 0 && q[1] == 0x3f800000;
    EXPECT_EQ(!tags.empty(), k.clears);
    EXPECT_EQ(rgbaq, k.clears);
  }
}

}  // namespace
}  // namespace world_draw_test
