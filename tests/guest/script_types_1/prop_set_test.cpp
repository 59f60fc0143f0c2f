/*
 * Checks the prop set on guest memory: creation hands out handles, gives props of one kind a
 * shared slot with one model instance, and picks the slot's animation playlist through a jump
 * table. An update starts the playlists, and model events then step them. Further tests place a
 * prop from a position and angles, change its link value while it is off and on, empty the tables
 * and provoke refusals. State lives at fixed guest addresses, so a kind is defined before its prop
 * is created wherever the test needs its definition.
 */
#include <cmath>

#include "tests/guest/script_types_1/props_fixture.h"

namespace types1_test {
namespace prop_set_test {

using test::Vec4;
// Guest scratch addresses; the position and the angles take one 16-byte vector each, so they lie
// back to back without overlapping.
constexpr u32 POS = 0x1003000, ANGLES = 0x1003010, OWNER = 0x1004000;

class PropSet : public PropsTest {
 protected:
  // The model runtime's event, delivered through the slot's table as the model does.
  void event(u32 s, u32 flags, u32 code) {
    // The handler's address is the third word of the slot's table, which the fixture sets to the
    // real event handler.
    ps2_invoke<void>(ctx, get_u32(get_u32(s + PMS_CLASS) + 8), s, 0u, flags, code);
  }
  // Follows the slot's length word but stops after two entries, so a larger length is not read
  // past them.
  std::vector<s32> playlist(u32 s) {
    std::vector<s32> out;
    for (u32 i = 0; i < get_u32(s + PMS_LENGTH) && i < 2; ++i)
      out.push_back(s32(get_u32(s + PMS_PLAYLIST + 4 * i)));
    return out;
  }
};

TEST_F(PropSet, PropsOfOneKindShareASlotAndItsInstance) {
  define_kinds({5, 9});
  // Handles count objects and slots count kinds: creating 5, 5, 9 hands out handles 0, 1, 2 but
  // takes two slots.
  EXPECT_EQ(prop_create(ctx, 5), 0);
  EXPECT_EQ(prop_create(ctx, 5), 1);
  EXPECT_EQ(prop_create(ctx, 9), 2);
  EXPECT_EQ(get_u32(PROP_NEXT_HANDLE), 3u);
  ASSERT_EQ(get_u32(PROP_SLOT_COUNT), 2u);
  const u32 s = slot(0), inst = get_u32(s + PMS_INSTANCE);
  ASSERT_NE(inst, 0u);
  EXPECT_EQ(s32(get_u32(s + PMS_KIND)), 5);
  EXPECT_EQ(get_u32(s + PMS_DEF), props_def(5));
  EXPECT_EQ(get_u32(inst + MINST_LISTENER), s);
  EXPECT_EQ(get_u16(inst + MINST_PALETTE_A), 2u) << "counts of the kind's draw data block";
  EXPECT_EQ(get_u16(inst + MINST_PALETTE_B), 1u);
  EXPECT_EQ(instance_of(handle_object(0)), inst);
  EXPECT_EQ(instance_of(handle_object(1)), inst);
  EXPECT_NE(handle_object(0), handle_object(1));
  EXPECT_NE(instance_of(handle_object(2)), inst);
  EXPECT_EQ(instance_of(handle_object(2)), get_u32(slot(1) + PMS_INSTANCE));
  for (s32 h = 0; h < 3; ++h) {
    const u32 e = PROP_HANDLES + PHE_BYTES * u32(h), o = handle_object(h);
    EXPECT_EQ(s32(get_u32(e + PHE_KIND)), h < 2 ? 5 : 9);
    EXPECT_EQ(get_u32(o + GOBJ_DESCRIPTOR), PROP_CLASS);
    EXPECT_EQ(get_string(get_u32(o + GOBJ_NAME)), "prop" + std::to_string(h));
    EXPECT_EQ(op_count(o, PROP_SLOT_TAKE_ID), 1u);
  }
  // A new slot is marked for restart; its playlist starts at the next update, not at creation.
  EXPECT_EQ(get_u8(s + PMS_RESTART), 1u);
  EXPECT_EQ(get_u32(s + PMS_INDEX), 0u);
}

// Kind k selects the case whose label the jump table holds for it; kinds outside 3..23 get none.
TEST_F(PropSet, PlaylistsFollowTheCaseTheKindSelects) {
  struct Case {
    s32 kind;
    std::vector<s32> list;
  } cases[] = {{3, {52, 54}}, {4, {54, 52}}, {8, {63, 60}}, {9, {52}}, {10, {52}},
               {11, {54}},    {23, {63, 60}}, {2, {}},      {24, {}}, {7, {60, 63}}};
  // kind 7's word names case 5 instead of its own
  put_u32(PROP_PLAYLIST_TABLE + 4 * (7 - 3), PROPS_CASE_LABELS[4]);
  std::vector<s32> kinds;
  for (const Case& k : cases) kinds.push_back(k.kind);
  define_kinds(kinds);
  // The kinds are all different, so the i-th creation yields both handle i and slot i. Sorting
  // inside define_kinds works on a copy and leaves this order alone. Kinds 2 and 24 still get a
  // handle and a slot, just with an empty list.
  for (u32 i = 0; i < std::size(cases); ++i) {
    ASSERT_EQ(prop_create(ctx, cases[i].kind), s32(i));
    EXPECT_EQ(playlist(slot(i)), cases[i].list) << cases[i].kind;
  }
}

TEST_F(PropSet, AJumpTableWordThatIsNoCaseIsEnteredAsAFunction) {
  constexpr u32 ELSEWHERE = 0x0ea900;
  define_kinds({6});
  // Kind 6 reads word 6 - 3 = 3 of the table; the address put there is none of the case labels.
  put_u32(PROP_PLAYLIST_TABLE + 4 * 3, ELSEWHERE);
  u32 entered = 0;
  on_call(ELSEWHERE, [&](GuestContext& c) {
    ++entered;
    reg_set_u32(c, R_V0, 77);
  });
  // The entered function's return register becomes the result, so 77 comes back where the handle
  // would be 0, and the playlist stays empty.
  EXPECT_EQ(prop_create(ctx, 6), 77);
  EXPECT_EQ(entered, 1u);
  EXPECT_EQ(get_u32(slot(0) + PMS_LENGTH), 0u);
}

TEST_F(PropSet, UpdateStartsThePlaylistAndEventsStepIt) {
  define_kinds({5, 9, 2});
  prop_create(ctx, 5);
  prop_create(ctx, 9);
  prop_create(ctx, 2);
  const u32 a = get_u32(slot(0) + PMS_INSTANCE), b = get_u32(slot(1) + PMS_INSTANCE),
            empty = get_u32(slot(2) + PMS_INSTANCE);
  // slot 0's instance has an owner whose current animation-set value is 6
  put_u32(a + MINST_OWNER, OWNER);
  put_u32(OWNER + 2364, 1);
  put_u32(OWNER + 2348 + 4, 6);
  propmodel_update(ctx, 0.0167f);
  EXPECT_EQ(s32(get_u32(a + MINST_ANIM)), 56);
  EXPECT_EQ(get_u32(a + MINST_ANIM_SET), 6u);
  EXPECT_EQ(get_f32(a + MINST_ANIM_RATE), 1.0f);
  EXPECT_EQ(get_u32(a + MINST_ANIM_MASK), 0xffffffffu);
  EXPECT_EQ(s32(get_u32(b + MINST_ANIM)), 52);
  // This instance was given no owner, so its animation set stays 0.
  EXPECT_EQ(get_u32(b + MINST_ANIM_SET), 0u);
  EXPECT_EQ(s32(get_u32(empty + MINST_ANIM)), -1) << "an empty playlist starts nothing";
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_EQ(get_u8(slot(i) + PMS_RESTART), 0u);
    const u32 inst = get_u32(slot(i) + PMS_INSTANCE);
    EXPECT_EQ(get_f32(inst + MINST_TIME_STEP), fpu_mul(16.0f, 0.001f)) << "16.7 ms toward zero";
    EXPECT_NE(get_u8(inst + MINST_FLAGS) & MINST_FLAG_POSED, 0u) << "posed";
  }

