#include "tests/sweep/sweep_pictures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "runtime/gs/display.h"
#include "runtime/gs/gif.h"
#include "runtime/gs/gs_regs.h"

namespace sweep {

void picture_take(Picture* p) {
  gif_wait_idle();
  p->pmode = gs_priv.pmode.load();
  p->smode2 = gs_priv.smode2.load();
  const bool second = (p->pmode & 2) != 0;
  p->dispfb = second ? gs_priv.dispfb2.load() : gs_priv.dispfb1.load();
  p->display = second ? gs_priv.display2.load() : gs_priv.display1.load();
  p->from = p->bytes = 0;
  if ((p->pmode & 3) == 0) return;  // nothing shown
  const VramSpan shown = display_span(p->smode2, p->dispfb, p->display);
  const u32 hi = std::min(shown.hi, VRAM_BLOCKS), lo = std::min(shown.lo, hi);
  p->from = lo * 256;
  p->bytes = (hi - lo) * 256;
  std::memcpy(p->vram, reinterpret_cast<const u8*>(vram_base()) + p->from, p->bytes);
}

bool picture_same(const Picture& a, const Picture& b) {
  return a.pmode == b.pmode && a.smode2 == b.smode2 && a.dispfb == b.dispfb &&
         a.display == b.display && a.from == b.from && a.bytes == b.bytes &&
         std::memcmp(a.vram, b.vram, a.bytes) == 0;
}

std::string picture_difference(const Picture& seen, const Picture& fresh) {
  char line[256];
  if (seen.pmode != fresh.pmode || seen.dispfb != fresh.dispfb || seen.display != fresh.display ||
      seen.smode2 != fresh.smode2 || seen.from != fresh.from || seen.bytes != fresh.bytes) {
    std::snprintf(line, sizeof line,
                  "shows PMODE %llx DISPFB %llx DISPLAY %llx where a fresh machine shows %llx %llx %llx",
                  (unsigned long long)seen.pmode, (unsigned long long)seen.dispfb,
                  (unsigned long long)seen.display, (unsigned long long)fresh.pmode,
                  (unsigned long long)fresh.dispfb, (unsigned long long)fresh.display);
    return line;
  }
  u32 words = 0, first = 0, was = 0, is = 0;
  for (u32 at = 0; at + 4 <= seen.bytes; at += 4) {
    u32 a, b;
    std::memcpy(&a, seen.vram + at, 4);
    std::memcpy(&b, fresh.vram + at, 4);
    if (a == b) continue;
    if (words++ == 0) first = seen.from + at, is = a, was = b;
  }
  std::snprintf(line, sizeof line,
                "%u words of the shown buffer differ from a fresh machine's, the first at GS memory "
                "%06x (%08x for %08x)",
                words, first, is, was);
  return line;
}

}  // namespace sweep
