// Placement transforms of the camera block and list members 2 to 5, and member lookup by id.
#include <cmath>

#include "guest/math/math.h"
#include "tests/guest/sequencer/seq_fixture.h"

namespace seq_test {
namespace placement_test {

using Placement = SeqTest;

constexpr u32 OWNER = 0x500000, IN = SCRATCH, OUT = SCRATCH + 0x10;

struct Family {
  const char* name;
  u32 point, quat;  // entries (quat 0: none)
  u32 mode, matrix;  // owner fields
};
const Family FAMILY[] = {
    {"view", 0x1dae10, 0x1dae90, 356, 368}, {"list 2", 0x1db250, 0x1db2d0, 104, 112},
    {"list 3", 0x1db720, 0x1db7a0, 164, 176}, {"list 4", 0x1db910, 0, 144, 160},
    {"list 5", 0x1dbc20, 0x1dbca0, 164, 176},
};

TEST_F(Placement, UnplacedModesCopyTheInputWhole) {
  for (const Family& f : FAMILY) {
    SCOPED_TRACE(f.name);
    for (s32 mode : {0, 1, 3}) {
      put_u32(OWNER + f.mode, u32(mode));
      put_mat4(OWNER + f.matrix, {{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {5, 6, 7, 1}}});
      put_words(IN, {0x3f800000, 0x40000000, 0xc0400000, 0x7f7fffff});
      call<void>(f.point, OUT, OWNER, IN);
      EXPECT_EQ(get_vec4(OUT), get_vec4(IN));
      if (f.quat == 0) continue;
      call<void>(f.quat, OUT, OWNER, IN);
      EXPECT_EQ(get_vec4(OUT), get_vec4(IN));
    }
  }
}

TEST_F(Placement, MappedPointGoesThroughTheMatrixAsAPoint) {
  // x' = r3 + r0 x + r1 y + r2 z; w comes out of the same sum
  const Mat4 m = {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 2, 0}, {10, 20, 30, 1}}};
  for (const Family& f : FAMILY) {
    SCOPED_TRACE(f.name);
    put_u32(OWNER + f.mode, 2);
    put_mat4(OWNER + f.matrix, m);
    put_vec4(IN, {1, 2, 3, 99});
    call<void>(f.point, IN, OWNER, IN);  // in place
    EXPECT_EQ(get_vec4(IN), (Vec4{8, 21, 36, 1}));
  }
}

TEST_F(Placement, MappedRotationCombinesWithThePlacement) {
  const f32 h = std::sqrt(0.5f);
  for (const Family& f : FAMILY) {
    if (f.quat == 0) continue;
    SCOPED_TRACE(f.name);
    put_u32(OWNER + f.mode, 2);
    // a pure translation leaves the rotation as it was
    put_mat4(OWNER + f.matrix, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {4, 5, 6, 1}}});
    put_vec4(IN, {0, 0, h, h});
    call<void>(f.quat, OUT, OWNER, IN);
    const Vec4 q = get_vec4(OUT);
    EXPECT_NEAR(std::fabs(q[2]), h, 1e-6f);
    EXPECT_NEAR(std::fabs(q[3]), h, 1e-6f);
    EXPECT_NEAR(q[0], 0.0f, 1e-6f);
    // an input off a quadword boundary (as the members keep their rotations) reads the same
    put_vec4(IN + 0x108, {0, 0, h, h});
    call<void>(f.quat, OUT + 0x20, OWNER, IN + 0x108);
    EXPECT_EQ(get_vec4(OUT + 0x20), q);
    // a placement that turns as the input does adds its quarter turn to the input's
    guest::quat_to_mat4(ctx, IN, OWNER + f.matrix);
    call<void>(f.quat, IN, OWNER, IN);
    const Vec4 half = get_vec4(IN);
    EXPECT_NEAR(std::fabs(half[2]), 1.0f, 1e-6f);
    EXPECT_NEAR(half[3], 0.0f, 1e-6f);
  }
}

TEST_F(Placement, FindsTheNewestMemberWithTheId) {
  const u32 s = 0x510000;
  const struct {
    u32 entry, head, id, link;
  } lists[] = {{0x1da940, 804, 20, 628}, {0x1da980, 808, 0, 180}, {0x1da9c0, 812, 0, 244},
               {0x1daa00, 816, 0, 228}, {0x1daa40, 820, 0, 244}};
  for (const auto& l : lists) {
    SCOPED_TRACE(l.entry);
    put_u32(s + l.head, 0);
    EXPECT_EQ(call<u32>(l.entry, s, 7u), 0u);  // empty list
    // newest first: 0x520000 (id 7), 0x521000 (id 3), 0x522000 (id 7)
    const u32 members[3] = {0x520000, 0x521000, 0x522000};
    const u32 ids[3] = {7, 3, 7};
    for (u32 i = 0; i < 3; ++i) {
      put_u32(members[i] + l.id, ids[i]);
      put_u32(members[i] + l.link, i < 2 ? members[i + 1] : 0);
      // the other lists' id word holds something else
      put_u32(members[i] + (l.id == 0 ? 20 : 0), 3);
    }
    put_u32(s + l.head, members[0]);
    EXPECT_EQ(call<u32>(l.entry, s, 7u), members[0]);
    EXPECT_EQ(call<u32>(l.entry, s, 3u), members[1]);
    EXPECT_EQ(call<u32>(l.entry, s, 9u), 0u);
  }
}

}  // namespace placement_test
}  // namespace seq_test