  // The steps run in order on shared state. Slot 0 plays 56 then 58: the first event moves index 0
  // to 1, the second wraps it to 0. An event with flags 0 or with code 2 changes nothing. A
  // one-entry list wraps onto itself and starts 52 again; an empty list starts nothing.
  struct Step {
    u32 s, flags, code;
    u32 index;
    s32 anim;
  } steps[] = {
      {slot(0), 1, 3, 1, 58}, {slot(0), 3, 3, 0, 56}, {slot(0), 0, 3, 0, -2},
      {slot(0), 1, 2, 0, -2}, {slot(1), 1, 3, 0, 52}, {slot(2), 1, 3, 0, -2},
  };
  for (const Step& k : steps) {
    const u32 inst = get_u32(k.s + PMS_INSTANCE);
    // The marker -2 is no playlist value and differs from the idle -1, so finding it afterwards
    // proves that no animation was started.
    put_u32(inst + MINST_ANIM, u32(-2));
    event(k.s, k.flags, k.code);
    EXPECT_EQ(get_u32(k.s + PMS_INDEX), k.index) << k.s << " " << k.flags << " " << k.code;
    EXPECT_EQ(s32(get_u32(inst + MINST_ANIM)), k.anim);
  }
  // later updates do not restart
  put_u32(a + MINST_ANIM, u32(-2));
  // The first update cleared the restart byte, so this one leaves the marker in place and just
  // sets the time step.
  propmodel_update(ctx, 2.5f);
  EXPECT_EQ(s32(get_u32(a + MINST_ANIM)), -2);
  EXPECT_EQ(get_f32(a + MINST_TIME_STEP), fpu_mul(2500.0f, 0.001f));
}

TEST_F(PropSet, PlaceStandsThreeAlongTheRotatedUpAxis) {
  define_kinds({5});
  const s32 h = prop_create(ctx, 5);
  const u32 o = handle_object(h);
  const f32 pi = f32_from_bits(0x40490fdb);
  // Variants 2 and 5 add pi to the z angle in guest memory; the others leave it. The offset uses
  // the new angle: with z at pi the up axis points down, so y is 20 - 3 = 17, while at 0 or 2 pi
  // it is 20 + 3 = 23.
  struct Case {
    s32 variant;
    f32 z_in, z_out;
    Vec4 at;
  } cases[] = {
      {0, 0.0f, 0.0f, {10.0f, 23.0f, 30.0f, 1.0f}},
      {1, 0.0f, 0.0f, {10.0f, 23.0f, 30.0f, 1.0f}},
      {2, 0.0f, pi, {10.0f, 17.0f, 30.0f, 1.0f}},
      {5, pi, fpu_add(pi, pi), {10.0f, 23.0f, 30.0f, 1.0f}},
      {-1, 0.0f, 0.0f, {10.0f, 23.0f, 30.0f, 1.0f}},
  };
  for (const Case& k : cases) {
    // Both vectors are planted afresh for each case because placing can write the turned angle
    // back.
    put_vec4(POS, {10.0f, 20.0f, 30.0f, 1.0f});
    put_vec4(ANGLES, {0.0f, 0.0f, k.z_in, 0.0f});
    prop_place(ctx, k.variant, h, POS, ANGLES);
    EXPECT_EQ(get_f32(ANGLES + 8), k.z_out) << k.variant;
    const Vec4 p = get_vec4(o + GOBJ_POSITION);
    for (u32 i = 0; i < 3; ++i) EXPECT_NEAR(p[i], k.at[i], 1e-4) << k.variant << " " << i;
  }
  // an unknown handle changes nothing
  put_vec4(ANGLES, {0.0f, 0.0f, 0.0f, 0.0f});
  // Variant 2 would turn the angle to pi for a known handle, so an angle still at 0 shows the call
  // stopped early.
  prop_place(ctx, 2, h + 1, POS, ANGLES);
  prop_place(ctx, 2, -1, POS, ANGLES);
  EXPECT_EQ(get_f32(ANGLES + 8), 0.0f);
}

TEST_F(PropSet, LinkValueAndEnabling) {
  define_kinds({5});
  const s32 h = prop_create(ctx, 5);
  const u32 o = handle_object(h);
  std::vector<std::pair<u32, u8>> links;  // value, enabled byte when it was taken
  on_call(natives_test::FN_OPS + PROP_SLOT_SET_LINK, [&](GuestContext& c) {
    links.emplace_back(reg_u32(c, R_A1), get_u8(reg_u32(c, R_A0) + SCRIPTABLE_ENABLED));
  });
  prop_set_link_value(ctx, h, 7);  // disabled: neither disable nor enable
  EXPECT_EQ(get_u8(o + SCRIPTABLE_ENABLED), 0u);
  EXPECT_EQ(get_u32(o + PROP_VOLUME), 0u);
  prop_set_enabled(ctx, h, 1);
  EXPECT_EQ(get_u8(o + SCRIPTABLE_ENABLED), 1u);
  ASSERT_NE(get_u32(o + PROP_VOLUME), 0u);
  prop_set_link_value(ctx, h, 9);  // enabled: off around the change, on again after it
  EXPECT_EQ(get_u8(o + SCRIPTABLE_ENABLED), 1u);
  EXPECT_NE(get_u32(o + PROP_VOLUME), 0u);
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0], (std::pair<u32, u8>{7, 0}));
  // The prop was enabled before this call, so the 0 shows it was switched off before the value was
  // passed on.
  EXPECT_EQ(links[1], (std::pair<u32, u8>{9, 0}));
  prop_set_enabled(ctx, h, 0);
  EXPECT_EQ(get_u8(o + SCRIPTABLE_ENABLED), 0u);
  EXPECT_EQ(get_u32(o + PROP_VOLUME), 0u);
  // handles not handed out reach no object
  prop_set_enabled(ctx, h + 1, 1);
  prop_set_link_value(ctx, 250, 1);
  EXPECT_EQ(links.size(), 2u);
}

