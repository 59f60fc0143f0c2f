// The HUD module: reset at world start, the per-frame layout and draw passes, the entry points
// other code calls, and the corner image's tick.
#include "guest/state_classes_1/hud_module.h"

#include "guest/display/display.h"
#include "guest/front_end/elements.h"
#include "guest/large_object/large_object.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/platform/cxx.h"
#include "guest/render/render.h"
#include "guest/script/script.h"
#include "guest/sequencer/sequencer.h"
#include "guest/small_systems/hud_centre_panel.h"
#include "guest/small_systems/named_records.h"
#include "guest/small_systems/track_slots.h"
#include "guest/startup/startup.h"
#include "guest/state_classes_1/sc1_script_types.h"
#include "guest/state_classes_1/state_classes_1.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace hud_module_detail {

using namespace state_classes_1;

// The loops as the watchdog sees them: the entries of the functions they lie in.
constexpr u32 HUDM_RESET_LOOP = 0x29e1a0, HUDM_LAYOUT_LOOP = 0x29e410, HUDM_FADE_LOOP = 0x29e410;
// Idle time in seconds after which the fade starts. The centre image's height is a fraction of the
// safe area, so it follows the video mode.
constexpr f32 HUDM_IDLE_LIMIT = 6.0f, HUDM_CENTRE_Y = 0.1227678582f;  // 0x3dfb6db7, 55/448

constexpr u32 HUDM_PANEL_COUNT = 2;

u32 panel(u32 i) { return mem_load32(HUDM_PANELS + 4 * i); }
// The panel a caller names by its index (a player index): none past the two panels, whose
// words are the module's other globals (one line).
u32 panel_named(u32 index, const char* what) {
  // Other indices would read neighbouring globals as a panel address and write through it. Callers
  // must take 0 as "do nothing".
  if (index < HUDM_PANEL_COUNT) return panel(index);
  // Static, so the eight messages are shared by all callers for the whole run.
  static host::DiagLimit limit(8);
  if (limit.take())
    host::diag("[hud] %s of panel %d: there are two panels: nothing changes\n", what, s32(index));
  return 0;
}
u32 slot(u32 i) { return HUDM_SLOTS + HUDM_SLOT_STRIDE * i; }
s32 word(u32 at) { return s32(mem_load32(at)); }

}  // namespace hud_module_detail

using namespace state_classes_1;
using namespace hud_module_detail;

// ---- data model and reset ----

u32 hud_panel_ctor(GuestContext& c, u32 p) {
  // The fields are written without a test of p, so the caller checks the allocation first, as
  // hud_reset does.
  ui_anim_image_ctor(c, p + HPNL_WIDGET);
  mem_store8(p + HPNL_SHOWN, 1);
  mem_store32(p + HPNL_OWNER, 0);
  mem_storef(p + HPNL_BLINK, 0.0f);
  mem_storef(p + HPNL_IDLE, 0.0f);
  mem_storef(p + HPNL_SHOWN_HEALTH, 1.0f);
  mem_storef(p + HPNL_F132, 1.0f);
  mem_storef(p + HPNL_GLOW, 1.0f);
  mem_storef(p + HPNL_GLOW_SPEED, 2.0f);
  mem_storef(p + HPNL_SHARE0, 0.0f);
  mem_storef(p + HPNL_SHARE1, 0.0f);
  mem_storef(p + HPNL_FADE, 1.0f);
  mem_storef(p + HPNL_BAR_W, 100.0f);
  mem_storef(p + HPNL_SCALE, 1.0f);
  // Starting values only: hud_bind_panel replaces this one for either panel, and the next one for
  // panel 0 alone.
  mem_storef(p + HPNL_REF_HEALTH, 1000.0f);
  mem_storef(p + HPNL_REF_SECOND, 100.0f);
  mem_storef(p + HPNL_BADGE_PULSE, 0.0f);
  mem_storef(p + HPNL_BADGE_SPEED, 2.0f);
  mem_store8(p + HPNL_FROZEN, 0);
  mem_store8(p + HPNL_TIMED, 0);
  mem_storef(p + HPNL_TIMED_TOTAL, 0.0f);
  return p;
}
GUEST_FUNCTION(hud_panel_ctor, 0x29f1f0)

