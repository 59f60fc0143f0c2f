// The level of texts (level_texts.h) loaded, played, left and loaded again: each of its records
// is read in play. The play phase's messages are bank 3's strings; the caption holds bank 6's
// string and the frames lay it out in font 0, the font made of the level's font file, which
// every font slot holds; banks 4 to 7 hold their files' blocks; the save flow holds the save data.
// Left, the level leaves no font slot or bank naming its memory.
#include <string>
#include <vector>

#include "guest/front_end/front_end.h"
#include "guest/game_state/game_state.h"
#include "guest/math/math.h"
#include "guest/startup/startup.h"
#include "guest/text_ui/text_ui.h"
#include "guest/world/world.h"
#include "tests/guest/startup/level_texts.h"

namespace level_texts {
namespace {

namespace gs = guest::startup;

class LevelTextsTest : public LevelTexts {
 protected:
  // The address of the UTF-16 string `id` of the block `block` holds (0 when none).
  u32 string_of(u32 block, u32 id) {
    const u32 last = get_u32(block + guest::SB_LAST);
    for (u32 i = 0; i <= last && i < 16; ++i) {
      const u32 e = block + guest::SB_ENTRIES + guest::SB_ID_BYTES * i;
      if (get_u32(e) == id) return block + get_u32(e + guest::SB_ID_OFFSET);
    }
    return 0;
  }
  std::u16string text_at(u32 at) {
    std::u16string s;
    for (u32 a = at; get_u16(a) != 0 && s.size() < 64; a += 2) s += char16_t(get_u16(a));
    return s;
  }
  // The block bank `bank` holds in variant 0.
  u32 bank_block(u32 bank) {
    return get_u32(get_u32(guest::UI_BANK_TABLE) + guest::UI_BANK_BYTES * bank);
  }

  void check_played() {
    using namespace guest;
    // The level's banks hold their files' blocks.
    const u32 bank3 = get_u32(record(20, 4, 1006) + gs::RES_DATA),
              bank6 = get_u32(record(1, 0, 1006) + gs::RES_DATA),
              bank7 = get_u32(record(1, 0, 1009) + gs::RES_DATA);
    ASSERT_NE(bank3, 0u);
    ASSERT_NE(bank6, 0u);
    ASSERT_NE(bank7, 0u);
    for (u32 b : {3u, 4u, 5u}) EXPECT_EQ(bank_block(b), bank3) << "bank " << b;
    EXPECT_EQ(bank_block(6), bank6);
    EXPECT_EQ(bank_block(7), bank7);
    // The play phase's messages.
    const u32 messages[3] = {gs::G_MSG_1, gs::G_MSG_2, gs::G_MSG_3};
    for (u32 i = 0; i < 3; ++i) {
      const u32 text = get_u32(messages[i] + gs::MSG_TEXT);
      EXPECT_EQ(text, string_of(bank3, MESSAGE_IDS[i])) << "message " << i;
      EXPECT_EQ(text_at(text), MESSAGE_TEXTS[i]);
    }
    // The fonts: one font, made of the level's font file, in every slot.
    const u32 font = get_u32(record(21, 1, 6005) + gs::RES_DATA);
    ASSERT_NE(font, 0u);
    for (s32 n = 0; n < 4; ++n) EXPECT_EQ(text_font_in_slot(n), font) << "slot " << n;
    EXPECT_EQ(text_char_advance(ctx, 0, GLYPH), s32(GLYPH_ADVANCE));
    // The caption: bank 6's string, laid out by the last frame's draw in font 0, one line as
    // wide as its glyphs.
    const u32 caption = string_of(bank6, CAPTION_STRING);
    ASSERT_NE(caption, 0u);
    EXPECT_EQ(text_at(caption), CAPTION_TEXT);
    const u32 slot = gs::STEXT_TABLE + gs::STEXT_SLOTS;
    EXPECT_EQ(get_u32(slot + gs::ST_TEXT), caption);
    EXPECT_EQ(get_u32(slot + gs::ST_MODE), gs::ST_SHOWN);
    ASSERT_EQ(get_u32(TEXT_STATE + TLS_LINE_COUNT), 1u);
    EXPECT_EQ(get_u32(text_line(TEXT_STATE, 0) + TL_START), caption);
    EXPECT_EQ(get_u32(text_line(TEXT_STATE, 0) + TL_WIDTH),
              GLYPH_ADVANCE * u32(CAPTION_TEXT.size()));
    // The save flow holds the save data, all of its bytes.
    const u32 save = record(25, 1, 30);
    ASSERT_NE(save, 0u);
    EXPECT_EQ(get_u32(SMC_ICON_BLOCK), get_u32(save + 24));
    EXPECT_EQ(get_u32(SMC_ICON_SIZE), SAVE_BYTES);
  }
};

TEST_F(LevelTextsTest, EachRecordIsReadInPlayAndAgainAfterTheLevelIsLeft) {
  boot();
  make_play_phase();
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "the first load" : "loaded again");
    enter_level();
    ASSERT_EQ(get_u32(guest::WORLD_STATE + guest::WS_STATE), 1u) << "the level loaded";
    played();
    check_played();
    leave_level();
    // The level left, its fonts and banks lie in memory the heap has taken back: no slot and no
    // bank names them.
    for (s32 n = 0; n < 4; ++n) EXPECT_EQ(guest::text_font_in_slot(n), 0u) << "font slot " << n << ", left";
    for (u32 b = 3; b <= 7; ++b) EXPECT_EQ(bank_block(b), 0u) << "bank " << b << ", left";
  }
}

// The frame's late text draws (the captions' pass in font 0, the subtitle in font 3: the level's
// one font in both slots) each end the use of their font they began: after every frame the
// font's use count is 0 again, never below it, with the caption alone and with a voice's subtitle
// on too (the player's subtitle option on, a voice started as the sound system tells it).
TEST_F(LevelTextsTest, TheFrameTextDrawsEndTheFontUsesTheyBegin) {
  using namespace guest;
  for (const bool subtitle : {false, true}) {
    SCOPED_TRACE(subtitle ? "the caption and a subtitle" : "the caption");
    boot();
    make_play_phase();
    enter_level();
    const u32 font = get_u32(record(21, 1, 6005) + gs::RES_DATA);
    ASSERT_NE(font, 0u);
    ASSERT_EQ(text_font_in_slot(3), font);
    if (subtitle) {
      state_set_b8c(ctx, gs::G_GAME_STATE, 1);
      GuestFrame frame(ctx, 16);
      put_string(frame.at(0), "VOICE1A.VAG");
      game_subtitle_voice_event(ctx, 0, frame.at(0));
    }
    testing::internal::CaptureStderr();
    for (int f = 0; f < 10; ++f) {
      ASSERT_TRUE(frames(1));
      EXPECT_EQ(s32(get_u32(font + FONT_USES)), 0) << "after frame " << f;
    }
    const std::string lines = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines_with(lines, "[text]"), 0u) << lines;
    // The frames drew: the last text laid out is the subtitle, else the caption.
    ASSERT_EQ(get_u32(TEXT_STATE + TLS_LINE_COUNT), 1u);
    const u32 caption = get_u32(gs::STEXT_TABLE + gs::STEXT_SLOTS + gs::ST_TEXT);
    EXPECT_EQ(get_u32(text_line(TEXT_STATE, 0) + TL_START), subtitle ? gs::SUBTITLE_TEXT : caption);
    leave_level();
    restart();
  }
}

}  // namespace
}  // namespace level_texts
