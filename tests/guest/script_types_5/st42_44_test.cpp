// The track markers ScriptType42, 43 and 44 on timed paths (ScriptType39) of the fourth group,
// with that group's fixture: recorded class tables, natives called with their argument cells,
// the sound-cue request kept, and a script image whose functions keep their argument.
#include <vector>

#include "guest/display/display.h"
#include "guest/paths/paths.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script_types_4/script_types_4.h"
#include "guest/script_types_5/st42_44.h"
#include "tests/guest/script_types_4/types4_fixture.h"
#include "tests/guest/small_systems/cue_requests.h"

namespace types4_test {
namespace st42_44_test {

using test::Op;

constexpr u32 ST42_CTOR = 0x2cf820, ST42_SET = 0x2cf870, ST43_CTOR = 0x2cf650, ST43_PASSED = 0x2cf6a0,
              ST43_SETUP = 0x2cf6b0, ST44_CTOR = 0x2cf9b0, ST44_PASSED = 0x2cfa00,
              ST44_WINDOW = 0x2cfb80, ST44_IS_SWITCH = 0x2d02b0, ST44_MODE_CALL = 0x2cfcf0,
              ST44_MODE_TIMED = 0x2cfd00, ST44_MODE_FORK = 0x2cfd40, ST44_MODE_SWITCH = 0x2cfe10,
              ST44_ATTACH = 0x2cfe90;
constexpr u32 MARKER = 0x600000, MARKER2 = 0x601000, MOVER = 0x602000, COMPANION = 0x603000;
constexpr u32 PATH = 0x610000, PATH_L = 0x620000, PATH_R = 0x630000, CHILD_L = 0x640000,
              CHILD_R = 0x641000, CHILD_TABLES = 0x650000, NOT_PATH = 0x604000;
constexpr u32 INSTANCE = 0x6f0000, INSTANCE2 = 0x6f0100, CAMERA = 0x660000;
// Script globals: the request record, and what each function keeps.
constexpr u32 G_REQUEST = 0x80, G_REQ_ARG = 0x40, G_REQ_CALLS = 0x44, G_PASS_ARG = 0x48,
              G_PASS_CALLS = 0x4c, G_WIN_ARG = 0x50, G_WIN_CALLS = 0x54;

class St42Markers : public Types4Test {
 protected:
  void SetUp() override {
    Types4Test::SetUp();
    cue_test::plant_cue_requests();
    for (u32 t : {ST42_VTABLE, ST43_VTABLE, ST44_VTABLE}) plant_table(t);
    put_u32(ST43_VTABLE + ST39_TRIGGER_SLOT_FIRE, ST43_PASSED);
    put_u32(ST44_VTABLE + ST39_TRIGGER_SLOT_FIRE, ST44_PASSED);
    put_u32(ST44_VTABLE + ST39_TRIGGER_SLOT_UPDATE, ST44_WINDOW);
    plant_table(0x5c0000);  // the mover's table
    put_u32(MOVER + GOBJ_VTABLE, 0x5c0000);
    for (u32 p : {PATH, PATH_L, PATH_R}) st39_ctor(ctx, p);
    plant_table(ST39_VTABLE);
    // Keys of PATH along x: (0, 0, 0) at 0 s, (10, 0, 0) at 1 s, (20, 0, 0) at 2 s.
    put_u32(PATH + ST39_KEY_COUNT, 3);
    for (u32 i = 0; i < 3; ++i) {
      put_f32(PATH + ST39_KEY_TIMES + 4 * i, f32(i));
      put_f32(PATH + ST39_KEY_X + 4 * i, 10.0f * f32(i));
    }
  }
  std::vector<u32> list(u32 path) {
    std::vector<u32> out;
    for (u32 t = get_u32(path + ST39_TRIGGERS); t != 0 && out.size() < 64; t = get_u32(t + ST42_NEXT))
      out.push_back(t);
    return out;
  }
  // The reference cell of an instance bound to `object`: INSTANCE or INSTANCE2, instances of an
  // image whose script memory holds them (loaded at the first).
  u32 native(u32 object, u32 instance = INSTANCE) {
    if (get_u32(VM_BASE) != INSTANCE - 0x40) {
      const test::ScriptImage image = test::write_instances_image(INSTANCE - 0x40, 5, 7);
      EXPECT_EQ(script_load_image(ctx, image.image), 1u);
    }
    put_u32(instance + SINST_NATIVE, object);
    return instance - get_u32(VM_BASE);
  }
  // A script image of one class: "OnRequest" (a request's function), and the two functions the
  // mode marker calls by the game's texts; each keeps its argument and counts its calls. The
  // instances: "self" (bound to `marker`), "mover" and "track".
  void script(u32 marker) {
    test::script_plant_handlers();
    test::script_plant_value_forms();
    const auto keeper = [](u32 arg, u32 calls) {
      test::ScriptCode f;
      f.op(Op::LOAD, -4, test::FRAME).op(Op::STORE, s32(arg), test::GLOBAL);
      f.op(Op::LOAD, s32(calls), test::GLOBAL).op(Op::INC).op(Op::STORE, s32(calls), test::GLOBAL).ret(2, 0);
      return f;
    };
    test::ScriptImageDesc desc;
    test::ScriptClassDesc cls;
    cls.name = "Marker";
    cls.native_name = "NMarker";
    cls.states.push_back({{"OnRequest", keeper(G_REQ_ARG, G_REQ_CALLS)},
                          {"Passed", keeper(G_PASS_ARG, G_PASS_CALLS)},
                          {"Window", keeper(G_WIN_ARG, G_WIN_CALLS)}});
    desc.classes.push_back(cls);
    for (const char* name : {"self", "mover", "track"}) {
      test::ScriptInstanceDesc inst;
      inst.name = name;
      inst.members = {0, 0, 0, 0};
      desc.instances.push_back(inst);
    }
    desc.globals = 256;
    desc.strings = {"OnRequest"};
    put_string(ST44_FN_PASSED, "Passed");
    put_string(ST44_FN_WINDOW, "Window");
    img = test::write_script_image(T4_IMAGE, desc);
    ASSERT_NE(script_load_image(ctx, T4_IMAGE), 0u);
    put_u32(marker + SCRIPTABLE_INSTANCE, img.instances[0]);
    put_u32(img.instances[0] + SINST_NATIVE, marker);
    // A request of "self" calling "OnRequest" each time it fires, with no flow condition.
    put_words(img.base + G_REQUEST, {img.instances[0] - img.base, test::script_hash("OnRequest"), 0, 0, 0xffffffff});
  }
  u32 global(u32 g) { return get_u32(img.base + g); }
  u32 offset_of(u32 instance) { return instance - img.base; }
  // A camera whose view and projection leave points as they are, on a 640 x 448 viewport at 0, 0,
  // as the one-slot table's entry; a display of width 640 without margins (centre x 320).
  void camera() {
    const Mat4I identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    put_mat4(CAMERA + CAMERA_VIEW_PRE, identity);
    put_mat4(CAMERA + CAMERA_PROJECTION, identity);
    put_u16(CAMERA + CAMERA_VIEWPORT + CAMERA_VP_WIDTH, 640);
    put_u16(CAMERA + CAMERA_VIEWPORT + CAMERA_VP_HEIGHT, 448);
    put_u32(OBJSLOT_ENTRY0, CAMERA);
    put_f32(DISP_WIDTH_F, 640.0f);
    put_f32(DISP_HEIGHT_F, 448.0f);
  }
  using Mat4I = test::Mat4;

