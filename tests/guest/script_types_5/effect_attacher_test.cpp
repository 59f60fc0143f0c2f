// The effect attacher on the attacher tests' fixture (a large object as the target, plain objects
// that keep their messages, kind and strike records in their data tables, the sound request
// kept) with a real effect handle registry behind `handle_create`.
#include <array>

#include "guest/effects/effects.h"
#include "guest/script_types_5/effect_attacher.h"
#include "tests/guest/script_types_3/attachers_fixture.h"
#include "tests/guest/state_classes_2/effects_plant.h"

namespace attachers_test {
namespace effect_attacher_test {

// Drives the effect attacher's functions by address, on an attacher built in one guest slot,
// through construction, bind, update, the loss of an object and release. Bind looks up the kind's
// record, spawns up to three effects, sends a strike message to the object linked to the target
// and requests a sound; update then aims effect C and counts the time. The fixture records
// operations, messages, sounds and matrices as the guest code makes them, and the tests read these
// logs along with the attacher's fields. A kind's record must be planted before bind, or only the
// base part of bind runs.
constexpr u32 CTOR = 0x2d31c0, BIND = 0x2d3210, KIND = 0x2d3640, RELEASE = 0x2d3650,
              UPDATE = 0x2d36b0, GONE = 0x2d38f0;
constexpr u32 HEAP_BOTTOM_AT = 0x399a60, HEAP_FREE_AT = 0x399a64, HEAP = 0x800000;
constexpr s32 FX_A = 11, FX_B = 12, FX_C = 13, STRIKE_ID = 77;
constexpr u32 LINKED_DEF = 0x7e9000, PLACEMENT = 0x77, INDEX = 2;

class EffectAttacher : public AttachersTest {
 protected:
  void SetUp() override {
    AttachersTest::SetUp();
    put_u32(HEAP_BOTTOM_AT, HEAP);
    put_u32(HEAP_FREE_AT, 0x100000);
    // The position of each word is the operation's slot: bind is word 2, release 3, update 4, kind
    // 6 and gone 7. The zero words are slots left unfilled here.
    put_words(EFFATT_VTABLE, {0, 0, BIND, RELEASE, UPDATE, 0, KIND, GONE});
    sc2_test::plant_effects(ctx, FN_OBJ, {FX_A, FX_B, FX_C}, 24);
    // Whole matrices handed to plain objects' set-matrix operation (the effects' among them).
    on_call(FN_OBJ + GOBJ_SLOT_SET_MATRIX, [this](GuestContext& c) {
      std::array<f32, 16> m{};
      // The sixteen floats are copied during the call, so later changes to the guest memory behind
      // the pointer can't alter the log.
      for (u32 i = 0; i < 16; ++i) m[i] = mem_loadf(reg_u32(c, R_A1) + 4 * i);
      matrices.push_back({reg_u32(c, R_A0), m});
    });
    put_u32(TARGET + EFFATT_OBJ_PLACEMENT, PLACEMENT);
    // Three different coordinates make it possible to tell POS apart from the target's and the
    // linked object's positions in the results.
    put_vec4(POS, {1, 2, 3, 1});
    put_vec4(ROT, {0, 0, 0.5f, 0});
    strike = strike_record(STRIKE_ID, 0x111, 0x222);
  }
  // The defaults give a complete record; a test replaces one id to take one part away.
  u32 kind(s32 k, s32 a = FX_A, s32 b = FX_B, s32 c = FX_C, s32 strike_id = STRIKE_ID) {
    return kind_record(k, {{EFFK_BANK, 5}, {EFFK_EVENT, 9}, {EFFK_STRIKE, u32(strike_id)},
                           {EFFK_EFFECT_A, u32(a)}, {EFFK_EFFECT_B, u32(b)}, {EFFK_EFFECT_C, u32(c)}});
  }
  // A plain object the target is linked to, its world matrix at `at`.
  u32 linked_plain(Vec4 at) {
    const u32 o = object(1, at, 0);
    // The position is the fourth row, so in a flat copy of the matrix x, y and z are elements 12,
    // 13 and 14.
    put_mat4(o + GOBJ_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, at}});
    // The target's operation for its linked object now returns this object, which is how bind
    // finds it. The answer stays until it is replaced or cleared.
    answers[{TARGET, EFFATT_OBJ_SLOT_LINKED}] = o;
    return o;
  }
  u32 bind(s32 k) {
    // Each call constructs over the same slot, so a test that binds repeatedly has one live
    // attacher at a time.
    const u32 a = call<u32>(CTOR, SLOT, k);
    call<void>(BIND, a, TARGET, POS, ROT, INDEX);
    return a;
  }
  // The effect object behind a handle word of the attacher.
  u32 effect_of(u32 a, u32 field) { return handle_get_object(ctx, s32(get_u32(a + field))); }
  std::vector<Op> ops_on(u32 object, u32 slot) const {
    std::vector<Op> v;
    for (const Op& op : ops)
      if (op.object == object && op.slot == slot) v.push_back(op);
    return v;
  }
  std::vector<std::array<f32, 16>> matrices_of(u32 o) const {
    std::vector<std::array<f32, 16>> v;
    for (const auto& [object, m] : matrices)
      if (object == o) v.push_back(m);
    return v;
  }

