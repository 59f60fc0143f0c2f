// Byte flag arrays with a bounded setter and getter, their 293-byte block set, an unchecked word
// getter, and the evaluator of the boolean condition trees whose leaves are flags of an array.
#include "guest/script_natives/script_natives.h"
#include "runtime/host/diag.h"

namespace guest {
namespace cond_trees_detail {

// The evaluator's handlers are cases inside it; the table in game data names one per kind. The
// cases lie in the order of this enum, so a table entry is placed by its rank among the table's
// distinct case addresses inside the function.
enum CondHandler : s32 {
  COND_OR,
  COND_AND,
  COND_XOR,
  COND_LEAF,
  COND_SUBTREE,
  COND_TRUE,
  COND_FALSE
};
constexpr u32 COND_EVAL_ENTRY = 0x1aea50, COND_EVAL_END = 0x1aec20, COND_HANDLER_COUNT = 8;

s32 cond_handler_rank(u32 kind) {
  const u32 word = mem_load32(COND_HANDLERS + 4 * kind);
  if (word < COND_EVAL_ENTRY || word >= COND_EVAL_END) return -1;
  s32 rank = 0;
  for (u32 i = 0; i < COND_HANDLER_COUNT; ++i) {
    const u32 other = mem_load32(COND_HANDLERS + 4 * i);
    if (other >= COND_EVAL_ENTRY && other < word) {
      bool seen = false;
      for (u32 k = 0; k < i; ++k) seen |= mem_load32(COND_HANDLERS + 4 * k) == other;
      if (!seen) ++rank;
    }
  }
  return rank;
}

u32 cond_not(u32 v) { return v == 0 ? 1 : 0; }

s32 cond_eval(GuestContext& c, u32 flags, u32 nodes, s32 index, u32 depth) {
  const u32 node = nodes + COND_NODE_BYTES * u32(index);
  if (node == 0) return 1;
  if (depth >= COND_MAX_DEPTH) {
    static host::DiagLimit limit(10);
    if (limit.take())
      host::diag("[cond] condition tree at 0x%08x deeper than its nodes allow\n", nodes);
    return 0;
  }
  const u8 head = mem_load8(node);
  const u32 kind = head & COND_KIND_MASK;
  u32 left = 0, right = 0;
  if (kind >= 3 && kind <= 5) {
    left = u32(cond_eval(c, flags, nodes, mem_load8(node + COND_LEFT), depth + 1)) & 0xff;
    right = u32(cond_eval(c, flags, nodes, mem_load8(node + COND_RIGHT), depth + 1)) & 0xff;
    if (head & COND_NEGATE_LEFT) left = cond_not(left);
    if (head & COND_NEGATE_RIGHT) right = cond_not(right);
  }
  switch (cond_handler_rank(kind)) {
    case COND_OR: return (left != 0 || right != 0) ? 1 : 0;
    case COND_AND: return (left != 0 && right != 0) ? 1 : 0;
    case COND_XOR: return ((left != 0) != (right != 0)) ? 1 : 0;
    case COND_LEAF: return s32(native_bytearray_get(c, flags, s32(mem_load16(node) >> 7)));
    case COND_SUBTREE: {
      const s32 v = cond_eval(c, flags, nodes, mem_load8(node + COND_LEFT), depth + 1);
      return (head & COND_NEGATE_LEFT) ? s32(cond_not(u32(v))) : v;
    }
    case COND_TRUE: return 1;
    case COND_FALSE:
    case COND_FALSE + 1: return 0;
    default:
      reg_set_u32(c, R_A0, flags);
      reg_set_u32(c, R_A1, nodes);
      reg_set_s32(c, R_A2, index);
      ps2_call_tail(c, mem_load32(COND_HANDLERS + 4 * kind));
      return s32(reg_u32(c, R_V0));
  }
}

}  // namespace cond_trees_detail

using namespace cond_trees_detail;

// A tree deeper than 256 levels names a node of its own path (a cycle): the evaluation stops
// there with false and one "[cond]" line instead of recursing without end.
s32 cond_tree_eval(GuestContext& c, u32 flags, u32 nodes, s32 index) {
  return cond_eval(c, flags, nodes, index, 0);
}
GUEST_FUNCTION(cond_tree_eval, 0x1aea50)

// A flag array the heap could not give (0) holds no flag.
void native_bytearray_set(GuestContext&, u32 array, s32 index, u8 value) {
  if (array != 0 && index >= 0 && index < s32(mem_load32(array + FLAGS_COUNT)))
    mem_store8(array + FLAGS_BYTES + u32(index), value);
}
GUEST_FUNCTION(native_bytearray_set, 0x1aec20)

u32 native_bytearray_get(GuestContext&, u32 array, s32 index) {
  if (array != 0 && index >= 0 && index < s32(mem_load32(array + FLAGS_COUNT)))
    return mem_load8(array + FLAGS_BYTES + u32(index));
  return 0;
}
GUEST_FUNCTION(native_bytearray_get, 0x1aec50)

u32 native_wordarray_get(GuestContext&, u32 record, s32 index) {
  return mem_load32(mem_load32(record + 4) + 4 * u32(index));
}
GUEST_FUNCTION(native_wordarray_get, 0x1aec80)

// A flag array of 0 (a controller the heap gave none) takes no block (one line).
void native_block293_set(GuestContext&, u32 array, u32 source) {
  if (array == 0) {
    static host::DiagLimit limit(8);
    if (limit.take()) host::diag("[cond] a block of flags set into an array of 0: none is set\n");
    return;
  }
  for (u32 i = 0; i < FLAGS_BLOCK; ++i)
    mem_store8(array + FLAGS_BYTES + i, source != 0 ? mem_load8(source + i) : 0);
}
GUEST_FUNCTION(native_block293_set, 0x1aeca0)

}  // namespace guest
