// The attacher classes the attachment pool builds by kind in its 128-byte slots: the targeted
// volley, the anchor strike and chain strike, the two fan volleys, the rain, the pair status and
// the aura; their constructors and operations (table of virtual operations at +0), the pool
// node's small operations, the strike message they send, and the forwarding operation of the
// ScriptType35 part objects. Record layouts are field offsets; every function is also a guest
// entry.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// ---- Attacher (common part) and its table's operations ----
constexpr u32 ATC_TABLE = 0, ATC_TARGET = 4, ATC_DONE = 8;
constexpr u32 ATC_SLOT_SETUP = 8, ATC_SLOT_RELEASE = 12, ATC_SLOT_UPDATE = 16, ATC_SLOT_FRAME = 20,
              ATC_SLOT_KIND = 24, ATC_SLOT_LEAVING = 28;
// AttacherNode words the node operations touch.
constexpr u32 ATCN_LINKED = 0, ATCN_NEXT = 4, ATCN_PREV = 8, ATCN_ATTACHER = 12, ATCN_STAMP = 16;

// Kind record (data table 8): sound bank and events, target search, counts, the KindObject
// definition, the strike definition and the effect.
constexpr u32 ATC_KIND_CATEGORY = 8;
constexpr u32 ATKR_BANK = 12, ATKR_START_EVENT = 28, ATKR_FLIGHT_EVENT = 32, ATKR_ANGLE = 56,
              ATKR_RADIUS = 60, ATKR_HEIGHT = 64, ATKR_COUNT = 68, ATKR_FAN = 72, ATKR_KOBJ = 76,
              ATKR_STRIKE = 80, ATKR_EFFECT = 84;
constexpr u32 ATC_STRIKE_CATEGORY = 3, ATC_STRIKE_KOBJ_ID = 40;  // table 5 record's strike id
constexpr u32 ATC_STRIKE_WORD36 = 36, ATC_STRIKE_WORD40 = 40;   // strike record words sent on

// Target and other objects' words the attachers read or write.
constexpr u32 ATC_OBJ_WORLD_ITEM = 36, ATC_OBJ_MATRIX = 48, ATC_OBJ_POSITION = 112;
constexpr u32 ATC_OBJ_MODEL = 468, ATC_OBJ_FLAGS492 = 492, ATC_OBJ_FIRST_ATTACHMENT = 1748;
constexpr u32 ATC_OBJ_DAMAGE_FACTOR = 2040;
constexpr u32 ATC_OBJ_SLOT_ACCEPT = 132, ATC_OBJ_SLOT_ANCHOR = 196, ATC_OBJ_SLOT_MESSAGE = 32;
constexpr u32 ATC_OBJ_SLOT_REFRESH = 12, ATC_OBJ_SLOT_ATTACH_EFFECT = 28, ATC_MODEL_SLOT_BUSY = 8;
constexpr u32 ATC_MODEL_POINT_LIST = 8;
// Class descriptors of the object point: the large object, the scripted prop base.
constexpr u32 ATC_LARGE_CLASS = 0x36e900, ATC_PROP_CLASS = 0x36f718;

// The collision-body pool the searches run on (their records: ObjKindScan and BodyScan, the
// OKS_* and BSCAN_* of world.h).
constexpr u32 ATC_BODY_POOL = 0x3a9710;
constexpr u32 ATC_DEG_TO_RAD = 0x3c8efa35, ATC_FULL_TURN = 0x40c90fdb, ATC_QUARTER_TURN = 0x3fc90fdb;

// StrikeMessage (code 16, 112 bytes).
constexpr u32 STKM_TABLE_ADDR = 0x393c50, STKM_CODE = 16, STKM_BYTES = 112;
constexpr u32 STKM_TABLE = 0, STKM_CODE_AT = 4, STKM_SIZE_AT = 6, STKM_HEADER = 8, STKM_SENDER = 32,
              STKM_WORD36 = 36, STKM_DEF = 40, STKM_WORD44 = 44, STKM_KIND = 48, STKM_DIRECT = 52,
              STKM_DIRECTION = 80, STKM_SIDE = 96;

