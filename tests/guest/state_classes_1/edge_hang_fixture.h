// The edge-hang and pair tests' object: the class fixture's LargeObject whose set-matrix
// operation moves it (the translation row becomes its position), the large object's accessors
// of the held segment, edge segments and a world of one present item whose collision root holds
// them, and the four edge probes.
#pragma once
#include "guest/state_classes_1/edge_hang.h"
#include "guest/state_classes_1/pair_move.h"
#include "tests/guest/state_classes_1/class_fixture.h"

namespace ehang_test {

using namespace sc1_test;

constexpr u32 SEGS = 0x5c9800, PROBES = 0x5c9c00, PROBE_RECORDS = 0x5c9c40;
constexpr u32 WORLD_DATA = 0x5ca800, WORLD_ITEMS = 0x5ca900, WORLD_ITEM = 0x5caa00;
constexpr u32 WORLD_ROOT = 0x5cab00, WORLD_BLOCK = 0x5cac00;
constexpr u32 WORLD_DATA_WORD = 0x505bc4, WORLD_ITEM_STATE0 = 0x50c390 + 52 + 4;
constexpr u32 WD_ITEM_COUNT_ = 48, WD_ITEMS_ = 96, WI_COLL_ROOT_ = 100, CN_ELEM_BLOCK_ = 92;

class EdgeHangTest : public ClassTest {
 protected:
  void SetUp() override {
    ClassTest::SetUp();
    stub_with(op(52), [this](GuestContext& c) {  // the object takes the matrix's translation
      const u32 m = reg_u32(c, R_A1), obj = reg_u32(c, R_A0);
      for (u32 k = 0; k < 12; k += 4) put_u32(obj + LOBJ_POSITION + k, get_u32(m + 48 + k));
    });
    put_u32(VT_MODEL + guest::MO_SLOT_POINT, model_op(guest::MO_SLOT_POINT));
    stub(model_op(guest::MO_SLOT_POINT));
    put_u32(o.o + LOBJ_PARTS, PROBES);
    for (u32 i = 0; i < 4; ++i) put_u32(PROBES + 4 * i, PROBE_RECORDS + 0x100 * i);
  }
  // Segment i: ends a and b, its flag word.
  u32 seg(u32 i, Vec4 a, Vec4 b, u32 flags = 0) {
    const u32 s = SEGS + 64 * i;
    put_vec4(s + ESEG_A, a);
    put_vec4(s + ESEG_B, b);
    put_u32(s + ESEG_FLAGS, flags);
    return s;
  }
  void link_a(u32 s, u32 n) { put_u32(s + ESEG_LINKED_A, 1), put_u32(s + ESEG_NEXT_A, n); }
  void link_b(u32 s, u32 n) { put_u32(s + ESEG_LINKED_B, 1), put_u32(s + ESEG_NEXT_B, n); }
  // A world of one present item whose collision root holds segments 0..n-1 as its elements.
  void world(u32 n) {
    put_u32(WORLD_DATA_WORD, WORLD_DATA);
    put_u32(WORLD_DATA + WD_ITEM_COUNT_, 1);
    put_u32(WORLD_DATA + WD_ITEMS_, WORLD_ITEMS);
    put_u32(WORLD_ITEMS, WORLD_ITEM);
    put_u32(WORLD_ITEM + WI_COLL_ROOT_, WORLD_ROOT);
    put_u32(WORLD_ROOT + CN_ELEM_BLOCK_, WORLD_BLOCK);
    put_u32(WORLD_BLOCK + 4, n);
    put_u32(WORLD_BLOCK + 8, SEGS);
    put_u32(WORLD_ITEM_STATE0, 3);
  }
  // Probe i hits segment s at point p.
  void probe_hit(u32 i, u32 s, Vec4 p) {
    const u32 q = PROBE_RECORDS + 0x100 * i;
    put_u32(q + guest::CQ_HIT, 1);
    put_u32(q + EHANG_PROBE_SEGMENT, s);
    put_vec4(q + EHANG_PROBE_POINT, p);
  }
  void hold(u32 s) { put_u32(o.o + LOBJ_EDGE_SEGMENT, s); }
  u32 held() { return get_u32(o.o + LOBJ_EDGE_SEGMENT); }
  u32 holders(u32 s) { return get_u32(s + ESEG_FLAGS) >> 24; }
  Vec4 position() { return get_vec4(o.o + LOBJ_POSITION); }
  void place(Vec4 p) { set_model_position(o, p); }
  u32 flags() { return get_u32(P + PARAMS_FLAGS); }
  // The sequence starts the object got: number, a2, a3, t0, t2.
  struct Start {
    u32 seq, a2, a3, t0, t2;
    bool operator==(const Start&) const = default;
  };
  std::vector<Start> starts() const {
    std::vector<Start> out;
    for (const Call& c : calls(op(124))) out.push_back({c.a[1], c.a[2], c.a[3], c.a[4], c.a[6]});
    return out;
  }
};

}  // namespace ehang_test
