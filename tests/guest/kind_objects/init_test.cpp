// The kind objects' initialiser and the effect start.
#include <string>

#include "guest/controlled_objects/co_record.h"
#include "guest/controlled_objects/controlled_objects.h"
#include "guest/state_handlers/target_queries.h"
#include "runtime/host/diag.h"
#include "tests/guest/kind_objects/kind_fixture.h"
#include "tests/guest/system/engine_config.h"
#include "tests/support/script_asm.h"

namespace kind_test {
namespace {

class KindInitTest : public KindTest {
 protected:
  void SetUp() override {
    KindTest::SetUp();
    row3(21);
    put_u32(DEF + KDEF_ROW_ID, 21);
    put_f32(DEF + KDEF_SPEED, 40.0f);
    put_f32(DEF + KDEF_RANGE, 60.0f);
    put_f32(DEF + KDEF_LIFETIME, 3.0f);
    put_mat4(VECS, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {4, 5, 6, 1}}});
  }
  // kobj_init on a fresh object in block 0 with floats 2 and 3 as given.
  u32 init(u32 owner, u32 target, s32 arg7 = -1, f32 speed = -1.0f, f32 range = -1.0f, u32 extra = 0) {
    const u32 o = made(0);
    kobj_init(ctx, o, owner, VECS, target, DEF, 0, 77, arg7, extra, 2.0f, speed, range, 0.5f, 0.25f,
              0.125f);
    return o;
  }
};

TEST_F(KindInitTest, PlacesTellsAndStartsInThisOrder) {
  const u32 target = bare(3), owner = bare(4);
  put_u32(owner + KOB_LINKED, 0x5151);
  ops.clear();
  script_test::ObjectTest::calls.clear();
  const u32 o = init(owner, target);
  std::vector<std::pair<u32, u32>> seen;
  for (const Op& op : ops)
    if (op.object == o || op.object == target) seen.push_back({op.object, op.slot});
  const std::vector<std::pair<u32, u32>> want = {
      {target, KOB_SLOT_MESSAGE}, {o, KOB_SLOT_PLACED},
      {o, KOB_SLOT_SET_LINKED},   {o, KOB_SLOT_START},      {o, KOB_SLOT_FLY},
      {o, KOB_SLOT_COLLIDE},      {target, KOB_SLOT_MESSAGE}};
  EXPECT_EQ(seen, want);
  const auto told = ops_of(target, KOB_SLOT_MESSAGE);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0].msg_kind, KNOTE_KIND);
  EXPECT_EQ(told[0].msg_code, KNOTE_TAKEN);
  EXPECT_EQ(told[1].msg_kind, KTN_KIND);
  EXPECT_EQ(told[1].msg_size, KTN_BYTES);
  EXPECT_EQ(told[1].msg[KTN_OWNER / 4], owner);
  EXPECT_EQ(told[1].msg[KTN_OBJECT / 4], o);
  EXPECT_EQ(ops_of(o, KOB_SLOT_SET_LINKED)[0].a[0], 0x5151u);
  EXPECT_EQ(ops_of(o, KOB_SLOT_FLY)[0].f, 9.999999974752427e-07f);
  EXPECT_EQ(ops_of(o, KOB_SLOT_COLLIDE)[0].f, 9.999999974752427e-07f);
  // Placed through its transform helper.
  const auto placed = ops_of(get_u32(o + KOB_HELPER_A), XNODE_SLOT_SET_WORLD);
  ASSERT_FALSE(placed.empty());
  EXPECT_EQ(placed.back().a[0], VECS);
  EXPECT_EQ(get_u32(o + KOB_TARGET), target);
  EXPECT_EQ(get_u32(o + KOB_OWNER), owner);
  EXPECT_EQ(get_u32(o + KOB_ROW3), ROW);
  EXPECT_EQ(get_u32(o + KOB_ARG6), 77u);
  EXPECT_EQ(get_f32(o + KOB_DRAW_SCALE), 2.0f);
  EXPECT_EQ(get_f32(o + KOB_LIFETIME), 3.0f);
  EXPECT_EQ(get_u32(o + KOB_STATE), KOB_STATE_FLIGHT);
  EXPECT_EQ(get_f32(o + KOB_DAMAGE_SCALE), 1.0f);
}

