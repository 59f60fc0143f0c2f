// The party monitor: a singleton that watches the two player characters once per frame (health,
// health gaps, profile counters, hostiles about and pressing the lead, the boss) and nudges them
// and the boss through their operations: a weak lead's target handed to the other player, event
// codes to players, and the boss's target set to the player who hit it hardest of late.
// Plain functions (the game reaches them by direct calls) but for the hit report and the script
// native.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// PartyMonitor (164 bytes) and its two PartyMember records (64 bytes, member i at +12 + 64 i).
constexpr u32 PARTY = 0x3a7ee0, PARTY_ENABLED = 0x399138, PARTY_TUNING_RECORD = 0x3a9610;
constexpr u32 PARTY_MEMBER_TAGS = 0x35b8b8, PARTY_NATIVE_NAME = 0x3692a0;
constexpr u32 PARTY_NATIVE_RESET = 0x137240;  // the native's entry (party_nat_reset_tally)
constexpr u32 PARTY_TUNING = 0, PARTY_WORD4 = 4, PARTY_FOUND = 8, PARTY_MEMBERS = 12,
              PARTY_BOSS_TARGET = 140, PARTY_BOSS_TIMER = 144, PARTY_TALLY_REACHED = 148,
              PARTY_BOSS = 152, PARTY_THREATS = 156, PARTY_HOSTILES = 160, PARTY_BYTE161 = 161,
              PARTY_BYTE162 = 162, PARTY_BYTES = 164;
constexpr u32 PMEM_TAG = 0, PMEM_OBJECT = 4, PMEM_HEALTH = 8, PMEM_GAP0 = 12, PMEM_GAP1 = 16,
              PMEM_COUNTER = 20, PMEM_PREV_COUNTER = 24, PMEM_WINDOW_TIMER = 28,
              PMEM_AVERAGE = 32, PMEM_TOTAL = 36, PMEM_SLOTS = 40, PMEM_CURRENT = 56,
              PMEM_CHANGED = 60, PMEM_BYTES = 64;
constexpr u32 PMEM_SLOT_COUNT = 5;
// PlayTuning (data table 15) words the monitor reads.
constexpr u32 PTUNE_WEAK_LEAD = 36, PTUNE_CRITICAL_LEAD = 40, PTUNE_THREAT_COUNT = 44,
              PTUNE_ASSIST_RANGE_SQ = 48, PTUNE_PROBE_LENGTH = 56, PTUNE_HEALTHY_LEAD = 60,
              PTUNE_WEAK_MEMBER = 64, PTUNE_BOSS_TIME = 68;
// Object and definition words; the operations called on players and the boss.
constexpr u32 PARTY_OBJ_CONTACTS = 440, PARTY_CONTACT_NEXT = 4, PARTY_CONTACT_OBJECT = 12;
constexpr u32 PARTY_OBJ_ENGAGED = 1744, PARTY_ENGAGED_OBJECT = 8, PARTY_OBJ_PLAYER_INDEX = 3540;
constexpr u32 PARTY_OBJ_HIT_FLAG = 552;  // byte of a struck body's owner
constexpr u32 PDEF_PROBE_RANGE = 192, PDEF_REACH = 200, PDEF_BOSS = 336, PDEF_TARGET_LIMIT = 348,
              PDEF_AVERAGE_LIMIT = 352, PDEF_TOTAL_LIMIT = 356;
constexpr u32 PARTY_SLOT_SET_TARGET = 284, PARTY_SLOT_TARGET = 196, PARTY_SLOT_EVENT = 216;
constexpr u32 PARTY_EVENT_WEAK = 200, PARTY_EVENT_BLOCKED = 206, PARTY_EVENT_FAR = 207;
constexpr u32 PARTY_LINKSET = 0x5c7310, PARTY_BODY_POOL = 0x3a9710;
constexpr u32 PARTY_COMPONENT_BODY = 5, PARTY_CONTACT_CODE = 4;

void party_start(GuestContext& c, s32 flag);
void party_register_natives(GuestContext& c);
void party_frame(GuestContext& c, f32 step);
void party_report_hit(GuestContext& c, u32 source, u32 struck, s32 amount);
void party_nat_reset_tally(GuestContext& c);

void party_init(GuestContext& c, u32 monitor);
void party_update(GuestContext& c, u32 monitor, f32 step);
void party_add_hit(GuestContext& c, u32 monitor, u32 source, u32 struck, s32 amount);
void party_roll_hit_window(GuestContext& c, u32 member, f32 step);
void party_probe_behind_target(GuestContext& c, u32 member, u32 player);
// True when the object's side is hostile to side 0.
bool party_hostile(GuestContext& c, u32 object);

}  // namespace guest
