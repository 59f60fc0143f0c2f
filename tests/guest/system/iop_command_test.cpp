#include <string>
#include <vector>

#include "guest/platform/iop_clients.h"
#include "tests/guest/system/iop_test_support.h"

namespace iop_command_test {

using namespace iop_system_test;

constexpr u32 STUB_SOUND = 0x310000, STUB_FILE = 0x310100;
constexpr u32 RECORDS = 0x220000;  // planted response records

class IopCommand : public IopSystemTest {
 protected:
  // A record of the current batch: a file command the file module does not handle.
  u32 take_filler(u32 tag) {
    const u32 r = call<u32>(ALLOC);
    put_words(r, {2, 36, 99, tag});
    return r;
  }
  // Records each call of the stand-in handler with its record address.
  void track(u32 stub, std::vector<u32>& seen) {
    on_call(stub, [&seen](GuestContext& c) { seen.push_back(reg_u32(c, R_A0)); });
  }
  // A type-0 response record with its text.
  u32 message(u32 at, u32 kind, u32 selector, const std::string& s) {
    put_words(at, {0, 36, kind, selector, 0});
    put_string(at + 20, s);
    return at;
  }
  std::vector<u32> sound, file;
};

TEST_F(IopCommand, LinkUpConnectsTheBatchToKvIop) {
  link_up();
  EXPECT_EQ(get_u32(IOPCMD), RESPONSE) << "the handshake sends the response buffer";
  EXPECT_NE(get_u32(IOP_BATCH), 0u);
  EXPECT_EQ(get_u32(REPLY_WORD2), 0x100000u);
  EXPECT_NE(link_log.find("[kviop] init: EE response buffer 003e4700"), std::string::npos);
  EXPECT_EQ(get_u32(SEND_PTR), IOPCMD | UNCACHED);
  EXPECT_EQ(get_u32(BATCH_PTR), BATCH0 | UNCACHED);
  EXPECT_EQ(get_u32(REPLY_PTR), (IOPCMD + 0x80) | UNCACHED);
  EXPECT_EQ(get_u32(RESPONSE_PTR), RESPONSE | UNCACHED);
  EXPECT_EQ(get_u32(CMD_TABLE + 8), RESPONSE_IRQ) << "SIF command 1";
  EXPECT_NE(get_u32(KVIOP_CLIENT + guest::RPC_CLIENT_SERVER), 0u);
  EXPECT_EQ(get_u32(HANDLERS + 0), MESSAGE_RESPONSE);
  EXPECT_EQ(get_u32(HANDLERS + 4), 0u);
  EXPECT_EQ(get_u32(HANDLERS + 8), FILE_RESPONSE);
  for (u32 w : {DMA_ID, MAX_COUNT, INDEX, SENT, ACKED, MSG_COUNT}) EXPECT_EQ(get_u32(w), 0u) << w;
  const std::vector<std::string> cd = {"file cd init", "ok", "cdvd init", "ok"};
  std::vector<std::string> expected = cd;
  for (const char* line :
       {"reboot udnl cdrom0:\\IOPRP.IMG", "done", "sync", "done", "sif init", "done"})
    expected.push_back(line);
  expected.insert(expected.end(), cd.begin(), cd.end());
  expected.push_back("file init");
  expected.push_back("ok");
  EXPECT_EQ(log_lines(), expected);
}

TEST_F(IopCommand, FirstSendWaitsForNothingAndTheAnswerReleasesTheNext) {
  link_up();
  const u32 r = call<u32>(ALLOC);
  EXPECT_EQ(r, (BATCH0 + 4) | UNCACHED);
  put_words(r, {2, 36, 12});       // module information: eight answers
  call<void>(BATCH_SEND, IOPCMD);  // no acknowledgement awaited, no DMA
  EXPECT_EQ(get_u32(SENT), 1u);
  EXPECT_EQ(get_u32(ACKED), 0u);
  EXPECT_NE(get_u32(DMA_ID), 0u);
  EXPECT_EQ(get_u32(INDEX), 1u);
  EXPECT_EQ(get_u32(BATCH0), 1u) << "the sent buffer keeps its count";
  EXPECT_EQ(get_u32(BATCH1), 0u);
  EXPECT_EQ(get_u32(MAX_COUNT), 0u) << "changed only when a buffer is taken again";
  EXPECT_EQ(sif_queue_size(), 1u) << "the answer waits for the pump";
  settle();
  EXPECT_EQ(get_u32(ACKED), 1u);
  EXPECT_EQ(get_u32(STATUS_WORDS), 0x2112u) << "the file module's answer was handled";

  // The next batch goes while its answer is still queued; the one after waits for it.
  take_filler(1);
  testing::internal::CaptureStderr();
  call<void>(BATCH_SEND, IOPCMD);
  EXPECT_EQ(get_u32(SENT), 2u);
  EXPECT_EQ(get_u32(ACKED), 1u);
  EXPECT_EQ(get_u32(MAX_COUNT), 1u);
  take_filler(2);
  take_filler(3);
  call<void>(BATCH_SEND, IOPCMD);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(get_u32(ACKED), 2u) << "the send waited for the previous answer";
  EXPECT_EQ(get_u32(SENT), 3u);
  EXPECT_EQ(get_u32(INDEX), 1u);
  settle();
  EXPECT_EQ(get_u32(ACKED), 3u);
}

TEST_F(IopCommand, OnlyTheUsedPartOfABatchTravels) {
  link_up();
  const u32 area = get_u32(IOP_BATCH);
  for (u32 n : {1u, 512u}) {
    SCOPED_TRACE(n);
    std::fill(iop_ram_ptr(area), iop_ram_ptr(area) + 0x8100, 0xcc);
    const u32 src = get_u32(INDEX) == 0 ? BATCH0 : BATCH1;
    for (u32 i = 0; i < n; ++i) take_filler(i);
    testing::internal::CaptureStderr();
    flush_and_settle();
    testing::internal::GetCapturedStderr();
    const u32 size = 128 + 64 * n;  // 192 and 32896 bytes
    EXPECT_EQ(std::vector<u8>(iop_ram_ptr(area), iop_ram_ptr(area) + size), get_bytes(src, size));
    EXPECT_EQ(*iop_ram_ptr(area + size), 0xcc);
  }
}

// A command sets only its own fields (module information only its code) and the IOP reads the
// records the count gives. A batch taken again, once its answer came, holds nothing of the records
// it carried: a record handed out from it carries no earlier command's words, and nothing of the
// longer batch lies past its count.
TEST_F(IopCommand, ABatchTakenAgainHoldsNoneOfTheRecordsItCarried) {
  constexpr u32 CARRIED = 3, SENT_PAST = 124;  // the bytes a send takes after its records
  link_up();
  testing::internal::CaptureStderr();
  for (u32 i = 0; i < CARRIED; ++i) take_filler(0xa0 + i);
  flush_and_settle();  // batch 0 goes and is answered
  take_filler(0xb0);
  flush_and_settle();  // batch 1 goes: batch 0 is taken again
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(get_u32(INDEX), 0u);
  EXPECT_EQ(get_u32(BATCH0), 0u);
  const u32 carried_bytes = 64 * CARRIED + SENT_PAST;
  EXPECT_EQ(get_bytes(BATCH0 + 4, carried_bytes), std::vector<u8>(carried_bytes, 0))
      << "the records batch 0 carried";
  const u32 r = call<u32>(ALLOC);
  ASSERT_EQ(r, (BATCH0 + 4) | UNCACHED);
  put_words(r, {2, 36, 12});
  EXPECT_EQ(get_u32(BATCH0 + 4 + 12), 0u) << "the module information's record past its code";
  EXPECT_EQ(get_bytes(BATCH0 + 4 + 64, 64), std::vector<u8>(64, 0)) << "past the count";
  // The sent batch keeps what it sent until it is taken again.
  EXPECT_EQ(get_u32(BATCH1), 1u);
  EXPECT_EQ(get_u32(BATCH1 + 4 + 12), 0xb0u);
}

// The response buffer past the last answers holds an earlier, longer answer's records: a level's
// leave clears them, and keeps the last answers while a batch sent is not yet processed.
TEST_F(IopCommand, TheLeaveClearsTheAnswersPastTheLastCount) {
  constexpr u32 LAST = 2, EARLIER = 6;
  link_up();
  put_u32(SENT, 1);  // a batch sent, its answer not processed
  for (u32 k = 0; k < EARLIER; ++k) put_words(RESPONSE + 4 + 64 * k, {2, 36, 4, 0x50 + k});
  put_u32(RESPONSE, LAST);
  guest::iopcmd_clear_past_counts(ctx);
  EXPECT_EQ(get_u32(RESPONSE), LAST);
  for (u32 k = 0; k < LAST; ++k) {
    EXPECT_EQ(get_u32(RESPONSE + 4 + 64 * k + 12), 0x50 + k) << "answer " << k << " is kept";
  }
  const u32 past = 4 + 64 * LAST, bytes = 0x8080 - past;
  EXPECT_EQ(get_bytes(RESPONSE + past, bytes), std::vector<u8>(bytes, 0)) << "past the count";
  // A count past the buffer's 512 records keeps every record.
  put_u32(RESPONSE, 0xffffffff);
  put_u32(RESPONSE + 4 + 64 * 300, 7);
  guest::iopcmd_clear_past_counts(ctx);
  EXPECT_EQ(get_u32(RESPONSE + 4 + 64 * 300), 7u);
}

// Once every batch sent is answered and processed, the last answers are the level's too: a next
// level whose answers are shorter would find their tail. The leave clears the whole buffer.
TEST_F(IopCommand, TheLeaveClearsTheLastAnswersOnceProcessed) {
  constexpr u32 LAST = 14;
  link_up();
  for (u32 k = 0; k < LAST; ++k) put_words(RESPONSE + 4 + 64 * k, {2, 36, 4, 0x50 + k});
  put_u32(RESPONSE, LAST);
  put_u32(SENT, 3);
  put_u32(ACKED, 3);
  guest::iopcmd_clear_past_counts(ctx);
  EXPECT_EQ(get_bytes(RESPONSE, 0x8080), std::vector<u8>(0x8080, 0)) << "the response buffer";
}

TEST_F(IopCommand, The513thRecordSendsTheFullBuffer) {
  link_up();
  testing::internal::CaptureStderr();
  for (u32 i = 0; i < 512; ++i) take_filler(i);
  EXPECT_EQ(get_u32(SENT), 0u);
  const u32 r = take_filler(512);
  EXPECT_EQ(r, (BATCH1 + 4) | UNCACHED);
  EXPECT_EQ(get_u32(SENT), 1u);
  EXPECT_EQ(get_u32(BATCH0), 512u);
  EXPECT_EQ(get_u32(BATCH1), 1u);
  EXPECT_EQ(get_u32(MAX_COUNT), 0u);
  flush_and_settle();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(get_u32(MAX_COUNT), 512u);
  EXPECT_EQ(get_u32(BATCH0), 0u);
  EXPECT_EQ(get_u32(ACKED), 2u);
}

TEST_F(IopCommand, ResponsesGoToTheHandlerOfTheirType) {
  call<void>(IOPCMD_INIT, IOPCMD);
  call<void>(TABLE_SET, 1u, STUB_SOUND);
  call<void>(TABLE_SET, 2u, STUB_FILE);
  track(STUB_SOUND, sound);
  track(STUB_FILE, file);
  const u32 p = (RESPONSE + 4) | UNCACHED;
  const u32 types[] = {1, 2, 0, 9, 1};
  put_u32(RESPONSE, 5);
  for (u32 k = 0; k < 5; ++k) put_u32(RESPONSE + 4 + 64 * k, types[k]);
  call<void>(PROCESS_RESPONSES);
  EXPECT_EQ(sound, (std::vector<u32>{p, p + 256}));
  EXPECT_EQ(file, (std::vector<u32>{p + 64})) << "type 0 has no handler, type 9 none at all";
  EXPECT_EQ(get_u32(ACKED), 1u);
  // An empty batch is an acknowledgement too.
  put_u32(RESPONSE, 0);
  call<void>(PROCESS_RESPONSES);
  EXPECT_EQ(get_u32(ACKED), 2u);
  EXPECT_EQ(sound.size(), 2u);
  // A count from the IOP beyond the buffer's 512 records stops at its end.
  sound.clear();
  put_u32(RESPONSE, 0x7fffffff);
  for (u32 k = 0; k < 5; ++k) put_u32(RESPONSE + 4 + 64 * k, 0);
  put_u32(RESPONSE + 4 + 64 * 511, 1);
  put_u32(RESPONSE + 4 + 64 * 512, 1);
  call<void>(PROCESS_RESPONSES);
  EXPECT_EQ(sound, (std::vector<u32>{p + 64 * 511}));
}

TEST_F(IopCommand, TheInterruptHandlerKeepsTheFloatRegisters) {
  call<void>(IOPCMD_INIT, IOPCMD);
  call<void>(TABLE_SET, 1u, STUB_SOUND);
  int runs = 0;
  on_call(STUB_SOUND, [&](GuestContext& c) {
    ++runs;
    for (auto& f : c.fpr) f.u = 0xdeadbeef;
  });
  put_words(RESPONSE, {1, 1});
  for (u32 i = 0; i < 32; ++i) ctx.fpr[i].u = 0x3f800000 + i;
  const u32 sp = reg_u32(ctx, R_SP);
  call<void>(RESPONSE_IRQ, 0x70280u, 0u);
  EXPECT_EQ(runs, 1);
  for (u32 i = 0; i < 32; ++i) EXPECT_EQ(ctx.fpr[i].u, 0x3f800000 + i) << i;
  EXPECT_EQ(reg_u32(ctx, R_SP), sp);
  EXPECT_EQ(get_u32(ACKED), 1u);
}

TEST_F(IopCommand, MessagesAreQueuedAndPrintedAsText) {
  call<void>(IOPCMD_INIT, IOPCMD);
  call<void>(TABLE_SET, 0u, MESSAGE_RESPONSE);
  call<void>(MESSAGE_RESPONSE, message(RECORDS, 0, 0, "disc ready"));
  call<void>(MESSAGE_RESPONSE, message(RECORDS, 0, 3, "50%s%n"));
  call<void>(MESSAGE_RESPONSE, message(RECORDS, 1, 0, "not a message"));
  EXPECT_EQ(get_u32(MSG_COUNT), 2u);
  EXPECT_EQ(get_string(MSG_SLOTS), "iop: disc ready\n");
  EXPECT_EQ(get_string(MSG_SLOTS + 128), "err 50%s%n\n");
  // Nothing was taken: the flush sends nothing, waits for nothing and still prints the queue.
  call<void>(FLUSH);
  EXPECT_EQ(get_u32(SENT), 0u);
  EXPECT_EQ(sif_queue_size(), 0u);
  EXPECT_EQ(log_lines(), (std::vector<std::string>{"iop: disc ready", "err 50%s%n"}));
  EXPECT_EQ(get_u32(MSG_COUNT), 0u);
}

TEST_F(IopCommand, AThirtyThirdMessageIsDropped) {
  call<void>(IOPCMD_INIT, IOPCMD);
  for (u32 k = 0; k < 33; ++k)
    call<void>(MESSAGE_RESPONSE, message(RECORDS, 0, 0, "m" + std::to_string(k)));
  EXPECT_EQ(get_u32(MSG_COUNT), 32u);
  EXPECT_EQ(get_string(MSG_SLOTS + 128 * 31), "iop: m31\n");
  call<void>(PRINT_MESSAGES, IOPCMD);
  const std::vector<std::string> lines = log_lines();
  ASSERT_EQ(lines.size(), 32u);
  EXPECT_EQ(lines.back(), "iop: m31");
  EXPECT_EQ(get_u32(MSG_COUNT), 0u);
  call<void>(MESSAGE_RESPONSE, message(RECORDS, 0, 0, "again"));
  EXPECT_EQ(get_string(MSG_SLOTS), "iop: again\n");
}

// The handler table has three entries: a type past them installs nothing, so the counts after it
// (the message count at type 3, the acknowledged count where -1 and 0x7fffffff wrap to) keep
// their values and the next send does not wait for an acknowledgement that never comes.
TEST_F(IopCommand, AHandlerOfATypePastTheTableIsInstalledNowhere) {
  link_up();
  const auto words = [this] {
    std::vector<u32> w;
    for (u32 a = ACKED; a <= MSG_COUNT; a += 4) w.push_back(get_u32(a));
    return w;
  };
  const std::vector<u32> before = words();
  testing::internal::CaptureStderr();
  for (u32 type : {3u, 4u, 0x7fffffffu, 0xffffffffu}) call<void>(TABLE_SET, type, 0x123450u);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(words(), before);
  for (s32 type : {3, 4, 0x7fffffff, -1})
    EXPECT_NE(err.find("[system] IOP response handler 00123450 for type " + std::to_string(type) +
                       ": only types 0 to 2 have one: not installed"),
              std::string::npos)
        << err;
  take_filler(1);
  testing::internal::CaptureStderr();
  call<void>(BATCH_SEND, IOPCMD);
  call<void>(WAIT_PREVIOUS, IOPCMD);  // its answer comes at the pump
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(get_u32(ACKED), 1u);
  call<void>(TABLE_SET, 1u, STUB_SOUND);
  EXPECT_EQ(get_u32(HANDLERS + 4), STUB_SOUND) << "the three types are installed as before";
}

// A message's text is the record's from +20 to its end: a text that runs on past the record is
// cut there. A message count past the 32 slots prints the 32 slots.
TEST_F(IopCommand, AMessageStaysInsideItsRecordAndItsSlots) {
  call<void>(IOPCMD_INIT, IOPCMD);
  const std::string long_text(60, 'x');
  call<void>(MESSAGE_RESPONSE, message(RECORDS, 0, 0, long_text + "tail"));
  EXPECT_EQ(get_string(MSG_SLOTS), "iop: " + std::string(44, 'x') + "\n");
  for (u32 k = 0; k < 32; ++k) put_string(MSG_SLOTS + 128 * k, "m" + std::to_string(k) + "\n");
  put_string(MSG_SLOTS + 128 * 32, "past the slots\n");
  put_u32(MSG_COUNT, 40);
  call<void>(PRINT_MESSAGES, IOPCMD);
  const std::vector<std::string> lines = log_lines();
  ASSERT_EQ(lines.size(), 32u);
  EXPECT_EQ(lines.back(), "m31");
  EXPECT_EQ(get_u32(MSG_COUNT), 0u);
}

TEST_F(IopCommand, AnRpcCallWithoutWaitReturnsBusy) {
  link_up();
  for (u32 i = 0; i < 12; i += 4) put_u32(IOPCMD + 0x80 + i, 0xaaaaaaaa);
  testing::internal::CaptureStderr();
  call<void>(RPC_CALL, 0u, IOPCMD, 4u, 0u);
  EXPECT_EQ(guest::sifrpc_busy(ctx, KVIOP_CLIENT), 1);
  settle();
  EXPECT_EQ(guest::sifrpc_busy(ctx, KVIOP_CLIENT), 0);
  EXPECT_EQ(get_u32(IOPCMD + 0x80), 1u);
  put_u32(IOPCMD + 0x80, 0);
  call<void>(RPC_CALL, 0u, IOPCMD, 4u, 1u);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(guest::sifrpc_busy(ctx, KVIOP_CLIENT), 0);
  EXPECT_EQ(get_u32(IOPCMD + 0x80), 1u);
  EXPECT_EQ(get_u32(IOPCMD + 0x84), get_u32(IOP_BATCH));
}

}  // namespace iop_command_test
