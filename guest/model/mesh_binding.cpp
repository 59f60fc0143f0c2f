// Mesh binding and texture records: a shared mesh resource is prepared once (offsets become
// addresses, elements learn their draw-type callbacks); every object gets its own copy of the
// group list whose elements point at the object's texture records. The resource is untrusted:
// its counts, its tables and the pre-built packets its records name are checked against its own
// bytes (what the pack's loader read of the resource that holds it, else its memory region), and
// the draw words the frame's draw takes for its elements (the ones binding gives the types it
// prepares, the file's for the others) against what the registry calls, before anything is
// prepared or bound.
#include <algorithm>

#include "guest/draw_methods/draw_chain.h"
#include "guest/model/model.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/system/write_check.h"
#include "runtime/host/diag.h"

namespace guest {

void model_obj_build_tex_records(GuestContext&, u32 obj, u32 out_x, u32 out_y, u32 out_z) {
  mem_store32(obj + MO_TEX_RECORD_COUNT, 0);
  mem_store32(out_x, 0);
  for (u32 p = 0; p < 3; ++p) {
    const u32 a = mem_load32(obj + MO_TEX_HOLDERS + 8 * p);
    const u32 b = mem_load32(obj + MO_TEX_HOLDERS + 8 * p + 4);
    u32 n = mem_load32(obj + MO_TEX_RECORD_COUNT);
    const u32 rec = obj + MO_TEX_RECORDS + TEXREC_BYTES * n;
    // Binding and the texture records, the first to take a holder's resource, say when it names
    // none.
    if (a != 0) mem_store32(rec + TEXREC_FIRST, keyed_holder_data(a, RES_CLASS_SURFACE, "model", "skin"));
    if (b != 0) mem_store32(rec + TEXREC_SECOND, keyed_holder_data(b, RES_CLASS_SURFACE, "model", "skin"));
    if (a != 0 || b != 0) n += 1;
    mem_store32(obj + MO_TEX_RECORD_COUNT, n);
    if (p == 0) mem_store32(out_y, n);
    if (p == 1) mem_store32(out_z, n);
  }
}
GUEST_FUNCTION(model_obj_build_tex_records, 0x233700)

void model_obj_bind_meshes(GuestContext& c, u32 obj, u32 x, u32 y, u32 z) {
  auto resource_of = [](u32 holder) {
    return keyed_holder_data(holder, RES_CLASS_MESH, "model", "mesh");
  };
  model_obj_bind_mesh(c, obj, resource_of(mem_load32(obj + MO_MESH_HOLDER)), x, y, z,
                      obj + MO_MAIN_GROUP_COUNT, obj + MO_MAIN_GROUPS);
  model_obj_bind_mesh(c, obj, resource_of(mem_load32(obj + MO_DECAL_MESH_HOLDER)), x, y, z,
                      obj + MO_DECAL_GROUP_COUNT, obj + MO_DECAL_GROUPS);
  const s32 n = s32(mem_load32(obj + MO_LOD_MESH_COUNT));
  // The lists hold seven levels: an eighth level mesh has no list of its own and is not bound.
  for (s32 level = 0; level < n && level < s32(MO_LOD_GROUP_LISTS); ++level)
    model_obj_bind_mesh(c, obj, resource_of(mem_load32(obj + MO_LOD_MESH_HOLDERS + 4 * u32(level))),
                        x, y, z, obj + MO_LOD_GROUP_COUNTS + 4 * u32(level),
                        obj + MO_LOD_GROUPS + 4 * u32(level));
}
GUEST_FUNCTION(model_obj_bind_meshes, 0x2338f0)

namespace mesh_binding_detail {

// The resource's bytes: every table that binding walks lies in them, and the walks together visit
// no more bytes than they hold (arrays may share bytes, but not so many that the walks outgrow
// the resource).
struct MeshSpan {
  u64 lo, hi, left;
  MeshSpan(u32 r, u32 bytes) : lo(r), hi(u64(r) + bytes), left(bytes) {}
  bool has(u64 a, u64 n) const { return a >= lo && a <= hi && n <= hi - a; }
  bool walk(u64 a, u64 n) {
    if (!has(a, n) || n > left) return false;
    left -= n;
    return true;
  }
};

struct MeshRange {
  u64 a, n;
  bool meets(const MeshRange& o) const {
    return n != 0 && o.n != 0 && a < o.a + o.n && o.a < a + n;
  }
};

// The element table is the mesh's packet-record array, which the draw walks.
static_assert(MRES_ELEMENT_COUNT == MESH_PACKET_COUNT && MRES_ELEMENTS == MESH_PACKETS &&
                  METAB_BYTES == MPKT_BYTES && METAB_FLAGS == MPKT_FLAGS &&
                  METAB_SUB_COUNT == MPKT_BATCHES && METAB_SUBS == MPKT_BATCH_TABLE,
              "an element-table entry is a packet record");

// A count as the walks read it: a negative one names no array the binding could hold.
bool mesh_count(u32 at, u64* n) {
  const s32 v = s32(mem_load32(at));
  *n = u64(v < 0 ? 0 : v);
  return v >= 0;
}

struct TypeRow {
  u16 id;
  bool clear_texrec;
  u32 callback_a, type_b, callback_b;
};
constexpr TypeRow TYPE_ROWS[] = {
    {0x2020, false, DTYPE_CB_A1, 0x2010, DTYPE_CB_B1},
    {0x2028, false, DTYPE_CB_A1, 0x2028, DTYPE_CB_B1},
    {0x2030, false, DTYPE_CB_A2, 0x2020, DTYPE_CB_B2},
    {0x2040, false, DTYPE_CB_A2, 0x2030, DTYPE_CB_B2},
    {0x2050, false, DTYPE_CB_A2, 0x2040, DTYPE_CB_B2},
    {0x2010, true, 0, 0x2080, 0},
    {0x2070, true, 0, 0x2070, 0},
};
// The node draw word each row gives is the registry's row id of the row's type, a model type,
// so the level's callback-id table maps it to one of the model renderer's draws or to nothing.
static_assert(std::ranges::all_of(TYPE_ROWS, [](const TypeRow& row) {
  const DtypeRowType* given = dtype_row_type(row.type_b);
  const DtypeTypeDraws* draws = dtype_declared_draws(row.id);
  return given != nullptr && given->type == row.id && draws != nullptr &&
         draws->first == DTYPE_MODEL_DRAWS;
}));

// The registry reads an element's material word as the address of a Material: binding gives the
// types of its table a record of the object's (or none) unless the word is -1, which names none;
// the word of any other registered type stays as the file gave it, and must be 0, -1 or a
// Material that lies in guest memory. An element of a type the registry does not know is never
// given a slot.
static_assert(MELEM_TEXREC_KEEP == DB_KEPT_MATERIAL, "the kept word is the batch's no-material word");
bool mesh_material_ok(GuestContext& c, u32 e) {
  const u16 id = mem_load16(e + MELEM_TYPE);
  for (const TypeRow& row : TYPE_ROWS)
    if (row.id == id) return true;
  return dtype_material_word_ok(c, id, mem_load32(e + MELEM_TEXREC));
}

// The mesh's bytes as the chain check walks them, noting each tag it follows: the frame's DMAC
// follows those tags as preparation leaves them, so none may lie where preparation writes.
struct NotedTagsBlock : GuestBytesBlock {
  WriteCheck* check;
  bool tag(u64 t) const {
    if (!has(t, 16)) return false;
    check->trusted(t, 16);
    return true;
  }
};

// The VIF1 data that the frame's draw sends for a batch without a node draw callback lies in the
// mesh: its quadwords by reference, or, with no count, the chain it calls, which the one chain
// check holds to the mesh's bytes (the chain's address words are guest addresses, as nothing
// relocates them).
bool mesh_chain_ok(const MeshSpan& s, u32 data, u32 qwc, WriteCheck& check) {
  if (qwc != 0) return draw_data_inside({s.lo, s.hi}, data, qwc);
  NotedTagsBlock block{{s.lo, s.hi}, &check};
  return draw_chain_fault(block, data) == nullptr;
}

// The words the frame's draw takes for an element (`fl_draw_slot`): for the types binding
// prepares, the ones their row gives; for any other type, the ones its file gives.
static_assert(MELEM_CALLBACK_A == DB_MAT_BEGIN && MELEM_TYPE_B == DB_NODE_DRAW &&
                  MELEM_CALLBACK_B == DB_MAT_END && MELEM_BYTES == DB_BYTES,
              "an element is the registry's batch");
struct DrawWords {
  u32 mat_begin, node_draw, mat_end;
};
DrawWords mesh_draw_words(u32 e) {
  const u16 id = mem_load16(e + MELEM_TYPE);
  for (const TypeRow& row : TYPE_ROWS)
    if (row.id == id) return {row.callback_a, row.type_b, row.callback_b};
  return {mem_load32(e + DB_MAT_BEGIN), mem_load32(e + DB_NODE_DRAW), mem_load32(e + DB_MAT_END)};
}

// An element of a registered draw type is drawn with those words: its material calls must be
// none or a pair of the registry's, its node draw word (as the registry remaps it through the
// level's callback-id table, whose pairs of anything but a node draw, or of a row id and another
// type's node draw, map nothing) the callback of a pair of that table that maps, or 0 with its
// VIF1 data in the mesh. That callback, whether a pair names it or the word is its address, is a
// node draw the game's code gives the element's type (DTYPE_TYPE_DRAWS): another type's would
// read the element's draw node as its own record. A type the code gives none (its node draws
// the level's data names for a draw resource's batches, which read the batch's parameter block,
// a word binding leaves as the file gave it) takes none. Types the registry does not know are
// never drawn.
const char* mesh_draw_words_fault(GuestContext& c, const MeshSpan& s, u32 e, WriteCheck& check) {
  const u16 type = mem_load16(e + MELEM_TYPE);
  if (dtype_find(c, type) == DTYPE_NONE) return nullptr;
  const DrawWords w = mesh_draw_words(e);
  if (!dtype_material_calls_known(w.mat_begin, w.mat_end))
    return "an element's material calls are not the registry's";
  const u32 draw = dtype_node_draw_of(w.node_draw);
  if (draw == 0)
    return mesh_chain_ok(s, mem_load32(e + DB_DATA), mem_load16(e + DB_QWORDS), check)
               ? nullptr
               : "an element's draw data does not lie in it";
  if (!dtype_node_draw_known(draw) || !guest_function_exists(draw))
    return "an element's draw callback is not the registry's";
  if (dtype_declared_draws(type) == nullptr)
    return "an element's draw callback is a draw resource's";
  return dtype_type_takes(type, draw)
             ? nullptr
             : "an element's draw callback is a node draw of another draw type";
}

// The fault found, nullptr for a sound resource; `*element` is set to the element whose draw words
// are at fault, and left otherwise.
const char* mesh_tables_fault(GuestContext& c, u32 r, u32 bytes, u32* element) {
  MeshSpan s(r, bytes);
  // Preparation writes into every element and sub-record (the registry copies and reads the
  // rest as the file gave it) and the tables' offset words: no two of those arrays may overlap,
  // and no chain tag the draw follows may lie where it writes, so the words checked are the words
  // the registry reads and the DMAC follows. Kept in one static record: nothing with a destructor
  // lives across the calls into guest code.
  static WriteCheck written;
  written.clear();
  if (!s.walk(r, MESH_HEADER_BYTES)) return "its header passes its end";
  written.writes(r + MRES_PREPARED, 2);
  for (const u32 word : {MRES_GROUPS, MRES_ELEMENTS, MRES_OPTIONAL}) written.writes(r + word, 4);
  // Before preparation the tables are offsets from the resource, afterwards addresses. Which it
  // is the run-time knows (its binding prepared it), not the file's flag: a file that says it is
  // prepared, which no binding prepared, would have its offsets followed as addresses.
  const bool prepared = res_bound(r);
  if (!prepared && mem_load16(r + MRES_PREPARED) != 0) return "its file says it is prepared";
  auto table = [&](u32 field) {
    const u64 v = mem_load32(r + field);
    return prepared ? v : u64(r) + 16 * v;
  };
  auto offset = [&](u32 v) { return prepared ? u64(v) : u64(r) + v; };
  u64 groups = 0, entries = 0;
  if (!mesh_count(r + MRES_GROUP_COUNT, &groups) || !mesh_count(r + MRES_ELEMENT_COUNT, &entries))
    return "a negative count";
  // The header, the group table and the element table hold the counts and offsets the walks
  // follow; preparation writes into the element and sub-record arrays, which therefore may not
  // meet them, so the counts checked here are the ones walked.
  const MeshRange held[3] = {{r, MESH_HEADER_BYTES},
                             {table(MRES_GROUPS), MGROUP_BYTES * groups},
                             {table(MRES_ELEMENTS), METAB_BYTES * entries}};
  auto apart = [&held](const MeshRange& w) {
    return !w.meets(held[0]) && !w.meets(held[1]) && !w.meets(held[2]);
  };
  // A table of no entries is not followed.
  if (groups != 0 && !s.walk(held[1].a, held[1].n)) return "its group table passes its end";
  if (entries != 0 && !s.walk(held[2].a, held[2].n)) return "its element table passes its end";
  if (held[1].meets(held[0]) || held[1].meets(held[2])) return "its tables overlap";
  if (held[2].meets(held[0])) return "its tables overlap";
  for (u64 g = 0; g < groups; ++g, guest_back_edge(c, 0x2331b0)) {
    const u32 group = u32(held[1].a + MGROUP_BYTES * g);
    written.writes(group + MGROUP_ELEMENTS, 4);
    u64 n = 0;
    if (!mesh_count(group + MGROUP_ELEMENT_COUNT, &n)) return "a negative count";
    if (n == 0) continue;
    const MeshRange elements{offset(mem_load32(group + MGROUP_ELEMENTS)), MELEM_BYTES * n};
    if (!s.walk(elements.a, elements.n) || !apart(elements))
      return "a group's elements pass its end or meet its tables";
    written.writes(elements.a, elements.n);
    for (u64 i = 0; i < n; ++i, guest_back_edge(c, 0x2331b0)) {
      const u32 e = u32(elements.a + MELEM_BYTES * i);
      if (!mesh_material_ok(c, e)) return "an element's material lies outside guest memory";
      if (const char* fault = mesh_draw_words_fault(c, s, e, written)) {
        *element = e;
        return fault;
      }
    }
  }
  for (u64 k = 0; k < entries; ++k, guest_back_edge(c, 0x2331b0)) {
    const u32 t = u32(held[2].a + METAB_BYTES * k);
    // Its flags (the variant rule) and its four offset words.
    written.writes(t + METAB_FLAGS, 1);
    written.writes(t + MPKT_ADDRESS, 16);
    // The draw sends a pre-built packet by reference from where its record says (an address of
    // 0 names none and is not sent): it lies in the mesh, as its tables do, and leaves VIF1 as
    // the packets after it take it. Binding writes none of its bytes.
    if (mem_load16(t + MPKT_KIND) == MPKT_KIND_PACKET) {
      const u32 packet = mem_load32(t + MPKT_ADDRESS), qwc = mem_load16(t + MPKT_QWC);
      if (packet != 0 && qwc != 0) {
        if (!s.has(offset(packet), 16 * u64(qwc))) return "a pre-built packet passes its end";
        if (const char* fault = vif1_codes_fault(u32(offset(packet)), qwc)) return fault;
      }
    }
    // A morph record's batches, vertex groups and targets' data lie in the mesh as the
    // controller's chains and the morph build take them.
    if (mem_load16(t + MPKT_KIND) == MPKT_KIND_MORPH) {
      const MorphRecordPlace place{prepared ? 0 : r, s.lo, s.hi, 0x2331b0};
      if (const char* fault = morph_record_fault(c, t, u32(k), place)) return fault;
    }
    const u32 subs = mem_load32(t + METAB_SUBS), n = mem_load16(t + METAB_SUB_COUNT);
    if (subs == 0 || n == 0) continue;
    const MeshRange sub{offset(subs), METAB_SUB_BYTES * u64(n)};
    if (!s.walk(sub.a, sub.n) || !apart(sub))
      return "an entry's sub-records pass its end or meet its tables";
    written.writes(sub.a, sub.n);
  }
  u64 at = 0;
  switch (written.settle(&at)) {
    case WriteCheck::Fault::OVERLAP:
      return "element arrays or sub-records that preparation writes overlap";
    case WriteCheck::Fault::TRUSTED_WRITTEN:
      return "an element's chain lies where preparation writes";
    case WriteCheck::Fault::NONE: break;
  }
  return nullptr;
}

void prepare(GuestContext& c, u32 r) {
  const u32 groups = r + 16 * mem_load32(r + MRES_GROUPS);
  mem_store32(r + MRES_GROUPS, groups);
  const s32 group_count = s32(mem_load32(r + MRES_GROUP_COUNT));
  for (s32 g = 0; g < group_count; ++g, guest_back_edge(c, 0x2331b0)) {
    const u32 group = groups + MGROUP_BYTES * u32(g);
    const u32 elements = r + mem_load32(group + MGROUP_ELEMENTS);
    mem_store32(group + MGROUP_ELEMENTS, elements);
    const s32 n = s32(mem_load32(group + MGROUP_ELEMENT_COUNT));
    for (s32 i = 0; i < n; ++i, guest_back_edge(c, 0x2331b0)) {
      const u32 e = elements + MELEM_BYTES * u32(i);
      mem_store32(e + MELEM_GROUP, group);
      const u16 id = mem_load16(e + MELEM_TYPE);
      for (const TypeRow& row : TYPE_ROWS) {
        if (row.id != id) continue;
        if (row.clear_texrec) mem_store32(e + MELEM_TEXREC, 0);
        mem_store32(e + MELEM_CALLBACK_A, row.callback_a);
        mem_store32(e + MELEM_TYPE_B, row.type_b);
        mem_store32(e + MELEM_CALLBACK_B, row.callback_b);
      }
    }
  }
  const u32 table = r + 16 * mem_load32(r + MRES_ELEMENTS);
  mem_store32(r + MRES_ELEMENTS, table);
  const s32 entries = s32(mem_load32(r + MRES_ELEMENT_COUNT));
  for (s32 k = 0; k < entries; ++k, guest_back_edge(c, 0x2331b0)) {
    const u32 t = table + METAB_BYTES * u32(k);
    for (u32 off : {12u, 16u, 20u, 24u}) {
      const u32 v = mem_load32(t + off);
      if (v != 0) mem_store32(t + off, r + v);
    }
    const u32 subs = mem_load32(t + METAB_SUBS);
    if (subs == 0) continue;
    const u32 n = mem_load16(t + METAB_SUB_COUNT);
    for (u32 s = 0; s < n; ++s, guest_back_edge(c, 0x2331b0)) {
      const u32 w = subs + METAB_SUB_BYTES * s + METAB_SUB_WORD;
      mem_store32(w, r + mem_load32(w));
    }
  }
  const u32 optional = mem_load32(r + MRES_OPTIONAL);
  if (optional != 0) mem_store32(r + MRES_OPTIONAL, r + 16 * optional);
  mem_store16(r + MRES_PREPARED, 1);
}

}  // namespace mesh_binding_detail

u32 model_mesh_bytes(GuestContext&, u32 r) { return res_bytes_left(r); }

const char* model_mesh_tables_fault(GuestContext& c, u32 r, u32* element) {
  u32 at = 0;
  const char* fault = mesh_binding_detail::mesh_tables_fault(c, r, model_mesh_bytes(c, r), &at);
  if (element != nullptr) *element = at;
  return fault;
}

// A resource whose counts or tables pass its end, or whose elements the frame's draw could not
// take, is neither prepared nor bound: the object gets no group list of it, and no draw object
// takes it up (the run-time's mark of what it refused).
void model_obj_bind_mesh(GuestContext& c, u32 obj, u32 r, u32 x, u32 y, u32 z, u32 out_count,
                         u32 out_list) {
  if (r == 0) return;
  u32 e = 0;
  if (const char* fault = model_mesh_tables_fault(c, r, &e)) {
    res_refused_mark(r);
    static host::DiagLimit limit(16);
    if (!limit.take()) return;
    if (e == 0) {
      host::diag("[model] mesh at %08x refused: %s\n", r, fault);
    } else {
      host::diag("[model] mesh at %08x refused: %s (the element at +0x%x, type 0x%04x, node draw "
                 "0x%08x)\n",
                 r, fault, e - r, mem_load16(e + MELEM_TYPE),
                 mesh_binding_detail::mesh_draw_words(e).node_draw);
    }
    return;
  }
  if (!res_bound(r)) mesh_binding_detail::prepare(c, r);
  res_bound_mark(r);
  const u32 group_count = mem_load32(r + MRES_GROUP_COUNT);
  const u32 groups = mem_load32(r + MRES_GROUPS);
  if (group_count != 0 && groups != 0) {
    dtype_alloc_records(c, s32(group_count), groups, out_count, out_list);
    auto texrec = [obj](u32 k) { return obj + MO_TEX_RECORDS + TEXREC_BYTES * k; };
    const s32 n = s32(mem_load32(out_count));
    const u32 list = mem_load32(out_list);
    for (s32 g = 0; g < n; ++g, guest_back_edge(c, 0x2331b0)) {
      const u32 group = list + MGROUP_BYTES * u32(g);
      const u32 elements = mem_load32(group + MGROUP_ELEMENTS);
      const s32 count = s32(mem_load32(group + MGROUP_ELEMENT_COUNT));
      for (s32 i = 0; i < count; ++i, guest_back_edge(c, 0x2331b0)) {
        const u32 e = elements + MELEM_BYTES * u32(i);
        const bool keep = mem_load32(e + MELEM_TEXREC) == MELEM_TEXREC_KEEP;
        switch (mem_load16(e + MELEM_TYPE)) {
          case 0x2070:
          case 0x2010:
            mem_store32(e + MELEM_TEXREC, 0);
            break;
          case 0x2040:
          case 0x2050:
            if (!keep) mem_store32(e + MELEM_TEXREC, texrec(z));
            break;
          case 0x2028:
            if (!keep) mem_store32(e + MELEM_TEXREC, texrec(x));
            break;
          case 0x2020:
          case 0x2030: {
            const u32 k = mem_load32(group + MGROUP_LAYER) == MGROUP_ALT_LAYER ? y : x;
            if (!keep) mem_store32(e + MELEM_TEXREC, texrec(k));
            break;
          }
          default:
            break;
        }
      }
      dtype_bind_records(c, group, 0);
    }
  }
  const u32 table = mem_load32(r + MRES_ELEMENTS);
  const s32 entries = s32(mem_load32(r + MRES_ELEMENT_COUNT));
  for (s32 k = 0; k < entries; ++k, guest_back_edge(c, 0x2331b0)) {
    const u32 t = table + METAB_BYTES * u32(k) + METAB_FLAGS;
    const u8 f = mem_load8(t);
    if ((f & 1) != 0)
      mem_store8(t, f & u8(~4));
    else if ((f & 2) != 0)
      mem_store8(t, f | 4);
  }
}
GUEST_FUNCTION(model_obj_bind_mesh, 0x2331b0)

}  // namespace guest
