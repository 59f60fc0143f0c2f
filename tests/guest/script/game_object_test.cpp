#include <cstdio>
#include <string>

#include "guest/math/math.h"
#include "guest/pooled_records/pooled_records.h"
#include "tests/guest/script/object_fixture.h"

namespace script_test {
namespace game_object_test {

using test::Mat4;
using test::Vec4;

constexpr u32 CONSTRUCT = 0x236f60, SET_POSITION = 0x237110, SET_ROTATION = 0x237190;
constexpr u32 SET_MATRIX = 0x237210, RESET_ROTATION = 0x237260, ENSURE = 0x237830;
constexpr u32 RELEASE = 0x237070, ATTACH_NODE = 0x2372e0, ATTACH_TO = 0x237340;
constexpr u32 ATTACH_TO_POINT = 0x2373b0, SUBOBJECT = 0x2377d0;
constexpr u32 FIND = 0x237560, FIND_2 = 0x2375a0, HAS = 0x2375e0, ADD = 0x237620;
constexpr u32 REMOVE = 0x237640, TASK_FIND = 0x237510, TASK_PUSH = 0x2376e0;
constexpr u32 TASK_REMOVE = 0x237700, DESTROY = 0x237430, NAME = 0x23d1b0;
constexpr u32 LINK_ATTACH = 0x236dd0, LINK_UNLINK = 0x236e30, CALL_DETACH = 0x236d40;
constexpr u32 CHAINS_CLEAR = 0x236ed0, ATTACH_WRAP = 0x23d0e0, UNLINK_WRAP = 0x23d120;
constexpr u32 SCRIPTABLE_CONSTRUCT = 0x23d310;
constexpr u32 MATRIX = 0x5b0000, VEC = 0x5b0100, EULER = 0x5b0200;
constexpr u32 NODES_AT = 0x5c0000;  // component and task nodes, 0x40 apart
constexpr u32 POOL_A = 0x5d0000, POOL_VTABLE = 0x5d0100;
constexpr u32 FN_POOL_ATTACH = 0x0e0200, FN_POOL_DETACH = 0x0e0210;

inline u32 node(u32 i) { return NODES_AT + 0x40 * i; }

const Mat4 SOME_MATRIX = {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}};
const Mat4 IDENTITY = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

using GameObject = ObjectTest;

// ---- construction ----

TEST_F(GameObject, ConstructionLeavesTheBaseStateAndOneSerialEach) {
  for (u32 i = 0; i < 192; i += 4) put_u32(object_at(0) + i, 0xa5a5a5a5);
  game_object(0);
  const u32 o = object_at(0);
  const std::vector<u32> words = {0, 0, GAME_OBJECT_CLASS, 0, 0, 1, GAME_OBJECT_VTABLE,
                                  0xffffffff, 0xffffffff, 0};
  EXPECT_EQ(cells(o, 10), words);
  EXPECT_EQ(get_mat4(o + 48), IDENTITY);
  EXPECT_EQ(cells(o + 112, 8), std::vector<u32>(8, 0));
  EXPECT_EQ(get_u8(o + 144), 0);
  EXPECT_EQ(cells(o + 160, 3), std::vector<u32>(3, 0));
  EXPECT_EQ(get_u8(o + 172), 0);
  EXPECT_EQ(cells(o + 176, 2), std::vector<u32>(2, 0));
  // the next object gets 2, a derived constructor takes no second serial
  EXPECT_EQ(get_u32(game_object(1) + 20), 2u);
  call(SCRIPTABLE_CONSTRUCT, object_at(2));
  EXPECT_EQ(get_u32(object_at(2) + 20), 3u);
  EXPECT_EQ(get_u32(SERIAL_COUNTER), 3u);
  EXPECT_EQ(get_u32(object_at(2) + 8), SCRIPTABLE_CLASS);
  EXPECT_EQ(get_u32(object_at(2) + 24), SCRIPTABLE_VTABLE);
}

// ---- transform setters ----

TEST_F(GameObject, PositionKeepsTheRotationRowsAndRow3W) {
  const u32 o = game_object(0);
  put_mat4(o + 48, SOME_MATRIX);
  put_vec4(VEC, {-1, -2, -3, -4});
  call(SET_POSITION, o, VEC);
  ASSERT_EQ(matrices.size(), 1u);
  Mat4 want = SOME_MATRIX;
  want[3] = {-1, -2, -3, 16};
  EXPECT_EQ(matrices[0], want);
  EXPECT_EQ(calls_to(FN_SET_MATRIX)[0].a[0], o);
}

TEST_F(GameObject, RotationTakesTheTranslationFromThePositionNotTheMatrix) {
  const u32 o = game_object(0);
  put_mat4(o + 48, SOME_MATRIX);
  put_vec4(o + 112, {7, 8, 9, 99});
  put_words(EULER, {F(0.5f), F(-1.25f), F(2.0f)});
  call(SET_ROTATION, o, EULER);
  guest::mat4_from_euler(ctx, MATRIX, 0.5f, -1.25f, 2.0f);
  Mat4 want = get_mat4(MATRIX);
  want[3] = {7, 8, 9, want[3][3]};
  ASSERT_EQ(matrices.size(), 1u);
  EXPECT_EQ(matrices[0], want);
  EXPECT_EQ(want[3][3], 1.0f);
}

TEST_F(GameObject, ResetRotationTurnsAboutZUnlessLocked) {
  const u32 o = game_object(0);
  put_vec4(o + 112, {1, 2, 3, 0});
  call(RESET_ROTATION, o, 0.75f);
  guest::mat4_from_euler(ctx, MATRIX, 0.0f, 0.0f, 0.75f);
  Mat4 want = get_mat4(MATRIX);
  want[3] = {1, 2, 3, 1};
  ASSERT_EQ(matrices.size(), 1u);
  EXPECT_EQ(matrices[0], want);
  // locked: nothing at all
  put_mat4(o + 48, SOME_MATRIX);
  put_u8(o + 144, 1);
  call(RESET_ROTATION, o, 0.25f);
  EXPECT_EQ(matrices.size(), 1u);
  EXPECT_EQ(get_mat4(o + 48), SOME_MATRIX);
}

TEST_F(GameObject, WithATransformHelperTheSettersGoThroughItsNode) {
  struct Case {
    const char* name;
    std::function<void(u32)> run;
  } cases[] = {
      {"position", [&](u32 o) { call(SET_POSITION, o, VEC); }},
      {"rotation", [&](u32 o) { call(SET_ROTATION, o, EULER); }},
      {"matrix", [&](u32 o) { call(SET_MATRIX, o, MATRIX); }},
      {"reset rotation", [&](u32 o) { call(RESET_ROTATION, o, 1.0f); }},
  };
  put_mat4(MATRIX, SOME_MATRIX);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const u32 o = game_object(0);
    call(ENSURE, o);
    calls.clear();
    matrices.clear();
    k.run(o);
    // the node takes the matrix as its world and its binding hands it on to the object
    const u32 h = get_u32(o + 176);
    ASSERT_EQ(calls_to(FN_SET_MATRIX).size(), 1u);
    EXPECT_EQ(calls_to(FN_SET_MATRIX)[0].a[0], o);
    EXPECT_EQ(matrices[0], get_mat4(h + guest::XNODE_WORLD));
    if (std::string(k.name) == "matrix") {
      EXPECT_EQ(matrices[0], SOME_MATRIX);
    }
    call(RELEASE, o);
  }
  // obj_set_matrix without a helper hands the caller's matrix to the object
  const u32 o = game_object(1);
  calls.clear();
  call(SET_MATRIX, o, MATRIX);
  EXPECT_EQ(calls_to(FN_SET_MATRIX), (std::vector<Call>{{FN_SET_MATRIX, {o, MATRIX, 0, 0}}}));
}

