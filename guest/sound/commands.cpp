// Audio commands: the AudioCmd records of the IOP command batch (one builder per sub-command),
// the dB-to-level conversion, the sound-memory window, and the small shared routines (segment
// names with a locale folder, the instance test, the dB clamp).
#include "guest/math/math.h"
#include "guest/platform/libc.h"
#include "guest/sound/sound.h"
#include "guest/system/iop_layout.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace sound_cmd_detail {

// -83.99947 dB: level 0 at or below; above it the level doubles every 6 dB from there.
constexpr u32 SOUND_LEVEL_FLOOR_BITS = 0xc2a7ffbb, SOUND_LEVEL_OFFSET_BITS = 0x42a7ffbb;
// Four records of 16 bytes carry exactly the 64-byte name buffer, so these three values have to
// change together.
constexpr u32 SOUND_NAME_RECORDS = 4, SOUND_NAME_CHUNK = 16, SOUND_NAME_BUFFER = 64;
// EFFECT_ROW_COUNT and EFFECT_ROWS are byte offsets from the start of an effect table; EFFECT_KEY
// and the offsets after it count from the start of one 88-byte row.
constexpr u32 EFFECT_ROW_COUNT = 24, EFFECT_ROWS = 28, EFFECT_ROW_BYTES = 88;
constexpr u32 EFFECT_KEY = 64, EFFECT_MODE = 68, EFFECT_DEPTH_L = 72, EFFECT_DEPTH_R = 76;
constexpr u32 EFFECT_AMOUNT1 = 80, EFFECT_AMOUNT2 = 84;

// Appends the guest text at `src` to the `used` bytes at `out`; false when it would not fit in
// `size` bytes with the terminator.
bool append_bounded(GuestContext& c, u32 out, u32& used, u32 src, u32 size) {
  const u32 n = strlen(c, src);
  // `used` leaves out the terminator, hence the + 1: with 60 bytes used of 64, a text of 3
  // characters fits and one of 4 is refused with nothing written.
  if (used + n + 1 > size) return false;
  // The terminator is copied too, but `used` grows by n only, so the next append overwrites it and
  // the text is terminated after each step.
  memcpy(c, out + used, src, n + 1);
  used += n;
  return true;
}

}  // namespace sound_cmd_detail

using namespace sound_cmd_detail;

// The address returned lies 8 bytes into the record, past the type and size, and the builders'
// field offsets count from there. Nothing is cleared here: a field that a builder does not store
// keeps what iopcmd_alloc left in it.
u32 sound_cmd_alloc(GuestContext& c) {
  const u32 r = iopcmd_alloc(c);
  mem_store32(r + ACMD_TYPE, ACMD_RECORD_TYPE);
  mem_store32(r + ACMD_SIZE, ACMD_RECORD_SIZE);
  return r + 8;
}
GUEST_FUNCTION(sound_cmd_alloc, 0x264b90)

u32 sound_cmd_cue(GuestContext& c, u32 sub, u32 handle, u32 serial) {
  const u32 b = sound_cmd_alloc(c);
  mem_store32(b + ACMD_SUB, sub);
  mem_store32(b + ACMD_HANDLE, handle);
  mem_store32(b + ACMD_SERIAL, serial);
  // The record is returned so that a builder with more to send, such as a volume or a rate, can
  // still fill ACMD_VALUE.
  return b;
}

f32 sound_db_to_level(GuestContext& c, f32 db) {
  // At the floor itself the formula below would give 2^0 = 1, and fractions under it, so silence
  // needs this exit to be exactly 0.
  if (db <= f32_from_bits(SOUND_LEVEL_FLOOR_BITS)) return 0.0f;
  // At 0 dB the exponent is 83.99947 / 6, just under 14, which gives a level of about 16383; -6 dB
  // gives about half of that.
  return powf(c, 2.0f, fpu_div(fpu_add(db, f32_from_bits(SOUND_LEVEL_OFFSET_BITS)), 6.0f));
}
GUEST_FUNCTION(sound_db_to_level, 0x264bc0)

