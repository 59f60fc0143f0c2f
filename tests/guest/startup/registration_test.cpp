// Every function of the module is reached through ps2_call at each of its guest entries.
#include "tests/guest/startup/startup_test.h"

namespace startup_test {
namespace registration_cases {

constexpr u32 M = MACHINE;
constexpr u32 FLOW = 0x3a0000, ARGV = 0x100000, WORD = 0x640000;

class Registration : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    plant_tables();
    plant_play_members();
    plant_level_world();
    put_u32(G_FLOW_PTR, FLOW);
    vobject(FLOW, new_vtable(), {FLOW_PACK, FLOW_SET});
    vobject(G_APP, VT_APP, {APP_START, APP_DISPLAY_CHANGED, APP_FRAME});
    put_u32(G_APP_PTR, G_APP);
    // Phase 1 reports done at once and names no successor.
    vobject(M + FSM_PHASE1, VT_PHASE1, {PHASE_INIT, PHASE_ENTER, PHASE_LEAVE, PHASE_UPDATE});
    stub(slot_fn(M + FSM_PHASE1, PHASE_UPDATE), 1);
    for (u32 ph : {M + FSM_PHASE2, M + FSM_PHASE3})
      vobject(ph, new_vtable(), {PHASE_INIT, PHASE_ENTER});
    for (u32 slot : {PHASE_INIT, PHASE_ENTER}) {
      put_u32(VT_PLAY + slot, fake());
      stub(get_u32(VT_PLAY + slot));
    }
    put_words(ARGV, {0x100100, 0x100200});
    put_u32(M + FSM_CURRENT, M + FSM_PHASE1);
  }
};

