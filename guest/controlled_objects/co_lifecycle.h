// The controlled object's life: construction in place (the large object, then its own table,
// the three empty candidate lists and the four on-screen markers it carries by value),
// initialisation from its data (the large object's first, then the player layer: lock-on state,
// profile and stats, the markers' images and colours linked into the tick list, the gauge clock,
// the key ring, the regroup state and its spinning companion marker), and ScriptType05, the
// script class that is nothing but a controlled object.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// ---- Markers the object carries (offsets inside each) ----
// The resource keys of the markers' images in the object's resource table (+332).
constexpr s32 COL_KEY_MARKER_A = 4007, COL_KEY_MARKER_B = 4003, COL_KEY_SECOND = 4005,
              COL_KEY_AIM_IMAGE = 4004, COL_KEY_AIM_POINTER = 4006, COL_KEY_MARKER_D = 4002;
// Marker colours: player 0's target markers, player 1's, and the list-2 marker's.
constexpr u32 COL_COLOUR_PLAYER0 = 0xff00, COL_COLOUR_PLAYER1 = 0xb0ff, COL_COLOUR_LIST2 = 0xff0000;
constexpr u32 COL_LEVEL_TARGET = 225, COL_LEVEL_LIST2 = 128, COL_AIM_LEVEL_SCALE = 128;
constexpr f32 COL_MARKER_OFFSET = -32.0f, COL_AIM_SIZE = 1.25f, COL_LIST2_SCALE = 2.0f;
// The gauge refills over a second; the companion marker's size.
constexpr f32 COL_GAUGE_REFILL_MS = 1000.0f;
constexpr u32 COL_COMPANION_BYTES = 400;
// The large object's flag byte +490 and the bit the player layer sets in it; its refill period.
constexpr u32 COL_F490 = 490, COL_GAUGE_MAX = 1364, COL_GAUGE_REFILL_PERIOD = 1844;
constexpr u8 COL_F490_PLAYER = 0x08;
// Bytes of the key ring and of the regroup point cleared by the set-up.
constexpr u32 COL_KEY_RING_BYTES = 160, COL_EXTRA_TARGETS = 32;

// A constructed controlled object in `obj`'s memory; answers `obj`.
u32 cobj_ctor(GuestContext& c, u32 obj);
// Initialises the object from its data: the large object's set-up with the same arguments (the
// model argument, the two keys of its kind resource and its definition name), then its own.
void cobj_init(GuestContext& c, u32 obj, u32 kind, s32 key1, s32 key2, u32 name);

// The class's override of the large object's kind-object spawn: the inherited spawn with the
// same arguments (the definition and the attach id), then, with a linked receiver, a target whose
// class marks it for release is dropped from list 0 and the link and aim go to the next
// candidate of list 0.
void cobj_drop_flagged_target(GuestContext& c, u32 obj, u32 definition, u32 attach_id);
// The release flag of a target: 1 for none, a large object's definition byte, a scripted prop's
// record byte, else 0.
u8 cobj_target_release_flag(GuestContext& c, u32 target);
// Definition byte of a large object and record byte of a scripted prop that mark a release.
constexpr u32 COL_DEF_RELEASE = 512, COL_STB1_RECORD = 376, COL_STB1_RELEASE = 81;

// ---- ScriptType05: a controlled object under a class of its own ----
constexpr u32 ST05_CLASS = 0x36f310, ST05_CLASS_NAME = 0x36f320, ST05_BYTES = 4816;
// Where the game's data keeps the class's own table of operations, its invoker table, its ten
// method names and member-pointer records is not located: the object keeps the controlled
// object's table (the class overrides nothing of it that a document names), and the binder
// registers nothing.
u32 cobj_sub_ctor(GuestContext& c, u32 obj);
void st05_bind_natives(GuestContext& c);

}  // namespace guest
