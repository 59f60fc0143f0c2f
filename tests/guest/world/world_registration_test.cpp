// Every guest entry of the world image, streaming and lookup code is in the function table and
// does its own work when reached through ps2_call.
#include <functional>

#include "guest/render_lists/render_lists.h"
#include "guest/world/world.h"
#include "guest/system/iop_layout.h"
#include "guest/system/system.h"
#include "tests/guest/world/world_fixture.h"

namespace world_test {
namespace {

using namespace guest;

// Builds the smallest world on which every row of the test's table has something to act on: two
// items joined by a portal, a collision tree and a draw tree on item 1, and one streamed block.
// The offsets kept in the members let the rows name nodes and items after the local image builder
// is gone.
class WorldRegistration : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    // The IOP command batch as the engine's start-up leaves it: the stream's reads are queued.
    guest::iopcmd_init(ctx, guest::iop_layout::IOPCMD_BASE);
    // Everything written through w is an offset from the image's start. Addresses exist only once
    // the image is placed and set up, so values that the rows expect from guest memory go through
    // at().
    WorldImage w;
    const u32 p = w.portal();
    w.w32(p + WP_ITEM_1, 1);
    w.w32(p + WP_DEPTH_0, 2), w.w32(p + WP_DEPTH_1, 2);
    // A non-zero offset makes the relocation visible: the 0x226fe0 row expects this field to read
    // IMAGE + 0x20 after set-up, which a field left at 0 could not show.
    w.w32(p + WP_SURFACE_DATA, 0x20);
    item0 = w.item("first", {0});
    item1 = w.item("second", {0});
    // The ids carry 1 in their upper half and differ only in the lower half, so a search from the
    // root for 0x10001 has to go down to the child, while 0x10000 must stop at the root itself.
    root = w.node(CN_BYTES, 0, 0x10000);
    child = w.node(CN_BYTES, root, 0x10001);
    w.w32(item1 + WI_COLL_ROOT, root);
    // The draw root has the same id as the collision root. The two do not clash, because each
    // search or attach is given the root of the tree it is to walk.
    droot = w.node(WDN_BYTES, 0, 0x10000);
    w.w32(droot + WDN_SLOT_COUNT, 2);
    // Eight bytes hold the two one-word slots counted above. The 0x22cb80 row attaches at index 1,
    // the last valid one, and finds its record at byte 4 of this array.
    w.w32(droot + WDN_SLOTS, w.alloc(8));
    w.w32(item1 + WI_DRAW_ROOT, droot);
    w.sources({{0x20000, 0x800}});
    // Item 1's list names source 0, the block at file offset 0x20000. This gives the 0x22d720
    // request for item 1 something to read, and so moves stream entry 0 to kind 1.
    w.block_list(item1, {0});
    w.w32(WD_REC160, w.alloc(REC160_BYTES)), w.w32(WD_REC160_COUNT, 1);
    w.w32(WD_REC24, w.alloc(REC24_BYTES)), w.w32(WD_REC24_COUNT, 1);
    w.w32(WD_CHUNK_COUNT, 2);
    w.w32(WD_STREAM_TEX_A, 1);  // room for one streamed texture
    w.finish();
    // Copied after finish(), so that the copy is complete, and kept with its offsets unrelocated.
    // The 0x226fe0 row places it again before running the set-up a second time; run on the image
    // already in guest memory, the set-up would take addresses for offsets.
    image = w;
    place_and_set_up(w);
    // The same arguments as in the table's first row, so that row leaves the capacity at 2 and the
    // later rows find the stream as prepared here.
    call<void>(0x22d680, 0x1000u, 0x800u, 2u);
    // The read stays posted, not done, until the 0x22daf0 row sets FILE_DONE. That is why the
    // 0x22d6a0 row can expect entry 0 at kind 2, with kind 3 reached only one row later.
    plant_file_slot(FILE_POSTED);
    put_words(WSTR_FIND_CASES, {1, 2, 2, 2, 2, 2, 3});
    put_words(WSTR_RELEASE_CASES, {0, 1, 2, 1, 3, 4, 5});
  }
  // Address of stream entry i. The array's base is read from guest memory at each call, because
  // the first row runs the stream set-up again and a base remembered from SetUp might no longer
  // hold.
  u32 entry(u32 i) { return get_u32(WORLD_STREAM + WSTR_ENTRIES) + WSE_BYTES * i; }
  // The stream slot the page map reads the block at file offset 0x20000 to.
  u32 block() { return pagemap_translate(ctx, 0x20000); }
  // State of item i in the stream. Unlike the entries, these records lie inside the WORLD_STREAM
  // block itself, so their place is computed without following a pointer.
  s32 state(u32 i) { return s32(get_u32(WORLD_STREAM + WSTR_ITEMS + WSI_BYTES * i + WSI_STATE)); }
  // Offsets within the image, not guest addresses; pass them through at() before comparing them
  // with a pointer or handing them to a guest function.
  u32 item0 = 0, item1 = 0, root = 0, child = 0, droot = 0;
  WorldImage image;
};