void hud_reset(GuestContext& c) {
  mem_storef(HUDM_IDLE, 0.0f);
  for (u32 i = 0; i < 2; ++i) {
    // A failed allocation stores 0 in the panel table, which is why the other functions test
    // panel(i) before use.
    u32 p = heap_alloc(c, HPNL_BYTES);
    if (p != 0) p = hud_panel_ctor(c, p);
    mem_store32(HUDM_PANELS + 4 * i, p);
  }
  // Tries key 1, then 2, 3 and last 0, and keeps the first entry found. When none exists the
  // global ends as 0 and the whole image block below is skipped.
  for (s32 k : {1, 2, 3, 0}) {
    mem_store32(HUDM_TABLE_ENTRY, game_keytable_find(c, HUDM_KEY_SLOT, HUDM_KEY, k));
    if (mem_load32(HUDM_TABLE_ENTRY) != 0) break;
  }
  if (const u32 entry = mem_load32(HUDM_TABLE_ENTRY)) {
    // The lookups are nested so that the centre image joins the tick list only when all three of
    // its images exist. With the first alone it is set up but not ticked from here.
    if (u32 v = table16_find(c, entry, HUDM_ID_CENTRE_A)) {
      panel_set_frame_image(c, HUDM_CENTRE_IMAGE, v);
      panel_set_visible(c, HUDM_CENTRE_IMAGE, 1);
      // A provisional place: hud_layout_pass sets the position anew on every frame it runs.
      panel_set_position(c, HUDM_CENTRE_IMAGE, 180.0f, 55.0f);
      if ((v = table16_find(c, entry, HUDM_ID_CENTRE_B)) != 0) {
        panel_set_icon_image(c, HUDM_CENTRE_IMAGE, v);
        if ((v = table16_find(c, entry, HUDM_ID_CENTRE_C)) != 0) {
          panel_set_emblem_image(c, HUDM_CENTRE_IMAGE, v);
          ticklist_add(c, HUDM_CENTRE_IMAGE);
        }
      }
    }
    // Independent of the centre images. The corner image starts hidden and shows only after a
    // request that hud_layout_pass has picked up.
    const u32 w = table16_find(c, entry, HUDM_ID_CORNER);
    mem_store32(HUDM_CORNER_VALUE, w);
    if (w != 0) {
      mem_store32(HUDM_CORNER_IMAGE + HCRN_IMAGE, w);
      mem_store8(HUDM_CORNER_PRESENT, 1);
      mem_store8(HUDM_CORNER_IMAGE + HCRN_VISIBLE, 0);
      ticklist_add(c, HUDM_CORNER_IMAGE);
    }
  }
  mem_store8(HUDM_CORNER_REQUEST, 0);
  // guest_back_edge runs once per turn to report the loop to the watchdog under the given function
  // entry.
  for (u32 i = 0; i < HUDM_SLOT_COUNT; guest_back_edge(c, HUDM_RESET_LOOP), ++i) {
    trackslot_reset(c, slot(i));
    ticklist_add(c, slot(i));
  }
  for (u32 i = 0; i < HUDM_TEXT_COUNT; ++i) mem_store8(HUDM_TEXTS + HUDM_TEXT_STRIDE * i + HTXT_IN_USE, 0);
  hud_register_natives(c);
}
GUEST_FUNCTION(hud_reset, 0x29e1a0)

void hud_update_screen_metrics(GuestContext& c) {
  // The helper receives the addresses of the four globals, so width and height must be computed
  // after it.
  disp_get_video_metrics(c, HUDM_X0, HUDM_X1, HUDM_Y0, HUDM_Y1);
  mem_store32(HUDM_SAFE_W, u32(word(HUDM_X1) - word(HUDM_X0)));
  mem_store32(HUDM_SAFE_H, u32(word(HUDM_Y1) - word(HUDM_Y0)));
}
GUEST_FUNCTION(hud_update_screen_metrics, 0x29e3c0)

// ---- per-frame passes ----
// A panel record the heap could not give at the reset is passed over here and by the entry
// points.

