// The IOP command batch: the game's one channel to its own IOP modules. Callers take 64-byte
// records from a double-buffered batch; a batch goes to the IOP in one SIF DMA transfer as SIF
// command 0, at most one being unacknowledged at a time, and the IOP answers each with SIF
// command 1, whose response records the interrupt handler hands to the handler of their type.
// Also the KvIOP RPC call wrapper and the queue of IOP text messages printed to the debug log.
#include <algorithm>

#include "guest/oslib/oslib.h"
#include "guest/platform/iop_clients.h"
#include "guest/platform/libc.h"
#include "guest/startup/startup.h"
#include "guest/system/iop_layout.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace iopcmd_detail {

using namespace iop_layout;

constexpr s32 IOPCMD_SIF_DMA_STAT = 0x76;

// Formats of a queued IOP message, by its selector word.
constexpr u32 IOPCMD_FMT_MESSAGE = 0x3806f8, IOPCMD_FMT_MESSAGE_OTHER = 0x380708;

constexpr u32 IOPCMD_WAIT_ENTRY = 0x1d59a0, IOPCMD_PRINT_ENTRY = 0x1d5a80,
              IOPCMD_RPC_CALL_ENTRY = 0x1d5540;

constexpr u32 IOPCMD_FPR_SAVE_BYTES = 128;
// The text of a type-0 response: the record's bytes from +20 to its end.
constexpr u32 IOPCMD_MSG_TEXT_BYTES = IOPCMD_RECORD_BYTES - IOPCMD_MSG_TEXT;

inline u32 iopcmd_batch_ptr(u32 base, u32 index) {
  return mem_load32(base + IOPCMD_BATCH_PTR) + IOPCMD_BATCH_BYTES * index;
}

// Logs a guest text as data: the fixed format "%s" lives in the routine's own stack frame.
void iopcmd_log_as_text(GuestContext& c, u32 text) {
  const u32 frame = os_frame_push(c, 16);
  mem_store8(frame + 0, '%');
  mem_store8(frame + 1, 's');
  mem_store8(frame + 2, 0);
  log_printf(c, frame, text);
  os_frame_pop(c, 16);
}

}  // namespace iopcmd_detail

using namespace iopcmd_detail;

void iopcmd_init(GuestContext&, u32 base) {
  mem_store32(base + IOPCMD_SEND_PTR, base | IOP_UNCACHED);
  mem_store32(base + IOPCMD_BATCH_PTR, (base + IOPCMD_BATCH0) | IOP_UNCACHED);
  mem_store32(base + IOPCMD_REPLY_PTR, (base + IOPCMD_RPC_REPLY) | IOP_UNCACHED);
  mem_store32(base + IOPCMD_RESPONSE_PTR, (base + IOPCMD_RESPONSE) | IOP_UNCACHED);
  mem_store32(base + IOPCMD_DMA_ID, 0);
  mem_store32(base + IOPCMD_MAX_COUNT, 0);
  mem_store32(base + IOPCMD_INDEX, 0);
  mem_store32(base + IOPCMD_SENT, 0);
  mem_store32(base + IOPCMD_ACKED, 0);
  mem_store32(mem_load32(base + IOPCMD_BATCH_PTR), 0);
}
GUEST_FUNCTION(iopcmd_init, 0x1d5790)

// The table has an entry for types 0 to 2 only: a handler of another type is stored nowhere (it
// would land on the module's counts).
void iopcmd_table_set(GuestContext&, u32 type, u32 handler) {
  if (type >= IOPCMD_HANDLER_TYPES) {
    static host::DiagLimit limit(4);
    if (limit.take())
      host::diag("[system] IOP response handler %08x for type %d: only types 0 to 2 have one: not "
                 "installed\n", handler, s32(type));
    return;
  }
  mem_store32(IOPCMD_HANDLERS_AT + 4 * type, handler);
}
GUEST_FUNCTION(iopcmd_table_set, 0x1d52f0)

u32 iopcmd_alloc(GuestContext& c) {
  u32 buffer = iopcmd_batch_ptr(IOPCMD_BASE, mem_load32(IOPCMD_INDEX_AT));
  u32 n = mem_load32(buffer);
  if (n == IOPCMD_BATCH_RECORDS) {
    iopcmd_batch_send(c, IOPCMD_BASE);
    buffer = iopcmd_batch_ptr(IOPCMD_BASE, mem_load32(IOPCMD_INDEX_AT));
    n = mem_load32(buffer);
  }
  mem_store32(buffer, n + 1);
  return buffer + IOPCMD_FIRST_RECORD + IOPCMD_RECORD_BYTES * n;
}
GUEST_FUNCTION(iopcmd_alloc, 0x1d5310)

