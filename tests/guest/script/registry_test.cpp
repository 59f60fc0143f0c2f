#include <algorithm>

#include <tuple>

#include "guest/large_object/large_object.h"
#include "guest/paths/paths.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/render/render.h"
#include "guest/small_systems/notify_list.h"
#include "guest/startup/startup.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"
#include "tests/guest/script/script_fixture.h"
#include "tests/support/low_memory.h"

namespace script_test {
namespace registry_test {

// Entries.
constexpr u32 INDEX_OF_OBJECT = 0x15f980, INDEX_OF_KEY = 0x15f9d0, STARTUP = 0x15fa10;
constexpr u32 TICK_COUNTDOWNS = 0x15fb10, GLOBAL_A = 0x15fba0, ACTIVE_COUNT = 0x15fbb0;
constexpr u32 CAMERA_FLAG_SET = 0x15fbc0, REGISTER = 0x15fc10, UNREGISTER = 0x15fd60;
constexpr u32 REPLACE = 0x15fdd0, WORD8_BY_KEY = 0x15fe40, WORD8_BY_OBJECT = 0x15fe90;
constexpr u32 OBJECT_BY_KEY = 0x15fee0, LOWEST_ACTIVE_KEY = 0x15ff20, OTHER_OBJECT = 0x15ff80;
constexpr u32 SET_GLOBAL_BYTE = 0x15ffb0, GET_GLOBAL_BYTE = 0x15ffc0, NEAREST = 0x15ffd0;
constexpr u32 NEAREST_TO_OBJECT = 0x160040, ON_KIND_EVENT = 0x160050, ON_KIND_AMOUNT = 0x1600a0;
constexpr u32 KEY_BY_WORD8 = 0x160100, IS_KIND = 0x160150, ACTIVE_BY_OBJECT = 0x1601a0;
constexpr u32 ACTIVE_BY_KEY = 0x1601e0, ACTIVATE = 0x160220, DEACTIVATE = 0x160340;
constexpr u32 SET_JOIN_DISTANCE = 0x160470, FLOAT_BY_FLAG = 0x160480, GET_STATIC_BYTE = 0x1604a0;
constexpr u32 ASSIGN_PAD = 0x1604b0, ATTACH = 0x1605d0, JOIN_TEST = 0x160750, DETACH = 0x1608b0;
constexpr u32 SLOT_CTOR = 0x160900, WORD8_BY_OBJECT_2 = 0x160940, TWO_ACTIVE = 0x160950;
constexpr u32 OBJECT_BY_KEY_2 = 0x160980, ON_KIND_EVENT_2 = 0x160990, NEAREST_2 = 0x1609d0;
constexpr u32 FIRST_ACTIVE = 0x1609f0, REPLACE_IF_KIND = 0x160a20;

// Game data the services read: the camera's default controller class (its table as the game
// holds it) and the pad device's class (its slot count and index test).
constexpr u32 PAD_TABLE = 0x712000;

// Words and records.
constexpr u32 SLOTS = 0x3ac9b0, CAMERA = 0x39985c, COUNT = 0x399860, ACTIVE = 0x399864;
constexpr u32 REQUEST_FLAG = 0x399868, JOIN_DISTANCE = 0x39917c, JOIN_ALT = 0x399188;
constexpr u32 JOIN_SELECTOR = 0x399858, STATE_PADS = 0x3aa2d0, PROFILE = 0x3aa354;
constexpr u32 PAD_DEVICE = 0x3ce450, GAME_OBJECT = 0x399500, GAME = 0x790000;
constexpr u32 DISPLAY_W = 0x3999b4, DISPLAY_H = 0x3999bc;
constexpr u32 CONTROLLED = 0x36f088, CHILD_CLASS = 0x36f100, OTHER_CLASS = 0x36f200;
constexpr u32 OBJ_A = 0x700000, OBJ_B = 0x702000, OBJ_C = 0x704000, DEF = 0x706000;
constexpr u32 VOLUME = 0x707000, RUNNER = 0x708000;
constexpr u32 ON = 0x40, OFF = 0x44;  // globals counted by the scripts' join and leave notices
constexpr u32 PLANES = 32 + 320;      // the camera's view frustum planes in the set

// The registry over the real camera director, pad device, game state, profile, script notices
// and play phase.
class Registry : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    put_words(guest::CTRL_ORBIT_TABLE, {0, 0, 0x150260, 0x14fae0, 0x14fb00, 0x150280, 0x14c780});
    put_f32(guest::DISPLAY_ASPECT, 4.0f / 3.0f);
    put_u32(PAD_DEVICE, PAD_TABLE);
    put_u32(PAD_TABLE + 60, 0x1c2bc0);
    put_u32(PAD_TABLE + 136, 0x1c3500);
    put_u32(PAD_DEVICE + 8, 0xff);
    // No world is loaded, so nothing hides an object from the camera; the segment query's VU0
    // program counts as resident.
    put_u32(guest::VU0PROG_CURRENT, u32(guest::COLL_VU0_SEGMENT));
    // a script instance that hears of key 1 joining and leaving
    put_string(guest::NOTIFY_NAME_SLOT_ON, "OnJoin");
    put_string(guest::NOTIFY_NAME_SLOT_OFF, "OnLeave");
    auto counter = [](u32 global) {
      return ScriptCode().op(Op::LOAD, s32(global), GLOBAL).op(Op::INC).op(Op::STORE, s32(global), GLOBAL).ret(1, 0);
    };
    ScriptImageDesc desc = one_class({{"OnJoin", counter(ON)}, {"OnLeave", counter(OFF)}});
    desc.globals = 32;
    img = load(desc);
    guest::notifylist_add(ctx, img.instances[0]);

