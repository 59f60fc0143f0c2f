// ScriptType02, ScriptType03 and ScriptType04 on real controlled objects: the animation queries,
// the charge natives and the restore, and ScriptType03's two effect parts through their states.
#include <functional>

#include "guest/controlled_objects/co_lifecycle.h"
#include "guest/draw_methods/draw_items.h"
#include "guest/render_lists/render_lists.h"
#include "guest/script_types_2/link_structure.h"
#include "guest/script_types_5/st02_04.h"
#include "guest/sound/sound.h"
#include "tests/guest/controlled_objects/co_update_fixture.h"
#include "tests/guest/small_systems/cue_requests.h"
#include "tests/support/pack_file_notes.h"

namespace co_update_test {
namespace st02_04_test {

constexpr u32 CO2 = lobj_test::OBJ2;
// The animation chain: the model's draw object, its instance, mixer, one channel slot, a layer.
constexpr u32 ST0XT_DRAW = 0x790000, ST0XT_INST = 0x790100, ST0XT_MIXER = 0x790200,
              ST0XT_SLOTS = 0x790300, ST0XT_LAYER = 0x790400;
constexpr u32 ST0XT_PART_A = 0x791000, ST0XT_PART_B = 0x791400;
constexpr u32 ST0XT_ARGS = 0x792000, ST0XT_RESULTS = 0x793000;
constexpr u32 ST0XT_FN_PART = 0x0f8000;

// A call that reached one of the parts' operations.
struct PartOp {
  u32 part, slot, a1;
};

class St0xTest : public CoUpdateTest {
 protected:
  void SetUp() override {
    CoUpdateTest::SetUp();
    put_words(ST02_CLASS, {ST02_CLASS_NAME, COB_CLASS});
    put_words(ST03_CLASS, {ST03_CLASS_NAME, COB_CLASS});
    put_words(ST04_CLASS, {ST04_CLASS_NAME, COB_CLASS});
    for (u32 slot : {GO464_SLOT_DESTROY, GO464_SLOT_NOTIFY, GO464_SLOT_LINK_NODE, GOBJ_SLOT_SET_MATRIX}) {
      put_u32(GO464_VTABLE + slot, ST0XT_FN_PART + slot);
      on_call(ST0XT_FN_PART + slot, [this, slot](GuestContext& c) {
        part_ops.push_back({reg_u32(c, R_A0), slot, reg_u32(c, R_A1)});
      });
    }
    put_u32(VM_TOP, ST0XT_RESULTS);
    answers[{MODEL, LO_MODEL_SLOT_MODE}] = 3;  // standing still: no step sound, no ground effect
  }
  // The id the model's bone-0 layer plays (none: no draw object).
  void playing(s32 id) {
    put_u32(MODEL + MO_DRAW_OBJECT, id == -1 ? 0 : ST0XT_DRAW);
    put_u32(ST0XT_DRAW + 8, ST0XT_INST);
    put_u32(ST0XT_INST + MINST_MIXER, ST0XT_MIXER);
    put_words(ST0XT_MIXER, {1, ST0XT_SLOTS});
    put_words(ST0XT_SLOTS, {1, 0, 0, 0, ST0XT_LAYER, 0});
    put_u32(ST0XT_LAYER + 44, u32(id));
  }
  // ScriptType03's parts on OBJ, constructed, in the given states (-1: no part).
  void parts(s32 a, s32 b) {
    const u32 at[2] = {ST0XT_PART_A, ST0XT_PART_B};
    const s32 state[2] = {a, b};
    for (u32 i = 0; i < 2; ++i) {
      if (state[i] < 0) {
        put_u32(OBJ + (i == 0 ? ST03_PART0 : ST03_PART1), 0);
        continue;
      }
      go464_ctor(ctx, at[i]);
      put_u32(at[i] + GO464_OWNER, OBJ);
      put_u32(at[i] + GO464_STATE, u32(state[i]));
      put_u32(OBJ + (i == 0 ? ST03_PART0 : ST03_PART1), at[i]);
    }
  }
  // Argument cells of a native called directly, first argument first.
  void native_args(const std::vector<u32>& cells) {
    const u32 n = u32(cells.size());
    put_u32(VM_FRAME, ST0XT_ARGS);
    put_u32(SCRIPT_ARG_COUNT, n);
    for (u32 k = 0; k < n; ++k) put_u32(ST0XT_ARGS - 4 * (n - k), cells[k]);
  }
  std::vector<u32> results() {
    std::vector<u32> r;
    for (u32 at = ST0XT_RESULTS; at < get_u32(VM_TOP) && r.size() < 16; at += 4) r.push_back(get_u32(at));
    return r;
  }
  std::vector<PartOp> part_ops_at(u32 slot) const {
    std::vector<PartOp> r;
    for (const PartOp& p : part_ops)
      if (p.slot == slot) r.push_back(p);
    return r;
  }
  static u32 F(f32 v) { return f32_bits(v); }
  // Event 267 (a set-up part's signal) posted to OBJ.
  u32 signals() {
    u32 n = 0;
    for (u32 e : events()) n += e == u32(GO464_SIGNAL) ? 1 : 0;
    return n;
  }

