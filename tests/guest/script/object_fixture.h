// Set-up shared by the tests of the object core: the base classes' descriptors and tables of
// virtual operations as the game's executable holds them (the object's own operations are
// stand-ins that record their calls, the base bodies are the translated ones), and stand-ins
// for the helper pool, whose transform and link helpers record what the object asks of them.
#pragma once
#include <array>
#include <functional>

#include "tests/guest/script/script_fixture.h"

namespace script_test {

// Stand-ins reached through the objects' and helpers' tables.
constexpr u32 FN_SET_MATRIX = 0x0e0000, FN_REFRESH = 0x0e0010, FN_NOTIFY = 0x0e0020;
constexpr u32 FN_HELPER_ATTACH = 0x0e0100, FN_HELPER_ATTACH_POINT = 0x0e0110;
constexpr u32 FN_HELPER_SET_MATRIX = 0x0e0120, FN_HELPER_MESSAGE = 0x0e0130;
constexpr u32 FN_LINK_ATTACH = 0x0e0140;
// Services called by guest address.
constexpr u32 POOL_INIT = 0x250ad0, POOL_ALLOC = 0x250ce0, POOL_ALLOC_LINK = 0x250d80;
constexpr u32 POOL_FREE = 0x250e30, POOL_FREE_LINK = 0x250ed0, NODE_OWNER = 0x250790;
constexpr u32 TASK_DETACH = 0x24d370, SUBREC_INIT = 0x250f80;
constexpr u32 WORLD_REGISTER = 0x23cc00, WORLD_UNREGISTER = 0x23cc60;
constexpr u32 SET_MEMBER = 0x12fab0;
// Translated bodies the tables hold.
constexpr u32 VCALL_SLOT8 = 0x23d450, LINKED_NOTIFY = 0x237770, IS_ENABLED = 0x23d440;

// Game data.
constexpr u32 ROOT_CLASS = 0x3826f8, GAME_OBJECT_CLASS = 0x382660, SCRIPTABLE_CLASS = 0x382710;
constexpr u32 DERIVED_CLASS = 0x382f00, OTHER_CLASS = 0x382f10;  // classes of "game code"
constexpr u32 GAME_OBJECT_VTABLE = 0x395460, SCRIPTABLE_VTABLE = 0x3954d0;
constexpr u32 HELPER_VTABLE = 0x5a0000, LINK_VTABLE = 0x5a0040;
constexpr u32 HELPERS = 0x5a1000, LINKS = 0x5a2000, NODES = 0x5a3000;  // 0x40 apart
constexpr u32 SERIAL_COUNTER = 0x399ddc, POOL_READY = 0x399880, POOL = 0x399884;

// Objects in guest memory, 0x400 apart.
constexpr u32 OBJECTS = 0x700000;
inline u32 object_at(u32 i) { return OBJECTS + 0x400 * i; }

class ObjectTest : public ScriptTest {
 protected:
  struct Call {
    u32 at;
    std::array<u32, 4> a;  // a0..a3 at the call
    bool operator==(const Call&) const = default;
  };

