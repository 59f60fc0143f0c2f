// Initialising a large object from its definition and kind resource, and enabling and disabling
// it with the world's pools and record managers.
#include <cstdio>
#include <cstring>
#include <string>

#include "guest/sequencer/sequencer.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/world/world.h"
#include "runtime/host/diag.h"
#include "tests/guest/large_object/lobj_fixture.h"
#include "tests/guest/large_object/world_pools.h"

namespace lobj_test {
namespace {

constexpr u32 MANAGER_VT = 0x5a5000, FN_MANAGER = 0x0e9000;

class LobjInit : public LobjTest {
 protected:
  void SetUp() override {
    LobjTest::SetUp();
    made();
    put_string(TEXT, "Brute");
    put_u32(OBJ + LO_NAME, TEXT);
  }
  // A definition "Brute" with health 40, counter 3, side `side`, mode word `mode`.
  u32 brute(s32 side = 1, u32 mode = 1) {
    const u32 d = definition(0, "Brute");
    put_u32(d + LODEF_HEALTH, 40);
    put_u32(d + LODEF_COUNTER, 3);
    put_u32(d + LODEF_SIDE, u32(side));
    put_u32(d + LODEF_MODE, mode);
    put_u32(d + LODEF_MASK, 0x30);
    const f32 floats[6] = {1, 2, 3, 4, 5, 6};
    const u32 at[6] = {LODEF_F204, LODEF_F208, LODEF_F212, LODEF_F216, LODEF_F252, LODEF_F232};
    for (u32 k = 0; k < 6; ++k) put_f32(d + at[k], floats[k]);
    return d;
  }
  void init(s32 k1 = 4, s32 k2 = 9) { call(0x169ce0, OBJ, 0u, k1, k2, TEXT); }
};

TEST_F(LobjInit, LoadsTheDefinitionAndSetsUpItsParts) {
  const u32 d = brute();
  const u32 d20 = definition20(0, "brute");
  const u32 resource = keyed_record(3, 4, 9, {{7, 0x7a0000}, {8, 1}});
  named_float(NREC_F108, 2.5f);
  put_f32(LO_INIT_FLOAT, 0.25f);
  init();
  const u32 v = OBJ + LO_VITALITY;
  EXPECT_EQ(get_u32(OBJ + LO_DEFINITION), d);
  EXPECT_EQ(get_u32(OBJ + LO_DEF20), d20);
  EXPECT_EQ(get_u32(OBJ + LO_SIDE), 1u);
  EXPECT_EQ(get_u32(v + VITAL_HEALTH), 40u);
  EXPECT_EQ(get_u32(v + VITAL_HEALTH_MAX), 40u);
  EXPECT_EQ(get_u32(v + VITAL_COUNTER), 3u);
  EXPECT_EQ(get_u32(v + VITAL_COUNTER_MAX), 3u);
  EXPECT_EQ(get_u32(v + VITAL_MASK), 0x30u);
  for (u32 k = 0; k < 6; ++k) EXPECT_EQ(get_f32(v + VITAL_FLOATS + 4 * k), f32(k + 1));
  EXPECT_EQ(get_f32(OBJ + LO_HIT_VALUE), 2.5f);
  EXPECT_EQ(get_u32(OBJ + LO_SWITCH_WORD), 30u);
  EXPECT_EQ(get_u32(OBJ + LO_ATTACHER_CATEGORY), 0xffffffffu);
  EXPECT_EQ(get_u32(OBJ + LO_SCRIPT_FLAGS_DONE), 2u);
  // Own operations in their order, the resource handed to slot +104.
  ASSERT_EQ(ops_of(OBJ, LO_SLOT_INIT_264).size(), 1u);
  EXPECT_EQ(ops_of(OBJ, LO_SLOT_INIT_264)[0].f, 0.25f);
  ASSERT_EQ(ops_of(OBJ, LO_SLOT_RESOURCE).size(), 1u);
  EXPECT_EQ(ops_of(OBJ, LO_SLOT_RESOURCE)[0].a[0], resource);
  // The model object, told twice about its owner.
  const u32 model_object = get_u32(OBJ + LO_MODEL);
  ASSERT_NE(model_object, 0u);
  EXPECT_EQ(ops_of(model_object, MO_SLOT_ATTACH).size(), 2u);
  EXPECT_TRUE(ops_of(model_object, LO_MODEL_SLOT_PASSIVE).empty());
  // The target link and parts records, the component, the parameter block, the follower.
  const u32 link = get_u32(OBJ + LO_TARGET_LINK);
  ASSERT_NE(link, 0u);
  EXPECT_EQ(get_u32(link + 4), OBJ);
  ASSERT_NE(get_u32(OBJ + LO_PARTS + LOPARTS_ARRAY), 0u);
  EXPECT_EQ(get_u32(OBJ + LO_PARTS + LOPARTS_OWNER), OBJ);
  const u32 component = get_u32(OBJ + LO_COMPONENT);
  ASSERT_NE(component, 0u);
  // The pad input record, reset by the parse of its binding record and owned by the object.
  EXPECT_EQ(get_u32(OBJ + LO_PARAMS + PIR_OWNER), OBJ);
  EXPECT_EQ(get_u8(OBJ + LO_PARAMS + PIR_FLAG_817), 1u);
  EXPECT_EQ(get_u8(OBJ + LO_PARAMS + PB_EDGE_ONLY), 1u);
  // The steering record, in the definition's placement mode.
  EXPECT_EQ(get_u32(OBJ + LO_FOLLOWER + SREC_OWNER), OBJ);
  EXPECT_EQ(get_u32(OBJ + LO_FOLLOWER + SREC_MODE), 1u);
  EXPECT_EQ(get_u8(OBJ + LO_FOLLOWER + SREC_ACTIVE), 1u);
  EXPECT_EQ(get_f32(OBJ + LO_FOLLOWER + SREC_MAX_SPEED), SREC_MAX_SPEED_PLACE);
}

// A heap without room for the model object: the object is made without one (one line), and no
// call goes through a model object's table at address 0.
TEST_F(LobjInit, WithoutRoomForItsModelObjectTheObjectIsMadeWithoutOne) {
  brute();
  keyed_record(3, 4, 9, {{7, 0x7a0000}, {8, 1}});
  put_u32(script_test::HEAP_FREE_WORD, MO_BYTES);
  testing::internal::CaptureStderr();
  init();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(get_u32(OBJ + LO_MODEL), 0u);
  EXPECT_EQ(ops_of(OBJ, LO_SLOT_RESOURCE).size(), 1u) << "the rest of the object is made";
  EXPECT_TRUE(ops_of(0, MO_SLOT_ATTACH).empty());
  char line[80];
  std::snprintf(line, sizeof line,
                "[lobj] object at %08x: no room on the heap for its model object\n", OBJ);
  EXPECT_NE(err.find(line), std::string::npos) << err;
}

TEST_F(LobjInit, FollowerModeAndAResourceWithoutParameters) {
  for (u32 mode : {0u, 2u, 0xffffffffu}) {
    SCOPED_TRACE(mode);
    brute(0, mode);
    keyed_record(3, 4, 9, {{8, 1}});
    calls.clear();
    init();
    EXPECT_EQ(get_u8(OBJ + LO_PARAMS + PIR_FLAG_817), 0u) << "no binding record, no parse";
    EXPECT_EQ(get_u32(OBJ + LO_FOLLOWER + SREC_MODE), 0u);
    EXPECT_EQ(get_u32(OBJ + LO_FOLLOWER + SREC_OWNER), OBJ);
  }
}

// A parameters entry whose object is no object the directory made gives the object no binding
// record, one line: nothing is parsed.
TEST_F(LobjInit, ParametersTheDirectoryDidNotMakeAreNone) {
  brute();
  keyed_record(3, 4, 9, {{7, 0x7a0000}, {8, 1}});
  guest::res_object_forget(0x7a0000);
  host::diag_limits_reset();
  testing::internal::CaptureStderr();
  init();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(get_u8(OBJ + LO_PARAMS + PIR_FLAG_817), 0u) << "no binding record, no parse";
  EXPECT_EQ(get_u32(OBJ + LO_PARAMS + PIR_OWNER), 0u);
  EXPECT_NE(err.find("[lobj] input parameters refused: 007a0000 is no resource object the "
                     "directory made\n"),
            std::string::npos)
      << err;
}

TEST_F(LobjInit, APassiveObjectLoadsNothing) {
  brute();
  keyed_record(3, 4, 9, {{7, 0x7a0000}});
  put_u8(OBJ + LO_F488, LO_F488_SUSPENDED);
  init();
  EXPECT_EQ(get_u32(OBJ + LO_DEFINITION), 0u);
  EXPECT_EQ(get_u32(OBJ + LO_DEF20), 0u);
  EXPECT_EQ(get_u32(OBJ + LO_COMPONENT), 0u);
  EXPECT_EQ(get_u8(OBJ + LO_PARAMS + PIR_FLAG_817), 0u);
  EXPECT_EQ(get_u32(OBJ + LO_FOLLOWER + SREC_OWNER), 0u) << "no steering set-up";
  EXPECT_EQ(ops_of(get_u32(OBJ + LO_MODEL), LO_MODEL_SLOT_PASSIVE).size(), 1u);
}

TEST_F(LobjInit, AnUnknownNameLoadsZeros) {
  brute();
  keyed_record(3, 4, 9, {});
  put_string(TEXT, "Nobody");
  put_u32(OBJ + LO_VITALITY + VITAL_HEALTH, 12);
  testing::internal::CaptureStderr();
  init();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("its name finds no definition record: its values are zeros"), std::string::npos)
      << err;
  EXPECT_EQ(get_u32(OBJ + LO_DEFINITION), 0u);
  EXPECT_EQ(get_u32(OBJ + LO_VITALITY + VITAL_HEALTH), 0u);
  EXPECT_EQ(get_u32(OBJ + LO_FOLLOWER + SREC_MODE), 0u);
  EXPECT_EQ(get_u32(OBJ + LO_FOLLOWER + SREC_OWNER), OBJ);
}

// Without its kind's resource the object cannot be made: the line is logged once, Init returns,
// and the object is left a passive one that nothing of a resource reached: its own operation is
// told of none, and it has no component, parameter block or follower.
TEST_F(LobjInit, AMissingResourceLeavesTheObjectUnmade) {
  brute();
  keyed_record(3, 1, 1, {{7, 0x7a0000}});
  put_string(LO_MISSING_RESOURCE_FORMAT, "no resource for %s\n");
  const size_t before = log_lines().size();
  init();
  const std::vector<std::string> lines = log_lines();
  ASSERT_EQ(lines.size(), before + 1) << testing::PrintToString(lines);
  EXPECT_EQ(lines.back(), "no resource for Brute");
  EXPECT_TRUE(guest::lobj_unmade(OBJ));
  EXPECT_TRUE(ops_of(OBJ, LO_SLOT_RESOURCE).empty()) << "no resource handed on";
  EXPECT_NE(get_u8(OBJ + LO_F488) & LO_F488_SUSPENDED, 0) << "left passive";
  EXPECT_EQ(get_u32(OBJ + LO_COMPONENT), 0u);
  EXPECT_EQ(get_u32(OBJ + LO_PARAMS + PIR_OWNER), 0u);
  EXPECT_EQ(get_u8(OBJ + LO_PARAMS + PIR_FLAG_817), 0u);
  EXPECT_EQ(get_u32(OBJ + LO_FOLLOWER + SREC_OWNER), 0u) << "no steering set-up";
  // What needs no resource is there, as for any passive object: its definition (loaded before
  // the resource is looked for), its model object told it is passive.
  EXPECT_EQ(get_u32(OBJ + LO_VITALITY + VITAL_HEALTH), 40u);
  const u32 model = get_u32(OBJ + LO_MODEL);
  ASSERT_NE(model, 0u);
  EXPECT_EQ(ops_of(model, LO_MODEL_SLOT_PASSIVE).size(), 1u);
  // Another object whose kind has its resource is made whole.
  made(OBJ2);
  put_u32(OBJ2 + LO_NAME, TEXT);
  keyed_record(3, 4, 9, {{8, 1}});
  call(0x169ce0, OBJ2, 0u, 4, 9, TEXT);
  EXPECT_FALSE(guest::lobj_unmade(OBJ2));
  EXPECT_NE(get_u32(OBJ2 + LO_COMPONENT), 0u);
  EXPECT_EQ(log_lines().size(), before + 1) << "one line";
}

class LobjEnable : public LobjInit {
 protected:
  void SetUp() override {
    LobjInit::SetUp();
    // The pools' own tables of operations (eight slots each).
    for (u32 table : {UPDSUB_TABLE, VOLUME_POOL_TABLE, BODY_POOL_TABLE}) recorders(table, 0x0ed000 + table - BODY_POOL_TABLE, 8);
    lobj_test::create_world_pools(ctx, 2);
    recorders(MANAGER_VT, FN_MANAGER);
    put_u32(LO_MANAGER11, MANAGER_VT);
    put_u32(LO_MANAGER12, MANAGER_VT);
    for (u32 k = 0; k < 3; ++k) put_f32(LO_LINK_VECTOR + 4 * k, 7.0f + f32(k));
    put_u32(OBJ + LO_TARGET_LINK, 0x7b0000);
    put_u32(0x7b0000 + LO_TARGET_LINK_WORD32, 5);
    const u32 d = brute(2);
    put_f32(d + LODEF_RADIUS, 1.0f);
    put_f32(d + LODEF_BODY_RADIUS, 3.0f);
    put_f32(d + LODEF_REACH_A, 2.0f);
    put_f32(d + LODEF_REACH_B, 0.5f);
    put_f32(d + LODEF_HEIGHT, 1.75f);
    put_u32(OBJ + LO_DEFINITION, d);
    put_u32(OBJ + LO_ATTACHMENTS + 4, OBJ2);
    put_u32(OBJ2 + LO_VTABLE, LO_VTABLE_ADDRESS);
  }
  void enabled(bool on) { answers[{OBJ, LO_SLOT_IS_ENABLED}] = on ? 1 : 0; }
  u32 manager_calls(u32 slot) { return u32(ops_of(LO_MANAGER11, slot).size() + ops_of(LO_MANAGER12, slot).size()); }
};

TEST_F(LobjEnable, EnableTakesThreeElementsAndRegisters) {
  enabled(false);
  call(0x16aed0, OBJ);
  const u32 element = get_u32(OBJ + LO_ELEMENT), volume = get_u32(OBJ + LO_VOLUME);
  const u32 body = get_u32(OBJ + LO_BODY);
  ASSERT_NE(element, 0u);
  ASSERT_NE(volume, 0u);
  ASSERT_NE(body, 0u);
  EXPECT_TRUE(on_enabled_list(OBJ));
  EXPECT_EQ(get_f32(body + 240 + 8), 1.75f);
  EXPECT_EQ(get_u32(body + 168), 4u);  // side 2
  EXPECT_EQ(get_u8(body + 164), 1);
  EXPECT_EQ(get_f32(OBJ + LO_LINK11_VECTOR + 8), 9.0f);
  ASSERT_EQ(ops_of(LO_MANAGER11, LO_MANAGER_SLOT_ATTACH).size(), 1u);
  EXPECT_EQ(ops_of(LO_MANAGER11, LO_MANAGER_SLOT_ATTACH)[0].a[0], OBJ + LO_LINK11);
  ASSERT_EQ(ops_of(LO_MANAGER12, LO_MANAGER_SLOT_ATTACH).size(), 1u);
  EXPECT_EQ(ops_of(LO_MANAGER12, LO_MANAGER_SLOT_ATTACH)[0].a[0], OBJ + LO_LINK12);
  EXPECT_EQ(ops_of(LO_MANAGER12, LO_MANAGER_SLOT_ATTACH)[0].a[1], OBJ);
  EXPECT_EQ(get_u32(OBJ + LO_LINK_RECORD_COPY), 0x7b0000u);
  EXPECT_EQ(get_u32(OBJ + LO_SIDE), 2u);
  EXPECT_EQ(ops_of(OBJ2, 60).size(), 1u);
  EXPECT_EQ(get_u32(0x7b0000 + LO_TARGET_LINK_WORD32), 0u);
  EXPECT_EQ(get_u8(OBJ + LO_F488) & 0x78, 0x08);
  // Enabled already: nothing more is taken.
  enabled(true);
  call(0x16aed0, OBJ);
  EXPECT_EQ(get_u32(OBJ + LO_ELEMENT), element);
  EXPECT_EQ(get_u32(OBJ + LO_GLOBAL_NEXT), 0u) << "listed once";
  // Disable gives everything back and fires the pending events.
  put_words(OBJ + LO_EVENTS, {1 | 6 << 7});
  put_u32(OBJ + LO_EVENT_COUNT, 1);
  put_u32(OBJ + LO_GROUP, 3);
  call(0x16b280, OBJ);
  for (u32 f : {LO_ELEMENT, LO_VOLUME, LO_BODY, LO_GROUP, LO_EVENT_COUNT}) EXPECT_EQ(get_u32(OBJ + f), 0u) << f;
  EXPECT_FALSE(on_enabled_list(OBJ));
  EXPECT_EQ(ops_of(LO_MANAGER11, LO_MANAGER_SLOT_DETACH).at(0).a[0], OBJ + LO_LINK11);
  EXPECT_EQ(ops_of(OBJ, LO_SLOT_FIRED).at(0).a[0], 6u);
  EXPECT_EQ(ops_of(OBJ2, 64).size(), 1u);
  // The elements are free again: a second object gets them.
  EXPECT_EQ(pool188_take(ctx, LO_POOL188), element);
}

// An object its kind's resource never made takes no part in the world, whatever its flag bytes
// say after a resume: its enable takes no element and registers nothing. Constructed and
// initialised afresh with its resource, the same memory's object is enabled.
TEST_F(LobjEnable, AnUnmadeObjectIsNotEnabledEvenResumed) {
  enabled(false);
  keyed_record(3, 1, 1, {});
  init(1, 2);
  ASSERT_TRUE(guest::lobj_unmade(OBJ));
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    if (way == 1) call(0x16c710, OBJ);  // resumed
    if (way == 2) put_u8(OBJ + LO_F488, 0);  // its flag bytes as a file or script may set them
    EXPECT_EQ(get_u8(OBJ + LO_F488) & LO_F488_SUSPENDED, way == 0 ? LO_F488_SUSPENDED : 0);
    call(0x16aed0, OBJ);
    for (u32 f : {LO_ELEMENT, LO_VOLUME, LO_BODY}) EXPECT_EQ(get_u32(OBJ + f), 0u) << f;
    EXPECT_FALSE(on_enabled_list(OBJ));
    EXPECT_EQ(manager_calls(LO_MANAGER_SLOT_ATTACH), 0u);
    EXPECT_TRUE(ops_of(OBJ2, 60).empty()) << "no attachment woken";
  }
  made();
  put_u32(OBJ + LO_NAME, TEXT);
  put_u32(OBJ + LO_ATTACHMENTS + 4, OBJ2);
  EXPECT_FALSE(guest::lobj_unmade(OBJ)) << "a new object in that memory";
  keyed_record(3, 4, 9, {{8, 1}});
  init();
  call(0x16aed0, OBJ);
  EXPECT_NE(get_u32(OBJ + LO_ELEMENT), 0u);
  EXPECT_TRUE(on_enabled_list(OBJ));
}

