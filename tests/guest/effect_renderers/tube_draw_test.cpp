// The tube renderer's draw: what reaches the VIF1 ring for VU1 program 47 (constants, camera,
// lights and strand batches), the batching of strands and the per-segment rotation.
#include <cfloat>
#include <cmath>

#include "guest/render_lists/render_lists.h"
#include "tests/guest/effect_renderers/effect_fixture.h"

namespace effect_test {
namespace tube_draw_test {

// Plants texture images and strands in guest memory, queues them with TUBE_SUBMIT, runs the draw
// and checks the DMA tags it appended to the VIF1 ring. draw() notes the ring position before the
// call, so its result holds the tags of that one draw; with_unpack and batches then pick tags by
// their VIF codes. A set must exist before it is submitted, and submission must come before the
// draw. The looped tests start each case with TUBE_INIT and end it with TUBE_RESET, so neither
// strands nor queue entries carry over.
constexpr u32 IMAGE = 0x5b9000, SURFACE = 0x5b9100;

class TubeDraw : public EffectTest {
 protected:
  // strands_of builds its strands with texture slot 1, so that slot needs an image: an empty slot
  // sends no batch.
  void SetUp() override {
    EffectTest::SetUp();
    render_core_test::plant_surface(SURFACE, {64, 64, 0, 1, 0, -1, 0, 0x300000});
    put_u32(IMAGE + 20, SURFACE);
    call<void>(0x26c8d0, 1u, IMAGE);
  }
  u32 mscal(u32 entry) { return guest::vu1prog_mscal(ctx, guest::TUBE_PROGRAM, entry); }
  std::vector<Tag> draw(u32 pass = 1) {
    put_u32(guest::DTYPE_PASS, pass);
    const u32 pos = ring_pos();
    call<void>(TUBE_DRAW);
    return tags_since(pos);
  }
  // The unpack code carries its qword count in bits 16 to 23, so a full match on vif1 also fixes
  // the size: 0x6c08c000 finds an unpack of 8 qwords.
  static std::vector<Tag> with_unpack(const std::vector<Tag>& tags, u32 vif1) {
    std::vector<Tag> out;
    for (const Tag& t : tags)
      if (t.id() == 1 && t.vif1 == vif1) out.push_back(t);
    return out;
  }
  // The mask leaves out the count bits, since batches differ in length. The entry 25 call beside
  // the code tells a batch from other unpacks, and the test for empty data must come before
  // data[0] is read.
  std::vector<Tag> batches(const std::vector<Tag>& tags) {
    std::vector<Tag> out;
    for (const Tag& t : tags)
      if (t.id() == 1 && !t.data.empty() && (t.data[0][3] & 0xff00ffff) == 0x6c00c000 &&
          t.data[0][2] == mscal(25))
        out.push_back(t);
    return out;
  }
  // One owner (key 4) whose strands have the given node counts, listed in that order.
  void strands_of(const std::vector<u32>& counts, const std::vector<Vec4>& points = line(52)) {
    const u32 o = owner(0, 4, points);
    // New strands go to the head of the set's list, so adding from last to first makes the draw
    // meet them in the order of counts. An empty counts vector adds nothing.
    for (size_t i = counts.size(); i-- > 0;) add(def(u32(i), 1, 0.5f, 2.0f, ids(counts[i])), o);
  }
  static Vec4 vec(const Qword& q) {
    return {f32_from_bits(q[0]), f32_from_bits(q[1]), f32_from_bits(q[2]), f32_from_bits(q[3])};
  }
};

TEST_F(TubeDraw, RunsInPassOneOrWhenForced) {
  strands_of({2});
  call<void>(TUBE_SUBMIT, 4, CAMERA, 0, 0u);
  EXPECT_TRUE(draw(0).empty());
  put_u8(guest::TUBE_FORCE, 1);
  const auto tags = draw(0);
  EXPECT_EQ(batches(tags).size(), 1u);

  // no camera queued: the constants and the render state only
  call<void>(TUBE_RESET);
  // TUBE_RESET has also cleared the force byte, so this draw depends on pass 1.
  const auto bare = draw(1);
  const auto constants = with_unpack(bare, 0x6c1ac000);
  ASSERT_EQ(constants.size(), 1u);
  EXPECT_EQ(constants[0].vif0, mscal(0));
  // The count in 0x6c1ac000 is 0x1a, 26 qwords; the 27th is the closing qword, which lies at the
  // end of the constant block itself.
  ASSERT_EQ(constants[0].data.size(), 27u);
  for (u32 i = 0; i < 27; ++i) EXPECT_EQ(constants[0].data[i], get_qword(guest::TUBE_CONSTANTS + 16 * i));
  EXPECT_TRUE(with_unpack(bare, 0x6c08c000).empty());
  EXPECT_TRUE(batches(bare).empty());
  EXPECT_EQ(get_u32(guest::RSTATE_DEPTH), 0u);  // pushed and popped
}

TEST_F(TubeDraw, CameraLightsAndOneStrand) {
  // The two points differ by (0.6, 0.8, 0), a segment of length 1, so its direction can be
  // compared below without normalising.
  strands_of({2}, {{1, 2, 3, 0}, {1.6f, 2.8f, 3, 0}});
  for (u32 r = 0; r < 4; ++r) {
    put_vec4(CAMERA + 1376 + 16 * r, {f32(r), 1, 2, 3});
    put_vec4(CAMERA + 1824 + 16 * r, {5, f32(r), 6, 7});
  }
  put_light(1, {10, 11, 12, 1}, {0.1f, 0.2f, 0.3f, 4.0f});
  put_light(2, {20, 21, 22, 1}, {0.4f, 0.5f, 0.6f, 0.0f});
  put_light(4, {30, 31, 32, 1}, {0.7f, 0.8f, 0.9f, 5.0f});
  call<void>(TUBE_SUBMIT, 4, CAMERA, 0, 0x16u);  // lights 1, 2 and 4: the two lowest are used
  const auto tags = draw();

  const auto cam = with_unpack(tags, 0x6c08c000);
  ASSERT_EQ(cam.size(), 1u);
  ASSERT_EQ(cam[0].data.size(), 9u);
  for (u32 r = 0; r < 4; ++r) {
    EXPECT_EQ(cam[0].data[r], get_qword(CAMERA + 1376 + 16 * r));
    EXPECT_EQ(cam[0].data[4 + r], get_qword(CAMERA + 1824 + 16 * r));
  }
  EXPECT_EQ(cam[0].data[8], (Qword{0, 0, 0, mscal(10)}));

  const auto lights = with_unpack(tags, 0x6c06c000);
  ASSERT_EQ(lights.size(), 1u);
  const auto& l = lights[0].data;
  ASSERT_EQ(l.size(), 7u);
  EXPECT_EQ(vec(l[0]), (Vec4{10, 11, 12, 1}));
  EXPECT_EQ(vec(l[1]), (Vec4{20, 21, 22, 1}));
  // The range is sent as its square and the inverse of that: light 1 has range 4, which gives 16
  // and 1/16.
  EXPECT_EQ(vec(l[2]), (Vec4{16.0f, 1.0f / 16.0f, 0, 0}));
  EXPECT_EQ(vec(l[3]), (Vec4{0.0f, FLT_MAX, 0, 0}));  // range 0: the console's division
  EXPECT_EQ(vec(l[4]), (Vec4{0.1f, 0.2f, 0.3f, 0}));
  EXPECT_EQ(vec(l[5]), (Vec4{0.4f, 0.5f, 0.6f, 0}));
  EXPECT_EQ(l[6], (Qword{0, 0, 0, mscal(15)}));

  const auto b = batches(tags);
  ASSERT_EQ(b.size(), 1u);
  const auto& d = b[0].data;
  // N counts the qwords after the unpack code: one for the batch, one for the strand, five for the
  // first node (d[3] to d[7], with three rotation rows) and two for the last node, which starts no
  // segment.
  ASSERT_EQ(d.size(), 11u);  // N = 9, reserved N + 2
  EXPECT_EQ(d[0][3], 0x6c09c000u);
  EXPECT_EQ(d[1][0], 1u);
  EXPECT_EQ(vec(d[2]), (Vec4{2.0f, 2.0f, 0.5f, 1.0f}));
  EXPECT_EQ(vec(d[3]), (Vec4{1, 2, 3, 1}));
  EXPECT_EQ(vec(d[4]), (Vec4{0, 0, 1, 0}));
  EXPECT_EQ(vec(d[8]), (Vec4{1.6f, 2.8f, 3, 1}));
  EXPECT_EQ(vec(d[9]), (Vec4{get_f32(nodes(strands(find_set(4))[0])[1] + 4), 0, 1, 0}));
  // The node's value at +4 is the distance along the strand times the scale 0.5, here 0.5 for a
  // length of 1.
  EXPECT_NEAR(vec(d[9])[0], 0.5f * std::hypot(0.6f, 0.8f), 1e-6);
  EXPECT_EQ(d[10], (Qword{0, 0, 0, 0x17000000}));
  // the rotation takes the template's y axis onto the segment (0.6, 0.8, 0)
  const Vec4 r0 = vec(d[5]), r1 = vec(d[6]), r2 = vec(d[7]);
  EXPECT_NEAR(r1[0], 0.6f, 2e-4);
  EXPECT_NEAR(r1[1], 0.8f, 2e-4);
  EXPECT_NEAR(r1[2], 0.0f, 2e-4);
  // The other two rows must complete a rotation: r0 has unit length and is at right angles to r1,
  // and z maps to itself because the segment lies in the xy plane.
  EXPECT_NEAR(r0[0] * r0[0] + r0[1] * r0[1] + r0[2] * r0[2], 1.0f, 1e-3);
  EXPECT_NEAR(r0[0] * r1[0] + r0[1] * r1[1] + r0[2] * r1[2], 0.0f, 1e-3);
  EXPECT_NEAR(r2[2], 1.0f, 1e-3);
}

TEST_F(TubeDraw, MaskZeroSendsZeroLightsAndEmptySlotsAreSkipped) {
  strands_of({2});
  add(def(9, 7, 1.0f, 1.0f, ids(2)), owner(1, 5, line(2)));  // slot 7 holds no image
  call<void>(TUBE_SUBMIT, 4, CAMERA, 0, 0u);
  call<void>(TUBE_SUBMIT, 5, CAMERA, 0, 1u);
  const auto tags = draw();
  const auto lights = with_unpack(tags, 0x6c06c000);
  // Key 5 was submitted with mask 1, yet a single light packet arrives, the zero one of key 4: an
  // empty slot drops its lights along with its strands.
  ASSERT_EQ(lights.size(), 1u);
  for (u32 i = 0; i < 6; ++i) EXPECT_EQ(lights[0].data[i], (Qword{0, 0, 0, 0}));
  EXPECT_EQ(batches(tags).size(), 1u);
  EXPECT_EQ(get_u16(guest::TEX_TRANSIENT_USES), 0);  // acquired and released in pairs
}

struct BatchCase {
  const char* name;
  std::vector<u32> counts;
  std::vector<u32> sizes;  // N of each batch sent
};

// A batch takes one qword plus 5n - 2 for each strand of n nodes. Two-node strands cost 8, so
// twelve give 1 + 96 = 97 and a thirteenth would give 105. The limit does not refuse a batch's
// first strand: 21 nodes make 104 and go out alone.
TEST_F(TubeDraw, StrandsAreBatchedBelow101Qwords) {
  const BatchCase cases[] = {
      {"twelve fit", std::vector<u32>(12, 2), {97}},
      {"thirteenth starts a batch", std::vector<u32>(13, 2), {97, 9}},
      {"long first strand alone", {21, 2, 2}, {104, 17}},
      {"short strands skipped", {1, 0, 2}, {9}},
      {"longest strand", {51}, {254}},
      {"too long refused", {52, 2}, {9}},
  };
  for (const BatchCase& k : cases) {
    SCOPED_TRACE(k.name);
    call<void>(TUBE_INIT);
    call<void>(0x26c8d0, 1u, IMAGE);
    strands_of(k.counts);
    call<void>(TUBE_SUBMIT, 4, CAMERA, 0, 0u);
    std::vector<u32> sizes;
    for (const Tag& t : batches(draw())) {
      // The count field has 8 bits. A strand of 51 nodes needs 254 and fits, while 52 nodes would
      // need 259, hence the refusal.
      const u32 n = t.data[0][3] >> 16 & 0xff;
      sizes.push_back(n);
      EXPECT_EQ(t.data.size(), n + 2);
      EXPECT_EQ(t.data.back(), (Qword{0, 0, 0, 0x17000000}));
    }
    EXPECT_EQ(sizes, k.sizes);
    call<void>(TUBE_RESET);
  }
}

struct SegmentCase {
  const char* name;
  // The segment starts at the origin, so this point is also its direction; each case but the first
  // two has unit length.
  Vec4 to;
  f32 w;
  Vec4 row1;  // where the template's y axis goes
};

TEST_F(TubeDraw, SegmentRotationAndFlip) {
  // Completes a unit vector with y = -0.95, about 0.312. That slope is flipped while y = -0.8 is
  // not, which brackets the threshold between them.
  const f32 s = std::sqrt(1.0f - 0.95f * 0.95f);
  const SegmentCase cases[] = {
      {"straight up", {0, 3, 0, 0}, 1.0f, {0, 1, 0, 0}},
      {"straight down, flipped", {0, -3, 0, 0}, -1.0f, {0, 1, 0, 0}},
      {"steep down, flipped", {s, -0.95f, 0, 0}, -1.0f, {-s, 0.95f, 0, 0}},
      {"down but not steep", {0, -0.8f, 0.6f, 0}, 1.0f, {0, -0.8f, 0.6f, 0}},
  };
  for (const SegmentCase& k : cases) {
    SCOPED_TRACE(k.name);
    call<void>(TUBE_INIT);
    call<void>(0x26c8d0, 1u, IMAGE);
    strands_of({2}, {{0, 0, 0, 0}, k.to});
    call<void>(TUBE_SUBMIT, 4, CAMERA, 0, 0u);
    const auto b = batches(draw());
    ASSERT_EQ(b.size(), 1u);
    // A flipped segment has w = -1 and its y row negated, so the row points up again: (0, -3, 0)
    // gives (0, 1, 0).
    EXPECT_EQ(vec(b[0].data[3])[3], k.w);
    EXPECT_EQ(vec(b[0].data[8])[3], 1.0f);  // the last node is never flipped
    const Vec4 r1 = vec(b[0].data[6]);
    EXPECT_NEAR(r1[0], k.row1[0], 2e-4);
    EXPECT_NEAR(r1[1], k.row1[1], 2e-4);
    EXPECT_NEAR(r1[2], k.row1[2], 2e-4);
    call<void>(TUBE_RESET);
  }
}

// A segment of length 0 has no direction to normalise; its three rows must still hold no infinity
// or NaN, and it counts as not flipped.
TEST_F(TubeDraw, CoincidentNodesGiveFiniteRows) {
  strands_of({2}, {{1, 1, 1, 0}, {1, 1, 1, 0}});
  call<void>(TUBE_SUBMIT, 4, CAMERA, 0, 0u);
  const auto b = batches(draw());
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(vec(b[0].data[3])[3], 1.0f);
  for (u32 r = 5; r < 8; ++r)
    for (u32 i = 0; i < 4; ++i) EXPECT_TRUE(std::isfinite(f32_from_bits(b[0].data[r][i])));
}

}  // namespace tube_draw_test
}  // namespace effect_test
