/*
 * Builds banks of events in guest memory, asks the guest code to create instances from them and
 * checks the resulting records, pools, random draws and voice commands. ready_bank() lays out the
 * events, kind_word() then points an event at its data, request() fills the request at REQ, and
 * the routine at 0x2663c0 turns that request into an instance or group address, or 0 when it
 * refuses. Instances, serials and the random seed persist between creations within a test, so the
 * order of calls matters. Tests that need an exact draw set the seed immediately before the call.
 */
#include <iterator>
#include <string>
#include <vector>

#include "tests/guest/sound/sound_fixture.h"

namespace sound_test {
namespace create_test {

constexpr u32 BANK = 5;

// Holds the address of the bank image under test, which the helpers and many checks use to find an
// event's record.
class Create : public SoundTest {
 protected:
  // Asks for a 2-D sound at -3 dB left and -4 dB right. The two differ so that swapped channels
  // show up in the checks.
  u32 create(u32 event, u32 where = REQ) {
    request(BANK, event, -3.0f, -4.0f, nullptr, where);
    return call<u32>(0x2663c0, where);
  }
  // Patches the event at index i, counted from 0, not the event with id i. It is needed because
  // sample, list and name addresses are known only once the bank exists; image must be set first.
  void kind_word(u32 i, u32 w) { put_u32(event_at(image, i) + SE_KIND_WORD, w); }
  void seed(u32 s) { put_u32(RANDOM_SEED, s); }
  u32 image = 0;
};

TEST_F(Create, ASampleEventLoadsItsVoiceAndSendsItsLevels) {
  // Equal low and high bounds make the volume and delay independent of the random draw, so exact
  // values can be compared.
  image = ready_bank(BANK, {{.id = 7, .kind = K_SAMPLE, .priority = 2, .volume_lo = -2,
                             .volume_hi = -2, .delay_lo = 40, .delay_hi = 40}});
  const u32 smp = sample(22050);
  kind_word(0, smp);
  put_u32(event_at(image, 0) + SE_BLOCK15, 0x00090008);
  const u32 h = create(7);
  ASSERT_EQ(h, M + SM_INSTANCES);
  EXPECT_EQ(active_instances(), 1u);
  EXPECT_EQ(get_u32(M + SM_INST_FREE), 73u);
  EXPECT_EQ(get_u32(h + SI_SERIAL), 1u);
  EXPECT_EQ(get_u32(M + SM_NEXT_SERIAL), 2u);
  EXPECT_EQ(flags(h), SIF_IDLE) << "not released, not positional";
  EXPECT_EQ(get_u32(h + SI_EVENT), event_at(image, 0));
  EXPECT_EQ(get_f32(h + SI_BASE_RATE), 22050.0f);
  // The event's own volume and the request's volume are stored apart; they are added only for the
  // level command checked at the end.
  EXPECT_EQ(get_f32(h + SI_EVENT_VOLUME_L), -2.0f);
  EXPECT_EQ(get_f32(h + SI_VOLUME_R), -4.0f);
  EXPECT_EQ(get_u32(h + SI_DELAY), 40u);
  const u32 category = get_u32(h + SI_CATEGORY);
  EXPECT_EQ(get_u32(category + SC_LIVE), 1u);
  const auto k = cmds();
  // The order is voice load, priority, the block 15 word, then levels. The first two have the same
  // subs as the pair from the voice builder at 0x263c10.
  ASSERT_EQ(k.size(), 4u);
  EXPECT_EQ(k[0].sub, 4u);
  EXPECT_EQ(k[0].serial, 22050u);
  EXPECT_EQ(k[0].value, 0x800u);
  EXPECT_EQ(k[0].extra, 0x20000u);
  EXPECT_EQ(k[1].sub, 9u);
  EXPECT_EQ(k[1].serial, 1u);
  EXPECT_EQ(k[1].extra, 2000u) << "priority class 2";
  EXPECT_EQ(k[2].sub, 15u);
  EXPECT_EQ(k[2].value, 0x00090008u);
  EXPECT_EQ(k[3].sub, 16u);
  // -3 - 2 dB left, -4 - 2 dB right.
  EXPECT_EQ(k[3].lo(), u16(s32(call<f32>(0x264bc0, -5.0f))));
  EXPECT_EQ(k[3].hi(), u16(s32(call<f32>(0x264bc0, -6.0f))));
}

TEST_F(Create, SerialsCountEveryRecordTaken) {
  image = ready_bank(BANK, {{.id = 1, .kind = K_PLAIN},
                            {.id = 2, .kind = K_ALIAS, .kind_word = 1},
                            {.id = 3, .kind = K_GROUP}});
  const u32 ids = data({1, 1, 1});
  // A group's kind word points at a count followed by the address of the child ids.
  kind_word(2, data({3, ids}));
  const u32 a = create(1), b = create(1);
  EXPECT_EQ(get_u32(b + SI_SERIAL), get_u32(a + SI_SERIAL) + 1);
  const u32 before = get_u32(M + SM_NEXT_SERIAL);
  const u32 alias = create(2);
  // The alias takes a record, gives it back and then creates event 1 in its place, so two serials
  // go but only one instance stays.
  EXPECT_EQ(get_u32(M + SM_NEXT_SERIAL), before + 2) << "the handed-back record's serial is used";
  EXPECT_EQ(get_u32(alias + SI_EVENT), event_at(image, 0)) << "redirected to event 1";
  const u32 g = create(3);
  EXPECT_EQ(get_u32(M + SM_NEXT_SERIAL), before + 6) << "a group of three takes four";
  EXPECT_EQ(g, M + SM_GROUPS);
  EXPECT_EQ(get_u32(g + SG_CHILD_COUNT), 3u);
  EXPECT_EQ(get_u8(g + SG_FLAGS), SGF_DONE);
  // Two plain instances, the alias's one and three children; the group record itself is counted
  // separately.
  EXPECT_EQ(active_instances(), 6u);
  EXPECT_EQ(get_u32(M + SM_GROUP_ACTIVE), 1u);
}

TEST_F(Create, PoolAndCategoryLimits) {
  image = ready_bank(BANK, {{.id = 1, .kind = K_PLAIN, .category = 9},
                            {.id = 2, .kind = K_PLAIN, .category = 10}});
  call<void>(0x265f30, 9u, 2);
  const u32 a = create(1);
  ASSERT_NE(create(1), 0u);
  EXPECT_EQ(create(1), 0u) << "the category's limit";
  // The stop routine takes the address of a word holding the handle, not the handle itself.
  put_u32(WORDS, a);
  call<void>(0x2664c0, WORDS);  // stop-release frees an unstarted instance at once
  EXPECT_NE(create(1), 0u);
  // A full pool refuses at the event lookup, before an unseen category is made.
  while (active_instances() < 74) ASSERT_NE(create(2), 0u);
  const u32 categories = get_u32(M + SM_CATEGORY_COUNT);
  // No event has used category 77 yet, so creating it would raise the count read above.
  put_u32(event_at(image, 1) + SE_CATEGORY, 77);
  EXPECT_EQ(create(2), 0u);
  EXPECT_EQ(get_u32(M + SM_CATEGORY_COUNT), categories);
  // An unready bank or an unknown event gives nothing.
  EXPECT_EQ(create(99), 0u);
  put_u32(sound_bank_find(ctx, M, BANK) + SBK_STATE, SBK_LOADING);
  EXPECT_EQ(call<u32>(0x2662e0, BANK, 1u), 0u);
}

TEST_F(Create, RandomDrawsAndTheirRanges) {
  image = ready_bank(BANK, {{.id = 1, .kind = K_PLAIN, .angle_lo = -30, .angle_hi = 30,
                             .delay_lo = 100, .delay_hi = 200}});
  const u32 e = event_at(image, 0);
  // The routine scales a draw to 0 to 98: 0.995 * 99 is 98.505, cut to 98. The next seed aims just
  // below 1/99, the last point that still gives 0.
  seed(seed_giving(0.995));
  EXPECT_EQ(call<u32>(0x268eb0), 98u);
  seed(seed_giving(1.0 / 99 - 1.0 / 2147483648.0));
  EXPECT_EQ(call<u32>(0x268eb0), 0u);
  // A third of the way from -30 to 30 is -10, which comes back as 350; two thirds is 10 and needs
  // no wrap.
  seed(seed_giving(1.0 / 3));
  EXPECT_NEAR(call<f32>(0x268f90, M, e), 350.0f, 0.001f);
  seed(seed_giving(2.0 / 3));
  EXPECT_NEAR(call<f32>(0x268f90, M, e), 10.0f, 0.001f);
  put_f32(e + SE_PITCH_LO, 100);
  put_f32(e + SE_PITCH_HI, 300);
  seed(seed_giving(0.25));
  EXPECT_EQ(call<f32>(0x268f40, M, e), 150.0f);
  // The high bound is still 0, so half way from -10 gives -5.
  put_f32(e + SE_VOLUME_LO, -10);
  seed(seed_giving(0.5));
  EXPECT_EQ(call<f32>(0x268ef0, M, e), -5.0f);
  // The delay is the creation's last draw, after pitch and volume.
  for (double draw : {0.0, 0.5, 0.9999}) {
    // The 2 skips the pitch and volume draws, so that the chosen value falls on the delay.
    seed(seed_giving(draw, 2));
    const u32 h = create(1);
    // The upper bound is never reached: 0.9999 gives 100 + 99 = 199, not 200.
    EXPECT_EQ(get_u32(h + SI_DELAY), u32(100 + s32(100 * draw))) << draw;
  }
  put_u32(e + SE_DELAY_HI, 100);
  seed(seed_giving(0.9999, 2));
  EXPECT_EQ(get_u32(create(1) + SI_DELAY), 100u);
  // A fixed angle is drawn after the pitch, into the instance's angle.
  put_u8(e + SE_FLAGS, SEF_FIXED_ANGLE);
  const u32 s = seed_giving(0.5);
  seed(s);
  const u32 h = create(1);
  EXPECT_NE(flags2(h) & SIF2_FIXED_ANGLE, 0u);
  // The pitch uses the first value after the seed and the angle the second, hence two steps. Below
  // one half the angle is negative and gains 360.
  const f32 second = lcg_float(lcg_next(lcg_next(s)));
  EXPECT_NEAR(get_f32(h + SI_PAN_ANGLE), -30.0f + 60.0f * second + (second < 0.5f ? 360.0f : 0.0f),
              0.001f);
}

TEST_F(Create, ChoiceListsPickByModeAndWeight) {
  image = ready_bank(BANK, {});
  // An entry is 12 bytes: type, weight and value. The weights here add up to 99, matching draws of
  // 0 to 98: draw 49 is still below 50 and picks the first entry, draw 50 picks the second.
  const u32 weighted = choice(1, {{1, 50, 0xa}, {1, 49, 0xb}});
  struct Case {
    double draw;
    u32 entry;
  } cases[] = {{0.0, 0}, {49.5 / 99, 0}, {50.5 / 99, 1}, {0.9999, 1}};
  for (const Case& k : cases) {
    seed(seed_giving(k.draw));
    EXPECT_EQ(call<u32>(0x269010, M, 0u, weighted), get_u32(weighted + CL_ENTRIES) + 12 * k.entry)
        << k.draw;
  }
  // The draw is 49 but the weights reach only 10, so no entry is chosen and the result is 0.
  const u32 short_weights = choice(2, {{1, 10, 0xa}});
  seed(seed_giving(0.5));
  EXPECT_EQ(call<u32>(0x269010, M, 0u, short_weights), 0u);
  // Mode 3 returns the first entry without regard to weights, which are zero here.
  const u32 first = choice(3, {{1, 0, 0xa}, {1, 0, 0xb}});
  EXPECT_EQ(call<u32>(0x269010, M, 0u, first), get_u32(first + CL_ENTRIES));
  // Mode 0 walks the entries in turn and wraps after the last; the position is kept between calls.
  const u32 seq = choice(0, {{1, 0, 0xa}, {1, 0, 0xb}, {1, 0, 0xc}});
  for (u32 i : {0u, 1u, 2u, 0u, 1u})
    EXPECT_EQ(call<u32>(0x269010, M, 0u, seq), get_u32(seq + CL_ENTRIES) + 12 * i);
  const u32 odd = choice(4, {{1, 0, 0xa}});
  const u32 before = get_u32(RANDOM_SEED);
  EXPECT_EQ(call<u32>(0x269010, M, 0u, odd), 0u);
  EXPECT_NE(get_u32(RANDOM_SEED), before) << "the draw is taken whatever the mode";
}

TEST_F(Create, KindsChooseWhatTheInstancePlays) {
  image = ready_bank(BANK, {{.id = 1, .kind = K_SAMPLE},
                            {.id = 2, .kind = K_CHOICE},
                            {.id = 3, .kind = K_ALTERNATE},
                            {.id = 4, .kind = K_BY_PARAM},
                            {.id = 5, .kind = K_SEGMENT},
                            {.id = 6, .kind = K_SILENCE}});
  const u32 s1 = sample(11025), s2 = sample(32000);
  kind_word(0, s1);
  kind_word(1, choice(3, {{2, 0, 1}}));  // redirect to event 1
  // Entry type 1 names a sample and type 2, above, an event id. The second list's sample value of
  // 0 is the silent case.
  const u32 list_a = choice(3, {{1, 0, s1}}), list_b = choice(3, {{1, 0, 0}});
  // Two tables of 21 list addresses, 84 bytes each, one after the other. Both are filled at slot 2
  // because the request's parameter is 2.
  const u32 alt = data_next;
  data_next += 168;
  put_u32(alt + 4 * 2, list_a);
  put_u32(alt + 84 + 4 * 2, list_b);
  kind_word(2, alt);
  // One pair of type and value for each parameter from 0 to 20.
  const u32 index = data_next;
  data_next += 21 * 8;
  const u32 name = data_next;  // the segment's name, in the bank's bytes
  data_next += 16;
  // Parameters 0 to 5 in order: sample s2, event 1, a choice list, a segment name, nothing, and
  // type 9, which is unknown.
  put_words(index, {1, s2, 2, 1, 3, list_a, 4, name, 0, 0, 9, 0});
  kind_word(3, index);
  put_string(name, "music/a.seg");
  kind_word(4, name);
  set_locale("");

  const u32 redirected = create(2);
  EXPECT_EQ(get_u32(redirected + SI_EVENT), event_at(image, 0));
  EXPECT_EQ(get_f32(redirected + SI_BASE_RATE), 11025.0f);
  // Alternation: table A, then B (a zero sample value makes it silent), then A, whatever the
  // parameter.
  put_u32(REQ + SR_PARAM, 2);
  request(BANK, 3, 0, 0);
  put_u32(REQ + SR_PARAM, 2);
  const u32 a1 = call<u32>(0x2663c0, REQ);
  const u32 b1 = call<u32>(0x2663c0, REQ);
  const u32 a2 = call<u32>(0x2663c0, REQ);
  EXPECT_EQ(get_f32(a1 + SI_BASE_RATE), 11025.0f);
  EXPECT_NE(flags(b1) & SIF_SILENT, 0u);
  EXPECT_EQ(get_f32(a2 + SI_BASE_RATE), 11025.0f);
  // By parameter: sample, event, choice, segment, nothing, unknown type.
  struct Case {
    u32 param;
    f32 rate;
    // A rate of 0 does not mean silent: the segment at 3 and the unknown type at 5 have no sample
    // rate yet stay unsilenced. Parameter 30 lies past the 21 pairs and is silent.
    bool silent;
  } cases[] = {{0, 32000, false}, {1, 11025, false}, {2, 11025, false}, {3, 0, false},
               {4, 0, true},      {5, 0, false},     {30, 0, true}};
  for (const Case& k : cases) {
    request(BANK, 4, 0, 0);
    put_u32(REQ + SR_PARAM, k.param);
    clear_cmds();
    const u32 h = call<u32>(0x2663c0, REQ);
    ASSERT_NE(h, 0u) << k.param;
    EXPECT_EQ(get_f32(h + SI_BASE_RATE), k.rate) << k.param;
    EXPECT_EQ((flags(h) & SIF_SILENT) != 0, k.silent) << k.param;
    if (k.param == 3) {
      // Four records carry the name, so the cue that uses it is the fifth.
      ASSERT_GE(cmds().size(), 5u);
      EXPECT_EQ(cmds()[4].sub, 10u) << "segment cue";
      EXPECT_EQ(get_string(body(0) + 4, 16), "music/a.seg");
    }
  }
  // A segment event with a locale folder; a silent event posts nothing but its 2-D levels...
  set_locale("fr");
  clear_cmds();
  create(5);
  EXPECT_EQ(get_string(body(0) + 4, 16), "music/fr~/a.seg");
  clear_cmds();
  const u32 quiet = create(6);
  EXPECT_NE(flags(quiet) & SIF_SILENT, 0u);
  EXPECT_TRUE(cmds().empty()) << "a silent instance posts no voice command";
}

// An event whose bank word names nothing (a word of 0, which relocation leaves as it is) plays
// nothing of what it would name: a sample or a segment event loads no voice (no cue is asked
// for), an alternating or by-parameter event is silent, a group has no children.
TEST_F(Create, AnEventWhoseWordNamesNothingPlaysNothingOfIt) {
  const struct {
    u8 kind;
    const char* line;
    bool silent;
  } cases[] = {{K_SAMPLE, "names no sample: no voice is loaded", false},
               {K_SEGMENT, "names no segment: no voice is loaded", false},
               {K_ALTERNATE, "names no alternate tables: it yields no list", true},
               {K_BY_PARAM, "names no index table: it plays nothing", true},
               {K_GROUP, "names no child list: the group has no children", false}};
  std::vector<EventDesc> events;
  // The kind words are left at 0 on purpose; that is the case under test.
  for (u32 i = 0; i < std::size(cases); ++i) events.push_back({.id = i + 1, .kind = cases[i].kind});
  image = ready_bank(BANK, events);
  set_locale("");
  for (u32 i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].line);
    clear_cmds();
    testing::internal::CaptureStderr();
    const u32 h = create(i + 1);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(h, 0u);
    // A group request returns a group record, whose layout differs, so the instance fields must
    // not be read from it.
    if (cases[i].kind == K_GROUP) {
      EXPECT_EQ(get_u32(h + SG_CHILD_COUNT), 0u);
    } else {
      EXPECT_EQ(get_f32(h + SI_BASE_RATE), 0.0f);
      EXPECT_EQ((flags(h) & SIF_SILENT) != 0, cases[i].silent);
    }
    // Subs 4 to 11 load a voice, carry a name or start a cue. Others, such as the level command
    // 16, may still be sent.
    for (const Cmd& k : cmds()) EXPECT_TRUE(k.sub < 4 || k.sub > 11) << "cue " << k.sub;
    EXPECT_NE(err.find(cases[i].line), std::string::npos) << err;
  }
}

