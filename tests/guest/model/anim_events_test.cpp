#include "tests/guest/model/anim_runtime_fixture.h"

namespace model_test {
namespace anim_events_test {

constexpr u32 RUN = 0x213c00, LAYER_COLLECT = 0x213ce0, EVQ_NEW = 0x211fc0, EVQ_NOTE = 0x211ff0;
constexpr u32 EVQ_DISPATCH = 0x212220, KEY_COLLECT = 0x2140f0, KEY_SCAN = 0x213ee0;
constexpr u32 TIMED_FIRE = 0x2143b0, TIMED_RECORD = 0x2082a0;
constexpr u32 LAYER_Q = 0x4f5790, KEY_Q = 0x4f5380, KEYS = 0x5fe000, DATA = 0x5fe100;
constexpr u32 RES2 = 0x700000;
constexpr u64 MINUS_1 = 0xffffffffffffffffull;

Desc events_desc() {
  Desc s = runtime_desc();
  s.entries[0]->events = {{100, 1}, {149, 2}, {150, 3}, {950, 4}, {20, 5}};
  s.entries[0]->timed = {0, 30, 500};
  s.entries[1]->timed = {5};
  return s;
}

class Events : public AnimRuntime {
 protected:
  std::vector<EventCall> of_code(u32 code) {
    std::vector<EventCall> out;
    for (const EventCall& e : events)
      if (e.code == code) out.push_back(e);
    return out;
  }
  u32 scan(u32 prev, u32 cur, u32 backward, u32 count, u32 anim, u32 bit) {
    put_u32(reg_u32(ctx, R_SP), bit);  // the ninth argument
    return call<u32>(KEY_SCAN, KEY_Q, prev, cur, backward, KEYS, DATA, count, anim);
  }
  u32 key_entry(u32 j, u32 field) { return get_u32(KEY_Q + 4 + 16 * j + field); }
};

TEST_F(Events, LayerEventsMergeByAnimation) {
  make(events_desc());
  attach_owner();
  anim_set(1, 1, 0, 3);
  set_frame(10);
  auto started = of_code(2);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], (EventCall{OWNER + 112, 1, 3, 2, 0, 0, started[0].vec, 0, 0, MINUS_1}));
  // two different animations: two calls
  events.clear();
  anim_set(1, 1, 0, 1);
  anim_set(2, 1, 0, 2);
  set_frame(10);
  started = of_code(2);
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[0].anim, 1u);
  EXPECT_EQ(started[0].mask, 1u);
  EXPECT_EQ(started[1].anim, 2u);
  EXPECT_EQ(started[1].mask, 2u);
  // a channel whose first layer is disabled reports nothing, not even for its second layer
  events.clear();
  enable(layer_a(1), 0);
  enable(layer_b(1), 1);
  put_u8(layer_b(1) + 82, 1);
  call<void>(LAYER_COLLECT, INST);
  for (const EventCall& e : events) EXPECT_EQ(e.mask & 2, 0u);
  // the queue alone: kinds outside 1 to 4 are not noted; a full queue takes no more
  put_u32(LAYER_Q + 768, 0);
  call<void>(EVQ_NOTE, LAYER_Q, 5, 7, 1);
  call<void>(EVQ_NOTE, LAYER_Q, 0, 7, 1);
  EXPECT_EQ(get_u32(LAYER_Q + 768), 0u);
  call<void>(EVQ_NOTE, LAYER_Q, 2, 7, 1);
  call<void>(EVQ_NOTE, LAYER_Q, 2, 7, 4);
  call<void>(EVQ_NOTE, LAYER_Q, 3, 7, 2);
  // kind 3 has no noted slot for the animation yet: a new entry
  EXPECT_EQ(get_u32(LAYER_Q + 768), 2u);
  EXPECT_EQ(get_u32(LAYER_Q + 12 + 8), 5u);
  EXPECT_EQ(get_u32(LAYER_Q + 48 + 24 + 8), 2u);
  events.clear();
  call<void>(EVQ_DISPATCH, LAYER_Q, OWNER + 112);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].code, 1u);
  EXPECT_EQ(events[1].code, 2u);
  put_u32(LAYER_Q + 768, 16);
  EXPECT_EQ(call<u32>(EVQ_NEW, LAYER_Q), 0u);
  EXPECT_EQ(get_u32(LAYER_Q + 768), 16u);
  put_u32(LAYER_Q + 768, 3);
  put_u8(LAYER_Q + 144 + 12, 1);
  EXPECT_EQ(call<u32>(EVQ_NEW, LAYER_Q), LAYER_Q + 144);
  EXPECT_EQ(get_u8(LAYER_Q + 144 + 12), 0u);
  EXPECT_EQ(get_u32(LAYER_Q + 768), 4u);
}