// ---- helpers and attachment ----

TEST_F(GameObject, HelpersAreMadeOnceAndStartWithTheWorldMatrix) {
  const u32 o = game_object(0);
  put_mat4(o + 48, SOME_MATRIX);
  call(ENSURE, o);
  const u32 h = get_u32(o + 176), l = get_u32(o + 180);
  EXPECT_EQ(h, HELPERS);
  EXPECT_EQ(l, LINKS);
  EXPECT_EQ(get_u8(POOL_READY), 1);
  EXPECT_EQ(get_mat4(h + guest::XNODE_WORLD), SOME_MATRIX);
  EXPECT_EQ(get_u32(l + guest::XBIND_OWNER), o);
  EXPECT_EQ(get_u32(l + guest::XBIND_NODE), h) << "the link rides on the object's own node";
  EXPECT_EQ(get_u32(h + guest::XNODE_BINDINGS), l);
  EXPECT_EQ(nodes_in_use(), 1u);
  EXPECT_EQ(bindings_in_use(), 1u);
  // everything present: nothing more, and the pool is not made again
  call(ENSURE, o);
  EXPECT_EQ(nodes_in_use(), 1u);
  call(ENSURE, game_object(1));
  EXPECT_EQ(nodes_in_use(), 2u);
  EXPECT_EQ(bindings_in_use(), 2u);
}

