// Fixture of the large object's actions: the large object fixture with constructed objects at
// OBJ and OBJ2; the real collision queries over a world of one present item whose root holds
// one triangle (the code pages of the queries' VU0 programs, the game's microcode, are stand-ins
// that record what each query gives them and play the world's answer: hit or not, at a
// parameter) and over the body pool; kind objects made in the real pool (kind_spawns.h); the
// players' target markers are real SpinMarkers.
#pragma once
#include <cstring>
#include <deque>
#include <vector>

#include "guest/large_object/lobj_actions.h"
#include "guest/large_object/lobj_commands.h"
#include "guest/draw_methods/draw_items.h"
#include "guest/render/render.h"
#include "guest/script_types_5/script_types_5.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"
#include "tests/guest/kind_objects/kind_spawns.h"
#include "tests/guest/large_object/lobj_fixture.h"
#include "tests/guest/world/coll_programs.h"

namespace lobj_test {

constexpr u32 LOACT_T_WORLD = 0x770000, LOACT_T_ROOT = 0x770400, LOACT_T_TRI = 0x770600;
constexpr u32 LOACT_T_PROGRAMS = 0x771000, LOACT_T_ROOT_BODIES = 0x772000;
constexpr u32 LOACT_T_BODIES = 0x780000;
constexpr u32 LOACT_T_D_CTRL = 0x1000e000;
constexpr u32 LOACT_T_PAIR = 0x760000, LOACT_T_TRACK_A = 0x761000, LOACT_T_TRACK_B = 0x761100;
constexpr u32 LOACT_T_CONTROLLER = 0x761200, LOACT_T_MIXER = 0x761300, LOACT_T_POINTS = 0x762000;
constexpr u32 LOACT_T_ATTACK = 0x763000, LOACT_T_ATTACH = 0x764000, LOACT_T_MODIFIER = 0x765000;
constexpr u32 LOACT_T_OTHERS = 0x768000, LOACT_T_DEF = 0x76c000;
constexpr u32 LOACT_T_NAMED = 0x76d000, LOACT_T_LINK = 0x76e000, LOACT_T_LIGHTS = 0x76f000;


class LobjActionsTest : public LobjTest {
 protected:
  void SetUp() override {
    LobjTest::SetUp();
    made(OBJ);
    made(OBJ2);
    put_u32(LOACT_T_D_CTRL, 1);  // DMA enabled, as the system start-up leaves it
    current_ = this;
    world_test::plant_collision_programs(LOACT_T_PROGRAMS, segment_page, spheroid_page);
    world_test::plant_one_triangle_world(LOACT_T_WORLD, LOACT_T_ROOT, LOACT_T_TRI);
    triangle(1);
    kinds.plant(ctx);
  }

  void TearDown() override {
    world_test::remove_collision_programs();
    current_ = nullptr;
    LobjTest::TearDown();
  }

  // What a query gave the VU0 program. The segment program: the start and the direction. The
  // spheroid program: the query scaled into the unit space of its radii (horizontal,
  // horizontal, vertical), with the direction and the end in that space.
  struct Segment {
    Vec4 start, dir;
  };
  struct Spheroid {
    Vec4 scale, dir, end;
    f32 radius_h() const { return 1.0f / scale[0]; }
    f32 radius_v() const { return 1.0f / scale[2]; }
    Vec4 world_dir() const { return {dir[0] / scale[0], dir[1] / scale[1], dir[2] / scale[2], 0}; }
    Vec4 world_end() const { return {end[0] / scale[0], end[1] / scale[1], end[2] / scale[2], 0}; }
  };
  size_t queries() const { return segments.size() + spheroids.size(); }
  // The flags of the world's triangle (which queries take it in).
  void triangle(u16 flags) { put_u16(LOACT_T_TRI + CTRI_FLAGS, flags); }
  // The answer for a query whose triangle takes part: the next of `world_answers`.
  f32 next_answer() {
    const f32 t = world_answers.empty() ? -1.0f : world_answers.front();
    if (!world_answers.empty()) world_answers.pop_front();
    return t;
  }
  // The programs' code pages. The batch's one triangle is the run of register set A (the
  // kernel's closing run on set B repeats it unread).
  static void segment_page(VuRunState* s, VuStep* step) {
    step->steps += 1, step->done = 1;
    if (step->pc * 8 != COLL_SEG_ENTRY_A) return;
    LobjActionsTest& t = *current_;
    const world_test::CollSegment r = world_test::coll_segment_received(s);
    const Segment g{r.start, r.dir};
    t.segments.push_back(g);
    world_test::coll_segment_answer(s, t.next_answer());
  }
  static void spheroid_page(VuRunState* s, VuStep* step) {
    step->steps += 1, step->done = 1;
    const u32 entry = step->pc * 8;
    if (entry != COLL_SPH_ENTRY_A && entry != COLL_SPH_ENTRY_A_MATRIX) return;
    LobjActionsTest& t = *current_;
    Spheroid g;
    for (int l = 0; l < 4; ++l) g.scale[l] = s->vf[5][l], g.dir[l] = s->vf[6][l], g.end[l] = s->vf[7][l];
    t.spheroids.push_back(g);
    s->vf[12][0] = t.next_answer() >= 0.0f ? 1.0f : 0.0f;  // the touch code
    s->vf[30][0] = s->vf[30][1] = s->vf[30][3] = 0.0f;
    s->vf[30][2] = 1.0f;
  }
  // A still sphere body of `owner` at `at` in the world item's root, meeting the queries of
  // `mask`.
  u32 root_body(u32 owner, Vec4 at, f32 radius, u32 mask) {
    const u32 n = get_u32(LOACT_T_ROOT + CN_BODY_COUNT);
    const u32 b = LOACT_T_ROOT_BODIES + 0x200 * n, link = b + 0x1c0;
    for (u32 k = 0; k < 0x200; k += 4) put_u32(b + k, 0);
    put_u32(b + CB_OWNER, owner);
    put_u32(b + CB_KIND, SHAPE_SPHERE);
    put_u32(b + CB_MASK, mask);
    put_u8(b + CB_STATIC, 1);
    put_vec4(b + CB_CENTRE, at);
    put_f32(b + CB_BOUND, radius);
    put_f32(b + CB_SPHERE_RADIUS, radius);
    put_words(link, {0, b, 0, 0});
    if (n == 0) put_u32(LOACT_T_ROOT + CN_BODY_HEAD, link);
    else put_u32(get_u32(LOACT_T_ROOT + CN_BODY_TAIL) + CLNK_NEXT, link);
    put_u32(LOACT_T_ROOT + CN_BODY_TAIL, link);
    put_u32(LOACT_T_ROOT + CN_BODY_COUNT, n + 1);
    return b;
  }
  void clear_root_bodies() {
    for (u32 f : {CN_BODY_HEAD, CN_BODY_TAIL, CN_BODY_COUNT}) put_u32(LOACT_T_ROOT + f, 0);
  }

