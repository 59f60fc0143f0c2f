#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "guest/math/math.h"
#include "runtime/host/diag.h"
#include "tests/guest/script_types_3/prop_types_fixture.h"

namespace props_test {
namespace animated_props_test {

using Props3Animated = Props3Test;

struct RateCase {
  f32 rate;
  u32 frames, ref;
  f32 played;
};

// A rate of exactly ±1.0 becomes the entry's frame ratio unless the entry has no reference count.
TEST_F(Props3Animated, UnitRatesBecomeTheEntrysFrameRatio) {
  const RateCase cases[] = {{1.0f, 60, 30, 2.0f},
                            {-1.0f, 60, 30, -2.0f},
                            {0.5f, 60, 30, 0.5f},
                            {1.0f, 60, 0xffff, 1.0f}};
  for (const RateCase& k : cases) {
    anim_resource(k.frames, k.ref, 0);
    animated37();
    call<void>(0x18ddd0, P37, 0u, -1, 0u, 1u, 5u, k.rate);
    EXPECT_EQ(get_f32(INST + MINST_ANIM_RATE), k.played) << k.rate << " " << k.ref;
    EXPECT_EQ(get_u32(INST + MINST_ANIM), 0u);
    EXPECT_EQ(get_u32(INST + MINST_ANIM_MASK), 5u);
    EXPECT_EQ(get_u8(INST + MINST_ANIM_LOOP), 1u);
    EXPECT_EQ(get_u8(P37 + ST37_BUSY), 0u);  // a request that starts at once
  }
  put_u32(INST + MINST_RESOURCE, 0);  // no animation resource: dropped
  put_f32(INST + MINST_ANIM_RATE, 9.0f);
  call<void>(0x18ddd0, P37, 0u, 0, 0u, 0u, 0u, 1.0f);
  EXPECT_EQ(get_f32(INST + MINST_ANIM_RATE), 9.0f);
}

// Requests between the update and the pose pass wait: the second replaces the first and the next
// update starts it; a script waits for the end of the animation that had to wait.
TEST_F(Props3Animated, RequestsInTheWindowWaitForTheNextUpdate) {
  anim_resource(10, 10, 0);
  animated37();
  put_u8(P37 + ST37_WINDOW, 1);
  call<void>(0x18ddd0, P37, 0u, 0, 0u, 0u, 7u, 0.5f);
  call<void>(0x18ddd0, P37, 0u, 0, 0xffu, 1u, 9u, 0.25f);
  EXPECT_EQ(get_u8(P37 + ST37_PENDING), 1u);
  EXPECT_EQ(get_u8(P37 + ST37_BUSY), 1u);
  EXPECT_EQ(get_u32(P37 + ST37_P_WORD), 9u);
  EXPECT_EQ(get_u8(P37 + ST37_P_MODE), 0xffu);
  EXPECT_EQ(get_f32(INST + MINST_ANIM_RATE), 0.0f);  // nothing started yet
  put_u8(P37 + ST37_WAITING, 1);
  put_u8(P37 + ST37_WINDOW, 0);  // the pose pass closed the window
  call<void>(0x18e460, P37, 0.0f);
  EXPECT_EQ(get_u8(P37 + ST37_PENDING), 0u);
  EXPECT_EQ(get_u8(P37 + ST37_WINDOW), 1u);
  EXPECT_EQ(get_f32(INST + MINST_ANIM_RATE), 0.25f);
  EXPECT_EQ(get_u32(INST + MINST_ANIM_MASK), 9u);
  EXPECT_EQ(get_u8(P37 + ST37_WAITING), 1u);  // still busy
  message(u16(PEVT_KIND), {0, 0, PEVT_END});
  EXPECT_EQ(call<u32>(0x18e170, P37, MSG), 1u);
  EXPECT_EQ(get_u8(P37 + ST37_BUSY), 0u);
  EXPECT_EQ(get_u8(P37 + ST37_WAITING), 0u);
  // waiting while nothing is busy: the next update lets the script go on
  put_u8(P37 + ST37_WAITING, 1);
  call<void>(0x18e460, P37, 0.0f);
  EXPECT_EQ(get_u8(P37 + ST37_WAITING), 0u);
  // ScriptType36 holds the request the same way without touching the busy byte
  st36_ctor(ctx, P36);
  put_u32(P36 + ST36_MODEL, 0x749000);
  put_u32(0x749000 + MO_DRAW_OBJECT, 1);
  put_u8(P36 + ST36_WINDOW, 1);
  call<void>(0x18f5b0, P36, 3u, 4, 0u, 0u, 1u, 1.0f);
  EXPECT_EQ(get_u8(P36 + ST36_PENDING), 1u);
  EXPECT_EQ(get_u32(P36 + ST36_P_ANIM), 3u);
  EXPECT_EQ(get_u8(P36 + ST36_BUSY), 0u);
  call<void>(0x18f5b0, P36, u32(-1), 4, 0u, 0u, 1u, 1.0f);  // negative: dropped
  EXPECT_EQ(get_u32(P36 + ST36_P_ANIM), 3u);
}

struct EventCase {
  s32 code;
  bool sent, written;  // written: the words +64 .. +72 are the continuation's
  u32 w64, w68, w72;
};

// Event codes 0-7 continue by the game's jump table (cases known by their order in the
// function); the message carries the listener's arguments.
TEST_F(Props3Animated, AnimationEventsFollowTheJumpTable) {
  const u32 a = 0x18e0a0, b1 = 0x18e0b0, b2 = 0x18e0c0, c3 = 0x18e0d0, d = 0x18e0e0;
  put_words(ST37_EVENT_JUMPS, {a, b1, b2, c3, d, c3, a, b1});
  put_string(ST37_EVENT_TEXT, "AnimEvent");
  animated37();
  put_u8(P37 + STB1_GROUND_SURFACE, 6);
  put_vec4(0x767000, {1, 2, 3, 4});
  const EventCase cases[] = {{0, true, true, 0xc, 0, 0},   {1, true, true, 0xe, 0xf, 6},
                             {2, true, true, 0xe, 0xf, 6},  {3, true, false, 0, 0, 0},
                             {4, false, false, 0, 0, 0},    {5, true, false, 0, 0, 0},
                             {7, true, true, 0xe, 0xf, 6},  {8, false, false, 0, 0, 0},
                             {-1, false, false, 0, 0, 0}};
  for (const EventCase& k : cases) {
    sent.clear();
    GuestFrame args(ctx, 16);
    put_u32(args.at(0), 0xf);
    call<void>(0x18f1c0, P37 + ST37_LISTENER, 0xa1u, 0xb1u, u32(k.code), 0xcu, 0xd1u, 0x767000u,
               0xeu);
    ASSERT_EQ(sent.size(), k.sent ? 1u : 0u) << k.code;
    if (!k.sent) continue;
    const std::vector<u32>& m = sent[0];
    EXPECT_EQ(m[0], ST37_EVENT_VT);
    EXPECT_EQ(m[1], PEVT_KIND | PEVT_BYTES << 16);
    EXPECT_EQ(m[2], name_hash_text(ST37_EVENT_TEXT));
    EXPECT_EQ(m[3], ST37_EVENT_TEXT);
    EXPECT_EQ(m[8], 0xa1u);
    EXPECT_EQ(m[9], 0xb1u);
    EXPECT_EQ(m[10], u32(k.code));
    EXPECT_EQ(m[11], 0xd1u);
    EXPECT_EQ(f32_from_bits(m[14]), 3.0f);
    EXPECT_EQ(ops.back().object, P37);
    if (!k.written) continue;
    EXPECT_EQ(m[16], k.w64) << k.code;
    if (k.w64 == 0xc) continue;  // the first continuation writes +64 only
    EXPECT_EQ(m[17], k.w68) << k.code;
    EXPECT_EQ(m[18], k.w72) << k.code;
  }
  // with four distinct cases the two middle codes share one
  put_words(ST37_EVENT_JUMPS, {a, b1, b1, c3, d, c3, a, b1});
  sent.clear();
  GuestFrame args(ctx, 16);
  put_u32(args.at(0), 0xf);
  call<void>(0x18f1c0, P37 + ST37_LISTENER, 0u, 0u, 2u, 0x77u, 0u, 0x767000u, 0xeu);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][16], 0xeu);  // code 2 shares the second case
  sent.clear();
  call<void>(0x18f1c0, P37 + ST37_LISTENER, 0u, 0u, 4u, 0xcu, 0u, 0x767000u, 0xeu);
  EXPECT_TRUE(sent.empty());
}