// ---- TargetedVolleyAttacher ----
constexpr u32 TVA_VTABLE = 0x394a10;
constexpr u32 TVA_OBJECTS = 12, TVA_HANDLES = 44, TVA_SECONDS = 76, TVA_KIND = 80, TVA_SLOTS = 8;
constexpr u32 TVA_MASK = 4;
constexpr f32 TVA_LIFETIME = 5.0f;

// ---- AnchorStrikeAttacher, ChainStrikeAttacher and the one chain table ----
constexpr u32 ASA_VTABLE = 0x394a50, CSA_VTABLE = 0x394a30;
constexpr u32 STRK_ANCHOR = 12, STRK_HANDLE1 = 16, STRK_HANDLE2 = 20, STRK_HANDLE3 = 24, STRK_KIND = 28,
              STRK_SECONDS = 32, STRK_CHAIN_LIMIT = 36;
constexpr u32 CHAIN_TABLE = 0x3b92d0, CHAIN_COUNT = 0x3998f4, CHAIN_ENTRIES = 8, CHAIN_ENTRY_BYTES = 8;
constexpr u32 CHAIN_OBJECT = 0, CHAIN_EFFECT = 4;
constexpr u32 CHAIN_MASK_OTHERS = 3, CHAIN_MASK_PLAYER = 526;
constexpr f32 STRK_LIFETIME = 1.0f, STRK_AHEAD = -30.0f, STRK_BEAM_LIFT = 3.0f;
constexpr f32 CHAIN_RADIUS = 30.0f, CHAIN_HEIGHT = 15.0f;

// ---- FanVolleyAttacher and FanVolleyTwinAttacher ----
constexpr u32 FVA_VTABLE = 0x394a90, FVT_VTABLE = 0x394a70, FAN_KIND = 12;

// ---- RainAttacher ----
constexpr u32 RNA_VTABLE = 0x394ab0;
constexpr u32 RAIN_KIND = 12, RAIN_FRAME = 16, RAIN_TIMER = 80, RAIN_LEFT = 84, RAIN_ANCHOR = 88,
              RAIN_WORD92 = 92, RAIN_RECORD = 96;
constexpr u32 RAIN_VIEW_FRUSTUM = 32, RAIN_VIEW_RECORD = 1056, RAIN_RAISES = 4;
constexpr f32 RAIN_START_LIFT = 40.0f, RAIN_RAISE = 20.0f, RAIN_PACE = 0.25f, RAIN_JITTER = 0.0625f,
              RAIN_SPREAD = 4.0f;

// ---- PairStatusAttacher ----
constexpr u32 PSA_VTABLE = 0x394ad0;
constexpr u32 PAIR_OBJECTS = 12, PAIR_HANDLES = 44, PAIR_SECONDS = 76, PAIR_KIND = 80, PAIR_SLOTS = 8;
constexpr u8 PAIR_BIT4 = 0x10, PAIR_BIT5 = 0x20;
constexpr f32 PAIR_LIFETIME = 7.0f, PAIR_FACTOR_DROP = 0.5f;

// ---- AuraAttacher ----
constexpr u32 AUA_VTABLE = 0x394af0;
constexpr u32 AURA_HANDLE = 12, AURA_KIND = 16, AURA_STRIKE = 20;
constexpr u32 AURA_MASK = 0x88f;
constexpr f32 AURA_RADIUS = 7.5f, AURA_HEIGHT = 6.0f;

// ---- ScriptType35 part objects ----
constexpr u32 ST35P_OWNER = 196;

// Services of the path controllers, declared here: their header's names clash with the state
// handlers' that this library also includes.
u32 objslot_get(GuestContext& c, s32 index);

