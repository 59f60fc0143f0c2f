// Every guest entry of ScriptType47, reached through the function table, with its own effect.
#include <functional>

#include "guest/script_types_5/script_types_5.h"
#include "tests/guest/script_types_4/st47_fixture.h"

namespace st47_test {
namespace st47_registration_test {

// Walks a table of guest addresses in order, calling each on the single object at O and reading
// the effect back from guest memory. The entries are not independent: the first call fills the
// object's fields, and later checks build on what earlier ones left there. Several checks
// therefore put a field back after testing it. Adding, moving or removing an entry can change what
// the ones after it see.
constexpr u32 O = S47_OBJ, A = 0x660000, BINDING = 0x670000, MEMBER = 0x671000;

struct EntryCase {
  u32 address;
  std::function<void()> check;
};

class St47RegTest : public St47Test {
 protected:
  // Copies n guest bytes into host memory, so that the object can be compared whole before and
  // after a call.
  std::vector<u8> bytes(u32 at, u32 n) {
    std::vector<u8> out;
    for (u32 i = 0; i < n; ++i) out.push_back(get_u8(at + i));
    return out;
  }
};

TEST_F(St47RegTest, EveryEntryIsRegisteredWithItsEffect) {
  all_images();
  // For entries that do nothing: the marker in the result register shows that no result is
  // written, and the byte comparison shows that the object is untouched.
  const auto unchanged = [&](u32 entry) {
    const std::vector<u8> before = bytes(O, ST47_BYTES);
    reg_set_u32(ctx, R_V0, 0x5151);
    call<void>(entry, O, 1u, 2u);
    EXPECT_EQ(bytes(O, ST47_BYTES), before);
    EXPECT_EQ(reg_u32(ctx, R_V0), 0x5151u);
  };
  const EntryCase cases[] = {
      {0x2bddc0, [&] {
         // Cleared first, so that 597 can only come from this call.
         put_f32(O + ST47_ANCHOR_X, 0.0f);
         EXPECT_EQ(call<u32>(0x2bddc0, O), O);
         // The bits of -1277.1f.
         EXPECT_EQ(get_u32(O + ST47_MAP_BOTTOM), 0xc49fa334u);
         EXPECT_EQ(get_f32(O + ST47_ANCHOR_X), 597.0f);  // the layout through slot +92
       }},
      {0x2bdf00, [&] {
         call<void>(0x2bdf00, O);
         EXPECT_EQ(get_u8(O + ST47_LOADED), 1u);
         EXPECT_EQ(tick_list().size(), 14u);
       }},
      {0x2be140, [&] {
         // The expected 0.9 equals 576 / 640, this width over the one set again below.
         safe_area(32, 576.0f, 32, 512.0f);
         call<void>(0x2be140, O);
         EXPECT_EQ(get_f32(O + ST47_SCALE), 0.9f);
         // Lays the object out again, since the later entries share it and would otherwise run at
         // scale 0.9.
         safe_area(32, 640.0f, 32, 448.0f);
         call<void>(0x2be140, O);
       }},
      {0x2be260, [&] {
         call<void>(0x2be260, O);
         EXPECT_EQ(get_u8(O + ST47_ENABLED), 1u);
         EXPECT_EQ(elements_used(), 1u);
       }},
      {0x2be410, [&] {
         // Depends on the entry before it, which enabled the object and took one element; without
         // that, both zeros would prove nothing.
         call<void>(0x2be410, O);
         EXPECT_EQ(get_u8(O + ST47_ENABLED), 0u);
         EXPECT_EQ(elements_used(), 0u);
       }},
      {0x2be4a0, [&] {
         // Enabled again because the previous entry left no element in use to give back.
         call<void>(0x2be260, O);
         call<void>(0x2be4a0, O);
         EXPECT_EQ(get_u32(O + ST47_ELEMENT), 0u);
         EXPECT_EQ(elements_used(), 0u);
         // Cleared by hand, so that the 1 expected after 0x2be580 is that call's own work.
         put_u8(O + SCRIPTABLE_ENABLED, 0);
         put_u8(O + ST47_ENABLED, 0);
       }},
      {0x2be4f0, [&] {
         native_args({instance(0, A), 0, 0, 0, 0, instance(1, A)});
         call<void>(0x2be4f0, O);
         // Targets are 4-byte words, so the sixth argument lands at 4 * 5 = 20.
         EXPECT_EQ(get_u32(O + ST47_TARGETS + 20), A);
       }},
      {0x2be540, [&] {
         native_args({instance(0, A)});
         call<void>(0x2be540, O);
         EXPECT_EQ(get_u32(O + ST47_TRACKED), A);
         // Taken back so that the update at 0x2be5d0 finds no tracked object and leaves the map
         // unturned.
         put_u32(O + ST47_TRACKED, 0);
       }},
      {0x2be570, [&] {
         put_u32(O + ST47_MAP_IMAGE, 0);
         call<void>(0x2be570, O);
         EXPECT_EQ(get_u32(O + ST47_MAP_IMAGE), s47_image(ST47_ID_MAP));
       }},
      {0x2be580, [&] {
         call<void>(0x2be580, O);
         EXPECT_EQ(get_u8(O + SCRIPTABLE_ENABLED), 1u);
       }},
      {0x2be590, [&] {
         call<void>(0x2be590, O);
         EXPECT_EQ(get_u8(O + SCRIPTABLE_ENABLED), 0u);
         EXPECT_EQ(get_u8(O + ST47_SHOWN), 0u);
       }},
      {0x2be5a0, [&] {
         native_args({instance(0, A)});
         call<void>(0x2be5a0, O);
         EXPECT_EQ(get_u32(O + ST47_BAR_SOURCE), A);
         put_u32(O + ST47_BAR_SOURCE, 0);
       }},
      {0x2be5d0, [&] {
         // The disable at 0x2be590 cleared this byte, and a hidden overlay's update hides the map
         // and stops early.
         put_u8(O + ST47_SHOWN, 1);
         put_u32(O + ST47_TARGETS, 0);
         call<void>(0x2be5d0, O, 0.1f);
         EXPECT_EQ(get_u8(O + ST47_MAP + SIMG_VISIBLE), 1u);
         // Negative zero, compared as bits because -0.0f == 0.0f would accept either sign.
         EXPECT_EQ(get_u32(O + ST47_MAP + SIMG_ANGLE), 0x80000000u);
         EXPECT_EQ(get_u8(O + ST47_CENTRE + SIMG_RED + 1), 0u);
       }},
      {0x2bed70, [&] {
         put_u32(SCRIPT_IMAGE, 0x700000);
         // The heap grows upward, so its old bottom is the address of the new block, which takes
         // 16 bytes per method.
         const u32 before = get_u32(T4_HEAP_BOTTOM_AT);
         call<void>(0x2bed70);
         EXPECT_EQ(get_u32(T4_HEAP_BOTTOM_AT) - before, 16 * ST47_METHOD_COUNT);
         EXPECT_EQ(get_u32(before), ST47_INVOKERS);
       }},
      {0x2bf0f0, [&] { unchanged(0x2bf0f0); }},
      {0x2bf100, [&] { unchanged(0x2bf100); }},
      {0x2bf110, [&] { unchanged(0x2bf110); }},
      {0x2bf120, [&] { unchanged(0x2bf120); }},
      {0x2bf130, [&] {
         // The three words are copied to BINDING + 4 onward, which puts the function address at
         // +12. The binding stays filled for the next entry.
         put_words(MEMBER, {4, 0xffffffff, 0x2be540});
         call<void>(0x2bf130, BINDING, MEMBER);
         EXPECT_EQ(get_u32(BINDING + 4), 4u);
         EXPECT_EQ(get_u32(BINDING + 12), 0x2be540u);
       }},
      {0x2bf150, [&] {
         // the member set above: the tracked-object native on the object 4 bytes further on
         native_args({instance(0, A)});
         // The stored offset 4 is added to the object given, so O - 4 reaches the native as O.
         call<void>(0x2bf150, BINDING, O - 4);
         EXPECT_EQ(get_u32(O + ST47_TRACKED), A);
       }},
  };
  for (const EntryCase& k : cases) {
    // The trace prints the address in decimal: 0x2bddc0 appears as 2874816.
    SCOPED_TRACE(k.address);
    // A fatal check, so an unregistered address ends the test before it is called.
    ASSERT_TRUE(guest_function_exists(k.address));
    k.check();
  }
}

}  // namespace st47_registration_test
}  // namespace st47_test