  test::ScriptImage img;
};

TEST_F(St42Markers, ConstructorsLayEachClassOverTheMarkerBase) {
  const struct {
    u32 ctor, bytes, vtable, descriptor;
    std::vector<u32> zero;
    u32 untouched;
  } cases[] = {
      {ST42_CTOR, ST42_BYTES, ST42_VTABLE, ST42_CLASS, {ST42_NEXT, ST42_KEY_TIME}, ST42_BYTES},
      {ST43_CTOR, ST43_BYTES, ST43_VTABLE, ST43_CLASS, {ST42_NEXT, ST42_KEY_TIME, ST43_REQUEST, ST43_INSTANCE}, 232},
      {ST44_CTOR, ST44_BYTES, ST44_VTABLE, ST44_CLASS,
       {ST42_NEXT, ST42_KEY_TIME, ST44_MODE, ST44_LEAD, ST44_OFFSET, ST44_TRACK_LEFT, ST44_TRACK_RIGHT, ST44_TRACK,
        ST44_SPARE},
       252},
  };
  for (const auto& k : cases) {
    for (u32 w = 0; w < k.bytes + 16; w += 4) put_u32(MARKER + w, 0xa5a5a5a5);
    EXPECT_EQ(call<u32>(k.ctor, MARKER), MARKER);
    EXPECT_EQ(get_u32(MARKER + GOBJ_VTABLE), k.vtable);
    EXPECT_EQ(get_u32(MARKER + GOBJ_DESCRIPTOR), k.descriptor);
    EXPECT_EQ(get_u8(MARKER + SCRIPTABLE_ENABLED), 0u);
    for (u32 w : k.zero) EXPECT_EQ(get_u32(MARKER + w), 0u) << k.ctor << " +" << w;
    EXPECT_EQ(get_u32(MARKER + k.untouched), 0xa5a5a5a5u) << k.ctor;
  }
  // ScriptType41's constructor reaches this base by its guest address.
  EXPECT_EQ(call<u32>(0x2bd030, MARKER), MARKER);
  EXPECT_EQ(get_u32(MARKER + GOBJ_VTABLE), ST41_VTABLE);
  EXPECT_EQ(get_u32(MARKER + ST42_NEXT), 0u);
  EXPECT_EQ(get_u32(MARKER + ST42_KEY_TIME), 0u);
}

// A new key time keeps the marker where it was in its path's list.
TEST_F(St42Markers, PositionAndKeyTimeNativeDoesNotReorderThePath) {
  plant_table(ST42_VTABLE);  // the class tables lie close together: this one planted last
  call<u32>(ST42_CTOR, MARKER);
  call<u32>(ST42_CTOR, MARKER2);
  put_f32(MARKER + ST42_KEY_TIME, 1.0f);
  put_f32(MARKER2 + ST42_KEY_TIME, 2.0f);
  st39_insert_trigger(ctx, PATH, MARKER);
  st39_insert_trigger(ctx, PATH, MARKER2);
  native_args({F(4), F(5), F(6), F(3.5f)});
  call<void>(ST42_SET, MARKER);
  EXPECT_EQ(get_f32(MARKER + ST42_KEY_TIME), 3.5f);
  const auto placed = ops_at(GOBJ_SLOT_SET_MATRIX);
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].object, MARKER);
  EXPECT_EQ((std::vector<f32>{placed[0].row3[0], placed[0].row3[1], placed[0].row3[2]}), (std::vector<f32>{4, 5, 6}));
  EXPECT_EQ(list(PATH), (std::vector<u32>{MARKER, MARKER2}));
}

