#include <cstdio>
#include <string>
#include <vector>

#include "guest/render/render.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"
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

// A parameter entry whose value is no object the directory made gives the prop no parameter
// word (one line); its draw entry binds as before.
TEST_F(PropObject, AParameterEntryTheDirectoryDidNotMakeGivesNoWord) {
  define_kinds({5});
  res_object_forget(props_key2_res(5));
  host::diag_limits_reset();
  testing::internal::CaptureStderr();
  const u32 o = make(5);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(get_u32(o + PROP_RES_KEY2), props_key2_res(5));
  EXPECT_EQ(get_u32(o + PROP_PARAM_WORD), 0u);
  char line[128];
  std::snprintf(line, sizeof line,
                "[prop] parameter entry refused: %08x is no resource object the directory made\n",
                props_key2_res(5));
  EXPECT_EQ(err, line);
  EXPECT_EQ(get_u32(o + PROP_RECORD_COUNT), 1u);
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
// space, in the page at address 0 (through any view of RAM) or one whose record passes the end of
// guest RAM refuses the block, as it does a mesh's element; none (0), the kept word (-1) and a
// Material in memory bind.
TEST_F(PropObject, AnEntryOfAnotherTypeBindsOnlyWithAMaterialTheRegistryMayRead) {
  const struct {
    u32 material;
    bool bound;
  } cases[] = {{0, true},           {0xffffffff, true},  {0x1006000, true},
               {0x10003000, false}, {0x01fffff8, false}, {0xfc, false},
               {0x200000fc, false}, {0x300000fc, false}};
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

// The block's records, entries, sections and items lie in the bytes its pack resource came with
// (here noted as the keyed directory notes them): its furthest part, the section's two items,
// ends at byte 0x220. A block whose file alone says it is prepared (no binding prepared it) binds
// nothing: its offsets would be followed as addresses.
TEST_F(PropObject, ABlockIsHeldToTheBytesItCameWith) {
  const struct {
    u32 bytes;
    bool prepared_in_file, bound;
  } cases[] = {{0x400, false, true},
               {0x220, false, true},
               {0x21c, false, false},
               {0x150, false, false},
               {0x400, true, false}};
  define_kinds({5});
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.bytes << (k.prepared_in_file ? " prepared" : ""));
    const u32 b = props_block(5), o = 0x1005000;
    draw_block(b);
    if (k.prepared_in_file) put_u16(b + PROPDB_PREPARED, 1);
    res_bytes_forget(PROP_KEYTABLE_SLOT);
    res_bytes_note(PROP_KEYTABLE_SLOT, b, k.bytes, RES_CLASS_MESH);
    prop_ctor(ctx, o);
    prop_bind_draw_data(ctx, o, b, o + PROP_RECORD_COUNT, o + PROP_RECORDS);
    EXPECT_EQ(get_u32(o + PROP_RECORD_COUNT), k.bound ? 1u : 0u);
    if (!k.prepared_in_file) {
      EXPECT_EQ(get_u16(b + PROPDB_PREPARED), k.bound ? 1u : 0u);
    }
    EXPECT_EQ(get_u32(b + PROPDB_RECORDS), k.bound ? b + 8 * 16 : 8u);
  }
}

