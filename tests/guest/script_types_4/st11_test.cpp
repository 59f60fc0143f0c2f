// ScriptType11: the damage phase's points and attacker factors, the event handler that the
// phase silences, the phase drawing's set-up and the frame step that estimates the velocity and
// moves the drawing with the object, the effects' stop, and the transform sync.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/large_object/large_object.h"
#include "guest/script_types_4/st11.h"
#include "runtime/host/diag.h"
#include "tests/guest/script_types_4/st53_fixture.h"
#include "tests/support/pack_file_notes.h"

namespace st53_test {
namespace st11_test {

constexpr u32 OBJ = 0x600000, SRC = 0x660000, ATTACKER = 0x670000, HIT = 0x675000,
              DEF = 0x676000, LINKED = 0x677000, TABLE = 0x678000, RESOURCE = 0x679000,
              A_TABLE = 0x67a000, HELPER = 0x67b000, LINK = 0x67c000, MODEL = 0x610000;
constexpr u32 FN_HALVES = 0x7e8000, FN_FACTOR = 0x7e8100, FN_A_HALVES = 0x7e8200;
constexpr u32 CONTROLLED = 0x36f088, KIND = 0x36f448, LARGE = 0x36e900, GAME_OBJ = 0x382660;
constexpr u32 ST11_HANDLE_EVENT = 0x2c48c0, ST11_CLAMP_DISTANCE = 0x2c4f40;
// The large object's own event handler is game code no document describes: a stand-in at a
// word of the game's code, held by the large object's table in the slot where the class's table
// holds the override (a slot the game's data chooses).
constexpr u32 EVENT_SLOT = 300, LARGE_HANDLER = 0x1745a0;

class St53St11Test : public St53Test {
 protected:
  void SetUp() override {
    St53Test::SetUp();
    plant_table(ST11_VTABLE, 1024);
    plant_table(A_TABLE, 1024);
    put_u32(OBJ + GOBJ_VTABLE, ST11_VTABLE);
    put_u32(OBJ + GOBJ_DESCRIPTOR, ST11_CLASS);
    put_u8(OBJ + ST11_PHASE, 1);
    put_u32(OBJ + ST11_PHASE_POINTS, 1500);
    for (auto [d, parent] : {std::pair{ST11_CLASS, LARGE}, {LARGE, GAME_OBJ}, {CONTROLLED, LARGE},
                             {KIND, GAME_OBJ}, {GAME_OBJ, 0u}})
      put_words(d, {0, parent});
    put_u32(ST11_VTABLE + ST11_SLOT_HALVES, FN_HALVES);
    on_call(FN_HALVES, [this](GuestContext& c) { reg_set_u32(c, R_V0, halves); });
    put_u32(A_TABLE + ST11_SLOT_HALVES, FN_A_HALVES);
    on_call(FN_A_HALVES, [this](GuestContext& c) { reg_set_u32(c, R_V0, attacker_multiplies); });
    put_u32(A_TABLE + ST11_SLOT_FACTOR, FN_FACTOR);
    on_call(FN_FACTOR, [this](GuestContext& c) { c.fpr[0].f = factor; });
    put_u32(ATTACKER + GOBJ_VTABLE, A_TABLE);
  }
  s32 damage(u32 source, u32 hit, s32 amount, u32 flags = 0) {
    return st11_apply_damage(ctx, OBJ, source, hit, amount, flags);
  }
  u32 raised() { return u32(calls(ops, ST11_SLOT_RAISE).size()); }

