// The start of a menu visit: the per-visit flags and the current profile entry every time, the
// menu data only while they are not loaded, and a data load that cannot take its window.
#include "guest/script/script.h"
#include "tests/guest/menus/menus_fixture.h"

namespace menus_test {
namespace load_test {

constexpr u32 LOAD = 0x2a9840, MARK_UNLOADED = 0x2a9930, LOAD_DATA = 0x2a99b0;
constexpr u32 PROFILE = 0x3aa354;
constexpr u32 VISIT_BYTES[] = {MENU_VISIT_MOVIE, MENU_VISIT_SAVED, MENU_VISIT_TALLIED,
                               MENU_VISIT_GAUGES, MENU_VISIT_SPARE};

using Load = MenusTest;

TEST_F(Load, ALoadedVisitOnlyClearsItsFlagsAndTakesTheEntry) {
  put_string(MENU_FMT_LOAD_BEGIN, "menu load\n");
  put_u8(MENU_SYSTEM + MSYS_LOADED, 1);
  for (u32 entry : {7u, 3u}) {
    for (u32 a : VISIT_BYTES) put_u8(a, 1);
    put_u32(PROFILE, entry);
    call<void>(LOAD);
    for (u32 a : VISIT_BYTES) EXPECT_EQ(get_u8(a), 0) << std::hex << a;
    EXPECT_EQ(get_u32(MENU_VISIT_ENTRY), entry);
    EXPECT_EQ(get_u8(MENU_SYSTEM + MSYS_LOADED), 1);
  }
  EXPECT_TRUE(log_lines().empty()) << "nothing loaded";
  call<void>(MARK_UNLOADED);
  EXPECT_EQ(get_u8(MENU_SYSTEM + MSYS_LOADED), 0);
}

// A heap without the 16 MiB window: the archives stay unloaded and nothing is built from them.
TEST_F(Load, DataLoadWithoutItsWindowStops) {
  put_string(MENU_FMT_LOAD_BEGIN, "menu load\n");
  put_string(MENU_FMT_LOAD_DONE, "menu done\n");
  put_u32(MENU_SYSTEM + MSYS_ARCHIVE_A, 0x1234);
  put_u32(MENU_SYSTEM + MSYS_ARCHIVE_B, 0x5678);
  put_u32(PACK_STATUS, 0);
  call<void>(LOAD_DATA, MENU_SYSTEM);
  EXPECT_EQ(get_u32(MENU_SYSTEM + MSYS_ARCHIVE_A), 0u);
  EXPECT_EQ(get_u32(MENU_SYSTEM + MSYS_ARCHIVE_B), 0u);
  EXPECT_EQ(get_u32(PACK_STATUS), 1u);
  EXPECT_EQ(log_lines(), std::vector<std::string>{"menu load"});
}

}  // namespace load_test
}  // namespace menus_test
