// The world image's set-up after load, the item trees, and the linking of streamed blocks.
#include "guest/effect_renderers/effect_renderers.h"
#include "tests/guest/world/world_fixture.h"

namespace world_test {
namespace {

using namespace guest;

constexpr u32 COLL_ID = 0x10000, DRAW_ID = 0x10000;

// Two items; item 1 owns a collision tree root -> {a, b -> c} and a draw tree root -> d with four
// slots; a portal between them.
struct TwoItems : WorldImage {
  u32 item0, item1, croot, ca, cb, cc, droot, dd, portal0;
  TwoItems() {
    portal0 = portal();
    item0 = item("hall", {0});
    item1 = item("cellar", {0});
    croot = node(CN_BYTES, 0, COLL_ID | 0);
    ca = node(CN_BYTES, croot, COLL_ID | 1);
    cb = node(CN_BYTES, croot, COLL_ID | 2);
    cc = node(CN_BYTES, cb, COLL_ID | 3);
    w32(item1 + WI_COLL_ROOT, croot);
    droot = node(WDN_BYTES, 0, DRAW_ID | 0);
    dd = node(WDN_BYTES, droot, DRAW_ID | 7);
    w32(dd + WDN_SLOT_COUNT, 4);
    w32(dd + WDN_SLOTS, alloc(16));
    w32(item1 + WI_DRAW_ROOT, droot);
    w32(portal0 + WP_ITEM_0, 0);
    w32(portal0 + WP_ITEM_1, 1);
    w32(portal0 + WP_DEPTH_0, 2);
    w32(portal0 + WP_DEPTH_1, 2);
  }
};

using WorldSetup = WorldTest;

TEST_F(WorldSetup, RelocatesTreesItemsAndPortalsOnce) {
  TwoItems w;
  w.w32(w.cb + CN_BODY_BELOW, 5);
  w.w32(w.cc + CN_VOLUME_BELOW, 9);
  const u32 block = w.alloc(CEB_BYTES), elems = w.alloc(64);
  w.w32(block + CEB_COUNT, 1);
  w.w32(block + CEB_ELEMS, elems);
  w.w32(w.ca + CN_ELEM_BLOCK, block);
  w.w32(w.portal0 + WP_SURFACE_DATA, 0x40);
  w.w32(w.portal0 + WP_SURFACE_TEXTURE, 0x1234);
  w.finish();
  ASSERT_TRUE(world_image_ok(IMAGE, w.r32(WD_RESIDENT_SIZE)));
  // The element block's reference goes through the real page map: the resident image is its one
  // page, as the stand-in page map translates it.
  constexpr u32 PAGE_TABLE = 0x5f1800;
  put_u32(PAGEMAP + PM_PAGE_COUNT, 1);
  put_u32(PAGEMAP + PM_PAGE_TABLE, PAGE_TABLE);
  put_u32(PAGE_TABLE, IMAGE);
  place_and_set_up(w);

  EXPECT_EQ(get_u32(at(WD_ITEMS)) , at(w.r32(WD_ITEMS)));
  EXPECT_EQ(item_record(1), at(w.item1));
  const u32 root = get_u32(at(w.item1 + WI_COLL_ROOT));
  EXPECT_EQ(root, at(w.croot));
  EXPECT_EQ(get_u32(root + NODE_CHILDREN + 4), at(w.cb));
  EXPECT_EQ(get_u32(at(w.cc) + NODE_PARENT), at(w.cb));
  EXPECT_EQ(get_u32(at(w.croot) + NODE_PARENT), 0u);
  EXPECT_EQ(get_u32(at(w.cb) + CN_BODY_BELOW), 0u);
  EXPECT_EQ(get_u32(at(w.cc) + CN_VOLUME_BELOW), 0u);
  EXPECT_EQ(get_u32(at(w.ca) + CN_ELEM_BLOCK), at(block));
  EXPECT_EQ(get_u32(at(block) + CEB_ELEMS), at(elems));
  EXPECT_EQ(get_u32(at(w.dd) + WDN_SLOTS), at(w.r32(w.dd + WDN_SLOTS)));
  EXPECT_EQ(get_u32(at(w.item0 + WI_PORTAL_LIST)), at(w.r32(w.item0 + WI_PORTAL_LIST)));
  EXPECT_EQ(get_u32(at(WD_PORTALS)), at(w.portal0));
  EXPECT_EQ(get_u32(at(w.portal0) + WP_SURFACE_DATA), IMAGE + 0x40);
  EXPECT_EQ(get_u32(at(w.portal0) + WP_SURFACE_TEXTURE), 0u);
  // No render-pass record, no renderer record, no environment.
  EXPECT_EQ(s32(get_u32(WORLD_PASS_STATE)), -1);
  EXPECT_EQ(calls_of("vu1draw_n_set_enabled"), std::vector<std::string>{"vu1draw_n_set_enabled(0)"});
  EXPECT_EQ(get_f32(WORLD_ENV_SCALE), 1.25f);
  EXPECT_TRUE(calls_of("ui_env").empty());
  EXPECT_TRUE(calls_of("vu1draw_l").empty());
}

TEST_F(WorldSetup, DrawVariantTexturesAndRecords) {
  for (u8 flags : {0, 1}) {
    WorldImage w;
    w.w8(WD_FLAGS, u8(flags | 0x10));
    const u32 tex = w.alloc(2 * TEX_ENTRY_BYTES), s = w.alloc(256);
    w.w32(tex + TEX_ENTRY_BYTES + 8, s);  // entry 1: slots 0, X, 0
    w.w32(WD_TEX_COUNT, 2);
    w.w32(WD_TEX_ENTRIES, tex);
    w.w32(WD_STREAM_TEX_A, 3);
    w.w32(WD_STREAM_TEX_B, 4);
    const u32 pass = w.alloc(16);
    w.w32(WD_PASS_RECORD, pass);
    w.w32(WD_PASS_VALUE, 6);
    w.finish();
    calls.clear();
    place_and_set_up(w);
    EXPECT_EQ(get_u8(WORLD_DRAW_FLAG), flags);
    EXPECT_EQ(get_u32(WORLD_DRAW_PROGRAM), flags ? 48u : 24u);
    EXPECT_EQ(calls_of("rpass_set_world_flag"), std::vector<std::string>{flags ? "rpass_set_world_flag(1)" : "rpass_set_world_flag(0)"});
    EXPECT_EQ(get_u32(at(tex) + TEX_ENTRY_BYTES + 8), at(s));
    EXPECT_EQ(get_u32(at(s) + 92), 0xffffffffu);  // laid out: its palette is not resident
    EXPECT_EQ(get_u32(at(tex) + TEX_ENTRY_BYTES + 4), 0u);
    char expect[64];
    std::snprintf(expect, sizeof expect, "tex_registry_setup(2,7,7,%x)", at(tex));
    EXPECT_EQ(calls_of("tex_registry_setup"), std::vector<std::string>{expect});
    std::snprintf(expect, sizeof expect, "rpass_setup_world(%x,6,%x)", at(pass), IMAGE);
    EXPECT_EQ(calls_of("rpass_setup_world"), std::vector<std::string>{expect});
    EXPECT_EQ(get_u32(WORLD_PASS_STATE), 0u);
  }
}

TEST_F(WorldSetup, EnvironmentValuesGoToTheirModules) {
  struct Case {
    f32 scale, expect;
  } cases[] = {{0.5f, 0.5f}, {0.0f, 1.25f}, {-2.0f, 1.25f}};
  for (const Case& k : cases) {
    WorldImage w;
    const u32 env = w.alloc(ENV_BYTES);
    w.w32(env + ENV_COLOUR, 0x00ff2010);
    w.f32w(env + ENV_FLOAT_A, 3.5f);
    w.f32w(env + ENV_SCALE, k.scale);
    w.f32w(env + ENV_ANGLE, 90.0f);
    w.w32(env + ENV_L_FLAG, 7);
    w.w8(env + ENV_L_BYTE_A, 1), w.w8(env + ENV_L_BYTE_B, 2), w.w8(env + ENV_L_BYTE_C, 3);
    w.w8(env + ENV_UI_COLOUR, 9), w.w8(env + ENV_UI_COLOUR + 1, 8), w.w8(env + ENV_UI_COLOUR + 2, 7);
    w.w32(WD_ENV, env);
    w.finish();
    calls.clear();
    place_and_set_up(w);
    EXPECT_EQ(get_f32(WORLD_ENV_RED), 16.0f);
    EXPECT_EQ(get_f32(WORLD_ENV_GREEN), 32.0f);
    EXPECT_EQ(get_f32(WORLD_ENV_BLUE), 255.0f);
    EXPECT_EQ(get_f32(WORLD_ENV_FLOAT_A), 3.5f);
    EXPECT_EQ(get_f32(WORLD_ENV_SCALE), k.expect);
    EXPECT_EQ(get_f32(WORLD_ENV_ANGLE), fpu_mul(90.0f, 0.017453292f));
    EXPECT_EQ(calls_of("vu1draw_l_set_flag"), std::vector<std::string>{"vu1draw_l_set_flag(1)"});
    EXPECT_EQ(calls_of("vu1draw_l_set_bytes3"), std::vector<std::string>{"vu1draw_l_set_bytes3(1,2,3)"});
    EXPECT_EQ(calls_of("ui_env"), (std::vector<std::string>{"ui_env_set_flag(0)", "ui_env_set_colour(9,8,7)"}));
  }
}

TEST_F(WorldSetup, OverridesStackOneLevelAndBindTheirResources) {
  WorldImage w;
  const u32 rec160 = w.alloc(2 * REC160_BYTES);
  w.w32(rec160 + REC160_BYTES + REC160_REPLACED, 0xdead);
  w.w32(WD_REC160, rec160);
  w.w32(WD_REC160_COUNT, 2);
  const u32 res = w.alloc(DRES_BYTES);  // entry count 0: bound as it is
  const u32 ovr = w.alloc(2 * OVR160_BYTES);
  for (u32 i = 0; i < 2; ++i) w.w32(ovr + OVR160_BYTES * i + OVR160_INDEX, 1);
  w.w32(ovr + OVR160_RES_COUNT, 1);
  w.w32(ovr + OVR160_RES, w.table({res}));
  const u32 pairs = w.alloc(16);
  w.w32(pairs + 0, 1), w.w32(pairs + 4, 0x20);
  w.w32(pairs + 12, 0x30);  // a pair whose +0 is 0 keeps its word
  w.w32(ovr + OVR160_PAIR_COUNT, 2);
  w.w32(ovr + OVR160_PAIRS, pairs);
  w.w32(WD_OVR160, ovr);
  w.w32(WD_OVR160_COUNT, 2);
  // A 24-byte record overridden by one element with a triangle batch, parts and an element block.
  const u32 rec24 = w.alloc(REC24_BYTES), batch = w.alloc(CTB_BYTES), tris = w.alloc(64);
  w.w32(batch + CTB_COUNT, 1), w.w32(batch + CTB_TRIS, tris);
  const u32 parts = w.alloc(2 * OVR24_PART_BYTES);
  w.w16(parts + OVR24_PART_FLAG_A, 1), w.w32(parts + OVR24_PART_REF_A, 0x44);
  w.w32(parts + OVR24_PART_REF_B, 0x48);  // flag B clear: kept
  const u32 elem = w.alloc(OVR24_ELEM_BYTES);
  w.w32(elem + OVR24_ELEM_BATCH, batch);
  w.w32(elem + OVR24_ELEM_PART_COUNT, 1);
  w.w32(elem + OVR24_ELEM_PARTS, parts);
  const u32 o24 = w.alloc(OVR24_BYTES);
  w.w32(o24 + OVR24_ELEM_COUNT, 1);
  w.w32(o24 + OVR24_ELEMS, elem);
  w.w32(WD_REC24, rec24), w.w32(WD_REC24_COUNT, 1);
  w.w32(WD_OVR24, o24), w.w32(WD_OVR24_COUNT, 1);
  w.finish();
  ASSERT_TRUE(world_image_ok(IMAGE, w.r32(WD_RESIDENT_SIZE)));
  place_and_set_up(w);

  const u32 r1 = at(rec160) + REC160_BYTES;
  EXPECT_EQ(get_u32(r1 + REC160_OVERRIDE), at(ovr) + OVR160_BYTES);
  EXPECT_EQ(get_u32(r1 + REC160_REPLACED), at(ovr));
  char bind[64];
  std::snprintf(bind, sizeof bind, "draw_res_bind(%x,0)", at(res));
  EXPECT_EQ(calls_of("draw_res_bind"), std::vector<std::string>{bind});
  EXPECT_EQ(get_u32(at(pairs) + 4), at(0x20));
  EXPECT_EQ(get_u32(at(pairs) + 12), 0x30u);
  EXPECT_EQ(get_u32(at(rec24) + REC24_OVERRIDE), at(o24));
  EXPECT_EQ(get_u32(at(batch) + CTB_TRIS), at(tris));
  EXPECT_EQ(get_u32(at(parts) + OVR24_PART_REF_A), at(0x44));
  EXPECT_EQ(get_u32(at(parts) + OVR24_PART_REF_B), 0x48u);
}

// ---- trees ----

TEST_F(WorldSetup, SearchAndAttachTakeTheFirstNodeInPreOrder) {
  TwoItems w;
  w.w32(w.cc, 0);
  w.w32(w.ca + NODE_ID, COLL_ID | 3);  // a and c share an id; a comes first
  w.w8(w.dd + WDN_FLAGS, 0x05);
  w.finish();
  place_and_set_up(w);
  const u32 croot = at(w.croot), droot = at(w.droot);
  EXPECT_EQ(call<u32>(0x229690, croot, COLL_ID | 3), at(w.ca));
  EXPECT_EQ(call<u32>(0x229690, croot, COLL_ID | 0), croot);
  EXPECT_EQ(call<u32>(0x22c980, croot, 0x99u), 0u);

  constexpr u32 REC = 0x700000;
  put_u32(REC + CTB_KEY, COLL_ID | 3);
  EXPECT_EQ(call<u32>(0x2297f0, croot, REC), 1u);
  EXPECT_EQ(get_u32(at(w.ca) + CN_TRI_BATCH), REC);
  EXPECT_EQ(get_u32(at(w.cc) + CN_TRI_BATCH), 0u);
  put_u32(REC + CEB_KEY, COLL_ID | 2);
  EXPECT_EQ(call<u32>(0x229890, croot, REC), 1u);
  EXPECT_EQ(get_u32(at(w.cb) + CN_ELEM_BLOCK), REC);
  put_u32(REC + CEB_KEY, 0x77);
  EXPECT_EQ(call<u32>(0x229890, croot, REC), 0u);

  put_u32(REC + DRES_KEY, DRAW_ID | 7);
  put_u32(REC + 0x100 + DRES_KEY, DRAW_ID | 7);
  EXPECT_EQ(call<u32>(0x22cac0, droot, REC), 1u);
  EXPECT_EQ(get_u8(at(w.dd) + WDN_FLAGS), 0x85);
  EXPECT_EQ(call<u32>(0x22cac0, droot, REC + 0x100), 1u);
  EXPECT_EQ(get_u8(at(w.dd) + WDN_FLAGS), 0x85);
  EXPECT_EQ(get_u32(at(w.dd) + WDN_RES), REC + 0x100);

  put_u32(REC + DSLOT_KEY, DRAW_ID | 7);
  put_u32(REC + DSLOT_INDEX, 3);
  EXPECT_EQ(call<u32>(0x22cb80, droot, REC), 1u);
  const u32 slots = get_u32(at(w.dd) + WDN_SLOTS);
  EXPECT_EQ(get_u32(slots + 12), REC);
  EXPECT_EQ(get_u32(slots + 0) | get_u32(slots + 4) | get_u32(slots + 8), 0u);
}

// ---- streamed blocks ----

constexpr u32 BLOCK_OFFSET = 0x100000;

// A streamed block in file offsets from BLOCK_OFFSET.
struct Block : FileImage {
  Block() : FileImage(BLK_HEADER_BYTES) {}
  u32 off(u32 local) const { return BLOCK_OFFSET + local; }
  // A list of records: the table of their offsets at the list's field.
  void list(u32 count_field, u32 table_field, const std::vector<u32>& records) {
    std::vector<u32> offsets;
    for (u32 r : records) offsets.push_back(off(r));
    w32(count_field, u32(records.size()));
    w32(table_field, off(table(offsets)));
  }
};

class WorldBlocks : public WorldTest {
 protected:
  // Places the set-up world and the block (as an allocation of the page map); the block address.
  u32 place_block(const TwoItems& w, const Block& b) {
    place_and_set_up(w);
    allocations.push_back({BLOCK_OFFSET, u32(b.bytes.size()), BLOCK_WINDOWS});
    put_bytes(BLOCK_WINDOWS, b.bytes);
    put_u32(ENTRY + WSE_ITEMS, 0x6);
    calls.clear();
    return BLOCK_WINDOWS;
  }
  u32 blk(u32 local) const { return BLOCK_WINDOWS + local; }
  static constexpr u32 ENTRY = 0x700000;
};

TEST_F(WorldBlocks, LinkHangsRecordsOnTheirNodesAndRecords) {
  TwoItems w;
  const u32 rec160 = w.alloc(REC160_BYTES);
  w.w32(WD_REC160, rec160), w.w32(WD_REC160_COUNT, 1);
  w.finish();
  Block b;
  const u32 tex = b.alloc(TEX_ENTRY_BYTES), surface = b.alloc(256);
  b.w32(tex + TEX_SURFACES, b.off(surface));
  b.list(BLK_TEX_COUNT, BLK_TEX, {tex});
  const u32 res_attached = b.alloc(DRES_BYTES), res_none = b.alloc(DRES_BYTES);
  b.w32(res_attached + DRES_KEY, (1u << 16) | 7);
  b.w32(res_none + DRES_KEY, 0xffff0007);
  b.list(BLK_RES_COUNT, BLK_RES, {res_attached, res_none});
  const u32 slot = b.alloc(DSLOT_BYTES);
  b.w32(slot + DSLOT_KEY, (1u << 16) | 7);
  b.w32(slot + DSLOT_INDEX, 2);
  b.list(BLK_SLOT_COUNT, BLK_SLOTS, {slot});
  const u32 batch = b.alloc(CTB_BYTES), batch_none = b.alloc(CTB_BYTES), tris = b.alloc(64);
  b.w32(batch + CTB_KEY, (1u << 16) | 2), b.w32(batch + CTB_TRIS, b.off(tris)), b.w32(batch, 1);
  b.w32(batch_none + CTB_KEY, 0xffff0002), b.w32(batch_none + CTB_TRIS, b.off(tris));
  b.list(BLK_BATCH_COUNT, BLK_BATCHES, {batch, batch_none});
  const u32 elems = b.alloc(CEB_BYTES);
  b.w32(elems + CEB_KEY, (1u << 16) | 3);
  b.list(BLK_ELEM_COUNT, BLK_ELEMS, {elems});
  const u32 ovr = b.alloc(OVR160_BYTES);
  b.list(BLK_OVR160_COUNT, BLK_OVR160, {ovr});
  const u32 block = place_block(w, b);
  ASSERT_TRUE(world_block_ok(ctx, block, BLOCK_OFFSET, u32(b.bytes.size())));

  call<void>(0x225f10, block, ENTRY);
  EXPECT_EQ(get_u32(blk(tex) + TEX_SURFACES), blk(surface));
  EXPECT_EQ(get_u32(blk(surface) + 92), 0xffffffffu);
  char add[64];
  std::snprintf(add, sizeof add, "tex_registry_add(%x,6)", blk(tex));
  EXPECT_EQ(calls_of("tex_registry_add"), std::vector<std::string>{add});

  put_u32(at(rec160) + REC160_OVERRIDE, 0x1111);
  call<void>(0x226050, block, ENTRY);
  const u32 dd = at(w.dd), cb = at(w.cb), cc = at(w.cc);
  EXPECT_EQ(get_u32(dd + WDN_RES), blk(res_attached));
  EXPECT_EQ(get_u8(dd + WDN_FLAGS), 0x80);
  EXPECT_EQ(calls_of("draw_res_bind").size(), 2u);  // both resources are bound
  EXPECT_EQ(get_u32(get_u32(dd + WDN_SLOTS) + 8), blk(slot));
  EXPECT_EQ(get_u32(cb + CN_TRI_BATCH), blk(batch));
  EXPECT_EQ(get_u32(blk(batch_none) + CTB_TRIS), blk(tris));  // relocated, not attached
  EXPECT_EQ(get_u32(cc + CN_ELEM_BLOCK), blk(elems));
  EXPECT_EQ(get_u32(at(rec160) + REC160_OVERRIDE), blk(ovr));
  EXPECT_EQ(get_u32(at(rec160) + REC160_REPLACED), 0x1111u);

  // The driver's unlink takes it all off again.
  put_u32(ENTRY + WSE_OFFSET, BLOCK_OFFSET);
  put_u32(ENTRY + WSE_RECORD_COUNT, 2);
  put_u32(ENTRY + WSE_RECORDS, 0xaa), put_u32(ENTRY + WSE_RECORDS + 4, 0xbb);
  calls.clear();
  call<void>(0x22e9c0, WORLD_STREAM, ENTRY);
  EXPECT_EQ(get_u32(dd + WDN_RES), 0u);
  EXPECT_EQ(get_u8(dd + WDN_FLAGS), 0x00);
  EXPECT_EQ(get_u32(get_u32(dd + WDN_SLOTS) + 8), 0u);
  EXPECT_EQ(get_u32(cb + CN_TRI_BATCH), 0u);
  EXPECT_EQ(get_u32(at(rec160) + REC160_OVERRIDE), 0x1111u);
  EXPECT_EQ(get_u32(at(rec160) + REC160_REPLACED), 0u);
  EXPECT_EQ(calls_of("dtype_record_release"),
            (std::vector<std::string>{"dtype_record_release(aa)", "dtype_record_release(bb)"}));
  EXPECT_TRUE(calls_of("elem_release").empty());  // the element block holds no elements
}

TEST_F(WorldBlocks, BlockWithoutTablesChangesNothing) {
  TwoItems w;
  w.finish();
  Block b;
  b.pad_to(256);
  const u32 block = place_block(w, b);
  const std::vector<u8> before = get_bytes(IMAGE, w.r32(WD_RESIDENT_SIZE));
  call<void>(0x225f10, block, ENTRY);
  call<void>(0x226050, block, ENTRY);
  EXPECT_EQ(get_bytes(IMAGE, w.r32(WD_RESIDENT_SIZE)), before);
  EXPECT_TRUE(calls.empty());
}

// Blocks are file data: records that name an item without its tree, a missing world record, a
// slot beyond its node's slots or memory outside the block are refused before linking.
TEST_F(WorldBlocks, DamagedBlocksAreRefused) {
  TwoItems w;
  w.finish();
  struct Case {
    const char* what;
    const char* reason;
    std::function<void(Block&)> damage;
  } cases[] = {
      {"resource of item 0 (no draw tree)", "without its tree", [](Block& b) {
         const u32 r = b.alloc(DRES_BYTES);
         b.w32(r + DRES_KEY, 7);
         b.list(BLK_RES_COUNT, BLK_RES, {r});
       }},
      {"resource of item 5", "without its tree", [](Block& b) {
         const u32 r = b.alloc(DRES_BYTES);
         b.w32(r + DRES_KEY, 5u << 16);
         b.list(BLK_RES_COUNT, BLK_RES, {r});
       }},
      {"slot 4 of a node with four", "slot index", [](Block& b) {
         const u32 r = b.alloc(DSLOT_BYTES);
         b.w32(r + DSLOT_KEY, (1u << 16) | 7);
         b.w32(r + DSLOT_INDEX, 4);
         b.list(BLK_SLOT_COUNT, BLK_SLOTS, {r});
       }},
      {"triangles past the block", "triangles", [](Block& b) {
         const u32 r = b.alloc(CTB_BYTES);
         b.w32(r + CTB_KEY, 0xffff0000);
         b.w32(r + CTB_COUNT, 1000);
         b.w32(r + CTB_TRIS, b.off(r));
         b.list(BLK_BATCH_COUNT, BLK_BATCHES, {r});
       }},
      {"table offset in the resident image", "block textures", [](Block& b) {
         b.w32(BLK_TEX_COUNT, 1);
         b.w32(BLK_TEX, 0x100);
       }},
      {"override of a missing record", "missing record", [](Block& b) {
         const u32 r = b.alloc(OVR160_BYTES);
         b.w32(r + OVR160_INDEX, 0);
         b.list(BLK_OVR160_COUNT, BLK_OVR160, {r});
       }},
      {"one record listed twice", "rewritten twice", [](Block& b) {
         const u32 r = b.alloc(CEB_BYTES);
         b.w32(r + CEB_KEY, 0xffff0000);
         b.list(BLK_ELEM_COUNT, BLK_ELEMS, {r});
         b.w32(BLK_RES_COUNT, 1);
         b.w32(BLK_RES, b.r32(BLK_ELEMS));  // the same table, rewritten twice
       }},
  };
  for (const Case& k : cases) {
    Block b;
    k.damage(b);
    b.pad_to(512);
    const u32 block = place_block(w, b);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(world_block_ok(ctx, block, BLOCK_OFFSET, u32(b.bytes.size()))) << k.what;
    const std::string line = testing::internal::GetCapturedStderr();
    EXPECT_NE(line.find("[world] streamed block"), std::string::npos) << k.what;
    EXPECT_NE(line.find(k.reason), std::string::npos) << k.what << ": " << line;
  }
}

}  // namespace
}  // namespace world_test
