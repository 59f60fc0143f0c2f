// Translated operations bound by the slot of a class table that holds them.
//
// Where the game's table of virtual operations lies at a known address and holds a known
// operation in a known slot, but the operation's own entry address is not known, the function
// is declared next to its body with
//
//   GUEST_SLOT(kobj_init, 0x394500, 56)
//
// and once the executable is loaded the run-time reads the word that slot holds and binds the
// function to that address, in a map beside the generated table that ps2_call also searches. The
// slot may also be named by another table's slot that holds a registered entry:
// `guest_slot_holding(0x394570, 0x18bdb0)` is the slot where that table holds 0x18bdb0. Where
// the slot's operation could be one a base class shares, `guest_slot_in_code(8, first, last)`
// binds only a word of the class's own code, between two of its entries (and
// `guest_slot_holding_in_code` both names the slot by another table's entry and keeps to the
// class's code). A class overrides a slot only where its table's word differs from each
// ancestor's word at that offset: a subclass's table that keeps an ancestor's word there inherits
// the ancestor's operation, so the subclass's declaration binds nothing there (and where the
// ancestor declares the slot too, the ancestor's function binds). A word that bindings of
// different functions claim otherwise binds neither. The game's tables name their parents beside
// the class's code:
//
//   GUEST_TABLE_PARENT(KOB0_VTABLE_ADDRESS, KOB_VTABLE_ADDRESS)
//
// A class whose own table lies at no known place gets one the run-time builds in the memory it
// owns (owned::BUILT_TABLES):
//
//   GUEST_TABLE(KOB1_VTABLE_ADDRESS, KOB0_VTABLE_ADDRESS, KOB_TABLE_BYTES)
//
// copies the parent's table word for word; each GUEST_SLOT on the built table then gives its slot
// an entry of the run-time's own (owned::TABLE_ENTRIES) bound to the function; a built table's
// parent is its ancestor as a declared one is. The build step (tools/gen_function_table.py)
// collects the three declarations into the generated table's file.
#pragma once
#include <utility>
#include <vector>

#include "runtime/core/calls.h"

// A slot by its byte offset, or the slot where `table` holds `entry` (found at bind time). A slot
// may also bind only a word that lies strictly between two entries of its class's own code
// (`code_first`, `code_last`; 0 for any word): where the documents leave open which operation a
// slot holds, a word elsewhere may be a base class's operation that other classes share too.
struct GuestSlotRef {
  u32 offset = 0;
  u32 table = 0;
  u32 entry = 0;
  u32 code_first = 0;
  u32 code_last = 0;
  constexpr GuestSlotRef(u32 slot_offset) : offset(slot_offset) {}  // NOLINT: a plain offset
  constexpr GuestSlotRef(u32 holder, u32 held) : table(holder), entry(held) {}
};
constexpr GuestSlotRef guest_slot_holding(u32 table, u32 entry) { return {table, entry}; }
// The slot at `slot_offset`, bound only to a word strictly between the entries `first` and
// `last` of the class's own code. On a table the run-time builds, the slot is the class's own.
constexpr GuestSlotRef guest_slot_in_code(u32 slot_offset, u32 first, u32 last) {
  GuestSlotRef r(slot_offset);
  r.code_first = first;
  r.code_last = last;
  return r;
}
// The slot where `table` holds `entry`, bound only to a word strictly between `first` and `last`.
constexpr GuestSlotRef guest_slot_holding_in_code(u32 table, u32 entry, u32 first, u32 last) {
  GuestSlotRef r(table, entry);
  r.code_first = first;
  r.code_last = last;
  return r;
}
// How far a slot is looked for in a table: 256 slots (the large object's reach past +520).
constexpr u32 GUEST_SLOT_SEARCH_BYTES = 1024;
// The byte offset of the first slot where `table` holds `entry`, searched that far; false when
// none holds it.
bool guest_table_slot_of(u32 table, u32 entry, u32& offset);

