// Set-up of a world image after its read: every reference is relocated once (file offset to
// address), textures are laid out and registered, the items' trees relocated, the world's
// render-pass, renderer and environment records handed to their modules, and the override
// records attached to the world records they replace.
#include "guest/display/display.h"
#include "guest/draw_methods/draw_vu1.h"
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/front_end/screen_effects.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/math/geometry.h"
#include "guest/render_lists/render_lists.h"
#include "guest/world/world.h"
#include "guest/world/world_image.h"

namespace guest {
namespace world_setup_detail {

using namespace world_fields;

// SETUP_LOOP and OVR_LOOP equal the addresses registered for world_data_setup and
// world_ovr160_relocate. Other functions pass them to guest_back_edge too: world_ptrlist_relocate
// uses the first and world_ovr24_relocate the second.
constexpr u32 SETUP_LOOP = 0x226fe0, OVR_LOOP = 0x226960, ITEM_LOOP = 0x226500;


// Relocates the field when it holds a reference; true when it then names something.
bool relocate_if_set(GuestContext& c, u32 field) {
  // The zero test has to read the stored word before the fixup, since 0 stands for no reference.
  // Nothing here marks a field as done, so callers must bring each field through once per image.
  if (mem_load32(field) == 0) return false;
  world_fixup(c, field);
  return true;
}

void apply_environment(GuestContext& c, u32 env) {
  // The colour is packed with red in the low byte, then green, then blue, and the top byte is
  // ignored: 0x00804020 gives red 32.0, green 64.0 and blue 128.0.
  const u32 colour = word(env, ENV_COLOUR);
  mem_storef(WORLD_ENV_RED, fpu_cvt_s(s32(colour & 0xff)));
  mem_storef(WORLD_ENV_GREEN, fpu_cvt_s(s32((colour >> 8) & 0xff)));
  mem_storef(WORLD_ENV_BLUE, fpu_cvt_s(s32((colour >> 16) & 0xff)));
  // These two words are copied bit for bit, without the integer-to-float conversion the colour
  // bytes get.
  mem_store32(WORLD_ENV_FLOAT_A, word(env, ENV_FLOAT_A));
  mem_store32(WORLD_ENV_FLOAT_B, word(env, ENV_FLOAT_B));
  const f32 scale = mem_loadf(env + ENV_SCALE);
  // A scale of zero or below counts as not given and takes the default.
  world_set_env_scale(c, scale <= 0.0f ? WORLD_DEFAULT_SCALE : scale);
  vu1draw_l_set_flag(c, word(env, ENV_L_FLAG) != 0 ? 1u : 0u);
  vu1draw_l_set_value(c, mem_loadf(env + ENV_L_VALUE));
  vu1draw_l_set_value2(c, mem_loadf(env + ENV_L_VALUE2));
  vu1draw_l_set_bytes3(c, u32(mem_load8(env + ENV_L_BYTE_A)), u32(mem_load8(env + ENV_L_BYTE_B)),
                       u32(mem_load8(env + ENV_L_BYTE_C)));
  screen_tint_enable(c, word(env, ENV_UI_FLAG) != 0 ? 1u : 0u);
  screen_tint_set_color(c, u32(mem_load8(env + ENV_UI_COLOUR)),
                        u32(mem_load8(env + ENV_UI_COLOUR + 1)),
                        u32(mem_load8(env + ENV_UI_COLOUR + 2)));
  world_set_env_angle(c, mem_loadf(env + ENV_ANGLE));
}

}  // namespace world_setup_detail

using namespace world_setup_detail;

// A Surface the world's check left out is none: its material draws without it.
void world_tex_entry_surfaces(GuestContext& c, u32 t) {
  for (u32 k = 0; k < TEX_SURFACE_SLOTS; ++k) {
    const u32 slot = t + TEX_SURFACES + 4 * k;
    if (!relocate_if_set(c, slot)) continue;
    // The check takes the relocated address, so it comes after the fixup. A left-out entry has its
    // slot zeroed, which later readers see as an empty slot, and it skips the layout.
    if (world_texture_left_out(mem_load32(slot))) {
      mem_store32(slot, 0);
      continue;
    }
    surface_layout(c, mem_load32(slot));
  }
}

void world_data_setup(GuestContext& c, u32 w, f32 module_n_value) {
  // Only bit 0 of the flags byte counts here, and it drives both the draw variant and the light
  // mode of the render passes.
  const u32 flag = mem_load8(w + WD_FLAGS) & 1;
  world_set_draw_variant(c, flag);
  rpass_set_light_mode(c, flag);

  // With no textures the entry table is not relocated, yet dtype_index_init below still runs with
  // a count of 0.
  if (word(w, WD_TEX_COUNT) != 0) {
    world_fixup(c, w + WD_TEX_ENTRIES);
    for (s32 i = 0; i < count(w, WD_TEX_COUNT); ++i) {
      guest_back_edge(c, SETUP_LOOP);
      world_tex_entry_surfaces(c, word(w, WD_TEX_ENTRIES) + TEX_ENTRY_BYTES * u32(i));
    }
  }
  // The two streamed counts are passed as one sum, twice: 3 and 2 give 5 for both arguments. The
  // entry table must already be relocated, as its address is handed over here.
  dtype_index_init(c, count(w, WD_TEX_COUNT),
                   word(w, WD_STREAM_TEX_A) + word(w, WD_STREAM_TEX_B),
                   word(w, WD_STREAM_TEX_A) + word(w, WD_STREAM_TEX_B), word(w, WD_TEX_ENTRIES));

  if (relocate_if_set(c, w + WD_ITEMS)) {
    for (s32 i = 0; i < count(w, WD_ITEM_COUNT); ++i) {
      guest_back_edge(c, SETUP_LOOP);
      // The table holds references itself, so there are two levels: first the table's own field,
      // then each slot, and only then can the item record behind the slot be read.
      const u32 slot = word(w, WD_ITEMS) + 4 * u32(i);
      world_fixup(c, slot);
      world_item_relocate(c, mem_load32(slot), w);
    }
  }
  world_fixup(c, w + WD_PORTALS);
  if (relocate_if_set(c, w + WD_PTRLIST)) world_ptrlist_relocate(c, word(w, WD_PTRLIST));
  world_fixup(c, w + WD_REF_136);
  world_fixup(c, w + WD_REC160);
  if (relocate_if_set(c, w + WD_REC24)) {
    // Neither accessor is handed w, so they have to find this world by themselves by the time this
    // loop runs.
    for (s32 i = 0; i < world_rec24_count(c); ++i) {
      guest_back_edge(c, SETUP_LOOP);
      world_rec24_relocate(c, world_rec24_get(c, i));
    }
  }
  world_fixup(c, w + WD_REC96);

  // Pass index 0 goes with a world that has a pass record and -1 with one that has none.
  if (relocate_if_set(c, w + WD_PASS_RECORD)) {
    rpass_backdrops_bind(c, word(w, WD_PASS_RECORD), count(w, WD_PASS_VALUE), w);
    world_set_pass_index(c, 0);
  } else {
    world_set_pass_index(c, -1);
  }
  fxr_param_flag_set(c, 0);
  world_fixup(c, w + WD_FOG_TABLE);
  world_fixup(c, w + WD_OVERLAY_TABLE);

  if (relocate_if_set(c, w + WD_MODULE_N)) {
    vu1draw_n_dome_load(c, word(w, WD_MODULE_N), w, module_n_value);
    vu1draw_n_set_dome_flag(c, 1);
  } else {
    vu1draw_n_set_dome_flag(c, 0);
  }
  // Runs after the WD_PORTALS fixup above, because it steps through the portal array by address.
  for (s32 i = 0; i < count(w, WD_PORTAL_COUNT); ++i) {
    guest_back_edge(c, SETUP_LOOP);
    world_portal_fixup(c, word(w, WD_PORTALS) + WP_BYTES * u32(i), w);
  }
  if (relocate_if_set(c, w + WD_SUBSTATE)) world_substate_relocate(c, word(w, WD_SUBSTATE));
  world_fixup(c, w + WD_REF_128);
  world_fixup(c, w + WD_ENV);

  // Without an environment record only the scale is written; colour, angle, tint and the other
  // settings are not touched here.
  if (const u32 env = word(w, WD_ENV); env == 0)
    world_set_env_scale(c, WORLD_DEFAULT_SCALE);
  else
    apply_environment(c, env);

  // Overrides come last because each is pushed onto a world record looked up by index, and those
  // tables are relocated further up. Each override's own references are relocated before it is
  // attached.
  if (relocate_if_set(c, w + WD_OVR160)) {
    for (s32 i = 0; i < count(w, WD_OVR160_COUNT); ++i) {
      guest_back_edge(c, SETUP_LOOP);
      const u32 r = word(w, WD_OVR160) + OVR160_BYTES * u32(i);
      world_ovr160_relocate(c, r);
      world_override_push(world_rec160_get(c, word(r, OVR160_INDEX)), REC160_OVERRIDE,
                    REC160_REPLACED, r);
    }
  }
  if (relocate_if_set(c, w + WD_OVR24)) {
    for (s32 i = 0; i < count(w, WD_OVR24_COUNT); ++i) {
      guest_back_edge(c, SETUP_LOOP);
      const u32 r = word(w, WD_OVR24) + OVR24_BYTES * u32(i);
      world_ovr24_relocate(c, r);
      world_override_push(world_rec24_get(c, word(r, OVR24_INDEX)), REC24_OVERRIDE,
                    REC24_REPLACED, r);
    }
  }
}
GUEST_FUNCTION(world_data_setup, 0x226fe0)

void world_set_draw_variant(GuestContext&, u32 flag) {
  mem_store8(WORLD_DRAW_FLAG, u8(flag));
  // The program word follows the same flag as the byte above, so the two have to change together.
  mem_store32(WORLD_DRAW_PROGRAM, flag == 0 ? WORLD_PROGRAM_PLAIN : WORLD_PROGRAM_VARIANT);
}
GUEST_FUNCTION(world_set_draw_variant, 0x2236c0)

void world_ptrlist_relocate(GuestContext& c, u32 record) {
  world_fixup(c, record + PTRLIST_TABLE);
  for (s32 i = 0; i < count(record, PTRLIST_COUNT); ++i) {
    guest_back_edge(c, SETUP_LOOP);
    world_fixup(c, word(record, PTRLIST_TABLE) + 4 * u32(i));
  }
}
GUEST_FUNCTION(world_ptrlist_relocate, 0x225e60)

void world_item_relocate(GuestContext& c, u32 item, u32) {
  if (relocate_if_set(c, item + WI_DRAW_ROOT)) wtree_draw_relocate(c, word(item, WI_DRAW_ROOT));
  if (relocate_if_set(c, item + WI_COLL_ROOT)) wtree_coll_relocate(c, word(item, WI_COLL_ROOT));
  world_fixup(c, item + WI_PORTAL_LIST);
  // The result is dropped on purpose: this function has nothing further to relocate inside these
  // records.
  relocate_if_set(c, item + WI_REC96);
  if (relocate_if_set(c, item + WI_BLOCK_LIST)) world_idlist_relocate(c, word(item, WI_BLOCK_LIST));
}
GUEST_FUNCTION(world_item_relocate, 0x226500)

void world_idlist_relocate(GuestContext& c, u32 list) {
  // The id array is relocated only when the count and the reference are both nonzero, so an empty
  // list keeps its word as read.
  if (word(list, IDLIST_COUNT) != 0 && word(list, IDLIST_IDS) != 0) world_fixup(c, list + IDLIST_IDS);
}
GUEST_FUNCTION(world_idlist_relocate, 0x225ed0)

void world_portal_fixup(GuestContext&, u32 portal, u32 base) {
  // The base is added directly instead of through world_fixup: offset 0x400 in a world at 0x500000
  // becomes 0x500400, while 0 stays 0 and still means none.
  if (const u32 v = word(portal, WP_SURFACE_DATA); v != 0)
    mem_store32(portal + WP_SURFACE_DATA, v + base);
  // Whatever the image held in this word is discarded, so every portal starts with no texture set.
  mem_store32(portal + WP_SURFACE_TEXTURE, 0);
}
GUEST_FUNCTION(world_portal_fixup, 0x226660)

void world_substate_relocate(GuestContext& c, u32 record) { world_fixup(c, record + SUBSTATE_REF); }
GUEST_FUNCTION(world_substate_relocate, 0x226930)

void world_rec24_relocate(GuestContext& c, u32 record) { world_fixup(c, record + REC24_REF); }
GUEST_FUNCTION(world_rec24_relocate, 0x226c60)

void world_ovr160_relocate(GuestContext& c, u32 r) {
  world_fixup(c, r + OVR160_RES);
  for (s32 i = 0; i < count(r, OVR160_RES_COUNT); ++i) {
    guest_back_edge(c, OVR_LOOP);
    const u32 slot = word(r, OVR160_RES) + 4 * u32(i);
    // The slot must hold an address before the two calls below, which both take the resource it
    // names.
    world_fixup(c, slot);
    draw_res_bind(c, mem_load32(slot), 0);
    draw_res_set_entry_byte2(c, mem_load32(slot), u32(DRAW_RES_ENTRY_BOUND));
  }
  // With no pairs the function ends here and the OVR160_PAIRS word stays unrelocated.
  if (word(r, OVR160_PAIR_COUNT) == 0) return;
  world_fixup(c, r + OVR160_PAIRS);
  for (s32 i = 0; i < count(r, OVR160_PAIR_COUNT); ++i) {
    guest_back_edge(c, OVR_LOOP);
    const u32 pair = word(r, OVR160_PAIRS) + OVR_PAIR_BYTES * u32(i);
    // A pair's first word decides whether its second is a reference; when the first is 0 the
    // second is left as it is.
    if (word(pair, 0) != 0) world_fixup(c, pair + 4);
  }
}
GUEST_FUNCTION(world_ovr160_relocate, 0x226960)

void world_ovr24_relocate(GuestContext& c, u32 r) {
  world_fixup(c, r + OVR24_ELEMS);
  for (s32 i = 0; i < count(r, OVR24_ELEM_COUNT); ++i) {
    guest_back_edge(c, OVR_LOOP);
    const u32 e = word(r, OVR24_ELEMS) + OVR24_ELEM_BYTES * u32(i);
    // The batch, the parts and the block of an element are independent, and each may be absent.
    if (relocate_if_set(c, e + OVR24_ELEM_BATCH)) wlink_coll_batch_relocate(c, word(e, OVR24_ELEM_BATCH));
    if (relocate_if_set(c, e + OVR24_ELEM_PARTS)) {
      for (s32 k = 0; k < count(e, OVR24_ELEM_PART_COUNT); ++k) {
        guest_back_edge(c, OVR_LOOP);
        const u32 part = word(e, OVR24_ELEM_PARTS) + OVR24_PART_BYTES * u32(k);
        // Each 16-bit flag guards its own reference, so a part can have either one, both or
        // neither relocated.
        if (mem_load16(part + OVR24_PART_FLAG_A) != 0) world_fixup(c, part + OVR24_PART_REF_A);
        if (mem_load16(part + OVR24_PART_FLAG_B) != 0) world_fixup(c, part + OVR24_PART_REF_B);
      }
    }
    if (relocate_if_set(c, e + OVR24_ELEM_BLOCK)) world_rec_fixup_ref(c, word(e, OVR24_ELEM_BLOCK));
  }
}
GUEST_FUNCTION(world_ovr24_relocate, 0x226b20)

void world_set_env_scale(GuestContext&, f32 scale) { mem_storef(WORLD_ENV_SCALE, scale); }
GUEST_FUNCTION(world_set_env_scale, 0x22aa70)

void world_set_env_angle(GuestContext&, f32 degrees) {
  // The angle arrives in degrees and is stored already multiplied, so readers of WORLD_ENV_ANGLE
  // must not convert it again.
  mem_storef(WORLD_ENV_ANGLE, fpu_mul(degrees, WORLD_DEG_TO_RAD));
}
GUEST_FUNCTION(world_set_env_angle, 0x22d5e0)

}  // namespace guest
