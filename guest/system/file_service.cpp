// The file-service client's direct KvFile RPC calls: its start-up (data-root prefix, CD/DVD
// client, the bind to KvFile, the announcement of the root), the closing of a slot or stream
// reader on the IOP, a byte count of a handle, and the buffered stream readers: sequential byte
// readers refilled 8 KiB at a time, through which the named-variable file is read. Every call
// blocks until the IOP has answered; the wait passes the loop-budget hook.
#include "guest/display/display.h"
#include "guest/oslib/oslib.h"
#include "guest/platform/iop_clients.h"
#include "guest/platform/libc.h"
#include "guest/system/iop_layout.h"
#include "guest/system/support.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace file_service_detail {

using namespace iop_layout;

// KvFile RPC functions.
constexpr u32 KVFILE_FN_QUERY = 1, KVFILE_FN_SET_ROOT = 2, KVFILE_FN_CHECK = 5, KVFILE_FN_SIZE = 6,
              KVFILE_FN_STREAM_OPEN = 8, KVFILE_FN_CLOSE = 9, KVFILE_FN_STREAM_READ = 10,
              KVFILE_FN_MODE = 21;
// The set-root send block holds two 96-byte paths, at 0 and at 96, so the flag word lands at 192
// and the block, padded to a multiple of 16, is 208 bytes.
constexpr u32 FILE_SET_ROOT_SEND_BYTES = 208, FILE_SET_ROOT_FLAG = 192, FILE_HANDLE_SEND_BYTES = 16,
              FILE_MODE_SEND_BYTES = 16;
constexpr u32 FILE_READ_MODE = 2;
constexpr u32 FILE_RPC_END_FN = 0x1bbb90;  // the empty routine every KvFile call names

// Texts of the executable.
constexpr u32 FILE_DEFAULT_PREFIX = 0x373870, FILE_SECOND_PATH_TEXT = 0x3738e0;
constexpr u32 FILE_LOG_CD_INIT = 0x373880, FILE_LOG_DONE = 0x373898, FILE_LOG_CD_STEP = 0x3738a0,
              FILE_LOG_INIT = 0x3738c0, FILE_LOG_CLOSE_ALL = 0x373910;

constexpr u32 FILE_DVD_FLAG = 0x3991c8;
constexpr s32 FILE_DISK_TYPE_DVD = 20;
constexpr u32 FILE_FLUSH_ALL = 0;

// Each value repeats the address its routine is registered under below and is what the loop hook
// and system calls are given. FILE_RPC_ENTRY is the address of iopcmd_file_call_sync, yet every
// wait in file_rpc reports it, whichever routine made the call.
constexpr u32 FILE_INIT_ENTRY = 0x1bbcc0, FILE_RPC_ENTRY = 0x1bc660,
              FILE_READ_SYNC_ENTRY = 0x1bc980, FILE_STREAM_READ_ENTRY = 0x1bca90,
              FILE_CLOSE_ALL_ENTRY = 0x1bbf00;

// Both pointers are words that iopcmd_file_init fills with uncached addresses, so nothing here may
// build a request or read a reply before that has run. All calls share the one pair of buffers: a
// reply word must be read before the next call.
inline u32 file_send_buffer() { return mem_load32(FILE_SEND_PTR); }
inline u32 file_reply_buffer() { return mem_load32(FILE_REPLY_PTR); }
inline u32 file_reply_word(u32 i) { return mem_load32(file_reply_buffer() + 4 * i); }

void file_wait_idle(GuestContext& c, u32 client) {
  while (sifrpc_busy(c, client) != 0) guest_back_edge(c, FILE_RPC_ENTRY);
}

// One blocking KvFile call: idle first, the call without waiting, idle again. A negative result
// is a failed call whose reply is not read.
s32 file_rpc(GuestContext& c, u32 client, u32 fn, u32 send_size, u32 reply_size) {
  // The client record carries one call at a time, so an earlier call must have ended before it is
  // used again.
  file_wait_idle(c, client);
  const s32 r =
      sifrpc_call(c, client, fn, RPC_NOWAIT, file_send_buffer(), send_size,
                  reply_size != 0 ? file_reply_buffer() : 0, reply_size, FILE_RPC_END_FN, 0);
  // RPC_NOWAIT lets the call return before the IOP has answered. Only after this second wait may a
  // caller read the reply buffer or refill the send buffer.
  file_wait_idle(c, client);
  return r;
}

