// One scene played from its start request through the sequencer's frames to its end record, on
// the game's own services: the sequencer's host is the game's (its operations reached through
// the host's table), the camera director is built and registered by its own routines and follows
// the scene camera through the static fixed controller, the scene's object is made by the host
// (a ScriptType34 without a definition), named, placed and moved along its track by the game
// object's code and released at the end, and the scene's sound is played by the sound manager.
//
// Game data the test plants (data of the game's image, which no code writes):
// - the tags of the scene's records in the record handler table (no document gives them; the
//   handlers are the loaders' entries);
// - the host object's table of operations (its slots hold the operations the host's
//   descriptions give) and the static fixed controller's (its activate, update and world-item
//   entries as its description gives them);
// - the ScriptType34 class's table of operations (no document gives which operation sits in
//   which slot): the game object's matrix store at the set-matrix slot, recorders at the others;
// - the sound bank with its event, and the format of the scene's object names;
// - the world: item 5 "hall" with a linked portal at x = 2.5 into item 9, whose portal frame
//   lies 100 higher (the world image).
// The word naming the host is what the front end's start mode leaves in it.
#include <string>
#include <utility>
#include <vector>

#include "guest/front_end/game_modes.h"
#include "guest/paths/paths.h"
#include "guest/script_types_3/script_types_3.h"
#include "guest/startup/startup.h"
#include "runtime/host/diag.h"
#include "tests/guest/sequencer/seq_fixture.h"

