// The factory of the 48 parameter kinds of state handler: one object per state record, from the
// engine heap, of the class that the record's kind selects through the game's jump table.
#include "guest/startup/startup_private.h"
#include "guest/system/system.h"

namespace guest {

using namespace startup;

namespace handler_factory_detail {

constexpr u32 RECORD_KIND = 8;
constexpr u32 KIND_COUNT = 48;
constexpr u32 KIND_TABLE = 0x366e00;  // kind -> case entry, 48 words
// The two base classes whose constructors run before the kind's own.
constexpr u32 VT_HANDLER_ROOT = 0x392890, VT_HANDLER_PARAM = 0x392880;
constexpr u32 HANDLER_INIT = 8;

struct KindCase {
  u32 entry, size, vtable;
};

// The cases in the order of their code; the table decides which kind reaches which.
constexpr KindCase CASES[KIND_COUNT] = {
    {0x128070, 12, 0x392850},  {0x1280b0, 28, 0x392c80},  {0x1280f0, 16, 0x398688},
    {0x128130, 64, 0x392ce0},  {0x128170, 112, 0x392bb0}, {0x1281b0, 112, 0x396920},
    {0x1281f0, 64, 0x392b50},  {0x128230, 24, 0x392c50},  {0x128270, 32, 0x392a20},
    {0x1282b0, 64, 0x392c10},  {0x1282f0, 28, 0x392cb0},  {0x128330, 28, 0x396098},
    {0x128370, 24, 0x392a50},  {0x1283b0, 20, 0x392b20},  {0x1283f0, 20, 0x392af0},
    {0x128430, 40, 0x392a80},  {0x128470, 80, 0x3929e8},  {0x1284b0, 28, 0x392be0},
    {0x1284f0, 64, 0x392ac0},  {0x128530, 28, 0x392b80},  {0x128570, 80, 0x395c88},
    {0x1285b0, 32, 0x395cf0},  {0x1285f0, 224, 0x395d20}, {0x128630, 80, 0x395d50},
    {0x128670, 24, 0x395cc0},  {0x1286b0, 32, 0x395d80},  {0x1286f0, 80, 0x395dd8},
    {0x128730, 24, 0x395e38},  {0x128770, 28, 0x395f08},  {0x1287b0, 28, 0x395f78},
    {0x1287f0, 20, 0x395fb0},  {0x128830, 36, 0x3960d0},  {0x128870, 96, 0x3963c0},
    {0x1288b0, 24, 0x396390},  {0x1288f0, 48, 0x396778},  {0x128930, 28, 0x396848},
    {0x128970, 40, 0x3968f0},  {0x1289b0, 96, 0x3968b8},  {0x1289f0, 36, 0x396d90},
    {0x128a30, 36, 0x3981e0},  {0x128a70, 64, 0x396d58},  {0x128ab0, 68, 0x398210},
    {0x128af0, 64, 0x3984d8},  {0x128b30, 80, 0x396de8},  {0x128b70, 60, 0x396e20},
    {0x128bb0, 112, 0x397210}, {0x128bf0, 20, 0x398510},  {0x128c30, 24, 0x3986c0},
};

const KindCase* find_case(u32 entry) {
  for (const KindCase& k : CASES)
    if (k.entry == entry) return &k;
  return nullptr;
}

}  // namespace handler_factory_detail

using namespace handler_factory_detail;

u32 game_handler_create(GuestContext& c, u32 record) {
  const u32 kind = mem_load32(record + RECORD_KIND);
  if (kind >= KIND_COUNT) return 0;
  const u32 entry = mem_load32(KIND_TABLE + 4 * kind);
  const KindCase* k = find_case(entry);
  if (k == nullptr) {
    reg_set_u32(c, R_A0, record);
    ps2_call_tail(c, entry);
    return reg_u32(c, R_V0);
  }
  const u32 obj = heap_alloc(c, k->size);
  if (obj == 0) return 0;
  mem_store32(obj, VT_HANDLER_ROOT);
  mem_store32(obj, VT_HANDLER_PARAM);
  mem_store32(obj, k->vtable);
  cxx_vcall(c, obj, HANDLER_INIT, record);
  return obj;
}
GUEST_FUNCTION(game_handler_create, 0x128030)

}  // namespace guest
