// Script requests: a record in script memory with which a script asks the game to call one of
// its functions later or on an event. Native code holds it through an 8-byte handle (request,
// owner instance) and fires it: at once, or as a delayed script-call task of the task pool, and
// only while the game's flow state is the one the request asks for.
#include "guest/math/math.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script_internal.h"

namespace guest {

namespace requests_detail {

// The game's flow controller and the operation that gives its current flow value.
constexpr u32 REQ_FLOW_CONTROLLER = 0x399dd4, REQ_FLOW_VALUE_SLOT = 76;
// Function name used when the request's name id is not in the string table.
constexpr u32 REQ_DEFAULT_FUNCTION_NAME = 0x382d98;
constexpr u32 REQ_STACK_TASK_BYTES = 64;  // a script-call task node built in the frame

// A cleared handle (rec8_clear, or a script that passed no request) holds no request: it has no
// target and is never fired, and nothing is read or written at address 0. The request is a record
// of script memory that the script named: one outside it (one line) is no request either.
inline u32 req_request_of(u32 ref) {
  const u32 request = mem_load32(ref + SREQ_REF_REQUEST);
  if (request == 0 || script_memory_holds(request, SREQ_RECORD_BYTES)) return request;
  script_diag("the request at 0x%08x lies outside script memory: it holds no request", request);
  return 0;
}
inline u32 req_word(u32 ref, u32 field) {
  const u32 request = req_request_of(ref);
  return request == 0 ? 0 : mem_load32(request + field);
}

}  // namespace requests_detail

using namespace requests_detail;

u32 rec8_clear(GuestContext&, u32 ref) {
  mem_store32(ref + SREQ_REF_REQUEST, 0);
  mem_store32(ref + SREQ_REF_OWNER, 0);
  return ref;
}
GUEST_FUNCTION(rec8_clear, 0x249d70)

u32 script_request_instance(GuestContext& c, u32 ref) {
  return script_instance_ptr(c, req_word(ref, SREQ_TARGET));
}
GUEST_FUNCTION(script_request_instance, 0x249f30)

u32 script_request_name(GuestContext& c, u32 ref) {
  return script_string(c, req_word(ref, SREQ_NAME));
}
GUEST_FUNCTION(script_request_name, 0x249f40)

u32 script_request_mode(GuestContext&, u32 ref) {
  if (req_request_of(ref) == 0) return SREQ_MODE_SPENT;
  const u32 mode = req_word(ref, SREQ_MODE);
  if (mode == SREQ_MODE_SPENT) return SREQ_MODE_SPENT;
  if (mode == SREQ_MODE_ONCE) return SREQ_MODE_ONCE;
  return SREQ_MODE_EVERY;
}
GUEST_FUNCTION(script_request_mode, 0x249f50)

f32 script_request_delay(GuestContext&, u32 ref) {
  return f32_from_bits(req_word(ref, SREQ_DELAY));
}
GUEST_FUNCTION(script_request_delay, 0x249fa0)

// The word +16 of the record a pointer leads to; for a request handle, the required flow value.
// The guest body is the console's font-surface reader (one function at both entries).
s32 deref_word16(GuestContext& c, u32 pointer) { return s32(con_font_surface(c, pointer)); }

void script_request_set_mode(GuestContext&, u32 ref, u32 mode) {
  if (const u32 request = req_request_of(ref); request != 0) mem_store32(request + SREQ_MODE, mode);
}
GUEST_FUNCTION(script_request_set_mode, 0x249fc0)

// A request that cannot fire now (no target, spent, wrong flow state, no free task node) is left
// as it is, so a once-only request fires at a later attempt; one that fires is spent as soon as
// its task is made.
void script_request_to_task(GuestContext& c, u32 ref) {
  if (script_request_instance(c, ref) == 0) return;
  if (script_request_mode(c, ref) == SREQ_MODE_SPENT) return;
  const s32 flow = deref_word16(c, ref);
  if (flow >= 0) {
    // Without the flow controller (the front end has not set it) no flow value holds.
    const u32 controller = mem_load32(REQ_FLOW_CONTROLLER);
    if (controller == 0 || mem_load32(controller) == 0) {
      script_diag("a request waits for flow value %d with no flow controller: it does not fire",
                  flow);
      return;
    }
    if (cxx_vcall<s32>(c, controller, REQ_FLOW_VALUE_SLOT) != flow) return;
  }
  u32 name = script_request_name(c, ref);
  if (name == 0) name = REQ_DEFAULT_FUNCTION_NAME;
  const u32 target = script_request_instance(c, ref);
  GuestFrame frame(c, REQ_STACK_TASK_BYTES);
  u32 task = frame.at(0);
  rec_task_script_init(c, task, name, target);
  const f32 delay = script_request_delay(c, ref);
  const bool delayed = delay > 0.0f;
  if (delayed) {
    const u32 node = rec_task_alloc(c, STASK_BYTES);
    if (node == 0) return;
    task = rec_task_script_init_delayed(c, node, name, target, delay);
  }
  // Spent before the call: the function may fire the same request again.
  if (script_request_mode(c, ref) == SREQ_MODE_ONCE)
    script_request_set_mode(c, ref, SREQ_MODE_SPENT);
  const u32 owner = mem_load32(ref + SREQ_REF_OWNER);
  if (owner != 0) rec_task_script_set_arg(c, task, owner);
  if (delayed)
    rec_task_attach(c, task, 0u);
  else
    rec_task_script_fire(c, task);
}
GUEST_FUNCTION(script_request_to_task, 0x249d80)

}  // namespace guest
