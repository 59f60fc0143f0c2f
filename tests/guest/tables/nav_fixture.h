// Set-up of the navigation mesh tests: a builder of mesh data blocks (regions with variants,
// links, routing matrix, switches; next-edge tables computed from the neighbour triples), the
// executable's signature text and log formats, a heap arena, and a view object with an
// axis-aligned frustum in slot 0 of the one-slot object table.
#pragma once
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "guest/paths/paths.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/tables/nav_mesh.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/pack_file_notes.h"

namespace nav_test {

using test::Vec4;

constexpr u32 HEADER = 0x400000, DATA = 0x400100, SIG_TEXT = 0x3a0000;
constexpr u32 HEAP = 0x1000000, HEAP_FREE_WORD = 0xfffff0, HEAP_BYTES = 0x800000;
constexpr u32 VIEW = 0x600000;
constexpr u32 FMT_SIGNATURE = 0x3692f0, FMT_VERSION = 0x369340;
constexpr u32 START = 0x500000, GOAL = 0x500010, OUT_ANG = 0x500020, OUT_POS = 0x500030;
constexpr u32 OUT_CLIMB = 0x500040, OUT = 0x500050, TMP = 0x500060;
constexpr u32 SIGNATURE_LENGTH = 7;  // "NAVMESH"

// Entries.
constexpr u32 RES_RESET = 0x1372d0, RES_LOAD = 0x137300, RES_IS_LOADED = 0x137640;
constexpr u32 RES_GET_COUNTS = 0x137580, RES_LINK_COUNT = 0x137650, RES_LINK_GET = 0x137660;
constexpr u32 RES_LINK_SET_ACTIVE = 0x1377e0, RES_SWITCH_SET = 0x137830;
constexpr u32 RES_SWITCH_GET = 0x1378a0, RES_REGION_FIND = 0x137c10;
constexpr u32 RES_REGION_VARIANT = 0x1389e0, RES_REGION_TRI_COUNT = 0x138a60;
constexpr u32 RES_RING_RESET = 0x137e00, RES_REGION_INIT = 0x138210, RES_REGION_PARSE = 0x138230;
constexpr u32 RES_TRILIST_INIT = 0x1391d0, RES_TRILIST_SET = 0x1391e0;
constexpr u32 RES_NBRLIST_SET = 0x137270, RES_EDGETAB_INIT = 0x138aa0;
constexpr u32 RES_EDGETAB_SET = 0x138ac0;
constexpr u32 RES_BOX_DISTANCE = 0x1387e0, RES_TRI_DISTANCE_SQ = 0x138e50;
constexpr u32 RES_TRILIST_NEAREST = 0x139200, RES_REGION_NEAREST_TRI = 0x138860;
constexpr u32 RES_LOCATE = 0x137c50, RES_TRI_VERTEX = 0x138c20, RES_TRI_VERTEX_Z = 0x138e30;
constexpr u32 RES_TRI_VERTEX_H = 0x138e40, RES_TRI_CENTROID = 0x138b90;
constexpr u32 RES_TRI_CENTROID_AT = 0x138420, RES_TRI_Z_RANGE = 0x138ca0;
constexpr u32 RES_TRI_NORMAL = 0x138d60, RES_NBRLIST_ENTRY = 0x137290;
constexpr u32 RES_EDGETAB_ENTRY = 0x138ae0, RES_NEXT_TRI = 0x138b00;
constexpr u32 RES_EVALUATE = 0x137910, RES_LINK_CHOOSE = 0x137680;
constexpr u32 RES_LINK_CROSS_TARGET = 0x138390, RES_ROUTE_STEP = 0x138490;
constexpr u32 RES_FIND_HIDDEN_RECENT = 0x137e70, RES_FIND_HIDDEN_NEAR = 0x137f50;

inline u32 F(f32 v) { return std::bit_cast<u32>(v); }

// The mesh's resource object, planted as the directory makes the mesh entry's object, its data
// block at `data`.
inline void plant_header(u32 data = DATA) {
  test::plant_holder(HEADER, guest::res_type_class(guest::NAV_RES_TYPE), data);
}

struct Vtx {
  f32 x, y, z, h = 0.0f;
};
struct Tri {
  Vtx v[3];
};
struct Variant {
  std::vector<Tri> tris;
  std::vector<std::array<s32, 3>> nbrs;  // empty: every edge without neighbour
  std::vector<s8> edges;                 // empty: computed from the neighbours
};
struct Region {
  s32 id;
  std::vector<s32> switches;
  std::vector<Variant> variants;
  std::array<f32, 6> box;  // min x, y, z, max x, y, z
};
struct Link {
  s32 a, ta;
  std::array<f32, 3> p;
  s32 b, tb;
  std::array<f32, 3> q;
  u8 active = 1;
};

// A strip of `squares` 10 x 10 squares along x from x0, each two counter-clockwise triangles
// (2i: lower right, 2i + 1: upper left) at height z, with their neighbours.
inline Variant strip(u32 squares, f32 x0 = 0.0f, f32 z = 0.0f) {
  Variant v;
  for (u32 i = 0; i < squares; ++i) {
    const f32 a = x0 + 10.0f * f32(i), b = a + 10.0f;
    v.tris.push_back({{{a, 0, z}, {b, 0, z}, {b, 10, z}}});
    v.tris.push_back({{{a, 0, z}, {b, 10, z}, {a, 10, z}}});
    const s32 lo = s32(2 * i), hi = lo + 1;
    v.nbrs.push_back({-1, i + 1 < squares ? lo + 3 : -1, hi});
    v.nbrs.push_back({lo, -1, i > 0 ? lo - 2 : -1});
  }
  return v;
}

// The variant without its last triangle: references to it become -1.
inline Variant drop_last(Variant v) {
  const s32 last = s32(v.tris.size()) - 1;
  v.tris.pop_back();
  v.nbrs.resize(v.tris.size());
  for (auto& n : v.nbrs)
    for (s32& x : n)
      if (x == last) x = -1;
  return v;
}

// The edge of triangle a to cross first on a shortest way to b (BFS), -1 when unreachable.
inline std::vector<s8> next_edges(const std::vector<std::array<s32, 3>>& nbrs) {
  const size_t n = nbrs.size();
  std::vector<s8> table(n * n, -1);
  for (size_t b = 0; b < n; ++b) {
    // Distances to b, then from each a the edge toward a nearer triangle.
    std::vector<int> dist(n, -1);
    std::deque<size_t> queue{b};
    dist[b] = 0;
    while (!queue.empty()) {
      const size_t t = queue.front();
      queue.pop_front();
      for (size_t u = 0; u < n; ++u)
        for (s32 e = 0; e < 3; ++e)
          if (nbrs[u][e] == s32(t) && dist[u] < 0) dist[u] = dist[t] + 1, queue.push_back(u);
    }
    for (size_t a = 0; a < n; ++a) {
      if (a == b || dist[a] < 0) continue;
      for (s32 e = 0; e < 3; ++e) {
        const s32 m = nbrs[a][e];
        if (m >= 0 && size_t(m) < n && dist[size_t(m)] == dist[a] - 1) {
          table[a * n + b] = s8(e);
          break;
        }
      }
    }
  }
  return table;
}

class MeshBuilder {
 public:
  std::string signature = "NAVMESH";
  u32 version = 0x20003;
  std::vector<Region> regions;
  std::vector<Link> links;
  s32 dim = -1;                 // -1: the largest region id
  std::vector<s32> routes;      // dim x dim; empty: route straight to the goal region
  s32 switches = 0;

