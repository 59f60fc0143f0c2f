// Small game subsystems: the prop list, which keeps the world props (ScriptType35) in one chain
// per world item, activates and deactivates them as their item comes and goes, and holds the
// moving collision elements of their parts in a pool of 64 nodes (plain functions the game
// reaches by direct calls, but its level start, reset and frame step and the pool's exit destroy,
// which have entries); and the start handler of an owner's entry list.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// ---- Prop list: module data ----
constexpr u32 PLST_HEADS = 0x5c87f0, PLST_PRESENT = 0x5c8870, PLST_NODES = 0x5c88a0,
              PLST_FREE = 0x5ca0a0, PLST_ACTIVE = 0x5ca0b0, PLST_ACTIVE_COUNT = 0x39a278,
              PLST_FREE_COUNT = 0x39a27c;
constexpr u32 PLST_ITEMS = 32, PLST_NODE_COUNT = 64, PLST_LIST_HEAD = 4;
constexpr u32 PLST_NODE_DTOR = 0x2c3fe0;  // the shared list-node destructor's entry
// A node: its list link, the element's two points and four words, source, owner, part, index.
constexpr u32 LMN_NEXT = 4, LMN_POINT_A = 16, LMN_POINT_B = 32, LMN_WORDS = 48, LMN_ELEMENT = 80,
              LMN_OWNER = 84, LMN_PART = 88, LMN_INDEX = 92, LMN_BYTES = 96;

void listmod_start(GuestContext& c);
void listmod_reset(GuestContext& c);
void listmod_frame(GuestContext& c);
// Exit destroy of the node pool (the static initialiser registers it).
void listmod_nodes_destroy(GuestContext& c);
void listmod_attach(GuestContext& c, u32 object);
void listmod_activate(GuestContext& c, u32 object);
void listmod_deactivate(GuestContext& c, u32 object);
void listmod_move(GuestContext& c, u32 object, s32 from, s32 to);
// Takes the object out of the chain of `item` (nothing when it is not in it).
void listmod_unlink(GuestContext& c, u32 object, s32 item);
u32 listmod_item_present(GuestContext& c, s32 item);
void listmod_add_elements(GuestContext& c, u32 owner, u32 part, s32 index);
void listmod_remove_elements(GuestContext& c, u32 owner);
// Places the active nodes of objects taking part in collisions and tests them against the query.
void listmod_apply_vec(GuestContext& c, u32 query);

// ---- Entry-list start handler ----
// The record: its state block (word +4 the current index), owner object and entry array.
constexpr u32 ELR_STATE = 8, ELR_OWNER = 36, ELR_ENTRIES = 40, ELR_STATE_INDEX = 4;
// An entry: parameters, timer and state byte; the owner's start operation and its busy byte.
constexpr u32 ELE_FIRST = 8, ELE_VALUE = 12, ELE_FLAG = 16, ELE_COUNT = 20, ELE_TIMER = 28,
              ELE_STATE = 64;
constexpr u32 ELR_OWNER_OP_START = 124, ELR_OWNER_BUSY = 144;

// Hands the current entry's parameters to the owner's start operation and clears the entry's
// running state; answers -1.
s32 entrylist_start_current(GuestContext& c, u32 handler, u32 record);

}  // namespace guest
