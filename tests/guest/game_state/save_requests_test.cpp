// Save and load requests: the memory card's sequences started with the request's port, path,
// buffer and size, or the file-I/O client's transfer done at once.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/guest/game_state/game_state_fixture.h"
#include "tests/support/iop_world.h"

namespace game_state_test {
namespace save_requests_test {

constexpr u32 WRITE = 0x1d7880, READ = 0x1d7920, PREPARE = 0x1d79f0;
constexpr u32 ENTRY = WORK, DATA = WORK + 0x100, LOADED = WORK + 0x1000;

class SaveRequests : public GameStateTest, public test::IopWorld {
 protected:
  void SetUp() override {
    GameStateTest::SetUp();
    iop_world_start();
    put_string(SAVE_DIR_NAME, "/GAMESAVE");
    put_string(SAVE_PATH_FORMAT, "%s/%s");
    put_string(SAVE_FIO_FORMAT, "host0:%s");
    put_string(SAVE_FIO_FORMAT_ALT, "host0:alt/%s");
    put_string(ENTRY, "SLOT1");
    put_u32(SMC_STATE, SMC_IDLE);
  }
  void TearDown() override {
    iop_world_stop();
    GameStateTest::TearDown();
  }
  std::string host_file(const std::string& rel) {
    std::ifstream f(root / rel, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  void expect_request(u32 port, const std::string& path, u32 buffer, u32 size) {
    EXPECT_EQ(get_u32(SMC_PORT), port);
    EXPECT_EQ(get_string(SAVE_DATA_PATH, 64), path);
    EXPECT_EQ(get_u32(SMC_BUFFER), buffer);
    EXPECT_EQ(get_u32(SMC_SIZE), size);
  }
};

TEST_F(SaveRequests, CardRequestsStartTheSequencesWithTheirParameters) {
  EXPECT_EQ(call<u32>(WRITE, 1, ENTRY, DATA, 300, 0x100), 1u) << "only t0's low byte counts";
  EXPECT_EQ(get_u32(SMC_STATE), u32(SMC_SAVE));
  expect_request(1, "/GAMESAVE/SLOT1", DATA, 300);

  // The manager runs: the load starts at once but keeps the previous parameters.
  put_string(ENTRY, "OTHER");
  EXPECT_EQ(call<u32>(READ, 0, ENTRY, LOADED, 16, 0), 1u);
  EXPECT_EQ(get_u32(SMC_STATE), u32(SMC_LOAD));
  expect_request(1, "/GAMESAVE/SLOT1", DATA, 300);

  put_u32(SMC_STATE, SMC_IDLE);
  EXPECT_EQ(call<u32>(READ, 0, ENTRY, LOADED, 16, 0), 1u);
  EXPECT_EQ(get_u32(SMC_STATE), u32(SMC_LOAD));
  expect_request(0, "/GAMESAVE/OTHER", LOADED, 16);

  // A path that would run past its 64 bytes is left empty; the port record after it is kept.
  put_u32(SMC_STATE, SMC_IDLE);
  put_u32(MC_PORT_RECORDS, 0x5a5a5a5a);
  put_string(ENTRY, std::string(60, 'N'));
  call<void>(PREPARE, 0, ENTRY, DATA, 8);
  EXPECT_EQ(get_string(SAVE_DATA_PATH, 64), "");
  EXPECT_EQ(get_u32(MC_PORT_RECORDS), 0x5a5a5a5au);
  EXPECT_EQ(get_u32(SMC_STATE), u32(SMC_IDLE)) << "preparing alone starts nothing";
}

TEST_F(SaveRequests, FileRequestsTransferAtOnce) {
  put_string(DATA, "saved bytes");
  put_u32(SMC_STATE, 7);
  EXPECT_EQ(call<u32>(WRITE, 0, ENTRY, DATA, 11, 1), 1u);
  EXPECT_EQ(host_file("SLOT1"), "saved bytes");
  EXPECT_EQ(get_u32(SMC_STATE), 7u) << "the file-I/O path leaves the card manager alone";

  EXPECT_EQ(call<u32>(READ, 0, ENTRY, LOADED, 5, 0x100), 1u) << "the whole register counts";
  EXPECT_EQ(get_string(LOADED, 5), "saved");

  // With the boot-media byte set, reads use the second format.
  put_u8(SAVE_BOOT_MEDIA_FLAG, 1);
  make_text_file("alt/SLOT1", "other");
  EXPECT_EQ(call<u32>(READ, 0, ENTRY, LOADED, 5, 1), 1u);
  EXPECT_EQ(get_string(LOADED, 5), "other");

  put_string(LOADED, "untouched");
  put_string(ENTRY, "MISSING");
  EXPECT_EQ(call<u32>(READ, 0, ENTRY, LOADED, 5, 1), 0u);
  EXPECT_EQ(get_string(LOADED), "untouched");
  put_string(ENTRY, std::string(200, 'L'));
  EXPECT_EQ(call<u32>(WRITE, 0, ENTRY, DATA, 11, 1), 0u) << "a path past the local buffer";
  EXPECT_EQ(get_u32(SMC_STATE), 7u);
}

}  // namespace save_requests_test
}  // namespace game_state_test