u16 sound_level_bits(GuestContext& c, f32 db, f32 gain) {
  // The cast keeps the low 16 bits, so level times gain has to stay below 65536; with a gain of 1
  // that holds up to 12 dB.
  return u16(fpu_cvt_w(fpu_mul(sound_db_to_level(c, db), gain)));
}

f32 sound_db_clamp(GuestContext&, f32 db) {
  f32 v = db < SOUND_DB_MIN ? SOUND_DB_MIN : db;
  return v > SOUND_DB_MAX ? SOUND_DB_MAX : v;
}
GUEST_FUNCTION(sound_db_clamp, 0x2654f0)

void sound_cmd_master_volume(GuestContext& c, f32 left_db, f32 right_db) {
  const u32 b = sound_cmd_alloc(c);
  mem_store32(b + ACMD_SUB, SND_MASTER);
  // This command names no voice, so the word that otherwise holds the handle carries both levels,
  // left first and right two bytes on.
  mem_store16(b + ACMD_HANDLE, u16(fpu_cvt_w(sound_db_to_level(c, left_db))));
  mem_store16(b + ACMD_HANDLE + 2, u16(fpu_cvt_w(sound_db_to_level(c, right_db))));
}
GUEST_FUNCTION(sound_cmd_master_volume, 0x263b00)

void sound_cmd_output_mode(GuestContext& c, u32 mode) {
  const u32 b = sound_cmd_alloc(c);
  mem_store32(b + ACMD_SUB, SND_OUTPUT_MODE);
  mem_store32(b + ACMD_HANDLE, mode);
  mem_store32(SIL_OUTPUT_MODE, mode);
}
GUEST_FUNCTION(sound_cmd_output_mode, 0x263b80)

s32 sound_effect_rows(u32 table) {
  using namespace sound_cmd_detail;
  const s32 rows = s32(mem_load32(table + EFFECT_ROW_COUNT));
  const u32 first = mem_load32(table + EFFECT_ROWS);
  // The count is read as signed, so a negative one means no rows, as 0 does, and neither logs a
  // line.
  if (rows <= 0) return 0;
  // The product is taken in 64 bits: 48806447 rows of 88 bytes would wrap to 40 in 32 bits and
  // pass. A table that does not fit is refused whole, not shortened to the rows that do.
  if (first != 0 && u64(EFFECT_ROW_BYTES) * u32(rows) <= res_bytes_left(first)) return rows;
  static host::DiagLimit limit(16);
  if (limit.take())
    host::diag("[sound] effect table %08x refused: %d rows of %u bytes at %08x, %u bytes hold them\n",
               table, rows, EFFECT_ROW_BYTES, first, first != 0 ? res_bytes_left(first) : 0u);
  return 0;
}

// A key that no row has sends nothing, nor does a table whose rows pass its bytes.
void sound_cmd_effect(GuestContext& c, u32 table, u32 key) {
  const s32 rows = sound_effect_rows(table);
  // This address may be 0 or out of range; it is followed only inside the loop, which runs only
  // for rows that sound_effect_rows accepted.
  const u32 first = mem_load32(table + EFFECT_ROWS);
  for (s32 i = 0; i < rows; ++i, guest_back_edge(c, 0x263a00)) {
    const u32 row = first + EFFECT_ROW_BYTES * u32(i);
    // The first row with the key wins, since the function returns after sending it.
    if (mem_load32(row + EFFECT_KEY) != key) continue;
    const u32 b = sound_cmd_alloc(c);
    mem_store32(b + ACMD_SUB, SND_EFFECT);
    mem_store32(b + ACMD_HANDLE, mem_load32(row + EFFECT_MODE));
    // Rows hold fractions of full scale: 1.0 becomes 16383 for a depth, sent as a halfword, and
    // 127 for an amount, sent as a word.
    mem_store16(b + 8, u16(fpu_cvt_w(fpu_mul(16383.0f, mem_loadf(row + EFFECT_DEPTH_L)))));
    mem_store16(b + 10, u16(fpu_cvt_w(fpu_mul(16383.0f, mem_loadf(row + EFFECT_DEPTH_R)))));
    mem_store32(b + ACMD_VALUE, u32(fpu_cvt_w(fpu_mul(127.0f, mem_loadf(row + EFFECT_AMOUNT1)))));
    mem_store32(b + ACMD_EXTRA, u32(fpu_cvt_w(fpu_mul(127.0f, mem_loadf(row + EFFECT_AMOUNT2)))));
    return;
  }
}
GUEST_FUNCTION(sound_cmd_effect, 0x263a00)

