// The refusals of the steps whose game data or service is not located, or whose configured value
// is not given (one line each, the first time), and the configured times those steps read.
#include "guest/controlled_objects/co_items.h"

#include <cfloat>

#include "guest/system/config_values.h"
#include "runtime/host/diag.h"

namespace guest {
namespace {

// A configured value's refusal says what the configuration gives between `line` and `tail`.
struct CsvRefusal {
  const char* line;
  const char* tail = nullptr;
  host::DiagLimit limit{1};
};

CsvRefusal g_refusals[COM_COUNT] = {
    {"[cobj] the effects of item kinds 8 to 21 are ", ": items of table 13 change no stat\n"},
    {"[cobj] the effects of item kinds 0 to 6 are ", ": items of table 12 change no stat\n"},
    {"[cobj] the pick-up effects of item kinds 0 to 7 are ", ": a picked-up item has no immediate effect\n"},
    {"[cobj] the regroup's time out of view is ", ": a player character out of view is not brought back\n"},
    {"[cobj] the regroup's check time is ",
     ": a player character far from its partner is not brought back, and a regroup that follows a "
     "waiting partner waits\n"},
    {"[cobj] the lock-on action's target script is ", ": it is not called\n"},
    {"[cobj] the lock-on action's own script is ", ": it is not called\n"},
    {"[cobj] the lock-on action's kind table is ", ": no kind table entry is applied\n"},
    {"[cobj] a key level is marked with a name none of the three key-level names matches: nothing "
     "is marked\n"},
    {"[cobj] the lock-on's re-target delay is ", ": the second stick does not switch targets\n"},
    {"[cobj] the lock-on highlight's pulse is ", ": the highlight colour is not pulsed\n"},
    {"[cobj] ScriptType05's method table is not located: its methods are not registered\n"},
};

}  // namespace

void co_refuse(CoMissing what) {
  if (what >= COM_COUNT) return;
  CsvRefusal& r = g_refusals[what];
  if (r.limit.take()) host::diag("%s", r.line);
}

void co_refuse(CoMissing what, const CfgValues& values) {
  if (what >= COM_COUNT) return;
  CsvRefusal& r = g_refusals[what];
  if (r.tail == nullptr) return co_refuse(what);
  if (r.limit.take()) host::diag("%s%s%s", r.line, values.said, r.tail);
}

bool co_configured_seconds(GuestContext& c, const char* variable, CoMissing missing, f32& seconds) {
  const CfgValues v = config_read_real(c, variable, 0.0f, FLT_MAX, "is below 0.0");
  if (!v.given()) {
    co_refuse(missing, v);
    return false;
  }
  seconds = v.real(0);
  return true;
}

}  // namespace guest
