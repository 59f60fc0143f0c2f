// The tagged object pool: 32 pick-up objects made at each start of play, left at a spawner's
// place by the drop rules, recycled oldest spawn first, found by seekers that have not tagged
// them, and released at the pool's next update once they ask for it.
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/small_systems/cue_module.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

#include <cmath>

namespace guest {

// Every object ends up on the free list, none on the active one. If only 30 can be built, 30
// spawns succeed and the next gets no node, since recycling starts only when the active count
// equals TPOOL_SIZE.
void tagpool_startup(GuestContext& c) {
  tagpool_reset(c);
  for (u32 i = 0; i < TPOOL_SIZE; ++i) {
    GuestFrame frame(c, TPOOL_NAME_BYTES);
    // The name buffer is 32 bytes: a longer name is cut there.
    snprintf_args(c, frame.at(0), TPOOL_NAME_BYTES, TPOOL_NAME_FORMAT, {i});
    u32 object = heap_alloc(c, TPO_BYTES);
    // The heap must supply every object; one it cannot give is left out rather than built at
    // guest address 0.
    if (object != 0) {
      object = tagpool_obj_ctor(c, object);
      str_dup_alloc(c, object, frame.at(0));
      tagpool_add_node(c, object);
    }
    guest_back_edge(c, 0x15e0c0);
  }
}
GUEST_FUNCTION(tagpool_startup, 0x15e0c0)

void tagpool_reset(GuestContext&) {
  mem_storef(TPOOL_CLOCK, 0.0f);
  for (u32 list : {TPOOL_ACTIVE, TPOOL_FREE})
    for (u32 w : {PLIST_COUNT, PLIST_HEAD, PLIST_TAIL}) mem_store32(list + w, 0);
}
GUEST_FUNCTION(tagpool_reset, 0x15e150)

void tagpool_update(GuestContext& c, f32 dt) {
  mem_storef(TPOOL_CLOCK, fpu_add(mem_loadf(TPOOL_CLOCK), dt));
  for (u32 node = mem_load32(TPOOL_ACTIVE + PLIST_HEAD); node != 0;) {
    // The next link is read before any release, because tagpool_release_node moves the node to the
    // end of the free list and the walk would carry on there.
    const u32 next = mem_load32(node + PNODE_NEXT);
    if (mem_load8(mem_load32(node + TPOOL_NODE_OBJECT) + TPO_RELEASE) != 0)
      tagpool_release_node(c, node);
    node = next;
    guest_back_edge(c, 0x15e190);
  }
}
GUEST_FUNCTION(tagpool_update, 0x15e190)

u32 tagpool_spawn(GuestContext& c, u32 spawner, s32 kind) {
  GuestFrame frame(c, 16);
  const u32 type1 = frame.at(0), type2 = frame.at(4);
  if (tagpool_spawn_decide(c, kind, spawner, type1, type2) == 0) return 0;
  const u32 node = tagpool_take_node(c);
  // A pool the heap could not fill at start-up may have no node to give.
  if (node == 0) return 0;
  // The clock is a float copied here as raw bits; tagpool_take_node reads it back as a float to
  // rank objects by age.
  mem_store32(node + TPOOL_NODE_STAMP, mem_load32(TPOOL_CLOCK));
  const u32 object = mem_load32(node + TPOOL_NODE_OBJECT);
  // The object may be a recycled one, so it is set up again before it is linked among the game's
  // objects. tagpool_release_node undoes the link.
  tagpool_obj_init(c, object, spawner, s32(mem_load32(type1)), s32(mem_load32(type2)));
  game_objlist_link(c, object);
  return object;
}
GUEST_FUNCTION(tagpool_spawn, 0x15e1f0)

u32 tagpool_find_nearest(GuestContext& c, u32 seeker, u32, f32 tolerance) {
  u32 best = 0;
  // The largest finite float, so any ordinary distance beats it.
  f32 best_d = f32_from_bits(0x7f7fffff);
  const f32 sx = mem_loadf(seeker + GOBJ_POSITION), sy = mem_loadf(seeker + GOBJ_POSITION + 4);
  const f32 z0 = mem_loadf(seeker + GOBJ_POSITION + 8);
  for (u32 node = mem_load32(TPOOL_ACTIVE + PLIST_HEAD); node != 0;
       node = mem_load32(node + PNODE_NEXT)) {
    guest_back_edge(c, 0x15e270);
    const u32 o = mem_load32(node + TPOOL_NODE_OBJECT);
    if (tagpool_obj_has_tag(c, o, seeker) != 0) continue;
    const u32 def = mem_load32(o + TPO_DEF);
    if (def == 0 || s32(mem_load32(def + TPD_HEAL)) <= 0) continue;
    if (!(std::fabs(fpu_sub(mem_loadf(o + GOBJ_POSITION + 8), z0)) < tolerance)) continue;
    const f32 dx = fpu_sub(sx, mem_loadf(o + GOBJ_POSITION));
    const f32 dy = fpu_sub(sy, mem_loadf(o + GOBJ_POSITION + 4));
    const f32 d = fpu_add(fpu_mul(dx, dx), fpu_mul(dy, dy));
    // The strict comparison keeps the earlier node in the list when two are equally near.
    if (d < best_d) {
      best_d = d;
      best = o;
    }
  }
  return best;
}
GUEST_FUNCTION(tagpool_find_nearest, 0x15e270)

void tagpool_add_node(GuestContext& c, u32 object) {
  const u32 node = heap_alloc(c, TPOOL_NODE_BYTES);
  if (node == 0) return;  // see the start-up
  for (u32 w : {0u, 4u, 8u}) mem_store32(node + w, 0);
  mem_store32(node + TPOOL_NODE_OBJECT, object);
  dlist_push_back(c, TPOOL_FREE, node);
}
GUEST_FUNCTION(tagpool_add_node, 0x15e3a0)

void tagpool_release_node(GuestContext& c, u32 node) {
  const u32 object = mem_load32(node + TPOOL_NODE_OBJECT);
  game_objlist_unlink(c, object);
  tagpool_obj_on_release(c, object);
  dlist_remove(c, TPOOL_ACTIVE, node);
  dlist_push_back(c, TPOOL_FREE, node);
}
GUEST_FUNCTION(tagpool_release_node, 0x15e3f0)

u32 tagpool_take_node(GuestContext& c) {
  if (mem_load32(TPOOL_ACTIVE + PLIST_COUNT) == TPOOL_SIZE) {
    u32 victim = 0;
    f32 least = f32_from_bits(0x7f7fffff);
    for (u32 node = mem_load32(TPOOL_ACTIVE + PLIST_HEAD); node != 0;
         node = mem_load32(node + PNODE_NEXT)) {
      const u32 object = mem_load32(node + TPOOL_NODE_OBJECT);
      // An object with its own lifetime ranks as if spawned now, so it goes last. With stamps 5
      // and 3 and the clock at 20, the node stamped 3 is taken unless it has its own lifetime;
      // then its key is 20 and the node stamped 5 goes. If all have one, the first in the list
      // goes.
      const f32 key = mem_load8(object + TPO_LIFETIME_SET) != 0 ? mem_loadf(TPOOL_CLOCK)
                                                                 : mem_loadf(node + TPOOL_NODE_STAMP);
      if (key < least) {
        least = key;
        victim = node;
      }
      guest_back_edge(c, 0x15e450);
    }
    if (victim != 0) tagpool_release_node(c, victim);
  }
  const u32 node = dlist_pop_front(c, TPOOL_FREE);
  if (node != 0) dlist_push_back(c, TPOOL_ACTIVE, node);
  return node;
}
GUEST_FUNCTION(tagpool_take_node, 0x15e450)

u32 tagpool_spawn_decide(GuestContext& c, s32 kind, u32 spawner, u32 type1, u32 type2) {
  // The unsigned comparison also refuses negative kinds, as -1 becomes a huge value, so the table
  // index stays within 0 to 10.
  if (u32(kind) > 10) return 0;
  const u32 target = mem_load32(TPOOL_DECIDE_CASES + 4 * u32(kind));
  s32 type = 0;
  switch (target) {
    case TPOOL_CASE_CHANCE:
      if (!(math_random_float(c) < TPOOL_CHANCE)) return 0;
      type = 0;
      break;
    case TPOOL_CASE_HEALTH: {
      GuestFrame frame(c, 16);
      for (u32 w = 0; w < 16; w += 4)
        mem_store32(frame.at(w), mem_load32(spawner + GOBJ_POSITION + w));
      const u32 x = registry_nearest_object(c, frame.at(0));
      // Type 2 is the default; type 1 is chosen when the nearest object's health is below the
      // given share of its maximum. If the factor were 0.5, a maximum of 200 and health of 80
      // would give 100 > 80, so type 1. The cues depend only on the kind and on an object being
      // found.
      type = 2;
      if (x != 0) {
        if (kind == 2) cue_request(c, x, TPOOL_CUE_KIND2);
        if (kind == 3) cue_request(c, x, TPOOL_CUE_KIND3);
        const f32 max = fpu_mul(fpu_cvt_s(s32(mem_load32(x + LARGE_HEALTH_MAX))), TPOOL_HEALTH_FACTOR);
        if (max > fpu_cvt_s(s32(mem_load32(x + LARGE_HEALTH)))) type = 1;
      }
      break;
    }
    case TPOOL_CASE_FIXED0: type = 0; break;
    case TPOOL_CASE_FIXED1: type = 1; break;
    case TPOOL_CASE_FIXED2: type = 2; break;
    case TPOOL_CASE_FIXED3: type = 3; break;
    case TPOOL_CASE_FIXED4: type = 4; break;
    case TPOOL_CASE_FIXED5: type = 5; break;
    case TPOOL_CASE_FIXED6: type = 6; break;
    case TPOOL_CASE_NONE: return 0;
    default:
      // A case word of 0 is no rule: nothing is decided, one line.
      if (target == 0) {
        static host::DiagLimit limit(8);
        if (limit.take())
          host::diag("[tagpool] spawn rule %d has a case word of 0: nothing spawned\n", kind);
        return 0;
      }
      ps2_call_tail(c, target);
      return reg_u32(c, R_V0);
  }
  // Both outputs get the same type: the caller uses the first to find the draw resource and the
  // second to find the definition.
  mem_store32(type1, u32(type));
  mem_store32(type2, u32(type));
  return 1;
}
GUEST_FUNCTION(tagpool_spawn_decide, 0x15e520)

void tagpool_obj_set_notify(GuestContext&, u32 object, u32 notify) {
  mem_store32(object + TPO_NOTIFY, notify);
}
GUEST_FUNCTION(tagpool_obj_set_notify, 0x15ebe0)

void tagpool_obj_set_lifetime(GuestContext&, u32 object, f32 seconds) {
  mem_storef(object + TPO_LIFETIME, seconds);
  mem_store8(object + TPO_LIFETIME_SET, 1);
}
GUEST_FUNCTION(tagpool_obj_set_lifetime, 0x15ebf0)

bool tagpool_holds(u32 object) {
  if (object == 0) return false;
  u32 node = mem_load32(TPOOL_ACTIVE + PLIST_HEAD);
  for (u32 n = 0; node != 0 && n < TPOOL_SIZE; ++n, node = mem_load32(node + PNODE_NEXT))
    if (mem_load32(node + TPOOL_NODE_OBJECT) == object) return true;
  return false;
}

// The message lives in this call's frame, so a receiver must not keep its address after returning.
// Without a notify target nothing is sent.
void tagpool_obj_notify(GuestContext& c, u32 object, u32 name) {
  const u32 target = mem_load32(object + TPO_NOTIFY);
  if (target == 0) return;
  GuestFrame frame(c, OMSG1_BYTES);
  const u32 msg = frame.at(0);
  mem_store32(msg + OBJMSG_TABLE, OMSG1_TABLE);
  mem_store16(msg + OBJMSG_KIND, 1);
  mem_store16(msg + OBJMSG_SIZE, u16(OMSG1_BYTES));
  name_key_init(c, msg, name);
  mem_store32(msg + OMSG1_WORD16, 0);
  objref_set_target(c, msg, target);
  obj_vcall<void>(c, target, OBJ_SLOT_RECEIVE, msg);
}

void tagpool_obj_on_release(GuestContext& c, u32 object) {
  tagpool_obj_notify(c, object, TPO_MSG_RELEASE);
  const s32 effect = s32(mem_load32(object + TPO_EFFECT));
  if (effect != 0) {
    handle_release(c, effect, 0);
    // Zeroing the handle keeps tagpool_obj_spin from using it and leaves the word clean for a next
    // life whose type has no spawn effect.
    mem_store32(object + TPO_EFFECT, 0);
  }
}
GUEST_FUNCTION(tagpool_obj_on_release, 0x15ec00)

void tagpool_obj_add_tag(GuestContext&, u32 object, u32 tag) {
  for (u32 i = 0; i < TPO_TAG_COUNT; ++i) {
    const u32 word = object + TPO_TAGS + 4 * i, held = mem_load32(word);
    if (held == tag) return;
    if (held == 0) {
      mem_store32(word, tag);
      return;
    }
  }
}
GUEST_FUNCTION(tagpool_obj_add_tag, 0x15eca0)

u32 tagpool_obj_has_tag(GuestContext&, u32 object, u32 tag) {
  for (u32 i = 0; i < TPO_TAG_COUNT; ++i)
    if (mem_load32(object + TPO_TAGS + 4 * i) == tag) return 1;
  return 0;
}
GUEST_FUNCTION(tagpool_obj_has_tag, 0x15ecf0)

}  // namespace guest
