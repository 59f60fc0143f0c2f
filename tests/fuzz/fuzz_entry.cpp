// The entry libFuzzer calls for each input (fuzz builds only; replay_main.cpp calls the target
// directly): the target's handler, with a fatal stop of the run-time ending that input only.
#include <cstddef>

#include "runtime/core/fatal_stop.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  try {
    GuestFatalScope stop;
    return fuzz::one_input(data, size);
  } catch (const GuestFatalStop&) {
    return 0;  // the run-time refused the input and said why (standard error)
  }
}
