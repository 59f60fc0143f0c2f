// Fixture of the collision tests: the world fixture with collision trees, triangle batches and
// bodies built in guest memory, items made present through the streaming driver's states, and
// the collision queries' VU0 programs 4 and 5 (coll_programs.h).
#pragma once
#include <cstring>

#include "guest/world/world_collision.h"
#include "tests/guest/world/coll_programs.h"
#include "tests/guest/world/world_fixture.h"

namespace world_test {

using test::Vec4;

class CollTest : public WorldTest {
 protected:
  using Mat4 = test::Mat4;
  static constexpr u32 PROGRAM_PACKETS = 0x0e0000, ARENA = 0x900000, D_CTRL_REGISTER = 0x1000e000;
  void SetUp() override {
    WorldTest::SetUp();
    put_u32(D_CTRL_REGISTER, 1);  // DMA enabled, as the system start-up leaves it
    plant_collision_programs(PROGRAM_PACKETS);
    put_vec4(guest::COLL_MARGIN, {0.25f, 0.25f, 0.25f, 0.0f});
    next_ = ARENA;
  }
  void TearDown() override {
    remove_collision_programs();
    WorldTest::TearDown();
  }

  u32 alloc(u32 bytes) {
    const u32 at = next_;
    next_ += (bytes + 15) & ~15u;
    for (u32 i = 0; i < bytes; i += 4) put_u32(at + i, 0);
    return at;
  }
  // A collision node with its box, id and parent (linked as the parent's next child).
  u32 node(u32 parent, Vec4 lo, Vec4 hi, u32 id) {
    using namespace guest;
    const u32 n = alloc(CN_BYTES);
    put_vec4(n + CN_BOX_MIN, lo);
    put_vec4(n + CN_BOX_MAX, hi);
    put_u32(n + NODE_ID, id);
    put_u32(n + NODE_PARENT, parent);
    if (parent != 0) {
      const u32 k = get_u32(parent + NODE_CHILD_COUNT);
      put_u32(parent + NODE_CHILDREN + 4 * k, n);
      put_u32(parent + NODE_CHILD_COUNT, k + 1);
    }
    return n;
  }
  struct Tri {
    Vec4 a, b, c;
    u16 flags = 1;
    Vec4 data = {};  // +48: the segment program's outcome (x hit, y fraction)
  };
  // A CollTriBatch of the records, attached to `node` when it is not 0.
  u32 batch(const std::vector<Tri>& tris, u32 node = 0) {
    using namespace guest;
    const u32 b = alloc(CTB_BYTES), r = alloc(CTRI_BYTES * u32(tris.size()));
    put_u32(b + CTB_COUNT, u32(tris.size()));
    put_u32(b + CTB_TRIS, r);
    for (size_t i = 0; i < tris.size(); ++i) {
      const u32 t = r + CTRI_BYTES * u32(i);
      put_vec4(t + CTRI_A, tris[i].a);
      put_vec4(t + CTRI_B, tris[i].b);
      put_vec4(t + CTRI_C, tris[i].c);
      put_vec4(t + CTRI_DATA, tris[i].data);
      put_u16(t + CTRI_FLAGS, tris[i].flags);
    }
    if (node != 0) put_u32(node + CN_TRI_BATCH, b);
    return b;
  }
  // A body of the owner `owner` (item index `item`) with identity matrices at `at`.
  u32 body(u32 kind, Vec4 pos, u32 item = 0) {
    using namespace guest;
    const u32 b = alloc(CB_BYTES), owner = alloc(192);
    put_u32(owner + GOBJ_ITEM, item);
    put_u32(b + CB_OWNER, owner);
    put_u32(b + CB_KIND, kind);
    put_u32(b + CB_MASK, 1);
    Mat4 m = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, pos}};
    m[3][3] = 1.0f;
    put_mat4(b + CB_MATRIX, m);
    put_mat4(b + CB_PREVIOUS, m);
    put_vec4(b + CB_CENTRE, {pos[0], pos[1], pos[2], 0.0f});
    return b;
  }
  // Appends the body to the node's body list.
  void link_body(u32 node, u32 b) {
    using namespace guest;
    const u32 link = alloc(CLNK_BYTES);
    put_u32(link + CLNK_RECORD, b);
    if (get_u32(node + CN_BODY_HEAD) == 0) {
      put_u32(node + CN_BODY_HEAD, link);
    } else {
      const u32 tail = get_u32(node + CN_BODY_TAIL);
      put_u32(tail + CLNK_NEXT, link);
      put_u32(link + CLNK_PREV, tail);
    }
    put_u32(node + CN_BODY_TAIL, link);
    put_u32(node + CN_BODY_COUNT, get_u32(node + CN_BODY_COUNT) + 1);
    put_u32(b + CB_NODE, node);
  }
  // A world of items whose collision roots are `roots`; the items of `present` are present.
  void world(const std::vector<u32>& roots, u32 present) {
    using namespace guest;
    const u32 w = alloc(WD_HEADER_BYTES), table = alloc(4 * u32(roots.size()) + 4);
    put_u32(w + WD_ITEM_COUNT, u32(roots.size()));
    put_u32(w + WD_ITEMS, table);
    for (size_t i = 0; i < roots.size(); ++i) {
      const u32 item = alloc(WI_BYTES);
      put_u32(item + WI_COLL_ROOT, roots[i]);
      put_u32(table + 4 * u32(i), item);
      put_u32(WORLD_STREAM + WSTR_ITEMS + WSI_BYTES * u32(i) + WSI_STATE,
              (present >> i & 1) != 0 ? WSTR_ITEM_PRESENT : WSTR_ITEM_LOADING);
    }
    put_u32(WORLD_STREAM + WSTR_ITEM_COUNT, u32(roots.size()));
    put_u32(WORLD_DATA_WORD, w);
  }
  // A segment query from `s` to `e` with the masks the ground tests pass.
  u32 query(Vec4 s, Vec4 e) {
    using namespace guest;
    const u32 q = alloc(CQ_BYTES);
    put_vec4(q + CQ_START, s);
    put_vec4(q + CQ_END, e);
    put_vec4(q + CQ_DIR, {e[0] - s[0], e[1] - s[1], e[2] - s[2], 0.0f});
    put_u32(q + CQ_BODY_INCLUDE, 0xffffffff);
    put_u32(q + CQ_TRI_EXCLUDE, 160);
    put_u32(q + CQ_TRI_INCLUDE, 0xffffffff);
    return q;
  }
  u32 next_ = ARENA;
};

}  // namespace world_test
