// The VU1 programs whose pages 15 to 17 run here: the strip renderer with clip flags, the
// indexed strip copier with its clip pre-pass, the edge-quad renderer and the twin-strip
// renderers. Content hashes and the judgements of the VU's CLIP, shared by their tests; the runs
// go through the band fixture of pages 7 to 10 (each run also made interpreted and compared).
#pragma once
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "tests/vu_pages/vu1_07_10/band_fixture.h"

namespace clip_strips {

using namespace band710;

constexpr u64 P15_CLIP_STRIP_LOOP = 0x72e45c3f71ff69ab, P15_EDGE_QUAD_2 = 0xf22d181404759c8d;
constexpr u64 P16_CLIP_STRIP_END = 0xf8bdb52a691c7c61, P16_COPIER_PREPASS = 0x264c79188c12c2f9;
constexpr u64 P16_COPIER_KICK_TAIL = 0x2cae86b8d608a237, P16_TWIN_STRIP_2 = 0x362abe1a6005d628;
constexpr u64 P17_COPIER_END = 0x0e972adf3193d9a5, P17_TWIN_MATRIX = 0x213a2a25122604a2;
constexpr u64 P17_EDGE_QUAD_2_3 = 0x33463591583d3b7e;

// The judgement of CLIPw.xyz of (x, y, z) against w: +x bit 0, -x bit 1, +y 2, -y 3, +z 4, -z 5.
inline u32 clip_bits(f32 x, f32 y, f32 z, f32 w) {
  const f32 u = w < 0 ? -w : w;
  return (x > u) | (x < -u) << 1 | (y > u) << 2 | (y < -u) << 3 | (z > u) << 4 | (z < -u) << 5;
}

struct Content {
  u8 page;
  u64 hash;
};
// Pairs that two contents hold alike (relative branch offsets make a moved copy bit for bit the
// same).
struct SharedPairs {
  u8 page_a;
  u64 a;
  u32 slot_a;
  u8 page_b;
  u64 b;
  u32 slot_b, pairs;
  const char* what;
};

class PageContents : public Vu1Band {
 protected:
  // Each content has one row in the game's page table, and the run loop picks its function when
  // the content lies in code memory.
  void expect_found_by_hash(std::initializer_list<Content> contents) {
    use_game_table();
    for (const Content& c : contents) {
      SCOPED_TRACE(testing::Message() << "page " << int(c.page) << " " << std::hex << c.hash);
      const VuPageImage* img = vu_page_image_find(1, c.page, c.hash);
      ASSERT_NE(img, nullptr);
      EXPECT_TRUE(img->hash_matched);
      EXPECT_EQ(vu_page_hash(img->image), c.hash);
      EXPECT_EQ(std::count_if(vu_page_table, vu_page_table + vu_page_table_count,
                              [&](const VuPageEntry& e) {
                                return e.unit == 1 && e.page == c.page && e.hash == c.hash &&
                                       e.fn == img->fn;
                              }),
                1);
      load(c.page, c.hash);
      vu1_start(0);
      EXPECT_EQ(vu_page_slots[1][c.page], img->fn);
    }
  }
  static void expect_shared(std::initializer_list<SharedPairs> shared) {
    for (const SharedPairs& s : shared) {
      const u8* a = vu_page_image_find(1, s.page_a, s.a)->image + 8 * s.slot_a;
      const u8* b = vu_page_image_find(1, s.page_b, s.b)->image + 8 * s.slot_b;
      EXPECT_EQ(std::memcmp(a, b, 8 * s.pairs), 0) << s.what;
    }
  }
};

}  // namespace clip_strips