TEST_F(Events, KeyScanWindows) {
  const u16 times[] = {99, 100, 149, 150, 949, 950, 29, 30};
  for (u32 k = 0; k < 8; ++k) {
    put_u16(KEYS + 4 * k, times[k]);
    put_u16(KEYS + 4 * k + 2, u16(k + 1));
  }
  struct Case {
    const char* name;
    u32 prev, cur, backward;
    std::vector<u32> ids;
  } cases[] = {
      {"forward", 100, 150, 0, {2, 3}},
      {"forward wrap", 950, 30, 0, {6, 7}},  // 950 and later, and before 30
      {"backward", 150, 100, 1, {2, 3}},
      {"backward wrap", 30, 950, 1, {6, 7}},
      {"no movement", 100, 100, 0, {}},
      {"low 16 bits", 0x10064, 0x20096, 0, {2, 3}},
  };
  for (const Case& k : cases) {
    put_u32(KEY_Q, 0);
    EXPECT_EQ(scan(k.prev, k.cur, k.backward, 8, 0x18007, 4), 0u);
    ASSERT_EQ(get_u32(KEY_Q), k.ids.size()) << k.name;
    for (u32 j = 0; j < k.ids.size(); ++j) {
      EXPECT_EQ(key_entry(j, 4), k.ids[j]) << k.name;
      EXPECT_EQ(get_u16(KEY_Q + 4 + 16 * j), 0x8007u);
      EXPECT_EQ(key_entry(j, 8), 4u);
      EXPECT_EQ(key_entry(j, 12), DATA + 24 * (k.ids[j] - 1));
    }
  }
  // the same keys from another channel merge into the entries
  scan(100, 150, 0, 8, 7, 1);
  scan(100, 150, 0, 8, 7, 2);
  EXPECT_EQ(get_u32(KEY_Q), 4u) << "two from the last case, then two of animation 7";
  EXPECT_EQ(key_entry(2, 8), 3u);
  EXPECT_EQ(key_entry(3, 8), 3u);
  // a full queue takes no more
  put_u32(KEY_Q, 64);
  scan(100, 150, 0, 8, 9, 1);
  EXPECT_EQ(get_u32(KEY_Q), 64u);
}

TEST_F(Events, KeyEventsOfThePlayingAnimations) {
  const Built b = make(events_desc());
  attach_owner();
  anim_set(0, 1, 100, 3);
  set_frame(50);  // both channels from 100 to 150
  auto keys = of_code(5);
  ASSERT_EQ(keys.size(), 2u);
  const u32 data = get_u32(b.entries[0] + 52) + b.entries[0];
  EXPECT_EQ(keys[0], (EventCall{OWNER + 112, 0, 3, 5, data, 1, keys[0].vec, 0, 0, MINUS_1}));
  EXPECT_EQ(keys[1].a, data + 24);
  EXPECT_EQ(keys[1].b, 2u);
  // during a cross-fade only the incoming animation gives events
  events.clear();
  anim_blend(1, 1000, 0, 1, 0, 1);
  set_frame(50);
  for (const EventCall& e : of_code(5)) EXPECT_EQ(e.mask, 2u);
  // animations of the second resource carry no key events
  events.clear();
  put_u32(INST + 140, RES);
  anim_set(0x8000, 1, 100, 3);
  set_frame(50);
  EXPECT_EQ(of_code(5).size(), 0u);
  // without a listener nothing is sent
  events.clear();
  put_u32(INST + 32, 0);
  anim_set(0, 1, 100, 3);
  set_frame(50);
  call<void>(TIMED_FIRE, INST, 0, 0, 0, 10);
  EXPECT_EQ(events.size(), 0u);
}

