// The save block: one heap block of a 16-byte header, an area and N slot images, each reached
// through a SaveStream; the module's statics and the slot-level operations.
#include "guest/game_state/game_state.h"
#include "guest/math/geometry.h"
#include "guest/math/math.h"
#include "guest/platform/libc.h"
#include "guest/system/system.h"
#include "guest/text_ui/text_ui.h"
#include "runtime/host/diag.h"

namespace guest {
namespace save_block_detail {

// Whether N slots of S bytes after an area of X bytes make a block: no negative count, slots
// that hold their header, and a size that 32 bits hold. Any other layout would write slot
// headers or clears past its block.
bool lays_out(s32 count, u32 size, u32 area) {
  if (count < 0 || (count > 0 && size < SIMG_DATA)) return false;
  return u64(area) + SAVE_HEADER_BYTES + u64(u32(count)) * size <= 0xffffffffu;
}

}  // namespace save_block_detail

bool mcflow_stream_held(u32 stream, const char* what) {
  if (stream != 0) return true;
  static host::DiagLimit limit(16);
  if (limit.take()) host::diag("[save] no slot stream (0): %s\n", what);
  return false;
}

void mcflow_init(GuestContext& c, s32 count, u32 size, u32 area) {
  for (u32 w : {MCF_STATE, MCF_NAME, MCF_WORD0, MCF_WORD1}) mem_store32(w, 0);
  mem_store32(MCF_AREA_SIZE, area);
  const u32 total = area + SAVE_HEADER_BYTES + u32(count) * size;
  mem_store32(MCF_BLOCK_SIZE, total);
  const bool laid_out = save_block_detail::lays_out(count, size, area);
  const u32 block = laid_out ? heap_alloc_top(c, total, 16) : 0;
  const u32 streams = block != 0 ? heap_alloc_top(c, SST_BYTES * u32(count), 16) : 0;
  // A layout that makes no block, or blocks the heap top could not give: the save block is
  // empty (no area, no slot) and nothing is written from address 0 up.
  if (block == 0 || streams == 0) {
    static host::DiagLimit limit(1);
    if (limit.take()) {
      if (laid_out)
        host::diag("[save] no room on the heap top for the save block (%u bytes): nothing can "
                   "be saved\n", total);
      else
        host::diag("[save] %d slots of %u bytes after %u bytes make no save block: nothing can "
                   "be saved\n", count, size, area);
    }
    for (u32 w : {MCF_AREA_SIZE, MCF_BLOCK_SIZE, MCF_BLOCK, MCF_SLOT_COUNT, MCF_SLOT_SIZE, MCF_AREA,
                  MCF_SLOTS, MCF_STREAMS, MCF_UNPACK, MCF_PACK, MCF_EXTRA2, MCF_EXTRA1})
      mem_store32(w, 0);
    return;
  }
  mem_store32(MCF_BLOCK, block);
  memset(c, block, 0, total);
  mem_store32(MCF_SLOT_COUNT, u32(count));
  mem_store32(MCF_SLOT_SIZE, size);
  mem_store32(MCF_AREA, block + SAVE_HEADER_BYTES);
  mem_store32(MCF_SLOTS, block + SAVE_HEADER_BYTES + area);
  mem_store32(MCF_STREAMS, streams);
  for (s32 i = 0; i < count; ++i)
    mcflow_stream_init(c, streams + SST_BYTES * u32(i), size,
                       block + SAVE_HEADER_BYTES + area + u32(i) * size);
  for (u32 w : {MCF_UNPACK, MCF_PACK, MCF_EXTRA2, MCF_EXTRA1}) mem_store32(w, 0);
}
GUEST_FUNCTION(mcflow_init, 0x273910)

void mcflow_set_name(GuestContext&, u32 name) { mem_store32(MCF_NAME, name); }
GUEST_FUNCTION(mcflow_set_name, 0x273a60)
u32 mcflow_get_name(GuestContext&) { return mem_load32(MCF_NAME); }
GUEST_FUNCTION(mcflow_get_name, 0x273a70)
void mcflow_set_word0(GuestContext&, u32 word) { mem_store32(MCF_WORD0, word); }
GUEST_FUNCTION(mcflow_set_word0, 0x273a80)
void mcflow_set_word1(GuestContext&, u32 word) { mem_store32(MCF_WORD1, word); }
GUEST_FUNCTION(mcflow_set_word1, 0x273a90)
void mcflow_set_extra1(GuestContext&, u32 size) { mem_store32(MCF_EXTRA1, size); }
GUEST_FUNCTION(mcflow_set_extra1, 0x273f30)
void mcflow_set_extra2(GuestContext&, u32 size) { mem_store32(MCF_EXTRA2, size); }
GUEST_FUNCTION(mcflow_set_extra2, 0x273f40)

void mcflow_area_put(GuestContext& c, u32 from) {
  memcpy(c, mem_load32(MCF_AREA), from, mem_load32(MCF_AREA_SIZE));
}
GUEST_FUNCTION(mcflow_area_put, 0x273aa0)
void mcflow_area_get(GuestContext& c, u32 to) {
  memcpy(c, to, mem_load32(MCF_AREA), mem_load32(MCF_AREA_SIZE));
}
GUEST_FUNCTION(mcflow_area_get, 0x273ac0)
void mcflow_set_pack_callback(GuestContext&, u32 fn) { mem_store32(MCF_PACK, fn); }
GUEST_FUNCTION(mcflow_set_pack_callback, 0x273ae0)
void mcflow_set_unpack_callback(GuestContext&, u32 fn) { mem_store32(MCF_UNPACK, fn); }
GUEST_FUNCTION(mcflow_set_unpack_callback, 0x273af0)

// A slot outside 0..N-1 has no stream: 0, the address of no record (an empty block holds no
// slot, so no index has one). Its users take it for an empty slot.
u32 mcflow_stream(GuestContext&, s32 index) {
  if (index < 0 || index >= s32(mem_load32(MCF_SLOT_COUNT))) return 0;
  return mem_load32(MCF_STREAMS) + SST_BYTES * u32(index);
}
GUEST_FUNCTION(mcflow_stream, 0x273b70)

void mcflow_stream_init(GuestContext& c, u32 stream, u32 capacity, u32 image) {
  if (!mcflow_stream_held(stream, "nothing is laid out")) return;
  mem_store32(stream + SST_CAPACITY, capacity);
  mem_store32(stream + SST_IMAGE, image);
  memset(c, image, 0, SIMG_DATA);
  mem_store32(image + SIMG_LENGTH, SIMG_DATA);
  mem_store32(stream + SST_READ, SIMG_DATA);
  memset(c, image + SIMG_DATA, 0, capacity - SIMG_DATA);
}
GUEST_FUNCTION(mcflow_stream_init, 0x273fd0)

void mcflow_stream_clear(GuestContext&, u32 stream) {
  if (!mcflow_stream_held(stream, "nothing is emptied")) return;
  mem_store32(mem_load32(stream + SST_IMAGE) + SIMG_LENGTH, SIMG_DATA);
  mem_store32(stream + SST_READ, SIMG_DATA);
}
GUEST_FUNCTION(mcflow_stream_clear, 0x274110)

void mcflow_clear_slots(GuestContext& c) {
  const s32 n = s32(mem_load32(MCF_SLOT_COUNT));
  for (s32 i = 0; i < n; ++i) mcflow_stream_clear(c, mcflow_stream(c, i));
}
GUEST_FUNCTION(mcflow_clear_slots, 0x273b00)

// A stream of 0 has no image: it is not used, has no name (0) and no value (0).
u32 mcflow_stream_used(GuestContext&, u32 stream) {
  if (!mcflow_stream_held(stream, "it holds no save")) return 0;
  return mem_load32(mem_load32(stream + SST_IMAGE) + SIMG_LENGTH) > SIMG_DATA ? 1 : 0;
}
GUEST_FUNCTION(mcflow_stream_used, 0x274030)
// A name of 0 is no text: the slot keeps an empty name.
void mcflow_stream_set_name(GuestContext& c, u32 stream, u32 name) {
  if (!mcflow_stream_held(stream, "no name is kept")) return;
  const u32 to = mem_load32(stream + SST_IMAGE) + SIMG_NAME;
  if (name == 0)
    mem_store16(to, 0);
  else
    u16str_copy(c, to, name);
}
GUEST_FUNCTION(mcflow_stream_set_name, 0x274050)
u32 mcflow_stream_name(GuestContext&, u32 stream) {
  if (!mcflow_stream_held(stream, "it has no name")) return 0;
  return mem_load32(stream + SST_IMAGE) + SIMG_NAME;
}
GUEST_FUNCTION(mcflow_stream_name, 0x274060)
u32 mcflow_stream_value(GuestContext&, u32 stream) {
  if (!mcflow_stream_held(stream, "it has no value")) return 0;
  return mem_load32(mem_load32(stream + SST_IMAGE) + SIMG_VALUE);
}
GUEST_FUNCTION(mcflow_stream_value, 0x274070)
void mcflow_stream_set_value(GuestContext&, u32 stream, u32 value) {
  if (!mcflow_stream_held(stream, "no value is kept")) return;
  mem_store32(mem_load32(stream + SST_IMAGE) + SIMG_VALUE, value);
}
GUEST_FUNCTION(mcflow_stream_set_value, 0x274080)
void mcflow_stream_stamp(GuestContext& c, u32 stream) {
  if (!mcflow_stream_held(stream, "no time is kept")) return;
  GuestFrame frame(c, 16);
  clock_read_local(c, frame.at(0));
  const u32 image = mem_load32(stream + SST_IMAGE);
  for (u32 k = 0; k < 8; ++k) mem_store8(image + SIMG_STAMP + k, mem_load8(frame.at(k)));
}
GUEST_FUNCTION(mcflow_stream_stamp, 0x274090)

}  // namespace guest