// One attachment: drawn with its matrix and no array; two: the world matrix and the array.
TEST_F(Props3Animated, DrawTakesTheAttachmentMatrixOrTheArray) {
  for (u32 count : {1u, 2u}) {
    animated37();
    put_u32(P37 + ST37_ITEM, draw_item(count));
    put_mat4(P37 + GOBJ_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}});
    put_mat4(0x768000, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}}});
    put_words(P37 + ST37_ATTACH_COUNT, {count, 0x768000});
    const u32 volume = pool272_take(ctx, STB1_VOLUME_POOL);
    put_u32(P37 + STB1_VOLUME, volume);
    put_vec4(volume + ST34_VOL_COLOUR, {0.25f, 0.5f, 0.75f, 9});
    put_f32(volume + ST34_VOL_SIZE_A, 0.5f);
    put_f32(volume + ST34_VOL_SIZE_B, 0.5f);
    call<void>(0x18e370, P37, 3u, 0u);
    EXPECT_EQ(get_f32(ITEM + DITEM_MATRIX + 48), count == 1 ? 5.0f : 1.0f) << count;
    EXPECT_EQ(get_f32(ITEM + DITEM_TINT + 8), 0.75f);
    EXPECT_EQ(get_f32(ITEM + DITEM_TINT + 12), 1.0f);
    EXPECT_EQ(get_f32(ITEM + DITEM_OPACITY), 0.25f);
    pool384_release(ctx, STB1_VOLUME_POOL, volume, 0);
  }
}

