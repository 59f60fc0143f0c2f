// Fixture of the tests of the IOP command batch, the file-service client, the IOP link start-up,
// named variables and settings: the run-time's real IOP side (no mock servers), a data root in
// the scratch directory, and the executable's texts and tables that these routines read, planted
// at their guest addresses.
#pragma once
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "guest/system/system.h"
#include "runtime/core/state.h"
#include "runtime/dma_vif_vu/dmac.h"
#include "runtime/iop/kvfile.h"
#include "runtime/iop/sif.h"
#include "tests/guest/system/system_test_data.h"
#include "tests/support/iop_world.h"

namespace iop_system_test {

// IopCmdModule.
constexpr u32 IOPCMD = 0x3d4500;
constexpr u32 BATCH0 = 0x3d4600, BATCH1 = 0x3dc680, RESPONSE = 0x3e4700;
constexpr u32 UNCACHED = 0x30000000;
constexpr u32 CMD_TABLE = 0x3ec810, KVIOP_CLIENT = 0x3ec834, IOP_BATCH = 0x3ec85c;
constexpr u32 DMA_ID = 0x3ec860, BATCH_PTR = 0x3ec864, SEND_PTR = 0x3ec868, REPLY_PTR = 0x3ec86c;
constexpr u32 REPLY_WORD2 = 0x3ec870, MAX_COUNT = 0x3ec874, INDEX = 0x3ec878, SENT = 0x3ec87c;
constexpr u32 ACKED = 0x3ec880, HANDLERS = 0x3ec884, MSG_COUNT = 0x3ec890, MSG_SLOTS = 0x3ec894;
constexpr u32 RESPONSE_PTR = 0x3ec780;

// FileClient.
constexpr u32 FILE_BASE = 0x3c9080, FILE_REPLY = 0x3c9080, FILE_SEND = 0x3c9380;
constexpr u32 FILE_CLIENT = 0x3c9480, FILE_STREAMS = 0x3c9500, FILE_SLOTS = 0x3cd600;
constexpr u32 FILE_AUX = 0x3cdaa0, FILE_ROOT = 0x3cdd40, FILE_SECOND = 0x3cdda0;
constexpr u32 SLOTS_IN_USE = 0x3cde00, AUX_IN_USE = 0x3cde04, FILE_REPLY_PTR = 0x3cde08;
constexpr u32 FILE_SEND_PTR = 0x3cde0c, RATE_LIMIT = 0x3cde10, STATUS_WORDS = 0x3cde14;
constexpr u32 STATUS_TEXT = 0x3cde34, INFO_WORD1 = 0x3cde94, INFO_WORD2 = 0x3cdeac;
constexpr u32 INFO_TEXT = 0x3cdec4, SERIAL = 0x3ce104, RATE_SWITCH = 0x3ce106;
constexpr u32 TEXT_BUFFER = 0x3ce180, DVD_FLAG = 0x3991c8, REAL_CLOCK = 0x399960;
constexpr u32 RESPONSE_TABLE = 0x373930;

inline u32 stream_at(u32 j) { return FILE_STREAMS + 8320 * j; }
inline u32 slot_at(u32 k) { return FILE_SLOTS + 148 * k; }
inline u32 aux_at(u32 k) { return FILE_AUX + 112 * k; }
constexpr u32 FS_NAME = 8192, FS_POSITION = 8288, FS_FILL = 8292, FS_OFFSET = 8296,
              FS_STATUS = 8300, FS_HANDLE = 8304, FS_ID = 8308, FS_FREE = 8313, FS_EOF = 8314,
              FS_PUSHED = 8315;
constexpr u32 SL_KIND = 0, SL_STATUS = 4, SL_HANDLE = 8, SL_ID = 12, SL_POSTED = 16,
              SL_FINISHED = 20, SL_BYTES = 24, SL_LENGTH = 28, SL_EE = 32, SL_SIZE2 = 36,
              SL_IOP = 40, SL_OFFSET = 44, SL_NAME = 48, SL_FREE = 144, SL_FLAGS = 145,
              SL_HOLD = 146, SL_QUERY = 147;
constexpr u32 AX_HANDLE = 96, AX_ID = 100, AX_STATUS = 104, AX_FREE = 108;

// Named variables and settings.
constexpr u32 VARS = 0x3bb610, VARS_OPS = 0x394d10;
constexpr u32 SETTINGS = 0x3bac50, MODE_TABLE = 0x3734a0;

// Entry addresses.
constexpr u32 IOPCMD_INIT = 0x1d5790, TABLE_SET = 0x1d52f0, ALLOC = 0x1d5310;
constexpr u32 BATCH_SEND = 0x1d5840, WAIT_PREVIOUS = 0x1d59a0, FLUSH = 0x1d52b0;
constexpr u32 PRINT_MESSAGES = 0x1d5a80, RPC_CALL = 0x1d5540, RESPONSE_IRQ = 0x1d5610;
constexpr u32 PROCESS_RESPONSES = 0x1d53b0, MESSAGE_RESPONSE = 0x1d5460;
constexpr u32 FILE_OPEN = 0x1bc0b0, FILE_OPEN_SPLIT = 0x1bc290, READ_CHUNK = 0x1bc1b0;
constexpr u32 CMD6 = 0x1bc3c0, CMD7 = 0x1bc420, CMD10 = 0x1bcd50, CMD12 = 0x1bc050;
constexpr u32 REQUEST15 = 0x1bc480, SET_RATE = 0x1bc090, STATUS_TEXT_FN = 0x1bc630;
constexpr u32 STATUS_WORDS_FN = 0x1bc640, FILE_RECORD = 0x1bcdb0, SEND_NAME = 0x1bcde0;
constexpr u32 FILE_RESPONSE = 0x1bce90, SLOT_ALLOC = 0x1bd200, SLOT_FREE = 0x1bd280;
constexpr u32 AUX_FREE = 0x1bd2a0, SLOT_FIND = 0x1bd2c0, STREAM_FIND = 0x1bd300;
constexpr u32 AUX_FIND = 0x1bd340;
constexpr u32 SET_ROOT = 0x1bbbd0, STREAM_TABLE = 0x1bcda0, CD_INIT = 0x1bbc30;
constexpr u32 FILE_INIT = 0x1bbcc0, RPC_CHECK = 0x1bc750, RPC_QUERY = 0x1bd140;
constexpr u32 RPC_SET_ROOT = 0x1bd090, RPC_FN21 = 0x1bbde0, CALL_SYNC = 0x1bc660;
constexpr u32 READ_SYNC = 0x1bc980, STREAM_OPEN = 0x1bc800, STREAM_READ = 0x1bca90;
constexpr u32 STREAM_UNGET = 0x1bccf0, CLOSE_ALL = 0x1bbf00;
constexpr u32 LINK_RESET = 0x1d4f10, MODULE_LOAD = 0x1d5190, LINK_BIND = 0x1d5080;

// Scratch areas of the tests.
constexpr u32 TEXT = 0x200000, TEXT2 = 0x200400, WORDS = 0x201000, EE_DATA = 0x400000;

// The executable's texts and tables that the IOP link, the file-service client, named variables
// and settings read.
inline void plant_iop_texts(GuestContext& c) {
  auto put_string = [](u32 a, const std::string& text) {
    for (size_t i = 0; i <= text.size(); ++i) mem_store8(a + u32(i), i < text.size() ? u8(text[i]) : 0);
  };
  auto put_words = [](u32 a, std::initializer_list<u32> words) {
    for (u32 w : words) mem_store32(a, w), a += 4;
  };
  // IOP link start-up.
  put_string(0x3805a8, "cdrom0:\\");
  put_string(0x3805c0, "rom0:UDNL %sIOPRP.IMG");
  put_string(0x3805e0, "udnl %sIOPRP.IMG");
  put_string(0x380600, "reboot %s\n");
  put_string(0x380620, "done\n");
  put_string(0x380630, "sync\n");
  put_string(0x380650, "sif init\n");
  put_string(0x380670, "kviop refused\n");
  put_string(0x3806c0, "%s%s.IRX");
  put_string(0x3806d0, "%sM\\%s.IRX");
  put_string(0x3806e0, "module %s\n");
  put_string(0x3806f8, "iop: %s\n");
  put_string(0x380708, "err %s\n");
  // File-service client.
  put_string(0x373870, "cdrom0:\\");
  put_string(0x373880, "file cd init\n");
  put_string(0x373898, "ok\n");
  put_string(0x3738a0, "cdvd init\n");
  put_string(0x3738c0, "file init\n");
  put_string(0x3738e0, "host0:");
  put_string(0x3738e8, "FILE_TRACE");
  put_string(0x3738f8, "FILE_CHECK");
  put_string(0x373910, "close all\n");
  // Response codes 0..8 to their actions.
  put_words(RESPONSE_TABLE, {0x1bd078, 0x1bced4, 0x1bcf30, 0x1bcf10, 0x1bcf88, 0x1bcfd8, 0x1bd00c,
                            0x1bd038, 0x1bd058});
  // Named variables.
  put_string(0x373688, "ENGINE.CFG");
  put_string(0x373698, "%s");
  put_string(0x3736a0, "vars %s\n");
  put_string(0x3736c8, "vars missing\n");
  put_string(0x3736d8, "loaded\n");
  put_string(0x3736e0, "vars error %d:%d\n");
  put_words(VARS_OPS, {0, 0, 0, 0, 0x1b90a0, 0x1b90f0, 0x1b9160});
  guest::lex_construct(c, VARS);
  mem_store32(VARS, VARS_OPS);
  guest::sys_vars_reset(c);
  // Settings.
  put_string(0x3735f0, "MODE_A");
  put_string(0x373600, "MODE_B");
  put_string(0x373610, "MODE_C");
  put_string(0x373620, "modes %s %s %s\n");
  put_string(0x373660, "mode %s\n");
}

class IopSystemTest : public system_test::SystemTest, protected test::IopWorld {
 protected:
  void SetUp() override {
    SystemTest::SetUp();
    iop_world_start();
    plant_texts();
  }
  void TearDown() override {
    iop_world_stop();
    SystemTest::TearDown();
  }

