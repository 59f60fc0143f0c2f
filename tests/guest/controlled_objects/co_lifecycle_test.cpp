// The controlled object's construction and initialisation on the real large object, markers, tick
// list, profile set-up and companion marker; a whole life from construction to its death; the
// kind-object spawn with the release of a flagged target.
#include "guest/controlled_objects/co_lifecycle.h"
#include "guest/game_state/game_state.h"
#include "guest/large_object/lobj_actions.h"
#include "guest/large_object/lobj_hits.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/script_types_3/script_types_3.h"
#include "guest/script_types_5/script_types_5.h"
#include "guest/small_systems/named_records.h"
#include "guest/small_systems/screen_marker.h"
#include "guest/state_classes_1/hud_module.h"
#include "guest/state_classes_1/state_classes_1.h"
#include "tests/guest/controlled_objects/co_update_fixture.h"
#include "tests/guest/kind_objects/kind_spawns.h"
#include "tests/guest/large_object/world_pools.h"
#include "tests/guest/system/engine_config.h"
#include "runtime/host/diag.h"

namespace co_update_test {
namespace co_lifecycle_test {

using namespace guest::state_classes_1;

constexpr u32 CO2 = lobj_test::OBJ2, NAME = lobj_test::TEXT, NAMED_RECORD = SCRATCH + 0x800;
constexpr u32 FN_RESOURCE = 0x0ef400;
// Images under the resource keys 4002 .. 4007.
constexpr u32 IMG_D = 0x7a2002, IMG_B = 0x7a2003, IMG_AIM = 0x7a2004, IMG_SECOND = 0x7a2005,
              IMG_POINTER = 0x7a2006, IMG_A = 0x7a2007;

class CoLifecycle : public CoUpdateTest {
 protected:
  void SetUp() override {
    CoUpdateTest::SetUp();
    // The class's table: the large object's recorders, and a resource operation that keeps the
    // kind resource as the object's resource table.
    for (u32 s = 0; s < 0x220; s += 4) put_u32(COB_VTABLE_ADDRESS + s, get_u32(LO_VTABLE_ADDRESS + s));
    put_u32(COB_VTABLE_ADDRESS + LO_SLOT_RESOURCE, FN_RESOURCE);
    on_call(FN_RESOURCE, [](GuestContext& c) { mem_store32(reg_u32(c, R_A0) + LO_MODEL_TABLE, reg_u32(c, R_A1)); });
    put_u32(TICKLIST_HEAD, 0);
    put_string(NAME, "Hero");
    definition(0, "Hero");
    resource = keyed_record(3, 4, 9, {{4007, IMG_A}, {4003, IMG_B}, {4005, IMG_SECOND}, {4004, IMG_AIM},
                                      {4006, IMG_POINTER}, {4002, IMG_D}});
  }
  // A constructed object of player `key` with one pad binding of the lock-on command, its
  // enabled byte `enabled`.
  u32 built(s32 key, u8 enabled = 1) {
    cobj_ctor(ctx, CO2);
    put_u32(CO2 + CO_PLAYER_KEY, u32(key));
    put_u32(CO2 + LO_PARAMS + PIR_BINDING_COUNT, 1);
    put_words(CO2 + LO_PARAMS, {CO_COMMAND_LOCKON, 0, 0});
    put_u8(CO2 + LO_PARAMS + PB_ENABLED, enabled);
    return CO2;
  }
  // The named record's health and gauge of player `key` (the profile set-up's source).
  void named_vitals(s32 key, f32 health, f32 gauge) {
    put_u32(NAMEDREC_SELECTED, NAMED_RECORD);
    put_f32(NAMED_RECORD + COI_NR_PLAYER_STRIDE * u32(key) + COI_NR_HEALTH, health);
    put_f32(NAMED_RECORD + COI_NR_PLAYER_STRIDE * u32(key) + COI_NR_GAUGE, gauge);
  }
  void init(u32 o) { cobj_init(ctx, o, 1, 4, 9, NAME); }
  std::vector<u32> tick_list() {
    std::vector<u32> r;
    for (u32 n = get_u32(TICKLIST_HEAD); n != 0 && r.size() < 16; n = get_u32(n + TICK_NEXT)) r.push_back(n);
    return r;
  }

