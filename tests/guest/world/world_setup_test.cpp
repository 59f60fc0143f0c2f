// The world image's set-up after load, the item trees, and the linking of streamed blocks.
#include "guest/draw_methods/draw_vu1.h"
#include "guest/front_end/screen_effects.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include <cstdio>
#include <string>

#include "guest/world/world.h"
#include "tests/guest/world/world_fixture.h"
#include "tests/support/format_tables.h"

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
    w32(WD_CHUNK_COUNT, 1);    // one stream slot
    w32(WD_STREAM_TEX_A, 1);  // room for one streamed texture
  }
};

class WorldSetup : public WorldTest {
 protected:
  // Places the image, which the image check must accept, and sets it up.
  void place_checked_and_set_up(const WorldImage& w) {
    place(w);
    ASSERT_TRUE(world_image_ok(IMAGE, w.r32(WD_RESIDENT_SIZE)));
    world_data_setup(ctx, IMAGE, 0.0f);
  }
};

TEST_F(WorldSetup, RelocatesTreesItemsAndPortalsOnce) {
  TwoItems w;
  w.w32(w.cb + CN_BODY_BELOW, 5);
  w.w32(w.cc + CN_VOLUME_BELOW, 9);
  const u32 block = w.alloc(CEB_BYTES), elems = w.alloc(64);
  w.w32(block + CEB_COUNT, 1);
  w.w32(block + CEB_ELEMS, elems);
  w.w32(w.ca + CN_ELEM_BLOCK, block);
  // The portal's surface data: a chain of one ret (no quadword count: the portal pass calls it).
  const u32 surface = w.alloc(16);
  w.w32(surface, DMATAG_RET);
  w.w32(w.portal0 + WP_SURFACE_DATA, surface);
  w.w32(w.portal0 + WP_SURFACE_TEXTURE, 0x1234);
  w.finish();
  // What the modules held before: the set-up without their records leaves all but the dome's
  // flag alone.
  put_u8(N_DOME_PRESENT, 1);
  put_u8(TINT_ENABLE, 7), put_u32(TINT_RED, 0x77);
  put_u8(L_ENABLE, 7), put_u8(L_RED, 0x77);
  place_checked_and_set_up(w);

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
  EXPECT_EQ(get_u32(at(w.portal0) + WP_SURFACE_DATA), at(surface));
  EXPECT_EQ(get_u32(at(w.portal0) + WP_SURFACE_TEXTURE), 0u);
  // No render-pass record, no renderer record, no environment.
  EXPECT_EQ(s32(get_u32(WORLD_PASS_STATE)), -1);
  EXPECT_EQ(get_u8(N_DOME_PRESENT), 0u);
  EXPECT_EQ(get_f32(WORLD_ENV_SCALE), 1.25f);
  EXPECT_EQ(get_u8(TINT_ENABLE), 7u);
  EXPECT_EQ(get_u32(TINT_RED), 0x77u);
  EXPECT_EQ(get_u8(L_ENABLE), 7u);
  EXPECT_EQ(get_u8(L_RED), 0x77u);
  EXPECT_EQ(get_u8(FOG_ENABLE), 0u);  // the depth fog off
}