// A prop enabled before any definition (a script that never calls its Init) in a block that
// held other words (the heap's fill) has no draw item: its draw sends nothing, and writes none
// through the block's old words.
TEST_F(Props3Animated, APropNeverDefinedDrawsNothing) {
  for (u32 w = 0; w < ST37_BYTES; w += 4) put_u32(P37 + w, 0xbbbbbbbb);
  st37_ctor(ctx, P37);
  EXPECT_EQ(get_u32(P37 + ST37_ITEM), 0u);
  EXPECT_EQ(get_u32(P37 + ST37_ATTACH_COUNT), 0u);
  EXPECT_EQ(get_u32(P37 + ST37_ATTACH), 0u);
  const u32 volume = pool272_take(ctx, STB1_VOLUME_POOL);
  ASSERT_NE(volume, 0u);
  put_u32(P37 + STB1_VOLUME, volume);
  call<void>(0x18e370, P37, 3u, 0u);
  call<void>(0x18dda0, P37, 0.5f, 0.5f, 0.5f);  // the tint of no item
  pool384_release(ctx, STB1_VOLUME_POOL, volume, 0);
}

TEST_F(Props3Animated, AFixedColourGoesToTheVolume) {
  animated37();
  stb1_enable(ctx, P37);
  const u32 volume = get_u32(P37 + STB1_VOLUME);
  call<void>(0x18e250, P37, 0x00ff8000u);
  EXPECT_EQ(get_f32(volume + 32), 0.0f);
  EXPECT_EQ(get_f32(volume + 36), 128.0f * f32_from_bits(ST34_COLOUR_SCALE_BITS));
  EXPECT_NEAR(get_f32(volume + 36), 0.50196081f, 1e-7f);
  EXPECT_EQ(get_f32(volume + 40), 1.0f);
  call<void>(0x18e250, P37, 0xffffffffu);
  EXPECT_EQ(s32(get_u32(P37 + ST37_COLOUR)), -1);
  EXPECT_NEAR(get_f32(volume + 36), 0.50196081f, 1e-7f);  // only stored
}

