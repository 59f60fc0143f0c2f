// The collision queries' VU0 programs 4 and 5 as the game's program table holds them (a VIF0
// packet each, sent by the program selection through the real VIF0 channel) whose code pages,
// the game's microcode, run stand-ins here:
//   program 4 (segment): the record's data quadword +48 says the outcome: x non-zero hits, y is
//   the fraction; the normal is the query direction (vf17) with the start's x (vf18) in w;
//   program 5 (spheroid first hit): the hit code is the w word of the record's first corner; the
//   extra values are the scaled end's x (vf7) and, on the matrix entries, the x of the matrix's
//   translation row in VU0 data memory (else the scaled direction's x, vf6); the normal is (w of
//   the second corner, w of the third, 0, 0).
#pragma once
#include <array>
#include <cstring>

#include "guest/render/render.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"
#include "runtime/core/memory.h"
#include "runtime/dma_vif_vu/vu.h"

namespace world_test {

struct VuRuns {
  u32 segment_a = 0, segment_b = 0, spheroid = 0, spheroid_matrix = 0;
};
inline VuRuns g_vu_runs;

inline void coll_segment_page(VuRunState* s, VuStep* step) {
  const u32 entry = step->pc * 8;
  const u32 set = entry == guest::COLL_SEG_ENTRY_A ? 5 : 1;
  (entry == guest::COLL_SEG_ENTRY_A ? g_vu_runs.segment_a : g_vu_runs.segment_b) += 1;
  f32* data = s->vf[set + 3];
  u32 hit;
  std::memcpy(&hit, &data[0], 4);
  std::memcpy(&s->vf[19][0], &hit, 4);
  s->vf[26][3] = data[1];
  for (int l = 0; l < 3; ++l) s->vf[31][l] = s->vf[17][l];
  s->vf[31][3] = s->vf[18][0];
  step->steps += 1;
  step->done = 1;
}

inline void coll_spheroid_page(VuRunState* s, VuStep* step) {
  const u32 entry = step->pc * 8;
  const bool set_a = entry == guest::COLL_SPH_ENTRY_A || entry == guest::COLL_SPH_ENTRY_A_MATRIX;
  const bool matrix = entry == guest::COLL_SPH_ENTRY_A_MATRIX || entry == guest::COLL_SPH_ENTRY_B_MATRIX;
  (matrix ? g_vu_runs.spheroid_matrix : g_vu_runs.spheroid) += 1;
  const u32 first = set_a ? 13 : 8;
  s->vf[12][0] = s->vf[first][3];
  s->vf[19][0] = s->vf[7][0];
  if (matrix) std::memcpy(&s->vf[20][0], s->data + 48, 4);
  else s->vf[20][0] = s->vf[6][0];
  s->vf[30][0] = s->vf[first + 1][3];
  s->vf[30][1] = s->vf[first + 2][3];
  s->vf[30][2] = s->vf[30][3] = 0.0f;
  step->steps += 1;
  step->done = 1;
}

// For a test's own segment code page: the query the page receives (its start in vf18, its
// direction in vf17), and the answer it gives back, a hit at fraction `t` (none when `t` is
// negative) whose normal is +z.
struct CollSegment {
  std::array<f32, 4> start, dir;
};
inline CollSegment coll_segment_received(const VuRunState* s) {
  CollSegment g;
  for (int l = 0; l < 4; ++l) g.start[size_t(l)] = s->vf[18][l], g.dir[size_t(l)] = s->vf[17][l];
  return g;
}
inline void coll_segment_answer(VuRunState* s, f32 t) {
  const u32 hit = t >= 0.0f ? 1 : 0;
  std::memcpy(&s->vf[19][0], &hit, 4);
  s->vf[26][3] = t;
  for (int l = 0; l < 4; ++l) s->vf[31][l] = l == 2 ? 1.0f : 0.0f;
}

// Plants the two programs' packets at `packets` (0x800 bytes) and their code pages' stand-ins
// (a test may give its own).
inline void plant_collision_programs(u32 packets, VuPageFn segment_page = coll_segment_page,
                                     VuPageFn spheroid_page = coll_spheroid_page) {
  g_vu_runs = {};
  std::memset(g_vu_code[0], 0, VU0_MEM_SIZE);
  // Two code pages told apart by their contents; each program is one MPG of its page.
  static u8 pages[2][512];
  static VuPageEntry entries[2];
  for (u32 p = 0; p < 2; ++p) {
    std::memset(pages[p], int(0x11 * (p + 1)), 512);
    entries[p] = {0, 0, vu_page_hash(pages[p]), p == 0 ? segment_page : spheroid_page};
    const u32 packet = packets + 0x400 * p;
    mem_store32(packet, 0);
    mem_store32(packet + 4, 0x4a000000u | (64u << 16));  // MPG of 64 instructions to 0
    for (u32 i = 0; i < 512; i += 4) mem_store32(packet + 8 + i, pages[p][0] * 0x01010101u);
    mem_store32(packet + 520, 0), mem_store32(packet + 524, 0);
    const u32 record = guest::VU0PROG_RECORDS + guest::VU0PROG_RECORD_BYTES * (4 + p);
    mem_store32(record + 4, packet);
    mem_store16(record + 8, 33);
  }
  vu_page_table_use(entries, 2);
  mem_store32(guest::VU0PROG_CURRENT, 0xffffffff);
}
inline void remove_collision_programs() { vu_page_table_use(nullptr, 0); }

// A world of one present item at `world` (its item list at +0x100, the item at +0x200) whose
// collision root `root` spans every query (a box of +-1000); the test adds what the root holds.
inline void plant_one_item_world(u32 world, u32 root) {
  using namespace guest;
  mem_store32(WORLD_DATA_WORD, world);
  mem_store32(world + WD_ITEM_COUNT, 1);
  mem_store32(world + WD_ITEMS, world + 0x100);
  mem_store32(world + 0x100, world + 0x200);
  mem_store32(world + 0x200 + WI_COLL_ROOT, root);
  mem_store32(WORLD_DRIVER_STATES, WORLD_DRIVER_PRESENT);
  const f32 box[2][4] = {{-1000, -1000, -1000, 0}, {1000, 1000, 1000, 0}};
  for (u32 k = 0; k < 4; ++k) {
    mem_storef(root + CN_BOX_MIN + 4 * k, box[0][k]);
    mem_storef(root + CN_BOX_MAX + 4 * k, box[1][k]);
  }
}

// That world whose root holds one batch (at root + 0x100) of the one triangle `tri`; the test
// writes the triangle itself.
inline void plant_one_triangle_world(u32 world, u32 root, u32 tri) {
  using namespace guest;
  plant_one_item_world(world, root);
  mem_store32(root + CN_TRI_BATCH, root + 0x100);
  mem_store32(root + 0x100 + CTB_COUNT, 1);
  mem_store32(root + 0x100 + CTB_TRIS, tri);
}

}  // namespace world_test
