#include <string>

#include "guest/display/display.h"
#include "guest/game_state/game_state.h"
#include "guest/render/render.h"
#include "guest/system/iop_layout.h"
#include "runtime/core/kernel.h"
#include "tests/guest/game_state/card_manager_cases.h"
#include "tests/guest/render/render_core_test_support.h"
#include "tests/guest/render/render_test_support.h"
#include "tests/guest/startup/startup_test.h"
#include "tests/guest/system/iop_test_support.h"
#include "tests/support/iop_world.h"

namespace startup_test {
namespace main_loop_cases {

constexpr u32 M = MACHINE;
constexpr u32 ARGV = 0x100000, PATH0 = 0x100100, PATH1 = 0x100200;
constexpr u32 PHASES[4] = {M + FSM_PHASE1, M + FSM_PHASE2, M + FSM_PHASE3, M + FSM_PHASE4};
// What the system start-up reads and what shows that it ran: its parameters (the start-up
// function, the draw task's callback, the transfer rate), the file-service client's root and
// rate, the draw task's running byte, the engine heap's lock byte, the application object's
// movie byte, the executable's table of mode records and the interrupt handlers' id words.
constexpr u32 STARTUP_FN = 0x01ee0000, DRAW_CALLBACK = 0x01ee0010, START_RATE = 0x321;
constexpr u32 TASK_RUNNING = 0x3bb5f0, MODE_TABLE = 0x3734a0, IRQ_IDS = 0x3991f0;
// The VU0 programs' selection word, which only the system tick clears.
constexpr u32 VU0_SELECT_STATE = 0x399b3c;
constexpr u32 APP_MOVIE_FLAG = G_APP + 4;
// The pad device's slot that selects a controller and its ports' slot that opens one.
constexpr u32 PAD_DEVICE_SELECT = 116, PAD_OPEN = 20;

// Phase stand-ins: each phase's update reports done after `frames` passes and names `next`. The
// game's main starts the system for real: the render world's tables, the run-time's IOP side
// and the kernel library's request server are there, blanks come at every pass of the event
// pump, and the pad device's selection and its ports' opening are stand-ins.
class MainLoop : public StartupTest, protected test::IopWorld {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    machine_world();
    plant_tables();
    vobject(G_APP, VT_APP, {APP_START, APP_DISPLAY_CHANGED, APP_FRAME});
    put_u32(G_APP_PTR, G_APP);
    // The phases' tables of virtual operations are game data at fixed addresses.
    const u32 vts[4] = {VT_PHASE1, VT_PHASE2, VT_PHASE3, VT_PLAY};
    for (u32 i = 0; i < 4; ++i) {
      vobject(PHASES[i], vts[i], {PHASE_INIT, PHASE_ENTER, PHASE_LEAVE});
      const u32 update = fake();
      put_u32(vts[i] + PHASE_UPDATE, update);
      const u32 phase = PHASES[i];
      stub_with(update, [this, i, phase](GuestContext& c) {
        // a tick since the last pass cleared the word this pass sets
        if (get_u32(VU0_SELECT_STATE) == 0) ++ticked_passes;
        put_u32(VU0_SELECT_STATE, 0x5a);
        blanks_at_pass[i].push_back(blanks.seen());
        const bool done = ++passes[i] >= frames[i];
        if (done) mem_store32(phase + PHASE_NEXT, next[i]);
        reg_set_u32(c, R_V0, done ? 0x101 : 0x100);  // only the low byte counts
      });
    }
    put_words(ARGV, {PATH0, PATH1});
    put_string(PATH0, "cdrom0:\\KTAX_590.47;1");
    put_string(PATH1, "host:data/");
    put_string(DEFAULT_ROOT, "cdrom0:\\");
    chain_at_app_start = 0xffffffff;
    stub_with(slot_fn(G_APP, APP_START), [this](GuestContext&) {
      chain_at_app_start = get_u32(guest::CXX_GLOBAL_DTOR_CHAIN);
      system_up_at_app_start = get_u8(TASK_RUNNING);
      if (budget_at_app_start != 0) loop_budget = budget_at_app_start;
    });
    // The static initialisers run before anything else: the file root is still empty.
    stub_with(STATIC_INIT, [this](GuestContext&) {
      root_at_static_init = get_string(guest::iop_layout::FILE_ROOT);
    });
  }
  void TearDown() override {
    iop_world_stop();
    StartupTest::TearDown();
  }

