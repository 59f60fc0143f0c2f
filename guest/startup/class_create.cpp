// Native objects that scripts create by naming their class: the class-name hash is looked up in
// the class-create table, its kind selects a case through the game's jump table, and the case
// builds one object of its ScriptType member in heap memory or in memory the caller gives.
#include "guest/script/script.h"
#include "guest/startup/level_private.h"
#include "guest/system/system.h"

namespace guest {

using namespace startup;

namespace class_factory_detail {

constexpr u32 TABLE_HEAD = 0x1a11e0;
constexpr u32 CASE_EMPTY = 0x1a2388;

// The cases of the jump table: the case's address, its member's object size and constructor.
struct CreateCase {
  u32 address;
  u32 bytes;
  u32 ctor;
};
constexpr u32 SCRIPTABLE_CTOR = 0x23d310;  // translated: called directly
constexpr CreateCase CASES[] = {
    {0x1a1274, 208, SCRIPTABLE_CTOR}, {0x1a12c4, 2368, 0x169970}, {0x1a1314, 4816, 0x2c7180},
    {0x1a1364, 4832, 0x2c6520}, {0x1a13b4, 4816, 0x2c7c70}, {0x1a1404, 4816, 0x185bb0},
    {0x1a1454, 5488, 0x2b3c10}, {0x1a14a4, 2384, 0x2a2f00}, {0x1a14f4, 2368, 0x2bd1e0},
    {0x1a1544, 2368, 0x2e48a0}, {0x1a1594, 2368, 0x2e18b0}, {0x1a15e4, 2400, 0x2c4850},
    {0x1a1634, 2960, 0x2d3b80}, {0x1a1684, 2368, 0x2c5c80}, {0x1a16d4, 608, 0x165dd0},
    {0x1a1710, 256, 0x158fe0},  {0x1a1760, 240, 0x12f1a0},  {0x1a17b0, 288, 0x139780},
    {0x1a1800, 240, 0x2a2690},  {0x1a1850, 224, 0x2cb470},  {0x1a18a0, 256, 0x29bfc0},
    {0x1a18f0, 288, 0x2ac070},  {0x1a1940, 224, 0x157780},  {0x1a1990, 480, 0x163a80},
    {0x1a19e0, 272, 0x156f10},  {0x1a1a30, 240, 0x2da110},  {0x1a1a80, 720, 0x160a80},
    {0x1a1ad0, 448, 0x1611a0},  {0x1a1b20, 288, 0x15a150},  {0x1a1b70, 352, 0x2b99c0},
    {0x1a1bc0, 224, 0x15d750},  {0x1a1c10, 272, 0x1678e0},  {0x1a1c60, 272, 0x164760},
    {0x1a1cb0, 224, 0x1655d0},  {0x1a1d00, 656, 0x192550},  {0x1a1d50, 720, 0x194860},
    {0x1a1da0, 656, 0x18f1d0},  {0x1a1df0, 672, 0x18da10},  {0x1a1e40, 224, 0x2e4c70},
    {0x1a1e90, 5248, 0x2b7b30}, {0x1a1ee0, 5264, 0x2b9300}, {0x1a1f30, 240, 0x2bd030},
    {0x1a1f80, 224, 0x2cf820},  {0x1a1fd0, 240, 0x2cf650},  {0x1a2020, 256, 0x2cf9b0},
    {0x1a2070, 288, 0x2d1ba0},  {0x1a20c0, 304, 0x2df6a0},  {0x1a2110, 1152, 0x2bddc0},
    {0x1a2160, 304, 0x2d8f10},  {0x1a21b0, 288, 0x2e0ac0},  {0x1a2200, 240, 0x2e13d0},
    {0x1a2250, 256, 0x2ba630},  {0x1a22a0, 224, 0x2d1990},  {0x1a22f0, 496, 0x2c03e0},
    {0x1a2340, 224, 0x2c4050}};
static_assert(sizeof CASES / sizeof CASES[0] == 55);

const CreateCase* case_at(u32 address) {
  for (const CreateCase& k : CASES)
    if (k.address == address) return &k;
  return nullptr;
}

}  // namespace class_factory_detail

// An unknown hash, a kind beyond the table, the empty case and a failed allocation all give 0;
// so does a table word of 0, which names no case.
u32 game_class_create(GuestContext& c, u32 hash, u32 memory) {
  using namespace class_factory_detail;
  u32 entry = 0;
  for (u32 i = 0; i < CLASS_CREATE_COUNT; ++i) {
    const u32 e = CLASS_CREATE_TABLE + CLASS_CREATE_STRIDE * i;
    if (mem_load32(e + CCE_HASH) == hash) {
      entry = e;
      break;
    }
    guest_back_edge(c, TABLE_HEAD);
  }
  if (entry == 0) return 0;
  const u32 kind = mem_load32(entry + CCE_KIND);
  if (kind >= CLASS_CREATE_KINDS) return 0;
  const u32 target = mem_load32(CLASS_CREATE_JUMP_TABLE + 4 * kind);
  if (target == CASE_EMPTY || target == 0) return 0;
  const CreateCase* k = case_at(target);
  if (k == nullptr) {
    reg_set_u32(c, R_A0, hash);
    reg_set_u32(c, R_A1, memory);
    reg_set_u32(c, R_A2, 0);
    ps2_call_tail(c, target);
    return reg_u32(c, R_V0);
  }
  if (memory == 0) {
    memory = heap_alloc(c, k->bytes);
    if (memory == 0) return 0;
  }
  if (k->ctor == SCRIPTABLE_CTOR) {
    scriptable_constructor(c, memory);
    return memory;
  }
  return ps2_invoke<u32>(c, k->ctor, memory);
}
GUEST_FUNCTION(game_class_create, 0x1a11e0)

}  // namespace guest
