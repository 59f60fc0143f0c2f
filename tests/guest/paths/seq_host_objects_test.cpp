// The sequencer host's scene-object operations through ps2_call at their guest entries, on the
// real constructors, set-ups, bindings and playback of the object classes: finding objects of
// each family in the global object list, creating them by their object definitions, announcing
// and releasing lent and created objects, the family queries, and one scene's objects from
// creation to release. The classes' tables of operations are game data: the tests plant them
// with recorders.
#include <string>

#include "guest/effect_renderers/effect_renderers.h"
#include "guest/large_object/large_object.h"
#include "guest/model/model.h"
#include "guest/model_draw/model_draw.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/pooled_records/softbody.h"
#include "guest/script/script.h"
#include "guest/script_types_2/link_structure.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/script_types_3/prop_types.h"
#include "guest/script_types_3/script_types_3.h"
#include "guest/script_types_5/script_types_5.h"
#include "guest/small_systems/small_systems.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/world/world_image.h"
#include "tests/guest/paths/paths_fixture.h"
#include "tests/guest/startup/keyed_directory.h"

namespace paths_test {
namespace seq_host_objects_test {

using test::Mat4;
constexpr u32 HOST = SEQHOST, HEAP_BOTTOM = 0x399a60, HEAP_FREE = 0x399a64, HEAP_START = 0x1000000;
constexpr u32 OBJ_TABLE = 0x680000, OP_BASE = 0x0e8000;  // operation at byte k: OP_BASE + k
constexpr u32 O1 = 0x681000, O2 = 0x682000, O3 = 0x683000, MATS = 0x684000, OUT = 0x685000;
constexpr u32 KIMAGE = 0x686000, SPAWNER_ENTRIES = 0x688200;
constexpr u32 PROP_INSTANCE = 0x688000, PROP_MODEL = 0x688100;
// The scene's world (one placed instance, its model of two animation segments) and the large
// object's model (one point in list 84 of its animation resource) with its record class.
constexpr u32 WD = 0x689000, INSTANCE = 0x689100, WMODEL = 0x689200, SEGMENTS = 0x689300;
constexpr u32 LO_MODEL_OBJ = 0x68a000, LO_INST = 0x68b000, LO_ANIM = 0x68c000, REC_OPS = 0x0e9000;
constexpr u32 ACTOR_VALUE = 0x68d000;
constexpr u32 LAST_SLOT = 160;

using Items = keyed_test::KeyedItems;

class HostObjects : public PathsTest {
 protected:
  void SetUp() override {
    PathsTest::SetUp();
    put_u32(HEAP_BOTTOM, HEAP_START);
    put_u32(HEAP_FREE, 0x100000);
    for (u32 k = 0; k <= LAST_SLOT; k += 4) rec(OP_BASE + k);
    class_table(OBJ_TABLE, LAST_SLOT);
    // The classes' tables, each up to the operations these tests reach (the tables of the
    // ScriptTypeBase1 classes lie close together in the game's data).
    for (u32 t : {ST34_VTABLE, ST35_VTABLE, ST36_VTABLE, ST37_VTABLE, ST27_VTABLE})
      class_table(t, SEQHOST_OBJ_STB_RETURN);
    class_table(LO_VTABLE_ADDRESS, LAST_SLOT);
    // Every class descriptor has the base class as its parent.
    for (u32 d : {SEQHOST_CLASS_ST34, SEQHOST_CLASS_ST35, SEQHOST_CLASS_ST36, SEQHOST_CLASS_ST37})
      put_u32(d + CLASS_PARENT, SEQHOST_CLASS_STB);
  }
  // Slots 0 .. last of the table at `table` reach the recorders.
  void class_table(u32 table, u32 last) {
    for (u32 k = 0; k <= last; k += 4) put_u32(table + k, OP_BASE + k);
  }
  void rec(u32 a, std::function<void(GuestContext&)> then = {}) {
    on_call(a, [this, a, then](GuestContext& c) {
      Call k{a, {}, {}};
      for (u32 i = 0; i < 8; ++i) k.a[i] = reg_u32(c, R_A0 + i);
      for (u32 i = 0; i < 5; ++i) k.f[i] = c.fpr[12 + i].f;
      calls.push_back(k);
      if (then) then(c);
    });
  }
  // An object of the class under `key`, linked into the global object list.
  void listed(u32 o, u32 descriptor, u32 key) {
    put_u32(o + GOBJ_DESCRIPTOR, descriptor);
    put_u32(o + GOBJ_VTABLE, OBJ_TABLE);
    put_u32(o + GOBJ_NAME_HASH, key);
    put_u32(o + startup::OBJ_NEXT, get_u32(startup::G_OBJLIST_HEAD));
    put_u32(startup::G_OBJLIST_HEAD, o);
  }
  // The object definitions of keyed slot 3, in key order; the first is returned.
  u32 definitions(const std::vector<keyed_test::KeyedRecord>& defs) {
    return keyed_test::plant_keyed_directory(SEQHOST_DEF_SLOT, KIMAGE, defs);
  }
  u32 definition(s32 k1, s32 k2, Items items) { return definitions({{k1, k2, items}}); }
  size_t ops(u32 byte) const { return calls_to(OP_BASE + byte).size(); }
  std::vector<u32> ops_on(u32 object) const {
    std::vector<u32> r;
    for (const Call& k : calls)
      if (k.address >= OP_BASE && k.address <= OP_BASE + LAST_SLOT && k.a[0] == object)
        r.push_back(k.address - OP_BASE);
    return r;
  }
  bool listed_now(u32 o) {
    for (u32 x = get_u32(startup::G_OBJLIST_HEAD), n = 0; x != 0 && n < 16; x = get_u32(x), ++n)
      if (x == o) return true;
    return false;
  }
  // The spawner's table holds `o` under its own serial, free or in use.
  void spawner_holds(u32 o, bool in_use) {
    put_u32(SPAWNT_ENTRIES, SPAWNER_ENTRIES);
    put_u32(SPAWNT_COUNT, 1);
    put_u16(o + ST2_LOBJ_SERIAL16, 0x1234);
    put_words(SPAWNER_ENTRIES + STE_OBJECT, {o, in_use ? 0u : 1u, 0, 0x1234});
  }
  // One placed instance named `name` in world item 3, its model with two named segments (ending
  // at 1 and 2 seconds) and no parts.
  void world(const char* name) {
    put_u32(WORLD_DATA_WORD, WD);
    // Loaded, its records in its resident image as its page map holds it.
    put_u32(WORLD_STATE + WS_STATE, 1);
    put_u32(PAGEMAP + PM_BLOCK, WD);
    put_u32(PAGEMAP + PM_RESIDENT, SEGMENTS + 2 * PSEG_BYTES - WD);
    put_u32(WD + WD_REC160_COUNT, 1);
    put_u32(WD + WD_REC160, INSTANCE);
    put_u32(WD + WD_REC24_COUNT, 1);
    put_u32(WD + WD_REC24, WMODEL);
    put_mat4(INSTANCE, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}}});
    put_vec4(INSTANCE + WINST_MIN, {-1, -2, -3, 1});
    put_vec4(INSTANCE + WINST_MAX, {3, 2, 1, 1});
    put_string(INSTANCE + WINST_NAME, name);
    put_words(INSTANCE + WINST_ANIM_SOURCE, {0, 0, 3, 0, 1});
    put_words(WMODEL, {0, 2, 0, SEGMENTS, 0, 0});
    for (u32 k = 0; k < 2; ++k) {
      put_string(SEGMENTS + PSEG_BYTES * k, "seg" + std::to_string(k));
      put_f32(SEGMENTS + PSEG_BYTES * k + 32, 1000.0f * f32(k + 1));
    }
  }
  // A model object whose animation resource has one point in list 84, and one free record of
  // kind 1 (its class's operations recorded) for the handle it gets.
  void large_object_model() {
    put_u32(LO_MODEL_OBJ + MO_INSTANCE, LO_INST);
    put_u32(LO_INST + MINST_RESOURCE, LO_ANIM);
    const u32 skeleton = LO_ANIM + 0x40, index = LO_ANIM + 0x80, list = LO_ANIM + 0x200;
    put_u32(LO_ANIM + ANIM_RES_SKELETON, skeleton - LO_ANIM);
    put_u32(skeleton + ANIM_SKEL_INDEX, index - skeleton);
    put_u32(index + ANIM_INDEX_ATTACHMENTS, list - index);
    put_words(list, {1, 0x100});
    put_u32(REC704_RECORDS + PREC_VTABLE, PREC_VT_704);
    put_u32(REC704_RECORDS + PREC_HANDLE, 0x10000);
    put_u32(REC704_RECORDS + PREC_NEXT, 0);
    put_u32(REC_FREE_HEADS + 4, REC704_RECORDS);
    put_u32(REC_ACTIVE_HEADS + 4, 0);
    for (u32 k = 0; k <= PREC_SLOT_NOTIFY; k += 4) {
      put_u32(PREC_VT_704 + k, REC_OPS + k);
      rec(REC_OPS + k);
    }
  }
};

