// Every guest entry of the effect renderers is in the function table and does its own work when
// reached through ps2_call.
#include <functional>

#include "guest/effects/effects.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/render_lists/render_lists.h"
#include "tests/guest/effect_renderers/effect_fixture.h"

namespace effect_test {
namespace effect_registration_test {

using Registration = EffectTest;

// The rows of this test form one sequence over a single guest state and are not independent cases.
// Many expectations rest on what an earlier row left behind: 0x2724e0 sets the elapsed fog time to
// 1.0, then 0x272720 plants 0.5 and expects 1.5. Likewise 0x2738b0 must return the table address
// 0x5bf800 that 0x2738c0 stored. Moving, removing or inserting a row can therefore break rows
// further down.
TEST_F(Registration, EveryEntryIsReachedThroughPs2Call) {
  // LIST is a scratch word for the row of 0x26d9e0, which writes the current first strand there
  // just before its call, because that address is not known while the table is being built.
  constexpr u32 IMAGE = 0x5b9000, SURFACE = 0x5b9100, LIST = 0x5b9200;
  render_core_test::plant_surface(SURFACE, {64, 64, 0, 1, 0, -1, 0, 0x300000});
  // The image reaches its surface through the word at +20. The tube texture rows pass IMAGE,
  // whereas the row of 0x270490 puts SURFACE itself into the precipitation texture word, so both
  // addresses must stay valid for the whole run.
  put_u32(IMAGE + 20, SURFACE);
  // The owner is made before the table because the row of 0x26c8f0 names it in its argument list,
  // and those lists are evaluated while the array is initialised.
  const u32 o = owner(0, 4, line(3));
  // This ring position is shared by reference between the lambdas below and the rows. It moves
  // only when mark runs, so a row that looks at emitted packets has to mark first; otherwise
  // packets of earlier rows would count as its own.
  u32 pos = 0;
  auto w = [this](u32 a) { return get_u32(a); };
  // Float arguments travel in FPR 12 upwards, apart from the integer argument list, so rows set
  // them from their before step. For example, the row of 0x26de40 loads 1, 2, 3 and 5 and expects
  // 24, which is (5 - 1) x (5 - 2) x (5 - 3).
  auto f = [this](u32 i, f32 v) { ctx.fpr[12 + i].f = v; };
  // The programs get addresses 0x100 apart: 11 at 0x5c9b00, 12 at 0x5c9c00 and 13 at 0x5c9d00.
  for (s32 p : {11, 12, 13}) plant_program(p, 0x5c9000 + 0x100 * u32(p));
  guest::vu1prog_reset(ctx);
  // A drop and a hit in the pools.
  put_u32(guest::PRECIP_FALL_POOL + 24, 0x5bc000);
  // The words at +24 and +28 are the start and end of the buffer; while they are equal, no record
  // lies between them. A row that needs a drop sets the live count at +4 to 1 and moves the end by
  // one 48-byte record, to 0x5bc030. The row of 0x26e0a0 sets the pools up again from the heap, so
  // later rows read the start from +24 instead of using 0x5bc000.
  put_u32(guest::PRECIP_FALL_POOL + 28, 0x5bc000);
  // The free count states the full capacity of 1536, but the planted space is far smaller: the
  // slow pool rows use 0x5bc800, which leaves 0x800 bytes, or 42 records of 48 bytes. Rows working
  // on this planted buffer must keep to a few drops.
  put_u32(guest::PRECIP_FALL_POOL + 0, 1536);
  put_u32(guest::PRECIP_HIT_POOL + 24, 0x5bd000);
  put_u32(guest::PRECIP_HIT_POOL + 28, 0x5bd000);
  // Hit records are 32 bytes, so the row of 0x26f040 places the end at 0x5bd020 for one live hit
  // and expects it back at 0x5bd000 after the removal.
  put_u32(guest::PRECIP_HIT_POOL + 0, 128);
  // This accepts any packet at all since the mark. It suits rows whose entry merely has to draw
  // something; rows that care about the content use sent or look at the tags directly.
  auto emitted = [&] { return !tags_since(pos).empty(); };
  // Several rows pass this lambda itself as their before step. The copy stored in the row still
  // holds a reference to pos, so it moves the same mark that emitted and sent read.
  auto mark = [&] { pos = ring_pos(); };
  // The code is looked for in the fourth word of a packet's first quadword. All packets since the
  // mark are searched, so state packets may come first, unlike in the rows that test at(0) and fix
  // the position.
  auto sent = [&](u32 vif) {  // a packet since the mark opening with this VIF code
    // The emptiness test has to come first: a tag may carry no data, and indexing its first
    // quadword would then be undefined.
    for (const Tag& t : tags_since(pos))
      if (!t.data.empty() && t.data[0][3] == vif) return true;
    return false;
  };
  // The set is looked up anew at each use and never cached, since set 4 comes and goes during the
  // run. Rows use it from 0x26c8f0 on; after 0x26d5e0 the count of sets in use is 0, so later rows
  // must not call this or first_strand.
  auto set = [this] { return find_set(4); };
  auto first_strand = [this] { return get_u32(find_set(4) + guest::TSET_STRANDS); };
  // One row of the table: the integer arguments, a step run just before the call and a check run
  // just after it. Argument lists are evaluated once, while the table is built and before any row
  // has run. Values that come into being during the run, such as a strand's address, must
  // therefore be put into registers by the before step.
  struct Entry {
    u32 address;
    // At most eight values fit, the length of the register list in the loop; the row of 0x26cb00
    // uses all eight. Registers beyond the given values are not cleared and keep whatever earlier
    // code left in them.
    std::vector<u32> args;
    // Neither function may be left empty, since calling an empty std::function throws; rows with
    // nothing to prepare pass an empty lambda. A before step may also call guest code: the row of
    // 0x272d30 sets the ramp distance to 4660 through 0x272c40. As 4660 is 0x1234, the expected
    // ramp index 0x12 is its high byte.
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
      // depth fog
      {0x272bf0, {0x20002}, [] {}, [&] { EXPECT_EQ(w(guest::FOG_MODE), 2u); }},
      {0x272c60, {1}, [] {}, [&] { EXPECT_EQ(get_u8(guest::FOG_ENABLE), 1); }},
      {0x272c10, {1, 2, 3}, [] {}, [&] { EXPECT_EQ(w(guest::FOG_END_RGB + 8), 3u); }},
      {0x272c30, {}, [&] { f(0, 7.0f); }, [&] { EXPECT_EQ(get_f32(guest::FOG_RANGE), 7.0f); }},
      {0x272c70, {}, [&] { f(0, 0.5f); }, [&] { EXPECT_EQ(get_f32(guest::FOG_DENSITY), 0.5f); }},
      {0x272c40, {}, [&] { f(0, 9.0f); }, [&] { EXPECT_EQ(get_f32(guest::FOG_RAMP_DISTANCE), 9.0f); }},
      {0x272c80, {CAMERA}, [] {}, [&] { EXPECT_EQ(w(guest::FOG_CAMERA), CAMERA); }},
      {0x272ca0, {9, 8, 7, 6, 5, 4}, [&] { f(0, 1.0f); f(1, 0.0f); f(2, 3.0f); }, [&] { EXPECT_EQ(get_u8(guest::FOG_ACTIVE), 1); }},
      {0x272d30, {},  // depth mappings of identity: a view depth's depth value is the depth
       [&] { for (u32 m : {CAMERA + 1312, CAMERA + 1504, 0x522800u}) put_mat4(m, IDENTITY); f(0, 4660.0f); call<void>(0x272c40); },
       [&] { EXPECT_EQ(get_u8(guest::FOG_RAMP_INDEX), 0x12); }},
      {0x272750, {0x5ba000, 77, 3, 0, 1, 2}, [&] { put_u8(guest::FOG_START_INDEX, 0x12); },  // below the start: the alpha only
       [&] { EXPECT_EQ(get_u8(0x5ba000 + 3), 77); }},
      {0x2724e0, {1}, [&] { f(0, 1.0f); }, [&] { EXPECT_EQ(get_f32(guest::FOG_ELAPSED), 1.0f); }},
      {0x272720, {}, [&] { put_f32(0x39992c, 0.5f); }, [&] { EXPECT_EQ(get_f32(guest::FOG_ELAPSED), 1.5f); }},
      {0x272450, {}, [] {}, [&] { EXPECT_EQ(w(guest::FOG_MODE), 0u); }},
      // precipitation state
      {0x26de40, {}, [&] { f(0, 1); f(1, 2); f(2, 3); f(3, 5); }, [&] { EXPECT_EQ(ctx.fpr[0].f, 24.0f); }},
      {0x26dfe0, {}, [] {}, [&] { EXPECT_NE(w(guest::PRECIP_RANDOM_TABLE), 0u); }},
      {0x26de80, {}, [&] { put_f32(guest::PRECIP_INTERP_NORM, 1.0f); for (u32 k = 1; k < 4; ++k) put_f32(guest::PRECIP_INTERP_NODES + 4 * k, f32(k)); }, [&] { EXPECT_NE(w(guest::PRECIP_INTERP_TABLES), 0u); }},
      {0x26e070, {}, [&] { put_u32(guest::PRECIP_RANDOM_TABLE, 0); }, [&] { EXPECT_NE(w(guest::PRECIP_RANDOM_TABLE), 0u); }},
      {0x26e3e0, {1}, [] {}, [&] { EXPECT_EQ(get_u8(guest::PRECIP_ENABLED), 1); }},
      {0x26e3f0, {}, [&] { f(0, 0.5f); f(1, 1.0f); }, [&] { EXPECT_EQ(get_f32(guest::PRECIP_FALL_POOL + 20), 128.0f); }},
      {0x26e4a0, {}, [&] { f(0, 0.5f); f(1, 0.0f); }, [&] { EXPECT_EQ(get_f32(guest::PRECIP_HIT_POOL + 20), -128.0f); }},
      {0x26e580, {}, [&] { f(0, 1.0f); f(1, 1.0f); f(2, 0.25f); }, [&] { EXPECT_EQ(get_f32(guest::PRECIP_COLOR + 8), 32.0f); }},
      {0x270c70, {0x5bb000, 0x5bb040, 0x5bb010, 0x5bb020}, [&] { put_vec4(0x5bb000, {1, 2, 3, 4}); }, [&] { EXPECT_EQ(get_vec4(0x5bb040), (Vec4{1, 2, 3, 4})); }},
      {0x26ef20, {0x5bc000}, [&] { put_u32(guest::PRECIP_FALL_POOL + 4, 1); put_u32(guest::PRECIP_FALL_POOL + 28, 0x5bc030); }, [&] { EXPECT_EQ(w(guest::PRECIP_FALL_POOL + 28), 0x5bc000u); }},
      {0x26f040, {0x5bd000}, [&] { put_u32(guest::PRECIP_HIT_POOL + 4, 1); put_u32(guest::PRECIP_HIT_POOL + 28, 0x5bd020); }, [&] { EXPECT_EQ(w(guest::PRECIP_HIT_POOL + 28), 0x5bd000u); }},
      {0x26efb0, {0x5bc800}, [&] { put_u32(guest::PRECIP_SLOW_POOL + 4, 1); put_u32(guest::PRECIP_SLOW_POOL + 20, 0x5bc830); }, [&] { EXPECT_EQ(w(guest::PRECIP_SLOW_POOL + 20), 0x5bc800u); EXPECT_EQ(w(guest::PRECIP_SLOW_POOL + 4), 0u); }},
      {0x26e0a0, {}, [&] { put_u8(guest::PRECIP_ENABLED, 1); put_u32(0x505bc4, 0x5be000); put_u32(0x5be000 + 120, 0x5be100); put_u32(0x5be100 + 32, 0); put_u32(0x399a60, 0x800000); put_u32(0x399a64, 0x100000); },
       [&] { EXPECT_EQ(get_u8(guest::PRECIP_ENABLED), 0); }},
      {0x26ea10, {0x5bb000, 0x5bb000}, [] {}, [&] { EXPECT_EQ(w(guest::PRECIP_HIT_POOL + 4), 1u); }},
      {0x26e650, {0x5bb000, 0x5bb000, 0, 0x5bb030}, [&] { put_u32(guest::PRECIP_FALL_COUNTER, 0); }, [&] { EXPECT_EQ(w(guest::PRECIP_FALL_COUNTER), 1u); }},
      {0x26ebe0, {0x5bb000, 0x5bb000, 0, 0x5bb030}, [&] { put_words(guest::PRECIP_SLOW_POOL, {1, 0, 0, f32_bits(10.0f), 0x5bc800, 0x5bc800}); put_u32(guest::PRECIP_SLOW_COUNTER, 0); put_u32(guest::PRECIP_FALL_COUNTER, 2); }, [&] { EXPECT_EQ(w(guest::PRECIP_SLOW_COUNTER), 1u); EXPECT_EQ(w(guest::PRECIP_FALL_COUNTER), 2u); }},
      {0x26f0c0, {CAMERA}, [&] { put_u8(guest::PRECIP_ENABLED, 1); put_u8(guest::PRECIP_UP_SET, 0); f(0, 0.0f); }, [&] { EXPECT_EQ(get_u8(guest::PRECIP_UP_SET), 1); }},
      // precipitation drawing
      {0x26fe60, {CAMERA}, [&] { put_u8(guest::PRECIP_HIT_ROTATION_READY, 0); }, [&] { EXPECT_EQ(get_u8(guest::PRECIP_HIT_ROTATION_READY), 1); }},
      {0x26f870, {CAMERA}, [&] { put_u32(guest::PRECIP_FALL_POOL + 4, 1); put_u32(guest::PRECIP_FALL_POOL + 28, w(guest::PRECIP_FALL_POOL + 24) + 48); mark(); }, [&] { EXPECT_TRUE(sent(0x6c074000)); }},
      {0x2705d0, {CAMERA}, mark, [&] { EXPECT_TRUE(sent(0x6c074000)); }},
      {0x26f760, {CAMERA}, mark, [&] { EXPECT_TRUE(emitted()); }},
      {0x270490, {CAMERA}, [&] { put_u32(guest::PRECIP_TEXTURE, SURFACE); mark(); }, [&] { EXPECT_TRUE(emitted()); }},
      {0x26f6d0, {CAMERA}, [&] { put_u8(guest::PRECIP_ENABLED, 1); put_u32(guest::PRECIP_MODE, 0); mark(); }, [&] { EXPECT_TRUE(emitted()); }},
      // colour filter and capture cross-fade
      {0x271250, {}, [&] { put_u8(guest::FXR_FILTER_ENABLE, 1); mark(); }, [&] { EXPECT_TRUE(emitted()); }},
      {0x272320, {0x600000}, [] {}, [&] { EXPECT_EQ(w(guest::FXR_FADE_BUFFER), 0x600000u); }},
      {0x2723a0, {}, [&] { f(0, 2.0f); }, [&] { EXPECT_EQ(w(guest::FXR_FADE_MODE), 1u); }},
      {0x2723c0, {}, [&] { f(0, 0.5f); }, [&] { EXPECT_EQ(w(guest::FXR_FADE_MODE), 2u); }},
      {0x271d80, {}, mark, [&] { EXPECT_TRUE(emitted()); }},
      {0x272330, {}, [&] { put_u32(guest::FXR_FADE_MODE, 3); mark(); }, [&] { EXPECT_TRUE(emitted()); }},
      {0x272310, {}, [] {}, [&] { EXPECT_EQ(w(guest::FXR_FADE_BUFFER), 0u); }},
      {0x271c90, {}, mark, [&] { EXPECT_TRUE(tags_since(pos).empty()); }},  // no buffer: no capture
      // fade toggle, hooks, glow transition
      {0x2742b0, {}, [&] { put_u32(0x3999bc, 448); }, [&] { EXPECT_EQ(w(0x5c6594), 224u); }},
      {0x274380, {}, [] {}, [&] { EXPECT_EQ(w(0x5c65a0), 1u); }},
      {0x2744f0, {}, [&] { put_u32(guest::XNODE_POOL_COUNT, 3); }, [&] { EXPECT_EQ(get_u8(0x399880), 1); EXPECT_EQ(w(guest::XNODE_POOL_COUNT), 0u); }},
      {0x274460, {}, [&] { put_u8(0x399880, 0); }, [&] { EXPECT_EQ(get_u8(0x399880), 1); }},
      {0x274410, {}, [] {}, [&] { EXPECT_EQ(w(0x39922c), 64u); }},
      {0x2744a0, {}, [&] { put_u32(guest::FX_COLLIDERS + guest::COL_KIND, 0); }, [&] { EXPECT_EQ(w(guest::FX_COLLIDERS + guest::COL_KIND), u32(guest::COL_FREE)); }},
      {0x2743c0, {}, [&] { put_u8(guest::FOG_ENABLE, 1); }, [&] { EXPECT_EQ(get_u8(guest::FOG_ENABLE), 0); }},
      {0x270fc0, {1, 2, 3, 1}, [&] { f(0, 0.7f); f(1, 0.8f); f(2, 0.0f); }, [&] { EXPECT_EQ(get_f32(0x39a034), 0.7f); }},
      {0x270cb0, {0x5bf100}, [&] { put_f32(0x5bf100 + 40, 0.25f); f(0, 1.0f); }, [&] { EXPECT_EQ(get_f32(0x39a034), 0.25f); }},
      // model light parameters
      {0x274560, {0x101}, [] {}, [&] { EXPECT_EQ(get_u8(guest::MLIGHT_ENABLE), 1); }},
      {0x274570, {2}, [] {}, [&] { EXPECT_EQ(get_u8(guest::MLIGHT_MODULATE), 2); }},
      {0x274580, {}, [&] { f(0, 180.0f); }, [&] { EXPECT_EQ(get_f32(guest::MLIGHT_ANGLE_A), 180.0f); }},
      {0x274590, {}, [&] { f(0, 90.0f); }, [&] { EXPECT_EQ(get_f32(guest::MLIGHT_ANGLE_B), 90.0f); }},
      {0x2745a0, {255, 0, 0}, [] {}, [&] { EXPECT_EQ(w(guest::MLIGHT_RGB), 255u); }},
      {0x2745b0, {}, [] {}, [&] { EXPECT_EQ(reg_u32(ctx, R_V0), 1u); }},
      {0x2745c0, {}, [] {}, [&] { EXPECT_EQ(reg_u32(ctx, R_V0), 2u); }},
      {0x2745d0, {}, [] {}, [&] { EXPECT_EQ(ctx.fpr[0].f, 3.1415927f); }},
      {0x274600, {}, [] {}, [&] { EXPECT_EQ(ctx.fpr[0].f, 1.5707964f); }},
      {0x274630, {0x5bf200}, [] {}, [&] { EXPECT_EQ(get_vec4(0x5bf200), (Vec4{1.0f, 0.0f, 0.0f, 0.0f})); }},
      // cell table resource
      {0x272d80, {0x5bf300, 0x5bf400}, [] {}, [&] { EXPECT_EQ(w(0x5bf300), guest::CELLTAB_OPS); }},
      {0x272e10, {0x5bf400}, [&] { put_string(guest::CELLTAB_TAG, "CELL"); put_string(0x5bf400, "CELL"); put_u32(0x5bf404, 1); }, [&] { EXPECT_EQ(reg_u32(ctx, R_V0), 1u); }},
      {0x272e90, {0x5bf300}, [] {}, [&] { EXPECT_EQ(w(0x5bf300 + 24), 0x5bf410u); }},
      {0x272dc0, {0x5bf300}, [&] { put_words(0x5bf408, {1, 1, 0, 8}); }, [&] { EXPECT_EQ(w(0x5bf414), 0x5bf408u); }},
      // grouped-table resources (a table at 0x5bf800: one group at +0x20 with one set at +0x40)
      {0x2738c0, {0x5bf780, 0x5bf800}, [&] { put_words(0x5bf800, {0, 0, 4, 0, 1, 0x20}); put_words(0x5bf820, {0, 1, 0x40}); put_words(0x5bf840, {7, 0}); },
       [&] { EXPECT_EQ(w(0x5bf780 + 20), 0x5bf800u); }},
      {0x2738b0, {0x5bf780}, [] {}, [&] { EXPECT_EQ(reg_u32(ctx, R_V0), 0x5bf800u); }},
      {0x273880, {0x5bf780}, [] {}, [&] { EXPECT_EQ(w(0x5bf814), 0x5bf820u); }},
      {0x273790, {0x5bf820, 7}, [] {}, [&] { EXPECT_EQ(reg_u32(ctx, R_V0), 0x5bf840u); }},
      {0x273680, {0x5bf840, 0x1000}, [&] { put_words(0x5bf844, {1, 0x5be860}); put_words(0x5bf860, {0, 4}); }, [&] { EXPECT_EQ(w(0x5bf864), 0x1004u); }},
      {0x273700, {0x5bf820, 0x10}, [&] { put_u32(0x5bf844, 0); }, [&] { EXPECT_EQ(w(0x5bf828), 0x5bf850u); }},
      {0x2737f0, {0x5bf800, 0x5bf800}, [&] { put_u32(0x5bf808, 3); }, [&] { EXPECT_EQ(reg_u32(ctx, R_V0), 0u); }},
      {0x2738f0, {0x5bf780, 0}, [] {}, [&] { EXPECT_EQ(reg_u32(ctx, R_V0), 1u); }},
      // world data page map and draw entries
      {0x272f10, {}, [&] { put_u32(guest::PAGEMAP, 5); }, [&] { EXPECT_EQ(w(guest::PAGEMAP), 0u); }},
      {0x272f90, {0x1000, 0x2000, 1, 0x1000, 0x8000}, [&] { put_u32(0x399a60, 0x900000); put_u32(0x399a64, 0x100000); }, [&] { EXPECT_EQ(w(guest::PAGEMAP + guest::PM_PAGE_COUNT), 8u); }},
      {0x273320, {}, [] {}, [&] { EXPECT_EQ(reg_u32(ctx, R_V0), 0x3000u); }},
      {0x273330, {}, [] {}, [&] { EXPECT_EQ(reg_u32(ctx, R_V0), 1u); }},
      {0x273350, {0x4000, 0x1000}, [] {}, [&] { EXPECT_NE(w(w(guest::PAGEMAP + guest::PM_PAGE_TABLE) + 16), 0u); }},
      {0x273340, {}, [] {}, [&] { EXPECT_EQ(reg_u32(ctx, R_V0), 1u); }},
      {0x2734b0, {0x4000}, [] {}, [&] { EXPECT_EQ(w(guest::PAGEMAP + guest::PM_USED), 0u); }},
      {0x273600, {0x1004}, [] {}, [&] { EXPECT_EQ(reg_u32(ctx, R_V0), w(guest::PAGEMAP + guest::PM_BLOCK) + 0x1004); }},
      {0x273640, {0x5bf500}, [&] { put_u32(0x5bf500, 8); }, [&] { EXPECT_EQ(w(0x5bf500), w(guest::PAGEMAP + guest::PM_BLOCK) + 8); }},
      {0x2711d0, {0x5bf600}, [&] { put_u32(0x5bf600 + 68, 0x00030000); }, [&] { EXPECT_EQ(reg_u32(ctx, R_V0), 3u); }},
      {0x271170, {0x5bf600}, [&] { put_u32(0x5bf600 + 64, 0x100); }, [&] { EXPECT_EQ(w(0x5bf600 + 76), 1u); }},
      {0x2711e0, {0x5bf600, 1, 2, 3},  // the resource's one set of one batch of type index 0
       [&] { registry({0x1000}); const u32 r = w(0x5bf600 + 64); put_words(r, {1, 0, 0, 0, 0x5bf700}); put_u32(0x5bf700, 0x5bf710); put_words(0x5bf710, {0, 0, 1, 0x5bf740}); put_u16(0x5bf740 + guest::DB_TYPE, 0); },
       [&] { EXPECT_EQ(w(guest::DTYPE_NODES + guest::DN_OWNER), 0x5bf600u); EXPECT_EQ(w(guest::DTYPE_NODES + guest::DN_BATCH), 0x5bf740u); }},
  };
  // The sound frame-end hook runs the sound system and the IOP command batch, which want the
  // IOP command module set up; only its registration is checked here.
  EXPECT_TRUE(guest_function_exists(0x2744c0));
  // Rows run in table order, and nothing is reset between them. Taking them by reference avoids
  // copying their argument vectors and functions.
  for (auto& e : entries) {
    // All rows share this loop, so the trace adds the guest address in hex to a failure message
    // and shows which entry was running.
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    // A missing entry ends the whole test here, because the call below could not be made and later
    // rows may build on its effect.
    ASSERT_TRUE(guest_function_exists(e.address));
    // The order of this list is the argument order: the first four values go to A0 to A3, the next
    // four to T0 to T3.
    const u32 regs[] = {R_A0, R_A1, R_A2, R_A3, R_T0, R_T1, R_T2, R_T3};
    for (size_t i = 0; i < e.args.size(); ++i) reg_set_u32(ctx, regs[i], e.args[i]);
    // This runs after the arguments are loaded so that it can replace them. In the row of 0x26d890
    // the second argument is a placeholder 0, which the before step overwrites in A1 with the
    // address of set 4.
    e.before();
    // The call goes by guest address, not by the C++ function's name. Since the checks look for an
    // effect particular to the entry, an address bound to the wrong function tends to show up as
    // well as a missing one.
    ps2_call(ctx, e.address);
    // No guest call may come between the entry and its check, because many checks read the result
    // straight from V0 or FPR 0, which another call could overwrite.
    e.check();
  }
}

}  // namespace effect_registration_test
}  // namespace effect_test
