// Construction and placement of the camera director.
#include "guest/state_classes_1/path_controllers.h"
#include "tests/guest/paths/paths_fixture.h"
#include "tests/support/low_memory.h"

namespace paths_test {
namespace ctrl_construct_test {

using Construction = PathsTest;

// Builds a set over memory filled with junk and checks it field by field, so an initial value
// counts only if the constructor wrote it. Several checks follow pointers from the set into the
// records its controllers use.
TEST_F(Construction, AFreshSetHasItsInitialValues) {
  for (u32 o = 0; o < PCS_BYTES; o += 4) put_u32(SET + o, 0xdeadbeef);
  // The display's aspect has to be planted before construction, because the set copies it and
  // derives the horizontal field of view from it.
  put_f32(DISPLAY_ASPECT, 16.0f / 9.0f);
  EXPECT_EQ(call<u32>(0x14b610, SET), SET);
  // The camera at the set's start is initialised: a quarter-turn field of view, tag 1, identity
  // view and world.
  EXPECT_EQ(get_u32(SET + CAMERA_FOV), 0x3f490fdbu);
  EXPECT_EQ(get_u32(SET + CAMERA_TAG), 1u);
  EXPECT_EQ(get_u32(SET + CAMERA_WORLD_MASTER), 0u);
  EXPECT_EQ(view(), (test::Mat4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}));
  EXPECT_EQ(world(), (test::Mat4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}));
  // The offset controller at +3568, built with the default parameters it carries.
  const u32 aux = SET + PCS_AUX_CTRL;
  EXPECT_EQ(get_u32(aux), guest::OFFCTRL_TABLE);
  EXPECT_EQ(get_u32(aux + 4) | get_u32(aux + 8), 0u);
  // The parameter pointer leads back into the same object, so a set copied byte by byte to another
  // address would still refer to the defaults of the old one.
  EXPECT_EQ(get_u32(aux + CTRLB_PARAMS), aux + guest::OFFCTRL_DEFAULTS);
  const u32 d = aux + guest::OFFCTRL_DEFAULTS;
  EXPECT_EQ(get_vec4(d), (Vec4{45.0f, 5.0f, 15.0f, 0.0f}));
  EXPECT_EQ(get_vec4(d + 16), (Vec4{15.0f, 0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(get_u32(d + guest::OFFP_WORD), 0u);
  EXPECT_EQ(get_u32(aux + guest::OFFCTRL_COUNTDOWN), 0u);
  EXPECT_EQ(get_vec4(aux + guest::OFFCTRL_CURVE_A), (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(get_vec4(aux + guest::OFFCTRL_LOOK), (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(get_vec4(aux + guest::OFFCTRL_LOOK + 16), (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(get_u32(SET + PCS_DEFAULT_CTRL), CTRL_ORBIT_TABLE);
  EXPECT_EQ(get_f32(get_u32(SET + PCS_DEFAULT_CTRL + CTRLB_PARAMS) + ORBITP_FOV), 45.0f);
  for (u32 i = 0; i < PCS_TARGET_SLOTS; ++i) {
    EXPECT_EQ(get_u32(SET + PCS_TARGET_LEAVING + 4 * i), 2u);
    EXPECT_EQ(get_u32(SET + PCS_TARGET_KIND + 4 * i), 1u);
    EXPECT_EQ(get_f32(SET + PCS_TARGET_RATE + 4 * i), 1.0f);
    EXPECT_EQ(get_u32(SET + PCS_TARGET_OBJ + 4 * i), 0u);
    EXPECT_EQ(get_vec4(SET + PCS_TARGET_POS + 16 * i), (Vec4{0, 0, 0, 0}));
  }
  // Index 0 is a valid slot, so having no primary target is expressed as -1.
  EXPECT_EQ(s32(get_u32(SET + PCS_PRIMARY_INDEX)), -1);
  EXPECT_EQ(get_u32(SET + PCS_TARGET_COUNT), 0u);
  EXPECT_EQ(get_u32(SET + PCS_ACTIVE), 0u);
  EXPECT_EQ(get_f32(SET + PCS_FOV), 45.0f);
  EXPECT_EQ(get_f32(SET + PCS_PREV_FOV), 45.0f);
  EXPECT_EQ(get_f32(SET + PCS_ASPECT), 16.0f / 9.0f);
  EXPECT_EQ(get_f32(SET + PCS_FOV_H), guest::ctrl_fov_horizontal(ctx, 45.0f, 16.0f / 9.0f));
  EXPECT_EQ(get_f32(SET + PCS_VIEW_DISTANCE), 1024.0f);
  EXPECT_EQ(get_vec4(SET + PCS_EYE), (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(get_vec4(SET + PCS_SHAKE_OFFSET), (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(get_u32(SET + PCS_VIEW_STACK_COUNT), 0u);
  // Checks the first word of each of the four 64-byte stack slots.
  for (u32 k = 0; k < 4; ++k) EXPECT_EQ(get_u32(SET + PCS_VIEW_STACK + 64 * k), 0u);
  // Walks the bytes from PCS_SHAKE_ON to PCS_SLOWMO_ENDED, so a field placed between these two
  // offsets must also start at 0.
  for (u32 b = PCS_SHAKE_ON; b <= PCS_SLOWMO_ENDED; ++b) EXPECT_EQ(get_u8(SET + b), 0) << b;
  EXPECT_EQ(get_u8(SET + PCS_PENDING), 0);
  // From 0xef: bits 2, 5 and 6 and the settle count cleared, 3 (drawn) and 4 (settling) set;
  // the hold bit 7 is not touched.
  EXPECT_EQ(get_u8(SET + PCS_FLAGS), 0x98);
}

// Places the set twice, without and with an object, after dirtying the state that placement must
// reset. The default controller is replaced by a scripted one, so the look-at and the world item
// can be traced to its values.
TEST_F(Construction, PlacementActivatesTheDefaultController) {
  constexpr u32 POINT = WORK + 0x700, OBJECT = OBJ_C;
  call<u32>(0x14b610, SET);
  const u32 params = get_u32(SET + PCS_DEFAULT_CTRL + CTRLB_PARAMS);
  controller(SET + PCS_DEFAULT_CTRL, {{}, {3, 4, 5, 0}, 50.0f, 0.0f, 0.0f, 0, 1, 9});
  const struct {
    u32 object;
    u32 want;
  } cases[] = {{0, 0}, {OBJECT, 77}};
  // The word at 36 of the object is what placement must copy into cell 52 of the parameter record;
  // without an object the cell must become 0.
  put_u32(OBJECT + 36, 77);
  for (const auto& k : cases) {
    // A stale value is planted on each pass, so the case without an object also has to write the
    // cell and can't pass by leaving it alone.
    put_u32(params + 52, 0x1234);
    put_u32(SET + PCS_MODIFIERS, 0x5678);
    put_u32(SET + PCS_CAMERA_WORD28, 1);
    put_f32(SET + PCS_PULSE_TIME, 0.5f);
    put_vec4(POINT, {1, 2, 3, 9});
    views[SET + PCS_DEFAULT_CTRL].eye = {1, 2, 3, 0};
    put_mat4(SET + CAMERA_VIEW, {{{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 2, 0}, {4, 5, 6, 1}}});
    put_u32(SET + CAMERA_TAG, 0);
    call<void>(0x14b860, SET, POINT, k.object);
    EXPECT_EQ(view(), (test::Mat4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}));  // the camera's matrices were reset
    EXPECT_EQ(get_u32(SET + CAMERA_TAG), 1u);
    EXPECT_EQ(get_u32(params + 52), k.want);
    EXPECT_EQ(get_u32(SET + PCS_ACTIVE), SET + PCS_DEFAULT_CTRL);
    // The point was given with w = 9, but the stored eye must have w = 0.
    EXPECT_EQ(get_vec4(SET + PCS_PREV_EYE), (Vec4{1, 2, 3, 0}));
    EXPECT_EQ(get_vec4(SET + PCS_LOOK_AT), (Vec4{3, 4, 5, 0}));  // proposed by the controller
    EXPECT_EQ(seen.back().eye, (Vec4{1, 2, 3, 0}));              // the placed eye
    EXPECT_EQ(get_u32(SET + PCS_MODIFIERS), 0u);
    EXPECT_EQ(get_u32(SET + PCS_CAMERA_WORD28), 0u);
    EXPECT_EQ(get_f32(SET + PCS_PULSE_TIME), 0.0f);
    EXPECT_EQ(get_u8(SET + PCS_SLOWMO_ENDED), 1);
    EXPECT_EQ(get_u32(SET + PCS_WORLD_ITEM), 9u);
  }
}

// A director whose default controller has no parameter record (the heap had none): it is placed
// and its default controller made active without it, and nothing is stored at 0x34 (the
// record's world-item cell).
TEST_F(Construction, PlacementWithoutTheDefaultRecordKeepsNoWorldItem) {
  constexpr u32 POINT = WORK + 0x700;
  // Leaves the heap with no free space, so the constructor's request for the default record fails.
  // It has to come before the construction call.
  put_u32(HEAP_FREE_WORD, 0);
  testing::internal::CaptureStderr();
  call<u32>(0x14b610, SET);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "[camera] no room on the heap for the orbit controller's default record"),
            std::string::npos);
  // Everything after this depends on the record being absent, so the test stops here if one was
  // made.
  ASSERT_EQ(get_u32(SET + PCS_DEFAULT_CTRL + CTRLB_PARAMS), 0u);
  controller(SET + PCS_DEFAULT_CTRL, {{}, {3, 4, 5, 0}, 50.0f, 0.0f, 0.0f, 0, 1, 9});
  put_u32(OBJ_C + 36, 77);
  put_vec4(POINT, {1, 2, 3, 9});
  // A null record plus offset 52 is address 0x34. Filling low memory with a known pattern just
  // before placement makes a store there detectable.
  test::low_page_plant();
  call<void>(0x14b860, SET, POINT, OBJ_C);
  // A result of LOW_BYTES means that no planted byte changed, although the object passed in
  // carries the 77 that would be stored if there were a record.
  EXPECT_EQ(test::low_page_written(), test::LOW_BYTES);
  EXPECT_EQ(get_u32(SET + PCS_ACTIVE), SET + PCS_DEFAULT_CTRL);
  EXPECT_EQ(get_vec4(SET + PCS_PREV_EYE), (Vec4{1, 2, 3, 0}));
}

}  // namespace ctrl_construct_test
}  // namespace paths_test
