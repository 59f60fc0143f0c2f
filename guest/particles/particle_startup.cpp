// Start-up of the particle system over the loaded effect data image: the pools and billboard
// buffers, the relocation of the image's offsets in place, the behaviour functions of every
// behaviour record, the draw resources and texture surfaces of the image, the colliders, and
// the head of a texture page upload that the render passes copy.
//
// The image comes from the game's data files and carries no size: the bytes its pack read for it
// bound it (res_bytes_left: the rest of its resource, or of the memory region for an image no
// resource holds). Before anything is relocated, every table, record and surface the start-up
// relocates or writes must lie inside those bytes, 4-byte aligned, every word it relocates must
// be relocated once and not be overwritten by a behaviour address, and every behaviour record
// must name a known behaviour; otherwise the image is refused (result 0, one "[effects]" line)
// with nothing of it written. The draw resources and surfaces inside it are prepared and laid
// out by their own classes, each held to the image's bytes from its start; a surface its layout
// would refuse refuses the image, and so does a draw resource or surface whose preparation
// changed the tables and records the effects read (the draw resource table is then emptied).
#include <algorithm>
#include <vector>

#include "guest/display/display.h"
#include "guest/draw_methods/draw_items.h"
#include "guest/effects/effects.h"
#include "guest/particles/behaviours.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace particle_startup_detail {

constexpr u32 INIT = 0x1fe160;
constexpr s32 DEFAULT_COUNT = 1024;
constexpr u32 BILLBOARD_BYTES = 32, BUFFER_ALIGN = 64, POOL_ALIGN = 128;
constexpr u32 BEHAVIOUR_RECORD_BYTES = 8, PARAMS_BYTES = 48;

// The bytes of a behaviour record, from its start, that its behaviour reads (its header and its
// parameters); an id not listed reads none past the header (and is refused as unknown).
struct BehaviourReach {
  u16 id;
  u32 bytes;
};
constexpr BehaviourReach BEHAVIOUR_REACH[] = {
    {1000, 56},  {1001, 44},  {1002, 84}, {1003, 60}, {1004, 108}, {1005, 136}, {1006, 60},
    {1007, 144}, {1008, 8},   {1009, 32}, {1010, 132}, {1011, 156}, {1012, 84}, {1013, 84},
    {2000, 40},  {2001, 16},  {2002, 16}, {2003, 68}, {2004, 20},  {2005, 20},  {2006, 36},
    {2007, 20},  {2008, 8},   {2009, 12}, {2010, 100}, {2011, 68}, {2012, 72},  {2013, 40},
    {2014, 28},  {2015, 32},  {2016, 8},  {2018, 12}, {2019, 100}, {3000, 12}, {3001, 12},
    {3002, 12},  {3003, 12}};
// What others read of an emitter's first record (its spawner's): the directed drifts its angle
// range (+56 to +80), the oriented quad renderer its extent and pivot (+104 to +120), the curve
// ribbon renderer its head and tail colours (+108 to +132), by the particle kind of its
// parameters.
constexpr u16 DRIFTS[] = {2013, 2014, 2015};
constexpr u32 DRIFT_ANGLES_END = 80, QUAD_RECORD_END = 120, CURVE_RECORD_END = 132;
constexpr u8 KIND_CURVE = 3, KIND_QUAD = 4;

// The checks over one image: spans inside its region, and the words relocation rewrites (or
// reads as offsets) marked so that none is reached twice or overwritten.
class ImageCheck {
 public:
  explicit ImageCheck(u32 image) : base_(image), size_(res_bytes_left(image)) {
    marks_.assign(size_ / 4, false);
  }
  // image + offset .. + bytes lies in the region, 4-byte aligned.
  bool span(u32 offset, u64 bytes) const {
    return (offset & 3) == 0 && offset <= size_ && bytes <= u64(size_) - offset;
  }
  u32 word(u32 offset) const { return mem_load32(base_ + offset); }
  // Marks the word at offset; false when it was marked already.
  bool mark(u32 offset) {
    if (!span(offset, 4) || marks_[offset / 4]) return false;
    marks_[offset / 4] = true;
    return true;
  }
  bool marked(u32 offset) const { return span(offset, 4) && marks_[offset / 4]; }
  u32 size() const { return size_; }
  // A span (checked) that the effects read after start-up: no draw resource's preparation or
  // surface's layout may change it.
  void read_later(u32 offset, u32 bytes) { structure_.push_back({offset, bytes}); }
  const std::vector<EffectSpan>& structure() const { return structure_; }

