// The GIF: the one entrance of drawing data to the GS (paths 1, 2 and 3). Every packet is
// queued in arrival order for the GS consumer thread (or, with PS2_GS_SYNC, interpreted at
// once on the submitting thread).
#pragma once
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "runtime/core/types.h"

// Submits count quadwords of path 1, 2 or 3; returns count.
u32 gif_submit(int path, const void* qwords, u32 count);
// A packet written in place, so that its quadwords are copied once (XGKICK): begin gives room
// for count (> 0) quadwords of the path, end queues them (or, synchronously, interprets them).
// One packet at a time, on the producers' thread.
u8* gif_packet_begin(int path, u32 count);
void gif_packet_end();
// Ends the packet as gif_packet_end does, but keeps it open: the next packet of its path written
// in place joins it while the storage right after it is free, so that a run of them is queued
// (and interpreted) as one. A packet begun on another path, any other submission, a wait for the
// GS and gif_packet_flush queue a kept packet first; so does its reaching GIF_KEEP_QWORDS.
void gif_packet_keep();
// Queues a kept packet now (where control goes back to the guest).
void gif_packet_flush();
// Interprets quadwords of one path with that path's parser state.
void gif_process(int path, const void* qwords, u32 count);
// PATH3 entry (DMA channel 2, GIF FIFO): held while PATH3 is masked.
void gif_path3_write(const void* qwords, u32 count);
// Quadwords held back, and the quadwords the hold buffer has room for (tests, diagnostics).
u64 gif_path3_held();
u64 gif_path3_hold_capacity();
// Submits held PATH3 data when PATH3 is not masked (VIF1 FLUSHA, end of a VIF1 block).
void gif_path3_release();
// GIF_MODE M3R and VIF1 MSKPATH3.
void gif_set_m3r(u32 bit);
void gif_set_mskpath3(u32 bit);
// PATH2 (VIF1 DIRECT) data is gathered and submitted in larger pieces.
void gif_path2_push(const void* qword);
void gif_path2_flush();
// The VIF1 output FIFO towards memory (DMA channel 1): waits until the GS has interpreted
// everything submitted so far (gathered PATH2 data included), then moves up to `qwords`
// quadwords of what its local-to-host transfers left there to dst; returns the quadwords moved.
u32 gif_fifo_read(void* dst, u32 qwords);
// Wakes the consumer after a display request (runs the display service in synchronous mode).
void gs_thread_kick();
// Returns when the GS has interpreted and drawn everything submitted so far (gathered PATH2 data
// included): the consumer has emptied the queue and flushed its last batch.
void gif_wait_idle();
// "[gif] PATH%d: ..." per path that carried data.
void gif_stats_print();
// The GS consumer thread's id once it runs, else 0 (the frame benchmark reads its scheduling).
pid_t gif_consumer_thread();
// Forgets the parser states, held PATH3 data, gathered PATH2 data and the statistics (GS
// start-up, before any guest code runs); without a consumer thread, the queue's mode too.
void gif_reset();

// The path whose data the GS is interpreting (drawing diagnostics).
extern int gif_current_path;

// Parser state of one path.
struct GifPath {
  s32 active;  // a tag's data is being consumed
  s32 loops;   // loops left
  s32 flg;
  u32 nreg;    // 16 when the tag's field is 0
  s32 index;   // descriptor position
  u64 regs;
};
extern GifPath gif_paths[4];  // by path number 1..3

// Packets live in the queue's ring of packet storage, in queue order, or when it has no room
// in an allocation of their own; the consumer gives them back as it interprets them.
struct alignas(16) GifPacket {
  GifPacket* next;
  s32 path;
  u32 count;
  u64 ring_end;  // where the packet ends in the ring (0: an allocation of its own)
  // count quadwords follow
  u8* data() { return reinterpret_cast<u8*>(this + 1); }
};
// The size of that ring, fixed when the queue starts: 16 MiB, so that a heavy frame's packets
// rarely find it full (tests make it small to run it full).
extern size_t gif_packet_ring_bytes;

// Its words by who writes them, a cache line each: the consumer counts every tag, and the
// producer would otherwise take the lock's line from it at every packet.
struct GifQueue {
  // Under the lock.
  GifPacket* head = nullptr;
  GifPacket* tail = nullptr;
  u64 backlog = 0;   // quadwords queued
  bool idle = true;  // the consumer found the queue empty and drew its batch
  std::mutex lock;
  std::condition_variable work;   // the consumer waits on it
  std::condition_variable space;  // producers wait on it
  // The producer's; the consumer polls them.
  alignas(64) std::atomic<u64> qwords[4] = {};  // submitted per path
  // The consumer's.
  alignas(64) std::atomic<u64> tags[4] = {};  // parsed per path
  std::atomic<double> seconds{0.0};           // consumer processing time
  // Set once.
  alignas(64) std::atomic<bool> initialised{false};
  bool sync = false;
};
extern GifQueue& gif_queue;

// Producers wait while more than this many quadwords are queued.
constexpr u64 GIF_BACKLOG_LIMIT = 0x400000;
// A kept packet is queued once it holds this many quadwords: the consumer is not left waiting
// long for the work it holds.
constexpr u32 GIF_KEEP_QWORDS = 512;
constexpr u32 GIF_PATH2_QWORDS = 65536;
// PATH3 data held while masked, at most: as much as all of guest RAM (32 MiB). A game holds a
// frame's uploads behind the mask, a few MiB at most; data past this is dropped with a line
// rather than held without bound (a DMA chain can repeat data for ever).
constexpr u64 GIF_PATH3_HOLD_LIMIT = 0x200000;
