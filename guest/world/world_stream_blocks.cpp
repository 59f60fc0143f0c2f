// The streamed block loader: a table of stream entries, one per block that some wanted item
// needs, read one at a time from the open world file into paged memory, set up in two phases and
// linked into the world; the release pass unlinks blocks no wanted item needs, and gives their
// memory back only once the render packet chains started before the release have ended.
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/math/geometry.h"
#include "guest/render_lists/render_lists.h"
#include "guest/render/render.h"
#include "guest/system/system.h"
#include "guest/world/world.h"
#include "guest/world/world_image.h"
#include "runtime/host/diag.h"

namespace guest {
namespace world_blocks_detail {

using namespace world_fields;

constexpr u32 LOADER_LOOP = 0x22daf0, RELEASE_LOOP = 0x22e640, FIND_ENTRY_LOOP = 0x22e580;

// The actions the two passes take for an entry kind. The game picks them through a table of
// case addresses indexed by kind; a case is known by the kind whose entry holds it.
enum FindCase { FIND_CANDIDATE, FIND_COMPARE, FIND_SKIP };
enum ReleaseCase { RELEASE_FREE, RELEASE_CANCEL, RELEASE_UNBIND, RELEASE_UNLINK, RELEASE_DEFERRED,
                   RELEASE_NONE };

inline s32 kind_of(u32 e) { return s32(word(e, WSE_KIND)); }
inline u32 entry_at(u32 ws, s32 i) { return word(ws, WSTR_ENTRIES) + WSE_BYTES * u32(i); }
inline s32 capacity(u32 ws) { return s32(word(ws, WSTR_CAPACITY)); }
inline u32 stream_slot() { return mem_load32(WORLD_FILE_REQUEST); }
inline u32 packet_context() { return mem_load32(DPK_VIF1_CONTEXT_WORD); }
inline s32 chains_started() { return s32(word(packet_context(), DPK_FRAMES_BEGUN)); }
inline s32 chains_ended() { return s32(word(packet_context(), DPK_DONE_COUNT)); }

// The first of `kinds` whose table entry holds the same case as `kind`'s; -1 for none or for a
// kind outside the table.
s32 kind_case(u32 table, s32 kind, std::initializer_list<s32> kinds) {
  if (u32(kind) >= u32(WSE_KIND_LIMIT)) return -1;
  const u32 target = mem_load32(table + 4 * u32(kind));
  s32 rank = 0;
  for (s32 k : kinds) {
    if (mem_load32(table + 4 * u32(k)) == target) return rank;
    ++rank;
  }
  return -1;
}

// Whether the page map's table has a page for file offset `offset`.
bool page_in_map(u32 offset) {
  const u32 page = mem_load32(PAGEMAP + PM_PAGE);
  return page != 0 && mem_load32(PAGEMAP + PM_PAGE_TABLE) != 0 &&
         offset / page < mem_load32(PAGEMAP + PM_PAGE_COUNT);
}

// One line per block: the driver asks for the block again at each set change. `held`: its pages
// are in memory for other data already.
void block_unmapped(u32 e, bool held = false) {
  static host::DiagOnce once(20);
  if (once.take(word(e, WSE_OFFSET)))
    host::diag("[world] streamed block %u at file offset 0x%08x: %s; refused\n", word(e, WSE_ID),
               word(e, WSE_OFFSET),
               held ? "the page map holds other data on its pages"
                    : "no memory of the page map holds it");
}

void block_refused(u32 e) {
  static host::DiagLimit limit(20);
  if (limit.take())
    host::diag("[world] streamed block %u at file offset 0x%08x refused\n", word(e, WSE_ID),
               word(e, WSE_OFFSET));
}

}  // namespace world_blocks_detail

using namespace world_blocks_detail;

u32 wstream_request_block(GuestContext& c, u32 ws, u32 offset, u32 size, u32 bit, u32 id) {
  const u32 e = wstream_find_entry(c, ws, bit, id);
  if (e == 0) return 0;
  set_word(e, WSE_KIND, WSE_QUEUED);
  set_word(e, WSE_ITEMS, bit);
  set_word(e, WSE_OFFSET, offset);
  set_word(e, WSE_SIZE, (size + WSE_SIZE_ROUND - 1) & ~(WSE_SIZE_ROUND - 1));
  set_word(e, WSE_RECORD_COUNT, 0);
  set_word(e, WSE_SEQUENCE, word(ws, WSTR_SEQUENCE));
  set_word(ws, WSTR_SEQUENCE, word(ws, WSTR_SEQUENCE) + 1);
  return 1;
}
GUEST_FUNCTION(wstream_request_block, 0x22e4f0)

u32 wstream_find_entry(GuestContext& c, u32 ws, u32 bit, u32 id) {
  u32 candidate = 0;
  for (s32 i = 0; i < capacity(ws); ++i) {
    guest_back_edge(c, FIND_ENTRY_LOOP);
    const u32 e = entry_at(ws, i);
    switch (kind_case(WSTR_FIND_CASES, kind_of(e), {WSE_FREE, WSE_QUEUED})) {
      case FIND_CANDIDATE:
        if (candidate == 0) candidate = e;
        break;
      case FIND_COMPARE:
        if (word(e, WSE_ID) == id) {
          or_word(e, WSE_ITEMS, bit);
          return 0;
        }
        break;
      default: break;
    }
  }
  if (candidate != 0) set_word(candidate, WSE_ID, id);
  return candidate;
}
GUEST_FUNCTION(wstream_find_entry, 0x22e580)

void wstream_loader_step(GuestContext& c, u32 ws) {
  const u32 held = word(ws, WSTR_ARRIVED) | word(ws, WSTR_LOADING) | word(ws, WSTR_RESIDENT) |
                   word(ws, WSTR_RELOCATED);
  set_word(ws, WSTR_LAST_POLLED, 0);
  if (word(ws, WSTR_IN_FLIGHT) != 0) {
    const u32 status = iopcmd_file_request15(c, stream_slot());
    if (mem_load8(ws + WSTR_CANCEL) != 0 &&
        (status == FILE_CANCEL_ENDED_B || status == FILE_DONE || status == FILE_CANCEL_ENDED_A)) {
      set_word(ws, WSTR_IN_FLIGHT, word(ws, WSTR_IN_FLIGHT) - 1);
      mem_store8(ws + WSTR_CANCEL, 0);
    }
  }
  if (word(ws, WSTR_LOADING) == 0 && word(ws, WSTR_ARRIVED) == 0 && word(ws, WSTR_DEFERRED) == 0)
    return;
  for (u32 f : {WSTR_LOADING, WSTR_ARRIVED, WSTR_RESIDENT, WSTR_RELOCATED}) set_word(ws, f, 0);
  bool all_released = true;
  wstream_clear_counts(c, ws);

  u32 next = 0;
  for (s32 i = 0; i < capacity(ws); ++i) {
    guest_back_edge(c, LOADER_LOOP);
    const u32 e = entry_at(ws, i);
    if (kind_of(e) != WSE_QUEUED) continue;
    or_word(ws, WSTR_LOADING, word(e, WSE_ITEMS) & held);
    if (next == 0 || word(e, WSE_SEQUENCE) < word(next, WSE_SEQUENCE)) next = e;
  }
  if (s32(word(ws, WSTR_IN_FLIGHT)) < 1 && next != 0 && pagemap_slot_count(c) == 0) {
    // A page map without slots (the heap had no room for them) never holds a block: it is
    // refused, not waited for.
    block_unmapped(next);
    set_word(next, WSE_ADDRESS, 0);
    wstream_entry_free(c, ws, next);
  } else if (s32(word(ws, WSTR_IN_FLIGHT)) < 1 && next != 0 &&
             pagemap_slots_used(c) != pagemap_slot_count(c)) {
    const u32 offset = word(next, WSE_OFFSET), size = word(next, WSE_SIZE);
    // A block is read only into a slot the page map maps for all of it: one at an offset none of
    // the file's pages holds would be read into (and then read from) the page at address 0. Nor
    // is a slot mapped on pages in memory (the resident image's, another block's): it would take
    // them over, and unmapping it would leave their holder with none. It is refused unread, as a
    // read without data.
    const bool in_map = pagemap_section_free(offset, size);
    if (in_map) pagemap_map_slot(c, offset, size);
    const u32 at = in_map ? pagemap_translate(c, offset) : 0;
    if (world_block_mapped(c, at, offset, size)) {
      set_word(next, WSE_ADDRESS, at);
      iopcmd_file_read_chunk(c, stream_slot(), size, at, offset, 1);
      set_word(next, WSE_KIND, WSE_READING);
      set_word(ws, WSTR_IN_FLIGHT, word(ws, WSTR_IN_FLIGHT) + 1);
    } else {
      block_unmapped(next, !in_map && page_in_map(offset));
      if (in_map) pagemap_unmap(c, offset);
      set_word(next, WSE_ADDRESS, 0);
      wstream_entry_free(c, ws, next);
    }
  }

  for (s32 i = 0; i < capacity(ws); ++i) {
    guest_back_edge(c, LOADER_LOOP);
    const u32 e = entry_at(ws, i);
    const u32 items = word(e, WSE_ITEMS);
    switch (kind_of(e)) {
      case WSE_RELEASED:
        if (chains_ended() >= s32(word(e, WSE_STAMP)))
          wstream_entry_free(c, ws, e);
        else
          all_released = false;
        break;
      case WSE_LINKED: or_word(ws, WSTR_RESIDENT, items & held); break;
      case WSE_ARRIVED:
        wstream_entry_relocate(c, ws, e);
        set_word(e, WSE_KIND, WSE_TEXTURED);
        or_word(ws, WSTR_RELOCATED, items);
        break;
      case WSE_READING: {
        u32 status = iopcmd_file_request15(c, stream_slot());
        // A block is file data: one that does not hold together counts as a read without data.
        if (status == FILE_DONE &&
            !world_block_ok(c, word(e, WSE_ADDRESS), word(e, WSE_OFFSET), word(e, WSE_SIZE))) {
          block_refused(e);
          status = FILE_ENDED_EMPTY;
        }
        if (status == FILE_DONE) {
          set_word(e, WSE_KIND, WSE_ARRIVED);
          set_word(ws, WSTR_IN_FLIGHT, word(ws, WSTR_IN_FLIGHT) - 1);
          or_word(ws, WSTR_ARRIVED, items & held);
          set_word(ws, WSTR_LAST_POLLED, e);
        } else if (status == FILE_ENDED_EMPTY) {
          wstream_entry_free(c, ws, e);
          set_word(ws, WSTR_IN_FLIGHT, word(ws, WSTR_IN_FLIGHT) - 1);
        } else {
          or_word(ws, WSTR_LOADING, items & held);
          set_word(ws, WSTR_LAST_POLLED, e);
        }
        break;
      }
      default: break;
    }
    wstream_count_entry(c, ws, e);
  }

  if (all_released && word(ws, WSTR_DEFERRED) != 0) set_word(ws, WSTR_DEFERRED, 0);
  const u32 busy = word(ws, WSTR_LOADING) | word(ws, WSTR_ARRIVED) | word(ws, WSTR_RELOCATED);
  set_word(ws, WSTR_RESIDENT, word(ws, WSTR_RESIDENT) & ~busy);
  const u32 done = word(ws, WSTR_RELOCATED) & ~(word(ws, WSTR_LOADING) | word(ws, WSTR_ARRIVED));
  if (done != 0) {
    for (s32 i = 0; i < 32; ++i)
      if (done >> i & 1) wstream_item_mark_loaded(c, ws, i);
    wstream_link_items(c, ws, done);
    or_word(ws, WSTR_RESIDENT, done);
    set_word(ws, WSTR_RELOCATED, word(ws, WSTR_RELOCATED) & ~done);
  }
  const u32 resident = word(ws, WSTR_RESIDENT);
  u32 count = 0;
  for (s32 i = 0; i < s32(word(ws, WSTR_ITEM_COUNT)) && i < 32; ++i) count += resident >> i & 1;
  set_word(ws, WSTR_RESIDENT_COUNT, count);
}
GUEST_FUNCTION(wstream_loader_step, 0x22daf0)

u32 wstream_release_unwanted(GuestContext& c, u32 ws, u32 wanted) {
  bool all_released = true;
  for (s32 i = 0; i < capacity(ws); ++i) {
    guest_back_edge(c, RELEASE_LOOP);
    const u32 e = entry_at(ws, i);
    const s32 kind = kind_of(e);
    if (kind == WSE_FREE || (word(e, WSE_ITEMS) & wanted) != 0 || u32(kind) >= u32(WSE_KIND_LIMIT))
      continue;
    switch (kind_case(WSTR_RELEASE_CASES, kind,
                      {WSE_QUEUED, WSE_READING, WSE_TEXTURED, WSE_LINKED, WSE_RELEASED})) {
      case RELEASE_FREE: wstream_entry_free(c, ws, e); break;
      case RELEASE_CANCEL:
        iopcmd_file_cmd7(c, stream_slot());
        wstream_entry_free(c, ws, e);
        mem_store8(ws + WSTR_CANCEL, 1);
        break;
      case RELEASE_UNBIND:
        wstream_entry_unbind_textures(c, ws, e);
        wstream_entry_free(c, ws, e);
        break;
      case RELEASE_UNLINK:
        wstream_entry_unbind_textures(c, ws, e);
        wstream_entry_unlink(c, ws, e);
        set_word(e, WSE_KIND, WSE_RELEASED);
        set_word(e, WSE_STAMP, u32(chains_started()));
        set_word(ws, WSTR_DEFERRED, wanted);
        all_released = false;
        break;
      case RELEASE_DEFERRED:
        if (chains_ended() >= s32(word(e, WSE_STAMP)))
          wstream_entry_free(c, ws, e);
        else
          all_released = false;
        break;
      default: break;
    }
  }
  if (all_released) set_word(ws, WSTR_DEFERRED, 0);
  return all_released ? 1 : 0;
}
GUEST_FUNCTION(wstream_release_unwanted, 0x22e640)

void wstream_entry_free(GuestContext& c, u32, u32 e) {
  set_word(e, WSE_STAMP, 0);
  set_word(e, WSE_KIND, WSE_FREE);
  set_word(e, WSE_ITEMS, 0);
  if (word(e, WSE_ADDRESS) != 0) {
    pagemap_unmap(c, word(e, WSE_OFFSET));
    set_word(e, WSE_ADDRESS, 0);
  }
}
GUEST_FUNCTION(wstream_entry_free, 0x22e7e0)

void wstream_entry_relocate(GuestContext& c, u32, u32 e) {
  wstream_block_textures(c, wstream_entry_address(c, e), e);
}
GUEST_FUNCTION(wstream_entry_relocate, 0x22e820)

void wstream_entry_link(GuestContext& c, u32, u32 e) {
  wstream_block_link(c, wstream_entry_address(c, e), e);
}
GUEST_FUNCTION(wstream_entry_link, 0x22e860)

void wstream_link_items(GuestContext& c, u32 ws, u32 set) {
  for (s32 i = 0; i < capacity(ws); ++i) {
    guest_back_edge(c, LOADER_LOOP);
    const u32 e = entry_at(ws, i);
    if (kind_of(e) != WSE_TEXTURED || (word(e, WSE_ITEMS) & set) == 0) continue;
    wstream_entry_link(c, ws, e);
    set_word(e, WSE_KIND, WSE_LINKED);
    set_word(e, WSE_STAMP, u32(chains_started()));
  }
}
GUEST_FUNCTION(wstream_link_items, 0x22e8a0)

void wstream_entry_unbind_textures(GuestContext& c, u32, u32 e) {
  const u32 b = wstream_entry_address(c, e);
  for (s32 k = 0; k < s32(word(b, BLK_TEX_COUNT)); ++k) {
    guest_back_edge(c, RELEASE_LOOP);
    dtype_index_remove(c, mem_load32(word(b, BLK_TEX) + 4 * u32(k)));
  }
}
GUEST_FUNCTION(wstream_entry_unbind_textures, 0x22e950)

void wstream_entry_unlink(GuestContext& c, u32, u32 e) {
  const u32 b = wstream_entry_address(c, e);
  // Each list: a count word and a table of record addresses in the block.
  auto each = [&](u32 count_field, u32 table_field, auto&& fn) {
    const s32 n = s32(word(b, count_field));
    const u32 table = word(b, table_field);
    for (s32 i = 0; i < n; ++i) {
      guest_back_edge(c, RELEASE_LOOP);
      fn(mem_load32(table + 4 * u32(i)));
    }
  };
  each(BLK_RES_COUNT, BLK_RES, [&](u32 r) {
    const s32 k = wlink_draw_item_index(c, r);
    if (k == -1) return;
    const u32 root = world_item_get_word96(c, k);
    const u32 node = wtree_find_node_2(c, root, word(r, DRES_KEY));
    if (node == 0) return;
    set_word(node, WDN_RES, 0);
    mem_store8(node + WDN_FLAGS, mem_load8(node + WDN_FLAGS) & u8(~WDN_FLAG_RES));
  });
  each(BLK_SLOT_COUNT, BLK_SLOTS, [&](u32 r) {
    const s32 k = wde_world_item(c, r);
    const u32 root = world_item_get_word96(c, k);
    const u32 node = wtree_find_node_2(c, root, word(r, DSLOT_KEY));
    if (node == 0) return;
    mem_store32(word(node, WDN_SLOTS) + 4 * word(r, DSLOT_INDEX), 0);
  });
  for (s32 i = 0; i < s32(word(e, WSE_RECORD_COUNT)); ++i) {
    guest_back_edge(c, RELEASE_LOOP);
    // A record word of 0 holds no slot (none was taken for it).
    if (const u32 slot = word(e, WSE_RECORDS + 4 * u32(i)); slot != 0) dtype_slot_release(c, slot);
  }
  each(BLK_ELEM_COUNT, BLK_ELEMS, [&](u32 r) {
    if (world_rec_item_index(c, r) == -1) return;
    for (s32 j = 0; j < s32(word(r, CEB_COUNT)); ++j) {
      guest_back_edge(c, RELEASE_LOOP);
      world_run_callback(c, word(r, CEB_ELEMS) + CEB_ELEM_BYTES * u32(j));
    }
  });
  each(BLK_BATCH_COUNT, BLK_BATCHES, [&](u32 r) {
    const u32 k = wlink_coll_item_index(c, r);
    if (k == 0xffff) return;
    const u32 root = world_item_get(c, k);
    const u32 node = wtree_find_node(c, root, word(r, CTB_KEY));
    if (node == 0) return;
    set_word(node, CN_TRI_BATCH, 0);
    set_word(node, CN_ELEM_BLOCK, 0);
  });
  each(BLK_OVR160_COUNT, BLK_OVR160, [&](u32 r) {
    const u32 w = world_rec160_get(c, word(r, OVR160_INDEX));
    set_word(w, REC160_OVERRIDE, word(w, REC160_REPLACED));
    set_word(w, REC160_REPLACED, 0);
  });
  each(BLK_OVR24_COUNT, BLK_OVR24, [&](u32 r) {
    const u32 w = world_rec24_get(c, word(r, OVR24_INDEX));
    set_word(w, REC24_OVERRIDE, word(w, REC24_REPLACED));
    set_word(w, REC24_REPLACED, 0);
  });
}
GUEST_FUNCTION(wstream_entry_unlink, 0x22e9c0)

u32 wstream_entry_address(GuestContext& c, u32 e) {
  return pagemap_translate(c, word(e, WSE_OFFSET));
}
GUEST_FUNCTION(wstream_entry_address, 0x22d670)

void wstream_clear_counts(GuestContext&, u32 ws) {
  for (u32 i = 0; i < 128; i += 4) {
    set_word(ws, WSTR_NAMED + i, 0);
    set_word(ws, WSTR_NAMED_RESIDENT + i, 0);
  }
}
GUEST_FUNCTION(wstream_clear_counts, 0x22ec70)

void wstream_count_entry(GuestContext&, u32 ws, u32 e) {
  const u32 items = word(e, WSE_ITEMS);
  const bool linked = kind_of(e) == WSE_LINKED;
  for (s32 i = 0; i < s32(word(ws, WSTR_ITEM_COUNT)) && i < 32; ++i) {
    if ((items >> i & 1) == 0) continue;
    const u32 slot = 4 * u32(i);
    set_word(ws, WSTR_NAMED + slot, word(ws, WSTR_NAMED + slot) + 1);
    if (linked) set_word(ws, WSTR_NAMED_RESIDENT + slot, word(ws, WSTR_NAMED_RESIDENT + slot) + 1);
  }
}
GUEST_FUNCTION(wstream_count_entry, 0x22ecb0)

}  // namespace guest
