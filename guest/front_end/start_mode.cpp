// The start mode: its init prepares the game-wide front-end state once; its enter chooses the
// first mode: the play mode when an engine variable asks for it, the boot flow (always on the
// media that carries it), or the front end.
#include "guest/front_end/front_end.h"
#include "guest/front_end/game_modes.h"
#include "guest/menus/menus.h"
#include "guest/platform/cxx.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"

namespace guest {

void start_mode_init(GuestContext& c, u32) {
  game_keytable_clear_all(c);
  mem_store32(STM_OBJECT_WORD, STM_OBJECT);
  mem_store32(STM_ASSIGN_WORD, STM_ASSIGN);
  cxx_vcall(c, STM_ASSIGN, STM_ASSIGN_START);
  sys_timer_reset(c);
  menu_reset_all(c);
  music_request_reset(c);
  game_stext_init(c);
  game_level_flags_clear(c);
  game_trigger_handlers_install(c);
  log_printf(c, STM_FMT_BUILD, mem_load32(STM_BUILD_WORD), STM_BUILD_TEXT);
  log_printf(c, STM_FMT_LINE);
  // A checksum of a text of the game's image, only logged. The walk ends at the end of RAM.
  s32 sum = 0;
  for (u32 at = STM_SUM_TEXT; at < RAM_SIZE; ++at) {
    const s8 ch = s8(mem_load8(at));
    if (ch == 0) break;
    sum += ch;
  }
  log_printf(c, sum == s32(mem_load32(STM_SUM_EXPECTED)) ? STM_FMT_SUM_GOOD : STM_FMT_SUM_BAD);
}
GUEST_FUNCTION(start_mode_init, 0x2abe40)

// The controller assignment is the one init names; before init (its word still 0) there is none
// to tell.
void start_mode_enter(GuestContext& c, u32 mode, s32) {
  const u32 assignment = mem_load32(STM_ASSIGN_WORD);
  auto tell = [&](u32 play) {
    if (assignment != 0) cxx_vcall(c, assignment, STM_ASSIGN_SET_PLAY, play);
  };
  if (sys_var_find(c, STM_PLAY_VAR) != 0) {
    mem_store32(mode + GMODE_NEXT, u32(GMODE_PLAY));
    tell(1);
    return;
  }
  tell(0);
  bool boot = false;
  // The second variable overrides the first; the media byte overrides both.
  for (u32 name : {STM_BOOT_VAR_A, STM_BOOT_VAR_B})
    if (const u32 value = sys_var_find(c, name)) boot = mem_load32(value) != 0;
  if (mem_load8(STM_MEDIA_BYTE) != 0) boot = true;
  if (!boot) {
    menu_set_mode(c, FEMENU_MODE_TITLE);
    mem_store32(mode + GMODE_NEXT, u32(GMODE_FRONT_END));
  } else {
    mem_store32(mode + GMODE_NEXT, u32(GMODE_BOOT));
  }
}
GUEST_FUNCTION(start_mode_enter, 0x2abf50)

}  // namespace guest