// A word inside what an event names that the bank's relocation never reached (it lies in no
// table the header lists) is an offset: what it would name lies outside the bank's block and is
// taken as none. A choice list's entries, a group's child ids, a sample record of another block.
TEST_F(Create, WordsLeadingOutOfTheBankNameNothing) {
  image = ready_bank(BANK, {{.id = 1, .kind = K_CHOICE}, {.id = 2, .kind = K_GROUP},
                            {.id = 3, .kind = K_SAMPLE}});
  const u32 list = choice(3, {});  // mode 3: its first entry
  // Set by hand after the list is built, so the entries word stays a bare offset of 6 while the
  // count claims one entry.
  put_u32(list + CL_ENTRIES, 6), put_u32(list + CL_COUNT, 1);
  kind_word(0, list);
  // Two children whose ids are said to lie at 8, again a bare offset.
  kind_word(1, data({2, 8}));
  // The fields look like a proper sample with a rate of 22050, so only the record's address can
  // rule it out.
  put_words(WORDS, {1000, 22050, 1, 0x800, 0x20000});  // a sample record, but not the bank's
  kind_word(2, WORDS);
  const struct {
    u32 id;
    std::string line;
  } cases[] = {{1, "its choice entries at 00000006 lies outside its bank's block"},
               {2, "its child ids at 00000008 lies outside its bank's block"},
               {3, "its sample at 01f00100 lies outside its bank's block"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.id);
    clear_cmds();
    testing::internal::CaptureStderr();
    const u32 h = create(k.id);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(h, 0u);
    // The outcome depends on the kind: the choice is silent, the group is empty and the sample
    // event keeps a rate of 0.
    if (k.id == 1) {
      EXPECT_NE(flags(h) & SIF_SILENT, 0u);
    } else if (k.id == 2) {
      EXPECT_EQ(get_u32(h + SG_CHILD_COUNT), 0u);
    } else {
      EXPECT_EQ(get_f32(h + SI_BASE_RATE), 0.0f);
    }
    for (const Cmd& c : cmds()) EXPECT_TRUE(c.sub < 4 || c.sub > 11) << "cue " << c.sub;
    EXPECT_NE(err.find(k.line), std::string::npos) << err;
  }
}

