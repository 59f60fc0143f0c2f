// The raster team and the queue of batches. The GS thread hands a batch over and goes on building
// the next one in another slot of the queue, while the team sets every queued batch up (by chunks
// of primitives, in parallel), sorts its primitives into bins of bands of rows and draws the
// batches one after the other, each band whole: primitives land in submission order within every
// pixel whatever the worker count and the queue depth. The GS thread waits only before it reads
// or writes memory that a queued batch touches, and then only until the last such batch is drawn.
#include "runtime/gs/raster.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "runtime/core/stage_clock.h"
#include "runtime/gs/prim.h"
#include "runtime/gs/raster_internal.h"
#include "runtime/gs/vram.h"
#include "runtime/gs_gpu/gpu_coherence.h"
#include "runtime/host/clock.h"
#include "runtime/host/env.h"
#include "runtime/host/sync.h"

GsFlushStats gs_flush_stats;
RasterTimes raster_times;

namespace gs_raster {

// Workers take bands from homes: runs of neighbouring bands of about equal cost, cut at page
// rows of a 32-bit frame or depth buffer (32 rows), worker k's home first. Two workers then
// rarely draw into one page (when they do, their caches fight over its lines, the processor's
// prefetchers reaching across band edges, and each draws a fifth slower than alone), and while
// the batches look alike a worker draws the same rows from one batch to the next, so they stay
// in its cache. Within a home the costliest bands go first, so the owner, drawing from the front,
// meets the helpers (the GS thread while it waits, workers whose own home is drawn), drawing from
// the back, among small bands, and the team finishes together. The GS thread has no home: most
// of the time it builds the next batch.
constexpr int kPageRowShift = 5;

// The set-up goes by chunks of primitives, in parallel: each chunk sorts its own primitives into
// per-band lists, and a band's primitives are its lists chunk after chunk, so still in
// submission order.
constexpr int kChunkShift = 7;
constexpr int kChunkPrims = 1 << kChunkShift;
constexpr int kChunks = (GS_BATCH_MAX + kChunkPrims - 1) >> kChunkShift;
// A chunk's lists hold at most each of its primitives in every band.
constexpr int kChunkEntries = kChunkPrims * kBands;
struct Chunk {
  s32 band_lo = 0, band_hi = -1;  // bands with primitives of the chunk
  u16 start[kBands + 1];          // band b: entries[start[b] .. start[b + 1]), b in lo..hi
  u32 cost[kBands];               // band b's cost, b in lo..hi
  u16* entries;                   // kChunkEntries, in the slot's
};

// A claim word hands out indices: the end in the high half, the next one in the low half, both
// signed. A home's owner claims from the front (fetch_add), the helpers from the back (fetch_sub
// of the end): two threads on one home then draw its two ends, not every other band of it, which
// puts both in the same pages. Once the halves meet they move apart by at most one per racing
// claimer, so, signed, the word keeps reading as exhausted. A batch stores fresh words when it
// opens them; a claim is one atomic operation, so a worker that comes late to a drawn batch only
// sees the word exhausted, and one that reaches the word of the batch that reuses the slot sees
// that batch's count and lists with it (stored before the word). Only a claimed index's entry is
// read.
struct alignas(64) Home {
  std::atomic<u64> word{0};
  u32 base = 0;  // its bands are home_bands[base ..], costliest first
};

// One slot of the queue: a batch from its hand-over until it is drawn.
struct Batch {
  GsPrim* storage = nullptr;  // GS_BATCH_MAX primitives, the pending batch's while it is built
  GsDrawCtx* states = nullptr;  // GS_BATCH_MAX draw states, the table its primitives point into
  // Set at the hand-over; the team reads them until the batch is drawn.
  const GsPrim* prims = nullptr;
  int count = 0;
  int chunk_count = 0;
  u64 number = 0;  // of its last hand-over
  // What it touches, for the GS thread's waits (the GS thread's alone).
  GsBlockRange writes[DST_RANGE_MAX];
  int write_count = 0;
  GsBlockRange reads[GS_READ_RANGE_MAX];
  int read_count = 0;
  // The team's set-up, complete once the last chunk is in.
  PrimSetup* setups = nullptr;
  Chunk* chunks = nullptr;
  u32 band_cost[kBands];
  u16 active_bands[kBands];  // the bands with primitives, in row order
  int active_count = 0;
  int units = 0;             // bands to draw, 1 for a batch drawn in order
  bool in_order = false;
  u8 shift = kMinBandShift;  // its bands' rows, 1 << shift
  // Homes opened; read before a claim, so an atomic (what the claims hand out is behind them).
  std::atomic<int> home_count{0};
  u16 home_bands[kBands];
  Home homes[RASTER_MAX_THREADS];
  alignas(64) std::atomic<u64> setup_claim{0};
  std::atomic<int> chunks_done{0};
  // The batch opens for drawing on two votes: its set-up complete, the batch before it drawn.
  alignas(64) std::atomic<int> votes{0};
  std::atomic<bool> previous_voted{false};
  alignas(64) std::atomic<u64> order_claim{0};  // the one unit of a batch drawn in order
  alignas(64) std::atomic<int> units_done{0};
};

// Never destroyed: workers read them until the process ends. On a cache line of their own: every
// claim reads them, and the GS thread's stores to a neighbour (a GIF path's state) would take the
// line from the team each time.
struct alignas(64) TeamTables {
  Batch* const batches;
  host::AutoResetEvent* const wake;
};
const TeamTables team_tables{new Batch[RASTER_QUEUE_MAX], new host::AutoResetEvent[RASTER_MAX_THREADS]};
Batch* const& batches = team_tables.batches;
// The slot of hand-over n at n % kNumbers (more than can be in flight).
constexpr u64 kNumbers = 2 * RASTER_QUEUE_MAX;
std::atomic<int> slot_of[kNumbers];
alignas(64) std::atomic<u64> queued{0};  // hand-overs so far (the GS thread's)
alignas(64) std::atomic<u64> drawn{0};   // the last batch drawn
// Grows whenever the team may find new work: a hand-over, a batch opened or drawn.
alignas(64) std::atomic<u64> epoch{0};
// Read by every worker at every turn of its loop, polling ones too: apart from the words the GS
// thread writes at every hand-over below.
alignas(64) std::atomic<int> team_size{0};  // the GS thread and the workers beside it
alignas(64) std::atomic<bool> held{false};
// Workers between their look at `held` and the end of the work they claimed after it: a hold
// waits for none to be left, so no worker claims what is handed over once the hold is set.
alignas(64) std::atomic<int> claiming{0};
// The GS thread's own words, from a line of their own on.
alignas(64) int started = 1;  // threads running raster_worker, plus the GS thread
int depth = 4;
int pending_slot = 0;
u64 flush_number = 0;
u64 last_wait = 0;
u64 last_clut_reader = 0;  // the last batch handed over that reads the CLUT buffers
// Waiters for a drawn batch (the GS thread, the guest's thread at its idle wait).
std::mutex& drawn_lock = *new std::mutex;
std::condition_variable& drawn_cv = *new std::condition_variable;
// Read by the team at every batch drawn: apart from the GS thread's words above, stored at every
// hand-over.
OwnLine<std::atomic<int>> drawn_waiters{0};

// Out of work, the first workers poll the epoch for a while before they block on their events: a
// batch usually follows shortly, and waking a blocked thread costs tens of microseconds (far more
// on a busy or virtual machine), a large part of a small batch. The GS thread, waiting for a
// batch, helps draw it and polls longer: it has nothing else to do until it is drawn.
struct alignas(64) WorkerSlot {
  std::atomic<bool> asleep{false};  // blocked (or about to block) on its event
};
WorkerSlot workers[RASTER_MAX_THREADS];
host::AutoResetEvent* const& wake = team_tables.wake;
constexpr s64 kSpinNs = 50000;
constexpr s64 kFirstSpinNs = 500000;
constexpr int kPollingWorkers = 2;
constexpr s64 kWaitSpinNs = 1000000;

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Polls `ready` for up to limit_ns; true when it became true.
template <class F>
bool spin_until(F ready, s64 limit_ns) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (ready()) return true;
      cpu_relax();
    }
    if (std::chrono::steady_clock::now() - start > std::chrono::nanoseconds(limit_ns)) return false;
  }
}