void iopcmd_batch_send(GuestContext& c, u32 base) {
  const u32 index = mem_load32(base + IOPCMD_INDEX);
  if (mem_load32(iopcmd_batch_ptr(base, index)) == 0) return;
  iopcmd_wait_previous(c, base);
  const u32 src = base + IOPCMD_BATCH0 + IOPCMD_BATCH_BYTES * index;
  const u32 n = mem_load32(src);
  // The count, the records and the 124 bytes after them, in whole quadwords.
  const u32 size =
      (IOPCMD_BATCH_BYTES - (IOPCMD_BATCH_RECORDS - n) * IOPCMD_RECORD_BYTES + 15) & ~15u;
  os_dcache_range_op(c, src, src + size - 1);
  const u32 dma = sif_send_cmd(c, IOPCMD_SIF_BATCH, base + IOPCMD_CMD_PACKET, 16, src,
                               mem_load32(base + IOPCMD_IOP_BATCH), size);
  mem_store32(base + IOPCMD_DMA_ID, dma);
  const u32 next = index ^ 1;
  mem_store32(base + IOPCMD_INDEX, next);
  const u32 other = iopcmd_batch_ptr(base, next);
  const s32 kept = s32(mem_load32(other));
  if (s32(mem_load32(base + IOPCMD_MAX_COUNT)) < kept)
    mem_store32(base + IOPCMD_MAX_COUNT, u32(kept));
  mem_store32(other, 0);
  // The batch taken again was answered (the wait above): the records it carried are cleared, so
  // that a record handed out holds none of an earlier command's words (a command sets only its
  // own fields) and nothing past the count is left of a longer batch.
  const u32 carried = kept > 0 ? std::min(u32(kept), IOPCMD_BATCH_RECORDS) : 0;
  for (u32 at = IOPCMD_FIRST_RECORD; at < IOPCMD_FIRST_RECORD + IOPCMD_RECORD_BYTES * carried;
       at += 4)
    mem_store32(other + at, 0);
  mem_store32(base + IOPCMD_SENT, mem_load32(base + IOPCMD_SENT) + 1);
}
GUEST_FUNCTION(iopcmd_batch_send, 0x1d5840)

// Past its count a batch holds the records of earlier, longer batches (and the send takes the
// bytes after its records with it), and so does the response buffer past the count of the last
// answers: at a level's leave they are cleared, so that what the next level's batches carry is of
// its own commands and its answers of its own, as a fresh machine's are. The last answers
// themselves are kept while a batch sent is not yet answered and processed; once every one is,
// they are the level's too (a next level's shorter answers would leave their tail), and the whole
// buffer is cleared, its count with it.
void iopcmd_clear_past_counts(GuestContext&) {
  const auto clear_from = [](u32 block, u32 n) {
    for (u32 at = IOPCMD_FIRST_RECORD + IOPCMD_RECORD_BYTES * n; at < IOPCMD_BATCH_BYTES; at += 4)
      mem_store32(block + at, 0);
  };
  const auto clear_past_count = [&](u32 block) {
    clear_from(block, std::min(mem_load32(block), IOPCMD_BATCH_RECORDS));
  };
  for (u32 index = 0; index < 2; ++index)
    clear_past_count(IOPCMD_BASE + IOPCMD_BATCH0 + IOPCMD_BATCH_BYTES * index);
  static_assert(IOPCMD_RESPONSE + IOPCMD_BATCH_BYTES <= IOPCMD_RESPONSE_PTR);
  if (mem_load32(IOPCMD_ACKED_AT) != mem_load32(IOPCMD_BASE + IOPCMD_SENT))
    return clear_past_count(IOPCMD_RESPONSE_AT);
  mem_store32(IOPCMD_RESPONSE_AT, 0);
  clear_from(IOPCMD_RESPONSE_AT, 0);
}

void iopcmd_wait_previous(GuestContext& c, u32 base) {
  const u32 sent = mem_load32(base + IOPCMD_SENT);
  while (mem_load32(base + IOPCMD_ACKED) != sent) guest_back_edge(c, IOPCMD_WAIT_ENTRY);
  if (mem_load32(base + IOPCMD_DMA_ID) == 0) return;
  while (os_syscall32(c, IOPCMD_WAIT_ENTRY, IOPCMD_SIF_DMA_STAT,
                      mem_load32(base + IOPCMD_DMA_ID)) >= 0)
    guest_back_edge(c, IOPCMD_WAIT_ENTRY);
}
GUEST_FUNCTION(iopcmd_wait_previous, 0x1d59a0)

void iopcmd_flush(GuestContext& c) {
  iopcmd_batch_send(c, IOPCMD_BASE);
  shared_return_void(c);
  iopcmd_print_messages(c, IOPCMD_BASE);
}
GUEST_FUNCTION(iopcmd_flush, 0x1d52b0)

