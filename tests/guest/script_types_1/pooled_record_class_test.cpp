#include <bitset>
#include <functional>

#include "guest/pooled_records/softbody.h"
#include "guest/render_lists/render_lists.h"
#include "tests/guest/script_types_1/types_fixture.h"

namespace types1_test {
namespace pooled_record_class_test {

constexpr u32 OBJECT = 0x7a0000, REC_TABLE = 0x7b0000, SUBMIT_FN = 0x0ea700, POINT_FN = 0x0ea710;
constexpr u32 RESET_FN = 0x0ea720, POINTS = 0x7b1000, LIST = 0x7b2000, M = 0x7b3000;
using test::Mat4;
using test::Vec4;
constexpr s32 HANDLE = 0x10000;  // kind 1, index 0
// HANDLE has index 0 and so resolves to this first record, which lets the tests read it directly.
const u32 RECORD = REC704_RECORDS;

class PooledRecordClass : public TypesTest {
 protected:
  void SetUp() override {
    TypesTest::SetUp();
    pools(2);
    // Gives every slot an address of its own, so a recorded call can be told apart by its slot
    // offset.
    for (u32 s = 0; s < 32; ++s) put_u32(ST28_VTABLE + 4 * s, natives_test::FN_OPS + 4 * s);
    // Answers from the object's enabled byte instead of a fixed value, so the answer changes as
    // the tests enable and disable the object.
    on_call(natives_test::FN_OPS + GOBJ_SLOT_IS_ENABLED, [this](GuestContext& c) {
      reg_set_u32(c, R_V0, get_u8(reg_u32(c, R_A0) + SCRIPTABLE_ENABLED));
    });
    put_words(ST28_VOLUME_WORDS84, {0x11, 0x12, 0x13});
    put_words(ST28_VOLUME_WORDS96, {0x21, 0x22, 0x23});
    st28_ctor(ctx, OBJECT);
    put_vec4(OBJECT + GOBJ_POSITION, {1.0f, 2.0f, 3.0f, 1.0f});
    put_u32(OBJECT + GOBJ_PROPERTY, 0x77);
    // the record's draw operation records, its point operation answers point i
    put_u32(RECORD, REC_TABLE);
    put_u32(REC_TABLE + ST28_REC_SLOT_SUBMIT, SUBMIT_FN);
    put_u32(REC_TABLE + PREC_SLOT_POINT_AT, POINT_FN);
    stub(SUBMIT_FN);
    // A point takes 16 bytes, so index 2 gives POINTS + 32. The operation returns an address, not
    // the point itself.
    on_call(POINT_FN, [](GuestContext& c) { reg_set_u32(c, R_V0, POINTS + 16 * reg_u32(c, R_A1)); });
  }
  // The two pools with their own attach and detach operations in their tables, the reset a
  // stand-in.
  void pools(u32 capacity) {
    put_words(VOLUME_POOL_TABLE + 8, {0x143d50, 0x143d90});
    put_words(UPDSUB_TABLE + 8, {0x144a20, 0x144ac0});
    put_u32(VOLUME_POOL_TABLE + REGISTRY_SLOT_RESET, RESET_FN);
    put_u32(UPDSUB_TABLE + REGISTRY_SLOT_RESET, RESET_FN);
    stub(RESET_FN);
    pool188_construct(ctx, POOL_ELEMENTS_188);
    pool188_create(ctx, POOL_ELEMENTS_188, capacity);
    pool272_construct(ctx, POOL_VOLUMES_272);
    pool272_create(ctx, POOL_VOLUMES_272, capacity);
  }
  u32 element() { return get_u32(OBJECT + ST28_ELEMENT); }
  u32 volume() { return get_u32(OBJECT + ST28_VOLUME); }
};

TEST_F(PooledRecordClass, EnableTakesBothPartsAndDisableGivesThemBack) {
  EXPECT_EQ(s32(get_u32(OBJECT + ST28_RECORD)), -1);
  EXPECT_EQ(get_u32(OBJECT + GOBJ_DESCRIPTOR), ST28_CLASS);
  st28_disable(ctx, OBJECT);  // never enabled: nothing
  EXPECT_EQ(get_u8(OBJECT + SCRIPTABLE_ENABLED), 0u);
  // The second round starts from an object that has been disabled, which must leave it able to
  // take parts again.
  for (int round = 0; round < 2; ++round) {
    st28_enable(ctx, OBJECT);
    const u32 e = element(), v = volume();
    ASSERT_NE(e, 0u);
    ASSERT_NE(v, 0u);
    // A fresh volume's box has no extent: both corners are the object's position, (1, 2, 3, 1).
    EXPECT_EQ(get_vec4(v + CV_BOX_MIN), get_vec4(OBJECT + GOBJ_POSITION));
    EXPECT_EQ(get_vec4(v + CV_BOX_MAX), get_vec4(OBJECT + GOBJ_POSITION));
    EXPECT_EQ(get_u32(v + VOL_WORDS84 + 8), 0x13u);
    EXPECT_EQ(get_u32(v + VOL_WORDS96), 0x21u);
    EXPECT_EQ(get_u32(v + 4), OBJECT) << "attached to the object";
    EXPECT_EQ(get_u32(e + 4), OBJECT);
    st28_enable(ctx, OBJECT);  // enabled: nothing
    EXPECT_EQ(volume(), v);
    put_u32(v + VOL_WORDS84 + 8, 0);  // the next enable applies the constants again
    st28_disable(ctx, OBJECT);
    EXPECT_EQ(element(), 0u);
    EXPECT_EQ(volume(), 0u);
    // Read through the saved address, because the object's own field is already zero by now.
    EXPECT_EQ(get_u32(v + 4), 0u) << "detached";
  }
}

TEST_F(PooledRecordClass, EmptyPoolsLeaveTheFieldsZero) {
  // Rebuilds both pools with no capacity in place of the two elements from SetUp. Enable must
  // still mark the object enabled, and disable must then cope with two zero fields.
  pools(0);
  st28_enable(ctx, OBJECT);
  EXPECT_EQ(get_u8(OBJECT + SCRIPTABLE_ENABLED), 1u);
  EXPECT_EQ(element(), 0u);
  EXPECT_EQ(volume(), 0u);
  st28_disable(ctx, OBJECT);
  EXPECT_EQ(get_u8(OBJECT + SCRIPTABLE_ENABLED), 0u);
}

TEST_F(PooledRecordClass, TheRecordFollowsTheObjectAgainstTheReference) {
  const Mat4 identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  const Mat4 moved = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}}};
  put_mat4(OBJECT + GOBJ_MATRIX, identity);
  // The reference is captured before the object moves. As it is the identity, the record is
  // expected to get the object's matrix unchanged.
  st28_capture_reference(ctx, OBJECT);
  put_mat4(OBJECT + GOBJ_MATRIX, moved);
  st28_update_record(ctx, OBJECT);  // no record: nothing
  // Byte 48 is the start of the fourth row, the translation; it would read 5.0 had the update
  // written to the record.
  EXPECT_EQ(get_f32(RECORD + PREC_TRANSFORM + 48), 0.0f);
  put_u32(OBJECT + ST28_RECORD, u32(HANDLE));
  st28_update_record(ctx, OBJECT);
  EXPECT_EQ(get_mat4(RECORD + PREC_TRANSFORM), moved);
  EXPECT_EQ(get_mat4(OBJECT + ST28_REFERENCE), identity);
  st28_enable(ctx, OBJECT);
  put_mat4(M, {{{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {9, 9, 9, 1}}});
  st28_set_record_matrix(ctx, OBJECT, M);
  EXPECT_EQ(get_mat4(RECORD + PREC_TRANSFORM), get_mat4(M));
  // After the enable and the matrix call, the volume's link holds the property SetUp gave the
  // object.
  EXPECT_EQ(get_u32(volume() + VOL_LINK), 0x77u);
}