TEST_F(WorldSetup, DrawVariantTexturesAndRecords) {
  for (u8 flags : {0, 1}) {
    WorldImage w;
    w.w8(WD_FLAGS, u8(flags | 0x10));
    const u32 tex = w.alloc(2 * TEX_ENTRY_BYTES), s = w.alloc(256);
    w.w32(tex + TEX_ID, 3);
    w.w32(tex + TEX_ENTRY_BYTES + TEX_ID, 5);
    w.w32(tex + TEX_ENTRY_BYTES + 8, s);  // entry 1: slots 0, X, 0
    w.w32(WD_TEX_COUNT, 2);
    w.w32(WD_TEX_ENTRIES, tex);
    w.w32(WD_STREAM_TEX_A, 3);
    w.w32(WD_STREAM_TEX_B, 4);
    // The render-pass record: one backdrop block of six faces, each a set of one backdrop batch
    // with its face data (the four corners at its end), drawn by the backdrop panel's draw.
    const u32 block = w.alloc(4 * 6), data = w.alloc(6 * 96);
    std::vector<u32> faces;
    for (u32 f = 0; f < 6; ++f) {
      const u32 set = w.alloc(DBS_BYTES + DB_BYTES);
      w.w32(set + DBS_COUNT, 1), w.w32(set + DBS_BATCHES, set + DBS_BYTES);
      w.w16(set + DBS_BYTES + DB_TYPE, 0x0010);
      w.w32(set + DBS_BYTES + DB_NODE_DRAW, PANEL_DRAW);
      w.w32(set + DBS_BYTES + DB_MATERIAL, 0xffffffff);
      w.w32(set + DBS_BYTES + DB_DATA, data + 96 * f);
      w.w32(block + 4 * f, set);
      faces.push_back(set);
    }
    const u32 pass = w.table({block});
    w.w32(WD_PASS_RECORD, pass);
    w.w32(WD_PASS_VALUE, 1);
    w.finish();
    place_checked_and_set_up(w);
    EXPECT_EQ(get_u8(WORLD_DRAW_FLAG), flags);
    EXPECT_EQ(get_u32(WORLD_DRAW_PROGRAM), flags ? 48u : 24u);
    EXPECT_EQ(get_u8(RPASS_LIGHT_MODE), flags);
    EXPECT_EQ(get_u32(at(tex) + TEX_ENTRY_BYTES + 8), at(s));
    EXPECT_EQ(get_u32(at(s) + 92), 0xffffffffu);  // laid out: its palette is not resident
    EXPECT_EQ(get_u32(at(tex) + TEX_ENTRY_BYTES + 4), 0u);
    // The material index: the two entries by their ids, room for the 3 + 4 streamed ones.
    EXPECT_EQ(dtype_lookup_indexed(ctx, 3), at(tex));
    EXPECT_EQ(dtype_lookup_indexed(ctx, 5), at(tex) + TEX_ENTRY_BYTES);
    put_words(0x700000, {8, 0, 0, 0, 9, 0, 0, 0});
    dtype_index_add(ctx, 0x700000, 1);
    dtype_index_add(ctx, 0x700010, 1);
    EXPECT_EQ(dtype_lookup_indexed(ctx, 8), 0x700000u);
    EXPECT_EQ(dtype_lookup_indexed(ctx, 9), 0u);  // keys below 2 + 7 only
    // The backdrops bound from the image's base: block, faces, batches and their draw type.
    EXPECT_EQ(get_u32(at(pass)), at(block));
    for (u32 f = 0; f < 6; ++f) {
      const u32 set = at(faces[f]), b = set + DBS_BYTES;
      EXPECT_EQ(get_u32(at(block) + 4 * f), set) << f;
      EXPECT_EQ(get_u32(set + DBS_BATCHES), b) << f;
      EXPECT_EQ(get_u32(b + DB_OWNER), set) << f;
      EXPECT_EQ(get_u32(b + DB_DATA), at(data + 96 * f)) << f;
      EXPECT_EQ(get_u16(b + DB_TYPE), dtype_find(ctx, 0x0010)) << f;
    }
    EXPECT_EQ(get_u32(WORLD_PASS_STATE), 0u);
  }
}

