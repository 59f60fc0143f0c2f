/*
 * Tests the guest's batched file requests by calling its routines and then reading back the batch
 * records and slot fields they left in guest memory. A request runs from an open or READ_CHUNK,
 * which fills a slot and queues records, through flush_and_settle, which sends the batch and lets
 * the answers in, to a poll for the status and READ_SYNC, which frees the slot. The statuses seen
 * are 5 while waiting, 6 while the rate limit holds the request, 7 when done and 3 when failed.
 * Other tests skip the queue and hand a planted record straight to FILE_RESPONSE, so one answer
 * can be checked alone.
 */
#include <string>
#include <vector>

#include "tests/guest/system/iop_test_support.h"

namespace file_commands_test {

using namespace iop_system_test;

// Guest words that receive request ids, one word apart so that two ids can be kept at once.
constexpr u32 ID = WORDS, ID2 = WORDS + 4;
constexpr u32 RECORD = 0x230000;  // planted response records

class FileCommands : public IopSystemTest {
 protected:
  void SetUp() override {
    IopSystemTest::SetUp();
    link_up();
  }
  // The records of the batch being filled.
  u32 batch() { return get_u32(INDEX) == 0 ? BATCH0 : BATCH1; }
  // A batch begins with its record count, and 64-byte records follow at byte 4, so the field at
  // byte 8 of record 2 lies at batch + 4 + 128 + 8 = batch + 140. Both helpers read INDEX again on
  // each call, so a record number taken before a flush may not fit the batch that is current after
  // it.
  u32 batch_count() { return get_u32(batch()); }
  u32 batch_word(u32 k, u32 offset) { return get_u32(batch() + 4 + 64 * k + offset); }
  // The return value is the status, while the id goes to the guest word at id_out. A later open
  // with the default id_out overwrites the earlier id, so a test that still needs it must copy it
  // first.
  u32 open(const std::string& name, u32 maximum, u32 ee, u32 flags, u32 id_out = ID) {
    return call<u32>(FILE_OPEN, text(name), maximum, ee, flags, id_out);
  }
  // Not a plain read: for a slot that has a handle and is still waiting, the poll queues a status
  // query, which changes batch_count().
  u32 poll(u32 id) { return call<u32>(REQUEST15, id); }
  void clock(f32 seconds) { put_f32(REAL_CLOCK, seconds); }
  // A type-2 response record.
  u32 response(std::initializer_list<u32> words_from_8) {
    put_words(RECORD, {2, 36});
    // The action code goes to byte 8 and its operands follow from byte 12. RECORD is not cleared,
    // so words beyond the given list keep what the previous response left there.
    u32 at = RECORD + 8;
    for (u32 w : words_from_8) put_u32(at, w), at += 4;
    return RECORD;
  }
};

// An open queues its name as records of up to 16 characters and then one command record. A name of
// 40 characters gives pieces of 16, 16 and 8 at offsets 0, 16 and 32, four records in all, and an
// empty name gives the command alone.
TEST_F(FileCommands, NamesTravelInPiecesOfSixteen) {
  struct Case {
    size_t length;
    std::vector<u32> pieces;
  };
  const Case cases[] = {{0, {}}, {1, {1}}, {16, {16}}, {17, {16, 1}}, {40, {16, 16, 8}}};
  u32 expected_id = 0x10000;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.length);
    std::string name;
    // The alphabet repeats after 26 letters, not 16, so neighbouring pieces differ and a piece
    // taken from the wrong offset would show.
    for (size_t i = 0; i < k.length; ++i) name += char('A' + i % 26);
    // Nothing is flushed between the cases, so the records pile up in one batch and each case must
    // find its own start.
    const u32 first = batch_count();
    EXPECT_EQ(open(name, 0x1000, EE_DATA, 0x1ff), 5u);
    ASSERT_EQ(batch_count(), first + k.pieces.size() + 1);
    u32 offset = 0;
    for (size_t p = 0; p < k.pieces.size(); ++p) {
      const u32 r = first + u32(p);
      EXPECT_EQ(batch_word(r, 0), 2u);
      EXPECT_EQ(batch_word(r, 4), 36u);
      EXPECT_EQ(batch_word(r, 8), 1u);
      // A full piece fills bytes 12 to 27 right up to its offset word at 28 and leaves no room for
      // a terminator, which is why the length is passed along.
      EXPECT_EQ(get_string(batch() + 4 + 64 * r + 12, k.pieces[p]),
                name.substr(offset, k.pieces[p]));
      EXPECT_EQ(batch_word(r, 28), offset);
      EXPECT_EQ(batch_word(r, 32), k.pieces[p]);
      offset += k.pieces[p];
    }
    const u32 cmd = first + u32(k.pieces.size());
    EXPECT_EQ(batch_word(cmd, 8), 3u);
    EXPECT_EQ(batch_word(cmd, 12), expected_id);
    EXPECT_EQ(batch_word(cmd, 16), 0x1000u);
    EXPECT_EQ(batch_word(cmd, 20), EE_DATA);
    EXPECT_EQ(batch_word(cmd, 24), 0xffu) << "the flags byte, zero-extended";
    EXPECT_EQ(get_u32(ID), expected_id);
    // Closing gives the slot back, but the serial is not reused: the five cases get the ids
    // 0x10000 to 0x10004.
    call<u32>(READ_SYNC, ID);
    ++expected_id;
  }
  // Runs the queued loads, whose files were never made; the log is captured only to keep it out of
  // the test output.
  testing::internal::CaptureStderr();
  flush_and_settle();
  testing::internal::GetCapturedStderr();
}