  // The machine the game's main starts: the render world's data (the packet contexts' tables
  // replace the stand-ins once the start-up has built the contexts), the IOP side, the texts
  // and tables of the executable the services read, the draw task's kernel and blanks.
  void machine_world() {
    namespace st = system_test;
    test::install_gif_recorder();
    render_test::plant_render_data(ctx);
    render_core_test::plant_format_tables();
    guest::os_syscall32(ctx, st::TEST_SYSCALL_PC, guest::SYS_ENABLE_INTC, 2);
    put_u32(st::OS_THREAD_SERVER_ID, 0);
    call<s32>(st::OS_THREAD_REQ_INIT);
    st::plant_lexer_tables();
    iop_system_test::plant_iop_texts(ctx);
    iop_world_start();
    put_words(MODE_TABLE, {13});
    for (u32 id = IRQ_IDS; id < IRQ_IDS + 16; id += 4) put_u32(id, 0xffffffff);
    put_words(START_PARAMS, {STARTUP_FN, DRAW_CALLBACK, START_RATE});
    stub(STARTUP_FN), stub(DRAW_CALLBACK);
    // the save manager's game data: its states' code and the formats of the save's names
    game_state_test::plant_card_manager_cases();
    put_string(0x3809d0, "%s");
    put_string(guest::SAVE_TITLE_FORMAT, "%s");
    // the pad device selects nothing and its ports open no controller
    put_u32(get_u32(PAD_DEVICE) + PAD_DEVICE_SELECT, fake());
    stub(slot_fn(PAD_DEVICE, PAD_DEVICE_SELECT));
    for (u32 slot : PAD_SLOT_OBJECTS) {
      put_u32(get_u32(slot) + PAD_OPEN, fake());
      stub(slot_fn(slot, PAD_OPEN), 0);
    }
    blanks.start(ctx, {}, false);  // the start-up installs the engine's blank handler itself
  }
  u32 update_of(u32 i) { return get_u32(get_u32(PHASES[i]) + PHASE_UPDATE); }

