/*
 * Runs commands of the large object through the dispatcher at 0x176330 and compares what they
 * leave behind with fixed values. A test prepares OBJ and its model, attachments or target in
 * guest memory; run then turns a handler address into its table code, and exec writes that code
 * and six parameter words into one shared record and makes the call. Results are read back from
 * guest memory, from the ops log of the object's operations, and from the relays and received
 * lists. Replies put in answers hold until they are replaced and the logs grow until they are
 * cleared, so the order of steps inside a test matters.
 */
#include <functional>
#include <string>

#include "guest/large_object/lobj_actions.h"
#include "guest/model/model.h"
#include "tests/guest/large_object/lobj_commands_fixture.h"

namespace lobj_test {
namespace {

constexpr u32 CTRL_FLAGS = 0x3997d4, OBJSLOT0 = 0x3997d0, CTRL_NODES = 0x3a9ec0;
constexpr u32 PCS_MODIFIER_LIST = 3784;

using LobjCommands = LobjCommandsTest;

// Parameters travel as 32-bit words, so a float is passed as its bit pattern.
u32 F(f32 v) { return f32_bits(v); }

// Flag and value commands: one bit changes, the others stay; every command answers 1.
TEST_F(LobjCommands, FlagAndValueCommands) {
  // A row fills the flag bytes with `before`, runs the handler and expects `after` in the one byte
  // at `byte`, plus the listed words of the object. Starting from 0x00 shows which bits are set,
  // starting from 0xff which are cleared: 0x176ec4 with first parameter 1 turns 0x00 into 0x30,
  // and with 0 turns 0xff into 0xdf, so only bit 0x20 is cleared.
  struct Case {
    u32 handler;
    std::vector<u32> p;
    u32 byte;
    u8 before, after;
    std::vector<std::pair<u32, u32>> words;
  } cases[] = {
      {0x176ec4, {1, 7, 9}, LO_F490, 0x00, 0x30, {{2080, 7}, {2076, 9}}},
      {0x176ec4, {0, 7, 9}, LO_F490, 0xff, 0xdf, {}},
      {0x176f10, {}, LO_F490, 0xff, 0xef, {}},
      {0x176f30, {5}, LO_F490, 0x00, 0x00, {{2092, 5}}},
      {0x176f3c, {3, 4}, LO_F490, 0x00, 0x40, {{2072, 3}, {2068, 4}}},
      {0x176f68, {}, LO_F490, 0xff, 0xbf, {}},
      {0x176f88, {3, 4}, LO_F490, 0x00, 0x80, {{2088, 3}, {2084, 4}}},
      {0x176fb4, {}, LO_F490, 0xff, 0x7f, {}},
      {0x176fd4, {}, LO_F491, 0x00, 0x01, {}},
      {0x176ff0, {}, LO_F491, 0xff, 0xfe, {}},
      {0x17700c, {1}, LO_F488, 0x00, 0x60, {}},
      {0x17700c, {0}, LO_F488, 0xff, 0xbf, {}},
      {0x177048, {}, LO_F488, 0xff, 0xdf, {}},
      {0x177068, {}, LO_F488, 0x00, 0x08, {}},
      {0x177084, {}, LO_F488, 0xff, 0xf7, {}},
      {0x1770a4, {}, LO_F489, 0x00, 0x40, {}},
      {0x1770c0, {}, LO_F489, 0xff, 0xbf, {}},
      {0x177330, {6}, LO_F493, 0x00, 0x08, {{2240, 6}}},
      {0x177354, {}, LO_F493, 0xff, 0xf7, {}},
      {0x177374, {}, LO_F493, 0x00, 0x30, {}},
      {0x1773a8, {0}, LO_F493, 0x00, 0x20, {}},
      {0x1773a8, {1}, LO_F493, 0xff, 0xcf, {}},
      {0x1773f0, {}, LO_F493, 0x00, 0x40, {}},
      {0x17740c, {}, LO_F493, 0xff, 0xbf, {}},
      {0x17742c, {}, LO_F493, 0x00, 0x80, {}},
      {0x177448, {}, LO_F493, 0xff, 0x7f, {}},
      {0x176df4, {}, LOCMD_ROTATION_LOCK, 0x00, 0x01, {}},
      {0x176e00, {}, LOCMD_ROTATION_LOCK, 0x07, 0x00, {}},
  };
  for (const Case& k : cases) {
    // The object is shared by all rows, so the flag bytes are filled again each time; otherwise
    // bits left by the previous row would show up in the result.
    for (u32 b = LO_F488; b <= LO_F495; ++b) put_u8(OBJ + b, k.before);
    put_u8(OBJ + LOCMD_ROTATION_LOCK, k.before);
    EXPECT_EQ(run(k.handler, k.p), 1u) << std::hex << k.handler;
    EXPECT_EQ(get_u8(OBJ + k.byte), k.after) << std::hex << k.handler;
    // The words hold parameters the command stored: {1, 7, 9} to 0x176ec4 puts 7 at 2080 and 9 at
    // 2076.
    for (auto [field, value] : k.words) EXPECT_EQ(get_u32(OBJ + field), value) << std::hex << k.handler;
  }
}

// The bound is checked before the table is read. Row 60 gets the handler that sets the rotation
// lock to 1, so a lock still 0 after code 60 shows that the row was not used.
TEST_F(LobjCommands, CodesOfSixtyAndAboveDoNothing) {
  put_u32(LOCMD_HANDLERS + 4 * 60, 0x176df4);  // a word past the table is not read
  // 0xffff is also what code_of gives for an address not in its list, so run with a mistyped
  // handler would answer 1 and do nothing.
  for (u32 code : {60u, 61u, 0xffffu}) {
    put_u8(OBJ + LOCMD_ROTATION_LOCK, 0);
    EXPECT_EQ(exec(code), 1u);
    EXPECT_EQ(get_u8(OBJ + LOCMD_ROTATION_LOCK), 0u);
  }
  EXPECT_TRUE(ops.empty());
  // a table word that is none of the handlers is entered with the command's arguments
  constexpr u32 ELSEWHERE = 0x0e9100;
  std::vector<u32> seen;
  on_call(ELSEWHERE, [&](GuestContext& c) {
    seen = {reg_u32(c, R_A0), reg_u32(c, R_A1), reg_u32(c, R_A2), reg_u32(c, R_A3)};
  });
  // Replaces the row of code 7 for this test; SetUp writes the row again for the next one. The 4
  // and 9 below are the bone and the state, which must arrive in a2 and a3.
  put_u32(LOCMD_HANDLERS + 4 * 7, ELSEWHERE);
  EXPECT_EQ(exec(7, {}, 4, 9), 1u);
  EXPECT_EQ(seen, (std::vector<u32>{OBJ, LOCMD_T_RECORD, 4, 9}));
}

// Commands that call the object's own operations, and the relay records to the link helper's
// object.
TEST_F(LobjCommands, OperationsAndRelays) {
  // An expected operation: its byte offset in the object's function table and the two arguments
  // that follow the object.
  struct Call {
    u32 slot, a1, a2;
  };
  // Bone and state select the path. 0x176a4c and 0x176ae4 call the object's own operation for bone
  // 0 but send a relay record carrying the bone for bone 3. 0x176c7c relays only when the state
  // passed equals the object's state id, here -1, so 0xffffffff relays and 5 does not.
  struct Case {
    u32 handler;
    std::vector<u32> p;
    u32 bone, state;
    std::vector<Call> calls;
    std::vector<RelayRecord> relays;
  } cases[] = {
      {0x176390, {9}, 0, 0, {{96, 1, 9}}, {}},
      {0x1763ac, {9}, 0, 0, {{96, 0, 9}}, {}},
      {0x1763c8, {70}, 4, 0, {{96, 0, 0xffffffff}, {492, LOCMD_T_REC5, 4}}, {}},
      {0x1763c8, {71}, 4, 0, {{96, 0, 0xffffffff}}, {}},
      {0x176a4c, {77}, 0, 0, {{188, 0, 0}}, {}},
      {0x176a4c, {77}, 3, 0, {}, {{LOCMD_T_RELAY_OBJECT, LORELAY_TABLE_A, 1, 3}}},
      {0x176ae4, {}, 0, 0, {{192, 0, 0}}, {}},
      {0x176ae4, {}, 3, 0, {}, {{LOCMD_T_RELAY_OBJECT, LORELAY_TABLE_A, 0, 3}}},
      {0x176c7c, {}, 2, 0xffffffff, {}, {{LOCMD_T_RELAY_OBJECT, LORELAY_TABLE_B, 1, 2}}},
      {0x176c7c, {}, 2, 5, {}, {}},
      {0x176ccc, {}, 2, 0, {}, {{LOCMD_T_RELAY_OBJECT, LORELAY_TABLE_B, 0, 2}}},
      {0x176d2c, {5}, 0, 0, {{216, 5, 0}}, {}},
      {0x177104, {2, 77}, 0, 0, {{484, 2, 0xabc}}, {}},
  };
  // Slot 2 of the attachments, at 4 bytes a slot: 0x177104 with first parameter 2 must pass this
  // word on as its second argument.
  put_u32(OBJ + LO_ATTACHMENTS + 8, 0xabc);
  put_u32(OBJ + LO_RUNNER, 0);  // no state machine: the state id is -1
  for (const Case& k : cases) {
    ops.clear();
    relays.clear();
    EXPECT_EQ(run(k.handler, k.p, k.bone, k.state), 1u);
    // Keeps the calls on OBJ alone and drops the remap questions, so a row lists just the
    // operations that carry out its command.
    std::vector<Op> own;
    for (const Op& op : ops)
      if (op.object == OBJ && op.slot != LOCMD_SLOT_ATTACK_REMAP) own.push_back(op);
    // Has to stop the test on a mismatch, because the loop below indexes the row's calls by the
    // position in `own`.
    ASSERT_EQ(own.size(), k.calls.size()) << std::hex << k.handler;
    for (size_t i = 0; i < own.size(); ++i) {
      EXPECT_EQ(own[i].slot, k.calls[i].slot) << std::hex << k.handler;
      // The arguments of 188 and 192 are not compared; the zeros in their rows are fillers. For
      // 216 only the first argument is.
      if (k.calls[i].slot == 188 || k.calls[i].slot == 192) continue;
      EXPECT_EQ(own[i].a[0], k.calls[i].a1) << std::hex << k.handler;
      if (k.calls[i].slot != 216) {
        EXPECT_EQ(own[i].a[1], k.calls[i].a2) << std::hex << k.handler;
      }
    }
    EXPECT_EQ(relays, k.relays) << std::hex << k.handler;
  }
  // no link helper: no relay
  put_u32(OBJ + LO_HELPER_B, 0);
  // The same command with bone 2 relayed one record in the table above, so the missing helper is
  // the only difference.
  relays.clear();
  run(0x176ccc, {}, 2);
  EXPECT_TRUE(relays.empty());
}

TEST_F(LobjCommands, AttackRecordsAreTakenThroughTheRemap) {
  // A value that is no record's address, so the check below can tell a stored record from an
  // untouched field.
  put_u32(OBJ + LO_CONTACT_DATA, 0x1234);
  run(0x176a4c, {301});
  EXPECT_EQ(get_u32(OBJ + LO_CONTACT_DATA), attack(1));
  // The remap answers with a record's address, not an id: asking for 300 now yields attack(2), the
  // record of id 302.
  answers[{OBJ, LOCMD_SLOT_ATTACK_REMAP}] = attack(2);
  run(0x176a4c, {300});
  EXPECT_EQ(get_u32(OBJ + LO_CONTACT_DATA), attack(2));
  EXPECT_EQ(ops_of(OBJ, LOCMD_SLOT_ATTACK_REMAP).back().a[0], 300u) << "asked with the record's id";
  run(0x176a4c, {399});  // no such record: kept
  EXPECT_EQ(get_u32(OBJ + LO_CONTACT_DATA), attack(2));

  // the three strike commands run the melee query with the remapped record: its active
  // attachment's damage factor is asked once per strike; a record of no reach asks nothing
  put_u32(OBJ + LO_ATTACHMENTS, LOCMD_T_ATTACHMENT);
  put_u8(LOCMD_T_ATTACHMENT + LOMELEE_ACTIVE, 1);
  // The reach is set on attack(2) because the remap still answers with it; the strikes below ask
  // for id 300 but use this record.
  put_f32(attack(2) + LOMELEE_RADIUS, 1.0f);
  for (u32 h : {0x176bdcu, 0x176c2cu, 0x1772e0u}) run(h, {300});
  run(0x176bdc, {399});
  // ops is not cleared in this test, so the count is a running total: three strikes give 3, the
  // unknown id 399 adds none, and the strike with radius 0 below leaves it at 3.
  EXPECT_EQ(ops_of(OBJ, LOACT_SLOT_ATTACH_FACTOR).size(), 3u);
  put_f32(attack(2) + LOMELEE_RADIUS, 0.0f);
  run(0x176bdc, {300});
  EXPECT_EQ(ops_of(OBJ, LOACT_SLOT_ATTACH_FACTOR).size(), 3u);
}

TEST_F(LobjCommands, AttackMessageToTheTarget) {
  run(0x176b3c, {301});  // no target: nothing
  EXPECT_TRUE(received.empty());
  answers[{OBJ, LOCMD_SLOT_TARGET}] = OBJ2;
  put_u32(OBJ + LO_CONTACT_DATA, 0x5678);
  // With an id the message carries that record; with 0xffffffff it carries the object's current
  // contact data, here 0x5678.
  for (u32 p : {301u, 0xffffffffu}) {
    received.clear();
    run(0x176b3c, {p});
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].first, OBJ2);
    const std::vector<u32>& m = received[0].second;
    EXPECT_EQ(m[0], LOATK_TABLE);
    // The second word packs two halves: the message code in the low 16 bits and its size in bytes
    // in the high 16.
    EXPECT_EQ(m[1], LOATK_CODE | LOATK_BYTES << 16);
    for (u32 w = 2; w < 8; ++w) EXPECT_EQ(m[w], 0u);
    // Word 8 names the sender and word 9 the attack record; the words between the header and these
    // stay zero.
    EXPECT_EQ(m[8], OBJ);
    EXPECT_EQ(m[9], p == 301 ? attack(1) : 0x5678u);
  }
}

