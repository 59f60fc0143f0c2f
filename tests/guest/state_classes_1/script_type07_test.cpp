// ScriptType07: construction on the LargeObject, the timed area signal, the return to the saved
// position, the named messages that fire queued events, the signal around the linked object and
// the flag test; and the notifying sequence state of the controlled objects.
#include <array>
#include <functional>
#include <vector>

#include "tests/guest/small_systems/cue_requests.h"
#include "tests/guest/state_classes_1/sc1_types_fixture.h"

namespace sc1_types_test {
namespace script_type07_test {

constexpr u32 CTOR = 0x2a2f00, UPDATE = 0x2a2f50, RETURN = 0x2a2fd0, MESSAGE = 0x2a3030;
constexpr u32 POST237 = 0x2a30f0, POST238 = 0x2a3100, LINKED = 0x2a3110, BIND = 0x2a3180;
constexpr u32 TEST490 = 0x2a3740, MSG = 0x5e7000, MSG_TABLE = 0x5e7100, MSG_NAME = 0x01f50000;
constexpr u32 NAME_TEXT = 0x5e7200, LISTENER = 0x690000, MSG_DEFAULT = 0x01f50100;
constexpr u32 UNUSED_NAME = 0x5e7300;
constexpr u32 SENTINEL = 0xdeadbeef;

class Sc1TypesSt07 : public TypesTest {
 protected:
  void SetUp() override {
    TypesTest::SetUp();
    h = large_object(2);
    component(h);
    call<u32>(0x29bfc0, LISTENER);
    put_u32(h.o + LOBJ_CONTROLLER + 0, h.o + COMPONENT_AT);
    put_u32(h.o + COMPONENT_AT + ST20C_LISTENER, LISTENER);
    // The listener's script keeps the radius and centre of the signals it hears; H's body meets
    // the body pool's scans.
    script(UNUSED_NAME, 0, ST07_SIGNAL_NAME);
    put_u32(LISTENER + guest::SCRIPTABLE_INSTANCE, img.instances[0]);
    put_u32(img.base + G_NEAR, SENTINEL);
    set_model_position(h, {5, 0, 0, 1});  // more than 1.0 from the signalling objects
    scanned({h.o});
    put_string(ST07_MESSAGE_238, "Open");
    put_string(ST07_MESSAGE_237, "Shut");
    put_u32(MSG, MSG_TABLE);
    put_u32(MSG_TABLE + 12, MSG_NAME);
    stub_with(MSG_NAME, [this](GuestContext& c) { reg_set_u32(c, R_V0, NAME_TEXT); });
    put_u32(MSG_TABLE + 8, MSG_DEFAULT);  // what the LargeObject's handler does with these codes
    stub(MSG_DEFAULT);
    put_u32(VT_LOBJ + 220, op(220));  // a queued event fired
    stub(op(220));
  }
  // What the listener heard since the last look: (centre x, radius) of the last signal, none.
  std::vector<std::array<f32, 2>> signals() {
    std::vector<std::array<f32, 2>> out;
    if (get_u32(img.base + G_NEAR) != SENTINEL)
      out.push_back({get_f32(img.base + G_NEAR + 4), get_f32(img.base + G_NEAR)});
    put_u32(img.base + G_NEAR, SENTINEL);
    return out;
  }
  void message(u16 code, const char* name) {
    put_u16(MSG + 4, code);
    put_string(NAME_TEXT, name);
    call<void>(MESSAGE, o.o, MSG);
  }
  Obj h;
};

TEST_F(Sc1TypesSt07, ConstructsOnTheLargeObject) {
  const u32 x = 0x6c0000;
  for (u32 k = 0; k < ST07_BYTES; k += 4) put_u32(x + k, 0xcdcdcdcd);
  EXPECT_EQ(call<u32>(CTOR, x), x);
  EXPECT_EQ(get_u32(x + 8), ST07_CLASS);
  EXPECT_EQ(get_u32(x + 24), ST07_VTABLE);
  EXPECT_EQ(get_u32(x + ST07_TIMER), 0u);
  EXPECT_EQ(get_u32(x + 2316), 0u);  // the LargeObject's own fields: its constructor ran
  EXPECT_EQ(get_u32(x + LOBJ_CONTROLLER), 0u) << "no component before the init";
  // A constructed object that was never initialised has no linked object to signal around.
  call<void>(LINKED, x);
  EXPECT_TRUE(signals().empty());
}

TEST_F(Sc1TypesSt07, TheTimerSignalsOncePerReachAndRestartsFromZero) {
  set_model_position(o, {1, 0, 0, 1});
  put_u8(o.o + LOBJ_FLAGS488, 0x02);  // suspended: the LargeObject's update only steps the model
  stub(model_op(20));
  put_u32(VT_MODEL + 20, model_op(20));
  stub(op(452));  // its late step
  put_u32(VT_LOBJ + 452, op(452));
  struct Case {
    f32 interval, timer, dt;
    bool signal;
    f32 after;
  };
  const Case cases[] = {
      {1.0f, 0.5f, 0.25f, false, 0.75f}, {1.0f, 0.75f, 0.25f, true, 0.0f},
      {1.0f, 0.0f, 5.0f, true, 0.0f},    {1.0f, 2.0f, 0.0f, true, 0.0f},
      {0.0f, 0.0f, 0.0f, true, 0.0f},    {-1.0f, 0.0f, 0.01f, true, 0.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.interval << " " << k.timer << " " << k.dt);
    put_f32(ST07_INTERVAL, k.interval);
    put_f32(o.o + ST07_TIMER, k.timer);
    log.clear();
    call<void>(UPDATE, o.o, k.dt);
    const auto heard = signals();
    EXPECT_EQ(heard.size(), k.signal ? 1u : 0u);
    if (k.signal) {
      EXPECT_EQ(heard[0], (std::array<f32, 2>{1.0f, 100.0f}));
    }
    EXPECT_EQ(get_f32(o.o + ST07_TIMER), k.after);
    EXPECT_EQ(count(model_op(20)), 1u);  // the LargeObject's update ran
  }
}

TEST_F(Sc1TypesSt07, ReturnsToTheSavedPositionAtRest) {
  put_vec4(o.o + LOBJ_GROUND_POINT, {7, 8, 9, 1});
  put_vec4(o.o + LOBJ_VELOCITY, {1, 2, 3, 4});
  put_u32(o.o + guest::GOBJ_XFORM_HELPER, 0);
  call<void>(RETURN, o.o);
  EXPECT_EQ(get_vec4(o.o + LOBJ_VELOCITY), (Vec4{0, 0, 0, 0}));
  const Call set = last(op(52));  // the matrix handed on carries the saved position
  EXPECT_EQ(get_vec4(set.a[1] + 48), (Vec4{7, 8, 9, 1}));
  EXPECT_EQ(last(op(12)).a[0], o.o);
}

TEST_F(Sc1TypesSt07, NamedMessagesFireOnlyQueuedEvents) {
  struct Case {
    u16 code;
    const char* name;
    bool queue237, queue238;
    std::vector<u32> fired;
    u32 name_calls;
  };
  const Case cases[] = {
      {1, "Open", true, true, {238}, 2},  {1, "Shut", true, true, {237}, 2},
      {1, "Open", true, false, {}, 2},    {1, "Else", true, true, {}, 2},
      {3, "Open", true, true, {}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.code << k.name);
    put_u32(o.o + 256, 0);  // the event list
    if (k.queue237) call<void>(POST237, o.o);
    if (k.queue238) call<void>(POST238, o.o);
    const u32 queued = get_u32(o.o + 256);
    log.clear();
    message(k.code, k.name);
    EXPECT_EQ(count(MSG_NAME), k.name_calls);
    EXPECT_EQ(count(MSG_DEFAULT), 1u);  // the LargeObject's handler ran after
    EXPECT_EQ(get_u32(o.o + 256), queued - u32(k.fired.size()));  // a fired event leaves the list
    std::vector<u32> fired;
    for (const Call& c : calls(op(220))) fired.push_back(c.a[1]);
    EXPECT_EQ(fired, k.fired);
  }
}

// A named message with no class table has no name, whatever text low memory holds: no queued
// event fires, and the LargeObject's handler still runs.
TEST_F(Sc1TypesSt07, ANamedMessageWithNoClassTableFiresNothing) {
  put_string(0, "Open");
  call<void>(POST237, o.o);
  call<void>(POST238, o.o);
  const u32 queued = get_u32(o.o + 256);
  put_u32(MSG, guest::MSG_NO_TABLE);
  put_u16(MSG + 4, 1);
  log.clear();
  testing::internal::CaptureStderr();
  call<void>(MESSAGE, o.o, MSG);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[msg] messages of code 1 carry no class table: calls through it are left out, "
            "answering 0\n");
  EXPECT_EQ(get_u32(o.o + 256), queued);
  EXPECT_TRUE(calls(op(220)).empty());
}

TEST_F(Sc1TypesSt07, SignalsAroundTheLinkedObject) {
  component(o);
  put_u8(o.o + LOBJ_FLAGS494, 0);
  call<void>(LINKED, o.o);  // no linked object: nothing
  EXPECT_TRUE(signals().empty());
  EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS494), 0u);
  const Obj l = large_object(3);
  set_model_position(l, {4, 5, 6, 1});
  put_u32(o.o + COMPONENT_AT + ST07_COMPONENT_LINKED, l.o);
  call<void>(LINKED, o.o);
  EXPECT_EQ(signals(), (std::vector<std::array<f32, 2>>{{4.0f, 50.0f}}));
  EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS494), 0x20u);
  EXPECT_EQ(get_vec4(o.o + 1952), (Vec4{4, 5, 6, 1}));
  // The signal's scan is 10 high: about the linked object it reaches a body (extents 0.1)
  // within 5.1 of z = 11.
  for (auto [z, heard] : {std::pair{16.05f, true}, std::pair{16.15f, false}}) {
    world.clear_bodies();
    world.scanned(h.o, {4, 5, z, 1}, 0xffffffff, 0.1f, 0.1f);
    call<void>(LINKED, o.o);
    EXPECT_EQ(signals().size(), heard ? 1u : 0u) << z;
  }
}

