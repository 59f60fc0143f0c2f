// Script native bindings: the modules of script-callable natives (each a run of natives and one
// registration function that registers them under the guest addresses of their name texts), the
// list that binds the methods of every script class, the step operations of the timer tasks, and
// the condition trees over byte flag arrays that the state machines evaluate. Every function is
// also a guest entry; natives pop their arguments and push at most one result through the
// interpreter's argument stack (guest/script/script.h).
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// ---- script class binder list ----
void native_register_all_classes(GuestContext& c);

// ---- registration functions of the native modules A to L ----
void native_register_module_a(GuestContext& c);
void native_register_module_b(GuestContext& c);
void native_register_module_c(GuestContext& c);
void native_register_module_d(GuestContext& c);
void native_register_module_e(GuestContext& c);
void native_register_module_f(GuestContext& c);
void native_register_module_g(GuestContext& c);
void native_register_module_h(GuestContext& c);
void native_register_module_i(GuestContext& c);
void native_register_module_j(GuestContext& c);
void native_register_module_k(GuestContext& c);
void native_register_module_l(GuestContext& c);

// ---- timer task steps ----
// TaskNode fields the timers use: flags byte +2 (bit 0 removal requested), owner +12,
// operation table +16, elapsed +20, period +24, event name text +28.
constexpr u32 TIMER_FLAGS = 2, TIMER_OWNER = 12, TIMER_ELAPSED = 20, TIMER_PERIOD = 24;
constexpr u32 TIMER_NAME = 28;
constexpr u32 TIMER_SCALE = 0x39942c;  // game-time factor of the scaled timer (f32)
// The two messages the timers post (32 bytes; ObjMessage header, name key, ObjectRef).
constexpr u32 MSG_NAMED_EVENT_TABLE = 0x395410, MSG_NAMED_EVENT = 1;
constexpr u32 MSG_EXPIRY_TABLE = 0x3953f0, MSG_EXPIRY = 4, TIMER_MSG_BYTES = 32;
void timertask_step_scaled(GuestContext& c, u32 node, f32 dt);
void timertask_step_repeat(GuestContext& c, u32 node, f32 dt);
void timertask_step_once(GuestContext& c, u32 node, f32 dt);

// ---- module K's area messages ----
// Their tables are game data: code 18 carries a category-3 record, code 21 an amount.
constexpr u32 MSG_RECORD_TABLE = 0x3944e0, MSG_RECORD_CODE = 18;
constexpr u32 MSG_AMOUNT_TABLE = 0x394cc0, MSG_AMOUNT_CODE = 21;

// ---- condition trees and flag arrays ----
// FlagArray: s32 count, a word, then count flag bytes.
constexpr u32 FLAGS_COUNT = 0, FLAGS_BYTES = 8, FLAGS_BLOCK = 293;
// CondNode (4 bytes): byte 0 kind (bits 0-2), negate left/child (bit 5), negate right (bit 6);
// bits 7-15 of the u16 at +0 the leaf flag id; byte 2 left or child index, byte 3 right index.
constexpr u32 COND_NODE_BYTES = 4, COND_LEFT = 2, COND_RIGHT = 3;
constexpr u8 COND_KIND_MASK = 7, COND_NEGATE_LEFT = 0x20, COND_NEGATE_RIGHT = 0x40;
constexpr u32 COND_HANDLERS = 0x373070;  // 8 handler addresses by kind (game data)
// A tree has at most 256 nodes, so a deeper evaluation has met a cycle.
constexpr u32 COND_MAX_DEPTH = 256;
s32 cond_tree_eval(GuestContext& c, u32 flags, u32 nodes, s32 index);
void native_bytearray_set(GuestContext& c, u32 array, s32 index, u8 value);
u32 native_bytearray_get(GuestContext& c, u32 array, s32 index);
void native_block293_set(GuestContext& c, u32 array, u32 source);
u32 native_wordarray_get(GuestContext& c, u32 record, s32 index);

// ---- trigger volumes ----
// For each set b_k in turn, trigvol_set_flags(volume, 1 << (k - 1)).
void trigvol_set_flag_bools(GuestContext& c, u32 volume, u8 b1, u8 b2, u8 b3, u8 b4, u8 b5, u8 b6);

}  // namespace guest
