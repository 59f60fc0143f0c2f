// The two-player split bar of the first panel: each player's share grows from its end of the
// bar, freezes with a pulse once the two levels make a whole, and gives way to the red bar of
// a game-state condition or to the countdown of the owner's timed state; the panel's marker
// sprite marks the split.
#include "guest/display/display.h"
#include "guest/math/math.h"
#include "guest/large_object/large_object.h"
#include "guest/math/math_approx.h"
#include "guest/menus/menus.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/state_classes_1/hud_module.h"

namespace guest {
namespace hud_split_detail {

using namespace state_classes_1;

// Draws one frame of a two-player bar and advances the state behind it, which lives in the panel's
// guest memory between calls. The draw routine first moves the shares, idle time, timed flag,
// frozen split and pulsing glow forward by dt. It then picks exactly one picture: the full red
// bar, the shrinking red countdown strips, or the two player shares. The helpers above it build
// colours, move a share and pass floats to the marker routine, which takes them by guest address.
constexpr u32 HSB_PLAYER0 = 0x0000ff00u, HSB_PLAYER1 = 0x0000b0ffu, HSB_RED = 0x000000ffu;

u8 byte_of(f32 v) { return u8(fpu_cvt_w(v)); }

// The colour's alpha from `glow`, then multiplied by the panel's fade.
u32 glowing(u32 rgb, f32 glow, f32 fade) {
  // The glow is reduced to a whole byte before the fade is applied: glow 0.6 gives 153, and a fade
  // of 1.0 leaves 153 in the top byte. The colour constants leave that byte zero, so OR is enough.
  const u8 a = byte_of(fpu_mul(255.0f, glow));
  return rgb | u32(byte_of(fpu_mul(fpu_cvt_s(a), fade))) << 24;
}

// The marker with its alpha read from `alpha_at` (the frozen result's alphas are game data).
void marker_from(GuestContext& c, u32 p, u32 side, s32 x, s32 y, u32 alpha_at, f32 dt) {
  // The callee reads dt through an address, so the value needs a guest stack slot that stays alive
  // until the call returns.
  GuestFrame frame(c, 16);
  mem_storef(frame.at(0), dt);
  hud_panel_draw_marker(c, p, side, x, y, alpha_at, frame.at(0));
}

// The alpha slot belongs to this frame, which outlives the nested frame marker_from opens for dt.
void marker(GuestContext& c, u32 p, u32 side, s32 x, s32 y, f32 alpha, f32 dt) {
  GuestFrame frame(c, 16);
  mem_storef(frame.at(0), alpha);
  marker_from(c, p, side, x, y, frame.at(0), dt);
}

// A share moves up towards its level at 0.1 a second and drops to it at once.
void follow(u32 share, u32 level, f32 dt) {
  // At 0.1 a second, a share at 0.30 needs two seconds to reach a level of 0.50.
  if (mem_loadf(level) > mem_loadf(share))
    mem_storef(share, fpu_add(fpu_add(mem_loadf(share), 0.0f), fpu_mul(0.1f, dt)));
  // This also trims an overshoot from the step above, so a share never ends up above its level and
  // the glow boost computed from the gap cannot go negative.
  if (mem_loadf(share) > mem_loadf(level)) mem_storef(share, mem_loadf(level));
}

f32 timer_value(GuestContext& c, u32 o) {
  return obj_vcall<f32>(c, o, HPNL_O_OP_TIMER);
}

}  // namespace hud_split_detail

using namespace state_classes_1;
using namespace hud_split_detail;

void hud_panel_draw_split_bar(GuestContext& c, u32 p, f32 dt) {
  const u32 o = mem_load32(p + HPNL_OWNER);
  // Leaving here or at the next check changes no panel state, so shares, glow and idle time resume
  // where they stopped.
  if (o == 0 || mem_load8(p + HPNL_SHOWN) == 0 || mem_load8(p + HPNL_SPLIT_ON) == 0) return;
  const u32 a = registry_object_by_key(c, 0), b = registry_object_by_key(c, 1);
  if (a == 0 || b == 0 || mem_load32(a + LO_SWITCH_VALUE) != 0) return;
  const f32 l0 = lobj_level_get(c, a + LO_VITALITY), l1 = lobj_level_get(c, b + LO_VITALITY);
  mem_storef(p + HPNL_LEVEL0, l0);
  mem_storef(p + HPNL_LEVEL1, l1);
  follow(p + HPNL_SHARE0, p + HPNL_LEVEL0, dt);
  follow(p + HPNL_SHARE1, p + HPNL_LEVEL1, dt);
  // Idle time builds up only while both shares have caught up with their levels; a moving share
  // restarts it.
  if (mem_loadf(p + HPNL_LEVEL0) != mem_loadf(p + HPNL_SHARE0) ||
      mem_loadf(p + HPNL_LEVEL1) != mem_loadf(p + HPNL_SHARE1)) {
    mem_storef(p + HPNL_IDLE, 0.0f);
  } else {
    mem_storef(p + HPNL_IDLE, fpu_add(mem_loadf(p + HPNL_IDLE), dt));
    mem_store8(p + HPNL_IDLE_STEPPED, 1);
  }
  if (obj_vcall<u32>(c, o, HPNL_O_OP_TIMED) == 0) {
    mem_store8(p + HPNL_TIMED, 0);
  } else {
    // The timer's value is captured once, on the first timed frame, as the total that later frames
    // divide by.
    if (mem_load8(p + HPNL_TIMED) == 0) {
      mem_store8(p + HPNL_TIMED, 1);
      mem_storef(p + HPNL_TIMED_TOTAL, timer_value(c, o));
    }
    mem_storef(p + HPNL_IDLE, 0.0f);
  }
  const s32 w = fpu_cvt_w(mem_loadf(p + HPNL_BAR_W));
  const s32 th = fpu_cvt_w(fpu_mul(5.0f, mem_loadf(p + HPNL_SCALE)));
  // The test uses the levels just read, not the stored ones, which the frozen branch overwrites.
  // The split can therefore thaw once the sum falls below 1.0 and the timed state is over.
  if (fpu_add(l0, l1) < 1.0f && mem_load8(p + HPNL_TIMED) == 0) {
    mem_store8(p + HPNL_FROZEN, 0);
    mem_storef(p + HPNL_GLOW, 0.6f);
  } else {
    // The split is latched on the first frame only. Player 1 gets the remainder, not its own
    // level: levels 0.45 and 0.60 freeze as 0.45 and 0.55, so the two parts fill the bar.
    if (mem_load8(p + HPNL_FROZEN) == 0) {
      mem_store8(p + HPNL_FROZEN, 1);
      mem_storef(p + HPNL_FROZEN0, mem_loadf(p + HPNL_LEVEL0));
      mem_storef(p + HPNL_FROZEN1, fpu_sub(1.0f, mem_loadf(p + HPNL_LEVEL0)));
    }
    // Levels and shares are both overwritten, which leaves no gap between them and so no extra
    // glow while frozen.
    mem_storef(p + HPNL_SHARE0, mem_loadf(p + HPNL_FROZEN0));
    mem_storef(p + HPNL_LEVEL0, mem_loadf(p + HPNL_FROZEN0));
    mem_storef(p + HPNL_SHARE1, mem_loadf(p + HPNL_FROZEN1));
    mem_storef(p + HPNL_LEVEL1, mem_loadf(p + HPNL_FROZEN1));
    mem_storef(p + HPNL_IDLE, 0.0f);
    f32 glow = fpu_add(fpu_add(0.0f, mem_loadf(p + HPNL_GLOW)), fpu_mul(mem_loadf(p + HPNL_GLOW_SPEED), dt));
    mem_storef(p + HPNL_GLOW, glow);
    // The glow swings between 0.3 and 1.0. Clamping to the limit before reversing the speed puts
    // the next step back inside the range, so the direction does not flip twice.
    if (glow > 1.0f) {
      mem_storef(p + HPNL_GLOW, 1.0f);
      mem_storef(p + HPNL_GLOW_SPEED, fpu_mul(mem_loadf(p + HPNL_GLOW_SPEED), -1.0f));
    }
    if (mem_loadf(p + HPNL_GLOW) < 0.3f) {
      mem_storef(p + HPNL_GLOW, 0.3f);
      mem_storef(p + HPNL_GLOW_SPEED, fpu_mul(mem_loadf(p + HPNL_GLOW_SPEED), -1.0f));
    }
  }
  const s32 x = hud_nearest(mem_loadf(p + HPNL_BAR_X)), y = hud_nearest(mem_loadf(p + HPNL_BAR_Y));
  const s32 my = y + th / 2;
  const f32 fade = mem_loadf(p + HPNL_FADE);
  const u32 red = glowing(HSB_RED, mem_loadf(p + HPNL_GLOW), fade);
  // This condition takes precedence over the countdown. Two red halves meet in the middle, where
  // both markers are drawn at full alpha.
  if (menu_state_bit_test(c, HUDM_COND_RED_BAR) != 0) {
    const s32 half = hud_nearest(fpu_mul(0.5f, mem_loadf(p + HPNL_BAR_W)));
    hud_fill_rect(c, x + half, y, half, th, red);
    marker(c, p, 0, x + half, my, 1.0f, dt);
    hud_fill_rect(c, x, y, half, th, red);
    marker(c, p, 1, half + x, my, 1.0f, dt);
    return;
  }
  const f32 total = mem_loadf(p + HPNL_TIMED_TOTAL);
  // A total of zero or less would break the division below, so that case falls through to the
  // player shares.
  if (mem_load8(p + HPNL_TIMED) != 0 && total > 0.0f) {
    // Each strip covers at most half the bar. With a width of 200, a total of 10 and a timer value
    // of 4, the fraction is 0.2 and each strip is 40 wide, one at either end.
    const f32 f = fpu_mul(fpu_div(timer_value(c, o), total), 0.5f);
    const s32 hw = hud_nearest(fpu_mul(f, fpu_cvt_s(w)));
    const f32 bw = mem_loadf(p + HPNL_BAR_W);
    const s32 xr = hud_nearest(fpu_sub(fpu_add(fpu_add(bw, mem_loadf(p + HPNL_BAR_X)), 0.0f), fpu_mul(f, bw)));
    hud_fill_rect(c, xr, y, hw, th, red);
    const f32 t2 = timer_value(c, o);
    // The markers fade out over the first unit of elapsed time: with a total of 5, a timer value
    // of 4.75 gives alpha 0.75, and 4 or less gives 0.
    const f32 alpha = fpu_min(fpu_max(fpu_sub(1.0f, fpu_sub(mem_loadf(p + HPNL_TIMED_TOTAL), t2)), 0.0f), 1.0f);
    marker(c, p, 0, xr, my, alpha, dt);
    hud_fill_rect(c, x, y, hw, th, red);
    marker(c, p, 1, hw + x, my, alpha, dt);
    return;
  }
  const f32 share1 = mem_loadf(p + HPNL_SHARE1), share0 = mem_loadf(p + HPNL_SHARE0);
  const f32 glow = mem_loadf(p + HPNL_GLOW);
  // A share still chasing its level shines brighter: a gap of 0.02 adds 0.4, lifting a glow of 0.6
  // to the cap of 1.0.
  const f32 glow1 = fpu_min(1.0f, fpu_add(glow, fpu_mul(20.0f, fpu_sub(mem_loadf(p + HPNL_LEVEL1), share1))));
  const s32 len1 = hud_nearest(fpu_mul(fpu_cvt_s(w), share1));
  // Player 1's part is anchored to the right end, so it grows leftwards.
  hud_fill_rect(c, x + w - len1, y, len1, th, glowing(HSB_PLAYER1, glow1, fade));
  const f32 glow0 = fpu_min(1.0f, fpu_add(glow, fpu_mul(20.0f, fpu_sub(mem_loadf(p + HPNL_LEVEL0), share0))));
  const s32 len0 = hud_nearest(fpu_mul(fpu_cvt_s(w), share0));
  hud_fill_rect(c, x, y, len0, th, glowing(HSB_PLAYER0, glow0, fade));
  // Until the split is frozen the two parts need not meet, so there is no single point to mark.
  if (mem_load8(p + HPNL_FROZEN) == 0) return;
  const s32 xs = len0 + x;
  marker_from(c, p, 1, xs, my, HUDM_MARKER_ALPHA_A, dt);
  marker_from(c, p, 0, xs, my, HUDM_MARKER_ALPHA_B, dt);
}
GUEST_FUNCTION(hud_panel_draw_split_bar, 0x2a0d50)

void hud_panel_draw_marker(GuestContext& c, u32 p, u32 side, s32 x, s32 y, u32 alpha, u32 dt) {
  if (mem_load32(p + HPNL_MARKER_IMAGE) == 0) return;
  const u32 w = p + HPNL_WIDGET;
  cxx_vcall(c, w, HPNL_WOP_ALPHA, mem_loadf(alpha));
  if (side == 0) {
    // The mirrored marker is shifted by its width less 37, so the column 37 in from its right edge
    // falls on x, matching the column 37 in from the left edge for the other side.
    cxx_vcall(c, w, HPNL_WOP_POSITION, x - (s32(mem_load32(p + HPNL_W_WIDTH)) - 37), y - 11);
    // Swapping the two U coordinates flips the image horizontally. They are swapped back after the
    // draw because both sides share this one sprite.
    const u32 u0 = mem_load32(p + HPNL_W_U0);
    mem_store32(p + HPNL_W_U0, mem_load32(p + HPNL_W_U1));
    mem_store32(p + HPNL_W_U1, u0);
    cxx_vcall(c, w, HPNL_WOP_DRAW, mem_loadf(dt));
    const u32 u1 = mem_load32(p + HPNL_W_U0);
    mem_store32(p + HPNL_W_U0, mem_load32(p + HPNL_W_U1));
    mem_store32(p + HPNL_W_U1, u1);
    return;
  }
  cxx_vcall(c, w, HPNL_WOP_POSITION, x - 37, y - 11);
  cxx_vcall(c, w, HPNL_WOP_DRAW, mem_loadf(dt));
}
GUEST_FUNCTION(hud_panel_draw_marker, 0x29f520)

}  // namespace guest
