// The display ring: three staging copies of the GPU's VRAM, shown in order as they land.
#include "runtime/gs_gpu/gpu_display.h"

#include "runtime/gs/display.h"
#include "runtime/gs/prim.h"
#include "runtime/gs/vram.h"
#include "runtime/gs_gpu/gpu_coherence.h"
#include "runtime/gs_gpu/gpu_device.h"
#include "runtime/gs_gpu/gpu_dispatch.h"
#include "runtime/host/env.h"

namespace gs_gpu_display {

// One staged picture: the vertical blank it belongs to, its display registers, and whether
// the displayed buffer was drawn into before that blank (the flip rule's flag, taken when the
// picture is staged: later primitives belong to later pictures).
struct DisplaySlot {
  u32 valid, frame;
  u64 pmode, smode2, dispfb, display;
  bool drawn;
};
DisplaySlot slots[GPU_DISPLAY_SLOTS];
int head = 0, count = 0;  // oldest pending slot, pending slots

}  // namespace gs_gpu_display

using namespace gs_gpu_display;

void gpu_display_ring_reset() {
  for (DisplaySlot& s : slots) s.valid = 0;
  head = count = 0;
}

int gpu_display_ring_pending() { return count; }

void gpu_display_ring_poll(bool wait) {
  bool may_wait = wait;
  while (count > 0) {
    if (gpu_state != 1) {  // the GPU path ended: the staged pictures are gone
      gpu_display_ring_reset();
      return;
    }
    DisplaySlot& s = slots[head];
    const u32* pixels = gpu_display_map(head, may_wait);
    may_wait = false;
    if (!pixels) return;
    // The staged copy is the VRAM that the read-out sees, and its flip flag the one it took.
    u32* const cpu = g_vram;
    g_vram = const_cast<u32*>(pixels);
    const bool later = display_drawn.exchange(s.drawn);
    gs_display_output(s.frame, s.pmode, s.smode2, s.dispfb, s.display);
    if (later) display_drawn.store(true);
    g_vram = cpu;
    gpu_display_unmap(head);
    s.valid = 0;
    --count;
    head = (head + 1) % GPU_DISPLAY_SLOTS;
  }
}

void gpu_display_ring_drain() {
  while (count > 0) {
    const int before = count;
    gpu_display_ring_poll(true);
    if (count == before) gpu_display_ring_reset();  // a wait that failed ends the GPU path
  }
}

void gpu_display_frame(u32 frame, u64 pmode, u64 smode2, u64 dispfb, u64 display) {
  static const bool cohere = host::env_set("PS2_GPU_COHERCHECK");
  static const bool sync = host::env_set("PS2_GPU_SYNCDISPLAY");
  if (cohere && frame % 200 == 0) gpu_coherence_check(frame);
  // What the read-out reads, by the rule its wait for the drawing took.
  const VramSpan shown = display_span(smode2, dispfb, display);
  const u32 first = shown.lo, end = shown.hi;
  if (!sync) {
    if (count == GPU_DISPLAY_SLOTS) {
      gpu_display_ring_poll(true);
      if (count == GPU_DISPLAY_SLOTS) gpu_display_ring_reset();  // the wait failed: the GPU path ended
    }
    const int slot = (head + count) % GPU_DISPLAY_SLOTS;
    if (gpu_display_copy_begin(slot, first, end)) {
      slots[slot] = {1, frame, pmode, smode2, dispfb, display, display_drawn.exchange(false)};
      ++count;
      gpu_display_ring_poll(false);
      return;
    }
  }
  // Shown at once: what is staged goes first, so that pictures keep their order.
  gpu_display_ring_drain();
  gpu_readback_for(RB_DISPLAY, first, end);
  gs_display_output(frame, pmode, smode2, dispfb, display);
}
