// The tube module's storage (pools, texture slots, constant block), its sets and strands (built,
// cut, removed, faded) and the per-frame queue.
#include <cmath>

#include "tests/guest/effect_renderers/effect_fixture.h"

namespace effect_test {
namespace tube_sets_test {

using Tubes = EffectTest;

// 0x26d830 takes a node and 0x26d860 gives one back. Nodes are 16 bytes apart and the one freed
// last is handed out next, so a stale pointer soon refers to a node in use again.
TEST_F(Tubes, PoolsAreLifoAndRefuseWhenEmpty) {
  EXPECT_EQ(call<u32>(0x26d830), 0x5c41e0u);
  const u32 second = call<u32>(0x26d830);
  EXPECT_EQ(second, 0x5c41f0u);
  put_u32(second, 0xabc);
  put_f32(second + 4, 2.0f);
  call<void>(0x26d860, second);
  call<void>(0x26d860, 0u);  // nothing
  EXPECT_EQ(in_use(guest::TUBE_NODES_IN_USE), 1u);
  EXPECT_EQ(call<u32>(0x26d830), second);
  EXPECT_EQ(get_u32(second), 0xabcu);  // +0 as left, +4 and +8 cleared
  EXPECT_EQ(get_f32(second + 4), 0.0f);
  // Two nodes are held at this point, so the loop takes the remaining 254 of the pool's 256 and
  // the next request returns 0.
  for (u32 i = 2; i < 256; ++i) ASSERT_NE(call<u32>(0x26d830), 0u);
  EXPECT_EQ(call<u32>(0x26d830), 0u);
  EXPECT_EQ(in_use(guest::TUBE_NODES_IN_USE), 256u);

  // 32 owners each take a set; the 33rd gets none
  const u32 d = def(0, 1, 1.0f, 1.0f, {});
  // The definition has no ids because the node pool is already empty. Keys run from 100 to 132, so
  // key 132 is the one refused, and the strand count of 32 shows that no strand was kept for it.
  for (u32 o = 0; o < 33; ++o) {
    owner(o, s32(100 + o), {});
    add(d, OWNERS + 0x100 * o);
  }
  EXPECT_EQ(in_use(guest::TUBE_SETS_IN_USE), 32u);
  EXPECT_EQ(find_set(132), 0u);
  EXPECT_EQ(in_use(guest::TUBE_STRANDS_IN_USE), 32u);
}

TEST_F(Tubes, TextureSlotsAndImageHelpers) {
  for (u32 s = 0; s < 16; ++s) EXPECT_EQ(get_u32(0x5c51e0 + 4 * s), 0u);
  call<void>(0x26c8d0, 3u, 0x5b9000u);
  // The table has 16 words, so slot 16 would land at 0x5c51e0 + 64 = 0x5c5220, the word checked
  // below.
  call<void>(0x26c8d0, 16u, 0x5b9100u);  // outside the table: refused
  EXPECT_EQ(get_u32(0x5c51e0 + 12), 0x5b9000u);
  EXPECT_EQ(get_u32(0x5c5220), 0u);
}

TEST_F(Tubes, ConstantBlock) {
  const u32 k = guest::TUBE_CONSTANTS;
  put_vec4(LIGHTSET_A + 16, {0.6f, 0.0f, -0.8f, 0.0f});
  put_vec4(LIGHTSET_A + 80, {0.1f, 0.2f, 0.3f, 9.0f});
  put_vec4(LIGHTSET_B + 80, {0.4f, 0.5f, 0.6f, 9.0f});
  // The light sets must be filled before this call, since it copies their colours with w set to 1
  // and stores the direction of set A negated.
  call<void>(TUBE_INIT);
  EXPECT_EQ(get_vec4(k), (Vec4{-1, 0, 0, 1}));
  EXPECT_EQ(get_vec4(k + 16 * 5), (Vec4{0, 0, 1, 1}));
  EXPECT_EQ(get_vec4(k + 16 * 6), (Vec4{0.4f, 0.5f, 0.6f, 1.0f}));
  EXPECT_EQ(get_vec4(k + 16 * 7), (Vec4{0.1f, 0.2f, 0.3f, 1.0f}));
  EXPECT_EQ(get_vec4(k + 16 * 8), (Vec4{-0.6f, -0.0f, 0.8f, -0.0f}));
  // The number of sides, 6, and the bits of the float 1/6.
  EXPECT_EQ(get_qword(k + 16 * 9), (Qword{6, 0, 0, 0x3e2aaaab}));
  EXPECT_EQ(get_qword(k + 16 * 10), (Qword{0x8000, 0x300e4000, 0x421, 0}));
  EXPECT_EQ(get_qword(k + 16 * 11), (Qword{0x8008, 0x300ec000, 0x421, 0}));
  EXPECT_EQ(get_qword(k + 16 * 26), (Qword{0, 0, 0, 0x17000000}));
  // the rings: a regular hexagon of radius 1 in xz, closed, and 1 unit up
  // mat4_rotate_y takes its sine and cosine from polynomials: the points drift slightly
  EXPECT_EQ(get_vec4(k + 16 * 12), (Vec4{1, 0, 0, 1}));
  // Bits are compared here, not values within a tolerance: the seventh point must equal the first
  // exactly, or the drift of the rotation would leave a gap in the ring.
  EXPECT_EQ(get_qword(k + 16 * 18), get_qword(k + 16 * 12));
  EXPECT_EQ(get_vec4(k + 16 * 25), (Vec4{1, 1, 0, 1}));
  for (u32 i = 0; i < 6; ++i) {
    const Vec4 p = get_vec4(k + 16 * (12 + i)), up = get_vec4(k + 16 * (19 + i));
    EXPECT_NEAR(std::fabs(p[0]), std::fabs(std::cos(1.0471976f * f32(i))), 1e-3) << i;
    EXPECT_NEAR(std::hypot(p[0], p[2]), 1.0f, 1e-3) << i;
    EXPECT_EQ(p[1], 0.0f);
    // The upper ring, seven qwords further on, takes x, z and w from the lower one and differs in
    // y alone.
    EXPECT_EQ((Vec4{up[0], up[1], up[2], up[3]}), (Vec4{p[0], 1.0f, p[2], p[3]}));
  }
  EXPECT_NEAR(get_vec4(k + 16 * 15)[0], -1.0f, 1e-3);  // half way round
}

// The first definition creates the set and fixes its texture, scale and width; later ones for the
// same key add strands that carry their own width, as the 7.0 below shows. A definition without
// ids still takes a strand, with no nodes.
TEST_F(Tubes, StrandsFollowTheOwnersRecords) {
  const u32 o = owner(0, 9, line(4));
  add(def(0, 2, 0.5f, 3.0f, ids(4)), o);
  add(def(1, 5, 0.25f, 7.0f, ids(1)), o);
  add(def(2, 6, 0.25f, 7.0f, {}), o);
  const u32 set = find_set(9);
  ASSERT_NE(set, 0u);
  EXPECT_EQ(get_u32(set + guest::TSET_TEXTURE), 2u);  // the first definition's values
  EXPECT_EQ(get_f32(set + guest::TSET_U_SCALE), 0.5f);
  EXPECT_EQ(get_f32(set + guest::TSET_WIDTH), 3.0f);
  const auto s = strands(set);
  ASSERT_EQ(s.size(), 3u);  // newest first
  EXPECT_EQ(get_u32(s[0] + guest::TSTR_NODES), 0u);
  EXPECT_EQ(nodes(s[0]).size(), 0u);
  EXPECT_EQ(get_u32(s[1] + guest::TSTR_NODES), 1u);
  EXPECT_EQ(get_f32(s[1] + guest::TSTR_WIDTH), 7.0f);
  EXPECT_EQ(get_f32(s[2] + guest::TSTR_FADE), 1.0f);
  const auto n = nodes(s[2]);
  ASSERT_EQ(n.size(), 4u);
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_EQ(get_u32(n[i]), linked(0, i));
    // The value at +4 is the distance from the strand's start times the scale: at 0.5 the four
    // nodes hold 0, 0.5, 1 and 1.5.
    EXPECT_EQ(get_f32(n[i] + 4), 0.5f * f32(i));
  }
  EXPECT_EQ(in_use(guest::TUBE_NODES_IN_USE), 5u);

