#include <functional>
#include <string>

#include "tests/guest/model/anim_runtime_fixture.h"
#include "tests/support/low_memory.h"
#include "tests/support/null_page.h"

namespace model_test {
namespace anim_selection_test {

constexpr u32 START = 0x212cb0, LENGTH = 0x214b10, SET_START = 0x21b040, BIND = 0x21ae30;
constexpr u32 CHANNELS_INIT = 0x217bd0, BONE_TRACK = 0x208040, POS_KEYS = 0x207e00;
constexpr u32 PROMOTE = 0x213a00, CTL_TEST = 0x219550, CTL_SET_ON = 0x2194b0;
constexpr u32 DRIVE_QUERY = 0x219e50, DUAL_QUERY = 0x21b730, DRIVE_LISTS = 0x2184e0;
constexpr u32 TRACK = 0x5fd000, REC = 0x5fd100;

using Selection = AnimRuntime;

TEST_F(Selection, SetBindsTheFirstLayerOfEachMaskedChannel) {
  const Built b = make();
  const u32 pattern = get_u32(layer_a(1) + 44);
  anim_set(0, 1, 0, 1, 1.0f);
  // the request is recorded
  EXPECT_EQ(get_u32(INST + 296), 0u);
  EXPECT_EQ(get_f32(INST + 304), 1.0f);
  EXPECT_EQ(get_u8(INST + 308), 1u);
  EXPECT_EQ(get_u32(INST + 316), 1u);
  // every first layer is enabled, only channel 0's is bound
  EXPECT_EQ(enabled(layer_a(0)), 1u);
  EXPECT_EQ(enabled(layer_a(1)), 1u);
  EXPECT_EQ(get_u32(layer_a(1) + 44), pattern);
  EXPECT_EQ(get_u8(mixer + 28), 1u);
  const u32 l = layer_a(0);
  EXPECT_EQ(get_u32(l + 44), 0u);
  EXPECT_EQ(get_u32(l + 60), RES);
  EXPECT_EQ(get_u32(l + 16), 1000u);
  EXPECT_EQ(get_u8(l + 76), 1u);
  EXPECT_EQ(get_u32(l + 72), 1u);
  EXPECT_EQ(get_u32(l + 8), 0u);
  EXPECT_EQ(get_u32(l + 12), 0u);
  const u32 root = b.tracks.at(0)[0], bone1 = b.tracks.at(0)[1];
  EXPECT_EQ(get_u32(l + 128), root);
  EXPECT_EQ(get_u32(l + 132), root + 16);
  EXPECT_EQ(get_vec4(l + 96), (test::Vec4{0, 0, 0, 0}));
  EXPECT_EQ(get_vec4(l + 112), (test::Vec4{100, 0, 0, 0}));  // the root at frame 999
  const u32 ch1 = get_u32(l + 36) + 16;  // bone 1's channels
  EXPECT_EQ(get_u32(ch1 + 8), bone1 + 8);
  EXPECT_EQ(get_u32(ch1 + 4), bone1 + 8 + 5 * 8);
  EXPECT_EQ(get_u8(ch1 + 13), 5u);
  EXPECT_EQ(get_u8(ch1 + 1), 3u);
  EXPECT_EQ(get_u8(ch1 + 12), 1u);
  EXPECT_EQ(get_u8(ch1 + 0), 1u);

  // played backwards (rate times factor below 0): cursors at the end; the start frame follows
  // the rate the layer held before this binding, so the second such request starts at the end
  anim_set(0, 1, 0, 1, -1.0f);
  EXPECT_EQ(get_u32(l + 8), 0u);
  EXPECT_EQ(get_u8(ch1 + 12), 5u);
  EXPECT_EQ(get_u8(ch1 + 0), 3u);
  EXPECT_EQ(get_f32(l + 20), -1.0f);
  anim_set(0, 1, 0, 1, -1.0f);
  EXPECT_EQ(get_u32(l + 8), 999u);
  EXPECT_EQ(get_u32(l + 12), 999u);
}

// A layer whose bone map or channel records the heap refused (its word 0) takes part in nothing
// that needs them: it binds no bone's channels, its drive query (and the dual-bone layer's) hands
// out no evaluator, so the mixer's lists leave it out, and an evaluator given it samples no keys.
// Nothing is read or written through the word.
TEST_F(Selection, ALayerOfNoBoneMapOrChannelsTakesPartInNothing) {
  constexpr u32 OUT = 0x5fd800, SAMPLE = 0x5fd900, ONE = 0x3f800000;
  Desc with_dual = runtime_desc();  // channel 0 (bones 0 and 1) gets a dual-bone layer
  with_dual.lists[4] = {1};
  with_dual.lists[5] = {0};
  auto entry_is_empty = [&] {
    EXPECT_EQ(get_u32(OUT + guest::DENTRY_ROT), 0u);
    EXPECT_EQ(get_u32(OUT + guest::DENTRY_POS), 0u);
    EXPECT_EQ(get_u32(OUT + guest::DENTRY_WEIGHT), 0u);
    EXPECT_EQ(get_u32(OUT + guest::DENTRY_OBJECT), 0x55u) << "the object index is the mixer's";
  };
  struct Case {
    const char* name;
    bool bound;  // bound (to entry 0, weight 1) while it held both, before the word is cleared
    bool dual;   // the channel's dual-bone layer, playing, rather than its first layer
    std::function<void(u32 layer)> run;
    std::function<void(u32 layer)> check;
  };
  const Case cases[] = {
      {"binding", false, false, [&](u32) { anim_set(0, 1, 0, 1, 1.0f); },
       [&](u32 l) {
         EXPECT_EQ(get_u32(l + guest::LAYER_RES), RES) << "the layer is bound all the same";
       }},
      {"the drive query", true, false, [&](u32 l) { call<void>(DRIVE_QUERY, OUT, l, 1u, 0u); },
       [&](u32) { entry_is_empty(); }},
      {"the mixer's drive lists", true, false, [&](u32) { call<void>(DRIVE_LISTS, mixer); },
       [&](u32) {
         const u32 lists = get_u32(mixer + guest::MIX_DRIVE_LISTS);
         for (u32 b : {0u, 1u})
           EXPECT_EQ(get_u32(lists + guest::DLIST_BYTES * b + guest::DLIST_COUNT), 0u) << b;
       }},
      {"the dual-bone drive query", true, true, [&](u32 l) { call<void>(DUAL_QUERY, OUT, l, 1u, 0u); },
       [&](u32) { entry_is_empty(); }},
      {"the position evaluator", true, false,
       [&](u32 l) { call<void>(guest::ANIM_EVAL_POS_FWD, SAMPLE, 0u, 1u, l); },
       [&](u32) {
         for (u32 f : {0u, 4u, 8u}) EXPECT_EQ(get_u32(SAMPLE + guest::PSAMPLE_POS_A + f), 0u);
         EXPECT_EQ(get_f32(SAMPLE + guest::PSAMPLE_POS_T), 0.0f);
       }},
      {"the rotation evaluator", true, false,
       [&](u32 l) { call<void>(guest::ANIM_EVAL_ROT_FWD, SAMPLE, 0u, 1u, l, 0u, 0u); },
       [&](u32) {
         for (u32 q : {guest::PSAMPLE_ROT_A, guest::PSAMPLE_ROT_B}) {
           for (u32 f : {0u, 4u, 8u}) EXPECT_EQ(get_u32(SAMPLE + q + f), 0u);
           EXPECT_EQ(get_u32(SAMPLE + q + 12), ONE);
         }
         EXPECT_EQ(get_u32(SAMPLE + guest::PSAMPLE_FINAL), 1u);
       }},
  };
  for (const Case& k : cases)
    for (u32 field : {guest::LAYER_BONE_MAP, guest::LAYER_CHANNELS}) {
      SCOPED_TRACE(std::string(k.name) +
                   (field == guest::LAYER_BONE_MAP ? ", no bone map" : ", no channels"));
      make(k.dual ? with_dual : runtime_desc());
      const u32 layer = k.dual ? get_u32(slot(0) + guest::SLOT_DUAL) : layer_a(0);
      ASSERT_NE(layer, 0u);
      if (k.bound) {
        anim_set(0, 1, 0, 1, 1.0f);
        put_f32(layer + guest::LAYER_WEIGHT, 1.0f);
      }
      if (k.dual) put_u32(layer + guest::DUAL_STATE, u32(guest::DUAL_PLAYING));
      put_u32(layer + field, 0);
      put_words(OUT, {9, 9, 9, 0x55});
      for (u32 i = 0; i < guest::PSAMPLE_BYTES; i += 4) put_u32(SAMPLE + i, 9);
      const test::NullPageExpected page;
      EXPECT_TRUE(test::low_memory_kept([&] { k.run(layer); }));
      EXPECT_EQ(page.reached(), 0u);
      k.check(layer);
    }
}

TEST_F(Selection, SetWithoutAnAnimation) {
  make();
  enable(layer_b(0), 1);
  anim_set(0, 1, 0, 0);  // mask 0: every first layer enabled, none bound
  EXPECT_EQ(enabled(layer_a(0)), 1u);
  EXPECT_EQ(enabled(layer_a(1)), 1u);
  EXPECT_EQ(get_u32(layer_a(0) + 16), 0u);
  for (s32 none : {-1, 7}) {  // no animation, and one whose entry is out of range
    anim_set(0, 1, 0, 3);
    put_u8(mixer + 28, 0);
    anim_set(none, 1, 0, 3);
    EXPECT_EQ(enabled(layer_a(0)), 0u) << none;
    EXPECT_EQ(enabled(layer_a(1)), 0u) << none;
    EXPECT_EQ(enabled(layer_b(0)), 1u) << "second layers are left as they were";
    EXPECT_EQ(get_u8(mixer + 28), 1u);
    EXPECT_EQ(s32(get_u32(INST + 296)), none);
  }
}

TEST_F(Selection, SetAtAStartFrameDropsTheFadeAndTheRootMotion) {
  make();
  anim_set(0, 1, 0, 1);
  anim_blend(1, 100, 0, 1, 0, 1);
  EXPECT_EQ(enabled(layer_b(0)), 1u);
  anim_set(0, 1, 0, 1);  // start 0: the fade goes on
  EXPECT_EQ(enabled(layer_b(0)), 1u);
  put_vec4(INST + 48, {5, 5, 5, 5});
  anim_set(0, 1, 500, 1);
  EXPECT_EQ(enabled(layer_b(0)), 0u);
  EXPECT_EQ(get_vec4(INST + 48), (test::Vec4{0, 0, 0, 0}));
  EXPECT_EQ(get_u32(layer_a(0) + 8), 500u);
  // the root is measured from the start frame on (the re-basing moved it there)
  EXPECT_EQ(get_f32(layer_a(0) + 96), 50.0f);  // halfway from 1 at frame 10 to 99 at 990
}

TEST_F(Selection, BlendStartsTheSecondLayerAtItsStartMode) {
  make();
  anim_set(0, 1, 0, 0xffffffff);
  struct Case {
    s32 mode;
    s32 frame;
  } cases[] = {{1, 100}, {2, 300}, {3, 250}, {0, 40}, {9, 1234}};
  for (const Case& k : cases) {
    call<void>(PROMOTE, INST, 1);  // leave the first layers as they were (anim 0 at frame 250)
    anim_set(0, 1, 0, 0xffffffff);
    put_u32(layer_a(0) + 8, 250);
    enable(layer_b(0), 0);
    put_u32(layer_b(0) + 8, 1234);
    put_u32(layer_b(0) + 12, 1234);
    anim_blend(1, 30, k.mode, 0, 40, 1);
    const u32 b = layer_b(0);
    EXPECT_EQ(s32(get_u32(b + 8)), k.frame) << k.mode;
    EXPECT_EQ(s32(get_u32(b + 12)), k.frame) << k.mode;
    EXPECT_EQ(get_u32(b + 44), 1u);
    EXPECT_EQ(get_u32(b + 16), 400u);
    EXPECT_EQ(get_u32(b + 68), 0u);
    EXPECT_EQ(get_u32(b + 72), 30u);
    EXPECT_EQ(get_f32(b + 40), 0.0f);
    EXPECT_EQ(get_u8(b + 79), 1u);
    EXPECT_EQ(get_u8(b + 80), 1u);
    EXPECT_EQ(enabled(b), 1u);
    EXPECT_EQ(get_u32(layer_a(0) + 44), 0u) << "the first layer keeps playing";
    EXPECT_EQ(enabled(layer_b(1)), 0u) << "channel 1 is not in the mask";
  }
}

TEST_F(Selection, BlendEdgeCases) {
  make();
  // no animation: only recorded
  put_u8(mixer + 28, 0);
  anim_blend(-1, 30, 1, 1, 7, 3);
  EXPECT_EQ(get_u8(mixer + 28), 0u);
  EXPECT_EQ(get_u32(INST + 296), 0xffffffffu);
  EXPECT_EQ(get_u32(INST + 312), 7u);
  // a disabled first layer: the animation starts at once on every channel
  anim_blend(1, 30, 1, 1, 0, 1);
  EXPECT_EQ(get_u32(layer_a(0) + 44), 1u);
  EXPECT_EQ(get_u32(layer_a(1) + 44), 1u);
  EXPECT_EQ(enabled(layer_b(0)), 0u);
  // a blend while fading promotes first: the incoming animation becomes the current one
  anim_blend(0, 30, 0, 1, 0, 1);
  const u32 incoming = layer_b(0);
  anim_blend(2, 30, 0, 1, 0, 1);
  EXPECT_EQ(layer_a(0), incoming);
  EXPECT_EQ(get_u32(layer_a(0) + 44), 0u);
  EXPECT_EQ(get_u32(layer_b(0) + 44), 2u);
  EXPECT_EQ(enabled(layer_b(0)), 1u);
  EXPECT_EQ(get_u32(INST + 284), layer_a(0)) << "the primary layers follow";
  // an animation of the second resource while the instance has none is not bound
  anim_blend(0x8001, 30, 0, 1, 0, 1);
  EXPECT_EQ(get_u32(layer_b(0) + 44), 2u);
  EXPECT_EQ(get_u32(INST + 296), 0x8001u);
  // blend length 0 through the starter never fades
  call<void>(START, INST, 1, 0, 0, 1, 0, 1, 1, 1.0f);
  EXPECT_EQ(get_u32(layer_a(0) + 44), 1u);
  EXPECT_EQ(enabled(layer_b(0)), 1u) << "a cut at frame 0 leaves the fade";
  call<void>(START, INST, 2, 0, 50, 1, 0, 1, 1, 1.0f);
  EXPECT_EQ(get_u32(layer_b(0) + 44), 2u);
  EXPECT_EQ(get_u32(layer_b(0) + 72), 50u);
}

TEST_F(Selection, ControllerFollowsTheRequest) {
  make();
  attach_owner();
  const u32 ctl = controller(1);
  ASSERT_NE(ctl, 0u);
  anim_set(0, 1, 0, 2);
  EXPECT_EQ(enabled(ctl), 0u) << "the owner has no look target";
  put_u8(OWNER + 2340, 1);
  anim_set(0, 1, 0, 2);
  EXPECT_EQ(enabled(ctl), 1u);
  EXPECT_EQ(get_u32(ctl + 88), 10u);
  EXPECT_EQ(get_u8(ctl + 41), 1u);  // entry 0 allows the controller
  struct Case {
    s32 anim, length;
    u8 look_off;
    u32 fade;
    u8 on;
  } cases[] = {{1, 30, 0, 150, 0}, {1, 400, 0, 400, 0}, {1, 150, 1, 150, 1}, {0, 149, 0, 150, 1}};
  for (const Case& k : cases) {
    put_u8(OWNER + 100, k.look_off);
    anim_blend(k.anim, k.length, 0, 1, 0, 2);
    EXPECT_EQ(get_u32(ctl + 88), k.fade) << k.length;
    EXPECT_EQ(get_u8(ctl + 41), k.on) << k.anim;
  }
}

TEST_F(Selection, StartFrameOfModeZeroFollowsThePreviousRate) {
  make();
  const u32 l = layer_a(0);
  anim_set(0, 1, 0, 1, -1.0f);  // the layer's rate is -1.0 now
  call<void>(SET_START, l, 0, 50, 1, 0, 0, 1.0f);
  EXPECT_EQ(get_u32(l + 8), 399u) << "last frame of the new animation";
  call<void>(SET_START, l, 0, 50, 1, 0, 0, -1.0f);
  EXPECT_EQ(get_u32(l + 8), 50u);
  // binding alone keeps the start and takes the new rate
  call<void>(BIND, l, 1, 0, 0, 2.0f, 1.0f);
  EXPECT_EQ(get_u32(l + 8), 50u);
  EXPECT_EQ(get_f32(l + 20), 2.0f);
  EXPECT_EQ(get_u32(l + 16), 400u);
  EXPECT_EQ(get_vec4(l + 112), (test::Vec4{2, 0, 0, 0}));
}

TEST_F(Selection, BoneChannelsAndTracks) {
  const Built b = make();
  put_u8(TRACK + 1, 3);
  put_u8(TRACK + 2, 5);
  struct Case {
    u32 track, backward;
    u8 rot_cursor, pos_cursor, rot_count, pos_count;
    u32 rot, pos;
  } cases[] = {
      {TRACK, 1, 5, 3, 5, 3, TRACK + 8, TRACK + 48},
      {TRACK, 0, 1, 1, 5, 3, TRACK + 8, TRACK + 48},
      {0, 0, 0, 0, 0, 0, 0, 0x12345678},  // no track: the position keys word is left
  };
  for (const Case& k : cases) {
    put_words(REC, {0xffffffff, 0x12345678, 0xffffffff, 0xffffffff});
    call<void>(CHANNELS_INIT, REC, k.track, k.backward);
    EXPECT_EQ(get_u8(REC + 12), k.rot_cursor);
    EXPECT_EQ(get_u8(REC + 0), k.pos_cursor);
    EXPECT_EQ(get_u8(REC + 13), k.rot_count);
    EXPECT_EQ(get_u8(REC + 1), k.pos_count);
    EXPECT_EQ(get_u32(REC + 8), k.rot);
    EXPECT_EQ(get_u32(REC + 4), k.pos);
  }
  EXPECT_EQ(call<u32>(POS_KEYS, TRACK), TRACK + 48);
  EXPECT_EQ(call<u32>(BONE_TRACK, RES, 0, 0, 1), b.tracks.at(0)[1]);
  EXPECT_EQ(call<u32>(BONE_TRACK, RES, 0, 0, 4), 0u) << "bone equal to the track count";
  EXPECT_EQ(call<u32>(BONE_TRACK, RES, 0, 0, -1), 0u);
  EXPECT_EQ(call<u32>(BONE_TRACK, RES, 1, 0, 1), 0u) << "no track for the bone";
  EXPECT_EQ(call<u32>(BONE_TRACK, RES, 9, 0, 0), 0u) << "no entry";
}

TEST_F(Selection, LengthPromotionAndControllerTest) {
  make();
  EXPECT_EQ(call<s32>(LENGTH, INST, 1, 0), 400);
  EXPECT_EQ(call<s32>(LENGTH, INST, 3, 0), -1);
  EXPECT_EQ(call<s32>(LENGTH, INST, 0x8001, 0), -1) << "no second resource";
  put_u32(INST + 140, RES);
  EXPECT_EQ(call<s32>(LENGTH, INST, 0x8002, 0), 100);

  // promotion swaps the layers, disables the old first one and picks the primary layers again
  const u32 a = layer_a(0), b = layer_b(0);
  enable(a, 1);
  enable(b, 1);
  put_u8(mixer + 28, 0);
  call<void>(PROMOTE, INST, 1);
  EXPECT_EQ(layer_a(0), b);
  EXPECT_EQ(layer_b(0), a);
  EXPECT_EQ(enabled(a), 0u);
  EXPECT_EQ(enabled(b), 1u);
  EXPECT_EQ(get_u8(mixer + 28), 1u);
  EXPECT_EQ(get_u32(INST + 284), b);
  EXPECT_EQ(get_u32(INST + 288), a);
  EXPECT_EQ(get_u8(INST + 281), get_u8(b + 4));
  EXPECT_EQ(get_u8(INST + 282), get_u8(a + 4));
  EXPECT_EQ(get_u8(INST + 280), 1u);
  call<void>(PROMOTE, INST, 0x100);  // a channel the mixer does not have: nothing
  EXPECT_EQ(layer_a(0), b);

  // the controller test
  attach_owner();
  const u32 ctl = controller(1);
  struct Case {
    const char* name;
    u32 scene;
    s32 anim;
    u32 expected;
  } cases[] = {{"entry allows it", SCENE, 0, 1}, {"entry does not", SCENE, 1, 0},
               {"second resource", SCENE, 0x8000, 0}, {"no scene object", 0, 0, 0}};
  for (const Case& k : cases) {
    put_u32(OWNER + 96, k.scene);
    EXPECT_EQ(call<u32>(CTL_TEST, ctl, k.anim, 0), k.expected) << k.name;
  }
  call<void>(CTL_SET_ON, ctl, 0x301);
  EXPECT_EQ(get_u8(ctl + 41), 1u);
}

}  // namespace anim_selection_test
}  // namespace model_test
