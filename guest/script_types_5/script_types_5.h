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

}  // namespace guest
