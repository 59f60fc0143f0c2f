// The KvAudio link: the RPC client's block, the bind and handshake that report the module's
// sound-memory window, the window reset and the text call. Per-voice traffic goes through the
// command batch instead; these calls use the console's SIF RPC client directly.
#include "guest/platform/iop_clients.h"
#include "guest/sound/sound.h"
#include "guest/system/iop_layout.h"
#include "guest/system/system.h"

namespace guest {

void sound_rpc_call(GuestContext& c, u32 fn, u32 send, u32 send_size, u32 wait) {
  while (sifrpc_busy(c, SIL_CLIENT) != 0) guest_back_edge(c, 0x264c30);
  sifrpc_call(c, SIL_CLIENT, fn, RPC_NOWAIT, send, send_size, SIL_RECV, SIL_RECV_BYTES,
              SOUND_EMPTY_FUNCTION, 0);
  if (wait == 0) return;
  while (sifrpc_busy(c, SIL_CLIENT) != 0) guest_back_edge(c, 0x264c30);
}
GUEST_FUNCTION(sound_rpc_call, 0x264c30)

// The server is asked again until it binds; a reply other than the module's magic is logged.
void sound_iop_bind(GuestContext& c, u32 sink) {
  iopcmd_table_set(c, iop_layout::CMDREC_TYPE_SOUND, SOUND_IOP_ON_RESPONSE);
  mem_store32(SIL_SINK, sink);
  mem_store32(SIL_SEND_UNCACHED, SIL_SEND | iop_layout::IOP_UNCACHED);
  mem_store32(SIL_RECV_UNCACHED, SIL_RECV | iop_layout::IOP_UNCACHED);
  while (true) {
    sifrpc_bind(c, SIL_CLIENT, SOUND_KVAUDIO_SERVER, 0);
    if (mem_load32(SIL_CLIENT + RPC_CLIENT_SERVER) != 0) break;
    guest_back_edge(c, 0x263840);
  }
  iop_layout::iop_copy_bounded(SIL_SEND, SOUND_MODULE_NAME, SIL_SEND_BYTES);
  sound_rpc_call(c, SOUND_RPC_HANDSHAKE, SIL_SEND, SIL_SEND_BYTES, 1);
  const u32 reply = mem_load32(SIL_RECV_UNCACHED);
  const u32 magic = mem_load32(reply);
  if (magic != SOUND_HANDSHAKE_MAGIC)
    log_printf(c, SOUND_FMT_HANDSHAKE, SOUND_HANDSHAKE_MAGIC, magic);
  mem_store32(SIL_SAMPLE_FREE, mem_load32(reply + 4));
  mem_store32(SIL_SAMPLE_NEXT, mem_load32(reply + 8));
  mem_store32(SIL_HANDSHAKE_WORD3, mem_load32(reply + 12));
  log_printf(c, SOUND_FMT_MODULE_WORD, mem_load32(SIL_HANDSHAKE_WORD3));
  log_printf(c, SOUND_FMT_FREE_BYTES, mem_load32(SIL_SAMPLE_FREE));
  mem_store32(SIL_OUTPUT_MODE, 2);
}
GUEST_FUNCTION(sound_iop_bind, 0x263840)

void sound_iop_reset(GuestContext& c) {
  sound_rpc_call(c, SOUND_RPC_RESET, SIL_SEND, 0, 1);
  const u32 reply = mem_load32(SIL_RECV_UNCACHED);
  mem_store32(SIL_SAMPLE_FREE, mem_load32(reply + 4));
  mem_store32(SIL_SAMPLE_NEXT, mem_load32(reply + 8));
}
GUEST_FUNCTION(sound_iop_reset, 0x263960)

// A text of 64 characters or more is cut to 63.
void sound_iop_send_name(GuestContext& c, u32 text) {
  iop_layout::iop_copy_bounded(SIL_SEND, text, SIL_SEND_BYTES);
  sound_rpc_call(c, SOUND_RPC_TEXT, SIL_SEND, SIL_SEND_BYTES, 1);
}
GUEST_FUNCTION(sound_iop_send_name, 0x2639c0)

}  // namespace guest
