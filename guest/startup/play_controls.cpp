// Steering of the play phase from outside its own update: the pause menu that a pad opens, the
// three callbacks the play phase hands to the pad device, the menu screens' requests to leave
// the game, the reaction to a player dropping out, small functions of script natives, and the
// thunks that deliver a widget's open and close notices to a member function of their owner.
#include "guest/front_end/front_end.h"
#include "guest/game_state/game_state.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/small_systems/cue_module.h"
#include "guest/startup/startup_private.h"
#include "guest/text_ui/widget.h"

namespace guest {

using namespace startup;

namespace play_controls_detail {

// The pause menu: the dialog layout's title and body entries, and its widget settings.
constexpr u32 PAUSE_TITLE_ENTRY = 51, PAUSE_TITLE_BANK = 3, PAUSE_BODY_ENTRY = 101,
              PAUSE_BODY_BANK = 5;
constexpr s32 PAUSE_INPUT_ALL_PLAYERS = -3;
constexpr u32 PAUSE_FLAGS = 8;
// The player-left request and its time.
constexpr u32 REQUEST_PLAYER_LEFT = 30;
constexpr f32 PLAYER_LEFT_SECONDS = 3.0f;
// FlowController slot that reports its value.
constexpr u32 FLOW_GET = 76;
// The callback record of game_callback_invoke.
constexpr u32 CALLBACK_TARGET = 0, CALLBACK_PMF = 8;
constexpr s32 CUE_BONUS = 40;

// The play phase inside the machine that the main loop runs.
u32 play_phase(GuestContext&) { return mem_load32(G_MACHINE_PTR) + FSM_PHASE4; }

s32 game_state_pad(GuestContext& c, u32 element) {
  return state_get_pair10(c, G_GAME_STATE, s32(element));
}

// The object of the running game informed of a leave: it may close itself at once.
void inform_overlay(GuestContext& c, u32 p) {
  const u32 o = mem_load32(p + PP_OVERLAY);
  if (o == 0 || cxx_vcall<u32>(c, o, MENU_ACTIVE) == 0) return;
  if (cxx_vcall<u32>(c, o, MENU_KEEP) == 0)
    cxx_vcall(c, o, MENU_CLOSE);
}

void leave(GuestContext& c, u32 p, u32 reason, bool close_movie) {
  inform_overlay(c, p);
  if (close_movie) {
    if (mem_load32(p + PP_TRANSITION) != MOVIE_NONE) movie_close(c);
    mem_store32(p + PP_TRANSITION, MOVIE_NONE);
  }
  mem_store32(p + PP_EXIT_REASON, reason);
  mem_store32(p + PP_STATE, PLAY_LEAVING);
}

}  // namespace play_controls_detail

using namespace play_controls_detail;

u32 game_play_sub8072(GuestContext&, u32 p) { return p + PP_HUD_B; }
GUEST_FUNCTION(game_play_sub8072, 0x1277a0)

void game_play_pause_open(GuestContext& c, u32 p) {
  const u32 state = mem_load32(p + PP_STATE);
  if (state != PLAY_PAUSED && state != PLAY_LEVEL_END && state != PLAY_PAUSE_MENU &&
      state != PLAY_RUNNING)
    return;
  // Opened again while open, it keeps the state from before the first opening.
  if (state != PLAY_PAUSE_MENU) mem_store32(p + PP_SAVED_STATE, state);
  mem_store32(p + PP_STATE, PLAY_PAUSE_MENU);
  game_layout_menu(c, p, 0, PAUSE_TITLE_ENTRY, PAUSE_TITLE_BANK, PAUSE_BODY_ENTRY,
                   PAUSE_BODY_BANK, 0, 1);
  const u32 w = p + PP_WIDGET_B;
  widget_set_byte2645(c, w, 0);
  widget_set_byte2646(c, w, 1);
  widget_open(c, w);
  widget_set_alpha(c, w, 1.0f);
  widget_set_input_mode(c, w, PAUSE_INPUT_ALL_PLAYERS);
  // With no pad selected the second player's pad may not drive the menu.
  const s32 excluded =
      s32(mem_load32(PAD_SELECTED)) == -1 ? registry_word8_by_key(c, 1) : -1;
  widget_set_excluded_slot(c, w, excluded);
  widget_set_byte2656(c, w, 0);
  widget_set_open_listener(c, w, p + PP_OPEN_LISTENER);
  widget_set_close_listener(c, w, p + PP_CLOSE_LISTENER);
  cxx_vcall(c, p, PLAY_PAUSE, 1u, PAUSE_FLAGS, 0u);
}
GUEST_FUNCTION(game_play_pause_open, 0x1277b0)

void game_play_on_player_drop(GuestContext& c, u32 p) {
  const u32 o = mem_load32(p + PP_OVERLAY);
  if (mem_load32(p + PP_STATE) == PLAY_PAUSED && o != 0 &&
      cxx_vcall<u32>(c, o, MENU_OWNER_KEY) == 1)
    game_call_mode_zero(c, p);
  game_play_request(c, p, REQUEST_PLAYER_LEFT, 0, PLAYER_LEFT_SECONDS);
}
GUEST_FUNCTION(game_play_on_player_drop, 0x127900)

// A pad that no player owns pauses only when it is player 0's port.
void game_pad_on_pause(GuestContext& c, s32 port) {
  s32 player = registry_key_by_word8(c, port);
  if (player == -1) {
    if (game_state_pad(c, 0) != port) return;
    player = 0;
  }
  const u32 p = play_phase(c);
  if (player == 0) {
    game_play_pause_open(c, p);
    return;
  }
  game_play_request(c, p, REQUEST_PLAYER_LEFT, 0, PLAYER_LEFT_SECONDS);
  registry_deactivate(c, 1);
  state_set_pair10(c, G_GAME_STATE, 1, -1);
}
GUEST_FUNCTION(game_pad_on_pause, 0x127980)

void game_pad_on_change(GuestContext& c) { game_play_after_enter(c, play_phase(c)); }
GUEST_FUNCTION(game_pad_on_change, 0x127a10)

u32 game_pad_on_select(GuestContext& c, s32 port) { return registry_assign_pad(c, 0, port); }
GUEST_FUNCTION(game_pad_on_select, 0x127a20)

void game_set_pending_value(GuestContext&, u64 value) {
  mem_store64(G_SCRIPT_REQUEST, value);
  mem_store8(G_SCRIPT_REQUEST_FLAG, 1);
}
GUEST_FUNCTION(game_set_pending_value, 0x127a30)

void game_flow_commit(GuestContext& c, u32, u32 value) {
  const u32 flow = mem_load32(G_FLOW_PTR);
  if (cxx_vcall<u32>(c, flow, FLOW_GET) == value) return;
  const u32 profile = state_get_profile(c, G_GAME_STATE);
  if (profile == 0) return;
  cxx_vcall(c, flow, FLOW_SET, value);
  profile_keep_backup(c, profile);
  mem_store32(G_MSG_2, 0);
}
GUEST_FUNCTION(game_flow_commit, 0x127a40)

void game_profile_mark_and_cue(GuestContext& c, u32, u32 object) {
  const u32 profile = state_get_profile(c, G_GAME_STATE);
  if (profile == 0) return;
  const u32 entry = profile_current_entry(c, profile);
  if (entry == 0) return;
  pentry_set_b111(c, entry, 1);
  if (object == 0) object = registry_object_by_key(c, 0);
  if (object != 0) cue_request(c, object, CUE_BONUS);
  mem_store32(G_MSG_3, 0);
}
GUEST_FUNCTION(game_profile_mark_and_cue, 0x127ac0)

void game_play_leave_3(GuestContext& c, u32 p) { leave(c, p, 3, false); }
GUEST_FUNCTION(game_play_leave_3, 0x127b40)

void game_play_leave_1(GuestContext& c, u32 p) { leave(c, p, 1, true); }
GUEST_FUNCTION(game_play_leave_1, 0x127bd0)

void game_play_leave_2(GuestContext& c, u32 p) { leave(c, p, 2, true); }
GUEST_FUNCTION(game_play_leave_2, 0x127c80)

void game_call_mode_zero(GuestContext& c, u32 object) {
  cxx_vcall(c, object, PLAY_PAUSE, 0u, 0u, 0u);
}
GUEST_FUNCTION(game_call_mode_zero, 0x127d30)

void game_listener_notify(GuestContext& c, u32 listener, u32 argument) {
  const u32 target = mem_load32(listener + LISTENER_TARGET);
  if (target == 0 || cxx_pmf_nonnull(c, listener + LISTENER_PMF) == 0) return;
  cxx_pmf_invoke(c, listener + LISTENER_PMF, target, argument);
}
// The menus' listener records carry identical copies of this invoker.
GUEST_FUNCTION(game_listener_notify, 0x127d50,
               0x2dbc60, 0x2dc380, 0x2dc3e0)

void game_callback_invoke(GuestContext& c, u32 callback, u32 argument) {
  const u32 target = mem_load32(callback + CALLBACK_TARGET);
  if (target == 0 || cxx_pmf_nonnull(c, callback + CALLBACK_PMF) == 0) return;
  cxx_pmf_invoke(c, callback + CALLBACK_PMF, target, argument);
}
GUEST_FUNCTION(game_callback_invoke, 0x127db0)

}  // namespace guest