TEST_F(LobjCommands, PointEffectAtTheBoneOrThePosition) {
  model();
  put_u32(OBJ + LO_MODEL, MODEL);
  // No rotation and a translation of (10, 20, 30), equal to the position set below, so bone 2's
  // own offset (1, 2, 3) gives (11, 22, 33) at the bone and (10, 20, 30) at the position.
  put_mat4(OBJ + LO_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 20, 30, 1}}});
  put_vec4(OBJ + LO_POSITION, {10, 20, 30, 1});
  put_f32(OBJ + LOCMD_HEADING, 0.75f);
  // Matrices take 64 bytes and their translation is the fourth row, at +48.
  put_vec4(BONES + 64 * 2 + 48, {1, 2, 3, 1});
  struct Seen {
    u32 id;
    Vec4 point, angles;
    u32 bone;
  };
  std::vector<Seen> at;
  // The effect id comes in a1, the point and the angles by address in a2 and a3, and the bone in
  // t0. Both vectors are read during the call.
  on_call(FN_LO + LOCMD_SLOT_EFFECT_AT, [&](GuestContext& c) {
    at.push_back({reg_u32(c, R_A1), get_vec4(reg_u32(c, R_A2)), get_vec4(reg_u32(c, R_A3)),
                  reg_u32(c, R_T0)});
  });
  // An answer of 0xffffffff means no remap: the effect keeps its id 41.
  answers[{OBJ, LOCMD_SLOT_ID_REMAP}] = 0xffffffff;
  run(0x176410, {41}, 2);  // code 3, the model not busy: at the bone
  answers[{MODEL, LOCMD_MODEL_SLOT_BUSY}] = 1;
  run(0x176410, {41}, 2);  // busy: at the position
  ASSERT_EQ(at.size(), 2u);
  EXPECT_EQ(at[0].id, 41u);
  EXPECT_EQ(at[0].point, (Vec4{11, 22, 33, 1}));
  EXPECT_EQ(at[0].angles, (Vec4{0, 0, 0.75f, 0}));
  EXPECT_EQ(at[0].bone, 2u);
  EXPECT_EQ(at[1].point, (Vec4{10, 20, 30, 1}));
  // its other code asks for the effect by id only, the id remapped
  answers[{OBJ, LOCMD_SLOT_ID_REMAP}] = 12;
  // Needs exec, since code_of finds the first row of a shared handler and run would therefore
  // issue code 3 again.
  exec(58, {41}, 2);
  EXPECT_EQ(at.size(), 2u);
  ASSERT_EQ(ops_of(OBJ, LOCMD_SLOT_EFFECT_ID).size(), 1u);
  EXPECT_EQ(ops_of(OBJ, LOCMD_SLOT_EFFECT_ID)[0].a[0], 12u);
}

