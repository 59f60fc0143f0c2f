/*
 * Checks the weapon piece and the pool of 96 cells that lends it, by running the guest code and
 * reading guest memory afterwards. A set-up looks up an entry by two keys and takes the model,
 * bounds and trail resources from it. Enabling then borrows an element and, when there is a model,
 * a collision volume from the world pools, and disabling returns them. The mode picks the model
 * and effect shown. Calls made through the planted method tables are recorded in ops, where the
 * tests look them up by object and slot. The pool tests build on the piece's fixture and start
 * with the pool initialised.
 */
#include <cstdio>
#include <string>

#include "guest/draw_methods/draw_items.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/tables/tables.h"
#include "guest/world/world.h"
#include "runtime/host/diag.h"
#include "tests/guest/script_types_2/st2_fixture.h"
#include "tests/support/low_memory.h"

namespace st2_test {
namespace weapon_piece_test {

using script_test::F;

// The 7 and the 1 agree with the arguments the tests pass: seven words for WTake (three of
// position, three zeros, the item) and one reference for WRelease.
const std::vector<natives_test::NativeRow> POOL_NATIVES = {
    {WPOOL_TAKE_NAME, WPOOL_NATIVE_TAKE, "WTake", 7, 0},
    {WPOOL_RELEASE_NAME, WPOOL_NATIVE_RELEASE, "WRelease", 1, 0},
};
// Clear of the first group's effect data (0x7d0000 up).
constexpr u32 RECORD = 0x7e4000, RES = 0x7e5000, MODEL2003 = 0x7e6000, TRAIL0 = 0x7e7000,
              TRAIL2 = 0x7e7100, VALUE2000 = 0x7e7200, RES3 = 0x7e7400;

// The base for the pool tests too. It plants one weapon record and two keyed entries, one of them
// without a model, so that a test chooses its case by the keys it passes to the set-up.
class WeaponPiece : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    handle_registry_startup(ctx);
    // the helper objects' tables, the binding's just below the node's
    for (u32 s = 0; s < 8; ++s) put_u32(XBIND_VT + 4 * s, natives_test::FN_OPS + 4 * s);
    // Slot s gets the function at FN_OPS + 4 * s, which lets a recorded call be traced back to its
    // slot.
    for (u32 s = 0; s < 32; ++s) put_u32(XNODE_VT + 4 * s, natives_test::FN_OPS + 4 * s);
    // The guest code reads its messages from these addresses. The pool tests count log lines by
    // the same opening words, so the texts here and there have to agree.
    put_string(WPOOL_FMT_NO_FREE, "pool: no free piece\n");
    put_string(WPOOL_FMT_NO_CELL, "pool: no cell\n");
    put_string(WPOOL_FMT_NULL, "pool: null piece\n");
    put_string(WPOOL_FMT_UNKNOWN, "pool: unknown %s\n");
    // blade (1, 2, 3) - (3, 6, -1); effects shown
    put_words(RECORD + WREC_BLADE1, {F(1), F(2), F(3), F(3), F(6), F(-1)});
    put_u32(RECORD + WREC_EFFECTS, 1);
    put_u32(VALUE2000 + ST14_RESOURCE_WORD, RES);
    put_u32(MODEL2003 + ST14_RESOURCE_WORD, RES3);
    // Both stand for draw resources the directory prepared.
    res_prepared_mark(RES);
    res_prepared_mark(RES3);
    // The box runs from (-1, 0, 2) to (3, 4, 4), followed by the radius 7.5. Its centre is
    // therefore (1, 2, 3) and its half extents are (2, 2, 1); the radius is stored and not worked
    // out from the box.
    put_words(RES + DRES_BOX_MIN, {F(-1), F(0), F(2), F(3), F(4), F(4), F(7.5f)});
    // Entry (4, 7) has trail resources under 200 and 202 but no key 2000, so it has no model.
    // Entry (4, 8) has models under 2000 and 2003, none under 2004, and one trail resource under
    // 201. Keys 200 to 202 fill trail slots 0 to 2.
    keyed3({keyrec(RECORDS, 4, 7, {{200, TRAIL0}, {202, TRAIL2}}),
            keyrec(RECORDS + 0x100, 4, 8, {{2000, VALUE2000}, {2003, MODEL2003}, {201, 0x99}})});
  }
  // The world pools the piece takes its element and collision volume from.
  void pools(u32 n) {
    put_words(VOLUME_POOL_TABLE + 8, {0x143d50, 0x143d90});
    put_words(UPDSUB_TABLE + 8, {0x144a20, 0x144ac0});
    put_u32(UPDSUB_TABLE + REGISTRY_SLOT_RESET, 0x144b70);
    pool272_construct(ctx, VOLUME_POOL);
    pool272_create(ctx, VOLUME_POOL, n);
    pool188_construct(ctx, UPDSUB_POOL);
    pool188_create(ctx, UPDSUB_POOL, n);
  }
  u32 with_record(u32 p) {
    put_u32(p + ST14_RECORD, RECORD);
    return p;
  }
  // Finds a planted string's id by its text; 0 means that no string matches.
  u32 string_id(const std::string& s) {
    for (auto& [id, text] : img.string_ids)
      if (get_string(text) == s) return id;
    return 0;
  }
  // The calls build up over the whole test, so a count from here covers everything since the start
  // and not just the last step.
  std::vector<OpCall> ops_on(u32 object, u32 slot) const {
    std::vector<OpCall> out;
    for (const OpCall& k : ops)
      if (k.object == object && k.slot == slot) out.push_back(k);
    return out;
  }
};

