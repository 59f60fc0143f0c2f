// Lists 2 and 4: world objects through the ObjectManager and scene lights, their records and
// per-frame updates, and the scene-arena accounting of their allocations.
#include <cmath>

#include "guest/math/math.h"
#include "tests/guest/sequencer/seq_fixture.h"

namespace seq_test {
namespace list2_list4_test {

using namespace guest;

constexpr u32 L2_CREATE = 0x1deb40, L2_SHOW = 0x1deca0, L2_POS = 0x1deda0, L2_ROT = 0x1deeb0;
constexpr u32 L2_UPDATE = 0x1db140;
constexpr u32 L4_CREATE = 0x1df9d0, L4_SWITCH = 0x1dfaf0, L4_POS = 0x1dfbc0, L4_COLOR = 0x1dfcd0;
constexpr u32 L4_RANGE = 0x1dfd20, L4_LOOKUP = 0x1dfd60, L4_UPDATE = 0x1db840;
constexpr u32 MGR_CREATE = 132, MGR_REMOVE = 140, MGR_MOVE = 148;
constexpr u32 HEAP_ALLOC = 0x1c3a50;

class Lists : public SeqTest {
 protected:
  void SetUp() override {
    SeqTest::SetUp();
    start_module();
    s = slot(0);
    calls.clear();
  }
  // Runs a loader on the record at `r`, as the record dispatch does.
  void load(u32 entry, u32 r) {
    put_u32(s + SEQSLOT_RECORD, r);
    call<void>(entry, s, r, u32(mem_load16(r + 2)));
  }
  u32 s = 0;
};

TEST_F(Lists, List2CreateChargesTheArenaAndCopiesThePlacement) {
  put_u32(s + SEQSLOT_PLACE_MODE, 2);
  put_mat4(s + SEQSLOT_PLACE_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 0, 0, 1}}});
  put_u32(s + SEQSLOT_PLACE_ITEM, 4);
  const u32 base = get_u32(SEQ_MEM_BASE);
  put_record(SCENES, 600, {0x77, 5, 0x3f800000, 0x40000000, 0x40400000, 0, 0, 0, 0x3f800000});
  load(L2_CREATE, SCENES);
  const u32 m = get_u32(s + SEQSLOT_HEAD_L2);
  EXPECT_EQ(m, base);
  EXPECT_EQ(get_u32(s + SEQSLOT_COUNT_L2), 1u);
  EXPECT_EQ(get_u32(s + SEQSLOT_ARENA_BYTES), 192u);
  EXPECT_EQ(get_u32(SEQ_ARENA_MARK), 192u);
  EXPECT_EQ(get_u32(m + SEQL2_ID), 5u);
  EXPECT_EQ(get_u32(m + SEQL2_OBJECT_WORD), 0x77u);
  EXPECT_EQ(get_vec4(m + SEQL2_POS_VALUE)[1], 2.0f);
  EXPECT_EQ(get_vec4(m + SEQL2_ROT_VALUE), (Vec4{0, 0, 0, 1}));
  EXPECT_EQ(get_u32(m + SEQL2_HANDLE), 0u);
  EXPECT_EQ(get_u32(m + SEQL2_PLACE_MODE), 2u);
  EXPECT_EQ(get_mat4(m + SEQL2_PLACE_MATRIX)[3][0], 5.0f);
  EXPECT_EQ(get_u32(m + SEQL2_PLACE_ITEM), 4u);
  // a second member goes in front
  put_record(SCENES + 64, 600, {0x78, 6, 0, 0, 0, 0, 0, 0, 0x3f800000});
  load(L2_CREATE, SCENES + 64);
  EXPECT_EQ(get_u32(s + SEQSLOT_HEAD_L2), base + 192);
  EXPECT_EQ(get_u32(base + 192 + SEQL2_NEXT), m);
  EXPECT_EQ(get_u32(s + SEQSLOT_ARENA_BYTES), 384u);
}