  u32 halves = 0, attacker_multiplies = 0;
  f32 factor = 1.0f;
};

TEST_F(St53St11Test, EnoughDamageEndsThePhaseOnce) {
  put_u8(0x399f08, 1);  // the renderer runs
  EXPECT_EQ(damage(0, 0, 1500), 1500);
  EXPECT_EQ(raised(), 1u);
  EXPECT_EQ(calls(ops, ST11_SLOT_RAISE)[0].a[0], ST11_PHASE_OVER_CODE);
  EXPECT_EQ(get_u8(OBJ + ST11_PHASE), 0u);
  EXPECT_EQ(get_u8(0x399f08), 0u);
  EXPECT_EQ(s32(get_u32(OBJ + ST11_PHASE_POINTS)), 0);
}

TEST_F(St53St11Test, TheObjectsOwnHalvingRoundsTowardZero) {
  halves = 1;
  struct Case {
    s32 amount, taken;
  };
  for (const Case k : {Case{7, 3}, Case{-7, -3}}) {
    SCOPED_TRACE(k.amount);
    put_u32(OBJ + ST11_PHASE_POINTS, 100);
    EXPECT_EQ(damage(0, 0, k.amount), k.taken);
    EXPECT_EQ(s32(get_u32(OBJ + ST11_PHASE_POINTS)), 100 - k.taken);
  }
  EXPECT_EQ(raised(), 0u);
}

TEST_F(St53St11Test, TheAttackerScalesTheDamage) {
  // A kind object whose helper chain leads to a controlled object deals damage for it.
  put_u32(SRC + GOBJ_DESCRIPTOR, KIND);
  put_u32(SRC + GOBJ_XFORM_HELPER, HELPER);
  put_u32(HELPER + 4, 0x1234);
  put_u32(0x1234 + XNODE_BINDINGS, LINK);  // the node the helper hangs from carries the link
  put_words(LINK, {0, 1, ATTACKER});
  put_u32(DEF + ST11_DEF_FACTOR, F(0.5f));
  put_u32(OBJ + LO_DEFINITION, DEF);
  put_f32(HIT + ST11_HIT_MULTIPLIER, 3.9f);
  struct Case {
    u32 descriptor;
    f32 factor;
    u32 multiplies, flags;
    s32 amount, taken;
  };
  const Case cases[] = {
      {CONTROLLED, 2.5f, 0, 0, 10, 25},                      // the controlled object's factor
      {LARGE, 2.5f, 0, 0, 10, 10},                           // no factor for a plain large object
      {CONTROLLED, 2.5f, 0, ST11_FLAG_DEF_FACTOR, 10, 12},   // then the definition's 0.5
      {LARGE, 1.0f, 1, 0, 10, 30},                           // the hit's multiplier, truncated
      {CONTROLLED, 1e10f, 0, 0, 10, 0x7fffffff},             // the product saturates
      {GAME_OBJ, 2.5f, 1, 0, 10, 10},                        // no attacker at all
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.taken);
    put_u32(ATTACKER + GOBJ_DESCRIPTOR, k.descriptor);
    factor = k.factor;
    attacker_multiplies = k.multiplies;
    put_u8(OBJ + ST11_PHASE, 1);
    put_u32(OBJ + ST11_PHASE_POINTS, 0x7fffffff);
    EXPECT_EQ(damage(SRC, HIT, k.amount, k.flags), k.taken);
  }
}

TEST_F(St53St11Test, ThePhaseStartConfiguresAndStartsTheRenderer) {
  const u32 smalls[] = {0x399430, 0x399434, 0x39943c, 0x399440, 0x399444, 0x399448, 0x39944c,
                        0x399450, 0x399454, 0x399458, 0x39945c, 0x399460, 0x399464, 0x39a284,
                        0x39a288, 0x39a28c, 0x39a290, 0x39a294, 0x39a298, 0x39a29c};
  for (u32 i = 0; i < 20; ++i) put_f32(smalls[i], 100.0f + f32(i));
  put_f32(ST11_ORIGIN_HEIGHT, 0.5f);
  put_u32(OBJ + ST11_PHASE_POINTS, 3);
  put_u8(OBJ + ST11_PHASE, 0);
  put_vec4(OBJ + LO_POSITION, {10, 20, 30, 1});
  put_u32(OBJ + ST11_LINKED, LINKED);
  put_u32(LINKED + ST11_LINKED_TABLE, TABLE);
  put_words(TABLE + 8, {1});
  put_words(TABLE + 12, {u32(ST11_SOURCE_KEY), 0, 0, RESOURCE});
  // The overlay's image: an image holder of the directory's whose Surface its class laid out.
  test::plant_holder(RESOURCE, RES_CLASS_SURFACE, RESOURCE + 0x100);
  test::note_image_surface(RESOURCE + 0x100);
  st11_phase_start(ctx, OBJ);
  EXPECT_EQ(get_u8(OBJ + ST11_PHASE), 1u);
  EXPECT_EQ(get_u32(OBJ + ST11_PHASE_POINTS), 1500u);
  EXPECT_EQ(get_u8(C_ACTIVE), 1u);
  EXPECT_EQ(get_u32(C_OVERLAY), RESOURCE);
  // (The game's cosine is an approximation: cos 0 comes out a few millionths short of 1.)
  const auto near = [&](u32 at, test::Vec4 want) {
    for (u32 i = 0; i < 4; ++i) EXPECT_NEAR(get_f32(at + 4 * i), want[i], 1e-4f) << i;
  };
  near(C_AXIS, {0, -1, 0, 1});
  near(C_CENTRE, {10, 19, 30.5f, 1});
  EXPECT_EQ(get_f32(C_DURATION), 100.0f);
  EXPECT_EQ(get_f32(C_TIME_SCALE), 101.0f);
  EXPECT_EQ(get_f32(C_ENV_SPEED_S), 113.0f);   // 0x39a284
  EXPECT_EQ(get_f32(C_ENV_SPEED_P), 102.0f);   // 0x39943c
  EXPECT_EQ(get_f32(C_ENV_AMP_TF), 105.0f);    // 0x399448
  EXPECT_EQ(get_f32(C_ENV_SIZE_S), 106.0f);    // 0x39944c
  EXPECT_EQ(get_f32(C_ENV_SHIFT_TR), 118.0f);  // 0x39a298
  EXPECT_EQ(get_f32(C_ENV_OVL_TR), 119.0f);    // 0x39a29c
  EXPECT_EQ(get_f32(C_ENV_OVL_TF), 112.0f);    // 0x399464
  // The frame step then moves the phase drawing with the object, and stops moving it when the
  // phase ends.
  put_vec4(OBJ + LO_POSITION, {0, 0, 0, 1});
  call<void>(ST11_CLAMP_DISTANCE, OBJ, 0.5f);
  near(C_CENTRE, {0, -1, 0.5f, 1});
  st11_phase_end(ctx, OBJ);
  put_vec4(OBJ + LO_POSITION, {5, 5, 5, 1});
  call<void>(ST11_CLAMP_DISTANCE, OBJ, 0.5f);
  near(C_CENTRE, {0, -1, 0.5f, 1});
  EXPECT_EQ(get_u8(C_ACTIVE), 0u);
  // A source that is no image holder the directory made starts nothing (one line): the overlay
  // pass would take its word for its texture.
  put_u32(C_OVERLAY, 0);
  guest::res_object_forget(RESOURCE);
  host::diag_limits_reset();
  testing::internal::CaptureStderr();
  st11_phase_start(ctx, OBJ);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[image] image: 00679000 is no resource object the directory made: not drawn\n");
  EXPECT_EQ(get_u8(C_ACTIVE), 0u);
  EXPECT_EQ(get_u32(C_OVERLAY), 0u);
}

TEST_F(St53St11Test, TheFrameStepEstimatesTheVelocityFirst) {
  // The large object's estimate (once the object has been updated): position less the model's
  // translation, over the step; then, in the phase only, the drawing follows the object.
  put_u32(MODEL, MO_TABLE);
  put_u32(OBJ + LO_MODEL, MODEL);
  put_u32(OBJ + LO_DEFINITION, DEF);
  put_u8(DEF + LODEF_NO_DISTANCE_FACTOR, 1);  // no view fade of the collision volume
  put_vec4(MODEL + LO_MODEL_TRANSLATION, {1, 2, 3, 1});
  struct Case {
    const char* name;
    u8 updated, phase;
    test::Vec4 velocity, centre;
  };
  const Case cases[] = {
      {"updated, in the phase", 0x10, 1, {8, 10, 8, 0}, {5, 6, 7.5f, 1}},
      {"never updated: no estimate", 0x00, 1, {-1, -1, -1, 0}, {5, 6, 7.5f, 1}},
      {"out of the phase: the drawing stays", 0x10, 0, {8, 10, 8, 0}, {-9, -9, -9, -9}},
  };
  put_f32(ST11_ORIGIN_HEIGHT, 0.5f);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    put_u8(C_ACTIVE, 1);  // the renderer runs
    put_vec4(C_CENTRE, {-9, -9, -9, -9});
    put_vec4(OBJ + LO_VELOCITY, {-1, -1, -1, 0});
    put_vec4(OBJ + LO_POSITION, {5, 7, 7, 1});
    put_u8(OBJ + LO_F495, k.updated);
    put_u8(OBJ + ST11_PHASE, k.phase);
    model_ops.clear();
    call<void>(ST11_CLAMP_DISTANCE, OBJ, 0.5f);
    EXPECT_EQ(get_vec4(OBJ + LO_VELOCITY), k.velocity);
    EXPECT_EQ(calls(model_ops, LO_MODEL_SLOT_SETTLE).size(), k.updated != 0 ? 1u : 0u);
    const test::Vec4 centre = get_vec4(C_CENTRE);
    for (u32 i = 0; i < 4; ++i) EXPECT_NEAR(centre[i], k.centre[i], 1e-4f) << i;
  }
}

