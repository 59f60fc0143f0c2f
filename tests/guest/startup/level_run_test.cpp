// A whole level on the real code: scratch skeleton.
#include <cstdio>
#include <map>
#include <string>

#include "guest/platform/cxx.h"
#include "guest/startup/startup.h"
#include "guest/startup/startup_private.h"
#include "guest/system/system.h"
#include "guest/tables/tables.h"
#include "runtime/core/pump.h"
#include "runtime/core/state.h"
#include "runtime/core/timers.h"
#include "runtime/core/threads.h"
#include "runtime/dma_vif_vu/gif_link.h"
#include "runtime/gs/gs_regs.h"
#include "runtime/gs/vram.h"
#include "runtime/host/clock.h"
#include "runtime/host/env.h"
#include "tests/guest/render/render_core_test_support.h"
#include "tests/guest/render/render_test_support.h"
#include "tests/guest/startup/static_init_test.h"
#include "tests/guest/system/iop_test_support.h"
#include "tests/guest/system/pad_test_world.h"
#include "tests/guest/system/system_test_data.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/iop_world.h"
#include "tests/support/level_files.h"
#include "tests/support/script_asm.h"

namespace level_run_test {

namespace gs = guest::startup;

// Game data that no document gives and the level reaches: each table by address, with the words
// planted in its slots (slot offset, word) and why.
struct Planted {
  u32 address;
  std::vector<std::pair<u32, u32>> slots;
  const char* why;
};
constexpr u32 RETURN_VOID = 0x1247b0;  // the game's shared empty function
// Consecutive words from slot +0.
std::vector<std::pair<u32, u32>> words(std::initializer_list<u32> list) {
  std::vector<std::pair<u32, u32>> out;
  for (u32 w : list) out.emplace_back(4 * u32(out.size()), w);
  return out;
}
const Planted PLANTED[] = {
    {0x380a50,
     words({0x1d6648, 0x1d6670, 0x1d66e4, 0x1d6710, 0x1d67a8, 0x1d67c4, 0x1d682c, 0x1d6858,
            0x1d68f0, 0x1d6918, 0x1d69cc, 0x1d69e8, 0x1d6a50, 0x1d6b14, 0x1d6a7c, 0x1d6b38,
            0x1d6bec, 0x1d6c08, 0x1d6c68, 0x1d6ca4, 0x1d6d7c, 0x1d6da0, 0x1d6e6c, 0x1d6e90,
            0x1d6f44, 0x1d6f60, 0x1d6fcc, 0x1d6fd8, 0x1d7004, 0x1d709c, 0x1d70c0, 0x1d7174,
            0x1d7190, 0x1d71f0, 0x1d7228, 0x1d72b4, 0x1d72ec, 0x1d7378, 0x1d73a4, 0x1d73dc,
            0x1d7408, 0x1d7440, 0x1d746c, 0x1d74a4, 0x1d74d0, 0x1d7508, 0x1d7540, 0x1d75e4,
            0x1d7614, 0x1d76b4}),
     "memory-card manager: its 50 states' code (a jump table), in state order"},
    {0x395430, {{8, 0x236dd0}, {12, 0x236e30}, {20, 0x23d190}},
     "link registry base class: attach, detach, reset (the trigger set keeps it)"},
    {0x3954a0, {{8, 0x23d0e0}, {12, 0x23d120}, {20, 0x23d190}}, "link manager 0x50ee30"},
    {0x392fc0, {{8, 0x142fe0}, {12, 0x143050}, {20, 0x1430e0}}, "collision body pool 0x3a9710"},
    {0x392fe0, {{8, 0x236dd0}, {12, 0x236e30}, {20, 0x143b80}}, "per-view callbacks 0x3a9740"},
    {0x393000, {{8, 0x143d50}, {12, 0x143d90}, {20, 0x143d00}}, "collision volume pool 0x3a9760"},
    {0x393020, {{8, 0x236dd0}, {12, 0x236e30}, {20, 0x143b80}}, "per-frame callbacks 0x3a9790"},
    {0x393040, {{8, 0x144720}, {12, 0x144760}, {20, 0x1447d0}}, "rigid-body attachments 0x3a97b0"},
    {0x393060, {{8, 0x144a20}, {12, 0x144ac0}, {20, 0x144b70}}, "update subscriptions 0x3a99e0"},
    {0x395e70, {{8, 0x236dd0}, {12, 0x299b60}, {20, 0x143b80}}, "link records 0x5c7210"},
    {gs::VT_APP,
     {{8, 0x1d7d90}, {12, 0x1d8060}, {16, 0x1d7fb0}, {20, 0x1d7f10}, {24, 0x1d7f20},
      {28, 0x1d7e80}, {32, 0x1d8000}, {36, 0x2744c0}, {40, 0x2744f0}, {44, 0x2743c0},
      {48, 0x274460}, {52, 0x274410}, {56, 0x2744a0}, {60, RETURN_VOID}},
     "the game's application class: the engine's operations (start, display change, media "
     "stop at a level clear, the forward at a rewind, the world start at a level start, the "
     "renderers, the frame) and the engine hook routines as its hooks (each frame the sound "
     "update and the IOP batch; the helper pool at the start and the forward; the draw types "
     "with the renderers; the pass reset at the world start; the effect slots at the media "
     "stop)"},
    {0x3845f0, words({0x269838, 0x269850, 0x269870, 0x269980, 0x269ac0, 0x269d2c, 0x269d4c,
                      0x269dec, 0x269fd8}),
     "sound events: their creation code by event kind (a jump table), the sound tests' kinds"},
    {0x384620, words({0x26a31c, 0x26a1fc, 0x26a288, 0x26a288, 0x26a288, 0x26a248, 0x26a31c,
                      0x26a31c, 0x26a31c}),
     "sound events: their voice-load code by event kind (a jump table)"},
    {0x384440, words({0x264b3c, 0x264b3c, 0x264a4c, 0x264a78, 0x264ab4, 0x264b3c, 0x264b3c,
                      0x264b3c}),
     "sound banks: their load step by state (a jump table)"},
    {0x3845b0, words({0x268b20, 0x268b20, 0x2687e8, 0x268b20, 0x268b20, 0x268b20, 0x268b20,
                      0x268ab0, 0x268b20, 0x268728, 0x2688c8, 0x268b20, 0x268858, 0x268778}),
     "music channels: their step by state (a jump table)"},
    {0x3927f0, {{8, 0x1a11c0}, {12, 0x1a11c0}}, "resource object base class: prepare, finish"},
    {0x394be0, {{8, 0x1a11c0}, {12, 0x1a11c0}}, "data-table resource: prepare, finish"},
    {0x394bf0, {{8, 0x1a11c0}, {12, 0x1a11c0}}, "effect data resource: prepare, finish"},
    {0x394c00, {{8, 0x1a11c0}, {12, 0x1a11c0}}, "script image resource: prepare, finish"},
    {0x394c10, {{8, 0x1a11c0}, {12, 0x1a11c0}}, "world resource: prepare, finish"},
    {0x398100, {{12, 0x2d11b0}}, "tracked-object gauge slots: reset"},
    {0x3984a0, {{12, 0x2d7520}}, "entry summary screen: reset (its constructor calls it)"},
    {pad_test::VT_DEVICE,
     {{36, pad_test::PAD_GET_SLOT}, {60, pad_test::PAD_SLOT_COUNT}, {68, RETURN_VOID},
      {76, RETURN_VOID}, {92, RETURN_VOID}, {116, pad_test::PAD_SELECT},
      {120, pad_test::PAD_FRAME_UPDATE}, {136, pad_test::PAD_INDEX_VALID},
      {140, pad_test::PAD_ON_LOST}, {144, RETURN_VOID}},
     "pad device: its operations as the pad code calls them; the controller prompt's (game "
     "code of the front end) return at once"},
    {pad_test::VT_PORT,
     {{12, pad_test::PADPORT_IS_ACTIVE}, {16, pad_test::PADPORT_SET_ACTIVE},
      {20, pad_test::PADPORT_OPEN}, {24, pad_test::PADPORT_CLOSE}, {28, pad_test::PADPORT_UPDATE},
      {32, pad_test::PADPORT_IS_READY}, {36, pad_test::RETURN_0}, {40, pad_test::GET_INDEX},
      {44, pad_test::GET_SLOT}, {48, pad_test::SET_INDEX}, {52, pad_test::SET_SLOT},
      {56, pad_test::PADPORT_STATUS}, {60, pad_test::PADPORT_VALUE},
      {64, pad_test::PADPORT_TAKE_VALUE}, {68, pad_test::PADPORT_PRESS_REPEAT},
      {72, pad_test::PADPORT_TAKE_ALL}, {76, pad_test::PADPORT_IS_DOWN},
      {80, pad_test::PADPORT_ANALOG}, {84, pad_test::PADPORT_ANALOG_REPEAT},
      {88, pad_test::PADPORT_ANALOG_RAW}, {92, pad_test::PADPORT_ANY_DOWN},
      {96, pad_test::PADPORT_ANY_INPUT}, {100, pad_test::PADPORT_MOTOR_GET},
      {104, pad_test::PADPORT_MOTOR_SET}, {108, pad_test::PADPORT_SET_FLAG44},
      {112, pad_test::RETURN_0_B}, {116, pad_test::PADPORT_KEY_INFO_B},
      {120, pad_test::PADPORT_KEY_INFO}, {124, pad_test::PADPORT_IS_ANALOG_KEY},
      {128, pad_test::PADPORT_IS_MOTOR_KEY}, {132, pad_test::PADPORT_ANALOG_ANY},
      {136, pad_test::RETURN_F0[0]}, {140, pad_test::RETURN_F0[1]},
      {144, pad_test::RETURN_F0[2]}, {148, pad_test::RETURN_F0[3]},
      {152, pad_test::PADPORT_PRESSURE_RAW}, {156, pad_test::RETURN_1},
      {160, pad_test::RETURN_F255[0]}, {164, pad_test::RETURN_F0[4]},
      {168, pad_test::RETURN_F255[1]}, {172, pad_test::RETURN_F0[5]},
      {176, pad_test::RETURN_F255[2]}},
     "pad port: its operations as the pad tests lay them out"},
    {0x373a90, {{0, 0x1c1af0}, {4, 0x1c1a6c}, {8, 0x1c1af0}, {12, 0x1c1aac}, {16, 0x1c1ae0},
                {20, 0x1c1aec}}, "screen fade: its step by state (a jump table)"},
};

// The packet contexts' two tables of operations (slots +8 on), as the render core's tests
// plant them.
void plant_packet_tables() {
  using namespace render_test;
  const std::pair<u32, std::vector<u32>> tables[] = {
      {OPS, {SET_KICK_MODE, GET_KICK_MODE, SET_STAGING, GET_STAGING, BEGIN_FRAME, END_FRAME,
             WAIT, REF, CALL, OPEN, CLOSE, OPEN_CALL, CLOSE_CALL, RESERVE, COMMIT, COMMIT_TO,
             SYNC_POINT, SET_BUFFER}},
      {V0_OPS, {V0_SET_KICK_MODE, V0_GET_KICK_MODE, V0_SET_STAGING, V0_GET_STAGING,
                V0_BEGIN_FRAME, V0_END_FRAME, V0_WAIT, V0_REF, V0_CALL, V0_OPEN, V0_CLOSE,
                V0_OPEN_CALL, V0_CLOSE_CALL, V0_RESERVE, V0_COMMIT, V0_COMMIT_TO, V0_SYNC_POINT,
                V0_SET_BUFFER}}};
  for (const auto& [at, words] : tables)
    for (size_t i = 0; i < words.size(); ++i) mem_store32(at + 8 + 4 * u32(i), words[i]);
  render_core_test::plant_format_tables();
}

// Texts of the game's data that the level reads: signatures of its files, names it hashes.
const std::pair<u32, const char*> TEXTS[] = {
    {0x381e80, "WRLD"}, {0x383468, "KEYT"}, {0x3698e0, "TBL!"},
    {0x3705e8, "%sM%d%s_%s"},   // the second pack's name (the level has none)
    {0x369718, "LevelName"},
    {0x383828, "KvSb"}, {0x383830, "ank!"}, {0x383838, "KvAudio"},
};

void plant_game_data() {
  plant_packet_tables();
  for (auto [at, text] : TEXTS)
    for (u32 i = 0;; ++i) {
      mem_store8(at + i, u8(text[i]));
      if (text[i] == 0) break;
    }
  // The sound's pan gains by angle: {(1000 + d) / 4096, (2000 + d) / 4096}.
  for (u32 d = 0; d < 360; ++d) {
    mem_storef(0x3838f0 + 8 * d, f32(1000 + d) / 4096.0f);
    mem_storef(0x3838f0 + 8 * d + 4, f32(2000 + d) / 4096.0f);
  }
  // The interrupt handlers' id words: none installed, as the executable's data holds them.
  for (u32 id = 0x3991f0; id < 0x3991f0 + 16; id += 4) mem_store32(id, 0xffffffff);
  mem_store32(0x3834e8, test::PACK_MAGIC_A);
  mem_store32(0x3834f0, test::PACK_MAGIC_B);
  for (const Planted& p : PLANTED)
    for (auto [slot, word] : p.slots) mem_store32(p.address + slot, word);
}

int missing_calls = 0;
__attribute__((noinline)) void missing_call(GuestContext& c) {
  const u32 a0 = reg_u32(c, R_A0);
  fprintf(stderr, "MISSING a0=%08x vt=%08x\n", a0, a0 < 0x2000000 ? mem_load32(a0) : 0);
  if (++missing_calls > 400) abort();
  reg_set_u32(c, R_V0, 0);
}

class LevelRun : public test::GuestTest, protected test::IopWorld {
 protected:
  void SetUp() override {
    // Time moves only while the guest waits (a sleep on the manual clock advances it): the run
    // is the same on every machine.
    GuestTest::SetUp();
    iop_world_start();
    // What reaches the GIF is drawn by the run-time's GS at once, into GS memory that starts
    // cleared.
    setenv("PS2_GS_SYNC", "1", 1);
    host::env_reset_cache();
    gif_link_reset();
    gs_init();
    render_core_test::clear_vram();
    for (u32 i = 0; i < static_init_test::INITIALISER_COUNT; ++i)
      put_u32(guest::CXX_STATIC_CTOR_TABLE + 4 * i, static_init_test::INITIALISERS[i]);
  }
  void TearDown() override {
    iop_world_stop();
    unsetenv("PS2_GS_SYNC");
    host::env_reset_cache();
    host::clock_use_real();
    GuestTest::TearDown();
  }

