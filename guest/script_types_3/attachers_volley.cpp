// The volley attachers: the targeted volley launches one kind object at each of at most eight
// objects found once in a sector around its target, opens an effect on each and lives five
// seconds; the two fan volleys fire one fan through the attachment pool's volley launch at setup
// and finish at their first update.
#include "guest/kind_objects/kind_objects.h"
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_3/attachers.h"
#include "guest/startup/startup.h"
#include "guest/tables/tables.h"
#include "guest/world/world.h"

namespace guest {
namespace {

constexpr u32 TVA_MOST = 8;

// Identity, turned by the three angles, moved to the position.
void atv_placement(GuestContext& c, u32 m, u32 position, u32 rotation) {
  mat4_identity(c, m);
  mat4_rotate_euler(c, m, mem_loadf(rotation), mem_loadf(rotation + 4), mem_loadf(rotation + 8));
  mat4_translate_v(c, m, position);
}

u32 atv_kobj_create(GuestContext& c, u32 owner, u32 m, u32 target, u32 definition, s32 kind) {
  return kobj_create(c, owner, m, target, definition, 0u, kind, -1, 0u, 1.0f, -1.0f, -1.0f, 0.0f, 0.0f, 0.0f);
}

// The effect id a kind gives its effects: none for the kinds of this class (and, by choice, for
// any other kind the game's table might send here).
s32 tva_effect_id(s32) { return 0; }

}  // namespace

// A kind without its record in data table 8 launches nothing; the attacher still runs its time.
void tva_setup(GuestContext& c, u32 a, u32 target, u32 position, u32 rotation) {
  game_attacher_bind(c, a, target);
  mem_storef(a + TVA_SECONDS, 0.0f);
  const s32 kind = s32(mem_load32(a + TVA_KIND));
  const u32 r = atc_kind_record(c, kind, "the targeted volley launches nothing");
  if (r == 0) return;
  const s32 count = s32(mem_load32(r + ATKR_COUNT));
  s32 n = count < s32(TVA_MOST + 1) ? count : s32(TVA_MOST);
  GuestFrame frame(c, OKS_SLOT_BYTES + 64 + 16);
  const u32 q = frame.at(0), m = frame.at(OKS_SLOT_BYTES), zero = frame.at(OKS_SLOT_BYTES + 64);
  mem_store32(q + OKS_OWNER, target);
  mem_store32(q + OKS_RADIUS, mem_load32(r + ATKR_RADIUS));
  mem_store32(q + OKS_HEIGHT, mem_load32(r + ATKR_HEIGHT));
  mem_storef(q + OKS_ANGLE, fpu_mul(mem_loadf(r + ATKR_ANGLE), f32_from_bits(ATC_DEG_TO_RAD)));
  mem_store32(q + OKS_MASK, TVA_MASK);
  mem_store8(q + OKS_CENTRED, 0);
  if (pool384_collect_cylinder(c, ATC_BODY_POOL, q) == 0) return;
  atv_placement(c, m, position, rotation);
  const s32 hits = s32(mem_load32(q + OKS_COUNT));
  if (hits < n) n = hits;
  for (u32 k = 0; k < 16; k += 4) mem_store32(zero + k, 0);
  for (s32 i = 0; i < n; ++i) {
    const u32 o = mem_load32(q + OKS_OBJECTS + 4 * u32(i));
    const u32 definition = table_find_5(c, s32(mem_load32(r + ATKR_KOBJ)));
    atv_kobj_create(c, target, m, o, definition, kind);
    const s32 effect = tva_effect_id(cxx_vcall<s32>(c, a, ATC_SLOT_KIND));
    const s32 h = handle_create(c, effect, o + ATC_OBJ_POSITION, zero, mem_load32(o + ATC_OBJ_WORLD_ITEM), 0,
                                -1.0f);
    mem_store32(a + TVA_HANDLES + 4 * u32(i), u32(h));
    const u32 x = handle_get_object(c, h);
    const u32 model = mem_load32(o + ATC_OBJ_MODEL);
    if (x != 0 && model != 0 && mo_vcall<u32>(c, model, ATC_MODEL_SLOT_BUSY) == 0) {
      const s32 point = model_obj_res_list_entry(c, model, ATC_MODEL_POINT_LIST, 0);
      obj_vcall<void>(c, x, ATC_OBJ_SLOT_ATTACH_EFFECT, o, u32(point));
    }
    mem_store32(a + TVA_OBJECTS + 4 * u32(i), o);
    guest_back_edge(c, 0x1978d0);
  }
}
GUEST_FUNCTION(tva_setup, 0x1978d0)

void tva_release(GuestContext& c, u32 a) {
  for (u32 i = 0; i < TVA_SLOTS; ++i) {
    mem_store32(a + TVA_OBJECTS + 4 * i, 0);
    const u32 h = mem_load32(a + TVA_HANDLES + 4 * i);
    if (h == 0) continue;
    handle_release(c, s32(h), 1);
    mem_store32(a + TVA_HANDLES + 4 * i, 0);
  }
}
GUEST_FUNCTION(tva_release, 0x197c40)

// Exactly five seconds still runs.
void tva_update(GuestContext&, u32 a, f32 dt) {
  const f32 t = fpu_add(mem_loadf(a + TVA_SECONDS), dt);
  mem_storef(a + TVA_SECONDS, t);
  if (t > TVA_LIFETIME) mem_store8(a + ATC_DONE, 1);
}
GUEST_FUNCTION(tva_update, 0x197cb0)

void tva_forget(GuestContext&, u32 a, u32 object) {
  for (u32 i = 0; i < TVA_SLOTS; ++i)
    if (mem_load32(a + TVA_OBJECTS + 4 * i) == object) mem_store32(a + TVA_OBJECTS + 4 * i, 0);
}
GUEST_FUNCTION(tva_forget, 0x197d20)

// ---- fan volleys (one body for both classes) ----

// A kind without its record fires no fan.
void fva_setup(GuestContext& c, u32 a, u32 target, u32 position, u32 rotation) {
  game_attacher_bind(c, a, target);
  const s32 kind = s32(mem_load32(a + FAN_KIND));
  const u32 r = atc_kind_record(c, kind, "the fan volley fires nothing");
  if (r == 0) return;
  GuestFrame frame(c, 64);
  const u32 m = frame.at(0);
  atv_placement(c, m, position, rotation);
  game_volley_launch(c, target, s32(mem_load32(r + ATKR_COUNT)), s32(mem_load32(r + ATKR_FAN)), m,
                     table_find_5(c, s32(mem_load32(r + ATKR_KOBJ))), kind, mem_loadf(r + ATKR_RADIUS),
                     mem_loadf(r + ATKR_HEIGHT), mem_loadf(r + ATKR_ANGLE));
}
GUEST_FUNCTION(fva_setup, 0x199270, 0x1993e0)

void fva_update(GuestContext&, u32 a) { mem_store8(a + ATC_DONE, 1); }
GUEST_FUNCTION(fva_update, 0x199350, 0x1994c0)

}  // namespace guest
