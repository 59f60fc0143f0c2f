// Set-up of the data-pack tests: the run-time's real IOP side and file service with a data root
// in the scratch directory (the fixture of the IOP client tests), the game's texts that pack
// loading reads, and an application object whose per-frame service sends the command batch and
// lets the IOP's answers in; pack files are built with the test support's builder.
#pragma once
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "guest/script/script.h"
#include "tests/guest/system/iop_test_support.h"
#include "tests/support/level_files.h"

namespace data_pack_test {

using namespace iop_system_test;

constexpr u32 WORD_A = 0x3834e8, WORD_B = 0x3834f0;
constexpr u32 MAGIC_A = test::PACK_MAGIC_A, MAGIC_B = test::PACK_MAGIC_B;  // "PACK", "PK01"
constexpr u32 APP = 0x5f0000, APP_VTABLE = 0x5f0100, APP_SERVICE = 0x0f0300;
constexpr u32 PACK_POINTER = 0x201100, NAME = 0x201200;
constexpr u32 STATUS = 0x399300;

// Entries.
constexpr u32 SELECT_RECORD = 0x24f8d0, CLEAR_AND_MARK = 0x24f900, START_AND_POLL = 0x24f910;
constexpr u32 CHECK_MAGIC0 = 0x24fd80, CHECK_MAGIC4 = 0x24fda0, CHECK_VERSION = 0x24fdc0;
constexpr u32 PACK_RELOCATE = 0x24fc90, HAS_FILES = 0x24fde0, HAS_FILES_2 = 0x19d1a0;
constexpr u32 LOAD_FILES = 0x24fdf0, FIND_ENTRY = 0x24fd40, DEREF_FIELD16 = 0x24fb90;
constexpr u32 ENTRY_WORD4 = 0x24fbb0, ENTRY_WORD8 = 0x24fc00, ENTRY_WORD12 = 0x24fc50;
constexpr u32 LIBRARY_HOOK = 0x24f4d0;

// The log formats of pack loading, planted with texts of our own.
struct Text {
  u32 address;
  const char* text;
};
inline constexpr Text PACK_TEXTS[] = {
    {0x3834f8, "B"},
    {0x383500, "A"},
    {0x383510, "load %s\n"},
    {0x383530, "optional %s missing\n"},
    {0x383550, "%s missing\n"},
    {0x383580, "%s too small %d\n"},
    {0x3835c0, "%s failed %d\n"},
    {0x3835f0, "magic a\n"},
    {0x383620, "magic b\n"},
    {0x383650, "version want %d got %d\n"},
    {0x3836c0, "%s files failed\n"},
    {0x3836e8, "loaded\n"},
    {0x3836f0, "no room %.7f %.7f\n"},
    {0x383730, "file %s missing\n"},
    {0x383760, "file %s failed\n"},
    {0x383788, "some files missing\n"},
};

// Packs are built by the level files' builder of the test support.
using test::build_pack;
using test::PackDesc;
using test::PackDirEntry;
using test::PackFileEntry;
using test::PackLayout;

class DataPackTest : public IopSystemTest {
 protected:
  void SetUp() override {
    IopSystemTest::SetUp();
    link_up();
    for (const Text& t : PACK_TEXTS) put_string(t.address, t.text);
    put_u32(WORD_A, MAGIC_A);
    put_u32(WORD_B, MAGIC_B);
    put_u32(guest::APP_OBJECT, APP);
    put_u32(APP, APP_VTABLE);
    put_u32(APP_VTABLE + 36, APP_SERVICE);
    // The application's per-frame service: the batch goes to the IOP and its answers come in,
    // or a status forced on every slot in use.
    on_call(APP_SERVICE, [this](GuestContext& c) {
      ++frames;
      EXPECT_EQ(reg_u32(c, R_A0), APP);
      if (forced_status != 0) {
        for (u32 k = 0; k < 8; ++k)
          if (get_u8(slot_at(k) + SL_FREE) == 0) put_u32(slot_at(k) + SL_STATUS, forced_status);
        return;
      }
      guest::iopcmd_flush(c);
      settle();
    });
  }

  // Writes the pack file and loads it into `buffer`.
  u32 load(const std::string& file, const PackLayout& pack, u32 buffer, u32 capacity,
           u32 optional = 0) {
    make_file(file, pack.bytes);
    return start(file, buffer, capacity, optional);
  }
  u32 start(const std::string& file, u32 buffer, u32 capacity, u32 optional = 0) {
    call<void>(CLEAR_AND_MARK, PACK_POINTER);
    guest::log_clear(ctx);
    put_string(NAME, file);
    testing::internal::CaptureStderr();
    const u32 r = call<u32>(START_AND_POLL, PACK_POINTER, capacity, buffer, NAME, optional);
    diag = testing::internal::GetCapturedStderr();
    return r;
  }
  bool progress_shown() { return (get_u8(system_test::LOG_FLAGS) & 4) != 0; }

  int frames = 0;
  u32 forced_status = 0;
  std::string diag;
};

}  // namespace data_pack_test
