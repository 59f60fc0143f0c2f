// The light table: 32 dynamic lights chained into a free and an active list, filled from light
// definitions, faded in and out and flickered once per frame; the two global light records
// every lit object uses; and the light sets in which an object gathers its three nearest lights.
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/render_lists/render_lists.h"
#include "runtime/core/jump_cases.h"

namespace guest {
namespace lights_detail {

// Runs each light through a life cycle: allocation moves an entry from the free chain to the tail
// of the active chain and fills it from a definition, the per-frame update advances its timer and
// state, and release either frees it at once or starts a fade that the update finishes. Callers
// hold an index, which is also stored in the entry. The chain heads, the tail and the count live
// in global guest words, so light_init must run before anything else here. Light sets refer to
// entries by address and copy nothing from them but a distance.
constexpr u32 LIGHT_UPDATE_ENTRY = 0x1ecd60, LIGHT_UPDATE_END = 0x1ecfe0;
// The light kinds' behaviours, in the order of their cases in the update.
constexpr s32 KIND_STEADY = 0, KIND_FLICKER = 1;
constexpr f32 GLOBAL_LIGHT_RADIUS = 100000.0f;  // 0x47c35000
// Lower bound for the random radius targets, so that a flicker never aims at a zero or negative
// radius.
constexpr f32 FLICKER_MIN_RADIUS = 0.001f;

u32 lt_next(u32 e) { return mem_load32(e + LE_NEXT); }
u32 lt_prev(u32 e) { return mem_load32(e + LE_PREV_LINK); }
void lt_set_next(u32 e, u32 v) { mem_store32(e + LE_NEXT, v); }
void lt_set_prev(u32 e, u32 v) { mem_store32(e + LE_PREV_LINK, v); }

// A colour component kept in 0..1 (NaN and anything above 1 become 1).
f32 lt_clamp_unit(f32 v) {
  if (!(v <= 1.0f)) return 1.0f;
  return v < 0.0f ? 0.0f : v;
}
// Weights the ends by 1 - t and t: from 2 to 6 at t = 0.25 this gives 1.5 + 1.5 = 3.
f32 lt_lerp(f32 a, f32 b, f32 t) {
  return fpu_add(fpu_mul(fpu_sub(1.0f, t), a), fpu_mul(t, b));
}

// Moves radius and colour from one random target to the next over one period. Until the first
// period has passed both ends hold the definition's values, so the light looks steady.
void lt_flicker_step(GuestContext& c, u32 e) {
  const f32 period = mem_loadf(e + LE_PERIOD);
  if (mem_loadf(e + LE_TIMER) > period) {
    mem_storef(e + LE_TIMER, 0.0f);
    // The old target becomes the new starting point before a fresh one is drawn, which keeps the
    // light continuous across periods.
    mem_storef(e + LE_PREV_RADIUS, mem_loadf(e + LE_NEXT_RADIUS));
    const f32 base_r = mem_loadf(e + LE_BASE_RADIUS);
    // A target lies between base and maximum by the random share: base 2, maximum 6 and a draw of
    // 0.5 give 4. Each new target set takes four draws, radius first and then the three colour
    // components.
    f32 r = fpu_add(base_r, fpu_mul(math_random_float(c),
                                    fpu_sub(mem_loadf(e + LE_RADIUS_MAX), base_r)));
    mem_storef(e + LE_NEXT_RADIUS, fpu_max(r, FLICKER_MIN_RADIUS));
    for (u32 k = 0; k < 3; ++k) {
      mem_storef(e + LE_PREV + 4 * k, mem_loadf(e + LE_NEXT_C + 4 * k));
      const f32 base = mem_loadf(e + LE_BASE + 4 * k);
      const f32 v = fpu_add(base, fpu_mul(math_random_float(c),
                                          fpu_sub(mem_loadf(e + LE_COLOUR_MAX + 4 * k), base)));
      mem_storef(e + LE_NEXT_C + 4 * k, lt_clamp_unit(v));
    }
  }
  const f32 t = fpu_div(mem_loadf(e + LE_TIMER), period);
  // Four words, not three: the radius follows the colour in each block and is blended with it.
  for (u32 k = 0; k < 4; ++k)
    mem_storef(e + LE_COLOUR + 4 * k,
               lt_lerp(mem_loadf(e + LE_PREV + 4 * k), mem_loadf(e + LE_NEXT_C + 4 * k), t));
}

void lt_store_def(u32 d, f32 x, f32 y, f32 z, u32 kind, f32 grey) {
  // Zeroing the whole definition leaves the fade times and period at 0, so a record made from it
  // starts steady.
  for (u32 i = 0; i < LD_BYTES; i += 4) mem_store32(d + i, 0);
  mem_storef(d + LD_POSITION, x);
  mem_storef(d + LD_POSITION + 4, y);
  mem_storef(d + LD_POSITION + 8, z);
  mem_store32(d + LD_KIND, kind);
  for (u32 k = 0; k < 3; ++k) mem_storef(d + LD_COLOUR + 4 * k, grey);
  mem_storef(d + LD_RADIUS, GLOBAL_LIGHT_RADIUS);
}

}  // namespace lights_detail

using namespace lights_detail;

// Fills an entry or a global record from a definition without writing its index or links, so
// light_alloc can call it on an entry that is already chained.
void rpass_light_copy(GuestContext&, u32 entry, u32 def) {
  mem_store32(entry + LE_KIND, mem_load32(def + LD_KIND));
  for (u32 i = 0; i < 16; i += 4) mem_store32(entry + LE_POSITION + i, mem_load32(def + i));
  for (u32 i = 0; i < 12; i += 4)
    mem_store32(entry + LE_COLOUR_MAX + i, mem_load32(def + LD_COLOUR_MAX + i));
  mem_store32(entry + LE_RADIUS_MAX, mem_load32(def + LD_RADIUS_MAX));
  // Base, previous, current and next values all start equal, so the first flicker blend has valid
  // ends.
  for (u32 block : {LE_BASE, LE_PREV, LE_COLOUR, LE_NEXT_C}) {
    for (u32 i = 0; i < 12; i += 4) mem_store32(entry + block + i, mem_load32(def + LD_COLOUR + i));
    mem_store32(entry + block + 12, mem_load32(def + LD_RADIUS));
  }
  mem_storef(entry + LE_TIMER, 0.0f);
  mem_store32(entry + LE_STATE, LIGHT_STEADY);
  mem_store32(entry + LE_FADE_IN, mem_load32(def + LD_FADE_IN));
  mem_store32(entry + LE_FADE_OUT, mem_load32(def + LD_FADE_OUT));
  mem_store32(entry + LE_PERIOD, mem_load32(def + LD_PERIOD));
  // Any non-zero fade-in time starts the light in the fading-in state; 0 leaves it steady.
  if (mem_loadf(entry + LE_FADE_IN) != 0.0f) mem_store32(entry + LE_STATE, LIGHT_FADING_IN);
}
GUEST_FUNCTION(rpass_light_copy, 0x1edfc0)

void light_fill_fwd(GuestContext& c, u32 entry, u32 def) { rpass_light_copy(c, entry, def); }
GUEST_FUNCTION(light_fill_fwd, 0x1ed3b0)

void light_clear_links(GuestContext&, u32 entry) {
  lt_set_next(entry, 0);
  lt_set_prev(entry, 0);
}
GUEST_FUNCTION(light_clear_links, 0x1ed3a0)

u32 light_entry(GuestContext&, s32 index) { return LIGHT_TABLE + LIGHT_ENTRY_BYTES * u32(index); }
GUEST_FUNCTION(light_entry, 0x1ed150)

void light_init(GuestContext& c) {
  for (u32 i = 0; i < LIGHT_COUNT; ++i) light_clear_links(c, light_entry(c, s32(i)));
  // Chains the entries in index order, so the first allocations after a reset return 0, 1, 2 and
  // so on.
  for (u32 i = 0; i < LIGHT_COUNT; ++i) {
    const u32 e = light_entry(c, s32(i));
    mem_store32(e + LE_INDEX, i);
    lt_set_next(e, i + 1 < LIGHT_COUNT ? light_entry(c, s32(i + 1)) : 0);
    lt_set_prev(e, i > 0 ? light_entry(c, s32(i - 1)) : 0);
  }
  mem_store32(LIGHT_FREE_HEAD, light_entry(c, 0));
  mem_store32(LIGHT_ACTIVE_HEAD, 0);
  mem_store32(LIGHT_ACTIVE_TAIL, 0);
  GuestFrame frame(c, LD_BYTES);
  // One scratch definition serves both global records, since lt_store_def rewrites all its words
  // and the setters copy what they need.
  const u32 def = frame.at(0);
  lt_store_def(def, 0.0f, -1.0f, 1.0f, 1, 0.5f);
  lightset_set_a(c, def);
  lt_store_def(def, 0.0f, 0.0f, 0.0f, 2, 0.0f);
  lightset_set_b(c, def);
  mem_store32(LIGHT_ACTIVE_COUNT, 0);
}
GUEST_FUNCTION(light_init, 0x1ec960)

void light_forget_level(GuestContext& c) {
  // Wipes the entries' contents as well as their links, then rebuilds the chains. Indices handed
  // out earlier no longer name a live light.
  for (u32 a = 0; a < LIGHT_ENTRY_BYTES * LIGHT_COUNT; a += 4) mem_store32(LIGHT_TABLE + a, 0);
  light_init(c);
}

// Returns the entry's index, or -1 with nothing changed when no entry is free.
s32 light_alloc(GuestContext& c, u32 def) {
  const u32 e = mem_load32(LIGHT_FREE_HEAD);
  if (e == 0) return -1;
  const u32 head = lt_next(e);
  mem_store32(LIGHT_FREE_HEAD, head);
  // The head of either chain must have a previous link of 0; light_free recognises the active head
  // by it.
  if (head != 0) lt_set_prev(head, 0);
  lt_set_next(e, 0);
  const u32 tail = mem_load32(LIGHT_ACTIVE_TAIL);
  // The tail is used only when the chain has a head. Appending there keeps the active chain in
  // allocation order.
  if (mem_load32(LIGHT_ACTIVE_HEAD) == 0) {
    mem_store32(LIGHT_ACTIVE_HEAD, e);
    lt_set_prev(e, 0);
  } else {
    lt_set_next(tail, e);
    lt_set_prev(e, tail);
  }
  mem_store32(LIGHT_ACTIVE_TAIL, e);
  for (u32 i = 0; i < 16; i += 4) mem_store32(e + LE_POSITION + i, mem_load32(def + i));
  mem_store32(LIGHT_ACTIVE_COUNT, mem_load32(LIGHT_ACTIVE_COUNT) + 1);
  light_fill_fwd(c, e, def);
  return s32(mem_load32(e + LE_INDEX));
}
GUEST_FUNCTION(light_alloc, 0x1ecb70)

void light_free(GuestContext& c, s32 index) {
  // The index must name an active light: its links are taken as active-chain links and the count
  // is lowered without a check. Both links are read first because they are overwritten below.
  const u32 e = light_entry(c, index), prev = lt_prev(e), next = lt_next(e);
  if (prev == 0) {
    mem_store32(LIGHT_ACTIVE_HEAD, next);
    if (next != 0)
      lt_set_prev(next, 0);
    else
      mem_store32(LIGHT_ACTIVE_TAIL, 0);
  } else {
    lt_set_next(prev, next);
    if (next != 0)
      lt_set_prev(next, prev);
    else
      mem_store32(LIGHT_ACTIVE_TAIL, prev);
  }
  lt_set_prev(e, 0);
  const u32 free_head = mem_load32(LIGHT_FREE_HEAD);
  // The entry goes to the front of the free chain, so the very next light_alloc reuses this index.
  // A caller that keeps the old index would then address the new light.
  lt_set_next(e, free_head);
  if (free_head != 0) lt_set_prev(free_head, e);
  mem_store32(LIGHT_FREE_HEAD, e);
  mem_store32(LIGHT_ACTIVE_COUNT, mem_load32(LIGHT_ACTIVE_COUNT) - 1);
}
GUEST_FUNCTION(light_free, 0x1ecca0)

void light_release(GuestContext& c, s32 index) {
  const u32 e = light_entry(c, index);
  // Without a fade-out time the entry is free on return. Otherwise it stays active, and its index
  // stays taken, until light_update_all sees the fade end.
  if (mem_loadf(e + LE_FADE_OUT) <= 0.0f) {
    light_free(c, index);
    return;
  }
  // The timer may still hold fade-in or flicker time, so the fade-out counts from 0.
  mem_storef(e + LE_TIMER, 0.0f);
  mem_store32(e + LE_STATE, LIGHT_FADING_OUT);
}
GUEST_FUNCTION(light_release, 0x1ecc40)

u32 light_fade_in_step(GuestContext&, u32 entry) {
  const f32 timer = mem_loadf(entry + LE_TIMER), time = mem_loadf(entry + LE_FADE_IN);
  // The radius grows linearly: at 0.5 of a 2-unit fade, a base radius of 8 shows as 2. The colour
  // is not faded.
  if (timer <= time) {
    mem_storef(entry + LE_RADIUS,
               fpu_mul(fpu_div(timer, time), mem_loadf(entry + LE_BASE_RADIUS)));
    return 0;
  }
  mem_store32(entry + LE_STATE, LIGHT_STEADY);
  mem_store32(entry + LE_RADIUS, mem_load32(entry + LE_BASE_RADIUS));
  // A flickering light goes on to use the same timer for its period, so it starts again from 0.
  mem_storef(entry + LE_TIMER, 0.0f);
  return 1;
}
GUEST_FUNCTION(light_fade_in_step, 0x1ed7a0)

u32 light_fade_out_step(GuestContext&, u32 entry) {
  const f32 timer = mem_loadf(entry + LE_TIMER), time = mem_loadf(entry + LE_FADE_OUT);
  // Returning 1 only reports that the time has passed; the caller frees the entry.
  if (timer > time) return 1;
  const f32 radius = mem_loadf(entry + LE_RADIUS);
  mem_storef(entry + LE_PREV_RADIUS, radius);
  mem_storef(entry + LE_RADIUS, fpu_mul(fpu_div(timer, time), radius));
  return 0;
}
GUEST_FUNCTION(light_fade_out_step, 0x1ed7f0)

void light_update_all(GuestContext& c, f32 dt) {
  for (u32 e = mem_load32(LIGHT_ACTIVE_HEAD); e != 0; guest_back_edge(c, LIGHT_UPDATE_ENTRY)) {
    // The successor is read before the step, because a finished fade-out frees the entry and makes
    // its next link point into the free chain.
    const u32 next = lt_next(e), kind = mem_load32(e + LE_KIND);
    // A kind outside the table gets -1 and matches neither behaviour, so its timer, state and
    // radius stay as they are.
    const s32 behaviour = kind < LIGHT_KINDS ? jump_case_rank(LIGHT_KIND_TABLE, LIGHT_KINDS, kind,
                                                            LIGHT_UPDATE_ENTRY, LIGHT_UPDATE_END)
                                             : -1;
    const auto advance = [&] {
      mem_storef(e + LE_TIMER, fpu_add(mem_loadf(e + LE_TIMER), dt));
    };
    const auto fades = [&] {
      if (mem_load32(e + LE_STATE) == LIGHT_FADING_IN) light_fade_in_step(c, e);
      // The state is read again because the fade-in step may have changed it. That step can only
      // change it to steady, so one call never runs both fades.
      if (mem_load32(e + LE_STATE) == LIGHT_FADING_OUT && light_fade_out_step(c, e) != 0)
        light_free(c, s32(mem_load32(e + LE_INDEX)));
    };
    if (behaviour == KIND_STEADY) {
      // A steady light of this kind has no use for the timer, so it runs only during a fade.
      if (mem_load32(e + LE_STATE) != LIGHT_STEADY) advance();
      fades();
    } else if (behaviour == KIND_FLICKER) {
      // Here the timer also measures the flicker period, so it advances in every state. Flicker
      // waits for the fade: if a fade-in ends in this update, the first flicker step comes in the
      // next.
      advance();
      if (mem_load32(e + LE_STATE) == LIGHT_STEADY)
        lt_flicker_step(c, e);
      else
        fades();
    }
    e = next;
  }
}
GUEST_FUNCTION(light_update_all, 0x1ecd60)

void light_set_color(GuestContext& c, s32 index, f32 r, f32 g, f32 b) {
  const u32 e = light_entry(c, index);
  const f32 rgb[3] = {r, g, b};
  for (u32 k = 0; k < 3; ++k) {
    const f32 v = lt_clamp_unit(rgb[k]);
    // Both the shown and the base colour are set. On a flickering light the next flicker step
    // recomputes the shown colour from its two targets, so the new base takes effect when a new
    // target is drawn.
    mem_storef(e + LE_COLOUR + 4 * k, v);
    mem_storef(e + LE_BASE + 4 * k, v);
  }
}
GUEST_FUNCTION(light_set_color, 0x1ecfe0)

void light_set_radius(GuestContext& c, s32 index, f32 radius) {
  const u32 e = light_entry(c, index);
  const f32 r = radius < 0.0f ? 0.0f : radius;
  // Setting the base as well matters during a fade-in, whose next step derives the shown radius
  // from it.
  mem_storef(e + LE_BASE_RADIUS, r);
  mem_storef(e + LE_RADIUS, r);
}
GUEST_FUNCTION(light_set_radius, 0x1ed080)

void light_set_position(GuestContext& c, s32 index, u32 position) {
  const u32 e = light_entry(c, index);
  // Copies four words, so the source must hold 16 readable bytes, not just x, y and z.
  for (u32 i = 0; i < 16; i += 4) mem_store32(e + LE_POSITION + i, mem_load32(position + i));
}
GUEST_FUNCTION(light_set_position, 0x1ed170)

void lightset_set_a(GuestContext& c, u32 def) {
  using namespace vu0;
  // The position serves as a direction here and is normalised before the copy: 0, -1, 1 becomes
  // about 0, -0.707, 0.707. The result is also written back into the caller's definition.
  lqc2(c, 1, def + LD_POSITION);
  normalize_xyz(c, 1, 3);
  sqc2(c, 1, def + LD_POSITION);
  rpass_light_copy(c, LIGHT_RECORD_A, def);
}
GUEST_FUNCTION(lightset_set_a, 0x1ed0c0)

void lightset_set_b(GuestContext& c, u32 def) { rpass_light_copy(c, LIGHT_RECORD_B, def); }
GUEST_FUNCTION(lightset_set_b, 0x1ed100)

u32 lightset_table_a(GuestContext&) { return LIGHT_RECORD_A; }
GUEST_FUNCTION(lightset_table_a, 0x1ed110)
u32 lightset_table_b(GuestContext&) { return LIGHT_RECORD_B; }
GUEST_FUNCTION(lightset_table_b, 0x1ed120)
u32 lightset_table_c(GuestContext&) { return LIGHT_RECORD_C; }
GUEST_FUNCTION(lightset_table_c, 0x1ed130)
u32 lightset_table_d(GuestContext&) { return LIGHT_RECORD_D; }
GUEST_FUNCTION(lightset_table_d, 0x1ed140)

void lightset_init(GuestContext&, u32 set) {
  // The count alone tells which slots are filled. Every set points at the same two global records,
  // so a change to those shows in all sets.
  mem_store32(set + LS_COUNT, 0);
  mem_store32(set + LS_RECORD_A, LIGHT_RECORD_A);
  mem_store32(set + LS_RECORD_B, LIGHT_RECORD_B);
  for (u32 k = 0; k < LS_SLOT_COUNT; ++k) {
    mem_store32(set + LS_SLOTS + 4 * k, 0);
    mem_store32(set + LS_DISTANCES + 4 * k, 0);
  }
}
GUEST_FUNCTION(lightset_init, 0x1ed200)

void lightset_add_nearest(GuestContext& c, u32 set, u32 position, u32 entry, s32 limit) {
  using namespace vu0;
  lqc2(c, 1, position);
  lqc2(c, 2, entry + LE_POSITION);
  vsub(c, XYZ, 3, 1, 2);
  const f32 d = length(c, 4, 3);
  const s32 count = s32(mem_load32(set + LS_COUNT));
  // The slot gets the table address derived from the stored index, not the pointer passed in.
  const u32 light = light_entry(c, s32(mem_load32(entry + LE_INDEX)));
  // While there is room, lights are taken in order of arrival whatever their distance, and the
  // slots are not sorted.
  if (count < s32(LS_SLOT_COUNT) && count < limit) {
    mem_store32(set + LS_SLOTS + 4 * u32(count), light);
    mem_storef(set + LS_DISTANCES + 4 * u32(count), d);
    mem_store32(set + LS_COUNT, u32(count + 1));
    return;
  }
  // A limit below three confines the comparison to the first slots: with 2, the third is left
  // alone. A limit of 0 or less stores nothing.
  const s32 m = limit < s32(LS_SLOT_COUNT) ? limit : s32(LS_SLOT_COUNT);
  if (m <= 0) return;
  u32 nearest = 0;
  for (u32 k = 1; k < u32(m); ++k)
    if (mem_loadf(set + LS_DISTANCES + 4 * k) < mem_loadf(set + LS_DISTANCES + 4 * nearest))
      nearest = k;
  if (d < mem_loadf(set + LS_DISTANCES + 4 * nearest)) {
    mem_store32(set + LS_SLOTS + 4 * nearest, light);
    mem_storef(set + LS_DISTANCES + 4 * nearest, d);
  }
}
GUEST_FUNCTION(lightset_add_nearest, 0x1ed250)

// The mask of the (at most three) lights of `list` nearest to `position`: bit n for the light
// entry whose first word is n. The list's nodes hold the next node at +0 and a light at +4.
u32 lightset_mask_near(GuestContext& c, u32 position, u32 list, u32 back_edge) {
  GuestFrame frame(c, 48);
  const u32 set = frame.at(0);
  lightset_init(c, set);
  // A cell list fits this layout: its used head is its first word, and its cells hold next and
  // payload in the same places. An empty list gives a mask of 0.
  for (u32 node = mem_load32(list); node != 0; node = mem_load32(node)) {
    lightset_add_nearest(c, set, position, mem_load32(node + 4), s32(LS_SLOT_COUNT));
    guest_back_edge(c, back_edge);
  }
  u32 mask = 0;
  const u32 n = mem_load32(set + LS_COUNT);
  // Lights 5 and 9 give 0x20 | 0x200 = 0x220. Masking the index with 31 keeps the shift within the
  // width of the word.
  for (u32 j = 0; j < n && j < LS_SLOT_COUNT; ++j)
    mask |= 1u << (mem_load32(mem_load32(set + LS_SLOTS + 4 * j) + LE_INDEX) & 31);
  return mask;
}

u32 light_falloff_texture(GuestContext&) { return RPASS_SPOT_SURFACE; }
GUEST_FUNCTION(light_falloff_texture, 0x1ed840)

void light_fx_frame(GuestContext& c, u32 a0, f32 f12) {
  vu1draw_d_frame(c, a0, f12);
}
GUEST_FUNCTION(light_fx_frame, 0x1ec920)

void light_fx_reset(GuestContext& c) {
  vu1draw_d_clear_flag(c);
  vu1draw_g_set_flag(c, 0);
}
GUEST_FUNCTION(light_fx_reset, 0x1ec930)

}  // namespace guest