// A script may enable an object its Init never reached (a method bound elsewhere, or called in
// the other order): the object has no target link, whatever its memory held before it was
// constructed, so its enable writes through none and its target queries read none; it is
// enabled all the same.
TEST_F(LobjEnable, AnObjectNeverInitialisedHasNoTargetLink) {
  // Memory left full of a byte whose word is an address in RAM, with words planted where that
  // address's link would hold its object and its word +32.
  constexpr u8 FILL = 0x01;
  constexpr u32 LEFT = 0x01010101u;
  put_u32(LEFT + LO_TARGET_LINK_OBJECT, OBJ2);
  put_u32(LEFT + LO_TARGET_LINK_WORD32, 5);
  made(OBJ, FILL);
  EXPECT_EQ(get_u32(OBJ + LO_TARGET_LINK), 0u);
  enabled(false);
  call(0x16aed0, OBJ);
  EXPECT_EQ(get_u32(LEFT + LO_TARGET_LINK_WORD32), 5u) << "nothing written through the word left";
  EXPECT_EQ(get_u32(OBJ + LO_LINK_RECORD_COPY), 0u);
  EXPECT_EQ(call(0x1737e0, OBJ), 0u) << "no target object";
  EXPECT_NE(get_u32(OBJ + LO_ELEMENT), 0u);
  EXPECT_TRUE(on_enabled_list(OBJ));
  EXPECT_EQ(ops_of(LO_MANAGER12, LO_MANAGER_SLOT_ATTACH).size(), 1u) << "registered";
}

