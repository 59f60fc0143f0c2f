// The stream-fire and charge-and-aim states: their parameter streams, the visit's effect, sound,
// spawns, cues and rumbles, the level they drain and raise, and the aim ray's projected spot.
#include <cfloat>

#include "guest/effects/effects.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/math/math.h"
#include "guest/script_types_1/script_types_1.h"
#include "tests/guest/small_systems/cue_requests.h"
#include "tests/guest/state_classes_2/fire_fixture.h"
#include "tests/support/pack_file_notes.h"

namespace fire_test {
namespace stream_fire_test {

constexpr u32 SFH_ENTER = 0x2ba9e0, SFH_UPDATE = 0x2babb0, SFH_LEAVE = 0x2bae90;
constexpr u32 SFH_READ = 0x2baf50;
constexpr u32 CAH_SPOT = 0x2bb0a0, CAH_ENTER = 0x2bb390, CAH_UPDATE = 0x2bb440;
constexpr u32 CAH_LEAVE = 0x2bb520, CAH_READ = 0x2bb580;
constexpr u32 PARTNER = 0x608000;  // large object 2
constexpr u32 SENTINEL = 0x5a5a5a5a;

class StreamFire : public FireTest {
 protected:
  void SetUp() override {
    FireTest::SetUp();
    put_u32(o.o + guest::GOBJ_DESCRIPTOR, guest::ST06_CLASS);  // the pad-driven kind
    partner = large_object(2);
    registry_slot(1, PARTNER, 1);
    put_u32(REGISTRY_SLOTS + 16 + 8, 0);  // the partner's pad 0
    put_u32(o.o + FH_OBJ_PARTNER, PARTNER);
    put_f32(o.o + FH_ST06_LEVEL, 0.5f);
    read_with(SFH_READ, {4, 1, f32_bits(1.5f), f32_bits(2.75f), 7, 2});
    cue_test::plant_cue_requests();
  }
  u32 spawns() const { return u32(spawned().size()); }
  // The cues the module saw requested, in index order.
  std::vector<u32> cues() const {
    std::vector<u32> v;
    for (s32 cue : cue_test::requested_cues()) v.push_back(u32(cue));
    return v;
  }
  Obj partner;
};

TEST_F(StreamFire, ReadFieldsStopsAtTheFirstShortRead) {
  struct Case {
    std::vector<u32> words;
    u32 result, arg, def, bone;
  };
  const u32 m1 = f32_bits(-1.0f);
  const Case cases[] = {
      {{}, 0, SENTINEL, SENTINEL, SENTINEL},
      {{4, 1, f32_bits(1.5f)}, 0, m1, 0, 2},
      {{4, 1, f32_bits(1.5f), f32_bits(2.75f)}, 0, f32_bits(2.75f), 0, 2},
      {{4, 1, f32_bits(1.5f), f32_bits(2.75f), 9}, 0, f32_bits(2.75f), spawn_def(2), 2},
      {{4, 1, f32_bits(1.5f), f32_bits(2.75f), u32(-3), 5}, 1, f32_bits(2.75f), spawn_def(0), 5},
      {{4, 1, f32_bits(1.5f), f32_bits(2.75f), 8, 5}, 1, f32_bits(2.75f), 0, 5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.words.size());
    for (u32 field : {FH_ANIM_ARG, SFH_SPAWN_DEF, SFH_BONE, SFH_SPAWN_TIMER, SFH_RUMBLE_TIMER,
                      SFH_VISIT_DEF})
      put_u32(D + field, SENTINEL);
    put_u8(D + SFH_CUE_DONE, 1);
    state_data(STATE, DATA, {});
    put_u32(STATE + STATE_DATA_BYTES, u32(4 * k.words.size()));
    for (u32 i = 0; i < k.words.size(); ++i) put_u32(DATA + 4 * i, k.words[i]);
    EXPECT_EQ(read(SFH_READ), k.result);
    EXPECT_EQ(w(FH_FLAGS), 0u);
    EXPECT_EQ(w(SFH_SPAWN_TIMER), 0u);
    EXPECT_EQ(w(SFH_VISIT_DEF), 0u);
    EXPECT_EQ(get_u8(D + SFH_CUE_DONE), 0u);
    EXPECT_EQ(w(FH_ANIM_ARG), k.arg);
    EXPECT_EQ(w(SFH_SPAWN_DEF), k.def);
    EXPECT_EQ(w(SFH_BONE), k.bone);
  }
}

TEST_F(StreamFire, EnterStartsTheAnimationEffectAndHeldSound) {
  constexpr u32 TURNED = 0x5d9000;
  put_vec4(o.o + FH_OBJ_ANGLES, {0, 0, 0.5f, 0});
  EXPECT_EQ(enter(SFH_ENTER), -1);
  EXPECT_EQ(clips(), (std::vector<Clip>{{4, 2, 1, 1.5f}}));
  EXPECT_EQ(w(SFH_VISIT_DEF), spawn_def(1));  // the object's lookup answered 0
  EXPECT_EQ(last(op(FH_OBJ_OP_SPAWN_DEF)).a[1], 7u);
  // The firing effect, lent for good (lifetime -1), at bone 2's translation row.
  EXPECT_EQ(get_u32(EFF + guest::EOBJ_TYPE), FH_EFFECT_TYPE);
  EXPECT_EQ(effect_at(), (Vec4{1, 2, 3, 1}));
  EXPECT_EQ(sc2_test::live_effect_lifetime(EFF), -1.0f);
  guest::mat4_from_euler(ctx, TURNED, 0.0f, 0.0f, 0.5f);  // turned as O's angles say
  for (u32 r = 0; r < 3; ++r) EXPECT_EQ(get_vec4(EFF + FH_EFF_MATRIX + 16 * r), get_vec4(TURNED + 16 * r)) << r;
  EXPECT_EQ(w(SFH_EFFECT), HANDLE);
  const Call attach = last(EFF_OP_BASE + FH_EFF_OP_ATTACH);
  EXPECT_EQ(attach.a[0], EFF);
  EXPECT_EQ(attach.a[1], o.o);
  EXPECT_EQ(attach.a[2], 0xffffffffu);  // the model has no resource list 10
  EXPECT_NE(w(SFH_SOUND), 0u);
  EXPECT_EQ(sound_event(), event_300());
  EXPECT_EQ(get_u8(o.o + FH_ST06_MARK), 1u);
  EXPECT_EQ(f(SFH_SPAWN_TIMER), 0.1f);
  EXPECT_EQ(f(SFH_RUMBLE_TIMER), 0.1f);
  EXPECT_TRUE(events(o.o).empty());
}

TEST_F(StreamFire, TheObjectsAnswerReplacesTheRecordForTheVisitOnly) {
  stub(op(FH_OBJ_OP_SPAWN_DEF), spawn_def(2));
  enter(SFH_ENTER);
  EXPECT_EQ(w(SFH_VISIT_DEF), spawn_def(2));
  EXPECT_EQ(w(SFH_SPAWN_DEF), spawn_def(1));
}

TEST_F(StreamFire, AStopRequestSignalsBeforeTheAnimationAndInEveryUpdate) {
  put_u8(o.o + FH_ST06_STOP, 1);
  enter(SFH_ENTER);
  ASSERT_FALSE(log.empty());
  size_t signal = log.size(), clip = log.size();
  for (size_t i = 0; i < log.size(); ++i) {
    if (log[i].address == op(216) && signal == log.size()) signal = i;
    if (log[i].address == op(124) && clip == log.size()) clip = i;
  }
  EXPECT_LT(signal, clip);
  update(SFH_UPDATE, 0.01f);
  EXPECT_EQ(events(o.o), (std::vector<u32>{FH_CODE_EMPTY, FH_CODE_EMPTY}));
}

TEST_F(StreamFire, TheLevelDrainsAndSignalsOnceEmpty) {
  enter(SFH_ENTER);
  for (int i = 1; i <= 9; ++i) {
    SCOPED_TRACE(i);
    update(SFH_UPDATE, 0.125f);
    EXPECT_EQ(get_f32(o.o + FH_ST06_LEVEL), std::max(0.5f - 0.0625f * f32(i), 0.0f));
    EXPECT_EQ(events(o.o).size(), i < 8 ? 0u : size_t(i - 7));
  }
}

TEST_F(StreamFire, OneSpawnPerFrameAtTheEffectWithTheCueOnce) {
  put_u32(o.o + FH_OBJ_TABLE1748, TABLE16 + 0x100);
  put_u32(TABLE16 + 0x100 + FH_TABLE1748_WORDS, TABLE16);
  put_words(TABLE16 + 8, {1, FH_KEY_SPAWN_AUX, 0, 0, 33});
  enter(SFH_ENTER);
  update(SFH_UPDATE, 0.05f);  // 0.1 - 0.05: nothing due
  EXPECT_EQ(spawns(), 0u);
  for (int i = 0; i < 3; ++i) update(SFH_UPDATE, 0.25f);
  EXPECT_EQ(spawns(), 3u);
  EXPECT_LT(f(SFH_SPAWN_TIMER), 0.0f);
  const kind_spawn_test::KindSpawn& k = spawned().back();
  EXPECT_EQ(k.a[0], o.o);
  EXPECT_EQ(k.a[1], EFF + FH_EFF_MATRIX);
  EXPECT_EQ(k.a[3], spawn_def(1));
  EXPECT_EQ(k.a[4], 33u);
  EXPECT_EQ(k.a[5], 0xffffffffu);
  EXPECT_EQ(k.f[0], 1.0f);
  EXPECT_EQ(k.f[1], -1.0f);
  EXPECT_EQ(cues(), (std::vector<u32>{FH_CUE_FIRE}));
  EXPECT_EQ(helper_matrices.size(), 4u);
  EXPECT_EQ(helper_matrices.back(), outer);
  // Both pads rumble (motor 1, 0.2 for 0.1 s) every 0.2 s: in the last three updates.
  const std::vector<Rumble> three(3, Rumble{1, 0.1f, 0.2f});
  EXPECT_EQ(rumbles(PAD_OF_O), three);
  EXPECT_EQ(rumbles(0), three);
  // Leaving requests cue 56 on the object, stops the effect and releases the sound.
  const u32 sound = w(SFH_SOUND);
  put_f32(o.def + FH_LDEF_RESTORE, 6.5f);
  EXPECT_EQ(call<s32>(SFH_LEAVE, HANDLER, RUNNER, 0u), -1);
  EXPECT_EQ(cues(), (std::vector<u32>{FH_CUE_FIRE, FH_CUE_FIRE_END}));
  EXPECT_EQ(get_f32(o.o + FH_OBJ_RESTORED), 6.5f);
  EXPECT_EQ(get_u8(EFF + guest::EOBJ_GROUP + guest::FI_STOP), 1u);
  EXPECT_EQ(w(SFH_EFFECT), HANDLE);
  EXPECT_EQ(w(SFH_SOUND), 0u);
  EXPECT_NE(get_u8(sound_test::M + guest::SM_INSTANCES + guest::SI_FLAGS) & guest::SIF_RELEASED, 0)
      << sound;
  EXPECT_EQ(get_u8(o.o + FH_ST06_MARK), 0u);
}

TEST_F(StreamFire, WithoutAnEffectOnlyTheCueRumblesAndDrainRun) {
  no_effects();
  put_u32(o.o + FH_OBJ_PARTNER, 0);
  enter(SFH_ENTER);
  EXPECT_EQ(count(EFF_OP_BASE + FH_EFF_OP_ATTACH), 0u);
  update(SFH_UPDATE, 0.25f);
  update(SFH_UPDATE, 0.25f);
  EXPECT_EQ(spawns(), 0u);
  EXPECT_TRUE(helper_matrices.empty());
  // no partner: the cue is asked for no speaker, which the module drops; asked once all the same
  EXPECT_TRUE(cues().empty());
  EXPECT_EQ(get_u8(D + SFH_CUE_DONE), 1u);
  EXPECT_EQ(rumbles(PAD_OF_O).size(), 2u);
  EXPECT_TRUE(rumbles(0).empty());
  EXPECT_EQ(get_f32(o.o + FH_ST06_LEVEL), 0.25f);
  call<s32>(SFH_LEAVE, HANDLER, RUNNER, 0u);
  EXPECT_EQ(get_u8(EFF + guest::EOBJ_GROUP + guest::FI_STOP), 0u);
}

TEST_F(StreamFire, LeaveWithoutASpawnRequestsNoEndCue) {
  enter(SFH_ENTER);
  update(SFH_UPDATE, 0.01f);
  call<s32>(SFH_LEAVE, HANDLER, RUNNER, 0u);
  EXPECT_TRUE(cues().empty());
}

// ---- charge and aim ----

// O's spot image; the aim ray (250 along the matrix's negative second axis) meets what a test puts
// in the world.
class ChargeAim : public FireTest {
 protected:
  void SetUp() override {
    FireTest::SetUp();
    put_u32(o.o + guest::GOBJ_DESCRIPTOR, guest::ST06_CLASS);  // the pad-driven kind
    read_with(CAH_READ, {3, 0, f32_bits(0.5f), f32_bits(-7.0f)});
    // O's table keyed 4002 gives the spot's image: an image holder of the directory's whose
    // Surface its class laid out.
    put_u32(o.o + FH_OBJ_TABLE332, TABLE16);
    put_words(TABLE16 + 8, {1, FH_KEY_SPOT_TYPE, 0, 0, SPOT_IMAGE});
    test::plant_holder(SPOT_IMAGE, guest::RES_CLASS_SURFACE, SPOT_SURFACE);
    test::note_image_surface(SPOT_SURFACE);
    put_mat4(AIM, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  }
  // The spot the projector records hold (none: no record in use).
  bool spot(Vec4* at, u32* type) {
    const u32 r = guest::B_PROJECTORS;
    if (get_u32(r + guest::TPROJ_IN_USE) == 0) return false;
    *at = get_vec4(r + guest::TPROJ_POSITION);
    *type = get_u32(r + guest::TPROJ_HOLDER);
    return true;
  }
  // A wall facing +y at y = `y` (across the ray of the identity matrix), of surface flags `flags`.
  u32 wall_at(f32 y, u16 flags = 1) { return wall({0, y, 0, 1}, {0, 1, 0, 0}, flags); }
  static constexpr u32 AIM = 0x5d9100, SPOT_IMAGE = 0x5d9200, SPOT_SURFACE = 0x5d9300;
};

TEST_F(ChargeAim, ReadFieldsAndTheHeldSound) {
  EXPECT_EQ(get_f32(D + FH_ANIM_ARG), -7.0f);
  put_u32(D + FH_ANIM_ARG, SENTINEL);
  EXPECT_EQ(read_with(CAH_READ, {3, 0, f32_bits(0.5f)}), 0u);
  EXPECT_EQ(get_f32(D + FH_ANIM_ARG), -1.0f);
  put_u32(D + FH_ANIM_ARG, SENTINEL);
  EXPECT_EQ(read_with(CAH_READ, {3, 0}), 0u);
  EXPECT_EQ(w(FH_ANIM_ARG), SENTINEL);
  EXPECT_EQ(read_with(CAH_READ, {3, 1, f32_bits(0.5f), f32_bits(-7.0f)}), 1u);
  put_u32(D + CAH_WORD28, 9);
  EXPECT_EQ(enter(CAH_ENTER), -1);
  EXPECT_EQ(clips(), (std::vector<Clip>{{3, u32(-7), 1, 0.5f}}));
  EXPECT_EQ(sound_event(), event_4000());
  EXPECT_NE(w(CAH_SOUND), 0u);
  EXPECT_EQ(w(CAH_WORD28), 0u);
  EXPECT_EQ(call<s32>(CAH_LEAVE, HANDLER, RUNNER, 0u), -1);
  EXPECT_EQ(w(CAH_SOUND), 0u);
  EXPECT_NE(get_u8(sound_test::M + guest::SM_INSTANCES + guest::SI_FLAGS) & guest::SIF_RELEASED, 0);
}

TEST_F(ChargeAim, TheLevelRisesToOne) {
  put_f32(o.o + FH_ST06_LEVEL, 0.5f);
  enter(CAH_ENTER);
  const f32 expect[] = {0.625f, 0.75f, 0.875f, 1.0f, 1.0f};
  for (f32 e : expect) {
    update(CAH_UPDATE, 0.125f);
    EXPECT_EQ(get_f32(o.o + FH_ST06_LEVEL), e);
  }
  EXPECT_TRUE(events(o.o).empty());
}

TEST_F(ChargeAim, TheRayRunsAlongTheMatrixsNegativeSecondAxis) {
  // 250 long: a wall at 249 is met, one at 251 is not.
  Vec4 at;
  u32 type = 0;
  wall_at(-251);
  call<void>(CAH_SPOT, RUNNER, AIM);
  EXPECT_FALSE(spot(&at, &type));
  reset_world();
  wall_at(-249);
  call<void>(CAH_SPOT, RUNNER, AIM);
  ASSERT_TRUE(spot(&at, &type));
  EXPECT_NEAR(at[1], -249.0f, 1e-3f);
  // The update casts from the outer state's matrix, at (10, 20, 30).
  reset_world();
  put_u32(guest::B_PROJECTORS, 0);
  wall({10, -80, 30, 1}, {0, 1, 0, 0});
  update(CAH_UPDATE, 0.0f);
  ASSERT_TRUE(spot(&at, &type));
  EXPECT_NEAR(at[0], 10.0f, 1e-3f);
  EXPECT_NEAR(at[1], -80.0f, 1e-3f);
  EXPECT_NEAR(at[2], 30.0f, 1e-3f);
}

TEST_F(ChargeAim, TheSpotLiesWhereTheRayMeetsTheHitTriangle) {
  // A wall 100 out: the spot on its plane, with the spot type.
  wall_at(-100);
  call<void>(CAH_SPOT, RUNNER, AIM);
  Vec4 at;
  u32 type = 0;
  ASSERT_TRUE(spot(&at, &type));
  EXPECT_NEAR(at[1], -100.0f, 1e-3f);
  EXPECT_EQ(at[0], 0.0f);
  EXPECT_EQ(at[2], 0.0f);
  EXPECT_EQ(at[3], 1.0f);
  EXPECT_EQ(type, SPOT_IMAGE);
  // The ray leaves out surfaces of flag 128: a nearer one of them changes nothing.
  put_u32(guest::B_PROJECTORS, 0);
  wall_at(-50, 0x81);
  call<void>(CAH_SPOT, RUNNER, AIM);
  ASSERT_TRUE(spot(&at, &type));
  EXPECT_NEAR(at[1], -100.0f, 1e-3f);
}

// The ray's query takes no bodies (its record is cleared, body mask 0): a body in its way changes
// nothing.
TEST_F(ChargeAim, TheRayPassesCollisionBodies) {
  wall_at(-100);
  world.sphere(large_object(2).o, {0, -63.5f, 0, 1}, 1.0f);
  call<void>(CAH_SPOT, RUNNER, AIM);
  Vec4 at;
  u32 type = 0;
  ASSERT_TRUE(spot(&at, &type));
  EXPECT_NEAR(at[1], -100.0f, 1e-3f);
}

}  // namespace stream_fire_test
}  // namespace fire_test
