/*
 * Runs guest functions of the model code by address, so that an address absent from the function
 * table, or a call that fails on ordinary input, shows up by name. Each test plants a resource, an
 * instance or an object in guest memory, lists addresses with their arguments, loads the argument
 * registers row by row and goes through ps2_call. Rows share one guest memory and run in listed
 * order, so a later row works on what earlier ones left. The checks after a loop look at a few
 * results and side effects; for most rows, being found and returning is the test.
 */
#include "guest/system/system.h"
#include "runtime/dma_vif_vu/vu.h"
#include "tests/guest/model_draw/model_fixture.h"
#include "tests/support/pack_file_notes.h"

namespace model_test {
namespace model_registration_test {

// VU0 microprograms that the look evaluators start: ended at once.
void vu0_done(VuRunState*, VuStep* step) {
  // The microprogram's work is skipped: this counts one step and reports the end, leaving the run
  // state alone. The evaluators therefore get no computed VU result, which is enough for a test
  // that checks that they are reached.
  step->steps += 1;
  step->done = 1;
}

using Registration = ModelTest;

// Every guest entry of the model runtime is in the function table and runs through ps2_call on
// its ordinary path: a model instance built from a sound resource, its mixer and first layer.
TEST_F(Registration, EveryEntryIsReachedThroughPs2Call) {
  // A program page is matched by a hash of its contents. Pages 5 to 7 are entered under the hash
  // of 512 zero bytes, so they match while the program memory there is zero; page - 5 maps them to
  // indexes 0 to 2.
  const u8 zeros[512] = {};
  VuPageEntry pages[3];
  for (u8 page : {5, 6, 7}) pages[page - 5] = {0, page, vu_page_hash(zeros), vu0_done};
  // The page table is global state. It is installed before the first guest call and emptied again
  // at the end of the test.
  vu_page_table_use(pages, 3);
  vu_code_dirty[0] = true;
  plant(sample_desc());
  constexpr u32 INST = 0x5f8000, DRAW = 0x5f8200, SAMPLE = 0x5f8300, OBJ = 0x5f9000;
  constexpr u32 TABLE = 0x70000000;
  // The instance is built once ahead of the loop because the rows need addresses found inside it:
  // the mixer at instance + 132, the slot at mixer + 4 and the layer at slot + 16. The first row
  // then repeats this call, so the entry is also run by the loop.
  ps2_invoke<u32>(ctx, 0x212410, INST, RECORD, 2, 1);
  const u32 mixer = get_u32(INST + 132), slot = get_u32(mixer + 4), layer = get_u32(slot + 16);
  // The evaluators called below get DRAW as their second argument, and its word at 8 leads back to
  // the instance.
  put_u32(DRAW + 8, INST);
  put_words(SCRATCH, {0xf, 0, 0, 0});
  // SCRATCH + 32 is a small record of its own, passed to 0x217cb0: its first word points at
  // SCRATCH + 64 and its byte 5 is 2.
  put_u32(SCRATCH + 32, SCRATCH + 64);
  put_u8(SCRATCH + 37, 2);
  struct Entry {
    u32 address;
    std::vector<u32> args;
  } entries[] = {
      {0x212410, {INST, RECORD, 2, 1}},
      {0x218050, {mixer, RES, INST}},
      {0x218420, {mixer, 1}},
      {0x2184e0, {mixer}},
      {0x21ac00, {OBJ, RES, INST, SCRATCH}},
      {0x21b7b0, {OBJ, RES, INST, SCRATCH}},
      {0x219330, {OBJ, RES, INST}},
      {0x21b870, {slot, RES}},
      {0x2193e0, {slot, RES}},
      {0x217cb0, {SCRATCH + 32, SAMPLE, 5, 30, 1, 0}},
      {0x218fc0, {SAMPLE}},
      {0x219db0, {SAMPLE}},
      {0x208650, {SAMPLE, 5, 30, SCRATCH + 64, 2, 1, SCRATCH + 48, 0}},
  };
  for (const Entry& e : entries) {
    // This must be an ASSERT: it ends the test before ps2_call is given an address that the table
    // does not hold.
    ASSERT_NE(guest_function_find(e.address), nullptr) << std::hex << e.address;
    // Arguments 0 to 3 go to the registers from a0 and 4 to 7 to those from t0. Ones that a row
    // leaves out become 0, so nothing from the previous call leaks in. The row for 0x217cb0 has
    // six, so t0 = 1, t1 = 0, and the two registers after them are cleared.
    for (u32 i = 0; i < 8; ++i)
      reg_set_u32(ctx, i < 4 ? R_A0 + i : R_T0 + i - 4, i < e.args.size() ? e.args[i] : 0);
    ps2_call(ctx, e.address);
  }
  // These fourteen entries take the same arguments (sample, draw record, bone 0, layer, pose
  // table, previous sample 0), so one loop serves them and can check the sample after each call.
  for (u32 entry : {0x21a0c0u, 0x21a390u, 0x21a660u, 0x21a930u, 0x21b6c0u, 0x21a130u, 0x21a400u,
                    0x21a6d0u, 0x21a9a0u, 0x21b680u, 0x21a170u, 0x21a440u, 0x21a710u, 0x21a9e0u}) {
    ASSERT_NE(guest_function_find(entry), nullptr) << std::hex << entry;
    // Cleared before each call, so that the check after the loop can't be met by a value from an
    // earlier entry.
    put_u32(SAMPLE + 76, 0);
    ps2_invoke<void>(ctx, entry, SAMPLE, DRAW, 0u, layer, TABLE, 0u);
    EXPECT_EQ(get_u32(SAMPLE + 72), 0u) << std::hex << entry;  // bone 0 has no keys bound
  }
  // With the word cleared before each call, this 1 was written during the last one, 0x21a9e0.
  EXPECT_EQ(get_u32(SAMPLE + 76), 1u);
  vu_page_table_use(nullptr, 0);
}

}  // namespace model_registration_test
}  // namespace model_test

