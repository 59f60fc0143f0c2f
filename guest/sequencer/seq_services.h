// Routines that the sequencer reaches by guest address because they have no translated body in
// this tree yet: the track segment test and the list-1 motion block, world items, lights, the
// draw modules, the pooled records' component setters and the sound system. Each wrapper is one
// ps2_invoke.
#pragma once
#include "runtime/core/guest.h"

namespace guest::seq_svc {

// The segment test of a track's positions against a world item's surfaces.
constexpr u32 TRACK_WORLD_ITEM = 0x1e0a90;
// The three words go to the guest routine in this order and nothing comes back. Here item is the
// last argument and unsigned, while world_item_find_surface takes its item first and signed, so
// the two argument lists cannot be swapped for one another.
inline void track_world_item(GuestContext& c, u32 old_pos, u32 new_pos, u32 item) {
  ps2_invoke<void>(c, TRACK_WORLD_ITEM, old_pos, new_pos, item);
}

// The list-1 motion block (SeqMotion).
constexpr u32 MOTION_INIT = 0x1e1bd0, MOTION_SET_POSITION = 0x1e1c00;
// These values are code addresses in the guest program and become the call target of ps2_invoke,
// so changing one redirects the call to other guest code.
constexpr u32 MOTION_SET_ROTATION = 0x1e1ff0, MOTION_TURN_TO = 0x1e1ce0;
constexpr u32 MOTION_WALK_TO = 0x1e1c60, MOTION_PLAY_ANIM = 0x1e2070, MOTION_UPDATE = 0x1e2090;
// m is the guest address of the motion block, which sits SEQL1_MOTION (272) bytes into a list-1
// member: a member at 0x1000 gives m = 0x1110. The block's object and model words are at member
// +368 and +372, that is m + 96 and m + 100.
inline void motion_init(GuestContext& c, u32 m, u32 object, u32 model) {
  ps2_invoke<void>(c, MOTION_INIT, m, object, model);
}
inline void motion_set_position(GuestContext& c, u32 m, u32 position, u32 flag) {
  ps2_invoke<void>(c, MOTION_SET_POSITION, m, position, flag);
}
inline void motion_set_rotation(GuestContext& c, u32 m, u32 q, u32 flag) {
  ps2_invoke<void>(c, MOTION_SET_ROTATION, m, q, flag);
}
inline void motion_turn_to(GuestContext& c, u32 m, u32 q) {
  ps2_invoke<void>(c, MOTION_TURN_TO, m, q);
}
// target, select, flag and word are all u32, so the compiler accepts them in a wrong order; keep
// the order shown. The f32 parameter turns an integer argument such as 1 into 1.0f before
// ps2_invoke deduces its argument types.
inline void motion_walk_to(GuestContext& c, u32 m, u32 target, u32 select, u32 flag, u32 word,
                           f32 speed) {
  ps2_invoke<void>(c, MOTION_WALK_TO, m, target, select, flag, word, speed);
}
inline void motion_play_anim(GuestContext& c, u32 m, u32 anim, u32 w1, u32 w2, u32 w3, u32 flag,
                             f32 speed) {
  ps2_invoke<void>(c, MOTION_PLAY_ANIM, m, anim, w1, w2, w3, flag, speed);
}
// dt is an integer here, while the sequencer's own update functions take an f32 dt. A float passed
// in is truncated, so 16.7 arrives as 16 and the fraction is lost on each call unless the caller
// carries it over.
inline void motion_update(GuestContext& c, u32 m, s32 dt) {
  ps2_invoke<void>(c, MOTION_UPDATE, m, dt);
}

// World items.
constexpr u32 WORLD_FIND_SURFACE = 0x224b70, WORLD_ITEM_BY_NAME = 0x224f00;
constexpr u32 WORLD_ITEM_PRESENT = 0x224e70, WORLD_ITEM_SELECT = 0x224e80;
inline void world_item_find_surface(GuestContext& c, s32 item, u32 query, u32 flag, u32 m) {
  ps2_invoke<void>(c, WORLD_FIND_SURFACE, item, query, flag, m);
}
// The signed result has the type that the other world item wrappers take as item. It is returned
// unchecked, so the caller sees whatever the guest routine answers for a name it does not find.
inline s32 world_item_index_by_name(GuestContext& c, u32 name) {
  return ps2_invoke<s32>(c, WORLD_ITEM_BY_NAME, name);
}
// The answer is the guest's whole result word, not reduced to 0 or 1; a test against zero does not
// depend on the exact nonzero value.
inline u32 world_item_is_present(GuestContext& c, s32 item) {
  return ps2_invoke<u32>(c, WORLD_ITEM_PRESENT, item);
}
inline void world_item_log_and_select(GuestContext& c, s32 item) {
  ps2_invoke<void>(c, WORLD_ITEM_SELECT, item);
}

// Lights and the draw-type registry's flag.
constexpr u32 LIGHT_ALLOC = 0x1ecb70, LIGHT_FREE = 0x1ecca0, LIGHT_SET_POSITION = 0x1ed170;
constexpr u32 LIGHT_SET_COLOR = 0x1ecfe0, LIGHT_SET_RANGE = 0x1ed080, DTYPE_FLAG_SET = 0x1f1520;
inline s32 light_alloc(GuestContext& c, u32 desc) { return ps2_invoke<s32>(c, LIGHT_ALLOC, desc); }
inline void light_free(GuestContext& c, s32 index) { ps2_invoke<void>(c, LIGHT_FREE, index); }
inline void light_set_position(GuestContext& c, s32 index, u32 position) {
  ps2_invoke<void>(c, LIGHT_SET_POSITION, index, position);
}
// The colour goes as three separate floats, not as a vector address like the position, so a caller
// holding a colour in guest memory loads each component first.
inline void light_set_color(GuestContext& c, s32 index, f32 r, f32 g, f32 b) {
  ps2_invoke<void>(c, LIGHT_SET_COLOR, index, r, g, b);
}
inline void light_set_range(GuestContext& c, s32 index, f32 range) {
  ps2_invoke<void>(c, LIGHT_SET_RANGE, index, range);
}
inline void dtype_flag_set(GuestContext& c, u32 value) {
  ps2_invoke<void>(c, DTYPE_FLAG_SET, value);
}

// VU1 draw modules h and m.
constexpr u32 VU1DRAW_H_SET_VALUE = 0x259d40, VU1DRAW_M_SLOT_START = 0x260cb0;
constexpr u32 VU1DRAW_M_SLOT_SET_VALUE = 0x260e80;
inline void vu1draw_h_set_value(GuestContext& c, f32 v) {
  ps2_invoke<void>(c, VU1DRAW_H_SET_VALUE, v);
}
// The result is signed, as is the index of vu1draw_m_slot_set_value, which lets the -1 that an
// effect node keeps at SEQL1_EFFECT_SLOT for "none" stay distinct from slot 0.
inline s32 vu1draw_m_slot_start(GuestContext& c, u32 c0, u32 c1, u32 c2, u32 c3, u32 word,
                                u32 bank) {
  return ps2_invoke<s32>(c, VU1DRAW_M_SLOT_START, c0, c1, c2, c3, word, bank);
}
inline void vu1draw_m_slot_set_value(GuestContext& c, s32 index, f32 v) {
  ps2_invoke<void>(c, VU1DRAW_M_SLOT_SET_VALUE, index, v);
}

// Component-2 setters of the pooled records and their match walk.
constexpr u32 COMP2_SET_B68 = 0x250fd0, COMP2_SET_B69 = 0x251070, COMP2_SET_B71 = 0x2511b0;
constexpr u32 COMP2_SET_F56 = 0x251250, COMP2_SET_VEC = 0x251390, REC_WALK_MATCHES = 0x245060;
// setter is itself the call target and must be COMP2_SET_B68, COMP2_SET_B69 or COMP2_SET_B71. The
// float and vector setters have their own wrappers because their last argument differs in type or
// meaning.
inline void comp2_set_byte(GuestContext& c, u32 setter, u32 reference, u32 value) {
  ps2_invoke<void>(c, setter, reference, value);
}
inline void comp2_set_f56(GuestContext& c, u32 reference, f32 value) {
  ps2_invoke<void>(c, COMP2_SET_F56, reference, value);
}
inline void comp2_set_vec(GuestContext& c, u32 reference, u32 vec) {
  ps2_invoke<void>(c, COMP2_SET_VEC, reference, vec);
}
inline void rec_walk_matches(GuestContext& c, s32 key, s32 index, u32 value) {
  ps2_invoke<void>(c, REC_WALK_MATCHES, key, index, value);
}

// Sound events and streams.
constexpr u32 SOUND_PLAY = 0x266370, STREAM_OPEN = 0x266f10, STREAM_GET_STATE = 0x2671a0;
constexpr u32 STREAM_START = 0x267290, STREAM_CLOSE = 0x2673d0, STREAM_DETACH = 0x2673a0;
inline void sound_play(GuestContext& c, u32 request) { ps2_invoke<void>(c, SOUND_PLAY, request); }
inline u32 sound_stream_open(GuestContext& c, u32 name, s32 word) {
  return ps2_invoke<u32>(c, STREAM_OPEN, name, word);
}
// Only the low 16 bits of the result word count, read as signed: 0x00010004 gives 4, which is
// SEQ_STREAM_READY, and 0x0000ffff gives -1. Without the cast, stray upper bits would defeat
// comparisons with the s16 SEQ_STREAM_* states.
inline s16 sound_stream_get_state(GuestContext& c, u32 stream) {
  return s16(ps2_invoke<u32>(c, STREAM_GET_STATE, stream));
}
inline void sound_stream_start(GuestContext& c, u32 stream) {
  ps2_invoke<void>(c, STREAM_START, stream);
}
inline void sound_stream_close(GuestContext& c, u32 word) {
  ps2_invoke<void>(c, STREAM_CLOSE, word);
}
inline void sound_stream_detach(GuestContext& c, u32 word) {
  ps2_invoke<void>(c, STREAM_DETACH, word);
}

}  // namespace guest::seq_svc
