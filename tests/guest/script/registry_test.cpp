#include <algorithm>

#include "tests/guest/script/native_fixture.h"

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

// Services (stand-ins).
constexpr u32 CTRL_SET_CONSTRUCT = 0x14b610, CTRL_PLACE = 0x14b860, CTRL_SYNC = 0x14b930;
constexpr u32 CTRL_SET_PAD_SLOT = 0x14c010, CTRL_TARGET_ADD = 0x14c020;
constexpr u32 CTRL_TARGET_RELEASE = 0x14c220, OBJSLOT_ADD = 0x146810, OBJSLOT_GET = 0x146850;
constexpr u32 WORLD_SET_CALLBACK = 0x224200, COLL_QUERY_SEGMENT = 0x225c90;
constexpr u32 COUNTDOWN_TICK = 0x2268f0, REC_COMP2_INIT = 0x23cae0, CAMERA_GET_VEC = 0x24e450;
constexpr u32 PAD_GET_SLOT = 0x1c29f0, PAD_SET_ENABLED = 0x1c30d0;
constexpr u32 NOTIFY_ACTIVATE = 0x2e4780, NOTIFY_DEACTIVATE = 0x2e47e0;
constexpr u32 PLAYER_LEAVE = 0x127900, LOBJ_STATE_CODE = 0x176010, LOBJ_WORD2336 = 0x16bdf0;

// Words and records.
constexpr u32 SLOTS = 0x3ac9b0, CAMERA = 0x39985c, COUNT = 0x399860, ACTIVE = 0x399864;
constexpr u32 REQUEST_FLAG = 0x399868, JOIN_DISTANCE = 0x39917c, JOIN_ALT = 0x399188;
constexpr u32 JOIN_SELECTOR = 0x399858, STATE_PADS = 0x3aa2d0, PROFILE = 0x3aa354;
constexpr u32 PAD_DEVICE = 0x3ce450, GAME_OBJECT = 0x399500, GAME = 0x790000;
constexpr u32 DISPLAY_W = 0x3999b4, DISPLAY_H = 0x3999bc;
constexpr u32 CONTROLLED = 0x36f088, CHILD_CLASS = 0x36f100, OTHER_CLASS = 0x36f200;
constexpr u32 OBJ_A = 0x700000, OBJ_B = 0x702000, OBJ_C = 0x704000, DEF = 0x706000;
constexpr u32 VOLUME = 0x707000;