TEST_F(HostObjects, FindOperationsKeepToTheirFamily) {
  listed(O1, SEQHOST_CLASS_ST34, 0x11);
  listed(O2, SEQHOST_CLASS_LOBJ, 0x22);
  listed(O3, SEQHOST_CLASS_ST27, 0x33);
  EXPECT_EQ(call<u32>(0x151da0, HOST, 0x11), O1);
  EXPECT_EQ(ops(SEQHOST_OBJ_STB_READY), 1u);
  EXPECT_EQ(call<u32>(0x151da0, HOST, 0x22), 0u);
  EXPECT_EQ(call<u32>(0x152a60, HOST, 0x33), O3);
  EXPECT_EQ(call<u32>(0x152a60, HOST, 0x11), 0u);
  EXPECT_EQ(call<u32>(0x152a60, HOST, 0x99), 0u);
  // A large object is lent only while its word +332 is set and its spawner still holds it.
  EXPECT_EQ(call<u32>(0x1525c0, HOST, 0x22), 0u);
  put_u32(O2 + SEQHOST_LOBJ_WORD332, 1);
  put_u8(O2 + SEQHOST_LOBJ_FLAGS, SEQHOST_LOBJ_SPAWNED);
  EXPECT_EQ(call<u32>(0x1525c0, HOST, 0x22), 0u);  // not in the spawner's table
  spawner_holds(O2, false);
  EXPECT_EQ(call<u32>(0x1525c0, HOST, 0x22), 0u);  // its entry was freed
  spawner_holds(O2, true);
  EXPECT_EQ(call<u32>(0x1525c0, HOST, 0x22), O2);
  ASSERT_EQ(ops(SEQHOST_OBJ_LOBJ_LEND), 1u);
  EXPECT_EQ(calls_to(OP_BASE + SEQHOST_OBJ_LOBJ_LEND)[0].a[1], 0u);
}

