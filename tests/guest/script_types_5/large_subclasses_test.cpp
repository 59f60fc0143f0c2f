// ScriptType10's hit filter (damage for flagged hits, the reaction alone otherwise) and
// ScriptType09's return to its saved place, on real large objects.
#include "guest/script_types_5/script_types_5.h"
#include "tests/guest/large_object/lobj_hits_fixture.h"

namespace lobj_test {
namespace large_subclasses_test {

// Calls the constructors and one overriding behaviour of two large-object classes on objects from
// the shared hit fixture. For ScriptType10 a hit's flags decide whether it lowers the health or
// only starts the reaction. For ScriptType09 the saved position is handed to the matrix slot and
// the velocity is cleared.
constexpr u32 TAKE_HIT = 0x2e18f0, RETURN_HOME = 0x2e48e0;

class LargeSubclasses : public LobjHitsTest {};

TEST_F(LargeSubclasses, ConstructorsGiveTheirOwnClass) {
  EXPECT_EQ(call<u32>(0x2e18b0, OBJ), OBJ);
  EXPECT_EQ(get_u32(OBJ + GOBJ_VTABLE), ST10_VTABLE);
  EXPECT_EQ(get_u32(OBJ + GOBJ_DESCRIPTOR), ST10_CLASS);
  EXPECT_EQ(call<u32>(0x2e48a0, OBJ2), OBJ2);
  EXPECT_EQ(get_u32(OBJ2 + GOBJ_VTABLE), ST09_VTABLE);
  EXPECT_EQ(get_u32(OBJ2 + GOBJ_DESCRIPTOR), ST09_CLASS);
}

TEST_F(LargeSubclasses, OnlyFlaggedHitsDamage) {
  struct Case {
    const char* name;
    bool record;
    u32 hit_flags;
    s32 amount, result, health;
    bool reacts;
  } cases[] = {
      {"bit 0x20 alone damages", true, 0x20, 10, 10, 90, false},
      {"bit 0x800000", true, 0x800000, 4, 4, 96, false},
      {"unflagged: the reaction only", true, 0, 5, 0, 100, true},
      {"another bit: the reaction only", true, 0x1000, 5, 0, 100, true},
      {"no record and nothing to deal", false, 0, 0, 0, 100, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Each row counts from a health of 100, so an amount of 10 has to leave 90 and a reaction from
    // an earlier row must be gone.
    fresh();
    const u32 d = data();
    put_u32(d + ST10_HIT_FLAGS, k.hit_flags);
    put_words(d + CDATA_REACT_COUNT, {3, f32_bits(2.0f), 10, 0, 50});
    // The result is the damage dealt, so an unflagged hit of 5 returns 0. The last row passes a
    // null record, which must cause neither damage nor a reaction.
    EXPECT_EQ(call<s32>(TAKE_HIT, OBJ, OBJ2, k.record ? d : 0u, u32(k.amount), 0u), k.result);
    EXPECT_EQ(s32(get_u32(OBJ + LO_HEALTH)), k.health);
    EXPECT_EQ((get_u8(OBJ + LO_F489) & LO_F489_REACTION) != 0, k.reacts);
  }
}

TEST_F(LargeSubclasses, ReturnHomeRestoresThePlaceAndStops) {
  constexpr u32 SET_MATRIX = 0x0ef000;
  call<u32>(0x2e48a0, OBJ);
  recorders(ST09_VTABLE, FN_LO);
  std::vector<f32> placed;
  put_u32(ST09_VTABLE + GOBJ_SLOT_SET_MATRIX, SET_MATRIX);
  // The translation is copied out during the call, since the matrix passed in need not outlive it.
  // It starts 48 bytes in, after three rows of 16.
  on_call(SET_MATRIX, [&](GuestContext& c) {
    for (u32 i = 0; i < 3; ++i) placed.push_back(mem_loadf(reg_u32(c, R_A1) + 48 + 4 * i));
  });
  put_words(OBJ + ST09_SAVED_POSITION, {f32_bits(1.0f), f32_bits(2.0f), f32_bits(3.0f), f32_bits(1.0f)});
  // All four words start nonzero, so the loop below shows that the fourth is cleared too.
  put_words(OBJ + ST09_VELOCITY, {f32_bits(5.0f), f32_bits(6.0f), f32_bits(7.0f), f32_bits(8.0f)});
  // Drop what was recorded so far, so that the single move counted at the end belongs to the
  // return.
  ops.clear();
  call<void>(RETURN_HOME, OBJ);
  EXPECT_EQ(placed, (std::vector<f32>{1.0f, 2.0f, 3.0f}));
  for (u32 w = 0; w < 16; w += 4) EXPECT_EQ(get_u32(OBJ + ST09_VELOCITY + w), 0u) << w;
  EXPECT_EQ(ops_of(OBJ, ST09_OP_MOVED).size(), 1u);
}

}  // namespace large_subclasses_test
}  // namespace lobj_test
