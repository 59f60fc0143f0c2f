/*
 * Checks how a scriptable object is switched on and off, how its class is tested, and how message
 * records refer to it. The instance names its object at +16 and the object names its instance at
 * +196; most tests plant one or both of these words and watch which of them the code follows.
 * ENABLE and DISABLE combine a flag at +192, a notification and a script function, and the order
 * of the three matters. The message tests cover the words for the target and the sender, and the
 * check that an instance still belongs to the object named.
 */
#include "tests/guest/script/object_fixture.h"

namespace script_test {
namespace scriptable_object_test {

constexpr u32 ENABLE = 0x23d360, DISABLE = 0x23d3d0, ENABLED = 0x23d440, KIND_OF = 0x23d900;
constexpr u32 SET_TARGET = 0x236770, VALID = 0x2367c0, SET_LINKED = 0x2369a0;
constexpr u32 SET_LINKED_2 = 0x236c90;
constexpr u32 ENABLE_NAME = 0x382718, DISABLE_NAME = 0x382728;
constexpr u32 MESSAGE = 0x5b0000;

class Scriptable : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    put_string(ENABLE_NAME, "OnEnable");
    put_string(DISABLE_NAME, "OnDisable");
  }
  // Instance "self" whose OnEnable counts in global 0 and OnDisable in global 4.
  ScriptImage image() {
    // The script globals start at 0, so each counter equals the number of times its function ran.
    ScriptCode on_enable = ScriptCode().op(Op::LOAD, 0, GLOBAL).op(Op::INC).op(Op::STORE, 0, GLOBAL)
                               .ret(1, 0);
    ScriptCode on_disable = ScriptCode().op(Op::LOAD, 4, GLOBAL).op(Op::INC)
                                .op(Op::STORE, 4, GLOBAL).ret(1, 0);
    ScriptImageDesc desc = one_class({{"OnEnable", on_enable}, {"OnDisable", on_disable}});
    // The second instance is a copy under another name; the sender test uses it so that the
    // sender's instance differs from the first one.
    desc.instances.push_back(desc.instances[0]);
    desc.instances[1].name = "other";
    return load(desc);
  }
  // Pairs instance and object as the instance binding does.
  void bind(u32 instance, u32 object) {
    put_u32(instance + 16, object);
    // The bound bit is added without touching the other flags in the byte. With object 0 only the
    // instance's side is written, as there is no object to point back.
    put_u8(instance + 27, get_u8(instance + 27) | 0x40);
    if (object != 0) put_u32(object + 196, instance);
  }
};

TEST_F(Scriptable, EnableNotifiesThenRunsTheScriptDisableTheOtherWayRound) {
  ScriptImage img = image();
  const u32 o = scriptable(0);
  bind(img.instances[0], o);
  struct Seen {
    u8 flag;
    u32 enables, disables;
  };
  std::vector<Seen> seen;
  // The state has to be sampled inside the notification, since after the call only the final flag
  // and counters are left. Enabling goes flag, notification, script; disabling goes script,
  // notification, flag.
  record(FN_NOTIFY, 2, [&](GuestContext& c) {
    EXPECT_EQ(reg_u32(c, R_A0), o);
    EXPECT_EQ(reg_u32(c, R_A1), 0u);
    seen.push_back({get_u8(o + 192), get_u32(img.base), get_u32(img.base + 4)});
  });
  call(ENABLE, o);
  EXPECT_EQ(call<u32>(ENABLED, o), 1u);
  EXPECT_EQ(get_u32(img.base), 1u);  // the script ran
  call(DISABLE, o);
  EXPECT_EQ(call<u32>(ENABLED, o), 0u);
  EXPECT_EQ(get_u32(img.base + 4), 1u);
  // the notification sees the flag set both times: before the enable script, after the
  // disable script
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].flag, 1);
  EXPECT_EQ(seen[0].enables, 0u);
  EXPECT_EQ(seen[1].flag, 1);
  EXPECT_EQ(seen[1].disables, 1u);
}

TEST_F(Scriptable, EnableAndDisableAreIdempotent) {
  ScriptImage img = image();
  const u32 o = scriptable(0);
  bind(img.instances[0], o);
  call(ENABLE, o);
  // The flag is already 1, so this call must neither notify nor run OnEnable again: both counts
  // stay at 1.
  call(ENABLE, o);
  EXPECT_EQ(count(FN_NOTIFY), 1u);
  EXPECT_EQ(get_u32(img.base), 1u);
  call(DISABLE, o);
  call(DISABLE, o);
  EXPECT_EQ(count(FN_NOTIFY), 2u);
  EXPECT_EQ(get_u32(img.base + 4), 1u);
  // disabling a fresh (disabled) object does nothing at all
  const u32 fresh = scriptable(1);
  call(DISABLE, fresh);
  EXPECT_EQ(count(FN_NOTIFY), 2u);
}

TEST_F(Scriptable, UnboundObjectIsEnabledWithoutAScriptCall) {
  // The image does hold OnEnable and OnDisable, but no instance is bound to the object. Flag and
  // notification must work all the same, while both counters stay 0.
  ScriptImage img = image();
  const u32 o = scriptable(0);
  call(ENABLE, o);
  EXPECT_EQ(get_u8(o + 192), 1);
  EXPECT_EQ(count(FN_NOTIFY), 1u);
  call(DISABLE, o);
  EXPECT_EQ(get_u8(o + 192), 0);
  EXPECT_EQ(count(FN_NOTIFY), 2u);
  EXPECT_EQ(cells(img.base, 2), (std::vector<u32>{0, 0}));
}