TEST_F(PropSet, StartupEmptiesTheTables) {
  define_kinds({5});
  prop_create(ctx, 5);
  prop_startup(ctx);
  EXPECT_EQ(get_u32(PROP_SLOT_COUNT), 0u);
  EXPECT_EQ(get_u32(PROP_NEXT_HANDLE), 0u);
  for (u32 i = 0; i < PROP_MAX_SLOTS; ++i) {
    EXPECT_EQ(s32(get_u32(slot(i) + PMS_KIND)), -1);
    EXPECT_EQ(get_u32(slot(i) + PMS_DEF), 0u);
    EXPECT_EQ(get_u32(slot(i) + PMS_INSTANCE), 0u);
  }
  // A leftover length means nothing by itself: the kind of -1 marks the slot as free.
  EXPECT_EQ(get_u32(slot(0) + PMS_LENGTH), 2u) << "the playlist words keep their values";
  for (u32 i : {0u, 1u, 199u}) {
    EXPECT_EQ(get_u32(PROP_HANDLES + PHE_BYTES * i + PHE_HANDLE), i);
    EXPECT_EQ(s32(get_u32(PROP_HANDLES + PHE_BYTES * i + PHE_KIND)), -1);
    EXPECT_EQ(get_u32(PROP_HANDLES + PHE_BYTES * i + PHE_OBJECT), 0u);
  }
  EXPECT_EQ(prop_create(ctx, 5), 0);
  EXPECT_EQ(get_u32(PROP_SLOT_COUNT), 1u);
}

