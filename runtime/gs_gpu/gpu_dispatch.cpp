// Rings, dispatches, VRAM moves, the display ring's staging copies and GPU timing.
#include "runtime/gs_gpu/gpu_dispatch.h"

#include <cstring>

#include "runtime/gs/vram.h"
#include "runtime/gs_gpu/gpu_coherence.h"
#include "runtime/gs_gpu/gpu_device.h"
#include "runtime/host/clock.h"
#include "runtime/host/env.h"

// Moves data between host memory and the GPU's VRAM and starts the compute work that draws into
// it. Streams are first appended to mapped rings by gpu_ring_upload; the element offset it returns
// goes to the program as push constants, or to a copy command as its source. The operations share
// one command buffer through gpu_cmd_begin: scatter dispatches and palette copies are only
// recorded, while batches, VRAM writes and display copies also submit without waiting, and VRAM
// and palette readbacks wait for the device. An upload can itself submit what is recorded, so a
// command buffer is fetched after the uploads it depends on, never kept across them.
GpuSubmitStats gpu_submit_stats;
const char* const gpu_timer_names[GPU_T_COUNT] = {"copies", "raster", "scatter", "uploads", "span"};

namespace gs_gpu_dispatch {

// Marks the upload ring, which the program never reads: it is only the source of buffer copies, so
// it needs no descriptor.
constexpr u32 kNoBinding = ~0u;
// Indexed by GpuRingId, so the order here must follow that enum.
constexpr u32 kRingBinding[GPU_RING_COUNT] = {GPU_BIND_STATE, GPU_BIND_PRIM,    GPU_BIND_TILE,
                                              GPU_BIND_INDEX, GPU_BIND_CLUT,    GPU_BIND_SCATTER,
                                              kNoBinding};

inline void barrier_all(VkCommandBuffer cmd) { gpu_cmd_barrier_all(cmd); }

// (Re)creates a ring. Its binding changes, so nothing may be in flight or recorded.
bool ring_create(int id, u32 elem, u64 capacity) {
  GpuRing& r = gpu.ring[id];
  // Must come before the destroy and the descriptor update below: Vulkan allows neither while a
  // submitted command buffer still uses the buffer or the set, and updating the set would also
  // invalidate one being recorded.
  if (!gpu_finish()) return false;
  gpu_buffer_destroy(r.buf);
  r = GpuRing{};
  // (The CLUT slots take palettes' entries by copies into the ring.)
  const VkBufferUsageFlags usage = kRingBinding[id] == kNoBinding
                                       ? VK_BUFFER_USAGE_TRANSFER_SRC_BIT
                                       : VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  if (!gpu_buffer_create(r.buf, VkDeviceSize(capacity) * elem, usage, true, "ring")) return false;
  r.elem = elem;
  r.capacity = capacity;
  // With pos at capacity, an append of even one element does not fit, so gpu_ring_upload takes its
  // restart path and sets pos to 0.
  r.pos = capacity;  // the first append starts the ring
  if (kRingBinding[id] != kNoBinding) {
    // The whole ring is bound once; draws reach their part of it through the offsets in GpuBases,
    // so appending needs no descriptor update.
    VkDescriptorBufferInfo info{r.buf.buffer, 0, VK_WHOLE_SIZE};
    VkWriteDescriptorSet w{};
    w.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
    w.dstSet = gpu.set;
    w.dstBinding = kRingBinding[id];
    w.descriptorCount = 1;
    w.descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    w.pBufferInfo = &info;
    vk.UpdateDescriptorSets(gpu.device, 1, &w, 0, nullptr);
  }
  return true;
}

// Records one dispatch behind a full barrier, so it sees the uploads, copies and dispatches
// recorded before it. It does not submit; that is left to the caller.
void run(VkCommandBuffer cmd, VkPipeline pipeline, const GpuBases& bases, u32 groups, int category) {
  barrier_all(cmd);
  vk.CmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_COMPUTE, pipeline);
  vk.CmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_COMPUTE, gpu.layout, 0, 1, &gpu.set, 0, nullptr);
  vk.CmdPushConstants(cmd, gpu.layout, VK_SHADER_STAGE_COMPUTE_BIT, 0, sizeof bases, &bases);
  const int pair = gpu_timer_begin();
  vk.CmdDispatch(cmd, groups, 1, 1);
  gpu_timer_end(pair, category);
}

