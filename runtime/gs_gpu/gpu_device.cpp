// Device start-up, the resources of the run, the swizzle tables and the pipeline cache files.
#include "runtime/gs_gpu/gpu_device.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/gs/display.h"
#include "runtime/gs/vram.h"
#include "runtime/gs_gpu/gpu_batch.h"
#include "runtime/gs_gpu/gpu_coherence.h"
#include "runtime/gs_gpu/gpu_shader.h"
#include "runtime/host/diag.h"
#include "runtime/host/env.h"

// Brings up the Vulkan compute path for the GS and owns what it runs on: the device, the buffers,
// the descriptor set, the two pipelines and a ring of command buffers. gpu_available starts it on
// first use through gpu_init, which builds the parts in dependency order and tears down whatever
// exists when a step fails. Work goes through gpu_cmd_begin, recording, then gpu_cmd_submit; each
// submission gets a serial that gpu_serial_done can test later. gpu_state is -1 before a start has
// been tried, 0 when the path is off or has failed, and 1 when it is ready.
int gpu_state = -1;
// Stays 0 until gpu_init succeeds in building the device; 1 then means that ring appends go behind
// work still in flight, 0 that each append waits and starts its ring again.
int ring_no_overwrite = 0;
// The single instance of the device state. It is replaced as a whole by gpu_init and release, with
// only the instance handle carried over, so handles copied out of it do not outlive a restart.
GpuDevice gpu;
// One of the two goes up per pipeline built by gpu_shader_load, depending on whether a usable
// cache file was found. They are not cleared by a shutdown, so they add up over restarts.
int gpu_pipeline_cache_loads = 0, gpu_pipeline_compiles = 0;

