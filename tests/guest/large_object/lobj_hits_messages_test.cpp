// The hit and strike messages: the side gate of each code, the reach of an area hit, the contact
// point and direction each code hands on, what follows a landed hit, and the strike's model and
// plain paths with the damage-kind diversion.
#include "guest/kind_objects/kind_objects.h"
#include "tests/guest/large_object/lobj_hits_fixture.h"

namespace lobj_test {
namespace {

constexpr u32 MSG_BODY = 0x748000, STRIKER = 0x749000, STRIKER_TABLE = 0x74a000, FN_STRIKER = 0x0ef000;

class LobjHitsMessages : public LobjHitsTest {
 protected:
  void SetUp() override {
    LobjHitsTest::SetUp();
    answers[{OBJ, LO_SLOT_DAMAGE}] = 10;
    for (u32 k = 0; k < 0x120; k += 4) put_u32(HMSG + k, 0);
    put_u32(HMSG + HMSG_ATTACKER, OBJ2);
    put_f32(OBJ + LO_SLOTS8, 10.0f);  // the hit clock well past the table's empty slots
  }
  void send(u32 address) { call(address, OBJ, HMSG); }
  size_t damage_calls() { return ops_of(OBJ, LO_SLOT_DAMAGE).size(); }
  size_t landed_notices() { return ops_of(OBJ, LO_SLOT_HIT_LANDED).size(); }
  bool reacting() { return (get_u8(OBJ + LO_F489) & LO_F489_REACTION) != 0; }
  // Contact data whose hits repeat twice (a timed reaction).
  u32 reacting_data(u32 contact = 0) {
    const u32 d = data(0x51, contact);
    put_u32(d + CDATA_REACT_COUNT, 2);
    put_f32(d + CDATA_REACT_INTERVAL, 1.0f);
    return d;
  }
  // A striking object with its own table of operations, a damage kind and its contact data.
  u32 striker(s32 kind = -1) {
    recorders(STRIKER_TABLE, FN_STRIKER, 40);
    put_u32(STRIKER + LO_VTABLE, STRIKER_TABLE);
    put_u32(STRIKER + STRIKER_KIND, u32(kind));
    put_u32(STRIKER + STRIKER_DATA, HDATA);
    return STRIKER;
  }
};

TEST_F(LobjHitsMessages, AreaHitsReachTheVolumeAndPassTheSideGate) {
  struct Case {
    const char* name;
    bool body;
    f32 x;
    s32 side;
    u32 same, other;
    size_t damaged;
  };
  const Case cases[] = {
      {"no collision volume", false, 0.0f, HSIDE2, 0, 1, 0},
      {"exactly at reach", true, 3.0f, HSIDE2, 0, 1, 1},
      {"just beyond", true, 3.0001f, HSIDE2, 0, 1, 0},
      {"own side, not allowed", true, 1.0f, HSIDE, 0, 1, 0},
      {"own side, allowed", true, 1.0f, HSIDE, 1, 0, 1},
      {"other side, not allowed", true, 1.0f, HSIDE2, 1, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    fresh();
    put_u32(OBJ + LO_BODY, k.body ? MSG_BODY : 0);
    put_f32(MSG_BODY + LOVOL_RADIUS, 1.0f);
    put_vec4(HMSG + AREA_CENTRE, {k.x, 0, 0, 1});
    put_f32(HMSG + AREA_RADIUS, 2.0f);
    put_u32(HMSG + AREA_DATA, data(0x51, 0, k.same, k.other));
    put_u32(HMSG + AREA_AMOUNT, 9);
    put_u32(HMSG + AREA_SIDE, u32(k.side));
    send(0x16efd0);
    ASSERT_EQ(damage_calls(), k.damaged);
    if (k.damaged != 0) {
      EXPECT_EQ(ops_of(OBJ, LO_SLOT_DAMAGE)[0].a[2], 9u);
    }
  }
}

TEST_F(LobjHitsMessages, PlainHitsOnlyFromOtherSides) {
  put_u32(HMSG + HIT_DATA, reacting_data());
  put_u32(HMSG + HIT_AMOUNT, 4);
  put_u32(HMSG + HIT_SIDE, u32(HSIDE));
  put_u32(HDATA + CDATA_SAME_SIDE, 1);  // the record does not matter to code 11
  send(0x16f0b0);
  EXPECT_EQ(damage_calls(), 0u);
  put_u32(HMSG + HIT_SIDE, u32(HSIDE2));
  send(0x16f0b0);
  EXPECT_EQ(damage_calls(), 1u);
  EXPECT_TRUE(reacting());
  EXPECT_EQ(landed_notices(), 0u);
}

TEST_F(LobjHitsMessages, ProbeHitsAndNotices) {
  // Code 15: the gate, then the notice and the reaction.
  put_u32(HMSG + HIT_DATA, reacting_data());
  put_u32(HMSG + HIT_SIDE, u32(HSIDE));
  put_u32(HMSG + HIT_FLAGS, 0x40);
  send(0x16fd30);
  EXPECT_EQ(damage_calls(), 0u) << "own side without +84";
  put_u32(HDATA + CDATA_SAME_SIDE, 1);
  send(0x16fd30);
  ASSERT_EQ(landed_notices(), 1u);
  EXPECT_EQ(ops_of(OBJ, LO_SLOT_HIT_LANDED)[0].a[0], OBJ2);
  EXPECT_EQ(ops_of(OBJ, LO_SLOT_HIT_LANDED)[0].a[1], 0x40u);
  EXPECT_TRUE(reacting());
  // Code 20 while the hit immunity runs: nothing at all.
  fresh();
  put_f32(OBJ + LO_HIT_IMMUNITY, 1.0f);
  put_u32(HMSG + NOTIFY_DATA, data());
  send(0x170040);
  EXPECT_EQ(landed_notices(), 0u);
  put_f32(OBJ + LO_HIT_IMMUNITY, 0.0f);
  answers[{OBJ, LO_SLOT_DAMAGE}] = 0;  // no damage (2) still notifies
  send(0x170040);
  EXPECT_EQ(landed_notices(), 1u);
  EXPECT_FALSE(reacting());
}

TEST_F(LobjHitsMessages, SourcelessAndDirectDamage) {
  // Code 18: no attacker; the hitting object keys the repeat guard.
  put_u32(HMSG + NOTIFY_DATA, reacting_data());
  put_u32(HMSG + NOTIFY_AMOUNT, 6);
  send(0x16fea0);
  ASSERT_EQ(damage_calls(), 1u);
  EXPECT_EQ(ops_of(OBJ, LO_SLOT_DAMAGE)[0].a[0], 0u);
  EXPECT_EQ(ops_of(OBJ, LO_SLOT_DAMAGE)[0].a[2], 6u);
  EXPECT_TRUE(reacting());
  EXPECT_EQ(get_u32(OBJ + LO_REACTION_SOURCE), 0u);
  // Code 19: straight to the damage operation, past the hit immunity, and the reaction whatever it
  // dealt.
  fresh();
  put_f32(OBJ + LO_HIT_IMMUNITY, 1.0f);
  answers[{OBJ, LO_SLOT_DAMAGE}] = 0;
  put_u32(HMSG + DHIT_DATA, reacting_data());
  put_u32(HMSG + DHIT_AMOUNT, 3);
  put_u32(HMSG + DHIT_FLAGS, 0x77);
  send(0x16ff10);
  ASSERT_EQ(damage_calls(), 1u);
  EXPECT_EQ(ops_of(OBJ, LO_SLOT_DAMAGE)[0].a[0], OBJ2);
  EXPECT_EQ(ops_of(OBJ, LO_SLOT_DAMAGE)[0].a[1], HDATA);
  EXPECT_EQ(ops_of(OBJ, LO_SLOT_DAMAGE)[0].a[2], 3u);
  EXPECT_TRUE(reacting());
}

TEST_F(LobjHitsMessages, RangedHitsComeFromTheHitterOrTheAttacker) {
  put_vec4(OBJ2 + LO_POSITION, {-5, 0, 0, 1});  // the attacker west of the object
  put_u32(HMSG + RHIT_DATA, data());
  put_u32(HMSG + RHIT_SIDE, u32(HSIDE2));
  put_u32(HMSG + RHIT_AMOUNT, 2);
  send(0x16fc20);
  ASSERT_EQ(damage_calls(), 1u);
  EXPECT_EQ(ops_of(OBJ, LO_SLOT_DAMAGE)[0].a[0], OBJ2);
  EXPECT_EQ(raised().back(), 135u) << "from the -x side: 90 degrees";
  // The message's own contact flags go to the hit response, not the record's.
  fresh();
  put_u32(HMSG + RHIT_DATA, data());
  put_u32(HMSG + RHIT_SIDE, u32(HSIDE2));
  put_u32(HMSG + RHIT_CONTACT, CONTACT_FULL);
  answers[{OBJ, LO_SLOT_FULL_TEST}] = 1;
  send(0x16fc20);
  EXPECT_EQ(damage_calls(), 0u);
  // A launched object: the direction from it.
  fresh();
  put_vec4(HMSG + 0x100, {0, 0, 0, 0});
  put_vec4(0x7a0000 + LO_POSITION, {5, 0, 0, 1});
  put_u32(HMSG + RHIT_HITTER, 0x7a0000);
  put_u32(HMSG + RHIT_DATA, data());
  put_u32(HMSG + RHIT_SIDE, u32(HSIDE2));
  send(0x16fc20);
  EXPECT_EQ(raised().back(), 134u);
}

TEST_F(LobjHitsMessages, ContactHitsWithAGivenPoint) {
  put_u32(OBJ2 + LO_CONTACT_DATA, data());
  put_u8(HMSG + CHIT_HAS_POINT, 1);
  put_u32(HMSG + CHIT_DATA, reacting_data());
  put_u32(HMSG + CHIT_FLAGS, 0x10);
  put_vec4(OBJ2 + LO_POSITION, {0, 5, 0, 1});
  send(0x16f140);
  EXPECT_EQ(damage_calls(), 1u);
  EXPECT_EQ(landed_notices(), 1u);
  EXPECT_FALSE(reacting()) << "no reaction on this path";
  EXPECT_EQ(raised().back(), 133u) << "the attacker at +y: the direction (0, -5) lies at 0 degrees";
  // The side gate reads the attacker's own contact data.
  fresh();
  put_u32(OBJ2 + LO_CONTACT_DATA, data(0x51, 0, 0, 0));
  put_u8(HMSG + CHIT_HAS_POINT, 1);
  send(0x16f140);
  EXPECT_EQ(damage_calls(), 0u);
}

TEST_F(LobjHitsMessages, ContactHitsSweepTheParts) {
  put_u32(OBJ2 + LO_CONTACT_DATA, data());
  put_u32(HMSG + CHIT_DATA, reacting_data());
  // A blade from (0,0,0) to (0,2,0) moved from x = -3 to x = +3: it crosses the box at the origin.
  put_mat4(HMSG + CHIT_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {3, -1, 0, 1}}});
  put_mat4(HMSG + CHIT_MATRIX_PREV, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-3, -1, 0, 1}}});
  put_vec4(HMSG + CHIT_FAR, {0, 2, 0, 1});
  put_vec4(HMSG + CHIT_NEAR, {0, 0, 0, 1});
  put_u32(HMSG + CHIT_SAMPLES, 3);
  send(0x16f140);
  EXPECT_EQ(damage_calls(), 0u) << "no parts: nothing at all";
  EXPECT_EQ(landed_notices(), 0u);
  hit_boxes({{0, 0, 0, 1}});
  send(0x16f140);
  EXPECT_EQ(damage_calls(), 1u);
  EXPECT_EQ(landed_notices(), 1u);
  EXPECT_TRUE(reacting());
}