TEST_F(Lists, List2ShowCreatesOnceAndHideRemoves) {
  const u32 h = f32_bits(std::sqrt(0.5f));  // a quarter turn about z
  put_record(SCENES, 600, {0x77, 5, 0x3f800000, 0x40000000, 0x40400000, 0, 0, h, h});
  load(L2_CREATE, SCENES);
  const u32 m = get_u32(s + SEQSLOT_HEAD_L2);
  put_u32(m + SEQL2_ITEM, 3);
  manager_results[MGR_CREATE] = [](GuestContext&) { return 0x4321u; };
  Vec4 position{}, angles{};
  record(MGR_FN + MGR_CREATE, [&](GuestContext& c) {
    position = get_vec4(reg_u32(c, R_A2));
    angles = get_vec4(reg_u32(c, R_A3));
    reg_set_u32(c, R_V0, 0x4321);
  });
  put_record(SCENES + 64, 601, {5, 1});
  load(L2_SHOW, SCENES + 64);
  load(L2_SHOW, SCENES + 64);  // already shown: no second object
  ASSERT_EQ(manager_calls(MGR_CREATE).size(), 1u);
  const Call k = manager_calls(MGR_CREATE)[0];
  EXPECT_EQ(k.a[0], MANAGER);
  EXPECT_EQ(k.a[1], 0x77u);
  EXPECT_EQ(k.a[4], 3u);
  EXPECT_EQ(position, (Vec4{1, 2, 3, 0}));
  // the rotation value lies off a quadword boundary in the member; the angles are its own
  put_words(SCRATCH + 0x500, {0, 0, h, h});
  quat_to_euler(ctx, SCRATCH + 0x500, SCRATCH + 0x510);
  const Vec4 want = get_vec4(SCRATCH + 0x510);
  EXPECT_NE(want[2], 0.0f);
  EXPECT_EQ((Vec4{angles[0], angles[1], angles[2]}), (Vec4{want[0], want[1], want[2]}));
  EXPECT_EQ(get_u32(m + SEQL2_HANDLE), 0x4321u);
  put_record(SCENES + 64, 601, {5, 0});
  load(L2_SHOW, SCENES + 64);
  load(L2_SHOW, SCENES + 64);  // nothing shown: no call
  ASSERT_EQ(manager_calls(MGR_REMOVE).size(), 1u);
  EXPECT_EQ(manager_calls(MGR_REMOVE)[0].a[1], 0x4321u);
  EXPECT_EQ(manager_calls(MGR_REMOVE)[0].a[2], 1u);
  EXPECT_EQ(get_u32(m + SEQL2_HANDLE), 0u);
  // an id no member has does nothing
  put_record(SCENES + 64, 601, {99, 1});
  load(L2_SHOW, SCENES + 64);
  EXPECT_EQ(manager_calls(MGR_CREATE).size(), 1u);
}

TEST_F(Lists, PositionKeysPickTheWorldItemAndReserveTheCurveInTheArena) {
  put_record(SCENES, 600, {0x77, 5, 0, 0, 0, 0, 0, 0, 0x3f800000});
  load(L2_CREATE, SCENES);
  put_record(SCENES + 64, 602, {4});
  load(L4_CREATE, SCENES + 64);
  const u32 m2 = get_u32(s + SEQSLOT_HEAD_L2), m4 = get_u32(s + SEQSLOT_HEAD_L4);
  world_items["hall"] = 12;
  // the curve buffer comes from the scene arena
  const u32 before = get_u32(s + SEQSLOT_ARENA_BYTES);
  auto pos_record = [&](u32 at, u32 id, const char* name, u32 kind) {
    put_record(at, 603, {id, 0, 0, 0, 0, kind, 2});
    put_string(at + 8, name);
  };
  pos_record(SCENES + 128, 5, "hall", 6);
  load(L2_POS, SCENES + 128);
  EXPECT_EQ(get_u32(m2 + SEQL2_ITEM), 12u);
  EXPECT_EQ(get_u32(s + SEQSLOT_ARENA_BYTES), before + 656);
  EXPECT_EQ(get_u16(m2 + SEQL2_POS + SEQTRK_KIND), 6u);
  EXPECT_EQ(get_u16(m2 + SEQL2_POS + SEQTRK_REMAINING), 1u);  // the count at +28
  EXPECT_EQ(get_u32(m2 + SEQL2_POS + SEQTRK_NEXT), SCENES + 128 + 32);
  EXPECT_NE(get_u32(m2 + SEQL2_POS + SEQTRK_SPLINE), 0u);
  // a name no item has gives item 0; a placed scene takes its own item whatever the name
  pos_record(SCENES + 128, 4, "nowhere", 1);
  load(L4_POS, SCENES + 128);
  EXPECT_EQ(get_u32(m4 + SEQL4_ITEM), 0u);
  EXPECT_EQ(get_u32(m4 + SEQL4_POS + SEQTRK_NEXT), SCENES + 128 + 32);
  put_u32(s + SEQSLOT_PLACE_MODE, 1);
  put_u32(s + SEQSLOT_PLACE_ITEM, 33);
  pos_record(SCENES + 128, 4, "hall", 1);
  load(L4_POS, SCENES + 128);
  EXPECT_EQ(get_u32(m4 + SEQL4_ITEM), 33u);
  // rotation keys of list 2
  put_record(SCENES + 192, 604, {5, 3, 2});
  load(L2_ROT, SCENES + 192);
  EXPECT_EQ(get_u16(m2 + SEQL2_ROT + SEQTRK_KIND), 3u);
  EXPECT_EQ(get_u16(m2 + SEQL2_ROT + SEQTRK_REMAINING), 1u);
  EXPECT_EQ(get_u32(m2 + SEQL2_ROT + SEQTRK_NEXT), SCENES + 192 + 16);
}

