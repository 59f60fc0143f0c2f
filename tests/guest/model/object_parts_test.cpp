// Parts of the model object: creation from descriptor blocks, matching, lookup by key and
// release; the pool of part records is stood in for by a small one that follows its contract.
#include <gtest/gtest.h>

#include "tests/guest/model/model_object_fixture.h"

namespace model_test {
namespace object_parts_test {

class ObjectParts : public ModelObjectTest {
 protected:
  static constexpr u32 POOL = 0x5d0000, PART_TABLE = 0x5c4e00, BLOCK = 0x5c5000;
  static constexpr u32 OP_PART_RELEASE = 0xf00300, OP_PART_CREATED = 0xf00310;
  static constexpr u32 PART_BYTES = 224;
  u32 pool_size = 8;

  void SetUp() override {
    ModelObjectTest::SetUp();
    put_u32(OWNER + GOBJ_NAME, 0x5c4f00);
    put_u32(PART_TABLE + PART_SLOT_RELEASE, OP_PART_RELEASE);
    put_u32(PART_TABLE + PART_SLOT_CREATED, OP_PART_CREATED);
    record_at(OP_PART_RELEASE);
    record_at(OP_PART_CREATED);
    record_at(PART_POOL_RELEASE);
    record_at(REC_LIST_APPEND);
    for (u32 i = 0; i < 64 * PART_BYTES; i += 4) put_u32(POOL + i, 0);
    // The pool's contract: the first free record, filled with the given values.
    on_call(PART_POOL_TAKE, [this](GuestContext& c) {
      u32 part = 0;
      for (u32 i = 0; i < pool_size && part == 0; ++i)
        if (get_u32(POOL + PART_BYTES * i + 220) == 0) part = POOL + PART_BYTES * i;
      if (part != 0) {
        put_u32(part + GOBJ_VTABLE, PART_TABLE);
        put_u32(part + PART_KEY, reg_u32(c, R_A0));
        put_vec4(part + 192, get_vec4(reg_u32(c, R_A1)));
        put_u32(part + 216, reg_u32(c, R_A2));
        put_u32(part + GOBJ_NAME, reg_u32(c, R_A3));
        put_f32(part + 212, c.fpr[12].f);
        put_u32(part + 220, 1);
      }
      reg_set_u32(c, R_V0, part);
    });
    on_call(PART_POOL_RELEASE, [this](GuestContext& c) {
      released.push_back(reg_u32(c, R_A0));
      put_u32(reg_u32(c, R_A0) + 220, 0);
    });
    on_call(PART_MATCHES, [this](GuestContext& c) {
      const u32 part = reg_u32(c, R_A0), pos = reg_u32(c, R_A2);
      bool same = get_u32(part + PART_KEY) == reg_u32(c, R_A1);
      for (u32 i = 0; i < 12; i += 4) same = same && get_f32(part + 192 + i) == get_f32(pos + i);
      same = same && get_f32(part + 212) == c.fpr[12].f && get_u32(part + 216) == reg_u32(c, R_A3);
      reg_set_u32(c, R_V0, same ? 1 : 0);
    });
    // Two descriptors: kind, value, unread word, key, x, y, z, unread word.
    put_words(BLOCK, {0, 0, 0, 0, 0, 2, 0, 0, 0, 48});
    descriptor(0, 1, 0.5f, 100, 1, 2, 3);
    descriptor(1, 2, 0.25f, 200, 4, 5, 6);
  }
  void descriptor(u32 i, u32 kind, f32 value, u32 key, f32 x, f32 y, f32 z) {
    const u32 d = BLOCK + 48 + 32 * i;
    put_words(d, {kind, f32_bits(value), 0x1111, key, f32_bits(x), f32_bits(y), f32_bits(z), 0x2222});
  }
  u32 part(u32 i) { return get_u32(OBJ + MO_PARTS + 4 * i); }
  std::vector<u32> released;
};

TEST_F(ObjectParts, CreatedOnceFromTheirDescriptors) {
  guest::model_obj_create_parts(ctx, OBJ, BLOCK);
  ASSERT_EQ(get_u32(OBJ + MO_PART_COUNT), 2u);
  EXPECT_EQ(part(0), POOL);
  EXPECT_EQ(get_u32(POOL + PART_KEY), 100u);
  EXPECT_EQ(get_f32(POOL + 212), 0.5f);
  EXPECT_EQ(get_u32(POOL + GOBJ_NAME), 0x5c4f00u);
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
  pool_size = 1;
  guest::model_obj_create_parts(ctx, OBJ, BLOCK);
  EXPECT_EQ(get_u32(OBJ + MO_PART_COUNT), 1u);
  EXPECT_EQ(calls_to(OP_PART_CREATED).size(), 1u);
  // With 64 parts the new record goes straight back to the pool.
  pool_size = 8;
  put_u32(OBJ + MO_PART_COUNT, 64);
  put_u32(BLOCK + 20, 1);
  descriptor(0, 9, 0.5f, 900, 0, 0, 0);
  guest::model_obj_create_parts(ctx, OBJ, BLOCK);
  EXPECT_EQ(get_u32(OBJ + MO_PART_COUNT), 64u);
  EXPECT_EQ(calls_to(OP_PART_CREATED).size(), 1u);
  ASSERT_EQ(released.size(), 1u);
  EXPECT_EQ(get_u32(released[0] + 220), 0u);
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
  call<void>(0x235460, OBJ, 0x5c4d00u, 200u, 0x42u);
  const auto appended = calls_to(REC_LIST_APPEND);
  ASSERT_EQ(appended.size(), 1u);
  EXPECT_EQ(std::vector<u32>(appended[0].ints.begin(), appended[0].ints.begin() + 3),
            (std::vector<u32>{0x5c4d00, POOL + PART_BYTES, 0x42}));
  call<void>(0x2351c0, OBJ);
  EXPECT_EQ(released, (std::vector<u32>{POOL, POOL + PART_BYTES}));
  ASSERT_EQ(calls_to(OP_PART_RELEASE).size(), 2u);
  EXPECT_EQ(calls_to(OP_PART_RELEASE)[1].ints[0], POOL + PART_BYTES);
  EXPECT_EQ(get_u32(OBJ + MO_PART_COUNT), 0u);
  EXPECT_EQ(part(0), POOL);  // the table words keep their values
  EXPECT_EQ(call<u32>(0x235510, OBJ, 100u), 0u);
}

}  // namespace object_parts_test
}  // namespace model_test