void hud_layout_pass(GuestContext& c, f32 dt) {
  // While such a scene runs nothing here advances, neither the idle time nor a pending corner
  // request.
  if (seq_any_scene_flag08(c) != 0) return;
  u32 flag = 1;
  // Has to come first, since every position below is built from the edges it refreshes.
  hud_update_screen_metrics(c);
  const s32 x0 = word(HUDM_X0), x1 = word(HUDM_X1), y0 = word(HUDM_Y0), y1 = word(HUDM_Y1);
  // Scale from the safe width: 640 gives 0.75. With edges 0 to 640 and 0 to 448 the left panel is
  // at x = 20, the right at 640 - 192 - 20 = 428, and both at y = 438 - 48 = 390.
  const f32 s = fpu_div(fpu_mul(fpu_cvt_s(x0 + x1), 0.75f), 640.0f);
  const s32 left_x = x0 + 20;
  const s32 right_x = x1 - fpu_cvt_w(fpu_mul(256.0f, s)) - 20;
  const s32 y = fpu_cvt_w(fpu_sub(fpu_cvt_s(y1 - 10), fpu_mul(64.0f, s)));
  // Stored as x, y pairs of 8 bytes per panel, the layout hud_draw_panels and
  // hud_find_panel_position index by.
  mem_store32(HUDM_POSITIONS, u32(left_x));
  mem_store32(HUDM_POSITIONS + 8, u32(right_x));
  mem_store32(HUDM_POSITIONS + 4, u32(y));
  mem_store32(HUDM_POSITIONS + 12, u32(y));
  // The global keeps the module's own idle time. The local t is then lowered to the smallest
  // activity time of any owned panel or tracked slot, so one recent activity keeps the whole
  // display lit.
  f32 t = fpu_add(dt, mem_loadf(HUDM_IDLE));
  mem_storef(HUDM_IDLE, t);
  // The bar spans the gap between the panels. In the 640 by 448 example bx = 169.5 + 20 = 189.5,
  // by = 29.25 + 390 = 419.25 and bw = 22.5 + 428 - 189.5 = 261. Both panels get the same three
  // values.
  const f32 bx = fpu_add(fpu_mul(s, 226.0f), fpu_cvt_s(x0 + 20));
  const f32 by = fpu_add(fpu_mul(s, 39.0f), fpu_cvt_s(y));
  const f32 bw = fpu_sub(fpu_add(fpu_mul(s, 30.0f), fpu_cvt_s(right_x)), bx);
  for (u32 i = 0; i < 2; ++i) {
    const u32 p = panel(i);
    if (p == 0) continue;
    mem_storef(p + HPNL_SCALE, s);
    hud_panel_marker_flush(c, p, dt);
    // Full opacity is restored each frame, and the idle block further down lowers it again if
    // needed.
    mem_storef(p + HPNL_FADE, 1.0f);
    mem_storef(p + HPNL_BAR_X, bx);
    mem_storef(p + HPNL_BAR_Y, by);
    mem_storef(p + HPNL_BAR_W, bw);
    // A bitwise test: only bit 0 of the shown byte counts, so a stored 2 would clear the flag
    // although the fade test below takes it as shown.
    flag = (flag & mem_load8(p + HPNL_SHOWN)) != 0 ? 1 : 0;
    const f32 a = hud_panel_activity_time(c, p);
    // A panel with no owner reports -1 and is left out; taken into the minimum it would keep the
    // display from ever fading.
    if (a >= 0.0f) t = fpu_min(t, a);
  }
  const u32 first = registry_first_active_object(c);
  if (first != 0 && mem_load32(first + LO_SWITCH_VALUE) != 0) flag = 0;
  // Only panel 0 can carry the flag. It needs both existing panels shown and a zero switch value
  // on the first active object.
  if (panel(0) != 0) mem_store8(panel(0) + HPNL_SPLIT_ON, u8(flag));
  if (panel(1) != 0) mem_store8(panel(1) + HPNL_SPLIT_ON, 0);
  const s32 d = fpu_cvt_w(fpu_mul(s, 20.0f)), h = fpu_cvt_w(fpu_mul(s, 64.0f));
  s32 sx = x0 + d, sy = y0 + d;
  for (u32 i = 0; i < HUDM_SLOT_COUNT; guest_back_edge(c, HUDM_LAYOUT_LOOP), ++i) {
    const u32 sl = slot(i);
    // Untracked slots are hidden and take no room, so the visible ones close up. At scale 0.75
    // from origin 0 they sit at y = 15, 83, 151, a step of 48 + 20.
    if (mem_load32(sl + HTSLOT_TRACKED) == 0) {
      mem_store8(sl + HTSLOT_VISIBLE, 0);
      continue;
    }
    mem_store32(sl + HTSLOT_X, u32(sx));
    mem_store32(sl + HTSLOT_Y, u32(sy));
    mem_store8(sl + HTSLOT_VISIBLE, 1);
    sy = sy + h + 20;
    mem_storef(sl + HTSLOT_SCALE, s);
    mem_storef(sl + HTSLOT_FADE, 1.0f);
    t = fpu_min(t, mem_loadf(sl + HTSLOT_ACTIVITY));
  }
  // The request lasts for one layout pass, because it is cleared at the end. Code that wants the
  // image to stay must ask again each frame.
  if (mem_load8(HUDM_CORNER_REQUEST) != 0) {
    mem_store8(HUDM_CORNER_IMAGE + HCRN_VISIBLE, 1);
    mem_storef(HUDM_CORNER_IMAGE + HCRN_X, fpu_cvt_s(x0 + word(HUDM_CORNER_DX)));
    mem_storef(HUDM_CORNER_IMAGE + HCRN_Y, fpu_cvt_s(y0 + word(HUDM_CORNER_DY)));
  } else {
    mem_store8(HUDM_CORNER_IMAGE + HCRN_VISIBLE, 0);
  }
  panel_set_opacity(c, HUDM_CENTRE_IMAGE, 1.0f);
  // Fades over one second: t = 6.25 gives 0.75, and from 7 on 0. Panels and tracked slots fade
  // together; the centre image stays at the full opacity set just above.
  if (t > HUDM_IDLE_LIMIT) {
    const f32 alpha = fpu_min(fpu_max(fpu_sub(7.0f, t), 0.0f), 1.0f);
    for (u32 i = 0; i < HUDM_SLOT_COUNT; guest_back_edge(c, HUDM_FADE_LOOP), ++i)
      if (mem_load32(slot(i) + HTSLOT_TRACKED) != 0) mem_storef(slot(i) + HTSLOT_FADE, alpha);
    for (u32 i = 0; i < 2; ++i)
      if (panel(i) != 0 && mem_load8(panel(i) + HPNL_SHOWN) != 0) mem_storef(panel(i) + HPNL_FADE, alpha);
  }
  panel_set_scale(c, HUDM_CENTRE_IMAGE, s);
  // Centred across the safe area; a height of 448 puts it 55 below the top edge.
  panel_set_position(c, HUDM_CENTRE_IMAGE,
                     fpu_add(fpu_cvt_s(x0), fpu_mul(0.5f, fpu_cvt_s(word(HUDM_SAFE_W)))),
                     fpu_add(fpu_cvt_s(y0), fpu_mul(fpu_cvt_s(word(HUDM_SAFE_H)), HUDM_CENTRE_Y)));
  mem_store8(HUDM_CORNER_REQUEST, 0);
}
GUEST_FUNCTION(hud_layout_pass, 0x29e410)

