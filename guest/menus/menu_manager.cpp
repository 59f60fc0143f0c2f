// The menu manager over the one MenuSystem object: reset, modes and the current screen, the
// screen operations through its class table, the menu loop sound, the draw set-up and the
// destruction of the screens.
#include "guest/display/display.h"
#include "guest/math/math.h"
#include "guest/menus/menus.h"
#include "guest/platform/cxx.h"
#include "guest/render/render.h"
#include "guest/sound/sound.h"
#include "guest/state_handlers/state_handlers.h"

namespace guest {
namespace menu_manager_detail {

constexpr u32 RESET_ORDER[] = {MSYS_FE_A,     MSYS_DIFFICULTY, MSYS_FE_B,     MSYS_SAVE,
                               MSYS_OPTIONS,  MSYS_TEXTVIEW,   MSYS_RESULTS,  MSYS_MOVLIST,
                               MSYS_STAGESEL, MSYS_ENTSUM,     MSYS_STARTCHK};
// The member each case of the mode switch returns, by case rank (0: no screen).
constexpr u32 MODE_CASE_MEMBER[MENU_MODE_CASES] = {
    0,          MSYS_FE_A,     MSYS_DIFFICULTY, MSYS_FE_B,    MSYS_SAVE,   MSYS_OPTIONS,
    MSYS_TEXTVIEW, MSYS_RESULTS, MSYS_MOVLIST,  MSYS_STAGESEL, MSYS_ENTSUM, MSYS_STARTCHK};

// Destruction of the system, last member first, with its own class table.
struct MemberTable {
  u32 offset, table;
};
constexpr MemberTable DESTROY_ORDER[] = {
    {MSYS_ENTSUM, MENU_VT_ENTSUM},     {MSYS_STAGESEL, MENU_VT_STAGESEL},
    {MSYS_MOVLIST, MENU_VT_MOVLIST},   {MSYS_RESULTS, MENU_VT_RESULTS},
    {MSYS_TEXTVIEW, MENU_VT_TEXTVIEW}, {MSYS_OPTIONS, MENU_VT_OPTIONS},
    {MSYS_SAVE, MENU_VT_SAVE},         {MSYS_FE_B, MENU_VT_FE_B},
    {MSYS_DIFFICULTY, MENU_VT_DIFFICULTY}, {MSYS_FE_A, MENU_VT_FE_A},
    {MSYS_STARTCHK, MENU_VT_STARTCHK}};

constexpr f32 NEARBY_EXTENT_A = 50.0f, NEARBY_EXTENT_B = 10.0f;

u32 current() { return mem_load32(MENU_SYSTEM + MSYS_SCREEN); }

// The destroy operation of one screen class: its table, the base's, and the free the flag asks.
u32 destroy_as(GuestContext& c, u32 object, u32 flags, u32 table) {
  if (object == 0) return 0;
  mem_store32(object + MOBJ_VTABLE, table);
  mem_store32(object + MOBJ_VTABLE, MENU_OBJECT_VT);
  if (s16(flags) > 0) operator_delete(c, object);
  return object;
}

}  // namespace menu_manager_detail

using namespace menu_manager_detail;

u32 menu_base_ctor(GuestContext&, u32 object) {
  mem_store32(object + MOBJ_VTABLE, MENU_OBJECT_VT);
  mem_store32(object + MOBJ_NEXT_MODE, u32(MENU_DEFAULT_MODE));
  return object;
}
GUEST_FUNCTION(menu_base_ctor, 0x2a6e30)

u32 menu_loop_sound_play(GuestContext& c, s32 event) {
  menu_loop_sound_stop(c);
  GuestFrame frame(c, SR_BYTES);
  const u32 request = frame.at(0);
  // Position, word +16 and the positioned flag are not the menu's to say: left clear.
  for (u32 o = 0; o < SR_BYTES; o += 4) mem_store32(request + o, 0);
  mem_store32(request + SR_VOLUME_L, 0);
  mem_store32(request + SR_VOLUME_R, 0);
  mem_store32(request + SR_BANK, u32(MENU_LOOP_BANK));
  mem_store32(request + SR_EVENT, u32(event));
  const u32 handle = sound_create(c, request);
  if (handle == 0) return 0;
  sound_start(c, handle);
  mem_store32(MENU_SYSTEM + MSYS_LOOP_SOUND, handle);
  return 1;
}
GUEST_FUNCTION(menu_loop_sound_play, 0x2a9460)

void menu_loop_sound_stop(GuestContext& c) {
  if (mem_load32(MENU_SYSTEM + MSYS_LOOP_SOUND) != 0)
    sound_stop_release(c, MENU_SYSTEM + MSYS_LOOP_SOUND);
}
GUEST_FUNCTION(menu_loop_sound_stop, 0x2a94d0)

void menu_reset_all(GuestContext& c) {
  mem_store32(MENU_SYSTEM + MSYS_LOOP_SOUND, 0);  // forgotten, not stopped
  mem_store8(MENU_SYSTEM + MSYS_LOADED, 0);
  for (u32 member : RESET_ORDER) cxx_vcall(c, MENU_SYSTEM + member, MOBJ_OP_RESET);
  menu_set_mode(c, MENU_DEFAULT_MODE);
}
GUEST_FUNCTION(menu_reset_all, 0x2a9500)

void menu_set_mode(GuestContext& c, s32 mode) {
  mem_store32(MENU_SYSTEM + MSYS_MODE, u32(mode));
  mem_store32(MENU_SYSTEM + MSYS_SCREEN, menu_mode_screen(c, MENU_SYSTEM, mode));
}
GUEST_FUNCTION(menu_set_mode, 0x2a9640)

u32 menu_idle_query(GuestContext& c) {
  const u32 s = current();
  return s != 0 ? cxx_vcall<u32>(c, s, MOBJ_OP_IDLE) : 0;
}
GUEST_FUNCTION(menu_idle_query, 0x2a9680)

void menu_enter_current(GuestContext& c) {
  if (const u32 s = current(); s != 0) cxx_vcall(c, s, MOBJ_OP_ENTER, MENU_DEFAULT_MODE);
}
GUEST_FUNCTION(menu_enter_current, 0x2a96d0)

// With no current screen the next mode is read at guest address 4, as the game does; it stays
// inside guest memory.
u32 menu_leave(GuestContext& c, u32 out) {
  menu_loop_sound_stop(c);
  const u32 s = current();
  if (s != 0) cxx_vcall(c, s, MOBJ_OP_LEAVE);
  const s32 next = s32(mem_load32(s + MOBJ_NEXT_MODE));
  mem_store32(out, u32(next));
  if (u32(next) < 3) return 1;
  const u32 previous = mem_load32(MENU_SYSTEM + MSYS_MODE);
  mem_store32(MENU_SYSTEM + MSYS_MODE, u32(next));
  const u32 screen = menu_mode_screen(c, MENU_SYSTEM, next);
  mem_store32(MENU_SYSTEM + MSYS_SCREEN, screen);
  if (screen == 0) return 1;
  cxx_vcall(c, screen, MOBJ_OP_ENTER, previous);
  return 0;
}
GUEST_FUNCTION(menu_leave, 0x2a9710)

// The front end updates and refreshes only while a screen is current; without one nothing runs.
u32 menu_update(GuestContext& c, f32 dt) {
  const u32 s = current();
  return s != 0 ? cxx_vcall<u32>(c, s, MOBJ_OP_UPDATE, dt) : 0;
}
GUEST_FUNCTION(menu_update, 0x2a97c0)

void menu_draw(GuestContext& c, f32 dt) {
  if (const u32 s = current(); s != 0) cxx_vcall(c, s, MOBJ_OP_DRAW, dt);
}
GUEST_FUNCTION(menu_draw, 0x2a97e0)

void menu_refresh(GuestContext& c) {
  if (const u32 s = current(); s != 0) cxx_vcall(c, s, MOBJ_OP_REFRESH);
}
GUEST_FUNCTION(menu_refresh, 0x2a9820)

void menu_draw_setup(GuestContext& c) {
  rstate_load_defaults(c);
  rstate_set_viewport(c, s32(mem_load32(DISP_WIDTH)), s32(mem_load32(DISP_HEIGHT)), 2);
  rstate_set_blend_preset(c, 1);
  rstate_set_depth_test(c, 1);
  rstate_set_depth_write(c, 0);
  rstate_set_texture_enable(c, 0);
  rstate_set_blend_enable(c, 1);
  rstate_emit(c);
  disp_clip_reset(c);  // the whole display as the 2D clip
}
GUEST_FUNCTION(menu_draw_setup, 0x2a9940)

u32 menu_mode_screen(GuestContext& c, u32 object, s32 mode) {
  if (u32(mode) >= MENU_MODE_COUNT) return 0;
  const u32 target = mem_load32(MENU_MODE_TABLE + 4 * u32(mode));
  const u32 rank = (target - MENU_MODE_CASE_FIRST) / MENU_MODE_CASE_STEP;
  if (target >= MENU_MODE_CASE_FIRST && (target - MENU_MODE_CASE_FIRST) % MENU_MODE_CASE_STEP == 0 &&
      rank < MENU_MODE_CASES) {
    const u32 member = MODE_CASE_MEMBER[rank];
    return member != 0 ? object + member : 0;
  }
  reg_set_u32(c, R_A0, object);
  reg_set_u32(c, R_A1, u32(mode));
  ps2_call_tail(c, target);  // a case outside the routine
  return reg_u32(c, R_V0);
}
GUEST_FUNCTION(menu_mode_screen, 0x2a9e50)

u32 entsum_dtor(GuestContext& c, u32 object, u32 flags) {
  return destroy_as(c, object, flags, MENU_VT_ENTSUM);
}
GUEST_FUNCTION(entsum_dtor, 0x2a9ef0)

u32 movlist_dtor(GuestContext& c, u32 object, u32 flags) {
  return destroy_as(c, object, flags, MENU_VT_MOVLIST);
}
GUEST_FUNCTION(movlist_dtor, 0x2a9f50)

u32 startchk_dtor(GuestContext& c, u32 object, u32 flags) {
  return destroy_as(c, object, flags, MENU_VT_STARTCHK);
}
GUEST_FUNCTION(startchk_dtor, 0x2a9fb0)

u32 menu_system_dtor(GuestContext& c, u32 object, u32 flags) {
  if (object == 0) return 0;
  for (const MemberTable& m : DESTROY_ORDER) {
    const u32 member = object + m.offset;
    mem_store32(member + MOBJ_VTABLE, m.table);
    if (m.offset == MSYS_OPTIONS)
      for (u32 table : MENU_VT_PANEL_CHAIN) mem_store32(object + MSYS_OPTIONS_PANEL, table);
    mem_store32(member + MOBJ_VTABLE, MENU_OBJECT_VT);
  }
  if (s16(flags) > 0) operator_delete(c, object);
  return object;
}
GUEST_FUNCTION(menu_system_dtor, 0x2aa010)

s32 menu_apply_nearby(GuestContext& c, u32, u32 record) {
  objkind_table_lookup_apply(c, mem_load32(record + MENU_NEARBY_OBJECT), MENU_NEARBY_NAME, 0, 0, 0,
                             NEARBY_EXTENT_A, NEARBY_EXTENT_B);
  return -1;
}
GUEST_FUNCTION(menu_apply_nearby, 0x2aa2b0)

}  // namespace guest
