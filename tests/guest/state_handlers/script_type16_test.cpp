// ScriptType16, the order object: its constructor, its target, its eight setters and the notice
// it sends on a script's behalf.
#include "guest/script/script.h"
#include "tests/guest/state_handlers/sh_fixture.h"
#include "tests/support/script_asm.h"

namespace sh_test {
namespace script_type16_test {

constexpr u32 CTOR = 0x12f1a0, RESET_MATRIX = 0x12f200, TARGET_OR_SELF = 0x12f260;
constexpr u32 TARGET_OBJECT = 0x12f290, NOTIFY = 0x12f380;
constexpr u32 ORDER = 0x5d0000, VM = 0x5d9000, INSTANCE = VM + 0x100;

class Order : public StateHandlerTest {
 protected:
  void SetUp() override {
    // The base SetUp starts the world afresh, so it runs before this class plants its image and
    // the order's table.
    StateHandlerTest::SetUp();
    put_u32(ST16_DESCRIPTOR + 4, 0x382710);
    // INSTANCE is instance 3 of an image whose script memory starts at VM.
    const test::ScriptImage image = test::write_instances_image(VM, 4, 7);
    ASSERT_EQ(guest::script_load_image(ctx, image.image), 1u);
    put_u32(ORDER + LOBJ_VTABLE, VT_LOBJ);
  }
  // An instance bound to a native object.
  u32 instance_of(u32 object) {
    // There is one INSTANCE for the whole fixture: a second call binds it to the new object, and a
    // reference returned earlier then leads there too. The reference is the same each time, 0x100.
    put_u32(INSTANCE + guest::SINST_NATIVE, object);
    put_u8(INSTANCE + guest::SINST_FLAGS2, guest::SINST_BOUND);
    return INSTANCE - VM;  // its reference
  }
};

TEST_F(Order, ANewOrderHasNoModeAndNothingSet) {
  // The fill makes the zeros checked below the constructor's own work, and lets a word it leaves
  // alone show as 0xcccccccc.
  for (u32 w = 0; w < ST16_BYTES; w += 4) put_u32(ORDER + w, 0xcccccccc);
  call<void>(CTOR, ORDER);
  EXPECT_EQ(get_u32(ORDER + 8), ST16_DESCRIPTOR);
  EXPECT_EQ(get_u32(ORDER + LOBJ_VTABLE), ST16_VTABLE);
  EXPECT_EQ(get_u32(ORDER + 196), 0u);  // the scriptable base
  EXPECT_EQ(get_u32(ORDER + ST16_MODE), 0xffffffffu);
  for (u32 field : {ST16_END_OBJECT, ST16_DURATION, ST16_WORD220, ST16_TARGET, ST16_COUNT_LIMIT})
    EXPECT_EQ(get_u32(ORDER + field), 0u) << field;
  EXPECT_EQ(get_u8(ORDER + ST16_FLAG), 0u);
  EXPECT_EQ(get_u32(ORDER + ST16_WORD236), 0xccccccccu);  // not written
}

TEST_F(Order, TheTargetOrTheOrderItself) {
  EXPECT_EQ(call<u32>(TARGET_OR_SELF, ORDER), ORDER);
  EXPECT_EQ(call<u32>(TARGET_OBJECT, ORDER), 0u);
  // The target field holds the instance's guest address, not a script reference; the native object
  // is looked up through it at each call.
  put_u32(ORDER + ST16_TARGET, INSTANCE);
  EXPECT_EQ(call<u32>(TARGET_OR_SELF, ORDER), ORDER);  // an instance without native object
  // The native word is enough for this lookup: the test does not write the flags byte that
  // instance_of also sets.
  put_u32(INSTANCE + guest::SINST_NATIVE, 0x5e0000);
  EXPECT_EQ(call<u32>(TARGET_OR_SELF, ORDER), 0x5e0000u);
  EXPECT_EQ(call<u32>(TARGET_OBJECT, ORDER), 0x5e0000u);
}

TEST_F(Order, SettersStoreTheirArgument) {
  const u32 target = instance_of(0x5e0000);
  const struct {
    u32 entry, cell, field, width, value;
  } cases[] = {
      {0x12f2b0, 4, ST16_MODE, 4, 4},
      {0x12f2f0, target, ST16_END_OBJECT, 4, 0x5e0000},
      {0x12f320, f32_bits(2.5f), ST16_DURATION, 4, f32_bits(2.5f)},
      {0x12f330, 7, ST16_WORD220, 4, 7},
      {0x12f340, target, ST16_TARGET, 4, INSTANCE},
      {0x12f350, 3, ST16_COUNT_LIMIT, 4, 3},
      {0x12f360, 5, ST16_FLAG, 1, 1},
      {0x12f370, u32(-2), ST16_WORD236, 4, u32(-2)},
  };
  // Each case passes one cell and names what the field must then hold. The same reference ends up
  // as the native object 0x5e0000 in ST16_END_OBJECT but as the instance in ST16_TARGET, and the
  // flag setter turns 5 into 1 in a single byte.
  for (const auto& k : cases) {
    script_args({k.cell});
    call<void>(k.entry, ORDER);
    EXPECT_EQ(k.width == 1 ? get_u8(ORDER + k.field) : get_u32(ORDER + k.field), k.value)
        << std::hex << k.entry;
    // script_args announced one cell; a setter that left it unpopped would leave the count at 1.
    EXPECT_EQ(get_u32(guest::SCRIPT_ARG_COUNT), 0u);
  }
  EXPECT_EQ(last(op(56)).a[0], ORDER);  // the mode change told the object
  // One call over all eight setters, so the other seven do not use this operation.
  EXPECT_EQ(count(op(56)), 1u);
}

TEST_F(Order, TheNoticeGoesToALargeObjectOrAsAMessage) {
  const Obj large = large_object(1);
  script_args({instance_of(large.o)});
  call<void>(NOTIFY, ORDER);
  EXPECT_EQ(last(op(140)).a[0], large.o);
  EXPECT_EQ(last(op(140)).a[1], ORDER);
  EXPECT_EQ(count(op(32)), 0u);
  // A ScriptType23 gets the code-3 message with this order as sender.
  const u32 x = OBJ_BASE + 6 * OBJ_STRIDE;
  put_u32(x + 8, CLASS_SCRIPT_TYPE23);
  // This class is not in the fixture's descriptor list, so its parent, the ScriptableObject
  // descriptor, is written here.
  put_u32(CLASS_SCRIPT_TYPE23 + 4, 0x382710);
  put_u32(x + LOBJ_VTABLE, VT_LOBJ);
  // The words at + 196 and + 20 get values of their own, so that m[6] and m[7] can be told apart
  // as copies from the target, and m[9] as the sender's + 196.
  put_u32(x + 196, 0x5e7000);
  put_u32(x + 20, 77);
  put_u32(ORDER + 8, ST16_DESCRIPTOR);
  put_u32(ORDER + 196, 0x5e8000);
  put_string(ST16_NOTIFY_NAME, "Ordered");
  // 40 bytes give ten words, m[0] to m[9], the size that the message itself states.
  record_messages(40);
  script_args({instance_of(x)});
  call<void>(NOTIFY, ORDER);
  ASSERT_EQ(messages.size(), 1u);
  const std::vector<u32>& m = messages[0];
  EXPECT_EQ(m[0], OMSG3_VTABLE);
  // The code is in the low half and the size in bytes in the high half: 3 and 40 make 0x00280003.
  EXPECT_EQ(m[1], 3u | 40u << 16);
  EXPECT_EQ(m[3], ST16_NOTIFY_NAME);
  EXPECT_EQ(m[4], 0u);
  EXPECT_EQ(m[5], x);        // target
  EXPECT_EQ(m[6], 0x5e7000u);
  EXPECT_EQ(m[7], 77u);
  EXPECT_EQ(m[8], ORDER);    // sender
  EXPECT_EQ(m[9], 0x5e8000u);
  // Anything else, or no object: nothing.
  messages.clear();
  // The same object under another class, whose parent is also ScriptableObject: being scriptable
  // does not earn a message.
  put_u32(x + 8, CLASS_PUSH_OBJECT);
  script_args({instance_of(x)});
  call<void>(NOTIFY, ORDER);
  script_args({0});
  call<void>(NOTIFY, ORDER);
  EXPECT_TRUE(messages.empty());
}

TEST_F(Order, TheMatrixResetsToIdentity) {
  test::Mat4 handed{};
  // The matrix is copied while the call runs, as its memory need not keep it afterwards. It starts
  // as all zeros, so an operation that was never called cannot pass for an identity.
  stub_with(op(52), [&](GuestContext& c) { handed = get_mat4(reg_u32(c, R_A1)); });
  call<void>(RESET_MATRIX, ORDER);
  EXPECT_EQ(handed, (test::Mat4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}));
  EXPECT_EQ(last(op(12)).a[0], ORDER);
}

}  // namespace script_type16_test
}  // namespace sh_test