// Runs the rows as one continuous scenario on a single fixture: most rows in the streaming part
// start from what earlier ones left. Moving, removing or adding a row there can therefore break
// the expectations of rows further down.
TEST_F(WorldRegistration, EveryEntryIsReachedThroughPs2Call) {
  // Scratch areas in guest memory, shared by the rows and not cleared between them. A row that
  // needs a field to be zero has to write it, as the rows that first clear a run of words in REC
  // or H do. Some rows rely on the leftovers: 0x2268c0 raises the word at REC + 32, 0x226920 tests
  // it and 0x2268f0 brings it back to 0.
  constexpr u32 T = 0x700000, REC = 0x701000, TEXT = 0x702000, H = 0x703000;
  const u32 ws = WORLD_STREAM;
  struct Entry {
    u32 address;
    // Each lambda has a type of its own, so std::function is what lets them share one array. They
    // capture by reference, which holds because they run before the test body returns.
    std::function<void()> run;
  };
  // Item 1's state climbs 1, 2, 3 through the first rows, and 0x22ef60 returns both items to 0.
  // Entry 0 then goes through its kinds: 1 when requested, 2 and 3 as the read proceeds, 5 after
  // linking, 6 and then 0 on release, when its block is no longer mapped. Where a row needs a kind
  // that the calls before it do not produce, it writes it by hand, as 0x22e8a0 does with 4.
  const Entry entries[] = {
      // streaming driver
      {0x22d680, [&] { call<void>(0x22d680, 0x1000u, 0x800u, 2u); EXPECT_EQ(get_u32(ws + WSTR_CAPACITY), 2u); }},
      {0x22d8f0, [&] { call<void>(0x22d8f0, T, 1u, 2u, 3u); EXPECT_EQ(get_u32(T + WSTR_CAPACITY), 3u); EXPECT_EQ(get_u32(T + WSTR_ITEM_COUNT), 2u); }},
      {0x22d710, [&] { call<void>(0x22d710, 0.25f); EXPECT_EQ(get_f32(ws + WSTR_PRESENT_DELAY), 0.25f); }},
      {0x22ef00, [&] { call<void>(0x22ef00, ws, 0x2u); EXPECT_EQ(state(1), 1); EXPECT_EQ(state(0), 0); }},
      {0x22eed0, [&] { call<void>(0x22eed0, ws, 1); EXPECT_EQ(state(1), 2); }},
      {0x22d810, [&] { EXPECT_EQ(call<u32>(0x22d810, 1), 1u); }},
      {0x22d880, [&] { EXPECT_EQ(call<u32>(0x22d880), 0u); }},
      {0x22e400, [&] { call<void>(0x22e400, ws, 0.5f); EXPECT_EQ(state(1), 3); }},
      {0x22d850, [&] { EXPECT_EQ(call<u32>(0x22d850, 1), 1u); }},
      {0x22d7c0, [&] { EXPECT_EQ(call<u32>(0x22d7c0), 1u); }},
      {0x22efb0, [&] { call<void>(0x22efb0, ws, 0x3u); EXPECT_EQ(state(0), 4); }},
      {0x22ef60, [&] { call<void>(0x22ef60, ws, 0x3u); EXPECT_EQ(state(0), 0); EXPECT_EQ(state(1), 0); }},
      {0x225890, [&] { log_clear(ctx); call<void>(0x225890, 1, 2.0f); EXPECT_EQ(log_lines().size(), 5u); }},
      {0x22df60, [&] { put_u32(ws + WSTR_RESIDENT_COUNT, 1); EXPECT_EQ(call<u32>(0x22df60, ws, 0x1u, 0u), 0u); EXPECT_EQ(state(0), 3); }},
      {0x22d720, [&] { EXPECT_EQ(call<u32>(0x22d720, 1, 0x3u, 0u), 0u); EXPECT_EQ(get_u32(entry(0) + WSE_KIND), 1u); }},
      {0x22d6a0, [&] { call<void>(0x22d6a0, 0.0f); EXPECT_EQ(get_u32(entry(0) + WSE_KIND), 2u); }},
      // block loader
      {0x22daf0, [&] { set_file_status(FILE_DONE); call<void>(0x22daf0, ws); EXPECT_EQ(get_u32(entry(0) + WSE_KIND), 3u); }},
      {0x22e820, [&] {
         const u32 b = block();
         // Table and record are given as file offsets. The block starts at 0x20000, so 0x20100 is
         // the table at b + 0x100, and its one word, 0x20200, is the texture entry at b + 0x200,
         // the address the index must return for key 0.
         put_u32(b + BLK_TEX_COUNT, 1), put_u32(b + BLK_TEX, 0x20100), put_u32(b + 0x100, 0x20200);
         call<void>(0x22e820, ws, entry(0));
         EXPECT_EQ(dtype_lookup_indexed(ctx, 0), b + 0x200);
       }},
      {0x22d670, [&] {
         // Without this check the comparison below could pass on two zeros, since an offset that
         // is not mapped translates to 0 here, as the 0x22e7e0 row shows.
         EXPECT_NE(block(), 0u);
         EXPECT_EQ(call<u32>(0x22d670, entry(0)), block());
       }},
      {0x22e860, [&] {
         const u32 b = block();
         // The chain goes one step deeper than for the texture: table at b + 0x300, resource at b
         // + 0x400, its entry table at b + 0x500, and the entry at b + 0x600.
         put_u32(b + BLK_RES_COUNT, 1), put_u32(b + BLK_RES, 0x20300), put_u32(b + 0x300, 0x20400);
         // The upper half, 0xffff, is -1 as a signed item number and names no item. The resource
         // is thus relocated and bound without being hung on a node of either draw tree.
         put_u32(b + 0x400 + DRES_KEY, 0xffff0000);
         put_u32(b + 0x400 + DRES_COUNT, 1), put_u32(b + 0x400 + DRES_ENTRIES, 0x20500);
         put_u32(b + 0x500, 0x20600);
         call<void>(0x22e860, ws, entry(0));
         // Both levels are checked: first the resource's pointer to its table, then the word
         // inside that table, 0x20600 turned into b + 0x600.
         EXPECT_EQ(get_u32(b + 0x400 + DRES_ENTRIES), b + 0x500);  // bound
         EXPECT_EQ(get_u32(b + 0x500), b + 0x600);
         put_u32(b + BLK_RES_COUNT, 0);  // the link below is the block's second: no rebinding
       }},
      {0x22e8a0, [&] { put_u32(entry(0) + WSE_KIND, 4); call<void>(0x22e8a0, ws, 0x2u); EXPECT_EQ(get_u32(entry(0) + WSE_KIND), 5u); }},
      {0x22ec70, [&] { put_u32(ws + WSTR_NAMED + 4, 9); call<void>(0x22ec70, ws); EXPECT_EQ(get_u32(ws + WSTR_NAMED + 4), 0u); }},
      {0x22ecb0, [&] { call<void>(0x22ecb0, ws, entry(0)); EXPECT_EQ(get_u32(ws + WSTR_NAMED_RESIDENT + 4), 1u); }},
      {0x22e950, [&] {
         // Undoes the registration made by the 0x22e820 row. If that row had not put an entry
         // under key 0, the lookup of 0 below would hold without this call doing anything.
         call<void>(0x22e950, ws, entry(0));
         EXPECT_EQ(dtype_lookup_indexed(ctx, 0), 0u);  // the texture's id given up
       }},
      {0x22e9c0, [&] { put_u32(entry(0) + WSE_RECORD_COUNT, 1); put_u32(entry(0) + WSE_RECORDS, H + 0x800); put_u32(H + 0x800 + DTS_REFS, 2); call<void>(0x22e9c0, ws, entry(0)); EXPECT_EQ(get_u32(H + 0x800 + DTS_REFS), 1u); }},
      {0x22e640, [&] { EXPECT_EQ(call<u32>(0x22e640, ws, 0x1u), 0u); EXPECT_EQ(get_u32(entry(0) + WSE_KIND), 6u); }},
      {0x22e7e0, [&] { call<void>(0x22e7e0, ws, entry(0)); EXPECT_EQ(get_u32(entry(0) + WSE_KIND), 0u); EXPECT_EQ(block(), 0u); }},
      {0x22e580, [&] { EXPECT_EQ(call<u32>(0x22e580, ws, 0x1u, 5u), entry(0)); EXPECT_EQ(get_u32(entry(0) + WSE_ID), 5u); }},
      {0x22e4f0, [&] { EXPECT_EQ(call<u32>(0x22e4f0, ws, 0x3000u, 100u, 0x1u, 6u), 1u); EXPECT_EQ(get_u32(entry(0) + WSE_SIZE), 2048u); }},
      // lookups
      {0x2259d0, [&] { EXPECT_EQ(call<u32>(0x2259d0, 0, 1), 1u); }},
      {0x225b40, [&] { EXPECT_EQ(call<u32>(0x225b40, 0, 1, 1, 2), 2u); }},
      {0x224f00, [&] { put_string(TEXT, "second"); EXPECT_EQ(call<s32>(0x224f00, TEXT), 1); }},
      {0x224ee0, [&] { EXPECT_EQ(call<u32>(0x224ee0, 1), at(item1)); }},
      {0x225960, [&] { EXPECT_EQ(call<u32>(0x225960, 0, -1), 0u); }},
      // image set-up
      {0x2236c0, [&] { call<void>(0x2236c0, 1u); EXPECT_EQ(get_u32(WORLD_DRAW_PROGRAM), 48u); }},
      {0x22aa70, [&] { call<void>(0x22aa70, 2.5f); EXPECT_EQ(get_f32(WORLD_ENV_SCALE), 2.5f); }},
      {0x22d5e0, [&] { call<void>(0x22d5e0, 180.0f); EXPECT_EQ(get_f32(WORLD_ENV_ANGLE), fpu_mul(180.0f, 0.017453292f)); }},
      {0x226660, [&] { put_u32(REC + WP_SURFACE_DATA, 8); put_u32(REC + WP_SURFACE_TEXTURE, 1); call<void>(0x226660, REC, 0x100u); EXPECT_EQ(get_u32(REC + WP_SURFACE_DATA), 0x108u); EXPECT_EQ(get_u32(REC + WP_SURFACE_TEXTURE), 0u); }},
      {0x225e60, [&] { put_u32(REC, 1); put_u32(REC + 12, 0x40); put_u32(IMAGE + 0x40, 0x50); call<void>(0x225e60, REC); EXPECT_EQ(get_u32(REC + 12), at(0x40)); EXPECT_EQ(get_u32(at(0x40)), at(0x50)); }},
      {0x225ed0, [&] { put_u32(REC, 1); put_u32(REC + 4, 0x60); call<void>(0x225ed0, REC); EXPECT_EQ(get_u32(REC + 4), at(0x60)); }},
      {0x226930, [&] { put_u32(REC + 28, 0x70); call<void>(0x226930, REC); EXPECT_EQ(get_u32(REC + 28), at(0x70)); }},
      {0x226c60, [&] { put_u32(REC + 12, 0x80); call<void>(0x226c60, REC); EXPECT_EQ(get_u32(REC + 12), at(0x80)); }},
      {0x226960, [&] { for (u32 i = 0; i < 20; i += 4) put_u32(REC + i, 0); put_u32(REC + 8, 0x90); call<void>(0x226960, REC); EXPECT_EQ(get_u32(REC + 8), at(0x90)); }},
      {0x226b20, [&] { put_u32(REC + 4, 0); put_u32(REC + 8, 0xa0); call<void>(0x226b20, REC); EXPECT_EQ(get_u32(REC + 8), at(0xa0)); }},
      {0x226500, [&] { for (u32 i = 0; i < WI_BYTES; i += 4) put_u32(REC + i, 0); put_u32(REC + WI_PORTAL_LIST, 0xb0); call<void>(0x226500, REC, IMAGE); EXPECT_EQ(get_u32(REC + WI_PORTAL_LIST), at(0xb0)); }},
      {0x226fe0, [&] { place(image); call<void>(0x226fe0, IMAGE, 0.0f); EXPECT_EQ(get_u32(at(image.portal_offsets[0]) + WP_SURFACE_DATA), IMAGE + 0x20); }},
      // trees
      {0x229690, [&] { EXPECT_EQ(call<u32>(0x229690, at(root), 0x10001u), at(child)); }},
      {0x22c980, [&] { EXPECT_EQ(call<u32>(0x22c980, at(root), 0x10000u), at(root)); }},
      {0x2297f0, [&] { put_u32(REC + CTB_KEY, 0x10001); EXPECT_EQ(call<u32>(0x2297f0, at(root), REC), 1u); EXPECT_EQ(get_u32(at(child) + CN_TRI_BATCH), REC); }},
      {0x229890, [&] { put_u32(REC + CEB_KEY, 0x10000); EXPECT_EQ(call<u32>(0x229890, at(root), REC), 1u); EXPECT_EQ(get_u32(at(root) + CN_ELEM_BLOCK), REC); }},
      {0x22cac0, [&] { put_u32(REC + DRES_KEY, 0x10000); EXPECT_EQ(call<u32>(0x22cac0, at(droot), REC), 1u); EXPECT_EQ(get_u32(at(droot) + WDN_RES), REC); }},
      {0x22cb80, [&] { put_u32(REC + DSLOT_KEY, 0x10000); put_u32(REC + DSLOT_INDEX, 1); EXPECT_EQ(call<u32>(0x22cb80, at(droot), REC), 1u); EXPECT_EQ(get_u32(get_u32(at(droot) + WDN_SLOTS) + 4), REC); }},
      {0x229750, [&] { put_u32(H + NODE_PARENT, 0x30); put_u32(H + NODE_CHILD_COUNT, 0); put_u32(H + CN_ELEM_BLOCK, 0); put_u32(H + CN_BODY_BELOW, 4); call<void>(0x229750, H); EXPECT_EQ(get_u32(H + NODE_PARENT), at(0x30)); EXPECT_EQ(get_u32(H + CN_BODY_BELOW), 0u); }},
      {0x22ca20, [&] { put_u32(H + WDN_REF_72, 0x34); call<void>(0x22ca20, H); EXPECT_EQ(get_u32(H + WDN_REF_72), at(0x34)); }},
      // streamed block linking
      {0x22ac80, [&] { put_u32(REC + DRES_KEY, 0xfffe0001); EXPECT_EQ(call<s32>(0x22ac80, REC), -2); }},
      {0x2289f0, [&] { put_u32(REC + CTB_KEY, 0xfffe0001); EXPECT_EQ(call<u32>(0x2289f0, REC), 0xfffeu); }},
      {0x228a20, [&] { put_u32(REC + CTB_TRIS, 0xc0); call<void>(0x228a20, REC); EXPECT_EQ(get_u32(REC + CTB_TRIS), at(0xc0)); }},
      {0x225f10, [&] { for (u32 i = 0; i < 64; i += 4) put_u32(H + i, 0); put_u32(H + BLK_TEX_COUNT, 1); put_u32(H + BLK_TEX, 0xd0); put_u32(at(0xd0), 0xe0); put_u32(at(0xe0) + TEX_ID, 0); call<void>(0x225f10, H, REC); EXPECT_EQ(dtype_lookup_indexed(ctx, 0), at(0xe0)); }},
      {0x226050, [&] { put_u32(H + BLK_RES_COUNT, 1); put_u32(H + BLK_RES, 0xf0); put_u32(at(0xf0), 0x100); put_u32(at(0x100) + DRES_KEY, 0xffff0000); put_u32(at(0x100) + DRES_COUNT, 1); put_u32(at(0x100) + DRES_ENTRIES, 0x180); put_u32(at(0x180), 0x1c0); call<void>(0x226050, H, REC); EXPECT_EQ(get_u32(at(0x100) + DRES_ENTRIES), at(0x180)); }},
      // file load
      {0x226d30, [&] { put_bytes(H, {'W', 'R', 'L', 'D'}); EXPECT_EQ(call<u32>(0x226d30, H), 1u); }},
      {0x226da0, [&] { put_u32(H + WD_PAGE_SIZE, 3); EXPECT_EQ(call<u32>(0x226da0, H), 0u); }},
      {0x226390, [&] { call<void>(0x226390, REC, IMAGE); EXPECT_EQ(get_u32(REC), 2u); EXPECT_EQ(get_u32(get_u32(REC + 4) + 12), 0xffffffffu); }},
      {0x226e30, [&] { log_clear(ctx); put_string(TEXT, "w"); call<void>(0x226e30, IMAGE, TEXT); EXPECT_EQ(log_lines().size(), 10u); }},
      {0x228970, [&] { put_u16(T + WS_CAMERA_ARRAY_A + 1894, 5); EXPECT_EQ(call<u32>(0x228970, T, 0u), T); EXPECT_EQ(get_u16(T + WS_CAMERA_ARRAY_A + 1894), 0u); }},
      {0x223ab0, [&] { put_string(TEXT, "none"); forced_status = FILE_FAILED; EXPECT_EQ(call<u32>(0x223ab0, TEXT), 0u); EXPECT_EQ(get_u32(WORLD_STATE + WS_STATE), 0u); forced_status = 0; }},
      {0x228690, [&] { put_string(TEXT, "none"); forced_status = FILE_FAILED; log_clear(ctx); EXPECT_EQ(call<u32>(0x228690, WORLD_STATE, TEXT), 0u); EXPECT_EQ(log_lines(), std::vector<std::string>{"not read none"}); forced_status = 0; }},
      // ramps and phases
      {0x220ca0, [&] { call<void>(0x220ca0, 2); EXPECT_EQ(get_u32(WORLD_RAMP_CAPACITY), 2u); }},
      {0x220ce0, [&] { call<void>(0x220ce0, 9u, 1.0f, 2.0f); EXPECT_EQ(get_u32(WORLD_RAMP_COUNT), 1u); }},
      {0x220e30, [&] { call<void>(0x220e30, 0.5f); EXPECT_EQ(get_f32(get_u32(WORLD_RAMP_ARRAY) + RAMP_PHASE), 1.0f); }},
      {0x22a5f0, [&] { put_f32(WORLD_CLOCK, 3.0f); call<void>(0x22a5f0); EXPECT_EQ(get_f32(WORLD_CLOCK), 0.0f); }},
      {0x22a6f0, [&] { call<void>(0x22a6f0, 0.25f); EXPECT_EQ(get_f32(WORLD_CLOCK), 0.25f); }},
      // counters and named tables
      {0x2268c0, [&] { put_u32(REC + 32, 0); call<void>(0x2268c0, REC); EXPECT_EQ(get_u32(REC + 32), 0x1000000u); }},
      {0x226920, [&] { EXPECT_EQ(call<u32>(0x226920, REC), 1u); }},
      {0x2268f0, [&] { call<void>(0x2268f0, REC); EXPECT_EQ(get_u32(REC + 32), 0u); }},
      {0x226c70, [&] { put_u32(REC + 4, 1); put_u32(REC + 12, TEXT); put_string(TEXT, "x"); EXPECT_EQ(call<s32>(0x226c70, REC, TEXT), 0); }},
      {0x226cf0, [&] { EXPECT_EQ(call<u32>(0x226cf0, REC, TEXT), TEXT); }},
  };
  // Table order is execution order, and the scenario depends on it.
  for (const Entry& e : entries) {
    // The closures share their scratch areas and helper calls, so a failed expectation alone would
    // not say which guest function was running; the trace adds its address in hex to each failure
    // inside the row.
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    // Fatal on purpose in its effect: a missing address ends the whole test here, so neither this
    // row nor the later ones, which build on it, are run. A failed EXPECT inside a row lets the
    // remaining rows go on.
    ASSERT_NE(guest_function_find(e.address), nullptr);
    e.run();
  }
}

}  // namespace
}  // namespace world_test
