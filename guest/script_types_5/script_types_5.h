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

// ---- DirSprite (40 bytes): an image turned to face a direction, centred along it ----
constexpr u32 DSPR_VT = 0x3985e0;
constexpr u32 DSPR_DIR_X = 4, DSPR_DIR_Y = 8, DSPR_ANCHOR_X = 12, DSPR_ANCHOR_Y = 16,
              DSPR_DISTANCE = 20, DSPR_ANGLE = 24, DSPR_SCALE = 28, DSPR_IMAGE = 32,
              DSPR_COLOUR = 36, DSPR_BYTES = 40;
constexpr u32 DSPR_VERTEX_BYTES = 16;  // x, y, colour, u, v: the image-quad vertex

u32 dirsprite_ctor(GuestContext& c, u32 r);
u32 dirsprite_dtor(GuestContext& c, u32 r, s16 flags);
f32 dirsprite_image_width(GuestContext& c, u32 r);
void dirsprite_draw(GuestContext& c, u32 r);
// The angle of (x, y) from screen-up towards +x.
f32 dirsprite_atan(f32 x, f32 y);
// The strip (left, top) (right, top) (left, bottom) (right, bottom) with u, v corner selectors,
// turned by (cs, sn) and moved to (cx, cy).
void dirsprite_quad(u32 at, f32 left, f32 top, f32 right, f32 bottom, f32 cs, f32 sn, f32 cx,
                    f32 cy, u32 colour);

// ---- HudGauge: a frame image, a mirrored portrait icon and a red bar of value / max ----
// A tick-list node its owner embeds; the bar pulses in opacity while the value lies inside the
// warning range and shows at half opacity outside it.
constexpr u32 HGAUGE_VTABLE = 0x3981d0, HGAUGE_BASE_VTABLE = 0x395ee8;
constexpr u32 HGAUGE_NEXT = 4, HGAUGE_X = 8, HGAUGE_Y = 12, HGAUGE_FRAME = 16, HGAUGE_ICON = 20,
              HGAUGE_VISIBLE = 24, HGAUGE_STYLE = 25, HGAUGE_MAX = 28, HGAUGE_VALUE = 32,
              HGAUGE_LOW = 36, HGAUGE_HIGH = 40, HGAUGE_OPACITY = 44, HGAUGE_RATE = 48,
              HGAUGE_SCALE = 52, HGAUGE_BYTES = 56;

// The menus' bar gauge holds the name `gauge_init`: this gauge's is prefixed.
u32 hud_gauge_init(GuestContext& c, u32 g);
void gauge_set_position(GuestContext& c, u32 g, f32 x, f32 y);
void gauge_set_frame_image(GuestContext& c, u32 g, u32 image);
void gauge_set_icon_image(GuestContext& c, u32 g, u32 image);
void gauge_set_visible(GuestContext& c, u32 g, u8 visible);
void gauge_set_style(GuestContext& c, u32 g, u8 style);
void gauge_set_max(GuestContext& c, u32 g, f32 max);
void gauge_set_value(GuestContext& c, u32 g, f32 value);
void gauge_set_blink_range(GuestContext& c, u32 g, f32 low, f32 high);
void gauge_set_scale(GuestContext& c, u32 g, f32 scale);
void gauge_tick(GuestContext& c, u32 g, f32 step);
void gauge_draw_images(GuestContext& c, u32 g);
void gauge_draw_bar(GuestContext& c, u32 g, f32 step);

// ---- ScriptType52: three integers scripts set ----
constexpr u32 ST52_VTABLE = 0x398120, ST52_CLASS = 0x38c540, ST52_CLASS_NAME = 0x38c548,
              ST52_INVOKERS = 0x398110, ST52_MEMBERS = 0x3644e0;
constexpr u32 ST52_METHOD_NAMES[2] = {0x38c558, 0x38c570};
constexpr u32 ST52_VALUE_A = 208, ST52_VALUE_B = 212, ST52_VALUE_C = 216, ST52_BYTES = 224;

u32 st52_ctor(GuestContext& c, u32 object);
void st52_set_values_bc(GuestContext& c, u32 object);
void st52_bind_natives(GuestContext& c);

// ---- ScriptType45: a gauge of a source object's integer +208 against 100 ----
constexpr u32 ST45_VTABLE = 0x398180, ST45_CLASS_NAME = 0x38c5a0, ST45_INVOKERS = 0x398168,
              ST45_MEMBERS = 0x364510, ST45_ELEMENT_VEC = 0x364500;
constexpr u32 ST45_METHOD_NAMES[4] = {0x38c5b0, 0x38c5b8, 0x38c5c8, 0x38c5d8};
constexpr u32 ST45_ELEMENT = 208, ST45_ACTIVE = 212, ST45_FRAME = 216, ST45_ICON = 220,
              ST45_SOURCE = 224, ST45_GAUGE = 228, ST45_BYTES = 288;
