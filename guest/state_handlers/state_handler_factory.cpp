// The top-level factory of state handlers: the behaviour controller's runner calls it once per
// state record and keeps the object it returns as that state's handler. The game's kind table
// names one of 27 case bodies per kind; each allocates one size and installs one class table.
// (The factory of the 48 parameter-record kinds is another one: guest/startup.)
#include "guest/state_handlers/state_handlers.h"
#include "guest/system/system.h"

namespace guest {
namespace state_handler_factory_detail {

using namespace state_handlers;

struct HandlerCase {
  u32 entry, size, vtable;
};

// The case bodies in the order of their code, 48 bytes apart; the kind table decides which kind
// reaches which.
constexpr HandlerCase HANDLER_CASES[HANDLER_KIND_COUNT] = {
    {0x12e534, 4, 0x392920},   {0x12e564, 4, 0x392e58}, {0x12e594, 4, 0x396038},
    {0x12e5c4, 4, 0x3970c0},   {0x12e5f4, 4, 0x392d68}, {0x12e624, 8, 0x392eb8},
    {0x12e654, 4, 0x392e88},   {0x12e684, 4, 0x392df8}, {0x12e6b4, 4, 0x392d38},
    {0x12e6e4, 4, 0x392ee8},   {0x12e714, 4, 0x392d10}, {0x12e744, 4, 0x392e28},
    {0x12e774, 4, 0x392d98},   {0x12e7a4, 4, 0x392dc8}, {0x12e7d4, 48, 0x395db0},
    {0x12e804, 4, 0x395e10},   {0x12e834, 4, 0x396158}, {0x12e864, 4, 0x396678},
    {0x12e894, 4, 0x396648},   {0x12e8c4, 4, 0x396750}, {0x12e8f4, 4, 0x3967d8},
    {0x12e924, 368, 0x397ee0}, {0x12e954, 560, 0x396880}, {0x12e984, 4, 0x396dc0},
    {0x12e9b4, 4, 0x397128},   {0x12e9e4, 4, 0x397158}, {0x12ea14, 4, 0x398d90},
};

const HandlerCase* find_handler_case(u32 entry) {
  for (const HandlerCase& k : HANDLER_CASES)
    if (k.entry == entry) return &k;
  return nullptr;
}

}  // namespace state_handler_factory_detail

using namespace state_handler_factory_detail;

u32 fsm_handler_create(GuestContext& c, u32 record) {
  const u32 kind = mem_load32(record + STATE_KIND);
  if (kind >= HANDLER_KIND_COUNT) return 0;
  const u32 entry = mem_load32(HANDLER_KIND_TABLE + 4 * kind);
  const HandlerCase* k = find_handler_case(entry);
  if (k == nullptr) {
    reg_set_u32(c, R_A0, record);
    ps2_call_tail(c, entry);
    return reg_u32(c, R_V0);
  }
  const u32 handler = heap_alloc(c, k->size);
  if (handler == 0) return 0;
  mem_store32(handler, VT_STATE_HANDLER);
  mem_store32(handler, k->vtable);
  return handler;
}
GUEST_FUNCTION(fsm_handler_create, 0x12e500)

u32 fsm_handler_bytes(u32 handler) {
  if (handler == 0) return 0;
  const u32 table = mem_load32(handler);
  for (const HandlerCase& k : HANDLER_CASES)
    if (k.vtable == table) return k.size;
  return 0;
}

}  // namespace guest