// The upper half of an id tells the kind, 1 for a slot and 2 for a stream reader, and the lower
// half is one serial for both. Opening a slot, a stream and a slot therefore gives 0x10000,
// 0x20001 and 0x10002.
TEST_F(FileCommands, SlotsAndStreamReadersShareTheSerial) {
  make_text_file("A.TXT", "abc");
  EXPECT_EQ(open("A.TXT", 16, EE_DATA, 0, ID), 5u);
  EXPECT_EQ(get_u32(ID), 0x10000u);
  testing::internal::CaptureStderr();
  EXPECT_EQ(call<u32>(STREAM_OPEN, text("A.TXT", TEXT2)), 0x20001u);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(open("A.TXT", 16, EE_DATA, 0, ID2), 5u);
  EXPECT_EQ(get_u32(ID2), 0x10002u);
  const u32 slot = slot_at(0);
  EXPECT_EQ(get_u32(slot + SL_KIND), 0u);
  EXPECT_EQ(get_u32(slot + SL_STATUS), 5u);
  // The handle stays 0 until the first answer brings one, and a poll relies on that to know
  // whether it has anything to ask about.
  EXPECT_EQ(get_u32(slot + SL_HANDLE), 0u);
  EXPECT_EQ(get_u32(slot + SL_LENGTH), 16u);
  EXPECT_EQ(get_u32(slot + SL_EE), EE_DATA);
  EXPECT_EQ(get_string(slot + SL_NAME), "A.TXT");
  EXPECT_EQ(get_u8(slot + SL_FREE), 0);
  // Eight requests at most: a ninth finds no slot, posts nothing and fails.
  for (u32 k = 2; k < 8; ++k) open("A.TXT", 16, EE_DATA, 0);
  // The open stream reader takes no slot: two opens above and six in the loop make the eight.
  EXPECT_EQ(get_u32(SLOTS_IN_USE), 8u);
  const u32 records = batch_count();
  // The marker shows that a failed open writes 0 to the id word instead of leaving an old id that
  // could be polled by mistake.
  put_u32(ID, 0x12345678);
  EXPECT_EQ(open("A.TXT", 16, EE_DATA, 0, ID), 3u);
  EXPECT_EQ(get_u32(ID), 0u);
  EXPECT_EQ(batch_count(), records);
  EXPECT_EQ(poll(0), 3u) << "an id of no slot reads as failed";
}

