// Voice subtitles: the key made from a voice file's name, the text kept from string bank 7 (its
// names planted as game data), the count of playing voices and the overlay draw.
#include "guest/sound/sound.h"
#include "tests/guest/startup/overlays_test.h"

namespace overlays_test {
namespace subtitle_cases {

constexpr u32 NAME = 0x520000, TEXTS = 0x530000;

class Subtitles : public OverlayTest {
 protected:
  void start(const std::string& name) {
    put_string(NAME, name);
    call<void>(SUBTITLE_EVENT, 0u, NAME);
  }
  s32 count() { return s32(get_u32(SUBTITLE_COUNT)); }
  std::u16string kept() { return get_u16string(SUBTITLE_TEXT); }
};

TEST_F(Subtitles, InitInstallsTheVoiceCallbackAndClearsTheCount) {
  put_u32(SUBTITLE_COUNT, 5);
  call<void>(SUBTITLES_INIT);
  EXPECT_EQ(get_u32(guest::SOUND_MANAGER + guest::SM_END_CALLBACK), SUBTITLE_EVENT);
  EXPECT_EQ(count(), 0);
}

// The key is the name part after the last '\' up to the first '.' after it, without its last
// character.
TEST_F(Subtitles, KeysFromFileNames) {
  struct Row {
    const char* name;
    const char* key;
  } rows[] = {
      {"VOICE\\INTRO01.VAG", "INTRO0"},
      {"INTRO01", "INTRO0"},             // no '\', no '.': the whole name
      {"ABCDEFGH.VAG", "ABCDEFG"},       // eight characters give their first seven
      {"a\\b.c\\dir\\ab.cd.ef", "a"},    // the first '.' after the last '\'
      {"cd0:\\VO\\X.VAG", ""},           // one character: an empty key
      {"VO\\", ""},                      // nothing after the '\'
      {"", ""},
      {".VAG", ""},
      {"VO\\ABCDEFGHIJ.VAG", "ABCDEFGH"},            // longer parts: their first eight
      {"VO\\ABCDEFGHIJKLMNOPQRSTUV.VAG", "ABCDEFGH"},
  };
  // bank 7 names each key's text after the key (sorted as the lookup compares them)
  const std::vector<std::string> names = {"", "a", "ABCDEFG", "ABCDEFGH", "INTRO0"};
  std::vector<std::pair<std::string, u32>> entries;
  for (u32 i = 0; i < names.size(); ++i) {
    put_u16string(TEXTS + 0x40 * i, u"key " + std::u16string(names[i].begin(), names[i].end()));
    entries.push_back({names[i], TEXTS + 0x40 * i});
  }
  name_bank(7, entries);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    put_u16string(SUBTITLE_TEXT, u"none");
    // the caller's stack area above the key's frame stays as it was
    const u32 sp = reg_u32(ctx, R_SP);
    for (u32 k = 0; k < 32; k += 4) put_u32(sp + k, 0x5a5a5a5a);
    start(r.name);
    const std::string key = r.key;
    EXPECT_EQ(kept(), u"key " + std::u16string(key.begin(), key.end()));
    for (u32 k = 0; k < 32; k += 4) EXPECT_EQ(get_u32(sp + k), 0x5a5a5a5au);
  }
}

TEST_F(Subtitles, TextsAreKeptWithoutALeadingAtSign) {
  put_u16string(TEXTS, u"Hello");
  put_u16string(TEXTS + 0x100, u"@Aside");
  name_bank(7, {{"LINE0", TEXTS}, {"LINE1", TEXTS + 0x100}});
  put_u8(SUBTITLE_AT_SIGN, 7);
  start("VO\\LINE01.VAG");
  EXPECT_EQ(get_u8(SUBTITLE_AT_SIGN), 0);
  EXPECT_EQ(kept(), u"Hello");
  start("VO\\LINE11.VAG");
  EXPECT_EQ(get_u8(SUBTITLE_AT_SIGN), 1);
  EXPECT_EQ(kept(), u"Aside");
  // no text for the key: nothing copied, the flag left, the voice still counted
  start("VO\\NONE1.VAG");
  EXPECT_EQ(get_u8(SUBTITLE_AT_SIGN), 1);
  EXPECT_EQ(kept(), u"Aside");
  EXPECT_EQ(count(), 3);
}

// The buffer holds 127 units and the terminator; a longer text is cut there rather than run
// into the flag byte and the object after it.
TEST_F(Subtitles, LongTextsAreCutToTheBuffer) {
  const std::u16string fits(127, u'x'), too_long(300, u'y');
  put_u16string(TEXTS, fits);
  put_u16string(TEXTS + 0x1000, u"@" + too_long);
  name_bank(7, {{"FIT", TEXTS}, {"LONG", TEXTS + 0x1000}});
  start("FITS");
  EXPECT_EQ(kept(), fits);
  put_words(SUBTITLE_AT_SIGN, {0xa5a5a5a5, 0xa5a5a5a5});
  start("LONGX");
  EXPECT_EQ(get_u16string(SUBTITLE_TEXT), too_long.substr(0, 127));
  EXPECT_EQ(get_u8(SUBTITLE_AT_SIGN), 1);
  EXPECT_EQ(get_u8(SUBTITLE_AT_SIGN + 1), 0xa5);
  EXPECT_EQ(get_u32(SUBTITLE_AT_SIGN + 4), 0xa5a5a5a5u);
}

TEST_F(Subtitles, StartsAndEndsCountTheVoices) {
  put_u16string(TEXTS, u"Quote");
  name_bank(7, {{"Q", TEXTS}});
  put_string(NAME, "Q1");
  put_u16string(SUBTITLE_TEXT, u"none");
  put_u32(SUBTITLE_COUNT, 0);
  call<void>(SUBTITLE_EVENT, 1u, NAME);  // an end without a start
  EXPECT_EQ(count(), -1);
  call<void>(SUBTITLE_EVENT, 2u, NAME);  // other events: nothing
  EXPECT_EQ(count(), -1);
  EXPECT_EQ(kept(), u"none") << "no text looked up";
  start("A.VAG");
  start("B.VAG");
  EXPECT_EQ(count(), 1);
  call<void>(SUBTITLE_EVENT, 1u, NAME);
  EXPECT_EQ(count(), 0);
}

TEST_F(Subtitles, DrawnWhileVoicesPlayAndTheOptionIsOn) {
  put_u32(G_MARGIN_X, 32);
  put_u32(G_MARGIN_Y, 24);
  put_u32(G_SCREEN_W, 640);
  put_u32(G_SCREEN_H, 448);
  struct Row {
    u32 option;
    s32 count;
    bool draws;
  } rows[] = {{1, 1, true}, {1, -1, true}, {1, 0, false}, {0, 2, false}};
  put_u16string(SUBTITLE_TEXT, u"AA");
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "option " << r.option << " count " << r.count);
    subtitles(r.option != 0);
    put_u32(SUBTITLE_COUNT, u32(r.count));
    put_u8(OV_TS_FLAG_B, 9);
    put_u32(OV_TEXT_STATE + guest::TLS_FONT_SLOT, 0);
    put_u32(OV_TEXT_STATE + guest::TLS_LINE_COUNT, 0);
    call<void>(SUBTITLES_DRAW);
    if (!r.draws) {
      EXPECT_EQ(get_u32(OV_TEXT_STATE + guest::TLS_FONT_SLOT), 0u);
      EXPECT_TRUE(laid_out().empty());
      EXPECT_EQ(get_u8(OV_TS_FLAG_B), 9);
      continue;
    }
    // font 3, the text state set for the box inside the margins, the text laid out
    std::vector<u32> state;
    for (u32 k : {OV_TS_WORD0, OV_TS_WORD4, OV_TS_COLOUR_A, OV_TS_COLOUR_B, OV_TS_BOX_X,
                  OV_TS_BOX_Y, OV_TS_BOX_W, OV_TS_BOX_H, OV_TS_WORD52, OV_TS_WORD56})
      state.push_back(get_u32(OV_TEXT_STATE + k));
    state.push_back(get_u8(OV_TS_ALT_LAYOUT));
    EXPECT_EQ(state, (std::vector<u32>{0, 4, 0xffffffff, 0xff000000, 32, 24, 576, 400, 2, 1, 1}));
    EXPECT_EQ(get_u32(OV_TEXT_STATE + guest::TLS_FONT_SLOT), 3u);
    EXPECT_EQ(laid_out(), std::vector<u32>{SUBTITLE_TEXT});
    EXPECT_EQ(get_u8(OV_TS_FLAG_B), 0);
  }
}

}  // namespace subtitle_cases
}  // namespace overlays_test