// World textures whose palettes or texels pass the bytes the world came with, measured as the
// pack Surfaces are: a 32 x 32 texture said 1024 and 2048 high, an 8-bit one of 200 palettes,
// and the frames of one whose frame count runs past the file. The world is kept, each gives one
// line as it is checked, and set-up leaves it out (its entry without that Surface, as a texture
// the world does not have, so its material draws untextured); the sound texture beside them is
// laid out as ever.
TEST_F(WorldSetup, ATextureWhoseDataPassesTheWorldIsLeftOutOfIt) {
  render_core_test::plant_format_tables();
  const std::vector<u32> texels(32 * 32, 0x80402010);
  const struct {
    const char* what;
    u16 height;
    s32 format;
    u8 palettes;
    u32 frames;
    const char* why;  // nullptr: kept
  } cases[] = {
      {"sound", 32, 0, 0, 1, nullptr},
      {"1024 high", 1024, 0, 0, 1, "a level's texels do not lie in its bytes"},
      {"2048 high", 2048, 0, 0, 1, "a level's texels do not lie in its bytes"},
      {"200 palettes", 32, 4, 200, 1, "its palettes do not lie in its bytes"},
      {"60 frames", 32, 0, 0, 60, "a level's texels do not lie in its bytes"},
  };
  std::vector<std::vector<u8>> surfaces;
  for (const auto& k : cases) {
    test::FileImage f;
    f.bytes = test::surface_file(32, 32, texels);
    f.w16(SURFACE_HEIGHT, k.height);
    f.w32(SURFACE_FORMAT, u32(k.format));
    f.w32(SURFACE_STORED_FORMAT, u32(k.format));
    f.w8(SURFACE_PALETTE_COUNT, k.palettes);
    f.w32(SURFACE_FRAME_COUNT, k.frames);
    surfaces.push_back(f.bytes);
  }
  WorldImage w;
  w.textures(surfaces);
  w.finish();
  place(w);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(world_image_ok(IMAGE, w.r32(WD_RESIDENT_SIZE))) << "the world kept";
  const std::string err = testing::internal::GetCapturedStderr();
  world_data_setup(ctx, IMAGE, 0.0f);
  const u32 entries = at(w.r32(WD_TEX_ENTRIES));
  std::string lines;
  for (u32 i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const u32 entry = entries + TEX_ENTRY_BYTES * i, s = at(w.r32(w.r32(WD_TEX_ENTRIES) +
                                                                   TEX_ENTRY_BYTES * i + TEX_SURFACES));
    EXPECT_EQ(dtype_lookup_indexed(ctx, s32(i)), entry) << "its material all the same";
    if (cases[i].why == nullptr) {
      EXPECT_EQ(get_u32(entry + TEX_SURFACES), s);
      EXPECT_EQ(get_u32(s + SURFACE_LEVEL_DATA), s + SURFACE_HEADER_BYTES) << "laid out";
      continue;
    }
    EXPECT_EQ(get_u32(entry + TEX_SURFACES), 0u) << "left out";
    EXPECT_EQ(get_u32(s + SURFACE_LEVEL_DATA), 0u) << "not laid out";
    char line[128];
    std::snprintf(line, sizeof line, "[world] texture %u at 0x%08x left out: %s\n", i, s,
                  cases[i].why);
    lines += line;
  }
  EXPECT_EQ(err, lines) << "one line each";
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
    put_u8(TINT_ENABLE, 1);
    place_and_set_up(w);
    EXPECT_EQ(get_f32(WORLD_ENV_RED), 16.0f);
    EXPECT_EQ(get_f32(WORLD_ENV_GREEN), 32.0f);
    EXPECT_EQ(get_f32(WORLD_ENV_BLUE), 255.0f);
    EXPECT_EQ(get_f32(WORLD_ENV_FLOAT_A), 3.5f);
    EXPECT_EQ(get_f32(WORLD_ENV_SCALE), k.expect);
    EXPECT_EQ(get_f32(WORLD_ENV_ANGLE), fpu_mul(90.0f, 0.017453292f));
    EXPECT_EQ(get_u8(L_ENABLE), 1u);
    EXPECT_EQ((std::vector<u32>{get_u8(L_RED), get_u8(L_GREEN), get_u8(L_BLUE)}),
              (std::vector<u32>{1, 2, 3}));
    EXPECT_EQ(get_u8(TINT_ENABLE), 0u);
    EXPECT_EQ((std::vector<u32>{get_u32(TINT_RED), get_u32(TINT_GREEN), get_u32(TINT_BLUE)}),
              (std::vector<u32>{9, 8, 7}));
  }
}