TEST_F(HostObjects, CreationPicksTheClassFromTheDefinition) {
  struct Case {
    Items items;
    u32 table, descriptor;
    s32 kind;  // the collision kind the set-up gives (-1: the host sets up by operation +72)
  };
  const Case cases[] = {
      {{{1, 1}, {2000, 1}}, ST37_VTABLE, ST37_CLASS, 2},
      {{{2000, 1}}, ST34_VTABLE, ST34_CLASS, 2},
      {{{5, 1}}, ST34_VTABLE, ST34_CLASS, 2},
      {{{0, 1}}, ST36_VTABLE, ST36_CLASS, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.descriptor);
    calls.clear();
    const u32 def = definition(4, 5, k.items);
    const u32 obj = call<u32>(0x151e40, HOST, 4, 5, 0);
    ASSERT_NE(obj, 0u);
    EXPECT_EQ(get_u32(obj + GOBJ_VTABLE), k.table);
    EXPECT_EQ(get_u32(obj + GOBJ_DESCRIPTOR), k.descriptor);
    EXPECT_EQ(ops(SEQHOST_OBJ_STB_READY), 1u);
    // Both set-ups hand the object its definition through operation +72.
    ASSERT_EQ(ops(SEQHOST_OBJ_INIT), 1u);
    EXPECT_EQ(calls_to(OP_BASE + SEQHOST_OBJ_INIT)[0].a[1], def);
    if (k.kind >= 0) {
      EXPECT_EQ(get_u32(obj + STB1_COLL_KIND), u32(k.kind)) << "set up in mode 2";
    }
    if (k.table == ST34_VTABLE) {
      EXPECT_EQ(get_u32(obj + ST34_PHYSICS), 0u);
      EXPECT_EQ(get_u32(obj + ST34_COLOUR), 0xffffffffu);
    }
  }
  // No definition at all: a ScriptType34, set up without one.
  calls.clear();
  const u32 plain = call<u32>(0x151e40, HOST, 7, 7, 0);
  EXPECT_EQ(get_u32(plain + GOBJ_DESCRIPTOR), ST34_CLASS);
  EXPECT_EQ(calls_to(OP_BASE + SEQHOST_OBJ_INIT).at(0).a[1], 0u);
  // A name hash makes a world prop whatever the keys; no instance has that name here, so it
  // stays unbound, without physics or collision, in the prop list of world item 0.
  const u32 prop = call<u32>(0x151e40, HOST, 4, 5, 0x690000u);
  EXPECT_EQ(get_u32(prop + GOBJ_DESCRIPTOR), ST35_CLASS);
  EXPECT_EQ(get_u32(prop + ST35_INSTANCE), 0u);
  EXPECT_EQ(get_u32(prop + ST35_PHYSICS), 0u);
  EXPECT_EQ(get_u32(prop + STB1_COLL_KIND), 0u);
  EXPECT_EQ(get_u32(PLST_HEADS), prop);
  // ScriptType38 and actors need their definitions; a placed model is built and set up from
  // its entry.
  EXPECT_EQ(call<u32>(0x152400, HOST, 7, 7), 0u);
  const u32 def38 = definition(4, 5, {{2000, O3}});
  put_u32(O3 + 20, 0x1234);  // the model resource: one the directory prepared
  res_prepared_mark(0x1234);
  const u32 model = call<u32>(0x152400, HOST, 4, 5);
  ASSERT_NE(model, 0u);
  EXPECT_EQ(get_u32(model + GOBJ_VTABLE), ST38_VTABLE);
  EXPECT_EQ(get_u32(model + ST38_ENTRY), def38);
  ASSERT_NE(get_u32(model + ST38_ITEM), 0u);
  EXPECT_EQ(get_u32(get_u32(model + ST38_ITEM) + 100), 0x1234u);
  EXPECT_EQ(call<u32>(0x152ad0, HOST, 9), 0u);
  // A full heap: nothing is constructed.
  put_u32(HEAP_FREE, 16);
  calls.clear();
  EXPECT_EQ(call<u32>(0x151e40, HOST, 4, 5, 0), 0u);
  EXPECT_EQ(call<u32>(0x151e40, HOST, 4, 5, 0x690000u), 0u);
  EXPECT_EQ(call<u32>(0x152690, HOST, 0x44), 0u);
  EXPECT_TRUE(calls.empty());
}

