// Background music requests on the sound system's music channel 0, remembered so that a repeated
// request for the title track does not restart it, and the flag byte preset by an engine
// variable.
#include "guest/front_end/front_end.h"
#include "guest/sound/sound.h"
#include "guest/system/system.h"
#include "runtime/core/jump_cases.h"

namespace guest {
namespace music_detail {

constexpr u32 MUSIC_CHANNEL = 0;
constexpr f32 RAMP_MS = 1000.0f, PLAY_DB = -30.0f, DUCK_DB = -45.0f;

// The actions in the order of their code: a request's case address is placed by its rank.
enum MusicAction : s32 {
  PLAY_TRACK0, PLAY_TRACK1, PLAY_TRACK2, PLAY_TRACK3, PLAY_TRACK4, PLAY_TRACK5, PLAY_TRACK6,
  DUCK, RESTORE, STOP, NOTHING
};

void play(GuestContext& c, u32 track, f32 ms, f32 db) {
  sound_channel_play(c, MUSIC_CHANNEL, track, ms, db);
}

}  // namespace music_detail

using namespace music_detail;

void music_request(GuestContext& c, s32 request) {
  const u32 r = u32(request);
  if (r < MUSIC_ACTION_COUNT) {
    switch (jump_case_rank(MUSIC_ACTIONS, MUSIC_ACTION_COUNT, r, MUSIC_REQUEST_ENTRY,
                           MUSIC_REQUEST_END)) {
      case PLAY_TRACK0:
        sound_channel_advance(c, MUSIC_CHANNEL);
        play(c, 0, 0.0f, 0.0f);
        break;
      case PLAY_TRACK1:
        if (s32(mem_load32(MUSIC_LAST_REQUEST)) == 1) break;
        sound_channel_advance(c, MUSIC_CHANNEL);
        play(c, 1, RAMP_MS, PLAY_DB);
        break;
      case PLAY_TRACK2: play(c, 2, RAMP_MS, PLAY_DB); break;
      case PLAY_TRACK3: play(c, 3, RAMP_MS, PLAY_DB); break;
      case PLAY_TRACK4: play(c, 4, RAMP_MS, PLAY_DB); break;
      case PLAY_TRACK5: play(c, 5, RAMP_MS, PLAY_DB); break;
      case PLAY_TRACK6: play(c, 6, RAMP_MS, PLAY_DB); break;
      case DUCK: sound_channel_pause(c, MUSIC_CHANNEL, RAMP_MS, DUCK_DB); break;
      case RESTORE: sound_channel_resume(c, MUSIC_CHANNEL, RAMP_MS, 0.0f); break;
      case STOP: sound_channel_stop(c, MUSIC_CHANNEL, RAMP_MS, PLAY_DB); break;
      case NOTHING: break;
      default:  // a case outside the routine
        mem_store32(MUSIC_LAST_REQUEST, r);
        reg_set_u32(c, R_A0, r);
        ps2_call_tail(c, mem_load32(MUSIC_ACTIONS + 4 * r));
        return;
    }
  }
  mem_store32(MUSIC_LAST_REQUEST, r);
}
GUEST_FUNCTION(music_request, 0x2e0870)

void music_stop_now(GuestContext& c) {
  sound_channel_stop(c, MUSIC_CHANNEL, 0.0f, 0.0f);
}
GUEST_FUNCTION(music_stop_now, 0x2e0860)

void music_request_reset(GuestContext&) { mem_store32(MUSIC_LAST_REQUEST, 0); }
GUEST_FUNCTION(music_request_reset, 0x2e0850)

void flag_init_from_var(GuestContext& c, u32 flag) {
  mem_store8(flag, 0);
  const u32 value = sys_var_find(c, FLAG_VAR_NAME);
  if (value != 0 && mem_load32(value) != 0) mem_store8(flag, 1);
}
GUEST_FUNCTION(flag_init_from_var, 0x2e0770)

void flag_set(GuestContext&, u32 flag, u32 value) { mem_store8(flag, u8(value)); }
GUEST_FUNCTION(flag_set, 0x2e07f0)

}  // namespace guest