TEST_F(WeaponPiece, ConstructorSetsItsFields) {
  const u32 p = PIECES;
  // The pattern makes a field that the constructor skips visible: it would read 0xaaaaaaaa and not
  // 0. The last check uses the same pattern to show that ST14_EFFECT_A is left alone.
  for (u32 w = 0; w < ST14_BYTES; w += 4) put_u32(p + w, 0xaaaaaaaa);
  EXPECT_EQ(call<u32>(0x165dd0, p), p);
  EXPECT_EQ(get_u32(p + GOBJ_VTABLE), ST14_VTABLE);
  EXPECT_EQ(get_u32(p + GOBJ_DESCRIPTOR), ST14_CLASS);
  EXPECT_EQ(get_u32(p + SCRIPTABLE_INSTANCE), 0u);
  EXPECT_EQ(s32(get_u32(p + ST14_TRAIL_SLOT)), -1);
  EXPECT_EQ(get_f32(p + ST14_ITEM_FADE), 1.0f) << "draw record initialised";
  for (u32 f : {ST14_RECORD, ST14_ELEMENT, ST14_VOLUME, ST14_ENTRY, ST14_MODEL, ST14_LEVEL,
                ST14_TRAIL_RES, ST14_TRAIL_RES + 4, ST14_TRAIL_RES + 8, ST14_CENTRE,
                ST14_CENTRE + 12, ST14_HALF + 8, ST14_RADIUS, ST14_ACTIVATIONS, ST14_OWNER,
                ST14_ATTACH, ST14_TRAIL_TIME, ST14_WORD576, ST14_DEACTIVATE_COUNT,
                ST14_TRAIL_STOP_COUNT})
    EXPECT_EQ(get_u32(p + f), 0u) << f;
  EXPECT_EQ(get_u8(p + ST14_ACTIVE), 0u);
  EXPECT_EQ(get_u32(p + ST14_EFFECT_A), 0xaaaaaaaau) << "left for the set-up";
}

