// The sequencer's record-handler table: the tags are the executable's data; the handlers,
// pointers to member functions, are copied in from the executable's read-only constants.
#include "guest/platform/cxx.h"
#include "guest/startup/startup.h"

namespace guest {

using namespace startup;

void seq_handler_table_init(GuestContext&) {
  for (u32 k = 0; k < SEQ_HANDLER_COUNT; ++k) {
    const u32 from = SEQ_HANDLER_SOURCE + SEQ_HANDLER_SOURCE_STRIDE * k;
    const u32 to = SEQ_HANDLER_TABLE + SEQ_HANDLER_STRIDE * k + SEQH_HANDLER;
    // All three words of a constant are read before any is stored.
    const u32 delta = mem_load32(from + PMF_DELTA), index = mem_load32(from + PMF_INDEX),
              function = mem_load32(from + PMF_FUNCTION);
    mem_store32(to + PMF_DELTA, delta);
    mem_store32(to + PMF_INDEX, index);
    mem_store32(to + PMF_FUNCTION, function);
  }
}
GUEST_FUNCTION(seq_handler_table_init, 0x38f980)

}  // namespace guest
