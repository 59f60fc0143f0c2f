// The level entered after the front end (level_front_end.h), played, left and loaded again: the
// boot flow's banks hold its pack's blocks and its fonts are made, the card dialog's message for a
// full card is composed of the card bank's strings and bank 0's string 14; the menus' banks, fonts, tables and
// save data are theirs; then the level plays.
#include <string>
#include <vector>

#include "guest/front_end/front_end.h"
#include "guest/startup/startup.h"
#include "guest/tables/tables.h"
#include "guest/world/world.h"
#include "tests/guest/startup/level_front_end.h"

namespace level_front_end {
namespace {

class LevelFrontEndTest : public LevelFrontEnd {
 protected:
  // The block's string `id`, as the file gives it.
  static std::u16string string_of(const std::vector<u8>& block, u32 id) {
    auto word = [&](u32 at) {
      u32 v;
      std::memcpy(&v, &block[at], 4);
      return v;
    };
    for (u32 i = 0; i <= word(guest::SB_LAST); ++i) {
      const u32 e = guest::SB_ENTRIES + guest::SB_ID_BYTES * i;
      if (word(e) != id) continue;
      std::u16string s;
      for (u32 a = word(e + guest::SB_ID_OFFSET); block[a] != 0 || block[a + 1] != 0; a += 2)
        s += char16_t(block[a] | block[a + 1] << 8);
      return s;
    }
    return u"?";
  }
};

TEST_F(LevelFrontEndTest, TheFrontEndsRecordsAreReadAndTheLevelPlaysAfterIt) {
  boot();
  make_play_phase();
  // The boot flow.
  EXPECT_NE(boot_seen_.message, 0u) << "the card message's block";
  EXPECT_EQ(boot_seen_.loaded, 1u) << "the boot flow's load";
  EXPECT_EQ(boot_seen_.bank0, boot_bank0_) << "bank 0";
  EXPECT_EQ(boot_seen_.bank5, boot_bank5_) << "the card dialog's bank 5";
  for (u32 n = 0; n < 2; ++n) EXPECT_NE(boot_seen_.fonts[n], 0u) << "font " << n;
  // The card in port 0 is full: the message says so (string 2), asks for the blocks the save
  // needs and ends with string 5.
  const std::u16string& m = boot_seen_.card_message;
  const std::u16string start = string_of(boot_bank5_, 2) + u" " + string_of(boot_bank0_, 14) + u" ";
  ASSERT_GE(m.size(), start.size() + CARD_STRINGS[5].size()) << std::string(m.begin(), m.end());
  EXPECT_EQ(m.substr(0, start.size()), start);
  EXPECT_EQ(m.substr(m.size() - CARD_STRINGS[5].size()), CARD_STRINGS[5]);
  // The menus.
  for (u32 i = 0; i < 6; ++i) EXPECT_NE(menus_seen_.banks[i], 0u) << "menu bank " << i;
  EXPECT_EQ(menus_seen_.banks[0], menus_seen_.banks[5]) << "one block for every bank";
  for (u32 n = 0; n < 5; ++n) EXPECT_NE(menus_seen_.fonts[n], 0u) << "menu font " << n;
  for (u32 i = 0; i < 4; ++i) EXPECT_NE(menus_seen_.records[i], 0u) << "menu table " << i;
  EXPECT_EQ(menus_seen_.save_size, 32u);
  // The level after them, twice.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "the first load" : "loaded again");
    enter_level();
    ASSERT_EQ(get_u32(guest::WORLD_STATE + guest::WS_STATE), 1u) << "the level loaded";
    played();
    leave_level();
  }
}

}  // namespace
}  // namespace level_front_end
