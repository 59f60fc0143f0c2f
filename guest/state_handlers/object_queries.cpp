// Object queries that serve game code outside the state machines: a script event to the
// behaviour-driven objects near an object, the point of interest of an object by kind, the
// start-up load of binary resource 1004, and one more copy of the angle wrap.
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/startup/startup.h"
#include "guest/state_classes_1/sc1_script_types.h"
#include "guest/state_handlers/mover_private.h"
#include "guest/tables/nav_mesh.h"

namespace guest {
namespace object_queries_detail {

using namespace mover;

constexpr f32 EVENT_MIN_DISTANCE = 1.0f;

enum class Poi : u8 { CURRENT_TARGET, ORDER_TARGET, NEAREST_TAGGED, WORD_2316, SCRIPT_POINT,
                      AREA_CENTRE, QUERY_POINT, FIRST_PLAYER };
struct PoiCase {
  u32 entry;
  Poi what;
};
// Cases are matched by the table word, not by the kind number, so the row order is free. Every
// element needs its row: one left out would be zero-filled and would match a table word of 0 as
// CURRENT_TARGET.
constexpr PoiCase POI_CASES_KNOWN[POI_CASE_COUNT] = {
    {0x12d0ec, Poi::CURRENT_TARGET}, {0x12d104, Poi::ORDER_TARGET},
    {0x12d124, Poi::NEAREST_TAGGED}, {0x12d150, Poi::WORD_2316},
    {0x12d158, Poi::SCRIPT_POINT},   {0x12d178, Poi::AREA_CENTRE},
    {0x12d184, Poi::QUERY_POINT},    {0x12d198, Poi::FIRST_PLAYER},
};
constexpr u32 SCRIPT_OBJECT_POINT = 224, QUERY_POINT_OFFSET = 16;

const PoiCase* poi_case(u32 entry) {
  for (const PoiCase& pc : POI_CASES_KNOWN)
    if (pc.entry == entry) return &pc;
  return nullptr;
}

}  // namespace object_queries_detail

using namespace object_queries_detail;

// Collects the bodies around x into a frame-local scan, then filters the owners one by one and
// calls the event by name on the script of each one that passes. The scan radius extent_a is also
// handed to the script as the event's float. A null x sends nothing.
void objkind_table_lookup_apply(GuestContext& c, u32 x, u32 name, u32 same_side, u32 skip,
                                u32 self_too, f32 extent_a, f32 extent_b) {
  using namespace vu0;
  if (x == 0) return;
  GuestFrame frame(c, BSCAN_BYTES);
  const u32 scan = frame.at(0);
  vec_copy(scan + BSCAN_POINT, x + LOBJ_POSITION);
  mem_storef(scan + BSCAN_RADIUS, extent_a);
  mem_storef(scan + BSCAN_HEIGHT, extent_b);
  mem_store32(scan + BSCAN_MASK, PROXIMITY_MASK);
  pool384_collect_halfheight(c, COLL_BODY_POOL, scan);
  // Stays 0 when x is not a large object. With same_side set, no owner then qualifies, because
  // there is no side to compare with.
  const u32 large = obj_is_kind_of(c, x, CLASS_LARGE_OBJECT) ? x : 0;
  const u32 count = scan_count(scan + BSCAN_COUNT);
  for (u32 i = 0; i < count; ++i) {
    // Only a large object has a behaviour controller to hear the event.
    const u32 h = mem_load32(scan + BSCAN_OWNERS + 4 * i);
    const u32 ctl = obj_is_kind_of(c, h, CLASS_LARGE_OBJECT) ? mem_load32(h + LOBJ_CONTROLLER) : 0;
    bool qualifies = ctl != 0 && mem_load32(ctl + BCTL_SCRIPT) != 0 && h != skip &&
                     (self_too != 0 || h != x);
    if (qualifies && same_side != 0)
      qualifies = large != 0 && lobj_get_def184(c, h) == lobj_get_def184(c, large);
    if (qualifies) {
      // Only x and y enter the distance, so height does not count here. An offset of (3, 4, 10)
      // gives 9 + 16 = 25 and a root of 5, which passes; (0.3, 0.4, 10) gives 0.5 and fails
      // despite the height. The wait must come before q is read, since the root is delivered
      // there.
      lqc2(c, 1, h + LOBJ_POSITION);
      lqc2(c, 2, x + LOBJ_POSITION);
      vsub(c, X | Y, 1, 1, 2);
      vmul(c, X | Y, 1, 1, 1);
      vaddbc(c, X, 1, 1, 1, BY);
      vsqrt(c, 1, BX);
      vwaitq(c);
      if (q(c) > EVENT_MIN_DISTANCE)
        st20_call_float_vector(c, mem_load32(ctl + BCTL_SCRIPT), name, scan, extent_a);
    }
    guest_back_edge(c, 0x12ce30);
  }
}
GUEST_FUNCTION(objkind_table_lookup_apply, 0x12ce30)

// Cases that read through X's controller or query record find nothing when X has none; a
// position is written only where the caller gave room for it.
u32 objkind_point_of_interest(GuestContext& c, u32 x, u32 kind, u32 position, u32 out_object,
                              u32 out_flag) {
  // The return value and the object are separate answers: SCRIPT_POINT and QUERY_POINT find a
  // point but leave obj at 0, so a caller must not take a zero object for nothing found.
  u32 found = 0, obj = 0;
  u8 flag = 1;
  auto put_point = [&](u32 source) {
    if (position != 0) vec_copy(position, source);
    found = 1;
  };
  // A kind past the table is never used as an index; it becomes entry 0, which matches no listed
  // row.
  const u32 entry = kind < POI_CASE_COUNT ? mem_load32(POI_CASES + 4 * kind) : 0;
  const PoiCase* k = poi_case(entry);
  if (kind < POI_CASE_COUNT && k == nullptr) {
    // A word naming some other function takes over the whole query: its v0 is the result, and none
    // of the outputs are written here.
    if (guest_function_exists(entry)) {
      reg_set_u32(c, R_A0, x);
      ps2_call_tail(c, entry);
      return reg_u32(c, R_V0);
    }
    // A word of the game's table that names neither a case nor a function (0 where the table
    // was given none) finds nothing, as a kind past the table (one line).
    static host::DiagLimit limit(4);
    if (limit.take())
      host::diag("[fsm] point of interest of kind %u: its table word %08x names no case: none is "
                 "found\n", kind, entry);
  }
  if (k != nullptr) {
    const u32 ctl = mem_load32(x + LOBJ_CONTROLLER);
    switch (k->what) {
      case Poi::CURRENT_TARGET:
        obj = lobj_op<u32>(c, x, LOBJ_OP_CURRENT_TARGET);
        break;
      case Poi::ORDER_TARGET:
        if (const u32 order = bctl_order(c, ctl); order != 0) {
          // The one case that can change the flag; every other path through the switch reports 1.
          obj = objkind_target_or_self(c, order);
          flag = mem_load8(order + ST16_FLAG);
        }
        break;
      case Poi::NEAREST_TAGGED:
        if (const u32 def = def_of(x); def != 0)
          obj = tagpool_find_nearest(c, x, 0u, fpu_mul(2.0f, mem_loadf(def + LDEF_HEIGHT)));
        break;
      case Poi::WORD_2316:
        obj = mem_load32(x + LOBJ_TARGET_2316);
        break;
      case Poi::SCRIPT_POINT:
        if (const u32 s = ctl != 0 ? mem_load32(ctl + BCTL_SCRIPT) : 0; s != 0)
          put_point(s + SCRIPT_OBJECT_POINT);
        break;
      case Poi::AREA_CENTRE:
        obj = ctl != 0 ? mem_load32(ctl + BCTL_AREA_CENTRE) : 0;
        break;
      case Poi::QUERY_POINT:
        if (const u32 query = mem_load32(x + LOBJ_QUERY); query != 0)
          put_point(query + QUERY_POINT_OFFSET);
        break;
      case Poi::FIRST_PLAYER:
        obj = registry_first_active_object(c);
        break;
    }
  }
  // Shared end of the cases that yield an object. Those that called put_point themselves left obj
  // at 0, so the position is not written twice.
  if (obj != 0) put_point(obj + LOBJ_POSITION);
  // Both outputs are written even when nothing was found, as object 0 and flag 1, so the caller
  // does not keep stale values.
  if (out_object != 0) mem_store32(out_object, obj);
  if (out_flag != 0) mem_store8(out_flag, flag);
  return found;
}
GUEST_FUNCTION(objkind_point_of_interest, 0x12d090)

void game_res1004_load(GuestContext& c) {
  const u32 entry = game_keytable_find(c, RES1004_SLOT, 1, 0);
  if (entry == 0) return;
  // The reset comes only after the entry is found, so a missing entry leaves the resource state
  // untouched, whereas a missing resource is noticed after the reset.
  res_reset(c);
  const u32 resource = table16_find(c, entry, RES1004_KEY);
  if (resource == 0) return;
  res_load(c, resource);
  if (res_is_loaded(c) == 0) return;
  GuestFrame frame(c, 16);
  // The three count words start at zero, so the frame's old contents are not what gets logged.
  for (u32 i = 0; i < 12; i += 4) mem_store32(frame.at(i), 0);
  if (res_get_counts(c, frame.at(0), frame.at(4), frame.at(8)) != 0)
    log_printf(c, RES1004_FMT_STATS, mem_load32(frame.at(0)), mem_load32(frame.at(4)),
               mem_load32(frame.at(8)));
  else
    log_printf(c, RES1004_FMT_NO_STATS);
}
GUEST_FUNCTION(game_res1004_load, 0x12cac0)

f32 math_wrap_angle_pi_f12(GuestContext&, f32 x) {
  // Each test wraps at most once, so the result lies in (-pi, pi] only for inputs within about
  // three pi of zero: 4.0 becomes about -2.283, but 10.0 becomes about 3.717 and stays out of
  // range. Exactly -pi becomes pi.
  if (!(x <= MATH_PI)) x = fpu_sub(x, MATH_TWO_PI);
  if (x <= -MATH_PI) x = fpu_add(x, MATH_TWO_PI);
  return x;
}
GUEST_FUNCTION(math_wrap_angle_pi_f12, 0x12cdc0)

}  // namespace guest
