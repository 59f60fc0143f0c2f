// VU0 micro-memory pages put in place as the game's program uploads leave them: VCALLMS then
// runs their translated page functions.
#pragma once
#include <cstring>
#include <initializer_list>
#include <utility>

#include "runtime/core/memory.h"
#include "runtime/core/types.h"
#include "vu_pages/verify/vu_page_images.h"

namespace test {

// The contents of VU0 pages 5 to 7 that hold the quaternion routines.
constexpr u64 VU0_QUAT_P5 = 0x5f56daa74255468e, VU0_QUAT_P6 = 0xe1bd78bfe0b7ee95,
              VU0_QUAT_P7 = 0x0f7825e856bfa2a2;

// Copies each (page, content hash) image into VU0 micro memory; false when a content is not in
// the page table.
inline bool load_vu0_pages(std::initializer_list<std::pair<u8, u64>> pages) {
  for (auto [page, hash] : pages) {
    const VuPageImage* img = vu_page_image_find(0, page, hash);
    if (img == nullptr) return false;
    std::memcpy(g_vu_code[0] + 512 * page, img->image, 512);
  }
  vu_code_dirty[0] = true;
  return true;
}

inline bool load_vu0_quat_pages(u64 page5 = VU0_QUAT_P5) {
  return load_vu0_pages({{5, page5}, {6, VU0_QUAT_P6}, {7, VU0_QUAT_P7}});
}

}  // namespace test
