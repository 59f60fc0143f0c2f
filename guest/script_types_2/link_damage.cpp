// Messages that hurt a ScriptType27 structure: a swept blade, an area around a source object and
// an area around a point. A hit pushes the nodes of the links it reaches, takes hit points, runs
// the object's damage and destruction script functions and plays a sound; once the hit points
// are spent, links break, each with a short task and a break effect.
#include "guest/game_state/game_state.h"
#include "guest/math/geometry.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/pooled_records/softbody.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_2/link_structure.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/startup/startup.h"
#include "guest/world/world_collision.h"

namespace guest {
namespace {

using namespace coll_vec;

// `id` is the link id the record reports, not the loop index; st27_break_link turns it into an
// index later. `s` is the place of the hit as a fraction from the link's first node.
struct St27Hit {
  s32 id;
  f32 s;
};

// float(damage) x factor, truncated towards zero with the conversion's saturation.
s32 st27_scaled_damage(s32 damage, f32 factor) {
  // For example 7 x 0.5 = 3.5 gives 3, and -7 x 0.5 gives -3.
  return fpu_cvt_w(fpu_mul(fpu_cvt_s(damage), factor));
}

void st27_push(GuestContext& c, u32 node, V3 v) {
  GuestFrame frame(c, 16);
  store4(frame.at(0), v, 0.0f);
  softforce_push_add(c, node, frame.at(0));
}

// A break task of the task pool attached to the object; none when the pool is used up.
void st27_start_task(GuestContext& c, u32 object, u32 table, u16 kind, f32 duration, s32 link) {
  const u32 node = rec_task_alloc(c, 0);
  // Running out of nodes is silent: the damage stands and only the task is missing.
  if (node == 0) return;
  task_node_begin(node);
  mem_store32(node + startup::TASK_VTABLE, ST27T_VT_BASE_B);
  task_node_class(node, table, kind);
  mem_store32(node + ST27T_CLOCK, 0);
  mem_storef(node + ST27T_DURATION, duration);
  mem_store32(node + ST27T_HANDLE, mem_load32(object + ST27_HANDLE));
  // Only a broken-link task has a link field to fill; the destruction task's argument of 0 is not
  // stored. The node is attached last, when its fields are complete.
  if (kind == ST27T_KIND_BROKEN) mem_store32(node + ST27T_LINK, u32(link));
  rec_task_attach(c, node, object);
}

// Takes the damage; the event-log entry, when given, goes between the scripts and the sound.
// Answers whether this hit destroyed the structure.
bool st27_damage_step(GuestContext& c, u32 object, s32 damage, u32 log_owner, u32 log_attack,
                      bool log) {
  bool damaged = false, destroyed = false;
  const s32 hp = s32(mem_load32(object + ST27_HIT_POINTS));
  // A structure already at 0 takes no more damage and runs neither script, so `destroyed` comes up
  // only on the hit that spends the last points. With 10 points and 15 damage, the -5 is clamped
  // to 0 and the answer is true; the next hit answers false.
  if (hp > 0) {
    s32 left = hp - damage;
    damaged = true;
    if (left <= 0) left = 0, destroyed = true;
    mem_store32(object + ST27_HIT_POINTS, u32(left));
  }
  const u32 instance = mem_load32(object + SCRIPTABLE_INSTANCE);
  // The new hit points are stored before the scripts run, so a script sees the reduced value. The
  // destroying hit runs both functions, damage first.
  if (damaged) script_call(c, instance, ST27_SCRIPT_DAMAGED);
  if (destroyed) script_call(c, instance, ST27_SCRIPT_DESTROYED);
  if (log) evlog_add_type0(c, object, log_owner, log_attack, u32(damage));
  const u32 data = mem_load32(object + ST27_DATA);
  if (data != 0 && s32(mem_load32(data + ST27D_SOUND_SET)) > 0) {
    // The hit points are read again, so a change made by the scripts counts. The destroying hit
    // has its own sound, a later hit on a spent structure another. A sound number of 0 or less
    // plays nothing.
    const u32 field = destroyed ? ST27D_SOUND_DESTROYED
                      : s32(mem_load32(object + ST27_HIT_POINTS)) > 0 ? ST27D_SOUND_HIT
                                                                      : ST27D_SOUND_SPENT;
    const s32 sound = s32(mem_load32(data + field));
    if (sound > 0) rec_task_sound_start(c, object, mem_load32(data + ST27D_SOUND_SET), u32(sound), 1);
  }
  return destroyed;
}

void st27_destruction(GuestContext& c, u32 object) {
  st27_start_task(c, object, ST27T_VT_DESTROYED, ST27T_KIND_DESTROYED, 5.0f, 0);
}

// The links the record lists for destruction; a missing record lists none.
void st27_break_listed(GuestContext& c, u32 object, u32 record) {
  if (record == 0) return;
  const s32 count = s32(mem_load32(record + ST27_REC_BREAK_COUNT));
  const u32 list = mem_load32(record + ST27_REC_BREAK_LIST);
  for (s32 i = 0; i < count; ++i) {
    // Entries are 16 bytes apart, with the link id in the first word and the break fraction in the
    // second.
    const u32 e = list + 16 * u32(i);
    st27_break_link(c, object, record, s32(mem_load32(e)), mem_loadf(e + 4));
    guest_back_edge(c, 0x1626f0);
  }
}

// Pushes both nodes of every link by v (the record re-read for each link).
template <class Fn>
void st27_push_links(GuestContext& c, u32 object, u32 loop_pc, Fn&& push_of) {
  const u32 record = st27_record(c, object);
  GuestFrame frame(c, 16);
  for (s32 i = 0; i < st27_link_count(c, record); ++i) {
    rec_constraint_get(c, record, i, frame.at(0), frame.at(4), frame.at(8));
    // The vector is worked out afresh for each link. Pushes add up, so a node shared by two links
    // is pushed twice.
    const V3 v = push_of();
    st27_push(c, mem_load32(frame.at(0)), v);
    st27_push(c, mem_load32(frame.at(4)), v);
    guest_back_edge(c, loop_pc);
  }
}

// Answers 0 when the message names neither object.
u32 st27_source_of(u32 message) {
  const u32 source = mem_load32(message + ST27M_SOURCE);
  return source != 0 ? source : mem_load32(message + ST27M_SENDER);
}

}  // namespace

u32 st27_message(GuestContext& c, u32 object, u32 message) {
  // The three damage kinds answer 1 even when the hit is ignored or misses, so they do not reach
  // the default handler.
  switch (mem_load16(message + ST27M_KIND)) {
    case ST27M_KIND_SOURCE: st27_hit_source(c, object, message); return 1;
    case ST27M_KIND_AREA: st27_hit_area(c, object, message); return 1;
    case ST27M_KIND_SWEPT: st27_hit_swept(c, object, message); return 1;
    default: return vcall_slot8(c, object, message);
  }
}
GUEST_FUNCTION(st27_message, 0x162370)

void st27_hit_swept(GuestContext& c, u32 object, u32 message) {
  const u32 owner = mem_load32(message + ST27M_OWNER);
  if (mem_load8(object + ST27_PRESENT) == 0 || owner == 0) return;
  const bool active = registry_active_by_object(c, owner) != 0;
  const u32 driver = obj_vcall<u32>(c, owner, ST27_OWNER_SLOT_DRIVER);
  // The attacker must be active in the registry or have a driver of the required class; a blade
  // held by anything else passes without effect.
  if (!active && !(driver != 0 && obj_is_kind_of(c, driver, ST27_DRIVER_CLASS))) return;
  const u32 record = st27_record(c, object);
  const u32 piece = mem_load32(message + ST27M_PIECE);
  if (st27_link_count(c, record) == 0) return;
  // A piece already entered in ST27_ATTACKERS is turned away. The entry is made further down,
  // after at least one link was hit, so a sweep that misses does not use up the piece's chance.
  if (slot8_none_close(c, object + ST27_ATTACKERS, piece) == 0) return;

  GuestFrame frame(c, 320);
  const u32 a1 = frame.at(0), b1 = frame.at(16), a0 = frame.at(32), b0 = frame.at(48);
  const u32 t1 = frame.at(64), t2 = frame.at(128), dir = frame.at(192), hit_s = frame.at(208);
  const u32 normal = frame.at(224), nodes = frame.at(240);
  const u32 cur = message + ST27M_MATRIX, prev = message + ST27M_PREVIOUS;
  const V3 pa = load(message + ST27M_POINT_A), pb = load(message + ST27M_POINT_B);
  // The blade's two points are placed with the previous matrix (a1, b1) and the current one (a0,
  // b0). The area swept between them is split along the diagonal a1-b0 into two triangles, so a
  // thin link crossed between two frames is still found.
  store4(a1, transform(pa, prev), 1.0f);
  store4(b1, transform(pb, prev), 1.0f);
  store4(a0, transform(pa, cur), 1.0f);
  store4(b0, transform(pb, cur), 1.0f);
  vec3_triangle_init(c, t1, a1, a0, b0);
  vec3_triangle_init(c, t2, a1, b0, b1);
  // The push follows the blade's motion: the displacement of its midpoint, scaled. A midpoint
  // going from (0, 0, 0) to (0.2, 0, 0) pushes along x.
  const V3 v = scale(sub(scale(add(load(a0), load(b0)), 0.5f), scale(add(load(a1), load(b1)), 0.5f)),
                     ST27_PUSH_SCALE);

  St27Hit hits[ST27_HIT_LIST_MAX];
  u32 count = 0;
  // A full hit list ends the search, so links after it are neither pushed nor broken by this
  // sweep.
  for (s32 i = 0; i < st27_link_count(c, record) && count < ST27_HIT_LIST_MAX; ++i) {
    rec_constraint_get(c, record, i, nodes, nodes + 4, nodes + 8);
    const u32 n1 = mem_load32(nodes), n2 = mem_load32(nodes + 4);
    const s32 id = s32(mem_load32(nodes + 8));
    const V3 d = sub(load(n2), load(n1));
    store4(dir, d, 0.0f);
    // The second triangle is tried only when the first misses, so `hit_s` belongs to the triangle
    // that was hit.
    bool hit = vec3_segment_triangle(c, t1, n1, dir, hit_s, normal) != 0 ||
               vec3_segment_triangle(c, t2, n1, dir, hit_s, normal) != 0;
    f32 s = mem_loadf(hit_s);
    if (!hit) {
      store4(dir, neg(d), 0.0f);
      hit = vec3_segment_triangle(c, t1, n2, dir, hit_s, normal) != 0 ||
            vec3_segment_triangle(c, t2, n2, dir, hit_s, normal) != 0;
      // This try runs from the second node, so its fraction is turned round to count from the
      // first: 0.25 from n2 is stored as 0.75.
      s = fpu_sub(1.0f, mem_loadf(hit_s));
    }
    if (hit) {
      // The nearer node takes the larger share: at s = 0.25 the first node gets 0.75 of the push
      // and the second 0.25.
      st27_push(c, n1, scale(v, fpu_sub(1.0f, s)));
      st27_push(c, n2, scale(v, s));
      hits[count++] = {id, s};
    }
    guest_back_edge(c, 0x1626f0);
  }
  if (count == 0) return;

  slot8_acquire(c, object + ST27_ATTACKERS, piece);
  s32 damage = s32(mem_load32(message + ST27M_DAMAGE));
  const u32 attack = mem_load32(message + ST27M_ATTACK);
  // Without an attack record the message's damage is used unscaled.
  if (attack != 0) damage = st27_scaled_damage(damage, mem_loadf(attack + ST27M_ATTACK_FACTOR));
  const bool destroyed = st27_damage_step(c, object, damage, owner, attack, true);
  // Read back after the scripts have run, so a script that restores hit points keeps the links
  // whole.
  if (s32(mem_load32(object + ST27_HIT_POINTS)) > 0) return;
  if (destroyed) st27_destruction(c, object);
  // Once the points are spent, this and later sweeps break the links they cross. The destruction
  // task and the listed breaks belong to the one destroying hit.
  for (u32 k = 0; k < count; ++k) st27_break_link(c, object, record, hits[k].id, hits[k].s);
  if (destroyed) st27_break_listed(c, object, record);
}
GUEST_FUNCTION(st27_hit_swept, 0x1626f0)

void st27_hit_source(GuestContext& c, u32 object, u32 message) {
  const u32 def = mem_load32(message + ST27M_DEF);
  if (def == 0) return;
  // The definition supplies both the damage factor and the radius, so a message without one is
  // dropped above.
  const s32 damage = st27_scaled_damage(s32(mem_load32(message + ST27M_SOURCE_DAMAGE)),
                                        mem_loadf(def + ST27M_DEF_FACTOR));
  const u32 hit = st27_area_damage(c, object, st27_source_of(message) + GOBJ_POSITION, damage,
                                   mem_loadf(def + ST27M_DEF_RADIUS));
  if (hit == 0) return;
  if (mem_load32(message + ST27M_SENDER) == 0 && mem_load32(message + ST27M_SOURCE) == 0) return;
  st27_push_links(c, object, 0x162d40, [&] {
    // Runs from the source to the object's position, not to the link, so all links get the same
    // direction, including those outside the radius.
    const V3 away = sub(load(object + GOBJ_POSITION), load(st27_source_of(message) + GOBJ_POSITION));
    return scale(unit(away), ST27_PUSH_SCALE);
  });
}
GUEST_FUNCTION(st27_hit_source, 0x162d40)

// A structure whose collision body is missing reaches as far as the area's radius.
void st27_hit_area(GuestContext& c, u32 object, u32 message) {
  if (obj_vcall<u32>(c, object, GOBJ_SLOT_IS_ENABLED) == 0) return;
  const u32 centre = message + ST27M_CENTRE;
  const V3 gap = sub(load(object + GOBJ_POSITION), load(centre));
  const u32 body = mem_load32(object + ST27_BODY);
  const f32 radius = mem_loadf(message + ST27M_RADIUS);
  const f32 reach = fpu_add(radius, body != 0 ? mem_loadf(body + CB_BOUND) : 0.0f);
  // Coarse test before the links are walked, on squared distances. With radius 3 and bound 2 the
  // reach is 5: a centre 4 away passes (25 >= 16), one 6 away does not (25 < 36). st27_area_damage
  // then tests the links against the radius alone.
  if (!(fpu_mul(reach, reach) >= dot(gap, gap))) return;
  const u32 hit = st27_area_damage(c, object, centre, s32(mem_load32(message + ST27M_AREA_DAMAGE)),
                                   radius);
  if (hit == 0) return;
  st27_push_links(c, object, 0x162ed0, [&] {
    return scale(unit(sub(load(object + GOBJ_POSITION), load(centre))), ST27_PUSH_SCALE);
  });
}
GUEST_FUNCTION(st27_hit_area, 0x162ed0)

u32 st27_area_damage(GuestContext& c, u32 object, u32 centre, s32 damage, f32 radius) {
  const u32 record = st27_record(c, object);
  if (mem_load8(object + ST27_PRESENT) == 0 || st27_link_count(c, record) == 0) return 0;
  GuestFrame frame(c, 48);
  const u32 nodes = frame.at(0), dir = frame.at(16), closest = frame.at(32);
  const f32 r2 = fpu_mul(radius, radius);
  bool touched = false;
  // Stops at the first link within reach, so one area hit takes its damage once however many links
  // it covers.
  for (s32 i = 0; i < st27_link_count(c, record) && !touched; ++i) {
    rec_constraint_get(c, record, i, nodes, nodes + 4, nodes + 8);
    const u32 n1 = mem_load32(nodes), n2 = mem_load32(nodes + 4);
    store4(dir, sub(load(n2), load(n1)), 0.0f);
    coll_seg_closest_point(c, closest, n1, dir, centre);
    const V3 gap = sub(load(centre), load(closest));
    // A link exactly at the radius is not touched.
    touched = dot(gap, gap) < r2;
    guest_back_edge(c, 0x163040);
  }
  if (!touched) return 0;
  // Area hits write no event-log entry, and they break links only through the record's list, on
  // the destroying hit.
  if (st27_damage_step(c, object, damage, 0, 0, false)) {
    st27_destruction(c, object);
    st27_break_listed(c, object, record);
  }
  // Says that a link was touched, not that damage was taken: a spent structure still answers 1 and
  // its nodes are still pushed by the callers.
  return 1;
}
GUEST_FUNCTION(st27_area_damage, 0x163040)

void st27_break_link(GuestContext& c, u32 object, u32 record, s32 id, f32 s) {
  const s32 index = cxx_vcall<s32>(c, record, ST27_REC_SLOT_LINK_INDEX, u32(id));
  // Index -1 means that the record has no such link: no task starts, but the code below still
  // tries for the effect.
  if (index != -1) st27_start_task(c, object, ST27T_VT_BROKEN, ST27T_KIND_BROKEN, 1.0f, index);
  const u32 data = mem_load32(object + ST27_DATA);
  if (data == 0) return;
  GuestFrame frame(c, 48);
  rec_constraint_points(c, record, u32(id), frame.at(0), frame.at(4));
  const u32 f = mem_load32(frame.at(0)), g = mem_load32(frame.at(4));
  // Both end nodes are needed to place the effect; if either is missing, the break stays without
  // one.
  if (f == 0 || g == 0) return;
  const u32 position = frame.at(16), rotation = frame.at(32);
  store4(position, add(scale(load(g), fpu_sub(1.0f, s)), scale(load(f), s)), 0.0f);
  store4(rotation, {0.0f, 0.0f, 0.0f}, 0.0f);
  handle_create(c, s32(mem_load32(data + ST27D_BREAK_EFFECT)), position, rotation,
                mem_load32(object + GOBJ_PROPERTY), 0, -1.0f);
}
GUEST_FUNCTION(st27_break_link, 0x163390)

}  // namespace guest
