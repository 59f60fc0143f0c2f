// The pad-port object: one console pad port as the pad device drives it. Opening a port clears
// its input area and opens the console's pad client on it (the pad service then writes its pad
// records there); the set-up asks the pad for locked analog mode, pressure mode and the actuator
// alignment; polling stores the pad state that the status reports. The key tables of the
// executable name each input by a one-bit key.
#include "guest/platform/cxx.h"
#include "guest/platform/iop_clients.h"
#include "guest/platform/libc.h"
#include "guest/system/pad_private.h"

namespace guest {

using namespace pad_detail;

namespace pad_port_detail {

// The loops as the watchdog sees them: the entries of the functions they lie in.
constexpr u32 SETUP_WAIT_LOOP = 0x1c46f0, SETUP_EXECUTING_LOOP = 0x1c46f0;
constexpr u32 KEY_TABLE_LOOP = 0x1c5980;
constexpr u32 MAIN_MODE_ANALOG = 1, MAIN_MODE_LOCK = 3;

// Polls until the pad state is settled: no pad (0), lost (2) or stable (6).
void wait_settled(GuestContext& c, u32 index, u32 slot) {
  for (;;) {
    const s32 state = pad_client_get_state(c, index, slot);
    if (state == 0 || state == 2 || state == PAD_STATE_STABLE) return;
    guest_back_edge(c, SETUP_WAIT_LOOP);
  }
}

// The value of the first {key, value} pair whose key matches, or `missing`.
u32 key_table_find(GuestContext& c, u32 table, u32 pairs, u32 key, u32 missing) {
  for (u32 i = 0; i < pairs; ++i) {
    if (mem_load32(table + 8 * i) == key) return mem_load32(table + 8 * i + 4);
    guest_back_edge(c, KEY_TABLE_LOOP);
  }
  return missing;
}

}  // namespace pad_port_detail

using namespace pad_port_detail;

u32 padport_ctor(GuestContext& c, u32 port) {
  mem_store32(port + PORT_VTABLE, VT_PORT_BASE);
  mem_store32(port + PORT_VTABLE, VT_PORT_MID);
  mem_store32(port + PORT_VTABLE, VT_PORT);
  mem_store8(port + PORT_FLAG44, 0);
  mem_store8(port + PORT_ACTIVE, 0);
  mem_store32(port + PORT_DEAD_ZONE, PORT_DEAD_ZONE_START);
  mem_storef(port + PORT_PARAM40, 0.0f);
  memset(c, AREA_BASE, 0, AREA_ALL_BYTES);  // every construction clears both ports' areas
  return port;
}
GUEST_FUNCTION(padport_ctor, 0x1c3d50)

u32 padport_base_dtor(GuestContext& c, u32 port, u32 flags) {
  if (port == 0) return 0;
  mem_store32(port + PORT_VTABLE, VT_PORT_BASE);
  if (s16(flags) > 0) operator_delete(c, port);
  return port;
}
GUEST_FUNCTION(padport_base_dtor, 0x1c3d00)

u32 padport_is_active(GuestContext&, u32 port) { return mem_load8(port + PORT_ACTIVE); }
GUEST_FUNCTION(padport_is_active, 0x1c3dd0)

// A port or slot with no input area opens nothing.
u32 padport_open(GuestContext& c, u32, u32 index, u32 slot) {
  const u32 area = pad_area_held(index, slot, "padport_open");
  if (area == 0) return 0;
  memset(c, area, 0, AREA_SLOT_STRIDE);
  if (pad_client_port_open(c, index, slot, area) != 1) return 0;
  padrec_port_setup(c, index, slot);
  return 1;
}
GUEST_FUNCTION(padport_open, 0x1c3de0)

u32 padport_close(GuestContext& c, u32 port, u32 index) {
  if (mem_load8(port + PORT_ACTIVE) != 0) {
    pad_client_port_close(c, index, 0);
    mem_store8(port + PORT_ACTIVE, 0);
    mem_store32(port + PORT_SLOT, u32(-1));
    mem_store32(port + PORT_INDEX, u32(-1));
  }
  return 1;
}
GUEST_FUNCTION(padport_close, 0x1c3e80)

void padport_poll_state(GuestContext& c, u32, u32 index, u32 slot) {
  const u32 area = pad_area_held(index, slot, "padport_poll_state");
  if (area != 0) mem_store32(area + AREA_PAD_STATE, u32(pad_client_get_state(c, index, slot)));
}
GUEST_FUNCTION(padport_poll_state, 0x1c4620)

// A port or slot with no input area has no pad.
s32 padport_status(GuestContext&, u32, u32 index, u32 slot) {
  const u32 area = pad_area_held(index, slot, "padport_status");
  if (area == 0) return PORT_STATUS_NONE;
  switch (s32(mem_load32(area + AREA_PAD_STATE))) {
    case 6: return PORT_STATUS_READY;
    case 0:
    case 2: return PORT_STATUS_NONE;
    case 1:
    case 5: return PORT_STATUS_BUSY;
    default: return PORT_STATUS_OTHER;
  }
}
GUEST_FUNCTION(padport_status, 0x1c4850)

u32 padport_is_ready(GuestContext& c, u32 port, u32 index, u32 slot) {
  return cxx_vcall<s32>(c, port, PORT_OP_STATUS, index, slot) == PORT_STATUS_READY ? 1 : 0;
}
GUEST_FUNCTION(padport_is_ready, 0x1c4690)

u32 padport_setup(GuestContext& c, u32, u32 index, u32 slot) {
  const u32 align = os_frame_push(c, 16);
  for (u32 i = 0; i < ACTUATOR_BYTES; ++i) mem_store8(align + i, mem_load8(ACTUATOR_ALIGN + i));
  wait_settled(c, index, slot);
  pad_client_set_main_mode(c, index, slot, MAIN_MODE_ANALOG, MAIN_MODE_LOCK);
  wait_settled(c, index, slot);
  if (pad_client_enter_pressure_mode(c, index, slot) == 1) {
    while (pad_client_get_state(c, index, slot) != PAD_STATE_EXECUTING)
      guest_back_edge(c, SETUP_EXECUTING_LOOP);
    if (pad_client_actuator_info(c, index, slot, -1, 0) != 0)
      pad_client_set_actuator_align(c, index, slot, align);
    wait_settled(c, index, slot);
  }
  os_frame_pop(c, 16);
  return 1;
}
GUEST_FUNCTION(padport_setup, 0x1c46f0)

s32 padport_key_byte_index(GuestContext& c, u32, u32 key) {
  return s32(key_table_find(c, KEY_BYTE_TABLE, KEY_BYTE_PAIRS, key, u32(-1)));
}
GUEST_FUNCTION(padport_key_byte_index, 0x1c5980)

u32 padport_key_bits(GuestContext& c, u32, u32 key) {
  return key_table_find(c, KEY_BITS_TABLE, KEY_BITS_PAIRS, key, 0);
}
GUEST_FUNCTION(padport_key_bits, 0x1c59d0)

u32 padport_is_pressure_key(GuestContext&, u32, u32 key) {
  for (u32 k : PRESSURE_KEYS)
    if (k == key) return 1;
  return 0;
}
GUEST_FUNCTION(padport_is_pressure_key, 0x1c5c50)

u32 padport_index_valid(GuestContext&, u32, s32 index) { return index >= 0 && index < 2 ? 1 : 0; }
GUEST_FUNCTION(padport_index_valid, 0x1c5cf0)

}  // namespace guest