// Byte range of blocks [first, end) within VRAM; false when empty.
bool byte_range(u32 first_block, u32 end_block, VkDeviceSize& offset, VkDeviceSize& bytes) {
  // A block is 256 bytes and the end is clamped to VRAM: blocks 2 to 5 give offset 512 and 768
  // bytes. The widening to u64 comes before the multiplication, so a large block number cannot
  // wrap round to a small offset.
  const u64 lo = u64(first_block) * 256, hi = u64(end_block) * 256 < VRAM_BYTES ? u64(end_block) * 256 : VRAM_BYTES;
  if (lo >= hi) return false;
  offset = lo;
  bytes = hi - lo;
  return true;
}

// Reads a finished timing set; it stays pending while its last timestamp is not back.
void timer_collect(GpuTimerSet& t) {
  // A set becomes pending only when gpu_timer_end has filled it, so the set still being written is
  // skipped here.
  if (!t.pending || !t.pool) return;
  // Until that submission has finished, the pool may still hold an earlier round's results.
  if (t.serial > gpu.serial || !gpu_serial_done(t.serial, false)) return;
  // Each query returns two words, the timestamp and its availability; pair i occupies rows 2i and
  // 2i + 1.
  u64 data[GPU_TIMER_PAIRS * 2][2];
  const u32 n = u32(t.pairs) * 2;
  const VkResult r = vk.GetQueryPoolResults(gpu.device, t.pool, 0, n, sizeof data, data, sizeof data[0],
                                            VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WITH_AVAILABILITY_BIT);
  if (r != VK_SUCCESS && r != VK_NOT_READY) {
    t.pending = false;  // the results are lost; the set is used again
    return;
  }
  if (n == 0 || !data[n - 1][1]) return;
  t.pending = false;
  // Only the low timestamp_bits of a value are meaningful. The case of 64 is separate because
  // shifting a 64-bit value by 64 is undefined.
  const u64 mask = gpu.timestamp_bits >= 64 ? ~0ull : (1ull << gpu.timestamp_bits) - 1;
  // timestampPeriod is in nanoseconds per tick: at a period of 10, 500000 ticks are 5 ms.
  const double ms_per_tick = double(gpu.properties.limits.timestampPeriod) * 1e-6;
  for (int i = 0; i < t.pairs; ++i) {
    if (!data[2 * i][1] || !data[2 * i + 1][1]) break;
    const u64 begin = data[2 * i][0] & mask, end = data[2 * i + 1][0] & mask;
    // Also drops a pair during which the counter wrapped, since its difference would be
    // meaningless.
    if (end <= begin) continue;
    const int c = t.category[i] < GPU_T_COUNT ? int(t.category[i]) : int(GPU_T_SPAN);
    gpu_submit_stats.timer_ops[c].fetch_add(1, std::memory_order_release);
    gpu_stat_add(gpu_submit_stats.timer_ms[c], double(end - begin) * ms_per_tick);
  }
  // The total runs from the first begin to the last end and so includes the gaps between
  // operations; it can exceed the sum of the categories.
  const u64 first = data[0][0] & mask, last = data[n - 1][0] & mask;
  if (last > first) {
    gpu_stat_add(gpu_submit_stats.timer_total_ms, double(last - first) * ms_per_tick);
    // Counted after the sums, with release order, so a reader that acquires the new count also
    // sees what this set added.
    gpu_submit_stats.timer_sets.fetch_add(1, std::memory_order_release);
  }
}

}  // namespace gs_gpu_dispatch

u32 gpu_dbg_mode() { return gpu.dbg_mode; }

double gpu_now() { return double(host::clock_now_ns()) * 1e-9; }

