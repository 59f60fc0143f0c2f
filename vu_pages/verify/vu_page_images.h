// The page images of the translated pages (generated from their listings), for the harness that
// checks each page function against the interpreter and for the benchmarks.
#pragma once
#include "runtime/dma_vif_vu/vu.h"

struct VuPageImage {
  u8 unit;
  u8 page;
  u64 hash;           // the page-table key (the listing's content hash)
  bool hash_matched;  // the image built from the listing hashes to it
  const char* listing;
  VuPageFn fn;
  const VuPageCode* code;
  const u8* image;  // 512 bytes
};

extern const VuPageImage vu_page_images[];
extern const u32 vu_page_image_count;

// A loop of one page's content that runs on into a content of the next page and branches back
// from there, or a block that runs off the page's end: the first page's function runs it as one
// block with the next page's pairs where the run loop's slots hold the next page's function.
struct VuPagePair {
  u8 unit;
  u8 page;
  u64 hash, next_hash;  // the two images' page-table keys
  u32 entry;            // the pair where the loop or block starts
};
extern const VuPagePair vu_page_pairs[];
extern const u32 vu_page_pair_count;

// The image whose page-table key is (unit, page, hash), or nullptr.
const VuPageImage* vu_page_image_find(u8 unit, u8 page, u64 hash);