inline bool claim_open(u64 v) { return s32(u32(v)) < s32(u32(v >> 32)); }

// Takes the next index from the front of a claim word; false when none is left. A word is read
// before it is claimed from, so that polling drawn batches leaves their words alone.
inline bool claim_next(std::atomic<u64>& word, u32& next) {
  if (!claim_open(word.load(std::memory_order_relaxed))) return false;
  const u64 v = word.fetch_add(1, std::memory_order_acq_rel);
  next = u32(v);
  return claim_open(v);
}

// Takes the last index left from the back of a claim word.
inline bool claim_last(std::atomic<u64>& word, u32& last) {
  if (!claim_open(word.load(std::memory_order_relaxed))) return false;
  const u64 v = word.fetch_sub(u64(1) << 32, std::memory_order_acq_rel);
  last = u32(v >> 32) - 1;
  return claim_open(v);
}

inline Batch& batch_of(u64 n) {
  return batches[slot_of[n % kNumbers].load(std::memory_order_relaxed)];
}

bool timing() { return stage_clock_on.value.load(std::memory_order_relaxed); }

// Wakes one sleeping worker. Each worker that finds more work than it takes wakes another, so the
// team comes up as far as the work needs, and whoever has new work makes one call, not one per
// worker.
void wake_sleeper() {
  const int n = team_size.load(std::memory_order_relaxed);
  for (int k = 1; k < n; ++k)
    if (workers[k].asleep.load() && workers[k].asleep.exchange(false)) {
      wake[k].set();
      return;
    }
}

// Workers polling the epoch now.
alignas(64) std::atomic<int> pollers{0};

// There may be new work: a worker that polls sees the epoch move (and wakes others as it finds
// more than it can take), else one that sleeps is woken. The increment and the load of pollers
// pair with a poller's decrement and its load of the epoch before it sleeps: either the waker
// sees no poller, or the poller sees the new epoch.
void wake_team() {
  epoch.fetch_add(1);
  if (pollers.load() == 0) wake_sleeper();
}

