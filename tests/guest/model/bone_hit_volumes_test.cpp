/*
 * Exercises segment tests against bone-attached boxes at two levels: first one volume given as six
 * planes, then the search over an object's volumes through the guest call. The fixture plants
 * boxes and per-bone matrices in guest memory; the search takes the segment in world space and
 * tests it in each bone's frame. It returns the index of the nearest volume hit or -1, with the
 * entry parameter and face written through pointers. The parameter word is also an input, the best
 * value so far, so it has to be seeded before each search.
 */
#include <cmath>

#include "tests/guest/model/model_obj_extras_fixture.h"

namespace model_extras_test {
namespace bone_hit_volumes_test {

constexpr u32 SEGMENT_HIT = 0x234f40;
constexpr u32 PLANES = 0x630000, START = 0x631000, OFFSET = 0x631010, FACE = 0x631020;
constexpr u32 T = 0x631030, RADIUS = 0x631040, SOCKETS = 0x632000;

class HitVolumes : public ModelObjTest {
 protected:
  void SetUp() override {
    ModelObjTest::SetUp();
    // put_matrix writes below this same base, so the search finds its matrices only once the
    // instance points here.
    put_u32(INST + guest::MINST_SOCKETS, SOCKETS);
  }
  // The second matrix of bone i's per-bone record.
  void put_matrix(u32 i, const test::Mat4& m) {
    // The matrix takes world space to the bone's frame, so a box placed at x = 2 needs a
    // translation of -2.
    put_mat4(SOCKETS + guest::MINST_SOCKET_BYTES * i + guest::MAT4_BYTES, m);
  }
  // The unit box from -0.5 to 0.5 as a plane set.
  void unit_planes() {
    put_box_volume(0, -0.5f, 0.5f);
    guest::bound_from_corners(ctx, PLANES, VOLUMES + 4, VOLUMES + 100);
  }
};

constexpr test::Mat4 IDENTITY = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

TEST_F(HitVolumes, ClipsTheSegmentAgainstSixPlanes) {
  unit_planes();
  struct Case {
    const char* name;
    Vec4 start, offset;
    f32 radius;
    u32 hit;
    // Entry point as a fraction of the offset: from x = 5 moving -10, the face at 0.5 gives (5 -
    // 0.5) / 10 = 0.45. It is negative when the segment starts inside.
    f32 t;
    Vec4 face;
  } cases[] = {
      {"enters the +x face at 4.5 of 10", {5, 0, 0, 1}, {-10, 0, 0, 0}, 0.0f, 1, 4.5f / 10.0f, {1, 0, 0, 0}},
      {"the radius widens the box", {5, 0, 0, 1}, {-10, 0, 0, 0}, 0.5f, 1, 0.4f, {1, 0, 0, 0}},
      {"from the centre: entered behind the start", {0, 0, 0, 1}, {10, 0, 0, 0}, 0.0f, 1, -0.05f, {-1, 0, 0, 0}},
      {"parallel to a face and outside it", {5, 2, 0, 1}, {-10, 0, 0, 0}, 0.0f, 0, 0, {}},
      {"moving away", {5, 0, 0, 1}, {10, 0, 0, 0}, 0.0f, 0, 0, {}},
      {"too short to reach", {5, 0, 0, 1}, {-4, 0, 0, 0}, 0.0f, 0, 0, {}},
      {"passes beside the box", {5, 0.7f, 0, 1}, {-10, 0.1f, 0, 0}, 0.0f, 0, 0, {}},
      {"into an edge: the first face entered keeps it", {4.5f, 3.5f, 0, 1}, {-8, -6, 0, 0}, 0.0f, 1, 0.5f, {1, 0, 0, 0}},
  };
  // The last row reaches both faces together, (4.5 - 0.5) / 8 = (3.5 - 0.5) / 6 = 0.5, so only the
  // tie rule decides the face.
  for (const Case& k : cases) {
    put_vec4(START, k.start);
    put_vec4(OFFSET, k.offset);
    put_vec4(FACE, {9, 9, 9, 9});
    // 7 cannot come from a hit within the segment, so finding it afterwards proves that a miss
    // left the word alone.
    put_f32(T, 7.0f);
    const u32 hit = guest::hit_volume_segment_test(ctx, START, OFFSET, PLANES, FACE, T, k.radius);
    EXPECT_EQ(hit, k.hit) << k.name;
    // The t and face of a miss row are placeholders and must not be compared.
    if (hit == 0) {
      EXPECT_EQ(get_f32(T), 7.0f) << k.name;
      continue;
    }
    EXPECT_EQ(get_f32(T), k.t) << k.name;
    EXPECT_EQ(get_vec4(FACE), k.face) << k.name;
  }
  // A zero-length offset is a miss with nothing written.
  put_vec4(START, {5, 0, 0, 1});
  put_vec4(OFFSET, {0, 0, 0, 0});
  put_vec4(FACE, {9, 9, 9, 9});
  EXPECT_EQ(guest::hit_volume_segment_test(ctx, START, OFFSET, PLANES, FACE, T, 0.0f), 0u);
  EXPECT_EQ(get_vec4(FACE), (Vec4{9, 9, 9, 9}));
}

TEST_F(HitVolumes, NearestVolumeWinsInWorldSpace) {
  put_box_volume(0, -0.5f, 0.5f);
  put_box_volume(1, -0.5f, 0.5f);
  put_box_volume(2, -0.5f, 0.5f);
  put_matrix(0, IDENTITY);
  put_matrix(1, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-2, 0, 0, 1}}});  // box at x = 2
  put_matrix(2, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, -5, 0, 1}}});  // out of the way
  put_vec4(START, {5, 0, 0, 1});
  put_vec4(OFFSET, {-10, 0, 0, 0});
  put_f32(RADIUS, 0.0f);
  put_f32(T, 1.0f);
  // Volume 1 is entered at (5 - 2.5) / 10 = 0.25, ahead of volume 0 at 0.45, so index order does
  // not decide.
  EXPECT_EQ(call<s32>(SEGMENT_HIT, OBJ, START, OFFSET, FACE, T, RADIUS), 1);
  EXPECT_EQ(get_f32(T), 2.5f / 10.0f);
  EXPECT_EQ(get_vec4(FACE), (Vec4{1, 0, 0, 0}));

  // a best parameter already below every hit: -1, nothing written
  put_f32(T, 0.1f);
  put_vec4(FACE, {9, 9, 9, 9});
  EXPECT_EQ(call<s32>(SEGMENT_HIT, OBJ, START, OFFSET, FACE, T, RADIUS), -1);
  EXPECT_EQ(get_f32(T), 0.1f);
  EXPECT_EQ(get_vec4(FACE), (Vec4{9, 9, 9, 9}));

  // the radius is read for the test: 1.0 widens both boxes
  put_f32(RADIUS, 1.0f);
  // Seeded again because the 0.1 left above would reject the new hit at (5 - 3.5) / 10 = 0.15.
  put_f32(T, 1.0f);
  EXPECT_EQ(call<s32>(SEGMENT_HIT, OBJ, START, OFFSET, FACE, T, RADIUS), 1);
  EXPECT_EQ(get_f32(T), 1.5f / 10.0f);
}

