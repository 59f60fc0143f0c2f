// A translated page written by hand for the tests: VU1 page 1 holding
//   64: add.xyzw vf03, vf01, vf02 (flags: tracked) | iaddiu vi01, vi00, 5
//   65: nop [e]                                     | nop
//   66: nop                                         | nop
// and zero pairs after them, which it leaves to the interpreter.
#include <algorithm>

#include "runtime/dma_vif_vu/vu.h"

namespace vu_page {

int test_page_calls = 0;

void test_u1_p01(VuRunState* s, VuStep* st) {
  ++test_page_calls;
  constexpr u32 BASE = 64;
  u32 pc = st->pc & 0x7ff;
  if (pc < BASE || pc > BASE + 63) {
    st->pc = pc;
    return;
  }
  for (;;) {
    if (st->steps > 3999999) {
      st->pc = pc;
      return;
    }
    const u32 slot = pc - BASE;
    if (slot > 2) {
      vu_interp_step(s, st, 0);
      if (st->done) return;
      pc = st->pc & 0x7ff;
      if (pc < BASE || pc > BASE + 63) {
        st->pc = pc;
        return;
      }
      continue;
    }
    bool ebit = false;
    if (slot == 0) {
      for (int l = 0; l < 4; ++l)
        s->cycle = std::max({s->cycle, s->vf_ready[1][l], s->vf_ready[2][l]});
      if (s->cycle >= s->next_event) vu_events_apply(s);
      VuUpperResult r;
      vu_upper_fmac(s, 0, 0, 0, 0xf, 3, 1, 2, 0, &r, 1);
      s->vi[1] = 5;
      for (int l = 0; l < 4; ++l) s->vf[3][l] = f32_from_bits(r.value[l]);
      if (s->new_mac_pending || s->new_clip_pending) vu_flag_queue_push(s);
      for (int l = 0; l < 4; ++l) s->vf_ready[3][l] = s->cycle + 4;
    } else {
      if (s->cycle >= s->next_event) vu_events_apply(s);
      ebit = slot == 1;
    }
    s->cycle += 1;
    st->steps += 1;
    u32 next = pc + 1;
    if (st->branch_pending) {
      next = st->branch_target;
      st->branch_pending = 0;
    }
    if (st->end_pending) {
      st->pc = next;
      st->done = 1;
      return;
    }
    if (ebit) st->end_pending = 1;
    next &= 0x7ff;
    if (next < BASE || next > BASE + 63) {
      st->pc = next;
      return;
    }
    pc = next;
  }
}
VU_PAGE(test_u1_p01, 1, 1, 0x0a3f446fddf92fda)

}  // namespace vu_page