int chunks_for(int prims) { return (prims + kChunkPrims - 1) >> kChunkShift; }

// Sets chunk c of a batch up and sorts its primitives into its band lists.
void setup_chunk(Batch& b, int c) {
  const GsPrim* prims = b.prims;
  const int lo = c << kChunkShift;
  const int hi = b.count - lo < kChunkPrims ? b.count : lo + kChunkPrims;
  Chunk& ch = b.chunks[c];
  const int shift = b.shift;
  u32 counts[kBands] = {};
  u32 cost[kBands] = {};
  s32 blo = kBands, bhi = -1;
  u64 off_rows = 0;
  for (int i = lo; i < hi; ++i) {
    // The set-up reads a primitive's vertices, lines apart in its record: asked for a few
    // primitives ahead, they come from memory in parallel.
    if (i + 6 < hi) {
      const GsPrim& ahead = prims[i + 6];
      __builtin_prefetch(&ahead.v[0]);
      __builtin_prefetch(&ahead.v[2]);
    }
    PrimSetup& s = b.setups[i];
    setup_prim(prims[i], s, off_rows);
    if (s.y0 > s.y1) continue;
    const u32 w = prim_width(prims[i].kind, s);
    const s32 b0 = s.y0 >> shift, b1 = s.y1 >> shift;
    if (b0 < blo) blo = b0;
    if (b1 > bhi) bhi = b1;
    for (s32 k = b0; k <= b1; ++k) {
      ++counts[k];
      cost[k] += w;
    }
  }
  raster_fragments[raster_worker_index].n += off_rows;
  ch.band_lo = blo;
  ch.band_hi = bhi;
  if (blo > bhi) return;
  u32 total = 0;
  for (s32 k = blo; k <= bhi; ++k) {
    ch.start[k] = u16(total);
    ch.cost[k] = cost[k];
    total += counts[k];
  }
  ch.start[bhi + 1] = u16(total);  // at most 128 primitives x 256 bands
  u32 fill[kBands];
  for (s32 k = blo; k <= bhi; ++k) fill[k] = ch.start[k];
  for (int i = lo; i < hi; ++i) {
    const PrimSetup& s = b.setups[i];
    if (s.y0 > s.y1) continue;
    for (s32 k = s.y0 >> shift; k <= s.y1 >> shift; ++k) ch.entries[fill[k]++] = u16(i);
  }
}

// The bands with primitives and their costs, from every chunk's lists.
void merge_chunks(Batch& b) {
  std::memset(b.band_cost, 0, sizeof b.band_cost);
  bool used[kBands] = {};
  for (int c = 0; c < b.chunk_count; ++c) {
    const Chunk& ch = b.chunks[c];
    for (s32 k = ch.band_lo; k <= ch.band_hi; ++k)
      if (ch.start[k + 1] > ch.start[k]) {
        used[k] = true;
        b.band_cost[k] += ch.cost[k];
      }
  }
  b.active_count = 0;
  const int bands = 2048 >> b.shift;
  for (int k = 0; k < bands; ++k)
    if (used[k]) b.active_bands[b.active_count++] = u16(k);
}

// Asks for the band's blocks of a 32-bit frame or depth buffer ahead of use: its primitives
// reach them in no order a cache could guess.
void prefetch_band(u32 bp, u32 bw, s32 x0, s32 x1, s32 band_lo, s32 band_hi,
                   VramLayout layout = VL_CT32) {
  for (s32 y = band_lo & ~7; y <= band_hi; y += 8)
    for (s32 x = x0 & ~7; x <= x1; x += 8) {
      const u32* block = g_vram + (vram_addr32(bp, bw, u32(x), u32(y), layout) & ~63u);
      for (int line = 0; line < 64; line += 16) __builtin_prefetch(block + line, 1, 2);
    }
}

