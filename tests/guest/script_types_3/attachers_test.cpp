// The attacher classes on a large object target: construction in a reused slot, binding, the
// targeted and fan volleys, the anchor and chain strikes with their message and effects, the
// rain's spawn frame and pacing, the pair status and the aura.
#include <algorithm>
#include <cmath>

#include "guest/math/math.h"
#include "runtime/host/diag.h"
#include "tests/guest/script_types_3/attachers_fixture.h"

namespace attachers_test {
namespace {

constexpr u32 TVA = 0x197840, ASA = 0x197d50, CSA = 0x198450, FVA = 0x199220, FVT = 0x199390;
constexpr u32 RNA = 0x199520, PSA = 0x1999e0, AUA = 0x199e80;
constexpr u32 OBJSLOT_ENTRY0 = 0x3997d0, VIEW = 0x7f0000;

class AttachersFrame : public AttachersTest {};

TEST_F(AttachersFrame, ConstructorsBuildTheirClassInAReusedSlot) {
  struct Case {
    u32 ctor, table, kind_at;
    std::vector<u32> cleared;  // words the class clears besides the common part
  };
  std::vector<u32> arrays;
  for (u32 k = 12; k <= 72; k += 4) arrays.push_back(k);
  const std::vector<Case> cases = {{TVA, 0x394a10, 80, arrays}, {ASA, 0x394a50, 28, {}},
                                   {CSA, 0x394a30, 28, {}},    {FVA, 0x394a90, 12, {}},
                                   {FVT, 0x394a70, 12, {}},    {RNA, 0x394ab0, 12, {88, 92}},
                                   {PSA, 0x394ad0, 80, arrays}, {AUA, 0x394af0, 16, {}}};
  for (const Case& k : cases) {
    for (u32 b = 0; b < 128; b += 4) put_u32(SLOT + b, 0xabababab);
    EXPECT_EQ(build(k.ctor, 23), SLOT);
    EXPECT_EQ(get_u32(SLOT), k.table) << std::hex << k.ctor;
    EXPECT_EQ(get_u32(SLOT + ATC_TARGET), 0u);
    EXPECT_EQ(get_u8(SLOT + ATC_DONE), 0);
    EXPECT_EQ(cxx_vcall<u32>(ctx, SLOT, ATC_SLOT_KIND), 23u) << std::hex << k.ctor;
    for (u32 at : k.cleared) EXPECT_EQ(get_u32(SLOT + at), 0u) << std::hex << k.ctor << " +" << std::dec << at;
    // Only what the class lists is written: a word it does not list keeps the last occupant's.
    EXPECT_EQ(get_u32(SLOT + 124), 0xababababu);
  }
}

TEST_F(AttachersFrame, BindingKeepsTheLatestCategory) {
  kind_record(27, {});
  kind_record(24, {{ATKR_COUNT, 0}});
  put_u8(TARGET + LO_F492, 0);
  setup(build(PSA, 27));
  EXPECT_EQ(get_u32(TARGET + LO_ATTACHER_CATEGORY), 3u);
  EXPECT_EQ(get_u32(SLOT + ATC_TARGET), TARGET);
  setup(build(TVA, 24));
  EXPECT_EQ(get_u32(TARGET + LO_ATTACHER_CATEGORY), 2u);
  cxx_vcall<void>(ctx, SLOT, ATC_SLOT_RELEASE);
  EXPECT_EQ(get_u8(TARGET + LO_F492) & 0x04, 0x04);
}

// A kind whose record data table 8 does not hold gives the classes that read it at setup nothing
// to launch, fire or drop (one line; they read the record's words from the page at address 0):
// the targeted volley still runs its five seconds, the fan volleys and the rain finish at their
// first update.
TEST_F(AttachersFrame, AKindWithoutItsRecordLaunchesNothing) {
  const struct {
    u32 ctor;
    bool done_at_once;
  } cases[] = {{TVA, false}, {FVA, true}, {FVT, true}, {RNA, true}};
  body(TARGET, {0, 0, 0, 1}, 0xffff);
  object(1, {1, 0, 0, 1}, 0x204);  // something to aim at
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.ctor);
    const u32 a = build(k.ctor, 99);
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    setup(a);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[attacher] kind 99 has no record"), std::string::npos) << err;
    EXPECT_TRUE(spawns.empty());
    update(a, 1.0f);
    EXPECT_EQ(done(a), k.done_at_once);
    EXPECT_TRUE(spawns.empty());
  }
}

