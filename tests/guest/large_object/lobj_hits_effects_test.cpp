// What follows a hit on the model and around it: timed reactions (replacement rule, effects on
// the model's list 7, the jittered interval), the hit sound chosen from the object's table, the
// pad rumble, the weapon sweep's middle hit and the effect hung on a hit part.
#include "tests/guest/large_object/lobj_hits_fixture.h"
#include "tests/guest/sound/sound_fixture.h"

namespace lobj_test {
namespace {

// FX_SEED is the random generator's state. Planting it makes the jitter draw predictable, and
// reading it back shows whether a draw took place.
constexpr u32 FX_SEED = 0x3991bc, FX_GUARD_A = 0x7a0000, FX_GUARD_B = 0x7a0400, FX_GUARD_C = 0x7a0800;
constexpr u32 FX_SOUNDS = 0x74b000, FX_SOUND_IMAGE = 0x74b100, FX_SOUND_ENTRIES = 0x74b200;
constexpr u32 FX_CURRENT = 0x74c000, FX_PREVIOUS = 0x74c040, FX_FAR = 0x74c080, FX_NEAR = 0x74c090;
constexpr u32 FX_POINT = 0x74c0a0, FX_DIR = 0x74c0b0;

class LobjHitsEffects : public LobjHitsTest {
 protected:
  // The model at MODEL with list 7 holding `entries`.
  void list7(const std::vector<s32>& entries) {
    put_u32(OBJ + LO_MODEL, model());
    // The index sits where model() put it, and the table and list lie beyond model()'s own list at
    // ANIM + 0x200. Every link is an offset from the structure that holds it, not an address.
    const u32 index = ANIM + 0x80, table = ANIM + 0x300, list = ANIM + 0x340;
    // Eight lists are declared so that number 7 is in range.
    put_u32(index + ANIM_INDEX_LIST_COUNT, 8);
    put_u32(index + ANIM_INDEX_LISTS, table - index);
    put_u32(table + 4 * 7, list - table);
    put_u32(list, u32(entries.size()));
    for (u32 i = 0; i < entries.size(); ++i) put_u32(list + 4 + 4 * i, u32(entries[i]));
  }
  // Starts a reaction directly, without contact data. The strength that decides between two
  // reactions is count * damage.
  void begin(u32 source, s32 count, s32 damage, s32 effect, s32 jitter, f32 interval) {
    call(0x171d90, OBJ, source, u32(count), u32(damage), u32(effect), u32(jitter), interval);
  }
  bool reacting() { return (get_u8(OBJ + LO_F489) & LO_F489_REACTION) != 0; }
  // The draw of math_random_float from the seed now.
  static f32 draw(u32 seed) {
    // The unsigned product wraps at 32 bits and the mask keeps 31, so the signed conversion cannot
    // turn negative and the result is a fraction of 2^31.
    return f32(s32((seed * 0x19fb4787u + 0x37ed14ffu) & 0x7fffffffu)) * (1.0f / 2147483648.0f);
  }
};

TEST_F(LobjHitsEffects, ReactionsStartFromContactData) {
  const u32 d = data();
  call(0x171d00, OBJ, OBJ2, d);
  EXPECT_FALSE(reacting()) << "no repetitions: no reaction";
  EXPECT_TRUE(cue_test::requested_cues().empty());
  call(0x171d00, OBJ, OBJ2, 0u);
  EXPECT_FALSE(reacting());
  // In order: three repetitions, an interval of 2.0, damage 10, no effect and a jitter of 50
  // percent, which the object stores as 0.5.
  put_words(d + CDATA_REACT_COUNT, {3, f32_bits(2.0f), 10, 0, 50});
  put_u32(FX_SEED, 0x1234567);
  call(0x171d00, OBJ, OBJ2, d);
  ASSERT_TRUE(reacting());
  EXPECT_EQ(cue_test::requested_cues(), std::vector<s32>{5});
  EXPECT_EQ(get_u32(OBJ + LO_REACTION_LEFT), 3u);
  EXPECT_EQ(get_u32(OBJ + LO_REACTION_DAMAGE), 10u);
  EXPECT_EQ(get_u32(OBJ + LO_REACTION_EFFECT), 0u);
  EXPECT_EQ(get_f32(OBJ + LO_REACTION_JITTER), 0.5f);
  const f32 r = draw(0x1234567);
  // The draw shifts the interval by at most a quarter either way: 1.5 for a draw of 0, 2.5 towards
  // 1. The comparison is exact, so the order of the operations has to match the guest's.
  EXPECT_EQ(get_f32(OBJ + LO_REACTION_INTERVAL), ((r - 0.5f) * 0.5f) * 2.0f + 2.0f);
  EXPECT_EQ(get_u32(OBJ + LO_REACTION_SOURCE), 0u) << "a large object that is not a player";
  // Running: no second cue.
  cue_test::clear_cue_requests();
  // The same record ties with the running reaction and is accepted, but as its effect id is
  // unchanged it does not count as a new start.
  call(0x171d00, OBJ, OBJ2, d);
  EXPECT_TRUE(cue_test::requested_cues().empty());
}

// The random sequence advances even with zero jitter, so leaving the draw out would change every
// later random number.
TEST_F(LobjHitsEffects, NoJitterKeepsTheIntervalButDraws) {
  put_u32(FX_SEED, 77);
  begin(0, 2, 4, 0, 0, 1.25f);
  EXPECT_EQ(get_f32(OBJ + LO_REACTION_INTERVAL), 1.25f);
  EXPECT_NE(get_u32(FX_SEED), 77u);
  // Only a controlled source is remembered, in contrast to the plain large object of the contact
  // data test.
  controlled(OBJ2);
  begin(OBJ2, 2, 4, 0, 0, 1.25f);
  EXPECT_EQ(get_u32(OBJ + LO_REACTION_SOURCE), OBJ2);
}

TEST_F(LobjHitsEffects, TheWeakerReactionIsIgnored) {
  begin(0, 3, 10, 0, 0, 1.0f);
  // A non-zero elapsed time is planted so that a restart, which sets it back to 0, can be told
  // from a refusal.
  put_f32(OBJ + LO_REACTION_SINCE, 0.5f);
  put_u32(OBJ + LO_REACTION_LEFT, 3);
  const u32 seed = get_u32(FX_SEED);
  begin(0, 5, 5, 0, 0, 4.0f);  // 25 < 30
  EXPECT_EQ(get_u32(OBJ + LO_REACTION_LEFT), 3u);
  EXPECT_EQ(get_f32(OBJ + LO_REACTION_INTERVAL), 1.0f);
  EXPECT_EQ(get_f32(OBJ + LO_REACTION_SINCE), 0.5f);
  EXPECT_EQ(get_u32(FX_SEED), seed) << "nothing at all happens";
  begin(0, 10, 3, 0, 0, 4.0f);  // 30 = 30 takes over
  EXPECT_EQ(get_u32(OBJ + LO_REACTION_LEFT), 10u);
  EXPECT_EQ(get_u32(OBJ + LO_REACTION_DAMAGE), 3u);
  EXPECT_EQ(get_f32(OBJ + LO_REACTION_INTERVAL), 4.0f);
  EXPECT_EQ(get_f32(OBJ + LO_REACTION_SINCE), 0.0f);
  // The products are 32-bit: a wrapped negative product is the weaker one.
  begin(0, 0x10000, 0x8000, 0, 0, 4.0f);
  EXPECT_EQ(get_u32(OBJ + LO_REACTION_LEFT), 10u);
}

TEST_F(LobjHitsEffects, ReactionEffectsSitOnTheModelsListSeven) {
  effect_objects(8);
  // Seven entries with a hole at the third separate two rules: only the first five are used, and a
  // negative one is skipped.
  list7({0, 1, -1, 3, 4, 5, 6});
  begin(0, 3, 10, 5, 0, 1.0f);
  const std::vector<u32> made = effects_in_use();
  ASSERT_EQ(made.size(), 4u) << "entries 0..4 without the negative one";
  std::vector<u32> points;
  for (const Op& op : ops)
    if (op.slot == LO_EFFECT_SLOT_ATTACH && op.a[0] == OBJ) points.push_back(op.a[1]);
  EXPECT_EQ(points, (std::vector<u32>{0, 1, 3, 4}));
  EXPECT_NE(get_u32(OBJ + LO_REACTION_HANDLES), 0u);
  // The handles are one word per list entry, so a skipped entry leaves its own word at 0 and the
  // later ones do not move up.
  EXPECT_EQ(get_u32(OBJ + LO_REACTION_HANDLES + 8), 0u) << "entry 2 made nothing";
  EXPECT_NE(get_u32(OBJ + LO_REACTION_HANDLES + 16), 0u);
  // The same effect id keeps the effects; another replaces them.
  begin(0, 3, 10, 5, 0, 1.0f);
  EXPECT_EQ(effects_in_use().size(), 4u);
  const u32 first = get_u32(OBJ + LO_REACTION_HANDLES);
  begin(0, 3, 10, 6, 0, 1.0f);
  EXPECT_NE(get_u32(OBJ + LO_REACTION_HANDLES), first);
  EXPECT_EQ(get_u32(OBJ + LO_REACTION_EFFECT), 6u);
  // A busy model gets no effects; the reaction still starts.
  fresh();
  effect_objects(8);
  list7({0, 1});
  // The busy answer blocks the effects only; the count, damage and interval are still taken.
  answers[{MODEL, LO_MODEL_SLOT_BUSY}] = 1;
  begin(0, 3, 10, 5, 0, 1.0f);
  EXPECT_TRUE(reacting());
  EXPECT_TRUE(effects_in_use().empty());
}

TEST_F(LobjHitsEffects, WeaponSlotReactions) {
  constexpr u32 HITTER = 0x7a4000, RECORD = 0x7a4400;
  put_u32(HMSG + HMSG_ATTACKER, OBJ2);
  put_u32(HMSG + CHIT_HITTER, HITTER);
  put_u32(HITTER + 208, RECORD);
  // The hitter is looked up among the attacker's attachments. Word 2 of that array is at +8, and
  // the index found, 2, is the argument of the weapon questions.
  put_u32(OBJ2 + LO_ATTACHMENTS + 8, HITTER);  // the attacker's slot 2
  answers[{OBJ2, LO_SLOT_WEAPON_COUNT}] = 4;
  answers[{OBJ2, LO_SLOT_WEAPON_DAMAGE}] = 6;
  call(0x16ff10, OBJ, HMSG);  // code 19 runs it after the damage
  EXPECT_FALSE(reacting()) << "the hitter's record word is not set";
  // The word at +48 of the hitter's record switches this path on; up to here the same message did
  // nothing.
  put_u32(RECORD + 48, 1);
  call(0x16ff10, OBJ, HMSG);
  ASSERT_TRUE(reacting());
  EXPECT_EQ(get_u32(OBJ + LO_REACTION_LEFT), 4u);
  EXPECT_EQ(get_u32(OBJ + LO_REACTION_DAMAGE), 6u);
  // The weapon supplies the count and the damage, while the interval on this path is 1.0.
  EXPECT_EQ(get_f32(OBJ + LO_REACTION_INTERVAL), 1.0f);
  EXPECT_TRUE(cue_test::requested_cues().empty()) << "no cue on this path";
  const auto asked = ops_of(OBJ2, LO_SLOT_WEAPON_COUNT);
  // The recorder was not cleared in between, so this counts the questions of both calls.
  ASSERT_EQ(asked.size(), 2u) << "asked twice";
  EXPECT_EQ(asked[0].a[0], 2u);
  // A slot answering no repetitions starts nothing.
  fresh();
  put_u32(HMSG + HMSG_ATTACKER, OBJ2);
  put_u32(HMSG + CHIT_HITTER, HITTER);
  put_u32(HITTER + 208, RECORD);
  put_u32(RECORD + 48, 1);
  put_u32(OBJ2 + LO_ATTACHMENTS + 8, HITTER);
  // No weapon answers are planted this time, so the count comes back as the recorder's default of
  // 0.
  call(0x16ff10, OBJ, HMSG);
  EXPECT_FALSE(reacting());
}

TEST_F(LobjHitsEffects, GuardPartsAndRumble) {
  // Each part fails or passes for a different reason: A has the right kind but a non-zero state, B
  // has another kind, and C meets both conditions.
  for (u32 g : {FX_GUARD_A, FX_GUARD_B, FX_GUARD_C}) put_u32(g + LO_GO464_KIND, LO_GUARD_PART_KIND);
  put_u32(FX_GUARD_A + LO_GO464_STATE, 1);
  put_u32(FX_GUARD_B + LO_GO464_KIND, 4);
  put_words(OBJ + LO_GO464, {FX_GUARD_A, FX_GUARD_B, FX_GUARD_C});
  // The number of parts is packed into the bits of this byte. With 2 the search ends before C
  // although its pointer is in the array.
  put_u8(OBJ + LO_F491, 2 << LO_F491_GO464_SHIFT);
  EXPECT_EQ(call<u32>(0x173400, OBJ), 0u) << "the third is past the count";
  put_u8(OBJ + LO_F491, 3 << LO_F491_GO464_SHIFT);
  EXPECT_EQ(call<u32>(0x173400, OBJ), 1u);

  // Rumble records are 120 bytes apart, one per pad, so this is the record of pad 1.
  const u32 pad1 = RUMBLE_EFFECTS + 120;
  put_u8(RUMBLE_ENABLE + 1, 1);
  call(0x16e2d0, 0u, OBJ);
  EXPECT_EQ(get_f32(pad1 + 4), 0.0f) << "not registered: no rumble";
  registered(1, OBJ, 1, 1, 0);
  call(0x16e2d0, 0u, OBJ);
  EXPECT_EQ(get_u32(pad1), 0u);
  // The bit patterns are 0.21 for the duration at +4 and 0.4 for the level at +8, compared as
  // words to be exact.
  EXPECT_EQ(get_u32(pad1 + 4), 0x3e570a3du);
  EXPECT_EQ(get_u32(pad1 + 8), 0x3ecccccdu);
  // The duration is cleared so that the next check can only see what the next call wrote.
  put_f32(pad1 + 4, 0.0f);
  // The level comes first and the duration second, the reverse of their order in the record.
  call(0x16e250, OBJ, 0.5f, 2.0f);
  EXPECT_EQ(get_u32(pad1), 1u);
  EXPECT_EQ(get_f32(pad1 + 4), 2.0f);
  EXPECT_EQ(get_f32(pad1 + 8), 0.5f);
  call(0x16e250, OBJ, 0.5f, 0.0f);
  EXPECT_EQ(get_f32(pad1 + 4), 0.0f) << "a zero duration stops the pad";
  registered(1, OBJ, 1, -2, 0);
  call(0x16e250, OBJ, 0.5f, 2.0f);
  EXPECT_EQ(get_f32(pad1 + 4), 0.0f) << "a negative pad index";
}

// The blade reaches from y = -1 to y = 1 and moves from x = -3 to x = 3, through three boxes
// stacked at y = -1, 0 and 1. The hit at index hits / 2 is the one reported.
TEST_F(LobjHitsEffects, TheSweepTakesTheMiddleHit) {
  hit_boxes({{0, -1, 0, 1}, {0, 0, 0, 1}, {0, 1, 0, 1}});
  put_mat4(FX_CURRENT, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {3, -1, 0, 1}}});
  put_mat4(FX_PREVIOUS, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-3, -1, 0, 1}}});
  put_vec4(FX_FAR, {0, 2, 0, 1});
  put_vec4(FX_NEAR, {0, 0, 0, 1});
  const auto sweep = [&](s32 n, u32 current = FX_CURRENT) {
    // The nines show what the call writes: x, y and z on a hit, never w, and nothing at all on a
    // miss.
    put_vec4(FX_POINT, {9, 9, 9, 9});
    return call<s32>(0x16ed50, OBJ, current, FX_PREVIOUS, FX_FAR, FX_NEAR, u32(n), FX_POINT);
  };
  EXPECT_EQ(sweep(3), 1) << "three hits: the second";
  const Vec4 p = get_vec4(FX_POINT);
  // The blade comes from negative x, so the point lies on the box's face at -0.5 and not at its
  // centre.
  EXPECT_NEAR(p[0], -0.5f, 1e-5f);
  EXPECT_EQ(p[1], 0.0f);
  EXPECT_EQ(p[3], 9.0f);
  // With n = 2 only the two ends of the blade are followed. They meet boxes 0 and 2, and index 2 /
  // 2 = 1 is box 2, at y = 1.
  EXPECT_EQ(sweep(2), 2) << "two hits: the later";
  EXPECT_EQ(get_vec4(FX_POINT)[1], 1.0f);
  // Passing the previous matrix as the current one gives a path of no length.
  EXPECT_EQ(sweep(3, FX_PREVIOUS), -1) << "a blade that did not move hits nothing";
  EXPECT_EQ(get_vec4(FX_POINT)[0], 9.0f);
  hit_boxes({{0, 0, 0, 1}});
  EXPECT_EQ(sweep(3), 0) << "one hit";
  answers[{MODEL, LO_MODEL_SLOT_BUSY}] = 1;
  EXPECT_EQ(sweep(3), -1);
}