TEST_F(HostObjects, CreatedLargeObjectIsNamedAndInitialised) {
  put_string(SEQHOST_LOBJ_NAME, "AB");
  const u32 obj = call<u32>(0x152690, HOST, 0x44);
  ASSERT_NE(obj, 0u);
  EXPECT_EQ(get_u32(obj + GOBJ_VTABLE), LO_VTABLE_ADDRESS);
  EXPECT_EQ(get_u32(obj + GOBJ_DESCRIPTOR), LO_CLASS);
  EXPECT_EQ(get_u32(obj + GOBJ_NAME), SEQHOST_LOBJ_NAME);
  EXPECT_EQ(get_u32(obj + GOBJ_NAME_HASH), 391u);  // 65 + (65 << 2) + 66
  EXPECT_EQ(calls_to(OP_BASE + SEQHOST_OBJ_LOBJ_LEND).at(0).a[1], 1u);
  const Call init = calls_to(OP_BASE + SEQHOST_OBJ_INIT).at(0);
  EXPECT_EQ((std::vector<u32>{init.a[1], init.a[2], init.a[3], init.a[4]}),
            (std::vector<u32>{0, 0, 0x44, SEQHOST_LOBJ_INIT_TEXT}));
  EXPECT_EQ(get_u32(obj + LO_HANDLE_COUNT), 0u) << "no model: no model handles";
  put_u32(obj + SEQHOST_LOBJ_WORD468, 0x468);
  EXPECT_EQ(call<u32>(0x152760, HOST, obj), 0x468u);
  put_u32(obj + SEQHOST_LOBJ_PARTS + 4, O1);
  put_u32(obj + SEQHOST_LOBJ_PARTS + 20, O2);
  put_u32(O1 + GOBJ_VTABLE, OBJ_TABLE);
  put_u32(O2 + GOBJ_VTABLE, OBJ_TABLE);
  calls.clear();
  call<void>(0x152830, HOST, obj);
  const auto released = calls_to(OP_BASE + SEQHOST_OBJ_RELEASE);
  ASSERT_EQ(released.size(), 2u);
  EXPECT_EQ(released[0].a[0], O1);
  EXPECT_EQ(released[1].a[0], O2);
}

