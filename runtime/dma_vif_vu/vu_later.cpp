// PLACEHOLDER until the VU units land: starts are recorded, no microprogram runs.
#include "runtime/dma_vif_vu/vif.h"
#include "runtime/dma_vif_vu/vu.h"

std::vector<VuStartRequest> vu_start_requests;

void vu0_start_current(u32 addr) { vu_start_requests.push_back({0, addr, 0, 0}); }

void vu1_start(u32 addr) { vu_start_requests.push_back({1, addr, vif1_top(), vif1_itop()}); }