#include "tests/guest/model/anim_runtime_fixture.h"

namespace model_test {
namespace anim_runtime_registration_test {

using AnimRegistration = AnimRuntime;

// The entries of animation selection, frame setting, root motion, events, look-at support, the
// bone-list controller and the layer steps, reached through ps2_call on an instance built from a
// sound resource, with the fixture's owner and recording listener.
TEST_F(AnimRegistration, EveryEntryIsReachedThroughPs2Call) {
  make();
  attach_owner();
  constexpr u32 OUT = 0x5fd800, CUR = 0x5fd900, VEC = 0x5fd980, QA = 0x5fda00, QB = 0x5fda10;
  constexpr u32 DRAW = 0x5fdb00, SAMPLE = 0x5fdc00, TABLE = 0x5ff800, MAT = 0x5fdd00;
  constexpr u32 TRACK = 0x5fdf00;
  const u32 a = layer_a(0), b = layer_b(0), ctl = controller(1), res = RES;
  // The result is the third argument of 0x215cf0 and 0x219c80 and the fourth of 0x2195f0, so it
  // has to be fetched before the rows are built.
  const u32 br = call<u32>(0x2080d0, RES);
  put_u8(CUR, 1);
  put_vec4(QA, {0, 0, 0, 1});
  put_vec4(QB, {0, 0, 0, 1});
  put_mat4(MAT, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  // The pose update stores its world matrix address in this controller word. No row here calls
  // 0x215430, so the word is planted by hand.
  put_u32(ctl + 80, MAT);
  // The same table address is also passed to rows as an argument, so code that reads this global
  // word and code that uses its argument see one table.
  put_u32(0x399d2c, TABLE);
  // Eight arguments fit in registers, so a ninth is read from the stack. It is planted once, as
  // the loop itself sets registers only.
  put_u32(reg_u32(ctx, R_SP), 1);  // the key scan's ninth argument
  struct Entry {
    u32 address;
    std::vector<u32> args;
    std::vector<f32> floats;
  } entries[] = {
      // selection and binding
      {0x2128a0, {INST, 0, 0, 1, 0, 1}, {1.0f}},
      {0x212d00, {INST, 1, 0, 30, 1, 1, 0, 1}, {1.0f}},
      {0x212cb0, {INST, 0, 0, 0, 0, 0, 1, 1}, {1.0f}},
      {0x214b10, {INST, 0, 0}, {}},
      {0x21b040, {a, 3, 0, 0, 0, b}, {1.0f}},
      {0x21ae30, {a, 0, 0, 1}, {1.0f, 1.0f}},
      {0x21b1e0, {b, 10}, {}},
      {0x217bd0, {get_u32(a + 36), 0, 0}, {}},
      {0x208040, {res, 0, 0, 0}, {}},
      {0x207e00, {TRACK}, {}},  // a track of no rotation keys
      {0x213a00, {INST, 1}, {}},
      {0x219550, {ctl, 0, 0}, {}},
      {0x2194b0, {ctl, 1}, {}},
      // accessors
      {0x2130a0, {INST, 1, 0, 0}, {}},
      {0x213220, {INST, 0, 0}, {1.0f}},
      {0x213320, {INST}, {}},
      {0x214a40, {INST, 0}, {}},
      {0x214b50, {INST, 5}, {}},
      {0x2151b0, {INST}, {}},
      {0x2152d0, {INST, 0}, {1.0f}},
      {0x215310, {INST, 0x5fde00}, {}},
      {0x215330, {INST}, {}},
      {0x215d50, {INST}, {}},
      {0x215d70, {INST, 0}, {}},
      // frame setting
      {0x213430, {INST, 16}, {}},
      {0x213650, {INST, 16}, {}},
      {0x213860, {INST, 16}, {}},
      {0x218010, {mixer}, {0.01f}},
      // root motion
      {0x214520, {INST}, {}},
      {0x21b4c0, {OUT, a, 0}, {}},
      {0x21b5c0, {OUT, a, 10, CUR, 0}, {}},
      // events (no listener)
      {0x213c00, {INST}, {}},
      {0x213ce0, {INST}, {}},
      {0x211fc0, {0x5fe000}, {}},
      {0x211ff0, {0x5fe000, 1, 0, 1}, {}},
      {0x212220, {0x5fe000, OWNER + 112}, {}},
      {0x2140f0, {INST}, {}},
      {0x213ee0, {0x5fe400, 0, 10, 0, OUT, OUT, 0, 0}, {}},
      {0x2143b0, {INST, 0, 0, 0, 10}, {}},
      {0x2082a0, {res, 0, 0, 0}, {}},
      // look-at support
      {0x219e50, {OUT, a, 0, 0}, {}},
      {0x214b90, {INST, 0, 0}, {}},
      {0x214fc0, {INST}, {}},
      {0x214fb0, {0, 0, 0}, {}},
      {0x214b80, {INST, VEC}, {}},
      {0x217c80, {get_u32(a + 36)}, {}},
      {0x215cf0, {INST, MAT, br, 2}, {}},
      {0x219c80, {ctl, TABLE, br}, {}},
      // bone-list controller
      {0x2192c0, {OUT, ctl, 3, 0}, {}},
      {0x2194c0, {ctl, 1}, {}},
      {0x2194e0, {ctl, 1}, {}},
      {0x219060, {SAMPLE, DRAW, 3, ctl, TABLE, 0}, {}},
      {0x2195f0, {ctl, MAT, TABLE, br, VEC, OUT, 1}, {}},
      {0x219b90, {ctl, QA, QB, OUT}, {0.0f}},
      // layer steps and the dual-bone layer
      {0x21b260, {a, 1}, {}},
      {0x21b300, {a}, {}},
      {0x21b3e0, {a, 1}, {}},
      {0x21b220, {b, 10}, {}},
      {0x21b730, {OUT, a, 0, 0}, {}},
      {0x21b950, {a, 1}, {}},
      {0x21b9b0, {a, 1}, {}},
  };
  for (const Entry& e : entries) {
    ASSERT_NE(guest_function_find(e.address), nullptr) << std::hex << e.address;
    for (u32 i = 0; i < 8; ++i)
      reg_set_u32(ctx, i < 4 ? R_A0 + i : R_T0 + i - 4, i < e.args.size() ? e.args[i] : 0);
    // Floats are passed from f12 upward, so {1.0f, 1.0f} fills f12 and f13. Unlike the integer
    // registers, the ones a row does not list keep their old values, so a row has to list each
    // float its function reads.
    for (u32 i = 0; i < e.floats.size(); ++i) ctx.fpr[12 + i].f = e.floats[i];
    // A marker in the result register keeps one row's result from being taken for the next one's.
    reg_set_u32(ctx, R_V0, 0xdead);
    ps2_call(ctx, e.address);
  }
  // a few results through the registers
  EXPECT_EQ(call<s32>(0x214b10, INST, 1, 0), 400);
  EXPECT_EQ(call<u32>(0x214fb0, 0, 0x8000, 0), 0u);
  // The accessor returns the instance's word at 72, which the pose tests read as the address of
  // the bone matrices.
  EXPECT_EQ(call<u32>(0x215330, INST), get_u32(INST + 72));
  // At least one row has to get as far as the fixture's recording listener.
  EXPECT_FALSE(events.empty());
  // None of these calls may touch a hardware register, the direct calls just above included.
  EXPECT_EQ(io_accesses(), 0u);
}

}  // namespace anim_runtime_registration_test
}  // namespace model_test

#include "tests/guest/model/model_obj_extras_fixture.h"

namespace model_extras_test {
namespace model_obj_extras_registration_test {

using ExtrasRegistration = ModelObjTest;

// The model object's hit volumes, palette cycling, detail levels, ground colour and named
// parts: every entry through ps2_call on a small path of its own.
TEST_F(ExtrasRegistration, EveryEntryIsReachedThroughPs2Call) {
  constexpr u32 DRAW = 0x6c0000, DRAW_TABLE = 0x6c0100, DRAW_OP = 0x0e4000;
  constexpr u32 HOLDER = 0x6c1000, HOLDER_TABLE = 0x6c1100, HOLDER_OP = 0x0e4100;
  constexpr u32 VOID = 0xdead;  // no result to check
  constexpr u32 MESH = 0x6c2000, RECORD = 0x6c3000, BLOCK = 0x6c4000, OUT = 0x6c5000;
  u32 stand_ins = 0;
  // Both planted methods share one counter, captured by reference, and return 0. The total is
  // checked after the loop, so an extra or a lost call through either table fails the test.
  for (u32 a : {DRAW_OP, HOLDER_OP})
    on_call(a, [&stand_ins](GuestContext& c) {
      ++stand_ins;
      reg_set_u32(c, R_V0, 0);
    });
  put_u32(OBJ + 1840, DRAW);
  put_u32(OBJ + 1792, DRAW);
  put_u32(OBJ + 1828, 1);
  put_u32(DRAW, DRAW_TABLE);
  // Methods are found by their position in the table: the draw method is entry 2 here, and the
  // holder's below is entry 5. The zeros in front only keep the position.
  put_vtable(DRAW_TABLE, {0, 0, DRAW_OP});
  put_u32(OBJ + 1200, HOLDER);
  test::plant_holder(HOLDER, guest::RES_CLASS_MESH, MESH, HOLDER_TABLE);
  // The noted size is the distance to the next planted block, 0x6c3000 - 0x6c2000 = 0x1000 bytes.
  test::note_mesh(MESH, RECORD - MESH, true);  // the mesh as a pack's resource, bound
  put_vtable(HOLDER_TABLE, {0, 0, 0, 0, 0, HOLDER_OP});
  put_string(guest::NAMED_PART_TAG_2, "PRT2");
  put_string(guest::NAMED_PART_TAG_3, "PRT3");
  // The block starts with the same text as the first of the two tags. It is reached through
  // RECORD, which the row for 0x236170 passes with an expected result of 1.
  put_string(BLOCK, "PRT2");
  test::plant_holder(RECORD, guest::res_type_class(guest::MODEL_PART_TYPE), BLOCK);
  struct Entry {
    u32 address;
    std::vector<u32> args;
    std::vector<f32> floats;
    u32 result;
  } entries[] = {
      {0x234f40, {OBJ, OUT, OUT + 16, OUT + 32, OUT + 48, OUT + 52}, {}, 0xffffffff},
      {0x2359d0, {OBJ}, {4.0f, 2.0f, 1.0f}, VOID},
      {0x235d70, {OBJ}, {0.5f}, VOID},
      {0x235b80, {OBJ}, {}, VOID},
      {0x236130, {OBJ}, {0.5f}, VOID},
      {0x236040, {OBJ}, {}, VOID},
      {0x236170, {OBJ, RECORD}, {}, 1},
      {0x2364c0, {OBJ}, {}, 1},
  };
  // The order of these rows is part of the test: the timer value and the flag bit checked
  // afterwards are the outcome of several rows together, so moving or dropping one changes them.
  for (const Entry& e : entries) {
    ASSERT_NE(guest_function_find(e.address), nullptr) << std::hex << e.address;
    for (u32 i = 0; i < 8; ++i)
      reg_set_u32(ctx, i < 4 ? R_A0 + i : R_T0 + i - 4, i < e.args.size() ? e.args[i] : 0);
    for (u32 i = 0; i < e.floats.size(); ++i) ctx.fpr[12 + i].f = e.floats[i];
    // VOID has this same value, but a row marked with it is not compared at all. For the others, a
    // function that leaves v0 alone is caught, since 0xdead is neither 1 nor 0xffffffff.
    reg_set_u32(ctx, R_V0, 0xdead);
    ps2_call(ctx, e.address);
    if (e.result != VOID) {
      EXPECT_EQ(reg_u32(ctx, R_V0), e.result) << std::hex << e.address;
    }
  }
  EXPECT_EQ(get_f32(OBJ + 1184), 2.0f);  // the palette timer: 4 - 1 - 0.5 - 0.5
  EXPECT_EQ(get_u8(OBJ + 2340) & 0x40, 0);  // applied, then removed
  EXPECT_EQ(stand_ins, 2u + 1u);            // two detail updates, the holder
}

}  // namespace model_obj_extras_registration_test
}  // namespace model_extras_test

#include "tests/guest/model/pose_fixture.h"

namespace model_test {
namespace pose_morph_registration_test {

using PoseMorphRegistration = PoseTest;

// The entries of the pose update, aim chains, side passes, model bounds, the morph controller,
// the morph weight update and morph animation start, reached through ps2_call on an instance
// built from a sound resource and a controller on a mesh with one morph record.
TEST_F(PoseMorphRegistration, EveryEntryIsReachedThroughPs2Call) {
  // The result is kept because the row for 0x216330 needs the address in entries[0].
  const Built built = make();
  attach_owner();
  constexpr u32 WORLD = 0x5fd000, MIN = 0x5fd100, MAX = 0x5fd110, OUT = 0x5fd200, CUR = 0x5fd280;
  constexpr u32 CTL = 0x5fd400, MESH_REC = 0x5fd500, MESH = 0x5fd600, PACKETS = 0x5fd700;
  constexpr u32 BATCHES = 0x5fd780, LIST = 0x5fd800, TRACK = 0x5fdb00, TRACK2 = 0x5fdb80;
  constexpr u32 KEYS = 0x5fdc00;
  put_mat4(WORLD, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  test::plant_holder(MESH_REC, guest::RES_CLASS_MESH, MESH);
  // The mesh is a chain of planted blocks: one morph record, counted at mesh + 100 and pointed to
  // from mesh + 104, which in turn points to its batches at + 16 and to two further data areas at
  // + 20 and + 24.
  put_u32(MESH + 100, 1);
  put_u32(MESH + 104, PACKETS);
  put_u16(PACKETS, 1);
  put_u16(PACKETS + 6, 1);
  put_u16(PACKETS + 8, 2);
  put_u16(PACKETS + 10, 4);
  put_u32(PACKETS + 16, BATCHES);
  put_u32(PACKETS + 20, 0x710000);  // its vertex groups and target data
  put_u32(PACKETS + 24, 0x720000);
  put_words(BATCHES, {4, 0, 8, 0x700000});
  // The size reaches to the end of the four batch words: 0x5fd780 + 16 - 0x5fd600 = 0x190 bytes,
  // which takes in the mesh header, the morph record and the batches. It has to grow if anything
  // is added behind them.
  test::note_mesh(MESH, BATCHES + 16 - MESH, true);  // a pack's resource, bound
  put_words(KEYS, {0x10000, 8});
  put_u8(CUR, 1);
  put_u32(reg_u32(ctx, R_SP), 0);  // the root sampler's ninth argument
  struct Entry {
    u32 address;
    std::vector<u32> args;
    std::vector<f32> floats;
  } entries[] = {
      // pose update, aim chains and side passes
      {0x215430, {INST, WORLD, 0}, {}},
      {0x218840, {mixer, INST, 0, TABLE}, {}},
      {0x2157b0, {INST, WORLD}, {}},
      {0x215d80, {INST, TABLE, WORLD}, {}},
      {0x2146b0, {INST, TABLE, WORLD}, {}},
      {0x218f70, {mixer, INST, 0, TABLE}, {}},
      {0x210960, {0, TABLE, 4}, {}},
      // bounds and root position
      {0x215ec0, {INST, MIN, MAX}, {}},
      {0x216090, {INST, WORLD, MIN, MAX}, {}},
      {0x216190, {OUT, 0, RES, 0, 0, 5, 0, CUR}, {}},
      // morph controller
      {0x2167b0, {CTL, RECORD, MESH_REC}, {}},
      {0x2162d0, {TRACK}, {}},
      {0x217890, {CTL, 0, OUT}, {}},
      {0x217760, {CTL, 0, LIST}, {}},
      {0x217670, {LIST, 0, 0, 0}, {}},
      // morph start
      {0x217b90, {CTL, 0, 0, 0, 0, 0, 1}, {1.0f}},
      {0x2178c0, {CTL, 0, 0, 1, 0}, {1.0f}},
      {0x217a20, {CTL, 1, 0, 100, 1, 1, 0}, {1.0f}},
      {0x216330, {TRACK, RES, built.entries[0], 0, 0, 1}, {1.0f, 1.0f}},
      {0x2163f0, {TRACK2, 3, 0, TRACK}, {1.0f}},
      {0x216570, {TRACK, 100}, {}},
      {0x217590, {CTL, 3}, {}},
      // morph weights
      {0x217150, {CTL, 16}, {}},
      {0x217470, {CTL, 16}, {}},
      {0x2174f0, {CTL, 16}, {}},
      {0x2165b0, {TRACK, 16}, {}},
      {0x2166e0, {TRACK, 16}, {}},
      {0x2170c0, {1, KEYS, 0, OUT, OUT + 4}, {}},
      {0x217600, {CTL, 0, 1, 0}, {0.5f}},
      {0x2085e0, {KEYS}, {}},
      {0x208600, {KEYS}, {}},
  };
  // The order of the rows matters: CTL is plain memory until 0x2167b0 gets it together with the
  // record and the mesh, and TRACK goes through 0x2162d0 and 0x216330 before 0x2163f0 takes it as
  // the source for TRACK2.
  for (const Entry& e : entries) {
    ASSERT_NE(guest_function_find(e.address), nullptr) << std::hex << e.address;
    for (u32 i = 0; i < 8; ++i)
      reg_set_u32(ctx, i < 4 ? R_A0 + i : R_T0 + i - 4, i < e.args.size() ? e.args[i] : 0);
    for (u32 i = 0; i < e.floats.size(); ++i) ctx.fpr[12 + i].f = e.floats[i];
    ps2_call(ctx, e.address);
  }
  EXPECT_EQ(get_u8(INST + 276) & 1, 1);
  // A call of 0x215430 begins one run, as the pose update tests show, so the remaining rows
  // together add exactly one more.
  EXPECT_EQ(g_begin_runs, 2u);
  EXPECT_EQ(get_u32(CTL + 24), 2u);
  EXPECT_EQ(get_u8(CTL + 40), 1);  // playing after the starts
  // The 0.5 is the float passed to 0x217600, whose row stands after those of the weight updates,
  // so none of them runs over it.
  EXPECT_EQ(get_f32(get_u32(CTL + 44) + 24), 0.5f);  // target 1, slot 0
  // KEYS + 8 is the address just past the two words planted there, 0x5fdc08.
  EXPECT_EQ(call<u32>(0x2085e0, KEYS), KEYS + 8);
  EXPECT_EQ(call<u32>(0x215ec0, INST, MIN, MAX), 0u);
}

}  // namespace pose_morph_registration_test
}  // namespace model_test

#include "guest/startup/startup.h"
#include "tests/guest/model/model_object_fixture.h"

namespace model_test {
namespace model_object_registration_test {

// Adds to the object fixture what the rows below lean on: an instance tied to a resource, filled
// holders for animation, mesh and textures, and a receiver whose event method is recorded.
class ObjectRegistration : public ModelObjectTest {
 protected:
  static constexpr u32 MESH = 0x5d0000, OUT = 0x5c6800, POS = 0x5c6900, TEXT = 0x5c6a00;
  // FRESH is kept apart from OBJ for the two rows that are given a block of their own, 0x232eb0
  // and 0x2339f0, so that they do not disturb the object that the other rows share.
  static constexpr u32 FRESH = 0x5c7000, RECEIVER = 0x5c6b00, OP_SIGNAL = 0xf00400;
  void SetUp() override {
    // The base set-up has to come first: the lines below fill in objects it lays out, and one of
    // them reads back a word of the mesh holder.
    ModelObjectTest::SetUp();
    plant(sample_desc());
    put_u32(INST + MINST_RESOURCE, RES);
    put_u32(OBJ + MO_ANIM_HOLDER, RECORD);
    put_u32(OBJ + MO_MESH_HOLDER, MESH_HOLDER);
    put_u32(OBJ + MO_TEX_HOLDERS, TEX_HOLDER);
    // The first 0x80 bytes, 32 words, are cleared before the prepared mark is set; the other way
    // round the mark would be wiped.
    for (u32 i = 0; i < 0x80; i += 4) put_u32(MESH + i, 0);
    put_u16(MESH + MRES_PREPARED, 1);
    guest::res_bound_mark(MESH);  // a mesh a binding prepared
    // The holder's own first word is read and handed back as its table address, so planting the
    // new mesh does not cost it the methods it had.
    test::plant_holder(MESH_HOLDER, RES_CLASS_MESH, MESH, get_u32(MESH_HOLDER));
    put_vec4(POS, {1, 2, 3, 4});
    put_string(TEXT, "name");
    put_u8(HELPER_POOL_READY, 1);
    put_u32(OWNER + GOBJ_XFORM_HELPER, 0x5c6c00);
    // A signal travels along this chain: owner, link helper, the receiver at helper + 4, the table
    // in the receiver's first word, and there the event slot, which holds OP_SIGNAL. A break
    // anywhere in it would keep the recorded call from happening.
    put_u32(OWNER + GOBJ_LINK_HELPER, 0x5c6c40);
    put_u32(0x5c6c40 + 4, RECEIVER);
    put_u32(RECEIVER, 0x5c6c80);
    put_u32(0x5c6c80 + RECEIVER_SLOT_EVENT, OP_SIGNAL);
    record_at(OP_SIGNAL);
  }
};

// Every guest entry of the model object layer is in the function table and runs through
// ps2_call on its ordinary path.
TEST_F(ObjectRegistration, EveryEntryIsReachedThroughPs2Call) {
  struct Entry {
    u32 address;
    std::vector<u32> args;
    std::vector<f32> floats;
  } entries[] = {
      {0x232e20, {0, OWNER}, {}},
      {0x232eb0, {FRESH}, {}},
      {0x2339f0, {FRESH, 0, 0, 0, 0, 0, 0, 0}, {}},
      {0x233e20, {OBJ, 0}, {}},
      {0x233ec0, {OBJ}, {}},
      {0x233700, {OBJ, OUT, OUT + 4, OUT + 8}, {}},
      {0x2338f0, {OBJ, 0, 1, 2}, {}},
      {0x2331b0, {OBJ, MESH, 0, 1, 2, OUT, OUT + 4}, {}},
      {0x233ee0, {OBJ, 1}, {0.5f}},
      {0x234030, {OBJ}, {}},
      {0x2340c0, {OBJ, 0x5c6d00, 0, 0}, {}},
      {0x233d70, {OBJ}, {}},
      {0x234640, {OBJ, POS, OUT, OUT + 16}, {}},
      {0x2348c0, {OBJ, OUT, OUT + 16, 0}, {}},
      {0x235fb0, {OBJ}, {1.0f}},
      {0x2359b0, {OBJ}, {}},
      {0x234220, {OBJ, 0, 0, 0, 0, 0, 0}, {1.0f}},
      {0x234550, {OBJ, 0, 0, 0, 0, 0, 0, 0}, {1.0f}},
      {0x234540, {OBJ, 0}, {}},
      {0x234ab0, {OBJ, 0, 0, 0}, {}},
      {0x234b40, {OBJ, 0}, {}},
      {0x234bf0, {OBJ}, {}},
      {0x232e90, {OBJ}, {}},
      {0x2346d0, {OBJ}, {}},
      {0x234710, {OBJ}, {}},
      {0x234650, {OBJ}, {1.0f}},
      {0x234670, {OBJ}, {}},
      {0x234680, {OBJ, 0xffffffff}, {1.0f}},
      {0x234980, {OBJ, 0}, {}},
      {0x234990, {OBJ, 0, 0}, {}},
      {0x234a50, {OBJ}, {}},
      {0x234a80, {OBJ, 0}, {}},
      {0x234aa0, {OBJ}, {}},
      {0x234000, {OBJ, 0}, {}},
      {0x234740, {OBJ, 0, 0, 8, 0, 0, POS, 0}, {}},
      {0x2365e0, {OBJ + MO_EVENT_IFACE, 0, 0, 8, 0, 0, POS, 0}, {}},
      {0x2365f0, {OUT, TEXT}, {}},
      {0x234c90, {OBJ, POS}, {}},
      {0x234cc0, {OBJ, 0}, {}},
      {0x234cd0, {OBJ}, {}},
      {0x234cf0, {OBJ}, {}},
      {0x234d00, {OBJ}, {}},
      {0x234d10, {OBJ, 0}, {}},
      {0x234d40, {OBJ}, {}},
      {0x234d70, {OBJ, 0}, {}},
      {0x234da0, {OBJ, 0}, {}},
      {0x234de0, {OBJ, 6}, {}},
      {0x234e10, {OBJ, 6, 0}, {}},
      {0x234e80, {OBJ, 0}, {}},
      {0x2350c0, {OBJ, 0}, {0.0f}},
      {0x235510, {OBJ, 0}, {}},
      {0x235460, {OBJ, OUT, 0, 0}, {}},
      {0x2351c0, {OBJ}, {}},
      {0x233ce0, {OBJ}, {}},
  };
  const u32 sp = reg_u32(ctx, R_SP);
  u32 channel_io = 0;
  for (const Entry& e : entries) {
    ASSERT_NE(guest_function_find(e.address), nullptr) << std::hex << e.address;
    // Arguments past the eighth are read from the stack. Eleven slots of 8 bytes, 88 bytes in all,
    // are zeroed before each row, because an earlier call may have written there.
    for (u32 i = 0; i < 11; ++i) put_u64(sp + 8 * i, 0);
    for (u32 i = 0; i < 8; ++i)
      reg_set_u32(ctx, i < 4 ? R_A0 + i : R_T0 + i - 4, i < e.args.size() ? e.args[i] : 0);
    for (u32 i = 0; i < e.floats.size(); ++i) ctx.fpr[12 + i].f = e.floats[i];
    // Taken right before the call, so that the difference afterwards belongs to this row alone and
    // can be credited to one of the two addresses that may use hardware channels.
    const u32 before = io_accesses();
    // The call runs inside stderr_of, so messages it prints do not end up in the test's own
    // output; the text is not examined.
    stderr_of([&] { ps2_call(ctx, e.address); });
    // The pose and bounds steps run the pose update and the bounds transform, which drive the
    // scratchpad and VIF0 channels.
    if (e.address == 0x234030 || e.address == 0x234640) channel_io += io_accesses() - before;
  }
  // Without this, the two exempted rows could stop driving the channels and the final count would
  // still come out as 0.
  EXPECT_GT(channel_io, 0u);
  // a few results through the registers
  EXPECT_EQ(call<u32>(0x234cf0, OBJ), INST);
  EXPECT_EQ(call<s32>(0x234e10, OBJ, 6u, 1), 2);
  // These words come from 0x2365f0, which gets OUT and the text. Its row follows those of
  // 0x233700, 0x234640 and 0x2348c0, which are given the same OUT block, and must stay behind
  // them.
  EXPECT_EQ(get_u32(OUT + 8), guest::name_hash_text(TEXT));
  EXPECT_EQ(get_u32(OUT + 12), TEXT);
  // Exactly one signal may reach the receiver over the whole run, so a row that sends a second one
  // fails here too.
  EXPECT_EQ(calls_to(OP_SIGNAL).size(), 1u);
  // What remains after subtracting the two channel users must be 0, which covers all other rows
  // and the direct calls above.
  EXPECT_EQ(io_accesses() - channel_io, 0u);
}

}  // namespace model_object_registration_test
}  // namespace model_test
