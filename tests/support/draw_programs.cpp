#include "tests/support/draw_programs.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "guest/render/render.h"
#include "runtime/core/memory.h"
#include "tests/guest/math/frustum_tables.h"
#include "vu_pages/verify/vu_page_images.h"

namespace test {
namespace {

// The model program's image: pages 0 to 10 (the content hashes of the page listings): the entry
// table and dispatch set-up, the packet header decode and routine chains, the four-, three-,
// two- and one-matrix blends, the transform-and-light loop and the indexed gather that kicks
// the GS packet.
constexpr std::pair<u8, u64> MODEL_PAGES[] = {
    {0, 0xbfde49b7b9bebd8cull},  {1, 0x6f0634395c3b7402ull}, {2, 0xa185a0a9a1eb2dc6ull},
    {3, 0x6e94068463f34979ull},  {4, 0xe218d1550e7691f4ull}, {5, 0x047eb5f2d52e3cdbull},
    {6, 0x60fdc551b74f4d9cull},  {7, 0xdbb417625597bc63ull}, {8, 0x199f680cab3115e4ull},
    {9, 0x1a859413f4ae5158ull},  {10, 0x5c24dc4933564546ull}};
// The world's base program (the command handlers with their resume word in quadword 109, pages
// 0 to 2, and the pairs 768 to 799 that the instance program of page 12 leaves) and its slot
// program (the start table of page 12 from 800 and the textured vertex batch programs of pages
// 13 and 14; their clipping variant, which goes on into pages 15 and 16 and the base program's
// clipping pass, is not planted: no planted batch reaches the near plane).
constexpr std::pair<u8, u64> WORLD_PAGES[] = {
    {0, 0x26ae9cca8530e65full}, {1, 0x38001062982ba291ull}, {2, 0x3c2f48d626a7d6cbull}};
constexpr u64 WORLD_PAGE12 = 0x16d7b6821ee4f66cull;
constexpr std::pair<u8, u64> WORLD_SLOT_PAGES[] = {{13, 0x6d3d917528e19a14ull},
                                                    {14, 0xfa2d1012f35a5636ull}};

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

void plant_draw_programs(const GuestAlloc& alloc) {
  std::vector<u32> model;
  mpg_pages(model, MODEL_PAGES, std::size(MODEL_PAGES));
  const u32 model_block = plant_words(alloc, model, 128);
  for (u32 id = 1; id <= 7; ++id)
    describe_vu1_program(id, VU1_MODEL_GROUP, model_block, u32(model.size()) * 4);
  // The base block: MPG of its pages, then of the first half of page 12 (32 pairs at 768).
  std::vector<u32> world;
  mpg_pages(world, WORLD_PAGES, std::size(WORLD_PAGES));
  world.insert(world.end(), {0, 0, 0, 0x4a000000u | 32u << 16 | 768u});
  const u32* p12 = reinterpret_cast<const u32*>(page_image(12, WORLD_PAGE12));
  world.insert(world.end(), p12, p12 + 64);
  const u32 world_block = plant_words(alloc, world, 128);
  describe_vu1_program(VU1_WORLD_BASE_PROGRAM, VU1_WORLD_GROUP, world_block,
                       u32(world.size()) * 4);
  // The slot program's microcode: pairs 800 to 959 (the upper half of page 12, pages 13, 14).
  std::vector<u32> slot(p12 + 64, p12 + 128);
  for (auto [page, hash] : WORLD_SLOT_PAGES) {
    const u32* code = reinterpret_cast<const u32*>(page_image(page, hash));
    slot.insert(slot.end(), code, code + 128);
  }
  const u32 code = plant_words(alloc, slot, 128);
  describe_vu1_program(VU1_WORLD_PROGRAM, VU1_WORLD_GROUP, world_block, u32(world.size()) * 4,
                       code, u32(slot.size()) * 4);
}

void plant_vu0_program(u32 index, const std::vector<std::pair<u8, u64>>& pages,
                       const GuestAlloc& alloc) {
  constexpr u32 PACKET = 4, QWORDS = 8;  // the record's packet address and its quadwords
  std::vector<u32> words;
  for (auto [page, hash] : pages) {
    words.insert(words.end(), {0, 0x4a000000u | 64u << 16 | (64u * page)});  // NOP, MPG
    const u32* code = reinterpret_cast<const u32*>(page_image(page, hash, 0));
    words.insert(words.end(), code, code + 128);
    words.insert(words.end(), {0, 0});  // NOPs up to the quadword
  }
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

std::vector<u32> world_cell_data(Corner o, Corner a, Corner b, f32 tex_scale, u32* vertices) {
  // The batch buffer of the textured vertex batch program; quads along a strip, strips a cell.
  constexpr u32 WORLD_BASE = 300, STRIP_COLUMNS = 9, STRIPS = 4;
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
