#include <array>
#include <cmath>
#include <string>

#include "guest/draw_methods/draw_items.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/large_object/large_object.h"
#include "guest/render_lists/render_lists.h"
#include "guest/system/system.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"
#include "guest/world/world_image.h"
#include "tests/guest/script_types_2/st2_fixture.h"
#include "tests/support/low_memory.h"
#include "tests/support/pack_file_notes.h"
#include "tests/support/vu0_pages.h"

namespace st2_test {
namespace weapon_sweep_test {

using script_test::F;
using test::Mat4;

constexpr u32 RECORD = 0x7e4000, TREC = 0x7e5000, VOLUME = 0x7e5100, ATTACK = 0x7e5400;
constexpr u32 TRAIL_SURFACE = 0x7e7000;
constexpr u32 WORLD = 0x7e6000, ITEMS = 0x7e6100, ITEM = 0x7e6200, NODE = 0x7e6300;
constexpr u32 BODIES = 0x7ea000, LINKS = 0x7eb000, ALIEN_CLASS = 0x7e7900, STATE = 0x7e7c00;
const Mat4 IDENTITY{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

Mat4 at(f32 x, f32 y, f32 z) { return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}}}; }

class WeaponSweep : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    vu1draw_m_init(ctx);
    put_f32(FRAME_TIME_STEP, 1.0f / 60.0f);
    owner = large(0);
    victim = make(1, natives_test::PLAIN);  // a plain game object
    put_u32(victim + GOBJ_VTABLE, natives_test::OBJ_VTABLE);
    put_vec4(owner + GOBJ_POSITION, {0.0f, 5.0f, 0.0f, 1.0f});
    put_u32(owner + ST2_LOBJ_ATTACK, ATTACK);
    put_words(ATTACK + ST2_ATTACK_FLAGS, {0x10, 10});
    p = piece(0, owner);
    put_u32(p + ST14_RECORD, RECORD);
    put_words(RECORD + WREC_BLADE1, {F(0), F(0), F(0), F(0), F(2), F(0)});
    put_f32(RECORD + WREC_DAMAGE, 1.25f);
    put_words(RECORD + WREC_FLAGS, {0x200});
    put_words(RECORD + WREC_WORD76, {0x77, 1});
    put_mat4(p + ST14_PREV_MATRIX, IDENTITY);
    put_mat4(p + GOBJ_MATRIX, at(1, 0, 0));
    put_u8(p + ST14_ACTIVE, 1);
    // one world item whose collision tree the real touch query walks: the bodies of the
    // sweep's tests are in its root
    put_u32(WORLD_DATA_WORD, WORLD);
    put_u32(WORLD + WD_ITEM_COUNT, 1);
    put_u32(WORLD + WD_ITEMS, ITEMS);
    put_u32(ITEMS, ITEM);
    put_u32(ITEM + WI_COLL_ROOT, NODE);
    on_call(natives_test::FN_OPS + ST14_RECEIVE_SLOT, [this](GuestContext& c) {
      std::vector<u32> m;
      for (u32 w = 0; w < HITMSG_BYTES; w += 4) m.push_back(get_u32(reg_u32(c, R_A1) + w));
      messages.push_back({reg_u32(c, R_A0), m});
    });
    held(-1, 0);
  }
  // The piece in the owner's attachment slot `slot` (-1: in none), the owner's state `code`.
  void held(s32 slot, u32 code) {
    for (u32 k = 0; k < LO_ATTACHMENT_COUNT; ++k) put_u32(owner + LO_ATTACHMENTS + 4 * k, s32(k) == slot ? p : 0);
    put_u32(get_u32(owner + LO_RUNNER) + LORUNNER_STATE, STATE);
    put_u32(STATE + LOSTATE_KIND, code);
  }
  // The events queued on the owner, as (kind, id).
  std::vector<std::pair<u32, u32>> owner_events() {
    std::vector<std::pair<u32, u32>> v;
    for (u32 i = 0; i < get_u32(owner + LO_EVENT_COUNT) && i < LO_EVENT_SLOTS; ++i) {
      const u32 e = get_u16(owner + LO_EVENTS + 4 * i);
      v.push_back({e & LO_EVENT_KIND_MASK, (e >> LO_EVENT_ID_SHIFT) & LO_EVENT_ID_MASK});
    }
    return v;
  }
  // A still sphere body of `owner` (radius 0.1) at `at` in the item's collision root; its mask
  // meets the sweep's unless `mask` says otherwise.
  u32 sphere(u32 owner_object, test::Vec4 at, u32 mask = 1) {
    const u32 b = BODIES + 0x180 * bodies, link = LINKS + CLNK_BYTES * bodies;
    for (u32 k = 0; k < 0x180; k += 4) put_u32(b + k, 0);
    put_u32(b + CB_OWNER, owner_object);
    put_u32(b + CB_KEY, ST14_COMPONENT_KEY);
    put_u32(b + CB_KIND, SHAPE_SPHERE);
    put_u32(b + CB_MASK, mask);
    put_u8(b + CB_STATIC, 1);
    put_vec4(b + CB_CENTRE, at);
    put_f32(b + CB_BOUND, 0.1f);
    put_f32(b + CB_SPHERE_RADIUS, 0.1f);
    put_words(link, {0, b, 0, 0});
    if (bodies == 0) put_u32(NODE + CN_BODY_HEAD, link);
    else put_u32(LINKS + CLNK_BYTES * (bodies - 1) + CLNK_NEXT, link);
    put_u32(NODE + CN_BODY_COUNT, ++bodies);
    return b;
  }
  std::vector<u32> receivers() const {
    std::vector<u32> out;
    for (const auto& m : messages) out.push_back(m.first);
    return out;
  }
  u32 word(size_t i, u32 offset) const { return messages[i].second[offset / 4]; }
  f32 flt(size_t i, u32 offset) const { return f32_from_bits(word(i, offset)); }

  u32 owner = 0, victim = 0, p = 0;
  u32 bodies = 0;
  std::vector<std::pair<u32, std::vector<u32>>> messages;
};

