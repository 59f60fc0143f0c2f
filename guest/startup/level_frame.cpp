// A level's start and its frames: every gameplay module started in a fixed order for a fresh
// play (pools sized from the selected level record), the wait until the world's streams have
// settled, and the three per-frame passes the play step runs: the modules' updates, the world
// step with the drawing of each view, and the late overlay pass.
#include <bit>

#include "guest/display/display.h"
#include "guest/draw_methods/draw_items.h"
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/game_state/game_state.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/kind_objects/kind_objects.h"
#include "guest/large_object/large_object.h"
#include "guest/math/math.h"
#include "guest/model_draw/model_draw.h"
#include "guest/particles/particles.h"
#include "guest/paths/paths.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/pooled_records/softbody.h"
#include "guest/render_lists/render_lists.h"
#include "guest/script/script.h"
#include "guest/script_types_1/props.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_2/link_structure.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/script_types_3/script_types_3.h"
#include "guest/script_types_5/script_types_5.h"
#include "guest/sequencer/sequencer.h"
#include "guest/small_systems/cue_module.h"
#include "guest/small_systems/named_records.h"
#include "guest/small_systems/party_monitor.h"
#include "guest/small_systems/small_systems.h"
#include "guest/small_systems/spawn_pool.h"
#include "guest/sound/sound.h"
#include "guest/startup/level_private.h"
#include "guest/state_classes_1/hud_module.h"
#include "guest/state_classes_1/sc1_script_types.h"
#include "guest/state_classes_1/state_classes_1.h"
#include "guest/state_handlers/state_handlers.h"
#include "guest/system/system.h"
#include "guest/tables/tables.h"
#include "guest/world/world.h"
#include "runtime/host/diag.h"