// The records of an id; id 0, which none is given, names none (a record never taken still
// holds id 0).
u32 file_client_slot(GuestContext& c, u32 id) {
  return id != 0 ? iopcmd_file_slot_find(c, FILE_BASE, id) : 0;
}
u32 file_client_stream(GuestContext& c, u32 id) {
  return id != 0 ? iopcmd_file_stream_find(c, FILE_BASE, id) : 0;
}

}  // namespace file_service_detail

using namespace file_service_detail;

// No text (0) is taken as an empty one: the default prefix.
void iopcmd_file_set_root(GuestContext&, u32 s) {
  // The test for 0 comes first so that no byte is loaded through a missing text. This only stores
  // the prefix; the IOP learns it from iopcmd_file_rpc_set_root.
  iop_copy_bounded(FILE_ROOT, s == 0 || mem_load8(s) == 0 ? FILE_DEFAULT_PREFIX : s,
                   FILE_PATH_BYTES);
}
GUEST_FUNCTION(iopcmd_file_set_root, 0x1bbbd0)

u32 iopcmd_stream_table(GuestContext&) { return FILE_ROOT; }
GUEST_FUNCTION(iopcmd_stream_table, 0x1bcda0)

void iopcmd_file_cd_init(GuestContext& c) {
  log_printf(c, FILE_LOG_CD_INIT);
  sifrpc_init(c, 0);
  log_printf(c, FILE_LOG_DONE);
  log_printf(c, FILE_LOG_CD_STEP);
  cdvd_init(c, 0);
  log_printf(c, FILE_LOG_DONE);
  // Every disc type other than the DVD one is handled as a CD. The flag byte records the choice
  // made for the media mode, so the two must change together.
  if (cdvd_disk_type(c) == FILE_DISK_TYPE_DVD) {
    cdvd_media_mode(c, CDVD_MEDIA_DVD);
    mem_store8(FILE_DVD_FLAG, 1);
  } else {
    cdvd_media_mode(c, CDVD_MEDIA_CD);
    mem_store8(FILE_DVD_FLAG, 0);
  }
}
GUEST_FUNCTION(iopcmd_file_cd_init, 0x1bbc30)

void iopcmd_file_init(GuestContext& c) {
  log_printf(c, FILE_LOG_INIT);
  // A record is free when its mark is nonzero, so zeroed memory would read as all taken and no
  // open could succeed until these marks are set.
  for (u32 j = 0; j < FILE_STREAM_COUNT; ++j) mem_store8(file_stream_at(j) + FS_FREE, 1);
  for (u32 k = 0; k < FILE_SLOT_COUNT; ++k) mem_store8(file_slot_at(k) + SL_FREE, 1);
  for (u32 k = 0; k < FILE_AUX_COUNT; ++k) mem_store8(file_aux_at(k) + AX_FREE, 1);
  mem_store32(FILE_BASE + FC_SLOTS_IN_USE, 0);
  mem_store32(FILE_BASE + FC_AUX_IN_USE, 0);
  // Slots and stream readers draw their serials from this one 16-bit counter, and the kind passed
  // to iopcmd_id_make tells their ids apart.
  mem_store16(FILE_BASE + FC_SERIAL, 0);
  // The cache is flushed before the buffers are first reached through uncached addresses, so that
  // an old cached line is not written back over them later.
  os_syscall(c, FILE_INIT_ENTRY, SYS_FLUSH_CACHE, FILE_FLUSH_ALL);
  mem_store32(FILE_SEND_PTR, FILE_SEND | IOP_UNCACHED);
  mem_store32(FILE_REPLY_PTR, FILE_REPLY | IOP_UNCACHED);
  sifrpc_init(c, 0);
  // A bind can return before the service is registered on the IOP, leaving the server word 0, so
  // it is repeated until that word is set. The calls below need a bound client.
  do {
    sifrpc_bind(c, FILE_CLIENT, FILE_KVFILE_SERVER, 0);
    guest_back_edge(c, FILE_INIT_ENTRY);
  } while (mem_load32(FILE_CLIENT + RPC_CLIENT_SERVER) == 0);
  iopcmd_file_rpc_check(c);
  {
    // The query stores its word at a guest address, so a small piece of guest stack is borrowed
    // for it and given back straight after.
    const u32 frame = os_frame_push(c, 16);
    iopcmd_file_rpc_query(c, FILE_BASE, frame);
    os_frame_pop(c, 16);
  }
  // The second path must be in place before the next call, which sends it together with the root.
  iop_copy_bounded(FILE_SECOND_PATH, FILE_SECOND_PATH_TEXT, FILE_PATH_BYTES);
  iopcmd_file_rpc_set_root(c, FILE_BASE);
  // A limit of 0 or a cleared switch each turns the hold in iopcmd_file_request15 off, so finished
  // requests are reported without delay.
  mem_storef(FILE_RATE_LIMIT, 0.0f);
  mem_store8(FILE_RATE_SWITCH, 0);
  iopcmd_table_set(c, 2, IOPCMD_FILE_RESPONSE_ENTRY);
  log_printf(c, FILE_LOG_DONE);
}
GUEST_FUNCTION(iopcmd_file_init, 0x1bbcc0)

