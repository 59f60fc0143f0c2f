// Fixture of the effect emitters' tests: the render core's packet contexts, an effect instance
// with eight emitter records, one parameter record, behaviour records whose functions are test behaviours that record their
// calls (the per-particle test is the real age test), and a main free list of particles.
#pragma once
#include <vector>

#include "guest/effects/effects.h"
#include "guest/render/render.h"
#include "tests/guest/render/render_test_support.h"

namespace fx_test {

constexpr u32 INSTANCE = 0x500000, EMITTERS = 0x501000, EMITTER_STRIDE = 0x100;
constexpr u32 PARAMS = 0x510000, REC_A = 0x511000, REC_B = 0x511100, REC_C = 0x511200,
              REC_D = 0x511300;
constexpr u32 PARTICLES = 0x600000, MODEL_PARTICLES = guest::MODEL_POOL;
constexpr u32 STACK_TOP = 0x7f0000;
constexpr u32 RNG_SEED = 0x3991bc;  // the shared generator's state word
constexpr u32 MATH_RANDOM_FLOAT = 0x1b7180;
// Test behaviours the records name: a spawner and two movers.
constexpr u32 SPAWNER = 0x7e0000, MOVER_B = 0x7e0100, MOVER_C = 0x7e0200;
constexpr u32 TEST_AGE = 0x1fda60, LOOKUP_NOTHING = 0x1fda30;  // ids 3000 and 2016
constexpr u16 ID_SPAWNER = 1000, ID_MOVER = 2001, ID_TEST_AGE = 3000, ID_NOTHING = 2016;

class EffectsTest : public render_test::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    init();
    begin(render_test::VIF1);
    reg_set_u32(ctx, R_SP, STACK_TOP);
    put_u32(RNG_SEED, 0x2468ace1);
    for (u32 i = 0; i < guest::FI_SLOTS; ++i) put_u32(INSTANCE + guest::FI_EMITTERS + 4 * i, 0);
    record(REC_A, ID_SPAWNER, SPAWNER);
    record(REC_B, ID_MOVER, MOVER_B);
    record(REC_C, ID_MOVER, MOVER_C);
    record(REC_D, ID_TEST_AGE, TEST_AGE);
    put_f32(REC_D + guest::BR_PARAMS, 1000.0f);
    put_u16(guest::PS_DEFAULT_BEHAVIOUR, ID_NOTHING);
    for (u32 f : {SPAWNER, MOVER_B, MOVER_C, LOOKUP_NOTHING})
      on_call(f, [this, f](GuestContext& c) {
        calls.push_back({f, reg_u32(c, R_A1)});
        reg_set_u32(c, R_V0, f == MOVER_B ? result_b : f == MOVER_C ? result_c : 0);
      });
    free_particles(16);
    // The billboard lists' capacities as the particle system's start-up leaves them: the
    // particle count for list 0, the executable's word for list 1.
    put_u32(guest::PS_PARTICLE_COUNT, 64);
    put_u32(guest::PS_BILLBOARD_CAPACITY1, 64);
  }

 public:
  using test::GuestTest::call;
  using test::GuestTest::ctx;
  using test::GuestTest::get_f32;
  using test::GuestTest::get_u16;
  using test::GuestTest::get_u32;
  using test::GuestTest::get_u8;
  using test::GuestTest::put_f32;
  using test::GuestTest::put_u16;
  using test::GuestTest::put_u32;
  using test::GuestTest::put_u8;
  using test::GuestTest::put_vec4;

  struct Call {
    u32 function, record;
  };

  void record(u32 at, u16 id, u32 function) {
    put_u16(at + guest::BR_ID, id);
    put_u32(at + guest::BR_FUNCTION, function);
  }
  static u32 emitter(u32 slot) { return EMITTERS + EMITTER_STRIDE * slot; }
  static u32 particle(u32 i) { return PARTICLES + guest::PARTICLE_BYTES * i; }
  // The main free list: n particles in address order.
  void free_particles(u32 n) {
    for (u32 i = 0; i < n; ++i) put_u32(particle(i) + guest::PT_NEXT, i + 1 < n ? particle(i + 1) : 0);
    put_u32(guest::PS_FREE_PARTICLES, n ? particle(0) : 0);
  }
  // Emitter `slot` of the instance, bound to PARAMS and records A, B (optional), C (optional), D.
  u32 bound(u32 slot, bool with_b = false, bool with_c = false) {
    const u32 e = emitter(slot);
    put_u32(INSTANCE + guest::FI_EMITTERS + 4 * slot, e);
    call<void>(0x205190, e);
    call<void>(0x205460, e, PARAMS, REC_A, with_b ? REC_B : 0u, with_c ? REC_C : 0u, REC_D);
    return e;
  }
  // Particles on the emitter's list, head first, taken from the free list.
  void give_particles(u32 e, std::initializer_list<u32> indices) {
    u32 head = 0;
    for (auto it = std::rbegin(indices); it != std::rend(indices); ++it) {
      put_u32(particle(*it) + guest::PT_NEXT, head);
      head = particle(*it);
    }
    put_u32(e + guest::EM_HEAD, head);
    put_u16(e + guest::EM_LIVE, u16(indices.size()));
  }
  std::vector<u32> list(u32 e) {
    std::vector<u32> out;
    for (u32 p = get_u32(e + guest::EM_HEAD); p != 0 && out.size() < 64;
         p = get_u32(p + guest::PT_NEXT))
      out.push_back(p);
    return out;
  }
  u32 state(u32 e) { return guest::fx_emitter_state(e); }
  u16 flags(u32 e) { return get_u16(e + guest::EM_STATUS); }
  // The next n values of the shared generator, which is left where it was.
  std::vector<f32> draws(int n) {
    const u32 seed = get_u32(RNG_SEED);
    std::vector<f32> out;
    for (int i = 0; i < n; ++i) out.push_back(call<f32>(MATH_RANDOM_FLOAT));
    put_u32(RNG_SEED, seed);
    return out;
  }

  // A camera's viewport: its scissor rectangle and GS origin.
  struct Scissor {
    u32 x0, y0, x1, y1, ox, oy;
    bool operator==(const Scissor&) const = default;
  };
  static constexpr u32 CAM_VIEWPORT = 1888, SCISSOR_PACKET = 0x3ce400, SCISSOR_USED = 0x399a44;
  void plant_viewport(u32 cam, const Scissor& s) {
    const u32 v = cam + CAM_VIEWPORT;
    put_u16(v + 12, u16(s.ox));
    put_u16(v + 14, u16(s.oy));
    put_u16(v + 24, u16(s.x0));
    put_u16(v + 26, u16(s.y0));
    put_u16(v + 28, u16(s.x1));
    put_u16(v + 30, u16(s.y1));
  }
  // The scissor and origin the ready-made SCISSOR_1 / XYOFFSET_1 packet last took.
  Scissor scissor_packet() {
    return {get_u16(SCISSOR_PACKET + 32) & 0x7ffu, get_u16(SCISSOR_PACKET + 36) & 0x7ffu,
            get_u16(SCISSOR_PACKET + 34) & 0x7ffu, get_u16(SCISSOR_PACKET + 38) & 0x7ffu,
            u32(get_u16(SCISSOR_PACKET + 48)) >> 4, u32(get_u16(SCISSOR_PACKET + 52)) >> 4};
  }
  // Records the last raw reservation of the VIF1 packet and the end it was committed at.
  void watch_raw_packet() {
    on_call(render_test::RESERVE, [this](GuestContext& c) {
      reserved = guest::dmapkt_reserve(c, reg_u32(c, R_A0), reg_u32(c, R_A1));
      reg_set_u32(c, R_V0, reserved);
    });
    on_call(render_test::COMMIT_TO, [this](GuestContext& c) {
      committed = reg_u32(c, R_A1);
      guest::dmapkt_commit_to(c, reg_u32(c, R_A0), committed);
    });
  }

  // Every block closed on a packet context: from behind its DMA tag to the end it was closed at.
  void watch_closed_blocks() {
    closed.clear();
    on_call(render_test::CLOSE, [this](GuestContext& c) {
      const u32 ctx = reg_u32(c, R_A0), end = reg_u32(c, R_A1);
      closed.push_back({get_u32(ctx + render_test::OPEN_TAG) + 16, end});
      guest::dmapkt_close(c, ctx, end);
    });
  }
  // The closed blocks that are batches of a VU1 program: an UNPACK in the header's word 3 with
  // `unpack_bits` in its fixed bits, MSCNT in the last quadword.
  std::vector<std::pair<u32, u32>> program_batches(u32 unpack_bits) {
    std::vector<std::pair<u32, u32>> out;
    for (const Block& b : closed)
      if (b.end > b.start && (get_u32(b.start + 12) & 0xff00ffff) == unpack_bits &&
          get_u32(b.end - 16) == 0x17000000)
        out.push_back({b.start, b.end});
    return out;
  }

  // The VIF1 ring's write position once the open window is in the ring.
  u32 ring_pos() {
    guest::dmapkt_window_close(ctx, render_test::VIF1);
    return get_u32(render_test::VIF1 + render_test::WRITE_PTR);
  }

  // One element of a DMA chain as the DMA controller reads it in source chain mode: its tag and
  // where its data lies (behind a cnt tag, at the address of a ref tag).
  struct ChainElement {
    u32 at, w0, addr, vif0, vif1, data;
    u32 id() const { return w0 >> 28 & 7; }
    u32 qwc() const { return w0 & 0xffff; }
  };
  // The chain from the tag at `from` until the walk reaches `to` or an end tag: a cnt tag's data
  // follows it, a ref tag's lies at its address and the next tag follows the ref tag, a next tag
  // goes on at its address. A tag of any other kind is listed and ends the walk, as does a walk
  // that passes `to` without meeting it (the last element then ends past `to`).
  static std::vector<ChainElement> dma_chain(u32 from, u32 to) {
    constexpr u32 CNT = 1, NEXT = 2, REF = 3;
    const auto phys = [](u32 a) { return a & 0x0fffffff; };
    std::vector<ChainElement> out;
    for (u32 at = phys(from); at != phys(to) && out.size() < 100000;) {
      ChainElement e{at, mem_load32(at), mem_load32(at + 4), mem_load32(at + 8),
                     mem_load32(at + 12), at + 16};
      out.push_back(e);
      if (e.id() == CNT) {
        const u32 next = at + 16 * (e.qwc() + 1);
        if (at < phys(to) && next > phys(to)) break;
        at = next;
      } else if (e.id() == REF) {
        out.back().data = e.addr;
        at += 16;
      } else if (e.id() == NEXT) {
        at = phys(e.addr);
      } else {
        break;
      }
    }
    return out;
  }

  struct Block {
    u32 start, end;
  };
  std::vector<Block> closed;
  std::vector<Call> calls;
  u32 result_b = 0, result_c = 0, reserved = 0, committed = 0;
};

}  // namespace fx_test
