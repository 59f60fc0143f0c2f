#include <cstdio>
#include <string>

#include "runtime/host/diag.h"
#include "tests/guest/oslib/oslib_test_support.h"
#include "tests/support/null_page.h"

namespace debug_output_test {

using namespace guest;

constexpr u32 TEXT = 0x1000, DST = 0x2000;

class DebugOutput : public oslib_test::OslibTest {
 protected:
  // One recorded request: its code, the first four words of its block, and whether interrupts were
  // on when it was made.
  struct Deci2 { s32 code; std::vector<u32> words; bool interrupts; };
  // DECI2 as a stand-in answers it: records every call, and optionally completes sends.
  void deci2(bool complete_sends, s32 request_result = 0) {
    hook_syscall(0x7c, [this, complete_sends, request_result](GuestContext& c) {
      s32 code = s32(reg_u32(c, R_A0));
      u32 block = reg_u32(c, R_A1);
      Deci2 d{code, {}, ie_flag};
      // Four words are read whatever the request needs; the words past its real arguments have no
      // meaning, so a test compares only as many as it lists.
      for (u32 i = 0; i < 4; ++i) d.words.push_back(mem_load32(block + 4 * i));
      calls.push_back(d);
      s32 r = 0;
      if (code == 3) r = request_result;
      if (code == -6) r = s32(d.words[2]);  // a send takes everything offered
      // The events are delivered from inside the request, so the send is already finished when the
      // library goes on. Their own requests come back to this hook and are recorded after this
      // one.
      if (code == 4 && complete_sends) {
        os_tty_event(c, 3, 0, TTY_CHANNEL);
        os_tty_event(c, 4, 0, TTY_CHANNEL);
      }
      reg_set_s32(c, R_V0, r);
    });
  }
  std::string packet_text() {
    // The packet's first halfword is its whole length, 12 header bytes included: for four
    // characters it is 16. A packet must have been built, as a length below 12 would wrap to a
    // huge count.
    u32 n = get_u16(TTY_PACKET) - 12;
    std::string s;
    for (u32 i = 0; i < n; ++i) s += char(get_u8(TTY_PACKET + 12 + i));
    return s;
  }
  std::vector<Deci2> calls;
};

TEST_F(DebugOutput, WrappersPassTheirBlocks) {
  deci2(false);
  struct Case { u32 entry; std::vector<u32> args; s32 code; std::vector<u32> words; };
  const Case cases[] = {
      {0x10a5c0, {0x10210, 7, 9}, 1, {0x210, 7, 9, 0x2039abc0}},
      {0x10a608, {5}, 2, {5}},
      {0x10a630, {5, 0x1ff}, 3, {5, 0xffffffff}},
      {0x10a660, {5}, 4, {5}},
      {0x10a688, {0x1ff, 2, 3}, 0x20, {0xff, 2, 3}},
      {0x10a6b8, {8}, 0x21, {8}},
      {0x10a6e0, {5, 0x3000, 0x12345}, -5, {5, 0x3000, 0x2345}},
      {0x10a718, {5, 0x3000, 0x12345}, -6, {5, 0x3000, 0x2345}},
      {0x10a750, {1, 0x80}, -7, {1, 0xffffff80}},
      {0x10a780, {2}, -8, {2}},
      {0x10a7a8, {3}, -9, {3}},
      {0x10a7d0, {TEXT}, 0x10, {TEXT}},
  };
  put_string(TEXT, "");
  for (const Case& k : cases) {
    calls.clear();
    for (size_t i = 0; i < k.args.size(); ++i) reg_set_u32(ctx, R_A0 + int(i), k.args[i]);
    ps2_call(ctx, k.entry);
    ASSERT_EQ(calls.size(), 1u) << std::hex << k.entry;
    EXPECT_EQ(calls[0].code, k.code) << std::hex << k.entry;
    for (size_t i = 0; i < k.words.size(); ++i) EXPECT_EQ(calls[0].words[i], k.words[i]) << std::hex << k.entry << " " << i;
  }
}

TEST_F(DebugOutput, OpenSetsUpTheChannel) {
  deci2(false);
  EXPECT_EQ(call<s32>(0x10ac80), 1);
  EXPECT_EQ(calls[0].code, 1);
  // The block's third word is the event handler, the function that the receive test calls
  // directly.
  EXPECT_EQ(calls[0].words[2], 0x10a8a0u);
  EXPECT_EQ(get_u32(TTY_CHANNEL + TTY_SOCKET), 0u);
  EXPECT_EQ(get_u32(TTY_CHANNEL + TTY_RECV_ADDR), TTY_RECV_BUFFER);
  EXPECT_EQ(get_u32(TTY_CHANNEL + TTY_SEND_NEXT), TTY_PACKET);
  EXPECT_EQ(get_u32(TTY_CHANNEL + TTY_RING_ADDR), TTY_RING);
  EXPECT_EQ(get_u16(TTY_PACKET + 4), 0x210);
  EXPECT_EQ(get_u8(TTY_PACKET + 6), 0x45);
  EXPECT_EQ(get_u8(TTY_PACKET + 7), 0x48);
  EXPECT_EQ(get_u32(TTY_RING + RING_CAPACITY), 256u);
  hook_syscall(0x7c, [](GuestContext& c) { reg_set_s32(c, R_V0, -1); });
  EXPECT_EQ(call<s32>(0x10ac80), 0);
  EXPECT_EQ(s32(get_u32(TTY_CHANNEL + TTY_SOCKET)), -1);
}

TEST_F(DebugOutput, WritesBuildPacketsAndCompleteThroughTheEventHandler) {
  deci2(true);
  call<s32>(0x10ac80);
  struct Case { std::string in; s32 result; std::string packet; };
  std::string long_in(300, 'x');
  std::string lf_at_end = std::string(255, 'y') + "\nz";
  const Case cases[] = {
      {"a\nb", 3, "a\r\nb"},
      {long_in, 256, std::string(256, 'x')},
      {lf_at_end, 255, std::string(255, 'y') + "\r"},  // the line feed does not fit
      {"", 0, ""},
  };
  for (const Case& k : cases) {
    put_bytes(TEXT, std::vector<u8>(k.in.begin(), k.in.end()));
    // Interrupts go in switched on, so that the checks can see them off during the request and on
    // again afterwards.
    ie_flag = true;
    calls.clear();
    EXPECT_EQ(call<s32>(0x10aa38, TEXT, s32(k.in.size())), k.result);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].code, 3);
    EXPECT_FALSE(calls[0].interrupts);  // the send is requested with interrupts held off
    EXPECT_EQ(packet_text(), k.packet);
    EXPECT_EQ(get_u16(TTY_PACKET), 12 + k.packet.size());
    EXPECT_EQ(get_u32(TTY_CHANNEL + TTY_BUSY), 0u);
    EXPECT_EQ(get_u32(TTY_CHANNEL + TTY_SEND_LEFT), 0u);  // the handler sent it all
    EXPECT_TRUE(ie_flag);
  }
  // A send in progress refuses the next write; a refused send request ends the write.
  put_u32(TTY_CHANNEL + TTY_BUSY, 1);
  EXPECT_EQ(call<s32>(0x10aa38, TEXT, 1), -1);
  put_u32(TTY_CHANNEL + TTY_BUSY, 0);
  deci2(true, -1);
  EXPECT_EQ(call<s32>(0x10aa38, TEXT, 1), -1);
  // The refused request must not leave the channel busy, or each later write would end with -1
  // like the one above.
  EXPECT_EQ(get_u32(TTY_CHANNEL + TTY_BUSY), 0u);
}