// Copies count elements into ring id and returns in start where they begin, counted in elements of
// elem bytes, not in bytes. An empty upload succeeds with start 0 and does not create the ring.
// The source is free for reuse on return.
bool gpu_ring_upload(int id, u32 elem, u64 min_capacity, const void* src, u64 count, u64* start) {
  using namespace gs_gpu_dispatch;
  *start = 0;
  if (count == 0) return true;
  if (gpu_state != 1 || id < 0 || id >= GPU_RING_COUNT) return false;
  const double t0 = gpu_now();
  GpuRing& r = gpu.ring[id];
  bool ok = true;
  // A new ring holds at least four uploads of this size, so a large stream does not force a
  // restart at every append. A different element size also needs a new ring, as pos and capacity
  // are counted in elements.
  if (!r.buf.buffer || r.capacity < count || r.elem != elem)
    ok = ring_create(id, elem, min_capacity > count * 4 ? min_capacity : count * 4);
  // Full, or no appending behind work in flight: start again at 0 once the device is idle
  // (what was recorded so far is submitted first, so no command reads the old contents later).
  if (ok && !(ring_no_overwrite && r.pos + count <= r.capacity)) {
    // With capacity 1000 and pos 900, an upload of 200 does not fit: the recorded work is
    // submitted and finished, and the data goes to 0. Any command buffer the caller obtained
    // earlier is no longer the one being recorded.
    ok = gpu_finish();
    r.pos = 0;
  }
  if (ok) {
    std::memcpy(static_cast<u8*>(r.buf.map) + r.pos * elem, src, size_t(count * elem));
    *start = r.pos;
    r.pos += count;
  }
  // Includes the time spent waiting for the device when the ring was restarted or recreated.
  gpu_stat_add(gpu_submit_stats.map_seconds, gpu_now() - t0);
  return ok;
}

void gpu_dispatch_batch(const GpuBatchStreams& s) {
  using namespace gs_gpu_dispatch;
  if (gpu_state != 1 || s.tile_count <= 0) return;
  const double t0 = gpu_now();
  // Both steps come before the copy and the draws below, which read VRAM and must find the pending
  // writes already in it.
  gpu_scatter_flush();
  gpu_upload_pages();
  gpu_stat_add(gpu_submit_stats.upload_seconds, gpu_now() - t0);

  // Draws that sample their own target read the copy made here, before any of them writes.
  if (!gpu.no_copy && s.range_count > 0) {
    VkCommandBuffer cmd = gpu_cmd_begin();
    if (!cmd) return;
    barrier_all(cmd);
    for (int i = 0; i < s.range_count; ++i) {
      VkDeviceSize offset, bytes;
      // An empty range is skipped because Vulkan does not accept a copy region of size 0.
      if (!byte_range(s.ranges[i].first, s.ranges[i].end, offset, bytes)) continue;
      gpu_submit_stats.copied_bytes.fetch_add(bytes, std::memory_order_relaxed);
      const int pair = gpu_timer_begin();
      // Source and destination offsets are equal, so the program can use the same address in the
      // copy as in VRAM.
      const VkBufferCopy region{offset, offset, bytes};
      vk.CmdCopyBuffer(cmd, gpu.vram.buffer, gpu.vram_copy.buffer, 1, &region);
      gpu_timer_end(pair, GPU_T_COPIES);
    }
  }

  // A CLUT ring always exists once a batch is drawn, so that its binding is a real one.
  static const u32 zero_slot[GPU_CLUT_WORDS] = {};
  // Offsets in ring elements: 4-byte words for four of the streams, 16-byte records for the tiles.
  // Each stream has its own ring, so restarting one leaves the offsets already obtained from the
  // others valid.
  u64 b_state, b_prim, b_tile, b_idx, b_clut;
  const bool clut_none = s.clut_count <= 0;
  if (!gpu_ring_upload(GPU_RING_STATE, 4, GPU_RING_MIN_STATE, s.states, u64(s.state_count) * STATE_WORDS, &b_state) ||
      !gpu_ring_upload(GPU_RING_PRIM, 4, GPU_RING_MIN_PRIM, s.prims, u64(s.prim_count) * PRIM_WORDS, &b_prim) ||
      !gpu_ring_upload(GPU_RING_TILE, 16, GPU_RING_MIN_TILE, s.tiles, u64(s.tile_count), &b_tile) ||
      !gpu_ring_upload(GPU_RING_INDEX, 4, GPU_RING_MIN_INDEX, s.indices, u64(s.index_count), &b_idx) ||
      !gpu_ring_upload(GPU_RING_CLUT, 4, GPU_RING_MIN_CLUT, clut_none ? zero_slot : s.cluts,
                       u64(clut_none ? 1 : s.clut_count) * GPU_CLUT_WORDS, &b_clut))
    return;
  // Slots whose 32-bit entries a palette holds take them, in the ring, before the dispatch.
  VkBufferCopy held[GPU_CLUT_SLOTS];
  u32 held_count = 0;
  // A negative entry keeps the slot as uploaded. For slot k the destination is word b_clut + k *
  // GPU_CLUT_WORDS of the ring, times 4 for bytes; only the first GPU_PALETTE_WORDS of the slot
  // are replaced. The copies run on the GPU, so the palette never has to come back to the CPU.
  for (int k = 0; s.clut_palettes && k < s.clut_count && k < GPU_CLUT_SLOTS; ++k)
    if (s.clut_palettes[k] >= 0)
      held[held_count++] = {VkDeviceSize(s.clut_palettes[k]) * GPU_PALETTE_WORDS * 4,
                            (VkDeviceSize(b_clut) + VkDeviceSize(k) * GPU_CLUT_WORDS) * 4, GPU_PALETTE_WORDS * 4};

  const double t1 = gpu_now();
  VkCommandBuffer cmd = gpu_cmd_begin();
  if (!cmd) return;
  if (held_count) {
    // Orders these copies after the palette writes that gpu_palette_copy may have recorded; the
    // barrier inside run then orders the dispatch after them.
    barrier_all(cmd);
    vk.CmdCopyBuffer(cmd, gpu.palettes.buffer, gpu.ring[GPU_RING_CLUT].buf.buffer, held_count, held);
  }
  // One workgroup per tile.
  run(cmd, gpu.main,
      GpuBases{u32(b_state), u32(b_prim), u32(b_tile), u32(b_idx), u32(b_clut), 0, 0, gpu_dbg_mode()},
      u32(s.tile_count), GPU_T_RASTER);
  gpu_cmd_submit(false);
  gpu_stat_add(gpu_submit_stats.dispatch_seconds, gpu_now() - t1);
}

