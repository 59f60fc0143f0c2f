// The per-frame update of an effect instance: its age, the start and stop conditions of its
// emitters (cases chosen through jump tables of the game's data), every active emitter's step,
// the instance box as the union of the emitters' boxes, and the effect's optional light through
// waiting, fading in, on, fading out and done.
#include "guest/draw_methods/draw_items.h"
#include "guest/effects/effects.h"
#include "guest/math/math.h"
#include "guest/render_lists/render_lists.h"

namespace guest {
namespace instance_update_detail {

enum class Cond { False, True, Tail };

// The emitter that a condition names by its number counted from 1; 0 for a number outside
// the instance's eight slots.
u32 named_emitter(u32 instance, s32 number) {
  if (number < 1 || number > s32(FI_SLOTS)) return 0;
  return fx_instance_slot(instance, u32(number - 1));
}

// Evaluates condition `code` of `cases` with its parameter word `arg`; `timer` is what the time
// case compares against (the age for an emitter start, the light timer for the light), and
// `inclusive` says whether the time equal to the parameter already holds.
Cond evaluate(GuestContext& c, u32 instance, const ConditionCases& cases, u32 code, u32 arg,
              f32 timer, bool inclusive) {
  if (code >= 8) return Cond::False;
  const u32 target = mem_load32(cases.table + 4 * code);
  const auto emitter_state_is = [&](u32 state) {
    const u32 e = named_emitter(instance, s32(arg));
    return e != 0 && fx_emitter_state(e) == state;
  };
  if (target == cases.always) return Cond::True;
  if (target == cases.never) return Cond::False;
  if (cases.time != 0 && target == cases.time) {
    const f32 t = f32_from_bits(arg);
    return (inclusive ? !(t > timer) : !(t >= timer)) ? Cond::True : Cond::False;
  }
  if (target == cases.has_particles) {
    const u32 e = named_emitter(instance, s32(arg));
    return e != 0 && mem_load32(e + EM_HEAD) != 0 ? Cond::True : Cond::False;
  }
  if (target == cases.stopping) return emitter_state_is(EMS_STOPPING) ? Cond::True : Cond::False;
  if (target == cases.finished) return emitter_state_is(EMS_FINISHED) ? Cond::True : Cond::False;
  // A table word of 0 names no code: the condition does not hold.
  if (target == 0) {
    fx_left_out("condition case of address 0 in table", cases.table, s32(code));
    return Cond::False;
  }
  ps2_call_tail(c, target);
  return Cond::Tail;
}

f32 colour_component(u32 colour, u32 shift) {
  return fpu_div(f32((colour >> shift) & 0xff), 255.0f);
}

// The description starts cleared: the light table copies every word of it, and the words no
// field of the definition fills (the position's w, the fade times, a kind for a mode past 4) are
// none of the frame's earlier bytes.
void start_light(GuestContext& c, u32 instance, u32 def) {
  GuestFrame frame(c, LD_BYTES);
  const u32 desc = frame.at(0);
  for (u32 w = 0; w < LD_BYTES; w += 4) mem_store32(desc + w, 0);
  for (u32 i = 0; i < 3; ++i)
    mem_storef(desc + LD_POSITION + 4 * i,
               fpu_add(mem_loadf(instance + FI_POSITION + 4 * i),
                       mem_loadf(def + FD_LIGHT_OFFSET + 4 * i)));
  static constexpr u32 KINDS[] = {0, 3, 5, 6};
  const u32 mode = mem_load8(def + FD_LIGHT_MODE) & 15;
  if (mode >= 1 && mode <= 4) mem_store32(desc + LD_KIND, KINDS[mode - 1]);
  const u32 colour = mem_load32(def + FD_LIGHT_COLOUR);
  for (u32 i = 0; i < 3; ++i) {
    mem_storef(desc + LD_COLOUR + 4 * i, colour_component(colour, 24 - 8 * i));
    mem_storef(desc + LD_COLOUR_MAX + 4 * i, 1.0f);
  }
  const f32 range = mem_loadf(def + FD_LIGHT_RANGE);
  mem_storef(desc + LD_RADIUS, range);
  mem_storef(desc + LD_RADIUS_MAX, fpu_mul(range, 1.5f));
  mem_store32(desc + LD_PERIOD, mem_load32(def + FD_LIGHT_VALUE));
  mem_store32(instance + FI_LIGHT_INDEX, u32(light_alloc(c, desc)));
}

void refresh_light(GuestContext& c, u32 instance, u32 def, s32 state, s32 index) {
  if (index < 0) return;
  if (state == FIL_ON) {
    light_set_position(c, index, instance + FI_POSITION);
    return;
  }
  if (state != FIL_FADING_IN && state != FIL_FADING_OUT) return;
  const u32 colour = mem_load32(def + FD_LIGHT_COLOUR);
  f32 rgb[3];
  for (u32 i = 0; i < 3; ++i) rgb[i] = colour_component(colour, 24 - 8 * i);
  f32 range = mem_loadf(def + FD_LIGHT_RANGE);
  const f32 factor = mem_loadf(instance + FI_LIGHT_FACTOR);
  const u32 fade = mem_load8(def + FD_LIGHT_MODE) >> 4;
  if (fade == 0 || fade == 2)
    range = fpu_mul(range, factor);
  else if (fade == 1)
    for (f32& v : rgb) v = fpu_mul(v, factor);
  light_set_position(c, index, instance + FI_POSITION);
  light_set_radius(c, index, range);
  light_set_color(c, index, rgb[0], rgb[1], rgb[2]);
}

// One step of the light's states; false when a condition's table sent the update elsewhere.
bool step_light(GuestContext& c, u32 instance, u32 def) {
  const f32 timer = mem_loadf(instance + FI_LIGHT_TIMER);
  const u32 state_at = instance + FI_LIGHT_STATE, factor_at = instance + FI_LIGHT_FACTOR;
  switch (s32(mem_load32(state_at))) {
    case FIL_FADING_OUT: {
      const f32 fade_out = mem_loadf(def + FD_FADE_OUT);
      if (fade_out >= timer) {
        mem_storef(factor_at, fpu_sub(1.0f, fpu_div(timer, fade_out)));
        break;
      }
      mem_storef(factor_at, 0.0f);
      mem_store32(state_at, u32(FIL_DONE));
      const s32 index = s32(mem_load32(instance + FI_LIGHT_INDEX));
      if (index >= 0) {
        light_free(c, index);
        mem_store32(instance + FI_LIGHT_INDEX, u32(-1));
      }
      break;
    }
    case FIL_ON: {
      const Cond stop = evaluate(c, instance, LIGHT_STOP_CASES, mem_load8(def + FD_LIGHT_STOP),
                                 mem_load32(def + FD_LIGHT_STOP_ARG), timer, false);
      if (stop == Cond::Tail) return false;
      if (stop == Cond::True) {
        mem_store32(state_at, u32(FIL_FADING_OUT));
        mem_storef(instance + FI_LIGHT_TIMER, 0.0f);
      }
      break;
    }
    case FIL_FADING_IN: {
      const f32 fade_in = mem_loadf(def + FD_FADE_IN);
      if (fade_in >= timer) {
        mem_storef(factor_at, fpu_div(timer, fade_in));
      } else {
        mem_storef(factor_at, 1.0f);
        mem_store32(state_at, u32(FIL_ON));
      }
      break;
    }
    case FIL_WAITING: {
      const Cond start = evaluate(c, instance, LIGHT_START_CASES,
                                  mem_load8(def + FD_LIGHT_START),
                                  mem_load32(def + FD_LIGHT_START_ARG), timer, false);
      if (start == Cond::Tail) return false;
      if (start == Cond::True) {
        mem_store32(state_at, u32(FIL_FADING_IN));
        mem_storef(instance + FI_LIGHT_TIMER, 0.0f);
        start_light(c, instance, def);
        mem_storef(factor_at, 0.0f);
      }
      break;
    }
    default:
      break;
  }
  return true;
}

}  // namespace instance_update_detail

using namespace instance_update_detail;

u32 fx_instance_finished(GuestContext&, u32 instance) {
  for (u32 i = 0; i < FI_SLOTS; ++i) {
    const u32 e = fx_instance_slot(instance, i);
    if (fx_emitter_active(e) && fx_emitter_state(e) != EMS_FINISHED) return 0;
  }
  return 1;
}
GUEST_FUNCTION(fx_instance_finished, 0x207860)

void fx_instance_update(GuestContext& c, u32 instance, f32 dt, f32 alpha) {
  if (mem_load8(instance + FI_PAUSE) != 0) return;
  if (fx_instance_finished(c, instance) == 1) return;
  const f32 age = fpu_add(mem_loadf(instance + FI_AGE), dt);
  mem_storef(instance + FI_AGE, age);
  fx_store_empty_bounds(instance + FI_BOX_MIN, instance + FI_BOX_MAX);
  for (u32 i = 0; i < FI_SLOTS; ++i) {
    const u32 e = fx_instance_slot(instance, i);
    if (!fx_emitter_active(e)) continue;
    const u32 params = mem_load32(e + EM_PARAMS);
    const u8 codes = mem_load8(params + EP_END_MODE);
    if (fx_emitter_state(e) == EMS_WAITING) {
      const Cond start = evaluate(c, instance, EMITTER_START_CASES, codes & 15,
                                  mem_load32(params + EP_START_ARG), age, true);
      if (start == Cond::Tail) return;
      if (start == Cond::True) fx_emitter_start(c, e);
    }
    if (fx_emitter_state(e) == EMS_EMITTING) {
      const Cond stop = evaluate(c, instance, EMITTER_STOP_CASES, codes >> 4,
                                 mem_load32(params + EP_STOP_ARG), age, true);
      if (stop == Cond::Tail) return;
      if (stop == Cond::True) fx_emitter_stop(c, e);
    }
    fx_emitter_step(c, e, dt, alpha);
    for (u32 k = 0; k < 12; k += 4) {
      const f32 lo = mem_loadf(e + EM_BOX_MIN + k), hi = mem_loadf(e + EM_BOX_MAX + k);
      if (lo < mem_loadf(instance + FI_BOX_MIN + k)) mem_storef(instance + FI_BOX_MIN + k, lo);
      if (hi > mem_loadf(instance + FI_BOX_MAX + k)) mem_storef(instance + FI_BOX_MAX + k, hi);
    }
  }
  bool empty = false;
  for (u32 k = 0; k < 12; k += 4)
    for (u32 at : {FI_BOX_MIN, FI_BOX_MAX})
      if (mem_loadf(instance + at + k) == f32_from_bits(FX_FLT_MAX_BITS)) empty = true;
  if (empty) {
    draw_copy_qwords(instance + FI_BOX_MIN, instance + FI_POSITION, 1);
    draw_copy_qwords(instance + FI_BOX_MAX, instance + FI_POSITION, 1);
  }
  // An instance playing no definition has no light.
  const u32 def = mem_load32(instance + FI_DEF);
  if (def == 0 || (mem_load8(def + FD_LIGHT_MODE) & 15) == 0) return;
  mem_storef(instance + FI_LIGHT_TIMER, fpu_add(mem_loadf(instance + FI_LIGHT_TIMER), dt));
  if (!step_light(c, instance, def)) return;
  refresh_light(c, instance, def, s32(mem_load32(instance + FI_LIGHT_STATE)),
                s32(mem_load32(instance + FI_LIGHT_INDEX)));
}
GUEST_FUNCTION(fx_instance_update, 0x2069a0)

}  // namespace guest