  u32 strike = 0;
  std::vector<std::pair<u32, std::array<f32, 16>>> matrices;
};

TEST_F(EffectAttacher, ConstructorStartsEmptyWhateverTheSlotHeld) {
  // Filling the slot with a nonzero pattern first proves that the zeros below are written by the
  // constructor and were not there already.
  for (u32 k = 0; k < 128; k += 4) put_u32(SLOT + k, 0xa5a5a5a5);
  EXPECT_EQ(call<u32>(CTOR, SLOT, 7), SLOT);
  EXPECT_EQ(get_u32(SLOT), EFFATT_VTABLE);
  EXPECT_EQ(get_u32(SLOT + startup::ATT_TARGET), 0u);
  EXPECT_EQ(get_u8(SLOT + startup::ATT_FINISHED), 0u);
  EXPECT_EQ(get_u32(SLOT + EFFATT_KIND), 7u);
  EXPECT_EQ(call<s32>(KIND, SLOT), 7);
  for (u32 w : {EFFATT_HANDLE_A, EFFATT_HANDLE_B, EFFATT_HANDLE_C, EFFATT_LINKED}) EXPECT_EQ(get_u32(SLOT + w), 0u) << w;
}

TEST_F(EffectAttacher, BindSpawnsThreeEffectsSendsTheStrikeAndPlaysTheSound) {
  kind(4);
  // The linked object stands at y = 10, away from POS, so effect B's place and the message's
  // direction can be traced to it.
  const u32 l = linked_plain({0, 10, 0, 1});
  const u32 a = bind(4);
  EXPECT_EQ(get_u32(a + startup::ATT_TARGET), TARGET);
  EXPECT_EQ(get_u32(a + EFFATT_LINKED), l);
  EXPECT_EQ(get_u32(a + EFFATT_POINT), INDEX);
  EXPECT_EQ(get_f32(a + EFFATT_ELAPSED), 0.0f);
  const u32 xa = effect_of(a, EFFATT_HANDLE_A), xb = effect_of(a, EFFATT_HANDLE_B),
            xc = effect_of(a, EFFATT_HANDLE_C);
  ASSERT_NE(xa, 0u);
  ASSERT_NE(xb, 0u);
  ASSERT_NE(xc, 0u);
  EXPECT_EQ(get_u32(xa + EOBJ_TYPE), u32(FX_A));
  EXPECT_EQ(get_u32(xb + EOBJ_TYPE), u32(FX_B));
  EXPECT_EQ(get_u32(xc + EOBJ_TYPE), u32(FX_C));
  // A sits on the target's point; B at the linked object, not attached to a plain object.
  const auto attach_a = ops_on(xa, EOBJ_SLOT_ATTACH);
  ASSERT_EQ(attach_a.size(), 1u);
  EXPECT_EQ(attach_a[0].a[0], TARGET);
  EXPECT_EQ(attach_a[0].a[1], INDEX);
  EXPECT_TRUE(ops_on(xb, EOBJ_SLOT_ATTACH).empty());
  // The placement word follows the object an effect belongs to: A and C get the target's 0x77, B
  // that of the linked object, which was left at 0.
  EXPECT_EQ(ops_on(xa, EOBJ_SLOT_SET_LINK)[0].a[0], PLACEMENT);
  EXPECT_EQ(ops_on(xc, EOBJ_SLOT_SET_LINK)[0].a[0], PLACEMENT);
  EXPECT_EQ(ops_on(xb, EOBJ_SLOT_SET_LINK)[0].a[0], 0u);  // the linked object's word
  ASSERT_FALSE(matrices_of(xb).empty());
  // Element 13 is y, so B starts at the linked object's height of 10, while C starts at POS with x
  // = 1 and z = 3.
  EXPECT_EQ(matrices_of(xb).front()[13], 10.0f);
  ASSERT_FALSE(matrices_of(xc).empty());
  EXPECT_EQ(matrices_of(xc).front()[12], 1.0f);
  EXPECT_EQ(matrices_of(xc).front()[14], 3.0f);
  // The message to the linked object.
  const auto got = received_by(l);
  ASSERT_EQ(got.size(), 1u);
  const std::vector<u32>& w = got[0].words;
  EXPECT_EQ(w[0], STKM_TABLE_ADDR);
  // One word holds two halves: 16 in the low one and 112 in the high one.
  EXPECT_EQ(w[1], 16u | 112u << 16);
  for (u32 i = 2; i < 8; ++i) EXPECT_EQ(w[i], 0u);
  // The two values of the strike record arrive in swapped places, 0x222 before the record's
  // address and 0x111 after it, followed by the kind.
  EXPECT_EQ((std::vector<u32>{w[8], w[9], w[10], w[11], w[12]}),
            (std::vector<u32>{TARGET, 0x222, strike, 0x111, 4}));
  // Only the low byte is compared, so the test makes no claim about the other three.
  EXPECT_EQ(w[13] & 0xff, 1u);
  // The direction is neither normalised nor measured from POS: its length is 10, and from POS it
  // would be (-1, 8, -3).
  EXPECT_EQ((std::vector<f32>{f32_from_bits(w[20]), f32_from_bits(w[21]), f32_from_bits(w[22])}),
            (std::vector<f32>{0, 10, 0}));
  EXPECT_EQ(w[24], 6u);
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].bank, 5u);
  EXPECT_EQ(sounds[0].event, 9u);
  EXPECT_EQ(sounds[0].at, (Vec4{1, 2, 3, 1}));
}

