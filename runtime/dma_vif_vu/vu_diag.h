// VU diagnostics switched by PS2_ variables: statistics, page and code dumps, the status-flag
// log, the VU0 start histogram, the VU1 code-image census, the matrix log, the kick tools and
// the verification of VU1 programs against the interpreter.
#pragma once
#include "runtime/dma_vif_vu/vu.h"

// The units' environment switches, read on first use and kept until vu_reset.
struct VuSwitches {
  bool vibackup, vuinterp, vudump;
  bool pages_off;  // vibackup or vuinterp: every pair interpreted
  bool all_flags;  // PS2_VUFLAGS or PS2_VUVERIFY
  bool verify, flaglog, images, kickfind;
  bool tally;  // PS2_VUTALLY: the tally's report, the only reader of its vertex counts and box
  bool vu1_tools;  // any tool that looks at VU1 starts: images, matlog, codedump, verify
  s64 vu0dump_at;  // 0: off
  bool matlog;
  s64 matlog_frame;  // 0: 250 frames after the respawn mark
  bool codedump, codedump_ingame;
  u64 codedump_addr;
  s64 kickdump_from;  // 0: off
  bool kickprog;
  int kickprog_count;
  u64 kickprog_addr[4];
};
const VuSwitches& vu_switches();

// Forgets the switches and every diagnostic list, count and limit (start-up; tests).
void vu_diag_reset();

// True once the game is past its loading screens: the respawn mark is set and the frame count
// is more than 250 beyond it.
bool vu_in_game();

// True while the interpreter half of a verification run is in progress.
extern bool vu_verify_interp_running;

void vu_diag_page_missing(int unit, u32 page, u64 hash, const u8* bytes);
void vu_diag_flag_instr(int unit, u32 pc, u32 lower, u32 upper);
void vu0_start_histogram(u32 start);
// Counts distinct VU1 code images after VIF MPG changed the code (PS2_VUIMAGES).
void vu1_image_census();
void vu1_code_dump(u32 addr);
// Runs the program once in the interpreter and restores the unit (PS2_VUVERIFY).
void vu1_verify_before(u32 start);
// Compares the real run with the interpreter's.
void vu1_verify_after(u32 start);

// Per-program tally of VU1 starts, kicks and drawn vertices (printed with PS2_VUTALLY).
struct VuProgTally {
  u32 prog;
  u64 starts, kicks, drawn, adc, instrs, inbox;
  u32 x_min, x_max, y_min, y_max;
};
extern VuProgTally vu_prog_tally[64];
// A start's record (null when the tally has no room), which its pairs are then added to.
VuProgTally* vu1_tally_start(u32 start);
void vu1_tally_instrs(VuProgTally* tally, u64 instrs);
// The kick tools: tally, kick dump (PS2_KICKDUMP, PS2_KICKPROG) and the bad-vertex search
// (PS2_KICKFIND).
void vu_kick_diag(const VuRunState* state, u32 addr, const u8* packet, u32 length);
// Transform matrices vf1..vf4 at VU1 starts of chosen frames (PS2_MATLOG).
void vu1_matrix_log(u32 start);
