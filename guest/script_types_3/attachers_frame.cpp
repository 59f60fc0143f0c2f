// What the attacher classes share: the pool node's small operations, the constructors (the
// attachment base first, then the class's table, kind and cleared fields), the kind getters, the
// point an attacher aims at and the strike message it sends; and the part objects' forwarding.
#include "guest/large_object/large_object.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_3/attachers.h"
#include "guest/script_types_3/script_types_3.h"
#include "guest/startup/startup.h"
#include "guest/tables/tables.h"
#include "runtime/host/diag.h"

namespace guest {
namespace {

u32 atc_construct(GuestContext& c, u32 memory, u32 table, u32 kind_at, u32 kind) {
  game_attacher_init(c, memory);
  mem_store32(memory + ATC_TABLE, table);
  mem_store32(memory + kind_at, kind);
  return memory;
}

// The two arrays of eight words the volley and the pair status clear at construction.
u32 atc_construct_cleared(GuestContext& c, u32 memory, u32 table, u32 kind) {
  atc_construct(c, memory, table, TVA_KIND, kind);
  for (u32 i = 0; i < TVA_SLOTS; ++i) {
    mem_store32(memory + TVA_OBJECTS + 4 * i, 0);
    mem_store32(memory + TVA_HANDLES + 4 * i, 0);
  }
  return memory;
}

}  // namespace

// ---- pool nodes ----

u32 att_node_init(GuestContext&, u32 node, u32 slot) {
  mem_store32(node + ATCN_LINKED, 0);
  mem_store32(node + ATCN_NEXT, 0);
  mem_store32(node + ATCN_PREV, 0);
  mem_store32(node + ATCN_ATTACHER, slot);
  return node;
}
GUEST_FUNCTION(att_node_init, 0x19a190)

// A kind that builds nothing leaves 0 here; the pool gives such a node its slot back.
void att_node_build(GuestContext& c, u32 node, u32 kind) {
  mem_store32(node + ATCN_ATTACHER, game_attacher_construct(c, mem_load32(node + ATCN_ATTACHER), kind));
}
GUEST_FUNCTION(att_node_build, 0x19a1c0)

f32 att_node_stamp(GuestContext&, u32 node) { return mem_loadf(node + ATCN_STAMP); }
GUEST_FUNCTION(att_node_stamp, 0x19a1f0)

void att_node_set_stamp(GuestContext&, u32 node, f32 value) { mem_storef(node + ATCN_STAMP, value); }
GUEST_FUNCTION(att_node_set_stamp, 0x19a200)

// ---- constructors and kind getters ----

u32 tva_construct(GuestContext& c, u32 memory, u32 kind) { return atc_construct_cleared(c, memory, TVA_VTABLE, kind); }
GUEST_FUNCTION(tva_construct, 0x197840)

u32 asa_construct(GuestContext& c, u32 memory, u32 kind) { return atc_construct(c, memory, ASA_VTABLE, STRK_KIND, kind); }
GUEST_FUNCTION(asa_construct, 0x197d50)

u32 csa_construct(GuestContext& c, u32 memory, u32 kind) { return atc_construct(c, memory, CSA_VTABLE, STRK_KIND, kind); }
GUEST_FUNCTION(csa_construct, 0x198450)

u32 fva_construct(GuestContext& c, u32 memory, u32 kind) { return atc_construct(c, memory, FVA_VTABLE, FAN_KIND, kind); }
GUEST_FUNCTION(fva_construct, 0x199220)

u32 fvt_construct(GuestContext& c, u32 memory, u32 kind) { return atc_construct(c, memory, FVT_VTABLE, FAN_KIND, kind); }
GUEST_FUNCTION(fvt_construct, 0x199390)

u32 rna_construct(GuestContext& c, u32 memory, u32 kind) {
  atc_construct(c, memory, RNA_VTABLE, RAIN_KIND, kind);
  mem_store32(memory + RAIN_ANCHOR, 0);
  mem_store32(memory + RAIN_WORD92, 0);
  return memory;
}
GUEST_FUNCTION(rna_construct, 0x199520)

u32 psa_construct(GuestContext& c, u32 memory, u32 kind) { return atc_construct_cleared(c, memory, PSA_VTABLE, kind); }
GUEST_FUNCTION(psa_construct, 0x1999e0)

u32 aua_construct(GuestContext& c, u32 memory, u32 kind) { return atc_construct(c, memory, AUA_VTABLE, AURA_KIND, kind); }
GUEST_FUNCTION(aua_construct, 0x199e80)

s32 att_kind_at80(GuestContext&, u32 attacher) { return s32(mem_load32(attacher + TVA_KIND)); }
GUEST_FUNCTION(att_kind_at80, 0x197c30, 0x199c10, 0x2d3ab0)

s32 att_kind_at28(GuestContext&, u32 attacher) { return s32(mem_load32(attacher + STRK_KIND)); }
GUEST_FUNCTION(att_kind_at28, 0x1980f0, 0x198cf0)

// ---- aim point and strike message ----

void atc_object_point(GuestContext& c, u32 object, u32 out) {
  GuestFrame frame(c, 64);
  const u32 m = frame.at(0);
  u32 from = object + ATC_OBJ_POSITION;
  if (obj_is_kind_of(c, object, ATC_LARGE_CLASS)) {
    lobj_get_world_matrix(c, m, object);
    from = m + ATC_OBJ_MATRIX;
  } else if (obj_is_kind_of(c, object, ATC_PROP_CLASS)) {
    stb1_get_matrix(c, m, object);
    from = m + ATC_OBJ_MATRIX;
  }
  for (u32 k = 0; k < 16; k += 4) mem_store32(out + k, mem_load32(from + k));
}

u32 atc_kind_record(GuestContext& c, s32 kind, const char* what) {
  const u32 record = table_find(c, ATC_KIND_CATEGORY, kind);
  if (record != 0) return record;
  static host::DiagLimit limit(8);
  if (limit.take()) host::diag("[attacher] kind %d has no record: %s\n", kind, what);
  return 0;
}

u32 atc_strike_definition(GuestContext& c, s32 kind) {
  const u32 record = table_find(c, ATC_KIND_CATEGORY, kind);
  if (record == 0) return 0;
  const u32 kobj = table_find_5(c, s32(mem_load32(record + ATKR_KOBJ)));
  if (kobj == 0) return 0;
  return table_find(c, ATC_STRIKE_CATEGORY, s32(mem_load32(kobj + ATC_STRIKE_KOBJ_ID)));
}

void stkm_fill(GuestContext& c, u32 m, u32 attacher, u32 kind_slot, u32 sender, u32 strike) {
  mem_store32(m + STKM_TABLE, STKM_TABLE_ADDR);
  mem_store16(m + STKM_CODE_AT, u16(STKM_CODE));
  mem_store16(m + STKM_SIZE_AT, u16(STKM_BYTES));
  for (u32 k = STKM_HEADER; k < STKM_SENDER; k += 4) mem_store32(m + k, 0);
  mem_store32(m + STKM_SENDER, sender);
  mem_store32(m + STKM_WORD36, mem_load32(strike + ATC_STRIKE_WORD40));
  mem_store32(m + STKM_DEF, strike);
  mem_store32(m + STKM_WORD44, mem_load32(strike + ATC_STRIKE_WORD36));
  mem_store32(m + STKM_KIND, cxx_vcall<u32>(c, attacher, kind_slot));
}

// The message is built on the stack; the bytes it does not name are left as they are.
void atc_send_strike(GuestContext& c, u32 attacher, u32 receiver, u32 strike, bool direct) {
  const u32 sender = mem_load32(attacher + ATC_TARGET);
  GuestFrame frame(c, STKM_BYTES);
  const u32 m = frame.at(0);
  stkm_fill(c, m, attacher, ATC_SLOT_KIND, sender, strike);
  mem_store8(m + STKM_DIRECT, direct ? 1 : 0);
  if (direct) {
    for (u32 k = 0; k < 12; k += 4)
      mem_storef(m + STKM_DIRECTION + k, fpu_sub(mem_loadf(receiver + ATC_OBJ_POSITION + k),
                                                 mem_loadf(sender + ATC_OBJ_POSITION + k)));
  }
  mem_store32(m + STKM_SIDE, lobj_get_def184(c, sender));
  obj_vcall<u32>(c, receiver, ATC_OBJ_SLOT_MESSAGE, m);
}

// ---- part objects ----

// The owner's message entry takes the call with every other register as the caller set it.
void st35part_owner_call32(GuestContext& c, u32 part) {
  const u32 owner = mem_load32(part + ST35P_OWNER);
  reg_set_u32(c, R_A0, owner);
  obj_vjump(c, owner, ATC_OBJ_SLOT_MESSAGE);
}
GUEST_FUNCTION(st35part_owner_call32, 0x1977d0)

}  // namespace guest
