// The start of a menu visit: the per-visit flags, and once per loaded state the menu data: the
// two front-end archives, keyed-table slot 2 built from them, the string banks, fonts and data
// tables, the save buffer, the menu music, the menu sound bank and the script image.
#include "guest/front_end/elements.h"
#include "guest/front_end/front_end.h"
#include "guest/front_end/menu_natives.h"
#include "guest/game_state/game_state.h"
#include "guest/math/math.h"
#include "guest/menus/menus.h"
#include "guest/platform/libc.h"
#include "guest/script/script.h"
#include "guest/small_systems/named_records.h"
#include "guest/sound/sound.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/tables/tables.h"
#include "guest/text_ui/text_ui.h"
#include "runtime/host/diag.h"

namespace guest {
namespace menu_load_detail {

constexpr u32 VISIT_BYTES[] = {MENU_VISIT_MOVIE, MENU_VISIT_SAVED, MENU_VISIT_TALLIED,
                               MENU_VISIT_GAUGES, MENU_VISIT_SPARE};
// Keyed-table keys and record ids of the menu data.
constexpr s32 KIND_STRINGS = 20, KIND_FONTS = 21, KIND_TABLES = 22, KIND_SAVE = 25,
              KIND_MUSIC = 27, KIND_SCRIPT = 29;
constexpr s32 ID_STRINGS_A = 1006, ID_STRINGS_B = 1007, ID_STRINGS_C = 1008, ID_FONT = 6005,
              ID_TABLE = 3014, ID_SAVE = 30, ID_MUSIC = 10000, ID_SCRIPT = 1001;
constexpr s32 MUSIC_KEY = 36;
struct BankKey {
  s32 bank, key;
};
constexpr BankKey STRING_BANKS[] = {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {8, 7}};
constexpr s32 FONT_SLOTS = 5;
enum class Table { T12, T13, NAMED, T19 };
struct TableKey {
  s32 key;
  Table table;
  u32 category;
};
constexpr TableKey TABLES[] = {{2, Table::T12, 12},
                               {3, Table::T13, 13},
                               {5, Table::NAMED, NAMEDREC_CATEGORY},
                               {4, Table::T19, 19}};
constexpr u32 SAVE_SIZE = 20;  // the save object's size (its data: keyed_pack_data)

// The record `id` of keyed entry (kind, key) of the menus' slot; 0 when either is missing.
u32 menu_record(GuestContext& c, s32 kind, s32 key, s32 id) {
  return table16_find(c, game_keytable_find(c, MENU_KEYTABLE_SLOT, kind, key), id);
}

// The menus' own image of a table from its record; false when the record is missing, keeps no
// data of its class or its image is refused.
bool load_table(GuestContext& c, const TableKey& t) {
  const u32 r = menu_record(c, KIND_TABLES, t.key, ID_TABLE);
  if (r == 0) return false;
  u32 image = 0;
  if (!keyed_pack_data(r, ID_TABLE, &image)) return false;
  switch (t.table) {
    case Table::T12: return table_load_12(c, image) != 0;
    case Table::T13: return table_load_13(c, image) != 0;
    case Table::NAMED: return namedrec_table_init(c, image) != 0;
    case Table::T19: return table_load_19(c, image) != 0;
  }
  return false;
}

void forget_table(GuestContext& c, const TableKey& t) {
  if (t.table == Table::NAMED)
    namedrec_table_forget(c);
  else
    table_forget(c, t.category);
}

// A table the menus' data do not give: whatever set the category before lies in memory the heap
// has given back, so the category is left empty.
void forget_missing_table(GuestContext& c, const TableKey& t) {
  forget_table(c, t);
  static host::DiagLimit limit(8);
  if (limit.take())
    host::diag("[menu] the menu data give no table of category %u (missing or refused): the "
               "category is empty, its lookups find nothing\n",
               t.category);
}

// Menu data that did not load give the menus none: what an earlier load set lies in memory the
// heap has given back since, so no directory, string bank, font, table category or save data is
// left set.
void menu_data_none(GuestContext& c) {
  game_keytable_clear(c, MENU_KEYTABLE_SLOT);
  ui_string_banks_clear(c);
  text_init(c);
  for (const TableKey& t : TABLES) forget_table(c, t);
  save_set_buffer(c, 0, 0);
}

// The second archive's path: the first one's directory, then the display mode's and the
// variant's names and the first one's file part, through the format (game data).
void second_archive_path(GuestContext& c, u32 out) {
  GuestFrame frame(c, MENU_PATH_BYTES);
  const u32 dir = frame.at(0);
  memset(c, dir, 0, MENU_PATH_BYTES);
  u32 split = strrchr(c, MENU_ARCHIVE_PATH, '\\');
  if (split == 0) split = strrchr(c, MENU_ARCHIVE_PATH, '/');
  u32 file = MENU_ARCHIVE_PATH;
  if (split != 0) {
    // The directory keeps its separator; one longer than the buffer is cut.
    const u32 length = split + 1 - MENU_ARCHIVE_PATH;
    strncpy(c, dir, MENU_ARCHIVE_PATH, length < MENU_PATH_BYTES - 1 ? length : MENU_PATH_BYTES - 1);
    file = split + 1;
  }
  const u32 mode = sys_mode_field20(c);
  const u32 variant = select_record_by_flag(c);
  snprintf_args(c, out, MENU_PATH_BYTES, MENU_ARCHIVE2_FORMAT, {dir, mode, variant, file});
}

}  // namespace menu_load_detail

using namespace menu_load_detail;

void menu_load(GuestContext& c) {
  for (u32 a : VISIT_BYTES) mem_store8(a, 0);
  mem_store32(MENU_VISIT_ENTRY, field_get_w00(c, state_get_profile(c, MENU_GAME_STATE)));
  if (mem_load8(MENU_SYSTEM + MSYS_LOADED) != 0) return;
  menu_load_data(c, MENU_SYSTEM);
  sound_bank_register(c, u32(MENU_LOOP_BANK), MENU_LOOP_BANK_BYTES);
  sound_bank_load(c, u32(MENU_LOOP_BANK), MENU_BANK_FILE);
  script_set_object_resolver(c, MENU_SCRIPT_RESOLVER);
  script_set_bind_callback(c, MENU_SCRIPT_BIND);
  const u32 script = menu_record(c, KIND_SCRIPT, 0, ID_SCRIPT);
  if (u32 image = 0; script == 0 || !keyed_pack_data(script, ID_SCRIPT, &image) ||
                     script_load_image(c, image) == 0)
    log_printf(c, MENU_FMT_NO_SCRIPT);
  ui_screen_table_clear(c);
  ui_register_natives(c);
  script_bind_static_instances(c, 0);
  mem_store8(MENU_SYSTEM + MSYS_LOADED, 1);
}
GUEST_FUNCTION(menu_load, 0x2a9840)

void menu_mark_unloaded(GuestContext&) { mem_store8(MENU_SYSTEM + MSYS_LOADED, 0); }
GUEST_FUNCTION(menu_mark_unloaded, 0x2a9930)

// A record the menu data lack is skipped, as the menus skip whatever is missing; a table they lack
// leaves its category empty. Data that do not load (the first archive, or a directory that cannot
// be built) leave the menus none.
void menu_load_data(GuestContext& c, u32 object) {
  log_printf(c, MENU_FMT_LOAD_BEGIN);
  const u32 archive_a = object + MSYS_ARCHIVE_A, archive_b = object + MSYS_ARCHIVE_B;
  clear_and_mark(c, archive_a);
  clear_and_mark(c, archive_b);
  // A heap without the window cannot hold the archive: the load stops as a failed read does.
  const u32 buffer = heap_alloc_aligned(c, MENU_ARCHIVE_BYTES, MENU_ARCHIVE_ALIGN);
  if (buffer == 0 ||
      op_start_and_poll(c, archive_a, MENU_ARCHIVE_BYTES, buffer, MENU_ARCHIVE_PATH, 0) == 0) {
    menu_data_none(c);
    return;
  }
  heap_release_to(c, buffer + deref_field16(c, archive_a));

  const u32 free = heap_free_bytes(c);
  const u32 size = free > MENU_HEAP_KEPT ? free - MENU_HEAP_KEPT : 0;
  const u32 buffer2 = size != 0 ? heap_alloc_aligned(c, size, MENU_ARCHIVE_ALIGN) : 0;
  {
    GuestFrame frame(c, MENU_PATH_BYTES);
    second_archive_path(c, frame.at(0));
    // The second archive is optional: without room its handle stays 0.
    if (buffer2 != 0) {
      op_start_and_poll(c, archive_b, size, buffer2, frame.at(0), 1);
      heap_release_to(c, buffer2 + deref_field16(c, archive_b));
    }
  }

  game_keytable_clear(c, MENU_KEYTABLE_SLOT);
  if (game_keytable_populate(c, MENU_KEYTABLE_SLOT, pack_entry_word8(c, archive_a, 0), archive_a,
                             archive_b) == 0) {
    // Without the table the archives give the menus nothing (once the game idled here for
    // ever): as when the first archive does not load, the load ends. What the directory made
    // goes and the archives' memory goes back to the heap.
    log_printf(c, MENU_FMT_NO_KEYTABLE);
    menu_data_none(c);
    clear_and_mark(c, archive_a);
    clear_and_mark(c, archive_b);
    heap_release_to(c, buffer);
    static host::DiagLimit limit(4);
    if (limit.take())
      host::diag("[menu] the menu data's resource directory cannot be built: the menus load none "
                 "of their strings, fonts, tables, save data or music\n");
    return;
  }

  ui_string_banks_clear(c);
  for (const BankKey& b : STRING_BANKS)
    ui_string_bank_set(c, b.bank, game_keytable_find(c, MENU_KEYTABLE_SLOT, KIND_STRINGS, b.key),
                       ID_STRINGS_A, ID_STRINGS_B, ID_STRINGS_C);
  text_init(c);
  for (s32 i = 0; i < FONT_SLOTS; ++i)
    if (const u32 r = menu_record(c, KIND_FONTS, i + 1, ID_FONT); r != 0)
      text_set_font(c, i, keyed_font(r));
  for (const TableKey& t : TABLES)
    if (!load_table(c, t)) forget_missing_table(c, t);
  if (u32 data = 0, r = menu_record(c, KIND_SAVE, 1, ID_SAVE);
      r != 0 && keyed_pack_data(r, ID_SAVE, &data))
    save_set_buffer(c, mem_load32(r + SAVE_SIZE), data);
  if (const u32 r = menu_record(c, KIND_MUSIC, MUSIC_KEY, ID_MUSIC); r != 0)
    sound_channel_queue(c, 0, r, 0);
  log_printf(c, MENU_FMT_LOAD_DONE);
}
GUEST_FUNCTION(menu_load_data, 0x2a99b0)

void menu_tables_forget(GuestContext& c) {
  for (const TableKey& t : TABLES) forget_table(c, t);
}

}  // namespace guest