TEST_F(LobjHitsEffects, PartEffectsFollowThePart) {
  effect_objects(4);
  hit_boxes({{0, 0, 0, 1}, {2, 3, 4, 1}});
  put_vec4(FX_DIR, {1, 0, 0, 0});
  // The first call has effect kind 0 and the second has part -1; either one is enough to stop the
  // effect.
  call(0x16e0a0, OBJ, 0u, 1u, FX_DIR);
  call(0x16e0a0, OBJ, 5u, u32(-1), FX_DIR);
  EXPECT_TRUE(effects_in_use().empty()) << "no kind or no part: nothing";
  ops.clear();
  call(0x16e0a0, OBJ, 5u, 1u, FX_DIR);
  const std::vector<u32> made = effects_in_use();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(get_vec4(made[0] + LO_POSITION), (Vec4{2, 3, 4, 1})) << "at that bone's position";
  // The placer is reached through the effect's helper node; its recorded operations show what it
  // was hung on and with which local matrix.
  const u32 placer = get_u32(get_u32(made[0] + LO_HELPER_B) + LO_HELPER_OBJECT);
  const std::vector<Op> hang = ops_of(placer, LO_PLACER_SLOT_HANG), local = ops_of(placer, LO_PLACER_SLOT_LOCAL);
  ASSERT_EQ(hang.size(), 1u);
  ASSERT_EQ(local.size(), 1u);
  EXPECT_EQ(hang[0].a[0], get_u32(get_u32(OBJ + LO_HELPER_B) + LO_HELPER_OBJECT));
  EXPECT_EQ(hang[0].a[1], 101u) << "its attach word";
  // Rows: normalise(dir x up), dir, their cross product; the bone adds no turn.
  const u32 m = local[0].a[0];
  // Up is the z axis here: (1,0,0) x (0,0,1) = (0,-1,0), and that row crossed with the direction
  // gives (0,0,1).
  EXPECT_EQ(get_vec4(m), (Vec4{0, -1, 0, 0}));
  EXPECT_EQ(get_vec4(m + 16), (Vec4{1, 0, 0, 0}));
  EXPECT_EQ(get_vec4(m + 32), (Vec4{0, 0, 1, 0}));
}