// A definition's draw entry is the directory's object, the first made for its key whatever class
// took it: its word names a draw block only where a noted pack resource starts. A word into the
// middle of the kind's block, and the block's own address where no pack resource holds it (the
// word a save object's size or a world object's name could be), bind nothing and prepare nothing
// there (one line each); the prop keeps its draw object, with no mesh, and draws nothing.
TEST_F(PropObject, ADrawEntryWhoseWordNamesNoPackResourceBindsNoBlock) {
  define_kinds({5});
  const u32 b = props_block(5), o = 0x1005000;
  const struct {
    const char* what;
    u32 word;
    bool noted;
  } cases[] = {{"inside the block", b + 0x10, true}, {"a block no pack resource holds", b, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    host::diag_limits_reset();
    draw_block(b);
    res_bytes_forget(PROP_KEYTABLE_SLOT);
    if (k.noted) res_bytes_note(PROP_KEYTABLE_SLOT, b, PROPS_BLOCK_BYTES, RES_CLASS_MESH);
    put_u32(props_draw_res(5) + PROP_RES_DATA, k.word);
    std::vector<u8> block(PROPS_BLOCK_BYTES);
    mem_read_block(b, block.data(), PROPS_BLOCK_BYTES);
    prop_ctor(ctx, o);
    testing::internal::CaptureStderr();
    prop_bind_def(ctx, o, props_def(5));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(get_u32(o + PROP_RECORD_COUNT), 0u);
    std::vector<u8> after(PROPS_BLOCK_BYTES);
    mem_read_block(b, after.data(), PROPS_BLOCK_BYTES);
    EXPECT_EQ(after, block) << "nothing prepared";
    ASSERT_NE(get_u32(o + PROP_DRAW_OBJECT), 0u);
    EXPECT_EQ(get_u32(get_u32(o + PROP_DRAW_OBJECT) + MDRAW_MESH), 0u);
    char line[128];
    std::snprintf(line, sizeof line,
                  "[prop] draw block at %08x refused: no pack resource starts there (its resource "
                  "object at %08x)\n",
                  k.word, props_draw_res(5));
    EXPECT_EQ(err, line);
    dtype_frame_begin(ctx);
    prop_draw(ctx, o, PROPS_VIEW, 0);
    EXPECT_EQ(draws(), 0u);
  }
}

// The frame's draw sends the VIF1 data of an entry that no model draw draws: its +28 quadwords at
// +32 by reference, or with no count the DMA chain at +32, which the frame's chain calls. The
// object's copy of an entry of the world's type 0x1011 (no node draw, no material) is drawn by its
// data only where that lies in its block's bytes (noted as the keyed directory notes them: 0x400)
// and, as a chain, returns to the frame's chain; otherwise it is left out with one line, its state
// slot given back, and the dispatch files nothing of it. An entry without data is the frame's
// draw's to leave out; the model entry, which the model renderer's draw draws once the level's
// callback-id table maps its node draw id, sends none of its words and is not checked.
TEST_F(PropObject, AnEntryIsDrawnByItsDataOnlyWhereItLiesInItsBlock) {
  constexpr u32 RET = DMATAG_RET, CNT = DMATAG_CNT, CALL = DMATAG_CALL, END = DMATAG_END,
                REFE = 0, CHAIN = 0x300;
  struct Case {
    const char* what;
    bool model;               // the words are the model entry's, its node draw mapped
    u32 at, qwords;           // the data word, from the block's start (0: none), and the count
    std::vector<u32> chain;   // the words at CHAIN (d: the chain's address)
    const char* fault;        // left out: why
  };
  const u32 d = props_block(5) + CHAIN;
  const Case cases[] = {
      {"counted inside", false, CHAIN, 4, {}, nullptr},
      {"counted to the block's end", false, 0x3c0, 4, {}, nullptr},
      {"counted past the block's end", false, 0x3c0, 5, {}, "its quadwords lie outside it"},
      {"counted at no quadword's address", false, CHAIN + 8, 1, {}, "its quadwords lie outside it"},
      {"a ret", false, CHAIN, 0, {RET, 0, 0, 0}, nullptr},
      {"a cnt then a ret", false, CHAIN, 0, {CNT | 1, 0, 0, 0, 0, 0, 0, 0, RET, 0, 0, 0}, nullptr},
      {"its own call then two rets", false, CHAIN, 0,
       {CALL, d + 32, 0, 0, RET, 0, 0, 0, RET, 0, 0, 0}, nullptr},
      {"an end", false, CHAIN, 0, {END, 0, 0, 0}, "a tag that ends the transfer (refe or end)"},
      {"a refe", false, CHAIN, 0, {REFE | 1, d + 16, 0, 0},
       "a tag that ends the transfer (refe or end)"},
      {"zeroed memory", false, CHAIN, 0, {}, "a tag that ends the transfer (refe or end)"},
      {"a call past the DMAC's address stack", false, CHAIN, 0,
       {CALL, d + 16, 0, 0, CALL, d + 32, 0, 0, RET, 0, 0, 0},
       "a call past the DMAC's address stack"},
      {"a cnt whose data passes the block's end", false, 0x3f0, 0, {}, "a tag's data outside it"},
      {"a chain behind the block", false, PROPS_BLOCK_BYTES, 0, {}, "a tag outside it"},
      {"no data", false, 0, 0, {}, nullptr},
      {"the model entry's", true, CHAIN, 0, {END, 0, 0, 0}, nullptr},
  };
  define_kinds({5});
  const u32 world = dtype_find(ctx, 0x1011), model = dtype_find(ctx, PROPDE_TYPE_MODEL);
  ASSERT_NE(world, DTYPE_NONE);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    host::diag_limits_reset();
    const u32 b = props_block(5), o = 0x1005000;
    draw_block(b);
    // Behind the block: a cnt of one quadword (0x3f0's data) and a ret (a chain behind it).
    put_words(b + PROPS_BLOCK_BYTES, {RET, 0, 0, 0});
    put_words(b + 0x3f0, {CNT | 1, 0, 0, 0});
    for (size_t i = 0; i < k.chain.size(); ++i) put_u32(b + CHAIN + 4 * u32(i), k.chain[i]);
    const u32 e = b + 0x100 + (k.model ? 0 : PROPDE_BYTES);
    if (!k.model) put_u16(e + PROPDE_TYPE, 0x1011);
    put_u16(e + DB_QWORDS, u16(k.qwords));
    put_u32(e + DB_DATA, k.at != 0 ? b + k.at : 0);
    // The level's callback-id table: the model types' node draw id names the model renderer's
    // first draw (game data), for the model entry's case.
    for (u32 w = 0; w < 12; w += 4) put_u32(DTYPE_CALLBACK_IDS + w, 0);
    if (k.model) put_words(DTYPE_CALLBACK_IDS, {0, PROPDE_TYPE_B_VALUE, 0x209d90});
    res_bytes_forget(PROP_KEYTABLE_SLOT);
    res_bytes_note(PROP_KEYTABLE_SLOT, b, PROPS_BLOCK_BYTES, RES_CLASS_MESH);
    dtype_slots_reset(ctx);
    prop_ctor(ctx, o);
    testing::internal::CaptureStderr();
    prop_bind_def(ctx, o, props_def(5));
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(get_u32(o + PROP_RECORD_COUNT), 1u);
    const u32 own = get_u32(get_u32(o + PROP_RECORDS) + PROPDR_ENTRIES) + (e - (b + 0x100));
    const u32 type = k.model ? model : world;
    dtype_frame_begin(ctx);
    prop_draw(ctx, o, PROPS_VIEW, 0);
    const u32 filed = get_u32(dtype_entry(type) + DTE_QUEUED);
    if (k.fault == nullptr) {
      EXPECT_EQ(err, "");
      EXPECT_EQ(get_u16(own + DB_TYPE), type);
      EXPECT_EQ(filed, 1u);
      EXPECT_EQ(get_u32(dtype_entry(type) + DTE_SLOTS_USED), 1u);
    } else {
      char line[256];
      std::snprintf(line, sizeof line,
                    "[prop] prop at %08x: its draw entry of type 0x1011 is left out: its VIF1 "
                    "data at %08x (%u quadwords) does not lie in its draw block at %08x: %s\n",
                    o, b + k.at, k.qwords, b, k.fault);
      EXPECT_EQ(err, line);
      EXPECT_EQ(get_u16(own + DB_TYPE), DTYPE_NONE);
      EXPECT_EQ(filed, 0u) << "nothing of it filed";
      EXPECT_EQ(get_u32(dtype_entry(type) + DTE_SLOTS_USED), 0u) << "its slot given back";
      EXPECT_EQ(get_u16(e + PROPDE_TYPE), 0x1011) << "the block's own entry as it was";
    }
    EXPECT_EQ(draws(), 1u) << "the model entry drawn either way";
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
