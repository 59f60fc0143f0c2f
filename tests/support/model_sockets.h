// The socket records of a model instance that a test plants by hand: the instance holds as many
// as its animation resource names, so the test plants a resource that names that many and
// nothing else (0x60 bytes: the resource, its skeleton at +0x20, the skeleton's index block at
// +0x40).
#pragma once
#include "guest/model/model.h"
#include "runtime/core/memory.h"

namespace test {

inline void plant_model_sockets(u32 inst, u32 records, u32 resource, u32 count) {
  using namespace guest;
  mem_store32(inst + MINST_SOCKETS, records);
  mem_store32(inst + MINST_RESOURCE, resource);
  mem_store32(resource + ANIM_RES_SKELETON, 0x20);
  mem_store32(resource + 0x20 + ANIM_SKEL_INDEX, 0x20);
  mem_store32(resource + 0x40 + ANIM_INDEX_SOCKET_COUNT, count);
}

}  // namespace test
