// List 4: scene lights. A member may own one entry of the game's light table and drives its
// position, colour and range from three tracks.
#include "guest/math/math.h"
#include "guest/platform/libc.h"
#include "guest/render_lists/render_lists.h"
#include "guest/sequencer/sequencer.h"
#include "guest/system/system.h"

namespace guest {

namespace {

// Byte offsets into the record the slot points at. The same offset is read differently by each
// handler: word 8 is the on/off word in seq_l4_switch and the track kind in
// seq_l4_load_color_track.
constexpr u32 L4_REC_ID = 4, L4_SWITCH_ON = 8;
constexpr u32 L4_COLOR_KIND = 8, L4_COLOR_COUNT = 12, L4_COLOR_KEYS = 16;
constexpr u32 L4_RANGE_COUNT = 12, L4_RANGE_KEYS = 16;
constexpr f32 L4_DEFAULT_RANGE = 10.0f, L4_LIGHT_INTENSITY = 255.0f;

// Gives 0 when no member carries the record's id, and the handlers below then do nothing. The
// search stops at the first match and new members are pushed at the head, so of two members with
// the same id the newer one answers.
u32 l4_record_member(GuestContext& c, u32 slot) {
  const u32 r = mem_load32(slot + SEQSLOT_RECORD);
  return seq_find_list4(c, slot, s32(mem_load32(r + L4_REC_ID)));
}

}  // namespace

void seq_l4_create(GuestContext& c, u32 slot) {
  const u32 r = mem_load32(slot + SEQSLOT_RECORD);
  const u32 m = seq_arena_push_member(c, slot, SEQL4_BYTES, SEQSLOT_HEAD_L4, SEQL4_NEXT);
  if (m == 0) return;  // a full arena creates nothing
  mem_store32(m + SEQL4_ID, mem_load32(r + L4_REC_ID));
  seq_track_clear(c, m + SEQL4_POS);
  seq_track_clear(c, m + SEQL4_COLOR);
  // Starting colour 1, 1, 1 at byte offsets 0, 4 and 8; it holds until a colour track plays, as
  // the default range does below.
  for (u32 i = 0; i < 12; i += 4) mem_storef(m + SEQL4_COLOR_VALUE + i, 1.0f);
  seq_track_clear(c, m + SEQL4_RANGE);
  mem_storef(m + SEQL4_RANGE_VALUE, L4_DEFAULT_RANGE);
  mem_store32(m + SEQL4_ITEM, 0);
  // Reads as -1 when signed: no light owned. Index 0 is a valid entry, so ownership is tested with
  // light >= 0.
  mem_store32(m + SEQL4_LIGHT, 0xffffffffu);
  // Mode, matrix and item are copied from the slot, so a later change to the slot's placement does
  // not reach this member.
  mem_store32(m + SEQL4_PLACE_MODE, mem_load32(slot + SEQSLOT_PLACE_MODE));
  seq_copy_words(m + SEQL4_PLACE_MATRIX, slot + SEQSLOT_PLACE_MATRIX, 64);
  mem_store32(m + SEQL4_PLACE_ITEM, mem_load32(slot + SEQSLOT_PLACE_ITEM));
  mem_store32(slot + SEQSLOT_COUNT_L4, mem_load32(slot + SEQSLOT_COUNT_L4) + 1);
}
GUEST_FUNCTION(seq_l4_create, 0x1df9d0)

void seq_l4_switch(GuestContext& c, u32 slot) {
  const u32 r = mem_load32(slot + SEQSLOT_RECORD);
  const u32 m = l4_record_member(c, slot);
  if (m == 0) return;
  const s32 light = s32(mem_load32(m + SEQL4_LIGHT));
  if (mem_load32(r + L4_SWITCH_ON) != 0) {
    // A member that already owns a light keeps it; allocating again would overwrite the index and
    // the first entry could no longer be freed.
    if (light >= 0) return;
    GuestFrame frame(c, LDESC_BYTES);
    const u32 desc = frame.at(0);
    // The fields the sequencer does not set are 0: no flags, no further words.
    memset(c, desc, 0, LDESC_BYTES);
    // This is the track value before placement; seq_l4_update sets the placed position on its next
    // run.
    seq_xyz0(desc + LDESC_POSITION, m + SEQL4_POS_VALUE);
    mem_store32(desc + LDESC_WORD16, 0);
    seq_copy_words(desc + LDESC_COLOR, m + SEQL4_COLOR_VALUE, 12);
    mem_storef(desc + LDESC_INTENSITY, L4_LIGHT_INTENSITY);
    mem_store32(desc + LDESC_RANGE, mem_load32(m + SEQL4_RANGE_VALUE));
    mem_store32(desc + LDESC_WORD60, 0);
    // A negative result leaves the member without a light, so a later switch-on record tries
    // again.
    mem_store32(m + SEQL4_LIGHT, u32(light_alloc(c, desc)));
  } else if (light >= 0) {
    light_free(c, light);
    // Forgetting the index after the free keeps seq_l4_update and the slot teardown from using an
    // entry that is no longer owned.
    mem_store32(m + SEQL4_LIGHT, 0xffffffffu);
  }
}
GUEST_FUNCTION(seq_l4_switch, 0x1dfaf0)

void seq_l4_load_pos_track(GuestContext& c, u32 slot) {
  const u32 m = l4_record_member(c, slot);
  if (m != 0) seq_load_pos_keys(c, slot, m + SEQL4_POS, m + SEQL4_ITEM);
}
GUEST_FUNCTION(seq_l4_load_pos_track, 0x1dfbc0)

void seq_l4_load_color_track(GuestContext& c, u32 slot) {
  const u32 r = mem_load32(slot + SEQSLOT_RECORD);
  const u32 m = l4_record_member(c, slot);
  if (m == 0) return;
  seq_track_init_vec(c, m + SEQL4_COLOR, s32(mem_load32(r + L4_COLOR_KIND)), r + L4_COLOR_COUNT,
                      r + L4_COLOR_KEYS);
}
GUEST_FUNCTION(seq_l4_load_color_track, 0x1dfcd0)

void seq_l4_load_range_track(GuestContext& c, u32 slot) {
  const u32 r = mem_load32(slot + SEQSLOT_RECORD);
  const u32 m = l4_record_member(c, slot);
  if (m != 0) seq_track_init(c, m + SEQL4_RANGE, r + L4_RANGE_COUNT, r + L4_RANGE_KEYS);
}
GUEST_FUNCTION(seq_l4_load_range_track, 0x1dfd20)

u32 seq_l4_lookup(GuestContext& c, u32 slot) { return l4_record_member(c, slot); }
GUEST_FUNCTION(seq_l4_lookup, 0x1dfd60)

void seq_l4_update(GuestContext& c, u32 m, f32 dt) {
  // The tracks advance even while no light is owned, so one switched on later starts with the
  // current values.
  seq_track_play_vec(c, m + SEQL4_POS, dt);
  seq_track_play_vec(c, m + SEQL4_COLOR, dt);
  seq_track_play_scalar(c, m + SEQL4_RANGE, dt);
  const s32 light = s32(mem_load32(m + SEQL4_LIGHT));
  if (light < 0) return;
  GuestFrame frame(c, 16);
  const u32 p = frame.at(0);
  seq_xyz0(p, m + SEQL4_POS_VALUE);
  // Input and output may be the same address because the input is loaded before the result is
  // stored. The placed point stays in the frame: written back to the member, it could be mapped
  // again on the next update.
  seq_l4_place_point(c, p, m, p);
  light_set_position(c, light, p);
  light_set_color(c, light, mem_loadf(m + SEQL4_COLOR_VALUE), mem_loadf(m + SEQL4_COLOR_VALUE + 4),
                  mem_loadf(m + SEQL4_COLOR_VALUE + 8));
  light_set_radius(c, light, mem_loadf(m + SEQL4_RANGE_VALUE));
}
GUEST_FUNCTION(seq_l4_update, 0x1db840)

}  // namespace guest