TEST_F(Sc1TypesSt07, TheFlagTestAndTheBinder) {
  struct Case {
    u8 f488, f490;
    u32 want;
  };
  for (const Case& k : {Case{0, 1, 1}, Case{0, 0xfe, 0}, Case{2, 1, 0}, Case{0xfd, 0xff, 1}}) {
    put_u8(o.o + 488, k.f488);
    put_u8(o.o + 490, k.f490);
    EXPECT_EQ(call<u32>(TEST490, o.o), k.want) << int(k.f488) << " " << int(k.f490);
  }
  std::vector<std::string> methods;
  for (u32 k = 0; k < ST07_METHOD_COUNT; ++k) {
    methods.push_back("s" + std::to_string(k));
    put_string(ST07_METHOD_NAMES[k], methods.back());
    put_words(ST07_MEMBERS + 16 * k, {0, 0xffffffffu, TEST490});
  }
  put_string(ST07_CLASS_NAME, "NThing");
  script(0x5e6000, 0, 0, methods);
  call<void>(BIND);
  for (u32 k = 0; k < ST07_METHOD_COUNT; ++k) {
    const u32 binding = get_u32(img.method_cells[0][k]);
    ASSERT_NE(binding, 0xffffffffu) << k;
    EXPECT_EQ(get_u32(binding), ST07_INVOKERS);
  }
}

