// The behaviour controller's tables and lists: percent chances by main state, sub-state and a
// caller's column (tables 0 to 2), floats by row id and column (table 3), and the allow and deny
// lists of script instances that, with the area, decide which objects the controller accepts.
#include "guest/math/vu0_ops.h"
#include "guest/platform/libc.h"
#include "guest/script/script.h"
#include "guest/state_handlers/handler_support.h"

namespace guest {
namespace chance_tables_detail {

using namespace state_handlers;

// bctl_table3_value answers this for each kind of miss, so a stored -1.0 reads the same as no
// value.
constexpr f32 NO_VALUE = -1.0f;  // 0xbf800000
constexpr u32 CHANCE_ALWAYS = 100;
constexpr u32 SELECT_LIST0 = 0, SELECT_LIST1 = 1, SELECT_BOTH = 2;

// The chance of table `table` for the owner's current main and sub-state and `column`; false
// when any link is missing (a controller or sub-runner table the heap could not give among
// them) or an index lies outside its table.
bool chance_of(u32 ctl, u32 table, s32 column, u32& chance) {
  if (ctl == 0) return false;
  const u32 t = mem_load32(ctl + table);
  const u32 state = mem_load32(ctl + BCTL_RUNNER + RUNNER_CURRENT);
  const u32 subs = mem_load32(ctl + BCTL_SUB_RUNNERS);
  if (t == 0 || state == 0 || subs == 0) return false;
  // The main state's position m indexes both the sub-runner array and the table's blocks, so it is
  // checked against the machine's state count before either is read.
  const u32 m = mem_load32(state + STATE_POSITION);
  if (!bctl_state_index_held(ctl, s32(m))) return false;
  // bctl_build_machines stores 0 here for a main state that has no sub-machine; such a state has
  // no chance.
  const u32 sub = mem_load32(subs + 4 * m);
  if (sub == 0) return false;
  const u32 sub_state = mem_load32(sub + RUNNER_CURRENT);
  if (sub_state == 0) return false;
  const u32 a = mem_load32(t + 4 * m);
  if (a == 0) return false;
  const s32 row = s32(mem_load32(sub_state + STATE_POSITION));
  const s32 columns = s32(mem_load32(a + CHANCE_COLUMNS));
  // Row and column are compared as signed numbers, so a negative index is refused here, before the
  // sum below is turned into an unsigned offset.
  if (row < 0 || row >= s32(mem_load32(a + CHANCE_ROWS)) || column < 0 || column >= columns)
    return false;
  const u32 bytes = mem_load32(a + CHANCE_BYTES);
  if (bytes == 0) return false;
  // The chances are single bytes stored row by row: with 5 columns, sub-state position 2 and
  // column 3 read byte 2 * 5 + 3 = 13.
  chance = mem_load8(bytes + u32(row * columns + column));
  return true;
}

// The remainder runs from 0 to 99 and the test is strict: a chance of 30 passes on 0 to 29, 0
// never passes, and 100 or more always does.
u32 roll(GuestContext& c, u32 chance) { return rand(c) % 100 < s32(chance) ? 1 : 0; }

// SELECT_BOTH satisfies this test and the next one. A selector above 2 satisfies neither, so
// adding, removing and clearing then do nothing.
bool first_list(u32 selector) { return selector == SELECT_LIST0 || selector == SELECT_BOTH; }
bool second_list(u32 selector) { return selector == SELECT_LIST1 || selector == SELECT_BOTH; }

}  // namespace chance_tables_detail

using namespace chance_tables_detail;

u32 bctl_chance_roll0(GuestContext& c, u32 ctl, s32 column) {
  u32 chance = 0;
  // rand is called only once a chance has been found, so a missing link answers 0 without using up
  // a random number.
  return chance_of(ctl, BCTL_TABLES, column, chance) ? roll(c, chance) : 0;
}
GUEST_FUNCTION(bctl_chance_roll0, 0x12dc90)

u32 bctl_chance_roll1(GuestContext& c, u32 ctl, s32 column) {
  u32 chance = 0;
  return chance_of(ctl, BCTL_TABLES + 4, column, chance) ? roll(c, chance) : 0;
}
GUEST_FUNCTION(bctl_chance_roll1, 0x12ddb0)

u32 bctl_chance_roll2(GuestContext& c, u32 ctl, s32 column, u32 above_100) {
  u32 chance = 0;
  // A missing chance and a stored 0 both answer 0 without a roll.
  if (!chance_of(ctl, BCTL_TABLES + 8, column, chance) || chance == 0) return 0;
  // Bytes 101 to 255 are a marker rather than a percentage: the caller's own value comes back and
  // no random number is drawn. Exactly 100 still goes through roll, which then always passes.
  if (chance > CHANCE_ALWAYS) return above_100;
  return roll(c, chance);
}
GUEST_FUNCTION(bctl_chance_roll2, 0x12ded0)

f32 bctl_table3_value(GuestContext& c, u32 ctl, s32 id, s32 column) {
  if (ctl == 0) return NO_VALUE;  // a controller the heap could not give has no table
  const u32 v = mem_load32(ctl + BCTL_VALUE_TABLE);
  if (v == 0) return NO_VALUE;
  // A table whose id or value array is 0 holds no value.
  const u32 ids = mem_load32(v + VALUES_IDS), values = mem_load32(v + VALUES_DATA);
  if (ids == 0 || values == 0) return NO_VALUE;
  const s32 rows = s32(mem_load32(v + VALUES_ROWS)), columns = s32(mem_load32(v + VALUES_COLUMNS));
  // The first row whose id matches decides the answer, so a later row with the same id is never
  // reached.
  for (s32 i = 0; i < rows; ++i) {
    if (s32(mem_load32(ids + 4 * u32(i))) != id) {
      guest_back_edge(c, 0x12e010);
      continue;
    }
    // The column is checked only after the row is found, and a bad column ends the search.
    if (column < 0 || column >= columns) return NO_VALUE;
    // Values lie row by row: an id found in row 1 of a table with 4 columns gives value 1 * 4 + 2
    // = 6 for column 2.
    return mem_loadf(values + 4 * u32(i * columns + column));
  }
  return NO_VALUE;
}
GUEST_FUNCTION(bctl_table3_value, 0x12e010)

// No object (0) is not accepted: it has neither an instance nor a place.
u32 bctl_accepts_object(GuestContext& c, u32 ctl, u32 x) {
  using namespace vu0;
  if (x == 0) return 0;
  // Only scriptable objects are held against the lists; any other object goes straight on to the
  // area test.
  if (obj_is_kind_of(c, x, CLASS_SCRIPTABLE)) {
    const u32 instance = mem_load32(x + LOBJ_SCRIPT_INSTANCE);
    // The deny list is asked first, so an instance that is on both lists is refused.
    if (idset8_contains(c, ctl + BCTL_DENY, instance) != 0) return 0;
    // An empty allow list restricts nothing; once it holds an item, an instance must be on it to
    // pass.
    if (mem_load32(ctl + BCTL_ALLOW) != 0 && idset8_contains(c, ctl + BCTL_ALLOW, instance) == 0)
      return 0;
  }
  const u32 centre = mem_load32(ctl + BCTL_AREA_CENTRE);
  // The area limits acceptance only when it has both a centre and a nonzero flag.
  // bctl_set_conditions looks at the centre alone, so an area with flag 0 still raises its
  // conditions.
  if (centre == 0 || mem_load8(ctl + BCTL_AREA_FLAG) == 0) return 1;
  lqc2(c, 1, centre + LOBJ_POSITION);
  lqc2(c, 2, x + LOBJ_POSITION);
  vsub(c, XYZ, 1, 1, 2);
  const f32 s = dot(c, 3, 1, 1);
  const f32 outer = mem_loadf(ctl + BCTL_AREA_OUTER);
  // Both sides are squares, which saves a square root: an outer radius of 10 accepts a squared
  // distance up to 100. The edge itself counts as inside here, while area_conditions uses a strict
  // comparison.
  return fpu_mul(outer, outer) >= s ? 1 : 0;
}
GUEST_FUNCTION(bctl_accepts_object, 0x12e0a0)

void bctl_list_add(GuestContext& c, u32 ctl, u32 item, u32 selector) {
  // With SELECT_BOTH the item enters both lists, and bctl_accepts_object then refuses it because
  // deny wins. A full list stays as it is.
  if (first_list(selector)) idset8_add(c, ctl + BCTL_ALLOW, item);
  if (second_list(selector)) idset8_add(c, ctl + BCTL_DENY, item);
}
GUEST_FUNCTION(bctl_list_add, 0x12e1a0)

void bctl_list_remove(GuestContext& c, u32 ctl, u32 item, u32 selector) {
  if (first_list(selector)) idset8_remove(c, ctl + BCTL_ALLOW, item);
  if (second_list(selector)) idset8_remove(c, ctl + BCTL_DENY, item);
}
GUEST_FUNCTION(bctl_list_remove, 0x12e210)

void bctl_list_clear(GuestContext&, u32 ctl, u32 selector) {
  // Clearing resets just the count; the old items stay in their slots, where idset8_contains no
  // longer looks.
  if (first_list(selector)) mem_store32(ctl + BCTL_ALLOW + IDSET_COUNT, 0);
  if (second_list(selector)) mem_store32(ctl + BCTL_DENY + IDSET_COUNT, 0);
}
GUEST_FUNCTION(bctl_list_clear, 0x12e280)

u32 bctl_list_contains(GuestContext& c, u32 ctl, u32 selector, u32 item) {
  // With SELECT_BOTH, being on either list is enough.
  if (first_list(selector) && idset8_contains(c, ctl + BCTL_ALLOW, item) != 0) return 1;
  return second_list(selector) && idset8_contains(c, ctl + BCTL_DENY, item) != 0 ? 1 : 0;
}
GUEST_FUNCTION(bctl_list_contains, 0x12e2c0)

s32 bctl_list_count(GuestContext&, u32 ctl, u32 selector) {
  // SELECT_BOTH reports the allow list alone, not a sum. bctl_list_item picks its list in the same
  // way, so the count and the index refer to the same list.
  if (first_list(selector)) return s32(mem_load32(ctl + BCTL_ALLOW + IDSET_COUNT));
  return selector == SELECT_LIST1 ? s32(mem_load32(ctl + BCTL_DENY + IDSET_COUNT)) : 0;
}
GUEST_FUNCTION(bctl_list_count, 0x12e360)

// An index outside the eight items names none: 0.
u32 bctl_list_item(GuestContext&, u32 ctl, u32 selector, s32 index) {
  // The bound is the capacity, not the current count, so a caller walking the list takes its end
  // from bctl_list_count.
  if (index < 0 || index >= s32(IDSET_MAX)) return 0;
  if (first_list(selector)) return mem_load32(ctl + BCTL_ALLOW + IDSET_ITEMS + 4 * u32(index));
  if (selector == SELECT_LIST1) return mem_load32(ctl + BCTL_DENY + IDSET_ITEMS + 4 * u32(index));
  return 0;
}
GUEST_FUNCTION(bctl_list_item, 0x12e3a0)

u32 idset8_add(GuestContext& c, u32 list, u32 item) {
  const s32 count = s32(mem_load32(list + IDSET_COUNT));
  // The capacity test comes before the duplicate test, so a full list answers 0 even for an item
  // it already holds.
  if (count >= s32(IDSET_MAX)) return 0;
  // An item already present counts as success and is not stored twice.
  if (idset8_contains(c, list, item) != 0) return 1;
  mem_store32(list + IDSET_ITEMS + 4 * u32(count), item);
  mem_store32(list + IDSET_COUNT, u32(count + 1));
  return 1;
}
GUEST_FUNCTION(idset8_add, 0x12e3f0)

u32 idset8_contains(GuestContext&, u32 list, u32 item) {
  const s32 count = s32(mem_load32(list + IDSET_COUNT));
  for (s32 i = 0; i < count; ++i)
    if (mem_load32(list + IDSET_ITEMS + 4 * u32(i)) == item) return 1;
  return 0;
}
GUEST_FUNCTION(idset8_contains, 0x12e460)

void idset8_remove(GuestContext&, u32 list, u32 item) {
  const s32 count = s32(mem_load32(list + IDSET_COUNT));
  s32 kept = 0;
  for (s32 i = 0; i < count; ++i) {
    const u32 v = mem_load32(list + IDSET_ITEMS + 4 * u32(i));
    if (v == item) continue;
    // Kept items move down over the removed ones, preserving their order. Removing 7 from {4, 7,
    // 9} moves 9 from slot 2 to slot 1 and leaves a count of 2.
    if (kept != i) mem_store32(list + IDSET_ITEMS + 4 * u32(kept), v);
    ++kept;
  }
  mem_store32(list + IDSET_COUNT, u32(kept));
}
GUEST_FUNCTION(idset8_remove, 0x12e4a0)

}  // namespace guest
