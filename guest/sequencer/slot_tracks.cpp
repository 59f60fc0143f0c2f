// The slot's own tracks: fade opacity and render value (read later in the frame by the screen
// effects), the time scale that drives the frame clock and the colour of the full-screen colour
// filter; and the loader of the fade track's keys.
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/sequencer/sequencer.h"
#include "guest/system/system.h"

namespace guest {

namespace {

// Block-relative offsets (the block is slot +132).
constexpr u32 BLK_FADE = SEQSLOT_TRACK_FADE - SEQSLOT_TRACKS;
constexpr u32 BLK_RENDER = SEQSLOT_TRACK_RENDER - SEQSLOT_TRACKS;
constexpr u32 BLK_SCALE = SEQSLOT_TRACK_SCALE - SEQSLOT_TRACKS;
constexpr u32 BLK_COLOR = SEQSLOT_TRACK_COLOR - SEQSLOT_TRACKS;
constexpr u32 BLK_SCALE_MODE = SEQSLOT_SCALE_MODE - SEQSLOT_TRACKS;
constexpr u32 BLK_COLOR_MODE = SEQSLOT_COLOR_MODE - SEQSLOT_TRACKS;
constexpr s32 ST_TRACK_OFF = 1, ST_TRACK_DRIVES = 2;
constexpr f32 MIN_TIME_SCALE = 0.01f;

// value x 255 as the guest converts it: truncated toward zero, a product of 2^31 or more
// converted as unsigned; only the low byte is kept, so values outside 0..1 wrap.
u32 colour_byte(f32 value) {
  const f32 n = fpu_mul(value, 255.0f);
  if (n >= 2147483648.0f) return (u32(fpu_cvt_w(fpu_sub(n, 2147483648.0f))) | 0x80000000u) & 0xff;
  return u32(fpu_cvt_w(n)) & 0xff;
}

}  // namespace

void seq_slot_tracks_update(GuestContext& c, u32 block, f32 dt) {
  seq_track_play_scalar(c, block + BLK_FADE, dt);
  seq_track_play_scalar(c, block + BLK_RENDER, dt);
  if (s32(mem_load32(block + BLK_SCALE_MODE)) == ST_TRACK_DRIVES) {
    seq_track_play_scalar(c, block + BLK_SCALE, dt);
    f32 f = mem_loadf(block + BLK_SCALE + SEQTRK_OUT);
    if (f < MIN_TIME_SCALE) f = MIN_TIME_SCALE;
    sys_timer_set_scale_pause(c, f);
  }
  const s32 colour_mode = s32(mem_load32(block + BLK_COLOR_MODE));
  if (colour_mode == ST_TRACK_DRIVES) {
    const u32 track = block + BLK_COLOR;
    seq_track_play_vec(c, track, dt);
    const u32 r = colour_byte(mem_loadf(track + SEQTRK_OUT));
    const u32 g = colour_byte(mem_loadf(track + SEQTRK_OUT + 4));
    const u32 b = colour_byte(mem_loadf(track + SEQTRK_OUT + 8));
    fxr_overlay_color_set(c, 1, r, g, b);
    if (mem_load32(track + SEQTRK_NEXT) == 0) mem_store32(block + BLK_COLOR_MODE, ST_TRACK_OFF);
  } else if (colour_mode == ST_TRACK_OFF) {
    fxr_overlay_color_set(c, 0, 0, 0, 0);
  }
}
GUEST_FUNCTION(seq_slot_tracks_update, 0x1daf30)

void seq_rec_slot_track132(GuestContext& c, u32 slot, u32 record) {
  seq_track_init(c, slot + SEQSLOT_TRACK_FADE, record + 8, record + 12);
}
GUEST_FUNCTION(seq_rec_slot_track132, 0x1dfd70)

}  // namespace guest
