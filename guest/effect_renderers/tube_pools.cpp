// The tube renderer's fixed storage: the set, strand and node pools (LIFO free lists), the
// texture slots, the constant block that VU1 program 47 keeps, and the image helpers.
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"

namespace guest {
namespace tube_pools_detail {

// The two GIF tags of the constant block: sides as a textured Gouraud triangle strip, ends as a
// fan of 8; PACKED, NREG 3, RGBAQ ST XYZF2.
constexpr u32 TUBE_TAG_SIDES[4] = {0x00008000, 0x300e4000, 0x00000421, 0};
constexpr u32 TUBE_TAG_ENDS[4] = {0x00008008, 0x300ec000, 0x00000421, 0};
constexpr f32 TUBE_RING_STEP = 1.0471976f;  // pi/3

void chain(u32 base, u32 count, u32 bytes, u32 link, u32 clear) {
  for (u32 k = 0; k < count; ++k) {
    const u32 r = base + bytes * k;
    mem_store32(r + link, k + 1 < count ? r + bytes : 0);
    if (clear != link) mem_store32(r + clear, 0);
  }
}

// The two hexagonal rings: p0 = (1, 0, 0, 1), each next point the previous one turned by pi/3
// about y (row vector times the matrix), the seventh the first again; the second ring 1 up.
void rings(GuestContext& c) {
  using namespace vu0;
  GuestFrame frame(c, 64);
  const u32 m = reg_u32(c, R_SP);
  mat4_identity(c, m);
  mat4_rotate_y(c, m, TUBE_RING_STEP);
  for (u32 r = 0; r < 4; ++r) lqc2(c, 4 + r, m + 16 * r);
  const u32 ring = TUBE_CONSTANTS + 16 * 12;
  fxr_floats4(ring, 1.0f, 0.0f, 0.0f, 1.0f);
  lqc2(c, 8, ring);
  for (u32 k = 1; k < 6; ++k) {
    mat_row(c, 8, 4, 5, 6, 7, 8);
    sqc2(c, 8, ring + 16 * k);
  }
  fxr_copy_qwords(ring + 96, ring, 1);
  for (u32 k = 0; k < 7; ++k) {
    const u32 p = ring + 16 * k;
    fxr_floats4(p + 112, mem_loadf(p), fpu_add(mem_loadf(p + 4), 1.0f), mem_loadf(p + 8),
           mem_loadf(p + 12));
  }
}

}  // namespace tube_pools_detail

u32 tube_pool_take(u32 head_word, u32 link, u32 in_use_word) {
  const u32 r = mem_load32(head_word);
  if (r == 0) return 0;  // exhausted: the caller refuses its request
  mem_store32(head_word, mem_load32(r + link));
  mem_store32(in_use_word, mem_load32(in_use_word) + 1);
  return r;
}

void tube_pool_give(u32 head_word, u32 link, u32 in_use_word, u32 record) {
  mem_store32(record + link, mem_load32(head_word));
  mem_store32(head_word, record);
  mem_store32(in_use_word, mem_load32(in_use_word) - 1);
}

void tube_init(GuestContext& c) {
  using namespace tube_pools_detail;
  chain(TUBE_SET_POOL, TUBE_SET_COUNT, TSET_BYTES, TSET_NEXT, TSET_STRANDS);
  mem_store32(TUBE_SET_FREE, TUBE_SET_POOL);
  chain(TUBE_STRAND_POOL, TUBE_STRAND_COUNT, TSTR_BYTES, TSTR_NEXT, TSTR_FIRST);
  mem_store32(TUBE_STRAND_FREE, TUBE_STRAND_POOL);
  chain(TUBE_NODE_POOL, TUBE_NODE_COUNT, TNODE_BYTES, TNODE_NEXT, TNODE_NEXT);
  mem_store32(TUBE_NODE_FREE, TUBE_NODE_POOL);
  for (u32 w : {TUBE_GROUP_USED, TUBE_CAMERA_USED, TUBE_ITEM_USED, TUBE_ACTIVE_SETS,
                TUBE_NODES_IN_USE, TUBE_STRANDS_IN_USE, TUBE_SETS_IN_USE})
    mem_store32(w, 0);
  mem_store8(TUBE_FORCE, 0);

  const u32 k = TUBE_CONSTANTS;
  for (u32 axis = 0; axis < 3; ++axis)
    for (u32 side = 0; side < 2; ++side) {
      f32 v[3] = {0.0f, 0.0f, 0.0f};
      v[axis] = side ? 1.0f : -1.0f;
      fxr_floats4(k + 16 * (2 * axis + side), v[0], v[1], v[2], 1.0f);
    }
  const u32 b = lightset_table_b(c), a = lightset_table_a(c);
  fxr_floats4(k + 96, mem_loadf(b + LIGHT_COLOUR), mem_loadf(b + LIGHT_COLOUR + 4),
         mem_loadf(b + LIGHT_COLOUR + 8), 1.0f);
  fxr_floats4(k + 112, mem_loadf(a + LIGHT_COLOUR), mem_loadf(a + LIGHT_COLOUR + 4),
         mem_loadf(a + LIGHT_COLOUR + 8), 1.0f);
  for (u32 i = 0; i < 16; i += 4)
    mem_store32(k + 128 + i, mem_load32(a + LIGHT_POSITION + i) ^ 0x80000000u);
  fxr_words4(k + 144, 6, 0, 0, f32_bits(f32_from_bits(0x3e2aaaab)));
  fxr_words4(k + 160, TUBE_TAG_SIDES[0], TUBE_TAG_SIDES[1], TUBE_TAG_SIDES[2], TUBE_TAG_SIDES[3]);
  fxr_words4(k + 176, TUBE_TAG_ENDS[0], TUBE_TAG_ENDS[1], TUBE_TAG_ENDS[2], TUBE_TAG_ENDS[3]);
  rings(c);
  fxr_words4(k + 16 * 26, 0, 0, 0, TUBE_VIF_MSCNT);
  for (u32 s = 0; s < TUBE_TEXTURE_SLOTS; ++s) mem_store32(TUBE_TEXTURES + 4 * s, 0);
}
GUEST_FUNCTION(tube_init, 0x26bfc0)

void tube_set_texture(GuestContext&, s32 slot, u32 image) {
  if (u32(slot) >= TUBE_TEXTURE_SLOTS) return;  // outside the table
  mem_store32(TUBE_TEXTURES + 4 * u32(slot), image);
}
GUEST_FUNCTION(tube_set_texture, 0x26c8d0)

u32 tube_node_alloc(GuestContext&) {
  const u32 n = tube_pool_take(TUBE_NODE_FREE, TNODE_NEXT, TUBE_NODES_IN_USE);
  if (n == 0) return 0;
  mem_store32(n + TNODE_U, 0);
  mem_store32(n + TNODE_NEXT, 0);
  return n;
}
GUEST_FUNCTION(tube_node_alloc, 0x26d830)

void tube_node_free(GuestContext&, u32 node) {
  if (node == 0) return;
  tube_pool_give(TUBE_NODE_FREE, TNODE_NEXT, TUBE_NODES_IN_USE, node);
}
GUEST_FUNCTION(tube_node_free, 0x26d860)

void teximage_acquire(GuestContext& c, u32 image) {
  render_tex_acquire(c, mem_load32(image + TEXIMAGE_SURFACE), 0, 3, 0, 0);
}
GUEST_FUNCTION(teximage_acquire, 0x26bf50)

void teximage_release(GuestContext& c, u32 image) {
  render_tex_release_a(c, mem_load32(image + TEXIMAGE_SURFACE));
}
GUEST_FUNCTION(teximage_release, 0x26bf70)

void teximage_bind(GuestContext& c, u32 image) {
  render_tex_bind(c, mem_load32(image + TEXIMAGE_SURFACE), 0, 0);
}
GUEST_FUNCTION(teximage_bind, 0x26bf80)

}  // namespace guest
