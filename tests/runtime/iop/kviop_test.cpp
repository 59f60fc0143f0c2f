/*
 * Drives the emulated KvIOP and KvFile servers the way a guest does and checks three results: the
 * answers, the bytes that land in EE, IOP or sound RAM, and the stderr log. Real files are made
 * under the fixture's root, then commands go in either as a batch of records or as direct RPC
 * calls. Batch commands share one assembled file name and one running handle counter, and stream
 * handles opened by RPC come from that same counter, so expected handle numbers depend on the
 * order of calls within a test. GoogleTest allows one stderr capture at a time, so a capture must
 * be closed before the next begins.
 */
#include "runtime/iop/kviop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/memory.h"
#include "runtime/host/env.h"
#include "runtime/host/paths.h"
#include "runtime/iop/kvfile.h"
#include "tests/runtime/iop/iop_fixture.h"

namespace {

using namespace iop_test;

// Fixture for batch commands. A record is a list of words: type 2, the value 36, a sub command,
// then that sub command's arguments. Answers have the same first three words, so the tests address
// them by byte offset: 8 is the sub command, 12 the first argument.
class KvIopTest : public IopTest {
 protected:
  void SetUp() override {
    IopTest::SetUp();
    // The receive address is set before kviop_start, and the start's log is captured and thrown
    // away, so that a test's own capture holds only what the test itself causes.
    set_receive(EE_RECV);
    testing::internal::CaptureStderr();
    kviop_start();
    testing::internal::GetCapturedStderr();
  }

  // Name pieces followed by one command; the answers of that batch.
  std::vector<Bytes> with_name(const std::string& name, const Record& command) {
    // The name pieces must come before the command in the batch: records are handled in order, and
    // a load uses the name assembled up to that point.
    std::vector<Record> records = name_records(name);
    records.push_back(command);
    run_batch(records);
    return answers();
  }
  std::vector<Bytes> load(const std::string& name, u32 id, u32 maximum, u32 ee) {
    // Sub command 3 loads a whole file. Its arguments are the request id that the answers repeat,
    // the most bytes to read and the EE address.
    return with_name(name, {2, 36, 3, id, maximum, ee, 0});
  }

  // The two answers of a load or read.
  static void expect_load_answers(const std::vector<Bytes>& a, u32 id, u32 handle, u32 status,
                                  u32 bytes) {
    // A load gives two answers: sub 3 with id, handle and status, then sub 8 with the same three
    // and the byte count. Status 7 is success and 3 failure. Two-part loads and chunk reads answer
    // with this same pair, including the 3. The ASSERT guards the indexing below but leaves only
    // this helper; the calling test goes on.
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].w(0), 2u);
    EXPECT_EQ(a[0].w(4), 36u);
    EXPECT_EQ(a[0].w(8), 3u);
    EXPECT_EQ(a[0].w(12), id);
    EXPECT_EQ(a[0].w(16), handle);
    EXPECT_EQ(a[0].w(20), status);
    EXPECT_EQ(a[1].w(0), 2u);
    EXPECT_EQ(a[1].w(8), 8u);
    EXPECT_EQ(a[1].w(12), id);
    EXPECT_EQ(a[1].w(16), handle);
    EXPECT_EQ(a[1].w(20), status);
    EXPECT_EQ(a[1].w(24), bytes);
  }
};

TEST_F(KvIopTest, InitHandsOutTheBatchAreaOnce) {
  EXPECT_EQ(batch_area, 0x140040u);  // after KvIOP's server record and buffer
  testing::internal::CaptureStderr();
  // SetUp has already started the server, so this second init must hand back the area that
  // batch_area names instead of a new one.
  Bytes reply = rpc(kviop, 0, words({EE_RESPONSE}), 16);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[kviop] init: EE response buffer 00100000, mData 00140040\n");
  EXPECT_EQ(reply.w(0), 1u);
  EXPECT_EQ(reply.w(4), 0x140040u);
  EXPECT_EQ(reply.w(8), 0x100000u);
  EXPECT_EQ(reply.w(12), 0xaaaaaaaau);  // reply cut to 12 bytes
  // An allocation of 0 bytes shows where free IOP RAM begins. That must be one batch area, rounded
  // up to 64 bytes, past its start; a second area taken by the repeated init would push it
  // further. The rounding takes 100 to 163 & ~63 = 128.
  EXPECT_EQ(iop_ram_alloc(0), 0x140040u + ((KVIOP_BATCH_AREA_BYTES + 63) & ~63u));
}

TEST_F(KvIopTest, OtherFunctions) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(rpc(kviop, 3, {}, 4).w(0), 0u);
  EXPECT_EQ(rpc(kviop, 9, {}, 4).w(0), 0u);
  // The exact match also shows that function 3 logs nothing, while function 9 is named in the log
  // and still answered with 0.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[kviop] rpc fn 9\n");
}

TEST_F(KvIopTest, EveryBatchIsAnsweredByOnePacket) {
  // The buffer is filled with 0xee first, so the count of 0 read back below must have been written
  // by the packet and not left over from cleared memory.
  for (u32 i = 0; i < 20; ++i) put_u8(EE_RESPONSE + i, 0xee);
  run_batch({});
  Bytes p = receive();
  ASSERT_EQ(p.b.size(), 16u);
  EXPECT_EQ(p.w(8), 1u);
  // The upper 24 bits of the first word are the length of the data sent along with the packet: 4
  // bytes of count, no records and 124 more make 128.
  EXPECT_EQ(p.w(0) >> 8, 128u);  // count + 0 records + 124
  EXPECT_EQ(p.w(4), EE_RESPONSE);
  EXPECT_EQ(get_u32(EE_RESPONSE), 0u);
  // A second receive finds nothing, so the batch produced exactly one packet.
  EXPECT_TRUE(receive().b.empty());

  // Sub command 12 gives seven answers for one record: one of sub 2, then six of sub 4 numbered 0
  // to 5. Later tests use it as a short way to produce many answers without any file.
  run_batch({{2, 36, 12}});
  std::vector<Bytes> a = answers();
  ASSERT_EQ(a.size(), 7u);
  EXPECT_EQ(a[0].w(8), 2u);
  EXPECT_EQ(a[0].w(12), 0x2112u);
  for (u32 i = 1; i < 7; ++i) {
    EXPECT_EQ(a[i].w(0), 2u);
    EXPECT_EQ(a[i].w(4), 36u);
    EXPECT_EQ(a[i].w(8), 4u);
    EXPECT_EQ(a[i].w(12), i - 1);
  }
}