TEST_F(FileCommands, AWholeFileLoadIsPolledToItsEnd) {
  const std::vector<u8> data = pattern(3000);
  make_file("DATA/LEVEL.BIN", data);
  // The guest path, with its device, backslashes and version suffix, must lead to the file made as
  // DATA/LEVEL.BIN. The maximum of 4096 exceeds the file, so the byte count checked later has to
  // be the 3000 really read.
  open("cdrom0:\\DATA\\LEVEL.BIN;1", 4096, EE_DATA, 1);
  const u32 id = get_u32(ID);
  const u32 records = batch_count();
  EXPECT_EQ(poll(id), 5u);
  EXPECT_EQ(batch_count(), records) << "no status query before the first answer";
  testing::internal::CaptureStderr();
  flush_and_settle();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[file] load \"cdrom0:\\DATA\\LEVEL.BIN;1\""), std::string::npos) << log;
  EXPECT_EQ(poll(id), 7u);
  const u32 slot = slot_at(0);
  EXPECT_EQ(get_u32(slot + SL_BYTES), 3000u);
  EXPECT_NE(get_u32(slot + SL_HANDLE), 0u);
  EXPECT_EQ(get_bytes(EE_DATA, 3000), data);
  testing::internal::CaptureStderr();
  // CALL_SYNC takes the id itself, but READ_SYNC takes the address of the id word and clears it.
  // The byte count must be asked for before the close, which ends the handle.
  EXPECT_EQ(call<u32>(CALL_SYNC, id), 3000u) << "the file module's byte count of the handle";
  EXPECT_EQ(call<u32>(READ_SYNC, ID), 1u);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(get_u32(ID), 0u);
  EXPECT_EQ(get_u8(slot + SL_FREE), 1);
  EXPECT_EQ(get_u32(SLOTS_IN_USE), 0u);
  // The old id still finds the freed slot, with its last status.
  EXPECT_EQ(call<u32>(SLOT_FIND, FILE_BASE, id), slot);
  EXPECT_EQ(poll(id), 7u);
  // A missing file fails.
  open("NOPE.BIN", 16, EE_DATA, 0);
  testing::internal::CaptureStderr();
  flush_and_settle();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(poll(get_u32(ID)), 3u);
}

// A chunk read reuses the slot of a finished load: the kind becomes 2 and the status goes back to
// 5, while the old handle stays until the answer replaces it. That is why this request, unlike a
// fresh open, can be queried before its first answer.
TEST_F(FileCommands, AChunkReadReArmsTheSlotAndQueriesOnce) {
  const std::vector<u8> data = pattern(3000, 9);
  make_file("BIG.BIN", data);
  // Only 16 bytes are asked for, so the chunk read later at offset 1000 cannot be served from what
  // this load fetched.
  open("BIG.BIN", 16, EE_DATA, 0);
  const u32 id = get_u32(ID);
  testing::internal::CaptureStderr();
  flush_and_settle();
  ASSERT_EQ(poll(id), 7u);
  const u32 slot = slot_at(0);
  const u32 handle = get_u32(slot + SL_HANDLE);
  // The arguments are the id, the size, the destination, the file offset and the flags. Only the
  // low byte of the flags is kept, so 0x102 appears as 2 in both the slot and the record.
  EXPECT_EQ(call<u32>(READ_CHUNK, id, 100u, EE_DATA + 0x10000, 1000u, 0x102u), 5u);
  EXPECT_EQ(get_u32(slot + SL_KIND), 2u);
  EXPECT_EQ(get_u32(slot + SL_OFFSET), 1000u);
  EXPECT_EQ(get_u8(slot + SL_FLAGS), 2);
  EXPECT_EQ(get_string(slot + SL_NAME), "BIG.BIN") << "the name stays";
  const u32 records = batch_count();
  EXPECT_EQ(batch_word(records - 1, 8), 5u);
  EXPECT_EQ(batch_word(records - 1, 16), handle);
  EXPECT_EQ(batch_word(records - 1, 32), 2u);
  // The slot keeps its handle, so the poll asks for the status once.
  EXPECT_EQ(poll(id), 5u);
  // SL_QUERY is already set by the first poll, so this one queues nothing and the count has grown
  // by 1, not 2.
  EXPECT_EQ(poll(id), 5u);
  ASSERT_EQ(batch_count(), records + 1);
  EXPECT_EQ(batch_word(records, 8), 15u);
  EXPECT_EQ(batch_word(records, 12), id);
  EXPECT_EQ(batch_word(records, 16), handle);
  EXPECT_EQ(get_u8(slot + SL_QUERY), 1);
  flush_and_settle();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(poll(id), 7u);
  // The mark is down again once the request is done, so the next chunk read can send a query of
  // its own.
  EXPECT_EQ(get_u8(slot + SL_QUERY), 0);
  EXPECT_NE(get_u32(slot + SL_HANDLE), handle) << "the chunk read answers with a new handle";
  EXPECT_EQ(get_bytes(EE_DATA + 0x10000, 100),
            std::vector<u8>(data.begin() + 1000, data.begin() + 1100));
  EXPECT_EQ(call<u32>(READ_CHUNK, 0x1ffffu, 100u, EE_DATA, 0u, 0u), 3u) << "no such slot";
}

