// Stream uploads, texture copies, dispatches and VRAM moves on the one command buffer.
#include "runtime/gs_gpu/gpu_dispatch.h"

#include <cstring>

#include "runtime/gs/vram.h"
#include "runtime/gs_gpu/gpu_device.h"

namespace gs_gpu_dispatch {

constexpr u32 kStreamBinding[GPU_STREAM_COUNT] = {GPU_BIND_STATE, GPU_BIND_PRIM,  GPU_BIND_TILE,
                                                  GPU_BIND_INDEX, GPU_BIND_CLUT, GPU_BIND_SCATTER};
constexpr VkDeviceSize kStreamMinBytes = 64 << 10;

// Writes one stream at the start of its buffer, growing it to four times the need when too
// small (the GPU is idle: the caller began the command buffer). False after gpu_fail.
bool put(GpuStream k, const void* data, VkDeviceSize bytes) {
  GpuBuffer& b = gpu.stream[k];
  if (!b.buffer || b.size < bytes) {
    gpu_buffer_destroy(b);
    const VkDeviceSize size = bytes * 4 > kStreamMinBytes ? bytes * 4 : kStreamMinBytes;
    if (!gpu_buffer_create(b, size, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, true, "stream")) return false;
    VkDescriptorBufferInfo info{b.buffer, 0, VK_WHOLE_SIZE};
    VkWriteDescriptorSet w{};
    w.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
    w.dstSet = gpu.set;
    w.dstBinding = kStreamBinding[k];
    w.descriptorCount = 1;
    w.descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    w.pBufferInfo = &info;
    vk.UpdateDescriptorSets(gpu.device, 1, &w, 0, nullptr);
  }
  if (bytes) std::memcpy(b.map, data, size_t(bytes));
  return true;
}

// Ends a command buffer that a failure left half recorded.
void abandon() {
  if (gpu.recording) {
    gpu.recording = false;
    vk.EndCommandBuffer(gpu.cmd);
  }
}

void run(VkCommandBuffer cmd, VkPipeline pipeline, const GpuBases& bases, u32 groups) {
  vk.CmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_COMPUTE, pipeline);
  vk.CmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_COMPUTE, gpu.layout, 0, 1, &gpu.set, 0, nullptr);
  vk.CmdPushConstants(cmd, gpu.layout, VK_SHADER_STAGE_COMPUTE_BIT, 0, sizeof bases, &bases);
  vk.CmdDispatch(cmd, groups, 1, 1);
}

// Byte range of blocks [first, end) within VRAM; false when empty.
bool byte_range(u32 first_block, u32 end_block, VkDeviceSize& offset, VkDeviceSize& bytes) {
  const u64 lo = u64(first_block) * 256, hi = u64(end_block) * 256 < VRAM_BYTES ? u64(end_block) * 256 : VRAM_BYTES;
  if (lo >= hi) return false;
  offset = lo;
  bytes = hi - lo;
  return true;
}

}  // namespace gs_gpu_dispatch

u32 gpu_dbg_mode() { return gpu.dbg_mode; }

void gpu_dispatch_batch(const GpuBatchStreams& s) {
  using namespace gs_gpu_dispatch;
  if (gpu_state != 1 || s.tile_count <= 0) return;
  VkCommandBuffer cmd = gpu_cmd_begin();
  if (!cmd) return;
  if (!put(GPU_STREAM_STATE, s.states, VkDeviceSize(s.state_count) * STATE_WORDS * 4) ||
      !put(GPU_STREAM_PRIM, s.prims, VkDeviceSize(s.prim_count) * PRIM_WORDS * 4) ||
      !put(GPU_STREAM_TILE, s.tiles, VkDeviceSize(s.tile_count) * sizeof(GpuTile)) ||
      !put(GPU_STREAM_INDEX, s.indices, VkDeviceSize(s.index_count) * 4) ||
      !put(GPU_STREAM_CLUT, s.cluts, VkDeviceSize(s.clut_count) * GPU_CLUT_WORDS * 4)) {
    abandon();
    return;
  }
  // Draws that sample their own target read the copy made here, before any of them writes.
  if (s.range_count > 0) {
    VkBufferCopy regions[VRAM_PAGES];
    u32 n = 0;
    for (int i = 0; i < s.range_count && n < VRAM_PAGES; ++i) {
      VkDeviceSize offset, bytes;
      if (byte_range(s.ranges[i].first, s.ranges[i].end, offset, bytes)) regions[n++] = {offset, offset, bytes};
    }
    if (n) {
      vk.CmdCopyBuffer(cmd, gpu.vram.buffer, gpu.vram_copy.buffer, n, regions);
      gpu_cmd_barrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
                      VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT);
    }
  }
  run(cmd, gpu.main, GpuBases{0, 0, 0, 0, 0, 0, 0, gpu_dbg_mode()}, u32(s.tile_count));
  gpu_cmd_submit(false);
}

bool gpu_scatter_dispatch(const GpuScatter* records, int count) {
  using namespace gs_gpu_dispatch;
  if (gpu_state != 1) return false;
  if (count <= 0) return true;
  VkCommandBuffer cmd = gpu_cmd_begin();
  if (!cmd) return false;
  if (!put(GPU_STREAM_SCATTER, records, VkDeviceSize(count) * sizeof(GpuScatter))) {
    abandon();
    return false;
  }
  run(cmd, gpu.scatter, GpuBases{0, 0, 0, 0, 0, 0, u32(count), gpu_dbg_mode()}, (u32(count) + 63) / 64);
  return gpu_cmd_submit(false);
}

bool gpu_vram_write(u32 first_block, u32 end_block, const u32* image) {
  using namespace gs_gpu_dispatch;
  if (gpu_state != 1) return false;
  VkDeviceSize offset, bytes;
  if (!byte_range(first_block, end_block, offset, bytes)) return true;
  VkCommandBuffer cmd = gpu_cmd_begin();
  if (!cmd) return false;
  std::memcpy(static_cast<u8*>(gpu.staging.map) + offset, reinterpret_cast<const u8*>(image) + offset,
              size_t(bytes));
  VkBufferCopy region{offset, offset, bytes};
  vk.CmdCopyBuffer(cmd, gpu.staging.buffer, gpu.vram.buffer, 1, &region);
  return gpu_cmd_submit(false);
}

bool gpu_vram_read(u32 first_block, u32 end_block, u32* image) {
  using namespace gs_gpu_dispatch;
  if (gpu_state != 1) return false;
  VkDeviceSize offset, bytes;
  if (!byte_range(first_block, end_block, offset, bytes)) return true;
  VkCommandBuffer cmd = gpu_cmd_begin();
  if (!cmd) return false;
  VkBufferCopy region{offset, offset, bytes};
  vk.CmdCopyBuffer(cmd, gpu.vram.buffer, gpu.staging.buffer, 1, &region);
  gpu_cmd_barrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
                  VK_PIPELINE_STAGE_HOST_BIT, VK_ACCESS_HOST_READ_BIT);
  if (!gpu_cmd_submit(true)) return false;
  std::memcpy(reinterpret_cast<u8*>(image) + offset, static_cast<const u8*>(gpu.staging.map) + offset,
              size_t(bytes));
  return true;
}
