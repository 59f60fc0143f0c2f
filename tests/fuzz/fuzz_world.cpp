// The checks of world file data and what follows them: a world image checked (its reads may not
// leave it) and, when accepted, set up (its records handed to the real modules; set-up may not
// leave guest memory either), its streaming priorities built, its items looked up by name and
// each of its blocks requested as the streaming driver requests them (a block is read into one
// stream slot: a request whose read would not fit is a finding); then a streamed block checked
// against the set-up world and, when accepted, set up and linked onto the item trees. Image and
// block lie where the world file's page map reads them. Then every item is drawn for one camera
// on the drawing path as the game's start-up leaves it (tests/support/draw_path.h): its draw
// tree culled and submitted to the draw types, the frame's lists drawn into the packet contexts,
// the chains run through the DMAC into VU1's programs and the GS, which draws synchronously.
// The frame's VIF1 chain must end at its own end tag (a batch's chain that ended the transfer,
// or ran on without returning, is a finding), and the drawing may not write into the heap's
// records behind the page map's block (a draw that wrote past the world's block is a finding).
// Every chain a bound batch is drawn by (the image's overrides, the block's resources, draw slots
// and overrides) must, as binding left it, run inside the bytes that hold it and return: a tag
// that binding relocated twice, or left a file offset, is a finding. Every texture set-up lays
// out (the image's, the block's) must have what its upload reads in the bytes that came with it
// (tests/fuzz/fuzz_texture_reads.h). A world prop (ScriptType35) is bound to each of the first
// placed instances, once after set-up and again after the block is linked, its parts colliding
// by their collision blocks: making, placing and releasing its parts' bodies, and playing its
// model's first and last segments and posing their ends, may not read outside guest memory (the
// prop's and its part objects' tables are stand-ins whose operations do nothing, game data no
// document gives).
//
// Input: u8 flags (bit 0: try a block), u32 file offset of the block, u32 image length (at most
// 0x60000), the image (the world file's resident part, header first), then the block (at most
// 0x10000 bytes).
#include <algorithm>
#include <vector>

#include "guest/display/display.h"
#include "guest/draw_methods/draw_chain.h"
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "guest/system/system.h"
#include "guest/world/world.h"
#include "guest/world/world_image.h"
#include "guest/world/world_view.h"
#include "runtime/core/startup.h"
#include "runtime/dma_vif_vu/dmac.h"
#include "guest/script_types_3/prop_types.h"
#include "guest/script_types_3/script_types_3.h"
#include "guest/small_systems/small_systems.h"
#include "guest/startup/startup.h"
#include "tests/fuzz/fuzz_draw_path.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_texture_reads.h"

