// Animation selection and layer binding: a request cuts over at once on the first layer of each
// masked channel or cross-fades in on the second; binding a layer resolves the entry, samples the
// root position at the start and the last frame and prepares the per-bone key cursors. A
// finished cross-fade is promoted: the second layer becomes the first.
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "runtime/host/diag.h"

namespace guest {
namespace anim_selection_detail {

// Carries out animation requests on the mixer's channels. A request is recorded in the instance,
// then applied per masked channel: the start frame is set, the layer is bound to the entry and its
// bone tracks and, for a cross-fade, the fade is started on the second layer. That order matters,
// because binding samples the root at the start frame and resets the fade fields. A new cross-fade
// on a channel that is still fading first swaps its layers, so the newer animation becomes the one
// faded from. Changes to the layers set the mixer's dirty flag, as the drive lists depend on them.
constexpr s32 SEL_SET_FADE = 10;     // the controller's fade length for a cut
constexpr s32 SEL_MIN_FADE = 150;    // and the least for a cross-fade

inline void sel_record_request(u32 inst, s32 anim, s32 set, f32 rate, u8 loop, s32 start,
                               u32 mask) {
  // Both request functions call this before their checks, so the instance remembers a request even
  // when nothing gets bound.
  mem_store32(inst + MINST_ANIM, u32(anim));
  mem_store32(inst + MINST_ANIM_SET, u32(set));
  mem_storef(inst + MINST_ANIM_RATE, rate);
  mem_store8(inst + MINST_ANIM_LOOP, loop);
  mem_store32(inst + MINST_ANIM_START, u32(start));
  mem_store32(inst + MINST_ANIM_MASK, mask);
}

// Channels a request reaches: those below the count that a 32-bit mask can name.
inline u32 sel_mask_channels(u32 mixer) {
  // The cap also keeps the shifts of the 32-bit mask in this file below 32.
  const u32 n = mem_load32(mixer + MIX_CHANNELS);
  return n < ANIM_MASK_CHANNELS ? n : ANIM_MASK_CHANNELS;
}

// Switches the first layers of all channels, not just those a request's mask names.
void sel_first_layers_enable(u32 mixer, u8 on) {
  const u32 n = mem_load32(mixer + MIX_CHANNELS);
  for (u32 ch = 0; ch < n; ++ch) chobj_enable(mixer, mem_load32(mixer_slot(mixer, ch) + SLOT_LAYER_A), on);
}

// The channel's bone-list controller follows a request when the owner has a look target.
void sel_controller_switch(GuestContext& c, u32 inst, u32 slot, s32 anim, s32 set, s32 fade) {
  const u32 ctl = mem_load32(slot + SLOT_CONTROLLER);
  const u32 owner = mem_load32(inst + MINST_OWNER);
  if (ctl == 0 || owner == 0 || (mem_load8(owner + MO_FLAGS) & MOF_OVERRIDE) == 0)
    return;
  chobj_enable(mem_load32(inst + MINST_MIXER), ctl, 1);
  u32 on = 1;
  // While the owner's animation is stopped the controller stays on without a test; otherwise the
  // entry's own flag decides.
  if (mem_load8(owner + MO_ANIM_STOPPED) == 0) on = anim_bonelist_ctl_test(c, ctl, anim, set) != 0;
  anim_bonelist_ctl_set_on(c, ctl, on);
  mem_store32(ctl + BLCTL_FADE, u32(fade));
}

// The other layer's position as a fraction of its length: frame 12 of 48 gives 0.25.
inline f32 sel_phase(GuestContext& c, u32 other) {
  const s32 len = anim_res_entry_word8(c, mem_load32(other + LAYER_RES),
                                       mem_load32(other + LAYER_ANIM_NUMBER),
                                       mem_load32(other + LAYER_SET));
  return fpu_div(fpu_cvt_s(s32(mem_load32(other + LAYER_FRAME))), fpu_cvt_s(len));
}

}  // namespace anim_selection_detail

using namespace anim_selection_detail;

// Channels are searched in order and the first hit wins, the same rule by which the list builder
// assigns a bone to a slot. Returns -1 when no channel holds the bone.
s32 mixer_channel_of_bone(u32 mixer, u32 bone) {
  const u32 n = mem_load32(mixer + MIX_CHANNELS);
  for (u32 ch = 0; ch < n; ++ch)
    if (anim_bone_set_has(mixer_slot(mixer, ch) + SLOT_BONE_SET, bone)) return s32(ch);
  return -1;
}

// Caches the channel that holds the root bone: its mask bit, both layers and their object indices.
// The layer pointers go stale when a channel's layers are swapped, so model_channel_promote calls
// this at its end.
void model_primary_refresh(u32 inst) {
  const u32 mixer = mem_load32(inst + MINST_MIXER);
  u32 primary = 0;
  if (mixer != 0) {
    const s32 ch = mixer_channel_of_bone(mixer, 0);
    // The set is stored in one byte, so a root channel numbered 8 or higher leaves no primary.
    if (ch >= 0 && ch < 8) primary = 1u << ch;
  }
  mem_store8(inst + MINST_PRIMARY_SET, u8(primary));
  u32 layer_a = 0, layer_b = 0;
  if (primary != 0) {
    // Turns the single bit back into its channel number: 4 gives 2.
    u32 k = 0;
    while ((primary >> (k + 1)) != 0) ++k;
    layer_a = mem_load32(mixer_slot(mixer, k) + SLOT_LAYER_A);
    layer_b = mem_load32(mixer_slot(mixer, k) + SLOT_LAYER_B);
  }
  mem_store32(inst + MINST_PRIMARY_LAYER_A, layer_a);
  mem_store8(inst + MINST_PRIMARY_INDEX_A, layer_a != 0 ? mem_load8(layer_a + CHOBJ_INDEX) : 0);
  mem_store32(inst + MINST_PRIMARY_LAYER_B, layer_b);
  mem_store8(inst + MINST_PRIMARY_INDEX_B, layer_b != 0 ? mem_load8(layer_b + CHOBJ_INDEX) : 0);
}

void model_anim_set(GuestContext& c, u32 inst, s32 anim, s32 set, u8 loop, s32 start, u32 mask,
                    f32 rate) {
  sel_record_request(inst, anim, set, rate, loop, start, mask);
  const u32 mixer = mem_load32(inst + MINST_MIXER);
  if (mixer == 0) return;
  // A length below 1 covers a missing resource, for which model_anim_length returns -1; the
  // request then switches the first layers off.
  if (anim == ANIM_NONE || model_anim_length(c, inst, anim, set) < 1) {
    sel_first_layers_enable(mixer, 0);
    mem_store8(mixer + MIX_DIRTY, 1);
    return;
  }
  sel_first_layers_enable(mixer, 1);
  const u32 n = sel_mask_channels(mixer);
  for (u32 ch = 0; ch < n; ++ch, guest_back_edge(c, 0x2128a0)) {
    if ((mask >> ch & 1) == 0) continue;
    const u32 slot = mixer_slot(mixer, ch);
    const u32 layer = mem_load32(slot + SLOT_LAYER_A);
    if (layer == 0) continue;  // an object the heap could not hold
    const f32 factor = mem_loadf(inst + MINST_TIME_FACTOR);
    // Must come before the bind, which samples the previous root position at the frame stored
    // here.
    anim_layer_set_start(c, layer, LAYER_START_FRAME, start, anim, set, 0, factor);
    anim_layer_bind(c, layer, anim, set, loop, rate, mem_loadf(inst + MINST_TIME_FACTOR));
    if (start != 0) {
      // Measured from the start frame on: the travel up to it is dropped.
      model_root_motion_update(c, inst);
      // The update above has taken in the move to the start frame; clearing its result keeps the
      // model from jumping by that distance.
      for (u32 i = 0; i < 16; i += 4) mem_store32(inst + MINST_ROOT_MOTION + i, 0);
      chobj_enable(mixer, mem_load32(slot + SLOT_LAYER_B), 0);
    }
    // A cut still gives the controller a short fade of its own.
    sel_controller_switch(c, inst, slot, anim, set, SEL_SET_FADE);
  }
  mem_store8(mixer + MIX_DIRTY, 1);
}
GUEST_FUNCTION(model_anim_set, 0x2128a0)

void model_anim_blend(GuestContext& c, u32 inst, s32 anim, s32 set, s32 length, s8 mode, u8 loop,
                      s32 start, u32 mask, f32 rate) {
  // The request is stored even when the checks below end the call.
  sel_record_request(inst, anim, set, rate, loop, start, mask);
  const u32 mixer = mem_load32(inst + MINST_MIXER);
  if (anim == ANIM_NONE || mixer == 0) return;
  // An animation of the second resource while the instance has none is not bound.
  if ((u32(anim) & ANIM_SECOND_RES) != 0 && mem_load32(inst + MINST_RESOURCE2) == 0) return;
  const u32 n = sel_mask_channels(mixer);
  for (u32 ch = 0; ch < n; ++ch, guest_back_edge(c, 0x212d00)) {
    if ((mask >> ch & 1) == 0) continue;
    const u32 slot = mixer_slot(mixer, ch);
    // With the first layer off there is nothing to fade from, so the request becomes a cut. It
    // goes to all channels and also rewrites the recorded mask to 0xffffffff.
    if (!chobj_enabled(mixer, mem_load32(slot + SLOT_LAYER_A))) {
      model_anim_set(c, inst, anim, set, loop, start, 0xffffffff, rate);
      continue;
    }
    // The second layer is still fading in. While X fades to Y, a request for Z makes Y the first
    // layer and reuses the layer object that held X for Z.
    if (chobj_enabled(mixer, mem_load32(slot + SLOT_LAYER_B))) model_channel_promote(c, inst, 1u << ch);
    // The layers have to be read after the promotion, which swaps them in the slot.
    const u32 a = mem_load32(slot + SLOT_LAYER_A), b = mem_load32(slot + SLOT_LAYER_B);
    if (b == 0) continue;
    // The first layer is passed as the other one, so the phase modes can line the new animation up
    // with the one being left.
    anim_layer_set_start(c, b, mode, start, anim, set, a, mem_loadf(inst + MINST_TIME_FACTOR));
    anim_layer_bind(c, b, anim, set, loop, rate, mem_loadf(inst + MINST_TIME_FACTOR));
    // Must follow the bind, which clears LAYER_FADING and sets the fade length to 1.
    anim_layer_blend_in(c, b, length);
    chobj_enable(mixer, b, 1);
    // The controller's fade is held at 150 or more: a blend of 20 gives it 150, a blend of 200
    // gives it 200.
    sel_controller_switch(c, inst, slot, anim, set, length >= SEL_MIN_FADE ? length : SEL_MIN_FADE);
    mem_store8(mixer + MIX_DIRTY, 1);
  }
}
GUEST_FUNCTION(model_anim_blend, 0x212d00)

void model_anim_start(GuestContext& c, u32 inst, s32 anim, s32 set, s32 length, s8 mode, s32 start,
                      u32 mask, u8 loop, f32 rate) {
  // Only a length of exactly 0 is a cut. It must not reach anim_layer_blend_in, which divides by
  // the length.
  if (length == 0)
    model_anim_set(c, inst, anim, set, loop, start, mask, rate);
  else
    model_anim_blend(c, inst, anim, set, length, mode, loop, start, mask, rate);
}
GUEST_FUNCTION(model_anim_start, 0x212cb0)

s32 model_anim_length(GuestContext& c, u32 inst, s32 anim, s32 set) {
  // The flag bit selects the second resource and is stripped before the lookup; without the chosen
  // resource the length is -1.
  u32 r = mem_load32(inst + MINST_RESOURCE);
  u32 number = u32(anim);
  if ((u32(anim) & ANIM_SECOND_RES) != 0) {
    r = mem_load32(inst + MINST_RESOURCE2);
    number &= ~ANIM_SECOND_RES;
  }
  return r == 0 ? -1 : anim_res_entry_word8(c, r, number, u32(set));
}
GUEST_FUNCTION(model_anim_length, 0x214b10)

void anim_layer_set_start(GuestContext& c, u32 layer, s32 mode, s32 start, s32 anim, s32 set,
                          u32 other, f32 factor) {
  s32 p;
  auto len = [&]() {
    return fpu_cvt_s(anim_res_entry_word8(c, mem_load32(layer + LAYER_RES), u32(anim), u32(set)));
  };
  switch (mode) {
    // Played backward, the animation starts at its last frame and the start argument is not used:
    // a length of 40 gives frame 39.
    case LAYER_START_FRAME:
      p = fpu_mul(factor, mem_loadf(layer + LAYER_RATE)) < 0.0f
              ? anim_res_entry_word8(c, mem_load32(layer + LAYER_RES), u32(anim), u32(set)) - 1
              : start;
      break;
    // Keeps the other layer's relative position. Frame 12 of 48 is 0.25, which lands on frame 10
    // of a 40-frame animation.
    case LAYER_START_PHASE:
      p = fpu_cvt_w(fpu_mul(sel_phase(c, other), len()));
      break;
    // The mirrored position: with the same numbers 0.75 of 40 gives frame 30.
    case LAYER_START_OPPOSITE:
      p = fpu_cvt_w(fpu_mul(fpu_sub(1.0f, sel_phase(c, other)), len()));
      break;
    // The frame number is taken over as it is, without scaling to the new length.
    case LAYER_START_SAME:
      p = s32(mem_load32(other + LAYER_FRAME));
      break;
    // An unknown mode leaves both frame fields as they were.
    default:
      return;
  }
  // Both frames get the same value, so no key lies between them until the layer advances.
  mem_store32(layer + LAYER_PREV_FRAME, u32(p));
  mem_store32(layer + LAYER_FRAME, u32(p));
}
GUEST_FUNCTION(anim_layer_set_start, 0x21b040)

void anim_layer_bind(GuestContext& c, u32 layer, s32 anim, s32 set, u8 loop, f32 rate, f32 factor) {
  const u32 inst = mem_load32(layer + LAYER_INSTANCE);
  const bool second = (u32(anim) & ANIM_SECOND_RES) != 0;
  const u32 r = mem_load32(inst + (second ? MINST_RESOURCE2 : MINST_RESOURCE));
  const u32 k = u32(anim) & ~ANIM_SECOND_RES;
  const u32 own = mem_load32(inst + MINST_RESOURCE);
  // The bone count comes from the instance's first resource even when the animation is from the
  // second.
  const u32 bones = own == 0 ? 0 : anim_res_section_count(c, own);
  mem_store32(layer + LAYER_ANIM, u32(anim));
  mem_store32(layer + LAYER_ANIM_NUMBER, k);
  mem_store32(layer + LAYER_SET, u32(set));
  mem_store32(layer + LAYER_RES, r);
  const u32 t = anim_res_bone_track(c, r, k, u32(set), 0);
  // Bone 0's track is kept in the layer, with its position keys found once here; both are 0 when
  // the entry has no such track.
  mem_store32(layer + LAYER_ROOT_TRACK, t);
  mem_store32(layer + LAYER_ROOT_POS_KEYS, t != 0 ? anim_track_pos_keys(c, t) : 0);
  mem_storef(layer + LAYER_RATE, rate);
  // The direction is the sign of the product, so a negative rate under a negative time factor
  // plays forward.
  const u32 backward = fpu_mul(rate, factor) < 0.0f ? 1 : 0;
  mem_store32(layer + LAYER_LENGTH, u32(r == 0 ? -1 : anim_res_entry_word8(c, r, k, u32(set))));
  mem_store8(layer + LAYER_ENDED, 0);
  mem_store8(layer + LAYER_FADING, 0);
  mem_store8(layer + LAYER_EV_BOUNDARY, 0);
  mem_store8(layer + LAYER_LOOP, loop);
  // One rather than 0 until anim_layer_blend_in stores a real fade length.
  mem_store32(layer + LAYER_FADE_LENGTH, 1);
  {
    GuestFrame frame(c, 16);
    const u32 cursor = frame.at(0);
    mem_store8(cursor, 1);
    anim_layer_root_pos(c, layer + LAYER_ROOT_PREV, layer, mem_load32(layer + LAYER_PREV_FRAME),
                        cursor, backward);
    // The cursor was handed by address to the first sample, so it is reset to give the second one
    // the same starting state.
    mem_store8(cursor, 1);
    anim_layer_root_pos(c, layer + LAYER_ROOT_LAST, layer, mem_load32(layer + LAYER_LENGTH) - 1,
                        cursor, backward);
  }
  const u32 map = mem_load32(layer + LAYER_BONE_MAP), set_bits = mem_load32(layer + LAYER_BONE_SET);
  const u32 channels = mem_load32(layer + LAYER_CHANNELS);
  // A layer whose bone map or channel records the heap refused has no bone to bind.
  if (!anim_layer_holds_bones(layer)) {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[anim] layer %08x has no bone map or channels: no bone is bound\n", layer);
    return;
  }
  for (u32 b = 0; b < bones; ++b, guest_back_edge(c, 0x21ae30)) {
    if (!anim_bone_set_has(set_bits, b)) continue;
    // The membership test above guarantees a real map value, not 0xff. A bone without a track
    // still gets its record reset, so no cursors of the previous animation remain.
    anim_bone_channels_init(c, channels + BCH_BYTES * mem_load8(map + b),
                            anim_res_bone_track(c, r, k, u32(set), s32(b)), backward);
  }
}
GUEST_FUNCTION(anim_layer_bind, 0x21ae30)

void anim_layer_blend_in(GuestContext&, u32 layer, s32 length) {
  mem_store32(layer + LAYER_FADE_ELAPSED, 0);
  mem_store32(layer + LAYER_FADE_LENGTH, u32(length));
  mem_store8(layer + LAYER_FADE_DIR, 0);
  mem_store8(layer + LAYER_FADING, 1);
  // The weight starts at 0 for any non-zero length.
  mem_storef(layer + LAYER_WEIGHT, fpu_div(0.0f, fpu_cvt_s(length)));
  mem_store8(layer + LAYER_EV_FADE_START, 1);
  mem_store8(layer + LAYER_EV_FADE_DONE, 0);
}
GUEST_FUNCTION(anim_layer_blend_in, 0x21b1e0)

void anim_bone_channels_init(GuestContext&, u32 record, u32 track, u32 backward) {
  // Zero counts and a zero rotation pointer mark a bone without keys. BCH_POS_KEYS keeps its old
  // value here, so the counts have to be looked at before it is used.
  if (track == 0) {
    mem_store8(record + BCH_POS_CURSOR, 0);
    mem_store8(record + BCH_POS_COUNT, 0);
    mem_store8(record + BCH_ROT_CURSOR, 0);
    mem_store8(record + BCH_ROT_COUNT, 0);
    mem_store32(record + BCH_ROT, 0);
    return;
  }
  const u8 pos = mem_load8(track + ANIM_TRACK_POS_COUNT), rot = mem_load8(track + ANIM_TRACK_ROT_COUNT);
  mem_store32(record + BCH_ROT, track + ANIM_TRACK_KEYS);
  mem_store8(record + BCH_ROT_COUNT, rot);
  mem_store8(record + BCH_POS_COUNT, pos);
  // Forward playback starts at key 1 and backward playback at the key count, each at its own end
  // of the track.
  mem_store8(record + BCH_ROT_CURSOR, backward == 0 ? 1 : rot);
  mem_store8(record + BCH_POS_CURSOR, backward == 0 ? 1 : pos);
  // The position keys directly follow the rotation keys: with 5 rotation keys they begin 5 key
  // sizes after the first key. anim_track_pos_keys uses the same layout.
  mem_store32(record + BCH_POS_KEYS, track + ANIM_TRACK_KEYS + ANIM_KEY_BYTES * rot);
}
GUEST_FUNCTION(anim_bone_channels_init, 0x217bd0)

u32 anim_res_bone_track(GuestContext& c, u32 r, u32 entry, u32 set, s32 bone) {
  if (r == 0) return 0;  // no resource (the second one absent)
  const u32 e = anim_res_entry(c, r, entry, set);
  if (e == 0) return 0;
  const u32 d = mem_load32(e + ANIM_ENTRY_DATA);
  // The bone is signed, so a negative number is refused before the cast would turn it into a large
  // index.
  if (d == 0 || bone < 0 || u32(bone) >= mem_load16(d + ANIM_DATA_TRACK_COUNT)) return 0;
  // The table offset is relative to the entry's data and so are the track offsets in it; an offset
  // of 0 means the bone has no track.
  const u32 o = mem_load32(d + mem_load32(d + ANIM_DATA_TRACKS) + 4 * u32(bone));
  return o == 0 ? 0 : d + o;
}
GUEST_FUNCTION(anim_res_bone_track, 0x208040)

u32 anim_track_pos_keys(GuestContext&, u32 track) {
  return track + ANIM_TRACK_KEYS + ANIM_KEY_BYTES * mem_load8(track + ANIM_TRACK_ROT_COUNT);
}
GUEST_FUNCTION(anim_track_pos_keys, 0x207e00)

void model_channel_promote(GuestContext&, u32 inst, u32 mask) {
  const u32 mixer = mem_load32(inst + MINST_MIXER);
  // A zero mask must stop here, as the search for the highest bit would find none and run past bit
  // 0.
  if (mask == 0 || mixer == 0) return;
  u32 high = 31;
  while ((mask >> high) == 0) --high;
  const u32 n = sel_mask_channels(mixer);
  // If the highest named channel does not exist nothing is changed, even for lower channels in the
  // mask.
  if (high >= n) return;  // a channel the mixer does not have
  // Both pointers are read before the loops write the slots. For the one-bit mask that
  // model_anim_blend passes this is a plain swap of the channel's two layers.
  const u32 a = mem_load32(mixer_slot(mixer, high) + SLOT_LAYER_A);
  const u32 b = mem_load32(mixer_slot(mixer, high) + SLOT_LAYER_B);
  for (u32 ch = 0; ch < n; ++ch)
    if (mask >> ch & 1) mem_store32(mixer_slot(mixer, ch) + SLOT_LAYER_A, b);
  for (u32 ch = 0; ch < n; ++ch)
    if (mask >> ch & 1) mem_store32(mixer_slot(mixer, ch) + SLOT_LAYER_B, a);
  // The former first layer, now second, is switched off and is free for the next cross-fade.
  for (u32 ch = 0; ch < n; ++ch)
    if (mask >> ch & 1) chobj_enable(mixer, mem_load32(mixer_slot(mixer, ch) + SLOT_LAYER_B), 0);
  mem_store8(mixer + MIX_DIRTY, 1);
  model_primary_refresh(inst);
}
GUEST_FUNCTION(model_channel_promote, 0x213a00)

u32 anim_bonelist_ctl_test(GuestContext& c, u32 ctl, s32 anim, s32 set) {
  const u32 inst = mem_load32(ctl + BLCTL_INSTANCE);
  const u32 owner = mem_load32(inst + MINST_OWNER);
  // Animations of the second resource never turn the controller on, nor does an object that has no
  // owner itself.
  if (owner == 0 || mem_load32(owner + MO_OWNER) == 0 || (u32(anim) & ANIM_SECOND_RES) != 0)
    return 0;
  const u32 r = mem_load32(inst + MINST_RESOURCE);
  if (r == 0 || anim_res_block56(c, r) == 0) return 0;
  const u32 e = anim_res_entry(c, r, u32(anim), u32(set));
  // Bit 0 of the entry's flags says whether the controller may run with this animation; a missing
  // entry counts as no.
  return e != 0 && (mem_load32(e + ANIM_ENTRY_FLAGS) & 1) != 0 ? 1 : 0;
}
GUEST_FUNCTION(anim_bonelist_ctl_test, 0x219550)

void anim_bonelist_ctl_set_on(GuestContext&, u32 ctl, u32 value) {
  // Only the low byte is stored, so callers pass 0 or 1.
  mem_store8(ctl + BLCTL_ON, u8(value));
}
GUEST_FUNCTION(anim_bonelist_ctl_set_on, 0x2194b0)

}  // namespace guest
