// The console's IOP client libraries as the game's code calls them: the SIF command and RPC
// client, the IOP reboot, module-loader and IOP-heap clients, the file-I/O, CD/DVD, pad and
// memory-card clients. They speak to the run-time's IOP side only as the console's libraries
// speak to the IOP: command packets and data by SIF DMA (kernel calls), RPC binds and calls to
// the servers by id, and packets the IOP sends back into a receive buffer, handled by a DMAC
// handler on the SIF0 channel. No Part gives these routines guest addresses; the game's translated
// code calls them directly.
//
// Waits for the IOP (blocking binds and calls, synchronous card polls) pass through the
// loop-budget hook, so the event pump delivers the IOP's answers while they wait.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// ---- SIF commands ----
// Sends command `cid` with the packet at `packet` (`size` bytes, 16 to 255; its header is filled
// here, its option word +12 is the caller's) and, first, `extra_size` bytes from `extra` to the
// IOP address `iop`. Returns the DMA id, 0 when nothing was sent.
u32 sif_send_cmd(GuestContext& c, u32 cid, u32 packet, u32 size, u32 extra, u32 iop,
                 u32 extra_size);
// Starts the command layer once: the SIF0 DMAC handler and the receive buffer.
void sif_cmd_init(GuestContext& c);
// The user command table ({handler, data} per command id below `count`); returns the previous.
u32 sif_set_cmd_buffer(GuestContext& c, u32 table, u32 count);
// The bytes the user table really spans, where its owner reserved fewer than `count` entries
// (the game's table holds 36 bytes under a count of 36): handlers whose entry would lie past
// them are refused, since they would overwrite what follows the table.
void sif_set_cmd_buffer_bytes(GuestContext& c, u32 bytes);
// Installs a handler for a command id: system ids (bit 31) in the library's own table, user ids in
// the user table. Handlers run in interrupt context with a0 = packet, a1 = data.
void sif_add_cmd_handler(GuestContext& c, u32 cid, u32 handler, u32 data);
void sif_remove_cmd_handler(GuestContext& c, u32 cid);
// A software register the IOP set (command 0x80000001).
u32 sif_get_sreg(GuestContext& c, u32 index);
// The SIF0 DMAC handler: takes the delivered packet, frees the receive buffer, dispatches.
void sif_cmd_irq(GuestContext& c, u32 channel, u32 arg);

// ---- SIF RPC ----
// Client record (40 bytes, the caller's): +0 busy, +4 request serial, +8 failed (the IOP named no
// server in its answer), +12 mode, +16 function, +20 receive buffer, +24 server's receive buffer
// (IOP), +28 end function, +32 end argument, +36 server (non-zero once bound).
constexpr u32 RPC_CLIENT_BYTES = 40;
constexpr u32 RPC_CLIENT_SERVER = 36;
constexpr u32 RPC_NOWAIT = 1;  // mode bit: return without waiting for the answer
void sifrpc_init(GuestContext& c, u32 mode);
// 0 when the bind was sent (and, without RPC_NOWAIT, answered); -1 when the client is busy.
s32 sifrpc_bind(GuestContext& c, u32 client, u32 server_id, u32 mode);
// 0 when the call was sent (and, without RPC_NOWAIT, answered by the server); -1 when the client
// is not bound or busy, or when the IOP answered that no server has the client's address.
s32 sifrpc_call(GuestContext& c, u32 client, u32 fn, u32 mode, u32 send, u32 send_size, u32 recv,
                u32 recv_size, u32 end_fn, u32 end_arg);
// 1 while the client's last bind or call waits for its answer.
s32 sifrpc_busy(GuestContext& c, u32 client);

// ---- IOP reboot, modules, IOP heap ----
// 1 when the reboot request with the module path was sent, 0 when not.
s32 sif_iop_reboot(GuestContext& c, u32 path);
// Non-zero once the IOP runs; after a reboot, runs the reboot callbacks' completion.
s32 sif_iop_sync(GuestContext& c);
// Module id (0 or more) or a negative error.
s32 sif_load_module(GuestContext& c, u32 path, u32 arg_size, u32 args);
s32 sif_load_module_buffer(GuestContext& c, u32 iop_image, u32 arg_size, u32 args);
// Binds the IOP heap server, retrying until bound; 0.
s32 iopheap_init(GuestContext& c);
u32 iopheap_alloc(GuestContext& c, u32 size);
s32 iopheap_free(GuestContext& c, u32 iop_address);

// ---- file I/O ----
// Open flags: 1 read, 2 write, 3 both, 0x100 append, 0x200 create, 0x400 truncate, 0x800
// exclusive. Results are negative errors; a server the run-time does not serve fails every call.
void fio_reset(GuestContext& c);
s32 fio_open(GuestContext& c, u32 name, u32 flags);
s32 fio_close(GuestContext& c, s32 fd);
s32 fio_read(GuestContext& c, s32 fd, u32 buffer, u32 size);
s32 fio_write(GuestContext& c, s32 fd, u32 buffer, u32 size);
s32 fio_lseek(GuestContext& c, s32 fd, s32 offset, s32 whence);
// Fills the 64-byte status record (modification time at +28: +29 second ... +33 month).
s32 fio_getstat(GuestContext& c, u32 name, u32 record);