// Not enabled, the object has no collision volume: the colour is only kept. Guest address 0 holds
// what a volume's colour block would lead to (a component whose owner has a display component),
// and nothing of it changes.
TEST_F(Props3Animated, AColourWithoutAVolumeIsOnlyKept) {
  constexpr u32 COMPONENT = 0x76e000, OWNER = 0x76e100, DISPLAY = 0x76e200;
  animated37();
  ASSERT_EQ(get_u32(P37 + STB1_VOLUME), 0u);
  put_u32(ST34_VOL_COLOUR + APP_COMPONENT, COMPONENT);
  put_u32(COMPONENT + COMP_OWNER, OWNER);
  put_u32(OWNER + GOBJ_COMPONENTS, DISPLAY);
  put_u32(DISPLAY + CLINK_KEY, 2);
  put_vec4(DISPLAY + COMP2_COLOUR, {0.25f, 0.5f, 0.75f, 1.0f});
  std::vector<u32> before;
  for (u32 base : {0u, COMPONENT})
    for (u32 w = 0; w < 0x300; w += 4) before.push_back(get_u32(base + w));
  call<void>(0x18e250, P37, 0x00ff8000u);
  EXPECT_EQ(get_u32(P37 + ST37_COLOUR), 0x00ff8000u);
  size_t i = 0;
  for (u32 base : {0u, COMPONENT})
    for (u32 w = 0; w < 0x300; w += 4) EXPECT_EQ(get_u32(base + w), before[i++]) << base + w;
}

// Enabling takes the volume and a box body; a mesh kind becomes a box for ScriptType37, and for
// ScriptType36 without a draw item, and a mesh of the first part with collision data otherwise.
TEST_F(Props3Animated, EnableTakesTheCollisionBodyByKind) {
  animated37();
  put_u32(P37 + STB1_COLL_KIND, 2);
  put_vec4(P37 + STB1_BOX_CENTRE, {1, 2, 3, 0});
  call<void>(0x18db30, P37);
  u32 body = get_u32(P37 + STB1_BODY);
  ASSERT_NE(body, 0u);
  EXPECT_EQ(get_u32(P37 + STB1_COLL_KIND), 1u);
  EXPECT_EQ(get_f32(body + CB_OFFSET + 8), 3.0f);
  EXPECT_EQ(get_u32(body + CB_MASK), 8u);
  EXPECT_EQ(get_u32(body + CB_OWNER), P37);
  EXPECT_NE(get_u32(P37 + STB1_VOLUME), 0u);

  st36_ctor(ctx, P36);
  put_u32(P36 + STB1_COLL_KIND, 2);
  call<void>(0x18f270, P36);
  EXPECT_EQ(get_u32(P36 + STB1_COLL_KIND), 1u);
  EXPECT_NE(get_u32(P36 + STB1_BODY), 0u);

  st36_ctor(ctx, P35);
  model(DRAW_RES, 3, {0, 0, 4});
  put_u32(ITEM + DITEM_RESOURCE, DRAW_RES);
  put_words(P35 + ST36_MODEL, {0, ITEM});
  put_u32(P35 + STB1_COLL_KIND, 2);
  call<void>(0x18f270, P35);
  body = get_u32(P35 + STB1_BODY);
  ASSERT_NE(body, 0u);
  EXPECT_EQ(get_u32(P35 + STB1_COLL_KIND), 2u);
  EXPECT_EQ(get_u32(body + CB_KIND), 5u);
}

