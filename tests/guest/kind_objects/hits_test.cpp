// A kind object's hits: the impact's outcomes, sound and mark, the area damage, the hit notice,
// the kind-0 hit operation and its hit message.
#include <cstdio>

#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/script_types_3/script_types_3.h"
#include "tests/guest/kind_objects/kind_fixture.h"
#include "tests/guest/render/render_core_test_support.h"

namespace kind_test {
namespace {

constexpr u32 QUERY = 0x766000, TRI = 0x767000;

class KindHitsTest : public KindTest {
 protected:
  // An object at (0, 0, 0) with the definition at DEF and the damage row at ROW.
  u32 object() {
    const u32 o = bare(0, 0, {0, 0, 0, 1});
    put_u32(o + KOB_DEFINITION, DEF);
    put_u32(o + KOB_ROW3, ROW);
    put_u32(DEF + KDEF_IMPACT_EFFECT, 0xffffffff);
    put_f32(o + KOB_DAMAGE_SCALE, 1.5f);
    put_u32(o + KOB_GROUP, 4);
    put_u32(o + KOB_COLL_FLAGS, 0x2408);
    return o;
  }
  // A receiver in block `i` at (0, y, 0) facing -y (heading 0) or +y (heading pi).
  u32 receiver(u32 i, f32 y, bool faces_plus_y) {
    const u32 r = bare(i, 0, {0, y, 0, 1});
    put_f32(r + SCAN_OBJECT_HEADING, faces_plus_y ? 3.1415927f : 0.0f);
    return r;
  }
  // A segment query whose hit is body `body` (0 for the world) on triangle TRI.
  void query(u32 body) {
    put_u32(QUERY + CQ_BODY, body);
    put_u32(QUERY + CQ_TRI, TRI);
    put_vec4(QUERY + CQ_NORMAL, {0, 0, 1, 0});
    put_f32(QUERY + CQ_T, 0.25f);
    put_u32(QUERY + CQ_RADIUS, 0x5a);
  }
};

TEST_F(KindHitsTest, ImpactOutcomesByDefinitionAndWhatWasHit) {
  put_words(STB1_CLASS, {0, 0});
  struct Case {
    const char* name;
    u8 zone, stops, object_ends;
    int other;  // 0 world, 1 plain object, 2 prop
    u32 parts, state;
  };
  const Case cases[] = {
      {"world, zone and stop", 1, 1, 0, 0, 0, KOB_STATE_WAIT},
      {"world, stop", 0, 1, 0, 0, 0, KOB_STATE_FINISH},
      {"world, neither", 0, 0, 0, 0, 0, KOB_STATE_FLIGHT},
      {"one part: not breakable", 0, 1, 0, 0, 1, KOB_STATE_FINISH},
      {"object, ends", 0, 0, 1, 1, 0, KOB_STATE_FINISH},
      {"object, keeps", 0, 1, 0, 1, 0, KOB_STATE_FLIGHT},
      {"prop", 0, 0, 0, 2, 0, KOB_STATE_FINISH},
      {"breakable", 1, 1, 1, 0, 3, KOB_STATE_PIECES},
  };
  put_f32(DEF + KDEF_TIMER_DURATION, 0.75f);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    put_u8(DEF + KDEF_WORLD_HIT_ZONE, k.zone);
    put_u8(DEF + KDEF_WORLD_HIT_STOPS, k.stops);
    put_u8(DEF + KDEF_OBJECT_HIT_ENDS, k.object_ends);
    const u32 o = object();
    put_u32(o + KOB_ATTACH_COUNT, k.parts);
    put_f32(o + KOB_AGE, 2.0f);
    u32 other = 0;
    if (k.other != 0) other = bare(3);
    if (k.other == 2) put_u32(other + KOB_DESCRIPTOR, STB1_CLASS);
    kobj_on_impact(ctx, o, other);
    EXPECT_EQ(get_u32(o + KOB_STATE), k.state);
    if (k.state == KOB_STATE_WAIT) {
      EXPECT_EQ(get_f32(o + KOB_STATE_TIMER), 0.75f);
    }
    if (k.state == KOB_STATE_PIECES) {
      EXPECT_EQ(get_f32(o + KOB_LIFETIME), 7.0f);  // age + 5
    }
  }
}

// A breakable object whose class's table has no motion operation (the kind-0 table's slot,
// which no record of the game's gives): its burst once called through 0 and the run ended. It
// bursts without motion, one line, and goes to pieces as any breakable object.
TEST_F(KindHitsTest, ABreakableObjectWhoseClassHasNoMotionBurstsWithoutOne) {
  constexpr u32 TABLE = 0x768000, TABLE_BYTES = 0x100;
  for (u32 k = 0; k < TABLE_BYTES; k += 4) put_u32(TABLE + k, get_u32(KOB_VTABLE_ADDRESS + k));
  put_u32(TABLE + KOB_SLOT_MOTION, 0);
  const u32 o = object();
  put_u32(o + KOB_VTABLE, TABLE);
  put_u32(o + KOB_ATTACH_COUNT, 3);
  put_f32(o + KOB_AGE, 2.0f);
  testing::internal::CaptureStderr();
  kobj_on_impact(ctx, o, 0);
  const std::string err = testing::internal::GetCapturedStderr();
  char line[96];
  std::snprintf(line, sizeof line,
                "[kobj] object %08x: its class (%08x) has no motion operation: no motion\n", o,
                TABLE);
  EXPECT_EQ(err, line);
  EXPECT_EQ(get_u32(o + KOB_STATE), KOB_STATE_PIECES);
  EXPECT_EQ(get_f32(o + KOB_LIFETIME), 7.0f);
}

TEST_F(KindHitsTest, ImpactPlaysItsSoundAndLeavesItsMark) {
  ready_bank(4, {sound_test::EventDesc{.id = 9}});
  put_words(DEF + KDEF_IMPACT_BANK, {4, 9, 0, 0});
  const u32 o = object();
  put_vec4(o + KOB_POSITION, {1, 2, 3, 1});
  // The impact's mark: an image entry of the directory, holding a Surface its class laid out.
  constexpr u32 MARK_SURFACE = AUX_RECORD + 0x100;
  test::plant_holder(AUX_RECORD, RES_CLASS_SURFACE, MARK_SURFACE);
  render_core_test::plant_surface(MARK_SURFACE, {64, 64, 0, 1, 0, -1, 0, 0x200000});
  test::note_image_surface(MARK_SURFACE);
  put_u32(o + KOB_EXTRA, AUX_RECORD);
  put_f32(o + KOB_EXTRA_FLOATS, 2.0f);      // height factor
  put_f32(o + KOB_EXTRA_FLOATS + 4, 3.0f);  // hold
  put_f32(o + KOB_EXTRA_FLOATS + 8, 0.5f);  // fade
  const u32 before = active_instances();
  kobj_on_impact(ctx, o, 0);
  EXPECT_EQ(active_instances(), before + 1);  // the impact request, no launch request
  EXPECT_EQ(get_u32(B_PROJECTORS_IN_USE), 1u);
  EXPECT_EQ(get_u32(B_PROJECTORS + TPROJ_HOLDER), AUX_RECORD);
  EXPECT_EQ(get_f32(B_PROJECTORS + TPROJ_HOLD), 3.0f);
  EXPECT_EQ(get_f32(B_PROJECTORS + TPROJ_FADE), 0.5f);
  EXPECT_EQ(get_vec4(B_PROJECTORS + TPROJ_POSITION), (test::Vec4{1, 2, 3, 1}));
}

TEST_F(KindHitsTest, AreaDamageSendsEachBodyItsMessage) {
  // The object at the origin lies behind a receiver at y = -5 facing -y. The damage's upright
  // cylinder (radius and height 6, mask 0x2408) does not reach the bodies just beyond its side
  // and its top, nor one its mask does not meet.
  const u32 behind = receiver(4, -5.0f, false), in_front = receiver(5, 5.0f, false);
  const u32 beside = receiver(6, 6.6f, false), above = bare(7, 0, {0, 0, 6.6f, 1});
  const u32 other_kind = receiver(8, 1.0f, false);
  bodies({behind, in_front, beside, above});
  bodies({other_kind}, 0x1);
  const u32 o = object();
  kobj_area_damage(ctx, o, 0, 0x10, 0x20, 6.0f, 0.0f);
  EXPECT_TRUE(ops_of(behind, KOB_SLOT_MESSAGE).empty());  // no strength: no collection
  kobj_area_damage(ctx, o, 0, 0x10, 0x20, 6.0f, 10.0f);
  for (u32 r : {beside, above, other_kind}) EXPECT_TRUE(ops_of(r, KOB_SLOT_MESSAGE).empty());
  for (u32 r : {behind, in_front}) {
    const auto got = ops_of(r, KOB_SLOT_MESSAGE);
    ASSERT_EQ(got.size(), 1u);
    const Op& m = got[0];
    EXPECT_EQ(m.msg_kind, KAM_KIND);
    EXPECT_EQ(m.msg_size, KAM_BYTES);
    EXPECT_EQ(m.msg[KAM_SENDER / 4], o);
    EXPECT_EQ(m.msg[KAM_GROUP / 4], 4u);
    EXPECT_EQ(m.msg[KAM_DAMAGE / 4], 15u);  // 10 x 1.5 + 0.5, truncated
    EXPECT_EQ(m.msg[KAM_ROW / 4], ROW);
    EXPECT_EQ(m.msg[KAM_WORD1 / 4], r == behind ? 0x410u : 0x10u);
    EXPECT_EQ(m.msg[KAM_WORD2 / 4], 0x20u);
  }
}

TEST_F(KindHitsTest, ImpactDealsBothAreasOfTheRow) {
  const u32 r = receiver(4, 1.0f, false);  // the object in front of it
  bodies({r});
  put_words(ROW + KROW_AREA_WORD, {1, f32_bits(2.0f), 7});
  put_words(ROW + KROW_AREA2_WORD, {3, f32_bits(4.0f), 0});
  put_u32(ROW + KROW_AREA_SECOND_WORD, 0x99);
  const u32 o = object();
  kobj_on_impact(ctx, o, 0);
  EXPECT_EQ(ops_of(r, KOB_SLOT_MESSAGE).size(), 1u);  // no second strength: one area
  put_u32(ROW + KROW_AREA2_STRENGTH, 2);
  ops.clear();
  kobj_on_impact(ctx, o, 0);
  const auto got = ops_of(r, KOB_SLOT_MESSAGE);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].msg[KAM_DAMAGE / 4], 11u);  // 7 x 1.5 + 0.5
  EXPECT_EQ(got[1].msg[KAM_DAMAGE / 4], 3u);   // 2 x 1.5 + 0.5
  EXPECT_EQ(got[1].msg[KAM_WORD1 / 4], 3u);
  EXPECT_EQ(got[1].msg[KAM_WORD2 / 4], 0x99u);
  // Without a damage row nothing is dealt.
  ops.clear();
  put_u32(o + KOB_ROW3, 0);
  kobj_on_impact(ctx, o, 0);
  EXPECT_TRUE(ops_of(r, KOB_SLOT_MESSAGE).empty());
}

