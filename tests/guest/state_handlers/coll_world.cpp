/*
 * Builds a collision world directly in guest memory, so that the queries under test read the same
 * kind of records the game would. reset() must run first: it plants the VU0 programs, rewinds the
 * arena and lays out one item with an empty root, and the other methods hang their records on that
 * root or on the body pool. Triangles go through a child node per item id, made on first use,
 * while bodies go either on the root's list or in the pool's chain. The addresses handed out are
 * guest addresses, and the next reset() reuses the memory behind them.
 */
#include "tests/guest/state_handlers/coll_world.h"

#include <cmath>
#include <cstring>

#include "guest/render/render.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"
#include "runtime/dma_vif_vu/dmac.h"
#include "vu_pages/verify/vu_page_images.h"

namespace sh_test {
namespace {

using test::Vec4;
using namespace guest;

constexpr u64 SEGMENT_P0 = 0x1fa187081659d100;
constexpr u64 SPHEROID_PAGES[4] = {0x9866b39901fa3eb2, 0x73c4615df8628878, 0x029f1974111b0a81,
                                   0xd02cbac48e6262c9};
constexpr u32 PAGE_BLOCK = 528;  // a NOP, an MPG of 64 pairs, the 512-byte page, two NOPs
// The root and node boxes are fixed at this half size and do not grow with their contents, so test
// geometry has to stay within it.
constexpr f32 FAR = 10000.0f;

void put_vec(u32 at, Vec4 v) {
  for (u32 i = 0; i < 4; ++i) mem_storef(at + 4 * i, v[i]);
}
Vec4 plus(Vec4 a, Vec4 b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3]}; }

// Program `index` as the game's table holds it: one VIF0 packet loading each page's image.
u32 plant_program(u32 index, u32 packet, const std::vector<std::pair<u8, u64>>& pages) {
  const u32 start = packet;
  for (const auto& [page, hash] : pages) {
    const VuPageImage* img = vu_page_image_find(0, page, hash);
    // A page without an image ends the planting before the program's record is written, so the
    // table never points to a partly built packet.
    if (img == nullptr) return packet;
    mem_store32(packet, 0);
    // MPG counts and addresses in 8-byte pairs: page 2 loads at pair 128. The NOP before it puts
    // the code at offset 8, on the 8-byte boundary that MPG data needs.
    mem_store32(packet + 4, 0x4a000000u | (64u << 16) | (64u * page));
    for (u32 i = 0; i < 512; i += 4) {
      u32 w;
      std::memcpy(&w, img->image + i, 4);
      mem_store32(packet + 8 + i, w);
    }
    mem_store32(packet + 520, 0);
    mem_store32(packet + 524, 0);
    packet += PAGE_BLOCK;
  }
  const u32 record = VU0PROG_RECORDS + VU0PROG_RECORD_BYTES * index;
  mem_store32(record + 4, start);
  // The length is in quadwords, 33 for a page and 132 for four; the two closing NOPs pad 520 bytes
  // to 528 to make it whole.
  mem_store16(record + 8, u16(PAGE_BLOCK / 16 * pages.size()));
  return packet;
}

}  // namespace