TEST_F(KindInitTest, MinusOneAsksTheDefinitionForSpeedAndRange) {
  struct Case {
    f32 speed, range, want_speed, want_range;
  };
  for (Case k : {Case{-1.0f, -1.0f, 40.0f, 60.0f}, Case{-0.999999f, 5.0f, -0.999999f, 5.0f}}) {
    const u32 o = init(0, 0, -1, k.speed, k.range);
    EXPECT_EQ(get_f32(o + KOB_SPEED), k.want_speed);
    EXPECT_EQ(get_f32(o + KOB_RANGE), k.want_range);
  }
  // The extra record brings floats 4 to 6 along.
  const u32 o = init(0, 0, -1, -1.0f, -1.0f, AUX_RECORD);
  EXPECT_EQ(get_u32(o + KOB_EXTRA), AUX_RECORD);
  EXPECT_EQ(get_f32(o + KOB_EXTRA_FLOATS), 0.5f);
  EXPECT_EQ(get_f32(o + KOB_EXTRA_FLOATS + 8), 0.125f);
}

TEST_F(KindInitTest, OwnerGivesFilterGroupAndScale) {
  struct Case {
    const char* name;
    int owner;  // 0 none, 1 plain object, 2 large object, 3 spawned large object
    s32 arg7;
    u8 wide;
    u32 flags, group, filter_b;
    f32 scale;
    u8 check;
  };
  const Case cases[] = {
      {"none", 0, 9, 0, 0x2408, 0xffffffff, 0, 1.0f, 0},
      {"none, wide", 0, -1, 1, 0x260c, 0xffffffff, 0, 1.0f, 0},
      {"plain", 1, -1, 0, 8, 0xffffffff, 0, 1.0f, 0},
      {"plain, wide", 1, -1, 1, 15, 0xffffffff, 0, 1.0f, 0},
      {"plain, group 0 given", 1, 0, 0, 0x2408, 0, 0, 1.0f, 0},
      {"large", 2, -1, 0, 8, 6, 0x1234, 1.5f, 0},
      {"large, group given", 2, 3, 0, 8, 3, 0x1234, 1.5f, 0},
      {"spawned large", 3, -1, 0, 8, 6, 0x1234, 1.5f, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    put_u8(DEF + KDEF_WIDE_FLAGS, k.wide);
    u32 owner = 0;
    if (k.owner == 1) owner = bare(4);
    if (k.owner >= 2) {
      owner = large(4, {0, 0, 0, 1}, 1.5f, 6);
      put_u32(owner + LO_BODY, 0x1234);
      put_u32(owner + LO_ATTACHMENTS, 0x4444);
      put_u32(owner + LO_RELATED_A, 0x99);
      put_u8(owner + LO_F494, k.owner == 3 ? KOB_LO_SPAWNED : 0);
    }
    const u32 o = init(owner, 0, k.arg7);
    EXPECT_EQ(get_u32(o + KOB_COLL_FLAGS), k.flags);
    EXPECT_EQ(get_u32(o + KOB_GROUP), k.group);
    EXPECT_EQ(get_u32(o + KOB_FILTER_B), k.filter_b);
    EXPECT_EQ(get_f32(o + KOB_DAMAGE_SCALE), k.scale);
    EXPECT_EQ(get_u8(o + KOB_OWNER_CHECK), k.check);
    EXPECT_EQ(get_u32(o + KOB_OWNER_ID), k.check ? 0x99u : 0u);
  }
}

TEST_F(KindInitTest, AnUnknownRowStopsEarlyAndTheObjectFinishesFirst) {
  const u32 o = made(0, 0xee);  // the block held an older object's state and timers
  put_u32(DEF + KDEF_ROW_ID, 22);
  const u32 target = bare(3);
  ops.clear();
  kobj_init(ctx, o, 0, VECS, target, DEF, 0, -1, -1, 0, 1.0f, -1.0f, -1.0f, 0, 0, 0);
  EXPECT_EQ(get_u32(o + KOB_DEFINITION), DEF);
  EXPECT_EQ(get_u32(o + KOB_ROW3), 0u);
  EXPECT_EQ(get_u32(o + KOB_TARGET), 0u);
  EXPECT_TRUE(ops_of(target, KOB_SLOT_MESSAGE).empty());
  EXPECT_EQ(get_u32(o + KOB_STATE), KOB_STATE_FINISH);
  EXPECT_EQ(get_u32(o + KOB_STATE_TIMER), 0u);
  EXPECT_EQ(get_u32(o + KOB_PULSE_TIMER), 0u);
}

TEST_F(KindInitTest, LoopingSoundOnlyWithBankAndEventAndNoFlightSound) {
  ready_bank(4, {sound_test::EventDesc{.id = 9}});
  struct Case {
    u32 bank, event;
    u8 flight;
    bool made;
  };
  for (Case k : {Case{4, 9, 0, true}, Case{0, 9, 0, false}, Case{4, 0, 0, false}, Case{4, 9, 1, false}}) {
    SCOPED_TRACE(k.bank * 100 + k.event * 10 + k.flight);
    put_words(DEF + KDEF_SOUND_BANK, {k.bank, k.event});
    put_u8(DEF + KDEF_FLIGHT_SOUND, k.flight);
    const u32 o = init(0, 0);
    const u32 handle = get_u32(o + KOB_SOUND);
    EXPECT_EQ(handle != 0, k.made);
    if (handle != 0) {
      EXPECT_NE(instance_of(handle), 0u);
    }
    sound_release(ctx, o + KOB_SOUND);
  }
}

// The looping sound of an event that is not positional plays at the request's neutral levels,
// not at what its frame held.
TEST_F(KindInitTest, ALoopingSoundThatIsNotPositionalPlaysAtNeutralLevels) {
  ready_bank(4, {{.id = 9, .kind = sound_test::K_PLAIN}});
  put_words(DEF + KDEF_SOUND_BANK, {4, 9});
  const u32 o = made(0);
  dirty_stack();
  kobj_init(ctx, o, 0, VECS, 0, DEF, 0, 77, -1, 0, 2.0f, -1.0f, -1.0f, 0.5f, 0.25f, 0.125f);
  ASSERT_NE(get_u32(o + KOB_SOUND), 0u);
  expect_neutral_levels();
}

TEST_F(KindInitTest, CandidatesAreOfferedToLiveEnabledControlledObjects) {
  put_u8(DEF + KDEF_CANDIDATE, 1);
  // Key 0 a live player, key 1 a dead one; both enabled.
  const u32 player = large(5, {0, 0, 0, 1}), dead = large(6, {0, 0, 0, 1});
  put_words(CONTROLLED_OBJECT_CLASS, {0, LO_CLASS});
  for (u32 p : {player, dead}) put_u32(p + KOB_DESCRIPTOR, CONTROLLED_OBJECT_CLASS);
  put_words(REGISTRY_SLOTS, {0, player, 0, 1, 1, dead, 0, 1});
  put_u32(REGISTRY_COUNT, 2);
  put_u32(player + LO_VITALITY + VITAL_HEALTH, 10);
  put_u32(LARGE_VT + LO_SLOT_IS_ENABLED, FN_SCALE + 0x10);
  on_call(FN_SCALE + 0x10, [](GuestContext& c) { reg_set_u32(c, R_V0, 1); });
  ops.clear();
  const u32 o = init(0, 0);
  EXPECT_EQ(ops_of(o, KOB_SLOT_OFFER).size(), 1u);
  // The live player's list 1 holds the object at the front; the dead one's stays empty.
  EXPECT_EQ(get_u32(player + CO_CAND_LIST1 + CAND_COUNT), 1u);
  EXPECT_EQ(get_u32(player + CO_CAND_LIST1 + CAND_ENTRIES + CANDE_KEY), o);
  EXPECT_EQ(get_u32(dead + CO_CAND_LIST1 + CAND_COUNT), 0u);
  // The object is told it was taken, by the player.
  const auto notices = ops_of(o, KOB_SLOT_MESSAGE);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].msg[TNOTICE_OTHER / 4], player);
  EXPECT_EQ(notices[0].msg[TNOTICE_KIND / 4], CAND_NOTICE_TAKEN);
}

