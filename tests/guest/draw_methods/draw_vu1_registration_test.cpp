// Every guest entry of the VU1 packet routines, prebuilt blocks, channel passes, element
// callbacks, portal pass, world ramps, resource binding and sway matrices is in the function
// table and does its own work when reached through ps2_call.
#include "tests/guest/draw_methods/draw_vu1_fixture.h"

namespace draw_methods_test {
namespace draw_vu1_registration_test {

using namespace guest;

// The entries share one context and one guest memory, so their order matters: 0x221a70 leaves
// DRAW_VU1_MODE at 2, the mode in which 0x221a50 returns the camera, and 0x221ae0 then clears it.
// Likewise 0x22cf10 brings sway A's window to 0.5 with a time step of 0.5, so the 0x22d200 step
// after it must give 1.0 for A but 0.5 for B.
TEST_F(DrawVu1Test, EveryEntryIsReachedThroughPs2Call) {
  // Scratch blocks that must not overlap each other or the literal addresses from 0x5b6000 to
  // 0x5ba000 used below. RES also owns 0x5b4100, 0x5b4200 and 0x5b4300, which its entry links into
  // a chain.
  constexpr u32 P = 0x5b0100, EL = 0x5b0000, OUT = 0x5b2000, S = 0x5b3000, RES = 0x5b4000;
  constexpr u32 LIST = 0x5b5000;
  // ITEM leads to EL and EL to P, so an entry that takes ITEM can change its parameters by
  // rewriting the words at P alone.
  put_item(ITEM, EL, P, CAMERA);
  put_u16(EL + 30, 80);
  // The record planted for key 0 lies at 0x5ba000, the address the binding entry 0x22c550 must
  // store at 0x5b4304.
  plant_material_index(0x5ba000, {0});  // the batch's texture key 0
  put_u32(WRAMP_COUNT, 1);
  put_u32(WRAMP_TABLE, 0x5b6000);
  // The ramp is found by its first word, 5. Its values at bytes 16 (0.5) and 40 (0.25) are what
  // 0x220f60 must write to OUT and OUT + 4.
  put_words(0x5b6000, {5, 0, 0, 0, f32_bits(0.5f), 0, 0, 0, 0, 0, f32_bits(0.25f)});
  // Carries a value from `before` to `check`: mostly the ring position, but the render-state depth
  // for 0x22d490.
  u32 pos = 0;
  auto w = [this](u32 a) { return get_u32(a); };
  auto v0 = [this] { return reg_u32(ctx, R_V0); };
  auto appended_any = [&] { return !tags_since(pos).empty(); };
  // Taken last before the call, or at least before anything is appended, so that tags_since(pos)
  // shows this entry's tags and not those of earlier ones.
  auto mark = [&] { pos = ring_pos(); };
  struct Entry {
    u32 address;
    // Integer arguments for a0 to a3, four at most. Float arguments are set by `before` in
    // ctx.fpr[12] and up.
    std::vector<u32> args;
    std::function<void()> before, check;
  } entries[] = {
      {0x220fc0, {}, [&] { put_f32(DRAW_DISPLAY_WIDTH, 640.0f); },
       [&] { EXPECT_EQ(get_u64(DRAW_VU1_CHANNEL_PACKETS + 16) >> 16 & 0x3f, 10u); }},
      {0x221a70, {}, [&] { put_u32(DRAW_VU1_SETUP_BLOCK + 116, 0); }, [&] { EXPECT_EQ(w(DRAW_VU1_MODE), 2u); }},
      {0x221a50, {}, [&] { put_u32(DRAW_VU1_CAMERA, CAMERA); }, [&] { EXPECT_EQ(v0(), CAMERA); }},
      {0x221ae0, {}, [] {}, [&] { EXPECT_EQ(w(DRAW_VU1_CAMERA), 0u); }},
      {0x221b10, {}, [] {}, [&] { EXPECT_EQ(w(DRAW_VU1_CACHED_ENTRY), 815u); }},
      {0x221bd0, {CAMERA}, mark, [&] { EXPECT_EQ(tags_since(pos).at(0).qwc(), 14u); }},
      {0x221d40, {CAMERA, MAT}, [&] { mark(); put_mat4(MAT, IDENTITY); },
       [&] { EXPECT_EQ(tags_since(pos).at(0).data[0], rows_qword(sample_matrix(200), 0)); }},
      {0x221ee0, {CAMERA}, mark, [&] { EXPECT_EQ(tags_since(pos).at(0).qwc(), 14u); }},
      {0x222040, {VEC, VEC + 16}, [&] { mark(); ctx.fpr[12].f = 2.0f; }, [&] { EXPECT_EQ(get_f32(VEC + 12), 0.5f); }},
      {0x2220c0, {MAT}, mark, [&] { EXPECT_EQ(tags_since(pos).at(0).qwc(), 5u); }},
      {0x222db0, {MAT}, mark, [&] { EXPECT_EQ(tags_since(pos).at(0).data[4][0], 0x14000032u); }},
      {0x222e70, {MAT, VEC}, mark, [&] { EXPECT_EQ(tags_since(pos).at(0).qwc(), 6u); }},
      {0x222130, {}, mark, [&] { EXPECT_EQ(tags_since(pos).at(0).vif0, 0x1400001eu); }},
      {0x222160, {}, mark, [&] { EXPECT_EQ(tags_since(pos).at(0).vif0, 0x14000023u); }},
      {0x223080, {19, DATA, 2, 0}, [] {}, [&] { EXPECT_EQ(w(DRAW_VU1_PROGRAM), 34u); }},
      {0x2233a0, {33, 1}, [] {}, [&] { EXPECT_EQ(w(DRAW_VU1_PROGRAM), 49u); }},
      {0x222f40, {1}, mark, [&] { EXPECT_EQ(tags_since(pos).at(0).vif1, 0x6c014070u); }},
      {0x222190, {1, S, 0, 0}, [&] { mark(); put_u32(S + 60, 0x4000); },
       [&] { EXPECT_EQ(get_u64(DRAW_VU1_CHANNEL_PACKETS + 32) & 0x3fff, 0x40u); }},
      {0x222da0, {}, mark, [&] { EXPECT_FALSE(appended_any()); }},
      {0x22ae60, {}, [&] { ctx.fpr[12].f = 1.0f; ctx.fpr[13].f = 1.0f; ctx.fpr[14].f = 3.0f; ctx.fpr[15].f = 0.0f; },
       [&] { EXPECT_EQ(ctx.fpr[0].f, 3.0f); }},
      {0x22afe0, {ITEM}, [&] { mark(); put_words(P, {f32_bits(1.0f), 1}); }, [&] { EXPECT_TRUE(appended_any()); }},
      {0x22b330, {ITEM}, [] {}, [&] { EXPECT_EQ(get_mat4(DRAW_CAMERA_PLACEMENT_MATRIX), get_mat4(CAMERA + 1632)); }},
      {0x22b390, {ITEM}, [&] { mark(); put_words(P, {0, 0, 0, f32_bits(0.75f)}); },
       [&] { EXPECT_EQ(tags_since(pos).at(0).data[0][2], f32_bits(0.75f)); }},
      {0x22b580, {ITEM}, [&] { mark(); put_f32(WORLD_CLOCK, 1.0f); put_words(P, {f32_bits(0.5f), 0, 0}); },
       [&] { EXPECT_EQ(tags_since(pos).at(0).data[2][0], f32_bits(0.5f)); }},
      {0x22b900, {ITEM}, [&] { mark(); put_words(P, {0, 0, 0, f32_bits(1.0f), 9}); }, [&] { EXPECT_GE(tags_since(pos).size(), 2u); }},
      {0x22be50, {}, [] {}, [&] { EXPECT_EQ(w(DRAW_LAST_MATERIAL), 0xffffffffu); }},
      {0x22be60, {ITEM}, [&] { put_u32(P + 76, 3); }, [&] { EXPECT_EQ(w(DRAW_LAST_MATERIAL), 3u); }},
      {0x22a760, {}, mark, [&] { EXPECT_EQ(tags_since(pos).at(0).qwc(), 10u); }},
      {0x22d180, {}, [&] { put_f32(ENV_SWAY_ROLL, 1.0f); }, [&] { EXPECT_EQ(get_f32(ENV_SWAY_A + ESW_NEXT_PERIOD), 0.25f); EXPECT_EQ(get_f32(ENV_SWAY_ROLL), 0.0f); }},
      {0x22ce30, {ENV_SWAY_A}, [&] { put_f32(ENV_SWAY_A + ESW_CURRENT, 1.0f); }, [&] { EXPECT_EQ(get_f32(ENV_SWAY_A + ESW_CURRENT), 0.0f); }},
      {0x22ced0, {ENV_SWAY_A}, [&] { ctx.fpr[13].f = 0.5f; ctx.fpr[14].f = 3.0f; },
       [&] { EXPECT_EQ(get_f32(ENV_SWAY_A + ESW_NEXT_PERIOD), 3.0f); EXPECT_EQ(get_f32(ENV_SWAY_A + ESW_NEXT_AMPLITUDE), 0.5f); }},
      {0x22cf10, {ENV_SWAY_A}, [&] { put_f32(FRAME_TIME_STEP, 0.5f); }, [&] { EXPECT_EQ(get_f32(ENV_SWAY_A + ESW_WINDOW), 0.5f); }},
      {0x22d200, {}, [] {},
       [&] { EXPECT_EQ(get_f32(ENV_SWAY_A + ESW_WINDOW), 1.0f); EXPECT_EQ(get_f32(ENV_SWAY_B + ESW_WINDOW), 0.5f); }},
      {0x22d230, {}, mark, [&] { EXPECT_EQ(tags_since(pos).back().qwc(), 32u); EXPECT_EQ(w(DRAW_SWAY_LAST_CAMERA), 0u); }},
      {0x22d4c0, {ITEM}, [] {}, [&] { EXPECT_EQ(v0(), 1u); EXPECT_EQ(w(DRAW_SWAY_LAST_CAMERA), CAMERA); }},
      {0x22d490, {}, [&] { pos = get_u32(RSTATE_DEPTH); }, [&] { EXPECT_EQ(get_u32(RSTATE_DEPTH), pos - 1); }},
      {0x22b1c0, {ITEM}, [&] { mark(); put_words(P, {f32_bits(0.5f), 9}); }, [&] { EXPECT_EQ(tags_since(pos).back().qwc(), 6u); }},
      {0x22bd20, {ITEM}, [&] { put_words(P, {0, 0}); },
       [&] { EXPECT_EQ(get_u64(rstate_current() + RS_PRIM) >> 6 & 1, 0u); }},
      {0x22bdc0, {ITEM}, [&] { put_words(P, {0}); },
       [&] { EXPECT_EQ(get_u64(rstate_current() + RS_PRIM) >> 6 & 1, 1u); }},
      {0x225020, {}, [&] { mark(); put_u32(VIEW_SLOT_COUNT, 0); }, [&] { EXPECT_FALSE(appended_any()); }},
      {0x2256b0, {OUT, 0}, [&] { put_u32(WORLD_DATA_WORD, 0x5b7000); put_u32(0x5b7000 + WDATA_PORTALS, 0x5b8000);
                                 // The same two vectors go into both records, 64 bytes apart: at
                                 // 0x5b8070 and 0x5b8080 for offset 96, at 0x5b80b0 and 0x5b80c0
                                 // for offset 160. The point passed in OUT is still the origin
                                 // here, as 0x220f60 overwrites it only later.
                                 for (u32 t : {96u, 160u}) { put_vec4(0x5b8000 + t + 16, {1, 0, 0, 1}); put_vec4(0x5b8000 + t + 32, {0, 3, 0, 1}); } },
       [&] { EXPECT_EQ(ctx.fpr[0].f, 0.0f); }},
      {0x220f60, {5, OUT, OUT + 4}, [] {}, [&] { EXPECT_EQ(get_f32(OUT), 0.5f); EXPECT_EQ(get_f32(OUT + 4), 0.25f); }},
      {0x220d30, {5}, [&] { ctx.fpr[12].f = 1.0f; ctx.fpr[13].f = 0.75f; }, [&] { EXPECT_EQ(get_f32(0x5b6000 + 20), 0.25f); }},
      {0x220dc0, {5}, [&] { ctx.fpr[12].f = 2.0f; ctx.fpr[13].f = 1.0f; }, [&] { EXPECT_EQ(get_f32(0x5b6000 + 44), 0.5f); }},
      {0x228a00, {LIST, 0x100}, [&] { put_u32(LIST + 8, 1); }, [&] { EXPECT_EQ(w(LIST + 8), 0x101u); }},
      {0x22d610, {LIST, 4}, [&] { put_u32(LIST + 24, 0); }, [&] { EXPECT_EQ(v0(), 1u); EXPECT_EQ(w(LIST + 28), 4u); }},
      {0x22c550, {RES, 0}, [&] { put_u32(PAGEMAP + PM_BLOCK, RES); put_u32(PAGEMAP + PM_RESIDENT, 0x6000);  // the resource and the chain below
                                 // PM_BLOCK and PM_RESIDENT above span 0x5b4000 up to 0x5ba000,
                                 // which takes in the tag chain at 0x5b9000 that 0x22c820
                                 // relocates. Word 4 of the resource starts the pointer path
                                 // 0x5b4100, 0x5b4200, 0x5b4300.
                                 put_words(RES, {1, 0, 0, 0, 0x5b4100}); put_u32(0x5b4100, 0x5b4200);
                                 // The call must write a link back to 0x5b4200 into 0x5b4300. The
                                 // next entry, 0x22c7e0, reuses this chain and sets the byte at
                                 // 0x5b4202, so the two must stay in this order.
                                 put_words(0x5b4200, {0, 0, 1, 0x5b4300}); put_u16(0x5b4300 + 14, 0x1090); },
       [&] { EXPECT_EQ(w(0x5b4300), 0x5b4200u); EXPECT_EQ(w(0x5b4304), 0x5ba000u); EXPECT_EQ(w(0x5b4310), 0x1f1210u); }},
      {0x22c7e0, {RES, 4}, [] {}, [&] { EXPECT_EQ(get_u8(0x5b4202), 4); }},
      {0x22c820, {0, 0x5b9000}, [&] { plant_page_map(1); put_words(0x5b9000, {0x30000000, 0x10}); put_u32(0x5b9010, 0x70000000); },
       [&] { EXPECT_EQ(w(0x5b9004), 0x11u); }},
      {0x22ac90, {0x1040}, [] {}, [&] { EXPECT_EQ(v0(), 0x1f10c0u); }},
      {0x22ad80, {0x1040}, [] {}, [&] { EXPECT_EQ(v0(), 0x1f13e0u); }},
  };
  // Set once, not per entry: 0x2256b0 reads this point before 0x220f60 replaces its first two
  // floats.
  put_vec4(OUT, {0, 0, 0, 1});
  for (auto& e : entries) {
    e.before();
    const u32 regs[] = {R_A0, R_A1, R_A2, R_A3};
    // Registers beyond the listed arguments keep whatever earlier calls left in them. Loading
    // comes after `before`, so nothing done there can disturb a0 to a3.
    for (size_t i = 0; i < e.args.size(); ++i) reg_set_u32(ctx, regs[i], e.args[i]);
    // Going through the address rather than the C++ function is what ties each check to the
    // function table.
    ps2_call(ctx, e.address);
    // Names the entry in failures of its check, in decimal: 0x220fc0 appears as 2232256.
    SCOPED_TRACE(e.address);
    // Runs before the next entry's set-up, while v0, f0 and the ring still hold this call's
    // results.
    e.check();
  }
}

}  // namespace draw_vu1_registration_test
}  // namespace draw_methods_test
