// The animation resource ('aniz'): the accessors that resolve its offsets on every access, and
// the relocation that fills each entry's data pointer. Accessors report absence by 0 (or -1);
// the indices that callers hand in are bounded so that a record they name lies in guest memory.
#include "guest/model_draw/model_draw.h"
#include "guest/script/script.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace anim_res_detail {

// No resource (a model without its animation resource, its word 0) has no skeleton, index block
// or blocks: every accessor answers none of them.
inline u32 ares_skeleton(u32 r) { return r != 0 ? r + mem_load32(r + ANIM_RES_SKELETON) : 0; }
inline u32 ares_index_block(u32 r) {
  const u32 k0 = ares_skeleton(r);
  return k0 != 0 ? k0 + mem_load32(k0 + ANIM_SKEL_INDEX) : 0;
}
inline u32 ares_entry_table(u32 r) { return r + mem_load32(r + ANIM_RES_ENTRY_TABLE); }
inline u32 ares_slot_table(u32 r) { return r + mem_load32(r + ANIM_RES_SLOT_TABLE); }

// Index-block word +f as a block: 0 when the word is 0.
inline u32 ares_block_at(u32 r, u32 f) {
  const u32 x = ares_index_block(r);
  if (x == 0) return 0;
  const u32 w = mem_load32(x + f);
  return w == 0 ? 0 : x + w;
}

// A record that a caller's index selects, or 0 when it would not lie in guest memory.
inline u32 ares_record_in_memory(u32 address, u32 bytes) {
  return mem_region_left(address) >= bytes ? address : 0;
}

// Word of the entry table for override set s (1 <= s < S) at slot g.
inline u32 ares_override_word(u32 r, u32 s, u32 g) {
  const u32 n = mem_load16(r + ANIM_RES_ENTRIES), k = mem_load16(r + ANIM_RES_SET_SLOTS);
  return mem_load32(ares_entry_table(r) + 4 * (n + (s - 1) * k + g));
}

// The override slot of base entry i, or -1 when it has none (or names no slot of the set).
inline s32 ares_override_slot(u32 r, u32 i) {
  const s32 g = s32(mem_load32(ares_slot_table(r) + 4 * i));
  return u32(g) < mem_load16(r + ANIM_RES_SET_SLOTS) ? g : -1;
}

}  // namespace anim_res_detail

using namespace anim_res_detail;

u32 anim_track_keys(GuestContext&, u32 track) { return track + ANIM_TRACK_KEYS; }
GUEST_FUNCTION(anim_track_keys, 0x207df0)

u32 anim_res_check_magic(GuestContext&, u32 r) {
  if (res_bytes_left(r) < ANIM_RES_HEADER_BYTES) return 0;
  if (mem_load32(r) != ANIM_RES_MAGIC || mem_load16(r + ANIM_RES_VERSION) != ANIM_RES_VERSION_7)
    return 0;
  // The load check: a resource whose structure would lead the model code astray is refused.
  if (!anim_res_valid(r, false)) {
    static host::DiagLimit limit(16);
    if (limit.take()) host::diag("[model] animation resource at %08x refused: malformed\n", r);
    return 0;
  }
  return 1;
}
GUEST_FUNCTION(anim_res_check_magic, 0x207e20)

void anim_res_relocate(GuestContext& c, u32 r, u32 lookup) { anim_res_relocated(c, r, lookup); }
GUEST_FUNCTION(anim_res_relocate, 0x207e80)

bool anim_res_relocated(GuestContext& c, u32 r, u32 lookup) {
  if (!anim_res_valid(r, false)) {
    static host::DiagLimit limit(16);
    if (limit.take())
      host::diag("[model] animation resource at %08x not relocated: malformed\n", r);
    return false;
  }
  for (u32 i = 0; i < mem_load16(r + ANIM_RES_ENTRIES); ++i, guest_back_edge(c, 0x207e80)) {
    const u32 o = mem_load32(ares_entry_table(r) + 4 * i);
    if (o == 0) continue;
    anim_entry_relocate(c, r + o, lookup);
    const u32 sets = mem_load16(r + ANIM_RES_SETS);
    if (sets < 2) continue;
    for (u32 s = 1; s < sets; ++s) {
      const s32 g = ares_override_slot(r, i);
      if (g == -1) continue;
      const u32 o2 = ares_override_word(r, s, u32(g));
      if (o2 != 0) anim_entry_relocate(c, r + o2, lookup);
    }
  }
  // Entries the walk does not reach (overrides of an absent base entry) keep the data pointer
  // the block carried; one that leads to no sound data is cleared, as a reached one would be.
  const u32 n = mem_load16(r + ANIM_RES_ENTRIES), sets = mem_load16(r + ANIM_RES_SETS);
  const u32 words = n + (sets >= 2 ? (sets - 1) * mem_load16(r + ANIM_RES_SET_SLOTS) : 0);
  for (u32 i = 0; i < words; ++i, guest_back_edge(c, 0x207e80)) {
    const u32 o = mem_load32(ares_entry_table(r) + 4 * i);
    if (o == 0) continue;
    const u32 d = mem_load32(r + o + ANIM_ENTRY_DATA);
    if (d != 0 && !anim_entry_data_ok(r + o, d)) {
      static host::DiagLimit limit(16);
      if (limit.take())
        host::diag("[model] animation entry at %08x: malformed data at %08x\n", r + o, d);
      mem_store32(r + o + ANIM_ENTRY_DATA, 0);
    }
  }
  return true;
}