namespace gs_gpu_device {

// A fence wait longer than this is a lost device: the GPU path ends rather than the program
// hanging on it.
constexpr u64 kFenceTimeoutNs = 20ull * 1000 * 1000 * 1000;

// The cache file: this header, then the driver's pipeline cache data. The hash lets a torn or
// damaged file be recognised before the data reaches the driver.
struct CacheFileHeader {
  // Eight characters with no terminator, so it is compared and copied by size, not as a string.
  // With the two 64-bit fields the header takes 24 bytes and has no padding.
  char magic[8];
  // Must equal the file size less the header: a file of 1024 bytes has to say 1000 here, or it is
  // rejected.
  u64 payload_bytes;
  u64 payload_hash;
};
constexpr char kCacheMagic[8] = {'g', 's', '_', 'g', 'p', 'u', 'p', '1'};
// Cache files larger than this are not read (the two pipelines' data is far smaller).
constexpr long kCacheFileMax = 64l << 20;

// FNV-1a: xor a byte in, then multiply, modulo 2^64. The running value comes in as h, so a hash
// can be continued over several pieces; with n of 0 it returns h unchanged.
u64 fnv1a(const void* data, size_t n, u64 h) {
  const u8* p = static_cast<const u8*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  return h;
}
// Start value for both the cache payload's hash and the shader text's hash. Changing it makes
// existing cache files useless, since neither their names nor their stored hashes would match.
constexpr u64 kFnvStart = 0x14650FB0739D0383ull;

// CPU implementations and devices of type OTHER give false, so choose_device takes them only when
// PS2_GPU asks for one.
bool is_hardware(VkPhysicalDeviceType t) {
  return t == VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU || t == VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU ||
         t == VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU;
}

// The first family that can do compute, or -1. The usual two-call pattern: the count first, then
// the array. choose_device skips devices that give -1, which is why create_device can cast the
// result to unsigned without a test.
int compute_queue_family(VkPhysicalDevice pd) {
  u32 n = 0;
  vk.GetPhysicalDeviceQueueFamilyProperties(pd, &n, nullptr);
  std::vector<VkQueueFamilyProperties> families(n);
  vk.GetPhysicalDeviceQueueFamilyProperties(pd, &n, families.data());
  for (u32 i = 0; i < n; ++i)
    if ((families[i].queueFlags & VK_QUEUE_COMPUTE_BIT) && families[i].queueCount > 0) return int(i);
  return -1;
}

// A memory type allowed by bits with all of `need`; one that also has `want` is preferred.
int memory_type(u32 bits, VkMemoryPropertyFlags need, VkMemoryPropertyFlags want) {
  // The first type that meets only `need` is kept as a fallback while the search goes on for one
  // that also has `want`. If type 1 meets `need` and type 3 meets both, the result is 3; without
  // type 3 it is 1; with neither it is -1.
  int found = -1;
  for (u32 i = 0; i < gpu.memory.memoryTypeCount; ++i) {
    const VkMemoryPropertyFlags f = gpu.memory.memoryTypes[i].propertyFlags;
    if (!(bits & (1u << i)) || (f & need) != need) continue;
    if ((f & want) == want) return int(i);
    if (found < 0) found = int(i);
  }
  return found;
}

// Reads a cache file whose header, hash and driver header fit this device; empty otherwise.
std::vector<u8> read_cache_file(const char* path) {
  // Each failure on the way leaves the vector empty, and gpu_shader_load takes empty to mean
  // "compile from scratch", so no error has to be reported.
  std::vector<u8> data;
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return data;
  CacheFileHeader h;
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  // The order of the tests matters: the size is checked before the header is read, and the payload
  // length before it is used to size the vector. A failed seek leaves size at -1, which fails the
  // first test.
  const bool fits = size >= long(sizeof h) && size <= kCacheFileMax && std::fseek(f, 0, SEEK_SET) == 0 &&
                    std::fread(&h, sizeof h, 1, f) == 1 &&
                    std::memcmp(h.magic, kCacheMagic, sizeof kCacheMagic) == 0 &&
                    h.payload_bytes == u64(size) - sizeof h;
  if (fits) {
    data.resize(size_t(h.payload_bytes));
    if (std::fread(data.data(), 1, data.size(), f) != data.size() ||
        fnv1a(data.data(), data.size(), kFnvStart) != h.payload_hash)
      data.clear();
  }
  std::fclose(f);
  // The driver's own header: a cache of another device or driver is of no use here.
  const VkPhysicalDeviceProperties& p = gpu.properties;
  // Vulkan's version-one header is four 32-bit words (length, version, vendor, device) and then
  // the cache UUID, 32 bytes in all. Data rejected above is empty and ends here too, before the
  // words are read.
  if (data.size() < 16 + VK_UUID_SIZE) {
    data.clear();
  } else {
    u32 w[4];
    std::memcpy(w, data.data(), sizeof w);
    if (w[0] < 16 + VK_UUID_SIZE || w[1] != VK_PIPELINE_CACHE_HEADER_VERSION_ONE ||
        w[2] != p.vendorID || w[3] != p.deviceID ||
        std::memcmp(data.data() + 16, p.pipelineCacheUUID, VK_UUID_SIZE) != 0)
      data.clear();
  }
  return data;
}

// Writes the pipeline cache through a temporary file, so that a reader never sees half of it;
// failures are ignored (the next start compiles again).
void write_cache_file(const char* path, VkPipelineCache cache) {
  // The first call asks for the size, the second fills the buffer and may report fewer bytes, so
  // the vector is cut to n before it is hashed and written.
  size_t n = 0;
  if (vk.GetPipelineCacheData(gpu.device, cache, &n, nullptr) != VK_SUCCESS || n == 0) return;
  std::vector<u8> data(n);
  if (vk.GetPipelineCacheData(gpu.device, cache, &n, data.data()) != VK_SUCCESS) return;
  data.resize(n);
  CacheFileHeader h;
  std::memcpy(h.magic, kCacheMagic, sizeof kCacheMagic);
  h.payload_bytes = n;
  h.payload_hash = fnv1a(data.data(), n, kFnvStart);
  // Room for the longest path gpu_shader_load can pass: 95 characters from its 96-byte buffer,
  // plus ".tmp" and the terminator, is 100.
  char tmp[128];
  std::snprintf(tmp, sizeof tmp, "%s.tmp", path);
  std::FILE* f = std::fopen(tmp, "wb");
  if (!f) return;
  const bool ok = std::fwrite(&h, sizeof h, 1, f) == 1 && std::fwrite(data.data(), 1, n, f) == n;
  // fclose stands first so that the file is closed even when a write failed, and its result counts
  // because buffered bytes may only reach the disk there. The rename happens only after a complete
  // write; any failure removes the temporary file and leaves an earlier cache file as it was.
  if (std::fclose(f) != 0 || !ok || std::rename(tmp, path) != 0) std::remove(tmp);
}

// Copies bytes into a device buffer through the staging buffer and waits.
bool upload(GpuBuffer& dst, const void* src, VkDeviceSize bytes) {
  // The staging buffer is shared, so each upload waits for its copy to finish before returning;
  // the next one can then overwrite the bytes. `bytes` may not exceed VRAM_BYTES, the size of that
  // buffer. If a command buffer is already being recorded, the copy joins it and all of it is
  // submitted here.
  VkCommandBuffer cmd = gpu_cmd_begin();
  if (!cmd) return false;
  std::memcpy(gpu.staging.map, src, size_t(bytes));
  VkBufferCopy region{0, 0, bytes};
  vk.CmdCopyBuffer(cmd, gpu.staging.buffer, dst.buffer, 1, &region);
  // Makes the copied bytes visible to compute shaders that run after the copy; without it a
  // dispatch could read the buffer's old contents.
  gpu_cmd_barrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
                  VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT,
                  VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT);
  return gpu_cmd_submit(true);
}