TEST_F(WeaponPiece, SetupTakesBoundsFromTheBladeOrTheModel) {
  const u32 p = with_record(piece(0));
  // The blade's ends are (1, 2, 3) and (3, 6, -1). The centre is their mean, (2, 4, 1), and the
  // half is second minus first over two, (1, 2, -2), with its sign kept. The radius 2 matches the
  // largest half extent; half the blade's length would be 3.
  call<void>(0x165ea0, p, 4, 7);
  EXPECT_EQ(get_u32(p + ST14_ENTRY), RECORDS);
  EXPECT_EQ(get_vec4(p + ST14_CENTRE), (test::Vec4{2, 4, 1, 0}));
  EXPECT_EQ(get_vec4(p + ST14_HALF), (test::Vec4{1, 2, -2, 0}));
  EXPECT_EQ(get_f32(p + ST14_RADIUS), 2.0f);
  EXPECT_EQ(get_u8(p + ST14_NO_MODEL), 1u);
  EXPECT_EQ((std::vector<u32>{get_u32(p + ST14_TRAIL_RES), get_u32(p + ST14_TRAIL_RES + 4),
                              get_u32(p + ST14_TRAIL_RES + 8)}),
            (std::vector<u32>{TRAIL0, 0, TRAIL2}));
  // the same keys again change nothing
  put_u32(p + ST14_LEVEL, 2);
  // Values that a real set-up would overwrite. They survive because a call with the entry already
  // held leaves the piece alone, so repeating a set-up does not lose the level or the effect.
  put_u32(p + ST14_EFFECT_A, 5);
  put_f32(p + ST14_RADIUS, 9.0f);
  st14_setup(ctx, p, 4, 7);
  EXPECT_EQ(get_u32(p + ST14_LEVEL), 2u);
  EXPECT_EQ(get_u32(p + ST14_EFFECT_A), 5u);
  EXPECT_EQ(get_f32(p + ST14_RADIUS), 9.0f);
  // another entry with a model: the resource's box
  st14_setup(ctx, p, 4, 8);
  EXPECT_EQ(get_u32(p + ST14_MODEL), RES);
  EXPECT_EQ(get_u32(p + ST14_ITEM_RESOURCE), RES);
  EXPECT_EQ(get_u8(p + ST14_NO_MODEL), 0u);
  EXPECT_EQ(get_f32(p + ST14_CENTRE), 1.0f);
  EXPECT_EQ(get_f32(p + ST14_HALF + 4), 2.0f);
  EXPECT_EQ(get_f32(p + ST14_RADIUS), 7.5f);
  // The change of entry clears the level 2 and the effect 5 planted above, unlike the repeated
  // call before it.
  EXPECT_EQ(get_u32(p + ST14_LEVEL), 0u);
  EXPECT_EQ(get_u32(p + ST14_EFFECT_A), 0u);
  EXPECT_EQ(get_u32(p + ST14_TRAIL_RES + 4), 0x99u);
  // keys the table does not hold: no entry, no trail resources
  st14_setup(ctx, p, 9, 9);
  EXPECT_EQ(get_u32(p + ST14_ENTRY), 0u);
  EXPECT_EQ(get_u32(p + ST14_TRAIL_RES + 4), 0u);
  // a model whose data the run-time never prepared as a draw resource is no model: the item
  // holds none and the bounds are the blade's
  res_bytes_reset();
  // The same keys do a full set-up again here because the call with (9, 9) left the piece without
  // an entry. Only the prepared marks have changed, and they decide whether key 2000 counts as a
  // model.
  st14_setup(ctx, p, 4, 8);
  EXPECT_EQ(get_u32(p + ST14_ITEM_RESOURCE), 0u);
  EXPECT_EQ(get_u8(p + ST14_NO_MODEL), 1u);
  EXPECT_EQ(get_vec4(p + ST14_HALF), (test::Vec4{1, 2, -2, 0}));
}

// A piece without a weapon record (its name found none, or a picked-up item's model id none) and
// without a model has no blade: its bounds are a point, it has no model, and nothing is read
// where the record's blade points would lie at address 0; one line for the piece however often it
// is set up.
TEST_F(WeaponPiece, SetupWithoutAWeaponRecordHasNoBlade) {
  // The line is limited to one for each piece, and other tests use the same address. Without the
  // reset an earlier test could already have used it up.
  host::diag_limits_reset();
  const u32 p = piece(0);
  ASSERT_EQ(get_u32(p + ST14_RECORD), 0u);
  // The fourth component differs from the nines, so that the results show the set-up zeroing three
  // components and keeping the 1.
  for (u32 f : {ST14_CENTRE, ST14_HALF}) put_words(p + f, {F(9), F(9), F(9), F(1)});
  put_f32(p + ST14_RADIUS, 9.0f);
  test::low_page_plant();
  testing::internal::CaptureStderr();
  // Keys (4, 7) give an entry without a model and (9, 9) give no entry. Both calls do the full
  // work, so the single line is due to the limit and not to a repeated key.
  st14_setup(ctx, p, 4, 7);
  st14_setup(ctx, p, 9, 9);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(get_u32(p + ST14_ENTRY), 0u);
  EXPECT_EQ(get_vec4(p + ST14_CENTRE), (test::Vec4{0, 0, 0, 1}));
  EXPECT_EQ(get_vec4(p + ST14_HALF), (test::Vec4{0, 0, 0, 1}));
  EXPECT_EQ(get_f32(p + ST14_RADIUS), 0.0f);
  EXPECT_EQ(get_u8(p + ST14_NO_MODEL), 1u);
  char line[96];
  std::snprintf(line, sizeof line, "[st14] weapon piece at %08x has no weapon record: no blade\n",
                p);
  // The whole captured text is compared, so a second line or any other message fails as well.
  EXPECT_EQ(err, line);
  // With a model the piece's bounds are the model's, record or none.
  st14_setup(ctx, p, 4, 8);
  EXPECT_EQ(get_u8(p + ST14_NO_MODEL), 0u);
  EXPECT_EQ(get_f32(p + ST14_RADIUS), 7.5f);
}

