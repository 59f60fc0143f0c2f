#include "tests/support/draw_path.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "guest/display/display.h"
#include "guest/draw_methods/draw_vu1.h"
#include "guest/math/math.h"
#include "guest/model_draw/model_draw.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "guest/world/world_image.h"
#include "guest/world/world_view.h"
#include "runtime/core/memory.h"
#include "runtime/core/startup.h"
#include "tests/guest/math/frustum_tables.h"
#include "tests/support/format_tables.h"
#include "vu_pages/verify/vu_page_images.h"

namespace test {

u32 bump_alloc(u32& next, u32 end, u32 bytes, u32 align) {
  next = (next + align - 1) & ~(align - 1);
  const u32 at = next;
  next += bytes;
  if (next > end) std::abort();
  std::memset(mem_host_ptr(at), 0, bytes);
  return at;
}

namespace {

// The model program's image: pages 0 to 10 (the content hashes of the page listings): the entry
// table and dispatch set-up, the packet header decode and routine chains, the four-, three-,
// two- and one-matrix blends, the transform-and-light loop and the indexed gather that kicks
// the GS packet.
const VuPages MODEL_PAGES = {
    {0, 0xbfde49b7b9bebd8cull},  {1, 0x6f0634395c3b7402ull}, {2, 0xa185a0a9a1eb2dc6ull},
    {3, 0x6e94068463f34979ull},  {4, 0xe218d1550e7691f4ull}, {5, 0x047eb5f2d52e3cdbull},
    {6, 0x60fdc551b74f4d9cull},  {7, 0xdbb417625597bc63ull}, {8, 0x199f680cab3115e4ull},
    {9, 0x1a859413f4ae5158ull},  {10, 0x5c24dc4933564546ull}};
// The world's base program (the command handlers with their resume word in quadword 109, pages
// 0 to 2, and the pairs 768 to 799 that the instance program of page 12 leaves) and its slot
// program (the start table of page 12 from 800 and the textured vertex batch programs of pages
// 13 and 14; their clipping variant, which goes on into pages 15 and 16 and the base program's
// clipping pass, is not planted: no planted batch reaches the near plane).
const VuPages WORLD_PAGES = {{0, 0x26ae9cca8530e65full},  {1, 0x38001062982ba291ull},
                             {2, 0x3c2f48d626a7d6cbull},  {12, 0x16d7b6821ee4f66cull},
                             {13, 0x6d3d917528e19a14ull}, {14, 0xfa2d1012f35a5636ull}};
constexpr size_t WORLD_BASE_PAGES = 3, WORLD_PAGE12 = 3;

const u8* page_image(u8 page, u64 hash, u8 unit = 1) {
  const VuPageImage* img = vu_page_image_find(unit, page, hash);
  if (img == nullptr) std::abort();
  return img->image;
}

// VIF1 codes that load pages of one image with MPG (consecutive pages in one command of up to
// four pages, 256 pairs).
void mpg_pages(std::vector<u32>& words, const std::pair<u8, u64>* pages, size_t count) {
  for (size_t i = 0; i < count;) {
    size_t n = 1;
    while (i + n < count && n < 4 && pages[i + n].first == pages[i].first + n) ++n;
    words.push_back(0);  // NOP
    words.push_back(0x4a000000u | u32((64 * n) & 0xff) << 16 | (64u * pages[i].first));
    for (size_t k = 0; k < n; ++k) {
      const u32* code = reinterpret_cast<const u32*>(page_image(pages[i + k].first, pages[i + k].second));
      words.insert(words.end(), code, code + 128);
    }
    i += n;
  }
  while (words.size() % 4) words.push_back(0);
}

u32 plant_words(const GuestAlloc& alloc, const std::vector<u32>& words, u32 align) {
  const u32 a = alloc(u32(words.size()) * 4, align);
  mem_write_block(a, words.data(), words.size() * 4);
  return a;
}

s32 fix12(f32 v) { return s32(std::lround(v * 4096.0f)); }

// VU1 data memory of the model program (quadwords): 1-23 the parameter block, 24-39 the GS
// state blocks, 40 on the skinning matrices; the input block at BASE with its index quadwords
// at BASE + 127, the GS packet at BASE + ITOP.
constexpr u32 MODEL_BASE = 200, MODEL_ITOP = 160, MODEL_INDEX_QWORD = 127;
constexpr u32 MODEL_RECORD_QWORDS = 126;
constexpr u32 BATCHES_PER_PACKET = 4;

// One batch's input block: header, vertex records by group, index quadwords at +127.
void model_batch_block(std::vector<u32>& out, u32 batch, u32 batches, f32 size,
                       const ModelBatchShape& shape) {
  const u32 vertices = 2 * shape.columns;
  const u32 g4 = shape.groups[0], g3 = shape.groups[1], g2 = shape.groups[2], g1 = shape.groups[3];
  if (g4 + g3 + g2 + g1 != vertices || 4 * (g4 + g3) + 3 * (g2 + g1) > MODEL_RECORD_QWORDS)
    std::abort();
  const u32 block_qwords = MODEL_INDEX_QWORD + (vertices + 3) / 4;
  const size_t at = out.size();
  out.resize(at + 4 * block_qwords, 0);
  u32* q = out.data() + at;
  auto put = [q](u32 qw, u32 x, u32 y, u32 z, u32 w) {
    q[4 * qw] = x, q[4 * qw + 1] = y, q[4 * qw + 2] = z, q[4 * qw + 3] = w;
  };
  auto fixed = [&shape](f32 v) { return u32(s32(std::lround(v * shape.unit))); };
  put(0, 0x8000 | vertices, vertices, g2 << 8 | g1, g4 << 8 | g3);
  u32 rec = 1;
  for (u32 v = 0; v < vertices; ++v) {
    const u32 col = v / 2, row = batch + v % 2;
    const f32 u = f32(col) / f32(shape.columns - 1), t = f32(row) / f32(batches);
    const f32 px = (u - 0.5f) * size, pz = (0.5f - t) * size;
    const f32 bulge = 0.25f * size * (1.0f - (2 * u - 1) * (2 * u - 1)) * (1.0f - (2 * t - 1) * (2 * t - 1));
    const f32 py = shape.facing * bulge;
    f32 nx = (2 * u - 1) * 0.6f, ny = shape.facing, nz = (1 - 2 * t) * 0.6f;
    const f32 len = std::sqrt(nx * nx + ny * ny + nz * nz);
    nx /= len, ny /= len, nz /= len;
    const u32 out_addr = MODEL_BASE + 1 + 3 * v;
    const u32 b0 = (v + batch) % shape.bones;
    const u32 m0 = 4 * b0, m1 = 4 * ((b0 + 1) % shape.bones), m2 = 4 * ((b0 + 2) % shape.bones),
              m3 = 4 * ((b0 + 3) % shape.bones);
    const u32 s = u32(fix12(u * 2.0f)), tt = u32(fix12(t * 2.0f));
    const u32 x = fixed(px), y = fixed(py), z = fixed(pz);
    const u32 nnx = fixed(nx), nny = fixed(ny), nnz = fixed(nz);
    if (v < g4) {
      put(rec, x, y, z, out_addr);
      put(rec + 1, s, tt, u32(fix12(0.4f)), u32(fix12(0.3f)));
      put(rec + 2, nnx, nny, nnz, u32(fix12(0.2f)));
      put(rec + 3, m0, m1, m2, m3);
      rec += 4;
    } else if (v < g4 + g3) {
      put(rec, x, y, z, out_addr);
      put(rec + 1, s, tt, u32(fix12(0.5f)), u32(fix12(0.3f)));
      put(rec + 2, nnx, nny, nnz, 0);
      put(rec + 3, m0, m1, m2, 0);
      rec += 4;
    } else if (v < g4 + g3 + g2) {
      put(rec, x, y, z, m0);
      put(rec + 1, s, tt, u32(fix12(0.6f)), out_addr);
      put(rec + 2, nnx, nny, nnz, m1);
      rec += 3;
    } else {
      put(rec, x, y, z, m0);
      put(rec + 1, s, tt, 0, out_addr);
      put(rec + 2, nnx, nny, nnz, 0);
      rec += 3;
    }
  }
  // The strip: the vertices in grid order, each named by its output address.
  for (u32 v = 0; v < vertices; ++v) q[4 * MODEL_INDEX_QWORD + v] = MODEL_BASE + 1 + 3 * v;
}

}  // namespace

void describe_vu1_program(u32 id, u32 group, u32 shared, u32 shared_bytes, u32 code,
                          u32 code_bytes) {
  using namespace guest;
  const u32 d = VU1PROG_DESCRIPTORS + VU1PROG_DESC_BYTES * id;
  mem_store32(d + VPD_CODE, code);
  mem_store32(d + VPD_CODE_END, code + code_bytes);
  mem_store32(d + VPD_GROUP, group);
  mem_store32(d + VPD_SHARED, shared);
  mem_store32(d + VPD_SHARED_END, shared + shared_bytes);
}

const VuPages& vu1_model_pages() { return MODEL_PAGES; }
const VuPages& vu1_world_pages() { return WORLD_PAGES; }

void plant_draw_programs(const GuestAlloc& alloc) {
  std::vector<u32> model;
  mpg_pages(model, MODEL_PAGES.data(), MODEL_PAGES.size());
  const u32 model_block = plant_words(alloc, model, 128);
  for (u32 id = 1; id <= 7; ++id)
    describe_vu1_program(id, VU1_MODEL_GROUP, model_block, u32(model.size()) * 4);
  // The base block: MPG of its pages, then of the first half of page 12 (32 pairs at 768).
  std::vector<u32> world;
  mpg_pages(world, WORLD_PAGES.data(), WORLD_BASE_PAGES);
  world.insert(world.end(), {0, 0, 0, 0x4a000000u | 32u << 16 | 768u});
  const auto [p12_page, p12_hash] = WORLD_PAGES[WORLD_PAGE12];
  const u32* p12 = reinterpret_cast<const u32*>(page_image(p12_page, p12_hash));
  world.insert(world.end(), p12, p12 + 64);
  const u32 world_block = plant_words(alloc, world, 128);
  describe_vu1_program(VU1_WORLD_BASE_PROGRAM, VU1_WORLD_GROUP, world_block,
                       u32(world.size()) * 4);
  // The slot program's microcode: pairs 800 to 959 (the upper half of page 12, pages 13, 14).
  std::vector<u32> slot(p12 + 64, p12 + 128);
  for (size_t i = WORLD_PAGE12 + 1; i < WORLD_PAGES.size(); ++i) {
    const u32* code = reinterpret_cast<const u32*>(page_image(WORLD_PAGES[i].first, WORLD_PAGES[i].second));
    slot.insert(slot.end(), code, code + 128);
  }
  const u32 code = plant_words(alloc, slot, 128);
  describe_vu1_program(VU1_WORLD_PROGRAM, VU1_WORLD_GROUP, world_block, u32(world.size()) * 4,
                       code, u32(slot.size()) * 4);
}

// The packet holds the pages' code as the game's program blocks do: consecutive pages in MPGs of
// up to 256 pairs (NUM 0), the last page's unused pairs (all zero) left out. The game's static
// initialiser sizes each program's record from its block, so a longer packet would be cut there,
// its last MPG left waiting for data that the next upload would give it.
void plant_vu0_program(u32 index, const VuPages& pages, const GuestAlloc& alloc) {
  constexpr u32 PACKET = 4, QWORDS = 8;  // the record's packet address and its quadwords
  constexpr u32 PAGE_PAIRS = 64, MPG_PAIRS = 256;
  std::vector<u32> words;
  for (size_t first = 0; first < pages.size();) {
    // A run of consecutive pages, each its 64 pairs.
    size_t end = first + 1;
    while (end < pages.size() && pages[end].first == pages[end - 1].first + 1) ++end;
    std::vector<u32> code;
    for (size_t k = first; k < end; ++k) {
      const u32* image =
          reinterpret_cast<const u32*>(page_image(pages[k].first, pages[k].second, 0));
      code.insert(code.end(), image, image + 2 * PAGE_PAIRS);
    }
    if (end == pages.size())
      while (code.size() >= 2 && code[code.size() - 1] == 0 && code[code.size() - 2] == 0)
        code.resize(code.size() - 2);
    const u32 start = PAGE_PAIRS * pages[first].first;
    for (u32 at = 0; at < code.size() / 2; at += MPG_PAIRS) {
      const u32 n = std::min<u32>(MPG_PAIRS, u32(code.size() / 2) - at);
      words.insert(words.end(), {0, 0x4a000000u | (n & 0xff) << 16 | (start + at)});  // NOP, MPG
      words.insert(words.end(), code.begin() + 2 * at, code.begin() + 2 * (at + n));
    }
    first = end;
  }
  while (words.size() % 4 != 0) words.push_back(0);  // NOPs up to the quadword
  const u32 packet = plant_words(alloc, words, 16);
  const u32 record = guest::VU0PROG_RECORDS + guest::VU0PROG_RECORD_BYTES * index;
  mem_store32(record + PACKET, packet);
  mem_store16(record + QWORDS, u16(words.size() / 4));
}

void plant_pose_program(const GuestAlloc& alloc) {
  plant_vu0_program(VU0_POSE_PROGRAM,
                    {{0, 0xe96a0a7ff94ef083ull}, {1, 0x94e87f977d6cc10bull},
                     {2, 0x2ca3a37cd5a5b885ull}, {3, 0x14d0e27779d5d888ull},
                     {4, 0xb8c63f9492b3b18dull}},
                    alloc);
}

void plant_draw_tables() {
  constexpr u32 LOD_TABLE = 0x35e010;  // {distance, factor} per level
  mem_storef(LOD_TABLE, 1e6f);
  mem_storef(LOD_TABLE + 4, 1.0f);
  plant_frustum_tables();
}

namespace {

// The packet contexts' tables of operations (game data) and the static initialisers that point
// the contexts at them.
constexpr u32 DPK_OPS[] = {0,        0,        0x1c7290, 0x1b8960, 0x1c7310, 0x1c87d0, 0x1c7380,
                           0x1c73f0, 0x1c75f0, 0x1c76d0, 0x1c7800, 0x1c7900, 0x1c7940, 0x1c7bc0,
                           0x1c7c10, 0x1c7cd0, 0x1c7d90, 0x1c7e10, 0x1c7c60, 0x1c85e0};
constexpr u32 V0K_OPS[] = {0,        0,        0x1c6890, 0x1c6f90, 0x1c6fa0, 0x1c6fb0, 0x1c68a0,
                           0x1c68c0, 0x1c69c0, 0x1c6ae0, 0x1c6b70, 0x1c6c00, 0x1c6c40, 0x1c6cc0,
                           0x1c6d10, 0x1c6da0, 0x1c6de0, 0x1c6e50, 0x1c6ee0, 0x1c6f30};
constexpr u32 SINIT_VIF0_TABLE = 0x38f7d0, SINIT_DMAPKT_TABLES = 0x38f7f0;
constexpr u32 VBLANK_HANDLER_ID = 0x3991f8;
// The engine heap's words.
constexpr u32 HEAP_BOTTOM_WORD = 0x399a60, HEAP_FREE_WORD = 0x399a64, HEAP_TOP_WORD = 0x399a6c;
constexpr u32 HEAP_ARENA_WORD = 0x399a78;

void store_vec3(u32 a, const f32 (&v)[3]) {
  for (u32 k = 0; k < 3; ++k) mem_storef(a + 4 * k, v[k]);
  mem_storef(a + 12, 0.0f);
}
void store_mat4(u32 a, const f32 (&m)[4][4]) {
  for (u32 r = 0; r < 4; ++r)
    for (u32 k = 0; k < 4; ++k) mem_storef(a + 16 * r + 4 * k, m[r][k]);
}

}  // namespace

void draw_path_start_up(const GuestAlloc& alloc, u32 heap, u32 heap_top, const DrawLights& lights,
                        const std::function<void()>& more_programs) {
  using namespace guest;
  GuestContext& c = g_main_context;
  for (size_t i = 0; i < std::size(DPK_OPS); ++i) mem_store32(DPK_OPS_TABLE + 4 * u32(i), DPK_OPS[i]);
  for (size_t i = 0; i < std::size(V0K_OPS); ++i) mem_store32(V0K_OPS_TABLE + 4 * u32(i), V0K_OPS[i]);
  ps2_call(c, SINIT_VIF0_TABLE);
  ps2_call(c, SINIT_DMAPKT_TABLES);
  mem_store32(HEAP_BOTTOM_WORD, heap);
  mem_store32(HEAP_TOP_WORD, heap_top);
  mem_store32(HEAP_FREE_WORD, heap_top - heap);
  mem_store32(HEAP_ARENA_WORD, 0);
  mem_store32(VBLANK_HANDLER_ID, 0xffffffff);
  render_core_test::plant_format_tables();
  disp_set_video_standard(c, 0, 0, 0);
  // The VU1 program cache: both slots free.
  mem_store32(VU1PROG_SLOT_OWNER, 0xffffffff);
  mem_store32(VU1PROG_SLOT_OWNER + 4, 0xffffffff);
  plant_draw_programs(alloc);
  if (more_programs) more_programs();
  vu1prog_init(c);
  // VU0: no program resident yet.
  mem_store32(VU0PROG_CURRENT, 0xffffffff);
  plant_draw_tables();
  render_core_init(c);
  rstate_init(c);
  disp_clip_reset(c);
  dma_system_init(c);
  // The display Surfaces in persistent GS memory, as the display start-up places them: back,
  // depth, front.
  disp_frame_begin(c);
  const std::pair<u32, s32> displays[] = {{DISP_BACK, 0}, {DISP_DEPTH, 9}, {DISP_FRONT, 0}};
  for (auto [s, format] : displays) {
    surface_init(c, s, 1, 640, 448, format);
    render_tex_acquire(c, s, TEX_POOL_PERSISTENT, 0, TEX_LEVELS_ALL, 0);
  }
  disp_frame_end(c);
  disp_wait_packets(c);
  rstate_init(c);
  mdraw_params_init(c);
  mdraw_clock_reset(c);
  draw_vu1_blocks_init(c);
  world_set_draw_variant(c, 0);
  light_init(c);
  {
    GuestFrame frame(c, LD_BYTES);
    const u32 def = frame.at(0);
    for (u32 i = 0; i < LD_BYTES; i += 4) mem_store32(def + i, 0);
    store_vec3(def + LD_POSITION, lights.key_direction);
    mem_store32(def + LD_KIND, 1);
    store_vec3(def + LD_COLOUR, lights.key_colour);
    lightset_set_a(c, def);
    store_vec3(def + LD_POSITION, {0.0f, 0.0f, 0.0f});
    mem_store32(def + LD_KIND, 2);
    store_vec3(def + LD_COLOUR, lights.ambient);
    lightset_set_b(c, def);
  }
  dtype_registry_init(c);
  dtype_register_all(c);
  rlist_init(c);
}

u32 draw_path_camera(const GuestAlloc& alloc, const f32 (&world)[4][4]) {
  using namespace guest;
  GuestContext& c = g_main_context;
  mem_store32(DISP_WIDTH, 640), mem_store32(DISP_HEIGHT, 448);
  mem_storef(WORLD_TOUCH_ASPECT_A, 1.25f), mem_storef(WORLD_TOUCH_ASPECT_B, 0.75f);
  const f32 g1[4][4] = {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}};
  const f32 g2[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 2, 0}, {0, 0, -1, 1}};
  store_mat4(CAMERA_G1, g1);
  store_mat4(CAMERA_G2, g2);
  const u32 cam = alloc(CAMERA_RECORD_BYTES, 16);
  camera_init(c, cam);
  camera_set_projection(c, cam, 0.7853982f, 1.25f, 0.75f, 1.0f, 200.0f);
  mem_store32(cam + CAMERA_WORLD_MASTER, 1);
  store_mat4(cam + CAMERA_WORLD, world);
  camera_apply_viewport(c, cam);
  return cam;
}