TEST_F(KindHitsTest, HitNoticeNamesTheOwnerWhereTheDefinitionAsks) {
  const u32 r = receiver(4, 0, false);
  const u32 body = BODIES;
  put_u32(body + CB_OWNER, r);
  const u32 o = object();
  put_u32(o + KOB_OWNER, 0x4242);
  for (u8 notify : {0, 1}) {
    for (u32 b : {0u, body}) {
      SCOPED_TRACE(notify * 10 + (b != 0));
      put_u8(DEF + KDEF_NOTIFY_HIT, notify);
      query(b);
      ops.clear();
      kobj_notify_hit(ctx, o, QUERY);
      const auto got = ops_of(r, KOB_SLOT_MESSAGE);
      ASSERT_EQ(got.size(), notify != 0 && b != 0 ? 1u : 0u);
      if (!got.empty()) {
        EXPECT_EQ(got[0].msg_kind, KNH_KIND);
        EXPECT_EQ(got[0].msg_size, KNH_BYTES);
        EXPECT_EQ(got[0].msg[KNH_OWNER / 4], 0x4242u);
      }
    }
  }
}

TEST_F(KindHitsTest, Kind0WorldHitDeflectsOrStops) {
  put_u8(TRI + CTRI_FLAGS, 8);
  struct Case {
    u8 stops, stopped_state2;
    size_t deflects, impacts;
    u32 state;
  };
  for (Case k : {Case{0, 1, 1, 0, 0}, Case{1, 0, 0, 1, 0}, Case{1, 1, 0, 1, KOB_STATE_STOPPED}}) {
    SCOPED_TRACE(k.stops * 10 + k.stopped_state2);
    put_u8(DEF + KDEF_WORLD_HIT_STOPS, k.stops);
    put_u8(DEF + KDEF_BYTE192, k.stopped_state2);
    const u32 o = object();
    query(0);
    ops.clear();
    kobj0_on_hit(ctx, o, QUERY);
    const auto deflect = ops_of(o, KOB_SLOT_DEFLECT);
    ASSERT_EQ(deflect.size(), k.deflects);
    if (!deflect.empty()) {
      EXPECT_EQ(deflect[0].a[0], QUERY + CQ_NORMAL);
      EXPECT_EQ(deflect[0].f, 0.25f);
    }
    const auto impact = ops_of(o, KOB_SLOT_IMPACT);
    ASSERT_EQ(impact.size(), k.impacts);
    if (!impact.empty()) {
      EXPECT_EQ(impact[0].a[0], 0u);
    }
    EXPECT_EQ(get_u32(o + KOB_STATE), k.state);
  }
}