 private:
  u32 base_, size_;
  std::vector<bool> marks_;
  std::vector<EffectSpan> structure_;
};

// The bytes of the effects' spans, in order.
std::vector<u8> structure_bytes(u32 image, const std::vector<EffectSpan>& structure) {
  std::vector<u8> bytes;
  for (const EffectSpan& s : structure)
    for (u32 i = 0; i < s.bytes; ++i) bytes.push_back(mem_load8(image + s.offset + i));
  return bytes;
}

bool refuse(u32 image, const char* what, u64 value) {
  static host::DiagLimit limit(16);
  if (limit.take())
    host::diag("[effects] effect data at 0x%08x refused: %s (%llu)\n", image, what,
               (unsigned long long)value);
  return false;
}

// Fills one emitter definition's checks; `records` collects the behaviour records whose +4
// start-up writes. Each record must hold what its behaviour reads of it, and the first what the
// emitter's other behaviours and its renderer read of it too.
bool check_emitter_def(ImageCheck& ck, u32 image, u32 off, std::vector<u32>& records) {
  if (!ck.span(off, EMITTER_DEF_BYTES)) return refuse(image, "emitter definition", off);
  if (!ck.mark(off + EMD_PARAMS)) return refuse(image, "word relocated twice", off + EMD_PARAMS);
  const u32 params = ck.word(off + EMD_PARAMS);
  if (!ck.span(params, PARAMS_BYTES) ||
      !ck.span(params, PARAMS_BYTES + 4ull * mem_load8(image + params + EP_FRAME_COUNT)))
    return refuse(image, "emitter parameters", params);
  ck.read_later(params, PARAMS_BYTES + 4 * mem_load8(image + params + EP_FRAME_COUNT));
  const u8 kind = mem_load8(image + params + EP_FREE_KIND) & 15;
  u32 reach[4] = {};
  u16 ids[4] = {};
  const u32 fields[4] = {EMD_A, EMD_B, EMD_C, EMD_D};
  for (u32 i = 0; i < 4; ++i) {
    const u32 target = ck.word(off + fields[i]);
    const bool optional = fields[i] == EMD_B || fields[i] == EMD_C;
    if (optional && target == 0) continue;
    if (!ck.mark(off + fields[i])) return refuse(image, "word relocated twice", off + fields[i]);
    if (!ck.span(target, BEHAVIOUR_RECORD_BYTES)) return refuse(image, "behaviour", target);
    ids[i] = mem_load16(image + target + BR_ID);
    reach[i] = particle_behaviour_reach(ids[i]);
  }
  for (u32 i : {1u, 2u})
    for (u16 drift : DRIFTS)
      if (ids[i] == drift) reach[0] = std::max(reach[0], DRIFT_ANGLES_END);
  if (kind == KIND_QUAD) reach[0] = std::max(reach[0], QUAD_RECORD_END);
  if (kind == KIND_CURVE) reach[0] = std::max(reach[0], CURVE_RECORD_END);
  for (u32 i = 0; i < 4; ++i) {
    if (reach[i] == 0) continue;
    const u32 target = ck.word(off + fields[i]);
    if (!ck.span(target, reach[i]))
      return refuse(image, "behaviour record short of its reads", target);
    records.push_back(target);
    ck.read_later(target, reach[i]);
  }
  ck.read_later(off, EMITTER_DEF_BYTES);
  return true;
}

// The model particles' free list: every record of the pool, in order.
void link_model_pool() {
  for (u32 i = 0; i < MODEL_POOL_COUNT; ++i) {
    const u32 p = MODEL_POOL + MODEL_PARTICLE_BYTES * i;
    mem_store32(p + PT_NEXT, i + 1 < MODEL_POOL_COUNT ? p + MODEL_PARTICLE_BYTES : 0);
  }
  mem_store32(PS_FREE_MODEL_PARTICLES, MODEL_POOL);
}

}  // namespace particle_startup_detail

using namespace particle_startup_detail;