class Registry : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    for (u32 a : {CTRL_SET_CONSTRUCT, CTRL_PLACE, CTRL_SYNC, OBJSLOT_ADD, WORLD_SET_CALLBACK,
                  COUNTDOWN_TICK, REC_COMP2_INIT, NOTIFY_ACTIVATE, NOTIFY_DEACTIVATE,
                  PLAYER_LEAVE, CTRL_TARGET_RELEASE})
      stub(a);
    stub(OBJSLOT_GET, [](GuestContext&) { return mem_load32(CAMERA); });
    stub(CTRL_SET_PAD_SLOT, [](GuestContext& c) {
      mem_store32(reg_u32(c, R_A0) + 3788, reg_u32(c, R_A1));
      return 0u;
    });
    stub(CTRL_TARGET_ADD, [this](GuestContext& c) {
      const u32 o = reg_u32(c, R_A1);
      if (std::find(targets.begin(), targets.end(), o) == targets.end()) targets.push_back(o);
      offset_z = get_u32(reg_u32(c, R_A2) + 8);
      return 0u;
    });
    on_call(CTRL_TARGET_RELEASE, [this](GuestContext& c) {
      seen.push_back({CTRL_TARGET_RELEASE, {reg_u32(c, R_A0), reg_u32(c, R_A1)}, {}});
      targets.erase(std::remove(targets.begin(), targets.end(), reg_u32(c, R_A1)), targets.end());
    });
    // the pad device as its module keeps it (the game state and profile are the real ones)
    stub(PAD_GET_SLOT,
         [](GuestContext& c) { return reg_u32(c, R_A0) + 28 + 48 * reg_u32(c, R_A2); });
    stub(PAD_SET_ENABLED, [](GuestContext& c) {
      const u32 bit = 1u << reg_u32(c, R_A1), mask = mem_load32(PAD_DEVICE + 8);
      mem_store32(PAD_DEVICE + 8, reg_u32(c, R_A2) ? mask | bit : mask & ~bit);
      return 0u;
    });
    stub(CAMERA_GET_VEC, [](GuestContext& c) {
      for (u32 k = 0; k < 16; k += 4)
        mem_store32(reg_u32(c, R_A0) + k, mem_load32(reg_u32(c, R_A1) + 1680 + k));
      return 0u;
    });
    stub(COLL_QUERY_SEGMENT, [this](GuestContext& c) {
      query.clear();
      for (u32 k = 0; k < 160; k += 4) query.push_back(get_u32(reg_u32(c, R_A0) + k));
      mem_store32(reg_u32(c, R_A0) + 148, hit);
      return 0u;
    });
    stub(LOBJ_STATE_CODE, [](GuestContext& c) { return mem_load32(reg_u32(c, R_A0) + 0x900); });
    stub(LOBJ_WORD2336, [](GuestContext& c) { return mem_load32(reg_u32(c, R_A0) + 2336); });

    put_words(STATE_PADS, {0xffffffff, 0xffffffff});
    put_u32(PAD_DEVICE + 8, 0xff);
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
    seen.clear();
  }
  void place(u32 object, f32 x, f32 y, f32 z) { put_vec4(object + 112, {x, y, z, 1.0f}); }
  u32 slot(u32 i, u32 field) { return get_u32(SLOTS + 16 * i + field); }
  u32 active(u32 i) { return get_u8(SLOTS + 16 * i + 12); }
  u32 lowest_key_in_profile() { return get_u32(PROFILE + 4 + 112); }

  u32 set = 0;
  u32 hit = 0;
  u32 offset_z = 0;
  std::vector<u32> targets;
  std::vector<u32> query;
};

TEST_F(Registry, StartupBuildsTheCamera) {
  EXPECT_NE(set, 0u);
  EXPECT_EQ(get_u32(COUNT), 0u);
  EXPECT_EQ(get_u32(ACTIVE), 0u);
  EXPECT_EQ(get_f32(JOIN_DISTANCE), 200.0f);
  // again, over a registry in use
  put_u32(SLOTS, 1);
  put_u32(SLOTS + 4, OBJ_A);
  put_u32(COUNT, 1);
  put_u8(REQUEST_FLAG, 1);
  on_call(CTRL_SET_CONSTRUCT, [this](GuestContext& c) {  // the controller state's flags
    seen.push_back({CTRL_SET_CONSTRUCT, {reg_u32(c, R_A0)}, {}});
    put_u8(reg_u32(c, R_A0) + 3860, 0xff);
  });
  put_f32(JOIN_DISTANCE, 5.0f);
  call<u32>(STARTUP);
  const u32 set2 = get_u32(CAMERA);
  EXPECT_NE(set2, 0u);
  for (u32 i = 0; i < 2; ++i)
    EXPECT_EQ(cells(SLOTS + 16 * i, 4), (std::vector<u32>{0xffffffff, 0, 0xffffffff, 0}));
  EXPECT_EQ(get_u32(COUNT), 0u);
  EXPECT_EQ(get_u8(REQUEST_FLAG), 0);
  EXPECT_EQ(get_f32(JOIN_DISTANCE), 200.0f);
  ASSERT_EQ(calls_to(CTRL_SET_CONSTRUCT).size(), 1u);
  EXPECT_EQ(calls_to(CTRL_SET_CONSTRUCT)[0].a[0], set2);
  ASSERT_EQ(calls_to(CTRL_PLACE).size(), 1u);
  EXPECT_EQ(calls_to(CTRL_PLACE)[0].a[0], set2);
  EXPECT_EQ(calls_to(CTRL_PLACE)[0].a[2], 0u);
  const ServiceCall sync = calls_to(CTRL_SYNC)[0];
  EXPECT_EQ(std::vector<u32>(sync.a, sync.a + 6), (std::vector<u32>{set2, 640, 448, 0, 0, 2}));
  EXPECT_EQ(get_u8(set2 + 3860), 0xf7);  // bit 3 cleared, the others kept
  EXPECT_EQ(calls_to(OBJSLOT_ADD)[0].a[0], set2);
  EXPECT_EQ(calls_to(WORLD_SET_CALLBACK)[0].a[0], 0x15f890u);
  // the flag comes back near the end of the level start
  call<u32>(CAMERA_FLAG_SET);
  EXPECT_EQ(get_u8(set2 + 3860), 0xff);
}

