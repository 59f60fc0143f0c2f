/*
 * Takes one guest object through construction, init, enable, disable, reset and teardown, plus
 * light selection and matrix changes, and checks the outcome field by field in guest memory.
 * Routines are reached either by guest address through call or directly as stb1_ functions, and
 * both work on the same memory behind ctx. Each test constructs its object before using it. Where
 * a definition is needed, definition() and keyed(7, 42, {}) run before the init that looks it up
 * by those two numbers. Pool counters show whether elements were taken and given back, and
 * recorded operations show what the object was asked to do.
 */
#include "guest/render_lists/render_lists.h"
#include "guest/system/system.h"
#include "tests/guest/script_types_3/props_fixture.h"

namespace props_test {
namespace base_test {

using Base = PropTest;

TEST_F(Base, ConstructionLeavesAnUnbreakableObjectWithEverySourceAllowed) {
  // Filling the object with a non-zero pattern first means a field that reads 0 afterwards was
  // really written by the constructor. The pattern also feeds the source byte: 0xa5 | 0x0f = 0xaf.
  for (u32 w = 0; w < STB1_BYTES; w += 4) put_u32(OBJ + w, 0xa5a5a5a5);
  EXPECT_EQ(call<u32>(0x190390, OBJ), OBJ);
  EXPECT_EQ(get_u32(OBJ + GOBJ_VTABLE), STB1_VTABLE);
  EXPECT_EQ(get_u32(OBJ + GOBJ_DESCRIPTOR), STB1_CLASS);
  EXPECT_EQ(get_u32(OBJ + STB1_HEALTH), HCNT_VTABLE_ADDR);
  EXPECT_EQ(get_u32(OBJ + STB1_CURRENT), 0u);
  EXPECT_EQ(get_u32(OBJ + STB1_MAXIMUM), 0u);
  EXPECT_EQ(get_u8(OBJ + STB1_SOURCES), 0xafu);  // bits 0-3 set, the others kept
  EXPECT_EQ(get_u32(OBJ + STB1_TYPE_MASK), 0xffffffffu);
  EXPECT_EQ(get_u32(OBJ + STB1_LISTENER_SIDE), 0xffffffffu);
  for (u32 f : {STB1_ELEMENT, STB1_VOLUME, STB1_BODY, STB1_COLL_KIND, STB1_DEF, STB1_KEY_ENTRY,
                STB1_SETTINGS, STB1_SETTING544, STB1_SETTING548, STB1_BOX_CENTRE, STB1_BOX_HALF,
                STB1_RADIUS, STB1_GROUND_AT})
    EXPECT_EQ(get_u32(OBJ + f), 0u) << f;
  // These flags are single bytes, so they are read as bytes; a word read would mix in the
  // neighbouring bytes.
  for (u32 b : {STB1_BREAKABLE, STB1_LISTENING, STB1_ONE_HIT_KILL, STB1_INVULNERABLE,
                STB1_REQUIRE_ACTIVE, STB1_RESTORE_HEALTH, STB1_HELD})
    EXPECT_EQ(get_u8(OBJ + b), 0u) << b;
  EXPECT_EQ(get_u32(OBJ + STB1_LISTENER + 20), 12u);  // the link record set up as key 12
  EXPECT_EQ(get_u32(OBJ + STB1_LINK + 20), 10u);
}

// The definition's box: (max + min) / 2, (max - min) / 2, the largest half extent; a record
// whose box byte is 0 leaves the box alone; no entry logs and leaves no definition.
TEST_F(Base, InitReadsTheDefinitionBoxAndKeepsTheHomeMatrix) {
  definition();
  keyed(7, 42, {});
  stb1_ctor(ctx, OBJ);
  put_mat4(OBJ + GOBJ_MATRIX, {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {4, 5, 6, 1}}});
  // Set beforehand so that the 0 expected after the init shows the init clearing it.
  put_u8(OBJ + STB1_INVULNERABLE, 1);
  call<void>(0x190530, OBJ, 7u, 42u, 2u);
  EXPECT_EQ(get_u32(OBJ + STB1_KEY_ENTRY), ENTRY);
  EXPECT_EQ(get_u32(OBJ + STB1_DEF), DEF);
  EXPECT_EQ(get_u32(OBJ + STB1_COLL_KIND), 2u);
  EXPECT_EQ(get_u8(OBJ + STB1_INVULNERABLE), 0u);
  // On x the box runs from -1 to 3: (3 + -1) / 2 = 1 is the centre and (3 - -1) / 2 = 2 the half
  // extent. All three half extents are 2, so the radius is 2 as well.
  const f32 centre[3] = {1.0f, 0.0f, -1.0f};
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_EQ(get_f32(OBJ + STB1_BOX_CENTRE + 4 * i), centre[i]);
    EXPECT_EQ(get_f32(OBJ + STB1_BOX_HALF + 4 * i), 2.0f);
  }
  EXPECT_EQ(get_f32(OBJ + STB1_RADIUS), 2.0f);
  // Compared as raw words, so the home matrix has to be a bit-exact copy of the object's matrix at
  // +48.
  for (u32 w = 0; w < 64; w += 4) EXPECT_EQ(get_u32(OBJ + STB1_HOME + w), get_u32(OBJ + 48 + w));

