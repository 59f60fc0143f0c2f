// The scripted hit volume (its body's shape, mask and lifetime, its message handling), the records
// with no class table that it, the collision body and the link structure pass on, and the
// registered marker (the list, its natives), with every entry of both reached through ps2_call.
#include <functional>
#include <set>
#include <string>

#include "guest/script_types_4/script_types_4.h"
#include "tests/guest/script_types_2/link_fixture.h"

namespace link_test {
namespace {

// The objects sit at fixed guest addresses 0x1000 apart. M1 to M3 are not only markers: they also
// serve as the owner and piece of a message, as binding records and as a contact object.
constexpr u32 V = 0x1c80000, M1 = 0x1c81000, M2 = 0x1c82000, M3 = 0x1c83000;

using HitVolume = LinkTest;

// A native of 0 means that no shape native is run, and kind, field and value are then not read.
struct ShapeCase {
  const char* name;
  std::vector<u32> cells;  // the native's arguments
  u32 native;
  u32 kind;                // the body's shape kind
  u32 field;               // a shape field and its value
  f32 value;
};

// Each row runs a volume's whole life: construct, shape by native, enable, enable again, disable.
// All rows share V and one pool, so the body has to be back in the pool before the next row
// starts.
TEST_F(HitVolume, ShapesMaskAndLifetime) {
  const ShapeCase cases[] = {
      {"sphere", {f32_bits(2), f32_bits(1), f32_bits(2), f32_bits(3)}, 0x164fc0, SHAPE_SPHERE,
       CB_SPHERE_RADIUS, 2.0f},
      {"cylinder", {f32_bits(1.5f), f32_bits(4), f32_bits(1), f32_bits(2), f32_bits(3)}, 0x165000,
       SHAPE_CYLINDER, CB_CYL_RADIUS, 1.5f},
      {"box", {f32_bits(5), f32_bits(6), f32_bits(7), f32_bits(1), f32_bits(2), f32_bits(3)},
       0x165040, SHAPE_BOX, CB_BOX_HALF + 4, 6.0f},
      {"no shape: kind 2", {}, 0, 0, 0, 0.0f},
  };
  for (const ShapeCase& k : cases) {
    SCOPED_TRACE(k.name);
    st32_ctor(ctx, V);
    // The shape natives write kinds 0, 1 and 3. With 2 planted, the row that runs no native
    // reaches the enable with a kind that selects no shape, and the other rows show that their
    // native replaced it.
    put_u32(V + ST32_KIND, 2);
    put_u32(V + GOBJ_PROPERTY, 6);
    if (k.native != 0) {
      native_args(k.cells);
      inv(k.native, {V});
      EXPECT_EQ(get_u32(SCRIPT_ARG_COUNT), 0u) << "every argument taken";
    }
    // What the pool's re-initialisation gives the element that the enable will take.
    const u32 fresh = pool384_take(ctx, BODY_POOL);
    // The element is taken, read and given back, so that the enable's take hands out the same one.
    // The kind and offset read here are what a body has when nothing gives it a shape.
    const u32 fresh_kind = get_u32(fresh + CB_KIND);
    const Vec4 fresh_offset = get_vec4(fresh + CB_OFFSET);
    // The nines go in after the offset has been read. If the enable's own take did not
    // re-initialise the element, the kind 2 row would find 9, 9, 9, 9 in place of fresh_offset.
    put_vec4(fresh + CB_OFFSET, {9, 9, 9, 9});
    pool384_release(ctx, BODY_POOL, fresh, 0);
    st32_enable(ctx, V);
    const u32 body = get_u32(V + ST32_BODY);
    // This is an assertion because the comparisons with fresh_kind and fresh_offset mean something
    // only if the enable took the very element that was sampled.
    ASSERT_EQ(body, fresh);
    if (k.native != 0) {
      EXPECT_EQ(get_u32(body + CB_KIND), k.kind);
      EXPECT_EQ(get_f32(body + k.field), k.value);
      // The last three arguments of every shape native are the offset, 1, 2, 3 in each row, so
      // component 2 is 3 however many size arguments come before.
      EXPECT_EQ(get_vec4(body + CB_OFFSET)[2], 3.0f);
    } else {
      EXPECT_EQ(get_u32(body + CB_KIND), fresh_kind);
      EXPECT_EQ(get_vec4(body + CB_OFFSET), fresh_offset);
    }
    EXPECT_EQ(get_u32(body + CB_MASK), 0x1000u);
    EXPECT_EQ(get_u8(body + CB_STATIC), 1u);
    EXPECT_EQ(get_u32(body + CB_ITEM), 6u);
    EXPECT_EQ(get_u32(body + CB_OWNER), V);
    st32_enable(ctx, V);
    EXPECT_EQ(get_u32(V + ST32_BODY), body) << "enabled once";
    // The pool holds two bodies and the volume has one. Had the second enable taken another, this
    // take would return 0.
    const u32 other = pool384_take(ctx, BODY_POOL);
    EXPECT_NE(other, 0u) << "the second body is still free";
    pool384_release(ctx, BODY_POOL, other, 0);
    // Disable cuts the link on both sides: the volume drops the body, and the body given back to
    // the pool no longer names V as its owner.
    st32_disable(ctx, V);
    EXPECT_EQ(get_u32(V + ST32_BODY), 0u);
    EXPECT_EQ(get_u32(body + CB_OWNER), 0u);
    EXPECT_EQ(get_u8(V + SCRIPTABLE_ENABLED), 0u);
  }
}

TEST_F(HitVolume, TeardownAndMessages) {
  st32_ctor(ctx, V);
  put_u32(V + ST32_KIND, ST32_SPHERE);
  st32_enable(ctx, V);
  // Teardown runs on a volume that is still enabled, so it has to return the body itself. The two
  // takes that follow succeed only if the pool of two is whole again.
  st32_teardown(ctx, V);
  EXPECT_EQ(get_u32(V + ST32_BODY), 0u);
  EXPECT_NE(pool384_take(ctx, BODY_POOL), 0u);
  EXPECT_NE(pool384_take(ctx, BODY_POOL), 0u) << "both bodies back";
  // With MSG_TABLE as its first word the message has a class table. Its default handling shows as
  // the answer 7 and an entry in defaulted, which sets it apart from the volume's own answer 1.
  put_u32(MSG, MSG_TABLE);
  put_u16(MSG + ST27M_KIND, ST27M_KIND_SWEPT);
  // The pairs are a swept message with no owner, one with no piece and one with both. The volume
  // answers each itself.
  for (auto [owner, piece] : {std::pair<u32, u32>{0, M1}, {M1, 0}, {M1, M2}}) {
    put_words(MSG + ST27M_OWNER, {owner, piece});
    EXPECT_EQ(st32_message(ctx, V, MSG), 1u);
  }
  EXPECT_TRUE(defaulted.empty());
  put_u16(MSG + ST27M_KIND, 14);
  EXPECT_EQ(st32_message(ctx, V, MSG), 7u) << "another kind: the message's own answer";
  EXPECT_EQ(defaulted.size(), 1u);
}

TEST_F(HitVolume, CollisionBodyObject) {
  struct Case {
    const char* name;
    std::vector<u32> cells;
    u32 native;
    u32 kind;
  } cases[] = {
      {"sphere", {f32_bits(2)}, 0x167f60, SHAPE_SPHERE},
      {"cylinder", {f32_bits(1), f32_bits(3)}, 0x167f70, SHAPE_CYLINDER},
      {"box", {f32_bits(5), f32_bits(6), f32_bits(7), f32_bits(1), f32_bits(2), f32_bits(3)}, 0x167fb0,
       SHAPE_BOX},
      {"kind 2", {}, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    st31_ctor(ctx, V);
    put_u32(V + ST32_KIND, 2);
    // Only the fourth components are planted. The box native writes three floats to each vector,
    // so the 8 and the 4 must survive it, and the body's offset then reads 1, 2, 3, 4.
    put_f32(V + ST32_HALF + 12, 8.0f);
    put_f32(V + ST32_OFFSET + 12, 4.0f);
    if (k.native != 0) {
      native_args(k.cells);
      inv(k.native, {V});
    }
    const u32 fresh = pool384_take(ctx, BODY_POOL);
    const u32 fresh_kind = get_u32(fresh + CB_KIND);
    const Vec4 fresh_offset = get_vec4(fresh + CB_OFFSET);
    pool384_release(ctx, BODY_POOL, fresh, 0);
    st31_enable(ctx, V);
    const u32 body = get_u32(V + ST32_BODY);
    ASSERT_EQ(body, fresh);
    EXPECT_EQ(get_u32(body + CB_KIND), k.native != 0 ? k.kind : fresh_kind);
    EXPECT_EQ(get_u32(body + CB_MASK), 1024u);
    EXPECT_EQ(get_u32(body + CB_OWNER), V);
    if (k.kind == SHAPE_BOX && k.native != 0) {
      EXPECT_EQ(get_vec4(body + CB_OFFSET), (Vec4{1, 2, 3, 4})) << "all 16 bytes, w kept";
      EXPECT_EQ(get_f32(V + ST32_HALF + 12), 8.0f);
    } else {
      EXPECT_EQ(get_vec4(body + CB_OFFSET), fresh_offset) << "only a box takes the offset";
    }
    st31_disable(ctx, V);
    EXPECT_EQ(get_u32(V + ST32_BODY), 0u);
  }
  // V was disabled at the end of the last row and can be enabled once more. The teardown then has
  // to give the body back with no disable before it.
  st31_enable(ctx, V);
  st31_teardown(ctx, V);
  EXPECT_EQ(get_u32(V + ST32_BODY), 0u);
}

TEST_F(HitVolume, CollisionBodyContactReports) {
  constexpr u32 ST06 = 0x1c84000, PLAIN = 0x1c85000;
  // Neither object is constructed. The class descriptor is the one field set, and it is what tells
  // the marked class from the plain one.
  put_u32(ST06 + GOBJ_DESCRIPTOR, ST31_MARKED_CLASS);
  put_u32(PLAIN + GOBJ_DESCRIPTOR, CLASS_SCRIPTABLE);
  st31_ctor(ctx, V);
  put_u32(MSG, MSG_TABLE);
  put_u16(MSG + ST27M_KIND, ST31_KIND_CONTACT);
  // ST06 comes last so that the message still names it below, where the quiet kind and kind 12 are
  // tried with an object that a contact would mark. The 0 shows that a contact without an object
  // is answered with 1 too.
  for (u32 other : {PLAIN, 0u, ST06}) {
    put_u32(MSG + ST31_CONTACT_OBJECT, other);
    EXPECT_EQ(st31_handle_message(ctx, V, MSG), 1u);
  }
  // The ScriptType06 is marked as touched, the other object not.
  EXPECT_EQ(get_u8(ST06 + ST06_B4827), 1u);
  EXPECT_EQ(get_u8(PLAIN + ST06_B4827), 0u);
  // The contact left this at 1. Unless it is cleared, the last check could not show that the other
  // kinds leave the mark alone.
  put_u8(ST06 + ST06_B4827, 0);
  put_u16(MSG + ST27M_KIND, ST31_KIND_QUIET);
  EXPECT_EQ(st31_handle_message(ctx, V, MSG), 1u);
  EXPECT_TRUE(defaulted.empty());
  put_u16(MSG + ST27M_KIND, 12);
  EXPECT_EQ(st31_handle_message(ctx, V, MSG), 7u);
  EXPECT_EQ(get_u8(ST06 + ST06_B4827), 0u) << "only a contact marks";
}

// The records the kind objects build with no class table (the hit 13, the area damage 14, the hit
// notice 17, the owner notice 26, the target notice 27), handed to each of these receivers that
// does not take their code: the link structure, the scripted hit volume and the collision body.
// Each passes the record on to its default handling, which is left out: every one answers 0, and
// a code has one line the first time any receiver passes it on, none after.
TEST_F(HitVolume, RecordsWithNoClassTablePassedOnHaveOneLinePerCode) {
  constexpr u32 BODY_OBJECT = 0x1c84000;
  const u32 structure = build({{0, 0, 0, 1}}, {});
  st32_ctor(ctx, V);
  st31_ctor(ctx, BODY_OBJECT);
  const struct {
    const char* name;
    u32 (*handler)(GuestContext&, u32, u32);
    u32 object;
    std::vector<u16> codes;  // of the five, those it passes on
  } cases[] = {{"link structure", st27_message, structure, {13, 17, 26, 27}},
               {"hit volume", st32_message, V, {13, 14, 17, 26, 27}},
               {"collision body", st31_handle_message, BODY_OBJECT, {14, 26, 27}}};
  // The codes whose line has been printed, kept across receivers. Code 13 prints at the link
  // structure's first call, then stays silent at its second and at both calls of the hit volume.
  // Code 14 is not in the link structure's row, so it first prints at the hit volume.
  std::set<u16> met;
  put_u32(MSG, MSG_NO_TABLE);
  for (const auto& k : cases) {
    for (u16 code : k.codes) {
      for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(std::string(k.name) + ", code " + std::to_string(code) + ", #" + std::to_string(i));
        put_u16(MSG + ST27M_KIND, code);
        testing::internal::CaptureStderr();
        EXPECT_EQ(k.handler(ctx, k.object, MSG), 0u);
        const std::string line = "[msg] messages of code " + std::to_string(code) +
                                 " carry no class table: calls through it are left out, answering 0\n";
        // The insert reports true just for a code not yet in the set, so this expression both
        // chooses the expected text and records the code. The capture is opened anew for each
        // call, so that one call's line cannot be credited to another.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), met.insert(code).second ? line : "");
      }
    }
  }
}

class Marker : public LinkTest {
 protected:
  std::vector<u32> marker_list() {
    std::vector<u32> out;
    // The limit of 8 ends the walk if the links ever form a ring. The tests link at most three
    // markers, so such a result shows up as a mismatch instead of a hang.
    for (u32 m = get_u32(ST33_HEAD); m != 0 && out.size() < 8; m = get_u32(m + ST33_NEXT))
      out.push_back(m);
    return out;
  }
};

TEST_F(Marker, ListOrder) {
  // Each enable puts its marker at the head, so M1, M2, M3 read back as M3, M2, M1. Enabling M2 a
  // second time neither moves it nor links it twice.
  for (u32 m : {M1, M2, M3}) {
    st33_ctor(ctx, m);
    EXPECT_EQ(s32(get_u32(m + ST33_RECORD)), -1);
    st33_enable(ctx, m);
  }
  st33_enable(ctx, M2);
  EXPECT_EQ(marker_list(), (std::vector<u32>{M3, M2, M1}));
  // M2 goes from the middle, where M3's link has to be redirected to M1. M3 then goes from the
  // head, where ST33_HEAD itself has to change.
  st33_disable(ctx, M2);
  EXPECT_EQ(marker_list(), (std::vector<u32>{M3, M1}));
  EXPECT_EQ(get_u32(M2 + ST33_NEXT), 0u);
  st33_disable(ctx, M3);
  EXPECT_EQ(marker_list(), (std::vector<u32>{M1}));
  // Cleared while M1 is linked: its disable finds the list empty and only unmarks it.
  st33_enable(ctx, M2);
  st33_list_clear(ctx);
  st33_enable(ctx, M3);
  // The list holds M3 alone by now. Disabling M1, which is not in it, must clear M1's mark and
  // leave M3 linked.
  st33_disable(ctx, M1);
  EXPECT_EQ(get_u8(M1 + ST33_LINKED), 0u);
  EXPECT_EQ(marker_list(), (std::vector<u32>{M3}));
}

TEST_F(Marker, Natives) {
  st33_ctor(ctx, M1);
  native_args({u32(-7)});
  st33_native_set_value(ctx, M1);
  EXPECT_EQ(s32(get_u32(M1 + ST33_VALUE)), -7);
  // No category-0 table: the name names nothing and the id stays.
  native_args({0});
  st33_native_set_record(ctx, M1);
  EXPECT_EQ(s32(get_u32(M1 + ST33_RECORD)), -1);
}

// Every entry of the two classes, each with its own effect.
TEST_F(Marker, EveryEntryIsReachedThroughPs2Call) {
  // Rows for the binder at 0x164a90. They can all name the same native, since the check on that
  // binder goes by the heap it uses.
  for (u32 k = 0; k < 9; ++k) put_words(ST32_MEMBERS + 16 * k, {0, u32(-1), 0x164fc0});
  u32 v0 = 0;
  // Both functions capture the test's locals by reference. v0 carries a returned value, or the
  // heap level before a binder ran, from run to the check that follows it.
  struct Entry {
    u32 address;
    std::function<void()> run;
    std::function<bool()> check;
  };
  // The order of the rows matters, as each works on what the earlier ones left: the constructors
  // come before the natives, an enable before the disable that is judged by the body being gone.
  // The three binders are judged by how far HEAP_FREE falls, 16 bytes for each member: 144 for
  // nine, 96 for six and 64 for four. The row for 0x1656d0 plants 3 as the record first, so that
  // an untouched id can be told from the constructor's -1.
  const std::vector<Entry> entries = {
      {0x164760, [&] { v0 = inv(0x164760, {V}); }, [&] { return v0 == V && get_u32(V + GOBJ_VTABLE) == ST32_VTABLE; }},
      {0x164fc0, [&] { native_args({f32_bits(3), 0, 0, 0}); inv(0x164fc0, {V}); },
       [&] { return get_f32(V + ST32_RADIUS) == 3.0f && get_u32(V + ST32_KIND) == 0; }},
      {0x165000, [&] { native_args({f32_bits(3), f32_bits(5), 0, 0, 0}); inv(0x165000, {V}); },
       [&] { return get_f32(V + ST32_HEIGHT) == 5.0f && get_u32(V + ST32_KIND) == 1; }},
      {0x165040, [&] { native_args({f32_bits(1), f32_bits(2), f32_bits(3), 0, 0, 0}); inv(0x165040, {V}); },
       [&] { return get_f32(V + ST32_HALF + 8) == 3.0f && get_u32(V + ST32_KIND) == 3; }},
      {0x1647a0, [&] { inv(0x1647a0, {V}); }, [&] { return get_u32(V + ST32_BODY) != 0; }},
      {0x164970, [&] { put_u32(MSG, MSG_TABLE); put_u16(MSG + ST27M_KIND, 2); v0 = inv(0x164970, {V, MSG}); },
       [&] { return v0 == 7; }},
      {0x1648a0, [&] { inv(0x1648a0, {V}); }, [&] { return get_u32(V + ST32_BODY) == 0; }},
      {0x164920, [&] { st32_enable(ctx, V); inv(0x164920, {V}); }, [&] { return get_u32(V + ST32_BODY) == 0; }},
      {0x164a90, [&] { put_u32(SCRIPT_IMAGE, 0x600000); v0 = get_u32(HEAP_FREE); inv(0x164a90, {}); },
       [&] { return v0 - get_u32(HEAP_FREE) == 9 * 16; }},
      {0x165080, [&] { put_words(WORK, {4, 5, 6}); inv(0x165080, {M1, WORK}); }, [&] { return get_u32(M1 + 8) == 5; }},
      {0x1650a0, [&] { put_words(M1, {0, 0, u32(-1), 0x164fc0}); native_args({f32_bits(9), 0, 0, 0}); inv(0x1650a0, {M1, V}); },
       [&] { return get_f32(V + ST32_RADIUS) == 9.0f; }},
      {0x1678e0, [&] { v0 = inv(0x1678e0, {V}); }, [&] { return v0 == V && get_u32(V + GOBJ_VTABLE) == ST31_VTABLE; }},
      {0x167f60, [&] { native_args({f32_bits(2)}); inv(0x167f60, {V}); },
       [&] { return get_f32(V + ST32_RADIUS) == 2.0f && get_u32(V + ST32_KIND) == 0; }},
      {0x167f70, [&] { native_args({f32_bits(2), f32_bits(6)}); inv(0x167f70, {V}); },
       [&] { return get_f32(V + ST32_HEIGHT) == 6.0f && get_u32(V + ST32_KIND) == 1; }},
      {0x167fb0, [&] { native_args({0, 0, 0, f32_bits(1), f32_bits(2), f32_bits(3)}); inv(0x167fb0, {V}); },
       [&] { return get_f32(V + ST32_OFFSET + 8) == 3.0f && get_u32(V + ST32_KIND) == 3; }},
      {0x167920, [&] { inv(0x167920, {V}); }, [&] { return get_u32(get_u32(V + ST32_BODY) + CB_MASK) == 1024; }},
      {0x167ae0, [&] { put_u16(MSG + ST27M_KIND, 13); v0 = inv(0x167ae0, {V, MSG}); }, [&] { return v0 == 1; }},
      {0x167ee0, [&] {
         put_u32(M3 + GOBJ_DESCRIPTOR, ST31_MARKED_CLASS);
         put_u32(MSG + ST31_CONTACT_OBJECT, M3);
         inv(0x167ee0, {V, MSG});
       },
       [&] { return get_u8(M3 + ST06_B4827) == 1; }},
      {0x167a10, [&] { inv(0x167a10, {V}); }, [&] { return get_u32(V + ST32_BODY) == 0; }},
      {0x167a90, [&] { st31_enable(ctx, V); inv(0x167a90, {V}); }, [&] { return get_u32(V + ST32_BODY) == 0; }},
      {0x167b50, [&] { v0 = get_u32(HEAP_FREE); inv(0x167b50, {}); }, [&] { return v0 - get_u32(HEAP_FREE) == 6 * 16; }},
      {0x167ff0, [&] { put_words(WORK, {4, 5, 6}); inv(0x167ff0, {M2, WORK}); }, [&] { return get_u32(M2 + 4) == 4; }},
      {0x168010, [&] { put_words(M2, {0, 0, u32(-1), 0x167f60}); native_args({f32_bits(7)}); inv(0x168010, {M2, V}); },
       [&] { return get_f32(V + ST32_RADIUS) == 7.0f; }},
      {0x167ed0, [&] { v0 = get_u32(V + ST32_KIND); inv(0x167ed0, {V}); }, [&] { return get_u32(V + ST32_KIND) == v0; }},
      {0x1655d0, [&] { v0 = inv(0x1655d0, {M1}); }, [&] { return v0 == M1 && s32(get_u32(M1 + ST33_RECORD)) == -1; }},
      {0x165620, [&] { inv(0x165620, {M1}); }, [&] { return get_u32(ST33_HEAD) == M1 && get_u8(M1 + SCRIPTABLE_ENABLED) == 1; }},
      {0x165670, [&] { inv(0x165670, {M1}); }, [&] { return get_u32(ST33_HEAD) == 0 && get_u8(M1 + ST33_LINKED) == 0; }},
      {0x165990, [&] { inv(0x165990, {M1}); }, [&] { return get_u32(ST33_HEAD) == M1; }},
      {0x1659c0, [&] { inv(0x1659c0, {M1}); }, [&] { return get_u32(ST33_HEAD) == 0; }},
      {0x165970, [&] { put_u32(ST33_HEAD, M2); inv(0x165970, {}); }, [&] { return get_u32(ST33_HEAD) == 0; }},
      {0x165980, [&] { put_u32(ST33_HEAD, M2); inv(0x165980, {}); }, [&] { return get_u32(ST33_HEAD) == 0; }},
      {0x1656c0, [&] { native_args({11}); inv(0x1656c0, {M1}); }, [&] { return get_u32(M1 + ST33_VALUE) == 11; }},
      {0x2d19e0, [&] { native_args({12}); inv(0x2d19e0, {M1}); }, [&] { return get_u32(M1 + ST33_VALUE) == 12; }},
      {0x1656d0, [&] { put_u32(M1 + ST33_RECORD, 3); native_args({0}); inv(0x1656d0, {M1}); },
       [&] { return get_u32(M1 + ST33_RECORD) == 3 && get_u32(SCRIPT_ARG_COUNT) == 0; }},
      {0x165710, [&] { v0 = get_u32(HEAP_FREE); inv(0x165710, {}); }, [&] { return v0 - get_u32(HEAP_FREE) == 4 * 16; }},
      {0x165a20, [&] { put_words(WORK, {4, 5, 6}); inv(0x165a20, {M2, WORK}); }, [&] { return get_u32(M2 + 12) == 6; }},
      {0x165a40, [&] { put_words(M2, {0, 0, u32(-1), 0x1656c0}); native_args({13}); inv(0x165a40, {M2, M1}); },
       [&] { return get_u32(M1 + ST33_VALUE) == 13; }},
  };
  for (const Entry& e : entries) {
    // An address with no function ends the test before run would call it. Later rows build on the
    // state of earlier ones, so going on would only add failures that follow from this one.
    ASSERT_TRUE(guest_function_exists(e.address)) << std::hex << e.address;
    e.run();
    EXPECT_TRUE(e.check()) << std::hex << e.address;
  }
}

}  // namespace
}  // namespace link_test