// A prop whose definition the heap leaves short: with no room at all it has no draw item and so
// no parts (the part count is not read from address 0 up); with room for the draw item and the
// placements of its two parts but not the 320-byte instance, it keeps no instance (one line). Its
// update, pose pass, enable and requests then leave out the model: its volume's box is the point
// where its matrix places it, its parts keep their placements, and no byte of low memory (which
// holds a pattern, as an instance or resource at 0 would be read from there) changes.
TEST_F(Props3Animated, APropTheHeapLeavesShortIsNeitherAnimatedNorPosed) {
  constexpr u32 VALUES = 0x76d000;
  constexpr u8 PATTERN = 0xa5;
  constexpr u32 LOW = 0x800;
  model(DRAW_RES, 2);
  put_u32(DRAW_RES + 0x400 + PROP_ATTACH_BONE, 0xffffffff);
  put_u32(DRAW_RES + 0x500 + PROP_ATTACH_BONE, 1);
  anim_resource(10, 10, 0);
  put_u32(VALUES + 20, DRAW_RES);
  put_u32(VALUES + 0x40 + 20, ANIM_RES);
  keyed(7, 42, {{u32(PROP_KEY_DRAW), VALUES}, {u32(PROP_KEY_ANIM), VALUES + 0x40}});
  const struct {
    const char* what;
    u32 room;  // the heap's free bytes
    bool item;
  } cases[] = {{"no room", 0, false},
               {"room for the draw item and the placements", DITEM_BYTES + 2 * 64 + 16 + 256,
                true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    animated37();
    put_u32(P37 + ST37_INSTANCE, 0);
    put_mat4(P37 + GOBJ_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {4, 5, 6, 1}}});
    put_u32(script_test::HEAP_FREE_WORD, k.room);
    std::memset(mem_host_ptr(0), PATTERN, LOW);
    testing::internal::CaptureStderr();
    call<void>(0x18dc20, P37, ENTRY);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(get_u32(P37 + ST37_INSTANCE), 0u);
    EXPECT_EQ(get_u32(P37 + ST37_ITEM) != 0, k.item);
    EXPECT_EQ(get_u32(P37 + ST37_ATTACH_COUNT), k.item ? 2u : 0u);
    char line[96];
    std::snprintf(line, sizeof line,
                  "[st37] prop at %08x: no room on the heap for its model instance", P37);
    EXPECT_NE(err.find(line), std::string::npos) << err;
    std::vector<u32> placements;
    const u32 attach = get_u32(P37 + ST37_ATTACH);
    for (u32 w = 0; attach != 0 && w < 2 * 64; w += 4) placements.push_back(get_u32(attach + w));

    call<void>(0x18db30, P37);  // the enable: the volume on the model's box
    const u32 volume = get_u32(P37 + STB1_VOLUME);
    ASSERT_NE(volume, 0u);
    for (u32 box : {CV_BOX_MIN, CV_BOX_MAX})
      EXPECT_EQ(get_vec4(volume + box), (test::Vec4{4, 5, 6, 0}));
    put_vec4(P37 + GOBJ_MATRIX + 48, {7, 8, 9, 1});
    call<void>(0x18e460, P37, 0.016f);  // the update
    for (u32 box : {CV_BOX_MIN, CV_BOX_MAX})
      EXPECT_EQ(get_vec4(volume + box), (test::Vec4{7, 8, 9, 0}));
    EXPECT_EQ(get_u8(P37 + ST37_WINDOW), 1);
    call<void>(0x18ddd0, P37, 0, 0, 0u, 0u, 0xffffffffu, 1.0f);  // a request: dropped
    EXPECT_EQ(get_u8(P37 + ST37_PENDING), 0);
    call<void>(0x18e540, P37);  // the pose pass
    EXPECT_EQ(get_u8(P37 + ST37_WINDOW), 0);
    for (u32 w = 0; attach != 0 && w < 2 * 64; w += 4)
      EXPECT_EQ(get_u32(attach + w), placements[w / 4]) << "placement word " << w;
    for (u32 a = 0; a < LOW; ++a) ASSERT_EQ(get_u8(a), PATTERN) << a;
    stb1_disable(ctx, P37);
  }
}

struct HeldModelCase {
  const char* what;
  bool prepared, refused;
  u32 parts;
};

