// What a kind object's hits send and do: the impact (the damage row's area damage, the impact
// effect, sound and mark, then pieces, the zone phase or the end), the notice to the object
// behind a hit body, the area-damage messages and the hit message of a head hit, each with the
// test whether the sender came from behind the receiver.
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/kind_objects/kind_objects.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_3/script_types_3.h"
#include "guest/sound/sound.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"
#include "runtime/host/diag.h"

namespace guest {
namespace kobj_hits_detail {

// Turns a hit into messages and state changes. kobj_on_impact spreads area damage, starts the
// effect and sound, then bursts the pieces or picks the object's next state, while
// kobj_send_hit_message and kobj_notify_hit address the one object behind a hit body. Each message
// is built in a guest stack frame and sent before that frame closes. Damage and flags come from
// the row and definition that kobj_init stored, so that has to run first.
constexpr f32 KH_HALF_PI = 1.5707964f;


void copy_vec(u32 dst, u32 src) {
  for (u32 k = 0; k < 16; k += 4) mem_store32(dst + k, mem_load32(src + k));
}

// amount x the damage scale + 0.5, truncated (saturating).
s32 scaled_damage(u32 o, f32 amount) {
  // The added half makes truncation round positive amounts to the nearest: 10 at scale 0.75 gives
  // 7.5, then 8.0, so 8.
  return fpu_cvt_w(fpu_add(fpu_mul(amount, mem_loadf(o + KOB_DAMAGE_SCALE)), 0.5f));
}

}  // namespace kobj_hits_detail

using namespace kobj_hits_detail;

bool kobj_from_behind(GuestContext& c, u32 receiver, u32 sender_position) {
  const f32 yaw = mem_loadf(receiver + SCAN_OBJECT_HEADING);
  // Forward is (sin yaw, -cos yaw), the cosine taken as the sine a quarter turn on. At yaw 0 that
  // is (0, -1), so a sender at y + 5 gives a dot product of -5 and counts as behind.
  const f32 fx = kobj_fast_sin(c, yaw), fy = -kobj_fast_sin(c, fpu_add(yaw, KH_HALF_PI));
  const f32 vx = fpu_sub(mem_loadf(sender_position), mem_loadf(receiver + KOB_POSITION));
  const f32 vy = fpu_sub(mem_loadf(sender_position + 4), mem_loadf(receiver + KOB_POSITION + 4));
  // Height plays no part, and a sender exactly to the side or at the same point gives 0, which is
  // not behind.
  return fpu_add(fpu_mul(fx, vx), fpu_mul(fy, vy)) < 0.0f;
}

void kobj_area_damage(GuestContext& c, u32 o, u32, u32 word1, u32 word2, f32 radius, f32 strength) {
  // A row without area damage ends here, before the body search.
  if (strength <= 0.0f) return;
  GuestFrame frame(c, BSCAN_BYTES + KAM_BYTES + 4);
  const u32 scan = frame.at(0), msg = frame.at(BSCAN_BYTES);
  copy_vec(scan + BSCAN_POINT, o + KOB_POSITION);
  mem_storef(scan + BSCAN_RADIUS, radius);
  mem_storef(scan + BSCAN_HEIGHT, radius);
  mem_store32(scan + BSCAN_MASK, mem_load32(o + KOB_COLL_FLAGS));
  pool384_collect_halfheight(c, BODY_POOL, scan);
  const u32 n = mem_load32(scan + BSCAN_COUNT);
  // The second bound keeps the reads inside the owner list when the count exceeds its capacity.
  for (u32 i = 0; i < n && i < BSCAN_MAX; ++i) {
    const u32 receiver = mem_load32(scan + BSCAN_OWNERS + 4 * i);
    kobj_message_header(msg, MSG_NO_TABLE, KAM_KIND, KAM_BYTES);
    mem_store32(msg + KAM_OWNER, kobj_get_owner(c, o));
    mem_store32(msg + KAM_SENDER, o);
    mem_store32(msg + KAM_GROUP, mem_load32(o + KOB_GROUP));
    // Distance does not weaken the damage: a receiver at the rim gets the same amount as one at
    // the centre.
    mem_store32(msg + KAM_DAMAGE, u32(scaled_damage(o, strength)));
    mem_store32(msg + KAM_ROW, mem_load32(o + KOB_ROW3));
    // Built from word1 afresh for each receiver, so the behind bit of one does not carry over to
    // the next.
    mem_store32(msg + KAM_WORD1, word1 | (kobj_from_behind(c, receiver, o + KOB_POSITION) ? KHM_BEHIND : 0));
    mem_store32(msg + KAM_WORD2, word2);
    kobj_send_message(c, receiver, msg);
    guest_back_edge(c, 0);
  }
}

// Returns the receiver's answer, which kobj_head_hit reads: 0 makes the object bounce off. The
// damage row is read untested, so the object must have one.
s32 kobj_send_hit_message(GuestContext& c, u32 o, u32 receiver, u32 q, u32 word116) {
  GuestFrame frame(c, KHM_BYTES);
  const u32 msg = frame.at(0), row = mem_load32(o + KOB_ROW3);
  kobj_message_header(msg, MSG_NO_TABLE, KHM_KIND, KHM_BYTES);
  mem_store32(msg + KHM_WORD116, word116);
  mem_store32(msg + KHM_OWNER, kobj_get_owner(c, o));
  mem_store32(msg + KHM_SENDER, o);
  mem_store32(msg + KHM_GROUP, mem_load32(o + KOB_GROUP));
  mem_store32(msg + KHM_DAMAGE, u32(scaled_damage(o, mem_loadf(row + KROW_DAMAGE))));
  mem_store32(msg + KHM_ROW, row);
  mem_store32(msg + KHM_FLAGS, mem_load32(row + KROW_FLAGS));
  copy_vec(msg + KHM_POSITION, o + KOB_POSITION);
  copy_vec(msg + KHM_PREVIOUS, o + K0_PREVIOUS);
  copy_vec(msg + KHM_NORMAL, q + CQ_NORMAL);
  mem_store32(msg + KHM_T, mem_load32(q + CQ_T));
  mem_store8(msg + KHM_BYTE120, mem_load8(mem_load32(o + KOB_DEFINITION) + KDEF_HIT_BYTE));
  // The bit goes into the message's copy of the flags, which must already be stored; the row is
  // left as it was for its other users.
  if (kobj_from_behind(c, receiver, o + KOB_POSITION))
    mem_store32(msg + KHM_FLAGS, mem_load32(msg + KHM_FLAGS) | KHM_BEHIND);
  return kobj_send_message(c, receiver, msg);
}

void kobj_stop_on_marked_surface(GuestContext& c, u32 o, u32 q) {
  const u32 tri = mem_load32(q + CQ_TRI);
  // The triangle is tested before its flags are read, since a hit need not have one.
  if (mem_load8(mem_load32(o + KOB_DEFINITION) + KDEF_BYTE192) != 0 && tri != 0 &&
      (mem_load16(tri + CTRI_FLAGS) & KOB_SURFACE_MARKED) != 0)
    kobj_enter_state2(c, o);
}

void kobj_notify_hit(GuestContext& c, u32 o, u32 q) {
  const u32 body = mem_load32(q + CQ_BODY);
  // A hit on the world has no body and so no owner to tell.
  if (mem_load8(mem_load32(o + KOB_DEFINITION) + KDEF_NOTIFY_HIT) == 0 || body == 0) return;
  GuestFrame frame(c, KNH_BYTES);
  const u32 msg = frame.at(0), receiver = mem_load32(body + CB_OWNER);
  kobj_message_header(msg, MSG_NO_TABLE, KNH_KIND, KNH_BYTES);
  mem_store32(msg + KNH_OWNER, mem_load32(o + KOB_OWNER));
  kobj_send_message(c, receiver, msg);
}

// Returns the address of a motion vector, either the one the class's operation gives or the
// caller's 16 bytes at none, filled with zeros. The caller's buffer must stay open while the
// result is used.
u32 kobj_motion(GuestContext& c, u32 o, u32 none) {
  if (const u32 op = cxx_vslot(o, KOB_SLOT_MOTION, KOB_VTABLE); op != 0)
    return ps2_invoke<u32>(c, op, o);
  static host::DiagLimit limit(4);
  if (limit.take())
    host::diag("[kobj] object %08x: its class (%08x) has no motion operation: no motion\n", o,
               mem_load32(o + KOB_VTABLE));
  for (u32 i = 0; i < 16; i += 4) mem_store32(none + i, 0);
  return none;
}

// An other of 0 means the world was hit. Damage, effect, sound and mark come first in every case;
// only then does the kind of hit decide what becomes of the object.
void kobj_on_impact(GuestContext& c, u32 o, u32 other) {
  const u32 def = mem_load32(o + KOB_DEFINITION), row = mem_load32(o + KOB_ROW3);
  // An object whose initialiser found no damage row deals no area damage.
  if (row != 0) {
    const u32 second = mem_load32(row + KROW_AREA_SECOND_WORD);
    kobj_area_damage(c, o, other, mem_load32(row + KROW_AREA_WORD), second, mem_loadf(row + KROW_RADIUS),
                     fpu_cvt_s(s32(mem_load32(row + KROW_STRENGTH))));
    // Objects within both radii get two messages. A negative strength passes this test but is
    // dropped by kobj_area_damage.
    if (const s32 strength = s32(mem_load32(row + KROW_AREA2_STRENGTH)))
      kobj_area_damage(c, o, other, mem_load32(row + KROW_AREA2_WORD), second,
                       mem_loadf(row + KROW_AREA2_RADIUS), fpu_cvt_s(strength));
  }
  GuestFrame frame(c, KSND_BYTES + 16);
  const u32 point = frame.at(KSND_BYTES);
  // Here -1 stands for no effect and 0 is a usable id, unlike the timer effect below, where 0
  // means none.
  if (const s32 effect = s32(mem_load32(def + KDEF_IMPACT_EFFECT)); effect != -1) {
    copy_vec(point, o + KOB_HIT_POINT);
    kobj_effect_create(c, o, effect, point);  // not kept: the effect runs by itself
  }
  const s32 bank = s32(mem_load32(def + KDEF_IMPACT_BANK)), event = s32(mem_load32(def + KDEF_IMPACT_EVENT));
  if (bank > 0 && event > 0) {
    kobj_sound_request(frame.at(0), o, 0, u32(bank), u32(event));
    sound_play(c, frame.at(0));
  }
  if (const u32 extra = mem_load32(o + KOB_EXTRA)) {
    copy_vec(point, o + KOB_POSITION);
    vu1draw_b_add_drop_projector(c, point, extra, mem_loadf(o + KOB_EXTRA_FLOATS + 4),
                                 mem_loadf(o + KOB_EXTRA_FLOATS + 8), mem_loadf(o + KOB_EXTRA_FLOATS));
  }
  const s32 parts = s32(mem_load32(o + KOB_ATTACH_COUNT));
  // A single part cannot burst, and a count above the maximum is handled like an object in one
  // piece.
  if (parts >= 2 && parts <= s32(KOB_ATTACH_MAX)) {
    kobj_effect_release(c, o, 1);
    kobj_burst_pieces(c, o, kobj_motion(c, o, point));
    kobj_extend_lifetime(c, o, KOB_BREAK_LIFE);
    // The state is left alone, so the pieces last until the extended lifetime runs out.
    return;
  }
  if (other == 0) {
    if (mem_load8(def + KDEF_WORLD_HIT_ZONE) != 0) {
      // The old effect is released before KOB_EFFECT can take the handle of the zone's effect.
      kobj_effect_release(c, o, 1);
      mem_store32(o + KOB_STATE, KOB_STATE_WAIT);
      mem_store32(o + KOB_STATE_TIMER, mem_load32(def + KDEF_TIMER_DURATION));
      if (const s32 id = s32(mem_load32(def + KDEF_TIMER_EFFECT)))
        mem_store32(o + KOB_EFFECT, kobj_effect_create(c, o, id, o + KOB_POSITION));
    } else if (mem_load8(def + KDEF_WORLD_HIT_STOPS) != 0) {
      mem_store32(o + KOB_STATE, KOB_STATE_FINISH);
    }
    return;
  }
  // An object hit that meets neither condition leaves the state unchanged.
  if (mem_load8(def + KDEF_OBJECT_HIT_ENDS) != 0 || obj_is_kind_of(c, other, STB1_CLASS))
    mem_store32(o + KOB_STATE, KOB_STATE_FINISH);
}
GUEST_SLOT(kobj_on_impact, KOB_VTABLE_ADDRESS, KOB_SLOT_IMPACT);
GUEST_SLOT(kobj_on_impact, KOB3_VTABLE_ADDRESS, KOB_SLOT_IMPACT);

}  // namespace guest
