// The profile's save data: the stream writers and readers over a slot image, and the profile
// block (highest completed stage, flags, counters, the module word, one record per entry and
// per slot). An image read back from a card is untrusted: the streams stay inside the slot's
// capacity and the slot records' id counts inside the lists' capacity.
#include "guest/game_state/game_state.h"
#include "guest/math/math.h"
#include "guest/platform/libc.h"

namespace guest {
namespace profile_save_detail {

// Whether `count` bytes from `offset` lie inside the stream's slot image.
bool fits(u32 stream, u32 offset, u32 count) {
  return u64(offset) + count <= mem_load32(stream + SST_CAPACITY);
}

// A slot record: count, ids, then (by the caller) the next list. A count beyond the list's
// capacity is damage: only the capacity's worth of ids is taken.
void load_ids(GuestContext& c, u32 slot, u32 stream, void (*add)(GuestContext&, u32, u32)) {
  const u32 n = save_read_u32(c, stream);
  const u32 take = n < PSL_MAX_IDS ? n : PSL_MAX_IDS;
  for (u32 i = 0; i < take; ++i) add(c, slot, save_read_u32(c, stream));
}

}  // namespace profile_save_detail

using namespace profile_save_detail;

// A write that would pass the slot's capacity writes nothing, nor does one to a stream of 0.
void save_write_bytes(GuestContext& c, u32 stream, u32 count, u32 from) {
  if (!mcflow_stream_held(stream, "nothing is written")) return;
  const u32 image = mem_load32(stream + SST_IMAGE), length = mem_load32(image + SIMG_LENGTH);
  if (!fits(stream, length, count)) return;
  memcpy(c, image + length, from, count);
  mem_store32(image + SIMG_LENGTH, length + count);
}
GUEST_FUNCTION(save_write_bytes, 0x274130)

void save_write_u32(GuestContext& c, u32 stream, u32 value) {
  GuestFrame frame(c, 16);
  mem_store32(frame.at(0), value);
  save_write_bytes(c, stream, 4, frame.at(0));
}
GUEST_FUNCTION(save_write_u32, 0x274190)
void save_write_u8(GuestContext& c, u32 stream, u32 value) {
  GuestFrame frame(c, 16);
  mem_store8(frame.at(0), u8(value));
  save_write_bytes(c, stream, 1, frame.at(0));
}
GUEST_FUNCTION(save_write_u8, 0x2741c0)

void save_read_rewind(GuestContext&, u32 stream) {
  if (mcflow_stream_held(stream, "nothing is rewound")) mem_store32(stream + SST_READ, SIMG_DATA);
}
GUEST_FUNCTION(save_read_rewind, 0x2741f0)

// A read past the slot's capacity gives zero bytes; the position moves on all the same. A
// stream of 0 gives zero bytes and has no position.
void save_read_bytes(GuestContext& c, u32 stream, u32 count, u32 to) {
  if (!mcflow_stream_held(stream, "it reads as zeros")) {
    memset(c, to, 0, count);
    return;
  }
  const u32 position = mem_load32(stream + SST_READ);
  if (fits(stream, position, count))
    memcpy(c, to, mem_load32(stream + SST_IMAGE) + position, count);
  else
    memset(c, to, 0, count);
  mem_store32(stream + SST_READ, position + count);
}
GUEST_FUNCTION(save_read_bytes, 0x274200)

u32 save_read_u32(GuestContext& c, u32 stream) {
  GuestFrame frame(c, 16);
  save_read_bytes(c, stream, 4, frame.at(0));
  return mem_load32(frame.at(0));
}
GUEST_FUNCTION(save_read_u32, 0x274250)
u32 save_read_u8(GuestContext& c, u32 stream) {
  GuestFrame frame(c, 16);
  save_read_bytes(c, stream, 1, frame.at(0));
  return mem_load8(frame.at(0));
}
GUEST_FUNCTION(save_read_u8, 0x274280)

void pentry_save(GuestContext& c, u32 entry, u32 stream) {
  save_write_u8(c, stream, mem_load8(entry + PEN_UNLOCKED));
  save_write_u8(c, stream, mem_load8(entry + PEN_PLAYED));
  save_write_u8(c, stream, mem_load8(entry + PEN_COMPLETED));
  save_write_u32(c, stream, mem_load32(entry + PEN_ATTEMPT));
  save_write_u8(c, stream, mem_load8(entry + PEN_BONUS_EVER));
  save_write_u32(c, stream, mem_load32(entry + PEN_BEST_RESULT));
  save_write_u32(c, stream, mem_load32(entry + PEN_BEST_VALUE));
}
GUEST_FUNCTION(pentry_save, 0x154d00)

void pentry_load(GuestContext& c, u32 entry, u32 stream) {
  mem_store8(entry + PEN_UNLOCKED, u8(save_read_u8(c, stream)));
  mem_store8(entry + PEN_PLAYED, u8(save_read_u8(c, stream)));
  mem_store8(entry + PEN_COMPLETED, u8(save_read_u8(c, stream)));
  mem_store32(entry + PEN_ATTEMPT, save_read_u32(c, stream));
  mem_store8(entry + PEN_BONUS_EVER, u8(save_read_u8(c, stream)));
  mem_store32(entry + PEN_BEST_RESULT, save_read_u32(c, stream));
  mem_store32(entry + PEN_BEST_VALUE, save_read_u32(c, stream));
}
GUEST_FUNCTION(pentry_load, 0x154da0)

void pslot_save(GuestContext& c, u32 slot, u32 stream) {
  const u32 n = mem_load32(slot + PSL_COUNT12), m = mem_load32(slot + PSL_COUNT13);
  save_write_u32(c, stream, n);
  for (u32 i = 0; i < n && i < PSL_MAX_IDS; ++i)
    save_write_u32(c, stream, mem_load32(slot + PSL_IDS12 + 4 * i));
  save_write_u32(c, stream, m);
  for (u32 i = 0; i < m && i < PSL_MAX_IDS; ++i)
    save_write_u32(c, stream, mem_load32(slot + PSL_IDS13 + 4 * i));
  save_write_u32(c, stream, mem_load32(slot + PSL_VALUE));
}
GUEST_FUNCTION(pslot_save, 0x155130)

void pslot_load(GuestContext& c, u32 slot, u32 stream) {
  mem_store32(slot + PSL_COUNT12, 0);
  load_ids(c, slot, stream, pslot_add12);
  mem_store32(slot + PSL_COUNT13, 0);
  load_ids(c, slot, stream, pslot_add13);
  mem_store32(slot + PSL_VALUE, save_read_u32(c, stream));
}
GUEST_FUNCTION(pslot_load, 0x155230)

void profile_save(GuestContext& c, u32 record, u32 stream) {
  save_write_u32(c, stream, u32(profile_last_completed(c, record)));
  save_write_bytes(c, stream, PROFILE_FLAG_COUNT, PROFILE_FLAGS);
  save_write_bytes(c, stream, 4 * PROFILE_COUNTER_COUNT, PROFILE_COUNTERS);
  save_write_u32(c, stream, mem_load32(PROFILE_SAVED_WORD));
  for (u32 i = 0; i < PROFILE_ENTRIES; ++i) pentry_save(c, profile_entry(c, record, s32(i)), stream);
  for (u32 s = 0; s < PROFILE_SLOTS; ++s) pslot_save(c, profile_slot(c, record, s32(s)), stream);
}
GUEST_FUNCTION(profile_save, 0x153c20)

// The first word becomes the current stage; a value outside the entries is damage and selects
// entry 0, as a profile with nothing completed does.
void profile_load(GuestContext& c, u32 record, u32 stream) {
  const u32 current = save_read_u32(c, stream);
  mem_store32(record + PRF_CURRENT, current < PROFILE_ENTRIES ? current : 0);
  save_read_bytes(c, stream, PROFILE_FLAG_COUNT, PROFILE_FLAGS);
  save_read_bytes(c, stream, 4 * PROFILE_COUNTER_COUNT, PROFILE_COUNTERS);
  mem_store32(PROFILE_SAVED_WORD, save_read_u32(c, stream));
  for (u32 i = 0; i < PROFILE_ENTRIES; ++i) pentry_load(c, profile_entry(c, record, s32(i)), stream);
  for (u32 s = 0; s < PROFILE_SLOTS; ++s) pslot_load(c, profile_slot(c, record, s32(s)), stream);
  mem_store8(PROFILE_LOADED, 1);
}
GUEST_FUNCTION(profile_load, 0x153cf0)

}  // namespace guest