TEST_F(St42Markers, RequestMarkerSetupArmsAndEnablesAndForgetsTheLastMover) {
  call<u32>(ST43_CTOR, MARKER);
  script(MARKER);
  put_u32(MARKER + ST43_INSTANCE, 0x1234);
  native_args({F(1), F(2), F(3), F(0.75f), G_REQUEST});
  call<void>(ST43_SETUP, MARKER);
  EXPECT_EQ(get_u32(MARKER + ST43_REQUEST), img.base + G_REQUEST);
  EXPECT_EQ(get_u32(MARKER + ST43_INSTANCE), 0u);
  EXPECT_EQ(get_f32(MARKER + ST42_KEY_TIME), 0.75f);
  const auto enabled = ops_at(60);
  ASSERT_EQ(enabled.size(), 1u);
  EXPECT_EQ(enabled[0].object, MARKER);
  ASSERT_EQ(ops_at(GOBJ_SLOT_SET_MATRIX).size(), 1u);
  EXPECT_EQ(ops_at(GOBJ_SLOT_SET_MATRIX)[0].row3[2], 3.0f);
}

// Each pass records the mover's instance and fires the request with it as the argument.
TEST_F(St42Markers, RequestMarkerFiresItsRequestWithEachPassingMover) {
  call<u32>(ST43_CTOR, MARKER);
  script(MARKER);
  put_u32(MARKER + ST43_REQUEST, img.base + G_REQUEST);
  put_u8(MARKER + SCRIPTABLE_ENABLED, 1);
  put_f32(MARKER + ST42_KEY_TIME, 0.5f);
  st39_insert_trigger(ctx, PATH, MARKER);
  put_u32(MOVER + SCRIPTABLE_INSTANCE, img.instances[1]);
  st39_fire_children_in_range(ctx, PATH, MOVER, 0.25f, 0.75f);
  EXPECT_EQ(get_u32(MARKER + ST43_INSTANCE), img.instances[1]);
  EXPECT_EQ(global(G_REQ_CALLS), 1u);
  EXPECT_EQ(global(G_REQ_ARG), offset_of(img.instances[1]));
  // A window past the key time does not reach it.
  st39_fire_children_in_range(ctx, PATH, MOVER, 0.75f, 1.0f);
  EXPECT_EQ(global(G_REQ_CALLS), 1u);
  // A mover without a script instance: 0 recorded, the request still fires without it.
  put_u32(MOVER + SCRIPTABLE_INSTANCE, 0);
  call<void>(ST43_PASSED, MARKER, MOVER, PATH);
  EXPECT_EQ(get_u32(MARKER + ST43_INSTANCE), 0u);
  EXPECT_EQ(global(G_REQ_CALLS), 2u);
  EXPECT_NE(global(G_REQ_ARG), offset_of(img.instances[1]));
  // Without a request a pass changes nothing.
  put_u32(MARKER + ST43_REQUEST, 0);
  put_u32(MARKER + ST43_INSTANCE, 0x1234);
  put_u32(MOVER + SCRIPTABLE_INSTANCE, img.instances[1]);
  call<void>(ST43_PASSED, MARKER, MOVER, PATH);
  EXPECT_EQ(get_u32(MARKER + ST43_INSTANCE), 0x1234u);
  EXPECT_EQ(global(G_REQ_CALLS), 2u);
}

