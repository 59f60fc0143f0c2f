// The per-item dispatch that files a frame's batch sets per type, view and pass (or hands them
// at once to the sorted render list, the light queue, direct drawing or the faded-model path),
// the frame draw lists it fills (32 list records, 8192 nodes, reset every frame), and the
// per-frame driver that draws the two passes type by type.
#include <algorithm>

#include "guest/draw_methods/draw_vu1.h"
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/model_draw/model_draw.h"
#include "guest/render_lists/render_lists.h"
#include "guest/script/script.h"
#include "guest/system/system.h"
#include "guest/world/world_view.h"
#include "runtime/core/owned_memory.h"
#include "runtime/host/diag.h"

namespace guest {
namespace frame_lists_detail {

// Types the dispatch treats apart.
constexpr u32 TYPE_SORTED = 0x5010, TYPE_LIGHT = 0x1040, TYPE_DIRECT_LIT = 0xa060;
constexpr u32 TYPE_OFFSCREEN_MODEL_A = 0x2010, TYPE_OFFSCREEN_MODEL_B = 0x2093;
constexpr u32 TYPE_OFFSCREEN_PARAM_A = 0x2080, TYPE_OFFSCREEN_PARAM_B = 0x2096;
// The fading component of a set's owner object (kind 3) and its fields.
constexpr u32 FADE_COMPONENT_KEY = 2, FADE_A = 56, FADE_B = 60, FADE_KEEP = 72;
constexpr u32 OWNER_OBJECT = 4, OWNER_DETACHED = 84, OBJECT_SCENE = 96;

u32 fl_list_record(u32 i) { return DTYPE_LISTS + DTL_TABLE_RECORDS + DTL_BYTES * i; }

struct Queueing {
  u32 batch, dflags, tick, view, owner;
  s32 kind;
  bool model;  // a model's own submission: the owner is its draw object
};

static_assert(owned::MODEL_NODES_END - owned::MODEL_NODES == DTYPE_NODE_MAX,
              "a byte for each draw node");

// Queues the batch on its type's list of pass p; false when no list record or node was free.
bool fl_queue(u32 entry, const Queueing& q, u32 p, bool count_item) {
  const u32 list_word = entry + DTE_LISTS + 4 * p;
  u32 list = mem_load32(list_word);
  if (list == 0) {
    const u32 n = mem_load32(DTYPE_LISTS + DTL_TABLE_COUNT);
    if (n >= DTYPE_LIST_MAX) return false;
    list = fl_list_record(n);
    mem_store32(DTYPE_LISTS + DTL_TABLE_COUNT, n + 1);
    mem_store32(list_word, list);
  }
  if (count_item) mem_store32(entry + DTE_QUEUED, mem_load32(entry + DTE_QUEUED) + 1);
  const u32 s = mem_load32(q.batch + DB_SLOT);
  const u32 nodes = mem_load32(DTYPE_NODE_COUNT);
  if (nodes >= DTYPE_NODE_MAX) return false;
  const u32 node = DTYPE_NODES + DN_BYTES * nodes;
  mem_store32(DTYPE_NODE_COUNT, nodes + 1);
  const u32 slot_nodes = list + DTL_SLOT_NODES + 8 * s, slot_first = list + DTL_SLOT_FIRST + 8 * s;
  if (mem_load32(slot_nodes) == 0) {
    const u32 used = mem_load32(list + DTL_USED);
    mem_store16(list + DTL_USED_LIST + 2 * used, u16(s));
    mem_store32(list + DTL_USED, used + 1);
  }
  mem_store32(node + DN_NEXT, mem_load32(slot_first));
  mem_store32(node + DN_BATCH, q.batch);
  mem_store8(node + DN_FLAGS, u8(q.dflags));
  mem_store8(node + DN_KIND, u8(q.kind));
  mem_store16(node + DN_TICK, u16(q.tick));
  mem_store32(node + DN_VIEW, q.view);
  mem_store32(node + DN_OWNER, q.owner);
  mem_store32(slot_first, node);
  mem_store32(slot_nodes, mem_load32(slot_nodes) + 1);
  mem_store8(owned::MODEL_NODES + nodes, q.model ? 1 : 0);
  return true;
}

// The fade of a kind-3 owner: the product of its component's two floats, and its keep byte. An
// owner object without the component counts as neither fading nor kept.
struct Fade {
  bool fading, keep;
};
Fade fl_owner_fade(GuestContext& c, u32 owner) {
  const u32 object = mem_load32(mem_load32(owner + OWNER_OBJECT) + OBJECT_SCENE);
  const u32 comp = obj_find_component(c, object, FADE_COMPONENT_KEY);
  if (comp == 0) return {false, false};
  const f32 fade = fpu_mul(mem_loadf(comp + FADE_A), mem_loadf(comp + FADE_B));
  return {fade < 1.0f, mem_load8(comp + FADE_KEEP) != 0};
}

// Files the batch under the off-screen set's type of its kind from the next dispatch on.
void fl_retype(GuestContext& c, u32 batch, s32 kind) {
  const bool b = dtype_offscreen_set_get(c) != 0;
  const u32 id = kind == 3 ? (b ? TYPE_OFFSCREEN_MODEL_B : TYPE_OFFSCREEN_MODEL_A)
                           : (b ? TYPE_OFFSCREEN_PARAM_B : TYPE_OFFSCREEN_PARAM_A);
  mem_store16(batch + DB_TYPE, u16(dtype_find(c, id)));
}

void fl_draw_direct(GuestContext& c, u32 batch, u32 entry, u32 owner, u32 flags, u32 tick) {
  mem_store32(DTYPE_DIRECT_VIEW, mem_load32(DTYPE_VIEW));
  mem_store32(DTYPE_DIRECT_TICK, tick);
  drawq_enqueue(c, batch, entry, owner, flags);
}

void fl_light_queue(GuestContext& c, u32 batch, u32 mask, u32 dflags, u32 matrix) {
  if (!dtype_batch_has_data(batch) || !dtype_batch_data_held(batch)) return;
  rpass_light_queue(c, mem_load32(batch + DB_DATA), u32(s32(s16(mem_load16(batch + DB_QWORDS)))),
                    mask, dflags, matrix);
}

}  // namespace frame_lists_detail

using namespace frame_lists_detail;

void dtype_set_current(GuestContext& c, u32 view, u32 select_bucket) {
  mem_store32(DTYPE_VIEW, view);
  rpass_set_view(c, view);
  if (select_bucket != 0) rlist_select_bucket(c, mem_load32(DTYPE_VIEW));
}
GUEST_FUNCTION(dtype_set_current, 0x1f27c0)

namespace frame_lists_detail {

void fl_dispatch(GuestContext& c, u32 set, u32 flags, u32 owner, u32 light_mask, bool model) {
  Queueing q{};
  q.model = model;
  q.tick = u32(world_view_slot_current(c));
  q.dflags = flags & 63;
  q.view = mem_load32(DTYPE_VIEW);
  // The frame start leaves no current view until one is set: a set submitted then has no view
  // to be drawn in.
  if (q.view == 0) {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[draw] batch set at %08x submitted with no current view: left out\n", set);
    return;
  }
  q.owner = owner;
  q.kind = s8(mem_load8(set + DBS_KIND));
  const u32 pass = mem_load32(q.view + VIEW_PASS);
  const s32 count = s32(mem_load32(set + DBS_COUNT));
  const u32 batches = mem_load32(set + DBS_BATCHES);
  // The count comes from data: the walk takes no more batches than lie in guest memory.
  const u32 room = mem_region_left(batches) / DB_BYTES;
  for (s32 i = 0; i < count && u32(i) < room; ++i, guest_back_edge(c, 0x1f2800)) {
    const u32 b = batches + DB_BYTES * u32(i), index = mem_load16(b + DB_TYPE);
    if (index == DTYPE_NONE || index >= mem_load32(DTYPE_COUNT) || index >= DTYPE_MAX) continue;
    const u32 entry = dtype_entry(index), id = mem_load32(entry + DTE_ID);
    bool queue = true;
    switch (q.kind) {
      case 1:
        if (id == TYPE_SORTED) {
          rlist_add(c, b, q.dflags, 0);
          queue = false;
        } else if (id == TYPE_LIGHT) {
          if (light_mask != 0) fl_light_queue(c, b, light_mask, q.dflags, 0);
          queue = false;
        }
        break;
      case 2:
        if (id == TYPE_OFFSCREEN_PARAM_A || id == TYPE_OFFSCREEN_PARAM_B) {
          fl_retype(c, b, 2);
        } else if (id == TYPE_DIRECT_LIT) {
          if (light_mask != 0) fl_draw_direct(c, b, entry, owner, flags, q.tick);
          queue = false;
        } else if (id == TYPE_SORTED) {
          // The owner's first word is its matrix. A set submitted with no owner (a world node's
          // own resource) has none: its sorted batches are listed with no matrix, as a kind-1
          // set's are.
          if (owner == 0) {
            static host::DiagLimit limit(8);
            if (limit.take())
              host::diag("[draw] sorted batch %08x of a set with no owner: listed with no matrix\n", b);
          }
          rlist_add(c, b, q.dflags, owner != 0 ? mem_load32(owner) : 0);
          queue = false;
        } else {
          fl_draw_direct(c, b, entry, owner, flags, q.tick);
          queue = false;
        }
        break;
      case 3: {
        // The owner is a model's draw object only when a model submitted the set with it; any
        // other owner (a world slot's record, a draw item, 0) counts as one without a model
        // object: its batches never fade, and none of them reaches the model draw queue.
        const bool object = model && mem_load32(owner + OWNER_OBJECT) != 0;
        if (id == TYPE_OFFSCREEN_MODEL_A || id == TYPE_OFFSCREEN_MODEL_B) {
          if (object && fl_owner_fade(c, owner).fading)
            queue = false;
          else
            fl_retype(c, b, 3);
        } else if (object && mem_load8(owner + OWNER_DETACHED) == 0) {
          const Fade f = fl_owner_fade(c, owner);
          if (f.keep || f.fading) {
            mdraw_queue_add(c, q.view, b, flags, owner, light_mask);
            queue = f.keep;
          }
        }
        break;
      }
      case 4:
        if (id == TYPE_SORTED) {
          rlist_add(c, b, q.dflags, owner);
          queue = false;
        } else if (id == TYPE_LIGHT) {
          if (light_mask != 0) fl_light_queue(c, b, light_mask, q.dflags, owner);
          queue = false;
        }
        break;
      default:
        break;
    }
    // A slot index outside the type's 160 slots would file the node outside its list record.
    if (!queue || mem_load32(b + DB_SLOT) >= DTS_PER_TYPE) continue;
    q.batch = b;
    if (!fl_queue(entry, q, pass, true)) continue;
    if ((flags & DTYPE_FLAG_BOTH_PASSES) != 0) fl_queue(entry, q, pass != 1 ? 1 : 0, false);
  }
}

}  // namespace frame_lists_detail

void dtype_process_item(GuestContext& c, u32 set, u32 flags, u32 owner, u32 light_mask) {
  fl_dispatch(c, set, flags, owner, light_mask, false);
}
GUEST_FUNCTION(dtype_process_item, 0x1f2800)

void dtype_process_model_item(GuestContext& c, u32 set, u32 flags, u32 draw_object,
                              u32 light_mask) {
  fl_dispatch(c, set, flags, draw_object, light_mask, draw_object != 0);
}

bool dtype_node_of_model(u32 node) {
  const u32 i = (node - DTYPE_NODES) / DN_BYTES;
  return node >= DTYPE_NODES && (node - DTYPE_NODES) % DN_BYTES == 0 && i < DTYPE_NODE_MAX &&
         mem_load8(owned::MODEL_NODES + i) != 0;
}

void dtype_lists_reset(GuestContext&, u32 table) {
  const u32 n = mem_load32(table + DTL_TABLE_COUNT);
  if (mem_load32(table + DTL_TABLE_PEAK) < n) mem_store32(table + DTL_TABLE_PEAK, n);
  for (u32 i = 0; i < n && i < DTYPE_LIST_MAX; ++i) {
    const u32 r = table + DTL_TABLE_RECORDS + DTL_BYTES * i;
    mem_store32(r + DTL_USED, 0);
    for (u32 k = 0; k < 2 * DTS_PER_TYPE; ++k) mem_store32(r + DTL_SLOT_NODES + 4 * k, 0);
  }
  mem_store32(table + DTL_TABLE_COUNT, 0);
}
GUEST_FUNCTION(dtype_lists_reset, 0x1f1f10)

void dtype_lists_clear_all(GuestContext&, u32 table) {
  for (u32 i = 0; i < DTYPE_LIST_MAX; ++i) {
    const u32 r = table + DTL_TABLE_RECORDS + DTL_BYTES * i;
    mem_store32(r + DTL_USED, 0);
    for (u32 k = 0; k < 2 * DTS_PER_TYPE; ++k) mem_store32(r + DTL_SLOT_NODES + 4 * k, 0);
  }
}
GUEST_FUNCTION(dtype_lists_clear_all, 0x1f1e90)

void dtype_frame_begin(GuestContext& c) {
  dtype_lists_reset(c, DTYPE_LISTS);
  const u32 n = mem_load32(DTYPE_COUNT);
  for (u32 i = 0; i < n && i < DTYPE_MAX; ++i) {
    const u32 e = dtype_entry(i);
    mem_store32(e + DTE_QUEUED, 0);
    mem_store32(e + DTE_LISTS, 0);
    mem_store32(e + DTE_LISTS + 4, 0);
  }
  const u32 nodes = mem_load32(DTYPE_NODE_COUNT);
  if (mem_load32(DTYPE_NODE_PEAK) < nodes) mem_store32(DTYPE_NODE_PEAK, nodes);
  mem_store32(DTYPE_NODE_COUNT, 0);
  rlist_init(c);
  drawq_reset(c);
  tube_frame_reset(c);
  mem_store32(DTYPE_VIEW, 0);
}
GUEST_FUNCTION(dtype_frame_begin, 0x1f2720)

void dtype_forget_frames(GuestContext& c) {
  dtype_lists_reset(c, DTYPE_LISTS);
  // The nodes the last frame queued count too: no frame's begin has taken them into the mark.
  const u32 queued = mem_load32(DTYPE_NODE_COUNT);
  if (mem_load32(DTYPE_NODE_PEAK) < queued) mem_store32(DTYPE_NODE_PEAK, queued);
  mem_store32(DTYPE_NODE_COUNT, 0);
  const u32 lists = std::min(mem_load32(DTYPE_LISTS + DTL_TABLE_PEAK), DTYPE_LIST_MAX);
  for (u32 a = 0; a < DTL_BYTES * lists; a += 4)
    mem_store32(DTYPE_LISTS + DTL_TABLE_RECORDS + a, 0);
  mem_store32(DTYPE_LISTS + DTL_TABLE_PEAK, 0);
  const u32 nodes = std::min(mem_load32(DTYPE_NODE_PEAK), DTYPE_NODE_MAX);
  for (u32 a = 0; a < DN_BYTES * nodes; a += 4) mem_store32(DTYPE_NODES + a, 0);
  mem_store32(DTYPE_NODE_PEAK, 0);
}

// ---- per-frame type driver ----

namespace frame_lists_detail {

// A node draw word that names no node draw of the batch's type (DTYPE_TYPE_DRAWS) is never
// called: where no translated function starts (an id the level's callback-id table does not map,
// or damaged data) the call would end the run, and a translated function that reads no draw node
// (a word of backdrop or world data as the level holds it) or another type's node draw (which
// reads the node as its own record) would take the node for what it is not; so would a model draw
// given a node no model's own submission queued, whose owner it follows as a draw object's
// pointers (a world slot's record, a draw item, or 0 for a world's resource). The batch is drawn
// as one of none, by its VIF1 data, when it has that data, else left out; a line for each of the
// first 16 such batches of a run. Whether it is drawn.
bool fl_drawn_as_none(u32 batch, u32 draw, u32 type) {
  const bool data = mem_load32(batch + DB_DATA) != 0;
  static host::DiagOnce lines(16);
  const char* how = data ? "drawn by its VIF1 data" : "left out";
  if (!lines.take(batch)) return data;
  if (!guest_function_exists(draw))
    host::diag("[draw] batch at %08x: no function starts at its node draw 0x%08x: %s\n", batch,
               draw, how);
  else if (dtype_is_node_draw_of(type, draw))  // a model draw for a node no model queued
    host::diag(
        "[draw] batch at %08x: its node draw 0x%08x draws a model's draw object, and no model "
        "queued it with one: %s\n",
        batch, draw, how);
  else if (dtype_is_node_draw(draw))
    host::diag(
        "[draw] batch at %08x: its node draw 0x%08x is no node draw of its type 0x%04x: %s\n",
        batch, draw, type, how);
  else
    host::diag("[draw] batch at %08x: its node draw 0x%08x is no node draw: %s\n", batch, draw,
               how);
  return data;
}

// Whether the frame's draw calls the node draw word `draw` for `node` of a batch of type `type`:
// one of the type's node draws, and a model draw, which reads the node's owner as a model's draw
// object, only for a node a model's own submission queued with its draw object.
bool fl_calls_node_draw(u32 type, u32 draw, u32 node) {
  return dtype_is_node_draw_of(type, draw) &&
         (!dtype_is_model_draw(draw) || dtype_node_of_model(node));
}

// The batches of one slot: the material set up once (by known material calls only), each node
// drawn by its own callback or by the VU1 call table of its data (none, or data that does not
// lie in its bytes: left out) after the view's scissor and matrices.
// The last view lives for the pass, the last kind for the type's batches (across its slots).
// `type` is the id of the type whose list it is.
void fl_draw_slot(GuestContext& c, u32 type, u32 list, u32 s, u32& last_view, s32& last_kind) {
  const u32 first = mem_load32(list + DTL_SLOT_FIRST + 8 * s);
  const u32 count = mem_load32(list + DTL_SLOT_NODES + 8 * s);
  const u32 b = mem_load32(first + DN_BATCH), material = db_material(b);
  const bool calls = material != 0 && dtype_batch_material_calls_ok(b);
  const u32 mat_begin = mem_load32(b + DB_MAT_BEGIN);
  if (mat_begin != 0 && calls) ps2_invoke<void>(c, mat_begin, material);
  draw_forget_last_material(c);
  u32 node = first;
  for (u32 j = 0; j < count; ++j, guest_back_edge(c, 0x1f2ef0)) {
    const u32 v = mem_load32(node + DN_VIEW);
    const s32 k = s8(mem_load8(node + DN_KIND));
    if (v != last_view) {
      disp_scissor_from_rect(c, v + VIEW_VIEWPORT, 1);
      last_view = v;
      if (k == 1) draw_vu1_upload_matrix(c, v);
    }
    if (k != last_kind && k == 1) draw_vu1_upload_matrix3(c, v);
    if (k == 4) draw_vu1_upload_matrix2(c, v, mem_load32(node + DN_OWNER));
    last_kind = k;
    const u32 nb = mem_load32(node + DN_BATCH), draw = mem_load32(nb + DB_NODE_DRAW);
    const bool calls_draw = fl_calls_node_draw(type, draw, node);
    // A batch whose data does not lie in its bytes goes to no node draw either: the node draws
    // send that data, or read a record of their own there. A model draw draws a model's own copy
    // of its mesh's batches, whose data the mesh's binding held to the mesh.
    const bool held = (calls_draw && dtype_is_model_draw(draw)) || dtype_batch_data_held(nb);
    if (held &&
        (calls_draw ? ps2_invoke<u32>(c, draw, node) != 1
                    : draw == 0 || fl_drawn_as_none(nb, draw, type)) &&
        dtype_batch_has_data(nb))
      draw_vu1_call_table(c, s32(mem_load16(nb + DB_PROGRAM)), mem_load32(nb + DB_DATA),
                          u32(mem_load16(nb + DB_QWORDS)), s32(s8(mem_load8(node + DN_FLAGS))));
    node = mem_load32(node + DN_NEXT);
  }
  const u32 mat_end = mem_load32(b + DB_MAT_END);
  if (mat_end != 0 && calls) ps2_invoke<void>(c, mat_end, material);
}

}  // namespace frame_lists_detail

void dtype_draw_frame(GuestContext& c) {
  mem_store32(DTYPE_VIEW, 0);
  mem_store32(DTYPE_PASS, 0);
  for (u32 p = 0; p < 2; ++p) {
    mem_store32(DTYPE_PASS, p);
    u32 last_view = 0;
    const u32 hook = mem_load32(DTYPE_PASS_HOOKS + 4 * p);
    if (hook != 0) ps2_call(c, hook);
    for (u32 i = 0; i < mem_load32(DTYPE_COUNT) && i < DTYPE_MAX; ++i) {
      const u32 e = dtype_entry(i), flags = mem_load32(e + DTE_FLAGS);
      const u32 list = mem_load32(e + DTE_LISTS + 4 * p);
      if ((flags & DTF_BASE_UPLOAD_ALT) != 0) {
        if (p == 0)
          draw_vu1_begin(c);
        else
          draw_vu1_reset(c);
      }
      if ((flags & DTF_BASE_UPLOAD) != 0) draw_vu1_reset(c);
      const s32 filter = s32(mem_load32(e + DTE_PASS));
      if (mem_load32(e + DTE_REGISTERED) != 0 && (filter == -1 || filter == s32(p))) {
        const bool has = list != 0 && mem_load32(list + DTL_USED) != 0;
        const bool call_hooks = has || (flags & DTF_ALWAYS) != 0;
        const u32 begin = mem_load32(e + DTE_BEGIN);
        if (begin != 0 && call_hooks) ps2_call(c, begin);
        const u32 used = list == 0 ? 0 : mem_load32(list + DTL_USED);
        const u32 type = mem_load32(e + DTE_ID);
        s32 last_kind = -1;
        for (u32 u = 0; u < used && u < DTS_PER_TYPE; ++u) {
          const s32 s = s16(mem_load16(list + DTL_USED_LIST + 2 * u));
          if (s < 0 || u32(s) >= DTS_PER_TYPE) continue;
          fl_draw_slot(c, type, list, u32(s), last_view, last_kind);
        }
        const u32 end = mem_load32(e + DTE_END);
        if (end != 0 && call_hooks) ps2_call(c, end);
      }
      if ((flags & DTF_BASE_RESET) != 0 && p == 1) draw_vu1_end(c);
    }
  }
  rlist_select_bucket(c, 0);
  rpass_set_view(c, 0);
  mem_store32(DTYPE_VIEW, 0);
  mem_store32(DTYPE_PASS, 0);
}
GUEST_FUNCTION(dtype_draw_frame, 0x1f2ef0)

}  // namespace guest