void hud_draw_panels(GuestContext& c, f32 dt) {
  // Also holds the countdown below, which therefore stands still during such a scene.
  if (seq_any_scene_flag08(c) != 0) return;
  for (u32 i = 0; i < 2; ++i)
    if (panel(i) != 0)
      hud_panel_draw(c, panel(i), word(HUDM_POSITIONS + 8 * i), word(HUDM_POSITIONS + 8 * i + 4), dt);
  // Stops at the first value of zero or less, which can be slightly negative, so readers should
  // test for greater than zero.
  const f32 left = mem_loadf(HUDM_COUNTDOWN);
  if (left > 0.0f) mem_storef(HUDM_COUNTDOWN, fpu_sub(left, dt));
}
GUEST_FUNCTION(hud_draw_panels, 0x29e8a0)

// ---- entry points ----

f32 hud_panel_activity_time(GuestContext&, u32 p) {
  // -1 is no time but the mark for "no owner"; callers must test the sign before comparing.
  return mem_load32(p + HPNL_OWNER) == 0 ? -1.0f : mem_loadf(p + HPNL_IDLE);
}
GUEST_FUNCTION(hud_panel_activity_time, 0x2a1980)

void hud_reset_idle_time(GuestContext&) { mem_storef(HUDM_IDLE, 0.0f); }
GUEST_FUNCTION(hud_reset_idle_time, 0x29e890)

