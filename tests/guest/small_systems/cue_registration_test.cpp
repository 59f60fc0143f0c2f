// Every guest entry of the sound-cue module and the named-record table, reached through the
// function table, with its own effect.
#include <functional>

#include "guest/small_systems/named_records.h"
#include "tests/guest/small_systems/cue_fixture.h"

namespace cue_test {

// Runs guest functions by entry address and checks the memory, queue or return value each leaves
// behind. The cases share one guest memory and run in array order, so they are not independent:
// the named-record load also selects its record, and the getter cases after it read that
// selection.
class CueRegistration : public CueTest {};

struct CueRegCase {
  u32 address;
  std::function<void()> check;
};

TEST_F(CueRegistration, EveryEntryIsRegisteredWithItsEffect) {
  constexpr u32 RECORD = 0x7b0000, NAME = 0x7b1000;
  put_string(NAMEDREC_FMT_LOAD, "named\n");
  put_string(NAMEDREC_FMT_ROWS, "named %d\n");
  put_string(NAMEDREC_DEFAULT_LIST, "");
  put_string(NAME, "Only");
  const u32 s = speaker(0, {0, 0, 0, 1}, 1, 0);
  // The lambdas capture by reference, so they must run while the locals above are alive, as the
  // loop below does. A failed ASSERT inside one returns from that lambda alone, and the next case
  // still runs.
  const CueRegCase cases[] = {
      {CUE_DEFS_LOAD_ENTRY, [&] {
         ImageBuilder b;
         b.row().cellf(col(CUE_COL_ID), 6.0f).cellf(col(CUE_COL_CHANCE), 55.0f);
         EXPECT_EQ(call<u32>(CUE_DEFS_LOAD_ENTRY, plant(b)), 1u);
         EXPECT_EQ(get_u32(get_u32(CUE_DEF_ARRAY) + CDEF_CHANCE), 55u);
         EXPECT_EQ(table_find(ctx, CUE_CATEGORY, 6), get_u32(CUE_DEF_ARRAY));
       }},
      {CUE_RECORD_CTOR_ENTRY, [&] {
         // Nonzero bytes go in first, so the zeros checked after the call must come from the
         // constructor.
         put_u8(RECORD + CREC_ENABLED, 1);
         put_u8(RECORD + CREC_PLAYS + 11, 9);
         EXPECT_EQ(call<u32>(CUE_RECORD_CTOR_ENTRY, RECORD, 1u), RECORD);
         EXPECT_EQ(get_u8(RECORD + CREC_ENABLED), 0u);
         EXPECT_EQ(get_u8(RECORD + CREC_PLAYS + 11), 0u);
         // The bit pattern of the lowest finite float, earlier than any clock value.
         EXPECT_EQ(get_u32(RECORD + CREC_LAST_PLAYED), 0xff7fffffu);
       }},
      {CUE_REQUEST_ENTRY, [&] {
         ASSERT_EQ(load_cues({{.id = 2, .lines = {{0, "4"}}}}), 1u);
         cue_records_init(ctx);
         put_u8(cue_record(2) + CREC_ENABLED, 1);
         cue_tick(ctx, 6.0f);
         call<void>(CUE_REQUEST_ENTRY, s, 2u);
         ASSERT_EQ(queue().size(), 1u);
         EXPECT_EQ(queue()[0], (Queued{s, 0, 99, 4, 2}));
       }},
      {NAMEDREC_TABLE_INIT_ENTRY, [&] {
         ImageBuilder b;
         const u32 text = b.text("Only");
         // Just the name and the +112 float get a cell, so the getter cases below expect 3.5 for
         // that float and the defaults 5, 100 and 10 for the others.
         b.row().cell(col(0x38a738), text).cellf(col(0x38a860), 3.5f);
         EXPECT_EQ(call<u32>(NAMEDREC_TABLE_INIT_ENTRY, plant(b, tables_test::IMAGE2)), 1u);
         EXPECT_EQ(namedrec_find(ctx, NAME), get_u32(NAMEDREC_RECORDS));
         namedrec_select(ctx, NAME);
       }},
      {NAMEDREC_TABLE_GET_ENTRY,
       [&] { EXPECT_EQ(call<u32>(NAMEDREC_TABLE_GET_ENTRY), get_u32(NAMEDREC_RECORDS)); }},
      {NAMEDREC_GET_F108_ENTRY, [&] { EXPECT_EQ(call<f32>(NAMEDREC_GET_F108_ENTRY), 5.0f); }},
      {NAMEDREC_GET_F112_ENTRY, [&] { EXPECT_EQ(call<f32>(NAMEDREC_GET_F112_ENTRY), 3.5f); }},
      {NAMEDREC_GET_F116_ENTRY, [&] { EXPECT_EQ(call<f32>(NAMEDREC_GET_F116_ENTRY), 100.0f); }},
      {NAMEDREC_GET_F120_ENTRY, [&] { EXPECT_EQ(call<f32>(NAMEDREC_GET_F120_ENTRY), 10.0f); }},
  };
  for (const CueRegCase& k : cases) {
    SCOPED_TRACE(k.address);
    k.check();
  }
}

}  // namespace cue_test