TEST_F(LobjEnable, SkippingTheWorldKeepsOnlyTheElementAndVolume) {
  put_u8(OBJ + LO_F493, LO_F493_SKIP_WORLD);
  enabled(false);
  call(0x16aed0, OBJ);
  EXPECT_NE(get_u32(OBJ + LO_ELEMENT), 0u);
  EXPECT_NE(get_u32(OBJ + LO_VOLUME), 0u);
  EXPECT_EQ(get_u32(OBJ + LO_BODY), 0u);
  EXPECT_EQ(manager_calls(LO_MANAGER_SLOT_ATTACH), 0u);
  enabled(true);
  put_u32(OBJ + LO_EVENT_COUNT, 1);
  call(0x16b280, OBJ);
  EXPECT_EQ(get_u32(OBJ + LO_VOLUME), 0u);
  EXPECT_EQ(get_u32(OBJ + LO_EVENT_COUNT), 1u);  // no flush
  EXPECT_EQ(manager_calls(LO_MANAGER_SLOT_DETACH), 0u);
}

TEST_F(LobjEnable, BodyShapeFromTheDefinition) {
  const u32 d = get_u32(OBJ + LO_DEFINITION);
  struct Case {
    s32 side;
    f32 reach_b;
    u32 mask;
    f32 rz;
  };
  for (const Case& k : std::vector<Case>{{0, 0.5f, 1, 3.0f}, {1, 5.0f, 2, 5.0f}, {2, 0.5f, 4, 3.0f}, {-1, 0.5f, 4, 3.0f}}) {
    SCOPED_TRACE(k.side);
    put_u32(d + LODEF_SIDE, u32(k.side));
    put_f32(d + LODEF_REACH_B, k.reach_b);
    call(0x17a750, OBJ, 0u, 12u);  // switch on
    const u32 body = get_u32(OBJ + LO_BODY);
    ASSERT_NE(body, 0u);
    EXPECT_EQ(get_u32(body + 168), k.mask);
    EXPECT_EQ(get_u32(OBJ + LO_SWITCH_WORD), 12u);
    EXPECT_EQ(get_u32(OBJ + LO_SWITCH_VALUE), 0u);
    call(0x17a750, OBJ, 1u, 30u);  // switch off
    EXPECT_EQ(get_u32(OBJ + LO_BODY), 0u);
    EXPECT_EQ(pool384_take(ctx, LO_POOL384), body);
    pool384_release(ctx, LO_POOL384, body, 0);
  }
  // Switching on twice leaves one body out of the pool, not two.
  call(0x17a750, OBJ, 0u, 0u);
  call(0x17a750, OBJ, 0u, 0u);
  EXPECT_NE(pool384_take(ctx, LO_POOL384), 0u);
  call(0x179620, OBJ);
  EXPECT_EQ(get_u32(OBJ + LO_BODY), 0u);
  call(0x17a7e0, OBJ, 0u);  // no definition: no body
  EXPECT_EQ(get_u32(OBJ + LO_BODY), 0u);
}

