// A level's start and its frames: every gameplay module started in a fixed order for a fresh
// play (pools sized from the selected level record), the wait until the world's streams have
// settled, and the three per-frame passes the play step runs: the modules' updates, the world
// step with the drawing of each view, and the late overlay pass.
#include <bit>

#include "guest/math/math.h"
#include "guest/model_draw/model_draw.h"
#include "guest/script/script.h"
#include "guest/script_types_5/script_types_5.h"
#include "guest/small_systems/cue_module.h"
#include "guest/small_systems/named_records.h"
#include "guest/small_systems/party_monitor.h"
#include "guest/small_systems/small_systems.h"
#include "guest/startup/level_private.h"
#include "guest/system/system.h"
#include "guest/tables/tables.h"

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
constexpr u32 SETTINGS_OBJECT_SCALE = 4, SETTINGS_SCALE_0 = 8, SETTINGS_SCALE_6 = 24;

// The unsigned conversion the game's compiler emits: signed, then 2^32 added when negative.
f32 u32_to_f32(u32 v) {
  const f32 f = fpu_cvt_s(s32(v));
  return s32(v) < 0 ? fpu_add(f, 4294967296.0f) : f;
}

inline u32 rig(GuestContext& c) { return ps2_invoke<u32>(c, OBJSLOT_GET, 0u); }

}  // namespace level_frame_detail

void game_settings_apply_once(GuestContext& c) {
  using namespace level_frame_detail;
  if (mem_load8(GAME_LEVEL + GL_SETTINGS_APPLIED) != 0) return;
  table_select_21(c, ps2_invoke<s32>(c, STATE_GET_W08, G_GAME_STATE));
  const u32 r = table_get_selected_21(c);
  if (r == 0) return;  // tried again at the next level start
  table_scale_0(c, mem_loadf(r + SETTINGS_SCALE_0));
  table_scale_6(c, mem_loadf(r + SETTINGS_SCALE_6));
  ps2_invoke<void>(c, LOBJ_SET_SCALE, mem_loadf(r + SETTINGS_OBJECT_SCALE));
  mem_store8(GAME_LEVEL + GL_SETTINGS_APPLIED, 1);
}
GUEST_FUNCTION(game_settings_apply_once, 0x19f050)

void game_namedrec_select_from_profile(GuestContext& c) {
  const u32 profile = ps2_invoke<u32>(c, STATE_GET_PROFILE);
  const u32 entry = ps2_invoke<u32>(c, PROFILE_ENTRY_AT_COUNT, profile);
  namedrec_select(c, ps2_invoke<u32>(c, FIELD4_GET, entry));
}
GUEST_FUNCTION(game_namedrec_select_from_profile, 0x19f0d0)

void game_listener_update(GuestContext& c) {
  using namespace level_frame_detail;
  if (registry_two_active(c) == 0) {
    const u32 p = registry_first_active_object(c);
    if (p != 0) ps2_invoke<void>(c, SOUND_LISTENER_SET, p + OBJ_POSITION, rig(c) + RIG_VIEW_MATRIX);
    return;
  }
  GuestFrame frame(c, 16);
  const u32 focus = frame.at(0);
  const u32 r = rig(c);
  ps2_invoke<void>(c, CTRLSET_FOCUS_GET, focus, r);
  ps2_invoke<void>(c, SOUND_LISTENER_SET, focus, r + RIG_VIEW_MATRIX);
}
GUEST_FUNCTION(game_listener_update, 0x19f110)