// Everything that exists, released in reverse order of creation.
void release() {
  // Called from any stage of a failed start as well as from shutdown, so each handle is tested
  // before it is destroyed. Without a device there is nothing to release but the state itself.
  if (gpu.device) {
    // Vulkan forbids destroying objects that submitted work still uses, so the queue has to drain
    // first.
    vk.DeviceWaitIdle(gpu.device);
    for (GpuCmdSlot& c : gpu.cmds)
      if (c.fence) vk.DestroyFence(gpu.device, c.fence, nullptr);
    // Frees the command buffers allocated from it, just as destroying the descriptor pool below
    // frees the descriptor set.
    if (gpu.command_pool) vk.DestroyCommandPool(gpu.device, gpu.command_pool, nullptr);
    for (GpuTimerSet& t : gpu.timer)
      if (t.pool) vk.DestroyQueryPool(gpu.device, t.pool, nullptr);
    if (gpu.scatter) vk.DestroyPipeline(gpu.device, gpu.scatter, nullptr);
    if (gpu.main) vk.DestroyPipeline(gpu.device, gpu.main, nullptr);
    if (gpu.pool) vk.DestroyDescriptorPool(gpu.device, gpu.pool, nullptr);
    if (gpu.layout) vk.DestroyPipelineLayout(gpu.device, gpu.layout, nullptr);
    if (gpu.set_layout) vk.DestroyDescriptorSetLayout(gpu.device, gpu.set_layout, nullptr);
    for (GpuRing& r : gpu.ring) gpu_buffer_destroy(r.buf);
    for (GpuBuffer& b : gpu.display) gpu_buffer_destroy(b);
    gpu_buffer_destroy(gpu.filler);
    gpu_buffer_destroy(gpu.tables);
    gpu_buffer_destroy(gpu.palettes);
    gpu_buffer_destroy(gpu.staging);
    gpu_buffer_destroy(gpu.vram_copy);
    gpu_buffer_destroy(gpu.vram);
    vk.DestroyDevice(gpu.device, nullptr);
  }
  // The instance stays for the process (gpu_init reuses it): destroying it would unload the
  // driver, and a driver's memory is then no longer seen as reachable.
  const VkInstance instance = gpu.instance;
  // Clears the handles, the recording flag and the serials together, so that nothing refers to the
  // destroyed device.
  gpu = GpuDevice{};
  gpu.instance = instance;
}

// Fails start-up at a step: the message, then nothing of the device is kept.
bool init_failed(const char* step, VkResult r) {
  // Comes before release so the message goes out while the device state is intact. It returns
  // false so that callers can write "return init_failed(...)".
  gpu_fail(step, r);
  release();
  gpu_state = 0;
  return false;
}

// Takes the first hardware device with a compute queue. Failing that, the first other device with
// one is used only if PS2_GPU is set; gpu_init has already returned when its value starts with
// '0', so any value seen here is a request for the GPU.
bool choose_device() {
  u32 n = 0;
  VkResult r = vk.EnumeratePhysicalDevices(gpu.instance, &n, nullptr);
  std::vector<VkPhysicalDevice> devices(n);
  if (r == VK_SUCCESS && n) r = vk.EnumeratePhysicalDevices(gpu.instance, &n, devices.data());
  // VK_INCOMPLETE only means that more devices exist than the array holds, which can happen when
  // one appears between the two calls; those returned are still usable. With no device at all, n
  // is 0 and the loop below does nothing.
  if (r != VK_SUCCESS && r != VK_INCOMPLETE) return init_failed("vkEnumeratePhysicalDevices", r);
  devices.resize(n);
  VkPhysicalDevice cpu = VK_NULL_HANDLE;
  char cpu_name[VK_MAX_PHYSICAL_DEVICE_NAME_SIZE] = "";
  // The first hardware device in the loader's order is the default one.
  for (VkPhysicalDevice d : devices) {
    VkPhysicalDeviceProperties p;
    vk.GetPhysicalDeviceProperties(d, &p);
    if (compute_queue_family(d) < 0) continue;
    if (is_hardware(p.deviceType)) {
      gpu.physical = d;
      return true;
    }
    if (!cpu) {
      cpu = d;
      std::snprintf(cpu_name, sizeof cpu_name, "%s", p.deviceName);
    }
  }
  const char* ask = host::env_get("PS2_GPU");
  if (cpu && ask) {  // asked for by name: a CPU implementation will do
    gpu.physical = cpu;
    return true;
  }
  if (cpu)
    host::diag("[gpu] no hardware Vulkan device (%s runs on the CPU; PS2_GPU=1 uses it); using the "
               "software rasterizer\n", cpu_name);
  else
    host::diag("[gpu] no Vulkan device; using the software rasterizer\n");
  release();
  gpu_state = 0;
  return false;
}

