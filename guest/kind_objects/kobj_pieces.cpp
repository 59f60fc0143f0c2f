// The kind objects' model parts and pieces: the auxiliary record's resource and the attachment
// matrices built from its parts, the physics pieces (one body node per attachment) and their
// random burst, the lifetime extension and the stopped state.
#include <cmath>

#include "guest/draw_methods/draw_items.h"
#include "guest/kind_objects/kind_objects.h"
#include "guest/math/geometry.h"
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/script_types_3/script_types_3.h"
#include "guest/system/system.h"

namespace guest {
namespace kobj_pieces_detail {

u32 part_count_built(u32 o) {
  // The count is read as signed and clamped to 0 through KOB_ATTACH_MAX, because the object has
  // room for only that many matrices; loops over them must use this and not the raw count.
  const s32 n = s32(mem_load32(o + KOB_ATTACH_COUNT));
  return n < s32(KOB_ATTACH_MAX) ? (n < 0 ? 0u : u32(n)) : KOB_ATTACH_MAX;
}

// out.xyz = unit(a.xyz (x) r) scaled by `s`, through VU0.
void unit_scaled(GuestContext& c, u32 out, const f32 (&a)[3], const f32 (&r)[3], f32 s) {
  // The product is taken component by component, not as a cross product. With a = (3, 4, 0), r all
  // ones and s = 10, the unit vector is (0.6, 0.8, 0) and the result (6, 8, 0).
  for (u32 i = 0; i < 3; ++i) mem_storef(out + 4 * i, fpu_mul(a[i], r[i]));
  mem_storef(out + 12, 0.0f);
  vu0::lqc2(c, 4, out);
  vu0::normalize_xyz(c, 4, 7);
  // The scale is loaded only after the normalise, which is given register 7 as well.
  vu0::set_x(c, 7, s);
  vu0::vmulbc(c, vu0::XYZ, 4, 4, 7, vu0::BX);
  vu0::sqc2(c, 4, out);
}

}  // namespace kobj_pieces_detail

using namespace kobj_pieces_detail;

// A record whose data is no draw resource the run-time prepared (refused, or another class's
// object) gives the object none: no parts, no volume, nothing drawn.
void kobj_set_aux_resource(GuestContext& c, u32 o, u32 record) {
  mem_store32(o + KOB_AUX, record);
  if (record == 0) return;
  const u32 resource = draw_res_held(record);
  draw_item_set_resource(c, o + KOB_DRAW_ITEM, resource);
  // The list words are cleared so that walks from the head find no pieces until new ones are made.
  mem_store32(o + KOB_BODY_HEAD, 0);
  mem_store32(o + KOB_BODY_TAIL, 0);
  mem_store32(o + KOB_BODY_NODES, 0);
  if (resource == 0) return;
  const u32 n = mem_load32(resource + KOB_RES_PART_COUNT);
  if (n == 0) return;
  mem_store32(o + KOB_ATTACH_COUNT, n);
  for (u32 i = 0; i < part_count_built(o); ++i) {
    const u32 part = draw_res_table20_get(c, resource, s32(i));
    const u32 at = o + KOB_ATTACH_MATRICES + 64 * i;
    // Each part's own matrix is copied and then combined with the object's matrix as it stands at
    // this call.
    for (u32 k = 0; k < 64; k += 4) mem_store32(at + k, mem_load32(part + KOB_PART_MATRIX + k));
    mat4_mul_inplace(c, at, o + KOB_MATRIX);
  }
}

void kobj_make_pieces(GuestContext& c, u32 o) {
  // An object with fewer than two parts has nothing to split into and keeps its state.
  if (s32(mem_load32(o + KOB_ATTACH_COUNT)) < 2) return;
  GuestFrame frame(c, 48);
  const u32 centre = frame.at(0), half = frame.at(16), radius = frame.at(32);
  for (u32 i = 0; i < part_count_built(o); ++i) {
    const u32 node = stb1_body_node_take(c);
    // When no node is left, the pieces made so far are kept and the state still changes.
    if (node == 0) break;
    // Nodes are appended in part order because the falling step walks this list and the matrices
    // side by side.
    dlist_push_back(c, o + KOB_BODY_NODES, node);
    const u32 part = draw_res_table20_get(c, mem_load32(o + KOB_RESOURCE), s32(i));
    draw_bbox_center_half_radius(c, part, centre, half, radius);
    stb1_body_node_setup(c, node, centre, half, o + KOB_ATTACH_MATRICES + 64 * i, mem_loadf(radius));
  }
  mem_store32(o + KOB_STATE, KOB_STATE_PIECES);
}

void kobj_burst_pieces(GuestContext& c, u32 o, u32 direction) {
  kobj_make_pieces(c, o);
  GuestFrame frame(c, 64);
  const u32 at = frame.at(0), q = frame.at(16), j = frame.at(32);
  for (u32 node = mem_load32(o + KOB_BODY_HEAD); node != 0; node = mem_load32(node + BNODE_NEXT)) {
    const u32 body = mem_load32(node + BNODE_BODY);
    if (body == 0) continue;
    f32 blast[3], centre[3], dir[3], s[3];
    for (u32 i = 0; i < 3; ++i) blast[i] = mem_loadf(o + KOB_POSITION + 4 * i);
    // The blast sits below the object, so dir points from each piece towards a spot underneath it.
    blast[2] = fpu_sub(blast[2], KOB_BLAST_DEPTH);
    body_get_position(c, at, body);
    for (u32 i = 0; i < 3; ++i) {
      centre[i] = fpu_sub(mem_loadf(at + 4 * i), mem_loadf(node + BNODE_CENTRE + 4 * i));
      dir[i] = fpu_sub(blast[i], centre[i]);
      s[i] = mem_loadf(direction + 4 * i);
    }
    // Absolute values keep the sign of each component, so the randomness bends a direction without
    // reversing it.
    const f32 g1 = std::fabs(math_random_float2(c)), g2 = std::fabs(math_random_float2(c));
    const f32 g3 = std::fabs(math_random_float2(c));
    const f32 r[3] = {g3, g2, g1};
    // This puts the impulse point one node radius from the piece's centre, on the side facing the
    // blast.
    unit_scaled(c, q, dir, r, mem_loadf(node + BNODE_RADIUS));
    for (u32 i = 0; i < 3; ++i) mem_storef(q + 4 * i, fpu_add(mem_loadf(q + 4 * i), centre[i]));
    const f32 g4 = math_random_float2(c);
    // The last random number keeps its sign: 0.25 with an impulse of 8 gives 10, and -0.25 gives
    // 6.
    const f32 strength = fpu_mul(fpu_add(1.0f, g4),
                                 mem_loadf(mem_load32(o + KOB_DEFINITION) + KDEF_PIECE_IMPULSE));
    unit_scaled(c, j, s, r, strength);
    body_apply_impulse(c, body, j, q);
    guest_back_edge(c, 0);
  }
}

// The extra time counts from now and replaces the old limit: at age 12, an extra 5 gives 17
// whatever the lifetime was before.
void kobj_extend_lifetime(GuestContext&, u32 o, f32 extra) {
  mem_storef(o + KOB_LIFETIME, fpu_add(mem_loadf(o + KOB_AGE), extra));
}

// The update has no step for this state, so the object rests until its lifetime or the view test
// finishes it.
void kobj_enter_state2(GuestContext&, u32 o) {
  mem_store32(o + KOB_STATE, KOB_STATE_STOPPED);
  mem_store8(o + KOB_FINISHED, 0);
}

}  // namespace guest
