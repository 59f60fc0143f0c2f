// The large object's side of a hit: the hit and strike messages, the hit response with its
// admission tests, the damage chain and health, the hit sound and pad rumble, the weapon sweep
// against the model's parts and the timed reactions a landed hit may start.
#pragma once
#include "guest/large_object/large_object.h"

namespace guest {

// ---- Contact-data record: the attack's data (a large object keeps its own at +484) ----
constexpr u32 CDATA_ID = 0, CDATA_FLAGS = 36, CDATA_SAME_SIDE = 84, CDATA_OTHER_SIDE = 88;
constexpr u32 CDATA_REACT_COUNT = 92, CDATA_REACT_INTERVAL = 96, CDATA_REACT_DAMAGE = 100;
constexpr u32 CDATA_REACT_EFFECT = 104, CDATA_REACT_JITTER = 108, CDATA_VICTIM_FACTOR = 116;
constexpr u32 CDATA_BOOST = 120, CDATA_BOOST_FLAGS = 124, CDATA_CONTACT = 128, CDATA_WEIGHT = 136;
constexpr u32 CDATA_STAGGER = 148, CDATA_HIT_VALUE = 152;

// Hit flags (the attack's flag word as the hit response reads it).
constexpr u32 HITF_STRENGTH = 0x1e, HITF_SECOND = 0x1c0, HITF_STAGGER = 0xe000;
constexpr u32 HITF_DEF_FACTOR = 0x100000, HITF_EVENT146 = 0x200000, HITF_PASS_IMMUNITY = 0x400000;
constexpr u32 HITF_PASS_GATE_B = 0x800000, HITF_NO_STAGGER = 0x1000000, HITF_LEAN = 0x2000000;
constexpr u32 HITF_NO_DEFENCE = 0x4000000;
// Contact flags (word +128 of the contact data).
constexpr u32 CONTACT_IGNORABLE = 0x1, CONTACT_FULL = 0x4, CONTACT_DEFLECTABLE = 0x8;
constexpr u32 CONTACT_PIERCING = 0x20;

// ---- LargeObject fields of the hit code ----
constexpr u32 LO_IMMUNITY_ALL = 2072, LO_GATE_C_SOME = 2076, LO_GATE_C_ALL = 2080;
constexpr u32 LO_GATE_B_SOME = 2084, LO_GATE_B_ALL = 2088;
constexpr u32 LO_HEALTH = LO_VITALITY + VITAL_HEALTH, LO_HEALTH_MAX = LO_VITALITY + VITAL_HEALTH_MAX;
constexpr u8 LO_F489_REACTION = 0x80;
constexpr u8 LO_F490_IMMUNE = 0x02, LO_F490_GATE_C = 0x10, LO_F490_CLASH_ALL = 0x20;
constexpr u8 LO_F490_IMMUNE_IF = 0x40, LO_F490_GATE_B = 0x80;
constexpr u8 LO_F491_NO_KIND_HITS = 0x01, LO_F492_ALT_SOUND = 0x02, LO_F492_DEFLECTS = 0x10;
constexpr u8 LO_F492_NO_DEFLECTABLE = 0x20, LO_F493_HANDICAP = 0x02;
constexpr u32 LO_REACTION_EFFECTS = 5;
constexpr u32 LOVOL_RADIUS = 224;  // of the collision volume B (+344)
// The object's own operations the hit code calls (table at +24).
constexpr u32 LO_SLOT_HIT_NOTICE = 88, LO_SLOT_DAMAGE = 152, LO_SLOT_DEATH = 160;
constexpr u32 LO_SLOT_IGNORE_TEST = 236, LO_SLOT_FULL_TEST = 240, LO_SLOT_GUARD = 244;
constexpr u32 LO_SLOT_DEFENCE = 340, LO_SLOT_DEFLECT = 344, LO_SLOT_EXTRA_LIFE = 360;
constexpr u32 LO_SLOT_SPEND_LIFE = 364, LO_SLOT_WEAPON_COUNT = 368, LO_SLOT_WEAPON_DAMAGE = 372;
constexpr u32 LO_SLOT_WEAPON_EFFECT = 380, LO_SLOT_BOOSTED = 404, LO_SLOT_HIT_LANDED = 476;
constexpr u32 LO_SLOT_ATTACK_FACTOR = 508;

// Definition record fields of the hit code.
constexpr u32 LODEF_HIT_SOUNDS = 180, LODEF_GUARD_ARC = 260, LODEF_STREAK = 336;
constexpr u32 LODEF_STREAK_FREE = 340, LODEF_STREAK_BLOCKED = 344, LODEF_STRIKE_MARK = 360;
constexpr u32 LODEF_PART_EFFECT = 364, LODEF_PART_EFFECT_BLOCKED = 368, LODEF_TEAM_EFFECT = 380;
constexpr u32 LODEF_ARMOURED = 389, LODEF_FLAG_FACTOR = 480, LODEF_GAUGE_STEP = 492;
constexpr u32 LODEF_GAUGE_MAX = 496, LODEF_INACTIVE_FACTOR = 516, LODEF_HANDICAP_HIGH = 520;
constexpr u32 LODEF_HANDICAP_MID = 524, LODEF_HANDICAP_LOW = 528, LODEF_DIFFICULTY = 536;

// The guard parts among the effect objects (+1772): state word and kind word.
constexpr u32 LO_GUARD_PART_KIND = 5;

// ---- Hit messages: payload offsets by code ----
constexpr u32 HMSG_ATTACKER = 32;
// code 6
constexpr u32 AREA_CENTRE = 48, AREA_RADIUS = 64, AREA_DATA = 68, AREA_FLAGS = 72, AREA_AMOUNT = 76;
constexpr u32 AREA_SIDE = 84;
// code 11 and code 15 (CMSG_*), code 20 and 18
constexpr u32 HIT_SIDE = 36, HIT_AMOUNT = 40, HIT_DATA = 44, HIT_FLAGS = 48;
constexpr u32 NOTIFY_AMOUNT = 36, NOTIFY_DATA = 40, NOTIFY_FLAGS = 44;
// code 12
constexpr u32 CHIT_HITTER = 36, CHIT_AMOUNT = 40, CHIT_DATA = 44, CHIT_FLAGS = 48;
constexpr u32 CHIT_DIRECTION = 64, CHIT_POINT = 80, CHIT_MATRIX = 96, CHIT_MATRIX_PREV = 160;
constexpr u32 CHIT_FAR = 224, CHIT_NEAR = 240, CHIT_SAMPLES = 256, CHIT_HAS_POINT = 260;
// code 14
constexpr u32 RHIT_HITTER = 36, RHIT_SIDE = 40, RHIT_AMOUNT = 44, RHIT_DATA = 48, RHIT_FLAGS = 52;
constexpr u32 RHIT_CONTACT = 56;
// code 19
constexpr u32 DHIT_HITTER = 36, DHIT_DATA = 40, DHIT_AMOUNT = 44, DHIT_FLAGS = 48;

// ---- Strike message (code 13) and the striking object ----
constexpr u32 STRIKE_STRIKER = 36, STRIKE_SIDE = 40, STRIKE_AMOUNT = 44, STRIKE_DATA = 48;
constexpr u32 STRIKE_FLAGS = 52, STRIKE_TIP = 64, STRIKE_START = 80, STRIKE_POINT = 96;
constexpr u32 STRIKE_RADIUS = 116, STRIKE_PLAIN = 120;
constexpr u32 STRIKER_KIND = 220, STRIKER_STICK_RECORD = 1024, STRIKER_DATA = 1028;
constexpr u32 STRIKER_SLOT_TURNED = 68, STRIKER_SLOT_LANDED = 76, STRIKER_SLOT_STUCK = 80;
// The code-16 message a striker with a damage kind becomes (112 bytes).
constexpr u32 KHIT_CODE = 16, KHIT_BYTES = 112, KHIT_TABLE = 0x393c50;
constexpr u32 KHIT_ATTACKER = 32, KHIT_AMOUNT = 36, KHIT_DATA = 40, KHIT_FLAGS = 44;
constexpr u32 KHIT_KIND = 48, KHIT_BYTE = 52, KHIT_POINT = 64, KHIT_DIRECTION = 80;
// The damage report (code 22, 40 bytes) the attacker receives.
constexpr u32 DREPORT_CODE = 22, DREPORT_BYTES = 40, DREPORT_TABLE = 0x393c60;
constexpr u32 DREPORT_VICTIM = 32, DREPORT_REMOVED = 36;

// ---- Hit sound tables (category 9: +4 count, +8 entries of 100 bytes) ----
constexpr u32 HSOUND_CATEGORY = 9, HSOUND_COUNT = 4, HSOUND_ENTRIES = 8, HSOUND_BYTES = 100;
constexpr u32 HSOUND_IDS = 0, HSOUND_DAMAGE = 68, HSOUND_NO_DAMAGE = 76, HSOUND_ALTERNATE = 84;
constexpr u32 HSOUND_GUARD = 92;

// ---- Game data ----
constexpr u32 LO_DESC_KIND_OBJECT = 0x36f448, LO_DESC_ST13 = 0x38b160;
constexpr u32 LO_HIT_EVENT = 0x36e9b8, LO_HIT_EVENT_FULL = 0x36e9d0, LO_HIT_EVENT_PIERCING = 0x36e9f0;
constexpr u32 LO_HIT_EVENT_DAMAGED = 0x36ea08, LO_HIT_EVENT_ATTACKER = 0x36ea18;
constexpr u32 LO_HIT_EVENT_ATTACKER_DAMAGED = 0x36ea28, LO_HIT_FUNCTION = 0x36ea38;
constexpr u32 LO_HIT_FUNCTION_ATTACKER = 0x36ea40, LO_HIT_NEARBY_MARKED = 0x36ea50;
constexpr u32 LO_HIT_NEARBY_PIERCING = 0x36ea70, LO_HIT_NEARBY_FULL = 0x36ea90;
constexpr u32 LO_HEALTH_EVENT_75 = 0x36eaa0, LO_HEALTH_EVENT_50 = 0x36eac0, LO_HEALTH_EVENT_25 = 0x36eae0;
constexpr u32 LO_DAMAGE_FUNCTION = 0x36eaf8;

// The camera director's slow-motion focus on an object (declared here: the path controllers'
// header clashes with the state handlers').
void ctrl_start_slowmo_focus(GuestContext& c, u32 set, u32 object);

// Timed reactions.
void lobj_start_reaction(GuestContext& c, u32 object, u32 source, u32 data);
void lobj_reaction_begin(GuestContext& c, u32 object, u32 source, s32 count, s32 damage, s32 effect,
                         s32 jitter, f32 interval);
// A reaction from the attacker's weapon slot holding the hitting object of message `m`.
void lobj_weapon_slot_reaction(GuestContext& c, u32 object, u32 m);
// Hit messages.
void lobj_msg_area_hit(GuestContext& c, u32 object, u32 m);
void lobj_msg_hit(GuestContext& c, u32 object, u32 m);
void lobj_msg_contact_hit(GuestContext& c, u32 object, u32 m);
void lobj_msg_ranged_hit(GuestContext& c, u32 object, u32 m);
void lobj_msg_probe_hit(GuestContext& c, u32 object, u32 m);
void lobj_msg_hit_sourceless(GuestContext& c, u32 object, u32 m);
void lobj_msg_direct_damage(GuestContext& c, u32 object, u32 m);
void lobj_msg_hit_notify(GuestContext& c, u32 object, u32 m);
// Strike messages.
void lobj_msg_strike(GuestContext& c, u32 object, u32 m);
void lobj_strike_model(GuestContext& c, u32 object, u32 m);
void lobj_strike_plain(GuestContext& c, u32 object, u32 m);
void lobj_strike_kind(GuestContext& c, u32 object, u32 m, u32 p1, u32 p2, u32 direction, f32 fraction);
// Hit response and its tests.
u32 lobj_take_hit(GuestContext& c, u32 object, u32 attacker, u32 hitter, s32 amount, u32 data,
                  u32 flags, u32 contact, u32 has_direction);
// The hit response with a contact point and a direction (the two words past the registers, put
// on the stack here).
u32 lobj_take_hit_at(GuestContext& c, u32 object, u32 attacker, u32 hitter, s32 amount, u32 data, u32 flags,
                     u32 contact, u32 point, u32 direction);
u32 lobj_take_hit_simple(GuestContext& c, u32 object, u32 attacker, u32 hitter, s32 amount, u32 data,
                         u32 flags, u32 contact);
// The contact flags of a contact-data record, 0 without one: one body for the props' entry and
// the large object's, in guest/script_types_3.
u32 stb1_get128_or_zero(GuestContext& c, u32 record);
inline u32 lobj_get128_or_zero(GuestContext& c, u32 data) { return stb1_get128_or_zero(c, data); }
u32 lobj_immune_test(GuestContext& c, u32 object, u32 flags);
u32 lobj_gate_test_b(GuestContext& c, u32 object, u32 flags);
u32 lobj_gate_test_c(GuestContext& c, u32 object, u32 flags);
u32 lobj_streak_guard(GuestContext& c, u32 object, u32 attacker);
u32 lobj_both_side_below2(GuestContext& c, u32 object, u32 other);
u32 lobj_light_reaction_test(GuestContext& c, u32 object, u32 flags, u32 contact);
// Damage and health.
s32 lobj_apply_damage(GuestContext& c, u32 object, u32 attacker, u32 data, s32 amount, u32 flags);
// Hit sound and rumble.
void lobj_hit_sound(GuestContext& c, u32 object, u32 data, u32 alternate, u32 no_damage);
// A positional sound (bank, event) at the object, fire and forget; the request's two level words
// are left as the stack holds them.
void lobj_sound_at(GuestContext& c, u32 object, u32 bank, u32 event);
u32 lobj_guard_part_present(GuestContext& c, u32 object);
void lobj_hit_rumble(GuestContext& c, u32 unused, u32 object);
void lobj_rumble_pad(GuestContext& c, u32 object, f32 strength, f32 seconds);
// Weapon sweep and part hit effects.
s32 lobj_sweep_parts(GuestContext& c, u32 object, u32 matrix, u32 previous, u32 far_end, u32 near_end,
                     s32 samples, u32 point_out);
void lobj_part_hit_effect(GuestContext& c, u32 object, s32 effect, s32 part, u32 direction);

}  // namespace guest