  // The guest processor's time on the manual clock: every pass of the event pump (every 20000
  // loop back-edges, or sooner when something is raised) takes PASS_NS, so that waits that poll
  // see vertical blanks, and the run is the same on every machine. A handler of an interrupt
  // cause the game does not use raises its cause again each time it runs.
  static constexpr u32 PACE_CAUSE = 14, PACER = 0x01ff0000;
  static constexpr int64_t PASS_NS = 1000000;
  void start_pacer() {
    host::clock_use_manual(host::clock_now_ns());
    on_call(PACER, [](GuestContext&) {
      host::clock_advance_ns(PASS_NS);
      intc_pending.fetch_or(1u << PACE_CAUSE);
    });
    guest::os_syscall32(ctx, system_test::TEST_SYSCALL_PC, guest::SYS_ADD_INTC_HANDLER,
                        PACE_CAUSE, PACER);
    guest::os_syscall32(ctx, system_test::TEST_SYSCALL_PC, guest::SYS_ENABLE_INTC, PACE_CAUSE);
    intc_pending.fetch_or(1u << PACE_CAUSE);
  }

  // What the C start-up does before the game's main: the main thread's stack and the heap
  // through the kernel, the system libraries (with the kernel library's thread request server),
  // interrupts on.
  void c_start_up() {
    constexpr u32 ENTRY = 0x293b70, STACK = 0x5dab80, STACK_SIZE = 0x10000;
    put_words(0x357dd8, {0x83, 0x1134c0, 0x5a, 0x113488});  // the kernel table search's pairs
    put_words(0x358d60, {0, 0, 0xffffffff, 0, 0, 0, 0, 0xffffffff, 0, 0});  // the timer library
    reg_set_u32(ctx, R_GP, guest::OS_GP);
    const u32 args = STACK + STACK_SIZE - 0x2a0 + 0x100;
    reg_set_u32(ctx, R_SP, u32(guest::os_syscall32(ctx, ENTRY, guest::SYS_SETUP_THREAD,
                                                   guest::OS_GP, STACK, STACK_SIZE, args, 0)));
    guest::os_syscall(ctx, ENTRY, guest::SYS_SETUP_HEAP, 0x5eab80, 0xffffffff);
    guest::os_sys_init(ctx);
    guest::os_syscall(ctx, ENTRY, guest::SYS_FLUSH_CACHE, 0);
    guest::os_ei(ctx, ENTRY);
  }

