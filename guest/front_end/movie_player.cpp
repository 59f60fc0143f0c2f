// The movie player: one full-screen movie at a time, played blocking (movie_play) or stepped by
// the caller's frame loop (movie_open, movie_update, movie_close), with its sound track chosen by
// language, a volume fade, an optional timed-event record on the movie clock and pad skipping.
#include <algorithm>
#include <cmath>

#include "guest/display/display.h"
#include "guest/front_end/front_end.h"
#include "guest/oslib/oslib.h"
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
#include "guest/script/script.h"
#include "guest/sequencer/sequencer.h"
#include "guest/system/system.h"
#include "runtime/core/fpu.h"
#include "runtime/core/memory.h"
#include "runtime/host/diag.h"

namespace guest {

namespace movie_impl {

u32 handle() { return mem_load32(MOVIE_PLAYER + MP_HANDLE); }

// The named engine variable that switches movies off.
bool movies_off(GuestContext& c) {
  const u32 value = sys_var_find(c, MOVIE_OFF_VAR);
  return value != 0 && mem_load32(value) != 0;
}

}  // namespace movie_impl

void movie_layout_rect(GuestContext&) {
  const s32 w = s32(mem_load32(DISP_WIDTH)), h = s32(mem_load32(DISP_HEIGHT));
  const s32 aspect = s32(mem_load32(DISP_ASPECT_MODE));
  s32 width = s32(mem_load32(MOVIE_PLAYER + MP_WIDTH));
  s32 height = s32(mem_load32(MOVIE_PLAYER + MP_HEIGHT));
  if (aspect == 3 || aspect == 4) {
    width = w;
    height = h;
  } else if (aspect >= 0 && aspect <= 2) {
    width = w;
    height = fpu_cvt_w(std::round(fpu_mul(f32(h), 0.75f)));
  }
  mem_store32(MOVIE_PLAYER + MP_WIDTH, u32(width));
  mem_store32(MOVIE_PLAYER + MP_HEIGHT, u32(height));
  mem_store32(MOVIE_PLAYER + MP_X, u32((w - width) / 2));
  mem_store32(MOVIE_PLAYER + MP_Y, u32((h - height) / 2));
}
GUEST_FUNCTION(movie_layout_rect, 0x28e410)

void movie_pause(GuestContext& c, u8 pause) {
  bink_pause(c, movie_impl::handle(), pause);
  mem_store8(MOVIE_PLAYER + MP_PAUSED, pause);
}
GUEST_FUNCTION(movie_pause, 0x28e5c0)

void movie_apply_volume(GuestContext& c, f32 volume) {
  const u32 h = movie_impl::handle();
  if (h != 0) bink_set_track_volume(c, h, 0, fpu_cvt_w(fpu_mul(volume, 32768.0f)));
}
GUEST_FUNCTION(movie_apply_volume, 0x28e600)

// The copy of the name is cut to its buffer, so that upper-casing it stays inside; a path that
// does not fit is left empty, so that no open takes what the buffer held before for a path.
u32 movie_make_path(GuestContext& c, u32 out, u32 name, u32 size) {
  const u32 work = os_frame_push(c, MOVIE_PATH_BYTES);
  const u32 copied = size < MOVIE_PATH_BYTES ? size : MOVIE_PATH_BYTES - 1;
  strncpy(c, work, name, copied);
  mem_store8(work + copied, 0);
  strupr(c, work);
  const bool media = mem_load8(MOVIE_MEDIA_BYTE) != 0;
  const u32 extra = media ? 18 : 15;
  u32 written = 0;
  if (strlen(c, name) + extra < size) {
    sprintf_args(c, out, media ? MOVIE_PATH_FMT_A : MOVIE_PATH_FMT_B, {work});
    written = 1;
  } else if (size != 0) {
    mem_store8(out, 0);
  }
  os_frame_pop(c, MOVIE_PATH_BYTES);
  return written;
}
GUEST_FUNCTION(movie_make_path, 0x28e780)

s32 movie_open_file(GuestContext& c, u32 name) {
  const u32 path = os_frame_push(c, MOVIE_PATH_BYTES);
  movie_make_path(c, path, name, MOVIE_PATH_BYTES - 1);
  log_printf(c, MOVIE_FMT_OPENING, path);
  mem_store8(MOVIE_PLAYER + MP_SUPPRESS, 0);
  mem_store8(MOVIE_PLAYER + MP_PAUSED, 0);
  u32 h = bink_open(c, path, BINK_OPEN_PLAY);
  mem_store32(MOVIE_PLAYER + MP_HANDLE, h);
  os_frame_pop(c, MOVIE_PATH_BYTES);
  if (h != 0) {
    // A picture larger than the frame buffer is refused as a failed open: copying it would run
    // past the buffer.
    const u64 bytes = u64(mem_load32(h + BK_WIDTH)) * mem_load32(h + BK_HEIGHT) * 4;
    if (bytes > mem_load32(MOVIE_PLAYER + MP_BUFFER_SIZE)) {
      movie_release(c);
      h = 0;
    }
  }
  if (h == 0) {
    log_printf(c, MOVIE_FMT_OPEN_FAILED, bink_last_error(c));
    return MOVIE_FAILED;
  }
  const u32 width = mem_load32(h + BK_WIDTH), half = mem_load32(h + BK_HEIGHT) >> 1;
  mem_store32(MOVIE_PLAYER + MP_MOVIE_WIDTH, width);
  mem_store32(MOVIE_PLAYER + MP_HALF_HEIGHT, half);
  surface_init(c, MOVIE_PLAYER + MP_SURFACE, 1, width, half, 0);
  movie_layout_rect(c);
  log_printf(c, MOVIE_FMT_OPENED);
  return MOVIE_PLAYING;
}
GUEST_FUNCTION(movie_open_file, 0x28e850)

void movie_set_suppress(GuestContext&, u8 suppress) { mem_store8(MOVIE_PLAYER + MP_SUPPRESS, suppress); }
GUEST_FUNCTION(movie_set_suppress, 0x28e930)

u32 movie_get_suppress(GuestContext&) { return mem_load8(MOVIE_PLAYER + MP_SUPPRESS); }
GUEST_FUNCTION(movie_get_suppress, 0x28e940)

f32 movie_frame_rate(GuestContext&) {
  const u32 h = movie_impl::handle();
  if (h == 0) return 0.0f;
  return fpu_div(f32(mem_load32(h + BK_RATE_NUM)), f32(mem_load32(h + BK_RATE_DEN)));
}
GUEST_FUNCTION(movie_frame_rate, 0x28e950)

f32 movie_time(GuestContext& c) {
  const u32 h = movie_impl::handle();
  if (h == 0) return 0.0f;
  return fpu_div(f32(mem_load32(h + BK_CURRENT)), movie_frame_rate(c));
}
GUEST_FUNCTION(movie_time, 0x28e9e0)

f32 movie_time_left(GuestContext& c) {
  const u32 h = movie_impl::handle();
  if (h == 0) return 0.0f;
  const u32 left = mem_load32(h + BK_FRAMES) - mem_load32(h + BK_CURRENT);
  return fpu_div(f32(left), movie_frame_rate(c));
}
GUEST_FUNCTION(movie_time_left, 0x28ea70)

void movie_release(GuestContext& c) {
  const u32 h = movie_impl::handle();
  if (h != 0) bink_close(c, h);
  mem_store32(MOVIE_PLAYER + MP_HANDLE, 0);
}
GUEST_FUNCTION(movie_release, 0x28eb00)

void movie_select_audio_track(GuestContext& c, u32 name) {
  const s32 index = s8(sys_mode_byte12(c));
  const u32 frame = os_frame_push(c, MOVIE_PATH_BYTES + 16);
  const u32 path = frame, ids = frame + MOVIE_PATH_BYTES;
  movie_make_path(c, path, name, MOVIE_PATH_BYTES - 1);
  mem_store32(ids, 0);
  bink_select_tracks(c, 1, ids);
  const u32 probe = bink_open(c, path, BINK_OPEN_PROBE);
  if (probe != 0) {
    const s32 count = s32(mem_load32(probe + BK_TRACKS));
    const u32 i = index >= 0 && index < count ? u32(index) : 0;
    mem_store32(ids, bink_track_id(c, probe, i));
    bink_close(c, probe);
    bink_select_tracks(c, 1, ids);
  }
  os_frame_pop(c, MOVIE_PATH_BYTES + 16);
}
GUEST_FUNCTION(movie_select_audio_track, 0x28f430)

s32 movie_open(GuestContext& c, u32 name, u32 record) {
  if (movie_impl::movies_off(c)) return MOVIE_SKIPPED;
  input_reset_ports(c);
  seq_reset_all(c);
  seq_arena_lend_notify(c);
  mem_store32(MOVIE_EVENT_RECORD, record);
  if (record != 0) {
    mem_store32(record + 32, 1);
    mem_storef(record + 36, -1.0f);
  }
  movie_select_audio_track(c, name);
  const s32 result = movie_open_file(c, name);
  movie_apply_volume(c, fpu_mul(mem_loadf(MOVIE_FADE_LEVEL), mem_loadf(MOVIE_MASTER_VOLUME)));
  return result;
}
GUEST_FUNCTION(movie_open, 0x28f5e0)

s32 movie_open_simple(GuestContext& c, u32 name) { return movie_open(c, name, 0); }
GUEST_FUNCTION(movie_open_simple, 0x28f5d0)

s32 movie_update(GuestContext& c) {
  const f32 level = mem_loadf(MOVIE_FADE_LEVEL), target = mem_loadf(MOVIE_FADE_TARGET);
  if (level != target) {
    const f32 dt = fe_frame_time(mem_loadf(MOVIE_TIME_STEP));
    f32 next = fpu_add(level, fpu_mul(mem_loadf(MOVIE_FADE_RATE), dt));
    next = level < target ? std::min(next, target) : std::max(next, target);
    next = std::clamp(next, 0.0f, 1.0f);
    mem_storef(MOVIE_FADE_LEVEL, next);
    movie_apply_volume(c, fpu_mul(next, mem_loadf(MOVIE_MASTER_VOLUME)));
  }
  const s32 result = movie_frame_step(c);
  const u32 record = mem_load32(MOVIE_EVENT_RECORD);
  if (result == MOVIE_PLAYING && record != 0) rec_time_update(c, record, 1, movie_time(c));
  return result;
}
GUEST_FUNCTION(movie_update, 0x28f690)

u32 movie_skip_requested(GuestContext& c, u32 players_only) {
  if (mem_load8(MOVIE_PLAYER + MP_SUPPRESS) != 0) return 0;
  const u32 n = u32(pad_slot_count(c, PAD_DEVICE_ADDRESS, 0));
  for (u32 s = 0; s < n; ++s) {
    const u32 slot = pad_get_slot(c, PAD_DEVICE_ADDRESS, 0, s32(s));
    if (slot != 0) {
      const bool pressed = cxx_vcall<f32>(c, slot, PAD_SLOT_BUTTON, MOVIE_SKIP_MASK_A) != 0.0f ||
                           cxx_vcall<f32>(c, slot, PAD_SLOT_BUTTON, MOVIE_SKIP_MASK_B) != 0.0f;
      if (pressed) {
        if (players_only == 0) return 1;
        const u32 assign = mem_load32(MOVIE_ASSIGNMENT);
        // Before the start mode names the players' pads no slot is a player's (one line).
        if (assign == 0) {
          static host::DiagLimit limit(1);
          if (limit.take()) host::diag("[movie] no controller assignment yet: no player skips\n");
          return 0;
        }
        const u32 p0 = cxx_vcall<u32>(c, assign, ASSIGN_PLAYER_SLOT, 0u);
        const u32 p1 = cxx_vcall<u32>(c, assign, ASSIGN_PLAYER_SLOT, 1u);
        if (p0 == s || p1 == s) return 1;
      }
    }
    guest_back_edge(c, 0x28f750);
  }
  return 0;
}
GUEST_FUNCTION(movie_skip_requested, 0x28f750)

s32 movie_play(GuestContext& c, u32 name) {
  s32 result = movie_open(c, name, 0);
  input_reset_ports(c);
  if (result != MOVIE_PLAYING) return result;
  do {
    sys_frame_tick(c);
    sys_timer_update(c);
    cxx_vcall(c, mem_load32(APP_OBJECT), 36);
    disp_frame_begin(c);
    disp_present(c);
    result = movie_update(c);
    if (movie_skip_requested(c, 0) != 0) {
      movie_close(c);
      result = MOVIE_SKIPPED;
    }
    disp_frame_end(c);
    guest_back_edge(c, 0x28f8f0);
  } while (result == MOVIE_PLAYING);
  return result;
}
GUEST_FUNCTION(movie_play, 0x28f8f0)

void movie_close(GuestContext& c) {
  movie_release(c);
  mem_store32(MOVIE_EVENT_RECORD, 0);
}
GUEST_FUNCTION(movie_close, 0x28f9e0)

// A duration that is no time (0, negative or NaN) sets the volume at once.
void movie_fade_volume(GuestContext& c, f32 target, f32 duration) {
  if (!(duration > 0.0f)) {
    mem_storef(MOVIE_FADE_RATE, 0.0f);
    mem_storef(MOVIE_FADE_TARGET, target);
    mem_storef(MOVIE_FADE_LEVEL, target);
    movie_apply_volume(c, fpu_mul(target, mem_loadf(MOVIE_MASTER_VOLUME)));
    return;
  }
  mem_storef(MOVIE_FADE_TARGET, target);
  mem_storef(MOVIE_FADE_RATE, fpu_div(fpu_sub(target, mem_loadf(MOVIE_FADE_LEVEL)), duration));
}
GUEST_FUNCTION(movie_fade_volume, 0x28fa10)

void movie_set_master_volume(GuestContext&, f32 factor) { mem_storef(MOVIE_MASTER_VOLUME, factor); }
GUEST_FUNCTION(movie_set_master_volume, 0x28fa70)

}  // namespace guest
