// The game's main function and main loop: static construction, the application object, the
// top-level phase machine with its four phases, and one pass of the loop per frame. The loop
// ends when a phase that reports done names no phase to follow it.
#include "guest/display/display.h"
#include "guest/platform/cxx.h"
#include "guest/startup/startup_private.h"

namespace guest {

using namespace startup;

namespace main_loop_detail {

// Guest code addresses that the words of PHASE_TABLE are compared with in game_fsm_phase_at. Four
// select a phase and the two CASE_NONE values mean that no phase follows.
constexpr u32 CASE_PHASE1 = 0x123f20, CASE_PHASE2 = 0x123f28, CASE_PHASE3 = 0x123f30,
              CASE_PHASE4 = 0x123f38, CASE_NONE_A = 0x123f18, CASE_NONE_B = 0x123f3c;
// GAME_FSM_DTOR must stay equal to the address game_fsm_dtor is registered under below, because
// the exit chain is given this number and not a host pointer.
constexpr u32 GAME_FSM_DTOR = 0x1244d0, MAIN_LOOP_HEAD = 0x123f50;

// Phase 2's members beyond the base (offsets within the phase).
constexpr u32 P2_FADE = 60, P2_WIDGET = 88, P2_WIDGET_FADE_A = 2632, P2_WIDGET_FADE_B = 2652,
              P2_WIDGET_OPEN = 2748, P2_WIDGET_CLOSE = 2752;
constexpr u32 P3_FADE = 8;

void call_slot(GuestContext& c, u32 object, u32 slot) {
  cxx_vcall(c, object, slot);
}

}  // namespace main_loop_detail

using namespace main_loop_detail;

// The base constructor writes VT_PHASE_BASE, so each phase's own table has to be stored after it;
// in the other order the phase would keep the base operations.
void game_fsm_construct(GuestContext& c, u32 m) {
  const u32 p1 = m + FSM_PHASE1, p2 = m + FSM_PHASE2, p3 = m + FSM_PHASE3;
  game_phase_ctor(c, p1);
  mem_store32(p1, VT_PHASE1);
  game_phase_ctor(c, p2);
  mem_store32(p2, VT_PHASE2);
  fade_init(c, p2 + P2_FADE);
  mem_store32(p2 + P2_WIDGET, VT_UI_WIDGET);
  fade_init(c, p2 + P2_WIDGET_FADE_A);
  fade_init(c, p2 + P2_WIDGET_FADE_B);
  mem_store32(p2 + P2_WIDGET_OPEN, 0);
  mem_store32(p2 + P2_WIDGET_CLOSE, 0);
  game_phase_ctor(c, p3);
  mem_store32(p3, VT_PHASE3);
  fade_init(c, p3 + P3_FADE);
  game_play_ctor(c, m + FSM_PHASE4);
}

u32 game_main(GuestContext& c, s32 argc, u32 argv) {
  cxx_run_static_ctors(c);
  // Guest pointers are four bytes wide, so argv + 4 holds the first real argument. It replaces the
  // default root only when exactly one is given.
  iopcmd_file_set_root(c, argc == 2 ? mem_load32(argv + 4) : DEFAULT_ROOT);
  game_system_init(c, START_PARAMS);
  if (mem_load8(G_APP_BUILT) == 0) {
    app_base_construct(c, G_APP);
    mem_store32(G_APP, VT_APP);
    mem_store8(G_APP_BUILT, 1);
  }
  // Published before the start call, and read again by game_frame_step on each pass.
  mem_store32(G_APP_PTR, G_APP);
  cxx_vcall(c, G_APP, APP_START, APP_START_TEXT);
  if (mem_load8(G_MACHINE_BUILT) == 0) {
    game_fsm_construct(c, MACHINE);
    // Registered under the same flag as the construction, so the destructor is entered once per
    // built machine.
    cxx_register_global_dtor(c, MACHINE, GAME_FSM_DTOR, MACHINE_DTOR_NODE);
    mem_store8(G_MACHINE_BUILT, 1);
  }
  mem_store32(G_MACHINE_PTR, MACHINE);
  game_fsm_start(c, MACHINE, mem_load32(argv));
  // One pass per frame; the back edge lets the event pump and other guest threads run.
  while (game_frame_step(c, mem_load32(G_MACHINE_PTR)) == 0) guest_back_edge(c, MAIN_LOOP_HEAD);
  mem_store32(G_MACHINE_PTR, 0);
  return 0;
}
GUEST_FUNCTION(game_main, 0x123f50)

void game_fsm_start(GuestContext& c, u32 m, u32 path) {
  // The path buffer ends where the destructor-chain node begins: the copy stops short of it.
  u32 i = 0;
  // One byte is kept for the terminator: a size of 8 would copy at most 7 characters and put the
  // zero at index 7. Longer paths are cut.
  for (; i + 1 < PROGRAM_PATH_SIZE; ++i) {
    u8 ch = mem_load8(path + i);
    if (ch == 0) break;
    mem_store8(PROGRAM_PATH + i, ch);
  }
  mem_store8(PROGRAM_PATH + i, 0);
  mem_store32(m + FSM_INDEX, 1);
  mem_store32(m + FSM_CURRENT, m + FSM_PHASE1);
  // All four phases are initialised before the first one is entered.
  for (u32 phase : {FSM_PHASE1, FSM_PHASE2, FSM_PHASE3, FSM_PHASE4})
    call_slot(c, m + phase, PHASE_INIT);
  const u32 current = mem_load32(m + FSM_CURRENT);
  // Entered with 0 as the previous index; later changes pass the index of the phase just left.
  cxx_vcall(c, current, PHASE_ENTER, 0u);
  // Taken after the enter call, so display changes made while starting up are not reported as a
  // change on the first frame.
  mem_store8(m + FSM_DISP_PROGRESSIVE, mem_load8(G_DISP_PROGRESSIVE));
  mem_store8(m + FSM_DISP_STANDARD, mem_load8(G_DISP_STANDARD));
  mem_store8(m + FSM_DISP_MODE, u8(disp_get_circuit_blend(c)));
}
GUEST_FUNCTION(game_fsm_start, 0x123cf0)

u32 game_frame_step(GuestContext& c, u32 m) {
  bool changed = mem_load8(G_DISP_PROGRESSIVE) != mem_load8(m + FSM_DISP_PROGRESSIVE) ||
                 mem_load8(G_DISP_STANDARD) != mem_load8(m + FSM_DISP_STANDARD);
  if (!changed)
    changed = u8(disp_get_circuit_blend(c)) != mem_load8(m + FSM_DISP_MODE);
  const u32 app = mem_load32(G_APP_PTR);
  if (changed) {
    // The snapshot is renewed before the application is told, so one change gives one call, and a
    // change made inside that call is noticed on the next frame.
    mem_store8(m + FSM_DISP_PROGRESSIVE, mem_load8(G_DISP_PROGRESSIVE));
    mem_store8(m + FSM_DISP_STANDARD, mem_load8(G_DISP_STANDARD));
    mem_store8(m + FSM_DISP_MODE, u8(disp_get_circuit_blend(c)));
    call_slot(c, app, APP_DISPLAY_CHANGED);
  }
  sys_frame_tick(c);
  const u32 current = mem_load32(m + FSM_CURRENT);
  // Just the low byte of the result counts: 0x100 would read as not done.
  const u8 done = u8(cxx_vcall<u32>(c, current, PHASE_UPDATE));
  // The application's frame also runs on the pass in which the phase finishes, ahead of its leave
  // call.
  cxx_vcall(c, app, APP_FRAME, sys_clock_step(G_GAME_STEP));
  if (done == 0) return 0;
  call_slot(c, current, PHASE_LEAVE);
  // Read after the leave call, so a phase may still choose its successor while leaving.
  const u32 next_index = mem_load32(current + PHASE_NEXT);
  const u32 next = game_fsm_phase_at(c, m, next_index);
  // FSM_INDEX and FSM_CURRENT keep naming the phase already left; the 1 ends the loop in
  // game_main.
  if (next == 0) return 1;
  const u32 old_index = mem_load32(m + FSM_INDEX);
  mem_store32(m + FSM_INDEX, next_index);
  mem_store32(m + FSM_CURRENT, next);
  cxx_vcall(c, next, PHASE_ENTER, old_index);
  return 0;
}
GUEST_FUNCTION(game_frame_step, 0x123db0)

u32 game_fsm_phase_at(GuestContext& c, u32 m, u32 index) {
  // The index is unsigned, so a negative value stored as the next phase is rejected here too.
  if (index >= 6) return 0;
  // Table words are four bytes: index 2 reads PHASE_TABLE + 8.
  const u32 target = mem_load32(PHASE_TABLE + 4 * index);
  switch (target) {
    case CASE_PHASE1: return m + FSM_PHASE1;
    case CASE_PHASE2: return m + FSM_PHASE2;
    case CASE_PHASE3: return m + FSM_PHASE3;
    case CASE_PHASE4: return m + FSM_PHASE4;
    case CASE_NONE_A:
    case CASE_NONE_B: return 0;
    // An address outside the known cases is run as guest code, with the machine and index in the
    // argument registers and the phase taken from V0.
    default:
      reg_set_u32(c, R_A0, m);
      reg_set_u32(c, R_A1, index);
      ps2_call_tail(c, target);
      return reg_u32(c, R_V0);
  }
}
GUEST_FUNCTION(game_fsm_phase_at, 0x123ef0)

u32 game_phase_ctor(GuestContext&, u32 phase) {
  mem_store32(phase, VT_PHASE_BASE);
  mem_store32(phase + PHASE_NEXT, 0);
  return phase;
}
GUEST_FUNCTION(game_phase_ctor, 0x124810)

u32 game_phase_dtor(GuestContext&, u32 phase, s16) {
  return destroy_object(phase, {VT_PHASE_BASE});
}
GUEST_FUNCTION(game_phase_dtor, 0x124480)

u32 game_phase1_dtor(GuestContext&, u32 phase, s16) {
  return destroy_object(phase, {VT_PHASE1, VT_PHASE_BASE});
}
GUEST_FUNCTION(game_phase1_dtor, 0x124420)

u32 game_phase2_dtor(GuestContext&, u32 phase, s16) {
  return destroy_object(phase, {VT_PHASE2, VT_PHASE_BASE});
}
GUEST_FUNCTION(game_phase2_dtor, 0x1243c0)

u32 game_phase3_dtor(GuestContext&, u32 phase, s16) {
  return destroy_object(phase, {VT_PHASE3, VT_PHASE_BASE});
}
GUEST_FUNCTION(game_phase3_dtor, 0x124360)

u32 game_fsm_dtor(GuestContext& c, u32 m, s16) {
  if (m == 0) return 0;
  game_play_dtor(c, m + FSM_PHASE4, 0);
  game_phase3_dtor(c, m + FSM_PHASE3, 0);
  game_phase2_dtor(c, m + FSM_PHASE2, 0);
  game_phase1_dtor(c, m + FSM_PHASE1, 0);
  return m;
}
GUEST_FUNCTION(game_fsm_dtor, 0x1244d0)

}  // namespace guest