std::vector<u32> world_cell_data(Corner o, Corner a, Corner b, f32 tex_scale, u32* vertices,
                                 u32 strips, u32 columns) {
  // The batch buffer of the textured vertex batch program; quads along a strip, strips a cell.
  constexpr u32 WORLD_BASE = 300;
  const u32 STRIP_COLUMNS = columns, STRIPS = strips;
  std::vector<u32> w{vif_stcycl(4, 4), vif_base(WORLD_BASE), vif_offset(0), 0};
  const u32 n = 2 * (STRIP_COLUMNS + 1);
  for (u32 strip = 0; strip < STRIPS; ++strip) {
    w.insert(w.end(), {0, 0, 0, vif_unpack_v4_32_tops(1 + 3 * n)});
    w.insert(w.end(), {0x8000 | n, 0, 0, 0});
    for (u32 k = 0; k < n; ++k) {
      const f32 u = f32(k / 2) / f32(STRIP_COLUMNS);
      const f32 v = (f32(strip) + f32(k % 2)) / f32(STRIPS);
      const f32 x = o.x + a.x * u + b.x * v, y = o.y + a.y * u + b.y * v, z = o.z + a.z * u + b.z * v;
      w.insert(w.end(), {std::bit_cast<u32>(x), std::bit_cast<u32>(y), std::bit_cast<u32>(z), 0});
      w.insert(w.end(), {std::bit_cast<u32>(u * tex_scale), std::bit_cast<u32>(v * tex_scale), 0, 0});
      const u32 shade = 96 + (k * 7 + strip * 13) % 32;
      w.insert(w.end(), {shade, shade, shade, 128});
      if (vertices != nullptr) ++*vertices;
    }
    w.insert(w.end(), {VIF_MSCNT, 0, 0, 0});
  }
  return w;
}

std::vector<std::vector<u32>> model_plate_packets(u32 batches, f32 size,
                                                  const ModelBatchShape& shape) {
  const u32 block_qwords = MODEL_INDEX_QWORD + (2 * shape.columns + 3) / 4;
  std::vector<std::vector<u32>> packets;
  for (u32 first = 0; first < batches; first += BATCHES_PER_PACKET) {
    std::vector<u32> words{vif_stcycl(4, 4), vif_base(MODEL_BASE), vif_offset(0),
                           vif_itop(MODEL_ITOP)};
    for (u32 b = first; b < batches && b < first + BATCHES_PER_PACKET; ++b) {
      words.insert(words.end(), {0, 0, 0, vif_unpack_v4_32_tops(block_qwords)});
      model_batch_block(words, b, batches, size, shape);
      words.insert(words.end(), {VIF_MSCNT, 0, 0, 0});
    }
    packets.push_back(std::move(words));
  }
  return packets;
}

}  // namespace test