TEST_F(LobjCommands, EventsAndTheAppendedList) {
  run(0x176d04, {7});
  ASSERT_EQ(get_u32(OBJ + LO_EVENT_COUNT), 1u);
  // An event is one word, the kind in the low bits and the id above them: kind 1 with id 7.
  EXPECT_EQ(get_u32(OBJ + LO_EVENTS), 1u | 7u << LO_EVENT_ID_SHIFT);
  run(0x176d04, {8});
  run(0x176d18, {8});  // fires the queued kind-1 event 8 and takes it off the list
  EXPECT_EQ(ops_of(OBJ, LO_SLOT_FIRED).size(), 1u);
  EXPECT_EQ(get_u32(OBJ + LO_EVENT_COUNT), 1u);
  EXPECT_EQ(get_u32(OBJ + LO_EVENTS), 1u | 7u << LO_EVENT_ID_SHIFT);
  // The list holds four values: of the six appended, 1 to 4 stay in order and 5 and 6 are dropped.
  // The word just after the list must still be 0.
  for (u32 v = 1; v <= 6; ++v) run(0x177118, {v});
  EXPECT_EQ(get_u32(OBJ + LOCMD_LIST_COUNT), 4u);
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(get_u32(OBJ + LOCMD_LIST + 4 * i), i + 1);
  EXPECT_EQ(get_u32(OBJ + LOCMD_LIST + 16), 0u);
}

