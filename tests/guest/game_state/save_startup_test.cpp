// The save manager's start-up: names chosen from arguments or engine variables, the icon
// description's fields and title codes, and the first card check stepped to its end.
#include <algorithm>
#include <string>

#include "guest/display/display.h"
#include "tests/guest/game_state/game_state_fixture.h"
#include "tests/support/iop_world.h"

namespace game_state_test {
namespace save_startup_test {

constexpr u32 INIT = 0x1d6160, SET_TITLE = 0x1d64e0, CONVERT = 0x1d7ce0, CHAR = 0x1d7b80;
constexpr u32 TEXTS = WORK, CHECK_STAND_IN = 0x2a0000;

class SaveStartup : public GameStateTest, public test::IopWorld {
 protected:
  void SetUp() override {
    GameStateTest::SetUp();
    iop_world_start();
    put_words(SAVE_CHARS_DIGITS, {0x824f | ('0' << 16), 0x8260 | ('A' << 16), 0x8281 | ('a' << 16)});
    for (u32 k = 0; k < 33; ++k) put_u32(SAVE_CHARS_OTHER + 4 * k, 0x8100 + k);
    put_string(SAVE_TITLE_FORMAT, "%s");
    put_string(SAVE_ICON_FILE_TEXT, "icon.ico");
  }
  void TearDown() override {
    iop_world_stop();
    GameStateTest::TearDown();
  }
  u32 text(u32 at, const std::string& s) {
    put_string(at, s);
    return at;
  }
  u16 title_code(u32 i) {
    return u16(get_u8(SAVE_ICON_INFO + SIC_TITLE + 2 * i) << 8 |
               get_u8(SAVE_ICON_INFO + SIC_TITLE + 2 * i + 1));
  }
};

TEST_F(SaveStartup, CharacterCodes) {
  const std::pair<u32, u32> cases[] = {
      {'0', 0x824f}, {'9', 0x8258}, {'A', 0x8260}, {'Z', 0x8279}, {'a', 0x8281}, {'z', 0x829a},
      {' ', 0x8100}, {'/', 0x810f}, {':', 0x8110}, {'@', 0x8116}, {'[', 0x8117}, {'`', 0x811c},
      {'{', 0x811d}, {'~', 0x8120}, {0x7f, 0},     {0x1f, 0},     {0x80, 0},     {0x141, 0x8260}};
  for (auto [ch, code] : cases) EXPECT_EQ(call<u32>(CHAR, ch), code) << ch;
}

TEST_F(SaveStartup, TitleHoldsBothPartsAndOneTerminator) {
  put_u32(SAVE_ICON_INFO + SIC_TITLE + 6, 0xffffffff);
  call<void>(SET_TITLE, text(TEXTS, "Ab"), text(TEXTS + 16, "1"));
  EXPECT_EQ(get_u16(SAVE_ICON_INFO + SIC_LINE_BREAK), 4u);
  EXPECT_EQ(title_code(0), 0x8260u);
  EXPECT_EQ(title_code(1), 0x8282u);
  EXPECT_EQ(title_code(2), 0x8250u);
  EXPECT_EQ(title_code(3), 0u);
  for (u32 field : {SIC_ICON_NAME, SIC_COPY_NAME, SIC_DELETE_NAME})
    EXPECT_EQ(get_string(SAVE_ICON_INFO + field), "icon.ico");
  // A part longer than its buffer is cut there; the title stays inside the description.
  put_u32(SAVE_ICON_INFO + 964, 0x5a5a5a5a);
  call<void>(SET_TITLE, text(TEXTS, std::string(300, 'x')), text(TEXTS + 400, std::string(300, 'y')));
  EXPECT_EQ(get_u16(SAVE_ICON_INFO + SIC_LINE_BREAK), 62u);
  EXPECT_EQ(get_u32(SAVE_ICON_INFO + 964), 0x5a5a5a5au);
  // Both parts together are held to the title's 33 codes: the second is cut to the room the first
  // leaves, and the icon file names after the title hold nothing of it (the title ran on into
  // them, past the names' terminators).
  const std::pair<u32, u32> parts[] = {{31, 31}, {20, 20}, {10, 23}, {0, 31}, {2, 1}};
  for (auto [n1, n2] : parts) {
    SCOPED_TRACE(testing::Message() << n1 << " and " << n2);
    for (u32 a = SAVE_ICON_INFO + SIC_TITLE; a < SAVE_ICON_INFO + SAVE_ICON_INFO_BYTES; ++a)
      put_u8(a, 0);
    call<void>(SET_TITLE, text(TEXTS, std::string(n1, 'x')), text(TEXTS + 400, std::string(n2, 'y')));
    const u32 codes = std::min(n1 + n2, 33u);
    for (u32 i = 0; i < codes; ++i) EXPECT_NE(title_code(i), 0u) << i;
    EXPECT_EQ(title_code(codes), 0u);
    for (u32 a = SAVE_ICON_INFO + SIC_ICON_NAME; a < SAVE_ICON_INFO + SAVE_ICON_INFO_BYTES; ++a) {
      if (const u32 o = (a - SAVE_ICON_INFO - SIC_ICON_NAME) % 64; o >= 9) {
        EXPECT_EQ(get_u8(a), 0u) << a - SAVE_ICON_INFO;  // past "icon.ico" and its terminator
      }
    }
  }
  // A control character gives code 0.
  call<void>(CONVERT, text(TEXTS, "a\tb"), TEXTS + 0x100);
  EXPECT_EQ(get_u16(TEXTS + 0x100 + 2), 0u);
  EXPECT_EQ(get_u8(TEXTS + 0x100 + 4), 0x82u);
  EXPECT_EQ(get_u16(TEXTS + 0x100 + 6), 0u);
}

TEST_F(SaveStartup, StartUpChoosesNamesBuildsTheDescriptionAndRunsTheCheck) {
  put_string(0x380980, "save start\n");
  put_string(0x380a08, "save ready\n");
  put_string(0x380a10, "dir %s title %s / %s\n");
  put_string(0x3809d0, "/%s");
  put_string(0x3809d8, "/%s/icon.sys");
  put_string(0x3809e8, "/%s/icon.ico");
  put_string(0x3809f8, "/%s/%s");
  put_string(0x380a00, "/%s/*");
  put_string(named_var(0x3809a0, "save_dir", 0), "VARDIR");  // the value holds the text
  // The card check's first state stands in: it ends the check at once.
  for (u32 i = 0; i < SMC_STATES; ++i) put_u32(SMC_JUMP_TABLE + 4 * i, 0x1d76b4);
  put_u32(SMC_JUMP_TABLE + 4 * SMC_CHECK, CHECK_STAND_IN);
  int steps = 0;
  on_call(CHECK_STAND_IN, [&](GuestContext&) {
    ++steps;
    put_u32(SMC_STATE, SMC_IDLE);
  });
  put_u32(SMC_RESULT, 9);
  put_words(SMC_ICON_BLOCK, {1, 2});
  put_u8(VBLANK_FLAG, 1);
  call<void>(INIT, text(TEXTS, "ARGDIR"), text(TEXTS + 0x40, "Ti"), text(TEXTS + 0x80, "2"));
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(get_u32(SMC_STATE), SMC_IDLE);
  EXPECT_EQ(get_u32(SMC_RESULT), 0u);
  EXPECT_EQ(get_u32(SMC_ICON_BLOCK), 0u);
  EXPECT_EQ(get_u32(SMC_ICON_SIZE), 0u);
  EXPECT_EQ(get_string(SAVE_DIR_NAME), "/VARDIR");
  EXPECT_EQ(get_string(SAVE_ICON_INFO_NAME), "/VARDIR/icon.sys");
  EXPECT_EQ(get_string(SAVE_ICON_NAME), "/VARDIR/icon.ico");
  EXPECT_EQ(get_string(SAVE_EMPTY_NAME), "/VARDIR/VARDIR");
  EXPECT_EQ(get_string(SAVE_LIST_PATTERN), "/VARDIR/*");
  const u32 info = SAVE_ICON_INFO;
  EXPECT_EQ(get_string(info, 4), "PS2D");
  EXPECT_EQ(get_u16(info + SIC_LINE_BREAK), 4u);
  EXPECT_EQ(get_u32(info + SIC_TRANSPARENCY), 112u);
  EXPECT_EQ(get_u32(info + SIC_COLOURS + 12), 32u);
  EXPECT_EQ(get_u32(info + SIC_COLOURS + 40), 128u);
  EXPECT_EQ(get_u32(info + SIC_COLOURS + 60), 32u);
  EXPECT_EQ(get_f32(info + SIC_LIGHTS), 1.0f);
  EXPECT_EQ(get_f32(info + SIC_LIGHTS + 20), 1.0f);
  EXPECT_EQ(get_f32(info + SIC_LIGHTS + 40), 1.0f);
  EXPECT_EQ(get_f32(info + SIC_LIGHTS + 48), 0.0f);
  EXPECT_EQ(get_f32(info + SIC_LIGHTS + 80), 1.0f);
  EXPECT_EQ(get_f32(info + SIC_LIGHTS + 88), 1.0f);
  EXPECT_EQ(get_f32(info + SIC_LIGHTS + 96), 0.75f);
  EXPECT_EQ(get_f32(info + SIC_LIGHTS + 108), 0.0f);
  EXPECT_EQ(title_code(0), 0x8273u);
  EXPECT_EQ(title_code(2), 0x8251u);
  const auto lines = log_lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3], "save start");
  EXPECT_EQ(lines.back(), "dir VARDIR title Ti / 2");
}

}  // namespace save_startup_test
}  // namespace game_state_test
