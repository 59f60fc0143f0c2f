// Grouped-table resources: a data block of groups of sets of items whose stored offsets, relative
// to the block, become guest addresses on load; a group's set is found by id. The block is game
// data and untrusted: before anything is read past its header or relocated, its header and every
// record must lie in the bytes it came with (res_bytes_left), no word may be relocated twice and
// no count may be relocated; a load's table that breaks this is left out.
#include <vector>

#include "guest/effect_renderers/effect_renderers.h"
#include "guest/model_draw/model_draw.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace grouped_tables_detail {

constexpr u32 SET_LOOP = 0x273680, GROUP_LOOP = 0x273700, RELOCATE_LOOP = 0x2737f0,
              FIND_LOOP = 0x273790;

// What relocating the table at t would do, walked before anything is written: every record must
// lie in the table's bytes, no byte may be relocated twice, and no count or item kind the
// relocation reads may lie in a word it relocates (the counts would change under it). Each step
// of the walk marks a word not marked before or ends it, so the walk is bounded by the table's
// bytes. Offsets are taken relative to t, as the loads give them.
class Plan {
 public:
  explicit Plan(u32 t) : t_(t), end_(u64(t) + res_bytes_left(t)), marks_((end_ - t) / 64 + 1) {}

  // Empty when the table may be relocated, else why not.
  const char* run() {
    const s64 groups = list(t_, GT_GROUPS, GT_GROUP_SLOTS);
    if (groups < 0) return why_;
    for (s64 i = 0; i < groups; ++i) {
      const u32 gslot = t_ + GT_GROUP_SLOTS + 4 * u32(i);
      const u64 g = u64(t_) + mem_load32(gslot);
      const s64 sets = list(g, GG_SETS, GG_SET_SLOTS);
      if (sets < 0 || !relocates(gslot) || !relocates(u32(g) + GG_REF)) return why_;
      for (s64 j = 0; j < sets; ++j) {
        const u32 sslot = u32(g) + GG_SET_SLOTS + 4 * u32(j);
        const u64 s = u64(t_) + mem_load32(sslot);
        const s64 items = list(s, GS_ITEMS, GS_ITEM_SLOTS);
        if (items < 0 || !relocates(sslot)) return why_;
        for (s64 k = 0; k < items; ++k) {
          const u32 islot = u32(s) + GS_ITEM_SLOTS + 4 * u32(k);
          const u64 item = u64(t_) + mem_load32(islot);
          if (!fits(item, GI_BYTES)) return "a record leaves its bytes";
          if (!relocates(islot)) return why_;
          if (trusted(u32(item) + GI_KIND) <= 1 && !relocates(u32(item) + GI_REF)) return why_;
        }
      }
    }
    for (u32 w : trusted_)
      for (u32 b = 0; b < 4; ++b)
        if (marked(w + b)) return "a count or kind is relocated";
    return nullptr;
  }

 private:
  bool fits(u64 at, u64 bytes) const { return at >= t_ && at + bytes <= end_; }
  bool marked(u64 a) const { return (marks_[(a - t_) / 64] >> ((a - t_) % 64) & 1) != 0; }
  u32 trusted(u32 w) {
    trusted_.push_back(w);
    return mem_load32(w);
  }
  // A record's count, -1 when the record or its slots leave memory.
  s64 list(u64 at, u32 count_field, u32 first) {
    why_ = "a record leaves its bytes";
    if (!fits(at, first)) return -1;
    const s64 n = s32(trusted(u32(at) + count_field));
    return n < 0 ? 0 : (fits(at + first, u64(n) * 4) ? n : -1);
  }
  bool relocates(u32 w) {
    why_ = "a word would be relocated twice";
    if (!fits(w, 4)) return false;
    for (u32 b = 0; b < 4; ++b) {
      if (marked(w + b)) return false;
      marks_[(w + b - t_) / 64] |= u64(1) << ((w + b - t_) % 64);
    }
    return true;
  }

  u32 t_;
  u64 end_;
  std::vector<u64> marks_;  // a bit per byte: the bytes relocation rewrites
  std::vector<u32> trusted_;
  const char* why_ = nullptr;
};

void refuse(u32 t, const char* what) {
  static host::DiagLimit limit(50);
  if (limit.take()) host::diag("[grouptab] table 0x%08x refused: %s\n", t, what);
}

// The groups' offsets made addresses, each group's sets and items after them.
void relocate_groups(GuestContext& c, u32 table, u32 base) {
  for (s32 i = 0; i < s32(mem_load32(table + GT_GROUPS)) && i < (1 << 24); ++i) {
    guest_back_edge(c, RELOCATE_LOOP);
    const u32 slot = table + GT_GROUP_SLOTS + 4 * u32(i);
    mem_store32(slot, mem_load32(slot) + base);
    reltab_relocate_group(c, mem_load32(slot), base);
  }
}

}  // namespace grouped_tables_detail

