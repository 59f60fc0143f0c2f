// The entry list's start handler: the current entry's parameters in the owner's start
// operation's registers, and the entry's running state cleared.
#include <cmath>
#include <limits>

#include "guest/script/script.h"
#include "guest/small_systems/small_systems.h"
#include "tests/support/guest_fixture.h"

namespace entry_list_test {

using namespace guest;

constexpr u32 RECORD = 0x600000, STATE = 0x600100, ENTRIES = 0x600200, ENTRY = 0x600300;
constexpr u32 OWNER = 0x610000, OWNER_VT = 0x611000, START_OP = 0x612000;

struct Start {
  std::array<u32, 8> words;  // owner, first, count, 0, flag, -1, 0 and the unused t3
  f32 value;
};

class EntryList : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_words(RECORD + ELR_STATE, {STATE});
    put_u32(STATE + ELR_STATE_INDEX, 2);
    put_words(ENTRIES, {0, 0, ENTRY});
    put_u32(RECORD + ELR_ENTRIES, ENTRIES);
    put_u32(RECORD + ELR_OWNER, OWNER);
    put_u32(OWNER + GOBJ_VTABLE, OWNER_VT);
    put_u32(OWNER_VT + ELR_OWNER_OP_START, START_OP);
    put_u32(ENTRY + ELE_FIRST, 0x1234);
    put_f32(ENTRY + ELE_VALUE, 2.5f);
    put_u8(ENTRY + ELE_FLAG, 0xff);
    on_call(START_OP, [this](GuestContext& c) {
      starts.push_back({{reg_u32(c, R_A0), reg_u32(c, R_A1), reg_u32(c, R_A2), reg_u32(c, R_A3),
                         reg_u32(c, R_T0), reg_u32(c, R_T1), reg_u32(c, R_T2), 0},
                        c.fpr[12].f});
    });
  }
  std::vector<Start> starts;
};

// The count goes on as an integer cut toward zero, saturating (a NaN by its sign, as every
// conversion of the game's float rules).
TEST_F(EntryList, TheCurrentEntryStartsTheOwnersOperation) {
  const std::pair<f32, u32> counts[] = {
      {3.7f, 3}, {-3.7f, u32(-3)}, {3.0e9f, 0x7fffffff}, {-3.0e9f, 0x80000000},
      {std::numeric_limits<f32>::quiet_NaN(), 0x7fffffff}};
  for (const auto& [count, expected] : counts) {
    starts.clear();
    put_f32(ENTRY + ELE_COUNT, count);
    put_f32(ENTRY + ELE_TIMER, 1.5f);
    put_u8(ENTRY + ELE_STATE, 3);
    put_u8(OWNER + ELR_OWNER_BUSY, 1);
    EXPECT_EQ(call<s32>(0x2bc1b0, 0x5000u, RECORD), -1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].words, (std::array<u32, 8>{OWNER, 0x1234, expected, 0, 0xff,
                                                   0xffffffff, 0, 0}))
        << count;
    EXPECT_EQ(starts[0].value, 2.5f);
    EXPECT_EQ(get_f32(ENTRY + ELE_TIMER), 0.0f);
    EXPECT_EQ(get_u8(ENTRY + ELE_STATE), 0u);
    EXPECT_EQ(get_u8(OWNER + ELR_OWNER_BUSY), 0u);
  }
}

}  // namespace entry_list_test
