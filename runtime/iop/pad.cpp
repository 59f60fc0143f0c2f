// Pad server and input mapping.
#include "runtime/iop/pad.h"

#include <SDL_gamecontroller.h>
#include <SDL_scancode.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "runtime/host/diag.h"
#include "runtime/host/env.h"
#include "runtime/host/input.h"

namespace pad_impl {

// One pad port as the game opened it: address is the EE address of two adjacent records that
// pad_write_records fills in turn.
struct PadPort {
  u32 address;
  u32 open;
  // Stored in each record; its low bit picks which of the two records is written next.
  u32 counter;
};

// Bits held from vsync first up to, but not including, first + length.
struct PadScriptEntry {
  u32 bits;
  u32 first;
  u32 length;
};

PadPort g_ports[2];
u32 g_trace_left = 20;
PadScriptEntry g_script[PAD_SCRIPT_ENTRIES];
u32 g_script_count = 0;
// False until the first pad_read_input after a reset, which then reads the script from the
// environment.
bool g_script_parsed = false;

struct KeyBit {
  SDL_Scancode key;
  u32 bit;
};
// SDL scancodes name key positions, so the layout stays the same on any keyboard language.
const KeyBit g_key_buttons[] = {
    {SDL_SCANCODE_RETURN, PAD_START}, {SDL_SCANCODE_BACKSPACE, PAD_SELECT},
    {SDL_SCANCODE_UP, PAD_UP},        {SDL_SCANCODE_DOWN, PAD_DOWN},
    {SDL_SCANCODE_LEFT, PAD_LEFT},    {SDL_SCANCODE_RIGHT, PAD_RIGHT},
    {SDL_SCANCODE_K, PAD_CROSS},      {SDL_SCANCODE_L, PAD_CIRCLE},
    {SDL_SCANCODE_J, PAD_SQUARE},     {SDL_SCANCODE_I, PAD_TRIANGLE},
    {SDL_SCANCODE_Q, PAD_L1},         {SDL_SCANCODE_E, PAD_R1},
    {SDL_SCANCODE_1, PAD_L2},         {SDL_SCANCODE_3, PAD_R2},
};

struct ControllerBit {
  SDL_GameControllerButton button;
  u32 bit;
};
const ControllerBit g_controller_buttons[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, PAD_UP},      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PAD_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PAD_LEFT},  {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PAD_RIGHT},
    {SDL_CONTROLLER_BUTTON_START, PAD_START},     {SDL_CONTROLLER_BUTTON_BACK, PAD_SELECT},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, PAD_L3},    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, PAD_R3},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PAD_L1}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PAD_R1},
    {SDL_CONTROLLER_BUTTON_A, PAD_CROSS},         {SDL_CONTROLLER_BUTTON_B, PAD_CIRCLE},
    {SDL_CONTROLLER_BUTTON_X, PAD_SQUARE},        {SDL_CONTROLLER_BUTTON_Y, PAD_TRIANGLE},
};

struct ScriptName {
  const char* name;
  u32 bits;
};
// Bits 0 to 15 are pad buttons; bits 16 to 23 are stick directions, which pad_read_input turns
// into axis bytes and strips from the button word.
const ScriptName g_script_names[] = {
    {"start", 0x8},      {"select", 0x1},      {"cross", 0x4000}, {"circle", 0x2000},
    {"square", 0x8000},  {"triangle", 0x1000}, {"up", 0x10},      {"down", 0x40},
    {"left", 0x80},      {"right", 0x20},      {"l1", 0x400},     {"r1", 0x800},
    {"l2", 0x100},       {"r2", 0x200},        {"lup", 0x10000},  {"ldown", 0x20000},
    {"lleft", 0x40000},  {"lright", 0x80000},  {"rup", 0x100000}, {"rdown", 0x200000},
    {"rleft", 0x400000}, {"rright", 0x800000},
};

// A trigger above 0x40 of its full range presses L2/R2 (SDL's triggers run to 32767, not 255).
bool trigger_down(s16 value) { return s32(value) * 255 > 0x40 * 32767; }

// A stick axis as a pad byte: 0 at the left or top, 0xff at the right or bottom. SDL's Y axes
// already grow downwards, so no axis is flipped.
u8 stick_byte(s16 value) { return u8((s32(value) + 32768) >> 8); }

}  // namespace pad_impl

using namespace pad_impl;

void pad_reset() {
  std::memset(g_ports, 0, sizeof g_ports);
  g_trace_left = 20;
  g_script_count = 0;
  g_script_parsed = false;
}

void pad_server(u32 fn, const u8* send, u32, u8* reply, u32* reply_size, u32) {
  u32 command = iop_get32(send), port = iop_get32(send + 4), slot = iop_get32(send + 8);
  u32 argument = iop_get32(send + 16);
  // The reply echoes the request, with word 3 replaced by 1 whatever the command.
  std::memcpy(reply, send, std::min(*reply_size, PAD_RECORD_BYTES));
  iop_put32(reply + 12, 1);
  if (g_trace_left) {
    --g_trace_left;
    host::diag("[pad] rpc fn %u cmd %u port %u slot %u arg %08x\n", fn, command, port, slot,
               argument);
  }
  PadPort& p = g_ports[port & 1];
  // Opening again replaces the address and restarts the counter at 1, so the next record written
  // has counter 2 and lands at the address itself.
  if (command == 1 && slot == 0) {
    p.address = argument;
    p.open = 1;
    p.counter = 1;
  } else if (command == 2) {
    p.open = 0;
  }
}

