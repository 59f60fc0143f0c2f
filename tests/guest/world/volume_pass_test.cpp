#include "guest/model_draw/model_draw.h"
#include "tests/guest/world/world_module_fixture.h"
#include "tests/support/null_page.h"

namespace world_module_test {
namespace volume_pass_cases {

constexpr u32 HEADS = 0x5a0000, CELLS = 0x5a1000, VOLUMES = 0x5a2000, OWNERS = 0x5a8000;
constexpr u32 FN_DRAW = 0x0e7100, FN_LIGHT = 0x0e7110, CHILD = 0x5a9000, LIGHTS = 0x5aa000;

// A camera's frustum as the box test reads it: its bounding box and six planes.
enum class Sees { inside, crossing, below_500 };

class VolumePass : public WorldModuleTest {
 protected:
  void SetUp() override {
    WorldModuleTest::SetUp();
    world(4);
    put_u32(DEDUP_BUCKETS, 4);
    put_u32(DEDUP_HEADS, HEADS);
    put_f32(VOLUME_VIEW_THRESHOLD, 0.5f);
    // The volumes' callbacks are the owners' methods (game code no document gives): the draw
    // callback records its camera and clip flags, the light callback its light list and the
    // number of lights left in it.
    for (u32 fn : {FN_DRAW, FN_LIGHT})
      on_call(fn, [this, fn](GuestContext& c) {
        callbacks.push_back({fn, reg_u32(c, R_A0), reg_u32(c, R_A1),
                             fn == FN_DRAW ? reg_u32(c, R_A2) : lights_in(reg_u32(c, R_A1))});
      });
    // Two active lights: one in reach of every node at the origin, one far from them all.
    light(0, {5, 5, 5, 0}, 2.0f);
    light(1, {300, 0, 0, 0}, 2.0f);
    put_words(VOLUME_POOL_TABLE + 8, {0x143d50, 0x143d90});
    call<void>(0x143b90, VOLUME_POOL);
  }
  // Camera record k in `bucket`'s chain.
  u32 camera(u32 k, u32 bucket, Sees sees) {
    const u32 r = DEDUP_POOL + DEDUP_SLOT_BYTES * k, f = r + CAMREC_FRUSTUM;
    put_u32(r + CAMREC_NEXT, get_u32(HEADS + 4 * bucket));
    put_u32(HEADS + 4 * bucket, r);
    put_u32(DEDUP_POOL_USED, get_u32(DEDUP_POOL_USED) + 1);
    put_vec4(f + 144, {-1e9f, -1e9f, -1e9f, 0});
    put_vec4(f + 160, sees == Sees::below_500 ? Vec4{500, 500, 500, 0} : Vec4{1e9f, 1e9f, 1e9f, 0});
    for (u32 k2 = 0; k2 < 6; ++k2)
      put_vec4(f + 320 + 16 * k2, {0, 0, 0, sees == Sees::crossing ? 0.0f : -1.0f});
    return r;
  }
  // Light k of the light table's active chain at `at` with radius r.
  void light(u32 k, Vec4 at, f32 r) {
    const u32 e = LIGHTS + LIGHT_ENTRY_BYTES * k;
    put_u32(e + LE_INDEX, k);
    put_vec4(e + LE_POSITION, at);
    put_f32(e + LE_RADIUS, r);
    put_u32(e + LE_NEXT, get_u32(LIGHT_ACTIVE_HEAD));
    put_u32(LIGHT_ACTIVE_HEAD, e);
  }
  static u32 lights_in(u32 list) {
    u32 n = 0;
    for (u32 cell = mem_load32(list); cell != 0; cell = mem_load32(cell)) ++n;
    return n;
  }
  // The render-list buckets the draw types selected for the cameras, in order.
  std::vector<u32> buckets() {
    std::vector<u32> keys;
    for (u32 i = 0; i < get_u32(RLIST_USED); ++i)
      keys.push_back(get_u32(RLIST_BUCKETS + RLIST_BUCKET_BYTES * i + RB_KEY));
    return keys;
  }
  // Node bounds, volume cells (volume, bucket) and children.
  void node_at(u32 n, f32 lo, std::vector<std::pair<u32, u32>> volumes, std::vector<u32> kids) {
    put_vec4(n, {lo, lo, lo, 0});
    put_vec4(n + 16, {lo + 10, lo + 10, lo + 10, 0});
    put_u32(n + CN_VOLUME_COUNT, volumes.empty() ? 0 : 1);
    put_u32(n + CN_VOLUME_BELOW, kids.empty() ? 0 : 1);
    put_u32(n + NODE_CHILD_COUNT, u32(kids.size()));
    for (u32 k = 0; k < kids.size(); ++k) put_u32(n + NODE_CHILDREN + 4 * k, kids[k]);
    u32 link = n + CN_VOLUME_HEAD;
    for (auto [v, bucket] : volumes) {
      const u32 cell = CELLS + 16 * cells_++;
      put_u32(link, cell);
      put_u32(cell + CLNK_RECORD, v);
      put_u32(v + CV_BUCKET, bucket);
      link = cell + CLNK_NEXT;
    }
    put_u32(link, 0);
  }
  // Volume i, owned by owner i, with a draw callback and maybe a light callback: a box at the
  // origin, large enough to be drawn.
  static u32 volume(u32 i) { return VOLUMES + CV_BYTES * i; }
  void owned(u32 i, bool light) {
    put_u32(volume(i) + 4, OWNERS + 0x10 * i);
    put_f32(volume(i) + CV_SIZE_A, 1.0f);
    put_f32(volume(i) + CV_SIZE_B, 1.0f);
    put_words(volume(i) + CV_DRAW_CALLBACK, {0, 0xffffffff, FN_DRAW});
    if (light) put_words(volume(i) + CV_LIGHT_CALLBACK, {0, 0xffffffff, FN_LIGHT});
  }
  void expect_restored(std::vector<u32> records) {
    for (u32 r : records) {
      EXPECT_EQ(get_u8(r + CAMREC_ACTIVE), 1u);
      EXPECT_EQ(get_u8(r + CAMREC_INSIDE), 0u);
    }
    EXPECT_EQ(get_u32(VOLUME_POOL + VPOOL_ACTIVE_CAMERAS), records.size());
  }

