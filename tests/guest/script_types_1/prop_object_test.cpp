#include "tests/guest/script_types_1/props_fixture.h"

namespace types1_test {
namespace prop_object_test {

using test::Vec4;

class PropObject : public PropsTest {
 protected:
  u32 make(s32 kind) { return handle_object(prop_create(ctx, kind)); }
  u32 volume(u32 o) { return get_u32(o + PROP_VOLUME); }
};

TEST_F(PropObject, TheFirstBindingPreparesTheSharedBlockOnce) {
  define_kinds({5});
  const u32 b = props_block(5);
  const u32 o1 = make(5), o2 = make(5);
  EXPECT_EQ(get_u16(b + PROPDB_PREPARED), 1u);
  const u32 r = b + 8 * 16, e = b + 0x100, sec = b + 24 * 16, items = b + 0x200;
  EXPECT_EQ(get_u32(b + PROPDB_RECORDS), r);
  EXPECT_EQ(get_u32(r + PROPDR_ENTRIES), e);
  EXPECT_EQ(get_u32(e + PROPDE_RECORD), r);
  EXPECT_EQ(get_u32(e + PROPDE_BYTES + PROPDE_RECORD), r);
  EXPECT_EQ(get_u32(e + PROPDE_CALLBACK_A), 0x1f10c0u);
  EXPECT_EQ(get_u32(e + PROPDE_TYPE_B), 0x2010u);
  EXPECT_EQ(get_u32(e + PROPDE_CALLBACK_B), 0x1f13e0u);
  EXPECT_EQ(get_u32(e + PROPDE_BYTES + PROPDE_CALLBACK_A), 0u) << "only type 0x2020 entries";
  EXPECT_EQ(get_u32(b + PROPDB_SECTIONS), sec);
  EXPECT_EQ(get_u32(sec + 12), b + 0x180);
  EXPECT_EQ(get_u32(sec + 16), items);
  EXPECT_EQ(get_u32(sec + 20), 0u) << "zero offsets stay zero";
  EXPECT_EQ(get_u32(items + PROPDI_OFFSET), b + 0x40);
  EXPECT_EQ(get_u32(items + PROPDI_BYTES + PROPDI_OFFSET), b + 0x50);
  EXPECT_EQ(get_u32(b + PROPDB_EXTRA), b + 40 * 16);
  for (u32 o : {o1, o2}) {
    EXPECT_EQ(get_u32(o + PROP_DEF), props_def(5));
    EXPECT_EQ(get_u32(o + PROP_RES_ANIM), PROPS_ANIM_RECORD);
    EXPECT_EQ(get_u32(o + PROP_RES_DRAW), props_draw_res(5));
    EXPECT_EQ(get_u32(o + PROP_RES_KEY2), props_key2_res(5));
    EXPECT_EQ(get_u32(o + PROP_PARAM_WORD), PROPS_KEY2_DATA + 5);
    EXPECT_EQ(get_u32(get_u32(o + PROP_DRAW_OBJECT) + MDRAW_OWNER), o);
    ASSERT_EQ(get_u32(o + PROP_RECORD_COUNT), 1u);
    const u32 own = get_u32(o + PROP_RECORDS), entries = get_u32(own + PROPDR_ENTRIES);
    ASSERT_NE(entries, e) << "the object's own copy";
    EXPECT_EQ(get_u32(entries + PROPDE_PARAMS), o + PROP_PARAMS);
    EXPECT_EQ(get_u32(entries + PROPDE_BYTES + PROPDE_PARAMS), 0u);
  }
  EXPECT_NE(get_u32(o1 + PROP_RECORDS), get_u32(o2 + PROP_RECORDS));
}

// Blocks whose parts would lie outside memory, and a block without draw records: nothing bound.
TEST_F(PropObject, BlocksThatBindNoRecords) {
  struct Case {
    const char* name;
    u32 field, value;
    bool prepared;
  } cases[] = {
      {"no draw records", PROPDB_RECORD_COUNT, 0, true},
      {"records past memory", PROPDB_RECORDS, 0x300000, false},
      {"entries past memory", 8 * 16 + PROPDR_ENTRY_COUNT, 0x7fffffff, false},
      {"too many sections", PROPDB_SECTION_COUNT, 0x7fffffff, false},
      {"items at no offset", 24 * 16 + PROPDS_ITEMS, 0, false},
      // Preparation writes into the block: nothing it writes may meet another of its writes or
      // a count or type it follows.
      {"entries over the header", 8 * 16 + PROPDR_ENTRIES, 0x40, false},
      {"an entry over the record's count", 8 * 16 + PROPDR_ENTRIES, 0x88, false},
      {"a section on the draw record", PROPDB_SECTIONS, 8, false},
      {"a section over the entries' callbacks", PROPDB_SECTIONS, 16, false},
  };
  define_kinds({5});
  for (const Case& k : cases) {
    const u32 b = props_block(5), o = 0x1005000;
    draw_block(b);
    put_u32(b + k.field, k.value);
    prop_ctor(ctx, o);
    prop_bind_draw_data(ctx, o, b, o + PROP_RECORD_COUNT, o + PROP_RECORDS);
    EXPECT_EQ(get_u16(b + PROPDB_PREPARED), k.prepared ? 1u : 0u) << k.name;
    EXPECT_EQ(get_u32(o + PROP_RECORD_COUNT), 0u) << k.name;
    EXPECT_EQ(get_u32(o + PROP_RECORDS), 0u) << k.name;
    dtype_frame_begin(ctx);
    prop_draw(ctx, o, PROPS_VIEW, 0);
    EXPECT_EQ(get_u32(DTYPE_VIEW), PROPS_VIEW);
    EXPECT_EQ(draws(), 0u) << k.name;
  }
}

// An entry of a registered type other than the model's keeps its file's material word, which
// binding reads as a Material (its key words, against the type's slots): a word in the I/O
// space or one whose record passes the end of guest RAM refuses the block, as it does a mesh's
// element; none (0), the kept word (-1) and a Material in memory bind.
TEST_F(PropObject, AnEntryOfAnotherTypeBindsOnlyWithAMaterialTheRegistryMayRead) {
  const struct {
    u32 material;
    bool bound;
  } cases[] = {{0, true},           {0xffffffff, true},  {0x1006000, true},
               {0x10003000, false}, {0x01fffff8, false}};
  define_kinds({5});
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.material);
    const u32 b = props_block(5), o = 0x1005000;
    draw_block(b);
    put_u16(b + 0x100 + PROPDE_BYTES + PROPDE_TYPE, 0x1011);
    put_u32(b + 0x100 + PROPDE_BYTES + PROPDE_PARAMS, k.material);
    prop_ctor(ctx, o);
    prop_bind_draw_data(ctx, o, b, o + PROP_RECORD_COUNT, o + PROP_RECORDS);
    EXPECT_EQ(get_u16(b + PROPDB_PREPARED), k.bound ? 1u : 0u);
    EXPECT_EQ(get_u32(o + PROP_RECORD_COUNT), k.bound ? 1u : 0u);
    if (!k.bound) continue;
    const u32 entries = get_u32(get_u32(o + PROP_RECORDS) + PROPDR_ENTRIES);
    EXPECT_EQ(get_u32(entries + PROPDE_BYTES + PROPDE_PARAMS), k.material) << "kept";
  }
}