TEST_F(LobjHitsMessages, StrikesTakeThePlainPathWhenAsked) {
  striker();
  put_u32(HMSG + STRIKE_STRIKER, STRIKER);
  put_u32(HMSG + STRIKE_SIDE, u32(HSIDE2));
  put_u32(HMSG + STRIKE_DATA, reacting_data());
  put_u32(HMSG + STRIKE_AMOUNT, 8);
  put_u8(HMSG + STRIKE_PLAIN, 1);
  put_vec4(HMSG + STRIKE_TIP, {1, 0, 0, 1});
  put_vec4(HMSG + STRIKE_START, {-1, 0, 0, 1});
  hit_boxes({{0, 0, 0, 1}});
  send(0x16f410);
  ASSERT_EQ(damage_calls(), 1u);
  EXPECT_EQ(ops_of(OBJ, LO_SLOT_DAMAGE)[0].a[2], 8u);
  ASSERT_EQ(ops_of(STRIKER, STRIKER_SLOT_LANDED).size(), 1u);
  EXPECT_EQ(ops_of(STRIKER, STRIKER_SLOT_LANDED)[0].a[0], OBJ);
  EXPECT_TRUE(reacting());
  // Guarded: turned away at the message's contact point with fraction 1.
  fresh();
  striker();
  put_u32(HMSG + STRIKE_STRIKER, STRIKER);
  put_u32(HMSG + STRIKE_SIDE, u32(HSIDE2));
  put_u32(HMSG + STRIKE_DATA, data());
  put_u8(OBJ + LO_F490, LO_F490_IMMUNE);
  put_vec4(HMSG + STRIKE_TIP, {0, 1, 0, 1});  // straight into the object's front (-y): 180 degrees
  put_f32(DEF + LODEF_GUARD_ARC, 10.0f);
  answers[{OBJ, LO_SLOT_GUARD}] = 1;
  send(0x16f410);
  ASSERT_EQ(ops_of(STRIKER, STRIKER_SLOT_TURNED).size(), 0u) << "guarded and immune is result 2";
  EXPECT_EQ(ops_of(STRIKER, STRIKER_SLOT_LANDED).size(), 1u);
  put_u8(OBJ + LO_F490, 0);
  put_f32(OBJ + LO_SLOTS8, 15.0f);
  send(0x16f410);
  ASSERT_EQ(ops_of(STRIKER, STRIKER_SLOT_TURNED).size(), 1u);
  EXPECT_EQ(ops_of(STRIKER, STRIKER_SLOT_TURNED)[0].a[0], HMSG + STRIKE_POINT);
  EXPECT_EQ(ops_of(STRIKER, STRIKER_SLOT_TURNED)[0].f, 1.0f);
}

