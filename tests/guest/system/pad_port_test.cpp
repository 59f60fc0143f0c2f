/*
 * Calls the port object's own functions on the real pad client and checks the input areas, key
 * tables and service requests they touch. The fixture builds the device but never starts it, so
 * tests that need the client call pad_client_init first. From there the order is open, a vertical
 * blank that delivers the record, a poll that stores the pad state in the area, and a status query
 * that maps the stored state. Requests are observed through the service's log on stderr.
 */
#include <sstream>

#include "tests/guest/system/pad_test_world.h"

namespace pad_port_test {

using namespace pad_test;

class PadPort : public PadWorld {
 protected:
  void SetUp() override {
    PadWorld::SetUp();
    construct_device();
  }
  // The pad service's request lines since the last look: "cmd N port P" for each.
  std::vector<std::string> pad_requests() {
    // Reading the capture ends it, so it is restarted at once. Each call therefore returns only
    // the lines written since the previous one, and a call whose result is ignored discards what
    // came before.
    const std::string err = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    std::vector<std::string> out;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
      // Searching backwards from position 0 can match only at the start of the line, so this is a
      // prefix test.
      if (line.rfind("[pad] rpc fn ", 0) != 0) continue;
      const size_t cmd = line.find("cmd "), slot = line.find(" slot ");
      if (cmd != std::string::npos && slot != std::string::npos)
        out.push_back(line.substr(cmd, slot - cmd));
    }
    return out;
  }
};

TEST_F(PadPort, ConstructionSetsTheClassAndClearsBothPortsAreas) {
  put_u32(PORT0 + PORT_INDEX, 0x55);
  put_u8(AREA0, 1);
  // The constructor runs on port 0 alone, yet it clears the second port's area too; these marks
  // and the one at 0x3cfcff, the last byte of the areas, prove the extent.
  put_u8(AREA1 + 767, 2);
  put_u8(0x3cfcff, 3);
  put_u8(0x3cfd00, 4);  // the first byte after the areas
  put_u8(PORT0 + PORT_FLAG44, 9);
  EXPECT_EQ(call<u32>(PADPORT_CTOR, PORT0), PORT0);
  EXPECT_EQ(get_u32(PORT0), VT_PORT);
  EXPECT_EQ(get_u8(PORT0 + PORT_FLAG44), 0);
  EXPECT_EQ(get_u32(PORT0 + PORT_DEAD_ZONE), 0x3ebd70a4u);
  EXPECT_EQ(get_u32(PORT0 + PORT_INDEX), 0x55u) << "the binding is left to the device";
  for (u32 a : {AREA0, AREA1 + 767, 0x3cfcffu}) EXPECT_EQ(get_u8(a), 0) << std::hex << a;
  EXPECT_EQ(get_u8(0x3cfd00), 4);
}

TEST_F(PadPort, StatusMapsThePolledPadState) {
  // Only state 6 is ready (3). States 0 and 2 give 0, states 1 and 5 give 2, and everything else,
  // -1 included, gives 1.
  const std::pair<s32, s32> cases[] = {{6, 3}, {0, 0}, {2, 0}, {1, 2}, {5, 2},
                                       {7, 1}, {3, 1}, {4, 1}, {-1, 1}};
  for (const auto& [state, status] : cases) {
    // The state is written straight into the area, so this test needs neither the client nor a
    // poll.
    put_u32(AREA1 + A_PAD_STATE, u32(state));
    EXPECT_EQ(call<s32>(PADPORT_STATUS, PORT1, 1u, 0u), status) << state;
    EXPECT_EQ(call<u32>(PADPORT_IS_READY, PORT1, 1u, 0u), status == 3 ? 1u : 0u) << state;
  }
}

TEST_F(PadPort, KeyTablesAnswerTheFirstMatchingPair) {
  for (const KeyByte& k : KEY_BYTES)
    EXPECT_EQ(call<s32>(PADPORT_KEY_BYTE_INDEX, 0u, k.key), s32(k.byte)) << std::hex << k.key;
  EXPECT_EQ(call<s32>(PADPORT_KEY_BYTE_INDEX, 0u, K_CROSS), -1);
  EXPECT_EQ(call<u32>(PADPORT_KEY_BITS, 0u, K_CROSS), K_CROSS);
  EXPECT_EQ(call<u32>(PADPORT_KEY_BITS, 0u, K_LARGE), 0u) << "not in the table";
  // 0x3 combines two key bits; the lookup wants an equal key and does not merge the entries of
  // single bits.
  EXPECT_EQ(call<u32>(PADPORT_KEY_BITS, 0u, 0x3u), 0u);
  // Pairs take 8 bytes, so this is pair 55. The earlier pair for the same key must win, so the
  // answer is not 7.
  put_words(KEY_BITS_TABLE + 8 * 55, {K_CROSS, 0x7});  // a later pair for the same key
  EXPECT_EQ(call<u32>(PADPORT_KEY_BITS, 0u, K_CROSS), K_CROSS);
  put_words(KEY_BITS_TABLE + 8 * 55, {K_LARGE, 0x7});  // the last pair is searched
  EXPECT_EQ(call<u32>(PADPORT_KEY_BITS, 0u, K_LARGE), 0x7u);
}