// ---- CD/DVD ----
constexpr s32 CDVD_MEDIA_CD = 1;
constexpr s32 CDVD_MEDIA_DVD = 2;
// 1 when the drive answered, 0 when not.
s32 cdvd_init(GuestContext& c, u32 mode);
// The disc type (20 for a console DVD), 0 when the drive gives none.
s32 cdvd_disk_type(GuestContext& c);
s32 cdvd_media_mode(GuestContext& c, u32 mode);
// Fills the 8-byte clock record (status 0, second, minute, hour, -, day, month, year in BCD);
// 1 on success, 0 with status 1 when the drive gives no clock.
s32 cdvd_read_clock(GuestContext& c, u32 record);
// The clock read in the form of the math library's clock source.
void cdvd_clock_source(GuestContext& c, u32 record);

// ---- pads ----
constexpr s32 PAD_STATE_DISCONNECTED = 0;
constexpr s32 PAD_STATE_EXECUTING = 5;
constexpr s32 PAD_STATE_STABLE = 6;
constexpr u32 PAD_DATA_BYTES = 32;
s32 pad_client_init(GuestContext& c, u32 mode);
s32 pad_client_end(GuestContext& c);
// Opens (port 0-1, slot 0-3) on a 256-byte area that the pad service fills with two records;
// 1 when open.
s32 pad_client_port_open(GuestContext& c, u32 port, u32 slot, u32 area);
s32 pad_client_port_close(GuestContext& c, u32 port, u32 slot);
// The pad state of the newest record: 6 stable, 0 no pad; 5 once after a request was accepted.
s32 pad_client_get_state(GuestContext& c, u32 port, u32 slot);
// Copies the newest record's data bytes (at most 32) to `data`; their count.
u32 pad_client_read(GuestContext& c, u32 port, u32 slot, u32 data);
// Requests to the pad: 1 when accepted (a stable pad), else 0.
s32 pad_client_set_main_mode(GuestContext& c, u32 port, u32 slot, u32 mode, u32 lock);
s32 pad_client_enter_pressure_mode(GuestContext& c, u32 port, u32 slot);
s32 pad_client_exit_pressure_mode(GuestContext& c, u32 port, u32 slot);
// Actuator -1: the number of actuators (2 on a stable pad, else 0); other questions answer 0.
s32 pad_client_actuator_info(GuestContext& c, u32 port, u32 slot, s32 actuator, s32 term);
s32 pad_client_set_actuator_align(GuestContext& c, u32 port, u32 slot, u32 data);
// Keeps the six actuator bytes for the pad; 1 on an open port.
s32 pad_client_set_actuator_direct(GuestContext& c, u32 port, u32 slot, u32 data);

// ---- memory cards ----
// One request at a time: a request returns 0 when accepted and -1 while another waits for its
// sync. mc_sync(mode, command, result): mode 0 waits, 1 polls; 0 while the request runs, 1 when it
// has finished (its result stored at `result`, its function at `command`, where not 0), -1 when no
// request waits. Every poll lets the IOP's answer through, so a poll loop always ends.
constexpr s32 MC_SYNC_RUNNING = 0;
constexpr s32 MC_SYNC_FINISHED = 1;
constexpr s32 MC_SYNC_NONE = -1;
s32 mc_init(GuestContext& c);
s32 mc_get_info(GuestContext& c, u32 port, u32 slot, u32 type, u32 free, u32 format);
s32 mc_open(GuestContext& c, u32 port, u32 slot, u32 name, u32 mode);
s32 mc_close(GuestContext& c, s32 fd);
s32 mc_seek(GuestContext& c, s32 fd, s32 offset, s32 origin);
s32 mc_read(GuestContext& c, s32 fd, u32 buffer, u32 size);
s32 mc_write(GuestContext& c, s32 fd, u32 buffer, u32 size);
s32 mc_flush(GuestContext& c, s32 fd);
s32 mc_mkdir(GuestContext& c, u32 port, u32 slot, u32 name);
s32 mc_chdir(GuestContext& c, u32 port, u32 slot, u32 name, u32 current);
s32 mc_get_dir(GuestContext& c, u32 port, u32 slot, u32 name, u32 mode, s32 max_entries,
               u32 table);
s32 mc_delete(GuestContext& c, u32 port, u32 slot, u32 name);
s32 mc_format(GuestContext& c, u32 port, u32 slot);
s32 mc_sync(GuestContext& c, u32 mode, u32 command, u32 result);

}  // namespace guest
