// The link structure's natives and binder, and the registration of every entry of the library:
// each reached through ps2_call with arguments that show its own effect.
#include <cstdio>
#include <functional>

#include "guest/effect_renderers/effect_renderers.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"
#include "tests/guest/script_types_2/link_fixture.h"
#include "tests/support/pack_file_notes.h"

namespace link_test {
namespace {

// Guest address where these tests plant the one entry of their keyed table.
constexpr u32 ENTRY = 0x1c61000, MEMBER_ROWS = ST27_MEMBERS;

using LinkNatives = LinkTest;

// The argument cell is a raw u32, so -5 arrives as 0xfffffffb. It must be compared as signed: an
// unsigned comparison would take it for a large count and keep it instead of raising it to 1.
TEST_F(LinkNatives, HitPointsAreAtLeastOne) {
  const u32 o = build({}, {});
  const std::pair<s32, u32> cases[] = {{0, 1}, {1, 1}, {-5, 1}, {2, 2}, {100, 100}};
  for (auto [given, kept] : cases) {
    native_args({u32(given)});
    st27_native_set_hit_points(ctx, o);
    EXPECT_EQ(get_u32(o + ST27_HIT_POINTS), kept) << given;
  }
}

TEST_F(LinkNatives, ContactSettingsAndEntry) {
  const u32 o = build({{1, 0, -5, 1}, {1, 0, 5, 1}}, {{1, 2}});
  // The cells are contact mode, block and deform, in that order. Deform is given as 5 so that the
  // byte reading back as 1 shows it was normalized and not just stored.
  native_args({7, 1, 5});
  st27_native_set_contact(ctx, o);
  EXPECT_EQ(get_u32(o + ST27_CONTACT_MODE), 7u);
  EXPECT_EQ(get_u8(o + ST27_BLOCK), 1u);
  EXPECT_EQ(get_u8(o + ST27_DEFORM), 1u) << "a bool";
  // The probe sits at the origin and the link runs along x = 1 from z = -5 to z = 5, so the gap is
  // 1 and a reach of 2 covers it. The answer 0 therefore comes from the mode and not from a miss.
  put_vec4(WORK, {0, 0, 0, 1});
  put_vec4(WORK + 16, {0, 0, 0, 0});
  EXPECT_EQ(st27_contact(ctx, o, WORK, WORK + 16, 2, 1, 0), 0u) << "mode 7 never touches";
  EXPECT_EQ(pushed(node(1)), (Vec4{0, 0, 0, 0}));

  // The entry: keyed table slot 3 holding (14, 5) whose counted table gives key 8010.
  constexpr u32 TABLE = 0x1c62000, VALUE = 0x1c63000;
  // Slot 3 of an array of 4-byte pointers is at offset 12. The table it points to holds the entry
  // count 1 at +8 and the address of its entries after that; the native's argument 5 has to match
  // the entry's second word.
  put_words(0x3ba840 + 12, {TABLE});
  put_words(TABLE + 8, {1, ENTRY});
  put_words(ENTRY, {14, 5, 1, u32(ST27_ENTRY_KEY), 0, 0, VALUE});
  // VALUE has to be registered as a resource object of the class that belongs to the key, because
  // the native refuses an address the directory does not know, as the second call below shows.
  test::plant_holder(VALUE, res_type_class(u32(ST27_ENTRY_KEY)), 0x4321);
  native_args({5});
  st27_native_set_entry(ctx, o);
  EXPECT_EQ(get_u32(o + ST27_RENDER_PARAM), 0x4321u);
  EXPECT_EQ(get_u8(o + SCRIPTABLE_ENABLED), 0u) << "the base's disable";
  EXPECT_NE(get_u32(o + ST27_BODY), 0u) << "the elements stay";
  EXPECT_EQ(get_u8(o + ST27_ACTIVE), 1u) << "and so does the render record";
  // A value that is no object the directory made gives the parameter 0, with one line.
  res_object_forget(VALUE);
  // The limits are reset before each capture so that an earlier report cannot hold back the line
  // expected here.
  host::diag_limits_reset();
  testing::internal::CaptureStderr();
  // Same argument and same entry as before: the only thing that changed is that the directory no
  // longer knows VALUE, so the lookup still succeeds and the refusal comes at the last step.
  native_args({5});
  st27_native_set_entry(ctx, o);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[st27] render parameter refused: 01c63000 is no resource object the directory made\n");
  EXPECT_EQ(get_u32(o + ST27_RENDER_PARAM), 0u);
  // A key that names no entry: neither the parameter nor the record, nothing read at 0, one line.
  put_u32(o + ST27_RENDER_PARAM, 0x99), put_u32(o + ST27_DATA, 0x99);
  host::diag_limits_reset();
  testing::internal::CaptureStderr();
  // The table's only entry is keyed 5, so 6 finds nothing. Both fields were filled with 0x99
  // first, which makes the zeros below proof that the native wrote them on the failing path.
  native_args({6});
  st27_native_set_entry(ctx, o);
  char line[80];
  // The line carries the object's address, so it is built at run time. Comparing the whole
  // captured text also rules out a second line.
  std::snprintf(line, sizeof line, "[st27] %08x: no keyed-table entry: no render parameter, no record\n", o);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
  EXPECT_EQ(get_u32(o + ST27_RENDER_PARAM), 0u);
  EXPECT_EQ(get_u32(o + ST27_DATA), 0u);
}

TEST_F(LinkNatives, BinderOnlyWithAnImage) {
  // Six member rows, 16 bytes apart: a constant, -1 and a function address. The constant and the
  // address both vary with the row, so a record built from the wrong row would show up in the
  // checks below.
  for (u32 k = 0; k < 6; ++k)
    put_words(MEMBER_ROWS + 16 * k, {k, u32(-1), 0x163580 + k});
  // With no script image the binder must take nothing from the heap, so the free count is the
  // whole check.
  put_u32(SCRIPT_IMAGE, 0);
  u32 before = get_u32(HEAP_FREE);
  st27_bind_natives(ctx);
  EXPECT_EQ(get_u32(HEAP_FREE), before);
  put_u32(SCRIPT_IMAGE, 0x600000);
  // The probe block shows where the heap stands. The test relies on the next allocations following
  // it directly, which puts the first bound record at probe + 16.
  const u32 probe = heap_alloc(ctx, 16);
  before = get_u32(HEAP_FREE);
  st27_bind_natives(ctx);
  // One 16-byte record for each of the six rows, 96 bytes in all.
  EXPECT_EQ(before - get_u32(HEAP_FREE), 6u * 16);
  const u32 first = probe + 16;
  EXPECT_EQ(get_u32(first), ST27_INVOKERS);
  // A record is the invoker table followed by the row's three words. Record 1 starts at first +
  // 16, so its constant is at +4 and its function address at +12.
  EXPECT_EQ(get_u32(first + 16 + 4), 1u) << "row 1's constant";
  EXPECT_EQ(get_u32(first + 16 + 12), 0x163581u);
}


// Every entry is reached through ps2_call, each with arguments that show its own effect.
TEST_F(LinkNatives, EveryEntryIsReachedThroughPs2Call) {
  // SET and CAMERA stand for a tube set and a camera, MATCHED is the address of a recorder, and B
  // is a second structure that is constructed but not enabled, so it owns no render record.
  constexpr u32 B = 0x1c70000, SET = 0x1c71000, CAMERA = 0x1c72000, MATCHED = 0x0e9600;
  const u32 o = build({{0, 0, 0, 1}, {1, 0, 0, 1}}, {{1, 2}});
  std::vector<u32> matched;
  // The distance links' match operation is replaced by a recorder. A property applied to the
  // record then shows as the arguments it passes: the tag in a2 and the value, or the address of
  // the vector, in a3.
  put_u32(SCON_VT_DIST + SCON_SLOT_MATCH, MATCHED);
  on_call(MATCHED, [&](GuestContext& c) { matched = {reg_u32(c, R_A1), reg_u32(c, R_A2), reg_u32(c, R_A3)}; });
  // The int and vector properties get their real apply functions, so queuing one on a structure
  // that has a record runs through to the recorder at once.
  put_u32(ST27P_VT_INT + ST27P_SLOT_APPLY, 0x1639d0);
  put_u32(ST27P_VT_VECTOR + ST27P_SLOT_APPLY, 0x163a10);
  u32 v0 = 0;
  // One row per guest function: run makes the call, check looks at its effect afterwards. Both
  // capture the locals by reference, so a check sees what its own run left in v0 and matched.
  struct Entry {
    u32 address;
    std::function<void()> run;
    std::function<bool()> check;
  };
  // The rows share o, B and WORK and must stay in this order. For example, 0x1615e0 places the
  // object at y = 2 and 0x1624e0 then saves that height as the rest matrix; 0x1639f0 applies the
  // property that 0x161840 listed on B to record 0, which belongs to o.
  const std::vector<Entry> entries = {
      {0x1611a0, [&] { v0 = inv(0x1611a0, {B}); },
       [&] { return v0 == B && get_u32(B + GOBJ_VTABLE) == ST27_VTABLE && get_u32(B + ST27_HANDLE) == u32(-1); }},
      {0x161750, [&] {
         // The entry's address is passed directly here, so no keyed table is needed yet. The entry
         // stays in memory and the entry native uses it again in the last row.
         put_words(ENTRY, {14, 5, 1, u32(ST27_ENTRY_KEY), 0, 0, WORK});
         test::plant_holder(WORK, res_type_class(u32(ST27_ENTRY_KEY)), 0x55);
         inv(0x161750, {B, ENTRY});
       },
       [&] { return get_u32(B + ST27_RENDER_PARAM) == 0x55; }},
      {0x161630, [&] { inv(0x161630, {o, WORK}); },
       [&] { return get_u32(get_u32(o + ST27_BODY) + CB_ITEM) == WORLD_ITEM; }},
      {0x1615e0, [&] { place({0, 2, 0, 1}); inv(0x1615e0, {o}); },
       [&] { return get_vec4(node(2) + SPT_POSITION)[1] == 2.0f; }},
      {0x1624e0, [&] { inv(0x1624e0, {o}); }, [&] { return get_vec4(o + ST27_REST + 48)[1] == 2.0f; }},
      {0x162580, [&] { inv(0x162580, {o}, 0.5f); }, [&] { return get_f32(o + ST27_ATTACKERS) == 0.5f; }},
      {0x162430, [&] { put_u32(o + ST27_LIGHTS, 0xff); put_u32(WORK, 0); inv(0x162430, {o, WORK}); },
       [&] { return get_u32(o + ST27_LIGHTS) == 0; }},
      {0x162400, [&] {
         // The only active set carries the object's handle as its key, so the lookup has to find
         // it and note the camera in the first camera slot.
         put_u32(TUBE_ACTIVE_SETS, SET);
         put_u32(SET + TSET_KEY, get_u32(o + ST27_HANDLE));
         put_u32(SET + TSET_NEXT, 0);
         inv(0x162400, {o, CAMERA, 0});
       },
       [&] { return get_u32(TUBE_CAMERA_USED) == 1 && get_u32(TUBE_CAMERAS + TCE_CAMERA) == CAMERA; }},
      {0x162510, [&] { present(false); inv(0x162510, {o}); },
       [&] { return get_u8(o + ST27_PRESENT) == 0 && get_u32(o + ST27_HANDLE) == u32(-1); }},
      {0x1614d0, [&] { put_u8(o + ST27_PRESENT, 1); inv(0x1614d0, {o}); },
       [&] { return get_u8(o + ST27_ACTIVE) == 1 && get_u32(o + ST27_HANDLE) == 0; }},
      {0x1615a0, [&] { inv(0x1615a0, {o}); }, [&] { return get_u32(o + ST27_HANDLE) == u32(-1); }},
      {0x1617a0, [&] { present(true); st27_render_create(ctx, o); inv(0x1617a0, {o, 40, 9}); },
       [&] { return matched == std::vector<u32>{0, 40, 9}; }},
      {0x1639d0, [&] { matched.clear(); inv(0x1639d0, {get_u32(o + ST27_PROPS), 0}); },
       [&] { return matched == std::vector<u32>{0, 40, 9}; }},
      {0x161840, [&] { inv(0x161840, {B, 40}, 2.5f); },  // B has no record: only listed
       [&] { return get_u32(get_u32(B + ST27_PROPS) + ST27P_VTABLE) == ST27P_VT_FLOAT; }},
      {0x1639f0, [&] { inv(0x1639f0, {get_u32(B + ST27_PROPS), 0}); },
       [&] { return get_f32(get_u32(soft_table_find(ctx, 0, 0) + SKL_FIRST) + SCON_DIST_REST) == 2.5f; }},
      {0x1618e0, [&] { put_vec4(WORK, {1, 2, 3, 4}); inv(0x1618e0, {o, 42, WORK}); },
       [&] { return get_vec4(get_u32(o + ST27_PROPS) + ST27P_VECTOR) == Vec4{1, 2, 3, 4}; }},
      {0x163a10, [&] { put_u32(SCON_VT_DIST + 28, MATCHED); matched.clear(); inv(0x163a10, {get_u32(o + ST27_PROPS), 0}); },
       [&] { return matched.size() == 3 && matched[1] == 42 && get_vec4(matched[2]) == Vec4{1, 2, 3, 4}; }},
      {0x163610, [&] { native_args({1, 1, 0}); inv(0x163610, {o}); },
       [&] { return get_u32(o + ST27_CONTACT_MODE) == 1 && get_u8(o + ST27_BLOCK) == 1; }},
      {0x1635d0, [&] { native_args({9}); inv(0x1635d0, {o}); }, [&] { return get_u32(o + ST27_HIT_POINTS) == 9; }},
      {0x163580, [&] {
         // The entry planted for 0x161750 is still in place, so only the table leading to it is
         // set up here. Its value object at WORK was overwritten by the rows in between and has to
         // be planted again.
         put_words(0x3ba840 + 12, {0x1c62000});
         put_words(0x1c62000 + 8, {1, ENTRY});
         test::plant_holder(WORK, res_type_class(u32(ST27_ENTRY_KEY)), 0x66);
         native_args({5});
         inv(0x163580, {o});
       },
       [&] { return get_u32(o + ST27_RENDER_PARAM) == 0x66 && get_u8(o + SCRIPTABLE_ENABLED) == 0; }},
  };
  // The assertion ends the test at an address with no function, before the row tries to call it. A
  // failed check only marks the row, and the later ones still run.
  for (const Entry& e : entries) {
    ASSERT_TRUE(guest_function_exists(e.address)) << std::hex << e.address;
    e.run();
    EXPECT_TRUE(e.check()) << std::hex << e.address;
  }
  // The rest run on a fresh, enabled structure (the first was disabled by the entry native).
  st27_render_release(ctx, o);
  // Both structures use the address OBJ. The first has to hand back its kind-0 record and pool
  // elements before the constructor writes over the fields that refer to them; otherwise the
  // second would get handle -1.
  st27_destroy(ctx, o);
  // The link passes the origin at distance 1, so a probe of radius 2 there overlaps it by 1 and is
  // pushed to x = -1.
  const u32 s = build({{1, 0, -5, 1}, {1, 0, 5, 1}}, {{1, 2}});
  // Three points for three damaging rows of 1 each: the area message leaves 2, 0x163040 leaves 1
  // and the source message leaves 0. Reordering these rows breaks their checks.
  put_u32(s + ST27_HIT_POINTS, 3);
  put_u8(s + ST27_BLOCK, 1);
  const u32 pos = WORK + 0x100, vec = WORK + 0x110;
  // The contact functions write their answer into vec, so it is cleared before each call to keep
  // one row's push out of the next.
  auto reset_vec = [&] { put_vec4(pos, {0, 0, 0, 1}); put_vec4(vec, {0, 0, 0, 0}); };
  const std::vector<Entry> more = {
      {0x161de0, [&] { reset_vec(); v0 = inv(0x161de0, {s, pos, vec}, 2.0f); },
       [&] { return v0 == 1 && get_vec4(vec)[0] == -1.0f; }},
      {0x161980, [&] { reset_vec(); v0 = inv(0x161980, {s, pos, vec}, 2.0f); },
       [&] { return v0 == 1 && get_vec4(vec)[0] == -2.0f; }},
      {0x1622c0, [&] { reset_vec(); v0 = inv(0x1622c0, {s, pos, vec}, 2.0f); },
       [&] { return v0 == 1 && get_vec4(vec)[0] == -1.0f; }},
      {0x162370, [&] { put_u32(MSG, MSG_TABLE); put_u16(MSG + ST27M_KIND, 3); v0 = inv(0x162370, {s, MSG}); },
       [&] { return v0 == 7; }},
      {0x162ed0, [&] {
         // The area reaches 2 from the origin and the link is 1 away, so the structure is hit and
         // loses one point.
         put_u16(MSG + ST27M_KIND, ST27M_KIND_AREA);
         put_vec4(MSG + ST27M_CENTRE, {0, 0, 0, 1});
         put_f32(MSG + ST27M_RADIUS, 2.0f);
         put_u32(MSG + ST27M_AREA_DAMAGE, 1);
         inv(0x162ed0, {s, MSG});
       },
       [&] { return get_u32(s + ST27_HIT_POINTS) == 2; }},
      {0x163040, [&] { put_vec4(WORK, {0, 0, 0, 1}); v0 = inv(0x163040, {s, WORK, 1}, 2.0f); },
       [&] { return v0 == 1 && get_u32(s + ST27_HIT_POINTS) == 1; }},
      {0x162d40, [&] {
         put_u16(MSG + ST27M_KIND, ST27M_KIND_SOURCE);
         // The fifth word points to the definition that supplies radius and factor. The centre
         // comes from the sender's position, which is why B is placed at the origin.
         put_words(MSG + ST27M_SENDER, {B, 0, 0, 1, WORK + 0x200});
         put_vec4(B + GOBJ_POSITION, {0, 0, 0, 1});
         put_f32(WORK + 0x200 + ST27M_DEF_RADIUS, 2.0f);
         put_f32(WORK + 0x200 + ST27M_DEF_FACTOR, 1.0f);
         inv(0x162d40, {s, MSG});
       },
       [&] { return get_u32(s + ST27_HIT_POINTS) == 0; }},
      {0x163390, [&] { v0 = u32(tasks_of_kind(ST27T_KIND_BROKEN).size()); inv(0x163390, {s, REC128_RECORD, 3}, 0.5f); },
       [&] { return tasks_of_kind(ST27T_KIND_BROKEN).size() == v0 + 1; }},
      {0x1626f0, [&] {
         // MSG still holds the words of the earlier messages, so the owner is cleared explicitly.
         put_u16(MSG + ST27M_KIND, ST27M_KIND_SWEPT);
         put_u32(MSG + ST27M_OWNER, 0);
         inv(0x1626f0, {s, MSG});
       },
       [&] {  // no owner: no contact taken
         // Taking a contact would leave a key in one of the attacker slots, so all of them have to
         // be empty.
         for (u32 k = 0; k < SLOT8_COUNT; ++k)
           if (get_u32(s + ST27_ATTACKERS + SLOT8_STRIDE * k + SLOT8_KEY) != 0) return false;
         return true;
       }},
      {0x1613d0, [&] { inv(0x1613d0, {s}); }, [&] { return get_u32(s + ST27_BODY) == 0; }},
      {0x161230, [&] { inv(0x161230, {s}); }, [&] { return get_u32(s + ST27_BODY) != 0; }},
      {0x1616c0, [&] { inv(0x1616c0, {s}); }, [&] { return get_u32(s + ST27_VOLUME) == 0; }},
      {0x163650, [&] { put_u32(SCRIPT_IMAGE, 0x600000); v0 = get_u32(HEAP_FREE); inv(0x163650, {}); },
       [&] { return v0 - get_u32(HEAP_FREE) == 6 * 16; }},
      {0x163a40, [&] { put_words(WORK, {1, 2, 3}); inv(0x163a40, {B, WORK}); },
       [&] { return get_u32(B + 4) == 1 && get_u32(B + 12) == 3; }},
      {0x163a60, [&] {
         // B is laid out like a record made by the binder, with the function address in the last
         // word. Invoking it on s has to reach the hit-points native, which reads the 42 from the
         // argument cells.
         put_words(B, {ST27_INVOKERS, 0, u32(-1), 0x1635d0});
         native_args({42});
         inv(0x163a60, {B, s});
       },
       [&] { return get_u32(s + ST27_HIT_POINTS) == 42; }},
      {0x1616b0, [&] { v0 = get_u32(s + ST27_HIT_POINTS); inv(0x1616b0, {s}); },
       [&] { return get_u32(s + ST27_HIT_POINTS) == v0; }},
  };
  // The rows after the messages take the structure down, enable it again and destroy it, so
  // anything that needs live elements belongs before them.
  for (const Entry& e : more) {
    ASSERT_TRUE(guest_function_exists(e.address)) << std::hex << e.address;
    e.run();
    EXPECT_TRUE(e.check()) << std::hex << e.address;
  }
}

}  // namespace
}  // namespace link_test
