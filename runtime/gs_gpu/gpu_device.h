// The GPU rasterizer's device: a Vulkan compute device and the resources that live for the run
// (the GPU's copy of VRAM, the copy that draws sampling their own target read, the staging
// buffer, the swizzle tables, the palettes), the two compute pipelines of the GS program with
// their cache files, and the one decision whether the GPU rasterizer can be used at all.
#pragma once
#include "runtime/core/types.h"
#include "runtime/gs_gpu/gpu_vk.h"

// -1 not tried, 0 unavailable (disabled, failed, or a CPU implementation nobody asked for),
// 1 ready. Every GPU operation does nothing unless it is 1.
extern int gpu_state;
// 1 when ring uploads may append behind work still in flight; PS2_GPU_DISCARD forces 0.
extern int ring_no_overwrite;

// One buffer with its own memory; host-visible buffers stay mapped.
struct GpuBuffer {
  VkBuffer buffer;
  VkDeviceMemory memory;
  void* map;
  VkDeviceSize size;
};

// Binding numbers of the program's buffers (gs_gpu.comp).
enum : u32 {
  GPU_BIND_VRAM = 0,
  GPU_BIND_STATE = 1,
  GPU_BIND_PRIM = 2,
  GPU_BIND_TILE = 3,
  GPU_BIND_INDEX = 4,
  GPU_BIND_CLUT = 5,
  GPU_BIND_TABLES = 6,
  GPU_BIND_VRAM_COPY = 7,
  GPU_BIND_SCATTER = 8,
  GPU_BIND_COUNT = 9,
};

// The program's push constants ("Bases").
struct GpuBases {
  u32 b_state, b_prim, b_tile, b_idx, b_clut, b_scat, n_scat, dbg_mode;
};
static_assert(sizeof(GpuBases) == 32);

constexpr u32 GPU_TABLE_WORDS = 1216;
// Word offsets of the swizzle tables in the tables buffer.
enum : u32 {
  T_BLK32 = 0, T_BLKZ32 = 32, T_COL32 = 64, T_BLK16 = 128, T_BLK16S = 160, T_BLKZ16 = 192,
  T_BLKZ16S = 224, T_COL16 = 256, T_BLK8 = 384, T_COL8 = 416, T_BLK4 = 672, T_COL4 = 704,
};

// Rings that the batch streams, the scatter records and the page uploads are appended to
// (host-visible, mapped for the run). Appending never overwrites what a submission still in
// flight reads: a ring that is full starts again at 0 only once the device is idle.
enum GpuRingId {
  GPU_RING_STATE,
  GPU_RING_PRIM,
  GPU_RING_TILE,
  GPU_RING_INDEX,
  GPU_RING_CLUT,
  GPU_RING_SCATTER,
  GPU_RING_UPLOAD,  // CPU-newer pages on their way into the GPU's VRAM
  GPU_RING_COUNT
};
struct GpuRing {
  GpuBuffer buf;
  u32 elem;      // element size in bytes
  u64 capacity;  // elements
  u64 pos;       // next free element
};

// Command buffers used in turn, each with its fence and the serial of its last submission.
constexpr int GPU_CMD_SLOTS = 4;
struct GpuCmdSlot {
  VkCommandBuffer cmd;
  VkFence fence;
  u64 serial;
  bool in_flight;
};

// The display ring's staging buffers (4 MiB each, created on first use).
constexpr int GPU_DISPLAY_SLOTS = 3;

// GPU timing (PS2_GPUTIME): sets of timestamp pairs used in rotation.
constexpr int GPU_TIMER_SETS = 6;
constexpr int GPU_TIMER_PAIRS = 256;
struct GpuTimerSet {
  VkQueryPool pool;
  u8 category[GPU_TIMER_PAIRS];
  int pairs;
  bool open, pending;
  u64 serial;  // the submission that holds its last timestamp
};