u32 particle_behaviour_reach(u16 id) {
  for (const BehaviourReach& r : BEHAVIOUR_REACH)
    if (r.id == id) return r.bytes;
  return BEHAVIOUR_RECORD_BYTES;
}

bool effect_data_ok(GuestContext& c, u32 image, std::vector<EffectSpan>* structure) {
  if (image == 0) return refuse(image, "no data", 0);
  ImageCheck ck(image);
  if (!ck.span(0, ED_HEADER_BYTES)) return refuse(image, "header", ck.size());
  ck.read_later(0, ED_HEADER_BYTES);
  for (u32 off : {ED_EFFECT_COUNT, ED_ATLAS, ED_RESOURCE_COUNT, ED_RESOURCES, ED_EFFECTS})
    ck.mark(off);
  std::vector<u32> records;
  const s32 effects = s32(ck.word(ED_EFFECT_COUNT));
  const u32 table = ck.word(ED_EFFECTS);
  if (effects > 0 && !ck.span(table, 8ull * u32(effects)))
    return refuse(image, "effect table", u32(effects));
  if (effects > 0) ck.read_later(table, 8 * u32(effects));
  for (s32 k = 0; k < effects; ++k) {
    const u32 entry = table + 8 * u32(k);
    if (!ck.mark(entry + 4)) return refuse(image, "word relocated twice", entry + 4);
    const u32 def = ck.word(entry + 4);
    if (!ck.span(def, EFFECT_DEF_BYTES)) return refuse(image, "effect definition", def);
    ck.read_later(def, EFFECT_DEF_BYTES);
    for (u32 i = 0; i < EFFECT_DEF_SLOTS; ++i) {
      const u32 ed = ck.word(def + 4 * i);
      if (ed == 0) continue;
      if (!ck.mark(def + 4 * i)) return refuse(image, "word relocated twice", def + 4 * i);
      if (!check_emitter_def(ck, image, ed, records)) return false;
    }
  }
  const s32 resources = s32(ck.word(ED_RESOURCE_COUNT));
  if (resources > s32(DRAW_RESOURCE_SLOTS)) return refuse(image, "draw resources", u32(resources));
  const u32 res_table = ck.word(ED_RESOURCES);
  if (resources > 0 && !ck.span(res_table, 8ull * u32(resources)))
    return refuse(image, "draw resource table", u32(resources));
  for (s32 i = 0; i < resources; ++i) {
    const u32 at = res_table + 8 * u32(i) + 4;
    if (!ck.mark(at) || !ck.span(ck.word(at), 4)) return refuse(image, "draw resource", at);
  }
  const u32 atlas = ck.word(ED_ATLAS);
  if (!ck.span(atlas, FTA_SLOTS)) return refuse(image, "texture atlas", atlas);
  ck.read_later(atlas, FTA_SLOTS);
  for (u32 field : {FTA_SURFACE_A, FTA_SURFACE_B}) {
    const u32 surface = ck.word(atlas + field);
    if (field == FTA_SURFACE_B && surface == 0) continue;
    if (!ck.mark(atlas + field) || !ck.span(surface, SURFACE_BYTES))
      return refuse(image, "surface", surface);
    // One its layout would refuse would be drawn with its words as the file gave them.
    if (surface_layout_refusal(image + surface) != nullptr)
      return refuse(image, "surface", surface);
  }
  for (u32 r : records) {
    if (ck.marked(r + BR_FUNCTION)) return refuse(image, "behaviour overlaps a relocated word", r);
    const u16 id = mem_load16(image + r + BR_ID);
    if (particle_behaviour_lookup(c, id) == 0) return refuse(image, "unknown behaviour id", id);
  }
  if (structure != nullptr) *structure = ck.structure();
  return true;
}

