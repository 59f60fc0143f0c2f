// The draw-type registry: at most 61 types keyed by 16-bit ids, each with its begin and end
// callbacks, flags and pass filter, registered once at start-up in the order that is their draw
// order in every pass; the off-screen settings bytes of the type callbacks.
#include <algorithm>
#include <iterator>

#include "guest/draw_methods/draw_chain.h"
#include "guest/draw_methods/draw_vu1.h"
#include "guest/model_draw/model_draw.h"
#include "guest/render_lists/render_lists.h"
#include "guest/system/system.h"
#include "guest/world/world_image.h"
#include "runtime/host/diag.h"

namespace guest {
namespace dtype_registry_detail {

// Copies a name text into an entry's 32-byte field, cut to the field.
void dr_copy_name(u32 entry, u32 text) {
  u32 i = 0;
  for (; i + 1 < DTE_NAME_BYTES; ++i) {
    const u8 ch = mem_load8(text + i);
    mem_store8(entry + DTE_NAME + i, ch);
    if (ch == 0) return;
  }
  mem_store8(entry + DTE_NAME + i, 0);
}

void dr_reset_slots(u32 entry) {
  for (u32 k = 0; k < DTS_PER_TYPE; ++k) {
    const u32 s = dtype_slot(entry, k);
    mem_store32(s + DTS_INDEX, k);
    mem_store32(s + DTS_REFS, 0);
    mem_store32(s + DTS_MATERIAL, DTS_NO_MATERIAL);
    mem_store32(s + DTS_MATERIAL + 4, 0);
    mem_store32(s + DTS_MATERIAL + 8, 0);
    mem_store32(s + DTS_MATERIAL + 12, 0);
  }
}

// One row of the start-up registration.
struct TypeRow {
  u16 id;
  u32 name, begin, end, flags;
  s32 pass;
};
// clang-format off
constexpr TypeRow TYPE_ROWS[] = {
    {0x0010, 0x3817e0, 0x1f0e10, 0x1f0e20, 0, 1},
    {0x9010, 0x3817e8, 0x262d20, 0x262dc0, 0, -1},
    {0x1011, 0x3817f0, 0x1efa80, 0x1efab0, 2, -1},
    {0x1012, 0x381800, 0x1efa80, 0x1efab0, 0, -1},
    {0x1013, 0x381810, 0x1efa80, 0x1efab0, 0, -1},
    {0x1014, 0x381820, 0x1efa80, 0x1efab0, 0, -1},
    {0x1018, 0x381830, 0x1efac0, 0x1efb30, 0, -1},
    {0x1038, 0x381840, 0x253f40, 0x2541b0, 0, -1},
    {0x1040, 0x381850, 0x1efb40, 0x1efbe0, 1, -1},
    {0x1090, 0x381870, 0x1efbf0, 0x1efc80, 0, -1},
    {0x109a, 0x381888, 0x22d230, 0x22d490, 0, -1},
    {0x4020, 0x381890, 0x1f0de0, 0, 1, -1},
    {0xa010, 0x3818a0, 0x2313b0, 0, 0, -1},
    {0xa030, 0x3818b0, 0, 0, 0, -1},
    {0xa020, 0x3818c8, 0, 0, 0, -1},
    {0xa040, 0x3818e0, 0, 0, 0, -1},
    {0xa060, 0x381900, 0, 0x232640, 1, -1},
    {0xb010, 0x381920, 0, 0x26d2d0, 1, -1},
    {0x2004, 0x381930, 0x1efc90, 0, 1, 1},
    {0x2010, 0x381940, 0x1f02a0, 0x1f02d0, 0, 1},
    {0x2080, 0x381950, 0x1f0280, 0x1f0290, 8, 1},
    {0x2008, 0x381960, 0x1effe0, 0, 1, 1},
    {0xa070, 0x381970, 0, 0, 0, -1},
    {0xa090, 0x381990, 0, 0, 0, -1},
    {0xa080, 0x3819b0, 0, 0, 0, -1},
    {0xa0a0, 0x3819d0, 0, 0x232650, 1, -1},
    {0x2020, 0x3819f0, 0x1f0300, 0x1f0380, 0, -1},
    {0x2028, 0x381a10, 0x1f0300, 0x1f0380, 0, -1},
    {0x2030, 0x381a30, 0x1f03c0, 0x1f0460, 0, -1},
    {0x2040, 0x381a50, 0x1f04a0, 0x1f0520, 0, -1},
    {0x2050, 0x381a60, 0x1f0560, 0x1f0600, 0, -1},
    {0x2070, 0x381a70, 0x1f0640, 0x1f0690, 0, -1},
    {0x2060, 0x381a80, 0x1f06e0, 0x1f06f0, 1, 1},
    {0x2090, 0x381a90, 0x1f0700, 0, 1, 1},
    {0x2093, 0x381ab0, 0x1f0d10, 0x1f0d40, 0, 1},
    {0x2096, 0x381ad0, 0x1f0cf0, 0x1f0d00, 8, 1},
    {0x2098, 0x381af0, 0x1f0a50, 0, 1, 1},
    {0x6090, 0x381b00, 0x1f0d70, 0, 1, 1},
    {0x10e8, 0x381b10, 0x1efa80, 0x1efab0, 8, -1},
    {0x10e9, 0x381b30, 0x1efa80, 0x1efab0, 0, -1},
    {0x10ea, 0x381b50, 0x1efa80, 0x1efab0, 0, -1},
    {0x10eb, 0x381b70, 0x1efa80, 0x1efab0, 0, -1},
    {0xa0b0, 0x381b88, 0x231d70, 0x231e00, 1, 1},
    {0x3010, 0x381b98, 0, 0x272720, 1, 1},
    {0x4010, 0x381ba0, 0x1f0dd0, 0, 1, -1},
    {0x8030, 0x381bb0, 0x261140, 0x261e90, 1, 1},
    {0x8040, 0x381bc0, 0x259b90, 0x259cf0, 0, 1},
    {0x8050, 0x381bd8, 0x255440, 0x255690, 0, 1},
    {0x8010, 0x381be8, 0x25a550, 0x25b390, 0, 1},
    {0x5010, 0x381bf8, 0x1f0e30, 0x1f0ee0, 9, 1},
    {0x8020, 0x381c08, 0x256060, 0x256200, 1, 1},
    {0x8028, 0x381c20, 0x255930, 0x255a90, 1, 1},
    {0x8055, 0x381c38, 0x2556b0, 0, 1, 1},
    {0x8060, 0x381c48, 0, 0x258e40, 1, 1},
    {0x8065, 0x381c58, 0, 0x2930c0, 1, 1},
    {0x8070, 0x381c68, 0, 0x260b60, 1, 1},
    {0x8078, 0x381c78, 0, 0x263810, 1, 1},
    {0x807c, 0x381c88, 0, 0x271250, 1, 1},
    {0x807e, 0x381c90, 0, 0x272330, 4, -1},
};
// clang-format on

// An index in range of the registered count (compared as signed).
bool dr_in_range(s32 index) { return index >= 0 && index < s32(mem_load32(DTYPE_COUNT)); }

static_assert(std::ranges::all_of(DTYPE_TYPE_DRAWS,
                                  [](const DtypeTypeDraws& t) {
                                    return t.count != 0 &&
                                           t.first + t.count <= std::size(DTYPE_NODE_DRAWS) &&
                                           std::ranges::any_of(TYPE_ROWS, [&t](const TypeRow& r) {
                                             return r.id == t.type;
                                           });
                                  }),
              "each type's node draws lie in the list, and the type is registered");
static_assert(DTYPE_NODE_DRAWS[DTYPE_MODEL_DRAWS] == 0x209d90 &&
                  DTYPE_NODE_DRAWS[DTYPE_MODEL_DRAWS + DTYPE_MODEL_DRAW_COUNT - 1] == 0x20bc20,
              "the model renderer's draws, mdraw_draw_by_component to mdraw_draw_lit");
static_assert(DTYPE_NODE_DRAWS[DTYPE_DATA_DRAWS.first] == 0x22f910 &&
                  DTYPE_NODE_DRAWS[DTYPE_DATA_DRAWS.first + 1] == 0x21f720 &&
                  DTYPE_DATA_DRAWS.count == 2,
              "the data's draws, the silhouette quads' and the strand field's");
// Every node draw is some type's (the data's being those of every other type).
static_assert(std::ranges::all_of(DTYPE_NODE_DRAWS, [](u32 draw) {
  auto holds = [draw](const DtypeTypeDraws& t) {
    const u32 i = dtype_node_draw_index(draw);
    return i >= t.first && i < t.first + t.count;
  };
  return holds(DTYPE_DATA_DRAWS) || std::ranges::any_of(DTYPE_TYPE_DRAWS, holds);
}));
static_assert(std::ranges::all_of(DTYPE_ROW_TYPES,
                                  [](const DtypeRowType& row) {
                                    return dtype_declared_draws(row.type) != nullptr;
                                  }),
              "a row's type has node draws of its own");

// Why a callback-id pair of `id` maps nothing, nullptr when it maps: its callback must be none or
// a node draw, one of the id's own type when the id is a row id.
const char* dr_pair_fault(u32 id, u32 draw) {
  if (draw == 0) return nullptr;
  if (!guest_function_exists(draw)) return "no function starts at its callback";
  if (!dtype_is_node_draw(draw)) return "its callback is no node draw";
  const DtypeRowType* row = dtype_row_type(id);
  if (row != nullptr && !dtype_type_takes(row->type, draw))
    return "its callback is a node draw of another draw type";
  return nullptr;
}

// The callback-id table is the executable's data: a pair whose callback is neither none nor a
// node draw of its id's would have the frame's draw call, with a draw node, where no function
// starts or a function that reads that node as no record of its own, so it maps nothing (one
// line for it, when `report`, the first time a word meets it). The first pair of the word's id
// decides, as the remap stops there; it is returned when it maps, else none (0).
u32 dr_callback_id_pair(u32 word, bool report) {
  static host::DiagOnce lines(DTYPE_CALLBACK_ID_COUNT);
  for (u32 k = 0; k < DTYPE_CALLBACK_ID_COUNT; ++k) {
    const u32 e = DTYPE_CALLBACK_IDS + DTYPE_CALLBACK_ID_BYTES * k;
    if (mem_load32(e + 4) != word) continue;
    const u32 draw = mem_load32(e + 8);
    const char* fault = dr_pair_fault(word, draw);
    if (fault == nullptr) return e;
    if (report && lines.take(k))
      host::diag("[draw] callback-id pair %u (id 0x%08x, callback 0x%08x) maps nothing: %s\n", k,
                 word, draw, fault);
    return 0;
  }
  return 0;
}

// A pack's draw resource is drawn as its file gave it: its preparation makes only its kind-2 and
// kind-4 elements' data words addresses, and checks none of them against the resource's bytes
// (a kind-3 element's +32 is as the file gave it, a kind-4 element's an entry block), so the data
// is held to the resource where it is about to be sent. Why a batch of the resource [lo, hi) may
// not be sent, nullptr when it may.
const char* dr_pack_data_fault(u32 batch, u32 lo, u32 hi, bool* chain) {
  const u32 data = mem_load32(batch + DB_DATA), qwc = mem_load16(batch + DB_QWORDS);
  // The element's kind says whether +32 is a data block at all: its back link, as preparation
  // wrote it, names an element header in the same resource.
  const u32 owner = mem_load32(batch + DB_OWNER);
  if (owner < lo || owner > hi || hi - owner < DBS_BYTES)
    return "its element does not lie in the resource that holds it";
  if (const u8 kind = mem_load8(owner + DBS_KIND);
      kind != DELEM_KIND_DATA && kind != DELEM_KIND_BLOCK)
    return "its element's kind gives it no data block";
  *chain = qwc == 0;
  return draw_data_fault({lo, hi}, data, qwc);
}

}  // namespace dtype_registry_detail

using namespace dtype_registry_detail;

void dtype_registry_init(GuestContext& c) {
  if (mem_load8(DTYPE_INIT_DONE) != 0) return;
  dtype_lists_clear_all(c, DTYPE_LISTS);
  for (u32 i = 0; i < DTYPE_MAX; ++i) {
    const u32 e = dtype_entry(i);
    mem_store32(e + DTE_ID, 0xffffffff);
    for (u32 w : {DTE_BEGIN, DTE_END, DTE_LISTS, DTE_LISTS + 4, DTE_SLOTS_USED})
      mem_store32(e + w, 0);
    dr_reset_slots(e);
    mem_store32(e + DTE_QUEUED, 0);
    dr_copy_name(e, DTYPE_DEFAULT_NAME);
  }
  mem_store32(DTYPE_PASS_HOOKS, DTYPE_WORLD_PASS0_HOOK);
  mem_store32(DTYPE_PASS_HOOKS + 4, DTYPE_WORLD_PASS1_HOOK);
  mem_store8(DTYPE_INIT_DONE, 1);
}
GUEST_FUNCTION(dtype_registry_init, 0x1f2160)

void dtype_register(GuestContext&, u32 id, u32 name, u32 begin, u32 end, u32 flags, s32 pass) {
  if (name == 0) return;
  const u32 n = mem_load32(DTYPE_COUNT);
  if (n >= DTYPE_MAX) return;
  const u32 e = dtype_entry(n);
  mem_store32(e + DTE_ID, id);
  mem_store32(e + DTE_REGISTERED, 1);
  mem_store32(e + DTE_FLAGS, flags);
  mem_store32(e + DTE_PASS, u32(pass));
  mem_store32(e + DTE_BEGIN, begin);
  mem_store32(e + DTE_END, end);
  dr_copy_name(e, name);
  mem_store32(DTYPE_COUNT, n + 1);
}
GUEST_FUNCTION(dtype_register, 0x1f22b0)

void dtype_register_all(GuestContext& c) {
  for (const TypeRow& r : TYPE_ROWS)
    dtype_register(c, r.id, r.name, r.begin, r.end, r.flags, r.pass);
  mem_store8(DTYPE_OFFSCREEN_MODE, 0);
  mem_store8(DTYPE_OFFSCREEN_SET, 0);
}
GUEST_FUNCTION(dtype_register_all, 0x1f1530)

u32 dtype_find(GuestContext&, u32 id) {
  const u32 n = mem_load32(DTYPE_COUNT) & 0xffff;
  for (u32 i = 0; i < n; ++i)
    if (mem_load32(dtype_entry(i) + DTE_ID) == id) return i;
  return DTYPE_NONE;
}
GUEST_FUNCTION(dtype_find, 0x1f3320)

u32 dtype_id_at(GuestContext&, s32 index) {
  if (!dr_in_range(index)) return DTYPE_NONE;
  return mem_load32(dtype_entry(u32(index)) + DTE_ID) & 0xffff;
}
GUEST_FUNCTION(dtype_id_at, 0x1f3390)

u32 dtype_entry_at(GuestContext&, s32 index) {
  return dr_in_range(index) ? dtype_entry(u32(index)) : 0;
}
GUEST_FUNCTION(dtype_entry_at, 0x1f33e0)

u32 dtype_item_count(GuestContext&, s32 index) {
  return dr_in_range(index) ? mem_load32(dtype_entry(u32(index)) + DTE_QUEUED) : 0;
}
GUEST_FUNCTION(dtype_item_count, 0x1f3430)

u32 dtype_offscreen_mode_get(GuestContext&) { return mem_load8(DTYPE_OFFSCREEN_MODE); }
GUEST_FUNCTION(dtype_offscreen_mode_get, 0x1f0ef0)

u32 dtype_offscreen_set_get(GuestContext&) { return mem_load8(DTYPE_OFFSCREEN_SET); }
GUEST_FUNCTION(dtype_offscreen_set_get, 0x1f1500)

void dtype_offscreen_set_select(GuestContext&, u32 set) {
  mem_store8(DTYPE_OFFSCREEN_SET, u8(set));
}
GUEST_FUNCTION(dtype_offscreen_set_select, 0x1f1520)

// ---- draw batches and type slots ----

void dtype_alloc_records(GuestContext& c, s32 n, u32 sets, u32 count_out, u32 array_out) {
  if (n == 0 || sets == 0) {
    if (count_out != 0) mem_store32(count_out, 0);
    if (array_out != 0) mem_store32(array_out, 0);
    return;
  }
  if (count_out == 0 || array_out == 0) {
    if (count_out != 0) mem_store32(count_out, 0);
    if (array_out != 0) mem_store32(array_out, 0);
    return;
  }
  mem_store32(count_out, 0);
  mem_store32(array_out, 0);
  // A count whose size wraps names no block that could hold it: the allocation fails.
  auto alloc = [&c](s32 count, u32 bytes) {
    return u64(u32(count)) * bytes <= 0xffffffffu ? heap_alloc(c, u32(count) * bytes) : 0u;
  };
  const u32 array = alloc(n, DBS_BYTES);
  if (array == 0) return;
  for (s32 i = 0; i < n; ++i, guest_back_edge(c, 0x1f1fa0)) {
    const u32 src = sets + DBS_BYTES * u32(i), dst = array + DBS_BYTES * u32(i);
    mem_store16(dst + DBS_WORD0, mem_load16(src + DBS_WORD0));
    mem_store8(dst + DBS_KIND, mem_load8(src + DBS_KIND));
    mem_store8(dst + DBS_BYTE3, mem_load8(src + DBS_BYTE3));
    mem_store32(dst + DBS_WORD4, mem_load32(src + DBS_WORD4));
    const s32 count = s32(mem_load32(src + DBS_COUNT));
    mem_store32(dst + DBS_COUNT, u32(count));
    const u32 batches = alloc(count, DB_BYTES);
    mem_store32(dst + DBS_BATCHES, batches);
    if (batches == 0) return;
    const u32 from = mem_load32(src + DBS_BATCHES);
    for (s32 j = 0; j < count; ++j, guest_back_edge(c, 0x1f1fa0)) {
      const u32 s = from + DB_BYTES * u32(j), d = batches + DB_BYTES * u32(j);
      mem_store32(d + DB_OWNER, dst);
      for (u32 w : {DB_MATERIAL, DB_SLOT, DB_MAT_BEGIN, DB_NODE_DRAW, DB_MAT_END, DB_DATA,
                    DB_PARAMS})
        mem_store32(d + w, mem_load32(s + w));
      for (u32 h : {DB_PROGRAM, DB_TYPE, DB_QWORDS, DB_COUNT2}) mem_store16(d + h, mem_load16(s + h));
    }
  }
  mem_store32(count_out, u32(n));
  mem_store32(array_out, array);
}
GUEST_FUNCTION(dtype_alloc_records, 0x1f1fa0)

bool dtype_is_node_draw(u32 address) {
  return std::ranges::find(DTYPE_NODE_DRAWS, address) != std::end(DTYPE_NODE_DRAWS) &&
         guest_function_exists(address);
}

bool dtype_is_node_draw_of(u32 id, u32 address) {
  return dtype_type_takes(id, address) && guest_function_exists(address);
}

u32 dtype_node_draw_of(u32 word) {
  const u32 pair = dr_callback_id_pair(word, false);
  return pair != 0 ? mem_load32(pair + 8) : word;
}

bool dtype_node_draw_known(u32 address) {
  if (address == 0) return false;
  for (u32 k = 0; k < DTYPE_CALLBACK_ID_COUNT; ++k) {
    const u32 e = DTYPE_CALLBACK_IDS + DTYPE_CALLBACK_ID_BYTES * k;
    if (mem_load32(e + 8) == address && dr_callback_id_pair(mem_load32(e + 4), false) == e)
      return true;
  }
  return false;
}

// A word in the page at address 0, through any view of RAM, names no Material (the page is no
// one's).
bool dtype_material_word_ok(GuestContext& c, u32 id, u32 word) {
  return word == 0 || word == DB_KEPT_MATERIAL ||
         (!mem_null_page(word) && guest_span_ok(word, MAT_BYTES)) ||
         dtype_find(c, id) == DTYPE_NONE;
}

bool dtype_material_calls_known(u32 begin, u32 end) {
  if (begin == 0 && end == 0) return true;
  for (const auto& pair : DTYPE_MATERIAL_CALLS)
    if (pair[0] == begin && pair[1] == end) return true;
  return false;
}

// A pair that is not known would have the draw call, with the batch's material, where no
// function starts (ending the run) or a function that takes the material for a record of its
// own; a begin without its own end would leave its state pushed.
bool dtype_batch_material_calls_ok(u32 batch) {
  const u32 begin = mem_load32(batch + DB_MAT_BEGIN), end = mem_load32(batch + DB_MAT_END);
  if (dtype_material_calls_known(begin, end)) return true;
  static host::DiagOnce lines(16);
  if (lines.take(batch))
    host::diag(
        "[draw] batch at %08x: its material calls 0x%08x and 0x%08x are no material calls: "
        "drawn without them\n",
        batch, begin, end);
  return false;
}

// A reference to address 0 would send the bottom of guest memory to VIF1, a call there would
// walk it as a chain that never ends the frame's transfer.
bool dtype_batch_has_data(u32 batch) {
  if (mem_load32(batch + DB_DATA) != 0) return true;
  static host::DiagOnce lines(16);
  if (lines.take(batch))
    host::diag("[draw] batch at %08x: its VIF1 data is at address 0: left out\n", batch);
  return false;
}

// A world's batches were held to its block when the block came in; a batch that no pack resource
// holds is the run-time's own.
bool dtype_batch_data_held(u32 batch) {
  const u32 data = mem_load32(batch + DB_DATA);
  u32 lo = 0, hi = 0;
  if (data == 0 || world_block_left(batch) != 0 || !res_bytes_span(batch, &lo, &hi)) return true;
  bool chain = false;
  const char* fault = dr_pack_data_fault(batch, lo, hi, &chain);
  if (fault == nullptr) return true;
  static host::DiagOnce lines(16);
  if (lines.take(batch))
    host::diag("[draw] batch at %08x of the resource at %08x: its VIF1 data at %08x (%u "
               "quadwords) is not sent: %s%s: left out\n",
               batch, lo, data, mem_load16(batch + DB_QWORDS), chain ? "its chain has " : "",
               fault);
  return false;
}

void dtype_remap_ids(GuestContext& c, u32 set) {
  const s32 count = s32(mem_load32(set + DBS_COUNT));
  const u32 batches = mem_load32(set + DBS_BATCHES);
  // The count comes from data: no more batches than lie in guest memory.
  const u32 room = mem_region_left(batches) / DB_BYTES;
  for (s32 i = 0; i < count && u32(i) < room; ++i, guest_back_edge(c, 0x1ef9f0)) {
    const u32 b = batches + DB_BYTES * u32(i);
    if (const u32 pair = dr_callback_id_pair(mem_load32(b + DB_NODE_DRAW), true); pair != 0)
      mem_store32(b + DB_NODE_DRAW, mem_load32(pair + 8));
  }
}
GUEST_FUNCTION(dtype_remap_ids, 0x1ef9f0)

u32 dtype_slot_matches(GuestContext&, u32 batch, u32 slot) {
  if (mem_load16(batch + DB_PROGRAM) != mem_load16(slot + DTS_PROGRAM) ||
      mem_load16(batch + DB_TYPE) != mem_load16(slot + DTS_TYPE))
    return 0;
  if (mem_load32(batch + DB_MAT_BEGIN) != mem_load32(slot + DTS_MAT_BEGIN) ||
      mem_load32(batch + DB_NODE_DRAW) != mem_load32(slot + DTS_NODE_DRAW) ||
      mem_load32(batch + DB_MAT_END) != mem_load32(slot + DTS_MAT_END))
    return 0;
  const u32 m = db_material(batch), key = mem_load32(slot + DTS_MATERIAL);
  if (m == 0) return key == DTS_NO_MATERIAL ? 1 : 0;
  if (key == DTS_NO_MATERIAL) return 0;
  for (u32 w = 4; w < 16; w += 4)
    if (mem_load32(m + w) != mem_load32(slot + DTS_MATERIAL + w)) return 0;
  return 1;
}
GUEST_FUNCTION(dtype_slot_matches, 0x1f2330)

void dtype_slot_fill(GuestContext&, u32 slot, u32 batch, u32 entry) {
  const u32 m = db_material(batch);
  for (u32 w = 0; w < 16; w += 4)
    mem_store32(slot + DTS_MATERIAL + w,
                m != 0 ? mem_load32(m + w) : (w == 0 ? DTS_NO_MATERIAL : 0));
  mem_store16(slot + DTS_PROGRAM, mem_load16(batch + DB_PROGRAM));
  mem_store16(slot + DTS_TYPE, mem_load16(batch + DB_TYPE));
  mem_store32(slot + DTS_MAT_BEGIN, mem_load32(batch + DB_MAT_BEGIN));
  mem_store32(slot + DTS_NODE_DRAW, mem_load32(batch + DB_NODE_DRAW));
  mem_store32(slot + DTS_MAT_END, mem_load32(batch + DB_MAT_END));
  mem_store32(slot + DTS_REFS, 0);
  mem_store32(slot + DTS_ENTRY, entry);
}
GUEST_FUNCTION(dtype_slot_fill, 0x1f1e10)

// The owner set takes the slot (or there is none): the slot's reference counts.
static bool dr_owner_takes(GuestContext& c, u32 owner_set, u32 slot) {
  return owner_set == 0 || dtype_list_add_unique(c, owner_set, slot) != 0;
}

void dtype_bind_records(GuestContext& c, u32 set, u32 owner_set) {
  dtype_remap_ids(c, set);
  const s32 count = s32(mem_load32(set + DBS_COUNT));
  const u32 batches = mem_load32(set + DBS_BATCHES);
  const u32 room = mem_region_left(batches) / DB_BYTES;
  for (s32 i = 0; i < count && u32(i) < room; ++i, guest_back_edge(c, 0x1f2430)) {
    const u32 b = batches + DB_BYTES * u32(i);
    const u32 index = dtype_find(c, mem_load16(b + DB_TYPE));
    mem_store16(b + DB_TYPE, u16(index));
    if (index >= DTYPE_MAX) continue;
    const u32 e = dtype_entry(index), used = mem_load32(e + DTE_SLOTS_USED);
    u32 slot = 0;
    for (u32 k = 0; k < used && k < DTS_PER_TYPE; ++k) {
      const u32 s = dtype_slot(e, k);
      if (mem_load32(s + DTS_REFS) != 0 && dtype_slot_matches(c, b, s) == 1) {
        slot = s;
        break;
      }
    }
    if (slot != 0) {
      if (dr_owner_takes(c, owner_set, slot))
        mem_store32(slot + DTS_REFS, mem_load32(slot + DTS_REFS) + 1);
    } else {
      u32 k = 0;
      while (k < used && k < DTS_PER_TYPE && mem_load32(dtype_slot(e, k) + DTS_REFS) != 0) ++k;
      // A type holds 160 states: a batch of one more keeps its slot index and draws nothing new.
      if (k >= DTS_PER_TYPE) continue;
      slot = dtype_slot(e, k);
      dtype_slot_fill(c, slot, b, e);
      if (dr_owner_takes(c, owner_set, slot)) mem_store32(slot + DTS_REFS, 1);
      mem_store32(e + DTE_SLOTS_USED, used + 1);
    }
    mem_store32(b + DB_SLOT, mem_load32(slot + DTS_INDEX));
  }
}
GUEST_FUNCTION(dtype_bind_records, 0x1f2430)

void dtype_slot_release(GuestContext&, u32 slot) {
  const u32 refs = mem_load32(slot + DTS_REFS) - 1;
  mem_store32(slot + DTS_REFS, refs);
  if (refs != 0) return;
  // A slot no type's entry took (its word 0) has no count to give back.
  if (const u32 e = mem_load32(slot + DTS_ENTRY); e != 0)
    mem_store32(e + DTE_SLOTS_USED, mem_load32(e + DTE_SLOTS_USED) - 1);
  mem_store32(slot + DTS_MATERIAL, DTS_NO_MATERIAL);
  mem_store32(slot + DTS_MATERIAL + 4, 0);
  mem_store32(slot + DTS_MATERIAL + 8, 0);
  mem_store32(slot + DTS_MATERIAL + 12, 0);
}
GUEST_FUNCTION(dtype_slot_release, 0x1f2660)

void dtype_batch_release(GuestContext& c, u32 batch) {
  const u32 index = mem_load16(batch + DB_TYPE);
  if (index >= DTYPE_MAX) return;
  const u32 e = dtype_entry(index), own = mem_load32(batch + DB_SLOT);
  for (u32 k = 0; k < DTS_PER_TYPE; ++k) {
    const u32 s = dtype_slot(e, k);
    if (mem_load32(s + DTS_REFS) != 0 && mem_load32(s + DTS_INDEX) == own) {
      dtype_slot_release(c, s);
      return;
    }
  }
}
GUEST_FUNCTION(dtype_batch_release, 0x1f26a0)

void dtype_slots_reset(GuestContext&) {
  for (u32 i = 0; i < DTYPE_MAX; ++i) {
    const u32 e = dtype_entry(i);
    mem_store32(e + DTE_SLOTS_USED, 0);
    dr_reset_slots(e);
    mem_store32(e + DTE_QUEUED, 0);
  }
}
GUEST_FUNCTION(dtype_slots_reset, 0x1f2240)

void dtype_forget_slots(GuestContext&) {
  for (u32 i = 0; i < DTYPE_MAX; ++i) {
    const u32 e = dtype_entry(i);
    for (u32 k = 0; k < DTS_PER_TYPE; ++k) {
      const u32 s = dtype_slot(e, k);
      if (mem_load32(s + DTS_REFS) != 0) continue;
      // The word at +8 holds both the program and the type halves.
      for (const u32 w : {DTS_PROGRAM, DTS_MAT_BEGIN, DTS_NODE_DRAW, DTS_MAT_END, DTS_ENTRY})
        mem_store32(s + w, 0);
    }
  }
}

}  // namespace guest