    put_words(STATE_PADS, {0xffffffff, 0xffffffff});
    put_u32(GAME_OBJECT, GAME);
    put_u32(DISPLAY_W, 640);
    put_u32(DISPLAY_H, 448);
    put_words(CHILD_CLASS, {0, CONTROLLED});  // a class derived from ControlledObject
    for (u32 o : {OBJ_A, OBJ_B, OBJ_C}) {
      put_u32(o + 8, CHILD_CLASS);
      put_u32(o + 1328, 10);  // health
    }
    call<u32>(STARTUP);
    set = get_u32(CAMERA);
  }
  void place(u32 object, f32 x, f32 y, f32 z) { put_vec4(object + 112, {x, y, z, 1.0f}); }
  u32 slot(u32 i, u32 field) { return get_u32(SLOTS + 16 * i + field); }
  u32 active(u32 i) { return get_u8(SLOTS + 16 * i + 12); }
  u32 lowest_key_in_profile() { return get_u32(PROFILE + 4 + 112); }
  u32 global(u32 g) { return get_u32(img.base + g); }
  // The objects in the camera's target table that are not leaving, in table order.
  std::vector<u32> targets() {
    std::vector<u32> out;
    for (u32 i = 0; i < get_u32(set + guest::PCS_TARGET_COUNT) && i < 16; ++i)
      if (get_u32(set + guest::PCS_TARGET_OBJ + 4 * i) != 0)
        out.push_back(get_u32(set + guest::PCS_TARGET_OBJ + 4 * i));
    return out;
  }
  u32 pad_slot_of_camera() { return get_u32(set + guest::PCS_SUBJECT); }
  u32 player_left_requests() { return get_u32(guest::startup::G_REQUEST_INDEX) == 30 ? 1 : 0; }

  ScriptImage img;
  u32 set = 0;
};

