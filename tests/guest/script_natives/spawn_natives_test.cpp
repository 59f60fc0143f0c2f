#include <cstdio>

#include "guest/front_end/message_box.h"
#include "guest/display/display.h"
#include "guest/game_state/game_state.h"
#include "guest/kind_objects/kind_objects.h"
#include "guest/large_object/large_object.h"
#include "guest/math/math_approx.h"
#include "guest/script_types_1/props.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_2/link_structure.h"
#include "guest/script_types_3/script_types_3.h"
#include "guest/script_types_5/script_types_5.h"
#include "guest/sound/sound.h"
#include "guest/startup/startup.h"
#include "guest/state_handlers/state_handlers.h"
#include "guest/tables/tables.h"
#include "guest/text_ui/widget.h"
#include "runtime/host/diag.h"
#include "tests/guest/script_natives/natives_fixture.h"
#include "tests/support/low_memory.h"

namespace natives_test {
namespace spawn_natives_test {

const std::vector<NativeRow> MODULE_G = {
    {0x3720f0, 0x1a8680, "Submit", 6, 0},      {0x372110, 0x1a86e0, "Mark", 1, 0},
    {0x372130, 0x1a8710, "TabCreate", 1, 1},   {0x372150, 0x1a8740, "TabPlace", 8, 0},
    {0x372180, 0x1a87a0, "TabCommand", 2, 0},  {0x3721a0, 0x1a87d0, "TabFlag", 2, 0},
    {0x3721c0, 0x1a8800, "Notify", 1, 0},      {0x3721f0, 0x1a88e0, "SpawnOwned", 17, 1},
    {0x372210, 0x1a8ac0, "Spawn", 19, 1},      {0x372230, 0x1a8ca0, "ChPlay", 4, 0},
    {0x372250, 0x1a8cf0, "ChNext", 2, 0},      {0x372270, 0x1a8d20, "ChQueue", 2, 0},
    {0x372280, 0x1a8da0, "ResFlag", 2, 0},     {0x3722a0, 0x1a8df0, "ResWord", 2, 0},
    {0x3722c0, 0x1a8e80, "Nearest", 7, 1},     {0x3722e0, 0x1a8ff0, "Cone", 7, 1},
    {0x372300, 0x1a9380, "OffsetPoint", 2, 3}, {0x372320, 0x1a9470, "TargetDist", 4, 1},
    {0x372340, 0x1a96c0, "BoxOpen", 7, 0},     {0x372360, 0x1a9760, "PadNoop", 1, 0},
    {0x372380, 0x1a8e40, "State7", 2, 0},      {0x372390, 0x1a9550, "Cmp208", 3, 1},
    {0x3723b0, 0x1a9610, "Cmp208Pair", 3, 1},  {0x3723d0, 0x1a97e0, "CmpStb1", 3, 1},
    {0x3723f0, 0x1a97b0, "BoxClose", 0, 0},    {0x372410, 0x1a98c0, "ProfileW48", 1, 0},
};
// The music channel's track set and its tables; a track object naming the set (+20).
constexpr u32 TRACK_SET = 0x7d6000, TRACKS = 0x7d3000;
constexpr u32 track_table(u32 i) { return 0x7d6100 + 0x10 * i; }
// Table 5 with one kind-object definition (id 9, kind 0); the recorder of kind 0's initialiser.
constexpr u32 TABLE5 = 0x7d7000, KDEF = 0x7d7100, FN_KOBJ_INIT = 0x0e9200;
// The game screen, its message box and the box's widget; the stand-ins of the dialog's widget
// services (reached by address from the start-up's dialog) and of the widget's timed close.
constexpr u32 SCREEN = 0x7d8000, BOX = SCREEN + 2848, BOX_WIDGET = BOX + startup::PP_HUD_B;
constexpr u32 WIDGET_TABLE = 0x7dc000, FN_TIMED_CLOSE = 0x0e9210;

class SpawnNatives : public NativesTest {
 protected:
  void SetUp() override {
    NativesTest::SetUp();
    setup(MODULE_G, 0x1a9900);
    for (u32 i = 0; i < 4; ++i) {  // every object has a key-12 component
      put_u32(obj(i) + 0x600 + 20, 12);
      put_u32(obj(i) + 160, obj(i) + 0x600);
    }
  }
  u32 channel() { return sound_channel_at(SOUND_MANAGER, 1); }
};

// The prop set's handles: a full set makes no prop; a handed-out handle's object is placed,
// given its link value and switched through its own operations.
TEST_F(SpawnNatives, RegistrationAndProps) {
  expect_bound();
  prop_startup(ctx);
  put_u32(PROP_SLOT_COUNT, PROP_MAX_SLOTS);  // every model slot serves another kind
  EXPECT_EQ(run1("TabCreate", {7}), 0xffffffffu);
  EXPECT_EQ(get_u32(PROP_NEXT_HANDLE), 0u);
  put_u32(PROP_NEXT_HANDLE, 3);
  put_u32(PROP_HANDLES + 2 * PHE_BYTES + PHE_OBJECT, obj(3));
  std::vector<test::Mat4> matrices;
  on_call(FN_OPS + GOBJ_SLOT_SET_MATRIX, [&](GuestContext& c) {
    matrices.push_back(get_mat4(reg_u32(c, R_A1)));
  });
  put_mat4(obj(3) + GOBJ_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  run("TabPlace", {1, 2, F(1), F(2), F(3), F(0), F(0), F(0)});
  ASSERT_EQ(matrices.size(), 2u);  // its position (3 above the point), then its turn
  EXPECT_EQ((std::vector<f32>{matrices[0][3][0], matrices[0][3][2]}), (std::vector<f32>{1, 3}));
  EXPECT_NEAR(matrices[0][3][1], 5.0f, 1e-4f);  // the turn's approximate identity
  run("TabPlace", {1, 3, F(1), F(2), F(3), F(0), F(0), F(0)});  // not handed out
  EXPECT_EQ(matrices.size(), 2u);
  answers[{obj(3), PROP_SLOT_IS_ENABLED}] = 1;
  ops.clear();
  run("TabCommand", {2, 9});  // an enabled prop is disabled around the change
  ASSERT_EQ(ops.size(), 4u);
  EXPECT_EQ((std::vector<u32>{ops[1].slot, ops[2].slot, ops[3].slot}),
            (std::vector<u32>{PROP_SLOT_DISABLE, PROP_SLOT_SET_LINK, PROP_SLOT_ENABLE}));
  EXPECT_EQ(ops[2].a[0], 9u);
  ops.clear();
  run("TabFlag", {2, 0});
  run("TabFlag", {2, 5});
  run("TabFlag", {4, 1});
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ((std::vector<u32>{ops[0].slot, ops[1].slot}),
            (std::vector<u32>{PROP_SLOT_DISABLE, PROP_SLOT_ENABLE}));
  EXPECT_EQ(ops[1].object, obj(3));
  // the attempt result of the profile's current entry
  put_u32(guest::PROFILE_RECORD + guest::PRF_CURRENT, 3);
  run("ProfileW48", {5});
  EXPECT_EQ(get_u32(guest::PROFILE_RECORD + guest::PRF_ENTRIES + 3 * guest::PEN_BYTES +
                    guest::PEN_RESULT),
            5u);
}

// Music channel 1 with a set of four track tables: play switches at once, play-next at the
// current track's end (only while one plays), queue takes the set of the keyed track object.
TEST_F(SpawnNatives, MusicChannels) {
  put_words(TRACK_SET + TSET_COUNT, {4, track_table(0), track_table(1), track_table(2),
                                     track_table(3)});
  put_u32(channel() + SCH_TRACK_SET, TRACK_SET);
  run("ChPlay", {1, F(0.5f), F(1.5f), 3});
  EXPECT_EQ(get_u32(channel() + SCH_PENDING_TABLE), track_table(3));
  EXPECT_EQ(s32(get_u32(channel() + SCH_STATE)), SCH_QUEUED);
  EXPECT_EQ(get_u8(channel() + SCH_FLAGS), SCHF_SWITCH_NOW);
  run("ChPlay", {1, F(0.5f), F(1.5f), 4});  // not a table of the set
  EXPECT_EQ(get_u32(channel() + SCH_PENDING_TABLE), track_table(3));
  run("ChNext", {1, 2});  // nothing playing
  EXPECT_EQ(get_u32(channel() + SCH_PENDING_TABLE), track_table(3));
  put_u32(channel() + SCH_CURRENT, 0x7d6800);
  run("ChNext", {1, 2});
  EXPECT_EQ(get_u32(channel() + SCH_PENDING_TABLE), track_table(2));
  EXPECT_EQ(get_u8(channel() + SCH_FLAGS), SCHF_SWITCH_NOW | SCHF_SWITCH_AT_END);
  // queue: the track set is the data word (+20) of the keyed track object
  put_u32(channel() + SCH_TRACK_SET, 0);
  put_u32(channel() + SCH_PENDING_TABLE, 0);
  put_string(0x3720b0, "no tracks %d\n");
  run("ChQueue", {1, 8});  // no keyed track object: logged, nothing queued
  EXPECT_EQ(get_u32(channel() + SCH_TRACK_SET), 0u);
  keyed_record(3, 27, 8, {{10000, TRACKS}});
  put_u32(TRACKS + 20, TRACK_SET);
  // a keyed object that is no track set the directory made queues nothing (one line)
  guest::res_object_forget(TRACKS);
  host::diag_limits_reset();
  testing::internal::CaptureStderr();
  run("ChQueue", {1, 8});
  char line[96];
  std::snprintf(line, sizeof line,
                "[sound] track set refused: %08x is no resource object the directory made\n",
                TRACKS);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
  EXPECT_EQ(get_u32(channel() + SCH_TRACK_SET), 0u);
  keyed_record(3, 27, 8, {{10000, TRACKS}});
  run("ChQueue", {1, 8});
  EXPECT_EQ(get_u32(channel() + SCH_TRACK_SET), TRACK_SET);
  EXPECT_EQ(get_u32(channel() + SCH_PENDING_TABLE), track_table(0));
  EXPECT_EQ(s32(get_u32(channel() + SCH_PENDING_ENTRY)), -1);
  EXPECT_EQ(get_u32(sound_channel_at(SOUND_MANAGER, 0) + SCH_TRACK_SET), 0u);
}

// The word compared is the value at +208 of the classes that hold one: a value holder
// (ScriptType52) and a marker (ScriptType33, known by its table), each made by its constructor,
// and an order (ScriptType16) and the parameter class (by their descriptors).
TEST_F(SpawnNatives, ComparesByOperatorCode) {
  put_words(ST52_CLASS, {0, SCRIPTABLE});
  st52_ctor(ctx, obj(1));
  st33_ctor(ctx, obj(2));
  put_u32(obj(1) + 208, 5);
  put_u32(obj(2) + 208, 7);
  struct Case {
    s32 op;
    u32 lt, eq;
  } cases[] = {{0, 1, 0}, {1, 1, 1}, {2, 0, 1}, {3, 0, 1}, {4, 0, 0}, {5, 0, 0}};
  for (const Case& k : cases) {
    EXPECT_EQ(run1("Cmp208", {ref(1), 7, u32(k.op)}), k.lt) << k.op;
    EXPECT_EQ(run1("Cmp208", {ref(1), 5, u32(k.op)}), k.eq) << k.op;
    EXPECT_EQ(run1("Cmp208Pair", {ref(1), ref(2), u32(k.op)}), k.lt) << k.op;
  }
  for (u32 descriptor : {state_handlers::ST16_DESCRIPTOR, PARAMCLS_CLASS}) {
    put_words(descriptor, {0, SCRIPTABLE});
    make(2, descriptor);
    EXPECT_EQ(run1("Cmp208", {ref(2), 7, 2}), 1u);
    EXPECT_EQ(run1("Cmp208Pair", {ref(2), ref(1), 4}), 1u);
  }
  // another class's word there (a plain object's, a large one's) is no value: false
  make(2, LARGE);
  put_u32(obj(2) + 24, OBJ_VTABLE);
  put_u32(obj(3) + 208, 5);
  for (u32 other : {2u, 3u}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(run1("Cmp208", {ref(other), 7, 2}), 0u);
    EXPECT_EQ(run1("Cmp208", {ref(other), 5, 1}), 0u);
    EXPECT_EQ(run1("Cmp208Pair", {ref(1), ref(other), 2}), 0u);
    EXPECT_EQ(run1("Cmp208Pair", {ref(other), ref(1), 1}), 0u);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("holds no value at +208"), std::string::npos) << err;
  }
  put_words(STB1_CLASS, {0, LARGE});
  make(1, STB1_CLASS);
  put_u32(obj(1) + STB1_MAXIMUM, 99);
  put_u32(obj(1) + STB1_CURRENT, 5);
  EXPECT_EQ(run1("CmpStb1", {ref(1), 2, 5}), 1u);  // the operator second, the counter compared
  EXPECT_EQ(run1("CmpStb1", {ref(1), 4, 5}), 0u);
}

// No object, or for the counter's compare an object of another class, has no word to compare:
// each compare answers false, whatever the operator, and reads nothing at the page.
TEST_F(SpawnNatives, ComparesOfNoObjectAreFalse) {
  put_u32(obj(1) + 208, 5);
  put_u32(obj(2) + STB1_CURRENT, 5);  // not of the counter's class
  for (s32 op : {0, 1, 2, 3, 4, 5}) {
    SCOPED_TRACE(op);
    std::vector<u32> got;
    EXPECT_TRUE(test::low_memory_kept([&] {
      got = {run1("Cmp208", {none_ref(), 0, u32(op)}),
             run1("Cmp208Pair", {none_ref(), ref(1), u32(op)}),
             run1("Cmp208Pair", {ref(1), none_ref(), u32(op)}),
             run1("CmpStb1", {none_ref(), u32(op), 0}), run1("CmpStb1", {ref(2), u32(op), 5})};
    }));
    EXPECT_EQ(got, (std::vector<u32>{0, 0, 0, 0, 0}));
  }
}

TEST_F(SpawnNatives, NearestBodyInASphere) {
  // bodies at the objects; obj 0's, nearest, meets only the scans of mask bit 1
  put_vec4(obj(0) + 112, {1, 0, 0, 1});
  put_vec4(obj(1) + 112, {3, 0, 0, 1});
  put_vec4(obj(2) + 112, {0, 3, 0, 1});  // the same distance, collected later
  put_vec4(obj(3) + 112, {0, 0, 5, 1});  // exactly at the radius
  pool_body(obj(3), {0, 0, 5, 1});
  pool_body(obj(0), {1, 0, 0, 1}, 2);
  pool_body(obj(1), {3, 0, 0, 1});
  pool_body(obj(2), {0, 3, 0, 1});
  EXPECT_EQ(run1("Nearest", {F(0), F(0), F(0), F(5), 0, 0, 0}), 0u);  // no mask: no scan
  EXPECT_EQ(run1("Nearest", {F(0), F(0), F(0), F(5), 1, 0, 1}), ref(1));  // mask 5
  EXPECT_EQ(run1("Nearest", {F(0), F(0), F(0), F(5), 0, 1, 0}), ref(0));  // mask 2
  put_u32(obj(1) + 160, 0);  // no key-12 component: not taken
  EXPECT_EQ(run1("Nearest", {F(0), F(0), F(0), F(5), 1, 0, 1}), ref(2));
  clear_pool();
  pool_body(obj(3), {0, 0, 5, 1});
  EXPECT_EQ(run1("Nearest", {F(0), F(0), F(0), F(5), 1, 1, 1}), 0u);
}

TEST_F(SpawnNatives, NearestBodyInAViewCone) {
  put_vec4(obj(0) + 112, {0, 0, 0, 1});
  put_vec4(obj(0) + 64, {0, 1, 0, 0});  // facing +y without an aim object
  put_vec4(obj(1) + 112, {0, 4, 0, 1});
  put_vec4(obj(2) + 112, {2, 0, 0, 1});  // square to the facing
  put_vec4(obj(3) + 112, {1, 3, 0, 1});
  for (u32 i : {2u, 1u, 3u}) pool_body(obj(i), get_vec4(obj(i) + 112));
  pool_body(obj(0), {0, 1, 0, 1}, 2);  // meets no scan of mask 1
  EXPECT_EQ(run1("Cone", {ref(0), none_ref(), F(10), 90, 1, 0, 0}), ref(3));
  EXPECT_EQ(run1("Cone", {ref(0), none_ref(), F(10), 360, 1, 0, 0}), ref(2));  // no cone test
  EXPECT_EQ(run1("Cone", {ref(0), ref(2), F(10), 10, 1, 0, 0}), ref(2));       // aimed at obj 2
  EXPECT_EQ(run1("Cone", {ref(0), none_ref(), F(10), 0, 1, 0, 0}), ref(1));    // straight ahead
  EXPECT_EQ(run1("Cone", {ref(0), none_ref(), F(3.5f), 360, 1, 0, 0}), ref(2));
  EXPECT_EQ(run1("Cone", {ref(0), none_ref(), F(1.5f), 360, 1, 0, 0}), 0u);  // none in reach
  const f32 c90 = guest::math_sin_approx(45.0f * 0.017453292f + guest::MATH_HALF_PI);
  EXPECT_NEAR(c90, 0.70723f, 1e-5f);
}

// A seeker of no object (the null reference, an instance of no native object) has no place to
// look from: nothing is scanned and no body is found; its position was read at the page at 0.
TEST_F(SpawnNatives, AConeOfNoSeekerFindsNothing) {
  put_vec4(obj(1) + 112, {0, 1, 0, 1});
  pool_body(obj(1), {0, 1, 0, 1});
  for (u32 aim : {none_ref(), ref(1)}) {
    SCOPED_TRACE(aim);
    u32 found = 0xcdcdcdcd;
    EXPECT_TRUE(test::low_memory_kept(
        [&] { found = run1("Cone", {none_ref(), aim, F(10), 360, 1, 1, 1}); }));
    EXPECT_EQ(found, 0u);
  }
}

TEST_F(SpawnNatives, TargetPointAndDistance) {
  make(1, LARGE);
  put_vec4(obj(1) + 112, {10, 0, 0, 1});
  EXPECT_EQ(run("OffsetPoint", {ref(1), F(2)}, 3), (std::vector<u32>{F(10), F(0), F(0)}));
  EXPECT_EQ(run("OffsetPoint", {ref(2), F(2)}, 3), (std::vector<u32>{0, 0, 0}));
  EXPECT_EQ(run1("TargetDist", {ref(1), F(0), F(0), F(0)}), F(0.0f));
  answers[{obj(1), 196}] = obj(2);
  put_vec4(obj(2) + 112, {4, 0, 0, 1});
  EXPECT_EQ(run("OffsetPoint", {ref(1), F(2)}, 3), (std::vector<u32>{F(6), F(0), F(0)}));
  EXPECT_EQ(run1("TargetDist", {ref(1), F(4), F(3), F(0)}), F(3.0f));
}

// The players' notice takes an object as an integer: a number that names memory holding no object
// (here a word that would be a table at +24, but no class at +8) is told nothing.
TEST_F(SpawnNatives, ANumberThatNamesNoObjectIsNoPlayersNotice) {
  constexpr u32 WORDS = 0x7e0000;
  put_u32(WORDS + 24, OBJ_VTABLE);
  testing::internal::CaptureStderr();
  run("Notify", {WORDS});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("nat_players_notify: the object at 0x007e0000 is of another class"),
            std::string::npos) << err;
  EXPECT_TRUE(ops.empty());
}

// A large object without its table of operations (+24 of 0) names no target: its own position
// and 0.0, with a line. An address a script passes as an integer to the players' notice that
// names an object without its table, or no memory (the page at address 0, past RAM), is told
// nothing and joins no list.
TEST_F(SpawnNatives, ObjectsWithoutTheirTableAreLeftOut) {
  const u32 bare = make(2, LARGE);
  put_u32(bare + 24, 0);
  put_vec4(bare + 112, {10, 0, 0, 1});
  testing::internal::CaptureStderr();
  EXPECT_EQ(run("OffsetPoint", {ref(2), F(2)}, 3), (std::vector<u32>{F(10), F(0), F(0)}));
  EXPECT_EQ(run1("TargetDist", {ref(2), F(4), F(3), F(0)}), F(0.0f));
  for (u32 p : {bare, 0x40u, 0x7ffffff0u}) run("Notify", {p});
  const std::string err = testing::internal::GetCapturedStderr();
  char line[96];
  std::snprintf(line, sizeof line, "nat_target_offset_point: the object at 0x%08x has no table",
                bare);
  EXPECT_NE(err.find(line), std::string::npos) << err;
  EXPECT_NE(err.find("nat_players_notify: 0x00000040 names no object in guest RAM"),
            std::string::npos) << err;
  EXPECT_NE(err.find("nat_players_notify: 0x7ffffff0 names no object"), std::string::npos) << err;
  EXPECT_TRUE(ops.empty());
}

// The kind-object pool makes the object of definition 9 (kind 0), links it into the object
// list and runs its initialiser with the placement, the keys and the floats.
TEST_F(SpawnNatives, SpawnsBuildThePlacementAndKeys) {
  kslot_pool_reset(ctx);
  put_u32(TABLE5 + TIMAGE_ROW_COUNT, 1);
  put_u32(TABLE5_IMAGE, TABLE5);
  put_u32(TABLE5_RECORDS, KDEF);
  put_u32(KDEF, 9);
  put_u32(KDEF + KDEF_KIND, 0);
  put_string(0x7d7400, "kobj");
  put_words(KOB_CLASS, {0x7d7400, GAME_OBJECT});
  // kind 0's table reaches the objects' operation stand-ins, its initialiser a recorder of what
  // the native hands on (the initialiser itself: tests/guest/kind_objects/play_test.cpp)
  for (u32 slot = 0; slot < 4 * OP_SLOTS; slot += 4)
    put_u32(KOB0_VTABLE_ADDRESS + slot, FN_OPS + slot);
  put_u32(KOB0_VTABLE_ADDRESS + KOB_SLOT_INIT, FN_KOBJ_INIT);
  struct Init {
    u32 a[8], stack;
    f32 f[4];
    test::Mat4 placement;
  };
  std::vector<Init> inits;
  on_call(FN_KOBJ_INIT, [&](GuestContext& c) {
    Init in{};
    for (u32 i = 0; i < 4; ++i) in.a[i] = reg_u32(c, R_A0 + i), in.a[4 + i] = reg_u32(c, R_T0 + i);
    in.stack = get_u32(reg_u32(c, R_SP));
    for (u32 i = 0; i < 4; ++i) in.f[i] = c.fpr[12 + i].f;
    in.placement = get_mat4(in.a[2]);
    inits.push_back(in);
  });
  keyed_record(3, 5, 77, {{2, 0x55}});
  const u32 o = run1("SpawnOwned", {ref(1), 9, ref(2), F(1), F(2), F(3), F(0), F(0), F(0),
                                    F(0.5f), F(0.25f), 4, 1, 77, F(7), F(8), F(9)});
  EXPECT_EQ(o, KSLOT_BLOCKS);  // the first slot's block
  EXPECT_EQ(get_u32(o + KOB_VTABLE), KOB0_VTABLE_ADDRESS);
  EXPECT_EQ(get_u32(KSLOT_RECORDS + KSLOT_OBJECT), o);
  EXPECT_EQ(get_u32(startup::G_OBJLIST_HEAD), o);
  ASSERT_EQ(inits.size(), 1u);
  const Init& k = inits[0];
  EXPECT_EQ(k.placement[3], (test::Vec4{1, 2, 3, 1}));
  EXPECT_EQ((std::vector<u32>{k.a[0], k.a[1], k.a[3], k.a[4], k.a[5], k.a[6], k.a[7]}),
            (std::vector<u32>{o, obj(1), obj(2), KDEF, 0, 0xffffffffu, 4}))
      << "not of the counter family: no key-2002 value";
  EXPECT_EQ(k.stack, 0x55u);  // the extra key's value
  EXPECT_EQ((std::vector<f32>{k.f[0], k.f[1], k.f[2], k.f[3]}),
            (std::vector<f32>{1, 0.5f, 0.25f, 7}));
  // without the extra flag the last floats are 0; the keyed record's 2000 stands in for 2002
  keyed_record(3, 11, 12, {{2000, 0x66}});
  run1("Spawn", {ref(1), 9, 11, 12, ref(2), F(0), F(0), F(0), F(0), F(0), F(0), F(0.5f), F(0.25f),
                 4, 0, 77, F(7), F(8), F(9)});
  ASSERT_EQ(inits.size(), 2u);
  EXPECT_EQ(inits[1].a[5], 0x66u);
  EXPECT_EQ(inits[1].stack, 0u);
  EXPECT_EQ(inits[1].f[3], 0.0f);
  EXPECT_EQ(get_u32(KSLOT_RECORDS + KSLOT_BYTES + KSLOT_OBJECT), inits[1].a[0]);
  // an owner or target word that names no object in guest RAM (a number where an instance's
  // object would be, as a changed cell leads to) is none: nothing is read through it
  for (u32 word : {0x400u, 0xbbbbbbbbu}) {
    SCOPED_TRACE(word);
    put_u32(img.instances[1] + SINST_NATIVE, word);
    put_u32(img.instances[2] + SINST_NATIVE, word);
    run1("SpawnOwned", {ref(1), 9, ref(2), F(1), F(2), F(3), F(0), F(0), F(0), F(0.5f), F(0.25f),
                        4, 1, 77, F(7), F(8), F(9)});
    run1("Spawn", {ref(1), 9, 11, 12, ref(2), F(0), F(0), F(0), F(0), F(0), F(0), F(0.5f),
                   F(0.25f), 4, 0, 77, F(7), F(8), F(9)});
    ASSERT_GE(inits.size(), 2u);
    for (size_t i = inits.size() - 2; i < inits.size(); ++i) {
      EXPECT_EQ(inits[i].a[1], 0u) << "no owner";
      EXPECT_EQ(inits[i].a[3], 0u) << "no target";
    }
  }
}

TEST_F(SpawnNatives, RequestsScreenAndPlayers) {
  // the request manager copies the record into its first slot's run (+8 onward)
  put_u32(0x5221a0 + 48, 0x7d4000);
  run("Submit", {7, ref(1), 0, ref(2), 0, ref(3)});
  std::vector<u32> record;
  for (u32 k = 0; k < 24; k += 4) record.push_back(get_u32(0x7d4008 + k));
  EXPECT_EQ(record,
            (std::vector<u32>{7, img.instances[1], 0, img.instances[2], 0, img.instances[3]}));
  // marking an instance releases the running routine it owns (the second of two)
  put_u32(0x5221a0 + 40, 2);
  put_u32(0x5221a0 + 52, 0x7d5000);
  put_u32(0x7d5000 + 12, img.instances[2]);
  put_u8(0x7d4000 + 192, 0);
  put_u8(0x7d5000 + 192, 0);
  run("Mark", {ref(3)});
  EXPECT_EQ(get_u8(0x7d5000 + 192), 0u);
  run("Mark", {ref(2)});
  EXPECT_EQ(get_u8(0x7d4000 + 192), 0u);
  EXPECT_EQ(get_u8(0x7d5000 + 192), 1u);
  // the message box: nothing without a game screen
  run("BoxOpen", {ref(1), 3, 4, 5, F(1), F(2), 1});
  run("BoxClose", {});
  EXPECT_EQ(get_u32(BOX_WIDGET + MB_ANCHOR), 0u);
  run("PadNoop", {1});
  // with one the dialog opens its widget (by the start-up's widget services, which fit its
  // height to the caption: no font here, so 6 + 10), placed by the anchor (one outside the
  // placements: centred); closing starts the widget's fade-out
  put_u32(BOX_WIDGET, WIDGET_TABLE);
  put_u32(WIDGET_TABLE + 8, FN_TIMED_CLOSE);
  stub(FN_TIMED_CLOSE);
  put_u32(0x399500, SCREEN);  // the game screen
  put_u32(DISP_WIDTH, 640);
  put_u32(DISP_HEIGHT, 448);
  put_u32(BOX_WIDGET + W_WIDTH, 200);
  put_u32(BOX_WIDGET + W_HEIGHT, 100);
  run("BoxOpen", {ref(1), 12, 4, 5, F(1), F(2), 0});
  EXPECT_EQ(calls_to(FN_TIMED_CLOSE).size(), 1u);
  EXPECT_EQ(get_u32(BOX_WIDGET + MB_ANCHOR), 12u);
  EXPECT_EQ((std::vector<u32>{get_u32(BOX_WIDGET + W_X), get_u32(BOX_WIDGET + W_Y)}),
            (std::vector<u32>{220, (448 - 16) / 2}));
  run("BoxClose", {});
  EXPECT_EQ(s32(get_u32(BOX_WIDGET + W_STATE)), s32(UIW_CLOSING));
  EXPECT_EQ(s32(get_u32(BOX_WIDGET + W_FADE + WF_STATE)), WF_FALLING);
  // state 7: the two instance pointers as one 8-byte value
  run("State7", {ref(1), ref(2)});
  EXPECT_EQ(get_u32(0x399518), img.instances[1]);
  EXPECT_EQ(get_u32(0x39951c), img.instances[2]);
  EXPECT_EQ(get_u8(0x399514), 1u);
  // players: the object's +60, then list 1 of every live, active controlled object
  make(2, CONTROLLED);
  make(0, CONTROLLED);
  answers[{obj(2), 68}] = 1;
  answers[{obj(0), 68}] = 1;
  put_u32(obj(2) + LO_VITALITY + VITAL_HEALTH, 5);
  put_u32(obj(0) + LO_VITALITY + VITAL_HEALTH, 0);  // dead
  put_words(0x3ac9b0, {0, obj(2), 0, 1, 1, obj(3), 0, 1, 2, obj(0), 0, 1});
  put_u32(0x399860, 3);
  put_u32(obj(2) + CO_CAND_LIST1, 0);
  put_u32(obj(0) + CO_CAND_LIST1, 0);
  cand_list_push(ctx, obj(2) + CO_CAND_LIST1, obj(0), 0);
  run("Notify", {obj(1)});
  EXPECT_EQ(ops_at(60)[0].object, obj(1));
  EXPECT_EQ(cand_list_index_of(ctx, obj(2) + CO_CAND_LIST1, obj(1)), 0) << "entered at the front of list 1";
  EXPECT_EQ(cand_list_index_of(ctx, obj(3) + CO_CAND_LIST1, obj(1)), -1) << "not a controlled object";
  EXPECT_EQ(cand_list_index_of(ctx, obj(0) + CO_CAND_LIST1, obj(1)), -1) << "not alive";
  run("Notify", {0});
  EXPECT_EQ(ops_at(60).size(), 1u);
}

}  // namespace spawn_natives_test
}  // namespace natives_test
