// Lookups over the SoundManager's records and the loaded banks: banks by id, events by id, and
// the get-or-create of categories and buses.
#include "guest/sound/sound.h"

namespace guest {
namespace sound_records_detail {

// The record with `key` among the first `count`; else the next one set up by `init`. The tables
// hold sixteen records: a key beyond them shares the last record rather than writing past the
// table into the words that follow it.
template <typename Init>
u32 get_or_create(GuestContext& c, u32 m, u32 count_field, u32 first, u32 bytes, u32 max, u32 key,
                  u32 loop_head, Init init) {
  const u32 count = mem_load32(m + count_field);
  for (u32 i = 0; i < count && i < max; ++i, guest_back_edge(c, loop_head)) {
    const u32 r = m + first + bytes * i;
    if (mem_load32(r) == key) return r;
  }
  if (count >= max) return m + first + bytes * (max - 1);
  const u32 r = m + first + bytes * count;
  init(r);
  mem_store32(m + count_field, count + 1);
  return r;
}

}  // namespace sound_records_detail

using namespace sound_records_detail;

u32 sound_bank_find(GuestContext& c, u32 m, u32 id) {
  const u32 count = mem_load32(m + SM_BANK_COUNT);
  for (u32 i = 0; i < count; ++i, guest_back_edge(c, 0x2680f0))
    if (mem_load32(sound_bank_at(m, i) + SBK_ID) == id) return sound_bank_at(m, i);
  return 0;
}
GUEST_FUNCTION(sound_bank_find, 0x2680f0)

u32 sound_bank_find_ready(GuestContext& c, u32 m, u32 id) {
  const u32 bank = sound_bank_find(c, m, id);
  return bank != 0 && mem_load32(bank + SBK_STATE) == SBK_READY ? bank : 0;
}
GUEST_FUNCTION(sound_bank_find_ready, 0x268150)

namespace sound_records_detail {

u32 image_event(GuestContext& c, u32 image, u32 id) {
  const u32 events = mem_load32(image + SBI_EVENTS);
  if (events == 0) return 0;
  const s32 count = s32(mem_load32(image + SBI_EVENT_COUNT));
  for (s32 i = 0; i < count; ++i, guest_back_edge(c, 0x269420)) {
    const u32 e = events + SE_BYTES * u32(i);
    if (mem_load32(e + SE_ID) == id) return e;
  }
  return 0;
}

}  // namespace sound_records_detail

u32 sound_bank_find_event(GuestContext& c, u32 m, u32 image, u32 id) {
  if (mem_load32(m + SM_INST_FREE) == 0) return 0;
  return image_event(c, image, id);
}
GUEST_FUNCTION(sound_bank_find_event, 0x269420)

u32 sound_event_find(GuestContext& c, u32 m, u32 request) {
  const u32 bank = sound_bank_find_ready(c, m, mem_load32(request + SR_BANK));
  if (bank == 0) return 0;
  const u32 image = mem_load32(bank + SBK_IMAGE);
  if (image == 0) return 0;
  return image_event(c, image, mem_load32(request + SR_EVENT));
}
GUEST_FUNCTION(sound_event_find, 0x269390)

u32 sound_category_get(GuestContext& c, u32 m, u32 key) {
  return get_or_create(c, m, SM_CATEGORY_COUNT, SM_CATEGORIES, SC_BYTES, SOUND_CATEGORY_MAX, key,
                       0x268d40, [key](u32 r) {
                         mem_store32(r + SC_KEY, key);
                         mem_store8(r + SC_FLAGS,
                                    mem_load8(r + SC_FLAGS) & ~(SCF_PAUSED | SCF_MUTED));
                         mem_storef(r + SC_VOLUME_L, 0.0f);
                         mem_storef(r + SC_VOLUME_R, 0.0f);
                         mem_store32(r + SC_LIVE, 0);
                         mem_store32(r + SC_MAX, u32(-1));
                         mem_store32(r + SC_BUS_COUNT, 0);
                       });
}
GUEST_FUNCTION(sound_category_get, 0x268d40)

u32 sound_bus_get(GuestContext& c, u32 m, u32 key) {
  return get_or_create(
      c, m, SM_BUS_COUNT, SM_BUSES, SB_BYTES, SOUND_BUS_MAX, key, 0x268e00, [key](u32 r) {
        mem_store32(r + SB_KEY, key);
        mem_store8(r + SB_FLAGS, mem_load8(r + SB_FLAGS) & ~(SCF_PAUSED | SCF_MUTED));
        mem_storef(r + SB_VOLUME_L, 0.0f);
        mem_storef(r + SB_VOLUME_R, 0.0f);
        mem_store32(r + SB_COUNT, 0);
      });
}
GUEST_FUNCTION(sound_bus_get, 0x268e00)

// The bank, category and bus records past their counts, and the instance and group records past
// their active counts (the free ones), keep what a level's sounds made of them: they hold none of
// it once the level is left (a count past the table clears none). A bank's load copies only its
// own name's bytes, so a level's longer file name would otherwise leave its tail to the next
// level's bank. A free instance keeps its place in the table, which its slot word names.
void sound_forget_past_counts(u32 m) {
  const auto clear = [m](u32 count_field, u32 first, u32 bytes, u32 max) {
    for (u32 i = mem_load32(m + count_field); i < max; ++i)
      for (u32 a = 0; a < bytes; a += 4) mem_store32(m + first + bytes * i + a, 0);
  };
  clear(SM_BANK_COUNT, SM_BANKS, SBK_BYTES, SOUND_BANK_MAX);
  clear(SM_CATEGORY_COUNT, SM_CATEGORIES, SC_BYTES, SOUND_CATEGORY_MAX);
  clear(SM_BUS_COUNT, SM_BUSES, SB_BYTES, SOUND_BUS_MAX);
  // The free part of a table whose entries name its pool's records, each cleared but the word at
  // `kept` (a group record keeps none); an entry that names another place is left alone.
  constexpr u32 NO_WORD = ~0u;
  const auto clear_free = [m](u32 active_field, u32 table, u32 pool, u32 bytes, u32 count,
                              u32 kept) {
    for (u32 i = mem_load32(m + active_field); i < count; ++i) {
      const u32 r = mem_load32(m + table + 4 * i), at = r - (m + pool);
      if (r < m + pool || at >= bytes * count || at % bytes != 0) continue;
      for (u32 a = 0; a < bytes; a += 4)
        if (a != kept) mem_store32(r + a, 0);
    }
  };
  clear_free(SM_INST_ACTIVE, SM_INST_TABLE, SM_INSTANCES, SI_BYTES, SOUND_INSTANCE_COUNT, SI_SLOT);
  clear_free(SM_GROUP_ACTIVE, SM_GROUP_TABLE, SM_GROUPS, SG_BYTES, SOUND_GROUP_COUNT, NO_WORD);
}

}  // namespace guest