TEST_F(Registry, StartupBuildsTheCamera) {
  EXPECT_NE(set, 0u);
  EXPECT_EQ(get_u32(COUNT), 0u);
  EXPECT_EQ(get_u32(ACTIVE), 0u);
  EXPECT_EQ(get_f32(JOIN_DISTANCE), 200.0f);
  // the set is built, placed at the origin with its default controller and the display's size
  EXPECT_EQ(get_u32(set + guest::PCS_ACTIVE), set + guest::PCS_DEFAULT_CTRL);
  EXPECT_EQ(get_u8(set + 3860) & 0x08, 0) << "bit 3 cleared";
  EXPECT_EQ(get_u32(guest::OBJSLOT_COUNT), 1u);
  EXPECT_EQ(get_u32(guest::OBJSLOT_ENTRY0), set) << "the set is the object table's entry 0";
  EXPECT_EQ(get_u32(guest::WORLD_STATE + guest::WS_CALLBACK), 0x15f890u);
  // again, over a registry in use
  put_u32(SLOTS, 1);
  put_u32(SLOTS + 4, OBJ_A);
  put_u32(COUNT, 1);
  put_u8(REQUEST_FLAG, 1);
  put_f32(JOIN_DISTANCE, 5.0f);
  put_u32(guest::OBJSLOT_COUNT, 0);  // the level's start empties the object table
  call<u32>(STARTUP);
  const u32 set2 = get_u32(CAMERA);
  EXPECT_NE(set2, 0u);
  EXPECT_NE(set2, set) << "a new set";
  for (u32 i = 0; i < 2; ++i)
    EXPECT_EQ(cells(SLOTS + 16 * i, 4), (std::vector<u32>{0xffffffff, 0, 0xffffffff, 0}));
  EXPECT_EQ(get_u32(COUNT), 0u);
  EXPECT_EQ(get_u8(REQUEST_FLAG), 0);
  EXPECT_EQ(get_f32(JOIN_DISTANCE), 200.0f);
  EXPECT_EQ(get_u32(guest::OBJSLOT_ENTRY0), set2);
  // the other flag bits are kept; bit 3 comes back near the end of the level start
  put_u8(set2 + 3860, 0xf7);
  call<u32>(CAMERA_FLAG_SET);
  EXPECT_EQ(get_u8(set2 + 3860), 0xff);
}

TEST_F(Registry, StartupWithoutMemoryForTheCamera) {
  put_u32(guest::WORLD_STATE + guest::WS_CALLBACK, 0);
  heap_full();
  call<void>(0x1468a0);  // the object slot table cleared first, as the modules' start-up does
  testing::internal::CaptureStderr();
  call<u32>(STARTUP);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[script] no room on the heap for the camera director (3904 bytes): what the camera "
            "sees, places or follows is left out\n");
  EXPECT_EQ(get_u32(CAMERA), 0u);
  EXPECT_EQ(get_u32(guest::OBJSLOT_COUNT), 0u) << "the object slot table holds no director";
  EXPECT_EQ(get_u32(guest::WORLD_STATE + guest::WS_CALLBACK), 0x15f890u);
  EXPECT_EQ(get_f32(JOIN_DISTANCE), 200.0f);
  // the registry still works; camera calls are left out
  put_u32(STATE_PADS, 0);
  call<u32>(REGISTER, OBJ_A, 0);
  EXPECT_EQ(active(0), 1u);
  EXPECT_EQ(get_u32(set + guest::PCS_TARGET_COUNT), 0u) << "the old set is not touched";
  place(OBJ_B, 5.0f, 0.0f, 0.0f);
  EXPECT_EQ(call<u32>(JOIN_TEST, OBJ_B), 0u);
  call<u32>(CAMERA_FLAG_SET);
}

// A heap with room for the 3904-byte camera director but not for its orbit controller's 80-byte
// default record: the director is made and placed without the record (one line), nothing is
// written or read at the page at address 0 (the record's world-item cell +52 is 0x34 there), and
// the default controller's cells read 0.
TEST_F(Registry, StartupWithRoomForTheDirectorButNotItsDefaultRecord) {
  put_u32(HEAP_FREE_WORD, 3904 + 16);  // the set, and the heap's reserve
  call<void>(0x1468a0);
  test::low_page_plant();
  testing::internal::CaptureStderr();
  call<u32>(STARTUP);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "[camera] no room on the heap for the orbit controller's default record (80 "
                 "bytes): it runs without it\n");
  const u32 director = get_u32(CAMERA);
  ASSERT_NE(director, 0u);
  EXPECT_EQ(get_u32(guest::OBJSLOT_ENTRY0), director);
  EXPECT_EQ(get_u32(director + guest::PCS_ACTIVE), director + guest::PCS_DEFAULT_CTRL);
  EXPECT_EQ(get_u32(director + guest::PCS_DEFAULT_CTRL + guest::CTRLB_PARAMS), 0u);
  EXPECT_EQ(call<s32>(0x150280, director + guest::PCS_DEFAULT_CTRL), 0);  // its world item
  EXPECT_EQ(test::low_page_written(), test::LOW_BYTES);
}