TEST_F(EffectAttacher, KindOneSendsTheDirectionBackToTheTarget) {
  const struct {
    s32 kind;
    std::vector<f32> direction;
  } cases[] = {{1, {-4, -10, 0}}, {0, {4, 10, 0}}, {2, {4, 10, 0}}};
  const u32 l = linked_plain({4, 10, 0, 1});
  for (const auto& k : cases) {
    // Without clearing, the messages of earlier kinds would add up and the count of one would
    // fail.
    received.clear();
    kind(k.kind);
    bind(k.kind);
    const auto got = received_by(l);
    ASSERT_EQ(got.size(), 1u) << k.kind;
    const std::vector<u32>& w = got[0].words;
    EXPECT_EQ((std::vector<f32>{f32_from_bits(w[20]), f32_from_bits(w[21]), f32_from_bits(w[22])}), k.direction)
        << k.kind;
    EXPECT_EQ(w[12], u32(k.kind));
  }
}

TEST_F(EffectAttacher, MissingRecordsAndObjectsLeaveOutTheirParts) {
  const struct {
    const char* name;
    s32 kind;
    bool record, linked;
    s32 effect_b, strike_id;
    bool a, b, c, message, sound;
  } cases[] = {
      {"no kind record: only the base bind", 20, false, true, FX_B, STRIKE_ID, false, false, false, false, false},
      {"no linked object: effect A and the sound", 21, true, false, FX_B, STRIKE_ID, true, false, false, false, true},
      {"no strike record: no message", 22, true, true, FX_B, 99, true, true, true, false, true},
      {"effect id 0: no effect B", 23, true, true, 0, STRIKE_ID, true, false, true, true, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    received.clear();
    sounds.clear();
    // Answers outlive a case, so the object linked by the case before would still be found in the
    // one that has none.
    answers.clear();
    if (k.record) kind(k.kind, FX_A, k.effect_b, FX_C, k.strike_id);
    const u32 l = k.linked ? linked_plain({0, 10, 0, 1}) : 0;
    const u32 a = call<u32>(CTOR, SLOT, k.kind);
    // Bind with a record resets the elapsed time to 0; without one it stops after the base bind
    // and the planted 0.5 survives.
    put_f32(a + EFFATT_ELAPSED, 0.5f);
    call<void>(BIND, a, TARGET, POS, ROT, INDEX);
    EXPECT_EQ(get_u32(a + startup::ATT_TARGET), TARGET);
    // With no linked object B and C both stay away, but an effect id of 0 takes away B alone. A
    // handle word of 0 means no effect.
    EXPECT_EQ(get_u32(a + EFFATT_HANDLE_A) != 0, k.a);
    EXPECT_EQ(get_u32(a + EFFATT_HANDLE_B) != 0, k.b);
    EXPECT_EQ(get_u32(a + EFFATT_HANDLE_C) != 0, k.c);
    EXPECT_EQ(!received.empty(), k.message);
    EXPECT_EQ(sounds.size(), k.sound ? 1u : 0u);
    EXPECT_EQ(get_f32(a + EFFATT_ELAPSED), k.record ? 0.0f : 0.5f);
    // Without a record the linked object is not looked up, so the field is compared only when
    // there is one.
    if (k.record) {
      EXPECT_EQ(get_u32(a + EFFATT_LINKED), l);
    }
    // The next case constructs over this slot and would overwrite the handles of effects not yet
    // told to stop.
    call<void>(RELEASE, a);
  }
}

// A large linked object gives its matrix raised by its definition's height and carries effect B
// at its model's first record point.
TEST_F(EffectAttacher, LargeLinkedObjectUsesItsRaisedMatrixAndCarriesEffectB) {
  kind(3);
  model();
  put_mat4(lobj_test::BONES, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  const u32 l = made(lobj_test::OBJ2);
  put_u32(l + LO_MODEL, lobj_test::MODEL);
  put_u32(l + LO_DEFINITION, LINKED_DEF);
  // The height is added along z: the object stands at z = 7, so effect B must appear at 9 with x
  // still 5.
  put_f32(LINKED_DEF + LODEF_HEIGHT_OFFSET, 2.0f);
  put_mat4(l + LO_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}}});
  answers[{TARGET, EFFATT_OBJ_SLOT_LINKED}] = l;
  const u32 a = bind(3);
  const u32 xb = effect_of(a, EFFATT_HANDLE_B);
  ASSERT_NE(xb, 0u);
  EXPECT_EQ(matrices_of(xb).front()[12], 5.0f);
  EXPECT_EQ(matrices_of(xb).front()[14], 9.0f);
  const auto attach = ops_on(xb, EOBJ_SLOT_ATTACH);
  ASSERT_EQ(attach.size(), 1u);
  EXPECT_EQ(attach[0].a[0], l);
  // The attachment point comes from record 0 of the linked object's model, not from the INDEX
  // given to bind, which belongs to the target.
  EXPECT_EQ(attach[0].a[1], u32(model_obj_anim_rec_word(ctx, lobj_test::MODEL, 0)));
  EXPECT_EQ(received_by(l).size(), 1u);
}

