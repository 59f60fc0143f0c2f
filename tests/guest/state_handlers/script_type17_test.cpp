/*
 * Runs the guest routines of ScriptType17 on objects that make fills with junk and then
 * constructs. Enabling an object puts it at the head of a singly linked list and attaches its link
 * component to the registry's chain; disabling undoes both. Messages of code 23 add objects to, or
 * remove them from, the object's own list of targeters, while another code goes to the message's
 * own operation. The last test binds a native method to a script image and calls it from script
 * code. SetUp must prepare the list nodes, the class's table and the link registry before an
 * object is made.
 */
#include "tests/guest/state_handlers/target_fixture.h"

namespace state_handlers_test {
namespace script_type17_test {

constexpr u32 CTOR = 0x139780, ENABLE = 0x1397f0, DISABLE = 0x139860, MESSAGE = 0x139bb0;
constexpr u32 BIND = 0x139c70, LINK = 0x13b8a0, UNLINK = 0x13b8d0, RESET = 0x13b880;
constexpr u32 REGISTRY_VTABLE = 0x6f1000, FN_NOTIFY = 0x0e1200, FN_OTHER_METHOD = 0x0e1210;
constexpr u32 FN_MSG_DISPATCH = 0x0e1220, MSG = 0x6c0000, MSG_TABLE = 0x6c0100;
constexpr u32 LIST_NODES = 320;

class ScriptType17 : public TargetTest {
 protected:
  void SetUp() override {
    TargetTest::SetUp();
    // No list node is in use and all 320 are free at the time 0x1392f0 is called.
    put_u32(OBJL_IN_USE, 0);
    put_u32(OBJL_FREE_COUNT, LIST_NODES);
    call<void>(0x1392f0);
    // the class's table: notify and is-enabled (the scriptable bodies) and message delivery
    put_u32(ST17_VTABLE + 20, FN_NOTIFY);
    put_u32(ST17_VTABLE + 68, 0x23d440);
    put_u32(ST17_VTABLE + 32, MESSAGE);
    on_call(FN_NOTIFY, [](GuestContext&) {});
    // the link registry of key 12 attaches through the registry base's attach
    put_u32(TARGET_LINK_REGISTRY, REGISTRY_VTABLE);
    put_u32(TARGET_LINK_REGISTRY + 16, COMPONENT_KEY_TARGET);
    put_u32(REGISTRY_VTABLE + 8, 0x236dd0);
    // Keeps the address of each message that reaches its own operation, so a test can tell a
    // message passed on from one the object handled itself.
    on_call(FN_MSG_DISPATCH, [this](GuestContext& c) { dispatched.push_back(reg_u32(c, R_A0)); });
    put_u32(MSG_TABLE + 8, FN_MSG_DISPATCH);
  }
  u32 make(u32 i) {
    const u32 o = obj(i);
    // Junk in every word, so that the zeros a test finds after the constructor were written by it.
    for (u32 k = 0; k < ST17_BYTES; k += 4) put_u32(o + k, 0xcdcdcdcd);
    EXPECT_EQ(call<u32>(CTOR, o), o);
    return o;
  }
  // Builds the message afresh at the one address MSG: the code is a halfword at + 4, the other
  // object is at + 32 and the kind of notice at + 36.
  void notice(u32 self, u32 code, u32 other, u32 kind) {
    put_u32(MSG, MSG_TABLE);
    put_u16(MSG + 4, u16(code));
    put_u32(MSG + 32, other);
    put_u32(MSG + 36, kind);
    call<u32>(MESSAGE, self, MSG);
  }
  // Walks from the head, so the object linked last comes first. The walk ends at a zero next word
  // and would not end on a list that loops.
  std::vector<u32> list() {
    std::vector<u32> out;
    for (u32 o = get_u32(ST17_LIST_HEAD); o != 0; o = get_u32(o + ST17_NEXT)) out.push_back(o);
    return out;
  }
  // The first node is at + 4 of the list, a node's successor at its + 4 and its object at + 12.
  // Objects come out in the order they were added.
  std::vector<u32> targeters(u32 self) {
    std::vector<u32> out;
    for (u32 n = get_u32(self + ST17_TARGETERS + 4); n != 0; n = get_u32(n + 4))
      out.push_back(get_u32(n + 12));
    return out;
  }

