// Fixture of the system-library tests: kernel calls answered by test functions through the
// kernel's vector table, and the data root in the scratch directory.
#pragma once
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "guest/oslib/oslib_io.h"
#include "runtime/core/state.h"
#include "tests/support/guest_fixture.h"

namespace oslib_test {

class OslibTest : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    std::snprintf(data_root, sizeof data_root, "%s", std::filesystem::current_path().c_str());
  }
  void TearDown() override {
    std::snprintf(data_root, sizeof data_root, ".");
    GuestTest::TearDown();
  }

  // Kernel call `number` (either form) is answered by fn, which sees v1 and the arguments and
  // sets v0.
  void hook_syscall(u32 number, std::function<void(GuestContext&)> fn) {
    u32 address = 0x01f00000 + 8 * (number & 0xff);
    on_call(address, std::move(fn));
    put_u32(SYSCALL_OVERRIDE_TABLE + 4 * (number & 0xff), address);
  }

  void write_file(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
};

}  // namespace oslib_test