TEST_F(WorldSetup, OverridesStackOneLevelAndBindTheirResources) {
  WorldImage w;
  // The records' override links are empty in the file (the check refuses any other).
  const u32 rec160 = w.alloc(2 * REC160_BYTES);
  w.w32(WD_REC160, rec160);
  w.w32(WD_REC160_COUNT, 2);
  // A resource of one entry holding one batch of draw type 0x1012 with its data.
  const u32 res = w.alloc(DRES_BYTES), entry = w.alloc(DBS_BYTES + DB_BYTES), data = w.alloc(16);
  w.w32(res + DRES_COUNT, 1), w.w32(res + DRES_ENTRIES, w.table({entry}));
  w.w32(entry + DBS_COUNT, 1), w.w32(entry + DBS_BATCHES, entry + DBS_BYTES);
  w.w16(entry + DBS_BYTES + DB_TYPE, 0x1012);
  w.w32(entry + DBS_BYTES + DB_DATA, data);
  w.w16(entry + DBS_BYTES + DBATCH_NO_CHAIN, 1);
  const u32 ovr = w.alloc(2 * OVR160_BYTES);
  for (u32 i = 0; i < 2; ++i) w.w32(ovr + OVR160_BYTES * i + OVR160_INDEX, 1);
  w.w32(ovr + OVR160_RES_COUNT, 1);
  w.w32(ovr + OVR160_RES, w.table({res}));
  const u32 pairs = w.alloc(16), paired = w.alloc(16);
  w.w32(pairs + 0, 1), w.w32(pairs + 4, paired);
  w.w32(pairs + 12, 0x30);  // a pair whose +0 is 0 keeps its word
  w.w32(ovr + OVR160_PAIR_COUNT, 2);
  w.w32(ovr + OVR160_PAIRS, pairs);
  w.w32(WD_OVR160, ovr);
  w.w32(WD_OVR160_COUNT, 2);
  // A 24-byte record overridden by one element with a triangle batch, parts and an element block.
  const u32 rec24 = w.alloc(REC24_BYTES), batch = w.alloc(CTB_BYTES), tris = w.alloc(64);
  w.w32(batch + CTB_COUNT, 1), w.w32(batch + CTB_TRIS, tris);
  const u32 parts = w.alloc(2 * OVR24_PART_BYTES), part_a = w.alloc(16);
  w.w16(parts + OVR24_PART_FLAG_A, 1), w.w32(parts + OVR24_PART_REF_A, part_a);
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
  place_checked_and_set_up(w);

  const u32 r1 = at(rec160) + REC160_BYTES;
  EXPECT_EQ(get_u32(r1 + REC160_OVERRIDE), at(ovr) + OVR160_BYTES);
  EXPECT_EQ(get_u32(r1 + REC160_REPLACED), at(ovr));
  // Bound once: its entry and batch relocated, the batch given its type's callbacks, handed to
  // the registry, and the entry marked.
  const u32 bound = at(entry) + DBS_BYTES;
  EXPECT_EQ(get_u32(at(res) + DRES_ENTRIES), at(w.r32(res + DRES_ENTRIES)));
  EXPECT_EQ(get_u32(bound + DB_OWNER), at(entry));
  EXPECT_EQ(get_u32(bound + DB_DATA), at(data));
  EXPECT_EQ(get_u32(bound + DB_MAT_BEGIN), DTYPE_CB_BEGIN);
  EXPECT_EQ(get_u16(bound + DB_TYPE), dtype_find(ctx, 0x1012));
  EXPECT_EQ(get_u8(at(entry) + DRBE_BYTE2), DRAW_RES_ENTRY_BOUND);
  EXPECT_EQ(get_u32(at(pairs) + 4), at(paired));
  EXPECT_EQ(get_u32(at(pairs) + 12), 0x30u);
  EXPECT_EQ(get_u32(at(rec24) + REC24_OVERRIDE), at(o24));
  EXPECT_EQ(get_u32(at(batch) + CTB_TRIS), at(tris));
  EXPECT_EQ(get_u32(at(parts) + OVR24_PART_REF_A), at(part_a));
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

constexpr u32 BLOCK_OFFSET = 0x80000;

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
  // Places the set-up world and the block (read into a stream slot of the page map); the block
  // address.
  u32 place_block(const TwoItems& w, const Block& b) {
    place_and_set_up(w);
    block_ = map_block(BLOCK_OFFSET, b);
    for (u32 k = 0; k < WSE_BYTES; k += 4) put_u32(ENTRY + k, 0);
    put_u32(ENTRY + WSE_ITEMS, 0x6);
    put_u32(ENTRY + WSE_OFFSET, BLOCK_OFFSET);
    return block_;
  }
  u32 blk(u32 local) const { return block_ + local; }
  static constexpr u32 ENTRY = 0x700000, CALLBACK = 0x0e7300;
  u32 block_ = 0;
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
  // The attached resource holds one entry of one batch of draw type 0x1012.
  const u32 res_attached = b.alloc(DRES_BYTES), res_none = b.alloc(DRES_BYTES);
  const u32 res_entry = b.alloc(DBS_BYTES + DB_BYTES);
  b.w32(res_entry + DBS_COUNT, 1), b.w32(res_entry + DBS_BATCHES, b.off(res_entry + DBS_BYTES));
  b.w16(res_entry + DBS_BYTES + DB_TYPE, 0x1012);
  b.w16(res_entry + DBS_BYTES + DBATCH_NO_CHAIN, 1);
  b.w32(res_attached + DRES_COUNT, 1);
  b.w32(res_attached + DRES_ENTRIES, b.off(b.table({b.off(res_entry)})));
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
  EXPECT_EQ(dtype_lookup_indexed(ctx, 0), blk(tex));  // registered under its id

  put_u32(at(rec160) + REC160_OVERRIDE, 0x1111);
  call<void>(0x226050, block, ENTRY);
  const u32 dd = at(w.dd), cb = at(w.cb), cc = at(w.cc);
  EXPECT_EQ(get_u32(dd + WDN_RES), blk(res_attached));
  EXPECT_EQ(get_u8(dd + WDN_FLAGS), 0x80);
  // Bound for the stream entry: the batch's draw-type slot joins the entry's records.
  const u32 batch0 = blk(res_entry) + DBS_BYTES;
  EXPECT_EQ(get_u32(batch0 + DB_OWNER), blk(res_entry));
  EXPECT_EQ(get_u16(batch0 + DB_TYPE), dtype_find(ctx, 0x1012));
  ASSERT_EQ(get_u32(ENTRY + WSE_RECORD_COUNT), 1u);
  const u32 slot_record = get_u32(ENTRY + WSE_RECORDS);
  EXPECT_EQ(slot_record, dtype_slot(dtype_entry(dtype_find(ctx, 0x1012)), get_u32(batch0 + DB_SLOT)));
  EXPECT_EQ(get_u32(slot_record + DTS_REFS), 1u);
  EXPECT_EQ(get_u32(get_u32(dd + WDN_SLOTS) + 8), blk(slot));
  EXPECT_EQ(get_u32(cb + CN_TRI_BATCH), blk(batch));
  EXPECT_EQ(get_u32(blk(batch_none) + CTB_TRIS), blk(tris));  // relocated, not attached
  EXPECT_EQ(get_u32(cc + CN_ELEM_BLOCK), blk(elems));
  EXPECT_EQ(get_u32(at(rec160) + REC160_OVERRIDE), blk(ovr));
  EXPECT_EQ(get_u32(at(rec160) + REC160_REPLACED), 0x1111u);

  // The driver's unlink takes it all off again. The world callback (a game function) would see
  // each released element.
  u32 released = 0;
  on_call(CALLBACK, [&](GuestContext&) { ++released; });
  world_set_callback(ctx, CALLBACK);
  call<void>(0x22e9c0, WORLD_STREAM, ENTRY);
  EXPECT_EQ(get_u32(dd + WDN_RES), 0u);
  EXPECT_EQ(get_u8(dd + WDN_FLAGS), 0x00);
  EXPECT_EQ(get_u32(get_u32(dd + WDN_SLOTS) + 8), 0u);
  EXPECT_EQ(get_u32(cb + CN_TRI_BATCH), 0u);
  EXPECT_EQ(get_u32(at(rec160) + REC160_OVERRIDE), 0x1111u);
  EXPECT_EQ(get_u32(at(rec160) + REC160_REPLACED), 0u);
  EXPECT_EQ(get_u32(slot_record + DTS_REFS), 0u);  // the entry's draw-type slot given back
  EXPECT_EQ(released, 0u);  // the element block holds no elements
}

