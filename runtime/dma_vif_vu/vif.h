// VIF0 and VIF1: the command streams between the DMA controller and the vector units.
#pragma once
#include "runtime/core/types.h"

constexpr u32 VIF_STAGING_WORDS = 16384;

struct VifState {
  u32 unit;
  u32 cmd;  // 0: no command waiting for data
  u32 expected;
  u32 received;
  u32 staging[VIF_STAGING_WORDS];
  u32 cl, wl;
  u32 mode;  // 0 none, 1 offset, 2 difference
  u32 mask;
  u32 row[4];
  u32 col[4];
  u32 base, offset, tops, top, dbf, itop, itops, mark;
  u64 unpacks, direct_qwords, mscals, mpgs;
};
extern VifState vif_state[2];
// Set by every MPG to VU1: the code images changed.
extern bool vu1_code_changed;

void vif_reset();
// Data from DMA or a FIFO window. With is_tag, only the upper 64 bits of the one quadword are
// used, as two VIF codes (a DMA tag transferred with TTE).
void vif_feed(int unit, const void* source, u32 qwc, int is_tag);
void vif_data_word(VifState& s, u32 word);
void vif_exec(VifState& s, u32 code);
// A command whose data is all in: from the staging area, or from the `bytes` at `data` where it
// lies.
void vif_cmd_complete(VifState& s);
void vif_cmd_complete(VifState& s, const u32* data, size_t bytes);
void vif_unpack(VifState& s);
void vif_unpack(VifState& s, const u32* data, size_t bytes);
void vif_mscal(VifState& s, u32 address);

// VIF1's TOP and ITOP, for XTOP and XITOP.
u32 vif1_top();
u32 vif1_itop();

void vif_stats_print();
