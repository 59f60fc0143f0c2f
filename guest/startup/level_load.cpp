// The level driver: a level's two resource packs brought into the engine heap, its resource
// directory, string banks, fonts, world, data tables and script image set up, and a heap mark
// taken; a replay gives everything above the mark back. Also the module resets around a play,
// the natives' registration, the load screen and the scripts' replay notice.
//
// The second pack's name is built from the main pack's path and game data into bounded buffers;
// the packs themselves are read through the file service, which confines every name to the
// data root.
#include <string>

#include "guest/draw_methods/draw_items.h"
#include "guest/draw_methods/draw_vu1.h"
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/front_end/front_end.h"
#include "guest/front_end/screen_effects.h"
#include "guest/game_state/game_state.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/model_draw/model_draw.h"
#include "guest/particles/particles.h"
#include "guest/paths/paths.h"
#include "guest/platform/libc.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "guest/script/pack_paths.h"
#include "guest/script/script.h"
#include "guest/script_natives/script_natives.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_2/link_structure.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/script_types_5/cue_natives.h"
#include "guest/sequencer/sequencer.h"
#include "guest/small_systems/cue_module.h"
#include "guest/small_systems/named_records.h"
#include "guest/small_systems/notify_list.h"
#include "guest/small_systems/party_monitor.h"
#include "guest/small_systems/small_systems.h"
#include "guest/sound/sound.h"
#include "guest/startup/level_private.h"
#include "guest/state_classes_1/state_classes_1.h"
#include "guest/system/system.h"
#include "guest/tables/tables.h"
#include "guest/text_ui/text_ui.h"
#include "guest/world/world.h"
#include "runtime/host/diag.h"