u32 iopcmd_file_rpc_check(GuestContext& c) {
  if (file_rpc(c, FILE_CLIENT, KVFILE_FN_CHECK, 0, FILE_REPLY_BYTES) < 0) return 0;
  // Only the exact answer 1 counts as success; a failed call and any other answer both give 0.
  return file_reply_word(0) == 1 ? 1 : 0;
}
GUEST_FUNCTION(iopcmd_file_rpc_check, 0x1bc750)

u32 iopcmd_file_rpc_query(GuestContext& c, u32 base, u32 result) {
  // A failed call returns 2 and leaves the result word untouched, so the caller must test for 1
  // and not just for nonzero.
  if (file_rpc(c, base + FC_CLIENT, KVFILE_FN_QUERY, 0, FILE_REPLY_BYTES) < 0) return 2;
  mem_store32(result, file_reply_word(1));
  return 1;
}
GUEST_FUNCTION(iopcmd_file_rpc_query, 0x1bd140)

void iopcmd_file_rpc_set_root(GuestContext& c, u32 base) {
  const u32 send = mem_load32(base + FC_SEND_PTR);
  iop_copy_bounded(send, base + FC_ROOT, FILE_PATH_BYTES);
  iop_copy_bounded(send + FILE_PATH_BYTES, base + FC_SECOND_PATH, FILE_PATH_BYTES);
  mem_store32(send + FILE_SET_ROOT_FLAG, 1);
  file_rpc(c, base + FC_CLIENT, KVFILE_FN_SET_ROOT, FILE_SET_ROOT_SEND_BYTES, 0);
}
GUEST_FUNCTION(iopcmd_file_rpc_set_root, 0x1bd090)

// No text (the mode table has no record of the current language) tells the file service
// nothing.
void iopcmd_file_rpc_fn21(GuestContext& c, u32 s) {
  if (s == 0) {
    static host::DiagLimit limit(4);
    if (limit.take()) host::diag("[system] no language text: the file service is not told one\n");
    return;
  }
  // The copy is bounded by the whole send buffer, but the call sends only the first 16 bytes of
  // it.
  iop_copy_bounded(file_send_buffer(), s, FILE_SEND_BYTES);
  file_rpc(c, FILE_CLIENT, KVFILE_FN_MODE, FILE_MODE_SEND_BYTES, 0);
}
GUEST_FUNCTION(iopcmd_file_rpc_fn21, 0x1bbde0)