  std::vector<PartOp> part_ops;
};

TEST_F(St0xTest, ConstructorsGiveEachClassItsTableAndDescriptor) {
  // ScriptType03's two part words (past the other classes' objects) hold no parts until the
  // initialisation makes them.
  struct Case {
    u32 ctor, vtable, descriptor, part_words;
  } cases[] = {{0x2c7180, ST02_VTABLE, ST02_CLASS, 0xa5a5a5a5},
               {0x2c6520, ST03_VTABLE, ST03_CLASS, 0},
               {0x2c7c70, ST04_VTABLE, ST04_CLASS, 0xa5a5a5a5}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.ctor);
    for (u32 b = 0; b < ST03_BYTES; ++b) put_u8(CO2 + b, 0xa5);
    EXPECT_EQ(call<u32>(k.ctor, CO2), CO2);
    EXPECT_EQ(get_u32(CO2 + GOBJ_VTABLE), k.vtable);
    EXPECT_EQ(get_u32(CO2 + GOBJ_DESCRIPTOR), k.descriptor);
    EXPECT_TRUE(obj_is_kind_of(ctx, CO2, COB_CLASS));
    EXPECT_EQ(get_u32(CO2 + CO_CAND_LIST1), 0u) << "the controlled object's constructor ran";
    EXPECT_EQ(get_u32(CO2 + ST03_PART0), k.part_words);
    EXPECT_EQ(get_u32(CO2 + ST03_PART1), k.part_words);
  }
  // The part natives on a ScriptType03 that was never initialised: no part, nothing read or
  // written through the part words.
  for (u32 b = 0; b < ST03_BYTES; ++b) put_u8(CO2 + b, 0xa5);
  call<u32>(0x2c6520, CO2);
  const test::IoWatch io;
  native_args({0, 9, 4, F(1), F(2), F(3), F(0), F(90), F(0), 7, 8});
  st03_part_setup(ctx, CO2);
  native_args({1});
  st03_part_start(ctx, CO2);
  io.expect_none("the part natives of an uninitialised object");
}

TEST_F(St0xTest, AnimationQueriesOfTheThreeClasses) {
  struct Case {
    s32 id;
    u32 in_range, pair;
  } cases[] = {{-1, 0, 0}, {83, 0, 0}, {84, 1, 0}, {106, 1, 0}, {107, 0, 0},
               {36, 0, 0}, {37, 0, 1}, {38, 0, 1},  {39, 0, 0}};
  const u32 range_entries[] = {0x2c71c0, 0x2c6730, 0x2c7cb0}, pair_entries[] = {0x2c7200, 0x2c6770, 0x2c7cf0};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    playing(k.id);
    for (u32 e : range_entries) EXPECT_EQ(call<u32>(e, OBJ), k.in_range) << std::hex << e;
    for (u32 e : pair_entries) EXPECT_EQ(call<u32>(e, OBJ), k.pair) << std::hex << e;
  }
  // A layer that names no animation plays none.
  playing(84);
  put_u32(ST0XT_SLOTS + 16, 0);
  EXPECT_EQ(st0x_anim_in_84_106(ctx, OBJ), 0u);
}

