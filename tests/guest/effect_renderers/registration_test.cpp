// Every guest entry of the effect renderers is in the function table and does its own work when
// reached through ps2_call.
#include <functional>

#include "guest/render_lists/render_lists.h"
#include "tests/guest/effect_renderers/effect_fixture.h"

namespace effect_test {
namespace effect_registration_test {

using Registration = EffectTest;

TEST_F(Registration, EveryEntryIsReachedThroughPs2Call) {
  constexpr u32 IMAGE = 0x5b9000, SURFACE = 0x5b9100, LIST = 0x5b9200;
  render_core_test::plant_surface(SURFACE, {64, 64, 0, 1, 0, -1, 0, 0x300000});
  put_u32(IMAGE + 20, SURFACE);
  const u32 o = owner(0, 4, line(3));
  u32 pos = 0;
  auto w = [this](u32 a) { return get_u32(a); };
  auto emitted = [&] { return !tags_since(pos).empty(); };
  auto mark = [&] { pos = ring_pos(); };
  auto set = [this] { return find_set(4); };
  auto first_strand = [this] { return get_u32(find_set(4) + guest::TSET_STRANDS); };
  struct Entry {
    u32 address;
    std::vector<u32> args;
    std::function<void()> before, check;
  } entries[] = {
      {0x271210, {1, 2, 3, 4}, [] {}, [&] { EXPECT_EQ(get_u8(guest::FXR_FILTER_GREEN), 3); }},
      {0x26c8d0, {1, IMAGE}, [] {}, [&] { EXPECT_EQ(w(0x5c51e4), IMAGE); }},
      {0x26d830, {}, [] {}, [&] { EXPECT_EQ(reg_u32(ctx, R_V0), 0x5c41e0u); }},
      {0x26d860, {0x5c41e0}, [] {}, [&] { EXPECT_EQ(w(guest::TUBE_NODES_IN_USE), 0u); }},
      {0x26bf50, {IMAGE}, [] {}, [&] { EXPECT_EQ(get_u16(guest::TEX_TRANSIENT_USES), 1); }},
      {0x26bf80, {IMAGE}, [&] { put_u64(guest::texstate_current() + guest::TS_TEX0, 0); },
       [&] { EXPECT_NE(get_u64(guest::texstate_current() + guest::TS_TEX0), 0u); }},
      {0x26bf70, {IMAGE}, [] {}, [&] { EXPECT_EQ(get_u16(guest::TEX_TRANSIENT_USES), 0); }},
      {0x26c8f0, {def(0, 1, 1.0f, 2.0f, ids(3)), DEFS + 32, o}, [] {}, [&] { EXPECT_EQ(w(first_strand() + 12), 3u); }},
      {0x26bf90, {}, [&] { reg_set_u32(ctx, R_A0, first_strand()); }, [&] { EXPECT_EQ(reg_u32(ctx, R_V0), 13u); }},
      {0x26d7c0, {4, 0}, [&] { ctx.fpr[12].f = 0.25f; }, [&] { EXPECT_EQ(get_f32(first_strand() + 4), 0.25f); }},
      {0x26cd80, {4, CAMERA, 0, 3}, [] {}, [&] { EXPECT_EQ(w(guest::TUBE_ITEM_USED), 1u); }},
      {0x26d890, {guest::TUBE_CAMERAS, 0, 5}, [&] { reg_set_u32(ctx, R_A1, set()); }, [&] { EXPECT_EQ(w(guest::TUBE_ITEMS + 12 + 4), 5u); }},
      {0x26ce90, {}, mark, [&] { EXPECT_TRUE(emitted()); }},
      {0x26cf50, {CAMERA}, mark, [&] { EXPECT_EQ(tags_since(pos).at(0).vif1, 0x6c08c000u); }},
      {0x26d030, {1}, mark, [&] { EXPECT_EQ(tags_since(pos).at(0).vif1, 0x6c06c000u); }},
      {0x26d9e0, {14, 1, LIST, 0},
       [&] { put_u32(LIST, first_strand()); reg_set_u32(ctx, R_A3, set()); mark(); },
       [&] { EXPECT_EQ(tags_since(pos).at(0).data.size(), 16u); }},
      {0x26d2d0, {}, [&] { put_u32(guest::DTYPE_PASS, 1); mark(); }, [&] { EXPECT_TRUE(emitted()); }},
      {0x26cb00, {4, 0, RECORDS + 0x100, 0, RECORDS + 0x200, 0, 0, 0}, [] {}, [&] { EXPECT_EQ(w(first_strand() + 12), 1u); }},
      {0x26d6b0, {4, 0}, [] {}, [&] { EXPECT_EQ(w(guest::TUBE_STRANDS_IN_USE), 0u); }},
      {0x26d5e0, {4}, [] {}, [&] { EXPECT_EQ(w(guest::TUBE_SETS_IN_USE), 0u); }},
      {0x26d5c0, {}, [] {}, [&] { EXPECT_EQ(w(guest::TUBE_ITEM_USED), 0u); }},
      {0x26bfc0, {}, [&] { put_u32(guest::TUBE_NODE_FREE, 0); }, [&] { EXPECT_EQ(w(guest::TUBE_NODE_FREE), 0x5c41e0u); }},
  };
  for (auto& e : entries) {
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    ASSERT_TRUE(guest_function_exists(e.address));
    const u32 regs[] = {R_A0, R_A1, R_A2, R_A3, R_T0, R_T1, R_T2, R_T3};
    for (size_t i = 0; i < e.args.size(); ++i) reg_set_u32(ctx, regs[i], e.args[i]);
    e.before();
    ps2_call(ctx, e.address);
    e.check();
  }
}

}  // namespace effect_registration_test
}  // namespace effect_test