TEST_F(WeaponSweep, DamageIsScaledRoundedAndSaturated) {
  struct Row {
    s32 n;
    f32 f;
    s32 want;
  } rows[] = {{10, 1.25f, 13},  {10, 0.04f, 0},   {-10, 1.25f, -12}, {7, 1.0f, 7},
              {1, 3e9f, 0x7fffffff}, {-1, 3e9f, s32(0x80000000)}, {100, 0.5f, 50}};
  for (const Row& r : rows) EXPECT_EQ(st14_scaled(r.n, r.f), r.want) << r.n << " x " << r.f;
}

TEST_F(WeaponSweep, SweepSendsOneHitMessagePerStruckObject) {
  // The blade's middle goes from (0, 1, 0) to (1, 1, 0) with half the blade (1) as the radius:
  // bodies just within reach of its side and of both ends are struck, those just beyond not;
  // nor the owner's own body (its key-5 component), nor a body the sweep's mask does not meet.
  const u32 front = make(2, natives_test::PLAIN), back = make(3, natives_test::PLAIN);
  for (u32 o : {front, back}) put_u32(o + GOBJ_VTABLE, natives_test::OBJ_VTABLE);
  sphere(victim, {0.5f, 2.05f, 0, 1});
  sphere(victim, {0.5f, 2.25f, 0, 1});
  sphere(back, {-1.05f, 1, 0, 1});
  sphere(back, {-1.25f, 1, 0, 1});
  sphere(front, {2.05f, 1, 0, 1});
  sphere(front, {2.25f, 1, 0, 1});
  sphere(front, {0.5f, 1, 0, 1}, 0x10);
  put_u32(owner + GOBJ_COMPONENTS, sphere(owner, {0.5f, 1, 0, 1}, 0x128f));
  call<void>(0x1674b0, p, 1.0f / 60.0f);
  ASSERT_EQ(receivers(), (std::vector<u32>{victim, back, front}));
  EXPECT_EQ(word(0, HITMSG_TABLE), HITMSG_VTABLE);
  EXPECT_EQ(word(0, HITMSG_KIND), 12u | (272u << 16));
  EXPECT_EQ(word(0, 8), 0u);
  EXPECT_EQ(word(0, 28), 0u);
  EXPECT_EQ(word(0, HITMSG_OWNER), owner);
  EXPECT_EQ(word(0, HITMSG_PIECE), p);
  EXPECT_EQ(s32(word(0, HITMSG_DAMAGE)), 13) << "10 x 1.25 + 0.5";
  EXPECT_EQ(word(0, HITMSG_ATTACK), ATTACK);
  EXPECT_EQ(word(0, HITMSG_FLAGS), 0x10u | 0x200u | HITMSG_BEHIND) << "owner at +y of yaw 0";
  EXPECT_EQ(flt(0, HITMSG_MOTION), 1.0f);
  EXPECT_EQ(flt(0, HITMSG_POINT), 1.0f) << "a touch query keeps its fraction at 1";
  EXPECT_EQ(flt(0, HITMSG_POINT + 4), 1.0f);
  EXPECT_EQ(flt(0, HITMSG_MATRIX + 48), 1.0f) << "current pose";
  EXPECT_EQ(flt(0, HITMSG_PREV + 48), 0.0f) << "previous pose";
  EXPECT_EQ(flt(0, HITMSG_BLADE2 + 4), 2.0f);
  EXPECT_EQ(word(0, HITMSG_BLADE2 + 12), 0u);
  EXPECT_EQ(word(0, HITMSG_WORD76), 0x77u);
  EXPECT_EQ(word(0, HITMSG_BYTE80) & 0xff, 1u);
  EXPECT_EQ(owner_events(), (std::vector<std::pair<u32, u32>>{{3, 24}}));  // the owner hears of the hit
}

