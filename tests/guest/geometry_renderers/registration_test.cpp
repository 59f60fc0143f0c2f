// Every guest entry of the geometry renderer modules is in the function table and does its own
// work when reached through ps2_call.
#include <functional>

#include "tests/guest/geometry_renderers/geometry_fixture.h"

namespace geometry_test {
namespace geometry_registration_test {

using Registration = GeometryTest;

TEST_F(Registration, EveryEntryIsReachedThroughPs2Call) {
  for (s32 id : {38, 39, 58}) plant_program(id, 0x5c8000 + 0x100 * u32(id));
  guest::vu1prog_reset(ctx);
  u32 pos = 0;
  auto w = [this](u32 a) { return get_u32(a); };
  auto f = [this](u32 i, f32 v) { ctx.fpr[12 + i].f = v; };
  auto emitted = [&] { return !tags_since(pos).empty(); };
  struct Entry {
    u32 address;
    std::vector<u32> args;
    std::function<void()> before, check;
  } entries[] = {
      {0x255910, {}, [&] { put_u32(0x399f90, 7); }, [&] { EXPECT_EQ(w(0x399f90), 0u); }},
      {0x255940, {1}, [] {}, [&] { EXPECT_EQ(get_u8(0x399f98), 1); }},
      {0x255950, {}, [&] { f(0, 3.0f); }, [&] { EXPECT_EQ(get_f32(0x399320), 3.0f); }},
      {0x255960, {}, [&] { f(0, 0.5f); }, [&] { EXPECT_EQ(get_f32(0x399f90), 0.5f); }},
      {0x255970, {}, [&] { f(0, 1.0f); }, [&] { EXPECT_EQ(w(0x399f8c), 1u); }},
      {0x255a90, {}, [&] { pos = ring_pos(); }, [&] { EXPECT_TRUE(emitted()); }},
      {0x256250, {}, [] {}, [&] { EXPECT_EQ(get_u16(0x540c80 + 256 + 8), 384); }},
      {0x256360, {}, [&] { f(0, 0.0f); }, [&] { EXPECT_NE(w(0x540a50), 0u); }},
      {0x258160, {0x540ec0}, [] {}, [&] { EXPECT_EQ(calls_to(0x24dea0).at(0).a[0], 0x540ec0u + 192); }},
      {0x258100, {0x540ec0, 0}, [&] { put_u16(0x540ec0 + 2086, 9); }, [&] { EXPECT_EQ(get_u16(0x540ec0 + 2086), 0); }},
      {0x2580e0, {0}, [&] { put_u16(0x540ec0 + 9 * 2176 + 2086, 9); }, [&] { EXPECT_EQ(get_u16(0x540ec0 + 9 * 2176 + 2086), 0); }},
      {0x256580, {0x5b0000, CAMERA},
       [&] {
         put_vec4(0x5b0000, {0, 50, 0, 1});
         put_mat4(CAMERA + 1376, {{{100, 0, 0, 0}, {2048, 2048, 0, 1}, {0, -100, 0, 0}, {0, 0, 0, 0}}});
         put_u16(CAMERA + 1900, 1728);
         put_u16(CAMERA + 1902, 1824);
         for (u32 i = 0; i < 7; ++i) f(i, 2.0f);
       },
       [&] { EXPECT_EQ(w(0x399fb0), 1u); }},
      {0x256fb0, {0x540c80, 0, 0}, [&] { pos = ring_pos(); }, [&] { EXPECT_TRUE(emitted()); }},
      {0x256060, {}, [&] { put_u32(0x399c58, 1); pos = ring_pos(); }, [&] { EXPECT_TRUE(emitted()); }},
      {0x256200, {}, [&] { pos = ring_pos(); }, [&] { EXPECT_TRUE(emitted()); }},
      {0x257940, {}, [&] { pos = ring_pos(); }, [&] { EXPECT_TRUE(emitted()); }},
      {0x257bb0, {512, 512, 0, 0, 0x540ec0}, [&] { pos = ring_pos(); }, [&] { EXPECT_EQ(tags_since(pos).back().qwc(), 16u); }},
      {0x256240, {}, [] {}, [&] { EXPECT_EQ(w(0x399fb0), 0u); }},
      {0x258dc0, {}, [] {}, [&] { EXPECT_EQ(get_f32(0x399fb8), 5.0f); }},
      {0x258df0, {}, [&] { f(0, 9.0f); }, [&] { EXPECT_EQ(get_f32(0x399fb8), 9.0f); }},
      {0x258e00, {}, [&] { f(0, 0.5f); }, [&] { EXPECT_EQ(get_f32(0x399fbc), 0.5f); }},
      {0x258e10, {0x101, 2, 3}, [] {}, [&] { EXPECT_EQ(w(0x399fc0), 1u); }},
      {0x258e30, {1}, [] {}, [&] { EXPECT_EQ(get_u8(0x399fcc), 1); }},
      {0x258e40, {}, [&] { put_f32(0x39992c, 0.5f); pos = ring_pos(); }, [&] { EXPECT_TRUE(emitted()); }},
      {0x258190, {}, [&] { pos = ring_pos(); }, [&] { EXPECT_TRUE(emitted()); }},
      {0x2585f0, {}, [&] { pos = ring_pos(); }, [&] { EXPECT_TRUE(emitted()); }},
      {0x259d40, {}, [&] { f(0, 0.5f); }, [&] { EXPECT_EQ(get_f32(0x399ff0), 0.5f); }},
      {0x259d50, {}, [&] { pos = ring_pos(); }, [&] { EXPECT_TRUE(emitted()); }},
      {0x25a300, {}, [&] { f(0, 0.2f); f(1, 0.3f); f(2, 0.4f); }, [&] { EXPECT_EQ(get_f32(0x399334), 0.4f); }},
      {0x25a330, {}, [] {}, [&] { EXPECT_EQ(get_u16(0x5476d0 + 12), 38); }},
      {0x25a450, {0x5b0100, CAMERA, 0x5b0200, 0}, [&] { put_mat4(0x5b0200, IDENTITY); }, [&] { EXPECT_EQ(w(0x399ff4), 1u); }},
      {0x25a550, {}, [&] { pos = ring_pos(); }, [&] { EXPECT_TRUE(emitted()); }},
      {0x25a5c0, {0x5b0300}, [&] { put_u32(0x5b0304, 0x1234); }, [&] { EXPECT_EQ(w(0x399ff8), 0x1234u); }},
      {0x25a5d0, {}, [&] { f(0, 1.0f); }, [&] { EXPECT_EQ(get_f32(0x399338), 3141.5928f + 1.0f); }},
      {0x25a5f0, {0x5b0400}, [&] { put_u32(0x399ff8, 0); put_u32(0x5b0404, 0x5476d0); put_u32(0x5b040c, CAMERA); },
       [&] { EXPECT_EQ(reg_u32(ctx, R_V0), 1u); }},
      {0x25b390, {}, [] {}, [&] { EXPECT_EQ(w(0x399ff4), 0u); }},
      {0x25fa40, {}, [&] { pos = ring_pos(); }, [&] { EXPECT_TRUE(emitted()); }},
  };
  for (const Entry& e : entries) {
    ASSERT_NE(guest_function_find(e.address), nullptr) << std::hex << e.address;
    e.before();
    const u32 regs[] = {R_A0, R_A1, R_A2, R_A3, R_T0};
    for (u32 i = 0; i < 5; ++i) reg_set_u32(ctx, regs[i], i < e.args.size() ? e.args[i] : 0);
    ps2_call(ctx, e.address);
    e.check();
    if (testing::Test::HasFailure()) {
      ADD_FAILURE() << "at entry " << std::hex << e.address;
      break;
    }
  }
  // the two empty callbacks are entries of the shared empty body
  for (u32 a : {0x255930u, 0x25b380u}) EXPECT_NE(guest_function_find(a), nullptr);
}

}  // namespace geometry_registration_test
}  // namespace geometry_test
