// The script natives of the sound system: sound events, banks, streams and stream channels,
// sounds that follow an object or lie along a line (each a task of the task pool), a few sound
// parameters, and a call into another instance. Every native pops all its arguments first, in
// the order of the script's parameter list, then calls the sound services and pushes its result
// last.
#include <iterator>

#include "guest/display/display.h"
#include "guest/math/math.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script_internal.h"
#include "guest/sound/sound.h"

namespace guest {

namespace sound_natives_detail {

// Frame service of the waiting loop.
constexpr u32 SN_APP_OBJECT = 0x399b8c, SN_APP_FRAME_SERVICE_SLOT = 36;
// Texts of the game's executable.
constexpr u32 SN_NOTIFY_FUNCTION = 0x382da0, SN_FMT_SOUND_STUB = 0x382dc0;

// SoundRequest built in a native's frame.
constexpr u32 SN_SREQUEST_POSITION = 0, SN_SREQUEST_WORD16 = 16, SN_SREQUEST_P1 = 20,
              SN_SREQUEST_P2 = 24;
constexpr u32 SN_SREQUEST_BANK = 28, SN_SREQUEST_EVENT = 32, SN_SREQUEST_POSITIONAL = 36;
constexpr u32 SN_SREQUEST_BYTES = 48;

constexpr s16 SN_STREAM_OPENING = 3, SN_STREAM_FAILED_A = 1, SN_STREAM_FAILED_B = 2;
constexpr u32 SN_PATH_POINTS = 8;
constexpr u32 SN_WAIT_HEAD = 0x24a360, SN_PATH_POP_HEAD = 0x24a580;

inline s32 sn_load_s32(u32 a) { return s32(mem_load32(a)); }

// A stream as a script holds it (an integer): only a stream record of the sound manager's table
// is one; any other word names none (one line), 0 without a line.
bool sn_stream(u32 stream, const char* native) {
  if (stream == 0) return false;
  for (u32 i = 0; i < SOUND_STREAM_COUNT; ++i)
    if (sound_stream_at(SOUND_MANAGER, i) == stream) return true;
  script_diag("%s: 0x%08x is no stream of the sound manager: left out", native, stream);
  return false;
}

// A stream's name as a script gives it: a string its table has not (0) names no stream to open.
bool sn_stream_name(u32 name, const char* native) {
  if (name != 0) return true;
  script_diag("%s: a stream of no name is not opened", native);
  return false;
}

// The words the frame would have held unwritten are stored as 0.
void sn_request_clear(u32 request) {
  for (u32 k = 0; k < SN_SREQUEST_BYTES; k += 4) mem_store32(request + k, 0);
}

// Release natives: the handle in a script variable, passed on and cleared when non-zero.
template <typename Release>
void sn_release_variable(GuestContext& c, const char* native, Release release) {
  GuestFrame frame(c, 16);
  script_pop_instance_2(c, frame.at(0));
  const u32 variable = mem_load32(frame.at(0));
  if (script_no_variable(variable, native) || mem_load32(variable) == 0) return;
  release(variable);
  mem_store32(variable, 0);
}

// Natives of the form (float a, float b).
void sn_pair_call(GuestContext& c, void (*service)(GuestContext&, f32, f32)) {
  GuestFrame frame(c, 16);
  script_pop_float(c, frame.at(0));
  script_pop_float(c, frame.at(4));
  service(c, mem_loadf(frame.at(0)), mem_loadf(frame.at(4)));
}

// native_sound_follow_start and _fire: a task only for an object and a positive bank and event.
u32 sn_follow_start(GuestContext& c, u32 flag) {
  GuestFrame frame(c, 16);
  script_pop_native_object(c, frame.at(0));
  script_pop_int(c, frame.at(4));
  script_pop_int(c, frame.at(8));
  const u32 object = mem_load32(frame.at(0));
  const s32 bank = sn_load_s32(frame.at(4)), event = sn_load_s32(frame.at(8));
  if (object == 0 || bank <= 0 || event <= 0) return 0;
  if (!rec_task_owner_usable(object, "a following sound native")) return 0;
  return rec_task_sound_start(c, object, u32(bank), u32(event), flag);
}

}  // namespace sound_natives_detail

using namespace sound_natives_detail;

void native_sound_play(GuestContext& c) {
  GuestFrame frame(c, 16 + SN_SREQUEST_BYTES);
  const u32 args = frame.at(0), request = frame.at(16);
  script_pop_int(c, args);
  script_pop_int(c, args + 4);
  script_pop_float(c, args + 8);
  script_pop_float(c, args + 12);
  sn_request_clear(request);
  mem_store8(request + SN_SREQUEST_POSITIONAL, 0);
  mem_store32(request + SN_SREQUEST_P1, mem_load32(args + 8));
  mem_store32(request + SN_SREQUEST_P2, mem_load32(args + 12));
  mem_store32(request + SN_SREQUEST_BANK, mem_load32(args));
  mem_store32(request + SN_SREQUEST_EVENT, mem_load32(args + 4));
  sound_play(c, request);
}
GUEST_FUNCTION(native_sound_play, 0x24a1b0)

void native_sound_play_at(GuestContext& c) {
  GuestFrame frame(c, 32 + SN_SREQUEST_BYTES);
  const u32 args = frame.at(0), position = frame.at(16), request = frame.at(32);
  script_pop_int(c, args);
  script_pop_int(c, args + 4);
  script_pop_vector(c, position);
  const u32 bank = mem_load32(args), event = mem_load32(args + 4);
  if (bank == 0 || event == 0) return;
  sn_request_clear(request);
  mem_store32(request + SN_SREQUEST_BANK, bank);
  mem_store8(request + SN_SREQUEST_POSITIONAL, 1);
  mem_store32(request + SN_SREQUEST_EVENT, event);
  mem_store32(request + SN_SREQUEST_WORD16, 0);
  for (u32 k = 0; k < 16; k += 4)
    mem_store32(request + SN_SREQUEST_POSITION + k, mem_load32(position + k));
  sound_play(c, request);
}
GUEST_FUNCTION(native_sound_play_at, 0x24a210)

void native_sound_bank_register(GuestContext& c) {
  GuestFrame frame(c, 16);
  script_pop_int(c, frame.at(0));
  script_pop_int(c, frame.at(4));
  sound_bank_register(c, mem_load32(frame.at(0)), mem_load32(frame.at(4)));
}
GUEST_FUNCTION(native_sound_bank_register, 0x24a280)

// Returns only when the load has ended; its result is not the script's concern.
void native_sound_bank_load(GuestContext& c) {
  GuestFrame frame(c, 16);
  script_pop_int(c, frame.at(0));
  script_pop_string(c, frame.at(4));
  sound_bank_load(c, mem_load32(frame.at(0)), mem_load32(frame.at(4)));
}
GUEST_FUNCTION(native_sound_bank_load, 0x24a2b0)

// Entered as a method on the running instance, a0 is that instance's object, which owns the task
// that watches the load; entered as a plain native, a0 is the native's own address.
void native_sound_bank_load_async(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  script_pop_int(c, frame.at(0));
  script_pop_string(c, frame.at(4));
  const u32 bank = mem_load32(frame.at(0));
  if (sound_bank_load_start(c, bank, mem_load32(frame.at(4))) != 0 &&
      rec_task_owner_usable(object, "native_sound_bank_load_async"))
    rec_task_bank_wait_start(c, object, bank);
}
GUEST_FUNCTION(native_sound_bank_load_async, 0x24a2e0)

void native_stream_open(GuestContext& c) {
  GuestFrame frame(c, 16);
  script_pop_string(c, frame.at(0));
  const u32 name = mem_load32(frame.at(0));
  const u32 stream =
      sn_stream_name(name, "native_stream_open") ? sound_stream_open(c, name, 1u) : 0;
  script_push_int(c, s32(stream));
}
GUEST_FUNCTION(native_stream_open, 0x24a330)

// Waits frame by frame while the stream is opening; a stream that failed is closed and 0 pushed.
void native_stream_open_wait(GuestContext& c) {
  GuestFrame frame(c, 16);
  const u32 name = frame.at(0), stream = frame.at(4);
  script_pop_string(c, name);
  mem_store32(stream, sn_stream_name(mem_load32(name), "native_stream_open_wait")
                          ? sound_stream_open(c, mem_load32(name), 1u)
                          : 0);
  if (mem_load32(stream) == 0) {
    script_push_int(c, 0);
    return;
  }
  s16 state = s16(sound_stream_get_state(c, mem_load32(stream)));
  while (state == SN_STREAM_OPENING) {
    disp_wait_vblank(c);
    const u32 app = mem_load32(SN_APP_OBJECT);
    cxx_vcall(c, app, SN_APP_FRAME_SERVICE_SLOT);
    state = s16(sound_stream_get_state(c, mem_load32(stream)));
    guest_back_edge(c, SN_WAIT_HEAD);
  }
  if (state == SN_STREAM_FAILED_A || state == SN_STREAM_FAILED_B)
    sound_stream_close(c, stream);
  script_push_int(c, s32(mem_load32(stream)));
}
GUEST_FUNCTION(native_stream_open_wait, 0x24a360)

void native_stream_start(GuestContext& c) {
  GuestFrame frame(c, 16);
  script_pop_int(c, frame.at(0));
  script_pop_float(c, frame.at(4));
  const u32 stream = mem_load32(frame.at(0));
  if (!sn_stream(stream, "native_stream_start")) return;
  sound_stream_key_on(c, stream);
  sound_stream_set_volume(c, stream, mem_loadf(frame.at(4)));
}
GUEST_FUNCTION(native_stream_start, 0x24a400)

void native_stream_release(GuestContext& c) {
  sn_release_variable(c, "stream release", [&](u32 variable) { sound_stream_detach(c, variable); });
}
GUEST_FUNCTION(native_stream_release, 0x24a450)

void native_sound_follow_start(GuestContext& c) { script_push_int(c, s32(sn_follow_start(c, 0))); }
GUEST_FUNCTION(native_sound_follow_start, 0x24a490)

void native_sound_follow_fire(GuestContext& c) { sn_follow_start(c, 1); }
GUEST_FUNCTION(native_sound_follow_fire, 0x24a4f0)

void native_sound_follow_stop(GuestContext& c) {
  sn_release_variable(c, "sound follow stop",
                      [&](u32 variable) { rec_task_sound_end(c, mem_load32(variable)); });
}
GUEST_FUNCTION(native_sound_follow_stop, 0x24a540)

// Always eight points are popped, whatever the count; the task takes the first count of them.
void native_sound_path_start(GuestContext& c) {
  GuestFrame frame(c, 16 + 16 * SN_PATH_POINTS);
  const u32 args = frame.at(0), points = frame.at(16);
  script_pop_native_object(c, args);
  script_pop_int(c, args + 4);
  script_pop_int(c, args + 8);
  script_pop_int(c, args + 12);
  for (u32 i = 0; i < SN_PATH_POINTS; ++i) {
    script_pop_vector(c, points + 16 * i);
    guest_back_edge(c, SN_PATH_POP_HEAD);
  }
  const u32 object = mem_load32(args);
  u32 task = 0;
  if (object != 0 && rec_task_owner_usable(object, "native_sound_path_start"))
    task = rec_task_line_sound_start(c, object, mem_load32(args + 4), mem_load32(args + 8),
                                     mem_load32(args + 12), points);
  script_push_int(c, s32(task));
}
GUEST_FUNCTION(native_sound_path_start, 0x24a580)

void native_sound_path_stop(GuestContext& c) {
  sn_release_variable(c, "sound path stop",
                      [&](u32 variable) { rec_task_line_sound_end(c, mem_load32(variable)); });
}
GUEST_FUNCTION(native_sound_path_stop, 0x24a610)

// Calls a fixed script function of another instance with (a, b, c).
void native_notify_instance(GuestContext& c) {
  GuestFrame frame(c, 16 + 3 * 32);
  const u32 args = frame.at(0);
  script_pop_instance(c, args);
  script_pop_float(c, args + 4);
  script_pop_float(c, args + 8);
  script_pop_bool(c, args + 12);
  const u32 instance = mem_load32(args);
  if (instance == 0) return;
  const u32 va = frame.at(16), vb = frame.at(48), vc = frame.at(80);
  script_value_float(c, va, mem_loadf(args + 4));
  script_value_float(c, vb, mem_loadf(args + 8));
  script_value_bool(c, vc, mem_load8(args + 12));
  script_call_values(c, instance, SN_NOTIFY_FUNCTION, {va, vb, vc});
}
GUEST_FUNCTION(native_notify_instance, 0x24a650)

void native_stream_set_volume(GuestContext& c) {
  GuestFrame frame(c, 16);
  script_pop_int(c, frame.at(0));
  script_pop_float(c, frame.at(4));
  const u32 stream = mem_load32(frame.at(0));
  if (sn_stream(stream, "native_stream_set_volume"))
    sound_stream_set_volume(c, stream, mem_loadf(frame.at(4)));
}
GUEST_FUNCTION(native_stream_set_volume, 0x24a790)

void native_stream_fade(GuestContext& c) {
  GuestFrame frame(c, 16);
  script_pop_int(c, frame.at(0));
  script_pop_float(c, frame.at(4));
  script_pop_float(c, frame.at(8));
  const u32 stream = mem_load32(frame.at(0));
  if (!sn_stream(stream, "native_stream_fade")) return;
  const f32 level = mem_loadf(frame.at(4)), time = mem_loadf(frame.at(8));
  sound_stream_fade(c, stream, 0u, time, 0.0f, level);
}
GUEST_FUNCTION(native_stream_fade, 0x24a7d0)

void native_stream_fade_release(GuestContext& c) {
  GuestFrame frame(c, 16);
  script_pop_instance_2(c, frame.at(0));
  script_pop_float(c, frame.at(4));
  script_pop_float(c, frame.at(8));
  const u32 variable = mem_load32(frame.at(0));
  if (script_no_variable(variable, "stream fade release") || mem_load32(variable) == 0) return;
  const f32 level = mem_loadf(frame.at(4)), time = mem_loadf(frame.at(8));
  sound_stream_fade_close(c, variable, 0u, time, 0.0f, level);
  mem_store32(variable, 0);
}
GUEST_FUNCTION(native_stream_fade_release, 0x24a820)

void native_sound_set_pair_a(GuestContext& c) { sn_pair_call(c, sound_set_3d_ranges); }
GUEST_FUNCTION(native_sound_set_pair_a, 0x24a880)

void native_sound_log_stub(GuestContext& c) {
  GuestFrame frame(c, 32);
  script_pop_int(c, frame.at(0));
  for (u32 i = 1; i <= 4; ++i) script_pop_float(c, frame.at(4 * i));
  log_printf(c, SN_FMT_SOUND_STUB);
}
GUEST_FUNCTION(native_sound_log_stub, 0x24a8b0)

void native_sound_set_pair_b(GuestContext& c) { sn_pair_call(c, sound_set_distance_scale); }
GUEST_FUNCTION(native_sound_set_pair_b, 0x24a900)

void native_channel_set_volume(GuestContext& c) {
  GuestFrame frame(c, 16);
  script_pop_int(c, frame.at(0));
  script_pop_float(c, frame.at(4));
  script_pop_float(c, frame.at(8));
  sound_channel_set_volume(c, mem_load32(frame.at(0)), mem_loadf(frame.at(4)),
                           mem_loadf(frame.at(8)));
}
GUEST_FUNCTION(native_channel_set_volume, 0x24a930)

void native_channel_set_flag4(GuestContext& c) {
  GuestFrame frame(c, 16);
  script_pop_int(c, frame.at(0));
  sound_channel_advance(c, mem_load32(frame.at(0)));
}
GUEST_FUNCTION(native_channel_set_flag4, 0x24a980)

// Each entry reaches the channel operation the game's code calls from it: the native named
// resume here reaches the sound system's pause, the one named pause its resume.
void native_channel_resume(GuestContext& c) { script_native_int_float2(c, sound_channel_pause); }
GUEST_FUNCTION(native_channel_resume, 0x24a9b0)

void native_channel_pause(GuestContext& c) { script_native_int_float2(c, sound_channel_resume); }
GUEST_FUNCTION(native_channel_pause, 0x24a9f0)

void native_channel_stop(GuestContext& c) { script_native_int_float2(c, sound_channel_stop); }
GUEST_FUNCTION(native_channel_stop, 0x24aa30)

void native_sound_set_event_param(GuestContext& c) {
  GuestFrame frame(c, 16);
  script_pop_int(c, frame.at(0));
  script_pop_int(c, frame.at(4));
  sound_category_set_limit(c, mem_load32(frame.at(0)), s32(mem_load32(frame.at(4))));
}
GUEST_FUNCTION(native_sound_set_event_param, 0x24aa70)

void native_sound_set_category_levels(GuestContext& c) {
  GuestFrame frame(c, 16);
  script_pop_int(c, frame.at(0));
  script_pop_float(c, frame.at(4));
  const f32 level = mem_loadf(frame.at(4));
  sound_bus_set_volume(c, mem_load32(frame.at(0)), level, level);
}
GUEST_FUNCTION(native_sound_set_category_levels, 0x24aaa0)

namespace sound_natives_detail {

constexpr ScriptNativeRow SN_SOUND_NATIVES[] = {
    {0x382e08, 0x24a1b0}, {0x382e18, 0x24a210}, {0x382e30, 0x24a280}, {0x382e40, 0x24a2b0},
    {0x382e50, 0x24a2e0}, {0x382e70, 0x24a330}, {0x382e90, 0x24a360}, {0x382eb0, 0x24a400},
    {0x382ec0, 0x24a450}, {0x382ee0, 0x24a490}, {0x382f00, 0x24a4f0}, {0x382f30, 0x24a540},
    {0x382f50, 0x24a580}, {0x382f70, 0x24a610}, {0x382f90, 0x24a650}, {0x382fb0, 0x24a790},
    {0x382fd0, 0x24a7d0}, {0x382ff0, 0x24a820}, {0x383000, 0x24a880}, {0x383020, 0x24a8b0},
    {0x383030, 0x24a900}, {0x383050, 0x24a930}, {0x383070, 0x24a980}, {0x383090, 0x24a9b0},
    {0x3830b0, 0x24a9f0}, {0x3830d0, 0x24aa30}, {0x3830e0, 0x24aa70}, {0x383100, 0x24aaa0},
};
constexpr u32 SN_ALT_ENTRY_ROW = 4;  // the one row registered through the second entry

}  // namespace sound_natives_detail

void sound_register_natives(GuestContext& c) {
  for (u32 i = 0; i < std::size(SN_SOUND_NATIVES); ++i) {
    const ScriptNativeRow& n = SN_SOUND_NATIVES[i];
    if (i == SN_ALT_ENTRY_ROW)
      script_register_native_alt(c, n.name, n.native);
    else
      script_register_native(c, n.name, n.native);
  }
}
GUEST_FUNCTION(sound_register_natives, 0x24aae0)

}  // namespace guest