void hud_arm_countdown(GuestContext&) { mem_storef(HUDM_COUNTDOWN, 3.25f); }
GUEST_FUNCTION(hud_arm_countdown, 0x29e940)

void hud_bind_panel(GuestContext& c, u32 index, u32 object) {
  const u32 p = panel_named(index, "a binding");
  if (p == 0) return;
  hud_panel_bind(c, p, object);
  // The named-record maxima: which 1 (every entry's +36) for panel 0, which 0 otherwise.
  mem_storef(p + HPNL_REF_HEALTH, namedrec_entry_value_max(c, index == 0 ? 1 : 0));
  if (index == 0) mem_storef(p + HPNL_REF_SECOND, namedrec_entry_value44_max(c));
}
GUEST_FUNCTION(hud_bind_panel, 0x29e950)

void ptrtable_clear_target(GuestContext& c, u32 index) {
  if (const u32 p = panel_named(index, "an unbinding"); p != 0) shared_store_zero(c, p + HPNL_OWNER);
}
GUEST_FUNCTION(ptrtable_clear_target, 0x29e9c0)

void hud_set_panel_shown(GuestContext&, u32 index, u8 shown) {
  // Takes effect through the next layout pass, which reads the byte for the split flag and the
  // fade.
  if (const u32 p = panel_named(index, "a showing"); p != 0) mem_store8(p + HPNL_SHOWN, shown);
}
GUEST_FUNCTION(hud_set_panel_shown, 0x29e9e0)

u32 hud_find_panel_position(GuestContext&, u32 object, u32 x, u32 y) {
  // The lower index wins if both panels have the same owner. On a result of 0 the outputs x and y
  // are left untouched.
  for (u32 i = 0; i < 2; ++i) {
    if (panel(i) == 0 || mem_load32(panel(i) + HPNL_OWNER) != object) continue;
    mem_store32(x, mem_load32(HUDM_POSITIONS + 8 * i));
    mem_store32(y, mem_load32(HUDM_POSITIONS + 8 * i + 4));
    return 1;
  }
  return 0;
}
GUEST_FUNCTION(hud_find_panel_position, 0x29ea00)

// ---- corner image ----

u32 hud_corner_image_ctor(GuestContext&, u32 image) {
  // Base table first, derived table after it, as a C++ constructor chain does; the second store is
  // the one that stays. The zero words also serve as 0.0 for the two float coordinates.
  mem_store32(image, HUDM_TICK_BASE_VT);
  mem_store32(image + TICK_NEXT, 0);
  mem_store32(image, HCRN_VT);
  mem_store32(image + HCRN_X, 0);
  mem_store32(image + HCRN_Y, 0);
  mem_store32(image + HCRN_IMAGE, 0);
  mem_store8(image + HCRN_VISIBLE, 0);
  return image;
}
GUEST_FUNCTION(hud_corner_image_ctor, 0x2a3ce0)

void hud_corner_image_tick(GuestContext& c, u32 image, f32) {
  // The layout pass decides this byte, so the image is drawn at the place worked out for the
  // latest request.
  if (mem_load8(image + HCRN_VISIBLE) == 0) return;
  GuestFrame frame(c, 16);
  // The colour is passed by address, so it needs a slot in guest memory; all bits set leaves every
  // channel at its maximum.
  mem_store32(frame.at(0), 0xffffffffu);
  const s32 x = fpu_cvt_w(mem_loadf(image + HCRN_X)), y = fpu_cvt_w(mem_loadf(image + HCRN_Y));
  const u32 asset = mem_load32(image + HCRN_IMAGE);
  const u32 surface = keyed_image_surface(asset);
  // Leaves before the acquire, so each acquire below is matched by exactly one release.
  if (surface == 0) return;
  render_tex_acquire(c, surface, 0, 3, 0, 0);
  draw2d_image_at(c, asset, x, y, frame.at(0));
  render_tex_release_a(c, surface);
}
GUEST_FUNCTION(hud_corner_image_tick, 0x2a3c30)

}  // namespace guest