// The hit sound, with the sound manager running: four banks, one event each.
class LobjHitsSound : public sound_test::SoundFixture<LobjHitsTest> {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    // The definition names its sound row by the id 33, which the single 12-byte row planted below
    // carries in its first word. The row starts with no entries; entry() raises the count.
    put_u32(DEF + LODEF_HIT_SOUNDS, 33);
    table_register(ctx, HSOUND_CATEGORY, 12, FX_SOUND_IMAGE, FX_SOUNDS);
    put_u32(FX_SOUND_IMAGE + TIMAGE_ROW_COUNT, 1);
    put_words(FX_SOUNDS, {33, 0, FX_SOUND_ENTRIES});
  }
  // The manager holds four banks at most: banks 1..4, one event each.
  void hit_banks() {
    for (u32 bank = 1; bank <= 4; ++bank) images[bank] = ready_bank(bank, {{.id = 10 * bank, .kind = sound_test::K_PLAIN}});
  }
  // Entry i lists `ids` (none: every attack) and plays bank b's event for pair b.
  void entry(u32 i, const std::vector<u32>& ids, s32 shift = 0) {
    // The order of the pairs fixes what played() means: 1 is damage, 2 no damage, 3 alternate and
    // 4 guard. A non-zero shift names events the banks lack, so choosing that entry is silent.
    const u32 e = FX_SOUND_ENTRIES + HSOUND_BYTES * i;
    put_u32(e, u32(ids.size()));
    for (u32 k = 0; k < ids.size(); ++k) put_u32(e + 4 + 4 * k, ids[k]);
    const u32 pairs[4] = {HSOUND_DAMAGE, HSOUND_NO_DAMAGE, HSOUND_ALTERNATE, HSOUND_GUARD};
    for (u32 b = 1; b <= 4; ++b) put_words(e + pairs[b - 1], {b, 10 * b + u32(shift)});
    // The count becomes i + 1, so entries have to be added in ascending order.
    put_u32(FX_SOUNDS + HSOUND_COUNT, i + 1);
  }
  // The bank whose event the newest instance plays (0: none played).
  u32 played() {
    if (active_instances() == 0) return 0;
    const u32 event = get_u32(sound_test::M + SM_INSTANCES + SI_EVENT);
    for (u32 bank = 1; bank <= 4; ++bank)
      if (event == event_at(images[bank], 0)) return bank;
    // An event of none of the four banks gives 99, so it cannot pass for silence or for an
    // expected bank.
    return 99;
  }
  u32 images[5] = {};
};