  u32 resource = 0;
};

TEST_F(CoLifecycle, ConstructorGivesTheClassItsListsAndMarkers) {
  for (u32 k = 0; k < COB_BYTES; ++k) put_u8(CO2 + k, 0xa5);
  EXPECT_EQ(cobj_ctor(ctx, CO2), CO2);
  EXPECT_EQ(get_u32(CO2 + GOBJ_VTABLE), COB_VTABLE_ADDRESS);
  EXPECT_EQ(get_u32(CO2 + GOBJ_DESCRIPTOR), COB_CLASS);
  EXPECT_TRUE(obj_is_kind_of(ctx, CO2, LO_CLASS));
  EXPECT_EQ(get_u32(CO2 + LO_MODEL), 0u) << "the large object's constructor ran";
  for (u32 list : {CO_CAND_LIST0, CO_CAND_LIST1, CO_CAND_LIST2}) EXPECT_EQ(get_u32(CO2 + list), 0u) << list;
  for (u32 m : {CO_MARKER_A, CO_MARKER_B, CO_MARKER_D}) {
    SCOPED_TRACE(m);
    EXPECT_EQ(get_u32(CO2 + m), MSPR_VT);
    EXPECT_EQ(get_u32(CO2 + m + MSPR_ENABLED), 0u);
    EXPECT_EQ(get_f32(CO2 + m + MSPR_DISTANCE), -1.0f);
    EXPECT_EQ(get_u32(CO2 + m + MSPR_COLOUR), 0xffffffu);
  }
  EXPECT_EQ(get_u32(CO2 + CO_AIM_MARKER), SMARK_VTABLE);
  EXPECT_EQ(get_u32(CO2 + CO_AIM_MARKER + SMARK_OWNER), 0u);
  EXPECT_EQ(get_f32(CO2 + CO_AIM_MARKER + SMARK_DEPTH), -1.0f);
  EXPECT_EQ(get_u8(CO2 + CO_LIST2_SOUND_STARTED), 0u);
  EXPECT_EQ(get_u32(CO2 + CO_COMPANION_OBJ), 0xa5a5a5a5u) << "the companion is the set-up's";
}

TEST_F(CoLifecycle, InitialisationResetsThePlayerLayerAndLinksTheMarkers) {
  struct Case {
    s32 key;
    u32 colour;
  } cases[] = {{0, 0xff00}, {1, 0xb0ff}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.key);
    const u32 o = built(k.key);
    put_u32(TICKLIST_HEAD, 0);
    put_f32(o + CO_RETARGET_TIMER, 0.75f);
    // What an earlier life left behind.
    put_words(o + CO_LOCKON_MODE, {1, 3});
    put_u8(o + CO_LOCKON_ACTIVE, 1);
    put_words(o + CO_EFFECT_OBJ, {0x1234, 0x5678});
    put_u32(o + CO_EXTRA_COUNT, 2);
    put_u32(o + CO_EXTRA_TARGETS + 4 * 31, 0x999);
    put_words(o + CO_RECENT_OBJECTS + 56, {0x444, f32_bits(2.0f)});
    put_u32(o + CO_CAND_LIST1, 5);
    put_u8(o + CO_ITEM_FLAGS + 292, 1);
    put_u32(o + CO_ITEM_TABLE_B_COUNT, 4);
    put_f32(o + COL_GAUGE_REFILL_PERIOD, 5.0f);
    put_f32(o + CO_GAUGE_REFILL_ELAPSED_MS, 300.0f);
    put_u32(o + CO_KEY_RING + 156, 0x77);
    put_u32(o + CO_REGROUP_POINT + 12, 0x3f800000);
    put_words(o + CO_REGROUP_PARTNER, {0x55, 0x01010101});
    put_u32(o + CO_COMMAND_RECEIVER, 0x66);
    put_words(o + CO_WORD_3684, {8, 9});
    put_u32(o + CO_WORD_2392, 4);
    put_u8(o + CO_LIST2_SOUND_TASK, 1);
    init(o);

    EXPECT_EQ(get_u32(o + LO_MODEL_TABLE), resource) << "the large object's set-up ran";
    EXPECT_EQ(get_f32(o + CO_RETARGET_TIMER), 0.75f) << "the re-target delay is not located: untouched";
    EXPECT_EQ(get_u8(o + CO_LOCKON_ACTIVE), 0u);
    EXPECT_EQ(s32(get_u32(o + CO_LOCKON_MODE)), -1);
    EXPECT_EQ(s32(get_u32(o + CO_LOCKON_INDEX)), -1);
    EXPECT_EQ(get_u32(o + CO_EFFECT_OBJ), 0u);
    EXPECT_EQ(get_u32(o + CO_AIM_OBJ), 0u);
    EXPECT_EQ(get_u32(o + CO_EXTRA_COUNT), 0u);
    EXPECT_EQ(get_u32(o + CO_EXTRA_TARGETS + 4 * 31), 0u);
    EXPECT_EQ(get_u32(o + CO_RECENT_OBJECTS + 56), 0u);
    EXPECT_EQ(get_u32(o + CO_RECENT_OBJECTS + 60), 0u);
    EXPECT_EQ(get_u32(o + CO_CAND_LIST1), 0u);
    EXPECT_EQ(get_u8(o + CO_ITEM_FLAGS + 292), 0u);
    EXPECT_EQ(get_u32(o + CO_ITEM_TABLE_B_COUNT), 0u);
    EXPECT_EQ(get_u8(o + COL_F490), 0x09u) << "the player bit beside the large object's own";
    EXPECT_EQ(get_u32(o + CO_COMMAND_RECEIVER), 0u);
    EXPECT_EQ(get_u32(o + CO_WORD_2392), 0u);
    EXPECT_EQ(get_f32(o + COL_GAUGE_REFILL_PERIOD), 1000.0f);
    EXPECT_EQ(get_f32(o + CO_GAUGE_REFILL_ELAPSED_MS), 0.0f);
    EXPECT_EQ(s32(get_u32(o + CO_KEY_RING_NEWEST)), -1);
    EXPECT_EQ(get_u32(o + CO_KEY_RING + 156), 0u);
    EXPECT_EQ(get_u32(o + CO_REGROUP_POINT + 12), 0u);
    EXPECT_EQ(get_u32(o + CO_REGROUP_PARTNER), 0u);
    EXPECT_EQ(get_u8(o + CO_REGROUP_REQUESTED), 0u);
    EXPECT_EQ(get_u8(o + CO_REGROUP_FOLLOW), 1u) << "not the set-up's";
    EXPECT_EQ(get_u8(o + CO_REGROUP_REACTIVATE), 0u);
    EXPECT_EQ(s32(get_u32(o + CO_REGROUP_SLOT_WORD)), -1);
    EXPECT_EQ(get_u32(o + CO_WORD_3684), 0u);
    EXPECT_EQ(get_u32(o + CO_WORD_3688), 0u);
    EXPECT_EQ(get_u8(o + CO_LIST2_SOUND_TASK), 0u);

    // The markers: images by key, owner, colours by player, and the tick list in link order.
    const u32 a = o + CO_MARKER_A, b = o + CO_MARKER_B, d = o + CO_MARKER_D, aim = o + CO_AIM_MARKER;
    EXPECT_EQ(get_u32(o + CO_LOOK_4007), IMG_A);
    EXPECT_EQ(get_u32(o + CO_LOOK_4003), IMG_B);
    EXPECT_EQ(get_u32(o + CO_LOOK_4004), IMG_AIM);
    EXPECT_EQ(get_u32(o + CO_LOOK_4002), IMG_D);
    EXPECT_EQ(get_u32(a + MSPR_IMAGE), IMG_A);
    EXPECT_EQ(get_u32(b + MSPR_IMAGE), IMG_B);
    EXPECT_EQ(get_u32(d + MSPR_IMAGE), IMG_D);
    EXPECT_EQ(get_u32(b + 44), IMG_SECOND);
    EXPECT_EQ(get_u32(d + 44), IMG_SECOND);
    EXPECT_EQ(get_u32(a + 44), 0u) << "marker a has no second image";
    for (u32 m : {a, b}) {
      EXPECT_EQ(get_u32(m + MSPR_COLOUR), k.colour);
      EXPECT_EQ(get_u32(m + MSPR_ALPHA2), 225u);
      EXPECT_EQ(get_f32(m + MSPR_SCALE), 1.0f);
    }
    EXPECT_EQ(get_u32(d + MSPR_COLOUR), 0xff0000u);
    EXPECT_EQ(get_u32(d + MSPR_ALPHA2), 128u);
    EXPECT_EQ(get_f32(d + MSPR_SCALE), 2.0f);
    for (u32 m : {a, b, d}) {
      EXPECT_EQ(get_u32(m + MSPR_ENABLED), o);
      EXPECT_EQ(get_u8(m + MSPR_VISIBLE), 0u);
      EXPECT_EQ(get_f32(m + MSPR_OFFSET_X), -32.0f);
      EXPECT_EQ(get_f32(m + MSPR_OFFSET_Y), -32.0f);
    }
    EXPECT_EQ(get_u32(aim + SMARK_IMAGE), IMG_AIM);
    EXPECT_EQ(get_u32(aim + 40), IMG_POINTER);
    EXPECT_EQ(get_u32(aim + SMARK_OWNER), o);
    EXPECT_EQ(get_u32(aim + SMARK_LEVEL_SCALE), 128u);
    EXPECT_EQ(get_f32(aim + SMARK_SIZE_FACTOR), 1.25f);
    EXPECT_EQ(get_f32(aim + SMARK_OFFSET_X), -32.0f);
    EXPECT_EQ(tick_list(), (std::vector<u32>{d, aim, b, a}));

    // The companion marker, constructed from the heap.
    const u32 companion = get_u32(o + CO_COMPANION_OBJ);
    ASSERT_NE(companion, 0u);
    EXPECT_EQ(get_u32(companion + GOBJ_VTABLE), SPINM_VTABLE);
    EXPECT_EQ(get_u8(companion + SPINM_SPINNING), 1u);
  }
}

TEST_F(CoLifecycle, MissingImagesLeaveZerosAndNoCompanionWithoutHeap) {
  keyed_record(3, 4, 9, {{4003, IMG_B}});
  const u32 o = built(0);
  put_u32(o + CO_LOOK_4007, 0x1111);
  put_u32(o + CO_MARKER_A + MSPR_IMAGE, 0x2222);
  put_u32(o + CO_COMPANION_OBJ, 0x3333);
  heap_full();
  init(o);
  EXPECT_EQ(get_u32(o + CO_LOOK_4007), 0u);
  EXPECT_EQ(get_u32(o + CO_MARKER_A + MSPR_IMAGE), 0u);
  EXPECT_EQ(get_u32(o + CO_MARKER_B + MSPR_IMAGE), IMG_B);
  EXPECT_EQ(get_u32(o + CO_AIM_MARKER + 40), 0u);
  EXPECT_EQ(get_u32(o + CO_COMPANION_OBJ), 0u);
}

// The initialisation starts the re-target timer at the delay the configuration gives; a delay of
// another kind is refused with one line naming the variable, and the timer keeps its value.
class CoLifecycleConfigured : public CoLifecycle, protected test::EngineConfig {
 protected:
  void SetUp() override {
    CoLifecycle::SetUp();
    engine_config_start(ctx);
  }
  void TearDown() override {
    engine_config_stop();
    CoLifecycle::TearDown();
  }
};

TEST_F(CoLifecycleConfigured, TheRetargetTimerStartsAtTheConfiguredDelay) {
  struct Case {
    const char* config;
    f32 timer;
    const char* line;  // the line said, or nullptr
  } cases[] = {
      {"lockon_retarget_delay 0.4\n", 0.4f, nullptr},
      {"lockon_retarget_delay 1\n", 0.75f,
       "[cobj] the lock-on's re-target delay is refused (variable lockon_retarget_delay gives an integer as value 1 "
       "where a number with a decimal point is read): the second stick does not switch targets\n"},
      {"", 0.75f,
       "[cobj] the lock-on's re-target delay is not configured (variable lockon_retarget_delay): the second stick "
       "does not switch targets\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.config);
    ASSERT_TRUE(load_engine_config(ctx, k.config));
    host::diag_limits_reset();
    const u32 o = built(0);
    put_u32(TICKLIST_HEAD, 0);
    put_f32(o + CO_RETARGET_TIMER, 0.75f);
    testing::internal::CaptureStderr();
    init(o);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(get_f32(o + CO_RETARGET_TIMER), k.timer);
    EXPECT_EQ(err.find("re-target delay") != std::string::npos, k.line != nullptr) << err;
    if (k.line != nullptr) {
      EXPECT_NE(err.find(k.line), std::string::npos) << err;
    }
  }
}

// Candidates may be picked (and the lock-on command stays enabled) exactly when the profile set-up
// leaves the object a gauge.
TEST_F(CoLifecycle, PickSwitchesFollowTheGaugeTheProfileGives) {
  struct Case {
    f32 gauge;
    u8 enabled_before, pick, enabled_after;
  } cases[] = {{0.0f, 1, 0, 0}, {4.0f, 0, 1, 1}, {0.4f, 1, 0, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.gauge);
    named_vitals(1, 50.0f, k.gauge);
    const u32 o = built(1, k.enabled_before);
    init(o);
    EXPECT_EQ(s32(get_u32(o + COL_GAUGE_MAX)), s32(k.gauge));
    EXPECT_EQ(s32(get_u32(o + LO_VITALITY + VITAL_HEALTH)), 50);
    EXPECT_EQ(get_u8(o + CO_PICK_PLAIN_OK), k.pick);
    EXPECT_EQ(get_u8(o + CO_PICK_COMP12_OK), k.pick);
    EXPECT_EQ(get_u8(o + LO_PARAMS + PB_ENABLED), k.enabled_after);
  }
}

// ---- a controlled object's life ----
//
// Constructed, initialised, enabled as player 0, updated for some frames, damaged by hit messages
// from a large object and killed by the last of them, on the real code. Game data planted (no
// document gives it): the class's table of virtual operations, holding the large object's message
// handler (+32), the scriptable object's is-enabled test (+68) and the damage operation as the
// subclasses have it (+152) over the fixture's recorders, its defence and deflection answering
// 0.0; the world pools' and record managers' tables; the pad device's table (recorders); the
// definition record, the named record of the player's vitals and the kind resource of the
// fixture; the contact-data record of the attack.
class CoLife : public CoLifecycle {
 protected:
  static constexpr u32 MANAGER_VT = 0x5a5000, FN_FLOAT = 0x0f1000, FN_PAD = 0x0f2000;
  static constexpr u32 PAD_TABLE = 0x5a5800, HIT_DATA = SCRATCH + 0xa00, HIT_MSG = SCRATCH + 0xb00;
  // The controller set's slow-motion byte and subject (the set is the fixture's camera, entry 0
  // of the object slots).
  static constexpr u32 SET_SLOWMO_ACTIVE = co_target_test::CAMERA + 3809;
  static constexpr u32 SET_SLOWMO_SUBJECT = co_target_test::CAMERA + 3812;
  void SetUp() override {
    CoLifecycle::SetUp();
    for (auto [slot, fn] : {std::pair{32u, 0x172cf0u}, {COU_SLOT_IS_ENABLED, 0x23d440u}, {LO_SLOT_DAMAGE, 0x16e320u}})
      put_u32(COB_VTABLE_ADDRESS + slot, fn);
    for (u32 slot : {LO_SLOT_DEFENCE, LO_SLOT_DEFLECT}) {
      put_u32(COB_VTABLE_ADDRESS + slot, FN_FLOAT + slot);
      on_call(FN_FLOAT + slot, [](GuestContext& c) { c.fpr[0].f = 0.0f; });
    }
    for (u32 table : {UPDSUB_TABLE, VOLUME_POOL_TABLE, BODY_POOL_TABLE})
      recorders(table, 0x0ed000 + table - BODY_POOL_TABLE, 8);
    lobj_test::create_world_pools(ctx, 2);
    put_words(MANAGER_VT, {0, 0, 0x236dd0, 0x236e30});  // the component links' attach and unlink
    for (u32 manager : {LO_MANAGER11, LO_MANAGER12}) {
      for (u32 k = 0; k < 32; k += 4) put_u32(manager + k, 0);
      put_u32(manager, MANAGER_VT);
    }
    recorders(PAD_TABLE, FN_PAD, 40);
    put_u32(PAD_DEVICE_ADDRESS, PAD_TABLE);
    // The two sides (definition +184): the player's 5, the attacker's 7.
    put_u32(lobj_test::DEFS + LODEF_SIDE, 5);
    put_u32(CO_DEF + LODEF_SIDE, 7);
    // The contact data of the attack: it reaches players whole (victim factor 1).
    for (u32 k = 0; k < 160; k += 4) put_u32(HIT_DATA + k, 0);
    put_f32(HIT_DATA + CDATA_VICTIM_FACTOR, 1.0f);
  }
  // A hit-notify message (code 20) from the large object OBJ to `o`.
  void hit(u32 o, s32 amount) {
    for (u32 k = 0; k < 48; k += 4) put_u32(HIT_MSG + k, 0);
    put_u16(HIT_MSG + OMSG_CODE, 20);
    put_u16(HIT_MSG + OMSG_SIZE, 48);
    put_u32(HIT_MSG + HMSG_ATTACKER, OBJ);
    put_u32(HIT_MSG + NOTIFY_AMOUNT, u32(amount));
    put_u32(HIT_MSG + NOTIFY_DATA, HIT_DATA);
    call(get_u32(get_u32(o + GOBJ_VTABLE) + 32), o, HIT_MSG);
  }
  void frames(u32 o, u32 n, f32 dt) {
    for (u32 i = 0; i < n; ++i) cobj_update(ctx, o, dt);
  }
  f32 profile_ratio() { return get_f32(PROFILE_RECORD + PRF_ENTRIES + PEN_F40); }
  long deaths_raised(u32 o) {
    long n = 0;
    for (const auto& op : ops_of(o, LO_SLOT_RAISE)) n += op.a[0] == 132 ? 1 : 0;
    return n;
  }
};

TEST_F(CoLife, ConstructInitialiseEnableUpdateDamageAndKill) {
  // Constructed and initialised: health 40 and a gauge of 4 from the player's named record.
  const u32 o = built(0);
  EXPECT_EQ(get_u32(o + GOBJ_VTABLE), COB_VTABLE_ADDRESS);
  named_vitals(0, 40.0f, 4.0f);
  cobj_init(ctx, o, 0, 4, 9, NAME);  // a1 0: the large object makes its model object
  EXPECT_EQ(get_u32(o + COU_HEALTH), 40u);
  EXPECT_EQ(get_u32(o + COU_GAUGE_MAX), 4u);
  ASSERT_NE(get_u32(o + LO_MODEL), 0u);

  // Enabled: the large object's pool elements and links, and the player slot of key 0.
  cobj_enable(ctx, o);
  EXPECT_NE(get_u32(o + LO_ELEMENT), 0u);
  EXPECT_NE(get_u32(o + LO_BODY), 0u);
  EXPECT_EQ(obj_find_component(ctx, o, 12), o + LO_LINK12);
  EXPECT_EQ(registry_object_by_key(ctx, 0), o);

  // Frames: the gauge, spent, refills over its second; the health ratio reaches the profile.
  put_u32(o + COU_GAUGE, 0);
  put_f32(o + CO_GAUGE_REFILL_ELAPSED_MS, 0.0f);
  frames(o, 2, 0.25f);
  EXPECT_EQ(get_u32(o + COU_GAUGE), 2u);
  EXPECT_EQ(profile_ratio(), 1.0f);
  EXPECT_EQ(get_f32(o + LO_SLOTS8), 0.5f) << "the large object's update ran";

  // Damaged: 10 of 40.
  ops.clear();
  hit(o, 10);
  EXPECT_EQ(get_u32(o + COU_HEALTH), 30u);
  frames(o, 5, 0.25f);
  EXPECT_EQ(profile_ratio(), 0.75f);
  EXPECT_EQ(get_u32(o + COU_GAUGE), 4u);
  EXPECT_EQ(deaths_raised(o), 0);

  // Killed by the next hit, more than a second later: event 132, and the controller set's slow
  // motion turns to the fallen player.
  ops.clear();
  hit(o, 30);
  EXPECT_EQ(s32(get_u32(o + COU_HEALTH)), 0);
  EXPECT_EQ(deaths_raised(o), 1);
  EXPECT_EQ(get_u32(SET_SLOWMO_SUBJECT), o);
  EXPECT_EQ(get_u8(SET_SLOWMO_ACTIVE), 1u);
  // Dead: every frame raises event 132, the profile shows no health.
  ops.clear();
  frames(o, 3, 0.25f);
  EXPECT_EQ(deaths_raised(o), 3);
  EXPECT_EQ(profile_ratio(), 0.0f);
}

// Initialised with keys that find no resource of its kind, the object is left unmade: its own
// initialisation goes on and returns, and its enable neither takes the world's elements nor makes
// it player 0's object.
TEST_F(CoLife, AnObjectItsKindsResourceNeverMadeIsNoPlayersObject) {
  const u32 o = built(0);
  named_vitals(0, 40.0f, 4.0f);
  cobj_init(ctx, o, 0, 1, 2, NAME);
  EXPECT_TRUE(lobj_unmade(o));
  EXPECT_EQ(get_u32(o + LO_COMPONENT), 0u);
  EXPECT_EQ(get_u32(o + CO_MARKER_A + MSPR_ENABLED), o) << "the class's own set-up ran";
  cobj_enable(ctx, o);
  EXPECT_EQ(registry_object_by_key(ctx, 0), 0u);
  EXPECT_EQ(get_u32(o + LO_ELEMENT), 0u);
  EXPECT_EQ(get_u32(o + LO_BODY), 0u);
}

// ---- the stat queries, as the large object's code asks them ----
//
// The life above with the class's table holding its stat queries at words of the class's own code
// (no document gives them; no registration knows them), bound by the binding step of start-up.
class CoLifeStats : public CoLife {
 protected:
  static constexpr u32 CLASS_WORDS = 0x17e000, KIND_SHOT = SCRATCH + 0xc00;
  void SetUp() override {
    CoLife::SetUp();
    const u32 slots[] = {COI_Q_MUL_4448, COI_Q_MUL_4452, COI_Q_SLOT_MUL, COI_Q_MUL_4480,
                         COI_Q_MUL_4484, COI_Q_ADD_4496, COI_Q_ADD_4500, COI_Q_ADD_4504,
                         COI_Q_MUL_4508, COI_Q_INT_4512, COI_Q_SLOT_4520, COI_Q_SLOT_4544};
    for (u32 i = 0; i < 12; ++i) put_u32(COB_VTABLE_ADDRESS + slots[i], CLASS_WORDS + 4 * i);
    testing::internal::CaptureStderr();
    bind_tables({{0x100000, 0x300000}});
    testing::internal::GetCapturedStderr();
  }
  // Player 0 constructed, initialised with health 40 and enabled.
  u32 alive() {
    const u32 o = built(0);
    named_vitals(0, 40.0f, 4.0f);
    cobj_init(ctx, o, 0, 4, 9, NAME);
    cobj_enable(ctx, o);
    return o;
  }
};

// Once a second the large object's update applies the amount the character's stat query at +356
// gives, with its definition's own.
TEST_F(CoLifeStats, EachSecondAppliesTheAmountOfTheCharactersQuery) {
  const u32 o = alive();
  const u32 def = get_u32(o + LO_DEFINITION);
  ASSERT_NE(def, 0u);
  struct Case {
    s32 item, own;
    std::vector<u32> applied;
  } cases[] = {{7, 2, {9}}, {7, 0, {7}}, {0, 0, {}}, {-5, 2, {}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.item);
    put_u32(o + CO_ITEM_INT_4512, u32(k.item));
    put_u32(def + LODEF_AMOUNT, u32(k.own));
    put_f32(o + LO_SECOND_CLOCK, 0.0f);
    ops.clear();
    frames(o, 3, 0.25f);
    EXPECT_TRUE(ops_of(o, LO_SLOT_AMOUNT_APPLY).empty()) << "not yet a second";
    frames(o, 2, 0.25f);
    std::vector<u32> applied;
    for (const auto& op : ops_of(o, LO_SLOT_AMOUNT_APPLY)) applied.push_back(op.a[1]);
    EXPECT_EQ(applied, k.applied);
  }
}

// A hit reads the character's defence (+340) and deflection chance (+344) through its table: the
// defence takes its share off the damage; a certain deflection turns a shot's hit away whole.
TEST_F(CoLifeStats, AHitReadsDefenceAndDeflectionFromTheCharactersQueries) {
  const u32 o = alive();
  struct Case {
    const char* name;
    f32 defence, deflection;
    bool shot;
    s32 health_after;
  } cases[] = {
      {"no defence", 0.0f, 0.0f, false, 30},
      {"a quarter off", 0.25f, 0.0f, false, 32},
      {"deflection does not turn a blow", 0.0f, 1.0f, false, 30},
      {"a shot deflected", 0.0f, 1.0f, true, 40},
      {"a shot not deflected", 0.0f, 0.0f, true, 30},
  };
  put_u32(KIND_SHOT + GOBJ_DESCRIPTOR, LO_DESC_KIND_OBJECT);
  put_words(LO_DESC_KIND_OBJECT, {0, 0});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    put_u32(o + COU_HEALTH, 40);
    put_f32(o + LO_HIT_IMMUNITY, -1.0f);
    put_f32(o + CO_ITEM_ADD_4496, k.defence);
    put_f32(o + CO_ITEM_ADD_4500, k.deflection);
    put_f32(o + LO_SLOTS8 + SLOT8_CLOCK, get_f32(o + LO_SLOTS8 + SLOT8_CLOCK) + 2.0f);  // no recent hit
    if (k.shot) {
      for (u32 w = 0; w < 48; w += 4) put_u32(HIT_MSG + w, 0);
      put_u16(HIT_MSG + OMSG_CODE, 20);
      put_u16(HIT_MSG + OMSG_SIZE, 48);
      put_u32(HIT_MSG + HMSG_ATTACKER, KIND_SHOT);
      put_u32(HIT_MSG + NOTIFY_AMOUNT, 10);
      put_u32(HIT_MSG + NOTIFY_DATA, HIT_DATA);
      call(get_u32(get_u32(o + GOBJ_VTABLE) + 32), o, HIT_MSG);
    } else {
      hit(o, 10);
    }
    EXPECT_EQ(s32(get_u32(o + COU_HEALTH)), k.health_after);
  }
}

// ---- the release of a flagged target ----

// The class's override of the large object's kind-object spawn: the spawn first, with the same
// definition and attach id (kind objects made in the real pool), then the release.
class CoDropFlagged : public CoUpdateTest {
 protected:
  void SetUp() override {
    CoUpdateTest::SetUp();
    put_u32(OBJ + COB_LINKED_RECEIVER, 1);
    put_words(STB1_CLASS, {0, 0});
    kinds.plant(ctx);
    put_u32(SHOT + LOSPAWN_DEF_ID, 41);  // of kind 0 (+36), needing no permission (+88)
    put_f32(CO_DEF + LOSPAWN_DEF_TIMER, 2.5f);
  }
  void drop(u32 attach = 0) {
    kinds.made.clear();
    cobj_drop_flagged_target(ctx, OBJ, SHOT, attach);
  }
  static constexpr u32 SHOT = SCRATCH + 0x600;  // the definition of the shot spawned
  kind_spawn_test::KindSpawns kinds;
  std::vector<u32> keys(u32 l) {
    std::vector<u32> r;
    for (u32 i = 0; i < get_u32(l + CAND_COUNT) && i < 16; ++i) r.push_back(get_u32(l + CAND_ENTRIES + CAND_ENTRY_BYTES * i));
    return r;
  }
};

TEST_F(CoDropFlagged, AFlaggedTargetGivesWayToTheNextCandidate) {
  const u32 t = cand(0, {0, -2, 0, 1}), n = cand(1, {0, -3, 0, 1});
  const u32 def = CO_DEF + 0x800;
  put_u32(t + COB_DEFINITION, def);
  struct Case {
    const char* name;
    u32 receiver;
    u8 release;
    u32 linked_after;
    std::vector<u32> list_after;
  } cases[] = {
      {"flagged: dropped, the next linked", 1, 1, n, {n}},
      {"not flagged: kept", 1, 0, t, {t, n}},
      {"no linked receiver: nothing", 0, 1, t, {t, n}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    put_u32(OBJ + COB_LINKED_RECEIVER, k.receiver);
    put_u8(def + COL_DEF_RELEASE, k.release);
    list(OBJ + CO_CAND_LIST0, {t, n});
    put_u32(CO_LINK + OKQ_TARGET, t);
    queried = t;
    drop();
    ASSERT_EQ(kinds.made.size(), 1u) << "the shot leaves first";
    EXPECT_EQ(kinds.made[0].a[2], t) << "at the target it had";
    EXPECT_EQ(linked(), k.linked_after);
    EXPECT_EQ(keys(OBJ + CO_CAND_LIST0), k.list_after);
  }
}

// The inherited spawn takes both arguments: the definition, and the attach id that names the
// bone it leaves from (with no target, along the object's row 1, 2.0 ahead of the bone).
TEST_F(CoDropFlagged, TheSpawnRunsFirstWithTheSameArguments) {
  put_u32(OBJ + COB_LINKED_RECEIVER, 0);
  put_vec4(lobj_test::BONES + 64 * 2 + 48, {1, 2, 3, 1});
  struct Case {
    u32 attach;
    Vec4 from;
  } cases[] = {{2, {1, 4, 3, 1}}, {0, {0, 2, 0, 1}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.attach);
    put_f32(OBJ + LO_SPAWN_TIMER, 0.0f);
    drop(k.attach);
    ASSERT_EQ(kinds.made.size(), 1u);
    EXPECT_EQ(kinds.made[0].a[0], OBJ);
    EXPECT_EQ(kinds.made[0].a[2], 0u);
    EXPECT_EQ(kinds.made[0].a[3], SHOT);
    EXPECT_EQ(kinds.made[0].at(), k.from);
    EXPECT_EQ(get_f32(OBJ + LO_SPAWN_TIMER), 2.5f) << "the object's definition's spawn timer";
  }
}

TEST_F(CoDropFlagged, ReleaseFlagByTheTargetsClass) {
  constexpr u32 PROP = SCRATCH + 0x400, PROP_RECORD = SCRATCH + 0x500, PLAIN = SCRATCH + 0x300;
  put_u32(PROP + GOBJ_DESCRIPTOR, STB1_CLASS);
  put_u32(PROP + COL_STB1_RECORD, PROP_RECORD);
  put_u32(PLAIN + GOBJ_DESCRIPTOR, GAME_OBJECT_CLASS);
  put_u8(PROP_RECORD + COL_STB1_RELEASE, 1);
  EXPECT_EQ(cobj_target_release_flag(ctx, 0), 1u);
  EXPECT_EQ(cobj_target_release_flag(ctx, PROP), 1u);
  put_u8(PROP_RECORD + COL_STB1_RELEASE, 0);
  EXPECT_EQ(cobj_target_release_flag(ctx, PROP), 0u);
  EXPECT_EQ(cobj_target_release_flag(ctx, PLAIN), 0u);
}

TEST_F(CoDropFlagged, WithNoTargetTheFirstCandidateIsLinked) {
  const u32 n = cand(1, {0, -3, 0, 1});
  list(OBJ + CO_CAND_LIST0, {n});
  put_u32(CO_LINK + OKQ_TARGET, 0);
  drop();
  EXPECT_EQ(linked(), n);
  EXPECT_EQ(keys(OBJ + CO_CAND_LIST0), (std::vector<u32>{n}));
}

// Through the class's game-like table (the recorders' words, and at +312 a word of the class's
// own code that no registration knows, bound by the start-up's step), the spawn asks the
// character's item tables for the definition to put in place of the one it was given: the entry
// an item left for the shot's id gives its row, and without one the shot itself leaves.
TEST_F(CoDropFlagged, TheSpawnTakesTheDefinitionTheItemTablesPutInItsPlace) {
  constexpr u32 OVERRIDE_WORD = 0x17e400, FLARE = SCRATCH + 0x700;
  for (u32 s = 0; s < 4 * lobj_test::SLOTS; s += 4) put_u32(COB_VTABLE_ADDRESS + s, get_u32(LO_VTABLE_ADDRESS + s));
  put_u32(COB_VTABLE_ADDRESS + COI_SLOT_DEF_OVERRIDE, OVERRIDE_WORD);
  put_u32(OBJ + GOBJ_VTABLE, COB_VTABLE_ADDRESS);
  testing::internal::CaptureStderr();
  bind_tables({{0x100000, 0x300000}});
  testing::internal::GetCapturedStderr();
  put_u32(OBJ + COB_LINKED_RECEIVER, 0);
  put_u32(FLARE + LOSPAWN_DEF_ID, 42);  // of kind 0 too
  struct Case {
    const char* name;
    u32 entries, definition;
  } cases[] = {{"an item's entry", 1, FLARE}, {"none", 0, SHOT}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Table C as the recompute leaves it for an item whose key is the shot's id.
    put_u32(OBJ + CO_ITEM_TABLE_C_COUNT, k.entries);
    put_words(OBJ + CO_ITEM_TABLE_C, {41, 42});
    put_u32(OBJ + CO_ITEM_TABLE_C_ROWS, FLARE);
    put_f32(OBJ + LO_SPAWN_TIMER, 0.0f);
    drop();
    ASSERT_EQ(kinds.made.size(), 1u);
    EXPECT_EQ(kinds.made[0].a[3], k.definition);
  }
}

}  // namespace co_lifecycle_test
}  // namespace co_update_test
