// A model instance built from a small resource for the animation tests: four bones in two
// channels (channel 0 = bones 0 and 1, the primary channel; channel 1 = bones 2 and 3 with the
// bone-list controller of list 8), the channel objects' tables of operations planted with the
// translated steps and drive queries, an owner object and an event listener that records calls.
#pragma once
#include <cstring>
#include <vector>

#include "guest/model/model.h"
#include "runtime/dma_vif_vu/vu.h"
#include "tests/support/vu0_pages.h"
#include "tests/guest/model_draw/model_fixture.h"

namespace model_test {

constexpr u32 INST = 0x5f8000, OWNER = 0x5e0000, SCENE = 0x5e1000, LISTENER_TABLE = 0x5e2000;
constexpr u32 LISTENER_OP = 0x0e1000, LOOK_VETO = 0x0e1100, OWNER_TABLE = 0x5e2100;
constexpr u32 LIMITS = 0x5e3000;  // the LookLimits block the index block is pointed at

// Entry lengths: 0 = 1000 units with a root track, 1 = 400, 2 = 100 (no root track).
inline Desc runtime_desc() {
  Desc s;
  Entry e0;
  e0.length = 1000;
  // root: x = 0 at 0, 1 at 10, 99 at 990, 100 at 999 (in 1/128 units)
  e0.tracks = {Track{{{0, 0, 0, 0}}, {{0, 0, 0, 0}, {10, 128, 0, 0}, {990, 12672, 0, 0}, {999, 12800, 0, 0}}},
               Track{{{0, 1, 2, 3}, {100, 1, 2, 3}, {200, 1, 2, 3}, {300, 1, 2, 3}, {400, 1, 2, 3}},
                     {{0, 5, 5, 5}, {100, 5, 5, 5}, {200, 5, 5, 5}}},
               Track{{{0, 9, 9, 9}}, {}}, Track{{{0, 1, 1, 1}}, {}}};
  e0.flags = 1;
  Entry e1;
  e1.length = 400;
  e1.tracks = {Track{{{0, 0, 0, 0}}, {{0, 0, 0, 0}, {399, 256, 0, 0}}}, std::nullopt,
               Track{{{0, 9, 9, 9}}, {}}};
  Entry e2;
  e2.length = 100;
  e2.tracks = {};
  s.entries = {e0, e1, e2};
  s.bones = 4;
  s.channels = {bones_set({0, 1}), bones_set({2, 3})};
  s.mask_records = {bones_set({0, 1, 2, 3})};
  s.lists = {{6, {1}}, {8, {3}}};
  s.block28 = true;
  s.block56 = true;
  return s;
}

struct EventCall {
  u32 listener, anim, mask, code, a, b, vec, c;
  u64 d, e;
  bool operator==(const EventCall&) const = default;
};

class AnimRuntime : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    put_vtable(0x395290, {0, 0, 0x219e50, 0x21b260, 0x21b3e0});
    put_vtable(0x3952b0, {0, 0, 0x21b730, 0x21b950, 0x21b9b0});
    put_vtable(0x395270, {0, 0, 0x2192c0, 0x2194c0, 0x2194e0});
    put_vtable(LISTENER_TABLE, {0, 0, LISTENER_OP});
    put_vtable(OWNER_TABLE, {0, 0, LOOK_VETO});
    put_u32(OWNER, OWNER_TABLE);
    put_u32(OWNER + 96, SCENE);
    put_u32(OWNER + 112, LISTENER_TABLE);
    on_call(LISTENER_OP, [this](GuestContext& c) {
      const u32 sp = reg_u32(c, R_SP);
      events.push_back({reg_u32(c, R_A0), reg_u32(c, R_A1), reg_u32(c, R_A2), reg_u32(c, R_A3),
                        reg_u32(c, R_T0), reg_u32(c, R_T1), reg_u32(c, R_T2), reg_u32(c, R_T3),
                        get_u64(sp), get_u64(sp + 8)});
      EXPECT_EQ(get_vec4(reg_u32(c, R_T2)), (test::Vec4{0, 0, 0, 0}));
    });
    on_call(LOOK_VETO, [this](GuestContext& c) { reg_set_u32(c, R_V0, veto); });
  }
  // Plants the resource and builds the instance on it (no owner, no listener yet).
  Built make(const Desc& desc = runtime_desc()) {
    Built b = plant(desc);
    call<void>(0x207e80, RES, 0u);  // relocated: each entry's data is its own block
    call<u32>(0x212410, INST, RECORD, 2, 1);
    mixer = get_u32(INST + 132);
    return b;
  }
  void attach_owner() {
    put_u32(INST + 36, OWNER);
    put_u32(INST + 32, OWNER + 112);
  }
  u32 slot(u32 ch) { return get_u32(mixer + 4) + 32 * ch; }
  u32 layer_a(u32 ch) { return get_u32(slot(ch) + 16); }
  u32 layer_b(u32 ch) { return get_u32(slot(ch) + 20); }
  u32 controller(u32 ch) { return get_u32(slot(ch) + 28); }
  u8 enabled(u32 object) { return get_u8(get_u32(mixer + 24) + get_u32(object + 4)); }
  void enable(u32 object, u8 on) { put_u8(get_u32(mixer + 24) + get_u32(object + 4), on); }
  // model_anim_set(I, anim, set, loop, start, mask; rate)
  void anim_set(s32 anim, u32 loop, s32 start, u32 mask, f32 rate = 1.0f, s32 set = 0) {
    call<void>(0x2128a0, INST, anim, set, loop, start, mask, rate);
  }
  // model_anim_blend(I, anim, set, length, mode, loop, start, mask; rate)
  void anim_blend(s32 anim, s32 length, s32 mode, u32 loop, s32 start, u32 mask,
                  f32 rate = 1.0f) {
    call<void>(0x212d00, INST, anim, 0, length, mode, loop, start, mask, rate);
  }
  void set_frame(u32 ms) { call<void>(0x213430, INST, ms); }
  // The resident VU0 pages 5 to 7 that hold the quaternion routines.
  void load_quat_routines() {
    vu_page_table_use(nullptr, 0);
    ASSERT_TRUE(test::load_vu0_quat_pages());
  }
  u32 mixer = 0;
  u32 veto = 0;
  std::vector<EventCall> events;
};

}  // namespace model_test