void game_level_wait_streams(GuestContext& c, u32) {
  ps2_invoke<void>(c, WORLD_WAIT_BEGIN);
  for (;;) {
    disp_wait_vblank(c);
    ps2_invoke<void>(c, WORLD_UPDATE_ALL, fpu_div(1.0f, mem_loadf(G_REFRESH_RATE)));
    const u32 app = mem_load32(G_APP_PTR);
    cxx_vcall(c, app, APP_WAIT_FRAME);
    if (ps2_invoke<u32>(c, WORLD_WAIT_DONE) != 0 && ps2_invoke<u32>(c, SOUND_STREAM_BUSY) == 0)
      return;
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
  ps2_invoke<void>(c, POOL_INIT_144490, POOL_144);
  ps2_invoke<void>(c, POOL_CREATE_1448F0, POOL_188, mem_load32(lvl + LVL_POOL_188));
  ps2_invoke<void>(c, POOL_CREATE_143BD0, POOL_272, mem_load32(lvl + LVL_POOL_272));
  ps2_invoke<void>(c, POOL384_CREATE, POOL_384, mem_load32(lvl + LVL_POOL_384));
  ps2_invoke<void>(c, POOL_CREATE_1445F0, POOL_144, mem_load32(lvl + LVL_POOL_144));
  ps2_invoke<void>(c, EVENTLOG_ALLOC);
  ps2_invoke<void>(c, MOD_INIT_192470);
  listmod_start(c);
  ps2_invoke<void>(c, OBJSLOT_INIT);
  ps2_invoke<void>(c, MOD_INIT_14DE50);
  registry_startup(c);
  ps2_invoke<void>(c, MOD_INIT_15C4D0);
  ps2_invoke<void>(c, MOD_INIT_188950);
  game_attacher_pool_init(c);
  ps2_invoke<void>(c, MOD_INIT_15AEE0);
  ps2_invoke<void>(c, REC_TASK_POOL_INIT, TASK_RECORDS, TASK_RECORD_BYTES);
  ps2_invoke<void>(c, MOD_INIT_23F0F0);
  ps2_invoke<void>(c, REC_POOLS_RESET);
  ps2_invoke<void>(c, MOD_INIT_15E0C0);
  ps2_invoke<void>(c, MOD_INIT_2C8440);
  cue_records_init(c);
  ps2_invoke<void>(c, MOD_INIT_1EC930);
  ps2_invoke<void>(c, VU1DRAW_M_INIT);
  ps2_invoke<void>(c, VU1DRAW_C_CLEAR_FLAG);
  clock_display_init(c);
  // The spawn table needs no level record: without one it takes its default sizes.
  s32 a = SPAWN_DEFAULT_A, b = SPAWN_DEFAULT_B, d = SPAWN_DEFAULT_C;
  if (lvl != 0) {
    a = s32(mem_load32(lvl + LVL_SPAWN_A));
    b = s32(mem_load32(lvl + LVL_SPAWN_B));
    d = s32(mem_load32(lvl + LVL_SPAWN_C));
  }
  ps2_invoke<u32>(c, SPAWN_TABLE_INIT, SPAWN_BLOCK_BYTES, a, b, d);
  ps2_invoke<void>(c, MOD_RESET_13B880);
  ps2_invoke<void>(c, MOD_RESET_2A2BD0);
  st19_list_reset(c);
  ps2_invoke<void>(c, MOD_RESET_165970);
  ps2_invoke<void>(c, MOD_INIT_165A60);
  ps2_invoke<void>(c, MOD_RESET_15AD10);
  ps2_invoke<void>(c, MOD_INIT_230E90);
  ps2_invoke<void>(c, MOD_INIT_15B320);
  ps2_invoke<void>(c, VU1DRAW_H_SET_VALUE, 0.0f);
  ps2_invoke<void>(c, MOD_INIT_1392F0);
  for (s32 i = 0; i < EFFECT_SLOTS; ++i) {
    const u32 group = game_keytable_find(c, LEVEL_SLOT, KIND_EFFECT_DEFS, i);
    if (group != 0) ps2_invoke<void>(c, FXA_SET_DEF, i, table16_find(c, group, ID_EFFECT_DEF));
    guest_back_edge(c, EFFECT_SLOTS_HEAD);
  }
  ps2_invoke<void>(c, MOD_INIT_29E1A0);
  game_stext_init(c);
  game_subtitles_init(c);
  dedup_init(c);
  ps2_invoke<void>(c, MOD_INIT_2209E0);
  ps2_invoke<void>(c, FXB_INIT);
  const u32 app = mem_load32(G_APP_PTR);
  cxx_vcall(c, app, APP_PLAY_START, 0u, 0u);
  ps2_invoke<void>(c, MOD_INIT_12CAC0);
  registry_camera_flag_set(c);
  game_listener_update(c);
  party_start(c, 1);
  // Every script instance hears of the start; the sounds it posts meanwhile are dropped.
  ps2_invoke<void>(c, SOUND_SET_ENABLED, 0u);
  script_broadcast(c, SCRIPT_FN_LEVEL_START);
  ps2_invoke<void>(c, SOUND_SET_ENABLED, 1u);
  ps2_invoke<void>(c, POOL384_BEGIN, POOL_384);
  ps2_invoke<void>(c, EVENTLOG_START);
  log_printf(c, FMT_LEVEL_WAIT);
  game_wait_streams(c);
  log_printf(c, FMT_LEVEL_SETTLED);
  const f32 kib = fpu_div(u32_to_f32(heap_free_bytes(c)), KIB);
  log_printf(c, FMT_LEVEL_FREE_KB, std::bit_cast<u64>(double(kib)));
}
GUEST_FUNCTION(game_modules_init, 0x19f1a0)

void game_modules_update(GuestContext& c, f32 dt, f32 dt2) {
  using namespace level_frame_detail;
  ps2_invoke<void>(c, POOL_UPDATE_1443D0, FRAME_CALLBACKS, dt);
  ps2_invoke<void>(c, MOD_UPDATE_168910, dt);
  listmod_frame(c);
  rumble_update(c, dt);
  ps2_invoke<void>(c, MOD_UPDATE_15C630, dt);
  ps2_invoke<void>(c, MOD_UPDATE_188AB0, dt);
  game_attacher_pool_update(c, dt);
  ps2_invoke<void>(c, SEQ_STEP_ALL, fpu_mul(dt, MS_PER_SECOND));
  ps2_invoke<void>(c, REC_TASK_STEP_ALL, dt);
  ps2_invoke<void>(c, MOD_UPDATE_15B010, dt);
  ps2_invoke<void>(c, POOL_UPDATE_299BB0, REC56_MANAGER, dt);
  ps2_invoke<void>(c, MOD_UPDATE_15E190, dt);
  ps2_invoke<void>(c, MOD_UPDATE_2C8510, dt);
  cue_tick(c, dt);
  ps2_invoke<void>(c, MOD_UPDATE_25A5D0, dt);
  ps2_invoke<void>(c, MOD_UPDATE_2723C0, dt);
  ps2_invoke<void>(c, POOL_UPDATE_1458B0, POOL_3A9A30);
  ps2_invoke<void>(c, MOD_UPDATE_253EA0, dt);
  ps2_invoke<void>(c, MOD_UPDATE_15B450, dt);
  party_frame(c, dt);
  ps2_invoke<void>(c, POOL_STEP_ALL, POOL_188, dt);
  routine_update_all(c, dt);
  ps2_invoke<void>(c, EVENTLOG_TICK, dt);
  ps2_invoke<void>(c, MOD_UPDATE_29E410, dt2);
  game_stext_update_all(c, dt2);
  ps2_invoke<void>(c, POOL_UPDATE_1431A0, POOL_384);
  ps2_invoke<void>(c, POOL_UPDATE_1447E0, POOL_144);
  ps2_invoke<void>(c, MOD_UPDATE_244B90, dt);
  ps2_invoke<void>(c, OBJSLOT_STEP_ALL, dt);
  game_listener_update(c);
  ps2_invoke<void>(c, MOD_UPDATE_1EC920, rig(c), dt);
}
GUEST_FUNCTION(game_modules_update, 0x19f7c0)

void game_level_step(GuestContext& c, u32, u32, u32 rig, f32 dt) {
  game_attacher_pool_draw(c, rig);
  ps2_invoke<void>(c, MOD_UPDATE_1FE870);
  ps2_invoke<void>(c, WORLD_UPDATE_ALL, dt);
  if (ps2_invoke<u32>(c, WORLD_SUB_STATE_IS0) != 0 || ps2_invoke<u32>(c, WORLD_SUB_STATE_IS1) != 0)
    ps2_invoke<void>(c, MOD_UPDATE_26F0C0, rig, dt);
  ps2_invoke<void>(c, MOD_UPDATE_256360, dt);
  ps2_invoke<void>(c, RLIST_UPDATE_1F2720);
}
GUEST_FUNCTION(game_level_step, 0x19fe80)

void game_level_draw_end(GuestContext& c, u32) {
  ps2_invoke<void>(c, RLIST_DRAW_1F2EF0);
  ps2_invoke<void>(c, MOD_UPDATE_256240);
  ps2_invoke<void>(c, MOD_DRAW_259D50);
}
GUEST_FUNCTION(game_level_draw_end, 0x19ff10)

void game_view_draw(GuestContext& c, u32 view, u32 rig, f32 dt) {
  disp_scissor_from_rect(c, rig + RIG_SCREEN_RECT, 1);
  ps2_invoke<void>(c, DTYPE_SET_CURRENT, rig, 1u);
  ps2_invoke<void>(c, MOD_DRAW_260FC0, rig, dt);
  ps2_invoke<void>(c, MOD_DRAW_259B00, dt);
  ps2_invoke<void>(c, MOD_DRAW_255330, dt);
  ps2_invoke<void>(c, MOD_DRAW_255970, dt);
  dedup_reset(c);
  ps2_invoke<u32>(c, WORLD_VIEW_BEGIN, view);
  ps2_invoke<void>(c, WORLD_VIEW_SETUP, view, rig, 0u);
  mem_store32(G_VIEW_RIG, rig);
  ps2_invoke<void>(c, POOL_DRAW_143DF0, POOL_272);
  if (const u32 background = ps2_invoke<u32>(c, WORLD_BG_GET); background != 0) {
    ps2_invoke<void>(c, WORLD_BG_DRAW, background);
  } else {
    GuestFrame frame(c, 16);
    const u32 rgb = frame.at(0);
    if (mem_load8(GAME_LEVEL + GL_CLEAR_SET) != 0) {
      for (u32 i = 0; i < 3; ++i) mem_store8(rgb + i, mem_load8(GAME_LEVEL + GL_CLEAR_RGB + i));
    } else {
      for (u32 i = 0; i < 3; ++i) mem_store8(rgb + i, 0);
      ps2_invoke<void>(c, WORLD_CLEAR_COLOR, rgb, rgb + 1, rgb + 2);
    }
    const f32 depth = mem_loadf(rig + RIG_DEPTH);
    const u32 d1 = ps2_invoke<u32>(c, CAMERA_MATRIX_TO_INT_B, rig, depth);
    ps2_invoke<u32>(c, CAMERA_MATRIX_TO_INT_A, rig, depth);  // its word goes in t0, never read
    disp_clear_surface(c, u32(mem_load8(rgb)), u32(mem_load8(rgb + 1)), u32(mem_load8(rgb + 2)),
                       d1);
  }
  ps2_invoke<void>(c, POOL_DRAW_143B10, VIEW_CALLBACKS, rig);
  ps2_invoke<void>(c, WORLD_DRAW, rig);
}
GUEST_FUNCTION(game_view_draw, 0x19fab0)

void game_objects_update(GuestContext& c, f32 dt) {
  using namespace level_frame_detail;
  const u32 r0 = rig(c);
  game_level_step(c, GAME_LEVEL, mem_load32(r0 + RIG_VIEW), r0, dt);
  for (u32 i = 0; s32(i) < ps2_invoke<s32>(c, OBJSLOT_COUNT); ++i) {
    const u32 r = ps2_invoke<u32>(c, OBJSLOT_GET, i);
    if ((mem_load8(r + RIG_FLAGS) & RIG_FLAG_DRAWN) != 0) {
      ps2_invoke<void>(c, CTRL_SYNC_FROM_MATRIX, r, mem_load32(G_SCREEN_W), mem_load32(G_SCREEN_H),
                       0u, 0u, 2u);
      ps2_invoke<void>(c, CTRL_UPDATE_14DBD0, r);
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
  if (ps2_invoke<u32>(c, STATE_TEST_FLAGS, G_GAME_STATE, STATE_FLAG_OVERLAY_HIDDEN) == 1) return;
  ps2_invoke<void>(c, SEQ_FADE_DRAW);
  ps2_invoke<void>(c, MOD_DRAW_29E8A0, dt);
  game_stext_draw_all(c);
  game_subtitles_draw(c);
  ps2_invoke<void>(c, SEQ_UPDATE_1D9AB0);
  if (ps2_invoke<u32>(c, SEQ_ANY_SCENE_FLAG08) == 0) ps2_invoke<void>(c, TICKLIST_RUN, dt);
}
GUEST_FUNCTION(game_frame_late_update, 0x19fa30)

u32 game_res_word_get(GuestContext&) { return mem_load32(GAME_LEVEL + GL_RESULT); }
GUEST_FUNCTION(game_res_word_get, 0x19f7a0)

void game_res_word_set(GuestContext&, u32 value) { mem_store32(GAME_LEVEL + GL_RESULT, value); }
GUEST_FUNCTION(game_res_word_set, 0x19f7b0)

}  // namespace guest
