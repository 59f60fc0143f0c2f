#include <functional>

#include "guest/game_state/game_state.h"
#include "guest/large_object/lobj_actions.h"
#include "guest/large_object/lobj_hits.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/sequencer/sequencer.h"
#include "guest/state_handlers/state_handlers.h"
#include "tests/guest/script_natives/module_c_rows.h"
#include "tests/guest/small_systems/cue_requests.h"
#include "tests/support/low_memory.h"

namespace natives_test {
namespace lobj_natives_test {

constexpr u32 QUERY_BY_KIND_LOCK = 36;
constexpr u32 ST51 = 0x38a630, ST03 = 0x38b2a8, DEF = 0x7b0000, COMP = 0x7b1000;
constexpr u32 QUERY = 0x7b2000, SLOTS = 0x3ac9b0, SLOT_COUNT = 0x399860;

class LobjNatives : public NativesTest {
 protected:
  void SetUp() override {
    NativesTest::SetUp();
    strings = {"GATE"};
    setup(MODULE_C, REGISTER_C);
    cue_test::plant_cue_requests();  // the cues asked for are read back at the module
    large = make(1, LARGE);
    put_u32(large + 476, DEF);
    put_u32(large + 1720, COMP);
    controlled = make(2, CONTROLLED);
    plain = obj(3);
    for (u32 o : {large, controlled, plain}) {
      answers[{o, 68}] = 1;  // active
      alive(o, true);
    }
  }
  // A large object is alive while its health is above 0 (no state machine).
  void alive(u32 o, bool yes) { put_u32(o + LO_VITALITY + VITAL_HEALTH, yes ? 1 : 0); }
  // The registry: slot i holds (key i, object).
  void registered(std::vector<u32> objects, bool active = true) {
    for (u32 i = 0; i < objects.size(); ++i)
      put_words(SLOTS + 16 * i, {i, objects[i], 0, active ? 1u : 0u});
    put_u32(SLOT_COUNT, u32(objects.size()));
  }
  u32 large = 0, controlled = 0, plain = 0;
};

TEST_F(LobjNatives, RegistrationBindsAllNinetyThree) {
  expect_bound();
  // the two empty entries pop nothing, push nothing, change nothing
  run("Empty1", {});
  run("Empty2", {});
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(ops.empty());
}

// Bit setters: (native, byte, mask, class the object must have). The flag bytes are a large
// object's: an object of another class (the plain one) keeps its bytes there.
TEST_F(LobjNatives, BitSettersKeepTheOtherBits) {
  struct Case {
    const char* name;
    u32 field;
    u8 mask;
    u32 descriptor;
  } cases[] = {{"Flag488b0", 488, 0x01, LARGE},      {"Flag489b5", 489, 0x20, LARGE},
               {"Flag489b2", 489, 0x04, LARGE},      {"Flag490b2", 490, 0x04, LARGE},
               {"Flag490b3", 490, 0x08, CONTROLLED}, {"Flag493b1", 493, 0x02, LARGE},
               {"Flag494b7", 494, 0x80, LARGE},      {"Flag494b0", 494, 0x01, LARGE},
               {"Flag488b4", 488, 0x10, LARGE}};
  for (const Case& k : cases) {
    for (u32 o : {large, controlled, plain}) {
      put_u8(o + k.field, 0x5a & ~k.mask);
      run(k.name, {ref(o == large ? 1 : o == controlled ? 2 : 3), 7});
      const bool takes = o == controlled || (o == large && k.descriptor == LARGE);
      EXPECT_EQ(get_u8(o + k.field), takes ? u8((0x5a & ~k.mask) | k.mask) : u8(0x5a & ~k.mask))
          << k.name << " " << std::hex << o;
      run(k.name, {ref(o == large ? 1 : o == controlled ? 2 : 3), 0});
      EXPECT_EQ(get_u8(o + k.field), u8(0x5a & ~k.mask)) << k.name;
    }
    run(k.name, {none_ref(), 1});  // a null object: nothing written
  }
  // bits 3 and 4 of +489 together, with the query's timer
  put_u32(large + 1744, QUERY);
  put_f32(QUERY + 32, 5.0f);
  run("Flags489", {ref(1), 1, 0});
  EXPECT_EQ(get_u8(large + 489) & 0x18, 0x08);
  EXPECT_EQ(get_f32(QUERY + 32), 0.0f);
  // an object of another class keeps its words where a large object has its flags and query
  put_u8(plain + 489, 0x5a);
  put_u32(plain + 1744, QUERY);
  put_f32(QUERY + 32, 5.0f);
  run("Flags489", {ref(3), 1, 1});
  EXPECT_EQ(get_u8(plain + 489), 0x5au);
  EXPECT_EQ(get_f32(QUERY + 32), 5.0f);
  put_u32(plain + 1744, 0);
  // bit 5 of +494: set with its vector through the large object, cleared directly
  put_u8(large + 494, 0x01);
  run("Toggle494", {ref(1), F(1), F(2), F(3)});
  EXPECT_EQ(get_u8(large + 494), 0x21u);
  EXPECT_EQ(get_vec4(large + LO_EVENT158_VECTOR)[1], 2.0f);
  put_u8(large + 494, 0x21);
  run("Toggle494", {ref(1), F(1), F(2), F(3)});
  EXPECT_EQ(get_u8(large + 494), 0x01u);
  put_u8(large + 494, 0x21);
  run("Clear494", {ref(1)});
  EXPECT_EQ(get_u8(large + 494), 0x01u);
  // none of them on an object of another class, the query's timer neither
  put_u32(plain + 1744, QUERY);
  put_f32(QUERY + 32, 5.0f);
  put_u8(plain + 489, 0);
  put_u8(plain + 494, 0x20);
  run("Flags489", {ref(3), 1, 0});
  run("Clear494", {ref(3)});
  run("Toggle494", {ref(3), F(1), F(2), F(3)});
  EXPECT_EQ(get_u8(plain + 489), 0u);
  EXPECT_EQ(get_u8(plain + 494), 0x20u);
  EXPECT_EQ(get_f32(QUERY + 32), 5.0f);
}

// Natives that hand their arguments to one large-object service: the events queued and fired
// (on the large object and on a controlled object, a large one too; an object of another class
// has no queue and is called nothing), the reaction stopped, the cue about the object's target.
TEST_F(LobjNatives, ServiceCallsWithTheirArguments) {
  run("Post2", {ref(1), 7});
  run("Post2", {ref(1), 7});  // already pending
  run("Post219", {ref(1)});
  run("Post3", {ref(2), 8});
  run("Post0", {ref(2), 9});
  const std::vector<u32> plain_words = {get_u32(plain + LO_EVENT_COUNT),
                                        get_u32(plain + LO_EVENTS)};
  testing::internal::CaptureStderr();
  for (const char* name : {"Post2", "Fire2", "Post3", "Post0"}) run(name, {ref(3), 6});
  run("PostDelayed", {ref(3), 6, F(1.5f)});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("nat_lobj_event_post3: the object at"), std::string::npos) << err;
  EXPECT_EQ((std::vector<u32>{get_u32(plain + LO_EVENT_COUNT), get_u32(plain + LO_EVENTS)}),
            plain_words);
  EXPECT_EQ(events(large), (Events{{2, 7}, {3, 219}}));
  EXPECT_EQ(events(controlled), (Events{{3, 8}, {0, 9}}));
  std::vector<u32> raised;
  for (const OpCall& k : ops_at(LO_SLOT_RAISE)) raised.push_back(k.a[0]);
  EXPECT_EQ(raised, (std::vector<u32>{7, 219, 8, 9}));
  EXPECT_TRUE(ops_at(LO_SLOT_FIRED).empty());
  run("Fire2", {ref(1), 7});
  EXPECT_EQ(events(large), (Events{{3, 219}}));
  ASSERT_EQ(ops_at(LO_SLOT_FIRED).size(), 1u);
  EXPECT_EQ(ops_at(LO_SLOT_FIRED)[0].a[0], 7u);
  run("PostDelayed", {ref(1), 5, F(1.5f)});
  EXPECT_EQ(events(large), (Events{{3, 219}, {LO_EVENT_TIMER, 5}}));
  EXPECT_EQ(get_u16(large + LO_EVENTS + 4 + 2), 1500u);
  for (const char* name : {"Post2", "Fire2", "Post3", "Post0", "Post219"})
    run(name, {none_ref(), 6});
  run("PostDelayed", {none_ref(), 6, F(1.5f)});
  EXPECT_EQ(events(large).size(), 2u);
  put_u8(large + LO_F489, 0x81);
  run("StopReaction", {none_ref()});
  EXPECT_EQ(get_u8(large + LO_F489), 0x81u);
  run("StopReaction", {ref(1)});
  EXPECT_EQ(get_u8(large + LO_F489), 0x01u);
  // the cue about the object's target (+196), by the target's class: every class's case is the
  // first (cue 12); the two are on different sides
  for (u32 i = 0; i < LOACT_CUE_CASE_COUNT; ++i) put_u32(LOACT_CUE_CASES + 4 * i, 0x17a900);
  answers[{large, 196}] = plain;
  put_u32(plain + LO_DEFINITION, 0x7b0800);
  put_u32(DEF + LODEF_SIDE, 1);
  put_u32(0x7b0800 + LODEF_SIDE, 2);
  run("CueAbout196", {none_ref()});
  EXPECT_TRUE(cue_test::requested_cues().empty());
  run("CueAbout196", {ref(1)});
  EXPECT_EQ(cue_test::requested_cues(), std::vector<s32>{12});
  cue_test::clear_cue_requests();
  put_u32(0x7b0800 + LODEF_SIDE, 1);  // the same side: no cue
  run("CueAbout196", {ref(1)});
  EXPECT_TRUE(cue_test::requested_cues().empty());
  // the component lists (the controller's allow and deny sets): live, active large objects with
  // a component and an instance
  using namespace guest::state_handlers;
  const u32 inst = img.instances[2];
  auto counts = [&] {
    return std::vector<u32>{get_u32(COMP + BCTL_ALLOW), get_u32(COMP + BCTL_DENY)};
  };
  run("CompAdd", {ref(3), ref(2), 2});  // not a large object
  run("CompAdd", {ref(1), 0, 2});       // no instance
  EXPECT_EQ(counts(), (std::vector<u32>{0, 0}));
  run("CompAdd", {ref(1), ref(2), 2});  // both sets
  EXPECT_EQ(counts(), (std::vector<u32>{1, 1}));
  EXPECT_EQ(get_u32(COMP + BCTL_DENY + 4), inst);
  alive(large, false);
  run("CompRemove", {ref(1), ref(2), 0});
  EXPECT_EQ(counts(), (std::vector<u32>{1, 1}));
  alive(large, true);
  answers[{large, 68}] = 0;
  run("CompRemove", {ref(1), ref(2), 0});
  EXPECT_EQ(counts(), (std::vector<u32>{1, 1}));
  answers[{large, 68}] = 1;
  run("CompRemove", {ref(1), ref(2), 0});  // the allow set only
  EXPECT_EQ(counts(), (std::vector<u32>{0, 1}));
  put_u32(COMP + BCTL_ALLOW, 3);
  run("CompClear", {none_ref(), 2});
  EXPECT_EQ(counts(), (std::vector<u32>{3, 1}));
  run("CompClear", {ref(1), 1});
  EXPECT_EQ(counts(), (std::vector<u32>{3, 0}));
  run("CompClear", {ref(1), 2});
  EXPECT_EQ(counts(), (std::vector<u32>{0, 0}));
}

// Natives that call one operation of the object (slot and the words after the object).
TEST_F(LobjNatives, ObjectOperations) {
  struct Case {
    const char* name;
    std::vector<u32> args;
    u32 object, slot;
    std::vector<u32> a;
  } cases[] = {
      {"Call160", {ref(1)}, obj(1), 160, {}},
      {"Call140", {ref(1)}, obj(1), 140, {0}},
      {"Call268", {ref(1), 3}, obj(1), 268, {1}},
      {"Call388", {ref(2), 9}, obj(2), 388, {9}},
      {"Call20", {ref(3), ref(1)}, obj(3), 20, {0}},
      {"Release", {ref(1), ref(3)}, obj(1), 420, {obj(3), 0}},
  };
  for (const Case& k : cases) {
    ops.clear();
    run(k.name, k.args);
    const auto got = ops_at(k.slot);
    ASSERT_EQ(got.size(), 1u) << k.name;
    EXPECT_EQ(got[0].object, k.object) << k.name;
    for (u32 i = 0; i < k.a.size(); ++i) EXPECT_EQ(got[0].a[i], k.a[i]) << k.name;
  }
  ops.clear();
  run("Call160", {ref(3)});  // not a large object
  run("Call20", {ref(3), none_ref()});
  run("Release", {ref(3), ref(1)});  // the release is a large object's
  EXPECT_TRUE(ops.empty());
  // the state test reads only a large object's operation
  answers[{large, 392}] = 14;
  answers[{plain, 392}] = 14;
  EXPECT_EQ(run1("StateIs14", {ref(1)}), 1u);
  EXPECT_EQ(run1("StateIs14", {ref(3)}), 0u);
  EXPECT_TRUE(ops_at(392).size() == 1);
  // script type 3: the low byte of +292
  make(3, ST03);
  put_words(ST03, {0, CONTROLLED});
  answers[{plain, 292}] = 0x100;
  EXPECT_EQ(run1("St03Call292", {ref(3)}), 0u);
  answers[{plain, 292}] = 0x101;
  EXPECT_EQ(run1("St03Call292", {ref(3)}), 1u);
  EXPECT_EQ(run1("St03Call292", {ref(1)}), 0u);
  // the holder's carried object; the holder word and its query are large objects'
  make(3, PLAIN);
  put_u32(large + 2268, controlled);
  answers[{controlled, 424}] = plain;
  EXPECT_EQ(run1("HolderQueryIs", {ref(1), ref(3)}), 1u);
  EXPECT_EQ(run1("HolderQueryIs", {ref(1), ref(1)}), 0u);
  EXPECT_EQ(run1("HolderQueryIs", {ref(2), ref(2)}), 0u);  // no holder
  answers[{plain, 424}] = plain;
  put_u32(plain + 2268, plain);  // another class's words
  EXPECT_EQ(run1("HolderQueryIs", {ref(3), ref(3)}), 0u);
  put_u32(large + 2268, plain);  // a holder of another class
  EXPECT_EQ(run1("HolderQueryIs", {ref(1), ref(3)}), 0u);
  EXPECT_TRUE(ops_at(424).size() == 2);
  // the resource list entry goes to +28 with the second object
  put_u32(plain + 468, 0);
  run("Call28", {ref(1), ref(3), 4});
  ASSERT_EQ(ops_at(28).size(), 1u);
  EXPECT_EQ(ops_at(28)[0].a[0], plain);
  EXPECT_EQ(ops_at(28)[0].a[1], 0xffffffffu);  // no resource: -1
}

TEST_F(LobjNatives, HealthAndFloatDefaults) {
  put_u32(large + 1328, 10);
  struct Case {
    s32 op, value;
    u32 r;
  } cmp[] = {{1, 10, 1}, {4, 10, 0}, {5, 10, 0}, {0, 11, 1}, {2, 10, 1}, {3, 11, 0}, {-1, 0, 0}};
  for (const Case& k : cmp)
    EXPECT_EQ(run1("HealthCompare", {ref(1), u32(k.op), u32(k.value)}), k.r) << k.op;
  EXPECT_EQ(run1("HealthCompare", {none_ref(), 1, 10}), 0u);
  put_u32(plain + 1328, 10);  // another class's word
  EXPECT_EQ(run1("HealthCompare", {ref(3), 1, 10}), 0u);
  put_u32(large + 1328, 80);
  run("SetHealth", {ref(1), u32(-1), 50});
  EXPECT_EQ(get_u32(large + 1332), 80u);
  run("SetHealth", {ref(1), 20, 50});
  EXPECT_EQ(get_u32(large + 1328), 20u);
  EXPECT_EQ(get_u32(large + 1332), 50u);
  // defaults from the definition: 0.0 of either sign for +1336.., exactly -1.0 for the others
  put_f32(DEF + 204, 11);
  put_f32(DEF + 208, 12);
  put_f32(DEF + 212, 13);
  run("Floats1336", {ref(1), F(0.0f), F(-0.0f), F(0.001f)});
  EXPECT_EQ(get_f32(large + 1336), 11.0f);
  EXPECT_EQ(get_f32(large + 1340), 12.0f);
  EXPECT_EQ(get_f32(large + 1344), 0.001f);
  put_f32(DEF + 216, 21);
  put_f32(DEF + 252, 22);
  run("Floats1348", {ref(1), F(-1.0f), F(-0.999f)});
  EXPECT_EQ(get_f32(large + 1348), 21.0f);
  EXPECT_EQ(get_f32(large + 1352), -0.999f);
  put_f32(DEF + 232, 31);
  run("Float1356", {ref(1), F(-1.0f)});
  EXPECT_EQ(get_f32(large + 1356), 31.0f);
  run("Float1356", {ref(1), F(-0.5f)});
  EXPECT_EQ(get_f32(large + 1356), -0.5f);
  run("Float2320", {ref(1), F(2.5f)});
  EXPECT_EQ(get_f32(large + 2320), 2.5f);
  run("Words1708", {ref(1), 1, 2, 3});
  EXPECT_EQ(get_u32(large + 1716), 3u);
  run("Word2016", {ref(1), 1, 9});
  EXPECT_EQ(get_u32(large + 2016), 9u);
  run("Word2016", {ref(1), 0, 9});
  EXPECT_EQ(get_u32(large + 2016), 0u);
  run("Word2016", {ref(3), 1, 9});  // not large: nothing
  EXPECT_EQ(get_u32(plain + 2016), 0u);
  // +248: a large object's group word and a ScriptType51's parameter, no other class's
  run("Link248", {ref(2), ref(1)});
  EXPECT_EQ(get_u32(controlled + 248), large);
  run("Link248", {ref(3), ref(1)});
  EXPECT_EQ(get_u32(plain + 248), 0u);
  put_words(ST51, {0, SCRIPTABLE});
  make(3, ST51);
  run("Link248", {ref(3), ref(1)});
  EXPECT_EQ(get_u32(plain + 248), large);
  make(3, PLAIN);
  run("LinkSet1396", {ref(1), ref(3)});
  run("LinkSet1396", {ref(3), ref(1)});  // not large: nothing
  EXPECT_EQ(get_u32(large + 1396), plain);
  EXPECT_EQ(get_u32(plain + 1396), 0u);
  // health fraction: 0.0 without a large object or with a maximum of +0.0; -0.0 divides
  put_f32(large + 1328, 3.0f);
  put_f32(large + 1332, 4.0f);
  EXPECT_EQ(run1("HealthFraction", {ref(1)}), F(0.75f));
  EXPECT_EQ(run1("HealthFraction", {ref(3)}), F(0.0f));
  EXPECT_EQ(run1("HealthFraction", {none_ref()}), F(0.0f));
  put_f32(large + 1332, 0.0f);
  EXPECT_EQ(run1("HealthFraction", {ref(1)}), F(0.0f));
  put_f32(large + 1332, -0.0f);
  EXPECT_EQ(run1("HealthFraction", {ref(1)}), 0xff7fffffu);  // 3 / -0: the clamped quotient
  EXPECT_EQ(run1("GetSide", {none_ref()}), 0xffffffffu);
  put_u32(DEF + 184, 2);
  EXPECT_EQ(run1("GetSide", {ref(1)}), 2u);
}

TEST_F(LobjNatives, RegistryQueries) {
  registered({controlled, large});
  put_u32(0x399864, 2);
  EXPECT_EQ(run1("KeyIsObject", {ref(1), 1}), 1u);
  EXPECT_EQ(run1("KeyIsObject", {ref(1), 0}), 0u);
  EXPECT_EQ(run1("IsFirstActive", {ref(2)}), 1u);
  EXPECT_EQ(run1("PairActive", {}), 1u);
  EXPECT_EQ(run1("TwoActive", {}), 1u);
  EXPECT_EQ(run1("GlobalA", {}), 2u);
  EXPECT_EQ(run1("FirstActive", {}), ref(2));
  EXPECT_EQ(run1("FirstInstance", {}), ref(2));
  EXPECT_EQ(run1("ObjectByKey", {1}), ref(1));
  EXPECT_EQ(run1("ObjectByKey", {7}), 0u);
  EXPECT_EQ(run1("IsControlled", {ref(2)}), 1u);
  EXPECT_EQ(run1("IsControlled", {ref(1)}), 0u);
  registered({controlled, large}, false);
  EXPECT_EQ(run1("FirstInstance", {}), 0u);
  run("SetFloatA", {F(3.5f)});
  EXPECT_EQ(get_f32(0x39917c), 3.5f);
  // the scaling loop: x * s - x + x in single precision, keys without object skipped
  registered({controlled, large});
  put_u32(SLOT_COUNT, 3);  // key 2 has no object
  put_f32(controlled + 2040, 3.0f);
  put_f32(large + 2040, 0.1f);
  run("ScaleF2040", {F(1.0f)});
  EXPECT_EQ(get_f32(large + 2040), 0.1f);
  run("ScaleF2040", {F(2.0f)});
  EXPECT_EQ(get_f32(controlled + 2040), 6.0f);
  EXPECT_EQ(get_f32(large + 2040), (0.2f - 0.1f) + 0.1f);
  put_u32(SLOT_COUNT, 0);
  run("ScaleF2040", {F(2.0f)});
  EXPECT_EQ(get_f32(controlled + 2040), 6.0f);
  // replacing a registered controlled object
  const u32 other = make(0, CONTROLLED);
  registered({controlled}, false);
  run("RegistryReplace", {ref(2), ref(0)});
  EXPECT_EQ(get_u32(SLOTS + 4), other);
}

TEST_F(LobjNatives, ListsForgetAndKill) {
  auto in_list = [&](u32 o, u32 list, u32 key) { return cand_list_contains(ctx, o + list, key) != 0; };
  // push, remove and clear on the controlled object's lists
  run("ListPush", {ref(2), ref(3), 3, 1});
  for (const u32 l : {CO_CAND_LIST0, CO_CAND_LIST1, CO_CAND_LIST2}) EXPECT_TRUE(in_list(controlled, l, plain));
  run("ListRemove", {ref(2), ref(3), 1});
  EXPECT_FALSE(in_list(controlled, CO_CAND_LIST1, plain));
  EXPECT_TRUE(in_list(controlled, CO_CAND_LIST0, plain));
  run("ListRemove", {none_ref(), ref(3), 0});
  EXPECT_TRUE(in_list(controlled, CO_CAND_LIST0, plain)) << "no object: nothing";
  run("ListsClear", {ref(2), 2});
  EXPECT_TRUE(in_list(controlled, CO_CAND_LIST0, plain));
  EXPECT_FALSE(in_list(controlled, CO_CAND_LIST2, plain));
  run("ListsClear", {ref(2), 0});
  EXPECT_FALSE(in_list(controlled, CO_CAND_LIST0, plain));
  // a script-type-51 second object needs its +248 link
  make(3, ST51);
  put_words(ST51, {0, LARGE});
  run("ListPush", {ref(2), ref(3), 1, 1});
  EXPECT_FALSE(in_list(controlled, CO_CAND_LIST1, plain));
  run("Link248", {ref(3), ref(1)});
  run("ListPush", {ref(2), ref(3), 1, 1});
  EXPECT_TRUE(in_list(controlled, CO_CAND_LIST1, plain));
  // every registered live and active controlled object forgets the object
  const u32 c2 = make(0, CONTROLLED);
  answers[{c2, 68}] = 1;
  put_u32(c2 + CO_CAND_LIST1, 0);
  cand_list_push(ctx, c2 + CO_CAND_LIST1, plain, 0);
  registered({controlled, large, c2});
  alive(c2, false);
  run("ForgetTimed", {ref(3), F(2.5f)});
  EXPECT_EQ(get_f32(controlled + CO_CAND_LIST1 + CAND_ENTRIES + CANDE_SUPPRESS_UNTIL),
            get_f32(COB_FRAME_TIME_B) + 2.5f);
  EXPECT_EQ(get_f32(c2 + CO_CAND_LIST1 + CAND_ENTRIES + CANDE_SUPPRESS_UNTIL), 0.0f) << "a dead one is not told";
  run("Forget", {ref(3)});
  EXPECT_FALSE(in_list(controlled, CO_CAND_LIST1, plain));
  EXPECT_TRUE(in_list(c2, CO_CAND_LIST1, plain));
  // kill: the scene running under the name's hash ends, the object's +172, and its spawn-table
  // entry is freed (the object out of the object list, destroyed, its instance unbound)
  put_string(0x7b3000, "Crate");
  put_u32(plain + 12, 0x7b3000);
  constexpr u32 SEQ_SLOTS = 0x7b7000, MANAGER = 0x7b7f00, ENTRIES = 0x7b6800;
  put_u32(SEQ_TABLE, SEQ_SLOTS);
  put_u32(SEQ_SLOT_COUNT, 1);
  put_u32(SEQ_MANAGER, MANAGER);
  put_u32(MANAGER, OBJ_VTABLE);
  put_u32(SEQ_SLOTS + SEQSLOT_KIND, SEQ_KIND_SCENE);
  put_u32(SEQ_SLOTS + SEQSLOT_SCENE, 0x7b7c00);
  put_u32(SEQ_SLOTS + SEQSLOT_ID, test::script_hash("Crate"));
  put_u32(SPAWNT_ENTRIES, ENTRIES);
  put_u32(SPAWNT_COUNT, 2);
  put_u32(ENTRIES + STE_BYTES + STE_OBJECT, plain);
  put_u32(SPAWNT_LIVE, 3);
  put_u32(startup::G_OBJLIST_HEAD, plain);
  ops.clear();
  run("Kill", {ref(3)});
  EXPECT_EQ(s32(get_u32(SEQ_SLOTS + SEQSLOT_KIND)), SEQ_KIND_FREE);
  EXPECT_EQ(ops_at(172).size(), 1u);
  EXPECT_EQ(ops_at(ST2_LOBJ_SLOT_DESTROY).size(), 1u);
  EXPECT_EQ(get_u8(ENTRIES + STE_BYTES + STE_FREE), 1u);
  EXPECT_EQ(get_u32(SPAWNT_LIVE), 2u);
  EXPECT_EQ(get_u32(startup::G_OBJLIST_HEAD), 0u);
  EXPECT_EQ(get_u8(img.instances[3] + SINST_FLAGS2) & SINST_BOUND, 0);
  // the event log records the object (one-object record, sub-code 4)
  constexpr u32 LOG_BUFFER = 0x7b4000;
  put_u8(guest::EVL_ENABLE, 1);
  put_u32(guest::EVL_BUFFER, LOG_BUFFER);
  run("Call160Log", {ref(3)});
  EXPECT_EQ(ops_at(160).size(), 1u);
  EXPECT_EQ(get_u32(guest::EVL_USED), 10u);
  EXPECT_EQ(get_u8(LOG_BUFFER), 3);
  EXPECT_EQ(get_u16(LOG_BUFFER + 4), guest::evlog_object_kind(ctx, plain));
  EXPECT_EQ(get_u8(LOG_BUFFER + 8), 4);
  run("PopObjIntStr", {ref(1), 5, 0});
  run("PopObjBool", {ref(1), 1});
}

// The natives that ask a large object whether it is active, given an object of another class (a
// plain game object whose words where a large object keeps its state runner and health hold a
// runner in the page at 0 and a live health): it is asked nothing, and nothing is read through
// its words or changed.
TEST_F(LobjNatives, AnObjectOfAnotherClassIsNoActiveLargeObject) {
  const u32 other = make(0, PLAIN);
  put_u32(other + LO_RUNNER, 0x10);
  alive(other, true);
  answers[{other, 68}] = 1;
  put_u32(controlled + CO_CAND_LIST1, 0);
  cand_list_push(ctx, controlled + CO_CAND_LIST1, plain, 0);
  const std::vector<std::pair<const char*, std::vector<u32>>> calls = {
      {"CompRemove", {ref(0), ref(3), 1}},
      {"ListPush", {ref(0), ref(3), 1, 1}},
      {"ListRemove", {ref(0), ref(3), 1}},
  };
  for (const auto& call : calls) {
    const char* name = call.first;
    const std::vector<u32>& args = call.second;
    ops.clear();
    EXPECT_TRUE(test::low_memory_kept([&] { run(name, args); })) << name;
    EXPECT_TRUE(ops.empty()) << name;
    EXPECT_EQ(get_u32(other + CO_CAND_LIST1), 0u) << name;
  }
  // the lists are a controlled object's: a large object of no more than its own class (which
  // ends before them) has none
  put_u32(large + CO_CAND_LIST1, 0);
  run("ListPush", {ref(1), ref(3), 1, 1});
  run("ListRemove", {ref(1), ref(3), 1});
  EXPECT_EQ(get_u32(large + CO_CAND_LIST1), 0u);
  run("ListPush", {ref(2), ref(1), 1, 1});
  EXPECT_EQ(get_u32(controlled + CO_CAND_LIST1), 2u);  // the pair pushed
}

// A key whose instance's native word names no object in guest RAM (a word in the page at address
// 0, the heap's fill) is pushed nowhere: its class and components are not read.
TEST_F(LobjNatives, AKeyWordThatNamesNoObjectIsPushedNowhere) {
  for (u32 word : {0x90u, 0xbbbbbbbbu}) {
    SCOPED_TRACE(word);
    put_u32(img.instances[3] + SINST_NATIVE, word);
    put_u8(img.instances[3] + SINST_FLAGS2, get_u8(img.instances[3] + SINST_FLAGS2) | SINST_BOUND);
    put_u32(controlled + CO_CAND_LIST1, 0);
    test::IoWatch io;
    EXPECT_TRUE(test::low_memory_kept([&] { run("ListPush", {ref(2), ref(3), 1, 1}); }));
    io.expect_none("the push");
    EXPECT_EQ(get_u32(controlled + CO_CAND_LIST1), 0u);
  }
}

TEST_F(LobjNatives, RecordsAndQueries) {
  // reactions: the record is looked up first; a missing record does nothing
  run("StartReaction", {ref(1), 5});
  EXPECT_EQ(get_u8(large + LO_F489) & LO_F489_REACTION, 0);
  const u32 image3 = 0x7b4000, records3 = 0x7b4100, image6 = 0x7b4800, records6 = 0x7b4900;
  put_u32(image3 + 12, 1);
  put_u32(records3, 5);
  put_u32(records3 + CDATA_REACT_COUNT, 3);
  put_u32(records3 + CDATA_REACT_DAMAGE, 2);
  put_u32(records3 + CDATA_REACT_EFFECT, 4);
  call<u32>(0x13c9c0, 3, 160, image3, records3);
  run("StartReaction", {ref(3), 5});  // not a large object
  EXPECT_EQ(get_u8(plain + LO_F489) & LO_F489_REACTION, 0);
  run("StartReaction", {ref(1), 5});
  EXPECT_EQ(get_u8(large + LO_F489) & LO_F489_REACTION, LO_F489_REACTION);
  EXPECT_EQ((std::vector<u32>{get_u32(large + LO_REACTION_LEFT), get_u32(large + LO_REACTION_DAMAGE)}),
            (std::vector<u32>{3, 2}));
  EXPECT_EQ(cue_test::requested_cues(), std::vector<s32>{5});  // the reaction's cue
  // the rule record: the tagged pool's rule picks the type; its category-6 record names a
  // category-13 record for the object's own operation; a record without a name ends the chain
  put_u32(image6 + 12, 2);
  put_u32(records6, 6);
  put_u32(records6 + 100, 5);
  put_string(records6 + 100 + 88, "gate");
  call<u32>(0x13c9c0, 6, 100, image6, records6);
  put_u32(TPOOL_DECIDE_CASES + 4 * 2, TPOOL_CASE_FIXED6);
  put_u32(TPOOL_DECIDE_CASES + 4 * 3, TPOOL_CASE_FIXED5);
  put_u32(TPOOL_DECIDE_CASES + 4 * 4, TPOOL_CASE_NONE);
  const u32 image13 = 0x7b6000, records13 = 0x7b6100;
  put_u32(0x39960c, image13);
  put_u32(0x399610, records13);
  put_u32(image13 + 12, 1);
  put_string(records13 + 4, "GATE");
  ops.clear();
  run("ApplyRule", {ref(1), 2});  // type 6: no name
  run("ApplyRule", {ref(1), 4});  // the rule makes nothing
  run("ApplyRule", {ref(1), 11});  // no such rule
  run("ApplyRule", {ref(3), 3});  // not a large object
  EXPECT_TRUE(ops_at(272).empty());
  run("ApplyRule", {ref(1), 3});  // type 5: "gate"
  ASSERT_EQ(ops_at(272).size(), 1u);
  EXPECT_EQ(ops_at(272)[0].object, large);
  EXPECT_EQ(ops_at(272)[0].a[0], records13);
  // the query: line-of-sight flag, a query, then the timer
  put_u32(large + 1744, QUERY);
  put_u8(QUERY + QUERY_BY_KIND_LOCK, 1);  // locked: the query itself changes nothing
  put_f32(QUERY + 32, 4.0f);
  run("Requery", {ref(1), 1});
  EXPECT_EQ(get_u8(QUERY + 37), 1u);
  EXPECT_EQ(get_f32(QUERY + 32), 0.0f);
  run("Requery", {ref(3), 1});  // no query: nothing
  put_u32(plain + 1744, QUERY);  // another class's word where a large object keeps its query
  put_u8(QUERY + 37, 0);
  put_f32(QUERY + 32, 4.0f);
  run("Requery", {ref(3), 1});
  EXPECT_EQ(get_u8(QUERY + 37), 0u);
  EXPECT_EQ(get_f32(QUERY + 32), 4.0f);
  put_u32(plain + 1744, 0);
  EXPECT_EQ(run1("HasTarget", {ref(1)}), 0u);
  put_u32(QUERY + 8, plain);
  EXPECT_EQ(run1("HasTarget", {ref(1)}), 1u);
  EXPECT_EQ(run1("HasTarget", {ref(3)}), 0u);
  // the collision volume's record: byte 69 of the owner's component 2 (the owner not in the
  // transform hierarchy)
  run("VolumeB69", {ref(1), 1});
  constexpr u32 VOLUME = 0x7b5000, COMP2 = 0x7b5400;
  put_u32(large + 340, VOLUME);
  put_u32(VOLUME + 32 + APP_COMPONENT, COMP2);
  put_u32(COMP2 + COMP_OWNER, large);
  put_u32(COMP2 + 20, 2);  // its key
  put_u32(large + 160, COMP2);
  run("VolumeB69", {ref(1), 1});
  EXPECT_EQ(get_u8(COMP2 + COMP2_B69), 1u);
  run("VolumeB69", {ref(1), 0});
  EXPECT_EQ(get_u8(COMP2 + COMP2_B69), 0u);
}

// A record of category 13 or 12 found by name (case aside) goes to the object's own operation.
TEST_F(LobjNatives, StateRecordsByName) {
  u32 name = 0;
  for (auto [id, text] : img.string_ids)
    if (get_string(text) == "GATE") name = id;
  ASSERT_NE(name, 0u);
  struct Case {
    const char* native;
    u32 image_global, records_global, record_bytes, slot;
  } cases[] = {{"Rec13ByName", 0x39960c, 0x399610, 200, 272},
               {"Rec12ByName", 0x39965c, 0x399660, 188, 276}};
  for (const Case& k : cases) {
    const u32 image = 0x7b6000, records = 0x7b6100;
    put_u32(k.image_global, image);
    put_u32(k.records_global, records);
    put_u32(image + 12, 2);
    put_string(records + 4, "door");
    put_string(records + k.record_bytes + 4, "gate");
    ops.clear();
    run(k.native, {ref(3), name});  // not a large object
    EXPECT_TRUE(ops_at(k.slot).empty()) << k.native;
    run(k.native, {ref(1), name});
    ASSERT_EQ(ops_at(k.slot).size(), 1u) << k.native;
    EXPECT_EQ(ops_at(k.slot)[0].object, large);
    EXPECT_EQ(ops_at(k.slot)[0].a[0], records + k.record_bytes) << k.native;
    put_string(records + k.record_bytes + 4, "wall");  // no such record: nothing
    run(k.native, {ref(1), name});
    EXPECT_EQ(ops_at(k.slot).size(), 1u) << k.native;
    put_u32(k.image_global, 0);
  }
}

}  // namespace lobj_natives_test
}  // namespace natives_test