namespace guest {

using namespace startup;

namespace level_frame_detail {

constexpr u32 WAIT_HEAD = 0x19fdf0, VIEWS_HEAD = 0x19f940, EFFECT_SLOTS_HEAD = 0x19f1a0;
constexpr u32 TASK_RECORDS = 192, TASK_RECORD_BYTES = 256;
constexpr s32 SPAWN_BLOCK_BYTES = 2880;
constexpr s32 SPAWN_DEFAULT_A = 40, SPAWN_DEFAULT_B = 48, SPAWN_DEFAULT_C = 5;
constexpr s32 EFFECT_SLOTS = 16, KIND_EFFECT_DEFS = 15, ID_EFFECT_DEF = 2;
constexpr u32 LEVEL_SLOT = 3;
constexpr u32 STATE_FLAG_OVERLAY_HIDDEN = 4;
constexpr f32 KIB = 1024.0f, MS_PER_SECOND = 1000.0f;
// Settings record (category 21) fields.
constexpr u32 SETTINGS_SCALE_0 = 8, SETTINGS_SCALE_6 = 24;

// The unsigned conversion the game's compiler emits: signed, then 2^32 added when negative.
f32 u32_to_f32(u32 v) {
  const f32 f = fpu_cvt_s(s32(v));
  return s32(v) < 0 ? fpu_add(f, 4294967296.0f) : f;
}

inline u32 rig(GuestContext& c) { return objslot_get(c, 0); }

}  // namespace level_frame_detail

void game_settings_apply_once(GuestContext& c) {
  using namespace level_frame_detail;
  if (mem_load8(GAME_LEVEL + GL_SETTINGS_APPLIED) != 0) return;
  table_select_21(c, state_get_w08(c, G_GAME_STATE));
  const u32 r = table_get_selected_21(c);
  if (r == 0) return;  // tried again at the next level start
  table_scale_0(c, mem_loadf(r + SETTINGS_SCALE_0));
  table_scale_6(c, mem_loadf(r + SETTINGS_SCALE_6));
  // The large objects' factor routine takes no argument: it puts the factor back to 1.0.
  lobj_reset_global_factor(c);
  mem_store8(GAME_LEVEL + GL_SETTINGS_APPLIED, 1);
}
GUEST_FUNCTION(game_settings_apply_once, 0x19f050)

void game_namedrec_select_from_profile(GuestContext& c) {
  const u32 entry = profile_current_entry(c, state_get_profile(c, G_GAME_STATE));
  namedrec_select(c, field_get_w04(c, entry));
}
GUEST_FUNCTION(game_namedrec_select_from_profile, 0x19f0d0)

// Without a director (the heap had no room for it) the listener keeps its place.
void game_listener_update(GuestContext& c) {
  using namespace level_frame_detail;
  const u32 r = rig(c);
  if (r == 0) return;
  if (registry_two_active(c) == 0) {
    const u32 p = registry_first_active_object(c);
    if (p != 0) sound_set_listener(c, p + OBJ_POSITION, r + RIG_VIEW_MATRIX);
    return;
  }
  GuestFrame frame(c, 16);
  const u32 focus = frame.at(0);
  ctrl_get_focus(c, focus, r);
  sound_set_listener(c, focus, r + RIG_VIEW_MATRIX);
}
GUEST_FUNCTION(game_listener_update, 0x19f110)

void game_level_wait_streams(GuestContext& c, u32) {
  world_driver_any_state3(c);
  for (;;) {
    disp_wait_vblank(c);
    world_frame_update(c, fpu_div(1.0f, mem_loadf(G_REFRESH_RATE)));
    const u32 app = mem_load32(G_APP_PTR);
    cxx_vcall(c, app, APP_WAIT_FRAME);
    if (world_driver_settled(c) != 0 && sound_banks_busy(c) == 0) return;
    guest_back_edge(c, level_frame_detail::WAIT_HEAD);
  }
}
GUEST_FUNCTION(game_level_wait_streams, 0x19fdf0)

void game_wait_streams(GuestContext& c) { game_level_wait_streams(c, GAME_LEVEL); }
GUEST_FUNCTION(game_wait_streams, 0x19f040)

void game_modules_init(GuestContext& c) {
  using namespace level_frame_detail;
  const u32 lvl = mem_load32(G_LEVEL_RECORD);
  game_objlist_clear(c);
  game_settings_apply_once(c);
  game_namedrec_select_from_profile(c);
  rigidbody_blocks_init(c, POOL_144);
  // The level record sizes the four object pools; without one (the level table had no row of
  // the level's name) they are made empty.
  if (lvl == 0) {
    static host::DiagLimit limit(4);
    if (limit.take())
      host::diag("[level] no level record selected: the object pools are made empty\n");
  }
  const auto capacity = [lvl](u32 field) { return lvl != 0 ? mem_load32(lvl + field) : 0u; };
  pool188_create(c, POOL_188, capacity(LVL_POOL_188));
  pool272_create(c, POOL_272, capacity(LVL_POOL_272));
  pool384_create(c, POOL_384, capacity(LVL_POOL_384));
  pool144_create(c, POOL_144, capacity(LVL_POOL_144));
  evlog_startup(c);
  stb1_body_pool_init(c);
  listmod_start(c);
  objslot_clear(c);
  ctrl_pool_reset(c);
  registry_startup(c);
  handle_registry_startup(c);
  kslot_pool_start(c);
  game_attacher_pool_init(c);
  msgemit_startup(c);
  rec_task_pool_init(c, TASK_RECORDS, TASK_RECORD_BYTES);
  drift_init(c);
  rec_pools_reset(c);
  tagpool_startup(c);
  spawnpool_start(c);
  cue_records_init(c);
  light_fx_reset(c);
  vu1draw_m_init(c);
  vu1draw_c_clear_flag(c);
  clock_display_init(c);
  // The spawn table needs no level record: without one it takes its default sizes.
  s32 a = SPAWN_DEFAULT_A, b = SPAWN_DEFAULT_B, d = SPAWN_DEFAULT_C;
  if (lvl != 0) {
    a = s32(mem_load32(lvl + LVL_SPAWN_A));
    b = s32(mem_load32(lvl + LVL_SPAWN_B));
    d = s32(mem_load32(lvl + LVL_SPAWN_C));
  }
  spawntab_init(c, SPAWN_BLOCK_BYTES, a, b, d);
  objkind_module_reset(c);
  st18_list_clear(c);
  st19_list_reset(c);
  st33_list_clear(c);
  wpool_init(c);
  tally_reset(c);
  drawq_init(c);
  prop_startup(c);
  vu1draw_h_set_value(c, 0.0f);
  objlist_pool_init(c);
  for (s32 i = 0; i < EFFECT_SLOTS; ++i) {
    const u32 group = game_keytable_find(c, LEVEL_SLOT, KIND_EFFECT_DEFS, i);
    // A holder whose word names no Surface of a pack resource (another class's object made first
    // for its key) gives the slot no image: the tubes would acquire that "texture".
    if (group != 0) {
      const u32 image = table16_find(c, group, ID_EFFECT_DEF);
      tube_set_texture(c, i, keyed_image_surface(image) != 0 ? image : 0);
    }
    guest_back_edge(c, EFFECT_SLOTS_HEAD);
  }
  hud_reset(c);
  game_stext_init(c);
  game_subtitles_init(c);
  dedup_init(c);
  coll_link_pool_init(c);
  // The precipitation's pools for this play's world: nothing without a height grid of rain or
  // snow; the effect stays off until a script switches it on.
  precip_world_setup(c);
  const u32 app = mem_load32(G_APP_PTR);
  cxx_vcall(c, app, APP_PLAY_START, 0u, 0u);
  game_res1004_load(c);
  registry_camera_flag_set(c);
  game_listener_update(c);
  party_start(c, 1);
  // Every script instance hears of the start; the sounds it posts meanwhile are dropped.
  sound_set_event_enable(c, 0);
  script_broadcast(c, SCRIPT_FN_LEVEL_START);
  sound_set_event_enable(c, 1);
  pool384_start(c, POOL_384);
  evlog_open(c);
  log_printf(c, FMT_LEVEL_WAIT);
  game_wait_streams(c);
  log_printf(c, FMT_LEVEL_SETTLED);
  const f32 kib = fpu_div(u32_to_f32(heap_free_bytes(c)), KIB);
  log_printf(c, FMT_LEVEL_FREE_KB, std::bit_cast<u64>(double(kib)));
}
GUEST_FUNCTION(game_modules_init, 0x19f1a0)

void game_modules_update(GuestContext& c, f32 dt, f32 dt2) {
  using namespace level_frame_detail;
  framecb_list_run(c, FRAME_CALLBACKS, dt);
  spawntab_update(c, dt);
  listmod_frame(c);
  rumble_update(c, dt);
  handle_registry_update(c, dt);
  kslot_pool_sweep(c);
  game_attacher_pool_update(c, dt);
  seq_frame_update(c, fpu_mul(dt, MS_PER_SECOND));
  rec_task_step_all(c, dt);
  msgemit_update(c, dt);
  rec56mgr_update(c, REC56_MANAGER, dt);
  tagpool_update(c, dt);
  spawnpool_frame(c);
  cue_tick(c, dt);
  vu1draw_i_update(c, dt);
  fxr_fade_step(c, dt);
  trig_set_update(c, POOL_3A9A30);
  vu1draw_b_update(c, dt);
  propmodel_update(c, dt);
  party_frame(c, dt);
  pool188_frame(c, POOL_188, dt);
  routine_update_all(c, dt);
  evlog_advance_time(c, dt);
  hud_layout_pass(c, dt2);
  game_stext_update_all(c, dt2);
  pool384_frame(c, POOL_384);
  pool144_frame(c, POOL_144);
  rec_pools_step(c, dt);
  ctrl_frame_all(c, dt);
  game_listener_update(c);
  if (const u32 r = rig(c); r != 0) light_fx_frame(c, r, dt);
}
GUEST_FUNCTION(game_modules_update, 0x19f7c0)

// Without a rig (the heap gave no director) what is drawn or placed by its camera is left out.
void game_level_step(GuestContext& c, u32, u32, u32 rig, f32 dt) {
  if (rig != 0) game_attacher_pool_draw(c, rig);
  particle_frame_reset(c);
  world_frame_update(c, dt);
  if (rig != 0 && (world_sub_state_is0(c) != 0 || world_sub_state_is1(c) != 0))
    precip_update(c, rig, dt);
  vu1draw_f_update_waves(c, dt);
  dtype_frame_begin(c);
}
GUEST_FUNCTION(game_level_step, 0x19fe80)

void game_level_draw_end(GuestContext& c, u32) {
  dtype_draw_frame(c);
  vu1draw_f_frame_reset(c);
  vu1draw_h_blend_previous_frame(c);
}
GUEST_FUNCTION(game_level_draw_end, 0x19ff10)

void game_view_draw(GuestContext& c, u32 view, u32 rig, f32 dt) {
  disp_scissor_from_rect(c, rig + RIG_SCREEN_RECT, 1);
  dtype_set_current(c, rig, 1);
  vu1draw_m_frame_update(c, rig, dt);
  vu1draw_h_update(c, dt);
  vu1draw_c_frame(c, dt);
  vu1draw_e_frame(c, dt);
  dedup_reset(c);
  // The view word is the index of the world item the rig's camera is in.
  world_select_item(c, s32(view));
  world_view_prepare(c, s32(view), rig, 0);
  mem_store32(G_VIEW_RIG, rig);
  volume_views_update(c, POOL_272);
  // A world with a pass table draws its passes with the rig's camera; one without is cleared.
  if (world_has_pass_index(c) != 0) {
    world_draw_item_passes(c, rig);
  } else {
    GuestFrame frame(c, 16);
    const u32 rgb = frame.at(0);
    if (mem_load8(GAME_LEVEL + GL_CLEAR_SET) != 0) {
      for (u32 i = 0; i < 3; ++i) mem_store8(rgb + i, mem_load8(GAME_LEVEL + GL_CLEAR_RGB + i));
    } else {
      for (u32 i = 0; i < 3; ++i) mem_store8(rgb + i, 0);
      world_get_clear_colour(c, rgb, rgb + 1, rgb + 2);
    }
    const f32 depth = mem_loadf(rig + RIG_DEPTH);
    const u32 d1 = u32(camera_depth_to_z(c, rig, depth));
    camera_depth_to_z(c, rig, depth);  // its word goes in t0, never read
    disp_clear_surface(c, u32(mem_load8(rgb)), u32(mem_load8(rgb + 1)), u32(mem_load8(rgb + 2)),
                       d1);
  }
  viewcb_list_run(c, VIEW_CALLBACKS, rig);
  world_draw_item_layers(c, rig);
}
GUEST_FUNCTION(game_view_draw, 0x19fab0)

void game_objects_update(GuestContext& c, f32 dt) {
  using namespace level_frame_detail;
  const u32 r0 = rig(c);
  game_level_step(c, GAME_LEVEL, r0 != 0 ? mem_load32(r0 + RIG_VIEW) : 0, r0, dt);
  for (s32 i = 0; i < objslot_count(c); ++i) {
    const u32 r = objslot_get(c, i);
    if ((mem_load8(r + RIG_FLAGS) & RIG_FLAG_DRAWN) != 0) {
      ctrl_set_viewport(c, r, mem_load32(G_SCREEN_W), mem_load32(G_SCREEN_H), 0, 0, 2);
      ctrl_set_draw_camera(c, r);
      game_view_draw(c, mem_load32(r + RIG_VIEW), r, dt);
    }
    guest_back_edge(c, VIEWS_HEAD);
  }
  game_level_draw_end(c, GAME_LEVEL);
}
GUEST_FUNCTION(game_objects_update, 0x19f940)

// Game-state flag bit 2 hides the overlay: then nothing is drawn and no tick runs.
void game_frame_late_update(GuestContext& c, f32 dt) {
  using namespace level_frame_detail;
  if (state_test_flags(c, G_GAME_STATE, STATE_FLAG_OVERLAY_HIDDEN) == 1) return;
  seq_frame_screen_effects(c);
  hud_draw_panels(c, dt);
  game_stext_draw_all(c);
  game_subtitles_draw(c);
  seq_frame_time_records(c);
  if (seq_any_scene_flag08(c) == 0) ticklist_run(c, dt);
}
GUEST_FUNCTION(game_frame_late_update, 0x19fa30)

u32 game_res_word_get(GuestContext&) { return mem_load32(GAME_LEVEL + GL_RESULT); }
GUEST_FUNCTION(game_res_word_get, 0x19f7a0)

void game_res_word_set(GuestContext&, u32 value) { mem_store32(GAME_LEVEL + GL_RESULT, value); }
GUEST_FUNCTION(game_res_word_set, 0x19f7b0)

}  // namespace guest
