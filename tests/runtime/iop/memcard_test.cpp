/*
 * Sends requests to the memory card service over RPC and checks the signed result, the bytes left
 * in EE memory and the state of the host folders memcard/mc0 and memcard/mc1. The helpers by_name,
 * by_fd and info each build one request layout and return the first reply word. Open descriptors,
 * current directories and the new-card answer carry over from one request to the next, so the
 * order of calls inside a test matters. Host paths are relative, so a test counts on a working
 * directory with no card files left over. The last fixture does its card work in a child process,
 * to see what survives the program's end.
 */
#include "runtime/iop/memcard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "runtime/host/env.h"
#include "tests/runtime/iop/iop_fixture.h"

namespace {

using namespace iop_test;
namespace fs = std::filesystem;

// The three areas lie 0x10000 bytes apart, so a card record or a directory list, a parameter block
// and a directory text cannot overwrite one another.
constexpr u32 EE_TABLE = 0x00300000;
constexpr u32 EE_PARAM = 0x00310000;
constexpr u32 EE_CWD = 0x00320000;

// Binds the card service before each test; the helpers below need that binding and the receive
// buffer set in SetUp.
class MemcardTest : public IopTest {
 protected:
  void SetUp() override {
    IopTest::SetUp();
    set_receive(EE_RECV);
    // Swallows whatever the bind prints. The capture has to end here, because googletest allows
    // one stderr capture at a time and several tests start their own.
    testing::internal::CaptureStderr();
    mcserv = bind(0x80000400);
    testing::internal::GetCapturedStderr();
  }

  // A request by name: port, flags, maximum entries, EE address, name.
  s32 by_name(u32 fn, const std::string& name, u32 flags = 0, u32 maximum = 0, u32 ee = 0,
              u32 port = 0) {
    // The fixed part is 20 bytes and the name follows at byte 20 with its terminating zero, so
    // "/X" makes a request of 23 bytes. The word at 4 is not set.
    Bytes req(20);
    req.set(0, port).set(8, flags).set(12, maximum).set(16, ee);
    for (char ch : name) req.b.push_back(u8(ch));
    req.b.push_back(0);
    // Errors are negative, so the unsigned reply word is turned into s32 before it is compared.
    return s32(rpc(mcserv, fn, req.b, 16).w(0));
  }
  // A request by descriptor.
  s32 by_fd(u32 fn, u32 fd, u32 size = 0, u32 offset = 0, u32 count = 0, u32 buffer = 0,
            const std::string& inline_data = "") {
    // 32 bytes of fields, then 16 bytes of inline data. The same fields serve every descriptor
    // call: for a seek, offset is the distance and count is the origin (0 start, 1 current, 2
    // end).
    Bytes req(48);
    req.set(0, fd).set(12, size).set(16, offset).set(20, count).set(24, buffer).set(28, EE_PARAM);
    // Inline text past 16 characters is cut here, while count still goes out as the caller gave
    // it. That lets a test claim 20 inline bytes when only 16 fit.
    for (size_t i = 0; i < inline_data.size() && i < 16; ++i) req.b[32 + i] = u8(inline_data[i]);
    return s32(rpc(mcserv, fn, req.b, 16).w(0));
  }
  s32 info(u32 port, u32 slot) {
    // This request has its port at 4 and its slot at 8, unlike the named requests with the port at
    // 0.
    return s32(rpc(mcserv, 1, Bytes(32).set(4, port).set(8, slot).set(28, EE_TABLE).b, 16).w(0));
  }

