// Small game subsystems: the prop list, which keeps the world props (ScriptType35) in one chain
// per world item, activates and deactivates them as their item comes and goes, and holds the
// moving collision elements of their parts in a pool of 64 nodes. Plain functions (the game
// reaches them by direct calls only).
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// ---- Prop list: module data ----
constexpr u32 PLST_HEADS = 0x5c87f0, PLST_PRESENT = 0x5c8870, PLST_NODES = 0x5c88a0,
              PLST_FREE = 0x5ca0a0, PLST_ACTIVE = 0x5ca0b0, PLST_ACTIVE_COUNT = 0x39a278,
              PLST_FREE_COUNT = 0x39a27c;
constexpr u32 PLST_ITEMS = 32, PLST_NODE_COUNT = 64, PLST_LIST_HEAD = 4;
// A node: its list link, the element's two points and four words, source, owner, part, index.
constexpr u32 LMN_NEXT = 4, LMN_POINT_A = 16, LMN_POINT_B = 32, LMN_WORDS = 48, LMN_ELEMENT = 80,
              LMN_OWNER = 84, LMN_PART = 88, LMN_INDEX = 92, LMN_BYTES = 96;

void listmod_start(GuestContext& c);
void listmod_reset(GuestContext& c);
void listmod_frame(GuestContext& c);
void listmod_attach(GuestContext& c, u32 object);
void listmod_activate(GuestContext& c, u32 object);
void listmod_deactivate(GuestContext& c, u32 object);
void listmod_move(GuestContext& c, u32 object, s32 from, s32 to);
// Takes the object out of the chain of `item` (nothing when it is not in it).
void listmod_unlink(GuestContext& c, u32 object, s32 item);
u32 listmod_item_present(GuestContext& c, s32 item);
void listmod_add_elements(GuestContext& c, u32 owner, u32 part, s32 index);
void listmod_remove_elements(GuestContext& c, u32 owner);

}  // namespace guest