// A streamed block's texture is held to the block's bytes the same way: one whose texels pass
// them is left out as the block is checked (one line), the block kept and its other texture laid
// out; a later block read into the same slot is measured afresh.
TEST_F(WorldBlocks, ABlockTextureWhoseTexelsPassTheBlockIsLeftOut) {
  render_core_test::plant_format_tables();
  for (u16 height : {256, 32}) {
    SCOPED_TRACE(height);
    TwoItems w;
    w.finish();
    Block b;
    const u32 tex = b.alloc(2 * TEX_ENTRY_BYTES);
    u32 s[2];
    for (u32 i = 0; i < 2; ++i) {
      const std::vector<u8> file = test::surface_file(32, i == 0 ? 32 : height, {});
      s[i] = b.alloc(u32(file.size()) + 32 * 32 * 4, 128);
      std::memcpy(&b.bytes[s[i]], file.data(), file.size());
      b.w32(tex + TEX_ENTRY_BYTES * i + TEX_ID, i);
      b.w32(tex + TEX_ENTRY_BYTES * i + TEX_SURFACES, b.off(s[i]));
    }
    b.list(BLK_TEX_COUNT, BLK_TEX, {tex, tex + TEX_ENTRY_BYTES});
    const u32 block = place_block(w, b);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(world_block_ok(ctx, block, BLOCK_OFFSET, u32(b.bytes.size())));
    const std::string err = testing::internal::GetCapturedStderr();
    call<void>(0x225f10, block, ENTRY);
    EXPECT_EQ(get_u32(blk(tex) + TEX_SURFACES), blk(s[0]));
    const bool out = height > 32;
    EXPECT_EQ(get_u32(blk(tex) + TEX_ENTRY_BYTES + TEX_SURFACES), out ? 0u : blk(s[1]));
    char line[128];
    std::snprintf(line, sizeof line,
                  "[world] texture 1 at 0x%08x left out: a level's texels do not lie in its "
                  "bytes\n",
                  blk(s[1]));
    EXPECT_EQ(err, out ? line : "");
  }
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
  EXPECT_EQ(get_u32(ENTRY + WSE_RECORD_COUNT), 0u);
  EXPECT_EQ(dtype_lookup_indexed(ctx, 0), 0u);
}