TEST_F(PropSet, RefusalsAndAMissingDefinition) {
  define_kinds({5});
  // the handle table is full
  put_u32(PROP_NEXT_HANDLE, PROP_MAX_HANDLES);
  EXPECT_EQ(prop_create(ctx, 5), -1);
  EXPECT_EQ(get_u32(PROP_NEXT_HANDLE), PROP_MAX_HANDLES);
  // every slot serves another kind: a new kind is refused, a served one is not
  put_u32(PROP_NEXT_HANDLE, 0);
  // Slots are filled by hand with kinds 100 and up, so kind 5 finds neither its own slot nor a
  // free one, while 103 matches slot 3.
  put_u32(PROP_SLOT_COUNT, PROP_MAX_SLOTS);
  for (u32 i = 0; i < PROP_MAX_SLOTS; ++i) put_u32(slot(i) + PMS_KIND, 100 + i);
  EXPECT_EQ(prop_create(ctx, 5), -1);
  EXPECT_EQ(prop_create(ctx, 103), 0);
  put_u32(PROP_SLOT_COUNT, 0);
  // no memory for the object
  const u32 free = get_u32(script_test::HEAP_FREE_WORD);
  heap_full();
  EXPECT_EQ(prop_create(ctx, 5), -1);
  // The one handle used is that of kind 103; neither the refused kind nor the failed allocation
  // consumed another.
  EXPECT_EQ(get_u32(PROP_NEXT_HANDLE), 1u);
  put_u32(script_test::HEAP_FREE_WORD, free);
  // a kind without a definition: reported (before the prop has its name), made, no slot
  const size_t reports = logged("no prop ");
  EXPECT_EQ(prop_create(ctx, 6), 1);
  // Compared with the count before the call, since earlier creations in this test may have logged
  // the same text.
  EXPECT_EQ(logged("no prop "), reports + 1);
  EXPECT_EQ(get_u32(PROP_SLOT_COUNT), 0u);
  EXPECT_EQ(get_u32(handle_object(1) + PROP_DEF), 0u);
  EXPECT_EQ(get_u32(handle_object(1) + PROP_DRAW_OBJECT), 0u);
}