TEST_F(Registry, LookupsOfAnEmptyRegistry) {
  struct Case {
    u32 entry;
    u32 arg;
    u32 want;
  } cases[] = {
      {INDEX_OF_OBJECT, 0, 0xffffffff}, {INDEX_OF_OBJECT, OBJ_A, 0xffffffff},
      {INDEX_OF_KEY, 0, 0xffffffff},    {INDEX_OF_KEY, 0xffffffff, 0},  // an empty slot's key
      {WORD8_BY_KEY, 5, 0xffffffff},    {WORD8_BY_OBJECT, OBJ_A, 0xffffffff},
      {WORD8_BY_OBJECT_2, OBJ_A, 0xffffffff}, {OBJECT_BY_KEY, 0, 0}, {OBJECT_BY_KEY_2, 1, 0},
      {ACTIVE_BY_KEY, 5, 0},            {ACTIVE_BY_OBJECT, OBJ_A, 0},
      {KEY_BY_WORD8, 3, 0xffffffff},    {LOWEST_ACTIVE_KEY, 0, 0xffffffff},
      {FIRST_ACTIVE, 0, 0},             {NEAREST, OBJ_A + 112, 0}, {NEAREST_2, OBJ_A + 112, 0},
      {GLOBAL_A, 0, 0},                 {ACTIVE_COUNT, 0, 0}, {TWO_ACTIVE, 0, 0},
  };
  for (const Case& k : cases) EXPECT_EQ(call<u32>(k.entry, k.arg), k.want) << std::hex << k.entry;
}

TEST_F(Registry, RegisteringUnderAKeyWithAPadActivatesIt) {
  put_u32(STATE_PADS + 4, 1);  // the game state holds pad 1 for key 1
  call<u32>(REGISTER, OBJ_A, 1);
  EXPECT_EQ(cells(SLOTS, 3), (std::vector<u32>{1, OBJ_A, 1}));
  EXPECT_EQ(active(0), 1u);
  EXPECT_EQ(get_u32(COUNT), 1u);
  EXPECT_EQ(get_u32(ACTIVE), 1u);
  EXPECT_EQ(get_u32(PAD_DEVICE + 8), 0xfdu);  // pad 1 disabled
  EXPECT_EQ(lowest_key_in_profile(), 1u);
  EXPECT_EQ(global(ON), 1u) << "the scripts heard key 1 join";
  EXPECT_EQ(pad_slot_of_camera(), PAD_DEVICE + 28 + 48 * 1);  // the camera reads its pad
  EXPECT_EQ(targets(), std::vector<u32>{OBJ_A});
  EXPECT_EQ(call<u32>(KEY_BY_WORD8, 1), 1u);
  EXPECT_EQ(call<u32>(WORD8_BY_KEY, 1), 1u);
  EXPECT_EQ(call<u32>(ACTIVE_BY_OBJECT, OBJ_A), 1u);
}

TEST_F(Registry, RegistrationLimits) {
  for (s32 key : {-1, 2}) call<u32>(REGISTER, OBJ_A, key);
  EXPECT_EQ(get_u32(COUNT), 0u);
  call<u32>(REGISTER, OBJ_A, 0);
  call<u32>(REGISTER, OBJ_B, 1);
  EXPECT_EQ(get_u32(COUNT), 2u);
  EXPECT_EQ(active(0) + active(1), 0u);  // no pads in the game state
  // a third object under a taken key replaces the one registered there
  call<u32>(REGISTER, OBJ_C, 1);
  EXPECT_EQ(slot(1, 4), OBJ_C);
  EXPECT_EQ(slot(1, 0), 1u);
  EXPECT_EQ(get_u32(COUNT), 2u);
  EXPECT_TRUE(targets().empty()) << "inactive objects are no camera targets";
  EXPECT_EQ(call<u32>(INDEX_OF_OBJECT, OBJ_B), 0xffffffffu);
  EXPECT_EQ(call<u32>(OTHER_OBJECT, OBJ_A), OBJ_C);
  EXPECT_EQ(call<u32>(OTHER_OBJECT, OBJ_C), OBJ_A);
  EXPECT_EQ(call<u32>(OTHER_OBJECT, OBJ_B), OBJ_A);
}