// Draws band k of a set-up batch: its rows of each of its primitives, in order.
void draw_band(const Batch& b, int k) {
  static thread_local u64 bands_drawn = 0;
  struct BandMark {
    BandMark() { raster_band_draw = ++bands_drawn; }
    ~BandMark() { raster_band_draw = 0; }
  } mark;
  const GsPrim* prims = b.prims;
  const PrimSetup* setups = b.setups;
  const s32 band_lo = k << b.shift, band_hi = band_lo + (1 << b.shift) - 1;
  // Blocks are asked for ahead in the band's first rows only: more would only push out lines
  // still to be used before the rows further down are reached.
  const s32 ahead_hi = band_lo + (1 << kMinBandShift) - 1;
  bool first = true;
  for (int c = 0; c < b.chunk_count; ++c) {
    const Chunk& ch = b.chunks[c];
    if (k < ch.band_lo || k > ch.band_hi) continue;
    for (u32 e = ch.start[k]; e < ch.start[k + 1]; ++e) {
      const int i = ch.entries[e];
      const GsPrim& p = prims[i];
      // Asked for while this primitive is drawn: the record and set-up of the one after the
      // next (bands take their primitives from all over the batch, whose records are large),
      // and the frame and depth blocks the next one draws in.
      if (e + 2 < ch.start[k + 1]) {
        const int ahead = ch.entries[e + 2];
        const char* rec = reinterpret_cast<const char*>(&prims[ahead]);
        for (u32 line = 0; line < sizeof(GsPrim); line += 64) __builtin_prefetch(rec + line);
        __builtin_prefetch(&setups[ahead]);
      }
      if (e + 1 < ch.start[k + 1]) {
        const int next = ch.entries[e + 1];
        const GsPrim& q = prims[next];
        const GsDrawCtx& x = q.ctx();
        if ((q.kind == GS_KIND_TRIANGLE || q.kind == GS_KIND_SPRITE) &&
            (x.fpsm == PSMCT32 || x.fpsm == PSMCT24)) {
          const PrimSetup& qs = setups[next];
          const s32 lo = qs.y0 > band_lo ? qs.y0 : band_lo;
          const s32 hi = std::min({qs.y1, band_hi, lo + (1 << kMinBandShift) - 1});
          prefetch_band(x.fbp, x.fbw, qs.bx0, qs.bx1, lo, hi);
          if (x.zmode >= 1 && x.z32) prefetch_band(x.zbp, x.fbw, qs.bx0, qs.bx1, lo, hi, VL_Z32);
        }
      }
      if (first) {
        first = false;
        const GsDrawCtx& x = p.ctx();
        if (x.fpsm == PSMCT32 || x.fpsm == PSMCT24) {
          const s32 lo = x.scay0 > band_lo ? x.scay0 : band_lo;
          const s32 hi = x.scay1 < ahead_hi ? x.scay1 : ahead_hi;
          prefetch_band(x.fbp, x.fbw, x.scax0, x.scax1, lo, hi);
          if (x.zmode >= 1 && x.z32) prefetch_band(x.zbp, x.fbw, x.scax0, x.scax1, lo, hi, VL_Z32);
        }
      }
      const PrimSetup& s = setups[i];
      const s32 ylo = s.y0 > band_lo ? s.y0 : band_lo, yhi = s.y1 < band_hi ? s.y1 : band_hi;
      switch (p.kind) {
        case GS_KIND_POINT: draw_point(p); break;
        case GS_KIND_LINE: draw_line(p, ylo, yhi); break;
        case GS_KIND_TRIANGLE: draw_triangle(p, s, ylo, yhi, true); break;
        case GS_KIND_SPRITE: draw_sprite(p, ylo, yhi, true); break;
        default: break;
      }
    }
  }
}

// Cuts the active bands, in row order and at page rows, into n homes of about equal cost
// (a page row goes to the home its middle falls in) and orders each home costliest first.
void set_homes(Batch& b, int n) {
  u64 total = 0;
  for (int i = 0; i < b.active_count; ++i) total += b.band_cost[b.active_bands[i]];
  u64 acc = 0;
  int i = 0;
  const int cut_shift = b.shift < kPageRowShift ? kPageRowShift - b.shift : 0;
  for (int k = 0; k < n; ++k) {
    const int start = i;
    const u64 target = total * u64(k + 1) / u64(n);
    while (i < b.active_count) {
      const int cut = b.active_bands[i] >> cut_shift;
      int e = i;
      u64 c = 0;
      while (e < b.active_count && b.active_bands[e] >> cut_shift == cut)
        c += b.band_cost[b.active_bands[e++]];
      if (k < n - 1 && 2 * acc + c > 2 * target) break;
      acc += c;
      i = e;
    }
    for (int m = start; m < i; ++m) b.home_bands[m] = b.active_bands[m];
    const u32* cost = b.band_cost;
    std::stable_sort(b.home_bands + start, b.home_bands + i,
                     [cost](u16 x, u16 y) { return cost[x] > cost[y]; });
    b.homes[k].base = u32(start);
  }
}

void complete(Batch& b);

// Opens a set-up batch whose predecessor is drawn: its homes (one per worker beside the GS
// thread), or its one unit when it is drawn in order.
void open(Batch& b) {
  if (b.units == 0) {
    complete(b);
    return;
  }
  if (b.in_order) {
    b.order_claim.store(u64(1) << 32, std::memory_order_release);
  } else {
    const int team = team_size.load(std::memory_order_relaxed);
    int n = team > 1 ? team - 1 : 1;
    if (n > b.active_count) n = b.active_count;
    set_homes(b, n);
    b.home_count.store(n, std::memory_order_relaxed);
    for (int k = 0; k < n; ++k) {
      const u32 end = k + 1 < n ? b.homes[k + 1].base : u32(b.active_count);
      b.homes[k].word.store(u64(end - b.homes[k].base) << 32, std::memory_order_release);
    }
  }
  wake_team();
}

void vote(Batch& b) {
  if (b.votes.fetch_add(1, std::memory_order_acq_rel) == 1) open(b);
}

// The batch before b is drawn: its vote, cast once whether the drawing or the hand-over sees it.
void previous_drawn(Batch& b) {
  if (!b.previous_voted.exchange(true, std::memory_order_acq_rel)) vote(b);
}

// The call raster_call_when_drawn asked for (read by the team at every batch drawn, apart from
// what the GS thread reads at every hand-over).
OwnLine<std::atomic<void (*)()>> drawn_call{nullptr};

