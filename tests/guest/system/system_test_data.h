// Guest data that the engine services read from the executable, planted for their tests, and
// the log ring's line slots as text.
#pragma once
#include <string>
#include <vector>

#include "tests/support/guest_fixture.h"

namespace system_test {

constexpr u32 LOG_RING = 0x3bdb50;
constexpr u32 LOG_FLAGS = LOG_RING, LOG_SEMA_ID = LOG_RING + 4, LOG_PAGE_TOP = LOG_RING + 12;
constexpr u32 LOG_TICK_CURRENT = LOG_RING + 16, LOG_OLDEST = LOG_RING + 20;
constexpr u32 LOG_CURRENT = LOG_RING + 24, LOG_COLUMN = LOG_RING + 28;
constexpr u32 LOG_VISIBLE = LOG_RING + 32, LOG_LINE_HEIGHT = LOG_RING + 40;
constexpr u32 LOG_PROGRESS = LOG_RING + 44, LOG_BLINK = LOG_RING + 48;
constexpr u32 LOG_TOP_MARGIN = LOG_RING + 52, LOG_BOTTOM_MARGIN = LOG_RING + 56;
constexpr u32 LOG_NESTING = LOG_RING + 60, LOG_SLOTS = LOG_RING + 64;

// Console library routines the services call by guest address.
constexpr u32 OS_INTC_ENABLE = 0x109e28, OS_INTR_DISABLE = 0x1133a0, OS_INTR_ENABLE = 0x1133f0;
constexpr u32 DRAW2D_FADE_RECT = 0x1bf8a0;

class SystemTest : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    plant_lexer_tables();
    put_words(0x373a90, {0x1c1af0, 0x1c1a6c, 0x1c1af0, 0x1c1aac, 0x1c1ae0, 0x1c1aec});  // fade
  }

  void plant_lexer_tables() {
    put_jump_table(0x373780, {0x1bb3a8, 0x1bb610, 0x1bb650, 0x1bb818, 0x1bb6e0, 0x1bb7a0, 0x1bb668,
                              0x1bb570});
    put_jump_table(0x373810, {0x1bb8a0, 0x1bb8b8, 0x1bb8d0, 0x1bb8e8, 0x1bb900, 0x1bb918});
    put_string(0x3737a0, "none");
    put_string(0x3737a8, "read");
    put_string(0x3737b0, "char");
    put_string(0x3737b8, "string");
    put_string(0x3737c0, "code 4");
    put_string(0x3737d0, "code 5");
    put_string(0x3737d8, "other");
    put_string(0x3737e0, " line ");
    put_string(0x3737f0, "%d");
    put_string(0x3737f8, " col ");
  }

  std::string log_line(u32 slot) { return get_string(LOG_SLOTS + 128 * slot, 128); }
};

}  // namespace system_test