// ---- targeted volley ----

class AttachersVolley : public AttachersTest {
 protected:
  // `hits` objects around the target (and the target's own body), the kind record's count.
  std::vector<u32> scene(u32 hits, s32 count, s32 kind = 24) {
    kind_record(kind, {{ATKR_COUNT, u32(count)}, {ATKR_KOBJ, 77}, {ATKR_ANGLE, f32_bits(360.0f)},
                       {ATKR_RADIUS, f32_bits(50.0f)}, {ATKR_HEIGHT, f32_bits(10.0f)}, {ATKR_FAN, 5}});
    kobj_record(77, 0);
    body(TARGET, {0, 0, 0, 1}, 0xffff);
    std::vector<u32> v;
    for (u32 i = 0; i < hits; ++i) v.push_back(object(i, {f32(i + 1), 0, 0, 1}, 0x204));
    return v;
  }
};

TEST_F(AttachersVolley, TargetedVolleyLimitsItsLaunches) {
  struct Case {
    u32 hits;
    s32 count;
    u32 launched;
  };
  for (const Case& k : {Case{5, 3, 3}, Case{20, 12, 8}, Case{10, 9, 8}, Case{3, 0, 0}, Case{3, -2, 0}}) {
    reset_scene();
    const std::vector<u32> hits = scene(k.hits, k.count);
    put_vec4(POS, {4, 5, 6, 1});
    put_vec4(ROT, {0, 0, 0, 0});
    const u32 a = build(TVA, 24);
    setup(a);
    ASSERT_EQ(spawns.size(), k.launched) << k.hits << " hits, count " << k.count;
    for (u32 i = 0; i < 8; ++i) {
      const u32 o = get_u32(a + TVA_OBJECTS + 4 * i);
      if (i >= k.launched) {
        EXPECT_EQ(o, 0u);
        continue;
      }
      EXPECT_NE(std::find(hits.begin(), hits.end(), o), hits.end());
      const KindSpawn& s = spawns[i];
      EXPECT_EQ((std::vector<u32>(s.a, s.a + 8)),
                (std::vector<u32>{TARGET, s.a[1], o, KOBJS, 0, 24, 0xffffffff, 0}));
      EXPECT_EQ((std::vector<f32>(s.f, s.f + 6)), (std::vector<f32>{1, -1, -1, 0, 0, 0}));
      EXPECT_EQ(s.at(), (Vec4{4, 5, 6, 1}));
    }
  }
}

TEST_F(AttachersVolley, TargetedVolleyLivesFiveSecondsAndLetsItsEffectsGo) {
  scene(0, 3);
  const u32 a = build(TVA, 24);
  setup(a);
  EXPECT_TRUE(spawns.empty());
  update(a, 2.5f);
  update(a, 2.5f);
  EXPECT_FALSE(done(a));  // exactly five seconds still runs
  update(a, 0.25f);
  EXPECT_TRUE(done(a));
  const u32 x = effect(9, true), o = object(1, {0, 0, 0, 1}, 0);
  put_words(a + TVA_OBJECTS, {o, o, 0});
  put_u32(a + TVA_HANDLES + 4, 9);
  cxx_vcall<void>(ctx, a, ATC_SLOT_LEAVING, o);
  EXPECT_EQ(get_u32(a + TVA_OBJECTS), 0u);
  EXPECT_EQ(get_u32(a + TVA_HANDLES + 4), 9u);  // handles stay until release
  cxx_vcall<void>(ctx, a, ATC_SLOT_RELEASE);
  EXPECT_EQ(get_u32(a + TVA_HANDLES + 4), 0u);
  EXPECT_EQ(get_u8(x + EOBJ_GROUP + FI_STOP), 1);  // faded out, not destroyed
}