TEST_F(Scriptable, KindTestWalksTheParentLinksFromTheInstancesObject) {
  ScriptImage img = image();
  const u32 inst = img.instances[0];
  const u32 derived = scriptable(0, 0, DERIVED_CLASS), plain = game_object(1);
  const u32 orphan = object_at(2);  // descriptor 0
  struct Case {
    const char* name;
    u32 object;
    u32 descriptor;
    u32 want;
  } cases[] = {
      {"own class", derived, DERIVED_CLASS, 1},
      {"ScriptableObject", derived, SCRIPTABLE_CLASS, 1},
      {"GameObject", derived, GAME_OBJECT_CLASS, 1},
      {"root", derived, ROOT_CLASS, 1},
      {"unrelated", derived, OTHER_CLASS, 0},
      {"plain object is no ScriptableObject", plain, SCRIPTABLE_CLASS, 0},
      {"plain object is a GameObject", plain, GAME_OBJECT_CLASS, 1},
      {"descriptor 0", orphan, ROOT_CLASS, 0},
      {"no native object", 0, ROOT_CLASS, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // One instance is pointed at each object in turn, so the answer has to follow the word at +16.
    // A match at any step of the parent walk gives 1; a missing object or descriptor ends it with
    // 0.
    put_u32(inst + 16, k.object);
    EXPECT_EQ(call<u32>(KIND_OF, inst, k.descriptor), k.want);
  }
  EXPECT_EQ(call<u32>(KIND_OF, 0u, ROOT_CLASS), 0u);
}

TEST_F(Scriptable, TargetReferenceTakesTheInstanceOnlyFromScriptableReceivers) {
  ScriptImage img = image();
  const u32 s = scriptable(0, img.instances[0], DERIVED_CLASS), plain = game_object(1);
  // If the class were not tested first, this value would be taken for an instance.
  put_u32(plain + 196, 0x1234);  // not a field of a plain GameObject
  // The word at +24 starts as 0x5555 to show that a plain receiver leaves it alone instead of
  // clearing it. Code that reuses a record must therefore zero this word itself.
  put_words(MESSAGE, {0, 0, 0, 0, 0, 0, 0x5555, 0});
  call(SET_TARGET, MESSAGE, plain);
  // The three words from +20 are the object, its instance and a copy of the object's own word at
  // +20.
  EXPECT_EQ(cells(MESSAGE + 20, 3), (std::vector<u32>{plain, 0x5555, get_u32(plain + 20)}));
  call(SET_TARGET, MESSAGE, s);
  EXPECT_EQ(cells(MESSAGE + 20, 3), (std::vector<u32>{s, img.instances[0], get_u32(s + 20)}));
}

TEST_F(Scriptable, InstanceIsValidOnlyWhileItsObjectHasTheNamedSerial) {
  ScriptImage img = image();
  const u32 inst = img.instances[0];
  const u32 a = scriptable(0), b = scriptable(1);
  struct Case {
    const char* name;
    u32 instance;
    u32 native;  // the instance's object
    u8 flags, flags2;
    u32 object;  // the object named in the message
    u32 want;
  } cases[] = {
      {"same object", inst, a, 0, 0x40, a, 1},
      {"bound to another object since", inst, b, 0, 0x40, a, 0},
      {"detached and not bound", inst, a, 0x02, 0, a, 0},
      {"detached but bound", inst, a, 0x02, 0x40, a, 1},
      {"not detached, not bound", inst, a, 0, 0, a, 1},
      {"no instance", 0, a, 0, 0, a, 0},
      {"instance without object", inst, 0, 0, 0x40, a, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // All cases share one instance, so its object and both flag bytes are written anew each time.
    // Detached (0x02 at +26) makes it invalid only while the bound bit (0x40 at +27) is clear:
    // 0x02 with 0 gives 0, but 0x02 with 0x40 and 0 with 0 both give 1.
    put_u32(inst + 16, k.native);
    put_u8(inst + 26, k.flags);
    put_u8(inst + 27, k.flags2);
    EXPECT_EQ(call<u32>(VALID, 0u, k.instance, k.object), k.want);
  }
}

TEST_F(Scriptable, SenderPairNamesTheInstanceOfScriptableSendersOnly) {
  ScriptImage img = image();
  const u32 s = scriptable(0, img.instances[1]), plain = game_object(1);
  put_u32(plain + 196, 0x1234);
  // Both entries must behave alike. The pair is refilled with 0x77 and 0x88 for each, so the zeros
  // after a null sender prove that both words were written.
  for (u32 entry : {SET_LINKED, SET_LINKED_2}) {
    put_words(MESSAGE + 32, {0x77, 0x88});
    call(entry, MESSAGE, 0u);
    EXPECT_EQ(cells(MESSAGE + 32, 2), (std::vector<u32>{0, 0}));
    call(entry, MESSAGE, plain);
    // A plain sender is still named at +32, but the instance word reads 0 and not the 0x1234
    // planted at +196.
    EXPECT_EQ(cells(MESSAGE + 32, 2), (std::vector<u32>{plain, 0}));
    call(entry, MESSAGE, s);
    EXPECT_EQ(cells(MESSAGE + 32, 2), (std::vector<u32>{s, img.instances[1]}));
  }
}

}  // namespace scriptable_object_test
}  // namespace script_test
