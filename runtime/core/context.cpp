/*
 * Copies the VU0 state between contexts; a self-copy returns early since memcpy forbids overlap.
 */
#include "runtime/core/context.h"

#include <cstring>

void vu0_regs_copy(GuestContext& to, const GuestContext& from) {
  if (&to == &from) return;
  std::memcpy(to.vf, from.vf, sizeof to.vf);
  std::memcpy(to.vi, from.vi, sizeof to.vi);
  to.vu_acc = from.vu_acc;
}