TEST_F(LobjCommands, ModelInstanceFlagAndAngle) {
  model();
  put_u32(OBJ + LO_MODEL, MODEL);
  put_u8(INST + MINST_FLAGS, 0);
  run(0x176db4, {F(0.5f)});
  EXPECT_EQ(get_u8(INST + MINST_FLAGS) & 0x10, 0x10);
  EXPECT_EQ(get_f32(INST + 200), 0.5f);
  run(0x176dd4, {F(0.25f)});
  EXPECT_EQ(get_u8(INST + MINST_FLAGS) & 0x10, 0);
  run(0x1770e0, {F(90.0f)});
  // The parameter is in degrees and is stored in radians, 90 becoming about 1.5708. The comparison
  // is exact, so the expected product is formed with fpu_mul rather than the host's
  // multiplication.
  EXPECT_EQ(get_f32(MODEL + LOCMD_MODEL_ANGLE), fpu_mul(90.0f, 0.017453292f));
}

TEST_F(LobjCommands, EffectObjectsStartOnlyWithinTheirCount) {
  constexpr u32 PART = 0x74c000, ATTACHED = 0, FLYING = 1, BANK = 452, EVENT = 456;
  // The number of effect objects is a bit field inside a flag byte. A count of 2 makes indices 0
  // and 1 valid, and only index 1 gets an object.
  put_u8(OBJ + LO_F491, 2 << LO_F491_GO464_SHIFT);
  put_u32(OBJ + LO_GO464 + 4, PART);
  put_u32(PART + LO_VTABLE, LO_VTABLE_ADDRESS);
  put_u32(PART + BANK, 0xffffffff);  // no sound
  put_u32(PART + EVENT, 0xffffffff);
  for (s32 p : {-1, 2, 0}) {  // out of range, and slot 0 empty
    run(0x1774b4, {u32(p)});
    EXPECT_EQ(get_u32(PART + LO_GO464_STATE), ATTACHED) << p;
  }
  run(0x1774b4, {1});
  EXPECT_EQ(get_u32(PART + LO_GO464_STATE), FLYING);
}