  stb1_ctor(ctx, OTHER);
  put_u8(DEF + SDEF_HAS_BOX, 0);
  stb1_init(ctx, OTHER, 7, 42, 0);
  EXPECT_EQ(get_u32(OTHER + STB1_DEF), DEF);
  EXPECT_EQ(get_f32(OTHER + STB1_RADIUS), 0.0f);

  put_string(STB1_NO_ENTRY_FORMAT, "no entry %d %d\n");
  const size_t before = logged("no entry");
  // OTHER still holds DEF from the init above, so the zeros below show that a failed lookup clears
  // the old definition and entry.
  stb1_init(ctx, OTHER, 8, 9, 0);
  EXPECT_EQ(logged("no entry"), before + 1);
  EXPECT_EQ(get_u32(OTHER + STB1_DEF), 0u);
  EXPECT_EQ(get_u32(OTHER + STB1_KEY_ENTRY), 0u);
}

// Enabling takes the element and the volume once, links the object when it is breakable and
// registers the listener record when asked; disabling gives everything back.
TEST_F(Base, EnableAndDisableHoldThePoolElementsOnlyWhileEnabled) {
  // Entry i holds i + 1, so a float found in the volume names its source: 1.0 at +84 is entry 0
  // and 7.0 at +104 is entry 6.
  for (u32 i = 0; i < 12; ++i) put_f32(STB1_VOLUME_FLOATS_A + 4 * i, f32(i + 1));
  put_u32(STB1_LINK_MANAGER, 0x717000);
  // The table's word +8 gets the address hooked below (100 * 4 = 400), so a call through it lands
  // in the recorder.
  put_u32(0x717000 + 8, FN_OPS + 100 * 4);
  on_call(FN_OPS + 400, [this](GuestContext& c) {
    manager_calls.push_back({reg_u32(c, R_A0), reg_u32(c, R_A1), reg_u32(c, R_A2)});
  });
  stb1_ctor(ctx, OBJ);
  put_u8(OBJ + STB1_BREAKABLE, 1);
  put_u8(OBJ + STB1_LISTENING, 1);
  put_f32(OBJ + STB1_RADIUS, 3.0f);
  call<void>(0x1907a0, OBJ);
  const u32 element = get_u32(OBJ + STB1_ELEMENT), volume = get_u32(OBJ + STB1_VOLUME);
  ASSERT_NE(element, 0u);
  ASSERT_NE(volume, 0u);
  EXPECT_EQ(get_u8(OBJ + SCRIPTABLE_ENABLED), 1u);
  EXPECT_EQ(get_u32(volume + 4), OBJ);  // attached to its owner
  EXPECT_EQ(get_f32(volume + CVOL_RADIUS), 3.0f);
  EXPECT_EQ(get_f32(volume + 84), 1.0f);
  EXPECT_EQ(get_f32(volume + 104), 7.0f);
  EXPECT_EQ(get_u32(OBJ + STB1_LINK + 4), OBJ);  // on the engine list
  ASSERT_EQ(manager_calls.size(), 1u);
  EXPECT_EQ(manager_calls[0], (std::vector<u32>{0x5c7210, OBJ + STB1_LISTENER, OBJ}));
  call<void>(0x1907a0, OBJ);  // already enabled
  EXPECT_EQ(get_u32(OBJ + STB1_ELEMENT), element);
  // A second take would have replaced the element pointer or raised this count to 2.
  EXPECT_EQ(get_u32(STB1_VOLUME_POOL + 28), 1u);  // one volume in use

  // The listener record on the link manager's chain, as the manager's attach leaves it: the
  // disable takes it off.
  obj_link_attach(ctx, 0x5c7210, OBJ + STB1_LISTENER, OBJ, 0);
  // A body is put in by hand so that the disable has all three kinds of pool element to return.
  put_u32(OBJ + STB1_BODY, pool384_take(ctx, STB1_BODY_POOL));
  call<void>(0x190950, OBJ);
  for (u32 f : {STB1_ELEMENT, STB1_VOLUME, STB1_BODY}) EXPECT_EQ(get_u32(OBJ + f), 0u);
  EXPECT_EQ(get_u32(STB1_VOLUME_POOL + 28), 0u);
  EXPECT_EQ(get_u32(STB1_BODY_POOL + 28), 0u);
  EXPECT_EQ(get_u32(OBJ + STB1_LINK + 4), 0u);
  EXPECT_EQ(get_u32(0x5c7210 + CMGR_CHAIN), 0u);
  EXPECT_EQ(get_u32(OBJ + STB1_LISTENER + CLINK_MANAGER), 0u);
  call<void>(0x190950, OBJ);  // already disabled
}

