// The world streaming driver: which items must be resident. Each item names the set of items
// wanted while the player is in it; the driver releases what is no longer wanted, requests the
// blocks of newly wanted items nearest first and moves each item through its five states. Only
// present items (state 3) are used by the collision queries and the world traversal.
#include <algorithm>
#include <bit>

#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/system/system.h"
#include "guest/display/display.h"
#include "guest/world/world.h"
#include "guest/world/world_image.h"
#include "runtime/host/diag.h"

namespace guest {
namespace world_stream_detail {

using namespace world_fields;

// Log formats (game data).
constexpr u32 FMT_ITEM_REQUEST = 0x3823e0, FMT_ITEM_HELD = 0x382400;
constexpr u32 FMT_READY_RULE = 0x381f10, FMT_READY_ITEM = 0x381f70, FMT_READY_BLOCKS = 0x381fa0,
              FMT_READY_WORDS = 0x381fd0;
// Each of these is also the address its routine is registered under below: wstream_init_block,
// wstream_apply_set and wstream_tick_timers.
constexpr u32 STREAM_ENTRY_LOOP = 0x22d8f0, APPLY_LOOP = 0x22df60, TICK_LOOP = 0x22e400;

// The index is not checked here; callers must keep it inside the item table.
inline u32 item_entry(u32 ws, s32 i) { return ws + WSTR_ITEMS + WSI_BYTES * u32(i); }
inline s32 item_state(u32 ws, s32 i) { return s32(mem_load32(item_entry(ws, i) + WSI_STATE)); }
inline void set_item_state(u32 ws, s32 i, s32 state) {
  mem_store32(item_entry(ws, i) + WSI_STATE, u32(state));
}
inline s32 item_count(u32 ws) { return s32(mem_load32(ws + WSTR_ITEM_COUNT)); }
// Sets are 32-bit masks in which bit i stands for item i. Arrived 0b0001 and resident 0b0110 give
// 0b0111. Items still being read count as held, so they are not requested twice.
inline u32 held_sets(u32 ws) {
  return word(ws, WSTR_ARRIVED) | word(ws, WSTR_LOADING) | word(ws, WSTR_RELOCATED) |
         word(ws, WSTR_RESIDENT);
}

// Every item i < n of `set` whose state differs from `state` takes it with a zero timer.
void set_items_state(u32 ws, u32 set, s32 state) {
  for (s32 i = 0; i < item_count(ws); ++i) {
    // The test against 32 comes first because a wider shift of a 32-bit set is undefined. Items
    // already in the state are skipped and keep their timer, which lets a caller pass a whole set
    // again without restarting it.
    if (i >= 32 || (set >> i & 1) == 0 || item_state(ws, i) == state) continue;
    set_item_state(ws, i, state);
    mem_storef(item_entry(ws, i) + WSI_TIMER, 0.0f);
  }
}

// The resource ids of an item's blocks and their count.
u32 block_list(GuestContext& c, s32 item, s32& count) {
  // The count comes back through guest memory, so it needs a stack cell and must be read before
  // the frame is released.
  GuestFrame frame(c, 16);
  const u32 list = world_item_get_pair(c, item, frame.at(0));
  count = s32(mem_load32(frame.at(0)));
  return list;
}

// The first state query that holds for some item, scanning items 0 to n-1.
template <typename Match>
u32 any_item(Match match) {
  for (s32 i = 0; i < item_count(WORLD_STREAM); ++i)
    if (match(item_state(WORLD_STREAM, i))) return 1;
  return 0;
}

}  // namespace world_stream_detail

using namespace world_stream_detail;

void wstream_init(GuestContext& c, u32 resident_bytes, u32 chunk_bytes, u32 chunk_count) {
  wstream_init_block(c, WORLD_STREAM, resident_bytes, chunk_bytes, chunk_count);
}
GUEST_FUNCTION(wstream_init, 0x22d680)

void wstream_forget(GuestContext&) {
  // The table addresses are dropped without a free, and the item count and capacity become 0, so
  // the loops over items and entries do nothing until the next wstream_init.
  for (u32 w = 0; w < WSTR_BYTES; w += 4) mem_store32(WORLD_STREAM + w, 0);
  set_word(WORLD_STREAM, WSTR_MODE, WSTR_MODE_IDLE);
}

// The world data must be in place before this call, since the item count and the distances are
// taken from it.
void wstream_init_block(GuestContext& c, u32 ws, u32 resident_bytes, u32 chunk_bytes,
                        u32 chunk_count) {
  set_word(ws, WSTR_MODE, WSTR_MODE_IDLE);
  set_word(ws, WSTR_RESIDENT_BYTES, resident_bytes);
  for (u32 f : {WSTR_IN_FLIGHT, WSTR_ALLOCATED, WSTR_PRIORITY, WSTR_RESIDENT_COUNT, WSTR_ARRIVED,
                WSTR_RELOCATED, WSTR_RESIDENT, WSTR_DEFERRED, WSTR_CAPACITY, WSTR_ENTRIES,
                WSTR_CHUNK_BYTES, WSTR_PENDING, WSTR_LAST_POLLED, WSTR_CURRENT})
    set_word(ws, f, 0);
  mem_store8(ws + WSTR_CANCEL, 0);
  mem_store8(ws + WSTR_BLOCKING, 0);
  set_word(ws, WSTR_CHUNK_BYTES, chunk_bytes);
  set_word(ws, WSTR_CAPACITY, chunk_count);

  const u32 entries = heap_alloc(c, chunk_count * WSE_BYTES);
  set_word(ws, WSTR_ENTRIES, entries);
  // A table the heap had no room for has no entries (none are written over low memory).
  if (entries == 0) chunk_count = 0, set_word(ws, WSTR_CAPACITY, 0);
  for (u32 i = 0; i < chunk_count; ++i) {
    const u32 e = entries + WSE_BYTES * i;
    for (u32 k = 0; k < WSE_BYTES; k += 4) mem_store32(e + k, 0);
    // The free kind is stored on its own after the clear; wstream_find_entry looks for it when it
    // needs a place for a new block.
    mem_store32(e + WSE_KIND, WSE_FREE);
    mem_store32(e + WSE_ITEMS, 0);
    mem_store32(e + WSE_ADDRESS, 0);
    guest_back_edge(c, STREAM_ENTRY_LOOP);
  }

  // The item state table has a place for each of the 32 items a set can name; the world check
  // refuses larger worlds, and no other count reaches the table.
  const s32 n = std::clamp(s32(mem_load32(world_data() + WD_ITEM_COUNT)), 0, WORLD_ITEM_LIMIT);
  // One byte for each pair of items: the row is the item the player is in, the column the item
  // being ranked. Five items take 25 bytes, and the distance from item 2 to item 4 is at 2 * 5 + 4
  // = 14.
  const u32 cells = n > 0 ? u32(n) * u32(n) : 0;
  const u32 matrix = heap_alloc(c, cells);
  set_word(ws, WSTR_PRIORITY, matrix);
  // Without the matrix (no room on the heap) the items load in their own order.
  static host::DiagLimit limit(4);
  if (cells != 0 && matrix == 0 && limit.take())
    host::diag("[world] no room on the heap for the item priority matrix (%u bytes): items load "
               "in their own order\n", cells);
  for (s32 row = 0; row < n && matrix != 0; ++row)
    for (s32 column = 0; column < n; ++column) {
      mem_store8(matrix + u32(row * n + column), u8(wstream_item_distance(c, row, column)));
      guest_back_edge(c, STREAM_ENTRY_LOOP);
    }

  set_word(ws, WSTR_RESIDENT_COUNT, 0);
  mem_store8(ws + WSTR_CANCEL, 0);
  for (u32 f : {WSTR_ARRIVED, WSTR_LOADING, WSTR_RELOCATED, WSTR_RESIDENT, WSTR_IN_FLIGHT})
    set_word(ws, f, 0);
  set_word(ws, WSTR_ALLOCATED, chunk_count * WSE_BYTES + cells);
  // The clamped count is stored, so it also matches the row length wstream_apply_set uses to index
  // the matrix.
  set_word(ws, WSTR_ITEM_COUNT, u32(n));
  for (s32 i = 0; i < n; ++i) {
    mem_store32(item_entry(ws, i) + WSI_INDEX, u32(i));
    set_item_state(ws, i, WSTR_ITEM_ABSENT);
    mem_storef(item_entry(ws, i) + WSI_TIMER, 0.0f);
  }
  // With a delay of 0 a loaded item becomes present at the next timer tick.
  mem_storef(ws + WSTR_PRESENT_DELAY, 0.0f);
  // Requests are numbered from here, and the loader reads the queued block with the lowest number
  // first.
  set_word(ws, WSTR_SEQUENCE, 0);
}
GUEST_FUNCTION(wstream_init_block, 0x22d8f0)

void wstream_update(GuestContext& c, f32 dt) {
  const u32 ws = WORLD_STREAM;
  // Timers run before the loader, so an item that finishes loading in this update becomes present
  // in a later one at the earliest. While a change is pending the loader is not stepped from here;
  // the pending set is tried again instead.
  wstream_tick_timers(c, ws, dt);
  const s32 mode = s32(word(ws, WSTR_MODE));
  if (mode == WSTR_MODE_IDLE)
    wstream_loader_step(c, ws);
  else if (mode == WSTR_MODE_PENDING)
    wstream_apply_set(c, ws, word(ws, WSTR_PENDING), 0);
}
GUEST_FUNCTION(wstream_update, 0x22d6a0)

u32 wstream_select(GuestContext& c, s32 item, u32 wanted, u32 blocking) {
  const u32 ws = WORLD_STREAM;
  // Stored even when the set stays the same, because a pending change applied later by
  // wstream_update ranks its items by this one.
  set_word(ws, WSTR_CURRENT, u32(item));
  const s32 mode = s32(word(ws, WSTR_MODE));
  if (mode == WSTR_MODE_IDLE) {
    if (held_sets(ws) == wanted) return 0;
    return wstream_apply_set(c, ws, wanted, blocking);
  }
  if (mode == WSTR_MODE_PENDING) {
    // A change still waiting for its releases goes first; the new set follows later.
    if (word(ws, WSTR_PENDING) == wanted) return wstream_apply_set(c, ws, wanted, blocking);
    // `wanted` is not remembered here and `blocking` is not passed on; the new set takes effect
    // only through a later call.
    return wstream_apply_set(c, ws, word(ws, WSTR_PENDING), 0);
  }
  return 0;
}
GUEST_FUNCTION(wstream_select, 0x22d720)

u32 wstream_apply_set(GuestContext& c, u32 ws, u32 wanted, u32 flag) {
  // With no resident item the change blocks even if the caller did not ask for it, as on the first
  // set after a load.
  const bool blocking = word(ws, WSTR_RESIDENT_COUNT) == 0 || flag != 0;
  mem_store8(ws + WSTR_BLOCKING, blocking ? 1 : 0);
  const u32 loading = word(ws, WSTR_ARRIVED) | word(ws, WSTR_LOADING) | word(ws, WSTR_RELOCATED);
  const u32 unwanted_resident = word(ws, WSTR_RESIDENT) & ~wanted;
  const u32 unwanted_loading = loading & ~wanted;
  u32 to_load;
  if (unwanted_resident == 0 && unwanted_loading == 0) {
    // Wanted 0b1110 with 0b0010 loading and 0b0100 resident leaves 0b1000 to request.
    to_load = wanted & ~(loading | word(ws, WSTR_RESIDENT));
  } else {
    // The release gives 0 while unlinked blocks still wait for render packet chains to end, so it
    // may need several passes.
    if (wstream_release_unwanted(c, ws, wanted) == 0) {
      if (!blocking) {
        set_word(ws, WSTR_PENDING, wanted);
        set_word(ws, WSTR_MODE, WSTR_MODE_PENDING);
        // Leaving items stop being present at once, though their memory is not free yet. Their
        // bits stay in the sets, so that the retry finds them unwanted again.
        wstream_items_set_leaving(c, ws, unwanted_resident | unwanted_loading);
        return 0;
      }
      if (flag != 0 && word(ws, WSTR_DEFERRED) != 0) disp_wait_packets(c);
      while (wstream_release_unwanted(c, ws, wanted) == 0) guest_back_edge(c, APPLY_LOOP);
    }
    wstream_items_set_absent(c, ws, unwanted_resident | unwanted_loading);
    set_word(ws, WSTR_RESIDENT, word(ws, WSTR_RESIDENT) & ~unwanted_resident);
    for (u32 f : {WSTR_ARRIVED, WSTR_LOADING, WSTR_RELOCATED})
      set_word(ws, f, word(ws, f) & ~unwanted_loading);
    // The exclusive or gives the missing items only because the unwanted bits were removed just
    // above, which makes the held sets a part of `wanted`. Wanted 0b0111 and held 0b1011 become
    // held 0b0011, leaving 0b0100 to load.
    to_load = wanted ^ held_sets(ws);
  }

  if (to_load != 0) {
    s32 order[32];
    s32 count = 0;
    const s32 n = item_count(ws);
    for (s32 i = 0; i < n && i < 32; ++i)
      if (to_load >> i & 1) order[count++] = i;
    const u32 matrix = word(ws, WSTR_PRIORITY), row = matrix + u32(s32(word(ws, WSTR_CURRENT)) * n);
    // Without a matrix each priority is 0, the strict comparison below never swaps, and the items
    // stay in index order.
    auto priority = [&](s32 i) { return matrix != 0 ? mem_load8(row + u32(i)) : 0; };
    // Nearest first: items 0, 2, 4 at distances 3, 1, 0 end up as 4, 2, 0. The order counts
    // because requests get rising sequence numbers, which decide what is read first.
    for (s32 a = 0; a < count; ++a)
      for (s32 b = a + 1; b < count; ++b)
        if (priority(order[b]) < priority(order[a])) std::swap(order[a], order[b]);

    for (s32 k = 0; k < count; ++k) {
      const s32 item = order[k];
      const u32 bit = 1u << item;
      s32 blocks = 0;
      const u32 ids = block_list(c, item, blocks);
      // An item without blocks has nothing to wait for and becomes present and resident right
      // away.
      if (blocks <= 0) {
        set_item_state(ws, item, WSTR_ITEM_PRESENT);
        set_word(ws, WSTR_RESIDENT, word(ws, WSTR_RESIDENT) | bit);
        continue;
      }
      log_printf(c, FMT_ITEM_REQUEST, world_item_record(c, item));
      bool fresh = false;
      for (s32 j = 0; j < blocks; ++j) {
        const u32 id = mem_load32(ids + 4 * u32(j));
        const u32 source = world_table132_get(c, id);
        // The request is made for each block even once `fresh` is true, because it also adds this
        // item's bit to entries other items already hold. Without that bit a shared block could be
        // released while this item still needs it.
        fresh |= wstream_request_block(c, ws, mem_load32(source + CHUNK_OFFSET),
                                       mem_load32(source + CHUNK_SIZE), bit, id) != 0;
      }
      // No block needed a new entry, so the item skips the loading state and the present delay.
      if (!fresh) {
        log_printf(c, FMT_ITEM_HELD, world_item_record(c, item));
        set_item_state(ws, item, WSTR_ITEM_PRESENT);
        wstream_log_item_ready(c, item, mem_loadf(item_entry(ws, item) + WSI_TIMER));
        set_word(ws, WSTR_RESIDENT, word(ws, WSTR_RESIDENT) | bit);
      } else {
        set_word(ws, WSTR_LOADING, word(ws, WSTR_LOADING) | bit);
        // The whole loading set is passed, but items already in that state keep their timers.
        wstream_items_set_loading(c, ws, word(ws, WSTR_LOADING));
      }
    }
  }
  // Back to idle, the mode in which wstream_update steps the loader.
  set_word(ws, WSTR_MODE, WSTR_MODE_IDLE);
  if (!blocking) return 0;
  // The loader step rebuilds these sets from the entries on each pass, so the loop ends once no
  // block is queued, being read or waiting to be linked. The items are then marked loaded;
  // wstream_tick_timers still has to make them present.
  while ((word(ws, WSTR_LOADING) | word(ws, WSTR_ARRIVED) | word(ws, WSTR_RELOCATED)) != 0) {
    if (word(ws, WSTR_LOADING) != 0) {
      sys_timer_update(c);
      cxx_vcall(c, mem_load32(APP_OBJECT), APP_FRAME_SERVICE_SLOT);
    }
    wstream_loader_step(c, ws);
    guest_back_edge(c, APPLY_LOOP);
  }
  return 1;
}
GUEST_FUNCTION(wstream_apply_set, 0x22df60)

void wstream_tick_timers(GuestContext& c, u32 ws, f32 dt) {
  for (s32 i = 0; i < item_count(ws); ++i) {
    guest_back_edge(c, TICK_LOOP);
    const u32 e = item_entry(ws, i);
    const s32 state = item_state(ws, i);
    // The timer runs through both states and is not reset between them, so the present delay
    // counts from the request. With a delay of 0.5 an item that took 0.3 to load waits another
    // 0.2, and one that took 0.8 is present at the next tick.
    if (state != WSTR_ITEM_LOADING && state != WSTR_ITEM_LOADED) continue;
    const f32 timer = fpu_add(mem_loadf(e + WSI_TIMER), dt);
    mem_storef(e + WSI_TIMER, timer);
    // Written as a negated comparison, so a timer exactly equal to the delay is enough.
    if (state == WSTR_ITEM_LOADED && !(mem_loadf(ws + WSTR_PRESENT_DELAY) > timer)) {
      set_item_state(ws, i, WSTR_ITEM_PRESENT);
      wstream_log_item_ready(c, i, timer);
    }
  }
}
GUEST_FUNCTION(wstream_tick_timers, 0x22e400)

void wstream_set_present_delay(GuestContext&, f32 seconds) {
  // The delay is read at each tick, so a change also applies to items already waiting.
  mem_storef(WORLD_STREAM + WSTR_PRESENT_DELAY, seconds);
}
GUEST_FUNCTION(wstream_set_present_delay, 0x22d710)

void wstream_items_set_loading(GuestContext&, u32 ws, u32 set) {
  set_items_state(ws, set, WSTR_ITEM_LOADING);
}
GUEST_FUNCTION(wstream_items_set_loading, 0x22ef00)

void wstream_items_set_absent(GuestContext&, u32 ws, u32 set) {
  set_items_state(ws, set, WSTR_ITEM_ABSENT);
}
GUEST_FUNCTION(wstream_items_set_absent, 0x22ef60)

void wstream_items_set_leaving(GuestContext&, u32 ws, u32 set) {
  set_items_state(ws, set, WSTR_ITEM_LEAVING);
}
GUEST_FUNCTION(wstream_items_set_leaving, 0x22efb0)

void wstream_item_mark_loaded(GuestContext&, u32 ws, s32 item) {
  // The state is set directly and not through set_items_state, which would zero the timer that the
  // present delay is measured with.
  if (item_state(ws, item) != WSTR_ITEM_LOADED) set_item_state(ws, item, WSTR_ITEM_LOADED);
}
GUEST_FUNCTION(wstream_item_mark_loaded, 0x22eed0)

u32 wstream_item_is_present(GuestContext&, s32 item) {
  return item_state(WORLD_STREAM, item) == WSTR_ITEM_PRESENT ? 1 : 0;
}
GUEST_FUNCTION(wstream_item_is_present, 0x22d850)

u32 wstream_item_is_loading(GuestContext&, s32 item) {
  const s32 state = item_state(WORLD_STREAM, item);
  // A loaded item still counts as loading, since it cannot be used until it is present.
  return state == WSTR_ITEM_LOADING || state == WSTR_ITEM_LOADED ? 1 : 0;
}
GUEST_FUNCTION(wstream_item_is_loading, 0x22d810)

u32 wstream_is_settled(GuestContext&) {
  // Absent and leaving items do not count as unsettled, and with no items the answer is 1.
  return any_item([](s32 s) { return s == WSTR_ITEM_LOADING || s == WSTR_ITEM_LOADED; }) ? 0 : 1;
}
GUEST_FUNCTION(wstream_is_settled, 0x22d880)

u32 wstream_any_item_present(GuestContext&) {
  return any_item([](s32 s) { return s == WSTR_ITEM_PRESENT; });
}
GUEST_FUNCTION(wstream_any_item_present, 0x22d7c0)

// An item the loaded world does not have (or no world) has nothing to tell.
void wstream_log_item_ready(GuestContext& c, s32 item, f32 seconds) {
  const u32 record = world_item_record(c, item);
  if (record == 0) return;
  s32 blocks = 0;
  block_list(c, item, blocks);
  const s32 chunk = s32(mem_load32(world_data() + WD_CHUNK_SIZE));
  log_printf(c, FMT_READY_RULE);
  // The format receives its arguments as 64-bit words, so the seconds are widened to double and
  // passed as their bit pattern.
  log_printf(c, FMT_READY_ITEM, record, std::bit_cast<u64>(double(seconds)));
  // The size in KB takes each block at the world's chunk size, not at its own size: 3 blocks with
  // a chunk size of 65536 give 192.
  log_printf(c, FMT_READY_BLOCKS, u64(s64(blocks)), u64(s64((blocks * chunk) / 1024)));
  log_printf(c, FMT_READY_WORDS, mem_load32(record + WI_WORD_172), mem_load32(record + WI_WORD_88));
  log_printf(c, FMT_READY_RULE);
}
GUEST_FUNCTION(wstream_log_item_ready, 0x225890)

}  // namespace guest