void CollWorld::reset() {
  mem_store32(D_CTRL, 1);  // the DMAC enabled, as the start-up leaves it
  u32 packet = plant_program(u32(COLL_VU0_SEGMENT), PROGRAMS, {{0, SEGMENT_P0}});
  plant_program(u32(COLL_VU0_SPHEROID), packet,
                {{0, SPHEROID_PAGES[0]}, {1, SPHEROID_PAGES[1]}, {2, SPHEROID_PAGES[2]},
                 {3, SPHEROID_PAGES[3]}});
  // All ones is the index of neither planted program, so neither counts as the current one.
  mem_store32(VU0PROG_CURRENT, 0xffffffff);
  put_vec(COLL_MARGIN, {0, 0, 0, 0});
  next_ = ARENA;
  // The map holds arena addresses, which mean nothing once the arena is rewound.
  nodes_.clear();
  chained_.clear();
  const u32 header = alloc(WD_HEADER_BYTES), table = alloc(16), item = alloc(WI_BYTES);
  header_ = header, item_ = item;
  portal_bytes_ = alloc(16);
  mem_store8(WORLD_STATE + WS_HAS_PORTALS, 0);
  mem_store32(WORLD_STATE + WS_PORTAL_BYTES, portal_bytes_);
  root_ = alloc(CN_BYTES);
  put_vec(root_ + CN_BOX_MIN, {-FAR, -FAR, -FAR, 0});
  put_vec(root_ + CN_BOX_MAX, {FAR, FAR, FAR, 0});
  mem_store32(item + WI_COLL_ROOT, root_);
  mem_store32(table, item);
  mem_store32(header + WD_ITEM_COUNT, 1);
  mem_store32(header + WD_ITEMS, table);
  mem_store32(WORLD_STREAM + WSTR_ITEMS + WSI_STATE, u32(WSTR_ITEM_PRESENT));
  mem_store32(WORLD_STREAM + WSTR_ITEM_COUNT, 1);
  mem_store32(WORLD_DATA_WORD, header);
  // Comes after root_ is set, because it writes the root's list fields.
  clear_bodies();
}

// A bump allocator: 20 bytes advance the arena by 32, keeping each record on a 16-byte boundary.
// The zeroing matters, since arena memory is reused and callers leave links and counts at their
// initial 0.
u32 CollWorld::alloc(u32 bytes) {
  const u32 at = next_;
  next_ += (bytes + 15) & ~15u;
  for (u32 i = 0; i < bytes; i += 4) mem_store32(at + i, 0);
  return at;
}

u32 CollWorld::node_of(u32 item) {
  if (auto it = nodes_.find(item); it != nodes_.end()) return it->second;
  const u32 n = alloc(CN_BYTES), batch = alloc(CTB_BYTES), tris = alloc(CTRI_BYTES * NODE_TRIS);
  put_vec(n + CN_BOX_MIN, {-FAR, -FAR, -FAR, 0});
  put_vec(n + CN_BOX_MAX, {FAR, FAR, FAR, 0});
  // The item id sits in the upper half of the word: item 3 gives 0x30000.
  mem_store32(n + NODE_ID, item << 16);
  mem_store32(n + NODE_PARENT, root_);
  mem_store32(n + CN_TRI_BATCH, batch);
  mem_store32(batch + CTB_TRIS, tris);
  const u32 k = mem_load32(root_ + NODE_CHILD_COUNT);
  mem_store32(root_ + NODE_CHILDREN + 4 * k, n);
  mem_store32(root_ + NODE_CHILD_COUNT, k + 1);
  nodes_[item] = n;
  return n;
}

u32 CollWorld::triangle(u32 item, Vec4 a, Vec4 b, Vec4 c, u16 flags) {
  const u32 batch = mem_load32(node_of(item) + CN_TRI_BATCH);
  const u32 i = mem_load32(batch + CTB_COUNT);
  // A full batch takes no more: the 33rd triangle of an item returns 0 and changes nothing.
  if (i >= NODE_TRIS) return 0;
  const u32 t = mem_load32(batch + CTB_TRIS) + CTRI_BYTES * i;
  move(t, a, b, c);
  mem_store16(t + CTRI_FLAGS, flags);
  mem_store16(t + CTRI_REC96, 0xffff);  // no surface colour record: the vertex colours
  mem_store32(batch + CTB_COUNT, i + 1);
  return t;
}

u32 CollWorld::quad(u32 item, Vec4 corner, Vec4 e1, Vec4 e2, u16 flags) {
  // The equal corners only reserve two adjacent records with their flags; their zero area gives no
  // usable scale until move_quad() sets the real corners and scale.
  const u32 first = triangle(item, corner, corner, corner, flags);
  triangle(item, corner, corner, corner, flags);
  move_quad(first, corner, e1, e2);
  return first;
}