void sound_cmd_alloc_wave(GuestContext& c, u32 serial, u32 channels, u32 rate, u32 size,
                          u32 address, u32 priority) {
  // The request takes two records, in this order. The first describes the sample, with channels
  // and rate in the handle and serial fields; the second carries only the serial and the priority,
  // so it depends on the first.
  u32 b = sound_cmd_alloc(c);
  mem_store32(b + ACMD_SUB, SND_WAVE_PARAMS);
  mem_store32(b + ACMD_HANDLE, channels);
  mem_store32(b + ACMD_SERIAL, rate);
  mem_store32(b + ACMD_VALUE, size);
  mem_store32(b + ACMD_EXTRA, address);
  b = sound_cmd_alloc(c);
  mem_store32(b + ACMD_SUB, SND_ALLOC_WAVE);
  mem_store32(b + ACMD_SERIAL, serial);
  mem_store32(b + ACMD_EXTRA, priority);
}
GUEST_FUNCTION(sound_cmd_alloc_wave, 0x263c10)

// The four records always go: bytes after the terminator are whatever the buffer held. A name
// of 64 characters or more is cut to 63.
void sound_cmd_send_name(GuestContext& c, u32 name) {
  GuestFrame buffer(c, SOUND_NAME_BUFFER);
  const u32 frame = buffer.at(0);
  // The loop below reads all 64 bytes whatever the name's length, so it reads this copy; reading
  // `name` directly could run past the end of a short string.
  iop_layout::iop_copy_bounded(frame, name, SOUND_NAME_BUFFER);
  for (u32 k = 0; k < SOUND_NAME_RECORDS; ++k) {
    const u32 b = sound_cmd_alloc(c);
    // The sub-command tells which quarter of the name follows: a 20-character name puts characters
    // 0 to 15 in record 0, and 16 to 19 with the terminator in record 1.
    mem_store32(b + ACMD_SUB, SND_NAME0 + k);
    for (u32 i = 0; i < SOUND_NAME_CHUNK; ++i)
      mem_store8(b + ACMD_HANDLE + i, mem_load8(frame + SOUND_NAME_CHUNK * k + i));
  }
}
GUEST_FUNCTION(sound_cmd_send_name, 0x265470)

void sound_cmd_alloc_segment(GuestContext& c, u32 serial, u32 name, u32 priority) {
  // The allocation record has no field for the name, so the name records have to go ahead of it.
  sound_cmd_send_name(c, name);
  const u32 b = sound_cmd_alloc(c);
  mem_store32(b + ACMD_SUB, SND_ALLOC_SEGMENT);
  mem_store32(b + ACMD_SERIAL, serial);
  mem_store32(b + ACMD_EXTRA, priority);
}
GUEST_FUNCTION(sound_cmd_alloc_segment, 0x263ca0)

void sound_cmd_alloc_stream(GuestContext& c, u32 name, u32 serial, u32 priority) {
  // The name goes first, as for a segment, but this function takes `name` before `serial`; both
  // are u32, so the compiler will not notice a swap.
  sound_cmd_send_name(c, name);
  const u32 b = sound_cmd_alloc(c);
  mem_store32(b + ACMD_SUB, SND_ALLOC_STREAM);
  mem_store32(b + ACMD_SERIAL, serial);
  mem_store32(b + ACMD_EXTRA, priority);
}
GUEST_FUNCTION(sound_cmd_alloc_stream, 0x264970)