namespace seq_test {
namespace scene_play_test {

using namespace guest;

// Guest memory of this test.
constexpr u32 SET = 0x6c0000, REQ = 0x640000, OBJ_OPS = 0x0d3000, CHAIN = SCENES + 0x100;
constexpr u32 STORE_MATRIX = 0x2378d0;  // obj_store_matrix
// The scene's records: their tags (game data) and the loaders the handler table names.
constexpr u16 TAG_CAM_PATH = 3001, TAG_CREATOR = 3002, TAG_OBJECT_PATH = 3003, TAG_SOUND = 3004;
constexpr u32 BANK = 5, SCENE_EVENT = 2, MEMBER_ID = 7;

class ScenePlay : public SeqTest {
 protected:
  void SetUp() override {
    SeqTest::SetUp();
    // The module starts before the front end names the host.
    put_u32(SEQ_MANAGER, 0);
    start_module();
    put_u32(SEQ_ARENA_SIZE, 0x4000);
    call<void>(0x38d7e0);  // the static initialiser that puts the host's table into the host
    put_u32(STM_OBJECT_WORD, STM_OBJECT);
    host_table();
    handlers({{TAG_CAM_PATH, 0x1dc640},
              {TAG_CREATOR, 0x1def00},
              {TAG_OBJECT_PATH, 0x1df380},
              {TAG_SOUND, 0x1dc5e0}});
    // The object's class table: the game object's matrix store, recorders elsewhere.
    for (u32 k = 0; k < 0x100; k += 4) {
      put_u32(ST34_VTABLE + k, OBJ_OPS + k);
      record(OBJ_OPS + k);
    }
    put_u32(ST34_VTABLE + GOBJ_SLOT_SET_MATRIX, STORE_MATRIX);
    // The camera director and the static fixed controller, as the registry's start-up builds them.
    ctrl_fixed_ctrl_construct(ctx, CTRL_STATIC_FIXED);
    put_words(CTRL_FIXED_TABLE + 8, {0x14ec00, 0x14ebb0, 0x14ebc0, 0x14ec10, 0x14c780});
    ctrl_set_construct(ctx, SET);
    objslot_add(ctx, SET);
    put_string(0x381140, "a%x");
    ready_bank(BANK, {{.id = SCENE_EVENT, .kind = sound_test::K_PLAIN}});
    // The world: "hall" (5) and its portal into item 9.
    world_items["hall"] = 5;
    portal(0, 5, 2.5f, 7, WP_FLAG_LINKED);
    const u32 target = portal(1, 9, 50.0f, 9);
    put_mat4(target + WP_FRAME, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 100, 1}}});
    link_portal(0, 1);
  }

  // The host's operations at their slots (operation k at byte 4k).
  void host_table() {
    const std::pair<u32, u32> ops[] = {
        {2, 0x151980},  {3, 0x1519c0},  {4, 0x1519f0},  {5, 0x151a10},  {6, 0x151a60},
        {7, 0x151ac0},  {8, 0x151b10},  {9, 0x151c20},  {10, 0x151cb0}, {11, 0x151d00},
        {12, 0x151d10}, {13, 0x151da0}, {14, 0x151e40}, {15, 0x152070}, {16, 0x1520b0},
        {17, 0x152130}, {18, 0x152180}, {19, 0x152210}, {20, 0x152280}, {21, 0x1523a0},
        {22, 0x152400}, {23, 0x152490}, {24, 0x1524c0}, {25, 0x152500}, {26, 0x1525b0},
        {27, 0x1525c0}, {28, 0x152690}, {29, 0x152760}, {30, 0x152770}, {31, 0x1527b0},
        {32, 0x152830}, {33, 0x152890}, {34, 0x152980}, {35, 0x152990}, {36, 0x1529a0},
        {37, 0x1529b0}, {38, 0x152a40}, {39, 0x152a50}, {40, 0x152a60}, {41, 0x152ad0},
        {42, 0x152b60}, {43, 0x152b70}, {44, 0x152bb0}};
    const u32 table = get_u32(STM_OBJECT);
    for (auto [op, entry] : ops) put_u32(table + 4 * op, entry);
  }
  // Handler-table entries: each tag to a plain member function.
  void handlers(std::initializer_list<std::pair<u16, u32>> list) {
    u32 i = 0;
    for (auto [tag, entry] : list) put_words(SEQ_HANDLERS + SEQHND_BYTES * i++, {tag, 0, u32(-1), entry});
  }

  // The scene: the camera's path from (1, 2, 3) to (4, 6, 3) in 10 ms in "hall", the member's
  // creator and its path from (10, 0, 0) to (10, 8, 0) in 10 ms, the scene's sound, a wait to
  // 10 ms and the end.
  u32 scene_block() {
    u32 at = CHAIN;
    put_u16(at, 96);
    put_u16(at + 2, TAG_CAM_PATH);
    put_string(at + 4, "hall");
    put_words(at + 20, {u32(SEQ_INTERP_LINEAR), 2, 0});
    put_words(at + 32, {1, f32_bits(0), f32_bits(1), f32_bits(2), f32_bits(3), 0, 0, 0});
    put_words(at + 64, {1, f32_bits(10), f32_bits(4), f32_bits(6), f32_bits(3), 0, 0, 0});
    at += 96;
    put_u16(at, 64);
    put_u16(at + 2, TAG_CREATOR);
    put_words(at + 4, {MEMBER_ID, 0x11, 4, 5, f32_bits(10), 0, 0, 0, 0, 0, f32_bits(1)});
    put_string(at + 48, "hall");
    at += 64;
    put_u16(at, 96);
    put_u16(at + 2, TAG_OBJECT_PATH);
    put_u32(at + 4, MEMBER_ID);
    put_string(at + 8, "hall");
    put_words(at + 24, {u32(SEQ_INTERP_LINEAR), 2});
    put_words(at + 32, {1, f32_bits(0), f32_bits(10), 0, 0, 0, 0, 0});
    put_words(at + 64, {1, f32_bits(10), f32_bits(10), f32_bits(8), 0, 0, 0, 0});
    at += 96;
    at = put_record(at, TAG_SOUND, {BANK, SCENE_EVENT});
    at = put_record(at, SEQTAG_WAIT, {f32_bits(10)});
    put_record(at, SEQTAG_END);
    return scene(0, 1, 0, CHAIN);  // the scene drives the camera, without taking over
  }
  u32 start(u32 scene) {
    for (u32 i = 0; i < 100; i += 4) put_u32(REQ + i, 0);
    put_u32(REQ + SEQREQ_SCENE, scene);
    return call<u32>(0x1d8af0, REQ);
  }
  // One frame: the sequencer's, then the camera director's active controller.
  void frame(f32 dt) {
    call<void>(0x1d96c0, dt);
    ctrl_active_frame(ctx, SET, dt);
  }
  Vec4 xyz(Vec4 v) { return {v[0], v[1], v[2], 0}; }
  Vec4 eye() { return xyz(get_vec4(SET + PCS_EYE)); }
  bool listed(u32 o) {
    for (u32 x = get_u32(startup::G_OBJLIST_HEAD), n = 0; x != 0 && n < 16; x = get_u32(x), ++n)
      if (x == o) return true;
    return false;
  }
};