TEST_F(St42Markers, ModeNativesSetTheirFieldsAndKeepOnlyPaths) {
  call<u32>(ST44_CTOR, MARKER);
  put_u32(NOT_PATH + GOBJ_DESCRIPTOR, CLASS_SCRIPTABLE);
  const u32 path = native(PATH), other = native(NOT_PATH, INSTANCE2);
  const struct {
    const char* name;
    u32 native;
    std::vector<u32> args;
    s32 mode;
    u32 left, right;
  } cases[] = {
      {"fork: both paths", ST44_MODE_FORK, {path, path}, 2, PATH, PATH},
      {"fork: no path and a path", ST44_MODE_FORK, {other, path}, 2, 0, PATH},
      {"fork: a path and none", ST44_MODE_FORK, {path, 0}, 2, PATH, 0},
      {"switch: a path", ST44_MODE_SWITCH, {path}, 3, PATH, 0},
      {"switch: no path", ST44_MODE_SWITCH, {other}, 3, 0, 0},
      {"call", ST44_MODE_CALL, {}, 0, 0x11, 0x22},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    put_u32(MARKER + ST44_TRACK_LEFT, 0x11);
    put_u32(MARKER + ST44_TRACK_RIGHT, 0x22);
    put_u32(MARKER + ST44_MODE, 9);
    native_args(k.args);
    call<void>(k.native, MARKER);
    EXPECT_EQ(get_u32(MARKER + ST44_MODE), u32(k.mode));
    EXPECT_EQ(get_u32(MARKER + ST44_TRACK_LEFT), k.left);
    EXPECT_EQ(get_u32(MARKER + ST44_TRACK_RIGHT), k.right);
    EXPECT_EQ(call<u32>(ST44_IS_SWITCH, MARKER), k.mode == 3 ? 1u : 0u);
  }
  native_args({F(0.5f), F(0.25f)});
  call<void>(ST44_MODE_TIMED, MARKER);
  EXPECT_EQ(get_u32(MARKER + ST44_MODE), 1u);
  EXPECT_EQ(get_f32(MARKER + ST44_LEAD), 0.5f);
  EXPECT_EQ(get_f32(MARKER + ST44_OFFSET), 0.25f);
}

// Attaching joins the path at the path time nearest the marker; attaching again moves it; an
// object that is no path leaves it detached.
TEST_F(St42Markers, AttachJoinsAtTheNearestTimeAndMovesOnReattach) {
  call<u32>(ST44_CTOR, MARKER);
  call<u32>(ST42_CTOR, MARKER2);
  put_f32(MARKER2 + ST42_KEY_TIME, 1.0f);
  st39_insert_trigger(ctx, PATH, MARKER2);
  put_vec4(MARKER + GOBJ_POSITION, {5, 1, 0, 1});
  native_args({native(PATH)});
  call<void>(ST44_ATTACH, MARKER);
  EXPECT_EQ(get_u32(MARKER + ST44_TRACK), PATH);
  EXPECT_EQ(get_f32(MARKER + ST42_KEY_TIME), 0.5f);
  EXPECT_EQ(list(PATH), (std::vector<u32>{MARKER, MARKER2}));
  put_vec4(MARKER + GOBJ_POSITION, {15, -1, 0, 1});
  native_args({native(PATH)});
  call<void>(ST44_ATTACH, MARKER);
  EXPECT_EQ(get_f32(MARKER + ST42_KEY_TIME), 1.5f);
  EXPECT_EQ(list(PATH), (std::vector<u32>{MARKER2, MARKER}));
  put_u32(NOT_PATH + GOBJ_DESCRIPTOR, CLASS_SCRIPTABLE);
  for (u32 cell : {native(NOT_PATH), 0u}) {
    native_args({cell});
    call<void>(ST44_ATTACH, MARKER);
    EXPECT_EQ(get_u32(MARKER + ST44_TRACK), 0u);
    EXPECT_EQ(list(PATH), (std::vector<u32>{MARKER2}));
    EXPECT_EQ(get_f32(MARKER + ST42_KEY_TIME), 1.5f);
  }
}