// Set-up and binding reach a block's records through the page map, which must map every page of
// its bytes where they lie: a block whose last page it does not map (its offsets would translate
// into page 0), or that starts within a page and ends past the pages mapped, is refused; mapped
// whole, it is accepted. A block of one page at an offset no page of the map holds lies where
// that offset translates, at address 0 or in the page at 0: it is refused with none of its words
// read (its header was once read from there).
TEST_F(WorldBlocks, ABlockIsAcceptedOnlyWhenThePageMapMapsItWhole) {
  TwoItems w;
  w.finish();
  const struct {
    const char* what;
    u32 offset, mapped, bytes;  // mapped 0: no slot mapped
    bool accepted;
  } cases[] = {
      {"mapped whole", BLOCK_OFFSET, 4096, 4096, true},
      {"its last page not mapped", BLOCK_OFFSET, 2048, 4096, false},
      {"starting within a page", BLOCK_OFFSET + 1024, 4096, 4096, false},
      {"of one page at address 0", 0x80000000, 0, 2048, false},
      {"of one page in the page at address 0", 0x80000100, 0, 1024, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Block b;
    b.pad_to(k.bytes);
    place_and_set_up(w);
    if (k.mapped != 0) pagemap_map_slot(ctx, k.offset, k.mapped);
    const u32 block = pagemap_translate(ctx, k.offset);
    if (k.mapped != 0) put_bytes(block, b.bytes);
    testing::internal::CaptureStderr();
    EXPECT_EQ(world_block_ok(ctx, block, k.offset, k.bytes), k.accepted);
    const std::string line = testing::internal::GetCapturedStderr();
    if (!k.accepted) {
      EXPECT_NE(line.find("block not mapped where it lies"), std::string::npos) << line;
    }
  }
}

// Blocks are file data: records that name an item without its tree, a missing world record, a
// slot beyond its node's slots or memory outside the block are refused before linking.
TEST_F(WorldBlocks, DamagedBlocksAreRefused) {
  TwoItems w;
  w.w32(WD_REC24, w.alloc(REC24_BYTES)), w.w32(WD_REC24_COUNT, 1);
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
      {"triangles counted at offset 0", "triangles counted without their table", [](Block& b) {
         const u32 r = b.alloc(CTB_BYTES);
         b.w32(r + CTB_KEY, 0xffff0000);
         b.w32(r + CTB_COUNT, 405000);
         b.list(BLK_BATCH_COUNT, BLK_BATCHES, {r});
       }},
      {"an override's part triangles counted at offset 0", "triangles counted without their table",
       [](Block& b) {
         const u32 r = b.alloc(OVR24_BYTES), e = b.alloc(OVR24_ELEM_BYTES), t = b.alloc(CTB_BYTES);
         b.w32(r + OVR24_ELEM_COUNT, 1);
         b.w32(r + OVR24_ELEMS, b.off(e));
         b.w32(e + OVR24_ELEM_BATCH, b.off(t));
         b.w32(t + CTB_COUNT, 0x7fffffff);
         b.list(BLK_OVR24_COUNT, BLK_OVR24, {r});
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
      {"a texture Surface in the block's header", "texture surface", [](Block& b) {
         const u32 t = b.alloc(TEX_ENTRY_BYTES);
         b.w32(t + TEX_SURFACES, b.off(BLK_RES_COUNT));
         b.list(BLK_TEX_COUNT, BLK_TEX, {t});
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
