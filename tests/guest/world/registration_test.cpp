/*
 * Calls the world module's entries by their guest addresses, one after another, and checks one
 * visible effect of each call. A table pairs each address with a small function that plants input,
 * makes the call and tests the result; a loop at the end checks that the address is registered and
 * runs that function. The set-up runs once before the table, so all rows share one guest memory,
 * and many rows read what an earlier row left there: a pool is started, filled, linked and emptied
 * over several rows. The order of the rows is therefore part of the test.
 */
#include <functional>

#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/model_draw/model_draw.h"
#include "guest/render/render.h"
#include "guest/script/script.h"
#include "tests/guest/world/draw_types_support.h"
#include "tests/guest/world/world_module_fixture.h"

namespace world_module_test {
namespace registration_cases {

// Scratch areas in guest memory, 0x1000 bytes apart. The rows carve them up by offset, so a new
// use must stay below 0x1000 and clear of the pieces already taken.
constexpr u32 OUT = 0x5b0000, Q = 0x5b1000, SCAN = 0x5b2000, OWNER = 0x5b3000;
constexpr u32 ELEMENT = 0x5b4000, ENTRY = 0x5b5000, RECORD = 0x5b6000, FN = 0x0e7200;
// CAMREC is the first slot of DEDUP_POOL itself, not a separate area, so the record filled in for
// the volume rows is also the one found when the whole pool is walked.
constexpr u32 CAMREC = DEDUP_POOL, CELL = 0x5b7000, VOLUME = 0x5b8000;
// An item's draw root and a material's Surface, whose words the accessors hand back.
constexpr u32 DRAW_ROOT = 0x5bd000, SURFACE = 0x5bd100;

class Registration : public WorldModuleTest {
 protected:
  void SetUp() override {
    WorldModuleTest::SetUp();
    // The 3 is the count that 0x224280 must return.
    world(3, 2);
    passes(2);
    // 7.0 must come back as the first float from 0x224980, and 3 as the third byte from 0x224ae0.
    env(7.0f, 1, 2, 3);
    // The raw height 24 is scaled by 0.083333328, about one twelfth, so 0x224390 must give about
    // 2.0 inside the grid.
    grid(2, 2, 1.0f, 0.0f, 0.0f, 24);
    refs(0, {0});
    link(0, 10, 11, WP_FLAG_LINKED);
    put_u32(IMG + WD_MODULE_N, IMG + 0x5000);
    // A lookup in three steps for 0x224330: the list's word at +12 points to a table at IMG +
    // 0x5200, and index 1 picks its second word, at 0x5200 + 4 * 1 = 0x5204, which holds 0x44.
    put_u32(IMG + WD_PTRLIST, IMG + 0x5100);
    put_u32(IMG + 0x5100 + 12, IMG + 0x5200);
    put_u32(IMG + 0x5204, 0x44);
    // Two neighbouring counts: 0x2242a0 must return the 5 and 0x2242d0 the 6. Different values
    // show a mix-up of the two.
    put_words(IMG + WD_REC160_COUNT, {5, 6});
    // These two bases serve the record accessors, whose strides are 160 and 24 bytes: index 1 must
    // give IMG + 0x6000 + 160 and IMG + 0x7000 + 24.
    put_u32(IMG + WD_REC160, IMG + 0x6000);
    put_u32(IMG + WD_REC24, IMG + 0x7000);
    put_u32(item(1) + WI_BLOCK_LIST, IMG + 0x5300);
    // 0x224300 must return the second word of item 1's list, the 9.
    put_words(IMG + 0x5300, {8, 9});
    put_u32(item(1) + WI_DRAW_ROOT, DRAW_ROOT);
    // Two callable addresses whose calls are recorded with their arguments. Later rows plant them
    // as callbacks and look at the latest call to see what was passed.
    stubs({FN, FN + 16});
    // The grid's draw-type ids (0) name a registered material whose word +4, its Surface, is
    // SURFACE (a still one: the frame's material animation leaves it).
    materials(RECORD, {{0, SURFACE}});
    // The backdrop and dome rows queue batches in the draw types, so the registry has to be up
    // before they run.
    world_draw_test::bring_up_draw_types(ctx);
    // Bytes 8 and 12 of the volume pool's function table name its link and unlink entries, which
    // also have rows of their own below.
    put_words(VOLUME_POOL_TABLE + 8, {0x143d50, 0x143d90});
    // Word 5 of this table (20 / 4) is the function that 0x144880 must call with the pool as its
    // first argument.
    put_u32(UPDSUB_TABLE + 20, FN);
  }
  // registry_clear at one of its entries: the chained element forgets the registry.
  void clear_registry(u32 entry) {
    // Links the registry and one element both ways: the head at +12 names the element, and the
    // element's +16 names the registry. Both words must be zero afterwards, or the element would
    // still point to a registry that has dropped it.
    put_u32(OUT + 12, ELEMENT + 0x800);
    put_u32(ELEMENT + 0x800 + 16, OUT);
    call<void>(entry, OUT);
    EXPECT_EQ(get_u32(OUT + 12), 0u);
    EXPECT_EQ(get_u32(ELEMENT + 0x800 + 16), 0u);
  }
  // One body of the body pool's chain, owned by OWNER, answering every mask, at the origin
  // where every scan looks.
  void one_body() {
    // Earlier rows have linked this same ELEMENT and moved it after its owner, so its owner, mask,
    // centre and sizes are written afresh. The chain head is written directly, without going
    // through the link entry.
    put_u32(BODY_POOL + 12, ELEMENT);
    put_u32(BODY_POOL + BPOOL_FLAG_OR, 0xffffffff);
    put_u32(ELEMENT + 4, OWNER);
    put_u32(ELEMENT + CB_MASK, 0xffffffff);
    put_u32(ELEMENT + 8, 0);
    put_vec4(ELEMENT + CB_CENTRE, {0, 0, 0, 0});
    for (u32 f : {CB_EXTENT_H, CB_EXTENT_V, CB_BOUND}) put_f32(ELEMENT + f, 1.0f);
  }
};

// Every entry of the world module is in the function table and does its own work when reached
// through ps2_call.
TEST_F(Registration, EveryEntryIsReachedThroughPs2Call) {
  // The call sits inside run because the entries differ in arguments and result type;
  // std::function lets lambdas of different types share one array.
  struct Entry {
    u32 address;
    std::function<void()> run;
  };
  const Entry entries[] = {
      // accessors
      {0x224250,
       [&] {
         put_u32(WORLD_STATE, 1);
         EXPECT_EQ(call<u32>(0x224250), 1u);
       }},
      {0x224280, [&] { EXPECT_EQ(call<u32>(0x224280), 3u); }},
      {0x224b50, [&] { EXPECT_EQ(call<u32>(0x224b50, 1), node(1)); }},
      {0x224e70, [&] { EXPECT_EQ(call<u32>(0x224e70, 2), 1u); }},
      {0x224b30, [&] { EXPECT_EQ(call<u32>(0x224b30, 1), DRAW_ROOT); }},
      {0x224300, [&] { EXPECT_EQ(call<u32>(0x224300, 1, OUT), 9u); }},
      {0x224e30,
       [&] {
         // The value comes first and the item second. Only the low byte is kept: 0x105 & 0xff = 5.
         call<void>(0x224e30, 0x105, 2);
         EXPECT_EQ(get_u32(item(2) + WI_HIDE), 5u);
       }},
      {0x224ab0,
       [&] {
         // Points the portal bytes at scratch memory, so portal 1's byte is at OUT + 0x40 + 1 =
         // OUT + 0x41.
         put_u8(WORLD_STATE + WS_HAS_PORTALS, 1),
             put_u32(WORLD_STATE + WS_PORTAL_BYTES, OUT + 0x40);
         put_u8(OUT + 0x41, 1);
         EXPECT_EQ(call<u32>(0x224ab0, 1), 1u);
       }},
      {0x2242a0, [&] { EXPECT_EQ(call<u32>(0x2242a0), 5u); }},
      {0x2242b0, [&] { EXPECT_EQ(call<u32>(0x2242b0, 1), IMG + 0x6000 + 160); }},
      {0x2242d0, [&] { EXPECT_EQ(call<u32>(0x2242d0), 6u); }},
      {0x2242e0, [&] { EXPECT_EQ(call<u32>(0x2242e0, 1), IMG + 0x7000 + 24); }},
      {0x224330, [&] { EXPECT_EQ(call<u32>(0x224330, 1), 0x44u); }},
      {0x224290,
       [&] {
         put_f32(WORLD_STATE + WS_LIGHT_POINT, 6.0f);
         call<void>(0x224290, OUT);
         EXPECT_EQ(get_f32(OUT), 6.0f);
       }},
      {0x224a00,
       [&] {
         // The source is OUT + 0x200 so that the next row, which copies the matrix out to OUT,
         // cannot find the 5.0 already there. That row plants nothing and depends on this one.
         put_f32(OUT + 0x200, 5.0f);
         call<void>(0x224a00, OUT + 0x200);
         EXPECT_EQ(get_f32(WORLD_STATE + WS_MATRIX), 5.0f);
       }},
      {0x224a40,
       [&] {
         call<void>(0x224a40, OUT);
         EXPECT_EQ(get_f32(OUT), 5.0f);
       }},
      {0x224a80,
       [&] {
         // Leaves all bits set in the pass state. The next row expects 0 from 0x224a90 in this
         // state, and the backdrop row has to write 0 back before it can draw.
         call<void>(0x224a80, -1);
         EXPECT_EQ(get_u32(WORLD_PASS_STATE), 0xffffffffu);
       }},
      {0x224a90, [&] { EXPECT_EQ(call<u32>(0x224a90), 0u); }},
      {0x224aa0,
       [&] {
         put_u32(WORLD_STATE + WS_CAMERA_COUNT, 1);
         EXPECT_EQ(call<u32>(0x224aa0), 1u);
       }},
      {0x2249b0,
       [&] {
         put_f32(WORLD_ENV_RED, 3.0f);
         call<void>(0x2249b0, OUT);
         EXPECT_EQ(get_f32(OUT), 3.0f);
       }},
      {0x2249e0,
       [&] {
         put_f32(WORLD_ENV_FLOAT_A, 1.5f);
         EXPECT_EQ(call<f32>(0x2249e0), 1.5f);
       }},
      {0x2249f0,
       [&] {
         put_f32(WORLD_ENV_FLOAT_B, 2.5f);
         EXPECT_EQ(call<f32>(0x2249f0), 2.5f);
       }},
      {0x224ae0,
       [&] {
         call<void>(0x224ae0, OUT, OUT + 1, OUT + 2);
         EXPECT_EQ(get_u8(OUT + 2), 3u);
       }},
      {0x224b70,
       [&] {
         quad(0, 5.0f);
         // The segment runs along y from 0 to 10 and meets the quad's plane y = 5 halfway. The
         // quad's side 0 faces -y, where the segment starts, so the side reported is the first
         // item given to link() in the set-up, 10.
         segment(Q, {0.5f, 0, -0.5f, 0}, {0.5f, 10, -0.5f, 0});
         call<void>(0x224b70, 0, Q, OUT, OUT + 16);
         EXPECT_EQ(get_u32(Q + CQ_HIT), 1u);
         EXPECT_EQ(get_u32(Q + CQ_SIDE), 10u);  // entered from side 0
       }},
      // height grid
      {0x224350, [&] { EXPECT_EQ(call<u32>(0x224350), 1u); }},
      {0x224860, [&] { EXPECT_EQ(call<u32>(0x224860), 0u); }},
      {0x224390, [&] { EXPECT_EQ(call<f32>(0x224390, 0.5f, 0.5f), 24.0f * 0.083333328f); }},
      {0x224430,
       [&] {
         // The point stands at height 9, above the grid's surface of about 2.0 at the same x and
         // y. The result wanted is the point's own 9, not the surface height.
         put_vec4(OUT, {0.5f, 0.5f, 9, 0}), put_vec4(OUT + 16, {1, 0, 0, 0});
         EXPECT_EQ(call<f32>(0x224430, OUT, OUT + 16), 9.0f);
       }},
      {0x224800,
       [&] {
         call<void>(0x224800, OUT);
         EXPECT_EQ(get_f32(OUT + 8), -1.0f);
       }},
      {0x2248a0,
       [&] {
         // The mode is not put back by this row, so a row added below that needs another mode has
         // to set it.
         put_u32(IMG + O_GRID + WG_MODE, 1);
         EXPECT_EQ(call<u32>(0x2248a0), SURFACE);
       }},
      {0x2248f0, [&] { EXPECT_EQ(call<u32>(0x2248f0), SURFACE); }},
      // hooks
      {0x223cd0,
       [&] {
         put_u32(WORLD_STATE + WS_CAMERA_COUNT, 2);
         call<void>(0x223cd0, 0.5f);
         EXPECT_EQ(get_u32(WORLD_STATE + WS_CAMERA_COUNT), 0u);
       }},
      {0x223d50,
       [&] {
         put_u32(WORLD_STREAM + WSTR_MODE, 2);  // the driver busy: the selection is noted
         EXPECT_EQ(call<u32>(0x223d50, 1), 0u);
         EXPECT_EQ(get_u32(WORLD_STREAM + WSTR_CURRENT), 1u);
       }},
      {0x224e80,
       [&] {
         put_u32(WORLD_STREAM + WSTR_MODE, 2);
         // Selects 2, not the 1 noted by the row before, so the check cannot pass on the old
         // value.
         call<void>(0x224e80, 2);
         EXPECT_EQ(get_u32(WORLD_STREAM + WSTR_CURRENT), 2u);
       }},
      {0x223d90,
       [&] {
         call<void>(0x223d90, 0, OUT, 0);
         // Expects exactly 1, so no row above may have counted a view.
         EXPECT_EQ(get_u32(WORLD_VIEW_COUNTER), 1u);
       }},
      {0x223e20,
       [&] {
         // The pass table's entries as bound backdrop blocks: six faces of one set each, its
         // batch's data its four corners (at the origin).
         for (u32 k = 0; k < 2; ++k) {
           // The two blocks lie 0x40 bytes apart, room enough for six face pointers (24 bytes).
           // All the faces share the one batch set at RECORD + 0x800, which is simply rebuilt on
           // each turn.
           const u32 block = RECORD + 0x400 + 0x40 * k;
           put_u32(IMG + O_PASSES + 4 * k, block);
           for (u32 f = 0; f < 6; ++f)
             put_u32(block + 4 * f,
                     world_draw_test::batch_set(ctx, RECORD + 0x800, 1, {0x0010}, RECORD + 0xc00));
         }
         put_u32(WORLD_PASS_STATE, 0);  // the world has a pass table (an entry above cleared it)
         call<void>(0x223e20, OUT);
         EXPECT_EQ(world_draw_test::queued().size(), 6u);  // pass 0's six faces, with OUT
         EXPECT_EQ(world_draw_test::queued()[0].view, OUT);
         // The dome row compares the whole list of queued sets, so the backdrop's six must be gone
         // before it runs.
         world_draw_test::clear_queued(ctx);
       }},
      {0x224030,
       [&] {
         // A dome block is a count followed by its sets, so the first set starts at +4, RECORD +
         // 0xc04. This overwrites the corners the backdrop batches used, which is possible because
         // their queue has just been cleared.
         put_u32(RECORD + 0xc00, 1);  // a dome block of one set
         world_draw_test::batch_set(ctx, RECORD + 0xc04, 1, {0x1012});
         put_u32(N_DOME_BLOCK, RECORD + 0xc00);
         put_u8(N_DOME_PRESENT, 1);
         call<void>(0x224030, OUT);
         EXPECT_EQ(world_draw_test::queued_sets(), std::vector<u32>{RECORD + 0xc04});
         world_draw_test::clear_queued(ctx);
       }},
      {0x224240, [&] { EXPECT_EQ(call<u32>(0x224240), 1u); }},
      {0x224e60,
       [&] {
         put_u32(WORLD_STREAM + WSTR_ITEM_COUNT, 3);  // the world's items, all present
         EXPECT_EQ(call<u32>(0x224e60), 1u);
       }},
      {0x224200,
       [&] {
         call<void>(0x224200, FN);
         EXPECT_EQ(get_u32(WORLD_STATE + WS_CALLBACK), FN);
       }},
      {0x224210,
       [&] {
         // Plants no callback of its own: it relies on FN stored by the row before, and the 4 must
         // arrive as the first argument.
         call<void>(0x224210, 4);
         EXPECT_EQ(calls_to(FN).back().a[0], 4u);
       }},
      // world state
      {0x224270,
       [&] {
         // A nonzero value goes in first; otherwise a zero afterwards would prove nothing. The
         // other clearing rows do the same.
         put_f32(WORLD_DRIVER_TRANSITION_TIME, 3.0f);
         call<void>(0x224270);
         EXPECT_EQ(get_f32(WORLD_DRIVER_TRANSITION_TIME), 0.0f);
       }},
      {0x223a50,
       [&] {
         put_u32(WORLD_STATE, 1);
         call<void>(0x223a50);
         EXPECT_EQ(get_u32(WORLD_STATE), 0u);
       }},
      {0x224940,
       [&] {
         call<void>(0x224940, OUT);
         EXPECT_EQ(get_f32(OUT + 12), 0.0f);
       }},
      {0x224980,
       [&] {
         EXPECT_EQ(call<u32>(0x224980, OUT), 1u);
         EXPECT_EQ(get_f32(OUT), 7.0f);
       }},
      {0x223790,
       [&] {
         EXPECT_EQ(call<u32>(0x223790), 1u);
         // The pointer is read again after the call, so the check holds whether the bytes still
         // lie where the portal row put them or somewhere else.
         EXPECT_EQ(get_u8(get_u32(WORLD_STATE + WS_PORTAL_BYTES)), 1u);
       }},
      {0x223940,
       [&] {
         call<void>(0x223940, 1);
         EXPECT_EQ(get_u32(WORLD_RAMP_COUNT), 1u);
       }},
      {0x223a60,
       [&] {
         put_u32(item(0) + WI_HIDE, 1);
         call<void>(0x223a60);
         EXPECT_EQ(get_u32(item(0) + WI_HIDE), 0u);
       }},
      // pools
      {0x142e60,
       [&] {
         call<void>(0x142e60, BODY_POOL);
         EXPECT_EQ(get_u32(BODY_POOL), BODY_POOL_TABLE);
       }},
      {0x142ea0,
       [&] {
         // Makes one element; the next row takes one from the pool and needs it to be there.
         call<void>(0x142ea0, BODY_POOL, 1u);
         EXPECT_NE(get_u32(BODY_POOL + 36), 0u);
       }},
      {0x142f40, [&] { EXPECT_NE(call<u32>(0x142f40, BODY_POOL), 0u); }},
      {0x142fa0,
       [&] {
         // With 0 as the last argument the element goes straight to the list at +36. In the next
         // row the volume pool gets 1 and holds its element at +40 instead.
         call<void>(0x142fa0, BODY_POOL, ELEMENT, 0u);
         EXPECT_EQ(get_u32(BODY_POOL + 36), ELEMENT);
       }},
      {0x143cc0,
       [&] {
         call<void>(0x143cc0, VOLUME_POOL, ELEMENT, 1u);
         EXPECT_EQ(get_u32(VOLUME_POOL + 40), ELEMENT);
       }},
      {0x142fe0,
       [&] {
         // Links ELEMENT under OWNER. The refresh and follow rows below work on this link, until
         // 0x143050 takes it out again.
         call<void>(0x142fe0, BODY_POOL, ELEMENT, OWNER, 0u);
         EXPECT_EQ(get_u32(BODY_POOL + 12), ELEMENT);
       }},
      {0x143140,
       [&] {
         call<void>(0x143140, BODY_POOL);
         EXPECT_EQ(get_u8(ELEMENT + CB_COMPUTED), 1u);  // the body refreshed
       }},
      {0x1431a0,
       [&] {
         // Byte 48 starts the matrix's fourth row (3 * 16), which holds the position, so 3.0 is
         // the owner's x and must turn up at the same place in the body's matrix.
         put_f32(OWNER + GOBJ_MATRIX + 48, 3.0f);
         {
           // The element names a tree node it was never linked under by a link of the pool (the
           // scratch this test plants): moving it unlinks through a link list of no entries.
           const test::NullPageExpected unlinked_scratch;
           call<void>(0x1431a0, BODY_POOL);
         }
         EXPECT_EQ(get_f32(ELEMENT + CB_MATRIX + 48), 3.0f);  // the body follows its owner
       }},
      {0x143050,
       [&] {
         call<void>(0x143050, BODY_POOL, ELEMENT, 0u);
         EXPECT_EQ(get_u32(BODY_POOL + 12), 0u);
       }},
      {0x1430e0,
       [&] {
         // The row before emptied the chain, so a body is planted again to give this call
         // something to remove.
         one_body();
         call<void>(0x1430e0, BODY_POOL);
         EXPECT_EQ(get_u32(BODY_POOL + 12), 0u);
       }},
      {0x1430b0,
       [&] {
         call<void>(0x1430b0, BODY_POOL);
         EXPECT_EQ(get_u32(BODY_POOL + BPOOL_FLAG_OR), 0u);
       }},
      {0x143b90,
       [&] {
         call<void>(0x143b90, VOLUME_POOL);
         EXPECT_EQ(get_u32(VOLUME_POOL + 16), 2u);
       }},
      {0x143bd0,
       [&] {
         call<void>(0x143bd0, VOLUME_POOL, 1u);
         EXPECT_EQ(get_u32(VOLUME_POOL + 24), 1u);
       }},
      {0x143c60, [&] { EXPECT_NE(call<u32>(0x143c60, VOLUME_POOL), 0u); }},
      {0x143d50,
       [&] {
         // Each later pool gets its own slice of the ELEMENT area: +0x200 for volumes, +0x400 for
         // body links and +0x600 for the update pool, so their fields cannot overlap.
         call<void>(0x143d50, VOLUME_POOL, ELEMENT + 0x200, OWNER, 0u);
         EXPECT_EQ(get_u32(VOLUME_POOL + 12), ELEMENT + 0x200);
       }},
      {0x143d90,
       [&] {
         call<void>(0x143d90, VOLUME_POOL, ELEMENT + 0x200, 0u);
         EXPECT_EQ(get_u32(VOLUME_POOL + 12), 0u);
       }},
      {0x143d00,
       [&] {
         // The head is planted by hand because 0x143d90 has just emptied the chain.
         put_u32(VOLUME_POOL + 12, ELEMENT + 0x200);
         call<void>(0x143d00, VOLUME_POOL);
         EXPECT_EQ(get_u32(VOLUME_POOL + 12), 0u);
       }},
      {0x144450,
       [&] {
         call<void>(0x144450, BODYLINK_POOL);
         EXPECT_EQ(get_u32(BODYLINK_POOL + 16), 6u);
       }},
      {0x1445f0,
       [&] {
         call<void>(0x1445f0, BODYLINK_POOL, 1u);
         EXPECT_NE(get_u32(BODYLINK_POOL + 32), 0u);
       }},
      {0x144680, [&] { EXPECT_NE(call<u32>(0x144680, BODYLINK_POOL), 0u); }},
      {0x1446e0,
       [&] {
         call<void>(0x1446e0, BODYLINK_POOL, ELEMENT, 1u);
         EXPECT_EQ(get_u32(BODYLINK_POOL + 36), ELEMENT);
       }},
      {0x1447e0,
       [&] {
         // The row before passed 1 and left ELEMENT waiting at +36. This call moves it to +32, the
         // list that 0x1445f0 filled with the element it made.
         call<void>(0x1447e0, BODYLINK_POOL);
         EXPECT_EQ(get_u32(BODYLINK_POOL + 32), ELEMENT);
       }},
      {0x144720,
       [&] {
         call<void>(0x144720, BODYLINK_POOL, ELEMENT + 0x400, OWNER, 0u);
         EXPECT_EQ(get_u32(BODYLINK_POOL + 12), ELEMENT + 0x400);
       }},
      {0x144760,
       [&] {
         call<void>(0x144760, BODYLINK_POOL, ELEMENT + 0x400, 0u);
         EXPECT_EQ(get_u32(BODYLINK_POOL + 12), 0u);
       }},
      {0x144490,
       [&] {
         // Starts the block list with the table's first block free. The next row must be handed
         // that same block.
         call<void>(0x144490, BODYLINK_POOL, 0u);
         EXPECT_EQ(get_u32(RBLOCK_FREE), get_u32(RBLOCK_TABLE));
       }},
      {0x144840, [&] { EXPECT_EQ(call<u32>(0x144840, BODYLINK_POOL, 0u), get_u32(RBLOCK_TABLE)); }},
      {0x144860,
       [&] {
         // Gives back the block the row before took, so the free head must name the table's first
         // block again.
         call<void>(0x144860, BODYLINK_POOL, 0u, get_u32(RBLOCK_TABLE));
         EXPECT_EQ(get_u32(RBLOCK_FREE), get_u32(RBLOCK_TABLE));
       }},
      {0x144880,
       [&] {
         call<void>(0x144880, UPDSUB_POOL);
         EXPECT_EQ(calls_to(FN).back().a[0], UPDSUB_POOL);
       }},
      {0x1448f0,
       [&] {
         call<void>(0x1448f0, UPDSUB_POOL, 1u);
         EXPECT_EQ(get_u32(UPDSUB_POOL + 48), 1u);
       }},
      {0x144980, [&] { EXPECT_NE(call<u32>(0x144980, UPDSUB_POOL), 0u); }},
      {0x1449e0,
       [&] {
         call<void>(0x1449e0, UPDSUB_POOL, ELEMENT, 1u);
         EXPECT_EQ(get_u32(UPDSUB_POOL + 64), ELEMENT);
       }},
      {0x144c90,
       [&] {
         // The pool keeps one chain head per group at 20 + 4 * group: group 2 is at 28, and group
         // 0, used by 0x144a20 below, at 20.
         call<void>(0x144c90, UPDSUB_POOL, ELEMENT + 0x600, 2u);
         EXPECT_EQ(get_u32(UPDSUB_POOL + 28), ELEMENT + 0x600);
       }},
      {0x144cb0,
       [&] {
         call<void>(0x144cb0, UPDSUB_POOL, ELEMENT + 0x600, 2u);
         EXPECT_EQ(get_u32(UPDSUB_POOL + 28), 0u);
       }},
      {0x144a20,
       [&] {
         // A callback takes three words with the function's address last; the volume and view
         // callback rows use the same form. It has to be in place before 0x144ba0 calls it with
         // 0.5.
         put_words(ELEMENT + 0x600 + 28, {0, 0xffffffff, FN + 16});
         call<void>(0x144a20, UPDSUB_POOL, ELEMENT + 0x600, OWNER, 0u);
         EXPECT_EQ(get_u32(UPDSUB_POOL + 20), ELEMENT + 0x600);
       }},
      {0x144ba0,
       [&] {
         call<void>(0x144ba0, UPDSUB_POOL, 0.5f);
         EXPECT_EQ(calls_to(FN + 16).back().f[0], 0.5f);
       }},
      {0x144ac0,
       [&] {
         call<void>(0x144ac0, UPDSUB_POOL, ELEMENT + 0x600, 0u);
         EXPECT_EQ(get_u32(UPDSUB_POOL + 20), 0u);
       }},
      {0x144b70,
       [&] {
         put_u32(UPDSUB_POOL + UPOOL_CURSOR, 1);
         call<void>(0x144b70, UPDSUB_POOL);
         EXPECT_EQ(get_u32(UPDSUB_POOL + UPOOL_CURSOR), 0u);
       }},
      // registry routines, each copy
      {0x143b80,
       [&] {
         // A bare 1 is enough as the head here, since this entry and the two below are checked for
         // clearing that word alone. The clear_registry rows use a real element, whose back link
         // must go too.
         put_u32(OUT + 12, 1), call<void>(0x143b80, OUT);
         EXPECT_EQ(get_u32(OUT + 12), 0u);
       }},
      {0x1447d0,
       [&] {
         put_u32(OUT + 12, 1), call<void>(0x1447d0, OUT);
         EXPECT_EQ(get_u32(OUT + 12), 0u);
       }},
      {0x23d190,
       [&] {
         put_u32(OUT + 12, 1), call<void>(0x23d190, OUT);
         EXPECT_EQ(get_u32(OUT + 12), 0u);
       }},
      {0x1447c0, [&] { clear_registry(0x1447c0); }},
      {0x144b60, [&] { clear_registry(0x144b60); }},
      {0x23d180, [&] { clear_registry(0x23d180); }},
      // queries and scans
      {0x143240,
       [&] {
         put_f32(Q + CQ_RADIUS, 2.0f);
         call<void>(0x143240, BODY_POOL, Q);
         EXPECT_EQ(get_f32(Q + CQ_RADIUS_V), 2.0f);
       }},
      // The queries over trees without triangles or bodies: the result reset, each query's
      // program selected.
      {0x143260,
       [&] {
         call<void>(0x143260, BODY_POOL, Q);
         EXPECT_EQ(get_f32(Q + CQ_T), 1e7f);
         EXPECT_EQ(get_u32(VU0PROG_CURRENT), u32(COLL_VU0_SPHEROID));
       }},
      {0x143350,
       [&] {
         // The row before selected this same program, so the word is zeroed first; without that
         // the check would pass even if this query selected nothing.
         put_u32(VU0PROG_CURRENT, 0);
         call<void>(0x143350, BODY_POOL, Q);
         EXPECT_EQ(get_u32(Q + CQ_HIT), 0u);
         EXPECT_EQ(get_u32(VU0PROG_CURRENT), u32(COLL_VU0_SPHEROID));
       }},
      {0x143420,
       [&] {
         // Needs no zeroing: the program changes from spheroid to segment here, so the old value
         // would fail the check. The next two rows want segment again and do zero it.
         call<void>(0x143420, BODY_POOL, Q);
         EXPECT_EQ(get_f32(Q + CQ_T), 1e7f);
         EXPECT_EQ(get_u32(VU0PROG_CURRENT), u32(COLL_VU0_SEGMENT));
       }},
      {0x1434c0,
       [&] {
         put_u32(VU0PROG_CURRENT, 0);
         call<void>(0x1434c0, BODY_POOL, Q);
         EXPECT_EQ(get_u32(VU0PROG_CURRENT), u32(COLL_VU0_SEGMENT));
       }},
      {0x143560,
       [&] {
         put_u32(VU0PROG_CURRENT, 0);
         // Half sizes 3 and 4 give a bounding radius of sqrt(9 + 16) = 5.
         put_vec4(Q + CBQ_HALF, {3, 4, 0, 0});
         call<void>(0x143560, BODY_POOL, Q);
         EXPECT_EQ(get_f32(Q + CBQ_BOUND_RADIUS), 5.0f);
         EXPECT_EQ(get_u32(VU0PROG_CURRENT), u32(COLL_VU0_SEGMENT));
       }},
      {0x1435f0,
       [&] {
         call<void>(0x1435f0, BODY_POOL, Q);
         // With nothing hit this query leaves 1.0, unlike the 1e7 that 0x143260 and 0x143420
         // leave.
         EXPECT_EQ(get_f32(Q + CQ_T), 1.0f);
       }},
      {0x1436b0,
       [&] {
         // The chain was emptied further up, so the body is planted again. It stays linked for the
         // three scans that follow, which plant none.
         one_body();
         // The 7 is an angle in radians, more than the 6.283 of a full turn.
         put_words(SCAN, {0x5b9000, F(1), F(1), F(7), 1});  // a whole turn around the origin
         EXPECT_EQ(call<u32>(0x1436b0, BODY_POOL, SCAN), 1u);
       }},
      {0x1437d0,
       [&] {
         // This scan reads its request in another layout than the one before, so SCAN is filled
         // anew. The next two rows reuse it unchanged.
         put_vec4(SCAN + BSCAN_POINT, {0, 0, 0, 1});
         put_f32(SCAN + BSCAN_RADIUS, 1.0f), put_f32(SCAN + BSCAN_HEIGHT, 1.0f);
         put_u32(SCAN + BSCAN_MASK, 1);
         EXPECT_EQ(call<u32>(0x1437d0, BODY_POOL, SCAN), 1u);
       }},
      {0x1438c0, [&] { EXPECT_EQ(call<u32>(0x1438c0, BODY_POOL, SCAN), 1u); }},
      {0x1439b0,
       [&] {
         EXPECT_EQ(call<u32>(0x1439b0, BODY_POOL, SCAN), 1u);
         // The list must start with OWNER, the owner one_body gave the body, not with the body
         // itself.
         EXPECT_EQ(get_u32(SCAN + BSCAN_OWNERS), OWNER);
       }},
      // volume pass
      {0x144280,
       [&] {
         // Builds the path the pass follows: the node's cell list leads to CELL, CELL to the
         // volume, and the volume to its owner and draw callback. The next row walks the same node
         // and relies on it.
         put_u32(node(0) + CN_VOLUME_HEAD, CELL);
         put_u32(CELL + CLNK_RECORD, VOLUME);
         put_u32(VOLUME + 4, OWNER);
         put_words(VOLUME + CV_DRAW_CALLBACK, {0, 0xffffffff, FN + 16});
         put_f32(VOLUME + CV_SIZE_A, 1.0f), put_f32(VOLUME + CV_SIZE_B, 1.0f);
         // The camera's box has its minimum at +144 and its maximum at +160 of the frustum. At a
         // billion units each way it holds the volume, and the clip flags are not checked.
         put_vec4(CAMREC + CAMREC_FRUSTUM + 144, {-1e9f, -1e9f, -1e9f, 0});  // a box seeing it
         put_vec4(CAMREC + CAMREC_FRUSTUM + 160, {1e9f, 1e9f, 1e9f, 0});
         call<void>(0x144280, VOLUME_POOL, node(0), CAMREC, 0u, OUT);
         EXPECT_EQ(calls_to(FN + 16).back().a[1], CAMREC);
       }},
      {0x143ed0,
       [&] {
         // One bucket with CAMREC as its whole chain, so the camera lookup has a single place to
         // go.
         put_u32(DEDUP_BUCKETS, 1), put_u32(DEDUP_HEADS, OUT + 0x100), put_u32(OUT + 0x100, CAMREC);
         // The inside mark is set beforehand so that its clearing can be seen.
         put_u8(CAMREC + CAMREC_ACTIVE, 1), put_u8(CAMREC + CAMREC_INSIDE, 1);
         // A node without volume cells tests no camera, so the count must be nonzero for the view
         // to be selected.
         put_u32(node(0) + CN_VOLUME_COUNT, 1);
         call<void>(0x143ed0, VOLUME_POOL, node(0), 0u, OUT);
         EXPECT_EQ(get_u8(CAMREC + CAMREC_INSIDE), 0u);  // taken as inside, cleared again
         EXPECT_EQ(get_u32(DTYPE_VIEW), CAMREC);          // the draw types' view, its bucket
         EXPECT_EQ(get_u32(RLIST_BUCKETS + RB_KEY), CAMREC);
       }},
      {0x143df0,
       [&] {
         // CAMREC is slot 0 of the pool, so a used count of 1 makes the full pass find just that
         // record, and the pool must count one camera.
         put_u32(DEDUP_POOL_USED, 1);
         call<void>(0x143df0, VOLUME_POOL);
         EXPECT_EQ(get_u32(VOLUME_POOL + 20), 1u);
       }},
      // hit colour, callback lists, keyed entries
      {0x21df60,
       [&] {
         // With 0xffff in the triangle's record field, the colour's first component must be 0.2.
         put_u16(OUT + CTRI_REC96, 0xffff);
         call<void>(0x21df60, OUT, Q, 0u, OUT + 0x100, 0);
         EXPECT_EQ(get_f32(OUT + 0x100), 0.2f);
       }},
      {0x143ad0,
       [&] {
         call<void>(0x143ad0, VIEWCB_LIST);
         EXPECT_EQ(get_u32(VIEWCB_LIST), VIEWCB_TABLE);
       }},
      {0x144390,
       [&] {
         call<void>(0x144390, FRAMECB_LIST);
         EXPECT_EQ(get_u32(FRAMECB_LIST), FRAMECB_TABLE);
       }},
      {0x143b10,
       [&] {
         // The list's head names an element at OWNER + 0x100, whose +4 is its owner and whose
         // callback starts at +24 (0x118 - 0x100). The 0x77 must arrive as the second argument.
         put_u32(VIEWCB_LIST + 12, OWNER + 0x100), put_u32(OWNER + 0x104, OWNER);
         put_words(OWNER + 0x118, {0, 0xffffffff, FN + 16});
         call<void>(0x143b10, VIEWCB_LIST, 0x77u);
         EXPECT_EQ(calls_to(FN + 16).back().a[1], 0x77u);
       }},
      {0x1443d0,
       [&] {
         // Reuses the element and callback the view row planted; only the list that leads to them
         // is new.
         put_u32(FRAMECB_LIST + 12, OWNER + 0x100);
         call<void>(0x1443d0, FRAMECB_LIST, 1.5f);
         EXPECT_EQ(calls_to(FN + 16).back().f[0], 1.5f);
       }},
      {0x142ce0,
       [&] {
         EXPECT_EQ(call<u32>(0x142ce0, ENTRY, RECORD + 0x100), ENTRY);
         EXPECT_EQ(get_u32(ENTRY), 0x392f90u);
       }},
      {0x142db0,
       [&] {
         // Built 0x80 bytes past the first entry because both must survive: the next two rows work
         // on them and check their words at +48.
         call<u32>(0x142db0, ENTRY + 0x80, RECORD + 0x100);
         EXPECT_EQ(get_u32(ENTRY + 0x80), 0x392fb0u);
       }},
      {0x142d60,
       [&] {
         EXPECT_EQ(call<u32>(0x142d60, ENTRY), 1u);
         EXPECT_EQ(get_u32(ENTRY + 48), 0x35b9f0u);
       }},
      {0x142e10,
       [&] {
         EXPECT_EQ(call<u32>(0x142e10, ENTRY + 0x80), 1u);
         EXPECT_EQ(get_u32(ENTRY + 0x80 + 48), 0x35bac0u);
       }},
      // module start-up and unload last: they clear the block
      {0x2236f0,
       [&] {
         // Runs after all the rows that need the planted world, since nothing set up above can be
         // counted on once it has run.
         call<void>(0x2236f0, 0.5f);
         EXPECT_EQ(get_f32(WORLD_STATE + WS_MODULE_N_VALUE), 0.5f);
       }},
      {0x2239f0,
       [&] {
         call<void>(0x2239f0);
         EXPECT_EQ(get_u32(WORLD_STATE + WS_DATA), 0u);
       }},
  };
  std::vector<u32> reached;
  for (const Entry& e : entries) {
    // Adds the entry's address in hex to each failure reported while it runs.
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    // An EXPECT rather than an ASSERT, so one missing entry does not stop the rest. A failed row
    // can still upset later rows that build on it, so the first failure is the one to look at.
    EXPECT_TRUE(guest_function_exists(e.address));
    e.run();
    reached.push_back(e.address);
  }
  // Pins the number of rows: adding or dropping an entry means changing this number too, so a row
  // cannot vanish unnoticed.
  EXPECT_EQ(reached.size(), 116u);  // the load is reached with the file service
}

}  // namespace registration_cases
}  // namespace world_module_test
