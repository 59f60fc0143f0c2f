// Fixture of the soft-body tests: the record and constraint classes' tables of operations as the
// executable holds them (the translated bodies; recorders where a slot's body belongs elsewhere),
// the static initialisation of the records and tables, an engine heap for the constraint pools,
// and the soft-body reset. Helpers build descriptions and points.
#pragma once
#include <vector>

#include "guest/pooled_records/softbody.h"
#include "tests/support/guest_fixture.h"

namespace softbody_test {

using namespace guest;
using test::Vec4;

// Stand-ins: a slot that answers 0, and recorders of the record's post step and notify.
constexpr u32 RETURN_0 = 0x1f70000, POST_STEP = 0x1f70010, NOTIFY = 0x1f70020;
constexpr u32 NOOP = 0x241ef0;  // one of the module's empty operations
constexpr u32 DESC = 0x1e00000, SCRATCH = 0x1e10000;
constexpr u32 HEAP_BOTTOM_WORD = 0x399a60, HEAP_FREE_WORD = 0x399a64;

template <class Base = test::GuestTest>
class SoftBodyFixture : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    this->put_u32(HEAP_BOTTOM_WORD, 0x1700000);
    this->put_u32(HEAP_FREE_WORD, 0x100000);
    this->on_call(RETURN_0, [](GuestContext& c) { reg_set_u32(c, R_V0, 0); });
    this->on_call(POST_STEP, [this](GuestContext& c) { post_steps.push_back(reg_u32(c, R_A0)); });
    this->on_call(NOTIFY, [this](GuestContext& c) { notified.push_back({reg_u32(c, R_A0), reg_u32(c, R_A1)}); });
    // Record classes: build, two clean-ups, step, post step, attach, release, notify, point at.
    words(PREC_VT_128 + 8, {0x243520, 0x244480, 0x244420, 0x243800, POST_STEP, 0, 0x244440, 0, 0x244480,
                                      NOTIFY, 0x2445b0});
    words(PREC_VT_704 + 8, {0x23fa20, 0x240120, 0x244420, 0x2401b0, POST_STEP, 0, 0x244440, 0, 0x240120,
                                      NOTIFY, 0x2445b0});
    // Constraint classes: solve, (unused), release, match, set float, set vector, move.
    const std::pair<u32, std::vector<u32>> classes[] = {
        {SCON_VT_DIST, {0x245ce0, NOOP, NOOP, 0x245c80, 0x245da0, RETURN_0, NOOP}},
        {SCON_VT_COLLIDE, {0x2453a0, NOOP, NOOP, RETURN_0, RETURN_0, RETURN_0, NOOP}},
        {SCON_VT_PIN, {0x245e00, NOOP, NOOP, 0x245690, RETURN_0, 0x245e60, NOOP}},
        {SCON_VT_ATTACH, {NOOP, NOOP, NOOP, 0x245690, RETURN_0, RETURN_0, 0x245240}},
        {SCON_VT_WELD, {0x245970, NOOP, NOOP, 0x245910, RETURN_0, RETURN_0, NOOP}},
        {SCON_VT_RUNG, {0x245a50, NOOP, NOOP, 0x2459f0, RETURN_0, RETURN_0, NOOP}}};
    for (const auto& [table, slots] : classes) words(table + 8, slots);
    // The static initialisation, then the reset of the game's module start-up.
    this->template call<void>(0x2434e0, REC128_RECORD);
    for (u32 i = 0; i < REC704_COUNT; ++i) this->template call<u32>(0x23f9a0, REC704_RECORDS + REC704_BYTES * i);
    for (u32 k = 0; k < SOFT_KINDS; ++k) this->template call<u32>(0x240390, SOFT_TABLES + STAB_BYTES * k);
    this->template call<void>(0x244a40);
  }

  void words(u32 a, const std::vector<u32>& w) {
    for (u32 i = 0; i < w.size(); ++i) this->put_u32(a + 4 * i, w[i]);
  }

  // A description at DESC: header counts, then the entries' words as given.
  struct Point {
    u32 id;
    Vec4 pos;
    f32 mass = 1, spring = 0, response = 1;
    s32 bone = -1;
    bool dir = false;
    Vec4 direction{};
  };
  u32 describe(f32 gravity, const std::vector<Point>& points, u32 constraints,
               const std::vector<u32>& constraint_words, u32 skipped = 0, u32 extras = 0,
               u32 strips = 0, u32 part_id = 0) {
    for (u32 k = 0; k < 48; k += 4) this->put_u32(DESC + k, 0);
    this->put_words(DESC + SDESC_POINT_COUNT, {u32(points.size()), constraints, f32_bits(gravity), skipped,
                                               extras, strips, part_id});
    u32 e = DESC + SDESC_ENTRIES;
    for (const Point& p : points) {
      for (u32 k = 0; k < SDPT_BYTES; k += 4) this->put_u32(e + k, 0);
      this->put_u32(e + SDPT_ID, p.id);
      this->put_u8(e + SDPT_HAS_DIR, p.dir ? 1 : 0);
      this->put_f32(e + SDPT_MASS, p.mass);
      this->put_f32(e + SDPT_SPRING, p.spring);
      for (int l = 0; l < 3; ++l) this->put_f32(e + SDPT_POSITION + 4 * l, p.pos[l]);
      for (int l = 0; l < 3; ++l) this->put_f32(e + SDPT_DIR + 4 * l, p.direction[l]);
      this->put_u32(e + SDPT_BONE, u32(p.bone));
      this->put_f32(e + SDPT_RESPONSE, p.response);
      e += SDPT_BYTES;
    }
    words(e, constraint_words);
    return e + 4 * u32(constraint_words.size());
  }
  // Constraint entries' words.
  static std::vector<u32> dist(u32 a, u32 b, f32 rest, u32 tag) { return {0, a, b, f32_bits(rest), tag, 0, 0, 0}; }
  static std::vector<u32> pin(u32 a, Vec4 t, u32 tag) { return {1, a, f32_bits(t[0]), f32_bits(t[1]), f32_bits(t[2]), tag}; }
  static std::vector<u32> join(std::initializer_list<std::vector<u32>> parts) {
    std::vector<u32> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  }

  // A free point of the pool initialised at `pos`, owned by `owner`.
  u32 point(Vec4 pos, f32 mass = 1, u32 owner = 0, f32 spring = 0, f32 response = 1) {
    const u32 p = this->template call<u32>(0x2428f0);
    this->put_vec4(SCRATCH, pos);
    softpt_init(this->ctx, p, SCRATCH, mass, spring, response);
    this->put_u32(p + SPT_OWNER, owner);
    return p;
  }
  std::vector<u32> points_of(u32 rec) {
    std::vector<u32> out;
    for (u32 p = this->get_u32(rec + PREC_POINTS); p != 0 && out.size() <= SPT_COUNT; p = this->get_u32(p + SPT_NEXT))
      out.push_back(p);
    return out;
  }
  u32 list_count(u32 kind, u32 key) {
    const u32 l = soft_table_find(this->ctx, s32(kind), key);
    return l == 0 ? 0 : this->get_u32(l + SKL_COUNT);
  }
  Vec4 pos(u32 p) { return this->get_vec4(p + SPT_POSITION); }

  std::vector<u32> post_steps;
  std::vector<std::pair<u32, u32>> notified;
};

using SoftBodyTest = SoftBodyFixture<>;

}  // namespace softbody_test