TEST_F(KvIopTest, BadCountAndUnknownTypes) {
  testing::internal::CaptureStderr();
  // The count is written into the batch area by hand, so it can be 1025 with no records behind it.
  // Such a batch is dropped whole; not even the packet with a count of 0 is sent.
  Bytes bad(4);
  bad.set(0, 1025);
  to_iop(batch_area, bad.b);
  send(Bytes(16).set(8, SIF_CMD_GAME_BATCH));
  EXPECT_EQ(sif_queue_size(), 0u);  // no answer at all
  // Type 7 is logged and skipped, type 1 passes without a line, and neither adds an answer. Unlike
  // the bad count, this batch is still processed to its end.
  run_batch({{7, 0}, {1, 24, 3}});
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[kviop] bad batch count 1025\n[kviop] unknown command type 7\n");
  EXPECT_EQ(answers().size(), 0u);
}

TEST_F(KvIopTest, AnswersWaitForAResponseAddress) {
  testing::internal::CaptureStderr();
  // Init with address 0 still returns the batch area, but takes away the place to send answers.
  // Batches are then processed as before, and their answers pile up until a batch runs with an
  // address set.
  EXPECT_EQ(rpc(kviop, 0, words({0}), 16).w(4), batch_area);  // no response address
  run_batch({{2, 36, 12}});
  EXPECT_EQ(sif_queue_size(), 0u);
  rpc(kviop, 0, words({EE_RESPONSE}), 16);
  testing::internal::GetCapturedStderr();
  run_batch({{2, 36, 12}});
  EXPECT_EQ(answers().size(), 14u);  // both batches' answers
  // After sending 7 + 7 answers the collection is empty again, so the next batch brings just its
  // own 7.
  run_batch({{2, 36, 12}});
  EXPECT_EQ(answers().size(), 7u);
  // Function 2 empties the answers collected so far.
  kviop_response_add(2, 36);
  // The answer added directly is waiting at this point. Without function 2, the empty batch that
  // follows would deliver it.
  rpc(kviop, 2, {}, 4);
  run_batch({});
  EXPECT_EQ(answers().size(), 0u);
}

// Each packet carries 128 bytes past its last answer; those bytes never bring back an answer
// that an earlier, larger batch sent, or one that function 2 dropped: the game's response buffer
// holds past the count only what a fresh machine's does.
TEST_F(KvIopTest, BytesPastTheAnswersCarryNoEarlierAnswer) {
  // The length counts from 64 * count, so the count word itself takes 4 of the 128 bytes and 31
  // words are left to compare. For 7 answers these are offsets 452 to 575.
  constexpr u32 TAIL = 128;
  const auto tail_words = [this](u32 count) {
    std::vector<u32> w;
    for (u32 at = 4 + 64 * count; at + 4 <= 64 * count + TAIL; at += 4)
      w.push_back(get_u32(EE_RESPONSE + at));
    return w;
  };
  const std::vector<u32> zeros((TAIL - 4) / 4, 0);
  // Clears the EE side between packets. A nonzero tail word can then only have come with the
  // packet under test, not from a larger one received before it.
  const auto wipe = [this] {
    for (u32 i = 0; i < 4 + 64 * 16 + TAIL; ++i) put_u8(EE_RESPONSE + i, 0);
  };
  struct Case {
    const char* name;
    bool dropped;  // the larger batch's answers dropped by function 2 instead of sent
  };
  // In both cases 14 answers are collected before a batch of 7 is sent. The 128 bytes after the
  // seventh answer would reach into the old eighth and ninth if the block kept them.
  for (const Case& c : {Case{"dropped", true}, Case{"sent", false}}) {
    SCOPED_TRACE(c.name);
    if (c.dropped) {
      testing::internal::CaptureStderr();
      // With no response address the 14 answers stay in the block, so function 2 has something to
      // drop. With an address set, they would have been sent before function 2 was called.
      rpc(kviop, 0, words({0}), 16);  // the answers wait
      run_batch({{2, 36, 12}, {2, 36, 12}});
      rpc(kviop, 2, {}, 4);
      rpc(kviop, 0, words({EE_RESPONSE}), 16);
      testing::internal::GetCapturedStderr();
    } else {
      run_batch({{2, 36, 12}, {2, 36, 12}});
      EXPECT_EQ(answers().size(), 14u);
    }
    wipe();
    run_batch({{2, 36, 12}});
    EXPECT_EQ(answers().size(), 7u);
    EXPECT_EQ(tail_words(7), zeros);
    wipe();
    // An empty batch moves the tail up to offset 4, right over the place of the first answers of
    // the batch just sent.
    run_batch({});
    EXPECT_EQ(answers().size(), 0u);
    EXPECT_EQ(tail_words(0), zeros);
  }
}

TEST_F(KvIopTest, ResponseBlockHolds512Answers) {
  // 300 records of seven answers each ask for 2100, far past the 512 the block can hold.
  std::vector<Record> records(300, Record{2, 36, 12});  // 2100 answers asked
  testing::internal::CaptureStderr();
  run_batch(records);
  std::string log = testing::internal::GetCapturedStderr();
  // The packet is taken with receive() because its header word is checked here; answers() gives
  // back only the records.
  Bytes p = receive();
  EXPECT_EQ(p.w(0) >> 8, KVIOP_RESPONSE_BLOCK_BYTES);  // extra length cut to the block
  EXPECT_EQ(get_u32(EE_RESPONSE), 512u);
  size_t dropped = 0;
  // Each dropped answer logs its own line, so the lines are counted: 2100 - 512 = 1588. Searching
  // on from at + 1 steps past the match just found.
  for (size_t at = log.find("[kviop] response overflow\n"); at != std::string::npos;
       at = log.find("[kviop] response overflow\n", at + 1))
    ++dropped;
  EXPECT_EQ(dropped, 2100u - 512u);
}

TEST_F(KvIopTest, LoadsAWholeFileIntoEeMemory) {
  make_file("DATA/LEVEL1.BIN", pattern(3000));
  testing::internal::CaptureStderr();
  // The name asked for differs from the file's in letter case, separators, device prefix and
  // version suffix, and still finds it. The log keeps the name as the guest wrote it.
  std::vector<Bytes> a = load("cdrom0:\\data\\Level1.bin;1", 0x10000, 0x100000, EE_LOAD);
  std::string log = testing::internal::GetCapturedStderr();
  expect_load_answers(a, 0x10000, 256, 7, 3000);
  for (u32 i = 0; i < 3000; ++i) ASSERT_EQ(get_u8(EE_LOAD + i), pattern(3000)[i]) << i;
  EXPECT_EQ(get_u8(EE_LOAD + 3000), 0);
  EXPECT_EQ(log,
            "[file] load \"cdrom0:\\data\\Level1.bin;1\" -> 00200000, 3000 bytes (max "
            "1048576, flags 0)\n");

  // The maximum cuts the load; handles count up.
  a = load("DATA/LEVEL1.BIN", 0x10001, 10, 0x300000);
  // Stopping at the maximum is a success, status 7 with 10 bytes, and the byte after the tenth
  // stays 0. The count tells what was read, not how large the file is.
  expect_load_answers(a, 0x10001, 257, 7, 10);
  EXPECT_EQ(get_u8(0x300000 + 9), pattern(3000)[9]);
  EXPECT_EQ(get_u8(0x300000 + 10), 0);
}

