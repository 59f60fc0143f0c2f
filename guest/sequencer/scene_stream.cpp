// The scene sound stream: one stream current for all scenes, known by its name, opened ahead of
// a scene or by its stream-name records, and handed to the slot once the sync finds it ready.
#include "guest/display/display.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
#include "guest/sequencer/sequencer.h"
#include "guest/sound/sound.h"
#include "guest/system/system.h"

namespace guest {

namespace {

constexpr u32 NAME_BYTES = 128;
constexpr s32 STREAM_OPEN_MODE = 1;

void drop_stream(GuestContext& c) {
  mem_store32(SEQ_STREAM, 0);
  strcpy(c, SEQ_STREAM_NAME, SEQ_DEFAULT_STREAM_NAME);
}

// The stream's name from a stream-name record's text, cut to the name buffer.
void stream_name(GuestContext& c, u32 buffer, u32 record) {
  snprintf_args(c, buffer, NAME_BYTES, SEQ_STREAM_FORMAT, {record + SEQREC_BODY});
}

void open_stream(GuestContext& c, u32 name) {
  const u32 stream = sound_stream_open(c, name, STREAM_OPEN_MODE);
  mem_store32(SEQ_STREAM, stream);
  if (stream != 0) strcpy(c, SEQ_STREAM_NAME, name);
}

// One waited frame: a vertical blank and the application's frame callback.
void wait_frame(GuestContext& c) {
  disp_wait_vblank(c);
  const u32 app = mem_load32(SEQ_APP_OBJECT);
  ps2_invoke<void>(c, cxx_vslot(app, SEQ_APP_SLOT_FRAME), app);
}

s16 stream_state(GuestContext& c) { return s16(sound_stream_get_state(c, mem_load32(SEQ_STREAM))); }

// The scene's first stream-name record opened as the current stream; false when there is none
// or the open failed.
bool preload(GuestContext& c, u32 scene) {
  if (mem_load32(SEQ_STREAM) != 0) {
    sound_stream_close(c, SEQ_STREAM);
    drop_stream(c);
  }
  for (u32 r = mem_load32(scene + SEQSCENE_RECORDS); r != 0; r = seq_record_next(r)) {
    const u16 tag = seq_record_tag(r);
    if (tag == SEQTAG_END) return false;
    if (tag != SEQTAG_STREAM_NAME) continue;
    GuestFrame frame(c, NAME_BYTES);
    stream_name(c, frame.at(0), r);
    open_stream(c, frame.at(0));
    return mem_load32(SEQ_STREAM) != 0;
  }
  return false;
}

}  // namespace

void seq_stream_name_record(GuestContext& c, u32 record) {
  GuestFrame frame(c, NAME_BYTES);
  const u32 name = frame.at(0);
  stream_name(c, name, record);
  if (mem_load32(SEQ_STREAM) != 0) {
    if (strcmp(c, SEQ_STREAM_NAME, name) == 0) return;
    sound_stream_close(c, SEQ_STREAM);
  }
  open_stream(c, name);
}

void seq_stream_sync(GuestContext& c, u32 slot) {
  if (mem_load32(SEQ_STREAM) == 0) return;
  s16 state = stream_state(c);
  if (state == SEQ_STREAM_LOADING) {
    // The whole game waits here for the stream, its frame timer paused.
    sys_timer_pause_a(c);
    while (state == SEQ_STREAM_LOADING) {
      wait_frame(c);
      state = stream_state(c);
    }
    sys_timer_resume_a(c);
  }
  if (state == SEQ_STREAM_READY) {
    sound_stream_key_on(c, mem_load32(SEQ_STREAM));
    mem_store32(slot + SEQSLOT_KEPT_STREAM, mem_load32(SEQ_STREAM));
  } else if (state == SEQ_STREAM_FAILED || state == SEQ_STREAM_GONE) {
    sound_stream_close(c, SEQ_STREAM);
  }
  drop_stream(c);
}

void seq_stream_preload(GuestContext& c, u32 scene) { preload(c, scene); }
GUEST_FUNCTION(seq_stream_preload, 0x1d9460)

void seq_stream_preload_wait(GuestContext& c, u32 scene) {
  if (!preload(c, scene)) return;
  s16 state = stream_state(c);
  while (state == SEQ_STREAM_LOADING) {
    wait_frame(c);
    state = stream_state(c);
  }
  if (state == SEQ_STREAM_FAILED || state == SEQ_STREAM_GONE) {
    sound_stream_close(c, SEQ_STREAM);
    drop_stream(c);
  }
}
GUEST_FUNCTION(seq_stream_preload_wait, 0x1d9540)

}  // namespace guest
