// The silhouette quad draw: faces classified on VU0 (groups of four through the two pipelined
// entries, the rest one by one; a stand-in microprogram returns each plane's first word), the
// silhouette edges and their orientation, the chunks of 44 edges in the packet, the light point
// and constant block, the program starts, the half-size camera, and meshes the scratchpad
// cannot hold.
#include <cstdio>
#include <functional>
#include <string>

#include "guest/draw_methods/draw_vu1.h"
#include "tests/guest/draw_methods/draw_items_fixture.h"

namespace draw_methods_test {
namespace silhouette_quads_test {

constexpr u32 DRAW = 0x22f910, REC = 0x5c0000, BATCH = 0x5c0100, MESH = 0x5d0000;
constexpr u32 FACING = 0x70000000;
constexpr Qword HEAD_A = {0, 0, 0, 0}, HEAD_B = {0, 0, 0, 0x6c01c000};
constexpr Qword RESTART = {0x17000000, 0, 0x01000101, 0x6c01c000};
constexpr Qword TAIL = {0x17000000, 0x01000404, 0, 0};
Qword gif_tag(u32 k) { return {0x8000 | k, 0x50000000, 0x00044441, 0}; }
Qword data_header(u32 k) { return {0, 0, 0x01000101, 0x6c00c001 | k << 17}; }

// MTIR vi(it), vf(fs).x
constexpr u32 mtir(u32 it, u32 fs) { return 0x80000000u | it << 16 | fs << 11 | 0x3fc; }

class Silhouette : public DrawMethodsTest {
 protected:
  void SetUp() override {
    DrawMethodsTest::SetUp();
    // VU0 stand-in for the face classification: vi = the plane's first word.
    auto pairs = [](u32 at, std::vector<u32> lowers) {
      for (u32 i = 0; i <= lowers.size(); ++i) {
        const u32 lower = i < lowers.size() ? lowers[i] : 0x8000033c;
        const u32 upper = i + 1 == lowers.size() ? 0x400002ffu : 0x000002ffu;
        std::memcpy(g_vu_code[0] + 8 * (at + i), &lower, 4);
        std::memcpy(g_vu_code[0] + 8 * (at + i) + 4, &upper, 4);
      }
    };
    pairs(0x2, {mtir(1, 1)});
    pairs(0xa, {mtir(1, 1), mtir(2, 2), mtir(3, 3), mtir(4, 4)});
    pairs(0x1b, {mtir(5, 5), mtir(6, 6), mtir(7, 7), mtir(8, 8)});
    vu_code_dirty[0] = true;
    put_u32(guest::VU0PROG_CURRENT, 6);
    put_u32(REC + 4, BATCH);
    put_u8(REC + 8, 0x25);
    put_u32(REC + 12, CAMERA);
    put_u32(REC + 16, ITEM);
    put_u32(CAMERA, 0xc0ffee);
    put_u8(ITEM + 125, 1);
    put_mat4(ITEM + 16, IDENTITY);
    put_vec4(ITEM + 128, {1, 2, 3, 1});
    put_u16(BATCH + 12, 7);
    put_u16(BATCH + 28, 12);
    put_u32(BATCH + 32, 0x5e0000);
    put_u32(BATCH + 36, MESH);
  }
  // A mesh: facing values (as each plane's first word), vertex count, edges {a, b, v0, v1}.
  void mesh(const std::vector<u32>& facing, u32 vertices,
            const std::vector<std::array<u16, 4>>& edges, u32 at = MESH) {
    const u32 n = u32(facing.size());
    put_words(at, {n, u32(edges.size()), vertices, 0});
    for (u32 i = 0; i < n; ++i) put_words(at + 16 + 16 * i, {facing[i], 0, 0, 0});
    const u32 verts = at + 16 + 16 * n;
    for (u32 i = 0; i < vertices; ++i) put_words(verts + 16 * i, {0xa000 + i, i, i, 1});
    const u32 e = verts + 16 * vertices;
    for (u32 i = 0; i < edges.size(); ++i)
      for (u32 k = 0; k < 4; ++k) put_u16(e + 8 * i + 2 * k, edges[i][k]);
  }
  // Runs the draw; the tags it appended.
  std::vector<Tag> draw() {
    const u32 from = ring_pos();
    EXPECT_EQ(call<u32>(DRAW, REC), 1u);
    return tags_since(from);
  }
  // The data of the edge block, the last block the draw wrote.
  std::vector<Qword> draw_packet() {
    const auto t = draw();
    if (t.empty()) {
      ADD_FAILURE() << "no blocks";
      return {};
    }
    return t.back().data;
  }
  // The four rows of the first 5-qword block among `tags` whose last qword is `codes`.
  static std::vector<Qword> rows_before(const std::vector<Tag>& tags, const Qword& codes) {
    for (const Tag& t : tags)
      if (t.id() == 1 && t.qwc() == 5 && t.data[4] == codes)
        return std::vector<Qword>(t.data.begin(), t.data.begin() + 4);
    return {};
  }
  static Qword vertex(u32 i) { return {0xa000 + i, i, i, 1}; }
  // The "[draw]" lines `fn` writes to standard error.
  static std::string draw_lines_of(const std::function<void()>& fn) {
    testing::internal::CaptureStderr();
    fn();
    const std::string err = testing::internal::GetCapturedStderr();
    std::string lines;
    for (size_t at = err.find("[draw]"); at != std::string::npos; at = err.find("[draw]", at + 1))
      lines += err.substr(at, err.find('\n', at) + 1 - at);
    return lines;
  }
  static constexpr Qword CONSTS_CODES = {0x14000032, 0, 0, 0};
};

TEST_F(Silhouette, NothingForAnItemSwitchedOffOrAMeshTooLarge) {
  mesh({0, 1}, 2, {{0, 1, 0, 16}});
  put_u8(ITEM + 125, 0);
  const u32 from = ring_pos();
  EXPECT_EQ(call<u32>(DRAW, REC), 1u);
  EXPECT_TRUE(tags_since(from).empty());
  put_u8(ITEM + 125, 1);
  put_u32(MESH, 8190);  // more faces than the facing area holds
  EXPECT_EQ(call<u32>(DRAW, REC), 1u);
  put_words(MESH, {2, 1, 0x10000000, 0});  // arrays past guest memory
  EXPECT_EQ(call<u32>(DRAW, REC), 1u);
  EXPECT_TRUE(tags_since(from).empty());
}

// What the draw reads of the records its node and batch name stays inside them: a node of no
// draw item (a world batch's, whose owner is none) draws nothing, with one line, rather than
// reading an item at address 0 (planted with what such a read would take: a set flag byte); a
// mesh whose arrays pass the bytes its batch came with (the world's block that holds the batch)
// draws nothing, with one line; an edge naming a face past the classified ones or a vertex past
// the mesh's is passed over, with one line, the others drawn.
TEST_F(Silhouette, ItReadsItsItemAndMeshOnlyInsideTheirRecords) {
  mesh({0, 1}, 2, {{0, 1, 0, 16}});
  put_u8(0 + 125, 1);
  put_u32(REC + 16, 0);
  u32 from = ring_pos();
  std::string err = draw_lines_of([&] { EXPECT_EQ(call<u32>(DRAW, REC), 1u); });
  EXPECT_TRUE(tags_since(from).empty());
  EXPECT_EQ(err, "[draw] silhouette of no draw item (owner 00000000) not drawn\n");
  put_u32(REC + 16, ITEM);

  // The batch in a world's resident image of 32 KiB, its mesh (two faces, two edges) at the
  // image's end: with two vertices it ends there, with three it passes it.
  constexpr u32 RESIDENT = 0x8000, MESH_BYTES = 16 + 2 * 16 + 2 * 16 + 2 * 8;
  const u32 image = plant_world(0x800000, RESIDENT, 0x4000, 0x10000);
  const u32 batch = image + 0x100, at_end = image + RESIDENT - MESH_BYTES;
  put_u32(REC + 4, batch);
  put_u16(batch + 12, 7);
  put_u16(batch + 28, 12);
  put_u32(batch + 32, image + 0x800);
  put_u32(batch + 36, at_end);
  for (u32 vertices : {2u, 3u}) {
    SCOPED_TRACE(vertices);
    mesh({0, 1}, 2, {{0, 1, 0, 16}, {1, 0, 0, 16}}, at_end);
    put_u32(at_end + guest::SMESH_VERTICES, vertices);
    from = ring_pos();
    err = draw_lines_of([&] { EXPECT_EQ(call<u32>(DRAW, REC), 1u); });
    EXPECT_EQ(tags_since(from).empty(), vertices == 3);
    char line[96];
    std::snprintf(line, sizeof line,
                  "[draw] silhouette mesh %08x (2 faces, 2 edges, 3 vertices) not drawn\n", at_end);
    EXPECT_EQ(err, vertices == 3 ? line : "");
  }
  put_u32(WORLD_LOADED, 0);

  // Faces 0 and 1 face apart; edges to face 2 (there are two) or to vertex +32 (of two) are
  // passed over.
  put_u32(REC + 4, BATCH);
  mesh({0, 1}, 2, {{0, 2, 0, 16}, {2, 1, 0, 16}, {0, 1, 0, 32}, {0, 1, 16, 0}});
  err = draw_lines_of([&] {
    EXPECT_EQ(draw_packet(), (std::vector<Qword>{HEAD_A, HEAD_B, gif_tag(1), data_header(1),
                                                 vertex(0), vertex(1), TAIL}));
  });
  EXPECT_EQ(err,
            "[draw] silhouette edge 0 (faces 0, 2, vertices +0, +16) outside its mesh passed over\n"
            "[draw] silhouette edge 1 (faces 2, 1, vertices +0, +16) outside its mesh passed over\n"
            "[draw] silhouette edge 2 (faces 0, 1, vertices +0, +32) outside its mesh passed "
            "over\n");
}

TEST_F(Silhouette, FacesAreClassifiedInGroupsAndOneByOne) {
  for (u32 n : {2u, 4u, 5u, 8u, 10u, 12u, 13u}) {
    std::vector<u32> facing;
    for (u32 i = 0; i < n; ++i) facing.push_back((i * 7 + 3) % 5);
    mesh(facing, 1, {});
    for (u32 i = 0; i < 32; ++i) put_u8(FACING + i, 0xee);
    call<u32>(DRAW, REC);
    for (u32 i = 0; i < n; ++i) EXPECT_EQ(get_u8(FACING + i), facing[i]) << n << " face " << i;
  }
}

TEST_F(Silhouette, EdgesBetweenDifferentFacingsAreStreamedInChunks) {
  // no silhouette: head A and the tail only
  mesh({1, 1}, 2, {{0, 1, 0, 16}});
  EXPECT_EQ(draw_packet(), (std::vector<Qword>{HEAD_A, TAIL}));
  // orientation: face A's facing 0 swaps the two vertices
  mesh({0, 2, 2}, 4, {{0, 1, 0, 16}, {1, 0, 32, 48}, {1, 2, 0, 48}});
  EXPECT_EQ(draw_packet(), (std::vector<Qword>{HEAD_A, HEAD_B, gif_tag(2), data_header(2),
                                               vertex(1), vertex(0), vertex(2), vertex(3), TAIL}));
  for (u32 k : {44u, 45u, 2100u}) {
    std::vector<std::array<u16, 4>> edges;
    for (u32 i = 0; i < k; ++i) edges.push_back({1, 0, u16(16 * (i % 8)), u16(16 * ((i + 1) % 8))});
    mesh({0, 3}, 8, edges);
    const auto p = draw_packet();
    const u32 kept = k < 2048 ? k : 2048, full = kept / 44, last = kept % 44;
    ASSERT_EQ(p.size(), 2 + 2 + 2 * kept + 3 * full - (last == 0 ? 3 : 0) + 1) << k;
    EXPECT_EQ(p[2], gif_tag(full > 0 ? 44 : last));
    u32 at = 0;
    for (u32 chunk = 0; chunk < full + (last != 0 ? 1 : 0); ++chunk) {
      const u32 n = chunk < full ? 44 : last;
      if (chunk == 0) {
        EXPECT_EQ(p[at], HEAD_A);
        EXPECT_EQ(p[at + 1], HEAD_B);
      } else {
        EXPECT_EQ(p[at + 1], RESTART) << k << " " << chunk;
      }
      EXPECT_EQ(p[at + 2], gif_tag(n)) << k << " " << chunk;
      EXPECT_EQ(p[at + 3], data_header(n)) << k << " " << chunk;
      const u32 e = 44 * chunk;
      EXPECT_EQ(p[at + 4], vertex(e % 8));
      EXPECT_EQ(p[at + 5], vertex((e + 1) % 8));
      at += 3 + 2 * n;
    }
    EXPECT_EQ(p.back(), TAIL);
  }
  // 45: the second chunk's header reads UNPACK 2 qwords
  EXPECT_EQ(data_header(1)[3], 0x6c02c001u);
}

TEST_F(Silhouette, LightPointConstantsAndProgramStarts) {
  mesh({0, 1}, 2, {{0, 1, 0, 16}});
  std::vector<Tag> t = draw();
  // no world: offset (50, 0, -50); direction -offset normalised; w of the first = z - 3.5
  std::vector<Qword> consts = rows_before(t, CONSTS_CODES);
  ASSERT_EQ(consts.size(), 4u);
  EXPECT_EQ(consts[0], (Qword{f32_bits(51), f32_bits(2), f32_bits(-47), f32_bits(-0.5f)}));
  EXPECT_NEAR(f32_from_bits(consts[1][0]), -0.70710677f, 1e-6f);
  EXPECT_EQ(consts[1][1], 0u);
  EXPECT_NEAR(f32_from_bits(consts[1][2]), 0.70710677f, 1e-6f);
  EXPECT_EQ(consts[1][3], 0u);
  EXPECT_EQ(consts[2], (Qword{0, 0, f32_bits(16777215.0f), 0}));
  EXPECT_EQ(consts[3], (Qword{0, 0, 0, 0xc0ffee}));
  // The object matrix with its prepared codes, then the batch's data started by its key (7)
  // at the entry of its odd option (10), then the edge program (key 26) started inline.
  const Qword prepared = {get_u32(guest::DRAW_VU1_CODES_41), get_u32(guest::DRAW_VU1_CODES_41 + 4),
                          get_u32(guest::DRAW_VU1_CODES_41 + 8), get_u32(guest::DRAW_VU1_CODES_41 + 12)};
  const u32 one = f32_bits(1.0f);
  EXPECT_EQ(rows_before(t, prepared), (std::vector<Qword>{{one, 0, 0, 0}, {0, one, 0, 0},
                                                          {0, 0, one, 0}, {0, 0, 0, one}}));
  u32 refs = 0;
  for (const Tag& k : t)
    if (k.id() == 3 && k.addr == 0x5e0000) {
      ++refs;
      EXPECT_EQ(k.qwc(), 12u);
      EXPECT_EQ(k.vif0, render_test::vif_mscal(800 + 10));
      EXPECT_EQ(k.vif1, 0x1400003cu);
    }
  EXPECT_EQ(refs, 1u);
  ASSERT_GE(t.size(), 2u);
  EXPECT_EQ(t[t.size() - 2].data.back(), (Qword{0, 0, render_test::vif_mscal(800 + 10), 0x1400003c}));
  EXPECT_EQ(get_u32(guest::DRAW_VU1_CACHED_KEY), 26u);
  for (const Tag& k : t) EXPECT_NE(k.qwc(), 14u);  // no camera matrices
  // a world's light vector, and a rigid object matrix: the light point stays in world space
  put_u32(WORLD_LOADED, 1);
  put_vec4(WORLD_LIGHT, {0, 10, 0, 0});
  put_mat4(ITEM + 16, {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}}});
  consts = rows_before(draw(), CONSTS_CODES);
  ASSERT_EQ(consts.size(), 4u);
  EXPECT_EQ(consts[0], (Qword{f32_bits(1), f32_bits(12), f32_bits(3), f32_bits(-0.5f)}));
  // d = -(0, 10, 0) through the transposed rotation: (-1, 0, 0)
  EXPECT_EQ(consts[1], (Qword{f32_bits(-1), 0, 0, 0}));
}

TEST_F(Silhouette, HalfSizeFlagDrawsThroughAHalfSizeCamera) {
  mesh({0, 1}, 2, {{0, 1, 0, 16}});
  put_u16(0x3ce288, 640);
  put_u16(0x3ce28a, 448);
  put_u8(guest::DTYPE_OFFSCREEN_MODE, 1);
  const std::vector<Tag> t = draw();
  // A copy of the item's camera with a half-size viewport: its scissor, then its matrices.
  ASSERT_GE(t.size(), 2u);
  EXPECT_EQ(t[0].vif1, render_test::vif_direct(3));
  EXPECT_EQ(t[0].data[1][0], 319u << 16);      // x 0 .. 319
  EXPECT_EQ(t[0].data[1][1], 223u << 16);      // y 0 .. 223
  EXPECT_EQ(t[1].qwc(), 14u);
  const std::vector<Qword> consts = rows_before(t, CONSTS_CODES);
  ASSERT_EQ(consts.size(), 4u);
  EXPECT_EQ(consts[3][3], 0xc0ffeeu);  // the constants still name the item's camera
}

}  // namespace silhouette_quads_test
}  // namespace draw_methods_test