TEST_F(DebugOutput, WithNoDeci2ServiceTheTextGoesToStandardError) {
  call<s32>(0x10ac80);
  put_string(TEXT, "hello tty\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(call<s32>(0x10aa38, TEXT, 10), 10);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log, "[tty] hello tty\n");
  EXPECT_EQ(get_u32(TTY_CHANNEL + TTY_BUSY), 0u);
  // A read with no input pending ends with what it has.
  EXPECT_EQ(call<s32>(0x10abb0, DST, 5), 0);
}

// The put-string of a text in the page at address 0, through any view of RAM, shows the text
// and says one line for all it read there.
TEST_F(DebugOutput, APutStringOfATextInThePageSaysOneLine) {
  for (const u32 text : {0x40u, 0x20000040u, 0x30000040u}) {
    SCOPED_TRACE(testing::Message() << std::hex << text);
    // Each round expects the same report again, so what the previous round used up of the report
    // limits must not hold it back.
    host::diag_limits_reset();
    put_string(0x40, "hello\n");
    char line[96];
    std::snprintf(line, sizeof line,
                  "[null] load of 7 bytes at %08x by guest::os_deci2_puts (0010a7d0)\n", text);
    const test::NullPageExpected expected;
    testing::internal::CaptureStderr();
    call<s32>(0x10a7d0, text);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("[tty] hello\n") + line);
    EXPECT_GT(expected.reached(), 0u);
  }
}

