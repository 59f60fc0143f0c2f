// The string banks: per bank up to three string blocks (one per string variant) of the loaded
// game data, searched by id or by name. Lookups hand out pointers into the blocks; the one that
// every menu uses never answers 0 but falls back to a fixed string and logs why. A block is a
// pack resource: its entries are searched, and its strings handed out, only inside the bytes it
// came with (res_bytes_left: its resource's, else its memory region's).
#include "guest/front_end/front_end.h"
#include "guest/platform/libc.h"
#include "guest/script/script.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace strings_detail {

u32 bank_count() { return mem_load32(UI_BANK_COUNT); }
bool bank_ok(s32 bank) { return bank >= 0 && bank < s32(bank_count()); }
u32 bank_word(u32 table, s32 bank, u32 variant) {
  return mem_load32(table) + UI_BANK_BYTES * u32(bank) + 4 * variant;
}
// The block of a variant without falling back to variant 0 (0: none).
u32 variant_block(u32 table, s32 bank, s32 variant) {
  if (variant < 0 || variant >= s32(UI_BANK_VARIANTS)) return 0;
  return mem_load32(bank_word(table, bank, u32(variant)));
}
// The entries a search may examine: 0 .. the block's last index. A block comes from the game's
// data: one whose header or entries would leave its bytes offers none (-1).
s32 last_index(u32 block, u32 entry_bytes) {
  const u64 bytes = res_bytes_left(block);
  if (bytes < SB_ENTRIES) return -1;
  const s32 last = s32(mem_load32(block + SB_LAST));
  if (last < 0 || SB_ENTRIES + (u64(last) + 1) * entry_bytes > bytes) return -1;
  return last;
}
// The string at `offset` in a block, or 0 for none (offset 0) or, in a block a pack resource
// holds, one that starts past its bytes.
u32 block_string(u32 block, u32 offset) {
  u32 bytes = 0;
  if (offset == 0 || (res_bytes_noted(block, &bytes) && offset >= bytes)) return 0;
  return block + offset;
}
// The search over a block's entries, or -1 when it has none to search.
template <typename Search>
s32 search_block(u32 block, u32 entry_bytes, Search&& search) {
  const s32 last = last_index(block, entry_bytes);
  return last < 0 ? -1 : search(block + SB_ENTRIES, last);
}

// The search both forms share: `below` orders entry `mid` against the key, `match` tests it.
template <typename Below, typename Match>
s32 bsearch(GuestContext& c, s32 lo, s32 hi, Below below, Match match) {
  s32 mid = lo + (hi - lo) / 2;
  if (match(mid)) return mid;
  while (lo != hi) {
    if (below(mid))
      lo = mid;
    else
      hi = mid;
    const s32 next = lo + (hi - lo) / 2;
    if (next == mid)
      lo = mid = hi;  // the last candidate is the upper end
    else
      mid = next;
    if (match(mid)) return mid;
    guest_back_edge(c, 0x290ab0);
  }
  return -1;
}

// The index of an id's entry in a block, or -1.
s32 id_index(GuestContext& c, u32 block, u32 id) {
  return search_block(block, SB_ID_BYTES, [&](u32 entries, s32 last) {
    return ui_string_bsearch_id(c, entries, 0, last, id);
  });
}

// The string of an id in a block, or 0 when it is missing or has no string.
u32 id_string(GuestContext& c, u32 block, u32 id) {
  const s32 i = id_index(c, block, id);
  if (i < 0) return 0;
  return block_string(block, mem_load32(block + SB_ENTRIES + SB_ID_BYTES * u32(i) + SB_ID_OFFSET));
}

}  // namespace strings_detail

using namespace strings_detail;

void ui_string_banks_clear(GuestContext&) {
  const u32 n = bank_count();
  for (u32 b = 0; b < n; ++b)
    for (u32 v = 0; v < UI_BANK_VARIANTS; ++v) mem_store32(bank_word(UI_BANK_TABLE, s32(b), v), 0);
}
GUEST_FUNCTION(ui_string_banks_clear, 0x290a70)

// A table the heap top could not give holds no bank: every lookup falls back (one line). So
// does a count below 0 or one whose table would pass 32 bits of bytes (the start-up
// configuration's word), which would make a table of another size than the count.
void ui_string_banks_init(GuestContext& c, s32 count) {
  const bool sized = count >= 0 && u64(count) * UI_BANK_BYTES <= 0xffffffffu;
  const u32 table = sized ? heap_alloc_top(c, UI_BANK_BYTES * u32(count), 16) : 0;
  mem_store32(UI_BANK_COUNT, table != 0 ? u32(count) : 0);
  mem_store32(UI_BANK_TABLE, table);
  static host::DiagLimit limit(1);
  if (table == 0 && limit.take()) {
    if (sized)
      host::diag("[ui] no room on the heap top for %d string banks: no string is found\n", count);
    else
      host::diag("[ui] %d string banks make no table: no string is found\n", count);
  }
  ui_string_banks_clear(c);
}
GUEST_FUNCTION(ui_string_banks_init, 0x290970)