// The first 100 bytes go to EE memory and the next 200 to address 0x1000 of a second memory. Both
// cases pass the same numbers, so the name alone decides which: voice.bnk goes to sound memory and
// TABLE.DAT to IOP memory. The lower-case name also has to find VOICE.BNK.
TEST_F(FileCommands, ASplitLoadFillsEeMemoryAndThenSoundOrIopMemory) {
  const std::vector<u8> data = pattern(300, 3);
  make_file("VOICE.BNK", data);
  make_file("TABLE.DAT", data);
  struct Case {
    const char* name;
    bool sound;
  };
  for (const Case& k : {Case{"voice.bnk", true}, Case{"TABLE.DAT", false}}) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(call<u32>(FILE_OPEN_SPLIT, text(k.name), 100u, EE_DATA, 200u, 0x1000u, 4u, ID), 5u);
    const u32 slot = call<u32>(SLOT_FIND, FILE_BASE, get_u32(ID));
    EXPECT_EQ(get_u32(slot + SL_KIND), 1u);
    EXPECT_EQ(get_u32(slot + SL_SIZE2), 200u);
    EXPECT_EQ(get_u32(slot + SL_IOP), 0x1000u);
    EXPECT_EQ(get_u32(slot + SL_STATUS), 5u);
    // The command follows the pieces of its name, so it is the last record queued.
    const u32 cmd = batch_count() - 1;
    EXPECT_EQ(batch_word(cmd, 8), 4u);
    EXPECT_EQ(batch_word(cmd, 24), 200u);
    EXPECT_EQ(batch_word(cmd, 28), 0x1000u);
    EXPECT_EQ(batch_word(cmd, 32), 4u);
    testing::internal::CaptureStderr();
    flush_and_settle();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(poll(get_u32(ID)), 7u);
    EXPECT_EQ(get_u32(slot + SL_BYTES), 300u);
    EXPECT_EQ(get_bytes(EE_DATA, 100), std::vector<u8>(data.begin(), data.begin() + 100));
    const u8* second = k.sound ? sound_ram + 0x1000 : iop_ram_ptr(0x1000);
    EXPECT_EQ(std::vector<u8>(second, second + 200),
              std::vector<u8>(data.begin() + 100, data.end()));
    // Cleared so that the IOP case can only match through its own load.
    std::fill(iop_ram_ptr(0x1000), iop_ram_ptr(0x1000) + 200, 0);
    call<u32>(READ_SYNC, ID);
  }
}

