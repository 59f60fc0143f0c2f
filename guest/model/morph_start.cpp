// Morph animation start: an animation of the controller's resource starts at once in slot 0,
// replacing what plays, or in slot 1, fading in over the current one.
#include "guest/model/model.h"

namespace guest {
namespace morph_start_detail {

// The resource and entry index an animation number names (bit 15: the alternate resource).
void ms_resolve(u32 ctl, s32 x, u32& res, u32& index) {
  res = mem_load32(ctl + MORPH_CTL_RES);
  index = u32(x);
  if ((u32(x) & ANIM_SECOND_RES) != 0) {
    res = mem_load32(ctl + MORPH_CTL_RES2);
    // For 0x8003 this gives index 3 of the alternate resource; a number without bit 15 is used
    // whole as the index.
    index = u32(x) & 0x7fff;
  }
}

// The -1 for an absent resource lets a caller's test for a length of 0 or less cover it too.
s32 ms_length(GuestContext& c, u32 res, u32 index, u32 set) {
  return res == 0 ? -1 : anim_res_entry_word8(c, res, index, set);
}

}  // namespace morph_start_detail

// A fade of 0 selects the immediate start, where mode has no use. Both callees take loop before
// start, the reverse of the order here.
void morph_anim_start(GuestContext& c, u32 ctl, s32 x, s32 set, s32 fade, s32 mode, s32 start,
                      u32 loop, f32 rate) {
  if (fade == 0)
    morph_anim_start_now(c, ctl, x, set, loop, start, rate);
  else
    morph_anim_start_fade(c, ctl, x, set, fade, mode, loop, start, rate);
}
GUEST_FUNCTION(morph_anim_start, 0x217b90)

void morph_anim_start_now(GuestContext& c, u32 ctl, s32 x, s32 set, u32 loop, s32 start, f32 rate) {
  using namespace morph_start_detail;
  if (mem_load32(ctl + MORPH_CTL_TARGET_COUNT) == 0) return;
  // Mask 3 zeroes both slots, because the update writes only targets that a channel names; the
  // others would keep the old animation's weights.
  morph_clear_weights(c, ctl, 3);
  // -1 means stop and has to be caught before ms_resolve: its bit 15 is set, so it would resolve
  // to entry 0x7fff of the alternate resource.
  if (x == -1) {
    mem_store32(ctl + MORPH_CTL_STOPS, mem_load32(ctl + MORPH_CTL_STOPS) - 1);
    mem_store8(ctl + MORPH_CTL_ACTIVE0, 0);
    return;
  }
  u32 res, index;
  ms_resolve(ctl, x, res, index);
  if (ms_length(c, res, index, u32(set)) <= 0) {
    mem_store8(ctl + MORPH_CTL_ACTIVE0, 0);
    return;
  }
  const u32 e = anim_res_entry(c, res, index, u32(set));
  if (e == 0) return;
  mem_store8(ctl + MORPH_CTL_ACTIVE0, 1);
  const u32 r = mem_load32(ctl + MORPH_CTL_SLOT0);
  const f32 scale = mem_loadf(ctl + MORPH_CTL_SCALE);
  morph_track_setup(c, r, res, e, x, set, loop & 0xff, rate, scale);
  // Setup must come first, since it writes the resource and rate read here and would overwrite the
  // time. A start of 0 keeps the time setup chose. Mode 0 reads no other track, hence the 0.
  if (start != 0) morph_track_set_start(c, r, 0, start, 0, scale);
  // Ends any cross-fade, so the next update blends with the default weights instead of slot 1's
  // fade weight.
  mem_store8(ctl + MORPH_CTL_ACTIVE1, 0);
}
GUEST_FUNCTION(morph_anim_start_now, 0x2178c0)

void morph_anim_start_fade(GuestContext& c, u32 ctl, s32 x, s32 set, s32 fade, s32 mode, u32 loop,
                           s32 start, f32 rate) {
  using namespace morph_start_detail;
  // Unlike the immediate start, -1 is no stop here: nothing changes.
  if (x == -1) return;
  // With slot 0 idle there is nothing to fade from, so the animation starts at once and fade and
  // mode are dropped.
  if (mem_load8(ctl + MORPH_CTL_ACTIVE0) == 0) {
    morph_anim_start_now(c, ctl, x, set, loop, start, rate);
    return;
  }
  morph_clear_weights(c, ctl, 2);
  // A fade is still running: its incoming track moves to slot 0 and becomes the one to fade from,
  // while the older track's record is freed for the new animation. Only the pointers swap.
  if (mem_load8(ctl + MORPH_CTL_ACTIVE1) == 1) {
    const u32 a = mem_load32(ctl + MORPH_CTL_SLOT0);
    mem_store32(ctl + MORPH_CTL_SLOT0, mem_load32(ctl + MORPH_CTL_SLOT1));
    mem_store32(ctl + MORPH_CTL_SLOT1, a);
    mem_store8(ctl + MORPH_CTL_ACTIVE1, 0);
  }
  u32 res, index;
  ms_resolve(ctl, x, res, index);
  // Without the alternate resource the animation is missing.
  const u32 e = res == 0 ? 0 : anim_res_entry(c, res, index, u32(set));
  // Read after the swap above, so r0 is the track that goes on playing and r1 the record to fill.
  const u32 r0 = mem_load32(ctl + MORPH_CTL_SLOT0), r1 = mem_load32(ctl + MORPH_CTL_SLOT1);
  if (e == 0) return;
  const f32 scale = mem_loadf(ctl + MORPH_CTL_SCALE);
  morph_track_setup(c, r1, res, e, x, set, loop & 0xff, rate, scale);
  // The low byte of mode is sign-extended, so 0xff becomes -1, which matches no case and keeps the
  // time from setup.
  morph_track_set_start(c, r1, s32(s8(mode & 0xff)), start, r0, scale);
  // Follows setup, which resets the fade fields and sets the weight to 1.
  morph_track_fade_in(c, r1, fade);
  mem_store8(ctl + MORPH_CTL_ACTIVE1, 1);
}
GUEST_FUNCTION(morph_anim_start_fade, 0x217a20)

void morph_track_setup(GuestContext&, u32 r, u32 res, u32 e, s32 x, s32 set, u32 loop, f32 rate,
                       f32 scale) {
  const f32 speed = fpu_mul(scale, rate);
  mem_store32(r + MTRACK_ANIM, u32(x));
  mem_store32(r + MTRACK_SET, u32(set));
  const u32 len = mem_load32(e + ANIM_ENTRY_LENGTH);
  mem_store32(r + MTRACK_LENGTH, len);
  // Only the sign of the speed counts: a length of 40 starts at 39 when played backwards,
  // otherwise at 0.
  const u32 t = 0.0f > speed ? len - 1 : 0;
  mem_store32(r + MTRACK_TIME, t);
  mem_store32(r + MTRACK_PREV, t);
  mem_storef(r + MTRACK_RATE, rate);
  mem_storef(r + MTRACK_FADE_WEIGHT, 1.0f);
  mem_store8(r + MTRACK_SETUP, 1);
  mem_store8(r + MTRACK_LOOP, u8(loop));
  // Clears every flag byte from MTRACK_HELD to MTRACK_FADE_DONE, so it depends on their layout; a
  // held flag left set would stop the new animation from advancing.
  for (u32 b = MTRACK_HELD; b <= MTRACK_FADE_DONE; ++b) mem_store8(r + b, 0);
  mem_store32(r + MTRACK_FADE_ELAPSED, 0);
  mem_store32(r + MTRACK_FADE_LENGTH, 0);
  mem_store16(r + MTRACK_CHANNEL_COUNT, u16(mem_load32(e + ANIM_ENTRY_MORPH_COUNT)));
  mem_store32(r + MTRACK_RESOURCE, res);
  const u32 d = mem_load32(e + ANIM_ENTRY_DATA);
  const u32 m = d == 0 ? 0 : mem_load16(d + ANIM_DATA_MORPH);
  // The halfword counts units of 16 bytes from the data: 3 gives d + 48. A 0 is kept as a null
  // address, at which the update skips the track's channels.
  mem_store32(r + MTRACK_CHANNELS, m == 0 ? 0 : d + 16 * m);
  mem_store32(r + MTRACK_ENTRY, e);
}
GUEST_FUNCTION(morph_track_setup, 0x216330)

void morph_track_set_start(GuestContext& c, u32 r, s32 mode, s32 start, u32 other, f32 scale) {
  using namespace morph_start_detail;
  const u32 res = mem_load32(r + MTRACK_RESOURCE);
  auto length = [&](u32 track) {
    return ms_length(c, res, mem_load32(track + MTRACK_ANIM), mem_load32(track + MTRACK_SET));
  };
  u32 t;
  switch (mode) {
    case 0:
      // Backwards play ignores start and begins at the last time.
      t = 0.0f > fpu_mul(scale, mem_loadf(r + MTRACK_RATE)) ? u32(length(r) - 1) : u32(start);
      break;
    case 1:
    case 2: {
      // Carries over the relative position: with the other track at 30 of 120 and a length of 80
      // here, mode 1 gives 20 and mode 2, which mirrors it, gives 60.
      const f32 lo = f32(length(other)), ln = f32(length(r));
      const f32 p = fpu_div(f32(s32(mem_load32(other + MTRACK_TIME))), lo);
      t = u32(fpu_cvt_w(fpu_mul(mode == 1 ? p : fpu_sub(1.0f, p), ln)));
      break;
    }
    case 3:
      // The time is copied unscaled and may exceed this track's length; the next advance wraps or
      // holds it.
      t = mem_load32(other + MTRACK_TIME);
      break;
    default:
      return;
  }
  mem_store32(r + MTRACK_PREV, t);
  mem_store32(r + MTRACK_TIME, t);
}
GUEST_FUNCTION(morph_track_set_start, 0x2163f0)

void morph_track_fade_in(GuestContext&, u32 r, s32 fade) {
  mem_store32(r + MTRACK_FADE_ELAPSED, 0);
  mem_store32(r + MTRACK_FADE_LENGTH, u32(fade));
  mem_store8(r + MTRACK_FADE_OUT, 0);
  mem_store8(r + MTRACK_FADING, 1);
  // The weight starts at 0. The divisor needs a nonzero fade, which morph_anim_start ensures by
  // sending 0 to the immediate start.
  mem_storef(r + MTRACK_FADE_WEIGHT, fpu_div(0.0f, f32(fade)));
  mem_store8(r + MTRACK_FADE_DONE, 0);
}
GUEST_FUNCTION(morph_track_fade_in, 0x216570)

void morph_clear_weights(GuestContext& c, u32 ctl, u32 mask) {
  for (s32 e = 0; e < s32(mem_load32(ctl + MORPH_CTL_TARGET_COUNT)); ++e, guest_back_edge(c, 0x217590)) {
    const u32 t = mem_load32(ctl + MORPH_CTL_TARGETS) + MORPH_TARGET_BYTES * u32(e);
    // Bit s of the mask selects slot s: 1 is slot 0, 2 is slot 1.
    for (u32 s = 0; s < 2; ++s)
      if ((mask >> s & 1) != 0) mem_storef(t + MORPH_TARGET_WEIGHT + 4 * s, 0.0f);
  }
}
GUEST_FUNCTION(morph_clear_weights, 0x217590)

}  // namespace guest