// A draw resource that says 0x04000001 parts, never prepared or refused by its preparation: the
// prop has no placements (one line) and is drawn at its own matrix, and while it is defined,
// enabled, updated, posed and drawn nothing on the heap past its own blocks is written. A
// prepared resource of 3 parts gives their placements, carried by the object's matrix, as ever.
TEST_F(Props3Animated, AModelWithoutAPreparedPartTableGivesNoPlacementsAndWritesNothingPastThem) {
  constexpr u32 VALUES = 0x76d000, MODEL = 0x76f000;
  constexpr u8 FILL = 0xa5;
  anim_resource(10, 10, 0);
  put_u32(VALUES + 0x40 + 20, ANIM_RES);
  keyed(7, 42, {{u32(PROP_KEY_DRAW), VALUES}, {u32(PROP_KEY_ANIM), VALUES + 0x40}});
  const HeldModelCase cases[] = {{"never prepared", false, false, 0},
                                 {"refused by its preparation", false, true, 0},
                                 {"prepared, 3 parts", true, false, 3}};
  for (const HeldModelCase& k : cases) {
    SCOPED_TRACE(k.what);
    const u32 resource = k.prepared ? model(DRAW_RES, 3) : unprepared_model(MODEL, k.refused);
    put_u32(VALUES + 20, resource);
    animated37();
    put_mat4(P37 + GOBJ_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {4, 5, 6, 1}}});
    heap_fill(FILL);
    testing::internal::CaptureStderr();
    call<void>(0x18dc20, P37, ENTRY);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(get_u32(P37 + ST37_ATTACH_COUNT), k.parts);
    char line[128];
    std::snprintf(line, sizeof line,
                  "[st37] prop at %08x: its draw resource %08x was not prepared: it has no parts",
                  P37, resource);
    EXPECT_EQ(err.find(line) != std::string::npos, !k.prepared) << err;
    EXPECT_EQ(err.find("[st37]") != std::string::npos, !k.prepared) << err;

    call<void>(0x18db30, P37);
    ASSERT_NE(get_u32(P37 + STB1_VOLUME), 0u);
    call<void>(0x18e460, P37, 0.016f);
    call<void>(0x18e540, P37);
    const u32 attach = get_u32(P37 + ST37_ATTACH);
    for (u32 p = 0; p < k.parts; ++p)
      EXPECT_EQ(get_vec4(attach + 64 * p + 48), (test::Vec4{4.0f + f32(p), 5, 6, 1})) << p;
    const u32 item = get_u32(P37 + ST37_ITEM);
    put_vec4(item + DITEM_MATRIX + 48, {0, 0, 0, 0});
    call<void>(0x18e370, P37, 3u, 0u);
    EXPECT_EQ(get_vec4(item + DITEM_MATRIX + 48), (test::Vec4{4, 5, 6, 1}));
    EXPECT_EQ(heap_changed(heap_next(), FILL), 0u);
    stb1_disable(ctx, P37);
  }
}

// The model instance is made from the definition's animation record, whose word +20 is the
// resource: a record naming no valid animation resource gives an instance without one, and a
// definition without an animation entry reads nothing at address 0 (whose word +20 names a
// "resource" of seven bones here): no resource, no palettes.
TEST_F(Props3Animated, TheInstanceIsMadeFromTheAnimationRecordAndNoneFromAddressZero) {
  constexpr u32 VALUES = 0x76d000, FAKE = 0x790000;
  put_u32(FAKE + ANIM_RES_SKELETON, 0x100);
  put_u32(FAKE + 0x100 + ANIM_SKEL_BONES, 7);
  put_u32(FAKE + MODEL_RES_MESH, FAKE);
  put_u32(MODEL_RES_MESH, FAKE);
  put_u32(VALUES + 20, model(DRAW_RES, 1));
  put_u32(VALUES + 0x40 + 20, FAKE);
  struct Case {
    const char* what;
    bool anim;
  };
  for (const Case& k : {Case{"an animation record of no valid resource", true},
                        Case{"no animation entry", false}}) {
    SCOPED_TRACE(k.what);
    if (k.anim)
      keyed(7, 42, {{u32(PROP_KEY_DRAW), VALUES}, {u32(PROP_KEY_ANIM), VALUES + 0x40}});
    else
      keyed(7, 42, {{u32(PROP_KEY_DRAW), VALUES}});
    animated37();
    put_u32(P37 + ST37_INSTANCE, 0);
    call<void>(0x18dc20, P37, ENTRY);
    const u32 inst = get_u32(P37 + ST37_INSTANCE);
    ASSERT_NE(inst, 0u);
    EXPECT_EQ(get_u32(inst + MINST_RESOURCE), 0u);
    EXPECT_EQ(get_u32(inst + MINST_BONES), 0u);
    EXPECT_EQ(get_u16(inst + MINST_PALETTE_A), 0u);
  }
}

struct MeshCase {
  const char* what;
  u32 parts;                // of a prepared resource, else one never prepared
  std::vector<s32> counts;  // first word of each part's block; a part without a block: kNone
  bool mesh;
  u32 mesh_part;
};
constexpr s32 kNone = 0x7fffffff;

