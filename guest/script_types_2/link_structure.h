// Script object types, second group: the link structure object (ScriptType27) with its queued
// render properties, actor contact, damage messages and natives; the scripted hit volume
// (ScriptType32), the collision body object (ScriptType31), the registered marker (ScriptType33)
// and the group anchor (ScriptType23).
#pragma once
#include <array>
#include <utility>

#include "runtime/core/guest.h"

namespace guest {

// ---- ScriptType27: a breakable structure of nodes and links (448 bytes) ----
constexpr u32 ST27_ELEMENT = 208, ST27_VOLUME = 212, ST27_BODY = 216, ST27_LINK = 220;
constexpr u32 ST27_LIGHTS = 244, ST27_PRESENT = 248, ST27_RENDER_PARAM = 252, ST27_DATA = 256;
constexpr u32 ST27_HANDLE = 260, ST27_ACTIVE = 264, ST27_PROPS = 268, ST27_HIT_POINTS = 272;
constexpr u32 ST27_CONTACT_MODE = 276, ST27_BLOCK = 280, ST27_DEFORM = 281;
constexpr u32 ST27_ATTACKERS = 284, ST27_REST = 384, ST27_BYTES = 448;
// Game data: the class's table of virtual operations, descriptor, invokers and names.
constexpr u32 ST27_VTABLE = 0x393930, ST27_CLASS = 0x36e120, ST27_INVOKERS = 0x393910;
constexpr u32 ST27_CLASS_NAME = 0x36e140, ST27_MEMBERS = 0x35c230;
constexpr u32 ST27_LINK_OWNER = 0x50ee30;  // engine list the link record joins while enabled
// The constants the pool elements are loaded from.
constexpr u32 ST27_ELEMENT_VEC1 = 0x35c1e0, ST27_ELEMENT_VEC3 = 0x35c1f0,
              ST27_ELEMENT_VEC6 = 0x35c200;
constexpr u32 ST27_VOLUME_FLOATS = 0x35c210, ST27_VOLUME_WORDS = 0x35c220;
// Collision volume words the object writes.
constexpr u32 ST27_VOL_FLOATS = 84, ST27_VOL_WORDS = 96, ST27_VOL_ITEM = 180;
constexpr u32 ST27_BODY_MASK_VALUE = 128;
// Keyed-table entry key of the render parameter; data-table category of the sound record.
constexpr s32 ST27_ENTRY_KEY = 8010, ST27_ENTRY_FIELD = 20;
constexpr u32 ST27_DATA_CATEGORY = 10;
constexpr s32 ST27_KEYTABLE_SLOT = 3, ST27_KEYTABLE_CATEGORY = 14;
// Render record (kind 0): operations and words of the record read here.
constexpr u32 ST27_REC_KIND = 0, ST27_REC_SLOT_NODE = 48, ST27_REC_SLOT_LINK_INDEX = 52;
constexpr u32 ST27_REC_NODE_COUNT = 96, ST27_REC_BREAK_COUNT = 104, ST27_REC_BREAK_LIST = 108;
constexpr u32 ST27_REC_REFERENCE = 32;
constexpr s32 ST27_LIGHT_LIMIT = 32;

// ---- St27PropRecord: a queued render property ----
constexpr u32 ST27P_VTABLE = 0, ST27P_ID = 4, ST27P_NEXT = 8, ST27P_VALUE = 12, ST27P_VECTOR = 16;
constexpr u32 ST27P_BYTES = 16, ST27P_VECTOR_BYTES = 32, ST27P_SLOT_APPLY = 8;
constexpr u32 ST27P_VT_BASE = 0x393920, ST27P_VT_INT = 0x393900, ST27P_VT_FLOAT = 0x3938f0,
              ST27P_VT_VECTOR = 0x3938e0;

// ---- Messages the structure takes ----
constexpr u32 ST27M_KIND = 4;
constexpr u16 ST27M_KIND_AREA = 6, ST27M_KIND_SWEPT = 12, ST27M_KIND_SOURCE = 14;
// Kind 12 (swept blade).
constexpr u32 ST27M_OWNER = 32, ST27M_PIECE = 36, ST27M_DAMAGE = 40, ST27M_ATTACK = 44;
constexpr u32 ST27M_MATRIX = 96, ST27M_PREVIOUS = 160, ST27M_POINT_A = 224, ST27M_POINT_B = 240;
// Kind 14 (area around a source).
constexpr u32 ST27M_SENDER = 32, ST27M_SOURCE = 36, ST27M_SOURCE_DAMAGE = 44, ST27M_DEF = 48;
constexpr u32 ST27M_DEF_RADIUS = 48, ST27M_DEF_FACTOR = 112, ST27M_ATTACK_FACTOR = 112;
// Kind 6 (area around a point).
constexpr u32 ST27M_CENTRE = 48, ST27M_RADIUS = 64, ST27M_AREA_DAMAGE = 76;
// The owner's operation that names its driving object, and the class that qualifies it.
constexpr u32 ST27_OWNER_SLOT_DRIVER = 196, ST27_DRIVER_CLASS = 0x369390;
// Category-10 record: sound set, three sounds, effect at a broken link.
constexpr u32 ST27D_SOUND_SET = 4, ST27D_SOUND_HIT = 8, ST27D_SOUND_SPENT = 12,
              ST27D_SOUND_DESTROYED = 16, ST27D_BREAK_EFFECT = 20;
// Script functions called by name.
constexpr u32 ST27_SCRIPT_DAMAGED = 0x36e128, ST27_SCRIPT_DESTROYED = 0x36e130;
// Break tasks.
constexpr u32 ST27T_VT_BASE_A = 0x393828, ST27T_VT_BASE_B = 0x393818;
constexpr u32 ST27T_VT_DESTROYED = 0x394b90, ST27T_VT_BROKEN = 0x394b80;
constexpr u16 ST27T_KIND_DESTROYED = 21, ST27T_KIND_BROKEN = 22;
constexpr u32 ST27T_KIND = 0, ST27T_FLAGS = 2, ST27T_NEXT = 4, ST27T_WORD8 = 8, ST27T_OWNER = 12,
              ST27T_TABLE = 16, ST27T_CLOCK = 20, ST27T_DURATION = 24, ST27T_HANDLE = 28,
              ST27T_LINK = 32;
constexpr u32 ST27_HIT_LIST_MAX = 8;
constexpr f32 ST27_PUSH_SCALE = 10000.0f;

// Link structure object.
u32 st27_ctor(GuestContext& c, u32 object);
void st27_enable(GuestContext& c, u32 object);
void st27_disable(GuestContext& c, u32 object);
void st27_destroy(GuestContext& c, u32 object);
void st27_setup(GuestContext& c, u32 object, u32 entry);
void st27_render_create(GuestContext& c, u32 object);
void st27_render_release(GuestContext& c, u32 object);
void st27_render_sync(GuestContext& c, u32 object);
void st27_matrix_changed(GuestContext& c, u32 object, u32 matrix);
void st27_push_lights(GuestContext& c, u32 object, u32 camera, s32 pass);
void st27_collect_lights(GuestContext& c, u32 object, u32 list);
void st27_save_rest_matrix(GuestContext& c, u32 object);
void st27_update_presence(GuestContext& c, u32 object);
void st27_update(GuestContext& c, u32 object, f32 dt);
// A 188-byte pool element into the object's `field`, three of its vectors (index, constant
// address) loaded and attached; none when the pool is empty. A volume's six constant values.
void element_take_loaded(GuestContext& c, u32 object, u32 field,
                         const std::array<std::pair<s32, u32>, 3>& vectors);
void volume_load_constants(u32 volume, u32 floats, u32 words);
// The mask of the nearest lights of a light list (bit n for a chosen light whose first word is n).
u32 nearest_light_mask(GuestContext& c, u32 position, u32 list, u32 loop_pc);
// The render record's links and nodes; a missing record has none.
s32 st27_link_count(GuestContext& c, u32 record);
u32 st27_record(GuestContext& c, u32 object);

// Queued render properties.
void st27_queue_int(GuestContext& c, u32 object, s32 id, s32 value);
void st27_queue_float(GuestContext& c, u32 object, s32 id, f32 value);
void st27_queue_vector(GuestContext& c, u32 object, s32 id, u32 vector);
void st27_prop_int_apply(GuestContext& c, u32 record, s32 handle);
void st27_prop_float_apply(GuestContext& c, u32 record, s32 handle);
void st27_prop_vector_apply(GuestContext& c, u32 record, s32 handle);

// Actor contact.
u32 st27_contact(GuestContext& c, u32 object, u32 position, u32 vector, f32 r, f32 h, f32 unused);
u32 st27_contact_cylinder(GuestContext& c, u32 object, u32 position, u32 vector, f32 r, f32 h);
u32 st27_contact_ellipsoid(GuestContext& c, u32 object, u32 position, u32 vector, f32 r, f32 h);

// Damage messages.
u32 st27_message(GuestContext& c, u32 object, u32 message);
void st27_hit_swept(GuestContext& c, u32 object, u32 message);
void st27_hit_source(GuestContext& c, u32 object, u32 message);
void st27_hit_area(GuestContext& c, u32 object, u32 message);
u32 st27_area_damage(GuestContext& c, u32 object, u32 centre, s32 damage, f32 radius);
void st27_break_link(GuestContext& c, u32 object, u32 record, s32 id, f32 s);

// Natives and binding.
void st27_native_set_entry(GuestContext& c, u32 object);
void st27_native_set_hit_points(GuestContext& c, u32 object);
void st27_native_set_contact(GuestContext& c, u32 object);
void st27_bind_natives(GuestContext& c);

// ---- ScriptType32: a collision body shaped by the script that hands hits to it (272 bytes) ----
constexpr u32 ST32_BODY = 208, ST32_KIND = 212, ST32_HALF = 224, ST32_OFFSET = 240,
              ST32_RADIUS = 256, ST32_HEIGHT = 260, ST32_BYTES = 272;
constexpr s32 ST32_SPHERE = 0, ST32_CYLINDER = 1, ST32_BOX = 3;
constexpr u32 ST32_VTABLE = 0x393a00, ST32_INVOKERS = 0x3939f0, ST32_CLASS_NAME = 0x36e2d0,
              ST32_MEMBERS = 0x35c340, ST32_SCRIPT_HIT = 0x36e2c0;
constexpr u32 ST32_BODY_MASK_VALUE = 0x1000;

u32 st32_ctor(GuestContext& c, u32 object);
void st32_enable(GuestContext& c, u32 object);
void st32_disable(GuestContext& c, u32 object);
void st32_teardown(GuestContext& c, u32 object);
u32 st32_message(GuestContext& c, u32 object, u32 message);
void st32_bind_natives(GuestContext& c);
void st32_native_set_sphere(GuestContext& c, u32 object);
void st32_native_set_cylinder(GuestContext& c, u32 object);
void st32_native_set_box(GuestContext& c, u32 object);
// The shaped collision body that ScriptType32 and ScriptType31 share (same fields).
void shaped_body_enable(GuestContext& c, u32 object, u32 mask, bool offset_each);
void shaped_body_disable(GuestContext& c, u32 object);
void shaped_body_teardown(GuestContext& c, u32 object);
void shaped_body_pop_vec4(GuestContext& c, u32 object, u32 field);
void shaped_body_pop_sphere(GuestContext& c, u32 object);
void shaped_body_pop_cylinder(GuestContext& c, u32 object);

// ---- ScriptType31: a shaped collision body that tells its script about contacts (272 bytes) ----
constexpr u32 ST31_VTABLE = 0x393b30, ST31_INVOKERS = 0x393b18, ST31_CLASS_NAME = 0x36e5f0,
              ST31_MEMBERS = 0x35c490, ST31_SCRIPT_TOUCHED = 0x36e678;
constexpr u32 ST31_BODY_MASK_VALUE = 1024;
constexpr u16 ST31_KIND_QUIET = 13, ST31_KIND_CONTACT = 17;
constexpr u32 ST31_CONTACT_OBJECT = 32;
constexpr u32 ST31_MARKED_CLASS = 0x389f48;  // ScriptType06

u32 st31_ctor(GuestContext& c, u32 object);
void st31_enable(GuestContext& c, u32 object);
void st31_disable(GuestContext& c, u32 object);
void st31_teardown(GuestContext& c, u32 object);
u32 st31_handle_message(GuestContext& c, u32 object, u32 message);
void st31_touched(GuestContext& c, u32 object, u32 message);
void st31_bind_natives(GuestContext& c);
void st31_native_set_sphere(GuestContext& c, u32 object);
void st31_native_set_cylinder(GuestContext& c, u32 object);

// ---- ScriptType26: a model object with a pool element, a collision volume and records that
// follow its matrix (720 bytes) ----
constexpr u32 ST26_ELEMENT = 192, ST26_VOLUME = 196, ST26_LIGHTS = 200, ST26_HANDLE_COUNT = 204,
              ST26_HANDLES = 208, ST26_UNUSED_WORD = 336, ST26_UNUSED_HANDLES = 340,
              ST26_MODEL = 596, ST26_BOX_MIN = 608, ST26_BOX_MAX = 624, ST26_REST = 640,
              ST26_FLAG704 = 704, ST26_HELD = 705, ST26_BYTES = 720;
constexpr u32 ST26_HANDLE_SLOTS = 32, ST26_UNUSED_SLOTS = 64;
constexpr u32 ST26_VTABLE = 0x393890, ST26_CLASS = 0x36e108, ST26_NAME = 0x36e110;
constexpr u32 ST26_ELEMENT_VEC1 = 0x35c190, ST26_ELEMENT_VEC2 = 0x35c1a0,
              ST26_ELEMENT_VEC6 = 0x35c1b0, ST26_VOLUME_FLOATS = 0x35c1c0,
              ST26_VOLUME_WORDS = 0x35c1d0;
// Operations of the model object's table that the class calls.
constexpr u32 ST26_MODEL_SLOT_LOAD = 12, ST26_MODEL_SLOT_ADVANCE = 20, ST26_MODEL_SLOT_POSE = 24,
              ST26_MODEL_SLOT_DRAW = 28;
constexpr u32 ST26_LOAD_STACK_WORDS = 11, ST26_LOAD_BLOCK_SLOT = 9, ST26_LOAD_BLOCK_BYTES = 32;

u32 st26_ctor(GuestContext& c, u32 object);
void st26_setup(GuestContext& c, u32 object, u32 r1, u32 r2, u32 r3, u32 r4);
void st26_enable(GuestContext& c, u32 object);
void st26_disable(GuestContext& c, u32 object);
void st26_teardown(GuestContext& c, u32 object);
void st26_sync_attached_records(GuestContext& c, u32 object);
void st26_push_lights(GuestContext& c, u32 object, u32 x, u32 y);
void st26_collect_lights(GuestContext& c, u32 object, u32 list);
void st26_save_rest_matrix(GuestContext& c, u32 object);
void st26_refresh(GuestContext& c, u32 object);
void st26_sync_model_records(GuestContext& c, u32 object);

// ---- GameObject464: a drawable part hanging on its owner's model that can break off (464 bytes) ----
constexpr u32 GO464_OWNER = 192, GO464_ITEM = 208, GO464_ITEM_COLOUR = 288, GO464_ITEM_BYTE124 = 332,
              GO464_ITEM_BYTE125 = 333, GO464_ITEM_FADE = 368, GO464_VELOCITY = 400,
              GO464_AXIS = 416, GO464_RATE = 432, GO464_STATE = 436, GO464_TIME = 440,
              GO464_FADE = 444, GO464_MODE = 448, GO464_BANK = 452, GO464_EVENT = 456,
              GO464_BYTES = 464;
constexpr s32 GO464_ATTACHED = 0, GO464_FLYING = 1, GO464_FINISHED = 2;
constexpr u32 GO464_VTABLE = 0x393b80, GO464_CLASS = 0x36e688;
constexpr s32 GO464_MODE_SIGNAL = 5, GO464_SIGNAL = 267, GO464_CUE = 25;
constexpr s32 GO464_RESOURCE_KEY = 2, GO464_RESOURCE_FIELD_KEY = 2000;
constexpr u32 GO464_OWNER_MODEL = 468, GO464_MODEL_NODE_WORD = 96, GO464_OWNER_SLOT_SIGNAL = 216;
constexpr u32 GO464_SLOT_DESTROY = 8, GO464_SLOT_LINK_NODE = 28, GO464_SLOT_NOTIFY = 20;
constexpr u32 GO464_HELPER_SLOT_SET_OFFSET = 20, GO464_HELPER_NODE = 4, GO464_NODE_MATRIX = 96;
constexpr u32 GO464_COMPONENT_KEY = 2, GO464_COMP_COLOUR = 32, GO464_COMP_FADE_A = 56,
              GO464_COMP_FADE_B = 60, GO464_COMP_BYTE68 = 68, GO464_COMP_BYTE69 = 69;

u32 go464_ctor(GuestContext& c, u32 object);
void go464_setup(GuestContext& c, u32 object, u32 owner, s32 id, s32 list, s32 mode, u32 offset,
                 u32 angles, s32 bank);
void go464_draw(GuestContext& c, u32 object, u32 type, u32 word, u32 flags, u32 vec);
void go464_step(GuestContext& c, u32 object, f32 dt);
u32 go464_start(GuestContext& c, u32 object);
void clear_words_4_8(GuestContext& c, u32 record);

// ---- ScriptType33: a marker with a value and a record id, listed while enabled (224 bytes) ----
constexpr u32 ST33_VALUE = 208, ST33_RECORD = 212, ST33_LINKED = 216, ST33_NEXT = 220,
              ST33_BYTES = 224;
constexpr u32 ST33_HEAD = 0x39986c;
constexpr u32 ST33_VTABLE = 0x393a60, ST33_INVOKERS = 0x393a48, ST33_CLASS_NAME = 0x36e390,
              ST33_MEMBERS = 0x35c3d0;

u32 st33_ctor(GuestContext& c, u32 object);
void st33_enable(GuestContext& c, u32 object);
void st33_disable(GuestContext& c, u32 object);
void st33_native_set_value(GuestContext& c, u32 object);
void st33_native_set_record(GuestContext& c, u32 object);
void st33_bind_natives(GuestContext& c);
void st33_list_clear(GuestContext& c);
void st33_link(GuestContext& c, u32 object);
void st33_unlink(GuestContext& c, u32 object);

// ---- ScriptType23: the anchor of a group of kind objects (480 bytes) ----
constexpr u32 ST23_ELEMENT = 208, ST23_EFFECT = 212, ST23_NODE_LIST = 216, ST23_TARGET = 220;
constexpr u32 ST23_OFFSET = 224, ST23_ROTATION = 240, ST23_PROXY = 256, ST23_OFFERED = 464;
constexpr u32 ST23_PROXY_OWNER = 192, ST23_BYTES = 480;  // the owner word inside the proxy
// The texts of the method names the classes' binders register, registration by registration.
constexpr u32 ST23_METHOD_NAMES[10] = {0x36e1e8, 0x36e1f8, 0x36e208, 0x36e218, 0x36e228,
                                       0x36e238, 0x36e248, 0x36e260, 0x36e280, 0x36e2a0};
constexpr u32 ST27_METHOD_NAMES[6] = {0x36e150, 0x36e168, 0x36e178, 0x36e188, 0x36e198, 0x36e1b0};
constexpr u32 ST31_METHOD_NAMES[6] = {0x36e600, 0x36e610, 0x36e620, 0x36e630, 0x36e650, 0x36e668};
constexpr u32 ST32_METHOD_NAMES[9] = {0x36e2e8, 0x36e2f8, 0x36e308, 0x36e318, 0x36e328,
                                      0x36e338, 0x36e348, 0x36e360, 0x36e370};
constexpr u32 ST33_METHOD_NAMES[4] = {0x36e3a8, 0x36e3b8, 0x36e3c8, 0x36e3d8};
constexpr u32 ST23_VTABLE = 0x3939a0, ST23_CLASS = 0x36e1d0, ST23_CLASS_NAME = 0x36e1d8,
              ST23_INVOKERS = 0x393988, ST23_MEMBERS = 0x35c2a0, ST23_ELEMENT_VEC2 = 0x35c290;
// The proxy (the touch part) is offered to the controlled objects' list 1 while the group is
// large enough.
constexpr s32 ST23_OFFER_AT = 6, ST23_WITHDRAW_BELOW = 5;
// Operations of the spawned object and of its effect object.
constexpr u32 ST23_SPAWN_SLOT_START = 12, ST23_EFFECT_SLOT_LINK = 28, ST23_MODEL_WORD96 = 96;
constexpr u32 ST23_SPAWNED_BY = 1392;  // the spawned object's word naming its spawner

u32 st23_ctor(GuestContext& c, u32 object);
void st23_set_effect(GuestContext& c, u32 object, s32 effect, s32 node_list);
void st23_teardown(GuestContext& c, u32 object);
void st23_enable(GuestContext& c, u32 object);
void st23_disable(GuestContext& c, u32 object);
void st23_group_apply(GuestContext& c, u32 object, f32 value);
void st23_update_group(GuestContext& c, u32 object);
void st23_spawn(GuestContext& c, u32 object, u32 instance, u32 position, u32 rotation);
void st23_native_spawn_here(GuestContext& c, u32 object);
void st23_native_spawn_at(GuestContext& c, u32 object);
void st23_native_attach(GuestContext& c, u32 object);
void st23_follow_target(GuestContext& c, u32 object);
void st23_bind_natives(GuestContext& c);

}  // namespace guest