TEST_F(HostObjects, LentObjectsStayAndCreatedOnesAreDestroyed) {
  put_u32(O1 + GOBJ_VTABLE, OBJ_TABLE);
  // Announce lent: not in the list; created: linked and told.
  for (u32 entry : {0x152070u, 0x152770u, 0x152b70u}) {
    call<void>(entry, HOST, O1, 1);
    EXPECT_EQ(get_u32(startup::G_OBJLIST_HEAD), 0u) << entry;
  }
  call<void>(0x152b70, HOST, O1, 0);
  EXPECT_EQ(get_u32(startup::G_OBJLIST_HEAD), O1);
  EXPECT_EQ(ops(SEQHOST_OBJ_LINKED), 1u);
  // Release lent: alive; created: unlinked and destroyed.
  call<void>(0x152bb0, HOST, O1, 1);
  EXPECT_EQ(ops(SEQHOST_OBJ_DESTROY), 0u);
  call<void>(0x152bb0, HOST, O1, 0);
  EXPECT_EQ(get_u32(startup::G_OBJLIST_HEAD), 0u);
  EXPECT_EQ(ops(SEQHOST_OBJ_DESTROY), 1u);
  // The base family returns a lent object with its operation 21 only.
  calls.clear();
  call<void>(0x1520b0, HOST, O1, 1);
  EXPECT_EQ(ops(SEQHOST_OBJ_STB_RETURN), 1u);
  EXPECT_EQ(ops(SEQHOST_OBJ_DESTROY), 0u);
  // A lent large object keeps its model handles; a created one without a model has none to give.
  put_u32(O1 + LO_HANDLE_COUNT, 1);
  call<void>(0x1527b0, HOST, O1, 1);
  EXPECT_EQ(ops(SEQHOST_OBJ_LOBJ_RETURN), 1u);
  EXPECT_EQ(get_u32(O1 + LO_HANDLE_COUNT), 1u);
  game_objlist_link(ctx, O1);
  call<void>(0x1527b0, HOST, O1, 0);
  EXPECT_EQ(ops(SEQHOST_OBJ_LOBJ_RETURN), 2u);
  EXPECT_EQ(ops(SEQHOST_OBJ_DESTROY), 1u);
  EXPECT_EQ(get_u32(startup::G_OBJLIST_HEAD), 0u);
  // A placed model is activated when linked and deactivated before its removal.
  call<void>(0x152490, HOST, O1);
  EXPECT_EQ(get_u32(startup::G_OBJLIST_HEAD), O1);
  EXPECT_EQ(get_u8(O1 + ST38_ACTIVE), 1u);
  call<void>(0x1524c0, HOST, O1);
  EXPECT_EQ(get_u8(O1 + ST38_ACTIVE), 0u);
  EXPECT_EQ(get_u32(startup::G_OBJLIST_HEAD), 0u);
  EXPECT_EQ(ops(SEQHOST_OBJ_DESTROY), 2u);
}

