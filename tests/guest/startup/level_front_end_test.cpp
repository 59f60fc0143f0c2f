// The level entered after the front end (level_front_end.h), played, left and loaded again: the
// boot flow's banks hold its pack's blocks and its fonts are made, the card dialog's message for a
// full card is composed of the card bank's strings and bank 0's string 14; the menus' banks, fonts, tables and
// save data are theirs; then the level plays.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "guest/front_end/front_end.h"
#include "guest/front_end/game_modes.h"
#include "guest/menus/menus.h"
#include "guest/script/script.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/tables/tables.h"
#include "guest/text_ui/text_ui.h"
#include "guest/text_ui/widget.h"
#include "guest/world/world.h"
#include "runtime/host/diag.h"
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

// A front-end pack whose resource directory cannot be built: the boot flow's load ended the run,
// the menus' idled for ever. Each load now gives nothing, with one line: what the directory made
// goes and the files' memory goes back to the heap; the menus are left none of the boot flow's
// banks and fonts (whose memory the flow gave back as it left), as when their archive is
// missing; and the level plays after them.
TEST_F(LevelFrontEndTest, AFrontEndPackWhoseDirectoryCannotBeBuiltGivesItsLoadNothing) {
  using namespace guest;
  constexpr const char* BOOT_PACK = "BOOT/COMMON.PAK";
  constexpr const char* MENUS_PACK = "FE/MENUS.PAK";
  constexpr u32 LOAD_ALIGNMENT = 128;  // the most a block given back leaves behind it
  auto file = [this](const char* name) {
    std::ifstream in(root / name, std::ios::binary);
    return level_fixture::FileBytes{
        {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}};
  };
  const level_fixture::FileBytes packs[2] = {file(BOOT_PACK), file(MENUS_PACK)};
  // Where each pack holds its directory, found by its magic.
  u32 directory[2] = {};
  for (u32 p = 0; p < 2; ++p) {
    const std::vector<u8>& b = packs[p].bytes;
    const auto at = std::search(b.begin(), b.end(), std::begin("KEYT"), std::end("KEYT") - 1);
    ASSERT_NE(at, b.end()) << p;
    directory[p] = u32(at - b.begin());
  }
  struct Case {
    const char* what;
    bool menus;      // the menus' pack, else the boot flow's
    bool missing;    // the pack missing (the menus')
    bool item;       // the word is of the first record's first item, else of the header
    u32 word, value; // the word of the directory changed
  };
  const Case cases[] = {
      {"boot: no magic", false, false, false, 0, 0},
      {"boot: a negative record count", false, false, false, KIMAGE_COUNT, 0x80000000},
      {"boot: a record past the image", false, false, false, KIMAGE_RECORDS, 0xffffffff},
      {"boot: item data past the image", false, false, true, KITEM_DATA, 0x7fffffff},
      {"menus: no magic", true, false, false, 0, 0},
      {"menus: a negative record count", true, false, false, KIMAGE_COUNT, 0x80000000},
      {"menus: a record past the image", true, false, false, KIMAGE_RECORDS, 0xffffffff},
      {"menus: item data past the image", true, false, true, KITEM_DATA, 0x7fffffff},
      {"menus: the pack missing", true, true, false, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    restart();
    host::diag_limits_reset();
    const char* name = k.menus ? MENUS_PACK : BOOT_PACK;
    if (k.missing) {
      std::filesystem::remove(root / name);
    } else {
      level_fixture::FileBytes b = packs[k.menus];
      const u32 dir = directory[k.menus];
      const u32 base = k.item ? dir + b.r32(dir + KIMAGE_RECORDS) + KRECORD_ITEMS : dir;
      b.w32(base + k.word, k.value);
      make_file(name, b.bytes);
    }
    boot();
    testing::internal::CaptureStderr();
    make_play_phase();
    const std::string err = testing::internal::GetCapturedStderr();
    if (!k.menus) {
      EXPECT_EQ(boot_seen_.loaded, 0u) << "the boot flow's load";
      EXPECT_EQ(lines_with(err, "[boot]"), 1u) << err;
      EXPECT_EQ(lines_with(err, "[boot] the interface data's resource directory cannot be built: "
                                "the boot flow loads none of its strings, fonts or images"),
                1u)
          << err;
      EXPECT_LT(boot_seen_.heap_taken, LOAD_ALIGNMENT) << "the files' blocks given back";
      EXPECT_TRUE(boot_seen_.bank0.empty()) << "bank 0 holds no block";
      EXPECT_TRUE(boot_seen_.bank5.empty()) << "bank 5 holds no block";
      for (u32 n = 0; n < 2; ++n) EXPECT_EQ(boot_seen_.fonts[n], 0u) << "font " << n;
      // The menus load theirs all the same.
      for (u32 i = 0; i < 6; ++i) EXPECT_NE(menus_seen_.banks[i], 0u) << "menu bank " << i;
      for (u32 i = 0; i < 4; ++i) EXPECT_NE(menus_seen_.records[i], 0u) << "menu table " << i;
    } else {
      EXPECT_EQ(boot_seen_.loaded, 1u) << "the boot flow's load";
      EXPECT_EQ(lines_with(err, "[menu]"), k.missing ? 0u : 1u) << err;
      if (!k.missing) {
        EXPECT_EQ(lines_with(err, "[menu] the menu data's resource directory cannot be built: the "
                                  "menus load none of their strings, fonts, tables, save data or "
                                  "music"),
                  1u)
            << err;
        EXPECT_LT(menus_seen_.heap_taken, LOAD_ALIGNMENT) << "the archives' memory given back";
      }
      for (u32 i = 0; i < 6; ++i) EXPECT_EQ(menus_seen_.banks[i], 0u) << "menu bank " << i;
      for (u32 n = 0; n < 5; ++n) EXPECT_EQ(menus_seen_.fonts[n], 0u) << "menu font " << n;
      for (u32 i = 0; i < 4; ++i) EXPECT_EQ(menus_seen_.records[i], 0u) << "menu table " << i;
      EXPECT_EQ(menus_seen_.save_size, 0u);
    }
    EXPECT_EQ(lines_with(err, "[null]"), 0u) << err;
    EXPECT_EQ(lines_with(err, "[io]"), 0u) << err;
    // The level after them.
    enter_level();
    ASSERT_EQ(get_u32(guest::WORLD_STATE + guest::WS_STATE), 1u) << "the level loaded";
    played();
    leave_level();
  }
}

// A menus' pack whose directory cannot be built leaves the menus no archive; the level after
// them, and the next one, of whole files, find the menus' archive words as a fresh machine's
// front end left them: the menus' memory went back to the heap as the front end was left, so
// neither names any of it.
TEST_F(LevelFrontEndTest, TheLevelsAfterMenusWithoutAnArchiveFindTheArchiveWordsOfAFreshMachine) {
  using namespace guest;
  auto archives = [this] {
    return std::vector<u32>{get_u32(MENU_SYSTEM + MSYS_ARCHIVE_A),
                            get_u32(MENU_SYSTEM + MSYS_ARCHIVE_B)};
  };
  auto two_levels = [this] {
    enter_level();
    ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
    played();
    leave_level();
    enter_level();
    ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the next level loaded";
    played();
  };
  boot();
  make_play_phase();
  ASSERT_NE(menus_seen_.banks[0], 0u) << "the menus' load";
  two_levels();
  const std::vector<u32> fresh = archives();
  leave_level();

  restart();
  std::ifstream in(root / "FE/MENUS.PAK", std::ios::binary);
  level_fixture::FileBytes b{{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}};
  const auto at = std::search(b.bytes.begin(), b.bytes.end(), std::begin("KEYT"), std::end("KEYT") - 1);
  ASSERT_NE(at, b.bytes.end());
  b.w32(u32(at - b.bytes.begin()), 0);  // the directory's magic gone
  make_file("FE/MENUS.PAK", b.bytes);
  boot();
  make_play_phase();
  for (u32 i = 0; i < 6; ++i) ASSERT_EQ(menus_seen_.banks[i], 0u) << "menu bank " << i;
  two_levels();
  EXPECT_EQ(archives(), fresh);
  leave_level();
}

// After a region choice the boot flow leaves for itself (its memory goes back to the heap) and
// loads its data again. A second load that fails (its common file missing, or its directory not
// to be built) leaves the flow none of the first load's banks, fonts and region images: the
// first notice page, drawn once that memory is taken and written again, reads none of it, and
// nothing is read outside guest memory (once "[io] r16 5a5a5a64": the first load's font read from
// what was written over it).
TEST_F(LevelFrontEndTest, ABootLoadThatFailsAfterARegionChoiceLeavesTheFlowNoneOfTheFirst) {
  using namespace guest;
  constexpr u32 FLOW = 0x000d0000;  // below the program, where nothing of the game lives
  constexpr u32 HEAP_BOTTOM = 0x399a60;  // the heap's bottom pointer, a word of the executable's
  constexpr u8 WRITTEN = 0x5a;
  // The memory the flow's loads take from the heap: the card message and the two files' blocks.
  constexpr u32 FLOW_BYTES = BF_MESSAGE_BYTES + 2 * (BF_LOAD_BYTES + BF_LOAD_ALIGN);
  const struct {
    const char* what;
    bool missing;  // the common file missing, else its directory without its magic
  } cases[] = {{"the common file missing", true}, {"its directory not to be built", false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    restart();
    host::diag_limits_reset();
    boot();
    for (u32 a = FLOW; a < FLOW + BF_BYTES; a += 4) put_u32(a, 0);
    put_u32(FLOW + BF_MESSAGE, heap_alloc(ctx, BF_MESSAGE_BYTES));
    ASSERT_EQ(flow_load_data(ctx, FLOW), 1u) << "the region's first load";
    const u32 banks = get_u32(UI_BANK_TABLE);
    ASSERT_NE(banks, 0u);
    for (u32 bank : {0u, 5u}) ASSERT_NE(get_u32(banks + UI_BANK_BYTES * bank), 0u) << bank;
    for (s32 n = 0; n < 2; ++n) ASSERT_NE(text_font_in_slot(n), 0u) << "font " << n;
    // The region images as a load that finds them leaves them: words of the first load's
    // memory (this pack has no images).
    for (u32 i = 0; i < BF_IMAGE_COUNT; ++i)
      put_u32(FLOW + BF_IMAGES + 4 * i, text_font_in_slot(0));

    put_u32(FLOW + GMODE_NEXT, u32(GMODE_BOOT));
    flow_exit(ctx, FLOW);
    const u32 given_back = get_u32(HEAP_BOTTOM);
    if (k.missing) {
      std::filesystem::remove(root / "BOOT/COMMON.PAK");
    } else {
      std::ifstream in(root / "BOOT/COMMON.PAK", std::ios::binary);
      level_fixture::FileBytes b{{std::istreambuf_iterator<char>(in), {}}};
      const auto at = std::search(b.bytes.begin(), b.bytes.end(), std::begin("KEYT"),
                                  std::end("KEYT") - 1);
      ASSERT_NE(at, b.bytes.end());
      b.w32(u32(at - b.bytes.begin()), 0);
      make_file("BOOT/COMMON.PAK", b.bytes);
    }
    testing::internal::CaptureStderr();
    const test::IoWatch io;
    put_u32(FLOW + BF_MESSAGE, heap_alloc(ctx, BF_MESSAGE_BYTES));
    EXPECT_EQ(flow_load_data(ctx, FLOW), 0u) << "the second load";
    for (u32 bank : {0u, 5u}) EXPECT_EQ(get_u32(banks + UI_BANK_BYTES * bank), 0u) << "bank " << bank;
    for (s32 n = 0; n < 2; ++n) EXPECT_EQ(text_font_in_slot(n), 0u) << "font " << n;
    for (u32 i = 0; i < BF_IMAGE_COUNT; ++i)
      EXPECT_EQ(get_u32(FLOW + BF_IMAGES + 4 * i), 0u) << "region image " << i;
    EXPECT_EQ(get_u32(guest::startup::KEY_DIRS + 4 * BF_KEY_SLOT), 0u) << "the flow's directory";
    // The memory the first load held taken again and written over, then the first notice drawn.
    put_bytes(given_back, std::vector<u8>(FLOW_BYTES, WRITTEN));
    flow_enter_first_notice(ctx, FLOW);
    flow_first_notice_draw(ctx, FLOW);
    io.expect_none("the first notice over the memory taken again");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines_with(err, "[io]"), 0u) << err;
    EXPECT_EQ(lines_with(err, "[null]"), 0u) << err;
  }
}

// A file of the boot flow's load that is not read (missing, or not a pack) gives back the block
// the load took for it: without the common file the load keeps none, without the localised file
// (this machine has none) only the common file's.
TEST_F(LevelFrontEndTest, ABootFileThatIsNotReadGivesItsBlockBack) {
  using namespace guest;
  constexpr u32 LOAD_ALIGNMENT = 128;  // the most a block given back leaves behind it
  const struct {
    const char* what;
    const char* common;  // the common file's bytes: none (missing), else these
    u32 loaded;
    u32 most_kept;
  } cases[] = {{"the common file missing", nullptr, 0, LOAD_ALIGNMENT},
               {"the common file not a pack", "not a pack of the game's", 0, LOAD_ALIGNMENT},
               // the common file's block and the few records its directory takes
               {"the localised file missing", "", 1, BF_LOAD_BYTES + 4096}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    restart();
    host::diag_limits_reset();
    if (k.common == nullptr) {
      std::filesystem::remove(root / "BOOT/COMMON.PAK");
    } else if (*k.common != 0) {
      const std::string text = k.common;
      make_file("BOOT/COMMON.PAK", std::vector<u8>(text.begin(), text.end()));
    }
    boot();
    testing::internal::CaptureStderr();
    make_play_phase();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(boot_seen_.loaded, k.loaded);
    EXPECT_LT(boot_seen_.heap_taken, k.most_kept) << "the bytes of heap the load kept";
  }
}

// The boot flow's exit gives its memory back to the heap: none of its words names that memory
// after it (the files' handles, the card message), as the heap hands it out again to the next
// mode. (This pack has no region images.)
TEST_F(LevelFrontEndTest, TheBootFlowsExitLeavesItNoWordOfTheMemoryItGaveBack) {
  using namespace guest;
  constexpr u32 FLOW = 0x000d0000;
  boot();
  make_play_phase();  // the flow loads its data, takes its card message's block, leaves for the menus
  ASSERT_EQ(boot_seen_.loaded, 1u);
  EXPECT_EQ(get_u32(FLOW + BF_PACK_COMMON), 0u) << "the common file's handle";
  EXPECT_EQ(get_u32(FLOW + BF_PACK_LOCAL), 0u) << "the localised file's handle";
  EXPECT_EQ(get_u32(FLOW + BF_MESSAGE), 0u) << "the card message's block";
}

// The region menu's items name the loaded pack's strings: the exit that gives the pack back
// leaves the flow's widget no item (nor a caption or body) naming them.
TEST_F(LevelFrontEndTest, TheBootFlowsExitLeavesItsWidgetNoTextOfThePack) {
  using namespace guest;
  constexpr u32 FLOW = 0x000d0000;  // below the program, where nothing of the game lives
  boot();
  for (u32 a = FLOW; a < FLOW + BF_BYTES; a += 4) put_u32(a, 0);
  ASSERT_EQ(flow_load_data(ctx, FLOW), 1u);
  flow_build_region_menu(ctx, FLOW);
  const u32 widget = FLOW + BF_WIDGET;
  ASSERT_NE(get_u32(widget + W_HEAD), 0u) << "the region menu's items";
  ASSERT_NE(get_u32(widget_cell(widget, 0) + UI_TEXT), 0u) << "the first item's text";
  put_u32(FLOW + GMODE_NEXT, GMODE_BOOT);  // left for the boot flow again: no intro movies
  flow_exit(ctx, FLOW);
  EXPECT_EQ(get_u32(widget + W_HEAD), 0u) << "the widget's first item";
  EXPECT_EQ(get_u32(widget + W_COUNT), 0u) << "the widget's items";
  EXPECT_EQ(get_u32(widget + W_CAPTION), 0u) << "the widget's caption";
  EXPECT_EQ(get_u32(widget + W_BODY), 0u) << "the widget's body";
  for (u32 i = 0; i < WIDGET_CELLS; ++i)
    EXPECT_EQ(get_u32(widget_cell(widget, i) + UI_TEXT), 0u) << "item cell " << i << "'s text";
}

// The region images' {index, key} pairs are the game's data: a pair whose index is past the six
// image words writes none of the flow's words (once the word after the six, or the common file's
// handle for an index whose four times wraps to it): it is left out, with one line. The image no
// pair names then is none, not what the flow held before the load.
TEST_F(LevelFrontEndTest, ARegionImagePairPastTheSixWritesNoWordOfTheFlow) {
  using namespace guest;
  constexpr u32 FLOW = 0x000d0000, AFTER_IMAGES = BF_IMAGES + 4 * BF_IMAGE_COUNT;
  constexpr u32 KEPT = 0x5eed5eed;
  for (const u32 index : {BF_IMAGE_COUNT, 0x3ffffffeu, 0xffffffffu}) {
    SCOPED_TRACE(index);
    restart();
    host::diag_limits_reset();
    put_words(BF_IMAGE_PAIRS, {index, 100});
    boot();
    for (u32 a = FLOW; a < FLOW + BF_BYTES; a += 4) put_u32(a, 0);
    put_u32(FLOW + AFTER_IMAGES, KEPT);
    put_u32(FLOW + BF_IMAGES, KEPT);
    testing::internal::CaptureStderr();
    EXPECT_EQ(flow_load_data(ctx, FLOW), 1u);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(get_u32(FLOW + BF_PACK_COMMON), 0u) << "the common file's handle";
    EXPECT_EQ(get_u32(FLOW + AFTER_IMAGES), KEPT) << "the word after the six";
    EXPECT_EQ(get_u32(FLOW + BF_IMAGES), 0u) << "image 0, which no pair names";
    EXPECT_EQ(lines_with(err, "[boot] region image pair 0 names image " + std::to_string(index) +
                                  " of the six: left out"),
              1u)
        << err;
  }
}

}  // namespace
}  // namespace level_front_end
