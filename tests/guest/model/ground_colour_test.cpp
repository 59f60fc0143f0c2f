// The model object's ground colour: a segment from one unit above its position fifty units down
// through the world's collision, the colour of the triangle hit (its vertex colours here) sent
// to the owner's component 2 (its appearance block, as the component's set-up leaves it, takes
// a first colour as it comes). The collision runs on a world of one present item whose tree is
// one node holding one triangle, with the triangle test's VU0 microprogram (program 4, the
// game's data) stood in for by a page function that reads its outcome from the triangle's data
// quadword (x non-zero: hit, y: the fraction along the segment).
#include <cstring>

#include "guest/pooled_records/pooled_records.h"
#include "guest/render/render.h"
#include "guest/script/script.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"
#include "runtime/dma_vif_vu/vu.h"
#include "tests/guest/model/model_obj_extras_fixture.h"

namespace model_extras_test {
namespace ground_colour_test {

using namespace guest;

constexpr u32 GROUND_SAMPLE = 0x236040;
constexpr u32 COMPONENT = 0x660000, WORLD = 0x670000, ITEMS = 0x671000, ITEM = 0x671100,
              ROOT = 0x671800, NODE = 0x672000, BATCH = 0x672100, TRI = 0x672200;
constexpr u32 D_CTRL_REGISTER = 0x1000e000;

// The segment test: the triangle record's data quadword (loaded into vf4 or vf8 by the batch)
// gives the hit in x and the fraction in y.
void segment_page(VuRunState* s, VuStep* step) {
  const u32 set = step->pc * 8 == COLL_SEG_ENTRY_A ? 5 : 1;
  const f32* data = s->vf[set + 3];
  u32 hit;
  std::memcpy(&hit, &data[0], 4);
  std::memcpy(&s->vf[19][0], &hit, 4);
  s->vf[26][3] = data[1];
  for (int l = 0; l < 3; ++l) s->vf[31][l] = s->vf[17][l];
  step->steps += 1;
  step->done = 1;
}

class Ground : public ModelObjTest {
 protected:
  void SetUp() override {
    ModelObjTest::SetUp();
    put_u32(OWNER + GOBJ_COMPONENTS, COMPONENT);
    put_u32(COMPONENT + CLINK_KEY, 2);
    put_u32(COMPONENT + CLINK_OWNER, OWNER);
    put_u32(D_CTRL_REGISTER, 1);  // DMA enabled, as the system start-up leaves it
    // VU0 program 4, already in VU0 code memory: a code page told by its contents, run by the
    // stand-in.
    static VuPageEntry entry;
    std::memset(g_vu_code[0], 0x11, 512);
    vu_code_dirty[0] = true;
    entry = {0, 0, vu_page_hash(g_vu_code[0]), segment_page};
    vu_page_table_use(&entry, 1);
    put_u32(VU0PROG_CURRENT, u32(COLL_VU0_SEGMENT));
    // The world: one present item whose collision root has one child, the node of the floor
    // triangle; that node's box spans the floor's height (the segment must reach it) and the
    // triangle's vertices are coloured (64, 128, 192), with no colour record.
    put_u32(WORLD_DATA_WORD, WORLD);
    put_u32(WORLD + WD_ITEM_COUNT, 1);
    put_u32(WORLD + WD_ITEMS, ITEMS);
    put_u32(ITEMS, ITEM);
    put_u32(ITEM + WI_COLL_ROOT, ROOT);
    put_vec4(ROOT + CN_BOX_MIN, {-1000, -1000, -1000, 0});
    put_vec4(ROOT + CN_BOX_MAX, {1000, 1000, 1000, 0});
    put_u32(ROOT + NODE_CHILD_COUNT, 1);
    put_u32(ROOT + NODE_CHILDREN, NODE);
    put_u32(NODE + NODE_PARENT, ROOT);
    put_u32(WORLD_STREAM + WSTR_ITEM_COUNT, 1);
    put_u32(WORLD_STREAM + WSTR_ITEMS + WSI_STATE, WSTR_ITEM_PRESENT);
    put_u32(NODE + CN_TRI_BATCH, BATCH);
    put_u32(BATCH + CTB_COUNT, 1);
    put_u32(BATCH + CTB_TRIS, TRI);
    for (u32 v = 0; v < 3; ++v)
      for (u32 k = 0; k < 3; ++k) put_u8(TRI + 16 * v + CT_COLOUR + k, u8(64 * (k + 1)));
  }
  void TearDown() override {
    vu_page_table_use(nullptr, 0);
    ModelObjTest::TearDown();
  }
  // A floor at height z under the whole x-y plane: the node's box, and the triangle's outcome
  // for a segment from `start_z` fifty units down (a floor outside the box is never tested).
  void floor_at(f32 z, f32 start_z) {
    put_vec4(NODE + CN_BOX_MIN, {-100, -100, z, 0});
    put_vec4(NODE + CN_BOX_MAX, {100, 100, z, 0});
    put_vec4(TRI + CTRI_DATA, {f32_from_bits(1), (start_z - z) / 50.0f, 0, 0});
    put_u16(TRI + CTRI_FLAGS, 1);  // the flags and the record id share the data quadword
    put_u16(TRI + CTRI_REC96, 0xffff);
  }
  void sample_at(f32 x, f32 y, f32 z) {
    put_vec4(OBJ + 64, {x, y, z, 1});
    comp2_appearance_init(ctx, COMPONENT + COMP2_COLOUR, COMPONENT);
    call<void>(GROUND_SAMPLE, OBJ);
  }
  Vec4 colour() { return get_vec4(COMPONENT + COMP2_COLOUR); }
  bool coloured() { return colour() != Vec4{1, 1, 1, 0}; }  // the set-up's white
};

TEST_F(Ground, SegmentFromOneAboveToFortyNineBelow) {
  floor_at(2.0f, 13.0f);
  sample_at(3.0f, 4.0f, 12.0f);  // start z 13, ground 11 below
  // The vertex colours as fractions of 255 (the fourth word 0).
  EXPECT_EQ(colour(),
            (Vec4{64 * HIT_COLOUR_PER_BYTE, 128 * HIT_COLOUR_PER_BYTE, 192 * HIT_COLOUR_PER_BYTE, 0}));
  // With colours that vary over the triangle, the colour is the one at the point hit: below
  // the position, on the floor.
  const Vec4 corners[3] = {{-100, -100, 2, 0}, {100, -100, 2, 0}, {-100, 100, 2, 0}};
  for (u32 v = 0; v < 3; ++v) {
    put_vec4(TRI + 16 * v, corners[v]);
    for (u32 k = 0; k < 3; ++k) put_u8(TRI + 16 * v + CT_COLOUR + k, u8(40 + 90 * v + 20 * k));
  }
  sample_at(3.0f, 4.0f, 12.0f);
  const u32 point = 0x668000, out = 0x668100;
  const f32 t = (13.0f - 2.0f) / 50.0f;
  put_vec4(point, {3.0f, 4.0f, 13.0f + -50.0f * t, 0});
  coll_hit_color(ctx, TRI, point, 0, out, 0);
  EXPECT_EQ(colour(), get_vec4(out));
  put_vec4(point, {30.0f, 4.0f, 2.0f, 0});  // elsewhere on the floor the colour differs
  coll_hit_color(ctx, TRI, point, 0, out, 0);
  EXPECT_NE(colour(), get_vec4(out));
}

TEST_F(Ground, EdgesOfTheSegment) {
  struct Case {
    const char* name;
    f32 model_z, ground;
    bool sent;
  } cases[] = {
      {"ground exactly at the position", 5.0f, 5.0f, true},
      {"position inside the floor by less than 1.0", 5.0f, 5.5f, true},
      {"floor 1.0 above the position is the start", 5.0f, 6.0f, true},
      {"ground 49.0 below is the end", 5.0f, -44.0f, true},
      {"ground farther below", 5.0f, -45.0f, false},
      {"ground above the start", 5.0f, 7.0f, false},
  };
  for (const Case& k : cases) {
    floor_at(k.ground, k.model_z + 1.0f);
    sample_at(0.0f, 0.0f, k.model_z);
    EXPECT_EQ(coloured(), k.sent) << k.name;
  }
}

TEST_F(Ground, NothingHitOrNoComponentStoresNothing) {
  floor_at(0.0f, 1.0f);
  put_u32(TRI + CTRI_DATA, 0);  // the triangle test misses (its flags kept)
  sample_at(0, 0, 0);
  EXPECT_FALSE(coloured());
  floor_at(0.0f, 1.0f);
  put_u32(COMPONENT + CLINK_KEY, 3);  // the owner has no component 2
  sample_at(0, 0, 0);
  EXPECT_FALSE(coloured());
  put_u32(COMPONENT + CLINK_KEY, 2);
  put_u32(WORLD_STREAM + WSTR_ITEMS + WSI_STATE, 0);  // the item is not present
  sample_at(0, 0, 0);
  EXPECT_FALSE(coloured());
  put_u32(WORLD_STREAM + WSTR_ITEMS + WSI_STATE, WSTR_ITEM_PRESENT);
  put_u32(OBJ + M_OWNER, 0);  // nor without an owner
  sample_at(0, 0, 0);
  EXPECT_FALSE(coloured());
}

}  // namespace ground_colour_test
}  // namespace model_extras_test
