// Fixture of the large object's actions: the large object fixture with constructed objects at
// OBJ and OBJ2, stand-ins for the world's query start (which plays the world's answer: hit or
// not, at a parameter) and the body test of the body pool; kind objects made in the real pool
// (kind_spawns.h); the players' target markers are real SpinMarkers.
#pragma once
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

namespace lobj_test {

constexpr u32 LOACT_T_QUERY_BEGIN = 0x229a60, LOACT_T_QUERY_END = 0x229b90, LOACT_T_HIT_CACHE = 0x229730;
constexpr u32 LOACT_T_BODY_TEST = 0x23bd30, LOACT_T_SEGMENT = 0x225c90;
constexpr u32 LOACT_T_PAIR = 0x760000, LOACT_T_TRACK_A = 0x761000, LOACT_T_TRACK_B = 0x761100;
constexpr u32 LOACT_T_CONTROLLER = 0x761200, LOACT_T_MIXER = 0x761300, LOACT_T_POINTS = 0x762000;
constexpr u32 LOACT_T_ATTACK = 0x763000, LOACT_T_ATTACH = 0x764000, LOACT_T_MODIFIER = 0x765000;
constexpr u32 LOACT_T_BODIES = 0x766000, LOACT_T_OTHERS = 0x768000, LOACT_T_DEF = 0x76c000;
constexpr u32 LOACT_T_NAMED = 0x76d000, LOACT_T_LINK = 0x76e000, LOACT_T_LIGHTS = 0x76f000;


class LobjActionsTest : public LobjTest {
 protected:
  void SetUp() override {
    LobjTest::SetUp();
    made(OBJ);
    made(OBJ2);
    put_u32(VU0PROG_CURRENT, u32(COLL_VU0_SEGMENT));  // the segment program is in place
    on_call(LOACT_T_QUERY_BEGIN, [this](GuestContext& c) {
      const u32 q = reg_u32(c, R_A0);
      std::vector<u32> words;
      for (u32 k = 0; k < CQ_BYTES; k += 4) words.push_back(get_u32(q + k));
      queries.push_back(words);
      const f32 t = world_answers.empty() ? -1.0f : world_answers.front();
      if (!world_answers.empty()) world_answers.pop_front();
      put_u32(q + CQ_HIT, t >= 0.0f ? 1 : 0);
      put_f32(q + CQ_T, t >= 0.0f ? t : CQ_FAR);
    });
    on_call(LOACT_T_QUERY_END, [](GuestContext&) {});
    on_call(LOACT_T_HIT_CACHE, [](GuestContext& c) { reg_set_u32(c, R_V0, 0); });
    on_call(LOACT_T_SEGMENT, [](GuestContext&) {});
    on_call(LOACT_T_BODY_TEST, [](GuestContext& c) { reg_set_u32(c, R_V0, 1); });
    kinds.plant(ctx);
  }

  f32 query_f(size_t i, u32 field) const { return f32_from_bits(queries.at(i).at(field / 4)); }
  u32 query_w(size_t i, u32 field) const { return queries.at(i).at(field / 4); }
  Vec4 get_vec4_of(size_t i, u32 field) const {
    return {query_f(i, field), query_f(i, field + 4), query_f(i, field + 8), query_f(i, field + 12)};
  }

  // `object` in registry slot `i` under `key`, active or not.
  void registered(u32 i, u32 object, s32 key, u8 active) {
    const u32 s = REGISTRY_SLOTS + RSLOTREC_BYTES * i;
    put_words(s, {u32(key), object, 0});
    put_u8(s + RSLOTREC_ACTIVE, active);
  }
  // A class descriptor at `at` whose parent is `parent`.
  void descriptor(u32 at, u32 parent) { put_words(at, {0, parent}); }
  // The bodies of the body pool, owned by `owners` in chain order, all meeting every mask.
  void bodies(const std::vector<u32>& owners) {
    put_u32(LO_POOL384 + 12, owners.empty() ? 0 : LOACT_T_BODIES);
    put_u32(LO_POOL384 + BPOOL_FLAG_OR, 0xffffffffu);
    for (u32 i = 0; i < owners.size(); ++i) {
      const u32 b = LOACT_T_BODIES + 0x180 * i;
      put_u32(b + 4, owners[i]);
      put_u32(b + CB_MASK, 0xffffffffu);
      put_u32(b + 8, i + 1 < owners.size() ? b + 0x180 : 0);
    }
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

  std::vector<std::vector<u32>> queries;
  std::deque<f32> world_answers;  // per query start: the hit parameter, or negative for no hit
  kind_spawn_test::KindSpawns kinds;
};

}  // namespace lobj_test
