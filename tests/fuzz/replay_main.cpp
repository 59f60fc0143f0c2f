// Without libFuzzer a fuzz target is a replay program: it runs every file of the directories
// (and every file) it is given through the target once, in name order, as the normal test suite
// does with each target's seed corpus and reproducers. A crash or sanitizer report fails it, and
// so does the run-time's fatal stop, which ends the process here as in the program.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_support.h"

int main(int argc, char** argv) {
  std::vector<std::filesystem::path> files;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path p = argv[i];
    if (std::filesystem::is_directory(p)) {
      for (const auto& e : std::filesystem::directory_iterator(p))
        if (e.is_regular_file()) files.push_back(std::filesystem::absolute(e.path()));
    } else {
      files.push_back(std::filesystem::absolute(p));
    }
  }
  std::sort(files.begin(), files.end());
  size_t done = 0;
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::fprintf(stderr, "[fuzz] replay %s (%zu bytes)\n", f.filename().c_str(), bytes.size());
    fuzz::one_input(bytes.data(), bytes.size());
    ++done;
  }
  std::printf("replayed %zu inputs\n", done);
  return done == 0 ? 1 : 0;
}