// Creates the logical device with one queue, then the command pool, the command buffers and a
// fence for each. The uploads in gpu_init need all of these, so this runs before any buffer is
// filled.
bool create_device() {
  gpu.queue_family = u32(compute_queue_family(gpu.physical));
  {
    u32 n = 0;
    vk.GetPhysicalDeviceQueueFamilyProperties(gpu.physical, &n, nullptr);
    std::vector<VkQueueFamilyProperties> families(n);
    vk.GetPhysicalDeviceQueueFamilyProperties(gpu.physical, &n, families.data());
    // 0 means that this queue family cannot write timestamps at all.
    gpu.timestamp_bits = gpu.queue_family < n ? families[gpu.queue_family].timestampValidBits : 0;
  }
  vk.GetPhysicalDeviceProperties(gpu.physical, &gpu.properties);
  vk.GetPhysicalDeviceMemoryProperties(gpu.physical, &gpu.memory);
  const float priority = 1.0f;
  VkDeviceQueueCreateInfo queue{};
  queue.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
  queue.queueFamilyIndex = gpu.queue_family;
  queue.queueCount = 1;
  queue.pQueuePriorities = &priority;
  // Every implementation has it: a stray index in the program reads zeros or its own buffer
  // instead of memory that is not the program's.
  VkPhysicalDeviceFeatures features{};
  features.robustBufferAccess = VK_TRUE;
  VkDeviceCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
  info.queueCreateInfoCount = 1;
  info.pQueueCreateInfos = &queue;
  info.pEnabledFeatures = &features;
  VkResult r = vk.CreateDevice(gpu.physical, &info, nullptr, &gpu.device);
  if (r != VK_SUCCESS) return init_failed("vkCreateDevice", r);
  // The device-level entry points have to be loaded before the first call that uses them, which is
  // GetDeviceQueue just below.
  if (!gpu_vk_load_device(gpu.device)) return init_failed("vkGetDeviceProcAddr", VK_ERROR_INITIALIZATION_FAILED);
  vk.GetDeviceQueue(gpu.device, gpu.queue_family, 0, &gpu.queue);

  VkCommandPoolCreateInfo pool{};
  pool.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
  // Lets vkBeginCommandBuffer reset a single buffer implicitly; gpu_cmd_begin depends on it to
  // reuse its slots.
  pool.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
  pool.queueFamilyIndex = gpu.queue_family;
  r = vk.CreateCommandPool(gpu.device, &pool, nullptr, &gpu.command_pool);
  if (r != VK_SUCCESS) return init_failed("vkCreateCommandPool", r);
  VkCommandBuffer cmds[GPU_CMD_SLOTS];
  VkCommandBufferAllocateInfo alloc{};
  alloc.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
  alloc.commandPool = gpu.command_pool;
  alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  alloc.commandBufferCount = GPU_CMD_SLOTS;
  r = vk.AllocateCommandBuffers(gpu.device, &alloc, cmds);
  if (r != VK_SUCCESS) return init_failed("vkAllocateCommandBuffers", r);
  for (int i = 0; i < GPU_CMD_SLOTS; ++i) {
    gpu.cmds[i].cmd = cmds[i];
    // Created unsignalled. A slot's fence is waited on only while in_flight is set, that is after
    // a submission, so the initial state is never waited for.
    VkFenceCreateInfo fence{};
    fence.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
    r = vk.CreateFence(gpu.device, &fence, nullptr, &gpu.cmds[i].fence);
    if (r != VK_SUCCESS) return init_failed("vkCreateFence", r);
  }
  gpu.cmd_current = GPU_CMD_SLOTS - 1;  // the first begin takes slot 0
  return true;
}

// Builds the one descriptor set that both pipelines share and the pipeline layout around it. The
// VRAM, VRAM copy, tables and filler buffers must exist by now, because the set is pointed at them
// here, and the layout must exist before gpu_shader_load.
bool create_layout() {
  VkDescriptorSetLayoutBinding b[GPU_BIND_COUNT]{};
  for (u32 i = 0; i < GPU_BIND_COUNT; ++i) {
    b[i].binding = i;
    b[i].descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    b[i].descriptorCount = 1;
    b[i].stageFlags = VK_SHADER_STAGE_COMPUTE_BIT;
  }
  VkDescriptorSetLayoutCreateInfo sl{};
  sl.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
  sl.bindingCount = GPU_BIND_COUNT;
  sl.pBindings = b;
  VkResult r = vk.CreateDescriptorSetLayout(gpu.device, &sl, nullptr, &gpu.set_layout);
  if (r != VK_SUCCESS) return init_failed("vkCreateDescriptorSetLayout", r);
  // The GpuBases struct is passed as push constants, so its size and field order are part of the
  // interface with the shaders.
  VkPushConstantRange push{VK_SHADER_STAGE_COMPUTE_BIT, 0, sizeof(GpuBases)};
  VkPipelineLayoutCreateInfo pl{};
  pl.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
  pl.setLayoutCount = 1;
  pl.pSetLayouts = &gpu.set_layout;
  pl.pushConstantRangeCount = 1;
  pl.pPushConstantRanges = &push;
  r = vk.CreatePipelineLayout(gpu.device, &pl, nullptr, &gpu.layout);
  if (r != VK_SUCCESS) return init_failed("vkCreatePipelineLayout", r);
  VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, GPU_BIND_COUNT};
  VkDescriptorPoolCreateInfo dp{};
  dp.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
  dp.maxSets = 1;
  dp.poolSizeCount = 1;
  dp.pPoolSizes = &size;
  r = vk.CreateDescriptorPool(gpu.device, &dp, nullptr, &gpu.pool);
  if (r != VK_SUCCESS) return init_failed("vkCreateDescriptorPool", r);
  VkDescriptorSetAllocateInfo ds{};
  ds.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
  ds.descriptorPool = gpu.pool;
  ds.descriptorSetCount = 1;
  ds.pSetLayouts = &gpu.set_layout;
  r = vk.AllocateDescriptorSets(gpu.device, &ds, &gpu.set);
  if (r != VK_SUCCESS) return init_failed("vkAllocateDescriptorSets", r);
  // Every binding points at a valid buffer from the start; the rings replace the filler.
  VkDescriptorBufferInfo info[GPU_BIND_COUNT];
  VkWriteDescriptorSet w[GPU_BIND_COUNT]{};
  for (u32 i = 0; i < GPU_BIND_COUNT; ++i) {
    const GpuBuffer& buf = i == GPU_BIND_VRAM ? gpu.vram
                         : i == GPU_BIND_VRAM_COPY ? gpu.vram_copy
                         : i == GPU_BIND_TABLES ? gpu.tables
                                                : gpu.filler;
    info[i] = {buf.buffer, 0, VK_WHOLE_SIZE};
    w[i].sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
    w[i].dstSet = gpu.set;
    w[i].dstBinding = i;
    w[i].descriptorCount = 1;
    w[i].descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    w[i].pBufferInfo = &info[i];
  }
  vk.UpdateDescriptorSets(gpu.device, GPU_BIND_COUNT, w, 0, nullptr);
  return true;
}

}  // namespace gs_gpu_device