TEST_F(Create, GroupsTakeAtMostEightChildren) {
  image = ready_bank(BANK, {{.id = 1, .kind = K_PLAIN}, {.id = 2, .kind = K_GROUP}});
  // Only the first eight ids are tried. The unknown 99 uses up one try, and the last two ids are
  // never reached.
  const u32 ids = data({1, 1, 99, 1, 1, 1, 1, 1, 1, 1});
  kind_word(1, data({10, ids}));
  request(BANK, 2);
  call<void>(0x266370, REQ);  // sound_play: released, started
  const u32 g = M + SM_GROUPS;
  EXPECT_EQ(get_u32(g + SG_CHILD_COUNT), 7u) << "8 tries, event 99 failed";
  EXPECT_EQ(get_u8(g + SG_FLAGS), SGF_STARTED | SGF_RELEASED);
  for (u32 i = 0; i < 7; ++i) {
    const u32 child = get_u32(g + SG_CHILDREN + 4 * i);
    ASSERT_NE(child, 0u);
    EXPECT_EQ(flags(child) & (SIF_RELEASED | SIF_KEYED_ON), SIF_RELEASED | SIF_KEYED_ON);
  }
  // The seven children fill slots 0 to 6 without a gap where event 99 failed.
  EXPECT_EQ(get_u32(g + SG_CHILDREN + 4 * 7), 0u);
  // Sets the active count to the limit directly instead of creating 32 groups.
  put_u32(M + SM_GROUP_ACTIVE, 32);
  request(BANK, 2);
  EXPECT_EQ(call<u32>(0x2663c0, REQ), 0u) << "no group free";
}