namespace guest {

using namespace startup;

namespace level_load_detail {

constexpr u32 PACK_MAIN = GAME_LEVEL + GL_PACK_MAIN, PACK_SECOND = GAME_LEVEL + GL_PACK_SECOND;
constexpr u32 LEVEL_SLOT = 3;
constexpr u32 PACK_ROOM_KEPT = 256;  // heap bytes left free beside a pack buffer
constexpr u32 PACK_ALIGNMENT = 128;
constexpr u32 NAME_BYTES = 256;      // the directory part and the second pack's name
constexpr u32 PACK_FAILED_CODE = 1;
constexpr s32 DEFAULT_EFFECTS = 2560;
constexpr s32 CLEAR_COLOUR_WORDS = 3;

// Key pairs and entry ids of the level's resource directory.
constexpr s32 KIND_STRINGS = 20, KIND_FONTS = 21, KIND_SAVE = 25, KIND_LEVEL = 1;
constexpr s32 ID_STRINGS_A = 1006, ID_STRINGS_B = 1007, ID_STRINGS_C = 1008, ID_STRINGS_D = 1009,
              ID_STRINGS_E = 1010, ID_STRINGS_F = 1011;
constexpr s32 ID_FONT = 6005, ID_SAVE = 30;
constexpr s32 ID_WORLD = 1000, ID_SCRIPT = 1001, ID_EFFECTS = 1002;
constexpr u32 SAVE_SIZE = 20, SAVE_DATA = 24;  // fields of the save-data resource object

// The data tables in load order: entry id, loader, the message of a failure.
enum class Loader { T0, T1, T2, T3, T4, T5, T6, T8, T9, T10, T11, T12, T13, T14, T15, T16, T17,
                    T19, T20, T21, NAMEDREC, CUES };
struct TableStep {
  s32 id;
  Loader loader;
  u32 message;
};
constexpr TableStep TABLE_STEPS[] = {
    {3000, Loader::T0, 0x36fe80},  {3001, Loader::T1, 0x36fec0},  {3002, Loader::T5, 0x36ff00},
    {3003, Loader::T4, 0x36ff40},  {3004, Loader::T3, 0x36ff80},  {3005, Loader::T6, 0x36ffc0},
    {3007, Loader::T8, 0x370000},  {3008, Loader::T9, 0x370040},  {3009, Loader::T2, 0x370080},
    {3010, Loader::T10, 0x3700c0}, {3011, Loader::T11, 0x370100}, {3012, Loader::T12, 0x370140},
    {3013, Loader::T13, 0x370180}, {3014, Loader::T14, 0x3701c0}, {3015, Loader::T15, 0x370200},
    {3016, Loader::T16, 0x370240}, {3017, Loader::T17, 0x370280}, {3019, Loader::T19, 0x3702c0},
    {3020, Loader::T20, 0x370300}, {3021, Loader::T21, 0x370340},
    {3022, Loader::NAMEDREC, 0x370380}, {3023, Loader::CUES, 0x3703c0}};

u32 run_loader(GuestContext& c, Loader loader, u32 image, u32 path) {
  switch (loader) {
    case Loader::T0: return table_load_0(c, image);
    case Loader::T1: return table_load_1(c, image);
    case Loader::T2: return table_load_2(c, image);
    case Loader::T3: return table_load_3(c, image);
    case Loader::T4: return table_load_4(c, image);
    case Loader::T5: return table_load_5(c, image);
    case Loader::T6: return table_load_6(c, image);
    case Loader::T8: return table_load_8(c, image);
    case Loader::T9: return table_load_9(c, image);
    case Loader::T10: return table_load_10(c, image);
    case Loader::T11: return table_load_11(c, image);
    case Loader::T12: return table_load_12(c, image);
    case Loader::T13: return table_load_13(c, image);
    case Loader::T14: return table_load_14(c, image);
    case Loader::T15: return table_load_15(c, image);
    case Loader::T16: return table_load_16(c, image);
    case Loader::T17: return table_load_17(c, image);
    case Loader::T19: return table_load_19(c, image);
    case Loader::T20: return table_load_20(c, image, path);
    case Loader::T21: return table_load_21(c, image);
    case Loader::NAMEDREC: return namedrec_table_init(c, image);
    case Loader::CUES: return cue_defs_load(c, image);
  }
  return 0;
}

inline u32 fail(GuestContext& c, u32 message) {
  log_printf(c, message);
  return 0;
}

// A buffer for a pack: everything the heap has free but 256 bytes, 128-aligned. 0 when the heap
// cannot give one (less than 256 bytes free, or the block refused).
u32 pack_buffer(GuestContext& c, u32& size) {
  const u32 free = heap_free_bytes(c);
  if (free < PACK_ROOM_KEPT) return 0;
  size = free - PACK_ROOM_KEPT;
  return heap_alloc_aligned(c, size, PACK_ALIGNMENT);
}

// The path as a line shows it: printable characters, at most NAME_BYTES of them.
std::string path_text(u32 path) {
  std::string text;
  for (u32 i = 0; path != 0 && i < NAME_BYTES; ++i) {
    const u8 ch = mem_load8(path + i);
    if (ch == 0) break;
    text += ch >= 0x20 && ch < 0x7f ? char(ch) : '?';
  }
  return text;
}

inline void call_app(GuestContext& c, u32 slot) {
  const u32 app = mem_load32(G_APP_PTR);
  cxx_vcall(c, app, slot);
}

inline void call_static_reset(GuestContext& c, u32 object) {
  cxx_vcall(c, object, STATIC_RESET);
}

// The run both the reset and the release of the level's modules make: handles released, the
// frame, record and view callbacks and the object pools reset, the vibration stopped.
void release_handles_and_pools(GuestContext& c) {
  handle_release_all(c);
  call_static_reset(c, FRAME_CALLBACKS);
  call_static_reset(c, REC56_MANAGER);
  rumble_reset_all(c);
  pool188_reset(c, POOL_188);
  pool272_reset(c, POOL_272);
  call_static_reset(c, VIEW_CALLBACKS);
  pool384_reset(c, POOL_384);
  registry_chain_forget(c, POOL_144);
  registry_chain_forget(c, POOL_50EE30);
  call_static_reset(c, POOL_3A9A30);
}

// A left level's memory holds other files: the save flow keeps no icon block of it, and writes
// none until a load hands it one of its own.
void forget_save_data(GuestContext& c) { save_set_buffer(c, 0, 0); }

// What the routine player and the particle system hold of a level lies in its memory: its runs
// (their definitions, their owners), its libraries and its effect data. The next level's load
// registers and starts its own; one without them finds none. No scene player of it plays on.
void forget_players(GuestContext& c) {
  routine_player_init(c);
  st15_forget_marker();
  particle_system_forget(c);
  anim_key_evq_forget();
  sound_forget_past_counts(SOUND_MANAGER);
}

// The level's data tables lie in memory the heap is about to take back: no category names it,
// and a category the next load does not set finds nothing.
void forget_tables(GuestContext& c) {
  for (u32 category = 0; category < TABLE_CATEGORY_COUNT; ++category) table_forget(c, category);
  namedrec_table_forget(c);
  cue_defs_forget(c);
}

// What a level set of the renderers and the text module is its own: the menus after it and the next
// level find them as the renderers' start left them, whatever the level's script and world set.
// Every light a script made and never released, and those its scenes held, are free again (their
// holders went with the level's memory) and hold none of its words, and the two global light
// records are the start's. The glow, the screen tint, jitter (its magnitude and offsets among it)
// and blend and the fog's parameters and camera are their start values, the depth palette its fog
// built unbuilt: a world without an environment record sets no glow or tint of its own.
// The fonts and string banks the level's load set lie in memory the heap takes back: no slot names
// them, and neither the layout's lines nor the tag stack holds any of its texts. The GS memory
// area's persistent stack is the one the level's load found, its transient ring starts again (its
// persistent slots above the count name nothing), and the VU1 program cache's next slot, the
// world's view count, the environment sway, the frame lists, the packet rings, VIF1's double
// buffer and VU1's data memory: how many textures the level placed, how many programs, views and
// draw records it drew, how far its sway went (its phases count the level's frame time), what its
// frames sent (the buffer its models' packets set, the words they unpacked into VU1) and what
// they filed in the draw queue are its own, as are the cameras its views stored in the camera
// table's slots. So are the
// captions' state and the cloth module's timer its scenes set, the IOP command batches' records
// past their counts (its commands), the precipitation's pools, the time its spawning owed and its
// fourth-drop counters, the VU1 batches' format and the camera dome its world loaded, the ripple
// field its water stepped (its timers, drops and the packets it built) and what the renderers'
// pushes left on the render state and texture state stacks above their tops.
void forget_renderers(GuestContext& c) {
  light_forget_level(c);
  vu1draw_l_init(c);
  screen_tint_init(c);
  vu1draw_e_forget_level(c);
  vu1draw_n_blend_init(c);
  fxr_fog_reset(c);
  rlist_depth_palette_forget(c);
  text_init(c);
  text_forget_level();
  ui_string_banks_clear(c);
  gsmem_restore_level_stack(GSMEM_AREA);
  gsmem_forget_transient_ring(GSMEM_AREA);
  gsmem_forget_persistent_above_count(GSMEM_AREA);
  vu1prog_forget_slots(c);
  world_forget_view_count();
  env_sway_init_all(c);
  dtype_forget_frames(c);
  drawq_forget_frames(c);
  dedup_forget_level();
  dmapkt_forget_frames(c);
  dmapkt_forget_vif1_buffers(c);
  dmapkt_forget_vu1_data(c);
  caption_forget_state(c);
  vu1draw_a_timer_forget(c);
  iopcmd_clear_past_counts(c);
  precip_forget_level(c);
  vu1batch_forget_format(c);
  vu1draw_n_forget_dome(c);
  vu1draw_j_forget_level(c);
  rstate_forget_above_top();
  texstate_forget_above_top();
}

}  // namespace level_load_detail

// The object is asked its class before its data word is read: the save class holds its data at
// +24, past the 24 bytes of most other classes' objects.
bool keyed_pack_data(u32 object, s32 id, u32* data) {
  using namespace level_load_detail;
  *data = 0;
  const u32 cls = res_type_class(u32(id));
  static host::DiagLimit limit(8);
  if (!res_holder_of(object, cls)) {
    if (limit.take())
      host::diag("[keytable] entry %d: %s: no data\n", id, res_holder_refusal(object).c_str());
    return false;
  }
  const u32 word = mem_load32(object + (cls == res_type_class(ID_SAVE) ? SAVE_DATA : RES_DATA));
  if (word == 0 || res_bytes_starts_of(word, cls)) {
    *data = word;
    return true;
  }
  if (limit.take()) {
    if (!res_bytes_starts(word))
      host::diag("[keytable] entry %d: its data word %08x names no pack resource's start: no "
                 "data\n",
                 id, word);
    else
      host::diag("[keytable] entry %d: its data word %08x names a resource of another class "
                 "(%08x): no data\n",
                 id, word, res_bytes_class(word));
  }
  return false;
}

u32 game_level_effects_start(GuestContext& c, u32 effects, s32 capacity) {
  using namespace level_load_detail;
  u32 data = 0;
  if (!keyed_pack_data(effects, ID_EFFECTS, &data)) return 0;
  return particle_system_init(c, data, capacity, 0);
}

// The world's name is the world object's own (its +20): an object of another class first for the
// world's key (-1, which every entry of no pack data shares) names no world, and its words are
// none of the world's. The level then has none (its world's draws and queries walk nothing).
u32 keyed_world_name(u32 world) {
  using namespace level_load_detail;
  if (world == 0) return 0;
  if (res_holder_of(world, res_type_class(u32(ID_WORLD)))) return world + RES_DATA;
  static host::DiagLimit limit(8);
  if (limit.take())
    host::diag("[keytable] entry %d: %s: no world\n", ID_WORLD, res_holder_refusal(world).c_str());
  return 0;
}

// A main pack that is missing or refused gives the level none: its buffer, which held all the
// heap had, goes back to the heap, and the caller goes on without the level.
u32 game_packs_load(GuestContext& c, u32, u32 path) {
  using namespace level_load_detail;
  u32 size = 0;
  u32 buffer = pack_buffer(c, size);
  if (buffer == 0 || op_start_and_poll(c, PACK_MAIN, size, buffer, path, 0) == 0) {
    if (buffer != 0) heap_release_to(c, buffer);
    log_printf(c, FMT_PACK_FAILED, path, PACK_FAILED_CODE);
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[level] main pack \"%s\" %s: the level has none\n", path_text(path).c_str(),
                 buffer == 0 ? "has no room on the heap" : "is missing or refused");
    return 0;
  }
  heap_release_to(c, buffer + deref_field16(c, PACK_MAIN));

