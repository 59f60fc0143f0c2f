// Script object types: the later ScriptType classes the game's scripts create by class-name hash
// and drive through their native methods. Records are guest addresses; class tables, descriptors,
// method names and member-pointer records are the game's data, read where they lie.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// ---- ScriptType19: a registry point ----
// While enabled, a member of one list (newest first) that answers a random pick near a point.
constexpr u32 ST19_VTABLE = 0x397f40, ST19_CLASS = 0x38b788, ST19_CLASS_NAME = 0x38b790,
              ST19_INVOKERS = 0x397f30, ST19_MEMBERS = 0x364430, ST19_HEAD = 0x39a2a4;
constexpr u32 ST19_METHOD_NAMES[3] = {0x38b7a0, 0x38b7b0, 0x38b7c0};
constexpr u32 ST19_LINKED = 208, ST19_NEXT = 212, ST19_BYTES = 224;
constexpr u32 ST19_PICK_LIMIT = 16;

u32 st19_ctor(GuestContext& c, u32 object);
void st19_list_reset(GuestContext& c);
u32 st19_list_head(GuestContext& c);
void st19_list_link(GuestContext& c, u32 object);
void st19_list_unlink(GuestContext& c, u32 object);
// One enabled point strictly within `radius` of the reference object, at random among the 16
// most recently linked ones that are; 0 when none.
u32 st19_pick_near(GuestContext& c, u32 reference, f32 radius);
void st19_enable(GuestContext& c, u32 object);
void st19_disable(GuestContext& c, u32 object);
void st19_bind_natives(GuestContext& c);

// ---- ScriptType25: a box of three collision panels ----
// Left, right and back walls of a script-sized box in the object's frame, open at the front and
// top; each panel holds a flat collision body while the object is enabled.
constexpr u32 ST25_VTABLE = 0x398600, ST25_CLASS = 0x38c978, ST25_CLASS_NAME = 0x38c980,
              ST25_INVOKERS = 0x3985f0, ST25_MEMBERS = 0x364760, ST25_PANEL_VTABLE = 0x398650;
constexpr u32 ST25_METHOD_NAMES[4] = {0x38c998, 0x38c9a8, 0x38c9b8, 0x38c9c8};
constexpr u32 ST25_LEFT = 208, ST25_RIGHT = 212, ST25_BACK = 216, ST25_WIDTH = 220,
              ST25_HEIGHT = 224, ST25_DEPTH = 228, ST25_BYTES = 240;
constexpr u32 ST25_PANEL_BODY = 192, ST25_PANEL_BYTES = 208;
constexpr u32 ST25_BODY_FLAGS = 0x10000;

u32 st25_ctor(GuestContext& c, u32 object);
void st25_enable(GuestContext& c, u32 object);
void st25_disable(GuestContext& c, u32 object);
void st25_teardown(GuestContext& c, u32 object);
void st25_set_size(GuestContext& c, u32 object);
void st25_panel_attach_body(GuestContext& c, u32 panel, u32 half, u32 owner_word);
void st25_panel_detach_body(GuestContext& c, u32 panel);
void st25_bind_natives(GuestContext& c);

// ---- ScriptType38: a placed model with one collision volume ----
// A plain game object the sequence host creates from a keyed-table entry, links into the world
// (taking a volume sized by the model's bounds) and removes again.
constexpr u32 ST38_VTABLE = 0x399020, ST38_CLASS = 0x38d118, ST38_MISSING_FORMAT = 0x38d120;
constexpr u32 ST38_ITEM = 192, ST38_VOLUME = 196, ST38_DRAW_WORD = 200, ST38_ENTRY = 204,
              ST38_ACTIVE = 208, ST38_BYTES = 224;
constexpr u32 ST38_ITEM_BYTES = 192, ST38_MODEL_KEY = 2000, ST38_TABLE_SLOT = 3;
// The volume fields the class sets and draws from, and the game's constants it copies in.
constexpr u32 ST38_VOL_COLOUR = 32, ST38_VOL_BYTE68 = 68, ST38_VOL_BYTE69 = 69,
              ST38_VOL_CONST_A = 84, ST38_VOL_CONST_B = 96;
constexpr u32 ST38_CONSTS_A = 0x364ae8, ST38_CONSTS_B = 0x364af8;

u32 st38_ctor(GuestContext& c, u32 object);
void st38_setup(GuestContext& c, u32 object, s32 key1, s32 key2);
void st38_attach_entry(GuestContext& c, u32 object, u32 entry);
void st38_activate(GuestContext& c, u32 object);
void st38_deactivate(GuestContext& c, u32 object);
void st38_destroy(GuestContext& c, u32 object);
void st38_place_volume(GuestContext& c, u32 object, u32 matrix);
void st38_draw(GuestContext& c, u32 object, u32 type, u32 flags);

// ---- SpinMarker: the marker model a controlled object carries ----
// Turns about its own z while its owner updates it; drawn at the owner's place only, never
// with the owner's orientation or scale.
constexpr u32 SPINM_VTABLE = 0x398540, SPINM_CLASS = 0x38c8c8, SPINM_DRAW_FACTOR = 0x3994ac;
constexpr u32 SPINM_ITEM = 192, SPINM_VISIBLE = 384, SPINM_SPINNING = 385, SPINM_ANGLE = 388,
              SPINM_BYTES = 400;
constexpr u32 SPINM_TABLE_SLOT = 3, SPINM_MODEL_KEY = 2000, SPINM_SELECTED_FACTOR = 176;
constexpr u32 SPINM_HIDDEN_FLAG = 4;  // game-state flag: no marker draws while it is set
constexpr f32 SPINM_RATE = 6.28f;     // radians per unit of step

u32 spinmarker_ctor(GuestContext& c, u32 marker);
void spinmarker_set_model(GuestContext& c, u32 marker, s32 id);
void spinmarker_draw(GuestContext& c, u32 marker, u32 colour, u32 type, u32 placement, u32 word,
                     u32 flags, u32 vec);
void spinmarker_update(GuestContext& c, u32 marker, f32 step);

}  // namespace guest