// The rows run in order on one piece, and each starts from the effect and model the row before
// left. Mode 2 shows effect A, 5, with the model of key 2003. Mode 3 shows effect B when there is
// one and falls back to A when it is 0. Mode 1 returns to effect A and the model of key 2000, and
// mode 0 shows no effect.
TEST_F(WeaponPiece, ModeChoosesTheModelAndTheEffectShown) {
  const u32 p = with_record(piece(0));
  st14_setup(ctx, p, 4, 8);
  put_u32(p + ST14_EFFECT_A, 5);
  struct Row {
    s32 mode;
    u32 effect_b;
    u32 shown, model;
  } rows[] = {{0, 0, 0, RES}, {2, 0, 5, RES3}, {3, 0, 5, RES3}, {3, 6, 6, RES3},
              {1, 6, 5, RES}, {0, 6, 0, RES}};  // no model of key 2004: mode 3 keeps its model
  s32 handle = 0;
  for (const Row& r : rows) {
    put_u32(p + ST14_EFFECT_B, r.effect_b);
    // Read before the mode is set, since it decides whether the effect has to stay or be replaced.
    const u32 before = get_u32(p + ST14_EFFECT_SHOWN);
    st14_set_mode(ctx, p, r.mode);
    EXPECT_EQ(get_u32(p + ST14_EFFECT_SHOWN), r.shown) << r.mode;
    EXPECT_EQ(get_u32(p + ST14_MODEL), r.model) << r.mode;
    EXPECT_EQ(get_u32(p + ST14_ITEM_RESOURCE), r.model) << r.mode;
    const s32 now = s32(get_u32(p + ST14_EFFECT_HANDLE));
    if (r.shown == 0) {
      EXPECT_EQ(now, 0);
    } else if (r.shown == before) {
      // Modes 2 and 3 with no effect B both want effect 5, so the handle must not change: the
      // running effect is neither ended nor started again.
      EXPECT_EQ(now, handle) << "the same effect stays";
    } else {
      EXPECT_NE(now, handle);
      // The piece keeps a handle, not an address, so the effect object has to be looked up before
      // its calls can be checked.
      const u32 effect = handle_get_object(ctx, now);
      ASSERT_NE(effect, 0u);
      const auto follow = ops_on(effect, ST14_EFFECT_SLOT_FOLLOW);
      ASSERT_EQ(follow.size(), 1u);
      EXPECT_EQ(follow[0].a[0], p) << "the effect follows the piece";
      EXPECT_NE(get_u32(effect + GOBJ_XFORM_HELPER), 0u);
      EXPECT_EQ(ops_on(get_u32(effect + GOBJ_XFORM_HELPER), ST14_HELPER_SLOT_MATRIX).size(), 1u);
    }
    handle = now;
  }
  // a record that shows no effects
  put_u32(RECORD + WREC_EFFECTS, 0);
  st14_set_mode(ctx, p, 1);
  EXPECT_EQ(get_u32(p + ST14_EFFECT_SHOWN), 0u);
  put_u32(p + ST14_RECORD, 0);  // no record: the effect is shown
  // The mode is the same as in the call before, yet the effect appears: setting a mode works out
  // the effect anew each time.
  st14_set_mode(ctx, p, 1);
  EXPECT_EQ(get_u32(p + ST14_EFFECT_SHOWN), 5u);
}

