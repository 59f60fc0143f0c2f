// Native objects that scripts create by naming their class: the class-name hash is looked up in
// the class-create table, its kind selects a case through the game's jump table, and the case
// builds one object of its ScriptType member in heap memory or in memory the caller gives.
#include "guest/controlled_objects/co_lifecycle.h"
#include "guest/large_object/large_object.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_2/link_structure.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/script_types_3/prop_types.h"
#include "guest/script_types_3/script_types_3.h"
#include "guest/script_types_4/script_types_4.h"
#include "guest/script_types_4/st11.h"
#include "guest/script_types_4/st21.h"
#include "guest/script_types_4/st29.h"
#include "guest/script_types_4/st47.h"
#include "guest/script_types_4/st53.h"
#include "guest/script_types_4/st54.h"
#include "guest/script_types_5/script_types_5.h"
#include "guest/script_types_5/st02_04.h"
#include "guest/script_types_5/st12.h"
#include "guest/script_types_5/st13.h"
#include "guest/script_types_5/st42_44.h"
#include "guest/startup/level_private.h"
#include "guest/state_classes_1/sc1_script_types.h"
#include "guest/state_handlers/state_handlers.h"
#include "guest/state_handlers/target_queries.h"
#include "guest/system/system.h"

namespace guest {

using namespace startup;

namespace class_factory_detail {

constexpr u32 TABLE_HEAD = 0x1a11e0;
constexpr u32 CASE_EMPTY = 0x1a2388;

// The cases of the jump table: the case's address, its member's object size and constructor.
// Every constructor builds the object in the memory it is given and answers that memory.
using CreateCtor = u32 (*)(GuestContext&, u32);
struct CreateCase {
  u32 address;
  u32 bytes;
  CreateCtor ctor;
};
u32 scriptable_case(GuestContext& c, u32 memory) {
  scriptable_constructor(c, memory);
  return memory;
}
u32 st16_case(GuestContext& c, u32 memory) {
  st16_ctor(c, memory);
  return memory;
}
constexpr CreateCase CASES[] = {
    {0x1a1274, 208, scriptable_case}, {0x1a12c4, 2368, lobj_ctor}, {0x1a1314, 4816, st02_ctor},
    {0x1a1364, 4832, st03_ctor}, {0x1a13b4, 4816, st04_ctor}, {0x1a1404, 4816, cobj_sub_ctor},
    {0x1a1454, 5488, st06_ctor}, {0x1a14a4, 2384, st07_ctor}, {0x1a14f4, 2368, st08_ctor},
    {0x1a1544, 2368, st09_ctor}, {0x1a1594, 2368, st10_ctor}, {0x1a15e4, 2400, st11_ctor},
    {0x1a1634, 2960, st12_ctor}, {0x1a1684, 2368, st13_ctor}, {0x1a16d4, 608, st14_ctor},
    {0x1a1710, 256, st15_ctor}, {0x1a1760, 240, st16_case}, {0x1a17b0, 288, st17_ctor},
    {0x1a1800, 240, st18_ctor}, {0x1a1850, 224, st19_ctor}, {0x1a18a0, 256, st20_ctor},
    {0x1a18f0, 288, st21_ctor}, {0x1a1940, 224, st22_ctor}, {0x1a1990, 480, st23_ctor},
    {0x1a19e0, 272, st24_ctor}, {0x1a1a30, 240, st25_ctor}, {0x1a1a80, 720, st26_ctor},
    {0x1a1ad0, 448, st27_ctor}, {0x1a1b20, 288, st28_ctor}, {0x1a1b70, 352, st29_ctor},
    {0x1a1bc0, 224, st30_ctor}, {0x1a1c10, 272, st31_ctor}, {0x1a1c60, 272, st32_ctor},
    {0x1a1cb0, 224, st33_ctor}, {0x1a1d00, 656, st34_ctor}, {0x1a1d50, 720, st35_ctor},
    {0x1a1da0, 656, st36_ctor}, {0x1a1df0, 672, st37_ctor}, {0x1a1e40, 224, st38_ctor},
    {0x1a1e90, 5248, st39_ctor}, {0x1a1ee0, 5264, st40_ctor}, {0x1a1f30, 240, st41_ctor},
    {0x1a1f80, 224, st42_ctor}, {0x1a1fd0, 240, st43_ctor}, {0x1a2020, 256, st44_ctor},
    {0x1a2070, 288, st45_ctor}, {0x1a20c0, 304, st46_ctor}, {0x1a2110, 1152, st47_ctor},
    {0x1a2160, 304, st48_ctor}, {0x1a21b0, 288, st49_ctor}, {0x1a2200, 240, st50_ctor},
    {0x1a2250, 256, st51_ctor}, {0x1a22a0, 224, st52_ctor}, {0x1a22f0, 496, st53_ctor},
    {0x1a2340, 224, st54_ctor}};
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
  return k->ctor(c, memory);
}
GUEST_FUNCTION(game_class_create, 0x1a11e0)

}  // namespace guest
