// A controlled object's targets: extra-list removals and their notices, the answers to target
// notices, the sight tests on an empty world, and the screen markers on the identity camera.
#include <cmath>

#include "guest/large_object/large_object.h"
#include "guest/state_handlers/target_queries.h"
#include "tests/guest/controlled_objects/co_target_fixture.h"

namespace co_target_test {
namespace {

constexpr u32 A = 0x750000, B = 0x754000, C = 0x758000, MSG = 0x75c000, D = 0x75d000;
constexpr u32 FN_NOTICE_DEFAULT = 0x0ee000;

class CoTargetExtra : public CoTargetTest {
 protected:
  void SetUp() override {
    CoTargetTest::SetUp();
    for (u32 o : {A, B, C}) made(o);
    put_u32(OBJ + LO_TARGET_LINK, LINK);
    put_u32(LINK + OKQ_OWNER, OBJ);
    // The notices' own default operation, which the inherited handler calls for code 4.
    put_u32(TNOTICE_TABLE + OMSG_SLOT_DEFAULT, FN_NOTICE_DEFAULT);
    on_call(FN_NOTICE_DEFAULT, [](GuestContext& c) { reg_set_u32(c, R_V0, 0); });
  }
  void extra(const std::vector<u32>& objects) {
    put_u32(OBJ + CO_EXTRA_COUNT, u32(objects.size()));
    for (u32 i = 0; i < objects.size(); ++i) put_u32(OBJ + CO_EXTRA_TARGETS + 4 * i, objects[i]);
  }
  std::vector<u32> extra() {
    std::vector<u32> v;
    for (u32 i = 0; i < get_u32(OBJ + CO_EXTRA_COUNT); ++i) v.push_back(get_u32(OBJ + CO_EXTRA_TARGETS + 4 * i));
    return v;
  }
  // The target notices (code 23) each object received: {receiver, sender, code}.
  std::vector<std::array<u32, 3>> notices() {
    std::vector<std::array<u32, 3>> v;
    for (const Op& op : ops)
      if (op.slot == LO_SLOT_RECEIVE && get_u16(op.a[0] + 4) == TNOTICE_CODE)
        v.push_back({op.object, get_u32(op.a[0] + TNOTICE_OTHER), get_u32(op.a[0] + TNOTICE_KIND)});
    return v;
  }
  void notice(u32 sender, u32 code) {
    put_u32(MSG, TNOTICE_TABLE);
    put_u16(MSG + 4, TNOTICE_CODE);
    put_u16(MSG + 6, TNOTICE_BYTES);
    put_u32(MSG + TNOTICE_OTHER, sender);
    put_u32(MSG + TNOTICE_KIND, code);
    cobj_handle_message(ctx, OBJ, MSG);
  }
  std::vector<u32> posted() {
    std::vector<u32> v;
    for (const Op& op : ops_of(OBJ, LO_SLOT_RAISE)) v.push_back(op.a[0]);
    return v;
  }
};

TEST_F(CoTargetExtra, RemovalFillsHolesFromTheEndAndNotifiesAllButTheTarget) {
  struct Case {
    std::vector<u32> before;
    u32 remove, current;
    std::vector<u32> after;
    u32 notices;
  };
  const Case cases[] = {
      {{A, B, A, C}, A, 0, {C, B}, 2},  // both occurrences, one notice each
      {{A, B, A, C}, A, A, {C, B}, 0},  // the current target gets none
      {{A, B, C}, B, A, {A, C}, 1},
      {{A, B}, C, 0, {A, B}, 0},
      {{}, A, 0, {}, 0},
  };
  for (const Case& k : cases) {
    ops.clear();
    extra(k.before);
    put_u32(LINK + OKQ_TARGET, k.current);
    cobj_extra_remove(ctx, OBJ, k.remove);
    EXPECT_EQ(extra(), k.after);
    const auto n = notices();
    EXPECT_EQ(n.size(), k.notices);
    for (const auto& x : n) EXPECT_EQ(x, (std::array<u32, 3>{k.remove, OBJ, CO_NOTICE_RELEASED}));
  }
}

TEST_F(CoTargetExtra, ACountBeyondTheListIsWalkedInsideIt) {
  extra({A, B});
  put_u32(OBJ + CO_EXTRA_COUNT, 1000);
  put_u32(OBJ + CO_EXTRA_TARGETS + 4 * 31, A);
  cobj_extra_remove(ctx, OBJ, A);
  EXPECT_EQ(get_u32(OBJ + CO_EXTRA_COUNT), 998u);
  EXPECT_EQ(get_u32(OBJ + CO_EXTRA_TARGETS), 0u);
  EXPECT_EQ(get_u32(OBJ + CO_EXTRA_TARGETS + 4 * 31), 0u);
  EXPECT_EQ(get_u32(OBJ + CO_EXTRA_TARGETS + 4), B);
}

TEST_F(CoTargetExtra, TargetNoticesByCode) {
  struct Case {
    u32 sender, code, current;
    std::vector<u32> extra_after, events;
    f32 blend;
    u32 target_after;
  };
  const Case cases[] = {
      {A, 4, A, {C, B}, {}, 0.5f, A},     // dropped from the extra list only, silently
      {A, 1, A, {A, B, A, C}, {}, 0.5f, A},  // codes 1 and 2: the inherited handler only
      {A, 2, 0, {A, B, A, C}, {}, 0.5f, 0},
      {B, 0, A, {A, C, A}, {}, 0.5f, 0},  // not the current target: blend kept (the inherited
                                          // handler then lets the target go)
      {A, 0, A, {C, B}, {180}, 0.0f, 0},  // the current target withdraws: forgotten everywhere
      {B, 3, B, {A, B, A, C}, {180}, 0.0f, 0},
  };
  for (const Case& k : cases) {
    ops.clear();
    extra({A, B, A, C});
    put_u32(LINK + OKQ_TARGET, k.current);
    put_u8(LINK + OKQ_LOCK, 0);
    put_f32(OBJ + CO_AIM_BLEND, 0.5f);
    notice(k.sender, k.code);
    EXPECT_EQ(extra(), k.extra_after) << k.code;
    EXPECT_EQ(posted(), k.events) << k.code;
    EXPECT_EQ(get_f32(OBJ + CO_AIM_BLEND), k.blend) << k.code;
    EXPECT_EQ(get_u32(LINK + OKQ_TARGET), k.target_after) << k.code;
  }
  // A withdrawn sender leaves list 0 and list 2 too; the others stay in order.
  put_u32(OBJ + CO_CAND_LIST2, 3);
  put_words(OBJ + CO_CAND_LIST2 + 4, {A, 0, 0, B, 0x40000000, 0x101, A, 0, 0});
  put_u32(OBJ + CO_CAND_LIST0, 1);
  put_words(OBJ + CO_CAND_LIST0 + 4, {A, 0, 0});
  notice(A, 0);
  EXPECT_EQ(get_u32(OBJ + CO_CAND_LIST0), 0u);
  EXPECT_EQ(get_u32(OBJ + CO_CAND_LIST2), 1u);
  EXPECT_EQ(get_u32(OBJ + CO_CAND_LIST2 + 4), B);
  EXPECT_EQ(get_u32(OBJ + CO_CAND_LIST2 + 8), 0x40000000u);
  EXPECT_EQ(get_u32(OBJ + CO_CAND_LIST2 + 12), 0x101u);
}

TEST_F(CoTargetTest, SightOnAnEmptyWorldAndTheViewCone) {
  put_vec4(PTS, {0, 0, 0, 1});
  // Row 1 is the aim axis; the point lies on the side of -row 1 from the origin.
  struct Case {
    Vec4 row1, point;
    s32 seen;
  };
  const Case cases[] = {
      {{0, 1, 0, 0}, {0, -10, 0, 1}, 1},  // k = 1.0
      {{0, 1, 0, 0}, {0, 10, 0, 1}, 0},
      {{0, 2, 0, 0}, {1, -10, 0, 1}, 1},  // about 5.7 degrees off: inside
      {{0, 1, 0, 0}, {4, -10, 0, 1}, 0},  // about 21.8 degrees off: outside
  };
  const u32 M = D;
  for (const Case& k : cases) {
    put_mat4(M, {{{1, 0, 0, 0}, k.row1, {0, 0, 1, 0}, {0, 0, 0, 1}}});
    put_vec4(PTS + 16, k.point);
    EXPECT_EQ(los_clear(ctx, PTS, PTS + 16), 1);
    EXPECT_EQ(view_cone_check(ctx, M, PTS + 16), k.seen);
  }
}

TEST_F(CoTargetTest, MarkerNodeFillFromADescription) {
  const u32 node = OBJ + CO_MARKER_B, screen = PTS, point = PTS + 16, dir = PTS + 32, view = PTS + 64;
  put_words(screen, {f32_bits(100.0f), f32_bits(50.0f)});
  put_vec4(point, {0, -10, 0, 1});
  put_words(dir, {f32_bits(0.6f), f32_bits(-0.8f)});
  put_mat4(view, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  struct Case {
    u8 away;
    s32 no_spin;
    f32 blend, time;
    s32 level;
    f32 scale, spin;
  };
  const Case cases[] = {
      {0, 0, 0.5f, 2.0f, 240, 0.75f, 6.2831855f * 2.0f + 4.1887903f * 0.5f},
      {1, 0, 1.0f, 0.0f, 255, 0.75f, 4.1887903f},
      {0, 1, 0.0f, 3.0f, 225, 1.0f, 0.0f},
      {0, 0, 0.99f, 0.0f, 254, 1.0f - 0.5f * 0.99f, 4.1887903f * 0.99f},  // 29.7 truncates
  };
  for (const Case& k : cases) {
    put_u8(D + MDESC_FLAG, 7);
    put_u8(D + MDESC_AWAY, k.away);
    put_f32(D + MDESC_DISTANCE, 12.5f);
    put_f32(D + MDESC_BLEND, k.blend);
    put_f32(D + MDESC_BLEND_TIME, k.time);
    put_words(D + MDESC_SCREEN, {screen, point, dir, 0, view});
    marker_node_fill(ctx, node, k.no_spin, D);
    EXPECT_EQ(get_u8(node + MNODE_UNSEEN), 0);
    EXPECT_EQ(pair(node + MNODE_SCREEN), (std::array<f32, 2>{100.0f, 50.0f}));
    EXPECT_EQ(s32(get_u32(node + MNODE_LEVEL)), k.level);
    EXPECT_EQ(get_f32(node + MNODE_SCALE), k.scale);
    EXPECT_EQ(get_f32(node + MNODE_SPIN), k.spin);
    EXPECT_EQ(get_u8(node + MNODE_FLAG), 7);
    EXPECT_EQ(get_f32(node + MNODE_DISTANCE), 12.5f);
    EXPECT_EQ(get_u8(node + MNODE_OFF_SCREEN), k.away);
    EXPECT_EQ(pair(node + MNODE_DIRECTION), (std::array<f32, 2>{0.6f, -0.8f}));
  }
  put_vec4(point, {0, 10, 0, 1});  // behind the view axis: the view test fails
  marker_node_fill(ctx, node, 0, D);
  EXPECT_EQ(get_u8(node + MNODE_UNSEEN), 1);
}

// Mode 1 feeds the aim marker: place, direction, pinned flag and scale.
TEST_F(CoTargetTest, AimMarkerPlacementOnAndOffScreen) {
  struct Case {
    f32 x, y, z;
    std::array<f32, 2> at, dir;
    u8 pinned;
    f32 scale;
  };
  const Case cases[] = {
      {400.0f, 100.0f, 0.0f, {400.0f, 100.0f}, {0.0f, 0.0f}, 0, 1.25f},
      {320.0f, 300.0f, -20.0f, {320.0f, 0.0f}, {0.0f, -1.0f}, 0, 0.75f},  // behind, pushed out
      {100.0f, 224.0f, -20.0f, {608.0f, 224.0f}, {1.0f, 0.0f}, 0, 0.75f},
      {700.0f, 224.0f, 0.0f, {608.0f, 224.0f}, {1.0f, 0.0f}, 1, 0.75f},  // off the right edge
      {320.0f, 600.0f, 0.0f, {320.0f, 416.0f}, {0.0f, 1.0f}, 1, 0.75f},  // below the bottom
  };
  for (const Case& k : cases) {
    target(GAME_OBJECT_CLASS, world_at(k.x, k.y, k.z));
    markers(1, 0x105);
    const u32 aim = OBJ + CO_AIM_MARKER;
    EXPECT_EQ(get_u8(aim + AIMM_VISIBLE), 1);
    EXPECT_NEAR(get_f32(aim + AIMM_SCREEN), k.at[0], 1e-3f) << k.x << "," << k.y;
    EXPECT_NEAR(get_f32(aim + AIMM_SCREEN + 4), k.at[1], 1e-3f) << k.x << "," << k.y;
    EXPECT_EQ(pair(aim + AIMM_DIRECTION), k.dir) << k.x << "," << k.y;
    EXPECT_EQ(get_u8(aim + AIMM_PINNED), k.pinned);
    EXPECT_EQ(get_f32(aim + AIMM_SCALE), k.scale);
    EXPECT_EQ(get_u8(aim + AIMM_FLAG), 5);
    const Vec4 p = world_at(k.x, k.y, k.z);
    EXPECT_EQ(get_f32(aim + AIMM_DISTANCE),
              std::sqrt(p[0] * p[0] + p[1] * p[1] + (p[2] + 10.0f) * (p[2] + 10.0f)));
    EXPECT_EQ(get_vec4(OBJ + CO_TARGET_POINT), p);
  }
  // A list-2 target gets no aim marker.
  put_u32(OBJ + CO_CAND_LIST2, 1);
  put_u32(OBJ + CO_CAND_LIST2 + 4, TARGET);
  markers(1);
  EXPECT_EQ(get_u8(OBJ + CO_AIM_MARKER + AIMM_VISIBLE), 0);
  EXPECT_EQ(get_u8(OBJ + CO_MARKER_B + MNODE_VISIBLE), 0);
}

TEST_F(CoTargetTest, AnAimOriginOffTheRectangleHidesTheMarkersOfTheSecondPlayer) {
  origin = world_at(10.0f, 224.0f);
  for (s32 player : {1, 0}) {
    key(player);
    put_u8(OBJ + CO_MARKER_D + MNODE_VISIBLE, 1);
    put_u8(OBJ + CO_MARKER_A + MNODE_VISIBLE, 1);
    put_u8(OBJ + CO_LIST2_SOUND_TASK, 1);
    markers(2);
    // The first player's origin is clamped into the rectangle: the marker is placed.
    EXPECT_EQ(get_u8(OBJ + CO_MARKER_D + MNODE_VISIBLE), player == 0 ? 1 : 0);
    EXPECT_EQ(get_u8(OBJ + CO_LIST2_SOUND_TASK), player == 0 ? 1 : 0);
    EXPECT_EQ(get_u8(OBJ + CO_MARKER_A + MNODE_VISIBLE), 1);  // left as it was
  }
}

TEST_F(CoTargetTest, ListTwoMarkerInModeTwo) {
  target(GAME_OBJECT_CLASS, world_at(700.0f, 224.0f));
  markers(2);
  const u32 d = OBJ + CO_MARKER_D;
  EXPECT_EQ(get_u8(d + MNODE_VISIBLE), 1);
  EXPECT_NEAR(get_f32(d + MNODE_SCREEN), 608.0f, 1e-3f);
  EXPECT_EQ(get_u8(d + MNODE_OFF_SCREEN), 1);
  EXPECT_EQ(pair(d + MNODE_DIRECTION), (std::array<f32, 2>{1.0f, 0.0f}));
  EXPECT_EQ(get_u8(OBJ + CO_LIST2_SOUND_TASK), 1);
}

TEST_F(CoTargetTest, ModeZeroFillsTheTargetMarkersAndCountsTheFullBlend) {
  put_f32(FRAME_TIME_STEP, 0.25f);
  struct Case {
    u32 descriptor;
    u32 flags;
    f32 blend, time_before, time_after, z;
    u8 marker_a;
  };
  const Case cases[] = {
      {GAME_OBJECT_CLASS, 0, 1.0f, 1.0f, 1.25f, 0.0f, 0},
      {CO_STB1_CLASS, 0x20, 0.5f, 1.0f, 0.0f, 3.0f + 2.0f + 1.0f, 1},
      {CO_STB1_CLASS, 0x22, 0.5f, 0.0f, 0.0f, 3.0f + 2.0f + 1.0f, 0},
      {CO_HEIGHT_TARGET_CLASS, 0, 0.0f, 0.0f, 0.0f, 4.0f + 3.0f + 1.0f, 0},
  };
  // A frame step below 0 or NaN is no time: the full blend's time stands.
  for (u32 bits : {f32_bits(-0.25f), 0x7fc00000u, 0xffc00000u}) {
    target(GAME_OBJECT_CLASS, world_at(400.0f, 100.0f, 3.0f));
    put_u32(FRAME_TIME_STEP, bits);
    put_f32(OBJ + CO_AIM_BLEND, 1.0f);
    put_f32(OBJ + CO_AIM_BLEND_TIME, 1.0f);
    markers(0, 3);
    EXPECT_EQ(get_f32(OBJ + CO_AIM_BLEND_TIME), 1.0f) << std::hex << bits;
  }
  put_f32(FRAME_TIME_STEP, 0.25f);
  origin_calls.clear();
  for (const Case& k : cases) {
    target(k.descriptor, world_at(400.0f, 100.0f, 3.0f));
    put_f32(TARGET + 400 + 8, 2.0f);  // the scripted prop's raise
    put_f32(TARGET + 256, 4.0f);      // the height target's raise
    put_u32(TARGET + 572, k.flags);
    put_f32(OBJ + CO_AIM_BLEND, k.blend);
    put_f32(OBJ + CO_AIM_BLEND_TIME, k.time_before);
    put_u8(OBJ + CO_AIM_MARKER + AIMM_VISIBLE, 1);
    markers(0, 3);
    EXPECT_EQ(get_f32(OBJ + CO_TARGET_POINT + 8), k.descriptor == GAME_OBJECT_CLASS ? 3.0f : k.z);
    EXPECT_EQ(get_u8(OBJ + CO_AIM_MARKER + AIMM_VISIBLE), 0);
    EXPECT_EQ(get_f32(OBJ + CO_AIM_BLEND_TIME), k.time_after);
    const u32 b = OBJ + CO_MARKER_B;
    EXPECT_EQ(get_u8(b + MNODE_VISIBLE), 1);
    EXPECT_EQ(get_u8(b + MNODE_FLAG), 3);
    EXPECT_EQ(get_f32(b + MNODE_SCALE), 1.0f - 0.5f * k.blend);
    EXPECT_EQ(get_f32(b + MNODE_SPIN), 6.2831855f * k.time_after + 4.1887903f * k.blend);
    EXPECT_EQ(get_u8(b + MNODE_UNSEEN), 1);  // the identity view looks along +y, away from it
    EXPECT_EQ(get_u8(OBJ + CO_MARKER_A + MNODE_VISIBLE), k.marker_a);
    if (k.marker_a) {
      EXPECT_EQ(get_f32(OBJ + CO_MARKER_A + MNODE_SPIN), 0.0f);
    }
  }
  EXPECT_EQ(origin_calls, std::vector<u32>(8, OBJ));  // the aim origin twice per update
}

// With a model, mode 0's view test looks from the world matrix of the bone that entry 0 of the
// resource's list 34 names (turned a quarter about z in the model here, so it looks along +x,
// where the object looks along -y): it sees a target ahead of that bone and none behind it.
TEST_F(CoTargetTest, ModeZeroLooksFromTheViewBonesWorldMatrix) {
  using lobj_test::ANIM, lobj_test::BONES;
  const u32 model = lobj_test::LobjTest::model();
  const u32 index = ANIM + 0x80, lists = ANIM + 0x300, list34 = ANIM + 0x500;
  put_u32(index + ANIM_INDEX_LIST_COUNT, 40);
  put_u32(index + ANIM_INDEX_LISTS, lists - index);
  put_u32(lists + 4 * 34, list34 - lists);
  put_words(list34, {1, 1});
  put_mat4(BONES + 64, {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}});
  put_mat4(OBJ + LO_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 20, 30, 1}}});
  put_u32(OBJ + LO_MODEL, model);
  struct Case {
    const char* name;
    Vec4 at;
    u8 unseen;
  } cases[] = {{"ahead of the bone", {21, 22, 33, 1}, 0}, {"behind it", {1, 22, 33, 1}, 1},
               {"ahead of the object", {11, 12, 33, 1}, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    target(GAME_OBJECT_CLASS, k.at);
    markers(0);
    EXPECT_EQ(get_u8(OBJ + CO_MARKER_B + MNODE_UNSEEN), k.unseen);
  }
}

}  // namespace
}  // namespace co_target_test