// Gathers a palette from scattered VRAM words: words[i] is the VRAM word index of entry i, wrapped
// to the size of VRAM. The copy is only recorded, so it takes VRAM as the commands recorded before
// it leave it, and later draws in the same stream see the result.
bool gpu_palette_copy(int palette, const u32* words) {
  using namespace gs_gpu_dispatch;
  if (gpu_state != 1 || palette < 0 || palette >= GPU_PALETTES) return false;
  VkCommandBuffer cmd = gpu_cmd_begin();
  if (!cmd) return false;
  // One region per run of entries whose words follow each other (pairs, in a 32-bit block).
  VkBufferCopy regions[GPU_PALETTE_WORDS];
  u32 n = 0;
  for (u32 i = 0; i < GPU_PALETTE_WORDS; ++i) {
    const VkDeviceSize from = VkDeviceSize(words[i] & (VRAM_WORDS - 1)) * 4,
                       to = (VkDeviceSize(palette) * GPU_PALETTE_WORDS + i) * 4;
    VkBufferCopy* last = n ? &regions[n - 1] : nullptr;
    // The destination always continues, so the source decides. For palette 0, words 100, 101, 108
    // become two regions: 8 bytes from 400 to 0 and 4 bytes from 432 to 8.
    if (last && last->srcOffset + last->size == from && last->dstOffset + last->size == to)
      last->size += 4;
    else
      regions[n++] = {from, to, 4};
  }
  barrier_all(cmd);
  vk.CmdCopyBuffer(cmd, gpu.vram.buffer, gpu.palettes.buffer, n, regions);
  return true;
}

// Returns the mapped palettes themselves, not a copy: later gpu_palette_copy work changes what the
// pointer shows. Null when the submission fails.
const u32* gpu_palettes_read() {
  if (gpu_state != 1) return nullptr;
  VkCommandBuffer cmd = gpu_cmd_begin();
  if (!cmd) return nullptr;
  // Waiting for completion alone does not make the transfer writes visible to the host; this
  // barrier does.
  gpu_cmd_barrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_HOST_BIT,
                  VK_ACCESS_HOST_READ_BIT);
  const double t0 = gpu_now();
  const bool ok = gpu_cmd_submit(true);
  gpu_stat_add(gpu_coherence_stats.readback_seconds, gpu_now() - t0);
  gpu_coherence_stats.readbacks.fetch_add(1, std::memory_order_relaxed);
  gpu_coherence_stats.by_site[RB_CLUT].fetch_add(1, std::memory_order_relaxed);
  return ok ? static_cast<const u32*>(gpu.palettes.map) : nullptr;
}