TEST_F(St53St11Test, ThePhaseSilencesTheLargeObjectsEventHandler) {
  put_u32(ST11_VTABLE + EVENT_SLOT, ST11_HANDLE_EVENT);
  put_u32(LO_VTABLE_ADDRESS + EVENT_SLOT, LARGE_HANDLER);
  std::vector<std::array<u32, 3>> handled;
  on_call(LARGE_HANDLER, [&](GuestContext& c) {
    handled.push_back({reg_u32(c, R_A0), reg_u32(c, R_A1), reg_u32(c, R_A2)});
  });
  for (u8 phase : {0, 1}) {
    SCOPED_TRACE(int(phase));
    handled.clear();
    put_u8(OBJ + ST11_PHASE, phase);
    call<void>(ST11_HANDLE_EVENT, OBJ, 0x4321u, 0x77u);
    if (phase != 0) {
      EXPECT_TRUE(handled.empty());
    } else {
      ASSERT_EQ(handled.size(), 1u);
      EXPECT_EQ(handled[0], (std::array<u32, 3>{OBJ, 0x4321u, 0x77u})) << "the arguments unchanged";
    }
  }
}

TEST_F(St53St11Test, AnEventHandlerNoBodyAnswersForDropsTheEventWithOneLine) {
  put_u8(OBJ + ST11_PHASE, 0);
  struct Case {
    const char* name;
    u32 slot_word, base_word;
  };
  const Case cases[] = {
      {"the class's table holds the override nowhere", 0, LARGE_HANDLER},
      {"the large object's table holds 0 there", ST11_HANDLE_EVENT, 0},
      {"a word no translated function starts at", ST11_HANDLE_EVENT, LARGE_HANDLER + 8},
      {"the override itself", ST11_HANDLE_EVENT, ST11_HANDLE_EVENT},
  };
  u32 reached = 0;
  on_call(LARGE_HANDLER, [&](GuestContext&) { ++reached; });
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    host::diag_limits_reset();
    put_u32(ST11_VTABLE + EVENT_SLOT, k.slot_word);
    put_u32(LO_VTABLE_ADDRESS + EVENT_SLOT, k.base_word);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) call<void>(ST11_HANDLE_EVENT, OBJ, 12u);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("[st11]"), std::string::npos) << err;
  }
  EXPECT_EQ(reached, 0u);
}

