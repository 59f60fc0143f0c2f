// The engine configuration file read as the system start-up reads it, for tests of code that
// takes game data from its variables: the IOP link and the file service up on the run-time's
// real IOP side, the file written below the data root and loaded into the engine's table of
// named variables by the game's loader. A fixture derives from this beside its guest-test base,
// calls engine_config_start in its SetUp and engine_config_stop in its TearDown.
#pragma once
#include <string>

#include "guest/math/math.h"
#include "guest/system/system.h"
#include "tests/guest/system/iop_test_support.h"
#include "tests/support/iop_world.h"

namespace test {

class EngineConfig : protected IopWorld {
 protected:
  // The IOP side fresh, the executable's texts and tables that the link, the file service, the
  // loader and its lexer read (iop_system_test::plant_iop_texts, system_test::plant_lexer_tables;
  // the file's name there is a stand-in), and the link brought up; the table of variables empty.
  void engine_config_start(GuestContext& c) {
    iop_world_start();
    iop_system_test::plant_iop_texts(c);
    system_test::plant_lexer_tables();
    guest::GuestFrame frame(c, 16);
    const char prefix[] = "cdrom0:\\";
    mem_write_block(frame.at(0), prefix, sizeof prefix);
    testing::internal::CaptureStderr();
    guest::iopcmd_file_set_root(c, frame.at(0));
    guest::iopcmd_file_cd_init(c);
    guest::iop_link_reset(c);
    guest::iop_link_bind(c);
    guest::iopcmd_file_init(c);
    testing::internal::GetCapturedStderr();
  }
  void engine_config_stop() { iop_world_stop(); }

  // The configuration file holding `text`, loaded afresh (the file service's lines kept out of
  // the test's output); false when the loader could not open it.
  bool load_engine_config(GuestContext& c, const std::string& text) {
    make_text_file("ENGINE.CFG", text);
    guest::sys_vars_reset(c);
    testing::internal::CaptureStderr();
    const bool loaded = guest::sys_vars_load_default(c) == 1;
    testing::internal::GetCapturedStderr();
    return loaded;
  }
};

}  // namespace test