TEST_F(Registration, EveryEntryReachesItsFunction) {
  struct Row {
    u32 entry;
    std::function<void()> act, check;
  };
  const Row rows[] = {
      {GAME_MAIN, [&] { put_u8(G_APP_BUILT, 1), put_u8(G_MACHINE_BUILT, 1);
                        EXPECT_EQ(call<u32>(GAME_MAIN, 1, ARGV), 0u); },
       [&] { EXPECT_EQ(count(STATIC_INIT), STATIC_INIT_COUNT); }},
      {FSM_START, [&] { call<void>(FSM_START, M, 0x100100u); put_u32(M + FSM_CURRENT, M + 8); },
       [&] { EXPECT_EQ(get_u32(M + FSM_INDEX), 1u); }},
      {FRAME_STEP, [&] { EXPECT_EQ(call<u32>(FRAME_STEP, M), 1u); },
       [&] { EXPECT_EQ(count(SYS_FRAME_STEP), 1u); }},
      {PHASE_AT, [&] { EXPECT_EQ(call<u32>(PHASE_AT, M, 3u), M + FSM_PHASE3); }, [] {}},
      {0x124810, [&] { call<u32>(0x124810, WORD); },
       [&] { EXPECT_EQ(get_u32(WORD), VT_PHASE_BASE); }},
      {0x124480, [&] { call<u32>(0x124480, WORD, 0); },
       [&] { EXPECT_EQ(get_u32(WORD), VT_PHASE_BASE); }},
      {0x124420, [&] { call<u32>(0x124420, WORD, 0); },
       [&] { EXPECT_EQ(get_u32(WORD), VT_PHASE_BASE); }},
      {0x1243c0, [&] { call<u32>(0x1243c0, WORD, 0); },
       [&] { EXPECT_EQ(get_u32(WORD), VT_PHASE_BASE); }},
      {0x124360, [&] { call<u32>(0x124360, WORD, 0); },
       [&] { EXPECT_EQ(get_u32(WORD), VT_PHASE_BASE); }},
      {0x124100, [&] { call<u32>(0x124100, WORD, 0); },
       [&] { EXPECT_EQ(get_u32(WORD + PP_MENU_OBJECT), VT_OBJ_BASE); }},
      {0x124b90, [&] { call<u32>(0x124b90, WORD, 0); },
       [&] { EXPECT_EQ(get_u32(WORD), VT_OBJ_BASE); }},
      {0x124c50, [&] { call<u32>(0x124c50, WORD, 0); },
       [&] { EXPECT_EQ(get_u32(WORD), VT_OBJ_BASE); }},
      {0x1247c0, [&] { call<u32>(0x1247c0, WORD, 0); },
       [&] { EXPECT_EQ(get_u32(WORD), VT_OBJ_BASE); }},
      {PLAY_CTOR, [&] { call<u32>(PLAY_CTOR, WORD); },
       [&] { EXPECT_EQ(get_u32(WORD), VT_PLAY); }},
      {PLAY_INIT, [&] { put_f32(G_REQUEST_SCALE, 0.0f); call<void>(PLAY_INIT, P); },
       [&] { EXPECT_EQ(get_f32(G_REQUEST_SCALE), 1.0f); }},
      {PLAY_ENTER,
       [&] {
         load_screen_kernel();
         put_u32(P + PP_MODE, 1);
         call<void>(PLAY_ENTER, P, 0u);
       },
       [&] { EXPECT_EQ(count(WORLD_ITEMS_RESET), 1u); }},
      {PLAY_LEAVE, [&] { put_u32(P + PP_EXIT_REASON, 9); call<void>(PLAY_LEAVE, P); },
       [&] { EXPECT_EQ(count(DISP_WAIT_PACKETS), 1u); }},
      {PLAY_UPDATE, [&] { stub(LOG_SEMA_ENABLED, 1); call<u32>(PLAY_UPDATE, P); },
       [&] { EXPECT_EQ(count(LOG_DRAW), 1u); }},
      {PLAY_RESET, [&] { call<void>(PLAY_RESET, P); },
       [&] { EXPECT_EQ(count(SOUND_RESET), 1u); }},
      {PLAY_LOAD_TABLES, [&] { call<void>(PLAY_LOAD_TABLES, P, 0x100100u); },
       [&] { EXPECT_EQ(last(TABLE_LEVEL_SELECT_BY_NAME).a[0], 0x100100u); }},
      {PLAY_LOAD, [&] { call<void>(PLAY_LOAD, P); },
       [&] { EXPECT_EQ(count(HEAP_LOCK), 1u); }},
      {PLAY_UNLOAD, [&] { call<void>(PLAY_UNLOAD, P); },
       [&] { EXPECT_EQ(count(HEAP_RESET), 1u); }},
      {PLAY_INPUT_STEP, [&] { call<void>(PLAY_INPUT_STEP, P); },
       [&] { EXPECT_EQ(count(FSM_GLOBAL_SET), 1u); }},
      {PLAY_IDLE, [&] { reg_set_u32(ctx, R_V0, 0x77); call<void>(PLAY_IDLE, P); },
       [&] { EXPECT_EQ(reg_u32(ctx, R_V0), 0x77u); EXPECT_TRUE(log.empty()); }},
      {HUD_LAYOUT, [&] { call<void>(HUD_LAYOUT, P); },
       [&] { EXPECT_EQ(count(FIELD_SET_W48), 1u); }},
      {MSG_SET, [&] { call<void>(MSG_SET, WORD, 5u); },
       [&] { EXPECT_EQ(get_u32(WORD + 4), 5u); }},
      {FRAME_UPDATE, [&] { put_u32(P + PP_TRANSITION, 5); call<u32>(FRAME_UPDATE, P); },
       [&] { EXPECT_EQ(count(GAME_RECORD_FRAME_STEP), 1u); }},
      {PLAY_REQUEST, [&] { call<void>(PLAY_REQUEST, 0u, 44u, 0u, 3.0f); },
       [&] { EXPECT_EQ(get_u32(G_REQUEST_INDEX), 44u); }},
      {MSG_TICK, [&] { put_f32(WORD, 1.0f); call<void>(MSG_TICK, WORD, 0.5f); },
       [&] { EXPECT_EQ(get_f32(WORD), 1.5f); }},
      {MSG_HOLD, [&] { put_f32(WORD, 1.0f); call<void>(MSG_HOLD, WORD); },
       [&] { EXPECT_EQ(get_u32(WORD), 0x40333333u); }},
      {MSG_DRAW, [&] { put_f32(WORD, 1.0f); EXPECT_EQ(call<u32>(MSG_DRAW, WORD, 1, 1), 1u); },
       [&] { EXPECT_EQ(count(TEXT_DRAW), 1u); }},
      {PLAY_STEP, [&] { call<void>(PLAY_STEP, P, 0.1f, 0.1f); },
       [&] { EXPECT_EQ(count(MOD_UPDATE_168910), 1u); }},
      {PAUSE_STEP, [&] { call<void>(PAUSE_STEP, P, 0.1f); },
       [&] { EXPECT_EQ(count(PAD_SLOTS_CLEAR_OUTPUTS), 1u); }},
      {PICK_NEXT,
       [&] {
         put_u32(G_LEVEL_RECORD, 0);
         EXPECT_EQ(call<u32>(PICK_NEXT, P, 0u, 0u, 0u), 0u);
       },
       [] {}},
      {TRANSITION_STEP,
       [&] {
         put_u32(P + PP_TRANSITION, 6);
         EXPECT_EQ(call<u32>(TRANSITION_STEP, P, 0.1f), 1u);
       },
       [&] { EXPECT_EQ(count(SOUND_SET_STREAM_ENABLE), 1u); }},
      {END_STEP,
       [&] {
         put_u32(P + PP_FADE_STATE, 0);
         EXPECT_EQ(call<u32>(END_STEP, P, 0.1f), 1u);
       },
       [] {}},
      {HUD_DRAW, [&] { call<void>(HUD_DRAW, P, 0.1f); },
       [&] { EXPECT_EQ(count(WIDGET_DRAW), 2u); }},
      {LAYOUT_MENU, [&] { call<void>(LAYOUT_MENU, P, 0u, 1u, 2u, 3u, 4u, 0u, 0u); },
       [&] { EXPECT_EQ(count(WIDGET_CTOR), 1u); }},
      // last: it takes the phases' tables down
      {0x1244d0, [&] { call<u32>(0x1244d0, M, 0); },
       [&] { EXPECT_EQ(get_u32(M + FSM_PHASE3), VT_PHASE_BASE); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "entry 0x" << std::hex << r.entry);
    ASSERT_NE(guest_function_find(r.entry), nullptr);
    log.clear();
    put_u32(WORD, 0), put_u32(WORD + 4, 0);
    r.act();
    r.check();
  }
}

TEST_F(Registration, SharedBodiesAtEveryEntry) {
  const u32 empty[] = {
      0x1247b0, 0x135690, 0x1356f0, 0x135750, 0x135790, 0x1357d0, 0x1359d0, 0x135a10, 0x135a50,
      0x136230, 0x136300, 0x136340, 0x146090, 0x146af0, 0x146b40, 0x146be0, 0x14ec00, 0x14ef80,
      0x14f4e0, 0x150260, 0x1503b0, 0x151040, 0x151220, 0x15a430, 0x15a710, 0x1616b0, 0x163ae0,
      0x166720, 0x167ed0, 0x1a11d0, 0x1a4a50, 0x1a6600, 0x1a7960, 0x1acd10, 0x1ad5b0, 0x1bbb90,
      0x291540,
      0x29a290, 0x29dc40, 0x29e130, 0x2a2ef0, 0x2a3770, 0x2a4920, 0x2a49d0, 0x2a5420, 0x2a55b0,
      0x2a5620, 0x2a5920, 0x2a6e20, 0x2aa290, 0x2aa310, 0x2ac320, 0x2b44c0, 0x2b6040, 0x2b6050,
      0x2b8520, 0x2b8990, 0x2b8a40, 0x2ba990, 0x2bdc70, 0x2bdd70, 0x2bddb0, 0x2bf0f0, 0x2bf100,
      0x2bf110, 0x2bf120, 0x2c4090, 0x2c4220, 0x2e1dc0,
      // the empty static initialisers
      0x38e190, 0x390840, 0x390970, 0x390ae0, 0x390ba0, 0x390c70, 0x390d40, 0x3916b0, 0x3921c0};
  const GuestFn void_body = guest_function_find(0x1247b0);
  for (u32 a : empty) {
    SCOPED_TRACE(testing::Message() << "entry 0x" << std::hex << a);
    EXPECT_EQ(guest_function_find(a), void_body);
    put_u32(WORD, 0x5555);
    reg_set_u32(ctx, R_V0, 0x1234);
    call<void>(a, WORD, 1u);
    EXPECT_EQ(reg_u32(ctx, R_V0), 0x1234u);  // no result written
    EXPECT_EQ(get_u32(WORD), 0x5555u);
  }
  for (u32 a : {0x124840u, 0x1b7350u, 0x1baeb0u, 0x1e0c30u, 0x24f030u, 0x29f4d0u}) {
    SCOPED_TRACE(testing::Message() << "entry 0x" << std::hex << a);
    put_u32(WORD, 0x5555), put_u32(WORD + 4, 0x6666);
    call<void>(a, WORD);
    EXPECT_EQ(get_u32(WORD), 0u);
    EXPECT_EQ(get_u32(WORD + 4), 0x6666u);
  }
}

}  // namespace registration_cases
}  // namespace startup_test
