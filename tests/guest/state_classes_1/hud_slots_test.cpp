// The HUD's tracker slots and text entries: attaching fills the first free slot with its images,
// a second object of the sharing class joins a slot as partner, detaching empties the slot or
// promotes the partner; the ten global natives track objects and hand out and fill text entries.
#include <functional>

#include "tests/guest/state_classes_1/sc1_types_fixture.h"

namespace sc1_types_test {
namespace hud_slots_test {

// Drives the HUD's slot and text-entry functions on guest memory built by hand, then reads the
// resulting words back. The fixture points the slots at a method table whose clear operation is a
// recording stub: a test can see which slot was asked to clear, but must empty the slot itself if
// it needs it free. Direct calls to ATTACH and DETACH cover the choice of slot, image and partner,
// and the natives are then run with script arguments. Calls gather in one log, so tests clear it
// before checking that something did not happen.
constexpr u32 ATTACH = 0x29ea80, DETACH = 0x29ed40, REGISTER = 0x29f110;
constexpr u32 SLOT_TABLE = 0x5e6800, SLOT_OP = 0x01f30000, IMAGES = 0x5e6900, IDS = 0x5e6a00;
constexpr u32 IMG_FIRST_ARG = 0xa1, IMG_FIRST_PLAIN = 0xa2, IMG_PARTNER = 0xa3, IMG_OWN = 0xa4;

class Sc1TypesHud : public TypesTest {
 protected:
  void SetUp() override {
    TypesTest::SetUp();
    put_u32(0x382710 + 4, 0x382660);  // the two classes under ScriptableObject
    put_u32(HUDSLOT_PAIRED_CLASS + 4, guest::CLASS_SCRIPTABLE);
    put_u32(HUDSLOT_IMAGE_CLASS + 4, guest::CLASS_SCRIPTABLE);
    for (u32 i = 0; i < HUDSLOT_COUNT; ++i) put_u32(slot(i), SLOT_TABLE);
    put_u32(SLOT_TABLE + HUDSLOT_OP_CLEAR, SLOT_OP);
    stub(SLOT_OP);
    // Attaching with a first argument of 5 picks item 7010 as the first image, and with 0 item
    // 7011; item 7020 gives the second image when a partner joins.
    table(IMAGES, {{7010, IMG_FIRST_ARG}, {7011, IMG_FIRST_PLAIN}, {7020, IMG_PARTNER}});
    put_u32(HUDSLOT_TABLE_ENTRY, IMAGES);
    for (u32 i = 0; i < 8; ++i) objs.push_back(large_object(i));
  }
  static u32 slot(u32 i) { return HUDSLOT_ARRAY + HUDSLOT_STRIDE * i; }
  // A counted table of 16-byte items: id at +0, value at +12.
  void table(u32 at, std::initializer_list<std::pair<s32, u32>> items) {
    put_u32(at + 8, u32(items.size()));
    u32 i = 0;
    for (auto [id, value] : items) {
      // Items start right after the count word, so item 1 has its id at at + 28 and its value at
      // at + 40. The two words between id and value are not written.
      put_u32(at + 12 + 16 * i, u32(id));
      put_u32(at + 12 + 16 * i + 12, value);
      ++i;
    }
  }
  u32 tracked(u32 i) { return get_u32(slot(i) + HUDSLOT_TRACKED); }
  u32 partner(u32 i) { return get_u32(slot(i) + HUDSLOT_PARTNER); }
  // The clear operation receives the slot as its first argument, so this lists the slots in the
  // order they were asked to clear since the log was last emptied.
  std::vector<u32> cleared() {
    std::vector<u32> out;
    for (const Call& c : calls(SLOT_OP)) out.push_back(c.a[0]);
    return out;
  }
  // Changes just the class word at +8; the rest of the object stays as large_object() built it,
  // including its method table.
  u32 of_class(u32 i, u32 descriptor) {
    put_u32(objs[i].o + 8, descriptor);
    return objs[i].o;
  }
  std::vector<Obj> objs;
};

TEST_F(Sc1TypesHud, AttachFillsTheFirstFreeSlotOnce) {
  call<void>(ATTACH, objs[0].o, 5, 6);
  EXPECT_EQ(cleared(), (std::vector<u32>{slot(0)}));
  EXPECT_EQ(tracked(0), objs[0].o);
  EXPECT_EQ(get_u32(slot(0) + HUDSLOT_ARG1), 5u);
  EXPECT_EQ(get_u32(slot(0) + HUDSLOT_ARG2), 6u);
  EXPECT_EQ(get_u8(slot(0) + HUDSLOT_ARGUMENT_SET), 1u);
  EXPECT_EQ(get_u32(slot(0) + HUDSLOT_FIRST_IMAGE), IMG_FIRST_ARG);
  call<void>(ATTACH, objs[0].o, 0, 0);  // twice: no change
  EXPECT_EQ(tracked(1), 0u);
  EXPECT_EQ(cleared().size(), 1u);
  EXPECT_EQ(get_u32(slot(0) + HUDSLOT_ARG1), 5u);

  call<void>(ATTACH, objs[1].o, 0, 0);
  call<void>(ATTACH, objs[2].o, 0, 0);
  call<void>(DETACH, objs[1].o);  // slot 1 frees (its clear operation)
  // The stubbed clear operation leaves the slot as it was, so the test frees it. Without this line
  // slot 1 would still look taken and objs[3] would land in slot 3.
  put_u32(slot(1) + HUDSLOT_TRACKED, 0);
  call<void>(ATTACH, objs[3].o, 0, 0);
  EXPECT_EQ(tracked(1), objs[3].o);
  EXPECT_EQ(get_u8(slot(1) + HUDSLOT_ARGUMENT_SET), 0u);
  EXPECT_EQ(get_u32(slot(1) + HUDSLOT_FIRST_IMAGE), IMG_FIRST_PLAIN);
  call<void>(ATTACH, objs[4].o, 0, 0);  // slot 3
  call<void>(ATTACH, objs[5].o, 0, 0);  // all four taken: not tracked
  for (u32 i = 0; i < HUDSLOT_COUNT; ++i) EXPECT_NE(tracked(i), objs[5].o);
  // A null object must not displace anything: slot 3 keeps objs[4].
  call<void>(ATTACH, 0u, 1, 1);
  EXPECT_EQ(tracked(3), objs[4].o);
}

TEST_F(Sc1TypesHud, TheSecondImageComesFromTheObjectsKind) {
  struct Case {
    const char* what;
    // A function and not an address, because the object has to be prepared after the SetUp() that
    // begins the case.
    std::function<u32()> object;
    u32 second;
  };
  const Case cases[] = {
      {"LargeObject with its id", [&] { table(IDS, {{4008, IMG_OWN}}); put_u32(objs[0].o + 332, IDS); return objs[0].o; }, IMG_OWN},
      {"LargeObject without ids", [&] { put_u32(objs[0].o + 332, 0); return objs[0].o; }, 0x55},
      {"image class", [&] {
         // For this class the second image is whatever the object's operation at table offset 76
         // returns, here 0xb7.
         stub(op(76), 0xb7);
         put_u32(VT_LOBJ + 76, op(76));
         return of_class(0, HUDSLOT_IMAGE_CLASS);
       }, 0xb7},
      {"other class", [&] { return of_class(0, guest::CLASS_SCRIPTABLE); }, 0x55},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SetUp();
    // A marker value: a case that expects 0x55 shows that attaching left the second image alone.
    put_u32(slot(0) + HUDSLOT_SECOND_IMAGE, 0x55);
    call<void>(ATTACH, k.object(), 0, 0);
    EXPECT_EQ(get_u32(slot(0) + HUDSLOT_SECOND_IMAGE), k.second);
  }
  // without the HUD's table the first image is 0
  SetUp();
  put_u32(HUDSLOT_TABLE_ENTRY, 0);
  // Starts at a nonzero value, so the 0 expected below must have been written by the attach.
  put_u32(slot(0) + HUDSLOT_FIRST_IMAGE, 0x55);
  call<void>(ATTACH, objs[0].o, 1, 0);
  EXPECT_EQ(get_u32(slot(0) + HUDSLOT_FIRST_IMAGE), 0u);
}

TEST_F(Sc1TypesHud, TwoObjectsOfTheSharingClassShareOneSlot) {
  const u32 a = of_class(0, HUDSLOT_PAIRED_CLASS), b = of_class(1, HUDSLOT_PAIRED_CLASS);
  const u32 c = of_class(2, HUDSLOT_PAIRED_CLASS);
  // Slot 0 holds an object of another class, so the search for a slot to share has to pass over it
  // and find slot 1.
  call<void>(ATTACH, objs[3].o, 0, 0);  // slot 0: another object
  call<void>(ATTACH, a, 1, 0);          // slot 1
  // The two attaches above asked for clears of their own; emptying the log lets the check below
  // show that joining as partner asks for none.
  log.clear();
  call<void>(ATTACH, b, 7, 7);
  EXPECT_EQ(partner(1), b);
  EXPECT_EQ(tracked(2), 0u);
  EXPECT_EQ(get_u32(slot(1) + HUDSLOT_SECOND_IMAGE), IMG_PARTNER);
  EXPECT_EQ(get_u32(slot(1) + HUDSLOT_ARG1), 1u);  // the partner's arguments are not used
  EXPECT_TRUE(cleared().empty());
  call<void>(ATTACH, c, 0, 0);  // replaces the partner
  EXPECT_EQ(partner(1), c);

  // detaching the partner only clears it; detaching the tracked one promotes the partner
  call<void>(DETACH, c);
  EXPECT_EQ(partner(1), 0u);
  EXPECT_EQ(tracked(1), a);
  call<void>(ATTACH, b, 0, 0);
  // The slot goes on with b as its tracked object and the partner's image still in place, with no
  // clear operation in between.
  call<void>(DETACH, a);
  EXPECT_EQ(tracked(1), b);
  EXPECT_EQ(partner(1), 0u);
  EXPECT_EQ(get_u32(slot(1) + HUDSLOT_SECOND_IMAGE), IMG_PARTNER);
  EXPECT_TRUE(cleared().empty());
  call<void>(DETACH, b);  // alone: the slot's clear operation
  EXPECT_EQ(cleared(), (std::vector<u32>{slot(1)}));
  call<void>(DETACH, objs[7].o);  // not tracked: nothing
  call<void>(DETACH, 0u);
  EXPECT_EQ(cleared().size(), 1u);
}

TEST_F(Sc1TypesHud, TheTrackingNativesAttachAndDetach) {
  // The three attaching natives differ in how many arguments they pass on: this one gives the
  // first and leaves the second 0, the next gives none, and the third gives both.
  native(0x29edc0, 0, {ref(objs[0].o), 4});
  EXPECT_EQ(tracked(0), objs[0].o);
  EXPECT_EQ(get_u32(slot(0) + HUDSLOT_ARG1), 4u);
  EXPECT_EQ(get_u32(slot(0) + HUDSLOT_ARG2), 0u);
  native(0x29ee00, 0, {ref(objs[1].o)});
  EXPECT_EQ(tracked(1), objs[1].o);
  EXPECT_EQ(get_u32(slot(1) + HUDSLOT_ARG1), 0u);
  native(0x29ee30, 0, {ref(objs[2].o), 8, 9});
  EXPECT_EQ(get_u32(slot(2) + HUDSLOT_ARG1), 8u);
  EXPECT_EQ(get_u32(slot(2) + HUDSLOT_ARG2), 9u);
  log.clear();
  native(0x29ee70, 0, {ref(objs[1].o)});
  EXPECT_EQ(cleared(), (std::vector<u32>{slot(1)}));
}

TEST_F(Sc1TypesHud, TextEntriesAreHandedOutByHandle) {
  // Handles count from 1 and 0 means that no entry is free, so the seventh request returns 0.
  for (s32 h = 1; h <= 6; ++h) EXPECT_EQ(native(0x29eea0, 0, {}), (std::vector<u32>{u32(h)}));
  EXPECT_EQ(native(0x29eea0, 0, {}), (std::vector<u32>{0}));
  // Handle h is entry h - 1, which puts handle 3 two strides into the array.
  const u32 e3 = HUDTEXT_ARRAY + 2 * HUDTEXT_STRIDE;
  put_u32(e3 + HUDTEXT_VALUE, 44);
  native(0x29ef20, 0, {3});
  EXPECT_EQ(get_u8(e3 + HUDTEXT_IN_USE), 0u);
  EXPECT_EQ(native(0x29eea0, 0, {}), (std::vector<u32>{3}));
  EXPECT_EQ(get_u32(e3 + HUDTEXT_VALUE), 44u);  // the value stays
  // handles outside 1..6 change nothing
  std::vector<u8> before;
  // A byte copy of the whole array, taken so that a change to any field of any entry by a bad
  // handle shows up. The handles tried are the two just outside the range, 0 and 7, and -1.
  for (u32 k = 0; k < HUDTEXT_COUNT * HUDTEXT_STRIDE; ++k) before.push_back(get_u8(HUDTEXT_ARRAY + k));
  for (u32 bad : {0u, 7u, u32(-1)}) {
    native(0x29ef20, 0, {bad});
    native(0x29ef80, 0, {bad, 5});
    native(0x29efe0, 0, {bad, 0});
    native(0x29f050, 0, {bad});
    native(0x29f0b0, 0, {bad});
  }
  for (u32 k = 0; k < before.size(); ++k) EXPECT_EQ(get_u8(HUDTEXT_ARRAY + k), before[k]) << k;

  const u32 e6 = HUDTEXT_ARRAY + 5 * HUDTEXT_STRIDE;
  native(0x29ef80, 0, {6, u32(-12)});
  EXPECT_EQ(get_u32(e6 + HUDTEXT_VALUE), u32(-12));
  native(0x29f0b0, 0, {6});
  EXPECT_EQ(get_u8(e6 + HUDTEXT_ENABLED), 0u);
  native(0x29f050, 0, {6});
  EXPECT_EQ(get_u8(e6 + HUDTEXT_ENABLED), 1u);
  // the string: number `index` of string bank 6
  constexpr u32 BLOCK = 0x5e6c00;
  put_u32(0x39a1b4, 7);
  put_u32(0x39a1b8, BLOCK - 0x100);  // the bank table: three variant blocks per bank
  // At 12 bytes per bank, bank 6 starts 72 bytes into the table, which still lies below BLOCK,
  // 0x100 after the table's start.
  put_u32(BLOCK - 0x100 + 12 * 6, BLOCK);
  put_u32(BLOCK + 12, 0);  // one entry: id 31 at +0x40
  put_words(BLOCK + 16, {31, 0x40});
  native(0x29efe0, 0, {6, 31});
  EXPECT_EQ(get_u32(e6 + HUDTEXT_STRING), BLOCK + 0x40);
}

TEST_F(Sc1TypesHud, RegistrationBindsTheTenNativesByName) {
  std::vector<std::string> names;
  for (u32 i = 0; i < HUD_NATIVE_COUNT; ++i) {
    names.push_back("hud" + std::to_string(i));
    // Generated names are written where registration reads them, and the script image lists the
    // same names in the same order, so native i should be bound to cell i.
    put_string(HUD_NATIVE_NAMES[i], names.back());
  }
  script(0x5e6000, 0, 0, {}, names);
  call<void>(REGISTER);
  for (u32 i = 0; i < HUD_NATIVE_COUNT; ++i) EXPECT_EQ(get_u32(img.native_cells[i]), HUD_NATIVE_ENTRIES[i]) << i;
}

}  // namespace hud_slots_test
}  // namespace sc1_types_test