TEST_F(KvIopTest, NameMapping) {
  make_file("DATA/SUB/FILE.BIN", {1, 2, 3});
  make_file("KTAX.BIN", {4});
  std::filesystem::create_directories(root / "DIR");
  // This file really exists one level above the root. A NOT FOUND for it therefore shows that the
  // name was refused, not that there was nothing to open.
  std::ofstream(root.parent_path() / "secret.bin") << "secret";
  struct Case {
    const char* name;
    u32 status;
  } cases[] = {
      {"cdrom0:\\DATA\\SUB\\FILE.BIN;1", 7},
      {"\\data/sub\\file.bin", 7},
      {"/KTAX.BIN;2", 7},
      {"host0:KTAX.BIN", 7},
      {"DATA\\SUB\\NOFILE.BIN", 3},
      {"..\\secret.bin", 3},  // leaves the root
      {"DATA\\..\\..\\secret.bin", 3},
      {"C:\\secret.bin", 3},  // drive letter
      {"cdrom0:C:\\secret.bin", 3},
      {"DIR", 3},  // a directory is not a file
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    std::vector<Bytes> a = load(c.name, 1, 100, EE_LOAD);
    std::string log = testing::internal::GetCapturedStderr();
    // A fatal check, because the next lines index the second answer.
    ASSERT_EQ(a.size(), 2u) << c.name;
    EXPECT_EQ(a[1].w(20), c.status) << c.name;
    if (c.status == 3) {
      EXPECT_EQ(a[1].w(24), 0u) << c.name;
      EXPECT_NE(log.find("NOT FOUND"), std::string::npos) << c.name;
    }
  }
  char path[1024];
  std::FILE* f = kvfile_open("cdrom0:\\DATA\\SUB\\FILE.BIN;1", path, sizeof path);
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(std::string(path), (root / "DATA" / "SUB" / "FILE.BIN").string());
  // On refusal the path buffer is still filled, with a text instead of a path. The load's NOT
  // FOUND line prints it in its parentheses, so callers can log the buffer whether or not the open
  // worked.
  EXPECT_EQ(kvfile_open("..\\secret.bin", path, sizeof path), nullptr);
  EXPECT_EQ(std::string(path), "refused: ..\\secret.bin");
}

TEST_F(KvIopTest, NamePieces) {
  // The name has 5 + 50 + 4 = 59 characters. At 16 bytes a piece that is three full pieces, 48
  // characters, and a fourth with the remaining 11, so the load only works if the pieces are
  // joined at their offsets.
  std::string name = "DATA/" + std::string(50, 'n') + ".BIN";  // four pieces
  make_file(name, {9, 8, 7});
  ASSERT_EQ(name_records(name).size(), 4u);
  testing::internal::CaptureStderr();
  expect_load_answers(load(name, 5, 16, EE_LOAD), 5, 256, 7, 3);
  // A command with no name of its own uses the last name assembled.
  run_batch({{2, 36, 3, 6, 16, 0x300000}});
  expect_load_answers(answers(), 6, 257, 7, 3);
  // A piece reaching offset 512 is ignored, also when offset + length wraps.
  Record at_end = {2, 36, 1, 0x41414141, 0x41414141, 0x41414141, 0x41414141, 500, 12};
  // In 32 bits 0xfffffff0 + 0x20 wraps to 0x10, which would pass a plain check of the sum against
  // 512. The other piece ends at 500 + 12 = 512 exactly, so that end is already too far.
  Record wraps = {2, 36, 1, 0x41414141, 0x41414141, 0x41414141, 0x41414141, 0xfffffff0, 0x20};
  run_batch({at_end, wraps, {2, 36, 3, 7, 16, 0x310000}});
  testing::internal::GetCapturedStderr();
  // Status 7 with 3 bytes shows that the earlier name still stands after both pieces were ignored.
  expect_load_answers(answers(), 7, 258, 7, 3);
  // An empty piece at offset 2 ends the name there.
  Record cut = {2, 36, 1, 0x41414141, 0, 0, 0, 2, 0};
  testing::internal::CaptureStderr();
  // The piece has length 0, so its letters are not copied; it only ends the name at offset 2,
  // leaving "DA" of "DATA/...".
  run_batch({cut, {2, 36, 3, 8, 16, 0x320000}});
  std::string log = testing::internal::GetCapturedStderr();
  expect_load_answers(answers(), 8, 259, 3, 0);
  // rfind with position 0 matches only at the start of the log. The rest of the line is the host
  // path and is left unchecked.
  EXPECT_EQ(log.rfind("[file] load \"DA\": NOT FOUND", 0), 0u) << log;
}

TEST_F(KvIopTest, LoadOfAMissingFileStillAnswers) {
  testing::internal::CaptureStderr();
  std::vector<Bytes> a = load("NOPE.BIN", 0x10005, 100, EE_LOAD);
  std::string log = testing::internal::GetCapturedStderr();
  // A failed load takes a handle as well, 256 here, so that later queries have something to refer
  // to.
  expect_load_answers(a, 0x10005, 256, 3, 0);
  EXPECT_EQ(log, "[file] load \"NOPE.BIN\": NOT FOUND (" + (root / "NOPE.BIN").string() + ")\n");
}

TEST_F(KvIopTest, LoadsIntoEeMemoryAreCutWhereMemoryEnds) {
  make_file("BIG.BIN", pattern(64));
  testing::internal::CaptureStderr();
  // A maximum of 0xffffffff leaves the file's own 64 bytes as the limit. Only 16 bytes of memory
  // remain at the address, so the other 48 have nowhere to land.
  std::vector<Bytes> a = load("BIG.BIN", 1, 0xffffffff, RAM_SIZE - 16);
  testing::internal::GetCapturedStderr();
  expect_load_answers(a, 1, 256, 7, 64);  // bytes read, not bytes landed
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(get_u8(RAM_SIZE - 16 + i), pattern(64)[i]);
}

