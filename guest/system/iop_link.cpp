// IOP link start-up: the IOP is rebooted with the game's module set, the console's SIF clients
// come up, the game's IOP modules are loaded one by one, and the IOP command module is connected
// to its server KvIOP with the handshake that names the response buffer and the batch address.
#include <string>

#include "guest/oslib/oslib.h"
#include "guest/platform/iop_clients.h"
#include "guest/platform/libc.h"
#include "guest/system/iop_layout.h"
#include "guest/system/system.h"
#include "runtime/core/fatal.h"

namespace guest {
namespace iop_link_detail {

using namespace iop_layout;

constexpr u32 LINK_BOOT_MEDIA_FLAG = 0x373860;   // u8, guest data
constexpr u32 LINK_SKIP_REBOOT_FLAG = 0x373868;  // u8, guest data
constexpr u32 LINK_FIXED_PREFIX = 0x3805a8;
constexpr u32 LINK_FMT_REBOOT_FIXED = 0x3805c0, LINK_FMT_REBOOT_ROOT = 0x3805e0;
constexpr u32 LINK_FMT_MODULE_FIXED = 0x3806c0, LINK_FMT_MODULE_ROOT = 0x3806d0;
constexpr u32 LINK_LOG_REBOOT_PATH = 0x380600, LINK_LOG_MODULE_PATH = 0x3806e0;
constexpr u32 LINK_LOG_DONE = 0x380620, LINK_LOG_SYNC = 0x380630, LINK_LOG_SIF = 0x380650,
              LINK_LOG_HANDSHAKE_REFUSED = 0x380670;

constexpr u32 LINK_PATH_BUFFER_BYTES = 256;
constexpr u32 LINK_CMD_TABLE_COUNT = 36;
constexpr u32 LINK_HANDSHAKE_SEND_BYTES = 4;

constexpr u32 LINK_RESET_ENTRY = 0x1d4f10, LINK_BIND_ENTRY = 0x1d5080;

}  // namespace iop_link_detail

using namespace iop_link_detail;

// The reboot path is built in a 256-byte buffer with a bounded format.
void iop_link_reset(GuestContext& c) {
  if (mem_load8(LINK_SKIP_REBOOT_FLAG) == 0) {
    const u32 path = os_frame_push(c, LINK_PATH_BUFFER_BYTES);
    if (mem_load8(LINK_BOOT_MEDIA_FLAG) != 0)
      snprintf_args(c, path, LINK_PATH_BUFFER_BYTES, LINK_FMT_REBOOT_FIXED,
                    {u64(LINK_FIXED_PREFIX)});
    else
      snprintf_args(c, path, LINK_PATH_BUFFER_BYTES, LINK_FMT_REBOOT_ROOT,
                    {u64(iopcmd_stream_table(c))});
    log_printf(c, LINK_LOG_REBOOT_PATH, path);
    while (sif_iop_reboot(c, path) == 0) guest_back_edge(c, LINK_RESET_ENTRY);
    log_printf(c, LINK_LOG_DONE);
    os_frame_pop(c, LINK_PATH_BUFFER_BYTES);
  }
  log_printf(c, LINK_LOG_SYNC);
  while (sif_iop_sync(c) == 0) guest_back_edge(c, LINK_RESET_ENTRY);
  log_printf(c, LINK_LOG_DONE);
  log_printf(c, LINK_LOG_SIF);
  sifrpc_init(c, 0);
  sif_cmd_init(c);
  log_printf(c, LINK_LOG_DONE);
  iopcmd_file_cd_init(c);
  fio_reset(c);
  iopheap_init(c);
  for (u32 type = 0; type < IOPCMD_HANDLER_TYPES; ++type)
    mem_store32(IOPCMD_HANDLERS_AT + 4 * type, 0);
  iopcmd_table_set(c, 0, IOPCMD_MESSAGE_RESPONSE_ENTRY);
  mem_store32(IOPCMD_MSG_COUNT_AT, 0);
}
GUEST_FUNCTION(iop_link_reset, 0x1d4f10)

// A module that fails to load ends start-up: after its log line the program stops with a fatal
// message naming the path.
void iop_module_load(GuestContext& c, u32 name, u32 a1, u32 a2, u32 a3, u32 log_only) {
  const bool boot_media = mem_load8(LINK_BOOT_MEDIA_FLAG) != 0;
  const bool load = boot_media ? (a1 != 0 || a3 != 0) : a2 != 0;
  if (!load) return;
  const u32 path = os_frame_push(c, LINK_PATH_BUFFER_BYTES);
  if (!boot_media || a3 != 0)
    snprintf_args(c, path, LINK_PATH_BUFFER_BYTES, LINK_FMT_MODULE_ROOT,
                  {u64(iopcmd_stream_table(c)), u64(name)});
  else
    snprintf_args(c, path, LINK_PATH_BUFFER_BYTES, LINK_FMT_MODULE_FIXED,
                  {u64(LINK_FIXED_PREFIX), u64(name)});
  log_printf(c, LINK_LOG_MODULE_PATH, path);
  if (log_only == 0 && sif_load_module(c, path, 0, 0) < 0) {
    std::string text;
    for (u32 i = 0; i < LINK_PATH_BUFFER_BYTES && mem_load8(path + i) != 0; ++i)
      text += char(mem_load8(path + i));
    guest_ramdump();
    guest_fatal("IOP module load failed: \"%s\"; start-up cannot go on", text.c_str());
  }
  log_printf(c, LINK_LOG_DONE);
  os_frame_pop(c, LINK_PATH_BUFFER_BYTES);
}
GUEST_FUNCTION(iop_module_load, 0x1d5190)

void iop_link_bind(GuestContext& c) {
  iopcmd_init(c, IOPCMD_BASE);
  os_intr_disable(c);
  sif_set_cmd_buffer(c, IOPCMD_CMD_TABLE_AT, LINK_CMD_TABLE_COUNT);
  // The table holds 36 bytes, not 36 entries: the KvIOP client record follows it.
  sif_set_cmd_buffer_bytes(c, IOPCMD_CLIENT_AT - IOPCMD_CMD_TABLE_AT);
  sif_add_cmd_handler(c, IOPCMD_SIF_RESPONSE, IOPCMD_RESPONSE_IRQ_ENTRY, 0);
  os_intr_enable(c);
  do {
    sifrpc_bind(c, IOPCMD_CLIENT_AT, IOPCMD_KVIOP_SERVER, 0);
    guest_back_edge(c, LINK_BIND_ENTRY);
  } while (mem_load32(IOPCMD_CLIENT_AT + RPC_CLIENT_SERVER) == 0);
  mem_store32(IOPCMD_BASE, IOPCMD_RESPONSE_AT);
  iopcmd_rpc_call(c, 0, IOPCMD_BASE, LINK_HANDSHAKE_SEND_BYTES, 1);
  const u32 reply = mem_load32(IOPCMD_REPLY_PTR_AT);
  if (mem_load32(reply) != 1) log_printf(c, LINK_LOG_HANDSHAKE_REFUSED);
  mem_store32(IOPCMD_IOP_BATCH_AT, mem_load32(reply + 4));
  mem_store32(IOPCMD_REPLY_WORD2_AT, mem_load32(reply + 8));
}
GUEST_FUNCTION(iop_link_bind, 0x1d5080)

}  // namespace guest