// A finished request is held until its bytes would have arrived at RATE_LIMIT KiB a second. Here
// 200 KiB are posted at 1.0 and seen done at 2.0. A limit of 100 needs two seconds and moves the
// end to 3.0, a limit of 200 needs exactly the second that has passed, and a limit of 0 or a
// switch of 0 holds nothing.
TEST_F(FileCommands, TheRateLimitHoldsAFinishedRequest) {
  struct Case {
    u8 rate_switch;
    f32 limit;
    bool held;
  };
  const Case cases[] = {
      {0, 100.0f, false}, {1, 0.0f, false}, {1, 200.0f, false}, {1, 100.0f, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.limit);
    const u32 slot = slot_at(0);
    // Plants a request that is already done, with status 7 and id 0x10000, so no load is needed.
    // The free mark is left alone, since a poll finds a slot by its id even when it is free.
    put_words(slot, {0, 7, 0x1234, 0x10000});
    put_f32(slot + SL_POSTED, 1.0f);
    // A finishing time of 0 means not yet recorded; the first poll fills it in from the clock.
    put_f32(slot + SL_FINISHED, 0.0f);
    put_u32(slot + SL_BYTES, 204800);  // 200 KiB in one second
    put_u8(slot + SL_HOLD, 0);
    put_u8(RATE_SWITCH, k.rate_switch);
    put_f32(RATE_LIMIT, k.limit);
    clock(2.0f);
    if (!k.held) {
      EXPECT_EQ(poll(0x10000), 7u);
      EXPECT_EQ(get_f32(slot + SL_FINISHED), 2.0f);
      EXPECT_EQ(get_u8(slot + SL_HOLD), 0);
      continue;
    }
    EXPECT_EQ(poll(0x10000), 6u);
    EXPECT_EQ(get_f32(slot + SL_FINISHED), 3.0f) << "posting time + 2 s at 100 KiB/s";
    EXPECT_EQ(get_u8(slot + SL_HOLD), 1);
    clock(2.5f);
    EXPECT_EQ(poll(0x10000), 6u);
    // Reaching the finishing time exactly is enough for release.
    clock(3.0f);
    EXPECT_EQ(poll(0x10000), 7u);
    EXPECT_EQ(get_u8(slot + SL_HOLD), 0);
    // The size and the limit have not changed, yet a released request must not be held a second
    // time.
    EXPECT_EQ(poll(0x10000), 7u);
  }
  call<void>(SET_RATE, 100);
  EXPECT_EQ(get_f32(RATE_LIMIT), 100.0f);
  // The signed argument is converted to a float, and a negative value is stored as it comes.
  call<void>(SET_RATE, -5);
  EXPECT_EQ(get_f32(RATE_LIMIT), -5.0f);
}