// A load into the page at address 0 (through the uncached views too) follows an address of 0: it
// moves nothing, fails, and says so in one line.
TEST_F(KvIopTest, LoadsIntoThePageAtAddressZeroFail) {
  make_file("LEVEL.BIN", pattern(0x400));
  // The first two addresses are 0x140 and 0x100 seen through the uncached views; the third is
  // address 0 itself. The two-part case also has a valid IOP address, so its second part could
  // land if the first refusal did not stop the load.
  struct Case {
    const char* what;
    Record command;
    const char* line;
  } cases[] = {
      {"a whole load at 0x30000140", {2, 36, 3, 1, 0x100, 0x30000140, 0},
       "[iop] SIF write of 256 bytes at EE address 30000140 refused: the page at address 0\n"},
      {"a two-part load at 0x20000100", {2, 36, 4, 2, 0x10, 0x20000100, 0x10, 0x500000},
       "[iop] SIF write of 16 bytes at EE address 20000100 refused: the page at address 0\n"},
      {"a whole load at 0", {2, 36, 3, 3, 0x100, 0, 0},
       "[iop] SIF write of 256 bytes at EE address 00000000 refused: the page at address 0\n"},
  };
  // Marks the target of the second part. The mark must still be there after the loop.
  std::memset(iop_ram_ptr(0x500000), 0xcc, 0x10);
  u32 handle = 256;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::internal::CaptureStderr();
    // Word 3 is the request id in both kinds of load. The handle is counted up for each case,
    // since a refused load uses one up too.
    expect_load_answers(with_name("LEVEL.BIN", c.command), c.command[3], handle++, 3, 0);
    // The comparison is exact: the refusal is the only line, without the usual line of a finished
    // load.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
  }
  EXPECT_EQ(iop_ram_ptr(0x500000)[0], 0xcc) << "the two-part load moved no second part";
  // A chunk read of the file's handle into the page.
  testing::internal::CaptureStderr();
  // Handle 256 belongs to the first refused load, yet it still carries the file's name. The chunk
  // read therefore finds the file and fails only at the write of 0x80 = 128 bytes.
  run_batch({{2, 36, 5, 4, 256, 0x80, 0x30000200, 0}});
  expect_load_answers(answers(), 4, handle, 3, 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[iop] SIF write of 128 bytes at EE address 30000200 refused: the page at address 0\n");
  for (u32 a = 0; a < NULL_PAGE_END; a += 4) ASSERT_EQ(get_u32(a), 0u) << a;
}

TEST_F(KvIopTest, TwoPartLoads) {
  make_file("SND/MUSIC.BNK", pattern(0x30000));
  make_file("MODEL.DAT", pattern(0x100, 3));
  const std::vector<u8> bank = pattern(0x30000);
  // Part 1 is the first size1 bytes of the file and goes to EE memory; part 2 is the size2 bytes
  // after it. For the bank, part 2 goes to sound RAM at the given offset, for the other file to
  // IOP RAM. Row two shows the cut: 0x1f0000 + 0x20000 ends 0x10000 past 2 MiB, so 0x10000 bytes
  // land while the answer still reports 0x10 + 0x20000 = 0x20010.
  struct Case {
    const char* name;
    u32 size1, size2, iop;
    u32 bytes;         // both parts
    u32 sound_copied;  // bytes expected in sound RAM at the offset
    u32 iop_copied;    // bytes expected in IOP RAM at the address
  } cases[] = {
      {"SND/MUSIC.BNK", 0x100, 0x1000, 0x1000, 0x1100, 0x1000, 0},
      {"snd/music.bnk", 0x10, 0x20000, 0x1f0000, 0x20010, 0x10000, 0},  // cut at 2 MiB
      {"SND/MUSIC.BNK", 0x10, 0x100, 0x200000, 0x110, 0, 0},            // offset past the end
      {"MODEL.DAT", 0x40, 0x40, 0x500000, 0x80, 0, 0x40},
      {"MODEL.DAT", 0x40, 0x80, 0xffffe0, 0xc0, 0, 0x20},  // cut at the end of IOP RAM
      {"MODEL.DAT", 0x40, 0x40, 0, 0x80, 0, 0},            // no IOP address: part 2 dropped
  };
  u32 id = 100;
  for (const Case& c : cases) {
    // The reset starts handles over, which is why each case can expect 256.
    kvfile_reset();
    std::memset(iop_ram_ptr(0x500000), 0, 0x100);
    testing::internal::CaptureStderr();
    std::vector<Bytes> a = with_name(c.name, {2, 36, 4, id, c.size1, EE_LOAD, c.size2, c.iop});
    std::string log = testing::internal::GetCapturedStderr();
    expect_load_answers(a, id, 256, 7, c.bytes);
    // The conditional yields a temporary vector in either case; binding it to a const reference
    // keeps it alive to the end of the loop body.
    const std::vector<u8>& file = std::string(c.name).find("MODEL") == 0 ? pattern(0x100, 3) : bank;
    EXPECT_EQ(get_u8(EE_LOAD + c.size1 - 1), file[c.size1 - 1]) << c.name;
    // Sound RAM is sampled every 0x100 bytes, while the short IOP copies below are compared byte
    // by byte.
    for (u32 i = 0; i < c.sound_copied; i += 0x100)
      ASSERT_EQ(sound_ram[c.iop + i], file[c.size1 + i]) << c.name << " " << i;
    if (c.sound_copied) {
      EXPECT_EQ(iop_ram_ptr(c.iop)[0], 0) << "bank went to IOP RAM";
    }
    for (u32 i = 0; i < c.iop_copied; ++i)
      ASSERT_EQ(iop_ram_ptr(c.iop)[i], file[c.size1 + i]) << c.name;
    EXPECT_NE(log.find("[file] load2 \""), std::string::npos);
    ++id;
  }
  EXPECT_EQ(iop_ram_ptr(0)[0], 0);  // nothing wrapped
  kvfile_reset();
  testing::internal::CaptureStderr();
  std::vector<Bytes> a = with_name("NONE.BNK", {2, 36, 4, 9, 16, EE_LOAD, 16, 0});
  EXPECT_NE(testing::internal::GetCapturedStderr().find("[file] load2 \"NONE.BNK\": NOT FOUND ("),
            std::string::npos);
  expect_load_answers(a, 9, 256, 3, 0);
}

TEST_F(KvIopTest, TwoPartLoadMessage) {
  make_file("A.DAT", pattern(8));
  testing::internal::CaptureStderr();
  // The raw part of the log line is the record from the sub command on, eight words. The last two,
  // 0x11 and 0x22, lie past the IOP address and are there to show that they are printed too.
  with_name("A.DAT", {2, 36, 4, 3, 4, EE_LOAD, 4, 0x500000, 0x11, 0x22});
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[file] load2 \"A.DAT\": 4 bytes -> EE 00200000, 4 bytes -> 00500000  (raw 00000004 "
            "00000003 00000004 00200000 00000004 00500000 00000011 00000022)\n");
}