TEST_F(PadPort, PressureKeysAndPortIndices) {
  u32 pressure = 0;
  // Trying each of the 32 single bits and summing the answers shows that exactly 12 are pressure
  // keys, beyond the samples checked below.
  for (u32 b = 0; b < 32; ++b) pressure += call<u32>(PADPORT_IS_PRESSURE_KEY, 0u, 1u << b);
  EXPECT_EQ(pressure, 12u);
  for (u32 k : {0x1u, 0x8u, 0x100u, 0x800u, 0x4000u, 0x20000u})
    EXPECT_EQ(call<u32>(PADPORT_IS_PRESSURE_KEY, 0u, k), 1u) << std::hex << k;
  for (u32 k : {0x10u, 0x1000u, 0x40000u, K_S1_X})
    EXPECT_EQ(call<u32>(PADPORT_IS_PRESSURE_KEY, 0u, k), 0u) << std::hex << k;
  // The smallest s32 is written as a subtraction because 2147483648 does not fit an int literal.
  const std::pair<s32, u32> indices[] = {{-1, 0}, {0, 1}, {1, 1}, {2, 0}, {-2147483647 - 1, 0}};
  for (const auto& [i, valid] : indices)
    EXPECT_EQ(call<u32>(PADPORT_INDEX_VALID, 0u, i), valid) << i;
}

TEST_F(PadPort, OpenClearsTheAreaAndOpensThePadClientOnIt) {
  // Without a started client the open answers 0.
  ASSERT_EQ(pad_client_init(ctx, 0), 1);
  put_u32(AREA0 + A_BUTTONS, 0xffff);
  EXPECT_EQ(call<u32>(PADPORT_OPEN, PORT0, 0u, 0u), 1u);
  EXPECT_EQ(get_u32(AREA0 + A_BUTTONS), 0u);
  vblank();
  EXPECT_EQ(get_u8(AREA0 + 1), 0x73) << "the pad service writes its record into the area";
  // The status query reads the state stored by this poll, not the client itself, so the poll has
  // to come first.
  call<void>(PADPORT_POLL_STATE, PORT0, 0u, 0u);
  EXPECT_EQ(get_u32(AREA0 + A_PAD_STATE), 6u);
  EXPECT_EQ(call<s32>(PADPORT_STATUS, PORT0, 0u, 0u), 3);

  // Opening succeeds even with no pad attached; the absence shows only after the next vertical
  // blank and poll.
  EXPECT_EQ(call<u32>(PADPORT_OPEN, PORT1, 1u, 0u), 1u);
  vblank();
  call<void>(PADPORT_POLL_STATE, PORT1, 1u, 0u);
  EXPECT_EQ(call<s32>(PADPORT_STATUS, PORT1, 1u, 0u), 0) << "port 1 has no pad";
}

// A port or slot index that names none of the 2 x 4 input areas (-1 after a loss, or past them)
// has none: the open, poll, status and update read and write no byte of the memory around the
// areas (the file client's slots below, the vibration effects above).
TEST_F(PadPort, APortOrSlotWithoutAnInputAreaIsNone) {
  ASSERT_EQ(pad_client_init(ctx, 0), 1);
  const u32 from = 0x3cd000, bytes = 0x3000;
  // A nonzero fill makes stray clears visible as well as stray data. The range runs from 0x3cd000
  // up to 0x3d0000 and surrounds all the areas.
  for (u32 a = from; a < from + bytes; a += 4) put_u32(a, 0x5a5a5a5a);
  const std::vector<u8> before = get_bytes(from, bytes);
  // The indices sit just past each limit, 2 for ports and 4 for slots, or are -1, the value of an
  // unbound port.
  const std::pair<u32, u32> cases[] = {
      {2, 0}, {u32(-1), 0}, {0, 4}, {0, u32(-1)}, {u32(-1), u32(-1)}};
  for (auto [index, slot] : cases) {
    SCOPED_TRACE(testing::Message() << s32(index) << " " << s32(slot));
    EXPECT_EQ(call<u32>(PADPORT_OPEN, PORT0, index, slot), 0u);
    call<void>(PADPORT_POLL_STATE, PORT0, index, slot);
    EXPECT_EQ(call<s32>(PADPORT_STATUS, PORT0, index, slot), 0);
    // The update answers 1 even without an area, while open and status answer 0.
    EXPECT_EQ(call<u32>(PADPORT_UPDATE, PORT0, index, slot, 0u), 1u);
  }
  EXPECT_EQ(get_bytes(from, bytes), before);
  const std::string err = testing::internal::GetCapturedStderr();
  testing::internal::CaptureStderr();
  EXPECT_NE(err.find("[system] padport_open: pad port 2 slot 0 has no input area: nothing done"),
            std::string::npos)
      << err;
}

