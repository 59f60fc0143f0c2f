// Tests of the console's IOP client libraries drive them against the run-time's real IOP side:
// fresh IOP state, a temporary data root, the kernel-library routines the reboot code calls by
// address planted, and the event pump run as the loop-budget hook runs it.
#pragma once
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "guest/platform/iop_clients.h"
#include "runtime/core/state.h"
#include "runtime/core/threads.h"
#include "runtime/dma_vif_vu/dmac.h"
#include "runtime/iop/sif.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/iop_world.h"

namespace client_test {

// EE addresses the tests use.
constexpr u32 CLIENT = 0x00300000;  // an RPC client record of the game
constexpr u32 SEND = 0x00301000;
constexpr u32 RECV = 0x00302000;
constexpr u32 TEXT = 0x00303000;    // names
constexpr u32 BUFFER = 0x00400000;  // data

class ClientTest : public test::GuestTest, protected test::IopWorld {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    iop_world_start();
  }
  void TearDown() override {
    iop_world_stop();
    GuestTest::TearDown();
  }

  // One pass of the loop-budget hook: the event pump delivers at most one IOP packet.
  void pump() { guest_loop_budget(ctx); }

  // A guest text for a name argument.
  u32 text(const std::string& s, u32 at = TEXT) {
    put_string(at, s);
    return at;
  }

  std::string read_host_file(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
};

}  // namespace client_test