TEST_F(GameObject, ReleaseDetachesAndReturnsBothHelpers) {
  const u32 parent = game_object(1), o = game_object(0);
  call(ATTACH_TO, o, parent);
  const u32 h = get_u32(o + 176), l = get_u32(o + 180);
  const u32 parent_node = get_u32(parent + 176);
  ASSERT_EQ(get_u32(h + guest::XNODE_PARENT), parent_node);
  call(RELEASE, o);
  EXPECT_EQ(get_u32(h + guest::XNODE_PARENT), 0u);
  EXPECT_EQ(get_u32(parent_node + guest::XNODE_CHILDREN), 0u);
  EXPECT_EQ(get_u32(l + guest::XBIND_NODE), 0u);
  EXPECT_EQ(get_u32(h + guest::XNODE_BINDINGS), 0u);
  EXPECT_EQ(nodes_in_use(), 1u) << "the parent's";
  EXPECT_EQ(bindings_in_use(), 1u);
  EXPECT_EQ(get_u32(o + 176), 0u);
  EXPECT_EQ(get_u32(o + 180), 0u);
  // without helpers only the pool is made ready
  put_u8(POOL_READY, 0);
  call(RELEASE, o);
  EXPECT_EQ(get_u8(POOL_READY), 1);
  EXPECT_EQ(nodes_in_use(), 0u) << "made again";
}