// Each message is IOP text: it is printed as the argument of a fixed "%s", never as a format. A
// count past the 32 slots prints the slots there are.
void iopcmd_print_messages(GuestContext& c, u32 base) {
  const auto queued = [&] {
    return std::min(s32(mem_load32(base + IOPCMD_MSG_COUNT)), s32(IOPCMD_MESSAGE_SLOTS));
  };
  if (queued() > 0) {
    for (s32 k = 0;; ++k) {
      iopcmd_log_as_text(c, base + IOPCMD_MSG_SLOTS + IOPCMD_MESSAGE_BYTES * u32(k));
      if (!(k + 1 < queued())) break;
      guest_back_edge(c, IOPCMD_PRINT_ENTRY);
    }
  }
  mem_store32(base + IOPCMD_MSG_COUNT, 0);
}
GUEST_FUNCTION(iopcmd_print_messages, 0x1d5a80)

void iopcmd_rpc_call(GuestContext& c, u32 fn, u32 send, u32 send_size, u32 wait) {
  while (sifrpc_busy(c, IOPCMD_CLIENT_AT) != 0) guest_back_edge(c, IOPCMD_RPC_CALL_ENTRY);
  sifrpc_call(c, IOPCMD_CLIENT_AT, fn, RPC_NOWAIT, send, send_size, IOPCMD_RPC_REPLY_AT, 128, 0, 0);
  if (wait == 0) return;
  while (sifrpc_busy(c, IOPCMD_CLIENT_AT) != 0) guest_back_edge(c, IOPCMD_RPC_CALL_ENTRY);
}
GUEST_FUNCTION(iopcmd_rpc_call, 0x1d5540)

// Runs in the SIF interrupt, which may cut into code holding values in any float register.
void iopcmd_response_irq(GuestContext& c) {
  const u32 save = os_frame_push(c, IOPCMD_FPR_SAVE_BYTES);
  for (u32 i = 0; i < 32; ++i) mem_store32(save + 4 * i, c.fpr[i].u);
  iopcmd_process_responses(c);
  for (u32 i = 0; i < 32; ++i) c.fpr[i].u = mem_load32(save + 4 * i);
  os_frame_pop(c, IOPCMD_FPR_SAVE_BYTES);
}
GUEST_FUNCTION(iopcmd_response_irq, 0x1d5610)

// The count comes from the IOP: it is taken no further than the response buffer's 512 records,
// and a record type beyond the three-entry handler table is skipped.
void iopcmd_process_responses(GuestContext& c) {
  const u32 response = mem_load32(IOPCMD_RESPONSE_PTR_AT);
  s32 n = s32(mem_load32(response));
  if (n > s32(IOPCMD_BATCH_RECORDS)) n = s32(IOPCMD_BATCH_RECORDS);
  u32 p = response + IOPCMD_FIRST_RECORD;
  for (s32 k = 0; k < n; ++k, p += IOPCMD_RECORD_BYTES) {
    const u32 type = mem_load32(p + CMDREC_TYPE);
    if (type >= IOPCMD_HANDLER_TYPES) continue;
    const u32 handler = mem_load32(IOPCMD_HANDLERS_AT + 4 * type);
    if (handler != 0) ps2_invoke<void>(c, handler, p);
  }
  mem_store32(IOPCMD_ACKED_AT, mem_load32(IOPCMD_ACKED_AT) + 1);
}
GUEST_FUNCTION(iopcmd_process_responses, 0x1d53b0)

// The text is the IOP's: it is taken no further than its record's last byte.
void iopcmd_message_response(GuestContext& c, u32 record) {
  if (mem_load32(record + IOPCMD_MSG_KIND) != 0) return;
  const s32 k = s32(mem_load32(IOPCMD_MSG_COUNT_AT));
  if (!(k < s32(IOPCMD_MESSAGE_SLOTS))) return;
  mem_store32(IOPCMD_MSG_COUNT_AT, u32(k + 1));
  const u32 format =
      mem_load32(record + IOPCMD_MSG_SELECTOR) == 0 ? IOPCMD_FMT_MESSAGE : IOPCMD_FMT_MESSAGE_OTHER;
  const u32 text = os_frame_push(c, 48);
  iop_copy_bounded(text, record + IOPCMD_MSG_TEXT, IOPCMD_MSG_TEXT_BYTES + 1);
  snprintf_args(c, IOPCMD_MSG_SLOTS_AT + IOPCMD_MESSAGE_BYTES * u32(k), IOPCMD_MESSAGE_BYTES,
                format, {u64(text)});
  os_frame_pop(c, 48);
}
GUEST_FUNCTION(iopcmd_message_response, 0x1d5460)

}  // namespace guest