TEST_F(Registry, StartupWithoutMemoryForTheCamera) {
  heap_full();
  call<u32>(STARTUP);
  EXPECT_EQ(get_u32(CAMERA), 0u);
  EXPECT_TRUE(calls_to(CTRL_SET_CONSTRUCT).empty());
  EXPECT_TRUE(calls_to(CTRL_PLACE).empty());
  EXPECT_EQ(calls_to(WORLD_SET_CALLBACK).size(), 1u);
  EXPECT_EQ(get_f32(JOIN_DISTANCE), 200.0f);
  // the registry still works; camera calls are left out
  put_u32(STATE_PADS, 0);
  call<u32>(REGISTER, OBJ_A, 0);
  EXPECT_EQ(active(0), 1u);
  EXPECT_TRUE(calls_to(CTRL_SET_PAD_SLOT).empty());
  EXPECT_TRUE(calls_to(CTRL_TARGET_ADD).empty());
  place(OBJ_B, 5.0f, 0.0f, 0.0f);
  EXPECT_EQ(call<u32>(JOIN_TEST, OBJ_B), 0u);
  call<u32>(CAMERA_FLAG_SET);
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
  put_u32(STATE_PADS + 4, 2);  // the game state holds pad 2 for key 1
  call<u32>(REGISTER, OBJ_A, 1);
  EXPECT_EQ(cells(SLOTS, 3), (std::vector<u32>{1, OBJ_A, 2}));
  EXPECT_EQ(active(0), 1u);
  EXPECT_EQ(get_u32(COUNT), 1u);
  EXPECT_EQ(get_u32(ACTIVE), 1u);
  EXPECT_EQ(get_u32(PAD_DEVICE + 8), 0xfbu);  // pad 2 disabled
  EXPECT_EQ(lowest_key_in_profile(), 1u);
  EXPECT_EQ(calls_to(NOTIFY_ACTIVATE).size(), 1u);
  EXPECT_EQ(get_u32(set + 3788), PAD_DEVICE + 28 + 48 * 2);  // the camera reads its pad
  EXPECT_EQ(targets, std::vector<u32>{OBJ_A});
  EXPECT_EQ(call<u32>(KEY_BY_WORD8, 2), 1u);
  EXPECT_EQ(call<u32>(WORD8_BY_KEY, 1), 2u);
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
  ASSERT_EQ(calls_to(CTRL_TARGET_RELEASE).size(), 1u);
  EXPECT_EQ(calls_to(CTRL_TARGET_RELEASE)[0].a[1], OBJ_B);
  EXPECT_EQ(call<u32>(INDEX_OF_OBJECT, OBJ_B), 0xffffffffu);
  EXPECT_EQ(call<u32>(OTHER_OBJECT, OBJ_A), OBJ_C);
  EXPECT_EQ(call<u32>(OTHER_OBJECT, OBJ_C), OBJ_A);
  EXPECT_EQ(call<u32>(OTHER_OBJECT, OBJ_B), OBJ_A);
}