// An object released after the pool took its helpers back (the world start's reset, the level's
// leave) calls nothing through them and gives none back a second time: the counts stay 0 and
// each record is on the free list once.
TEST_F(GameObject, ReleaseAfterThePoolTookTheHelpersBackLeavesThePoolAlone) {
  struct Case {
    const char* what;
    void (*take_back)(GuestContext&);
  };
  const Case cases[] = {
      {"the pool's reset", [](GuestContext& c) { guest::objhelper_pool_reset(c, guest::OBJHELPER_POOL); }},
      {"the level's leave", [](GuestContext& c) { guest::objhelper_pool_forget(c); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const u32 o = game_object(0);
    call(ENSURE, o);
    const u32 h = get_u32(o + 176), l = get_u32(o + 180);
    ASSERT_NE(h, 0u);
    ASSERT_NE(l, 0u);
    k.take_back(ctx);
    call(RELEASE, o);
    EXPECT_EQ(nodes_in_use(), 0u);
    EXPECT_EQ(bindings_in_use(), 0u);
    constexpr u32 NODE_0 = guest::XNODE_ARRAY, BINDING_0 = guest::XBIND_ARRAY;
    EXPECT_EQ(get_u32(guest::XNODE_POOL_FREE), NODE_0) << "the free list starts at the first node";
    EXPECT_EQ(get_u32(NODE_0 + guest::XNODE_POOL_NEXT), NODE_0 + guest::XNODE_BYTES) << "in order";
    EXPECT_EQ(get_u32(guest::XBIND_POOL_FREE), BINDING_0);
    EXPECT_EQ(get_u32(BINDING_0 + guest::XBIND_POOL_NEXT), BINDING_0 + guest::XBIND_BYTES);
    EXPECT_EQ(get_u32(o + 176), 0u);
    EXPECT_EQ(get_u32(o + 180), 0u);
    // The next objects take the records afresh, one each.
    const u32 a = game_object(1), b = game_object(2);
    call(ENSURE, a);
    call(ENSURE, b);
    EXPECT_EQ(get_u32(a + 176), NODE_0);
    EXPECT_EQ(get_u32(b + 176), NODE_0 + guest::XNODE_BYTES);
    EXPECT_EQ(nodes_in_use(), 2u);
    call(RELEASE, a);
    call(RELEASE, b);
  }
}

TEST_F(GameObject, AttachNodeZeroWithoutHelpersMakesNone) {
  const u32 o = game_object(0), other = game_object(1);
  call(ATTACH_NODE, o, 0u);
  EXPECT_EQ(get_u32(o + 176), 0u);
  EXPECT_EQ(nodes_in_use(), 0u);
  call(ENSURE, other);
  const u32 n = get_u32(other + 176);
  call(ATTACH_NODE, o, n);
  const u32 h = get_u32(o + 176);
  EXPECT_EQ(get_u32(h + guest::XNODE_PARENT), n);
  EXPECT_EQ(get_u32(n + guest::XNODE_CHILDREN), h);
  // node 0 with helpers detaches
  call(ATTACH_NODE, o, 0u);
  EXPECT_EQ(get_u32(h + guest::XNODE_PARENT), 0u);
  EXPECT_EQ(get_u32(n + guest::XNODE_CHILDREN), 0u);
  EXPECT_EQ(nodes_in_use(), 2u);
}

TEST_F(GameObject, AttachToHangsFromTheParentsNodeAndTakesItsProperty) {
  const u32 child = game_object(0), parent = game_object(1);
  put_u32(parent + 36, 5);
  call(ATTACH_TO, child, parent);
  const u32 h = get_u32(child + 176), parent_node = get_u32(get_u32(parent + 180) + 4);
  EXPECT_EQ(parent_node, get_u32(parent + 176));
  EXPECT_EQ(nodes_in_use(), 2u);  // the parent's second ensure finds everything present
  EXPECT_EQ(get_u32(h + guest::XNODE_PARENT), parent_node);
  EXPECT_EQ(get_u32(h + guest::XNODE_PARENT_INDEX), 0xffffffffu);
  // the property came through the object's own operation (the base: obj_linked_notify)
  EXPECT_EQ(get_u32(child + 36), 5u);
  EXPECT_EQ(messages, (std::vector<std::array<u32, 2>>{{MESSAGE_VTABLE, 5}}));
  EXPECT_EQ(visited, std::vector<u32>{h});
  // the helper now answers which object the child hangs from
  EXPECT_EQ(call<u32>(SUBOBJECT, child), parent);
  EXPECT_EQ(call<u32>(SUBOBJECT, parent), 0u);  // hangs from nothing

  // at a point: the point goes through unchanged as the parent's matrix index
  const u32 other = game_object(2);
  call(ATTACH_TO_POINT, other, parent, 3u);
  const u32 other_node = get_u32(other + 176);
  EXPECT_EQ(get_u32(other_node + guest::XNODE_PARENT), parent_node);
  EXPECT_EQ(get_u32(other_node + guest::XNODE_PARENT_INDEX), 3u);
  EXPECT_EQ(get_u32(other + 36), 5u);
}

TEST_F(GameObject, SubobjectLookupStopsAtEveryMissingLink) {
  const u32 o = game_object(0);
  EXPECT_EQ(call<u32>(SUBOBJECT, o), 0u);  // no helper
  call(ENSURE, o);
  EXPECT_EQ(call<u32>(SUBOBJECT, o), 0u);  // helper hangs from no node
  const u32 bare = guest::objhelper_pool_alloc(ctx, POOL);  // a node no binding carries
  call(ATTACH_NODE, o, bare);
  EXPECT_EQ(call<u32>(SUBOBJECT, o), 0u);
  // a binding of another object on that node
  const u32 b = guest::objhelper_pool_alloc_binding(ctx, POOL, object_at(3));
  guest::xbind_attach(ctx, b, bare);
  EXPECT_EQ(call<u32>(SUBOBJECT, o), object_at(3));
  put_u32(b + guest::XBIND_NODE, 0);  // a binding that names no node of its own
  EXPECT_EQ(call<u32>(SUBOBJECT, o), 0u);
}

TEST_F(GameObject, PropertyMessageOnlyWhenTheValueChanges) {
  const u32 o = game_object(0);
  call(LINKED_NOTIFY, o, 3u);  // no helper: stored, no message
  EXPECT_EQ(get_u32(o + 36), 3u);
  call(ENSURE, o);
  call(LINKED_NOTIFY, o, 3u);
  EXPECT_TRUE(messages.empty());
  call(LINKED_NOTIFY, o, 4u);
  EXPECT_EQ(messages, (std::vector<std::array<u32, 2>>{{MESSAGE_VTABLE, 4}}));
  EXPECT_EQ(visited, std::vector<u32>{get_u32(o + 176)});
  EXPECT_EQ(get_u32(o + 36), 4u);
}

TEST_F(GameObject, ExhaustedHelperPoolLeavesTheObjectWithoutHelpers) {
  guest::objhelper_pool_init(ctx, POOL);
  put_u8(POOL_READY, 1);
  // Every transform node taken: none left free, the count at the pool's size.
  put_u32(guest::XNODE_POOL_FREE, 0);
  put_u32(guest::XNODE_POOL_COUNT, guest::HELPER_POOL_SIZE);
  const u32 o = game_object(0), parent = game_object(1);
  call(ENSURE, o);
  EXPECT_EQ(get_u32(o + 176), 0u);
  EXPECT_EQ(get_u32(o + 180), LINKS);
  EXPECT_EQ(get_u32(LINKS + guest::XBIND_NODE), 0u) << "the link rides on no node";
  // attaching, setting the transform and naming the property go on without a helper
  put_u32(parent + 36, 2);
  call(ATTACH_TO, o, parent);
  call(ATTACH_TO_POINT, o, parent, 0u);
  call(ATTACH_NODE, o, 0x5a3000u);
  EXPECT_EQ(get_u32(o + 176), 0u);
  EXPECT_EQ(get_u32(o + 36), 2u);
  EXPECT_TRUE(messages.empty());
  calls.clear();
  call(SET_MATRIX, o, MATRIX);
  EXPECT_EQ(count(FN_SET_MATRIX), 1u);
  EXPECT_EQ(call<u32>(SUBOBJECT, o), 0u);
}

// ---- component list ----

TEST_F(GameObject, ComponentLookupFindsTheNewestNodeOfAKey) {
  const u32 o = game_object(0);
  const u32 keys[] = {2, 6, 2, 0x80000002};
  for (u32 i = 0; i < 4; ++i) {
    put_u32(node(i) + 20, keys[i]);
    call(ADD, o, node(i));
    EXPECT_EQ(get_u32(node(i) + 4), o);
  }
  EXPECT_EQ(get_u32(o + 160), node(3));
  EXPECT_EQ(get_u32(node(0)), 0u);
  for (u32 entry : {FIND, FIND_2}) {
    EXPECT_EQ(call<u32>(entry, o, 2u), node(2));
    EXPECT_EQ(call<u32>(entry, o, 6u), node(1));
    EXPECT_EQ(call<u32>(entry, o, 0x80000002u), node(3));  // keys compare as whole words
    EXPECT_EQ(call<u32>(entry, o, 1u), 0u);
  }
  EXPECT_EQ(call<u32>(HAS, o, 6u), 1u);
  EXPECT_EQ(call<u32>(HAS, o, 10u), 0u);
  // nodes of the second list are not searched
  put_u32(node(5) + 20, 10);
  put_u32(o + 164, node(5));
  EXPECT_EQ(call<u32>(FIND, o, 10u), 0u);
}

TEST_F(GameObject, RemoveUnlinksFromEitherListAndLeavesOthersAlone) {
  const u32 o = game_object(0);
  for (u32 i = 0; i < 3; ++i) call(ADD, o, node(i));  // list: 2, 1, 0
  // the second list: 4 -> 5 (filled by hand)
  put_u32(o + 164, node(4));
  put_words(node(4), {node(5), o});
  put_words(node(5), {0, o});
  call(REMOVE, o, node(1));
  EXPECT_EQ(get_u32(node(2)), node(0));
  EXPECT_EQ(cells(node(1), 2), (std::vector<u32>{0, 0}));
  call(REMOVE, o, node(2));  // the head
  EXPECT_EQ(get_u32(o + 160), node(0));
  call(REMOVE, o, node(5));  // in the second list
  EXPECT_EQ(get_u32(node(4)), 0u);
  EXPECT_EQ(cells(node(5), 2), (std::vector<u32>{0, 0}));
  // a node in neither list keeps its words
  put_words(node(7), {0x1111, 0x2222});
  call(REMOVE, o, node(7));
  EXPECT_EQ(cells(node(7), 2), (std::vector<u32>{0x1111, 0x2222}));
  EXPECT_EQ(get_u32(o + 160), node(0));
  EXPECT_EQ(get_u32(o + 164), node(4));
}

// ---- own task list ----

TEST_F(GameObject, TaskListFindsByKindAndRemoveClearsOnlyTheInUseBit) {
  const u32 o = game_object(0);
  const u16 kinds[] = {12, 3, 0xffff};
  for (u32 i = 0; i < 3; ++i) {
    put_u32(node(i), kinds[i] | 0x0f0000u);  // kind, flags 0x0f
    call(TASK_PUSH, o, node(i));
    EXPECT_EQ(get_u32(node(i) + 12), o);
  }
  EXPECT_EQ(cells(node(2) + 4, 1)[0], node(1));
  put_u32(SCRATCH, 0x77);
  EXPECT_EQ(call<u32>(TASK_FIND, o, 3u, SCRATCH), 1u);
  EXPECT_EQ(get_u32(SCRATCH), node(1));
  EXPECT_EQ(call<u32>(TASK_FIND, o, 0xffffu, 0u), 1u);  // no out pointer
  EXPECT_EQ(call<u32>(TASK_FIND, o, 0xffffffffu, SCRATCH), 0u);  // the kind is 16 bits wide
  EXPECT_EQ(call<u32>(TASK_FIND, o, 4u, SCRATCH), 0u);
  EXPECT_EQ(get_u32(SCRATCH), node(1));

  call(TASK_REMOVE, o, node(1));
  EXPECT_EQ(get_u32(node(2) + 4), node(0));
  EXPECT_EQ(get_u32(node(1) + 4), 0u);
  EXPECT_EQ(get_u32(node(1) + 12), 0u);
  EXPECT_EQ(get_u8(node(1) + 2), 0x0d);
  EXPECT_EQ(call<u32>(TASK_FIND, o, 3u, 0u), 0u);
  // not in the list: unchanged
  call(TASK_REMOVE, o, node(1));
  EXPECT_EQ(get_u8(node(1) + 2), 0x0d);
  put_u32(node(6) + 12, 0x99);
  put_u8(node(6) + 2, 0x0f);
  call(TASK_REMOVE, o, node(6));
  EXPECT_EQ(get_u32(node(6) + 12), 0x99u);
  EXPECT_EQ(get_u8(node(6) + 2), 0x0f);
}

// ---- teardown ----

TEST_F(GameObject, DestroyDetachesEveryComponentAndTaskEvenWhenTheDetachUnlinks) {
  const u32 o = game_object(0);
  put_words(POOL_VTABLE, {0, 0, FN_POOL_ATTACH, FN_POOL_DETACH});
  put_u32(POOL_A, POOL_VTABLE);
  // the pool's detach takes the node out of the object's list itself
  record(FN_POOL_DETACH, 3,
         [&](GuestContext& c) { guest::obj_remove_component(c, o, reg_u32(c, R_A1)); });
  for (u32 i : {0u, 2u, 1u}) call(ADD, o, node(i));  // the managed node 1 at the head
  put_u32(node(1) + 16, POOL_A);  // the others have no manager
  put_u32(o + 164, node(4));
  put_words(node(4), {node(5), o, 0, 0, POOL_A});
  put_words(node(5), {0, o});
  // tasks on the object's own list, in use; the task pool takes each out and frees it
  put_u8(o + 172, 1);
  for (u32 i = 8; i < 10; ++i) {
    put_u32(node(i), 0x0f0000u | 12);  // kind 12, flags 0x0f
    call(TASK_PUSH, o, node(i));
  }
  call(DESTROY, o);
  EXPECT_EQ(calls_to(FN_POOL_DETACH),
            (std::vector<Call>{{FN_POOL_DETACH, {POOL_A, node(1), 0, 0}},
                               {FN_POOL_DETACH, {POOL_A, node(4), 0, 0}}}));
  for (u32 i : {0u, 1u, 2u, 4u, 5u}) EXPECT_EQ(cells(node(i), 2), (std::vector<u32>{0, 0})) << i;
  for (u32 i : {8u, 9u}) {
    EXPECT_EQ(get_u32(node(i) + 4), 0u);
    EXPECT_EQ(get_u32(node(i) + 12), 0u);
    EXPECT_EQ(get_u8(node(i) + 2) & guest::TASK_IN_USE, 0) << "freed by the task pool " << i;
  }
  EXPECT_EQ(cells(o + 160, 3), std::vector<u32>(3, 0));
}

// ---- name ----

TEST_F(GameObject, NameIsAHeapCopyWithTheGamesHash) {
  const u32 o = game_object(0);
  call(NAME, o, text("ab"));
  const u32 copy = get_u32(o + 12);
  EXPECT_GE(copy, HEAP);
  EXPECT_EQ(get_string(copy), "ab");
  EXPECT_EQ(get_u32(o + 16), 583u);
  // a full heap: no copy, the hash of the text all the same
  heap_full();
  testing::internal::CaptureStderr();
  call(NAME, o, text("abc"));
  const std::string err = testing::internal::GetCapturedStderr();
  char line[96];
  std::snprintf(line, sizeof line,
                "[script] object at %08x: no room on the heap for its name (4 bytes): it has "
                "none\n",
                o);
  EXPECT_EQ(err, line);
  EXPECT_EQ(get_u32(o + 12), 0u);
  EXPECT_EQ(get_u32(o + 16), 5346u);
  EXPECT_EQ(get_u32(0), 0u);  // nothing was copied to address 0
}

// ---- component records on a manager's chains ----

class Links : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    put_words(POOL_VTABLE, {0, 0, FN_POOL_ATTACH, FN_POOL_DETACH});
    put_words(POOL_A, {POOL_VTABLE, 0, 0, 0, 2});
    record(FN_POOL_ATTACH, 4);
    record(FN_POOL_DETACH, 3);
    o = game_object(0);
  }
  std::vector<u32> chain(u32 head, u32 link) {
    std::vector<u32> v;
    for (u32 e = get_u32(head); e != 0 && v.size() < 16; e = get_u32(e + link)) v.push_back(e);
    return v;
  }
  u32 o = 0;
};