TEST_F(PooledRecordClass, SubmitAndFitTheVolumeToThePoints) {
  st28_submit_record(ctx, OBJECT, 4, 5);  // no record: nothing
  EXPECT_TRUE(calls_to(SUBMIT_FN).empty());
  put_u32(OBJECT + ST28_RECORD, u32(HANDLE));
  put_u32(OBJECT + ST28_LIGHTS, 0x90);
  st28_submit_record(ctx, OBJECT, 4, 5);
  ASSERT_EQ(calls_to(SUBMIT_FN).size(), 1u);
  const auto k = calls_to(SUBMIT_FN)[0];
  EXPECT_EQ(k.a[0], RECORD);
  EXPECT_EQ(k.a[1], 4u);
  EXPECT_EQ(k.a[2], 5u);
  EXPECT_EQ(k.a[3], 0x90u);
  // The fifth argument is the address of a vector in guest memory, so its content is compared and
  // not the address.
  EXPECT_EQ(get_vec4(k.a[4]), (Vec4{1.0f, 1.0f, 1.0f, 0.0f}));

  st28_enable(ctx, OBJECT);
  put_vec4(POINTS, {1.0f, -2.0f, 3.0f, 7.0f});
  put_vec4(POINTS + 16, {-4.0f, 5.0f, 2.0f, 9.0f});
  put_vec4(POINTS + 32, {0.0f, 0.0f, 8.0f, 1.0f});
  // The first point sets both corners whole, its fourth component included; later points widen
  // just the first three. Points (1, -2, 3), (-4, 5, 2) and (0, 0, 8) give (-4, -2, 2) and (1, 5,
  // 8), and the fourth component stays 7 although the second point has 9.
  struct Row {
    u32 n;
    Vec4 lo, hi;
  } rows[] = {
      {0, {1.0f, 2.0f, 3.0f, 1.0f}, {1.0f, 2.0f, 3.0f, 1.0f}},  // left as it was
      {1, {1.0f, -2.0f, 3.0f, 7.0f}, {1.0f, -2.0f, 3.0f, 7.0f}},
      {3, {-4.0f, -2.0f, 2.0f, 7.0f}, {1.0f, 5.0f, 8.0f, 7.0f}},
  };
  // The rows share one volume, so the row with no points has to come first, while the box still
  // holds the object's position from the enable.
  for (const Row& r : rows) {
    put_u32(RECORD + PREC_POINT_COUNT, r.n);
    st28_fit_volume(ctx, OBJECT);
    EXPECT_EQ(get_vec4(volume() + CV_BOX_MIN), r.lo) << r.n;
    EXPECT_EQ(get_vec4(volume() + CV_BOX_MAX), r.hi) << r.n;
  }
}