  void plant_texts() { plant_iop_texts(ctx); }

  // The IOP link and the file-service client as the system start-up brings them up.
  void link_up() {
    put_string(TEXT, "cdrom0:\\");
    guest::iopcmd_file_set_root(ctx, TEXT);
    testing::internal::CaptureStderr();
    guest::iopcmd_file_cd_init(ctx);
    guest::iop_link_reset(ctx);
    guest::iop_link_bind(ctx);
    guest::iopcmd_file_init(ctx);
    link_log = testing::internal::GetCapturedStderr();
  }

  // One pass of the loop-budget hook: the event pump delivers at most one IOP packet.
  void pump() { guest_loop_budget(ctx); }
  // Passes until every IOP packet has been delivered and handled.
  void settle() {
    for (int i = 0; i < 64 && (sif_queue_size() != 0 || dmac_pending.load() != 0); ++i) pump();
  }
  // Sends the current batch and lets the IOP's answer in.
  void flush_and_settle() {
    call<void>(FLUSH);
    settle();
  }

  u32 text(const std::string& s, u32 at = TEXT) {
    put_string(at, s);
    return at;
  }
  // The lines of the log ring from the first, in order.
  std::vector<std::string> log_lines() {
    std::vector<std::string> lines;
    const u32 current = get_u32(system_test::LOG_CURRENT);
    for (u32 i = get_u32(system_test::LOG_OLDEST); i != current; i = (i + 1) % 200)
      lines.push_back(log_line(i));
    if (!log_line(current).empty()) lines.push_back(log_line(current));
    return lines;
  }
  std::string link_log;
};

}  // namespace iop_system_test