  // `object` in registry slot `i` under `key`, active or not.
  void registered(u32 i, u32 object, s32 key, u8 active) {
    const u32 s = REGISTRY_SLOTS + RSLOTREC_BYTES * i;
    put_words(s, {u32(key), object, 0});
    put_u8(s + RSLOTREC_ACTIVE, active);
  }
  // A class descriptor at `at` whose parent is `parent`.
  void descriptor(u32 at, u32 parent) { put_words(at, {0, parent}); }
  // Adds a body to the body pool's chain, which the real scans walk: owned by `owner`, its
  // centre at `at`, with the horizontal and vertical extents, meeting every mask.
  void pool_body(u32 owner, Vec4 at, f32 across = 0.0f, f32 up = 0.0f) {
    put_u32(LO_POOL384 + BPOOL_FLAG_OR, 0xffffffffu);
    u32 link = LO_POOL384 + CMGR_CHAIN;
    while (get_u32(link) != 0) link = get_u32(link) + CLINK_CHAIN;
    const u32 b = LOACT_T_BODIES + 0x180 * pool_bodies_++;
    for (u32 k = 0; k < 0x180; k += 4) put_u32(b + k, 0);
    put_u32(b + CLINK_OWNER, owner);
    put_u32(b + CB_MASK, 0xffffffffu);
    put_vec4(b + CB_CENTRE, at);
    put_f32(b + CB_EXTENT_H, across);
    put_f32(b + CB_EXTENT_V, up);
    put_u32(link, b);
  }
  // The bodies of `owners` in chain order, all at `at`, half a unit across and high.
  void bodies(const std::vector<u32>& owners, Vec4 at) {
    for (u32 o : owners) pool_body(o, at, 0.5f, 0.5f);
  }
  // A player's target marker: a SpinMarker that is shown (it has no model, so a draw fills its
  // draw item and stops there).
  void spin_marker(u32 m) {
    guest::spinmarker_ctor(ctx, m);
    put_u8(m + guest::SPINM_VISIBLE, 1);
  }
  u32 marker_item(u32 m) const { return m + guest::SPINM_ITEM; }
  // Marks the marker's draw item as not drawn since; drawn() tells whether a draw came.
  void undrawn(u32 m) { put_u32(marker_item(m) + guest::DITEM_LIGHTS, 0xdeadbeef); }
  bool drawn(u32 m) { return get_u32(marker_item(m) + guest::DITEM_LIGHTS) != 0xdeadbeef; }

  void set_def(u32 object, u32 side) {
    put_u32(object + LO_DEFINITION, LOACT_T_DEF + 0x400 * (object == OBJ ? 0 : 1));
    put_u32(get_u32(object + LO_DEFINITION) + LODEF_SIDE, side);
  }

  std::vector<Segment> segments;
  std::vector<Spheroid> spheroids;
  std::deque<f32> world_answers;  // per query run: the hit parameter, or negative for no hit
  kind_spawn_test::KindSpawns kinds;

 private:
  static inline LobjActionsTest* current_ = nullptr;
  u32 pool_bodies_ = 0;
};

}  // namespace lobj_test
