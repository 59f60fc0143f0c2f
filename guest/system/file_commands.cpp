// File commands of the IOP command batch and the eight stream slots of the file-service client.
// A request takes a slot, posts its file name in 16-character pieces and its command as type-2
// records, and returns at once; the file module answers with type-2 response records that the
// response handler writes into the slot while the caller polls it once per frame. A transfer-rate
// limit, when switched on, holds a finished request back for as long as the transfer would have
// taken at that rate.
//
// Ids that match no record and responses whose tag matches none are ignored: a poll of such an
// id reports the failed status.
#include "guest/oslib/oslib.h"
#include "guest/platform/libc.h"
#include "guest/system/iop_layout.h"
#include "guest/system/support.h"
#include "guest/system/system.h"

namespace guest {
namespace file_commands_detail {

using namespace iop_layout;

// File command codes (word +8 of a type-2 record).
constexpr u32 FILE_CMD_NAME = 1, FILE_CMD_LOAD = 3, FILE_CMD_SPLIT = 4, FILE_CMD_CHUNK = 5,
              FILE_CMD_6 = 6, FILE_CMD_7 = 7, FILE_CMD_10 = 10, FILE_CMD_12 = 12,
              FILE_CMD_QUERY = 15;
constexpr u32 FILE_RECORD_BODY_BYTES = 36;
constexpr u32 FILE_NAME_PIECE = 16;

// Record fields from the start of the record (the body starts at +8).
constexpr u32 FREC_12 = 12, FREC_16 = 16, FREC_20 = 20, FREC_24 = 24, FREC_28 = 28, FREC_32 = 32;

// The response actions, by their entry in iopcmd_file_response; the guest table at
// FILE_RESPONSE_TABLE picks one per response code.
constexpr u32 FILE_RESPONSE_TABLE = 0x373930;
constexpr u32 FILE_RESPONSE_CODES = 9;
constexpr u32 FILE_ACT_TEXT_PIECE = 0x1bced4, FILE_ACT_SLOT_OPENED = 0x1bcf10,
              FILE_ACT_STATUS_BLOCK = 0x1bcf30, FILE_ACT_INFO = 0x1bcf88,
              FILE_ACT_AUX_SET = 0x1bcfd8, FILE_ACT_AUX_FIRST = 0x1bd00c,
              FILE_ACT_AUX_FREE = 0x1bd038, FILE_ACT_SLOT_DONE = 0x1bd058, FILE_ACT_NONE = 0x1bd078;

constexpr u32 FILE_SEND_NAME_ENTRY = 0x1bcde0;

const f32 FILE_KIB = 1024.0f;

inline f32 file_clock_now() { return mem_loadf(FILE_CLOCK_S); }

// The slot of a request id; id 0, which no request is given, names none (a slot never taken
// still holds id 0).
u32 file_slot_of(GuestContext& c, u32 id) {
  return id != 0 ? iopcmd_file_slot_find(c, FILE_BASE, id) : 0;
}

// A name in the page at address 0 (a word of 0) names no file.
bool file_name_given(u32 name, const char* routine) {
  static host::DiagLimit limit(4);
  return system_support::record_given(limit, name, routine);
}

// A record of the current batch with the file header; its address from the start of the record.
u32 file_cmd_record(GuestContext& c) { return iopcmd_file_record(c) - CMDREC_BODY; }

// The fields every open fills the same way.
void file_slot_arm(u32 slot, u32 kind, u32 length, u32 ee, u32 flags) {
  mem_store32(slot + SL_KIND, kind);
  mem_storef(slot + SL_POSTED, file_clock_now());
  mem_storef(slot + SL_FINISHED, 0.0f);
  mem_store32(slot + SL_BYTES, 0);
  mem_store32(slot + SL_LENGTH, length);
  mem_store32(slot + SL_EE, ee);
  mem_store8(slot + SL_FLAGS, u8(flags));
}

}  // namespace file_commands_detail

using namespace file_commands_detail;

u32 iopcmd_file_record(GuestContext& c) {
  const u32 record = iopcmd_alloc(c);
  mem_store32(record + CMDREC_TYPE, CMDREC_TYPE_FILE);
  mem_store32(record + CMDREC_SIZE, FILE_RECORD_BODY_BYTES);
  return record + CMDREC_BODY;
}
GUEST_FUNCTION(iopcmd_file_record, 0x1bcdb0)

void iopcmd_file_send_name(GuestContext& c, u32 name) {
  u32 remaining = strlen(c, name), offset = 0;
  while (remaining != 0) {
    const u32 record = file_cmd_record(c);
    mem_store32(record + CMDREC_BODY, FILE_CMD_NAME);
    const u32 n = remaining < FILE_NAME_PIECE ? remaining : FILE_NAME_PIECE;
    strncpy(c, record + FREC_12, name + offset, n);
    mem_store32(record + FREC_28, offset);
    mem_store32(record + FREC_32, n);
    remaining -= n;
    offset += n;
    guest_back_edge(c, FILE_SEND_NAME_ENTRY);
  }
}
GUEST_FUNCTION(iopcmd_file_send_name, 0x1bcde0)

u32 iopcmd_file_slot_alloc(GuestContext& c, u32 base) {
  for (u32 k = 0; k < FILE_SLOT_COUNT; ++k) {
    const u32 slot = base + FC_SLOTS + FILE_SLOT_BYTES * k;
    if (mem_load8(slot + SL_FREE) == 0) continue;
    mem_store32(base + FC_SLOTS_IN_USE, mem_load32(base + FC_SLOTS_IN_USE) + 1);
    mem_store8(slot + SL_FREE, 0);
    mem_store8(slot + SL_QUERY, 0);
    const s16 serial = s16(mem_load16(base + FC_SERIAL));
    mem_store16(base + FC_SERIAL, u16(serial + 1));
    mem_store32(slot + SL_ID, iopcmd_id_make(c, FILE_ID_SLOT, u32(s32(serial))));
    return slot;
  }
  return 0;
}
GUEST_FUNCTION(iopcmd_file_slot_alloc, 0x1bd200)

void iopcmd_file_slot_free(GuestContext&, u32 base, u32 slot) {
  if (slot == 0) return;  // no slot: nothing to free
  mem_store32(base + FC_SLOTS_IN_USE, mem_load32(base + FC_SLOTS_IN_USE) - 1);
  mem_store8(slot + SL_FREE, 1);
}
GUEST_FUNCTION(iopcmd_file_slot_free, 0x1bd280)

// A free slot keeps what its last request set (its id, its file's name, its answers' words), and
// a request copies only its own name's bytes: a level's longer name would leave its tail to the
// next level's requests. Once the level's files are closed, every free slot holds nothing but
// its free mark, as one never taken; a slot still taken is left alone.
void iopcmd_file_forget_free_slots() {
  for (u32 k = 0; k < FILE_SLOT_COUNT; ++k) {
    const u32 slot = file_slot_at(k);
    if (mem_load8(slot + SL_FREE) == 0) continue;
    for (u32 at = 0; at < FILE_SLOT_BYTES; at += 4) mem_store32(slot + at, 0);
    mem_store8(slot + SL_FREE, 1);
  }
}

void iopcmd_file_aux_free(GuestContext&, u32 base, u32 aux) {
  if (aux == 0) return;
  mem_store32(base + FC_AUX_IN_USE, mem_load32(base + FC_AUX_IN_USE) - 1);
  mem_store8(aux + AX_FREE, 1);
}
GUEST_FUNCTION(iopcmd_file_aux_free, 0x1bd2a0)

u32 iopcmd_file_slot_find(GuestContext&, u32 base, u32 id) {
  for (u32 k = 0; k < FILE_SLOT_COUNT; ++k) {
    const u32 slot = base + FC_SLOTS + FILE_SLOT_BYTES * k;
    if (mem_load32(slot + SL_ID) == id) return slot;
  }
  return 0;
}
GUEST_FUNCTION(iopcmd_file_slot_find, 0x1bd2c0)

u32 iopcmd_file_stream_find(GuestContext&, u32 base, u32 id) {
  for (u32 j = 0; j < FILE_STREAM_COUNT; ++j) {
    const u32 stream = base + FC_STREAMS + FILE_STREAM_BYTES * j;
    if (mem_load32(stream + FS_ID) == id) return stream;
  }
  return 0;
}
GUEST_FUNCTION(iopcmd_file_stream_find, 0x1bd300)

u32 iopcmd_file_aux_find(GuestContext&, u32 base, u32 id) {
  for (u32 k = 0; k < FILE_AUX_COUNT; ++k) {
    const u32 aux = base + FC_AUX + FILE_AUX_BYTES * k;
    if (mem_load32(aux + AX_ID) == id) return aux;
  }
  return 0;
}
GUEST_FUNCTION(iopcmd_file_aux_find, 0x1bd340)

// With no free slot, or no name, nothing is posted, the id word is 0 and the failed status is
// returned. The slot keeps a cut copy of a name longer than its field; the whole name travels to
// the IOP.
u32 iopcmd_file_open(GuestContext& c, u32 name, u32 maximum, u32 ee, u32 flags, u32 id_out) {
  const u32 slot =
      file_name_given(name, "iopcmd_file_open") ? iopcmd_file_slot_alloc(c, FILE_BASE) : 0;
  if (slot == 0) {
    mem_store32(id_out, 0);
    return FILE_ST_FAILED;
  }
  file_slot_arm(slot, FILE_KIND_LOAD, maximum, ee, flags);
  iop_copy_bounded(slot + SL_NAME, name, FILE_PATH_BYTES);
  mem_store32(slot + SL_SIZE2, 0);
  mem_store32(slot + SL_IOP, 0);
  mem_store32(slot + SL_OFFSET, 0);
  mem_store32(slot + SL_HANDLE, 0);
  mem_store32(slot + SL_STATUS, FILE_ST_POSTED);
  mem_store8(slot + SL_HOLD, 0);
  iopcmd_file_send_name(c, name);
  const u32 id = mem_load32(slot + SL_ID);
  const u32 record = file_cmd_record(c);
  mem_store32(record + CMDREC_BODY, FILE_CMD_LOAD);
  mem_store32(record + FREC_12, id);
  mem_store32(record + FREC_16, maximum);
  mem_store32(record + FREC_20, ee);
  mem_store32(record + FREC_24, flags & 0xff);
  os_dcache_range_op(c, ee, ee + maximum - 1);
  mem_store32(id_out, id);
  return FILE_ST_POSTED;
}
GUEST_FUNCTION(iopcmd_file_open, 0x1bc0b0)

u32 iopcmd_file_open_split(GuestContext& c, u32 name, u32 size1, u32 ee, u32 size2, u32 iop,
                           u32 flags, u32 id_out) {
  const u32 slot =
      file_name_given(name, "iopcmd_file_open_split") ? iopcmd_file_slot_alloc(c, FILE_BASE) : 0;
  if (slot == 0) {
    mem_store32(id_out, 0);
    return FILE_ST_FAILED;
  }
  file_slot_arm(slot, FILE_KIND_SPLIT, size1, ee, flags);
  iop_copy_bounded(slot + SL_NAME, name, FILE_PATH_BYTES);
  mem_store32(slot + SL_SIZE2, size2);
  mem_store32(slot + SL_IOP, iop);
  mem_store32(slot + SL_OFFSET, 0);
  mem_store32(slot + SL_HANDLE, 0);
  mem_store32(slot + SL_STATUS, FILE_ST_POSTED);
  mem_store8(slot + SL_HOLD, 0);
  iopcmd_file_send_name(c, name);
  const u32 id = mem_load32(slot + SL_ID);
  const u32 record = file_cmd_record(c);
  mem_store32(record + CMDREC_BODY, FILE_CMD_SPLIT);
  mem_store32(record + FREC_12, id);
  mem_store32(record + FREC_16, size1);
  mem_store32(record + FREC_20, ee);
  mem_store32(record + FREC_24, size2);
  mem_store32(record + FREC_28, iop);
  mem_store32(record + FREC_32, flags & 0xff);
  os_dcache_range_op(c, ee, ee + size1 - 1);
  mem_store32(id_out, id);
  mem_store32(slot + SL_STATUS, FILE_ST_POSTED);
  return FILE_ST_POSTED;
}
GUEST_FUNCTION(iopcmd_file_open_split, 0x1bc290)

u32 iopcmd_file_read_chunk(GuestContext& c, u32 id, u32 length, u32 ee, u32 offset, u32 flags) {
  const u32 slot = file_slot_of(c, id);
  if (slot == 0) return FILE_ST_FAILED;
  file_slot_arm(slot, FILE_KIND_CHUNK, length, ee, flags);
  mem_store32(slot + SL_OFFSET, offset);
  mem_store32(slot + SL_STATUS, FILE_ST_POSTED);
  mem_store8(slot + SL_HOLD, 0);
  const u32 record = file_cmd_record(c);
  mem_store32(record + CMDREC_BODY, FILE_CMD_CHUNK);
  mem_store32(record + FREC_12, id);
  mem_store32(record + FREC_16, mem_load32(slot + SL_HANDLE));
  mem_store32(record + FREC_20, length);
  mem_store32(record + FREC_24, ee);
  mem_store32(record + FREC_28, offset);
  mem_store32(record + FREC_32, flags & 0xff);
  os_dcache_range_op(c, ee, ee + length - 1);
  return FILE_ST_POSTED;
}
GUEST_FUNCTION(iopcmd_file_read_chunk, 0x1bc1b0)

namespace file_commands_detail {

u32 file_post_handle_command(GuestContext& c, u32 code, u32 id) {
  const u32 slot = file_slot_of(c, id);
  if (slot == 0) return 1;
  mem_store8(slot + SL_HOLD, 0);
  const u32 record = file_cmd_record(c);
  mem_store32(record + CMDREC_BODY, code);
  mem_store32(record + FREC_12, id);
  mem_store32(record + FREC_16, mem_load32(slot + SL_HANDLE));
  return 1;
}

}  // namespace file_commands_detail

u32 iopcmd_file_cmd6(GuestContext& c, u32 id) {
  return file_post_handle_command(c, FILE_CMD_6, id);
}
GUEST_FUNCTION(iopcmd_file_cmd6, 0x1bc3c0)

u32 iopcmd_file_cmd7(GuestContext& c, u32 id) {
  return file_post_handle_command(c, FILE_CMD_7, id);
}
GUEST_FUNCTION(iopcmd_file_cmd7, 0x1bc420)

void iopcmd_file_cmd10(GuestContext& c, u32 id) {
  const u32 aux = iopcmd_file_aux_find(c, FILE_BASE, id);
  if (aux == 0) return;
  const u32 record = file_cmd_record(c);
  mem_store32(record + CMDREC_BODY, FILE_CMD_10);
  mem_store32(record + FREC_12, mem_load32(aux + AX_ID));
  mem_store32(record + FREC_16, mem_load32(aux + AX_HANDLE));
}
GUEST_FUNCTION(iopcmd_file_cmd10, 0x1bcd50)

void iopcmd_file_cmd12(GuestContext& c) {
  const u32 record = file_cmd_record(c);
  mem_store32(record + CMDREC_BODY, FILE_CMD_12);
}
GUEST_FUNCTION(iopcmd_file_cmd12, 0x1bc050)

u32 iopcmd_file_request15(GuestContext& c, u32 id) {
  if (iopcmd_id_kind(c, id) == s32(FILE_ID_STREAM)) {
    const u32 stream = iopcmd_file_stream_find(c, FILE_BASE, id);
    return stream != 0 ? mem_load32(stream + FS_STATUS) : FILE_ST_FAILED;
  }
  const u32 slot = file_slot_of(c, id);
  if (slot == 0) return FILE_ST_FAILED;
  const u32 status = mem_load32(slot + SL_STATUS);
  if (mem_load32(slot + SL_HANDLE) == 0) return status;
  if (status == FILE_ST_POSTED || status == FILE_ST_HELD) {
    if (mem_load8(slot + SL_QUERY) == 0) {
      mem_store8(slot + SL_QUERY, 1);
      const u32 record = file_cmd_record(c);
      mem_store32(record + CMDREC_BODY, FILE_CMD_QUERY);
      mem_store32(record + FREC_12, id);
      mem_store32(record + FREC_16, mem_load32(slot + SL_HANDLE));
    }
    return status;
  }
  if (mem_load8(slot + SL_HOLD) != 0) {
    if (file_clock_now() >= mem_loadf(slot + SL_FINISHED)) {
      mem_store8(slot + SL_HOLD, 0);
      return status;
    }
    return FILE_ST_HELD;
  }
  if (mem_loadf(slot + SL_FINISHED) == 0.0f) {
    mem_storef(slot + SL_FINISHED, file_clock_now());
    const f32 elapsed = fpu_sub(file_clock_now(), mem_loadf(slot + SL_POSTED));
    const f32 bytes = fpu_cvt_s(s32(mem_load32(slot + SL_BYTES)));
    const f32 rate = fpu_div(bytes, fpu_mul(elapsed, FILE_KIB));
    const f32 limit = mem_loadf(FILE_RATE_LIMIT);
    if (mem_load8(FILE_RATE_SWITCH) != 0 && limit != 0.0f && !(limit >= rate)) {
      mem_store8(slot + SL_HOLD, 1);
      const f32 at_limit = fpu_div(bytes, fpu_mul(FILE_KIB, limit));
      mem_storef(slot + SL_FINISHED, fpu_add(file_clock_now(), fpu_sub(at_limit, elapsed)));
      return FILE_ST_HELD;
    }
  }
  return status;
}
GUEST_FUNCTION(iopcmd_file_request15, 0x1bc480)

void iopcmd_file_set_rate(GuestContext&, s32 rate) { mem_storef(FILE_RATE_LIMIT, fpu_cvt_s(rate)); }
GUEST_FUNCTION(iopcmd_file_set_rate, 0x1bc090)

u32 iopcmd_file_status_text(GuestContext&) { return FILE_STATUS_TEXT; }
GUEST_FUNCTION(iopcmd_file_status_text, 0x1bc630)

void iopcmd_file_status_words(GuestContext&, u32 p, u32 q) {
  mem_store32(p, mem_load32(FILE_STATUS_WORDS + 4 * 4));
  mem_store32(q, mem_load32(FILE_STATUS_WORDS + 4 * 5));
}
GUEST_FUNCTION(iopcmd_file_status_words, 0x1bc640)

// Offsets, lengths and indices in a response come from the IOP: a text piece must end inside the
// 96 bytes that the status and info texts hold, and an info index must name one of the six
// entries, or the record is ignored.
void iopcmd_file_response(GuestContext& c, u32 record) {
  const u32 code = mem_load32(record + CMDREC_BODY);
  if (code >= FILE_RESPONSE_CODES) return;
  const u32 action = mem_load32(FILE_RESPONSE_TABLE + 4 * code);
  const u32 tag = mem_load32(record + FREC_12);
  switch (action) {
    case FILE_ACT_TEXT_PIECE: {
      const u32 offset = mem_load32(record + FREC_28), length = mem_load32(record + FREC_32);
      if (length > FILE_NAME_PIECE || offset >= FILE_PATH_BYTES ||
          length >= FILE_PATH_BYTES - offset)
        return;
      strncpy(c, FILE_TEXT_BUFFER + offset, record + FREC_12, length);
      mem_store8(FILE_TEXT_BUFFER + offset + length, 0);
      return;
    }
    case FILE_ACT_SLOT_OPENED:
      if (const u32 slot = file_slot_of(c, tag)) {
        mem_store32(slot + SL_HANDLE, mem_load32(record + FREC_16));
        mem_store32(slot + SL_STATUS, mem_load32(record + FREC_20));
      }
      return;
    case FILE_ACT_STATUS_BLOCK:
      for (u32 i = 0; i < FILE_STATUS_WORD_COUNT; ++i)
        mem_store32(FILE_STATUS_WORDS + 4 * i, mem_load32(record + FREC_12 + 4 * i));
      iop_copy_bounded(FILE_STATUS_TEXT, FILE_TEXT_BUFFER, FILE_PATH_BYTES);
      return;
    case FILE_ACT_INFO: {
      const u32 i = tag;
      if (i >= FILE_INFO_ENTRIES) return;
      mem_store32(FILE_INFO_WORD1 + 4 * i, mem_load32(record + FREC_16));
      iop_copy_bounded(FILE_INFO_TEXT + FILE_PATH_BYTES * i, FILE_TEXT_BUFFER, FILE_PATH_BYTES);
      mem_store32(FILE_INFO_WORD2 + 4 * i, mem_load32(record + FREC_20));
      return;
    }
    case FILE_ACT_AUX_SET:
      if (const u32 aux = iopcmd_file_aux_find(c, FILE_BASE, tag)) {
        mem_store32(aux + AX_HANDLE, mem_load32(record + FREC_16));
        mem_store32(aux + AX_STATUS, mem_load32(record + FREC_20));
        if (mem_load32(aux + AX_HANDLE) == 0) mem_store32(aux + AX_STATUS, FILE_ST_AUX_NO_HANDLE);
      }
      return;
    case FILE_ACT_AUX_FIRST:
      if (const u32 aux = iopcmd_file_aux_find(c, FILE_BASE, tag)) {
        if (mem_load32(aux + AX_HANDLE) == 0)
          mem_store32(aux + AX_HANDLE, mem_load32(record + FREC_16));
        mem_store32(aux + AX_STATUS, mem_load32(record + FREC_20));
      }
      return;
    case FILE_ACT_AUX_FREE:
      if (const u32 aux = iopcmd_file_aux_find(c, FILE_BASE, tag))
        iopcmd_file_aux_free(c, FILE_BASE, aux);
      return;
    case FILE_ACT_SLOT_DONE:
      if (const u32 slot = file_slot_of(c, tag)) {
        mem_store32(slot + SL_STATUS, mem_load32(record + FREC_20));
        mem_store32(slot + SL_BYTES, mem_load32(record + FREC_24));
        mem_store8(slot + SL_QUERY, 0);
      }
      return;
    case FILE_ACT_NONE:
      return;
    default:
      reg_set_u32(c, R_A0, record);
      ps2_call_tail(c, action);
      return;
  }
}
GUEST_FUNCTION(iopcmd_file_response, 0x1bce90)

}  // namespace guest
