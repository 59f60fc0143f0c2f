// Audio responses: the handler of the KvAudio module's response records (kinds 0 to 9 go to the
// response sink's operations, 10 to 15 into the link's status words), the lookups of instances
// and streams by cue serial, a stream's status word, the music-channel action of a channel's
// stream, and the sink's ten operations that store what a response reports.
#include "guest/platform/cxx.h"
#include "guest/sound/sound.h"

namespace guest {
namespace sound_responses_detail {

// RESPONSE_TABLE and STATUS_TABLE are guest addresses of tables holding code addresses. The two
// arrays below list those handlers in order, so that a handler read from guest memory can be
// turned back into an index.
constexpr u32 RESPONSE_KINDS = 17, RESPONSE_TABLE = 0x384460, STATUS_TABLE = 0x3844b0;
constexpr u32 AR_KIND = 8, AR_W12 = 12, AR_W16 = 16, AR_W20 = 20, AR_W24 = 24, AR_W28 = 28;
// Response handlers by the game's table of kinds, in the table's order.
constexpr u32 RESPONSE_HANDLERS[RESPONSE_KINDS] = {
    0x264d2c, 0x264d4c, 0x264d70, 0x264d90, 0x264db0, 0x264dd4, 0x264df8, 0x264e1c, 0x264e3c,
    0x264e68, 0x264ef4, 0x264f08, 0x264f1c, 0x264f30, 0x264f4c, 0x264f70, 0x264f90};
// Stream state handlers by the game's table of status codes 4 to 11: state 0 to 7.
constexpr u32 STATUS_HANDLERS[8] = {0x265600, 0x265608, 0x265614, 0x265620,
                                    0x26562c, 0x265638, 0x265644, 0x265650};

// Walks only the first `count` entries of a pointer table, so a record in the table's free part is
// not found even if it still holds the serial. `key` is the byte offset of the serial within the
// record, which lets one loop serve both instances and streams. Returns the record's guest
// address, or 0 when none matches.
u32 find_by_serial(GuestContext& c, u32 count_field, u32 table_field, u32 key, u32 serial,
                   u32 loop_head) {
  const s32 count = s32(mem_load32(SOUND_MANAGER + count_field));
  for (s32 i = 0; i < count; ++i, guest_back_edge(c, loop_head)) {
    const u32 r = mem_load32(SOUND_MANAGER + table_field + 4 * u32(i));
    if (mem_load32(r + key) == serial) return r;
  }
  return 0;
}

// Milliseconds of `count` samples at `rate`, as the console's FPU divides.
u32 sample_ms(u32 count, u32 rate) {
  // 24000 samples at 48000 give 24000000 / 48000 = 500 ms. Both inputs are converted as signed
  // words.
  return u32(fpu_cvt_w(fpu_div(fpu_mul(fpu_cvt_s(s32(count)), 1000.0f), fpu_cvt_s(s32(rate)))));
}

}  // namespace sound_responses_detail

using namespace sound_responses_detail;

u32 sound_find_instance_by_serial(GuestContext& c, u32 serial) {
  return find_by_serial(c, SM_INST_ACTIVE, SM_INST_TABLE, SI_SERIAL, serial, 0x265510);
}
GUEST_FUNCTION(sound_find_instance_by_serial, 0x265510)

u32 sound_find_stream_by_serial(GuestContext& c, u32 serial) {
  return find_by_serial(c, SM_STREAM_ACTIVE, SM_STREAM_TABLE, SS_SERIAL, serial, 0x265570);
}
GUEST_FUNCTION(sound_find_stream_by_serial, 0x265570)

// A table entry that names none of the eight state handlers leaves the state as it is.
void sound_stream_set_status(GuestContext&, u32 stream, u32 status) {
  // The low half is the code and the high half is the extra value: 0x00020006 has code 6, which
  // reads table entry 2, and extra 2. A code outside 4 to 11 must not index the table; it leaves
  // the state alone, but the extra is stored all the same.
  const u32 code = status & 0xffff;
  if (code >= 4 && code <= 11) {
    const u32 handler = mem_load32(STATUS_TABLE + 4 * (code - 4));
    for (u32 s = 0; s < 8; ++s)
      if (STATUS_HANDLERS[s] == handler) mem_store16(stream + SS_STATUS, u16(s));
  }
  mem_store16(stream + SS_STATUS_EXTRA, u16(s32(status) >> 16));
}
GUEST_FUNCTION(sound_stream_set_status, 0x2655d0)

// Channel number 3 names no channel: nothing happens.
void sound_stream_on_status(GuestContext& c, u32 serial, u32 code, u32 second, u32 start,
                            u32 length, u32 marker, f32 level_db) {
  const u32 s = sound_find_stream_by_serial(c, serial);
  if (s == 0) return;
  // The 16-bit load spans SS_FLAGS and SS_FLAGS2, because the channel number straddles them: bit 7
  // of the first and bit 0 of the second. It counts from 1, with 0 for a stream on no channel, so
  // a loaded 0x0100 gives n = 2 and channel record 1.
  const u32 n = (mem_load16(s + SS_FLAGS) >> 7) & 3;
  if (n == 0 || n > SOUND_CHANNEL_COUNT || code != 2) return;
  const u32 ch = sound_channel_at(SOUND_MANAGER, n - 1);
  const u8 flags = mem_load8(ch + SCH_FLAGS);
  // Without a switch waiting, the report only leaves its marker as the pending entry; 0xffffffff
  // means no marker and keeps the earlier one.
  if ((flags & SCHF_SWITCH_AT_END) == 0) {
    if (marker != 0xffffffffu) mem_store32(ch + SCH_PENDING_ENTRY, marker);
    return;
  }
  // The hand-over needs this stream to be the channel's current one, the channel to be started and
  // the next stream to be in state 4. Otherwise SCHF_SWITCH_AT_END stays set, and a later report
  // can try again.
  const u32 next = mem_load32(ch + SCH_NEXT);
  if (mem_load32(ch + SCH_CURRENT) != s || s32(mem_load32(ch + SCH_STATE)) != SCH_STARTED || next == 0 ||
      sound_stream_get_state(c, next) != 4)
    return;
  // Bit 0 is SSF_CLOSE_AFTER_RAMP: a stream already closing gets no second fade.
  // sound_stream_fade_close takes `second` as its curve, `start` as the duration, `length` as the
  // delay and `level_db` as the target.
  if ((mem_load16(s + SS_FLAGS) & 1) == 0)
    sound_stream_fade_close(c, ch + SCH_CURRENT, second, fpu_cvt_s(s32(start)), fpu_cvt_s(s32(length)),
                            level_db);
  // Cleared only after the fade, which is given the address of this very field to find the stream.
  mem_store32(ch + SCH_CURRENT, 0);
  mem_store8(ch + SCH_FLAGS, u8((mem_load8(ch + SCH_FLAGS) & ~SCHF_SWITCH_AT_END) | SCHF_SWITCH_NOW));
}
GUEST_FUNCTION(sound_stream_on_status, 0x265670)

void sound_iop_on_response(GuestContext& c, u32 record) {
  const u32 kind = mem_load32(record + AR_KIND);
  if (kind >= RESPONSE_KINDS) return;
  // The handler address, not the kind itself, decides the case: `k` is its place in
  // RESPONSE_HANDLERS, and stays at RESPONSE_KINDS when the table names a handler not listed
  // there.
  const u32 handler = mem_load32(RESPONSE_TABLE + 4 * kind);
  u32 k = 0;
  while (k < RESPONSE_KINDS && RESPONSE_HANDLERS[k] != handler) ++k;
  auto w = [record](u32 field) { return mem_load32(record + field); };
  const u32 sink = mem_load32(SIL_SINK);
  // `slot` is a byte offset into the sink's table of operations; kinds 0 to 9 use 8 to 44 in steps
  // of 4.
  auto op = [&](u32 slot) { return cxx_vslot(sink, slot, 0); };
  switch (k) {
    case 0: ps2_invoke<void>(c, op(8), sink, w(AR_W12), w(AR_W16)); return;
    case 1: ps2_invoke<void>(c, op(12), sink, w(AR_W12), w(AR_W16), w(AR_W24)); return;
    case 2: ps2_invoke<void>(c, op(16), sink, w(AR_W12), w(AR_W16)); return;
    case 3: ps2_invoke<void>(c, op(20), sink, w(AR_W12), w(AR_W20)); return;
    case 4: ps2_invoke<void>(c, op(24), sink, w(AR_W12), w(AR_W20), w(AR_W24)); return;
    case 5: ps2_invoke<void>(c, op(28), sink, w(AR_W12), 1u); return;
    case 6: ps2_invoke<void>(c, op(32), sink, w(AR_W12), w(AR_W20), w(AR_W16)); return;
    case 7: ps2_invoke<void>(c, op(36), sink, w(AR_W12), w(AR_W16)); return;
    case 8:
      ps2_invoke<void>(c, op(40), sink, w(AR_W12), w(AR_W24), w(AR_W20), w(AR_W16), w(AR_W28));
      return;
    case 9: {
      const u32 v = w(AR_W16);
      // Bits 8 to 23 are an attenuation, from 0 for 0 dB to 65535 for -96 dB. For v = 0x7fff21 the
      // two low nibbles pass 1 and 2, and 0x7fff gives about -48 dB.
      const f32 level = fpu_div(fpu_mul(fpu_cvt_s(s32((v >> 8) & 0xffff)), -96.0f), 65535.0f);
      ps2_invoke<void>(c, op(44), sink, w(AR_W12), v & 15, (v >> 4) & 15, w(AR_W20), w(AR_W24),
                       w(AR_W28), level);
      return;
    }
    case 10: case 11: case 12: {
      // The status words are packed without gaps: kinds 10 to 12 fill two words each at bytes 0, 8
      // and 16, kind 13 three at 24, and kinds 14 and 15 four each at 36 and 52.
      const u32 at = SIL_STATUS_WORDS + 8 * (k - 10);
      mem_store32(at, w(AR_W12));
      mem_store32(at + 4, w(AR_W16));
      return;
    }
    case 13:
      for (u32 i = 0; i < 3; ++i) mem_store32(SIL_STATUS_WORDS + 24 + 4 * i, w(AR_W12 + 4 * i));
      return;
    case 14: case 15:
      for (u32 i = 0; i < 4; ++i)
        mem_store32(SIL_STATUS_WORDS + 36 + 16 * (k - 14) + 4 * i, w(AR_W12 + 4 * i));
      return;
    case 16:
      return;
    default:
      // An unlisted handler runs as guest code, with the record in the first argument register as
      // the guest calling convention expects.
      reg_set_u32(c, R_A0, record);
      ps2_call_tail(c, handler);
  }
}
GUEST_FUNCTION(sound_iop_on_response, 0x264cf0)

// ---- The response sink's operations ----

void sound_sink_voice(GuestContext& c, u32, u32 serial, u32 voice) {
  // A response names its cue by serial, so one that arrives after the cue has left the active
  // table finds nothing and is dropped.
  if (const u32 i = sound_find_instance_by_serial(c, serial); i != 0) mem_store32(i + SI_VOICE, voice);
}
GUEST_FUNCTION(sound_sink_voice, 0x26bc60)

void sound_sink_voice_2(GuestContext& c, u32 sink, u32 serial, u32 voice, u32) {
  sound_sink_voice(c, sink, serial, voice);
}
GUEST_FUNCTION(sound_sink_voice_2, 0x26bc90)

void sound_sink_stream_voice(GuestContext& c, u32, u32 serial, u32 voice) {
  if (const u32 s = sound_find_stream_by_serial(c, serial); s != 0) mem_store32(s + SS_VOICE, voice);
}
GUEST_FUNCTION(sound_sink_stream_voice, 0x26bcc0)

void sound_sink_stream_category_count(GuestContext& c, u32, u32 serial, u32 count) {
  if (const u32 s = sound_find_stream_by_serial(c, serial); s != 0)
    mem_store32(s + SS_CATEGORY_COUNT, count);
}
GUEST_FUNCTION(sound_sink_stream_category_count, 0x26bcf0)

// The stream keeps four category links: an index beyond them links nothing.
void sound_sink_stream_category(GuestContext& c, u32, u32 serial, u32 index, u32 key) {
  const u32 s = sound_find_stream_by_serial(c, serial);
  if (s == 0) return;
  // Runs before the index check, so the key gets a category record even when the index links
  // nothing. Mute and pause are sent after the link is stored, so that they see the new category.
  const u32 category = sound_category_get(c, SOUND_MANAGER, key);
  if (index < SS_CATEGORY_SLOTS) mem_store32(s + SS_CATEGORIES + 4 * index, category);
  sound_stream_send_mute(c, SOUND_MANAGER, s);
  sound_stream_send_pause(c, SOUND_MANAGER, s);
}
GUEST_FUNCTION(sound_sink_stream_category, 0x26bd20)

void sound_sink_voice_ended(GuestContext& c, u32, u32 serial, u32 value) {
  const u32 i = sound_find_instance_by_serial(c, serial);
  // An end report counts only for an instance that was keyed on, and just the low byte of its
  // value is passed on.
  if (i != 0 && (mem_load8(i + SI_FLAGS) & SIF_KEYED_ON) != 0)
    sound_instance_set_idle(c, SOUND_MANAGER, i, value & 0xff);
}
GUEST_FUNCTION(sound_sink_voice_ended, 0x26bda0)

void sound_sink_voice_position(GuestContext& c, u32, u32 serial, u32 count, u32 rate) {
  if (const u32 i = sound_find_instance_by_serial(c, serial); i != 0)
    sound_voice_on_position(c, SOUND_MANAGER, i, count, rate);
}
GUEST_FUNCTION(sound_sink_voice_position, 0x26be00)

void sound_sink_voice_rate(GuestContext& c, u32, u32 serial, u32 rate) {
  if (const u32 i = sound_find_instance_by_serial(c, serial); i != 0)
    mem_storef(i + SI_BASE_RATE, fpu_cvt_s(s32(rate)));
}
GUEST_FUNCTION(sound_sink_voice_rate, 0x26be50)

void sound_sink_stream_status(GuestContext& c, u32, u32 serial, u32 status, u32 position,
                              u32 rate, u32 length) {
  const u32 s = sound_find_stream_by_serial(c, serial);
  if (s == 0) return;
  sound_stream_set_status(c, s, status);
  // Position 0 stores 0 for both times and leaves `rate` unused, so the length is known only once
  // the position has moved. Position 48000 and length 96000 at rate 48000 store 1000 and 2000.
  mem_store32(s + SS_POSITION_MS, position == 0 ? 0 : sample_ms(position, rate));
  mem_store32(s + SS_LENGTH_MS, position == 0 ? 0 : sample_ms(length, rate));
}
GUEST_FUNCTION(sound_sink_stream_status, 0x26be90)

void sound_sink_stream_channel_status(GuestContext& c, u32, u32 serial, u32 code, u32 second,
                                      u32 start, u32 length, u32 marker, f32 level_db) {
  sound_stream_on_status(c, serial, code, second, start, length, marker, level_db);
}
GUEST_FUNCTION(sound_sink_stream_channel_status, 0x26bf30)

}  // namespace guest