TEST_F(KindHitsTest, Kind0BodyHitSendsTheHitMessageAndDeflectsWhenRefused) {
  put_f32(ROW + KROW_DAMAGE, 10.0f);
  put_u32(ROW + KROW_FLAGS, 0x21);
  put_u8(DEF + KDEF_HIT_BYTE, 6);
  const u32 body = BODIES;
  for (u32 answer : {1u, 0u}) {
    for (bool from_behind : {false, true}) {
      SCOPED_TRACE(answer * 10 + from_behind);
      const u32 r = receiver(4, 0, from_behind);
      put_u32(body + CB_OWNER, r);
      answers[{r, KOB_SLOT_MESSAGE}] = answer;
      const u32 o = object();
      put_vec4(o + KOB_POSITION, {0, -3, 0, 1});  // on r's -y side
      put_vec4(o + K0_PREVIOUS, {0, -4, 0, 1});
      query(body);
      ops.clear();
      kobj0_on_hit(ctx, o, QUERY);
      const auto got = ops_of(r, KOB_SLOT_MESSAGE);
      ASSERT_EQ(got.size(), 1u);
      const Op& m = got[0];
      EXPECT_EQ(m.msg_kind, KHM_KIND);
      EXPECT_EQ(m.msg_size, KHM_BYTES);
      EXPECT_EQ(m.msg[KHM_SENDER / 4], o);
      EXPECT_EQ(m.msg[KHM_GROUP / 4], 4u);
      EXPECT_EQ(m.msg[KHM_DAMAGE / 4], 15u);
      EXPECT_EQ(m.msg[KHM_ROW / 4], ROW);
      EXPECT_EQ(m.msg[KHM_FLAGS / 4], from_behind ? 0x421u : 0x21u);
      EXPECT_EQ(f32_from_bits(m.msg[KHM_POSITION / 4 + 1]), -3.0f);
      EXPECT_EQ(f32_from_bits(m.msg[KHM_PREVIOUS / 4 + 1]), -4.0f);
      EXPECT_EQ(f32_from_bits(m.msg[KHM_NORMAL / 4 + 2]), 1.0f);
      EXPECT_EQ(f32_from_bits(m.msg[KHM_T / 4]), 0.25f);
      EXPECT_EQ(m.msg[KHM_WORD116 / 4], 0x5au);  // the query's word +48
      EXPECT_EQ(m.msg[KHM_BYTE120 / 4] & 0xff, 6u);
      EXPECT_EQ(ops_of(o, KOB_SLOT_DEFLECT).size(), answer == 0 ? 1u : 0u);
    }
  }
}

}  // namespace
}  // namespace kind_test