void sound_cmd_free(GuestContext& c, u32 handle, u32 serial) {
  // Handle and serial are all this command carries, so the returned record needs nothing more; the
  // stop, key and query builders below work the same way.
  sound_cmd_cue(c, SND_FREE, handle, serial);
}
GUEST_FUNCTION(sound_cmd_free, 0x264930)

void sound_cmd_stop(GuestContext& c, u32 handle, u32 serial) {
  sound_cmd_cue(c, SND_STOP, handle, serial);
}
GUEST_FUNCTION(sound_cmd_stop, 0x263cf0)

void sound_cmd_key_on(GuestContext& c, u32 handle, u32 serial) {
  sound_cmd_cue(c, SND_KEY_ON, handle, serial);
}
GUEST_FUNCTION(sound_cmd_key_on, 0x263d30)

void sound_cmd_key_off(GuestContext& c, u32 handle, u32 serial) {
  sound_cmd_cue(c, SND_KEY_OFF, handle, serial);
}
GUEST_FUNCTION(sound_cmd_key_off, 0x263d70)

void sound_cmd_query_position(GuestContext& c, u32 handle, u32 serial) {
  sound_cmd_cue(c, SND_QUERY_POSITION, handle, serial);
}
GUEST_FUNCTION(sound_cmd_query_position, 0x264030)

void sound_cmd_query_end(GuestContext& c, u32 handle, u32 serial) {
  sound_cmd_cue(c, SND_QUERY_END, handle, serial);
}
GUEST_FUNCTION(sound_cmd_query_end, 0x264070)

void sound_cmd_query_status(GuestContext& c, u32 handle, u32 serial) {
  sound_cmd_cue(c, SND_QUERY_STATUS, handle, serial);
}
GUEST_FUNCTION(sound_cmd_query_status, 0x2649c0)

void sound_cmd_switch(GuestContext& c, u32 handle, u32 serial, u32 value) {
  // Only the low byte is sent, here and for pause and mute: a value of 0x100 arrives as 0.
  mem_store32(sound_cmd_cue(c, SND_SWITCH, handle, serial) + ACMD_VALUE, value & 0xff);
}
GUEST_FUNCTION(sound_cmd_switch, 0x263db0)

void sound_cmd_pause(GuestContext& c, u32 handle, u32 serial, u32 value) {
  mem_store32(sound_cmd_cue(c, SND_PAUSE, handle, serial) + ACMD_VALUE, value & 0xff);
}
GUEST_FUNCTION(sound_cmd_pause, 0x263f10)

void sound_cmd_mute(GuestContext& c, u32 handle, u32 serial, u32 value) {
  mem_store32(sound_cmd_cue(c, SND_MUTE, handle, serial) + ACMD_VALUE, value & 0xff);
}
GUEST_FUNCTION(sound_cmd_mute, 0x263f70)

void sound_cmd_rate(GuestContext& c, u32 handle, u32 serial, f32 rate) {
  mem_store32(sound_cmd_cue(c, SND_RATE, handle, serial) + ACMD_VALUE, u32(fpu_cvt_w(rate)));
}
GUEST_FUNCTION(sound_cmd_rate, 0x263e10)

void sound_cmd_volume(GuestContext& c, u32 handle, u32 serial, f32 left_db, f32 right_db) {
  const u32 b = sound_cmd_cue(c, SND_VOLUME, handle, serial);
  // The handle field is taken by the voice here, so the two levels share ACMD_VALUE instead, left
  // first.
  mem_store16(b + ACMD_VALUE, u16(fpu_cvt_w(sound_db_to_level(c, left_db))));
  mem_store16(b + ACMD_VALUE + 2, u16(fpu_cvt_w(sound_db_to_level(c, right_db))));
}
GUEST_FUNCTION(sound_cmd_volume, 0x263e70)

