// Fixture of the render lists' tests: the 2D drawing fixture (real packet contexts, DMAC, render
// and texture states, a 640 x 448 display) with recording stand-ins for the routines of other
// modules not translated yet, the registry brought up as the engine start-up does, and small
// builders of batch sets, views and materials.
#pragma once
#include <array>
#include <cstdio>
#include <vector>

#include "guest/render_lists/render_lists.h"
#include "tests/guest/display/draw2d_test_support.h"

namespace rl_test {

// Where the tests put their records.
constexpr u32 DATA = 0x600000, VIEW_A = 0x680000, VIEW_B = 0x681000;
constexpr u32 HEAP_BOTTOM = 0x399a60;

struct Call {
  u32 address;
  std::array<u32, 6> a;  // a0..a3, t0, t1
  f32 f12;
};

// One batch of a set: type id, VU1 program, material, callbacks, data.
struct BatchDesc {
  u16 type;
  u16 program = 0;
  u32 material = 0;
  u32 mat_begin = 0, node_draw = 0, mat_end = 0;
  u32 data = 0;
  u16 qwords = 0;
  u32 params = 0;
};

class RenderListsTest : public draw2d_test::Draw2dTest {
 protected:
  void SetUp() override {
    Draw2dTest::SetUp();
    put_u32(HEAP_BOTTOM, 0x800000);  // the engine heap's lower end, under the fixture's top
    begin(render_test::VIF1);        // a VIF1 frame open for what the code appends
    // The module-wide words of the draw callbacks, the world and the effect renderer.
    for (u32 a : {guest::RL_WORLD_TICK_GET, guest::RL_DRAW_DIRECT_FRAME_RESET,
                  guest::RL_FXR_FRAME_RESET, guest::RL_DRAW_BATCH_DIRECT,
                  guest::RL_DRAW_CALL_TABLE, guest::RL_DRAW_CACHE_RESET,
                  guest::RL_DRAW_UPLOAD_MATRIX, guest::RL_DRAW_UPLOAD_MATRIX2,
                  guest::RL_DRAW_UPLOAD_MATRIX3, guest::RL_DRAW_UPLOAD_LIGHT,
                  guest::RL_DRAW_BASE_UPLOAD, guest::RL_DRAW_BASE_UPLOAD_ALT,
                  guest::RL_DRAW_BASE_RESET, guest::DTYPE_WORLD_PASS0_HOOK,
                  guest::DTYPE_WORLD_PASS1_HOOK})
      stand_in(a);
  }

 public:
  // A host stand-in at `address` that records its arguments and answers v0 (and f0).
  void stand_in(u32 address, u32 v0 = 0) {
    on_call(address, [this, address, v0](GuestContext& c) {
      calls.push_back({address,
                       {reg_u32(c, R_A0), reg_u32(c, R_A1), reg_u32(c, R_A2), reg_u32(c, R_A3),
                        reg_u32(c, R_T0), reg_u32(c, R_T1)},
                       c.fpr[12].f});
      reg_set_u32(c, R_V0, v0);
    });
  }
  std::vector<Call> calls_to(u32 address) const {
    std::vector<Call> out;
    for (const Call& k : calls)
      if (k.address == address) out.push_back(k);
    return out;
  }
  std::vector<u32> order() const {
    std::vector<u32> out;
    for (const Call& k : calls) out.push_back(k.address);
    return out;
  }

  // The name texts of the registration table and the default name, then the start-up.
  void bring_up_registry() {
    put_string(guest::DTYPE_DEFAULT_NAME, "unused");
    for (u32 a = 0x3817e0; a <= 0x381c90; a += 8) put_string(a, "t" + std::to_string(a & 0xfff));
    call<void>(0x1f2160);
    call<void>(0x1f1530);
  }

  // A view record of pass `pass`.
  u32 view(u32 at, u32 pass) {
    put_u32(at + guest::VIEW_PASS, pass);
    return at;
  }

  // A batch set of `kind` at `at` with its batches right after it.
  u32 batch_set(u32 at, s8 kind, const std::vector<BatchDesc>& batches) {
    put_u8(at + guest::DBS_KIND, u8(kind));
    put_u32(at + guest::DBS_COUNT, u32(batches.size()));
    const u32 array = at + 16;
    put_u32(at + guest::DBS_BATCHES, array);
    for (size_t i = 0; i < batches.size(); ++i) {
      const BatchDesc& d = batches[i];
      const u32 b = array + guest::DB_BYTES * u32(i);
      put_u32(b + guest::DB_OWNER, at);
      put_u32(b + guest::DB_MATERIAL, d.material);
      put_u16(b + guest::DB_PROGRAM, d.program);
      put_u16(b + guest::DB_TYPE, d.type);
      put_u32(b + guest::DB_MAT_BEGIN, d.mat_begin);
      put_u32(b + guest::DB_NODE_DRAW, d.node_draw);
      put_u32(b + guest::DB_MAT_END, d.mat_end);
      put_u16(b + guest::DB_QWORDS, d.qwords);
      put_u32(b + guest::DB_DATA, d.data);
      put_u32(b + guest::DB_PARAMS, d.params);
    }
    return at;
  }
  static u32 batch(u32 set, u32 i) { return set + 16 + guest::DB_BYTES * i; }

  // A Material {key, Surface, second Surface, word}.
  u32 material(u32 at, u32 key, u32 surface, u32 w2 = 0, u32 w3 = 0) {
    put_words(at, {key, surface, w2, w3});
    return at;
  }

  u32 entry_of(u32 id) { return guest::dtype_entry(call(0x1f3320, id)); }

  std::vector<Call> calls;
};

}  // namespace rl_test
