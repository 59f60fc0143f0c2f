// VU1 pages 15 to 17 as the game runs them, on the band fixture of pages 7 to 10: every run is
// made through the page functions and again interpreted from the same state, and the two must
// agree, so each test also checks the joins between the page functions and the interpreter.
#pragma once
#include "tests/vu_pages/vu1_07_10/band_fixture.h"

namespace band1517 {

using namespace band710;

// Content hashes of the band, by page.
constexpr u64 P15_LIT_GATHER = 0x03beeb0718f6b9ca, P15_CLIP_STRIP_B = 0x2bc0196092f69c1a;
constexpr u64 P16_EDGE_LOOP_B = 0x61d16e9ea070c6d0, P16_CLIP_TEST_GATHER = 0xd4b8df9dd4d17fae;
constexpr u64 P17_GATHER_END = 0xc81c23bbba83ff70;
// Written from their descriptions without reproducing their content hashes.
constexpr u64 P15_STRIP_PROJECT = 0x578091e5fa2126dd, P16_STRIP_PROJECT = 0xd3d58bc74a2d59e8;
constexpr u64 P16_CLOSE_STRIP_PROJECT = 0xc6cab03b52db1dc8;
constexpr u64 P15_STRIP_EXTRUDE_B = 0x285c776b65e8a5d8, P17_STRIP_EXTRUDE_C = 0xd7e06e68abe1cc45;

// A run that leaves the loaded pages for pair p ends on the filler there: p carries the E bit and
// p + 1 is its delay slot.
constexpr u32 ended_at(u32 pair) { return pair + 2; }

}  // namespace band1517
