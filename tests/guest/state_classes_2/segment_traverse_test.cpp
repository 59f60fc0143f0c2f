// The segment traverse: its stream, the choice of the nearest enabled segment, the phase times
// from the animation, and the phases approach, traverse, hold and done.
#include "guest/tables/nav_mesh.h"
#include "tests/guest/state_classes_2/stance_fixture.h"

namespace sc2_test {
namespace segment_traverse_test {

constexpr u32 READ = 0x2bfb90, ENTER = 0x2bf6b0, UPDATE = 0x2bf930;
constexpr u32 SEGMENTS = 0x5ce000;
// Indices into the list given to anim_lengths: with {1500, 800, 900}, ANIM1 has length 1500 and
// ANIM3 has 900.
constexpr u32 ANIM1 = 0, ANIM2 = 1, ANIM3 = 2;

class Segment : public StanceTest {
 protected:
  void SetUp() override {
    StanceTest::SetUp();
    anim_lengths({1500, 800, 900});
    // Five consecutive words: the approach, traverse and hold animations, then the rate 2 and the
    // argument -1. Tests that need another rate overwrite SGT_RATE before running ENTER, which
    // derives the phase times from it.
    put_words(D + SGT_ANIM_APPROACH, {ANIM1, ANIM2, ANIM3, f32_bits(2.0f), f32_bits(-1.0f)});
    place(o, {0, 0, 0, 1});
  }
  // The w of each point is for notation only; segments() stores x, y and z.
  struct Seg {
    Vec4 start, end;
    u8 enabled = 1;
  };
  void segments(std::initializer_list<Seg> list) {
    // The count bounds the search: records planted by an earlier, longer list stay in memory
    // behind it.
    put_u32(guest::NAV_LINK_COUNT, u32(list.size()));
    put_u32(guest::NAV_LINKS, SEGMENTS);
    u32 i = 0;
    for (const Seg& s : list) {
      const u32 r = SEGMENTS + 44 * i++;
      for (u32 k = 0; k < 3; ++k) {
        put_f32(r + RSEG_START + 4 * k, s.start[k]);
        put_f32(r + RSEG_END + 4 * k, s.end[k]);
      }
      put_u8(r + RSEG_ENABLED, s.enabled);
    }
  }
  // The object's model moves it `step` per update (along z of its root motion).
  void step_length(f32 step) { put_vec4(o.model + 80, {0, 0, -step, 0}); }
};

TEST_F(Segment, ReadFieldsDefaultsTheArgumentOnceTheRateWasRead) {
  const u32 U = 0xabababab;
  struct Case {
    std::initializer_list<u32> words;
    u32 result, rate, arg;
  };
  const Case cases[] = {{{1, 2, 3, f32_bits(2.0f), f32_bits(4.5f)}, 1, f32_bits(2.0f), f32_bits(4.5f)},
                        {{1, 2, 3, f32_bits(2.0f)}, 0, f32_bits(2.0f), f32_bits(-1.0f)},
                        {{1, 2, 3}, 0, U, U}};
  for (const Case& k : cases) {
    // The marker shows which fields the read leaves alone: a stream that ends before the rate must
    // keep it in both the rate and the argument.
    for (u32 i = 0; i < 112; i += 4) put_u32(D + i, U);
    data(k.words);
    EXPECT_EQ(read(READ), k.result);
    EXPECT_EQ(d32(PARAMS_FLAGS), 0u);
    EXPECT_EQ(d32(PARAMS_FIRST), 0xffffffffu);
    // 1 + 2 + 3: the three animation words are stored even when the stream ends right after them.
    EXPECT_EQ(d32(SGT_ANIM_APPROACH) + d32(SGT_ANIM_TRAVERSE) + d32(SGT_ANIM_HOLD), 6u);
    EXPECT_EQ(d32(SGT_RATE), k.rate);
    EXPECT_EQ(d32(SGT_ARG), k.arg);
  }
}

TEST_F(Segment, EnterChoosesTheNearestEnabledSegment) {
  struct Case {
    std::initializer_list<Seg> list;
    s32 chosen;  // -1: none
  };
  // near_off is closer to the object at the origin (x 1 against 10) but disabled, so it must lose
  // to far_seg. The equal pair starts 5 away on either side; whichever is listed first wins.
  const Seg far_seg{{10, 0, 0, 1}, {20, 0, 0, 1}}, near_off{{1, 0, 0, 1}, {2, 0, 0, 1}, 0};
  const Seg equal_a{{0, 5, 0, 1}, {0, 6, 0, 1}}, equal_b{{0, -5, 0, 1}, {0, -6, 0, 1}};
  const Case cases[] = {{{far_seg, near_off}, 0},
                        {{equal_a, far_seg, equal_b}, 0},
                        {{equal_b, equal_a}, 0},
                        {{near_off}, -1},
                        {{}, -1}};
  for (const Case& k : cases) {
    log.clear();
    segments(k.list);
    // Planted values that must survive when no segment is chosen, and a velocity that ENTER must
    // clear in either case.
    put_vec4(D + SGT_SEG_START, {7, 7, 7, 7});
    put_vec4(o.o + LOBJ_VELOCITY, {1, 1, 1, 1});
    EXPECT_EQ(run(ENTER), -1);
    EXPECT_EQ(clips(), (std::vector<Clip>{{ANIM1, 0xffffffff, 0, 2.0f, 0}}));
    // 1500 x 0.001 / 2 (the hold time from the first animation too).
    EXPECT_EQ(get_f32(D + SGT_APPROACH_TIME), 1500 * 0.001f / 2.0f);
    // 0.75, where ANIM3's own length of 900 would give 0.45.
    EXPECT_EQ(get_f32(D + SGT_HOLD_TIME), 1500 * 0.001f / 2.0f);
    EXPECT_EQ(get_u8(o.o + STH_OBJ_LOCK), 1u);
    EXPECT_EQ(get_vec4(o.o + LOBJ_VELOCITY), (Vec4{0, 0, 0, 0}));
    if (k.chosen < 0) {
      EXPECT_EQ(d32(SGT_PHASE), u32(SGT_PHASE_DONE));
      EXPECT_EQ(get_vec4(D + SGT_SEG_START), (Vec4{7, 7, 7, 7}));
    } else {
      const Seg& s = k.list.begin()[k.chosen];
      EXPECT_EQ(d32(SGT_PHASE), u32(SGT_PHASE_APPROACH));
      // The copied points get w 0, while the origin below keeps the object's w of 1.
      EXPECT_EQ(get_vec4(D + SGT_SEG_START), (Vec4{s.start[0], s.start[1], s.start[2], 0}));
      EXPECT_EQ(get_vec4(D + SGT_SEG_END), (Vec4{s.end[0], s.end[1], s.end[2], 0}));
      EXPECT_EQ(get_vec4(D + SGT_ORIGIN), (Vec4{0, 0, 0, 1}));
    }
  }
}

TEST_F(Segment, PhasesApproachTraverseHoldAndDone) {
  segments({{{4, 0, 0, 1}, {4, 10, 0, 1}}});
  put_f32(D + SGT_RATE, 1.0f);
  // With rate 1 the approach and the hold each last 1.0; the zero lengths of the other two
  // animations do not shorten the hold.
  anim_lengths({1000, 0, 0});
  run(ENTER);
  step_length(4.0f);
  struct Step {
    f32 dt;
    s32 phase;
    std::vector<Vec4> placed;
    std::vector<u32> anims;
  };
  // The approach interpolates by time: 0.25 of the way to x 4 is 1, 0.75 is 3, and 1.25 stops at
  // 4. The traverse goes by root motion instead, 4 per update whatever the dt: y 4, 8, then 12 cut
  // to 10. The hold ends at 0.5 + 0.5.
  const Step steps[] = {
      {0.25f, 0, {{1, 0, 0, 1}}, {}},
      {0.5f, 0, {{3, 0, 0, 1}}, {}},
      {0.5f, 1, {{4, 0, 0, 1}}, {ANIM2}},  // the approach ends on the start
      {0.1f, 1, {{4, 4, 0, 1}}, {}},
      {0.1f, 1, {{4, 8, 0, 1}}, {}},
      {0.1f, 2, {{4, 10, 0, 1}}, {ANIM3}},  // the traverse ends on the end
      {0.5f, 2, {}, {}},
      {0.5f, 3, {}, {}},
      {0.5f, 3, {}, {}},
  };
  for (const Step& s : steps) {
    log.clear();
    positions.clear();
    EXPECT_EQ(run(UPDATE, s.dt), -1);
    EXPECT_EQ(s32(d32(SGT_PHASE)), s.phase);
    EXPECT_EQ(positions, s.placed) << s.phase;
    std::vector<u32> anims;
    for (const Clip& c : clips()) anims.push_back(c.anim);
    EXPECT_EQ(anims, s.anims);
    // The phase after the update decides: the update that reaches done already sends no event 19.
    EXPECT_EQ(events(o.o), (s.phase < 3 ? std::vector<u32>{19} : std::vector<u32>{}));
  }
  // The starts of the traverse and hold animations: argument -1, flags 1 and 0.
  segments({{{0, 0, 0, 1}, {0, 0, 0, 1}}});
  // Entering again restarts from the approach, whose whole time of 1.0 the next update uses up.
  run(ENTER);
  log.clear();
  run(UPDATE, 1.0f);
  run(UPDATE, 0.0f);  // a segment of length 0: the first traverse update ends it
  EXPECT_EQ(clips(), (std::vector<Clip>{{ANIM2, 0xffffffff, 1, 1.0f, 0},
                                        {ANIM3, 0xffffffff, 0, 1.0f, 0}}));
  EXPECT_EQ(s32(d32(SGT_PHASE)), SGT_PHASE_HOLD);
  EXPECT_EQ(d32(SGT_ANIM), ANIM3);
}

TEST_F(Segment, AnAbsentAnimationEndsThePhaseAtOnce) {
  segments({{{4, 0, 0, 1}, {4, 10, 0, 1}}});
  put_u32(INSTANCE + guest::MINST_RESOURCE, 0);
  put_u32(o.model + guest::MO_INSTANCE, 0);
  put_u32(D + SGT_ANIM_APPROACH, 5);
  anim_lengths({});
  run(ENTER);
  // An absent animation counts as length -1: -1 x 0.001 / 2. The time is already negative, so an
  // update of 0 ends the approach.
  EXPECT_EQ(get_f32(D + SGT_APPROACH_TIME), -0.0005f);
  run(UPDATE, 0.0f);
  EXPECT_EQ(s32(d32(SGT_PHASE)), SGT_PHASE_TRAVERSE);
  // A rate of 0: the largest float of the dividend's sign.
  anim_lengths({1500});
  put_f32(D + SGT_RATE, 0.0f);
  // Animation 0 makes the dividend 1500 x 0.001 = 1.5, hence the positive limit below.
  put_u32(D + SGT_ANIM_APPROACH, 0);
  run(ENTER);
  EXPECT_EQ(get_f32(D + SGT_APPROACH_TIME), 3.4028235e38f);
}

}  // namespace segment_traverse_test
}  // namespace sc2_test
