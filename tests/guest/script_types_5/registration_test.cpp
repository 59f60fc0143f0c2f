// Every guest entry of the later script object types, reached through the function table, with
// its own effect.
#include <functional>

#include "guest/draw_methods/draw_items.h"
#include "guest/front_end/front_end.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_5/script_types_5.h"
#include "guest/state_classes_1/state_classes_1.h"
#include "guest/world/world.h"
#include "tests/guest/script_types_5/types5_fixture.h"

namespace types5_test {
namespace registration_test {

// Keeps tables that pair a guest address with a check, and runs each table from top to bottom. A
// check calls its entry by address and looks for one effect of its own: a changed field, a slot
// called, a list head, or heap used by a binder. The checks of a table work on shared objects, so
// a constructor, a native or an enable prepares the state that later rows read. Moving, removing
// or adding a row can therefore break those after it.
constexpr u32 OBJ = 0x600000, BINDING = 0x620000, MEMBER = 0x621000, MEMBER_FN = 0x7c0000;

// The address only labels a failure. The check makes the call itself, so both have to be kept the
// same when a row is edited.
struct EntryCase {
  u32 address;
  std::function<void()> check;
};

// The checks every class's binder and binding copies share.
class Types5Entries : public Types5Test {
 protected:
  // With a script image loaded the binder takes one 16-byte binding per method from the heap.
  void expect_binds(u32 binder, u32 methods) {
    put_u32(SCRIPT_IMAGE, 0x700000);
    // The heap's bottom moves up as bindings are taken, so the difference counts them: a class
    // with 3 methods must use 48 bytes and one with 10 must use 160. A binder that left out a
    // method would show here as 16 bytes too few.
    const u32 before = get_u32(T5_HEAP_BOTTOM_AT);
    call<void>(binder);
    EXPECT_EQ(get_u32(T5_HEAP_BOTTOM_AT) - before, 16 * methods);
  }
  // The class's copy of the member store, then of the invoker with the adjusted object.
  void expect_binding_copies(u32 set_member, u32 invoke) {
    on_call(MEMBER_FN, [this](GuestContext& c) { member_self = reg_u32(c, R_A0); });
    // Cleared first, so that an address left by an earlier invocation can't pass for this one.
    member_self = 0;
    // A member is three words: the amount to add to the object, a marker and the function. The
    // store puts them at +4 of the binding, which is why the function is looked for at +12.
    put_words(MEMBER, {8, 0xffffffff, MEMBER_FN});
    call<void>(set_member, BINDING, MEMBER);
    EXPECT_EQ(get_u32(BINDING + 12), MEMBER_FN);
    call<void>(invoke, BINDING, OBJ);
    // The invoker adds the member's 8 to the object before the call, so the function must see
    // 0x600008 for an object at 0x600000.
    EXPECT_EQ(member_self, OBJ + 8);
  }
  // The object that the planted member function last received as its first argument.
  u32 member_self = 0;
};

TEST_F(Types5Entries, EveryEntryIsRegisteredWithItsEffect) {
  plant_table(ST19_VTABLE);
  plant_table(ST25_VTABLE);
  plant_table(ST25_PANEL_VTABLE);
  plant_table(ST38_VTABLE);
  body_pool(3);
  // The ScriptType19 rows call their binding copies directly and not through
  // expect_binding_copies, so the function they invoke has to be planted here.
  on_call(MEMBER_FN, [this](GuestContext& c) { member_self = reg_u32(c, R_A0); });
  const auto enabled = [&] { return get_u8(OBJ + SCRIPTABLE_ENABLED); };
  const EntryCase cases[] = {
      // ScriptType19
      {0x2cb470, [&] { call<u32>(0x2cb470, OBJ); EXPECT_EQ(get_u32(OBJ + GOBJ_VTABLE), ST19_VTABLE); }},
      {0x2cb4c0, [&] { call<void>(0x2cb4c0, OBJ); EXPECT_EQ(st19_list_head(ctx), OBJ); }},
      {0x2cb510, [&] { call<void>(0x2cb510, OBJ); EXPECT_EQ(st19_list_head(ctx), 0u); }},
      {0x2cb2e0, [&] {
         // The row before has already emptied the list, so the head is set by hand to give this
         // entry something to clear.
         put_u32(ST19_HEAD, OBJ);
         call<void>(0x2cb2e0);
         EXPECT_EQ(st19_list_head(ctx), 0u);
       }},
      {0x2cb560, [&] { expect_binds(0x2cb560, 3); }},
      // a class's copies of the binding's two operations
      {0x2cb730, [&] {
         // MEMBER and BINDING stay filled for the next three rows. The invoker after this one adds
         // 8. The second store then changes only the first word to 4, keeping the function, so its
         // invoker has to give OBJ + 4.
         put_words(MEMBER, {8, 0xffffffff, MEMBER_FN});
         call<void>(0x2cb730, BINDING, MEMBER);
         EXPECT_EQ(get_u32(BINDING + 12), MEMBER_FN);
       }},
      {0x2cb750, [&] { call<void>(0x2cb750, BINDING, OBJ); EXPECT_EQ(member_self, OBJ + 8); }},
      {0x2da850, [&] { put_u32(MEMBER, 4); call<void>(0x2da850, BINDING, MEMBER); EXPECT_EQ(get_u32(BINDING + 4), 4u); }},
      {0x2da870, [&] { call<void>(0x2da870, BINDING, OBJ); EXPECT_EQ(member_self, OBJ + 4); }},
      // ScriptType25
      {0x2da110, [&] { call<u32>(0x2da110, OBJ); EXPECT_EQ(get_u32(OBJ + GOBJ_VTABLE), ST25_VTABLE); }},
      {0x2da5b0, [&] {
         // Three different numbers, so that a depth taken from the first or second argument would
         // not read 4.
         native_args({F(2), F(3), F(4)});
         call<void>(0x2da5b0, OBJ);
         EXPECT_EQ(get_f32(OBJ + ST25_DEPTH), 4.0f);
       }},
      {0x2da1c0, [&] { call<void>(0x2da1c0, OBJ); EXPECT_EQ(enabled(), 1u); EXPECT_NE(get_u32(get_u32(OBJ + ST25_BACK) + ST25_PANEL_BODY), 0u); }},
      {0x2da460, [&] { call<void>(0x2da460, OBJ); EXPECT_EQ(enabled(), 0u); EXPECT_EQ(get_u32(get_u32(OBJ + ST25_BACK) + ST25_PANEL_BODY), 0u); }},
      {0x2da4e0, [&] {
         // The row before disabled the object and its back panel lost its body, so enable it again
         // to give this entry bodies to release.
         call<void>(0x2da1c0, OBJ);
         call<void>(0x2da4e0, OBJ);
         EXPECT_EQ(get_u32(get_u32(OBJ + ST25_LEFT) + ST25_PANEL_BODY), 0u);
       }},
      {0x2da530, [&] {
         // Setting the matrix may already have been recorded by earlier rows, so only calls made
         // from here on may count.
         ops.clear();
         native_args({F(0), F(0), F(0)});
         call<void>(0x2da530, OBJ);
         EXPECT_FALSE(ops_at(GOBJ_SLOT_SET_MATRIX).empty());
       }},
      {0x2da4d0, [&] { ops.clear(); call<void>(0x2da4d0, OBJ); EXPECT_TRUE(ops.empty()); }},
      {0x2da5f0, [&] { expect_binds(0x2da5f0, 4); }},
      // ScriptType38
      {0x2e4c70, [&] { call<u32>(0x2e4c70, OBJ); EXPECT_EQ(get_u32(OBJ + GOBJ_VTABLE), ST38_VTABLE); }},
      {0x2e4f90, [&] {
         // A bare address stands in for a volume from the pool, which is enough because only its
         // bucket word is checked: it must take the object's property, 3.
         put_u32(OBJ + ST38_VOLUME, 0x630000);
         put_u32(OBJ + GOBJ_PROPERTY, 3);
         call<void>(0x2e4f90, OBJ, OBJ + GOBJ_MATRIX);
         EXPECT_EQ(get_u32(0x630000 + CV_BUCKET), 3u);
         // Take the made-up volume away again. The destroy row further down gives back whatever
         // volume the object holds, and this one never came from the pool.
         put_u32(OBJ + ST38_VOLUME, 0);
       }},
      {0x2e4fc0, [&] {
         // The item and the volume are neighbouring words, so one write sets both. The draw
         // multiplies the volume's two factors into the item's opacity: 0.5 times 0.5 gives the
         // 0.25 read at +160.
         put_words(OBJ + ST38_ITEM, {0x640000, 0x650000});
         put_f32(0x650000 + CV_SIZE_A, 0.5f);
         put_f32(0x650000 + CV_SIZE_B, 0.5f);
         call<void>(0x2e4fc0, OBJ, 1u, 0u);
         EXPECT_EQ(get_f32(0x640000 + 160), 0.25f);
         // Both addresses are made up, so they must be gone before the destroy row runs.
         put_words(OBJ + ST38_ITEM, {0, 0});
       }},
      {0x2e4d50, [&] { put_u32(OBJ + GOBJ_TASKS, 0); call<void>(0x2e4d50, OBJ); EXPECT_EQ(get_u32(OBJ + ST38_VOLUME), 0u); }},
      {0x2e4d40, [&] { ops.clear(); call<void>(0x2e4d40, OBJ); EXPECT_TRUE(ops.empty()); }},
  };
  for (const EntryCase& k : cases) {
    // The trace prints the address as a decimal number, so a failure in the row for 0x2cb470 shows
    // up as 2929776.
    SCOPED_TRACE(k.address);
    k.check();
  }
}

TEST_F(Types5Entries, GaugeClassEntriesAreRegisteredWithTheirEffect) {
  // GAUGE is worked out from ScriptType45's layout but is also read after ScriptType48's refresh,
  // so that row depends on both classes keeping their gauge at the same offset.
  constexpr u32 SOURCE = 0x610000, GAUGE = OBJ + ST45_GAUGE;
  plant_table(ST45_VTABLE);
  plant_table(ST52_VTABLE);
  plant_table(ST48_VTABLE);
  plant_table(ST49_VTABLE);
  // A single element serves three classes in turn, because the rows disable and tear down one
  // class before they construct and enable the next at the same address.
  element_pool(1);
  // With the list empty, an enabled gauge must be its head, and a disable must bring the head back
  // to 0.
  put_u32(state_classes_1::TICKLIST_HEAD, 0);
  const EntryCase cases[] = {
      // ScriptType52
      {0x2d1990, [&] { call<u32>(0x2d1990, SOURCE); EXPECT_EQ(get_u32(SOURCE + GOBJ_VTABLE), ST52_VTABLE); }},
      {0x2d19e0, [&] { native_args({5}); call<void>(0x2d19e0, SOURCE); EXPECT_EQ(get_u32(SOURCE + ST52_VALUE_A), 5u); }},
      {0x2d19f0, [&] { native_args({6, 7}); call<void>(0x2d19f0, SOURCE); EXPECT_EQ(get_u32(SOURCE + ST52_VALUE_C), 7u); }},
      {0x2d1a20, [&] { expect_binds(0x2d1a20, 2); }},
      {0x2d1b60, [&] { expect_binding_copies(0x2d1b60, 0x2d1b80); }},
      // ScriptType45 and its gauge
      {0x2d1ba0, [&] { call<u32>(0x2d1ba0, OBJ); EXPECT_EQ(get_u32(GAUGE), HGAUGE_VTABLE); }},
      {0x2d1c00, [&] { call<void>(0x2d1c00, OBJ); EXPECT_EQ(get_u32(state_classes_1::TICKLIST_HEAD), GAUGE); }},
      {0x2d1ee0, [&] {
         // The source is the ScriptType52 object built in the first rows. Its first value was set
         // to 5 there and the native that took 6 and 7 left it alone, so the gauge must read 5.0.
         put_u32(OBJ + ST45_SOURCE, SOURCE);
         call<void>(0x2d1ee0, OBJ);
         EXPECT_EQ(get_f32(GAUGE + HGAUGE_VALUE), 5.0f);
       }},
      {0x2d1da0, [&] { call<void>(0x2d1da0, OBJ); EXPECT_EQ(get_u32(state_classes_1::TICKLIST_HEAD), 0u); }},
      {0x2d1ec0, [&] { ops.clear(); call<void>(0x2d1ec0, OBJ); EXPECT_EQ(ops_at(60).size(), 1u); }},
      {0x2d1ed0, [&] { ops.clear(); call<void>(0x2d1ed0, OBJ); EXPECT_EQ(ops_at(64).size(), 1u); }},
      {0x2d1bf0, [&] { ops.clear(); call<void>(0x2d1bf0, OBJ); EXPECT_TRUE(ops.empty()); }},
      {0x2d1eb0, [&] { ops.clear(); call<void>(0x2d1eb0, OBJ); EXPECT_TRUE(ops.empty()); }},
      {0x2d1e30, [&] {
         // The disable row has already run, so an element is taken by hand to give the teardown
         // one to return.
         put_u32(OBJ + ST45_ELEMENT, pool188_take(ctx, POOL_ELEMENTS_188));
         put_u32(OBJ + GOBJ_TASKS, 0);
         call<void>(0x2d1e30, OBJ);
         EXPECT_EQ(get_u32(OBJ + ST45_ELEMENT), 0u);
       }},
      {0x2d1e80, [&] { native_args({0}); call<void>(0x2d1e80, OBJ); EXPECT_EQ(get_u32(OBJ + ST45_SOURCE), 0u); }},
      {0x2d1f20, [&] { expect_binds(0x2d1f20, 4); }},
      {0x2d2180, [&] { expect_binding_copies(0x2d2180, 0x2d21a0); }},
      {0x2d21d0, [&] { call<void>(0x2d21d0, GAUGE, 0x1234u); EXPECT_EQ(get_u32(GAUGE + HGAUGE_FRAME), 0x1234u); }},
      {0x2d21e0, [&] { call<void>(0x2d21e0, GAUGE, 0x5678u); EXPECT_EQ(get_u32(GAUGE + HGAUGE_ICON), 0x5678u); }},
      {0x2d2230, [&] { call<void>(0x2d2230, GAUGE, 9.0f); EXPECT_EQ(get_f32(GAUGE + HGAUGE_VALUE), 9.0f); }},
      // SpinMarker's draw: the tint with a full alpha, the lights word, its own turn at the
      // placement's translation.
      {0x2d8de0, [&] {
         constexpr u32 MARK = 0x640000, COLOUR = 0x641000, PLACEMENT = 0x642000, AT = 0x643000;
         spinmarker_ctor(ctx, MARK);
         put_u8(MARK + SPINM_VISIBLE, 1);
         put_vec4(COLOUR, {0.2f, 0.4f, 0.6f, 0.0f});
         // The placement holds a quarter turn and a scale of 2 besides its translation. The matrix
         // wanted below has neither, only 7, 8, 9 in its last row, which shows that the turn comes
         // from the marker itself.
         put_mat4(PLACEMENT, {{{0, 2, 0, 0}, {-2, 0, 0, 0}, {0, 0, 2, 0}, {7, 8, 9, 1}}});
         put_vec4(AT, {1, 2, 3, 1});
         call<void>(0x2d8de0, MARK, COLOUR, 0u, PLACEMENT, 0x99u, 0u, AT);
         const u32 item = MARK + SPINM_ITEM;
         // The colour went in with an alpha of 0, so the 1 here is set by the draw and not copied.
         EXPECT_EQ(get_vec4(item + DITEM_TINT), (test::Vec4{0.2f, 0.4f, 0.6f, 1.0f}));
         EXPECT_EQ(get_u32(item + DITEM_LIGHTS), 0x99u);
         const f32 want[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};
         for (u32 i = 0; i < 16; ++i)  // the game's cosine of 0 is near 1
           EXPECT_NEAR(get_f32(item + DITEM_MATRIX + 4 * i), want[i], 1e-5f) << i;
         EXPECT_EQ(get_vec4(item + DITEM_POSITION), (test::Vec4{1, 2, 3, 1}));
       }},
      {0x2d21f0, [&] {
         // Both values are written in turn, so an entry that only ever set or only ever cleared
         // the byte would fail.
         for (u8 visible : {1, 0}) {
           call<void>(0x2d21f0, GAUGE, u32(visible));
           EXPECT_EQ(get_u8(GAUGE + HGAUGE_VISIBLE), visible);
         }
       }},
      // ScriptType48 and ScriptType49
      {0x2d8f10, [&] { call<u32>(0x2d8f10, OBJ); EXPECT_EQ(get_f32(OBJ + ST48_LABEL_X), 440.0f); }},
      {0x2d8f90, [&] { call<void>(0x2d8f90, OBJ); EXPECT_EQ(get_u8(OBJ + ST48_ACTIVE), 1u); }},
      {0x2d9380, [&] { native_args({0}); call<void>(0x2d9380, OBJ); EXPECT_EQ(get_u32(OBJ + ST48_TARGET), 0u); }},
      {0x2d93f0, [&] { native_args({F(3), F(4)}); call<void>(0x2d93f0, OBJ); EXPECT_EQ(get_f32(OBJ + ST48_LABEL_Y), 4.0f); }},
      {0x2d9440, [&] { native_args({1}); call<void>(0x2d9440, OBJ); EXPECT_EQ(get_u32(OBJ + ST48_LABEL_TEXT), ui_string_get(ctx, 6, 1)); }},
      {0x2d9520, [&] {
         // SOURCE was constructed as a ScriptType52, whose class gives the refresh no health to
         // read. The descriptor is replaced by the one used for ScriptTypeBase1, and its 3 of 9
         // must then bring a maximum of 9. The object was enabled a few rows up, and without that
         // the refresh would change nothing.
         put_u32(SOURCE + GOBJ_DESCRIPTOR, 0x36f718);
         put_words(SOURCE + ST48_STB1_HEALTH + 4, {3, 9});
         put_u32(OBJ + ST48_TARGET, SOURCE);
         call<void>(0x2d9520, OBJ);
         EXPECT_EQ(get_f32(GAUGE + HGAUGE_MAX), 9.0f);
       }},
      {0x2d9500, [&] { ops.clear(); call<void>(0x2d9500, OBJ); EXPECT_EQ(ops_at(60).size(), 1u); }},
      {0x2d9510, [&] { ops.clear(); call<void>(0x2d9510, OBJ); EXPECT_EQ(ops_at(64).size(), 1u); }},
      {0x2d8f80, [&] { ops.clear(); call<void>(0x2d8f80, OBJ); EXPECT_TRUE(ops.empty()); }},
      {0x2d94f0, [&] { ops.clear(); call<void>(0x2d94f0, OBJ); EXPECT_TRUE(ops.empty()); }},
      {0x2d91f0, [&] { call<void>(0x2d91f0, OBJ); EXPECT_EQ(get_u8(OBJ + ST48_ACTIVE), 0u); }},
      {0x2d9290, [&] {
         // As with ScriptType45, the object was disabled in the row before and needs an element
         // for its teardown to give up.
         put_u32(OBJ + ST48_ELEMENT, pool188_take(ctx, POOL_ELEMENTS_188));
         put_u32(OBJ + GOBJ_TASKS, 0);
         call<void>(0x2d9290, OBJ);
         EXPECT_EQ(get_u32(OBJ + ST48_ELEMENT), 0u);
       }},
      {0x2d95b0, [&] { expect_binds(0x2d95b0, 6); }},
      {0x2d9930, [&] { expect_binding_copies(0x2d9930, 0x2d9950); }},
      {0x2e0ac0, [&] { call<u32>(0x2e0ac0, OBJ); EXPECT_EQ(get_u32(OBJ + GOBJ_VTABLE), ST49_VTABLE); }},
      {0x2e0b20, [&] { call<void>(0x2e0b20, OBJ); EXPECT_EQ(get_u8(OBJ + ST49_ACTIVE), 1u); }},
      {0x2e0db0, [&] { native_args({0}); call<void>(0x2e0db0, OBJ); EXPECT_EQ(get_u32(OBJ + ST49_SOURCE), 0u); }},
      {0x2e0e10, [&] {
         // The refresh works only on an enabled object, so this row has to stay between the enable
         // and the disable of ScriptType49. The integer 12 then arrives as 12.0.
         put_u32(OBJ + ST49_SOURCE, SOURCE);
         put_u32(SOURCE + 208, 12);
         call<void>(0x2e0e10, OBJ);
         EXPECT_EQ(get_f32(OBJ + ST49_GAUGE + HGAUGE_VALUE), 12.0f);
       }},
      {0x2e0df0, [&] { ops.clear(); call<void>(0x2e0df0, OBJ); EXPECT_EQ(ops_at(60).size(), 1u); }},
      {0x2e0e00, [&] { ops.clear(); call<void>(0x2e0e00, OBJ); EXPECT_EQ(ops_at(64).size(), 1u); }},
      {0x2e0b10, [&] { ops.clear(); call<void>(0x2e0b10, OBJ); EXPECT_TRUE(ops.empty()); }},
      {0x2e0de0, [&] { ops.clear(); call<void>(0x2e0de0, OBJ); EXPECT_TRUE(ops.empty()); }},
      {0x2e0cd0, [&] { call<void>(0x2e0cd0, OBJ); EXPECT_EQ(get_u8(OBJ + ST49_ACTIVE), 0u); }},
      {0x2e0d60, [&] {
         put_u32(OBJ + ST49_ELEMENT, pool188_take(ctx, POOL_ELEMENTS_188));
         put_u32(OBJ + GOBJ_TASKS, 0);
         call<void>(0x2e0d60, OBJ);
         EXPECT_EQ(get_u32(OBJ + ST49_ELEMENT), 0u);
       }},
      {0x2e0e50, [&] { expect_binds(0x2e0e50, 4); }},
      {0x2e10b0, [&] { expect_binding_copies(0x2e10b0, 0x2e10d0); }},
      {0x2d99b0, [&] { call<u32>(0x2d99b0, OBJ, 0u); EXPECT_EQ(get_u32(OBJ), DSPR_VT); }},
      {0x2d2250, [&] {
         // Hidden: the pulse does not advance. Shown outside the range: half opacity.
         put_f32(GAUGE + HGAUGE_OPACITY, 0.9f);
         call<void>(0x2d2250, GAUGE, 0.1f);
         EXPECT_EQ(get_f32(GAUGE + HGAUGE_OPACITY), 0.9f);
       }},
      {0x2d2860, [&] {
         // The constructor hands back the address it was given. It also starts the gauge afresh
         // for the setter rows that follow, after OBJ was built as something else.
         EXPECT_EQ(call<u32>(0x2d2860, GAUGE), GAUGE);
         EXPECT_EQ(get_u32(GAUGE), HGAUGE_VTABLE);
         EXPECT_EQ(get_f32(GAUGE + HGAUGE_RATE), 2.0f);
       }},
      {0x2d21c0, [&] {
         // The two numbers differ, so a setter that swapped x and y would be noticed.
         call<void>(0x2d21c0, GAUGE, 57.0f, 52.5f);
         EXPECT_EQ(get_f32(GAUGE + HGAUGE_X), 57.0f);
         EXPECT_EQ(get_f32(GAUGE + HGAUGE_Y), 52.5f);
       }},
      {0x2d2220, [&] {
         call<void>(0x2d2220, GAUGE, 40.0f);
         EXPECT_EQ(get_f32(GAUGE + HGAUGE_MAX), 40.0f);
       }},
      {0x2d2240, [&] {
         // Low is passed before high, and different values again tell the two fields apart.
         call<void>(0x2d2240, GAUGE, 0.25f, 0.5f);
         EXPECT_EQ(get_f32(GAUGE + HGAUGE_LOW), 0.25f);
         EXPECT_EQ(get_f32(GAUGE + HGAUGE_HIGH), 0.5f);
       }},
      {0x2d2210, [&] {
         call<void>(0x2d2210, GAUGE, 0.75f);
         EXPECT_EQ(get_f32(GAUGE + HGAUGE_SCALE), 0.75f);
       }},
  };
  for (const EntryCase& k : cases) {
    SCOPED_TRACE(k.address);
    k.check();
  }
}

// Most rows here build nothing, because a binder or a binding copy needs no object of its class.
// Those that reach a slot through the vtable construct one first or use the one a row above left.
TEST_F(Types5Entries, BindersCopiesAndQueriesOfTheLaterClasses) {
  plant_table(ST50_VTABLE);
  const EntryCase cases[] = {
      {0x2e1610, [&] { expect_binds(0x2e1610, 4); }},
      {0x2e1870, [&] { expect_binding_copies(0x2e1870, 0x2e1890); }},
      {0x2e1970, [&] { expect_binds(0x2e1970, 6); }},
      {0x2e1cf0, [&] { expect_binding_copies(0x2e1cf0, 0x2e1d10); }},
      {0x2e4940, [&] { expect_binds(0x2e4940, 5); }},
      {0x2e4c30, [&] { expect_binding_copies(0x2e4c30, 0x2e4c50); }},
      {0x2e15c0, [&] {
         call<u32>(0x2e13d0, OBJ);
         // Cleared after the constructor and not before it, so that only the slot called by the
         // entry itself is counted.
         ops.clear();
         call<void>(0x2e15c0, OBJ);
         EXPECT_EQ(ops_at(64).size(), 1u);
       }},
      {0x2e1600, [&] { put_u32(OBJ + ST50_RESOURCE, 0x4321); EXPECT_EQ(call<u32>(0x2e1600, OBJ), 0x4321u); }},
      {0x2df9a0, [&] { expect_binds(0x2df9a0, 10); }},
      {0x2dff60, [&] { expect_binding_copies(0x2dff60, 0x2dff80); }},
      {0x2df6f0, [&] { ops.clear(); call<void>(0x2df6f0, OBJ); EXPECT_TRUE(ops.empty()); }},
      {0x2df930, [&] { ops.clear(); call<void>(0x2df930, OBJ); EXPECT_TRUE(ops.empty()); }},
      {0x2df940, [&] {
         // This object also serves the last row, which calls slot 64 through the same vtable
         // without constructing anything.
         call<u32>(0x2df6a0, OBJ);
         // The table is planted only now, but still before the entry runs, since the call at slot
         // 60 is recorded only if the vtable leads to a recorder by then.
         plant_table(ST46_VTABLE);
         ops.clear();
         call<void>(0x2df940, OBJ);
         EXPECT_EQ(ops_at(60).size(), 1u);
       }},
      {0x2df950, [&] { ops.clear(); call<void>(0x2df950, OBJ); EXPECT_EQ(ops_at(64).size(), 1u); }},
  };
  for (const EntryCase& k : cases) {
    SCOPED_TRACE(k.address);
    k.check();
  }
}

}  // namespace registration_test
}  // namespace types5_test
