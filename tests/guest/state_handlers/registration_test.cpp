// Every guest entry of the state-handler library is in the function table and does its own work
// when reached through ps2_call.
#include "tests/guest/state_handlers/sh_fixture.h"

namespace sh_test {
namespace registration_test {

constexpr u32 A = 0x5d0000, B = 0x5d0010, C = 0x5d0020, D = 0x5d0030, E = 0x5d0040;
constexpr u32 W = 0x5d0050, RUNNER = 0x5d1000, STATE = 0x5d1100, ENTRIES = 0x5d1200;
constexpr u32 ENTRY = 0x5d1300, M = 0x5d1400, TEXT = 0x5d1500;

using Registration = StateHandlerTest;

TEST_F(Registration, EveryEntryIsReachedThroughPs2Call) {
  const Obj o = large_object(0), x = large_object(1);
  set_model_position(o, {0, 0, 10, 1});
  put_u32(RUNNER + RUNNER_CURRENT, STATE);
  put_u32(RUNNER + RUNNER_ENTRIES, ENTRIES);
  put_u32(ENTRIES, ENTRY);
  put_string(BIT_LIST_DELIMITERS, " ");
  put_string(TEXT, "2 3");
  floor_z = 9.0f;
  const f32 two_pi = 6.2831855f;
  auto wrap_at_a = [&](u32 entry, bool method) {
    put_f32(A, 4.0f);
    if (method) call<void>(entry, 0u, A);
    else call<void>(entry, A);
    EXPECT_EQ(get_f32(A), 4.0f - two_pi);
  };
  auto step_at = [&](test::Vec4 v) { put_vec4(D, v); };
  const struct {
    u32 address;
    std::function<void()> run;
  } entries[] = {
      {0x129390, [&] { wrap_at_a(0x129390, true); }},
      {0x12a3c0, [&] { wrap_at_a(0x12a3c0, false); }},
      {0x129410, [&] { EXPECT_NEAR(call<f32>(0x129410, 0u, -1.0f, 0.0f), 1.5707964f, 1e-6f); }},
      {0x12a1e0, [&] { EXPECT_NEAR(call<f32>(0x12a1e0, 1.0f, 0.0f), -1.5707964f, 1e-6f); }},
      {0x12a710, [&] {
         put_vec4(A, {-4, 0, 10, 1});
         EXPECT_NEAR(call<f32>(0x12a710, o.o, A), 1.5707964f, 1e-6f);
       }},
      {0x12a440, [&] {
         input_heading = 1.25f;
         EXPECT_EQ(call<f32>(0x12a440, o.o, 0.0f, 1.0f, 1.0f), 1.25f);
       }},
      {0x129640, [&] {
         call<void>(0x129640, 0u, RUNNER, 3u);
         EXPECT_EQ(get_u32(ENTRY + ENTRY_FLAGS), 8u);
       }},
      {0x1295f0, [&] { EXPECT_EQ(call<u32>(0x1295f0, 0u, RUNNER, 3u), 1u); }},
      {0x129680, [&] {
         put_u32(ENTRY + ENTRY_FLAGS, 12);
         call<void>(0x129680, 0u, RUNNER, 3u);
         EXPECT_EQ(get_u32(ENTRY + ENTRY_FLAGS), 4u);
       }},
      {0x1296d0, [&] {
         call<void>(0x1296d0, 0u, RUNNER);
         EXPECT_EQ(get_u32(ENTRY + ENTRY_FLAGS), 0u);
       }},
      {0x1296f0, [&] {
         placed.clear();
         call<void>(0x1296f0, o.o, o.o + LOBJ_VELOCITY, 0.1f);
         EXPECT_EQ(placed.size(), 1u);
       }},
      {0x12a500, [&] {
         put_vec4(o.model + MODEL_ROOT_MOTION, {1, 2, 3, 0});
         call<void>(0x12a500, A, o.o);
         EXPECT_NEAR(get_f32(A + 4), 2.0f, 1e-4f);
         put_vec4(o.model + MODEL_ROOT_MOTION, {0, 0, 0, 0});
       }},
      {0x12a680, [&] {
         put_vec4(A, {5, 5, 5, 5});
         call<void>(0x12a680, A, 1.0f);
         EXPECT_EQ(get_vec4(A), (test::Vec4{0, 0, 5, 5}));
       }},
      {0x12ab50, [&] {
         put_u32(W, 4);
         call<void>(0x12ab50, o.o, D, A, W);
         EXPECT_EQ(last(CALL_WORLD_ITEM_HAS_PORTAL).a[0], 4u);
       }},
      {0x12c360, [&] {
         step_at({0, 0, -1.5f, 0});
         put_u32(E, 0);
         EXPECT_EQ(call<u32>(0x12c360, o.o, A, o.model + MODEL_POSITION, D, B, W, C, E, 0.1f), 1u);
       }},
      {0x12b860, [&] {
         call<void>(0x12b860, o.o, A, A + 4, A + 8);
         EXPECT_EQ(get_u32(A + 4), 12127u);
       }},
      {0x12be80, [&] {
         wall_once({-1, 0, 0, 0});
         step_at({1, 0, 0, 0});
         EXPECT_EQ(call<u32>(0x12be80, o.o, A, D, C, B, 0u, 0.5f, 2.0f), 1u);
         EXPECT_EQ(get_vec4(B), (test::Vec4{-1, 0, 0, 0}));
       }},
      {0x12b950, [&] {
         put_vec4(A, {0, 0, 13.05f, 1});
         step_at({0, 0, -0.5f, 0});
         EXPECT_EQ(call<u32>(0x12b950, o.o, A, D, W, 0u, 2.0f), 1u);
         EXPECT_EQ(get_u32(W), FLOOR_ITEM);
       }},
      {0x12bc20, [&] {
         put_vec4(A, {0, 0, 10.5f, 1});
         step_at({0, 0, -3, 0});
         EXPECT_EQ(call<u32>(0x12bc20, o.o, A, D), 1u);
         EXPECT_EQ(get_f32(D + 8), 0.0f);
       }},
      {0x12acb0, [&] {
         add_component(o.o, COMPONENT_KEY_MOVER);
         put_vec4(x.o + LOBJ_POSITION, {1, 0, 10, 1});
         scan_objects = {x.o};
         step_at({0, 0, 0, 0});
         EXPECT_EQ(call<u32>(0x12acb0, o.o, o.model + MODEL_POSITION, D), 1u);
         EXPECT_EQ(get_f32(D), -0.5f);
       }},
      {0x12b240, [&] {
         scan_bodies = {0x5d2000};
         stub(CALL_ST27_CONTACT, 1);
         EXPECT_EQ(call<u32>(0x12b240, o.o, A, D, 0.1f), 1u);
         scan_bodies.clear();
       }},
      {0x12b370, [&] {
         const Obj p = large_object(2, CLASS_CONTROLLED_OBJECT);
         const Obj q = large_object(3, CLASS_CONTROLLED_OBJECT);
         registry_slot(0, p.o, 1);
         registry_slot(1, q.o, 1);
         registry_active_count(2);
         put_u8(0x399180, 1);
         put_f32(0x39917c, 10.0f);
         put_vec4(A, {0, 0, 0, 1});
         step_at({20, 0, 0, 0});
         EXPECT_EQ(call<u32>(0x12b370, p.o, A, D), 1u);
         EXPECT_TRUE(same_bits(get_f32(D), 0.999f * 10.0f));
         registry_active_count(0);
       }},
      {0x12b540, [&] {
         call<u32>(0x12b540, o.o, A, D);
         EXPECT_EQ(last(CALL_OBJSLOT_GET).a[0], 0u);
       }},
      {0x12bd20, [&] {
         constexpr u32 ENTITY = 0x5d5000, BODY = 0x5d5100;
         put_u32(ENTITY + ENTITY_OWNER, x.o);
         put_u32(add_component(x.o, COMPONENT_KEY_RIGID) + RIGID_BODY, BODY);
         put_f32(BODY, 1.0f);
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
         put_u32(reg_u32(ctx, R_SP), C);
         put_u32(reg_u32(ctx, R_SP) + 8, E);
         put_u8(E, 9);
         call<u32>(0x12c7c0, o.o, x.o, 0u, 0u, A, B, D, W, 0.1f);
         EXPECT_EQ(get_u8(E), 0u);
       }},
      {0x12a040, [&] {
         put_u32(0x5d4000 + 8, CLASS_LIFT_BODY);
         put_u32(0x5d4000 + LIFT_KIND, 3);
         scan_bodies = {0x5d4000};
         put_vec4(A, {0, 0, 0, 0});
         EXPECT_EQ(call<u32>(0x12a040, o.o, 0u, A, 0.5f), 0u);
         EXPECT_EQ(get_f32(A + 8), 64.0f);
         scan_bodies.clear();
       }},
      {0x12a580, [&] { EXPECT_EQ(call<u32>(0x12a580, TEXT), 12u); }},
      {0x12a600, [&] { EXPECT_EQ(call<u32>(0x12a600, TEXT), 12u); }},
      {0x12a6f0, [&] {
         call<void>(0x12a6f0, 77u);
         EXPECT_EQ(get_u32(HANDLER_GLOBAL), 77u);
       }},
      {0x12a700, [&] { EXPECT_EQ(call<u32>(0x12a700), 77u); }},
      {0x12a960, [&] {
         put_vec4(o.o + LOBJ_POSITION, {0, 0, 0, 1});
         put_vec4(x.o + LOBJ_POSITION, {0, 5, 0, 1});
         EXPECT_EQ(call<f32>(0x12a960, o.o, x.o), 3.0f);
       }},
      {0x12aa30, [&] {
         put_u32(o.o + LOBJ_CONTROLLER, 0x5d3000);
         put_u32(0x5d3000 + NODE_TABLE_OWNER_RECORD, 0x5d3100);
         put_u32(0x5d3000 + NODE_TABLE, 0x5d3200);
         put_u32(0x5d3200, 0x5d3400);
         put_f32(0x5d3400 + NODE_MATRIX, 6.0f);
         call<void>(0x12aa30, M, o.o);
         EXPECT_EQ(get_f32(M), 6.0f);
       }},
      {0x12aa70, [&] {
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
         put_u8(o.o + LOBJ_FLAGS488, 0);
       }},
      {0x12cab0, [&] { EXPECT_EQ(call<u32>(0x12cab0, 0u), 0x35b380u); }},
      {0x12e500, [&] {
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
         put_u32(x.def + LDEF_SIDE, 1);
         EXPECT_EQ(call<u32>(0x12ccd0, o.o, x.o), 1u);
       }},
      {0x12cd30, [&] { EXPECT_EQ(call<u32>(0x12cd30, 2, 3), 1u); }},
      {0x12cdb0, [&] { EXPECT_EQ(call<u32>(0x12cdb0, 4u, 4u), 1u); }},
  };
  for (const auto& e : entries) {
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    ASSERT_NE(guest_function_find(e.address), nullptr);
    e.run();
  }
}

}  // namespace registration_test
}  // namespace sh_test