TEST_F(FileCommands, ModuleInformationFillsTheStatusBlockAndInfoTable) {
  call<void>(CMD12);
  EXPECT_EQ(batch_word(batch_count() - 1, 8), 12u);
  testing::internal::CaptureStderr();
  flush_and_settle();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(get_u32(STATUS_WORDS), 0x2112u);
  // Text pieces build the text that the status and info entries copy.
  call<void>(FILE_RESPONSE, response({1, 0, 0, 0, 0, 0, 0}));
  // The record is now edited in place, with the text at byte 12, its offset in the buffer at 28
  // and its length at 32.
  put_string(RECORD + 12, "KvFile 1.");
  put_u32(RECORD + 28, 0);
  put_u32(RECORD + 32, 9);
  call<void>(FILE_RESPONSE, RECORD);
  // The length of 1 counts, not the text: only the 2 is taken from "2x" and put at offset 9, which
  // makes "KvFile 1.2".
  put_string(RECORD + 12, "2x");
  put_u32(RECORD + 28, 9);
  put_u32(RECORD + 32, 1);
  call<void>(FILE_RESPONSE, RECORD);
  EXPECT_EQ(get_string(TEXT_BUFFER), "KvFile 1.2");
  // Action 2 copies the text built so far. Its operands are numbered 1 to 8 so that the two words
  // handed out below can be told apart as the fifth and the sixth.
  call<void>(FILE_RESPONSE, response({2, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(get_string(STATUS_TEXT), "KvFile 1.2");
  call<void>(STATUS_WORDS_FN, WORDS, WORDS + 4);
  EXPECT_EQ(get_u32(WORDS), 5u);
  EXPECT_EQ(get_u32(WORDS + 4), 6u);
  EXPECT_EQ(call<u32>(STATUS_TEXT_FN), STATUS_TEXT);
  call<void>(FILE_RESPONSE, response({4, 5, 0x55, 0x66}));
  // Index 5 is the last info entry: its words lie 5 x 4 = 20 bytes into each word table and its
  // text 5 x 96 bytes into the text table.
  EXPECT_EQ(get_u32(INFO_WORD1 + 20), 0x55u);
  EXPECT_EQ(get_u32(INFO_WORD2 + 20), 0x66u);
  EXPECT_EQ(get_string(INFO_TEXT + 96 * 5), "KvFile 1.2");
}

// Responses carry IOP data: what names no record, no entry or no room changes nothing.
TEST_F(FileCommands, ResponsesOutsideTheTablesChangeNothing) {
  const u32 first = 0x3c9000, bytes = 0x5200;  // the whole client block and its surroundings
  // One snapshot serves all the bad records, so a stray write by any of them shows up in the
  // comparison at the end.
  const std::vector<u8> before = get_bytes(first, bytes);
  const std::vector<std::vector<u32>> records = {
      {9, 0x10000, 1, 7},  // a code of 9 or more
      {0xffffffff, 0x10000, 1, 7},
      {3, 0x77777, 1, 7},  // a tag of no slot
      {8, 0x77777, 1, 7, 100},
      {4, 6, 1, 2},  // info index beyond the six entries
      {4, 0xffffffff, 1, 2},
      {5, 0x77777, 1, 2},  // a tag of no auxiliary record
      {7, 0x77777},
      {0, 1, 2, 3},  // the empty action
  };
  for (const auto& words : records) {
    put_words(RECORD, {2, 36});
    for (size_t i = 0; i < words.size(); ++i) put_u32(RECORD + 8 + 4 * u32(i), words[i]);
    call<void>(FILE_RESPONSE, RECORD);
  }
  // Text pieces must end inside the 96 bytes the texts hold, 16 bytes at a time.
  for (const auto& piece :
       std::vector<std::pair<u32, u32>>{{90, 6}, {0, 17}, {0xffffff00, 0x200}}) {
    // 90 + 6 fills all 96 bytes and leaves no terminator, 17 is more than a record carries, and
    // 0xffffff00 + 0x200 wraps round to 0x100 in 32 bits, so the sum alone is no sufficient check.
    put_words(RECORD, {2, 36, 1, 0x41414141, 0x41414141, 0x41414141, 0x41414141, piece.first,
                       piece.second});
    call<void>(FILE_RESPONSE, RECORD);
  }
  EXPECT_EQ(get_bytes(first, bytes), before);
  // The largest piece that fits at 90: five characters end at 95 and the terminator takes the last
  // byte. It comes after the comparison because it does change the buffer.
  put_words(RECORD, {2, 36, 1, 0x41414141, 0x41414141, 0x41414141, 0x41414141, 90, 5});
  call<void>(FILE_RESPONSE, RECORD);
  EXPECT_EQ(get_string(TEXT_BUFFER + 90), "AAAAA");
}

// No name (a word of 0) names no file: the opens post nothing, take no slot and answer the
// failed status with the id word 0; freeing no slot or auxiliary record frees nothing.
TEST_F(FileCommands, NoNameOpensNothingAndNoRecordIsFreed) {
  const u32 records = batch_count(), slots = get_u32(SLOTS_IN_USE);
  // Markers, so that the zeros expected below must have been written by the failed opens.
  put_u32(ID, 0x1234);
  put_u32(ID2, 0x1234);
  testing::internal::CaptureStderr();
  EXPECT_EQ(call<u32>(FILE_OPEN, 0u, 64u, 0x240000u, 0u, ID), 3u);
  EXPECT_EQ(call<u32>(FILE_OPEN_SPLIT, 0u, 64u, 0x240000u, 32u, 0x1000u, 0u, ID2), 3u);
  EXPECT_EQ(call<u32>(STREAM_OPEN, 0u), 0u);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(get_u32(ID), 0u);
  EXPECT_EQ(get_u32(ID2), 0u);
  EXPECT_EQ(batch_count(), records);
  EXPECT_EQ(get_u32(SLOTS_IN_USE), slots);
  for (const char* routine :
       {"iopcmd_file_open", "iopcmd_file_open_split", "iopcmd_file_stream_open"})
    EXPECT_NE(err.find(std::string("[system] ") + routine + ": a record at 00000000"),
              std::string::npos)
        << err;
  // With a count of 1 and no record to free, a mistaken decrement would show as 0.
  put_u32(AUX_IN_USE, 1);
  call<void>(SLOT_FREE, FILE_BASE, 0u);
  call<void>(AUX_FREE, FILE_BASE, 0u);
  EXPECT_EQ(get_u32(SLOTS_IN_USE), slots);
  EXPECT_EQ(get_u32(AUX_IN_USE), 1u);
}

TEST_F(FileCommands, AuxiliaryRecordsFollowTheirResponses) {
  const u32 aux = aux_at(2);
  put_u32(aux + AX_ID, 0x55);
  put_u8(aux + AX_FREE, 0);
  put_u32(AUX_IN_USE, 1);
  // Actions 5 and 6 carry an id, a handle and a status. While the record has no handle and none
  // comes, the status becomes 17 and the 4 sent is not used.
  call<void>(FILE_RESPONSE, response({5, 0x55, 0, 4}));
  EXPECT_EQ(get_u32(aux + AX_STATUS), 17u) << "no handle";
  call<void>(FILE_RESPONSE, response({5, 0x55, 0x300, 4}));
  EXPECT_EQ(get_u32(aux + AX_HANDLE), 0x300u);
  EXPECT_EQ(get_u32(aux + AX_STATUS), 4u);
  call<void>(FILE_RESPONSE, response({6, 0x55, 0x400, 9}));
  EXPECT_EQ(get_u32(aux + AX_HANDLE), 0x300u) << "a handle is set only once";
  EXPECT_EQ(get_u32(aux + AX_STATUS), 9u);
  // CMD10 is given only the id and looks up the handle to send with it.
  call<void>(CMD10, 0x55u);
  const u32 r = batch_count() - 1;
  EXPECT_EQ(batch_word(r, 8), 10u);
  EXPECT_EQ(batch_word(r, 12), 0x55u);
  EXPECT_EQ(batch_word(r, 16), 0x300u);
  call<void>(CMD10, 0x56u);
  EXPECT_EQ(batch_count() - 1, r) << "no auxiliary record, no command";
  call<void>(FILE_RESPONSE, response({7, 0x55}));
  EXPECT_EQ(get_u8(aux + AX_FREE), 1);
  EXPECT_EQ(get_u32(AUX_IN_USE), 0u);
}

TEST_F(FileCommands, HandleCommandsClearTheHoldAndCarryTheHandle) {
  open("A.BIN", 16, EE_DATA, 0);
  const u32 id = get_u32(ID), slot = slot_at(0);
  // No answer has come yet, so the handle is planted by hand for the commands to carry.
  put_u32(slot + SL_HANDLE, 0x321);
  for (u32 fn : {CMD6, CMD7}) {
    put_u8(slot + SL_HOLD, 1);
    EXPECT_EQ(call<u32>(fn, id), 1u);
    EXPECT_EQ(get_u8(slot + SL_HOLD), 0);
    const u32 r = batch_count() - 1;
    EXPECT_EQ(batch_word(r, 8), fn == CMD6 ? 6u : 7u);
    EXPECT_EQ(batch_word(r, 12), id);
    EXPECT_EQ(batch_word(r, 16), 0x321u);
  }
  testing::internal::CaptureStderr();
  flush_and_settle();
  const std::string log = testing::internal::GetCapturedStderr();
  // The service does not handle command 6, though the call above returned 1: that result says the
  // command was queued, not that it was carried out.
  EXPECT_NE(log.find("[file] unhandled batch sub 6"), std::string::npos) << log;
}

}  // namespace file_commands_test
