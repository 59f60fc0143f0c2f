// The guest compiler's run-time support: the static-constructor runner, array construction and
// destruction, the global destructor chain, pointer-to-member calls and operator delete.
#include "guest/platform/cxx.h"

#include "runtime/core/calls.h"
#include "runtime/host/diag.h"

namespace guest {
namespace cxx_detail {

constexpr u32 CALL_TABLE_LOOP = 0x100690;
constexpr u32 ARRAY_CONSTRUCT_LOOP = 0x1000a0, ARRAY_DESTROY_LOOP = 0x100030;

}  // namespace cxx_detail

using namespace cxx_detail;

void cxx_run_static_ctors(GuestContext& c) {
  reg_set_u32(c, R_A0, CXX_STATIC_CTOR_TABLE);
  reg_set_u32(c, R_A1, CXX_STATIC_CTOR_TABLE_END);
  reg_set_u32(c, R_A2, CXX_STATIC_CTOR_ARG);
  reg_set_u32(c, R_A3, CXX_STATIC_CTOR_ARG);
  cxx_call_table(c, CXX_STATIC_CTOR_TABLE, CXX_STATIC_CTOR_TABLE_END, CXX_STATIC_CTOR_ARG,
                 CXX_STATIC_CTOR_ARG);
}
GUEST_FUNCTION(cxx_run_static_ctors, 0x100000)

void cxx_call_table(GuestContext& c, u32 first, u32 end, u32, u32) {
  // Each entry is called with the registers as they stand: the initialisers take no arguments.
  // The cursor runs in 64 bits so that a range ending near the top of the address space ends.
  for (u64 p = first; p < end; p += 4) {
    ps2_call(c, mem_load32(u32(p)));
    guest_back_edge(c, CALL_TABLE_LOOP);
  }
  shared_return_0(c);
}
GUEST_FUNCTION(cxx_call_table, 0x100690)

u32 cxx_register_global_dtor(GuestContext&, u32 object, u32 dtor, u32 record) {
  mem_store32(record + DTOR_REC_NEXT, mem_load32(CXX_GLOBAL_DTOR_CHAIN));
  mem_store32(record + DTOR_REC_FUNCTION, dtor);
  mem_store32(record + DTOR_REC_OBJECT, object);
  mem_store32(CXX_GLOBAL_DTOR_CHAIN, record);
  return object;
}
GUEST_FUNCTION(cxx_register_global_dtor, 0x100660)

void cxx_array_construct(GuestContext& c, u32 block, u32 ctor, u32, u32 size, s32 count) {
  // None of the game's element constructors fails, so the element destructor is never needed.
  for (s32 i = 0; i < count; ++i) {
    ps2_invoke<u32>(c, ctor, block + u32(i) * size, s32(1));
    guest_back_edge(c, ARRAY_CONSTRUCT_LOOP);
  }
}
GUEST_FUNCTION(cxx_array_construct, 0x1000a0)

void cxx_array_destroy(GuestContext& c, u32 block, u32 dtor, u32 size, s32 count) {
  for (s32 i = count - 1; i >= 0; --i) {
    ps2_invoke<u32>(c, dtor, block + u32(i) * size, s32(-1));
    guest_back_edge(c, ARRAY_DESTROY_LOOP);
  }
}
GUEST_FUNCTION(cxx_array_destroy, 0x100030)

u32 cxx_array_new(GuestContext& c, u32 block, u32 ctor, u32 dtor, u32 size, s32 count) {
  mem_store32(block + ARRAY_HDR_ELEMENT_SIZE, size);
  mem_store32(block + ARRAY_HDR_COUNT, u32(count));
  mem_store32(block + ARRAY_HDR_DTOR, dtor);
  const u32 first = block + ARRAY_HDR_SIZE;
  cxx_array_construct(c, first, ctor, dtor, size, count);
  return first;
}

u32 cxx_pmf_resolve(u32 record, u32& object) {
  object += mem_load32(record + PMF_DELTA);
  const s32 index = s32(mem_load32(record + PMF_INDEX));
  const u32 function = mem_load32(record + PMF_FUNCTION);
  if (index < 0) return function;
  return cxx_vslot(object, u32(index), function);
}

bool cxx_pmf_callable(u32 record, u32& object, u32& fn) {
  static host::DiagOnce lines(32);
  bool empty = true;
  for (u32 k = 0; k < PMF_SIZE; k += 4) empty &= mem_load32(record + k) == 0;
  if (empty) {
    if (lines.take(record))
      host::diag("[cxx] the member at %08x is empty: it is not called\n", record);
    return false;
  }
  u32 self = object;
  fn = cxx_pmf_resolve(record, self);
  if (!guest_function_exists(fn)) {
    if (lines.take(record))
      host::diag("[cxx] the member at %08x leads to %08x, where no function starts: it is not "
                 "called\n", record, fn);
    return false;
  }
  object = self;
  return true;
}

// A member that names no function is not called: v0 is 0.
void cxx_pmf_call(GuestContext& c) {
  u32 object = reg_u32(c, R_A0), fn = 0;
  if (!cxx_pmf_callable(reg_u32(c, R_T9), object, fn)) {
    reg_set_u32(c, R_V0, 0);
    return;
  }
  reg_set_u32(c, R_A0, object);
  ps2_call_tail(c, fn);
}
GUEST_FUNCTION(cxx_pmf_call, 0x100710)

u32 cxx_pmf_nonnull(GuestContext&, u32 record) {
  for (u32 k = 0; k < PMF_SIZE; k += 4)
    if (mem_load32(record + k) != 0) return 1;
  return 0;
}

// The game's objects come from the engine heap, which has no per-block free: its memory comes
// back only when the heap is reset or rewound, so a deleted block stays where it is (said once
// in a few lines, so a delete stays visible).
void operator_delete(GuestContext&, u32 block) {
  static host::DiagLimit limit(4);
  if (block != 0 && limit.take())
    host::diag("[cxx] operator delete of %08x: the engine heap keeps the block\n", block);
}

u32 shared_return_0(GuestContext&) { return 0; }
GUEST_FUNCTION(shared_return_0, 0x12ffc0, 0x131170, 0x131740, 0x134160, 0x151d00, 0x1525b0, 0x19b200,
               0x1c46c0, 0x1c5520, 0x1fda30, 0x2a4620,
               0x167890, 0x2dae80,
               0x2a6d70,
               0x2a5610, 0x2a7440, 0x2e1de0,
               0x17a4b0, 0x17a9f0, 0x17ac00, 0x17ac10, 0x17ac20, 0x17ac30, 0x17aca0, 0x17acb0,
               0x17acc0, 0x17acd0, 0x17ad30,
               0x2b2050,
               0x2b89a0,
               0x2c64c0, 0x2c64d0,
               0x2d5680, 0x2d65e0)

}  // namespace guest
