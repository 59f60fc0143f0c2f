/*
 * Tests the file service's direct calls, which are answered before they return, and the stream
 * readers built on them. A stream open returns an id, reads copy from the reader's buffer and
 * refill it by a call when it runs out, and READ_SYNC closes the reader through a word holding the
 * id. The service logs each call to stderr, so the tests capture that log and count its lines to
 * tell whether the IOP was really asked. A test needs link_up before it can call the service, and
 * only the root test does without it.
 */
#include <string>
#include <vector>

#include "guest/platform/client_memory.h"
#include "guest/platform/iop_clients.h"
#include "tests/guest/system/iop_test_support.h"

namespace file_service_test {

using namespace iop_system_test;

constexpr u32 ID = WORDS, DST = 0x240000;

// The callers put a space after a short function number, as in "fn 8 ", so that longer numbers
// starting with the same digit are not counted.
size_t count_of(const std::string& log, const std::string& what) {
  size_t n = 0;
  for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
  return n;
}

class FileService : public IopSystemTest {
 protected:
  u32 open_stream(const std::string& name) { return call<u32>(STREAM_OPEN, text(name, TEXT2)); }
  // The guest routine takes the destination before the count. It returns 1 when at least one byte
  // came or none was asked for, so a short read has to be told by the status 9, not by the result.
  u32 read(u32 id, u32 count, u32 dst = DST) { return call<u32>(STREAM_READ, id, dst, count); }
  u32 stream_of(u32 id) { return call<u32>(STREAM_FIND, FILE_BASE, id); }
  // Takes exactly n bytes and does not stop at a zero byte.
  std::string got(u32 n, u32 at = DST) {
    std::string s;
    for (u32 i = 0; i < n; ++i) s += char(get_u8(at + i));
    return s;
  }
  // Unbinds the file-service client: its calls fail until the server word comes back.
  void break_client() {
    // Do not call this twice without mend_client between: the second call would save the 0 and
    // lose the server word.
    server = get_u32(FILE_CLIENT + guest::RPC_CLIENT_SERVER);
    put_u32(FILE_CLIENT + guest::RPC_CLIENT_SERVER, 0);
  }
  // Valid only after break_client; before it, server is 0 and this would unbind the client.
  void mend_client() { put_u32(FILE_CLIENT + guest::RPC_CLIENT_SERVER, server); }
  u32 server = 0;
};

TEST_F(FileService, TheRootIsCopiedWithinItsField) {
  // A marker that a root copied past its own field could overwrite.
  put_u32(FILE_SECOND, 0x5a5a5a5a);
  struct Case {
    std::string given, kept;
  };
  // The field holds 95 characters and a terminator, so 95 are kept whole, 200 are cut to 95, and
  // an empty root becomes the disc's.
  const Case cases[] = {{"", "cdrom0:\\"},
                        {"host0:game/", "host0:game/"},
                        {std::string(95, 'r'), std::string(95, 'r')},
                        {std::string(200, 'x'), std::string(95, 'x')}};
  for (const Case& k : cases) {
    call<void>(SET_ROOT, text(k.given));
    EXPECT_EQ(get_string(FILE_ROOT), k.kept);
  }
  call<void>(SET_ROOT, 0u);  // no text: as an empty one, nothing read at address 0
  EXPECT_EQ(get_string(FILE_ROOT), "cdrom0:\\");
  EXPECT_EQ(get_u32(FILE_SECOND), 0x5a5a5a5au);
  EXPECT_EQ(call<u32>(STREAM_TABLE), FILE_ROOT);
}

TEST_F(FileService, StartUpBindsKvFileAndAnnouncesTheRoot) {
  put_string(0x3738e0, std::string(120, 's'));  // a second path longer than its field
  // Start-up copies the second path and sends it to the service, so the path has to be planted
  // before this call.
  link_up();
  // These two ask the service's side what it received, while FILE_SECOND below is the guest's own
  // copy.
  EXPECT_STREQ(kvfile_root_prefix(), "cdrom0:\\");
  EXPECT_EQ(std::string(kvfile_second_path()), std::string(95, 's'));
  EXPECT_EQ(get_string(FILE_SECOND), std::string(95, 's'));
  EXPECT_NE(get_u32(FILE_CLIENT + guest::RPC_CLIENT_SERVER), 0u);
  // The client keeps uncached addresses of its buffers, so data exchanged with the IOP does not
  // sit unseen in the EE's cache.
  EXPECT_EQ(get_u32(FILE_SEND_PTR), FILE_SEND | UNCACHED);
  EXPECT_EQ(get_u32(FILE_REPLY_PTR), FILE_REPLY | UNCACHED);
  for (u32 j = 0; j < 2; ++j) EXPECT_EQ(get_u8(stream_at(j) + FS_FREE), 1);
  for (u32 k = 0; k < 8; ++k) EXPECT_EQ(get_u8(slot_at(k) + SL_FREE), 1);
  for (u32 k = 0; k < 6; ++k) EXPECT_EQ(get_u8(aux_at(k) + AX_FREE), 1);
  EXPECT_EQ(get_u32(SLOTS_IN_USE), 0u);
  EXPECT_EQ(get_u32(AUX_IN_USE), 0u);
  EXPECT_EQ(get_u16(SERIAL), 0u);
  // The table is indexed by record type in 4-byte entries, so byte 8 is type 2, the type that the
  // file responses carry.
  EXPECT_EQ(get_u32(HANDLERS + 8), FILE_RESPONSE);
  EXPECT_EQ(get_f32(RATE_LIMIT), 0.0f);
  EXPECT_EQ(get_u8(RATE_SWITCH), 0);
  // The data root is a console DVD.
  EXPECT_EQ(get_u8(DVD_FLAG), 1);
  EXPECT_EQ(get_u32(guest::client_memory::CDVD_STATE + 4), 2u);
  // The start-up calls, as the server answers them.
  testing::internal::CaptureStderr();
  EXPECT_EQ(call<u32>(RPC_CHECK), 1u);
  // The marker proves that the query wrote its answer of 1 into the word.
  put_u32(WORDS, 0xffffffff);
  EXPECT_EQ(call<u32>(RPC_QUERY, FILE_BASE, WORDS), 1u);
  EXPECT_EQ(get_u32(WORDS), 1u);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(count_of(log, "[file] rpc fn 5 send=0 recv=768"), 1u) << log;
  EXPECT_EQ(count_of(log, "[file] rpc fn 1 send=0 recv=768"), 1u) << log;
  // Function 2 was called during link_up, before this capture began, so it is looked for in the
  // log kept from there.
  EXPECT_EQ(count_of(link_log, "[file] rpc fn 2 send=208 recv=0"), 1u) << link_log;
}

TEST_F(FileService, AStreamReaderReadsAcrossItsRefills) {
  link_up();
  const std::vector<u8> data = pattern(20000, 5);
  make_file("CFG/BIG.TXT", data);
  testing::internal::CaptureStderr();
  const u32 id = open_stream("CFG\\BIG.TXT");
  EXPECT_EQ(id >> 16, 2u);
  const u32 s = stream_of(id);
  ASSERT_EQ(s, stream_at(0));
  EXPECT_EQ(get_u32(s + FS_STATUS), 7u);
  EXPECT_NE(get_u32(s + FS_HANDLE), 0u);
  EXPECT_EQ(get_u8(s + FS_FREE), 0);
  EXPECT_EQ(get_string(s + FS_NAME), "CFG\\BIG.TXT");
  EXPECT_EQ(call<u32>(CALL_SYNC, id), 20000u) << "function 6: the file's size";
  u32 at = 0;
  // The reads end at 1, 101, 8292, 13292 and 20000. With two full refills and a short one, the
  // second must run out inside the last read, which then has to join the bytes of two refills.
  for (u32 n : {1u, 100u, 8191u, 5000u, 6708u}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(read(id, n), 1u);
    EXPECT_EQ(get_bytes(DST, n), std::vector<u8>(data.begin() + at, data.begin() + at + n));
    at += n;
    EXPECT_EQ(get_u32(s + FS_POSITION), at);
    EXPECT_EQ(get_u32(s + FS_STATUS), 1u);
  }
  // The end mark is already set when the last byte has been read, but the status turns to 9 only
  // when a read asks for more.
  EXPECT_EQ(get_u8(s + FS_EOF), 1);
  EXPECT_EQ(read(id, 10), 0u) << "nothing left";
  EXPECT_EQ(get_u32(s + FS_STATUS), 9u);
  EXPECT_EQ(get_u32(s + FS_POSITION), 20000u);
  // The read after the end adds no fourth refill, because the end mark answers it without a call.
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(count_of(log, "[file] rpc fn 10 send=16 recv=768"), 3u)
      << "two full refills, one short";
}

TEST_F(FileService, ShortReadsAndPushedBackBytes) {
  link_up();
  make_text_file("SIX.TXT", "abcdef");
  testing::internal::CaptureStderr();
  u32 id = open_stream("SIX.TXT");
  u32 s = stream_of(id);
  EXPECT_EQ(read(id, 10), 1u) << "some bytes came";
  EXPECT_EQ(got(6), "abcdef");
  EXPECT_EQ(get_u8(s + FS_EOF), 1);
  EXPECT_EQ(get_u32(s + FS_STATUS), 9u);
  EXPECT_EQ(get_u32(s + FS_POSITION), 0u) << "a short read leaves the position";
  EXPECT_EQ(call<u32>(READ_SYNC, ID), 0u) << "id word 0 names nothing";
  // A stream open returns its id and stores it nowhere, so the word that READ_SYNC takes has to be
  // filled by hand.
  put_u32(ID, id);
  EXPECT_EQ(call<u32>(READ_SYNC, ID), 1u);
  EXPECT_EQ(get_u8(s + FS_FREE), 1);

  id = open_stream("SIX.TXT");
  s = stream_of(id);
  EXPECT_EQ(call<u32>(STREAM_UNGET, id, u32('Q')), 0u) << "nothing to give back at position 0";
  EXPECT_EQ(get_u8(s + FS_PUSHED), 0);
  EXPECT_EQ(read(id, 0), 1u);
  EXPECT_EQ(get_u32(s + FS_STATUS), 1u);
  EXPECT_EQ(read(id, 4), 1u);
  EXPECT_EQ(get_u32(s + FS_POSITION), 4u);
  // Each push-back moves the position back by one, from 4 to 3 and then to 2, but only the latest
  // byte is held. The next read of two therefore gives Z and then e, the next byte in the buffer,
  // and ends at position 4 again.
  EXPECT_EQ(call<u32>(STREAM_UNGET, id, u32('Y')), 1u);
  EXPECT_EQ(call<u32>(STREAM_UNGET, id, u32('Z')), 1u) << "a second push-back replaces the first";
  EXPECT_EQ(get_u32(s + FS_POSITION), 2u);
  put_u8(DST, '-');
  EXPECT_EQ(read(id, 0), 1u);
  EXPECT_EQ(get_u8(DST), '-') << "a read of nothing keeps the pushed-back byte";
  EXPECT_EQ(read(id, 2), 1u);
  EXPECT_EQ(got(2), "Ze");
  EXPECT_EQ(get_u32(s + FS_POSITION), 4u);
  EXPECT_EQ(read(id, 5), 1u);
  EXPECT_EQ(got(1), "f");
  EXPECT_EQ(get_u32(s + FS_STATUS), 9u);
  testing::internal::GetCapturedStderr();
}

TEST_F(FileService, OpensThatFindNothingLeaveTheReaderFree) {
  link_up();
  make_text_file("A.TXT", "a");
  testing::internal::CaptureStderr();
  EXPECT_EQ(open_stream("NOPE.TXT"), 0u);
  EXPECT_EQ(get_u8(stream_at(0) + FS_FREE), 1);
  EXPECT_EQ(get_u32(stream_at(0) + FS_ID), 0x20000u) << "the id keeps its new value";
  // A name that does not fit the field is refused before any call.
  EXPECT_EQ(open_stream(std::string(96, 'n')), 0u);
  // The refused name used up no serial, unlike the missing file before it, which got 0x20000.
  EXPECT_EQ(get_u32(stream_at(0) + FS_ID), 0x20000u);
  EXPECT_EQ(open_stream(std::string(91, 'n') + ".TXT"), 0u)
      << "95 characters fit: asked, not found";
  EXPECT_NE(open_stream("A.TXT"), 0u);
  EXPECT_NE(open_stream("A.TXT"), 0u);
  EXPECT_EQ(open_stream("A.TXT"), 0u) << "both readers in use";
  const std::string log = testing::internal::GetCapturedStderr();
  // Four names were asked for: NOPE.TXT, the one of 95 characters and A.TXT twice. The name of 96
  // and the third A.TXT were turned away without a call.
  EXPECT_EQ(count_of(log, "[file] rpc fn 8 "), 4u) << log;
}

TEST_F(FileService, ClosesFreeTheRecordEvenWhenTheCallFails) {
  link_up();
  make_text_file("A.TXT", "abc");
  testing::internal::CaptureStderr();
  const u32 id = open_stream("A.TXT");
  put_u32(ID, id);
  EXPECT_EQ(call<u32>(READ_SYNC, ID), 1u);
  EXPECT_EQ(get_u32(ID), 0u);
  EXPECT_EQ(call<u32>(CALL_SYNC, id), 0u) << "the IOP closed the reader";
  EXPECT_EQ(call<u32>(CALL_SYNC, 0x2ffffu), 0u);

  // A slot closed while the client cannot call: freed all the same.
  call<u32>(FILE_OPEN, text("A.TXT"), 16u, EE_DATA, 0u, ID);
  // Copied now because READ_SYNC clears the word even when its call fails.
  const u32 slot_id = get_u32(ID);
  break_client();
  // The result of 0 reports the failed call only. The id word and the slot are given up anyway, or
  // slots would run out while the service is away.
  EXPECT_EQ(call<u32>(READ_SYNC, ID), 0u);
  EXPECT_EQ(get_u32(ID), 0u);
  EXPECT_EQ(get_u8(slot_at(0) + SL_FREE), 1);
  EXPECT_EQ(get_u32(SLOTS_IN_USE), 0u);
  EXPECT_EQ(call<u32>(CALL_SYNC, slot_id), 0u);
  mend_client();

  // A refill that cannot be called reads nothing and changes nothing.
  const u32 sid = open_stream("A.TXT");
  const u32 s = stream_of(sid);
  EXPECT_EQ(read(sid, 1), 1u);
  // FS_FILL counts the bytes still waiting in the buffer: three came and one was read.
  EXPECT_EQ(get_u32(s + FS_FILL), 2u);
  EXPECT_EQ(read(sid, 2), 1u);
  // With the end mark set the read would stop at once with status 9 and never try the refill that
  // has to fail here.
  put_u8(s + FS_EOF, 0);  // as if more could come
  break_client();
  EXPECT_EQ(read(sid, 1), 0u);
  EXPECT_EQ(get_u32(s + FS_STATUS), 1u);
  EXPECT_EQ(get_u32(s + FS_POSITION), 3u);
  mend_client();
  testing::internal::GetCapturedStderr();
}

TEST_F(FileService, CloseAllWaitsForPendingRequests) {
  link_up();
  make_text_file("A.TXT", "abc");
  testing::internal::CaptureStderr();
  const u32 sid = open_stream("A.TXT");
  // This request is still queued when CLOSE_ALL starts, so CLOSE_ALL has to flush it and wait for
  // its answer.
  call<u32>(FILE_OPEN, text("A.TXT"), 16u, EE_DATA, 0u, ID);
  const u32 aux = aux_at(1);
  put_u32(aux + AX_ID, 0x44);
  put_u32(aux + AX_HANDLE, 0x99);
  put_u8(aux + AX_FREE, 0);
  // CLOSE_ALL waits from blank to blank without returning, so the blanks have to come from the
  // pump while it runs.
  engine_vblanks_each_pump();
  // Remembers where the log stood, so that only the lines added by CLOSE_ALL are compared.
  const size_t lines = log_lines().size();
  call<void>(CLOSE_ALL);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(blanks_taken(), 2u) << "the answer to the flushed request comes at the second pass";
  EXPECT_EQ(get_u8(stream_of(sid) + FS_FREE), 1);
  EXPECT_EQ(get_u8(slot_at(0) + SL_FREE), 1);
  // Status 7 shows that the load was finished before its slot was freed, not dropped halfway.
  EXPECT_EQ(get_u32(slot_at(0) + SL_STATUS), 7u);
  EXPECT_EQ(count_of(log, "[file] unhandled batch sub 6"), 1u) << log;
  // One call for the stream reader and one for the slot; the auxiliary record is closed by a
  // queued command instead.
  EXPECT_EQ(count_of(log, "[file] rpc fn 9 "), 2u) << log;
  // The auxiliary record's command waits in the next batch.
  const u32 batch = get_u32(INDEX) == 0 ? BATCH0 : BATCH1;
  ASSERT_EQ(get_u32(batch), 1u);
  EXPECT_EQ(get_u32(batch + 4 + 8), 10u);
  EXPECT_EQ(get_u32(batch + 4 + 12), 0x44u);
  EXPECT_EQ(get_u32(batch + 4 + 16), 0x99u);
  const std::vector<std::string> all = log_lines();
  EXPECT_EQ(std::vector<std::string>(all.begin() + long(lines), all.end()),
            (std::vector<std::string>{"close all", "ok"}));
}

TEST_F(FileService, TheModeTextTravelsWithinTheSendBuffer) {
  link_up();
  testing::internal::CaptureStderr();
  call<void>(RPC_FN21, text(std::string(300, 'm')));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(count_of(log, "[file] rpc fn 21 send=16 recv=0"), 1u) << log;
  // The text is cut to 255 characters and a terminator, so the other 45 cannot run on into what
  // lies behind the buffer.
  EXPECT_EQ(get_string(FILE_SEND), std::string(255, 'm'));
  EXPECT_NE(get_u32(FILE_CLIENT + guest::RPC_CLIENT_SERVER), 0u) << "the client record is intact";
  EXPECT_EQ(get_u32(FILE_CLIENT), 0u);

  // No text (no language record gave one): nothing is sent.
  put_string(FILE_SEND, "kept");
  testing::internal::CaptureStderr();
  call<void>(RPC_FN21, 0u);
  const std::string none = testing::internal::GetCapturedStderr();
  EXPECT_EQ(count_of(none, "[file] rpc fn 21"), 0u) << none;
  EXPECT_EQ(count_of(none, "[system] no language text: the file service is not told one"), 1u)
      << none;
  EXPECT_EQ(get_string(FILE_SEND), "kept");
}

}  // namespace file_service_test