void sound_cmd_voice_words(GuestContext& c, u32 handle, u32 serial, u32 words) {
  const u32 b = sound_cmd_cue(c, SND_VOICE_WORDS, handle, serial);
  // The two halfwords are copied unconverted from guest memory, and before the call returns, so
  // `words` need not outlive it.
  mem_store16(b + ACMD_VALUE, mem_load16(words));
  mem_store16(b + ACMD_VALUE + 2, mem_load16(words + 2));
}
GUEST_FUNCTION(sound_cmd_voice_words, 0x263fd0)

u32 sound_sample_take(GuestContext&, u32 bytes) {
  const u32 free = mem_load32(SIL_SAMPLE_FREE);
  // A request that does not fit returns 0 and leaves the window as it was. Otherwise the next
  // address rises and the free count falls by the same amount, so their sum, the window's end,
  // stays constant.
  if (free < bytes) return 0;
  const u32 address = mem_load32(SIL_SAMPLE_NEXT);
  mem_store32(SIL_SAMPLE_NEXT, address + bytes);
  mem_store32(SIL_SAMPLE_FREE, free - bytes);
  return address;
}
GUEST_FUNCTION(sound_sample_take, 0x264b50)

u32 sound_sample_alloc(GuestContext& c, u32 bytes, u32 out) {
  // Sizes are rounded up to a multiple of 64: 1 and 64 take 64 bytes, 65 takes 128.
  const u32 address = sound_sample_take(c, (bytes + 63) & ~63u);
  // The 0 of a failed take is stored as well; sound_bank_register ignores the result and reads
  // only this word.
  mem_store32(out, address);
  return address != 0 ? 1 : 0;
}
GUEST_FUNCTION(sound_sample_alloc, 0x263bd0)

u32 sound_instance_has_image(GuestContext&, u32 inst) {
  // The comparison is signed, so a word with its top bit set counts as no image, just as 0 does.
  return s32(mem_load32(inst + SI_BANK_IMAGE)) > 0 ? 1 : 0;
}
GUEST_FUNCTION(sound_instance_has_image, 0x2654e0)

// The root and separator texts are counted too, so the name is refused rather than cut.
u32 sound_path_localize(GuestContext& c, u32 name, u32 out, u32 size) {
  const u32 locale = sys_mode_word8(c);
  const u32 name_length = strlen(c, name);
  if (locale == 0 || mem_load8(locale) == 0) {
    if (name_length >= size) return 0;
    strcpy(c, out, name);
    return 1;
  }
  // This first test refuses before `out` is touched. The appends below can still fail after
  // writing part of the path, so `out` is not to be used when the result is 0.
  if (name_length + strlen(c, locale) + 1 >= size) return 0;
  u32 file = name;
  if (const u32 slash = strrchr(c, file, '/'); slash != 0) file = slash + 1;
  // This search starts after the last slash, so `file` begins after whichever separator comes
  // last: both "a/b\c" and "a\b/c" give "c".
  if (const u32 backslash = strrchr(c, file, '\\'); backslash != 0) file = backslash + 1;
  u32 used = 0;
  if (file == name) {
    if (!append_bounded(c, out, used, SOUND_LOCALE_ROOT, size)) return 0;
  } else {
    // The folder is kept with its separator: for "snd/a" `used` is 4, and the locale, the
    // separator text and "a" follow "snd/". The test above already ensures that this part fits.
    used = file - name;
    memcpy(c, out, name, used);
    mem_store8(out + used, 0);
  }
  if (!append_bounded(c, out, used, locale, size) ||
      !append_bounded(c, out, used, SOUND_LOCALE_SEPARATOR, size) ||
      !append_bounded(c, out, used, file, size))
    return 0;
  return 1;
}
GUEST_FUNCTION(sound_path_localize, 0x265810)

}  // namespace guest
