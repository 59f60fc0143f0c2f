// GIF tag parsing, the packet queue to the GS consumer thread, the PATH3 hold and PATH2
// gathering.
#include "runtime/gs/gif.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <thread>
#include <vector>

#include <unistd.h>

#include "runtime/core/stage_clock.h"
#include "runtime/gs/display.h"
#include "runtime/gs/raster.h"
#include "runtime/gs/gs_regs.h"
#include "runtime/gs/prim.h"
#include "runtime/gs/profiler.h"
#include "runtime/gs/transfer.h"
#include "runtime/host/clock.h"
#include "runtime/host/diag.h"
#include "runtime/host/env.h"

// The interpreter writes the paths' states at every quadword and the current path at every
// packet; the producer reads the queue's reference and the PATH3 mask at every packet. On lines
// apart, or each packet takes the line from the other's processor.
alignas(64) GifPath gif_paths[4];
size_t gif_packet_ring_bytes = size_t(16) << 20;
// Never destroyed: the consumer thread waits on its condition variables until the process ends.
alignas(64) GifQueue& gif_queue = *new GifQueue;
alignas(64) int gif_current_path = 0;

namespace gs_gif {

struct Qword {
  u64 lo, hi;
};

struct alignas(64) Path3Hold {
  Qword* buf = nullptr;
  size_t capacity = 0;  // quadwords
  size_t start = 0;
  size_t pending = 0;
  bool m3r = false;
  bool mskpath3 = false;
};
Path3Hold hold;

struct Path2Buffer {
  Qword data[GIF_PATH2_QWORDS];
  u32 fill = 0;
};
Path2Buffer path2;

inline Qword load_qword(const u8* p) {
  Qword q;
  std::memcpy(&q, p, 16);
  return q;
}

// Quadwords of one tag's piece, tag included.
u64 piece_size(u64 tag_lo) {
  u64 nloop = tag_lo & 0x7FFF, flg = (tag_lo >> 58) & 3, nreg = tag_lo >> 60;
  if (nreg == 0) nreg = 16;
  if (flg == 0) return nloop * nreg + 1;
  if (flg == 1) return (nloop * nreg + 1) / 2 + 1;
  return nloop + 1;
}

// Length of the first complete packet (ending in an EOP piece) of the held data, 0 if none.
size_t measure_packet() {
  size_t pos = 0;
  while (pos < hold.pending) {
    u64 tag = hold.buf[hold.start + pos].lo;
    u64 size = piece_size(tag);
    if (size > hold.pending - pos) return 0;
    pos += size_t(size);
    if ((tag >> 15) & 1) return pos;
  }
  return 0;
}

void hold_submit(size_t n) {
  // gif_submit takes a u32 count; held data beyond that goes in several pieces.
  for (size_t done = 0; done < n;) {
    u32 part = u32(n - done > 0x40000000 ? 0x40000000 : n - done);
    gif_submit(3, hold.buf + hold.start + done, part);
    done += part;
  }
  hold.start += n;
  hold.pending -= n;
  if (hold.pending == 0) hold.start = 0;
}

void hold_release_all() {
  while (hold.pending) {
    size_t n = measure_packet();
    hold_submit(n ? n : hold.pending);
  }
  hold.start = 0;
}

void set_mask(bool& flag, bool value) {
  bool before = hold.m3r || hold.mskpath3;
  flag = value;
  if (!before || hold.m3r || hold.mskpath3 || !hold.pending) return;
  // The last mask has just been cleared: exactly one complete packet goes out now.
  if (size_t n = measure_packet()) hold_submit(n);
}

// Primitives a batch may have and still be held back while the team draws.
constexpr int GIF_HOLD_PRIMS = 512;
// Set (under the queue's lock) while the guest's thread waits for the GS to go idle: a batch
// held back must be handed over now.
std::atomic<bool> drain_wanted{false};

// Packets follow each other within microseconds while the guest draws: the consumer polls for
// the next one a while before it sleeps, so that a producer's notify seldom finds a sleeper (a
// wake-up costs the producer a system call, one per packet). A packet's quadwords count in the
// path totals before it is queued: the queue is looked at only when they have moved. Returns
// with the lock held, and a packet queued unless the time ran out or stop() holds.
constexpr s64 kPollNs = 200000;
template <class Stop>
void poll_for_packet(GifQueue& q, std::unique_lock<std::mutex>& lk, Stop stop) {
  auto submitted = [&q] {
    return q.qwords[1].load(std::memory_order_relaxed) + q.qwords[2].load(std::memory_order_relaxed) +
           q.qwords[3].load(std::memory_order_relaxed);
  };
  auto relax = [](int n) {
    for (int i = 0; i < n; ++i) {
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
  };
  const s64 start = host::clock_now_ns();
  while (!q.head && !stop()) {
    const u64 seen = submitted();
    lk.unlock();
    bool late = false;
    for (int i = 0; submitted() == seen && !stop() && !late; ++i) {
      relax(1);
      late = (i & 63) == 63 && host::clock_now_ns() - start > kPollNs;
    }
    // The producer is still copying and linking the packet: the lock is taken when it is free,
    // not waited for (a waiter costs the producer a system call at its unlock).
    do {
      relax(32);
      late = late || host::clock_now_ns() - start > kPollNs;
    } while (!lk.try_lock() && !late);
    if (!lk.owns_lock()) lk.lock();
    if (late) return;
  }
}

// The team's call when it has drawn every batch handed over.
void wake_consumer() {
  std::lock_guard<std::mutex> lk(gif_queue.lock);
  gif_queue.work.notify_all();
}

// The GS thread's time without packets (the frame benchmark).
class IdleTime {
 public:
  IdleTime()
      : start_(stage_clock_on.value.load(std::memory_order_relaxed) ? host::clock_now_ns() : 0) {}
  ~IdleTime() {
    if (start_)
      raster_times.gs_idle_ns.fetch_add(host::clock_now_ns() - start_, std::memory_order_relaxed);
  }
  IdleTime(const IdleTime&) = delete;
  IdleTime& operator=(const IdleTime&) = delete;

 private:
  s64 start_;
};

// The ring of packet storage: the producer takes room at `write`, the consumer gives packets
// back in queue order by moving `read` to their end (both in bytes from the ring's start, never
// wrapped). A packet of more than a sixteenth of it, or one that finds it full, has an
// allocation of its own.
struct alignas(64) PacketRing {
  u8* base = nullptr;
  size_t bytes = 0;
  u64 write = 0;
  alignas(64) std::atomic<u64> read{0};  // the consumer's stores, on a line apart from `write`
};
PacketRing ring;

// The consumer's giving back of the packets of a stretch, in queue order: an allocation of a
// packet's own at once, the ring's room a sixteenth of the ring at a time and at the stretch's
// end, not per packet (each store of `read` takes its line from the producer's processor).
class PacketGiveBack {
 public:
  void take(GifPacket* p) {
    if (!p->ring_end) {
      std::free(p);
      return;
    }
    reached_ = p->ring_end;
    if (reached_ - given_ >= ring.bytes / 16) end();
  }
  void end() {
    if (reached_ != given_) ring.read.store(reached_, std::memory_order_release);
    given_ = reached_;
  }

 private:
  u64 given_ = ring.read.load(std::memory_order_relaxed);  // (the consumer's own store)
  u64 reached_ = given_;
};

size_t packet_bytes(size_t count) { return (sizeof(GifPacket) + count * 16 + 63) & ~size_t(63); }

GifPacket* packet_alloc(int path, u32 count) {
  const size_t bytes = packet_bytes(count);
  GifPacket* p = nullptr;
  if (ring.base && bytes <= ring.bytes / 16) {
    u64 at = ring.write;
    const size_t off = size_t(at % ring.bytes);
    if (off + bytes > ring.bytes) at += ring.bytes - off;  // packets do not wrap: skip the end
    if (at + bytes - ring.read.load(std::memory_order_acquire) <= ring.bytes) {
      ring.write = at + bytes;
      p = reinterpret_cast<GifPacket*>(ring.base + size_t(at % ring.bytes));
      p->ring_end = at + bytes;
    }
  }
  if (!p) {
    p = static_cast<GifPacket*>(std::malloc(bytes));
    if (!p) std::abort();
    p->ring_end = 0;
  }
  p->next = nullptr;
  p->path = path;
  p->count = count;
  return p;
}

// Grows p, the packet last taken from the ring, by count quadwords where the ring has room right
// after it; false, p unchanged, where it has not (or p has an allocation of its own).
bool packet_grow(GifPacket* p, u32 count) {
  if (!p->ring_end || p->ring_end != ring.write) return false;
  const size_t grown = packet_bytes(size_t(p->count) + count);
  const u64 at = p->ring_end - packet_bytes(p->count);
  if (grown > ring.bytes / 16 || at % ring.bytes + grown > ring.bytes ||
      at + grown - ring.read.load(std::memory_order_acquire) > ring.bytes)
    return false;
  ring.write = p->ring_end = at + grown;
  p->count += count;
  return true;
}

void queue_append(GifPacket* p) {
  GifQueue& q = gif_queue;
  std::unique_lock<std::mutex> lk(q.lock);
  q.space.wait(lk, [&] { return q.backlog <= GIF_BACKLOG_LIMIT; });
  if (q.tail)
    q.tail->next = p;
  else
    q.head = p;
  q.tail = p;
  q.backlog += p->count;
  q.idle = false;
  // Woken after the unlock: a consumer woken under the lock would at once wait for it again,
  // and the producer's unlock would then wake it a second time.
  lk.unlock();
  q.work.notify_one();
}

// The packet between gif_packet_begin and gif_packet_end (synchronously: its quadwords in
// `staging`), and the packet kept open after it, not queued yet.
struct OpenPacket {
  GifPacket* packet = nullptr;
  GifPacket* kept = nullptr;
  std::vector<Qword> staging;
  int path = 0;
  u32 count = 0;
};
OpenPacket open_packet;

// A packet's quadwords count in its path's total, then it is queued.
void queue_packet(GifPacket* p) {
  gif_queue.qwords[p->path].fetch_add(p->count, std::memory_order_relaxed);
  queue_append(p);
}

// The kept packet, if any, is queued (within the caller's stage).
void queue_kept() {
  if (GifPacket* const p = open_packet.kept) {
    open_packet.kept = nullptr;
    queue_packet(p);
  }
}

// The GIF's stage; the batch flushes its processing makes count as raster time.
class GifStage {
 public:
  GifStage()
      : on_(stage_clock_on.value.load(std::memory_order_relaxed)),
        stage_(STAGE_GS_SETUP),
        flushed_(on_ ? gs_flush_stats.seconds.load(std::memory_order_relaxed) : 0.0),
        flushed_cpu_(on_ ? gs_flush_stats.cpu_ns.load(std::memory_order_relaxed) : 0) {}
  ~GifStage() {
    if (!on_) return;
    const double dt = gs_flush_stats.seconds.load(std::memory_order_relaxed) - flushed_;
    const s64 cpu = gs_flush_stats.cpu_ns.load(std::memory_order_relaxed) - flushed_cpu_;
    stage_clock_move(STAGE_GS_SETUP, STAGE_RASTER, s64(dt * 1e9), cpu);
  }
  GifStage(const GifStage&) = delete;
  GifStage& operator=(const GifStage&) = delete;

 private:
  bool on_;
  StageScope stage_;
  double flushed_;
  s64 flushed_cpu_;
};

// The GIF's interpretation of a packet's quadwords (gif_process without its stage).
void interpret(int path, const void* qwords, u32 count);

std::atomic<pid_t> consumer_tid{0};

void consumer_thread() {
  GifQueue& q = gif_queue;
  std::unique_lock<std::mutex> lk(q.lock, std::defer_lock);
  profiler_target_gs_thread(gettid());
  consumer_tid.store(gettid());
  stage_clock_follow_thread();
  for (;;) {
    gs_display_service();
    lk.lock();
    GifPacket* p = q.head;
    if (!p && gs_batch.count > 0 && gs_batch.count < GIF_HOLD_PRIMS && raster_team_busy() &&
        !drain_wanted.load() && !gs_display_pending()) {
      // Out of packets while the team still draws: a small batch grows on with the next
      // packets, and goes to the team once it has drawn the others (or the guest waits for the
      // GS), rather than as many small batches, each with its set-up and wake-ups.
      auto stop = [] { return !raster_team_busy() || drain_wanted.load() || gs_display_pending(); };
      {
        const IdleTime idle;
        poll_for_packet(q, lk, stop);
        raster_call_when_drawn(wake_consumer);
        while (!q.head && !stop()) q.work.wait(lk);
      }
      raster_call_when_drawn(nullptr);
      if (q.head) {
        lk.unlock();
        continue;
      }
    }
    if (!p) {
      lk.unlock();
      {
        const StageScope stage(STAGE_RASTER);
        gs_batch_submit();  // out of work: the team draws what is pending
      }
      lk.lock();
      if (!q.head) {
        q.idle = true;
        q.space.notify_all();
      }
      if (!q.head && !gs_display_pending()) {
        const IdleTime idle;
        poll_for_packet(q, lk, [] { return gs_display_pending(); });
        while (!(p = q.head) && !gs_display_pending()) q.work.wait(lk);
      }
      p = q.head;
      if (!p) {
        lk.unlock();
        continue;
      }
    }
    // Every packet queued so far, taken at once and interpreted in one stretch: the lock and
    // the clocks once per stretch, not per packet. A read-out waiting ends the stretch early.
    q.idle = false;
    q.head = q.tail = nullptr;
    lk.unlock();

    u64 done = 0;
    {
      const GifStage stage;
      const auto t0 = std::chrono::steady_clock::now();
      PacketGiveBack give_back;
      for (GifPacket* c = p; c;) {
        GifPacket* const next = c->next;
        interpret(c->path, c->data(), c->count);
        done += c->count;
        give_back.take(c);
        if (next && gs_display_pending()) {
          lk.lock();
          GifPacket* last = next;
          while (last->next) last = last->next;
          last->next = q.head;
          if (!q.head) q.tail = last;
          q.head = next;
          lk.unlock();
          break;
        }
        c = next;
      }
      give_back.end();
      const std::chrono::duration<double> dt = std::chrono::steady_clock::now() - t0;
      q.seconds.store(q.seconds.load(std::memory_order_relaxed) + dt.count(),
                      std::memory_order_relaxed);
    }

    lk.lock();
    const u64 before = q.backlog;
    q.backlog -= done;
    // Producers wait for room under the limit or for an empty queue: only those changes wake
    // them, not every packet (a producer waiting for the end of a frame would wake per packet).
    if (q.backlog == 0 || (before > GIF_BACKLOG_LIMIT && q.backlog <= GIF_BACKLOG_LIMIT))
      q.space.notify_all();
    lk.unlock();
  }
}

void queue_init() {
  GifQueue& q = gif_queue;
  q.sync = host::env_set("PS2_GS_SYNC");
  if (!q.sync) {
    ring.bytes = gif_packet_ring_bytes & ~size_t(63);
    ring.base = static_cast<u8*>(std::malloc(ring.bytes));  // kept, like the queue
    std::thread(consumer_thread).detach();  // runs until the process ends
  }
  q.initialised.store(true);
}

}  // namespace gs_gif

using namespace gs_gif;

u32 gif_submit(int path, const void* qwords, u32 count) {
  if (count == 0) return 0;
  const StageScope stage(STAGE_GS_SETUP);
  GifQueue& q = gif_queue;
  if (!q.initialised.load(std::memory_order_relaxed)) queue_init();
  path &= 3;
  if (q.sync) {
    q.qwords[path].fetch_add(count, std::memory_order_relaxed);
    gif_process(path, qwords, count);
    return count;
  }
  queue_kept();
  GifPacket* p = packet_alloc(path, count);
  std::memcpy(p->data(), qwords, size_t(count) * 16);
  queue_packet(p);
  return count;
}

u8* gif_packet_begin(int path, u32 count) {
  GifQueue& q = gif_queue;
  if (!q.initialised.load(std::memory_order_relaxed)) queue_init();
  OpenPacket& o = open_packet;
  o.path = path & 3;
  o.count = count;
  if (q.sync) {
    if (o.staging.size() < count) o.staging.resize(count);
    return reinterpret_cast<u8*>(o.staging.data());
  }
  if (GifPacket* const k = o.kept) {
    // The kept packet of the path grows by this one where the ring has room after it.
    if (k->path == o.path && packet_grow(k, count)) {
      o.kept = nullptr;
      o.packet = k;
      return k->data() + 16 * size_t(k->count - count);
    }
    gif_packet_flush();
  }
  o.packet = packet_alloc(o.path, count);
  return o.packet->data();
}

void gif_packet_end() {
  const StageScope stage(STAGE_GS_SETUP);
  GifQueue& q = gif_queue;
  OpenPacket& o = open_packet;
  if (q.sync) {
    q.qwords[o.path].fetch_add(o.count, std::memory_order_relaxed);
    gif_process(o.path, o.staging.data(), o.count);
    return;
  }
  queue_packet(o.packet);
  o.packet = nullptr;
}

void gif_packet_keep() {
  OpenPacket& o = open_packet;
  if (gif_queue.sync) {
    gif_packet_end();
    return;
  }
  o.kept = o.packet;
  o.packet = nullptr;
  if (o.kept->count >= GIF_KEEP_QWORDS || !o.kept->ring_end) gif_packet_flush();
}

void gif_packet_flush() {
  if (!open_packet.kept) return;
  const StageScope stage(STAGE_GS_SETUP);
  queue_kept();
}


void gif_process(int path, const void* qwords, u32 count) {
  const GifStage stage;
  interpret(path, qwords, count);
}

void gs_gif::interpret(int path, const void* qwords, u32 count) {
  path &= 3;
  gif_current_path = path;
  GifPath& gp = gif_paths[path];
  const u8* data = static_cast<const u8*>(qwords);
  for (u32 i = 0; i < count; ++i) {
    const u8* qw = data + size_t(i) * 16;
    const Qword v = load_qword(qw);
    if (!gp.active) {
      gp.loops = s32(v.lo & 0x7FFF);
      gp.flg = s32((v.lo >> 58) & 3);
      gp.nreg = u32(v.lo >> 60);
      if (gp.nreg == 0) gp.nreg = 16;
      gp.regs = v.hi;
      gp.index = 0;
      if (((v.lo >> 46) & 1) && gp.flg == 0) gs_reg_write(GS_PRIM, (v.lo >> 47) & 0x7FF);
      gp.active = gp.loops != 0;
      // (one thread interprets at a time: a plain store spares a locked add per tag)
      std::atomic<u64>& tags = gif_queue.tags[path];
      tags.store(tags.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
      continue;
    }
    auto advance = [&gp] {
      if (u32(++gp.index) == gp.nreg) {
        gp.index = 0;
        if (--gp.loops == 0) gp.active = 0;
      }
    };
    switch (gp.flg) {
      case 0: {
        // The tag's quadwords in this piece in one loop, its place in locals (the register
        // writes cannot touch them).
        const u64 regs = gp.regs;
        const u32 nreg = gp.nreg;
        u32 index = u32(gp.index);
        s32 loops = gp.loops;
        // Most tags are vertices of ST, RGBAQ and XYZF2 or XYZ2: whole vertices in one step,
        // without the descriptor's dispatch per quadword, the registers just written handed to
        // the vertex as values.
        if (nreg == 3 && index == 0 && ((regs & 0xFFF) == 0x412 || (regs & 0xFFF) == 0x512)) {
          const u32 xyz = u32(regs >> 8) & 0xF;
          // (no register of the three writes UV, PRIM, PRMODE, PRMODECONT or XYOFFSET; nor
          // does the kick)
          const u64 uv = gs.uv;
          const u64 xyoff = gs_vertex_xyoffset();
          i = gs_vertex_run(u32(gs.prim & 7), xyz, data, i, count, loops, uv, xyoff);
          if (loops == 0 || i == count) {
            --i;  // the last quadword taken: the outer loop moves past it
            gp.loops = loops;
            gp.active = loops != 0;
            break;
          }
        }
        for (;; ++i) {
          const u8* at = data + size_t(i) * 16;
          const u32 d = u32(regs >> (4 * index)) & 0xF;
          if (d == 14) {
            const Qword ad = load_qword(at);
            gs_reg_write(u32(ad.hi & 0xFF), ad.lo);
          } else if (d == 4 || d == 5) {
            // XYZF2 or XYZ2 as gs_reg_write_packed writes them, the vertex made here.
            const Qword xyz = load_qword(at);
            packed_vertex(d, xyz.lo, xyz.hi, [](u32 x, u32 y, u32 z, u32 fog, int kick) {
              gs_vertex_add(x, y, z, fog, kick);
            });
          } else if (d != 15) {
            gs_reg_write_packed(d, at);
          }
          if (++index == nreg) {
            index = 0;
            if (--loops == 0) break;
          }
          if (i + 1 == count) break;
        }
        gp.index = s32(index);
        gp.loops = loops;
        gp.active = loops != 0;
        break;
      }
      case 1:
        for (u64 half : {v.lo, v.hi}) {
          if (!gp.active) break;  // the tag ended after the low half
          u32 d = u32(gp.regs >> (4 * gp.index)) & 0xF;
          if (d < 14) gs_reg_write(d, half);
          advance();
        }
        break;
      default: {
        // The tag's remaining image quadwords in this piece go to the transfer in one call.
        u32 n = count - i;
        if (u32(gp.loops) < n) n = u32(gp.loops);
        gs_xfer_data(qw, n * 16);
        i += n - 1;
        gp.loops -= s32(n);
        if (gp.loops == 0) gp.active = 0;
        break;
      }
    }
  }
}

void gif_path3_write(const void* qwords, u32 count) {
  if (!hold.m3r && !hold.mskpath3 && hold.pending == 0) {
    gif_submit(3, qwords, count);
    return;
  }
  if ((hold.m3r || hold.mskpath3) && hold.pending + count > GIF_PATH3_HOLD_LIMIT) {
    const u32 room = u32(GIF_PATH3_HOLD_LIMIT - std::min<u64>(hold.pending, GIF_PATH3_HOLD_LIMIT));
    static host::DiagLimit limit(10);
    if (limit.take())
      host::diag("[path3] %u qw dropped: masked PATH3 already holds %llu qw (limit %llu)\n",
                 count - room, (unsigned long long)hold.pending,
                 (unsigned long long)GIF_PATH3_HOLD_LIMIT);
    count = room;
    if (count == 0) return;
  }
  if (hold.start != 0 && hold.start + hold.pending + count > hold.capacity) {
    std::memmove(hold.buf, hold.buf + hold.start, hold.pending * 16);
    hold.start = 0;
  }
  if (hold.pending + count > hold.capacity) {
    // Doubling, but not past the hold limit unless the data itself needs more.
    const size_t need = hold.pending + count;
    size_t cap = std::max<size_t>(need, std::min<size_t>(2 * need, GIF_PATH3_HOLD_LIMIT));
    auto* grown = static_cast<Qword*>(std::realloc(hold.buf, cap * 16));
    if (!grown) std::abort();
    hold.buf = grown;
    hold.capacity = cap;
  }
  // (an empty write has no data to copy, and a buffer not grown yet has no address)
  if (count) std::memcpy(hold.buf + hold.start + hold.pending, qwords, size_t(count) * 16);
  hold.pending += count;
  if (hold.m3r || hold.mskpath3) return;
  hold_release_all();
}

u64 gif_path3_held() { return hold.pending; }
u64 gif_path3_hold_capacity() { return hold.capacity; }

void gif_path3_release() {
  if (!hold.m3r && !hold.mskpath3 && hold.pending) hold_release_all();
}

void gif_set_m3r(u32 bit) { set_mask(hold.m3r, bit & 1); }
void gif_set_mskpath3(u32 bit) { set_mask(hold.mskpath3, bit & 1); }

void gif_path2_push(const void* qword) {
  std::memcpy(&path2.data[path2.fill++], qword, 16);
  if (path2.fill == GIF_PATH2_QWORDS) gif_path2_flush();
}

void gif_path2_flush() {
  if (!path2.fill) return;
  u32 n = path2.fill;
  path2.fill = 0;
  gif_submit(2, path2.data, n);
}

u32 gif_fifo_read(void* dst, u32 qwords) {
  // What the GS is still to interpret may start the transfer that fills the FIFO.
  gif_packet_flush();
  gif_path2_flush();
  GifQueue& q = gif_queue;
  if (q.initialised.load() && !q.sync) {
    std::unique_lock<std::mutex> lk(q.lock);
    q.space.wait(lk, [&] { return q.backlog == 0; });
  }
  return gs_xfer_host_take(dst, qwords);
}

void gif_wait_idle() {
  gif_packet_flush();
  gif_path2_flush();
  GifQueue& q = gif_queue;
  if (!q.initialised.load() || q.sync) {
    const StageScope stage(STAGE_RASTER);
    gs_batch_flush();
    return;
  }
  std::unique_lock<std::mutex> lk(q.lock);
  drain_wanted.store(true);
  q.work.notify_all();
  q.space.wait(lk, [&] { return q.backlog == 0 && q.idle; });
  drain_wanted.store(false);
  lk.unlock();
  raster_wait_all();  // the batches the consumer handed over
}

void gs_thread_kick() {
  GifQueue& q = gif_queue;
  if (!q.initialised.load()) return;
  if (q.sync) {
    gs_display_service();
    return;
  }
  gif_packet_flush();  // the picture shown follows what was drawn before the request
  std::lock_guard<std::mutex> lk(q.lock);
  q.work.notify_one();
}

pid_t gif_consumer_thread() { return gs_gif::consumer_tid.load(); }

void gif_stats_print() {
  for (int p = 1; p <= 3; ++p) {
    u64 total = gif_queue.qwords[p].load(std::memory_order_relaxed);
    if (total)
      host::diag("[gif] PATH%d: %llu tags, %llu qwords\n", p,
                 (unsigned long long)gif_queue.tags[p].load(std::memory_order_relaxed),
                 (unsigned long long)total);
  }
}

void gif_reset() {
  gif_packet_flush();  // queued as every packet submitted before is
  for (GifPath& p : gif_paths) p = GifPath{};
  hold.start = hold.pending = 0;
  hold.m3r = hold.mskpath3 = false;
  path2.fill = 0;
  for (int p = 0; p < 4; ++p) {
    gif_queue.qwords[p].store(0);
    gif_queue.tags[p].store(0);
  }
  gif_current_path = 0;
  // Without a consumer thread nothing is fixed yet: the next submission chooses the mode again.
  if (gif_queue.sync) gif_queue.initialised.store(false);
}