// A kind's draw record naming its block's bytes where no pack resource starts (inside the
// block), its palette words 0x40 and 0x20 there: the kind's draw objects take no mesh of it up,
// and its instance is sized by none of its words (they once gave it 96 palettes); a sound block
// gives its counts.
TEST_F(PropSet, AKindsBlockItsDrawObjectsDoNotTakeUpSizesNoPalette) {
  define_kinds({5, 9});
  const u32 inside = props_block(5) + 0x100;
  put_u16(inside + PROPDB_COUNT_A, 0x40);
  put_u16(inside + PROPDB_COUNT_B, 0x20);
  // The word is changed before creation because creating the prop is what binds its block and
  // sizes the instance.
  put_u32(props_draw_res(5) + PROP_RES_DATA, inside);
  EXPECT_EQ(prop_create(ctx, 5), 0);
  EXPECT_EQ(prop_create(ctx, 9), 1);
  const struct {
    s32 handle;
    u32 mesh;
    u16 a, b;
  } cases[] = {{0, 0, 0, 0}, {1, props_block(9), 2, 1}};
  for (const auto& k : cases) {
    // Two different kinds were created in turn, so here the handle is also the slot's index.
    const u32 inst = get_u32(slot(u32(k.handle)) + PMS_INSTANCE);
    ASSERT_NE(inst, 0u) << k.handle;
    EXPECT_EQ(get_u32(get_u32(handle_object(k.handle) + PROP_DRAW_OBJECT) + MDRAW_MESH), k.mesh)
        << k.handle;
    EXPECT_EQ(get_u16(inst + MINST_PALETTE_A), k.a) << k.handle;
    EXPECT_EQ(get_u16(inst + MINST_PALETTE_B), k.b) << k.handle;
  }
}

}  // namespace prop_set_test
}  // namespace types1_test