TEST_F(KvIopTest, ChunkReadsReopenTheFileByHandle) {
  make_file("STREAM.DAT", pattern(0x1000));
  testing::internal::CaptureStderr();
  // Only 4 bytes are loaded, just to get a handle. The chunk read at 0x800 must then go back to
  // the file, since the load never moved those bytes.
  expect_load_answers(load("STREAM.DAT", 1, 4, EE_LOAD), 1, 256, 7, 4);
  // Sub command 5 takes a request id, the handle whose file is read, a length, an EE address and
  // an offset in the file.
  run_batch({{2, 36, 5, 2, 256, 0x100, 0x300000, 0x800}});
  expect_load_answers(answers(), 2, 257, 7, 0x100);
  for (u32 i = 0; i < 0x100; ++i) ASSERT_EQ(get_u8(0x300000 + i), pattern(0x1000)[0x800 + i]);
  // The new handle carries the name on; a read past the end gives what is there.
  run_batch({{2, 36, 5, 3, 257, 0x100, 0x310000, 0xf80}});
  // From 0xf80 to the end at 0x1000 there are 0x80 bytes, half of what was asked, and the status
  // is still 7.
  expect_load_answers(answers(), 3, 258, 7, 0x80);
  // An offset past the end is no error either: status 7 with 0 bytes. Status 3 is kept for cases
  // such as the unknown handle below.
  run_batch({{2, 36, 5, 4, 258, 0x10, 0x320000, 0x2000}});
  expect_load_answers(answers(), 4, 259, 7, 0);
  testing::internal::GetCapturedStderr();
  // A handle without a name.
  testing::internal::CaptureStderr();
  run_batch({{2, 36, 5, 5, 0x999, 0x10, 0x330000, 0}});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[file] chunk read: unknown handle 999\n");
  expect_load_answers(answers(), 5, 260, 3, 0);
}

TEST_F(KvIopTest, StatusQueriesAndRelease) {
  make_file("S.DAT", pattern(40));
  testing::internal::CaptureStderr();
  load("S.DAT", 1, 100, EE_LOAD);  // handle 256
  load("NONE", 2, 100, EE_LOAD);   // handle 257
  testing::internal::GetCapturedStderr();
  testing::internal::CaptureStderr();
  // Sub command 15 asks for the state of a handle and gets one answer of sub 8, without the sub 3
  // answer of a load.
  run_batch({{2, 36, 15, 11, 256}, {2, 36, 15, 12, 257}, {2, 36, 15, 13, 0x1234}});
  std::vector<Bytes> a = answers();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[file] status query for unknown handle 1234 (req 13)\n");
  ASSERT_EQ(a.size(), 3u);
  // The failed load and the unknown handle get the same status and count. Only the log line tells
  // them apart.
  struct Expect {
    u32 id, handle, status, bytes;
  } expect[] = {{11, 256, 7, 40}, {12, 257, 3, 0}, {13, 0x1234, 3, 0}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(a[i].w(8), 8u);
    EXPECT_EQ(a[i].w(12), expect[i].id);
    EXPECT_EQ(a[i].w(16), expect[i].handle);
    EXPECT_EQ(a[i].w(20), expect[i].status);
    EXPECT_EQ(a[i].w(24), expect[i].bytes);
  }
  // Release: only the handle the slot holds; no answer.
  run_batch({{2, 36, 2, 256 + 4096}, {2, 36, 15, 14, 256}});
  // 256 + 4096 falls into the same slot as 256 but is not the handle stored there, so the release
  // changes nothing and the query after it still gets status 7.
  a = answers();
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].w(20), 7u);
  // Now the handle matches and the slot is emptied. The query comes later in the same batch and
  // already finds it gone.
  run_batch({{2, 36, 2, 256}, {2, 36, 15, 15, 256}});
  a = answers();
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].w(20), 3u);
  EXPECT_EQ(a[0].w(24), 0u);
}

TEST_F(KvIopTest, HandlesWrapAfter4096) {
  make_file("H.DAT", pattern(20));
  testing::internal::CaptureStderr();
  load("H.DAT", 1, 100, EE_LOAD);  // handle 256, slot 256
  // 4096 more handles by chunk reads of handle 256's file, 200 per batch (400 answers).
  u32 taken = 0;
  // The new handles run from 257 to 4352, and 4352 = 256 + 4096 comes back to slot 256. That last
  // read names handle 256 as its source while taking its slot, so the file must be looked up
  // before the slot is overwritten. Batches of 200 reads make 400 answers, under the limit of 512.
  while (taken < 4096) {
    std::vector<Record> batch;
    for (u32 i = 0; i < 200 && taken < 4096; ++i, ++taken)
      batch.push_back({2, 36, 5, 2, 256, 4, EE_LOAD, 0});
    run_batch(batch);
    answers();
  }
  testing::internal::GetCapturedStderr();
  // Slot 256 now holds handle 256 + 4096: the old handle is unknown.
  testing::internal::CaptureStderr();
  run_batch({{2, 36, 15, 9, 256}, {2, 36, 15, 10, 256 + 4096}});
  std::vector<Bytes> a = answers();
  // The log prints handles in hex, so 256 appears as 100.
  EXPECT_NE(testing::internal::GetCapturedStderr().find("unknown handle 100 (req 9)"),
            std::string::npos);
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0].w(20), 3u);
  EXPECT_EQ(a[0].w(24), 0u);
  EXPECT_EQ(a[1].w(20), 7u);
  EXPECT_EQ(a[1].w(24), 4u);
}

TEST_F(KvIopTest, UnhandledSubCommandsAreLoggedForTheFirst40) {
  testing::internal::CaptureStderr();
  run_batch({{2, 36, 6, 0x10000, 0x101, 0, 0, 0}});
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[file] unhandled batch sub 6: 00010000 00000101 00000000 00000000 00000000\n");
  EXPECT_EQ(answers().size(), 0u);
  // A different sub command number than before, so the limit of 40 is shown to be one count over
  // both numbers and both batches: 1 line for sub 6 and 39 for sub 7.
  std::vector<Record> many(50, Record{2, 36, 7});
  testing::internal::CaptureStderr();
  run_batch(many);
  std::string log = testing::internal::GetCapturedStderr();
  size_t lines = 0;
  for (size_t at = log.find("unhandled batch sub"); at != std::string::npos;
       at = log.find("unhandled batch sub", at + 1))
    ++lines;
  EXPECT_EQ(lines, 39u);  // 40 in all with the one before
}

