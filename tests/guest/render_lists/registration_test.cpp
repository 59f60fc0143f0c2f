// Every guest entry of the render lists is in the function table and, reached through ps2_call,
// has its own effect on a registry brought up as at start-up.
#include <functional>

#include "guest/effect_renderers/effect_renderers.h"
#include "guest/effects/effects.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/model_draw/model_draw.h"
#include "guest/particles/particles.h"
#include "guest/render/render.h"
#include "guest/world/world.h"
#include "guest/world/world_image.h"
#include "tests/guest/render_lists/render_lists_fixture.h"

namespace rl_test {
namespace registration_test {

using namespace guest;

class Registration : public RenderListsTest {
 protected:
  // A callback-id pair maps to a node draw only, and the frame's draw calls a batch's type's own:
  // the test's own callback stands at the entry of one that the batches' type 0x1012 takes (the
  // strand field's, vu1draw_p_draw, an entry of another library).
  static constexpr u32 NODE_DRAW = 0x21f720;
  void SetUp() override {
    RenderListsTest::SetUp();
    put_u32(WORLD_FRAME_WORD, 1);
    callback(NODE_DRAW, 1);
    bring_up_registry();
    call<void>(0x1ec960);  // light_init
  }
};

struct Row {
  u32 address;
  std::function<void()> run;  // calls the entry through ps2_call and checks it
};

TEST_F(Registration, EveryEntryHasItsEffect) {
  const u32 set = DATA, m = DATA + 0x800, out = DATA + 0x900, light_def = DATA + 0xa00;
  const std::vector<Row> rows = {
      {0x1f2160, [&] {
         put_u8(DTYPE_INIT_DONE, 0);
         put_u32(DTYPE_PASS_HOOKS, 0);
         call<void>(0x1f2160);
         EXPECT_EQ(get_u32(DTYPE_PASS_HOOKS), DTYPE_WORLD_PASS0_HOOK);
       }},
      {0x1f1530, [&] {
         put_u8(DTYPE_OFFSCREEN_SET, 1);
         put_u32(DTYPE_COUNT, 0);
         call<void>(0x1f1530);
         EXPECT_EQ(get_u32(DTYPE_COUNT), 59u);
         EXPECT_EQ(get_u8(DTYPE_OFFSCREEN_SET), 0u);
       }},
      {0x1f22b0, [&] {
         call<void>(0x1f22b0, 0x7777u, 0x3817e0u, 1u, 2u, 3u, 1);
         EXPECT_EQ(get_u32(dtype_entry(59) + DTE_ID), 0x7777u);
       }},
      {0x1f3320, [&] { EXPECT_EQ(call(0x1f3320, 0x1040u), 8u); }},
      {0x1f3390, [&] { EXPECT_EQ(call(0x1f3390, 8), 0x1040u); }},
      {0x1f33e0, [&] { EXPECT_EQ(call(0x1f33e0, 8), dtype_entry(8)); }},
      {0x1f3430, [&] {
         put_u32(dtype_entry(8) + DTE_QUEUED, 4);
         EXPECT_EQ(call(0x1f3430, 8), 4u);
       }},
      {0x1f0ef0, [&] {
         put_u8(DTYPE_OFFSCREEN_MODE, 2);
         EXPECT_EQ(call(0x1f0ef0), 2u);
       }},
      {0x1f1520, [&] {
         call<void>(0x1f1520, 1u);
         EXPECT_EQ(get_u8(DTYPE_OFFSCREEN_SET), 1u);
       }},
      {0x1f1500, [&] { EXPECT_EQ(call(0x1f1500), 1u); }},
      {0x1ef9f0, [&] {
         batch_set(set, 1, {{0x1012, 1, 0, 0, 0x99}});
         put_words(DTYPE_CALLBACK_IDS, {0, 0x99, NODE_DRAW});
         call<void>(0x1ef9f0, set);
         EXPECT_EQ(get_u32(batch(set, 0) + DB_NODE_DRAW), NODE_DRAW);
       }},
      {0x1f2430, [&] {
         call<void>(0x1f2430, set, 0u);
         EXPECT_EQ(get_u32(dtype_slot(dtype_entry(3), 0) + DTS_REFS), 1u);
       }},
      {0x1f2330, [&] {
         EXPECT_EQ(call(0x1f2330, batch(set, 0), dtype_slot(dtype_entry(3), 0)),
                   1u);
       }},
      {0x1f1e10, [&] {
         const u32 s = dtype_slot(dtype_entry(3), 9);
         call<void>(0x1f1e10, s, batch(set, 0), dtype_entry(3));
         EXPECT_EQ(get_u32(s + DTS_ENTRY), dtype_entry(3));
       }},
      {0x1f26a0, [&] {
         call<void>(0x1f26a0, batch(set, 0));
         EXPECT_EQ(get_u32(dtype_entry(3) + DTE_SLOTS_USED), 0u);
       }},
      {0x1f2660, [&] {
         const u32 s = dtype_slot(dtype_entry(3), 4);
         put_u32(s + DTS_REFS, 2);
         call<void>(0x1f2660, s);
         EXPECT_EQ(get_u32(s + DTS_REFS), 1u);
       }},
      {0x1f2240, [&] {
         call<void>(0x1f2240);
         EXPECT_EQ(get_u32(dtype_slot(dtype_entry(3), 4) + DTS_REFS), 0u);
       }},
      {0x1f1fa0, [&] {
         call<void>(0x1f1fa0, 1, set, out, out + 4);
         EXPECT_EQ(get_u32(out), 1u);
       }},
      {0x1eaa80, [&] {
         put_u32(RLIST_PACKETS_BUILT, 0);
         call<void>(0x1eaa80);
         EXPECT_EQ(get_u32(RLIST_PACKETS_BUILT), 1u);
       }},
      {0x1f27c0, [&] {
         call<void>(0x1f27c0, view(VIEW_A, 0), 1u);
         EXPECT_EQ(get_u32(DTYPE_VIEW), VIEW_A);
       }},
      {0x1f2800, [&] {
         call<void>(0x1f2800, set, 0u, 0u, 0u);
         EXPECT_EQ(get_u32(DTYPE_NODE_COUNT), 1u);
       }},
      {0x1f2ef0, [&] {
         for (u32 i = 0; i < DTYPE_MAX; ++i)  // the types' own callbacks are not under test
           for (u32 w : {DTE_BEGIN, DTE_END, DTE_FLAGS}) put_u32(dtype_entry(i) + w, 0);
         put_u32(DTYPE_VIEW, VIEW_A);
         call<void>(0x1f2ef0);
         EXPECT_EQ(calls_to(NODE_DRAW).size(), 1u);
         EXPECT_EQ(get_u32(DTYPE_VIEW), 0u);
       }},
      {0x1f2720, [&] {
         call<void>(0x1f2720);
         EXPECT_EQ(get_u32(DTYPE_NODE_COUNT), 0u);
       }},
      {0x1f1f10, [&] {
         put_u32(DTYPE_LISTS, 3);
         call<void>(0x1f1f10, DTYPE_LISTS);
         EXPECT_EQ(get_u32(DTYPE_LISTS + 4), 3u);
       }},
      {0x1f1e90, [&] {
         put_u32(DTYPE_LISTS + DTL_TABLE_RECORDS, 5);
         call<void>(0x1f1e90, DTYPE_LISTS);
         EXPECT_EQ(get_u32(DTYPE_LISTS + DTL_TABLE_RECORDS), 0u);
       }},
      {0x1ea8f0, [&] {
         call<void>(0x1ea8f0, out, 1u, 1u, 1u, 1u, 0u, 0u);
         EXPECT_EQ(get_u8(out + 16), 0x55u);
       }},
      {0x1eac60, [&] {
         call<void>(0x1eac60, VIEW_B);
         EXPECT_EQ(get_u32(get_u32(RLIST_CURRENT)), VIEW_B);
       }},
      {0x1ead10, [&] {
         put_u32(m + DB_PARAMS, m + 64);
         call<void>(0x1ead10, m, 0u, 0u);
         EXPECT_EQ(get_u32(get_u32(RLIST_CURRENT) + RB_COUNT), 1u);
       }},
      {0x1eb530, [&] { EXPECT_EQ(call(0x1eb530, 0u), 1u); }},
      {0x1eada0, [&] {
         put_words(out, {2, 0, 0, 0, 1, 0, 0, 0});
         call<void>(0x1eada0, out, out + 64, 2);
         EXPECT_EQ(get_u32(out), 1u);
       }},
      {0x1ed850, [&] {
         call<void>(0x1ed850);
         EXPECT_EQ(get_u16(RPASS_SPOT_SURFACE + SURFACE_WIDTH), 128u);
       }},
      {0x1edbc0, [&] {
         call<void>(0x1edbc0, VIEW_A);
         EXPECT_EQ(get_u32(RPASS_VIEW), VIEW_A);
       }},
      {0x1edfa0, [&] {
         call<void>(0x1edfa0, 0x102u);
         EXPECT_EQ(get_u8(RPASS_LIGHT_MODE), 2u);
       }},
      {0x1edbd0, [&] {
         call<void>(0x1edbd0, 0x9000u, 1u, 1u, 0u, 0u);
         EXPECT_EQ(get_u32(RPASS_LIGHT_POOL_USED), 1u);
       }},
      {0x1edc80, [&] {
         put_u32(DTYPE_PASS, 1);
         call<void>(0x1edc80);
         EXPECT_EQ(get_u32(RPASS_LIGHT_POOL_USED), 0u);
       }},
      {0x1ec960, [&] {
         put_u32(LIGHT_FREE_HEAD, 0);
         call<void>(0x1ec960);
         EXPECT_EQ(get_u32(LIGHT_FREE_HEAD), LIGHT_TABLE);
       }},
      {0x1ecb70, [&] {
         EXPECT_EQ(call<s32>(0x1ecb70, light_def), 0);
       }},
      {0x1ecfe0, [&] {
         call<void>(0x1ecfe0, 0, 0.5f, 0.25f, 2.0f);
         EXPECT_EQ(get_f32(LIGHT_TABLE + LE_COLOUR + 8), 1.0f);
       }},
      {0x1ed080, [&] {
         call<void>(0x1ed080, 0, 3.0f);
         EXPECT_EQ(get_f32(LIGHT_TABLE + LE_RADIUS), 3.0f);
       }},
      {0x1ed170, [&] {
         put_u32(out, 0x3f800000);
         call<void>(0x1ed170, 0, out);
         EXPECT_EQ(get_f32(LIGHT_TABLE + LE_POSITION), 1.0f);
       }},
      {0x1ed150, [&] { EXPECT_EQ(call(0x1ed150, 2), LIGHT_TABLE + 288); }},
      {0x1ed7a0, [&] {
         put_f32(LIGHT_TABLE + LE_TIMER, 2.0f);
         EXPECT_EQ(call(0x1ed7a0, LIGHT_TABLE), 1u);
       }},
      {0x1ed7f0, [&] {
         put_f32(LIGHT_TABLE + LE_TIMER, 2.0f);
         EXPECT_EQ(call(0x1ed7f0, LIGHT_TABLE), 1u);
       }},
      {0x1ecd60, [&] {
         put_words(LIGHT_KIND_TABLE, {0x1ece00});
         put_u32(LIGHT_TABLE + LE_STATE, LIGHT_FADING_OUT);
         call<void>(0x1ecd60, 0.5f);
         EXPECT_EQ(get_u32(LIGHT_ACTIVE_COUNT), 0u);  // faded out and freed
       }},
      {0x1ecc40, [&] {
         const s32 i = call<s32>(0x1ecb70, light_def);
         call<void>(0x1ecc40, i);
         EXPECT_EQ(get_u32(LIGHT_ACTIVE_COUNT), 0u);
       }},
      {0x1ecca0, [&] {
         const s32 i = call<s32>(0x1ecb70, light_def);
         call<void>(0x1ecca0, i);
         EXPECT_EQ(get_u32(LIGHT_ACTIVE_HEAD), 0u);
       }},
      {0x1ed0c0, [&] {
         put_f32(light_def + 8, 2.0f);
         call<void>(0x1ed0c0, light_def);
         EXPECT_EQ(get_f32(LIGHT_RECORD_A + LE_POSITION + 8), 1.0f);
       }},
      {0x1ed100, [&] {
         call<void>(0x1ed100, light_def);
         EXPECT_EQ(get_f32(LIGHT_RECORD_B + LE_POSITION + 8), 1.0f);
       }},
      {0x1ed110, [&] { EXPECT_EQ(call(0x1ed110), LIGHT_RECORD_A); }},
      {0x1ed120, [&] { EXPECT_EQ(call(0x1ed120), LIGHT_RECORD_B); }},
      {0x1ed130, [&] { EXPECT_EQ(call(0x1ed130), LIGHT_RECORD_C); }},
      {0x1ed140, [&] { EXPECT_EQ(call(0x1ed140), LIGHT_RECORD_D); }},
      {0x1ed200, [&] {
         call<void>(0x1ed200, out);
         EXPECT_EQ(get_u32(out + LS_RECORD_A), LIGHT_RECORD_A);
       }},
      {0x1ed250, [&] {
         call<void>(0x1ed250, out, out + 64, LIGHT_TABLE, 3);
         EXPECT_EQ(get_u32(out + LS_COUNT), 1u);
       }},
      {0x1ed840, [&] { EXPECT_EQ(call(0x1ed840), RPASS_SPOT_SURFACE); }},
      {0x1ed3a0, [&] {
         put_u32(LIGHT_TABLE + LE_NEXT, 5);
         call<void>(0x1ed3a0, LIGHT_TABLE);
         EXPECT_EQ(get_u32(LIGHT_TABLE + LE_NEXT), 0u);
       }},
      {0x1ed3b0, [&] {
         call<void>(0x1ed3b0, LIGHT_RECORD_C, light_def);
         EXPECT_EQ(get_f32(LIGHT_RECORD_C + LE_POSITION + 8), 1.0f);
       }},
      {0x1edfc0, [&] {
         call<void>(0x1edfc0, LIGHT_RECORD_D, light_def);
         EXPECT_EQ(get_f32(LIGHT_RECORD_D + LE_POSITION + 8), 1.0f);
       }},
      {0x1ec920, [&] {  // the model flash's frame: its camera copy and timer
         put_u8(D_ACTIVE, 1);
         put_f32(D_TIMER, 0.25f);
         put_f32(D_DURATION, 2.0f);
         put_u32(VIEW_B + VIEW_PASS, 1);
         call<void>(0x1ec920, VIEW_B, 0.5f);
         EXPECT_EQ(get_f32(D_TIMER), 0.75f);
         EXPECT_EQ(get_u32(D_CAMERA + VIEW_PASS), 1u);
       }},
      {0x1ec930, [&] {  // the model flash and the colour flash switched off
         put_u8(D_ACTIVE, 1);
         put_u8(G_ACTIVE, 1);
         call<void>(0x1ec930);
         EXPECT_EQ(get_u8(D_ACTIVE), 0u);
         EXPECT_EQ(get_u8(G_ACTIVE), 0u);
       }},
      {0x109560, [&] { call<void>(0x109560, 0u); }},  // FlushCache: returns
  };
  put_vec4(light_def, {0, 0, 1, 0});
  for (const Row& r : rows) {
    ASSERT_TRUE(guest_function_exists(r.address)) << std::hex << r.address;
    SCOPED_TRACE(r.address);
    r.run();
  }
}


// The callbacks, material set-ups, backdrop and index entries: each through ps2_call, with its
// effect on the render state stack (pushes and pops) or its own words.
// One backdrop's binding, reached on its own: its six face offsets and their batch arrays become
// addresses in the level, and each batch gets its set and callbacks.
TEST_F(Registration, OneBackdropBinds) {
  const u32 base = DATA, block = DATA + 0x100, set = 0x200;
  for (u32 f = 0; f < 6; ++f) {
    put_u32(block + 4 * f, set + 0x20 * f);
    put_u32(base + set + 0x20 * f + DBS_BATCHES, 0x300);
  }
  put_u32(base + set + DBS_COUNT, 1);
  put_u16(base + 0x300 + DB_TYPE, 0x1011);
  put_u32(base + 0x300 + DB_MATERIAL, u32(-1));
  call<void>(0x1ee600, block, base);
  EXPECT_EQ(get_u32(block), base + set);
  EXPECT_EQ(get_u32(block + 20), base + set + 0xa0);
  EXPECT_EQ(get_u32(base + set + DBS_BATCHES), base + 0x300);
  EXPECT_EQ(get_u32(base + 0x300 + DB_OWNER), base + set);
  EXPECT_EQ(get_u32(base + 0x300 + DB_MAT_BEGIN), 0x1ef9c0u);
}

TEST_F(Registration, CallbacksAndPassEntries) {
  const auto depth = [&] { return s32(get_u32(RSTATE_DEPTH)); };
  // What a callback appends to the VIF1 packet beyond its render states.
  const auto vif_codes = [&](const std::vector<Tag>& tags, u32 vif0, u32 vif1) {
    for (const Tag& t : tags)
      if (t.qwc() == 0 && t.vif0 == vif0 && t.vif1 == vif1) return true;
    return false;
  };
  const auto refers_to_setup = [&](const std::vector<Tag>& tags) {
    for (const Tag& t : tags)
      if (t.id() == 3 && t.addr == DRAW_VU1_SETUP_BLOCK && t.vif0 == VIF_FLUSH) return true;
    return false;
  };
  const auto inline_setup = [&](const std::vector<Tag>& tags) {
    for (const Tag& t : tags)
      if (t.id() == 1 && t.qwc() == 1 && t.vif1 == 0x6c014070) return true;
    return false;
  };
  struct Callback {
    u32 address;
    s32 pushes;  // change of the render state depth
    std::function<bool(const std::vector<Tag>&)> appended;  // what it adds to the packet
  };
  const auto vu1_programs = [&](const std::vector<Tag>& t) {
    return vif_codes(t, render_test::vif_mscal(0x1e), MSCAL_3C);
  };
  const Callback callbacks[] = {
      {0x1efa80, 1, {}},  {0x1efab0, -1, {}}, {0x1efb30, -1, {}}, {0x1efbe0, -1, {}},
      {0x1efc80, -1, {}}, {0x1f0ee0, -1, {}}, {0x1efac0, 1, vu1_programs},
      {0x1efab0, -1, {}}, {0x1efbf0, 1, {}},  {0x1efab0, -1, {}},
      {0x1f0280, 0, inline_setup},   {0x1f0cf0, 0, inline_setup},
      {0x1f0290, 0, refers_to_setup}, {0x1f0d00, 0, refers_to_setup},
      {0x1f0300, 1, {}},  {0x1f0380, -1, {}}, {0x1f03c0, 1, {}},  {0x1f0460, -1, {}},
      {0x1f04a0, 1, {}},  {0x1f0520, -1, {}}, {0x1f0560, 1, {}},  {0x1f0600, -1, {}},
      {0x1f0640, 1, {}},  {0x1f0690, -1, {}}, {0x1f02a0, 0, {}},  {0x1f02d0, 0, {}},
      {0x1f0d10, 0, {}},  {0x1f0d40, 0, {}},  {0x1f0dd0, 0, {}},  {0x1f0de0, 0, {}},
      {0x1f0d70, 0, {}},  {0x1f0e10, 1, {}},  {0x1f0e20, -1, {}}, {0x1f0e30, 1, {}},
      {0x1f0ee0, -1, {}}, {0x1f06e0, 0, {}},  {0x1ef9e0, 0, {}},  {0x1f06f0, 0, {}},
      {0x1f1510, 0, {}},  {0x1efc90, 0, {}},  {0x1effe0, 0, {}},  {0x1f0700, 0, {}},
      {0x1f0a50, 0, {}},  {0x1efb40, 1, {}},  {0x1efab0, -1, {}},
  };
  put_u32(VU0PROG_CURRENT, 2);
  for (const Callback& k : callbacks) {
    ASSERT_TRUE(guest_function_exists(k.address)) << std::hex << k.address;
    if (k.address == 0x1f02a0 || k.address == 0x1f0d10) put_u32(VU0PROG_CURRENT, 3);
    const s32 before = depth();
    const u32 from = ring_pos();
    call<void>(k.address);
    EXPECT_EQ(depth() - before, k.pushes) << std::hex << k.address;
    if (k.appended) {
      EXPECT_TRUE(k.appended(tags_since(from))) << std::hex << k.address;
    }
    put_u32(VU0PROG_CURRENT, 2);
  }
  EXPECT_EQ(get_u32(MDRAW_PASS_WORD), 1u);  // the model mode ended

  // Material set-ups push the texture state; their tear-downs pop it.
  const u32 t = DATA + 0x100, m = material(DATA, 1, t, t);
  render_core_test::plant_surface(t, {64, 64, 0, 1, 0, -1, 0, 0x300000});
  const auto tdepth = [&] { return s32(get_u32(TEXSTATE_DEPTH)); };
  for (u32 begin : {0x1f0fe0u, 0x1f10c0u, 0x1f1210u}) {
    const s32 before = tdepth();
    call<void>(begin, m, 0u);
    EXPECT_EQ(tdepth() - before, 1) << std::hex << begin;
    call<void>(0x1f13e0, m);
    EXPECT_EQ(tdepth(), before) << std::hex << begin;
  }
  call<void>(0x1f12f0, m);
  call<void>(0x1f1430, m);
  // VU1 texture mode: the channel texture packet describes the Surface (modulate).
  put_u8(t + 29, 4);
  put_u32(DRAW_VU1_CHANNEL_PACKETS + 32, 0);
  call<void>(0x1f10c0, m);
  EXPECT_EQ(get_u64(DRAW_VU1_CHANNEL_PACKETS + 32) >> 35 & 3, 1u);
  EXPECT_EQ(get_u64(DRAW_VU1_CHANNEL_PACKETS + 32) & 0x3fff,
            get_u32(t + SURFACE_LEVEL_GS_ADDR) >> 8);
  call<void>(0x1f13e0, m);

  // Backdrop material callbacks (and their forwarders) and the type's state.
  const u32 none = material(DATA + 0x40, 2, 0);
  for (u32 begin : {0x1ee0c0u, 0x1ef9c0u}) {
    call<void>(begin, m);
    EXPECT_EQ(get_u32(RPASS_MATERIAL_SURFACE), t);
    call<void>(begin == 0x1ee0c0u ? 0x1ee150u : 0x1ef9d0u, m);
    EXPECT_EQ(get_u32(RPASS_MATERIAL_SURFACE), 0u);
  }
  call<void>(0x1ee0c0, none);
  call<void>(0x1ee150, none);
  const s32 before = depth();
  call<void>(0x1ee730);
  EXPECT_EQ(depth() - before, 1);
  call<void>(0x1ee7f0);
  EXPECT_EQ(depth(), before);

  // A face whose corners all lie below the view's limit is not submitted.
  bring_up_registry();
  call<void>(0x1f27c0, view(VIEW_A, 0), 0u);
  const u32 block = DATA + 0x200, data = DATA + 0x400;
  for (u32 f = 0; f < 6; ++f) {
    const u32 set = batch_set(DATA + 0x1000 + 0x100 * f, 1, {{0x1012, 1, 0, 0, 0, 0, data}});
    call<void>(0x1f2430, set, 0u);
    put_u32(block + 4 * f, set);
  }
  for (u32 k = 0; k < 4; ++k) put_vec4(data + 32 + 16 * k, {0, 0, k == 3 ? 5.0f : -5.0f, 1});
  put_mat4(VIEW_A + VIEW_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  put_f32(VIEW_A + VIEW_DEPTH_LIMIT, 0.0f);
  call<void>(0x1ef880, block, VIEW_A);
  EXPECT_EQ(get_u32(entry_of(0x1012) + DTE_QUEUED), 6u);  // three corners below: submitted
  put_vec4(data + 32 + 48, {0, 0, -5, 1});
  call<void>(0x1ef880, block, VIEW_A);
  EXPECT_EQ(get_u32(entry_of(0x1012) + DTE_QUEUED), 6u);

  // The panel's normal path: 12 qwords and the batch's data appended.
  const u32 node = DATA + 0x2000, pb = batch(DATA + 0x1000, 0);
  put_u32(node + DN_BATCH, pb);
  put_u32(node + DN_VIEW, VIEW_A);
  put_u16(VIEW_A + VIEW_VIEWPORT, 640);
  put_u16(VIEW_A + VIEW_VIEWPORT + 2, 448);
  put_u32(RPASS_MATERIAL_SURFACE, 0);
  // The view's depth mapping: (0, 0, d, 1) maps to depth d; the backdrop lies at 70000.
  const test::Mat4 identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  for (u32 at : {VIEW_A + 1312, VIEW_A + 1504, 0x522800u}) put_mat4(at, identity);
  put_f32(VIEW_A + VIEW_DISTANCE, 70000.0f);
  put_u16(pb + DB_QWORDS, 5);
  const u32 from = ring_pos();
  EXPECT_EQ(call(0x1ee830, node), 1u);
  const std::vector<Tag> tags = tags_since(from);
  ASSERT_EQ(tags.size(), 2u);
  EXPECT_EQ(tags[0].qwc(), 11u);
  EXPECT_EQ(tags[0].data[5][2], 0x0110ffu);  // 70000 = 0x11170: its middle bytes less one
  EXPECT_EQ(tags[1].id(), 3u);  // the batch's own data by reference
  EXPECT_EQ(tags[1].addr, get_u32(pb + DB_DATA));
  EXPECT_EQ(tags[1].qwc(), 5u);

  // Index, light cells, palette set-up and the sorted draw of an empty frame.
  material(DATA + 0x3000, 0, 0);
  call<void>(0x1f3480, 1, 1u, 1u, DATA + 0x3000);
  EXPECT_EQ(call(0x1f3b80, 0), DATA + 0x3000u);
  call<void>(0x1f3960, DATA + 0x3000);
  EXPECT_EQ(call(0x1f3b80, 0), 0u);
  call<void>(0x1f38c0, DATA + 0x3000, 0u);
  EXPECT_EQ(call(0x1f3b80, 0), DATA + 0x3000u);
  call<void>(0x1f39e0, 0.5f);
  call<void>(0x1ed520, DATA + 0x4000);
  call<void>(0x1ed480, DATA + 0x4000, 0x77u);
  EXPECT_EQ(get_u32(get_u32(DATA + 0x4000) + 4), 0x77u);
  call<void>(0x1ed4a0, DATA + 0x4000, 0x77u);
  EXPECT_EQ(get_u32(DATA + 0x4000), 0u);
  call<void>(0x1ed3c0, DATA + 0x4000);
  EXPECT_EQ(get_u32(DATA + 0x4004), DATA + 0x4008u);
  put_vec4(DATA + 0x5000, {0, 0, 0, 0});
  put_vec4(DATA + 0x5010, {1, 1, 1, 0});
  EXPECT_EQ(call(0x1ed700, DATA + 0x5000, DATA + 0x5010, DATA + 0x5010, DATA + 0x5010), 1u);
  call<void>(0x1ec830, VIEW_A, 1u, 1.0f);
  EXPECT_EQ(get_u8(0x40c8b0 + 3), 128u);  // the colours filled with alpha 128
  EXPECT_EQ(get_u8(0x40c8b0 + 4 * 255 + 3), 128u);
  EXPECT_EQ(get_u8(0x40cd00), 0x70u);  // the palette Surface built
  call<void>(0x1eaa80);
  call<void>(0x1eb590, 0u);
  call<void>(0x1eb140, RLIST_BUCKETS + RB_RECORDS, 0, 0, 0u);
  EXPECT_EQ(get_u32(0x399218), RLIST_SORT_SCRATCH);
}

// The effect passes' callbacks hand the registry's pass to the effect pass entry as its layer:
// a pass kind runs (and is recorded) only when a camera of that layer is listed for it. The
// world effect's callback draws the precipitation with VU1 drawing's camera, and only for a
// loaded world whose height grid is in mode 0 or 1.
TEST_F(Registration, EffectAndWorldEffectCallbacks) {
  const u32 effect_data = DATA, atlas = DATA + 0x100;
  put_u32(PS_EFFECT_DATA, effect_data);
  put_u32(effect_data + ED_ATLAS, atlas);  // no second surface: pass kind 1 draws nothing
  put_u32(VIEW_B + VIEW_PASS, 1);
  for (u32 kind : {1u, 2u}) {
    put_u32(fx_render_block(kind) + FRB_SLOTS_USED, 1);
    put_u32(fx_render_block(kind) + FRB_KEYS, VIEW_B);  // a camera of layer 1
  }
  put_u32(PS_CURRENT_PASS_KIND, 9);
  put_u32(DTYPE_PASS, 0);
  call<void>(0x1f0dd0);
  call<void>(0x1f0de0);
  EXPECT_EQ(get_u32(PS_CURRENT_PASS_KIND), 9u);  // no camera of layer 0
  put_u32(DTYPE_PASS, 1);
  put_u32(fx_render_block(2) + FRB_SLOTS_USED, 0);
  call<void>(0x1f0dd0);
  EXPECT_EQ(get_u32(PS_CURRENT_PASS_KIND), 9u);  // kind 2: nothing listed
  call<void>(0x1f0de0);
  EXPECT_EQ(get_u32(PS_CURRENT_PASS_KIND), 1u);  // kind 1 ran; kind 0 has nothing listed

  // The world effect: a loaded world (state 1) whose grid is in mode 0, the precipitation on
  // in mode 0, VU1 drawing in its mode 2 with a camera.
  const u32 world = DATA + 0x400, grid = DATA + 0x500;
  put_u32(guest::WORLD_DATA_WORD, world);
  put_u32(world + WD_SUBSTATE, grid);
  put_u32(grid + WG_MODE, 0);
  put_u8(PRECIP_ENABLED, 1);
  put_u32(PRECIP_MODE, 0);
  put_u32(DRAW_VU1_CAMERA, VIEW_A);
  struct Case {
    u32 state, grid_mode, vu1_mode;
    bool draws;
  } cases[] = {{1, 0, 2, true}, {1, 1, 2, true}, {0, 0, 2, false}, {1, 2, 2, false},
               {1, 0, 1, false}};
  for (const Case& k : cases) {
    put_u32(WORLD_STATE + WS_STATE, k.state);
    put_u32(grid + WG_MODE, k.grid_mode);
    put_u32(DRAW_VU1_MODE, k.vu1_mode);
    const s32 before = s32(get_u32(RSTATE_DEPTH));
    const u32 from = ring_pos();
    call<void>(0x1f0d70);
    EXPECT_EQ(!tags_since(from).empty(), k.draws) << k.state << k.grid_mode << k.vu1_mode;
    EXPECT_EQ(s32(get_u32(RSTATE_DEPTH)), before);
  }
}

}  // namespace registration_test
}  // namespace rl_test