u32 particle_system_init(GuestContext& c, u32 image, s32 count, u32 use_default_count) {
  if (use_default_count != 0) count = DEFAULT_COUNT;
  mem_store32(PS_PARTICLE_COUNT, u32(count));
  mem_store32(PS_POOL_BYTES, u32(count) * PARTICLE_BYTES);
  const s32 capacity1 = s32(mem_load32(PS_BILLBOARD_CAPACITY1));
  mem_store32(PS_BILLBOARD_LIST0,
              heap_alloc_aligned(c, u32(count) * BILLBOARD_BYTES, BUFFER_ALIGN));
  mem_store32(PS_BILLBOARD_SORT,
              heap_alloc_aligned(c, u32(count > capacity1 ? count : capacity1) * BILLBOARD_BYTES,
                                 BUFFER_ALIGN));
  mem_store32(PS_BILLBOARD_LIST1,
              heap_alloc_aligned(c, u32(capacity1) * BILLBOARD_BYTES, BUFFER_ALIGN));
  const u32 pool = heap_alloc_aligned(c, u32(count) * PARTICLE_BYTES, POOL_ALIGN);
  mem_store32(PS_POOL_BASE, pool);
  // A billboard list the heap had no room for takes no entry (those sprites are left out); the
  // lists are not sorted without their sort buffer.
  static host::DiagLimit limit(3);
  for (u32 list : {PS_BILLBOARD_LIST0, PS_BILLBOARD_SORT, PS_BILLBOARD_LIST1})
    if (mem_load32(list) == 0 && limit.take())
      host::diag("[effects] no room on the heap for the billboard %s\n",
                 list == PS_BILLBOARD_SORT ? "sort buffer: the lists are drawn unsorted"
                                           : "list: its sprite particles are not drawn");
  mem_store32(PS_EFFECT_DATA, 0);
  mem_store8(PS_BLEND_FLAG, 1);

  // Without its pool the system cannot run: linking records at address 0 would overwrite low
  // memory, so the start-up fails with an empty main list.
  if (pool == 0 || count < 1) {
    mem_store32(PS_FREE_PARTICLES, 0);
    return 0;
  }
  for (u32 i = 0; i < u32(count); ++i, guest_back_edge(c, INIT)) {
    const u32 p = pool + PARTICLE_BYTES * i;
    mem_store32(p + PT_NEXT, i + 1 < u32(count) ? p + PARTICLE_BYTES : 0);
  }
  mem_store32(PS_FREE_PARTICLES, pool);
  link_model_pool();

  std::vector<EffectSpan> structure;
  if (!effect_data_ok(c, image, &structure)) return 0;
  const auto relocate = [image](u32 at) { mem_store32(at, image + mem_load32(at)); };
  // Resolves the behaviour of the record at `rec` (a relocated pointer; its id was found known).
  const auto resolve = [&c](u32 rec) {
    mem_store32(rec + BR_FUNCTION, particle_behaviour_lookup(c, mem_load16(rec + BR_ID)));
  };
  const u32 table = image + mem_load32(image + ED_EFFECTS);
  for (s32 k = 0; k < s32(mem_load32(image + ED_EFFECT_COUNT)); ++k, guest_back_edge(c, INIT)) {
    const u32 entry = table + 8 * u32(k);
    relocate(entry + 4);
    const u32 def = mem_load32(entry + 4);
    for (u32 i = 0; i < EFFECT_DEF_SLOTS; ++i) {
      if (mem_load32(def + 4 * i) == 0) continue;
      relocate(def + 4 * i);
      const u32 ed = mem_load32(def + 4 * i);
      relocate(ed + EMD_PARAMS);
      relocate(ed + EMD_A);
      for (u32 opt : {EMD_B, EMD_C}) {
        if (mem_load32(ed + opt) == 0) continue;
        relocate(ed + opt);
        resolve(mem_load32(ed + opt));
      }
      relocate(ed + EMD_D);
      resolve(mem_load32(ed + EMD_A));
      resolve(mem_load32(ed + EMD_D));
    }
  }
  relocate(image + ED_ATLAS);
  const u32 atlas = mem_load32(image + ED_ATLAS);
  relocate(atlas + FTA_SURFACE_A);
  if (mem_load32(atlas + FTA_SURFACE_B) != 0) relocate(atlas + FTA_SURFACE_B);
  // The draw resources and surfaces are prepared in place: one that lies over the effects'
  // tables would rewrite words the effects then read as checked.
  const std::vector<u8> relocated = structure_bytes(image, structure);
  const u32 resources = image + mem_load32(image + ED_RESOURCES);
  // The count is read again after each preparation, which writes into its resource: the table's
  // 16 places, which the check held the count to, bound the walk whatever it reads then.
  for (s32 i = 0; i < s32(mem_load32(image + ED_RESOURCE_COUNT)) && u32(i) < DRAW_RESOURCE_SLOTS;
       ++i, guest_back_edge(c, INIT)) {
    const u32 entry = resources + 8 * u32(i);
    const u32 res = image + mem_load32(entry + 4);
    mem_store32(DRAW_RESOURCE_TABLE + 8 * u32(i), mem_load32(entry));
    mem_store32(DRAW_RESOURCE_TABLE + 8 * u32(i) + 4, res);
    if (res == 0) return 0;
    // One the run-time did not prepare (refused) is left out: its place names no resource.
    if (!draw_res_prepare_loaded(c, res)) mem_store32(DRAW_RESOURCE_TABLE + 8 * u32(i) + 4, 0);
  }
  surface_layout(c, mem_load32(atlas + FTA_SURFACE_A));
  if (mem_load32(atlas + FTA_SURFACE_B) != 0) surface_layout(c, mem_load32(atlas + FTA_SURFACE_B));
  if (structure_bytes(image, structure) != relocated) {
    for (u32 i = 0; i < 2 * DRAW_RESOURCE_SLOTS; ++i) mem_store32(DRAW_RESOURCE_TABLE + 4 * i, 0);
    return refuse(image, "a draw resource or surface lies over its effects", 0);
  }
  mem_store32(PS_EFFECT_DATA, image);
  fx_collider_free_all(c);
  particle_upload_template_init(c);
  return 1;
}
GUEST_FUNCTION(particle_system_init, 0x1fe160)