TEST_F(AttachersVolley, FanVolleysFireThroughTheVolleyLaunch) {
  for (u32 ctor : {FVA, FVT}) {
    for (u32 hits : {2u, 0u}) {
      reset_scene();
      const std::vector<u32> v = scene(hits, 2, 30);
      answers[{TARGET, ATC_OBJ_SLOT_ACCEPT}] = 1;
      put_vec4(POS, {1, 2, 3, 1});
      const u32 a = build(ctor, 30);
      setup(a);
      ASSERT_EQ(spawns.size(), 5u);
      for (u32 i = 0; i < 5; ++i) {
        const u32 expected = hits == 0 ? 0 : (i % 2 == 0 ? v[0] : v[1]);  // nearest first, alternating
        EXPECT_EQ(spawns[i].a[2], expected) << i;
        EXPECT_EQ(spawns[i].a[5], 30u);
      }
      EXPECT_FALSE(done(a));
      update(a, 0.0f);
      EXPECT_TRUE(done(a));
    }
  }
}

// ---- strikes ----

class AttachersStrike : public AttachersTest {
 protected:
  void SetUp() override {
    AttachersTest::SetUp();
    kind_record(40, {{ATKR_BANK, 5}, {ATKR_START_EVENT, 9}, {ATKR_COUNT, 20}, {ATKR_KOBJ, 77}});
    kobj_record(77, 300);
    strike = strike_record(300, 0x111, 0x222);
    put_vec4(TARGET + LO_POSITION, {1, 1, 0, 1});
    put_vec4(POS, {7, 8, 9, 1});
  }
  // The anchor the target aims at.
  u32 anchor(Vec4 p) {
    const u32 a = object(20, p, 0);
    answers[{TARGET, ATC_OBJ_SLOT_ANCHOR}] = a;
    return a;
  }
  u32 strike = 0;
};

TEST_F(AttachersStrike, AnchorStrikeSendsItsMessageAndSound) {
  const u32 anchor_obj = anchor({3, -10, 2, 1});
  const u32 a = build(ASA, 40);
  put_u32(a + STRK_HANDLE2, 55);  // left by the slot's last occupant
  setup(a);
  const auto got = received_by(anchor_obj);
  ASSERT_EQ(got.size(), 1u);
  const std::vector<u32>& w = got[0].words;
  EXPECT_EQ(w[0], STKM_TABLE_ADDR);
  EXPECT_EQ(w[1], 16u | 112u << 16);
  for (u32 i = 2; i < 8; ++i) EXPECT_EQ(w[i], 0u);
  EXPECT_EQ((std::vector<u32>{w[8], w[9], w[10], w[11], w[12]}), (std::vector<u32>{TARGET, 0x222, strike, 0x111, 40}));
  EXPECT_EQ(w[13] & 0xff, 1u);
  EXPECT_EQ((std::vector<f32>{f32_from_bits(w[20]), f32_from_bits(w[21]), f32_from_bits(w[22])}),
            (std::vector<f32>{2, -11, 2}));
  EXPECT_EQ(w[24], 6u);
  EXPECT_EQ(get_u32(a + STRK_ANCHOR), anchor_obj);
  EXPECT_EQ(get_u32(a + STRK_HANDLE2), 0u);
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].bank, 5u);
  EXPECT_EQ(sounds[0].event, 9u);
  EXPECT_EQ(sounds[0].at, (Vec4{7, 8, 9, 1}));
}

TEST_F(AttachersStrike, WithoutAnchorOnlyTheSoundPlays) {
  for (u32 ctor : {ASA, CSA}) {
    sounds.clear();
    const u32 a = build(ctor, 40);
    put_u32(a + STRK_ANCHOR, 0x1234);
    put_u32(a + STRK_HANDLE3, 66);  // a handle of the slot's last occupant is not kept
    setup(a);
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(get_u32(a + STRK_ANCHOR), 0u);
    EXPECT_EQ(get_u32(a + STRK_HANDLE3), 0u);
    EXPECT_EQ(sounds.size(), 1u);
    // No effect plays: the first update finishes it.
    update(a, 0.1f);
    EXPECT_TRUE(done(a));
  }
}

