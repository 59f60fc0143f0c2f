// KvIOP server and the command batch.
#include "runtime/iop/kviop.h"

#include <algorithm>
#include <cstring>

#include "runtime/host/diag.h"
#include "runtime/host/env.h"
#include "runtime/iop/kvaudio.h"
#include "runtime/iop/kvfile.h"

namespace {

u32 g_batch_area = 0;   // IOP address, allocated by the first init call
u32 g_ee_response = 0;  // 0: answers are not sent
bool g_kviop_trace = false;
u8 g_responses[KVIOP_RESPONSE_BLOCK_BYTES];  // u32 count, then the answer records
u32 g_response_count = 0;

// The answers collected so far dropped, their bytes zeroed: a packet carries 128 bytes past its
// last answer, which must never bring back an answer an earlier batch sent or dropped.
void responses_clear() {
  std::memset(g_responses, 0, 4 + KVIOP_RECORD_BYTES * g_response_count);
  g_response_count = 0;
}

}  // namespace

void kviop_reset() {
  g_batch_area = 0;
  g_ee_response = 0;
  g_kviop_trace = false;
  g_response_count = 0;
  std::memset(g_responses, 0, sizeof g_responses);
}

u8* kviop_response_add(u32 type, u32 size) {
  if (g_response_count >= KVIOP_MAX_RESPONSES) {
    host::diag("[kviop] response overflow\n");
    return nullptr;
  }
  u8* r = g_responses + 4 + KVIOP_RECORD_BYTES * g_response_count++;
  std::memset(r, 0, KVIOP_RECORD_BYTES);
  iop_put32(r, type);
  iop_put32(r + 4, size);
  return r;
}

void kviop_server(u32 fn, const u8* send, u32, u8* reply, u32* reply_size, u32) {
  switch (fn) {
    case 0:
      g_ee_response = iop_get32(send);
      if (!g_batch_area) g_batch_area = iop_ram_alloc(KVIOP_BATCH_AREA_BYTES);
      iop_put32(reply, 1);
      iop_put32(reply + 4, g_batch_area);
      iop_put32(reply + 8, 0x100000);
      *reply_size = std::min(*reply_size, 12u);
      g_kviop_trace = host::env_set("PS2_TRACE");
      host::diag("[kviop] init: EE response buffer %08x, mData %08x\n", g_ee_response,
                 g_batch_area);
      return;
    case 2:
      responses_clear();
      return;
    case 3:
      return;
    default:
      host::diag("[kviop] rpc fn %u\n", fn);
      return;
  }
}

void iop_game_batch() {
  u8 word[4];
  iop_ram_read(g_batch_area, word, 4);
  u32 count = iop_get32(word);
  if (count > KVIOP_MAX_RECORDS) {
    host::diag("[kviop] bad batch count %u\n", count);
    return;
  }
  for (u32 i = 0; i < count; ++i) {
    u8 record[KVIOP_RECORD_BYTES];
    iop_ram_read(g_batch_area + 4 + KVIOP_RECORD_BYTES * i, record, sizeof record);
    u32 type = iop_get32(record);
    if (g_kviop_trace)
      host::diag("[kviop] cmd type=%u: %08x %08x %08x %08x %08x %08x %08x %08x\n", type,
                 iop_get32(record + 4), iop_get32(record + 8), iop_get32(record + 12),
                 iop_get32(record + 16), iop_get32(record + 20), iop_get32(record + 24),
                 iop_get32(record + 28), iop_get32(record + 32));
    if (type == KVIOP_TYPE_SOUND)
      audio_command(record);
    else if (type == KVIOP_TYPE_FILE)
      kvfile_batch_command(record);
    else
      host::diag("[kviop] unknown command type %u\n", type);
  }
  if (!g_ee_response) return;  // the answers wait for a batch that can send them
  iop_put32(g_responses, g_response_count);
  u32 length = std::min(g_response_count * KVIOP_RECORD_BYTES + 128, KVIOP_RESPONSE_BLOCK_BYTES);
  sif_queue_packet(KVIOP_RESPONSE_PACKET, nullptr, 0, g_ee_response, g_responses, length);
  responses_clear();
}