namespace {

constexpr u32 NAME = 0x1f0000, HEAP = 0x800000, HEAP_TOP = 0x1700000;
// The engine heap's bottom word (game data): the records allocated after the page map's block
// end there.
constexpr u32 HEAP_BOTTOM_WORD = 0x399a60;
constexpr u32 STACK_TOP = 0x1800000;
constexpr size_t MAX_IMAGE = 0x60000, MAX_BLOCK = 0x10000;
// The page map the world file's load lays out, on a fixed layout: pages of 2048 bytes, the
// largest image resident, one stream slot that holds the largest block at any offset within
// its first page, a logical size of 1 MiB.
constexpr s32 PAGE = 2048, SLOT = s32(MAX_BLOCK) + PAGE, LOGICAL = 0x100000;

// Whether every batch of the bound draw resource at `res` that is drawn by a chain has one that
// runs inside [lo, hi) and returns, in the guest addresses binding left.
bool bound_chains_inside(u32 res, u32 lo, u32 hi) {
  using namespace guest;
  const GuestBytesBlock bytes{lo, hi};
  auto word = [&](u64 a) { return bytes.has(a, 4) ? mem_load32(u32(a)) : 0; };
  if (!bytes.has(res, DRES_BYTES)) return false;
  for (s32 i = 0; i < s32(word(res + DRES_COUNT)); ++i) {
    const u32 e = word(u64(word(res + DRES_ENTRIES)) + 4 * u64(i));
    if (!bytes.has(e, DBS_BYTES)) return false;
    for (s32 j = 0; j < s32(word(e + DBS_COUNT)); ++j) {
      const u64 b = u64(word(e + DBS_BATCHES)) + DB_BYTES * u64(j);
      if (!bytes.has(b, DB_BYTES)) return false;
      const u32 data = mem_load32(u32(b) + DB_DATA);
      if (mem_load16(u32(b) + DB_QWORDS) == 0 && data != 0 &&
          draw_chain_fault(bytes, data) != nullptr)
        return false;
    }
  }
  return true;
}
// The same of the resources of `n` 160-byte override records at `records`.
bool overrides_bound_inside(u32 records, s32 n, u32 lo, u32 hi) {
  using namespace guest;
  for (s32 i = 0; i < n && records != 0; ++i) {
    const u32 o = records + OVR160_BYTES * u32(i);
    for (s32 k = 0; k < s32(mem_load32(o + OVR160_RES_COUNT)); ++k)
      if (!bound_chains_inside(mem_load32(mem_load32(o + OVR160_RES) + 4 * u32(k)), lo, hi))
        return false;
  }
  return true;
}

// Whether what the upload of every texture a table of `n` texture entries at `table` holds (laid
// out) reads lies in [lo, hi).
bool textures_inside(GuestContext& c, u32 table, s32 n, u32 lo, u32 hi) {
  using namespace guest;
  for (s32 i = 0; i < n && table != 0; ++i)
    for (u32 k = 0; k < TEX_SURFACE_SLOTS; ++k)
      if (const u32 s = mem_load32(table + TEX_ENTRY_BYTES * u32(i) + TEX_SURFACES + 4 * k);
          s != 0 && !fuzz::texture_reads_inside(c, s, lo, hi))
        return false;
  return true;
}

// The world props: their objects, and the translated entries their stand-in tables name (an
// empty routine, and one that answers 0: not enabled).
constexpr u32 PROP = 0x1f2000, PROPS = 4, RETURN_VOID = 0x1247b0, RETURN_0 = 0x12ffc0;
// The part objects' table ends where the prop's begins.
constexpr u32 TABLE_SLOTS = 64, GO208_SLOTS = (guest::ST35_VTABLE - guest::GO208_VTABLE) / 4, PROP_BODIES = 8;
void world_props(GuestContext& c) {
  using namespace guest;
  for (u32 slot = 0; slot < TABLE_SLOTS; ++slot) {
    mem_store32(ST35_VTABLE + 4 * slot, slot == STB1_OP_IS_ENABLED / 4 ? RETURN_0 : RETURN_VOID);
    if (slot < GO208_SLOTS) mem_store32(GO208_VTABLE + 4 * slot, RETURN_VOID);
  }
  pool384_construct(c, STB1_BODY_POOL);
  pool384_create(c, STB1_BODY_POOL, PROP_BODIES);
  listmod_reset(c);
  const s32 instances = world_rec160_count(c);
  for (s32 i = 0; i < instances && i < s32(PROPS); ++i) {
    st35_ctor(c, PROP);
    st35_bind(c, PROP, s32(name_hash(c, world_rec160_get(c, i) + WINST_NAME)), ST35_COLL_MESH, 0, 1,
              0);
    const fuzz::IoTrap trap;
    st35_make_collision(c, PROP);
    for (u32 k = 0; k < mem_load32(PROP + ST35_PART_COUNT); ++k)
      st35_part_world(c, PROP, k, PROP + ST35_BYTES);
    st35_release_collision(c, PROP);
    if (const u32 model = st35_model(c, world_rec160_get(c, i)); model != 0)
      for (const u32 s : {0u, mem_load32(model + WMODEL_SEGMENTS) - 1}) {
        st35_play(c, PROP, s, 0, 0, 0, -1, 0.0f);
        st35_pose_segment_end(c, PROP, s32(s));
      }
  }
}

}  // namespace