TEST_F(Links, ImmediateAttachAndUnlink) {
  call(LINK_ATTACH, POOL_A, node(0), o, 0u);
  call(LINK_ATTACH, POOL_A, node(1), o, 0u);
  EXPECT_EQ(chain(POOL_A + 12, 8), (std::vector<u32>{node(1), node(0)}));
  EXPECT_EQ(chain(o + 160, 0), (std::vector<u32>{node(1), node(0)}));
  EXPECT_EQ(cells(node(0) + 4, 4), (std::vector<u32>{o, 0, 0, POOL_A}));
  // attaching an attached element changes nothing
  call(LINK_ATTACH, POOL_A, node(0), game_object(1), 0u);
  EXPECT_EQ(chain(POOL_A + 12, 8), (std::vector<u32>{node(1), node(0)}));
  EXPECT_EQ(get_u32(node(0) + 4), o);

  call(LINK_UNLINK, POOL_A, node(0), 0u);
  EXPECT_EQ(chain(POOL_A + 12, 8), (std::vector<u32>{node(1)}));
  EXPECT_EQ(chain(o + 160, 0), (std::vector<u32>{node(1)}));
  EXPECT_EQ(cells(node(0), 5), std::vector<u32>(5, 0));
  // not on the chain: nothing
  put_words(node(3), {0, o, 0x11, 0x22, 0x33});
  call(LINK_UNLINK, POOL_A, node(3), 0u);
  EXPECT_EQ(cells(node(3), 5), (std::vector<u32>{0, o, 0x11, 0x22, 0x33}));
}

