// A collision world in guest memory for the handlers' tests, queried by the real world queries:
// VU0 programs 4 (segment against triangle) and 5 (spheroid against triangle) as the game's
// program table holds them (game data: the code images of their pages, in VIF0 packets that the
// program selection sends through the real DMAC), one present item whose collision root has a
// child node per item id with that id's triangles, bodies listed on the root (for the queries)
// and bodies chained in the body pool (for its scans).
#pragma once
#include <map>
#include <vector>

#include "tests/support/guest_fixture.h"

namespace sh_test {

class CollWorld {
 public:
  static constexpr u32 PROGRAMS = 0x870000, ARENA = 0x880000, ARENA_END = 0x8c0000;
  static constexpr u32 NODE_TRIS = 32, BODIES = 16;

  // The programs planted and an empty world: one present item, a root without triangles or
  // bodies, and an empty body pool.
  void reset();

  // A triangle of item `item` (counter-clockwise seen from the side it faces) with its surface
  // flags; its record.
  u32 triangle(u32 item, test::Vec4 a, test::Vec4 b, test::Vec4 c, u16 flags = 1);
  // Two triangles of the parallelogram corner, corner + e1, corner + e1 + e2, corner + e2 (facing
  // e1 x e2); the first one's record.
  u32 quad(u32 item, test::Vec4 corner, test::Vec4 e1, test::Vec4 e2, u16 flags = 1);
  // Moves a triangle's corners; moves the two triangles of a quad.
  void move(u32 tri, test::Vec4 a, test::Vec4 b, test::Vec4 c);
  void move_quad(u32 tri, test::Vec4 corner, test::Vec4 e1, test::Vec4 e2);

  // A static body of `owner` on the root's list (the queries test it), its matrix the identity
  // placed at `centre`: a sphere of `radius`, or a box of half sizes `half`.
  u32 sphere(u32 owner, test::Vec4 centre, f32 radius, u32 mask = 0xffffffff);
  u32 box(u32 owner, test::Vec4 centre, test::Vec4 half, u32 mask = 0xffffffff);
  // A body of `owner` in the body pool's chain, for the pool's scans: its extents (by default
  // wide enough to meet the scans wherever they look); it has no shape the queries would hit.
  u32 scanned(u32 owner, test::Vec4 centre, u32 mask = 0xffffffff, f32 extent_h = 10000.0f,
              f32 extent_v = 10000.0f);
  // Takes every body off the root and out of the pool.
  void clear_bodies();

  // The item gets portals: one open surface, the square corner, corner + e1, corner + e1 + e2,
  // corner + e2, linked to a second surface whose frame is the translation `moved` and that
  // leads into item `to` whichever side the first is crossed from.
  void linked_surface(test::Vec4 corner, test::Vec4 e1, test::Vec4 e2, test::Vec4 moved, u32 to);
  // Whether the item counts as having portals (its byte in the world's portal bytes).
  void item_has_portals(bool on);

 private:
  u32 alloc(u32 bytes);
  u32 node_of(u32 item);
  u32 body(u32 owner, u32 kind, test::Vec4 centre, f32 bound, f32 extent_h, f32 extent_v, u32 mask,
           bool listed);
  u32 next_ = ARENA;
  u32 root_ = 0;
  std::map<u32, u32> nodes_;  // item -> node
  std::vector<u32> chained_;
  u32 header_ = 0, item_ = 0, portal_bytes_ = 0;
};

}  // namespace sh_test