TEST_F(AttachersStrike, ChainFollowsAPathFromTheAnchor) {
  const u32 anchor_obj = anchor({0, -10, 0, 1});
  body(anchor_obj, {0, -10, 0, 1}, 1);  // the anchor's own body is never a hit
  const u32 b1 = object(1, {2, -10, 0, 1}, 1), b2 = object(2, {-3, -10, 0, 1}, 1),
            b3 = object(3, {0, -10, 4, 1}, 1);
  answers[{TARGET, ATC_OBJ_SLOT_ACCEPT}] = 1;
  const u32 a = build(CSA, 40);
  setup(a);
  EXPECT_EQ(get_u32(a + STRK_CHAIN_LIMIT), 8u);
  ASSERT_EQ(get_u32(CHAIN_COUNT), 3u);
  // Nearest to the anchor first, then nearest to each previous object.
  EXPECT_EQ((std::vector<u32>{get_u32(CHAIN_TABLE), get_u32(CHAIN_TABLE + 8), get_u32(CHAIN_TABLE + 16)}),
            (std::vector<u32>{b1, b3, b2}));
  // The anchor and each chain object get the message; the chain's without a direction.
  ASSERT_EQ(received_by(anchor_obj).size(), 1u);
  EXPECT_EQ(received_by(anchor_obj)[0].words[13] & 0xff, 0u);
  for (u32 o : {b1, b2, b3}) {
    ASSERT_EQ(received_by(o).size(), 1u);
    EXPECT_EQ(received_by(o)[0].words[10], strike);
  }
}

TEST_F(AttachersStrike, ChainLimitCountsHitsExamined) {
  kind_record(41, {{ATKR_COUNT, 4}, {ATKR_KOBJ, 77}});
  const u32 anchor_obj = anchor({0, -10, 0, 1});
  std::vector<u32> v;
  for (u32 i = 0; i < 5; ++i) v.push_back(object(i, {f32(i + 1), -10, 0, 1}, 1));
  // The target refuses the nearest.
  on_call(lobj_test::FN_LO + ATC_OBJ_SLOT_ACCEPT,
          [&](GuestContext& c) { reg_set_u32(c, R_V0, reg_u32(c, R_A1) != v[0] ? 1 : 0); });
  setup(build(CSA, 41));
  EXPECT_EQ(get_u32(SLOT + STRK_CHAIN_LIMIT), 4u);
  ASSERT_EQ(get_u32(CHAIN_COUNT), 2u);
  EXPECT_EQ(get_u32(CHAIN_TABLE), v[1]);
  EXPECT_EQ(get_u32(CHAIN_TABLE + 8), v[2]);
  EXPECT_TRUE(received_by(v[3]).empty());
  EXPECT_EQ(received_by(anchor_obj).size(), 1u);
}

