// Set-up shared by the tests of the object core: the base classes' descriptors and tables of
// virtual operations as the game's executable holds them (the object's own operations are
// stand-ins that record their calls, the base bodies are the translated ones), and the helper
// pool's record classes with the tables the game holds for them, so the object's helpers are
// the pool's real transform nodes and bindings.
#pragma once
#include <array>
#include <functional>

#include "guest/pooled_records/pooled_records.h"
#include "tests/guest/script/script_fixture.h"

namespace script_test {

// Stand-ins reached through the objects' and helpers' tables.
constexpr u32 FN_SET_MATRIX = 0x0e0000, FN_REFRESH = 0x0e0010, FN_NOTIFY = 0x0e0020;
// The property message's visitor operations: no document gives the functions its table holds.
constexpr u32 FN_MESSAGE_VISIT_NODE = 0x0e0130, FN_MESSAGE_VISIT_BINDING = 0x0e0140;
constexpr u32 MESSAGE_VTABLE = 0x395450;
// Translated bodies the tables hold.
constexpr u32 VCALL_SLOT8 = 0x23d450, LINKED_NOTIFY = 0x237770, IS_ENABLED = 0x23d440;

// Game data.
constexpr u32 ROOT_CLASS = 0x3826f8, GAME_OBJECT_CLASS = 0x382660, SCRIPTABLE_CLASS = 0x382710;
constexpr u32 DERIVED_CLASS = 0x382f00, OTHER_CLASS = 0x382f10;  // classes of "game code"
constexpr u32 GAME_OBJECT_VTABLE = 0x395460, SCRIPTABLE_VTABLE = 0x3954d0;
constexpr u32 SERIAL_COUNTER = 0x399ddc, POOL_READY = 0x399880, POOL = 0x399884;
// The helper pool's first transform node and binding.
constexpr u32 HELPERS = guest::XNODE_ARRAY, LINKS = guest::XBIND_ARRAY;

// Objects in guest memory, 0x400 apart.
constexpr u32 OBJECTS = 0x700000;
inline u32 object_at(u32 i) { return OBJECTS + 0x400 * i; }

// The helper pool's transform node and binding tables as the game holds them.
inline void plant_helper_tables() {
  constexpr u32 NODE[] = {0x250350, 0x250430, 0x250870, 0x2504c0, 0x250550, 0x2506a0,
                          0x2507e0, 0x2507d0, 0x250800, 0x2507f0, 0x2508b0, 0x250970};
  constexpr u32 BINDING[] = {0x250160, 0x250220, 0x2501d0};
  for (u32 i = 0; i < std::size(NODE); ++i) mem_store32(guest::XNODE_VT + 8 + 4 * i, NODE[i]);
  for (u32 i = 0; i < std::size(BINDING); ++i)
    mem_store32(guest::XBIND_VT + 8 + 4 * i, BINDING[i]);
}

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
    plant_helper_tables();
    put_words(MESSAGE_VTABLE, {0, 0, FN_MESSAGE_VISIT_NODE, FN_MESSAGE_VISIT_BINDING});

    // The object's set-matrix operation takes the matrix and its translation as the position.
    record(FN_SET_MATRIX, 2, [this](GuestContext& c) {
      const u32 object = reg_u32(c, R_A0), m = reg_u32(c, R_A1);
      matrices.push_back(get_mat4(m));
      put_mat4(object + 48, get_mat4(m));
      for (u32 i = 0; i < 3; ++i) put_u32(object + 112 + 4 * i, get_u32(m + 48 + 4 * i));
    });
    record(FN_REFRESH, 1);
    record(FN_NOTIFY, 2);
    // the message visits the node it is walked from (and goes no further)
    record(FN_MESSAGE_VISIT_NODE, 2, [this](GuestContext& c) {
      messages.push_back({get_u32(reg_u32(c, R_A0)), get_u32(reg_u32(c, R_A0) + 4)});
      visited.push_back(reg_u32(c, R_A1));
      reg_set_u32(c, R_V0, 1);
    });
    record(FN_MESSAGE_VISIT_BINDING, 2);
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

  // The helper pool's nodes and bindings in use.
  u32 nodes_in_use() { return get_u32(guest::XNODE_POOL_COUNT); }
  u32 bindings_in_use() { return get_u32(guest::XBIND_POOL_COUNT); }

  std::vector<Call> calls;
  std::vector<test::Mat4> matrices;             // given to the objects' set-matrix operation
  std::vector<std::array<u32, 2>> messages;     // {table, value} of the property messages
  std::vector<u32> visited;                     // the nodes they visited
};

}  // namespace script_test
