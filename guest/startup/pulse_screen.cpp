// The pulse screen: a 256 x 256 image with a 128 x 128 emblem over it, the emblem drawn in five
// layers whose grey level and alpha-test threshold follow the game's phase sequence, so that it
// brightens, glows and fades in cycles; a screen fade covers and uncovers it, and a callback can
// take the frame over while the screen is in its callback states.
#include "guest/display/display.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/render/render.h"
#include "guest/script/script.h"
#include "guest/startup/overlays_private.h"
#include "guest/system/system.h"

namespace guest {

namespace pulse_detail {

// The animation's rates: the reveal moves 142 a second in half steps, the brightness 112 a
// second slowed by 1.25.
constexpr f32 PULSE_REVEAL_RATE = 142.0f, PULSE_BRIGHT_RATE = 112.0f;
// The range is 255 - 113 = 142, so at 142 a second in half steps a full sweep takes 2 seconds.
constexpr f32 PULSE_REVEAL_MAX = 255.0f, PULSE_REVEAL_MIN = 113.0f;
// A full climb from 0 to 112 at 112 / 1.25 = 89.6 a second takes 1.25 seconds.
constexpr f32 PULSE_BRIGHT_MAX = 112.0f, PULSE_BRIGHT_SLOW = 1.25f, PULSE_BRIGHT_FALL = 1.5f;
// Both holds are in seconds and are measured against the time bank.
constexpr f32 PULSE_HOLD_HIGH = 0.5f, PULSE_HOLD_LOW = 0.25f;
constexpr s32 PULSE_GREY_MAX = 112, PULSE_REF_MAX = 255;
constexpr u32 PULSE_ALPHA_GREATER = 6;  // the GS alpha-test method "greater"
constexpr f32 PULSE_FADE_RATE = 2.0f, PULSE_FALLBACK_SCALE = 0.8f;
constexpr u32 PULSE_FADE_RISEN = 2, PULSE_FADE_START = 1, PULSE_FADE_IDLE = 0;

inline void pulse_corner(u32 corner, u16 u, u16 v) {
  mem_store16(corner + startup::CORNER_U, u);
  mem_store16(corner + startup::CORNER_V, v);
}

// Coordinates are cut to 16 bits, so a negative one is stored in two's complement: -8 becomes
// 0xfff8.
inline void pulse_corner_at(u32 corner, s32 x, s32 y) {
  mem_store16(corner + startup::CORNER_X, u16(x));
  mem_store16(corner + startup::CORNER_Y, u16(y));
}

inline f32 pulse_f(u32 record, u32 field) { return mem_loadf(record + field); }

// The rendered image: a stack record naming the Surface, made resident for the draw.
void pulse_image_acquire(GuestContext& c, u32 record, u32 field, u32 image, u32 surface) {
  using namespace overlays;
  render_tex_acquire(c, surface, TEX_POOL_TRANSIENT, TEX_PART_IMAGE | TEX_PART_PALETTE,
                     TEX_LEVELS_ALL, 0);
  // The image lives in the caller's stack frame and the record keeps only its address, so the
  // caller must clear that field before the frame ends.
  mem_store32(image + OV_IMG_TABLE, PULSE_IMAGE_TABLE);
  mem_store32(image + OV_IMG_WORD4, 0);
  mem_store32(image + OV_IMG_WORD8, 0);
  mem_store32(image + OV_IMG_WORD12, 0);
  mem_store32(image + OV_IMG_SURFACE, surface);
  mem_store32(record + field, image);
}

}  // namespace pulse_detail

void game_pulse_begin_static(GuestContext& c) { game_pulse_begin(c, startup::PULSE_SCREEN); }
GUEST_FUNCTION(game_pulse_begin_static, 0x19cbf0)

void game_pulse_frame_static(GuestContext& c) { game_pulse_frame(c, startup::PULSE_SCREEN); }
GUEST_FUNCTION(game_pulse_frame_static, 0x19cc00)

u32 game_pulse_init(GuestContext& c, u32 record) {
  using namespace startup;
  using namespace pulse_detail;
  fade_init(c, record + PULSE_FADE);
  mem_store32(record + PULSE_IMAGE_A, 0);
  mem_store32(record + PULSE_IMAGE_B, 0);
  const u32 colour = mem_load32(overlays::PULSE_COLOUR);
  // All four corners start with the shared colour. The large pair keeps it, while
  // game_pulse_draw_layer rewrites the small pair for every layer.
  for (u32 corner : {PULSE_SMALL_TL, PULSE_SMALL_BR, PULSE_LARGE_TL, PULSE_LARGE_BR})
    mem_store32(record + corner + CORNER_COLOUR, colour);
  pulse_corner(record + PULSE_LARGE_TL, 0, 0);
  // The texture coordinates name the last texel, 255 of 256 and 127 of 128, while the screen
  // corners set in game_pulse_place span the full size.
  pulse_corner(record + PULSE_LARGE_BR, 255, 255);
  pulse_corner(record + PULSE_SMALL_TL, 0, 0);
  pulse_corner(record + PULSE_SMALL_BR, 127, 127);
  mem_storef(record + PULSE_BANK, 0.0f);
  mem_storef(record + PULSE_BRIGHTNESS, PULSE_BRIGHT_MAX);
  mem_storef(record + PULSE_REVEAL, PULSE_REVEAL_MAX);
  // The surface globals must be filled here, because game_pulse_begin lays out whatever surfaces
  // they name.
  game_pulse_set_surfaces(c);
  return record;
}
GUEST_FUNCTION(game_pulse_init, 0x19cc10)

u32 game_pulse_dtor(GuestContext& c, u32 record, s16 flag) {
  // A null record is handed back untouched. Only a positive flag frees the memory, and the address
  // is returned even then, when it may no longer be used.
  if (record == 0) return record;
  shared_return_void(c);
  if (flag > 0) operator_delete(c, record);
  return record;
}
GUEST_FUNCTION(game_pulse_dtor, 0x19cd50)

void game_pulse_begin(GuestContext& c, u32 record) {
  using namespace startup;
  using namespace pulse_detail;
  mem_store32(record + PULSE_STATE, PULSE_SHOW);
  // Marking the phase as ended makes the next call start the sequence from index 0, whatever index
  // an earlier showing left behind.
  mem_store32(record + PULSE_PHASE, PULSE_PHASE_END);
  game_pulse_next_phase(c, record);
  // Starting drops the callback, so it has to be set after this call.
  mem_store32(record + PULSE_CALLBACK, 0);
  mem_storef(record + PULSE_FADE + FADE_RATE, PULSE_FADE_RATE);
  mem_store32(record + PULSE_FADE + FADE_STATE, PULSE_FADE_RISEN);
  // The fade starts at level 1.0 in its risen state; brightness and reveal start from 0 here and
  // not from the maxima that game_pulse_init stores.
  mem_storef(record + PULSE_FADE + FADE_LEVEL, 1.0f);
  mem_storef(record + PULSE_BRIGHTNESS, 0.0f);
  mem_storef(record + PULSE_REVEAL, 0.0f);
  game_pulse_layout_surfaces(c);
  game_pulse_place(c, record);
}
GUEST_FUNCTION(game_pulse_begin, 0x19cdb0)

void game_pulse_place(GuestContext&, u32 record) {
  using namespace startup;
  using namespace pulse_detail;
  // The centre is read only when this runs, so a change of screen centre needs another call. With
  // a centre x of 320 the large image spans 192 to 448 and the emblem 256 to 384.
  const s32 cx = s32(mem_load32(G_SCREEN_CX)), cy = s32(mem_load32(G_SCREEN_CY));
  pulse_corner_at(record + PULSE_LARGE_TL, cx - 128, cy - 128);
  pulse_corner_at(record + PULSE_LARGE_BR, cx + 128, cy + 128);
  pulse_corner_at(record + PULSE_SMALL_TL, cx - 64, cy - 64);
  pulse_corner_at(record + PULSE_SMALL_BR, cx + 64, cy + 64);
}
GUEST_FUNCTION(game_pulse_place, 0x19ce20)

// States 1 and 3 wait for the fade to go idle, then start it again and move on. Whether a
// callback is set is the one-word test at +24 whose body the data packs share (pack_has_files).
void game_pulse_update(GuestContext& c, u32 record, f32 dt) {
  using namespace startup;
  using namespace pulse_detail;
  // The animation advances in every state, also while the callback has the frame.
  game_pulse_animate(c, record, dt);
  fade_update(c, record + PULSE_FADE, dt);
  console_tick(c, dt);
  const u32 state = mem_load32(record + PULSE_STATE);
  // The other states have no way out here: the callback state and the plain show state last until
  // other code stores a new state.
  if (state != PULSE_SHOW_AFTER && state != PULSE_SHOW_REQUEST) return;
  if (mem_load32(record + PULSE_FADE + FADE_STATE) != PULSE_FADE_IDLE) return;
  mem_store32(record + PULSE_FADE + FADE_STATE, PULSE_FADE_START);
  u32 next = PULSE_SHOW;
  // A request without a callback falls back to showing the image, so the callback state is not
  // entered from here with nothing to run.
  if (state == PULSE_SHOW_REQUEST && pack_has_files(c, record) != 0) next = PULSE_CALLBACK_RUN;
  mem_store32(record + PULSE_STATE, next);
}
GUEST_FUNCTION(game_pulse_update, 0x19ce90)

void game_pulse_frame(GuestContext& c, u32 record) {
  using namespace startup;
  // The step is the nominal one and not a measured time, so the animation slows down if frames are
  // dropped.
  const f32 dt = game_nominal_frame_time(c);
  // The update comes first so that a state change takes effect in the same frame.
  game_pulse_update(c, record, dt);
  switch (mem_load32(record + PULSE_STATE)) {
    case PULSE_CALLBACK_RUN:
    // While waiting for the fade, the old content stays: the callback still runs in
    // PULSE_SHOW_AFTER and the image is still drawn in PULSE_SHOW_REQUEST. The switch is made only
    // once the fade is idle.
    case PULSE_SHOW_AFTER:
      game_pulse_run_callback(c, record, dt);
      break;
    case PULSE_SHOW:
    case PULSE_SHOW_REQUEST:
      game_pulse_draw(c, record);
      break;
    default:
      break;
  }
  // The fade goes last so that it covers the callback's picture as well as the image.
  fade_draw(c, record + PULSE_FADE, 1.0f);
}
GUEST_FUNCTION(game_pulse_frame, 0x19cf40)

// Without both images (never the case when called from game_pulse_draw) a console line stands
// in for the emblem.
void game_pulse_draw_layers(GuestContext& c, u32 record) {
  using namespace startup;
  using namespace overlays;
  disp_clear_surface(c, 0, 0, 0, 0);
  const u32 a = mem_load32(record + PULSE_IMAGE_A), b = mem_load32(record + PULSE_IMAGE_B);
  if (a == 0 || b == 0) {
    con_fonts_acquire(c);
    console_printf(c, s32(mem_load32(G_MARGIN_X)), s32(mem_load32(G_SCREEN_CY)),
                   PULSE_FALLBACK_FORMAT);
    con_draw(c, pulse_detail::PULSE_FALLBACK_SCALE);
    con_fonts_release(c);
    return;
  }
  // The large image is drawn before blending and the alpha test are switched on, as a plain
  // background for the layers.
  draw2d_image_rect(c, a, record + PULSE_LARGE_TL, record + PULSE_LARGE_BR);
  game_pulse_set_alpha_mode(c, record, 1);
  const f32 bright = mem_loadf(record + PULSE_BRIGHTNESS);
  const f32 reveal = mem_loadf(record + PULSE_REVEAL);
  // The base layer is black and passes every alpha above 1, which gives the emblem's dark shape
  // whatever the brightness.
  game_pulse_draw_layer(c, record, 0, 1);
  // The layers grow brighter and stricter in turn. At brightness 112 the greys are 28, 56, 84 and
  // 112. At reveal 0 the thresholds are 240, 250, 250 and 255, and no 8-bit alpha is greater than
  // 255, so the last layer is invisible; at reveal 113 they are 127, 137, 137 and 142; at 255 they
  // are all clamped to 0 or are 0.
  game_pulse_draw_layer(c, record, fpu_cvt_w(fpu_mul(0.25f, bright)),
                        fpu_cvt_w(fpu_sub(240.0f, reveal)));
  game_pulse_draw_layer(c, record, fpu_cvt_w(fpu_mul(0.5f, bright)),
                        fpu_cvt_w(fpu_sub(250.0f, reveal)));
  game_pulse_draw_layer(c, record, fpu_cvt_w(fpu_mul(0.75f, bright)),
                        fpu_cvt_w(fpu_sub(250.0f, reveal)));
  game_pulse_draw_layer(c, record, fpu_cvt_w(bright), fpu_cvt_w(fpu_sub(255.0f, reveal)));
  game_pulse_set_alpha_mode(c, record, 0);
}
GUEST_FUNCTION(game_pulse_draw_layers, 0x19cff0)

// The callback is set by other game code; it gets the record and the frame time unchanged.
void game_pulse_run_callback(GuestContext& c, u32 record, f32 dt) {
  // An unset callback leaves the frame without a picture of its own; the fade is still drawn by
  // game_pulse_frame.
  if (pack_has_files(c, record) == 0) return;
  ps2_invoke(c, mem_load32(record + startup::PULSE_CALLBACK), record, dt);
}
GUEST_FUNCTION(game_pulse_run_callback, 0x19d1b0)

void game_pulse_next_phase(GuestContext&, u32 record) {
  using namespace startup;
  u32 index = mem_load32(record + PULSE_INDEX);
  // An end mark sends the index back to 0, whether it is the current phase or the entry read
  // below, so the index doesn't run past the mark. Otherwise it moves on by one: index 0 becomes 1
  // and the phase is entry 1.
  if (mem_load32(record + PULSE_PHASE) == PULSE_PHASE_END) {
    index = 0;
  } else {
    const u32 entry = mem_load32(overlays::PULSE_SEQUENCE + 4 * index);
    index += 1;
    if (entry == PULSE_PHASE_END) index = 0;
  }
  mem_store32(record + PULSE_INDEX, index);
  mem_store32(record + PULSE_PHASE, mem_load32(overlays::PULSE_SEQUENCE + 4 * index));
}
GUEST_FUNCTION(game_pulse_next_phase, 0x19d200)

// Each handler either finishes its phase, whose leftover time stays in the bank for the next
// phase of the same call, or leaves it running and ends the call.
void game_pulse_animate(GuestContext& c, u32 record, f32 dt) {
  using namespace startup;
  using namespace overlays;
  using namespace pulse_detail;
  const f32 a = fpu_mul(dt, PULSE_REVEAL_RATE), b = fpu_mul(dt, PULSE_BRIGHT_RATE);
  // The bank holds time not yet spent. Each phase takes its cost out of it, and a hold lets it
  // fill up over several frames.
  mem_storef(record + PULSE_BANK, fpu_add(pulse_f(record, PULSE_BANK), dt));
  auto bank_less = [&](f32 v) {
    mem_storef(record + PULSE_BANK, fpu_sub(pulse_f(record, PULSE_BANK), v));
  };
  for (;;) {
    const u32 phase = mem_load32(record + PULSE_PHASE);
    // A phase outside the handler table ends the call, with this frame's time still in the bank.
    if (phase >= PULSE_HANDLER_COUNT) return;
    const u32 handler = mem_load32(PULSE_HANDLERS + 4 * phase);
    const f32 reveal = pulse_f(record, PULSE_REVEAL), bright = pulse_f(record, PULSE_BRIGHTNESS);
    switch (handler) {
      case OV_PH_REVEAL_UP: {
        const f32 r = fpu_add(reveal, fpu_div(a, 2.0f));
        if (r < PULSE_REVEAL_MAX) {
          mem_storef(record + PULSE_REVEAL, r);
          // A phase that goes on uses up the whole frame. It moves by a full dt even if it was
          // entered partway through the call, so the bank can drop below 0 and a later hold then
          // lasts that much longer.
          bank_less(dt);
          return;
        }
        // Only the time needed to reach the limit is charged. With dt 1/60 and reveal 254 the step
        // of 1.18 passes 255; the last unit costs 1 * 2 / 142 = 0.0141 seconds and about 0.0026
        // stays for the next phase.
        bank_less(fpu_div(fpu_mul(fpu_sub(PULSE_REVEAL_MAX, reveal), 2.0f), PULSE_REVEAL_RATE));
        mem_storef(record + PULSE_REVEAL, PULSE_REVEAL_MAX);
        break;
      }
      case OV_PH_REVEAL_DOWN: {
        const f32 r = fpu_sub(reveal, fpu_div(a, 2.0f));
        // The way down stops at 113 and not at 0, so the brighter layers keep part of the emblem
        // visible.
        if (r > PULSE_REVEAL_MIN) {
          mem_storef(record + PULSE_REVEAL, r);
          bank_less(dt);
          return;
        }
        bank_less(fpu_div(fpu_mul(fpu_sub(reveal, PULSE_REVEAL_MIN), 2.0f), PULSE_REVEAL_RATE));
        mem_storef(record + PULSE_REVEAL, PULSE_REVEAL_MIN);
        break;
      }
      case OV_PH_BRIGHT_UP: {
        const f32 v = fpu_add(bright, fpu_div(b, PULSE_BRIGHT_SLOW));
        if (v < PULSE_BRIGHT_MAX) {
          mem_storef(record + PULSE_BRIGHTNESS, v);
          bank_less(dt);
          return;
        }
        // PULSE_BRIGHT_MAX serves here as the rate, which holds because both are 112; the two have
        // to change together.
        bank_less(fpu_div(fpu_mul(fpu_sub(PULSE_BRIGHT_MAX, bright), PULSE_BRIGHT_SLOW),
                          PULSE_BRIGHT_MAX));
        mem_storef(record + PULSE_BRIGHTNESS, PULSE_BRIGHT_MAX);
        break;
      }
      case OV_PH_BRIGHT_DOWN: {
        const f32 v = fpu_sub(bright, fpu_div(b, PULSE_BRIGHT_SLOW));
        if (v > 0.0f) {
          mem_storef(record + PULSE_BRIGHTNESS, v);
          bank_less(dt);
          return;
        }
        bank_less(fpu_div(fpu_mul(bright, PULSE_BRIGHT_FALL), PULSE_BRIGHT_MAX));
        mem_storef(record + PULSE_BRIGHTNESS, 0.0f);
        break;
      }
      case OV_PH_HOLD_HIGH:
      case OV_PH_HOLD_LOW: {
        const bool high = handler == OV_PH_HOLD_HIGH;
        const f32 hold = high ? PULSE_HOLD_HIGH : PULSE_HOLD_LOW;
        // The reveal is pinned on every frame of the hold, whatever the phase before it left.
        mem_storef(record + PULSE_REVEAL, high ? PULSE_REVEAL_MAX : PULSE_REVEAL_MIN);
        // Nothing is taken out while waiting, so the bank grows by dt a frame. With dt 0.1 and a
        // hold of 0.25 it reads 0.1, 0.2, 0.3 and the third frame ends the hold with 0.05 left
        // over.
        if (pulse_f(record, PULSE_BANK) <= hold) return;
        bank_less(hold);
        break;
      }
      // This phase and the next two cost no time, so the following phase starts in the same call.
      case OV_PH_BRIGHT_FULL:
        mem_storef(record + PULSE_BRIGHTNESS, PULSE_BRIGHT_MAX);
        break;
      case OV_PH_BRIGHT_ZERO:
        mem_storef(record + PULSE_BRIGHTNESS, 0.0f);
        break;
      case OV_PH_NOTHING:
        break;
      default:
        // An unknown handler runs as guest code and ends the call; the sequence is not advanced
        // here for it.
        ps2_call_tail(c, handler);
        return;
    }
    // The loop returns only through a phase that is still running, a phase outside the table or an
    // unknown handler, so a sequence made only of phases without cost would never leave it.
    game_pulse_next_phase(c, record);
    guest_back_edge(c, 0x19d260);
  }
}
GUEST_FUNCTION(game_pulse_animate, 0x19d260)

void game_pulse_set_surfaces(GuestContext&) {
  mem_store32(startup::G_PULSE_SURFACE_A, overlays::PULSE_SURFACE_LARGE);
  mem_store32(startup::G_PULSE_SURFACE_B, overlays::PULSE_SURFACE_SMALL);
}
GUEST_FUNCTION(game_pulse_set_surfaces, 0x19d5c0)

void game_pulse_layout_surfaces(GuestContext& c) {
  // Both globals must have been set by game_pulse_set_surfaces before this runs.
  surface_layout(c, mem_load32(startup::G_PULSE_SURFACE_A));
  surface_layout(c, mem_load32(startup::G_PULSE_SURFACE_B));
}
GUEST_FUNCTION(game_pulse_layout_surfaces, 0x19d5f0)

void game_pulse_draw(GuestContext& c, u32 record) {
  using namespace startup;
  using namespace overlays;
  rstate_push(c);
  texstate_push(c);
  // One frame holds both image records side by side, the second one OV_IMG_BYTES after the first.
  GuestFrame frame(c, 2 * OV_IMG_BYTES);
  const u32 large = mem_load32(G_PULSE_SURFACE_A), small = mem_load32(G_PULSE_SURFACE_B);
  pulse_detail::pulse_image_acquire(c, record, PULSE_IMAGE_A, frame.at(0), large);
  pulse_detail::pulse_image_acquire(c, record, PULSE_IMAGE_B, frame.at(OV_IMG_BYTES), small);
  game_pulse_draw_layers(c, record);
  render_tex_release_a(c, mem_load32(G_PULSE_SURFACE_A));
  // The record's pointers lead into this stack frame, so they are cleared before it goes away;
  // each surface acquired above is released once.
  mem_store32(record + PULSE_IMAGE_A, 0);
  render_tex_release_a(c, mem_load32(G_PULSE_SURFACE_B));
  mem_store32(record + PULSE_IMAGE_B, 0);
  // The states are popped in the reverse order of the pushes, and the restored render state is
  // emitted only after both pops.
  texstate_pop(c);
  rstate_pop(c);
  rstate_emit(c);
}
GUEST_FUNCTION(game_pulse_draw, 0x19d630)

f32 game_nominal_frame_time(GuestContext&) {
  // A rate of 60 gives 0.0167 seconds; the rate must not be 0.
  return fpu_div(1.0f, mem_loadf(startup::G_NOMINAL_RATE));
}
GUEST_FUNCTION(game_nominal_frame_time, 0x19d710)

void game_pulse_draw_layer(GuestContext& c, u32 record, s32 grey, s32 threshold) {
  using namespace startup;
  using namespace pulse_detail;
  // The callers rely on this clamp: 240 - 255 arrives as -15 and becomes 0.
  threshold = threshold < 0 ? 0 : threshold > PULSE_REF_MAX ? PULSE_REF_MAX : threshold;
  grey = grey < 0 ? 0 : grey > PULSE_GREY_MAX ? PULSE_GREY_MAX : grey;
  // Both corners get the same grey, so the layer has one flat tint; the colour must be written
  // before the draw call that reads it.
  for (u32 corner : {PULSE_SMALL_TL, PULSE_SMALL_BR}) {
    const u32 colour = record + corner + CORNER_COLOUR;
    mem_store8(colour + 0, u8(grey));
    mem_store8(colour + 1, u8(grey));
    mem_store8(colour + 2, u8(grey));
    mem_store8(colour + 3, 255);
  }
  // The threshold is shared drawing state and has to be set anew before each layer.
  game_pulse_set_alpha_ref(c, record, u32(threshold));
  draw2d_image_rect(c, mem_load32(record + PULSE_IMAGE_B), record + PULSE_SMALL_TL,
                    record + PULSE_SMALL_BR);
}
GUEST_FUNCTION(game_pulse_draw_layer, 0x19d740)

void game_pulse_set_alpha_mode(GuestContext& c, u32, u32 on) {
  // One switch drives blending and the alpha test together; the method is set to "greater" when
  // turning off as well.
  draw2d_set_blend(c, on);
  draw2d_set_alpha_test(c, on);
  draw2d_set_alpha_method(c, pulse_detail::PULSE_ALPHA_GREATER);
}
GUEST_FUNCTION(game_pulse_set_alpha_mode, 0x19d820)

void game_pulse_set_alpha_ref(GuestContext& c, u32, u32 value) {
  // Only the low 8 bits are used: 256 would become 0, which is why the layer code clamps to 255
  // first.
  draw2d_set_alpha_ref(c, value & 0xff);
}
GUEST_FUNCTION(game_pulse_set_alpha_ref, 0x19d860)

}  // namespace guest