TEST_F(PropObject, EnableFitsAVolumeToTheModelBounds) {
  define_kinds({5});
  const u32 o = make(5), inst = instance_of(o);
  put_vec4(inst + MINST_REF_BOX_MIN, {0.0f, 0.0f, 0.0f, 0.0f});
  put_vec4(inst + MINST_REF_BOX_MAX, {2.0f, 6.0f, 4.0f, 0.0f});
  prop_disable(ctx, o);  // disabled: nothing
  EXPECT_EQ(get_u8(o + SCRIPTABLE_ENABLED), 0u);
  prop_enable(ctx, o);
  const u32 v = volume(o);
  ASSERT_NE(v, 0u);
  EXPECT_EQ(get_u8(o + SCRIPTABLE_ENABLED), 1u);
  EXPECT_EQ(get_u32(v + VOL_WORDS84), 0x51u);
  EXPECT_EQ(get_u32(v + VOL_WORDS84 + 8), 0x53u);
  EXPECT_EQ(get_vec4(v + CVOL_LOCAL_CENTRE), (Vec4{1.0f, 3.0f, 2.0f, 0.0f}));
  EXPECT_EQ(get_f32(v + CVOL_RADIUS), 3.0f) << "the largest half-size";
  EXPECT_EQ(get_u32(v + 4), o) << "attached to the object";
  prop_enable(ctx, o);  // enabled: nothing
  EXPECT_EQ(volume(o), v);
  prop_disable(ctx, o);
  EXPECT_EQ(get_u8(o + SCRIPTABLE_ENABLED), 0u);
  EXPECT_EQ(volume(o), 0u);
  EXPECT_EQ(get_u32(v + 4), 0u) << "detached";

  // an empty pool: enabled all the same, without a volume
  const u32 o2 = make(5), o3 = make(5);
  prop_enable(ctx, o);
  prop_enable(ctx, o2);
  prop_enable(ctx, o3);
  EXPECT_NE(volume(o2), 0u);
  EXPECT_EQ(get_u8(o3 + SCRIPTABLE_ENABLED), 1u);
  EXPECT_EQ(volume(o3), 0u);
  prop_disable(ctx, o3);
  EXPECT_EQ(get_u8(o3 + SCRIPTABLE_ENABLED), 0u);

  // releasing the parts gives the volume back
  prop_release_parts(ctx, o2);
  EXPECT_EQ(volume(o2), 0u);
  prop_enable(ctx, o3);
  EXPECT_NE(volume(o3), 0u);
}

