// The status attachers: the pair status gives the two registered objects a timed status (flag
// bits by kind, a lowered damage factor) for seven seconds and undoes it at release; the aura
// keeps an effect on its target and strikes every object standing in a cylinder at its feet,
// every frame, until it is released from outside.
#include "guest/large_object/large_object.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_3/attachers.h"
#include "guest/startup/startup.h"
#include "guest/tables/tables.h"
#include "guest/world/world.h"

namespace guest {
namespace {

constexpr s32 PAIR_KIND_ONE_BIT = 27, PAIR_KIND_TWO_BITS = 28;
constexpr u32 PAIR_KEYS = 2;

void pair_flags(GuestContext& c, u32 a, u32 object) {
  const s32 kind = cxx_vcall<s32>(c, a, ATC_SLOT_KIND);
  u8 flags = mem_load8(object + ATC_OBJ_FLAGS492);
  if (kind == PAIR_KIND_ONE_BIT || kind == PAIR_KIND_TWO_BITS) flags |= PAIR_BIT4;
  if (kind == PAIR_KIND_TWO_BITS) flags |= PAIR_BIT5;
  mem_store8(object + ATC_OBJ_FLAGS492, flags);
}

void pair_clear(u32 object) {
  mem_store8(object + ATC_OBJ_FLAGS492, u8(mem_load8(object + ATC_OBJ_FLAGS492) & ~(PAIR_BIT4 | PAIR_BIT5)));
}

void pair_factor(u32 object, f32 delta) {
  mem_storef(object + ATC_OBJ_DAMAGE_FACTOR, fpu_add(mem_loadf(object + ATC_OBJ_DAMAGE_FACTOR), delta));
}

}  // namespace

// ---- pair status ----

void psa_setup(GuestContext& c, u32 a, u32 target, u32 position) {
  game_attacher_bind(c, a, target);
  mem_storef(a + PAIR_SECONDS, 0.0f);
  const u32 r = table_find(c, ATC_KIND_CATEGORY, s32(mem_load32(a + PAIR_KIND)));
  if (r != 0 && mem_load32(r + ATKR_START_EVENT) != 0)
    game_sound_request(c, mem_load32(r + ATKR_BANK), mem_load32(r + ATKR_START_EVENT), position, 0, 0.0f, 0.0f,
                       0.0f);
  for (u32 k = 0; k < PAIR_KEYS; ++k) {
    const u32 o = registry_object_by_key(c, s32(k));
    if (o == 0) continue;
    pair_flags(c, a, o);
    lobj_effect_and_sound(c, o, 0u, 0u, 0u, PAIR_LIFETIME);
    mem_store32(a + PAIR_OBJECTS + 4 * k, o);
    pair_factor(o, -PAIR_FACTOR_DROP);
  }
}
GUEST_FUNCTION(psa_setup, 0x199a70)

// Both bits go, whatever the kind; the factor comes back once per word.
void psa_release(GuestContext& c, u32 a) {
  for (u32 i = 0; i < PAIR_SLOTS; ++i) {
    if (const u32 o = mem_load32(a + PAIR_OBJECTS + 4 * i)) {
      pair_factor(o, PAIR_FACTOR_DROP);
      pair_clear(o);
      mem_store32(a + PAIR_OBJECTS + 4 * i, 0);
    }
    if (const u32 h = mem_load32(a + PAIR_HANDLES + 4 * i)) {
      handle_release(c, s32(h), 1);
      mem_store32(a + PAIR_HANDLES + 4 * i, 0);
    }
  }
}
GUEST_FUNCTION(psa_release, 0x199c20)

// The status is asserted again every frame; exactly seven seconds still runs.
void psa_update(GuestContext& c, u32 a, f32 dt) {
  const f32 t = fpu_add(mem_loadf(a + PAIR_SECONDS), dt);
  mem_storef(a + PAIR_SECONDS, t);
  if (t > PAIR_LIFETIME) {
    mem_store8(a + ATC_DONE, 1);
    return;
  }
  for (u32 i = 0; i < PAIR_SLOTS; ++i)
    if (const u32 o = mem_load32(a + PAIR_OBJECTS + 4 * i)) pair_flags(c, a, o);
}
GUEST_FUNCTION(psa_update, 0x199ce0)

// The object leaving keeps its lowered factor.
void psa_forget(GuestContext&, u32 a, u32 object) {
  for (u32 i = 0; i < PAIR_SLOTS; ++i) {
    if (mem_load32(a + PAIR_OBJECTS + 4 * i) != object) continue;
    pair_clear(object);
    mem_store32(a + PAIR_OBJECTS + 4 * i, 0);
  }
}
GUEST_FUNCTION(psa_forget, 0x199e10)

// ---- aura ----

// Without a kind record the attacher shows nothing and strikes nothing.
void aua_setup(GuestContext& c, u32 a, u32 target, u32 position, u32, u32 point) {
  game_attacher_bind(c, a, target);
  mem_store32(a + AURA_HANDLE, 0);
  mem_store32(a + AURA_STRIKE, 0);
  const u32 r = table_find(c, ATC_KIND_CATEGORY, s32(mem_load32(a + AURA_KIND)));
  if (r == 0) return;
  mem_store32(a + AURA_STRIKE, table_find(c, ATC_STRIKE_CATEGORY, s32(mem_load32(r + ATKR_STRIKE))));
  GuestFrame frame(c, 16);
  const u32 zero = frame.at(0);
  for (u32 k = 0; k < 16; k += 4) mem_store32(zero + k, 0);
  const s32 h = handle_create(c, s32(mem_load32(r + ATKR_EFFECT)), position, zero,
                              mem_load32(target + ATC_OBJ_WORLD_ITEM), 1, -1.0f);
  mem_store32(a + AURA_HANDLE, u32(h));
  if (const u32 x = handle_get_object(c, h))
    obj_vcall<void>(c, x, ATC_OBJ_SLOT_ATTACH_EFFECT, target, point);
}
GUEST_FUNCTION(aua_setup, 0x199ed0)

void aua_release(GuestContext& c, u32 a) { handle_release(c, s32(mem_load32(a + AURA_HANDLE)), 1); }
GUEST_FUNCTION(aua_release, 0x199fd0)

// The collector excludes nobody: the target itself is struck when its own body meets the mask.
void aua_update(GuestContext& c, u32 a) {
  const u32 strike = mem_load32(a + AURA_STRIKE);
  if (strike == 0) return;
  const u32 target = mem_load32(a + ATC_TARGET);
  GuestFrame frame(c, BSCAN_BYTES);
  const u32 q = frame.at(0);
  for (u32 k = 0; k < 16; k += 4)
    mem_store32(q + BSCAN_POINT + k, mem_load32(target + ATC_OBJ_POSITION + k));
  mem_storef(q + BSCAN_RADIUS, AURA_RADIUS);
  mem_storef(q + BSCAN_HEIGHT, AURA_HEIGHT);
  mem_store32(q + BSCAN_MASK, AURA_MASK);
  if (pool384_collect_halfheight(c, ATC_BODY_POOL, q) == 0) return;
  const u32 hits = mem_load32(q + BSCAN_COUNT);
  for (u32 i = 0; i < hits; ++i) {
    atc_send_strike(c, a, mem_load32(q + BSCAN_OWNERS + 4 * i), strike, true);
    guest_back_edge(c, 0x19a000);
  }
}
GUEST_FUNCTION(aua_update, 0x19a000)

}  // namespace guest
