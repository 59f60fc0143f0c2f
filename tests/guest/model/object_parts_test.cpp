// Parts of the model object: creation from descriptor blocks, matching, lookup by key and
// release, on the real collider pool.
#include <gtest/gtest.h>

#include "guest/pooled_records/softbody.h"
#include "tests/guest/model/model_object_fixture.h"

namespace model_test {
namespace object_parts_test {

class ObjectParts : public ModelObjectTest {
 protected:
  static constexpr u32 POOL = guest::COLLIDER_ARRAY, BLOCK = 0x5c5000, LIST = 0x5c4d00;
  static constexpr u32 OP_PART_RELEASE = 0xf00300, OP_PART_CREATED = 0xf00310;
  static constexpr u32 PART_BYTES = guest::COLLIDER_BYTES;

  void SetUp() override {
    ModelObjectTest::SetUp();
    put_u32(OWNER + GOBJ_NAME, 0x5c4f00);
    put_string(0x5c4f00, "ab");
    guest::collider_pool_reset(ctx);
    put_u32(guest::COLLIDER_VT + PART_SLOT_RELEASE, OP_PART_RELEASE);
    put_u32(guest::COLLIDER_VT + PART_SLOT_CREATED, OP_PART_CREATED);
    record_at(OP_PART_RELEASE);
    record_at(OP_PART_CREATED);
    // Two descriptors: kind, value, unread word, key, x, y, z, unread word.
    put_words(BLOCK, {0, 0, 0, 0, 0, 2, 0, 0, 0, 48});
    descriptor(0, 1, 0.5f, 100, 1, 2, 3);
    descriptor(1, 2, 0.25f, 200, 4, 5, 6);
  }
  void descriptor(u32 i, u32 kind, f32 value, u32 key, f32 x, f32 y, f32 z) {
    const u32 d = BLOCK + 48 + 32 * i;
    put_words(d, {kind, f32_bits(value), 0x1111, key, f32_bits(x), f32_bits(y), f32_bits(z), 0x2222});
  }
  // Leaves only the last `free` colliders of the pool free.
  void pool_size(u32 free) {
    for (u32 i = 0; i + free < guest::COLLIDER_COUNT; ++i) put_u32(POOL + PART_BYTES * i + guest::COLL_IN_USE, 1);
  }
  u32 part(u32 i) { return get_u32(OBJ + MO_PARTS + 4 * i); }
  bool in_use(u32 k) { return get_u32(k + guest::COLL_IN_USE) != 0; }
};

TEST_F(ObjectParts, CreatedOnceFromTheirDescriptors) {
  guest::model_obj_create_parts(ctx, OBJ, BLOCK);
  ASSERT_EQ(get_u32(OBJ + MO_PART_COUNT), 2u);
  EXPECT_EQ(part(0), POOL);
  EXPECT_EQ(get_u32(POOL + PART_KEY), 100u);
  EXPECT_EQ(get_f32(POOL + 212), 0.5f);
  EXPECT_EQ(get_u32(POOL + GOBJ_NAME), 0x5c4f00u);
  EXPECT_EQ(get_u32(POOL + GOBJ_NAME_HASH), 0x247u);  // "ab"
  EXPECT_EQ(get_u32(POOL + 216), 1u);                  // the descriptor's kind is the value
  EXPECT_EQ(get_u32(guest::COLLIDER_IN_USE_COUNT), 2u);
  EXPECT_EQ(get_vec4(POOL + 192 + 0)[2], 3.0f);
  const auto created = calls_to(OP_PART_CREATED);
  ASSERT_EQ(created.size(), 2u);
  EXPECT_EQ(std::vector<u32>(created[1].ints.begin(), created[1].ints.begin() + 3),
            (std::vector<u32>{POOL + PART_BYTES, OWNER, 2}));
  // Again, and with the unread words and the position's fourth word changed: nothing new.
  put_u32(BLOCK + 48 + 8, 0x3333);
  put_u32(BLOCK + 48 + 28, 0x4444);
  guest::model_obj_create_parts(ctx, OBJ, BLOCK);
  EXPECT_EQ(get_u32(OBJ + MO_PART_COUNT), 2u);
  EXPECT_EQ(calls_to(OP_PART_CREATED).size(), 2u);
  EXPECT_EQ(guest::model_obj_part_missing(ctx, OBJ, BLOCK + 48), 0u);
  descriptor(1, 2, 0.5f, 200, 4, 5, 6);  // another value: a new part
  EXPECT_EQ(guest::model_obj_part_missing(ctx, OBJ, BLOCK + 48 + 32), 1u);
  guest::model_obj_create_parts(ctx, OBJ, BLOCK);
  EXPECT_EQ(get_u32(OBJ + MO_PART_COUNT), 3u);
}

TEST_F(ObjectParts, AnEmptyPoolOrAFullTableStoresNothing) {
  pool_size(1);
  guest::model_obj_create_parts(ctx, OBJ, BLOCK);
  EXPECT_EQ(get_u32(OBJ + MO_PART_COUNT), 1u);
  EXPECT_EQ(part(0), POOL + PART_BYTES * 63);
  EXPECT_EQ(calls_to(OP_PART_CREATED).size(), 1u);
  // With 64 parts the new record goes straight back to the pool.
  guest::collider_pool_reset(ctx);
  put_u32(OBJ + MO_PART_COUNT, 64);
  put_u32(BLOCK + 20, 1);
  descriptor(0, 9, 0.5f, 900, 0, 0, 0);
  guest::model_obj_create_parts(ctx, OBJ, BLOCK);
  EXPECT_EQ(get_u32(OBJ + MO_PART_COUNT), 64u);
  EXPECT_EQ(calls_to(OP_PART_CREATED).size(), 1u);
  EXPECT_FALSE(in_use(POOL));
  EXPECT_EQ(get_u32(POOL + guest::COLL_KEY), 900u) << "taken, then given back";
  EXPECT_EQ(get_u32(guest::COLLIDER_IN_USE_COUNT), 0u);
}

TEST_F(ObjectParts, WalksSkipNullEntriesAndReleaseEmptiesTheTable) {
  guest::model_obj_create_parts(ctx, OBJ, BLOCK);
  put_u32(OBJ + MO_PARTS + 8, 0);
  put_u32(OBJ + MO_PARTS + 12, POOL + PART_BYTES);
  put_u32(OBJ + MO_PART_COUNT, 4);
  put_u32(OBJ + MO_PARTS + 4, 0);  // a null entry below the count
  EXPECT_EQ(call<u32>(0x235510, OBJ, 200u), 1u);
  EXPECT_EQ(call<u32>(0x235510, OBJ, 100u), 1u);
  EXPECT_EQ(call<u32>(0x235510, OBJ, 300u), 0u);
  // Model parts with the key join a collision constraint's colliders.
  call<void>(0x235460, OBJ, LIST, 200u, 0x42u);
  EXPECT_EQ(get_u32(LIST + guest::SCON_COLL_COUNT), 1u);
  EXPECT_EQ(get_u32(LIST + guest::SCON_COLL_LIST), POOL + PART_BYTES);
  EXPECT_EQ(get_u32(LIST + guest::SCON_KEY), 0x42u);
  call<void>(0x2351c0, OBJ);
  EXPECT_FALSE(in_use(POOL));
  EXPECT_FALSE(in_use(POOL + PART_BYTES));
  EXPECT_EQ(get_u32(guest::COLLIDER_IN_USE_COUNT), 0u);
  ASSERT_EQ(calls_to(OP_PART_RELEASE).size(), 2u);
  EXPECT_EQ(calls_to(OP_PART_RELEASE)[1].ints[0], POOL + PART_BYTES);
  EXPECT_EQ(get_u32(OBJ + MO_PART_COUNT), 0u);
  EXPECT_EQ(part(0), POOL);  // the table words keep their values
  EXPECT_EQ(call<u32>(0x235510, OBJ, 100u), 0u);
}

// The animation resource's list of descriptor blocks makes the parts; an object whose resource
// gave no animation, whose holder holds none, or whose resource fails its checks (as its model's
// instance refuses it: another magic or version) makes none.
TEST_F(ObjectParts, TheAnimationResourcesBlocksMakeThePartsWithoutOneNone) {
  for (u32 holder : {0u, ANIM_HOLDER}) {
    SCOPED_TRACE(holder);
    put_u32(OBJ + MO_ANIM_HOLDER, holder);
    put_u32(ANIM_HOLDER + RES_HOLDER_RESOURCE, 0);
    call<void>(0x233ce0, OBJ);
    EXPECT_EQ(get_u32(OBJ + MO_PART_COUNT), 0u);
  }
  // A resource of no entries: the skeleton at +0x400 without bones, its index block at +0x500,
  // the list at +0x540 naming BLOCK.
  constexpr u32 LIST84 = ARES + 0x540;
  const auto plant = [&] {
    for (u32 i = 0; i < 0x600; i += 4) put_u32(ARES + i, 0);
    put_u32(ARES, guest::ANIM_RES_MAGIC);
    put_u16(ARES + guest::ANIM_RES_VERSION, guest::ANIM_RES_VERSION_7);
    put_u32(ARES + ANIM_RES_SKELETON, 0x400);
    put_u32(ARES + 0x400 + ANIM_SKEL_INDEX, 0x100);
    put_u32(ARES + 0x500 + ANIM_INDEX_ATTACHMENTS, 0x40);
    put_words(LIST84, {1, BLOCK - LIST84});
  };
  put_u32(ANIM_HOLDER + RES_HOLDER_RESOURCE, ARES);
  const struct {
    const char* what;
    u32 at, word;
  } refused[] = {{"another magic", ARES, 0x7a696e62}, {"another version", ARES + 4, 6}};
  for (const auto& r : refused) {
    SCOPED_TRACE(r.what);
    plant();
    put_u32(r.at, r.word);
    call<void>(0x233ce0, OBJ);
    EXPECT_EQ(get_u32(OBJ + MO_PART_COUNT), 0u);
    EXPECT_TRUE(calls_to(OP_PART_CREATED).empty());
  }
  plant();
  call<void>(0x233ce0, OBJ);
  EXPECT_EQ(get_u32(OBJ + MO_PART_COUNT), 2u);
  EXPECT_EQ(get_u32(part(1) + PART_KEY), 200u);
}

}  // namespace object_parts_test
}  // namespace model_test
