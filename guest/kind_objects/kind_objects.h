// The kind objects: short-lived shots and pieces that live in the 32 fixed blocks of the kind
// slot pool. The base class KindObject (construction, its pool elements and volume, the link
// record others follow it by, link notices, teardown, the owner, target release and flight
// sound), the slot pool with its take, eviction, release and sweep, and the queries over the
// live kind objects of one owner id. Record layouts are field offsets.
//
// The classes' operations are reached through their tables: those of KindObject (0x394500),
// Kind0Object (0x3943f0) and Kind3Object (0x394570) are the game's, each operation bound to the
// word its slot holds (GUEST_SLOT next to the operation), the last two naming KindObject's as
// their parent (GUEST_TABLE_PARENT); kinds 1, 2, 5, 6 and 7 store tables the run-time builds from
// their parent's (GUEST_TABLE beside their constructors).
#pragma once
#include "guest/sound/sound.h"
#include "runtime/core/guest.h"
#include "runtime/core/owned_memory.h"

namespace guest {

// ---- KindObject (in a 1552-byte slot block; the base uses the first 1164 bytes) ----
constexpr u32 KOB_CLASS = 0x36f448, KOB_VTABLE_ADDRESS = 0x394500;
constexpr u32 KOB_DESCRIPTOR = 8, KOB_NAME = 12, KOB_NAME_HASH = 16, KOB_VTABLE = 24;
constexpr u32 KOB_LINKED = 36, KOB_MATRIX = 48, KOB_POSITION = 112, KOB_VECTOR2 = 128;
constexpr u32 KOB_HELPER_A = 176, KOB_HELPER_B = 180;
constexpr u32 KOB_VOLUME = 192, KOB_RUN_TIME = 196, KOB_FLIGHT_TIME = 200, KOB_LIFETIME = 204;
constexpr u32 KOB_AGE = 208, KOB_FINISHED = 212, KOB_BROKEN = 213, KOB_GRACE = 216;
constexpr u32 KOB_ARG6 = 220, KOB_DRAW_ITEM = 224, KOB_RESOURCE = 324, KOB_DRAW_SCALE = 416;
constexpr u32 KOB_BODY_NODES = 420, KOB_BODY_HEAD = 424, KOB_BODY_TAIL = 428;
constexpr u32 KOB_ATTACH_COUNT = 432, KOB_ATTACH_MATRICES = 448, KOB_PROBE_POSITION = 960;
constexpr u32 KOB_HELPER_MID = 976, KOB_SPEED = 980, KOB_RANGE = 984, KOB_EXTRA = 988;
constexpr u32 KOB_EXTRA_FLOATS = 992, KOB_FILTER_A = 1004, KOB_FILTER_B = 1008;
constexpr u32 KOB_COLL_FLAGS = 1012, KOB_GROUP = 1016, KOB_DAMAGE_SCALE = 1020;
constexpr u32 KOB_DEFINITION = 1024, KOB_ROW3 = 1028, KOB_WORD1032 = 1032, KOB_WORD1036 = 1036;
constexpr u32 KOB_OWNER = 1040, KOB_OWNER_CHECK = 1044, KOB_OWNER_ID = 1048, KOB_EFFECT = 1052;
constexpr u32 KOB_LINK = 1056, KOB_LINK_SIDE = 1080, KOB_LISTENERS = 1084, KOB_HIT_POINT = 1120;
constexpr u32 KOB_TARGET = 1136, KOB_ELEMENT = 1140, KOB_STATE = 1144, KOB_STATE_TIMER = 1148;
constexpr u32 KOB_PULSE_TIMER = 1152, KOB_SOUND = 1156, KOB_AUX = 1160, KOB_BYTES = 1164;
constexpr u32 KOB_ATTACH_MAX = 8;
constexpr f32 KOB_GRACE_START = 0.25f, KOB_WORD1032_START = 10.0f;

// Operations of the object's table (+24), by byte offset.
constexpr u32 KOB_SLOT_END = 8, KOB_SLOT_PLACED = 12, KOB_SLOT_DETACH = 20, KOB_SLOT_FIX_TO = 28;
constexpr u32 KOB_SLOT_MESSAGE = 32, KOB_SLOT_LINKED_IN = 36, KOB_SLOT_UNLINKED = 40;
constexpr u32 KOB_SLOT_SET_LINKED = 44, KOB_SLOT_INIT = 56, KOB_SLOT_OFFER = 60;
constexpr u32 KOB_SLOT_MOTION = 64, KOB_SLOT_DEFLECT = 68, KOB_SLOT_IMPACT = 76;
constexpr u32 KOB_SLOT_START = 92, KOB_SLOT_COLLIDE = 96, KOB_SLOT_FLY = 100;
constexpr u32 KOB_SLOT_DRAW_MATRIX = 104;
// The family's own code lies between its first and last documented entries (the slot pool's
// start, kind 3's flight step). The operations of the object's life are bound to the words
// their slots hold only there: outside it, a slot's word may be the operation of a base class
// that other classes share. The tables the run-time builds hold them as their own.
constexpr u32 KOB_CODE_FIRST = 0x188950, KOB_CODE_LAST = 0x18cb10;
constexpr GuestSlotRef KOB_END_OP = guest_slot_in_code(KOB_SLOT_END, KOB_CODE_FIRST, KOB_CODE_LAST);
constexpr GuestSlotRef KOB_MESSAGE_OP = guest_slot_in_code(KOB_SLOT_MESSAGE, KOB_CODE_FIRST, KOB_CODE_LAST);
constexpr GuestSlotRef KOB_ENTER_OP = guest_slot_in_code(KOB_SLOT_LINKED_IN, KOB_CODE_FIRST, KOB_CODE_LAST);
constexpr GuestSlotRef KOB_LEAVE_OP = guest_slot_in_code(KOB_SLOT_UNLINKED, KOB_CODE_FIRST, KOB_CODE_LAST);
// Two operations other classes call on a kind object, bound the same way: a large object's
// strike calls +80 to fix a sticking striker to the model point it struck, and its release
// command calls +72 before +20 to let an attached object go.
constexpr u32 KOB_SLOT_RELEASE_ATTACHED = 72, KOB_SLOT_STICK = 80;
constexpr GuestSlotRef KOB_RELEASE_ATTACHED_OP = guest_slot_in_code(KOB_SLOT_RELEASE_ATTACHED, KOB_CODE_FIRST, KOB_CODE_LAST);
constexpr GuestSlotRef KOB_STICK_OP = guest_slot_in_code(KOB_SLOT_STICK, KOB_CODE_FIRST, KOB_CODE_LAST);
// The bytes of a parent's table a built table copies: slots +0 to +116, the highest one any code
// calls through a kind object's table (kind 3's tail hit). The update slot, found at load, is one
// of the KindObject table's, which ends before the Kind3Object table begins, 112 bytes on.
constexpr u32 KOB_TABLE_BYTES = 120;
// The transform helpers' operations (their table at +0): attach under another, local matrix.
constexpr u32 KOB_HELPER_SLOT_ATTACH = 8, KOB_HELPER_SLOT_LOCAL = 20;

// The link record's registry (LinkSet) and its attach operation; the record's component key.
constexpr u32 KOB_LINK_SET = 0x5c7210, KOB_LINK_SET_SLOT_ATTACH = 8, KOB_LINK_KEY = 12;
// The world's pools the object takes from: 188-byte update subscriptions and 272-byte volumes.
constexpr u32 KOB_ELEMENT_POOL = 0x3a99e0, KOB_VOLUME_POOL = 0x3a9760;
// The subscription's callback 3, which the update pass calls each frame with the time step, and
// the volume's draw callback (+84), which the view pass calls on the owner with the camera and
// clip flags: member-function records, the game's own records of them not located. The
// subscription calls the object's per-frame update through its own table; the volume's record
// names the drawing step, kobj_draw, at the entry the run-time gives it.
constexpr u32 KOB_ELEMENT_UPDATE = 3, KOB_VOLUME_DRAW = 84, KOB_VOLUME_LINKED = 180;
constexpr u32 KOB_DRAW_ENTRY = owned::KOBJ_DRAW_ENTRY;

// Drawing: the collision volume's ground colour, its two fade factors and option byte; a
// matrix of a resource part; the ground probe's drop, triangle mask and the move that re-probes.
constexpr u32 KOB_VOLUME_COLOUR = 32, KOB_VOLUME_FADE_A = 56, KOB_VOLUME_FADE_B = 60;
constexpr u32 KOB_VOLUME_OPTION = 68, KOB_PART_MATRIX = 48, KOB_PROBE_MASK = 160;
constexpr f32 KOB_PROBE_DROP = -50.0f, KOB_PROBE_MOVE = 0.0001f;
// Pieces: the auxiliary record's resource word, a resource's part count, the blast point's
// depth below the object.
constexpr u32 KOB_AUX_RESOURCE = 20, KOB_RES_PART_COUNT = 16;
constexpr f32 KOB_BLAST_DEPTH = 5.0f, KOB_BREAK_EXTRA_LIFE = 5.0f;
// Creation by kind number (kinds 4 and 8 are classes of script_types_4); the game clock
// (seconds) that stamps a slot.
constexpr u32 KOB_KIND_COUNT = 9, KSLOT_CLOCK = 0x399928;
// States of +1144.
constexpr u32 KOB_STATE_FLIGHT = 0, KOB_STATE_ATTACHED = 1, KOB_STATE_STOPPED = 2;
constexpr u32 KOB_STATE_WAIT = 3, KOB_STATE_ZONE = 4, KOB_STATE_PIECES = 5, KOB_STATE_FINISH = 6;

// ---- KindDefinition (category 5, 212 bytes) fields the base reads ----
constexpr u32 KDEF_ELEVATION = 48, KDEF_SPIN = 52, KDEF_GRAVITY = 56, KDEF_DEFLECT_DIVISOR = 72;
constexpr u32 KDEF_COLLIDES = 196;
constexpr u32 KDEF_PIECE_IMPULSE = 76, KDEF_IMPACT_BANK = 116, KDEF_IMPACT_EVENT = 120;
constexpr u32 KDEF_LAUNCH_A = 124, KDEF_LAUNCH_B = 128;
constexpr u32 KDEF_LENGTH = 60, KDEF_HIDES_TARGET = 188, KDEF_BYTE192 = 192;
constexpr u32 KDEF_SOUND_BANK = 108, KDEF_SOUND_EVENT = 112, KDEF_FLIGHT_SOUND = 195;
constexpr u32 KDEF_HEIGHT_LOW = 152, KDEF_HEIGHT_HIGH = 156, KDEF_DISTANCE_LOW = 160;
constexpr u32 KDEF_DISTANCE_HIGH = 164;

// Initialisation, update and impact.
constexpr u32 KDEF_KIND = 36, KDEF_ROW_ID = 40, KDEF_SPEED = 44, KDEF_RANGE = 64, KDEF_LIFETIME = 68;
constexpr u32 KDEF_EFFECT = 96, KDEF_IMPACT_EFFECT = 104, KDEF_TIMER_DURATION = 168;
constexpr u32 KDEF_TIMER_EFFECT = 172, KDEF_ZONE_DURATION = 176, KDEF_ZONE_EFFECT = 180;
constexpr u32 KDEF_ZONE_ROW = 184, KDEF_WIDE_FLAGS = 189, KDEF_OBJECT_HIT_ENDS = 190;
constexpr u32 KDEF_WORLD_HIT_STOPS = 191, KDEF_NO_AUX = 193, KDEF_WORLD_HIT_ZONE = 194;
constexpr u32 KDEF_NOTIFY_HIT = 197, KDEF_CANDIDATE = 198, KDEF_VIEW_LIMITED = 200;
constexpr u32 KDEF_HIT_BYTE = 201, KDEF_FADE = 202;
constexpr u16 KOB_SURFACE_MARKED = 8;  // bit of a hit triangle's flags

// ---- Category-3 row (damage and zone values) fields the family reads ----
constexpr u32 KROW_FLAGS = 36, KROW_DAMAGE = 40, KROW_AREA_WORD = 44, KROW_RADIUS = 48;
constexpr u32 KROW_STRENGTH = 52, KROW_AREA2_WORD = 68, KROW_AREA2_RADIUS = 72;
constexpr u32 KROW_AREA2_STRENGTH = 76, KROW_AREA_SECOND_WORD = 156;
constexpr u32 KOB_ROW_CATEGORY = 3;

// Collision flag words of the kinds' queries: the base, the widened form, with a group.
constexpr u32 KOB_COLL_BASE = 0x2408, KOB_COLL_WIDE = 0x204, KOB_COLL_GROUP = 8, KOB_COLL_GROUP_WIDE = 7;
constexpr f32 KOB_INIT_STEP = 9.999999974752427e-07f;  // the first flight and collision steps
// The zone phase: pulse period, the bodies' filter mask; the pieces' fall.
constexpr f32 KOB_PULSE_PERIOD = 0.125f, KOB_PIECE_GRAVITY = -32.7f, KOB_BREAK_LIFE = 5.0f;
constexpr u32 KOB_ZONE_MASK = 15;
// Large owners: the operation that gives the damage scale; their spawned-owner bit of +494.
constexpr u32 KOB_LO_SLOT_SCALE = 332;
constexpr u8 KOB_LO_SPAWNED = 0x04;
// The script object word of a large owner's component record, and the engine configuration's
// variable that names the launch event that script is told of (the game's text is not located).
constexpr u32 KOB_LO_COMPONENT_SCRIPT = 4;
inline constexpr char KOB_LAUNCH_EVENT_VAR[] = "launch_event_name";

// Targets the aim code tells apart: large objects (their world matrix through the large
// object's own routine) and scripted props.
constexpr u32 KOB_LARGE_CLASS = 0x36e900;

// The audible range of the flight sound: the sound manager's audible range word.
constexpr u32 KOB_SOUND_RANGE = SOUND_MANAGER + SM_AUDIBLE_RANGE;

// ---- ObjMessage records the family sends ----
constexpr u32 KMSG_TABLE = 0, KMSG_KIND = 4, KMSG_SIZE = 6, KMSG_ZERO = 8, KMSG_PAYLOAD = 32;
// Link notice (kind 23, 40 bytes): +32 the sender, +36 the code.
constexpr u32 KNOTE_TABLE = 0x392f80, KNOTE_KIND = 23, KNOTE_BYTES = 40;
constexpr u32 KNOTE_SENDER = 32, KNOTE_CODE = 36;
constexpr u32 KNOTE_GONE = 0, KNOTE_TAKEN = 1, KNOTE_RELEASED = 2;

// The messages of hits, area damage, zone pulses and owner and target notices. Only the zone
// pulse's class table is known; the others carry MSG_NO_TABLE (guest/script/script.h): their
// receivers dispatch on the kind, and a receiver that passes one on calls nothing through it.
constexpr u32 KHM_KIND = 13, KHM_BYTES = 128, KHM_OWNER = 32, KHM_SENDER = 36;
constexpr u32 KHM_GROUP = 40, KHM_DAMAGE = 44, KHM_ROW = 48, KHM_FLAGS = 52, KHM_POSITION = 64;
constexpr u32 KHM_PREVIOUS = 80, KHM_NORMAL = 96, KHM_T = 112, KHM_WORD116 = 116, KHM_BYTE120 = 120;
constexpr u32 KHM_BEHIND = 0x400;
constexpr u32 KAM_KIND = 14, KAM_BYTES = 60, KAM_OWNER = 32, KAM_SENDER = 36;
constexpr u32 KAM_GROUP = 40, KAM_DAMAGE = 44, KAM_ROW = 48, KAM_WORD1 = 52, KAM_WORD2 = 56;
constexpr u32 KNH_KIND = 17, KNH_BYTES = 48, KNH_OWNER = 32;
constexpr u32 KZP_TABLE = 0x3944e0, KZP_KIND = 18, KZP_BYTES = 48, KZP_SENDER = 32, KZP_WORD = 36;
constexpr u32 KZP_ROW = 40, KZP_FLAGS = 44;
constexpr u32 KON_KIND = 26, KON_BYTES = 48, KON_POSITION = 32;
constexpr u32 KTN_KIND = 27, KTN_BYTES = 40, KTN_OWNER = 32, KTN_OBJECT = 36;

// ---- SoundRequest as the family fills it ----
constexpr u32 KSND_POSITION = 0, KSND_WORD16 = 16, KSND_BANK = 28, KSND_EVENT = 32, KSND_BYTE36 = 36;
constexpr u32 KSND_BYTES = 48, KSND_LAUNCH = 3;

// ---- KindSlot (24 bytes) and the slot pool's statics ----
constexpr u32 KSLOT_LINKED = 0, KSLOT_NEXT = 4, KSLOT_PREV = 8, KSLOT_OBJECT = 12;
constexpr u32 KSLOT_BLOCK = 16, KSLOT_TIME = 20, KSLOT_BYTES = 24;
constexpr u32 KSLOT_COUNT = 32, KSLOT_BLOCK_BYTES = 1552;
// The used and free lists and the records, where the game's static data keeps them.
constexpr u32 KSLOT_USED = 0x3acb88, KSLOT_FREE = 0x3acb98, KSLOT_RECORDS = 0x3acbc0;
// The two counts and the blocks, which only the pool's own code reads, in the run-time's memory;
// the blocks 16-byte aligned for the objects' vectors.
constexpr u32 KSLOT_IN_USE = owned::KSLOT_POOL, KSLOT_FREE_COUNT = owned::KSLOT_POOL + 4;
constexpr u32 KSLOT_BLOCKS = owned::KSLOT_POOL + 16;
static_assert(KSLOT_BLOCKS + KSLOT_COUNT * KSLOT_BLOCK_BYTES <= owned::KSLOT_POOL_END);
// DList header words.
constexpr u32 KLIST_COUNT = 0, KLIST_HEAD = 4, KLIST_TAIL = 8;
constexpr f32 KSLOT_NO_TIME = 999999.0f;
// The records' destructor, which the array destructor runs on each.
constexpr u32 KSLOT_RECORD_DTOR = 0x1891c0;

// ---- Base class ----
u32 kobj_ctor(GuestContext& c, u32 object);
void kobj_create_volumes(GuestContext& c, u32 object);
void kobj_release_volumes(GuestContext& c, u32 object);
void kobj_link_attach(GuestContext& c, u32 object);
s32 kobj_on_message(GuestContext& c, u32 object, u32 message);
void kobj_shutdown(GuestContext& c, u32 object);
// The object entering the world (+36, right after it is linked into the global object list):
// its subscription and volume, then its link record. Leaving it (+40): kobj_release_volumes.
void kobj_enter_world(GuestContext& c, u32 object);
// Fills an ObjMessage header (class table, kind, size, six zero words) at `message`.
void kobj_message_header(u32 message, u32 table, u16 kind, u16 size);
// Sends `receiver` a link notice from `sender` with `code`.
void kobj_send_link_notice(GuestContext& c, u32 receiver, u32 sender, u32 code);
// Hands `receiver` the message through its message operation: its answer.
s32 kobj_send_message(GuestContext& c, u32 receiver, u32 message);
// Fills a SoundRequest at the object's position.
void kobj_sound_request(u32 request, u32 object, u32 word16, u32 bank, u32 event);
// An effect of type `id` at `position`, turned and linked as the object: its handle.
u32 kobj_effect_create(GuestContext& c, u32 object, s32 id, u32 position);
// Releases the object's effect (0 after) with the release mode.
void kobj_effect_release(GuestContext& c, u32 object, u32 mode);

// ---- Definition readers ----
u32 kobj_get_target(GuestContext& c, u32 object);  // 0 while the definition hides it
f32 kobj_get_length(GuestContext& c, u32 object);
u32 kobj_get_def_byte192(GuestContext& c, u32 object);

// ---- Owner, target link and flight sound ----
u32 kobj_get_owner(GuestContext& c, u32 object);
void kobj_release_target(GuestContext& c, u32 object);
void kobj_flight_sound_update(GuestContext& c, u32 object);

// ---- Moves between states from outside the update ----
// The camera (entry 0 of the one-slot object table) and the view test's sphere.
constexpr u32 KOB_CAMERA_FRUSTUM = 32;
constexpr f32 KOB_VIEW_RADIUS = 0.3f;
u32 objslot_get(GuestContext& c, s32 index);
void kobj_finish(GuestContext& c, u32 object);
s32 kobj_visible_check(GuestContext& c, u32 object, f32 dt);  // 0 once out of view too long
void kobj_attach_to(GuestContext& c, u32 object, u32 other, u32 word, u32 matrix);
void kobj_release_attached(GuestContext& c, u32 object);

// ---- Drawing ----
void kobj_draw(GuestContext& c, u32 object, u32 type, u32 flags);
void kobj_get_draw_matrix(GuestContext& c, u32 object, u32 out);
void kobj_update_attachments(GuestContext& c, u32 object);

// ---- Model parts and pieces ----
void kobj_set_aux_resource(GuestContext& c, u32 object, u32 record);
void kobj_make_pieces(GuestContext& c, u32 object);
void kobj_burst_pieces(GuestContext& c, u32 object, u32 direction);
// Not a guest entry: the object's motion, as its class's motion operation gives it; a class whose
// table has none there (0) has no motion: the zero vector, written at `none` (16 bytes the caller
// gives), one line.
u32 kobj_motion(GuestContext& c, u32 object, u32 none);
void kobj_extend_lifetime(GuestContext& c, u32 object, f32 extra);
void kobj_enter_state2(GuestContext& c, u32 object);

// ---- Breaking apart, the launch sound, the copy sent back ----
void kobj_break_apart(GuestContext& c, u32 object, u32 normal);
void kobj_play_launch_sound(GuestContext& c, u32 object);
u32 kobj_spawn_copy(GuestContext& c, u32 object, u32 ignored, u32 new_owner);

// ---- Creation by kind number ----
u32 kobj_create(GuestContext& c, u32 owner, u32 placement, u32 target, u32 definition, u32 aux,
                s32 arg6, s32 arg7, u32 extra, f32 scale, f32 speed, f32 range, f32 f4, f32 f5, f32 f6);

// ---- Initialisation, per-frame update, impact and area damage ----
void kobj_init(GuestContext& c, u32 object, u32 owner, u32 placement, u32 target, u32 definition,
               u32 aux, s32 arg6, s32 arg7, u32 extra, f32 scale, f32 speed, f32 range, f32 f4,
               f32 f5, f32 f6);
// kobj_init as the table's +56 is called: the ninth argument, the extra record, in the caller's
// outgoing stack area.
void kobj_init_op(GuestContext& c, u32 object, u32 owner, u32 placement, u32 target,
                  u32 definition, u32 aux, s32 arg6, s32 arg7, f32 scale, f32 speed, f32 range,
                  f32 f4, f32 f5, f32 f6);
void kobj_start_effect(GuestContext& c, u32 object);
void kobj_update(GuestContext& c, u32 object, f32 dt);
void kobj_on_impact(GuestContext& c, u32 object, u32 other);
void kobj_notify_hit(GuestContext& c, u32 object, u32 query);
void kobj_area_damage(GuestContext& c, u32 object, u32 unused, u32 word1, u32 word2, f32 radius,
                      f32 strength);
// The hit message a head hit sends the body's object `receiver`; the answer of its handler.
s32 kobj_send_hit_message(GuestContext& c, u32 object, u32 receiver, u32 query, u32 word116);
// After a world hit that stopped it: state 2 when the definition asks and the surface is marked.
void kobj_stop_on_marked_surface(GuestContext& c, u32 object, u32 query);
// Whether the object at `sender` lies behind `receiver` (the receiver's heading at +136).
bool kobj_from_behind(GuestContext& c, u32 receiver, u32 sender_position);

// ---- Kind0Object: the ballistic kind (base of kinds 1, 2, 6, 7 and 8) ----
constexpr u32 KOB0_VTABLE_ADDRESS = 0x3943f0;
constexpr u32 K0_START = 1168, K0_AIM = 1184, K0_PREVIOUS = 1200, K0_LAUNCH_VELOCITY = 1216;
constexpr u32 K0_VELOCITY = 1232, K0_SLOT_ON_HIT = 108;
constexpr u32 K0_QUERY_BODY_EXCLUDE = 0x40000, K0_QUERY_TRI_EXCLUDE = 0x40b0;
u32 kobj0_ctor(GuestContext& c, u32 memory);
void kobj0_launch(GuestContext& c, u32 object);
void kobj0_flight_step(GuestContext& c, u32 object, f32 dt);
s32 kobj0_collide_step(GuestContext& c, u32 object, f32 dt);
void kobj0_deflect_motion(GuestContext& c, u32 object, u32 normal, f32 fraction);
void kobj0_get_draw_matrix(GuestContext& c, u32 object, u32 out);
// The ballistic launch of kinds 0, 2 and 3: whether it leads a large object, measures the
// distance to a target in the plane, turns the speed form's whole local velocity; where the
// launch and current velocities go.
struct KobjLaunchForm {
  bool leads, horizontal, turned;
  u32 launch_velocity, velocity;
};
void kobj_ballistic_launch(GuestContext& c, u32 object, const KobjLaunchForm& form);
// The segment test from `from` to `to` with the object's filter words and `flags`, run on `q`.
void kobj_segment_query(GuestContext& c, u32 object, u32 q, u32 from, u32 to, u32 flags);
// The spinning draw matrix of kinds 0, 3 and 5: fixed to another object, flipped end over end,
// or turning at `spin` radians a second.
void kobj_draw_spin(GuestContext& c, u32 object, u32 out, f32 spin, bool flipped);
void kobj0_init(GuestContext& c, u32 object, u32 owner, u32 placement, u32 target, u32 definition,
                u32 aux, s32 arg6, s32 arg7, u32 extra, f32 scale, f32 speed, f32 range, f32 f4,
                f32 f5, f32 f6);
void kobj0_init_op(GuestContext& c, u32 object, u32 owner, u32 placement, u32 target,
                   u32 definition, u32 aux, s32 arg6, s32 arg7, f32 scale, f32 speed, f32 range,
                   f32 f4, f32 f5, f32 f6);  // the ninth argument on the stack, as kobj_init_op
void kobj0_on_impact(GuestContext& c, u32 object, u32 other);
void kobj0_on_hit(GuestContext& c, u32 object, u32 query);
// A head hit of kinds 0 and 3: the hit notice, then the world hit's deflection or stop, or the
// body's hit message (its word +116 given) and a deflection when the body refuses it.
void kobj_head_hit(GuestContext& c, u32 object, u32 query, u32 word116);

// ---- Kind2Object: kind 0 leading a moving large object (a built table) ----
constexpr u32 KOB2_VTABLE_ADDRESS = owned::KIND2_TABLE;
u32 kobj2_ctor(GuestContext& c, u32 memory);
void kobj2_launch(GuestContext& c, u32 object);
u32 kobj2_get_motion(GuestContext& c, u32 object);

// ---- Kind1Object: homing at constant speed (a built table) ----
constexpr u32 KOB1_VTABLE_ADDRESS = owned::KIND1_TABLE;
constexpr u32 KDEF_TURN_RATE = 80, KDEF_RELEASE_DISTANCE = 84;
u32 kobj1_ctor(GuestContext& c, u32 memory);
void kobj1_launch(GuestContext& c, u32 object);
void kobj1_flight_step(GuestContext& c, u32 object, f32 dt);
void kobj1_deflect_motion(GuestContext& c, u32 object, u32 normal, f32 fraction);

// ---- Kind6Object: straight on, speeding up (a built table) ----
constexpr u32 KOB6_VTABLE_ADDRESS = owned::KIND6_TABLE;
constexpr f32 K6_START_SPEED = 2.0f;
u32 kobj6_ctor(GuestContext& c, u32 memory);
void kobj6_retarget(GuestContext& c, u32 object);
void kobj6_move_step(GuestContext& c, u32 object, f32 dt);

// ---- Kind3Object: head and tail on a ballistic arc ----
constexpr u32 KOB3_VTABLE_ADDRESS = 0x394570;
// The per-frame update's slot: where the Kind3Object table holds kobj3_update's entry, the slot
// that holds kobj_update in the KindObject table (found once the executable is loaded).
constexpr u32 KOB3_UPDATE_ENTRY = 0x18bdb0;
constexpr GuestSlotRef KOB_UPDATE_SLOT = guest_slot_holding(KOB3_VTABLE_ADDRESS, KOB3_UPDATE_ENTRY);
constexpr u32 K3_START = 1168, K3_AIM = 1184, K3_PREVIOUS = 1200, K3_TAIL = 1216;
constexpr u32 K3_TAIL_PREVIOUS = 1232, K3_LAUNCH_VELOCITY = 1248, K3_VELOCITY = 1264;
constexpr u32 K3_TAIL_LAUNCH_VELOCITY = 1280, K3_TAIL_VELOCITY = 1296, K3_TAIL_TIME = 1312;
constexpr u32 K3_TANGENT_KICK = 1316;
constexpr u32 K3_SLOT_ON_HEAD_HIT = 108, K3_SLOT_DEFLECT_TAIL = 112, K3_SLOT_ON_TAIL_HIT = 116;
constexpr u32 K3_TAIL_FLAGS_CLEAR = 7;
u32 kobj3_ctor(GuestContext& c, u32 memory);
void kobj3_launch(GuestContext& c, u32 object);
void kobj3_flight_step(GuestContext& c, u32 object, f32 dt);
void kobj3_update(GuestContext& c, u32 object, f32 dt);
void kobj3_get_draw_matrix(GuestContext& c, u32 object, u32 out);
void kobj3_deflect_motion(GuestContext& c, u32 object, u32 surface, f32 unused);
void kobj3_deflect_tail(GuestContext& c, u32 object, u32 surface, f32 unused);
s32 kobj3_collide_step(GuestContext& c, u32 object, f32 dt);
void kobj3_on_head_hit(GuestContext& c, u32 object, u32 query);
void kobj3_on_tail_hit(GuestContext& c, u32 object, u32 query);

// ---- Kind5Object: kind 3 drawn flipped once deflected (a built table) ----
constexpr u32 KOB5_VTABLE_ADDRESS = owned::KIND5_TABLE, K5_DEFLECTED = 1328;
u32 kobj5_ctor(GuestContext& c, u32 memory);
void kobj5_deflect_motion(GuestContext& c, u32 object, u32 surface, f32 value);
void kobj5_deflect_tail(GuestContext& c, u32 object, u32 surface, f32 value);
void kobj5_get_draw_matrix(GuestContext& c, u32 object, u32 out);
u32 kobj5_get_motion(GuestContext& c, u32 object);

// ---- Kind7Object: along a curved path to its aim point (a built table) ----
constexpr u32 KOB7_VTABLE_ADDRESS = owned::KIND7_TABLE;
constexpr u32 K7_PATH = 1248, K7_POINTS = 1408, K7_PATH_TIME = 1472, K7_OFF_PATH = 1476;
constexpr u32 K7_SLOT_BUILD_PATH = 112, K7_POINT_COUNT = 4, K7_QUERY_FLAGS = 8;
constexpr f32 K7_BEND_DISTANCE = 20.0f, K7_QUERY_RADIUS = 2.0f;
u32 kobj7_ctor(GuestContext& c, u32 memory);
void kobj7_retarget(GuestContext& c, u32 object);
void kobj7_build_path(GuestContext& c, u32 object, u32 from, u32 to);
void kobj7_path_step(GuestContext& c, u32 object, f32 dt);
void kobj7_on_head_hit(GuestContext& c, u32 object, u32 query);

// The straight-ahead point at the range (local (0, -range, 0)) in `out`.
void kobj_point_ahead(GuestContext& c, u32 object, f32 range, u32 out);

// ---- Vector routines (vectors and matrices are guest addresses) ----
void kobj_copy_vec(u32 dst, u32 src);                 // all four words
f32 kobj_vec_length(GuestContext& c, u32 v);           // |v.xyz| through VU0
void kobj_vec_unit(GuestContext& c, u32 out, u32 v);   // v.xyz x (1 / |v|): zero stays zero
f32 kobj_wrap_angle(f32 a);                            // a heading wrapped into (-pi, pi)
f32 kobj_fast_sin(GuestContext& c, f32 x);
f32 kobj_heading_angle(GuestContext& c, f32 x, f32 y);  // about atan2(x, -y)
void kobj_target_point(GuestContext& c, u32 out, u32 target);
void kobj_random_offsets(GuestContext& c, u32 object, u32 out_height, u32 out_distance);
void kobj_aim_point(GuestContext& c, u32 object, u32 from, u32 to, u32 out);
void kobj_deflect_dir(GuestContext& c, u32 object, u32 motion, u32 surface, u32 out);
void kobj_orient_along(GuestContext& c, u32 object, u32 position, u32 direction);
s32 kobj_intercept_point(GuestContext& c, u32 object, u32 target_position, u32 shooter,
                         u32 target_velocity, u32 out, f32 speed);

// ---- Slot pool ----
void kslot_pool_start(GuestContext& c);
void kslot_pool_reset(GuestContext& c);
void kslot_make_free(GuestContext& c, u32 slot);
u32 kslot_take(GuestContext& c);
void kslot_release(GuestContext& c, u32 slot);
void kslot_pool_sweep(GuestContext& c);
u32 kslot_get_block(GuestContext& c, u32 slot);
f32 kslot_get_time(GuestContext& c, u32 slot);
void kslot_set_time(GuestContext& c, u32 slot, f32 time);

// ---- Queries by owner id; the records' exit-time teardown ----
s32 kobj_count_by_owner_id(GuestContext& c, u32 id);
void kobj_average_position_by_owner_id(GuestContext& c, u32 out, u32 id);
void kobj_reverse_by_owner_id(GuestContext& c, u32 id, f32 value);
void kslot_records_destroy(GuestContext& c);

}  // namespace guest