TEST_F(Registry, ActivationOrderPicksTheLead) {
  put_u32(STATE_PADS + 4, 3);
  call<u32>(REGISTER, OBJ_A, 0);
  call<u32>(REGISTER, OBJ_B, 1);
  EXPECT_EQ(call<u32>(FIRST_ACTIVE), OBJ_B);
  EXPECT_EQ(get_u32(set + 3788), PAD_DEVICE + 28 + 48 * 3);
  // key 0 joins: it leads and the camera follows its pad; key 1 stays a target
  EXPECT_EQ(call<u32>(ACTIVATE, 0, 1), 1u);
  EXPECT_EQ(call<u32>(ACTIVATE, 0, 1), 0u);  // already active
  EXPECT_EQ(call<u32>(ACTIVATE, 5, 1), 0u);  // no such key
  EXPECT_EQ(call<u32>(FIRST_ACTIVE), OBJ_A);
  EXPECT_EQ(call<u32>(LOWEST_ACTIVE_KEY), 0u);
  EXPECT_EQ(call<u32>(TWO_ACTIVE), 1u);
  EXPECT_EQ(get_u32(set + 3788), PAD_DEVICE + 28 + 48 * 1);
  EXPECT_EQ(targets, (std::vector<u32>{OBJ_B, OBJ_A}));
  EXPECT_EQ(get_u32(STATE_PADS), 1u);
  EXPECT_EQ(get_u32(PAD_DEVICE + 8), 0xf7u);  // key 0's pad keeps its enable bit
  EXPECT_EQ(calls_to(NOTIFY_ACTIVATE).size(), 1u);  // only key 1 notifies
  EXPECT_EQ(lowest_key_in_profile(), 0u);
}

TEST_F(Registry, DeactivationReleasesOnlyKey1FromTheCamera) {
  put_words(STATE_PADS, {1, 3});
  call<u32>(REGISTER, OBJ_A, 0);
  call<u32>(REGISTER, OBJ_B, 1);
  seen.clear();
  EXPECT_EQ(call<u32>(DEACTIVATE, 0), 1u);
  EXPECT_EQ(call<u32>(DEACTIVATE, 0), 0u);
  EXPECT_TRUE(calls_to(CTRL_TARGET_RELEASE).empty());
  EXPECT_TRUE(calls_to(PLAYER_LEAVE).empty());
  EXPECT_EQ(targets, (std::vector<u32>{OBJ_A, OBJ_B}));
  EXPECT_EQ(slot(0, 8), 0xffffffffu);
  EXPECT_EQ(get_u32(STATE_PADS), 1u);  // the game state keeps the key's pad
  EXPECT_EQ(lowest_key_in_profile(), 1u);
  EXPECT_EQ(call<u32>(DEACTIVATE, 1), 1u);
  EXPECT_EQ(targets, std::vector<u32>{OBJ_A});
  EXPECT_EQ(get_u32(PAD_DEVICE + 8), 0xffu);  // pad 3 enabled again
  ASSERT_EQ(calls_to(PLAYER_LEAVE).size(), 1u);
  EXPECT_EQ(calls_to(PLAYER_LEAVE)[0].a[0], GAME + 2848);
  EXPECT_EQ(calls_to(PLAYER_LEAVE)[0].a[1], 3u);
  EXPECT_EQ(calls_to(NOTIFY_DEACTIVATE).size(), 1u);
  EXPECT_EQ(get_u32(ACTIVE), 0u);
  EXPECT_EQ(lowest_key_in_profile(), 0xffffffffu);
  // an object without health leaves without the notice of the game object
  call<u32>(ACTIVATE, 1, 3);
  put_u32(OBJ_B + 1328, 0);
  call<u32>(DEACTIVATE, 1);
  EXPECT_EQ(calls_to(PLAYER_LEAVE).size(), 1u);
  EXPECT_EQ(calls_to(NOTIFY_DEACTIVATE).size(), 2u);
}