TEST_F(St0xTest, ChargeNativesStoreAndPushUnchecked) {
  put_words(OBJ + ST02_CHARGE, {3, 10});
  native_args({25});
  st02_set_charge(ctx, OBJ);
  EXPECT_EQ(get_u32(OBJ + ST02_CHARGE), 25u) << "above the maximum, kept as given";
  native_args({u32(-4)});
  st02_set_charge_max(ctx, OBJ);
  EXPECT_EQ(s32(get_u32(OBJ + ST02_CHARGE_MAX)), -4);
  native_args({});
  st02_get_charge(ctx, OBJ);
  st02_get_charge_max(ctx, OBJ);
  EXPECT_EQ(results(), (std::vector<u32>{25, u32(-4)}));
}

TEST_F(St0xTest, RestorePlaysItsSoundAndRestoresEvenAtFullHealth) {
  put_words(OBJ + COU_HEALTH, {40, 40});
  put_words(OBJ + ST02_CHARGE, {1, 6});
  put_vec4(OBJ + GOBJ_POSITION, {1.5f, -2.0f, 3.0f, 1.0f});
  const u32 sp = reg_u32(ctx, R_SP);
  for (u32 k = 0; k < 48; k += 4) put_u32(sp - 48 + k, 0xdeadbeef);
  calls.clear();
  cue_test::clear_cue_requests();
  st02_restore(ctx, OBJ);
  // The request as the sound system was handed it, on the restore's frame.
  const u32 r = sp - 48;
  EXPECT_EQ(get_vec4(r + SR_POSITION), (Vec4{1.5f, -2.0f, 3.0f, 1.0f}));
  EXPECT_EQ(get_u32(r + SR_PARAM), 20u);
  EXPECT_EQ(get_u32(r + SR_BANK), 10u);
  EXPECT_EQ(get_u32(r + SR_EVENT), 2013u);
  EXPECT_EQ(get_u8(r + SR_POSITIONAL), 0u);
  EXPECT_EQ(get_u32(r + SR_VOLUME_L), 0u);
  EXPECT_EQ(get_u32(r + SR_VOLUME_R), 0u);
  // The large object's restore: full health and charge, cue 31.
  EXPECT_EQ(get_u32(OBJ + COU_HEALTH), 40u);
  EXPECT_EQ(get_u32(OBJ + ST02_CHARGE), 6u);
  EXPECT_EQ(cue_test::requested_cues(), std::vector<s32>{31});
}

TEST_F(St0xTest, UpdateStepsOnlyPartsThatAreNotIdle) {
  parts(1, 2);
  put_f32(ST0XT_PART_A + GO464_TIME, 0.5f);
  put_f32(ST0XT_PART_B + GO464_TIME, 0.5f);
  ops.clear();
  st03_update(ctx, OBJ, 0.25f);
  EXPECT_EQ(signals(), 0u);
  EXPECT_EQ(get_f32(ST0XT_PART_A + GO464_TIME), 0.75f);
  EXPECT_EQ(get_f32(ST0XT_PART_A + GO464_FADE), 0.25f);
  EXPECT_EQ(get_f32(ST0XT_PART_B + GO464_TIME), 0.5f) << "idle: not stepped";
  EXPECT_EQ(get_f32(OBJ + CO_FACING_DIR + 4), -1.0f) << "the controlled object's update ran first";
  // A set-up part of the signalling kind tells its owner every step.
  parts(0, -1);
  put_u32(ST0XT_PART_A + GO464_MODE, u32(GO464_MODE_SIGNAL));
  ops.clear();
  st03_update(ctx, OBJ, 0.1f);
  EXPECT_EQ(signals(), 1u);
}