  buffer = pack_buffer(c, size);
  GuestFrame frame(c, 2 * NAME_BYTES);
  const u32 dir = frame.at(0), name = frame.at(NAME_BYTES);
  pack_local_path(c, path, FMT_SECOND_PACK, dir, name, NAME_BYTES);
  // The second pack is optional: without room or without the file its handle stays 0.
  if (buffer != 0) {
    op_start_and_poll(c, PACK_SECOND, size, buffer, name, 1);
    heap_release_to(c, buffer + deref_field16(c, PACK_SECOND));
  }
  return 1;
}
GUEST_FUNCTION(game_packs_load, 0x19fc30)

u32 game_pack_load(GuestContext& c, u32 path, u32) {
  using namespace level_load_detail;
  // What the level pushes on the persistent stack and never pops goes at its leave.
  gsmem_keep_level_stack(GSMEM_AREA);
  script_clear_snapshot_flag(c);
  mem_store8(GAME_LEVEL + GL_SETTINGS_APPLIED, 0);
  mem_store32(GAME_LEVEL + GL_RESULT, 0);
  mem_store32(GAME_LEVEL + GL_HEAP_MARK, 0);
  notifylist_clear(c);
  clear_and_mark(c, PACK_MAIN);
  clear_and_mark(c, PACK_SECOND);
  log_printf(c, FMT_LEVEL_LOAD, path);
  if (game_packs_load(c, GAME_LEVEL, path) == 0) return 0;
  registry_set_global_byte(c, 1);

  const u32 directory = pack_entry_word8(c, PACK_MAIN, 0);
  if (game_keytable_populate(c, LEVEL_SLOT, directory, PACK_MAIN, PACK_SECOND) == 0) {
    // Without its directory the level has nothing to load (once the game idled here for ever):
    // as a main pack refused, it has none. What the directory made goes, the packs' memory goes
    // back to the heap, and the caller goes on without the level.
    log_printf(c, FMT_LEVEL_DIRECTORY);
    const u32 packs = mem_load32(PACK_MAIN);
    game_keytable_clear(c, LEVEL_SLOT);
    clear_and_mark(c, PACK_MAIN);
    clear_and_mark(c, PACK_SECOND);
    heap_release_to(c, packs);
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[level] main pack \"%s\": its resource directory cannot be built: the level "
                 "has none\n",
                 path_text(path).c_str());
    return 0;
  }

  ui_string_banks_clear(c);
  for (s32 i = 0; i < 3; ++i)
    ui_string_bank_set(c, 3 + i, game_keytable_find(c, LEVEL_SLOT, KIND_STRINGS, 4 + i),
                       ID_STRINGS_A, ID_STRINGS_B, ID_STRINGS_C);
  text_init(c);
  for (s32 n = 1; n <= 4; ++n)
    text_set_font(c, n - 1,
                  keyed_font(table16_find(c, game_keytable_find(c, LEVEL_SLOT, KIND_FONTS, n),
                                          ID_FONT)));
  // The level plays without save data that is no pack resource: the buffer is left as it was.
  if (const u32 save = game_keytable_find(c, LEVEL_SLOT, KIND_SAVE, 1); save != 0) {
    const u32 e = table16_find(c, save, ID_SAVE);
    if (u32 data = 0; e != 0 && keyed_pack_data(e, ID_SAVE, &data))
      save_set_buffer(c, mem_load32(e + SAVE_SIZE), data);
  }

  const u32 level = game_keytable_find(c, LEVEL_SLOT, KIND_LEVEL, 0);
  if (level == 0) return fail(c, FMT_LEVEL_NO_GROUP);
  const u32 world = table16_find(c, level, ID_WORLD);
  const u32 effects = table16_find(c, level, ID_EFFECTS);
  const u32 script = table16_find(c, level, ID_SCRIPT);
  const u32 world_name = keyed_world_name(world);
  if (world_name == 0 || world_load(c, world_name) == 0) return fail(c, FMT_LEVEL_WORLD);

  // The data tables, the script image and the effect data that are no pack resource stop the
  // load, as a wrong tag does.
  for (const TableStep& step : TABLE_STEPS) {
    const u32 e = table16_find(c, level, step.id);
    u32 image = 0;
    if (e == 0 || !keyed_pack_data(e, step.id, &image) ||
        run_loader(c, step.loader, image, path) == 0)
      return fail(c, step.message);
    if (step.loader == Loader::T13) table_reset_14(c);
  }
  ui_string_bank_set(c, 6, level, ID_STRINGS_A, ID_STRINGS_B, ID_STRINGS_C);
  ui_string_bank_set(c, 7, level, ID_STRINGS_D, ID_STRINGS_E, ID_STRINGS_F);

  script_set_object_resolver(c, SCRIPT_RESOLVE_CREATE);
  script_set_bind_callback(c, SCRIPT_BIND_LINK);
  u32 image = 0;
  if (script == 0 || !keyed_pack_data(script, ID_SCRIPT, &image) ||
      script_load_image(c, image) == 0)
    return fail(c, FMT_LEVEL_SCRIPT);
  game_natives_register_all(c);
  script_snapshot_stk(c);
  if (game_trigger_defs_load(c) == 0) return fail(c, FMT_LEVEL_TRIGGERS);

  // The level record named after the world, unless an engine variable keeps the default.
  if (mem_load8(G_LEVEL_TABLE_LOADED) != 0) {
    const u32 keep = sys_var_find(c, VAR_LEVEL_BY_WORLD);
    if (keep == 0 || mem_load32(keep) == 0) table_select_14(c, world_name);
  }
  s32 capacity = DEFAULT_EFFECTS;
  if (const u32 record = mem_load32(G_LEVEL_RECORD); record != 0)
    capacity = s32(mem_load32(record + LVL_EFFECTS));
  if (effects == 0 || game_level_effects_start(c, effects, capacity) == 0)
    return fail(c, FMT_LEVEL_EFFECTS);

  if (profile_get_b165c(c, state_get_profile(c, G_GAME_STATE)) != 0)
    profile_startup_slots(c, state_get_profile(c, G_GAME_STATE));

  if (sys_var_count(c, VAR_CLEAR_COLOUR) == CLEAR_COLOUR_WORDS) {
    const u32 value = sys_var_find(c, VAR_CLEAR_COLOUR);
    for (u32 i = 0; i < 3; ++i)
      mem_store8(GAME_LEVEL + GL_CLEAR_RGB + i, u8(mem_load32(value + 4 * i)));
    mem_store8(GAME_LEVEL + GL_CLEAR_SET, 1);
  } else {
    mem_store8(GAME_LEVEL + GL_CLEAR_SET, 0);
  }

  log_printf(c, FMT_LEVEL_LOADED);
  const u32 mark = heap_alloc(c, 1);
  mem_store32(GAME_LEVEL + GL_HEAP_MARK, mark);
  static host::DiagLimit limit(4);
  if (mark == 0 && limit.take())
    host::diag("[level] no room on the heap for the level's mark: a rewind gives nothing back\n");
  return 1;
}
GUEST_FUNCTION(game_pack_load, 0x19e6c0)

