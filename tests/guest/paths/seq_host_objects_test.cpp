// The sequencer host's scene-object operations through ps2_call at their guest entries: finding
// objects of each family in the global object list, creating them by their object definitions,
// announcing and releasing lent and created objects, and the family queries.
#include "guest/model/model.h"
#include "guest/script/script.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/script_types_3/prop_types.h"
#include "guest/script_types_5/script_types_5.h"
#include "guest/startup/startup.h"
#include "tests/guest/paths/paths_fixture.h"

namespace paths_test {
namespace seq_host_objects_test {

using test::Mat4;
constexpr u32 HOST = SEQHOST, HEAP_BOTTOM = 0x399a60, HEAP_FREE = 0x399a64, HEAP_START = 0x1000000;
constexpr u32 OBJ_TABLE = 0x680000, OP_BASE = 0x0e8000;  // operation at byte k: OP_BASE + k
constexpr u32 O1 = 0x681000, O2 = 0x682000, O3 = 0x683000, MATS = 0x684000, OUT = 0x685000;
constexpr u32 KIMAGE = 0x686000, DEF = 0x687000, SPAWNER_ENTRIES = 0x688200;
constexpr u32 PROP_INSTANCE = 0x688000, PROP_MODEL = 0x688100;

class HostObjects : public PathsTest {
 protected:
  void SetUp() override {
    PathsTest::SetUp();
    put_u32(HEAP_BOTTOM, HEAP_START);
    put_u32(HEAP_FREE, 0x100000);
    for (u32 k = 0; k <= 160; k += 4) {
      put_u32(OBJ_TABLE + k, OP_BASE + k);
      rec(OP_BASE + k);
    }
    for (u32 a : {SEQHOST_ST34_CTOR, SEQHOST_ST35_CTOR, SEQHOST_ST36_CTOR, SEQHOST_ST37_CTOR,
                  SEQHOST_LOBJ_CTOR, SEQHOST_ST27_CTOR})
      rec(a, [](GuestContext& c) {  // constructors give the object its table
        put_u32_guest(reg_u32(c, R_A0) + GOBJ_VTABLE, OBJ_TABLE);
        reg_set_u32(c, R_V0, reg_u32(c, R_A0));
      });
    for (u32 a : {SEQHOST_ST34_INIT, SEQHOST_ST37_INIT}) rec(a);
    // Every class descriptor has the base class as its parent.
    for (u32 d : {SEQHOST_CLASS_ST34, SEQHOST_CLASS_ST35, SEQHOST_CLASS_ST36, SEQHOST_CLASS_ST37})
      put_u32(d + CLASS_PARENT, SEQHOST_CLASS_STB);
    put_u32(startup::KEY_DIRS + 4 * SEQHOST_DEF_SLOT, KIMAGE);
  }
  static void put_u32_guest(u32 a, u32 v) { mem_store32(a, v); }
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
  // The one object definition (3, k1, k2) with the given (key, value) items.
  void definition(s32 k1, s32 k2, std::initializer_list<std::pair<s32, u32>> items) {
    put_u32(KIMAGE + KIMAGE_COUNT, 1);
    put_u32(KIMAGE + KIMAGE_RECORDS, DEF);
    put_u32(DEF + KRECORD_KEY1, u32(k1));
    put_u32(DEF + KRECORD_KEY2, u32(k2));
    put_u32(DEF + KRECORD_COUNT, u32(items.size()));
    u32 i = 0;
    for (auto [key, value] : items) {
      put_u32(DEF + KRECORD_ITEMS + 16 * i, u32(key));
      put_u32(DEF + KRECORD_ITEMS + 16 * i + KITEM_VALUE, value);
      ++i;
    }
  }
  size_t ops(u32 byte) const { return calls_to(OP_BASE + byte).size(); }
  // The spawner's table holds `o` under its own serial, free or in use.
  void spawner_holds(u32 o, bool in_use) {
    put_u32(SPAWNT_ENTRIES, SPAWNER_ENTRIES);
    put_u32(SPAWNT_COUNT, 1);
    put_u16(o + ST2_LOBJ_SERIAL16, 0x1234);
    put_words(SPAWNER_ENTRIES + STE_OBJECT, {o, in_use ? 0u : 1u, 0, 0x1234});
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
    std::vector<std::pair<s32, u32>> items;
    u32 record, ctor, init;
  };
  const Case cases[] = {
      {{{2000, 1}, {1, 1}}, 0, SEQHOST_ST37_CTOR, SEQHOST_ST37_INIT},
      {{{2000, 1}}, 0, SEQHOST_ST34_CTOR, SEQHOST_ST34_INIT},
      {{{5, 1}}, 0, SEQHOST_ST34_CTOR, SEQHOST_ST34_INIT},
      {{{0, 1}}, 0, SEQHOST_ST36_CTOR, OP_BASE + SEQHOST_OBJ_INIT},
      {{{2000, 1}, {1, 1}}, 0x690000, SEQHOST_ST35_CTOR, 0},
  };
  for (const Case& k : cases) {
    calls.clear();
    definition(4, 5, {});
    put_u32(DEF + KRECORD_COUNT, u32(k.items.size()));
    for (u32 i = 0; i < k.items.size(); ++i) {
      put_u32(DEF + KRECORD_ITEMS + 16 * i, u32(k.items[i].first));
      put_u32(DEF + KRECORD_ITEMS + 16 * i + KITEM_VALUE, k.items[i].second);
    }
    const u32 obj = call<u32>(0x151e40, HOST, 4, 5, k.record);
    ASSERT_NE(obj, 0u);
    ASSERT_EQ(calls.front().address, k.ctor);
    EXPECT_EQ(calls.front().a[0], obj);
    EXPECT_EQ(ops(SEQHOST_OBJ_STB_READY), 1u);
    if (k.init == SEQHOST_ST37_INIT || k.init == SEQHOST_ST34_INIT) {
      const Call init = calls_to(k.init).at(0);
      EXPECT_EQ((std::vector<u32>{init.a[0], init.a[1], init.a[2], init.a[3]}),
                (std::vector<u32>{obj, 4, 5, 2}));
    }
    if (k.init == OP_BASE + SEQHOST_OBJ_INIT) {
      EXPECT_EQ(calls_to(k.init).at(0).a[1], DEF);
    }
  }
  // No definition at all: a ScriptType34.
  calls.clear();
  call<u32>(0x151e40, HOST, 7, 7, 0);
  EXPECT_EQ(calls.front().address, SEQHOST_ST34_CTOR);
  // ScriptType38 and actors need their definitions; a placed model is built and set up from
  // its entry.
  EXPECT_EQ(call<u32>(0x152400, HOST, 7, 7), 0u);
  definition(4, 5, {{2000, O3}});
  put_u32(O3 + 20, 0x1234);  // the model resource
  const u32 model = call<u32>(0x152400, HOST, 4, 5);
  ASSERT_NE(model, 0u);
  EXPECT_EQ(get_u32(model + GOBJ_VTABLE), ST38_VTABLE);
  EXPECT_EQ(get_u32(model + ST38_ENTRY), DEF);
  ASSERT_NE(get_u32(model + ST38_ITEM), 0u);
  EXPECT_EQ(get_u32(get_u32(model + ST38_ITEM) + 100), 0x1234u);
  EXPECT_EQ(call<u32>(0x152ad0, HOST, 9), 0u);
  definition(14, 9, {});
  calls.clear();
  const u32 actor = call<u32>(0x152ad0, HOST, 9);
  ASSERT_NE(actor, 0u);
  EXPECT_EQ(calls.front().address, SEQHOST_ST27_CTOR);
  EXPECT_EQ(ops(SEQHOST_OBJ_RELEASE), 1u);
  // A full heap: nothing is constructed.
  put_u32(HEAP_FREE, 16);
  calls.clear();
  EXPECT_EQ(call<u32>(0x151e40, HOST, 4, 5, 0), 0u);
  EXPECT_TRUE(calls.empty());
}

TEST_F(HostObjects, CreatedLargeObjectIsNamedAndInitialised) {
  put_string(SEQHOST_LOBJ_NAME, "AB");
  const u32 obj = call<u32>(0x152690, HOST, 0x44);
  ASSERT_NE(obj, 0u);
  EXPECT_EQ(calls.front().address, SEQHOST_LOBJ_CTOR);
  EXPECT_EQ(get_u32(obj + GOBJ_NAME), SEQHOST_LOBJ_NAME);
  EXPECT_EQ(get_u32(obj + GOBJ_NAME_HASH), 391u);  // 65 + (65 << 2) + 66
  EXPECT_EQ(calls_to(OP_BASE + SEQHOST_OBJ_LOBJ_LEND).at(0).a[1], 1u);
  const Call init = calls_to(OP_BASE + SEQHOST_OBJ_INIT).at(0);
  EXPECT_EQ((std::vector<u32>{init.a[1], init.a[2], init.a[3], init.a[4]}),
            (std::vector<u32>{0, 0, 0x44, SEQHOST_LOBJ_INIT_TEXT}));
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
  game_objlist_link(ctx, O1);
  call<void>(0x1527b0, HOST, O1, 0);
  EXPECT_EQ(ops(SEQHOST_OBJ_LOBJ_RETURN), 1u);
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
  call<void>(0x152500, HOST, O3, OUT);  // neither ScriptType34 nor 37: nothing

  call<void>(0x151e30, O1);
  EXPECT_EQ(get_u8(O1 + SEQHOST_STB_FLAG), 1);
  call<void>(0x152120, O1);
  EXPECT_EQ(get_u8(O1 + SEQHOST_STB_FLAG), 0);
  put_u32(O3 + SEQHOST_ST27_WORD260, 0x260);
  EXPECT_EQ(call<u32>(0x152b60, HOST, O3), 0x260u);
}

}  // namespace seq_host_objects_test
}  // namespace paths_test