TEST_F(St42Markers, ModeMarkerPassCallsOrSwitchesByMode) {
  call<u32>(ST44_CTOR, MARKER);
  script(MARKER);
  put_u32(MARKER + ST44_TRACK_LEFT, PATH_L);
  put_u32(PATH + SCRIPTABLE_INSTANCE, img.instances[2]);
  // mode 0: the script function with the path's instance
  call<void>(ST44_PASSED, MARKER, MOVER, PATH);
  EXPECT_EQ(global(G_PASS_CALLS), 1u);
  EXPECT_EQ(global(G_PASS_ARG), offset_of(img.instances[2]));
  EXPECT_TRUE(ops_at(ST44_MOVER_SLOT_RIDE).empty());
  const struct {
    s32 mode;
    u32 left;
    bool rides;
  } cases[] = {{1, PATH_L, false}, {3, PATH_L, true}, {3, 0, true}, {4, PATH_L, false}, {-1, PATH_L, false}};
  for (const auto& k : cases) {
    ops.clear();
    put_u32(MARKER + ST44_MODE, u32(k.mode));
    put_u32(MARKER + ST44_TRACK_LEFT, k.left);
    call<void>(ST44_PASSED, MARKER, MOVER, PATH);
    const auto rides = ops_at(ST44_MOVER_SLOT_RIDE);
    ASSERT_EQ(rides.size(), k.rides ? 1u : 0u) << k.mode;
    if (k.rides) {
      EXPECT_EQ(rides[0].object, MOVER);
      EXPECT_EQ(rides[0].a1, k.left);
      EXPECT_EQ(rides[0].a2, 1u);
      EXPECT_EQ(rides[0].f12, 0.0f);
    }
  }
  EXPECT_EQ(global(G_PASS_CALLS), 1u);
  EXPECT_TRUE(cue_test::requested_cues().empty());
}

// Mode 2 picks the path by the screen half the mover is in (the centre itself counts as right)
// and always asks for cue 53 (for the mover's companion when it has one; the request's stamp on
// the cue's record does not show the speaker).
TEST_F(St42Markers, ForkMarkerPicksThePathByScreenHalfAndAsksForTheCue) {
  camera();
  call<u32>(ST44_CTOR, MARKER);
  put_u32(MARKER + ST44_MODE, 2);
  const struct {
    f32 x;
    u32 left, right, companion;
    u32 ride;
  } cases[] = {
      {-0.5f, PATH_L, PATH_R, 0, PATH_L},
      {0.0f, PATH_L, PATH_R, 0, PATH_R},
      {0.5f, PATH_L, PATH_R, COMPANION, PATH_R},
      {0.5f, PATH_L, 0, 0, 0},
      {-0.5f, 0, 0, 0, 0},
  };
  for (const auto& k : cases) {
    ops.clear();
    cue_test::clear_cue_requests();
    put_vec4(MOVER + GOBJ_POSITION, {k.x, 0, 0, 1});
    put_u32(MOVER + ST44_MOVER_COMPANION, k.companion);
    put_u32(MARKER + ST44_TRACK_LEFT, k.left);
    put_u32(MARKER + ST44_TRACK_RIGHT, k.right);
    call<void>(ST44_PASSED, MARKER, MOVER, PATH);
    const auto rides = ops_at(ST44_MOVER_SLOT_RIDE);
    ASSERT_EQ(rides.size(), k.ride != 0 ? 1u : 0u) << k.x;
    if (k.ride != 0) {
      EXPECT_EQ(rides[0].a1, k.ride) << k.x;
    }
    EXPECT_EQ(cue_test::requested_cues(), std::vector<s32>{s32(ST44_FORK_CUE)}) << k.x;
  }
}