// Reports a failure and turns the GPU path off, but frees nothing: it can be called in the middle
// of an operation whose caller still holds handles. During start-up the state is not yet 1, so the
// renderer choice is left alone.
void gpu_fail(const char* step, VkResult result) {
  host::diag("[gpu] %s failed (%d); using the software rasterizer\n", step, int(result));
  // The software rasterizer draws from the next batch on.
  if (gpu_state == 1) gs_renderer.store(0);
  gpu_state = 0;
}

// Depends only on the shader text, so the same text gives the same cache file name in each run.
u64 gpu_shader_hash(const char* text) {
  return gs_gpu_device::fnv1a(text, std::strlen(text), gs_gpu_device::kFnvStart);
}

// The hash in the name means that edited shader text looks for a new file rather than loading a
// pipeline cache built for the old text. For "main" the name is 32 characters: 7 for the prefix,
// 16 hex digits, and "_main.cso".
void gpu_cache_path(char* out, int size, const char* entry) {
  std::snprintf(out, size_t(size), "gs_gpu_%016llx_%s.cso",
                (unsigned long long)gpu_shader_hash(gs_gpu_shader_text), entry);
}

// Derives the shader's swizzle tables from the CPU's own page offset tables, so both sides address
// VRAM alike. An array too short for all the tables is left zeroed.
void gpu_tables_fill(u32* words, int count) {
  std::memset(words, 0, size_t(count) * 4);
  if (count < int(GPU_TABLE_WORDS)) return;
  // The block of a block position is its top-left pixel's in-page offset over the block size;
  // in-block positions are the offsets within block 0, which sits top-left in these layouts.
  const u16* ct32 = vram_page_offset[VL_CT32];
  for (u32 by = 0; by < 4; ++by)
    for (u32 bx = 0; bx < 8; ++bx) {
      // A 32-bit page is 64 pixels wide and its blocks are 8 by 8 pixels, 64 words each, hence the
      // shift by 6. For by = 1, bx = 2 the pixel is (16, 8), entry 8 * 64 + 16 = 528, and its word
      // offset divided by 64 is the block number.
      words[T_BLK32 + by * 8 + bx] = vram_page_offset[VL_CT32][by * 8 * 64 + bx * 8] >> 6;
      words[T_BLKZ32 + by * 8 + bx] = vram_page_offset[VL_Z32][by * 8 * 64 + bx * 8] >> 6;
      // 8-bit pages are 128 pixels wide with blocks of 16 by 16, so rows are shifted by 7 and the
      // offset, counted in bytes, is divided by 256.
      words[T_BLK8 + by * 8 + bx] = vram_page_offset[VL_T8][(by * 16) << 7 | bx * 16] >> 8;
    }
  for (u32 y = 0; y < 8; ++y)
    for (u32 x = 0; x < 8; ++x) words[T_COL32 + y * 8 + x] = ct32[y * 64 + x];
  // The two arrays run in parallel: entry k of one is the layout whose blocks fill the table at
  // entry k of the other. Blocks are 16 by 8 pixels of 16 bits, 128 to a block, hence the shift by
  // 7.
  const VramLayout l16[4] = {VL_CT16, VL_CT16S, VL_Z16, VL_Z16S};
  const u32 t16[4] = {T_BLK16, T_BLK16S, T_BLKZ16, T_BLKZ16S};
  for (int k = 0; k < 4; ++k)
    for (u32 by = 0; by < 8; ++by)
      for (u32 bx = 0; bx < 4; ++bx)
        words[t16[k] + by * 4 + bx] = vram_page_offset[l16[k]][by * 8 * 64 + bx * 16] >> 7;
  for (u32 y = 0; y < 8; ++y)
    for (u32 x = 0; x < 16; ++x) words[T_COL16 + y * 16 + x] = vram_page_offset[VL_CT16][y * 64 + x];
  for (u32 y = 0; y < 16; ++y)
    for (u32 x = 0; x < 16; ++x) words[T_COL8 + y * 16 + x] = vram_page_offset[VL_T8][y << 7 | x];
  // Blocks are 32 by 16 pixels of 4 bits. Offsets count nibbles, 512 to a block, so the shift is
  // 9.
  for (u32 by = 0; by < 8; ++by)
    for (u32 bx = 0; bx < 4; ++bx)
      words[T_BLK4 + by * 4 + bx] = vram_page_offset[VL_T4][(by * 16) << 7 | bx * 32] >> 9;
  for (u32 y = 0; y < 16; ++y)
    for (u32 x = 0; x < 32; ++x) words[T_COL4 + y * 32 + x] = vram_page_offset[VL_T4][y << 7 | x];
}

