/*
 * Checks the guest's start-up settings, a block at SETTINGS with a mode word, three mode ids and a
 * list of up to five records. CONFIGURE fills the ids from its arguments or from named variables,
 * and the lookups turn an id into a field of the matching record in the mode table that SetUp
 * builds. Variables count only if vars() has loaded them before configure() runs. The last tests
 * feed console settings through replaced system calls and check two file client switches.
 */
#include <string>
#include <vector>

#include "runtime/core/kernel.h"
#include "tests/guest/system/iop_test_support.h"

namespace settings_test {

using namespace iop_system_test;

constexpr u32 RECORDS_CLEAR = 0x1b82e0, CONFIGURE = 0x1b82f0, RECORD_ADD = 0x1b8450;
constexpr u32 RECORD_COUNT = 0x1b84c0, RECORD_ID = 0x1b84d0, RECORD_TEXT1 = 0x1b84f0;
constexpr u32 RECORD_TEXT2 = 0x1b8510, IDS_DIFFER = 0x1b8530, IDS_DIFFER_01 = 0x1b8570;
constexpr u32 IDS_DIFFER_02 = 0x1b8590, GET_MODE = 0x1b85b0, SET_MODE = 0x1b85c0;
constexpr u32 MODE_WORD8 = 0x1b85d0, MODE_FIELD20 = 0x1b85e0, MODE_BYTE12 = 0x1b8610;
constexpr u32 MODE_WORD8_OF = 0x1b8620, MODE_BYTE12_OF = 0x1b8660, DATE_FORMAT = 0x1b86a0;
constexpr u32 TIME_FORMAT = 0x1b86b0, IS_WIDESCREEN = 0x1b86c0, SET_ID_BY_NAME = 0x1b8700;
constexpr u32 MODE_FIND = 0x1b8790, READ_SETTINGS = 0x1bbe80;
// The mode word is at offset 0, the ids at 4, 8 and 12, the count at 16 and record 0 from 20. An
// id index of 3 would therefore land on the count, and 4 on record 0's id.
constexpr u32 IDS = SETTINGS + 4, COUNT = SETTINGS + 16;
constexpr u32 NAMES = 0x260000;
constexpr u32 SWITCH_A = 0x39999c, SWITCH_B = 0x3991cc;

class Settings : public IopSystemTest {
 protected:
  void SetUp() override {
    IopSystemTest::SetUp();
    // Keys 0, 1, 2 and 5 (a second "PAL"), the end record, and one record past the end.
    struct Mode {
      s32 key;
      const char* name;
      u32 word8;
      u8 byte12;
      u32 field20;
    };
    const Mode modes[] = {{0, "NTSC", 0x100, 0x10, 0x1000},
                          {1, "PAL", 0x101, 0xff, 0x1001},
                          {2, "WIDE", 0x102, 0x12, 0x1002},
                          {5, "pal", 0x105, 0x15, 0x1005},
                          {13, "END", 0, 0, 0},
                          {7, "LATE", 0x107, 0x17, 0x1007}};
    // Each mode record is six words, 24 bytes. byte12 is written as a whole word, whose low byte
    // falls at offset 12 in little-endian memory. Names are 16 bytes apart, so one may have at
    // most 15 characters.
    u32 at = MODE_TABLE, name = NAMES;
    for (const Mode& m : modes) {
      put_string(name, m.name);
      put_words(at, {u32(m.key), name, m.word8, m.byte12, 0, m.field20});
      at += 24;
      name += 16;
    }
  }
  // Named variables from a configuration file, read by the real file service.
  void vars(const std::string& file_text) {
    // A test may call vars() several times on one fixture, but linking is done only once.
    if (!linked) link_up();
    linked = true;
    // Variables from an earlier file must not survive a new load: the third case of the switch
    // test leaves FILE_CHECK undefined right after the second case set it to 0.
    call<void>(0x1b8c20);
    make_text_file("ENGINE.CFG", file_text);
    testing::internal::CaptureStderr();
    call<u32>(0x1b8c60);
    testing::internal::GetCapturedStderr();
  }
  void configure(s32 a, s32 b, s32 c) { call<void>(CONFIGURE, a, b, c); }
  std::vector<s32> ids() {
    return {s32(get_u32(IDS)), s32(get_u32(IDS + 4)), s32(get_u32(IDS + 8))};
  }
  // The kernel's configuration word and second byte.
  void osd(u32 word, u8 byte2) {
    // Both replaced calls hand their word back through the pointer in the first argument and set
    // the return register to 0.
    hook_syscall(0x4b, [word](GuestContext& c) {
      mem_store32(reg_u32(c, R_A0), word);
      reg_set_s32(c, R_V0, 0);
    });
    hook_syscall(0x6f, [byte2](GuestContext& c) {
      mem_store32(reg_u32(c, R_A0), byte2);
      reg_set_s32(c, R_V0, 0);
    });
  }
  // Routes one system call to a host function by pointing its override entry at an address that
  // on_call serves. Addresses are 8 bytes apart to keep the numbers separate: 0x4b uses 0x01f00258
  // and the table word at offset 0x12c.
  void hook_syscall(u32 number, std::function<void(GuestContext&)> fn) {
    const u32 address = 0x01f00000 + 8 * number;
    on_call(address, std::move(fn));
    put_u32(SYSCALL_OVERRIDE_TABLE + 4 * number, address);
  }
  bool linked = false;
};

TEST_F(Settings, DefaultIdsAreLoggedByName) {
  // A nonzero mode word beforehand shows that configuring sets it back to 0.
  put_u32(SETTINGS, 9);
  configure(1, 1, 1);
  EXPECT_EQ(call<s32>(GET_MODE), 0);
  EXPECT_EQ(ids(), (std::vector<s32>{1, 1, 1}));
  EXPECT_EQ(call<u32>(IDS_DIFFER), 0u);
  EXPECT_EQ(log_lines(), (std::vector<std::string>{"mode PAL"}));
  configure(0, 1, 2);
  EXPECT_EQ(call<u32>(IDS_DIFFER), 1u);
  EXPECT_EQ(call<u32>(IDS_DIFFER_01), 1u);
  EXPECT_EQ(call<u32>(IDS_DIFFER_02), 1u);
  EXPECT_EQ(log_lines().back(), "modes NTSC PAL WIDE");
  // Only the third id differs, which separates the check of the first two ids from the other two
  // checks.
  configure(0, 0, 2);
  EXPECT_EQ(call<u32>(IDS_DIFFER), 1u);
  EXPECT_EQ(call<u32>(IDS_DIFFER_01), 0u);
  EXPECT_EQ(call<u32>(IDS_DIFFER_02), 1u);
  call<void>(SET_MODE, 4);
  EXPECT_EQ(call<s32>(GET_MODE), 4);
}

TEST_F(Settings, NamedVariablesSelectRecordsByName) {
  // Names match without regard to case, so Pal fits both key 1 and key 5, and the quotes around
  // wide are not part of the name.
  vars("MODE_A Pal\nMODE_B \"wide\"\nMODE_C unknown\n");
  const size_t lines = log_lines().size();
  configure(0, 0, 0);
  EXPECT_EQ(ids(), (std::vector<s32>{5, 2, 0}))
      << "the later \"pal\" wins; no match keeps the default";
  EXPECT_EQ(log_lines().size(), lines + 1);
  EXPECT_EQ(log_lines().back(), "modes pal WIDE NTSC");
  // By name on any block, without stopping at the first match.
  put_u32(WORDS + 8, 77);
  // Setting 1 is the word at 4 + 4 * 1 = 8 in whichever block is passed.
  call<void>(SET_ID_BY_NAME, WORDS, 1u, text("PAL"));
  EXPECT_EQ(get_u32(WORDS + 8), 5u);
  call<void>(SET_ID_BY_NAME, WORDS, 1u, text("LATE"));
  EXPECT_EQ(get_u32(WORDS + 8), 5u) << "records past the end are not read";
}

TEST_F(Settings, RecordsAreFoundByKeyBeforeTheEnd) {
  EXPECT_EQ(call<u32>(MODE_FIND, 0u, 5), MODE_TABLE + 3 * 24);
  EXPECT_EQ(call<u32>(MODE_FIND, 0u, 0), MODE_TABLE);
  // 13 is the end record's own key, which is not found either, and 7 belongs to the record behind
  // it.
  for (s32 key : {13, 7, 99, -1}) EXPECT_EQ(call<u32>(MODE_FIND, 0u, key), 0u) << key;
  // The calls without an index use the first id, here 1. Those with an index go through the ids:
  // index 2 holds key 5, so its word is 0x105, and index 1 holds key 2, so its byte is 0x12.
  configure(1, 2, 5);
  EXPECT_EQ(call<u32>(MODE_WORD8), 0x101u);
  EXPECT_EQ(call<u32>(MODE_BYTE12), 0xffu) << "zero-extended";
  EXPECT_EQ(call<u32>(MODE_FIELD20), 0x1001u);
  EXPECT_EQ(call<u32>(MODE_WORD8_OF, 2u), 0x105u);
  EXPECT_EQ(call<u32>(MODE_BYTE12_OF, 1u), 0x12u);
  // A setting id that no record has reads 0.
  configure(99, 99, 99);
  EXPECT_EQ(log_lines().back(), "mode (null)");
  EXPECT_EQ(call<u32>(MODE_WORD8), 0u);
  EXPECT_EQ(call<u32>(MODE_BYTE12), 0u);
  EXPECT_EQ(call<u32>(MODE_FIELD20), 0u);
}

TEST_F(Settings, TheRecordListHoldsFiveRecords) {
  // A leftover count makes the effect of clearing visible.
  put_u32(COUNT, 3);
  call<void>(RECORDS_CLEAR);
  EXPECT_EQ(call<s32>(RECORD_COUNT), 0);
  put_u32(0x3badb8, 0xa5a5a5a5);  // the word after the list
  for (s32 i = 0; i < 6; ++i)
    call<void>(RECORD_ADD, 10 + i, text("first" + std::to_string(i)),
               text(std::string(40, char('a' + i)), TEXT2));
  EXPECT_EQ(call<s32>(RECORD_COUNT), 5) << "a sixth record is dropped";
  EXPECT_EQ(get_u32(0x3badb8), 0xa5a5a5a5u);
  // A record is 68 bytes: the id, then two text fields of 32 bytes. Record 1 starts at 0x3bac64 +
  // 68 = 0x3baca8, with its texts 4 and 36 bytes in.
  EXPECT_EQ(call<u32>(RECORD_TEXT1, 1), 0x3bacacu);
  EXPECT_EQ(call<u32>(RECORD_TEXT2, 1), 0x3bacccu);
  EXPECT_EQ(call<s32>(RECORD_ID, 4), 14);
  EXPECT_EQ(get_string(call<u32>(RECORD_TEXT1, 4)), "first4");
  // 31 of the 40 characters fit, and the field's last byte is left for the terminator.
  EXPECT_EQ(get_string(call<u32>(RECORD_TEXT2, 4)), std::string(31, 'e')) << "cut to its field";
}

// An index past the list's five records, a setting past the three, or no text names nothing:
// no word of the block's neighbours is read as a record or written as an id.
TEST_F(Settings, IndicesPastTheirTablesNameNothing) {
  for (s32 i = 0; i < 5; ++i) call<void>(RECORD_ADD, 10 + i, text("first"), text("second", TEXT2));
  put_u32(0x3badb8, 14);  // the word after the list, where record 5's id would be read from
  configure(1, 1, 1);
  // Written after configure() so that the list counts as full here, whatever configuring does to
  // the count.
  put_u32(COUNT, 5);
  testing::internal::CaptureStderr();
  for (s32 index : {5, -1, 0x7fffffff}) {
    EXPECT_EQ(call<s32>(RECORD_ID, index), 0) << index;
    EXPECT_EQ(call<u32>(RECORD_TEXT1, index), 0u) << index;
    EXPECT_EQ(call<u32>(RECORD_TEXT2, index), 0u) << index;
  }
  // Index 0xffffffff would wrap to the mode word, which configure() left at 0, the key of NTSC, so
  // a stray read would return 0x100 and not 0. A stray write at 3 or 4 would put WIDE's key 2 over
  // the count or over record 0's id.
  for (u32 k : {3u, 4u, 0xffffffffu}) {
    EXPECT_EQ(call<u32>(MODE_WORD8_OF, k), 0u) << k;  // 3 would read the record count, 5, a key
    EXPECT_EQ(call<u32>(MODE_BYTE12_OF, k), 0u) << k;
    call<void>(SET_ID_BY_NAME, SETTINGS, k, text("WIDE"));
  }
  // A null text must leave setting 0 at its id of 1.
  call<void>(SET_ID_BY_NAME, SETTINGS, 0u, 0u);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(call<s32>(RECORD_COUNT), 5) << "a setting past the three wrote the count";
  EXPECT_EQ(get_u32(0x3bac64), 10u) << "a setting past the three wrote record 0's id";
  EXPECT_EQ(ids(), (std::vector<s32>{1, 1, 1}));
  for (const char* line : {"[system] start-up record 5: the list holds five: none",
                           "[system] setting by name: setting 3: there are three: none"})
    EXPECT_NE(err.find(line), std::string::npos) << err;
  EXPECT_EQ(call<s32>(RECORD_ID, 4), 14) << "the five records stay readable";
}

TEST_F(Settings, TheConsoleSettingsPassThrough) {
  struct Case {
    u32 screen;
    u32 wide;
  };
  for (const Case& k : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{3, 0}}) {
    // The screen value sits in bits 1 and 2 of the word, and only 2 counts as wide; 3 does not.
    osd(1u << 13 | k.screen << 1, 0x80 | 0x20);
    EXPECT_EQ(call<u32>(IS_WIDESCREEN), k.wide) << k.screen;
  }
  // These read the second byte through the hooks that the loop's last pass left in place.
  EXPECT_EQ(call<u32>(DATE_FORMAT), 2u);
  EXPECT_EQ(call<u32>(TIME_FORMAT), 1u);
}

TEST_F(Settings, TheFileClientSwitchesFollowTheirVariables) {
  struct Case {
    const char* file;
    u8 a_before, b_before;
    u8 a, b;
  };
  // Switch A can only be turned on by its variable, while B follows its variable both ways. Any
  // nonzero value is stored as 1, as with FILE_CHECK 3 and FILE_TRACE 2.
  const Case cases[] = {
      {"FILE_TRACE 0\nFILE_CHECK 3\n", 1, 0, 1, 1},  // a set switch A stays set
      {"FILE_TRACE 0\nFILE_CHECK 0\n", 0, 1, 0, 0},
      {"FILE_TRACE 2\n", 0, 1, 1, 1},  // an undefined variable leaves its switch
      {"OTHER 1\n", 1, 0, 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.file);
    vars(k.file);
    // Set after the file is loaded, so that READ_SETTINGS is the only call between these values
    // and the checks.
    put_u8(SWITCH_A, k.a_before);
    put_u8(SWITCH_B, k.b_before);
    call<void>(READ_SETTINGS);
    EXPECT_EQ(get_u8(SWITCH_A), k.a);
    EXPECT_EQ(get_u8(SWITCH_B), k.b);
  }
}

}  // namespace settings_test