// An id that names no slot or stream reader makes no call and returns 0.
u32 iopcmd_file_call_sync(GuestContext& c, u32 id) {
  u32 handle;
  // The kind held in the id picks the table to search; any kind other than a stream reader is
  // looked up among the slots.
  if (iopcmd_id_kind(c, id) == s32(FILE_ID_STREAM)) {
    const u32 stream = file_client_stream(c, id);
    if (stream == 0) return 0;
    handle = mem_load32(stream + FS_HANDLE);
  } else {
    const u32 slot = file_client_slot(c, id);
    if (slot == 0) return 0;
    handle = mem_load32(slot + SL_HANDLE);
  }
  mem_store32(file_send_buffer(), handle);
  // A failed call gives 0 just as an unknown id does, so the caller cannot tell these from a count
  // of 0.
  if (file_rpc(c, FILE_CLIENT, KVFILE_FN_SIZE, FILE_HANDLE_SEND_BYTES, FILE_REPLY_BYTES) < 0)
    return 0;
  return file_reply_word(1);
}
GUEST_FUNCTION(iopcmd_file_call_sync, 0x1bc660)

// An id that names no slot or stream reader is cleared without a call, and 0 is returned.
u32 iopcmd_file_read_sync(GuestContext& c, u32 p) {
  // The argument is the address of an id word, not an id. Every path out clears that word, which
  // is what ends the polling loop in iopcmd_file_close_all.
  const u32 id = mem_load32(p);
  if (iopcmd_id_kind(c, id) == s32(FILE_ID_STREAM)) {
    const u32 stream = file_client_stream(c, id);
    if (stream == 0) {
      mem_store32(p, 0);
      return 0;
    }
    mem_store8(stream + FS_FREE, 1);
    mem_store32(file_send_buffer(), mem_load32(stream + FS_HANDLE));
  } else {
    const u32 slot = file_client_slot(c, id);
    if (slot == 0) {
      mem_store32(p, 0);
      return 0;
    }
    mem_store32(file_send_buffer(), mem_load32(slot + SL_HANDLE));
    iopcmd_file_slot_free(c, FILE_BASE, slot);
    os_syscall(c, FILE_READ_SYNC_ENTRY, SYS_FLUSH_CACHE, FILE_FLUSH_ALL);
  }
  // The record is already free at this point and the id word is cleared whatever the result, so a
  // close that fails is reported by 0 but cannot be repeated with the same word.
  const s32 r = file_rpc(c, FILE_CLIENT, KVFILE_FN_CLOSE, FILE_HANDLE_SEND_BYTES, FILE_REPLY_BYTES);
  mem_store32(p, 0);
  return r >= 0 ? 1 : 0;
}
GUEST_FUNCTION(iopcmd_file_read_sync, 0x1bc980)

// A name that does not fit the 96-byte field is refused (0) rather than cut: a cut name could
// name another file. No name (0) names no file.
u32 iopcmd_file_stream_open(GuestContext& c, u32 name) {
  static host::DiagLimit limit(4);
  if (!system_support::record_given(limit, name, "iopcmd_file_stream_open")) return 0;
  // The first free reader is chosen but not yet marked taken. That happens only after the IOP has
  // returned a handle, so the early returns have nothing to undo.
  u32 stream = 0;
  for (u32 j = 0; j < FILE_STREAM_COUNT && stream == 0; ++j)
    if (mem_load8(file_stream_at(j) + FS_FREE) != 0) stream = file_stream_at(j);
  if (stream == 0) return 0;
  // The terminator needs a byte of the field too: a name of 95 characters is accepted and one of
  // 96 is refused.
  if (iop_text_length(name, FILE_PATH_BYTES) >= FILE_PATH_BYTES) return 0;
  mem_store32(stream + FS_POSITION, 0);
  mem_store32(stream + FS_OFFSET, 0);
  mem_store32(stream + FS_FILL, 0);
  mem_store8(stream + FS_EOF, 0);
  mem_store8(stream + FS_PUSHED, 0);
  const s16 serial = s16(mem_load16(FILE_BASE + FC_SERIAL));
  mem_store16(FILE_BASE + FC_SERIAL, u16(serial + 1));
  const u32 id = iopcmd_id_make(c, FILE_ID_STREAM, u32(s32(serial)));
  mem_store32(stream + FS_ID, id);
  iop_copy_bounded(stream + FS_NAME, name, FILE_PATH_BYTES);
  iop_copy_bounded(file_send_buffer(), name, FILE_PATH_BYTES);
  // Reply word 1 is the handle and word 0 the status; a handle of 0 means the open failed even
  // though the call itself went through.
  if (file_rpc(c, FILE_CLIENT, KVFILE_FN_STREAM_OPEN, FILE_PATH_BYTES, FILE_REPLY_BYTES) < 0 ||
      file_reply_word(1) == 0)
    return 0;
  mem_store32(stream + FS_HANDLE, file_reply_word(1));
  mem_store32(stream + FS_STATUS, file_reply_word(0));
  mem_store8(stream + FS_FREE, 0);
  return id;
}
GUEST_FUNCTION(iopcmd_file_stream_open, 0x1bc800)

