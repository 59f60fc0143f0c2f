// The global object list: linking at the head with the object's entered operation as the
// result, unlinking with its leaving and notify operations, the lookup by key and the clear;
// and the native that starts a task on an object.
#include <string>
#include <vector>

#include "guest/script/script.h"
#include "guest/front_end/screen_effects.h"
#include "guest/pooled_records/pooled_records.h"
#include "tests/guest/startup/startup_test.h"
#include "tests/support/script_asm.h"

namespace startup_test {
namespace object_list_cases {

constexpr u32 CLEAR = 0x1a23a0, CLEAR_INIT = 0x38f590, LINK = 0x1a23b0, UNLINK = 0x1a23e0,
              FIND = 0x1a2470, TASK_NATIVE = 0x1a24b0;
constexpr u32 A = 0x600000, B = 0x601000, C = 0x602000;

class ObjectList : public StartupTest {
 protected:
  // A game object with stand-ins in its entered, leaving and notify slots; entered answers
  // `entered`.
  void object(u32 o, u32 key, u32 entered = 0) {
    const u32 vt = new_vtable();
    put_u32(o + OBJ_VTABLE, vt);
    for (u32 s : {OBJ_NOTIFY, OBJ_ENTERED, OBJ_LEAVING}) {
      put_u32(vt + s, fake());
      stub(get_u32(vt + s), s == OBJ_ENTERED ? entered : 0);
    }
    put_u32(o + OBJ_KEY, key);
  }
  u32 op(u32 o, u32 s) { return get_u32(get_u32(o + OBJ_VTABLE) + s); }
  u32 head() { return get_u32(G_OBJLIST_HEAD); }
  // The list from the head along +0, checking each back link.
  std::vector<u32> walk() {
    std::vector<u32> out;
    u32 prev = 0;
    for (u32 o = head(); o != 0 && out.size() < 8; o = get_u32(o + OBJ_NEXT)) {
      EXPECT_EQ(get_u32(o + OBJ_PREV), prev) << std::hex << o;
      out.push_back(o);
      prev = o;
    }
    return out;
  }
};

TEST_F(ObjectList, LinkPutsTheObjectFirstAndAnswersWhatItsEnteredOperationAnswers) {
  object(A, 1, 0x11);
  object(B, 2, 0x22);
  put_u32(A + OBJ_PREV, 0x999), put_u32(B + OBJ_PREV, 0x999);
  EXPECT_EQ(call<u32>(LINK, A), 0x11u);
  EXPECT_EQ(call<u32>(LINK, B), 0x22u);
  EXPECT_EQ(walk(), (std::vector<u32>{B, A}));
  EXPECT_EQ(last(op(A, OBJ_ENTERED)).a[0], A);
  EXPECT_EQ(last(op(B, OBJ_ENTERED)).a[0], B);
  EXPECT_EQ(count(op(A, OBJ_LEAVING)) + count(op(A, OBJ_NOTIFY)), 0u);
}

TEST_F(ObjectList, UnlinkMendsTheListWhereverTheObjectIs) {
  struct Case {
    u32 gone;
    std::vector<u32> left;
  };
  const Case cases[] = {{C, {B, A}}, {B, {C, A}}, {A, {C, B}}};
  for (const Case& k : cases) {
    log.clear();
    put_u32(G_OBJLIST_HEAD, 0);
    object(A, 1), object(B, 2), object(C, 3);
    for (u32 o : {A, B, C}) call<u32>(LINK, o);
    call<void>(UNLINK, k.gone);
    EXPECT_EQ(walk(), k.left) << std::hex << k.gone;
    EXPECT_EQ(get_u32(k.gone + OBJ_NEXT) | get_u32(k.gone + OBJ_PREV), 0u);
    EXPECT_EQ(order({op(k.gone, OBJ_LEAVING), op(k.gone, OBJ_NOTIFY)}),
              (std::vector<u32>{op(k.gone, OBJ_LEAVING), op(k.gone, OBJ_NOTIFY)}));
    EXPECT_EQ(last(op(k.gone, OBJ_LEAVING)).a[0], k.gone);
    EXPECT_EQ(last(op(k.gone, OBJ_NOTIFY)).a[0], k.gone);
    EXPECT_EQ(last(op(k.gone, OBJ_NOTIFY)).a[1], 0u);
  }
  // the only object: the list is empty afterwards
  put_u32(G_OBJLIST_HEAD, 0);
  call<u32>(LINK, A);
  call<void>(UNLINK, A);
  EXPECT_EQ(head(), 0u);
}

// A class whose table the game data leaves without the list's operations (a table word of 0, or
// slots of 0): the object is linked and unlinked all the same, nothing is called through the
// empty words, and each table and slot has one line.
TEST_F(ObjectList, AnObjectWithoutTheListsOperationsIsLinkedAndUnlinkedCallingNothing) {
  struct Case {
    const char* what;
    bool table;
  };
  for (const Case k : {Case{"no table", false}, Case{"a table of empty slots", true}}) {
    SCOPED_TRACE(k.what);
    put_u32(G_OBJLIST_HEAD, 0);
    object(B, 2);
    put_u32(A + OBJ_VTABLE, k.table ? new_vtable() : 0);
    testing::internal::CaptureStderr();
    call<u32>(LINK, B);
    EXPECT_EQ(call<u32>(LINK, A), 0u);
    EXPECT_EQ(walk(), (std::vector<u32>{A, B}));
    call<void>(UNLINK, A);
    call<void>(UNLINK, A);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(walk(), (std::vector<u32>{B}));
    for (u32 s : {OBJ_ENTERED, OBJ_LEAVING, OBJ_NOTIFY}) {
      const std::string line = "holds no operation at +" + std::to_string(s) + ":";
      size_t n = 0;
      for (size_t at = err.find(line); at != std::string::npos; at = err.find(line, at + 1)) ++n;
      EXPECT_EQ(n, 1u) << s << "\n" << err;
    }
  }
}

TEST_F(ObjectList, FindTakesTheFirstWithTheKeyAndClearForgetsEverything) {
  EXPECT_EQ(call<u32>(FIND, 0u), 0u);  // empty
  object(A, 5), object(B, 7), object(C, 5);
  for (u32 o : {A, B, C}) call<u32>(LINK, o);
  EXPECT_EQ(call<u32>(FIND, 5u), C);
  EXPECT_EQ(call<u32>(FIND, 7u), B);
  EXPECT_EQ(call<u32>(FIND, 9u), 0u);
  for (u32 entry : {CLEAR, CLEAR_INIT}) {
    put_u32(G_OBJLIST_HEAD, C);
    call<void>(entry);
    EXPECT_EQ(head(), 0u);
    EXPECT_EQ(get_u32(C + OBJ_NEXT), B);  // the objects keep their old links
    for (u32 key : {5u, 7u}) EXPECT_EQ(call<u32>(FIND, key), 0u);
  }
}

// The native pops an object and two floats; a shake task of the task pool is built from the
// native object of the object's own script instance and the two floats, then attached to the
// object.
class TaskNative : public ObjectList {
 protected:
  void SetUp() override {
    ObjectList::SetUp();
    plant_heap(0x800000, 0x10000);
    guest::rec_task_pool_init(ctx, 2, 64);
  }
  u32 task(u32 i) { return get_u32(guest::TASK_POOL_BASE) + get_u32(guest::TASK_POOL_STRIDE) * i; }
  bool in_use(u32 node) { return (get_u8(node + guest::TASK_FLAGS) & guest::TASK_IN_USE) != 0; }
  static constexpr u32 FRAME = 0x5e0100, INSTANCE_OFFSET = 0x40;
  // Pushes the native's three arguments: a reference to an instance bound to `object`, a, b.
  void arguments(u32 object, f32 a, f32 b) {
    // The instance of an image whose script memory starts at 0x5d0000.
    const test::ScriptImage image = test::write_instances_image(0x5d0000, 1, 4, INSTANCE_OFFSET);
    ASSERT_EQ(guest::script_load_image(ctx, image.image), 1u);
    const u32 instance = 0x5d0000 + INSTANCE_OFFSET;
    put_u32(instance + guest::SINST_NATIVE, object);
    put_u8(instance + guest::SINST_FLAGS2, guest::SINST_BOUND);
    put_u32(guest::VM_FRAME, FRAME);
    put_u32(guest::SCRIPT_ARG_COUNT, 3);
    put_words(FRAME - 12, {object != 0 ? INSTANCE_OFFSET : 0, std::bit_cast<u32>(a),
                           std::bit_cast<u32>(b)});
  }
};

TEST_F(TaskNative, StartsATaskOnTheObject) {
  put_u32(A + 196 + 16, 0x4444);  // the native object of A's own script instance
  arguments(A, 0.5f, 0.75f);
  call<void>(TASK_NATIVE);
  const u32 t = task(0);
  EXPECT_TRUE(in_use(t));
  EXPECT_EQ(get_u32(t + TASK_VTABLE), guest::SHAKE_TASK_VT);
  EXPECT_EQ(get_f32(t + guest::SHK_DURATION), 0.5f);
  EXPECT_EQ(get_f32(t + guest::SHK_AMPLITUDE), 0.75f);
  // attached to the object: first on the pool's active list, owned by it
  EXPECT_EQ(get_u32(guest::TASK_ACTIVE_HEAD), t);
  EXPECT_EQ(get_u32(t + guest::TASK_OWNER), A);
  EXPECT_FALSE(in_use(task(1)));
  EXPECT_EQ(get_u32(guest::SCRIPT_ARG_COUNT), 0u);  // all three popped
}

TEST_F(TaskNative, DoesNothingWithoutAnObjectOrAFreeTask) {
  arguments(0, 1.0f, 1.0f);
  call<void>(TASK_NATIVE);
  EXPECT_FALSE(in_use(task(0)));
  EXPECT_EQ(get_u32(guest::SCRIPT_ARG_COUNT), 0u);
  // every task record in use: nothing built, nothing attached
  for (u32 i = 0; i < 2; ++i) put_u8(task(i) + guest::TASK_FLAGS, guest::TASK_IN_USE);
  arguments(A, 1.0f, 1.0f);
  call<void>(TASK_NATIVE);
  EXPECT_EQ(get_u32(guest::TASK_ACTIVE_HEAD), 0u);
  EXPECT_EQ(get_u32(task(0) + TASK_VTABLE), 0u);
}

}  // namespace object_list_cases
}  // namespace startup_test
