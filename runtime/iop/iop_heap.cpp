// IOP heap and module loader servers.
#include "runtime/iop/iop_heap.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "runtime/core/heap_refusal.h"
#include "runtime/host/diag.h"
#include "runtime/iop/bink_iop.h"

namespace {

constexpr u32 MODULE_ID_FIRST = 10;
constexpr u32 MARKER_LAST_OFFSET = 0x1ff3;  // searched within the first 8 KiB of the image
constexpr char BINK_MARKER[] = "RAD_IOP_SIDE";
constexpr u32 BINK_MARKER_LENGTH = sizeof BINK_MARKER - 1;
constexpr u32 LOAD_ARGS_OFFSET = 260;

u32 g_module_id = MODULE_ID_FIRST;

// Text at `p` up to a NUL, at most `limit` bytes.
std::string iop_text(const u8* p, u32 limit) {
  const char* s = reinterpret_cast<const char*>(p);
  return std::string(s, strnlen(s, limit));
}

// Whether the image at IOP address `image` carries the marker at an offset from 0 to 0x1ff3
// (only the part of the image that lies inside IOP RAM is searched).
bool image_has_bink_marker(u32 image) {
  u32 left = iop_ram_left(image);
  if (left < BINK_MARKER_LENGTH) return false;
  u32 last = std::min(MARKER_LAST_OFFSET, left - BINK_MARKER_LENGTH);
  const u8* p = iop_ram_ptr(image);
  for (u32 off = 0; off <= last; ++off)
    if (std::memcmp(p + off, BINK_MARKER, BINK_MARKER_LENGTH) == 0) return true;
  return false;
}

void load_from_buffer(const u8* send) {
  u32 image = iop_get32(send);
  u32 args_length = iop_get32(send + 4);
  const u8* args = send + LOAD_ARGS_OFFSET;
  bool bink = image_has_bink_marker(image);

  char line[512];
  int at = std::snprintf(line, sizeof line, "[iop] loadfile buffer @%08x%s req:", image,
                         bink ? " = Bink RAD_IOP_SIDE" : "");
  for (u32 i = 0; i < 16; ++i)
    at += std::snprintf(line + at, sizeof line - at, " %08x", iop_get32(send + 4 * i));
  std::snprintf(line + at, sizeof line - at, " | args@260: %08x %08x \"%s\"\n", iop_get32(args),
                iop_get32(args + 4), iop_text(args, 32).c_str());
  host::diag("%s", line);

  if (!bink) return;
  u32 id = 11;
  if (args_length != 0 && std::isdigit(args[0])) {
    // The decimal number at the start of the argument text (within the receive buffer).
    id = 0;
    for (u32 i = 0; i < IOP_RPC_BUFFER_SIZE - LOAD_ARGS_OFFSET && std::isdigit(args[i]); ++i)
      id = id * 10 + u32(args[i] - '0');
  }
  bink_command_id = id;
  sif_queue_packet2(id, 3, nullptr, 0, 0, nullptr, 0);
  bink_iop_timer_start();
}

void reply_word(u8* reply, u32* reply_size, u32 value) {
  iop_put32(reply, value);
  *reply_size = std::min(*reply_size, 4u);
}

}  // namespace

void iop_heap_reset() { g_module_id = MODULE_ID_FIRST; }

void iopheap_server(u32 fn, const u8* send, u32, u8* reply, u32* reply_size, u32) {
  switch (fn) {
    case 1: {
      // The refusal switch's block answers 0, as the console's heap answers when it has no room.
      const u32 bytes = iop_get32(send);
      reply_word(reply, reply_size, heap_refused(GuestHeap::IOP, bytes) ? 0 : iop_ram_alloc(bytes));
      return;
    }
    case 2:  // free: IOP memory is never given back
      break;
    case 3:
      host::diag("[iop] LoadIopHeap(\"%s\") not implemented\n",
                 iop_text(send + 4, IOP_RPC_BUFFER_SIZE - 4).c_str());
      break;
    default:
      host::diag("[iop] heap fn %u\n", fn);
      break;
  }
  reply_word(reply, reply_size, 0);
}

void loadfile_server(u32 fn, const u8* send, u32, u8* reply, u32* reply_size, u32) {
  if (fn == 255) {
    reply_word(reply, reply_size, 0x30303033);  // "3000"
    return;
  }
  if (fn == 6)
    load_from_buffer(send);
  else
    host::diag("[iop] loadfile fn=%u \"%s\"\n", fn, iop_text(send + 8, 64).c_str());
  iop_put32(reply, g_module_id++);
  iop_put32(reply + 4, 0);
  *reply_size = std::min(*reply_size, 8u);
}
