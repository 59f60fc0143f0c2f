// The link structure object: construction, enable and disable with the pool elements, the render
// record following presence, bounds upkeep, lights, and the queued render properties.
#include <cmath>

#include "guest/render_lists/render_lists.h"
#include "tests/guest/script_types_2/link_fixture.h"

namespace link_test {
namespace {

using LinkStructure = LinkTest;

// The four data tables are filled before the object is built, because enabling copies them into
// the pool elements.
TEST_F(LinkStructure, ConstructionEnableAndDisable) {
  put_words(ST27_ELEMENT_VEC1, {f32_bits(1), f32_bits(2), f32_bits(3)});
  put_words(ST27_ELEMENT_VEC6, {f32_bits(4), f32_bits(5), f32_bits(6)});
  put_words(ST27_VOLUME_FLOATS, {f32_bits(0.5f), f32_bits(0.25f), f32_bits(2)});
  put_words(ST27_VOLUME_WORDS, {7, 8, 9});
  st27_ctor(ctx, OBJ);
  EXPECT_EQ(get_u32(OBJ + GOBJ_VTABLE), ST27_VTABLE);
  EXPECT_EQ(get_u32(OBJ + GOBJ_DESCRIPTOR), ST27_CLASS);
  EXPECT_EQ(s32(get_u32(OBJ + ST27_HANDLE)), -1);
  EXPECT_EQ(get_u32(OBJ + ST27_HIT_POINTS), 1u);
  EXPECT_EQ(get_u32(OBJ + ST27_LINK + 20), 10u);

  const u32 o = build({{1, 2, 3, 1}}, {}, {4, 5, 6, 1});
  const u32 e = get_u32(o + ST27_ELEMENT), v = get_u32(o + ST27_VOLUME), b = get_u32(o + ST27_BODY);
  ASSERT_NE(e, 0u);
  ASSERT_NE(v, 0u);
  ASSERT_NE(b, 0u);
  // The element's vectors start at +28 and take 12 bytes each: vector 1 at +4 is its y, 2, and
  // vector 6 at +8 is its z, 6.
  EXPECT_EQ(get_f32(e + 28 + 12 * 1 + 4), 2.0f);
  EXPECT_EQ(get_f32(e + 28 + 12 * 6 + 8), 6.0f);
  EXPECT_EQ(get_f32(v + ST27_VOL_FLOATS + 8), 2.0f);
  EXPECT_EQ(get_u32(v + ST27_VOL_WORDS + 4), 8u);
  // The radius is 1 straight after enabling; it follows the nodes only once an update has run.
  EXPECT_EQ(get_f32(b + CB_SPHERE_RADIUS), 1.0f);
  EXPECT_EQ(get_u32(b + CB_MASK), 128u);
  EXPECT_EQ(get_u8(b + CB_STATIC), 1u);
  EXPECT_EQ(get_u32(b + CB_OWNER), o);
  EXPECT_EQ(get_u32(ST27_LINK_OWNER + 12), o + ST27_LINK) << "link record on the engine list";
  EXPECT_EQ(get_u8(o + ST27_ACTIVE), 1u);
  EXPECT_EQ(get_u32(o + ST27_HANDLE), 0u) << "the kind-0 record";

  // A second enable takes nothing more: the pools still have one element each.
  st27_enable(ctx, o);
  EXPECT_EQ(get_u32(o + ST27_ELEMENT), e);
  // Each pool was created with two elements and the structure holds one. If the second enable had
  // taken another, these calls would find the pool empty and answer 0.
  EXPECT_NE(pool384_take(ctx, BODY_POOL), 0u);
  EXPECT_NE(pool188_take(ctx, UPDSUB_POOL), 0u);

  st27_disable(ctx, o);
  // The fields are cleared along with the release, so a later enable takes new elements.
  for (u32 f : {ST27_ELEMENT, ST27_VOLUME, ST27_BODY}) EXPECT_EQ(get_u32(o + f), 0u);
  EXPECT_EQ(s32(get_u32(o + ST27_HANDLE)), -1);
  EXPECT_EQ(get_u8(o + ST27_ACTIVE), 0u);
  EXPECT_EQ(get_u32(ST27_LINK_OWNER + 12), 0u) << "unlinked";
  // The address was saved before the disable, since the object no longer refers to the body. The
  // element's memory can still be read after its return to the pool.
  EXPECT_EQ(get_u32(b + CB_OWNER), 0u) << "body detached";
  // The released record is free for another structure.
  EXPECT_EQ(rec_handle_alloc(ctx, 0, DESC, 0), 0);
}

TEST_F(LinkStructure, DestroyReleasesWithoutDetaching) {
  const u32 o = build({{0, 0, 0, 1}}, {});
  st27_destroy(ctx, o);
  for (u32 f : {ST27_ELEMENT, ST27_VOLUME, ST27_BODY}) EXPECT_EQ(get_u32(o + f), 0u);
  // The pool has two bodies, so two successful takes prove that the structure's own came back.
  EXPECT_NE(pool384_take(ctx, BODY_POOL), 0u);
  EXPECT_NE(pool384_take(ctx, BODY_POOL), 0u) << "both bodies free again";
}

TEST_F(LinkStructure, RecordFollowsPresenceAndReplaysProperties) {
  const u32 o = build({{0, 0, 0, 1}, {1, 0, 0, 1}}, {{1, 2}});
  // Property records: the replay calls each record's apply operation; recorded here.
  std::vector<u32> applied;
  // Int and float records share one recorder, which notes the raw value word. That is why floats
  // appear below as their bits.
  for (u32 t : {ST27P_VT_INT, ST27P_VT_FLOAT}) put_u32(t + ST27P_SLOT_APPLY, OPS + 0x300);
  on_call(OPS + 0x300, [&](GuestContext& c) {
    applied.push_back(get_u32(reg_u32(c, R_A0) + ST27P_VALUE));
    EXPECT_EQ(reg_u32(c, R_A1), get_u32(o + ST27_HANDLE));
  });
  present(false);
  st27_update_presence(ctx, o);
  EXPECT_EQ(s32(get_u32(o + ST27_HANDLE)), -1);
  // The same tag is queued twice on purpose: the second value does not replace the first, and both
  // are replayed later.
  st27_queue_int(ctx, o, 7, 1);
  st27_queue_int(ctx, o, 7, 2);
  EXPECT_TRUE(applied.empty()) << "no record: only listed";
  present(true);
  st27_update_presence(ctx, o);
  EXPECT_EQ(applied, (std::vector<u32>{2, 1})) << "newest first";
  applied.clear();
  st27_queue_float(ctx, o, 8, 0.5f);
  // With a record in place only the new property is applied; the older two are not repeated.
  EXPECT_EQ(applied, (std::vector<u32>{f32_bits(0.5f)})) << "applied at once";
  applied.clear();
  present(false);
  st27_update_presence(ctx, o);
  present(true);
  st27_update_presence(ctx, o);
  // Going absent dropped the record but not the list, so the new record receives all three
  // properties.
  EXPECT_EQ(applied, (std::vector<u32>{f32_bits(0.5f), 2, 1}));
  // The kind-0 record taken by another structure: no placement, no replay.
  present(false);
  st27_update_presence(ctx, o);
  // The test takes the kind-0 record itself, so the structure's own request fails and its handle
  // stays -1 although it is marked active.
  ASSERT_EQ(rec_handle_alloc(ctx, 0, DESC, 0), 0);
  applied.clear();
  present(true);
  st27_update_presence(ctx, o);
  EXPECT_EQ(s32(get_u32(o + ST27_HANDLE)), -1);
  EXPECT_EQ(get_u8(o + ST27_ACTIVE), 1u);
  EXPECT_TRUE(applied.empty());
}

TEST_F(LinkStructure, PropertiesReachTheRecordsLinks) {
  const u32 o = build({{0, 0, 0, 1}, {1, 0, 0, 1}}, {{1, 2}});
  // The real apply functions are put in the tables here, so a queued property reaches the record's
  // links.
  put_u32(ST27P_VT_FLOAT + ST27P_SLOT_APPLY, 0x1639f0);
  put_u32(ST27P_VT_VECTOR + ST27P_SLOT_APPLY, 0x163a10);
  const u32 link = get_u32(soft_table_find(ctx, 0, 0) + SKL_FIRST);
  // build numbers the tags from 40, so this one finds the first link and changes its rest length
  // from 1 to 3.5.
  st27_queue_float(ctx, o, 40, 3.5f);  // the link's own tag
  EXPECT_EQ(get_f32(link + SCON_DIST_REST), 3.5f);
  // A vector record keeps its own copy.
  put_vec4(WORK, {1, 2, 3, 4});
  // No link has tag 9, so only the listed property itself can be checked. The source is cleared
  // afterwards to show that the property does not point back to it.
  st27_queue_vector(ctx, o, 9, WORK);
  put_vec4(WORK, {0, 0, 0, 0});
  const u32 rec = get_u32(o + ST27_PROPS);
  EXPECT_EQ(get_u32(rec + ST27P_VTABLE), ST27P_VT_VECTOR);
  EXPECT_EQ(get_vec4(rec + ST27P_VECTOR), (Vec4{1, 2, 3, 4}));
  EXPECT_EQ(get_u32(rec + ST27P_NEXT), get_u32(get_u32(o + ST27_PROPS) + ST27P_NEXT));
}

// Nodes are described about the object, which stands at (1, 1, 1); bounds are in the world.
struct BoundsCase {
  const char* name;
  std::vector<Vec4> nodes;
  Vec4 lo, hi, offset;
};

// For the three nodes, x spans -2 to 2, y -4 to 2 and z 0 to 5. Adding the position (1, 1, 1)
// gives the bounds (-1, -3, 1) to (3, 3, 6); their centre (1, 0, 3.5) less the position is the
// offset (0, -1, 2.5).
TEST_F(LinkStructure, UpdateKeepsVolumeAndBodyOnTheBounds) {
  const BoundsCase cases[] = {
      {"one node", {{3, 4, 5, 1}}, {4, 5, 6, 0}, {4, 5, 6, 0}, {3, 4, 5, 0}},
      {"three nodes", {{0, 0, 0, 1}, {2, -4, 1, 1}, {-2, 2, 5, 1}}, {-1, -3, 1, 0}, {3, 3, 6, 0},
       {0, -1, 2.5f, 0}},
  };
  for (const BoundsCase& k : cases) {
    SCOPED_TRACE(k.name);
    const u32 o = build(k.nodes, {}, {1, 1, 1, 1});
    put_f32(o + ST27_ATTACKERS, 1.0f);
    st27_update(ctx, o, 0.25f);
    const u32 v = get_u32(o + ST27_VOLUME), b = get_u32(o + ST27_BODY);
    const Vec4 lo = get_vec4(v + 112), hi = get_vec4(v + 128), off = get_vec4(b + CB_OFFSET);
    f32 r2 = 0;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(lo[i], k.lo[i]) << i;
      EXPECT_EQ(hi[i], k.hi[i]) << i;
      EXPECT_EQ(off[i], k.offset[i]) << i;
      // The sphere encloses the box, so its radius is the length of the half extents: (2, 3, 2.5)
      // gives the root of 19.25. A single node gives 0.
      const f32 half = (k.hi[i] - k.lo[i]) * 0.5f;
      r2 += half * half;
    }
    EXPECT_FLOAT_EQ(get_f32(b + CB_SPHERE_RADIUS), std::sqrt(r2));
    EXPECT_EQ(get_f32(o + ST27_ATTACKERS), 1.25f);
    // Each case builds at the same address, so the elements and the kind-0 record go back before
    // the next one constructs over them.
    st27_disable(ctx, o);
  }
}

TEST_F(LinkStructure, UpdateWithoutNodesOrPresence) {
  const u32 o = build({}, {}, {1, 1, 1, 1});
  const u32 b = get_u32(o + ST27_BODY);
  st27_update(ctx, o, 0.5f);
  EXPECT_EQ(get_f32(b + CB_SPHERE_RADIUS), 1.0f) << "no nodes: sphere as it was";
  EXPECT_EQ(get_f32(o + ST27_ATTACKERS), 0.5f) << "clock still runs";
  present(false);
  st27_update_presence(ctx, o);
  st27_update(ctx, o, 0.5f);
  EXPECT_EQ(get_f32(o + ST27_ATTACKERS), 0.5f) << "absent: clock stands";
}

TEST_F(LinkStructure, MatrixChangeAndRestMatrix) {
  const u32 o = build({{1, 0, 0, 1}}, {});
  // The item is changed after enabling, so the 5 can reach the volume and the body only through
  // the matrix change.
  put_u32(o + GOBJ_PROPERTY, 5);
  put_mat4(WORK, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 3, 1}}});
  st27_matrix_changed(ctx, o, WORK);
  EXPECT_EQ(get_u32(get_u32(o + ST27_VOLUME) + ST27_VOL_ITEM), 5u);
  EXPECT_EQ(get_u32(get_u32(o + ST27_BODY) + CB_ITEM), 5u);
  EXPECT_EQ(get_mat4(REC128_RECORD + PREC_TRANSFORM), get_mat4(WORK));
  // build saved the rest matrix at the origin, so moving the object to y = 2 has to carry the node
  // from (1, 0, 0) to (1, 2, 0).
  place({0, 2, 0, 1});
  st27_render_sync(ctx, o);
  EXPECT_EQ(get_vec4(node(1) + SPT_POSITION), (Vec4{1, 2, 0, 0})) << "moved by the rest matrix";
  st27_save_rest_matrix(ctx, o);
  EXPECT_EQ(get_mat4(o + ST27_REST), get_mat4(o + GOBJ_MATRIX));
}

TEST_F(LinkStructure, LightMaskOfTheChosenLights) {
  const u32 o = build({}, {});
  const u32 list = WORK, entries = WORK + 0x10;
  put_u32(list, entries);
  // Entries are 8 bytes, next and light: the one for light 2 links to the one for light 5, which
  // ends the list.
  for (u32 i : {2u, 5u}) {
    const u32 light = LIGHT_TABLE + LIGHT_ENTRY_BYTES * i;
    put_u32(light + LE_INDEX, i);
    const u32 e = entries + 8 * (i == 5);
    put_words(e, {i == 2 ? entries + 8 : 0, light});
  }
  // Starting from 0xff shows that the mask is rebuilt and not added to: only bits 2 and 5 remain,
  // 4 + 32 = 0x24.
  put_u32(o + ST27_LIGHTS, 0xff);
  st27_collect_lights(ctx, o, list);
  EXPECT_EQ(get_u32(o + ST27_LIGHTS), 0x24u);
}

}  // namespace
}  // namespace link_test