void game_level_clear(GuestContext& c) {
  const u32 app = mem_load32(G_APP_PTR);
  cxx_vcall(c, app, APP_LEVEL_CLEAR, 0u);
  notifylist_clear(c);
  world_module_init(c, 1024.0f);
  ui_screen_table_clear(c);
  game_keytable_clear(c, level_load_detail::LEVEL_SLOT);
  world_reset_state(c);
  script_vm_reset(c);
  text_init(c);
  mem_store8(GAME_LEVEL + GL_CLEAR_SET, 0);
  // What set the save data before (a level, the menus) lay in memory the heap has taken back.
  level_load_detail::forget_save_data(c);
  level_load_detail::forget_players(c);
}
GUEST_FUNCTION(game_level_clear, 0x19f6b0)

void game_level_rewind(GuestContext& c) {
  mem_store8(GAME_LEVEL + GL_SETTINGS_APPLIED, 0);
  fxr_fog_step(c, 0, 0.0f);
  notifylist_clear(c);
  registry_tick_state_countdowns(c);
  heap_unlock(c);
  // No mark (the heap had no room for it, or no level loaded): releasing to 0 would give back
  // the level's own blocks and everything below them.
  if (const u32 mark = mem_load32(GAME_LEVEL + GL_HEAP_MARK); mark != 0) heap_release_to(c, mark);
  ui_screen_table_clear(c);
  script_restore_stk(c);
  level_load_detail::call_app(c, APP_LEVEL_REWIND);
  world_clear_item_marks(c);
}
GUEST_FUNCTION(game_level_rewind, 0x19f720)