TEST_F(Registry, ActivationOrderPicksTheLead) {
  put_u32(STATE_PADS + 4, 1);
  call<u32>(REGISTER, OBJ_A, 0);
  call<u32>(REGISTER, OBJ_B, 1);
  EXPECT_EQ(call<u32>(FIRST_ACTIVE), OBJ_B);
  EXPECT_EQ(pad_slot_of_camera(), PAD_DEVICE + 28 + 48 * 1);
  // key 0 joins: it leads and the camera follows its pad; key 1 stays a target
  EXPECT_EQ(call<u32>(ACTIVATE, 0, 0), 1u);
  EXPECT_EQ(call<u32>(ACTIVATE, 0, 0), 0u);  // already active
  EXPECT_EQ(call<u32>(ACTIVATE, 5, 0), 0u);  // no such key
  EXPECT_EQ(call<u32>(FIRST_ACTIVE), OBJ_A);
  EXPECT_EQ(call<u32>(LOWEST_ACTIVE_KEY), 0u);
  EXPECT_EQ(call<u32>(TWO_ACTIVE), 1u);
  EXPECT_EQ(pad_slot_of_camera(), PAD_DEVICE + 28);
  EXPECT_EQ(targets(), (std::vector<u32>{OBJ_B, OBJ_A}));
  EXPECT_EQ(get_u32(STATE_PADS), 0u);
  EXPECT_EQ(get_u32(PAD_DEVICE + 8), 0xfdu);  // key 0's pad keeps its enable bit
  EXPECT_EQ(global(ON), 1u);  // only key 1 notifies
  EXPECT_EQ(lowest_key_in_profile(), 0u);
}

TEST_F(Registry, DeactivationReleasesOnlyKey1FromTheCamera) {
  put_words(STATE_PADS, {0, 1});
  call<u32>(REGISTER, OBJ_A, 0);
  call<u32>(REGISTER, OBJ_B, 1);
  EXPECT_EQ(call<u32>(DEACTIVATE, 0), 1u);
  EXPECT_EQ(call<u32>(DEACTIVATE, 0), 0u);
  EXPECT_EQ(player_left_requests(), 0u);
  EXPECT_EQ(global(OFF), 0u);
  EXPECT_EQ(targets(), (std::vector<u32>{OBJ_A, OBJ_B}));
  EXPECT_EQ(slot(0, 8), 0xffffffffu);
  EXPECT_EQ(get_u32(STATE_PADS), 0u);  // the game state keeps the key's pad
  EXPECT_EQ(lowest_key_in_profile(), 1u);
  EXPECT_EQ(call<u32>(DEACTIVATE, 1), 1u);
  EXPECT_EQ(targets(), std::vector<u32>{OBJ_A});
  EXPECT_EQ(get_u32(PAD_DEVICE + 8), 0xffu);  // pad 1 enabled again
  EXPECT_EQ(player_left_requests(), 1u) << "the play phase shows that a player left";
  EXPECT_EQ(get_f32(guest::startup::G_REQUEST_SECONDS), 3.0f);
  EXPECT_EQ(global(OFF), 1u);
  EXPECT_EQ(get_u32(ACTIVE), 0u);
  EXPECT_EQ(lowest_key_in_profile(), 0xffffffffu);
  // an object without health leaves without the play phase's notice
  put_u32(guest::startup::G_REQUEST_INDEX, 0);
  call<u32>(ACTIVATE, 1, 1);
  put_u32(OBJ_B + 1328, 0);
  call<u32>(DEACTIVATE, 1);
  EXPECT_EQ(player_left_requests(), 0u);
  EXPECT_EQ(global(OFF), 2u);
}

TEST_F(Registry, UnregisterDeactivatesByTheObjectsKey) {
  put_words(STATE_PADS, {0xffffffff, 1});
  put_u32(OBJ_B + 3540, 1);
  call<u32>(REGISTER, OBJ_A, 0);
  call<u32>(REGISTER, OBJ_B, 1);
  call<u32>(UNREGISTER, OBJ_B);
  EXPECT_EQ(get_u32(COUNT), 1u);
  EXPECT_EQ(get_u32(ACTIVE), 0u);
  EXPECT_EQ(cells(SLOTS + 16, 4), (std::vector<u32>{0xffffffff, 0, 0xffffffff, 0}));
  EXPECT_EQ(global(OFF), 1u);
  call<u32>(UNREGISTER, OBJ_C);  // not registered
  call<u32>(UNREGISTER, 0);
  EXPECT_EQ(get_u32(COUNT), 1u);
}