TEST_F(Lists, List2UpdateMovesThePlacedObjectUntilTheManagerRefuses) {
  put_u32(s + SEQSLOT_PLACE_MODE, 2);
  put_mat4(s + SEQSLOT_PLACE_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 9, 1}}});
  put_record(SCENES, 600, {0x77, 5, 0x3f800000, 0x40000000, 0x40400000, 0, 0, 0, 0x3f800000});
  load(L2_CREATE, SCENES);
  const u32 m = get_u32(s + SEQSLOT_HEAD_L2);
  one_key(m + SEQL2_ROT, SCRATCH + 0x100, SEQKEY_ROT_BYTES, {0, 0, 1, 0});
  call<void>(L2_UPDATE, m, 5.0f);  // no object: the tracks step, nothing moves
  EXPECT_EQ(get_vec4(m + SEQL2_ROT_VALUE), (Vec4{0, 0, 1, 0}));
  EXPECT_EQ(manager_calls(MGR_MOVE).size(), 0u);
  put_u32(m + SEQL2_HANDLE, 0x55);
  put_u32(m + SEQL2_ITEM, 2);
  u32 refuse = 1;
  Vec4 p{};
  record(MGR_FN + MGR_MOVE, [&](GuestContext& c) {
    p = get_vec4(reg_u32(c, R_A2));
    reg_set_u32(c, R_V0, refuse ? 1 : 0);
  });
  call<void>(L2_UPDATE, m, 5.0f);
  ASSERT_EQ(manager_calls(MGR_MOVE).size(), 1u);
  EXPECT_EQ(manager_calls(MGR_MOVE)[0].a[1], 0x55u);
  EXPECT_EQ(manager_calls(MGR_MOVE)[0].a[4], 2u);
  EXPECT_EQ((Vec4{p[0], p[1], p[2]}), (Vec4{1, 2, 12}));
  EXPECT_EQ(get_u32(m + SEQL2_HANDLE), 0x55u);
  refuse = 0;
  call<void>(L2_UPDATE, m, 5.0f);
  EXPECT_EQ(get_u32(m + SEQL2_HANDLE), 0u);
  call<void>(L2_UPDATE, m, 5.0f);
  EXPECT_EQ(manager_calls(MGR_MOVE).size(), 2u);
}