// A ScriptType36 of mesh collision takes the first part whose block has a non-zero first word,
// else the last one tried. A part without a block (0) is passed over, not read at address 0
// (which holds a non-zero word here); a draw item whose model gives no part with a block (none
// prepared, no parts, none with a block) gives a box, as no draw item does.
TEST_F(Props3Animated, AScriptType36MeshComesOnlyFromAPartWithABlock) {
  constexpr u32 MODEL = 0x76f000;
  const MeshCase cases[] = {
      {"a part without a block before one with", 3, {kNone, 0, 4}, true, 2},
      {"no part has a non-zero first word: the last", 2, {0, 0}, true, 1},
      {"no part has a block", 2, {kNone, kNone}, false, 0},
      {"no parts", 0, {}, false, 0},
      {"never prepared, 0x04000001 parts", kNone, {}, false, 0}};
  for (const MeshCase& k : cases) {
    SCOPED_TRACE(k.what);
    put_u32(0, 1);
    u32 resource = 0;
    if (k.parts == u32(kNone)) {
      resource = unprepared_model(MODEL, false);
    } else {
      resource = model(DRAW_RES, k.parts, k.counts);
      for (u32 p = 0; p < k.parts; ++p)
        if (k.counts[p] == kNone) put_u32(DRAW_RES + 0x400 + 0x100 * p + PROP_ATTACH_MESH, 0);
    }
    st36_ctor(ctx, P36);
    put_u32(ITEM + DITEM_RESOURCE, resource);
    put_words(P36 + ST36_MODEL, {0, ITEM});
    put_u32(P36 + STB1_COLL_KIND, 2);
    call<void>(0x18f270, P36);
    const u32 body = get_u32(P36 + STB1_BODY);
    ASSERT_NE(body, 0u);
    EXPECT_EQ(get_u32(P36 + STB1_COLL_KIND), k.mesh ? 2u : 1u);
    EXPECT_EQ(get_u32(body + CB_KIND) == 5u, k.mesh);
    if (k.mesh) {
      EXPECT_EQ(get_u32(body + CB_MESH), DRAW_RES + 0x3000 + 16 * k.mesh_part);
    }
    stb1_disable(ctx, P36);
  }
}

// An instance the heap gave no bone matrices (it poses no bone): a part on a bone is placed as
// the bone at rest would place it, its local matrix carried by the object's, not from address 0.
TEST_F(Props3Animated, APartOnABoneOfAnInstanceWithoutBonesKeepsItsLocalPlacement) {
  constexpr u32 ATTACH = 0x768000;
  animated37();
  put_u32(P37 + ST37_ITEM, draw_item(2, {-1, 1}));
  put_words(P37 + ST37_ATTACH_COUNT, {2, ATTACH});
  put_u32(INST + MINST_BONE_MATRICES, 0);
  put_mat4(P37 + GOBJ_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {4, 5, 6, 1}}});
  for (u32 w = 64; w < 128; w += 4) put_u32(w, 0x3f800000);  // bone 1 at 0 would be all ones
  call<void>(0x18e540, P37);
  for (u32 k = 0; k < 2; ++k) {
    const test::Mat4 m = get_mat4(ATTACH + 64 * k);
    EXPECT_EQ(m[0], (test::Vec4{1, 0, 0, 0})) << k;
    EXPECT_EQ(m[3], (test::Vec4{4.0f + f32(k), 5, 6, 1})) << k;
  }
}

// The natives take their script arguments in order; a mode of 0x1ff reaches the request as -1.
TEST_F(Props3Animated, NativesPopTheirArgumentsInOrder) {
  anim_resource(10, 10, 0);
  animated37();
  put_u8(P37 + ST37_WINDOW, 1);
  native_args({4, 6, 0x1ff, f32_bits(0.5f), 1});
  call<void>(0x18e710, P37);
  EXPECT_EQ(get_u32(P37 + ST37_P_ANIM), 4u);
  EXPECT_EQ(get_u32(P37 + ST37_P_TRANSITION), 6u);
  EXPECT_EQ(s8(get_u8(P37 + ST37_P_MODE)), -1);
  EXPECT_EQ(get_f32(P37 + ST37_P_RATE), 0.5f);
  EXPECT_EQ(get_u8(P37 + ST37_P_FLAG), 1u);
  EXPECT_EQ(s32(get_u32(P37 + ST37_P_WORD)), -1);
  // the wait native only sets the byte; the busy native answers the busy byte
  call<void>(0x18e780, P37);
  EXPECT_EQ(get_u8(P37 + ST37_WAITING), 1u);
  native_args({});
  call<void>(0x18e790, P37);
  EXPECT_EQ(get_u32(RESULTS), 1u);
}

