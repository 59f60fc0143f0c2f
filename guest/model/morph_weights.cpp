// The morph weight update: each frame the controller's two tracks advance, the cross-fade runs,
// every morph channel of an active track is evaluated at the track's time from its weight keys,
// and each target's final weight is blended from the two slots.
#include <algorithm>

#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/model/model.h"

namespace guest {
namespace morph_weights_detail {

// Byte offsets in a key, which is a halfword time followed by a halfword weight.
constexpr u32 MW_KEY_TIME = 0, MW_KEY_WEIGHT = 2;
constexpr u32 MW_KEY_UNIT = 0x37800080;   // the f32 nearest 1/65535
constexpr u32 MW_WEIGHT_FLOOR = 0x3c23d70a;  // 0.01: weights at or below it count as 0

// The slot pointers are adjacent words and the active flags adjacent bytes, so k must be 0 or 1.
u32 mw_track(u32 ctl, u32 k) { return mem_load32(ctl + MORPH_CTL_SLOT0 + 4 * k); }
bool mw_active(u32 ctl, u32 k) { return mem_load8(ctl + MORPH_CTL_ACTIVE0 + k) != 0; }

// The weight of one target track at time t (ms).
f32 mw_eval(GuestContext& c, u32 track, u32 time_ms) {
  const u32 keys = anim_rel_ptr4(c, track);
  const u32 n = mem_load16(track + MORPH_TRACK_KEYS_COUNT);
  if (n == 0 || keys == 0) return 0.0f;  // no keys (or no key offset): weight 0
  // The bracket returns its two key addresses through guest memory, so they need room on the guest
  // stack.
  GuestFrame frame(c, 16);
  morph_key_bracket(c, n, keys, time_ms, frame.at(0), frame.at(4));
  const u32 p = mem_load32(frame.at(0)), q = mem_load32(frame.at(4));
  const f32 t = f32(s32(time_ms));
  const f32 tp = f32(mem_load16(p + MW_KEY_TIME)), tn = f32(mem_load16(q + MW_KEY_TIME));
  const f32 unit = f32_from_bits(MW_KEY_UNIT);
  const f32 wp = fpu_mul(f32(mem_load16(p + MW_KEY_WEIGHT)), unit);
  const f32 wn = fpu_mul(f32(mem_load16(q + MW_KEY_WEIGHT)), unit);
  // With a single key both sides are the same, and this test avoids dividing by zero. For keys at
  // 100 and 200, time 150 gives 0.5.
  f32 f = tp >= tn ? 0.0f : fpu_div(fpu_sub(t, tp), fpu_sub(tn, tp));
  // Clamping holds the end keys: a time before the first key gives the first weight, one past the
  // last key the last weight.
  f = fpu_max(f, 0.0f);
  f = fpu_min(f, 1.0f);
  const f32 product = fpu_mul(wn, f);
  const f32 v = fpu_add(product, fpu_mul(wp, fpu_sub(1.0f, f)));
  return v <= f32_from_bits(MW_WEIGHT_FLOOR) ? 0.0f : v;
}

}  // namespace morph_weights_detail

void morph_ctrl_update(GuestContext& c, u32 ctl, s32 ms) {
  using namespace morph_weights_detail;
  // These defaults apply while slot 1 is inactive; a running cross-fade replaces both.
  f32 w0 = mem_loadf(MORPH_DEFAULT_W0), w1 = mem_loadf(MORPH_DEFAULT_W1);
  // The controller's scale is applied once here; each track's own rate is applied when it
  // advances, and fades run without that rate.
  const s32 step = fpu_cvt_w(fpu_mul(f32(ms), mem_loadf(ctl + MORPH_CTL_SCALE)));
  morph_ctrl_advance_tracks(c, ctl, step);
  morph_ctrl_update_fades(c, ctl, step);
  // Tested after the fades, because a fade that has just finished moves its track to slot 0 and
  // clears this flag; the defaults then apply in the same frame. A fade weight of 0.25 gives 0.25
  // for slot 1 and 0.75 for slot 0.
  if (mem_load8(ctl + MORPH_CTL_ACTIVE1) != 0) {
    const f32 g = mem_loadf(mw_track(ctl, 1) + MTRACK_FADE_WEIGHT);
    w1 = g;
    w0 = fpu_sub(1.0f, g);
  }
  for (u32 k = 0; k < 2; ++k) {
    if (!mw_active(ctl, k)) continue;
    const u32 r = mw_track(ctl, k);
    const u32 time_ms = mem_load32(r + MTRACK_TIME);
    for (u32 ch = 0; ch < mem_load16(r + MTRACK_CHANNEL_COUNT); ++ch, guest_back_edge(c, 0x217150)) {
      const u32 channels = mem_load32(r + MTRACK_CHANNELS);
      if (channels == 0) break;  // an animation without its channel array
      const u32 h = channels + MORPH_CHANNEL_BYTES * ch;
      const u32 first = anim_rel_ptr4(c, h);
      if (first == 0) continue;
      for (u32 s = 0; s < mem_load16(h + MORPH_CHANNEL_TARGETS); ++s, guest_back_edge(c, 0x217150)) {
        const u32 track = first + MORPH_TRACK_BYTES * s;
        const f32 v = mw_eval(c, track, time_ms);
        // The first halfwords of the channel and of the track together identify the target; k
        // picks which of its two slot weights is set.
        morph_set_target_weight(c, ctl, mem_load16(h), mem_load16(track), k, v);
      }
    }
  }
  // Runs only after both slots are evaluated, since the result overwrites slot 0's weight. A
  // target that no slot 0 channel sets therefore enters the next frame with this result.
  for (u32 e = 0; s32(e) < s32(mem_load32(ctl + MORPH_CTL_TARGET_COUNT)); ++e,
           guest_back_edge(c, 0x217150)) {
    const u32 t = mem_load32(ctl + MORPH_CTL_TARGETS) + MORPH_TARGET_BYTES * e;
    const f32 second = fpu_mul(w1, mem_loadf(t + MORPH_TARGET_SLOT1));
    mem_storef(t + MORPH_TARGET_WEIGHT, fpu_add(fpu_mul(w0, mem_loadf(t + MORPH_TARGET_WEIGHT)), second));
  }
}
GUEST_FUNCTION(morph_ctrl_update, 0x217150)

void morph_ctrl_advance_tracks(GuestContext& c, u32 ctl, s32 step) {
  using namespace morph_weights_detail;
  for (u32 k = 0; k < 2; ++k)
    if (mw_active(ctl, k)) morph_track_advance(c, mw_track(ctl, k), step);
}
GUEST_FUNCTION(morph_ctrl_advance_tracks, 0x217470)

void morph_ctrl_update_fades(GuestContext& c, u32 ctl, s32 step) {
  using namespace morph_weights_detail;
  for (u32 k = 0; k < 2; ++k)
    if (mw_active(ctl, k)) morph_track_fade(c, mw_track(ctl, k), step);
  // The faded-in track becomes slot 0 and plays on alone. The old track's record stays in slot 1,
  // ready for the next fade.
  if (mem_load8(ctl + MORPH_CTL_ACTIVE1) != 0 &&
      mem_load8(mw_track(ctl, 1) + MTRACK_FADE_DONE) != 0) {
    const u32 a = mw_track(ctl, 0);
    mem_store32(ctl + MORPH_CTL_SLOT0, mw_track(ctl, 1));
    mem_store32(ctl + MORPH_CTL_SLOT1, a);
    mem_store8(ctl + MORPH_CTL_ACTIVE1, 0);
  }
}
GUEST_FUNCTION(morph_ctrl_update_fades, 0x2174f0)

void morph_track_advance(GuestContext&, u32 r, s32 ms) {
  mem_store8(r + MTRACK_CROSSED, 0);
  const s32 step = fpu_cvt_w(fpu_mul(f32(ms), mem_loadf(r + MTRACK_RATE)));
  const u32 now = mem_load32(r + MTRACK_TIME);
  // Stored before the held test, so a held track shows equal previous and current times.
  mem_store32(r + MTRACK_PREV, now);
  if (mem_load8(r + MTRACK_HELD) != 0) return;
  // The sum is unsigned so that overflow wraps instead of being undefined.
  const s32 t = s32(now + u32(step));
  mem_store32(r + MTRACK_TIME, u32(t));
  const s32 len = s32(mem_load32(r + MTRACK_LENGTH));
  if (t >= 0 && t < len) return;
  mem_store8(r + MTRACK_CROSSED, 1);
  // A looping track comes back into range by the remainder (what repeated steps of one length
  // give); a looping track without a positive length is held like one that does not loop.
  if (mem_load8(r + MTRACK_LOOP) != 0 && len > 0) {
    // The remainder takes the sign of t: with length 100, 230 becomes 30, while -30 stays -30 and
    // needs the length added to give 70.
    s32 m = s32(s64(t) % len);
    if (m < 0) m += len;
    mem_store32(r + MTRACK_TIME, u32(m));
    return;
  }
  // With length 100, 130 is held at 99 and -5 at 0. The flag set below blocks further movement
  // until setup clears it.
  const s32 held = std::min(std::max(t, 0), std::max(len - 1, 0));
  mem_store32(r + MTRACK_TIME, u32(held));
  mem_store8(r + MTRACK_HELD, 1);
}
GUEST_FUNCTION(morph_track_advance, 0x2165b0)

void morph_track_fade(GuestContext&, u32 r, s32 ms) {
  // Cleared on each call, so the flag marks only the step in which the fade ends.
  mem_store8(r + MTRACK_FADE_DONE, 0);
  if (mem_load8(r + MTRACK_FADING) == 0) {
    mem_storef(r + MTRACK_FADE_WEIGHT, 1.0f);
    return;
  }
  // The magnitude is used, so a negative step still moves the fade towards its end. Negating as
  // unsigned also covers the lowest s32.
  const u32 a = ms < 0 ? 0u - u32(ms) : u32(ms);
  s32 elapsed = s32(mem_load32(r + MTRACK_FADE_ELAPSED));
  const s32 len = s32(mem_load32(r + MTRACK_FADE_LENGTH));
  // Pins the elapsed time to the end it reached, so an overshoot cannot take the weight outside 0
  // to 1.
  auto finish = [r](s32 at) {
    mem_store32(r + MTRACK_FADE_ELAPSED, u32(at));
    mem_store8(r + MTRACK_FADE_DONE, 1);
    mem_store8(r + MTRACK_FADING, 0);
  };
  if (mem_load8(r + MTRACK_FADE_OUT) == 0) {
    elapsed = s32(u32(elapsed) + a);
    mem_store32(r + MTRACK_FADE_ELAPSED, u32(elapsed));
    if (!(elapsed < len)) finish(len);
  } else {
    elapsed = s32(u32(elapsed) - a);
    mem_store32(r + MTRACK_FADE_ELAPSED, u32(elapsed));
    if (elapsed <= 0) finish(0);
  }
  // Elapsed is read again because finish may have replaced it: 50 of 200 gives 0.25, and a
  // finished fade-in gives 1.
  mem_storef(r + MTRACK_FADE_WEIGHT, fpu_div(f32(s32(mem_load32(r + MTRACK_FADE_ELAPSED))), f32(len)));
}
GUEST_FUNCTION(morph_track_fade, 0x2166e0)

void morph_key_bracket(GuestContext&, u32 n, u32 keys, s32 t, u32 out0, u32 out1) {
  n &= 0xffff;
  if (n < 2) {
    // One key (and the invalid empty track, without reading it): that key on both sides.
    mem_store32(out0, keys);
    mem_store32(out1, keys);
    return;
  }
  // Finds the first key later than t and pairs it with the one before. With keys at 0, 100 and
  // 200, t = 100 gives the second and third. Starting at 1 means a time before the first key still
  // gets the first two.
  for (u32 i = 1; i < n; ++i) {
    const u32 key = keys + MORPH_KEY_BYTES * i;
    if (t < s32(mem_load16(key))) {
      mem_store32(out0, key - MORPH_KEY_BYTES);
      mem_store32(out1, key);
      return;
    }
  }
  // At or past the last key the last two are returned, and mw_eval's clamp settles on the last.
  mem_store32(out0, keys + MORPH_KEY_BYTES * (n - 2));
  mem_store32(out1, keys + MORPH_KEY_BYTES * (n - 1));
}
GUEST_FUNCTION(morph_key_bracket, 0x2170c0)

void morph_set_target_weight(GuestContext&, u32 ctl, u32 ordinal, u32 index, u32 slot, f32 value) {
  const s32 n = s32(mem_load32(ctl + MORPH_CTL_TARGET_COUNT));
  const u32 targets = mem_load32(ctl + MORPH_CTL_TARGETS);
  // The first match takes the value; without a match nothing is written.
  for (s32 e = 0; e < n; ++e) {
    const u32 t = targets + MORPH_TARGET_BYTES * u32(e);
    if (mem_load16(t + MORPH_TARGET_ORDINAL) == (ordinal & 0xffff) &&
        mem_load16(t + MORPH_TARGET_INDEX) == (index & 0xffff)) {
      mem_storef(t + MORPH_TARGET_WEIGHT + 4 * slot, value);
      return;
    }
  }
}
GUEST_FUNCTION(morph_set_target_weight, 0x217600)

u32 anim_rel_ptr4(GuestContext&, u32 record) {
  // The offset counts from the record's start, not from this word: 0x20 in a record at 0x1000
  // gives 0x1020. A 0 means no data and stays 0.
  const u32 w = mem_load32(record + 4);
  return w == 0 ? 0 : record + w;
}
GUEST_FUNCTION(anim_rel_ptr4, 0x2085e0, 0x208600)

}  // namespace guest