TEST_F(Links, DeferredAttachMarksTheOwnerAndWaitsForTheManager) {
  call(LINK_ATTACH, POOL_A, node(0), o, 1u);
  call(LINK_ATTACH, POOL_A, node(1), o, 1u);
  EXPECT_EQ(get_u32(node(0) + 4), o);
  EXPECT_EQ(get_u32(o + 160), 0u);  // not in the object's list yet
  EXPECT_EQ(get_u32(POOL_A + 12), 0u);
  EXPECT_EQ(chain(POOL_A + 4, 12), (std::vector<u32>{node(1), node(0)}));
  // deferred detaches of two attached elements
  call(LINK_ATTACH, POOL_A, node(2), o, 0u);
  call(LINK_ATTACH, POOL_A, node(3), o, 0u);
  call(LINK_UNLINK, POOL_A, node(2), 1u);
  call(LINK_UNLINK, POOL_A, node(3), 1u);
  EXPECT_EQ(chain(POOL_A + 8, 12), (std::vector<u32>{node(3), node(2)}));
  EXPECT_EQ(chain(o + 160, 0), (std::vector<u32>{node(3), node(2)}));  // still attached

  // the manager's own operations run them: attaches first, each list newest first
  call(CALL_DETACH, POOL_A);
  const std::vector<Call> want = {
      {FN_POOL_ATTACH, {POOL_A, node(1), o, 0}},
      {FN_POOL_ATTACH, {POOL_A, node(0), o, 0}},
      {FN_POOL_DETACH, {POOL_A, node(3), 0, 0}},
      {FN_POOL_DETACH, {POOL_A, node(2), 0, 0}},
  };
  std::vector<Call> got = calls_to(FN_POOL_ATTACH);
  for (const Call& k : calls_to(FN_POOL_DETACH)) got.push_back(k);
  EXPECT_EQ(got, want);
  EXPECT_EQ(cells(POOL_A + 4, 2), (std::vector<u32>{0, 0}));
}