// A refill count above the buffer's 8 KiB (the IOP's word) is taken as 8 KiB.
u32 iopcmd_file_stream_read(GuestContext& c, u32 id, u32 dst, u32 count) {
  const u32 s = file_client_stream(c, id);
  if (s == 0) return 0;
  u32 delivered = 0, remaining = count;
  // A pushed-back byte comes before anything in the buffer and counts towards the request. With a
  // count of 0 it stays pushed for the next read.
  if (mem_load8(s + FS_PUSHED) != 0 && count != 0) {
    mem_store8(dst, mem_load8(s + FS_PUSHED_BYTE));
    dst += 1;
    delivered = 1;
    remaining -= 1;
    mem_store8(s + FS_PUSHED, 0);
  }
  while (remaining != 0) {
    sys_timer_update(c);
    // A refill happens only once the buffer is drained, and never after the end mark is set, so
    // unread bytes are not overwritten.
    if (mem_load32(s + FS_FILL) == 0 && mem_load8(s + FS_EOF) == 0) {
      const u32 send = file_send_buffer();
      mem_store32(send + 0, mem_load32(s + FS_HANDLE));
      mem_store32(send + 4, FILE_STREAM_BUFFER_BYTES);
      mem_store32(send + 8, FILE_READ_MODE);
      // The four words are handle, length, mode and destination. The buffer sits at the very start
      // of the reader's record, so the record's own address is the destination.
      mem_store32(send + 12, s);
      // The IOP writes to main memory behind the cache, so the buffer's cache lines are dealt with
      // before the call; otherwise old lines could hide or overwrite the new data.
      os_dcache_range_op(c, s, s + FILE_STREAM_BUFFER_BYTES - 1);
      if (file_rpc(c, FILE_CLIENT, KVFILE_FN_STREAM_READ, FILE_HANDLE_SEND_BYTES,
                   FILE_REPLY_BYTES) < 0)
        return 0;
      u32 fill = file_reply_word(1);
      if (fill > FILE_STREAM_BUFFER_BYTES) fill = FILE_STREAM_BUFFER_BYTES;
      mem_store32(s + FS_FILL, fill);
      // A refill below 8192 bytes marks the end. A file of 10000 bytes comes as 8192 and then
      // 1808, which sets the mark; one of exactly 8192 needs a further refill of 0 bytes to set
      // it.
      if (fill < FILE_STREAM_BUFFER_BYTES) mem_store8(s + FS_EOF, 1);
      mem_store32(s + FS_OFFSET, 0);
    }
    const u32 fill = mem_load32(s + FS_FILL), offset = mem_load32(s + FS_OFFSET);
    // The request ends inside the buffer. With 1808 bytes at offset 0 and 100 wanted, offset
    // becomes 100 and fill 1708. An exact match goes the other way, which empties the buffer and
    // resets both.
    if (remaining < fill) {
      memcpy(c, dst, s + offset, remaining);
      mem_store32(s + FS_OFFSET, offset + remaining);
      mem_store32(s + FS_FILL, fill - remaining);
      delivered += remaining;
      break;
    }
    if (fill != 0) {
      memcpy(c, dst, s + offset, fill);
      dst += fill;
      delivered += fill;
      remaining -= fill;
    }
    mem_store32(s + FS_OFFSET, 0);
    mem_store32(s + FS_FILL, 0);
    if (mem_load8(s + FS_EOF) != 0) break;
    guest_back_edge(c, FILE_STREAM_READ_ENTRY);
  }
  // The position moves only when the full count was delivered, and a count of 0 lands here as a
  // success. A partial read also returns 1 below, so only the status tells it from a full one.
  if (delivered == count) {
    mem_store32(s + FS_POSITION, mem_load32(s + FS_POSITION) + count);
    mem_store32(s + FS_STATUS, FILE_ST_COMPLETE);
    return 1;
  }
  mem_store32(s + FS_STATUS, FILE_ST_SHORT);
  return delivered != 0 ? 1 : 0;
}
GUEST_FUNCTION(iopcmd_file_stream_read, 0x1bca90)

