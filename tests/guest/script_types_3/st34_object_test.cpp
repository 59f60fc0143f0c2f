/*
 * Runs one prop object through construction, set-up, enabling, drawing and teardown by calling
 * guest routines by address, then reads the resulting fields back from guest memory. A test first
 * writes small models, has the fixture set the object up from them, and only then changes state or
 * calls the routine under test. Table-driven tests set up the same object again for every case, so
 * bodies and volumes are released before the next case begins.
 */
#include "guest/pooled_records/pooled_records.h"
#include "guest/render_lists/render_lists.h"
#include "tests/guest/script_types_3/props_fixture.h"

namespace props_test {
namespace st34_object_test {

// The gap of 0x4000 leaves room for the collision meshes that the fixture's model at RES has from
// RES + 0x3000.
constexpr u32 RES = 0x730000, RES2 = 0x734000;

// The accessors follow the object's pointers on every call, so they stay right after the object is
// set up again.
class Breakable : public PropTest {
 protected:
  u32 main_item() { return get_u32(OBJ + ST34_MAIN_ITEM); }
  u32 broken_item() { return get_u32(OBJ + ST34_BROKEN_ITEM); }
  // Part matrices are 64 bytes each with the translation in the last row: x of part 1 is at 64 +
  // 48 = 112.
  f32 part_x(u32 i) { return get_f32(get_u32(OBJ + ST34_PART_MATRICES) + 64 * i + 48); }
};

TEST_F(Breakable, ConstructionAndInitReadTheModelsPartsAndBounds) {
  // A non-zero fill makes the zero checks below prove that construction wrote those fields.
  for (u32 w = 0; w < ST34_BYTES; w += 4) put_u32(OBJ + w, 0x5a5a5a5a);
  model(RES, 2);
  model(RES2, 0);
  EXPECT_EQ(call<u32>(0x192550, OBJ), OBJ);
  EXPECT_EQ(get_u32(OBJ + GOBJ_VTABLE), ST34_VTABLE);
  EXPECT_EQ(get_u32(OBJ + GOBJ_DESCRIPTOR), ST34_CLASS);
  for (u32 f : {ST34_MAIN_ITEM, ST34_BROKEN_ITEM, ST34_ELEMENT, ST34_PHYSICS, ST34_PIECES,
                ST34_PIECES_HEAD, ST34_PIECES_TAIL, ST34_PART_COUNT, ST34_PART_MATRICES, STB1_BODY})
    EXPECT_EQ(get_u32(OBJ + f), 0u) << f;
  // Set before breakable(), whose set-up combines this translation with the part positions: 10 + 0
  // and 10 + 1 in the checks below.
  placed[3] = {10, 0, 0, 1};
  // The last two arguments are the collision kind and the physics mode.
  breakable(RES, RES2, 1, 1);
  EXPECT_EQ(get_u32(OBJ + STB1_KEY_ENTRY), ENTRY);
  EXPECT_EQ(get_u32(OBJ + STB1_DEF), DEF);
  EXPECT_EQ(get_u32(main_item() + DITEM_RESOURCE), RES);
  EXPECT_EQ(get_u32(broken_item() + DITEM_RESOURCE), RES2);
  EXPECT_EQ(get_u8(OBJ + STB1_BYTE420), 1u);
  EXPECT_EQ(get_u32(OBJ + ST34_PART_COUNT), 2u);
  EXPECT_EQ(get_u32(OBJ + ST34_PART_MATRICES) % 16, 0u);
  EXPECT_EQ(part_x(0), 10.0f);  // local (i, 0, 0) then the object's matrix
  EXPECT_EQ(part_x(1), 11.0f);
  // the record has no box: the main model's bounds
  EXPECT_EQ(get_f32(OBJ + STB1_BOX_CENTRE + 8), 2.0f);
  EXPECT_EQ(get_f32(OBJ + STB1_BOX_HALF + 8), 2.0f);
  // Not the half diagonal of the (1, 1, 2) box, which is about 2.45.
  EXPECT_EQ(get_f32(OBJ + STB1_RADIUS), 3.0f);
  EXPECT_EQ(get_u32(OBJ + ST34_PHYSICS), 1u);
  EXPECT_EQ(get_u32(OBJ + ST34_STATE), 0u);
  // -1 stands for no fixed colour: storing it later leaves the volume's colour alone.
  EXPECT_EQ(s32(get_u32(OBJ + ST34_COLOUR)), -1);

  // no key 2001, a main model without parts
  breakable(RES2, 0, 0, 0, OTHER);
  EXPECT_EQ(get_u32(OTHER + ST34_BROKEN_ITEM), 0u);
  EXPECT_EQ(get_u8(OTHER + STB1_BYTE420), 0u);
  EXPECT_EQ(get_u32(OTHER + ST34_PART_COUNT), 0u);
  EXPECT_EQ(get_u32(OTHER + ST34_PART_MATRICES), 0u);
}

struct CollisionCase {
  const char* what;
  // 0 takes no body, 1 a box, 2 the mesh of a model part.
  s32 kind;
  std::vector<s32> counts;  // collision counts, one per model part
  bool body;
  // Read only when a body is expected, so the 0 in the other cases means nothing.
  u32 mesh_part;  // index of the model part whose record becomes the mesh (kind 2)
};

TEST_F(Breakable, TheCollisionBodyFollowsTheCollisionKind) {
  // For kind 2 a non-negative choice is not required: counts {-1, -7} pass over part 0 and take
  // part 1, so the mesh is at 0x730000 + 0x3000 + 16 = 0x733010. With {5, 1} part 0 is taken, and
  // zero counts give no mesh.
  const CollisionCase cases[] = {{"none", 0, {}, false, 0},
                                 {"box", 1, {}, true, 0},
                                 {"mesh of part 0", 2, {5, 1}, true, 0},
                                 {"part 0 negative, part 1 any non-zero", 2, {-1, -7}, true, 1},
                                 {"no part has collision data", 2, {0, 0}, false, 0}};
  for (const CollisionCase& k : cases) {
    model(RES, 2, k.counts);
    breakable(RES, 0, k.kind);
    call<void>(0x192690, OBJ);
    const u32 body = get_u32(OBJ + STB1_BODY);
    EXPECT_EQ(body != 0, k.body) << k.what;
    if (body != 0) {
      EXPECT_EQ(get_u32(body + CB_MASK), ST34_BODY_FLAGS) << k.what;
      EXPECT_EQ(get_u32(body + CB_OWNER), OBJ) << k.what;
      if (k.kind == 1) {
        EXPECT_EQ(get_f32(body + CB_OFFSET + 8), 2.0f) << k.what;
      } else {
        EXPECT_EQ(get_u32(body + CB_MESH), RES + 0x3000 + 16 * k.mesh_part) << k.what;
      }
      // Without this release, the pool check in the last case could see a body still held from an
      // earlier one.
      stb1_release_body(ctx, OBJ);
    } else if (k.kind == 2) {
      EXPECT_EQ(get_u32(OBJ + STB1_COLL_KIND), 0u) << k.what;
      EXPECT_EQ(get_u32(STB1_BODY_POOL + 28), 0u) << k.what;  // given back
    }
  }
}

// Enabling a whole object with a physics mode takes a rigid-body element with the box's
// inertia; a broken one is not enabled at all; disabling gives the element and the pieces back.
TEST_F(Breakable, EnableTakesTheRigidBodyElementAndDisableGivesItBack) {
  model(RES, 2);
  breakable(RES, 0, 1, 1);
  // Written after breakable(), because set-up puts the state back to 0.
  put_u32(OBJ + ST34_STATE, 1);
  call<void>(0x1927f0, OBJ);
  EXPECT_EQ(get_u8(OBJ + SCRIPTABLE_ENABLED), 0u);
  put_u32(OBJ + ST34_STATE, 0);
  call<void>(0x1927f0, OBJ);
  EXPECT_EQ(get_u8(OBJ + SCRIPTABLE_ENABLED), 1u);
  EXPECT_NE(get_u32(OBJ + STB1_BODY), 0u);  // through the table's collision operation
  const u32 element = get_u32(OBJ + ST34_ELEMENT);
  ASSERT_NE(element, 0u);
  EXPECT_EQ(get_u32(element + RBODY_MODE), 0u);
  EXPECT_EQ(get_f32(element + RBODY_MASS), 100.0f);
  // half extents (1, 1, 2): sides 2, 2, 4
  EXPECT_EQ(get_f32(element + RBODY_MATRIX), 20.0f / 12.0f);
  // Inertia of a solid box per unit of mass, the sum of two squared sides over 12: (4 + 16) / 12
  // about x and y, (4 + 4) / 12 about z. The mass of 100 is not multiplied in. Offsets 0, 20 and
  // 40 are the matrix diagonal.
  EXPECT_EQ(get_f32(element + RBODY_MATRIX + 20), 20.0f / 12.0f);
  EXPECT_EQ(get_f32(element + RBODY_MATRIX + 40), 8.0f / 12.0f);
  EXPECT_EQ(get_u32(element + 4), OBJ);

  // Starts the node pool full, so the free count below equals BNODE_COUNT only if both pieces come
  // back.
  stb1_body_pool_init(ctx);
  for (u32 i = 0; i < 2; ++i) dlist_push_back(ctx, OBJ + ST34_PIECES, stb1_body_node_take(ctx));
  // Disabling must give back the pieces of a broken object yet leave it broken.
  put_u32(OBJ + ST34_STATE, 1);
  call<void>(0x192920, OBJ);
  EXPECT_EQ(get_u32(OBJ + ST34_ELEMENT), 0u);
  EXPECT_EQ(get_u32(OBJ + ST34_PIECES), 0u);
  EXPECT_EQ(get_u32(BNODE_FREE), BNODE_COUNT);
  EXPECT_EQ(get_u32(OBJ + ST34_STATE), 1u);
  EXPECT_EQ(get_u32(STB1_PHYSICS_POOL + 24), 0u);
}

// 0x00FF8000: R 0, G 128, B 255 times 1/255 (bits 0x3b808081).
TEST_F(Breakable, AFixedColourGoesToTheVolumeAsAVector) {
  model(RES, 0);
  breakable(RES, 0);
  // The volume exists only while the object is enabled, so its address is read after this call.
  stb1_enable(ctx, OBJ);
  const u32 volume = get_u32(OBJ + STB1_VOLUME);
  call<void>(0x192fa0, OBJ, 0x00ff8000u);
  EXPECT_EQ(get_u32(OBJ + ST34_COLOUR), 0x00ff8000u);
  EXPECT_EQ(get_f32(volume + 32), 0.0f);
  // Multiplying by the same single-precision constant allows exact comparisons; the separate near
  // check guards the constant itself, 128 / 255 being about 0.50196.
  const f32 step = f32_from_bits(ST34_COLOUR_SCALE_BITS);
  EXPECT_EQ(get_f32(volume + 36), 128.0f * step);
  EXPECT_NEAR(get_f32(volume + 36), 0.5019608f, 1e-7f);
  EXPECT_EQ(get_f32(volume + 40), 255.0f * step);
  call<void>(0x192fa0, OBJ, 0xffffffffu);
  EXPECT_EQ(s32(get_u32(OBJ + ST34_COLOUR)), -1);
  EXPECT_EQ(get_f32(volume + 36), 128.0f * step);  // only stored
  call<void>(0x192c90, OBJ, 0.25f, 0.5f, 0.75f);
  EXPECT_EQ(get_u8(main_item() + DITEM_PULSE_OVERRIDE), 1u);
  // Of the three numbers passed, the third is the pulse rate.
  EXPECT_EQ(get_f32(main_item() + DITEM_PULSE_RATE), 0.75f);
}

struct DrawCase {
  s32 state;
  bool broken_model;
  int drawn;  // 0 none, 1 main, 2 broken
};

TEST_F(Breakable, TheStateChoosesTheModelDrawn) {
  // Without a broken model, state 1 falls back to the main model while state 2 draws nothing.
  const DrawCase cases[] = {{0, true, 1}, {1, true, 2}, {2, true, 2},
                            {1, false, 1}, {2, false, 0}, {0, false, 1}};
  model(RES, 0);
  model(RES2, 0);
  for (const DrawCase& k : cases) {
    breakable(RES, k.broken_model ? RES2 : 0);
    put_u32(OBJ + ST34_COLOUR, 0x000000ff);
    stb1_enable(ctx, OBJ);
    const u32 volume = get_u32(OBJ + STB1_VOLUME);
    // The two sizes multiply into the item's opacity: 0.5 * 0.5 = 0.25. The tint's fourth
    // component stays 1.0.
    put_f32(volume + ST34_VOL_SIZE_A, 0.5f);
    put_f32(volume + ST34_VOL_SIZE_B, 0.5f);
    put_u8(volume + ST34_VOL_BYTE68, 3);
    put_u32(OBJ + STB1_LIGHT_MASK, 0x21);
    put_u32(OBJ + ST34_STATE, u32(k.state));
    // Cleared for every case, or the view left by the previous draw would count as a draw here.
    put_u32(DTYPE_VIEW, 0);
    call<void>(0x1930c0, OBJ, 4u, 0u);
    const bool drew = get_u32(DTYPE_VIEW) != 0;  // a draw makes its camera the current view
    EXPECT_EQ(drew, k.drawn != 0) << k.state << k.broken_model;
    if (k.drawn != 0) {
      const u32 item = k.drawn == 1 ? main_item() : broken_item();
      EXPECT_EQ(get_f32(item + DITEM_OPACITY), 0.25f);
      EXPECT_EQ(get_f32(item + DITEM_TINT + 12), 1.0f);
      EXPECT_EQ(get_u8(item + DITEM_OPTION_A), 3u);
      EXPECT_EQ(get_u32(item + DITEM_LIGHTS), 0x21u);
      EXPECT_EQ(get_u32(DTYPE_VIEW), 4u);
    }
    stb1_disable(ctx, OBJ);
  }
}

TEST_F(Breakable, ResetAndTeardownClearTheClassFields) {
  model(RES, 2);
  breakable(RES, 0, 0, 1);
  stb1_enable(ctx, OBJ);
  // Planted by hand to tell the two calls apart: the reset must leave the element pointer in
  // place, since teardown needs it to return the element to the pool.
  put_u32(OBJ + ST34_ELEMENT, pool144_take(ctx, STB1_PHYSICS_POOL));
  call<void>(0x192650, OBJ);
  for (u32 f : {ST34_PHYSICS, ST34_PART_COUNT, ST34_PART_MATRICES, ST34_PIECES})
    EXPECT_EQ(get_u32(OBJ + f), 0u) << f;
  EXPECT_NE(get_u32(OBJ + ST34_ELEMENT), 0u);  // pooled elements are not given back
  call<void>(0x192d00, OBJ);
  EXPECT_EQ(get_u32(OBJ + ST34_ELEMENT), 0u);
  EXPECT_EQ(get_u32(STB1_PHYSICS_POOL + 24), 0u);
  EXPECT_EQ(get_u32(OBJ + STB1_VOLUME), 0u);
}

}  // namespace st34_object_test
}  // namespace props_test