// The launch event: its name is the engine configuration's (the configuration file loaded by
// the game's loader); the owner's script part is a scriptable object whose script (a compiled
// image of the test's) counts the calls of the function that name names.
class KindLaunchTest : public KindInitTest, protected test::EngineConfig {
 protected:
  static constexpr u32 IMAGE = 0x1c00000;
  void SetUp() override {
    KindInitTest::SetUp();
    engine_config_start(ctx);
    test::script_plant_handlers();
    test::script_plant_value_forms();
    script = test::write_script_image(IMAGE, test::counting_image_desc("Thing", "Launched"));
    ASSERT_NE(script_load_image(ctx, IMAGE), 0u);
    owner = large(4, {0, 0, 0, 1});
    const u32 component = OUT + 0x200, part = bare(5);
    put_u32(owner + LO_COMPONENT, component);
    put_u32(component + KOB_LO_COMPONENT_SCRIPT, part);
    put_u32(part + SCRIPTABLE_INSTANCE, script.instances[0]);
    put_u32(script.instances[0] + SINST_NATIVE, part);
    host::diag_limits_reset();
  }
  void TearDown() override {
    engine_config_stop();
    KindInitTest::TearDown();
  }
  // Two shots of the owner; what was said meanwhile.
  std::string launch_two() {
    testing::internal::CaptureStderr();
    for (int i = 0; i < 2; ++i) {
      const u32 o = init(owner, 0);
      EXPECT_EQ(get_u32(o + KOB_STATE), KOB_STATE_FLIGHT) << i;
      EXPECT_EQ(get_u32(o + KOB_OWNER), owner) << i;
    }
    return testing::internal::GetCapturedStderr();
  }
  u32 heard() { return get_u32(script.base); }