TEST_F(WeaponSweep, OwnerFactorsScaleTheDamageInTurn) {
  sphere(victim, {0.5f, 1, 0, 1});
  struct Row {
    s32 slot, state;
    f32 slot_factor, state_factor;
    s32 want;
  } rows[] = {{-1, 0, 2.0f, 0.5f, 13}, {2, 0, 2.0f, 0.5f, 26}, {-1, 17, 2.0f, 0.5f, 7},
              {2, 17, 2.0f, 0.5f, 13}, {0, 16, 3.0f, 0.5f, 39}};
  for (const Row& r : rows) {
    messages.clear();
    held(r.slot, u32(r.state));
    answers[{owner, ST2_LOBJ_SLOT_WEAPON_FACTOR}] = f32_bits(r.slot_factor);
    answers[{owner, ST2_LOBJ_SLOT_STATE17_FACTOR}] = f32_bits(r.state_factor);
    st14_sweep(ctx, p, 0.0f);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(s32(word(0, HITMSG_DAMAGE)), r.want) << r.slot << " " << r.state;
  }
  put_u32(p + ST14_RECORD + 0, RECORD);
  put_f32(RECORD + WREC_DAMAGE, 0.04f);
  held(-1, 0);
  messages.clear();
  st14_sweep(ctx, p, 0.0f);
  EXPECT_EQ(s32(word(0, HITMSG_DAMAGE)), 0) << "0.9 truncates to 0";
}

TEST_F(WeaponSweep, BodiesWithoutGameObjectsAndOwnersWithoutAttackSendNothing) {
  put_words(ALIEN_CLASS, {0, 0});
  const u32 alien = obj(2);
  put_u32(alien + GOBJ_DESCRIPTOR, ALIEN_CLASS);
  for (u32 o : {0u, alien, victim, victim}) sphere(o, {0.5f, 1, 0, 1});
  st14_sweep(ctx, p, 0.0f);
  EXPECT_EQ(messages.size(), 2u) << "the same object struck twice gets two";
  EXPECT_EQ(owner_events(), (std::vector<std::pair<u32, u32>>{{3, 24}})) << "one hit event, kept once";
  messages.clear();
  put_u32(owner + LO_EVENT_COUNT, 0);
  put_u32(owner + ST2_LOBJ_ATTACK, 0);
  st14_sweep(ctx, p, 0.0f);
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(owner_events().empty());
}