TEST_F(PooledRecordClass, TheMaskKeepsAtMostThreeLights) {
  light_init(ctx);
  auto light = [this](u32 i, f32 x) {
    const u32 e = light_entry(ctx, s32(i));
    put_vec4(e + LE_POSITION, {x, 0.0f, 0.0f, 1.0f});
    return e;
  };
  put_u32(LIST, 0);
  // Stale bits are planted so that an empty list is seen to clear the mask, not just to add
  // nothing.
  put_u32(OBJECT + ST28_LIGHTS, 0xffff);
  st28_select_lights(ctx, OBJECT, LIST);
  EXPECT_EQ(get_u32(OBJECT + ST28_LIGHTS), 0u);
  const u32 lights[] = {light(3, 2.0f), light(9, 50.0f), light(17, 4.0f), light(40, 8.0f)};
  u32 node = LIST + 16;
  put_u32(LIST, node);
  // A node holds the next node's address, then the light's; the fourth gets 0 as its next and ends
  // the list.
  for (u32 i = 0; i < 4; ++i, node += 16) put_words(node, {i < 3 ? node + 16 : 0, lights[i]});
  st28_select_lights(ctx, OBJECT, LIST);
  const u32 mask = get_u32(OBJECT + ST28_LIGHTS);
  // Four candidates must give exactly three bits. The line below allows any three of them, and
  // light 40 counts as bit 8, since 40 & 31 is 8.
  EXPECT_EQ(std::bitset<32>(mask).count(), 3u);
  EXPECT_EQ(mask & ~((1u << 3) | (1u << 9) | (1u << 17) | (1u << (40 & 31))), 0u);
}