void complete(Batch& b) {
  const u64 n = b.number;  // the slot may be reused as soon as it is marked drawn
  drawn.store(n);
  if (queued.load() > n) {
    previous_drawn(batch_of(n + 1));
  } else if (drawn_call.value.load() != nullptr) {
    // The store of drawn and this load pair with raster_call_when_drawn's store and the load of
    // drawn that follows it: the caller sees the team idle, or the team sees the call.
    if (void (*fn)() = drawn_call.value.exchange(nullptr)) fn();
  }
  wake_team();
  if (drawn_waiters.value.load() > 0) {
    { std::lock_guard<std::mutex> lk(drawn_lock); }
    drawn_cv.notify_all();
  }
}

void finish_setup(Batch& b) {
  merge_chunks(b);
  b.in_order = batch_shares_memory(b.prims, b.setups, b.count);
  b.units = b.active_count == 0 ? 0 : b.in_order ? 1 : b.active_count;
  vote(b);
}

// Sets one chunk of the batch up, if one is left.
bool setup_one(Batch& b) {
  u32 c;
  if (!claim_next(b.setup_claim, c)) return false;
  // The count is read while the chunk is held: past the increment the batch may be drawn and
  // its slot taken by the next.
  const int chunks = b.chunk_count;
  setup_chunk(b, int(c));
  if (b.chunks_done.fetch_add(1, std::memory_order_acq_rel) + 1 == chunks) finish_setup(b);
  return true;
}

void unit_done(Batch& b) {
  const int units = b.units;  // read while the unit is held (see setup_one)
  if (b.units_done.fetch_add(1, std::memory_order_acq_rel) + 1 == units) complete(b);
}

// Draws what can be claimed of an open batch: worker k's home first, from its front, then the
// others from their backs (the GS thread, k 0, has no home and starts at the last). True when it
// drew something.
bool draw_claimed(Batch& b, int k) {
  u32 next;
  if (claim_next(b.order_claim, next)) {
    draw_in_order(b.prims, b.setups, b.count);
    unit_done(b);
    return true;
  }
  const int n = b.home_count.load(std::memory_order_relaxed);
  if (n == 0) return false;
  bool any = false;
  const bool owner = k >= 1 && k - 1 < n;
  const int first = k >= 1 ? (k - 1) % n : n - 1;
  for (int j = 0; j < n; ++j) {
    Home& home = b.homes[(first + j) % n];
    const bool front = owner && j == 0;
    while (front ? claim_next(home.word, next) : claim_last(home.word, next)) {
      draw_band(b, b.home_bands[home.base + next]);
      any = true;
      unit_done(b);
    }
  }
  return any;
}

// One step of the team's work, up to batch `upto`: drawing the batch being drawn, else setting up
// a queued one. False when nothing is to be claimed now.
bool team_work(int k, u64 upto) {
  const u64 d = drawn.load(std::memory_order_acquire);
  const u64 q = queued.load(std::memory_order_acquire);
  if (d >= q || d >= upto) return false;
  if (draw_claimed(batch_of(d + 1), k)) return true;
  for (u64 n = d + 1; n <= q && n <= upto; ++n)
    if (setup_one(batch_of(n))) return true;
  return false;
}

inline u32 unclaimed(const std::atomic<u64>& word) {
  const u64 v = word.load(std::memory_order_relaxed);
  return claim_open(v) ? u32(v >> 32) - u32(v) : 0;
}

// About how many units of work wait to be claimed: bands of the batch being drawn, chunks of the
// batches queued.
u32 claimable() {
  const u64 d = drawn.load(std::memory_order_acquire), q = queued.load(std::memory_order_acquire);
  if (d >= q) return 0;
  const Batch& b = batch_of(d + 1);
  u32 n = unclaimed(b.order_claim);
  const int homes = b.home_count.load(std::memory_order_relaxed);
  for (int k = 0; k < homes; ++k) n += unclaimed(b.homes[k].word);
  for (u64 m = d + 1; m <= q; ++m) n += unclaimed(batch_of(m).setup_claim);
  return n;
}

// Workers run a few steps nicer than the threads that feed them (the guest's and the GS thread,
// one each): with more threads than free processors the scheduler then takes a processor from a
// worker, one of many, rather than from the GS thread, whose set-up every batch waits for.
// (Raising one's own niceness needs no privilege; a failure leaves the worker as it was.)
constexpr int kWorkerNicer = 4;

void be_nicer(int steps) {
  const id_t self = id_t(gettid());
  errno = 0;
  const int now = getpriority(PRIO_PROCESS, self);
  if (errno == 0) setpriority(PRIO_PROCESS, self, std::min(now + steps, 19));
}