TEST_F(St0xTest, DrawDrawsPartsThatAreNotIdleWithTheOwnersArguments) {
  parts(1, 2);
  put_u32(OBJ + ST03_DRAW_WORD, 0x1234);
  put_f32(ST0XT_PART_A + GO464_FADE, 0.75f);
  put_vec4(OBJ + GOBJ_POSITION, {4, 5, 6, 1});
  put_u32(guest::DTYPE_VIEW, 0);
  st03_draw(ctx, OBJ, 0x77, 0);
  EXPECT_EQ(get_u32(guest::DTYPE_VIEW), 0x77u);  // the owner's camera made the current view
  EXPECT_EQ(get_u32(ST0XT_PART_A + GO464_ITEM + DITEM_LIGHTS), 0x1234u);
  EXPECT_EQ(get_vec4(ST0XT_PART_A + GO464_ITEM + DITEM_POSITION), (Vec4{4, 5, 6, 1}));
  EXPECT_EQ(get_f32(ST0XT_PART_A + GO464_ITEM_FADE), 0.75f);
  EXPECT_EQ(get_u32(ST0XT_PART_B + GO464_ITEM + DITEM_LIGHTS), 0u) << "idle: not drawn";
}

TEST_F(St0xTest, NotifyReachesSetUpPartsOnly) {
  struct Case {
    s32 a, b;
    std::vector<u32> told;
  } cases[] = {{0, 0, {ST0XT_PART_A, ST0XT_PART_B}}, {1, 0, {ST0XT_PART_B}}, {2, 1, {}}, {-1, 0, {ST0XT_PART_B}}};
  for (const Case& k : cases) {
    parts(k.a, k.b);
    part_ops.clear();
    st03_parts_notify(ctx, OBJ);
    std::vector<u32> told;
    for (const PartOp& p : part_ops_at(GO464_SLOT_NOTIFY)) {
      told.push_back(p.part);
      EXPECT_EQ(p.a1, 0u);
    }
    EXPECT_EQ(told, k.told) << k.a << " " << k.b;
  }
}

TEST_F(St0xTest, ReadyPartAtCode13AsksTheStateOnlyWithASetUpPart) {
  struct Case {
    s32 a, b;
    u32 code, result, asked;
  } cases[] = {{2, 1, 13, 0, 0}, {1, 1, 13, 0, 0}, {2, 0, 13, 1, 1}, {0, 2, 14, 0, 1}, {0, 0, 12, 0, 1}};
  for (const Case& k : cases) {
    parts(k.a, k.b);
    answers[{OBJ, ST03_SLOT_STATE_CODE}] = k.code;
    ops.clear();
    EXPECT_EQ(st03_ready_part_at_code13(ctx, OBJ), k.result) << k.a << k.b << " " << k.code;
    EXPECT_EQ(ops_of(OBJ, ST03_SLOT_STATE_CODE).size(), k.asked);
  }
}

TEST_F(St0xTest, PartSetupPopsSevenArgumentsAndSetsUpTheSlotsPart) {
  constexpr u32 KEYS = 0x795000, ENTRY = 0x795100, VALUE = 0x795200;
  put_u32(startup::KEY_DIRS + 12, KEYS);
  put_words(KEYS + 8, {1, ENTRY});
  put_words(ENTRY, {2, 9, 1, 2000, 0, 0, VALUE});
  test::plant_holder(VALUE, RES_CLASS_DRAW, 0x4440);
  res_prepared_mark(0x4440);  // stands for a draw resource the directory prepared
  answers[{MODEL, 8}] = 1;  // the model holds no attachment nodes
  put_string(lobj_test::TEXT, "hero");
  put_u32(OBJ + GOBJ_NAME, lobj_test::TEXT);
  for (s32 slot : {2, -1}) {
    SCOPED_TRACE(slot);
    parts(2, 2);
    native_args({u32(slot), 9, 4, F(1), F(2), F(3), F(0), F(90), F(0), 7, 8});
    st03_part_setup(ctx, OBJ);
    EXPECT_EQ(get_u32(SCRIPT_ARG_COUNT), 0u) << "all seven popped";
    for (u32 p : {ST0XT_PART_A, ST0XT_PART_B}) EXPECT_EQ(get_u32(p + GO464_STATE), 2u);
  }
  parts(2, 1);
  native_args({1, 9, 4, F(1), F(2), F(3), F(0), F(90), F(0), 7, 8});
  st03_part_setup(ctx, OBJ);
  EXPECT_EQ(get_u32(SCRIPT_ARG_COUNT), 0u);
  EXPECT_EQ(get_u32(ST0XT_PART_A + GO464_STATE), 2u);
  const u32 p = ST0XT_PART_B;
  EXPECT_EQ(get_u32(p + GO464_STATE), 0u) << "set up from running";
  EXPECT_EQ(get_u32(p + GO464_OWNER), OBJ);
  EXPECT_EQ(get_u32(p + GO464_MODE), 0u);
  EXPECT_EQ(get_u32(p + GO464_BANK), 7u);
  EXPECT_EQ(get_u32(p + GO464_EVENT), 8u);
  EXPECT_EQ(get_u32(p + GO464_ITEM + DITEM_RESOURCE), 0x4440u);
}

