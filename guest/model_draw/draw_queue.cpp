// The model draw queue that the render lists fill and flush, the model module's clock and
// per-frame step, the begin and end steps of the model render passes, and the small operations of
// a draw object: the layers that drive bone 0, the section-variant switch and the level-of-detail
// setters.
#include "guest/model/model.h"
#include "guest/model_draw/model_draw.h"
#include "guest/render_lists/render_lists.h"
#include "runtime/host/diag.h"

namespace guest {
namespace draw_queue_detail {

// The channel slot of bone 0 in the instance's mixer, or 0 (channels above 30 do not count).
u32 dq_bone0_slot(u32 mixer) {
  const u32 channels = mem_load32(mixer + MIX_CHANNELS), slots = mem_load32(mixer + MIX_SLOTS);
  for (u32 ch = 0; ch < channels && ch <= 30; ++ch) {
    const u32 slot = slots + SLOT_BYTES * ch;
    if ((mem_load32(slot + SLOT_BONE_SET) & 1) != 0) return slot;
  }
  return 0;
}
bool dq_layer_enabled(u32 mixer, u32 layer) {
  return mem_load8(mem_load32(mixer + MIX_ENABLES) + mem_load32(layer + CHOBJ_INDEX)) != 0;
}
// A draw object, or its model's instance, that the heap could not give has no mixer.
u32 dq_mixer(u32 object) {
  const u32 inst = object != 0 ? mem_load32(object + MDRAW_INSTANCE) : 0;
  return inst != 0 ? mem_load32(inst + MINST_MIXER) : 0;
}

// The id of the registered draw type an item names by its registry index (u16 +14), or none.
bool dq_type_id(GuestContext& c, u32 item, u32& id) {
  const u32 entry = dtype_entry_at(c, s32(mem_load16(item + MDITEM_TYPE)));
  id = entry != 0 ? mem_load32(entry + DTE_ID) : 0;
  return entry != 0;
}

// The flush calls an item's state word (0 = none) only when a function starts there, and its
// draw only when it is a node draw of the item's type (another type's, or one given an item of
// no type, would read the entry's draw call as its own record): anything else is left out, with
// a line for each of the first 16 items of a run at each call.
bool dq_state_callable(host::DiagOnce& lines, u32 item, u32 word, const char* what) {
  if (word == 0 || guest_function_exists(word)) return word != 0;
  if (lines.take(item))
    host::diag("[model] queued batch at %08x: no function starts at its %s 0x%08x: not called\n",
               item, what, word);
  return false;
}
bool dq_draw_callable(GuestContext& c, u32 item, u32 draw) {
  static host::DiagOnce lines(16);
  u32 id = 0;
  const bool typed = dq_type_id(c, item, id);
  if (typed && dtype_is_node_draw_of(id, draw)) return true;
  if (!lines.take(item)) return false;
  if (!typed)
    host::diag("[model] queued batch at %08x: of no registered draw type: its draw 0x%08x not "
               "called\n",
               item, draw);
  else if (!guest_function_exists(draw))
    host::diag("[model] queued batch at %08x: no function starts at its draw 0x%08x: not called\n",
               item, draw);
  else
    host::diag("[model] queued batch at %08x: its draw 0x%08x is no node draw of its type "
               "0x%04x: not called\n",
               item, draw, id);
  return false;
}

}  // namespace draw_queue_detail

// The queue takes only the items of a model draw type (the render lists hand it nothing but a
// model's own batches): the flush calls an item's draw with the entry's draw call, which only a
// model draw reads as its record. Any other is left out, with a line for each of the first 16
// such items of a run.
void mdraw_queue_add(GuestContext& c, u32 camera, u32 item, u32 flags, u32 object, u32 word) {
  using namespace draw_queue_detail;
  u32 id = 0;
  if (!dq_type_id(c, item, id) || !dtype_is_model_type(id)) {
    static host::DiagOnce lines(16);
    if (lines.take(item))
      host::diag("[model] batch at %08x: its draw type (index %u, id 0x%04x) is no model draw "
                 "type: left out of the model draw queue\n",
                 item, mem_load16(item + MDITEM_TYPE), id);
    return;
  }
  const s32 n = s32(mem_load32(MDQ_COUNT));
  if (n >= s32(MDQ_MAX)) return;
  mem_store32(MDQ_COUNT, u32(n + 1));
  const u32 e = MDQ_QUEUE + MDQ_ENTRY_BYTES * u32(n);
  mem_store32(e + MDQ_CAMERA, camera);
  mem_store32(e + MDQ_ITEM, item);
  mem_store32(e + MDQ_FLAGS, flags);
  mem_store32(e + MDQ_OBJECT, object);
  mem_store32(e + MDQ_WORD, word);
  const u32 call = e + MDQ_CALL;
  mem_store32(call + MDCALL_ZERO, 0);
  mem_store32(call + MDCALL_ITEM, item);
  mem_store8(call + MDCALL_KIND, u8(flags & 0x3f));
  mem_store8(call + MDCALL_BYTE9, 3);
  mem_store16(call + MDCALL_HALF10, 0);
  mem_store32(call + MDCALL_CAMERA, camera);
  mem_store32(call + MDCALL_OBJECT, object);
}
GUEST_FUNCTION(mdraw_queue_add, 0x20cb90)

void mdraw_queue_flush(GuestContext& c) {
  using namespace draw_queue_detail;
  static host::DiagOnce begin_lines(16), end_lines(16);
  if (mem_load32(MDQ_COUNT) == 0) return;
  mem_store8(MDQ_FLUSHING, 1);
  u32 type = 0, state = 0, state_end = 0, prev = 0, k1 = 0, k2 = 0, k3 = 0;
  bool have_type = false, have_state = false;
  // The count is read again after every entry: a draw callback may queue more.
  for (u32 i = 0; s32(i) < s32(mem_load32(MDQ_COUNT)); ++i, guest_back_edge(c, 0x20cc00)) {
    const u32 e = MDQ_QUEUE + MDQ_ENTRY_BYTES * i, item = mem_load32(e + MDQ_ITEM);
    const u32 u = dtype_entry_at(c, s32(mem_load16(item + MDITEM_TYPE)));
    if (u != 0 && (!have_type || u != type) && mem_load32(u + DTYPE_BEGIN) != 0) {
      if (have_type && mem_load32(type + DTYPE_END) != 0) ps2_call(c, mem_load32(type + DTYPE_END));
      ps2_call(c, mem_load32(u + DTYPE_BEGIN));
      type = u;
      have_type = true;
    }
    // An item's material as the registry reads a batch's (a kept word of -1 names none, as 0
    // does): the state calls set one up, so an item without one makes none; and a state whose
    // begin was not called is not ended.
    const u32 material = db_material(item);
    auto key = [material](u32 w) { return material != 0 ? mem_load32(material + w) : 0; };
    const bool same_state =
        have_state &&
        mem_load32(item + MDITEM_STATE_BEGIN) == mem_load32(prev + MDITEM_STATE_BEGIN) &&
        mem_load32(item + MDITEM_STATE_END) == mem_load32(prev + MDITEM_STATE_END) &&
        key(4) == k1 && key(8) == k2 && key(12) == k3;
    if (!same_state) {
      if (have_state && state != 0 && dq_state_callable(end_lines, prev, state_end, "state end"))
        ps2_invoke<void>(c, state_end, state);
      const u32 begin = mem_load32(item + MDITEM_STATE_BEGIN);
      const bool open =
          material != 0 && dq_state_callable(begin_lines, item, begin, "state begin");
      if (open) ps2_invoke<void>(c, begin, material);
      state = open ? material : 0;
      prev = item;
      have_state = true;
      state_end = mem_load32(item + MDITEM_STATE_END);
      k1 = key(4);
      k2 = key(8);
      k3 = key(12);
    }
    const u32 draw = mem_load32(item + MDITEM_DRAW);
    if (draw != 0 && dq_draw_callable(c, item, draw)) ps2_invoke<void>(c, draw, e + MDQ_CALL);
  }
  if (have_state && state != 0 && dq_state_callable(end_lines, prev, state_end, "state end"))
    ps2_invoke<void>(c, state_end, state);
  if (have_type && mem_load32(type + DTYPE_END) != 0) ps2_call(c, mem_load32(type + DTYPE_END));
  mem_store32(MDQ_COUNT, 0);
  mem_store8(MDQ_FLUSHING, 0);
}
GUEST_FUNCTION(mdraw_queue_flush, 0x20cc00)

void mdraw_queue_reset(GuestContext&) { mem_store32(MDQ_COUNT, 0); }
GUEST_FUNCTION(mdraw_queue_reset, 0x20cb80)

void mdraw_clock_reset(GuestContext&) {
  mem_storef(MDRAW_CLOCK, 0.0f);
  mem_storef(MDRAW_LAST_STEP, 0.0f);
  mem_store8(MDRAW_CLOCK_BYTE, 0);
}
GUEST_FUNCTION(mdraw_clock_reset, 0x2093f0)

void mdraw_frame_step(GuestContext& c, f32 dt) {
  mdraw_queue_reset(c);
  mem_storef(MDRAW_LAST_STEP, dt);
  mem_storef(MDRAW_CLOCK, fpu_add(mem_loadf(MDRAW_CLOCK), dt));
}
GUEST_FUNCTION(mdraw_frame_step, 0x209400)

u32 mdraw_pass_begin(GuestContext& c, u32 program) {
  mem_store32(MDRAW_PASS_WORD, 2);
  return mdraw_vu1prog_select(c, program);
}
GUEST_FUNCTION(mdraw_pass_begin, 0x20eaf0)

void mdraw_pass_end(GuestContext&) { mem_store32(MDRAW_PASS_WORD, 1); }
GUEST_FUNCTION(mdraw_pass_end, 0x20eb00)

s32 mdraw_bone0_anim(GuestContext&, u32 object) {
  using namespace draw_queue_detail;
  const u32 mixer = dq_mixer(object);
  if (mixer == 0) return -1;
  const u32 slot = dq_bone0_slot(mixer);
  if (slot == 0) return -1;
  const u32 b = mem_load32(slot + SLOT_LAYER_B);
  if (b != 0 && dq_layer_enabled(mixer, b)) return s32(mem_load32(b + LAYER_ANIM));
  const u32 a = mem_load32(slot + SLOT_LAYER_A);
  return a == 0 ? -1 : s32(mem_load32(a + LAYER_ANIM));
}
GUEST_FUNCTION(mdraw_bone0_anim, 0x2088e0)

u32 mdraw_bone0_layer_a(GuestContext&, u32 object) {
  using namespace draw_queue_detail;
  const u32 mixer = dq_mixer(object);
  if (mixer == 0) return 0;
  const u32 slot = dq_bone0_slot(mixer);
  return slot == 0 ? 0 : mem_load32(slot + SLOT_LAYER_A);
}
GUEST_FUNCTION(mdraw_bone0_layer_a, 0x2089d0)

u32 mdraw_bone0_layer_b(GuestContext&, u32 object) {
  using namespace draw_queue_detail;
  const u32 mixer = dq_mixer(object);
  if (mixer == 0) return 0;
  const u32 slot = dq_bone0_slot(mixer);
  if (slot == 0) return 0;
  const u32 b = mem_load32(slot + SLOT_LAYER_B);
  return b != 0 && dq_layer_enabled(mixer, b) ? b : 0;
}
GUEST_FUNCTION(mdraw_bone0_layer_b, 0x208a50)

void mdraw_set_section_variant(GuestContext& c, u32 object, u32 on) {
  mem_store8(object + MDRAW_FLAGS, u8((mem_load8(object + MDRAW_FLAGS) & 0xfe) | (on & 1)));
  const u32 mesh = mem_load32(object + MDRAW_MESH);
  if (mesh == 0) return;  // a draw object without a mesh has no records
  bool any = false;
  for (s32 i = 0; i < s32(mem_load32(mesh + MESH_PACKET_COUNT));
       ++i, guest_back_edge(c, 0x209570)) {
    any = true;
    const u32 r = mem_load32(mesh + MESH_PACKETS) + MPKT_BYTES * u32(i);
    u8 f = mem_load8(r + MPKT_FLAGS);
    if (f & MPKT_FLAG_SWITCHED)
      f = on == 0 ? u8(f | MPKT_FLAG_DISABLED) : u8(f & ~MPKT_FLAG_DISABLED);
    else if (f & MPKT_FLAG_PLAIN)
      f = on == 0 ? u8(f & ~MPKT_FLAG_DISABLED) : u8(f | MPKT_FLAG_DISABLED);
    mem_store8(r + MPKT_FLAGS, f);
  }
  const u32 morph = mem_load32(object + MDRAW_MORPH);
  if (!any || morph == 0) return;
  if (on == 0) {
    mem_store8(morph + MDRAW_MORPH_SLOT0_ON, 0);
    mem_store8(morph + MDRAW_MORPH_SLOT1_ON, 0);
  } else {
    mem_store8(morph + MDRAW_MORPH_SLOT0_ON, 1);
  }
}
GUEST_FUNCTION(mdraw_set_section_variant, 0x209570)

void mdraw_set_lod_distance(GuestContext&, u32 object, f32 distance) {
  mem_storef(object + MDRAW_LOD_DISTANCE, distance);
}
GUEST_FUNCTION(mdraw_set_lod_distance, 0x20ce10)

void mdraw_set_lod_enable(GuestContext&, u32 object, u8 on) {
  mem_store8(object + MDRAW_LOD_SWITCH, on);
}
GUEST_FUNCTION(mdraw_set_lod_enable, 0x20ce20)

}  // namespace guest
