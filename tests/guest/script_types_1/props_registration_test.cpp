/*
 * Walks one ordered table of guest entry addresses: a row's run step calls its entry through
 * ps2_call, and its check step looks for the effect in guest memory. The rows share that memory
 * and the captured v0 and h, so they form one sequence: a prop is created and its handle kept,
 * moved, given a volume and animated, then a second object at O is constructed, loaded, enabled,
 * disabled and drawn. Moving or dropping a row changes what the later ones start from.
 */
#include <cmath>
#include <functional>

#include "tests/guest/script_types_1/props_fixture.h"

namespace types1_test {
namespace props_registration_test {

constexpr u32 O = 0x1005000, SLOT = 0x1006000, INST = 0x1007000, POS = 0x1008000,
              ANGLES = 0x1008010;

using PropsRegistration = PropsTest;

// Every entry of the prop set and the prop object is reached through ps2_call, each with
// arguments that show its own effect.
TEST_F(PropsRegistration, EveryEntryIsReachedThroughPs2Call) {
  define_kinds({5});
  // Integer arguments go in a0 to a3 and then t0 to t3, the float in f12. Registers without an
  // argument are zeroed, so a value left by the row before cannot pass for one.
  auto inv = [this](u32 at, std::vector<u32> args, f32 f = 0.0f) {
    for (u32 i = 0; i < 8; ++i)
      reg_set_u32(ctx, i < 4 ? R_A0 + i : R_T0 + i - 4, i < args.size() ? args[i] : 0);
    ctx.fpr[12].f = f;
    ps2_call(ctx, at);
    return reg_u32(ctx, R_V0);
  };
  // Captured by reference, so a row reads h when it runs, not when the table is built: the handle
  // stored by 0x15b5b0 is the one later rows pass.
  u32 v0 = 0, h = 0;
  struct Entry {
    u32 address;
    std::function<void()> run;
    std::function<bool()> check;
  };
  const std::vector<Entry> entries = {
      {0x15bc80, [&] { v0 = inv(0x15bc80, {SLOT}); },
       [&] { return v0 == SLOT && get_u32(SLOT) == PMS_VTABLE; }},
      {0x15b320, [&] { put_u32(PROP_NEXT_HANDLE, 9); inv(0x15b320, {}); },
       [&] { return get_u32(PROP_NEXT_HANDLE) == 0 && get_u32(PROP_HANDLES + 12 * 7) == 7; }},
      {0x15b5b0, [&] { h = inv(0x15b5b0, {5}); },
       [&] { return h == 0 && get_u32(PROP_SLOT_COUNT) == 1 && handle_object(0) != 0; }},
      {0x15ba50, [&] {
         // The second component goes in as 2.0 and the check wants 5.0, so the entry has to store
         // the position and raise it by 3.
         put_vec4(POS, {1.0f, 2.0f, 3.0f, 1.0f});
         put_vec4(ANGLES, {0.0f, 0.0f, 0.0f, 0.0f});
         inv(0x15ba50, {0, h, POS, ANGLES});
       },
       [&] { return std::fabs(get_f32(handle_object(0) + GOBJ_POSITION + 4) - 5.0f) < 1e-4f; }},
      {0x15bbf0, [&] { inv(0x15bbf0, {h, 1}); },
       [&] { return get_u32(handle_object(0) + PROP_VOLUME) != 0; }},
      {0x15bb40, [&] { inv(0x15bb40, {h, 0x44}); },
       [&] { return op_count(handle_object(0), PROP_SLOT_SET_LINK) == 1; }},
      {0x15b450, [&] { inv(0x15b450, {}, 0.5f); },
       [&] { return get_u8(PROP_SLOTS + PMS_RESTART) == 0 &&
                    get_u32(get_u32(PROP_SLOTS + PMS_INSTANCE) + MINST_ANIM) == 56; }},
      {0x15b240, [&] { put_u32(SLOT + PMS_INSTANCE, INST); put_u32(SLOT + PMS_LENGTH, 2); inv(0x15b240, {SLOT}); },
       [&] { return get_u32(INST + MINST_LISTENER) == SLOT && get_u32(SLOT + PMS_LENGTH) == 0 &&
                    get_u8(SLOT + PMS_RESTART) == 1; }},
      {0x15b260, [&] { inv(0x15b260, {SLOT, 63}); },
       [&] { return get_u32(SLOT + PMS_PLAYLIST) == 63 && get_u32(SLOT + PMS_LENGTH) == 1; }},
      {0x15b280, [&] {
         const u32 s = PROP_SLOTS;
         // Row 0x15b450 left animation 56 here; clearing it makes the 58 in the check this call's
         // own work.
         put_u32(get_u32(s + PMS_INSTANCE) + MINST_ANIM, 0);
         inv(0x15b280, {s, 0, 1, 3});
       },
       [&] { return get_u32(PROP_SLOTS + PMS_INDEX) == 1 &&
                    get_u32(get_u32(PROP_SLOTS + PMS_INSTANCE) + MINST_ANIM) == 58; }},
      {0x15bca0, [&] { put_u32(O + PROP_VOLUME, 5); v0 = inv(0x15bca0, {O}); },
       [&] { return v0 == O && get_u32(O + GOBJ_VTABLE) == PROP_VTABLE && get_u32(O + PROP_VOLUME) == 0; }},
      {0x15bd00, [&] { inv(0x15bd00, {O, 0, u32(PROP_KEYTABLE_KEY), 5}); },
       [&] { return get_u32(O + PROP_DEF) == props_def(5); }},
      {0x15c050, [&] { put_u32(O + PROP_DEF, 0); inv(0x15c050, {O, props_def(5)}); },
       [&] { return get_u32(O + PROP_DEF) == props_def(5) && get_u32(O + PROP_DRAW_OBJECT) != 0; }},
      {0x15bd80, [&] {
         // The row before has already loaded this definition, so the count restarts at 0 and the 1
         // in the check belongs to this call.
         put_u32(O + PROP_RECORD_COUNT, 0);
         inv(0x15bd80, {O, props_block(5), O + PROP_RECORD_COUNT, O + PROP_RECORDS});
       },
       [&] { return get_u32(O + PROP_RECORD_COUNT) == 1; }},
      {0x15c120, [&] { inv(0x15c120, {O, INST}); },
       [&] { return get_u32(get_u32(O + PROP_DRAW_OBJECT) + MDRAW_INSTANCE) == INST; }},
      {0x15c1d0, [&] { inv(0x15c1d0, {O}); },
       [&] { return get_u8(O + SCRIPTABLE_ENABLED) == 1 && get_u32(O + PROP_VOLUME) != 0; }},
      {0x15c2f0, [&] { inv(0x15c2f0, {O}); },
       [&] { return get_u8(O + SCRIPTABLE_ENABLED) == 0 && get_u32(O + PROP_VOLUME) == 0; }},
      {0x15c130, [&] { prop_enable(ctx, O); inv(0x15c130, {O}); },
       [&] { return get_u32(O + PROP_VOLUME) == 0; }},
      {0x15c180, [&] { put_f32(O + GOBJ_MATRIX + 48, 9.0f); inv(0x15c180, {O}); },
       [&] { return get_f32(O + GOBJ_MATRIX + 48) == 0.0f && get_f32(O + GOBJ_MATRIX) == 1.0f; }},
      {0x15c360, [&] { dtype_frame_begin(ctx); inv(0x15c360, {O, PROPS_VIEW, 0}); },
       [&] { return get_u8(O + PROP_TINTED) == 1 && draws() == 1 && get_u32(DTYPE_VIEW) == PROPS_VIEW; }},
  };
  for (const Entry& e : entries) {
    // A missing function ends the test, since later rows build on this one; a failed check is
    // reported with its address and the walk goes on.
    ASSERT_TRUE(guest_function_exists(e.address)) << std::hex << e.address;
    e.run();
    EXPECT_TRUE(e.check()) << std::hex << e.address;
  }
}

}  // namespace props_registration_test
}  // namespace types1_test
