// The run-time's real IOP side for tests of guest code that talks to it (the console's client
// libraries, the engine's IOP command batch and file service): fresh IOP state, a data root in
// the test's scratch directory, and host files and byte patterns to put there. A fixture derives
// from its own guest-test base and from this, and calls iop_world_start in its SetUp.
#pragma once
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/core/memory.h"
#include "runtime/core/state.h"
#include "runtime/dma_vif_vu/dmac.h"
#include "runtime/iop/sif.h"

namespace test {

class IopWorld {
 protected:
  // Fresh IOP state and the data root `data/` below the working directory.
  void iop_world_start() {
    iop_init();
    dmac_pending = 0;
    root = std::filesystem::current_path() / "data";
    std::filesystem::create_directories(root);
    std::snprintf(data_root, sizeof data_root, "%s", root.c_str());
  }
  void iop_world_stop() { std::snprintf(data_root, sizeof data_root, "."); }

  // A host file below the data root.
  void make_file(const std::string& rel, const std::vector<u8>& content) {
    std::filesystem::path p = root / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
  }
  void make_text_file(const std::string& rel, const std::string& text) {
    make_file(rel, std::vector<u8>(text.begin(), text.end()));
  }
  // Bytes that differ from their neighbours and from a shifted copy of themselves.
  static std::vector<u8> pattern(size_t n, u8 seed = 1) {
    std::vector<u8> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = u8(seed + i * 7 + i / 251);
    return v;
  }
  // `n` bytes of guest memory from `a` (the test's own reading, as get_* is).
  static std::vector<u8> get_bytes(u32 a, u32 n) {
    const ::NullPageQuiet quiet;
    std::vector<u8> v(n);
    for (u32 i = 0; i < n; ++i) v[i] = mem_load8(a + i);
    return v;
  }

  std::filesystem::path root;
};

}  // namespace test