// Switched off, the object ends the scenes the sequencer runs under its name and no other; an
// object with no name (0: the heap could not copy its text) ends none, whatever text address 0
// holds, and not the scenes that run under the id 0 of no name.
TEST_F(LobjEnable, SwitchingOffEndsTheScenesOfItsNameOnly) {
  constexpr u32 SLOTS = 0x7c0000, MANAGER = 0x7c2000, MANAGER_TABLE = 0x7c2100;
  constexpr u32 SCENE = 0x7c3000, GATE = 0x7c3100;
  recorders(MANAGER_TABLE, 0x0ef000, 64);
  put_u32(MANAGER, MANAGER_TABLE);
  put_u32(SEQ_MANAGER, MANAGER);
  put_u32(SEQ_TABLE, SLOTS);
  put_u32(SEQ_SLOT_COUNT, 2);
  put_string(GATE, "Gate");
  put_string(0, "Gate");
  const struct {
    u32 name;
    bool named_scene_ends;
  } cases[] = {{GATE, true}, {0, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const u32 ids[2] = {name_hash_text(GATE), 0};
    for (u32 i = 0; i < 2; ++i) {
      const u32 slot = SLOTS + SEQSLOT_BYTES * i;
      put_u32(slot + SEQSLOT_KIND, SEQ_KIND_SCENE);
      put_u32(slot + SEQSLOT_SCENE, SCENE);
      put_u32(slot + SEQSLOT_ID, ids[i]);
    }
    put_u32(OBJ + LO_NAME, k.name);
    enabled(true);
    call(0x16b280, OBJ);
    EXPECT_EQ(s32(get_u32(SLOTS + SEQSLOT_KIND)),
              k.named_scene_ends ? SEQ_KIND_FREE : SEQ_KIND_SCENE);
    EXPECT_EQ(s32(get_u32(SLOTS + SEQSLOT_BYTES + SEQSLOT_KIND)), SEQ_KIND_SCENE);
  }
}

}  // namespace
}  // namespace lobj_test
