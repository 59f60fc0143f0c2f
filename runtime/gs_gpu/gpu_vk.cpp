// Loading the Vulkan entry points from the system's loader.
#include "runtime/gs_gpu/gpu_vk.h"

#include <dlfcn.h>

// Static storage starts as zeros, so an entry not yet loaded is null. The table fills in order:
// loader, instance, device, each step using a lookup function the one before it stored.
GpuVkApi vk;

namespace gs_gpu_vk {

void* loader = nullptr;
bool loader_tried = false;

}  // namespace gs_gpu_vk

bool gpu_vk_load_loader() {
  using namespace gs_gpu_vk;
  // The attempt is made once; after a failure, later calls return false without trying again.
  if (!loader_tried) {
    loader_tried = true;
    // Kept open for the life of the process: drivers keep threads and callbacks inside it.
    loader = dlopen("libvulkan.so.1", RTLD_NOW | RTLD_LOCAL);
    if (loader) {
      vk.GetInstanceProcAddr =
          reinterpret_cast<PFN_vkGetInstanceProcAddr>(dlsym(loader, "vkGetInstanceProcAddr"));
      if (vk.GetInstanceProcAddr) {
        vk.CreateInstance = reinterpret_cast<PFN_vkCreateInstance>(
            vk.GetInstanceProcAddr(nullptr, "vkCreateInstance"));
        // A null result here does not fail the load: the return value below leaves this entry out.
        vk.EnumerateInstanceVersion = reinterpret_cast<PFN_vkEnumerateInstanceVersion>(
            vk.GetInstanceProcAddr(nullptr, "vkEnumerateInstanceVersion"));
      }
    }
  }
  return loader && vk.GetInstanceProcAddr && vk.CreateInstance;
}

bool gpu_vk_load_instance(VkInstance instance) {
  bool ok = true;
// A missing function clears ok but does not stop the loop, so each entry of the list is still
// assigned.
#define GPU_VK_LOAD(name)                                                                 \
  vk.name = reinterpret_cast<PFN_vk##name>(vk.GetInstanceProcAddr(instance, "vk" #name)); \
  ok = ok && vk.name;
  GPU_VK_INSTANCE_FUNCTIONS(GPU_VK_LOAD)
#undef GPU_VK_LOAD
  return ok;
}

bool gpu_vk_load_device(VkDevice device) {
  bool ok = true;
// GetDeviceProcAddr comes from the instance list, so gpu_vk_load_instance has to succeed first.
#define GPU_VK_LOAD(name)                                                             \
  vk.name = reinterpret_cast<PFN_vk##name>(vk.GetDeviceProcAddr(device, "vk" #name)); \
  ok = ok && vk.name;
  GPU_VK_DEVICE_FUNCTIONS(GPU_VK_LOAD)
#undef GPU_VK_LOAD
  return ok;
}
