// The input recorder: makes a run repeatable. Recording, it keeps for every frame the pad data
// of each open port with the main loop's frame step, and writes a port's recording to a file
// when its buffer is full; playing, it loads such a file when the port opens and feeds the
// recorded data and frame steps back in place of the live ones. Either way it switches itself
// off for the rest of the run when the first port reaches the end of its recording.
#include <algorithm>

#include "guest/math/math.h"
#include "guest/platform/iop_clients.h"
#include "guest/platform/libc.h"
#include "guest/system/pad_private.h"
#include "runtime/host/diag.h"

namespace guest {

using namespace pad_detail;

namespace input_recorder_detail {

// PadRecording, 12 bytes from the heap.
constexpr u32 RECORDING_BYTES = 12, RECORDING_COUNT = 0, RECORDING_INDEX = 4;
constexpr u32 RECORDING_ENTRIES = 8;

// Executable data: the length variable's name and the two file-name formats.
constexpr u32 LENGTH_VARIABLE = 0x373d70, LOAD_NAME_FORMAT = 0x373d88;
constexpr u32 SAVE_NAME_FORMAT = 0x373da0;
constexpr u32 DEFAULT_ENTRIES = 1800;  // one minute at 30 entries a second
constexpr u32 LOAD_NAME_BYTES = 76, SAVE_NAME_BYTES = 64;

constexpr u32 FILE_STATUS_WAITING = 5, FILE_STATUS_LOADING = 6;
constexpr u32 FIO_WRITE_CREATE = 0x202;
constexpr u32 LOAD_WAIT_LOOP = 0x1c5dc0;  // the loop as the watchdog sees it: padrec_port_setup

// Ports whose recording a heap reset took back before it began: the recorder takes them again
// when gameplay releases it, from the heap as it is then.
bool g_take_again[2];

u32 recording_word(u32 port) { return REC_RECORDINGS + 4 * port; }
s32 mode() { return s32(mem_load32(REC_MODE)); }

// Whether a port is one of the two with a recording word; one line otherwise (its word would lie
// past them, on the recorder's other words).
bool port_recorded(u32 port, const char* routine) {
  if (port < 2) return true;
  static host::DiagLimit limit(4);
  if (limit.take()) host::diag("[padrec] %s: port %d has no recording\n", routine, s32(port));
  return false;
}

// The current entry of a recording, or 0 when none exists or its index has reached its count.
u32 current_entry(u32 r) {
  if (r == 0) return 0;
  const u32 index = mem_load32(r + RECORDING_INDEX);
  if (index >= mem_load32(r + RECORDING_COUNT)) return 0;
  return mem_load32(r + RECORDING_ENTRIES) + REC_ENTRY_BYTES * index;
}

// Formats a file name into `cap` bytes; false when the whole name does not fit, as a cut name
// could name another file.
bool format_name(GuestContext& c, u32 out, u32 cap, u32 format, std::initializer_list<u64> args) {
  GuestVaList list = GuestVaList::from_values(args);
  if (format_guest(c, out, cap, format, list) < cap) return true;
  static host::DiagLimit limit(2);
  if (limit.take()) host::diag("[padrec] file name longer than %u bytes: no file\n", cap - 1);
  return false;
}

// Loads the recording file of the port into the entry buffer; the number of whole entries read.
u32 load_entries(GuestContext& c, u32 port, u32 buffer, u32 capacity) {
  const u32 frame = os_frame_push(c, 96);
  const u32 name = frame, id = frame + 80;
  u32 loaded = 0;
  if (format_name(c, name, LOAD_NAME_BYTES, LOAD_NAME_FORMAT, {port})) {
    mem_store32(id, u32(-1));
    iopcmd_file_open(c, name, capacity * REC_ENTRY_BYTES, buffer, 0, id);
    for (;;) {
      iopcmd_file_cmd12(c);
      iopcmd_flush(c);
      const u32 status = iopcmd_file_request15(c, mem_load32(id));
      if (status != FILE_STATUS_WAITING && status != FILE_STATUS_LOADING) break;
      guest_back_edge(c, LOAD_WAIT_LOOP);
    }
    const u32 bytes = iopcmd_file_call_sync(c, mem_load32(id));
    iopcmd_file_read_sync(c, id);
    // The file module's answer never makes the count exceed the buffer.
    loaded = std::min(bytes / REC_ENTRY_BYTES, capacity);
  }
  os_frame_pop(c, 96);
  return loaded;
}

}  // namespace input_recorder_detail

using namespace input_recorder_detail;

void padrec_init(GuestContext& c, s32 new_mode) {
  mem_store32(REC_MODE, u32(new_mode));
  mem_store32(recording_word(0), 0);
  mem_store32(recording_word(1), 0);
  g_take_again[0] = g_take_again[1] = false;
  math_seed_aux_set(c, 0);
  math_random2_seed_from_float(c, 0.0f);
}
GUEST_FUNCTION(padrec_init, 0x1c5d60)

s32 padrec_mode(GuestContext&) { return mode(); }
GUEST_FUNCTION(padrec_mode, 0x1c5db0)

void padrec_port_setup(GuestContext& c, u32 port, u32) {
  if (mode() == REC_OFF || !port_recorded(port, "padrec_port_setup")) return;
  const u32 r = heap_alloc(c, RECORDING_BYTES);
  mem_store32(recording_word(port), r);
  if (r != 0) {
    mem_store32(r + RECORDING_COUNT, 0);
    mem_store32(r + RECORDING_INDEX, 0);
    mem_store32(r + RECORDING_ENTRIES, 0);
    u32 n = DEFAULT_ENTRIES;
    const u32 minutes = sys_var_find(c, LENGTH_VARIABLE);
    if (minutes != 0) n = u32(fpu_cvt_w(fpu_mul(fpu_mul(mem_loadf(minutes), 30.0f), 60.0f)));
    // A length whose buffer size does not fit in 32 bits gets no buffer rather than a short one.
    const u64 bytes = u64(n) * REC_ENTRY_BYTES;
    const u32 buffer = s32(n) < 0 || bytes > 0xffffffffu ? 0 : heap_alloc(c, u32(bytes));
    mem_store32(r + RECORDING_ENTRIES, buffer);
    mem_store32(r + RECORDING_COUNT, buffer != 0 ? n : 0);
    if (buffer != 0 && mode() == REC_PLAYING)
      mem_store32(r + RECORDING_COUNT, load_entries(c, port, buffer, n));
  }
  mem_store8(REC_HOLD, 1);
}
GUEST_FUNCTION(padrec_port_setup, 0x1c5dc0)

void padrec_save(GuestContext& c, u32 port, u32) {
  if (mode() == REC_OFF) return;
  const u32 r = port_recorded(port, "padrec_save") ? mem_load32(recording_word(port)) : 0;
  if (mode() == REC_RECORDING && r != 0) {
    const u32 frame = os_frame_push(c, SAVE_NAME_BYTES);
    const u32 prefix = iopcmd_stream_table(c);
    if (format_name(c, frame, SAVE_NAME_BYTES, SAVE_NAME_FORMAT, {prefix, port})) {
      const s32 fd = fio_open(c, frame, FIO_WRITE_CREATE);
      if (fd >= 0) {
        const u32 buffer = mem_load32(r + RECORDING_ENTRIES);
        const u32 entries =
            std::min(mem_load32(r + RECORDING_INDEX), mem_load32(r + RECORDING_COUNT));
        const u64 bytes = std::min<u64>(u64(entries) * REC_ENTRY_BYTES, mem_region_left(buffer));
        fio_write(c, fd, buffer, u32(bytes));
        fio_close(c, fd);
      }
    }
    os_frame_pop(c, SAVE_NAME_BYTES);
  }
  mem_store32(REC_MODE, u32(REC_OFF));
}
GUEST_FUNCTION(padrec_save, 0x1c5f50)

void padrec_hold(GuestContext&, u32, u32) { mem_store8(REC_HOLD, 1); }
GUEST_FUNCTION(padrec_hold, 0x1c6000)

void padrec_release(GuestContext& c, u32 port, u32 slot) {
  if (port < 2 && g_take_again[port]) {
    g_take_again[port] = false;
    padrec_port_setup(c, port, slot);
  }
  mem_store8(REC_HOLD, 0);
}
GUEST_FUNCTION(padrec_release, 0x1c6010)

void padrec_record(GuestContext& c, u32 port, u32 slot, s32 length, u32 data) {
  if (mode() != REC_RECORDING || mem_load8(REC_HOLD) != 0 || length <= 0) return;
  if (!port_recorded(port, "padrec_record")) return;
  const u32 r = mem_load32(recording_word(port));
  if (r == 0) return;
  const u32 e = current_entry(r);
  if (e == 0) {
    padrec_save(c, port, slot);
    return;
  }
  mem_store32(e, mem_load32(REC_FIRST_STEP));
  const u32 n = std::min(u32(length), REC_DATA_BYTES);
  for (u32 i = 0; i < n; ++i) mem_store8(e + REC_ENTRY_DATA + i, mem_load8(data + i));
}
GUEST_FUNCTION(padrec_record, 0x1c6020)

void padrec_play(GuestContext& c, u32 port, u32 slot, u32 length_address, u32 data) {
  if (mode() != REC_PLAYING || mem_load8(REC_HOLD) != 0) return;
  if (!port_recorded(port, "padrec_play")) return;
  const u32 r = mem_load32(recording_word(port));
  if (r == 0) return;  // a port with no recording keeps its live input
  mem_store32(length_address, 0);
  const u32 e = current_entry(r);
  if (e == 0) {
    padrec_save(c, port, slot);  // the end: the recorder switches off
    return;
  }
  mem_store32(length_address, REC_PLAY_LENGTH);
  for (u32 i = 0; i < REC_DATA_BYTES; ++i)
    mem_store8(data + i, mem_load8(e + REC_ENTRY_DATA + i));
}
GUEST_FUNCTION(padrec_play, 0x1c6100)

// The step a recording file holds: one below 0 or NaN is no time.
f32 padrec_frame_step(GuestContext&) {
  const u32 e = current_entry(mem_load32(recording_word(0)));
  return e != 0 ? sys_time_step(mem_loadf(e)) : 0.0f;
}
GUEST_FUNCTION(padrec_frame_step, 0x1c61a0)

void padrec_set_frame_step(GuestContext&, f32 step) {
  for (u32 port = 0; port < 2; ++port) {
    const u32 e = current_entry(mem_load32(recording_word(port)));
    if (e != 0) mem_storef(e, step);
  }
}
GUEST_FUNCTION(padrec_set_frame_step, 0x1c61d0)

void padrec_advance(GuestContext&) {
  for (u32 port = 0; port < 2; ++port) {
    const u32 r = mem_load32(recording_word(port));
    if (r != 0) mem_store32(r + RECORDING_INDEX, mem_load32(r + RECORDING_INDEX) + 1);
  }
}
GUEST_FUNCTION(padrec_advance, 0x1c6220)

// The port opens (and its recording is made) before the boot flow and the front end give their
// memory back, and each level's end gives back the memory of the level: no recording is written
// or read once its memory is the heap's again. One that has begun ends there, as at its end (a
// recording is written with the entries it holds, the recorder switches off); one that has not is
// forgotten and taken again when gameplay releases the recorder.
void padrec_heap_released(GuestContext& c, u32 from, u32 to) {
  const auto released = [from, to](u32 a) { return a != 0 && a >= from && a < to; };
  for (u32 port = 0; port < 2; ++port) {
    const u32 r = mem_load32(recording_word(port));
    if (r == 0 || !(released(r) || released(mem_load32(r + RECORDING_ENTRIES)))) continue;
    if (mode() != REC_OFF) {
      if (mem_load32(r + RECORDING_INDEX) != 0)
        padrec_save(c, port, 0);
      else
        g_take_again[port] = true;
    }
    mem_store32(recording_word(port), 0);
  }
}

}  // namespace guest