TEST_F(ScenePlay, ASceneDrivesTheCameraPlaysItsSoundAndMovesItsObject) {
  ASSERT_EQ(start(scene_block()), 1u);
  const u32 s = slot(0);
  // The object: made by the host, named after the member, at its path's first key, announced
  // into the game's object list.
  const u32 m = get_u32(s + SEQSLOT_HEAD_L3);
  ASSERT_NE(m, 0u);
  const u32 obj = get_u32(m + SEQL3_OBJECT);
  ASSERT_NE(obj, 0u);
  EXPECT_EQ(get_u32(obj + GOBJ_VTABLE), ST34_VTABLE);
  EXPECT_EQ(get_u32(obj + GOBJ_DESCRIPTOR), ST34_CLASS);
  EXPECT_EQ(get_string(get_u32(obj + GOBJ_NAME)), "a7");
  EXPECT_EQ(get_vec4(obj + GOBJ_POSITION), (Vec4{10, 0, 0, 1}));
  EXPECT_EQ(calls_to(OBJ_OPS + GOBJ_SLOT_SET_PROPERTY).at(0).a[1], 5u);
  EXPECT_TRUE(listed(obj));
  // The scene's sound.
  EXPECT_EQ(playing(), (std::vector<std::pair<u32, u32>>{{BANK, SCENE_EVENT}}));
  // The camera: the director took the static fixed controller, which shows the scene camera at
  // its path's first key in "hall".
  EXPECT_EQ(get_u32(SET + PCS_ACTIVE), CTRL_STATIC_FIXED);
  EXPECT_EQ(get_u32(SET + PCS_WORLD_ITEM), 5u);
  EXPECT_EQ(eye(), (Vec4{1, 2, 3, 0}));
  EXPECT_EQ(xyz(get_vec4(SET + PCS_LOOK_AT)), (Vec4{1, 3, 3, 0}));

  // A frame: the camera and the object move along their paths; the director follows the camera.
  frame(2.5f);
  EXPECT_EQ(eye(), (Vec4{1.75f, 3, 3, 0}));
  EXPECT_EQ(get_u32(SET + PCS_WORLD_ITEM), 5u);
  EXPECT_EQ(get_vec4(obj + GOBJ_POSITION), (Vec4{10, 2, 0, 1}));
  // Past x = 2.5 the camera has crossed into item 9, whose frame lies 100 higher: the
  // director's world item follows.
  frame(2.5f);
  frame(2.5f);
  EXPECT_EQ(get_u32(s + SEQSLOT_VIEW + SEQVIEW_ITEM), 9u);
  EXPECT_EQ(get_u32(SET + PCS_WORLD_ITEM), 9u);
  EXPECT_EQ(eye(), (Vec4{3.25f, 5, 103, 0}));
  EXPECT_EQ(get_vec4(obj + GOBJ_POSITION), (Vec4{10, 6, 0, 1}));

  // The last frame reaches the end record: the object goes out of the game's list and is
  // destroyed by its class, the slot is free and the director stays on the fixed controller.
  frame(2.5f);
  EXPECT_EQ(get_u32(s + SEQSLOT_KIND), u32(SEQ_KIND_FREE));
  EXPECT_FALSE(listed(obj));
  ASSERT_EQ(count(OBJ_OPS + SEQHOST_OBJ_DESTROY), 1u);
  EXPECT_EQ(calls_to(OBJ_OPS + SEQHOST_OBJ_DESTROY).at(0).a[0], obj);
  EXPECT_EQ(get_u32(SET + PCS_ACTIVE), CTRL_STATIC_FIXED);
}

// The same scene before the front end names the host (its word still 0), with a host whose
// table word is 0, and with a host whose table holds none of the operations: the host is called
// for nothing (one "[seq]" line), nothing is read at the page at address 0, and the scene plays
// its records to its end without what the host would give: no object is made for its member
// (the member leaves the list) and its sound plays.
TEST_F(ScenePlay, WithoutItsHostASceneCallsNothingAndPlaysOn) {
  enum Host { NO_HOST, NO_TABLE, NO_OPERATIONS };
  const struct {
    const char* what;
    Host host;
  } cases[] = {{"no host", NO_HOST},
               {"a host without its table", NO_TABLE},
               {"a host whose table holds no operation", NO_OPERATIONS}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    TearDown();
    SetUp();
    host::diag_limits_reset();
    if (k.host == NO_HOST) put_u32(SEQ_MANAGER, 0);
    if (k.host == NO_TABLE) put_u32(STM_OBJECT, 0);
    if (k.host == NO_OPERATIONS)
      for (u32 op = 0; op < 64; ++op) put_u32(get_u32(STM_OBJECT) + 4 * op, 0);
    testing::internal::CaptureStderr();
    ASSERT_EQ(start(scene_block()), 1u);
    const u32 s = slot(0);
    EXPECT_EQ(get_u32(s + SEQSLOT_KIND), u32(SEQ_KIND_SCENE)) << "the scene runs";
    EXPECT_EQ(get_u32(s + SEQSLOT_HEAD_L3), 0u) << "no object for its member";
    EXPECT_EQ(playing(), (std::vector<std::pair<u32, u32>>{{BANK, SCENE_EVENT}}));
    // The sequencer's frames (the director took no controller from the scene).
    for (int i = 0; i < 4; ++i) call<void>(0x1d96c0, 2.5f);
    const std::string lines = testing::internal::GetCapturedStderr();
    EXPECT_NE(lines.find("[seq] no host operation"), std::string::npos) << lines;
    EXPECT_EQ(get_u32(s + SEQSLOT_KIND), u32(SEQ_KIND_FREE)) << "it reached its end";
    EXPECT_EQ(count(OBJ_OPS + SEQHOST_OBJ_DESTROY), 0u);
  }
}

}  // namespace
}  // namespace seq_test