TEST_F(LobjHitsMessages, StrikesSweepTheModelLengthenedByTheReach) {
  striker();
  hit_boxes({{0, 3, 0, 1}});
  put_f32(DEF + LODEF_REACH_A, 0.5f);
  put_f32(DEF + LODEF_REACH_B, 1.0f);
  put_u32(HMSG + STRIKE_STRIKER, STRIKER);
  put_u32(HMSG + STRIKE_SIDE, u32(HSIDE2));
  put_u32(HMSG + STRIKE_DATA, data());
  // The segment ends at the box's face (y = 2.5): only the lengthening reaches in.
  put_vec4(HMSG + STRIKE_START, {0, 0, 0, 1});
  put_vec4(HMSG + STRIKE_TIP, {0, 2.5f, 0, 1});
  send(0x16f410);
  ASSERT_EQ(damage_calls(), 1u);
  ASSERT_EQ(ops_of(STRIKER, STRIKER_SLOT_LANDED).size(), 1u);
  // Sticking: the striker's record allows it; a ControlledObject is never stuck to.
  fresh();
  striker();
  hit_boxes({{0, 3, 0, 1}});
  put_u32(HMSG + STRIKE_STRIKER, STRIKER);
  put_u32(HMSG + STRIKE_SIDE, u32(HSIDE2));
  put_u32(HMSG + STRIKE_DATA, data());
  put_vec4(HMSG + STRIKE_TIP, {0, 4, 0, 1});
  put_u32(STRIKER + STRIKER_STICK_RECORD, STRIKER + 0x800);  // its kind record allows sticking
  put_u8(STRIKER + 0x800 + KDEF_BYTE192, 1);
  send(0x16f410);
  const auto stuck = ops_of(STRIKER, STRIKER_SLOT_STUCK);
  ASSERT_EQ(stuck.size(), 1u);
  EXPECT_EQ(stuck[0].a[0], OBJ);
  EXPECT_EQ(stuck[0].a[1], 100u) << "the hit record's model point";
  // The contact matrix: the frame moved to the contact (0, 2.5, 0), then into the bone (-3 in y).
  EXPECT_EQ(get_f32(stuck[0].a[2] + 52), -0.5f);
  put_f32(OBJ + LO_SLOTS8, 15.0f);
  controlled(OBJ);
  send(0x16f410);
  EXPECT_EQ(ops_of(STRIKER, STRIKER_SLOT_STUCK).size(), 1u);
  EXPECT_EQ(ops_of(STRIKER, STRIKER_SLOT_LANDED).size(), 1u);
  // A miss ends the strike silently.
  fresh();
  striker();
  hit_boxes({{0, 30, 0, 1}});
  put_u32(HMSG + STRIKE_STRIKER, STRIKER);
  put_u32(HMSG + STRIKE_SIDE, u32(HSIDE2));
  put_u32(HMSG + STRIKE_DATA, data());
  put_vec4(HMSG + STRIKE_TIP, {0, 4, 0, 1});
  send(0x16f410);
  EXPECT_EQ(damage_calls(), 0u);
  EXPECT_TRUE(ops.size() == ops_of(MODEL, LO_MODEL_SLOT_BUSY).size()) << "nothing told";
}