u32 grouptab_res_init(GuestContext&, u32 object, u32 data) {
  mem_store32(object, CELLTAB_BASE_OPS);
  for (u32 w : {4u, 8u, 12u}) mem_store32(object + w, 0);
  mem_store32(object, GROUPTAB_OPS);
  mem_store32(object + GTR_DATA, data);
  return object;
}
GUEST_FUNCTION(grouptab_res_init, 0x2738c0)

u32 grouptab_res_data(GuestContext&, u32 object) { return mem_load32(object + GTR_DATA); }
GUEST_FUNCTION(grouptab_res_data, 0x2738b0)

// A table that does not lie in the bytes its pack read for it is left out, unrelocated: the
// object keeps no data and the load goes on, so the level plays without it; so is an object whose
// record names no table. A table of another version is refused as the game refuses it. A table relocated for
// another id of the same file is held as it is: relocated once.
u32 grouptab_res_load(GuestContext& c, u32 object) {
  using namespace grouped_tables_detail;
  const u32 data = mem_load32(object + GTR_DATA);
  // A table the directory refused (its line said why), or one of no data, is left out, and the
  // load goes on.
  if (data == 0) {
    if (!res_object_data_refused(object)) {
      static host::DiagLimit limit(16);
      if (limit.take())
        host::diag("[grouptab] grouped table object at 0x%08x refused: its record names no "
                   "table\n",
                   object);
      table_res_refused(object);
    }
    return 1;
  }
  if (res_first_holder(data, object) != 0) return 1;
  // The version word is read only inside the table's bytes.
  const char* why = res_bytes_left(data) < GT_GROUP_SLOTS ? "its header leaves its bytes" : nullptr;
  if (why == nullptr) {
    if (mem_load32(data + GT_VERSION) != GROUPTAB_VERSION) return 0;
    why = Plan(data).run();
  }
  if (why != nullptr) {
    refuse(data, why);
    mem_store32(object + GTR_DATA, 0);
    table_res_refused(object);
    return 1;
  }
  relocate_groups(c, data, data);
  res_first_holder_note(data, object);
  return 1;
}
GUEST_FUNCTION(grouptab_res_load, 0x273880)

// An animation resource relocated for another id of the same file is held as it is.
u32 animres_obj_load(GuestContext& c, u32 object, u32 pass) {
  const u32 data = mem_load32(object + GTR_DATA);
  if ((data == 0 && res_object_data_refused(object)) || res_first_holder(data, object) != 0)
    return 1;
  if (anim_res_relocated(c, data, pass)) res_first_holder_note(data, object);
  return 1;
}
GUEST_FUNCTION(animres_obj_load, 0x2738f0)

void reltab_relocate_set(GuestContext& c, u32 set, u32 base) {
  for (s32 i = 0; i < s32(mem_load32(set + GS_ITEMS)) && i < (1 << 24); ++i) {
    guest_back_edge(c, grouped_tables_detail::SET_LOOP);
    const u32 slot = set + GS_ITEM_SLOTS + 4 * u32(i);
    const u32 item = mem_load32(slot) + base;
    mem_store32(slot, item);
    if (mem_load32(item + GI_KIND) <= 1) mem_store32(item + GI_REF, mem_load32(item + GI_REF) + base);
  }
}
GUEST_FUNCTION(reltab_relocate_set, 0x273680)

void reltab_relocate_group(GuestContext& c, u32 group, u32 base) {
  mem_store32(group + GG_REF, mem_load32(group + GG_REF) + base);
  for (s32 i = 0; i < s32(mem_load32(group + GG_SETS)) && i < (1 << 24); ++i) {
    guest_back_edge(c, grouped_tables_detail::GROUP_LOOP);
    const u32 slot = group + GG_SET_SLOTS + 4 * u32(i);
    mem_store32(slot, mem_load32(slot) + base);
    reltab_relocate_set(c, mem_load32(slot), base);
  }
}
GUEST_FUNCTION(reltab_relocate_group, 0x273700)

u32 reltab_relocate(GuestContext& c, u32 table, u32 base) {
  using namespace grouped_tables_detail;
  if (mem_load32(table + GT_VERSION) != GROUPTAB_VERSION) return 0;
  // The load relocates a block by its own address; the whole table is checked first.
  if (base == table) {
    if (const char* why = Plan(table).run()) {
      refuse(table, why);
      return 0;
    }
  }
  relocate_groups(c, table, base);
  return 1;
}
GUEST_FUNCTION(reltab_relocate, 0x2737f0)

u32 reltab_find_set(GuestContext& c, u32 group, s32 id) {
  if (group == 0) return 0;  // no group: no set
  const u32 n = mem_load32(group + GG_SETS);
  if (s32(n) <= 0) return 0;  // a group without sets has none to give
  if (id != -1)
    for (u32 i = 0; i < n && i < (1u << 24); ++i) {
      guest_back_edge(c, grouped_tables_detail::FIND_LOOP);
      const u32 set = mem_load32(group + GG_SET_SLOTS + 4 * i);
      if (s32(mem_load32(set + GS_ID)) == id) return set;
    }
  return mem_load32(group + GG_SET_SLOTS);
}
GUEST_FUNCTION(reltab_find_set, 0x273790)

}  // namespace guest
