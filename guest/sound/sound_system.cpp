// Start-up, reset and the frame entry of the sound system, and the settings that hold for all
// sounds at once: the listener, the module's master levels and output mode, effect parameters,
// 3-D distances, the global pause, the end callback, and the pause, level and limit of sound
// categories and buses.
#include "guest/math/math.h"
#include "guest/sound/sound.h"
#include "guest/system/system.h"

namespace guest {
namespace sound_system_detail {

// Keeps the settings shared by all sounds in the guest memory record at SOUND_MANAGER and passes
// changes on to the sound module or to the sounds already active. A setter stores its value first
// and then sends or applies it, so the stored copy is what later steps read and what a reset sends
// again. Start-up prepares that record before anything else uses it. After that the frame entry
// advances banks, instances, streams and channels in a fixed order, and setters may be called
// between frames.
void apply_volume(GuestContext& c, u32 category) {
  sound_category_apply_volume(c, SOUND_MANAGER, category);
}

// Stores both levels when either differs; true when they did.
bool store_levels(u32 record, u32 left_field, f32 left_db, f32 right_db) {
  // The right level sits in the word after the left one, so one field offset serves both
  // categories and buses. The comparison is exact: with -6/-6 stored, a call with -6/-3 rewrites
  // both and returns true.
  if (mem_loadf(record + left_field) == left_db && mem_loadf(record + left_field + 4) == right_db)
    return false;
  mem_storef(record + left_field, left_db);
  mem_storef(record + left_field + 4, right_db);
  return true;
}

}  // namespace sound_system_detail

using namespace sound_system_detail;

// Output mode and master levels are not sent at start-up.
void sound_init(GuestContext& c) {
  log_printf(c, SOUND_FMT_INIT);
  sound_manager_init(c, SOUND_MANAGER);
  // Serials start at 1 and go up by one with each stream opened. As a reset leaves the counter
  // alone, a stream opened afterwards does not take up the serial of an earlier one.
  mem_store32(SOUND_MANAGER + SM_NEXT_SERIAL, 1);
  mem_store32(SOUND_MANAGER + SM_OUTPUT_MODE, 2);
  mem_storef(SOUND_MANAGER + SM_MASTER_R_DB, 0.0f);
  mem_storef(SOUND_MANAGER + SM_MASTER_L_DB, 0.0f);
  mem_storef(SOUND_MANAGER + SM_WORD_40120, 1.0f);
  sound_set_bits8(SOUND_MANAGER + SM_GLOBAL_FLAGS, SM_GLOBAL_PAUSE, false);
  sound_listener_flags_clear(c);
  sound_iop_bind(c, SOUND_IOP_SINK);
  sound_iop_send_name(c, SOUND_INIT_TEXT);
  log_printf(c, SOUND_FMT_INIT_DONE);
}
GUEST_FUNCTION(sound_init, 0x2659a0)

// The serial counter, output mode and master levels survive, and the last two are sent again.
void sound_reset(GuestContext& c) {
  // The bank wait has to come before the module reset and the rebuilding of the manager record.
  sound_banks_wait(c, SOUND_MANAGER);
  sound_iop_reset(c);
  sound_manager_init(c, SOUND_MANAGER);
  // Sent from the stored copies, which is why the setters below store as well as send.
  sound_cmd_master_volume(c, mem_loadf(SOUND_MANAGER + SM_MASTER_L_DB),
                          mem_loadf(SOUND_MANAGER + SM_MASTER_R_DB));
  sound_cmd_output_mode(c, mem_load32(SOUND_MANAGER + SM_OUTPUT_MODE));
}
GUEST_FUNCTION(sound_reset, 0x265a80)

void sound_reset_path(GuestContext& c) { sound_reset(c); }
GUEST_FUNCTION(sound_reset_path, 0x265a50)

// A listener given during a frame enables the key-on of positional sounds from the next frame.
void sound_update(GuestContext& c) {
  sound_banks_step(c, SOUND_MANAGER);
  sound_instances_step(c, SOUND_MANAGER);
  sound_instances_reap(c, SOUND_MANAGER);
  // Streams go before channels: a channel waiting for its pause fade then compares the level this
  // frame's ramp step produced. A fade that a channel starts here takes its first ramp step in the
  // next frame.
  sound_streams_step(c, SOUND_MANAGER);
  sound_channels_step(c, SOUND_MANAGER);
  // Latched after all the steps, so they still ran with the old SM_LISTENER_VALID.
  if (mem_load8(SOUND_MANAGER + SM_LISTENER_SET) != 0) {
    mem_store8(SOUND_MANAGER + SM_LISTENER_SET, 0);
    mem_store8(SOUND_MANAGER + SM_LISTENER_VALID, 1);
  }
}
GUEST_FUNCTION(sound_update, 0x265af0)

void sound_set_listener(GuestContext& c, u32 position, u32 matrix) {
  mem_store8(SOUND_MANAGER + SM_LISTENER_SET, 1);
  for (u32 k = 0; k < 16; k += 4)
    mem_store32(SOUND_MANAGER + SM_LISTENER_POS + k, mem_load32(position + k));
  for (u32 k = 0; k < 64; k += 4)
    mem_store32(SOUND_MANAGER + SM_LISTENER_MATRIX + k, mem_load32(matrix + k));
  // The matrix applied to the unit axes (row vectors): weights of rows 0, 1 and 2.
  const struct {
    u32 field;
    f32 w[3];
  } axes[] = {{SM_LISTENER_FRONT, {0, 1, 0}},
              {SM_LISTENER_RIGHT, {1, 0, 0}},
              {SM_LISTENER_AXIS_Z, {0, 0, 1}}};
  for (const auto& axis : axes)
    for (u32 k = 0; k < 3; ++k) {
      // With these weights front is row 1, right is row 0 and the third axis is row 2, three
      // components each. The fourth row adds nothing to them.
      f32 v = fpu_mul(axis.w[0], mem_loadf(matrix + 4 * k));
      v = fpu_add(v, fpu_mul(axis.w[1], mem_loadf(matrix + 16 + 4 * k)));
      v = fpu_add(v, fpu_mul(axis.w[2], mem_loadf(matrix + 32 + 4 * k)));
      mem_storef(SOUND_MANAGER + axis.field + 4 * k, v);
    }
  // Runs once position, matrix and axes are all stored, so no sound is updated from a half-written
  // listener.
  for (u32 i = 0; i < mem_load32(SOUND_MANAGER + SM_INST_ACTIVE);
       ++i, guest_back_edge(c, 0x266d20)) {
    const u32 inst = sound_instance_at(SOUND_MANAGER, i);
    if ((mem_load8(inst + SI_FLAGS) & SIF_POSITIONAL) != 0)
      sound_voice_update_3d(c, SOUND_MANAGER, inst);
  }
}
GUEST_FUNCTION(sound_set_listener, 0x266d20)

void sound_get_listener(GuestContext& c, u32 position, u32 matrix) {
  for (u32 k = 0; k < 16; k += 4)
    mem_store32(position + k, mem_load32(SOUND_MANAGER + SM_LISTENER_POS + k));
  // Rebuilt from the three derived axes, not copied from SM_LISTENER_MATRIX, so the fourth row
  // given to sound_set_listener does not come back.
  mat4_identity(c, matrix);
  mat4_set_axes(c, matrix, SOUND_MANAGER + SM_LISTENER_RIGHT, SOUND_MANAGER + SM_LISTENER_FRONT,
                SOUND_MANAGER + SM_LISTENER_AXIS_Z);
}
GUEST_FUNCTION(sound_get_listener, 0x266eb0)

void sound_set_output_mode(GuestContext& c, u32 mode) {
  mem_store32(SOUND_MANAGER + SM_OUTPUT_MODE, mode);
  sound_cmd_output_mode(c, mode);
}
GUEST_FUNCTION(sound_set_output_mode, 0x265ae0)

void sound_set_master_db(GuestContext& c, f32 left_db, f32 right_db) {
  mem_storef(SOUND_MANAGER + SM_MASTER_L_DB, left_db);
  mem_storef(SOUND_MANAGER + SM_MASTER_R_DB, right_db);
  sound_cmd_master_volume(c, left_db, right_db);
}
GUEST_FUNCTION(sound_set_master_db, 0x265b70)

void sound_set_master_volume(GuestContext& c, f32 volume) {
  // Linear in decibels: 1.0 gives 0 dB, 0.5 gives -12 dB, and 0.0001 about -24 dB. Anything below
  // that drops straight to -96 dB. There is no upper limit, so 2.0 gives +24 dB.
  const f32 db = volume < 0.0001f ? -96.0f : fpu_sub(fpu_mul(24.0f, volume), 24.0f);
  sound_set_master_db(c, db, db);
}
GUEST_FUNCTION(sound_set_master_volume, 0x265b90)

void sound_set_effect(GuestContext& c, u32 table, u32 key) { sound_cmd_effect(c, table, key); }
// Nothing is stored here, and sound_reset itself re-sends only the master levels and the output
// mode.
GUEST_FUNCTION(sound_set_effect, 0x265be0)

void sound_set_3d_ranges(GuestContext&, f32 centre_radius, f32 audible_range) {
  // Only stored: sounds already playing are not recomputed by this call.
  mem_storef(SOUND_MANAGER + SM_CENTRE_RADIUS, centre_radius);
  mem_storef(SOUND_MANAGER + SM_AUDIBLE_RANGE, audible_range);
}
GUEST_FUNCTION(sound_set_3d_ranges, 0x266d00)

void sound_set_distance_scale(GuestContext&, f32 near_scale, f32 fade_scale) {
  mem_storef(SOUND_MANAGER + SM_NEAR_SCALE, near_scale);
  mem_storef(SOUND_MANAGER + SM_FADE_SCALE, fade_scale);
}
GUEST_FUNCTION(sound_set_distance_scale, 0x265bf0)

void sound_set_global_pause(GuestContext& c, u32 value) {
  // Only the low byte counts, so 0x100 is taken as 0.
  const u8 b = u8(value);
  if (b == (mem_load8(SOUND_MANAGER + SM_GLOBAL_FLAGS) & SM_GLOBAL_PAUSE)) return;
  // The flag must change before the loops, because sound_stream_send_pause reads it. Each stream
  // works out its pause afresh, so lifting the global pause leaves one paused by its own request
  // or by a category still paused.
  sound_set_bits8(SOUND_MANAGER + SM_GLOBAL_FLAGS, SM_GLOBAL_PAUSE, (b & 1) != 0);
  for (u32 i = 0; i < mem_load32(SOUND_MANAGER + SM_INST_ACTIVE); ++i, guest_back_edge(c, 0x265c10))
    sound_voice_send_pause(c, SOUND_MANAGER, sound_instance_at(SOUND_MANAGER, i));
  for (u32 i = 0; i < mem_load32(SOUND_MANAGER + SM_STREAM_ACTIVE);
       ++i, guest_back_edge(c, 0x265c10))
    sound_stream_send_pause(c, SOUND_MANAGER, sound_stream_at(SOUND_MANAGER, i));
}
GUEST_FUNCTION(sound_set_global_pause, 0x265c10)

u32 sound_is_global_paused(GuestContext&) {
  return mem_load8(SOUND_MANAGER + SM_GLOBAL_FLAGS) & SM_GLOBAL_PAUSE;
}
GUEST_FUNCTION(sound_is_global_paused, 0x265d10)

void sound_set_end_callback(GuestContext&, u32 function) {
  // One address is held, so a new callback replaces the earlier one.
  mem_store32(SOUND_MANAGER + SM_END_CALLBACK, function);
}
GUEST_FUNCTION(sound_set_end_callback, 0x265d30)

void sound_category_set_paused(GuestContext& c, u32 key, u32 value) {
  const u32 category = sound_category_get(c, SOUND_MANAGER, key);
  // A repeated value ends here and nothing is applied again.
  if ((mem_load8(category + SC_FLAGS) & SCF_PAUSED) == u8(value)) return;
  sound_set_bits8(category + SC_FLAGS, SCF_PAUSED, (value & 1) != 0);
  sound_category_apply_pause(c, SOUND_MANAGER, category);
}
GUEST_FUNCTION(sound_category_set_paused, 0x265e20)

// Levels are not clamped here: the mixing clamps the sums.
void sound_category_set_volume(GuestContext& c, u32 key, f32 left_db, f32 right_db) {
  const u32 category = sound_category_get(c, SOUND_MANAGER, key);
  if (store_levels(category, SC_VOLUME_L, left_db, right_db)) apply_volume(c, category);
}
GUEST_FUNCTION(sound_category_set_volume, 0x265e90)

void sound_category_set_limit(GuestContext& c, u32 key, s32 limit) {
  // Stores the limit and nothing more; this call stops no sound already over it.
  mem_store32(sound_category_get(c, SOUND_MANAGER, key) + SC_MAX, u32(limit));
}
GUEST_FUNCTION(sound_category_set_limit, 0x265f30)

void sound_bus_set_volume(GuestContext& c, u32 key, f32 left_db, f32 right_db) {
  const u32 bus = sound_bus_get(c, SOUND_MANAGER, key);
  if (!store_levels(bus, SB_VOLUME_L, left_db, right_db)) return;
  // The count is read as signed, so zero or less visits nothing. The bus holds category record
  // addresses, not keys, and the categories' own stored levels stay as they are.
  for (s32 k = 0; k < s32(mem_load32(bus + SB_COUNT)); ++k, guest_back_edge(c, 0x265d40))
    apply_volume(c, mem_load32(bus + SB_CATEGORIES + 4 * u32(k)));
}
GUEST_FUNCTION(sound_bus_set_volume, 0x265d40)

}  // namespace guest
