// ScriptType50: the gauge slot it holds while enabled, chosen by its mode, and the share of its
// linked object it answers.
#include "guest/script_types_5/script_types_5.h"
#include "guest/small_systems/track_slots.h"
#include "tests/guest/script_types_5/types5_fixture.h"

namespace types5_test {
namespace tracked_object_test {

constexpr u32 OBJ = 0x600000, LINKED = 0x610000, ENTRY = 0x7d1000, SLOTS = 0x5c7280;
constexpr u32 RES_0 = 0x7d5000, RES_1 = 0x7d5100, RES_2 = 0x7d5200;
constexpr u32 ENABLE = 0x2e1450, DISABLE = 0x2e1510, SET_MODE = 0x2e1580, GAUGE = 0x2e15d0;

class TrackedObject : public Types5Test {
 protected:
  void SetUp() override {
    Types5Test::SetUp();
    plant_table(ST50_VTABLE);
    put_u32(ST50_VTABLE + 60, ENABLE);
    put_u32(ST50_VTABLE + 76, 0x2e1600);  // the resource query the slot asks
    put_u32(TRKS_VTABLE + TRKS_OP_RESET, 0x2d11b0);
    for (u32 i = 0; i < 4; ++i) trackslot_ctor(ctx, SLOTS + TRKS_BYTES * i);
    // The three items are the resources of modes 0, 1 and 2, in that order.
    definition(ENTRY, 8, 3, {{7017, RES_0}, {7019, RES_1}, {7020, RES_2}});
    call<u32>(0x2e13d0, OBJ);
    call<void>(0x2e1570, OBJ);
  }
  // The mode travels as a cell of the script frame, so the cells must be written before each call.
  void set_mode(s32 mode) {
    native_args({u32(mode)});
    call<void>(SET_MODE, OBJ);
  }
};

TEST_F(TrackedObject, ResetGivesNoModeNoKindNoLink) {
  EXPECT_EQ(get_u32(OBJ + GOBJ_DESCRIPTOR), ST50_CLASS);
  EXPECT_EQ(get_u32(OBJ + ST50_GAUGE), ST50_GAUGE_VTABLE);
  EXPECT_EQ(s32(get_u32(OBJ + ST50_MODE)), -1);
  EXPECT_EQ(get_u32(OBJ + ST50_KIND), 0u);
  EXPECT_EQ(get_u32(OBJ + ST50_LINKED), 0u);
  EXPECT_EQ(get_u32(OBJ + ST50_RESOURCE), 0u);
}

TEST_F(TrackedObject, ModePicksResourceAndKind) {
  struct Case {
    s32 mode;
    // Modes 0 to 2 give kind 104 + mode. Mode 7 has no item, so resource and kind are 0, yet the
    // object still takes a slot.
    u32 resource, kind;
  } cases[] = {{0, RES_0, 104}, {1, RES_1, 105}, {2, RES_2, 106}, {7, 0, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mode);
    // Resetting first puts the mode back to -1 and clears kind and resource, so the values checked
    // below come from this case's mode.
    call<void>(0x2e1570, OBJ);
    set_mode(k.mode);  // enables
    EXPECT_EQ(get_u8(OBJ + SCRIPTABLE_ENABLED), 1u);
    EXPECT_EQ(get_u32(OBJ + ST50_RESOURCE), k.resource);
    EXPECT_EQ(get_u32(OBJ + ST50_KIND), k.kind);
    EXPECT_EQ(get_u32(SLOTS + TRKS_FIRST), OBJ);
    EXPECT_EQ(get_u32(SLOTS + TRKS_KIND), k.kind);
    // This word is 106 in every case, unlike the kind, which follows the mode.
    EXPECT_EQ(get_u32(SLOTS + TRKS_WORD), 106u);
    EXPECT_EQ(get_u32(SLOTS + TRKS_ICON), k.resource);
    call<void>(DISABLE, OBJ);
    EXPECT_EQ(get_u8(OBJ + SCRIPTABLE_ENABLED), 0u);
    // The slot must be free again, or the next case would not find the object in the first slot as
    // a fresh hold.
    EXPECT_EQ(get_u32(SLOTS + TRKS_FIRST), 0u);
  }
}

TEST_F(TrackedObject, NewModeWhileEnabledWaitsForTheNextEnableInTheSlot) {
  set_mode(0);
  set_mode(2);
  // The object's own fields follow mode 2 at once, while the slot keeps the kind and icon it took
  // under mode 0.
  EXPECT_EQ(get_u32(OBJ + ST50_KIND), 106u);
  EXPECT_EQ(get_u32(OBJ + ST50_RESOURCE), RES_2);
  EXPECT_EQ(get_u32(SLOTS + TRKS_KIND), 104u);
  EXPECT_EQ(get_u32(SLOTS + TRKS_ICON), RES_0);
  EXPECT_EQ(get_u32(SLOTS + TRKS_BYTES + TRKS_FIRST), 0u);  // held once
}

TEST_F(TrackedObject, WithoutItsEntryEnabledButUntracked) {
  // The entry was planted with first key 8, so the lookup now misses. Mode 7 above lacks only an
  // item and still gets a slot; without the whole entry none is taken.
  put_u32(ENTRY, 9);  // the keys no longer match
  set_mode(1);
  EXPECT_EQ(get_u8(OBJ + SCRIPTABLE_ENABLED), 1u);
  EXPECT_EQ(get_u32(SLOTS + TRKS_FIRST), 0u);
  call<void>(DISABLE, OBJ);  // holds no slot: only the scriptable disable
  EXPECT_EQ(get_u8(OBJ + SCRIPTABLE_ENABLED), 0u);
}

TEST_F(TrackedObject, GaugeIsTheLinkedObjectsModeOutOf100) {
  call<u32>(0x2e13d0, LINKED);
  call<void>(0x2e1570, LINKED);
  // The mode is written straight into the field, so LINKED is not enabled and takes no slot.
  put_u32(LINKED + ST50_MODE, 2);
  script_instances();
  // 0x500040 is the first instance of the image at 0x500000, which the cell 0x40 below names. Its
  // native word leads from the script reference to LINKED.
  put_u32(0x500040 + SINST_NATIVE, LINKED);
  native_args({0x40});
  call<void>(0x2e1540, OBJ);
  EXPECT_EQ(call<u32>(GAUGE, OBJ), OBJ + ST50_GAUGE);
  EXPECT_EQ(get_u32(OBJ + ST50_GAUGE_CURRENT), 2u);
  EXPECT_EQ(get_u32(OBJ + ST50_GAUGE_MAX), 100u);
  // A zero reference drops the link, and the next gauge query then answers 0 in place of the
  // earlier 2.
  native_args({0});
  call<void>(0x2e1540, OBJ);
  call<u32>(GAUGE, OBJ);
  EXPECT_EQ(get_u32(OBJ + ST50_GAUGE_CURRENT), 0u);
}

}  // namespace tracked_object_test
}  // namespace types5_test
