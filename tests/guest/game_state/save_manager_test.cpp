// The memory-card save manager against the run-time's real card server: whole sequences stepped
// as the menus step them, and each wait state's handling of the library's results.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "guest/platform/iop_clients.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"
#include "tests/guest/game_state/game_state_fixture.h"
#include "tests/support/iop_world.h"

namespace game_state_test {
namespace save_manager_test {

constexpr u32 DATA = WORK, ICON = WORK + 0x4000, LOADED = WORK + 0x8000;

class SaveManager : public GameStateTest, public test::IopWorld {
 protected:
  void SetUp() override {
    GameStateTest::SetUp();
    iop_world_start();
    plant_card_manager();
  }
  void TearDown() override {
    iop_world_stop();
    GameStateTest::TearDown();
  }
  // Steps the manager until it is idle again; the number of steps.
  int run() {
    int steps = 0;
    do {
      call<void>(0x1d6610);
      if (++steps > 500) {
        ADD_FAILURE() << "the manager never became idle, state " << get_u32(SMC_STATE);
        break;
      }
    } while (call<u32>(0x1d76d0) == 0);
    return steps;
  }
  void start(u32 state, u32 port, const std::string& path, u32 buffer, u32 size) {
    put_u32(SMC_PORT, port);
    put_string(SAVE_DATA_PATH, path);
    put_u32(SMC_BUFFER, buffer);
    put_u32(SMC_SIZE, size);
    put_u32(SMC_STATE, state);
  }
  static std::string host_file(const std::string& name) {
    std::ifstream f(std::filesystem::path("memcard") / "mc0" / "GAMESAVE" / name,
                    std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  u32 record(u32 port) { return MC_PORT_RECORDS + MCP_BYTES * port; }
};

TEST_F(SaveManager, SaveWritesTheFourFilesAndLoadReadsTheDataBack) {
  ASSERT_EQ(mc_init(ctx), 0);
  std::string data(3000, '\0'), icon(700, '\0'), info(SAVE_ICON_INFO_BYTES, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7 + 1);
  for (size_t i = 0; i < icon.size(); ++i) icon[i] = char(i * 3 + 2);
  for (size_t i = 0; i < info.size(); ++i) info[i] = char(i + 5);
  put_bytes(DATA, std::vector<u8>(data.begin(), data.end()));
  put_bytes(ICON, std::vector<u8>(icon.begin(), icon.end()));
  put_bytes(SAVE_ICON_INFO, std::vector<u8>(info.begin(), info.end()));
  call<void>(0x1d65d0, u32(icon.size()), ICON);  // as the loads hand on the save data's words
  put_u32(SMC_RESULT, 77);

  start(SMC_SAVE, 0, "/GAMESAVE/DATA", DATA, u32(data.size()));
  run();
  EXPECT_EQ(call<s32>(0x1d76e0), SMC_OK);
  EXPECT_EQ(host_file("DATA"), data);
  EXPECT_EQ(host_file("icon.sys"), info);
  EXPECT_EQ(host_file("icon.ico"), icon);
  EXPECT_EQ(host_file("EMPTY"), "");

  // A second save finds the directory there (-4) and goes on.
  data[0] = 'Z';
  put_u8(DATA, 'Z');
  start(SMC_SAVE, 0, "/GAMESAVE/DATA", DATA, u32(data.size()));
  run();
  EXPECT_EQ(call<s32>(0x1d76e0), SMC_OK);
  EXPECT_EQ(host_file("DATA"), data);

  start(SMC_LOAD, 0, "/GAMESAVE/DATA", LOADED, u32(data.size()));
  run();
  EXPECT_EQ(call<s32>(0x1d76e0), SMC_OK);
  EXPECT_EQ(get_string(LOADED, 1), "Z");
  EXPECT_EQ(get_u8(LOADED + 2999), u8(data[2999]));

  put_u32(LOADED, 0x11223344);
  start(SMC_LOAD, 0, "/GAMESAVE/NONE", LOADED, 16);
  run();
  EXPECT_EQ(call<s32>(0x1d76e0), SMC_NOT_FOUND) << "a missing data file";
  EXPECT_EQ(get_u32(LOADED), 0x11223344u);
}

TEST_F(SaveManager, CardCheckFillsThePortRecordsAndListings) {
  ASSERT_EQ(mc_init(ctx), 0);
  put_u32(SMC_RESULT, 55);
  put_u32(SMC_COUNT0, 9);
  call<void>(0x1d65e0);
  EXPECT_EQ(get_u32(SMC_STATE), u32(SMC_CHECK));
  run();
  // Port 0: a formatted card without the save directory (listing fails with -4).
  EXPECT_EQ(call<s32>(0x1d76f0, 0), 0);
  EXPECT_EQ(call<u32>(0x1d7710, 0), 1u) << "a new card";
  EXPECT_EQ(call<s32>(0x1d7730, 0), 1);
  EXPECT_EQ(call<s32>(0x1d7780, 0), s32(get_u32(record(0) + MCP_FREE)));
  EXPECT_GT(call<s32>(0x1d7780, 0), 0);
  EXPECT_EQ(get_u32(SMC_COUNT0), 0u);
  put_string(WORK, "DATA");
  EXPECT_EQ(call<u32>(0x1d7a70, WORK, 0), 0u);
  // Port 1: no card.
  EXPECT_EQ(call<s32>(0x1d76f0, 1), s32(MCP_NO_CARD));
  EXPECT_EQ(call<u32>(0x1d7710, 1), 1u);
  EXPECT_EQ(call<s32>(0x1d7780, 1), 0);
  EXPECT_EQ(get_u32(SMC_RESULT), 55u) << "the check leaves the result code";

  // After a save the listing holds the save's files, and the same card is not new.
  start(SMC_SAVE, 0, "/GAMESAVE/DATA", DATA, 64);
  run();
  ASSERT_EQ(call<s32>(0x1d76e0), SMC_OK);
  call<void>(0x1d65e0);
  run();
  EXPECT_EQ(call<u32>(0x1d7710, 0), 0u);
  EXPECT_GE(get_u32(SMC_COUNT0), 3u);
  EXPECT_EQ(call<u32>(0x1d7a70, WORK, 0), 1u);
  put_string(WORK, "NOSUCH");
  EXPECT_EQ(call<u32>(0x1d7a70, WORK, 0), 0u);
}

TEST_F(SaveManager, RequestsStartOnlyWhenIdle) {
  call<void>(0x1d77c0, 0);
  EXPECT_EQ(get_u32(SMC_STATE), u32(SMC_FORMAT0));
  call<void>(0x1d65e0);
  call<void>(0x1d77c0, 1);
  EXPECT_EQ(get_u32(SMC_STATE), u32(SMC_FORMAT0)) << "a running sequence keeps its state";
  put_u32(SMC_STATE, SMC_IDLE);
  call<void>(0x1d77c0, 7);
  EXPECT_EQ(get_u32(SMC_STATE), u32(SMC_FORMAT1));
  // A state word outside the table does nothing; a table word that is no state's code is
  // entered as a function.
  put_u32(SMC_STATE, 50);
  call<void>(0x1d6610);
  EXPECT_EQ(get_u32(SMC_STATE), 50u);
  bool entered = false;
  on_call(0x2a0000, [&](GuestContext&) { entered = true; });
  put_u32(SMC_JUMP_TABLE + 4 * 5, 0x2a0000);
  put_u32(SMC_STATE, 5);
  call<void>(0x1d6610);
  EXPECT_TRUE(entered);
  // A table word naming another state's code runs that code.
  put_u32(SMC_JUMP_TABLE + 4 * 5, state_code(26));
  call<void>(0x1d6610);
  EXPECT_EQ(get_u32(SMC_STATE), SMC_IDLE);
}

// Before the card server starts every request finishes as "no card" (-10).
TEST_F(SaveManager, WithoutACardServerTheSequencesFail) {
  start(SMC_SAVE, 0, "/GAMESAVE/DATA", DATA, 16);
  run();
  EXPECT_EQ(call<s32>(0x1d76e0), SMC_FAILED);
  call<void>(0x1d77c0, 1);
  run();
  EXPECT_EQ(call<s32>(0x1d76e0), SMC_FORMAT_FAILED);
  EXPECT_EQ(get_u32(record(1) + MCP_STATUS), MCP_FORMATTING);
  call<void>(0x1d65e0);
  run();
  EXPECT_EQ(get_u32(record(0) + MCP_STATUS), MCP_NO_CARD);
  EXPECT_EQ(get_u32(record(1) + MCP_STATUS), MCP_NO_CARD);
}

// Each wait state's handling of a library result: with no request pending the poll reports
// "finished" and the planted result word stands.
struct Completion {
  u32 state;
  s32 r;
  s32 code;  // -1: the code is kept
  u32 next;
};
const Completion COMPLETIONS[] = {
    {1, 0, -1, 2},       {1, -4, -1, 2},      {1, -2, 5, 26},     {1, -3, 11, 26},
    {1, -9, 1, 26},      {3, 4, 0, 4},        {3, -2, 5, 26},     {3, -3, 6, 26},
    {3, -4, 7, 26},      {3, -5, 8, 26},      {3, -7, 1, 26},     {5, 0, -1, 18},
    {5, -2, 5, 26},      {5, -4, 9, 26},      {5, -5, 1, 26},     {19, 2, 0, 22},
    {23, 100, 0, 24},    {23, -2, 5, 26},     {23, -4, 9, 26},    {23, -5, 10, 31},
    {23, -3, 6, 31},     {23, -8, 1, 26},     {25, 0, -1, 6},     {25, -5, 9, 26},
    {25, -2, 5, 26},     {25, -1, 1, 26},     {9, -3, 6, 31},     {11, 0, -1, 12},
    {14, 3, 0, 13},      {15, 5, 0, 16},      {17, 0, -1, 26},    {17, -4, 9, 26},
    {28, 1, 0, 29},      {28, -2, 5, 49},     {28, -7, 14, 49},   {28, -4, 7, 49},
    {28, -5, 8, 49},     {28, -3, 1, 49},     {30, 10, 0, 31},    {30, -3, 6, 31},
    {30, -5, 10, 31},    {30, -2, 5, 49},     {30, -4, 9, 49},    {30, -6, 1, 49},
    {32, 0, -1, 49},     {32, -2, 5, 49},     {32, -4, 9, 49},    {32, -5, 16, 49},
    {42, 0, 0, 49},      {42, -1, 13, 49},    {44, 3, 13, 49},    {26, 0, -1, 49}};

TEST_F(SaveManager, WaitStatesActOnTheLibraryResult) {
  for (const Completion& k : COMPLETIONS) {
    put_u32(SMC_RESULT, 99);
    put_u32(SMC_FD, 0xffff);
    put_u32(SMC_LIB_RESULT, u32(k.r));
    put_u32(SMC_STATE, k.state);
    call<void>(0x1d6610);
    EXPECT_EQ(get_u32(SMC_STATE), k.next) << "state " << k.state << " r " << k.r;
    EXPECT_EQ(call<s32>(0x1d76e0), k.code < 0 ? 99 : k.code) << "state " << k.state << " r "
                                                             << k.r;
    const bool opened = k.r >= 0 && (k.state == 3 || k.state == 19 || k.state == 14 ||
                                     k.state == 28);
    EXPECT_EQ(get_u32(SMC_FD), opened ? u32(k.r) : 0xffffu) << "state " << k.state;
  }
}

// Info and listing completions of the card check, planted as the library reports them.
struct CheckCase {
  u32 state;
  s32 r;
  u32 type, format;  // planted in the port's record
  u32 status;
  u8 changed;
  u32 next;
};
const CheckCase CHECKS[] = {
    {46, -10, 2, 1, MCP_NO_CARD, 1, 47},    {46, 0, 1, 1, MCP_NO_CARD, 1, 47},
    {46, -1, 2, 1, MCP_FORMATTED, 1, 33},   {46, 0, 2, 1, MCP_FORMATTED, 0, 33},
    {46, -2, 2, 0, MCP_UNFORMATTED, 1, 47}, {48, 0, 2, 0, MCP_UNFORMATTED, 0, 49},
    {48, -1, 2, 5, MCP_FORMATTED, 1, 35},   {48, -11, 2, 5, MCP_NO_CARD, 1, 49}};
const CheckCase LISTINGS[] = {
    {34, -4, 2, 1, MCP_FORMATTED, 9, 47},   {34, -2, 2, 1, MCP_UNFORMATTED, 9, 47},
    {34, -2, 3, 1, MCP_NO_CARD, 9, 47},     {36, -5, 2, 1, MCP_NO_CARD, 9, 49},
    {36, 7, 2, 1, 1234, 9, 49}};

TEST_F(SaveManager, CardCheckCompletions) {
  for (const CheckCase& k : CHECKS) {
    const u32 rec = record(k.state == 46 ? 0 : 1);
    put_u32(rec + MCP_TYPE, k.type);
    put_u32(rec + MCP_FORMAT, k.format);
    put_u32(rec + MCP_STATUS, 1234);
    put_u8(rec + MCP_CHANGED, 9);
    put_u32(SMC_LIB_RESULT, u32(k.r));
    put_u32(SMC_STATE, k.state);
    call<void>(0x1d6610);
    EXPECT_EQ(get_u32(rec + MCP_STATUS), k.status) << k.state << " " << k.r;
    EXPECT_EQ(get_u8(rec + MCP_CHANGED), k.changed) << k.state << " " << k.r;
    EXPECT_EQ(get_u32(SMC_STATE), k.next) << k.state << " " << k.r;
  }
  for (const CheckCase& k : LISTINGS) {
    const u32 p = k.state == 34 ? 0 : 1, rec = record(p), count = p ? SMC_COUNT1 : SMC_COUNT0;
    put_u32(rec + MCP_TYPE, k.type);
    put_u32(rec + MCP_STATUS, 1234);
    put_u32(count, 55);
    put_u32(SMC_LIB_RESULT, u32(k.r));
    put_u32(SMC_STATE, k.state);
    call<void>(0x1d6610);
    EXPECT_EQ(get_u32(rec + MCP_STATUS), k.status) << k.state << " " << k.r;
    EXPECT_EQ(get_u32(count), k.r >= 0 ? u32(k.r) : 0u) << k.state << " " << k.r;
    EXPECT_EQ(get_u32(SMC_STATE), k.next);
  }
}

TEST_F(SaveManager, ListingSkipsTheDirectoryEntriesAndNamesStayInTheirField) {
  constexpr u32 OUT = WORK + 0x100, NAME = WORK + 0x200;
  const u32 counts[] = {0, 2, 3, 20};
  for (u32 n : counts) {
    put_u32(SMC_COUNT1, n);
    put_words(OUT, {7, 7});
    call<void>(0x1d7810, 5, OUT, OUT + 4);
    EXPECT_EQ(get_u32(OUT), n < 3 ? 0 : MC_LISTING1 + 128) << n;
    EXPECT_EQ(get_u32(OUT + 4), n < 3 ? 0 : n - 2) << n;
  }
  put_u32(record(0) + MCP_STATUS, 0);
  put_u32(SMC_COUNT0, 4);
  put_string(MC_LISTING0 + 32, "SAVE");  // the directory's own entry is skipped
  put_string(MC_LISTING0 + 128 + 32, "FIRST");
  for (u32 i = 0; i < 32; ++i) put_u8(MC_LISTING0 + 192 + 32 + i, 'A');  // no terminator
  put_string(MC_LISTING0 + 256 + 32, "X");
  put_string(NAME, "SAVE");
  EXPECT_EQ(call<u32>(0x1d7a70, NAME, 0), 0u);
  put_string(NAME, "FIRST");
  EXPECT_EQ(call<u32>(0x1d7a70, NAME, 0), 1u);
  put_string(NAME, std::string(32, 'A'));
  EXPECT_EQ(call<u32>(0x1d7a70, NAME, 0), 1u) << "a full-width name ends at its field";
  put_string(NAME, std::string(32, 'A') + "X");
  EXPECT_EQ(call<u32>(0x1d7a70, NAME, 0), 0u);
  put_u32(record(0) + MCP_STATUS, MCP_UNFORMATTED);
  put_string(NAME, "FIRST");
  EXPECT_EQ(call<u32>(0x1d7a70, NAME, 0), 0u) << "only a listed card";
  // A count beyond the table is walked no further than the table.
  put_u32(record(0) + MCP_STATUS, 0);
  put_u32(SMC_COUNT0, 0x7fffffff);
  put_string(MC_LISTING1 + 32, "BEYOND");
  put_string(NAME, "BEYOND");
  EXPECT_EQ(call<u32>(0x1d7a70, NAME, 0), 0u);
}

TEST_F(SaveManager, PortKindValueAndIconBlock) {
  const std::pair<u32, s32> kinds[] = {{2, 1}, {1, 0}, {3, 3}, {0, 3}, {9, 3}};
  for (auto [type, kind] : kinds) {
    put_u32(record(1) + MCP_TYPE, type);
    EXPECT_EQ(call<s32>(0x1d7730, 1), kind) << type;
  }
  put_u32(record(0) + MCP_FREE, 812);
  put_u32(record(0) + MCP_STATUS, MCP_UNFORMATTED);
  EXPECT_EQ(call<s32>(0x1d7780, 0), 812);
  put_u32(record(0) + MCP_STATUS, MCP_NO_CARD);
  EXPECT_EQ(call<s32>(0x1d7780, 0), 0);
  call<void>(0x1d65d0, 999, 0x123450);  // the size, then the block
  EXPECT_EQ(get_u32(SMC_ICON_BLOCK), 0x123450u);
  EXPECT_EQ(get_u32(SMC_ICON_SIZE), 999u);
}

// Ports 0 and 1 have a record; any other port (a menu's -1 for none) answers as a port without a
// card, one line: its status, changed byte, kind and room were read from the bytes around the two
// records (the data path before them, -1 and 0x7fffffff; whatever follows them, 2).
TEST_F(SaveManager, APortPastTheTwoAnswersAsOneWithoutACard) {
  for (u32 a = SAVE_DATA_PATH; a < MC_PORT_RECORDS + 4 * MCP_BYTES; a += 4) put_u32(a, 0);
  for (u32 port : {0u, 1u}) {  // both cards formatted, with room and a listing
    put_u32(record(port) + MCP_TYPE, 2);
    put_u32(record(port) + MCP_STATUS, MCP_FORMATTED);
    put_u32(record(port) + MCP_FREE, 900);
  }
  for (u32 port : {2u, 3u, u32(-1), 0x7fffffffu}) {
    SCOPED_TRACE(s32(port));
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    EXPECT_EQ(call<s32>(0x1d76f0, port), s32(MCP_NO_CARD));
    EXPECT_EQ(call<u32>(0x1d7710, port), 1u);
    EXPECT_EQ(call<s32>(0x1d7730, port), 3);
    EXPECT_EQ(call<s32>(0x1d7780, port), 0);
    put_string(WORK, "DATA");
    EXPECT_EQ(call<u32>(0x1d7a70, WORK, port), 0u);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("has no record"), std::string::npos) << err;
  }
  EXPECT_EQ(call<s32>(0x1d76f0, 1u), s32(MCP_FORMATTED));
  EXPECT_EQ(call<s32>(0x1d7780, 1u), 900);
}

// The icon block is the save-data resource's data, whose size the keyed directory notes as what
// the pack read: a size past those bytes is cut to them (one "[save]" line), and the save flow
// writes them and no more; a block at 0 (a resource without data) gives none.
TEST_F(SaveManager, TheIconBlockIsHeldToItsResourcesBytes) {
  ASSERT_EQ(mc_init(ctx), 0);
  std::vector<u8> icon(0x30), behind(0x400, 0xee);
  for (size_t i = 0; i < icon.size(); ++i) icon[i] = u8(i * 5 + 1);
  put_bytes(ICON, icon);
  put_bytes(ICON + u32(icon.size()), behind);
  guest::res_bytes_note(3, ICON, u32(icon.size()));
  testing::internal::CaptureStderr();
  call<void>(0x1d65d0, 0x100000u, ICON);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[save] icon block"), std::string::npos) << err;
  EXPECT_EQ(get_u32(SMC_ICON_BLOCK), ICON);
  EXPECT_EQ(get_u32(SMC_ICON_SIZE), 0x30u);
  start(SMC_SAVE, 0, "/GAMESAVE/DATA", DATA, 64);
  run();
  EXPECT_EQ(call<s32>(0x1d76e0), SMC_OK);
  EXPECT_EQ(host_file("icon.ico"), std::string(icon.begin(), icon.end()));
  call<void>(0x1d65d0, 0x40u, 0u);
  EXPECT_EQ(get_u32(SMC_ICON_BLOCK), 0u);
  EXPECT_EQ(get_u32(SMC_ICON_SIZE), 0u);
}

}  // namespace save_manager_test
}  // namespace game_state_test