constexpr u32 ST45_SOURCE_VALUE = 208;  // the source's integer (a ScriptType52's first value)
constexpr s32 ST45_FRAME_KEY = 7010, ST45_ICON_KEY = 7017;

u32 st45_ctor(GuestContext& c, u32 object);
void st45_enable(GuestContext& c, u32 object);
void st45_disable(GuestContext& c, u32 object);
void st45_teardown(GuestContext& c, u32 object);
void st45_set_target(GuestContext& c, u32 object);
void st45_refresh(GuestContext& c, u32 object);
void st45_bind_natives(GuestContext& c);

// What the gauge-owning classes share: the pool element they hold while enabled (its vector entry
// 2 from `vec`), the gauge placed at the display area's corner, and its hiding.
void gauge_owner_take_element(GuestContext& c, u32 object, u32 field, u32 vec);
void gauge_owner_give_element(GuestContext& c, u32 object, u32 field);
void gauge_owner_release_element(GuestContext& c, u32 object, u32 field);
void gauge_owner_place(GuestContext& c, u32 g);
void gauge_owner_hide(GuestContext& c, u32 g);

// ---- ScriptType48: a health gauge following a target, with an optional label ----
constexpr u32 ST48_VTABLE = 0x398590, ST48_CLASS_NAME = 0x38c900, ST48_INVOKERS = 0x398578,
              ST48_MEMBERS = 0x364700, ST48_ELEMENT_VEC = 0x3646f0;
constexpr u32 ST48_METHOD_NAMES[6] = {0x38c918, 0x38c920, 0x38c930, 0x38c948, 0x38c958, 0x38c968};
constexpr u32 ST48_LABEL_DX = 0x38c8f0, ST48_LABEL_DY = 0x38c8f4;  // f32 statics
constexpr u32 ST48_ELEMENT = 208, ST48_TARGET = 212, ST48_ACTIVE = 216, ST48_FRAME = 220,
              ST48_ICON = 224, ST48_GAUGE = 228, ST48_LABEL_X = 284, ST48_LABEL_Y = 288,
              ST48_LABEL_TEXT = 292, ST48_LABEL_ID = 296, ST48_BYTES = 304;
constexpr u32 ST48_LOBJ_HEALTH = 1324, ST48_STB1_HEALTH = 556;  // HealthRecord in a target
constexpr u32 ST48_HEALTH_CURRENT = 4, ST48_HEALTH_MAX = 8;
constexpr u32 ST48_TARGET_IMAGES = 332;  // a large object's image table
constexpr s32 ST48_FRAME_KEY = 7010, ST48_ICON_KEY = 4008, ST48_LABEL_BANK = 6;
constexpr u32 ST48_LABEL_KIND = 9;  // text at a position

u32 st48_ctor(GuestContext& c, u32 object);
void st48_enable(GuestContext& c, u32 object);
void st48_disable(GuestContext& c, u32 object);
void st48_teardown(GuestContext& c, u32 object);
void st48_set_target(GuestContext& c, u32 object);
void st48_set_position(GuestContext& c, u32 object);
void st48_set_label(GuestContext& c, u32 object);
void st48_refresh(GuestContext& c, u32 object);
// The target's HealthRecord (a large object's or a ScriptTypeBase1's), or 0.
u32 st48_target_health(GuestContext& c, u32 object);
void st48_bind_natives(GuestContext& c);

// ---- ScriptType49: a short-style gauge of a source object's integer +208 ----
constexpr u32 ST49_VTABLE = 0x398a60, ST49_CLASS_NAME = 0x38cdb8, ST49_INVOKERS = 0x398a50,
              ST49_MEMBERS = 0x364920, ST49_ELEMENT_VEC = 0x364910;
constexpr u32 ST49_METHOD_NAMES[4] = {0x38cdc8, 0x38cdd0, 0x38cde0, 0x38cdf0};
constexpr u32 ST49_ELEMENT = 208, ST49_ACTIVE = 212, ST49_FRAME = 216, ST49_ICON = 220,
              ST49_SOURCE = 224, ST49_GAUGE = 228, ST49_BYTES = 288;
static_assert(ST49_ELEMENT == ST45_ELEMENT && ST49_ACTIVE == ST45_ACTIVE &&
              ST49_SOURCE == ST45_SOURCE && ST49_GAUGE == ST45_GAUGE);  // shared bodies
constexpr s32 ST49_FRAME_KEY = 7011, ST49_ICON_KEY = 7018;

u32 st49_ctor(GuestContext& c, u32 object);
void st49_enable(GuestContext& c, u32 object);
void st49_disable(GuestContext& c, u32 object);
void st49_bind_natives(GuestContext& c);