// Attacher frame: the pool node's operations, the kind getters.
u32 att_node_init(GuestContext& c, u32 node, u32 slot);
void att_node_build(GuestContext& c, u32 node, u32 kind);
f32 att_node_stamp(GuestContext& c, u32 node);
void att_node_set_stamp(GuestContext& c, u32 node, f32 value);
s32 att_kind_at80(GuestContext& c, u32 attacher);
s32 att_kind_at28(GuestContext& c, u32 attacher);
// The point of an object the strikes aim at: its world matrix's translation for large objects
// and scripted props, else its position. Plain C++.
void atc_object_point(GuestContext& c, u32 object, u32 out);
// The kind record of data table 8, or 0 with one line saying `what` a kind without one leaves
// out. Plain C++.
u32 atc_kind_record(GuestContext& c, s32 kind, const char* what);
// The strike definition of a kind: kind record -> KindObject definition -> its strike record
// (data table 3); 0 when one of them is missing. Plain C++.
u32 atc_strike_definition(GuestContext& c, s32 kind);
// Sends `receiver` the strike message of `attacher` (whose target is the sender) with the strike
// definition `strike`; `direct` is the byte +52, which also writes the direction +80. Plain C++.
void atc_send_strike(GuestContext& c, u32 attacher, u32 receiver, u32 strike, bool direct);
// The strike message's fields every sender fills the same way: header, sender, the strike
// definition's words and the kind the attacher answers. Plain C++.
void stkm_fill(GuestContext& c, u32 m, u32 attacher, u32 kind_slot, u32 sender, u32 strike);

// Targeted volley.
u32 tva_construct(GuestContext& c, u32 memory, u32 kind);
void tva_setup(GuestContext& c, u32 attacher, u32 target, u32 position, u32 rotation);
void tva_release(GuestContext& c, u32 attacher);
void tva_update(GuestContext& c, u32 attacher, f32 dt);
void tva_forget(GuestContext& c, u32 attacher, u32 object);
// Anchor strike and chain strike.
u32 asa_construct(GuestContext& c, u32 memory, u32 kind);
u32 csa_construct(GuestContext& c, u32 memory, u32 kind);
void asa_setup(GuestContext& c, u32 attacher, u32 target, u32 position);
void csa_setup(GuestContext& c, u32 attacher, u32 target, u32 position);
void asa_release(GuestContext& c, u32 attacher);
void csa_release(GuestContext& c, u32 attacher);
void asa_update(GuestContext& c, u32 attacher, f32 dt);
void csa_update(GuestContext& c, u32 attacher, f32 dt);
void asa_forget(GuestContext& c, u32 attacher, u32 object);
void csa_forget(GuestContext& c, u32 attacher, u32 object);
// Fan volleys.
u32 fva_construct(GuestContext& c, u32 memory, u32 kind);
u32 fvt_construct(GuestContext& c, u32 memory, u32 kind);
void fva_setup(GuestContext& c, u32 attacher, u32 target, u32 position, u32 rotation);
void fva_update(GuestContext& c, u32 attacher);
// Rain.
u32 rna_construct(GuestContext& c, u32 memory, u32 kind);
void rna_setup(GuestContext& c, u32 attacher, u32 target, u32 position);
void rna_release(GuestContext& c, u32 attacher);
void rna_update(GuestContext& c, u32 attacher, f32 dt);
void rna_forget(GuestContext& c, u32 attacher, u32 object);
// Pair status.
u32 psa_construct(GuestContext& c, u32 memory, u32 kind);
void psa_setup(GuestContext& c, u32 attacher, u32 target, u32 position);
void psa_release(GuestContext& c, u32 attacher);
void psa_update(GuestContext& c, u32 attacher, f32 dt);
void psa_forget(GuestContext& c, u32 attacher, u32 object);
// Aura.
u32 aua_construct(GuestContext& c, u32 memory, u32 kind);
void aua_setup(GuestContext& c, u32 attacher, u32 target, u32 position, u32 rotation, u32 point);
void aua_release(GuestContext& c, u32 attacher);
void aua_update(GuestContext& c, u32 attacher);
// The part objects' forwarding of operation +32 to their owner.
void st35part_owner_call32(GuestContext& c, u32 part);

}  // namespace guest
