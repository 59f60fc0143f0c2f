// What the GS shows after a frame, as the sweeps compare a run's pictures with a fresh machine's:
// the display registers of each circuit the read-out shows (both, when both are on) and the bytes
// of GS memory each reads them from, once the GS has drawn everything queued. Not the read-out's
// own picture: it is taken at a vertical blank, wherever the frame's drawing is then.
#pragma once
#include <string>

#include "runtime/core/types.h"
#include "runtime/gs/vram.h"

namespace sweep {

struct Picture {
  u64 pmode = 0, smode2 = 0;
  // Each circuit's registers, 0 for one that is off.
  u64 dispfb[2] = {}, display[2] = {};
  // The spans of GS memory each shown circuit reads, their bytes one after the other in `vram`
  // (a span the first holds already is not held again).
  u32 from[2] = {}, bytes[2] = {};
  u8 vram[2 * VRAM_BYTES];
};

// The picture now, after the GS drew what was queued.
void picture_take(Picture* p);
bool picture_same(const Picture& a, const Picture& b);
// Whether the picture now (as picture_take would take it) is `fresh`, read where it lies.
bool picture_shows(const Picture& fresh);
// How `seen` differs from `fresh`, in one line.
std::string picture_difference(const Picture& seen, const Picture& fresh);

// The pictures a reference run's child took into memory it shares with its worker, kept by the
// worker as its own memory for the runs it forks (sweep_runner.h, worker_memory), which read them
// without mapping them in again: the copy, or the shared pictures when no memory could be had.
class KeptPictures {
 public:
  KeptPictures() = default;
  KeptPictures(const KeptPictures&) = delete;
  KeptPictures& operator=(const KeptPictures&) = delete;
  ~KeptPictures();
  // After the reference run took `count` pictures into `shared`.
  void keep(const Picture* shared, int count);
  const Picture& operator[](int i) const { return at_[i]; }

 private:
  const Picture* at_ = nullptr;
  Picture* own_ = nullptr;
  int count_ = 0;
};

}  // namespace sweep
