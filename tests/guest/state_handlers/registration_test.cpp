// Every guest entry of the state-handler library is in the function table and does its own work
// when reached through ps2_call.
#include "guest/effects/effects.h"
#include "guest/script/script.h"
#include "guest/script_natives/script_natives.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_2/link_structure.h"
#include "guest/state_handlers/target_queries.h"
#include "guest/tables/nav_mesh.h"
#include "tests/guest/state_classes_2/effects_plant.h"
#include "tests/guest/state_handlers/handler_fixture.h"

namespace sh_test {
namespace registration_test {

// A to E lie 16 bytes apart, exactly one vector of four floats each. A case that writes a longer
// record at one of them runs on into the next, so set up the later ones again before relying on
// them.
constexpr u32 A = 0x5d0000, B = 0x5d0010, C = 0x5d0020, D = 0x5d0030, E = 0x5d0040;
// W follows E and takes single words that calls write back, such as a surface's number or the item
// hit. From RUNNER on, the records lie 256 bytes apart, because the calls read fields at various
// offsets inside them.
constexpr u32 W = 0x5d0050, RUNNER = 0x5d1000, STATE = 0x5d1100, ENTRIES = 0x5d1200;
constexpr u32 ENTRY = 0x5d1300, M = 0x5d1400, TEXT = 0x5d1500, RUNNER_DEFINITION = 0x5d1600;
constexpr u32 OBJSLOT_ENTRY0 = 0x3997d0;  // the camera director's slot (paths.h names it too)

using Registration = StateHandlerTest;

// The cases share one guest memory and run in table order, and some rest on what an earlier one
// left. The bit set through 0x129640 is what 0x1295f0 then finds, 0x12a700 returns the 77 stored
// by 0x12a6f0, and the side given to O at 0x12cb80 is used by the two comparisons after it. Moving
// or removing a case can therefore break a later one.
TEST_F(Registration, EveryEntryIsReachedThroughPs2Call) {
  const Obj o = large_object(0), x = large_object(1);
  // O's model stands at height 10, one unit above the floor laid at 9. Most of the movement cases
  // start from this position, so their expected numbers depend on both values.
  set_model_position(o, {0, 0, 10, 1});
  put_u32(RUNNER + RUNNER_CURRENT, STATE);
  // The list's first word points to ENTRY. The flag cases pass just the runner and a bit number,
  // so ENTRY is reached through this list, and with a definition of one state the first place is
  // the one in use.
  put_u32(RUNNER + RUNNER_ENTRIES, ENTRIES);
  put_u32(ENTRIES, ENTRY);
  put_u32(RUNNER + RUNNER_DEF, RUNNER_DEFINITION);  // of one state
  put_u32(RUNNER_DEFINITION + DEF_STATE_COUNT, 1);
  // The bit list parser splits its text at these characters, which are read from guest memory and
  // so have to be planted. With a space, "2 3" gives bits 2 and 3: 4 + 8 = 12, the result expected
  // from 0x12a580 and 0x12a600.
  put_string(BIT_LIST_DELIMITERS, " ");
  put_string(TEXT, "2 3");
  floor(9.0f);
  const f32 two_pi = 6.2831855f;
  // Runs an angle wrap in place on the float at A. 4.0 is more than half a turn, so one full turn
  // comes off: 4.0 - 6.2831855 = -2.2831855. The comparison is exact, so the expected value is
  // worked out in f32 too.
  auto wrap_at_a = [&](u32 entry, bool method) {
    put_f32(A, 4.0f);
    // The method form has its object as the first argument, which pushes the pointer to the second
    // place. A zero stands in for the object, as the wrap needs nothing from it.
    if (method) call<void>(entry, 0u, A);
    else call<void>(entry, A);
    EXPECT_EQ(get_f32(A), 4.0f - two_pi);
  };
  // Several of the calls change the step at D in place, cutting or zeroing parts of it. Each case
  // that moves something writes its step again with this rather than reuse what the last one left.
  auto step_at = [&](test::Vec4 v) { put_vec4(D, v); };
  // The address stands beside the work so that the loop below can look it up in the function table
  // before the work calls it. The lambdas capture the locals by reference and must run inside this
  // test.
  const struct {
    u32 address;
    std::function<void()> run;
  } entries[] = {
      {0x129390, [&] { wrap_at_a(0x129390, true); }},
      {0x12a3c0, [&] { wrap_at_a(0x12a3c0, false); }},
      {0x129410, [&] { EXPECT_NEAR(call<f32>(0x129410, 0u, -1.0f, 0.0f), 1.5707964f, 1e-6f); }},
      {0x12a1e0, [&] { EXPECT_NEAR(call<f32>(0x12a1e0, 1.0f, 0.0f), -1.5707964f, 1e-6f); }},
      {0x12a710, [&] {
         // The point lies 4 along -x from O, at the same height. That direction is a positive
         // quarter turn, 1.5707964, in line with the case before, where (1, 0) along +x gives the
         // negative quarter turn.
         put_vec4(A, {-4, 0, 10, 1});
         EXPECT_NEAR(call<f32>(0x12a710, o.o, A), 1.5707964f, 1e-6f);
       }},
      {0x12a440, [&] {
         input_heading = 1.25f;
         EXPECT_EQ(call<f32>(0x12a440, o.o, 0.0f, 1.0f, 1.0f), 1.25f);
       }},
      {0x129640, [&] {
         // The argument is a bit number, not a mask: 3 sets 1 << 3 = 8. The next case asks for the
         // same bit and gets 1 because this one has left it set.
         call<void>(0x129640, 0u, RUNNER, 3u);
         EXPECT_EQ(get_u32(ENTRY + ENTRY_FLAGS), 8u);
       }},
      {0x1295f0, [&] { EXPECT_EQ(call<u32>(0x1295f0, 0u, RUNNER, 3u), 1u); }},
      {0x129680, [&] {
         // The word starts with bits 2 and 3 set, 4 + 8 = 12. Clearing bit 3 must leave 4, which
         // shows that the neighbouring bit is kept.
         put_u32(ENTRY + ENTRY_FLAGS, 12);
         call<void>(0x129680, 0u, RUNNER, 3u);
         EXPECT_EQ(get_u32(ENTRY + ENTRY_FLAGS), 4u);
       }},
      {0x1296d0, [&] {
         // This call takes no bit number and empties the whole word. The 4 left by the case before
         // is what it has to clear, so the zero is not just the start value.
         call<void>(0x1296d0, 0u, RUNNER);
         EXPECT_EQ(get_u32(ENTRY + ENTRY_FLAGS), 0u);
       }},
      {0x1296f0, [&] {
         // The fixture's list of placements grows over the whole test, so it is emptied before the
         // call. Otherwise placements made by earlier cases would be counted as well.
         placed.clear();
         call<void>(0x1296f0, o.o, o.o + LOBJ_VELOCITY, 0.1f);
         EXPECT_EQ(placed.size(), 1u);
       }},
      {0x12a500, [&] {
         // The three components differ so that a swap of axes would show. A + 4 is the y
         // component, for which 2 is expected within a small tolerance.
         put_vec4(o.model + MODEL_ROOT_MOTION, {1, 2, 3, 0});
         call<void>(0x12a500, A, o.o);
         EXPECT_NEAR(get_f32(A + 4), 2.0f, 1e-4f);
         // The motion is put back to zero because the later cases move the same object, and their
         // expected positions include none of it.
         put_vec4(o.model + MODEL_ROOT_MOTION, {0, 0, 0, 0});
       }},
      {0x12a680, [&] {
         // Four equal values show which components are damped: after a full second x and y are
         // exactly 0, while z and w keep their 5.
         put_vec4(A, {5, 5, 5, 5});
         call<void>(0x12a680, A, 1.0f);
         EXPECT_EQ(get_vec4(A), (test::Vec4{0, 0, 5, 5}));
       }},
      {0x12ab50, [&] {
         // The ground item's linked surface crossed by the step: carried by (5, 6, 0).
         world.linked_surface({0.5f, -5, 7, 1}, {0, 10, 0, 0}, {0, 0, 10, 0}, {5, 6, 0, 1}, 13);
         // The surface stands at x = 0.5, from -5 to 5 in y and 7 to 17 in z. O's step from (0, 0,
         // 10) to (1, 0, 10) goes through it, and the shift gives (1 + 5, 0 + 6, 10) = (6, 6, 10).
         world.item_has_portals(true);
         // W is cleared first, so the 13 read back, the number the surface was made with, must
         // have been written by this call.
         put_u32(W, 0);
         step_at({1, 0, 0, 0});
         call<void>(0x12ab50, o.o, D, A, W);
         EXPECT_EQ(get_vec4(A), (test::Vec4{6, 6, 10, 1}));
         EXPECT_EQ(get_u32(W), 13u);
         // The portals are switched off again, because later cases step along +x from the same
         // place and would be carried through the surface too.
         world.item_has_portals(false);
       }},
      {0x12c360, [&] {
         // The step leads from height 10 to 8.5 and so passes the floor at 9, which is why a hit,
         // 1, is expected.
         step_at({0, 0, -1.5f, 0});
         put_u32(E, 0);
         EXPECT_EQ(call<u32>(0x12c360, o.o, A, o.model + MODEL_POSITION, D, B, W, C, E, 0.1f), 1u);
       }},
      {0x12b860, [&] {
         call<void>(0x12b860, o.o, A, A + 4, A + 8);
         EXPECT_EQ(get_u32(A + 4), 12127u);
       }},
      {0x12be80, [&] {
         // The wall faces -x at x = 1.2, while the step ends at x = 1. The centre stops 0.2 short,
         // so the hit comes from the body's extent and not from its path. The wall's normal is
         // returned in B.
         const u32 w = wall({1.2f, 0, 13.05f, 1}, {-1, 0, 0, 0});
         put_vec4(A, {0, 0, 13.05f, 1});
         step_at({1, 0, 0, 0});
         EXPECT_EQ(call<u32>(0x12be80, o.o, A, D, C, B, 0u, 0.5f, 2.0f), 1u);
         EXPECT_EQ(get_vec4(B), (test::Vec4{-1, 0, 0, 0}));
         // The wall consists of two triangles whose items lie 64 bytes apart. Both are sent down
         // to height -50, out of reach, since the cases below step along +x across the place where
         // it stood.
         for (u32 t : {w, w + 64}) world.move(t, {0, 0, -50, 1}, {1, 0, -50, 1}, {0, 1, -50, 1});
       }},
      {0x12b950, [&] {
         put_vec4(A, {0, 0, 13.05f, 1});
         step_at({0, 0, -0.5f, 0});
         EXPECT_EQ(call<u32>(0x12b950, o.o, A, D, W, 0u, 2.0f), 1u);
         EXPECT_EQ(get_u32(W), FLOOR_ITEM);
       }},
      {0x12bc20, [&] {
         // The step would end at 10.5 - 3 = 7.5, below the floor at 9. The call takes out the
         // whole downward part of D; it does not shorten it to the 1.5 that is left above the
         // floor.
         put_vec4(A, {0, 0, 10.5f, 1});
         step_at({0, 0, -3, 0});
         EXPECT_EQ(call<u32>(0x12bc20, o.o, A, D), 1u);
         EXPECT_EQ(get_f32(D + 8), 0.0f);
       }},
      {0x12acb0, [&] {
         add_component(o.o, COMPONENT_KEY_MOVER);
         // X stands 1 away along +x. O's own step is zero, so the -0.5 that appears in D is purely
         // the push away from X.
         put_vec4(x.o + LOBJ_POSITION, {1, 0, 10, 1});
         scanned({x.o});
         step_at({0, 0, 0, 0});
         EXPECT_EQ(call<u32>(0x12acb0, o.o, o.model + MODEL_POSITION, D), 1u);
         EXPECT_EQ(get_f32(D), -0.5f);
         // X is taken out of the scan again. The cases after this one use the same scan at the
         // same place and would otherwise find it.
         world.clear_bodies();
       }},
      {0x12b240, [&] {
         // A link structure about the mover that neither blocks nor deforms: no correction.
         constexpr u32 STRUCTURE = 0x5d2000;
         put_u8(STRUCTURE + guest::ST27_BLOCK, 0);
         put_u8(STRUCTURE + guest::ST27_DEFORM, 0);
         world.scanned(STRUCTURE, {0, 0, 10, 1}, MASK_PUSH_BODIES);
         step_at({1, 0, 0, 0});
         EXPECT_EQ(call<u32>(0x12b240, o.o, A, D, 0.1f), 0u);
         EXPECT_EQ(get_vec4(D), (test::Vec4{1, 0, 0, 0}));
         world.clear_bodies();
       }},
      {0x12b370, [&] {
         const Obj p = large_object(2, CLASS_CONTROLLED_OBJECT);
         const Obj q = large_object(3, CLASS_CONTROLLED_OBJECT);
         registry_slot(0, p.o, 1);
         registry_slot(1, q.o, 1);
         registry_active_count(2);
         put_u8(0x399180, 1);
         // This is the limit that the step of 20 meets. It is cut to 0.999 * 10, a little inside
         // the limit, and the call returns 1 to report the change. The product is compared bit for
         // bit, so it has to be formed in f32 in the same way.
         put_f32(0x39917c, 10.0f);
         put_vec4(A, {0, 0, 0, 1});
         step_at({20, 0, 0, 0});
         EXPECT_EQ(call<u32>(0x12b370, p.o, A, D), 1u);
         EXPECT_TRUE(same_bits(get_f32(D), 0.999f * 10.0f));
         // The count goes back to zero so that the two controlled objects planted here are not
         // taken as active by the later cases.
         registry_active_count(0);
       }},
      {0x12b540, [&] {
         put_u32(OBJSLOT_ENTRY0, 0);  // no camera director: no bounds
         step_at({50, 0, 0, 0});
         EXPECT_EQ(call<u32>(0x12b540, o.o, A, D), 0u);
         EXPECT_EQ(get_f32(D), 50.0f);
       }},
      {0x12bd20, [&] {
         constexpr u32 ENTITY = 0x5d5000, BODY = 0x5d5100;
         // The body is reached in three hops: the entity names its owner X, X carries the rigid
         // component, and the component points to BODY. Leaving out one link would stop the call
         // short of the value checked.
         put_u32(ENTITY + ENTITY_OWNER, x.o);
         put_u32(add_component(x.o, COMPONENT_KEY_RIGID) + RIGID_BODY, BODY);
         put_f32(BODY, 1.0f);
         // A step of 1 within 0.5 seconds is a speed of 1 / 0.5 = 2, the value expected in the
         // body at offset 208. The call still returns 0.
         step_at({1, 0, 0, 0});
         EXPECT_EQ(call<u32>(0x12bd20, o.o, A, ENTITY, D, 0.5f), 0u);
         EXPECT_EQ(get_f32(BODY + 208), 2.0f);
       }},
      {0x129db0, [&] {
         placed.clear();
         call<void>(0x129db0, o.o, x.o, 0.1f);
         EXPECT_EQ(placed.size(), 2u);
       }},
      {0x12c7c0, [&] {
         // The last two arguments do not travel in registers but in the caller's argument area, at
         // the stack pointer and 8 bytes above it: first where the hit goes, then where the
         // contact byte goes.
         put_u32(reg_u32(ctx, R_SP), C);
         put_u32(reg_u32(ctx, R_SP) + 8, E);
         // The 9 is a value the call would not leave behind, so the 0 read afterwards shows that
         // the contact byte is written even when nothing is met.
         put_u8(E, 9);
         call<u32>(0x12c7c0, o.o, x.o, 0u, 0u, A, B, D, W, 0.1f);
         EXPECT_EQ(get_u8(E), 0u);
       }},
      {0x12a040, [&] {
         put_u32(0x5d4000 + 8, CLASS_LIFT_BODY);
         put_u32(0x5d4000 + LIFT_KIND, 3);
         world.scanned(0x5d4000, {0, 0, 10, 1}, MASK_LIFTS);
         put_vec4(A, {0, 0, 0, 0});
         EXPECT_EQ(call<u32>(0x12a040, o.o, 0u, A, 0.5f), 0u);
         EXPECT_EQ(get_f32(A + 8), 64.0f);
         world.clear_bodies();
       }},
      {0x12a580, [&] { EXPECT_EQ(call<u32>(0x12a580, TEXT), 12u); }},
      {0x12a600, [&] { EXPECT_EQ(call<u32>(0x12a600, TEXT), 12u); }},
      {0x12a6f0, [&] {
         call<void>(0x12a6f0, 77u);
         EXPECT_EQ(get_u32(HANDLER_GLOBAL), 77u);
       }},
      {0x12a700, [&] { EXPECT_EQ(call<u32>(0x12a700), 77u); }},
      {0x12a960, [&] {
         // The positions are 5 apart, yet 3 is expected: the result is 2 less than the distance
         // between them, so callers must not take it for the plain distance.
         put_vec4(o.o + LOBJ_POSITION, {0, 0, 0, 1});
         put_vec4(x.o + LOBJ_POSITION, {0, 5, 0, 1});
         EXPECT_EQ(call<f32>(0x12a960, o.o, x.o), 3.0f);
       }},
      {0x12aa30, [&] {
         // The controller's main machine is in its only state, a path ride's (560 bytes).
         put_u32(o.o + LOBJ_CONTROLLER, 0x5d3000);
         // The definition of one state is shared with the first runner. It makes the first word of
         // the entry list the one that belongs to the current state, and the matrix is copied from
         // that entry to M.
         put_u32(0x5d3000 + BCTL_RUNNER + RUNNER_DEF, RUNNER_DEFINITION);
         put_u32(0x5d3000 + BCTL_RUNNER + RUNNER_CURRENT, 0x5d3100);
         put_u32(0x5d3000 + BCTL_RUNNER + RUNNER_ENTRIES, 0x5d3200);
         put_u32(0x5d3200, 0x5d3400);
         put_u32(0x5d3400, 0x396880);
         put_f32(0x5d3400 + NODE_MATRIX, 6.0f);
         call<void>(0x12aa30, M, o.o);
         EXPECT_EQ(get_f32(M), 6.0f);
       }},
      {0x12aa70, [&] {
         // An identity matrix replaces the one the case before copied here, so the point needs no
         // turning or shifting. Its 0.5 along x lies within the extent of 1 held in B, and the
         // answer is 1.
         put_mat4(M, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
         put_vec4(B, {1, 1, 1, 0});
         put_vec4(A, {0.5f, 0, 0, 1});
         EXPECT_EQ(call<u32>(0x12aa70, A, M, B, 0.0f), 1u);
       }},
      {0x129d80, [&] {
         put_u32(C + MODEL_HEADING_RECORD, o.o);
         call<void>(0x129d80, C, A);
         EXPECT_EQ(last(op(52)).a[0], o.o);
       }},
      {0x129da0, [&] {
         put_f32(o.o + LOBJ_F2208, 1.5f);
         EXPECT_EQ(call<f32>(0x129da0, o.o), 1.5f);
       }},
      {0x12b210, [&] {
         put_u8(o.o + LOBJ_FLAGS488, 8);
         EXPECT_EQ(call<u32>(0x12b210, o.o), 1u);
         // The flag is cleared again because the byte belongs to O, which the remaining cases go
         // on using.
         put_u8(o.o + LOBJ_FLAGS488, 0);
       }},
      {0x12cab0, [&] { EXPECT_EQ(call<u32>(0x12cab0, 0u), 0x35b380u); }},
      {0x12e500, [&] {
         // Kind 0 selects the first word of this table, and that word is a guest code address, so
         // it has to be planted before the call. The first word of the handler that comes back
         // tells which class was built.
         put_u32(HANDLER_KIND_TABLE, 0x12e5f4);
         put_u32(STATE + STATE_KIND, 0);
         const u32 h = call<u32>(0x12e500, STATE);
         EXPECT_EQ(get_u32(h), 0x392d68u);
       }},
      {0x12cb80, [&] {
         put_u32(o.def + LDEF_SIDE, 1);
         EXPECT_EQ(call<s32>(0x12cb80, o.o), 1);
       }},
      {0x12cc70, [&] {
         put_u32(x.def + LDEF_SIDE, 0);
         EXPECT_EQ(call<u32>(0x12cc70, o.o, x.o), 0u);  // sides 1 and 0
       }},
      {0x12ccd0, [&] {
         EXPECT_EQ(call<u32>(0x12ccd0, o.o, x.o), 0u);
         // With sides 1 and 0 the answer was 0; giving X side 1 as well turns it to 1. Both
         // outcomes are tested, since a call that returned a constant would pass either one alone.
         put_u32(x.def + LDEF_SIDE, 1);
         EXPECT_EQ(call<u32>(0x12ccd0, o.o, x.o), 1u);
       }},
      {0x12cd30, [&] { EXPECT_EQ(call<u32>(0x12cd30, 2, 3), 1u); }},
      {0x12cdb0, [&] { EXPECT_EQ(call<u32>(0x12cdb0, 4u, 4u), 1u); }},
  };
  for (const auto& e : entries) {
    // Many checks sit in shared helpers, where the source position does not tell which entry
    // failed. The trace adds the guest address, in hex as in the table.
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    // A missing entry ends the whole test here, before its work would call the address. Going on
    // would mean little, as later cases may need what this one leaves.
    ASSERT_NE(guest_function_find(e.address), nullptr);
    e.run();
  }
}

}  // namespace registration_test
}  // namespace sh_test

namespace sh_test {
namespace registration_test {

// The controller, its runner, the order object, the tables and lists, the object queries and
// the handler classes of the clip, flag and steering states.
TEST_F(Registration, ControllerAndHandlerEntriesAreReachedThroughPs2Call) {
  const Obj o = large_object(0), x = large_object(1);
  constexpr u32 CTL = 0x5d2000, ORDER = 0x5d3000, LIST = 0x5d3400, P = 0x5d3800;
  constexpr u32 STATE_REC = 0x5d3900, ENTRY_ARRAY = 0x5d3a00, DATA = 0x5d3b00;
  // The runner is embedded in the controller, so its address is an offset from CTL and not a
  // pointer read from it. What a case writes to the one record is seen through the other.
  const u32 runner = CTL + BCTL_RUNNER;
  put_u32(o.o + LOBJ_CONTROLLER, CTL);
  put_u32(CTL + BCTL_OWNER, o.o);
  put_u32(runner + RUNNER_OWNER, o.o);
  // The handler cases below pass 0 for their object and give only the runner. Their data is found
  // through this current state and the entry array, whose first word is P, so both must be intact
  // whenever such a case runs.
  put_u32(runner + RUNNER_CURRENT, STATE_REC);
  put_u32(runner + RUNNER_ENTRIES, ENTRY_ARRAY);
  put_u32(ENTRY_ARRAY, P);
  put_u32(runner + CRUN_FLAGS, 0x5d3c00);
  // A second operation table, used while the controller cases run. Its slots are filled with
  // logged stubs one by one, so a case can check which runner operation the controller calls.
  constexpr u32 VT_CTL_TEST = 0x5d4000;
  put_u32(runner + RUNNER_DEF, 0x5d3e00);  // of one state
  put_u32(0x5d3e00 + DEF_STATE_COUNT, 1);
  put_u32(0x5d3e00 + DEF_HANDLERS, 0x5d3e80);
  put_u32(0x394cd0 + 8, 0x1aeee0);  // the base runner's reset
  const u32 crun_ops[] = {0x12ea90, 0x12eb00, 0x12eb80, 0x12ebc0, 0x12ebd0, 0x12ee60, 0x12efd0};
  // The seven operations fill consecutive words from offset 8 up to 8 + 4 * 6 = 32, so their order
  // in the array decides which slot each gets. Calls that go through the runner's table then land
  // on the real entries.
  for (u32 i = 0; i < 7; ++i) put_u32(VT_CONTROLLER_RUNNER + 8 + 4 * i, crun_ops[i]);
  // The controller's condition byte array.
  constexpr u32 CONDITIONS = 0x5d6000, SCRIPTX = 0x5d6800, NAME = 0x5d6a00;
  put_u32(CTL + BCTL_CONDITIONS, CONDITIONS);
  // The count bounds the array for guest code, which reads 0 for an index past the end. It must
  // stay above the indices used here.
  put_u32(CONDITIONS + guest::FLAGS_COUNT, 200);
  // Reads the byte straight from memory, without the guest's own lookup, so the checks do not
  // depend on the code under test.
  auto condition = [&](u32 i) { return get_u8(CONDITIONS + guest::FLAGS_BYTES + i); };
  const struct {
    u32 address;
    std::function<void()> run;
  } entries[] = {
      // the order object
      {0x12f1a0, [&] { call<void>(0x12f1a0, ORDER); EXPECT_EQ(get_u32(ORDER + ST16_MODE), 0xffffffffu); }},
      {0x12f200, [&] { call<void>(0x12f200, o.o); EXPECT_EQ(last(op(12)).a[0], o.o); }},
      {0x12f290, [&] { EXPECT_EQ(call<u32>(0x12f290, ORDER), 0u); }},
      {0x12f260, [&] { EXPECT_EQ(call<u32>(0x12f260, ORDER), ORDER); }},
      {0x12f2b0, [&] { script_args({0}); call<void>(0x12f2b0, o.o); EXPECT_EQ(last(op(56)).a[0], o.o); }},
      {0x12f2f0, [&] { put_u32(ORDER + ST16_END_OBJECT, 9); script_args({0}); call<void>(0x12f2f0, ORDER); EXPECT_EQ(get_u32(ORDER + ST16_END_OBJECT), 0u); }},
      {0x12f320, [&] { script_args({f32_bits(2.0f)}); call<void>(0x12f320, ORDER); EXPECT_EQ(get_f32(ORDER + ST16_DURATION), 2.0f); }},
      {0x12f330, [&] { script_args({6}); call<void>(0x12f330, ORDER); EXPECT_EQ(get_u32(ORDER + ST16_WORD220), 6u); }},
      {0x12f340, [&] { script_args({0}); call<void>(0x12f340, ORDER); EXPECT_EQ(get_u32(ORDER + ST16_TARGET), 0u); }},
      {0x12f350, [&] { script_args({8}); call<void>(0x12f350, ORDER); EXPECT_EQ(get_u32(ORDER + ST16_COUNT_LIMIT), 8u); }},
      {0x12f360, [&] { script_args({1}); call<void>(0x12f360, ORDER); EXPECT_EQ(get_u8(ORDER + ST16_FLAG), 1u); }},
      {0x12f370, [&] { script_args({5}); call<void>(0x12f370, ORDER); EXPECT_EQ(get_u32(ORDER + ST16_WORD236), 5u); }},
      {0x12f380, [&] { script_args({0}); call<void>(0x12f380, ORDER); EXPECT_EQ(get_u32(0x399e8c), 0u); }},
      {0x12f4c0, [&] { const u32 free = get_u32(HEAP_ARENA_FREE); call<void>(0x12f4c0); EXPECT_EQ(get_u32(HEAP_ARENA_FREE), free); }},
      // the controller
      {0x12d2d0, [&] { put_u32(VT_CTL_TEST + 8, 0x01f90008); stub(0x01f90008); put_u32(runner, VT_CTL_TEST);
                       call<void>(0x12d2d0, CTL); EXPECT_EQ(get_u32(CTL + BCTL_OWNER), 0u);
                       // The call has just cleared the owner, which is what it is checked for.
                       // Later controller cases still need to get from the controller to O, so the
                       // link is put back.
                       put_u32(CTL + BCTL_OWNER, o.o); }},
      {0x12d330, [&] { put_u32(o.o + LOBJ_RESOURCES, 0); call<void>(0x12d330, CTL); EXPECT_EQ(get_u32(runner + RUNNER_CONDITIONS), 0u); }},
      {0x12d200, [&] { call<void>(0x12d200, 0x5d5000u, x.o); EXPECT_EQ(get_u32(0x5d5000 + BCTL_OWNER), x.o); }},
      {0x12d6b0, [&] { registry_slot(0, o.o, 1); put_u32(CTL + BCTL_CONDITIONS, CONDITIONS); call<void>(0x12d6b0, CTL);
                       // O was put into registry slot 0 just before the call, and the condition
                       // byte follows from that. The case for 0x12d6a0 starts from this 1 and
                       // brings it back to 0 by passing 0.
                       EXPECT_EQ(condition(COND_PLAYER), 1u); }},
      {0x12dac0, [&] { put_u32(VT_CTL_TEST + 20, 0x01f90014); stub(0x01f90014); put_u32(VT_CTL_TEST + 24, 0x01f90018); stub(0x01f90018);
                       // Two slots are stubbed, at offsets 20 and 24, and the one at 24 must be
                       // called exactly once. The stub at 20 stays in place and serves the next
                       // case, which clears the log and counts calls to it.
                       call<void>(0x12dac0, CTL, 0.5f); EXPECT_EQ(count(0x01f90018), 1u); }},
      {0x12d580, [&] { log.clear(); call<void>(0x12d580, CTL, 0.5f); EXPECT_EQ(count(0x01f90014), 1u); }},
      {0x12d5f0, [&] { put_u32(VT_CTL_TEST + 28, 0x01f9001c); stub(0x01f9001c); call<void>(0x12d5f0, CTL); EXPECT_EQ(last(0x01f9001c).a[0], runner); }},
      {0x12d610, [&] { call<void>(0x12d610, CTL); EXPECT_EQ(get_u32(CTL + BCTL_LISTENER), 0u); }},
      {0x12d6a0, [&] { put_u32(CTL + BCTL_CONDITIONS, CONDITIONS); call<void>(0x12d6a0, CTL, 0u);
                       EXPECT_EQ(condition(COND_PLAYER), 0u); }},
      {0x12dba0, [&] { put_u32(CTL + BCTL_SUB_RUNNERS, 0x5d3d00); call<void>(0x12dba0, CTL, 0); EXPECT_EQ(get_u32(o.o + LOBJ_SUB_RUNNER), 0u); }},
      {0x12dc00, [&] { call<void>(0x12dc00, CTL, ORDER); EXPECT_EQ(get_u32(CTL + BCTL_ORDER), ORDER); }},
      {0x12dc70, [&] { call<void>(0x12dc70, CTL, x.o, 1u, 1.0f, 2.0f); EXPECT_EQ(get_u32(CTL + BCTL_AREA_CENTRE), x.o); }},
      // the runner
      {0x12f0c0, [&] { put_u32(runner, VT_CONTROLLER_RUNNER); call<void>(0x12f0c0, runner, STATE_REC); EXPECT_EQ(get_u32(runner + CRUN_DEPTH), 1u); }},
      {0x12f0f0, [&] { EXPECT_EQ(call<u32>(0x12f0f0, runner), STATE_REC); }},
      {0x12f120, [&] { call<void>(0x12f120, runner, 0, 2u); EXPECT_EQ(get_u8(0x5d3c00), 4u); }},
      {0x12f180, [&] { EXPECT_EQ(call<u32>(0x12f180, runner, 0, 2u), 1u); }},
      {0x12f150, [&] { call<void>(0x12f150, runner, 0, 2u); EXPECT_EQ(get_u8(0x5d3c00), 0u); }},
      {0x12ebc0, [&] { EXPECT_EQ(call<s32>(0x12ebc0, runner, 0.1f), 0); }},  // no definition
      {0x12ebd0, [&] { EXPECT_EQ(call<s32>(0x12ebd0, runner), -1); }},
      {0x12ee60, [&] { put_u32(runner + RUNNER_PENDING, 0); call<void>(0x12ee60, runner); EXPECT_EQ(get_u32(runner + RUNNER_CURRENT), STATE_REC); }},
      {0x12efd0, [&] { call<void>(0x12efd0, runner, 0u); EXPECT_EQ(count(op(32)), 0u); }},  // no handler table
      {0x12ea90, [&] { call<void>(0x12ea90, runner); EXPECT_EQ(get_u32(runner + CRUN_FLAGS), 0u); }},
      {0x12eb80, [&] { put_u32(runner + RUNNER_DEF, 0x5d3e00); put_u32(0x5d3e00 + DEF_STATES, 0x5d3f00); put_u32(0x5d3f00, STATE_REC);
                       // The state is given by its index: 0 leads through the definition's state
                       // list to STATE_REC. Entering it brings the depth to 1.
                       call<void>(0x12eb80, runner, 0u); EXPECT_EQ(get_u32(runner + CRUN_DEPTH), 1u); }},
      {0x12eb00, [&] { put_u32(0x5d3e00 + DEF_STATE_COUNT, 0); call<void>(0x12eb00, runner, 0x5d3e00u, 0u);
                       EXPECT_EQ(get_u32(runner + RUNNER_DEF), 0x5d3e00u);
                       // The count was 0 just for this call, so the definition could be attached
                       // without any states. The later cases rely on a definition of one state.
                       put_u32(0x5d3e00 + DEF_STATE_COUNT, 1);
                       // Attaching a definition also concerns the runner's entries, so the array
                       // that leads to P is put back. Without it the handler cases further down
                       // would not find their data.
                       put_u32(runner + RUNNER_ENTRIES, ENTRY_ARRAY); }},
      // tables and lists
      {0x12dc90, [&] { EXPECT_EQ(call<u32>(0x12dc90, CTL, 0), 0u); }},
      {0x12ddb0, [&] { EXPECT_EQ(call<u32>(0x12ddb0, CTL, 0), 0u); }},
      {0x12ded0, [&] { EXPECT_EQ(call<u32>(0x12ded0, CTL, 0, 5u), 0u); }},
      {0x12e010, [&] { EXPECT_EQ(call<f32>(0x12e010, CTL, 1, 0), -1.0f); }},
      {0x12e1a0, [&] { call<void>(0x12e1a0, CTL, 42u, 1u); EXPECT_EQ(get_u32(CTL + BCTL_DENY), 1u); }},
      {0x12e2c0, [&] { EXPECT_EQ(call<u32>(0x12e2c0, CTL, 1u, 42u), 1u); }},
      {0x12e360, [&] { EXPECT_EQ(call<s32>(0x12e360, CTL, 1u), 1); }},
      {0x12e3a0, [&] { EXPECT_EQ(call<u32>(0x12e3a0, CTL, 1u, 0), 42u); }},
      {0x12e0a0, [&] { put_u32(x.o + LOBJ_SCRIPT_INSTANCE, 42); EXPECT_EQ(call<u32>(0x12e0a0, CTL, x.o), 0u); }},
      {0x12e210, [&] { call<void>(0x12e210, CTL, 42u, 1u); EXPECT_EQ(get_u32(CTL + BCTL_DENY), 0u); }},
      {0x12e280, [&] { put_u32(CTL + BCTL_ALLOW, 3); call<void>(0x12e280, CTL, 0u); EXPECT_EQ(get_u32(CTL + BCTL_ALLOW), 0u); }},
      {0x12e3f0, [&] { EXPECT_EQ(call<u32>(0x12e3f0, LIST, 7u), 1u); }},
      {0x12e460, [&] { EXPECT_EQ(call<u32>(0x12e460, LIST, 7u), 1u); }},
      {0x12e4a0, [&] { call<void>(0x12e4a0, LIST, 7u); EXPECT_EQ(get_u32(LIST), 0u); }},
      // object queries
      {0x12ce30, [&] {
         // X, 2 away, found by the scan, hears the named event through its controller's script.
         put_vec4(o.o + LOBJ_POSITION, {0, 0, 0, 1});
         put_vec4(x.o + LOBJ_POSITION, {2, 0, 0, 1});
         // X can hear the event just through this chain: X to its controller, the controller to
         // the script, and the script to the function of that name.
         put_u32(x.o + LOBJ_CONTROLLER, 0x5d5800);
         put_u32(0x5d5800 + BCTL_SCRIPT, SCRIPTX);
         put_string(NAME, "Ev");
         // The script counts the calls of "Ev" in its global 0. The check for 1 therefore also
         // rules out that the event is delivered twice.
         const test::ScriptImage img = counting_script(SCRIPTX, {{"Ev", 0}}, 4);
         scanned({x.o});
         call<void>(0x12ce30, o.o, NAME, 0u, 0u, 0u, 3.0f, 2.0f);
         EXPECT_EQ(script_global(img, 0), 1u);
         world.clear_bodies();
         // X loses its controller again, so the queries and events of later cases do not run into
         // the counting script.
         put_u32(x.o + LOBJ_CONTROLLER, 0);
       }},
      {0x12d090, [&] { put_u32(0x5d3c80, 5); EXPECT_EQ(call<u32>(0x12d090, o.o, 9u, 0u, 0x5d3c80u, 0u), 0u); EXPECT_EQ(get_u32(0x5d3c80), 0u); }},
      {0x12cac0, [&] { call<void>(0x12cac0); EXPECT_EQ(guest::res_is_loaded(ctx), 0u); }},
      {0x12cdc0, [&] { EXPECT_EQ(call<f32>(0x12cdc0, 3.5f), 3.5f - 6.2831855f); }},
      // shared members, descriptor getters, the chain
      {0x130550, [&] { put_f32(o.o + LOBJ_VELOCITY, 5.0f); call<s32>(0x130550, 0u, runner, 1.0f); EXPECT_EQ(get_f32(o.o + LOBJ_VELOCITY), 0.0f); }},
      {0x130a00, [&] { EXPECT_EQ(call<s32>(0x130a00, 0u, runner, 0.0f), -1); }},
      {0x131900, [&] { EXPECT_EQ(call<s32>(0x131900, 0u, runner, 0.0f), -1); }},
      {0x131ad0, [&] { EXPECT_EQ(call<s32>(0x131ad0, 0u, runner, 0.0f), -1); }},
      {0x12fd30, [&] { placed.clear(); call<s32>(0x12fd30, 0u, runner, 0.1f); EXPECT_EQ(placed.size(), 1u); }},
      {0x130190, [&] { placed.clear(); call<s32>(0x130190, 0u, runner, 0.1f); EXPECT_EQ(placed.size(), 1u); }},
      {0x130580, [&] { placed.clear(); call<s32>(0x130580, 0u, runner, 0.1f); EXPECT_EQ(placed.size(), 1u); }},
      {0x131750, [&] { placed.clear(); call<s32>(0x131750, 0u, runner, 0.1f); EXPECT_EQ(placed.size(), 1u); }},
      {0x12feb0, [&] { EXPECT_EQ(call<u32>(0x12feb0, P), 0x3690e8u); }},
      {0x1304d0, [&] { EXPECT_EQ(call<u32>(0x1304d0, P), 0x3690f8u); }},
      {0x130680, [&] { EXPECT_EQ(call<u32>(0x130680, P), 0x369110u); }},
      {0x131180, [&] { EXPECT_EQ(call<u32>(0x131180, P), 0x369128u); }},
      {0x131860, [&] { EXPECT_EQ(call<u32>(0x131860, P), 0x369138u); }},
      {0x131a20, [&] { EXPECT_EQ(call<u32>(0x131a20, P), 0x369148u); }},
      {0x131bc0, [&] { EXPECT_EQ(call<u32>(0x131bc0, P), 0x369160u); }},
      {0x1300a0, [&] { EXPECT_EQ(call<u32>(0x1300a0, o.o), o.o + LOBJ_INPUT); }},
      {0x12fab0, [&] { put_words(DATA, {1, 2, 3}); call<void>(0x12fab0, LIST, DATA); EXPECT_EQ(get_u32(LIST + 12), 3u); }},
      // the handler classes
      {0x1305c0, [&] { state_data(STATE_REC, DATA, {7, 1, f32_bits(1.0f), 2}); EXPECT_EQ(call<u32>(0x1305c0, P, STATE_REC), 1u); }},
      {0x1304e0, [&] {
         put_u32(runner + RUNNER_CURRENT, STATE_REC);  // entered in a state, as its runner enters it
         call<s32>(0x1304e0, 0u, runner);
         // The 7 is the first word of the state data that the case before read into P. This case
         // writes no data itself and has to stay directly after that one.
         EXPECT_EQ(last(op(124)).a[1], 7u);
       }},
      {0x131990, [&] { state_data(STATE_REC, DATA, {}); EXPECT_EQ(call<u32>(0x131990, P, STATE_REC), 0u); EXPECT_EQ(get_f32(P + FLAGSET_VALUE), 1.5f); }},
      {0x131870, [&] { call<s32>(0x131870, 0u, runner); EXPECT_EQ(last(op(168)).f[0], 1.5f); }},
      {0x131930, [&] { placed.clear(); call<s32>(0x131930, 0u, runner, 0.1f); EXPECT_EQ(placed.size(), 1u); }},
      {0x131b20, [&] { state_data(STATE_REC, DATA, {4, 0, f32_bits(1.0f)}); EXPECT_EQ(call<u32>(0x131b20, P, STATE_REC), 1u); }},
      {0x131a30, [&] { put_u32(o.o + LOBJ_SCRIPT_INSTANCE, 0); call<s32>(0x131a30, 0u, runner); EXPECT_EQ(last(op(124)).a[1], 4u); }},
      {0x12fd60, [&] { put_u32(P + CLIPCYCLE_INDEX, 3); call<void>(0x12fd60, 0u, runner, 1); EXPECT_EQ(get_u32(P + CLIPCYCLE_INDEX), 3u); }},
      {0x12faf0, [&] { call<s32>(0x12faf0, 0u, runner); EXPECT_EQ(get_u8(o.o + guest::GOBJ_ROTATION_LOCK), 1u); }},
      {0x12fbf0, [&] { call<s32>(0x12fbf0, 0u, runner); EXPECT_EQ(last(op(52)).a[0], o.o); }},
      {0x12fca0, [&] { put_f32(o.o + LOBJ_VELOCITY, 5.0f); call<s32>(0x12fca0, 0u, runner, 1.0f); EXPECT_EQ(get_f32(o.o + LOBJ_VELOCITY), 0.0f); }},
      {0x1303c0, [&] { state_data(STATE_REC, DATA, {2, 0, f32_bits(1.0f)}); EXPECT_EQ(call<u32>(0x1303c0, P, STATE_REC), 0u); EXPECT_EQ(get_f32(P + STEER_CLIP_ARG), -1.0f); }},
      {0x12fec0, [&] { call<s32>(0x12fec0, 0u, runner); EXPECT_EQ(last(op(124)).a[2], 0xffffffffu); }},
      {0x12ffd0, [&] { put_f32(o.o + LOBJ_VELOCITY, 5.0f); call<s32>(0x12ffd0, 0u, runner, 1.0f); EXPECT_EQ(get_f32(o.o + LOBJ_VELOCITY), 0.0f); }},
      {0x130220, [&] { log.clear(); put_u8(o.o + guest::GOBJ_ROTATION_LOCK, 0); call<void>(0x130220, 0u, runner, 0.0f, 0.0f, 0.0f, 0.1f); EXPECT_EQ(count(op(52)), 1u); }},
      {0x1301c0, [&] { call<s32>(0x1301c0, 0u, runner); EXPECT_EQ(get_u32(o.o + LOBJ_PROFILE), 0u); EXPECT_EQ(count(op(212)), 1u); }},
  };
  for (const auto& e : entries) {
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    ASSERT_NE(guest_function_find(e.address), nullptr);
    e.run();
  }
  // These seven entries do the same job as 0x12fab0 above: they copy three words behind the first
  // word of the target. The 4 at the start of DATA thus arrives at LIST + 4, as there the third
  // word arrived at LIST + 12.
  for (u32 a : {0x139dc0u, 0x157740u, 0x158fa0u, 0x15a110u, 0x15ac00u, 0x15dd50u, 0x15e080u}) {
    put_words(DATA, {4, 5, 6});
    call<void>(a, LIST, DATA);
    EXPECT_EQ(get_u32(LIST + 4), 4u) << std::hex << a;
  }
}

}  // namespace registration_test
}  // namespace sh_test

namespace sh_test {
namespace handler_registration_test {

// Adds nothing to the Handlers fixture and just gives this suite its own name; o, P, RUNNER and
// the helper functions come from the base.
class HandlerRegistration : public Handlers {};

// The handler classes of the contact, jump, tracking, clip, lunge, locomotion and order states.
TEST_F(HandlerRegistration, StateHandlerEntriesAreReachedThroughPs2Call) {
  const Obj x = large_object(1);
  constexpr u32 OUT = 0x5d6000, PROFILE = 0x5d6100, QUERY = 0x5d6200, CTL = 0x5d6300;
  constexpr u32 ORDER = 0x5d6400, FX_OPS = 0x01f50000, ANGLES = 0x5d6800;
  registry_slot(0, x.o, 0);
  // The handle registry with one effect object (its table of quiet stand-ins, game data).
  for (u32 slot = 0; slot < 80; slot += 4) stub(FX_OPS + slot);
  // The effect number 9 planted here is the one the tracking case later creates a handle for. The
  // stubs for its operations are set first, so that creating and stopping the effect can call
  // them.
  sc2_test::plant_effects(ctx, FX_OPS, {9}, 1);
  // The lunge's scan and the target query's owner tables.
  put_f32(LUNGE_RADIUS, 10.0f);
  // The lunge's entry reads its reach from these guest globals, so they have to hold something
  // before its scan. With a radius of 10 and a height of 4, X at (3, 0, 0) is found.
  put_f32(LUNGE_HEIGHT, 4.0f);
  for (u32 slot : {guest::LOBJ_SLOT_ACCEPT, guest::LOBJ_SLOT_PREFERRED}) {
    put_u32(VT_LOBJ + slot, op(slot));
    // Accept answers 1 and preferred answers 0, so a candidate such as X passes the filter without
    // being put ahead of others.
    stub(op(slot), slot == guest::LOBJ_SLOT_ACCEPT ? 1 : 0);
  }
  put_u32(o.model + MODEL_DRAW_OBJECT, 1);
  // Runs a class's reader over the given state data and checks its result, which is 0 for some
  // classes and 1 for others. The reader fills P, and the cases that follow for the same class use
  // those values, so it comes first in each group.
  auto reads = [&](u32 entry, std::initializer_list<u32> words, u32 result) {
    data(words);
    EXPECT_EQ(read(entry), result);
  };
  auto descriptor = [&](u32 entry, u32 value) { EXPECT_EQ(call<u32>(entry, P), value); };
  // Checks that an update places the object exactly once and returns -1. The list is emptied first
  // so that placements of earlier cases do not count.
  auto places = [&](u32 entry) {
    placed.clear();
    EXPECT_EQ(call<s32>(entry, 0u, RUNNER, 0.1f), -1);
    EXPECT_EQ(placed.size(), 1u);
  };
  // A full second of damping must bring a speed of 5 to exactly 0. The return value is left
  // unchecked, since the helper serves several classes.
  auto damps = [&](u32 entry) {
    put_vec4(o.o + LOBJ_VELOCITY, {5, 0, 0, 0});
    call<s32>(entry, 0u, RUNNER, 1.0f);
    EXPECT_EQ(get_f32(o.o + LOBJ_VELOCITY), 0.0f);
  };
  // The log is emptied first, so the clip request found by last() belongs to this call. The
  // expected number is the first word handed to the class's reader a few cases earlier.
  auto starts = [&](u32 entry, u32 anim) {
    log.clear();
    EXPECT_EQ(call<s32>(entry, 0u, RUNNER), -1);
    EXPECT_EQ(last(op(124)).a[1], anim);
  };
  auto turns = [&](std::function<void()> run) {
    log.clear();
    // Some entries in this table leave the rotation lock at 1, as 0x134340 does. It is cleared
    // here so that a lock left by an earlier case does not decide whether the turn is made.
    put_u8(o.o + guest::GOBJ_ROTATION_LOCK, 0);
    run();
    EXPECT_EQ(count(op(52)), 1u);
  };
  const struct {
    u32 address;
    std::function<void()> run;
  } entries[] = {
      // wall contact and anchored fall
      {0x131010, [&] { reads(0x131010, {5, 1, f32_bits(1.0f)}, 0); EXPECT_EQ(get_f32(P + WALL_CLIP_ARG), -1.0f); }},
      {0x130690, [&] { starts(0x130690, 5); EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS488) & F488_HELD, F488_HELD); }},
      {0x130a30, [&] {
         // X's body about O's model: the capsule meets it and X hears of the contact.
         add_component(o.o, COMPONENT_KEY_MOVER);
         world.sphere(x.o, get_vec4(o.model + MODEL_POSITION), 1.0f);
         put_u8(P + WALL_NO_PLACE, 1);
         // Emptied so that the message to X must come from this update, not from an earlier case
         // that used the same operation.
         log.clear();
         call<s32>(0x130a30, 0u, RUNNER, 0.1f);
         EXPECT_EQ(last(op(32)).a[0], x.o);
         // The sphere surrounds O's own model, so if it stayed, later cases that move O would meet
         // it at once.
         world.clear_bodies();
       }},
      {0x130fa0, [&] { call<s32>(0x130fa0, 0u, RUNNER); EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS488) & F488_HELD, 0u); }},
      {0x1326f0, [&] { reads(0x1326f0, {6, 0, f32_bits(1.0f)}, 0); EXPECT_EQ(get_u32(P + FALL_ANIM), 6u); }},
      {0x132400, [&] { starts(0x132400, 6); }},
      {0x132570, [&] { damps(0x132570); }},
      {0x1325a0, [&] { put_f32(o.o + LOBJ_VELOCITY_Z, 0.0f); call<s32>(0x1325a0, 0u, RUNNER, 0.1f); EXPECT_EQ(get_f32(o.o + LOBJ_VELOCITY_Z), -1.0f); }},
      {0x132690, [&] { call<s32>(0x132690, 0u, RUNNER); EXPECT_EQ(last(model_op(68)).a[0], o.model); }},
      {0x1327f0, [&] { descriptor(0x1327f0, 0x369180); }},
      // target track
      {0x1317c0, [&] { reads(0x1317c0, {4, 0, f32_bits(2.0f)}, 1); }},
      {0x131190, [&] { put_f32(P + TRACK_TIMER, 9.0f); starts(0x131190, 4); EXPECT_EQ(get_f32(P + TRACK_TIMER), 0.0f); }},
      {0x131330, [&] { put_u32(o.o + 8, CLASS_CONTROLLED_OBJECT); put_u32(o.o + LOBJ_TARGET_3544, x.o); damps(0x131330); put_u32(o.o + 8, CLASS_LARGE_OBJECT); }},
      {0x131780, [&] {
         put_vec4(ANGLES, {0, 0, 0, 0});
         const s32 id = guest::handle_create(ctx, 9, o.o + LOBJ_POSITION, ANGLES, 0u, 0u, -1.0f);
         // The handle's number is planted as if the state had started the effect itself. On exit
         // the state has to find the effect by this number and set its stop byte, which is then
         // read from the live effect.
         put_u32(P + TRACK_EFFECT, u32(id));
         call<s32>(0x131780, 0u, RUNNER);
         EXPECT_EQ(get_u8(sc2_test::live_effects()[0].object + guest::EOBJ_GROUP + guest::FI_STOP), 1u);
       }},
      // leap
      {0x1322b0, [&] { reads(0x1322b0, {7, 1, f32_bits(2.0f)}, 0); EXPECT_EQ(get_u32(P + LEAP_MODE), 0xffffffffu); }},
      {0x131bd0, [&] { put_u32(o.o + LOBJ_FLAGS1732, 1); starts(0x131bd0, 7); EXPECT_EQ(get_u32(o.o + LOBJ_FLAGS1732), 2u); }},
      {0x131cd0, [&] { call<void>(0x131cd0, o.o, 2.5f); EXPECT_EQ(get_f32(o.o + LOBJ_F2208), 2.5f); }},
      {0x131ce0, [&] { put_f32(P + LEAP_VZ, 6.0f); put_f32(P + LEAP_SAVED, 8.0f); put_f32(RUNNER + RUNNER_TIME, 0.5f);
                       // The vertical speed comes from the time spent in the state, not from the
                       // step of 0.1: 6 - 8 * 0.5 = 2. The 8 stays in P, and the exit case two
                       // lines below checks that it is handed back.
                       call<s32>(0x131ce0, 0u, RUNNER, 0.1f); EXPECT_EQ(get_f32(o.o + LOBJ_VELOCITY_Z), 2.0f); }},
      {0x131de0, [&] { places(0x131de0); }},
      {0x131e10, [&] { call<s32>(0x131e10, 0u, RUNNER); EXPECT_EQ(last(op(264)).f[0], 8.0f); }},
      {0x131e70, [&] { put_vec4(o.o + LOBJ_VELOCITY, {1, 2, 0, 3}); call<void>(0x131e70, OUT, 0u, RUNNER); EXPECT_EQ(get_vec4(OUT), (test::Vec4{1, 2, 0, 3})); }},
      {0x1323f0, [&] { descriptor(0x1323f0, 0x369170); }},
      // aimed jump
      {0x1335e0, [&] { reads(0x1335e0, {9, 0, f32_bits(1.0f), f32_bits(10.0f)}, 0); EXPECT_EQ(get_f32(P + AJ_VZ0), 10.0f); }},
      {0x132af0, [&] { put_u32(P + AJ_MODE, 8); call<void>(0x132af0, 0u, RUNNER); EXPECT_EQ(get_f32(P + AJ_LAUNCH_Z), 10.0f); }},
      {0x132800, [&] { put_u8(o.o + LOBJ_FLAGS494, 0); starts(0x132800, 9); EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS494), F494_AIRBORNE); }},
      {0x132900, [&] { put_f32(P + AJ_GRAVITY, 10.0f); put_f32(RUNNER + RUNNER_TIME, 0.5f); call<s32>(0x132900, 0u, RUNNER, 0.1f);
                       // The launch speed of 10 was stored by the case for 0x132af0, so this one
                       // depends on it. With a gravity of 10 and half a second gone, 10 - 10 * 0.5
                       // = 5 is left.
                       EXPECT_EQ(get_f32(o.o + LOBJ_VELOCITY_Z), 5.0f); }},
      {0x132a90, [&] { places(0x132a90); }},
      {0x132ac0, [&] { call<s32>(0x132ac0, 0u, RUNNER); EXPECT_EQ(get_u32(o.o + LOBJ_FLAGS1732), 0u); }},
      {0x132e30, [&] { put_vec4(P + AJ_LAUNCH, {2, 0, 0, 0}); put_vec4(o.o + LOBJ_VELOCITY, {0, 0, 0, 0}); call<void>(0x132e30, OUT, 0u, RUNNER);
                       EXPECT_NEAR(get_f32(OUT), 0.1f, 1e-6f); }},
      {0x1331a0, [&] { put_vec4(o.o + LOBJ_VELOCITY, {4, 5, 0, 6}); call<void>(0x1331a0, OUT, 0u, RUNNER); EXPECT_EQ(get_vec4(OUT), (test::Vec4{4, 5, 0, 6})); }},
      {0x1336f0, [&] { descriptor(0x1336f0, 0x3691c0); }},
      // steer drift
      {0x133ab0, [&] { reads(0x133ab0, {3, 1, f32_bits(1.0f)}, 0); EXPECT_EQ(get_u32(P + DRIFT_ANIM), 3u); }},
      {0x133700, [&] { put_u32(P + DRIFT_PROFILE, PROFILE); starts(0x133700, 3); EXPECT_EQ(get_u32(o.o + LOBJ_PROFILE), PROFILE); }},
      {0x1337c0, [&] { turns([&] { call<s32>(0x1337c0, 0u, RUNNER, 0.1f); }); }},
      {0x133880, [&] { places(0x133880); }},
      {0x1338b0, [&] { call<s32>(0x1338b0, 0u, RUNNER); EXPECT_EQ(get_u32(o.o + LOBJ_PROFILE), 0u); }},
      {0x133910, [&] { turns([&] { call<void>(0x133910, 0u, RUNNER, 0.0f, 0.0f, 0.0f, 0.1f); }); }},
      {0x133ba0, [&] { descriptor(0x133ba0, 0x3691d0); }},
      // lunge
      {0x1340c0, [&] { reads(0x1340c0, {8, 1, f32_bits(1.0f)}, 1); }},
      {0x133bb0, [&] {
         // X, hostile, alive and targetable, is found by the scan.
         put_vec4(x.o + LOBJ_POSITION, {3, 0, 0, 1});
         // Side, health and flag must all be set before the scan, as X is taken as a target by all
         // three together.
         put_u32(x.def + LDEF_SIDE, 2);
         put_u32(x.o + LOBJ_HEALTH, 1);
         put_u8(x.o + LOBJ_FLAGS488, F488_TARGETABLE);
         scanned({x.o});
         starts(0x133bb0, 8);
         // The target is checked after the clip, which is request 8 from the reader's data. The
         // lunge state keeps it in P for its later updates.
         EXPECT_EQ(get_u32(P + LUNGE_TARGET), x.o);
         world.clear_bodies();
       }},
      {0x133dc0, [&] { put_vec4(o.o + LOBJ_VELOCITY, {1, 1, 1, 1}); call<s32>(0x133dc0, 0u, RUNNER, 0.1f); EXPECT_EQ(get_vec4(o.o + LOBJ_VELOCITY), (test::Vec4{0, 0, 0, 0})); }},
      {0x134040, [&] { places(0x134040); }},
      {0x134070, [&] { call<s32>(0x134070, 0u, RUNNER); EXPECT_EQ(last(op(212)).a[1], RUNNER); }},
      {0x134160, [&] { EXPECT_EQ(call<u32>(0x134160, P), 0u); }},
      {0x134170, [&] { descriptor(0x134170, 0x3691e8); }},
      // clip halt, clip, clip launch
      {0x134270, [&] { reads(0x134270, {10, 0, f32_bits(1.0f)}, 0); EXPECT_EQ(get_f32(P + HALT_CLIP_ARG), -1.0f); }},
      {0x134180, [&] { put_vec4(o.o + LOBJ_VELOCITY, {1, 1, 1, 1}); starts(0x134180, 10); EXPECT_EQ(get_vec4(o.o + LOBJ_VELOCITY), (test::Vec4{0, 0, 1, 0})); }},
      {0x134230, [&] { places(0x134230); }},
      {0x134330, [&] { descriptor(0x134330, 0x3691f8); }},
      {0x134500, [&] { reads(0x134500, {11, 0, f32_bits(1.0f), f32_bits(1.0f), 1, 1}, 1); }},
      {0x134340, [&] { put_u8(o.o + guest::GOBJ_ROTATION_LOCK, 0); starts(0x134340, 11); EXPECT_EQ(get_u8(o.o + guest::GOBJ_ROTATION_LOCK), 1u); }},
      {0x1343d0, [&] { damps(0x1343d0); }},
      {0x134400, [&] { put_u8(o.o + LOBJ_FLAGS489, F489_COUPLED); places(0x134400); EXPECT_EQ(get_u32(o.o + LOBJ_FLAGS1732), F1732_COUPLED); }},
      {0x1344a0, [&] { call<s32>(0x1344a0, 0u, RUNNER); EXPECT_EQ(get_u32(o.o + LOBJ_FLAGS1732), 0u); }},
      {0x134610, [&] { descriptor(0x134610, 0x369208); }},
      {0x134b80, [&] { reads(0x134b80, {12, 0, f32_bits(1.0f)}, 0); EXPECT_EQ(get_u8(P + LAUNCH_LOCK), 1u); }},
      {0x134620, [&] { put_u8(P + LAUNCH_DONE, 1); starts(0x134620, 12); EXPECT_EQ(get_u8(P + LAUNCH_DONE), 0u); }},
      {0x134af0, [&] { damps(0x134af0); }},
      {0x134b40, [&] { places(0x134b40); }},
      {0x134c80, [&] { descriptor(0x134c80, 0x369240); }},
      // pad locomotion
      {0x135630, [&] { put_u32(P + LOCO_GAIT, 9); call<void>(0x135630, P); EXPECT_EQ(get_u32(P + LOCO_GAIT), 0u); }},
      {0x134c90, [&] { put_u32(o.o + LOBJ_FLAGS1732, 3); starts(0x134c90, 0); EXPECT_EQ(get_u32(o.o + LOBJ_FLAGS1732), 0u); }},
      {0x134d90, [&] { call<s32>(0x134d90, 0u, RUNNER, 0.25f); EXPECT_EQ(get_f32(P + LOCO_GAIT_TIME), 0.25f); }},
      {0x135160, [&] { turns([&] { call<void>(0x135160, o.model, 1.0f); }); }},
      {0x135170, [&] { EXPECT_EQ(call<u32>(0x135170, o.o, 3u), 0u); }},
      {0x1351a0, [&] { places(0x1351a0); }},
      {0x1351d0, [&] { put_u8(o.o + LOBJ_FLAGS489, 0xff); call<s32>(0x1351d0, 0u, RUNNER); EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS489), 0xfeu); }},
      {0x135200, [&] { put_f32(P + LOCO_LATCH_TIMER, 0.0f); call<void>(0x135200, 0u, RUNNER, 0.75f); EXPECT_EQ(get_f32(P + LOCO_LATCHED), 0.75f); }},
      {0x135400, [&] { put_f32(P + LOCO_HEADING, 9.0f); call<void>(0x135400, 0u, RUNNER, 0.0f, 0.0f, 0.0f, 0.1f); EXPECT_EQ(get_f32(P + LOCO_HEADING), 0.0f); }},
      {0x135650, [&] { descriptor(0x135650, 0x369250); }},
      // the four-operation classes and the script order
      // The query holds X, no longer targetable: refreshed, it finds nobody and lets X go.
      {0x1356b0, [&] { put_u32(o.o + LOBJ_QUERY, QUERY); put_u32(QUERY + guest::OKQ_OWNER, o.o); put_u32(o.o + LOBJ_HEALTH, 1);
                       put_u32(QUERY + guest::OKQ_TARGET, x.o); call<s32>(0x1356b0, 0u, RUNNER, 0.1f);
                       // X was stored as the target before the call, so the 0 shows that the
                       // update let it go. The query planted on O here is used by the cases that
                       // follow.
                       EXPECT_EQ(get_u32(QUERY + guest::OKQ_TARGET), 0u); }},
      {0x135710, [&] { put_u32(QUERY + guest::OKQ_TARGET, x.o); call<s32>(0x135710, 0u, RUNNER, 0.1f);
                       // The case before ended with the target at 0, so X is stored again first.
                       // Without that, the 0 expected here would hold even if the call did
                       // nothing.
                       EXPECT_EQ(get_u32(QUERY + guest::OKQ_TARGET), 0u); }},
      {0x1357f0, [&] { log.clear(); call<s32>(0x1357f0, 0u, RUNNER, 0.1f); EXPECT_EQ(events(o.o), (std::vector<u32>{EV_NEAR_A, EV_NEAR_B, EV_NEAR_C})); }},
      {0x136240, [&] { put_u32(QUERY + QUERY_KIND, 4); call<s32>(0x136240, 0u, RUNNER); EXPECT_EQ(get_u32(QUERY + QUERY_KIND), 1u); }},
      {0x1362d0, [&] { call<s32>(0x1362d0, 0u, RUNNER); EXPECT_EQ(get_u32(QUERY + QUERY_KIND), 4u); }},
      {0x135a70, [&] { put_u32(o.o + LOBJ_CONTROLLER, CTL); put_u32(CTL + BCTL_ORDER, ORDER); put_u32(ORDER + guest::GOBJ_DESCRIPTOR, ST16_DESCRIPTOR); put_u32(ORDER + ST16_MODE, 5);
                       // The order is reached from O through the controller, and its descriptor
                       // marks it as an order object. One update of 0.5 seconds must then show as
                       // 0.5 in the controller's order time.
                       call<s32>(0x135a70, 0u, RUNNER, 0.5f); EXPECT_EQ(get_f32(CTL + BCTL_ORDER_TIME), 0.5f); }},
  };
  for (const auto& e : entries) {
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    // The lookup runs just before each entry's own work. A failure ends the test at that entry, so
    // the cases after it, which may use what it leaves in P, are not run on incomplete data.
    ASSERT_NE(guest_function_find(e.address), nullptr);
    e.run();
  }
}

}  // namespace handler_registration_test
}  // namespace sh_test