  // A missing file gives an empty string, the same as an empty file; use fs::exists where the
  // difference matters.
  static std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  Bound mcserv;
};

TEST_F(MemcardTest, CardInformationForNewKnownAndMissingCard) {
  // A marker value, to show that the record is not written when the answer is MC_NO_CARD.
  put_u32(EE_TABLE, 0x5555);
  // Asking about port 1 still creates its host folder, although the answer is that no card is
  // there.
  EXPECT_EQ(info(1, 0), MC_NO_CARD);
  EXPECT_TRUE(fs::is_directory("memcard/mc1"));
  EXPECT_EQ(get_u32(EE_TABLE), 0x5555u) << "no record without a card";
  EXPECT_EQ(info(0, 1), MC_NO_CARD);

  // The same question twice: the first answer is MC_NEW_CARD, the second 0, and both must fill in
  // the whole record.
  for (s32 expected : {MC_NEW_CARD, 0}) {
    // Filled with ones first, so that each zero found below must have been written by the call.
    for (u32 i = 0; i < MC_INFO_BYTES; i += 4) put_u32(EE_TABLE + i, 0xffffffff);
    EXPECT_EQ(info(0, 0), expected);
    EXPECT_EQ(get_u32(EE_TABLE), 2u);
    EXPECT_EQ(get_u32(EE_TABLE + 4), 8000u);
    for (u32 i = 8; i < 144; i += 4) EXPECT_EQ(get_u32(EE_TABLE + i), 0u) << i;
    EXPECT_EQ(get_u32(EE_TABLE + 144), 1u);
  }
  EXPECT_TRUE(fs::is_directory("memcard/mc0"));
}

TEST_F(MemcardTest, VersionsAndUnknownFunctions) {
  // Asks for 16 bytes although the reply has 12, so the last word shows whether anything was
  // written past the reply.
  Bytes v = rpc(mcserv, 254, {}, 16);
  EXPECT_EQ(v.w(0), 0u);
  EXPECT_EQ(v.w(4), 522u);
  EXPECT_EQ(v.w(8), 526u);
  EXPECT_EQ(v.w(12), 0xaaaaaaaau) << "reply of 12 bytes";
  testing::internal::CaptureStderr();
  EXPECT_EQ(by_fd(99, 0), MC_BAD_FILE);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[mc] unhandled fn 99\n");
  EXPECT_EQ(by_fd(20, 0), 0);
  EXPECT_EQ(by_fd(10, 7), 0) << "flush of a closed descriptor";
}

TEST_F(MemcardTest, OpenModesAndDescriptorLimit) {
  EXPECT_EQ(by_name(2, "/MISSING", 1), MC_NOT_FOUND);
  EXPECT_FALSE(fs::exists("memcard/mc0/MISSING"));
  // 0x202 creates the file where flags 1 above did not, and descriptor 0 stays open from here on.
  EXPECT_EQ(by_name(2, "/NEW", 0x202), 0);
  EXPECT_TRUE(fs::is_regular_file("memcard/mc0/NEW"));
  // 0x40 makes a directory. Its result 0 is no descriptor: slot 1 is still free for the loop
  // below.
  EXPECT_EQ(by_name(2, "/DIR", 0x40), 0);
  EXPECT_TRUE(fs::is_directory("memcard/mc0/DIR"));
  EXPECT_EQ(by_name(2, "/DIR", 0x40), MC_NOT_FOUND) << "already there";
  EXPECT_EQ(by_name(2, "/DIR", 3), MC_NOT_FOUND) << "a directory is no file";
  // Descriptor 0 is still held by the first open of /NEW, so fifteen more opens get 1 to 15 and
  // use up all 16 slots.
  for (s32 fd = 1; fd < 16; ++fd) EXPECT_EQ(by_name(2, "/NEW", 3), fd);
  EXPECT_EQ(by_name(2, "/NEW", 3), MC_TOO_MANY);
  EXPECT_EQ(by_fd(3, 5), 0);
  EXPECT_EQ(by_fd(3, 5), MC_BAD_FILE);
  EXPECT_EQ(by_fd(3, 16), MC_BAD_FILE);
  EXPECT_EQ(by_name(2, "/NEW", 1), 5) << "the freed slot comes first";
}

TEST_F(MemcardTest, WriteSeekReadAndTheCountsTheHostReports) {
  // ASSERT rather than EXPECT, since the requests below all name descriptor 0.
  ASSERT_EQ(by_name(2, "/SAVE.DAT", 0x203), 0);
  std::string body = "0123456789abcdefghijKLMNOPQRST";
  put_string(EE_DATA + 0x100, body);
  // Inline count 20: 16 inline bytes, then 10 bytes from the EE buffer.
  EXPECT_EQ(by_fd(6, 0, 10, 0, 20, EE_DATA + 0x100, "INLINE-BYTES-16!xyz"), 26);
  // Nothing waits in a buffer: the host file holds the bytes before any close.
  EXPECT_EQ(slurp("memcard/mc0/SAVE.DAT"), "INLINE-BYTES-16!0123456789");
  // The position moves 0+6=6, 6-2=4, then to the end at 26, and last to 16, where the read below
  // starts.
  EXPECT_EQ(by_fd(4, 0, 0, 6, 0), 6) << "seek from the start";
  EXPECT_EQ(by_fd(4, 0, 0, u32(-2), 1), 4) << "back from the current position";
  EXPECT_EQ(by_fd(4, 0, 0, 0, 2), 26) << "end";
  EXPECT_EQ(by_fd(4, 0, 0, 16, 0), 16);
  for (u32 i = 0; i < 16; ++i) put_u8(EE_PARAM + i, 0x77);
  // 100 bytes are asked for, but only 26-16=10 are left, and the result is the number really read.
  EXPECT_EQ(by_fd(5, 0, 100, 0, 0, EE_LOAD), 10);
  EXPECT_EQ(get_string(EE_LOAD, 10), "0123456789");
  EXPECT_EQ(get_u64(EE_PARAM) | get_u64(EE_PARAM + 8), 0u) << "parameter block cleared";
  EXPECT_EQ(by_fd(10, 0), 0);
  EXPECT_EQ(by_fd(3, 0), 0);

  // A file open for reading takes no bytes: the answer says so.
  ASSERT_EQ(by_name(2, "/SAVE.DAT", 1), 0);
  // Neither the 4 inline bytes nor the 10 from the EE buffer count, because flags 1 opened the
  // file for reading only.
  EXPECT_EQ(by_fd(6, 0, 10, 0, 4, EE_DATA + 0x100, "ABCD"), 0);
  EXPECT_EQ(slurp("memcard/mc0/SAVE.DAT"), "INLINE-BYTES-16!0123456789");
  for (u32 i = 0; i < 16; ++i) put_u8(EE_PARAM + i, 0x77);
  EXPECT_EQ(by_fd(5, 9, 4, 0, 0, EE_LOAD), MC_BAD_FILE);
  EXPECT_EQ(get_u64(EE_PARAM), 0u) << "cleared even for a bad descriptor";
  EXPECT_EQ(by_fd(6, 9, 4), MC_BAD_FILE);
  EXPECT_EQ(by_fd(4, 9, 4), MC_BAD_FILE);
}

// A buffer in the page at address 0 (through the uncached views too) is none: a read into it
// takes nothing from the card file, and a write from it gives the card no zeros for its bytes.
TEST_F(MemcardTest, TransfersOfThePageAtAddressZeroMoveNothing) {
  ASSERT_EQ(by_name(2, "/SAVE.DAT", 0x203), 0);
  put_string(EE_DATA + 0x100, "0123456789");
  // With an inline count of 0 all ten bytes come from the EE buffer. The seek after it puts the
  // position back to 0 for the refused read.
  ASSERT_EQ(by_fd(6, 0, 10, 0, 0, EE_DATA + 0x100), 10);
  ASSERT_EQ(by_fd(4, 0, 0, 0, 0), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(by_fd(5, 0, 4, 0, 0, 0x30000140), 0);
  // A seek of 0 from the current position changes nothing and so serves to ask for the position.
  EXPECT_EQ(by_fd(4, 0, 0, 0, 1), 0) << "the file stays where it was";
  EXPECT_EQ(by_fd(6, 0, 8, 0, 4, 0x20000200, "HEAD"), 4) << "only the inline bytes";
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[iop] SIF write of 4 bytes at EE address 30000140 refused: the page at address 0\n"
            "[iop] SIF read of 8 bytes at EE address 20000200 refused: the page at address 0\n");
  // The four inline bytes replaced "0123" and the position stopped there, so the old "456789"
  // still follows.
  EXPECT_EQ(slurp("memcard/mc0/SAVE.DAT"), "HEAD456789");
  for (u32 a = 0; a < NULL_PAGE_END; a += 4) ASSERT_EQ(get_u32(a), 0u) << a;
  EXPECT_EQ(by_fd(3, 0), 0);
}

TEST_F(MemcardTest, ChangeDirectoryIntoSubFolders) {
  fs::create_directories("memcard/mc0/SAVE/SUB");
  // The folder exists already, yet the first question still answers MC_NEW_CARD: the answer does
  // not depend on the folder being absent.
  ASSERT_EQ(info(0, 0), MC_NEW_CARD);
  // The steps depend on one another: before is the directory that the last successful step left. A
  // failed step still writes it but does not move, so /SAVE/SUB appears again after MISSING and
  // after ../.. as well.
  struct Step {
    const char* name;
    s32 result;
    const char* before;  // written to the EE address first
  } steps[] = {
      {"SAVE", 0, "/"},
      {"SUB", 0, "/SAVE"},
      {"MISSING", MC_NOT_FOUND, "/SAVE/SUB"},
      {"../..", MC_NOT_FOUND, "/SAVE/SUB"},
      {"/", 0, "/SAVE/SUB"},
      {"/SAVE/SUB", 0, "/"},
      {"/SAVE", 0, "/SAVE/SUB"},
  };
  for (const Step& s : steps) {
    put_string(EE_CWD, "garbage-garbage");
    EXPECT_EQ(by_name(12, s.name, 0, 0, EE_CWD), s.result) << s.name;
    EXPECT_EQ(get_string(EE_CWD), s.before) << s.name;
  }
  // Relative names now start at /SAVE.
  EXPECT_EQ(by_name(2, "INNER", 0x202), 0);
  EXPECT_TRUE(fs::exists("memcard/mc0/SAVE/INNER"));
  // Port 1 keeps its own current directory.
  EXPECT_EQ(by_name(16, "", 0, 0, 0, 1), 0);
  // The request on port 1 has created that port's folder.
  EXPECT_TRUE(fs::is_directory("memcard/mc1"));
  EXPECT_EQ(by_name(12, "", 0, 0, EE_CWD, 1), 0);
  EXPECT_EQ(get_string(EE_CWD), "/");
  // A directory text that would outgrow its 1024 bytes is refused.
  EXPECT_EQ(by_name(12, "/" + std::string(1100, 'x')), MC_NOT_FOUND);
}

TEST_F(MemcardTest, DirectoryEntriesInStableOrderWithTheirBytes) {
  fs::create_directories("memcard/mc0/SAVE/ZDIR");
  { std::ofstream("memcard/mc0/SAVE/B.DAT") << std::string(1234, 'b'); }
  { std::ofstream("memcard/mc0/SAVE/A.ICO") << "icon"; }
  { std::ofstream("memcard/mc0/SAVE/" + std::string(40, 'L')) << ""; }
  // 2021-03-04 05:06:07 UTC
  auto when = fs::file_time_type::clock::from_sys(
      std::chrono::sys_seconds(std::chrono::seconds(1614834367)));
  // Set once the stream above has closed, since a later write would replace the time.
  fs::last_write_time("memcard/mc0/SAVE/B.DAT", when);

  // Four names were made in the folder; "." and ".." bring the count to 6.
  EXPECT_EQ(by_name(13, "/SAVE/*", 0, 10, EE_TABLE), 6);
  const char* order[] = {".", "..", "A.ICO", "B.DAT", "LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL", "ZDIR"};
  for (u32 i = 0; i < 6; ++i) EXPECT_EQ(get_string(EE_TABLE + 64 * i + 32), order[i]) << i;

  // Entries are 64 bytes, so B.DAT, at index 3, starts 192 bytes in. The creation time takes the
  // first 8 bytes, the modification time the next 8, and the name starts at byte 32.
  u32 b = EE_TABLE + 64 * 3;
  EXPECT_EQ(get_u8(b), 0u);
  EXPECT_EQ(get_u8(b + 8), 0u);
  // The year is stored low byte first: 0xe5, 0x07 is 0x07e5, or 2021.
  const u8 modified[7] = {7, 6, 5, 4, 3, 0xe5, 0x07};  // s m h day month year(2021)
  for (u32 i = 0; i < 7; ++i) EXPECT_EQ(get_u8(b + 9 + i), modified[i]) << i;
  // Only a lower bound, because the test sets the modification time but cannot choose the creation
  // time.
  EXPECT_GE(get_u16(b + 6), 2021u) << "creation year";
  EXPECT_EQ(get_u32(b + 16), 1234u);
  EXPECT_EQ(get_u16(b + 20), 0x8497u);
  for (u32 i = 22; i < 32; ++i) EXPECT_EQ(get_u8(b + i), 0u) << i;
  EXPECT_EQ(get_u16(EE_TABLE + 64 * 5 + 20), 0x8427u);
  EXPECT_EQ(get_u16(EE_TABLE + 20), 0x8427u) << "\".\" is a directory";
  EXPECT_EQ(get_u8(EE_TABLE + 64 * 4 + 63), 0u) << "long name cut at 31";

  // "*.*" also matches names without a dot, hence 6 again. A maximum of 2 cuts the list short, and
  // "b.dat" finds B.DAT, so case is ignored.
  struct Case {
    const char* pattern;
    u32 flags, maximum;
    s32 count;
  } cases[] = {
      {"/SAVE/*.DAT", 0, 10, 1}, {"/SAVE/*.*", 0, 10, 6}, {"/SAVE/*", 0, 2, 2},
      {"/SAVE/*", 1, 10, 0},     {"/NONE/*", 0, 10, 0},   {"/SAVE/b.dat", 0, 10, 1},
      {"/../*", 0, 10, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(by_name(13, c.pattern, c.flags, c.maximum, EE_TABLE), c.count) << c.pattern;
  // Relative to the current directory.
  ASSERT_EQ(by_name(12, "/SAVE"), 0);
  EXPECT_EQ(by_name(13, "*.ICO", 0, 10, EE_TABLE), 1);
  EXPECT_EQ(get_string(EE_TABLE + 32), "A.ICO");
}

TEST_F(MemcardTest, CreateAndDeleteStayInsideTheCardFolder) {
  { std::ofstream("victim.txt") << "keep"; }
  fs::create_directories("memcard/mc0/FULL");
  { std::ofstream("memcard/mc0/FULL/x") << "x"; }
  // Names beginning with '/' start at the card's root, never at the host's.
  EXPECT_EQ(by_name(2, "/tmp/escape", 0x202), MC_NOT_FOUND) << "no such card folder";
  EXPECT_EQ(by_name(2, "/ROOT.BIN", 0x202), 0);
  EXPECT_TRUE(fs::exists("memcard/mc0/ROOT.BIN"));
  // Order matters: /FULL is refused while x is in it, then x goes, then /FULL can go. /ROOT.BIN is
  // deleted while its descriptor is still open. Two ".." steps from memcard/mc0 would reach
  // victim.txt.
  struct Case {
    const char* name;
    s32 result;
  } cases[] = {
      {"/../../victim.txt", MC_NOT_FOUND},
      {"../../victim.txt", MC_NOT_FOUND},
      {"/", MC_NOT_FOUND},
      {"/NOPE", MC_NOT_FOUND},
      {"/FULL", MC_NOT_EMPTY},
      {"/FULL/x", 0},
      {"/FULL", 0},
      {"/ROOT.BIN", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(by_name(15, c.name), c.result) << c.name;
  EXPECT_EQ(by_name(2, "/../victim.txt", 0x202), MC_NOT_FOUND);
  EXPECT_EQ(slurp("victim.txt"), "keep");
  EXPECT_TRUE(fs::is_directory("memcard/mc0"));
  EXPECT_FALSE(fs::exists("memcard/mc0/FULL"));
}

// A save copied in as a link to a file elsewhere, and a link to nowhere: the card neither reads,
// writes, creates nor lists through them.
TEST_F(MemcardTest, LinksOutOfTheCardFolderAreNotFollowed) {
  { std::ofstream("victim.txt") << "keep"; }
  fs::create_directories("memcard/mc0/SAVE");
  { std::ofstream("memcard/mc0/SAVE/OWN.DAT") << "own"; }
  // The target is absolute because a relative one would be resolved from the link's own folder.
  fs::create_symlink(fs::absolute("victim.txt"), "memcard/mc0/SAVE/GAME.DAT");
  fs::create_symlink(fs::absolute("planted.txt"), "memcard/mc0/SAVE/NEW.DAT");
  // Covers reading, writing and creating; creating through the second link would bring planted.txt
  // into being.
  for (u32 flags : {1u, 2u, 3u, 0x202u, 0x203u}) {
    EXPECT_EQ(by_name(2, "/SAVE/GAME.DAT", flags), MC_NOT_FOUND) << flags;
    EXPECT_EQ(by_name(2, "/SAVE/NEW.DAT", flags), MC_NOT_FOUND) << flags;
  }
  EXPECT_EQ(slurp("victim.txt"), "keep");
  EXPECT_FALSE(fs::exists("planted.txt"));
  // Three names match the pattern, but the two links are left out.
  EXPECT_EQ(by_name(13, "/SAVE/*.DAT", 0, 10, EE_TABLE), 1);
  EXPECT_EQ(get_string(EE_TABLE + 32), "OWN.DAT");
  // Descriptor 0 also shows that none of the ten refused opens kept a slot.
  EXPECT_EQ(by_name(2, "/SAVE/OWN.DAT", 1), 0) << "the card's own files still open";
}

TEST_F(MemcardTest, TraceLines) {
  setenv("PS2_TRACE", "1", 1);
  // The environment is read through a cache, so the new value would go unnoticed without this
  // reset.
  host::env_reset_cache();
  testing::internal::CaptureStderr();
  by_name(2, "/X", 1);
  rpc(mcserv, 254, {}, 16);
  // The request by descriptor has zeros from byte 20 on, where a name would start, so the trace
  // shows an empty name.
  by_fd(16, 0);
  std::string err = testing::internal::GetCapturedStderr();
  unsetenv("PS2_TRACE");
  EXPECT_NE(err.find("[mc] fn=2 port=0 name=\"/X\" -> -4\n"), std::string::npos) << err;
  EXPECT_NE(err.find("[mc] fn=16 port=0 name=\"\" -> 0\n"), std::string::npos) << err;
  EXPECT_EQ(err.find("fn=254"), std::string::npos);
}

}  // namespace

namespace {

using namespace iop_test;

// Binds nothing in SetUp; the test does so itself, inside the child process.
class MemcardExitTest : public IopTest {};

// The game may still hold a card file open when the program ends.
TEST_F(MemcardExitTest, OpenCardFilesKeepTheirBytesWhenTheProgramEnds) {
  // EXPECT_EXIT runs the block in a child process. It sends no close request before std::exit, so
  // the four bytes must reach the host file without one.
  EXPECT_EXIT(
      {
        set_receive(EE_RECV);
        Bound s = bind(0x80000400);
        Bytes open(20);
        open.set(8, 0x202);
        for (char ch : std::string("/LAST.DAT")) open.b.push_back(u8(ch));
        open.b.push_back(0);
        rpc(s, 2, open.b, 16);
        put_string(EE_DATA + 0x100, "tail");
        rpc(s, 6, Bytes(48).set(12, 4).set(24, EE_DATA + 0x100).b, 16);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  // Read by the parent after the child has ended, so only what reached the host file counts.
  std::ifstream in("memcard/mc0/LAST.DAT", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "tail");
}

}  // namespace