  std::vector<u8> bytes() const {
    std::vector<u8> out(signature.begin(), signature.end());
    auto word = [&out](u32 v) {
      for (int k = 0; k < 4; ++k) out.push_back(u8(v >> (8 * k)));
    };
    auto put = [&out](size_t at, u32 v) {
      for (int k = 0; k < 4; ++k) out[at + k] = u8(v >> (8 * k));
    };
    s32 m = dim;
    if (m < 0)
      for (const Region& r : regions) m = std::max(m, r.id);
    m = std::max(m, 0);
    word(version);
    word(u32(regions.size()));
    const size_t offsets = out.size();
    for (size_t i = 0; i < regions.size(); ++i) word(0);
    for (const Region& r : regions)
      for (f32 f : r.box) word(F(f));
    word(u32(links.size()));
    for (const Link& l : links) {
      word(u32(l.a));
      word(u32(l.ta));
      for (f32 f : l.p) word(F(f));
      word(u32(l.b));
      word(u32(l.tb));
      for (f32 f : l.q) word(F(f));
      word(l.active);
    }
    word(u32(m));
    for (s32 a = 1; a <= m; ++a)
      for (s32 b = 1; b <= m; ++b)
        word(u32(routes.empty() ? b : routes[size_t((a - 1) * m + (b - 1))]));
    word(u32(switches));
    for (size_t i = 0; i < regions.size(); ++i) {
      put(offsets + 4 * i, u32(out.size()));
      const Region& r = regions[i];
      word(u32(r.id));
      word(u32(r.switches.size()));
      for (s32 s : r.switches) word(u32(s));
      for (const Variant& v : r.variants) {
        word(u32(v.tris.size()));
        for (const Tri& t : v.tris) {
          for (const Vtx& p : t.v) word(F(p.x)), word(F(p.y)), word(F(p.z)), word(F(p.h));
          for (int k = 0; k < 3; ++k) {
            const Vtx &a = t.v[k], &b = t.v[(k + 1) % 3];
            word(F(std::hypot(b.x - a.x, b.y - a.y)));
          }
        }
        std::vector<std::array<s32, 3>> nbrs = v.nbrs;
        nbrs.resize(v.tris.size(), {-1, -1, -1});
        for (const auto& n : nbrs)
          for (s32 x : n) word(u32(x));
        const std::vector<s8> edges = v.edges.empty() ? next_edges(nbrs) : v.edges;
        for (s8 e : edges) out.push_back(u8(e));
      }
    }
    return out;
  }
};

class NavTest : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_string(SIG_TEXT, "NAVMESH");
    put_u32(guest::NAV_SIGNATURE_TEXT, SIG_TEXT);
    put_string(FMT_SIGNATURE, "bad signature %s\n");
    put_string(FMT_VERSION, "want %x got %x\n");
    put_u32(HEAP_FREE_WORD, HEAP_BYTES);
    guest::heap_set_arena(ctx, HEAP, HEAP_FREE_WORD);
    plant_header();
    set_view(-1000.0f, 1000.0f);
    put_u32(guest::OBJSLOT_ENTRY0, VIEW);  // the view object in the one-slot object table
  }

  // The view volume: the box lo..hi on all three axes, as six planes, its bounding box and
  // the corner selectors of the box test.
  void set_view(f32 lo, f32 hi) { set_view_box({lo, lo, lo}, {hi, hi, hi}); }
  void set_view_box(std::array<f32, 3> lo, std::array<f32, 3> hi) {
    const u32 f = VIEW + 32;
    for (u32 k = 0; k < 3; ++k) {
      std::array<f32, 4> plus{0, 0, 0, -hi[k]}, minus{0, 0, 0, lo[k]};
      plus[k] = 1.0f;
      minus[k] = -1.0f;
      put_vec4(f + 320 + 32 * k, plus);
      put_vec4(f + 320 + 32 * k + 16, minus);
      const u32 bit = 1u << k;
      put_u32(f + 416 + 8 * k, 0 | bit << 16);
      put_u32(f + 416 + 8 * k + 4, bit | 0 << 16);
    }
    put_vec4(f + 144, {lo[0], lo[1], lo[2], 0.0f});
    put_vec4(f + 160, {hi[0], hi[1], hi[2], 0.0f});
  }

  void load(const MeshBuilder& b) {
    put_bytes(DATA, b.bytes());
    call<void>(RES_RESET);
    call<void>(RES_LOAD, HEADER);
  }
  bool loaded() { return call<u32>(RES_IS_LOADED) != 0; }
  u32 region(u32 i) { return get_u32(guest::NAV_REGIONS) + guest::NREG_BYTES * i; }
  s32 get_s32(u32 a) { return s32(get_u32(a)); }
  void put_pos(u32 at, f32 x, f32 y, f32 z) { put_vec4(at, {x, y, z, 0.0f}); }
  u32 heap_used() { return HEAP_BYTES - get_u32(HEAP_FREE_WORD); }
  std::vector<std::string> log_lines() {
    constexpr u32 RING = 0x3bdb50, OLDEST = RING + 20, CURRENT = RING + 24, SLOTS = RING + 64;
    std::vector<std::string> lines;
    for (u32 i = get_u32(OLDEST); i != get_u32(CURRENT); i = (i + 1) % 200)
      lines.push_back(get_string(SLOTS + 128 * i, 128));
    return lines;
  }

};

// A region of one strip. Its box holds the strip once lowered by 1.0 (as the box distance
// tests it), up to 4.0 above it.
inline Region strip_region(s32 id, u32 squares, f32 x0 = 0.0f, f32 z = 0.0f) {
  return {id, {}, {strip(squares, x0, z)}, {x0, 0, z, x0 + 10.0f * f32(squares) + 1, 11, z + 5}};
}

}  // namespace nav_test
