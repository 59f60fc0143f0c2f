// Category 19, the interface sounds by id with the widgets' sound hook, and category 21, the
// records of scale factors of which the game selects one.
#include "guest/math/math.h"
#include "guest/sound/sound.h"
#include "guest/tables/table_loader.h"

namespace guest {
namespace table19_detail {

constexpr u32 LOAD_19 = 0x13bf30, FIND_19 = 0x13c140, LOAD_21 = 0x13d0c0, SELECT_21 = 0x13d280;
constexpr u32 PLAY_SOUND_NEXT = 0x13c190;

// SoundRequest as table_play_sound fills it (the position +0 is not set).
constexpr u32 SREQ_VOLUME = 20, SREQ_PITCH = 24, SREQ_BANK = 28, SREQ_EVENT = 32;
constexpr u32 SREQ_POSITIONAL = 36, SREQ_BYTES = 48;

constexpr TableField FIELDS_19[] = {
    table_int_field(T19_ID, 0x3696b8, -1),
    table_int_field(T19_BANK, 0x3696c0, 0),
    table_int_field(T19_EVENT, 0x3696c8, 0),
};
constexpr TableField FIELDS_21[] = {
    table_int_field(T21_ID, 0x3699f8, -1),       table_float_field(4, 0x369a10, 1.0f),
    table_float_field(8, 0x369a20, 1.0f),        table_float_field(12, 0x369a40, 1.0f),
    table_float_field(16, 0x369a60, 1.0f),       table_float_field(20, 0x369a70, 1.0f),
    table_float_field(24, 0x369a90, 1.0f),       table_float_field(28, 0x369ab0, 1.0f),
};

constexpr TableLoaderDesc SPEC_19{19, TABLE19_RECORD_BYTES, TABLE19_IMAGE, TABLE19_RECORDS,
    0x369670, 0x3696a8, FIELDS_19, {}};
constexpr TableLoaderDesc SPEC_21{21, TABLE21_RECORD_BYTES, TABLE21_IMAGE, TABLE21_RECORDS,
    0x3699b0, 0x3699e8, FIELDS_21, {}};

}  // namespace table19_detail

u32 table_load_19(GuestContext& c, u32 image) {
  using namespace table19_detail;
  if (table_load_rows(c, SPEC_19, image, table_defaults_19, LOAD_19) == 0) return 0;
  table_sound_hook_set(c);
  return 1;
}
GUEST_FUNCTION(table_load_19, 0x13bf30)

void table_defaults_19(GuestContext&, u32 record) {
  table_write_defaults(table19_detail::FIELDS_19, record);
}
GUEST_FUNCTION(table_defaults_19, 0x13c1a0)

// Unlike table_find, id -1 is an id like any other. Before the category is loaded (or after
// table_unload_19) no record is found.
u32 table_find_19(GuestContext& c, s32 id) {
  using namespace table19_detail;
  return table_find_by_id(c, TABLE19_IMAGE, TABLE19_RECORDS, TABLE19_RECORD_BYTES, id, FIND_19);
}
GUEST_FUNCTION(table_find_19, 0x13c140)

void table_play_sound(GuestContext& c, s32 id) {
  using namespace table19_detail;
  if (id == 0) return;
  const u32 record = table_find_19(c, id);
  if (record == 0) return;
  const u32 bank = mem_load32(record + T19_BANK), event = mem_load32(record + T19_EVENT);
  if (bank == 0 || event == 0) return;
  GuestFrame frame(c, SREQ_BYTES);
  const u32 request = frame.at(0);
  mem_storef(request + SREQ_VOLUME, 0.0f);
  mem_storef(request + SREQ_PITCH, 0.0f);
  mem_store32(request + SREQ_BANK, bank);
  mem_store32(request + SREQ_EVENT, event);
  mem_store8(request + SREQ_POSITIONAL, 0);
  sound_play(c, request);
}
GUEST_FUNCTION(table_play_sound, 0x13c0e0)

void table_play_sound_next(GuestContext& c, s32 event) { table_play_sound(c, event + 1); }
GUEST_FUNCTION(table_play_sound_next, 0x13c190)

void table_sound_hook_set(GuestContext&) {
  mem_store32(UI_SOUND_HOOK, table19_detail::PLAY_SOUND_NEXT);
}
GUEST_FUNCTION(table_sound_hook_set, 0x13c0c0)

void table_sound_hook_clear(GuestContext&) { mem_store32(UI_SOUND_HOOK, 0); }
GUEST_FUNCTION(table_sound_hook_clear, 0x13c0d0)

// Clears the category's own globals; its registry slot stays.
void table_unload_19(GuestContext& c) {
  table_sound_hook_clear(c);
  mem_store32(TABLE19_IMAGE, 0);
  mem_store32(TABLE19_RECORDS, 0);
}
GUEST_FUNCTION(table_unload_19, 0x13c090)

// A selection names a record of the records it was made in: a new image (the next level's) has
// none selected, whatever id the last one's selection had.
u32 table_load_21(GuestContext& c, u32 image) {
  using namespace table19_detail;
  mem_store32(TABLE21_SELECTED, 0);
  return table_load_rows(c, SPEC_21, image, table_defaults_21, LOAD_21);
}
GUEST_FUNCTION(table_load_21, 0x13d0c0)

void table_defaults_21(GuestContext&, u32 record) {
  table_write_defaults(table19_detail::FIELDS_21, record);
}
GUEST_FUNCTION(table_defaults_21, 0x13d2f0)

// An id that no record has keeps the previous selection; before the category is loaded the
// selection is 0.
void table_select_21(GuestContext& c, s32 id) {
  using namespace table19_detail;
  if (mem_load32(TABLE21_RECORDS) == 0) {
    mem_store32(TABLE21_SELECTED, 0);
    return;
  }
  const u32 record =
      table_find_by_id(c, TABLE21_IMAGE, TABLE21_RECORDS, TABLE21_RECORD_BYTES, id, SELECT_21);
  if (record != 0) mem_store32(TABLE21_SELECTED, record);
}
GUEST_FUNCTION(table_select_21, 0x13d280)

u32 table_get_selected_21(GuestContext&) { return mem_load32(TABLE21_SELECTED); }
GUEST_FUNCTION(table_get_selected_21, 0x13d2e0)

}  // namespace guest