void game_modules_reset(GuestContext& c) {
  using namespace level_load_detail;
  sound_reset(c);
  sound_set_global_pause(c, 0);
  release_handles_and_pools(c);
  spawntab_reset(c);
  objkind_module_reset(c);
  st33_list_clear(c);
  wpool_reset(c);
  ticklist_clear(c);
  mem_store8(G_TICKLIST_BYTE, 0);
  // A replay starts the level's routines afresh: the last play's runs end here.
  routine_player_end_runs(c);
}
GUEST_FUNCTION(game_modules_reset, 0x19e5c0)

void game_modules_release(GuestContext& c) {
  using namespace level_load_detail;
  fxr_fog_step(c, 0, 0.0f);
  world_unload(c);
  evlog_flush(c);
  release_handles_and_pools(c);
  wpool_reset(c);
  listmod_reset(c);
  seq_module_reset(c);
  // Its slot table lies in the level's memory: a movie of the front end ends every running scene
  // of the table it finds.
  seq_table_clear(c);
  table_unload_19(c);
  table_select_14(c, 0);
  // The level's memory goes back to the heap after this: its directory, its script image, its
  // save data and its tables are named by nothing the menus may look up, bind or write to the
  // card, its routines and effect data by nothing the next level runs, and what it set of the
  // renderers is left to no one.
  game_keytable_clear(c, LEVEL_SLOT);
  mem_store32(G_DRAW_RES_AUX, 0);  // the aux word of the last draw resource its load prepared
  script_vm_reset(c);
  // A script stopped between entering a block and leaving it (bad image data) left the depth
  // counted: the next level's script starts at none.
  mem_store32(SCRIPT_BLOCK_DEPTH, 0);
  forget_save_data(c);
  forget_tables(c);
  forget_players(c);
  forget_renderers(c);
  // The view volume a camera controller tested the players against was the level's view, and the
  // modifier nodes its controllers made were its own.
  ctrl_forget_scratch_view();
  ctrl_forget_node_pool();
  // Last, once every object the release ends has given its helpers back: those its objects still
  // hold (the props a scene made, kept past its end) go with their holders' memory.
  objhelper_pool_forget(c);
}
GUEST_FUNCTION(game_modules_release, 0x19f4e0)

