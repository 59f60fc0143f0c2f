// The Vulkan entry points the GPU rasterizer uses, loaded at run time from the system's Vulkan
// loader (libvulkan.so.1), so that the program runs, on the software rasterizer, where there
// is none. Calls go through the table: vk.CreateBuffer(...).
#pragma once
#define VK_NO_PROTOTYPES
#include <vulkan/vulkan.h>

#define GPU_VK_INSTANCE_FUNCTIONS(X)          \
  X(DestroyInstance)                          \
  X(EnumeratePhysicalDevices)                 \
  X(GetPhysicalDeviceProperties)              \
  X(GetPhysicalDeviceQueueFamilyProperties)   \
  X(GetPhysicalDeviceMemoryProperties)        \
  X(CreateDevice)                             \
  X(GetDeviceProcAddr)

#define GPU_VK_DEVICE_FUNCTIONS(X) \
  X(DestroyDevice)                 \
  X(GetDeviceQueue)                \
  X(CreateBuffer)                  \
  X(DestroyBuffer)                 \
  X(GetBufferMemoryRequirements)   \
  X(AllocateMemory)                \
  X(FreeMemory)                    \
  X(BindBufferMemory)              \
  X(MapMemory)                     \
  X(UnmapMemory)                   \
  X(FlushMappedMemoryRanges)       \
  X(InvalidateMappedMemoryRanges)  \
  X(CreateShaderModule)            \
  X(DestroyShaderModule)           \
  X(CreatePipelineCache)           \
  X(DestroyPipelineCache)          \
  X(GetPipelineCacheData)          \
  X(CreateComputePipelines)        \
  X(DestroyPipeline)               \
  X(CreatePipelineLayout)          \
  X(DestroyPipelineLayout)         \
  X(CreateDescriptorSetLayout)     \
  X(DestroyDescriptorSetLayout)    \
  X(CreateDescriptorPool)          \
  X(DestroyDescriptorPool)         \
  X(AllocateDescriptorSets)        \
  X(UpdateDescriptorSets)          \
  X(CreateCommandPool)             \
  X(DestroyCommandPool)            \
  X(AllocateCommandBuffers)        \
  X(BeginCommandBuffer)            \
  X(EndCommandBuffer)              \
  X(CmdBindPipeline)               \
  X(CmdBindDescriptorSets)         \
  X(CmdPushConstants)              \
  X(CmdDispatch)                   \
  X(CmdCopyBuffer)                 \
  X(CmdPipelineBarrier)            \
  X(QueueSubmit)                   \
  X(CreateFence)                   \
  X(DestroyFence)                  \
  X(WaitForFences)                 \
  X(ResetFences)                   \
  X(GetFenceStatus)                \
  X(CreateQueryPool)               \
  X(DestroyQueryPool)              \
  X(GetQueryPoolResults)           \
  X(CmdResetQueryPool)             \
  X(CmdWriteTimestamp)             \
  X(DeviceWaitIdle)

struct GpuVkApi {
  PFN_vkGetInstanceProcAddr GetInstanceProcAddr;
  PFN_vkCreateInstance CreateInstance;
  PFN_vkEnumerateInstanceVersion EnumerateInstanceVersion;  // none on a 1.0 loader
#define GPU_VK_MEMBER(name) PFN_vk##name name;
  GPU_VK_INSTANCE_FUNCTIONS(GPU_VK_MEMBER)
  GPU_VK_DEVICE_FUNCTIONS(GPU_VK_MEMBER)
#undef GPU_VK_MEMBER
};
extern GpuVkApi vk;

// Opens the loader once and takes its global entry points; false when there is no loader.
bool gpu_vk_load_loader();
// The instance-level entry points; false when one is missing.
bool gpu_vk_load_instance(VkInstance instance);
// The device-level entry points; false when one is missing.
bool gpu_vk_load_device(VkDevice device);