TEST_F(WeaponPiece, EnableTakesPoolElementsAndDisableGivesThemBack) {
  pools(2);
  // The source words all differ, so that the checks on the element and the volume can tell which
  // word landed where.
  put_words(ST14_ELEMENT_VEC0, {F(1), F(2), F(3)});
  put_words(ST14_ELEMENT_VEC1, {F(4), F(5), F(6)});
  put_words(ST14_VOLUME_WORDS84, {11, 12, 13, 14, 15, 16});
  put_words(ST14_VOLUME_WORDS96, {21, 22, 23});
  const u32 p = with_record(piece(0));
  st14_setup(ctx, p, 4, 8);
  st14_enable(ctx, p);
  const u32 e = get_u32(p + ST14_ELEMENT), v = get_u32(p + ST14_VOLUME);
  ASSERT_NE(e, 0u);
  ASSERT_NE(v, 0u);
  EXPECT_EQ(get_u8(p + SCRIPTABLE_ENABLED), 1u);
  EXPECT_EQ(get_u32(e + 4), p) << "attached to the piece";
  EXPECT_EQ(get_u32(v + 4), p);
  EXPECT_EQ(get_f32(e + 28), 1.0f);
  // The second vector lies 12 bytes after the first, which starts at 28, and its third component
  // is a further 8 on: the 6 planted above.
  EXPECT_EQ(get_f32(e + 28 + 12 + 8), 6.0f);
  EXPECT_EQ((std::vector<u32>{get_u32(v + ST14_VOL_WORDS84), get_u32(v + ST14_VOL_WORDS84 + 8),
                              get_u32(v + ST14_VOL_WORDS96 + 8)}),
            (std::vector<u32>{11, 13, 23}));
  EXPECT_EQ(get_f32(v + 156), 7.5f) << "the sphere of the model's bounds";
  // A second enable must not borrow again. That would replace the element the piece holds, and the
  // first could no longer be returned.
  st14_enable(ctx, p);  // enabled already
  EXPECT_EQ(get_u32(p + ST14_ELEMENT), e);
  // No mode has been set, so the piece has no effect yet. One is created by hand to give the
  // disable something to destroy.
  const s32 h = handle_create(ctx, 5, p + GOBJ_POSITION, p + GOBJ_VECTOR2, 0, 0, -1.0f);
  ASSERT_NE(handle_get_object(ctx, h), 0u);
  put_u32(p + ST14_EFFECT_HANDLE, u32(h));
  put_u32(p + ST14_EFFECT_SHOWN, 5);
  st14_disable(ctx, p);
  EXPECT_EQ(get_u32(p + ST14_ELEMENT), 0u);
  EXPECT_EQ(get_u32(p + ST14_VOLUME), 0u);
  EXPECT_EQ(get_u32(e + 4), 0u) << "detached";
  EXPECT_EQ(get_u32(p + ST14_EFFECT_HANDLE), 0u);
  EXPECT_EQ(handle_get_object(ctx, h), 0u) << "the effect is destroyed at once";
  // Disable drops the handle but keeps the number of the effect that was shown.
  EXPECT_EQ(get_u32(p + ST14_EFFECT_SHOWN), 5u);
  // both elements are free again: two pieces take them
  const u32 q = with_record(piece(1));
  // The pools hold two elements each. If the disable had kept one back, p and q could not both be
  // served.
  st14_setup(ctx, q, 4, 8);
  st14_enable(ctx, p);
  st14_enable(ctx, q);
  EXPECT_NE(get_u32(q + ST14_ELEMENT), 0u);
  EXPECT_NE(get_u32(q + ST14_VOLUME), 0u);
  st14_disable(ctx, q);
  // The first call has already zeroed the element and volume, so a repeat has nothing to give
  // back.
  st14_disable(ctx, q);  // disabled already
  // without a model no volume is taken; teardown gives the element back
  const u32 r = with_record(piece(2));
  st14_setup(ctx, r, 4, 7);
  st14_enable(ctx, r);
  EXPECT_NE(get_u32(r + ST14_ELEMENT), 0u);
  EXPECT_EQ(get_u32(r + ST14_VOLUME), 0u);
  // Teardown runs on a piece that is still enabled and has to return the element itself.
  call<void>(0x166730, r);
  EXPECT_EQ(get_u32(r + ST14_ELEMENT), 0u);
}