TEST_F(DebugOutput, ReceivedPacketsFillTheInputRing) {
  deci2(false);
  call<s32>(0x10ac80);
  hook_syscall(0x7c, [this](GuestContext& c) {
    u32 block = reg_u32(c, R_A1);
    if (s32(reg_u32(c, R_A0)) == -5) {  // a receive: a packet of 12 + 4 text bytes
      u32 dst = mem_load32(block + 4), n = mem_load32(block + 8);
      // The header is length 16, protocol 0x210, then 0x48 and 0x45, the reverse of what the open
      // put into the send packet, as this one travels the other way.
      const u8 packet[16] = {16, 0, 0, 0, 0x10, 2, 0x48, 0x45, 0, 0, 0, 0, 'o', 'k', 13, 'a'};
      for (u32 i = 0; i < n && i < 16; ++i) mem_store8(dst + i, packet[i]);
      reg_set_s32(c, R_V0, s32(std::min(n, 16u)));
    } else {
      reg_set_s32(c, R_V0, 0);
    }
  });
  // Event 1 announces 16 bytes and the handler fetches them with code -5. They stay in the receive
  // buffer until event 2 completes the packet.
  call<u32>(0x10a8a0, 1, 16u, TTY_CHANNEL);
  EXPECT_EQ(get_u32(TTY_CHANNEL + TTY_RECEIVED), 16u);
  call<u32>(0x10a8a0, 2, 0u, TTY_CHANNEL);  // complete: the text goes to the ring
  EXPECT_EQ(get_u32(TTY_CHANNEL + TTY_RECEIVED), 0u);
  // Of the 16 bytes only the four after the header are text.
  EXPECT_EQ(get_u32(TTY_RING + RING_COUNT), 4u);
  // A read stops after a carriage return even when there is room for more, so 'a' stays in the
  // ring for the next one.
  EXPECT_EQ(call<s32>(0x10abb0, DST, 5), 3);
  EXPECT_EQ(get_string(DST).substr(0, 3), "ok\r");
  EXPECT_EQ(get_u32(TTY_RING + RING_COUNT), 1u);
  EXPECT_EQ(call<s32>(0x10abb0, DST, 0), 0);
  EXPECT_EQ(call<s32>(0x10abb0, DST, 5), 1);
  EXPECT_EQ(get_u8(DST), 'a');
  // Data that would pass the receive buffer's end is cut to what fits, with the message.
  put_string(TTY_MSG_RECV_OVERFLOW, "overflow\n");
  put_u32(TTY_CHANNEL + TTY_RECEIVED, 310);
  call<u32>(0x10a8a0, 1, 16u, TTY_CHANNEL);
  EXPECT_EQ(get_u32(TTY_CHANNEL + TTY_RECEIVED), 320u);
  // Other events do nothing.
  for (s32 e : {0, 5, -1}) call<u32>(0x10a8a0, e, 3u, TTY_CHANNEL);
  EXPECT_EQ(get_u32(TTY_CHANNEL + TTY_RECEIVED), 320u);
}

TEST_F(DebugOutput, RingWrapsAtItsCapacity) {
  EXPECT_EQ(call<u32>(0x10a7f8, 4u), TTY_RING);
  for (int i = 0; i < 5; ++i) call<u32>(0x10a820, TTY_RING);
  EXPECT_EQ(get_u32(TTY_RING + RING_COUNT), 5u);
  // The data starts at offset 16 of the ring. Four steps bring the write address from 16 to 20,
  // which wraps to 16, and the fifth leaves it at 17. The count goes on to 5, beyond the capacity.
  EXPECT_EQ(get_u32(TTY_RING + RING_WRITE), TTY_RING + 17);
  for (int i = 0; i < 4; ++i) call<u32>(0x10a860, TTY_RING);
  EXPECT_EQ(get_u32(TTY_RING + RING_COUNT), 1u);
  // Four reads go once round, back to where the read address started.
  EXPECT_EQ(get_u32(TTY_RING + RING_READ), TTY_RING + 16);
}

TEST_F(DebugOutput, LineBufferFlushesAtLineFeedsAndWhenFull) {
  std::vector<std::string> lines;
  hook_syscall(0x7c, [&](GuestContext& c) {
    if (reg_u32(c, R_A0) == 0x10) lines.push_back(get_string(mem_load32(reg_u32(c, R_A1))));
    reg_set_s32(c, R_V0, 0);
  });
  testing::internal::CaptureStderr();
  for (char ch : std::string("ab\n")) call<u32>(0x10ad78, s32(ch));
  for (int i = 0; i < 126; ++i) call<u32>(0x10ad78, s32('0' + i % 10));
  // 126 characters fit without a flush, so the only line so far is the one ended by its line feed.
  EXPECT_EQ(lines.size(), 1u);
  // The characters fill offsets 0 to 125. This zero ends the text there, whatever the byte held,
  // so the length read back is 126.
  put_u8(DECI2_LINE_BUFFER + 126, 0);
  call<u32>(0x10ad78, s32('Z'));
  std::string log = testing::internal::GetCapturedStderr();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "ab\n");
  EXPECT_EQ(lines[1].size(), 126u);
  EXPECT_EQ(get_u8(DECI2_LINE_BUFFER + 127), 0);
  // The character that found the buffer full is kept: it starts the next line, with a count of 1.
  EXPECT_EQ(get_u8(DECI2_LINE_BUFFER), 'Z');
  EXPECT_EQ(get_u32(DECI2_LINE_COUNT), 1u);
  EXPECT_EQ(log.substr(0, 9), "[tty] ab\n");
  // The serial port has no model: its characters are dropped without waiting.
  call<u32>(0x10ae28, 10);
  call<u32>(0x10ad40, s32('x'));
}

}  // namespace debug_output_test