TEST_F(HostObjects, MatricesAnimationsAndFlags) {
  put_u32(O1 + GOBJ_DESCRIPTOR, SEQHOST_CLASS_ST34);
  put_u32(O1 + SEQHOST_ST34_MATRIX_COUNT, 2);
  put_u32(O1 + SEQHOST_ST34_MATRICES, MATS);
  put_u32(O2 + GOBJ_DESCRIPTOR, SEQHOST_CLASS_ST37);
  EXPECT_EQ(call<u32>(0x152130, HOST, O1), 2u);
  EXPECT_EQ(call<u32>(0x152130, HOST, O2), 0u);
  const Mat4 m = {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}};
  put_mat4(OUT, m);
  call<void>(0x152210, HOST, O1, 1, OUT);
  EXPECT_EQ(get_mat4(MATS + 64), m);
  call<void>(0x152210, HOST, O2, 0, OUT);
  EXPECT_EQ(get_u32(MATS), 0u);
  call<void>(0x152180, HOST, O1, 1, OUT + 64);
  EXPECT_EQ(get_mat4(OUT + 64), m);
  call<void>(0x152180, HOST, O2, 1, OUT + 64);
  EXPECT_EQ(get_mat4(OUT + 64), (Mat4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}));

  // Both props hold the request (their animation window is open): anim 7, transition 8, mode
  // 0, flag 10, word -1 and the rate.
  put_u32(O2 + ST37_INSTANCE, PROP_INSTANCE);
  put_u32(PROP_INSTANCE + MINST_RESOURCE, 1);
  put_u8(O2 + ST37_WINDOW, 1);
  call<void>(0x152280, HOST, O2, 7, 8, 99, 10, 0.5f);
  EXPECT_EQ(get_u8(O2 + ST37_PENDING), 1);
  EXPECT_EQ((std::vector<u32>{get_u32(O2 + ST37_P_ANIM), get_u32(O2 + ST37_P_TRANSITION), get_u8(O2 + ST37_P_MODE),
                              get_u8(O2 + ST37_P_FLAG), get_u32(O2 + ST37_P_WORD)}),
            (std::vector<u32>{7, 8, 0, 10, 0xffffffffu}));
  EXPECT_EQ(get_f32(O2 + ST37_P_RATE), 0.5f);
  put_u32(O3 + GOBJ_DESCRIPTOR, SEQHOST_CLASS_ST36);
  put_u32(O3 + ST36_MODEL, PROP_MODEL);
  put_u32(PROP_MODEL + MO_DRAW_OBJECT, 1);
  put_u8(O3 + ST36_WINDOW, 1);
  call<void>(0x152280, HOST, O3, 7, 8, 99, 10, 0.5f);
  EXPECT_EQ(get_u8(O3 + ST36_PENDING), 1);
  EXPECT_EQ(get_u32(O3 + ST36_P_ANIM), 7u);
  EXPECT_EQ(get_u8(O3 + ST36_P_FLAG), 10);
  for (u32 a : {O2 + ST37_PENDING, O3 + ST36_PENDING}) put_u8(a, 0);
  call<void>(0x152280, HOST, O1, 7, 8, 99, 10, 0.5f);  // a ScriptType34 plays nothing
  EXPECT_EQ(get_u8(O2 + ST37_PENDING) + get_u8(O3 + ST36_PENDING), 0);
  call<void>(0x1523a0, HOST, O1, 3);  // not a ScriptType35: nothing
  EXPECT_EQ(get_u32(O1 + ST35_POSE_SEGMENT), 0u);

  // The scene's colour word (0x00BBGGRR) goes to a breakable prop's and an animated prop's
  // colour setter (the props' own tests follow it into the collision volume); any other class
  // takes nothing.
  call<void>(0x152500, HOST, O1, 0x00ff5533u);
  EXPECT_EQ(get_u32(O1 + ST34_COLOUR), 0x00ff5533u);
  call<void>(0x152500, HOST, O2, 0x000000ffu);
  EXPECT_EQ(get_u32(O2 + ST37_COLOUR), 0x000000ffu);
  const std::vector<u32> before = {get_u32(O3 + ST37_COLOUR), get_u32(O3 + ST34_COLOUR)};
  call<void>(0x152500, HOST, O3, 0x000000ffu);
  EXPECT_EQ((std::vector<u32>{get_u32(O3 + ST37_COLOUR), get_u32(O3 + ST34_COLOUR)}), before);

  call<void>(0x151e30, O1);
  EXPECT_EQ(get_u8(O1 + SEQHOST_STB_FLAG), 1);
  call<void>(0x152120, O1);
  EXPECT_EQ(get_u8(O1 + SEQHOST_STB_FLAG), 0);
  put_u32(O3 + SEQHOST_ST27_WORD260, 0x260);
  EXPECT_EQ(call<u32>(0x152b60, HOST, O3), 0x260u);
}