TEST_F(St53St11Test, APhaseStartWithoutALinkedSourceDrawsNothing) {
  for (u32 table_value : {0u, 1u}) {
    SCOPED_TRACE(table_value);
    put_u8(OBJ + ST11_PHASE, 0);
    put_u32(OBJ + ST11_LINKED, table_value != 0 ? LINKED : 0);
    put_u32(LINKED + ST11_LINKED_TABLE, TABLE);
    put_words(TABLE + 8, {0});
    st11_phase_start(ctx, OBJ);
    EXPECT_EQ(get_u8(OBJ + ST11_PHASE), 1u);
    EXPECT_EQ(get_u32(OBJ + ST11_PHASE_POINTS), 1500u);
    EXPECT_EQ(get_u8(C_ACTIVE), 0u);
  }
}

TEST_F(St53St11Test, StoppingClearsTheRecordedEffects) {
  put_words(OBJ + ST11_EFFECTS, {0, 4444, 0, 5555, 0});
  put_u8(OBJ + ST11_SPAWNED, 0);
  st11_stop_effects(ctx, OBJ);  // nothing recorded as spawned: the words stay
  EXPECT_EQ(get_u32(OBJ + ST11_EFFECTS + 4), 4444u);
  put_u8(OBJ + ST11_SPAWNED, 1);
  st11_stop_effects(ctx, OBJ);
  for (u32 i = 0; i < 5; ++i) EXPECT_EQ(get_u32(OBJ + ST11_EFFECTS + 4 * i), 0u) << i;
  EXPECT_EQ(get_u8(OBJ + ST11_SPAWNED), 0u);
}

TEST_F(St53St11Test, ASecondSpawnOnlyPopsItsArgument) {
  put_u8(OBJ + ST11_SPAWNED, 1);
  put_words(OBJ + ST11_EFFECTS, {1, 2, 3, 4, 5});
  native_args({9});
  st11_spawn_effects(ctx, OBJ);
  EXPECT_EQ(get_u32(SCRIPT_ARG_COUNT), 0u);
  EXPECT_EQ(get_u32(OBJ + ST11_EFFECTS + 16), 5u);
}

TEST_F(St53St11Test, TheSyncAlwaysPushesTheTransform) {
  put_u32(MODEL, MO_TABLE);
  put_u32(OBJ + LO_MODEL, MODEL);
  put_u32(OBJ + LO_HANDLE_COUNT, 0);
  put_u8(OBJ + LO_HANDLE_FLAG, 1);
  put_vec4(OBJ + LO_POSITION, {1, 2, 3, 4});
  st11_sync_transform(ctx, OBJ);
  const auto pushed = calls(model_ops, LO_MODEL_SLOT_MATRIX);
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_EQ(pushed[0].a[0], OBJ + LO_MATRIX);
  EXPECT_EQ(get_u8(OBJ + LO_HANDLE_FLAG), 0u);
  EXPECT_EQ(get_vec4(OBJ + LO_SYNCED_POSITION), (test::Vec4{1, 2, 3, 4}));
}

}  // namespace st11_test
}  // namespace st53_test
