// ScriptType46: its label's set-up, what each native writes into it, and the fades of enable and
// disable with the label's place in the tick list.
#include "guest/front_end/counter_display.h"
#include "guest/front_end/front_end.h"
#include "guest/script_types_5/script_types_5.h"
#include "guest/startup/startup.h"
#include "guest/state_classes_1/state_classes_1.h"
#include "tests/guest/script_types_5/types5_fixture.h"

namespace types5_test {
namespace hud_label_object_test {

// Constructs a ScriptType46 object over patterned memory, calls its natives and reads the label
// embedded in it. The natives for position, sides, text offset, fade times, text, record and image
// write straight into label fields. Enable and disable then use the stored fade times to start a
// fade, and keep the label in the tick list while it can still be seen. The fade times must
// therefore be set before the enable or disable that is to use them.
constexpr u32 OBJ = 0x600000, LABEL = OBJ + ST46_LABEL, TARGET = 0x610000, ENTRY = 0x7d1000,
              IMAGE = 0x7d2000;
constexpr u32 ENABLE = 0x2df700, DISABLE = 0x2df750;

class HudLabelObject : public Types5Test {
 protected:
  void SetUp() override {
    Types5Test::SetUp();
    plant_table(ST46_VTABLE);
    put_u32(state_classes_1::TICKLIST_HEAD, 0);
    // A nonzero pattern makes the constructor's work visible: a field that reads 0 afterwards was
    // cleared by it, and one that still reads 0xa5a5a5a5 was not touched.
    for (u32 k = 0; k < ST46_BYTES; k += 4) put_u32(OBJ + k, 0xa5a5a5a5);
    call<u32>(0x2df6a0, OBJ);
  }
  // As the tests see it, 0 is hidden, 1 fading in, 2 fully shown and 3 fading out.
  u32 fade_state() { return get_u32(LABEL + CD_FADE + guest::startup::FADE_STATE); }
  f32 fade_level() { return get_f32(LABEL + CD_FADE + guest::startup::FADE_LEVEL); }
  std::vector<u32> listed() {
    std::vector<u32> out;
    // The link to the next entry is the word at +4. The limit of eight ends the walk if an entry
    // linked twice has made the list circular.
    for (u32 n = get_u32(state_classes_1::TICKLIST_HEAD); n != 0 && out.size() < 8; n = get_u32(n + 4))
      out.push_back(n);
    return out;
  }
};

TEST_F(HudLabelObject, ConstructedFullyShownButUnlisted) {
  EXPECT_EQ(get_u32(OBJ + GOBJ_VTABLE), ST46_VTABLE);
  EXPECT_EQ(get_u32(OBJ + GOBJ_DESCRIPTOR), ST46_CLASS);
  EXPECT_EQ(get_u32(LABEL), COUNTER_VT);
  EXPECT_EQ(get_u32(LABEL + CD_BASE_WORD), 0u);
  for (u32 f : {CD_LABEL, CD_ICON, CD_RECORD, CD_FRAC_X, CD_FRAC_Y, CD_FADE_IN, CD_FADE_OUT})
    EXPECT_EQ(get_u32(LABEL + f), 0u) << f;
  EXPECT_EQ(get_u8(LABEL + CD_FROM_RIGHT), 0u);
  EXPECT_EQ(fade_state(), 2u);
  EXPECT_EQ(fade_level(), 1.0f);
  EXPECT_EQ(get_u32(LABEL + CD_TEXT_DX), 0xa5a5a5a5u);  // left as the memory held it
  EXPECT_TRUE(listed().empty());
}

TEST_F(HudLabelObject, NativesWriteTheLabel) {
  // The native takes percentages and the label holds fractions: 50 becomes 0.5 and 25 becomes
  // 0.25.
  native_args({F(50.0f), F(25.0f)});
  call<void>(0x2df810, OBJ);
  EXPECT_EQ(get_f32(LABEL + CD_FRAC_X), 0.5f);
  EXPECT_EQ(get_f32(LABEL + CD_FRAC_Y), 0.25f);
  native_args({1, 0});
  call<void>(0x2df8b0, OBJ);
  EXPECT_EQ(get_u8(LABEL + CD_FROM_RIGHT), 1u);
  EXPECT_EQ(get_u8(LABEL + CD_FROM_BOTTOM), 0u);
  native_args({F(-4.0f), F(3.0f)});
  call<void>(0x2df8f0, OBJ);
  EXPECT_EQ(get_f32(LABEL + CD_TEXT_DX), -4.0f);
  EXPECT_EQ(get_f32(LABEL + CD_TEXT_DY), 3.0f);
  native_args({F(0.5f), F(2.0f)});
  call<void>(0x2df960, OBJ);
  EXPECT_EQ(get_f32(LABEL + CD_FADE_IN), 0.5f);
  EXPECT_EQ(get_f32(LABEL + CD_FADE_OUT), 2.0f);
  native_args({9});
  call<void>(0x2df870, OBJ);
  EXPECT_EQ(get_u32(LABEL + CD_LABEL), ui_string_get(ctx, 6, 9));
  script_instances();
  // The argument 0x40 below leads to the instance at 0x500040, so the target has to be planted
  // there first.
  put_u32(0x500040 + SINST_NATIVE, TARGET);
  native_args({0x40});
  call<void>(0x2df790, OBJ);
  EXPECT_EQ(get_u32(LABEL + CD_RECORD), TARGET);
}

TEST_F(HudLabelObject, ImageFromTheKeyedEntryOfItsId) {
  definition(ENTRY, 8, 4, {{ST46_IMAGE_KEY, IMAGE}});
  struct Case {
    const char* name;
    s32 id;
    // The row without an entry starts from 0x1234 and not 0, so a native that cleared the icon
    // would be caught.
    u32 before, after;
  } cases[] = {{"found", 4, 0, IMAGE}, {"no entry: kept", 5, 0x1234, 0x1234}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    put_u32(LABEL + CD_ICON, k.before);
    native_args({u32(k.id)});
    call<void>(0x2df7c0, OBJ);
    EXPECT_EQ(get_u32(LABEL + CD_ICON), k.after);
  }
  // The entry for id 4 now has a different key. The icon still holds 0x1234 from the last row, so
  // the 0 expected below has to come from this call.
  definition(ENTRY, 8, 4, {{7017, IMAGE}});
  native_args({4});
  call<void>(0x2df7c0, OBJ);
  EXPECT_EQ(get_u32(LABEL + CD_ICON), 0u);  // an entry without the key clears it
}

TEST_F(HudLabelObject, EnableFadesInOnceListedDisableFadesOut) {
  // The fade rate is one over the time: 0.5 gives a rate of 2.0 for the fade in, and 0.25 gives
  // 4.0 for the fade out.
  native_args({F(0.5f), F(0.25f)});
  call<void>(0x2df960, OBJ);
  call<void>(ENABLE, OBJ);
  EXPECT_EQ(get_u8(OBJ + SCRIPTABLE_ENABLED), 1u);
  EXPECT_EQ(fade_state(), 1u);
  EXPECT_EQ(get_f32(LABEL + CD_FADE + guest::startup::FADE_RATE), 2.0f);
  EXPECT_EQ(listed(), std::vector<u32>{LABEL});
  call<void>(DISABLE, OBJ);
  EXPECT_EQ(get_u8(OBJ + SCRIPTABLE_ENABLED), 0u);
  EXPECT_EQ(fade_state(), 3u);
  EXPECT_EQ(get_f32(LABEL + CD_FADE + guest::startup::FADE_RATE), 4.0f);
  EXPECT_EQ(listed(), std::vector<u32>{LABEL});  // still shown while it fades
  // The label is still listed from the unfinished fade out, so this enable must turn the fade
  // round without linking it a second time.
  call<void>(ENABLE, OBJ);
  EXPECT_EQ(fade_state(), 1u);
  EXPECT_EQ(listed(), std::vector<u32>{LABEL});
  // Short times switch at once.
  native_args({F(0.0f), F(0.0f)});
  call<void>(0x2df960, OBJ);
  call<void>(DISABLE, OBJ);
  EXPECT_EQ(fade_state(), 0u);
  EXPECT_EQ(fade_level(), 0.0f);
}

}  // namespace hud_label_object_test
}  // namespace types5_test