  void SetUp() override {
    ScriptTest::SetUp();
    put_words(ROOT_CLASS, {0, 0});
    put_words(GAME_OBJECT_CLASS, {0, ROOT_CLASS});
    put_words(SCRIPTABLE_CLASS, {0, GAME_OBJECT_CLASS});
    put_words(DERIVED_CLASS, {0, SCRIPTABLE_CLASS});
    put_words(OTHER_CLASS, {0, 0});
    for (u32 table : {GAME_OBJECT_VTABLE, SCRIPTABLE_VTABLE})
      put_words(table, {0, 0, 0, FN_REFRESH, 0, FN_NOTIFY, 0, 0, VCALL_SLOT8, 0, 0,
                        LINKED_NOTIFY, 0, FN_SET_MATRIX, 0, 0, 0, IS_ENABLED});
    put_words(HELPER_VTABLE, {0, 0, FN_HELPER_ATTACH, FN_HELPER_ATTACH_POINT, 0, 0,
                              FN_HELPER_SET_MATRIX, FN_HELPER_MESSAGE});
    put_words(LINK_VTABLE, {0, 0, FN_LINK_ATTACH});

    // The object's set-matrix operation takes the matrix and its translation as the position.
    record(FN_SET_MATRIX, 2, [this](GuestContext& c) {
      const u32 object = reg_u32(c, R_A0), m = reg_u32(c, R_A1);
      matrices.push_back(get_mat4(m));
      put_mat4(object + 48, get_mat4(m));
      for (u32 i = 0; i < 3; ++i) put_u32(object + 112 + 4 * i, get_u32(m + 48 + 4 * i));
    });
    record(FN_REFRESH, 1);
    record(FN_NOTIFY, 2);
    // a transform helper remembers the node it hangs from at +4
    record(FN_HELPER_ATTACH, 2,
           [this](GuestContext& c) { put_u32(reg_u32(c, R_A0) + 4, reg_u32(c, R_A1)); });
    record(FN_HELPER_ATTACH_POINT, 3);
    record(FN_HELPER_SET_MATRIX, 2,
           [this](GuestContext& c) { matrices.push_back(get_mat4(reg_u32(c, R_A1))); });
    record(FN_HELPER_MESSAGE, 2, [this](GuestContext& c) {
      messages.push_back({get_u32(reg_u32(c, R_A1)), get_u32(reg_u32(c, R_A1) + 4)});
    });
    record(FN_LINK_ATTACH, 2);
    record(POOL_INIT, 1);
    record(POOL_ALLOC, 2, [this](GuestContext& c) {
      u32 h = 0;
      if (helpers_left > 0) {
        --helpers_left;
        h = HELPERS + 0x40 * helpers_made++;
        put_words(h, {HELPER_VTABLE, 0});
      }
      reg_set_u32(c, R_V0, h);
    });
    record(POOL_ALLOC_LINK, 2, [this](GuestContext& c) {
      const u32 l = LINKS + 0x40 * links_made, node = NODES + 0x40 * links_made;
      ++links_made;
      put_words(l, {LINK_VTABLE, node, reg_u32(c, R_A1)});
      reg_set_u32(c, R_V0, l);
    });
    record(POOL_FREE, 2);
    record(POOL_FREE_LINK, 2);
    // the owner of a node: the link helper that carries it
    record(NODE_OWNER, 1, [this](GuestContext& c) {
      const u32 node = reg_u32(c, R_A0);
      u32 owner = 0;
      for (u32 i = 0; i < links_made; ++i)
        if (get_u32(LINKS + 0x40 * i + 4) == node) owner = LINKS + 0x40 * i;
      reg_set_u32(c, R_V0, owner);
    });
    record(TASK_DETACH, 1);
    record(SUBREC_INIT, 2);
    record(WORLD_REGISTER, 1);
    record(WORLD_UNREGISTER, 1);
  }

  // ps2_call reaches a recorder of the first `args` argument registers at `at`, which then
  // runs `then`.
  void record(u32 at, u32 args, std::function<void(GuestContext&)> then = {}) {
    on_call(at, [this, at, args, then](GuestContext& c) {
      Call k{at, {}};
      for (u32 i = 0; i < args && i < 4; ++i) k.a[i] = reg_u32(c, R_A0 + i);
      calls.push_back(k);
      if (then) then(c);
    });
  }
  std::vector<Call> calls_to(u32 at) const {
    std::vector<Call> v;
    for (const Call& k : calls)
      if (k.at == at) v.push_back(k);
    return v;
  }
  size_t count(u32 at) const { return calls_to(at).size(); }

  // A GameObject, a ScriptableObject or an object of the derived class, built by the
  // translated constructors.
  u32 game_object(u32 i) {
    call(0x236f60, object_at(i));
    return object_at(i);
  }
  u32 scriptable(u32 i, u32 instance = 0, u32 descriptor = SCRIPTABLE_CLASS) {
    call(0x23d310, object_at(i));
    put_u32(object_at(i) + 8, descriptor);
    put_u32(object_at(i) + 196, instance);
    return object_at(i);
  }

  std::vector<Call> calls;
  std::vector<test::Mat4> matrices;             // given to set-matrix operations
  std::vector<std::array<u32, 2>> messages;     // given to helpers' message operation
  u32 helpers_left = 1000, helpers_made = 0, links_made = 0;
};

}  // namespace script_test
