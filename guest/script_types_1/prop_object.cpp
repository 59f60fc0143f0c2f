// The prop object: a scriptable object that draws its kind's shared model instance through a
// model draw object and its own copy of the kind's draw records, holds a collision volume fitted
// to the model's bounds while enabled, and takes its tint once from the ground below it.
#include <algorithm>
#include <utility>
#include <vector>

#include "guest/draw_methods/draw_chain.h"
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/model_draw/model_draw.h"
#include "guest/platform/cxx.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/render_lists/render_lists.h"
#include "guest/script/script.h"
#include "guest/script_types_1/props.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"
#include "runtime/host/diag.h"

namespace guest {

namespace {

// Blocks larger than this many records, entries, sections and items are refused.
constexpr u64 PROP_BLOCK_MAX_ITEMS = 0x10000;

// The parameter word is the data word of the definition's entry of id PROP_DEF_KEY_2, of an
// object the directory made of the class that id selects; none of any other.
u32 prop_res_data(u32 resource) {
  return keyed_holder_is(resource, res_type_class(u32(PROP_DEF_KEY_2)), "prop", "parameter entry")
             ? mem_load32(resource + PROP_RES_DATA)
             : 0;
}

// The address a block word names: a 16-byte unit offset before preparation, an address after.
u64 prop_block_units(u32 block, u32 field, bool prepared) {
  const u32 v = mem_load32(block + field);
  return prepared ? v : block + 16 * u64(v);
}

// A bound entry (the object's copy) that the frame's draw may draw by its VIF1 data: its
// quadwords by reference, or with no count the chain there, which the frame's chain calls. That
// data must lie in the block's bytes, the chain sound there (nothing relocates the entry's data
// word: its chain names places by their guest addresses); otherwise the entry is left out, its
// state slot given back and its type none, so that no frame queues it. Only an entry that one of
// the model renderer's draws draws (they answer that they drew it) never sends its data; one
// without data is the frame's draw's to leave out.
void prop_entry_keep_data_inside(GuestContext& c, u32 object, GuestBytesBlock bytes, u32 e) {
  const u32 index = mem_load16(e + DB_TYPE);
  if (index >= DTYPE_MAX) return;
  const u32 type = mem_load32(dtype_entry(index) + DTE_ID), draw = mem_load32(e + DB_NODE_DRAW);
  if (dtype_is_model_draw(draw) && dtype_is_node_draw_of(type, draw)) return;
  const u32 data = mem_load32(e + DB_DATA), qwc = mem_load16(e + DB_QWORDS);
  const char* fault = data != 0 ? draw_data_fault(bytes, data, qwc) : nullptr;
  if (fault == nullptr) return;
  static host::DiagLimit limit(16);
  if (limit.take())
    host::diag(
        "[prop] prop at %08x: its draw entry of type 0x%04x is left out: its VIF1 data at %08x "
        "(%u quadwords) does not lie in its draw block at %08x: %s\n",
        object, type, data, qwc, u32(bytes.lo), fault);
  dtype_batch_release(c, e);
  mem_store16(e + DB_TYPE, u16(DTYPE_NONE));
}

}  // namespace

bool prop_is_enabled(GuestContext& c, u32 object) {
  return obj_vcall<u32>(c, object, PROP_SLOT_IS_ENABLED) != 0;
}

bool prop_draw_block_ok(GuestContext& c, u32 block) {
  // Everything lies in the bytes the block came with (an offset names no mirror of it), before
  // preparation as after it, which only turns offsets into their addresses there.
  const u64 end = u64(block) + res_bytes_left(block);
  auto span = [&](u64 a, u64 n) { return a >= block && a <= end && n <= end - a; };
  if (block == 0 || !span(block, PROPDB_HEADER_BYTES)) return false;
  // Which the run-time knows (a binding prepared it), not the file's flag: a block whose file
  // says it is prepared, which no binding prepared, would have its offsets followed as addresses.
  const bool prepared = res_bound(block);
  if (!prepared && mem_load16(block + PROPDB_PREPARED) != 0) return false;
  const u32 base = prepared ? 0 : block;
  // Preparation writes into the block (relocated words, the entries' record words and model
  // callbacks, the prepared flag): no two of its writes may meet and no count or type it
  // follows may lie where it writes, so the counts checked here are the ones it walks.
  std::vector<std::pair<u64, u64>> writes, trusted;
  auto write = [&](u64 a, u64 n) { writes.emplace_back(a, a + n); };
  auto read = [&](u64 a, u64 n) { trusted.emplace_back(a, a + n); };
  write(block + PROPDB_PREPARED, 2);
  write(block + PROPDB_RECORDS, 4);
  write(block + PROPDB_SECTIONS, 4);
  // A word relocated only when it is not 0 is a value preparation tests: a 0 must stay 0.
  auto offset_word = [&](u64 a) { mem_load32(u32(a)) != 0 ? write(a, 4) : read(a, 4); };
  offset_word(block + PROPDB_EXTRA);
  read(block + PROPDB_RECORD_COUNT, 4);
  read(block + PROPDB_SECTION_COUNT, 4);
  u64 items = 0;
  const s32 records = s32(mem_load32(block + PROPDB_RECORD_COUNT));
  if (records > 0) {
    const u64 at = prop_block_units(block, PROPDB_RECORDS, prepared);
    if (!span(at, PROPDR_BYTES * u64(records))) return false;
    items += u64(records);
    for (s32 i = 0; i < records && items <= PROP_BLOCK_MAX_ITEMS; ++i) {
      const u32 r = u32(at) + PROPDR_BYTES * u32(i);
      const s32 n = s32(mem_load32(r + PROPDR_ENTRY_COUNT));
      read(r + PROPDR_ENTRY_COUNT, 4);
      write(r + PROPDR_ENTRIES, 4);
      if (n <= 0) continue;
      const u64 entries = u64(base) + mem_load32(r + PROPDR_ENTRIES);
      if (!span(entries, PROPDE_BYTES * u64(n))) return false;
      items += u64(n);
      for (s32 k = 0; k < n && items <= PROP_BLOCK_MAX_ITEMS; ++k) {
        const u32 e = u32(entries) + PROPDE_BYTES * u32(k);
        write(e + PROPDE_RECORD, 4);
        read(e + PROPDE_TYPE, 2);
        const u16 type = mem_load16(e + PROPDE_TYPE);
        if (type == PROPDE_TYPE_MODEL) {
          write(e + PROPDE_CALLBACK_A, PROPDE_CALLBACK_B + 4 - PROPDE_CALLBACK_A);
          continue;
        }
        // The entry keeps its file's material word, which the registry reads as a Material.
        read(e + PROPDE_PARAMS, 4);
        if (!dtype_material_word_ok(c, type, mem_load32(e + PROPDE_PARAMS))) return false;
      }
    }
  }
  const s32 sections = s32(mem_load32(block + PROPDB_SECTION_COUNT));
  if (sections > 0) {
    const u64 at = prop_block_units(block, PROPDB_SECTIONS, prepared);
    if (!span(at, PROPDS_BYTES * u64(sections))) return false;
    items += u64(sections);
    for (s32 i = 0; i < sections && items <= PROP_BLOCK_MAX_ITEMS; ++i) {
      const u32 p = u32(at) + PROPDS_BYTES * u32(i);
      const u32 n = mem_load16(p + PROPDS_ITEM_COUNT), first = mem_load32(p + PROPDS_ITEMS);
      read(p + PROPDS_ITEM_COUNT, 2);
      for (u32 off : PROPDS_OFFSETS) offset_word(p + off);
      if (n == 0) continue;
      if (first == 0 || !span(u64(base) + first, PROPDI_BYTES * u64(n))) return false;
      items += n;
      for (u32 k = 0; k < n && items <= PROP_BLOCK_MAX_ITEMS; ++k)
        write(u64(base) + first + PROPDI_BYTES * k + PROPDI_OFFSET, 4);
    }
  }
  if (items > PROP_BLOCK_MAX_ITEMS) return false;
  // A prepared block is not written again.
  if (prepared) return true;
  std::sort(writes.begin(), writes.end());
  for (size_t i = 1; i < writes.size(); ++i)
    if (writes[i].first < writes[i - 1].second) return false;
  for (const auto& [lo, hi] : trusted) {
    const auto after = std::lower_bound(writes.begin(), writes.end(), std::pair<u64, u64>(hi, 0));
    if (after != writes.begin() && std::prev(after)->second > lo) return false;
  }
  return true;
}

u32 prop_ctor(GuestContext& c, u32 object) {
  scriptable_constructor(c, object);
  mem_store32(object + GOBJ_VTABLE, PROP_VTABLE);
  mem_store32(object + GOBJ_DESCRIPTOR, PROP_CLASS);
  for (u32 f : {PROP_VOLUME, PROP_DEF, PROP_RES_ANIM, PROP_RES_DRAW, PROP_RES_KEY2,
                PROP_RECORD_COUNT, PROP_RECORDS})
    mem_store32(object + f, 0);
  mem_store8(object + PROP_TINTED, 0);
  return object;
}
GUEST_FUNCTION(prop_ctor, 0x15bca0)

void prop_load_def(GuestContext& c, u32 object, u32, s32 key1, s32 key2) {
  const u32 def = game_keytable_find(c, PROP_KEYTABLE_SLOT, key1, key2);
  if (def == 0) {
    log_printf(c, PROP_LOG_NO_DEF, mem_load32(object + GOBJ_NAME));
    return;
  }
  prop_bind_def(c, object, def);
}
GUEST_FUNCTION(prop_load_def, 0x15bd00)

void prop_bind_def(GuestContext& c, u32 object, u32 def) {
  mem_store32(object + PROP_DEF, def);
  mem_store32(object + PROP_RES_ANIM, table16_find(c, def, PROP_DEF_KEY_ANIM));
  mem_store32(object + PROP_RES_DRAW, table16_find(c, def, PROP_DEF_KEY_DRAW));
  mem_store32(object + PROP_RES_KEY2, table16_find(c, def, PROP_DEF_KEY_2));
  mem_store32(object + PROP_PARAM_WORD, prop_res_data(mem_load32(object + PROP_RES_KEY2)));
  const u32 draw = mem_load32(object + PROP_RES_DRAW);
  // The draw entry's object is the directory's: binding would prepare another class's data as
  // the block.
  prop_bind_draw_data(c, object, keyed_holder_data(draw, RES_CLASS_MESH, "prop", "draw block"),
                      object + PROP_RECORD_COUNT,
                      object + PROP_RECORDS);
  u32 d = heap_alloc(c, MDRAW_BYTES);
  if (d != 0) d = mdraw_object_init(c, d, object, draw, 1);
  mem_store32(object + PROP_DRAW_OBJECT, d);
}
GUEST_FUNCTION(prop_bind_def, 0x15c050)

// A block whose records or sections would lie outside memory is neither prepared nor bound.
void prop_bind_draw_data(GuestContext& c, u32 object, u32 block, u32 count_out, u32 records_out) {
  if (block == 0 || !prop_draw_block_ok(c, block)) return;
  if (!res_bound(block)) {
    const u32 records = block + 16 * mem_load32(block + PROPDB_RECORDS);
    mem_store32(block + PROPDB_RECORDS, records);
    const s32 nr = s32(mem_load32(block + PROPDB_RECORD_COUNT));
    for (s32 i = 0; i < nr; ++i, guest_back_edge(c, 0x15bd80)) {
      const u32 r = records + PROPDR_BYTES * u32(i);
      const u32 entries = mem_load32(r + PROPDR_ENTRIES) + block;
      mem_store32(r + PROPDR_ENTRIES, entries);
      const s32 ne = s32(mem_load32(r + PROPDR_ENTRY_COUNT));
      for (s32 k = 0; k < ne; ++k, guest_back_edge(c, 0x15bd80)) {
        const u32 e = entries + PROPDE_BYTES * u32(k);
        mem_store32(e + PROPDE_RECORD, r);
        if (mem_load16(e + PROPDE_TYPE) != PROPDE_TYPE_MODEL) continue;
        mem_store32(e + PROPDE_CALLBACK_A, DTYPE_CB_BEGIN);
        mem_store32(e + PROPDE_TYPE_B, PROPDE_TYPE_B_VALUE);
        mem_store32(e + PROPDE_CALLBACK_B, DTYPE_CB_END);
      }
    }
    const u32 sections = block + 16 * mem_load32(block + PROPDB_SECTIONS);
    mem_store32(block + PROPDB_SECTIONS, sections);
    const s32 ns = s32(mem_load32(block + PROPDB_SECTION_COUNT));
    for (s32 i = 0; i < ns; ++i, guest_back_edge(c, 0x15bd80)) {
      const u32 p = sections + PROPDS_BYTES * u32(i);
      for (u32 off : PROPDS_OFFSETS)
        if (mem_load32(p + off) != 0) mem_store32(p + off, mem_load32(p + off) + block);
      const u32 items = mem_load32(p + PROPDS_ITEMS), n = mem_load16(p + PROPDS_ITEM_COUNT);
      for (u32 k = 0; k < n; ++k, guest_back_edge(c, 0x15bd80)) {
        const u32 t = items + PROPDI_BYTES * k;
        mem_store32(t + PROPDI_OFFSET, mem_load32(t + PROPDI_OFFSET) + block);
      }
    }
    if (mem_load32(block + PROPDB_EXTRA) != 0)
      mem_store32(block + PROPDB_EXTRA, block + 16 * mem_load32(block + PROPDB_EXTRA));
    mem_store16(block + PROPDB_PREPARED, 1);
  }
  res_bound_mark(block);  // the prop's draw object takes it up as its mesh
  const u32 n = mem_load32(block + PROPDB_RECORD_COUNT), first = mem_load32(block + PROPDB_RECORDS);
  if (n == 0 || first == 0) return;
  dtype_alloc_records(c, s32(n), first, count_out, records_out);
  const s32 own = s32(mem_load32(count_out));
  const u32 list = mem_load32(records_out);
  const GuestBytesBlock bytes{block, u64(block) + res_bytes_left(block)};
  for (s32 i = 0; i < own; ++i, guest_back_edge(c, 0x15bd80)) {
    const u32 r = list + PROPDR_BYTES * u32(i);
    const s32 ne = s32(mem_load32(r + PROPDR_ENTRY_COUNT));
    const u32 entries = mem_load32(r + PROPDR_ENTRIES);
    for (s32 k = 0; k < ne; ++k, guest_back_edge(c, 0x15bd80)) {
      const u32 e = entries + PROPDE_BYTES * u32(k);
      if (mem_load16(e + PROPDE_TYPE) == PROPDE_TYPE_MODEL)
        mem_store32(e + PROPDE_PARAMS, object + PROP_PARAMS);
    }
    dtype_bind_records(c, r, 0);
    for (s32 k = 0; k < ne; ++k, guest_back_edge(c, 0x15bd80))
      prop_entry_keep_data_inside(c, object, bytes, entries + PROPDE_BYTES * u32(k));
  }
}
GUEST_FUNCTION(prop_bind_draw_data, 0x15bd80)

// Without a draw object (its allocation failed) there is nothing to hand the instance to.
void prop_set_instance(GuestContext&, u32 object, u32 instance) {
  const u32 d = mem_load32(object + PROP_DRAW_OBJECT);
  if (d != 0) mem_store32(d + MDRAW_INSTANCE, instance);
}
GUEST_FUNCTION(prop_set_instance, 0x15c120)

// Without an instance to fit to, the volume is a point at the object's origin.
void prop_enable(GuestContext& c, u32 object) {
  if (prop_is_enabled(c, object)) return;
  scriptable_enable(c, object);
  const u32 volume = pool272_take(c, POOL_VOLUMES_272);
  mem_store32(object + PROP_VOLUME, volume);
  if (volume == 0) return;
  for (u32 w = 0; w < 12; w += 4) mem_store32(volume + VOL_WORDS84 + w, mem_load32(PROP_VOLUME_WORDS + w));
  const u32 d = mem_load32(object + PROP_DRAW_OBJECT);
  const u32 inst = d != 0 ? mem_load32(d + MDRAW_INSTANCE) : 0;
  f32 centre[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  f32 radius = 0.0f;
  if (inst != 0) {
    f32 half[3];
    for (u32 k = 0; k < 3; ++k) {
      const f32 lo = mem_loadf(inst + MINST_REF_BOX_MIN + 4 * k);
      const f32 hi = mem_loadf(inst + MINST_REF_BOX_MAX + 4 * k);
      centre[k] = fpu_mul(fpu_add(lo, hi), 0.5f);
      half[k] = fpu_mul(fpu_sub(hi, lo), 0.5f);
    }
    radius = half[0] < half[1] ? half[1] : half[0];
    radius = radius < half[2] ? half[2] : radius;
  }
  GuestFrame frame(c, 16);
  mem_store128(frame.at(0), centre);
  volume_set_sphere(c, volume, frame.at(0), radius);
  volume_set_local_box(c, volume, object + GOBJ_MATRIX);
  pool272_attach(c, POOL_VOLUMES_272, volume, object, 0);
  volume_reregister(c, volume);
}
GUEST_FUNCTION(prop_enable, 0x15c1d0)

void prop_disable(GuestContext& c, u32 object) {
  if (!prop_is_enabled(c, object)) return;
  scriptable_disable(c, object);
  const u32 volume = mem_load32(object + PROP_VOLUME);
  if (volume == 0) return;
  pool272_detach(c, POOL_VOLUMES_272, volume, 0);
  pool384_release(c, POOL_VOLUMES_272, volume, 0);
  mem_store32(object + PROP_VOLUME, 0);
}
GUEST_FUNCTION(prop_disable, 0x15c2f0)

void prop_release_parts(GuestContext& c, u32 object) {
  obj_destroy_lists(c, object);
  const u32 volume = mem_load32(object + PROP_VOLUME);
  if (volume == 0) return;
  pool384_release(c, POOL_VOLUMES_272, volume, 0);
  mem_store32(object + PROP_VOLUME, 0);
}
GUEST_FUNCTION(prop_release_parts, 0x15c130)

void prop_reset_matrix(GuestContext& c, u32 object) {
  GuestFrame frame(c, 64);
  mat4_identity(c, frame.at(0));
  obj_set_matrix(c, object, frame.at(0));
  obj_vcall<void>(c, object, GOBJ_SLOT_REFRESH);
}
GUEST_FUNCTION(prop_reset_matrix, 0x15c180)

void prop_draw(GuestContext& c, u32 object, u32 render_type, u32 flags) {
  if (mem_load8(object + PROP_TINTED) == 0) {
    GuestFrame frame(c, CQ_BYTES + 32);
    const u32 q = frame.at(0), colour = frame.at(CQ_BYTES), point = frame.at(CQ_BYTES + 16);
    for (u32 w = 0; w < CQ_BYTES; w += 4) mem_store32(q + w, 0);
    f32 start[4], dir[4] = {0.0f, 0.0f, -50.0f, 0.0f}, end[4];
    mem_load128(start, object + GOBJ_POSITION);
    start[2] = fpu_add(start[2], 1.0f);
    for (u32 k = 0; k < 4; ++k) end[k] = k < 3 ? fpu_add(start[k], dir[k]) : start[k];
    mem_store128(q + CQ_START, start);
    mem_store128(q + CQ_DIR, dir);
    mem_store128(q + CQ_END, end);
    mem_store32(q + CQ_EXCLUDE_A, 0);
    mem_store32(q + CQ_EXCLUDE_B, 0);
    mem_store32(q + CQ_BODY_EXCLUDE, 0);
    mem_store32(q + CQ_TRI_EXCLUDE, 160);
    mem_store32(q + CQ_TRI_INCLUDE, 0xffffffffu);
    coll_query_segment(c, q);
    if (mem_load32(q + CQ_HIT) != 0) {
      const f32 t = mem_loadf(q + CQ_T);
      for (u32 k = 0; k < 3; ++k) mem_storef(point + 4 * k, fpu_add(start[k], fpu_mul(dir[k], t)));
      mem_storef(point + 12, start[3]);
      coll_hit_color(c, mem_load32(q + CQ_TRI), point, 0, colour, s32(mem_load32(q + CQ_ITEM)));
      const u32 volume = mem_load32(object + PROP_VOLUME);
      if (volume != 0) rec_comp2_set_vec(c, volume + VOL_COLOUR, colour);
    }
    mem_store8(object + PROP_TINTED, 1);
  }
  dtype_set_current(c, render_type, 0);
  // The records are drawn with the draw object, as a model's own: without it (the heap had no
  // room) nothing is.
  const u32 d = mem_load32(object + PROP_DRAW_OBJECT);
  if (d == 0) return;
  const u32 list = mem_load32(object + PROP_RECORDS);
  for (u32 i = 0; s32(i) < s32(mem_load32(object + PROP_RECORD_COUNT));
       ++i, guest_back_edge(c, 0x15c360))
    dtype_process_model_item(c, list + PROPDR_BYTES * i, flags, d, 0);
}
GUEST_FUNCTION(prop_draw, 0x15c360)

}  // namespace guest