  u32 frames[4] = {1, 1, 1, 1};
  u32 next[4] = {0, 0, 0, 0};
  u32 passes[4] = {};
  u32 ticked_passes = 0;  // phase updates with a system tick before them
  std::vector<u32> blanks_at_pass[4];  // the event pump's blanks so far, at each phase update
  u32 chain_at_app_start = 0;
  u8 system_up_at_app_start = 0;
  s32 budget_at_app_start = 0;
  std::string root_at_static_init = "<not run>";
};

TEST_F(MainLoop, StartsUpThenRunsPhasesUntilOneNamesNoSuccessor) {
  frames[0] = 3, next[0] = 2;  // phase 1 runs three frames, then phase 2 one frame and ends
  put_f32(G_GAME_STEP, 0.025f);
  put_u8(APP_MOVIE_FLAG, 0x77);
  EXPECT_EQ(call<u32>(GAME_MAIN, 2, ARGV), 0u);

  // Every static initialiser runs first (the data root not yet set); the system starts up with
  // the data root of the second argument and the start-up parameters before the application
  // starts; the machine's destructor is registered after that.
  std::vector<u32> expected(STATIC_INIT_COUNT, STATIC_INIT);
  expected.push_back(STARTUP_FN);
  expected.push_back(slot_fn(G_APP, APP_START));
  EXPECT_EQ(order({STATIC_INIT, STARTUP_FN, slot_fn(G_APP, APP_START)}), expected);
  EXPECT_EQ(root_at_static_init, "");
  EXPECT_EQ(get_string(guest::iop_layout::FILE_ROOT), "host:data/");
  EXPECT_EQ(get_f32(guest::iop_layout::FILE_RATE_LIMIT), f32(START_RATE));
  EXPECT_EQ(system_up_at_app_start, 1);  // the draw task runs
  EXPECT_EQ(chain_at_app_start, 0u);
  EXPECT_EQ(get_u8(APP_MOVIE_FLAG), 0);  // the base class built the application object
  EXPECT_EQ(last(slot_fn(G_APP, APP_START)).a[0], G_APP);
  EXPECT_EQ(last(slot_fn(G_APP, APP_START)).a[1], APP_START_TEXT);
  EXPECT_EQ(get_u32(guest::CXX_GLOBAL_DTOR_CHAIN), MACHINE_DTOR_NODE);
  EXPECT_EQ(get_u32(MACHINE_DTOR_NODE + guest::DTOR_REC_NEXT), 0u);
  EXPECT_EQ(get_u32(MACHINE_DTOR_NODE + guest::DTOR_REC_FUNCTION), 0x1244d0u);
  EXPECT_EQ(get_u32(MACHINE_DTOR_NODE + guest::DTOR_REC_OBJECT), M);
  EXPECT_EQ(get_u32(G_APP), VT_APP);
  EXPECT_EQ(get_u8(G_APP_BUILT), 1);
  EXPECT_EQ(get_u8(G_MACHINE_BUILT), 1);
  EXPECT_EQ(get_u32(G_APP_PTR), G_APP);
  EXPECT_EQ(get_string(PROGRAM_PATH), "cdrom0:\\KTAX_590.47;1");

  // Init of all four phases in order, then phase 1 entered from index 0.
  std::vector<u32> inits;
  for (u32 p : PHASES) inits.push_back(slot_fn(p, PHASE_INIT));
  EXPECT_EQ(order({inits[0], inits[1], inits[2], inits[3]}), inits);
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(last(inits[i]).a[0], PHASES[i]);
  EXPECT_EQ(calls(slot_fn(PHASES[0], PHASE_ENTER)).at(0).a[1], 0u);

  EXPECT_EQ(passes[0], 3u);
  EXPECT_EQ(passes[1], 1u);
  EXPECT_EQ(count(slot_fn(PHASES[0], PHASE_LEAVE)), 1u);
  EXPECT_EQ(last(slot_fn(PHASES[1], PHASE_ENTER)).a[1], 1u);  // entered from phase 1
  EXPECT_EQ(count(slot_fn(PHASES[1], PHASE_LEAVE)), 1u);
  EXPECT_EQ(ticked_passes, 4u);  // the system tick, once a frame before the phase's update
  const auto frames_seen = calls(slot_fn(G_APP, APP_FRAME));
  ASSERT_EQ(frames_seen.size(), 4u);
  EXPECT_EQ(frames_seen[0].f[0], 0.025f);
  // The ended machine keeps its last phase; the loop's pointer is cleared.
  EXPECT_EQ(get_u32(M + FSM_INDEX), 2u);
  EXPECT_EQ(get_u32(M + FSM_CURRENT), PHASES[1]);
  EXPECT_EQ(get_u32(G_MACHINE_PTR), 0u);
}

// The C start-up at the program's entry sets the kernel and its libraries up and runs the game's
// main with the argument vector of a disc boot (one argument, the boot file's name), then ends
// the program with the result.
TEST_F(MainLoop, TheBootRunsTheGameWithTheDiscArgumentAndExitsWithItsResult) {
  constexpr u32 BOOT = 0x293b70, EXIT_STANDIN = 0x01ee0020;
  // What the start-up reads from the executable: the vector pairs of the kernel table search and
  // the timer library's state; the program's exit is served in user memory so the run goes on.
  put_words(0x357dd8, {0x83, 0x1134c0, 0x5a, 0x113488});
  put_words(0x358d60, {0, 0, 0xffffffff, 0, 0, 0, 0, 0xffffffff, 0, 0});
  put_u32(SYSCALL_OVERRIDE_TABLE + 4 * 0x04, EXIT_STANDIN);
  s32 exit_status = -1;
  on_call(EXIT_STANDIN, [&](GuestContext& h) { exit_status = s32(reg_u32(h, R_A0)); });
  put_u32(G_MACHINE_PTR, 0x5a5a);
  call<u32>(BOOT);
  EXPECT_EQ(get_string(PROGRAM_PATH), "cdrom0:\\KTAX_590.47;1");  // the first argument
  EXPECT_EQ(get_string(guest::iop_layout::FILE_ROOT), "cdrom0:\\");  // one argument: no root
  EXPECT_EQ(passes[0], 1u);
  EXPECT_EQ(get_u32(G_MACHINE_PTR), 0u);  // the main loop ended
  EXPECT_EQ(exit_status, 0);              // with the game's result
}

TEST_F(MainLoop, OnlyTwoArgumentsGiveTheDataRoot) {
  bool first = true;
  for (s32 argc : {0, 1, 3}) {
    if (!first) {  // a fresh machine for each start
      TearDown();
      SetUp();
    }
    first = false;
    call<u32>(GAME_MAIN, argc, ARGV);
    EXPECT_EQ(get_string(guest::iop_layout::FILE_ROOT), "cdrom0:\\") << argc;
  }
}

TEST_F(MainLoop, SecondRunConstructsNothing) {
  call<u32>(GAME_MAIN, 1, ARGV);
  // The second run starts a fresh machine (the system start-up runs once in a game) that keeps
  // what the first run left of the application object, the phase machine and its registration.
  const u8 app_built = get_u8(G_APP_BUILT), machine_built = get_u8(G_MACHINE_BUILT);
  const u32 chain = get_u32(guest::CXX_GLOBAL_DTOR_CHAIN);
  const u32 node[3] = {get_u32(MACHINE_DTOR_NODE + guest::DTOR_REC_NEXT),
                       get_u32(MACHINE_DTOR_NODE + guest::DTOR_REC_FUNCTION),
                       get_u32(MACHINE_DTOR_NODE + guest::DTOR_REC_OBJECT)};
  const u32 menu_table = get_u32(PLAY_PHASE + PP_MENU_OBJECT);  // the end menu built
  TearDown();
  SetUp();
  log.clear();
  put_u8(G_APP_BUILT, app_built), put_u8(G_MACHINE_BUILT, machine_built);
  put_u32(guest::CXX_GLOBAL_DTOR_CHAIN, chain);
  put_u32(MACHINE_DTOR_NODE + guest::DTOR_REC_NEXT, node[0]);
  put_u32(MACHINE_DTOR_NODE + guest::DTOR_REC_FUNCTION, node[1]);
  put_u32(MACHINE_DTOR_NODE + guest::DTOR_REC_OBJECT, node[2]);
  put_u32(G_APP_PTR, 0);
  put_u32(PLAY_PHASE + PP_PAUSE_LISTENER, 0x1234);  // the play phase is not rebuilt
  put_u32(PLAY_PHASE + PP_MENU_OBJECT, 0x5678);     // nor its end menu
  put_u8(APP_MOVIE_FLAG, 0x77);                     // nor the application object
  call<u32>(GAME_MAIN, 1, ARGV);
  EXPECT_NE(menu_table, 0u);
  EXPECT_EQ(get_u8(APP_MOVIE_FLAG), 0x77);
  // Registered once: a second link would have pointed the record at itself.
  EXPECT_EQ(get_u32(MACHINE_DTOR_NODE + guest::DTOR_REC_NEXT), 0u);
  EXPECT_EQ(get_u32(guest::CXX_GLOBAL_DTOR_CHAIN), MACHINE_DTOR_NODE);
  EXPECT_EQ(count(STATIC_INIT), STATIC_INIT_COUNT);  // the static initialisers run again
  EXPECT_EQ(get_u32(PLAY_PHASE + PP_MENU_OBJECT), 0x5678u);
  EXPECT_EQ(get_u32(PLAY_PHASE + PP_PAUSE_LISTENER), 0x1234u);
  EXPECT_EQ(count(slot_fn(G_APP, APP_START)), 1u);
  EXPECT_EQ(get_u32(G_APP_PTR), G_APP);
}

TEST_F(MainLoop, BackEdgeRunsTheLoopBudgetHook) {
  frames[0] = 3;
  // With one back edge left when the application starts, the budget runs out at the second
  // back edge of the main loop: its hook runs the event pump there (a blank comes), not at the
  // first.
  budget_at_app_start = 1;
  call<u32>(GAME_MAIN, 1, ARGV);
  EXPECT_EQ(passes[0], 3u);
  EXPECT_EQ(loop_pc.load(), GAME_MAIN);
  ASSERT_EQ(blanks_at_pass[0].size(), 3u);
  EXPECT_EQ(blanks_at_pass[0][1], blanks_at_pass[0][0]);
  EXPECT_EQ(blanks_at_pass[0][2], blanks_at_pass[0][1] + 1);
}

TEST_F(MainLoop, ConstructionPlacesThePhases) {
  for (u32 a = M; a < P + PP_WIDGET_B + 2600; a += 4) put_u32(a, 0x3f3f3f3f);
  plant_tables();
  call<u32>(GAME_MAIN, 1, ARGV);
  EXPECT_EQ(get_u32(PHASES[0]), VT_PHASE1);
  EXPECT_EQ(get_u32(PHASES[1]), VT_PHASE2);
  EXPECT_EQ(get_u32(PHASES[2]), VT_PHASE3);
  EXPECT_EQ(get_u32(PHASES[3]), VT_PLAY);
  EXPECT_EQ(get_u32(PHASES[1] + 88), VT_UI_WIDGET);
  // every fade of the phases made ready: resting, its scale 1
  const std::vector<u32> fades = {PHASES[1] + 60,   PHASES[1] + 2632, PHASES[1] + 2652,
                                  PHASES[2] + 8,    P + PP_FADE,      P + PP_WIDGET_A + 2544,
                                  P + PP_WIDGET_A + 2564, P + PP_WIDGET_B + 2544,
                                  P + PP_WIDGET_B + 2564};
  for (u32 fade : fades) {
    EXPECT_EQ(get_u32(fade), 0u) << std::hex << fade;
    EXPECT_EQ(get_f32(fade + 8), 1.0f) << std::hex << fade;
  }
}

class FrameStep : public MainLoop {
 protected:
  void SetUp() override {
    MainLoop::SetUp();
    put_u32(M + FSM_INDEX, 1);
    put_u32(M + FSM_CURRENT, PHASES[0]);
  }
  u32 step() { return call<u32>(FRAME_STEP, M); }
};

TEST_F(FrameStep, DisplayChangesTellTheApplicationOnce) {
  struct Case {
    u8 progressive, standard, mode;
    size_t changed;
  };
  const Case cases[] = {
      {0, 0, 0, 0},  // nothing changed
      {1, 0, 0, 1},  // progressive byte
      {0, 1, 0, 1},  // video standard
      {0, 0, 5, 1},  // the display's circuit-blend byte
  };
  frames[0] = 100;
  for (const Case& k : cases) {
    log.clear();
    put_u8(M + FSM_DISP_PROGRESSIVE, 0), put_u8(M + FSM_DISP_STANDARD, 0);
    put_u8(M + FSM_DISP_MODE, 0);
    put_u8(G_DISP_PROGRESSIVE, k.progressive), put_u8(G_DISP_STANDARD, k.standard);
    put_u8(guest::DISP_CIRCUIT_BLEND, k.mode);
    EXPECT_EQ(step(), 0u);
    EXPECT_EQ(count(slot_fn(G_APP, APP_DISPLAY_CHANGED)), k.changed);
    EXPECT_EQ(get_u8(M + FSM_DISP_PROGRESSIVE), k.progressive);
    EXPECT_EQ(get_u8(M + FSM_DISP_STANDARD), k.standard);
    EXPECT_EQ(get_u8(M + FSM_DISP_MODE), k.mode);
    // the next pass sees the cached values
    log.clear();
    step();
    EXPECT_EQ(count(slot_fn(G_APP, APP_DISPLAY_CHANGED)), 0u);
  }
}

// The application's frame operation takes the game step as every step does: one below 0 or NaN
// is no time.
TEST_F(FrameStep, TheApplicationsFrameTakesAStepBelowZeroOrNaNAsNoTime) {
  frames[0] = 100;
  const std::pair<u32, u32> cases[] = {{f32_bits(0.025f), f32_bits(0.025f)},
                                       {f32_bits(-0.1f), 0}, {0x7fc00000, 0}, {0xffc00000, 0}};
  for (auto [planted, seen] : cases) {
    log.clear();
    put_u32(G_GAME_STEP, planted);
    EXPECT_EQ(step(), 0u);
    const auto frames_seen = calls(slot_fn(G_APP, APP_FRAME));
    ASSERT_EQ(frames_seen.size(), 1u);
    EXPECT_EQ(f32_bits(frames_seen[0].f[0]), seen) << std::hex << planted;
  }
}

TEST_F(FrameStep, DonePhaseWithoutSuccessorEndsWithoutEnter) {
  EXPECT_EQ(step(), 1u);
  EXPECT_EQ(count(slot_fn(PHASES[0], PHASE_LEAVE)), 1u);
  for (u32 p : PHASES) EXPECT_EQ(count(slot_fn(p, PHASE_ENTER)), 0u);
  EXPECT_EQ(get_u32(M + FSM_INDEX), 1u);
  EXPECT_EQ(get_u32(M + FSM_CURRENT), PHASES[0]);
  // update, then the application's frame slot, then leave
  EXPECT_EQ(order({update_of(0), slot_fn(G_APP, APP_FRAME), slot_fn(PHASES[0], PHASE_LEAVE)}),
            (std::vector<u32>{update_of(0), slot_fn(G_APP, APP_FRAME),
                              slot_fn(PHASES[0], PHASE_LEAVE)}));
}

TEST_F(FrameStep, SuccessorIsReadAfterTheLeave) {
  // The leave names phase 4 (as the play phase's leave does).
  stub_with(slot_fn(PHASES[0], PHASE_LEAVE),
            [](GuestContext&) { mem_store32(MACHINE + FSM_PHASE1 + PHASE_NEXT, 4); });
  EXPECT_EQ(step(), 0u);
  EXPECT_EQ(get_u32(M + FSM_INDEX), 4u);
  EXPECT_EQ(get_u32(M + FSM_CURRENT), PHASES[3]);
  const Call enter = last(slot_fn(PHASES[3], PHASE_ENTER));
  EXPECT_EQ(enter.a[0], PHASES[3]);
  EXPECT_EQ(enter.a[1], 1u);
}

TEST_F(FrameStep, PhaseLookupFollowsTheGameTable) {
  const u32 want[8] = {0, PHASES[0], PHASES[1], PHASES[2], PHASES[3], 0, 0, 0};
  put_u32(PHASE_TABLE + 24, 0x123f20);  // the word after the table is never read
  for (u32 i = 0; i < 8; ++i) EXPECT_EQ(call<u32>(PHASE_AT, M, i), want[i]) << i;
  EXPECT_EQ(call<u32>(PHASE_AT, M, u32(-1)), 0u);
  // An unknown case is followed as a jump with the arguments in place.
  const u32 other = fake();
  stub(other, 0x4242);
  put_u32(PHASE_TABLE + 20, other);
  EXPECT_EQ(call<u32>(PHASE_AT, M, 5u), 0x4242u);
  EXPECT_EQ(last(other).a[0], M);
  EXPECT_EQ(last(other).a[1], 5u);
}

TEST_F(FrameStep, StartCopiesTheProgramPathWithinItsBuffer) {
  const std::string longer(100, 'x');
  put_string(PATH0, longer);
  put_u32(MACHINE_DTOR_NODE, 0xfeedface);
  put_u8(G_DISP_PROGRESSIVE, 1), put_u8(G_DISP_STANDARD, 2);
  put_u8(guest::DISP_CIRCUIT_BLEND, 3);
  call<void>(FSM_START, M, PATH0);
  EXPECT_EQ(get_string(PROGRAM_PATH), std::string(63, 'x'));
  EXPECT_EQ(get_u32(MACHINE_DTOR_NODE), 0xfeedfaceu);
  EXPECT_EQ(get_u32(M + FSM_INDEX), 1u);
  EXPECT_EQ(get_u32(M + FSM_CURRENT), PHASES[0]);
  EXPECT_EQ(get_u8(M + FSM_DISP_PROGRESSIVE), 1);
  EXPECT_EQ(get_u8(M + FSM_DISP_STANDARD), 2);
  EXPECT_EQ(get_u8(M + FSM_DISP_MODE), 3);
}

TEST_F(FrameStep, DestructorsRestoreTablesDownToTheBase) {
  struct Case {
    u32 entry, object, want;
  };
  const Case cases[] = {
      {0x124480, PHASES[0], VT_PHASE_BASE}, {0x124420, PHASES[0], VT_PHASE_BASE},
      {0x1243c0, PHASES[1], VT_PHASE_BASE}, {0x124360, PHASES[2], VT_PHASE_BASE},
      {0x124100, P, VT_PHASE_BASE},         {0x124b90, P + PP_MENU_OBJECT, VT_OBJ_BASE},
      {0x124c50, P + PP_MENU_WIDGET, VT_OBJ_BASE}, {0x1247c0, P + PP_MENU_OBJECT, VT_OBJ_BASE},
  };
  for (const Case& k : cases) {
    put_u32(k.object, 0xdead);
    EXPECT_EQ(call<u32>(k.entry, k.object, 0), k.object) << std::hex << k.entry;
    EXPECT_EQ(get_u32(k.object), k.want) << std::hex << k.entry;
    EXPECT_EQ(call<u32>(k.entry, 0, 1), 0u) << std::hex << k.entry;  // nothing for null
  }
  // The machine's destructor takes every phase and the play phase's menu members down.
  for (u32 p : PHASES) put_u32(p, 0xdead);
  put_u32(P + PP_MENU_OBJECT, 0xdead), put_u32(P + PP_MENU_WIDGET, 0xdead);
  EXPECT_EQ(call<u32>(0x1244d0, M, 0), M);
  for (u32 p : PHASES) EXPECT_EQ(get_u32(p), VT_PHASE_BASE);
  EXPECT_EQ(get_u32(P + PP_MENU_OBJECT), VT_OBJ_BASE);
  EXPECT_EQ(get_u32(P + PP_MENU_WIDGET), VT_OBJ_BASE);
}

}  // namespace main_loop_cases
}  // namespace startup_test
