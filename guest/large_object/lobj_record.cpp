// The large object's constructor and its embedded vitality record: health, the level kept
// between 0 and 1, and the mask of kinds.
#include "guest/large_object/large_object.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/math/math_approx.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/small_systems/named_records.h"
#include "guest/state_classes_1/sc1_links.h"

namespace guest {

// Builds a large object in guest memory field by field and serves the small record embedded in it
// at LO_VITALITY. The constructor runs the scriptable base constructor first, installs its own
// table address, then clears links, counters and flag bits and has lobj_vitality_ctor fill the
// embedded record. Later changes by an amount go through lobj_level_add, which scales the amount
// and hands the sum to lobj_level_set, where the range and the hold byte are applied. The
// functions take guest addresses and keep no state of their own.
u32 lobj_slot(u32 object, u32 slot) { return cxx_vslot(object, slot, LO_VTABLE); }

namespace {

// The mask names the bits to drop and the others keep what they held: 0xff with mask 0x82 becomes
// 0x7d.
void clear_word_bits(u32 at, u32 mask) { mem_store32(at, mem_load32(at) & ~mask); }
void clear_byte_bits(u32 at, u8 mask) { mem_store8(at, u8(mem_load8(at) & ~mask)); }

}  // namespace

u32 lobj_ctor(GuestContext& c, u32 o) {
  lobj_unmade_forget(o);  // a new object in that memory
  scriptable_constructor(c, o);
  // Written after the base constructor has run, so this class's table stands whatever that call
  // left here.
  mem_store32(o + LO_VTABLE, LO_VTABLE_ADDRESS);
  for (u32 k = 0; k < 20; k += 4) mem_store32(o + LO_LINK11 + k, 0);
  mem_store32(o + LO_LINK11_KEY, 11);
  for (u32 k = 0; k < 12; k += 4) mem_store32(o + LO_LINK11_VECTOR + k, mem_load32(LO_INIT_VECTOR + k));
  rec24_init(c, o + LO_LINK10);
  rec56_init(c, o + LO_LINK12);
  // The object-kind component and the target link are made by the init; until then the object
  // has neither (a script may ask for them, or enable the object, before its init ran or when
  // it never does).
  for (u32 f : {LO_MODEL, LO_DEFINITION, LO_DEF20, LO_COMPONENT, LO_TARGET_LINK})
    mem_store32(o + f, 0);
  clear_word_bits(o + LO_F488, 0x82);
  clear_word_bits(o + LO_F492, (1u << 8) | (1u << 18) | (1u << 31));
  for (u32 f : {1276u, 1288u, 1292u, 1296u, 1308u, 1312u, 1316u}) mem_store32(o + f, 0);
  lobj_vitality_ctor(c, o + LO_VITALITY);
  for (u32 f : {LO_RELATED_A, LO_RELATED_B, LO_FOLLOWER + 8, LO_FOLLOWER + 100}) mem_store32(o + f, 0);
  mem_store8(o + LO_FOLLOWER, 0);
  lobj_parts_reset(c, o + LO_PARTS);
  slot8_init(c, o + LO_SLOTS8);
  mem_storef(o + LO_DAMAGE_FACTOR, 1.0f);
  mem_store16(o + LO_EVENT92, 0);
  mem_store8(o + LO_MODEL_STEP, 0);
  mem_store32(o + LO_WORD2336, 0);
  mem_store8(o + LO_BYTE2344, 1);
  mem_store32(o + LO_WORD2348, 0);
  mem_store32(o + LO_DESCRIPTOR, LO_CLASS);
  for (u32 k = 0; k < LO_ATTACHMENT_COUNT; ++k) mem_store32(o + LO_ATTACHMENTS + 4 * k, 0);
  for (u32 k = 0; k < 16; k += 4) mem_store32(o + LO_ATTACHED_PARTS + k, 0);  // parts, children
  clear_byte_bits(o + LO_F489, 0x20);
  mem_store32(o + LO_HANDLE_COUNT, 0);
  clear_byte_bits(o + LO_F489, 0x03);
  for (u32 f : {LO_ELEMENT, LO_VOLUME, LO_BODY, LO_EVENT_COUNT, LO_INPUT_HOLDERS}) mem_store32(o + f, 0);
  clear_byte_bits(o + LO_F489, 0x40);
  clear_byte_bits(o + LO_F491, LO_F491_GO464_MASK);
  clear_byte_bits(o + LO_F491, LO_F491_PARTS_MASK);
  clear_byte_bits(o + LO_F495, LO_F495_CHILDREN_MASK);
  // With no runner, lobj_secondary_update returns before it considers an input reset.
  mem_store32(o + LO_RUNNER, 0);
  mem_store32(o + LO_WORD500, 0);
  mem_store16(o + LO_POOL_ID, 0xffff);
  clear_byte_bits(o + LO_F491, 0x80);
  mem_store32(o + LO_GLOBAL_NEXT, 0);
  clear_byte_bits(o + LO_F492, 0x01);
  mem_store32(o + LO_PENDING_LINK, 0);
  clear_byte_bits(o + LO_F492, 0x30);
  mem_store16(o + LO_SERIAL, 0);
  mem_store8(o + LO_HANDLE_FLAG, 0);
  mem_store8(o + LO_VOLUME_BYTE, 1);
  // A zero LO_PAIR_COUNT is enough to empty the request queue, since pair_queue reads only that
  // many entries. A zero LO_ATTACH_TIMER makes lobj_timer2228_running answer 0.
  for (u32 f : {LO_PAIR_COUNT, LO_STAGGER, LO_EVENT147, LO_RANK, LO_ATTACH_TIMER, LO_SPAWN_TIMER,
                LO_WORD2316, LO_SOUND, LO_GROUND_EFFECT, LO_EFFECT_A, LO_EFFECT_B, LO_TRAIL_TIMER})
    mem_store32(o + f, 0);
  mem_storef(o + LO_F2332, 1.0f);
  clear_byte_bits(o + LO_F494, 0x80);
  return o;
}
GUEST_FUNCTION(lobj_ctor, 0x169970)

void lobj_vitality_ctor(GuestContext&, u32 r) {
  // The first table stands only while the two health words are cleared, then the record's own
  // table replaces it. The final value must be VITAL_TABLE_OWN, so the two table stores cannot
  // change places.
  mem_store32(r + VITAL_TABLE, VITAL_TABLE_BASE);
  mem_store32(r + VITAL_HEALTH, 0);
  mem_store32(r + VITAL_HEALTH_MAX, 0);
  mem_store32(r + VITAL_TABLE, VITAL_TABLE_OWN);
  mem_storef(r + VITAL_LEVEL, 0.0f);
  mem_store8(r + VITAL_HOLD, 0);
  mem_store32(r + VITAL_WORD64, 0);
}
GUEST_FUNCTION(lobj_vitality_ctor, 0x17ade0)

f32 lobj_level_get(GuestContext&, u32 r) { return mem_loadf(r + VITAL_LEVEL); }
GUEST_FUNCTION(lobj_level_get, 0x17afc0)

void lobj_level_set(GuestContext&, u32 r, f32 level) {
  // Values outside the range are cut to its ends: 1.4 is stored as 1 and -0.2 as 0.
  mem_storef(r + VITAL_LEVEL, fpu_max(0.0f, fpu_min(1.0f, level)));
  // A non-zero hold byte overrides the request, so setting 0.7 while it is on still leaves 0.
  if (mem_load8(r + VITAL_HOLD) != 0) mem_storef(r + VITAL_LEVEL, 0.0f);
}
GUEST_FUNCTION(lobj_level_set, 0x17af00)

void lobj_level_add(GuestContext& c, u32 r, f32 amount) {
  // The amount counts as a fraction of the value namedrec_get_f116 returns. With 50 there, adding
  // 10 to a level of 0.9 gives 1.1, which lobj_level_set cuts to 1. A zero divisor skips the
  // division and adds nothing, yet the level still passes through the clamp and the hold test.
  f32 d = 0.0f;
  if (namedrec_get_f116(c) != 0.0f) d = fpu_div(amount, namedrec_get_f116(c));
  const f32 s = fpu_add(mem_loadf(r + VITAL_LEVEL), d);
  mem_storef(r + VITAL_LEVEL, s);
  lobj_level_set(c, r, s);
}
GUEST_FUNCTION(lobj_level_add, 0x17af40)

u32 lobj_vital_mask_test(GuestContext&, u32 r, u32 kind) {
  // Only the low five bits of the kind choose the bit, so kind 33 tests bit 1. With a mask of 6,
  // kinds 1 and 2 answer 1 and kind 0 answers 0.
  return (mem_load32(r + VITAL_MASK) & (1u << (kind & 31))) != 0 ? 1 : 0;
}
GUEST_FUNCTION(lobj_vital_mask_test, 0x17aed0)

void lobj_reset_global_factor(GuestContext&) { mem_storef(LO_GLOBAL_FACTOR, 1.0f); }
GUEST_FUNCTION(lobj_reset_global_factor, 0x17ae20)

void lobj_vitality_set_mask(GuestContext&, u32 r, u32 mask) { mem_store32(r + VITAL_MASK, mask); }
GUEST_FUNCTION(lobj_vitality_set_mask, 0x17aef0)

}  // namespace guest
