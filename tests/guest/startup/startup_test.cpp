#include "tests/guest/startup/startup_test.h"

#include "guest/oslib/oslib.h"
#include "tests/guest/system/system_test_data.h"

namespace startup_test {

namespace {

// Everything the module calls by guest address.
constexpr u32 EXTERNAL[] = {
    GAME_SYSTEM_INIT, SYS_FRAME_STEP,
    SYS_FRAME_LATE_STEP, APP_BASE_CTOR, IOPCMD_FILE_SET_ROOT, IOPCMD_FILE_SHUTDOWN, FADE_INIT,
    FADE_SET_COLOR, FADE_GET_LEVEL, FADE_IS_PAST_2, FADE_UPDATE, FADE_DRAW, SYS_VAR_FIND,
    SYS_TIMER_UPDATE, SYS_TIMER_RESUME_A, SYS_TIMER_RESUME_B, SYS_TIMER_SET_HOLD,
    SYS_TIMER_CLEAR_HOLD, TASK_START_VSYNC_DRAW, LOG_SEMA_ENABLED, LOG_TICK, LOG_DRAW,
    CONSOLE_TICK, PAD_SET_CALLBACKS, PAD_GET_SLOT, PAD_SLOT_COUNT, PAD_SET_LOCK_BYTE,
    PAD_SLOTS_CLEAR_OUTPUTS, HEAP_RESET, HEAP_LOCK, FSM_GLOBAL_SET, DISP_FRAME_BEGIN,
    DISP_FRAME_END, DISP_PRESENT, DISP_WAIT_PACKETS, DISP_SET_TWO_VBLANK_MODE, RLIST_RESET_ALL, STATE_PLAYER_OF_PAD,
    STATE_TEST_FLAGS, STATE_GET_PROFILE, PROFILE_RUN_BEGIN, PROFILE_RUN_END,
    PROFILE_ENTRY_AT_COUNT, PROFILE_RUN_ADVANCE, PROFILE_RUN_RETRY, PROFILE_ENTRY_FORMAT_PATH,
    FIELD_SET_W48, GET_FIELD0, REGISTRY_GLOBAL_A, REGISTRY_ACTIVE_COUNT, REGISTRY_WORD8_BY_KEY,
    REGISTRY_OBJECT_BY_KEY, REGISTRY_ACTIVATE, POOL_STEP_ALL, OBJSLOT_STEP_ALL, WORLD_WAIT_DONE,
    DRAW_WORLD_UPDATE, SEQ_MIN_FADE_LEVEL, SEQ_ANY_SCENE_FLAG08, SEQ_SKIP_SCENES,
    SEQ_LONG_SCENE_RUNNING, TABLE_LEVEL_SELECT_BY_NAME,
    SCRIPT_REQUEST_TO_TASK, VIEW_SLOT_POSITION, SOUND_RESET, SOUND_STOP_GROUP, SOUND_STREAM_BUSY,
    SOUND_CHANNELS_FADE_OUT, SOUND_SET_STREAM_ENABLE, MOVIE_SET_FLAG, MOVIE_GET_TIME, MOVIE_OPEN,
    MOVIE_IS_DONE, MOVIE_POLL_INPUT, MOVIE_CLOSE, MOVIE_SET_FADE, TEXT_SELECT_FONT,
    TEXT_FONT_LINE_HEIGHT, TEXT_FONT_IS_LOADED, TEXT_RESET_LAYOUT, TEXT_BIND_FONT, TEXT_LAYOUT,
    TEXT_DRAW, TEXT_MEASURE, WIDGET_CTOR, WIDGET_SET_WORD20, WIDGET_SET_WORD28,
    WIDGET_SET_BYTE2647, WIDGET_SET_BYTE2649, WIDGET_SET_W2592, WIDGET_SET_IMAGE_SIZE,
    WIDGET_SET_BYTE2645, WIDGET_GET_FADE, WIDGET_ADD_ITEM, WIDGET_SELECT_ITEM, WIDGET_DRAW,
    WIDGET_CLOSE, UI_STRING_GET, WIDGET_PANEL_CTOR, WIDGET_PANEL_SETUP, MENU_SET_MODE,
    MENU_WIDGET_CTOR, MENU_OBJECT_CTOR, MENU_SINGLETON_GET, MENU_RESET_STATE_RECORDS,
    WIDGET_SET_INPUT_MODE, WIDGET_CLEAR_ITEMS, WIDGET_SET_CAPTION, WIDGET_SET_BYTE2646,
    WIDGET_SET_BYTE2656, WIDGET_SET_ALPHA, WIDGET_SET_OPEN_LISTENER, WIDGET_SET_CLOSE_LISTENER,
    WIDGET_OPEN, WIDGET_SET_EXCLUDED_SLOT, WIDGET_PANEL_LAYOUT, TEXT_LAYOUT_MARKUP,
    STATE_SET_PAIR10, STATE_GET_PAIR10, PROFILE_SNAPSHOT_WORK, PROFILE_ENTRY_SET_BYTE111,
    EVLOG_FLUSH, CUE_REQUEST, SEQ_FRAME_UPDATE, LOBJ_EVENT_POST,
    LOBJ_EVENT_FIRE_KIND, NATIVE_BYTEARRAY_SET, SOUND_IS_GLOBAL_PAUSED,
    SOUND_CATEGORY_SET_PAUSED, SOUND_CATEGORY_SET_VOLUME, MOVIE_PAUSE,
    // services of other modules that the translated registry reaches by guest address
    REGISTRY_PAD_SET_ENABLED, REGISTRY_NOTIFY_ACTIVATE, REGISTRY_NOTIFY_DEACTIVATE};

}  // namespace

void StartupTest::SetUp() {
  GuestTest::SetUp();
  for (u32 a : EXTERNAL) stub(a);
  for (u32 a : LEVEL_EXTERNAL) stub(a);
  // Every entry of the executable's table of static initialisers names one recording stand-in.
  for (u32 a = guest::CXX_STATIC_CTOR_TABLE; a < guest::CXX_STATIC_CTOR_TABLE_END; a += 4)
    put_u32(a, STATIC_INIT);
  stub(STATIC_INIT);
  // The input recorder is off, as system start-up leaves it without a recording variable.
  put_u32(RECORDER_MODE, u32(-1));
  // The pad device answers that no pad slot is ready.
  vobject(PAD_DEVICE, new_vtable(), {PAD_DEVICE_INDEX_VALID});
  // The VIF1 packet context the render state is emitted into: its reserve and commit.
  put_u32(VIF1_CONTEXT_WORD, VIF1_CONTEXT);
  vobject(VIF1_CONTEXT, new_vtable(), {PACKET_RESERVE, PACKET_COMMIT_TO});
  stub(slot_fn(VIF1_CONTEXT, PACKET_RESERVE), PACKET_AT);
}

void StartupTest::TearDown() {
  GuestTest::TearDown();
  if (manual_clock_) host::clock_use_real();
}

void StartupTest::plant_level_world() {
  vobject(G_APP, VT_APP,
          {APP_START, APP_DISPLAY_CHANGED, APP_FRAME, APP_LEVEL_CLEAR, APP_LEVEL_REWIND,
           APP_PLAY_START, APP_WAIT_FRAME});
  put_u32(G_APP_PTR, G_APP);
  for (u32 object : {FRAME_CALLBACKS, REC56_MANAGER, VIEW_CALLBACKS, POOL_3A9A30})
    vobject(object, new_vtable(), {STATIC_RESET});
  vobject(PAD_DEVICE, new_vtable(), {136});  // no pad index is valid
  stub(WORLD_WAIT_DONE, 1);
  stub(0x224200);  // world_set_callback, which the registry's start-up calls
  // what the caption slots and the subtitles reach by address: the voice callback, the HUD
  // panels and the game state's subtitle switch
  stub(0x265d30), stub(0x29e9e0), stub(0x1534d0);
  // the fade's jump table (the caption slots and the draw task fade)
  put_words(0x373a90, {0x1c1af0, 0x1c1a6c, 0x1c1af0, 0x1c1aac, 0x1c1ae0, 0x1c1aec});
  // the caption slots free, as their start-up leaves them
  for (u32 i = 0; i < STEXT_SLOT_COUNT; ++i)
    put_u8(STEXT_TABLE + STEXT_SLOTS + STEXT_SLOT_BYTES * i + ST_FREE, 1);
  plant_packet_contexts();
  // the render-state setters of the view's scissor
  stub(0x1ce790), stub(0x1ce820);
}

// The VIF1 and GIF packet contexts: a query and a set slot (the draw task's), a reserve slot
// that hands out a scratch area and a commit slot (the scissor packet's).
void StartupTest::plant_packet_contexts() {
  namespace st = system_test;
  put_u32(st::DMAPKT_VIF1_WORD, st::DMAPKT_VIF1);
  put_u32(st::DMAPKT_GIF_WORD, st::DMAPKT_GIF);
  put_u32(st::DMAPKT_VIF1, st::DMAPKT_TABLE);
  put_u32(st::DMAPKT_GIF, st::DMAPKT_TABLE);
  put_u32(st::DMAPKT_TABLE + 8, st::DMAPKT_SET_STANDIN);
  put_u32(st::DMAPKT_TABLE + 12, st::DMAPKT_GET_STANDIN);
  put_u32(st::DMAPKT_TABLE + 60, st::DMAPKT_GET_STANDIN + 0x20);
  put_u32(st::DMAPKT_TABLE + 68, st::DMAPKT_GET_STANDIN + 0x30);
  stub(st::DMAPKT_SET_STANDIN), stub(st::DMAPKT_GET_STANDIN);
  stub(st::DMAPKT_GET_STANDIN + 0x20, PACKET_SCRATCH);  // reserve: a scratch area
  stub(st::DMAPKT_GET_STANDIN + 0x30);
}

void StartupTest::plant_heap(u32 base, u32 bytes) {
  put_u32(HEAP_SIZE_WORD, bytes);
  put_u32(HEAP_BASE_WORD, base);
  put_u32(HEAP_BOTTOM_WORD, base + 16);
  put_u32(HEAP_FREE_WORD, bytes - 16);
  put_u32(HEAP_TOP_WORD, base + bytes);
}

void StartupTest::load_screen_kernel() {
  namespace st = system_test;
  host::clock_use_manual(5 * host::NS_PER_SECOND);
  manual_clock_ = true;
  kernel_state_reset(ctx);
  guest::os_syscall32(ctx, st::TEST_SYSCALL_PC, guest::SYS_ENABLE_INTC, 2);
  put_u32(st::OS_THREAD_SERVER_ID, 0);
  call<s32>(st::OS_THREAD_REQ_INIT);
  put_f32(0x3999d4, 59.94f);  // the display's refresh rate
  put_words(0x373a90, {0x1c1af0, 0x1c1a6c, 0x1c1af0, 0x1c1aac, 0x1c1ae0, 0x1c1aec});  // fade
  plant_packet_contexts();
  for (u32 a : {st::DRAW2D_FADE_RECT, st::PAD_UPDATE, st::CON_RESET, st::DISP_CLEAR_SURFACE})
    stub(a);
  stub_with(st::DISP_FRAME_END, [](GuestContext&) { host::clock_advance_ns(st::FRAME_NS); });
  call<void>(0x1b87e0, 0u);  // the task's record as the system start-up leaves it
}

void StartupTest::stub_with(u32 address, std::function<void(GuestContext&)> fn) {
  on_call(address, [this, address, fn](GuestContext& c) {
    Call k;
    k.address = address;
    for (u32 i = 0; i < 8; ++i) k.a[i] = reg_u32(c, R_A0 + i);
    for (u32 i = 0; i < 4; ++i) k.f[i] = c.fpr[12 + i].f;
    k.stack0 = mem_load32(reg_u32(c, R_SP));
    log.push_back(k);
    if (fn) fn(c);
  });
}

void StartupTest::vobject(u32 object, u32 vt, std::initializer_list<u32> slots) {
  put_u32(object, vt);
  for (u32 slot : slots) {
    const u32 fn = fake();
    put_u32(vt + slot, fn);
    stub(fn);
  }
}

void StartupTest::player(u32 object, u32 vt) {
  put_u32(object + 24, vt);
  const u32 fn = fake();
  put_u32(vt + 504, fn);
  stub(fn);
}

std::vector<Call> StartupTest::calls(u32 address) const {
  std::vector<Call> out;
  for (const Call& k : log)
    if (k.address == address) out.push_back(k);
  return out;
}

Call StartupTest::last(u32 address) const {
  for (auto it = log.rbegin(); it != log.rend(); ++it)
    if (it->address == address) return *it;
  ADD_FAILURE() << "no call of 0x" << std::hex << address;
  return {};
}

std::vector<u32> StartupTest::order(std::initializer_list<u32> wanted) const {
  std::vector<u32> out;
  for (const Call& k : log)
    for (u32 w : wanted)
      if (k.address == w) out.push_back(w);
  return out;
}

void StartupTest::plant_tables() {
  put_jump_table(PHASE_TABLE, {0x123f18, 0x123f20, 0x123f28, 0x123f30, 0x123f38, 0x123f3c});
  put_jump_table(EXIT_TABLE, {EXIT_RETRY, EXIT_NEXT_RUN, EXIT_ADVANCE, EXIT_END, EXIT_NONE,
                              EXIT_NONE});
  put_jump_table(STATE_TABLE, {CASE_ADVANCE, CASE_PLAY, CASE_OVERLAY_A, CASE_OVERLAY_B,
                               CASE_PAUSE, CASE_LEAVE, CASE_LEAVE, CASE_RESTART, CASE_LEAVE,
                               CASE_LEAVE});
  put_jump_table(HUD_TABLE, {HUD_NONE, HUD_REQUEST, HUD_OVERLAY, HUD_OVERLAY_ONLY, HUD_DIALOG,
                             HUD_NONE, HUD_NONE, HUD_REQUEST, HUD_NONE, HUD_NONE});
  put_jump_table(TRANSITION_TABLE, {TR_PICK, TR_PICK, TR_CLOSE, TR_PLAY, TR_FADE_IN, TR_WAIT,
                                    TR_CLOSE});
}

void StartupTest::plant_play_members() {
  // The play phase's own table: slot +28 is the pause routine.
  put_u32(P, VT_PLAY);
  put_u32(VT_PLAY + PLAY_PAUSE, PAUSE_SLOT);
  stub(PAUSE_SLOT);
  vobject(P + PP_HUD, new_vtable(), {WIDGET_UPDATE});
  vobject(P + PP_HUD_B, new_vtable(), {WIDGET_UPDATE});
  vobject(P + PP_WIDGET_B, new_vtable(), {WIDGET_UPDATE});
  vobject(P + PP_MENU_WIDGET, new_vtable(), {MENU_RESET, MENU_OWNER_KEY});
  vobject(P + PP_MENU_OBJECT, new_vtable(),
          {MENU_RESET, MENU_UPDATE, MENU_DRAW, MENU_OPEN, MENU_RELEASE, MENU_ACTIVE, MENU_FADE});
}

}  // namespace startup_test
