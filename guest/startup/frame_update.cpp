// One frame of the running game: the clamped time step, pads joining or asking for things, the
// play state's step (chosen by the state table in the game's data), the world pass, the fade,
// the HUD and the three on-screen messages, and the state changes the steps asked for.
#include "guest/render/render.h"
#include "guest/game_state/game_state.h"
#include "guest/math/math.h"
#include "guest/paths/paths.h"
#include "guest/startup/startup_private.h"
#include "guest/state_classes_1/hud_module.h"
#include "guest/text_ui/text_ui.h"
#include "guest/text_ui/widget.h"
#include "guest/world/world.h"

namespace guest {

using namespace startup;

namespace frame_update_detail {

constexpr u32 STEP_1_30 = 0x3d088889, STEP_1_15 = 0x3d888889;  // 1/30 s, 1/15 s
constexpr u32 PAD_LOOP_HEAD = 0x1255f0;  // the loop is identified by its function
constexpr f32 REQUEST_SECONDS = 3.0f;
constexpr u32 REQUEST_FULL = 32, REQUEST_JOIN = 44, REQUEST_JOIN_BUSY = 45, REQUEST_JOINED = 29;
// State-step cases (STATE_TABLE) and HUD cases (HUD_TABLE).
constexpr u32 STEP_ADVANCE = 0x125a68, STEP_LEAVE = 0x125ab0, STEP_PLAY = 0x125ac0,
              STEP_OVERLAY_A = 0x125b14, STEP_PAUSE = 0x125b38, STEP_OVERLAY_B = 0x125b4c,
              STEP_RESTART = 0x125b70;
constexpr u32 HUD_REQUEST = 0x125d30, HUD_OVERLAY = 0x125d50, HUD_DIALOG = 0x125d80,
              HUD_OVERLAY_ONLY = 0x125db0, HUD_NONE = 0x125dcc;
constexpr f32 SCRIPTED_STEP = 0.01f;

u32 registry_object(GuestContext& c, u32 key) {
  return registry_object_by_key(c, key);
}

void request(GuestContext& c, u32 p, u32 index) {
  game_play_request(c, p, index, 0, REQUEST_SECONDS);
}

// Pads of port 0 that press start: an owned pad pauses, an unowned one asks to join.
void pad_requests(GuestContext& c, u32 p) {
  for (u32 i = 0; i < u32(pad_slot_count(c, PAD_DEVICE, 0u));
       ++i, guest_back_edge(c, PAD_LOOP_HEAD)) {
    const u32 slot = pad_get_slot(c, PAD_DEVICE, 0u, i);
    if (slot == 0) continue;
    const u32 a = cxx_vcall<u32>(c, slot, PAD_QUERY_A);
    const u32 b = cxx_vcall<u32>(c, slot, PAD_QUERY_B);
    if (cxx_vcall<u32>(c, slot, PAD_HELD, a, b) == 0) continue;
    if (game_play_is_paused(c, p) != 0) continue;
    if (cxx_vcall<f32>(c, slot, PAD_PRESSED, PAD_BUTTON_START) == 0.0f) continue;
    const s32 owner = state_find_pair10(c, G_GAME_STATE, s32(i));
    if (owner != -1) {
      cxx_vcall(c, slot, PAD_CLEAR);
      cxx_vcall(c, p, PLAY_PAUSE, 1u, 1u, owner);
      continue;
    }
    if (scene_running(c)) continue;
    const s32 limit = registry_global_a(c);
    const s32 active = registry_active_count(c);
    if (active >= limit || scene_running(c)) {
      request(c, p, REQUEST_FULL);
      continue;
    }
    const u32 first = registry_object(c, 0);
    if (first == 0) continue;
    if ((mem_load8(first + PLAYER_FLAGS_A) & 2) == 0) {
      request(c, p, REQUEST_JOIN);
      mem_store32(G_PENDING_PAD, i);
      mem_store8(G_PENDING_PAD_FLAG, 1);
    } else {
      request(c, p, REQUEST_JOIN_BUSY);
    }
  }
}

// A pad that asked to join gets the second player once the first one lets it.
void pending_pad(GuestContext& c, u32 p) {
  if (mem_load8(G_PENDING_PAD_FLAG) == 0) return;
  const u32 second = registry_object(c, 1);
  if (second == 0) return;
  const u32 first = registry_object(c, 0);
  if (first == 0) return;
  const u32 pad = mem_load32(G_PENDING_PAD);
  if (mem_load32(first + PLAYER_WORD_2268) == 0) {
    const bool busy = (mem_load8(first + PLAYER_FLAGS_A) & 2) != 0 ||
                      (mem_load8(first + PLAYER_FLAGS_B) & 2) != 0;
    if (busy) return;  // kept for a later frame
    obj_vcall<void>(c, second, PLAYER_JOIN_PAD, pad);
  } else {
    registry_activate(c, 1u, pad);
  }
  mem_store32(G_PENDING_PAD, u32(-1));
  mem_store8(G_PENDING_PAD_FLAG, 0);
  request(c, p, REQUEST_JOINED);
}

void viewport_pass(GuestContext& c) {
  const u32 w = mem_load32(G_SCREEN_W), h = mem_load32(G_SCREEN_H);
  rstate_set_viewport(c, s32(w), s32(h), 2);
  const u32 m = rstate_get_screen_matrix(c);
  rstate_set_viewport_explicit(c, s32(w), s32(h), 0, 0, m);
  rstate_emit(c);
}

void overlay_call(GuestContext& c, u32 p, u32 slot, f32 step) {
  const u32 overlay = mem_load32(p + PP_OVERLAY);
  if (overlay != 0) cxx_vcall(c, overlay, slot, step);
}

void call_widget_update(GuestContext& c, u32 w, f32 step) {
  cxx_vcall(c, w, WIDGET_UPDATE, step);
}

void draw_messages(GuestContext& c) {
  game_msg_draw(c, G_MSG_1, -1, -1);
  if (game_msg_draw(c, G_MSG_1, -1, -1) != 0) return;
  GuestFrame frame(c, 16);
  const u32 xa = frame.at(0), ya = frame.at(4);
  mem_store32(xa, u32(-1));
  mem_store32(ya, u32(-1));
  const s32 line = s32(text_font_line_height(c, 0));
  hud_find_panel_position(c, registry_object(c, 0), xa, ya);
  const s32 x = s32(mem_load32(xa));
  s32 y = s32(mem_load32(ya));
  if (y < 0) return;
  y -= line + 5;
  if (game_msg_draw(c, G_MSG_2, x, y) == 0) game_msg_draw(c, G_MSG_3, x, y);
}

}  // namespace frame_update_detail

using namespace frame_update_detail;

u32 game_frame_update(GuestContext& c, u32 p) {
  // The clocks' steps as every step of the frame takes them: a negative or NaN one is no time.
  const f32 frame_step = sys_clock_step(G_FRAME_STEP);
  const f32 interface_step = sys_clock_step(G_SECOND_STEP);
  GuestFrame frame(c, 16);
  const u32 dt_at = frame.at(0);

  // 1-2. The game step of this frame, clamped unless a scene runs; the recorder may replace it.
  f32 dt = sys_clock_step(G_GAME_STEP);
  if (mem_load8(p + PP_CLAMP_30) != 0 && !scene_running(c) && dt >= f32_from_bits(STEP_1_30))
    dt = f32_from_bits(STEP_1_30);
  if (!scene_running(c) && dt >= f32_from_bits(STEP_1_15)) dt = f32_from_bits(STEP_1_15);
  mem_storef(dt_at, dt);
  game_record_frame_step(c, p, dt_at);
  dt = mem_loadf(dt_at);

  // 3-5. Pads.
  const u32 state0 = mem_load32(p + PP_STATE);
  const bool locked_off = state0 == PLAY_LOADED || state0 == 8 || state0 == 9;
  pad_set_notify(c, PAD_DEVICE, locked_off ? 0u : 1u);
  if (state0 == PLAY_RUNNING) pad_requests(c, p);
  pending_pad(c, p);

  // 6. The overlay (a menu) that finished is dropped; a running one dims the fade.
  bool advance = false, leave = false, restart = false;
  const u32 overlay = mem_load32(p + PP_OVERLAY);
  if (overlay != 0) {
    if (cxx_vcall<u32>(c, overlay, MENU_ACTIVE) == 0) {
      mem_store32(p + PP_OVERLAY, 0);
    } else {
      const f32 v = cxx_vcall<f32>(c, overlay, MENU_FADE);
      mem_storef(p + PP_FADE_SCALE, fpu_sub(1.0f, fpu_mul(0.5f, v)));
    }
  }

  // 7-8. The transition, then the step of the play state.
  const u8 r = u8(game_transition_step(c, p, frame_step));
  const u32 state = mem_load32(p + PP_STATE);
  if (state < 10) {
    const u32 target = mem_load32(STATE_TABLE + 4 * state);
    switch (target) {
      case STEP_ADVANCE:
        if (r != 0) {
          game_scripts_start(c);
          pool188_frame(c, POOL_3A99E0, SCRIPTED_STEP);
          ctrl_frame_all(c, SCRIPTED_STEP);
          advance = true;
        }
        break;
      case STEP_LEAVE:
        if (r != 0) leave = true;
        break;
      case STEP_PLAY:
        game_play_step(c, p, dt, interface_step);
        game_join_update(c, p);
        call_widget_update(c, p + PP_HUD, dt);
        if (mem_load8(G_SCRIPT_REQUEST_FLAG) != 0) {
          mem_store8(G_SCRIPT_REQUEST_FLAG, 0);
          mem_store32(p + PP_TRANSITION, 2);
          mem_store32(p + PP_STATE, PLAY_SCRIPT);
        }
        break;
      case STEP_OVERLAY_A:
      case STEP_OVERLAY_B:
        overlay_call(c, p, MENU_UPDATE, frame_step);
        break;
      case STEP_PAUSE:
        game_pause_step(c, p, frame_step);
        break;
      case STEP_RESTART:
        if (r != 0) restart = true;
        break;
      default:
        reg_set_u32(c, R_A0, p);
        ps2_call_tail(c, target);
        break;
    }
  }

  // 9-11. Fade, HUD widget, messages.
  fade_update(c, p + PP_FADE, frame_step);
  if (mem_load32(p + PP_STATE) != PLAY_PAUSE_MENU)
    call_widget_update(c, p + PP_HUD_B, interface_step);
  for (u32 m : {G_MSG_1, G_MSG_2, G_MSG_3}) game_msg_tick(c, m, interface_step);

  // 12. The world pass.
  const u32 now = mem_load32(p + PP_STATE);
  const bool world = now == PLAY_NEXT_ENTRY ||
                     (now != PLAY_LOADED && now != 8 && now != 9 &&
                      game_res_word_get(c) == 0);
  if (world) {
    game_objects_update(c, dt);
    viewport_pass(c);
    game_frame_late_update(c, dt);
  }

  // 13-16. Fade, messages, HUD pass by state, second viewport pass.
  fade_draw(c, p + PP_FADE, 1.0f);
  draw_messages(c);
  const u32 hud_state = mem_load32(p + PP_STATE);
  if (hud_state < 10) {
    const u32 target = mem_load32(HUD_TABLE + 4 * hud_state);
    switch (target) {
      case HUD_REQUEST:
        game_hud_draw(c, p, frame_step);
        game_request_draw(c, dt);
        break;
      case HUD_OVERLAY:
        game_hud_draw(c, p, frame_step);
        overlay_call(c, p, MENU_DRAW, frame_step);
        break;
      case HUD_DIALOG:
        overlay_call(c, p, MENU_DRAW, frame_step);
        widget_draw(c, p + PP_WIDGET_B, frame_step);
        break;
      case HUD_OVERLAY_ONLY:
        overlay_call(c, p, MENU_DRAW, frame_step);
        break;
      case HUD_NONE:
        break;
      default:
        reg_set_u32(c, R_A0, p);
        ps2_call_tail(c, target);
        break;
    }
  }
  viewport_pass(c);

  // 17. The first request that a step made.
  if (advance) {
    mem_store32(p + PP_STATE, PLAY_RUNNING);
  } else if (leave) {
    mem_store32(p + PP_FADE_STATE, 0);
    mem_storef(p + PP_FADE_LEVEL, 0.0f);
    mem_store32(p + PP_STATE, PLAY_LEAVING);
    mem_store32(p + PP_EXIT_REASON, 4);
  } else if (restart) {
    mem_store32(p + PP_STATE, PLAY_RUNNING);
    script_request_to_task(c, G_SCRIPT_REQUEST);
  }

  // 18-19.
  if (mem_load32(p + PP_STATE) == PLAY_LEAVING) {
    pad_set_notify(c, PAD_DEVICE, 0u);
    if (game_end_step(c, p, frame_step) != 0) return 1;
  }
  return 0;
}
GUEST_FUNCTION(game_frame_update, 0x1255f0)

}  // namespace guest
