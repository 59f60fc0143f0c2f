// The pick-up object the tagged pool lends out: its set-up from a type placed at a spawner, its
// pooled collision parts, drawing with its spin and lights, messages, the claims registered
// objects hold on it, and its per-frame collection: expiry, touch, attraction and the effects it
// applies to the collector.
#include "guest/draw_methods/draw_items.h"
#include "guest/large_object/lobj_actions.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/render_lists/render_lists.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/small_systems/cue_module.h"
#include "guest/small_systems/spawn_pool.h"
#include "guest/sound/sound.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/tables/tables.h"
#include "guest/world/world.h"

#include <algorithm>
#include <cmath>

namespace guest {

namespace {

// Signed division truncated toward zero as the guest's; INT_MIN / -1 wraps (the divisor is
// never 0 here).
s32 div_trunc(s32 a, s32 b) { return b == -1 ? s32(0u - u32(a)) : a / b; }

// Copies whole words as raw bits; a byte count that is not a multiple of 4 is rounded up.
void copy_words(u32 to, u32 from, u32 bytes) {
  for (u32 w = 0; w < bytes; w += 4) mem_store32(to + w, mem_load32(from + w));
}

// The lights a selection record keeps: count at +0, light pointers from +12.
constexpr u32 LSEL_COUNT = 0, LSEL_LIGHTS = 12, LSEL_BYTES = 36, LSEL_KEEP = 3;
// SoundRequest fields.
constexpr u32 SREQ_POSITION = 0, SREQ_WORD16 = 16, SREQ_BANK = 28, SREQ_EVENT = 32,
              SREQ_FLAG = 36, SREQ_BYTES = 48;
// Fade task payload.
constexpr u32 TFADE_ELAPSED = 20, TFADE_DURATION = 24, TFADE_WORD28 = 28, TFADE_FROM = 32,
              TFADE_TO = 36, TFADE_FLAG = 40;

}  // namespace

// Runs once per object at start-up, not per spawn. Whatever must be fresh for each life belongs in
// tagpool_obj_init.
u32 tagpool_obj_ctor(GuestContext& c, u32 object) {
  obj_constructor(c, object);
  mem_store32(object + GOBJ_VTABLE, TPO_VTABLE);
  draw_item_init(c, object + TPO_ITEM);
  mem_store32(object + GOBJ_DESCRIPTOR, TPO_CLASS);
  mem_store8(object + TPO_HAS_RESOURCE, 0);
  mem_store32(object + TPO_EFFECT, 0);
  mem_store8(object + TPO_RELEASE, 0);
  mem_store32(object + TPO_SPAWNER_WORD, 0);
  mem_storef(object + TPO_SPIN, 0.0f);
  mem_store32(object + TPO_ELEMENT, 0);
  mem_store32(object + TPO_VOLUME, 0);
  return object;
}
GUEST_FUNCTION(tagpool_obj_ctor, 0x15e6e0)

void tagpool_obj_init(GuestContext& c, u32 object, u32 spawner, s32 t1, s32 t2) {
  obj_set_matrix(c, object, spawner + GOBJ_MATRIX);
  obj_vcall<void>(c, object, GOBJ_SLOT_REFRESH);
  const u32 entry = game_keytable_find(c, TPO_KEYTABLE_SLOT, TPO_KEYTABLE_KEY, t1);
  // Cleared first so that a type without a resource does not inherit the bounds of the object's
  // last type.
  for (u32 w = 0; w < 16; w += 4) mem_store32(object + TPO_CENTRE + w, 0);
  mem_storef(object + TPO_RADIUS, 0.0f);
  mem_store8(object + TPO_HAS_RESOURCE, 0);
  // Data that is no draw resource the run-time prepared is no resource: the object has none.
  const u32 r = table16_find(c, entry, TPO_RESOURCE_KEY);
  if (const u32 resource = draw_res_held(r); resource != 0) {
    mem_store8(object + TPO_HAS_RESOURCE, 1);
    draw_item_set_resource(c, object + TPO_ITEM, resource);
    draw_res_bounds(c, mem_load32(object + TPO_ITEM_RESOURCE), object + TPO_CENTRE,
                    object + TPO_HALF, object + TPO_RADIUS);
  }
  // The property is passed on before the ground sample and the spawn effect below, which read it
  // from this object rather than from the spawner.
  obj_vcall<void>(c, object, GOBJ_SLOT_SET_PROPERTY,
                   mem_load32(spawner + GOBJ_PROPERTY));

  // Ground colour: the spawner's colour component, else a sample of the ground below it.
  {
    GuestFrame frame(c, CQ_BYTES + 32);
    const u32 colour = frame.at(CQ_BYTES), point = frame.at(CQ_BYTES + 16);
    const u32 comp = obj_find_component(c, spawner, TPO_COLOUR_COMPONENT);
    if (comp != 0) {
      copy_words(colour, comp + TPO_COMPONENT_COLOUR, 16);
    } else {
      const u32 q = frame.at(0);
      for (u32 w = 0; w < CQ_BYTES; w += 4) mem_store32(q + w, 0);
      const f32 x = mem_loadf(spawner + GOBJ_POSITION), y = mem_loadf(spawner + GOBJ_POSITION + 4);
      // The segment starts 1 above the spawner, so ground level with it is still crossed, and runs
      // 50 down: from z = 10 it goes from 11 to -39.
      const f32 z = fpu_add(mem_loadf(spawner + GOBJ_POSITION + 8), 1.0f);
      copy_words(q + CQ_START, spawner + GOBJ_POSITION, 16);
      mem_storef(q + CQ_START + 8, z);
      copy_words(q + CQ_END, q + CQ_START, 16);
      mem_storef(q + CQ_END + 8, fpu_add(z, -50.0f));
      mem_storef(q + CQ_DIR, 0.0f);
      mem_storef(q + CQ_DIR + 4, 0.0f);
      mem_storef(q + CQ_DIR + 8, -50.0f);
      mem_storef(q + CQ_DIR + 12, 0.0f);
      mem_store32(q + CQ_EXCLUDE_A, 0);
      mem_store32(q + CQ_EXCLUDE_B, 0);
      mem_store32(q + CQ_BODY_EXCLUDE, 0);
      mem_store32(q + CQ_TRI_EXCLUDE, 160);
      mem_store32(q + CQ_TRI_INCLUDE, u32(-1));
      coll_query_segment(c, q);
      // White stands if the segment hits nothing. It is written after the query and before the hit
      // colour is looked up.
      mem_storef(colour, 1.0f);
      mem_storef(colour + 4, 1.0f);
      mem_storef(colour + 8, 1.0f);
      mem_storef(colour + 12, 0.0f);
      if (mem_load32(q + CQ_HIT) != 0) {
        // The hit lies at a fraction t of the segment: with a start of z = 11 and t = 0.2 the
        // point is at z = 1. x and y do not change, as the direction is straight down.
        const f32 t = mem_loadf(q + CQ_T);
        mem_storef(point, fpu_add(x, fpu_mul(t, 0.0f)));
        mem_storef(point + 4, fpu_add(y, fpu_mul(t, 0.0f)));
        mem_storef(point + 8, fpu_add(z, fpu_mul(t, -50.0f)));
        coll_hit_color(c, mem_load32(q + CQ_TRI), point, 0, colour,
                       s32(mem_load32(object + GOBJ_PROPERTY)));
      }
    }
    copy_words(object + TPO_COLOUR, colour, 16);
  }

  const u32 def = table_find(c, TPO_DEF_CATEGORY, t2);
  mem_store32(object + TPO_DEF, def);
  // A missing definition is only logged and the object is still spawned. Other methods test for 0:
  // tagpool_obj_update stops early, so such an object neither expires nor is collected, and leaves
  // through a release request or recycling.
  if (def == 0) log_printf(c, TPO_FMT_NO_DEF);
  // A task word left from the last life would make tagpool_obj_start_fade refuse to start a new
  // fade.
  mem_store32(object + TPO_FADE_TASK, 0);
  mem_storef(object + TPO_AGE, 0.0f);
  mem_storef(object + TPO_SPEED, 0.0f);
  mem_store32(object + TPO_SPAWNER_WORD, 0);
  // The kind is checked before LARGE_WORD212 is read, since only objects of that class are known
  // to have the field.
  if (obj_is_kind_of(c, spawner, CLASS_LOBJ)) {
    const u32 word = mem_load32(spawner + LARGE_WORD212);
    mem_store32(object + TPO_SPAWNER_WORD, word);
    if (word != 0)
      obj_vcall<void>(c, object, TPO_SLOT_SPAWNER_WORD, word);
  }
  // With no spawn effect the handle word is not written; it is already 0 from the constructor or
  // from tagpool_obj_on_release.
  if (def != 0 && s32(mem_load32(def + TPD_SPAWN_EFFECT)) > 0) {
    mem_store32(object + TPO_EFFECT,
                u32(handle_create(c, s32(mem_load32(def + TPD_SPAWN_EFFECT)),
                                  object + GOBJ_POSITION, object + GOBJ_VECTOR2,
                                  mem_load32(object + GOBJ_PROPERTY), 0, -1.0f)));
  }
  // Clears each word from the tags up to and including the lifetime, so that seekers which tagged
  // the object in its last life can find it again.
  for (u32 w = TPO_TAGS; w <= TPO_LIFETIME; w += 4) mem_store32(object + w, 0);
  mem_store8(object + TPO_LIFETIME_SET, 0);
  // A recycled object can still carry the request that ended its last life; left set, the next
  // tagpool_update would take it straight back.
  mem_store8(object + TPO_RELEASE, 0);
}
GUEST_FUNCTION(tagpool_obj_init, 0x15e920)

void tagpool_obj_fit_volume(GuestContext& c, u32 object, u32 matrix) {
  const u32 volume = mem_load32(object + TPO_VOLUME);
  if (volume == 0) return;
  mem_store32(volume + VOL_LINK, mem_load32(object + GOBJ_PROPERTY));
  volume_set_local_box(c, volume, matrix);
}
GUEST_FUNCTION(tagpool_obj_fit_volume, 0x15e750)

// An empty pool leaves the word 0 and nothing is set up (the game would set up and attach an
// element at guest address 0).
void tagpool_obj_attach_parts(GuestContext& c, u32 object) {
  const u32 element = pool188_take(c, POOL_ELEMENTS_188);
  mem_store32(object + TPO_ELEMENT, element);
  if (element != 0) {
    obj_set_vec3_at(c, element, 3, TPO_ELEMENT_VEC3);
    obj_set_vec3_at(c, element, 6, TPO_ELEMENT_VEC6);
    pool188_attach(c, POOL_ELEMENTS_188, element, object, 0);
  }
  // The sphere comes from the resource's bounds, so an object without a resource gets the element
  // but no volume.
  if (mem_load8(object + TPO_HAS_RESOURCE) == 0) return;
  const u32 volume = pool272_take(c, POOL_VOLUMES_272);
  mem_store32(object + TPO_VOLUME, volume);
  if (volume == 0) return;
  volume_set_sphere(c, volume, object + TPO_CENTRE, mem_loadf(object + TPO_RADIUS));
  volume_set_local_box(c, volume, object + GOBJ_MATRIX);
  mem_store32(volume + VOL_LINK, mem_load32(object + GOBJ_PROPERTY));
  copy_words(volume + VOL_WORDS84, TPO_VOLUME_WORDS84, 12);
  copy_words(volume + VOL_WORDS96, TPO_VOLUME_WORDS96, 12);
  pool272_attach(c, POOL_VOLUMES_272, volume, object, 0);
  // The volume starts with the ground colour; tagpool_obj_draw then takes the draw colour from the
  // volume, not from the object's own copy.
  rec_comp2_set_vec(c, volume + VOL_COLOUR, object + TPO_COLOUR);
}
GUEST_FUNCTION(tagpool_obj_attach_parts, 0x15e780)

void tagpool_obj_detach_parts(GuestContext& c, u32 object) {
  pooled_parts_release(c, object, TPO_ELEMENT, TPO_VOLUME);
}
GUEST_FUNCTION(tagpool_obj_detach_parts, 0x15e8b0)

// An object without a volume keeps its draw colour and fade factor (the game would read them
// from a volume at guest address 0).
void tagpool_obj_draw(GuestContext& c, u32 object, u32 render_type, u32 flags) {
  GuestFrame frame(c, 64);
  const u32 m = frame.at(0);
  mat4_identity(c, m);
  mat4_prerotate_z(c, m, mem_loadf(object + TPO_SPIN));
  // Only 12 bytes are copied, so the fourth component of the translation row keeps the identity's
  // 1.
  copy_words(m + 48, object + GOBJ_POSITION, 12);
  obj_set_matrix(c, object, m);
  const u32 volume = mem_load32(object + TPO_VOLUME);
  if (volume != 0) {
    copy_words(object + TPO_ITEM_COLOUR, volume + VOL_COLOUR, 12);
    mem_storef(object + TPO_ITEM_COLOUR + 12, 1.0f);
    // The two scales multiply: 0.5 and 0.5 give a fade factor of 0.25.
    mem_storef(object + TPO_ITEM_FADE,
               fpu_mul(mem_loadf(volume + VOL_SCALE_A), mem_loadf(volume + VOL_SCALE_B)));
  }
  draw_item_submit(c, object + TPO_ITEM, render_type, object + GOBJ_MATRIX,
                   mem_load32(object + TPO_LIGHTS), flags, object + GOBJ_POSITION, 0);
}
GUEST_FUNCTION(tagpool_obj_draw, 0x15ed20)

u32 nearest_lights_mask(GuestContext& c, u32 position, u32 list, u32 loop_head) {
  GuestFrame frame(c, 48);
  const u32 sel = frame.at(0);
  lightset_init(c, sel);
  for (u32 node = mem_load32(list); node != 0; node = mem_load32(node)) {
    lightset_add_nearest(c, sel, position, mem_load32(node + 4), LSEL_KEEP);
    guest_back_edge(c, loop_head);
  }
  u32 mask = 0;
  const u32 count = mem_load32(sel + LSEL_COUNT);
  // The loop is bounded by LSEL_KEEP as well as by the count, so it cannot read pointers past the
  // record. The & 31 keeps the shift in range, so numbers 3 and 35 share a bit.
  for (u32 i = 0; i < count && i < LSEL_KEEP; ++i)
    mask |= 1u << (mem_load32(mem_load32(sel + LSEL_LIGHTS + 4 * i)) & 31);
  static_assert(LSEL_BYTES <= 48);
  return mask;
}

// The mask is kept on the object and used by each tagpool_obj_draw until the next selection.
void tagpool_obj_select_lights(GuestContext& c, u32 object, u32 list) {
  mem_store32(object + TPO_LIGHTS, nearest_lights_mask(c, object + GOBJ_POSITION, list, 0x15ede0));
}
GUEST_FUNCTION(tagpool_obj_select_lights, 0x15ede0)

void tagpool_obj_spin(GuestContext& c, u32 object, f32 dt) {
  mem_storef(object + TPO_SPIN, fpu_add(mem_loadf(object + TPO_SPIN), dt));
  const s32 handle = s32(mem_load32(object + TPO_EFFECT));
  if (handle == 0) return;
  const u32 effect = handle_get_object(c, handle);
  // A handle can be nonzero and still yield no object, so the result is tested as well.
  if (effect == 0) return;
  obj_set_matrix(c, effect, object + GOBJ_MATRIX);
  obj_vcall<void>(c, effect, EOBJ_SLOT_SET_LINK,
                   mem_load32(object + GOBJ_PROPERTY));
}
GUEST_FUNCTION(tagpool_obj_spin, 0x15ee90)

u32 tagpool_obj_on_message(GuestContext& c, u32 object, u32 message) {
  if (s16(mem_load16(message + OBJMSG_KIND)) == TPO_MESSAGE_KIND_NAMED) {
    const u32 name = msg_vcall<u32>(c, message, TPO_MSG_SLOT_NAME);
    // Only the flag is set. The release waits for the next tagpool_update, so the object is not
    // unlinked while it is still handling the message. Every message gets the answer 1, known or
    // not.
    if (msg_name_is(c, name, TPO_MSG_GO)) mem_store8(object + TPO_RELEASE, 1);
  }
  return 1;
}
GUEST_FUNCTION(tagpool_obj_on_message, 0x15f820)

void tagpool_obj_drop_claims(GuestContext& c, u32 object) {
  for (s32 key = 0; key < registry_global_a(c); ++key) {
    guest_back_edge(c, 0x15f890);
    const u32 p = registry_object_by_key(c, key);
    if (p == 0 || lobj_get_word2336(c, p) != object) continue;
    const u32 state = mem_load32(p + LARGE_STATE);
    // The state is called only if it exists and flag bit 0x02 is set, and while the claim still
    // stands. The claim itself is cleared in either case.
    if ((mem_load8(p + LARGE_FLAGS489) & 0x02) != 0 && state != 0) {
      const u32 word = mem_load32(mem_load32(mem_load32(state + 4) + 16));
      cxx_vcall<void>(c, state, LSTATE_SLOT_A, word);
      cxx_vcall<void>(c, state, LSTATE_SLOT_B, 0u);
    }
    lobj_set_word2336(c, p, 0u);
  }
}
GUEST_FUNCTION(tagpool_obj_drop_claims, 0x15f890)

// ---- collection ----

void tagpool_obj_update(GuestContext& c, u32 object, f32 dt) {
  mem_storef(object + TPO_AGE, fpu_add(mem_loadf(object + TPO_AGE), dt));
  const u32 def = mem_load32(object + TPO_DEF);
  if (def == 0) return;
  const f32 age = mem_loadf(object + TPO_AGE);
  const f32 life = mem_load8(object + TPO_LIFETIME_SET) != 0 ? mem_loadf(object + TPO_LIFETIME)
                                                             : mem_loadf(def + TPD_LIFETIME);
  // A lifetime of -1 or less never expires; one of 0 expires at the first update. The object's own
  // lifetime, once set, replaces the definition's.
  if (life > -1.0f && life <= age) {
    // The running fade marks the expiry as already handled, so the message is not repeated on
    // later updates.
    if (mem_load32(object + TPO_FADE_TASK) == 0) {
      tagpool_obj_notify(c, object, TPO_MSG_EXPIRY);
      tagpool_obj_start_fade(c, object);
    }
    return;
  }
  GuestFrame frame(c, 16);
  copy_words(frame.at(0), object + GOBJ_POSITION, 16);
  const u32 x = registry_nearest_object(c, frame.at(0));
  if (x == 0 || mem_load32(x + LARGE_DEF) == 0) return;

  const u32 m = object + GOBJ_MATRIX, centre = object + TPO_CENTRE;
  f32 v[3];
  // Turns the local centre into world space, as position plus centre times the three matrix rows,
  // then makes it relative to the collector's position.
  for (u32 i = 0; i < 3; ++i) {
    f32 ci = mem_loadf(m + 48 + 4 * i);
    ci = fpu_add(ci, fpu_mul(mem_loadf(centre), mem_loadf(m + 4 * i)));
    ci = fpu_add(ci, fpu_mul(mem_loadf(centre + 4), mem_loadf(m + 16 + 4 * i)));
    ci = fpu_add(ci, fpu_mul(mem_loadf(centre + 8), mem_loadf(m + 32 + 4 * i)));
    v[i] = fpu_sub(ci, mem_loadf(x + GOBJ_POSITION + 4 * i));
  }
  const f32 h = mem_loadf(mem_load32(x + LARGE_DEF) + LARGE_DEF_HEIGHT);
  const f32 vd = std::fabs(fpu_sub(v[2], h));
  const f32 dist = fpu_sqrt(fpu_add(fpu_mul(v[0], v[0]), fpu_mul(v[1], v[1])));

  const f32 speed = mem_loadf(object + TPO_SPEED);
  // The distance the object can travel in this update widens the touch range. With h = 1, r = 0.5
  // and step = 1 it is collected when dist is below 1.5 and vd below 2.5.
  const f32 r = mem_loadf(def + TPD_TOUCH), step = fpu_mul(dt, speed);
  // The apply call stands last because it changes the collector; it must run only once both
  // distances match. If it returns 0 the collector had no use for the object, which stays.
  if (fpu_add(fpu_add(h, r), step) > vd && fpu_add(r, step) > dist &&
      tagpool_obj_apply(c, object, x, 0) != 0) {
    tagpool_obj_notify(c, object, TPO_MSG_COLLECT);
    // A fade already running is detached first, because tagpool_obj_start_fade does nothing while
    // the task word is set.
    const u32 task = mem_load32(object + TPO_FADE_TASK);
    if (task != 0) {
      rec_task_detach(c, task);
      mem_store32(object + TPO_FADE_TASK, 0);
    }
    tagpool_obj_start_fade(c, object);
    mem_store8(object + TPO_RELEASE, 1);
  }

  bool moved = false;
  const f32 w = mem_loadf(def + TPD_ATTRACT);
  // The test-only call changes nothing and merely asks whether the collector could use the object,
  // so it is not drawn to one that gains nothing.
  if (mem_load8(object + TPO_RELEASE) == 0 && w > 0.0f && fpu_add(w, h) > vd && dist < w &&
      tagpool_obj_apply(c, object, x, 1) != 0) {
    f32 d[3], sq = 0.0f;
    for (u32 i = 0; i < 3; ++i) {
      d[i] = fpu_sub(mem_loadf(x + GOBJ_POSITION + 4 * i), mem_loadf(object + GOBJ_POSITION + 4 * i));
      sq = fpu_add(sq, fpu_mul(d[i], d[i]));
    }
    // Normalises the direction, so the object moves by exactly step towards the collector's
    // position.
    const f32 inv = fpu_div(1.0f, fpu_sqrt(sq));
    GuestFrame to(c, 16);
    for (u32 i = 0; i < 3; ++i)
      mem_storef(to.at(4 * i), fpu_add(mem_loadf(object + GOBJ_POSITION + 4 * i),
                                       fpu_mul(fpu_mul(d[i], inv), step)));
    mem_store32(to.at(12), mem_load32(object + GOBJ_POSITION + 12));
    obj_set_position(c, object, to.at(0));
    // Speed grows by TPO_TOP_SPEED per unit of time, up to that same value. With dt = 0.5 the
    // first update moves by nothing, the second at half speed and the third at full speed.
    mem_storef(object + TPO_SPEED,
               std::min(fpu_add(speed, fpu_mul(TPO_TOP_SPEED, dt)), TPO_TOP_SPEED));
    moved = true;
  }
  if (moved && s32(mem_load32(def + TPD_HEALTH_LIMIT)) < 100 &&
      registry_active_by_object(c, x) == 0) {
    const s32 max = s32(mem_load32(x + LARGE_HEALTH_MAX));
    // A collector with a maximum of 0 counts as fully healthy, which also avoids a division by 0.
    // With a limit of 50, health 120 of 200 gives 60 and stops the attraction, while 101 of 200
    // truncates to 50 and does not.
    const s32 pct = max == 0 ? 100 : div_trunc(s32(mem_load32(x + LARGE_HEALTH)) * 100, max);
    if (s32(mem_load32(def + TPD_HEALTH_LIMIT)) < pct) moved = false;
  }
  // The position may already have been set above, but with the speed back at 0 the next step is 0,
  // so an object over the health limit does not travel.
  if (!moved) mem_storef(object + TPO_SPEED, 0.0f);
}
GUEST_FUNCTION(tagpool_obj_update, 0x15ef10)

u32 tagpool_obj_apply(GuestContext& c, u32 object, u32 x, u32 test_only) {
  const u32 def = mem_load32(object + TPO_DEF);
  if (def == 0) return 0;
  bool applied = false;

  const s32 p = s32(mem_load32(def + TPD_HEAL));
  const s32 health = s32(mem_load32(x + LARGE_HEALTH)), max = s32(mem_load32(x + LARGE_HEALTH_MAX));
  if (p != 0 && health < max) {
    if (test_only != 0) return 1;
    obj_vcall<void>(c, x, LARGE_SLOT_HEAL, object,
                     u32(div_trunc(max * p, 100)));
    applied = true;
  }
  const s32 q = s32(mem_load32(def + TPD_LEVEL));
  if (q != 0) {
    if (test_only != 0) return 1;
    // The level gain goes to the objects under keys 0 and 1, whichever of them exist, and not just
    // to the collector. It counts as applied even if neither exists.
    for (s32 key = 0; key < 2; ++key) {
      const u32 holder = registry_object_by_key(c, key);
      if (holder != 0) lobj_level_add(c, holder + LARGE_LEVEL, fpu_cvt_s(q));
    }
    applied = true;
  }
  const s32 amount = s32(mem_load32(def + TPD_AMOUNT));
  const s32 held = s32(mem_load32(x + LARGE_AMOUNT)), cap = s32(mem_load32(x + LARGE_AMOUNT_MAX));
  if (amount != 0 && held < cap) {
    if (test_only != 0) return 1;
    // The sum is capped: 90 held plus 25 with a cap of 100 gives 100, and the surplus is lost.
    mem_store32(x + LARGE_AMOUNT, u32(std::min(held + amount, cap)));
    applied = true;
  }
  const s32 n = s32(mem_load32(def + TPD_EMIT_COUNT));
  if (n != 0) {
    if (test_only != 0) return 1;
    spawnpool_emit(c, object, x, n, mem_load32(def + TPD_EMIT_PARAMS), mem_load32(def + TPD_EMIT_PARAMS + 4),
                   mem_load32(def + TPD_EMIT_PARAMS + 8), fpu_mul(5.0f, fpu_cvt_s(n)));
    applied = true;
  }
  const u32 record = table_find_13_by_name(c, def + TPD_RECORD_NAME);
  if (record != 0) {
    if (test_only != 0) return 1;
    const s32 k = s32(mem_load32(record + TABLE13_OWNER_KEY));
    // A negative owner key gives the record to the collector; otherwise it goes to the object
    // registered under that key. If that object is absent the pick-up is still used up.
    const u32 receiver = k < 0 ? x : registry_object_by_key(c, k);
    if (receiver != 0)
      obj_vcall<void>(c, receiver, LARGE_SLOT_RECORD, record);
    applied = true;
  }
  if (!applied) return 0;

  const s32 collect = s32(mem_load32(def + TPD_COLLECT_EFFECT));
  if (collect != 0) {
    const s32 handle = handle_create(c, collect, x + GOBJ_POSITION, x + GOBJ_VECTOR2,
                                     mem_load32(x + GOBJ_PROPERTY), 1, -1.0f);
    const u32 effect = handle_get_object(c, handle);
    if (effect != 0) {
      // The helpers must exist before the transform helper's address is read from the effect
      // below.
      obj_ensure_helpers(c, effect);
      GuestFrame frame(c, 64);
      mat4_identity(c, frame.at(0));
      const u32 helper = mem_load32(effect + GOBJ_XFORM_HELPER);
      cxx_vcall<void>(c, helper, 20, frame.at(0));
      obj_vcall<void>(c, effect, 24, x);
    }
  }
  const s32 bank = s32(mem_load32(def + TPD_BANK)), event = s32(mem_load32(def + TPD_EVENT));
  // Both numbers must be positive, so a 0 in either means no sound.
  if (bank > 0 && event > 0) {
    GuestFrame frame(c, SREQ_BYTES);
    const u32 req = frame.at(0);
    copy_words(req + SREQ_POSITION, object + GOBJ_POSITION, 16);
    mem_store32(req + SREQ_WORD16, 0);
    mem_storef(req + SR_VOLUME_L, 0.0f);  // 0 dB, for an event that is not positional
    mem_storef(req + SR_VOLUME_R, 0.0f);
    mem_store32(req + SREQ_BANK, u32(bank));
    mem_store32(req + SREQ_EVENT, u32(event));
    mem_store8(req + SREQ_FLAG, 1);
    sound_play(c, req);
  }
  const s32 cue = s32(mem_load32(def + TPD_CUE));
  // Unlike the sound numbers, 0 is a valid cue here; a negative value means none.
  if (cue >= 0) cue_request(c, x, cue);
  return 1;
}
GUEST_FUNCTION(tagpool_obj_apply, 0x15f390)

void tagpool_obj_start_fade(GuestContext& c, u32 object) {
  if (mem_load32(object + TPO_FADE_TASK) != 0) return;
  const u32 node = rec_task_alloc(c, TPO_FADE_TASK_BYTES);
  if (node == 0) return;
  mem_store16(node + TASK_KIND, 2);
  // Clears the remove bit and sets the in-use bit, leaving the other flag bits as they were.
  mem_store8(node + TASK_FLAGS,
             u8((mem_load8(node + TASK_FLAGS) & ~startup::TASK_REMOVE) | TASK_IN_USE));
  mem_store32(node + TASK_NEXT, 0);
  mem_store32(node + startup::TASK_PENDING, 0);
  mem_store32(node + TASK_OWNER, 0);
  mem_store32(node + startup::TASK_VTABLE, TPO_FADE_TASK_TABLE);
  mem_store8(node + TFADE_FLAG, 1);
  mem_store32(node + TFADE_WORD28, 0);
  mem_store32(object + TPO_FADE_TASK, node);
  mem_storef(node + TFADE_FROM, 1.0f);
  mem_storef(node + TFADE_TO, 0.0f);
  const u32 def = mem_load32(object + TPO_DEF);
  // The fade runs from 1 down to 0 over the definition's time, or over 1 when there is no
  // definition.
  mem_storef(node + TFADE_DURATION, def != 0 ? mem_loadf(def + TPD_FADE) : 1.0f);
  // Zeroes the elapsed time at offset 20; the assertion below ties the field to that offset.
  shared_store_zero_at20(c, node);
  static_assert(TFADE_ELAPSED == 20);
  // Attached only once all its fields are filled in, so the task is complete before anything can
  // run it.
  rec_task_attach(c, node, object);
  // The handle word is left as it is; tagpool_obj_on_release is what sets it to 0.
  handle_release(c, s32(mem_load32(object + TPO_EFFECT)), 1);
}
GUEST_FUNCTION(tagpool_obj_start_fade, 0x15f6f0)

}  // namespace guest
