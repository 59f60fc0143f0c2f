// The feedback of a hit: the positional sound chosen from the object's hit sound table by the
// attack and by what the hit did, the guard-part test that picks the guard sound, and the pad
// rumble of a player involved.
#include "guest/large_object/lobj_hits.h"
#include "guest/math/math.h"
#include "guest/script/script.h"
#include "guest/sound/sound.h"
#include "guest/system/system.h"
#include "guest/tables/tables.h"

namespace guest {
namespace {

constexpr u32 RUMBLE_HIT_STRENGTH = 0x3ecccccd, RUMBLE_HIT_SECONDS = 0x3e570a3d;  // 0.4, 0.21 s

// The first entry that lists the attack's id, or lists none; 0 when no entry matches.
u32 sound_entry(u32 table, u32 id) {
  const u32 n = mem_load32(table + HSOUND_COUNT), entries = mem_load32(table + HSOUND_ENTRIES);
  for (u32 i = 0; i < n; ++i) {
    const u32 e = entries + HSOUND_BYTES * i;
    const s32 k = s32(mem_load32(e + HSOUND_IDS));
    if (k == 0) return e;
    for (s32 j = 0; j < k; ++j)
      if (mem_load32(e + 4 + 4 * u32(j)) == id) return e;
  }
  return 0;
}

}  // namespace

void lobj_hit_sound(GuestContext& c, u32 o, u32 data, u32 alternate, u32 no_damage) {
  const u32 d = mem_load32(o + LO_DEFINITION);
  if (d == 0 || data == 0) return;
  const u32 table = table_find(c, HSOUND_CATEGORY, s32(mem_load32(d + LODEF_HIT_SOUNDS)));
  if (table == 0) return;
  const u32 e = sound_entry(table, mem_load32(data + CDATA_ID));
  if (e == 0) return;
  u32 pair = HSOUND_DAMAGE;
  if ((alternate & 0xff) != 0) {
    pair = HSOUND_ALTERNATE;
  } else if (no_damage != 0) {
    const bool guards = obj_vcall<f32>(c, o, LO_SLOT_DEFENCE) > 0.0f || lobj_guard_part_present(c, o) == 1;
    pair = guards ? HSOUND_GUARD : HSOUND_NO_DAMAGE;
  }
  const s32 bank = s32(mem_load32(e + pair)), event = s32(mem_load32(e + pair + 4));
  if (bank == -1 || event == -1) return;
  lobj_sound_at(c, o, u32(bank), u32(event));
}
GUEST_FUNCTION(lobj_hit_sound, 0x16deb0)

// The request's two levels, read when the event is not positional, are 0 dB, as every other
// request carries them: never what the frame held.
void lobj_sound_at(GuestContext& c, u32 o, u32 bank, u32 event) {
  GuestFrame frame(c, 48);
  const u32 r = frame.at(0);
  for (u32 k = 0; k < 16; k += 4) mem_store32(r + SR_POSITION + k, mem_load32(o + LO_POSITION + k));
  mem_store32(r + SR_PARAM, 0);
  mem_storef(r + SR_VOLUME_L, 0.0f);
  mem_storef(r + SR_VOLUME_R, 0.0f);
  mem_store32(r + SR_BANK, bank);
  mem_store32(r + SR_EVENT, event);
  mem_store8(r + SR_POSITIONAL, 1);
  sound_play(c, r);
}

u32 lobj_guard_part_present(GuestContext&, u32 o) {
  const u32 n = (mem_load8(o + LO_F491) & LO_F491_GO464_MASK) >> LO_F491_GO464_SHIFT;
  for (u32 i = 0; i < n; ++i) {
    const u32 g = mem_load32(o + LO_GO464 + 4 * i);
    if (mem_load32(g + LO_GO464_STATE) == 0 && mem_load32(g + LO_GO464_KIND) == LO_GUARD_PART_KIND) return 1;
  }
  return 0;
}
GUEST_FUNCTION(lobj_guard_part_present, 0x173400)

void lobj_hit_rumble(GuestContext& c, u32, u32 object) {
  const s32 pad = registry_word8_by_object(c, object);
  if (pad != -1) rumble_start(c, u32(pad), 0, f32_from_bits(RUMBLE_HIT_STRENGTH), f32_from_bits(RUMBLE_HIT_SECONDS));
}
GUEST_FUNCTION(lobj_hit_rumble, 0x16e2d0)

void lobj_rumble_pad(GuestContext& c, u32 object, f32 strength, f32 seconds) {
  const s32 pad = registry_word8_by_object(c, object);
  if (pad < 0) return;
  if (strength <= 0.0f || seconds <= 0.0f)
    rumble_reset_pad(c, u32(pad));
  else
    rumble_start(c, u32(pad), 1, strength, seconds);
}
GUEST_FUNCTION(lobj_rumble_pad, 0x16e250)

}  // namespace guest