// A ScriptType36's animation event whose descriptor calls the script with a bone's position: on
// a bone its model has (the skeleton's one, and the matrix after it), that bone's; on one it does
// not have (0x400000 would be 256 MiB past its matrices, outside guest memory) the bone at rest,
// so the prop's own position, with the model's one line; -1, no bone, at rest without one. The
// script's function is the fixture's recorder, under the name the test plants.
TEST_F(Props3Animated, AScriptType36EventOnABoneItsModelDoesNotHaveIsAtRest) {
  constexpr u32 MODEL = 0x780000, MINST = 0x781000, MATRICES = 0x782000, DESC = 0x783000;
  st36_ctor(ctx, P36);
  put_u32(P36 + SCRIPTABLE_INSTANCE, img.instances[0]);
  put_mat4(P36 + GOBJ_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 20, 30, 1}}});
  put_u32(P36 + ST36_MODEL, MODEL);
  put_u32(MODEL + MO_INSTANCE, MINST);
  put_u32(MINST + MINST_BONES, 1);
  put_u32(MINST + MINST_BONE_MATRICES, MATRICES);
  for (u32 b = 0; b < 2; ++b)
    put_mat4(MATRICES + 64 * b,
             {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {f32(b + 1), 2, 3, 1}}});
  put_string(ST36_FN_BONE, "OnBone");
  put_u16(DESC, PDESC_SCRIPT);
  const struct Case {
    u32 bone;
    f32 x, y, z;
    bool line;
  } cases[] = {{0, 11, 22, 33, false},         {1, 12, 22, 33, false},
               {2, 10, 20, 30, true},          {0x400000, 10, 20, 30, true},
               {0xffffffff, 10, 20, 30, false}};
  u32 calls = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.bone);
    host::diag_limits_reset();
    message(u16(PEVT_KIND), {0, 0, PEVT_DESCRIPTOR, k.bone, 0, 0, 0, 0, DESC});
    testing::internal::CaptureStderr();
    EXPECT_EQ(call<u32>(0x18f630, P36, MSG), 1u);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(global(G_BONE), ++calls);
    EXPECT_EQ(get_f32(img.base + G_BONE + 4), k.x);
    EXPECT_EQ(get_f32(img.base + G_BONE + 8), k.y);
    EXPECT_EQ(get_f32(img.base + G_BONE + 12), k.z);
    char line[200] = "";
    if (k.line)
      std::snprintf(line, sizeof line,
                    "[model] model object at %08x: bone %u asked, which its model does not have "
                    "(it has 1): the bone at rest stands in\n",
                    MODEL, k.bone);
    EXPECT_EQ(err, line);
  }
}

// An animation event of either class that names no descriptor (+64 of its message is 0) does
// nothing, with one line: the bytes at address 0, which would read as a script call, are not
// taken for one.
TEST_F(Props3Animated, AnEventThatNamesNoDescriptorDoesNothing) {
  animated37();
  st36_ctor(ctx, P36);
  for (u32 o : {P37, P36}) put_u32(o + SCRIPTABLE_INSTANCE, img.instances[0]);
  put_string(ST37_FN_BONE, "OnBone");
  put_string(ST36_FN_BONE, "OnBone");
  put_u16(0, PDESC_SCRIPT);
  const struct Case {
    u32 object, handler;
    const char* tag;
  } cases[] = {{P37, 0x18e170, "st37"}, {P36, 0x18f630, "st36"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.tag);
    ops.clear();
    message(u16(PEVT_KIND), {0, 0, PEVT_DESCRIPTOR, 0, 0, 0, 0, 0, 0});
    testing::internal::CaptureStderr();
    EXPECT_EQ(call<u32>(k.handler, k.object, MSG), 1u);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(global(G_BONE), 0u) << "no script call";
    EXPECT_TRUE(ops.empty());
    char line[160];
    std::snprintf(line, sizeof line,
                  "[%s] prop at %08x: an animation event names no descriptor: it does nothing\n",
                  k.tag, k.object);
    EXPECT_EQ(err, line);
  }
  put_u16(0, 0);
}

}  // namespace animated_props_test
}  // namespace props_test
