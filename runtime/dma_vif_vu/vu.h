// Microprogram starts of the vector units, as the VIF asks for them.
#pragma once
#include <vector>

#include "runtime/core/types.h"

// addr: code byte address, or 0xffffffff to continue at the unit's saved pc.
void vu0_start_current(u32 addr);
void vu1_start(u32 addr);

// Until the units run microprograms, each start is recorded here; VIF1's TOP and ITOP are
// taken as the program would see them.
struct VuStartRequest {
  int unit;
  u32 addr;
  u32 top;
  u32 itop;
};
extern std::vector<VuStartRequest> vu_start_requests;
