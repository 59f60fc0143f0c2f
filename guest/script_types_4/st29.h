// ScriptType29, an area that starts short sequencer scenes on the characters standing in its box,
// and ScriptType51, a small object carrying a float and an integer for the classes that look for
// it by its descriptor. Records are guest addresses; class tables, descriptors, names and
// member-pointer constants are the game's data, read where they lie.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// ---- ScriptType29: the scene trigger area (352 bytes, a ScriptableObject) ----
constexpr u32 ST29_VTABLE = 0x396cb0, ST29_CLASS = 0x38a568, ST29_CLASS_NAME = 0x38a5c0,
              ST29_INVOKERS = 0x396c98, ST29_MEMBERS = 0x363b90, ST29_BYTES = 352;
constexpr u32 ST29_METHOD_COUNT = 6;
constexpr u32 ST29_METHOD_NAMES[ST29_METHOD_COUNT] = {0x38a5d8, 0x38a5e0, 0x38a5f0,
                                                      0x38a600, 0x38a610, 0x38a620};
// The per-frame callback (phase 2) the enable registers.
constexpr u32 ST29_CALLBACK = 0x363b80, ST29_CALLBACK_PHASE = 2;
// Own fields: the pool element, ten scene choices, the box's full extents (x, y, z, 0), the
// random delay range, the countdown to the next attempt, the group count and current group.
constexpr u32 ST29_ELEMENT = 208, ST29_CHOICES = 212, ST29_SIZE = 304, ST29_DELAY_MIN = 320,
              ST29_DELAY_MAX = 324, ST29_COUNTDOWN = 328, ST29_GROUP_COUNT = 332,
              ST29_GROUP = 336;
// A scene choice: the scene number (the key of its resource entry) and its group (-1: free).
constexpr u32 ST29_CHOICE_SCENE = 0, ST29_CHOICE_GROUP = 4, ST29_CHOICE_BYTES = 8,
              ST29_CHOICE_COUNT = 10;
constexpr s32 ST29_FREE_GROUP = -1;
// The class-wide scene lock: set when an area has started a scene, cleared by a releasing
// message or by constructing any area.
constexpr u32 ST29_LOCK = 0x39a268;
// Messages: the code and the name operation of a message record, the releasing code and the two
// names that release the lock; the delay is drawn in thousandths of the range.
constexpr u32 ST29_MSG_CODE = 4, ST29_MSG_SLOT_NAME = 12;
constexpr s16 ST29_MSG_RELEASE = 1;
constexpr u32 ST29_MSG_NAME_A = 0x38a570, ST29_MSG_NAME_B = 0x38a580;
constexpr s32 ST29_DELAY_STEPS = 1000;
// The update: the retry delay after a failed attempt, the body mask of the box query, the keyed
// table and key of a scene's resource entry and the property holding its record (scene data at
// +20), the start mode, the character's operation called after a start, and the script function
// told to the characters around it with the scan's radius and height.
constexpr f32 ST29_RETRY_DELAY = 1.0f;
constexpr u32 ST29_QUERY_MASK = 4, ST29_SCENE_TABLE = 3, ST29_RECORD_DATA = 20;
constexpr s32 ST29_SCENE_KEY = 3, ST29_SCENE_PROPERTY = 1003;
constexpr u32 ST29_START_MODE = 2, ST29_SLOT_STARTED = 160;
constexpr u32 ST29_FN_NEARBY = 0x38a5a0;
constexpr f32 ST29_NEARBY_RADIUS = 50.0f, ST29_NEARBY_HEIGHT = 10.0f;
// Large objects' fields the candidate filter reads.
constexpr u8 ST29_CANDIDATE_BUSY = 0x03;

u32 st29_ctor(GuestContext& c, u32 object);
void st29_teardown(GuestContext& c, u32 object);
void st29_enable(GuestContext& c, u32 object);
void st29_disable(GuestContext& c, u32 object);
u32 st29_on_message(GuestContext& c, u32 object, u32 message);
void st29_update(GuestContext& c, u32 object, f32 step);
void st29_set_area(GuestContext& c, u32 object);
void st29_add_scene(GuestContext& c, u32 object);
void st29_stop_scene(GuestContext& c, u32 object);
void st29_bind_natives(GuestContext& c);

// ---- ScriptType51: the parameter object (256 bytes, a ScriptableObject) ----
constexpr u32 ST51_VTABLE = 0x396d10, ST51_CLASS = 0x38a630, ST51_CLASS_NAME = 0x38a640,
              ST51_INVOKERS = 0x396d00, ST51_MEMBERS = 0x363c00, ST51_BYTES = 256;
constexpr u32 ST51_METHOD_COUNT = 3;
constexpr u32 ST51_METHOD_NAMES[ST51_METHOD_COUNT] = {0x38a658, 0x38a670, 0x38a690};
// Own fields: a callback record of the registry (words +0..+16, +20 = 4, member pointer at +24),
// the float parameter (2.0 until set) and the integer parameter (-1 until set).
constexpr u32 ST51_RECORD = 208, ST51_FLOAT = 244, ST51_INT = 248;
constexpr u32 ST51_RECORD_WORD20 = 20, ST51_RECORD_MEMBER = 24, ST51_RECORD_WORD20_VALUE = 4;
constexpr f32 ST51_FLOAT_INITIAL = 2.0f;
constexpr s32 ST51_INT_INITIAL = -1;
// The member pointers: the empty one the record starts with and the one it is registered with;
// the callback registry and its add operation.
constexpr u32 ST51_NULL_MEMBER = 0x39a388, ST51_CALLBACK_MEMBER = 0x363bf0,
              ST51_REGISTRY = 0x3a9740, ST51_REGISTRY_SLOT_ADD = 8;

u32 st51_ctor(GuestContext& c, u32 object);
void st51_enable(GuestContext& c, u32 object);
void st51_disable(GuestContext& c, u32 object);
u32 st51_attach_callback(GuestContext& c, u32 object);
void st51_set_float_param(GuestContext& c, u32 object);
void st51_set_int_param(GuestContext& c, u32 object);
void st51_bind_natives(GuestContext& c);

}  // namespace guest