TEST_F(Links, ManagerWhoseAttachIsTheObjectCoresOwnRunsTheDeferredWork) {
  // a manager whose operations are the generic link routines
  put_words(POOL_VTABLE, {0, 0, LINK_ATTACH, LINK_UNLINK});
  call(LINK_ATTACH, POOL_A, node(2), o, 0u);
  call(LINK_UNLINK, POOL_A, node(2), 1u);
  call(CALL_DETACH, POOL_A);
  EXPECT_EQ(get_u32(POOL_A + 12), 0u);
  EXPECT_EQ(get_u32(o + 160), 0u);
  EXPECT_EQ(cells(node(2), 2), (std::vector<u32>{0, 0}));
}

TEST_F(Links, ClearingTheChainsForgetsTheManagerButNotTheOwners) {
  // active: 0, 1; deferred attaches: 2, 4; deferred detaches: 3, 5 (attached too)
  for (u32 i : {0u, 1u, 3u, 5u}) call(LINK_ATTACH, POOL_A, node(i), o, 0u);
  for (u32 i : {2u, 4u}) call(LINK_ATTACH, POOL_A, node(i), o, 1u);
  for (u32 i : {3u, 5u}) call(LINK_UNLINK, POOL_A, node(i), 1u);
  for (u32 i : {2u, 4u}) put_u32(node(i) + 16, POOL_A);
  ASSERT_EQ(get_u32(node(4) + 12), node(2));
  ASSERT_EQ(get_u32(node(5) + 12), node(3));
  call(CHAINS_CLEAR, POOL_A);
  EXPECT_EQ(cells(POOL_A + 4, 3), std::vector<u32>(3, 0));
  for (u32 i = 0; i < 6; ++i) {
    EXPECT_EQ(cells(node(i) + 8, 3), std::vector<u32>(3, 0)) << i;
    EXPECT_EQ(get_u32(node(i) + 4), o) << i;
  }
  EXPECT_EQ(chain(o + 160, 0), (std::vector<u32>{node(5), node(3), node(1), node(0)}));
}