// Mode 1 calls its window function once the window holds the key time less the lead, with the
// key time less the window's end and the offset.
TEST_F(St42Markers, TimedMarkerFiresOnTheWindowHoldingItsTime) {
  call<u32>(ST44_CTOR, MARKER);
  script(MARKER);
  put_u32(MARKER + ST44_MODE, 1);
  put_f32(MARKER + ST42_KEY_TIME, 2.0f);
  const struct {
    f32 lead, offset, from, to;
    bool fires;
  } cases[] = {
      {0.0f, 0.0f, 1.5f, 2.0f, false},  // ends exactly at the key time
      {0.0f, 0.0f, 2.0f, 2.5f, true},   // starts there
      {0.5f, 0.25f, 1.4f, 1.6f, true},
      {0.5f, 0.25f, 1.6f, 1.8f, false},
  };
  u32 calls = 0;
  for (const auto& k : cases) {
    put_f32(MARKER + ST44_LEAD, k.lead);
    put_f32(MARKER + ST44_OFFSET, k.offset);
    call<void>(ST44_WINDOW, MARKER, 0u, k.from, k.to);
    if (k.fires) ++calls;
    ASSERT_EQ(global(G_WIN_CALLS), calls) << k.from;
    if (k.fires) {
      EXPECT_EQ(f32_from_bits(global(G_WIN_ARG)), (2.0f - k.to) - k.offset) << k.from;
    }
  }
}

// Modes 2 and 3 hand the window to their paths' markers in those paths' time, three levels deep.
TEST_F(St42Markers, SwitchMarkersRelayWindowsToTheirPaths) {
  trigger(CHILD_L, CHILD_TABLES, 0.0f);
  trigger(CHILD_R, CHILD_TABLES + 0x800, 0.0f);
  st39_insert_trigger(ctx, PATH_L, CHILD_L);
  st39_insert_trigger(ctx, PATH_R, CHILD_R);
  call<u32>(ST44_CTOR, MARKER);
  put_f32(MARKER + ST42_KEY_TIME, 2.0f);
  put_u32(MARKER + ST44_TRACK_LEFT, PATH_L);
  put_u32(MARKER + ST44_TRACK_RIGHT, PATH_R);
  const struct {
    s32 mode;
    u32 depth;
    std::vector<u32> reached;
  } cases[] = {{2, 0, {CHILD_L, CHILD_R}}, {2, 2, {CHILD_L, CHILD_R}}, {2, 3, {}}, {3, 1, {CHILD_L}},
               {3, 3, {}}, {0, 0, {}}, {1, 0, {}}};
  for (const auto& k : cases) {
    ops.clear();
    put_u32(MARKER + ST44_MODE, u32(k.mode));
    call<void>(ST44_WINDOW, MARKER, k.depth, 2.5f, 3.0f);
    const auto got = ops_at(ST39_TRIGGER_SLOT_UPDATE);
    ASSERT_EQ(got.size(), k.reached.size()) << k.mode << " " << k.depth;
    for (u32 i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].object, k.reached[i]);
      EXPECT_EQ(got[i].a1, k.depth + 1);
      EXPECT_EQ(got[i].f12, 0.5f);
      EXPECT_EQ(got[i].f13, 1.0f);
    }
  }
  // Through the path's own step: the marker is one of its triggers.
  ops.clear();
  put_u32(MARKER + ST44_MODE, 3);
  put_u8(MARKER + SCRIPTABLE_ENABLED, 1);
  st39_insert_trigger(ctx, PATH, MARKER);
  st39_fire_children_in_range(ctx, PATH, MOVER, 2.0f, 2.5f);
  ASSERT_EQ(ops_at(ST44_MOVER_SLOT_RIDE).size(), 1u);
  EXPECT_EQ(ops_at(ST44_MOVER_SLOT_RIDE)[0].a1, PATH_L);
  const auto relayed = ops_at(ST39_TRIGGER_SLOT_UPDATE);
  ASSERT_EQ(relayed.size(), 1u);
  EXPECT_EQ(relayed[0].object, CHILD_L);
  EXPECT_EQ(relayed[0].a1, 1u);
  EXPECT_EQ(relayed[0].f13, 0.5f);
}

}  // namespace st42_44_test
}  // namespace types4_test