// The render blocks' lists keep, past their counts, the emitters a frame filed (the frame's reset
// sets only the counts): those of a level that drew more emitters would be left in the next one's.
// The model particles' records keep what the level's emitters wrote of them: they are cleared and
// linked again in order, as a fresh machine's start leaves them. So is the trails' re-spacing
// scratch, which keeps the level's last trail.
void particle_system_forget(GuestContext&) {
  for (u32 at = TRAIL_POINTS; at < TRAIL_LENGTHS + 4 * TRAIL_MAX_NODES; at += 4) mem_store32(at, 0);
  for (u32 kind = 0; kind < FX_PASS_KINDS; ++kind)
    for (u32 w = 0; w < FX_RENDER_BLOCK_BYTES; w += 4) mem_store32(fx_render_block(kind) + w, 0);
  for (u32 w = 0; w < MODEL_POOL_COUNT * MODEL_PARTICLE_BYTES; w += 4) mem_store32(MODEL_POOL + w, 0);
  link_model_pool();
  mem_store32(PS_EFFECT_DATA, 0);
  for (u32 i = 0; i < 2 * DRAW_RESOURCE_SLOTS; ++i) mem_store32(DRAW_RESOURCE_TABLE + 4 * i, 0);
  for (u32 word : {PS_POOL_BASE, PS_FREE_PARTICLES, PS_BILLBOARD_LIST0, PS_BILLBOARD_SORT,
                   PS_BILLBOARD_LIST1, PS_BILLBOARD_COUNT0, PS_BILLBOARD_COUNT1})
    mem_store32(word, 0);
}

void particle_upload_template_init(GuestContext&) {
  struct Word {
    u32 offset, value;
  };
  // Everything but the BITBLTBUF value (quadword 2, words 0 and 1), which each upload fills.
  static constexpr Word WORDS[] = {
      {0, 0x11000000}, {4, 0},          {8, 0},           {12, 0x50000003}, {16, 0x00008002},
      {20, 0x10000000}, {24, 0x0000000e}, {28, 0},         {40, 0x00000050}, {44, 0},
      {48, 0x00000040}, {52, 0x00000020}, {56, 0x00000052}, {60, 0},         {64, 0},
      {68, 0},          {72, 0},          {76, 0x50000003}, {80, 0x00000001}, {84, 0x10000000},
      {88, 0x0000000e}, {92, 0},          {96, 0},          {100, 0},         {104, 0x00000053},
      {108, 0},         {112, 0x00008200}, {116, 0x08000000}, {120, 0},       {124, 0},
  };
  for (const Word& w : WORDS) mem_store32(UPLOAD_TEMPLATE + w.offset, w.value);
}
GUEST_FUNCTION(particle_upload_template_init, 0x1fde90)

}  // namespace guest