TEST_F(PropObject, DrawTintsOnceAndProcessesEveryRecord) {
  define_kinds({5});
  const u32 o = make(5);
  put_vec4(o + GOBJ_POSITION, {1.0f, 2.0f, 3.0f, 1.0f});
  EXPECT_EQ(get_u8(o + PROP_TINTED), 0u);
  prop_draw(ctx, o, PROPS_VIEW, 0);
  EXPECT_EQ(get_u8(o + PROP_TINTED), 1u) << "nothing below: no tint, no further attempt";
  EXPECT_EQ(get_u32(DTYPE_VIEW), PROPS_VIEW);
  EXPECT_EQ(draws(), 1u);
  put_u32(o + PROP_RECORD_COUNT, 0);
  prop_draw(ctx, o, PROPS_VIEW + 16, 0);
  EXPECT_EQ(get_u32(DTYPE_VIEW), PROPS_VIEW + 16);
  EXPECT_EQ(draws(), 1u);
}

// A prop the heap gave no draw object draws nothing: its records would reach the frame's draw
// with the draw object 0.
TEST_F(PropObject, WithoutADrawObjectNothingIsDrawn) {
  define_kinds({5});
  const u32 o = make(5);
  ASSERT_NE(get_u32(o + PROP_RECORD_COUNT), 0u);
  put_u32(o + PROP_DRAW_OBJECT, 0);
  dtype_frame_begin(ctx);
  prop_draw(ctx, o, PROPS_VIEW, 0);
  EXPECT_EQ(get_u32(DTYPE_VIEW), PROPS_VIEW);
  EXPECT_EQ(draws(), 0u);
}

TEST_F(PropObject, ResetMatrixAndInstanceWithoutADrawObject) {
  define_kinds({5});
  const u32 o = make(5);
  put_vec4(o + GOBJ_MATRIX + 48, {4.0f, 5.0f, 6.0f, 1.0f});
  prop_reset_matrix(ctx, o);
  EXPECT_EQ(get_vec4(o + GOBJ_MATRIX), (Vec4{1.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(get_vec4(o + GOBJ_MATRIX + 48), (Vec4{0.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(op_count(o, GOBJ_SLOT_REFRESH), 1u);
  const u32 bare = 0x1005000;
  prop_ctor(ctx, bare);
  put_u32(bare + PROP_DRAW_OBJECT, 0);
  prop_set_instance(ctx, bare, 0x1234);
  EXPECT_EQ(get_u32(MDRAW_INSTANCE), 0u);
}

}  // namespace prop_object_test
}  // namespace types1_test