  // an id the owner does not hold ends the strand before it
  add(def(3, 2, 1.0f, 1.0f, {1, 2, 99, 3}), o);
  // Building stops at id 99, so id 3 is left out although the owner holds it.
  EXPECT_EQ(get_u32(strands(set)[0] + guest::TSTR_NODES), 2u);
  EXPECT_EQ(nodes(strands(set)[0]).size(), 2u);
}

struct CutCase {
  const char* name;
  // The first flag drops the node before the cut, the second everything after it. Cutting after
  // node 2 of records 0 to 4 with drop_node set leaves 0 and 2, 3, 4.
  s32 drop_node, drop_rest;
  bool end_rec, start_rec;
  u32 at;  // 1-based node the cut follows
  std::vector<u32> first;   // record indices of the first part (20 = end record), empty = gone
  std::vector<u32> second;  // of the new strand (21 = start record), empty = none
};

// Each case cuts a five-node strand between records at - 1 and at. The old strand keeps the front
// part and a new one takes the back. A part left without nodes gives its strand back, and dropping
// the rest also suppresses the start record.
TEST_F(Tubes, CutSplitsTheFirstMatchingSegment) {
  const CutCase cases[] = {
      {"both ends", 0, 0, true, true, 2, {0, 1, 20}, {21, 2, 3, 4}},
      {"no new records", 0, 0, false, false, 2, {0, 1}, {2, 3, 4}},
      {"node dropped", 1, 0, true, false, 2, {0}, {2, 3, 4}},
      {"first node dropped", 1, 0, false, false, 1, {}, {1, 2, 3, 4}},
      {"rest dropped", 0, 1, true, true, 2, {0, 1, 20}, {}},
  };
  for (const CutCase& k : cases) {
    SCOPED_TRACE(k.name);
    call<void>(TUBE_INIT);
    const u32 o = owner(0, 4, line(5));
    add(def(0, 1, 1.0f, 2.0f, ids(5)), o);
    const u32 set = find_set(4);
    const u32 end = 0x5bf000, start = 0x5bf100;
    // The cut's float argument travels in f12, so it has to be set before the call. It is added to
    // the value of the node before the cut: after node 2 both new nodes hold 1 + 0.25.
    ctx.fpr[12].f = 0.25f;
    EXPECT_EQ(call<s32>(TUBE_CUT, 4, 0, linked(0, k.at - 1), k.drop_node, linked(0, k.at),
                        k.drop_rest, k.end_rec ? end : 0u, k.start_rec ? start : 0u),
              0);
    // Turns a strand's record addresses into indices (records lie 0x100 apart) and checks the
    // stored node count against the nodes actually linked.
    auto records = [&](u32 s) {
      std::vector<u32> r;
      for (u32 n : nodes(s)) {
        const u32 a = get_u32(n);
        r.push_back(a == end ? 20 : a == start ? 21 : (a - RECORDS) / 0x100);
        if (a == end || a == start) {
          EXPECT_EQ(get_f32(n + 4), f32(k.at - 1) + 0.25f);
        }
      }
      EXPECT_EQ(get_u32(s + guest::TSTR_NODES), r.size());
      return r;
    };
    const auto s = strands(set);
    std::vector<std::vector<u32>> got;
    for (u32 x : s) got.push_back(records(x));
    // The back part is the newer strand and so heads the list, before the front part.
    std::vector<std::vector<u32>> want;
    if (!k.second.empty()) want.push_back(k.second);
    if (!k.first.empty()) want.push_back(k.first);
    EXPECT_EQ(got, want);
    if (!k.second.empty()) {
      EXPECT_EQ(get_f32(s[0] + guest::TSTR_WIDTH), 2.0f);
    }
    // Counting the linked nodes and comparing with the pool exposes a dropped node that was not
    // given back. With both ends added, five nodes become seven.
    u32 live = 0;
    for (const auto& g : got) live += u32(g.size());
    EXPECT_EQ(in_use(guest::TUBE_NODES_IN_USE), live);
    EXPECT_EQ(in_use(guest::TUBE_STRANDS_IN_USE), u32(s.size()));
  }
}

// Three calls that must find nothing: a record from another group, the same node given as both
// ends, and a key without a set. The cut returns 0 on a match as well, so the strands have to be
// looked at.
TEST_F(Tubes, CutWithoutMatchChangesNothing) {
  const u32 o = owner(0, 4, line(3));
  add(def(0, 1, 1.0f, 1.0f, ids(3)), o);
  put_u32(0x5be000 + 128, 8);  // another group word
  EXPECT_EQ(call<s32>(TUBE_CUT, 4, 0, 0x5be000u, 0, linked(0, 1), 0, 0u, 0u), 0);
  EXPECT_EQ(call<s32>(TUBE_CUT, 4, 0, linked(0, 0), 0, linked(0, 0), 0, 0u, 0u), 0);
  EXPECT_EQ(call<s32>(TUBE_CUT, 5, 0, linked(0, 0), 0, linked(0, 1), 0, 0u, 0u), 0);
  const auto s = strands(find_set(4));
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(nodes(s[0]).size(), 3u);
  EXPECT_EQ(in_use(guest::TUBE_STRANDS_IN_USE), 1u);
}

TEST_F(Tubes, RemovalAndFade) {
  add(def(0, 1, 1.0f, 1.0f, ids(3)), owner(0, 4, line(3)));
  add(def(1, 1, 1.0f, 1.0f, ids(2)), owner(0, 4, line(3)));
  add(def(2, 1, 1.0f, 1.0f, ids(2)), owner(1, 5, line(2)));
  const u32 set4 = find_set(4), set5 = find_set(5);
  // Both strands start with key 0; writing the first word of the newer one lets fade and removal
  // tell them apart.
  put_u32(strands(set4)[0], 3);  // strand key 3 on the newer strand

  ctx.fpr[12].f = 0.5f;
  // The fade value goes in f12. The call reports 1 when a strand matched, and 0 for an unknown
  // strand key or an unknown set.
  EXPECT_EQ(call<s32>(TUBE_FADE, 4, 3), 1);
  EXPECT_EQ(get_f32(strands(set4)[0] + 4), 0.5f);
  EXPECT_EQ(get_f32(strands(set4)[1] + 4), 1.0f);
  EXPECT_EQ(call<s32>(TUBE_FADE, 4, 9), 0);
  EXPECT_EQ(call<s32>(TUBE_FADE, 6, 0), 0);

  call<void>(TUBE_REMOVE_STRANDS, 4, 9);  // matches nothing
  EXPECT_EQ(strands(set4).size(), 2u);
  // Key 0 is an ordinary key and not a wildcard: the strand with key 3 stays. Its two nodes and
  // the two of set 5 make the 4 counted below.
  call<void>(TUBE_REMOVE_STRANDS, 4, 0);
  ASSERT_EQ(strands(set4).size(), 1u);
  EXPECT_EQ(get_u32(strands(set4)[0]), 3u);
  EXPECT_EQ(in_use(guest::TUBE_NODES_IN_USE), 4u);
  EXPECT_EQ(in_use(guest::TUBE_STRANDS_IN_USE), 2u);
  call<void>(TUBE_REMOVE_STRANDS, 4, 3);
  EXPECT_EQ(find_set(4), set4);  // an empty set stays listed
  EXPECT_TRUE(strands(set4).empty());

  // Unlike removing strands one key at a time, this unlinks the set itself and returns its strands
  // and nodes to their pools too.
  call<void>(TUBE_REMOVE_SET, 5);
  EXPECT_EQ(find_set(5), 0u);
  EXPECT_EQ(find_set(4), set4);
  EXPECT_EQ(in_use(guest::TUBE_SETS_IN_USE), 1u);
  EXPECT_EQ(in_use(guest::TUBE_STRANDS_IN_USE), 0u);
  EXPECT_EQ(in_use(guest::TUBE_NODES_IN_USE), 0u);
  EXPECT_EQ(get_u32(guest::TUBE_SET_FREE), set5);  // given back on top
  call<void>(TUBE_REMOVE_SET, 5);                  // no set: nothing
  EXPECT_EQ(in_use(guest::TUBE_SETS_IN_USE), 1u);
}

// Each submission adds one item under a group, which is shared by sets with the same camera and
// texture. The light masks differ, so an item can be traced back to its call.
TEST_F(Tubes, QueueSortsByCameraAndTexture) {
  add(def(0, 2, 1.0f, 1.0f, ids(3)), owner(0, 4, line(3)));
  add(def(1, 2, 1.0f, 1.0f, ids(1)), owner(0, 4, line(3)));
  add(def(2, 2, 1.0f, 1.0f, ids(2)), owner(1, 5, line(2)));
  add(def(3, 6, 1.0f, 1.0f, ids(2)), owner(2, 6, line(2)));
  call<void>(TUBE_SUBMIT, 9, CAMERA, 0, 1u);  // no set: no entry
  EXPECT_EQ(get_u32(guest::TUBE_CAMERA_USED), 0u);
  call<void>(TUBE_SUBMIT, 4, CAMERA, 0, 1u);
  call<void>(TUBE_SUBMIT, 5, CAMERA, 0, 2u);
  call<void>(TUBE_SUBMIT, 6, CAMERA, 0, 4u);
  call<void>(TUBE_SUBMIT, 4, CAMERA2, 0, 8u);
  call<void>(TUBE_SUBMIT, 4, CAMERA2, 0, 8u);  // the same set twice: two items
  EXPECT_EQ(get_u32(guest::TUBE_CAMERA_USED), 2u);
  // Textures 2 and 6 under the first camera and texture 2 again under the second: groups are not
  // shared between cameras.
  EXPECT_EQ(get_u32(guest::TUBE_GROUP_USED), 3u);
  EXPECT_EQ(get_u32(guest::TUBE_ITEM_USED), 5u);
  const u32 e0 = guest::TUBE_CAMERAS, e1 = e0 + 8;
  EXPECT_EQ(get_u32(e0), CAMERA);
  EXPECT_EQ(get_u32(e1), CAMERA2);
  const u32 g6 = get_u32(e0 + 4), g2 = get_u32(g6 + 16);  // newest group first
  EXPECT_EQ(get_u32(g6), 6u);
  EXPECT_EQ(get_u32(g2), 2u);
  EXPECT_EQ(get_u32(g2 + 16), 0u);
  EXPECT_EQ(get_u32(g2 + 8), 3u);   // strands of sets 4 (2) and 5 (1), of any node count
  EXPECT_EQ(get_u32(g2 + 12), 6u);  // 3 + 1 + 2 nodes
  const u32 item5 = get_u32(g2 + 4), item4 = get_u32(item5 + 8);
  EXPECT_EQ(get_u32(item5), find_set(5));
  EXPECT_EQ(get_u32(item5 + 4), 2u);
  EXPECT_EQ(get_u32(item4), find_set(4));
  EXPECT_EQ(get_u32(item4 + 8), 0u);
  // Set 4 has two strands and was queued twice for this camera, so its strands count twice.
  EXPECT_EQ(get_u32(get_u32(e1 + 4) + 8), 4u);

  // the arrays' limits refuse further work
  for (u32 cam = 0; cam < 4; ++cam) call<void>(TUBE_SUBMIT, 4, 0x5a4000u + 0x100 * cam, 0, 1u);
  // Two cameras were already listed, so two of the four new ones fit and the others are refused.
  EXPECT_EQ(get_u32(guest::TUBE_CAMERA_USED), 4u);
  for (u32 i = 0; i < 70; ++i) call<void>(TUBE_SUBMIT, 4, CAMERA, 0, 1u);
  EXPECT_EQ(get_u32(guest::TUBE_ITEM_USED), 64u);

  put_u8(guest::TUBE_FORCE, 1);
  call<void>(TUBE_RESET);
  // Reset empties the queue by zeroing its three counters, and the force byte goes with them, so a
  // forced draw must be asked for again.
  for (u32 w : {guest::TUBE_CAMERA_USED, guest::TUBE_GROUP_USED, guest::TUBE_ITEM_USED})
    EXPECT_EQ(get_u32(w), 0u);
  EXPECT_EQ(get_u8(guest::TUBE_FORCE), 0);
}

}  // namespace tube_sets_test
}  // namespace effect_test