// The file-service client's direct calls to KvFile, made the way the client makes them: send data
// in 16, 96 or 208 bytes, replies of 768 bytes (0 for functions 2 and 21).
class KvFileRpcTest : public KvIopTest {
 protected:
  // KvFile is bound after the base class has started the servers, in a capture of its own because
  // the base SetUp has already closed its capture.
  void SetUp() override {
    KvIopTest::SetUp();
    testing::internal::CaptureStderr();
    kvfile = bind(0xff01);
    testing::internal::GetCapturedStderr();
  }
  // Builds a field of fixed size, padded with zeros. A text of n or more bytes fills it completely
  // and leaves no terminating NUL, which some tests do on purpose.
  static std::vector<u8> text_field(const std::string& s, size_t n = 96) {
    std::vector<u8> v(n, 0);
    std::memcpy(v.data(), s.data(), std::min(s.size(), n));
    return v;
  }
  Bytes call(u32 fn, const std::vector<u8>& send, u32 recv = 768) {
    return rpc(kvfile, fn, send, recv);
  }
  Bytes open(const std::string& name) { return call(8, text_field(name)); }
  Bytes size(u32 handle) { return call(6, words({handle, 0, 0, 0})); }
  Bytes close(u32 handle) { return call(9, words({handle, 0, 0, 0})); }
  // The request has no file offset: a stream keeps its own position, and each read goes on where
  // the last one ended.
  Bytes read(u32 handle, u32 ee, u32 length = 8192) {
    return call(10, words({handle, length, 2, ee}));
  }
  Bound kvfile;
};

TEST_F(KvFileRpcTest, EveryCallKeepsItsLogLine) {
  testing::internal::CaptureStderr();
  call(5, {});
  // Sixteen letters fill the sent data with no NUL, so the logged text has to stop at the length
  // sent. The call before it sends nothing, and its line has no "in:" part at all.
  call(21, std::vector<u8>(16, 'x'), 0);
  open("SETTINGS.TXT");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[file] rpc fn 5 send=0 recv=768\n"
            "[file] rpc fn 21 send=16 recv=0 in: \"" + std::string(16, 'x') +
                "\"\n"
                "[file] rpc fn 8 send=96 recv=768 in: \"SETTINGS.TXT\"\n"
                "[file] stream \"SETTINGS.TXT\": NOT FOUND (" +
                (root / "SETTINGS.TXT").string() + ")\n");
}

TEST_F(KvFileRpcTest, StartUpCallsAnswerAsAReadyServer) {
  testing::internal::CaptureStderr();
  Bytes check = call(5, {});
  EXPECT_EQ(check.w(0), 1u);
  EXPECT_EQ(check.w(8), 0u);  // the rest of the receive size is zero
  EXPECT_EQ(call(1, {}).w(4), 1u);
  std::vector<u8> roots = text_field("cdrom0:\\", 96);
  std::vector<u8> second = text_field(std::string(120, 'p'), 96);  // a full field, no NUL
  // Two path fields of 96 bytes and four words make the 208 bytes of function 2.
  roots.insert(roots.end(), second.begin(), second.end());
  std::vector<u8> tail = words({1, 0, 0, 0});
  roots.insert(roots.end(), tail.begin(), tail.end());
  call(2, roots, 0);
  // A reply of 768 bytes is asked for here, unlike the client's 0, to see that function 21 leaves
  // it all zero.
  Bytes accepted = call(21, text_field("MODE", 16));
  testing::internal::GetCapturedStderr();
  EXPECT_STREQ(kvfile_root_prefix(), "cdrom0:\\");
  // The field held 96 letters and no NUL; 95 come back because the last byte is given up for the
  // terminator.
  EXPECT_EQ(std::string(kvfile_second_path()), std::string(95, 'p'));
  EXPECT_EQ(accepted.b, std::vector<u8>(768, 0));
}

TEST_F(KvFileRpcTest, StreamReadInChunksPastItsEnd) {
  std::vector<u8> content = pattern(20000, 3);
  make_file("CONFIG/VARS.TXT", content);
  testing::internal::CaptureStderr();
  Bytes opened = open("cdrom0:\\config\\vars.txt;1");
  ASSERT_EQ(opened.w(0), KVFILE_STATUS_DONE);
  u32 h = opened.w(4);
  // Handle 0 is what a failed open returns, so a working stream must have another number.
  ASSERT_NE(h, 0u);
  EXPECT_EQ(size(h).w(4), 20000u);
  std::vector<u8> got;
  u32 counts[4];
  for (u32& n : counts) {
    // The area is refilled before each read. Bytes past the returned count must still be 0xee,
    // which also rules out seeing data from the read before.
    for (u32 i = 0; i < 8192; ++i) put_u8(EE_LOAD + i, 0xee);
    Bytes r = read(h, EE_LOAD);
    n = r.w(4);
    EXPECT_EQ(r.w(0), KVFILE_STATUS_DONE);
    for (u32 i = 0; i < n; ++i) got.push_back(get_u8(EE_LOAD + i));
    if (n < 8192) {
      EXPECT_EQ(get_u8(EE_LOAD + n), 0xee) << "nothing past the count is written";
    }
  }
  EXPECT_EQ(counts[0], 8192u);
  EXPECT_EQ(counts[1], 8192u);
  // Two full reads take 16384 of the 20000 bytes, so the third returns 3616. The fourth returns 0
  // with status DONE: the end of the file is told by the count, not by a failure.
  EXPECT_EQ(counts[2], 20000u - 16384u);
  EXPECT_EQ(counts[3], 0u);  // past the end
  EXPECT_EQ(got, content);
  EXPECT_EQ(close(h).w(0), KVFILE_STATUS_DONE);
  // After the close the handle is unknown to read, close and size alike, so a second close fails
  // instead of touching another stream.
  EXPECT_EQ(read(h, EE_LOAD).w(0), KVFILE_STATUS_FAILED) << "closed";
  EXPECT_EQ(read(h, EE_LOAD).w(4), 0u);
  EXPECT_EQ(close(h).w(0), KVFILE_STATUS_FAILED);
  EXPECT_EQ(size(h).w(4), 0u);
  testing::internal::GetCapturedStderr();
}