TEST_F(WeaponSweep, SideFlagFollowsTheOwnerAgainstTheVictimsFacing) {
  sphere(victim, {0.5f, 1, 0, 1});
  const std::pair<test::Vec4, u32> rows[] = {{{0, 5, 0, 1}, HITMSG_BEHIND},
                                             {{0, -5, 0, 1}, 0},
                                             {{5, 0, 0, 1}, 0}};
  for (auto [position, flag] : rows) {
    messages.clear();
    put_vec4(owner + GOBJ_POSITION, position);
    st14_sweep(ctx, p, 0.0f);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(word(0, HITMSG_FLAGS) & HITMSG_BEHIND, flag) << position[0] << " " << position[1];
  }
  // a victim turned by a half turn sees the owner at +y in front
  messages.clear();
  put_vec4(owner + GOBJ_POSITION, {0, 5, 0, 1});
  put_f32(victim + GOBJ_VECTOR2 + 8, 3.1415927f);
  st14_sweep(ctx, p, 0.0f);
  EXPECT_EQ(word(0, HITMSG_FLAGS) & HITMSG_BEHIND, 0u);
}

TEST_F(WeaponSweep, TurnsOverARightAngleAreSweptInTwoHalves) {
  // 90 degrees about z: d = 0, one sweep from (-1, 0, 0) to (0, 1, 0) over the victim
  sphere(victim, {0, 0, 0, 1});
  put_mat4(p + ST14_PREV_MATRIX, {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  put_mat4(p + GOBJ_MATRIX, IDENTITY);
  st14_sweep(ctx, p, 0.0f);
  EXPECT_EQ(receivers(), (std::vector<u32>{victim}));
  // 180 degrees and a move: two sweeps, from (0, -1, 0) to the half-way pose (moved by 2,
  // turned by a quarter turn either way: the middle at (1, 0, 0) or (3, 0, 0)) and from there
  // to (4, 1, 0). A body at (2, 0, 0) is within reach of both; one just beyond the start and
  // one just beyond the end each of one.
  const u32 start = make(2, natives_test::PLAIN), end = make(3, natives_test::PLAIN);
  for (u32 o : {start, end}) put_u32(o + GOBJ_VTABLE, natives_test::OBJ_VTABLE);
  bodies = 0;
  put_u32(NODE + CN_BODY_HEAD, 0);
  sphere(victim, {2, 0, 0, 1});
  sphere(start, {0, -2.05f, 0, 1});
  sphere(end, {4, 2.05f, 0, 1});
  messages.clear();
  ASSERT_TRUE(test::load_vu0_quat_pages());
  put_mat4(p + ST14_PREV_MATRIX, {{{-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  put_mat4(p + GOBJ_MATRIX, at(4, 0, 0));
  st14_sweep(ctx, p, 0.0f);
  EXPECT_EQ(receivers(), (std::vector<u32>{victim, start, victim, end}));
}

TEST_F(WeaponSweep, CountdownDeactivatesBeforeTheSweep) {
  sphere(victim, {0.5f, 1, 0, 1});
  const test::ScriptImage told = counting_object(0x7e8100, {ST14_EVENT_DEACTIVATE});
  put_u32(owner + ST2_LOBJ_COMPONENT, 0x7e8000);
  put_u32(0x7e8000 + 4, 0x7e8100);
  st14_deactivate_soon(ctx, p);
  st14_sweep(ctx, p, 0.0f);
  st14_sweep(ctx, p, 0.0f);
  EXPECT_EQ(messages.size(), 2u);
  EXPECT_EQ(get_u32(p + ST14_DEACTIVATE_COUNT), 1u);
  st14_sweep(ctx, p, 0.0f);
  EXPECT_EQ(messages.size(), 2u) << "no sweep in the update that deactivates";
  EXPECT_EQ(get_u8(p + ST14_ACTIVE), 0u);
  EXPECT_EQ(get_u32(told.base), 1u);  // the component's script object heard the deactivation
  EXPECT_EQ(get_u32(p + ST14_DEACTIVATE_COUNT), 0u);
  // a blade that did not move sweeps a sphere without motion: it reaches a body within the
  // radius of the middle (1, 1, 0), not one beyond
  const u32 other = make(2, natives_test::PLAIN);
  put_u32(other + GOBJ_VTABLE, natives_test::OBJ_VTABLE);
  bodies = 0;
  put_u32(NODE + CN_BODY_HEAD, 0);
  sphere(victim, {1, 2.05f, 0, 1});
  sphere(other, {1.8f, 1.8f, 0, 1});
  messages.clear();
  st14_activate(ctx, p);
  put_mat4(p + ST14_PREV_MATRIX, at(1, 0, 0));
  st14_sweep(ctx, p, 0.0f);
  EXPECT_EQ(receivers(), (std::vector<u32>{victim}));
  EXPECT_EQ(flt(0, HITMSG_MOTION), 0.0f);
  put_u32(p + ST14_OWNER, 0);  // no owner: no sweep
  st14_sweep(ctx, p, 0.0f);
  EXPECT_EQ(messages.size(), 1u);
}

// ---- trail ----

TEST_F(WeaponSweep, TrailStartsWithTheLevelsColoursAndResource) {
  for (u32 t = 0; t < 4; ++t)
    put_words(RECORD + WREC_COLOURS + WREC_COLOUR_TABLE * t + WREC_COLOUR_LEVEL * 2,
              {1 + t, 2 + t, 3 + t, 255});
  put_u32(p + ST14_LEVEL, 2);
  put_u32(p + ST14_TRAIL_RES + 8, TREC);
  // The trail's texture: an image holder of the directory's whose Surface its class laid out.
  test::plant_holder(TREC, guest::RES_CLASS_SURFACE, TRAIL_SURFACE);
  test::note_image_surface(TRAIL_SURFACE);
  put_f32(RECORD + WREC_TRAIL_FADE, 0.5f);
  put_u32(p + ST14_TRAIL_STOP_COUNT, 2);
  call<void>(0x1664e0, p);
  const s32 first = s32(get_u32(p + ST14_TRAIL_SLOT));
  ASSERT_GE(first, 0);
  const u32 t = M_SLOTS + M_SLOT_BYTES * u32(first);
  EXPECT_EQ(get_u32(t + RTRAIL_COLOURS), 0xff030201u);
  EXPECT_EQ(get_u32(t + RTRAIL_COLOURS + 12), 0xff060504u);
  EXPECT_EQ(get_u32(t + RTRAIL_TEXTURE), TRAIL_SURFACE);
  EXPECT_EQ(get_u32(p + ST14_TRAIL_STOP_COUNT), 0u) << "a pending stop is cancelled";
  // a second start hands the running trail its fade value
  call<void>(0x1664e0, p);
  EXPECT_EQ(get_f32(t + RTRAIL_FADE), 0.5f);
  EXPECT_NE(s32(get_u32(p + ST14_TRAIL_SLOT)), first);
  call<void>(0x166670, p);
  EXPECT_EQ(s32(get_u32(p + ST14_TRAIL_SLOT)), -1);
  call<void>(0x166670, p);  // stopped already: nothing
  EXPECT_EQ(s32(get_u32(p + ST14_TRAIL_SLOT)), -1);
}

TEST_F(WeaponSweep, TrailGetsBladePointsUntilItsDelayedStop) {
  put_words(RECORD + WREC_TRAIL1, {F(0), F(1), F(0), F(0), F(2), F(0)});
  put_mat4(p + GOBJ_MATRIX, {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}}});
  st14_trail_start(ctx, p);
  const s32 slot = s32(get_u32(p + ST14_TRAIL_SLOT));
  const u32 t = M_SLOTS + M_SLOT_BYTES * u32(slot);
  put_f32(p + ST14_TRAIL_TIME, 3.0f);
  call<void>(0x1666c0, p);
  EXPECT_EQ(get_u32(p + ST14_TRAIL_STOP_COUNT), 3u);
  st14_trail_update(ctx, p, 0.1f);
  EXPECT_EQ(get_f32(p + ST14_TRAIL_TIME), 0.0f);
  st14_trail_update(ctx, p, 0.1f);
  EXPECT_EQ(s32(get_u32(p + ST14_TRAIL_SLOT)), slot) << "two updates leave it running";
  EXPECT_EQ(get_u32(t + RTRAIL_PAIRS), 2u);
  // point 1 (0, 1, 0) turned to (-1, 0, 0) and moved by 10; point 2 likewise
  EXPECT_EQ(get_f32(t + RTRAIL_POINTS), 9.0f);
  EXPECT_EQ(get_f32(t + RTRAIL_POINTS + RTRAIL_PAIR_A), 8.0f);
  st14_trail_update(ctx, p, 0.1f);
  EXPECT_EQ(s32(get_u32(p + ST14_TRAIL_SLOT)), -1) << "the third stops it";
  EXPECT_EQ(get_u32(t + RTRAIL_PAIRS), 2u);
  EXPECT_EQ(get_u32(p + ST14_TRAIL_STOP_COUNT), 0u);
  // no free slot: no trail, and the updates give no points
  for (u32 i = 0; i < 20; ++i) vu1draw_m_slot_start(ctx, RECORD, RECORD, RECORD, RECORD, 0, 0);
  st14_trail_start(ctx, p);
  EXPECT_EQ(s32(get_u32(p + ST14_TRAIL_SLOT)), -1);
  st14_trail_update(ctx, p, 0.1f);
  EXPECT_EQ(s32(get_u32(p + ST14_TRAIL_SLOT)), -1);
}

// A piece whose record name found no weapon record: no trail starts (one line); a running trail
// whose piece lost its record gets no points and ends at once.
// An active piece without a weapon record has no blade to sweep: no query, no hit, and nothing
// read where the record's blade points would lie at address 0.
TEST_F(WeaponSweep, WithoutItsWeaponRecordThePieceSweepsNothing) {
  sphere(victim, {0.5f, 2.05f, 0, 1});
  put_u32(p + ST14_RECORD, 0);
  test::low_page_plant();
  call<void>(0x1674b0, p, 1.0f / 60.0f);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(owner_events(), (std::vector<std::pair<u32, u32>>{}));
  put_u32(p + ST14_RECORD, RECORD);
  call<void>(0x1674b0, p, 1.0f / 60.0f);
  EXPECT_EQ(receivers(), (std::vector<u32>{victim})) << "with its record the blade strikes";
}

TEST_F(WeaponSweep, WithoutItsWeaponRecordThePieceHasNoTrail) {
  put_u32(p + ST14_RECORD, 0);
  testing::internal::CaptureStderr();
  st14_trail_start(ctx, p);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(s32(get_u32(p + ST14_TRAIL_SLOT)), -1);
  EXPECT_NE(err.find("has no weapon record: no trail is started"), std::string::npos) << err;
  put_u32(p + ST14_RECORD, RECORD);
  put_f32(RECORD + WREC_TRAIL_FADE, 0.5f);
  st14_trail_start(ctx, p);
  const s32 slot = s32(get_u32(p + ST14_TRAIL_SLOT));
  ASSERT_GE(slot, 0);
  const u32 t = M_SLOTS + M_SLOT_BYTES * u32(slot);
  put_u32(p + ST14_RECORD, 0);
  st14_trail_update(ctx, p, 0.1f);
  EXPECT_EQ(get_u32(t + RTRAIL_PAIRS), 0u);
  call<void>(0x166670, p);
  EXPECT_EQ(s32(get_u32(p + ST14_TRAIL_SLOT)), -1);
  EXPECT_EQ(get_f32(t + RTRAIL_FADE), 0.0f);
}

TEST_F(WeaponSweep, DrawTakesTheVolumesColourAndScalesAboutTheOrigin) {
  put_u32(p + ST14_VOLUME, VOLUME);
  put_vec4(VOLUME + ST14_VOL_COLOUR, {0.25f, 0.5f, 0.75f, 0.0f});
  put_f32(VOLUME + ST14_VOL_FADE_A, 0.5f);
  put_f32(VOLUME + ST14_VOL_FADE_B, 0.5f);
  put_u8(VOLUME + ST14_VOL_BYTE68, 3);
  put_u8(VOLUME + ST14_VOL_BYTE69, 0);
  put_u32(p + ST14_LIGHTS, 0x21);
  put_f32(RECORD + WREC_SCALE, 2.0f);
  put_mat4(p + GOBJ_MATRIX, {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}}});
  call<void>(0x166a90, p, 2, 0);
  const u32 item = p + ST14_ITEM;
  EXPECT_EQ(get_vec4(item + DITEM_TINT), (test::Vec4{0.25f, 0.5f, 0.75f, 1.0f}));
  EXPECT_EQ(get_f32(item + DITEM_OPACITY), 0.25f);
  EXPECT_EQ(get_u8(item + DITEM_OPTION_A), 3u);
  EXPECT_EQ(get_u8(item + DITEM_OPTION_B), 0u);
  EXPECT_EQ(get_u32(item + DITEM_LIGHTS), 0x21u);
  EXPECT_EQ(get_mat4(item + DITEM_MATRIX),
            (Mat4{{{0, 2, 0, 0}, {-2, 0, 0, 0}, {0, 0, 2, 0}, {5, 6, 7, 1}}}));
  EXPECT_EQ(get_vec4(item + DITEM_POSITION), (test::Vec4{0, 5, 0, 1})) << "the owner's position";
  EXPECT_EQ(get_vec4(VOLUME + ST14_VOL_COLOUR), (test::Vec4{0.25f, 0.5f, 0.75f, 0.0f}))
      << "no ground below: the colour stays";
  put_u32(p + ST14_RECORD, 0);  // no record: the world matrix as it is
  st14_draw(ctx, p, 2, 0);
  EXPECT_EQ(get_mat4(item + DITEM_MATRIX), get_mat4(p + GOBJ_MATRIX));
}

TEST_F(WeaponSweep, LightSelectionKeepsThreeLightsInTheMask) {
  constexpr u32 LIST = 0x7e9000, NODES = 0x7e9100;
  const std::pair<u32, f32> lights[] = {{0, 1.0f}, {5, 2.0f}, {31, 3.0f}, {9, 50.0f}};
  put_u32(LIST, NODES);
  for (u32 i = 0; i < 4; ++i) {
    const u32 e = light_entry(ctx, s32(lights[i].first));
    put_u32(e + LE_INDEX, lights[i].first);
    put_vec4(e + LE_POSITION, {lights[i].second, 0, 0, 1});
    put_words(NODES + 16 * i, {i < 3 ? NODES + 16 * (i + 1) : 0, e});
  }
  put_vec4(p + GOBJ_POSITION, {0, 0, 0, 1});
  put_u32(p + ST14_LIGHTS, 0x40);
  call<void>(0x166ca0, p, LIST);
  EXPECT_EQ(get_u32(p + ST14_LIGHTS), 0x80000021u) << "lights 0, 5 and 31; a fourth, farther, not";
  put_u32(LIST, 0);
  st14_select_lights(ctx, p, LIST);
  EXPECT_EQ(get_u32(p + ST14_LIGHTS), 0u);
}

}  // namespace weapon_sweep_test
}  // namespace st2_test