  std::vector<u32> dispatched;
};

TEST_F(ScriptType17, ConstructsDisabledAndUnlisted) {
  const u32 o = make(0);
  EXPECT_EQ(get_u32(o + 8), ST17_CLASS);
  EXPECT_EQ(get_u32(o + 24), ST17_VTABLE);
  EXPECT_EQ(get_u8(o + 192), 0u);
  EXPECT_EQ(get_u32(o + ST17_LINK + 20), COMPONENT_KEY_TARGET);
  for (u32 f : {ST17_SIDE, ST17_NEXT, ST17_LINK_SIDE, ST17_TARGETERS})
    EXPECT_EQ(get_u32(o + f), 0u) << f;
  EXPECT_EQ(get_u8(o + ST17_LISTED), 0u);
  EXPECT_EQ(get_u32(o + ST17_TARGETERS + OBJL_OWNER), o);
  EXPECT_EQ(get_u32(o + ST17_LIMIT), 1u);
}

TEST_F(ScriptType17, EnablingLinksAndDisablingForgets) {
  const u32 a = make(0), b = make(1);
  call<void>(ENABLE, a);
  call<void>(ENABLE, b);
  // Linking b twice at the head would make b its own successor, and list() below would not return.
  call<void>(ENABLE, b);  // enabled already: nothing
  EXPECT_EQ(list(), (std::vector<u32>{b, a}));
  EXPECT_EQ(guest::obj_find_component(ctx, a, COMPONENT_KEY_TARGET), a + ST17_LINK);
  EXPECT_EQ(get_u32(a + ST17_LINK + 4), a);
  EXPECT_EQ(get_u32(TARGET_LINK_REGISTRY + 12), b + ST17_LINK);  // the active chain
  call<void>(DISABLE, b);                                        // the head: the head moves on
  call<void>(DISABLE, b);
  EXPECT_EQ(list(), (std::vector<u32>{a}));
  // The link left the registry's chain and its object at once.
  EXPECT_EQ(get_u32(TARGET_LINK_REGISTRY + 12), a + ST17_LINK);
  EXPECT_EQ(guest::obj_find_component(ctx, b, COMPONENT_KEY_TARGET), 0u);
  EXPECT_EQ(get_u8(b + 192), 0u);
  const u32 c = make(2);
  call<void>(ENABLE, b);
  call<void>(ENABLE, c);
  // The list is c, b, a here, so c's next word has to be changed to a, while the head stays.
  call<void>(UNLINK, b);  // an inner object: its predecessor is relinked
  EXPECT_EQ(list(), (std::vector<u32>{c, a}));
  EXPECT_EQ(get_u8(b + ST17_LISTED), 0u);
  EXPECT_EQ(get_u32(b + ST17_NEXT), 0u);
  put_u8(OBJKIND_RELATION_OPTION, 1);
  for (u32 entry : {RESET, 0x13b890u}) {
    call<void>(entry);
    EXPECT_TRUE(list().empty());
    EXPECT_EQ(get_u8(OBJKIND_RELATION_OPTION), 0u);
    call<void>(LINK, a);
  }
  // Reset clears the list's head and leaves the objects' words as they were. A set ST17_LISTED
  // byte therefore does not prove that an object can be reached from the head.
  EXPECT_EQ(get_u8(c + ST17_LISTED), 1u);  // the objects are not touched
}

TEST_F(ScriptType17, NoticesKeepTheTargeterList) {
  const u32 self = make(0), x = plain(1, 0, 0), y = plain(2, 0, 0);
  notice(self, 23, x, TNOTICE_TARGETED);
  // A repeated notice adds no second node: x is listed once below, and a single release removes
  // it.
  notice(self, 23, x, TNOTICE_TARGETED);
  notice(self, 23, y, TNOTICE_TARGETED);
  notice(self, 23, y, TNOTICE_REPLACED);  // other kinds are ignored
  EXPECT_EQ(targeters(self), (std::vector<u32>{x, y}));
  notice(self, 23, self, TNOTICE_RELEASED);  // not listed: nothing
  notice(self, 23, x, TNOTICE_RELEASED);
  EXPECT_EQ(targeters(self), (std::vector<u32>{y}));
  EXPECT_TRUE(dispatched.empty());
  // The kind is still TNOTICE_TARGETED, which shows that the code is tested first: x is not added
  // again.
  notice(self, 5, x, TNOTICE_TARGETED);  // another code: the message's own operation
  EXPECT_EQ(dispatched, (std::vector<u32>{MSG}));
  EXPECT_EQ(targeters(self), (std::vector<u32>{y}));
}

TEST_F(ScriptType17, BoundMethodSetsSideAndLimit) {
  put_string(ST17_CLASS_NAME, "Marker");
  put_string(ST17_METHOD_A, "SetSide");
  put_string(ST17_METHOD_B, "Other");
  put_words(ST17_MEMBER_A, {0, 0xffffffff, 0x139c30});
  put_words(ST17_MEMBER_B, {0, 0xffffffff, FN_OTHER_METHOD});
  put_words(ST17_INVOKER_TABLE, {0, 0, 0x139de0});
  put_words(guest::EMPTY_MEMBER, {0, 0, 0});
  const u32 before = get_u32(script_test::HEAP_FREE_WORD);
  call<void>(BIND);  // no image loaded: nothing is bound
  EXPECT_EQ(get_u32(script_test::HEAP_FREE_WORD), before);

  script_test::ScriptCode f;
  // The values are pushed in the order of the parameters: 3 becomes the side and 2 the limit.
  f.push(3).push(2).method(test::Op::CALLBT, 0, "SetSide", 2).ret(1, 0);
  test::ScriptImageDesc desc = script_test::one_class({{"f", f}});
  desc.classes[0].native_name = "Marker";
  // The image names one of the two methods, yet BIND allocates a binding for both, as the heap
  // check below shows.
  desc.classes[0].methods = {"SetSide"};
  test::ScriptImage img = load(desc);
  // make overwrites the whole object, so it has to come before the object is paired with its
  // instance.
  const u32 o = make(0);
  put_u32(img.instances[0] + 16, o);
  put_u8(img.instances[0] + 27, 0x40);
  pair_object(img.instances[0], o);
  call<void>(BIND);
  EXPECT_EQ(get_u32(script_test::HEAP_FREE_WORD), before - 32);  // two 16-byte bindings
  run(img.instances[0], "f");
  EXPECT_EQ(get_u32(o + ST17_SIDE), 3u);
  // The side is kept twice, in the object and in its link component, and the method has to write
  // both.
  EXPECT_EQ(get_u32(o + ST17_LINK_SIDE), 3u);
  EXPECT_EQ(get_u32(o + ST17_LIMIT), 2u);
}

}  // namespace script_type17_test
}  // namespace state_handlers_test
