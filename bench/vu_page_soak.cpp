// The long differential run: every translated page against the interpreter on all 64 entries
// over many seeds (the test suite runs a few), from states of every kind of float and of
// ordinary ones, and every loop or block that runs on into the next page run as the run loop runs it.
// usage: vu_page_soak [seeds [first seed [page hash]]]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/core/memory.h"
#include "runtime/dma_vif_vu/vu.h"
#include "vu_pages/verify/vu_page_verify.h"

int main(int argc, char** argv) {
  const u64 seeds = argc > 1 ? std::strtoull(argv[1], nullptr, 0) : 200;
  const u64 first = argc > 2 ? std::strtoull(argv[2], nullptr, 0) : 1000;
  const u64 only = argc > 3 ? std::strtoull(argv[3], nullptr, 16) : 0;
  u64 runs = 0, failures = 0, pages = 0;
  for (u32 i = 0; i < vu_page_image_count; ++i) {
    const VuPageImage& page = vu_page_images[i];
    if (only && page.hash != only) continue;
    ++pages;
    const bool flags_off_too = page.unit == 1 && !vu_page_reads_status(page);
    for (u32 slot = 0; slot < 64; ++slot)
      for (u64 seed = first; seed < first + seeds; ++seed)
        for (bool flags_off : {false, true})
          for (bool ordinary : {false, true}) {
            if (flags_off && !flags_off_too) continue;
            ++runs;
            const std::string d = vu_page_verify(page, {slot, seed, flags_off, ordinary});
            if (!d.empty() && ++failures <= 50) std::printf("%s\n", d.c_str());
          }
  }
  // (the pairs run in the units' own code memory)
  if (!guest_memory_init()) return 2;
  vu_reset();
  u64 pairs = 0;
  for (u32 i = 0; i < vu_page_pair_count; ++i) {
    const VuPagePair& pair = vu_page_pairs[i];
    if (only && pair.hash != only && pair.next_hash != only) continue;
    ++pairs;
    for (u64 seed = first; seed < first + seeds; ++seed)
      for (bool flags_off : {false, true})
        for (bool ordinary : {false, true}) {
          ++runs;
          const std::string d = vu_page_pair_verify(pair, seed, flags_off, ordinary);
          if (!d.empty() && ++failures <= 50) std::printf("%s\n", d.c_str());
        }
  }
  std::printf("%llu pages, %llu page pairs, %llu seeds from %llu: %llu runs passed, %llu failed\n",
              (unsigned long long)pages, (unsigned long long)pairs, (unsigned long long)seeds,
              (unsigned long long)first,
              (unsigned long long)(runs - failures), (unsigned long long)failures);
  return failures ? 1 : 0;
}