int fuzz::one_input(const u8* data, size_t size) {
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  GuestContext& c = g_main_context;
  reg_set_u32(c, R_SP, STACK_TOP);
  const fuzz::DrawData draw_data;
  // The registry binds what set-up and linking hand it, the packet rings lie at the heap's top.
  test::draw_path_start_up(draw_data.alloc(), HEAP, HEAP_TOP, fuzz::ROOM_LIGHTS);
  guest::pagemap_reset(c);
  guest::pagemap_init(c, PAGE, s32(MAX_IMAGE), 1, SLOT, LOGICAL);
  const u32 image_at = guest::pagemap_translate(c, 0);
  fuzz::Input in(data, size);
  const bool try_block = (in.byte() & 1) != 0;
  const u32 block_offset = in.word();
  size_t n = 0;
  const u8* image = in.bytes(std::min<size_t>(in.word(), MAX_IMAGE), &n);
  std::vector<u8> zeros(MAX_IMAGE + SLOT);  // the image and the stream slot after it
  mem_write_block(image_at, zeros.data(), zeros.size());
  mem_write_block(image_at, image, n);
  size_t m = 0;
  const u8* block = in.bytes(MAX_BLOCK, &m);

  bool ok;
  {
    fuzz::IoTrap trap;
    ok = guest::world_image_ok(image_at, u32(n));
  }
  if (!ok) return 0;
  mem_store32(guest::WORLD_DATA_WORD, image_at);
  mem_store32(guest::WORLD_STATE + guest::WS_STATE, 1);  // loaded, as the load leaves it
  {
    // Set-up follows only what the check accepted: it stays in guest memory.
    fuzz::IoTrap trap;
    guest::world_data_setup(c, image_at, 0.0f);
  }
  if (!overrides_bound_inside(mem_load32(image_at + guest::WD_OVR160),
                              s32(mem_load32(image_at + guest::WD_OVR160_COUNT)), image_at,
                              image_at + u32(n)))
    __builtin_trap();
  if (!textures_inside(c, mem_load32(image_at + guest::WD_TEX_ENTRIES),
                       s32(mem_load32(image_at + guest::WD_TEX_COUNT)), image_at, image_at + u32(n)))
    __builtin_trap();
  world_props(c);
  guest::wstream_init(c, mem_load32(image_at + guest::WD_RESIDENT_SIZE),
                      mem_load32(image_at + guest::WD_CHUNK_SIZE),
                      mem_load32(image_at + guest::WD_CHUNK_COUNT));
  mem_write_block(NAME, "cellar", 7);
  guest::world_item_find_by_name(c, NAME);
  // The driver's actions by entry kind (game data): free, then queued to linked, then released.
  for (u32 k = 0; k < u32(guest::WSE_KIND_LIMIT); ++k)
    mem_store32(guest::WSTR_FIND_CASES + 4 * k, k == 0 ? 1 : k < 6 ? 2 : 3);
  const u32 ws = guest::WORLD_STREAM;
  if (const u32 list = mem_load32(image_at + guest::WD_PTRLIST))
    for (s32 j = 0; j < s32(mem_load32(list + guest::PTRLIST_COUNT)) && j < 64; ++j) {
      const u32 source = guest::world_table132_get(c, j);
      guest::wstream_request_block(c, ws, mem_load32(source + guest::CHUNK_OFFSET),
                                   mem_load32(source + guest::CHUNK_SIZE), 1, u32(j));
    }
  for (s32 i = 0; i < s32(mem_load32(ws + guest::WSTR_CAPACITY)); ++i) {
    const u32 e = mem_load32(ws + guest::WSTR_ENTRIES) + guest::WSE_BYTES * u32(i);
    if (mem_load32(e + guest::WSE_KIND) == u32(guest::WSE_QUEUED) &&
        mem_load32(e + guest::WSE_SIZE) > mem_load32(ws + guest::WSTR_CHUNK_BYTES))
      __builtin_trap();
  }
  if (!try_block || m == 0) return 0;

  // The block read into the stream slot the page map gives its offset.
  if (block_offset >= u32(LOGICAL) - u32(SLOT)) return 0;
  guest::pagemap_map_slot(c, block_offset, u32(SLOT));
  const u32 block_at = guest::pagemap_translate(c, block_offset);
  mem_write_block(block_at, block, m);
  {
    fuzz::IoTrap trap;
    ok = guest::world_block_ok(c, block_at, block_offset, u32(m));
  }
  if (!ok) return 0;
  mem_store32(0x1f1000 + guest::WSE_ITEMS, 1);
  guest::wstream_block_textures(c, block_at, 0x1f1000);
  // Linking passes over a list whose table word is 0, whatever its count.
  if (const u32 table = mem_load32(block_at + guest::BLK_TEX); table != 0)
    for (s32 k = 0; k < s32(mem_load32(block_at + guest::BLK_TEX_COUNT)); ++k)
      if (!textures_inside(c, mem_load32(table + 4 * u32(k)), 1, block_at, block_at + u32(m)))
        __builtin_trap();
  guest::wstream_block_link(c, block_at, 0x1f1000);
  world_props(c);
  {
    using namespace guest;
    const u32 end = block_at + u32(m);
    // Record k of the block's list at `field`.
    auto listed = [&](u32 field, s32 k) {
      return mem_load32(mem_load32(block_at + field) + 4 * u32(k));
    };
    // Linking passes over a list whose table word is 0, whatever its count.
    for (s32 k = 0; mem_load32(block_at + BLK_RES) != 0 &&
                    k < s32(mem_load32(block_at + BLK_RES_COUNT)); ++k)
      if (!bound_chains_inside(listed(BLK_RES, k), block_at, end)) __builtin_trap();
    for (s32 k = 0; mem_load32(block_at + BLK_SLOTS) != 0 &&
                    k < s32(mem_load32(block_at + BLK_SLOT_COUNT)); ++k)
      if (const u32 res = mem_load32(listed(BLK_SLOTS, k) + DSLOT_RES);
          res != 0 && !bound_chains_inside(res, block_at, end))
        __builtin_trap();
    if (!overrides_bound_inside(mem_load32(block_at + BLK_OVR160),
                                s32(mem_load32(block_at + BLK_OVR160_COUNT)), block_at, end))
      __builtin_trap();
  }

  // One frame of the items' draw trees.
  const u32 camera = test::draw_path_camera(draw_data.alloc(), fuzz::ROOM_CAMERA);
  guest::vu1prog_reset(c);
  guest::disp_frame_begin(c);
  guest::dtype_frame_begin(c);
  guest::dtype_set_current(c, camera, 1);
  mem_store32(guest::WORLD_FRAME_COUNTER, 1);
  mem_storef(guest::FRAME_TIME_STEP, 1.0f / 60.0f);  // a frame's step, as the frame timer gives it
  for (s32 i = 0; i < s32(mem_load32(image_at + guest::WD_ITEM_COUNT)); ++i)
    guest::world_item_draw_tree(c, guest::world_item_record(c, i), camera);
  // The heap's records behind the page map's block (its slot tables, the stream entries), which
  // drawing does not touch.
  const u32 block_end = image_at + mem_load32(guest::PAGEMAP + guest::PM_BLOCK_SIZE);
  const u32 records_end = std::max(mem_load32(HEAP_BOTTOM_WORD), block_end);
  const std::vector<u8> records(mem_host_ptr(block_end),
                                mem_host_ptr(block_end) + (records_end - block_end));
  guest::dtype_draw_frame(c);
  guest::disp_frame_end(c);
  if (!std::equal(records.begin(), records.end(), mem_host_ptr(block_end))) __builtin_trap();
  // The chain was run when the frame ended: it stopped at its own end tag.
  const u32 vif1 = mem_load32(guest::DPK_VIF1_CONTEXT_WORD);
  if (mem_load32(vif1 + guest::DPK_KICK_ADDR) != 0) {
    const u32 end_tag = mem_load32(vif1 + guest::DPK_WRITE_PTR) - 16;
    const DmaChannel& ch = dma_channels[DMA_VIF1];
    if (((ch.tadr ^ end_tag) & (RAM_SIZE - 16)) != 0 || (ch.chcr >> 28 & 7) != 7)
      __builtin_trap();
  }
  guest::disp_wait_packets(c);
  return 0;
}
