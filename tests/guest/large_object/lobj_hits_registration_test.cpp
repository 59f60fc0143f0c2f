// Every guest entry of the hit code is in the function table and does its own work when reached
// through ps2_call.
#include <functional>

#include "tests/guest/large_object/lobj_hits_fixture.h"

namespace lobj_test {
namespace {

// Walks a table that pairs a guest address with a check, which arranges the memory its entry
// reads, calls that address and looks at a visible effect such as a recorded operation, a return
// value or a written field. Before a row runs, the loop rebuilds the fixture and applies shared
// defaults: the damage operation answers 0, the message is zeroed, OBJ2 is the attacker and the
// object's clock stands at 10. The check runs last, so it may override these and has to set up any
// other input itself.
constexpr u32 REGH_BODY = 0x748000, REGH_STRIKER = 0x749000, REGH_TABLE = 0x74a000, REGH_FN = 0x0ef000;

class LobjHitsRegistration : public LobjHitsTest {
 protected:
  // Gives the striking object its own recording table, so that calls on it are counted apart from
  // those on OBJ, and links it into the message. Has to be called from a check, after the loop has
  // zeroed HMSG; earlier, the striker, side and data words would be wiped.
  void striker(s32 kind) {
    recorders(REGH_TABLE, REGH_FN, 40);
    put_u32(REGH_STRIKER + LO_VTABLE, REGH_TABLE);
    put_u32(REGH_STRIKER + STRIKER_KIND, u32(kind));
    put_u32(REGH_STRIKER + STRIKER_DATA, HDATA);
    put_u32(HMSG + STRIKE_STRIKER, REGH_STRIKER);
    put_u32(HMSG + STRIKE_SIDE, u32(HSIDE2));
    put_u32(HMSG + STRIKE_DATA, data());
  }
  size_t damaged() { return ops_of(OBJ, LO_SLOT_DAMAGE).size(); }
  bool reacting() { return (get_u8(OBJ + LO_F489) & LO_F489_REACTION) != 0; }
};

TEST_F(LobjHitsRegistration, EveryEntryIsReachedThroughPs2Call) {
  struct Entry {
    u32 address;
    std::function<void(u32)> check;
  };
  const std::vector<Entry> entries = {
      // Timed reactions.
      {0x171d00, [&](u32 a) {
         put_u32(data() + CDATA_REACT_COUNT, 2);
         call(a, OBJ, 0u, HDATA);
         EXPECT_EQ(get_u32(OBJ + LO_REACTION_LEFT), 2u);
       }},
      {0x171d90, [&](u32 a) { call(a, OBJ, 0u, 4u, 5u, 0u, 0u, 0.5f); EXPECT_EQ(get_f32(OBJ + LO_REACTION_INTERVAL), 0.5f); }},
      // Hit messages.
      {0x16efd0, [&](u32 a) {
         put_u32(OBJ + LO_BODY, REGH_BODY);
         put_u32(HMSG + AREA_DATA, data());
         call(a, OBJ, HMSG);
         EXPECT_EQ(damaged(), 1u);
       }},
      {0x16f0b0, [&](u32 a) { call(a, OBJ, HMSG); EXPECT_EQ(damaged(), 1u); }},
      {0x16f140, [&](u32 a) {
         put_u32(OBJ2 + LO_CONTACT_DATA, data());
         put_u8(HMSG + CHIT_HAS_POINT, 1);
         call(a, OBJ, HMSG);
         EXPECT_EQ(ops_of(OBJ, LO_SLOT_HIT_LANDED).size(), 1u);
       }},
      {0x16fc20, [&](u32 a) { put_u32(HMSG + RHIT_DATA, data()); call(a, OBJ, HMSG); EXPECT_EQ(damaged(), 1u); }},
      {0x16fd30, [&](u32 a) {
         put_u32(HMSG + HIT_DATA, data());
         call(a, OBJ, HMSG);
         EXPECT_EQ(ops_of(OBJ, LO_SLOT_HIT_LANDED).size(), 1u);
       }},
      {0x16fea0, [&](u32 a) { call(a, OBJ, HMSG); EXPECT_EQ(ops_of(OBJ, LO_SLOT_DAMAGE).at(0).a[0], 0u); }},
      {0x16ff10, [&](u32 a) {
         // Immunity is running here and the damage operation is still expected, whereas the
         // 0x16cdd0 row below answers 0 under it: this entry does not stop at that timer.
         put_f32(OBJ + LO_HIT_IMMUNITY, 1.0f);
         call(a, OBJ, HMSG);
         EXPECT_EQ(damaged(), 1u);
       }},
      {0x170040, [&](u32 a) { call(a, OBJ, HMSG); EXPECT_EQ(ops_of(OBJ, LO_SLOT_HIT_LANDED).size(), 1u); }},
      // Strikes.
      {0x16f410, [&](u32 a) {
         striker(-1);
         call(a, OBJ, HMSG);
         EXPECT_EQ(ops_of(REGH_STRIKER, STRIKER_SLOT_LANDED).size(), 1u);
       }},
      {0x16f510, [&](u32 a) {
         striker(-1);
         // The box centre (0, 3, 0) lies between the origin, where the zeroed message leaves the
         // other strike points, and the tip at (0, 4, 0).
         hit_boxes({{0, 3, 0, 1}});
         put_vec4(HMSG + STRIKE_TIP, {0, 4, 0, 1});
         call(a, OBJ, HMSG);
         EXPECT_EQ(damaged(), 1u);
       }},
      {0x16f920, [&](u32 a) {
         striker(-1);
         put_u8(OBJ + LO_F492, LO_F492_DEFLECTS);
         call(a, OBJ, HMSG);
         EXPECT_EQ(ops_of(REGH_STRIKER, STRIKER_SLOT_TURNED).size(), 1u);
       }},
      {0x16faa0, [&](u32 a) {
         striker(2);
         call(a, OBJ, HMSG, HMSG + STRIKE_POINT, HMSG + STRIKE_TIP, HMSG + STRIKE_START, 0.25f);
         EXPECT_EQ(ops_of(OBJ, LO_SLOT_KIND_HIT).size(), 1u);
       }},
      // Hit response and its tests.
      {0x16ce70, [&](u32 a) {
         // The eight register arguments are used up, so the direction pointer travels on the
         // stack, at sp + 8.
         put_u32(reg_u32(ctx, R_SP) + 8, HDIR);
         // 2 and not 3, because the damage operation is reached but gives the loop's default
         // answer, 0.
         EXPECT_EQ(call<u32>(a, OBJ, OBJ2, OBJ2, 5u, 0u, 0u, 0u, 0u), 2u);
         EXPECT_EQ(damaged(), 1u);
       }},
      {0x16cdd0, [&](u32 a) {
         put_f32(OBJ + LO_HIT_IMMUNITY, 0.5f);
         EXPECT_EQ(call<u32>(a, OBJ, OBJ2, OBJ2, 5u, 0u, 0u, 0u), 0u);
       }},
      {0x16efb0, [&](u32 a) {
         EXPECT_EQ(call<u32>(a, data(0x51, 0x24)), 0x24u);
         EXPECT_EQ(call<u32>(a, 0u), 0u);
       }},
      {0x16cb10, [&](u32 a) { put_u8(OBJ + LO_F490, LO_F490_IMMUNE); EXPECT_EQ(call<u32>(a, OBJ, 0u), 1u); }},
      {0x16cb90, [&](u32 a) { put_u8(OBJ + LO_F490, LO_F490_GATE_B); EXPECT_EQ(call<u32>(a, OBJ, 0u), 1u); }},
      {0x16cd60, [&](u32 a) { put_u8(OBJ + LO_F490, LO_F490_GATE_C); EXPECT_EQ(call<u32>(a, OBJ, 0u), 1u); }},
      {0x16cc00, [&](u32 a) {
         put_u32(DEF + LODEF_STREAK, 1);
         controlled(OBJ2);
         EXPECT_EQ(call<u32>(a, OBJ, OBJ2), 0u);
         EXPECT_EQ(get_u32(OBJ + LO_STREAK_ATTACKER), OBJ2);
       }},
      {0x16ccc0, [&](u32 a) {
         put_u32(DEF + LODEF_SIDE, 1);
         // 1 against 0 still answers 1: a side of 0 matches, so this is not a plain comparison.
         put_u32(HDEF2 + LODEF_SIDE, 0);
         EXPECT_EQ(call<u32>(a, OBJ, OBJ2), 1u);
       }},
      {0x173470, [&](u32 a) { put_u32(OBJ + LO_REACTION_MASK, 2); EXPECT_EQ(call<u32>(a, OBJ, 1u, 0u), 1u); }},
      // Damage and health.
      {0x16e320, [&](u32 a) {
         EXPECT_EQ(call<s32>(a, OBJ, OBJ2, 0u, 9u, 0u), 9);
         // 100 - 9: the rebuilt object has to start with 100 health.
         EXPECT_EQ(get_u32(OBJ + LO_HEALTH), 91u);
       }},
      // Hit sound and rumble.
      {0x16deb0, [&](u32 a) {
         const u32 table = 0x74b000, entries = 0x74b100;
         put_u32(DEF + LODEF_HIT_SOUNDS, 33);
         table_register(ctx, HSOUND_CATEGORY, 12, table + 0x80, table);
         put_u32(table + 0x80 + TIMAGE_ROW_COUNT, 1);
         // The row is three words, 12 bytes like the size registered above, and its first word,
         // 33, is the id the definition holds.
         put_words(table, {33, 1, entries});
         call(a, OBJ, data(), 0u, 1u);
         EXPECT_EQ(ops_of(OBJ, LO_SLOT_DEFENCE).size(), 1u) << "the no-damage hit asks for the guard";
       }},
      {0x173400, [&](u32 a) {
         put_u32(OBJ + LO_GO464, 0x7a0000);
         put_u32(0x7a0000 + LO_GO464_KIND, LO_GUARD_PART_KIND);
         put_u8(OBJ + LO_F491, 1 << LO_F491_GO464_SHIFT);
         EXPECT_EQ(call<u32>(a, OBJ), 1u);
       }},
      {0x16e2d0, [&](u32 a) {
         registered(0, OBJ2, 0, 0, 1);
         put_u8(RUMBLE_ENABLE, 1);
         call(a, 0u, OBJ2);
         // The bits of 0.21f, the effect's duration in seconds.
         EXPECT_EQ(get_u32(RUMBLE_EFFECTS + 4), 0x3e570a3du);
       }},
      {0x16e250, [&](u32 a) {
         registered(0, OBJ2, 0, 0, 1);
         put_u8(RUMBLE_ENABLE, 1);
         call(a, OBJ2, 0.5f, 1.5f);
         EXPECT_EQ(get_f32(RUMBLE_EFFECTS + 4), 1.5f);
       }},
      // Weapon sweep and part effects.
      {0x16ed50, [&](u32 a) {
         hit_boxes({{0, 0, 0, 1}});
         // The fourth row is the translation, so the two placements stand at x = 2 and x = -2,
         // with the box at the origin halfway between.
         put_mat4(0x74c000, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {2, 0, 0, 1}}});
         put_mat4(0x74c040, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-2, 0, 0, 1}}});
         EXPECT_EQ(call<s32>(a, OBJ, 0x74c000u, 0x74c040u, 0x74c080u, 0x74c090u, 2u, 0x74c0a0u), 0);
       }},
      {0x16e0a0, [&](u32 a) {
         effect_objects(1);
         hit_boxes({{0, 0, 0, 1}});
         put_vec4(HDIR, {0, 1, 0, 0});
         call(a, OBJ, 5u, 0u, HDIR);
         EXPECT_EQ(effects_in_use().size(), 1u);
       }},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    // ASSERT leaves the whole test, so an unregistered address is reported and not called; later
    // rows do not run then.
    ASSERT_NE(guest_function_find(e.address), nullptr);
    fresh();
    answers[{OBJ, LO_SLOT_DAMAGE}] = 0;
    // Clears 72 words so that a striker or data pointer from an earlier row cannot steer this one.
    for (u32 k = 0; k < 0x120; k += 4) put_u32(HMSG + k, 0);
    put_u32(HMSG + HMSG_ATTACKER, OBJ2);
    put_f32(OBJ + LO_SLOTS8, 10.0f);
    e.check(e.address);
  }
  // Keeps the table from losing a row unnoticed; the number has to change with the table.
  EXPECT_EQ(entries.size(), 30u);
}

}  // namespace
}  // namespace lobj_test