void raster_worker(int k) {
  raster_worker_index = k;
  be_nicer(kWorkerNicer);
  WorkerSlot& me = workers[k];
  for (;;) {
    const u64 e = epoch.load(std::memory_order_acquire);
    if (k < team_size.load(std::memory_order_relaxed)) {
      const bool timed = timing();
      const s64 t0 = timed ? host::clock_now_ns() : 0;
      bool any = false;
      claiming.fetch_add(1);
      while (!held.load() && team_work(k, ~u64(0))) any = true;
      claiming.fetch_sub(1);
      if (any && timed)
        raster_times.team_busy_ns.fetch_add(host::clock_now_ns() - t0, std::memory_order_relaxed);
      if (any) continue;
    }
    // Only the first workers poll, the first the longest, so that the thread handing work over
    // mostly finds one awake (waking one is a system call, tens of microseconds on a busy
    // machine); the others sleep at once, leaving the processors to the guest's and the GS
    // thread when the team is larger than the work.
    const s64 spin = k == 1 ? kFirstSpinNs : k <= kPollingWorkers ? kSpinNs : 0;
    pollers.fetch_add(1);
    const bool moved = spin_until([&] { return epoch.load(std::memory_order_acquire) != e; }, spin);
    pollers.fetch_sub(1);
    // The store of asleep and the load of the epoch pair with wake_team's increment and its
    // exchange of asleep (all sequentially consistent): either the worker sees the new epoch, or
    // the waker sees it asleep and wakes it (or another, which wakes the next in turn); a surplus
    // set of the event only costs one more turn of the loop.
    if (!moved) {
      while (epoch.load(std::memory_order_acquire) == e) {
        me.asleep.store(true);
        if (epoch.load() == e) wake[k].wait();
        me.asleep.store(false, std::memory_order_relaxed);
      }
    }
    // More than this worker can take at once: two more, so that a team of n is up after about
    // log2 n wake-ups one after another, not n.
    const u32 more = claimable();
    if (more > 1) wake_sleeper();
    if (more > 2) wake_sleeper();
  }
}

int default_threads() {
  if (host::env_get("PS2_GS_THREADS")) {
    const s64 env = host::env_int("PS2_GS_THREADS", 1);
    return int(env < 1 ? 1 : env > RASTER_MAX_THREADS ? RASTER_MAX_THREADS : env);
  }
  cpu_set_t set;
  CPU_ZERO(&set);
  int cpus = 0;
  if (sched_getaffinity(0, sizeof set, &set) == 0) cpus = CPU_COUNT(&set);
  if (cpus <= 0) cpus = int(std::thread::hardware_concurrency());
  const int n = cpus - 1;
  return n < 1 ? 1 : n > RASTER_MAX_THREADS ? RASTER_MAX_THREADS : n;
}

// The slot's buffers, made on its first use at their largest and zeroed, so that the memory a
// slot uses is in place from then on, whatever the batches it takes later.
void slot_make(Batch& b) {
  if (b.storage) return;
  b.storage = new GsPrim[GS_BATCH_MAX]();
  b.states = new GsDrawCtx[GS_BATCH_MAX]();
  b.setups = new PrimSetup[GS_BATCH_MAX]();
  b.chunks = new Chunk[kChunks]();
  u16* entries = new u16[size_t(kChunks) * kChunkEntries]();
  for (int c = 0; c < kChunks; ++c) b.chunks[c].entries = entries + size_t(c) * kChunkEntries;
}

void pending_make() {
  Batch& b = batches[pending_slot];
  slot_make(b);
  gs_batch.prims = b.storage;
  gs_batch.states = b.states;
}

// The GS thread's time in hand-overs and waits: the outermost of them counts it.
class FlushTime {
 public:
  FlushTime()
      : outer_(depth_++ == 0),
        start_(outer_ ? host::clock_now_ns() : 0),
        cpu_start_(outer_ ? stage_clock_cpu_now() : 0) {}
  ~FlushTime() {
    --depth_;
    if (!outer_) return;
    const double secs = double(host::clock_now_ns() - start_) * 1e-9;
    gs_flush_stats.seconds.store(gs_flush_stats.seconds.load(std::memory_order_relaxed) + secs,
                                 std::memory_order_relaxed);
    if (cpu_start_) {
      const s64 cpu = stage_clock_cpu_now();
      if (cpu) gs_flush_stats.cpu_ns.fetch_add(cpu - cpu_start_, std::memory_order_relaxed);
    }
  }
  FlushTime(const FlushTime&) = delete;
  FlushTime& operator=(const FlushTime&) = delete;

 private:
  static inline thread_local int depth_ = 0;
  bool outer_;
  s64 start_;
  s64 cpu_start_;
};

// Waits (GS thread) until batch n is drawn, drawing what it can claim of the batches up to it.
void wait_drawn(u64 n) {
  if (drawn.load(std::memory_order_acquire) >= n) return;
  const FlushTime flush;
  last_wait = n;
  const bool timed = timing();
  const s64 start = host::clock_now_ns();
  for (;;) {
    const s64 t0 = timed ? host::clock_now_ns() : 0;
    bool helped = false;
    while (team_work(0, n)) helped = true;
    if (helped && timed)
      raster_times.gs_help_ns.fetch_add(host::clock_now_ns() - t0, std::memory_order_relaxed);
    if (drawn.load(std::memory_order_acquire) >= n) break;
    if (host::clock_now_ns() - start < kWaitSpinNs) {
      for (int i = 0; i < 64; ++i) cpu_relax();
      continue;
    }
    // Whatever is left is being drawn or set up by the workers: the drawing of a batch wakes us.
    std::unique_lock<std::mutex> lk(drawn_lock);
    drawn_waiters.value.fetch_add(1);
    const u64 seen = drawn.load();
    if (seen < n) drawn_cv.wait(lk, [seen] { return drawn.load() != seen; });
    drawn_waiters.value.fetch_sub(1);
  }
  if (timed)
    raster_times.gs_wait_ns.fetch_add(host::clock_now_ns() - start, std::memory_order_relaxed);
}