TEST_F(KvFileRpcTest, MissingAndRefusedNamesOpenNothing) {
  make_file("A.TXT", {1, 2, 3});
  std::filesystem::create_directories(root / "DIR");
  testing::internal::CaptureStderr();
  // DIR exists, so opening it fails because it is a directory, and the path through it fails
  // because it climbs out of the root. The empty name opens nothing either.
  for (const char* name : {"MISSING.TXT", "../A.TXT", "DIR/../../A.TXT", "C:/A.TXT", "DIR", ""}) {
    Bytes r = open(name);
    EXPECT_EQ(r.w(0), KVFILE_STATUS_FAILED) << name;
    EXPECT_EQ(r.w(4), 0u) << name;
  }
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[file] stream \"../A.TXT\": NOT FOUND (refused: ../A.TXT)"),
            std::string::npos)
      << log;
  // A client that carries on with the 0 of a failed open gets a failure and a count of 0, not some
  // stream's data.
  EXPECT_EQ(size(0).w(0), KVFILE_STATUS_FAILED);
  EXPECT_EQ(size(0).w(4), 0u);
  EXPECT_EQ(read(0, EE_LOAD).w(4), 0u);
}

TEST_F(KvFileRpcTest, ByteCountOfABatchHandle) {
  make_file("PACK.DAT", pattern(5000));
  std::vector<Bytes> a = load("PACK.DAT", 0x10000, 3000, EE_LOAD);
  ASSERT_EQ(a.size(), 2u);
  u32 h = a[0].w(16);
  std::vector<Bytes> missing = load("NOPE.DAT", 0x10001, 3000, EE_LOAD);
  testing::internal::CaptureStderr();
  Bytes n = size(h);
  EXPECT_EQ(n.w(0), KVFILE_STATUS_DONE);
  // For a batch handle the size is what the load moved, 3000 of 5000 bytes here; for an open
  // stream it is the size of the whole file.
  EXPECT_EQ(n.w(4), 3000u) << "the bytes the load moved";
  Bytes m = size(missing[0].w(16));
  EXPECT_EQ(m.w(0), KVFILE_STATUS_FAILED);
  EXPECT_EQ(m.w(4), 0u);
  // Closing releases the handle; the batch's status query then no longer knows it.
  EXPECT_EQ(close(h).w(0), KVFILE_STATUS_DONE);
  EXPECT_EQ(size(h).w(4), 0u);
  testing::internal::GetCapturedStderr();
  run_batch({{2, 36, 15, 0x10000, h}});
  std::vector<Bytes> q = answers();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].w(20), KVFILE_STATUS_FAILED);
}

TEST_F(KvFileRpcTest, StreamHandlesAndBatchHandlesNeverCollide) {
  make_file("A.TXT", pattern(10));
  make_file("B.TXT", pattern(20));
  testing::internal::CaptureStderr();
  // The opens and the load alternate, so the numbers s, s + 1 and s + 2 can only come from one
  // counter serving both kinds of handle.
  u32 s = open("A.TXT").w(4);
  std::vector<Bytes> a = load("B.TXT", 7, 100, EE_LOAD);
  u32 t = open("B.TXT").w(4);
  testing::internal::GetCapturedStderr();
  u32 h = a[0].w(16);
  EXPECT_EQ(s, KVFILE_FIRST_HANDLE);
  EXPECT_EQ(h, s + 1);
  EXPECT_EQ(t, h + 1);
  testing::internal::CaptureStderr();
  // Each handle still leads to its own entry: 10 bytes for the first stream, 20 for the load and
  // for the second stream.
  EXPECT_EQ(size(s).w(4), 10u);
  EXPECT_EQ(size(h).w(4), 20u);
  EXPECT_EQ(size(t).w(4), 20u);
  testing::internal::GetCapturedStderr();
}

TEST_F(KvFileRpcTest, ReadsStayInGuestMemory) {
  make_file("BIG.DAT", pattern(12000));
  testing::internal::CaptureStderr();
  u32 h = open("BIG.DAT").w(4);
  // 100 bytes before the end of RAM: only those 100 are counted and written.
  Bytes r = read(h, 0x2000000 - 100, 0x10000000);
  EXPECT_EQ(r.w(4), 100u);
  // This relies on pattern bytes not depending on the pattern's length: pattern(1)[0] is also the
  // first byte of the 12000.
  EXPECT_EQ(get_u8(0x2000000 - 100), pattern(1)[0]);
  // The next read starts where the last one stopped; no memory at the address: nothing moves.
  EXPECT_EQ(read(h, 0x0f000000).w(4), 0u);
  Bytes next = read(h, EE_LOAD, 4);
  // The position moved by the 100 bytes that landed, not by the length asked for, and the read
  // without memory did not move it. The first byte here is therefore byte 100 of the file.
  EXPECT_EQ(next.w(4), 4u);
  EXPECT_EQ(get_u8(EE_LOAD), pattern(12000)[100]);
  testing::internal::GetCapturedStderr();
}

// A stream read into the page at address 0 (through the uncached views too) reads nothing: the
// stream stays where it was.
TEST_F(KvFileRpcTest, AStreamReadIntoThePageAtAddressZeroReadsNothing) {
  make_file("S.DAT", pattern(64));
  testing::internal::CaptureStderr();
  const u32 h = open("S.DAT").w(4);
  testing::internal::GetCapturedStderr();
  testing::internal::CaptureStderr();
  const Bytes refused = read(h, 0x30000300, 16);
  // The log shows the sent words as text. The handle is 256, stored as the bytes 00 01 00 00, so
  // the text ends at once and is empty.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[file] rpc fn 10 send=16 recv=768 in: \"\"\n"
            "[iop] SIF write of 16 bytes at EE address 30000300 refused: the page at address 0\n");
  EXPECT_EQ(refused.w(0), KVFILE_STATUS_FAILED);
  EXPECT_EQ(refused.w(4), 0u);
  testing::internal::CaptureStderr();
  // The refused read consumed nothing, so this one starts with the file's first byte.
  EXPECT_EQ(read(h, EE_LOAD, 4).w(4), 4u);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(get_u8(EE_LOAD), pattern(64)[0]);
  for (u32 a = 0; a < NULL_PAGE_END; a += 4) ASSERT_EQ(get_u32(a), 0u) << a;
}

TEST_F(KvFileRpcTest, AFullReaderTableRecyclesTheOldest) {
  make_file("A.TXT", pattern(10));
  testing::internal::CaptureStderr();
  std::vector<u32> handles;
  // The loop opens one stream more than the table holds and closes none, so the last open has to
  // take a slot in use.
  for (u32 i = 0; i <= KVFILE_STREAMS; ++i) handles.push_back(open("A.TXT").w(4));
  EXPECT_EQ(read(handles[0], EE_LOAD).w(0), KVFILE_STATUS_FAILED) << "the oldest made room";
  // All the others still read their full 10 bytes from the start, so each has a position of its
  // own although the file is the same.
  for (u32 i = 1; i <= KVFILE_STREAMS; ++i)
    EXPECT_EQ(read(handles[i], EE_LOAD).w(4), 10u) << i;
  testing::internal::GetCapturedStderr();
}

