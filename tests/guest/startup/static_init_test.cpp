// The static-initialiser section as the game runs it: every initialiser reached through the
// executable's table, the objects the constructors of other modules build, the static arrays'
// elements in order, the destructor chain, and the global objects' own stores.
#include "tests/guest/startup/static_init_test.h"

#include <functional>
#include <map>

#include "guest/menus/menus.h"
#include "guest/menus/result_screens.h"
#include "guest/paths/paths.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/pooled_records/softbody.h"
#include "guest/script/script.h"
#include "guest/small_systems/hud_centre_panel.h"
#include "guest/small_systems/track_slots.h"
#include "guest/state_classes_1/hud_module.h"
#include "guest/state_classes_1/sc1_script_types.h"
#include "guest/world/world.h"

namespace static_init_test {

void StaticInitTest::SetUp() {
  GuestTest::SetUp();
  for (u32 i = 0; i < INITIALISER_COUNT; ++i)
    put_u32(guest::CXX_STATIC_CTOR_TABLE + 4 * i, INITIALISERS[i]);
  // The element constructors the array construction calls, recorded (not the calls that element
  // constructors make themselves); the real one builds.
  std::vector<u32> ctors = {CAMERA_INIT, DLIST_A, DLIST_B, DLIST_C, DLIST_D, REC36,
                            SLOTTABLE_ENTRY, FX_DRAWREC320, MDL_CAM_ELEM, ZERO3, REC1448,
                            POOLEDREC704, VU1DRAW_SLOT2176, VU1DRAW_M_SLOT, ELEM60};
  ctors.insert(ctors.end(), std::begin(NOOPS), std::end(NOOPS));
  for (u32 ctor : ctors) {
    const GuestFn body = guest_function_find(ctor);
    on_call(ctor, [this, ctor, body](GuestContext& c) {
      if (element_depth_ == 0) ctor_calls.push_back({ctor, reg_u32(c, R_A0), reg_u32(c, R_A1)});
      ++element_depth_;
      body(c);
      --element_depth_;
    });
  }
  // The update-subscription pool resets itself through its table as the game holds it.
  put_u32(guest::UPDSUB_TABLE + guest::REGISTRY_SLOT_RESET, 0x144b70);
  // The tracker slots reset themselves through their class's table as the game holds it.
  put_u32(guest::TRKS_VTABLE + guest::TRKS_OP_RESET, 0x2d11b0);
  // The entry summary resets itself through its class's table (game data).
  put_u32(guest::MENU_VT_ENTSUM + guest::MOBJ_OP_RESET, ENTSUM_RESET);
  on_call(ENTSUM_RESET, [this](GuestContext& c) { entsum_resets.push_back(reg_u32(c, R_A0)); });
}

namespace section_cases {

// One row per array the run-time's construction builds element by element, in the order the
// section builds them when its table lists the initialisers in ascending address order.
struct CallRow {
  u32 ctor, first, count, stride;
};

std::vector<CallRow> expected_rows() {
  constexpr u32 NOOP_1CEC30 = 0x1cec30, NOOP_1FDE60 = 0x1fde60, NOOP_205150 = 0x205150,
                NOOP_220290 = 0x220290, NOOP_22D600 = 0x22d600, NOOP_2429B0 = 0x2429b0,
                NOOP_2434C0 = 0x2434c0, NOOP_2434D0 = 0x2434d0, NOOP_2443E0 = 0x2443e0,
                NOOP_2541F0 = 0x2541f0, NOOP_2556A0 = 0x2556a0, NOOP_25B3D0 = 0x25b3d0,
                NOOP_262110 = 0x262110;
  std::vector<CallRow> rows = {
      {DLIST_A, 0x3a80e0, 320, 16},
      {REC36, 0x3abb00, 16, 36},
      {SLOTTABLE_ENTRY, 0x3ac9b0, 2, 16},
      {DLIST_B, 0x3acbc0, 32, 24},
      {NOOP_1CEC30, 0x3d38f0, 4, 368},
      {NOOP_1FDE60, 0x4bc6e0, 128, 16},
      {NOOP_1FDE60, 0x4bcee0, 128, 16},
      {FX_DRAWREC320, 0x4d5ac0, 192, 320},
      {NOOP_205150, 0x4e4b40, 4, 64},
      {MDL_CAM_ELEM, 0x4f5ac0, 16, 2048},
      {NOOP_220290, 0x4fdb00, 3, 32},
      {ZERO3, 0x4fdb60, 2000, 16},
      {CAMERA_INIT, 0x505d40, 4, 1984},
      {CAMERA_INIT, 0x507c40, 4, 1984},
      {NOOP_1FDE60, 0x50c010, 8, 16},
      {NOOP_22D600, 0x50c090, 2, 384},
      {REC1448, 0x50efc0, 7, 1448},
      {NOOP_2429B0, 0x513480, 64, 144},
      {NOOP_2434D0, 0x5159a0, 128, 48},
      {NOOP_2434C0, 0x5179a0, 128, 48},
      {NOOP_2443E0, 0x5191a0, 256, 48},
      {NOOP_1FDE60, 0x51c1a0, 256, 16},
      {POOLEDREC704, 0x51d2a0, 8, 704},
      {DLIST_C, 0x5225c0, 32, 16},
      {NOOP_2541F0, 0x536060, 5, 112},
      {NOOP_2556A0, 0x53bcd0, 200, 16},
      {NOOP_2556A0, 0x53ca80, 32, 16},
      {NOOP_2556A0, 0x540a50, 32, 16},
      {VU1DRAW_SLOT2176, 0x540ec0, 10, 2176},
      {NOOP_2556A0, 0x546410, 20, 16},
      {NOOP_2556A0, 0x546550, 100, 16},
      {NOOP_2556A0, 0x546d00, 32, 16},
      {NOOP_25B3D0, 0x5477f0, 5, 64},
      {VU1DRAW_M_SLOT, 0x549640, 30, 7360},
      {NOOP_2556A0, 0x57f540, 5, 16},
      {NOOP_262110, 0x57f590, 10, 48},
      {NOOP_2556A0, 0x5c5440, 200, 16},
      {NOOP_2556A0, 0x5c6140, 32, 16},
      {ELEM60, 0x5c7280, 4, 60},
  };
  rows.push_back({DLIST_D, 0x5c88a0, 64, 96});
  return rows;
}

}  // namespace section_cases

using namespace section_cases;

TEST_F(StaticInitTest, EveryInitialiserIsReachedThroughTheTableAtItsEntry) {
  ASSERT_EQ(INITIALISER_COUNT, 177u);
  std::vector<u32> reached;
  for (u32 entry : INITIALISERS) {
    const GuestFn body = guest_function_find(entry);
    ASSERT_NE(body, nullptr) << std::hex << entry;
    on_call(entry, [&reached, entry, body](GuestContext& c) {
      reached.push_back(entry);
      body(c);
    });
  }
  run_section();
  EXPECT_EQ(reached, std::vector<u32>(std::begin(INITIALISERS), std::end(INITIALISERS)));
}

TEST_F(StaticInitTest, ArrayElementsAreBuiltInOrder) {
  run_section();
  const std::vector<CallRow> rows = expected_rows();
  size_t total = 0;
  for (const CallRow& r : rows) total += r.count;
  ASSERT_EQ(ctor_calls.size(), total);
  size_t k = 0;
  for (const CallRow& r : rows) {
    for (u32 i = 0; i < r.count; ++i, ++k) {
      SCOPED_TRACE(testing::Message() << "call " << k << " of 0x" << std::hex << r.ctor);
      EXPECT_EQ(ctor_calls[k].ctor, r.ctor);
      EXPECT_EQ(ctor_calls[k].object, r.first + i * r.stride);
      EXPECT_EQ(ctor_calls[k].flag, 1u);
    }
  }
}

// The translated constructors of other modules, called directly, build their objects over what
// was there: the script request reference, the keyed tables' slots, the console's two fonts, the
// pad device with its two ports, and the link manager.
TEST_F(StaticInitTest, TranslatedConstructorsBuildTheirObjects) {
  constexpr u32 PAD = 0x3ce450, PAD_PORTS = PAD + 28, PORT_BYTES = 48, LINK_MANAGER = 0x50ee30;
  constexpr u32 VT_PAD_DEVICE = 0x394df0, VT_PAD_PORT = 0x394f90;
  for (u32 a : {0x399518u, 0x3ba840u, 0x3c3f90u, 0x3c3f98u, LINK_MANAGER})
    put_words(a, {~0u, ~0u, ~0u, ~0u, ~0u});
  for (u32 a = PAD; a < PAD + 128; a += 4) put_u32(a, ~0u);
  run_section();
  EXPECT_EQ(get_u32(0x399518 + guest::SREQ_REF_REQUEST), 0u);
  EXPECT_EQ(get_u32(0x399518 + guest::SREQ_REF_OWNER), 0u);
  for (u32 slot = 0x3ba840; slot <= 0x3ba84c; slot += 4)
    EXPECT_EQ(get_u32(slot + guest::KTABLE_IMAGE), 0u) << std::hex << slot;
  EXPECT_EQ(get_u32(0x3c3f90), 0u);  // no font image yet
  EXPECT_EQ(get_u32(0x3c3f98), 0u);
  EXPECT_EQ(get_u32(0x3c3f98 + 4), ~0u);  // the use count is not the constructor's
  // The pad device: its class, no pad selected, every pad enabled, its ports built.
  EXPECT_EQ(get_u32(PAD), VT_PAD_DEVICE);
  EXPECT_EQ(s32(get_u32(PAD + 4)), -1);
  EXPECT_EQ(get_u32(PAD + 8), 0xffffffffu);
  EXPECT_EQ(get_u8(PAD + 12), 0);  // no notify
  for (u32 port = 0; port < 2; ++port)
    EXPECT_EQ(get_u32(PAD_PORTS + PORT_BYTES * port), VT_PAD_PORT) << port;
  // The link manager: its class and component key, nothing deferred, an empty chain.
  EXPECT_EQ(get_u32(LINK_MANAGER + guest::CMGR_VTABLE), guest::LINK_MANAGER_VTABLE);
  EXPECT_EQ(get_u32(LINK_MANAGER + guest::CMGR_KEY), guest::COMPONENT_KEY_LINK);
  for (u32 field : {guest::CMGR_DEFERRED_ATTACH, guest::CMGR_DEFERRED_DETACH, guest::CMGR_CHAIN})
    EXPECT_EQ(get_u32(LINK_MANAGER + field), 0u) << field;
}

// The constructors of other modules, called directly, build the section's single objects: the
// object pools and callback lists, the trigger set, the fixed controller, the cameras, the
// pooled record, the link-record manager, the HUD's corner image and centre panel, the menu
// object's members (the base member's table then the initialiser's own) and the menu tag
// handler.
TEST_F(StaticInitTest, ConstructorsOfOtherModulesBuildTheSingleObjects) {
  run_section();
  const std::pair<u32, u32> tables[] = {
      {0x3a9710, guest::BODY_POOL_TABLE},      {0x3a9740, guest::VIEWCB_TABLE},
      {0x3a9760, guest::VOLUME_POOL_TABLE},    {0x3a9790, guest::FRAMECB_TABLE},
      {0x3a97b0, guest::BODYLINK_TABLE},       {0x3a99e0, guest::UPDSUB_TABLE},
      {0x3a9a30 + guest::TRIGSET_TABLE, guest::TRIGSET_TABLE_ADDR},
      {0x3a9e60, guest::CTRL_FIXED_TABLE},     {0x51d220, guest::PREC_VT_128},
      {0x5c7210, guest::state_classes_1::LINKMGR_K12_TABLE},    {0x5c7230, guest::state_classes_1::HCRN_VT},
      {0x5c7250, guest::HCP_VTABLE},
      {0x5c7410 + 16, guest::MENU_VT_STARTCHK}, {0x5c7410 + 56, guest::MENU_VT_FE_A},
      {0x5c7410 + 264, guest::MENU_VT_DIFFICULTY}, {0x5c7410 + 316, guest::MENU_VT_FE_B},
      {0x5c7410 + 1132, 0x396560u},
      {0x5c7410 + 1940, guest::MENU_VT_OPTIONS}, {0x5c7410 + 2380, guest::MENU_VT_TEXTVIEW},
      {0x5c7410 + 2460, guest::MENU_VT_RESULTS}, {0x5c7410 + 3568, guest::MENU_VT_MOVLIST},
      {0x5c7410 + 4468, guest::MENU_VT_STAGESEL}, {0x5c7410 + 4892, guest::MENU_VT_ENTSUM},
      {0x39a2f8, guest::MENU_TAG_HANDLER_VT}};
  for (auto [at, table] : tables) EXPECT_EQ(get_u32(at), table) << std::hex << at;
  EXPECT_EQ(get_u32(0x5c7410 + 1132 + 4), 2u) << "the base member's next mode";
  EXPECT_EQ(entsum_resets, std::vector<u32>{0x5c7410 + 4892});
  // the save panel's callbacks
  EXPECT_EQ(get_u32(0x5c7410 + 1140 + guest::SPNL_PORTS_INPUT_CB), guest::SPNL_CB_VT);
  // the two single cameras: pi / 4 for the field of view
  for (u32 camera : {0x3a7700u, 0x540140u})
    EXPECT_EQ(get_u32(camera + guest::CAMERA_FOV), 0x3f490fdbu) << std::hex << camera;
}

TEST_F(StaticInitTest, MenuStateRecordsAreFilledWithTheirArguments) {
  call<void>(0x392350);
  // record +0 the flags, +4 the sound, +8 and +12 the hold and relevant masks, +16 the four
  // step masks copied from the source, +80 their count
  struct Want {
    u32 record, flags, sound, source;
  };
  for (const Want& w : {Want{0x5ca930, 16, 47, 0x38d170}, Want{0x5ca990, 1, 46, 0x38d180},
                        Want{0x5ca9f0, 8, 15, 0x38d190}}) {
    SCOPED_TRACE(testing::Message() << std::hex << w.record);
    EXPECT_EQ(get_u32(w.record), w.flags);
    EXPECT_EQ(get_u32(w.record + 4), w.sound);
    EXPECT_EQ(get_u32(w.record + 8), 0x3c000u);
    EXPECT_EQ(get_u32(w.record + 12), 0x3cf10u);
    for (u32 k = 0; k < 4; ++k)
      EXPECT_EQ(get_u32(w.record + 16 + 4 * k), get_u32(w.source + 4 * k)) << k;
    EXPECT_EQ(get_u32(w.record + 80), 4u);
  }
}

TEST_F(StaticInitTest, DestructorChainHoldsTheSeventeenRecordsNewestFirst) {
  run_section();
  struct Record {
    u32 at, object, dtor;
  };
  // In registration order.
  const Record records[] = {
      {0x3a7698, 0x3a76c0, 0x127fd0}, {0x3a80d0, 0, 0x139400},
      {0x3acba8, 0, 0x1891a0},        {0x3ba330, 0x3ba340, 0x19cd50},
      {0x3bb600, 0x3bb610, 0x1b91f0}, {0x3ce440, 0x3ce450, 0x1c2820},
      {0x3ee8c0, 0x3811b0, 0x1e53e0}, {0x4f5a98, 0x4f5ac0, 0x21bcf0},
      {0x505bb0, 0x505bc0, 0x228970}, {0x5225b0, 0, 0x249ce0},
      {0x540120, 0x540140, 0x127f70}, {0x540e80, 0, 0x2580e0},
      {0x549600, 0, 0x261fb0},        {0x5c7400, 0x5c7410, 0x2aa010},
      {0x5c8890, 0, 0x2c3fc0},        {0x5ca460, 0x38cf08, 0x1e53e0},
      {0x5ca470, 0x39a2f8, 0x2e23c0}};
  u32 at = get_u32(guest::CXX_GLOBAL_DTOR_CHAIN);
  for (size_t i = std::size(records); i-- > 0;) {
    SCOPED_TRACE(testing::Message() << "record 0x" << std::hex << records[i].at);
    ASSERT_EQ(at, records[i].at);
    EXPECT_EQ(get_u32(at + guest::DTOR_REC_FUNCTION), records[i].dtor);
    EXPECT_EQ(get_u32(at + guest::DTOR_REC_OBJECT), records[i].object);
    at = get_u32(at + guest::DTOR_REC_NEXT);
  }
  EXPECT_EQ(at, 0u);  // the first record registered ends the chain
}

TEST_F(StaticInitTest, GlobalObjectsGetTheirOwnStores) {
  // Garbage where the section stores, so that every store shows.
  for (u32 a : {0x3b92c0u, 0x3a94e0u, 0x3acb88u, 0x3acb98u, 0x522590u, 0x5225a0u, 0x5ca0a0u,
                0x5ca0b0u})
    put_words(a, {0xdead, 0xdead, 0xdead, 0x1234});
  put_words(0x3eef80, {1, 1, 1, 1});
  put_words(0x3a7ec0, {7, 7, 7, 7, 7, 7, 7, 7});
  put_u32(0x3c502c, 0x77);
  put_u32(0x3bb610 + 544, 0x77);  // the lexer's keyword count
  for (u32 k = 0; k < guest::GSM_AREA_BYTES; k += 4) put_u32(guest::GSMEM_AREA + k, 0xdead);
  run_section();

  // The GS memory area built empty: the whole memory one work area, split into two halves.
  EXPECT_EQ(get_u32(guest::GSMEM_AREA + guest::GSM_TRANSIENT_COUNT), 0u);
  EXPECT_EQ(get_u32(guest::GSMEM_AREA + guest::GSM_PERSISTENT_COUNT), 0u);
  EXPECT_EQ(get_u32(guest::GSMEM_AREA + guest::GSM_WORK_END), 0x400000u);
  EXPECT_EQ(get_u32(guest::GSMEM_AREA + guest::GSM_HALF0_END), 0x200000u);
  EXPECT_EQ(get_u32(guest::GSMEM_AREA + guest::GSM_HALF1_START), 0x200000u);

  // The pulse screen built in place: its corners take the colour bytes set just before.
  for (u32 corner : {60u, 72u, 84u, 96u}) EXPECT_EQ(get_u32(0x3ba340 + corner + 8), 0xffffffffu);
  EXPECT_EQ(get_f32(0x3ba340 + 16), 255.0f);
  EXPECT_EQ(get_vec4(0x3a7ec0), (test::Vec4{0.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(get_vec4(0x3a7ed0), (test::Vec4{0.0f, -24.0f, 4.0f, 0.0f}));
  const std::map<u32, u32> words = {
      {0x3a9e90, 0x393170}, {0x3a9e94, 0},        {0x3a9e98, 0},        {0x399818, 0x393440},
      {0x3bb610, 0x394d10}, {0x3c502c, 0},        {0x399a4c, 0xffffffff}, {0x3cfdf0, 0x395050},
      {0x3cfe80, 0x3950a0}, {0x3cff00, 0x3950a0}, {0x3811b0, 0x395180}, {0x399bd8, 0xff000000},
      {0x3eef80, 0},        {0x3eef84, 0},        {0x3eef88, 0},        {0x3eef8c, 0},
      {0x389990, 0xffdda610}, {0x39a2b8, 0xffffffff}, {0x38cf08, 0x395180},
      {0x5c787c, 0x396560}, {0x5c7880, 2}};  // the menu base member keeps its +4
  for (auto [a, v] : words) EXPECT_EQ(get_u32(a), v) << std::hex << a;
  // The named-variable table is a lexer underneath its own class table.
  EXPECT_EQ(get_u32(0x3bb610 + 544), 0u);
  // Empty lists: the three header words cleared, the word after them untouched.
  for (u32 a : {0x3b92c0u, 0x3a94e0u, 0x3acb88u, 0x3acb98u, 0x522590u, 0x5225a0u, 0x5ca0a0u,
                0x5ca0b0u}) {
    for (u32 k = 0; k < 12; k += 4) EXPECT_EQ(get_u32(a + k), 0u) << std::hex << a + k;
    EXPECT_EQ(get_u32(a + 12), 0x1234u) << std::hex << a;
  }
  // Every ScreenFade the section builds has its scale 1.0.
  std::vector<u32> fades = {0x3bb5d8, 0x5c65a0, 0x5c73c0, 0x5ca320, 0x5ca340, 0x5ca360};
  for (u32 k = 0; k < 16; ++k) fades.push_back(0x3ba3b8 + 52 * k);
  for (u32 f : fades) EXPECT_EQ(get_f32(f + 8), 1.0f) << std::hex << f;
  EXPECT_EQ(get_u32(0x3ba3b8 + 52 * 16 + 8), 0u);  // no seventeenth fade
}

TEST_F(StaticInitTest, MatricesOfTheArrayInitialisers) {
  run_section();
  const test::Mat4 identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  const test::Mat4 swap_yz = {{{1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}};
  const test::Mat4 catmull_rom = {{{-0.5f, 1.5f, -1.5f, 0.5f},
                                   {1.0f, -2.5f, 2.0f, -0.5f},
                                   {-0.5f, 0.0f, 0.5f, 0.0f},
                                   {0.0f, 1.0f, 0.0f, 0.0f}}};
  EXPECT_EQ(get_mat4(0x51d1a0), identity);
  EXPECT_EQ(get_mat4(0x53bc90), swap_yz);
  EXPECT_EQ(get_mat4(0x5400e0), swap_yz);
  EXPECT_EQ(get_mat4(0x3837e0), catmull_rom);
  EXPECT_EQ(get_vec4(0x4bc6d0), (test::Vec4{0, 0, 0, 0}));
  // The matrices were passed through the stack below the caller's frame, which is restored.
  EXPECT_EQ(reg_u32(ctx, R_SP), 0x1fff000u);
}

TEST_F(StaticInitTest, InterpolationWeightsFollowTheGuestArithmetic) {
  struct Case {
    std::array<f32, 4> nodes;
    std::array<u32, 4> want;  // bits
  };
  const Case cases[] = {
      // Nodes -1, 0, 1, 2: the weights are -1/6, 1/2, -1/2, 1/6.
      {{-1.0f, 0.0f, 1.0f, 2.0f},
       {f32_bits(1.0f / ((-3.0f) * ((-2.0f) * (-1.0f)))),
        f32_bits(1.0f / ((-2.0f) * (1.0f * -1.0f))), f32_bits(1.0f / ((-1.0f) * (1.0f * 2.0f))),
        f32_bits(1.0f / (1.0f * (2.0f * 3.0f)))}},
      // Two equal nodes: division by a zero product gives the largest finite value, signed by
      // the zero's sign; the other weights still come out.
      {{1.0f, 1.0f, 2.0f, 3.0f},
       {0x7f7fffff, 0x7f7fffff, f32_bits(1.0f / ((-1.0f) * (1.0f * 1.0f))),
        f32_bits(1.0f / (1.0f * (2.0f * 2.0f)))}},
  };
  for (const Case& k : cases) {
    for (u32 i = 0; i < 4; ++i) put_f32(0x35e2e0 + 4 * i, k.nodes[i]);
    call<void>(0x3916c0);
    for (u32 i = 0; i < 4; ++i)
      EXPECT_EQ(get_u32(0x5c5430 + 4 * i), k.want[i]) << k.nodes[0] << " weight " << i;
  }
}

// The element constructors and exit destroys that the section names by guest address, reached
// at those addresses through the function table (no stand-ins): each does its own work.
using SectionEntries = test::GuestTest;

TEST_F(SectionEntries, ElementConstructorsAndExitDestroysDoTheirWork) {
  constexpr u32 BLOCK = 0x700000;
  // (node, flag) of each destructor call, the real destructor run after it is noted.
  std::vector<std::pair<u32, u32>> destroyed;
  const auto watch = [&](u32 dtor) {
    const GuestFn body = guest_function_find(dtor);
    ASSERT_NE(body, nullptr) << std::hex << dtor;
    on_call(dtor, [&destroyed, body](GuestContext& c) {
      destroyed.push_back({reg_u32(c, R_A0), reg_u32(c, R_A1)});
      body(c);
    });
  };
  // An exit destroy runs its node destructor on every node, last node first, with the flag -1.
  const auto expect_destroyed = [&](u32 nodes, u32 bytes, u32 count) {
    ASSERT_EQ(destroyed.size(), count);
    for (u32 i = 0; i < count; ++i) {
      EXPECT_EQ(destroyed[i].first, nodes + bytes * (count - 1 - i)) << i;
      EXPECT_EQ(destroyed[i].second, 0xffffffffu) << i;
    }
  };
  const std::vector<u32> garbage = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const auto put_garbage = [&] {
    for (u32 k = 0; k < garbage.size(); ++k) put_u32(BLOCK + 4 * k, garbage[k]);
  };
  struct Row {
    u32 entry;
    std::function<void()> check;
  };
  std::vector<Row> rows = {
      {0x2209c0,
       [&] {
         put_words(BLOCK, {9, 9, 9, 9, 9});
         EXPECT_EQ(call<u32>(0x2209c0, BLOCK, 1u), BLOCK);
         EXPECT_EQ(get_u32(BLOCK), 9u);
         for (u32 k = 4; k <= 12; k += 4) EXPECT_EQ(get_u32(BLOCK + k), 0u) << k;
         EXPECT_EQ(get_u32(BLOCK + 16), 9u);
       }},
      {0x249ce0,
       [&] {
         watch(0x249d00);
         call<void>(0x249ce0);
         expect_destroyed(guest::SCRIPT_TRACE_NODES, 16, 32);
       }},
      {0x2c3fc0,
       [&] {
         watch(0x2c3fe0);
         call<void>(0x2c3fc0);
         expect_destroyed(0x5c88a0, 96, 64);
       }},
  };
  // The empty element constructors give their element back untouched.
  for (u32 entry : {0x2434c0u, 0x2434d0u, 0x2443e0u, 0x25b3d0u, 0x262110u})
    rows.push_back({entry, [&, entry] {
                      put_garbage();
                      EXPECT_EQ(call<u32>(entry, BLOCK, 1u), BLOCK);
                      for (u32 k = 0; k < garbage.size(); ++k)
                        EXPECT_EQ(get_u32(BLOCK + 4 * k), garbage[k]) << k;
                    }});
  // The list nodes' destructor keeps a static node (the engine heap keeps blocks anyway) and
  // gives it back.
  for (u32 entry : {0x249d00u, 0x2c3fe0u})
    rows.push_back({entry, [&, entry] {
                      put_garbage();
                      for (s32 flag : {-1, 1})
                        EXPECT_EQ(call<u32>(entry, BLOCK, flag), BLOCK) << flag;
                      EXPECT_EQ(call<u32>(entry, 0u, 1), 0u);
                      for (u32 k = 0; k < garbage.size(); ++k)
                        EXPECT_EQ(get_u32(BLOCK + 4 * k), garbage[k]) << k;
                    }});
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "entry 0x" << std::hex << r.entry);
    ASSERT_NE(guest_function_find(r.entry), nullptr);
    destroyed.clear();
    r.check();
  }
}

}  // namespace static_init_test