TEST_F(Lists, List4LightsSwitchAndFollowTheirTracks) {
  put_record(SCENES, 602, {4});
  load(L4_CREATE, SCENES);
  const u32 m = get_u32(s + SEQSLOT_HEAD_L4);
  EXPECT_EQ(get_u32(s + SEQSLOT_ARENA_BYTES), 240u);
  EXPECT_EQ(get_u32(m + SEQL4_LIGHT), 0xffffffffu);
  EXPECT_EQ(get_vec4(m + SEQL4_COLOR_VALUE), (Vec4{1, 1, 1, 0}));
  EXPECT_EQ(get_f32(m + SEQL4_RANGE_VALUE), 10.0f);
  put_record(SCENES + 0x200, 607, {99});
  put_u32(s + SEQSLOT_RECORD, SCENES + 0x200);
  EXPECT_EQ(call<u32>(L4_LOOKUP, s), 0u);
  put_u32(s + SEQSLOT_RECORD, SCENES);
  EXPECT_EQ(call<u32>(L4_LOOKUP, s), m);

  calls.clear();
  call<void>(L4_UPDATE, m, 2.0f);  // no light: the tracks step, no light is touched
  EXPECT_TRUE(calls.empty());

  put_vec4(m + SEQL4_POS_VALUE, {1, 2, 3, 8});
  put_record(SCENES + 64, 605, {4, 1});
  load(L4_SWITCH, SCENES + 64);
  load(L4_SWITCH, SCENES + 64);  // already lit
  EXPECT_EQ(get_u32(LIGHT_ACTIVE_COUNT), 1u);
  EXPECT_EQ(get_u32(m + SEQL4_LIGHT), 0u);  // the light table's first light
  // The light takes the member's position (w 0: not placed), a steady light of its colour and
  // range.
  EXPECT_EQ(get_vec4(light(0) + LE_POSITION), (Vec4{1, 2, 3, 0}));
  EXPECT_EQ(get_u32(light(0) + LE_KIND), 0u);
  EXPECT_EQ(get_u32(light(0) + LE_STATE), LIGHT_STEADY);
  EXPECT_EQ(get_vec4(light(0) + LE_COLOUR), (Vec4{1, 1, 1, 10}));  // colour, then range
  EXPECT_EQ(get_f32(light(0) + LE_COLOUR_MAX), 255.0f);

  put_u32(m + SEQL4_PLACE_MODE, 2);
  put_mat4(m + SEQL4_PLACE_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 10, 0, 1}}});
  put_vec4(m + SEQL4_COLOR_VALUE, {2, 0.5f, -1, 0});
  put_f32(m + SEQL4_RANGE_VALUE, -3.0f);
  call<void>(L4_UPDATE, m, 2.0f);
  const Vec4 at = get_vec4(light(0) + LE_POSITION);
  EXPECT_EQ((Vec4{at[0], at[1], at[2]}), (Vec4{1, 12, 3}));
  // The light table keeps colours within 0..1 and ranges from 0.
  EXPECT_EQ(get_vec4(light(0) + LE_COLOUR), (Vec4{1, 0.5f, 0, get_f32(light(0) + LE_COLOUR + 12)}));
  EXPECT_EQ(get_f32(light(0) + LE_RADIUS), 0.0f);

  put_record(SCENES + 64, 605, {4, 0});
  load(L4_SWITCH, SCENES + 64);
  load(L4_SWITCH, SCENES + 64);  // no light: nothing to free
  EXPECT_EQ(get_u32(LIGHT_ACTIVE_HEAD), 0u);  // given back
  EXPECT_EQ(get_u32(LIGHT_FREE_HEAD), light(0));
  EXPECT_EQ(get_u32(m + SEQL4_LIGHT), 0xffffffffu);
  // a full light table leaves the member without a light; a later switch tries again
  lights_full();
  put_record(SCENES + 64, 605, {4, 1});
  load(L4_SWITCH, SCENES + 64);
  EXPECT_EQ(get_u32(m + SEQL4_LIGHT), 0xffffffffu);
  light_init(ctx);
  load(L4_SWITCH, SCENES + 64);
  EXPECT_EQ(get_u32(m + SEQL4_LIGHT), 0u);
}

TEST_F(Lists, List4ColourAndRangeKeys) {
  put_record(SCENES, 602, {4});
  load(L4_CREATE, SCENES);
  const u32 m = get_u32(s + SEQSLOT_HEAD_L4);
  put_record(SCENES + 64, 606, {4, 5, 2});
  load(L4_COLOR, SCENES + 64);
  EXPECT_EQ(get_u16(m + SEQL4_COLOR + SEQTRK_KIND), 5u);  // keys of no length: auto holds
  EXPECT_EQ(get_u16(m + SEQL4_COLOR + SEQTRK_REMAINING), 1u);
  EXPECT_EQ(get_u32(m + SEQL4_COLOR + SEQTRK_NEXT), SCENES + 64 + 16);
  load(L4_RANGE, SCENES + 64);
  EXPECT_EQ(get_u16(m + SEQL4_RANGE + SEQTRK_REMAINING), 1u);
  EXPECT_EQ(get_u32(m + SEQL4_RANGE + SEQTRK_NEXT), SCENES + 64 + 16);
}

TEST_F(Lists, AFullArenaCreatesNoMember) {
  put_u32(SEQ_ARENA_FREE, 100);
  put_record(SCENES, 600, {0x77, 5, 0, 0, 0, 0, 0, 0, 0});
  load(L2_CREATE, SCENES);
  put_record(SCENES + 64, 602, {4});
  load(L4_CREATE, SCENES + 64);
  EXPECT_EQ(get_u32(s + SEQSLOT_HEAD_L2), 0u);
  EXPECT_EQ(get_u32(s + SEQSLOT_HEAD_L4), 0u);
  EXPECT_EQ(get_u32(s + SEQSLOT_COUNT_L2), 0u);
  EXPECT_EQ(get_u32(s + SEQSLOT_COUNT_L4), 0u);
  EXPECT_EQ(get_u32(0x399a78), 0u);  // the arena is deselected again
}

}  // namespace list2_list4_test
}  // namespace seq_test