TEST_F(WeaponPiece, MatrixChangeMovesTheVolumeBox) {
  pools(1);
  const u32 p = with_record(piece(0));
  st14_setup(ctx, p, 4, 8);
  st14_enable(ctx, p);
  const u32 v = get_u32(p + ST14_VOLUME);
  put_u32(p + GOBJ_PROPERTY, 9);
  // The last row moves the box by 100 along x. Its lowest x goes from -1 to 99, above the 90
  // tested for, while an unmoved box would stay at 3 or below.
  put_mat4(0x7e0000, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {100, 0, 0, 1}}});
  st14_matrix_changed(ctx, p, 0x7e0000);
  EXPECT_EQ(get_u32(v + ST14_VOL_ITEM), 9u);
  EXPECT_GT(get_f32(v + 112), 90.0f) << "box follows the given matrix";
  put_u32(p + ST14_VOLUME, 0);
  st14_matrix_changed(ctx, p, 0x7e0000);  // no volume: nothing
}

TEST_F(WeaponPiece, AttachActivityAndWords) {
  const u32 owner = large(0);
  const u32 p = piece(0);
  // The attach stores the owner and the attach number even when the owner has no model object;
  // only the link call is left out.
  st14_attach(ctx, p, owner, 3);
  EXPECT_EQ(get_u32(p + ST14_OWNER), owner);
  EXPECT_EQ(get_u32(p + ST14_ATTACH), 3u);
  EXPECT_TRUE(ops_on(p, ST14_SLOT_LINK_NODE).empty()) << "no model object";
  put_u32(owner + ST2_LOBJ_MODEL_OBJECT, 0x7e1000);
  st14_attach(ctx, p, owner, 3);
  const auto link = ops_on(p, ST14_SLOT_LINK_NODE);
  ASSERT_EQ(link.size(), 1u);
  EXPECT_EQ(link[0].a[0], owner);
  EXPECT_EQ(link[0].a[1], 0xffffffffu) << "the model object has no resource";

  call<void>(0x166470, p);
  call<void>(0x166470, p);
  EXPECT_EQ(get_u32(p + ST14_ACTIVATIONS), 2u);
  EXPECT_EQ(get_u8(p + ST14_ACTIVE), 1u);
  call<void>(0x1664d0, p);
  // The count is set to 3 by 0x1664d0, and the next activation puts it back to 0.
  EXPECT_EQ(get_u32(p + ST14_DEACTIVATE_COUNT), 3u);
  call<void>(0x166470, p);
  EXPECT_EQ(get_u32(p + ST14_DEACTIVATE_COUNT), 0u);
  // deactivation tells the owner's component script object, when it has one: its script runs the
  // function the deactivation's event text names
  const test::ScriptImage told = counting_object(0x7e3000, {ST14_EVENT_DEACTIVATE});
  // The component exists, but its word at 4 is still 0, so there is no script object and the first
  // deactivation runs no script. Once that word is set the event is run, although the piece is
  // inactive already.
  put_u32(owner + ST2_LOBJ_COMPONENT, 0x7e2000);
  call<void>(0x166490, p);
  EXPECT_EQ(get_u8(p + ST14_ACTIVE), 0u);
  EXPECT_EQ(get_u32(told.base), 0u);
  put_u32(0x7e2000 + 4, 0x7e3000);
  call<void>(0x166490, p);
  EXPECT_EQ(get_u32(told.base), 1u);

  call<void>(0x1666d0, p, 2);
  call<void>(0x1666e0, p, 77);
  EXPECT_EQ(get_u32(p + ST14_LEVEL), 2u);
  EXPECT_EQ(get_u32(p + ST14_WORD576), 77u);
}