TEST_F(Registry, AssigningAPadHeldByTheOtherKeySwaps) {
  put_words(STATE_PADS, {0, 1});
  call<u32>(REGISTER, OBJ_A, 0);
  call<u32>(REGISTER, OBJ_B, 1);
  EXPECT_EQ(call<u32>(ASSIGN_PAD, 0, 1), 1u);
  EXPECT_EQ(cells(STATE_PADS, 2), (std::vector<u32>{1, 0}));
  EXPECT_EQ(slot(0, 8), 1u);
  EXPECT_EQ(slot(1, 8), 0u);
  EXPECT_EQ(call<u32>(ASSIGN_PAD, 1, 5), 1u);  // a free pad: no swap
  EXPECT_EQ(cells(STATE_PADS, 2), (std::vector<u32>{1, 5}));
  EXPECT_EQ(slot(1, 8), 5u);
  EXPECT_EQ(call<u32>(ASSIGN_PAD, 0, -1), 0u);
  EXPECT_EQ(call<u32>(ASSIGN_PAD, 2, 1), 0u);
  EXPECT_EQ(cells(STATE_PADS, 2), (std::vector<u32>{1, 5}));
}

TEST_F(Registry, NearestComparesPlanarDistance) {
  call<u32>(REGISTER, OBJ_A, 0);
  call<u32>(REGISTER, OBJ_B, 1);
  const u32 point = SCRATCH;
  put_vec4(point, {0.0f, 0.0f, 0.0f, 0.0f});
  place(OBJ_A, 3.0f, 4.0f, 0.0f);
  place(OBJ_B, -4.0f, 3.0f, 0.0f);
  EXPECT_EQ(call<u32>(NEAREST, point), OBJ_A);  // a tie: slot 0
  place(OBJ_A, 1.0f, 0.0f, 0.0f);
  place(OBJ_B, 0.0f, 0.0f, 50.0f);  // differs only in z: distance 0
  EXPECT_EQ(call<u32>(NEAREST_2, point), OBJ_B);
  place(OBJ_C, 0.9f, 0.0f, 0.0f);
  EXPECT_EQ(call<u32>(NEAREST_TO_OBJECT, OBJ_C), OBJ_A);
  EXPECT_EQ(call<u32>(0x1609e0u, OBJ_C), OBJ_A);
}