TEST_F(AttachersStrike, UpdateMovesTheBeamsForOneSecond) {
  const u32 holder = object(9, {0, 0, 0, 1}, 0);
  put_u32(TARGET + ATC_OBJ_FIRST_ATTACHMENT, holder);
  put_mat4(holder + GOBJ_MATRIX, {{{1, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}});
  const u32 a = build(ASA, 40);
  setup(a);
  const u32 x1 = effect(11, true), x3 = effect(13, false);
  put_u32(a + STRK_HANDLE1, 11);
  put_u32(a + STRK_HANDLE3, 13);
  update(a, 0.5f);
  update(a, 0.5f);
  EXPECT_FALSE(done(a));  // exactly one second still runs
  // The first beam starts 3 units up the holder's y axis and ends ahead of the target at the
  // holder's height.
  const Vec4 p1{1, 8, 3, 1}, p2{0, -30, 3, 1};
  ASSERT_GE(placed.size(), 2u);
  EXPECT_EQ(placed[0].first, x1);
  EXPECT_EQ(placed[0].second[0], p1[0]);
  EXPECT_EQ(placed[0].second[1], p1[1]);
  EXPECT_EQ(end_point(x1), p2);
  EXPECT_EQ(placed[1].first, x3);
  EXPECT_EQ(end_point(x3), p2);
  update(a, 0.01f);
  EXPECT_TRUE(done(a));
  // Only the third playing no more: finished at once.
  const u32 b = build(ASA, 40);
  setup(b);
  put_u32(b + STRK_HANDLE3, 13);
  update(b, 0.1f);
  EXPECT_TRUE(done(b));
  // Release fades all three.
  put_u32(b + STRK_HANDLE1, 11);
  cxx_vcall<void>(ctx, b, ATC_SLOT_RELEASE);
  EXPECT_EQ(get_u8(x1 + EOBJ_GROUP + FI_STOP), 1);
  EXPECT_EQ(get_u8(x3 + EOBJ_GROUP + FI_STOP), 1);
}

// A target without its first attachment object has no start for the first beam: that beam is
// not moved and the strike point keeps the target's own height, one line (the holder's matrix
// was read from the page at address 0).
TEST_F(AttachersStrike, WithoutAnAttachmentObjectTheFirstBeamStaysPut) {
  put_u32(TARGET + ATC_OBJ_FIRST_ATTACHMENT, 0);
  const u32 a = build(ASA, 40);
  setup(a);
  const u32 x1 = effect(11, true), x3 = effect(13, true);
  put_u32(a + STRK_HANDLE1, 11);
  put_u32(a + STRK_HANDLE3, 13);
  placed.clear();
  host::diag_limits_reset();
  testing::internal::CaptureStderr();
  update(a, 0.5f);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("has no attachment object"), std::string::npos) << err;
  EXPECT_FALSE(done(a));
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].first, x3);
  for (u32 k = 0; k < 3; ++k) EXPECT_EQ(placed[0].second[k], (Vec4{0, -30, 0, 1})[k]) << k;
  EXPECT_EQ(end_point(x3), (Vec4{0, -30, 0, 1}));
  EXPECT_NE(end_point(x1), (Vec4{0, -30, 0, 1}));
}

TEST_F(AttachersStrike, LeavingNotices) {
  const u32 anchor_obj = anchor({0, -10, 0, 1});
  const u32 a = build(ASA, 40);
  setup(a);
  cxx_vcall<void>(ctx, a, ATC_SLOT_LEAVING, anchor_obj + 4);
  EXPECT_FALSE(done(a));
  cxx_vcall<void>(ctx, a, ATC_SLOT_LEAVING, anchor_obj);
  EXPECT_EQ(get_u32(a + STRK_ANCHOR), 0u);
  EXPECT_TRUE(done(a));
  // The chain strike forgets the object in every entry of the table and keeps running.
  const u32 c = build(CSA, 40);
  setup(c);
  const u32 x = effect(21, true), o = object(5, {0, 0, 0, 1}, 0);
  put_words(CHAIN_TABLE, {o, x, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, o, 0});
  put_u32(CHAIN_COUNT, 1);
  cxx_vcall<void>(ctx, c, ATC_SLOT_LEAVING, o);
  EXPECT_EQ(get_u32(CHAIN_TABLE), 0u);
  EXPECT_EQ(get_u32(CHAIN_TABLE + 56), 0u);
  EXPECT_EQ(get_u8(x + EOBJ_GROUP + FI_STOP), 1);
  cxx_vcall<void>(ctx, c, ATC_SLOT_LEAVING, anchor_obj);
  EXPECT_EQ(get_u32(c + STRK_ANCHOR), 0u);
  EXPECT_FALSE(done(c));
}

// ---- rain ----

class AttachersRain : public AttachersTest {
 protected:
  void SetUp() override {
    AttachersTest::SetUp();
    kind_record(35, {{ATKR_BANK, 3}, {ATKR_START_EVENT, 4}, {ATKR_COUNT, 3}, {ATKR_KOBJ, 77}});
    kobj_record(77, 0);
    // The view: everything from z -1000 up to z `top` is in view.
    put_u32(OBJSLOT_ENTRY0, VIEW);
    view_top(70.0f);
    put_vec4(POS, {5, 6, 0, 1});
  }
  void view_top(f32 top) {
    put_vec4(VIEW + RAIN_VIEW_FRUSTUM + 144, {-1000, -1000, -1000, 0});
    put_vec4(VIEW + RAIN_VIEW_FRUSTUM + 160, {1000, 1000, top, 0});
  }
};