u32 iopcmd_file_stream_unget(GuestContext& c, u32 id, u32 byte) {
  const u32 s = file_client_stream(c, id);
  // At position 0 no byte has been consumed, so there is none to put back; this also keeps the
  // decrement below from wrapping.
  if (s == 0 || mem_load32(s + FS_POSITION) == 0) return 0;
  // There is room for one byte, which the next read delivers first. At position 5 an unget gives
  // 4, and reading one byte brings it back to 5.
  mem_store8(s + FS_PUSHED, 1);
  mem_store8(s + FS_PUSHED_BYTE, u8(byte));
  mem_store32(s + FS_POSITION, mem_load32(s + FS_POSITION) - 1);
  return 1;
}
GUEST_FUNCTION(iopcmd_file_stream_unget, 0x1bccf0)

void iopcmd_file_close_all(GuestContext& c) {
  log_printf(c, FILE_LOG_CLOSE_ALL);
  // iopcmd_file_read_sync takes the address of an id and clears it, so a copy on the guest stack
  // is passed and the record keeps its own id.
  const u32 local = os_frame_push(c, 16);
  for (u32 j = 0; j < FILE_STREAM_COUNT; ++j) {
    if (mem_load8(file_stream_at(j) + FS_FREE) != 0) continue;
    mem_store32(local, mem_load32(file_stream_at(j) + FS_ID));
    iopcmd_file_read_sync(c, local);
  }
  for (u32 k = 0; k < FILE_SLOT_COUNT; ++k) {
    if (mem_load8(file_slot_at(k) + SL_FREE) != 0) continue;
    mem_store32(local, mem_load32(file_slot_at(k) + SL_ID));
    // A slot may still have a transfer under way, so unlike a reader it is first sent command 6
    // and then polled until its status is settled.
    iopcmd_file_cmd6(c, mem_load32(local));
    while (mem_load32(local) != 0) {
      // One poll is made per vertical blank. The flush sends the batch, including any query the
      // poll of the previous pass posted, so that answers can change the slot's status.
      disp_wait_vblank(c);
      iopcmd_file_cmd12(c);
      iopcmd_flush(c);
      const u32 r = iopcmd_file_request15(c, mem_load32(local));
      // Any status other than posted or held, the failed one included, closes the slot; that
      // clears the local id and ends the loop.
      if (r != FILE_ST_HELD && r != FILE_ST_POSTED) iopcmd_file_read_sync(c, local);
      guest_back_edge(c, FILE_CLOSE_ALL_ENTRY);
    }
  }
  os_frame_pop(c, 16);
  // These records are only asked to close. Their free mark is set by iopcmd_file_response when the
  // answer arrives, and this routine does not wait for it.
  for (u32 k = 0; k < FILE_AUX_COUNT; ++k)
    if (mem_load8(file_aux_at(k) + AX_FREE) == 0)
      iopcmd_file_cmd10(c, mem_load32(file_aux_at(k) + AX_ID));
  log_printf(c, FILE_LOG_DONE);
}
GUEST_FUNCTION(iopcmd_file_close_all, 0x1bbf00)

}  // namespace guest
