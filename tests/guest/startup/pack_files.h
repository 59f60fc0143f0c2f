// Files of a level as the file service reads them, built at test time: a resource directory
// image and a pack whose resources are files it lists.
#pragma once
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "tests/guest/script/data_pack_fixture.h"

namespace level_pack_test {

using namespace data_pack_test;

inline void put32(std::vector<u8>& b, u32 at, u32 v) {
  if (b.size() < at + 4) b.resize(at + 4);
  for (int k = 0; k < 4; ++k) b[at + k] = u8(v >> (8 * k));
}

struct DirEntry {
  u32 type;
  s32 key;
  std::string name = {};
};
struct DirGroup {
  u32 key1, key2;
  std::vector<DirEntry> entries;
};

// A directory image as a file holds it: offsets from its first byte.
inline std::vector<u8> directory_image(const std::vector<DirGroup>& groups) {
  std::vector<u8> b(12 + 4 * groups.size());
  std::memcpy(b.data(), "KEYT", 4);
  put32(b, 4, std::bit_cast<u32>(2.0f));
  put32(b, 8, u32(groups.size()));
  std::vector<std::pair<u32, std::string>> names;
  for (size_t g = 0; g < groups.size(); ++g) {
    const u32 at = u32(b.size());
    put32(b, 12 + 4 * u32(g), at);
    put32(b, at, groups[g].key1);
    put32(b, at + 4, groups[g].key2);
    put32(b, at + 8, u32(groups[g].entries.size()));
    for (size_t j = 0; j < groups[g].entries.size(); ++j) {
      const DirEntry& e = groups[g].entries[j];
      const u32 ea = at + 12 + 16 * u32(j);
      put32(b, ea, e.type);
      put32(b, ea + 4, u32(e.key));
      put32(b, ea + 8, 0);
      put32(b, ea + 12, 0);
      if (!e.name.empty()) names.emplace_back(ea + 8, e.name);
    }
  }
  for (const auto& [word, text] : names) {
    put32(b, word, u32(b.size()));
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
    while (b.size() % 4) b.push_back(0);
  }
  return b;
}

// A pack whose resources are the files it lists: resource key i is file i.
inline std::vector<u8> file_pack(const std::vector<std::string>& files) {
  PackDesc desc;
  for (size_t i = 0; i < files.size(); ++i) {
    desc.dir.push_back({u32(i), {}});
    desc.files.push_back({16, files[i]});
  }
  PackLayout p = build_pack(desc);
  for (size_t i = 0; i < files.size(); ++i)
    put32(p.bytes, p.dir + 8 * u32(i) + 4, p.files + 16 * u32(i));
  return p.bytes;
}

}  // namespace level_pack_test
