// Target queries of large objects: the 48-byte query every LargeObject keeps to choose, keep and
// drop the one object it targets, the five kinds of candidate collectors with their in-range
// scan and sector test, the object lists (the targeter list of the key-12 link component among
// them, nodes from one static pool of 320) and script type 17, a small scriptable object that
// can be targeted while it is enabled. Every function is also a guest entry.
#pragma once
#include "guest/state_handlers/state_handlers.h"
#include "guest/world/world.h"
#include "runtime/core/guest.h"

namespace guest {

// ---- ObjKindQuery (48 bytes, at LargeObject +1744) ----
constexpr u32 OKQ_KIND = 0, OKQ_OWNER = 4, OKQ_TARGET = 8, OKQ_ZEROED = 16, OKQ_TIMER = 32;
constexpr u32 OKQ_LOCK = 36, OKQ_SIGHT = 37, OKQ_BYTES = 48;
constexpr u32 OKQ_KIND_NEAREST = 0, OKQ_KIND_FACING = 1, OKQ_KIND_REGISTERED = 2;
constexpr u32 OKQ_KIND_GROUP = 3, OKQ_KIND_ANY_SIDE = 4;
// ObjKindCandidate (12 bytes): an array of 33 on the stack of the query.
constexpr u32 OKC_OBJECT = 0, OKC_SCORE = 4, OKC_NEXT = 8, OKC_BYTES = 12, OKC_MAX = 33;

// TargetNotice: the 40-byte message of code 23 a target change sends.
constexpr u32 TNOTICE_TABLE = 0x392f80, TNOTICE_CODE = 23, TNOTICE_BYTES = 40;
constexpr u32 TNOTICE_OTHER = 32, TNOTICE_KIND = 36;
constexpr u32 TNOTICE_WITHDRAWN = 0, TNOTICE_TARGETED = 1, TNOTICE_RELEASED = 2;
constexpr u32 TNOTICE_REPLACED = 4;
// A notice on the stack, delivered through the receiver's message operation (+32); its answer.
u32 okq_notify(GuestContext& c, u32 receiver, u32 other, u32 kind);

// ---- LargeObject fields and operations the queries use ----
constexpr u32 LOBJ_CLASS = 0x36e900;
// (Position, heading, model, definition, flag byte +494 and the query word: state_handlers.h.)
using state_handlers::LOBJ_DEF, state_handlers::LOBJ_FLAGS494, state_handlers::LOBJ_HEADING,
    state_handlers::LOBJ_MODEL, state_handlers::LOBJ_POSITION, state_handlers::LOBJ_QUERY;
constexpr u32 LOBJ_SENSE_RANGE = 1348, LOBJ_SENSE_ANGLE = 1352, LOBJ_AWARENESS = 1720;
constexpr u8 LOBJ_NO_ENGAGE_PENALTY = 0x08;  // byte +494 bit 3
constexpr u32 LOBJ_SLOT_MESSAGE = 32, LOBJ_SLOT_ACCEPT = 132, LOBJ_SLOT_TARGET = 196;
constexpr u32 LOBJ_SLOT_STATE_TEST = 224, LOBJ_SLOT_PREFERRED = 280;
// Definition record (LargeObject +476).
using state_handlers::LDEF_SIDE;
constexpr u32 LDEF_REQUERY_BASE = 264, LDEF_REQUERY_SPREAD = 268;
// Awareness component (LargeObject +1720): word +8, group object +12; sets through objset_*.
constexpr u32 AWARE_ENGAGED = 8, AWARE_GROUP = 12;
// Awareness set entries: the object they stand for and the flag byte whose bit 6 counts them.
constexpr u32 AWSET_OBJECT = 16, AWSET_FLAGS = 27;
constexpr u8 AWSET_LIVE = 0x40;
// The model-carrying object (LargeObject +468): +96 the object whose position the reach test
// uses; operation +8 of its table (at +0) answers non-zero when no point is to be taken.
constexpr u32 LMODEL_HOLDER = 96, LMODEL_SLOT_BUSY = 8;
// Group object (awareness +12): +196 its ScriptInstance; the instance's member list.
constexpr u32 GROUP_INSTANCE = 196, GROUP_COUNT = 36, GROUP_MEMBERS = 40;
// The state test codes that make the first registered object's target a group (kind 3).
constexpr u32 GROUP_STATE_A = 107, GROUP_STATE_B = 118;

// ---- TargetLink (56 bytes, component key 12) and the registry that links it ----
constexpr u32 COMPONENT_KEY_TARGET = 12;
constexpr u32 TLINK_OWNER = 4, TLINK_KEY = 20, TLINK_SIDE = 24, TLINK_TARGETERS = 28;
constexpr u32 TLINK_LIMIT = 48, TLINK_BYTES = 56;
constexpr u32 TARGET_LINK_REGISTRY = 0x5c7210;
// The relation option byte (set by a native, read by the side tests and the collectors).
constexpr u32 OBJKIND_RELATION_OPTION = 0x3995b4;

// (ObjKindScan, the in-range scan's record: OKS_* of world.h.)

// ---- ObjList (24 bytes) and its 16-byte nodes from the static pool ----
constexpr u32 OBJL_COUNT = 0, OBJL_HEAD = 4, OBJL_TAIL = 8, OBJL_OWNER = 12, OBJL_TIMER = 16;
constexpr u32 OBJL_LIMIT = 20, OBJL_BYTES = 24;
constexpr u32 OBJN_LINKED = 0, OBJN_NEXT = 4, OBJN_PREV = 8, OBJN_OBJECT = 12, OBJN_BYTES = 16;
constexpr u32 OBJL_POOL_NODES = 0x3a80e0, OBJL_POOL_SIZE = 320, OBJL_FREE_LIST = 0x3a94e0;
constexpr u32 OBJL_IN_USE = 0x3995b0, OBJL_FREE_COUNT = 0x399140;

// ---- ScriptType17 (288 bytes) and its module list ----
constexpr u32 ST17_CLASS = 0x369390, ST17_VTABLE = 0x392f30, ST17_BYTES = 288;
constexpr u32 ST17_LINK = 208, ST17_LINK_SIDE = 232, ST17_TARGETERS = 236, ST17_LIMIT = 256;
using state_handlers::ST17_SIDE;
constexpr u32 ST17_LISTED = 268, ST17_NEXT = 272;
constexpr u32 ST17_LIST_HEAD = 0x3995b8;
// Its two native methods: binding tables, pointer-to-member constants and names (game data).
constexpr u32 ST17_INVOKER_TABLE = 0x392f18;
constexpr u32 ST17_MEMBER_A = 0x35b8c8, ST17_MEMBER_B = 0x35b8d8;
constexpr u32 ST17_CLASS_NAME = 0x369398, ST17_METHOD_A = 0x3693a8, ST17_METHOD_B = 0x3693b0;

// ---- candidate collectors ----
void objkind_collect_in_range(GuestContext& c, u32 scan, u32 owner, u32 m1, u8 m2, u8 m4, u8 m8);
u32 objkind_sector_test(GuestContext& c, u32 object, u32 point, f32 heading, f32 radius, f32 height,
                        f32 angle);
void objkind_collect_nearest(GuestContext& c, u32 query, u32 out, u32 count);
void objkind_collect_facing(GuestContext& c, u32 query, u32 out, u32 count);
void objkind_collect_registered(GuestContext& c, u32 query, u32 out, u32 count);
void objkind_collect_group(GuestContext& c, u32 query, u32 out, u32 count);
void objkind_collect_any_side(GuestContext& c, u32 query, u32 out, u32 count);
f32 objkind_facing_score(GuestContext& c, u32 target, u32 origin, u32 facing, f32 ignored);

// ---- object lists ----
void objlist_pool_init(GuestContext& c);
u32 objlist_node_alloc(GuestContext& c);
void objlist_node_free(GuestContext& c, u32 node);
void objlist_init(GuestContext& c, u32 list, u32 owner);
void objlist_free_all(GuestContext& c, u32 list);
u32 objlist_add_unique(GuestContext& c, u32 list, u32 object);
u32 objlist_delete_item(GuestContext& c, u32 list, u32 object);
u32 objlist_unlink_item(GuestContext& c, u32 list, u32 object);
void objlist_insert_by_distance(GuestContext& c, u32 list, u32 node);
void objlist_resort(GuestContext& c, u32 list, f32 dt);
void objlist_pool_destroy(GuestContext& c);

// ---- script type 17 ----
u32 st17_ctor(GuestContext& c, u32 self);
void st17_enable(GuestContext& c, u32 self);
void st17_disable(GuestContext& c, u32 self);
u32 st17_handle_message(GuestContext& c, u32 self, u32 message);
void st17_set_side(GuestContext& c, u32 self);
void st17_bind_natives(GuestContext& c);
void st17_list_link(GuestContext& c, u32 self);
void st17_list_unlink(GuestContext& c, u32 self);
void objkind_module_reset(GuestContext& c);

}  // namespace guest