TEST_F(WeaponPiece, NativesSetUpTheEntryAndTheRecord) {
  // The strings have to be in place before setup, because string_id searches the image that setup
  // builds.
  strings = {"sword", "none"};
  setup(POOL_NATIVES, 0x165ac0);
  const u32 p = with_record(piece(0));
  native_args({4, 7});
  call<void>(0x1667a0, p);
  EXPECT_EQ(get_u32(p + ST14_ENTRY), RECORDS);
  // the weapon records: "Axe" and "Sword"
  constexpr u32 IMAGE1 = 0x7e8000, RECS1 = 0x7e8100;
  put_u32(TABLE1_IMAGE, IMAGE1);
  put_u32(IMAGE1 + TIMAGE_ROW_COUNT, 2);
  put_u32(TABLE1_RECORDS, RECS1);
  put_string(RECS1 + 4, "Axe");
  // The rows are TABLE1_RECORD_BYTES apart with the name at 4. The script's "sword" finds "Sword"
  // in the second row, so case does not matter in the search.
  put_string(RECS1 + TABLE1_RECORD_BYTES + 4, "Sword");
  const u32 text = string_id("sword");
  native_args({text});
  call<void>(0x1667e0, p);
  EXPECT_EQ(get_u32(p + ST14_RECORD), RECS1 + TABLE1_RECORD_BYTES);
  // A name that no row has does not leave the old record in place: it sets the word to 0.
  const u32 none = string_id("none");
  native_args({none});
  call<void>(0x1667e0, p);
  EXPECT_EQ(get_u32(p + ST14_RECORD), 0u);
}

TEST_F(WeaponPiece, BinderBindsFourMethodsOnlyWithAnImage) {
  for (u32 i = 0; i < 4; ++i) put_words(ST14_MEMBERS + 16 * i, {0, 0xffffffff, 0x1667a0 + i});
  const u32 free_before = get_u32(script_test::HEAP_FREE_WORD);
  call<void>(0x166830);
  EXPECT_EQ(get_u32(script_test::HEAP_FREE_WORD), free_before) << "no image: nothing allocated";
  setup(POOL_NATIVES, 0x165ac0);
  const u32 free_loaded = get_u32(script_test::HEAP_FREE_WORD);
  call<void>(0x166830);
  // The heap's free space falls by one binding of SBIND_BYTES for each of the four methods.
  EXPECT_EQ(get_u32(script_test::HEAP_FREE_WORD), free_loaded - 4 * SBIND_BYTES);
}

// ---- the pool ----

class WeaponPool : public WeaponPiece {
 protected:
  // The script image is set up before the pool is initialised. Without a block the tests would
  // have no cell addresses to compare with, so a failed start ends here.
  void SetUp() override {
    WeaponPiece::SetUp();
    setup(POOL_NATIVES, 0x165ac0);
    ASSERT_EQ(call<u32>(0x165a60), 1u);
    block = get_u32(WPOOL_BLOCK);
  }
  u32 instance() const { return img.instances[natives_test::INSTANCE_COUNT]; }
  u32 block = 0;
};

TEST_F(WeaponPool, InitAllocatesTheBlockAndResets) {
  EXPECT_NE(block, 0u);
  EXPECT_EQ(get_u32(WPOOL_IN_USE), 0u);
  EXPECT_EQ(get_u32(WPOOL_FREE), WPOOL_CELLS);
  // Index 95 is the last of the 96 cells, so a reset that stopped early would leave this mark.
  put_u32(WPOOL_USED + 4 * 95, 0x1234);
  call<void>(0x165b00);
  EXPECT_EQ(get_u32(WPOOL_USED + 4 * 95), 0u);
  expect_bound();
  // A failed init also has to clear the block's address, or the pool would go on using the earlier
  // one.
  heap_full();
  EXPECT_EQ(wpool_init(ctx), 0u);
  EXPECT_EQ(get_u32(WPOOL_BLOCK), 0u);
}