void CollWorld::move_quad(u32 tri, Vec4 corner, Vec4 e1, Vec4 e2) {
  // Both triangles share the diagonal from corner to p2 and wind the same way, so they face the
  // same side. `tri` must be a quad's first record, as the second is taken to follow it directly.
  const Vec4 p1 = plus(corner, e1), p2 = plus(plus(corner, e1), e2), p3 = plus(corner, e2);
  move(tri, corner, p1, p2);
  move(tri + CTRI_BYTES, corner, p2, p3);
}

// The corners, and the normal's scale as the game's triangles hold it: the reciprocal of the
// doubled area, so that the cross product of the edges scales to a unit normal.
void CollWorld::move(u32 tri, Vec4 a, Vec4 b, Vec4 c) {
  put_vec(tri + CTRI_A, {a[0], a[1], a[2], 0});
  put_vec(tri + CTRI_B, {b[0], b[1], b[2], 0});
  put_vec(tri + CTRI_C, {c[0], c[1], c[2], 0});
  // Only the length of this cross product is used, so its direction, opposite to the facing
  // normal, does not matter. Corners (0,0,0), (2,0,0), (2,2,0) give length 4 and a scale of 0.25.
  const f32 e1[3] = {c[0] - b[0], c[1] - b[1], c[2] - b[2]}, e2[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const f32 x[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
  mem_storef(tri + CTRI_DATA, 1.0f / std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]));
}

u32 CollWorld::body(u32 owner, u32 kind, Vec4 centre, f32 bound, f32 extent_h, f32 extent_v,
                    u32 mask, bool listed) {
  const u32 b = alloc(CB_BYTES), link = alloc(CLNK_BYTES);
  mem_store32(b + CB_OWNER, owner);
  mem_store32(b + CB_KIND, kind);
  mem_store32(b + CB_MASK, mask);
  mem_store8(b + CB_STATIC, 1);
  // Both matrices get the same placement, so the body shows no movement between them.
  for (u32 m : {CB_MATRIX, CB_PREVIOUS}) {
    put_vec(b + m, {1, 0, 0, 0});
    put_vec(b + m + 16, {0, 1, 0, 0});
    put_vec(b + m + 32, {0, 0, 1, 0});
    put_vec(b + m + 48, {centre[0], centre[1], centre[2], 1});
  }
  put_vec(b + CB_CENTRE, {centre[0], centre[1], centre[2], 0});
  mem_storef(b + CB_BOUND, bound);
  mem_storef(b + CB_EXTENT_H, extent_h);
  mem_storef(b + CB_EXTENT_V, extent_v);
  if (!listed) {  // in the pool's chain, after the others
    if (chained_.empty()) mem_store32(BODY_POOL + CMGR_CHAIN, b);
    else mem_store32(chained_.back() + CB_POOL_LINK_A, b);
    // The pool keeps the union of its bodies' masks: masks 1 and 8 give 9.
    mem_store32(BODY_POOL + BPOOL_FLAG_OR, mem_load32(BODY_POOL + BPOOL_FLAG_OR) | mask);
    chained_.push_back(b);
    return b;
  }
  // On the root's list, after the others.
  mem_store32(link + CLNK_RECORD, b);
  // The first link becomes both head and tail, its own links staying 0 from alloc().
  if (mem_load32(root_ + CN_BODY_HEAD) == 0) {
    mem_store32(root_ + CN_BODY_HEAD, link);
  } else {
    const u32 tail = mem_load32(root_ + CN_BODY_TAIL);
    mem_store32(tail + CLNK_NEXT, link);
    mem_store32(link + CLNK_PREV, tail);
  }
  mem_store32(root_ + CN_BODY_TAIL, link);
  mem_store32(root_ + CN_BODY_COUNT, mem_load32(root_ + CN_BODY_COUNT) + 1);
  // Bodies are listed on the root alone, so the count below it equals its own, read back after the
  // increment.
  mem_store32(root_ + CN_BODY_BELOW, mem_load32(root_ + CN_BODY_COUNT));
  mem_store32(b + CB_NODE, root_);
  return b;
}

u32 CollWorld::sphere(u32 owner, Vec4 centre, f32 radius, u32 mask) {
  const u32 b = body(owner, SHAPE_SPHERE, centre, radius, radius, radius, mask, true);
  mem_storef(b + CB_SPHERE_RADIUS, radius);
  return b;
}

