/*
 * Reads the spans of GS memory that the display registers select and either copies them into a
 * Picture or compares them in place with one. Both ways start from the same register read, which
 * waits for the GS and works out the spans, so their bytes follow one order. Comparisons settle
 * the registers first, since equal registers and spans are what make the packed bytes of two
 * pictures line up.
 */
#include "tests/sweep/sweep_pictures.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "runtime/gs/display.h"
#include "runtime/gs/gif.h"
#include "runtime/gs/gs_regs.h"
#include "tests/sweep/sweep_runner.h"

namespace sweep {

namespace {

// The picture's registers and spans now (its `vram` left as it is), after the GS drew what was
// queued; how many of its spans hold bytes of their own.
int picture_head(Picture* p) {
  gif_wait_idle();
  p->pmode = gs_priv.pmode.load();
  p->smode2 = gs_priv.smode2.load();
  int spans = 0;
  for (int c = 0; c < 2; ++c) {
    // Zeroed before the test below, so that what an off circuit's registers still hold makes no
    // difference between two pictures.
    p->dispfb[c] = p->display[c] = 0;
    p->from[c] = p->bytes[c] = 0;
    if ((p->pmode & (1u << c)) == 0) continue;  // the circuit is off
    p->dispfb[c] = c == 0 ? gs_priv.dispfb1.load() : gs_priv.dispfb2.load();
    p->display[c] = c == 0 ? gs_priv.display1.load() : gs_priv.display2.load();
    const VramSpan shown = display_span(p->smode2, p->dispfb[c], p->display[c]);
    // Spans come in blocks of 256 bytes, cut at the end of GS memory; `lo` is held to `hi` so the
    // subtraction can't wrap. Blocks 16 to 48 give `from` 4096 and `bytes` 8192.
    const u32 hi = std::min(shown.hi, VRAM_BLOCKS), lo = std::min(shown.lo, hi);
    p->from[c] = lo * 256;
    p->bytes[c] = (hi - lo) * 256;
    // `from[1]` and `bytes[1]` stay set though the count stays at 1: held_bytes knows a shared
    // span by their being equal. Spans that only overlap are both held whole.
    if (c == 1 && p->from[1] == p->from[0] && p->bytes[1] == p->bytes[0]) break;  // the same span
    spans = c + 1;
  }
  return spans;
}

const u8* vram_bytes() { return reinterpret_cast<const u8*>(vram_base()); }

}  // namespace

void picture_take(Picture* p) {
  const int spans = picture_head(p);
  u32 held = 0;
  for (int c = 0; c < spans; ++c) {
    std::memcpy(p->vram + held, vram_bytes() + p->from[c], p->bytes[c]);
    held += p->bytes[c];
  }
}

namespace {

bool same_registers(const Picture& a, const Picture& b) {
  for (int c = 0; c < 2; ++c)
    if (a.dispfb[c] != b.dispfb[c] || a.display[c] != b.display[c] || a.from[c] != b.from[c] ||
        a.bytes[c] != b.bytes[c])
      return false;
  return a.pmode == b.pmode && a.smode2 == b.smode2;
}

u32 held_bytes(const Picture& p) {
  const bool twice = p.from[1] == p.from[0] && p.bytes[1] == p.bytes[0];
  return p.bytes[0] + (twice ? 0 : p.bytes[1]);
}

}  // namespace

bool picture_same(const Picture& a, const Picture& b) {
  // The registers go first: only when they are equal does the length taken from `a` hold for `b`
  // too.
  return same_registers(a, b) && std::memcmp(a.vram, b.vram, held_bytes(a)) == 0;
}

bool picture_shows(const Picture& fresh) {
  static Picture* now = new Picture;  // its registers only: GS memory is read where it lies
  const int spans = picture_head(now);
  if (!same_registers(*now, fresh)) return false;
  u32 held = 0;
  for (int c = 0; c < spans; ++c) {
    if (std::memcmp(vram_bytes() + now->from[c], fresh.vram + held, now->bytes[c]) != 0) return false;
    held += now->bytes[c];
  }
  return true;
}

std::string picture_difference(const Picture& seen, const Picture& fresh) {
  char line[320];
  if (!same_registers(seen, fresh)) {
    std::snprintf(line, sizeof line,
                  "shows PMODE %llx DISPFB %llx %llx DISPLAY %llx %llx where a fresh machine shows "
                  "%llx %llx %llx %llx %llx",
                  (unsigned long long)seen.pmode, (unsigned long long)seen.dispfb[0],
                  (unsigned long long)seen.dispfb[1], (unsigned long long)seen.display[0],
                  (unsigned long long)seen.display[1], (unsigned long long)fresh.pmode,
                  (unsigned long long)fresh.dispfb[0], (unsigned long long)fresh.dispfb[1],
                  (unsigned long long)fresh.display[0], (unsigned long long)fresh.display[1]);
    return line;
  }
  u32 words = 0, first = 0, was = 0, is = 0;
  const u32 bytes = held_bytes(seen);
  for (u32 at = 0; at + 4 <= bytes; at += 4) {
    u32 a, b;
    std::memcpy(&a, seen.vram + at, 4);
    std::memcpy(&b, fresh.vram + at, 4);
    if (a == b) continue;
    // Turns an offset in the packed bytes back into a GS address: with `bytes[0]` 0x1000 and
    // `from[1]` 0x8000, offset 0x1010 is 0x8010.
    const u32 gs = at < seen.bytes[0] ? seen.from[0] + at : seen.from[1] + (at - seen.bytes[0]);
    if (words++ == 0) first = gs, is = a, was = b;
  }
  std::snprintf(line, sizeof line,
                "%u words of the shown buffer differ from a fresh machine's, the first at GS memory "
                "%06x (%08x for %08x)",
                words, first, is, was);
  return line;
}

KeptPictures::~KeptPictures() { worker_memory_free(own_, sizeof(Picture) * size_t(count_)); }

void KeptPictures::keep(const Picture* shared, int count) {
  // Memory of the right size is used again; after a failed allocation the next call tries anew.
  if (own_ == nullptr || count != count_) {
    worker_memory_free(own_, sizeof(Picture) * size_t(count_));
    own_ = static_cast<Picture*>(worker_memory(sizeof(Picture) * size_t(count)));
    count_ = count;
  }
  // Without memory of its own this points at `shared`, which must then outlive the reads, and the
  // loop below copies nothing.
  at_ = own_ != nullptr ? own_ : shared;
  for (int i = 0; own_ != nullptr && i < count; ++i) {
    // Its registers and the bytes it holds: the rest is never read.
    std::memcpy(static_cast<void*>(&own_[i]), &shared[i], offsetof(Picture, vram));
    std::memcpy(own_[i].vram, shared[i].vram, held_bytes(shared[i]));
  }
}

}  // namespace sweep
