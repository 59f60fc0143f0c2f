// The named-record lookups: by name ignoring case, an entry's values through its enabled flag
// and name, and the largest values over the profile's entries.
#include "guest/game_state/game_state.h"
#include "guest/small_systems/named_records.h"
#include "guest/tables/tables.h"
#include "tests/support/guest_fixture.h"

namespace {

using namespace guest;

constexpr u32 IMAGE = 0x600000, RECORDS = 0x601000, NAMES = 0x610000;

class NamedRecords : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_u32(NAMEDREC_IMAGE, IMAGE);
    put_u32(NAMEDREC_RECORDS, RECORDS);
  }
  // Row `row`: name, floats +36, +44, +60 and the label word.
  u32 record(u32 row, const char* name, f32 v36, f32 v44, f32 v60, u32 label) {
    const u32 r = RECORDS + NAMEDREC_BYTES * row;
    put_string(r + NREC_NAME, name);
    put_f32(r + NREC_VALUE1, v36);
    put_f32(r + NREC_VALUE44, v44);
    put_f32(r + NREC_VALUE0, v60);
    put_u32(r + NREC_LABEL, label);
    put_u32(IMAGE + TIMAGE_ROW_COUNT, row + 1);
    return r;
  }
  void entry(s32 index, const char* name, bool enabled) {
    const u32 e = PROFILE_RECORD + PRF_ENTRIES + PEN_BYTES * u32(index);
    put_string(NAMES + 0x40 * u32(index), name);
    put_u32(e + PEN_NAME_ARG, NAMES + 0x40 * u32(index));
    put_u8(e + PEN_ENABLED, enabled ? 1 : 0);
  }
};

TEST_F(NamedRecords, FindIgnoresCaseAndStopsAtTheRows) {
  const u32 a = record(0, "alpha", 1, 2, 3, 0);
  const u32 b = record(1, "Beta", 1, 2, 3, 0);
  put_string(NAMES, "BETA");
  put_string(NAMES + 0x40, "ALPHA");
  put_string(NAMES + 0x80, "gamma");
  EXPECT_EQ(namedrec_find(ctx, NAMES), b);
  EXPECT_EQ(namedrec_find(ctx, NAMES + 0x40), a);
  EXPECT_EQ(namedrec_find(ctx, NAMES + 0x80), 0u);
  EXPECT_EQ(namedrec_find(ctx, 0), 0u);
  put_u32(IMAGE + TIMAGE_ROW_COUNT, 1);
  EXPECT_EQ(namedrec_find(ctx, NAMES), 0u) << "only the image's rows";
  put_u32(NAMEDREC_IMAGE, 0);
  EXPECT_EQ(namedrec_find(ctx, NAMES + 0x40), 0u) << "no table loaded";
}

TEST_F(NamedRecords, EntryValuesAndTheirMaxima) {
  record(0, "one", 10, 4, 100, 0);
  record(1, "two", 30, 2, 50, 7);
  record(2, "three", 20, 9, 70, 7);
  entry(0, "one", true);
  entry(1, "two", true);
  entry(2, "three", false);  // disabled: counts as 0
  entry(3, "nobody", true);  // no record: 0
  struct Case {
    s32 which, index;
    f32 value, value44;
  };
  const Case cases[] = {{0, 0, 100, 4}, {1, 0, 10, 4}, {5, 1, 30, 2}, {0, 2, 0, 0}, {1, 3, 0, 0}};
  for (const Case& k : cases) {
    EXPECT_EQ(namedrec_entry_value(ctx, k.which, k.index), k.value) << k.index;
    EXPECT_EQ(namedrec_entry_value44(ctx, k.index), k.value44) << k.index;
  }
  EXPECT_EQ(namedrec_entry_value_max(ctx, 1), 30.0f);
  EXPECT_EQ(namedrec_entry_value_max(ctx, 0), 50.0f) << "kind 0 counts only labelled records";
  EXPECT_EQ(namedrec_entry_value44_max(ctx), 4.0f);
  entry(2, "three", true);
  EXPECT_EQ(namedrec_entry_value44_max(ctx), 9.0f);
  EXPECT_EQ(namedrec_entry_value_max(ctx, 0), 70.0f);
}

}  // namespace
