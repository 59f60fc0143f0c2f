// The handler-class tests' object: a runner (of a definition of two states) whose current
// state's parameter record is P, the state's data, the clip starts the object received, and
// profile records of table category 3.
#pragma once
#include <cmath>

#include "guest/model/model.h"
#include "guest/script/script.h"
#include "guest/tables/tables.h"
#include "tests/guest/state_handlers/sh_fixture.h"

namespace sh_test {

constexpr u32 RUNNER = 0x5d0000, STATE = 0x5d0100, DEFINITION = 0x5d0180, ENTRIES = 0x5d0200;
constexpr u32 P = 0x5d1000;
constexpr u32 DATA = 0x5d2000, PROFILES = 0x5d4000, PROFILE_IMAGE = 0x5d3f00;
constexpr u32 DRAW_OBJECT_WORD = 1840;

class Handlers : public StateHandlerTest {
 protected:
  void SetUp() override {
    StateHandlerTest::SetUp();
    o = large_object(0);
    put_u32(RUNNER + RUNNER_OWNER, o.o);
    put_u32(RUNNER + RUNNER_CURRENT, STATE);
    put_u32(RUNNER + RUNNER_ENTRIES, ENTRIES);
    // The runner's definition: two states, the current one at position 1.
    put_u32(RUNNER + RUNNER_DEF, DEFINITION);
    put_u32(DEFINITION + DEF_STATE_COUNT, 2);
    put_u32(STATE + STATE_POSITION, 1);
    put_words(ENTRIES, {0, P});
    stub_with(op(304), [this](GuestContext& c) { reg_set_u32(c, R_V0, profile_choice); });
  }
  // The state's parameter data: these words.
  void data(std::initializer_list<u32> words) { state_data(STATE, DATA, words); }
  u32 read(u32 entry) { return call<u32>(entry, P, STATE); }
  // The clip starts the object was given: animation, argument, flag, rate.
  struct Clip {
    u32 anim, arg, flag;
    f32 rate;
    u32 blend = 0;  // a3
    bool operator==(const Clip&) const = default;
  };
  std::vector<Clip> clips() const {
    std::vector<Clip> out;
    for (const Call& c : calls(op(124))) {
      EXPECT_EQ(c.a[5], 0xffffffffu);
      EXPECT_EQ(c.a[6], 0u);
      out.push_back({c.a[1], c.a[2], c.a[4], c.f[0], c.a[3]});
    }
    return out;
  }
  // Profile records of table category 3 with these ids (160 bytes each).
  void profiles(std::initializer_list<u32> ids) {
    const u32 slot = guest::TABLE_REGISTRY + guest::TSLOT_BYTES * PROFILE_CATEGORY;
    put_u32(slot + guest::TSLOT_IMAGE, PROFILE_IMAGE);
    put_u32(slot + guest::TSLOT_RECORDS, PROFILES);
    put_u32(slot + guest::TSLOT_RECORD_SIZE, 160);
    put_u32(PROFILE_IMAGE + guest::TIMAGE_ROW_COUNT, u32(ids.size()));
    u32 i = 0;
    for (u32 id : ids) put_u32(PROFILES + 160 * i++, id);
  }
  // The object's model gets an instance, so that the model's flag 0x20 can be seen.
  void give_instance(const Obj& x) { put_u32(x.model + guest::MO_INSTANCE, x.o + 0x3a00); }
  bool model_flag20(const Obj& x) {
    return (get_u8(x.o + 0x3a00 + guest::MINST_FLAGS) & guest::MINST_FLAG_ROOT_INCOMING) != 0;
  }
  Obj o;
  u32 profile_choice = 0;
};

}  // namespace sh_test
