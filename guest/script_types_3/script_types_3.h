// Script object types, third group: the common scripted-prop base `ScriptTypeBase1` (health
// counter, damage filters and hit memory, definition record with its box, collision volume and
// body held while enabled, home matrix, light mask), its damage reception, health settings and
// placement operations, the pool of body nodes for loose pieces, and the breakable prop
// ScriptType34 with its physics, breaking, natives and binder. Record layouts are field offsets;
// every function is also a guest entry unless noted.
#pragma once
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "runtime/core/guest.h"

namespace guest {

// ---- ScriptTypeBase1: a ScriptableObject followed by the base's fields (+208 .. +607) ----
constexpr u32 STB1_ELEMENT = 208, STB1_VOLUME = 212, STB1_BODY = 216, STB1_LINK = 220,
              STB1_LISTENER = 244, STB1_LISTENER_SIDE = 268, STB1_LISTENERS = 272,
              STB1_HOME = 304, STB1_LIGHT_MASK = 368, STB1_COLL_KIND = 372, STB1_DEF = 376,
              STB1_BOX_CENTRE = 384, STB1_BOX_HALF = 400, STB1_RADIUS = 416;
constexpr u32 STB1_BYTE420 = 420, STB1_BREAKABLE = 421, STB1_LISTENING = 422,
              STB1_GROUND_SURFACE = 423, STB1_WORD424 = 424, STB1_WORD428 = 428,
              STB1_WORD432 = 432, STB1_KEY_ENTRY = 436, STB1_HITS = 440;
constexpr u32 STB1_SETTINGS = 540, STB1_SETTING544 = 544, STB1_SETTING548 = 548,
              STB1_ONE_HIT_KILL = 552, STB1_SETTINGS_BYTES = 16;
constexpr u32 STB1_HEALTH = 556, STB1_INVULNERABLE = 576, STB1_REQUIRE_ACTIVE = 577,
              STB1_RESTORE_HEALTH = 578, STB1_HELD = 579, STB1_GROUND_AT = 592, STB1_BYTES = 608;
// The health counter sub-object (20 bytes at +556): offsets within it.
constexpr u32 HCNT_VTABLE = 0, HCNT_CURRENT = 4, HCNT_MAXIMUM = 8, HCNT_SOURCES = 12,
              HCNT_TYPE_MASK = 16;
constexpr u32 STB1_CURRENT = STB1_HEALTH + HCNT_CURRENT, STB1_MAXIMUM = STB1_HEALTH + HCNT_MAXIMUM,
              STB1_SOURCES = STB1_HEALTH + HCNT_SOURCES,
              STB1_TYPE_MASK = STB1_HEALTH + HCNT_TYPE_MASK;
constexpr u32 HCNT_SLOT_RESET = 8;
// Class data and the game's constants.
constexpr u32 STB1_VTABLE = 0x394820, STB1_CLASS = 0x36f718, STB1_CLASS_NAME = 0x36f770,
              HCNT_BASE_VTABLE = 0x393bb8, HCNT_VTABLE_ADDR = 0x3948a0;
constexpr u32 STB1_NO_ENTRY_FORMAT = 0x36f720, STB1_ELEMENT_VECTORS = 0x35c950,
              STB1_VOLUME_FLOATS_A = 0x35c9a0, STB1_VOLUME_FLOATS_B = 0x35c9b0;
constexpr u32 STB1_ELEMENT_POOL = 0x3a99e0, STB1_VOLUME_POOL = 0x3a9760,
              STB1_BODY_POOL = 0x3a9710, STB1_PHYSICS_POOL = 0x3a97b0,
              STB1_LINK_LIST = 0x50ee30, STB1_LINK_MANAGER = 0x5c7210;
// Script function names and the kind-5 text (game data).
constexpr u32 STB1_FN_HEALTH = 0x36f750, STB1_KIND5_TEXT = 0x36f760, STB1_FN_FIRST_HIT = 0x36f780,
              STB1_FN_DAMAGED = 0x36f790, STB1_FN_HIT_OTHER = 0x36f7a0, STB1_FN_BROKEN = 0x36f7b0;
// Operations of the object's table (at +24) that the base calls.
constexpr u32 STB1_OP_RESET_HOOK = 12, STB1_OP_ENABLE = 64, STB1_OP_IS_ENABLED = 68,
              STB1_OP_APPLY_DEF = 72, STB1_OP_KIND13 = 76, STB1_OP_KIND5 = 112,
              STB1_OP_AREA = 116, STB1_OP_DESTROYED = 120, STB1_OP_MAKE_COLLISION = 124;
// Definition record (data-table category 2, 116 bytes).
constexpr u32 SDEF_HIT_SOUND_A = 4, SDEF_HIT_SOUND_B = 12, SDEF_BREAK_SOUND_A = 20,
              SDEF_BREAK_SOUND_B = 28, SDEF_SIDE = 36, SDEF_VALUE40 = 40, SDEF_BOX_MIN = 56,
              SDEF_BOX_MAX = 68, SDEF_HAS_BOX = 80, SDEF_PIVOT = 84, SDEF_SPIN = 96,
              SDEF_ATTACK_MASK = 108, SDEF_TYPE_MASK = 112;
constexpr u32 STB1_DEF_CATEGORY = 2, STB1_KEYTABLE_SLOT = 3;
// Attack record words.
constexpr u32 ATTACK_ID = 0, ATTACK_FLAGS = 36, ATTACK_FACTOR = 112, ATTACK_TYPES = 128;
// Message kinds the base handles.
constexpr u32 STB1_MSG_NOTICE = 5, STB1_MSG_AREA = 6, STB1_MSG_LISTENER = 23;
// Damage area message (kind 6, 96 bytes).
constexpr u32 DAREA_VTABLE_ADDR = 0x392a90, DAREA_BYTES = 96, DAREA_SOURCE = 32,
              DAREA_CENTRE = 48, DAREA_RADIUS = 64, DAREA_ATTACK = 68, DAREA_WORD72 = 72,
              DAREA_AMOUNT = 76, DAREA_STRENGTH = 80;
// Listener removal message (kind 23): the item and the sub-kind.
constexpr u32 LMSG_ITEM = 32, LMSG_SUBKIND = 36;
// Descriptor of the large object class, whose objects the damage filters tell apart.
constexpr u32 STB1_LARGE_CLASS = 0x36e900;
constexpr s32 STB1_ONE_HIT_AMOUNT = 1000000;
// The timed fade task the base attaches (kind 2).
constexpr u16 STB1_TASK_KIND_FADE = 2;
constexpr u32 STB1_TASK_END = 24, STB1_TASK_START = 28, STB1_TASK_FROM = 32, STB1_TASK_TO = 36,
              STB1_TASK_NOTIFY = 40, STB1_TASK_CLOCK = 20;
constexpr u32 STB1_TASK_VT_TIMED = 0x393818, STB1_TASK_VT_FADE = 0x395780;
// Ground probe: start above the object, length downwards, the query's selection words.
constexpr f32 STB1_PROBE_LIFT = 2.0f, STB1_PROBE_DROP = -50.0f, STB1_MOVE_EPSILON = 0.0001f;
constexpr u32 STB1_PROBE_TRI_EXCLUDE = 160, STB1_HIT_SURFACE = 60;

// ---- Body node pool (64-byte nodes) ----
constexpr u32 BNODE_LINKED = 0, BNODE_NEXT = 4, BNODE_PREV = 8, BNODE_CENTRE = 16,
              BNODE_HALF = 32, BNODE_RADIUS = 48, BNODE_BODY = 52, BNODE_BYTES = 64;
constexpr u32 BNODE_TABLE = 0x3b90c0, BNODE_FREE = 0x3b92c0, BNODE_COUNT = 128;
constexpr f32 BNODE_MASS = 100.0f;

// ---- ScriptType34: the breakable prop (656 bytes) ----
constexpr u32 ST34_MAIN_ITEM = 608, ST34_BROKEN_ITEM = 612, ST34_ELEMENT = 616,
              ST34_PHYSICS = 620, ST34_COLOUR = 624, ST34_PIECES = 628, ST34_PIECES_HEAD = 632,
              ST34_PIECES_TAIL = 636, ST34_STATE = 640, ST34_PART_COUNT = 644,
              ST34_PART_MATRICES = 648, ST34_BYTES = 656;
constexpr u32 ST34_VTABLE = 0x3948c0, ST34_CLASS = 0x36f7c0, ST34_CLASS_NAME = 0x36f7d0,
              ST34_INVOKERS = 0x3948b0;
constexpr u32 ST34_METHOD_NAMES[19] = {0x36f7e0, 0x36f800, 0x36f820, 0x36f840, 0x36f860,
                                       0x36f878, 0x36f888, 0x36f898, 0x36f8b0, 0x36f8c0,
                                       0x36f8d0, 0x36f8f0, 0x36f900, 0x36f920, 0x36f938,
                                       0x36f948, 0x36f958, 0x36f968, 0x36f978};
constexpr u32 ST34_MEMBERS = 0x35c9c0, ST34_MEMBER_STRIDE = 16, ST34_METHOD_COUNT = 19;
constexpr s32 ST34_WHOLE = 0, ST34_BROKEN = 1, ST34_CLEARED = 2;
constexpr s32 ST34_KEY_MAIN = 2000, ST34_KEY_BROKEN = 2001;
constexpr u32 ST34_OP_RESTORE_HOOK = 60, ST34_OP_INIT_HOOK = 56;
constexpr s32 ST34_COLL_BOX = 1, ST34_COLL_MESH = 2;
constexpr u32 ST34_BODY_FLAGS = 8, ST34_KEY_RIGID = 6;
// Part record words the class reads (draw item and resource words: DITEM_* and DRES_* of
// guest/draw_methods/draw_items.h).
constexpr u32 ST34_PART_MATRIX = 48, ST34_PART_COLLISION = 116;
// Collision volume words read for drawing: colour, the two size factors, two bytes.
constexpr u32 ST34_VOL_COLOUR = 32, ST34_VOL_SIZE_A = 56, ST34_VOL_SIZE_B = 60,
              ST34_VOL_BYTE68 = 68, ST34_VOL_BYTE69 = 69;
// Physics: gravity, contact coefficients, blast.
constexpr u32 ST34_GRAVITY_BITS = 0xc202cccd, ST34_CONTACT_BODY_BITS = 0x3e4ccccd,
              ST34_COLOUR_SCALE_BITS = 0x3b808081;
constexpr f32 ST34_CONTACT_STATIC = 0.5f, ST34_BLAST_DROP = 5.0f, ST34_BLAST_RADIUS = 10.0f,
              ST34_BLAST_STRENGTH = 0.75f, ST34_FADE_TIME = 1.75f;
constexpr u32 ST34_QUERY_FLAGS = 8, ST34_QUERY_TRI_EXCLUDE = 160;

// The object's operation at this byte offset of its table (at +24).
template <typename R = void, typename... A>
inline R stb1_op(GuestContext& c, u32 object, u32 slot, A... args) {
  return obj_vcall<R>(c, object, slot, args...);
}

// Plain helpers: four floats stored at a guest address; the inertia per unit mass of a solid box
// (identity with the diagonal (Y² + Z², Z² + X², X² + Y²) / 12 of its full sides) from its half
// extents.
void stb1_put_vec(u32 at, f32 x, f32 y, f32 z, f32 w);
void stb1_box_inertia(GuestContext& c, u32 out, u32 half);
// A scene's colour word (0x00BBGGRR) as the collision volume's colour, each channel over 255;
// without a volume (the object not enabled) nothing is set.
void stb1_colour_volume(GuestContext& c, u32 object, u32 colour);

// Script type base.
u32 stb1_ctor(GuestContext& c, u32 object);
void stb1_init(GuestContext& c, u32 object, s32 key1, s32 key2, s32 kind);
void stb1_reset(GuestContext& c, u32 object);
void stb1_health_reset(GuestContext& c, u32 counter);
void stb1_enable(GuestContext& c, u32 object);
void stb1_disable(GuestContext& c, u32 object);
void stb1_teardown(GuestContext& c, u32 object);
void stb1_save_home_matrix(GuestContext& c, u32 object);
void stb1_matrix_changed(GuestContext& c, u32 object, u32 matrix);
void stb1_select_lights(GuestContext& c, u32 object, u32 list);
void stb1_advance_clock(GuestContext& c, u32 object, f32 dt);
void stb1_release_body(GuestContext& c, u32 object);

// Damage reception.
u32 stb1_handle_message(GuestContext& c, u32 object, u32 message);
void stb1_on_damage_k11(GuestContext& c, u32 object, u32 message);
void stb1_on_damage_k12(GuestContext& c, u32 object, u32 message);
void stb1_on_damage_k13(GuestContext& c, u32 object, u32 message);
void stb1_on_damage_k14(GuestContext& c, u32 object, u32 message);
void stb1_on_damage_k15(GuestContext& c, u32 object, u32 message);
void stb1_on_damage_k16(GuestContext& c, u32 object, u32 message);
void stb1_on_damage_k18(GuestContext& c, u32 object, u32 message);
void stb1_on_damage_k20(GuestContext& c, u32 object, u32 message);
u32 stb1_apply_damage(GuestContext& c, u32 object, u32 source, u32 key, s32 amount, u32 attack,
                      u32 unread, u32 types);
u32 stb1_damage_allowed(GuestContext& c, u32 object, u32 source, u32 key, u32 attack, u32 types);
void stb1_area_damage(GuestContext& c, u32 object, u32 area);
void stb1_destroy_now(GuestContext& c, u32 object);
void stb1_break(GuestContext& c, u32 object);
u32 stb1_get128_or_zero(GuestContext& c, u32 record);

// Health and vulnerability settings.
void stb1_set_vulnerability(GuestContext& c, u32 object, u32 slot0, u32 slot1, u32 high, u32 low,
                            u32 bit1, u32 bit5, u32 bit4);
void stb1_health_add(GuestContext& c, u32 object, s32 delta);
void stb1_health_set(GuestContext& c, u32 object, s32 maximum, s32 current);
void stb1_get_pair(GuestContext& c, u32 object, u32 maximum_out, u32 current_out);
void stb1_restore(GuestContext& c, u32 object);
void stb1_native_set_health(GuestContext& c, u32 object);
void stb1_native_def_value40(GuestContext& c, u32 object);
void stb1_native_def_value44(GuestContext& c, u32 object);
void stb1_native_def_value48(GuestContext& c, u32 object);
void stb1_native_def_value52(GuestContext& c, u32 object);
void stb1_native_set_one_hit_kill(GuestContext& c, u32 object);
void stb1_native_set_require_active(GuestContext& c, u32 object);

// Placement operations.
void stb1_get_matrix(GuestContext& c, u32 out, u32 object);
void stb1_spin(GuestContext& c, u32 object, f32 dt);
void stb1_sample_ground_colour(GuestContext& c, u32 object);
void stb1_attach_timed_task(GuestContext& c, u32 object, f32 duration, f32 from, f32 to);
void stb1_native_timed_task(GuestContext& c, u32 object);
// Plain helper: fills a task node as the kind-2 fade task.
void stb1_fill_fade_task(GuestContext& c, u32 node, f32 end, f32 from, f32 to, u8 notify);

// Body node pool.
void stb1_body_pool_init(GuestContext& c);
u32 stb1_body_node_take(GuestContext& c);
void stb1_body_node_give(GuestContext& c, u32 node);
void stb1_body_node_setup(GuestContext& c, u32 node, u32 centre, u32 half, u32 pose, f32 radius);
void stb1_body_node_clear(GuestContext& c, u32 node);

// Plain helpers of the props that hold a draw resource (ScriptType34, 36, 37): the resource when
// the run-time prepared it, else 0 (one it did not prepare was never held to its bytes: it is no
// draw resource, and nothing of it is read); the number of its parts a prop sizes and walks its
// arrays by: 0 without a prepared resource, else its part count while its part table holds that
// many parts in the resource's bytes (as its preparation held them), else 0. At a prop's
// definition a resource named but giving no parts for a count it has is told in one line.
u32 prop_res_prepared(u32 resource);
s32 prop_res_parts(u32 resource);
s32 prop_res_parts_defined(u32 object, u32 resource, const char* tag);

// ScriptType34: object.
u32 st34_ctor(GuestContext& c, u32 object);
void st34_init(GuestContext& c, u32 object, s32 key1, s32 key2, s32 kind, s32 physics);
void st34_apply_definition(GuestContext& c, u32 object, u32 entry);
void st34_reset(GuestContext& c, u32 object);
void st34_teardown(GuestContext& c, u32 object);
void st34_enable(GuestContext& c, u32 object);
void st34_disable(GuestContext& c, u32 object);
void st34_make_collision(GuestContext& c, u32 object);
void st34_set_colour(GuestContext& c, u32 object, s32 colour);
void st34_set_tint(GuestContext& c, u32 object, f32 a, f32 b, f32 cc);
void st34_draw(GuestContext& c, u32 object, u32 render_type, u32 flags);
// Plain helpers: part matrices from the object matrix, body nodes given back, and the number of
// part matrices the object holds that its main model still has.
void st34_update_part_matrices(GuestContext& c, u32 object);
s32 st34_held_parts(u32 object);
void st34_give_pieces(GuestContext& c, u32 object);

// ScriptType34: physics and breaking.
void st34_update(GuestContext& c, u32 object, f32 dt);
void st34_body_step(GuestContext& c, u32 body, u32 offset, u32 out, f32 dt);
void st34_matrix_changed(GuestContext& c, u32 object, u32 matrix);
void st34_collide(GuestContext& c, u32 object);
void st34_body_collide(GuestContext& c, u32 body, u32 matrix, u32 offset, u32 half, u32 skip);
void st34_area_damage(GuestContext& c, u32 object, u32 area);
void st34_apply_blast(GuestContext& c, u32 object, u32 area);
void st34_body_blast(GuestContext& c, u32 body, u32 offset, u32 centre, f32 radius,
                     f32 blast_radius, f32 strength);
void st34_break(GuestContext& c, u32 object, u32 direction, f32 amount);
void st34_shatter(GuestContext& c, u32 object, u32 item);
s32 st34_take_pieces(GuestContext& c, u32 object, u32 item);
void st34_clear_pieces(GuestContext& c, u32 object);
void st34_reset_state(GuestContext& c, u32 object);
void st34_restart(GuestContext& c, u32 object);
// Plain helper: the damage area of a break (under the object's position, radius 10, blast 0.75).
void st34_break_area(u32 object, u32 area);

// ScriptType34: natives and binder.
void st34_native_init(GuestContext& c, u32 object);
void st34_native_reset_state(GuestContext& c, u32 object);
void st34_native_restart(GuestContext& c, u32 object);
void st34_bind_natives(GuestContext& c);

}  // namespace guest
