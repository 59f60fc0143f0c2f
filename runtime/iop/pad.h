// The pad server: opens and closes pad ports for the game's pad library and, at every vertical
// blank, writes each open port's 128-byte pad record into EE memory, alternating between the two
// halves of the port's area. Port 0 is an analog pad driven by the keyboard (while the window
// is in front), one game controller and PS2_PADSCRIPT; port 1 reports no pad.
#pragma once
#include "runtime/iop/sif.h"

constexpr u32 PAD_RECORD_BYTES = 128;
constexpr u32 PAD_SCRIPT_ENTRIES = 64;

// Button bits before inversion; bits 16 to 23 move the sticks fully (script only).
constexpr u32 PAD_SELECT = 0x0001, PAD_L3 = 0x0002, PAD_R3 = 0x0004, PAD_START = 0x0008;
constexpr u32 PAD_UP = 0x0010, PAD_RIGHT = 0x0020, PAD_DOWN = 0x0040, PAD_LEFT = 0x0080;
constexpr u32 PAD_L2 = 0x0100, PAD_R2 = 0x0200, PAD_L1 = 0x0400, PAD_R1 = 0x0800;
constexpr u32 PAD_TRIANGLE = 0x1000, PAD_CIRCLE = 0x2000, PAD_CROSS = 0x4000, PAD_SQUARE = 0x8000;

// The merged input of one vertical blank.
struct PadInput {
  u32 buttons;  // low 16 bits, a pressed button is 1
  u8 right_x, right_y, left_x, left_y;
};

// RPC servers "padman" (0x80000100) and "padman-ext" (0x80000101).
void pad_server(u32 fn, const u8* send, u32 send_size, u8* reply, u32* reply_size, u32 ee_recv);
// Called by the event pump at every vertical blank with its count (1 at the first).
void pad_write_records(u32 vsync);
// Keyboard, controller and script merged for this vertical blank.
PadInput pad_read_input(u32 vsync);
// Reads PS2_PADSCRIPT ("name@first[:length]", comma-separated); run by the first input read.
void pad_script_parse();
// Start state: both ports closed, script not yet read; called by iop_init.
void pad_reset();