  void write_level() {
    using namespace test;
    TableImage level;
    level.row().cell(script_hash("LevelName"), level.text("L01"));
    const std::vector<u8> tables = level.bytes();
    DirGroup group{1, 0, {{1000, -1, "LEVELS/L01.WLD"}, {1001, 1}, {1002, 2}}};
    for (u32 id = 3000; id <= 3023; ++id)
      if (id != 3006 && id != 3018) group.entries.push_back({id, 3});
    make_file("LEVELS/DIR.KEY", directory_image({group}));
    make_file("LEVELS/SCRIPT.BIN", build_script_image(0, {}).bytes);
    make_file("LEVELS/FX.BIN", effect_data_image());
    make_file("LEVELS/TABLES.TBL", tables);
    make_file("LEVELS/L01.PAK", file_pack({"LEVELS/DIR.KEY", "LEVELS/SCRIPT.BIN", "LEVELS/FX.BIN",
                                           "LEVELS/TABLES.TBL"}));
    WorldImage world;
    world.item("room");
    world.finish();
    make_file("LEVELS/L01.WLD", world.bytes);
  }
};

TEST_F(LevelRun, Skeleton) {
  plant_game_data();
  on_call(0, [](GuestContext& c) { missing_call(c); });
  c_start_up();
  call<void>(0x100000);  // cxx_run_static_ctors
  fprintf(stderr, "STEP %u static ctors\n", vblank_count.load());
  system_test::plant_lexer_tables();
  iop_system_test::plant_iop_texts(ctx);
  put_string(0x200000, "cdrom0:\\");
  guest::iopcmd_file_set_root(ctx, 0x200000);
  make_text_file("ENGINE.CFG", "");
  start_pacer();
  const u32 r = call<u32>(0x1d5b20, gs::START_PARAMS);
  fprintf(stderr, "STEP %u system init %u\n", vblank_count.load(), r);
  guest::app_base_construct(ctx, gs::G_APP);
  put_u32(gs::G_APP, gs::VT_APP);
  put_u8(gs::G_APP_BUILT, 1);
  put_u32(gs::G_APP_PTR, gs::G_APP);
  guest::cxx_vcall(ctx, gs::G_APP, gs::APP_START, gs::APP_START_TEXT);
  fprintf(stderr, "STEP %u app started\n", vblank_count.load());
  guest::cxx_vcall(ctx, gs::G_APP, 28);
  fprintf(stderr, "STEP %u renderers\n", vblank_count.load());
  write_level();
  put_string(0x201300, "LEVELS/L01.PAK");
  guest::game_loadscreen_start(ctx);
  fprintf(stderr, "STEP %u loadscreen\n", vblank_count.load());
  guest::game_modules_reset(ctx);
  fprintf(stderr, "STEP %u reset\n", vblank_count.load());
  guest::game_level_clear(ctx);
  fprintf(stderr, "STEP %u clear\n", vblank_count.load());
  const u32 loaded = guest::game_pack_load(ctx, 0x201300, 0);
  fprintf(stderr, "STEP %u pack load %u\n", vblank_count.load(), loaded);
  guest::table_select_14(ctx, 0x201300);
  guest::game_modules_init(ctx);
  fprintf(stderr, "STEP %u modules init\n", vblank_count.load());
  fprintf(stderr, "STEP fade state %u level %f running %u intc_mask %x\n", get_u32(0x3badc0 + 2072), get_f32(0x3badc0 + 2076), get_u8(0x3bb5f0), intc_mask);
  guest::game_loadscreen_stop(ctx);
  for (const std::string& l : log_lines()) fprintf(stderr, "LOG %s\n", l.c_str());

}

}  // namespace level_run_test