TEST_F(Base, ResetClearsTheDefinitionHealthAndHitMemory) {
  definition();
  keyed(7, 42, {});
  stb1_ctor(ctx, OBJ);
  stb1_init(ctx, OBJ, 7, 42, 1);
  // The fields checked below get values other than their reset values first, so leaving one
  // untouched fails the test.
  health(OBJ, 5, 9);
  put_u8(OBJ + STB1_LISTENING, 1);
  put_u8(OBJ + STB1_SOURCES, 0);
  slot8_acquire(ctx, OBJ + STB1_HITS, 0x1234);
  put_u32(OBJ + STB1_TYPE_MASK, 0);
  put_f32(OBJ + STB1_SETTINGS, 3.0f);
  put_f32(OBJ + 112, 8.0f);
  call<void>(0x1906a0, OBJ);
  EXPECT_EQ(get_u32(OBJ + STB1_DEF), 0u);
  EXPECT_EQ(get_u32(OBJ + STB1_COLL_KIND), 0u);
  EXPECT_EQ(current(OBJ), 0);
  EXPECT_EQ(get_u32(OBJ + STB1_MAXIMUM), 0u);
  EXPECT_EQ(get_u8(OBJ + STB1_SOURCES), 0x0fu);
  EXPECT_EQ(get_u32(OBJ + STB1_TYPE_MASK), 0xffffffffu);
  EXPECT_EQ(get_u8(OBJ + STB1_BREAKABLE) | get_u8(OBJ + STB1_LISTENING), 0u);
  EXPECT_EQ(get_f32(OBJ + STB1_SETTINGS), 0.0f);
  // An answer of 1 means no slot holds this key as a recent hit; the key was acquired above, so
  // only an emptied memory gives it.
  EXPECT_EQ(slot8_none_close(ctx, OBJ + STB1_HITS, 0x1234), 1u) << "hit memory emptied";
  EXPECT_EQ(ops_at(STB1_OP_RESET_HOOK).size(), 1u);
  ASSERT_EQ(ops_at(GOBJ_SLOT_SET_MATRIX).size(), 1u);  // the identity, through the object
  // The recorded argument is the matrix's address, so its contents are read from guest memory
  // after the reset has returned.
  const u32 m = ops_at(GOBJ_SLOT_SET_MATRIX)[0].a[0];
  EXPECT_EQ(get_f32(m), 1.0f);
  EXPECT_EQ(get_f32(m + 48), 0.0f);
}

