// Scene records that change settings rather than objects: three of the slot's own tracks (a
// scalar track, the time scale and the overlay colour), two renderer modules and the draw-type
// flag (only for a slot whose flag byte allows them), two host operations and two script events
// on the scene's owner. Each handler is reached only through the record table.
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/math/math.h"
#include "guest/render_lists/render_lists.h"
#include "guest/script/script.h"
#include "guest/sequencer/sequencer.h"

namespace guest {
namespace setting_records_detail {

constexpr u32 SET_KIND = 4, SET_COUNT = 8, SET_KEYS = 12;  // track records
constexpr u32 SET_WORD = 4, SET_VALUE_A = 8, SET_VALUE_B = 12;
constexpr u32 SET_PLAY = 2;  // a slot track's mode: play and apply

bool renderers_allowed(u32 slot) {
  return (mem_load8(slot + SEQSLOT_FLAGS_A) & SEQA_TAKEOVER) != 0;
}
void set_flag_bits(u32 slot, u8 bits) {
  mem_store8(slot + SEQSLOT_FLAGS_A, u8(mem_load8(slot + SEQSLOT_FLAGS_A) | bits));
}
u32 word_set(u32 record) { return mem_load32(record + SET_WORD) != 0 ? 1 : 0; }

// The owner's script function `name` with the record's word as its one integer argument.
void script_event(GuestContext& c, u32 slot, u32 record, u32 name) {
  const u32 owner = mem_load32(slot + SEQSLOT_OWNER);
  if (owner == 0) return;
  const u32 instance = mem_load32(owner + SEQ_OWNER_INSTANCE);
  if (instance == 0) return;
  GuestFrame frame(c, 2 * SVALUE_BYTES + 8);
  const u32 value = frame.at(0), copy = frame.at(SVALUE_BYTES + 4);
  script_value_int(c, value, s32(mem_load32(record + SET_WORD)));
  seq_copy_words(copy, value, SVALUE_BYTES);
  script_call_values(c, instance, name, {copy});
}

}  // namespace setting_records_detail
using namespace setting_records_detail;

void seq_rec_slot_track176(GuestContext& c, u32 slot, u32 record) {
  seq_track_init(c, slot + SEQSLOT_TRACK_RENDER, record + SET_COUNT, record + SET_KEYS);
  set_flag_bits(slot, SEQA_RENDER_TRACK);
}
GUEST_FUNCTION(seq_rec_slot_track176, 0x1dfd80)

void seq_rec_time_scale_track(GuestContext& c, u32 slot, u32 record) {
  seq_track_init(c, slot + SEQSLOT_TRACK_SCALE, record + SET_COUNT, record + SET_KEYS);
  set_flag_bits(slot, SEQA_SCALE_TRACK);
  mem_store32(slot + SEQSLOT_SCALE_MODE, SET_PLAY);
}
GUEST_FUNCTION(seq_rec_time_scale_track, 0x1dfdd0)

// No spline block is taken first: a kind-6 track plays as kind 3 unless it holds one already.
void seq_rec_overlay_color_track(GuestContext& c, u32 slot, u32 record) {
  seq_track_init_vec(c, slot + SEQSLOT_TRACK_COLOR, s32(mem_load32(record + SET_KIND)),
                     record + SET_COUNT, record + SET_KEYS);
  mem_store32(slot + SEQSLOT_COLOR_MODE, SET_PLAY);
}
GUEST_FUNCTION(seq_rec_overlay_color_track, 0x1e00f0)

void seq_rec_host_switch(GuestContext& c, u32, u32 record) {
  const u32 op = mem_load32(record + SET_WORD) == 0 ? SEQ_HOST_OP_FX_B : SEQ_HOST_OP_FX_A;
  seq_manager_call(c, op, mem_loadf(record + SET_VALUE_A));
}
GUEST_FUNCTION(seq_rec_host_switch, 0x1dfe20)

void seq_rec_dtype_flag(GuestContext& c, u32 slot, u32 record) {
  if (renderers_allowed(slot)) dtype_offscreen_set_select(c, word_set(record));
}
GUEST_FUNCTION(seq_rec_dtype_flag, 0x1dfe80)

void seq_rec_render_e(GuestContext& c, u32 slot, u32 record) {
  if (!renderers_allowed(slot)) return;
  vu1draw_e_set_flag(c, word_set(record));
  vu1draw_e_set_value2(c, mem_loadf(record + SET_VALUE_A));
  vu1draw_e_set_value(c, mem_loadf(record + SET_VALUE_B));
}
GUEST_FUNCTION(seq_rec_render_e, 0x1dfec0)

void seq_rec_render_n(GuestContext& c, u32 slot, u32 record) {
  if (!renderers_allowed(slot)) return;
  vu1draw_n_set_flag(c, word_set(record));
  vu1draw_n_set_value(c, mem_loadf(record + SET_VALUE_A));
}
GUEST_FUNCTION(seq_rec_render_n, 0x1dff20)

void seq_rec_host_op9(GuestContext& c, u32, u32 record) {
  seq_manager_call(c, SEQ_HOST_OP_RUMBLE, word_set(record), mem_loadf(record + SET_VALUE_B),
                   mem_loadf(record + SET_VALUE_A));
}
GUEST_FUNCTION(seq_rec_host_op9, 0x1dff70)

void seq_rec_script_event_a(GuestContext& c, u32 slot, u32 record) {
  script_event(c, slot, record, SEQ_SCRIPT_EVENT_A);
}
GUEST_FUNCTION(seq_rec_script_event_a, 0x1dffb0)

void seq_rec_script_event_b(GuestContext& c, u32 slot, u32 record) {
  script_event(c, slot, record, SEQ_SCRIPT_EVENT_B);
}
GUEST_FUNCTION(seq_rec_script_event_b, 0x1e0050)

}  // namespace guest
