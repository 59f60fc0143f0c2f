// Every entry of the firing, aiming and turning state classes is in the function table and does
// its own work when reached through ps2_call.
#include <functional>

#include "guest/geometry_renderers/geometry_renderers.h"
#include "tests/guest/state_classes_2/fire_fixture.h"
#include "tests/support/pack_file_notes.h"

namespace fire_test {
namespace fire_registration_test {

// Walks a table of guest addresses; each row plants a few fields, calls its entry and checks one
// effect that identifies it, such as a level that moved, a sound that started or a descriptor
// returned. All rows share one runner, one object O and one data object D, and nothing is reset
// between them, so the table has to run from top to bottom. O is switched to the pad-driven kind
// in the first row and back to the aiming kind at the target charge, and the rows that follow rely
// on it. Leave rows that check a dropped sound first enter their state to start one.
class FireHRegistration : public AimKind {
 protected:
  void kind(u32 descriptor) { put_u32(o.o + guest::GOBJ_DESCRIPTOR, descriptor); }
};

TEST_F(FireHRegistration, EveryEntryIsReachedThroughPs2Call) {
  // For entries whose only visible work is to return -1. The result register is preset to 0x1234,
  // so a call that wrote nothing cannot pass with a -1 left by an earlier row.
  const auto v0_after = [&](u32 a) {
    reg_set_u32(ctx, R_V0, 0x1234);
    ps2_call(ctx, a);
    return reg_u32(ctx, R_V0);
  };
  // Counts the calls recorded so far and is not cleared between rows, so a row takes the count
  // first and expects one more.
  const auto op_calls = [&](u32 slot) { return count(op(slot)); };
  // Runs a motion step of 0.1 and returns how often it placed an object; the list is cleared
  // first, so placements of earlier rows do not count.
  const auto moved = [&](u32 a) {
    placed.clear();
    EXPECT_EQ(call<s32>(a, HANDLER, RUNNER, 0.1f), -1);
    return placed.size();
  };
  // One stream of seven words serves readers of different layouts, so each row names the field to
  // look at and its value. Where that field is a spawn definition, the id 0 in the stream comes
  // back as the address of the first planted definition, spawn_def(0).
  const auto anim_read = [&](u32 a, u32 field, u32 expect) {
    EXPECT_EQ(read_with(a, {5, 1, f32_bits(2.0f), f32_bits(3.0f), 0, 0, 0}), 1u);
    EXPECT_EQ(w(field), expect);
  };
  struct Entry {
    u32 address;
    std::function<void()> run;
  };
  // The numbers tell similar updates apart. Firing drains the level by half the step, 1.0 - 0.5 x
  // 0.5 = 0.75, while charging adds the whole step, 0.5 + 0.25 = 0.75 and 0.25 + 0.25 = 0.5. The
  // key 11 of the mode request stands at index 1 of the ids the fixture planted, so event 1 is the
  // one queued.
  const Entry entries[] = {
      // stream fire, of the pad-driven kind (the charge and aim too)
      {0x2ba9e0, [&] { kind(guest::ST06_CLASS); enter(0x2ba9e0); EXPECT_EQ(get_u8(o.o + FH_ST06_MARK), 1u); }},
      {0x2babb0, [&] { put_f32(o.o + FH_ST06_LEVEL, 1.0f); update(0x2babb0, 0.5f); EXPECT_EQ(get_f32(o.o + FH_ST06_LEVEL), 0.75f); }},
      {0x2bae60, [&] { EXPECT_EQ(moved(0x2bae60), 1u); }},
      {0x2bae90, [&] { put_u8(o.o + FH_ST06_MARK, 1); call<s32>(0x2bae90, HANDLER, RUNNER, 0u); EXPECT_EQ(get_u8(o.o + FH_ST06_MARK), 0u); }},
      {0x2baf50, [&] { anim_read(0x2baf50, SFH_SPAWN_DEF, spawn_def(0)); }},
      {0x2bb090, [&] { EXPECT_EQ(call<u32>(0x2bb090, D), SFH_DESCRIPTOR); }},
      // charge and aim
      {0x2bb0a0, [&] {
         // The aim ray from the outer matrix at (10, 20, 30) meets a wall 100 along -y: the spot.
         put_u32(guest::B_PROJECTORS, 0);
         // O's table keyed 4002 gives the spot's image, a directory image with a laid-out Surface.
         put_u32(o.o + FH_OBJ_TABLE332, TABLE16);
         put_words(TABLE16 + 8, {1, FH_KEY_SPOT_TYPE, 0, 0, 0x5d9200});
         test::plant_holder(0x5d9200, guest::RES_CLASS_SURFACE, 0x5d9300);
         test::note_image_surface(0x5d9300);
         // The ray starts at y = 20 and the wall stands at y = -80 at the same x and z. The
         // address returned is that of the first of two triangles, 64 bytes apart.
         const u32 w = wall({10, -80, 30, 1}, {0, 1, 0, 0});
         call<void>(0x2bb0a0, RUNNER, NODE_ENTRY + NODE_MATRIX);
         // The first projector was zeroed at the start of this row, so a nonzero mark here comes
         // from this call.
         EXPECT_NE(get_u32(guest::B_PROJECTORS + guest::TPROJ_IN_USE), 0u);
         // Both triangles go down to z = -500, out of the way of the rows that follow, which move
         // objects and cast probes in the same world.
         for (u32 t : {w, w + 64}) world.move(t, {0, 0, -500, 1}, {1, 0, -500, 1}, {0, 1, -500, 1});
       }},
      {0x2bb390, [&] { enter(0x2bb390); EXPECT_EQ(instances_of(event_4000()), 1u); }},
      {0x2bb440, [&] { put_f32(o.o + FH_ST06_LEVEL, 0.5f); update(0x2bb440, 0.25f); EXPECT_EQ(get_f32(o.o + FH_ST06_LEVEL), 0.75f); }},
      {0x2bb4f0, [&] { EXPECT_EQ(moved(0x2bb4f0), 1u); }},
      {0x2bb520, [&] { enter(0x2bb390); call<s32>(0x2bb520, HANDLER, RUNNER, 0u); EXPECT_EQ(w(CAH_SOUND), 0u); }},
      {0x2bb580, [&] { anim_read(0x2bb580, FH_ANIM_ARG, f32_bits(3.0f)); }},
      {0x2bb640, [&] { EXPECT_EQ(call<u32>(0x2bb640, D), CAH_DESCRIPTOR); }},
      // wander turn
      {0x2bc240, [&] { put_u8(D + WTH_PROBE_FLAG, 0); put_f32(D + WTH_TIMER, 5); update(0x2bc240, 0.5f); EXPECT_EQ(f(WTH_TIMER), 4.5f); }},
      {0x2bc4b0, [&] { EXPECT_EQ(moved(0x2bc4b0), 1u); }},
      {0x2bc510, [&] {
         // A probe of 10 meets a wall of the probes' surfaces in front: the point is kept.
         put_u8(D + WTH_HAVE_POINT, 0);
         // The position given here is provisional, since the quad is moved below; what counts is
         // the surface value 0x100, which the probe looks for.
         const u32 w = wall({0, 0, 4, 1}, {0, 1, 0, 0}, 0x100);
         const Vec4 p = get_vec4(o.o + LOBJ_POSITION);
         // Sets the quad relative to where O stands by now: the plane y = p[1] - 5, reaching 20 to
         // each side in x and z. That is 5 away, well within the probe's 10.
         world.move_quad(w, {p[0] - 20, p[1] - 5, p[2] - 20, 1}, {0, 0, 40, 0}, {40, 0, 0, 0});
         call<void>(0x2bc510, HANDLER, RUNNER, 0.0f, 10.0f);
         // The flag was cleared at the start of the row, so the 1 shows that this probe hit.
         EXPECT_EQ(get_u8(D + WTH_HAVE_POINT), 1u);
         // Moved away like the first wall, so later steps do not meet it.
         for (u32 t : {w, w + 64}) world.move(t, {0, 0, -500, 1}, {1, 0, -500, 1}, {0, 1, -500, 1});
       }},
      {0x2bc6c0, [&] { anim_read(0x2bc6c0, FH_ANIM_ARG, 0); EXPECT_EQ(get_u8(D + WTH_PROBE_FLAG), 1u); }},
      {0x2bc7a0, [&] { EXPECT_EQ(call<u32>(0x2bc7a0, D), WTH_DESCRIPTOR); }},
      {0x2bc500, [&] { EXPECT_EQ(v0_after(0x2bc500), 0xffffffffu); }},
      // timed interaction
      {0x2bc7b0, [&] { stub(op(196), TARGET); enter(0x2bc7b0); EXPECT_EQ(w(TIH_PARTNER), TARGET); }},
      {0x2bca50, [&] { put_u32(D + TIH_PARTNER, TARGET); put_f32(D + TIH_ELAPSED, 0); update(0x2bca50, 0.5f); EXPECT_EQ(f(TIH_ELAPSED), 0.5f); }},
      {0x2bcd30, [&] { EXPECT_EQ(moved(0x2bcd30), 1u); }},
      {0x2bcd60, [&] { put_u32(D + TIH_PARTNER, 0); put_f32(o.o + FH_OBJ_PROGRESS, 0.5f); call<s32>(0x2bcd60, HANDLER, RUNNER, 0u); EXPECT_EQ(get_f32(o.o + FH_OBJ_PROGRESS), 0.0f); }},
      {0x2bcee0, [&] { anim_read(0x2bcee0, TIH_WORD32, 0); EXPECT_EQ(w(TIH_SOUND_ID), 0u); }},
      {0x2bd020, [&] { EXPECT_EQ(call<u32>(0x2bd020, D), TIH_DESCRIPTOR); }},
      // target charge, of the aiming kind (and the states after it)
      {0x2d28c0, [&] { kind(guest::ST12_CLASS); put_u32(o.o + FH_ST12_AIM_POINT, 0); enter(0x2d28c0); EXPECT_EQ(get_u32(o.o + FH_ST12_AIM_POINT), o.o + FH_ST12_TARGET_COPY); }},
      {0x2d2950, [&] { put_f32(o.o + FH_ST12_LEVEL, 0.25f); update(0x2d2950, 0.25f); EXPECT_EQ(get_f32(o.o + FH_ST12_LEVEL), 0.5f); }},
      {0x2d29d0, [&] { EXPECT_EQ(moved(0x2d29d0), 1u); }},
      {0x2d2a00, [&] { enter(0x2d28c0); call<s32>(0x2d2a00, HANDLER, RUNNER, 0u); EXPECT_EQ(w(TCH_SOUND), 0u); }},
      {0x2d2a60, [&] { anim_read(0x2d2a60, FH_ANIM_ARG, f32_bits(3.0f)); }},
      {0x2d2b20, [&] { EXPECT_EQ(call<u32>(0x2d2b20, D), TCH_DESCRIPTOR); }},
      // target stream fire
      {0x2d2b30, [&] { enter(0x2d2b30); EXPECT_EQ(pending_event(), 7); }},
      {0x2d2cc0, [&] { put_f32(o.o + FH_ST12_LEVEL, 1.0f); update(0x2d2cc0, 0.5f); EXPECT_EQ(get_f32(o.o + FH_ST12_LEVEL), 0.75f); }},
      {0x2d2f60, [&] { EXPECT_EQ(moved(0x2d2f60), 1u); }},
      {0x2d2f90, [&] { put_f32(o.o + FH_ST12_LEVEL, 1.0f); call<s32>(0x2d2f90, HANDLER, RUNNER, 0u); EXPECT_EQ(get_f32(o.o + FH_ST12_LEVEL), 0.0f); }},
      {0x2d3060, [&] { anim_read(0x2d3060, TSF_SPAWN_DEF, spawn_def(0)); EXPECT_EQ(get_f32(D + TSF_F60), 1.8f); }},
      {0x2d31b0, [&] { EXPECT_EQ(call<u32>(0x2d31b0, D), TSF_DESCRIPTOR); }},
      // scatter aim
      {0x2d8820, [&] { put_f32(o.o + FH_ST12_SCATTER, 3.5f); enter(0x2d8820); EXPECT_EQ(f(SAH_PERIOD), 3.5f); }},
      {0x2d8890, [&] { put_u32(TARGET + guest::GOBJ_DESCRIPTOR, guest::ST06_CLASS); put_u32(o.o + FH_ST12_AIM_POINT, 0); update(0x2d8890, 0.1f); EXPECT_EQ(get_u32(o.o + FH_ST12_AIM_POINT), o.o + FH_ST12_SET_POINT); }},
      {0x2d8b10, [&] { const size_t n = op_calls(FH_OBJ_OP_140); call<s32>(0x2d8b10, HANDLER, RUNNER, 0u); EXPECT_EQ(op_calls(FH_OBJ_OP_140), n + 1); }},
      {0x2d8b80, [&] { put_f32(D + SAH_LIMIT_X, 0); call<void>(0x2d8b80, D, STATE); EXPECT_EQ(f(SAH_LIMIT_X), 100.0f); }},
      {0x2d8bd0, [&] { EXPECT_EQ(call<u32>(0x2d8bd0, D), SAH_DESCRIPTOR); }},
      {0x2d8b00, [&] { EXPECT_EQ(v0_after(0x2d8b00), 0xffffffffu); }},
      // partner code and mode request
      {0x2d8be0, [&] { put_f32(D + PTC_START, 2.5f); enter(0x2d8be0); EXPECT_EQ(f(PTC_LEFT), 2.5f); }},
      {0x2d8c10, [&] { put_u32(o.o + FH_OBJ_PARTNER, TARGET); update(0x2d8c10, 0.5f); EXPECT_EQ(events(TARGET).back(), FH_CODE_PARTNER_OFF); }},
      {0x2d8cc0, [&] { EXPECT_EQ(read_with(0x2d8cc0, {f32_bits(6.0f)}), 1u); EXPECT_EQ(f(PTC_START), 6.0f); }},
      {0x2d8d10, [&] { EXPECT_EQ(call<u32>(0x2d8d10, D), PTC_DESCRIPTOR); }},
      {0x2da9a0, [&] { put_u32(D + MRH_KEY, 11); enter(0x2da9a0); EXPECT_EQ(pending_event(), 1); }},
      {0x2daa00, [&] { put_u8(D + MRH_LEAVE_FLAG, 1); const size_t n = op_calls(FH_OBJ_OP_140); call<s32>(0x2daa00, HANDLER, RUNNER, 0u); EXPECT_EQ(op_calls(FH_OBJ_OP_140), n + 1); }},
      {0x2daa50, [&] { EXPECT_EQ(read_with(0x2daa50, {9, 1}), 1u); EXPECT_EQ(get_u8(D + MRH_LEAVE_FLAG), 1u); }},
      {0x2daad0, [&] { EXPECT_EQ(call<u32>(0x2daad0, D), MRH_DESCRIPTOR); }},
      {0x2d8ca0, [&] { EXPECT_EQ(v0_after(0x2d8ca0), 0xffffffffu); }},
      {0x2d8cb0, [&] { EXPECT_EQ(v0_after(0x2d8cb0), 0xffffffffu); }},
      {0x2da9e0, [&] { EXPECT_EQ(v0_after(0x2da9e0), 0xffffffffu); }},
      {0x2da9f0, [&] { EXPECT_EQ(v0_after(0x2da9f0), 0xffffffffu); }},
      // face motion
      {0x2daae0, [&] { put_u32(D + FH_ANIM, 13); const size_t n = clips().size(); enter(0x2daae0); EXPECT_EQ(clips().size(), n + 1); EXPECT_EQ(clips().back().anim, 13u); }},
      {0x2dab60, [&] { EXPECT_EQ(moved(0x2dab60), 1u); }},
      {0x2dac00, [&] { EXPECT_EQ(read_with(0x2dac00, {}), 0u); EXPECT_EQ(f(FH_ANIM_RATE), 1.0f); }},
      {0x2dacd0, [&] { EXPECT_EQ(call<u32>(0x2dacd0, D), FMH_DESCRIPTOR); }},
      {0x2dab50, [&] { EXPECT_EQ(v0_after(0x2dab50), 0xffffffffu); }},
      {0x2dabf0, [&] { EXPECT_EQ(v0_after(0x2dabf0), 0xffffffffu); }},
  };
  for (const Entry& e : entries) {
    // Puts the address in hex into each failure message, since the lambdas share the same few
    // checks and would be hard to tell apart.
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    // Looked up before the row runs, so an address absent from the table is reported as such and
    // not only through a failed effect.
    EXPECT_TRUE(guest_function_exists(e.address));
    e.run();
  }
  // Guards against a row lost or added unnoticed: the groups have 6, 7, 6, 6, 6, 6, 6, 12 and 6
  // rows, 61 together. Change the number along with the table.
  EXPECT_EQ(std::size(entries), 61u);
}

}  // namespace fire_registration_test
}  // namespace fire_test