TEST_F(PadPort, AFailedOpenLeavesTheAreaClearAndStartsNoRecording) {
  put_u32(REC_MODE, 0);  // recording: an open would create the port's recording
  put_u32(AREA0 + A_BUTTONS, 0xffff);
  EXPECT_EQ(call<u32>(PADPORT_OPEN, PORT0, 0u, 0u), 0u) << "the pad client is not started";
  // The area is cleared although the open fails, so old buttons cannot linger.
  EXPECT_EQ(get_u32(AREA0 + A_BUTTONS), 0u);
  EXPECT_EQ(get_u32(REC_RECORDINGS), 0u);
  // An unmoved heap bottom shows that no memory was taken for a recording.
  EXPECT_EQ(get_u32(HEAP_BOTTOM), HEAP_START);
}

TEST_F(PadPort, CloseUnbindsAnActivePortOnly) {
  ASSERT_EQ(pad_client_init(ctx, 0), 1);
  // Index and slot are neighbouring words, so one write binds the port to (0, 0).
  put_words(PORT0 + PORT_INDEX, {0, 0});
  EXPECT_EQ(call<u32>(PADPORT_CLOSE, PORT0, 0u), 1u) << "inactive: nothing";
  EXPECT_EQ(get_u32(PORT0 + PORT_INDEX), 0u);
  ASSERT_EQ(call<u32>(PADPORT_OPEN, PORT0, 0u, 0u), 1u);
  vblank();
  // Opening through the port does not mark it active here, so the test sets the byte that close
  // checks.
  put_u8(PORT0 + PORT_ACTIVE, 1);
  EXPECT_EQ(call<u32>(PADPORT_CLOSE, PORT0, 0u), 1u);
  EXPECT_EQ(get_u8(PORT0 + PORT_ACTIVE), 0);
  EXPECT_EQ(s32(get_u32(PORT0 + PORT_INDEX)), -1);
  EXPECT_EQ(s32(get_u32(PORT0 + PORT_SLOT)), -1);
  EXPECT_EQ(pad_client_get_state(ctx, 0, 0), 0) << "the client's port is closed";
}

TEST_F(PadPort, SetupAsksAStablePadForAnalogPressureAndActuatorAlignment) {
  ASSERT_EQ(pad_client_init(ctx, 0), 1);
  ASSERT_EQ(call<u32>(PADPORT_OPEN, PORT0, 0u, 0u), 1u);
  vblank();
  // Drops the requests made by the open, leaving only those of the setup.
  pad_requests();
  EXPECT_EQ(call<u32>(PADPORT_SETUP, PORT0, 0u, 0u), 1u);
  const std::vector<std::string> mode_pressure_align = {"cmd 3 port 0", "cmd 4 port 0",
                                                        "cmd 6 port 0"};
  // The order matters as well as the set: commands 3, 4 and 6 must arrive in that sequence.
  EXPECT_EQ(pad_requests(), mode_pressure_align);
  EXPECT_EQ(pad_client_get_state(ctx, 0, 0), 6) << "every request has settled";
}

TEST_F(PadPort, SetupOfAPadThatRefusesPressureModeSendsNoAlignment) {
  ASSERT_EQ(pad_client_init(ctx, 0), 1);
  ASSERT_EQ(call<u32>(PADPORT_OPEN, PORT1, 1u, 0u), 1u);
  vblank();
  pad_requests();
  // Port 1 is open but has no pad, so setup sends no request at all and still answers 1.
  EXPECT_EQ(call<u32>(PADPORT_SETUP, PORT1, 1u, 0u), 1u);
  EXPECT_TRUE(pad_requests().empty());
}

}  // namespace pad_port_test