  test::ScriptImage script;
  u32 owner = 0;
};

TEST_F(KindLaunchTest, TheOwnersScriptHearsTheConfiguredEventAtEveryLaunch) {
  ASSERT_TRUE(load_engine_config(ctx, "// shots\nlaunch_event_name Launched\n"));
  EXPECT_EQ(launch_two(), "");
  EXPECT_EQ(heard(), 2u);
  // An owner whose component has no script part, and an owner of another class, hear nothing.
  put_u32(OUT + 0x200 + KOB_LO_COMPONENT_SCRIPT, 0);
  init(owner, 0);
  put_u32(OUT + 0x200 + KOB_LO_COMPONENT_SCRIPT, block(5));
  const u32 plain = bare(6);
  put_u32(plain + LO_COMPONENT, OUT + 0x200);
  init(plain, 0);
  EXPECT_EQ(heard(), 2u);
}

// Without the variable the owner's script is not told, and one line says so however many objects
// are launched.
TEST_F(KindLaunchTest, WithoutTheVariableTheScriptHearsNothingAndOneLineSaysSo) {
  ASSERT_TRUE(load_engine_config(ctx, "los_blocking_name glass\n"));
  EXPECT_EQ(launch_two(), "[kobj] the launch event is not configured (variable launch_event_name): owners' "
                          "scripts are not told of launches\n");
  EXPECT_EQ(heard(), 0u);
}

// A name given as a value of another kind, or as a list, is refused with one line naming the
// variable: the owner's script is not told.
TEST_F(KindLaunchTest, ANameOfAnotherKindIsRefusedAndTheScriptHearsNothing) {
  struct Case {
    const char* value;
    const char* reason;
  } cases[] = {{"7", "gives an integer as value 1 where a text is read"},
               {"2.5", "gives a number with a decimal point as value 1 where a text is read"},
               {"(Launched Launched)", "gives 2 values where 1 is read"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.value);
    host::diag_limits_reset();
    ASSERT_TRUE(load_engine_config(ctx, std::string("launch_event_name ") + k.value + "\n"));
    EXPECT_EQ(launch_two(), std::string("[kobj] the launch event is refused (variable launch_event_name ") + k.reason +
                                "): owners' scripts are not told of launches\n");
    EXPECT_EQ(heard(), 0u);
  }
}

}  // namespace
}  // namespace kind_test