TEST_F(Registry, JoinTest) {
  put_u32(STATE_PADS, 0);
  call<u32>(REGISTER, OBJ_A, 0);  // the lead
  place(OBJ_A, 10.0f, 20.0f, 30.0f);
  // the camera's frustum: plane 0 alone decides what is in view
  for (u32 k = 0; k < 96; k += 4) put_u32(set + PLANES + k, 0);
  put_vec4(set + guest::CAMERA_POSITION, {10.0f, 20.0f, 100.0f, 1.0f});
  struct Case {
    const char* name;
    test::Vec4 p;
    bool outside_view;
    u32 want;
  } cases[] = {
      {"on the lead, out of view", {10.0f, 20.0f, 30.0f, 7.0f}, true, 1},
      {"out of view", {15.0f, 20.0f, 30.0f, 1.0f}, true, 0},
      {"too far", {10.0f, 230.0f, 30.0f, 1.0f}, false, 0},
      {"at the join distance", {10.0f, 220.0f, 30.0f, 1.0f}, false, 1},
      {"in view, near and nothing in between", {15.0f, 20.0f, 30.0f, 1.0f}, false, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    put_vec4(OBJ_B + 112, k.p);
    put_f32(set + PLANES + 12, k.outside_view ? 100.0f : 0.0f);  // plane 0's w
    EXPECT_EQ(call<u32>(JOIN_TEST, OBJ_B), k.want);
  }
  // the alternative distance while its selector is set
  put_f32(JOIN_ALT, 1.0f);
  put_u8(JOIN_SELECTOR, 1);
  EXPECT_EQ(call<f32>(FLOAT_BY_FLAG), 1.0f);
  EXPECT_EQ(call<u32>(JOIN_TEST, OBJ_B), 0u);
  put_u8(JOIN_SELECTOR, 0);
  call<u32>(SET_JOIN_DISTANCE, 3.0f);
  EXPECT_EQ(call<f32>(FLOAT_BY_FLAG), 3.0f);
  // no lead: anything joins
  call<u32>(DEACTIVATE, 0);
  EXPECT_EQ(call<u32>(JOIN_TEST, OBJ_B), 1u);
}

TEST_F(Registry, CameraTargetsTakeTheDefinitionsFloats) {
  put_words(STATE_PADS, {0, 1});
  put_u32(OBJ_B + 476, DEF);
  put_f32(DEF + 164, 3.0f);
  put_f32(DEF + 168, 5.0f);
  put_u32(DEF + 172, 0x41200000);
  // B's collision volume, made and added to B as the object's set-up does.
  guest::volume_element_init(ctx, VOLUME);
  guest::obj_add_component(ctx, OBJ_B, VOLUME);
  put_u32(OBJ_B + 340, VOLUME);
  // The volume is its owner's component, as a volume is made: its fade part (+32) names it.
  put_u32(VOLUME + guest::CVOL_FADE_HANDLE + guest::APP_COMPONENT, VOLUME);
  put_u32(VOLUME + guest::COMP_OWNER, OBJ_B);
  place(OBJ_A, 0.0f, 0.0f, 0.0f);
  place(OBJ_B, 1.0f, 0.0f, 0.0f);
  call<u32>(REGISTER, OBJ_A, 0);
  const u32 lead_pad_slot = pad_slot_of_camera();
  put_u8(VOLUME + guest::CVOL_FADE_ON, 7);
  call<u32>(REGISTER, OBJ_B, 1);  // activation adds without the join test
  ASSERT_EQ(targets(), (std::vector<u32>{OBJ_A, OBJ_B}));
  EXPECT_EQ(get_f32(set + guest::PCS_TARGET_RADIUS_H + 4), 2.5f);
  EXPECT_EQ(get_f32(set + guest::PCS_TARGET_RADIUS_V + 4), 1.5f);
  EXPECT_EQ(get_u32(set + guest::PCS_TARGET_KIND + 4), 1u);
  EXPECT_EQ(get_vec4(set + guest::PCS_TARGET_OFFSET + 16), (test::Vec4{0, 0, 10.0f, 0}));
  EXPECT_EQ(get_u8(VOLUME + guest::CVOL_FADE_ON), 0) << "the volume does not fade";
  EXPECT_EQ(pad_slot_of_camera(), lead_pad_slot);  // not the lead
  EXPECT_EQ(call<u32>(DETACH, OBJ_B), 1u);
  EXPECT_EQ(targets(), std::vector<u32>{OBJ_A});
  EXPECT_EQ(get_u8(VOLUME + guest::CVOL_FADE_ON), 1) << "the volume fades again";
  // a replacement that fails the join test (out of view) is refused
  put_u32(set + guest::PCS_TARGET_COUNT, 1);
  for (u32 k = 0; k < 96; k += 4) put_u32(set + PLANES + k, 0);
  put_f32(set + PLANES + 12, 100.0f);
  place(OBJ_C, 5.0f, 0.0f, 0.0f);
  put_u32(OBJ_C + 8, CONTROLLED);
  call<u32>(REPLACE_IF_KIND, OBJ_B, OBJ_C);
  EXPECT_EQ(slot(1, 4), OBJ_C);
  EXPECT_EQ(call<u32>(ATTACH, OBJ_C, 1), 0u);
  EXPECT_EQ(call<u32>(ATTACH, OBJ_C, 0), 1u);
  EXPECT_EQ(call<u32>(ATTACH, 0x7f0000u, 1), 1u);  // not registered: nothing to do
  // no replacement unless both are controlled objects
  put_u32(OBJ_A + 8, OTHER_CLASS);
  call<u32>(REPLACE_IF_KIND, OBJ_C, OBJ_A);
  EXPECT_EQ(slot(1, 4), OBJ_C);
  call<u32>(REPLACE, OBJ_A, OBJ_B);  // any objects through the plain form
  EXPECT_EQ(slot(0, 4), OBJ_B);
}

TEST_F(Registry, KindTestAndPerKeyStatistics) {
  put_words(OTHER_CLASS, {0, 0});
  put_u32(OBJ_C + 8, OTHER_CLASS);
  EXPECT_EQ(call<u32>(IS_KIND, OBJ_A), 1u);
  EXPECT_EQ(call<u32>(IS_KIND, OBJ_C), 0u);
  EXPECT_EQ(call<u32>(IS_KIND, 0), 0u);
  put_u32(OBJ_C + 8, 0);
  EXPECT_EQ(call<u32>(IS_KIND, OBJ_C), 0u);
  put_u32(OBJ_C + 8, CONTROLLED);
  EXPECT_EQ(call<u32>(IS_KIND, OBJ_C), 1u);
  put_u32(OBJ_C + 8, OTHER_CLASS);

  call<u32>(REGISTER, OBJ_A, 0);
  call<u32>(REGISTER, OBJ_B, 1);
  EXPECT_EQ(call<u32>(ON_KIND_EVENT_2, OBJ_A), OBJ_B);
  EXPECT_EQ(call<u32>(ON_KIND_EVENT_2, OBJ_C), 0u);
  put_u32(PROFILE, 2);  // the current entry
  const u32 entry = PROFILE + 4 + 128 * 2;
  put_u32(OBJ_B + 3540, 1);
  call<u32>(ON_KIND_EVENT, OBJ_B);
  call<u32>(ON_KIND_EVENT, OBJ_B);
  call<u32>(ON_KIND_EVENT, OBJ_C);
  call<u32>(ON_KIND_AMOUNT, OBJ_B, 2.5f);
  call<u32>(ON_KIND_AMOUNT, OBJ_C, 2.5f);
  EXPECT_EQ(get_u32(entry + 16 + 4), 2u);
  EXPECT_EQ(get_f32(entry + 32 + 4), 2.5f);
  EXPECT_EQ(get_u32(entry + 16), 0u);
}

TEST_F(Registry, RestartTicksTheCountdownOfObjectsInState22) {
  call<u32>(REGISTER, OBJ_A, 0);
  call<u32>(REGISTER, OBJ_B, 1);
  // each object's state machine and the record at +2336 whose packed counter (+32, top byte)
  // the restart ticks down
  constexpr u32 RECORD_A = 0x7a0000, RECORD_B = 0x7b0000;
  for (auto [o, runner, kind, record] :
       {std::tuple{OBJ_A, RUNNER, 22u, RECORD_A}, std::tuple{OBJ_B, RUNNER + 0x40, 21u, RECORD_B}}) {
    put_u32(o + guest::LO_RUNNER, runner);
    put_u32(runner + guest::LORUNNER_STATE, runner + 0x20);
    put_u32(runner + 0x20 + guest::LOSTATE_KIND, kind);
    put_u32(o + guest::LO_WORD2336, record);
    put_u32(record + 32, 0x03000005);
  }
  call<u32>(TICK_COUNTDOWNS);
  EXPECT_EQ(get_u32(RECORD_A + 32), 0x02000005u);
  EXPECT_EQ(get_u32(RECORD_B + 32), 0x03000005u) << "not in state 22";
  put_u32(OBJ_A + guest::LO_WORD2336, 0);  // no record
  call<u32>(TICK_COUNTDOWNS);
  EXPECT_EQ(get_u32(RECORD_A + 32), 0x02000005u);
}

TEST_F(Registry, SlotsAndBytes) {
  const u32 s = SCRATCH;
  put_words(s, {1, 2, 3, 0x01010101});
  EXPECT_EQ(call<u32>(SLOT_CTOR, s, 1), s);
  EXPECT_EQ(cells(s, 4), (std::vector<u32>{0xffffffff, 0, 0xffffffff, 0x01010100}));
  call<u32>(SET_GLOBAL_BYTE, 0x1ff);
  EXPECT_EQ(call<u32>(GET_GLOBAL_BYTE), 0xffu);
  put_u8(0x399180, 0x80);
  EXPECT_EQ(call<u32>(GET_STATIC_BYTE), 0x80u);
}

}  // namespace registry_test
}  // namespace script_test
