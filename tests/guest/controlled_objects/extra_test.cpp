// The extra candidate list's add and release, the sector test without a body, the proximity
// events near a tagged pool object and the two small setters.
#include <vector>

#include "guest/script_types_1/script_types_1.h"
#include "tests/guest/controlled_objects/co_fixture.h"

namespace co_test {
namespace {

using CoExtraTest = CoTest;

// Only yes is primed to answer the notice with 1, so the receiver's answer decides whether it
// enters the list. Three adds therefore give two messages and one entry: yes enters, no is asked
// and left out, and the repeated yes is found before a message goes out.
TEST_F(CoExtraTest, AddEntersOnlyCandidatesThatAcceptTheNotice) {
  const u32 o = make(0), yes = make(1, LO_CLASS), no = make(2, LO_CLASS);
  answer(yes, OP_MESSAGE, 1);
  cobj_extra_add(ctx, o, yes);
  cobj_extra_add(ctx, o, no);
  cobj_extra_add(ctx, o, yes);  // already there: no notice
  EXPECT_EQ(get_u32(o + CO_EXTRA_COUNT), 1u);
  EXPECT_EQ(get_u32(o + CO_EXTRA_TARGETS), yes);
  const auto notes = ops_of(OP_MESSAGE);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].object, yes);
  EXPECT_EQ(notes[0].msg_code, 1u);
  EXPECT_EQ(notes[0].msg_sender, o);
  EXPECT_EQ(notes[1].object, no);
  // A full list sends nothing.
  ops.clear();
  // Only the count is raised to 32; the slots stay as they were. The add has to judge fullness by
  // the count, and do so before it sends the notice.
  put_u32(o + CO_EXTRA_COUNT, 32);
  cobj_extra_add(ctx, o, no);
  EXPECT_TRUE(ops.empty());
}

TEST_F(CoExtraTest, ReleaseTellsEveryMemberButTheLinkedTarget) {
  const u32 o = make(0), a = make(1, LO_CLASS), b = make(2, LO_CLASS), t = make(3, LO_CLASS);
  const u32 l = link(o, t);
  put_u32(o + CO_EXTRA_COUNT, 3);
  // t sits in the middle of the list and is the link's target as well. The list pass must skip it,
  // or t would get code 2 twice, once from the list and once from the link.
  put_words(o + CO_EXTRA_TARGETS, {a, t, b});
  cobj_extra_release_all(ctx, o);
  std::vector<std::pair<u32, u32>> told;  // {receiver, code}
  for (const Op& op : ops_of(OP_MESSAGE)) told.push_back({op.object, op.msg_code});
  // a and b are let go by the list; the link lets t go and tells the owner (code 4).
  EXPECT_EQ(told, (std::vector<std::pair<u32, u32>>{{a, 2}, {b, 2}, {t, 2}, {o, 4}}));
  EXPECT_EQ(get_u32(o + CO_EXTRA_COUNT), 0u);
  // Slot 1 held t, the member the list pass sent nothing to; its slot is zeroed like the others.
  EXPECT_EQ(get_u32(o + CO_EXTRA_TARGETS + 4), 0u);
  EXPECT_EQ(get_u32(l + OKQ_TARGET), 0u);
  // An empty list still drops the link.
  put_u32(l + OKQ_TARGET, a);
  cobj_extra_release_all(ctx, o);
  EXPECT_EQ(get_u32(l + OKQ_TARGET), 0u);
}

TEST_F(CoExtraTest, GatherOnAFullListDoesNothingAndSectorTestNeedsABody) {
  const u32 o = make(0), other = make(1, LO_CLASS);
  const u32 l = link(o);
  put_u8(l + OKQ_SIGHT, 0);
  put_u32(o + CO_EXTRA_COUNT, 32);
  cobj_extra_gather(ctx, o, 1, 10.0f, 45.0f);
  EXPECT_EQ(get_u8(l + OKQ_SIGHT), 0u);
  EXPECT_TRUE(ops.empty());
  // Without a body the sector test answers 0, while cand_list_candidate_ok accepts a candidate
  // when there is no collision body. A caller cannot swap one for the other.
  EXPECT_EQ(cobj_sector_test(ctx, o, other, 10.0f, 45.0f), 0u);
}

TEST_F(CoExtraTest, ProximityEventsNearATaggedPoolObject) {
  const u32 o = make(0, LO_CLASS), pooled = make(1, LO_CLASS);
  constexpr u32 NODE = 0x5c8000, POOL_DEF = 0x5c8100;
  put_u32(o + COB_DEFINITION, DEFS);
  // Event 190 belongs to radius A (4) and 191 to radius B (3), both compared strictly: at x = 3
  // the object is inside 4 but not inside 3, so only 190 is posted, and at x = 4 neither is.
  put_f32(DEFS + COB_DEF_SEARCH_RADIUS, 5.0f);
  put_f32(DEFS + COB_DEF_NEAR_RADIUS_A, 4.0f);
  put_f32(DEFS + COB_DEF_NEAR_RADIUS_B, 3.0f);
  put_u32(TPOOL_ACTIVE + PLIST_HEAD, NODE);
  put_u32(NODE + TPOOL_NODE_OBJECT, pooled);
  put_u32(pooled + TPO_DEF, POOL_DEF);
  put_u32(POOL_DEF + TPD_HEAL, 1);
  struct Case {
    const char* name;
    f32 x;
    bool suspended, player;
    std::vector<u32> events;
  };
  const Case cases[] = {
      {"both radii", 2.0f, false, false, {190, 191}},
      {"at the second radius", 3.0f, false, false, {190}},
      {"at the first radius", 4.0f, false, false, {}},
      {"a player", 2.0f, false, true, {}},
      {"suspended", 2.0f, true, false, {}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    put_vec4(pooled + COB_POSITION, {t.x, 0, 0, 1});
    put_u8(o + COB_FLAGS488, t.suspended ? COB_SUSPENDED : 0);
    // The player registered by one case must be gone before the next. Otherwise the suspended case
    // would stay silent because of the player slot, whatever the flag did.
    put_bytes(REGISTRY_SLOTS, std::vector<u8>(32, 0));
    if (t.player) register_player(0, o, 0);
    ops.clear();
    cobj_proximity_events(ctx, o, 0.1f);
    std::vector<u32> events;
    for (const Op& op : ops_of(OP_EVENT)) events.push_back(op.a1);
    EXPECT_EQ(events, t.events);
  }
}

TEST_F(CoExtraTest, SmallSetters) {
  const u32 o = make(0);
  // The fourth component differs between row (9) and source (7), so a copy of all four would show
  // up as 7 in the result.
  put_vec4(o + COB_MATRIX_ROW1, {1, 2, 3, 9});
  put_vec4(OUT, {4, 5, 6, 7});
  obj_set_row1_xyz(ctx, o, OUT);
  const auto row = get_vec4(o + COB_MATRIX_ROW1);
  EXPECT_EQ((std::vector<f32>(row.begin(), row.end())), (std::vector<f32>{4, 5, 6, 9}));
  put_f32(o + CO_GAUGE_REFILL_ELAPSED_MS, 250.0f);
  cobj_gauge_refill_restart(ctx, o);
  EXPECT_EQ(get_u32(o + CO_GAUGE_REFILL_ELAPSED_MS), 0u);
}

}  // namespace
}  // namespace co_test
