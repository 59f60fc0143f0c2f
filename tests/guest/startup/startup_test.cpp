#include "tests/guest/startup/startup_test.h"

#include "guest/front_end/front_end.h"
#include "guest/model_draw/model_draw.h"
#include "guest/oslib/oslib.h"
#include "guest/paths/paths.h"
#include "guest/sequencer/sequencer.h"
#include "guest/small_systems/track_slots.h"
#include "guest/sound/sound.h"
#include "guest/state_classes_1/hud_module.h"
#include "guest/state_classes_1/state_classes_1.h"
#include "guest/system/iop_layout.h"
#include "guest/text_ui/text_ui.h"
#include "guest/text_ui/widget.h"
#include "tests/guest/startup/test_font.h"
#include "tests/guest/system/system_test_data.h"

namespace startup_test {

void StartupTest::SetUp() {
  GuestTest::SetUp();
  // Every entry of the executable's table of static initialisers names one recording stand-in.
  for (u32 a = guest::CXX_STATIC_CTOR_TABLE; a < guest::CXX_STATIC_CTOR_TABLE_END; a += 4)
    put_u32(a, STATIC_INIT);
  stub(STATIC_INIT);
  // The input recorder is off, as system start-up leaves it without a recording variable.
  put_u32(RECORDER_MODE, u32(-1));
  // The pad device has two slots, answers that none is ready and its frame update does
  // nothing; its slots are not active and do not ask to join.
  vobject(PAD_DEVICE, new_vtable(),
          {PAD_DEVICE_SLOT_COUNT, PAD_DEVICE_INDEX_VALID, PAD_DEVICE_FRAME_UPDATE});
  stub(slot_fn(PAD_DEVICE, PAD_DEVICE_SLOT_COUNT), 2);
  for (u32 slot : PAD_SLOT_OBJECTS)
    vobject(slot, new_vtable(), {PAD_IS_ACTIVE, PAD_JOIN_ASK, PAD_MOTOR_SET});
  plant_packet_contexts();
  // The screen fade's states: 1 rises, 3 falls, 4 and 5 step back to 0, 0 and 2 rest.
  put_words(0x373a90, {0x1c1af0, 0x1c1a6c, 0x1c1af0, 0x1c1aac, 0x1c1ae0, 0x1c1aec});
  // The file-service client's records are free, as its start-up leaves them.
  {
    using namespace guest::iop_layout;
    for (u32 j = 0; j < FILE_STREAM_COUNT; ++j)
      put_u8(FILE_STREAMS + FILE_STREAM_BYTES * j + FS_FREE, 1);
    for (u32 k = 0; k < FILE_SLOT_COUNT; ++k) put_u8(FILE_SLOTS + FILE_SLOT_BYTES * k + SL_FREE, 1);
    for (u32 k = 0; k < FILE_AUX_COUNT; ++k) put_u8(FILE_AUX + FILE_AUX_BYTES * k + AX_FREE, 1);
    // The command batch and the sound link, as the engine's start-up leaves them: the batch
    // empty, the link's replies read through its receive buffer's uncached address.
    guest::iopcmd_init(ctx, IOPCMD_BASE);
    put_u32(guest::SIL_RECV_UNCACHED, guest::SIL_RECV | IOP_UNCACHED);
  }
  // The HUD's gauge slots hold their class table, as the program's static initialiser leaves
  // them, before the modules' start-up puts them on the tick list.
  namespace sc1 = guest::state_classes_1;
  for (u32 i = 0; i < sc1::HUDM_SLOT_COUNT; ++i)
    put_u32(sc1::HUDM_SLOTS + sc1::HUDM_SLOT_STRIDE * i, guest::TRKS_VTABLE);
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
  // The camera director's default controller class, its table as the game holds it (the
  // registry's start-up builds the rig with it).
  put_words(guest::CTRL_ORBIT_TABLE, {0, 0, 0x150260, 0x14fae0, 0x14fb00, 0x150280, 0x14c780});
  put_f32(guest::DISPLAY_ASPECT, 4.0f / 3.0f);
  // the caption slots free, as their start-up leaves them
  for (u32 i = 0; i < STEXT_SLOT_COUNT; ++i)
    put_u8(STEXT_TABLE + STEXT_SLOTS + STEXT_SLOT_BYTES * i + ST_FREE, 1);
  engine_blanks();  // the level waits for blanks
}

void StartupTest::plant_packet_contexts() {
  put_u32(VIF1_CONTEXT_WORD, VIF1_CONTEXT);
  put_u32(GIF_CONTEXT_WORD, GIF_CONTEXT);
  put_u32(VIF1_CONTEXT, CONTEXT_TABLE);
  put_u32(GIF_CONTEXT, CONTEXT_TABLE);
  for (u32 slot = 8; slot <= 76; slot += 4) {
    const u32 fn = fake();
    put_u32(CONTEXT_TABLE + slot, fn);
    stub(fn);
  }
  stub(slot_fn(VIF1_CONTEXT, PACKET_GET_KICK_MODE), KICK_MODE_BEFORE);
  // The kick mode given back to what it was: a marker of the draw task's stop.
  stub_with(slot_fn(VIF1_CONTEXT, PACKET_SET_KICK_MODE), [this](GuestContext& c) {
    if (reg_u32(c, R_A0) == VIF1_CONTEXT && reg_u32(c, R_A1) == KICK_MODE_BEFORE) {
      Call k;
      k.address = KICK_MODE_RESTORED;
      log.push_back(k);
    }
  });
  stub(slot_fn(VIF1_CONTEXT, PACKET_RESERVE), PACKET_SCRATCH);
  // A frame's end takes a frame's time.
  stub_with(slot_fn(VIF1_CONTEXT, PACKET_END_FRAME), [](GuestContext& c) {
    if (reg_u32(c, R_A0) == VIF1_CONTEXT) host::clock_advance_ns(system_test::FRAME_NS);
  });
  stub_with(slot_fn(VIF1_CONTEXT, PACKET_OPEN), [this](GuestContext& c) {
    const u32 n = reg_u32(c, R_A1);
    if (direct_at_ + 16 * (n + 2) > DIRECT_AREA_END) direct_at_ = DIRECT_AREA;
    open_at_ = direct_at_;
    direct_at_ += 16 * (n + 2);
    reg_set_u32(c, R_V0, open_at_);
  });
  // The DIRECT packet's A+D writes after its VIF codes and GIF tag.
  stub_with(slot_fn(VIF1_CONTEXT, PACKET_CLOSE), [this](GuestContext& c) {
    std::vector<AdWrite> w;
    for (u32 a = open_at_ + 32; a < reg_u32(c, R_A1); a += 16)
      w.push_back({mem_load32(a + 8) & 0xff, mem_load64(a)});
    direct.push_back(w);
  });
}

size_t StartupTest::emits() const {
  size_t n = 0;
  for (const Call& k : calls(slot_fn_const(VIF1_CONTEXT, PACKET_RESERVE)))
    n += k.a[0] == VIF1_CONTEXT && k.a[1] == guest::RS_PACKET_QWORDS;
  return n;
}

std::vector<StartupTest::AdWrite> StartupTest::direct_sprite_colours() const {
  std::vector<AdWrite> out;
  for (const std::vector<AdWrite>& w : direct)
    for (const AdWrite& a : w)
      if (a.reg == 0x01) out.push_back(a);
  return out;
}

void StartupTest::registry(u32 object0, u32 object1, s32 active, s32 count) {
  const u32 objects[2] = {object0, object1};
  for (u32 i = 0; i < guest::REGISTRY_SLOT_COUNT; ++i) {
    const u32 slot = guest::REGISTRY_SLOTS + guest::RSLOTREC_BYTES * i;
    put_u32(slot + guest::RSLOTREC_KEY, i);
    put_u32(slot + guest::RSLOTREC_OBJECT, objects[i]);
    put_u32(slot + guest::RSLOTREC_PAD, i);
    put_u8(slot + guest::RSLOTREC_ACTIVE, s32(i) < active ? 1 : 0);
  }
  put_u32(guest::REGISTRY_ACTIVE_COUNT_WORD, u32(active));
  put_u32(guest::REGISTRY_COUNT, u32(count));
}

void StartupTest::pad_slots_ready(bool slot0, bool slot1) {
  stub_with(slot_fn(PAD_DEVICE, PAD_DEVICE_INDEX_VALID), [slot0, slot1](GuestContext& c) {
    const u32 i = reg_u32(c, R_A2);
    reg_set_u32(c, R_V0, (i == 0 && slot0) || (i == 1 && slot1) ? 1 : 0);
  });
}

void StartupTest::named_vars(std::initializer_list<std::pair<u32, u32>> vars) {
  put_u32(system_test::NAMED_VARS + system_test::NAMED_VARS_COUNT, 0);
  for (auto [name, value] : vars) named_vars_add(name, value);
}

void StartupTest::named_vars_add(u32 name, u32 value) {
  constexpr u32 VALUES = 0x5d0000;
  const u32 i = get_u32(system_test::NAMED_VARS + system_test::NAMED_VARS_COUNT);
  char text[16];
  std::snprintf(text, sizeof text, "VAR%x", name);  // one name for each address
  put_string(name, text);
  put_u32(VALUES + 4 * i, value);
  system_test::plant_named_var(text, VALUES + 4 * i);
}

void StartupTest::plant_heap(u32 base, u32 bytes) {
  put_u32(HEAP_SIZE_WORD, bytes);
  put_u32(HEAP_BASE_WORD, base);
  put_u32(HEAP_BOTTOM_WORD, base + 16);
  put_u32(HEAP_FREE_WORD, bytes - 16);
  put_u32(HEAP_TOP_WORD, base + bytes);
}

void StartupTest::level_record() {
  put_u32(G_LEVEL_RECORD, LEVEL_RECORD_AT);
  put_words(LEVEL_RECORD_AT + LVL_SPAWN_B, {48 + 100, 5 + 100, 250, 251, 120, 80, 2561, 40 + 100});
}

void StartupTest::start_level() {
  plant_heap(LEVEL_HEAP, LEVEL_HEAP_BYTES);
  level_record();
  guest::game_modules_init(ctx);
}

void StartupTest::plant_tick_nodes() {
  for (u32 n = get_u32(guest::state_classes_1::TICKLIST_HEAD); n != 0;
       n = get_u32(n + guest::state_classes_1::TICK_NEXT)) {
    const u32 op = fake();
    put_u32(get_u32(n) + guest::state_classes_1::TICK_OP_TICK, op);
    stub(op);
  }
}

void StartupTest::scene(bool running) {
  constexpr u32 SLOTS = 0x6b0000, SCENE_RECORD = 0x6b1000;
  put_u32(guest::SEQ_TABLE, SLOTS);
  put_u32(guest::SEQ_SLOT_COUNT, 1);
  put_u32(SLOTS + guest::SEQSLOT_KIND, u32(running ? guest::SEQ_KIND_SCENE : guest::SEQ_KIND_FREE));
  // A running slot plays a scene record (one of zeros will do).
  put_u32(SLOTS + guest::SEQSLOT_SCENE, running ? SCENE_RECORD : 0);
  put_u8(SLOTS + guest::SEQSLOT_FLAGS_A, guest::SEQA_TAKEOVER);
}

void StartupTest::plant_fonts(u16 line_height) {
  startup_test::plant_test_font(ctx, TEST_FONT, TEST_FONT_IMAGE, line_height, {0, 1, 2, 3});
}

std::vector<u32> StartupTest::laid_out() {
  std::vector<u32> out;
  for (u32 i = 0; i < get_u32(guest::TEXT_STATE + guest::TLS_LINE_COUNT) && i < 50; ++i)
    out.push_back(get_u32(guest::text_line(guest::TEXT_STATE, i) + guest::TL_START));
  return out;
}

void StartupTest::load_screen_kernel() {
  namespace st = system_test;
  host::clock_use_manual(5 * host::NS_PER_SECOND);
  manual_clock_ = true;
  kernel_state_reset(ctx);
  guest::os_syscall32(ctx, st::TEST_SYSCALL_PC, guest::SYS_ENABLE_INTC, 2);
  put_u32(st::OS_THREAD_SERVER_ID, 0);
  call<s32>(st::OS_THREAD_REQ_INIT);
  put_f32(guest::DISP_FIELD_RATE, 59.94f);
  call<void>(0x1b87e0, 0u);  // the task's record as the system start-up leaves it
  engine_blanks();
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

std::map<u32, u32> StartupTest::string_bank(
    s32 bank, const std::vector<std::pair<u32, std::u16string>>& texts) {
  constexpr u32 BANK_COUNT = 8, BANK_TABLE = 0x5d8000, BLOCKS = 0x5d9000;
  put_u32(guest::UI_BANK_COUNT, BANK_COUNT);
  put_u32(guest::UI_BANK_TABLE, BANK_TABLE);
  put_u16string(guest::UI_STRING_FALLBACK, u"?");
  const u32 block = BLOCKS + 0x800 * u32(bank);
  put_u32(BANK_TABLE + guest::UI_BANK_BYTES * u32(bank), block);
  put_u32(block + guest::SB_LAST, u32(texts.size()) - 1);
  std::map<u32, u32> at;
  u32 text = guest::SB_ENTRIES + guest::SB_ID_BYTES * u32(texts.size());
  for (u32 i = 0; i < texts.size(); ++i) {
    const u32 e = block + guest::SB_ENTRIES + guest::SB_ID_BYTES * i;
    put_u32(e, texts[i].first);
    put_u32(e + guest::SB_ID_OFFSET, text);
    put_u16string(block + text, texts[i].second);
    at[texts[i].first] = block + text;
    text += 2 * u32(texts[i].second.size()) + 2;
  }
  return at;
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
  vobject(P + PP_HUD, new_vtable(), {WIDGET_UPDATE, guest::WIDGET_OP_FRAME});
  vobject(P + PP_HUD_B, new_vtable(), {WIDGET_UPDATE, guest::WIDGET_OP_FRAME});
  vobject(P + PP_WIDGET_B, new_vtable(), {WIDGET_UPDATE, guest::WIDGET_OP_FRAME});
  vobject(P + PP_MENU_WIDGET, new_vtable(), {MENU_RESET, MENU_OWNER_KEY});
  vobject(P + PP_MENU_OBJECT, new_vtable(),
          {MENU_RESET, MENU_UPDATE, MENU_DRAW, MENU_OPEN, MENU_RELEASE, MENU_ACTIVE, MENU_FADE});
}

}  // namespace startup_test