TEST_F(HitVolumes, EqualParametersKeepTheLowerIndex) {
  put_box_volume(0, -0.5f, 0.5f);
  put_box_volume(1, -0.5f, 0.5f);
  // With volume 0 out of the way, the expected index 1 shows that a later volume must be strictly
  // nearer to replace the best.
  put_matrix(0, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, -5, 0, 1}}});  // missed
  put_matrix(1, IDENTITY);
  put_matrix(2, IDENTITY);
  put_box_volume(2, -0.5f, 0.5f);
  put_vec4(START, {5, 0, 0, 1});
  put_vec4(OFFSET, {-10, 0, 0, 0});
  put_f32(RADIUS, 0.0f);
  put_f32(T, 1.0f);
  EXPECT_EQ(call<s32>(SEGMENT_HIT, OBJ, START, OFFSET, FACE, T, RADIUS), 1);
  EXPECT_EQ(get_f32(T), 0.45f);
}

TEST_F(HitVolumes, TheFaceStaysInTheVolumesFrame) {
  put_box_volume(0, -0.5f, 0.5f);
  // rows: world (x, y, z) goes to (-y, x, z) in the bone's frame
  put_matrix(0, {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  put_vec4(START, {0, 5, 0, 1});
  put_vec4(OFFSET, {0, -10, 0, 0});
  put_f32(RADIUS, 0.0f);
  put_f32(T, 1.0f);
  EXPECT_EQ(call<s32>(SEGMENT_HIT, OBJ, START, OFFSET, FACE, T, RADIUS), 0);
  EXPECT_EQ(get_f32(T), 0.45f);
  // In the bone's frame the segment runs from x = -5 towards +x and enters the -x face; turned
  // back to world space this would be (0, 1, 0).
  EXPECT_EQ(get_vec4(FACE), (Vec4{-1, 0, 0, 0}));
}

TEST_F(HitVolumes, NoVolumesGiveMinusOneAndTouchNothing) {
  put_vec4(START, {5, 0, 0, 1});
  put_vec4(OFFSET, {-10, 0, 0, 0});
  put_vec4(FACE, {9, 9, 9, 9});
  put_f32(T, 1.0f);
  // The result for nothing hit has to differ from 0, which is a valid volume index.
  EXPECT_EQ(call<s32>(SEGMENT_HIT, OBJ, START, OFFSET, FACE, T, RADIUS), -1);
  EXPECT_EQ(get_f32(T), 1.0f);
  EXPECT_EQ(get_vec4(FACE), (Vec4{9, 9, 9, 9}));
}

}  // namespace bone_hit_volumes_test
}  // namespace model_extras_test