bool gpu_scatter_dispatch(const GpuScatter* records, int count) {
  using namespace gs_gpu_dispatch;
  if (gpu_state != 1) return false;
  if (count <= 0) return true;
  u64 start;
  if (!gpu_ring_upload(GPU_RING_SCATTER, sizeof(GpuScatter), GPU_RING_MIN_SCATTER, records, u64(count), &start))
    return false;
  VkCommandBuffer cmd = gpu_cmd_begin();
  if (!cmd) return false;
  // The group count rounds up, 64 records giving 1 group and 65 giving 2; the exact count goes
  // along in n_scat because the last group may be partly filled.
  run(cmd, gpu.scatter, GpuBases{0, 0, 0, 0, 0, u32(start), u32(count), gpu_dbg_mode()},
      (u32(count) + 63) / 64, GPU_T_SCATTER);
  return true;
}

// image is laid out as the whole of VRAM; only the given blocks are taken from it, at their own
// offset. They are copied into the ring before returning, so the caller may change image at once.
bool gpu_vram_write(u32 first_block, u32 end_block, const u32* image) {
  using namespace gs_gpu_dispatch;
  if (gpu_state != 1) return false;
  VkDeviceSize offset, bytes;
  if (!byte_range(first_block, end_block, offset, bytes)) return true;
  u64 start;
  if (!gpu_ring_upload(GPU_RING_UPLOAD, 1, GPU_RING_MIN_UPLOAD, reinterpret_cast<const u8*>(image) + offset,
                       bytes, &start))
    return false;
  VkCommandBuffer cmd = gpu_cmd_begin();
  if (!cmd) return false;
  barrier_all(cmd);
  // The upload ring has 1-byte elements, so start is already a byte offset.
  const VkBufferCopy region{start, offset, bytes};
  vk.CmdCopyBuffer(cmd, gpu.ring[GPU_RING_UPLOAD].buf.buffer, gpu.vram.buffer, 1, &region);
  return gpu_cmd_submit(false);
}

// Blocks until the device is idle, then overwrites only the given blocks of image, which is laid
// out as the whole of VRAM. It flushes no pending scatter records itself, unlike
// gpu_display_copy_begin.
bool gpu_vram_read(u32 first_block, u32 end_block, u32* image) {
  using namespace gs_gpu_dispatch;
  if (gpu_state != 1) return false;
  VkDeviceSize offset, bytes;
  if (!byte_range(first_block, end_block, offset, bytes)) return true;
  VkCommandBuffer cmd = gpu_cmd_begin();
  if (!cmd) return false;
  barrier_all(cmd);
  const VkBufferCopy region{offset, offset, bytes};
  vk.CmdCopyBuffer(cmd, gpu.vram.buffer, gpu.staging.buffer, 1, &region);
  gpu_cmd_barrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
                  VK_PIPELINE_STAGE_HOST_BIT, VK_ACCESS_HOST_READ_BIT);
  if (!gpu_cmd_submit(true)) return false;
  std::memcpy(reinterpret_cast<u8*>(image) + offset, static_cast<const u8*>(gpu.staging.map) + offset,
              size_t(bytes));
  return true;
}