// What the file service tells its observer of each piece it reads: the file's host path, the
// piece's offset and size, and where it lands, once before its bytes are written into EE memory
// and once after; what goes to sound RAM, IOP RAM or nowhere, once. The names the service maps
// are told to the mapping's observer as the service's own, another reader's as not.
struct Told {
  std::string path;
  u64 offset;
  u32 bytes;
  bool in_ee;
  u32 ee;
  bool landed;
  u8 first;  // the piece's first byte in EE memory as it was told
  // Member-wise equality lets the whole list be compared with the expected one in a single check,
  // order included.
  bool operator==(const Told&) const = default;
};
// The observers below capture nothing and record here, in the order they are called.
std::vector<Told> g_told;
std::vector<std::pair<std::string, bool>> g_mapped;

TEST_F(KvFileRpcTest, EachPieceReadIsToldWhereItLands) {
  make_file("A.DAT", pattern(3000));
  make_file("SND/B.BNK", pattern(0x40, 5));
  const std::string a = (root / "A.DAT").string(), b = (root / "SND" / "B.BNK").string();
  kvfile_read_observer = [](const KvFileRead& p) {
    // The byte is fetched at the moment of the call, which is what tells the two calls for one
    // piece apart: 0 before the write, the file's byte after it.
    const u8* at = p.in_ee ? mem_host_ptr(p.ee_address) : nullptr;
    g_told.push_back({p.path, p.offset, p.bytes, p.in_ee, p.in_ee ? p.ee_address : 0, p.landed,
                      at != nullptr ? *at : u8(0)});
  };
  // Seven calls are expected from the sequence below: one for each of the three batch commands on
  // valid addresses, one for the stream's open, one for each of its two reads and one for the load
  // into the page at address 0.
  host::guest_path_mapped = [](const std::filesystem::path& p) {
    g_mapped.emplace_back(p.string(), kvfile_service_mapping());
  };
  const u8 first = pattern(3000)[0], at_0x800 = pattern(3000)[0x800], at_100 = pattern(3000)[100];
  testing::internal::CaptureStderr();
  // Each piece goes to an EE address of its own. If one were used twice, the call before the
  // second write would see the first write's byte instead of 0.
  load("A.DAT", 1, 0x100000, EE_LOAD);                             // handle 256
  with_name("SND/B.BNK", {2, 36, 4, 2, 0x10, 0x300000, 0x20, 0x1000});
  run_batch({{2, 36, 5, 3, 256, 0x100, 0x310000, 0x800}});          // a chunk of handle 256
  const u32 h = open("A.DAT").w(4);
  read(h, 0x320000, 100);
  read(h, 0x330000, 50);
  load("A.DAT", 4, 0x100000, 0x100);                                // into the page at address 0
  // Both observers are global, so they are removed before the checks; later tests would otherwise
  // still call them.
  kvfile_read_observer = nullptr;
  host::guest_path_mapped = nullptr;
  testing::internal::GetCapturedStderr();
  const u8 b_first = pattern(0x40, 5)[0];
  // Pieces for EE memory come in pairs that differ in landed and in the first byte. The bank's
  // second part has one entry. The load into the page at address 0 is told twice as well, but as
  // not in EE memory and with address 0, since none of its bytes land there.
  const std::vector<Told> want = {
      {a, 0, 3000, true, EE_LOAD, false, 0},
      {a, 0, 3000, true, EE_LOAD, true, first},
      {b, 0, 0x10, true, 0x300000, false, 0},
      {b, 0, 0x10, true, 0x300000, true, b_first},
      {b, 0x10, 0x20, false, 0, true, 0},
      {a, 0x800, 0x100, true, 0x310000, false, 0},
      {a, 0x800, 0x100, true, 0x310000, true, at_0x800},
      {a, 0, 100, true, 0x320000, false, 0},
      {a, 0, 100, true, 0x320000, true, first},
      {a, 100, 50, true, 0x330000, false, 0},
      {a, 100, 50, true, 0x330000, true, at_100},
      {a, 0, 3000, false, 0, false, 0},
      {a, 0, 3000, false, 0, true, 0},
  };
  EXPECT_EQ(g_told, want);
  // Each open of the service mapped as its own (the stream's open and each of its reads); a
  // reader that opens a file itself, as the guest's own file calls do, is not the service.
  ASSERT_EQ(g_mapped.size(), 7u);
  for (const auto& [path, own] : g_mapped) EXPECT_TRUE(own) << path;
  g_mapped.clear();
  host::guest_path_mapped = [](const std::filesystem::path& p) {
    g_mapped.emplace_back(p.string(), kvfile_service_mapping());
  };
  char path[1024];
  // Called directly and not through a batch or RPC, the same mapping must be reported as not the
  // service's own.
  std::FILE* f = kvfile_open("A.DAT", path, sizeof path);
  host::guest_path_mapped = nullptr;
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(g_mapped, (std::vector<std::pair<std::string, bool>>{{a, false}}));
}

TEST_F(KvIopTest, TraceLinesWithPs2Trace) {
  setenv("PS2_TRACE", "1", 1);
  // Environment values are cached, so the new setting is seen only after this reset. The servers
  // SetUp started ran without it, which is why they are set up again here, receive address
  // included.
  host::env_reset_cache();
  iop_init();
  set_receive(EE_RECV);
  testing::internal::CaptureStderr();
  kviop_start();
  // 499 records of sub 1 and one of sub 12 bring the total to 500, the number in the summary line
  // checked below.
  std::vector<Record> records(499, Record{2, 36, 1});
  // The words 1 to 6 make the record recognizable in its trace line, which prints eight words from
  // the second on: 36 as 00000024, 12 as 0000000c, then these six.
  records.push_back({2, 36, 12, 1, 2, 3, 4, 5, 6});
  run_batch(records);
  answers();
  std::string log = testing::internal::GetCapturedStderr();
  // The variable is removed and the cache reset again, so that tests run afterwards do not trace.
  unsetenv("PS2_TRACE");
  host::env_reset_cache();
  for (const char* line :
       {"[iop] cmd 80000009 psize=", "[iop] cmd 8000000a psize=", "[iop] cmd 00000000 psize=",
        "[iop] call KvIOP fn=0 send=4 recv=128\n",
        "[kviop] cmd type=2: 00000024 0000000c 00000001 00000002 00000003 00000004 00000005 "
        "00000006\n",
        "[file] 500 batch cmds: sub1=499 sub12=1\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
}

}  // namespace