// A sticking shot whose table is as the game's holds it (the kind objects' +80 a word of the
// family's own code, which no registration knows) is fixed to the model point of a large object
// it strikes: fixed there once with the contact matrix, its impact run on the struck object,
// attached and not finished. A player struck by it is never stuck to: the shot is told it
// landed and keeps its state.
TEST_F(LobjHitsMessages, AStickingShotIsFixedToTheModelPointItStrikes) {
  constexpr u32 STICK_WORD = 0x189680;  // between the family's first and last documented entries
  ASSERT_FALSE(guest_function_exists(STICK_WORD));
  struct Case {
    const char* name;
    bool player;
  } cases[] = {{"a large object", false}, {"a player", true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    fresh();
    recorders(KOB_VTABLE_ADDRESS, FN_STRIKER, 40);
    put_u32(KOB_VTABLE_ADDRESS + KOB_SLOT_STICK, STICK_WORD);
    testing::internal::CaptureStderr();
    bind_tables({{0x188000, 0x18d000}});
    testing::internal::GetCapturedStderr();  // the slots of the tables this test leaves empty
    striker();
    put_u32(STRIKER + LO_VTABLE, KOB_VTABLE_ADDRESS);
    put_u32(STRIKER + STRIKER_STICK_RECORD, STRIKER + 0x800);  // its kind record allows sticking
    put_u8(STRIKER + 0x800 + KDEF_BYTE192, 1);
    put_u32(STRIKER + KOB_STATE, 0);  // in flight
    put_u8(STRIKER + KOB_FINISHED, 1);
    hit_boxes({{0, 3, 0, 1}});
    put_u32(HMSG + STRIKE_STRIKER, STRIKER);
    put_u32(HMSG + STRIKE_SIDE, u32(HSIDE2));
    put_u32(HMSG + STRIKE_DATA, data());
    put_vec4(HMSG + STRIKE_TIP, {0, 4, 0, 1});
    if (k.player) controlled(OBJ);
    send(0x16f410);
    const auto fixed = ops_of(STRIKER, KOB_SLOT_FIX_TO), impacts = ops_of(STRIKER, KOB_SLOT_IMPACT);
    ASSERT_EQ(impacts.size(), 1u);
    EXPECT_EQ(impacts[0].a[0], OBJ);
    if (k.player) {
      EXPECT_TRUE(fixed.empty());
      EXPECT_EQ(get_u32(STRIKER + KOB_STATE), 0u);
      EXPECT_EQ(get_u8(STRIKER + KOB_FINISHED), 1u);
      continue;
    }
    ASSERT_EQ(fixed.size(), 1u);
    EXPECT_EQ(fixed[0].a[0], OBJ);
    EXPECT_EQ(fixed[0].a[1], 100u) << "the hit record's model point";
    // The contact matrix: the frame moved to the contact (0, 2.5, 0), then into the bone.
    EXPECT_EQ(get_f32(fixed[0].a[2] + 52), -0.5f);
    EXPECT_EQ(get_u32(STRIKER + KOB_STATE), KOB_STATE_ATTACHED);
    EXPECT_EQ(get_u8(STRIKER + KOB_FINISHED), 0u);
  }
}

TEST_F(LobjHitsMessages, DamageKindsNeverReachTheHitResponse) {
  struct Case {
    const char* name;
    u32 mask;
    u8 f491, f492;
    bool turned;
  };
  const Case cases[] = {
      {"immune to the kind", 1u << 3, 0, 0, true},
      {"deflecting", 0, 0, LO_F492_DEFLECTS, true},
      {"refusing kind hits", 0, LO_F491_NO_KIND_HITS, 0, true},
      {"a code-16 message", 1u << 2, 0, 0, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    fresh();
    striker(3);
    put_u32(OBJ + LO_VITALITY + VITAL_MASK, k.mask);
    put_u8(OBJ + LO_F491, k.f491);
    put_u8(OBJ + LO_F492, k.f492);
    put_u32(HMSG + STRIKE_STRIKER, STRIKER);
    put_u32(HMSG + STRIKE_SIDE, u32(HSIDE2));
    put_u32(HMSG + STRIKE_DATA, data());
    put_u32(HMSG + STRIKE_AMOUNT, 12);
    put_u32(HMSG + STRIKE_FLAGS, 0x99);
    put_u8(HMSG + STRIKE_PLAIN, 1);
    put_vec4(HMSG + STRIKE_TIP, {1, 2, 3, 1});
    put_vec4(HMSG + STRIKE_START, {0, 0, 0, 1});
    send(0x16f410);
    EXPECT_EQ(damage_calls(), 0u);
    EXPECT_EQ(ops_of(STRIKER, STRIKER_SLOT_TURNED).size(), k.turned ? 1u : 0u);
    EXPECT_EQ(ops_of(STRIKER, STRIKER_SLOT_LANDED).size(), k.turned ? 0u : 1u);
    const auto kind_hits = ops_of(OBJ, LO_SLOT_KIND_HIT);
    ASSERT_EQ(kind_hits.size(), k.turned ? 0u : 1u);
    if (k.turned) continue;
    const u32 m = kind_hits[0].a[0];
    EXPECT_EQ(get_u32(m + OMSG_TABLE), KHIT_TABLE);
    EXPECT_EQ(get_u16(m + OMSG_CODE), 16u);
    EXPECT_EQ(get_u16(m + OMSG_SIZE), 112u);
    EXPECT_EQ(get_u32(m + KHIT_ATTACKER), OBJ2);
    EXPECT_EQ(get_u32(m + KHIT_AMOUNT), 12u);
    EXPECT_EQ(get_u32(m + KHIT_DATA), HDATA);
    EXPECT_EQ(get_u32(m + KHIT_FLAGS), 0x99u);
    EXPECT_EQ(get_u32(m + KHIT_KIND), 3u);
    EXPECT_EQ(get_u8(m + KHIT_BYTE), 1u);
    EXPECT_EQ(get_vec4(m + KHIT_POINT), (Vec4{1, 2, 3, 1})) << "the tip on the plain path";
    EXPECT_EQ(get_vec4(m + KHIT_DIRECTION), (Vec4{1, 2, 3, 0}));
  }
}

}  // namespace
}  // namespace lobj_test