TEST_F(LobjHitsSound, ThePairFollowsTheHit) {
  struct Case {
    const char* name;
    u32 alternate, no_damage;
    f32 defence;
    u32 bank;
  };
  // The alternate flag wins over everything else, and only its low byte is tested: 0x101 counts as
  // set, 0x100 as clear. A defence matters only when no damage was done.
  const Case cases[] = {
      {"damage", 0, 0, 0.0f, 1},
      {"no damage", 0, 1, 0.0f, 2},
      {"alternate first", 0x101, 1, 0.5f, 3},
      {"alternate is a byte", 0x100, 0, 0.0f, 1},
      {"no damage against a defence", 0, 1, 0.5f, 4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    fresh();
    hit_banks();
    entry(0, {});
    floats[{OBJ, LO_SLOT_DEFENCE}] = k.defence;
    LobjHitsTest::data(0x51);
    call(0x16deb0, OBJ, HDATA, k.alternate, k.no_damage);
    EXPECT_EQ(played(), k.bank);
  }
}

TEST_F(LobjHitsSound, EntriesMatchTheAttackInOrder) {
  hit_banks();
  entry(0, {7, 8});
  entry(1, {});
  entry(2, {0x51});
  LobjHitsTest::data(0x51);
  call(0x16deb0, OBJ, HDATA, 0u, 0u);
  EXPECT_EQ(played(), 1u) << "the catch-all entry shadows the later one";
  fresh();
  hit_banks();
  entry(0, {7, 8});
  // If the catch-all were chosen here nothing would play, so hearing bank 1 proves that the
  // earlier entry took the attack.
  entry(1, {}, 1);  // events that no bank has
  LobjHitsTest::data(8);
  call(0x16deb0, OBJ, HDATA, 0u, 0u);
  EXPECT_EQ(played(), 1u) << "the listed id";
  fresh();
  hit_banks();
  entry(0, {7});
  LobjHitsTest::data(8);
  call(0x16deb0, OBJ, HDATA, 0u, 0u);
  EXPECT_EQ(played(), 0u) << "no entry matches";
  call(0x16deb0, OBJ, 0u, 0u, 0u);
  EXPECT_EQ(played(), 0u);
  // A pair of -1 plays nothing, even when the guard pair was chosen.
  fresh();
  hit_banks();
  entry(0, {});
  put_u32(FX_SOUND_ENTRIES + HSOUND_GUARD, u32(-1));
  floats[{OBJ, LO_SLOT_DEFENCE}] = 0.5f;
  LobjHitsTest::data(0x51);
  // No damage against a defence picks the guard pair, and its -1 is final: the no-damage pair is
  // not tried in its place.
  call(0x16deb0, OBJ, HDATA, 0u, 1u);
  EXPECT_EQ(played(), 0u);
}

// A hit sound of an event that is not positional plays at the request's neutral levels, not at
// what its frame held.
TEST_F(LobjHitsSound, ANonPositionalHitSoundPlaysAtNeutralLevels) {
  hit_banks();
  entry(0, {});
  LobjHitsTest::data(0x51);
  // Done just before the call, so that any request field the guest leaves unset would hold
  // leftovers and fail the level check.
  dirty_stack();
  call(0x16deb0, OBJ, HDATA, 0u, 0u);
  ASSERT_EQ(played(), 1u);
  expect_neutral_levels();
}

TEST_F(LobjHitsSound, AReactionSoundsOnceWhenItStarts) {
  // Event 4025 of bank 10 is what the start of a reaction plays, so the bank must be ready before
  // the first call.
  const u32 image = ready_bank(10, {{.id = 4025, .kind = sound_test::K_PLAIN}});
  call(0x171d90, OBJ, 0u, 3u, 10u, 0u, 0u, 1.0f);
  ASSERT_EQ(active_instances(), 1u);
  EXPECT_EQ(get_u32(sound_test::M + SM_INSTANCES + SI_EVENT), event_at(image, 0));
  call(0x171d90, OBJ, 0u, 3u, 10u, 0u, 0u, 1.0f);  // the same effect id: it keeps running
  EXPECT_EQ(active_instances(), 1u);
  // The strength is again 30, so the call is accepted, and the new effect id makes it a fresh
  // start: a second instance joins the first, which is still active.
  call(0x171d90, OBJ, 0u, 3u, 10u, 6u, 0u, 1.0f);  // another effect: stopped and started again
  EXPECT_EQ(active_instances(), 2u);
}

}  // namespace
}  // namespace lobj_test