// ---- ScriptType50: while enabled, one of the HUD's tracked-object gauges ----
// Its mode picks the resource it hands the gauge slot and the kind it registers under; linked to
// another object it answers the gauge with that object's first word out of 100.
constexpr u32 ST50_VTABLE = 0x398b40, ST50_CLASS = 0x38ce00, ST50_CLASS_NAME = 0x38ce08,
              ST50_INVOKERS = 0x398b28, ST50_MEMBERS = 0x364980, ST50_GAUGE_VTABLE = 0x393bb8;
constexpr u32 ST50_METHOD_NAMES[4] = {0x38ce18, 0x38ce20, 0x38ce30, 0x38ce40};
constexpr u32 ST50_MODE = 208, ST50_KIND = 212, ST50_GAUGE = 216, ST50_GAUGE_CURRENT = 220,
              ST50_GAUGE_MAX = 224, ST50_LINKED = 228, ST50_RESOURCE = 232, ST50_BYTES = 240;
constexpr u32 ST50_LINKED_VALUE = 208;  // the linked object's word shown
constexpr s32 ST50_SLOT_WORD = 106;

u32 st50_ctor(GuestContext& c, u32 object);
void st50_reset(GuestContext& c, u32 object);
void st50_enable(GuestContext& c, u32 object);
void st50_disable(GuestContext& c, u32 object);
void st50_set_linked(GuestContext& c, u32 object);
void st50_set_mode(GuestContext& c, u32 object);
u32 st50_gauge(GuestContext& c, u32 object);
u32 st50_resource(GuestContext& c, u32 object);
void st50_bind_natives(GuestContext& c);

// ---- ScriptType09 and ScriptType10: large objects under their own classes ----
// ScriptType09 can be sent back to its saved place; ScriptType10 lets only flagged hits through
// to the damage.
constexpr u32 ST09_VTABLE = 0x398e30, ST09_CLASS = 0x38d0a8, ST09_CLASS_NAME = 0x38d0b0,
              ST09_INVOKERS = 0x398e18, ST09_MEMBERS = 0x364a98;
constexpr u32 ST09_METHOD_NAMES[5] = {0x38d0c0, 0x38d0d8, 0x38d0e8, 0x38d0f8, 0x38d108};
constexpr u32 ST10_VTABLE = 0x398ba0, ST10_CLASS = 0x38ce50, ST10_CLASS_NAME = 0x38ce60,
              ST10_INVOKERS = 0x398b90, ST10_MEMBERS = 0x3649c0;
constexpr u32 ST10_METHOD_NAMES[6] = {0x38ce80, 0x38cea0, 0x38cec0, 0x38ced8, 0x38cee8, 0x38cef8};
constexpr u32 ST09_SAVED_POSITION = 2128, ST09_VELOCITY = 1984, ST09_OP_MOVED = 12;
constexpr u32 ST10_HIT_FLAGS = 128;  // the hit record's flag word
constexpr u32 ST10_DAMAGE_BITS[4] = {0x200000, 0x400000, 0x20, 0x800000};

u32 st09_ctor(GuestContext& c, u32 object);
void st09_return_home(GuestContext& c, u32 object);
void st09_bind_natives(GuestContext& c);
u32 st10_ctor(GuestContext& c, u32 object);
s32 st10_take_hit(GuestContext& c, u32 object, u32 attacker, u32 record, s32 amount, u32 flags);
void st10_bind_natives(GuestContext& c);

// ---- ScriptType46: one on-screen label (a counter display) faded in and out with the object ----
constexpr u32 ST46_VTABLE = 0x398970, ST46_CLASS = 0x38cc88, ST46_CLASS_NAME = 0x38cc90,
              ST46_INVOKERS = 0x3989d8, ST46_MEMBERS = 0x364870;
constexpr u32 ST46_METHOD_NAMES[10] = {0x38cca0, 0x38cca8, 0x38ccb8, 0x38ccd0, 0x38cce8,
                                       0x38cd00, 0x38cd10, 0x38cd30, 0x38cd40, 0x38cd50};
constexpr u32 ST46_LABEL = 208, ST46_BYTES = 304;
constexpr s32 ST46_IMAGE_KEY = 7016, ST46_TEXT_BANK = 6;

u32 st46_ctor(GuestContext& c, u32 object);
u32 hudlabel_ctor(GuestContext& c, u32 label);
void st46_enable(GuestContext& c, u32 object);
void st46_disable(GuestContext& c, u32 object);
void st46_set_target(GuestContext& c, u32 object);
void st46_set_image(GuestContext& c, u32 object);
void st46_set_position(GuestContext& c, u32 object);
void st46_set_text(GuestContext& c, u32 object);
void st46_set_flags(GuestContext& c, u32 object);
void st46_set_floats240(GuestContext& c, u32 object);
void st46_set_fade_times(GuestContext& c, u32 object);
void st46_bind_natives(GuestContext& c);

}  // namespace guest