// The target is 10 units away and a heading of 0.5 is about 28.6 degrees off it. So range 11 with
// angle 45 turns, range 9 is too short and angle 20 too narrow. At heading 6.0 the wrapped
// difference of 0.28 is about 16 degrees, inside 30.
TEST_F(LobjCommands, TurnTowardsTheTargetWithinRangeAndAngle) {
  answers[{OBJ, LOCMD_SLOT_TARGET}] = OBJ2;
  put_vec4(OBJ2 + LO_POSITION, {0, -10, 0, 1});  // straight ahead at heading 0
  struct Case {
    f32 heading, range, angle;
    bool turned;
  } cases[] = {
      {0.5f, 11.0f, 45.0f, true},  {0.5f, 9.0f, 45.0f, false}, {0.5f, 11.0f, 20.0f, false},
      {6.0f, 11.0f, 30.0f, true},  // wraps: 0 - 6.0 is 0.28 after the wrap
  };
  for (const Case& k : cases) {
    // Position and heading are set again for each row, since a turn in the row before changes the
    // object.
    put_vec4(OBJ + LO_POSITION, {0, 0, 0, 1});
    put_f32(OBJ + LOCMD_HEADING, k.heading);
    // The lock byte must read 3 again after the command, whether or not the object turned.
    put_u8(OBJ + LOCMD_ROTATION_LOCK, 3);
    ops.clear();
    run(0x176e08, {F(k.range), F(k.angle)});
    EXPECT_EQ(!ops_of(OBJ, GOBJ_SLOT_SET_MATRIX).empty(), k.turned) << k.heading << " " << k.range;
    EXPECT_EQ(get_u8(OBJ + LOCMD_ROTATION_LOCK), 3u);
  }
}

