#include <functional>
#include <string>

#include "guest/effect_renderers/effect_renderers.h"
#include "guest/math/math.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/world/world_image.h"
#include "runtime/host/diag.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/vu0_pages.h"

namespace pooled_records_test {
namespace prop_animator_test {

using namespace guest;

constexpr u32 HEAP_BOTTOM = 0x399a60, HEAP_FREE = 0x399a64;
// The world state's data word and the data's record arrays (160-byte, 24-byte records).
constexpr u32 WORLD_DATA_WORD = 0x505bc4, WD_REC160 = 144, WD_REC24 = 148;
constexpr u32 SET_JUMPABLE = 20;  // the animation set's word that allows jumps
constexpr u32 WD = 0x1f60000, REC160 = 0x1f60100, REC24 = 0x1f60400, BSET = 0x1f60800;
constexpr u32 BTRACKS = 0x1f60900, BKEYS = 0x1f60a00, ENTRIES = 0x1f61000, SKEL = 0x1f61200;
constexpr u32 BONES = 0x1f61300, TRACKS = 0x1f61600, KEYS = 0x1f61c00;
constexpr u32 POSE = 0x1f62000, CHILD = 0x1f62100, MATS = 0x1f63000;
constexpr u32 OWNER = 0x1f64000, OWNER_VT = 0x1f64100, MESSAGE = 0x1f64200;
constexpr u32 A = 0x1f65000, OUT = 0x1f65100, OUT2 = 0x1f65140, CURSOR = 0x1f65180;
constexpr u32 TICK = 0x251c60, PLAY = 0x2516e0, BOUNDS_SAMPLE = 0x251fb0, ROT = 0x2521c0;
constexpr u32 POS = 0x252600;
constexpr f32 END0 = 1000.0f, END1 = 2000.0f;

// One prop with two bones and three named animations. Animation 0 ("walk") moves bone b from
// (b, 0, 0) to (b + 1, 0, 0) over 0..1000 ms while turning a quarter about z; its bounds grow
// from (0..1) to (4..5). The pose node carries a child hung from bone matrix 1.
class PropAnimator : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    ASSERT_TRUE(test::load_vu0_quat_pages());
    put_u32(HEAP_BOTTOM, 0x1700000);
    put_u32(HEAP_FREE, 0x100000);
    put_u32(WORLD_DATA_WORD, WD);
    // The world loaded, its records in its resident image as its page map holds it (WD up to
    // the pose node).
    put_u32(WORLD_STATE + WS_STATE, 1);
    put_u32(PAGEMAP + PM_BLOCK, WD);
    put_u32(PAGEMAP + PM_RESIDENT, POSE - WD);
    put_u32(WD + WD_REC160, REC160), put_u32(WD + WD_REC24, REC24);
    put_words(REC160 + PROP_SET_INDEX, {0, 0, BSET, 1});
    put_u32(BSET + BOUNDS_TRACKS, BTRACKS);
    put_words(BTRACKS, {2, BKEYS, 1, BKEYS + 64});
    bounds_key(BKEYS, 0, 0.0f), bounds_key(BKEYS + 32, 1000, 4.0f), bounds_key(BKEYS + 64, 0, 7.0f);
    put_words(REC24, {0, 3, 2, ENTRIES, SKEL, 1});
    const char* names[] = {"walk", "run", "idle"};
    for (u32 i = 0; i < 3; ++i) {
      put_string(ENTRIES + 36 * i, names[i]);
      put_f32(ENTRIES + 36 * i + 32, 1000.0f * f32(i + 1));
    }
    put_u32(SKEL + SKEL_BONES, BONES);
    for (u32 b = 0; b < 2; ++b) {
      const u32 tracks = TRACKS + 0x100 * b, keys = KEYS + 0x100 * b;
      put_u32(BONES + BONE_BYTES * b + BONE_TRACKS, tracks);
      for (u32 k = 0; k < 3 * TRACK_BYTES; k += 4) put_u32(tracks + k, 0);
      put_vec4(tracks + TRACK_BASE, {f32(b), 0, 0, 0.001f});
      put_u16(tracks + TRACK_ROT_COUNT, 2), put_u16(tracks + TRACK_POS_COUNT, 2);
      put_u32(tracks + TRACK_ROT_KEYS, keys), put_u32(tracks + TRACK_POS_KEYS, keys + 32);
      rot_key(keys, 0, {0, 0, 0, 32767}), rot_key(keys + 10, 1000, {0, 0, 23170, 23170});
      put_words(keys + 32, {0, 0, 1000 | 1000 << 16, 0});  // (time, x, y, z): (0, 0), (1000, 1000)
    }
    // Pose node and child on the real node operations.
    const std::pair<u32, u32> node_slots[] = {
        {8, 0x250350},  {12, 0x250430}, {16, 0x250870}, {20, 0x2504c0}, {24, 0x250550}, {28, 0x2506a0},
        {32, 0x2507e0}, {36, 0x2507d0}, {40, 0x250800}, {44, 0x2507f0}, {48, 0x2508b0}, {52, 0x250970}};
    for (auto [slot, fn] : node_slots) put_u32(XNODE_VT + slot, fn);
    for (u32 n : {POSE, CHILD}) {
      for (u32 k = 0; k < XNODE_BYTES; k += 4) put_u32(n + k, 0);
      put_u32(n + XNODE_VTABLE, XNODE_VT);
      put_mat4(n + XNODE_LOCAL, IDENTITY);
    }
    put_words(POSE + XNODE_CHILDREN, {CHILD, 2, MATS, u32(-1)});
    put_u32(CHILD + XNODE_PARENT, POSE), put_u32(CHILD + XNODE_PARENT_INDEX, 1);
    put_u32(OWNER + OBJ_VTABLE, OWNER_VT), put_u32(OWNER_VT + OBJ_SLOT_MESSAGE, MESSAGE);
    put_string(ANIM_MSG_NAME, "AnimEnd");
    on_call(MESSAGE, [this](GuestContext& c) {
      const u32 m = reg_u32(c, R_A1);
      ++messages;
      EXPECT_EQ(reg_u32(c, R_A0), OWNER);
      EXPECT_EQ(get_u32(m), ANIM_MSG_VT);
      EXPECT_EQ(get_u16(m + 4), ANIM_MSG_CODE);
      EXPECT_EQ(get_u16(m + 6), ANIM_MSG_BYTES);
      EXPECT_EQ(get_u32(m + 12), ANIM_MSG_NAME);
      EXPECT_EQ(get_u32(m + 20), OWNER);
    });
    EXPECT_EQ(call<u32>(0x251650, A, 0u), A);
    call<void>(0x2516d0, A, POSE);
    call<void>(0x2521b0, A, OWNER);
  }
  void bounds_key(u32 k, u32 time, f32 lo) {
    put_vec4(k, {lo, lo, lo, 0});
    put_u32(k + BKEY_TIME, time);
    put_vec4(k + BKEY_MAX, {lo + 1, lo + 1, lo + 1, 0});
  }
  void rot_key(u32 k, u16 time, std::array<s16, 4> q) {
    put_u16(k, time);
    for (u32 i = 0; i < 4; ++i) put_u16(k + 2 + 2 * i, u16(q[i]));
  }
  f32 bone_x(u32 b) { return get_f32(MATS + 64 * b + 48); }
  static constexpr test::Mat4 IDENTITY{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  int messages = 0;
};

TEST_F(PropAnimator, InitBindsTheRecordsAndStaysIdle) {
  EXPECT_EQ(get_u32(A + ANIM_WORLD_REC), REC160);
  EXPECT_EQ(get_u32(A + ANIM_SET), REC24);
  EXPECT_EQ(get_u32(A + ANIM_INDEX), u32(-1));
  EXPECT_EQ(get_u32(A + ANIM_STATE), ANIM_IDLE);
  EXPECT_NE(get_u32(A + ANIM_ROT_CURSORS), 0u);
  EXPECT_EQ(get_u32(A + ANIM_POS_CURSORS) - get_u32(A + ANIM_ROT_CURSORS), 16u) << "8 bytes rounded up";
  call<void>(TICK, A, 0.5f);
  EXPECT_EQ(get_f32(A + ANIM_TIME), 0.0f) << "idle: the tick does nothing";
}

// The set's bone count comes from the world file: one whose cursor arrays would pass guest memory
// (or that the heap cannot give) leaves the animator without cursors, and playing, posing and
// ticking then walk no bones instead of writing a count's worth of cursors and matrices.
TEST_F(PropAnimator, ABoneCountPastGuestMemoryPosesNoBones) {
  for (u32 bones : {0x40000001u, 0x7fffffffu, 0x00100000u}) {
    SCOPED_TRACE(bones);
    put_u32(REC24 + 8, bones);
    for (u32 k = 0; k < 128; k += 4) put_u32(MATS + k, 0x5a5a5a5a);
    EXPECT_EQ(call<u32>(0x251650, A, 0u), A);
    call<void>(0x2516d0, A, POSE);
    EXPECT_EQ(get_u32(A + ANIM_ROT_CURSORS), 0u);
    EXPECT_EQ(get_u32(A + ANIM_POS_CURSORS), 0u);
    put_string(OUT, "walk");
    call<void>(PLAY, A, OUT, 0u);
    EXPECT_EQ(get_u32(A + ANIM_STATE), ANIM_PLAYING);
    call<void>(TICK, A, 0.5f);
    call<void>(0x251900, A, 0, 500u);  // pose at 500 ms
    EXPECT_EQ(get_u32(MATS + 48), 0x5a5a5a5au) << "no bone posed";
  }
}

TEST_F(PropAnimator, TickAdvancesWrapsAndEnds) {
  struct Case {
    const char* what;
    u32 mode;
    f32 end, time, dt;
    int messages;
    f32 time_after;
    u32 state_after;
    f32 pose_ms;  // bone 0 x = pose_ms / 1000
  } cases[] = {
      {"playing", 0, END0, 0.5f, 0.1f, 0, 0.6f, ANIM_PLAYING, 600},
      {"once passes its end", 1, END0, 0.99f, 0.02f, 1, 0.0f, ANIM_IDLE, 999},
      {"loop wraps", 0, END0, 0.99f, 0.03f, 1, 0.02f, ANIM_PLAYING, 20},
      {"loop without length", 0, 0.0f, 0.99f, 0.03f, 0, 1.02f, ANIM_PLAYING, 1000},
      {"loop under a millisecond", 0, 0.5f, 0.99f, 0.03f, 0, 1.02f, ANIM_PLAYING, 1000},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    put_f32(ENTRIES + 32, k.end);
    put_string(OUT, "walk");
    call<void>(PLAY, A, OUT, k.mode);
    ASSERT_EQ(get_u32(A + ANIM_STATE), ANIM_PLAYING);
    put_f32(A + ANIM_TIME, k.time);
    // Cursors past the first interval: only a wrap's clearing brings the pose back.
    for (u32 i = 0; i < 2; ++i) put_u32(get_u32(A + ANIM_POS_CURSORS) + 4 * i, k.pose_ms < 100 ? 1 : 0);
    messages = 0;
    call<void>(TICK, A, k.dt);
    EXPECT_EQ(messages, k.messages);
    EXPECT_NEAR(get_f32(A + ANIM_TIME), k.time_after, 1e-6f);
    EXPECT_EQ(get_u32(A + ANIM_STATE), k.state_after);
    EXPECT_NEAR(bone_x(0), k.pose_ms / 1000.0f, 1e-5f);
    EXPECT_NEAR(bone_x(1), 1 + k.pose_ms / 1000.0f, 1e-5f);
    EXPECT_EQ(get_mat4(CHILD + XNODE_WORLD), get_mat4(MATS + 64)) << "the child follows bone 1";
  }
}

TEST_F(PropAnimator, PlayIgnoresUnknownNamesAndStillProps) {
  put_string(OUT, "jump");
  call<void>(PLAY, A, OUT, 0u);
  EXPECT_EQ(get_u32(A + ANIM_INDEX), u32(-1));
  EXPECT_EQ(get_u32(A + ANIM_ENTRY), 0u);
  EXPECT_EQ(get_u32(A + ANIM_STATE), ANIM_IDLE);
  call<void>(TICK, A, 0.5f);
  EXPECT_EQ(get_f32(A + ANIM_TIME), 0.0f);
  put_string(OUT, "run");
  put_u32(REC160 + PROP_ANIMATED, 0);
  call<void>(PLAY, A, OUT, 0u);
  EXPECT_EQ(get_u32(A + ANIM_STATE), ANIM_IDLE) << "a still prop never plays";
  put_u32(REC160 + PROP_ANIMATED, 1);
  call<void>(PLAY, A, OUT, 0u);
  EXPECT_EQ(get_u32(A + ANIM_INDEX), 1u);
  EXPECT_EQ(get_u32(A + ANIM_ENTRY), ENTRIES + 36);
}

// The set's count of named animations comes from the world file: the lookup by name walks only
// the entries that lie in what the world holds (a count of 20,000 once walked its names past the
// end of guest memory), and a name it does not find there plays nothing. The animator has an
// animation by index only among those entries.
TEST_F(PropAnimator, APlayLooksOnlyAtTheEntriesTheWorldHolds) {
  put_u32(PAGEMAP + PM_RESIDENT, ENTRIES + 2 * 36 - WD);  // the world holds "walk" and "run"
  put_u32(REC24 + 4, 20000);
  EXPECT_EQ(call<u32>(0x251650, A, 0u), A);
  const test::IoWatch io;
  for (const char* name : {"idle", "jump"}) {
    put_string(OUT, name);
    call<void>(PLAY, A, OUT, 0u);
    EXPECT_EQ(s32(get_u32(A + ANIM_INDEX)), -1) << name;
    EXPECT_EQ(get_u32(A + ANIM_STATE), ANIM_IDLE) << name;
  }
  io.expect_none("the lookups");
  put_string(OUT, "run");
  call<void>(PLAY, A, OUT, 0u);
  EXPECT_EQ(get_u32(A + ANIM_INDEX), 1u);
  EXPECT_TRUE(animator_has_anim(A, 1));
  EXPECT_FALSE(animator_has_anim(A, 2));
  EXPECT_FALSE(animator_has_anim(A, -1));
}

TEST_F(PropAnimator, SamplersFollowTheirKeys) {
  const u32 track = TRACKS;
  // Reference: the real interpolation of the decoded keys at 250 ms.
  put_vec4(OUT2, {0, 0, 0, 1}), put_vec4(OUT2 + 16, {0, 0, 23170 / 32767.0f, 23170 / 32767.0f});
  quat_interp_vu0_c60(ctx, OUT2, OUT2 + 16, OUT2 + 32, 0.25f);
  struct Case {
    const char* what;
    u16 count;
    u32 cursor, t;
    test::Vec4 want;
    u32 cursor_after;
  } cases[] = {
      {"no key", 0, 0, 250, {0, 0, 0, 0}, 0},
      {"one key at every time", 1, 0, 5000, {0, 0, 0, 1}, 0},
      {"inside the interval", 2, 0, 250, get_vec4(OUT2 + 32), 0},
      {"past the last key", 2, 0, 1000, {0, 0, 23170 / 32767.0f, 23170 / 32767.0f}, 1},
      {"before the cursor's key", 2, 1, 250, {0, 0, 23170 / 32767.0f, 23170 / 32767.0f}, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    put_u16(track + TRACK_ROT_COUNT, k.count);
    put_u32(CURSOR, k.cursor);
    put_vec4(OUT, {9, 9, 9, 9});
    call<void>(ROT, OUT, A, k.t, CURSOR, track);
    EXPECT_EQ(get_vec4(OUT), k.want);
    EXPECT_EQ(get_u32(CURSOR), k.cursor_after);
  }
  // Translation: a + (b - a) * f from base + q * scale; no key gives zeros.
  put_u32(CURSOR, 0);
  call<void>(POS, OUT, A, 250u, CURSOR, track);
  EXPECT_NEAR(get_f32(OUT), 0.25f, 1e-6f);
  call<void>(0x2524f0, OUT, 0u, 1u, TRACKS + 0x100);
  EXPECT_EQ(get_vec4(OUT), (test::Vec4{1 + 1000 * 0.001f, 0, 0, 0}));
  put_u16(track + TRACK_POS_COUNT, 0);
  call<void>(POS, OUT, A, 250u, CURSOR, track);
  EXPECT_EQ(get_vec4(OUT), (test::Vec4{0, 0, 0, 0}));
  // No track (the world's data gives the bone none): sampled as no key.
  for (u32 sampler : {ROT, POS}) {
    put_vec4(OUT, {9, 9, 9, 9});
    call<void>(sampler, OUT, A, 250u, CURSOR, 0u);
    EXPECT_EQ(get_vec4(OUT), (test::Vec4{0, 0, 0, 0})) << std::hex << sampler;
  }
}

// A bone whose tracks the world's data leaves out is posed as by no keys; the others keep their
// animation (one line).
TEST_F(PropAnimator, ABoneWithoutTracksIsPosedAsByNoKeys) {
  put_u32(BONES + BONE_BYTES * 1 + BONE_TRACKS, 0);
  put_string(OUT + 64, "walk");
  call<void>(PLAY, A, OUT + 64, 0u);
  testing::internal::CaptureStderr();
  call<void>(TICK, A, 0.5f);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NEAR(bone_x(0), 0.5f, 1e-6f);
  EXPECT_EQ(bone_x(1), 0.0f);
  EXPECT_NE(err.find("bone 1 has no tracks: it is posed as by no keys"), std::string::npos) << err;
}

// A bone's track and its keys are read only where the world holds them: bone 1's skeleton word,
// its track or its rotation keys at the last bytes of the world (the pose node's record follows)
// pose it as by no keys, one line; bone 0 is posed from its keys all the same.
TEST_F(PropAnimator, ATrackPastTheWorldIsPosedAsByNoKeys) {
  constexpr u32 END = POSE;  // the world holds WD up to here
  const struct {
    const char* what;
    u32 at, value;
    const char* line;
  } cases[] = {
      {"the track past the world", BONES + BONE_BYTES + BONE_TRACKS, END - 16,
       "bone 1's track of animation 0 or its keys lie past what the world holds"},
      {"its rotation keys past the world", TRACKS + 0x100 + TRACK_ROT_KEYS, END - 8,
       "bone 1's track of animation 0 or its keys lie past what the world holds"},
      {"its position keys past the world", TRACKS + 0x100 + TRACK_POS_KEYS, END - 4,
       "bone 1's track of animation 0 or its keys lie past what the world holds"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const u32 kept = get_u32(k.at);
    put_u32(k.at, k.value);
    put_string(OUT + 64, "walk");
    call<void>(PLAY, A, OUT + 64, 0u);
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    call<void>(TICK, A, 0.5f);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NEAR(bone_x(0), 0.5f, 1e-6f);
    EXPECT_EQ(bone_x(1), 0.0f) << "as by no keys";
    EXPECT_NE(err.find(k.line), std::string::npos) << err;
    put_u32(k.at, kept);
  }
}

// The bounds track of an animation counts its keys: a count whose keys pass what the world holds
// (300 keys of 32 bytes from BKEYS, 5,632 bytes before the world's end) gives no box, the box
// kept, one line; so does an animation whose track lies past the world.
TEST_F(PropAnimator, ABoundsTrackPastTheWorldKeepsTheBox) {
  put_u32(BTRACKS, 300);
  for (const s32 anim : {0, 0x1000}) {
    SCOPED_TRACE(anim);
    put_vec4(OUT, {9, 9, 9, 9}), put_vec4(OUT2, {9, 9, 9, 9});
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    call<void>(0x251a30, A, anim, 500, OUT, OUT2);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(get_vec4(OUT), (test::Vec4{9, 9, 9, 9}));
    EXPECT_EQ(get_vec4(OUT2), (test::Vec4{9, 9, 9, 9}));
    if (anim == 0) {
      EXPECT_NE(err.find("its bounds track of animation 0 (300 keys) lies past what the world "
                         "holds: its box is kept"),
                std::string::npos)
          << err;
    }
  }
  put_u32(BTRACKS, 2);
  call<void>(0x251a30, A, 0, 500, OUT, OUT2);
  EXPECT_NEAR(get_f32(OUT), 2.0f, 1e-6f) << "two keys the world holds: the box between them";
}

TEST_F(PropAnimator, BoundsAndJumps) {
  put_vec4(OUT, {9, 9, 9, 9}), put_vec4(OUT2, {9, 9, 9, 9});
  EXPECT_EQ(call<u32>(BOUNDS_SAMPLE, A, OUT, OUT2), 0u);
  EXPECT_EQ(get_vec4(OUT), (test::Vec4{9, 9, 9, 9})) << "idle: untouched";
  put_string(OUT + 64, "walk");
  call<void>(PLAY, A, OUT + 64, 0u);
  put_f32(A + ANIM_TIME, 0.25f);
  EXPECT_EQ(call<u32>(BOUNDS_SAMPLE, A, OUT, OUT2), 1u);
  EXPECT_NEAR(get_f32(OUT), 1.0f, 1e-6f);
  EXPECT_NEAR(get_f32(OUT2 + 8), 2.0f, 1e-6f);
  // One key: its corners at every time, w = 0.
  call<void>(0x251a30, A, 1, 123, OUT, OUT2);
  EXPECT_EQ(get_vec4(OUT), (test::Vec4{7, 7, 7, 0}));
  EXPECT_EQ(get_vec4(OUT2), (test::Vec4{8, 8, 8, 0}));
  EXPECT_EQ(call<s32>(0x251bf0, A, 0), 0);
  EXPECT_EQ(call<s32>(0x251bf0, A, 2), s32(END1));
  EXPECT_EQ(call<s32>(0x251c30, A, 1), s32(END1));
  // Jumping to the end of walk: last key pose and box, animator idle.
  call<void>(0x2517c0, A, 0, OUT, OUT2);
  EXPECT_EQ(get_u32(A + ANIM_STATE), ANIM_IDLE);
  EXPECT_EQ(bone_x(0), 1.0f);
  EXPECT_EQ(get_vec4(OUT), (test::Vec4{4, 4, 4, 0}));
  call<void>(0x251860, A, 1, OUT, OUT2);  // run starts where walk ends; its one bounds key
  EXPECT_EQ(get_vec4(OUT), (test::Vec4{7, 7, 7, 0}));
  put_u32(REC24 + SET_JUMPABLE, 0);
  put_vec4(OUT, {9, 9, 9, 9});
  call<void>(0x2517c0, A, 0, OUT, OUT2);
  EXPECT_EQ(get_vec4(OUT), (test::Vec4{9, 9, 9, 9})) << "the set does not allow jumps";
  // A track without keys, a prop without bounds tracks or without its bounds record: the box is
  // kept (one line for the missing tracks).
  put_words(BTRACKS, {0, BKEYS, 1, 0});
  for (s32 anim : {0, 1}) {
    call<void>(0x251a30, A, anim, 123, OUT, OUT2);
    EXPECT_EQ(get_vec4(OUT), (test::Vec4{9, 9, 9, 9})) << anim;
  }
  testing::internal::CaptureStderr();
  put_u32(BSET + BOUNDS_TRACKS, 0);
  call<void>(0x251a30, A, 0, 123, OUT, OUT2);
  put_u32(REC160 + PROP_BOUNDS, 0);
  call<void>(0x251a30, A, 0, 123, OUT, OUT2);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(get_vec4(OUT), (test::Vec4{9, 9, 9, 9}));
  EXPECT_NE(err.find("its prop has no bounds tracks: its box is kept"), std::string::npos) << err;
}

// Every entry is reached through ps2_call and does its own work.
TEST_F(PropAnimator, EveryEntryIsReachedThroughPs2Call) {
  auto playing = [this] {
    put_string(OUT + 64, "walk");
    call<void>(PLAY, A, OUT + 64, 0u);
  };
  const std::pair<u32, std::function<void(u32)>> entries[] = {
      {0x251650, [this](u32 a) { EXPECT_EQ(call<u32>(a, A + 64, 0u), A + 64); EXPECT_EQ(get_u32(A + 64 + ANIM_SET), REC24); }},
      {0x2516d0, [this](u32 a) { call<void>(a, A, CHILD); EXPECT_EQ(get_u32(A + ANIM_POSE_NODE), CHILD); call<void>(a, A, POSE); }},
      {PLAY, [&](u32) { playing(); EXPECT_EQ(get_u32(A + ANIM_ENTRY), ENTRIES); }},
      {0x2517a0, [&](u32 a) { playing(); call<void>(a, A); EXPECT_EQ(get_u32(A + ANIM_ENTRY), 0u); }},
      {0x2517c0, [this](u32 a) { call<void>(a, A, 0, OUT, OUT2); EXPECT_EQ(get_f32(OUT2), 5.0f); }},
      {0x251860, [this](u32 a) { call<void>(a, A, 0, OUT, OUT2); EXPECT_EQ(get_f32(OUT2), 1.0f); }},
      {0x251900, [this](u32 a) { call<void>(a, A, 0, 500u); EXPECT_NEAR(bone_x(1), 1.5f, 1e-6f); }},
      {0x251a30, [this](u32 a) { call<void>(a, A, 0, 500, OUT, OUT2); EXPECT_NEAR(get_f32(OUT), 2.0f, 1e-6f); }},
      {0x251bf0, [this](u32 a) { EXPECT_EQ(call<s32>(a, A, 1), 1000); }},
      {0x251c30, [this](u32 a) { EXPECT_EQ(call<s32>(a, A, 2), 3000); }},
      {TICK, [&](u32 a) { playing(); call<void>(a, A, 0.25f); EXPECT_NEAR(bone_x(0), 0.25f, 1e-6f); }},
      {BOUNDS_SAMPLE, [&](u32 a) { playing(); EXPECT_EQ(call<u32>(a, A, OUT, OUT2), 1u); }},
      {0x2521b0, [this](u32 a) { call<void>(a, A, CHILD); EXPECT_EQ(get_u32(A + ANIM_OWNER), CHILD); }},
      {ROT, [this](u32 a) { put_u32(CURSOR, 0); call<void>(a, OUT, A, 0u, CURSOR, TRACKS); EXPECT_EQ(get_f32(OUT + 12), 1.0f); }},
      {0x2524f0, [this](u32 a) { call<void>(a, OUT, 0u, 0u, TRACKS + 0x100); EXPECT_EQ(get_f32(OUT), 1.0f); }},
      {POS, [this](u32 a) { put_u32(CURSOR, 0); call<void>(a, OUT, A, 2000u, CURSOR, TRACKS); EXPECT_EQ(get_u32(CURSOR), 1u); }},
  };
  for (const auto& [address, check] : entries) {
    SCOPED_TRACE(testing::Message() << std::hex << address);
    ASSERT_NE(guest_function_find(address), nullptr);
    check(address);
  }
}

}  // namespace prop_animator_test
}  // namespace pooled_records_test