// A bank the table does not hold keeps no block. A variant whose record the directory made of
// another class than its key's (another class's object first for its key) gets none, with one
// line and none of the record's words read.
u32 ui_string_bank_set(GuestContext& c, s32 bank, u32 directory, s32 key0, s32 key1, s32 key2) {
  if (!bank_ok(bank)) return 1;
  const s32 keys[UI_BANK_VARIANTS] = {key0, key1, key2};
  for (u32 v = 0; v < UI_BANK_VARIANTS; ++v) {
    const u32 record = table16_find(c, directory, keys[v]);
    if (record == 0) continue;
    u32 block = 0;
    if (const u32 cls = res_type_class(u32(keys[v])); res_holder_of(record, cls)) {
      block = mem_load32(record + RESOURCE_DATA);
    } else {
      static host::DiagLimit limit(8);
      if (limit.take())
        host::diag("[ui] string bank %d, entry %d: %s: no block\n", bank, keys[v],
                   res_holder_refusal(record).c_str());
    }
    mem_store32(bank_word(UI_BANK_TABLE, bank, v), block);
  }
  return 1;
}
GUEST_FUNCTION(ui_string_bank_set, 0x2909b0)

s32 ui_string_bsearch_id(GuestContext& c, u32 entries, s32 lo, s32 hi, u32 id) {
  auto key = [entries](s32 i) { return mem_load32(entries + SB_ID_BYTES * u32(i)); };
  return bsearch(c, lo, hi, [&](s32 i) { return key(i) < id; }, [&](s32 i) { return key(i) == id; });
}
GUEST_FUNCTION(ui_string_bsearch_id, 0x290ab0)

s32 ui_string_bsearch_name(GuestContext& c, u32 entries, s32 lo, s32 hi, u32 name) {
  auto order = [&](s32 i) { return strcasecmp(c, entries + SB_NAME_BYTES * u32(i), name); };
  return bsearch(c, lo, hi, [&](s32 i) { return order(i) < 0; }, [&](s32 i) { return order(i) == 0; });
}
GUEST_FUNCTION(ui_string_bsearch_name, 0x290b60)

u32 ui_string_lookup(GuestContext& c, u32 table, s32 bank, s32 variant, u32 id) {
  if (!bank_ok(bank)) return UI_STRING_FALLBACK;
  u32 block = variant_block(table, bank, variant);
  if (block == 0 && (variant == 1 || variant == 2)) block = variant_block(table, bank, 0);
  if (block == 0) {
    log_printf(c, UI_FMT_NO_BLOCK, u32(bank), u32(variant));
    return UI_STRING_FALLBACK;
  }
  const s32 i = id_index(c, block, id);
  if (i < 0) {
    log_printf(c, UI_FMT_NO_ID, id, u32(bank), u32(variant));
    return UI_STRING_FALLBACK;
  }
  const u32 text =
      block_string(block, mem_load32(block + SB_ENTRIES + SB_ID_BYTES * u32(i) + SB_ID_OFFSET));
  if (text == 0) {
    log_printf(c, UI_FMT_NO_STRING, id, u32(bank), u32(variant));
    return UI_STRING_FALLBACK;
  }
  return text;
}
GUEST_FUNCTION(ui_string_lookup, 0x290e40)

u32 ui_string_get(GuestContext& c, s32 bank, u32 id) {
  return ui_string_lookup(c, UI_BANK_TABLE, bank, sys_get_mode_id(c), id);
}
GUEST_FUNCTION(ui_string_get, 0x290c50)

u32 ui_string_get_variant(GuestContext& c, s32 bank, u32 id, s32 variant) {
  return ui_string_lookup(c, UI_BANK_TABLE, bank, variant, id);
}
GUEST_FUNCTION(ui_string_get_variant, 0x290d50)

u32 ui_string_find(GuestContext& c, s32 bank, u32 id) {
  if (!bank_ok(bank)) return 0;
  const u32 block = variant_block(UI_BANK_TABLE, bank, sys_get_mode_id(c));
  return block == 0 ? 0 : id_string(c, block, id);
}
GUEST_FUNCTION(ui_string_find, 0x290d70)

u32 ui_string_get_by_name(GuestContext& c, s32 bank, u32 name) {
  if (!bank_ok(bank)) return 0;
  const u32 block = variant_block(UI_BANK_TABLE, bank, sys_get_mode_id(c));
  if (block == 0) return 0;
  const s32 i = search_block(block, SB_NAME_BYTES, [&](u32 entries, s32 last) {
    return ui_string_bsearch_name(c, entries, 0, last, name);
  });
  if (i < 0) return 0;
  return block_string(block,
                      mem_load32(block + SB_ENTRIES + SB_NAME_BYTES * u32(i) + SB_NAME_OFFSET));
}
GUEST_FUNCTION(ui_string_get_by_name, 0x290ca0)

}  // namespace guest
