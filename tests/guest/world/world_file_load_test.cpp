// The world file load through the real file service, its header rules, the checks of the image
// read, the per-item entries, the summary log, the world state's destructor and the whole load.
#include <algorithm>

#include "guest/effect_renderers/effect_renderers.h"
#include "guest/render_lists/render_lists.h"
#include "guest/world/world_private.h"
#include "guest/world/world_view.h"
#include "runtime/core/heap_refusal.h"
#include "runtime/host/diag.h"
#include "tests/guest/world/world_fixture.h"

namespace world_test {
namespace {

using namespace guest;

class WorldFile : public WorldTest {
 protected:
  // Writes the file, loads it; the result of world_file_load, the [world] lines in `diag`.
  u32 load(const std::vector<u8>& file) {
    make_file("LEVEL.WLD", file);
    if (!iop_up) bring_iop_up();
    put_string(NAME, "LEVEL.WLD");
    // As the world unload does: the last load's image request is ended.
    if (get_u32(WORLD_FILE_REQUEST) != 0) iopcmd_file_read_sync(ctx, WORLD_FILE_REQUEST);
    log_clear(ctx);
    testing::internal::CaptureStderr();
    const u32 r = call<u32>(0x228690, WORLD_STATE, NAME);
    diag = testing::internal::GetCapturedStderr();
    return r;
  }
  static WorldImage small_world() {
    WorldImage w;
    const u32 item = w.item("room");
    const u32 root = w.node(CN_BYTES, 0, 0);
    w.w32(item + WI_COLL_ROOT, root);
    w.finish();
    return w;
  }
  // One render pass: a backdrop block of six faces, each a set of one batch with the face's
  // data, drawn by the backdrop panel's draw (which sends no data of a batch of no quadwords);
  // the sets' offsets.
  static std::vector<u32> backdrop(WorldImage& w) {
    const u32 block = w.alloc(4 * 6), data = w.alloc(96);
    std::vector<u32> faces;
    for (u32 f = 0; f < 6; ++f) {
      const u32 set = w.alloc(DBS_BYTES + DB_BYTES);
      w.w32(set + DBS_COUNT, 1), w.w32(set + DBS_BATCHES, set + DBS_BYTES);
      w.w16(set + DBS_BYTES + DB_TYPE, BACKDROP_TYPE);
      w.w32(set + DBS_BYTES + DB_NODE_DRAW, PANEL_DRAW);
      w.w32(set + DBS_BYTES + DB_DATA, data);
      w.w32(block + 4 * f, set);
      faces.push_back(set);
    }
    w.w32(WD_PASS_RECORD, w.table({block}));
    w.w32(WD_PASS_VALUE, 1);
    return faces;
  }
  // The page map's layout: page size, resident bytes, slots, slot size, logical size.
  std::vector<u32> page_map() {
    std::vector<u32> out;
    for (u32 f : {PM_PAGE, PM_RESIDENT, PM_SLOTS, PM_SLOT_SIZE, PM_LOGICAL})
      out.push_back(get_u32(PAGEMAP + f));
    return out;
  }
  std::vector<std::string> lines_with(const std::string& what) {
    std::vector<std::string> out;
    for (const std::string& l : log_lines())
      if (l.find(what) != std::string::npos) out.push_back(l);
    return out;
  }
  std::string diag;
};

TEST_F(WorldFile, LoadsTheHeaderThenTheResidentImage) {
  WorldImage w = small_world();
  w.w32(WD_CHUNK_COUNT, 3);
  w.w32(WD_BUDGET, 0x80000);
  ASSERT_EQ(load(w.bytes), 1u);
  EXPECT_EQ(get_u32(WORLD_DATA_WORD), IMAGE);
  EXPECT_EQ(get_bytes(IMAGE, u32(w.bytes.size())), w.bytes);
  EXPECT_EQ(page_map(), (std::vector<u32>{2048, w.r32(WD_RESIDENT_SIZE), 3, 0x8000, 0x80000}));
  // The header's request was ended; the image's stays open for the streamed blocks.
  const u32 id = get_u32(WORLD_FILE_REQUEST);
  u32 open = 0;
  for (u32 k = 0; k < 8; ++k) open += get_u8(slot_at(k) + SL_FREE) == 0 ? 1 : 0;
  EXPECT_EQ(open, 1u);
  EXPECT_EQ(get_u32(slot_at(0) + SL_ID) == id || get_u32(slot_at(1) + SL_ID) == id, true);
  EXPECT_GT(frames, 1);
  EXPECT_TRUE(log_lines().empty());
}

// A file that holds less than its header's resident size claims: the image is checked against
// the bytes the read moved, although the memory behind them holds the rest of the image (as an
// earlier load left it there); the whole file loads as before.
TEST_F(WorldFile, TheImageIsCheckedAgainstTheBytesRead) {
  WorldImage w = small_world();
  const std::vector<u8> whole = w.bytes;
  const u32 items = w.r32(WD_ITEMS);
  ASSERT_GT(items, WD_HEADER_BYTES);
  for (const u32 held : {u32(whole.size()), items}) {
    SCOPED_TRACE(held);
    pagemap_reset(ctx);
    put_u32(HEAP_BOTTOM_WORD, HEAP);  // the page map's block at IMAGE again
    put_u32(HEAP_FREE_WORD, HEAP_BYTES);
    put_bytes(IMAGE, whole);
    const u32 result = load(std::vector<u8>(whole.begin(), whole.begin() + held));
    EXPECT_EQ(result, held == whole.size() ? 1u : 0u);
    EXPECT_EQ(get_u32(WORLD_DATA_WORD), held == whole.size() ? IMAGE : 0u);
    EXPECT_EQ(diag.find("[world]") != std::string::npos, held != whole.size()) << diag;
    put_u32(WORLD_DATA_WORD, 0);
  }
}

TEST_F(WorldFile, HeaderFailuresLogOnceAndLoadNothing) {
  struct Case {
    const char* what;
    std::function<void(WorldImage&)> damage;
    std::vector<std::string> log;
  } cases[] = {
      {"magic", [](WorldImage& w) { w.w8(2, 'X'); }, {"bad magic"}},
      {"version 56", [](WorldImage& w) { w.w32(WD_VERSION, 56); }, {"version 56 want 57"}},
      {"version 58", [](WorldImage& w) { w.w32(WD_VERSION, 58); }, {"version 58 want 57"}},
      {"page size 0", [](WorldImage& w) { w.w32(WD_PAGE_SIZE, 0); }, {"bad sizes"}},
      {"page size 3000", [](WorldImage& w) { w.w32(WD_PAGE_SIZE, 3000); }, {"bad sizes"}},
      {"size not a multiple", [](WorldImage& w) { w.w32(WD_SIZE_24, 1000); }, {"bad sizes"}},
      // Beyond the game's rules: an image larger than the memory budget is refused by us.
      {"resident over budget", [](WorldImage& w) { w.w32(WD_BUDGET, 2048); }, {}},
  };
  for (const Case& k : cases) {
    WorldImage w = small_world();
    k.damage(w);
    pagemap_reset(ctx);
    EXPECT_EQ(load(w.bytes), 0u) << k.what;
    EXPECT_EQ(log_lines(), k.log) << k.what;
    EXPECT_EQ(page_map(), (std::vector<u32>{0, 0, 0, 0, 0})) << k.what;  // not laid out
    EXPECT_EQ(get_u32(WORLD_DATA_WORD), 0u) << k.what;
    EXPECT_EQ(diag.find("[world] world file refused") != std::string::npos, k.log.empty()) << k.what;
  }
}

TEST_F(WorldFile, ReadStatusesOfTheTwoReads) {
  put_string(NAME, "MISSING.WLD");
  bring_iop_up();
  log_clear(ctx);
  EXPECT_EQ(call<u32>(0x228690, WORLD_STATE, NAME), 0u);
  EXPECT_EQ(log_lines(), std::vector<std::string>{"not read MISSING.WLD"});
  // A read that ends without data fails without a line.
  forced_status = FILE_ENDED_EMPTY;
  log_clear(ctx);
  EXPECT_EQ(call<u32>(0x228690, WORLD_STATE, NAME), 0u);
  EXPECT_TRUE(log_lines().empty());
}

// The page map lays the stream slots one after another behind the resident image, and a slot's
// pages one after another in it; streamed blocks' packets go out by DMA in whole quadwords, so a
// header whose chunk size or page size would start a slot or a page off its quadwords is refused
// before anything is laid out. A chunk size of whole quadwords that is no whole number of pages
// loads as before.
TEST_F(WorldFile, StreamSlotsStartOnQuadwords) {
  const struct {
    u32 page, chunk;
    bool loads;
  } cases[] = {
      {2048, 0x8000, true}, {2048, 0x8010, true}, {16, 0x8000, true},
      {2048, 0x10ff, false}, {2048, 0x1001, false}, {2048, 0xffff, false}, {2048, 0x8008, false},
      {8, 0x8000, false},   {1, 0x8000, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "page " << k.page << " chunk " << k.chunk);
    WorldImage w = small_world();
    w.w32(WD_PAGE_SIZE, k.page);
    w.w32(WD_CHUNK_SIZE, k.chunk);
    w.w32(WD_CHUNK_COUNT, 3);
    w.w32(WD_BUDGET, 0x80000);
    pagemap_reset(ctx);
    put_u32(HEAP_BOTTOM_WORD, HEAP);  // the page map's block at IMAGE again
    put_u32(HEAP_FREE_WORD, HEAP_BYTES);
    put_u32(WORLD_DATA_WORD, 0);
    EXPECT_EQ(load(w.bytes), k.loads ? 1u : 0u);
    EXPECT_EQ(diag.find("[world] world file refused") == std::string::npos, k.loads) << diag;
    if (!k.loads) {
      EXPECT_EQ(get_u32(PAGEMAP + PM_BLOCK), 0u);  // not laid out
      EXPECT_EQ(get_u32(PAGEMAP + PM_SLOTS), 0u);
      continue;
    }
    ASSERT_EQ(get_u32(PAGEMAP + PM_SLOTS), 3u);
    for (u32 i = 0; i < 3; ++i) {
      const u32 slot = get_u32(get_u32(PAGEMAP + PM_SLOT_PTRS) + 4 * i);
      EXPECT_EQ(get_u32(slot + PSLOT_MEMORY) % 16, 0u) << "slot " << i;
    }
  }
}

TEST_F(WorldFile, HeaderSizeRules) {
  struct Case {
    s32 page, budget, s16, resident, s24;
    u32 ok;
  } cases[] = {
      {2048, 0, 0, 4096, 0, 1},        {2048, 4096, 2048, 4096, 6144, 1},
      {0, 0, 0, 0, 0, 0},              {3000, 3000, 3000, 3000, 3000, 0},
      {2048, 4096, 1000, 4096, 0, 0},  {2048, 4096, 0, 4096, -2048, 1},
      {-2147483647 - 1, 0, 0, 0, 0, 1},
  };
  constexpr u32 H = 0x700000;
  for (const Case& k : cases) {
    put_u32(H + WD_PAGE_SIZE, u32(k.page));
    put_u32(H + WD_BUDGET, u32(k.budget));
    put_u32(H + WD_SIZE_16, u32(k.s16));
    put_u32(H + WD_RESIDENT_SIZE, u32(k.resident));
    put_u32(H + WD_SIZE_24, u32(k.s24));
    EXPECT_EQ(call<u32>(0x226da0, H), k.ok) << k.page << " " << k.s16;
  }
  put_bytes(H, {'W', 'R', 'L', 'D'});
  EXPECT_EQ(call<u32>(0x226d30, H), 1u);
  put_u8(H + 3, 'd');
  EXPECT_EQ(call<u32>(0x226d30, H), 0u);
}

// The image is file data: what set-up would follow must hold together, or the load fails.
TEST_F(WorldFile, DamagedImagesAreRefused) {
  struct Case {
    const char* what;
    const char* reason;
    std::function<void(WorldImage&)> damage;
  } cases[] = {
      {"33 items", "item count", [](WorldImage& w) { w.w32(WD_ITEM_COUNT, 33); }},
      {"a child that is the root", "parent link", [](WorldImage& w) {
         const u32 root = w.r32(w.item_offsets[0] + WI_COLL_ROOT);
         w.w32(root + NODE_CHILD_COUNT, 1);
         w.w32(root + NODE_CHILDREN, root);
       }},
      {"nine children", "child count", [](WorldImage& w) {
         w.w32(w.r32(w.item_offsets[0] + WI_COLL_ROOT) + NODE_CHILD_COUNT, 9);
       }},
      {"a wrong parent link", "parent link", [](WorldImage& w) {
         const u32 root = w.r32(w.item_offsets[0] + WI_COLL_ROOT);
         const u32 child = w.node(CN_BYTES, root, 1);
         w.w32(child + NODE_PARENT, child);
       }},
      {"a chain of 70 nodes", "too deep", [](WorldImage& w) {
         u32 n = w.r32(w.item_offsets[0] + WI_COLL_ROOT);
         for (int i = 0; i < 70; ++i) n = w.node(CN_BYTES, n, u32(i + 1));
       }},
      {"a body list in the file", "lists not empty", [](WorldImage& w) {
         w.w32(w.r32(w.item_offsets[0] + WI_COLL_ROOT) + CN_BODY_HEAD, 0x40);
       }},
      {"two items on one tree", "rewritten twice", [](WorldImage& w) {
         const u32 item = w.item("twin");
         w.w32(item + WI_COLL_ROOT, w.r32(w.item_offsets[0] + WI_COLL_ROOT));
         w.finish();
       }},
      {"a tree outside the image", "collision tree", [](WorldImage& w) {
         w.w32(w.item_offsets[0] + WI_COLL_ROOT, 0x7ffff0);
       }},
      {"a portal index beyond the portals", "item portal index", [](WorldImage& w) {
         w.w32(w.item_offsets[0] + WI_PORTAL_COUNT, 1);
         w.w32(w.item_offsets[0] + WI_PORTAL_LIST, w.table({0}));
       }},
      // An item's own index picks its driver state and its visit entry: it names an item.
      {"an item index past the items", "item index",
       [](WorldImage& w) { w.w32(w.item_offsets[0] + WI_INDEX, 1); }},
      {"an item index in the high half", "item index",
       [](WorldImage& w) { w.w32(w.item_offsets[0] + WI_INDEX, 0x00ff0000); }},
      {"a negative item index", "item index",
       [](WorldImage& w) { w.w32(w.item_offsets[0] + WI_INDEX, 0xffffffff); }},
      {"a negative portal depth", "portal depth", [](WorldImage& w) {
         const u32 p = w.alloc(WP_BYTES);
         w.w32(p + WP_DEPTH_1, u32(-1));
         w.w32(WD_PORTALS, p), w.w32(WD_PORTAL_COUNT, 1);
       }},
      {"a linked side 2", "portal link", [](WorldImage& w) {
         const u32 p = w.alloc(WP_BYTES);
         w.w16(p + WP_FLAGS, WP_FLAG_LINKED);
         w.w32(p + WP_LINK_1, 0), w.w32(p + WP_LINK_SIDE_1, 2);
         w.w32(WD_PORTALS, p), w.w32(WD_PORTAL_COUNT, 1);
       }},
      // -1 is a side without link; a link below it would be taken as a portal's index.
      {"a linked side's link below -1", "portal link", [](WorldImage& w) {
         const u32 p = w.alloc(WP_BYTES);
         w.w16(p + WP_FLAGS, WP_FLAG_LINKED);
         w.w32(p + WP_LINK_0, u32(-2)), w.w32(p + WP_LINK_SIDE_0, 0);
         w.w32(p + WP_LINK_1, u32(-1)), w.w32(p + WP_LINK_SIDE_1, u32(-1));
         w.w32(WD_PORTALS, p), w.w32(WD_PORTAL_COUNT, 1);
       }},
      {"a linked side's link in the high half", "portal link", [](WorldImage& w) {
         const u32 p = w.alloc(WP_BYTES);
         w.w16(p + WP_FLAGS, WP_FLAG_LINKED);
         w.w32(p + WP_LINK_0, u32(-1)), w.w32(p + WP_LINK_SIDE_0, u32(-1));
         w.w32(p + WP_LINK_1, 0xff000001), w.w32(p + WP_LINK_SIDE_1, 1);
         w.w32(WD_PORTALS, p), w.w32(WD_PORTAL_COUNT, 1);
       }},
      {"a block id beyond the sources", "block id", [](WorldImage& w) {
         w.sources({{0x10000, 0x800}});
         w.block_list(w.item_offsets[0], {1});
       }},
      {"a chunk larger than a stream chunk", "chunk larger", [](WorldImage& w) {
         w.sources({{0x10000, 0x9000}});
       }},
      // A block is read in whole 2048-byte units: 0x8001 bytes take 0x8800 of the slot.
      {"a chunk that its units make larger", "chunk larger", [](WorldImage& w) {
         w.w32(WD_CHUNK_SIZE, 0x8100);
         w.sources({{0x10000, 0x8001}});
       }},
      // Set-up writes into the Surfaces it lays out: one in the header would change the counts
      // that were checked (the item count, the item table).
      {"a texture Surface in the header", "texture surface", [](WorldImage& w) {
         w.w32(WD_TEX_COUNT, 1);
         w.w32(WD_TEX_ENTRIES, w.alloc(TEX_ENTRY_BYTES));
         w.w32(w.r32(WD_TEX_ENTRIES) + TEX_SURFACES, 16);
       }},
      {"a Surface over an item's portal index", "a value set-up overwrites", [](WorldImage& w) {
         const u32 p = w.alloc(WP_BYTES), list = w.table({0});
         w.w32(WD_PORTALS, p), w.w32(WD_PORTAL_COUNT, 1);
         w.w32(w.item_offsets[0] + WI_PORTAL_COUNT, 1);
         w.w32(w.item_offsets[0] + WI_PORTAL_LIST, list);
         w.alloc(140);  // the rest of the Surface
         w.w32(WD_TEX_COUNT, 1);
         w.w32(WD_TEX_ENTRIES, w.alloc(TEX_ENTRY_BYTES));
         w.w32(w.r32(WD_TEX_ENTRIES) + TEX_SURFACES, list - SURFACE_LEVEL_DATA);
       }},
      {"two Surfaces laid out over each other", "overlap", [](WorldImage& w) {
         const u32 s = w.alloc(2 * 140);
         w.w32(WD_TEX_COUNT, 1);
         w.w32(WD_TEX_ENTRIES, w.alloc(TEX_ENTRY_BYTES));
         w.w32(w.r32(WD_TEX_ENTRIES) + TEX_SURFACES, s);
         w.w32(w.r32(WD_TEX_ENTRIES) + TEX_SURFACES + 4, s + 64);
       }},
      {"a Surface of eight levels", "texture levels", [](WorldImage& w) {
         const u32 s = w.alloc(140);
         w.w8(s + SURFACE_LEVEL_COUNT, 8);
         w.w32(WD_TEX_COUNT, 1);
         w.w32(WD_TEX_ENTRIES, w.alloc(TEX_ENTRY_BYTES));
         w.w32(w.r32(WD_TEX_ENTRIES) + TEX_SURFACES, s);
       }},
      {"a three-plane Surface that is its own plane", "three-plane", [](WorldImage& w) {
         const u32 s = w.alloc(140);
         w.w32(s + SURFACE_FORMAT, u32(SURFACE_FMT_PLANAR_FIRST));
         w.w32(WD_TEX_COUNT, 1);
         w.w32(WD_TEX_ENTRIES, w.alloc(TEX_ENTRY_BYTES));
         w.w32(w.r32(WD_TEX_ENTRIES) + TEX_SURFACES, s);
       }},
      {"an item's pass key past the pass table", "item pass key", [](WorldImage& w) {
         w.w32(WD_PASS_RECORD, w.table({0x100}));
         w.w32(w.item_offsets[0] + WI_PASS_KEY, 0x40000000);
       }},
      {"a height grid whose samples leave the image", "height grid samples", [](WorldImage& w) {
         const u32 g = w.alloc(48), samples = w.alloc(8);
         w.w32(g + WG_COLUMNS, 100), w.w32(g + WG_ROWS, 100), w.w32(g + WG_SAMPLES, samples);
         w.w32(WD_SUBSTATE, g);
       }},
      {"a height grid without samples", "height grid samples", [](WorldImage& w) {
         const u32 g = w.alloc(48);
         w.w32(g + WG_COLUMNS, 2), w.w32(g + WG_ROWS, 2);
         w.w32(WD_SUBSTATE, g);
       }},
      {"a negative pass key", "item pass key", [](WorldImage& w) {
         w.w32(WD_PASS_RECORD, w.table({0x100}));
         w.w32(w.item_offsets[0] + WI_PASS_KEY, u32(-1));
       }},
      // A prop's binding walks the records by their count: counted, they need their table.
      {"160-byte records without their table", "160-byte records",
       [](WorldImage& w) { w.w32(WD_REC160_COUNT, 2); }},
      {"24-byte records without their table", "24-byte records",
       [](WorldImage& w) { w.w32(WD_REC24_COUNT, 1); }},
      // A record's override links are the run-time's: a word there in the file would be taken
      // for an override (a prop draws the parts it names).
      {"a 160-byte record with an override in the file", "override links not empty",
       [](WorldImage& w) {
         const u32 r = w.alloc(REC160_BYTES);
         w.w32(r + REC160_OVERRIDE, 0x40);
         w.w32(WD_REC160, r), w.w32(WD_REC160_COUNT, 1);
       }},
      {"a 160-byte record with a replaced override in the file", "override links not empty",
       [](WorldImage& w) {
         const u32 r = w.alloc(2 * REC160_BYTES);
         w.w32(r + REC160_BYTES + REC160_REPLACED, 0xffffffff);
         w.w32(WD_REC160, r), w.w32(WD_REC160_COUNT, 2);
       }},
      {"a 24-byte record with a replaced override in the file", "override links not empty",
       [](WorldImage& w) {
         const u32 r = w.alloc(REC24_BYTES);
         w.w32(r + REC24_REPLACED, 1);
         w.w32(WD_REC24, r), w.w32(WD_REC24_COUNT, 1);
       }},
      // The texture count sizes the material index: a negative one would wrap its tables.
      {"a negative texture count", "texture count", [](WorldImage& w) {
         w.w32(WD_TEX_COUNT, 0x80000000);
         w.w32(WD_TEX_ENTRIES, w.alloc(TEX_ENTRY_BYTES));
       }},
      // The render passes as the binding follows them: blocks of six faces, each a set of
      // batches whose words the binding writes.
      {"a pass table longer than the image", "render passes", [](WorldImage& w) {
         backdrop(w);
         w.w32(WD_PASS_VALUE, 0x10000000);
       }},
      {"a negative pass count", "render pass count", [](WorldImage& w) {
         backdrop(w);
         w.w32(WD_PASS_VALUE, u32(-1));
       }},
      {"an item's pass key past the passes", "item pass key", [](WorldImage& w) {
         backdrop(w);
         w.w32(w.item_offsets[0] + WI_PASS_KEY, 1);
       }},
      {"a backdrop face without batches", "without batches", [](WorldImage& w) {
         w.w32(backdrop(w)[3] + DBS_COUNT, 0);
       }},
      {"backdrop batches past the image", "backdrop batches", [](WorldImage& w) {
         w.w32(backdrop(w)[0] + DBS_BATCHES, 0x7ffff0);
       }},
      {"backdrop data past the image", "backdrop data", [](WorldImage& w) {
         w.w32(backdrop(w)[5] + DBS_BYTES + DB_DATA, 0x7ffff0);
       }},
      {"two faces on one set", "rewritten twice", [](WorldImage& w) {
         const u32 first = backdrop(w)[0];
         w.w32(w.r32(w.r32(WD_PASS_RECORD)) + 4, first);
       }},
      {"a face's count under its batch", "set-up", [](WorldImage& w) {
         const u32 set = backdrop(w)[1];
         w.w32(set + DBS_BATCHES, set + DBS_COUNT);
         // The batch that starts there: the face's data, drawn by the panel.
         const u32 b = set + DBS_COUNT;
         w.w32(b + DB_DATA, w.r32(set + DBS_BYTES + DB_DATA));
         w.w16(b + DB_TYPE, BACKDROP_TYPE);
         w.w32(b + DB_NODE_DRAW, PANEL_DRAW);
         w.w16(b + DB_QWORDS, 0);
       }},
      {"a record table whose override links cover a count", "a value set-up overwrites",
       [](WorldImage& w) {
         const u32 list = w.alloc(16);
         w.w32(WD_REC160_COUNT, 1);
         w.w32(WD_REC160, list - REC160_OVERRIDE);  // its links over the list's count
         w.w32(list + PTRLIST_COUNT, 0);
         w.w32(WD_PTRLIST, list);
       }},
      {"an override of a missing record", "missing record", [](WorldImage& w) {
         const u32 o = w.alloc(OVR160_BYTES);
         w.w32(o + OVR160_INDEX, 2);
         w.w32(WD_OVR160, o), w.w32(WD_OVR160_COUNT, 1), w.w32(WD_REC160_COUNT, 2);
         w.w32(WD_REC160, w.alloc(2 * REC160_BYTES));
       }},
      // The packets the frame sends after a batch's counted VIF1 data take VIF1's unpack
      // settings at rest (the cycle plain): data that leaves the cycle 13 of 52 is refused.
      {"batch data that leaves VIF1's cycle changed", "unpack cycle or mode changed",
       [](WorldImage& w) {
         const u32 data = w.alloc(16), batch = w.alloc(40), entry = w.alloc(16);
         const u32 res = w.alloc(DRES_BYTES);
         w.w32(data, 0x01000d34);  // STCYCL CL 52, WL 13
         w.w16(batch + 28, 1), w.w32(batch + 32, data);
         w.w32(entry + 8, 1), w.w32(entry + 12, batch);
         w.w32(res + DRES_COUNT, 1), w.w32(res + DRES_ENTRIES, w.table({entry}));
         const u32 o = w.alloc(OVR160_BYTES);
         w.w32(o + OVR160_RES_COUNT, 1), w.w32(o + OVR160_RES, w.table({res}));
         w.w32(WD_OVR160, o), w.w32(WD_OVR160_COUNT, 1), w.w32(WD_REC160_COUNT, 1);
         w.w32(WD_REC160, w.alloc(REC160_BYTES));
       }},
      {"a DMA chain that loops", "rewritten twice", [](WorldImage& w) {
         const u32 tag = w.alloc(16), batch = w.alloc(40), entry = w.alloc(16), res = w.alloc(DRES_BYTES);
         w.w32(tag, 0x20000000), w.w32(tag + 4, tag);  // next -> itself
         w.w32(batch + 32, tag);
         w.w32(entry + 8, 1), w.w32(entry + 12, batch);
         w.w32(res + DRES_COUNT, 1), w.w32(res + DRES_ENTRIES, w.table({entry}));
         const u32 o = w.alloc(OVR160_BYTES);
         w.w32(o + OVR160_RES_COUNT, 1), w.w32(o + OVR160_RES, w.table({res}));
         w.w32(WD_OVR160, o), w.w32(WD_OVR160_COUNT, 1), w.w32(WD_REC160_COUNT, 1);
         w.w32(WD_REC160, w.alloc(REC160_BYTES));
       }},
  };
  for (const Case& k : cases) {
    // Each load starts a level: the heap as it stands then (a refused image keeps its block).
    put_u32(HEAP_BOTTOM_WORD, HEAP);
    put_u32(HEAP_FREE_WORD, HEAP_BYTES);
    pagemap_reset(ctx);
    WorldImage w = small_world();
    k.damage(w);
    w.pad_to(w.r32(WD_RESIDENT_SIZE));
    w.w32(WD_RESIDENT_SIZE, (u32(w.bytes.size()) + 2047) & ~2047u);
    w.pad_to(w.r32(WD_RESIDENT_SIZE));
    EXPECT_EQ(load(w.bytes), 0u) << k.what;
    EXPECT_EQ(get_u32(WORLD_DATA_WORD), 0u) << k.what;
    EXPECT_NE(diag.find("[world] world image"), std::string::npos) << k.what;
    EXPECT_NE(diag.find(k.reason), std::string::npos) << k.what << ": " << diag;
  }
}

// The fog and overlay tables hold every entry the items name, as the other tables hold their
// records: an index past the bytes read refuses the image (its entry was once read from behind
// the image, or for 0x07fc7f00 from address 0); -1 and any other index below 0 name no entry and
// are accepted, as are the entries the tables hold.
TEST_F(WorldFile, TheFogAndOverlayTablesHoldTheEntriesTheItemsName) {
  const struct {
    const char* what;
    s32 fog, overlay;
    const char* refused;  // nullptr: accepted
  } cases[] = {
      {"entries the tables hold", 1, 1, nullptr},
      {"no entries", -1, -1, nullptr},
      {"indices below -1", -2, s32(0x80000000), nullptr},
      {"a fog entry past the image", 100, 1, "fog table"},
      {"fog entry 0x07fc7f00", 0x07fc7f00, 1, "fog table"},
      {"an overlay entry past the image", 1, 200, "overlay table"},
      {"overlay entry 0x0ff8fd00", 1, 0x0ff8fd00, "overlay table"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    put_u32(HEAP_BOTTOM_WORD, HEAP);
    put_u32(HEAP_FREE_WORD, HEAP_BYTES);
    pagemap_reset(ctx);
    WorldImage w;
    const u32 item = w.item("room");
    w.w32(item + WI_FOG_INDEX, u32(k.fog));
    w.w32(item + WI_OVERLAY_INDEX, u32(k.overlay));
    w.w32(WD_FOG_TABLE, w.alloc(2 * FE_BYTES));
    w.w32(WD_OVERLAY_TABLE, w.alloc(2 * OVERLAY_BYTES));
    w.finish();
    w.pad_to(w.r32(WD_RESIDENT_SIZE));
    EXPECT_EQ(load(w.bytes), k.refused == nullptr ? 1u : 0u) << diag;
    if (k.refused != nullptr) {
      EXPECT_NE(diag.find(std::string("[world] world image at ")), std::string::npos) << diag;
      EXPECT_NE(diag.find(std::string("refused: ") + k.refused), std::string::npos) << diag;
    }
  }
}

// The real page map over a heap without room for its block: the map is refused, and so is the
// load; nothing is read to address 0, where the empty map translates offset 0.
TEST_F(WorldFile, RefusedPageMapFailsTheLoad) {
  pagemap_reset(ctx);
  WorldImage w = small_world();
  w.w32(WD_CHUNK_COUNT, 8);          // a block of the image and eight 32 KiB slots
  put_u32(HEAP_FREE_WORD, 0x20000);  // room for the page tables, not for the block
  const std::vector<u8> low = get_bytes(0, u32(w.bytes.size()));
  EXPECT_EQ(load(w.bytes), 0u);
  EXPECT_EQ(get_u32(WORLD_DATA_WORD), 0u);
  EXPECT_EQ(get_bytes(0, u32(w.bytes.size())), low);
  EXPECT_NE(diag.find("[world] world file refused: page map"), std::string::npos) << diag;
}

TEST_F(WorldFile, EntriesSummaryAndDestructor) {
  WorldImage w = small_world();
  w.w8(0, 0xff);  // magic bytes are logged sign-extended
  w.w32(WD_BUDGET, 66 * 1024);
  w.w32(WD_RESIDENT_SIZE, 2048);
  w.w32(WD_CHUNK_SIZE, 32 * 1024);
  w.w32(WD_CHUNK_COUNT, 2);
  w.w32(WD_SIZE_16, u32(-1));
  w.w32(WD_PORTAL_COUNT, 5);
  place(w);
  put_string(NAME, "LEVEL.WLD");
  call<void>(0x226e30, IMAGE, NAME);
  EXPECT_EQ(log_lines(), (std::vector<std::string>{
                             "----", "world LEVEL.WLD", "-1 82 76 v57 page 2k 0k",
                             "budget 66k resident 2k 0k", "0 chunk 32k x2", "fits g",
                             "counts 0 0 0", "records 0 0 0", "items 1 portals 5", "----"}));
  put_u32(IMAGE + WD_BUDGET, 65 * 1024);  // below the 66k needed
  log_clear(ctx);
  call<void>(0x226e30, IMAGE, NAME);
  EXPECT_EQ(lines_with("fits"), std::vector<std::string>{"fits y"});

  constexpr u32 LIST = 0x700000;
  const u32 bottom = get_u32(HEAP_BOTTOM_WORD);
  call<void>(0x226390, LIST, IMAGE);
  EXPECT_EQ(get_u32(LIST), 1u);
  const u32 e = get_u32(LIST + 4);
  EXPECT_EQ(e, bottom);  // from the engine heap
  EXPECT_EQ(get_u16(e), 0u);
  EXPECT_EQ(get_u32(e + 4), 0xffffffffu);

  // The destructor clears each camera's viewport word (its element destructor), storage kept.
  for (u32 a : {WS_CAMERA_ARRAY_A, WS_CAMERA_ARRAY_B})
    for (u32 i = 0; i < 4; ++i) put_u16(WORLD_STATE + a + 1984 * i + 1894, 0x1234);
  EXPECT_EQ(call<u32>(0x228970, WORLD_STATE, 0u), WORLD_STATE);
  for (u32 a : {WS_CAMERA_ARRAY_A, WS_CAMERA_ARRAY_B})
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(get_u16(WORLD_STATE + a + 1984 * i + 1894), 0u);
  EXPECT_EQ(call<u32>(0x228970, 0u, 1u), 0u);
}


// The whole load: the file read, the set-up, the streaming driver, the per-item entries, the
// lights, the surfaces' ramps and the summary. Two items and three surfaces: surface 0 linked
// and referenced by item 1, surface 1 plain (referenced by both), surface 2 linked and
// referenced by none; an environment record with the light height.
class WholeLoad : public WorldFile {
 protected:
  u32 load_world(const WorldImage& w) {
    make_file("LEVEL.WLD", w.bytes);
    bring_iop_up();
    put_string(NAME, "LEVEL.WLD");
    log_clear(ctx);
    testing::internal::CaptureStderr();
    const u32 r = call<u32>(0x223ab0, NAME);
    diag = testing::internal::GetCapturedStderr();
    return r;
  }
  static WorldImage castle(bool surfaces, bool environment) {
    WorldImage w;
    if (surfaces) {
      for (u32 s = 0; s < 3; ++s) {
        const u32 p = w.portal();
        w.w16(p + WP_FLAGS, s == 1 ? 0 : WP_FLAG_LINKED);
        w.w32(p + WP_NUMBER, 0x70 + s);
        w.f32w(p + WP_RAMP_VALUE, f32(s));
        w.f32w(p + WP_RAMP_SPEED, f32(10 + s));
      }
    }
    w.item("hall", surfaces ? std::vector<u32>{1} : std::vector<u32>{});
    w.item("yard", surfaces ? std::vector<u32>{0, 1} : std::vector<u32>{});
    w.w32(WD_CHUNK_COUNT, 9);
    for (u32 k = 0; k < 3; ++k) {
      w.f32w(WD_LIGHT_COLOUR + 4 * k, std::vector<f32>{0.5f, 0.25f, 1}[k]);
      w.f32w(WD_LIGHT_DIR + 4 * k, k == 1 ? 2.0f : 0.0f);
      w.f32w(WD_LIGHT2_COLOUR + 4 * k, f32(3 + k));
    }
    if (environment) {
      const u32 env = w.alloc(64);
      w.f32w(env + WE_LIGHT_HEIGHT, 7.5f);
      w.w32(WD_ENV, env);
    }
    w.finish();
    return w;
  }
};

TEST_F(WholeLoad, LoadSetsTheWorldUp) {
  const WorldImage w = castle(true, true);
  put_f32(WORLD_STATE + WS_MODULE_N_VALUE, 0.75f);
  ASSERT_EQ(load_world(w), 1u);
  EXPECT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u);
  // read and set up: the item table relocated into the resident image
  EXPECT_EQ(get_u32(WORLD_DATA_WORD), IMAGE);
  EXPECT_EQ(get_u32(IMAGE + WD_ITEMS), IMAGE + w.r32(WD_ITEMS));
  // the streaming driver sized from the image, an entry per item
  EXPECT_EQ(get_u32(WORLD_STREAM + WSTR_RESIDENT_BYTES), w.r32(WD_RESIDENT_SIZE));
  EXPECT_EQ(get_u32(WORLD_STREAM + WSTR_CHUNK_BYTES), 0x8000u);
  EXPECT_EQ(get_u32(WORLD_STREAM + WSTR_CAPACITY), 9u);
  EXPECT_EQ(get_u32(WORLD_STREAM + WSTR_ITEM_COUNT), 2u);
  EXPECT_EQ(get_u32(WORLD_STATE + WS_VISIT_COUNT), 2u);
  // the light module's two world lights: the direction light of kind 1 with the file's
  // direction made unit, its colour and range 1e6; the second light of kind 2 with its colour
  EXPECT_EQ(get_u32(LIGHT_RECORD_A + LE_KIND), 1u);
  EXPECT_EQ(get_vec4(LIGHT_RECORD_A + LE_POSITION), (test::Vec4{0, 1, 0, 0}));
  EXPECT_EQ(get_vec4(LIGHT_RECORD_A + LE_COLOUR), (test::Vec4{0.5f, 0.25f, 1, 1000000.0f}));
  EXPECT_EQ(get_u32(LIGHT_RECORD_B + LE_KIND), 2u);
  EXPECT_EQ(get_vec4(LIGHT_RECORD_B + LE_COLOUR), (test::Vec4{3, 4, 5, 0}));
  // two linked surfaces in array order, as ramps; only item 1 references one
  EXPECT_EQ(get_u32(WORLD_RAMP_CAPACITY), 2u);
  ASSERT_EQ(get_u32(WORLD_RAMP_COUNT), 2u);
  const u32 ramps = get_u32(WORLD_RAMP_ARRAY);
  EXPECT_EQ(get_u32(ramps + RAMP_KEY), 0x70u);
  EXPECT_EQ(get_u32(ramps + RAMP_BYTES + RAMP_KEY), 0x72u);
  EXPECT_EQ(get_f32(ramps + RAMP_BYTES + RAMP_VALUE), 2.0f);
  EXPECT_EQ(get_f32(ramps + RAMP_BYTES + RAMP_SPEED), 12.0f);
  EXPECT_EQ(get_u8(WORLD_STATE + WS_HAS_PORTALS), 1u);
  const u32 portal_bytes = get_u32(WORLD_STATE + WS_PORTAL_BYTES);
  EXPECT_EQ(get_u8(portal_bytes), 0u);
  EXPECT_EQ(get_u8(portal_bytes + 1), 1u);
  EXPECT_EQ(get_u8(WORLD_STATE + WS_NO_SURFACES), 0u);
  EXPECT_EQ(get_u32(WORLD_STATE + WS_ALL_ITEMS), 0u);
  // the light point: -25 times the file's direction, at the environment's light height
  EXPECT_EQ(get_vec4(WORLD_STATE + WS_LIGHT_POINT), (test::Vec4{-0.0f, -50, 7.5f, 0}));
  EXPECT_EQ(lines_with("items 2 portals 3"), std::vector<std::string>{"items 2 portals 3"});
}

TEST_F(WholeLoad, AWorldWithoutSurfacesOrEnvironment) {
  ASSERT_EQ(load_world(castle(false, false)), 1u);
  EXPECT_EQ(get_u8(WORLD_STATE + WS_NO_SURFACES), 1u);
  const u32 all = get_u32(WORLD_STATE + WS_ALL_ITEMS);
  ASSERT_NE(all, 0u);
  EXPECT_EQ(get_u16(all), 0x0101u);
  EXPECT_EQ(get_u8(WORLD_STATE + WS_HAS_PORTALS), 0u);
  EXPECT_EQ(get_u32(WORLD_STATE + WS_PORTAL_BYTES), 0u);
  EXPECT_EQ(get_u32(WORLD_RAMP_CAPACITY), 0u);
  EXPECT_EQ(get_u32(WORLD_RAMP_COUNT), 0u);
  EXPECT_EQ(get_f32(WORLD_STATE + WS_LIGHT_POINT + 8), 30.0f);
}

// The heap has no room for the item flags of a world without surfaces (the block of one byte per
// item): the world loads without them, one line, and draws none of its items; nothing reads the
// page at address 0 (the fixture's watch) for an item's flag.
TEST_F(WholeLoad, AWorldWithoutSurfacesWhoseItemFlagsTheHeapRefusesDrawsNoItem) {
  static u32 refused;
  refused = 0;
  host::diag_limits_reset();
  heap_refusal.watch = [](GuestHeap, u64, u32 bytes) { return bytes == 2 && ++refused != 0; };
  const u32 loaded = load_world(castle(false, false));
  heap_refusal.watch = nullptr;
  ASSERT_EQ(loaded, 1u);
  EXPECT_EQ(refused, 1u) << "the flags' block alone";
  EXPECT_EQ(get_u8(WORLD_STATE + WS_NO_SURFACES), 1u);
  EXPECT_EQ(get_u32(WORLD_STATE + WS_ALL_ITEMS), 0u);
  EXPECT_EQ(diag.find("[world]"), diag.rfind("[world]")) << "one line: " << diag;
  EXPECT_NE(diag.find("[world] no room in the heap for the draw flags of 2 items: none is drawn\n"),
            std::string::npos)
      << diag;
  for (s32 i = 0; i < 2; ++i) EXPECT_EQ(world_item_draw_enabled(ctx, i), 0u) << i;
}

TEST_F(WholeLoad, AnUnreadableWorldLeavesNoWorld) {
  put_string(NAME, "MISSING.WLD");
  bring_iop_up();
  EXPECT_EQ(call<u32>(0x223ab0, NAME), 0u);
  EXPECT_EQ(get_u32(WORLD_STATE + WS_STATE), 0u);
  EXPECT_EQ(get_u32(WORLD_STREAM + WSTR_ITEM_COUNT), 0u);  // no driver started
  EXPECT_EQ(get_u32(LIGHT_RECORD_A + LE_KIND), 0u);         // no light set
}

}  // namespace
}  // namespace world_test