// Creates a buffer with memory of its own, bound at offset 0. Whatever b held is overwritten
// without being freed, so it must be empty on entry. On failure b is left empty and the GPU path
// is off.
bool gpu_buffer_create(GpuBuffer& b, VkDeviceSize size, VkBufferUsageFlags usage,
                       bool host_visible, const char* what) {
  using namespace gs_gpu_device;
  char step[64];
  b = GpuBuffer{};
  VkBufferCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
  info.size = size;
  info.usage = usage;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  VkResult r = vk.CreateBuffer(gpu.device, &info, nullptr, &b.buffer);
  if (r != VK_SUCCESS) {
    std::snprintf(step, sizeof step, "vkCreateBuffer(%s)", what);
    gpu_fail(step, r);
    return false;
  }
  VkMemoryRequirements req;
  vk.GetBufferMemoryRequirements(gpu.device, b.buffer, &req);
  // Host-visible buffers must also be coherent, so CPU and GPU accesses need no explicit flush or
  // invalidate; cached memory is preferred because CPU reads from it are faster. Other buffers
  // accept any type and merely prefer device-local memory.
  const int type =
      host_visible
          ? memory_type(req.memoryTypeBits,
                        VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                        VK_MEMORY_PROPERTY_HOST_CACHED_BIT)
          : memory_type(req.memoryTypeBits, 0, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
  VkMemoryAllocateInfo alloc{};
  alloc.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
  alloc.allocationSize = req.size;
  alloc.memoryTypeIndex = u32(type);
  // No fitting type is reported as out of device memory, so the -1 cast above never reaches the
  // driver.
  r = type < 0 ? VK_ERROR_OUT_OF_DEVICE_MEMORY : vk.AllocateMemory(gpu.device, &alloc, nullptr, &b.memory);
  if (r == VK_SUCCESS) r = vk.BindBufferMemory(gpu.device, b.buffer, b.memory, 0);
  // The mapping is kept for the life of the buffer; freeing the memory ends it.
  if (r == VK_SUCCESS && host_visible) r = vk.MapMemory(gpu.device, b.memory, 0, VK_WHOLE_SIZE, 0, &b.map);
  if (r != VK_SUCCESS) {
    std::snprintf(step, sizeof step, "vkAllocateMemory(%s)", what);
    gpu_fail(step, r);
    gpu_buffer_destroy(b);
    return false;
  }
  // The size asked for, not the allocation's, which alignment may have made larger.
  b.size = size;
  return true;
}

// Works on a partly created buffer, since each handle is tested, and clears b so that a second
// call finds nothing to free. The GPU must have finished with the buffer.
void gpu_buffer_destroy(GpuBuffer& b) {
  if (!gpu.device) return;
  if (b.buffer) vk.DestroyBuffer(gpu.device, b.buffer, nullptr);
  if (b.memory) vk.FreeMemory(gpu.device, b.memory, nullptr);  // unmaps as well
  b = GpuBuffer{};
}

// Waits for what has been submitted; a command buffer still being recorded is not included.
// gpu_finish submits that first.
bool gpu_wait_idle() {
  for (GpuCmdSlot& c : gpu.cmds) {
    if (!c.in_flight) continue;
    const VkResult r = vk.WaitForFences(gpu.device, 1, &c.fence, VK_TRUE, gs_gpu_device::kFenceTimeoutNs);
    if (r != VK_SUCCESS) {
      gpu_fail("vkWaitForFences", r);
      return false;
    }
    c.in_flight = false;
  }
  return true;
}

bool gpu_finish() { return gpu_cmd_submit(true); }

// The serial that work recorded now has or will get: with 7 submissions made and a recording open
// this is 8, the number gpu_cmd_submit will then assign.
u64 gpu_cmd_serial() { return gpu.recording ? gpu.serial + 1 : gpu.serial; }

// Serial 0 stands for no work and counts as done. A serial not yet submitted gives false even with
// wait set, because there is no fence to wait for; the caller has to submit first.
bool gpu_serial_done(u64 serial, bool wait) {
  if (serial == 0 || serial > gpu.serial) return serial == 0;  // unknown or not submitted
  for (GpuCmdSlot& c : gpu.cmds) {
    if (c.serial != serial) continue;
    if (!c.in_flight) return true;
    const VkResult r = wait ? vk.WaitForFences(gpu.device, 1, &c.fence, VK_TRUE,
                                               gs_gpu_device::kFenceTimeoutNs)
                            : vk.GetFenceStatus(gpu.device, c.fence);
    if (r == VK_SUCCESS) {
      c.in_flight = false;
      return true;
    }
    if (!wait && r == VK_NOT_READY) return false;
    gpu_fail(wait ? "vkWaitForFences" : "vkGetFenceStatus", r);  // a lost device, or too long
    return false;
  }
  // With the last serial at 7 and no slot holding 3, that slot was taken again by a later
  // submission, and gpu_cmd_begin waits for a slot's fence before it reuses it.
  return true;  // its command buffer has been used again since: it completed
}

// Returns the open command buffer if there is one, so callers can add to the same submission
// without coordinating. Otherwise it takes the next slot. Null means that the GPU path has failed,
// and callers must test for it.
VkCommandBuffer gpu_cmd_begin() {
  if (gpu.recording) return gpu.cmds[gpu.cmd_current].cmd;
  if (gpu_state == 0 || !gpu.device) return VK_NULL_HANDLE;
  const int next = (gpu.cmd_current + 1) % GPU_CMD_SLOTS;
  GpuCmdSlot& c = gpu.cmds[next];
  // Slots are used in turn, so the next one holds the oldest submission; this blocks only when the
  // GPU is a full ring behind.
  if (c.in_flight && !gpu_serial_done(c.serial, true)) return VK_NULL_HANDLE;
  VkCommandBufferBeginInfo begin{};
  begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
  begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  const VkResult r = vk.BeginCommandBuffer(c.cmd, &begin);  // resets it (pool flag)
  if (r != VK_SUCCESS) {
    gpu_fail("vkBeginCommandBuffer", r);
    return VK_NULL_HANDLE;
  }
  // Changed only after the begin succeeded, so a failure leaves no recording open.
  gpu.cmd_current = next;
  gpu.recording = true;
  // Whatever earlier submissions wrote is seen by everything recorded after it, and their
  // commands have finished before these start.
  gpu_cmd_barrier(c.cmd, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_ACCESS_MEMORY_WRITE_BIT,
                  VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
                  VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT);
  return c.cmd;
}

bool gpu_cmd_submit(bool wait) {
  // With nothing recorded there is nothing to submit, but a caller that asked to wait still gets
  // the earlier submissions finished.
  if (!gpu.recording) return !wait || gpu_wait_idle();
  // Cleared before anything can fail, so that a failed submission is not taken for an open
  // recording afterwards.
  gpu.recording = false;
  GpuCmdSlot& c = gpu.cmds[gpu.cmd_current];
  VkResult r = vk.EndCommandBuffer(c.cmd);
  if (r != VK_SUCCESS) {
    gpu_fail("vkEndCommandBuffer", r);
    return false;
  }
  // A fence must be unsignalled when it is submitted. It is not in use here, as gpu_cmd_begin saw
  // the slot's last submission complete.
  r = vk.ResetFences(gpu.device, 1, &c.fence);
  VkSubmitInfo submit{};
  submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
  submit.commandBufferCount = 1;
  submit.pCommandBuffers = &c.cmd;
  if (r == VK_SUCCESS) r = vk.QueueSubmit(gpu.queue, 1, &submit, c.fence);
  if (r != VK_SUCCESS) {
    gpu_fail("vkQueueSubmit", r);
    return false;
  }
  c.in_flight = true;
  // Counted only after the queue accepted the work, so each serial up to gpu.serial belongs to a
  // real submission.
  c.serial = ++gpu.serial;
  return !wait || gpu_wait_idle();
}

void gpu_cmd_barrier(VkCommandBuffer cmd, VkPipelineStageFlags src, VkAccessFlags src_access,
                     VkPipelineStageFlags dst, VkAccessFlags dst_access) {
  // A global memory barrier: it covers all buffers, so callers need not name the one they wrote.
  VkMemoryBarrier b{};
  b.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER;
  b.srcAccessMask = src_access;
  b.dstAccessMask = dst_access;
  vk.CmdPipelineBarrier(cmd, src, dst, 0, 1, &b, 0, nullptr, 0, nullptr);
}

// The coarsest ordering: all earlier commands finish, and their writes become visible, before any
// later command starts.
void gpu_cmd_barrier_all(VkCommandBuffer cmd) {
  gpu_cmd_barrier(cmd, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_ACCESS_MEMORY_WRITE_BIT,
                  VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
                  VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT);
}

// Builds the compute pipeline for one named entry, seeded from its cache file if that fits this
// device. It needs gpu.layout, so create_layout must have run. On failure the GPU path is turned
// off, and the module and cache made on the way are destroyed.
bool gpu_shader_load(const char* entry, VkPipeline* out) {
  using namespace gs_gpu_device;
  const GpuShaderEntry* e = nullptr;
  for (int i = 0; i < gs_gpu_shader_entry_count; ++i)
    if (std::strcmp(gs_gpu_shader_entries[i].name, entry) == 0) e = &gs_gpu_shader_entries[i];
  if (!e) {
    gpu_fail("vkCreateShaderModule", VK_ERROR_INITIALIZATION_FAILED);
    return false;
  }
  char path[96];
  gpu_cache_path(path, sizeof path, entry);
  const std::vector<u8> cached = read_cache_file(path);

  VkPipelineCacheCreateInfo ci{};
  ci.sType = VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO;
  ci.initialDataSize = cached.size();
  ci.pInitialData = cached.empty() ? nullptr : cached.data();
  VkPipelineCache cache = VK_NULL_HANDLE;
  VkResult r = vk.CreatePipelineCache(gpu.device, &ci, nullptr, &cache);
  if (r != VK_SUCCESS) {
    gpu_fail("vkCreatePipelineCache", r);
    return false;
  }
  VkShaderModuleCreateInfo mi{};
  mi.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
  mi.codeSize = size_t(e->words) * 4;
  mi.pCode = e->code;
  VkShaderModule module = VK_NULL_HANDLE;
  r = vk.CreateShaderModule(gpu.device, &mi, nullptr, &module);
  if (r != VK_SUCCESS) {
    vk.DestroyPipelineCache(gpu.device, cache, nullptr);
    gpu_fail("vkCreateShaderModule", r);
    return false;
  }
  VkComputePipelineCreateInfo pi{};
  pi.sType = VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO;
  pi.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
  pi.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
  pi.stage.module = module;
  pi.stage.pName = "main";  // each entry is its own SPIR-V module
  pi.layout = gpu.layout;
  const auto start = std::chrono::steady_clock::now();
  r = vk.CreateComputePipelines(gpu.device, cache, 1, &pi, nullptr, out);
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The module is needed only while the pipeline is being created, so it goes whether or not that
  // succeeded.
  vk.DestroyShaderModule(gpu.device, module, nullptr);
  if (r != VK_SUCCESS) {
    vk.DestroyPipelineCache(gpu.device, cache, nullptr);
    *out = VK_NULL_HANDLE;
    gpu_fail("vkCreateComputePipelines", r);
    return false;
  }
  // Only a start without usable cache data writes the file; one that was loaded is left untouched.
  if (cached.empty()) {
    host::diag("[gpu] shader '%s' compiled in %.1f s\n", entry, secs);
    write_cache_file(path, cache);
    ++gpu_pipeline_compiles;
  } else {
    ++gpu_pipeline_cache_loads;
  }
  vk.DestroyPipelineCache(gpu.device, cache, nullptr);
  return true;
}

bool gpu_loader_present() { return gpu_vk_load_loader(); }

// Runs the whole start-up. gpu_state must not be 0 on entry, since gpu_cmd_begin would then refuse
// the uploads; gpu_available calls this only at -1.
bool gpu_init() {
  using namespace gs_gpu_device;
  const char* env = host::env_get("PS2_GPU");
  if (env && env[0] == '0') {
    gpu_state = 0;
    return false;
  }
  const VkInstance instance = gpu.instance;  // kept from an earlier start
  gpu = GpuDevice{};
  gpu.instance = instance;
  if (!gpu_vk_load_loader()) {
    host::diag("[gpu] no Vulkan loader (libvulkan.so.1); using the software rasterizer\n");
    gpu_state = 0;
    return false;
  }
  VkApplicationInfo app{};
  app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
  app.pApplicationName = "tarvek";
  app.apiVersion = VK_API_VERSION_1_0;
  VkInstanceCreateInfo ii{};
  ii.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
  ii.pApplicationInfo = &app;
  // A kept instance is reused; its functions are loaded again below all the same.
  if (!gpu.instance) {
    const VkResult r = vk.CreateInstance(&ii, nullptr, &gpu.instance);
    if (r != VK_SUCCESS) {
      gpu.instance = VK_NULL_HANDLE;
      return init_failed("vkCreateInstance", r);
    }
  }
  if (!gpu_vk_load_instance(gpu.instance))
    return init_failed("vkGetInstanceProcAddr", VK_ERROR_INITIALIZATION_FAILED);
  if (!choose_device() || !create_device()) return false;

  const VkBufferUsageFlags storage = VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
  const VkBufferUsageFlags xfer = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  // The || chain stops at the first buffer that fails. gpu_buffer_create has already reported it,
  // so only the clean-up is left, and release skips the buffers that were not made.
  if (!gpu_buffer_create(gpu.vram, VRAM_BYTES, storage | xfer, false, "vram") ||
      !gpu_buffer_create(gpu.vram_copy, VRAM_BYTES, storage | xfer, false, "vram copy") ||
      !gpu_buffer_create(gpu.staging, VRAM_BYTES, xfer, true, "staging") ||
      !gpu_buffer_create(gpu.tables, GPU_TABLE_WORDS * 4, storage | xfer, false, "tables") ||
      !gpu_buffer_create(gpu.palettes, GPU_PALETTES * GPU_PALETTE_WORDS * 4, xfer, true, "palettes") ||
      !gpu_buffer_create(gpu.filler, 256, storage, false, "filler")) {
    release();
    gpu_state = 0;
    return false;
  }
  // The GPU's VRAM starts as the CPU's, its copy empty (a new buffer may hold an old one's).
  if (!upload(gpu.vram, vram_base(), VRAM_BYTES) ||
      !upload(gpu.vram_copy, std::vector<u8>(VRAM_BYTES).data(), VRAM_BYTES)) {
    release();
    gpu_state = 0;
    return false;
  }
  u32 tables[GPU_TABLE_WORDS];
  gpu_tables_fill(tables, GPU_TABLE_WORDS);
  // The order is fixed: create_layout points the descriptor set at the buffers made above, and the
  // pipelines after it need the layout.
  if (!upload(gpu.tables, tables, sizeof tables) || !create_layout()) {
    release();
    gpu_state = 0;
    return false;
  }
  if (!gpu_shader_load("main", &gpu.main) || !gpu_shader_load("scatter", &gpu.scatter)) {
    release();
    gpu_state = 0;
    return false;
  }
  // Rings are appended to behind the work in flight; PS2_GPU_DISCARD makes every append wait
  // for the device and start its ring again.
  ring_no_overwrite = host::env_set("PS2_GPU_DISCARD") ? 0 : 1;
  gpu.dbg_mode = u32(host::env_int("PS2_GPU_DBG", 0));
  gpu.timing = host::env_set("PS2_GPUTIME");
  gpu.no_copy = host::env_set("PS2_GPU_NOCOPY");
  host::diag("[gpu] ring buffers %s\n", ring_no_overwrite ? "with NO_OVERWRITE" : "with DISCARD only");
  host::diag("[gpu] GS rasterizer on %s\n", gpu.properties.deviceName);
  gpu_state = 1;
  gpu_coherence_reset();  // both copies of VRAM are equal now
  return true;
}

// Tries to start the device once. After a failure the state is 0 and later calls return false at
// once, until gpu_shutdown sets it back to -1.
bool gpu_available() {
  if (gpu_state == -1) gpu_init();
  return gpu_state == 1;
}

// Drops the GPU's VRAM without reading anything back, so a caller that needs GPU-newer pages has
// to fetch them first. State -1 lets the next gpu_available start the device again.
void gpu_shutdown() {
  gs_gpu_device::release();
  gpu_state = -1;
  gpu_coherence_reset();
}