TEST_F(Registry, UnregisterDeactivatesByTheObjectsKey) {
  put_words(STATE_PADS, {0xffffffff, 4});
  put_u32(OBJ_B + 3540, 1);
  call<u32>(REGISTER, OBJ_A, 0);
  call<u32>(REGISTER, OBJ_B, 1);
  call<u32>(UNREGISTER, OBJ_B);
  EXPECT_EQ(get_u32(COUNT), 1u);
  EXPECT_EQ(get_u32(ACTIVE), 0u);
  EXPECT_EQ(cells(SLOTS + 16, 4), (std::vector<u32>{0xffffffff, 0, 0xffffffff, 0}));
  EXPECT_EQ(calls_to(NOTIFY_DEACTIVATE).size(), 1u);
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
  put_vec4(set + 1680, {10.0f, 20.0f, 100.0f, 1.0f});  // the camera
  struct Case {
    const char* name;
    test::Vec4 p;
    bool outside_view;
    u32 hit;
    u32 want;
  } cases[] = {
      {"on the lead, out of view", {10.0f, 20.0f, 30.0f, 7.0f}, true, 0, 1},
      {"out of view", {15.0f, 20.0f, 30.0f, 1.0f}, true, 0, 0},
      {"too far", {10.0f, 230.0f, 30.0f, 1.0f}, false, 0, 0},
      {"at the join distance", {10.0f, 220.0f, 30.0f, 1.0f}, false, 0, 1},
      {"hidden", {15.0f, 20.0f, 30.0f, 1.0f}, false, 1, 0},
      {"visible", {15.0f, 20.0f, 30.0f, 1.0f}, false, 0, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    put_vec4(OBJ_B + 112, k.p);
    put_f32(set + 32 + 320 + 12, k.outside_view ? 100.0f : 0.0f);  // plane 0's w
    hit = k.hit;
    EXPECT_EQ(call<u32>(JOIN_TEST, OBJ_B), k.want);
  }
  // the segment from the object to the camera
  ASSERT_EQ(query.size(), 40u);
  EXPECT_EQ(std::vector<u32>(query.begin(), query.begin() + 12),
            (std::vector<u32>{F(15.0f), F(20.0f), F(30.0f), F(1.0f), F(10.0f), F(20.0f), F(100.0f),
                              F(1.0f), F(-5.0f), F(0.0f), F(70.0f), 0}));
  EXPECT_EQ(query[12], 0u);
  EXPECT_EQ(query[19], 0x2838u);
  EXPECT_EQ(query[20], 0xffffffffu);
  EXPECT_EQ(query[39], 0u);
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
  put_u32(OBJ_B + 340, VOLUME);
  place(OBJ_A, 0.0f, 0.0f, 0.0f);
  place(OBJ_B, 1.0f, 0.0f, 0.0f);
  call<u32>(REGISTER, OBJ_A, 0);
  seen.clear();
  call<u32>(REGISTER, OBJ_B, 1);  // activation adds without the join test
  ASSERT_EQ(calls_to(CTRL_TARGET_ADD).size(), 1u);
  const ServiceCall add = calls_to(CTRL_TARGET_ADD)[0];
  EXPECT_EQ(add.a[0], set);
  EXPECT_EQ(add.a[1], OBJ_B);
  EXPECT_EQ(add.a[3], 1u);
  EXPECT_EQ(add.f[0], 2.5f);
  EXPECT_EQ(add.f[1], 1.5f);
  EXPECT_EQ(offset_z, 0x41200000u);
  EXPECT_TRUE(calls_to(COLL_QUERY_SEGMENT).empty());
  ASSERT_EQ(calls_to(REC_COMP2_INIT).size(), 1u);
  EXPECT_EQ(calls_to(REC_COMP2_INIT)[0].a[0], VOLUME);
  EXPECT_EQ(calls_to(REC_COMP2_INIT)[0].a[1], 0u);
  EXPECT_TRUE(calls_to(CTRL_SET_PAD_SLOT).empty());  // not the lead
  EXPECT_EQ(call<u32>(DETACH, OBJ_B), 1u);
  EXPECT_EQ(calls_to(REC_COMP2_INIT)[1].a[1], 1u);
  // a replacement that fails the join test is refused
  hit = 1;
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
  seen.clear();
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
  put_u32(OBJ_A + 0x900, 22);
  put_u32(OBJ_A + 2336, 0x7a0000);
  put_u32(OBJ_B + 0x900, 21);
  put_u32(OBJ_B + 2336, 0x7b0000);
  call<u32>(TICK_COUNTDOWNS);
  ASSERT_EQ(calls_to(COUNTDOWN_TICK).size(), 1u);
  EXPECT_EQ(calls_to(COUNTDOWN_TICK)[0].a[0], 0x7a0000u);
  put_u32(OBJ_A + 2336, 0);  // no record
  call<u32>(TICK_COUNTDOWNS);
  EXPECT_EQ(calls_to(COUNTDOWN_TICK).size(), 1u);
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
