// Fixture of the effect renderer tests: the geometry renderers' fixture (real packet contexts,
// render core, display Surfaces, VU1 ring reader) with VU1 program 47 resident, the tube module
// started, and owners laid out as soft-body records (point list at +100, linked through +108,
// ids at +100) whose points the record's look-up by id finds.
#pragma once
#include <vector>

#include "guest/effect_renderers/effect_renderers.h"
#include "tests/guest/geometry_renderers/geometry_fixture.h"

namespace effect_test {

using namespace geometry_test;

constexpr u32 TUBE_INIT = 0x26bfc0, TUBE_ADD = 0x26c8f0, TUBE_CUT = 0x26cb00;
constexpr u32 TUBE_REMOVE_SET = 0x26d5e0, TUBE_REMOVE_STRANDS = 0x26d6b0, TUBE_FADE = 0x26d7c0;
constexpr u32 TUBE_SUBMIT = 0x26cd80, TUBE_RESET = 0x26d5c0, TUBE_DRAW = 0x26d2d0;
constexpr u32 OWNERS = 0x5b0000, RECORDS = 0x5b4000, DEFS = 0x5b8000;

class EffectTest : public GeometryTest {
 protected:
  void SetUp() override {
    GeometryTest::SetUp();
    plant_program(guest::TUBE_PROGRAM, 0x5c8000);
    guest::vu1prog_reset(ctx);
    call<void>(TUBE_INIT);
  }

  // Owner `o` with key `key` and linked records with ids 1..n at the given points (group word
  // +128 = group).
  u32 owner(u32 o, s32 key, const std::vector<Vec4>& points, u32 group = 7) {
    const u32 at = OWNERS + 0x100 * o;
    put_u32(at + 8, u32(key));
    u32 prev = at;
    for (u32 i = 0; i < points.size(); ++i) {
      const u32 r = RECORDS + 0x1000 * o + 0x100 * i;
      put_vec4(r, points[i]);
      put_u32(r + 100, i + 1);
      put_u32(r + 108, 0);
      put_u32(r + 128, group);
      put_u32(prev == at ? at + 100 : prev + 108, r);
      prev = r;
    }
    return at;
  }
  u32 linked(u32 o, u32 i) const { return RECORDS + 0x1000 * o + 0x100 * i; }
  // Definition d: texture slot, u scale, width and the ids, which follow it.
  u32 def(u32 d, s32 slot, f32 u_scale, f32 width, const std::vector<s32>& ids) {
    const u32 at = DEFS + 0x200 * d;
    put_u32(at, u32(slot));
    put_f32(at + 4, u_scale);
    put_f32(at + 8, width);
    put_u32(at + 12, u32(ids.size()));
    put_u32(at + 16, 32);
    for (u32 i = 0; i < ids.size(); ++i) put_u32(at + 32 + 4 * i, u32(ids[i]));
    return at;
  }
  void add(u32 d, u32 o) { call<void>(TUBE_ADD, d, d + 32, o); }
  // n points 1 unit apart along x (at height z).
  static std::vector<Vec4> line(u32 n, f32 z = 0.0f) {
    std::vector<Vec4> p;
    for (u32 i = 0; i < n; ++i) p.push_back({f32(i), 0, z, 0});
    return p;
  }
  static std::vector<s32> ids(u32 n) {
    std::vector<s32> v;
    for (u32 i = 0; i < n; ++i) v.push_back(s32(i + 1));
    return v;
  }

  u32 find_set(s32 key) {
    for (u32 s = get_u32(guest::TUBE_ACTIVE_SETS); s != 0; s = get_u32(s + guest::TSET_NEXT))
      if (s32(get_u32(s)) == key) return s;
    return 0;
  }
  std::vector<u32> strands(u32 set) {
    std::vector<u32> out;
    for (u32 s = get_u32(set + guest::TSET_STRANDS); s != 0; s = get_u32(s + guest::TSTR_NEXT))
      out.push_back(s);
    return out;
  }
  std::vector<u32> nodes(u32 strand) {
    std::vector<u32> out;
    for (u32 n = get_u32(strand + guest::TSTR_FIRST); n != 0 && out.size() < 300;
         n = get_u32(n + guest::TNODE_NEXT))
      out.push_back(n);
    return out;
  }
  u32 in_use(u32 word) { return get_u32(word); }
};

}  // namespace effect_test
