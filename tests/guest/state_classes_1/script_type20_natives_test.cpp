// The natives of ScriptType20: each one's answer with and without a target, the settings it
// stores, the events it sends and the instances it finds.
#include <cfloat>
#include <functional>

#include "tests/guest/state_classes_1/sc1_types_fixture.h"

namespace sc1_types_test {
namespace script_type20_natives_test {

// Runs the natives of one scriptable object with argument cells and compares the cells they push
// back, bit for bit. The fixture builds the object at ST and a large object t with its component,
// but leaves the object's target empty, so a test sees the neutral answers until it calls
// target(). Many natives go from ST to the target and on to its component, its state record or a
// linked list of large objects, and the tests plant raw words at those places before the call.
// Events and stubbed calls are read back from the log, which is cleared before a case that counts
// them.
constexpr u32 SET_TARGET = 0x29c3f0, GET_CODE = 0x29c470, SET_CODE = 0x29c4a0;
constexpr u32 PAIR_INSTANCE = 0x29c4b0, GAP = 0x29c540, F1348 = 0x29c5a0, ATTACHED = 0x29c5c0;
constexpr u32 HEALTH = 0x29c5f0, TAGGED = 0x29c630, HAS_ATTACHED = 0x29c6d0, TEST324 = 0x29c6f0;
constexpr u32 ZONE = 0x29c720, HAS_COMP8 = 0x29c780, SET494 = 0x29c7b0, SET_AREA = 0x29c810;
constexpr u32 F1344 = 0x29c850, SET_PAIR = 0x29c870, GET_PAIR = 0x29c8b0, SIGNAL = 0x29c8d0;
constexpr u32 CHOSEN = 0x29c950, POST = 0x29ca00, F489 = 0x29cb60, F2328 = 0x29cb90;
constexpr u32 NEAREST = 0x29cbd0, BROADCAST = 0x29cc50, PICK = 0x29ccb0;
constexpr u32 ST = LISTENERS, STATE_REC = 0x5e7200, QUERY = 0x5e7300, ZONE_OBJ = 0x5e7400;
// The bits of the largest finite f32. Cells are compared as u32, so the answer of a distance
// native with nothing to measure is spelled as bits.
constexpr u32 FAR = 0x7f7fffff;

class Sc1TypesSt20Natives : public TypesTest {
 protected:
  // t gets a component and a state record, but ST does not name it yet: a test must call target()
  // or run SET_TARGET before a native can reach it through ST.
  void SetUp() override {
    TypesTest::SetUp();
    call<u32>(0x29bfc0, ST);
    t = large_object(1);
    comp = component(t);
    // GET_CODE follows the target's component to this record and answers the word at +8.
    put_u32(comp + 52, STATE_REC);
  }
  // Writes the field directly, so unlike SET_TARGET it leaves ST20C_LISTENER in the target's
  // component alone.
  void target() { put_u32(ST + ST20_TARGET, t.o); }
  // Cells go in argument order, with floats as their bits through F(). The result is empty for a
  // native that pushes nothing.
  std::vector<u32> run(u32 entry, const std::vector<u32>& cells = {}) { return native(entry, ST, cells); }
  Obj t;
  u32 comp = 0;
};

TEST_F(Sc1TypesSt20Natives, WithoutATargetEachAnswersItsNeutralValue) {
  struct Case {
    u32 entry;
    std::vector<u32> cells, pushed;
  };
  // The neutral value differs by native: -1 for GET_PAIR, FAR for TAGGED and ZONE, 0 for the other
  // reads, and no cell at all for the five that only act.
  const Case cases[] = {
      {GET_CODE, {}, {0}},         {F1348, {}, {F(0)}},      {F1344, {}, {F(0)}},
      {ATTACHED, {}, {0}},         {HAS_ATTACHED, {}, {0}},  {HAS_COMP8, {}, {0}},
      {TEST324, {}, {0}},          {F489, {}, {0}},          {F2328, {}, {0}},
      {GET_PAIR, {}, {0xffffffffu}}, {HEALTH, {}, {F(0)}},   {TAGGED, {}, {FAR}},
      {ZONE, {}, {FAR}},           {CHOSEN, {}, {0}},        {PAIR_INSTANCE, {}, {0}},
      {PICK, {F(5)}, {0}},         {SET494, {1}, {}},        {SIGNAL, {1}, {}},
      {POST, {3}, {}},             {SET_PAIR, {9}, {}},      {BROADCAST, {F(5), F(1), 0}, {}},
  };
  // Zeroed so that a bit set by SET494 with argument 1 would show in the check after the loop.
  put_u8(t.o + LOBJ_FLAGS494, 0);
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.entry);
    EXPECT_EQ(run(k.entry, k.cells), k.pushed);
  }
  // Checked once after the loop, so one stray call from a row of the table is enough to fail.
  EXPECT_TRUE(calls(op(216)).empty());
  EXPECT_EQ(get_u8(t.o + LOBJ_FLAGS494), 0u);
}