void anim_entry_relocate(GuestContext& c, u32 e, u32 lookup) {
  static host::DiagLimit limit(16);
  if (res_bytes_left(e) < ANIM_ENTRY_BYTES) {
    if (limit.take()) host::diag("[model] animation entry at %08x lies outside its bytes\n", e);
    return;
  }
  u32 d;
  if (lookup == 0) {
    d = e + mem_load32(e + ANIM_ENTRY_DATA_OFS);
  } else {
    // A key pair missing from the lookup table leaves the entry without data.
    const u32 f = table_bsearch_pair(c, lookup, s32(mem_load32(e + ANIM_ENTRY_KEY_A)),
                                     s32(mem_load32(e + ANIM_ENTRY_KEY_B)));
    const u32 id = f == 0 ? 0 : mem_load32(f + KRECORD_ITEMS);
    const u32 v = f == 0 ? 0 : table16_find(c, f, s32(id));
    // Its data is the word of the object the directory made for it, of the class its id selects
    // (another says so itself).
    const bool held =
        v != 0 && keyed_holder_is(v, res_type_class(id), "model", "animation entry's data");
    d = held ? mem_load32(v + KITEMOBJ_DATA) : 0;
    if (d == 0 && (v == 0 || held) && limit.take())
      host::diag("[model] animation entry at %08x: its data key pair is not in the table\n", e);
  }
  if (d != 0 && !anim_entry_data_ok(e, d)) {
    if (limit.take()) host::diag("[model] animation entry at %08x: malformed data at %08x\n", e, d);
    d = 0;
  }
  mem_store32(e + ANIM_ENTRY_DATA, d);
}
GUEST_FUNCTION(anim_entry_relocate, 0x207fa0)

s32 anim_res_entry_word8(GuestContext& c, u32 r, u32 index, u32 set) {
  const u32 e = anim_res_entry(c, r, index, set);
  return e == 0 ? -1 : s32(mem_load32(e + ANIM_ENTRY_LENGTH));
}
GUEST_FUNCTION(anim_res_entry_word8, 0x208000)

u32 anim_res_section_count(GuestContext&, u32 r) {
  const u32 k0 = ares_skeleton(r);
  return k0 != 0 ? mem_load32(k0 + ANIM_SKEL_BONES) : 0;
}
GUEST_FUNCTION(anim_res_section_count, 0x208030)

u32 anim_res_bone_records(GuestContext&, u32 r) {
  const u32 k0 = ares_skeleton(r);
  return k0 != 0 ? k0 + mem_load32(k0 + ANIM_SKEL_BONE_RECORDS) : 0;
}
GUEST_FUNCTION(anim_res_bone_records, 0x2080d0)

u32 anim_res_bone_parents(GuestContext&, u32 r) {
  const u32 k0 = ares_skeleton(r);
  return k0 != 0 ? k0 + mem_load32(k0 + ANIM_SKEL_PARENTS) : 0;
}
GUEST_FUNCTION(anim_res_bone_parents, 0x2080f0)

u32 anim_res_has_entry(GuestContext&, u32 r, u32 index) {
  if (r == 0 || index >= mem_load16(r + ANIM_RES_ENTRIES)) return 0;
  return mem_load32(ares_entry_table(r) + 4 * index) != 0 ? 1 : 0;
}
GUEST_FUNCTION(anim_res_has_entry, 0x208110)

// No resource (a model without its animation resource) has no entry.
u32 anim_res_entry(GuestContext&, u32 r, u32 index, u32 set) {
  if (r == 0) return 0;
  const u32 n = mem_load16(r + ANIM_RES_ENTRIES);
  if (index >= n) return 0;
  const u32 table = ares_entry_table(r);
  u32 o = mem_load32(table + 4 * index);
  if (set != 0 && set < mem_load16(r + ANIM_RES_SETS)) {
    const s32 g = ares_override_slot(r, index);
    if (g != -1) {
      const u32 o2 = ares_override_word(r, set, u32(g));
      if (o2 != 0) o = o2;  // a missing override falls back to the base entry
    }
  }
  if (o == 0) o = mem_load32(table);  // an absent entry falls back to entry 0
  return o == 0 ? 0 : r + o;
}
GUEST_FUNCTION(anim_res_entry, 0x208150)

