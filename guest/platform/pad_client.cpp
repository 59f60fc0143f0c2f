// The pad client: opens a (port, slot) on a 256-byte area that the IOP's pad service fills with
// two 128-byte records at every vertical blank, the newer one marked by the higher update count,
// and reads the pad's state and data from the newer record. Mode, pressure and actuator requests go
// to the pad service, which acknowledges them; a request shows as "executing" to the next state
// poll, as a request in flight does on the console.
#include "guest/platform/client_memory.h"
#include "guest/platform/iop_clients.h"

namespace guest {
namespace pad_impl {

using namespace client_memory;

constexpr u32 PADMAN_ID = 0x80000100;
constexpr u32 PORTS = 2, SLOTS = 4;
constexpr u32 RECORD_BYTES = 128;

// Pad service commands (send data +0; +4 port, +8 slot, +16 argument, +20 six actuator bytes).
constexpr u32 CMD_OPEN = 1, CMD_CLOSE = 2, CMD_MAIN_MODE = 3, CMD_PRESSURE_ON = 4,
              CMD_PRESSURE_OFF = 5, CMD_ACTUATOR_ALIGN = 6;
constexpr u32 PAD_RPC_FN = 1, SEND_BYTES = 32, ACK_WORD = 12;

// PadRecord fields.
constexpr u32 REC_COUNTER = 88, REC_DATA_BYTES = 96, REC_STATE = 112;

// Per (port, slot): +0 area, +4 open, +8 request waiting to be seen, +16 six actuator bytes.
constexpr u32 PS_AREA = 0, PS_OPEN = 4, PS_REQUEST = 8, PS_ACTUATORS = 16, PS_BYTES = 32;
constexpr u32 ACTUATOR_BYTES = 6, ACTUATORS = 2;

constexpr u32 STARTED = PAD_STATE;

bool valid(u32 port, u32 slot) { return port < PORTS && slot < SLOTS; }
u32 entry(u32 port, u32 slot) { return PAD_PORTS + PS_BYTES * (port * SLOTS + slot); }
bool is_open(u32 port, u32 slot) { return valid(port, slot) && mem_load32(entry(port, slot) + PS_OPEN); }

// The newer of the two records, 0 before the first was written.
u32 newest_record(u32 port, u32 slot) {
  u32 area = mem_load32(entry(port, slot) + PS_AREA);
  u32 first = mem_load32(area + REC_COUNTER), second = mem_load32(area + RECORD_BYTES + REC_COUNTER);
  if (first == 0 && second == 0) return 0;
  return s32(second - first) > 0 ? area + RECORD_BYTES : area;
}

s32 record_state(u32 port, u32 slot) {
  u32 rec = newest_record(port, slot);
  return rec ? s32(mem_load16(rec + REC_STATE)) : PAD_STATE_DISCONNECTED;
}

bool stable(u32 port, u32 slot) {
  return is_open(port, slot) && record_state(port, slot) == PAD_STATE_STABLE;
}

// One command to the pad service; true when it acknowledged.
bool command(GuestContext& c, u32 cmd, u32 port, u32 slot, u32 arg, u32 actuators = 0) {
  memset(c, PAD_SEND, 0, SEND_BYTES);
  mem_store32(PAD_SEND, cmd);
  mem_store32(PAD_SEND + 4, port);
  mem_store32(PAD_SEND + 8, slot);
  mem_store32(PAD_SEND + 16, arg);
  if (actuators)
    for (u32 i = 0; i < ACTUATOR_BYTES; ++i) mem_store8(PAD_SEND + 20 + i, mem_load8(actuators + i));
  memset(c, PAD_REPLY, 0, SEND_BYTES);
  if (sifrpc_call(c, CLIENT_PAD, PAD_RPC_FN, 0, PAD_SEND, SEND_BYTES, PAD_REPLY, SEND_BYTES, 0, 0) <
      0)
    return false;
  return mem_load32(PAD_REPLY + ACK_WORD) == 1;
}

// A request to a stable pad; the next state poll sees it executing.
s32 request(GuestContext& c, u32 cmd, u32 port, u32 slot, u32 arg, u32 actuators = 0) {
  if (!stable(port, slot) || !command(c, cmd, port, slot, arg, actuators)) return 0;
  mem_store32(entry(port, slot) + PS_REQUEST, 1);
  return 1;
}

}  // namespace pad_impl

s32 pad_client_init(GuestContext& c, u32) {
  using namespace pad_impl;
  if (mem_load32(STARTED)) return 1;
  if (!client_bound(c, CLIENT_PAD, PADMAN_ID)) return 0;
  memset(c, PAD_PORTS, 0, PS_BYTES * PORTS * SLOTS);
  mem_store32(STARTED, 1);
  return 1;
}

s32 pad_client_end(GuestContext& c) {
  using namespace pad_impl;
  for (u32 port = 0; port < PORTS; ++port)
    for (u32 slot = 0; slot < SLOTS; ++slot)
      if (is_open(port, slot)) pad_client_port_close(c, port, slot);
  mem_store32(STARTED, 0);
  return 1;
}

s32 pad_client_port_open(GuestContext& c, u32 port, u32 slot, u32 area) {
  using namespace pad_impl;
  if (!mem_load32(STARTED) || !valid(port, slot)) return 0;
  if (!command(c, CMD_OPEN, port, slot, area)) return 0;
  const u32 e = entry(port, slot);
  memset(c, e, 0, PS_BYTES);
  mem_store32(e + PS_AREA, area);
  mem_store32(e + PS_OPEN, 1);
  return 1;
}

s32 pad_client_port_close(GuestContext& c, u32 port, u32 slot) {
  using namespace pad_impl;
  if (!is_open(port, slot)) return 0;
  command(c, CMD_CLOSE, port, slot, 0);
  memset(c, entry(port, slot), 0, PS_BYTES);
  return 1;
}

s32 pad_client_get_state(GuestContext&, u32 port, u32 slot) {
  using namespace pad_impl;
  if (!is_open(port, slot)) return PAD_STATE_DISCONNECTED;
  s32 state = record_state(port, slot);
  const u32 e = entry(port, slot);
  if (state == PAD_STATE_STABLE && mem_load32(e + PS_REQUEST)) {
    mem_store32(e + PS_REQUEST, 0);
    return PAD_STATE_EXECUTING;
  }
  return state;
}

u32 pad_client_read(GuestContext&, u32 port, u32 slot, u32 data) {
  using namespace pad_impl;
  if (!is_open(port, slot)) return 0;
  u32 rec = newest_record(port, slot);
  if (!rec) return 0;
  u32 n = mem_load32(rec + REC_DATA_BYTES);
  if (n > PAD_DATA_BYTES) n = PAD_DATA_BYTES;
  for (u32 i = 0; i < n; ++i) mem_store8(data + i, mem_load8(rec + i));
  return n;
}

s32 pad_client_set_main_mode(GuestContext& c, u32 port, u32 slot, u32 mode, u32 lock) {
  using namespace pad_impl;
  return request(c, CMD_MAIN_MODE, port, slot, (mode & 0xff) | (lock & 0xff) << 8);
}

s32 pad_client_enter_pressure_mode(GuestContext& c, u32 port, u32 slot) {
  using namespace pad_impl;
  return request(c, CMD_PRESSURE_ON, port, slot, 0);
}

s32 pad_client_exit_pressure_mode(GuestContext& c, u32 port, u32 slot) {
  using namespace pad_impl;
  return request(c, CMD_PRESSURE_OFF, port, slot, 0);
}

s32 pad_client_actuator_info(GuestContext&, u32 port, u32 slot, s32 actuator, s32) {
  using namespace pad_impl;
  if (!stable(port, slot)) return 0;
  return actuator == -1 ? s32(ACTUATORS) : 0;
}

s32 pad_client_set_actuator_align(GuestContext& c, u32 port, u32 slot, u32 data) {
  using namespace pad_impl;
  return request(c, CMD_ACTUATOR_ALIGN, port, slot, 0, data);
}

s32 pad_client_set_actuator_direct(GuestContext&, u32 port, u32 slot, u32 data) {
  using namespace pad_impl;
  if (!is_open(port, slot)) return 0;
  const u32 e = entry(port, slot);
  for (u32 i = 0; i < ACTUATOR_BYTES; ++i) mem_store8(e + PS_ACTUATORS + i, mem_load8(data + i));
  return 1;
}

}  // namespace guest
