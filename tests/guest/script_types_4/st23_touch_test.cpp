// The touch part of ScriptType23 objects: its construction (also from the owner's constructor)
// and a touch, which tells the linked owner's group and plays the touch sound at the part.
#include "guest/kind_objects/kind_objects.h"
#include "guest/script_types_2/link_structure.h"
#include "guest/script_types_4/st21.h"
#include "guest/sound/sound.h"
#include "tests/guest/script_types_4/st21_fixture.h"

namespace types4_test {
namespace st23_touch_test {

constexpr u32 ANCHOR = 0x640000, PART = ANCHOR + ST23_PROXY, SLOT = 0x650000, KOBJ = 0x651000,
              KOBJ_TABLE = 0x652000, MOTION = 0x653000, MOTION_FN = 0x7e9100,
              DEFLECT_FN = 0x7e9200;

class St23TouchTest : public sound_test::SoundFixture<St21Test> {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    stand_in_frame_routines();
    image = ready_bank(ST23_TOUCH_SOUND_BANK,
                       {{.id = ST23_TOUCH_SOUND_EVENT, .kind = sound_test::K_SAMPLE,
                         .flags = SEF_POSITIONAL}});
    put_u32(event_at(image, 0) + SE_KIND_WORD, sample(22050));
    // One live kind object whose group is the anchor: its motion and its deflection recorded.
    put_u32(KSLOT_USED + KLIST_HEAD, SLOT);
    put_words(SLOT, {0, 0, 0, KOBJ});
    put_u32(KOBJ + KOB_VTABLE, KOBJ_TABLE);
    put_u32(KOBJ + KOB_OWNER_ID, ANCHOR);
    put_u32(KOBJ_TABLE + KOB_SLOT_MOTION, MOTION_FN);
    put_u32(KOBJ_TABLE + KOB_SLOT_DEFLECT, DEFLECT_FN);
    put_vec4(MOTION, {1, -2, 3, 9});
    on_call(MOTION_FN, [](GuestContext& c) { reg_set_u32(c, R_V0, MOTION); });
    on_call(DEFLECT_FN, [this](GuestContext& c) {
      deflections.push_back({get_vec4(reg_u32(c, R_A1)), c.fpr[12].f});
    });
    EXPECT_EQ(call<u32>(0x2bdc80, PART), PART);
    put_vec4(PART + GOBJ_POSITION, {2, 1, 0, 1});
  }
  struct Deflection {
    test::Vec4 normal;
    f32 value;
  };
  // The instances the sound manager started.
  u32 played() { return active_instances(); }

  u32 image = 0;
  std::vector<Deflection> deflections;
};

TEST_F(St23TouchTest, ConstructorMakesAnUnlinkedGameObjectOfTheClass) {
  EXPECT_EQ(get_u32(PART + GOBJ_VTABLE), ST23_TOUCH_VTABLE);
  EXPECT_EQ(get_u32(PART + GOBJ_DESCRIPTOR), ST23_TOUCH_CLASS);
  EXPECT_EQ(get_u32(PART + ST23_TOUCH_OWNER), 0u);
  EXPECT_TRUE(obj_is_kind_of(ctx, PART, CLASS_GAME_OBJECT));
  // The anchor's own constructor builds the part inside it.
  put_u32(PART + GOBJ_VTABLE, 0);
  put_u32(PART + ST23_TOUCH_OWNER, 0x1234);
  call<u32>(0x163a80, ANCHOR);
  EXPECT_EQ(get_u32(PART + GOBJ_VTABLE), ST23_TOUCH_VTABLE);
  EXPECT_EQ(get_u32(PART + ST23_TOUCH_OWNER), 0u);
  EXPECT_EQ(get_u32(ANCHOR + GOBJ_VTABLE), ST23_VTABLE);
}

TEST_F(St23TouchTest, ATouchTellsTheLinkedGroupAndSoundsAtThePart) {
  put_u32(PART + ST23_TOUCH_OWNER, ANCHOR);
  call<void>(0x2bdcd0, PART, 0.75f);
  ASSERT_EQ(deflections.size(), 1u);
  EXPECT_EQ(deflections[0].normal[0], -1.0f);
  EXPECT_EQ(deflections[0].normal[1], 2.0f);
  EXPECT_EQ(deflections[0].normal[2], -3.0f);
  EXPECT_EQ(deflections[0].value, 0.75f);
  ASSERT_EQ(played(), 1u);
  const u32 r = sound_instance_at(sound_test::M, 0);
  EXPECT_EQ(get_u32(r + SI_EVENT), event_at(image, 0));
  EXPECT_EQ(get_u32(r + SI_BANK), sound_bank_find(ctx, sound_test::M, ST23_TOUCH_SOUND_BANK));
  EXPECT_EQ(get_u32(r + SI_PARAM), ST23_TOUCH_SOUND_PARAM);
  EXPECT_NE(flags(r) & SIF_POSITIONAL, 0u) << "placed";
  EXPECT_EQ(get_vec4(r + SI_POSITION), (test::Vec4{2, 1, 0, 1})) << "the part's own place";
}

// The touch sound of an event that is not positional plays at the request's neutral levels, not
// at what its frame held.
TEST_F(St23TouchTest, ANonPositionalTouchSoundPlaysAtNeutralLevels) {
  put_u8(event_at(image, 0) + SE_FLAGS, 0);
  dirty_stack();
  call<void>(0x2bdcd0, PART, 0.75f);
  ASSERT_EQ(played(), 1u);
  EXPECT_EQ(flags(sound_instance_at(sound_test::M, 0)) & SIF_POSITIONAL, 0u);
  expect_neutral_levels();
}

TEST_F(St23TouchTest, AnUnlinkedPartStillSounds) {
  call<void>(0x2bdcd0, PART, 0.75f);
  EXPECT_TRUE(deflections.empty());
  EXPECT_EQ(played(), 1u);
}

TEST_F(St23TouchTest, NothingSoundsWhileSoundEventsAreOff) {
  put_u32(PART + ST23_TOUCH_OWNER, ANCHOR);
  sound_set_event_enable(ctx, 0);
  call<void>(0x2bdcd0, PART, 0.0f);
  EXPECT_EQ(played(), 0u);
  EXPECT_EQ(deflections.size(), 1u) << "the group is told all the same";
}

}  // namespace st23_touch_test
}  // namespace types4_test
