// The strike attachers: the anchor strike sends the target's anchor a strike message, plays the
// start sound and follows the strike with its effects for at most a second; the chain strike also
// strikes the nearest objects around the anchor, kept in the one chain table as a path with an
// effect from the anchor to each. Both share their record, update and release.
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_3/attachers.h"
#include "guest/startup/startup.h"
#include "guest/tables/tables.h"
#include "guest/world/world.h"
#include "runtime/host/diag.h"

namespace guest {
namespace {

constexpr u32 CHAIN_MOST = 8;

u32 chain_entry(u32 i) { return CHAIN_TABLE + CHAIN_ENTRY_BYTES * i; }
u32 chain_count() { return mem_load32(CHAIN_COUNT); }

// The point `along` units on the object's local y axis: row 3 + along x row 1 of its matrix.
void strk_point_on_y(u32 object, f32 along, u32 out) {
  const u32 m = object + ATC_OBJ_MATRIX;
  for (u32 k = 0; k < 16; k += 4)
    mem_storef(out + k, fpu_add(mem_loadf(m + 48 + k), fpu_mul(along, mem_loadf(m + 16 + k))));
}

void zero_vec(u32 v) {
  for (u32 k = 0; k < 16; k += 4) mem_store32(v + k, 0);
}

s32 strk_effect(GuestContext& c, u32 position, u32 zero, u32 owner) {
  return handle_create(c, 0, position, zero, mem_load32(owner + ATC_OBJ_WORLD_ITEM), 0, -1.0f);
}

void strk_send(GuestContext& c, u32 a, u32 receiver, bool direct) {
  if (const u32 strike = atc_strike_definition(c, s32(mem_load32(a + STRK_KIND))))
    atc_send_strike(c, a, receiver, strike, direct);
}

f32 dist2(u32 p, u32 q) {
  f32 sum = 0.0f;
  for (u32 k = 0; k < 12; k += 4) {
    const f32 d = fpu_sub(mem_loadf(q + k), mem_loadf(p + k));
    sum = fpu_add(sum, fpu_mul(d, d));
  }
  return sum;
}

// The objects around the anchor the target accepts, nearest first, then reordered into a path
// from the anchor; each gets an effect from the anchor and a strike.
void csa_chain(GuestContext& c, u32 a, u32 target, u32 anchor, u32 zero) {
  GuestFrame frame(c, OKS_SLOT_BYTES + 32);
  const u32 q = frame.at(0), pa = frame.at(OKS_SLOT_BYTES), pi = frame.at(OKS_SLOT_BYTES + 16);
  mem_store32(q + OKS_OWNER, anchor);
  mem_storef(q + OKS_RADIUS, CHAIN_RADIUS);
  mem_storef(q + OKS_HEIGHT, CHAIN_HEIGHT);
  mem_store32(q + OKS_ANGLE, ATC_FULL_TURN);
  u32 mask = 0xffffffff;
  if (target != 0) mask = registry_is_kind_of_36f088(c, target) != 0 ? CHAIN_MASK_PLAYER : CHAIN_MASK_OTHERS;
  mem_store32(q + OKS_MASK, mask);
  mem_store8(q + OKS_CENTRED, 0);
  pool384_collect_cylinder(c, ATC_BODY_POOL, q);
  mem_store32(CHAIN_COUNT, 0);
  const s32 hits = s32(mem_load32(q + OKS_COUNT));
  game_sort_by_distance(c, anchor + ATC_OBJ_POSITION, hits, q + OKS_OBJECTS, 0);
  const s32 limit = s32(mem_load32(a + STRK_CHAIN_LIMIT));
  for (s32 i = 0; i < hits && i < limit - 1; ++i) {
    const u32 o = mem_load32(q + OKS_OBJECTS + 4 * u32(i));
    // A limit the kind record did not set could exceed the table, which the pool's lists follow.
    if (o != anchor && chain_count() < CHAIN_ENTRIES &&
        obj_vcall<u32>(c, target, ATC_OBJ_SLOT_ACCEPT, o) != 0) {
      const u32 n = chain_count();
      mem_store32(chain_entry(n) + CHAIN_OBJECT, o);
      mem_store32(CHAIN_COUNT, n + 1);
    }
    guest_back_edge(c, 0x1984a0);
  }
  // The path: each next entry is the one nearest to the previous point (the earlier on a tie).
  u32 p = anchor + ATC_OBJ_POSITION;
  const u32 n = chain_count();
  for (u32 i = 0; i < n; ++i) {
    f32 d = dist2(p, mem_load32(chain_entry(i)) + ATC_OBJ_POSITION);
    for (u32 j = i + 1; j < n; ++j) {
      const u32 oj = mem_load32(chain_entry(j));
      const f32 dj = dist2(p, oj + ATC_OBJ_POSITION);
      if (dj < d) {
        mem_store32(chain_entry(j), mem_load32(chain_entry(i)));
        mem_store32(chain_entry(i), oj);
        d = dj;
      }
    }
    p = mem_load32(chain_entry(i)) + ATC_OBJ_POSITION;
    guest_back_edge(c, 0x1984a0);
  }
  atc_object_point(c, anchor, pa);
  for (u32 i = 0; i < n; ++i) {
    const u32 o = mem_load32(chain_entry(i) + CHAIN_OBJECT);
    const s32 h = strk_effect(c, pa, zero, anchor);
    atc_object_point(c, o, pi);
    const u32 x = handle_get_object(c, h);
    mem_store32(chain_entry(i) + CHAIN_EFFECT, x);
    if (x != 0) {
      effectobj_set_flag4(c, x, 1);
      obj_set_position(c, x, pa);
      obj_vcall<void>(c, x, ATC_OBJ_SLOT_REFRESH);
      effectobj_set_vector(c, x, pi);
    }
    strk_send(c, a, o, false);
    guest_back_edge(c, 0x1984a0);
  }
}

// The handle of the anchor's effect is cleared here even without an anchor: the slot may hold
// a handle of its previous occupant, which update and release would otherwise act on.
void strk_setup(GuestContext& c, u32 a, u32 target, u32 position, bool chain) {
  game_attacher_bind(c, a, target);
  GuestFrame frame(c, 32);
  const u32 p2 = frame.at(0), zero = frame.at(16);
  zero_vec(zero);
  strk_point_on_y(target, STRK_AHEAD, p2);
  const u32 anchor = obj_vcall<u32>(c, target, ATC_OBJ_SLOT_ANCHOR);
  if (anchor != 0) atc_object_point(c, anchor, p2);
  const s32 h1 = strk_effect(c, position, zero, target);
  mem_store32(a + STRK_HANDLE1, u32(h1));
  if (const u32 x = handle_get_object(c, h1)) {
    effectobj_set_flag4(c, x, 1);
    effectobj_set_vector(c, x, p2);
  }
  mem_store32(a + STRK_ANCHOR, 0);
  mem_store32(a + STRK_HANDLE3, 0);
  const s32 kind = s32(mem_load32(a + STRK_KIND));
  if (anchor != 0) {
    mem_store32(a + STRK_ANCHOR, anchor);
    mem_store32(a + STRK_HANDLE3, u32(strk_effect(c, p2, zero, anchor)));
    if (chain) {
      mem_store32(CHAIN_COUNT, 0);
      if (const u32 r = table_find(c, ATC_KIND_CATEGORY, kind)) {
        const s32 count = s32(mem_load32(r + ATKR_COUNT));
        mem_store32(a + STRK_CHAIN_LIMIT, u32(count < s32(CHAIN_MOST) ? count : s32(CHAIN_MOST)));
      }
    }
    strk_send(c, a, anchor, !chain);
    if (chain) csa_chain(c, a, target, anchor, zero);
  }
  if (const u32 r = table_find(c, ATC_KIND_CATEGORY, kind))
    game_sound_request(c, mem_load32(r + ATKR_BANK), mem_load32(r + ATKR_START_EVENT), position, 0, 0.0f, 0.0f,
                       0.0f);
  mem_storef(a + STRK_SECONDS, 0.0f);
  mem_store32(a + STRK_HANDLE2, 0);
}

void strk_update(GuestContext& c, u32 a, f32 dt, bool chain) {
  const f32 t = fpu_add(mem_loadf(a + STRK_SECONDS), dt);
  mem_storef(a + STRK_SECONDS, t);
  if (t > STRK_LIFETIME) {
    mem_store8(a + ATC_DONE, 1);
    return;
  }
  const u32 x1 = handle_get_object(c, s32(mem_load32(a + STRK_HANDLE1)));
  const u32 x2 = handle_get_object(c, s32(mem_load32(a + STRK_HANDLE2)));
  const u32 x3 = handle_get_object(c, s32(mem_load32(a + STRK_HANDLE3)));
  bool playing = false;
  for (u32 x : {x1, x2, x3}) {
    if (x != 0 && effectobj_has_particles(c, x) == 1) {
      playing = true;
      break;
    }
  }
  if (!playing) {
    mem_store8(a + ATC_DONE, 1);
    return;
  }
  GuestFrame frame(c, 48);
  const u32 p1 = frame.at(0), p2 = frame.at(16), pi = frame.at(32);
  zero_vec(p2);
  if (x1 != 0 || x3 != 0) {
    // The first beam starts at the target's first attachment object; a target without one has
    // no start for it: that beam stays where it is and the strike point keeps the target's height.
    const u32 target = mem_load32(a + ATC_TARGET);
    const u32 holder = mem_load32(target + ATC_OBJ_FIRST_ATTACHMENT);
    if (holder == 0) {
      static host::DiagLimit limit(8);
      if (limit.take())
        host::diag("[attacher] strike of %08x: its target has no attachment object to start the "
                   "beam from\n",
                   a);
    }
    strk_point_on_y(target, STRK_AHEAD, p2);
    if (holder != 0) {
      strk_point_on_y(holder, STRK_BEAM_LIFT, p1);
      mem_store32(p2 + 8, mem_load32(p1 + 8));
    }
    if (const u32 anchor = mem_load32(a + STRK_ANCHOR)) atc_object_point(c, anchor, p2);
    if (x1 != 0 && holder != 0) {
      obj_set_position(c, x1, p1);
      effectobj_set_vector(c, x1, p2);
    }
    if (x3 != 0) {
      obj_set_position(c, x3, p2);
      effectobj_set_vector(c, x3, p2);
    }
  }
  if (!chain) return;
  for (u32 i = 0; i < chain_count() && i < CHAIN_ENTRIES; ++i) {
    const u32 o = mem_load32(chain_entry(i) + CHAIN_OBJECT), x = mem_load32(chain_entry(i) + CHAIN_EFFECT);
    if (o == 0 || x == 0) continue;
    atc_object_point(c, o, pi);
    obj_set_position(c, x, p2);
    effectobj_set_vector(c, x, pi);
    guest_back_edge(c, 0x198da0);
  }
}

void strk_release(GuestContext& c, u32 a) {
  for (u32 at : {STRK_HANDLE1, STRK_HANDLE2, STRK_HANDLE3}) handle_release(c, s32(mem_load32(a + at)), 1);
}

}  // namespace

void asa_setup(GuestContext& c, u32 a, u32 target, u32 position) { strk_setup(c, a, target, position, false); }
GUEST_FUNCTION(asa_setup, 0x197da0)

void csa_setup(GuestContext& c, u32 a, u32 target, u32 position) { strk_setup(c, a, target, position, true); }
GUEST_FUNCTION(csa_setup, 0x1984a0)

void asa_release(GuestContext& c, u32 a) { strk_release(c, a); }
GUEST_FUNCTION(asa_release, 0x198100)

void csa_release(GuestContext& c, u32 a) {
  strk_release(c, a);
  for (u32 i = 0; i < chain_count() && i < CHAIN_ENTRIES; ++i)
    if (const u32 x = mem_load32(chain_entry(i) + CHAIN_EFFECT)) effectobj_stop(c, x);
}
GUEST_FUNCTION(csa_release, 0x198d00)

// Exactly one second still runs.
void asa_update(GuestContext& c, u32 a, f32 dt) { strk_update(c, a, dt, false); }
GUEST_FUNCTION(asa_update, 0x198150)

void csa_update(GuestContext& c, u32 a, f32 dt) { strk_update(c, a, dt, true); }
GUEST_FUNCTION(csa_update, 0x198da0)

void asa_forget(GuestContext&, u32 a, u32 object) {
  if (mem_load32(a + STRK_ANCHOR) != object) return;
  mem_store32(a + STRK_ANCHOR, 0);
  mem_store8(a + ATC_DONE, 1);
}
GUEST_FUNCTION(asa_forget, 0x198430)

// Every entry of the table, not only those in use; the attacher keeps running.
void csa_forget(GuestContext& c, u32 a, u32 object) {
  for (u32 i = 0; i < CHAIN_ENTRIES; ++i) {
    if (mem_load32(chain_entry(i) + CHAIN_OBJECT) != object) continue;
    mem_store32(chain_entry(i) + CHAIN_OBJECT, 0);
    if (const u32 x = mem_load32(chain_entry(i) + CHAIN_EFFECT)) effectobj_stop(c, x);
  }
  if (mem_load32(a + STRK_ANCHOR) == object) mem_store32(a + STRK_ANCHOR, 0);
}
GUEST_FUNCTION(csa_forget, 0x199190)

}  // namespace guest