TEST_F(PooledRecordClass, AxisNativeAndRelease) {
  const u32 block = rec_axis_block(RECORD);
  native_args({1, script_test::F(2.0f), script_test::F(3.0f)});
  st28_set_record_axis(ctx, OBJECT);  // no record: values taken, nothing handed
  EXPECT_EQ(get_vec4(block), (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(get_f32(block + REC_AXIS_VALUE_A), 0.0f);
  // The arguments must be taken even when there is no record, or they would be left over for the
  // next native.
  EXPECT_EQ(get_u32(SCRIPT_ARG_COUNT), 0u);
  put_u32(OBJECT + ST28_RECORD, u32(HANDLE));
  // The record's rows turn the axis: x to y, y to z, z to x.
  put_mat4(RECORD + PREC_TRANSFORM, {{{0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}}});
  // Axis 0, 1 or 2 picks that row of the record's matrix. The rows share one block, so 3 and -1
  // expect the vector that axis 2 left there, which makes their place after it matter.
  const struct {
    s32 axis;
    Vec4 kept;
  } rows[] = {{0, {0, 1, 0, 0}}, {1, {0, 0, 1, 0}}, {2, {1, 0, 0, 0}}, {3, {1, 0, 0, 0}}, {-1, {1, 0, 0, 0}}};
  // Rises by 2 with each row, giving the pairs 2 and 3, 4 and 5, up to 10 and 11, so a pair kept
  // from the row before cannot pass.
  f32 value = 2.0f;
  for (const auto& r : rows) {
    native_args({u32(r.axis), script_test::F(value), script_test::F(value + 1.0f)});
    st28_set_record_axis(ctx, OBJECT);
    EXPECT_EQ(get_u32(SCRIPT_ARG_COUNT), 0u);
    // Another axis hands no vector, but the two values are kept in any case.
    EXPECT_EQ(get_vec4(block), r.kept) << r.axis;
    EXPECT_EQ(get_f32(block + REC_AXIS_VALUE_A), value);
    EXPECT_EQ(get_f32(block + REC_AXIS_VALUE_B), value + 1.0f);
    value += 2.0f;
  }
  st28_release_record(ctx, OBJECT);
  EXPECT_EQ(s32(get_u32(OBJECT + ST28_RECORD)), -1);
  // A second release finds no record and must leave the field at -1.
  st28_release_record(ctx, OBJECT);
  EXPECT_EQ(s32(get_u32(OBJECT + ST28_RECORD)), -1);
}

TEST_F(PooledRecordClass, EveryEntryIsReachedThroughPs2Call) {
  // Fills the four argument registers and zeroes those not given, so nothing left from an earlier
  // call is taken for an argument.
  auto inv = [this](u32 at, std::vector<u32> args) {
    for (u32 i = 0; i < 4; ++i) reg_set_u32(ctx, R_A0 + i, i < args.size() ? args[i] : 0);
    ps2_call(ctx, at);
    return reg_u32(ctx, R_V0);
  };
  constexpr u32 B = 0x7a4000;
  // Used twice: the first entry keeps the returned object here, and the last keeps the heap's free
  // word from before its call, which must drop by 6 * 16 = 96 bytes.
  u32 v0 = 0;
  light_init(ctx);
  put_u32(LIST, LIST + 16);
  // With light 5 alone on the list, the expected mask is exactly 1 << 5.
  put_words(LIST + 16, {0, light_entry(ctx, 5)});
  struct Entry {
    u32 address;
    std::function<void()> run;
    std::function<bool()> check;
  };
  // The order matters, as entries build on the state left by earlier ones. The entry at 0x15a370
  // stores the record handle that the matrix, submit, fit and axis entries need, and 0x15a840
  // releases it after them. The parts taken at 0x15a1a0 are given back at 0x15a2c0.
  const std::vector<Entry> entries = {
      {0x15a150, [&] { v0 = inv(0x15a150, {B}); },
       [&] { return v0 == B && s32(get_u32(B + ST28_RECORD)) == -1 && get_u32(B + GOBJ_VTABLE) == ST28_VTABLE; }},
      {0x15a1a0, [&] { inv(0x15a1a0, {OBJECT}); }, [&] { return element() != 0 && volume() != 0; }},
      {0x15a2c0, [&] { inv(0x15a2c0, {OBJECT}); }, [&] { return element() == 0 && volume() == 0; }},
      {0x15a5e0, [&] { put_f32(OBJECT + GOBJ_MATRIX + 48, 4.0f); inv(0x15a5e0, {OBJECT}); },
       [&] { return get_f32(OBJECT + ST28_REFERENCE + 48) == 4.0f; }},
      {0x15a370, [&] { put_u32(OBJECT + ST28_RECORD, u32(HANDLE)); inv(0x15a370, {OBJECT}); },
       [&] { return get_f32(RECORD + PREC_TRANSFORM + 48) == 4.0f; }},
      {0x15a3c0, [&] { put_f32(M + 52, 6.0f); inv(0x15a3c0, {OBJECT, M}); },
       [&] { return get_f32(RECORD + PREC_TRANSFORM + 52) == 6.0f; }},
      {0x15a4b0, [&] { inv(0x15a4b0, {OBJECT, 1, 2}); }, [&] { return calls_to(SUBMIT_FN).size() == 1; }},
      {0x15a530, [&] { inv(0x15a530, {OBJECT, LIST}); }, [&] { return get_u32(OBJECT + ST28_LIGHTS) == 1u << 5; }},
      {0x15a610, [&] {
         // Enables the object again, because an earlier entry gave its volume back. The single
         // point then becomes both corners, so the maximum reads 3.0; the parts taken here are
         // what 0x15a440 must give back.
         st28_enable(ctx, OBJECT);
         put_u32(RECORD + PREC_POINT_COUNT, 1);
         put_vec4(POINTS, {3.0f, 3.0f, 3.0f, 1.0f});
         inv(0x15a610, {OBJECT});
       },
       [&] { return get_f32(volume() + CV_BOX_MAX) == 3.0f; }},
      {0x15a720, [&] { native_args({2, script_test::F(1.0f), script_test::F(5.0f)}); inv(0x15a720, {OBJECT}); },
       [&] { return get_f32(rec_axis_block(RECORD) + REC_AXIS_VALUE_B) == 5.0f; }},
      {0x15a440, [&] { inv(0x15a440, {OBJECT}); }, [&] { return element() == 0 && volume() == 0; }},
      {0x15a840, [&] { inv(0x15a840, {OBJECT}); }, [&] { return s32(get_u32(OBJECT + ST28_RECORD)) == -1; }},
      {0x15a83c, [&] { put_u32(B + ST28_RECORD, u32(HANDLE)); inv(0x15a83c, {B}); },
       [&] { return s32(get_u32(B + ST28_RECORD)) == -1; }},
      {0x15a880, [&] { v0 = get_u32(script_test::HEAP_FREE_WORD); put_u32(SCRIPT_IMAGE, 0x600000); inv(0x15a880, {}); },
       [&] { return v0 - get_u32(script_test::HEAP_FREE_WORD) == 6 * 16; }},
  };
  for (const Entry& e : entries) {
    // Ends the test before an address with no function behind it is called.
    ASSERT_TRUE(guest_function_exists(e.address)) << std::hex << e.address;
    e.run();
    // Checked straight after its own call, since later entries overwrite the same fields.
    EXPECT_TRUE(e.check()) << std::hex << e.address;
  }
}

}  // namespace pooled_record_class_test
}  // namespace types1_test