// The damage command's worked example: 10 scaled by the attachment's 1.25 (13), then by the
// object's factor 2.0 (26).
TEST_F(LobjCommands, DamageToThePairPartner) {
  model();
  put_u32(OBJ + LO_MODEL, MODEL);
  put_u32(MODEL + LOCMD_PAIR_PARTNER, OBJ2);
  put_u32(MODEL + LOCMD_PAIR_RECORD, LOCMD_T_PAIR);
  put_u32(OBJ + LO_ATTACHMENTS, LOCMD_T_ATTACHMENT);
  put_u32(LOCMD_T_ATTACHMENT + LOATT_MODIFIER, LOCMD_T_MODIFIER);
  put_f32(LOCMD_T_MODIFIER + LOMOD_FACTOR, 1.25f);
  put_u32(LOCMD_T_MODIFIER + LOMOD_FLAGS, 0x100);
  put_u32(attack(0) + LOATKREC_AMOUNT, 10);
  put_u32(attack(0) + LOATKREC_FLAGS, 0x3);
  // The factor is a float result, so it is returned in f0 and not through answers.
  on_call(FN_LO + LOCMD_SLOT_DAMAGE_FACTOR, [](GuestContext& c) { c.fpr[0].f = 2.0f; });
  run(0x177148, {300});
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].first, OBJ2);
  const std::vector<u32>& m = received[0].second;
  EXPECT_EQ(m[0], LODMG_TABLE);
  EXPECT_EQ(m[1], LODMG_CODE | LODMG_BYTES << 16);
  EXPECT_EQ(m[8], OBJ);
  EXPECT_EQ(m[9], LOCMD_T_ATTACHMENT);
  EXPECT_EQ(m[10], attack(0));
  // Rounding comes after the first factor: 10 * 1.25 = 12.5 becomes 13, then 13 * 2 = 26. Rounding
  // only at the end would give 25.
  EXPECT_EQ(m[11], 26u);
  // The flags of the attack record (0x3) and of the attachment's modifier (0x100) are combined,
  // and the pair flag is added.
  EXPECT_EQ(m[12], 0x3u | 0x100u | LODMG_PAIR_FLAG);

  // a partner that has left the spawn table, no attachment, no record: nothing
  struct Case {
    const char* name;
    std::function<void()> set;
  } cases[] = {
      {"partner gone", [&] { put_u8(MODEL + LOCMD_PAIR_CHECKED, 1); }},
      {"no attachment", [&] { put_u32(OBJ + LO_ATTACHMENTS, 0); }},
      {"no partner", [&] { put_u32(MODEL + LOCMD_PAIR_PARTNER, 0); }},
  };
  for (const Case& k : cases) {
    k.set();
    received.clear();
    run(0x177148, {300});
    EXPECT_TRUE(received.empty()) << k.name;
  }
  run(0x177148, {399});
  EXPECT_TRUE(received.empty());
}