u32 CollWorld::box(u32 owner, Vec4 centre, Vec4 half, u32 mask) {
  // The bound is the half diagonal, which reaches the corners: half sizes (3, 4, 12) give 13, with
  // extents 4 across and 12 up.
  const f32 bound = std::sqrt(half[0] * half[0] + half[1] * half[1] + half[2] * half[2]);
  const u32 b = body(owner, SHAPE_BOX, centre, bound, std::fmax(half[0], half[1]), half[2], mask, true);
  put_vec(b + CB_BOX_HALF, {half[0], half[1], half[2], 0});
  return b;
}

u32 CollWorld::scanned(u32 owner, Vec4 centre, u32 mask, f32 extent_h, f32 extent_v) {
  return body(owner, SHAPE_KINDS, centre, 0.0f, extent_h, extent_v, mask, false);
}

// Does not switch the portal bytes on; item_has_portals() does that separately.
void CollWorld::linked_surface(Vec4 corner, Vec4 e1, Vec4 e2, Vec4 moved, u32 to) {
  const u32 portals = alloc(2 * WP_BYTES), list = alloc(16);
  const Vec4 p1 = plus(corner, e1), p2 = plus(p1, e2), p3 = plus(corner, e2);
  const Vec4 tris[2][3] = {{corner, p1, p2}, {corner, p2, p3}};
  for (u32 k = 0; k < 2; ++k) {
    const u32 t = portals + (k == 0 ? WP_TRI_0 : WP_TRI_1);
    move(t, tris[k][0], tris[k][1], tris[k][2]);
    mem_storef(t + WP_TRI_SCALE, 1.0f);
  }
  for (u32 k = 0; k < 2; ++k) {
    const u32 s = portals + WP_BYTES * k;
    put_vec(s + WP_FRAME, {1, 0, 0, 0});
    put_vec(s + WP_FRAME + 16, {0, 1, 0, 0});
    put_vec(s + WP_FRAME + 32, {0, 0, 1, 0});
    put_vec(s + WP_FRAME + 48, k == 0 ? Vec4{0, 0, 0, 1} : Vec4{moved[0], moved[1], moved[2], 1});
    mem_store32(s + WP_ITEM_0, to);
    mem_store32(s + WP_ITEM_1, to);
  }
  // Leaving by either side of the first: into the second, by its other side (no half turn).
  mem_store16(portals + WP_OPEN, 1);
  mem_store16(portals + WP_FLAGS, WP_FLAG_LINKED);
  mem_store32(portals + WP_LINK_0, 1);
  mem_store32(portals + WP_LINK_1, 1);
  mem_store32(portals + WP_LINK_SIDE_0, 1);
  mem_store32(portals + WP_LINK_SIDE_1, 0);
  mem_store32(header_ + WD_PORTALS, portals);
  mem_store32(header_ + WD_PORTAL_COUNT, 2);
  // The item lists only surface 0; surface 1 is counted in the header and reached through the
  // link.
  mem_store32(list, 0);
  mem_store32(item_ + WI_PORTAL_COUNT, 1);
  mem_store32(item_ + WI_PORTAL_LIST, list);
}

// Sets the world's byte and the item's own together, so the two agree.
void CollWorld::item_has_portals(bool on) {
  mem_store8(WORLD_STATE + WS_HAS_PORTALS, on ? 1 : 0);
  mem_store8(portal_bytes_, on ? 1 : 0);
}

void CollWorld::clear_bodies() {
  for (u32 f : {CN_BODY_HEAD, CN_BODY_TAIL, CN_BODY_COUNT, CN_BODY_BELOW}) mem_store32(root_ + f, 0);
  mem_store32(BODY_POOL + CMGR_CHAIN, 0);
  mem_store32(BODY_POOL + BPOOL_FLAG_OR, 0);
  // Must be emptied with the chain head, or the next pooled body would be linked behind a removed
  // one and the head would stay 0.
  chained_.clear();
}

}  // namespace sh_test
