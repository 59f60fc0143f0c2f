// VU1 pages 11 and 12 as the game runs them, on the band fixture of pages 7 to 10: every run is
// made through the page functions and, from the same state, interpreted, and the two compared.
#pragma once
#include <initializer_list>
#include <utility>

#include "tests/vu_pages/vu1_07_10/band_fixture.h"

namespace band1112 {

using namespace band710;

// Content hashes of the band, by page.
constexpr u64 P11_CLIP_STRIP = 0x158838fe7bd978cc, P11_TRANSFORM = 0x527ff093d23cdec0;
constexpr u64 P11_COPY = 0x89df21f99248b35b, P11_DRAIN = 0xb9eab981ec9972ea;
constexpr u64 P11_COPY_TAIL = 0xe33f6210dc97b77d;
constexpr u64 P12_EMPTY_ENTRIES = 0x4ad367a0acc399c4, P12_HEAD_A = 0x4b735a8aad827bee;
constexpr u64 P12_HEAD_B = 0x77379baed1e760ac, P12_HEAD_C = 0xae38d87d9413bd43;
constexpr u64 P12_INSTANCE = 0xd55f3e8f460ea71f, P12_ENTRIES = 0xfdfa9ecb286708c1;
constexpr u64 P12_ENTRIES_2 = 0x16d7b6821ee4f66c, P12_INDEXED_COPY = 0xc833a4516a8e15a8;
constexpr u64 P12_COPY_CONSTANTS = 0x95c87ad299be8f6a, P12_PALETTE_STRIP = 0xaccc949ad2523991;

class Band : public Vu1Band {
 protected:
  // vi registers against their expected values, {register, value} each.
  void expect_vi(std::initializer_list<std::pair<int, u32>> want) {
    for (auto [r, v] : want) EXPECT_EQ(vi(r), v) << "vi" << r;
  }
};

}  // namespace band1112
