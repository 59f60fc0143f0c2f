// The guest compiler's run-time support as the game's code calls it: the static-constructor
// runner, static array construction and destruction, the global destructor chain,
// pointer-to-member calls and operator delete.
//
// The routines with a known guest entry are registered there; the others (`cxx_array_new`,
// `cxx_pmf_nonnull`, `operator_delete`) are called directly by translated code; `shared_return_0`
// is registered at the entries of the classes that name it.
#pragma once
#include "runtime/core/bindings.h"
#include "runtime/core/guest.h"

namespace guest {

// The executable's table of static initialisers (u32 guest entries, end exclusive) and the word
// the runner hands on with it.
constexpr u32 CXX_STATIC_CTOR_TABLE = 0x3923f0;
constexpr u32 CXX_STATIC_CTOR_TABLE_END = 0x3926b4;
constexpr u32 CXX_STATIC_CTOR_ARG = 0x3990d0;

// Head of the global destructor chain (zero-initialised data): the last record linked, or 0.
constexpr u32 CXX_GLOBAL_DTOR_CHAIN = 0x39a380;
// GlobalDtorRecord (12 bytes, supplied by the caller).
constexpr u32 DTOR_REC_NEXT = 0, DTOR_REC_FUNCTION = 4, DTOR_REC_OBJECT = 8;

// MemberFnPtr (12 bytes): this adjustment; byte offset of the entry in the table of virtual
// operations, or negative for a plain function; the function, or for a virtual one the offset of
// the table pointer inside the adjusted object.
constexpr u32 PMF_DELTA = 0, PMF_INDEX = 4, PMF_FUNCTION = 8;
constexpr u32 PMF_SIZE = 12;

// Header that cxx_array_new writes in front of the elements.
constexpr u32 ARRAY_HDR_ELEMENT_SIZE = 0, ARRAY_HDR_COUNT = 4, ARRAY_HDR_DTOR = 8;
constexpr u32 ARRAY_HDR_SIZE = 16;

// Runs every static initialiser of the executable's table, in table order.
void cxx_run_static_ctors(GuestContext& c);
// Calls the guest function named by each word of [first, end), then shared_return_0.
void cxx_call_table(GuestContext& c, u32 first, u32 end, u32 a2, u32 a3);
// Links `record` at the head of the global destructor chain; returns the object.
u32 cxx_register_global_dtor(GuestContext& c, u32 object, u32 dtor, u32 record);
// Calls ctor(element, 1) for each of `count` elements of `size` bytes at `block`, first to last.
void cxx_array_construct(GuestContext& c, u32 block, u32 ctor, u32 dtor, u32 size, s32 count);
// Calls dtor(element, -1) for each element, last to first.
void cxx_array_destroy(GuestContext& c, u32 block, u32 dtor, u32 size, s32 count);
// Writes the array header at `block` and constructs the elements after it; returns the first
// element (block + ARRAY_HDR_SIZE).
u32 cxx_array_new(GuestContext& c, u32 block, u32 ctor, u32 dtor, u32 size, s32 count);

// Calls through a table of virtual operations (the one way translated code makes them). An
// object's table pointer is the word at `object + table_field`: +0 for most classes, elsewhere
// where the compiler placed it after the data members of a base (the game object keeps it at
// +24). `slot` is the operation's byte offset in the table.
inline u32 cxx_vslot(u32 object, u32 slot, u32 table_field = 0) {
  return mem_load32(mem_load32(object + table_field) + slot);
}
// The operation of the object's table in the slot where `table` holds `entry`, for an operation
// whose slot no document gives but whose entry another class's table holds; 0 when `table` holds
// `entry` in none of its slots.
inline u32 cxx_vslot_holding(u32 object, u32 table, u32 entry, u32 table_field = 0) {
  u32 slot = 0;
  return guest_table_slot_of(table, entry, slot) ? cxx_vslot(object, slot, table_field) : 0;
}
// Calls operation `slot` of an object whose table pointer is at +0, with the object in a0 and
// `args` after it. (A table elsewhere: `ps2_invoke(c, cxx_vslot(object, slot, field), object...)`.)
template <typename R = void, typename... A>
inline R cxx_vcall(GuestContext& c, u32 object, u32 slot, A... args) {
  return ps2_invoke<R>(c, cxx_vslot(object, slot), object, args...);
}

// The guest entry of the member function that `record` names for `object`; `object` becomes the
// adjusted object the member function receives.
u32 cxx_pmf_resolve(u32 record, u32& object);
// Whether `record` names a function for `object`: its entry in `fn`, `object` adjusted. The empty
// member (every word 0) names none, and neither does a word where no function starts (a slot of
// a table the game data leaves empty); what would call it is left out, with one "[cxx]" line for
// the record the first time.
bool cxx_pmf_callable(u32 record, u32& object, u32& fn);
// The guest's pointer-to-member call: t9 = the MemberFnPtr, a0 = the object, further arguments
// in place; jumps to the member with a0 adjusted (its result is the call's result).
void cxx_pmf_call(GuestContext& c);
// The same from translated code: the member called with the adjusted object and `args`.
// A member that names no function is not called (the call answers 0).
template <typename R = void, typename... A>
inline R cxx_pmf_invoke(GuestContext& c, u32 record, u32 object, A... args) {
  u32 fn = 0;
  if (!cxx_pmf_callable(record, object, fn)) return R();
  return ps2_invoke<R>(c, fn, object, args...);
}
// 1 when the MemberFnPtr at `record` is not all zero, else 0.
u32 cxx_pmf_nonnull(GuestContext& c, u32 record);

// Frees a block of the guest allocator (a null block is ignored).
void operator_delete(GuestContext& c, u32 block);

// The shared body of the guest functions that only return 0.
u32 shared_return_0(GuestContext& c);

}  // namespace guest