// The mask holds bit n of each of the three nearest lights (n = the light record's first word).
TEST_F(Base, SelectedLightsBecomeTheLightMask) {
  stb1_ctor(ctx, OBJ);
  // Starting from set bits shows that an empty list writes a mask of 0 rather than leaving the old
  // one.
  put_u32(OBJ + STB1_LIGHT_MASK, 0xffff);
  put_u32(0x718000, 0);
  call<void>(0x1911e0, OBJ, 0x718000u);
  EXPECT_EQ(get_u32(OBJ + STB1_LIGHT_MASK), 0u);
  // Four lights of the light table at distances 1, 2, 3 and 10; nodes {next, light}.
  constexpr u32 NODES = 0x71a000;
  const u32 numbers[4] = {3, 9, 17, 30};
  const f32 distance[4] = {2.0f, 1.0f, 3.0f, 10.0f};
  put_vec4(OBJ + GOBJ_POSITION, {0.0f, 0.0f, 0.0f, 1.0f});
  for (u32 i = 0; i < 4; ++i) {
    const u32 light = LIGHT_TABLE + LIGHT_ENTRY_BYTES * numbers[i];
    put_u32(light + LE_INDEX, numbers[i]);
    put_vec4(light + LE_POSITION, {distance[i], 0.0f, 0.0f, 1.0f});
    put_words(NODES + 16 * i, {i < 3 ? NODES + 16 * (i + 1) : 0, light});
  }
  put_u32(0x718000, NODES);
  stb1_select_lights(ctx, OBJ, 0x718000);
  // Bits 3, 9 and 17 give 0x20208. Light 30, at distance 10, is the fourth nearest and gets no
  // bit.
  EXPECT_EQ(get_u32(OBJ + STB1_LIGHT_MASK), (1u << 3) | (1u << 9) | (1u << 17));
}

TEST_F(Base, MatrixChangeMovesTheVolumeAndBodyToTheWorldItem) {
  stb1_ctor(ctx, OBJ);
  put_u32(OBJ + GOBJ_PROPERTY, 5);
  call<void>(0x190aa0, OBJ, OBJ + 48u);  // neither exists: nothing
  EXPECT_EQ(get_u32(STB1_VOLUME_POOL + 28), 0u);
  const u32 volume = pool272_take(ctx, STB1_VOLUME_POOL), body = pool384_take(ctx, STB1_BODY_POOL);
  put_u32(OBJ + STB1_VOLUME, volume);
  put_u32(OBJ + STB1_BODY, body);
  put_vec4(volume + CVOL_HALF, {1.0f, 1.0f, 1.0f, 0.0f});
  put_mat4(0x71b000, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}}});
  call<void>(0x190aa0, OBJ, 0x71b000u);
  // The 5 comes from the object's GOBJ_PROPERTY word, and the volume and the body must both carry
  // it.
  EXPECT_EQ(get_u32(volume + CV_BUCKET), 5u);
  EXPECT_EQ(get_u32(body + CB_ITEM), 5u);

  call<void>(0x191630, OBJ);
  EXPECT_EQ(get_u32(OBJ + STB1_BODY), 0u);
  EXPECT_EQ(get_u32(STB1_BODY_POOL + 28), 0u);
  // A new body and an element are taken so that the teardown has something to release.
  put_u32(OBJ + STB1_BODY, pool384_take(ctx, STB1_BODY_POOL));
  put_u32(OBJ + STB1_ELEMENT, pool188_take(ctx, STB1_ELEMENT_POOL));
  call<void>(0x190b00, OBJ);  // teardown: released without detaching
  for (u32 f : {STB1_ELEMENT, STB1_VOLUME, STB1_BODY}) EXPECT_EQ(get_u32(OBJ + f), 0u);
  EXPECT_EQ(get_u32(STB1_BODY_POOL + 28), 0u);
}

}  // namespace base_test
}  // namespace props_test
