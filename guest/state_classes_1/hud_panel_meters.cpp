// A player panel's two meters: health (draining slowly, blinking when low, pulsing while the
// game state asks for a full meter) and the second meter; and the panel's idle clock.
#include "guest/display/display.h"
#include "guest/math/math.h"
#include "guest/large_object/large_object.h"
#include "guest/math/math_approx.h"
#include "guest/menus/menus.h"
#include "guest/script/script.h"
#include "guest/state_classes_1/hud_module.h"
#include "guest/state_handlers/state_handlers.h"
#include "guest/system/system.h"

namespace guest {
namespace hud_meters_detail {

using namespace state_classes_1;

// Draws a panel's bars as plain filled rectangles and, in the same pass, decides whether the panel
// counts as idle. Health and the second value become ratios first; these move the shown health and
// step or clear the idle clock, and only then are the bars laid out and filled. Steps come before
// the clears that follow them, so a later reason to stay visible overrides the time just added.
// The caller must clear the stepped flag before each draw.
constexpr u32 HPM_BORDER = 0xff000000u, HPM_DRAIN = 0xa00000ffu, HPM_HEALTH = 0xff0000ffu,
              HPM_SECOND_FULL = 0xffff0000u, HPM_SECOND_REFILL = 0xff808080u;

// A colour word (R in the low byte) with its alpha multiplied by `fade`.
u32 faded(u32 rgba, f32 fade) {
  // Only the alpha is scaled: the drain colour's 160 at fade 0.5 becomes 80.
  const u8 a = u8(fpu_cvt_w(fpu_mul(fpu_cvt_s(s32(rgba >> 24)), fade)));
  return (rgba & 0x00ffffffu) | u32(a) << 24;
}

u8 byte_of(f32 v) { return u8(fpu_cvt_w(v)); }

// The pulse's brightness from its phase, advanced by dt x 2 pi and stored back.
f32 pulse(u32 phase_at, f32 dt) {
  // The result swings between about 0 and 0.5, one cycle for each 1.0 of accumulated dt. The phase
  // lives in a global, so panels pulsing in the same frame advance it in turn.
  const f32 phase = fpu_add(mem_loadf(phase_at), fpu_mul(dt, MATH_TWO_PI));
  mem_storef(phase_at, phase);
  return fpu_add(0.25f, fpu_div(math_sin_approx(phase), 4.0f));
}

void step_idle(u32 p, f32 dt) {
  mem_storef(p + HPNL_IDLE, fpu_add(mem_loadf(p + HPNL_IDLE), dt));
  mem_store8(p + HPNL_IDLE_STEPPED, 1);
}

}  // namespace hud_meters_detail

using namespace state_classes_1;
using namespace hud_meters_detail;

void hud_panel_draw_meters(GuestContext& c, u32 p, s32 x, s32 y) {
  const f32 dt = sys_clock_step(HUDM_FRAME_STEP);
  const u32 o = mem_load32(p + HPNL_OWNER);
  if (o == 0 || mem_load8(p + HPNL_SHOWN) == 0) return;
  const u32 linked = mem_load32(o + LO_SWITCH_VALUE);
  // Health is read from the linked object when there is one; the second value and the flags still
  // come from the owner.
  const u32 vital = (linked != 0 ? linked : o) + LO_VITALITY;
  s32 hp = s32(mem_load32(vital + VITAL_HEALTH));
  const s32 hpmax = s32(mem_load32(vital + VITAL_HEALTH_MAX));
  if (hp <= 0) hp = 0;
  f32 h = fpu_div(fpu_cvt_s(hp), fpu_cvt_s(hpmax));
  s32 e = s32(mem_load32(o + HPNL_O_SECOND));
  const s32 emax = s32(mem_load32(o + HPNL_O_SECOND_MAX));
  if (e < 1) e = 0;
  const bool flags = mem_load8(o + HPNL_O_FLAG_A) != 0 || mem_load8(o + HPNL_O_FLAG_B) != 0;
  const bool show_second = emax > 0 && flags;
  // A maximum of 0 gives 0 instead of a division. With either flag set that counts as not full,
  // which clears the idle clock.
  const f32 s = emax != 0 ? fpu_div(fpu_cvt_s(e), fpu_cvt_s(emax)) : 0.0f;
  bool refilling = false;
  if (flags) {
    if (s < 1.0f) {
      mem_storef(p + HPNL_IDLE, 0.0f);
      refilling = true;
    } else {
      step_idle(p, dt);
    }
    if (mem_load8(o + HPNL_O_FLAG_C) != 0) mem_storef(p + HPNL_IDLE, 0.0f);
  }
  const f32 d = mem_loadf(p + HPNL_SHOWN_HEALTH);
  if (d != h) {
    // Losses drain at 0.1 per unit of dt, so 0.8 to 0.5 takes 3.0, while gains jump at once. A
    // step that lands below h is set to exactly h on the next frame, which lets the comparison
    // above settle.
    mem_storef(p + HPNL_SHOWN_HEALTH, d > h ? fpu_sub(fpu_add(d, 0.0f), fpu_mul(dt, 0.1f)) : h);
    mem_storef(p + HPNL_IDLE, 0.0f);
  } else if (mem_load8(p + HPNL_IDLE_STEPPED) == 0) {
    step_idle(p, dt);
  }
  if (h <= 0.5f) mem_storef(p + HPNL_IDLE, 0.0f);
  if (mem_load32(o + HPNL_O_CLEAR_IDLE) != 0 || lobj_linked_side_test(c, o) != 0)
    mem_storef(p + HPNL_IDLE, 0.0f);

  const f32 scale = mem_loadf(p + HPNL_SCALE);
  const s32 w45 = fpu_cvt_w(fpu_mul(45.0f, scale)), w65 = fpu_cvt_w(fpu_mul(65.0f, scale));
  const s32 y31 = fpu_cvt_w(fpu_mul(31.0f, scale)), y40 = fpu_cvt_w(fpu_mul(40.0f, scale));
  const s32 len = fpu_cvt_w(fpu_mul(150.0f, scale)), th = fpu_cvt_w(fpu_mul(5.0f, scale));
  const bool left = mem_load8(p + HPNL_SIDE) != 0;
  const s32 mx = x + (left ? w65 : w45), ya = y + y31, yb = y + y40;
  const f32 fade = mem_loadf(p + HPNL_FADE);
  // Where a meter of length l starts: at the left end, or ending at the right end.
  auto from = [&](s32 l) { return left ? mx : mx + len - l; };

  // The bar's length reflects the maximum health against the panel's reference: 50 against 100
  // gives half of len, and anything above the reference is capped at full length.
  f32 k = fpu_div(fpu_cvt_s(hpmax), mem_loadf(p + HPNL_REF_HEALTH));
  // The override comes after the shown health and idle clock have used the real ratio, so it
  // changes the drawing only.
  if (menu_state_bit_test(c, HUDM_COND_FULL_HEALTH) != 0) {
    h = 1.0f;
    k = 1.0f;
  }
  k = fpu_min(k, 1.0f);
  const s32 l1 = fpu_cvt_w(fpu_mul(fpu_cvt_s(len), k));
  hud_fill_rect(c, from(l1) - 1, ya - 1, l1 + 2, th + 2, faded(HPM_BORDER, fade));
  bool draw_health = true;
  if (menu_state_bit_test(c, HUDM_COND_FULL_HEALTH) == 0 && h < 0.15f) {
    mem_storef(p + HPNL_IDLE, 0.0f);
    const f32 blink = fpu_add(mem_loadf(p + HPNL_BLINK), dt);
    mem_storef(p + HPNL_BLINK, blink);
    // The fill is visible for half a unit and hidden for the next: a blink of 0.7 doubles to 1.4,
    // truncates to 1 and is odd, so only the border remains.
    if (fpu_cvt_w(fpu_mul(blink, 2.0f)) % 2 != 0) draw_health = false;
  }
  if (draw_health) {
    // The drain bar goes down first and the health bar covers it. With len 150, shown 0.8 and
    // health 0.5, they are 120 and 75 long, leaving 45 of drain visible.
    const s32 ld = fpu_cvt_w(fpu_mul(fpu_mul(fpu_cvt_s(len), mem_loadf(p + HPNL_SHOWN_HEALTH)), k));
    hud_fill_rect(c, from(ld), ya, ld, th, faded(HPM_DRAIN, fade));
    u32 colour = faded(HPM_HEALTH, fade);
    if (menu_state_bit_test(c, HUDM_COND_FULL_HEALTH) != 0) {
      const f32 q = fpu_mul(255.0f, pulse(HUDM_PULSE_HEALTH, dt));
      colour = faded(u32(byte_of(fpu_mul(255.0f, 1.0f))) | u32(byte_of(q)) << 8 |
                         u32(byte_of(q)) << 16 | 0xff000000u, fade);
    }
    const s32 lh = fpu_cvt_w(fpu_mul(fpu_mul(fpu_cvt_s(len), h), k));
    hud_fill_rect(c, from(lh), ya, lh, th, colour);
  }
  if (!show_second) return;
  // This border has the full length whatever k is, so it starts at mx on both sides.
  hud_fill_rect(c, mx - 1, yb - 1, fpu_cvt_w(fpu_mul(fpu_cvt_s(len), 1.0f)) + 2, th + 2, faded(HPM_BORDER, fade));
  u32 colour = refilling ? HPM_SECOND_REFILL : HPM_SECOND_FULL;
  // A linked object replaces the grey or blue with a pulse: blue stays 255 while red and green
  // move between about 0 and 127.
  if (linked != 0) {
    const f32 q = fpu_mul(255.0f, pulse(HUDM_PULSE_SECOND, dt));
    colour = faded(u32(byte_of(q)) | u32(byte_of(q)) << 8 | u32(byte_of(fpu_mul(255.0f, 1.0f))) << 16 |
                       0xff000000u, fade);
  }
  colour = faded(colour, fade);  // the pulsing colour is faded twice
  const s32 le = fpu_cvt_w(fpu_mul(fpu_mul(fpu_cvt_s(len), s), 1.0f));
  hud_fill_rect(c, from(le), yb, le, th, colour);
}
GUEST_FUNCTION(hud_panel_draw_meters, 0x29fd40)

// Bit 1 of +488 clear, a large object at the target record's +8, and the pair on opposing sides.
u32 lobj_linked_side_test(GuestContext& c, u32 o) {
  if ((mem_load8(o + LO_FLAGS) & 0x02) != 0) return 0;
  const u32 link = mem_load32(o + LO_TARGET_LINK);
  if (link == 0) return 0;
  const u32 t = mem_load32(link + LO_TARGET_LINK_OBJECT);
  // The class test comes first, so the side test only receives large objects.
  if (t == 0 || !obj_is_kind_of(c, t, LO_CLASS)) return 0;
  return obj_side_pair_test(c, o, t) != 0 ? 1 : 0;
}

}  // namespace guest