// A scene's objects as the sequencer drives them through the host: a world prop bound to its
// placed instance, played and released; a large object whose model points get handles and give
// them back; an actor set up from its definition, announced and released.
TEST_F(HostObjects, ASceneCreatesPlaysAndReleasesItsObjects) {
  world("crate");
  const u32 prop = call<u32>(0x151e40, HOST, 0, 0, name_hash(ctx, INSTANCE + WINST_NAME));
  ASSERT_NE(prop, 0u);
  EXPECT_EQ(get_u32(prop + GOBJ_VTABLE), ST35_VTABLE);
  EXPECT_EQ(get_u32(prop + ST35_INSTANCE), INSTANCE);
  EXPECT_EQ(get_u32(prop + STB1_COLL_KIND), 0u);
  EXPECT_EQ(get_u32(prop + ST35_PHYSICS), 0u);
  EXPECT_EQ(get_u8(prop + ST35_PART_OBJECTS_FLAG), 0u);
  EXPECT_EQ(get_u8(prop + ST35_COLL_FLAG), 0u);
  EXPECT_EQ(get_u32(prop + GOBJ_PROPERTY), 3u) << "the instance's world item";
  EXPECT_EQ(get_u32(PLST_HEADS + 4 * 3), prop);
  const u32 player = get_u32(prop + ST35_PLAYER);
  ASSERT_NE(player, 0u);
  EXPECT_EQ(get_u32(player + ANIM_OWNER), prop);
  EXPECT_EQ(ops_on(prop).front(), SEQHOST_OBJ_STB_READY) << "the host's operation 20 before the bind";

  call<void>(0x152070, HOST, prop, 0);
  EXPECT_TRUE(listed_now(prop));
  // Play: the animation is the segment, the value at t1 the loop flag; a segment past the
  // model's two plays nothing.
  call<void>(0x152280, HOST, prop, 1, 0, 99, 0, 0.5f);
  EXPECT_EQ(get_u32(player + ANIM_INDEX), 1u);
  EXPECT_EQ(get_u32(player + ANIM_MODE), 1u) << "once";
  call<void>(0x152280, HOST, prop, 0, 0, 99, 1, 0.5f);
  EXPECT_EQ(get_u32(player + ANIM_INDEX), 0u);
  EXPECT_EQ(get_u32(player + ANIM_MODE), 0u) << "looping";
  call<void>(0x152280, HOST, prop, 2, 0, 99, 0, 0.5f);
  EXPECT_EQ(get_u32(player + ANIM_INDEX), 0u);
  // The id applied to it is a segment whose end pose its parts take: while the prop is not
  // active (its enabled test answers 0), kept with the segment's end frame for its activation.
  rec(OP_BASE + STB1_OP_IS_ENABLED, [](GuestContext& c) { reg_set_u32(c, R_V0, 0); });
  call<void>(0x1523a0, HOST, prop, 1);
  EXPECT_EQ(get_u32(prop + ST35_POSE_SEGMENT), 1u);
  EXPECT_EQ(get_u32(prop + ST35_POSE_FRAME), 2000u);
  call<void>(0x1523a0, HOST, prop, 0);
  EXPECT_EQ(get_u32(prop + ST35_POSE_SEGMENT), 0u);
  EXPECT_EQ(get_u32(prop + ST35_POSE_FRAME), 1000u);
  calls.clear();
  call<void>(0x1520b0, HOST, prop, 0);
  EXPECT_EQ(ops_on(prop), (std::vector<u32>{SEQHOST_OBJ_STB_RETURN, SEQHOST_OBJ_RELEASE,
                                            startup::OBJ_LEAVING, startup::OBJ_NOTIFY,
                                            SEQHOST_OBJ_DESTROY}));
  EXPECT_FALSE(listed_now(prop));

  // The large object: its initialisation (operation +72 of its class's table, a stand-in here)
  // gives it the model whose point takes the one free record.
  large_object_model();
  rec(OP_BASE + SEQHOST_OBJ_INIT, [](GuestContext& c) { mem_store32(reg_u32(c, R_A0) + LO_MODEL, LO_MODEL_OBJ); });
  const u32 large = call<u32>(0x152690, HOST, 0x44);
  ASSERT_NE(large, 0u);
  EXPECT_EQ(get_u32(large + LO_HANDLE_COUNT), 1u);
  EXPECT_EQ(get_u32(large + LO_HANDLES), 0x10000u);
  EXPECT_EQ(get_u32(LO_INST + MINST_HANDLE_COUNT), 1u);
  EXPECT_EQ(get_u32(REC704_RECORDS + REC704_OWNER), LO_MODEL_OBJ);
  ASSERT_EQ(calls_to(REC_OPS + PREC_SLOT_BUILD).size(), 1u);
  EXPECT_EQ(calls_to(REC_OPS + PREC_SLOT_BUILD)[0].a[1], LO_ANIM + 0x200 + 0x100);
  call<void>(0x152770, HOST, large, 0);
  EXPECT_TRUE(listed_now(large));
  call<void>(0x1527b0, HOST, large, 0);
  EXPECT_EQ(get_u32(large + LO_HANDLE_COUNT), 0u);
  EXPECT_EQ(get_u32(large + LO_HANDLES), 0xffffffffu);
  EXPECT_EQ(calls_to(REC_OPS + PREC_SLOT_RELEASE).size(), 1u);
  EXPECT_EQ(get_u32(REC_FREE_HEADS + 4), REC704_RECORDS) << "the record is free again";
  EXPECT_FALSE(listed_now(large));

  // The actor: definition (14, 9) names its render record through item 8010.
  put_u32(ACTOR_VALUE + ST27_ENTRY_FIELD, 0x5678);
  definition(14, 9, {{ST27_ENTRY_KEY, ACTOR_VALUE}});
  calls.clear();
  const u32 actor = call<u32>(0x152ad0, HOST, 9);
  ASSERT_NE(actor, 0u);
  EXPECT_EQ(get_u32(actor + GOBJ_VTABLE), ST27_VTABLE);
  EXPECT_EQ(get_u32(actor + ST27_RENDER_PARAM), 0x5678u);
  EXPECT_EQ(ops_on(actor), (std::vector<u32>{SEQHOST_OBJ_RELEASE}));
  call<void>(0x152b70, HOST, actor, 0);
  EXPECT_TRUE(listed_now(actor));
  call<void>(0x152bb0, HOST, actor, 0);
  EXPECT_FALSE(listed_now(actor));
  EXPECT_EQ(ops_on(actor).back(), SEQHOST_OBJ_DESTROY);
}

}  // namespace seq_host_objects_test
}  // namespace paths_test