  struct Callback {
    u32 fn, owner, a1, a2;
    bool operator==(const Callback&) const = default;
  };
  std::vector<Callback> callbacks;
  u32 cells_ = 0;
};

TEST_F(VolumePass, NoCamerasStillFlushesThePool) {
  call<void>(0x143bd0, VOLUME_POOL, 2u);
  const u32 v = call<u32>(0x143c60, VOLUME_POOL);
  call<void>(0x143d50, VOLUME_POOL, v, OWNERS, 0u);
  call<void>(0x143d90, VOLUME_POOL, v, 1u);
  call<void>(0x143cc0, VOLUME_POOL, v, 1u);
  // the volume lies in item 0's collision tree
  coll_link_pool_init(ctx);
  put_u32(OWNERS + GOBJ_VOLUME_LINK, u32(coll_node_link(ctx, node(0), -1, v)));
  put_u32(v + CVOL_NODE, node(0));
  call<void>(0x143df0, VOLUME_POOL);
  EXPECT_EQ(get_u32(DTYPE_VIEW), 0u);  // no camera was made current
  EXPECT_TRUE(buckets().empty());
  EXPECT_EQ(get_u32(v + CVOL_NODE), 0u) << "the detach took it out of the tree";
  EXPECT_EQ(get_u32(node(0) + CN_VOLUME_COUNT), 0u);
  EXPECT_EQ(get_u32(VOLUME_POOL + 12), 0u);
  EXPECT_EQ(get_u32(VOLUME_POOL + 36), v);
  EXPECT_EQ(get_u32(VOLUME_POOL + 28), 0u);
}

TEST_F(VolumePass, CamerasCullTheTreeAndVolumesGetTheirCallbacks) {
  const u32 a = camera(0, 1, Sees::inside), b = camera(1, 1, Sees::crossing);
  camera(2, 3, Sees::below_500);  // bucket 3's root lies beyond its box: rejected
  owned(0, true), owned(1, true), owned(2, true), owned(3, false);
  node_at(node(1), 0, {{volume(0), 1}, {volume(1), 5}}, {CHILD});
  node_at(CHILD, 0, {{volume(2), 1}}, {});
  node_at(node(3), 1000, {{volume(3), 3}}, {CHILD + 0x100});
  node_at(CHILD + 0x100, 1000, {{volume(3), 3}}, {});
  call<void>(0x143df0, VOLUME_POOL);
  const u32 o0 = OWNERS, o2 = OWNERS + 0x20;
  ASSERT_FALSE(callbacks.empty());
  const u32 lights = callbacks[0].a1;  // the pass's one light list
  // both cameras (b chained first) at the root, then at the child; a volume of another bucket
  // is left out; the clip flags are the camera's box test of the volume (b's planes all cross
  // it); the root sees both lights, the child only the one in reach of its box
  EXPECT_EQ(callbacks, (std::vector<Callback>{{FN_LIGHT, o0, lights, 2},
                                              {FN_DRAW, o0, b, 0x3f},
                                              {FN_LIGHT, o0, lights, 2},
                                              {FN_DRAW, o0, a, 0},
                                              {FN_LIGHT, o2, lights, 1},
                                              {FN_DRAW, o2, b, 0x3f},
                                              {FN_LIGHT, o2, lights, 1},
                                              {FN_DRAW, o2, a, 0}}));
  // each camera tested became the draw types' current view with its own render-list bucket;
  // bucket 3's camera rejects its root (and is not offered the child) after the others
  const u32 rejected = DEDUP_POOL + 2 * DEDUP_SLOT_BYTES;
  EXPECT_EQ(buckets(), (std::vector<u32>{b, a, rejected}));
  EXPECT_EQ(get_u32(DTYPE_VIEW), rejected);
  expect_restored({a, b, rejected});
}

TEST_F(VolumePass, ANodeRejectedByEveryCameraEndsItsSubtree) {
  const u32 a = camera(0, 0, Sees::below_500), b = camera(1, 0, Sees::below_500);
  owned(0, false);
  node_at(node(0), 1000, {{volume(0), 0}}, {CHILD});
  node_at(CHILD, 0, {{volume(0), 0}}, {});
  call<void>(0x143df0, VOLUME_POOL);
  EXPECT_TRUE(callbacks.empty());  // the child, with a volume in view, was not visited
  expect_restored({a, b});
  // a node without volume cells tests no camera, and children are visited only where the
  // subtree holds volumes
  node_at(node(0), 0, {}, {CHILD});
  node_at(CHILD, 0, {{volume(0), 0}}, {});
  put_u32(DTYPE_VIEW, 0);
  call<void>(0x143df0, VOLUME_POOL);
  EXPECT_EQ(get_u32(DTYPE_VIEW), a);  // tested last, at the child
  EXPECT_EQ(callbacks.size(), 2u);
  // an item without a collision tree holds no volume, whatever its cameras
  put_u32(item(0) + WI_COLL_ROOT, 0);
  put_u32(DTYPE_VIEW, 0);
  const u64 reached = test::null_page_reached();
  call<void>(0x143df0, VOLUME_POOL);
  EXPECT_EQ(test::null_page_reached(), reached);
  EXPECT_EQ(get_u32(DTYPE_VIEW), 0u);
  EXPECT_EQ(callbacks.size(), 2u);
  expect_restored({a, b});
}

}  // namespace volume_pass_cases
}  // namespace world_module_test
