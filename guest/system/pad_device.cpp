// The pad device: the controller manager that owns the two pad-port objects, opens them at
// start-up, follows each frame whether their controllers are ready (reopening one that comes
// back), keeps the selected controller and reports connections, losses and selections through
// three callbacks while its notify flag is set. The device reaches most operations, its own
// among them, through its table of virtual operations, which is game data.
#include "guest/platform/cxx.h"
#include "guest/platform/iop_clients.h"
#include "guest/system/pad_private.h"

namespace guest {

using namespace pad_detail;

namespace pad_device_detail {

// Address arithmetic only, with no range check: a negative index wraps to an address outside the
// array. Routines such as pad_on_lost, which take an index from a caller, pass it through
// port_held first.
u32 port_object(u32 device, s32 index) { return device + DEV_PORTS + PORT_BYTES * u32(index); }

// Whether an index names one of the device's two port objects; one line otherwise (an object
// past them would be called through another object's words as a port).
bool port_held(s32 index, const char* routine) {
  // The unsigned cast lets one comparison reject both ends: -1 becomes 0xffffffff, which is not
  // below PORT_COUNT.
  if (u32(index) < PORT_COUNT) return true;
  // The limiter is static, so the routines that call this function share one allowance of
  // messages.
  static host::DiagLimit limit(4);
  if (limit.take())
    host::diag("[system] %s: pad port %d: the device has two: nothing done\n", routine, index);
  return false;
}
s32 slot_count(GuestContext& c, u32 device) {
  return cxx_vcall<s32>(c, device, DEV_OP_SLOT_COUNT, 0u);
}
u32 select_through_table(GuestContext& c, u32 device, s32 index) {
  return cxx_vcall<u32>(c, device, DEV_OP_SELECT, index);
}
bool notify_on(u32 device) { return mem_load8(device + DEV_NOTIFY) != 0; }

// A callback word holds a guest function address; it runs with the port index in a0.
void notify(GuestContext& c, u32 device, u32 field, s32 index) {
  // A zero word means no callback is registered. The flag is tested here too, so clearing it
  // silences all three callbacks without forgetting their addresses.
  const u32 callback = mem_load32(device + field);
  if (callback != 0 && notify_on(device)) ps2_invoke<void>(c, callback, index);
}

void set_mask_bit(u32 field, u32 bit) { mem_store8(field, u8(mem_load8(field) | bit)); }
void clear_mask_bit(u32 field, u32 bit) { mem_store8(field, u8(mem_load8(field) & ~bit)); }

}  // namespace pad_device_detail

using namespace pad_device_detail;

u32 pad_device_ctor(GuestContext& c, u32 device) {
  // The base table is written first and the derived one over it, as nested constructors would do;
  // the second store is the one that stays.
  mem_store32(device + DEV_VTABLE, VT_DEVICE_BASE);
  mem_store32(device + DEV_VTABLE, VT_DEVICE);
  // Each port constructor clears the input areas of both ports, so the array must be built before
  // a port is opened, never after.
  cxx_array_construct(c, device + DEV_PORTS, PADPORT_CTOR_ENTRY, PADPORT_DTOR_ENTRY, PORT_BYTES,
                      PORT_COUNT);
  mem_store32(device + DEV_LOST_CB, 0);
  mem_store32(device + DEV_CONNECTED_CB, 0);
  mem_store32(device + DEV_SELECTED_CB, 0);
  // -1 means that no port is selected, while the all-ones mask below lets pad_select accept either
  // port until pad_set_enabled clears its bit.
  mem_store32(device + DEV_SELECTED, u32(-1));
  mem_store32(device + DEV_ENABLE_MASK, 0xffffffffu);
  mem_store8(device + DEV_NOTIFY, 0);
  mem_store8(device + DEV_STARTED, 0);
  mem_store8(device + DEV_OPEN_MASK, 0);
  mem_store8(device + DEV_ANNOUNCED_MASK, 0);
  return device;
}
GUEST_FUNCTION(pad_device_ctor, 0x1c2720)

u32 pad_device_dtor(GuestContext& c, u32 device, u32 flags) {
  if (device == 0) return 0;
  // The table is put back to this class's own before the ports are destroyed, then
  // paddev_base_dtor steps it down to the base.
  mem_store32(device + DEV_VTABLE, VT_DEVICE);
  cxx_array_destroy(c, device + DEV_PORTS, PADPORT_DTOR_ENTRY, PORT_BYTES, PORT_COUNT);
  // Flags of 0 keep the base destructor from freeing the memory, which is released once, below.
  paddev_base_dtor(c, device, 0);
  // Only a positive low half-word frees the object: 1 frees it, while 0 and 0xffff (-1 as s16)
  // just destroy it.
  if (s16(flags) > 0) operator_delete(c, device);
  return device;
}
GUEST_FUNCTION(pad_device_dtor, 0x1c2820)

u32 paddev_base_dtor(GuestContext& c, u32 device, u32 flags) {
  mem_store32(device + DEV_VTABLE, VT_DEVICE_BASE);
  if (s16(flags) > 0) operator_delete(c, device);
  return device;
}
GUEST_FUNCTION(paddev_base_dtor, 0x1c26c0)

u32 padport_dtor(GuestContext& c, u32 port, u32 flags) {
  mem_store32(port + PORT_VTABLE, VT_PORT);
  mem_store32(port + PORT_VTABLE, VT_PORT_MID);
  padport_base_dtor(c, port, 0);
  if (s16(flags) > 0) operator_delete(c, port);
  return port;
}
GUEST_FUNCTION(padport_dtor, 0x1c27b0)

u32 padport_mid_dtor(GuestContext& c, u32 port, u32 flags) {
  mem_store32(port + PORT_VTABLE, VT_PORT_MID);
  padport_base_dtor(c, port, 0);
  if (s16(flags) > 0) operator_delete(c, port);
  return port;
}
GUEST_FUNCTION(padport_mid_dtor, 0x1c37b0)

void padport_set_active(GuestContext&, u32 port, u32 value) {
  mem_store8(port + PORT_ACTIVE, u8(value));
}
GUEST_FUNCTION(padport_set_active, 0x1c3630)

void pad_start(GuestContext& c, u32 device, u32 mode) {
  // Port 0 is selected in either mode, before any port is opened, so a selection exists even if
  // its controller is absent.
  select_through_table(c, device, 0);
  if (mode == 0) {
    // The pad client has to be initialised before the ports are opened on it.
    pad_client_init(c, 0);
    for (s32 i = 0; i < s32(PORT_COUNT); ++i) {
      const u32 p = port_object(device, i);
      // A port that fails to open is not activated here, and pad_frame_update skips inactive
      // ports, so it is not polled until something else activates it.
      if (cxx_vcall<u32>(c, p, PORT_OP_OPEN, u32(i), 0u) == 0) continue;
      pad_port_activate(c, device, i, 0);
      // The set-up blocks until the pad state settles, so start-up can wait here for each opened
      // port.
      padport_setup(c, p, u32(i), 0);
      set_mask_bit(device + DEV_OPEN_MASK, bit_of(i));
    }
    // Controllers present at start are not reported.
    mem_store8(device + DEV_ANNOUNCED_MASK, mem_load8(device + DEV_OPEN_MASK));
  }
  mem_store8(device + DEV_STARTED, 1);
}
GUEST_FUNCTION(pad_start, 0x1c28a0)

void pad_shutdown(GuestContext& c, u32, u32 group) {
  // Only the pad client is ended; the started flag, the masks and the selection keep their values.
  if (group == 0) pad_client_end(c);
}
GUEST_FUNCTION(pad_shutdown, 0x1c2990)

void pad_set_callbacks(GuestContext&, u32 device, u32 lost, u32 connected, u32 selected) {
  mem_store32(device + DEV_LOST_CB, lost);
  mem_store32(device + DEV_CONNECTED_CB, connected);
  mem_store32(device + DEV_SELECTED_CB, selected);
}
GUEST_FUNCTION(pad_set_callbacks, 0x1c2980)

void pad_set_notify(GuestContext&, u32 device, u32 flag) {
  mem_store8(device + DEV_NOTIFY, u8(flag));
}
GUEST_FUNCTION(pad_set_notify, 0x1c2ee0)

void pad_update(GuestContext& c, u32 device, u32 group, u32 argument) {
  if (group == 0) cxx_vcall(c, device, DEV_OP_FRAME_UPDATE, argument);
}
GUEST_FUNCTION(pad_update, 0x1c29b0)

void pad_frame_update(GuestContext& c, u32 device, u32 argument) {
  const s32 count = slot_count(c, device);
  for (s32 i = 0; i < count; ++i) {
    const u32 bit = bit_of(i);
    const u32 p = port_object(device, i);
    if (cxx_vcall<u32>(c, p, PORT_OP_IS_ACTIVE) == 0) continue;
    // Polling must come before the status call: padport_status only reads the state word that this
    // call stores.
    padport_poll_state(c, p, u32(i), 0);
    const s32 status = cxx_vcall<s32>(c, p, PORT_OP_STATUS, u32(i), 0u);
    if (status == PORT_STATUS_READY) {
      if ((mem_load8(device + DEV_OPEN_MASK) & bit) == 0) {  // newly ready: reopen
        // pad_on_lost set the index and slot to -1, so both are restored before the port is opened
        // again.
        cxx_vcall(c, p, PORT_OP_SET_INDEX, i);
        cxx_vcall(c, p, PORT_OP_SET_SLOT, 0u);
        cxx_vcall<u32>(c, p, PORT_OP_OPEN, u32(i), 0u);
        set_mask_bit(device + DEV_OPEN_MASK, bit);
        // Clearing the announced bit makes the test below report the connection. With the notify
        // flag off the bit stays clear, and the report is made on the first later frame that finds
        // the flag on and the pad ready.
        clear_mask_bit(device + DEV_ANNOUNCED_MASK, bit);
        // With notification off there is no callback to choose a controller, so the port that was
        // selected when it was lost is selected again. pad_select then resets the remembered index
        // to -1.
        if (!notify_on(device) && s32(mem_load32(PAD_LOST_SELECTION)) == i)
          pad_select(c, PAD_DEVICE_ADDRESS, i);
      }
      if ((mem_load8(device + DEV_ANNOUNCED_MASK) & bit) == 0 && notify_on(device)) {
        notify(c, device, DEV_CONNECTED_CB, i);
        set_mask_bit(device + DEV_ANNOUNCED_MASK, bit);
      }
      cxx_vcall<u32>(c, p, PORT_OP_UPDATE, u32(i), 0u, argument);
    } else if (((mem_load8(device + DEV_OPEN_MASK) | mem_load8(device + DEV_ANNOUNCED_MASK)) &
                bit) != 0) {
      // Either bit is enough to get here. After a loss with notification off the open bit is clear
      // but the announced bit stays set, so this call repeats each frame until the loss can be
      // reported.
      cxx_vcall<u32>(c, device, DEV_OP_ON_LOST, i, 0u, status);
    }
    guest_back_edge(c, 0x1c3250);
  }
}
GUEST_FUNCTION(pad_frame_update, 0x1c3250)

u32 pad_on_lost(GuestContext& c, u32 device, s32 index, u32, u32 status) {
  if (!port_held(index, "pad_on_lost")) return 1;
  const u32 bit = bit_of(index);
  const u32 p = port_object(device, index);
  // The status is compared unsigned, so a negative value also counts as another state and changes
  // nothing.
  if (status >= 2) return 1;  // busy or other states
  // This block runs once per loss, because it clears the open bit that guards it.
  if ((mem_load8(device + DEV_OPEN_MASK) & bit) != 0) {
    cxx_vcall(c, p, PORT_OP_SET_INDEX, -1);
    cxx_vcall(c, p, PORT_OP_SET_SLOT, -1);
    clear_mask_bit(device + DEV_OPEN_MASK, bit);
    // The announced bit marks the loss as still to be reported, even for a port whose connection
    // was never announced.
    set_mask_bit(device + DEV_ANNOUNCED_MASK, bit);
    // The selection is remembered before the deselection below overwrites it with -1.
    if (!notify_on(device) && s32(mem_load32(DEV_SELECTED_WORD)) == index)
      mem_store32(PAD_LOST_SELECTION, u32(index));
  }
  if (s32(mem_load32(device + DEV_SELECTED)) == index) select_through_table(c, device, -1);
  if (notify_on(device)) {
    notify(c, device, DEV_LOST_CB, index);
    // With both bits now clear, pad_frame_update stops calling this routine for the port until its
    // pad is ready again.
    clear_mask_bit(device + DEV_ANNOUNCED_MASK, bit);
  }
  return 1;
}
GUEST_FUNCTION(pad_on_lost, 0x1c3640)

void pad_port_activate(GuestContext& c, u32 device, s32 index, u32 value) {
  if (!port_held(index, "pad_port_activate")) return;
  const u32 p = port_object(device, index);
  // The index, slot and active flag are set before the readiness call. The port becomes active
  // even when it is not ready; only the selection depends on that.
  cxx_vcall(c, p, PORT_OP_SET_INDEX, index);
  cxx_vcall(c, p, PORT_OP_SET_SLOT, 0u);
  cxx_vcall(c, p, PORT_OP_SET_ACTIVE, 1u);
  if (u8(cxx_vcall<u32>(c, device, DEV_OP_PROMPT_DONE)) == 0 &&
      cxx_vcall<u32>(c, p, PORT_OP_IS_READY, index, value) != 0)
    select_through_table(c, device, index);
}
GUEST_FUNCTION(pad_port_activate, 0x1c3550)

u32 pad_get_slot(GuestContext& c, u32 device, u32 group, s32 index) {
  if (group != 0 || cxx_vcall<u32>(c, device, DEV_OP_INDEX_VALID, 0u, index) == 0) return 0;
  return port_object(device, index);
}
GUEST_FUNCTION(pad_get_slot, 0x1c29f0)

s32 pad_slot_count(GuestContext&, u32, u32 group) { return group == 0 ? s32(PORT_COUNT) : -1; }
GUEST_FUNCTION(pad_slot_count, 0x1c2bc0)

u32 pad_index_valid(GuestContext& c, u32 device, u32 group, s32 index) {
  // The group check lies in the count: pad_slot_count gives -1 for a group other than 0, and index
  // 0 is not below -1, so no index is valid there.
  return index >= 0 && index < cxx_vcall<s32>(c, device, DEV_OP_SLOT_COUNT, group) ? 1 : 0;
}
GUEST_FUNCTION(pad_index_valid, 0x1c3500)

u32 pad_open_count(GuestContext&, u32 device, u32 group) {
  if (group != 0) return 0;
  // Adds the two port bits: a mask of 3 gives 2, a mask of 2 gives 1.
  const u32 open = mem_load8(device + DEV_OPEN_MASK);
  return (open & 1) + ((open >> 1) & 1);
}
GUEST_FUNCTION(pad_open_count, 0x1c2be0)

u32 pad_is_started(GuestContext&, u32 device) { return mem_load8(device + DEV_STARTED); }
GUEST_FUNCTION(pad_is_started, 0x1c37a0)

u32 pad_select(GuestContext& c, u32 device, s32 index) {
  // -1 is accepted and means deselect; it also skips the enable test below.
  if (index < -1) return 0;
  if (index >= slot_count(c, device)) return 0;
  if (index >= 0 && (mem_load32(device + DEV_ENABLE_MASK) & bit_of(index)) == 0) return 0;
  // The selection is stored before the callback runs, so a callback that reads it sees the new
  // one.
  mem_store32(device + DEV_SELECTED, u32(index));
  if (!notify_on(device)) {
    // Deselecting with -1 leaves the remembered index alone, which pad_on_lost relies on when it
    // deselects a port it has just remembered.
    if (index != -1) mem_store32(PAD_LOST_SELECTION, u32(-1));  // a new choice cancels reselection
  } else {
    notify(c, device, DEV_SELECTED_CB, index);
  }
  return 1;
}
GUEST_FUNCTION(pad_select, 0x1c3190)

u32 pad_select_port(GuestContext& c, u32 device, u32 group, s32 index) {
  return group == 0 ? select_through_table(c, device, index) : 0;
}
GUEST_FUNCTION(pad_select_port, 0x1c34c0)

u32 pad_deselect(GuestContext& c, u32 device) { return select_through_table(c, device, -1); }
GUEST_FUNCTION(pad_deselect, 0x1c2d20)

u32 pad_has_selection(GuestContext&, u32 device) {
  return s32(mem_load32(device + DEV_SELECTED)) != -1 ? 1 : 0;
}
GUEST_FUNCTION(pad_has_selection, 0x1c2d40)

void pad_set_enabled(GuestContext& c, u32 device, s32 index, u32 on) {
  // Disabling the selected port does not deselect it; pad_select only refuses it from then on.
  if (index < 0 || index >= slot_count(c, device)) return;
  const u32 mask = mem_load32(device + DEV_ENABLE_MASK);
  mem_store32(device + DEV_ENABLE_MASK, on != 0 ? mask | bit_of(index) : mask & ~bit_of(index));
}
GUEST_FUNCTION(pad_set_enabled, 0x1c30d0)

u32 pad_is_enabled(GuestContext&, u32 device, s32 index) {
  // The index is not range-checked but reduced to 0..31 to keep the shift defined: 32 reads bit 0
  // and -1 reads bit 31.
  return (mem_load32(device + DEV_ENABLE_MASK) >> (u32(index) & 31)) & 1;
}
GUEST_FUNCTION(pad_is_enabled, 0x1c3170)

u32 pad_get_active_slot(GuestContext& c, u32 device) {
  const s32 selected = s32(mem_load32(device + DEV_SELECTED));
  // A valid selection is returned as it stands, without asking whether its controller is active or
  // ready.
  if (selected != -1 && cxx_vcall<u32>(c, device, DEV_OP_INDEX_VALID, 0u, selected) != 0)
    return port_object(device, selected);
  // The first controller whose choice key is down becomes the selected one.
  for (s32 i = 0; i < s32(PORT_COUNT); ++i) {
    const u32 p = port_object(device, i);
    if (cxx_vcall<u32>(c, p, PORT_OP_IS_ACTIVE) != 0 &&
        cxx_vcall<f32>(c, p, PORT_OP_VALUE, KEY_PROMPT_CHOICE) != 0.0f &&
        select_through_table(c, device, i) != 0)
      return p;
  }
  return 0;
}
GUEST_FUNCTION(pad_get_active_slot, 0x1c2c20)

u32 pad_find_other_ready(GuestContext& c, u32 device, u32 group) {
  if (group != 0) return 0;
  s32 count = slot_count(c, device);
  if (count == 0) return 0;
  for (s32 i = 0; i < count; ++i) {
    const u32 p = port_object(device, i);
    if (cxx_vcall<u32>(c, p, PORT_OP_IS_ACTIVE) != 0 &&
        cxx_vcall<u32>(c, p, PORT_OP_IS_READY, i, 0u) != 0 &&
        s32(mem_load32(device + DEV_SELECTED)) != i) {
      // With another port selected, this one is returned and the selection stays. With none
      // selected, it must first be accepted as the selection, otherwise the search goes on.
      if (s32(mem_load32(device + DEV_SELECTED)) != -1) return p;
      if (select_through_table(c, device, i) != 0) return p;
    }
    // The count is read again on each pass, since the selection above may have run a callback.
    count = slot_count(c, device);
    guest_back_edge(c, 0x1c2aa0);
  }
  return 0;
}
GUEST_FUNCTION(pad_find_other_ready, 0x1c2aa0)

u32 pad_any_ready(GuestContext& c, u32 device, u32 group) {
  if (group != 0) return 0;
  for (s32 i = 0, count = slot_count(c, device); i < count; ++i, count = slot_count(c, device)) {
    if (cxx_vcall<u32>(c, port_object(device, i), PORT_OP_IS_READY, i, 0u) != 0) return 1;
    guest_back_edge(c, 0x1c2d50);
  }
  return 0;
}
GUEST_FUNCTION(pad_any_ready, 0x1c2d50)

u32 pad_select_first_ready(GuestContext& c, u32 device, u32 group) {
  if (group != 0) return 0;
  for (s32 i = 0, count = slot_count(c, device); i < count; ++i, count = slot_count(c, device)) {
    // A refused selection does not end the search: if port 0 is ready but disabled and port 1 is
    // ready and enabled, port 1 is selected.
    if (cxx_vcall<u32>(c, port_object(device, i), PORT_OP_IS_READY, i, 0u) != 0 &&
        select_through_table(c, device, i) != 0)
      return 1;
    guest_back_edge(c, 0x1c2e10);
  }
  return 0;
}
GUEST_FUNCTION(pad_select_first_ready, 0x1c2e10)

u32 pad_prompt_step(GuestContext& c, u32 device, u32 a, u32 b) {
  // With notification off the step returns 0 and leaves the prompt state untouched.
  if (!notify_on(device)) return 0;
  if (cxx_vcall<u32>(c, device, DEV_OP_PROMPT_AVAILABLE, 0u) == 0) {
    mem_store8(PAD_PROMPT_STATE, 1);
    cxx_vcall(c, device, DEV_OP_PROMPT_START, a, b);
  }
  // State 1 means a prompt is running. It returns to 0 once the done operation answers nonzero, so
  // the choice is consumed once and the result below becomes 0.
  if (mem_load8(PAD_PROMPT_STATE) == 1 && cxx_vcall<u32>(c, device, DEV_OP_PROMPT_DONE) != 0) {
    mem_store8(PAD_PROMPT_STATE, 0);
    const s32 chosen = cxx_vcall<s32>(c, device, DEV_OP_PROMPT_CHOICE);
    // The press that made the choice is not seen again.
    if (port_held(chosen, "pad_prompt_step"))
      cxx_vcall<f32>(c, port_object(device, chosen), PORT_OP_TAKE_VALUE, KEY_PROMPT_CHOICE);
  }
  return mem_load8(PAD_PROMPT_STATE) == 1 ? 1 : 0;
}
GUEST_FUNCTION(pad_prompt_step, 0x1c2ef0)

u32 pad_none_selectable(GuestContext& c, u32 device) {
  return cxx_vcall<u32>(c, device, DEV_OP_PROMPT_AVAILABLE, 0u) == 0 ? 1 : 0;
}
GUEST_FUNCTION(pad_none_selectable, 0x1c2ff0)

void pad_stop_motors(GuestContext& c, u32 device) {
  const s32 count = slot_count(c, device);
  for (s32 i = 0; i < count; ++i) {
    const u32 p = port_object(device, i);
    if (cxx_vcall<u32>(c, p, PORT_OP_IS_ACTIVE) != 0) {
      // Both motors are set to zero on active ports only; inactive ports are left alone.
      cxx_vcall(c, p, PORT_OP_MOTOR_SET, KEY_LARGE_MOTOR, 0.0f);
      cxx_vcall(c, p, PORT_OP_MOTOR_SET, KEY_SMALL_MOTOR, 0.0f);
    }
    guest_back_edge(c, 0x1c3020);
  }
}
GUEST_FUNCTION(pad_stop_motors, 0x1c3020)

void vcall_slot60(GuestContext& c, u32 device) {
  const s32 count = slot_count(c, device);
  for (s32 i = 0; i < count; ++i) {
    // Ports are fetched through the device's table rather than by address, and a zero result is
    // skipped.
    const u32 q = cxx_vcall<u32>(c, device, DEV_OP_GET_SLOT, 0u, i);
    if (q != 0) cxx_vcall(c, q, PORT_OP_SLOT72);
    guest_back_edge(c, 0x1c2630);
  }
}
GUEST_FUNCTION(vcall_slot60, 0x1c2630)

}  // namespace guest