TEST_F(St0xTest, PartStartActsOnlyOnASlotsPartThatIsNotIdle) {
  struct Case {
    s32 slot;
    s32 a, b;
    s32 a_after, b_after;
    u32 cues;
  } cases[] = {{2, 0, 0, 0, 0, 0}, {-1, 0, 0, 0, 0, 0}, {0, 2, 0, 2, 0, 0}, {1, 0, 1, 0, 1, 0},
               {0, 0, 0, 1, 0, 1}, {1, 2, 0, 2, 1, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.slot);
    parts(k.a, k.b);
    native_args({u32(k.slot)});
    cue_test::plant_cue_requests();
    st03_part_start(ctx, OBJ);
    EXPECT_EQ(get_u32(SCRIPT_ARG_COUNT), 0u);
    EXPECT_EQ(s32(get_u32(ST0XT_PART_A + GO464_STATE)), k.a_after);
    EXPECT_EQ(s32(get_u32(ST0XT_PART_B + GO464_STATE)), k.b_after);
    EXPECT_EQ(cue_test::requested_cues(), k.cues ? std::vector<s32>{25} : std::vector<s32>{})
        << "a started part asks its owner's cue";
  }
}

TEST_F(St0xTest, InitialisationGivesTheObjectTwoIdleParts) {
  constexpr u32 FN_RESOURCE = 0x0f9000;
  for (u32 s = 0; s < 0x220; s += 4) put_u32(ST03_VTABLE + s, get_u32(LO_VTABLE_ADDRESS + s));
  put_u32(ST03_VTABLE + LO_SLOT_RESOURCE, FN_RESOURCE);
  on_call(FN_RESOURCE, [](GuestContext& c) { mem_store32(reg_u32(c, R_A0) + LO_MODEL_TABLE, reg_u32(c, R_A1)); });
  put_string(lobj_test::TEXT, "Hero");
  definition(0, "Hero");
  keyed_record(3, 4, 9, {{4003, 0x7a2003}});
  call<u32>(0x2c6520, CO2);
  call<void>(0x2c6560, CO2, 1u, 4u, 9u, lobj_test::TEXT);
  EXPECT_EQ(get_u32(CO2 + CO_LOOK_4003), 0x7a2003u) << "the controlled object's set-up ran";
  for (u32 f : {ST03_PART0, ST03_PART1}) {
    const u32 p = get_u32(CO2 + f);
    ASSERT_NE(p, 0u) << f;
    EXPECT_EQ(get_u32(p + GOBJ_VTABLE), GO464_VTABLE);
    EXPECT_EQ(get_u32(p + GO464_STATE), 2u);
  }
  EXPECT_NE(get_u32(CO2 + ST03_PART0), get_u32(CO2 + ST03_PART1));
  // Without heap the parts are 0, and the class's operations pass them over.
  heap_full();
  st03_init(ctx, CO2, 1, 4, 9, lobj_test::TEXT);
  EXPECT_EQ(get_u32(CO2 + ST03_PART0), 0u);
  EXPECT_EQ(get_u32(CO2 + ST03_PART1), 0u);
  EXPECT_EQ(st03_ready_part_at_code13(ctx, CO2), 0u);
  st03_parts_notify(ctx, CO2);
  EXPECT_TRUE(part_ops.empty());
}

}  // namespace st02_04_test
}  // namespace co_update_test