TEST_F(Links, WrappersSkipAnElementThatIsNotAttached) {
  call(ATTACH_WRAP, POOL_A, node(0), o, 0u);
  EXPECT_EQ(chain(o + 160, 0), (std::vector<u32>{node(0)}));
  call(ATTACH_WRAP, POOL_A, node(1), o, 1u);
  EXPECT_EQ(get_u32(POOL_A + 4), node(1));
  call(UNLINK_WRAP, POOL_A, node(0), 0u);
  EXPECT_EQ(get_u32(o + 160), 0u);
  EXPECT_EQ(get_u32(POOL_A + 12), 0u);
  // unattached (+4 = 0): not even a deferred detach is queued
  call(UNLINK_WRAP, POOL_A, node(0), 1u);
  EXPECT_EQ(get_u32(POOL_A + 8), 0u);
  // attached but deferred: queued
  call(UNLINK_WRAP, POOL_A, node(1), 1u);
  EXPECT_EQ(get_u32(POOL_A + 8), node(1));
}

// ---- the kind test ----

// An object word or a class link that names no guest memory (the heap's fill, read from a field
// no one wrote) is of no class, and is not read through.
TEST_F(GameObject, KindTestOfAWordPastGuestMemoryIsNoClass) {
  constexpr u32 FILL = 0xbbbbbbbb, BROKEN_CLASS = 0x5b0300;
  const u32 plain = game_object(0);
  const u32 broken = game_object(1);
  put_words(BROKEN_CLASS, {0, FILL});  // its parent link past guest memory
  put_u32(broken + 8, BROKEN_CLASS);
  test::IoWatch io;
  EXPECT_FALSE(guest::obj_is_kind_of(ctx, FILL, ROOT_CLASS)) << "an object past guest memory";
  EXPECT_TRUE(guest::obj_is_kind_of(ctx, broken, BROKEN_CLASS)) << "its own class is found first";
  EXPECT_FALSE(guest::obj_is_kind_of(ctx, broken, ROOT_CLASS)) << "its chain ends at the link";
  EXPECT_TRUE(guest::obj_is_kind_of(ctx, plain, ROOT_CLASS));
  io.expect_none("the kind tests");
}

}  // namespace game_object_test
}  // namespace script_test