struct GuestSlot {
  u32 table;
  GuestSlotRef slot;
  GuestFn fn;
  const char* name;
};

struct GuestBuiltTable {
  u32 address;  // in owned::BUILT_TABLES
  u32 parent;   // the table whose words it starts from
  u32 bytes;
  const char* name;
};

// A game table of a subclass and its parent class's table.
struct GuestTableParent {
  u32 table;
  u32 parent;
  const char* name;
};

// Generated from the GUEST_SLOT, GUEST_TABLE and GUEST_TABLE_PARENT declarations.
extern const GuestSlot* const guest_slot_table[];
extern const u32 guest_slot_count;
extern const GuestBuiltTable* const guest_built_table[];
extern const u32 guest_built_count;
extern const GuestTableParent* const guest_table_parents[];
extern const u32 guest_table_parent_count;

// The executable's code: the ranges of its executable segments (the loader adds them). A slot's
// word outside every range binds nothing.
void guest_code_clear();
void guest_code_add(u32 begin, u32 end);
bool guest_code_holds(u32 address);

// Builds the tables and binds the slots of the generated declarations: the step that follows the
// executable's load. Earlier bindings are dropped first. A game table's word binds only when it
// lies in the executable's code (and in its class's code where the slot asks for that), is no
// entry of the run-time's own tables (owned::TABLE_ENTRIES, whose bindings it would shadow), no
// registered function starts there, no ancestor of its table (a declared or built parent, however
// far; none that is in a loop of parents with it) holds the same word at the same offset, and no
// binding of another function claims it too: a word two functions claim gives one line and binds
// neither. A declaration whose table keeps an ancestor's word gives one line naming the ancestor;
// where the word binds an ancestor's declaration at that offset, one line names the subclasses'
// operations that keep it and the ancestor's function that is bound.
void guest_bind_tables();
// The same over given declarations (for tests of the step itself).
void guest_bind_tables_from(const GuestBuiltTable* const* tables, u32 table_count,
                            const GuestSlot* const* slots, u32 slot_count,
                            const GuestTableParent* const* parents = nullptr, u32 parent_count = 0);
// Drops every binding (the built tables' memory stays as it is).
void guest_bindings_clear();

// The bound function at `address`, or nullptr; its name in `name` when given.
GuestFn guest_bound_find(u32 address, const char** name = nullptr);
// The bindings made, by address (for diagnostics and tests).
std::vector<std::pair<u32, const char*>> guest_bindings_list();

#define GUEST_SLOT_CAT2(a, b) a##b
#define GUEST_SLOT_CAT(a, b) GUEST_SLOT_CAT2(a, b)
// One bound slot of `name` (a translated function in the one form). One line, one per line.
#define GUEST_SLOT(name, table, slot)                                                           \
  void GUEST_SLOT_CAT(name##_slot_entry_, __LINE__)(GuestContext & c) {                       \
    ::guest_abi::invoke(c, &name);                                                             \
  }                                                                                            \
  extern const GuestSlot GUEST_SLOT_CAT(name##_slot_, __LINE__);                                 \
  const GuestSlot GUEST_SLOT_CAT(name##_slot_, __LINE__){                                        \
      (table), GuestSlotRef(slot), &GUEST_SLOT_CAT(name##_slot_entry_, __LINE__), #name}
// A table the run-time builds at `address` from `parent`'s first `bytes` bytes.
#define GUEST_TABLE(address, parent, bytes)            \
  extern const GuestBuiltTable address##_built;        \
  const GuestBuiltTable address##_built{(address), (parent), (bytes), #address}
// The game's table `table` is a subclass's over `parent`'s class (a built table names its parent
// in GUEST_TABLE instead). One line, once per table.
#define GUEST_TABLE_PARENT(table, parent)              \
  extern const GuestTableParent table##_parent;        \
  const GuestTableParent table##_parent{(table), (parent), #table}