TEST_F(WeaponPool, TakeBuildsInTheLowestFreeCellAndReleaseGivesItBack) {
  const u32 inst = instance();
  const u32 a = call<u32>(0x165b50, inst);
  EXPECT_EQ(a, block);
  EXPECT_EQ(get_u32(a + GOBJ_VTABLE), ST14_VTABLE);
  EXPECT_EQ(get_u32(a + SCRIPTABLE_INSTANCE), inst);
  EXPECT_EQ(get_u32(inst + SINST_NATIVE), a);
  // Cells follow one another from the block's start, so the second piece lies WPOOL_CELL_BYTES
  // after the first. Two of 96 in use leave 94.
  const u32 b = wpool_take(ctx, img.instances[1]);
  EXPECT_EQ(b, block + WPOOL_CELL_BYTES);
  EXPECT_EQ(get_u32(WPOOL_IN_USE), 2u);
  EXPECT_EQ(get_u32(WPOOL_FREE), 94u);
  call<void>(0x165c40, a);
  EXPECT_EQ(ops_on(a, ST14_SLOT_ENABLE).size(), 1u);
  EXPECT_EQ(ops_on(a, ST14_SLOT_DESTROY).size(), 1u);
  EXPECT_EQ(get_u32(WPOOL_USED), 0u);
  EXPECT_EQ(get_u32(WPOOL_IN_USE), 1u);
  EXPECT_EQ(get_u32(WPOOL_FREE), 95u);
  EXPECT_EQ(wpool_take(ctx, inst), block) << "cell 0 again";
  // errors: a null piece, a piece released twice
  wpool_release(ctx, 0);
  EXPECT_EQ(logged("pool: null piece"), 1u);
  wpool_release(ctx, b);
  // The first release of b brings the free count from 94 to 95. The second finds no used cell for
  // it, logs a line, and neither destroys the piece again nor counts the cell twice.
  wpool_release(ctx, b);
  EXPECT_EQ(logged("pool: unknown"), 1u);
  EXPECT_EQ(ops_on(b, ST14_SLOT_DESTROY).size(), 1u);
  EXPECT_EQ(get_u32(WPOOL_FREE), 95u);
}

TEST_F(WeaponPool, FullPoolRefuses) {
  for (u32 i = 0; i < WPOOL_CELLS; ++i) ASSERT_EQ(wpool_take(ctx, instance()), block + WPOOL_CELL_BYTES * i);
  EXPECT_EQ(wpool_take(ctx, instance()), 0u);
  EXPECT_EQ(logged("pool: no free piece"), 1u);
  // A free count of 1 gets the take past its first test while the table still has every cell used.
  // The search then finds nothing, which has its own message, and the in-use count stays at 96.
  put_u32(WPOOL_FREE, 1);  // counts that disagree with the table
  EXPECT_EQ(wpool_take(ctx, instance()), 0u);
  EXPECT_EQ(logged("pool: no cell"), 1u);
  EXPECT_EQ(get_u32(WPOOL_IN_USE), WPOOL_CELLS);
}

// A pool whose block the heap could not give lends no cell, also after a reset counts its
// cells free again, and builds nothing from address 0 up.
TEST_F(WeaponPool, APoolWithoutItsBlockLendsNothing) {
  heap_full();
  EXPECT_EQ(wpool_init(ctx), 0u);
  call<void>(0x165b00);  // the reset: every cell counted free
  // With a block address of 0, cell 0 would lie at address 0. The area is zeroed first, so that
  // anything a take built there would show in the last loop.
  for (u32 a = 0; a < 4096; a += 4) put_u32(a, 0);
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(wpool_take(ctx, instance()), 0u) << i;
  EXPECT_EQ(logged("pool: no cell"), 3u);
  EXPECT_EQ(get_u32(WPOOL_IN_USE), 0u);
  for (u32 a = 0; a < 4096; a += 4) EXPECT_EQ(get_u32(a), 0u) << a;
}

TEST_F(WeaponPool, NativesTakePlaceAndRelease) {
  native_args({F(5), F(6), F(7), F(0), F(0), F(0), 12});
  // The native takes a cell for the calling instance, writes the position and then calls the
  // piece's reset and set-item methods. This is the first take, so the piece is in cell 0, at
  // block.
  call<void>(WPOOL_NATIVE_TAKE, instance());
  const u32 p = block;
  EXPECT_EQ(get_u32(instance() + SINST_NATIVE), p);
  EXPECT_EQ(get_vec4(p + GOBJ_POSITION), (test::Vec4{5, 6, 7, 0}));
  EXPECT_EQ(ops_on(p, ST14_SLOT_RESET).size(), 1u);
  const auto item = ops_on(p, ST14_SLOT_SET_ITEM);
  ASSERT_EQ(item.size(), 1u);
  EXPECT_EQ(item[0].a[0], 12u);
  run("WRelease", {none_ref()});
  EXPECT_EQ(get_u32(WPOOL_USED), 0u);
  // with the pool full the native places nothing
  put_u32(WPOOL_FREE, 0);
  native_args({F(5), F(6), F(7), F(0), F(0), F(0), 12});
  call<void>(WPOOL_NATIVE_TAKE, img.instances[1]);
  EXPECT_EQ(logged("pool: no free piece"), 1u);
}

}  // namespace weapon_piece_test
}  // namespace st2_test
