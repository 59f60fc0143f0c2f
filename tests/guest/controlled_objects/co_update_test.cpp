// The controlled object's per-frame update and its overrides of the large object's operations,
// on the real large-object update, candidate lists, lock-on, registry and profile.
#include <string>

#include "guest/game_state/game_state.h"
#include "guest/large_object/lobj_hits.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/sequencer/sequencer.h"
#include "guest/state_handlers/state_handlers.h"
#include "tests/guest/controlled_objects/co_update_fixture.h"
#include "tests/support/pack_file_notes.h"

namespace co_update_test {
namespace {

// Side nodes are taken from SCRATCH upward, 0x10 bytes each, so this offset leaves room for 96 of
// them before they reach the output point.
constexpr u32 OUT_POINT = SCRATCH + 0x600;
// Candidates start at 0x760000 and take 0x2000 each, so the ninth would land on PIECES. Pieces
// take 0x400 each, so the ninth of them would land on PIECE_KEYS. Keep test indices below 8 in
// both cases.
constexpr u32 PIECES = 0x770000, PIECE_STRIDE = 0x400, PIECE_KEYS = 0x772000, PIECE_VALUES = 0x773000;

class CoUpdateFrame : public CoUpdateTest {
 protected:
  void SetUp() override {
    CoUpdateTest::SetUp();
    answers[{MODEL, LO_MODEL_SLOT_MODE}] = 3;  // standing still: no step sound, no ground effect
  }
  // Attachment i: a weapon piece whose keyed entry gives resource 0xa000 + (key - 2000) and
  // whose two effect ids are 7 and 9.
  u32 piece(u32 i) {
    // The key record is shared by all pieces and written again with the same contents on each
    // call. ST14_EFFECT_SHOWN is not reset here, so a piece planted again at the same index keeps
    // the effect of the frame before.
    const u32 p = PIECES + PIECE_STRIDE * i;
    put_u32(PIECE_KEYS + KRECORD_COUNT, 3);
    for (u32 k = 0; k < 3; ++k) {
      // Gives keys 2000, 2003 and 2004 for k = 0, 1 and 2, hence resources 0xa000, 0xa003 and
      // 0xa004. A test can thus tell from the resource alone which key the update looked up.
      const u32 key = 2000 + (k == 0 ? 0 : k + 2), value = PIECE_VALUES + 0x40 * k;
      put_words(PIECE_KEYS + KRECORD_ITEMS + KITEM_BYTES * k, {key, 0, 0, value});
      test::plant_holder(value, RES_CLASS_DRAW, 0xa000 + key - 2000);
    }
    put_u32(p + ST14_ENTRY, PIECE_KEYS);
    put_words(p + ST14_EFFECT_A, {7, 9});
    put_u32(OBJ + LO_ATTACHMENTS + 4 * i, p);
    return p;
  }
  // Puts the object in the registry's first slot under key 0. With active = 0 the slot still holds
  // the object, which the update then treats as no player.
  void active_player(u8 active = 1) {
    put_words(REGISTRY_SLOTS, {0, OBJ, 0});
    put_u8(REGISTRY_SLOTS + RSLOTREC_ACTIVE, active);
  }
  // dt is in seconds: 0.25 adds 250 to the gauge's millisecond counter.
  void update(f32 dt) { cobj_update(ctx, OBJ, dt); }
  // Returns the address of the ratio, not its value, so that a test can read it as a float or as
  // raw bits. The entries are indexed by player key, four bytes apart.
  u32 entry_ratio(u32 key) { return PROFILE_RECORD + PRF_ENTRIES + PEN_F40 + 4 * key; }
};

TEST_F(CoUpdateFrame, ASuspendedObjectGetsFacingAndAttachmentModeZeroOnly) {
  // The facing direction is the negated second row of this matrix, so (0.6, -0.8, 0) must come out
  // as (-0.6, 0.8, 0).
  put_mat4(OBJ + LO_MATRIX, {{{1, 0, 0, 0}, {0.6f, -0.8f, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  put_u8(OBJ + COB_FLAGS488, COB_SUSPENDED);
  const u32 p = piece(0);
  // This and the next three settings are ones a full frame would change: the shown effect, an
  // empty gauge with no refill time, which would jump to 10, and a health of 3 out of 4, which
  // would write 0.75 to the profile. Values still at zero afterwards show that the frame stopped
  // early.
  put_u32(p + ST14_EFFECT_SHOWN, 7);
  put_words(OBJ + COU_GAUGE, {0, 10});
  put_f32(OBJ + COU_GAUGE_REFILL_MS, 0.0f);
  put_words(OBJ + COU_HEALTH, {3, 4});
  update(0.25f);
  EXPECT_EQ(get_f32(OBJ + CO_FACING_DIR), -0.6f);
  EXPECT_EQ(get_f32(OBJ + CO_FACING_DIR + 4), 0.8f);
  EXPECT_EQ(get_u32(OBJ + CO_FACING_DIR + 8), 0u);  // +0: the product's sum, not a negation
  EXPECT_EQ(get_u32(p + ST14_MODEL), 0xa000u);
  EXPECT_EQ(get_u32(p + ST14_EFFECT_SHOWN), 0u);
  EXPECT_EQ(get_u32(OBJ + COU_GAUGE), 0u);
  EXPECT_EQ(get_u32(entry_ratio(0)), 0u);
  // Other condition codes may still be asked while suspended; only the lock-on codes are ruled
  // out.
  for (const auto& op : ops_of(OBJ, COU_SLOT_CONDITION)) {
    for (u32 code : {COU_COND_QUERY0, COU_COND_QUERY1, COU_COND_CYCLE0, COU_COND_CYCLE1, COU_COND_NEAREST0,
                     COU_COND_NEAREST1})
      EXPECT_NE(op.a[0], code);
  }
}

TEST_F(CoUpdateFrame, AttachmentModeFollowsTheSideTargetAndTheModeQuery) {
  // Two units straight ahead: with the identity matrix the facing direction is (0, -1, 0).
  const u32 t = cand(0, {0, -2, 0, 1});
  // The target gets a definition of its own, because a side written to CO_DEF would become the
  // object's side too.
  put_u32(t + COB_DEFINITION, CO_DEF + 0xc00);
  put_u32(CO_DEF + 0xc00 + state_handlers::LDEF_SIDE, 3);
  struct Case {
    u32 target, query;
    // The mode query outranks the side target: with a target and query 1 the resource is 0xa004,
    // the same as with no target, and not 0xa003.
    u32 resource, shown;
  } cases[] = {{0, 0, 0xa000, 7}, {t, 0, 0xa003, 9}, {t, 1, 0xa004, 9}, {0, 1, 0xa004, 9}};
  for (const Case& k : cases) {
    // Two attachments with untouched slots between them, so the update has to go on past index 0
    // and reach both.
    const u32 p = piece(0), q = piece(5);
    put_u32(CO_LINK + OKQ_TARGET, k.target);
    answers[{OBJ, COU_SLOT_ATTACH_MODE}] = k.query;
    update(0.0f);
    for (u32 x : {p, q}) {
      EXPECT_EQ(get_u32(x + ST14_MODEL), k.resource);
      EXPECT_EQ(get_u32(x + ST14_EFFECT_SHOWN), k.shown);
    }
  }
}

// Through a game-like class table, whose +516 holds a word of the class's own code that no
// registration knows, bound at start-up: without items each attachment takes mode 1 (2 with a
// side target); an item of effect B1 or B5 puts them in mode 3; a suspended player gives 0. The
// frame goes on past the query (the gauge fills) but for the suspended player.
TEST_F(CoUpdateFrame, AFlagItemPutsAPlayersAttachmentsInModeThree) {
  constexpr u32 CLASS_WORD = 0x17e800, ITEM12 = SCRATCH + 0x700;
  // The class table: the recorders in every slot, the game's word at +516.
  for (u32 s = 0; s < 4 * lobj_test::SLOTS; s += 4) put_u32(COB_VTABLE_ADDRESS + s, get_u32(LO_VTABLE_ADDRESS + s));
  // The loop above copies just the recorded slots and +516 lies beyond them, so this word is
  // written separately.
  put_u32(COB_VTABLE_ADDRESS + COU_SLOT_ATTACH_MODE, CLASS_WORD);
  // If the address were already known, the check after bind_tables would prove nothing about the
  // binding.
  ASSERT_FALSE(guest_function_exists(CLASS_WORD));
  testing::internal::CaptureStderr();
  bind_tables({{0x100000, 0x300000}});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("cobj_istat_get_flag_4444"), std::string::npos) << err;
  ASSERT_TRUE(guest_function_exists(CLASS_WORD));
  // From here the object's calls go through the class table, so the attachment mode comes from the
  // bound function and no longer from the fixture's answers map.
  put_u32(OBJ + GOBJ_VTABLE, COB_VTABLE_ADDRESS);
  put_u32(ITEM12 + COI12_AMOUNT, 20);
  const u32 t = cand(0, {0, -2, 0, 1});
  put_u32(t + COB_DEFINITION, CO_DEF + 0xc00);
  put_u32(CO_DEF + 0xc00 + state_handlers::LDEF_SIDE, 3);
  struct Case {
    const char* name;
    u32 target;
    int effect;  // -1: no item
    bool suspended;
    u32 resource, shown;
  } cases[] = {{"no item", 0, -1, false, 0xa000, 7},
               {"no item, a side target", t, -1, false, 0xa003, 9},
               {"B1", 0, COI_B1, false, 0xa004, 9},
               {"B5, a side target", t, COI_B5, false, 0xa004, 9},
               {"B1, suspended", 0, COI_B1, true, 0xa000, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Must run before the item effect in each pass. Without it the flag set by the B1 case would
    // still be there for the B5 case, which would then pass whatever B5 does.
    cobj_stats_recompute(ctx, OBJ);  // no items: every stat at its start value
    if (k.effect >= 0) cobj_item12_effect(ctx, OBJ, ITEM12, u8(k.effect), 1.0f);
    put_u8(OBJ + COB_FLAGS488, k.suspended ? COB_SUSPENDED : 0);
    put_u32(CO_LINK + OKQ_TARGET, k.target);
    put_words(OBJ + COU_GAUGE, {0, 10});
    // A refill time of zero fills the gauge in one frame even with dt = 0, so 10 afterwards means
    // the frame ran on past the attachments, and 0 means it stopped there.
    put_f32(OBJ + COU_GAUGE_REFILL_MS, 0.0f);
    const u32 p = piece(0), q = piece(3);
    update(0.0f);
    for (u32 x : {p, q}) {
      EXPECT_EQ(get_u32(x + ST14_MODEL), k.resource);
      EXPECT_EQ(get_u32(x + ST14_EFFECT_SHOWN), k.shown);
    }
    EXPECT_EQ(get_u32(OBJ + COU_GAUGE), k.suspended ? 0u : 10u);
  }
}

// Three ways into lock-on are covered: an object that is no active player asks its target query, a
// player without a linked receiver follows the cycle conditions, and a player with one follows the
// nearest conditions. When no condition holds, the first has its aim marker hidden, while a
// player's running lock-on is released.
TEST_F(CoUpdateFrame, LockonDispatchByPlayerSlotReceiverAndConditions) {
  const u32 near = cand(0, {0.1f, 0, 0, 1});
  side(near);
  enum Want { QUERY0, QUERY1, STOPPED, ACTIVE0, ACTIVE1, RELEASED };
  struct Case {
    bool player;
    u32 receiver, condition;
    bool running;
    Want want;
  } cases[] = {{false, 0, COU_COND_QUERY0, false, QUERY0},     {false, 0, COU_COND_QUERY1, false, QUERY1},
               {false, 0, 0, false, STOPPED},                   {true, 0, COU_COND_CYCLE0, false, ACTIVE0},
               {true, 0, COU_COND_CYCLE1, false, ACTIVE1},      {true, 0, 0, true, RELEASED},
               {true, 1, COU_COND_NEAREST0, false, ACTIVE0},    {true, 1, COU_COND_NEAREST1, false, ACTIVE1},
               {true, 1, 0, true, RELEASED}};
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.want));
    ops.clear();
    // Lock-on state, link and lists outlive a frame, so each case has to clear what the one before
    // left behind.
    put_u8(OBJ + CO_LOCKON_ACTIVE, 0);
    put_u32(OBJ + CO_LOCKON_MODE, u32(-1));
    put_u32(CO_LINK + OKQ_TARGET, 0);
    put_u8(OBJ + CO_PICK_COMP12_OK, 1);
    // The same object stands in both lists, so either lock-on mode has something to pick and the
    // link must end up at it.
    list(OBJ + CO_CAND_LIST0, {near});
    list(OBJ + CO_CAND_LIST1, {near});
    extra({});
    active_player(k.player ? 1 : 0);
    put_u32(OBJ + COB_LINKED_RECEIVER, k.receiver);
    // Only the code in this set is answered with 1, so each case opens one branch at most.
    conditions = {k.condition};
    // Marker and timer start at values the outcome must change. A release sets the timer to
    // exactly 0.5, whereas merely counting 3.0 down by this frame's 0.25 would give 2.75.
    put_u8(OBJ + CO_AIM_MARKER + AIMM_VISIBLE, 1);
    put_f32(OBJ + CO_REFRESH_TIMER, 3.0f);
    if (k.running) {
      lockon(1, 0);
      put_u32(CO_LINK + OKQ_TARGET, near);
    }
    update(0.25f);
    const auto queries = ops_of(OBJ, COU_SLOT_QUERY_TARGET);
    switch (k.want) {
      case QUERY0:
      case QUERY1:
        // The recorded argument is the query's number, 0 or 1. The fixture answers the query with
        // 0, so no target is linked here.
        ASSERT_EQ(queries.size(), 1u);
        EXPECT_EQ(queries[0].a[0], k.want == QUERY0 ? 0u : 1u);
        break;
      case STOPPED:
        EXPECT_TRUE(queries.empty());
        EXPECT_EQ(get_u8(OBJ + CO_AIM_MARKER + AIMM_VISIBLE), 0);
        break;
      case ACTIVE0:
      case ACTIVE1:
        EXPECT_EQ(get_u8(OBJ + CO_LOCKON_ACTIVE), 1);
        EXPECT_EQ(get_u32(OBJ + CO_LOCKON_MODE), k.want == ACTIVE0 ? 0u : 1u);
        EXPECT_EQ(linked(), near);
        break;
      case RELEASED:
        EXPECT_EQ(get_u8(OBJ + CO_LOCKON_ACTIVE), 0);
        EXPECT_EQ(s32(get_u32(OBJ + CO_LOCKON_MODE)), -1);
        EXPECT_EQ(get_f32(OBJ + CO_REFRESH_TIMER), 0.5f);
        EXPECT_EQ(linked(), 0u);
        EXPECT_EQ(get_u8(OBJ + CO_AIM_MARKER + AIMM_VISIBLE), 0);
        break;
    }
  }
}

// The cycle measures its hold against COU_GAME_CLOCK and not against dt, which is why these frames
// can all run with dt = 0.
TEST_F(CoUpdateFrame, List1CycleHoldsItsObjectAndMovesOn) {
  active_player();
  const u32 a = cand(0, {0, 0, 0, 1}), b = cand(1, {0.2f, 0, 0, 1}), d = cand(2, {0.4f, 0, 0, 1});
  EXPECT_EQ(cycle_f32(LEC_DURATION), 1.0f) << "the start-up's duration";
  // One object: chosen, held for the duration, dropped, then chosen again.
  list(OBJ + CO_CAND_LIST1, {a});
  put_f32(COU_GAME_CLOCK, 10.0f);
  update(0.0f);
  EXPECT_EQ(get_u8(COU_CYCLE + LEC_ACTIVE), 1);
  EXPECT_EQ(cycle_u32(LEC_CURRENT), a);
  EXPECT_EQ(cycle_u32(LEC_NEXT), 0u);
  EXPECT_EQ(cycle_f32(LEC_START), 10.0f);
  // The boundary itself counts as held: 10 >= 11 - 1.
  put_f32(COU_GAME_CLOCK, 11.0f);  // start >= clock - duration: still held
  update(0.0f);
  EXPECT_EQ(cycle_u32(LEC_CURRENT), a);
  // Now 10 < 11.5 - 1, so the hold is over. With a single object there is no next one to take
  // over, so this frame only empties the record and the following frame chooses again, with 11.5
  // as its start.
  put_f32(COU_GAME_CLOCK, 11.5f);
  update(0.0f);
  EXPECT_EQ(get_u8(COU_CYCLE + LEC_ACTIVE), 0);
  EXPECT_EQ(cycle_u32(LEC_CURRENT), 0u);
  update(0.0f);
  EXPECT_EQ(cycle_u32(LEC_CURRENT), a);
  EXPECT_EQ(cycle_f32(LEC_START), 11.5f);
  // Three objects: a next object unlike the current one, which takes over when the hold ends.
  call<void>(SINIT_CONTROLLED_OBJECT);
  // Equal bounds pin the extra hold time to 0.5, making the whole hold 1.0 + 0.5 = 1.5.
  put_f32(COU_CYCLE + LEC_EXTRA_MIN, 0.5f);
  put_f32(COU_CYCLE + LEC_EXTRA_MAX, 0.5f);
  list(OBJ + CO_CAND_LIST1, {a, b, d});
  update(0.0f);
  // Which object is chosen is not fixed, so the test checks membership and that the two differ,
  // then remembers the next one.
  const std::set<u32> members{a, b, d};
  EXPECT_EQ(members.count(cycle_u32(LEC_CURRENT)), 1u);
  EXPECT_EQ(members.count(cycle_u32(LEC_NEXT)), 1u);
  EXPECT_NE(cycle_u32(LEC_NEXT), cycle_u32(LEC_CURRENT));
  EXPECT_EQ(cycle_f32(LEC_EXTRA), 0.5f);
  const u32 next = cycle_u32(LEC_NEXT);
  put_f32(COU_GAME_CLOCK, 13.0f);  // 11.5 >= 13 - 1.5: held
  update(0.0f);
  EXPECT_NE(cycle_u32(LEC_CURRENT), next);
  // 13.25 - 1.5 = 11.75 is past the start of 11.5. Since a next object is waiting, it becomes
  // current in this same frame, with no empty frame between as there was for the single object.
  put_f32(COU_GAME_CLOCK, 13.25f);
  update(0.0f);
  EXPECT_EQ(cycle_u32(LEC_CURRENT), next);
  EXPECT_EQ(cycle_u32(LEC_NEXT), 0u);
  EXPECT_EQ(cycle_f32(LEC_START), 13.25f);
}

TEST_F(CoUpdateFrame, List2PickMarksItsTargetAndArmsTheSoundOnce) {
  const u32 t = cand(0, {0, 0, 0, 1});
  list(OBJ + CO_CAND_LIST2, {t});
  update(0.25f);
  EXPECT_EQ(get_u8(OBJ + CO_MARKER_D + MNODE_VISIBLE), 1);
  EXPECT_EQ(get_u8(OBJ + CO_LIST2_SOUND_STARTED), 1);
  EXPECT_EQ(get_u8(OBJ + CO_LIST2_SOUND_TASK), 0);  // no table-17 row: no sound task
  // An emptied list must both hide the marker and clear the started flag, or a later pick would
  // find the sound already marked as started.
  list(OBJ + CO_CAND_LIST2, {});
  update(0.25f);
  EXPECT_EQ(get_u8(OBJ + CO_MARKER_D + MNODE_VISIBLE), 0);
  EXPECT_EQ(get_u8(OBJ + CO_LIST2_SOUND_STARTED), 0);
}

// A quarter second of a 1000 ms refill gives 2.5 of 10, stored as 2. The last row shows that the
// fraction is cut and not rounded: half of 3 is 1.5 and gives 1. A refill time of zero or less
// fills at once and leaves the elapsed time alone, as does a gauge already at or above its
// maximum. At 1200 ms the gauge stops at 10, but the elapsed time is not capped.
TEST_F(CoUpdateFrame, GaugeRefillsOverItsTime) {
  struct Case {
    s32 gauge, most;
    f32 ms, elapsed, dt;
    s32 want;
    f32 want_elapsed;
  } cases[] = {{0, 10, 1000.0f, 0.0f, 0.25f, 2, 250.0f},   {0, 10, 0.0f, 40.0f, 0.25f, 10, 40.0f},
               {3, 10, -5.0f, 0.0f, 0.25f, 10, 0.0f},      {10, 10, 1000.0f, 123.0f, 0.25f, 10, 123.0f},
               {5, 10, 1000.0f, 950.0f, 0.25f, 10, 1200.0f}, {12, 10, 1000.0f, 0.0f, 0.25f, 12, 0.0f},
               {0, 3, 1000.0f, 0.0f, 0.5f, 1, 500.0f}};
  for (const Case& k : cases) {
    put_words(OBJ + COU_GAUGE, {u32(k.gauge), u32(k.most)});
    put_f32(OBJ + COU_GAUGE_REFILL_MS, k.ms);
    put_f32(OBJ + CO_GAUGE_REFILL_ELAPSED_MS, k.elapsed);
    update(k.dt);
    EXPECT_EQ(s32(get_u32(OBJ + COU_GAUGE)), k.want) << k.gauge << " " << k.ms << " " << k.elapsed;
    EXPECT_EQ(get_f32(OBJ + CO_GAUGE_REFILL_ELAPSED_MS), k.want_elapsed);
  }
}

TEST_F(CoUpdateFrame, RecentObjectsExpireAndTheHealthRatioReachesTheProfile) {
  // Entries are pairs of an object and its seconds left. After 0.25 s the first has 0.25 left and
  // stays, while the second reaches exactly 0 and its object is cleared.
  put_words(OBJ + CO_RECENT_OBJECTS, {0x1111, f32_bits(0.5f), 0x2222, f32_bits(0.25f), 0, f32_bits(1.0f)});
  put_u32(OBJ + CO_PLAYER_KEY, 1);
  put_words(OBJ + COU_HEALTH, {3, 4});
  update(0.25f);
  EXPECT_EQ(get_u32(OBJ + CO_RECENT_OBJECTS), 0x1111u);
  EXPECT_EQ(get_f32(OBJ + CO_RECENT_OBJECTS + 4), 0.25f);
  EXPECT_EQ(get_u32(OBJ + CO_RECENT_OBJECTS + 8), 0u);
  EXPECT_EQ(get_f32(OBJ + CO_RECENT_OBJECTS + 12), 0.0f);
  EXPECT_EQ(get_f32(OBJ + CO_RECENT_OBJECTS + 20), 1.0f);  // a free entry is not counted
  EXPECT_EQ(get_f32(entry_ratio(1)), 0.75f);
  // With a maximum of 0 the ratio becomes the largest finite float with the sign of the health,
  // not an infinity, so the raw bits are compared.
  for (auto [health, bits] : {std::pair{3u, 0x7f7fffffu}, {u32(-2), 0xff7fffffu}}) {
    put_words(OBJ + COU_HEALTH, {health, 0});
    update(0.0f);
    EXPECT_EQ(get_u32(entry_ratio(1)), bits);
  }
}

// ---- overrides ----

TEST_F(CoUpdateTest, SuspendStopsTheAimAndBothClearTheOutOfViewTime) {
  put_u8(OBJ + CO_AIM_MARKER + AIMM_VISIBLE, 1);
  put_f32(OBJ + CO_OUT_OF_VIEW_TIME, 3.0f);
  cobj_suspend(ctx, OBJ, 1);
  EXPECT_EQ(get_u8(OBJ + COB_FLAGS488) & COB_SUSPENDED, COB_SUSPENDED);
  EXPECT_EQ(get_u8(OBJ + CO_AIM_MARKER + AIMM_VISIBLE), 0);
  EXPECT_EQ(get_f32(OBJ + CO_OUT_OF_VIEW_TIME), 0.0f);
  // Set again because the first call has already cleared it; otherwise the last check would pass
  // even if cobj_set_suspended left the time alone.
  put_f32(OBJ + CO_OUT_OF_VIEW_TIME, 3.0f);
  cobj_set_suspended(ctx, OBJ, 0, 0);
  EXPECT_EQ(get_u8(OBJ + COB_FLAGS488) & COB_SUSPENDED, 0);
  EXPECT_EQ(get_f32(OBJ + CO_OUT_OF_VIEW_TIME), 0.0f);
}

TEST_F(CoUpdateTest, GoalPositionFallsBackToThePartnerOfAnInactivePlayer) {
  const u32 partner = cand(0, {4, 5, 6, 1});
  // The order of precedence: the object's own aim point wins even for an active player; without it
  // an active player has no goal, and an inactive one takes the position of the other slot's
  // object, if there is one.
  struct Case {
    bool aim_point, active, other;
    u32 want;
    Vec4 out;
  } cases[] = {{true, true, true, 1, {7, 8, 9, 1}},
               {false, true, true, 0, {0, 0, 0, 0}},
               {false, false, true, 1, {4, 5, 6, 1}},
               {false, false, false, 0, {0, 0, 0, 0}}};
  for (const Case& k : cases) {
    // Cleared first, so that a result of 0 can also be shown to leave the output untouched.
    put_vec4(OUT_POINT, {0, 0, 0, 0});
    put_u8(OBJ + LO_F493, k.aim_point ? 0x04 : 0);
    // Written in every case, so it is the flag bit 0x04 that decides whether this point counts,
    // not its contents.
    put_vec4(OBJ + 2288, {7, 8, 9, 1});
    // Two registry records of four words each, with the key first, the object second and the
    // active flag last.
    put_words(REGISTRY_SLOTS, {0, OBJ, 0, k.active ? 1u : 0u, 1, k.other ? partner : 0, 1, 1});
    EXPECT_EQ(cobj_goal_position(ctx, OBJ, OUT_POINT), k.want);
    EXPECT_EQ(get_vec4(OUT_POINT), k.out);
  }
}

TEST_F(CoUpdateTest, AcceptanceRefusesRecentObjectsAndUnlistedPropsOfThePlayer) {
  const u32 prop = SCRATCH + 0x400;
  // The second word names the parent class; zero ends the chain, so the prop does not count as a
  // large object.
  put_words(CO_STB1_CLASS, {0, 0});
  put_u32(prop + LO_DESCRIPTOR, CO_STB1_CLASS);
  put_u8(prop + 422, 1);  // the prop's own answer to the base test
  // Only an active player needs the prop to be in list 0. Being a recent object refuses it even
  // when it is listed, as the last case shows.
  struct Case {
    bool recent, player, listed;
    u32 want;
  } cases[] = {{false, false, false, 1}, {false, true, false, 0}, {false, true, true, 1}, {true, false, true, 0}};
  for (const Case& k : cases) {
    // Offset 16 is the third entry, so the search has to go past the first two.
    put_words(OBJ + CO_RECENT_OBJECTS + 16, {k.recent ? prop : 0, f32_bits(1.0f)});
    put_words(REGISTRY_SLOTS, {0, OBJ, 0});
    put_u8(REGISTRY_SLOTS + RSLOTREC_ACTIVE, k.player ? 1 : 0);
    list(OBJ + CO_CAND_LIST0, k.listed ? std::vector<u32>{prop} : std::vector<u32>{});
    EXPECT_EQ(cobj_accepts_object(ctx, OBJ, prop), k.want) << k.recent << k.player << k.listed;
  }
}

TEST_F(CoUpdateTest, MaskTestGivesWayToAnInputLockingScene) {
  constexpr u32 SLOTS = 0x780000, SCENE = 0x781000;
  put_u8(OBJ + LO_F490, 0x80);
  // Mask 0x1 lies wholly within 0x3 and gives 0; mask 0x7 has bit 0x4 outside it and gives 1.
  put_u32(OBJ + LO_GATE_B_ALL, 0x3);
  EXPECT_EQ(cobj_mask_test(ctx, OBJ, 0x1), 0u);
  EXPECT_EQ(cobj_mask_test(ctx, OBJ, 0x7), 1u);
  // One slot holding a scene whose input lock is set is enough to turn the answer for mask 0x1
  // from 0 to 1, with the object itself unchanged.
  put_u32(SEQ_TABLE, SLOTS);
  put_u32(SEQ_SLOT_COUNT, 1);
  put_u32(SLOTS + SEQSLOT_KIND, SEQ_KIND_SCENE);
  put_u32(SLOTS + SEQSLOT_SCENE, SCENE);
  put_u8(SCENE + SEQSCENE_INPUT_LOCK, 1);
  EXPECT_EQ(cobj_mask_test(ctx, OBJ, 0x1), 1u);
}

TEST_F(CoUpdateTest, SideTargetNeedsALargeObjectOnTheOtherSide) {
  // Position plays no part here, so all three share one point. The plain object fails by its
  // class, the second by sharing the object's definition and so its side.
  const u32 other = cand(0, {0, 0, 0, 1}), same = cand(1, {0, 0, 0, 1}), plain = cand(2, {0, 0, 0, 1}, false);
  put_u32(other + COB_DEFINITION, CO_DEF + 0xc00);
  put_u32(CO_DEF + 0xc00 + state_handlers::LDEF_SIDE, 3);
  put_u32(same + COB_DEFINITION, CO_DEF);
  struct Case {
    u32 target;
    u8 flags;
    // The first two cases differ only in the suspended flag, which makes even a valid target count
    // as none.
    u32 want;
  } cases[] = {{other, 0, 1}, {other, COB_SUSPENDED, 0}, {same, 0, 0}, {plain, 0, 0}, {0, 0, 0}};
  for (const Case& k : cases) {
    put_u32(CO_LINK + OKQ_TARGET, k.target);
    put_u8(OBJ + COB_FLAGS488, k.flags);
    EXPECT_EQ(cobj_has_side_target(ctx, OBJ), k.want);
  }
}

}  // namespace
}  // namespace co_update_test
