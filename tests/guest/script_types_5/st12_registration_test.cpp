// Every guest entry of ScriptType12, its track follower and its shared bodies, reached through
// the function table, with its own effect.
#include <functional>

#include "guest/large_object/lobj_hits.h"
#include "guest/script/script.h"
#include "guest/tables/tables.h"
#include "tests/guest/script_types_5/st12_fixture.h"

namespace types5_test {
namespace st12_registration_test {

// Runs one table of guest addresses, each paired with a check that calls the entry and looks for
// its own effect. The rows share one S12 object and run in order, so many of them start from what
// an earlier row left behind: a getter reads what the setter above it stored, for example. Rows
// that disturb too much build the object again before they end. Moving, adding or removing a row
// can therefore break later ones.
constexpr u32 BINDING = 0x650000, MEMBER = 0x651000, MEMBER_FN = 0x7eb000, MSG = 0x652000;

// The address only labels a failure. Each check names its entry again, so the two have to be kept
// equal by hand.
struct EntryCase {
  u32 address;
  std::function<void()> check;
};

// Short readers for S12's fields, so that a row fits on one line, and two helpers for entries that
// share a body with other addresses.
class St12RegEntries : public St12Test {
 protected:
  f32 f(u32 field) { return get_f32(S12 + field); }
  u8 b(u32 field) { return get_u8(S12 + field); }
  u32 w(u32 field) { return get_u32(S12 + field); }
  // An entry of the empty shared body: no result, nothing written.
  void empty_body(u32 a) {
    // Both addresses must resolve to the same function, which proves the sharing directly and not
    // just equal behaviour.
    EXPECT_EQ(guest_function_find(a), guest_function_find(0x1247b0));
    const u32 v = w(ST12_GAUGE);
    // The result register is given a marker first. If it still holds 0x1234 after the call, the
    // entry returned nothing.
    reg_set_u32(ctx, R_V0, 0x1234);
    call<void>(a, S12);
    EXPECT_EQ(reg_u32(ctx, R_V0), 0x1234u);
    EXPECT_EQ(w(ST12_GAUGE), v);
  }
  // An entry of the shared body that answers 0.
  void zero_body(u32 a) {
    EXPECT_EQ(guest_function_find(a), guest_function_find(0x12ffc0));
    // Starts from 7 so that the 0 must come from the entry and not from an earlier call.
    reg_set_u32(ctx, R_V0, 7);
    EXPECT_EQ(call<u32>(a, S12), 0u);
  }
  // Filled by the hook on MEMBER_FN with the first argument it receives, and read by the last row
  // of the table.
  u32 member_self = 0;
};

// Prepares the tables the animation and message rows need, then builds the list of checks and runs
// it.
TEST_F(St12RegEntries, EveryEntryIsRegisteredWithItsEffect) {
  on_call(MEMBER_FN, [this](GuestContext& c) { member_self = reg_u32(c, R_A0); });
  // Gives event e the animation id 200 + e. The rows below rely on this both ways: id 205 becomes
  // pending event 5, and starting event 7 plays id 207.
  for (u32 e = 0; e < 12; ++e) put_u32(ST12_ANIM_IDS + 4 * e, 200 + e);
  // Every byte of this block says "queue", so whichever one an event request looks up, the event
  // is left pending and not played at once.
  for (u32 k = 0; k < 144; ++k) put_u8(ST12_ANIM_EVENTS + k, u8(ST12_ANIM_QUEUE));
  // All eight message cases lead to the same target, so the message row does not depend on which
  // case it selects.
  for (u32 k = 0; k < 8; ++k) put_u32(LO_MSG_CASES + 4 * k, 0x1733d8);
  // The first row is 0, 1, 0, 0 and the translation is 5, 6, 7, so a swapped row or a lost
  // translation shows up. The matrix stays in S12_OUT for the whole table, and rows that write one
  // use an address further on.
  const test::Mat4 m{{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}}};
  put_mat4(S12_OUT, m);
  // The checks capture by reference, which holds because they run inside this function while m is
  // still alive.
  const EntryCase cases[] = {
      // the object and its lifecycle
      {0x2d3b80, [&] { EXPECT_EQ(call<u32>(0x2d3b80, S12_PARTNER), S12_PARTNER); EXPECT_EQ(get_u32(S12_PARTNER + GOBJ_VTABLE), ST12_VTABLE); }},
      {0x2d3e60, [&] {
         definition(0x7d1000, 4, 9, {{7, 0}});
         put_u8(S12 + LO_F488, LO_F488_SUSPENDED);
         put_u8(HELPER_POOL_READY, 1);
         put_words(S12 + GOBJ_XFORM_HELPER, {0x642000, 0x642100});
         put_string(0x641000, "Flyer");
         call<void>(0x2d3e60, S12, 1u, 4, 9, 0x641000u);
         EXPECT_EQ(b(ST12_INITIALISED), 1);
         // Init has changed the object, so the following rows get a newly built one.
         made(S12);
       }},
      {0x2d4ec0, [&] {
         put_u8(S12 + SCRIPTABLE_ENABLED, 1);
         put_u32(S12 + LO_BODY, 0x653000);
         call<void>(0x2d4ec0, S12);
         EXPECT_EQ(get_u32(0x653000 + ST12_BODY_FLAGS), ST12_BODY_FLAG_BIT);
       }},
      {0x2d3d10, [&] { put_f32(S12 + ST12_QUERY_VALUE, 2.5f); EXPECT_EQ(call<f32>(0x2d3d10, S12), 2.5f); }},
      {0x2d3e70, [&] {
         put_u32(TABLE21_SELECTED, 0x654000);
         put_f32(0x654000 + ST12_DAMAGE_SCALE, 0.5f);
         put_u32(S12 + LO_HEALTH, 100);
         put_u32(S12 + LO_HEALTH_MAX, 100);
         // With the scale at 0.5 the hit of 8 removes 4, leaving 100 - 4 = 96.
         EXPECT_EQ(call<s32>(0x2d3e70, S12, 0u, 0u, 8, 0u), 4);
         EXPECT_EQ(w(LO_HEALTH), 96u);
       }},
      {0x2d5530, [&] { put_u32(S12 + ST12_TARGET_POINT, 1); call<void>(0x2d5530, S12, 3u); EXPECT_EQ(w(ST12_TARGET_POINT), 0u); }},
      {0x2d5690, [&] { call<void>(0x2d5690, S12, S12_PARTNER); EXPECT_EQ(w(LO_OWNER), S12_PARTNER); call<void>(0x2d5690, S12, 0u); }},
      {0x2d56e0, [&] { put_u32(S12 + LO_MODEL, S12_MODEL); put_f32(S12 + ST12_SPEED, 5.0f); call<void>(0x2d56e0, S12); put_u32(S12 + LO_MODEL, 0); EXPECT_EQ(f(ST12_SPEED), 100.0f); }},
      {0x2d5eb0, [&] { put_u32(S12 + LO_HEALTH, 9); call<void>(0x2d5eb0, S12); EXPECT_EQ(w(LO_HEALTH), 0u); made(S12); }},
      {0x2d5b60, [&] {
         native_args({F(1), F(2), F(3), F(4), F(5)});
         call<void>(0x2d5b60, S12);
         // The last of the five values is enough here, because it arrives in the right field only
         // if the four before it were popped as well.
         EXPECT_EQ(f(ST12_FAR_DISTANCE), 5.0f);
         // Brings the default speeds and distances back. The later profile push expects to save a
         // near speed of 100, not the 1 popped here.
         made(S12);
       }},
      {0x2d5bd0, [&] {
         native_args({0});
         // A nonzero marker makes the null store visible. Offset 0 has to become a null reference
         // and not the address of the stack base.
         put_u32(S12_OUT + 0x100, 0x1234);
         call<void>(0x2d5bd0, S12_OUT + 0x100);
         EXPECT_EQ(get_u32(S12_OUT + 0x100), 0u) << "a null reference";
       }},
      {0x2d5f00, [&] {
         put_u32(SCRIPT_IMAGE, 0x700000);
         const u32 before = get_u32(T5_HEAP_BOTTOM_AT);
         call<void>(0x2d5f00);
         // The entry takes 16 x 12 = 192 bytes from the heap, measured as the movement of the
         // bottom mark.
         EXPECT_EQ(get_u32(T5_HEAP_BOTTOM_AT) - before, 16u * 12);
         // Takes the made-up image address away again so that the later rows do not run with it.
         put_u32(SCRIPT_IMAGE, 0);
       }},
      // flight
      {0x2d3f60, [&] { place(S12, 450, 0, 0); call<void>(0x2d3f60, S12, 0.1f); EXPECT_EQ(f(ST12_TARGET_SPEED), 400.0f); }},
      // the track follower
      {0x2d3d00, [&] { EXPECT_EQ(call<u32>(0x2d3d00, S12), 0u); }},
      {0x2d3d70, [&] { call<void>(0x2d3d70, S12, S12_TRACK); EXPECT_EQ(w(ST12_FOLLOWER + TRKF_TRACK), S12_TRACK); }},
      {0x2d3db0, [&] { put_f32(S12 + ST12_FOLLOWER, 2.0f); call<void>(0x2d3db0, S12, S12_TRACK); EXPECT_EQ(f(ST12_FOLLOWER + TRKF_TIME), 0.0f); }},
      {0x2d3d60, [&] { EXPECT_EQ(call<u32>(0x2d3d60, S12), S12_TRACK); }},
      {0x2d3df0, [&] { EXPECT_EQ(call<u32>(0x2d3df0, S12), S12_TRACK); }},
      {0x2d3ab0, [&] { EXPECT_EQ(guest_function_find(0x2d3ab0), guest_function_find(0x197c30)); EXPECT_EQ(call<u32>(0x2d3ab0, S12 + ST12_FOLLOWER), S12_TRACK); }},
      {0x2d3a80, [&] { EXPECT_EQ(guest_function_find(0x2d3a80), guest_function_find(0x16a420)); call<void>(0x2d3a80, S12 + ST12_FOLLOWER, S12_OUT); EXPECT_EQ(get_mat4(S12 + ST12_FOLLOWER + TRKF_FRAME), m); }},
      {0x2d51c0, [&] { put_u8(S12 + ST12_SPEED_OVERRIDE, 1); call<void>(0x2d51c0, S12, S12_OUT); EXPECT_EQ(b(ST12_SPEED_OVERRIDE), 0); }},
      {0x2d3d20, [&] {
         call<void>(0x2d3d20, S12, S12_OUT + 64);
         // The reversed first row of m has -1 as its second float, which lies 4 bytes into the
         // output. The tolerance leaves room for rounding.
         EXPECT_NEAR(get_f32(S12_OUT + 64 + 4), -1.0f, 1e-5) << "the x row reversed";
       }},
      // the animation event machine
      {0x2d5830, [&] { call<void>(0x2d5830, S12, 4); EXPECT_EQ(b(ST12_PENDING_EVENT), 4); }},
      {0x2d5930, [&] { call<void>(0x2d5930, S12, 205); EXPECT_EQ(b(ST12_PENDING_EVENT), 5); }},
      {0x2d5990, [&] { call<void>(0x2d5990, S12, 7); EXPECT_EQ(b(ST12_ANIM_STATE), 7); EXPECT_EQ(s12_at(S12, ST12_SLOT_PLAY_ANIM).back().a1, 207u); }},
      {0x2d59e0, [&] {
         put_u32(S12 + LO_MODEL, S12_MODEL);
         put_u8(S12 + ST12_ANIM_STARTING, 1);
         // Earlier rows such as the placement reset have called the model too, and their records
         // would spoil the count.
         s12_model_ops.clear();
         call<void>(0x2d59e0, S12, 3, 250, 0, u8(1), -1, 0, 1.0f);
         // A failed ASSERT leaves only this lambda. The remaining rows still run, but the starting
         // flag below would then stay set.
         ASSERT_EQ(s12_model_ops.size(), 1u) << "the model was asked";
         EXPECT_EQ(s12_model_ops[0].slot, MO_SLOT_MAY_START);
         put_u8(S12 + ST12_ANIM_STARTING, 0);
       }},
      {0x2d5720, [&] {
         // Code, size and kind describe the message that moves the pending event on. Event 9 must
         // become the current state and the pending byte must fall back to 0.
         put_u16(MSG + ST12_MSG_CODE, 2);
         put_u16(MSG + ST12_MSG_SIZE, 80);
         put_u32(MSG + ST12_MSG_KIND, 3);
         put_u8(S12 + ST12_PENDING_EVENT, 9);
         call<u32>(0x2d5720, S12, MSG);
         EXPECT_EQ(b(ST12_ANIM_STATE), 9);
         EXPECT_EQ(b(ST12_PENDING_EVENT), 0);
       }},
      // operations for natives and state handlers
      {0x2d4ea0, [&] { call<void>(0x2d4ea0, S12, S12_ANCHOR); EXPECT_EQ(w(ST12_ANCHOR), S12_ANCHOR); }},
      {0x2d4eb0, [&] { EXPECT_EQ(call<u32>(0x2d4eb0, S12), S12_ANCHOR); }},
      {0x2d5410, [&] { call<void>(0x2d5410, S12); EXPECT_EQ(w(ST12_TARGET_POINT), S12 + ST12_ANCHOR_POINT); }},
      {0x2d53e0, [&] { call<void>(0x2d53e0, S12, S12_OUT); EXPECT_EQ(w(ST12_TARGET_POINT), S12 + ST12_FIXED_POINT); }},
      {0x2d5400, [&] { call<void>(0x2d5400, S12); EXPECT_EQ(w(ST12_TARGET_POINT), 0u); }},
      {0x2d5440, [&] { put_u8(S12 + ST12_ANCHOR_REACHED, 1); call<void>(0x2d5440, S12); EXPECT_EQ(b(ST12_ANCHOR_REACHED), 0); }},
      {0x2d55d0, [&] { put_u32(S12 + ST12_TARGET_POINT, 4); call<void>(0x2d55d0, S12); EXPECT_EQ(w(ST12_TARGET_POINT), 0u); }},
      {0x2d5c70, [&] { call<void>(0x2d5c70, S12, 12.0f); EXPECT_EQ(f(ST12_PROX_DISTANCE), 12.0f); EXPECT_EQ(b(ST12_PROX_ARMED), 1); }},
      {0x2d5180, [&] { call<void>(0x2d5180, S12, 33.0f); EXPECT_EQ(f(ST12_OVERRIDE_SPEED), 33.0f); EXPECT_EQ(b(ST12_SPEED_OVERRIDE), 1); }},
      {0x2d5190, [&] { call<void>(0x2d5190, S12); EXPECT_EQ(b(ST12_SPEED_OVERRIDE), 0); }},
      {0x2d5c40, [&] { call<void>(0x2d5c40, S12, 150.0f, 2.0f); EXPECT_EQ(f(ST12_NEAR_SPEED), 150.0f); EXPECT_EQ(f(ST12_SAVED_NEAR_SPEED), 100.0f); }},
      {0x2d52d0, [&] { call<void>(0x2d52d0, S12, 0.5f); EXPECT_EQ(f(ST12_GAUGE), 0.5f); }},
      {0x2d5300, [&] { call<void>(0x2d5300, S12, 0.5f); EXPECT_EQ(f(ST12_GAUGE), 0.25f); }},
      {0x2d5340, [&] { EXPECT_EQ(call<f32>(0x2d5340, S12), 0.25f); }},
      {0x2d5350, [&] { call<void>(0x2d5350, S12); EXPECT_EQ(f(ST12_GAUGE), 0.0f); }},
      {0x2d56b0, [&] { call<void>(0x2d56b0, S12, S12_OUT); EXPECT_EQ(get_mat4(S12 + ST12_TRACK_OFFSET), m); }},
      {0x2d4f10, [&] { call<void>(0x2d4f10, S12, S12_OUT); EXPECT_EQ(get_mat4(S12 + ST12_OFFSET_B), m); }},
      {0x2d5360, [&] { put_mat4(S12 + ST12_MOUNT_MATRIX, m); call<void>(0x2d5360, S12, S12_OUT + 128); EXPECT_EQ(get_mat4(S12_OUT + 128), m); }},
      {0x2d5710, [&] { call<void>(0x2d5710, S12, 0x655000u); EXPECT_EQ(w(ST12_NOTIFY), 0x655000u); put_u32(S12 + ST12_NOTIFY, 0); }},
      {0x2d5be0, [&] { EXPECT_EQ(call<f32>(0x2d5be0, S12), 4.0f); }},
      {0x2d5bf0, [&] { put_f32(S12 + ST12_HANDLER_PARAM2, 61.0f); EXPECT_EQ(call<f32>(0x2d5bf0, S12), 61.0f); }},
      {0x2d5c00, [&] { put_f32(S12 + ST12_HANDLER_PARAM3, 62.0f); EXPECT_EQ(call<f32>(0x2d5c00, S12), 62.0f); }},
      {0x2d5c10, [&] { call<void>(0x2d5c10, S12, 1.5f); EXPECT_EQ(f(ST12_HANDLER_PARAM1), 1.5f); }},
      {0x2d5c20, [&] { call<void>(0x2d5c20, S12, 2.5f); EXPECT_EQ(f(ST12_HANDLER_PARAM2), 2.5f); }},
      {0x2d5c30, [&] { call<void>(0x2d5c30, S12, 3.5f); EXPECT_EQ(f(ST12_HANDLER_PARAM3), 3.5f); }},
      // shared bodies: empty operations, operations that answer 0, the binding's two operations
      {0x2d46d0, [&] { empty_body(0x2d46d0); }},
      {0x2d4f00, [&] { empty_body(0x2d4f00); }},
      {0x2d5a10, [&] { empty_body(0x2d5a10); }},
      {0x2d5680, [&] { zero_body(0x2d5680); }},
      {0x2d65e0, [&] { zero_body(0x2d65e0); }},
      {0x2d65f0, [&] {
         // The first word is an offset added to the object's address and the third is the function
         // to call. The next row calls through the binding with S12, so the function must receive
         // S12 + 8.
         put_words(MEMBER, {8, 0xffffffff, MEMBER_FN});
         EXPECT_EQ(guest_function_find(0x2d65f0), guest_function_find(0x12fab0));
         call<void>(0x2d65f0, BINDING, MEMBER);
         // The function's address ends up 12 bytes into the binding, where the next row's call
         // depends on it.
         EXPECT_EQ(get_u32(BINDING + 12), MEMBER_FN);
       }},
      {0x2d6610, [&] { EXPECT_EQ(guest_function_find(0x2d6610), guest_function_find(0x12fad0)); call<void>(0x2d6610, BINDING, S12); EXPECT_EQ(member_self, S12 + 8); }},
  };
  for (const EntryCase& k : cases) {
    // The address is printed in hexadecimal, as it is written in the table, so a failing row can
    // be found by searching for it.
    SCOPED_TRACE(testing::Message() << std::hex << k.address);
    k.check();
  }
}

}  // namespace st12_registration_test
}  // namespace types5_test
