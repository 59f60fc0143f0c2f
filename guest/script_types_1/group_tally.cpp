// The group tally: a script-set rule that compares the two key objects with the engaged
// opposing objects, by their count or by health, and answers yes or no.
#include "guest/large_object/large_object.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/state_classes_1/sc1_script_types.h"
#include "guest/state_handlers/state_handlers.h"

namespace guest {

// Keeps one rule in TALLY_RULE, written by tally_reset or tally_set_rule and read by
// group_tally_apply, which gathers the totals and lets tally_compare judge them. After a reset the
// answer is yes when the opposing health is at least that of the key objects.
void tally_reset(GuestContext&) {
  mem_storef(TALLY_RULE + TALLY_FACTOR, 1.0f);
  mem_store32(TALLY_RULE + TALLY_MODE, 0);
  mem_store32(TALLY_RULE + TALLY_CODE, 1);
  mem_store32(TALLY_RULE + TALLY_THRESHOLD, 0);
}
GUEST_FUNCTION(tally_reset, 0x15ad10)

void tally_set_rule(GuestContext&, s32 mode, s32 code, s32 threshold, f32 factor) {
  mem_storef(TALLY_RULE + TALLY_FACTOR, factor);
  mem_store32(TALLY_RULE + TALLY_MODE, u32(mode));
  mem_store32(TALLY_RULE + TALLY_CODE, u32(code));
  mem_store32(TALLY_RULE + TALLY_THRESHOLD, u32(threshold));
}
GUEST_FUNCTION(tally_set_rule, 0x15ad40)

// Unordered values (a NaN factor) fail every ordered test, so codes 3 and 4 answer 1.
u32 tally_compare(GuestContext&, u32 rule, f32 m, f32 r) {
  // For m = 3 and r = 5, codes 0 and 1 answer 1 and codes 2, 3 and 4 answer 0. An unknown code
  // answers 0.
  switch (s32(mem_load32(rule + TALLY_CODE))) {
    case 0: return r > m ? 1 : 0;
    case 1: return r >= m ? 1 : 0;
    case 2: return m == r ? 1 : 0;
    case 3: return !(r > m) ? 1 : 0;
    case 4: return !(r >= m) ? 1 : 0;
    default: return 0;
  }
}
GUEST_FUNCTION(tally_compare, 0x15ac40)

u32 group_tally_apply(GuestContext& c) {
  s32 keys = 0, side = -1;
  for (u32 k = 0; k < 2; ++k) {
    const u32 o = registry_object_by_key(c, s32(mem_load32(TALLY_KEYS + 4 * k)));
    if (o == 0) continue;
    keys += s32(mem_load32(o + LARGE_HEALTH));
    // The last key object found decides the side; it stays -1 if neither exists.
    side = s32(lobj_get_def184(c, o));
  }
  s32 count = 0, sum = 0;
  for (u32 o = mem_load32(TALLY_CHAIN_HEAD); o != 0; o = mem_load32(o + TALLY_CHAIN_NEXT)) {
    guest_back_edge(c, 0x15ad70);
    if (side_pair_test(c, side, s32(lobj_get_def184(c, o))) == 0) continue;
    if (linkset_contains(c, TALLY_ENGAGED, o) == 0) continue;
    count += 1;
    sum += s32(mem_load32(o + LARGE_HEALTH));
  }
  switch (s32(mem_load32(TALLY_RULE + TALLY_MODE))) {
    // Mode 1 compares the count with the threshold and ignores health and factor.
    case 1:
      return tally_compare(c, TALLY_RULE, fpu_cvt_s(count),
                           fpu_cvt_s(s32(mem_load32(TALLY_RULE + TALLY_THRESHOLD))));
    case 0:
      // With key health 300, opposing health 400 and factor 0.5, r is 200: code 1 answers 0 and
      // code 3 answers 1.
      return tally_compare(c, TALLY_RULE, fpu_cvt_s(keys),
                           fpu_mul(fpu_cvt_s(sum), mem_loadf(TALLY_RULE + TALLY_FACTOR)));
    default:
      return 0;
  }
}
GUEST_FUNCTION(group_tally_apply, 0x15ad70)

}  // namespace guest
