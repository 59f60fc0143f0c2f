#include <gtest/gtest.h>

#include <fstream>

#include "runtime/host/paths.h"
#include "tests/support/guest_fixture.h"

namespace {

namespace fs = std::filesystem;

class GuestPaths : public testing::Test {
 protected:
  void SetUp() override {
    root = scratch.path() / "data";
    fs::create_directories(root / "Audio" / "music");
    std::ofstream(root / "Audio" / "music" / "Track01.seg") << "x";
    std::ofstream(root / "KTAX_590.47") << "x";
  }
  test::ScratchDir scratch;
  fs::path root;
};

TEST_F(GuestPaths, MapsBelowTheRootIgnoringCase) {
  struct Case {
    const char* guest;
    const char* host;  // relative to root
  } cases[] = {
      {"AUDIO\\MUSIC\\TRACK01.SEG", "Audio/music/Track01.seg"},
      {"audio/music/track01.seg", "Audio/music/Track01.seg"},
      {"AUDIO/MUSIC\\NEW.SEG", "Audio/music/NEW.SEG"},  // new files keep their name
      {".\\ktax_590.47", "KTAX_590.47"},
      {"AUDIO//MUSIC", "Audio/music"},
  };
  for (const Case& c : cases) {
    auto mapped = host::map_guest_path(root, c.guest);
    ASSERT_TRUE(mapped) << c.guest;
    EXPECT_EQ(*mapped, root / c.host) << c.guest;
  }
}

TEST_F(GuestPaths, RefusesNamesThatLeaveTheRoot) {
  const char* refused[] = {"..\\secret",      "AUDIO/../../etc/passwd", "/etc/passwd",
                           "\\WINDOWS\\X",    "C:\\autoexec.bat",       "cdrom0:\\A.BIN;1",
                           "",                "AUDIO\\..",              "."};
  for (const char* name : refused) EXPECT_FALSE(host::map_guest_path(root, name)) << name;
  EXPECT_FALSE(host::map_guest_path(root, std::string_view("A\0B", 3)));
}

// A link is followed only where it stays below the root: a file copied in as a link to
// elsewhere, a folder linked out, a link to nothing (which an open for writing would create),
// each refused; links that stay inside and a root that is itself a link are followed.
TEST_F(GuestPaths, LinksThatLeaveTheRootAreRefused) {
  const fs::path outside = scratch.path() / "outside";
  fs::create_directories(outside / "dir");
  std::ofstream(outside / "secret.dat") << "s";
  fs::create_symlink(outside / "secret.dat", root / "SAVE.DAT");
  fs::create_directory_symlink(outside / "dir", root / "Linked");
  fs::create_symlink(outside / "created.dat", root / "NEW.DAT");
  fs::create_symlink(root / "KTAX_590.47", root / "Alias.47");
  fs::create_directory_symlink("Audio", root / "Sound");
  fs::create_directory_symlink(root, scratch.path() / "root-link");
  struct Case {
    const char* guest;
    const char* host;  // relative to root; nullptr: refused
  } cases[] = {
      {"SAVE.DAT", nullptr},
      {"save.dat", nullptr},
      {"LINKED\\FILE.BIN", nullptr},
      {"Linked", nullptr},
      {"NEW.DAT", nullptr},
      {"ALIAS.47", "Alias.47"},
      {"SOUND\\MUSIC\\TRACK01.SEG", "Sound/music/Track01.seg"},
  };
  for (const Case& c : cases) {
    auto mapped = host::map_guest_path(root, c.guest);
    if (c.host == nullptr) {
      EXPECT_FALSE(mapped) << c.guest << " -> " << (mapped ? mapped->string() : "");
    } else {
      ASSERT_TRUE(mapped) << c.guest;
      EXPECT_EQ(*mapped, root / c.host) << c.guest;
    }
  }
  auto through_link = host::map_guest_path(scratch.path() / "root-link", "KTAX_590.47");
  ASSERT_TRUE(through_link);
  EXPECT_EQ(*through_link, scratch.path() / "root-link" / "KTAX_590.47");
  EXPECT_FALSE(fs::exists(outside / "created.dat"));
}

}  // namespace
