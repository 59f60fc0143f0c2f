// What the GS shows after a frame, as the sweeps compare a run's pictures with a fresh machine's:
// the display registers of the circuit the read-out shows and the bytes of GS memory it reads
// them from, once the GS has drawn everything queued. Not the read-out's own picture: it is taken
// at a vertical blank, wherever the frame's drawing is then.
#pragma once
#include <string>

#include "runtime/core/types.h"
#include "runtime/gs/vram.h"

namespace sweep {

struct Picture {
  u64 pmode = 0, smode2 = 0, dispfb = 0, display = 0;
  u32 from = 0, bytes = 0;
  u8 vram[VRAM_BYTES];
};

// The picture now, after the GS drew what was queued.
void picture_take(Picture* p);
bool picture_same(const Picture& a, const Picture& b);
// How `seen` differs from `fresh`, in one line.
std::string picture_difference(const Picture& seen, const Picture& fresh);

}  // namespace sweep