TEST_F(Create, PositionalRequestsAndTheirTests) {
  image = ready_bank(BANK, {{.id = 1, .kind = K_PLAIN, .flags = SEF_POSITIONAL, .fade = 20},
                            {.id = 2, .kind = K_PLAIN, .flags = 0}});
  // With a fade of 20, the audible limit of 120 implies a range of 100; far lies 10 units past it.
  const test::Vec4 far{0, 0, 130, 0}, edge{0, 0, 120, 0};
  // An event without the positional bit makes a 2-D instance with the request's levels.
  request(BANK, 2, -7, -8, &far);
  u32 h = call<u32>(0x2663c0, REQ);
  EXPECT_EQ(flags(h) & SIF_POSITIONAL, 0u);
  EXPECT_EQ(get_f32(h + SI_VOLUME_L), -7.0f);
  // sound_create makes no audibility test; sound_play does.
  request(BANK, 1, 0, 0, &far);
  h = call<u32>(0x2663c0, REQ);
  EXPECT_NE(flags(h) & SIF_POSITIONAL, 0u);
  EXPECT_EQ(get_vec4(h + SI_POSITION), far);
  EXPECT_EQ(call<u32>(0x269490, M, REQ, 1u, 1u), 0u) << "beyond the audible range";
  request(BANK, 1, 0, 0, &edge);
  EXPECT_NE(call<u32>(0x269380, M, REQ, 1u, 1u), 0u) << "exactly at fade + range";
  // The repeat guard: a keyed-on instance of the event at most 50 ms old, within 4 units.
  put_f32(event_at(image, 0) + SE_RETRIGGER_MS, 50);
  put_f32(event_at(image, 0) + SE_RETRIGGER_RADIUS, 4);
  // Creation alone does not key an instance on, so the flag is set by hand; without it the guard
  // would ignore this instance.
  put_u8(h + SI_FLAGS, flags(h) | SIF_KEYED_ON);
  put_u32(h + SI_AGE, 50);
  // Three units from h, inside the radius of 4, and an age of 50 still counts as recent, so the
  // request is refused.
  request(BANK, 1, 0, 0, &(const test::Vec4&)test::Vec4{0, 3, 130, 0});
  EXPECT_EQ(call<u32>(0x2663c0, REQ), 0u);
  request(BANK, 1, 0, 0, &(const test::Vec4&)test::Vec4{0, 5, 130, 0});
  EXPECT_NE(call<u32>(0x2663c0, REQ), 0u) << "outside the radius";
  put_u32(h + SI_AGE, 51);
  // The position is the same as h's, so only the age of 51 lets this request through.
  request(BANK, 1, 0, 0, &far);
  EXPECT_NE(call<u32>(0x2663c0, REQ), 0u) << "older than the interval";
}

}  // namespace create_test
}  // namespace sound_test