// The controlled objects' sequence state that tells the first watched object's script.
class Sc1TypesPlaySeqNotify : public TypesTest {
 protected:
  void SetUp() override {
    TypesTest::SetUp();
    data({30, 1, f32_bits(1.5f), f32_bits(2.7f), 1});
    EXPECT_EQ(read(0x29b380), 1u);
    put_f32(0x399948, 10.0f);  // the second clock
    stub(op(132), 1);
    put_u32(VT_LOBJ + 132, op(132));
    put_u32(o.o + LOBJ_DEF, 0);  // no sector test without a definition
    put_u32(o.o + guest::GOBJ_DESCRIPTOR, CLASS_CONTROLLED_OBJECT);  // the watch list is its
  }
  // Watch-list entry i: the object and the time it is held back until.
  void watch(u32 i, u32 object, f32 until) {
    put_u32(o.o + 2788, i + 1);
    put_u32(o.o + 2788 + 4 + 12 * i, object);
    put_f32(o.o + 2788 + 8 + 12 * i, until);
  }
};

TEST_F(Sc1TypesPlaySeqNotify, EntryStartsTheSequenceThenNotifiesTheFirstWatchedObject) {
  const Obj a = large_object(2), b = large_object(3);
  script(PLAYSEQNT_FUNCTION);
  put_u32(b.o + guest::SCRIPTABLE_INSTANCE, img.instances[0]);
  struct Case {
    const char* what;
    std::function<void()> plant;
    u32 notices;  // calls of the script function
    bool cued;      // cue 49 requested for the object
  };
  const Case cases[] = {
      {"empty watch list", [] {}, 0, false},
      {"first held back", [&] { watch(0, a.o, 10.0f); watch(1, b.o, 9.0f); }, 1, true},
      {"refused by the owner", [&] { watch(0, b.o, 0.0f); stub(op(132), 0); }, 0, false},
      {"no script instance", [&] { watch(0, a.o, 0.0f); put_u32(a.o + 196, 0); }, 0, true},
  };
  u32 notices = 0;
  cue_test::plant_cue_requests();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    cue_test::clear_cue_requests();
    put_u32(o.o + 2788, 0);
    stub(op(132), 1);
    k.plant();
    log.clear();
    put_u8(o.o + LOBJ_BYTE144, 0);
    EXPECT_EQ(call<s32>(0x29b250, 0u, RUNNER), -1);
    EXPECT_EQ(clips(), (std::vector<Clip>{{30, 2, 1, 1.5f}}));
    EXPECT_EQ(get_u8(o.o + LOBJ_BYTE144), 1u);
    notices += k.notices;
    EXPECT_EQ(global(G_EVENTS), notices);
    EXPECT_EQ(cue_test::requested_cues(), k.cued ? std::vector<s32>{49} : std::vector<s32>{});
  }
}

}  // namespace script_type07_test
}  // namespace sc1_types_test