// Effect C is stretched each frame from the target's attachment point toward the linked object.
TEST_F(EffectAttacher, UpdateAimsEffectCFromTheAttachmentPoint) {
  kind(4);
  model();
  put_u32(TARGET + LO_MODEL, lobj_test::MODEL);
  // A bone matrix takes 64 bytes. The bone's (0, 0, 2) under the target's (10, 0, 0) puts the
  // attachment point at (10, 0, 2).
  put_mat4(lobj_test::BONES + 64 * INDEX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 2, 1}}});
  put_mat4(TARGET + LO_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}}});
  // From that point the linked object lies straight along y, so the expected rotation is the
  // identity and only the position differs from it.
  linked_plain({10, 5, 2, 1});
  const u32 a = bind(4);
  const u32 xc = effect_of(a, EFFATT_HANDLE_C);
  ASSERT_NE(xc, 0u);
  // Bind has already placed the effect once; clearing the log leaves just the matrix set by
  // update.
  matrices.clear();
  call<void>(UPDATE, a, 0.25f);
  const auto got = matrices_of(xc);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], (std::array<f32, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 2, 1}));
  // Without the linked object the effect is left where it is.
  call<void>(GONE, a, get_u32(a + EFFATT_LINKED));
  matrices.clear();
  call<void>(UPDATE, a, 0.25f);
  EXPECT_TRUE(matrices_of(xc).empty());
}

