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

}  // namespace
