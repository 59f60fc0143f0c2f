// Every guest entry of the draw items, resources, silhouette draw, state callbacks and draw
// queue is in the function table and does its own work when reached through ps2_call.
#include <functional>

#include "tests/guest/draw_methods/draw_items_fixture.h"
#include "tests/guest/render/render_core_test_support.h"

namespace draw_methods_test {
namespace draw_items_registration_test {

using Registration = DrawMethodsTest;

// The rows are one sequence over shared guest memory, not separate cases, so moving or dropping
// one can break those after it. 0x22f250 prepares RES before 0x2308c0 submits it, and the setup of
// 0x22f110 then zeroes RES + 20, so that row has to follow both. The queue addresses are literals
// that count earlier rows: 0x230c50 returns 0x50cc30, so 0x230d80 gets 0x50cc40, 16 bytes on;
// 0x230c10 returns 0x50d030, so 0x230cf0 gets 0x50d044, 20 bytes on, which 0x230c80 then takes as
// its argument.
TEST_F(Registration, EveryEntryIsReachedThroughPs2Call) {
  constexpr u32 RES = 0x5b0000, PART = 0x5b0200, LIST = 0x5b0300, EL = 0x5b0400, OUT = 0x5c0000;
  constexpr u32 BATCH = EL + 16, BLOCK = 0x5b0800, REC = 0x5b0900, MESH = 0x5b1000;
  constexpr u32 SLOT0 = 0x50c7a0, TYPE = 0x448200;
  render_core_test::plant_format_tables();
  guest::render_core_init(ctx);
  guest::rstate_init(ctx);
  render_core_test::plant_surface(PASS_SURFACE, {128, 128, 0});
  put_u32(guest::VU0PROG_CURRENT, 6);
  put_u32(0x3824d0, 0x9000);  // slot 0 serves type 0x9000
  put_u32(TYPE, 0x9000);
  put_u32(TYPE + 7712, 1);
  put_u32(CAMERA + 24, 0);
  put_u32(0x399db8, CAMERA);
  auto w = [this](u32 a) { return get_u32(a); };
  auto rstate_depth = [this] { return get_u32(guest::RSTATE_DEPTH); };
  u32 depth = 0, pos = 0;
  struct Entry {
    u32 address;
    std::vector<u32> args;
    std::function<void()> before, check;
  } entries[] = {
      {0x230610, {ITEM}, [] {}, [&] { EXPECT_EQ(get_u8(ITEM + 125), 1); }},
      {0x230690, {ITEM, RES}, [] {}, [&] { EXPECT_EQ(w(ITEM + 100), RES); }},
      {0x2306a0, {ITEM}, [&] { ctx.fpr[12].f = 0.5f; ctx.fpr[13].f = 0.25f; ctx.fpr[14].f = 2.0f; },
       [&] { EXPECT_EQ(get_f32(ITEM + 152), 0.25f); }},
      {0x2306c0, {ITEM, OUT}, [&] { put_words(OUT, {0, 0, 0, f32_bits(0.75f)}); },
       [&] { EXPECT_EQ(get_f32(ITEM + 184), 0.75f); }},
      // a resource as loaded: one part, one element list, one kind-4 element with one batch
      {0x22f250, {RES, RES},
       [&] {
         // The links planted here are offsets from RES, not addresses: 0x100 leads to the part
         // table, whose 0x200 is PART, then 0x300 is LIST, 0x340 its element table, 0x400 EL and
         // 0x800 BLOCK. A changed constant above therefore needs its offset changed here too. The
         // third word clears byte +12, so the check that finds 1 there shows that the call set it.
         put_words(RES + 4, {11, 0, 0, 1, 0x100, 0, 0});
         put_u32(RES + 0x100, 0x200);
         put_u32(PART + 112, 0x300);
         put_words(LIST, {1, 0, 0, 0, 0x340});
         put_u32(LIST + 0x40, 0x400);
         put_u8(EL + 2, 4);
         put_u32(EL + 8, 1);
         put_words(BATCH + 4, {0xffffffff});
         put_u16(BATCH + 14, 0x1090);
         put_words(BATCH + 32, {0x800, 0x10});
         put_words(BLOCK, {0, 0});
       },
       [&] { EXPECT_EQ(get_u8(RES + 12), 1); EXPECT_EQ(w(BATCH + 16), 0x1f1210u); }},
      {0x2308c0, {ITEM, CAMERA, OUT, 3, 0, OUT, 0}, [] {},
       [&] { EXPECT_EQ(w(ITEM), ITEM + 16); EXPECT_EQ(w(guest::DTYPE_VIEW), CAMERA); }},
      {0x22f2d0, {RES, 0, ITEM, 0, OUT}, [] {}, [&] { EXPECT_EQ(w(ITEM), OUT); }},
      {0x22f110, {RES, 0x10}, [&] { put_u32(RES + 20, 0); put_u32(RES + 28, 0x40); },
       [&] { EXPECT_EQ(w(RES + 28), 0x50u); }},
      {0x22f010, {PART, 0x10}, [&] { put_u32(PART + 112, 0); put_u32(PART + 116, 0x5b0a00); },
       [&] { EXPECT_EQ(w(PART + 116), 0x5b0a10u); }},
      {0x22f4b0, {LIST, RES, 0}, [&] { put_u32(LIST, 0); put_u32(LIST + 16, 0x99); },
       [&] { EXPECT_EQ(w(LIST + 16), 0x99u); }},
      {0x22f740, {0x3010}, [] {}, [&] { EXPECT_EQ(reg_u32(ctx, R_V0), 0x1f10c0u); }},
      {0x22f830, {0xa060}, [] {}, [&] { EXPECT_EQ(reg_u32(ctx, R_V0), 0u); }},
      {0x230570, {BLOCK, 0x10}, [&] { put_words(BLOCK, {1, 0x5b0870}); put_words(0x5b0880, {0x5b08c0}); put_u32(0x5b08d4, 4); },
       [&] { EXPECT_EQ(w(0x5b08d4), 0x14u); }},
      {0x230550, {0x5b08d0, 0x10}, [] {}, [&] { EXPECT_EQ(w(0x5b08d4), 0x24u); }},
      {0x22f460, {RES, 0}, [&] { put_u32(RES + 20, 0x5b0a40); put_u32(0x5b0a40, 0xabc); },
       [&] { EXPECT_EQ(reg_u32(ctx, R_V0), 0xabcu); }},
      {0x22f3e0, {RES, OUT, OUT + 16, OUT + 32}, [&] { put_f32(RES + 60, 4.0f); },
       [&] { EXPECT_EQ(get_f32(OUT), 2.0f); }},
      {0x22f070, {PART, OUT, OUT + 16, OUT + 32}, [&] { put_f32(PART + 32, 6.0f); },
       [&] { EXPECT_EQ(get_f32(OUT + 32), 3.0f); }},
      {0x22f480, {}, [&] { put_f32(0x399da0, 5.0f); }, [&] { EXPECT_EQ(w(0x399da0), 0u); }},
      {0x22f490, {}, [&] { ctx.fpr[12].f = 1.5f; }, [&] { EXPECT_EQ(get_f32(0x399da0), 1.5f); }},
      {0x22f910, {REC}, [&] { put_u32(REC + 16, ITEM); put_u8(ITEM + 125, 0); }, [&] { EXPECT_EQ(reg_u32(ctx, R_V0), 1u); }},
      {0x230990, {}, [&] { depth = rstate_depth(); }, [&] { EXPECT_EQ(rstate_depth(), depth + 1); guest::rstate_pop(ctx); }},
      {0x230a30, {}, [] {}, [&] { EXPECT_EQ(rstate_depth(), depth + 1); guest::rstate_pop(ctx); }},
      {0x230ad0, {}, [] {}, [&] { EXPECT_EQ(rstate_depth(), depth + 1); guest::rstate_pop(ctx); }},
      {0x230b30, {}, [] {}, [&] { EXPECT_EQ(rstate_depth(), depth + 1); }},
      {0x230bd0, {}, [] {}, [&] { EXPECT_EQ(rstate_depth(), depth); }},
      {0x230e90, {}, [] {}, [&] { EXPECT_EQ(w(SLOT0 + 12), 0x9000u); EXPECT_EQ(w(0x50c79c), 0x14000000u); }},
      {0x2313b0, {}, [] {}, [&] { EXPECT_EQ(w(0x399dc0), 0xffffffffu); }},
      {0x2329f0, {TYPE}, [] {}, [&] { EXPECT_EQ(w(0x399dbc), SLOT0); }},
      {0x230e10, {SLOT0, CAMERA}, [] {}, [&] { EXPECT_EQ(reg_u32(ctx, R_V0), SLOT0 + 20); }},
      {0x230c50, {}, [] {}, [&] { EXPECT_EQ(reg_u32(ctx, R_V0), 0x50cc30u); }},
      {0x230c10, {}, [] {}, [&] { EXPECT_EQ(reg_u32(ctx, R_V0), 0x50d030u); }},
      {0x230d80, {SLOT0 + 20, BATCH}, [] {}, [&] { EXPECT_EQ(reg_u32(ctx, R_V0), 0x50cc40u); }},
      {0x230cf0, {0x50cc40, 0x5e0000, 5}, [] {}, [&] { EXPECT_EQ(reg_u32(ctx, R_V0), 0x50d044u); }},
      {0x230c80, {0x50d044, 0x20000, ITEM, 0}, [] {}, [&] { EXPECT_EQ(w(0x50d044 + 16), 0x50da30u); }},
      // queued under the view the dispatch hands it, as its one caller does
      {0x231430, {BATCH, TYPE, ITEM, 0}, [&] { put_u32(guest::DRAWQ_CAMERA, CAMERA); },
       [&] { EXPECT_EQ(w(0x399dd0), 2u); }},
      {0x2315a0, {0, 5}, [&] { pos = ring_pos(); put_u32(0x399c58, 0); }, [&] { EXPECT_FALSE(tags_since(pos).empty()); }},
      {0x231e40, {0, 5}, [&] { pos = ring_pos(); }, [&] { EXPECT_FALSE(tags_since(pos).empty()); }},
      {0x232640, {}, [&] { pos = ring_pos(); }, [&] { EXPECT_FALSE(tags_since(pos).empty()); }},
      {0x232650, {}, [&] { pos = ring_pos(); }, [&] { EXPECT_TRUE(tags_since(pos).empty()); }},
      {0x231d70, {}, [&] { depth = rstate_depth(); }, [&] { EXPECT_EQ(rstate_depth(), depth + 1); }},
      {0x231e00, {}, [] {}, [&] { EXPECT_EQ(rstate_depth(), depth); }},
      {0x232660, {}, [&] { pos = ring_pos(); }, [&] { EXPECT_EQ(tags_since(pos).back().vif1, 0x30000000u); }},
      {0x232810, {CAMERA}, [&] { pos = ring_pos(); }, [&] { EXPECT_EQ(tags_since(pos).at(0).qwc(), 16u); }},
      {0x232a50, {OUT, OUT + 32, OUT + 64, 1}, [] {}, [&] { EXPECT_EQ(reg_u32(ctx, R_V0), 1u); }},
      {0x232c80, {OUT, OUT + 32, 0, 3}, [] {}, [&] { EXPECT_EQ(reg_u32(ctx, R_V0), 2u); }},
  };
  (void)MESH;
  // The state depth also carries over between rows. 0x230990 records it and its check pops the
  // level it pushed, as do the next two, but 0x230b30 leaves its level for 0x230bd0 to take off.
  // 0x231d70 and 0x231e00 are paired in the same way.
  for (const Entry& e : entries) {
    // A missing entry ends the whole test here, before its address is called, and the message
    // gives the address in hex.
    ASSERT_NE(guest_function_find(e.address), nullptr) << std::hex << e.address;
    // The setup runs before the integer arguments are loaded because it may call guest routines
    // through the same context, as ring_pos does, and these could overwrite the registers. It also
    // puts the float arguments in fpr 12 to 14, which the loop below leaves alone.
    e.before();
    // Seven registers cover the longest row, 0x2308c0; an eighth argument in a row would be
    // dropped without notice.
    const u32 regs[] = {R_A0, R_A1, R_A2, R_A3, R_T0, R_T1, R_T2};
    // Unused argument registers are zeroed so that no entry sees values left by the row before.
    for (u32 i = 0; i < 7; ++i) reg_set_u32(ctx, regs[i], i < e.args.size() ? e.args[i] : 0);
    ps2_call(ctx, e.address);
    // Checks of a returned value read R_V0, so no other guest call may come between the call and
    // this line.
    e.check();
    // HasFailure covers the whole test so far, including the fixture's setup, so an earlier
    // failure would be reported against the first row. Stopping at the first bad row keeps its
    // leftover state from causing misleading failures in later ones.
    if (testing::Test::HasFailure()) {
      ADD_FAILURE() << "at entry " << std::hex << e.address;
      break;
    }
  }
}

}  // namespace draw_items_registration_test
}  // namespace draw_methods_test
