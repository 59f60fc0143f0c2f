// VU1 pages 26 to 29 as the game runs them, on the band fixture of pages 7 to 10 (each run made
// through the page functions and interpreted from the same state, the two compared). The pages of
// 23 to 25 that these programs also run through are not loaded: code memory there holds NOP pairs
// with the E bit, so a jump into them ends the run two pairs later, and the tests start each
// program at the pc where it enters these pages, with the registers its earlier pages leave.
#pragma once
#include "tests/vu_pages/vu1_07_10/band_fixture.h"

namespace band2629 {

using namespace band710;

// Content hashes of the band, by page and by what the content holds.
constexpr u64 P26_TWO_STREAM_END = 0x131b7dd416e7210e;  // end of 1576, head of 1711
constexpr u64 P26_KICK_ZERO = 0x3e5991208c19fe84;       // kick ending, all-zero pairs
constexpr u64 P26_STRIP_FTOI = 0x580fc55b09b401bc;      // strip subroutine, FTOI4 in slot 63
constexpr u64 P26_KICK_PAIR_LOOP = 0xb7a6dd4d1d6a9ced;  // kick ending, loop of 1594
constexpr u64 P26_STRIP_ZERO = 0xef5c3bd2d9a17d8c;      // strip subroutine, zero pair in slot 63
constexpr u64 P27_TWO_STREAM = 0xe59bb8b14e8da2fc;      // program 1711, first vertex, loop body
constexpr u64 P27_PAIR_END_START = 0xe84870ddc5f414d1;  // end of 1594, start of 1741
constexpr u64 P26_STUB_STRIP_END = 0x6fcc85a960bc7d86;  // jump stub, tail of 1576, head of 1711
constexpr u64 P26_STUB_STRIP = 0x77f49b0c2839eb01;      // jump stub, strip subroutine from 1668
constexpr u64 P26_STRIP_LQ = 0x7a5085fafe95da05;        // strip subroutine, LQ in slot 63
constexpr u64 P26_PAIR_LOOP = 0x712c5eb6a7881c40;       // loop of 1594 and its epilogue start
constexpr u64 P26_STUB_PAIR_LOOP = 0x952158717a03e1fa;  // jump stub, then as P26_PAIR_LOOP
constexpr u64 P28_STRIP_LOOP = 0x919b77256d2e775f;      // 1711's loop end, epilogue and kick
constexpr u64 P28_STRIP_PAIR = 0x61fae60925bb42f4;      // as P28_STRIP_LOOP, then 1741's loop
constexpr u64 P28_PAIR_LOOP = 0xb0986ff62297c0c0;       // 1741's prologue end and loop body
constexpr u64 P29_PAIR_END = 0x0131ba88d4903c29;        // 1741's loop end, epilogue and kick

// NOP pairs with the E bit fill the pages not loaded: a run that jumps to pc ends at pc + 2.
constexpr u32 ended_at(u32 pc) { return pc + 2; }

inline u32 sext(u32 v) { return sext16(v); }
inline Qword splat(u32 v) { return {v, v, v, v}; }

class Vu1Band2629 : public Vu1Band {
 protected:
  void expect_qw(u32 qw, const Qword& want, const char* what = "") {
    Vu1Band::expect_qw(qw, want[0], want[1], want[2], want[3], what);
  }
  using Vu1Band::expect_qw;
  // An identity 4x4 matrix in vf01 to vf04 (rows x, y, z, w), w scaled by w_scale.
  void identity_rows(f32 w_scale = 1.0f) {
    set_vf(1, 1, 0, 0, 0);
    set_vf(2, 0, 1, 0, 0);
    set_vf(3, 0, 0, 1, 0);
    set_vf(4, 0, 0, 0, w_scale);
  }
};

}  // namespace band2629