struct GpuDevice {
  VkInstance instance;
  VkPhysicalDevice physical;
  VkDevice device;
  VkQueue queue;
  u32 queue_family;
  u32 timestamp_bits;  // of the queue family; 0 when it has no timestamps
  VkPhysicalDeviceMemoryProperties memory;
  VkPhysicalDeviceProperties properties;
  GpuBuffer vram;       // the GPU's VRAM (binding 0)
  GpuBuffer vram_copy;  // texture source of GSF_TEXCOPY draws (binding 7)
  GpuBuffer staging;    // host-visible, 4 MiB: readbacks
  GpuBuffer tables;     // swizzle tables (binding 6)
  GpuBuffer palettes;   // host-visible: the palettes of gpu_batch.h
  GpuBuffer filler;     // stands in for rings not created yet
  GpuRing ring[GPU_RING_COUNT];
  GpuBuffer display[GPU_DISPLAY_SLOTS];
  u64 display_serial[GPU_DISPLAY_SLOTS];  // the submission that copies into each
  GpuTimerSet timer[GPU_TIMER_SETS];
  int timer_current;
  VkDescriptorSetLayout set_layout;
  VkPipelineLayout layout;
  VkDescriptorPool pool;
  VkDescriptorSet set;
  VkPipeline main, scatter;
  VkCommandPool command_pool;
  GpuCmdSlot cmds[GPU_CMD_SLOTS];
  int cmd_current;  // the slot being recorded, or submitted last
  bool recording;   // cmds[cmd_current] is between gpu_cmd_begin and gpu_cmd_submit
  u64 serial;       // serial of the last submission (0: none yet)
  u32 dbg_mode;     // PS2_GPU_DBG
  bool timing;      // PS2_GPUTIME
  bool no_copy;     // PS2_GPU_NOCOPY: draws that sample their own target read the copy as it is
};
extern GpuDevice gpu;

// Whether the GPU rasterizer can be used; tries the device once.
bool gpu_available();
// Start-up of the device and everything above; sets gpu_state. The GPU is used on a hardware
// device, on a CPU implementation (lavapipe) only when PS2_GPU asks for it; PS2_GPU beginning
// with '0' disables it. Otherwise, and on any failure, one "[gpu]" line says why.
bool gpu_init();
// Creates the compute pipeline of one entry point ("main", "scatter"), through its cache file.
bool gpu_shader_load(const char* entry, VkPipeline* out);
// Zeroes count words and writes the swizzle tables (the software rasterizer's own layouts).
void gpu_tables_fill(u32* words, int count);
// FNV-1a over a zero-terminated text, from 0x14650FB0739D0383: the key of the cache files.
u64 gpu_shader_hash(const char* text);
// The cache file name of an entry point: "gs_gpu_%016llx_%s.cso".
void gpu_cache_path(char* out, int size, const char* entry);

// Pipelines created from a cache file, and created without one, in this process.
extern int gpu_pipeline_cache_loads, gpu_pipeline_compiles;

// Reports a failed step ("[gpu] %s failed (%d); using the software rasterizer") and ends the
// GPU path for the run.
void gpu_fail(const char* step, VkResult result);

// Buffers: host-visible ones are mapped; false (after gpu_fail) when creation fails.
bool gpu_buffer_create(GpuBuffer& b, VkDeviceSize size, VkBufferUsageFlags usage,
                       bool host_visible, const char* what);
void gpu_buffer_destroy(GpuBuffer& b);

// Command buffers: begin returns the one being recorded, or starts the next (waiting for its
// previous submission); submit hands it to the queue and, with wait, waits until the device
// is idle. False (after gpu_fail) on a device failure.
VkCommandBuffer gpu_cmd_begin();
bool gpu_cmd_submit(bool wait);
// Waits for every submission in flight.
bool gpu_wait_idle();
// Submits what is being recorded and waits until the device is idle.
bool gpu_finish();
// The serial that the commands being recorded will carry (the last one when nothing is).
u64 gpu_cmd_serial();
// Whether the submission with that serial has completed; with wait, waits for it first.
bool gpu_serial_done(u64 serial, bool wait);
// A barrier over all buffer memory between two stages.
void gpu_cmd_barrier(VkCommandBuffer cmd, VkPipelineStageFlags src, VkAccessFlags src_access,
                     VkPipelineStageFlags dst, VkAccessFlags dst_access);

// A barrier over all memory and all stages: everything recorded before has finished with
// memory before anything recorded after starts.
void gpu_cmd_barrier_all(VkCommandBuffer cmd);

// Releases the device and everything on it (the Vulkan instance stays for the process);
// gpu_state returns to -1, so the next gpu_available starts afresh (tests; a second start in
// one process).
void gpu_shutdown();
// Whether the system has a Vulkan loader at all (tests skip without one).
bool gpu_loader_present();