TEST_F(Sc1TypesSt20Natives, WithATargetTheReadsAnswerItsFields) {
  target();
  const Obj other = large_object(2);
  struct Case {
    u32 entry;
    std::function<void()> plant;
    std::vector<u32> pushed;
  };
  // Rows run in order and build on each other: HAS_ATTACHED with its empty plant reads the
  // attachment left by the ATTACHED row above it. Expected cells are computed while the table is
  // built, before a plant has run. HEALTH gives 30 / 120 = 0.25 and answers 0 when the divisor is
  // 0; ZONE gives sqrt(9 + 16 + 144) = 13; F489 looks at bit 7 alone, since 0x80 answers 1 and
  // 0x7f answers 0.
  const Case cases[] = {
      {GET_CODE, [&] { put_u32(STATE_REC + 8, 7); }, {7}},
      {F1348, [&] { put_f32(t.o + 1348, 2.5f); }, {F(2.5f)}},
      {F1344, [&] { put_f32(t.o + 1344, -3.5f); }, {F(-3.5f)}},
      {ATTACHED, [&] {
         put_u32(other.o + guest::GOBJ_DESCRIPTOR, ST16_DESCRIPTOR);  // the controller's order
         put_u32(comp + ST20C_ATTACHED, other.o);
       }, {get_u32(other.o + 196)}},
      {HAS_ATTACHED, [] {}, {1}},
      {ATTACHED, [&] { put_u32(comp + ST20C_ATTACHED, 0); }, {0}},
      {HAS_ATTACHED, [] {}, {0}},
      {HAS_COMP8, [&] { put_u32(comp + ST20C_WORD8, 5); }, {1}},
      {TEST324, [&] { put_u32(t.o + 324, 2); put_u32(t.o + 328, 1); }, {1}},
      {TEST324, [&] { put_u32(t.o + 328, 2); }, {0}},
      {F489, [&] { put_u8(t.o + LOBJ_FLAGS489, 0x80); }, {1}},
      {F489, [&] { put_u8(t.o + LOBJ_FLAGS489, 0x7f); }, {0}},
      {F2328, [&] { put_f32(t.o + 2328, 0.5f); }, {1}},
      {F2328, [&] { put_f32(t.o + 2328, 0.0f); }, {0}},
      {GET_PAIR, [&] { put_u32(t.o + 1744, QUERY); put_u32(QUERY, 77); }, {77}},
      {HEALTH, [&] { put_u32(t.o + 1328, 30); put_u32(t.o + 1332, 120); }, {F(0.25f)}},
      {HEALTH, [&] { put_u32(t.o + 1332, 0); }, {F(0)}},
      {ZONE, [&] { put_u32(t.o + 2316, ZONE_OBJ); put_vec4(ZONE_OBJ + 112, {3, 4, 12, 0}); }, {F(13)}},
      {ZONE, [&] { put_u32(t.o + 2316, 0); }, {FAR}},
      {TAGGED, [] {}, {FAR}},  // the tag pool holds nothing
      {PAIR_INSTANCE, [&] { put_u32(t.o + 1744, 0); }, {0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.entry);
    k.plant();
    EXPECT_EQ(run(k.entry), k.pushed);
  }
}

TEST_F(Sc1TypesSt20Natives, SetTargetAttachesToLargeObjectsOnly) {
  const Obj other = large_object(2);
  const u32 other_comp = component(other);
  EXPECT_TRUE(run(SET_TARGET, {ref(t.o)}).empty());
  EXPECT_EQ(get_u32(ST + ST20_TARGET), t.o);
  // The link is two-way: ST names the target, and the target's component names ST as its listener.
  EXPECT_EQ(get_u32(comp + ST20C_LISTENER), ST);
  // re-targeting leaves the old component naming this object
  run(SET_TARGET, {ref(other.o)});
  EXPECT_EQ(get_u32(ST + ST20_TARGET), other.o);
  EXPECT_EQ(get_u32(other_comp + ST20C_LISTENER), ST);
  EXPECT_EQ(get_u32(comp + ST20C_LISTENER), ST);
  // not a LargeObject, or no object: no target
  put_u32(other.o + 8, guest::CLASS_SCRIPTABLE);
  // Zeroed because the earlier call left ST there; only then does the 0 below prove that the
  // refused object was not attached.
  put_u32(other_comp + ST20C_LISTENER, 0);
  run(SET_TARGET, {ref(other.o)});
  EXPECT_EQ(get_u32(ST + ST20_TARGET), 0u);
  EXPECT_EQ(get_u32(other_comp + ST20C_LISTENER), 0u);
  // A valid target goes in first, so the 0 read afterwards must come from the call with the null
  // reference.
  run(SET_TARGET, {ref(t.o)});
  run(SET_TARGET, {0});
  EXPECT_EQ(get_u32(ST + ST20_TARGET), 0u);
}

TEST_F(Sc1TypesSt20Natives, TheSettersStoreTheirArguments) {
  target();
  run(SET_CODE, {19});
  EXPECT_EQ(get_u32(ST + ST20_WANTED), 19u);
  run(SET_AREA, {F(1), F(2), F(3), F(4.5f), F(-1)});
  EXPECT_EQ(get_f32(ST + ST20_POINT), 1.0f);
  EXPECT_EQ(get_f32(ST + ST20_POINT + 4), 2.0f);
  EXPECT_EQ(get_f32(ST + ST20_POINT + 8), 3.0f);
  EXPECT_EQ(get_f32(ST + ST20_RADIUS1), 4.5f);
  // A negative radius is stored as given, neither clamped nor refused.
  EXPECT_EQ(get_f32(ST + ST20_RADIUS2), -1.0f);
  // The upper bits are set beforehand to show that SET494 changes bit 3 alone: 0xf0 becomes 0xf8
  // and then 0xf0 again.
  put_u8(t.o + LOBJ_FLAGS494, 0xf0);
  run(SET494, {1});
  EXPECT_EQ(get_u8(t.o + LOBJ_FLAGS494), 0xf8u);
  run(SET494, {0});
  EXPECT_EQ(get_u8(t.o + LOBJ_FLAGS494), 0xf0u);
  // SET_PAIR writes through the pointer at +1744, so the value lands in QUERY and not in the
  // target itself.
  put_u32(t.o + 1744, QUERY);
  run(SET_PAIR, {u32(-4)});
  EXPECT_EQ(get_u32(QUERY), u32(-4));
}

TEST_F(Sc1TypesSt20Natives, SignalAndPostSendTheirEvents) {
  target();
  struct Case {
    u32 entry;
    s32 n;
    std::vector<u32> events;
  };
  // POST jumps through this table, so its ten words must hold code addresses, one every 24 bytes
  // from 0x29ca5c.
  for (u32 k = 0; k < 10; ++k) put_u32(ST20_POST_CASES + 4 * k, 0x29ca5c + 24 * k);
  // SIGNAL knows only 0 and 1. POST sends 254 for each number and adds 255 + n for n from 0 to 9,
  // so 4 gives 259 and 9 gives 264, while 10 and -1 stop after 254.
  const Case cases[] = {
      {SIGNAL, 1, {253}}, {SIGNAL, 0, {252}}, {SIGNAL, 2, {}},      {SIGNAL, -1, {}},
      {POST, 0, {254, 255}}, {POST, 9, {254, 264}}, {POST, 4, {254, 259}},
      {POST, 10, {254}}, {POST, -1, {254}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.entry << " " << std::dec << k.n);
    put_u32(t.o + 256, 0);  // the event list starts empty
    log.clear();
    run(k.entry, {u32(k.n)});
    EXPECT_EQ(events(t.o), k.events);
  }
  // a case word of the table that is none of the ten is jumped to
  stub(0x5e9000);
  put_u32(ST20_POST_CASES + 4 * 2, 0x5e9000);
  put_u32(t.o + 256, 0);
  log.clear();
  run(POST, {2});
  EXPECT_EQ(events(t.o), (std::vector<u32>{254}));
  // The replaced case receives the target as its first argument, and the second event is absent
  // because the stub ran in place of the case that sends it.
  EXPECT_EQ(last(0x5e9000).a[0], t.o);
}

TEST_F(Sc1TypesSt20Natives, InstancesOfRelatedObjects) {
  target();
  const Obj a = large_object(2), b = large_object(3);
  // the chosen object is asked for twice: the second answer counts
  std::vector<u32> answers = {a.o, b.o};
  // Takes answers by reference, so assigning a new list later in the test changes the replies;
  // once the list is used up the stub replies 0.
  stub_with(op(196), [&](GuestContext& c) {
    reg_set_u32(c, R_V0, answers.empty() ? 0 : answers.front());
    if (!answers.empty()) answers.erase(answers.begin());
  });
  EXPECT_EQ(run(CHOSEN), (std::vector<u32>{get_u32(b.o + 196)}));
  answers = {0};
  log.clear();
  EXPECT_EQ(run(CHOSEN), (std::vector<u32>{0}));
  // A first answer of 0 ends the search without a second question.
  EXPECT_EQ(count(op(196)), 1u);
  answers = {a.o, 0x5e8800};  // not a ScriptableObject
  EXPECT_EQ(run(CHOSEN), (std::vector<u32>{0}));

  // the gap between two objects less their radii (1 each in the fixture)
  set_model_position(a, {0, 0, 0, 1});
  set_model_position(b, {3, 4, 0, 1});
  // The centres are 5 apart (3, 4, 5), and 5 - 1 - 1 = 3.
  EXPECT_EQ(run(GAP, {ref(a.o), ref(b.o)}), (std::vector<u32>{F(3.0f)}));
  EXPECT_EQ(run(GAP, {ref(a.o), 0}), (std::vector<u32>{F(0.0f)}));
}

TEST_F(Sc1TypesSt20Natives, NearestListedObjectKeepsTheFirstOfEqualDistances) {
  target();
  set_model_position(t, {0, 0, 0, 1});
  EXPECT_EQ(run(NEAREST), (std::vector<u32>{0}));  // empty list
  const Obj a = large_object(2), b = large_object(3), d = large_object(4);
  // The distances from t are 5, 2 and 2. The list runs a, b, d, so b is met before its equal d and
  // must be kept.
  set_model_position(a, {5, 0, 0, 1});
  set_model_position(b, {0, 0, 2, 1});
  set_model_position(d, {0, -2, 0, 1});
  put_u32(ST20_LOBJ_NEAR_HEAD, a.o);
  put_u32(a.o + 2308, b.o);
  put_u32(b.o + 2308, d.o);
  put_u32(d.o + 2308, 0);
  EXPECT_EQ(run(NEAREST), (std::vector<u32>{get_u32(b.o + 196)}));
}

TEST_F(Sc1TypesSt20Natives, PickNearChoosesAmongTheScriptType19ObjectsInRange) {
  target();
  set_model_position(t, {0, 0, 0, 1});
  const Obj a = large_object(2), b = large_object(3);
  set_model_position(a, {10, 0, 0, 1});
  set_model_position(b, {0, 3, 0, 1});
  put_u32(0x39a2a4, a.o);
  put_u32(a.o + 212, b.o);
  put_u32(b.o + 212, 0);
  // Only b, 3 away, is within 5, since a is 10 away. With a single candidate the four calls must
  // agree.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(run(PICK, {F(5)}), (std::vector<u32>{get_u32(b.o + 196)}));
  EXPECT_EQ(run(PICK, {F(3)}), (std::vector<u32>{0}));  // at the radius is outside
}

TEST_F(Sc1TypesSt20Natives, BroadcastHandsTheNamedEventToTheListenersAround) {
  target();
  set_model_position(t, {1, 2, 3, 1});
  const Obj h = large_object(2);
  // h stands 8 from the target, between the two distances 6 and 40 passed to the broadcast.
  set_model_position(h, {9, 2, 3, 1});
  const u32 hc = component(h), listener = 0x690000;
  call<u32>(0x29bfc0, listener);
  put_u32(hc + ST20C_LISTENER, listener);
  scanned({h.o});
  script(0x5e6000, 0, 0x5e6010);
  // The listener needs a script instance of its own for the named function to run and fill the
  // globals read below.
  put_u32(listener + guest::SCRIPTABLE_INSTANCE, img.instances[0]);
  // the name is a string of the image: its id resolves to the text
  const u32 id = img.string_ids[0].first;
  put_string(img.string_ids[0].second, "Near");
  run(BROADCAST, {F(40), F(6), id});
  EXPECT_EQ(global(G_NEAR + 4), F(1.0f));  // the query position: the target's
  EXPECT_EQ(global(G_NEAR + 8), F(2.0f));
  EXPECT_EQ(global(G_NEAR + 12), F(3.0f));
}

}  // namespace script_type20_natives_test
}  // namespace sc1_types_test
