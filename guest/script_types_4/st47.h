// ScriptType47, the map overlay: a script object that owns fourteen screen images (the map, a
// centre marker, six target markers and their six warning markers) and one bar gauge, all
// tick-list nodes that draw themselves. The class only places, turns, tints and shows them: the
// map is turned so that the tracked object sits on a fixed anchor with its heading up, each
// target is marked on the turned map and tinted by its value ratio, and the bar shows a third
// object's ratio. Records are guest addresses; the class table, names, member-pointer constants
// and the sine table are the game's data, read where they lie.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

constexpr u32 ST47_VTABLE = 0x3971a0, ST47_INVOKERS = 0x397188, ST47_CLASS = 0x38acb0,
              ST47_CLASS_NAME = 0x38acb8, ST47_MEMBERS = 0x363d70, ST47_BYTES = 1152;
constexpr u32 ST47_METHOD_COUNT = 6;
constexpr u32 ST47_METHOD_NAMES[ST47_METHOD_COUNT] = {0x38acc8, 0x38acd0, 0x38ace0,
                                                      0x38acf0, 0x38ad00, 0x38ad10};
// The per-frame callbacks the enable puts in the pool element: (phase, member constant).
constexpr u32 ST47_CALLBACK_COUNT = 5;
constexpr u32 ST47_CALLBACKS[ST47_CALLBACK_COUNT][2] = {
    {1, 0x363d20}, {2, 0x363d30}, {3, 0x363d40}, {5, 0x363d50}, {6, 0x363d60}};
// The four quadwords of sine and cosine coefficients the map's turn is computed from.
constexpr u32 ST47_SINCOS_TABLE = 0x38ac70;

// Own fields.
constexpr u32 ST47_ELEMENT = 208, ST47_TARGETS = 212, ST47_TRACKED = 236, ST47_STAGES = 240,
              ST47_SHOWN = 264, ST47_LOADED = 265, ST47_MAP_IMAGE = 268, ST47_MAP = 272,
              ST47_CENTRE_IMAGE = 324, ST47_CENTRE = 328, ST47_MARKER_IMAGE = 380,
              ST47_WARNING_IMAGE = 384, ST47_MARKERS = 388, ST47_WARNINGS = 700,
              ST47_MAP_TOP = 1036, ST47_MAP_BOTTOM = 1040, ST47_MAP_LEFT = 1044,
              ST47_MAP_RIGHT = 1048, ST47_MAP_WIDTH = 1052, ST47_MAP_HEIGHT = 1056,
              ST47_ANCHOR_X = 1060, ST47_ANCHOR_Y = 1064, ST47_PULSE = 1068,
              ST47_PULSE_RATE = 1072, ST47_SCALE = 1076, ST47_ENABLED = 1080,
              ST47_BAR_IMAGE_A = 1084, ST47_BAR_IMAGE_B = 1088, ST47_BAR_SOURCE = 1092,
              ST47_BAR = 1096;
constexpr u32 ST47_SLOTS = 6, ST47_SPRITE_BYTES = 52;
// Operations of the class's own table it calls: the layout (enable and disable are the frame's).
constexpr u32 ST47_SLOT_LAYOUT = 92;
// The keyed-table entry of the overlay's images and the ids of its images.
constexpr u32 ST47_KEY_SLOT = 3;
constexpr s32 ST47_KEY1 = 8, ST47_KEY2 = 1;
constexpr s32 ST47_ID_MAP = 7001, ST47_ID_CENTRE = 7002, ST47_ID_MARKER = 7003,
              ST47_ID_WARNING = 7013, ST47_ID_BAR_A = 7010, ST47_ID_BAR_B = 7021;
// The bar source's three values (value, full, empty) and a target's world position.
constexpr u32 ST47_SOURCE_VALUE = 208, ST47_SOURCE_FULL = 212, ST47_SOURCE_EMPTY = 216;
constexpr u32 ST47_TARGET_POSITION = 112;
// The tracked large object's movement component, its state record and the record's position and
// heading quadwords.
constexpr u32 ST47_COMPONENT = 1720, ST47_COMP_RECORD = 52, ST47_COMP_RECORDS = 84,
              ST47_COMP_RECORD_INDEX = 4, ST47_REC_POSITION = 48, ST47_REC_HEADING = 80;

// The target marker and warning marker images of slot i.
constexpr u32 st47_marker(u32 object, u32 i) { return object + ST47_MARKERS + ST47_SPRITE_BYTES * i; }
constexpr u32 st47_warning(u32 object, u32 i) {
  return object + ST47_WARNINGS + ST47_SPRITE_BYTES * i;
}

u32 st47_ctor(GuestContext& c, u32 object);
void st47_load_images(GuestContext& c, u32 object);
void st47_layout(GuestContext& c, u32 object);
void st47_enable(GuestContext& c, u32 object);
void st47_disable(GuestContext& c, u32 object);
void st47_teardown(GuestContext& c, u32 object);
void st47_set_targets(GuestContext& c, u32 object);
void st47_set_tracked(GuestContext& c, u32 object);
void st47_load(GuestContext& c, u32 object);
void st47_set_bar_source(GuestContext& c, u32 object);
void st47_update(GuestContext& c, u32 object, f32 step);
void st47_bind_natives(GuestContext& c);

}  // namespace guest