u32 anim_res_index_block(GuestContext&, u32 r) { return ares_index_block(r); }
GUEST_FUNCTION(anim_res_index_block, 0x208200)

u32 anim_res_list(GuestContext&, u32 r, u32 list, u32 count_out) {
  const u32 x = ares_index_block(r);
  if (x == 0 || list >= mem_load32(x + ANIM_INDEX_LIST_COUNT)) return 0;
  const u32 t = x + mem_load32(x + ANIM_INDEX_LISTS);
  const u32 w = mem_load32(t + 4 * list);
  if (w == 0) {
    mem_store32(count_out, 0);
    return 0;
  }
  const u32 l = t + w;
  mem_store32(count_out, mem_load32(l));
  return l + 4;
}
GUEST_FUNCTION(anim_res_list, 0x208220)

u32 anim_res_records172(GuestContext&, u32 r, u32 count_out) {
  const u32 x = ares_index_block(r);
  mem_store16(count_out, x != 0 ? u16(mem_load32(x + ANIM_INDEX_SOCKET_COUNT)) : 0);
  if (mem_load16(count_out) == 0) return 0;
  return x + mem_load32(x + ANIM_INDEX_SOCKETS);
}
GUEST_FUNCTION(anim_res_records172, 0x2082f0)

u32 anim_res_list84_count(GuestContext&, u32 r) {
  const u32 l = ares_block_at(r, ANIM_INDEX_ATTACHMENTS);
  return l == 0 ? 0 : mem_load32(l);
}
GUEST_FUNCTION(anim_res_list84_count, 0x208330)

u32 anim_res_list84_entry(GuestContext& c, u32 r, s32 index) {
  if (index < 0 || index >= s32(anim_res_list84_count(c, r))) return 0;
  const u32 l = ares_block_at(r, ANIM_INDEX_ATTACHMENTS);
  return l + mem_load32(l + 4 * (1 + u32(index)));
}
GUEST_FUNCTION(anim_res_list84_entry, 0x208360)

u32 anim_res_block28(GuestContext&, u32 r) { return ares_block_at(r, ANIM_INDEX_BLOCK28); }
GUEST_FUNCTION(anim_res_block28, 0x2083e0)

u32 anim_res_block56(GuestContext&, u32 r) { return ares_block_at(r, ANIM_INDEX_BLOCK56); }
GUEST_FUNCTION(anim_res_block56, 0x208420)

u32 anim_res_channel_count(GuestContext&, u32 r) {
  const u32 x = ares_index_block(r);
  return x != 0 ? mem_load32(x + ANIM_INDEX_CHANNEL_COUNT) : 0;
}
GUEST_FUNCTION(anim_res_channel_count, 0x208460)

u32 anim_res_channel_mask(GuestContext&, u32 r, u32 channel) {
  const u32 x = ares_index_block(r);
  const u32 w = x != 0 ? mem_load32(x + ANIM_INDEX_CHANNEL_MASKS) : 0;
  if (w == 0) return 0;
  return ares_record_in_memory(x + w + ANIM_BONE_SET_BYTES * channel, ANIM_BONE_SET_BYTES);
}
GUEST_FUNCTION(anim_res_channel_mask, 0x208490)

u32 anim_res_word72(GuestContext&, u32 r) {
  const u32 x = ares_index_block(r);
  return x != 0 ? mem_load32(x + ANIM_INDEX_WORD72) : 0;
}
GUEST_FUNCTION(anim_res_word72, 0x2084e0)

u32 anim_res_mask_record(GuestContext&, u32 r, u32 record) {
  const u32 x = ares_index_block(r);
  const u32 w = x != 0 ? mem_load32(x + ANIM_INDEX_MASK_RECORDS) : 0;
  if (w == 0) return 0;
  // The resource does not count its mask records: an index from outside is bounded by memory.
  return ares_record_in_memory(x + w + ANIM_MASK_RECORD_BYTES * record, ANIM_MASK_RECORD_BYTES);
}
GUEST_FUNCTION(anim_res_mask_record, 0x208510)

u32 anim_res_block80(GuestContext&, u32 r) { return ares_block_at(r, ANIM_INDEX_COUNTERS); }
GUEST_FUNCTION(anim_res_block80, 0x208570)

s32 anim_block80_count(GuestContext&, u32 p) {
  const u32 w = mem_load32(p);
  return w == 0 ? 0 : s32(s8(mem_load8(p + w)));
}
GUEST_FUNCTION(anim_block80_count, 0x2085b0)

s32 anim_res_s16_at88(GuestContext&, u32 r, u32 index) {
  const u32 x = ares_index_block(r);
  const u32 a = x != 0 ? ares_record_in_memory(x + ANIM_INDEX_S16 + 2 * index, 2) : 0;
  return a == 0 ? 0 : s32(s16(mem_load16(a)));
}
GUEST_FUNCTION(anim_res_s16_at88, 0x208620)

}  // namespace guest