// Reads comma-separated name@first:length items: "start@100:5,cross@200" holds start for vsyncs
// 100 to 104 and cross for 200 to 209, the length being 10 when left out.
void pad_script_parse() {
  g_script_parsed = true;
  g_script_count = 0;
  const char* value = host::env_get("PS2_PADSCRIPT");
  if (!value) return;
  // strtok_r writes into its text, so the environment value is copied; anything past 1023 bytes is
  // cut.
  char text[1024];
  std::snprintf(text, sizeof text, "%s", value);
  char* save = nullptr;
  for (char* token = strtok_r(text, ",", &save); token && g_script_count < PAD_SCRIPT_ENTRIES;
       token = strtok_r(nullptr, ",", &save)) {
    char name[32] = {};
    u32 first = 0, length = 10;
    // Name and first vsync are required; an item without them, or with a name not in the table, is
    // skipped.
    if (std::sscanf(token, "%31[a-z0-9]@%u:%u", name, &first, &length) < 2) continue;
    for (const ScriptName& n : g_script_names)
      if (std::strcmp(n.name, name) == 0) {
        g_script[g_script_count++] = {n.bits, first, length};
        break;
      }
  }
}

// Merges keyboard, controller and script. Buttons from all three add up, while for the sticks the
// later source replaces the earlier one.
PadInput pad_read_input(u32 vsync) {
  if (!g_script_parsed) pad_script_parse();
  PadInput in = {0, 0x80, 0x80, 0x80, 0x80};
  u32 bits = 0;
  host::InputSnapshot s = host::input_snapshot();

  // Keys count only while the window has focus; controller and script work without it.
  if (s.window_exists && s.window_focused) {
    for (const KeyBit& k : g_key_buttons)
      if (s.keys[k.key]) bits |= k.bit;
    if (s.keys[SDL_SCANCODE_W]) in.left_y = 0;
    if (s.keys[SDL_SCANCODE_S]) in.left_y = 0xff;
    if (s.keys[SDL_SCANCODE_A]) in.left_x = 0;
    if (s.keys[SDL_SCANCODE_D]) in.left_x = 0xff;
  }

  if (s.controller) {
    for (const ControllerBit& b : g_controller_buttons)
      if (s.buttons & (1u << b.button)) bits |= b.bit;
    if (trigger_down(s.axes[SDL_CONTROLLER_AXIS_TRIGGERLEFT])) bits |= PAD_L2;
    if (trigger_down(s.axes[SDL_CONTROLLER_AXIS_TRIGGERRIGHT])) bits |= PAD_R2;
    // A connected controller sets all four axes, even at rest, where 0 gives (0 + 32768) >> 8 =
    // 0x80, the centre.
    in.right_x = stick_byte(s.axes[SDL_CONTROLLER_AXIS_RIGHTX]);
    in.right_y = stick_byte(s.axes[SDL_CONTROLLER_AXIS_RIGHTY]);
    in.left_x = stick_byte(s.axes[SDL_CONTROLLER_AXIS_LEFTX]);
    in.left_y = stick_byte(s.axes[SDL_CONTROLLER_AXIS_LEFTY]);
  }

  for (u32 i = 0; i < g_script_count; ++i) {
    const PadScriptEntry& e = g_script[i];
    // The sum is 64-bit so that a first vsync near the top of the u32 range does not wrap and end
    // the hold early.
    if (vsync >= e.first && u64(vsync) < u64(e.first) + e.length) bits |= e.bits;
  }

  // Applied last, so scripted directions override keys and controller; of two opposite ones, the
  // later line wins.
  if (bits & 0x10000) in.left_y = 0;
  if (bits & 0x20000) in.left_y = 0xff;
  if (bits & 0x40000) in.left_x = 0;
  if (bits & 0x80000) in.left_x = 0xff;
  if (bits & 0x100000) in.right_y = 0;
  if (bits & 0x200000) in.right_y = 0xff;
  if (bits & 0x400000) in.right_x = 0;
  if (bits & 0x800000) in.right_x = 0xff;
  in.buttons = bits & 0xffff;
  return in;
}

void pad_write_records(u32 vsync) {
  // With both ports closed, neither the host input nor the script is read.
  if (!g_ports[0].open && !g_ports[1].open) return;
  PadInput in = pad_read_input(vsync);
  for (u32 port = 0; port < 2; ++port) {
    PadPort& p = g_ports[port];
    if (!p.open) continue;
    ++p.counter;
    u8 r[PAD_RECORD_BYTES] = {};
    if (port == 0) {
      // Cross alone (0x4000) gives 0xbfff, stored low byte first: r[2] = 0xff, r[3] = 0xbf.
      u32 pressed = ~in.buttons & 0xffff;  // a pressed button reads 0
      r[1] = 0x73;
      r[2] = u8(pressed);
      r[3] = u8(pressed >> 8);
      r[4] = in.right_x;
      r[5] = in.right_y;
      r[6] = in.left_x;
      r[7] = in.left_y;
      iop_put32(r + 80, 0x00730041);
      iop_put32(r + 96, 32);
      r[101] = 0x73;
      iop_put32(r + 104, 0x01020102);
      r[112] = 6;
    } else {
      std::memset(r, 0xff, 32);  // no pad
    }
    // Set after either branch, so the counter also advances in the records of the empty port.
    iop_put32(r + 88, p.counter);
    // Even counters go to the first record and odd ones to the second, so the previous vsync's
    // record stays intact while this one is written.
    sif_ee_write(p.address + (p.counter & 1) * PAD_RECORD_BYTES, r, sizeof r);
  }
}