int band_shift_override = 0;

// The band height of a batch handed over to a team of n (measured): alone, the GS thread draws
// the batch as one band; one worker beside it takes 32-row bands; larger teams share a frame's
// small batches out best in the shortest.
int band_shift_for(int n) {
  if (band_shift_override) return band_shift_override;
  return n < 2 ? kMaxBandShift : n == 2 ? 5 : kMinBandShift;
}

// Hands primitives over as the next batch from slot `index`.
u64 enqueue(int index, const GsPrim* prims, int count) {
  Batch& b = batches[index];
  slot_make(b);
  b.shift = u8(band_shift_for(team_size.load(std::memory_order_relaxed)));
  b.prims = prims;
  b.count = count;
  b.chunk_count = chunks_for(count);
  b.chunks_done.store(0, std::memory_order_relaxed);
  b.units_done.store(0, std::memory_order_relaxed);
  b.votes.store(0, std::memory_order_relaxed);
  b.previous_voted.store(false, std::memory_order_relaxed);
  b.order_claim.store(0, std::memory_order_relaxed);
  b.home_count.store(0, std::memory_order_relaxed);
  const u64 n = queued.load(std::memory_order_relaxed) + 1;
  b.number = n;
  slot_of[n % kNumbers].store(index, std::memory_order_relaxed);
  b.setup_claim.store(u64(b.chunk_count) << 32, std::memory_order_release);
  // The store of queued and the load of drawn pair with complete's store of drawn and its load
  // of queued: the previous batch's vote comes from whichever side sees the other.
  queued.store(n);
  if (drawn.load() + 1 == n) previous_drawn(b);
  wake_team();
  return n;
}

bool range_meets(const GsBlockRange* r, int count, u32 lo, u32 hi) {
  for (int i = 0; i < count; ++i)
    if (blocks_meet(r[i].lo, r[i].hi, lo, hi)) return true;
  return false;
}

bool pending_writes(u32 lo, u32 hi) {
  for (int i = 0; i < dst_range_count; ++i)
    if (blocks_meet(dst_ranges[i].lo, dst_ranges[i].hi, lo, hi)) return true;
  return false;
}

bool pending_reads(u32 lo, u32 hi) { return range_meets(gs_batch.reads, gs_batch.read_count, lo, hi); }

// The last queued batch that writes blocks [lo, hi) (or reads them too), 0 when none.
u64 last_touching(u32 lo, u32 hi, bool reads) {
  u64 last = 0;
  const u64 q = queued.load(std::memory_order_relaxed);
  for (u64 n = drawn.load(std::memory_order_acquire) + 1; n <= q; ++n) {
    const Batch& b = batch_of(n);
    if (range_meets(b.writes, b.write_count, lo, hi) ||
        (reads && range_meets(b.reads, b.read_count, lo, hi)))
      last = n;
  }
  return last;
}

// Hands the pending batch over from its slot and makes the next slot the pending one.
void hand_over() {
  Batch& b = batches[pending_slot];
  b.write_count = dst_range_count;
  for (int i = 0; i < dst_range_count; ++i) b.writes[i] = {dst_ranges[i].lo, dst_ranges[i].hi};
  b.read_count = gs_batch.read_count;
  std::memcpy(b.reads, gs_batch.reads, sizeof(GsBlockRange) * size_t(gs_batch.read_count));
  const u64 n = enqueue(pending_slot, gs_batch.prims, gs_batch.count);
  if (gs_batch.reads_clut) last_clut_reader = n;
  ++flush_number;
  gs_flush_stats.flushes.fetch_add(1, std::memory_order_relaxed);
  gs_flush_stats.prims.fetch_add(u64(gs_batch.count), std::memory_order_relaxed);
  gs_batch_reset();
  // Alone, the GS thread draws it now.
  if (team_size.load(std::memory_order_relaxed) < 2) wait_drawn(n);
  pending_slot = (pending_slot + 1) % depth;
  Batch& next = batches[pending_slot];
  if (next.number > drawn.load(std::memory_order_acquire)) wait_drawn(next.number);
  pending_make();
}

void set_band_shift(int shift) {
  raster_wait_all();
  band_shift_override = shift == 0 ? 0 : std::clamp(shift, kMinBandShift, kMaxBandShift);
}

}  // namespace gs_raster

using namespace gs_raster;

void raster_set_threads(int n) {
  n = n < 1 ? 1 : n > RASTER_MAX_THREADS ? RASTER_MAX_THREADS : n;
  raster_wait_all();
  while (started < n) {
    const int k = started++;
    std::thread(raster_worker, k).detach();
  }
  team_size.store(n);
  if (!gs_batch.prims) pending_make();
}