TEST_F(AttachersRain, FrameRisesOutOfViewAtMostFourTimes) {
  struct Case {
    f32 top, height;
  };
  for (const Case& k : {Case{70, 80}, Case{30, 40}, Case{1000, 120}}) {
    sounds.clear();
    view_top(k.top);
    const u32 a = build(RNA, 35);
    setup(a);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].at, (Vec4{5, 6, k.height, 1})) << k.top;
    EXPECT_EQ(get_f32(a + RAIN_FRAME + 56), k.height);
    EXPECT_EQ(get_u32(a + RAIN_LEFT), 3u);
    EXPECT_EQ(get_u32(a + RAIN_RECORD), KINDS);
  }
}

TEST_F(AttachersRain, SpawnsPacedAndFinishesWhenSpent) {
  const u32 anchor_obj = object(3, {-2, -3, 1, 1}, 0);
  answers[{TARGET, ATC_OBJ_SLOT_ANCHOR}] = anchor_obj;
  const u32 a = build(RNA, 35);
  setup(a);
  EXPECT_EQ(get_u32(a + RAIN_ANCHOR), anchor_obj);
  const Vec4 start = get_vec4(a + RAIN_FRAME + 48);
  EXPECT_EQ(start[0], -2.0f);
  EXPECT_EQ(start[1], -3.0f);
  update(a, 0.1f);  // at most 0.1 + 0.0625: not yet
  EXPECT_TRUE(spawns.empty());
  for (u32 i = 0; i < 3; ++i) {
    update(a, 0.25f);
    EXPECT_EQ(get_f32(a + RAIN_TIMER), 0.0f);  // restarts from 0 at each spawn
  }
  ASSERT_EQ(spawns.size(), 3u);
  for (const KindSpawn& s : spawns) {
    EXPECT_EQ((std::vector<u32>{s.a[0], s.a[2], s.a[3], s.a[5], s.a[6]}),
              (std::vector<u32>{TARGET, 0, KOBJS, 35, 0xffffffff}));
    // Offsets stay within 4 units in the frame's own x and y (its z unchanged).
    EXPECT_LE(std::fabs(s.at()[0] - start[0]), 4.0f);
    EXPECT_LE(std::fabs(s.at()[2] - start[2]), 4.0f);
  }
  // The frame is back where it was after each spawn.
  const Vec4 after = get_vec4(a + RAIN_FRAME + 48);
  for (u32 k = 0; k < 3; ++k) EXPECT_NEAR(after[k], start[k], 1e-4f);
  EXPECT_FALSE(done(a));
  update(a, 0.25f);
  EXPECT_TRUE(done(a));
  EXPECT_EQ(spawns.size(), 3u);
  cxx_vcall<void>(ctx, a, ATC_SLOT_RELEASE);
  EXPECT_EQ(get_u32(a + RAIN_ANCHOR), 0u);
}

// ---- pair status and aura ----

class AttachersStatus : public AttachersTest {
 protected:
  void SetUp() override {
    AttachersTest::SetUp();
    // The helper visit of the effect-and-sound service takes its functor at once.
    on_call(lobj_test::FN_PLACER + LO_HELPER_SLOT_VISIT, [](GuestContext& c) { reg_set_u32(c, R_V0, 1); });
    for (s32 k : {26, 27, 28}) kind_record(k, {});
  }
  void registered(u32 key, u32 object) {
    put_u32(REGISTRY_SLOTS + RSLOTREC_BYTES * key + RSLOTREC_KEY, key);
    put_u32(REGISTRY_SLOTS + RSLOTREC_BYTES * key + RSLOTREC_OBJECT, object);
  }
};