TEST_F(Events, TimedRecords) {
  const Built b = make(events_desc());
  attach_owner();
  const u32 table = b.entries[0] + get_u32(b.entries[0] + 36);
  EXPECT_EQ(call<u32>(TIMED_RECORD, RES, 0, 0, 1), table + get_u32(table + 4));
  EXPECT_EQ(get_u16(call<u32>(TIMED_RECORD, RES, 0, 0, 2)), 500u);
  EXPECT_EQ(call<u32>(TIMED_RECORD, RES, 9, 0, 0), 0u);
  // 16-byte records with distinct words, so the listener's values can be told apart
  constexpr u32 RECS = 0x5ff000;
  const u16 times[] = {0, 30, 500};
  std::vector<u32> recs;
  for (u32 k = 0; k < 3; ++k) {
    const u32 r = RECS + 16 * k;
    put_u32(table + 4 * k, r - table);
    put_u16(r, times[k]);
    put_words(r + 4, {r, 0x80000000u + r, r + 1});
    recs.push_back(r);
  }
  struct Case {
    const char* name;
    u32 prev, cur;
    std::vector<u32> fired;
  } cases[] = {
      {"first step from 0", 0, 10, {0}},
      {"no movement at 0", 0, 0, {}},
      {"forward", 100, 600, {2}},
      {"forward wrap to 30", 950, 30, {0}},
      {"backward: everything below the frame", 600, 100, {0, 1}},
  };
  for (const Case& k : cases) {
    events.clear();
    call<void>(TIMED_FIRE, INST, 0, 0, k.prev, k.cur);
    ASSERT_EQ(events.size(), k.fired.size()) << k.name;
    for (u32 i = 0; i < k.fired.size(); ++i) {
      const u32 r = recs[k.fired[i]];
      EXPECT_EQ(events[i], (EventCall{OWNER + 112, 0, 0, 7, 0, 0, events[i].vec, r,
                                      u64(s64(s32(0x80000000u + r))), r + 1}))
          << k.name;
    }
  }
  // a record whose words would lie past the end of guest RAM is passed over
  put_u32(table, RAM_SIZE - 4 - table);
  put_u16(RAM_SIZE - 4, 0);
  events.clear();
  call<void>(TIMED_FIRE, INST, 0, 0, 0, 10);
  EXPECT_EQ(events.size(), 0u);
  EXPECT_EQ(io_accesses(), 0u);
  put_u32(table, recs[0] - table);
  // the second resource's records, for animation numbers with bit 15
  Desc s2 = events_desc();
  s2.entries[0]->timed = {1};
  plant(s2, RES2);
  put_u32(RECORD + 20, RES);
  call<void>(0x207e80, RES2, 0u);
  events.clear();
  call<void>(TIMED_FIRE, INST, 0x8000, 0, 0, 10);
  EXPECT_EQ(events.size(), 0u) << "no second resource yet";
  put_u32(INST + 140, RES2);
  call<void>(TIMED_FIRE, INST, 0x8000, 0, 0, 10);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].anim, 0u);
  // the whole run: channel 0's layers fire their records after the layer and key events
  events.clear();
  anim_set(0, 1, 0, 1);
  call<void>(RUN, INST);
  EXPECT_EQ(events.size(), 0u) << "nothing happened in this step";
  set_frame(40);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().code, 7u);
  EXPECT_EQ(of_code(7).size(), 2u);  // records at 0 and 30
}

}  // namespace anim_events_test
}  // namespace model_test
