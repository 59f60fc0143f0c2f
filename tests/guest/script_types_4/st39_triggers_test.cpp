// ScriptType39's trigger list, time windows, end notice, nearest time and natives.
#include <array>
#include <vector>

#include "guest/script_types_4/script_types_4.h"
#include "tests/guest/script_types_4/types4_fixture.h"

namespace types4_test {
namespace st39_triggers_test {

// Checks the trigger list that hangs off a path and the natives that fill its keys and settings.
// Triggers are linked through a next word and kept in order of time; two functions walk that list
// with a time window and call each trigger's fire or update operation, which the fixture records.
// Tests add triggers by a guest call, run a window, then read the list or the recorded calls. The
// records pile up, so they are cleared between windows.
constexpr u32 PATH = 0x600000, TRIGGERS = 0x680000, TABLES = 0x690000, LISTENER = 0x6b0000;

class St39TriggerTest : public Types4Test {
 protected:
  void SetUp() override {
    Types4Test::SetUp();
    st39_ctor(ctx, PATH);
    plant_table(ST39_VTABLE);
  }
  // Triggers are 0x400 bytes apart and their tables 0x800. Key objects take their addresses from
  // here too, so within one test an index can serve for just one of the two.
  static u32 trig(u32 i) { return TRIGGERS + 0x400 * i; }
  u32 make(u32 i, f32 time, bool enabled = true) {
    trigger(trig(i), TABLES + 0x800 * i, time, enabled);
    return trig(i);
  }
  std::vector<u32> list() {
    std::vector<u32> out;
    // The cap of 64 ends the walk if a faulty insertion ever closes the list into a ring, so the
    // test fails instead of hanging.
    for (u32 t = get_u32(PATH + ST39_TRIGGERS); t != 0 && out.size() < 64; t = get_u32(t + ST39_TRIGGER_NEXT))
      out.push_back(t);
    return out;
  }
  // Objects come back in the order of their calls, so a comparison checks the order as well as the
  // set.
  std::vector<u32> called(u32 slot) {
    std::vector<u32> out;
    for (const T4Op& k : ops_at(slot)) out.push_back(k.object);
    return out;
  }
  // A ScriptType41 key object at a position with its step.
  u32 key_object(u32 i, std::array<f32, 3> p, f32 step) {
    const u32 o = trig(i);
    st41_ctor(ctx, o);
    put_vec4(o + GOBJ_POSITION, {p[0], p[1], p[2], 1});
    put_f32(o + ST41_STEP, step);
    return o;
  }
  // Each entry is a time followed by x, y and z. The curves are not built here, which is enough
  // for the tests that read the keys directly.
  void keys(const std::vector<std::array<f32, 4>>& k) {
    put_u32(PATH + ST39_KEY_COUNT, u32(k.size()));
    for (u32 i = 0; i < k.size(); ++i) {
      put_f32(PATH + ST39_KEY_TIMES + 4 * i, k[i][0]);
      put_f32(PATH + ST39_KEY_X + 4 * i, k[i][1]);
      put_f32(PATH + ST39_KEY_Y + 4 * i, k[i][2]);
      put_f32(PATH + ST39_KEY_Z + 4 * i, k[i][3]);
    }
  }
};

TEST_F(St39TriggerTest, InsertionKeepsTimeOrderWithEqualTimesInArrivalOrder) {
  // The two triggers at 2.0 are numbers 0 and 2. Number 0 arrives first and stays ahead.
  const f32 times[] = {2.0f, 1.0f, 2.0f, 3.0f};
  for (u32 i = 0; i < 4; ++i) call<void>(0x2b8770, PATH, make(i, times[i]));
  EXPECT_EQ(list(), (std::vector<u32>{trig(1), trig(0), trig(2), trig(3)}));
  // inserting a member again moves it rather than closing the list into a cycle
  call<void>(0x2b8770, PATH, trig(1));
  EXPECT_EQ(list(), (std::vector<u32>{trig(1), trig(0), trig(2), trig(3)}));
}

TEST_F(St39TriggerTest, RemovalUnlinksOnlyAMember) {
  for (u32 i = 0; i < 4; ++i) call<void>(0x2b8770, PATH, make(i, f32(i)));
  call<void>(0x2b87c0, PATH, trig(2));
  EXPECT_EQ(list(), (std::vector<u32>{trig(0), trig(1), trig(3)}));
  EXPECT_EQ(get_u32(trig(2) + ST39_TRIGGER_NEXT), 0u);
  // The outsider points into the list, so a removal that followed its next word without first
  // finding it as a member would damage the list. Its own word must stay as it is, while a removed
  // member's is set to 0.
  put_u32(trig(5) + ST39_TRIGGER_NEXT, trig(3));  // not in the list
  call<void>(0x2b87c0, PATH, trig(5));
  call<void>(0x2b87c0, PATH, 0u);
  EXPECT_EQ(list(), (std::vector<u32>{trig(0), trig(1), trig(3)}));
  EXPECT_EQ(get_u32(trig(5) + ST39_TRIGGER_NEXT), trig(3));
  // Removing the first member has to move the path's head word, as there is no earlier trigger to
  // relink.
  call<void>(0x2b87c0, PATH, trig(0));
  EXPECT_EQ(list(), (std::vector<u32>{trig(1), trig(3)}));
}

TEST_F(St39TriggerTest, WindowsFireEachTriggerOnceAndUpdateEveryEnabledOne) {
  call<void>(0x2b8770, PATH, make(0, 1.0f));
  call<void>(0x2b8770, PATH, make(1, 2.0f));
  call<void>(0x2b8770, PATH, make(2, 1.5f, false));
  call<void>(0x2b8820, PATH, 0x77u, 1.0f, 2.0f);
  // The window holds its start but not its end: the trigger at 1.0 fires and the one at 2.0 waits
  // for the window from 2 to 3. Windows laid end to end thus fire a trigger on the border once.
  EXPECT_EQ(called(ST39_TRIGGER_SLOT_FIRE), (std::vector<u32>{trig(0)}));
  const auto fired = ops_at(ST39_TRIGGER_SLOT_FIRE);
  EXPECT_EQ(fired[0].a1, 0x77u);
  EXPECT_EQ(fired[0].a2, PATH);
  const auto updated = ops_at(ST39_TRIGGER_SLOT_UPDATE);
  // Updates ignore the window's limits: the trigger at 2.0 gets one although it did not fire. The
  // disabled one at 1.5 gets neither.
  ASSERT_EQ(updated.size(), 2u);
  for (const T4Op& k : updated) {
    // This function hands its own value to the fire operation and 0 to the updates, unlike the one
    // at 0x2b89b0 below.
    EXPECT_EQ(k.a1, 0u);
    EXPECT_EQ(k.f12, 1.0f);
    EXPECT_EQ(k.f13, 2.0f);
  }
  ops.clear();
  call<void>(0x2b8820, PATH, 0x77u, 2.0f, 3.0f);
  EXPECT_EQ(called(ST39_TRIGGER_SLOT_FIRE), (std::vector<u32>{trig(1)}));
  ops.clear();
  call<void>(0x2b89b0, PATH, 0x55u, 0.0f, 9.0f);  // updates pass their own value on
  EXPECT_EQ(called(ST39_TRIGGER_SLOT_UPDATE), (std::vector<u32>{trig(0), trig(1)}));
  EXPECT_EQ(ops_at(ST39_TRIGGER_SLOT_UPDATE)[0].a1, 0x55u);
  // The window from 0 to 9 covers both triggers, so an empty record shows that this function does
  // not fire at all.
  EXPECT_TRUE(ops_at(ST39_TRIGGER_SLOT_FIRE).empty());
}

TEST_F(St39TriggerTest, EndNoticeAtTheLastKeyResetsTheTransform) {
  counting_script(LISTENER, {ST39_FN_END});
  keys({{0, 0, 0, 0}, {10.0f, 1, 0, 0}});
  put_u32(PATH + ST39_END_LISTENER, LISTENER);
  struct Case {
    bool enabled;
    u32 listener;
    f32 t1;
    u32 calls;
  } cases[] = {{true, LISTENER, 9.99f, 0}, {true, LISTENER, 10.0f, 1}, {true, LISTENER, 12.0f, 1},
               {false, LISTENER, 12.0f, 0}, {true, 0, 12.0f, 0}};
  for (const Case& k : cases) {
    put_u8(PATH + ST39_TRANSFORM_ON, k.enabled ? 1 : 0);
    put_u32(PATH + ST39_END_LISTENER, k.listener);
    // A mark in the translation row: 0 afterwards means that the transform was reset, 7 that it
    // was not touched.
    put_f32(PATH + ST39_TRANSFORM + 48, 7.0f);
    const u32 before = script_calls();
    call<void>(0x2b8820, PATH, 0u, 0.0f, k.t1);
    EXPECT_EQ(script_calls() - before, k.calls) << k.t1;
    EXPECT_EQ(get_f32(PATH + ST39_TRANSFORM + 48), k.calls != 0 ? 0.0f : 7.0f) << k.t1;
    // The reset clears the matrix but leaves the switch as it was.
    EXPECT_EQ(get_u8(PATH + ST39_TRANSFORM_ON), k.enabled ? 1u : 0u);
  }
}

TEST_F(St39TriggerTest, NearestTimeAlongTheKeyPolyline) {
  keys({{0, 0, 0, 0}, {2.0f, 2, 0, 0}});
  struct Case {
    std::array<f32, 3> p;
    // Points past either end are held to that end, so x = -1 gives 0 and x = 3 gives 2. A point
    // beside the line counts by its foot: (0.5, 4) gives 0.5.
    f32 t;
  } two[] = {{{1, 0, 0}, 1.0f}, {{-1, 0, 0}, 0.0f}, {{3, 1, 0}, 2.0f}, {{0.5f, 4, 0}, 0.5f}};
  for (const Case& k : two) {
    put_vec4(0x6a0000, {k.p[0], k.p[1], k.p[2], 1});
    EXPECT_EQ(call<f32>(0x2b8160, PATH, 0x6a0000u), k.t) << k.p[0] << " " << k.p[1];
  }
  // a nearest key inside the path: the nearer of its two segments
  keys({{0, 0, 0, 0}, {2.0f, 2, 0, 0}, {4.0f, 2, 2, 0}});
  // The first point lies beside the middle of the second segment, halfway from 2.0 to 4.0. The
  // second is 0.3 from the first segment and 0.5 from the other, so the first one decides and
  // gives 1.5.
  Case three[] = {{{2.5f, 1, 0}, 3.0f}, {{1.5f, 0.3f, 0}, 1.5f}};
  for (const Case& k : three) {
    put_vec4(0x6a0000, {k.p[0], k.p[1], k.p[2], 1});
    EXPECT_EQ(call<f32>(0x2b8160, PATH, 0x6a0000u), k.t) << k.p[0] << " " << k.p[1];
  }
}

TEST_F(St39TriggerTest, KeyObjectsGiveKeysAndJoinTheTriggerList) {
  const u32 a = key_object(0, {1, 2, 3}, 1.0f), b = key_object(1, {4, 5, 6}, 2.0f),
            c = key_object(2, {7, 8, 9}, 0.5f);
  plant_table(ST41_VTABLE);
  // A leftover count and flag, so that the call below has something to reset; if the count stayed
  // at 9, the keys would not start at index 0.
  put_u32(PATH + ST39_KEY_COUNT, 9);
  put_u8(PATH + ST39_BUILT, 1);
  call<void>(0x2b8470, PATH);
  EXPECT_EQ(get_u8(PATH + ST39_BUILT), 0u);
  for (u32 o : {a, b, c}) {
    put_u32(o + SCRIPTABLE_INSTANCE, 0x6f0000);
    native_args({instance_cell(0x6f0000, o)});
    call<void>(0x2b8530, PATH);
  }
  EXPECT_EQ(get_u32(PATH + ST39_KEY_COUNT), 3u);
  // The first key gets time 0 whatever its step, and a later one the previous time plus its own
  // step: 0, 0 + 2, 2 + 0.5.
  const f32 times[] = {0.0f, 2.0f, 2.5f};
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_EQ(get_f32(PATH + ST39_KEY_TIMES + 4 * i), times[i]);
    EXPECT_EQ(get_f32(PATH + ST39_KEY_Y + 4 * i), f32(3 * i + 2));
  }
  // The list is ordered by the steps 0.5, 1.0 and 2.0 and not by the key times, so the last key
  // comes first.
  EXPECT_EQ(list(), (std::vector<u32>{c, a, b}));
  // another class: no key, but a trigger
  const u32 other = make(3, 1.25f);
  native_args({instance_cell(0x6f0000, other)});
  call<void>(0x2b8530, PATH);
  EXPECT_EQ(get_u32(PATH + ST39_KEY_COUNT), 3u);
  EXPECT_EQ(list(), (std::vector<u32>{c, a, other, b}));
  // a full key store takes nothing
  put_u32(PATH + ST39_KEY_COUNT, 128);
  const u32 d = key_object(4, {0, 0, 0}, 1.0f);
  native_args({instance_cell(0x6f0000, d)});
  call<void>(0x2b8530, PATH);
  EXPECT_EQ(get_u32(PATH + ST39_KEY_COUNT), 128u);
  // With the store full, the object is not taken as a trigger either.
  EXPECT_EQ(list().size(), 4u);
}

TEST_F(St39TriggerTest, SlopeParameterAndTransformNatives) {
  native_args({F(1.5f), F(-2.0f), F(0.25f)});
  call<void>(0x2b8480, PATH);
  EXPECT_EQ(get_f32(PATH + ST39_START_SLOPES + 4), -2.0f);
  EXPECT_EQ(get_f32(PATH + ST39_START_SLOPES), 1.5f);
  native_args({F(3.0f), F(4.0f), F(5.0f)});
  call<void>(0x2b8490, PATH);
  EXPECT_EQ(get_f32(PATH + ST39_END_SLOPES + 8), 5.0f);
  put_u32(PATH + ST39_KEY_COUNT, 2);
  struct Case {
    s32 index;
    bool stored;
  } cases[] = {{0, true}, {1, true}, {2, false}, {-1, false}};
  for (const Case& k : cases) {
    for (u32 i = 0; i < 3; ++i) put_f32(PATH + ST39_KEY_PARAMS + 4 * i, 0.0f);
    // Index -1 would land on the word before the array, so that word is cleared and checked as
    // well.
    put_f32(PATH + ST39_KEY_PARAMS - 4, 0.0f);
    native_args({u32(k.index), F(6.5f)});
    call<void>(0x2b8630, PATH);
    // The arguments are used up even when the index is refused, so that they cannot reach the next
    // native.
    EXPECT_EQ(get_u32(SCRIPT_ARG_COUNT), 0u);
    EXPECT_EQ(get_f32(PATH + ST39_KEY_PARAMS + 4 * u32(k.index)), k.stored ? 6.5f : 0.0f) << k.index;
  }
  // Any value other than 0 is stored as 1, as the 5 shows; the 0 in between proves that the switch
  // also goes off.
  for (u32 value : {5u, 0u, 1u}) {
    native_args({value});
    call<void>(0x2b8690, PATH);
    EXPECT_EQ(call<u32>(0x2b8d10, PATH), value != 0 ? 1u : 0u);
  }
}

TEST_F(St39TriggerTest, BuildTakesAtMostACurvesKeys) {
  keys({});
  // The store takes 128 keys but a curve holds 64, so with 100 keys the first word of each curve
  // stops at 64 and the path still counts as built.
  put_u32(PATH + ST39_KEY_COUNT, 100);
  for (u32 i = 0; i < 100; ++i) {
    put_f32(PATH + ST39_KEY_TIMES + 4 * i, f32(i));
    put_f32(PATH + ST39_KEY_X + 4 * i, f32(i));
  }
  call<void>(0x2b84a0, PATH);
  EXPECT_EQ(get_u8(PATH + ST39_BUILT), 1u);
  EXPECT_EQ(get_u32(PATH + ST39_CURVE_X), 64u);
  EXPECT_EQ(get_u32(PATH + ST39_CURVE_Z), 64u);
}

}  // namespace st39_triggers_test
}  // namespace types4_test