TEST_F(AttachersStatus, PairStatusByKindForSevenSeconds) {
  struct Case {
    s32 kind;
    u8 bits;
  };
  for (const Case& k : {Case{26, 0x00}, Case{27, 0x10}, Case{28, 0x30}}) {
    const u32 o = made(lobj_test::OBJ2);
    registered(0, o);
    registered(1, 0);
    put_u32(REGISTRY_SLOTS + RSLOTREC_BYTES + RSLOTREC_KEY, 9);  // key 1 not registered
    put_f32(o + ATC_OBJ_DAMAGE_FACTOR, 2.0f);
    put_u8(o + LO_F492, 0x01);
    const u32 a = build(PSA, k.kind);
    setup(a);
    EXPECT_EQ(get_u8(o + LO_F492), 0x01 | k.bits) << k.kind;
    EXPECT_EQ(get_f32(o + ATC_OBJ_DAMAGE_FACTOR), 1.5f);
    EXPECT_EQ(get_u32(a + PAIR_OBJECTS), o);
    EXPECT_EQ(get_u32(a + PAIR_OBJECTS + 4), 0u);
    put_u8(o + LO_F492, 0x01);  // cleared by other code: asserted again
    update(a, 3.5f);
    update(a, 3.5f);
    EXPECT_FALSE(done(a));
    EXPECT_EQ(get_u8(o + LO_F492), 0x01 | k.bits);
    update(a, 0.5f);
    EXPECT_TRUE(done(a));
    put_u8(o + LO_F492, 0x31);
    cxx_vcall<void>(ctx, a, ATC_SLOT_RELEASE);
    EXPECT_EQ(get_u8(o + LO_F492), 0x01);  // both bits go whatever the kind
    EXPECT_EQ(get_f32(o + ATC_OBJ_DAMAGE_FACTOR), 2.0f);
    EXPECT_EQ(get_u32(a + PAIR_OBJECTS), 0u);
  }
}

TEST_F(AttachersStatus, OneObjectUnderBothKeys) {
  const u32 o = made(lobj_test::OBJ2);
  registered(0, o);
  registered(1, o);
  put_f32(o + ATC_OBJ_DAMAGE_FACTOR, 1.0f);
  const u32 a = build(PSA, 28);
  setup(a);
  EXPECT_EQ(get_f32(o + ATC_OBJ_DAMAGE_FACTOR), 0.0f);
  cxx_vcall<void>(ctx, a, ATC_SLOT_LEAVING, o);  // the factor is not restored for it
  EXPECT_EQ(get_u8(o + LO_F492) & 0x30, 0);
  EXPECT_EQ(get_u32(a + PAIR_OBJECTS), 0u);
  EXPECT_EQ(get_u32(a + PAIR_OBJECTS + 4), 0u);
  cxx_vcall<void>(ctx, a, ATC_SLOT_RELEASE);
  EXPECT_EQ(get_f32(o + ATC_OBJ_DAMAGE_FACTOR), 0.0f);
}

TEST_F(AttachersStatus, AuraStrikesEveryObjectInItsCylinderEachFrame) {
  kind_record(12, {{ATKR_STRIKE, 300}, {ATKR_EFFECT, 0}});
  const u32 s = strike_record(300, 0x31, 0x32);
  put_vec4(TARGET + LO_POSITION, {0, 0, 0, 1});
  body(TARGET, {0, 0, 1, 1}, 0x800);
  const u32 near = object(1, {3, 0, 1, 1}, 0x001), far = object(2, {20, 0, 1, 1}, 0x001);
  const u32 other_mask = object(3, {1, 0, 1, 1}, 0x1000);
  const u32 a = build(AUA, 12);
  setup(a, TARGET, 5);
  EXPECT_EQ(get_u32(a + AURA_STRIKE), s);
  for (int frame = 0; frame < 10; ++frame) update(a, 0.016f);
  ASSERT_EQ(received_by(near).size(), 10u);
  EXPECT_EQ(received_by(TARGET).size(), 10u);  // its own body meets the mask
  EXPECT_TRUE(received_by(far).empty());
  EXPECT_TRUE(received_by(other_mask).empty());
  const std::vector<u32> w = received_by(near)[0].words;
  EXPECT_EQ((std::vector<u32>{w[8], w[9], w[10], w[11], w[12], w[24]}), (std::vector<u32>{TARGET, 0x32, s, 0x31, 12, 6}));
  EXPECT_EQ(w[13] & 0xff, 1u);
  EXPECT_EQ(f32_from_bits(w[20]), 3.0f);
  // Without a strike definition nothing is sent.
  kind_record(13, {{ATKR_STRIKE, 999}});
  received.clear();
  const u32 b = build(AUA, 13);
  setup(b);
  update(b, 0.016f);
  EXPECT_TRUE(received.empty());
}

}  // namespace
}  // namespace attachers_test
