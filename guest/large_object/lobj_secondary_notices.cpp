// Messages that concern the large object without hitting it: an attacker named (code 27), another
// object within its reach (code 28), each raising a notice and the direction events its chance
// tables allow; and the named events (codes 29 and 30), whose number forms the script function
// names. Also the amount counter (tests, spending with a notice around) and the heal.
#include "guest/large_object/lobj_secondary_private.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/platform/libc.h"
#include "guest/script_types_4/st21.h"
#include "guest/state_handlers/state_handlers.h"

namespace guest {
namespace losec {

constexpr u32 EVENT_ATTACKED = 25, EVENT_APPROACHED = 26, EVENT_REAR = 27, EVENT_QUADRANT = 211;
constexpr u32 EVENT_RIGHT = 212, EVENT_LEFT = 213, EVENT_FRONT = 214, EVENT_BACK = 215;
constexpr f32 DEGREES_PER_RADIAN = 57.295776f;
constexpr u32 NAME_BYTES = 128;
constexpr f32 SPENT_RADIUS = 50.0f, SPENT_HEIGHT = 10.0f;

// The rear-arc and quadrant events for another object at `point` with the contact-data record
// `data`; code 28 counts the arc's edge as inside.
void direction_events(GuestContext& c, u32 o, u32 point, u32 data, bool edge_inside) {
  const f32 b = fpu_mul(obj_bearing_to_point(c, o, point), DEGREES_PER_RADIAN);
  const f32 half = fpu_mul(0.5f, lobj_def_f32(o, LOSEC_DEF_REAR_ARC));
  const f32 rear = fpu_sub(180.0f, std::fabs(b));
  const u32 component = mem_load32(o + LO_COMPONENT);
  if ((edge_inside ? half >= rear : half > rear) &&
      bctl_chance_roll0(c, component, s32(mem_load32(data + LOSEC_DATA_REAR_COLUMN))) != 0)
    raise(c, o, EVENT_REAR);
  if (bctl_chance_roll1(c, component, s32(mem_load32(data + LOSEC_DATA_QUADRANT_COLUMN))) == 0) return;
  raise(c, o, EVENT_QUADRANT);
  if (b > 45.0f && b < 135.0f)
    raise(c, o, EVENT_RIGHT);
  else if (b > -135.0f && b < -45.0f)
    raise(c, o, EVENT_LEFT);
  else if (b >= -45.0f && b <= 45.0f)
    raise(c, o, EVENT_FRONT);
  else
    raise(c, o, EVENT_BACK);
}

// The group pass-on of code 27: every large object linked to a large object that the component's
// group script lists hears the event on its component's script part.
void group_pass_on(GuestContext& c, u32 o) {
  const u32 component = mem_load32(o + LO_COMPONENT);  // 0: the heap gave none, no group
  const u32 group = component != 0 ? mem_load32(component + LOSEC_COMP_GROUP) : 0;
  if (group == 0) return;
  const u32 list = instance_of(group);
  for (s32 i = 0; i < s32(mem_load32(list + 36)); ++i) {
    guest_back_edge(c, 0x170b20);
    const u32 instance = script_instance_ptr(c, mem_load32(list + 40 + 4 * u32(i)));
    const u32 x = script_instance_object(c, instance, "group member");
    if (x == 0 || !is_large(c, x)) continue;
    for (u32 node = mem_load32(x + LOSEC_LINKED_HEAD); node != 0; node = mem_load32(node + 4)) {
      guest_back_edge(c, 0x170b20);
      const u32 item = mem_load32(node + 12);
      if (item == 0 || !is_large(c, item)) continue;
      const u32 part = script_part(mem_load32(item + LO_COMPONENT));
      if (part != 0) script_event(c, part, LOSEC_GROUP_EVENT);
    }
  }
}

// Codes 29 and 30: the object's script and its component's script part with the first name, the
// member-table object's script with the second and the object's index in that table.
void named_event(GuestContext& c, u32 o, u32 m, u32 format, u32 member_format) {
  GuestFrame frame(c, NAME_BYTES);
  const u32 name = frame.at(0);
  const s64 n = s32(mem_load32(m + LOSEC_MSG_OBJECT));
  snprintf_args(c, name, NAME_BYTES, format, {u64(n)});
  script_call(c, instance_of(o), name);
  const u32 component = mem_load32(o + LO_COMPONENT);
  const u32 part = script_part(component);
  if (part != 0) script_event(c, part, name);
  const u32 members = component != 0 ? mem_load32(component + LOSEC_COMP_MEMBERS) : 0;
  if (members == 0) return;
  snprintf_args(c, name, NAME_BYTES, member_format, {u64(n)});
  const s32 k = st21_find_member(c, members, o);
  GuestFrame value(c, 32);
  script_call_values(c, instance_of(members), name, {script_value_int(c, value.at(0), k)});
}

}  // namespace losec

void lobj_msg_attacked(GuestContext& c, u32 o, u32 m) {
  losec::raise(c, o, losec::EVENT_ATTACKED);
  const u32 attacker = mem_load32(m + LOSEC_MSG_SECOND);
  if (attacker == 0) return;
  const u32 data = mem_load32(attacker + LOSEC_CONTACT_RECORD);
  if (data == 0) return;
  if (registry_active_by_object(c, o) == 0) losec::direction_events(c, o, attacker + LO_POSITION, data, false);
  losec::group_pass_on(c, o);
}
GUEST_FUNCTION(lobj_msg_attacked, 0x170b20)

void lobj_msg_approached(GuestContext& c, u32 o, u32 m) {
  losec::raise(c, o, losec::EVENT_APPROACHED);
  const u32 other = mem_load32(m + LOSEC_MSG_OBJECT), data = mem_load32(m + LOSEC_MSG_SECOND);
  if (other == 0 || data == 0) return;
  const u32 own_def = mem_load32(o + LO_DEFINITION), other_def = mem_load32(other + LO_DEFINITION);
  if (own_def == 0 || other_def == 0) return;
  f32 sum = 0.0f;
  for (u32 k = 0; k < 12; k += 4) {
    const f32 d = fpu_sub(mem_loadf(o + LO_POSITION + k), mem_loadf(other + LO_POSITION + k));
    sum = fpu_add(sum, fpu_mul(d, d));
  }
  const f32 gap = fpu_sub(fpu_sub(fpu_sqrt(sum), mem_loadf(own_def + LODEF_RADIUS)), mem_loadf(other_def + LODEF_RADIUS));
  if (gap > mem_loadf(other_def + LOSEC_DEF_REACH)) return;
  if (registry_active_by_object(c, o) == 0) losec::direction_events(c, o, other + LO_POSITION, data, true);
  GuestFrame value(c, 32);
  script_call_values(c, losec::instance_of(o), LOSEC_APPROACHED_FUNCTION,
                     {script_value_object(c, value.at(0), losec::instance_of(other))});
}
GUEST_FUNCTION(lobj_msg_approached, 0x170e60)

void lobj_msg_named_event(GuestContext& c, u32 o, u32 m) {
  losec::named_event(c, o, m, LOSEC_NAMED_FORMAT, LOSEC_NAMED_MEMBER_FORMAT);
  const u32 kept = losec::has_bits(o, LO_F495, LOSEC_F495_NOTICE) ? 1 : 0;
  const u32 drawn = bctl_chance_roll2(c, mem_load32(o + LO_COMPONENT), 0, kept) & 1;
  mem_store8(o + LO_F495, u8((mem_load8(o + LO_F495) & ~LOSEC_F495_NOTICE) | (drawn << 1)));
}
GUEST_FUNCTION(lobj_msg_named_event, 0x171140)

void lobj_msg_named_event2(GuestContext& c, u32 o, u32 m) {
  losec::named_event(c, o, m, LOSEC_NAMED2_FORMAT, LOSEC_NAMED2_MEMBER_FORMAT);
}
GUEST_FUNCTION(lobj_msg_named_event2, 0x171270)

u32 lobj_amount_at_least(GuestContext&, u32 o, s32 value) {
  return s32(mem_load32(o + LOSEC_AMOUNT)) >= value ? 1 : 0;
}
GUEST_FUNCTION(lobj_amount_at_least, 0x1709e0)

u32 lobj_amount_full(GuestContext&, u32 o) {
  return s32(mem_load32(o + LOSEC_AMOUNT)) >= s32(mem_load32(o + LOSEC_AMOUNT_LIMIT)) ? 1 : 0;
}
GUEST_FUNCTION(lobj_amount_full, 0x1709f0)

u32 lobj_amount_spend(GuestContext& c, u32 o, s32 amount) {
  if (amount >= s32(mem_load32(o + LOSEC_AMOUNT)))
    objkind_table_lookup_apply(c, o, LOSEC_SPENT_EVENT, 0, 0, 0, losec::SPENT_RADIUS, losec::SPENT_HEIGHT);
  if (lobj_amount_at_least(c, o, amount) == 0) return 0;
  mem_store32(o + LOSEC_AMOUNT, mem_load32(o + LOSEC_AMOUNT) - u32(amount));
  return 1;
}
GUEST_FUNCTION(lobj_amount_spend, 0x170a10)

u32 lobj_heal(GuestContext& c, u32 o, u32, s32 amount) {
  if (lobj_is_alive(c, o) == 0) return 0;
  s32 v = s32(mem_load32(o + LOSEC_HEALTH) + u32(amount));
  const s32 most = s32(mem_load32(o + LOSEC_HEALTH_MAX));
  if (!(v < most)) v = most;
  mem_store32(o + LOSEC_HEALTH, u32(v));
  return 1;
}
GUEST_FUNCTION(lobj_heal, 0x170ab0)

}  // namespace guest