void game_natives_register_all(GuestContext& c) {
  native_register_module_k(c);
  native_register_module_d(c);
  scene_register_natives(c);
  native_register_module_j(c);
  native_register_all_classes(c);
  native_register_module_a(c);
  native_register_module_i(c);
  native_register_module_c(c);
  native_register_module_l(c);
  native_register_module_e(c);
  native_register_module_b(c);
  native_register_module_h(c);
  native_register_module_f(c);
  native_register_module_g(c);
  party_register_natives(c);
  wpool_register_natives(c);
  spawntab_register_natives(c);
  cue_register_natives(c);
  sound_register_natives(c);
  ui_register_natives(c);
}
GUEST_FUNCTION(game_natives_register_all, 0x19f5f0)

void game_level_task_start(GuestContext& c, u32) { task_start_vsync_draw(c, 1); }
GUEST_FUNCTION(game_level_task_start, 0x19fc10)

void game_level_task_stop(GuestContext& c, u32) { task_stop_vsync_draw(c); }
GUEST_FUNCTION(game_level_task_stop, 0x19fc20)

void game_loadscreen_start(GuestContext& c) { game_level_task_start(c, GAME_LEVEL); }
GUEST_FUNCTION(game_loadscreen_start, 0x19e580)

// The load's long frame must not reach the next frame's time step.
void game_loadscreen_stop(GuestContext& c) {
  game_level_task_stop(c, GAME_LEVEL);
  sys_timer_update(c);
  sys_timer_update(c);
}
GUEST_FUNCTION(game_loadscreen_stop, 0x19e590)

void game_scripts_start(GuestContext& c) {
  sound_set_event_enable(c, 0);
  script_broadcast(c, SCRIPT_FN_REPLAY);
  sound_set_event_enable(c, 1);
}
GUEST_FUNCTION(game_scripts_start, 0x19f4b0)

void game_level_flags_clear(GuestContext&) {
  mem_store8(GAME_LEVEL + GL_SETTINGS_APPLIED, 0);
  mem_store8(GAME_LEVEL + GL_CLEAR_SET, 0);
}
GUEST_FUNCTION(game_level_flags_clear, 0x19e560)

}  // namespace guest