TEST_F(LobjCommands, ControllerNodesAndFlags) {
  put_vec4(OBJ + LO_POSITION, {1, 2, 3, 1});
  run(0x17669c);  // no controller set: nothing
  EXPECT_EQ(get_u8(CTRL_NODES + 4), 0u);
  // OBJSLOT0 holds the address of the controller set; while it is 0 the commands take no node.
  put_u32(OBJSLOT0, LOCMD_T_SET);
  run(0x176618, {F(9), F(9), F(9), F(9), F(9)});  // not in the object registry: nothing
  EXPECT_EQ(get_u8(CTRL_NODES + 4), 0u);
  run(0x17669c);
  // The set's list head now points at the first node, whose byte +4 marks it as taken.
  EXPECT_EQ(get_u32(LOCMD_T_SET + PCS_MODIFIER_LIST), CTRL_NODES);
  EXPECT_EQ(get_u8(CTRL_NODES + 4), 1u);
  // the node takes the five values in f12..f16 and 0 in f17, as the shake node keeps them
  EXPECT_EQ(get_vec4(CTRL_NODES + 20), (Vec4{0.4f, 0.4f, 0.4f, 2.0f}));
  EXPECT_EQ(get_f32(CTRL_NODES + 44), 50.0f);
  EXPECT_EQ(get_f32(CTRL_NODES + 64), 0.0f);
  EXPECT_EQ(get_vec4(CTRL_NODES + 48), (Vec4{1, 2, 3, 1}));
  run(0x176720);
  // Nodes are 128 bytes apart. The first is still taken, so this command gets the second one.
  EXPECT_EQ(get_f32(CTRL_NODES + 128 + 32), 2.5f);
  EXPECT_EQ(get_f32(CTRL_NODES + 128 + 44), 100.0f);
  put_u32(CTRL_FLAGS, 0x10);
  run(0x1774a4);
  run(0x1774f4);
  // The two commands together add bits 0x1 and 0x2 and keep the 0x10 that was there.
  EXPECT_EQ(get_u32(CTRL_FLAGS), 0x13u);
}

// Vibration of the object's pad: only for an active registered object with a pad, a strength
// and a duration.
TEST_F(LobjCommands, PadVibration) {
  // Each pad has 120 bytes of effects, ten of 12 bytes, so pad 1 begins at EFFECTS + 120.
  constexpr u32 RUMBLE_ENABLED = 0x399a9c, EFFECTS = 0x3cfd00, PAD_EFFECTS = 120, EFFECT = 12;
  struct Case {
    const char* name;
    u8 active;
    s32 pad;
    f32 strength, duration;
    bool started;
  } cases[] = {
      {"started", 1, 1, 0.5f, 0.75f, true},   {"inactive", 0, 1, 0.5f, 0.75f, false},
      {"no pad", 1, -1, 0.5f, 0.75f, false},  {"no strength", 1, 1, 0.0f, 0.75f, false},
      {"no duration", 1, 1, 0.5f, 0.0f, false},
  };
  put_u8(RUMBLE_ENABLED + 1, 1);
  for (const Case& k : cases) {
    // Clears pad 1's effects, or the one started by the first row would be found again in the
    // later rows.
    for (u32 w = 0; w < PAD_EFFECTS; w += 4) put_u32(EFFECTS + PAD_EFFECTS + w, 0);
    put_words(REGISTRY_SLOTS, {0, OBJ, u32(k.pad), k.active});
    run(0x1767a0, {1, F(k.strength), F(k.duration)});
    bool started = false;
    // An effect counts as started when its word at +4 holds the duration. The test for a duration
    // above 0 is needed because a cleared effect would otherwise match the row whose duration is
    // 0.
    for (u32 e = 0; e < 10; ++e)
      started |= get_f32(EFFECTS + PAD_EFFECTS + EFFECT * e + 4) == k.duration && k.duration > 0.0f;
    EXPECT_EQ(started, k.started) << k.name;
  }
}

TEST_F(LobjCommands, ScriptEventOfTheComponent) {
  // The component's script object runs the function the record names.
  const test::ScriptImage img = counting_script(0x74d000, {{"Wave", 0x40}, {"Other", 0x44}});
  put_string(LOCMD_T_RECORD + LOCMD_NAME, "Wave");
  exec(code_of(0x17747c));  // no component
  put_u32(OBJ + LO_COMPONENT, COMPONENT);
  put_u32(COMPONENT + LOC_SCRIPT, 0);
  exec(code_of(0x17747c));  // no script object
  EXPECT_EQ(get_u32(img.base + 0x40), 0u);  // neither run reached a script
  put_u32(COMPONENT + LOC_SCRIPT, 0x74d000);
  // exec would overwrite the six parameter words, so here the code and the name are written
  // directly and the dispatcher is called without it.
  put_u16(LOCMD_T_RECORD, u16(code_of(0x17747c)));
  put_string(LOCMD_T_RECORD + LOCMD_NAME, "Wave");
  call<u32>(0x176330, OBJ, LOCMD_T_RECORD, 0u, 0u);
  // Each script function counts its own runs: "Wave" ran once, and "Other" must still be at 0.
  EXPECT_EQ(get_u32(img.base + 0x40), 1u);
  EXPECT_EQ(get_u32(img.base + 0x44), 0u);
}

}  // namespace
}  // namespace lobj_test