void raster_setup() {
  if (team_size.load(std::memory_order_relaxed) == 0) raster_set_threads(default_threads());
  if (!gs_batch.prims) pending_make();
}

int raster_threads() { return team_size.load(std::memory_order_relaxed); }

int raster_default_threads() { return default_threads(); }

void raster_team_reset() {
  raster_wait_all();
  team_size.store(0);
  // The next primitive finds no pending batch and starts the team (raster_setup); the slots keep
  // their storage.
  if (gs_batch.count == 0) gs_batch.prims = nullptr;
}

int raster_queue_depth() { return depth; }

void raster_set_queue_depth(int n) {
  raster_wait_all();
  depth = n < 1 ? 1 : n > RASTER_QUEUE_MAX ? RASTER_QUEUE_MAX : n;
}

void raster_batch(int band, int n) {
  if (gs_batch.count == 0) return;
  Batch& b = batches[pending_slot];
  slot_make(b);
  b.prims = gs_batch.prims;
  b.count = gs_batch.count;
  b.chunk_count = chunks_for(b.count);
  b.shift = kMinBandShift;
  for (int c = 0; c < b.chunk_count; ++c) setup_chunk(b, c);
  merge_chunks(b);
  for (int k = 0; k < b.active_count; ++k)
    if (b.active_bands[k] % n == band) draw_band(b, b.active_bands[k]);
}

void raster_dispatch() {
  if (gs_batch.count == 0) return;
  raster_setup();
  const FlushTime flush;
  Batch& b = batches[pending_slot];
  b.write_count = b.read_count = 0;  // waited for at once
  wait_drawn(enqueue(pending_slot, gs_batch.prims, gs_batch.count));
}

u64 raster_fragment_total() {
  u64 sum = 0;
  for (const RasterCounter& c : raster_fragments) sum += c.n;
  return sum;
}

u64 raster_flush_number() { return flush_number; }
u64 raster_batches_queued() { return queued.load(std::memory_order_relaxed); }
u64 raster_batches_drawn() { return drawn.load(std::memory_order_acquire); }
u64 raster_last_wait() { return last_wait; }

void raster_times_reset() {
  raster_times.gs_wait_ns.store(0);
  raster_times.gs_help_ns.store(0);
  raster_times.gs_idle_ns.store(0);
  raster_times.team_busy_ns.store(0);
}

bool raster_team_busy() { return drawn.load() < queued.load(std::memory_order_relaxed); }

void raster_call_when_drawn(void (*fn)()) { drawn_call.value.store(fn); }

void raster_hold(bool h) {
  held.store(h);
  if (!h) return wake_team();
  // A worker that looked before the store ends the step it claimed; after the store none claims.
  while (claiming.load() != 0) cpu_relax();
}

void raster_wait_all() {
  const u64 n = queued.load(std::memory_order_acquire);
  if (drawn.load(std::memory_order_acquire) >= n) return;
  if (spin_until([n] { return drawn.load(std::memory_order_acquire) >= n; }, kSpinNs)) return;
  std::unique_lock<std::mutex> lk(drawn_lock);
  drawn_waiters.value.fetch_add(1);
  drawn_cv.wait(lk, [n] { return drawn.load() >= n; });
  drawn_waiters.value.fetch_sub(1);
}

void raster_drain() {
  raster_hold(false);
  raster_wait_all();
}

void gs_batch_submit() {
  if (gs_batch.count == 0) return;
  const FlushTime flush;
  if (gpu_renderer_active()) {
    gpu_batch_draw();  // on the GPU, or drawn by the team at once (runtime/gs_gpu)
    ++flush_number;
    gs_flush_stats.flushes.fetch_add(1, std::memory_order_relaxed);
    gs_flush_stats.prims.fetch_add(u64(gs_batch.count), std::memory_order_relaxed);
    gs_batch_reset();
    return;
  }
  raster_setup();
  hand_over();
}

void gs_batch_flush() {
  const FlushTime flush;
  gs_batch_submit();
  wait_drawn(queued.load(std::memory_order_relaxed));
}

void gs_batch_wait_drawn(u64 n) {
  if (n > queued.load(std::memory_order_relaxed)) gs_batch_submit();
  // Still past the last hand-over: the pending batch was empty, no primitive has that number.
  if (n <= queued.load(std::memory_order_relaxed)) wait_drawn(n);
}

void gs_batch_wait_writes(u32 lo, u32 hi) {
  if (gpu_renderer_active()) return gs_batch_flush();
  if (gs_batch.count && pending_writes(lo, hi)) gs_batch_submit();
  if (const u64 n = last_touching(lo, hi, false)) wait_drawn(n);
}

void gs_batch_wait_access(u32 lo, u32 hi) {
  if (gpu_renderer_active()) return gs_batch_flush();
  if (gs_batch.count && (pending_writes(lo, hi) || pending_reads(lo, hi))) gs_batch_submit();
  if (const u64 n = last_touching(lo, hi, true)) wait_drawn(n);
}

void gs_batch_wait_clut() {
  if (gs_batch.count && gs_batch.reads_clut) gs_batch_submit();
  wait_drawn(last_clut_reader);
}