TEST_F(EffectAttacher, KindTwoLastsATenthOfASecondOthersOneSecond) {
  const struct {
    s32 kind;
    f32 step;
    u32 updates_before_done;
  } cases[] = {{2, 0.05f, 2}, {2, 0.2f, 0}, {0, 0.25f, 4}, {5, 0.5f, 2}, {5, 2.0f, 0}};
  // The step is added before the test, and reaching the limit exactly is not enough. Kind 0 with
  // steps of 0.25 stands at 1.0 after four updates and ends on the fifth; kind 2 with a step of
  // 0.2 ends on its first.
  for (const auto& k : cases) {
    kind(k.kind);
    const u32 a = bind(k.kind);
    for (u32 i = 0; i < k.updates_before_done; ++i) {
      call<void>(UPDATE, a, k.step);
      EXPECT_EQ(get_u8(a + startup::ATT_FINISHED), 0u) << k.kind << " " << k.step << " " << i;
    }
    call<void>(UPDATE, a, k.step);
    EXPECT_EQ(get_u8(a + startup::ATT_FINISHED), 1u) << k.kind << " " << k.step;
    call<void>(RELEASE, a);
  }
}

TEST_F(EffectAttacher, OnlyTheLinkedObjectGoingAwayEndsIt) {
  kind(4);
  const u32 l = linked_plain({0, 10, 0, 1});
  const u32 a = bind(4);
  // Losing the target leaves both the link and the finished byte alone.
  call<void>(GONE, a, TARGET);
  EXPECT_EQ(get_u32(a + EFFATT_LINKED), l);
  EXPECT_EQ(get_u8(a + startup::ATT_FINISHED), 0u);
  call<void>(GONE, a, l);
  EXPECT_EQ(get_u32(a + EFFATT_LINKED), 0u);
  EXPECT_EQ(get_u8(a + startup::ATT_FINISHED), 1u);
}

TEST_F(EffectAttacher, ReleaseLetsEachEffectFadeOut) {
  kind(4);
  linked_plain({0, 10, 0, 1});
  const u32 a = bind(4);
  const u32 x[3] = {effect_of(a, EFFATT_HANDLE_A), effect_of(a, EFFATT_HANDLE_B), effect_of(a, EFFATT_HANDLE_C)};
  // The stop bytes must be 0 beforehand, or the check after release would prove nothing.
  for (u32 e : x) EXPECT_EQ(get_u8(e + EOBJ_GROUP + FI_STOP), 0u);
  call<void>(RELEASE, a);
  for (u32 e : x) EXPECT_EQ(get_u8(e + EOBJ_GROUP + FI_STOP), 1u);
  // The handles stay registered: the effects only fade.
  EXPECT_EQ(effect_of(a, EFFATT_HANDLE_A), x[0]);
}

}  // namespace effect_attacher_test
}  // namespace attachers_test