bool gpu_display_copy_begin(int slot, u32 first_block, u32 end_block) {
  using namespace gs_gpu_dispatch;
  if (gpu_state != 1 || slot < 0 || slot >= GPU_DISPLAY_SLOTS) return false;
  GpuBuffer& b = gpu.display[slot];
  if (!b.buffer && !gpu_buffer_create(b, VRAM_BYTES, VK_BUFFER_USAGE_TRANSFER_DST_BIT, true, "display"))
    return false;
  gpu_scatter_flush();
  gpu_upload_pages();
  VkDeviceSize offset, bytes;
  // An empty range is a failure here, not a success as in gpu_vram_read: no copy is made, so the
  // slot keeps its earlier contents and serial.
  if (!byte_range(first_block, end_block, offset, bytes)) return false;
  VkCommandBuffer cmd = gpu_cmd_begin();
  if (!cmd) return false;
  barrier_all(cmd);
  const VkBufferCopy region{offset, offset, bytes};
  vk.CmdCopyBuffer(cmd, gpu.vram.buffer, b.buffer, 1, &region);
  gpu_cmd_barrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
                  VK_PIPELINE_STAGE_HOST_BIT, VK_ACCESS_HOST_READ_BIT);
  // The serial these commands will carry; gpu_display_map uses it to tell whether this slot's copy
  // has completed.
  gpu.display_serial[slot] = gpu_cmd_serial();
  return gpu_cmd_submit(false);  // the copy starts at once
}

// Without wait this only polls and returns null while the copy is in flight. The pointer is to the
// start of VRAM, and only the blocks last copied into the slot are current.
const u32* gpu_display_map(int slot, bool wait) {
  if (gpu_state != 1 || slot < 0 || slot >= GPU_DISPLAY_SLOTS || !gpu.display[slot].map) return nullptr;
  const double t0 = gpu_now();
  const bool done = gpu_serial_done(gpu.display_serial[slot], wait);
  if (wait) gpu_stat_add(gpu_coherence_stats.readback_seconds, gpu_now() - t0);
  return done ? static_cast<const u32*>(gpu.display[slot].map) : nullptr;
}

void gpu_display_unmap(int) {}  // the staging buffers stay mapped for the run

// Starts timing the next operation and returns its pair number, or -1 when it goes untimed;
// gpu_timer_end accepts -1, so callers need not check.
int gpu_timer_begin() {
  using namespace gs_gpu_dispatch;
  if (!gpu.timing || !gpu.timestamp_bits || gpu_state != 1) return -1;
  GpuTimerSet& t = gpu.timer[gpu.timer_current];
  VkCommandBuffer cmd = gpu_cmd_begin();
  if (!cmd) return -1;
  if (!t.pool) {
    VkQueryPoolCreateInfo qi{};
    qi.sType = VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO;
    qi.queryType = VK_QUERY_TYPE_TIMESTAMP;
    qi.queryCount = GPU_TIMER_PAIRS * 2;
    if (vk.CreateQueryPool(gpu.device, &qi, nullptr, &t.pool) != VK_SUCCESS) {
      t.pool = VK_NULL_HANDLE;
      return -1;
    }
  }
  if (!t.open) {
    timer_collect(t);
    if (t.pending) return -1;  // its results are not back: this operation goes untimed
    // Vulkan requires a query to be reset before it is written again. This comes after
    // timer_collect, as the reset discards the old results.
    vk.CmdResetQueryPool(cmd, t.pool, 0, GPU_TIMER_PAIRS * 2);
    t.open = true;
    t.pairs = 0;
  }
  vk.CmdWriteTimestamp(cmd, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, t.pool, u32(t.pairs) * 2);
  return t.pairs;
}

void gpu_timer_end(int pair, int category) {
  using namespace gs_gpu_dispatch;
  if (pair < 0) return;
  GpuTimerSet& t = gpu.timer[gpu.timer_current];
  VkCommandBuffer cmd = gpu_cmd_begin();
  // The pair count rises only in this function, so a second begin before the end would return the
  // same number: timed sections cannot nest.
  if (!cmd || !t.open || pair != t.pairs) return;
  vk.CmdWriteTimestamp(cmd, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, t.pool, u32(pair) * 2 + 1);
  t.category[pair] = u8(category);
  // A set stays open across submissions until its 256 pairs are used; only then is it closed for
  // reading, and the next set takes over, 0 following 5.
  if (++t.pairs < GPU_TIMER_PAIRS) return;
  t.open = false;
  t.pending = true;
  t.serial = gpu_cmd_serial();
  gpu.timer_current = (gpu.timer_current + 1) % GPU_TIMER_SETS;
  // The set just closed is skipped, since its last timestamp is not submitted yet; this pass picks
  // up older sets.
  for (GpuTimerSet& other : gpu.timer) timer_collect(other);
}
