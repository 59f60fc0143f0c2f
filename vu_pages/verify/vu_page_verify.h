// The differential harness: a page function against the interpreter, both run from one seeded
// random state (NaN, infinities, denormals, -0, pending Q and P, queued flags, a pending branch
// or end) on a code memory that holds the page image with E-bit pairs everywhere else.
#pragma once
#include <string>

#include "vu_pages/verify/vu_page_images.h"

struct VuVerifyCase {
  u32 slot;        // entry pair within the page (0..63)
  u64 seed;
  bool flags_off;  // the page runs with MAC flags of "tracked" ops off (the interpreter never)
  // Registers of ordinary floats only and data memory mostly so: the blocks' checks of their
  // inputs hold, so they run without the clamps those checks let them leave out (a few words
  // of data memory from the whole mix make a check fail inside a block).
  bool ordinary = false;
};

// "" when the two runs agree on registers, flags, ACC, data memory, Q, P, ready cycles, cycle,
// the step record and the GIF packets; else the first difference. With tracked flags off, the
// flags are checked against the page function run one pair at a time (its tracked flags left
// out as the interpreter would not).
std::string vu_page_verify(const VuPageImage& page, const VuVerifyCase& c);

// A page pair's loop (see VuPagePair) through the run loop on the unit's own code memory: run
// from its entry with the two pages' functions in the page table and with every pair
// interpreted, from one seeded random state (code memory E-bit pairs elsewhere; with flags_off
// false, a status-flag instruction there too, so that every MAC flag is kept). "" when registers,
// ACC, data memory, cycle, end pc and GIF packets agree (and, with flags kept, the flags).
std::string vu_page_pair_verify(const VuPagePair& pair, u64 seed, bool flags_off,
                                bool ordinary = false);

// Whether the page holds a status-flag instruction (then its program never runs with flags off).
bool vu_page_reads_status(const VuPageImage& page);
