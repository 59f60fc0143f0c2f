// ScriptType34 physics and breaking: the whole object as one rigid body under gravity that
// collides with the world and other bodies, the break into one body node per model part with a
// blast that pushes the pieces apart, area damage with the same blast, the pieces given back and
// the whole state restored.
#include <algorithm>
#include <cmath>

#include "guest/draw_methods/draw_items.h"
#include "guest/math/geometry.h"
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "guest/script_types_3/script_types_3.h"
#include "guest/system/system.h"
#include "guest/world/world.h"

namespace guest {

namespace {

// The whole object's rigid body: physics mode 1 with an element that carries a body.
u32 st34_whole_body(u32 object) {
  if (s32(mem_load32(object + ST34_PHYSICS)) != 1) return 0;
  const u32 element = mem_load32(object + ST34_ELEMENT);
  return element == 0 ? 0 : mem_load32(element + RBODY_BODY);
}

}  // namespace

// Movement depends on the state: a broken prop steps its pieces, and a prop in another state steps
// its single rigid body unless it is held. The volume and the collision body are refreshed in each
// case, even when nothing moved.
void st34_update(GuestContext& c, u32 object, f32 dt) {
  stb1_spin(c, object, dt);
  if (s32(mem_load32(object + ST34_STATE)) == ST34_BROKEN) {
    // Each piece moves the matrix of its part.
    const u32 parts = mem_load32(object + ST34_PART_MATRICES);
    const u32 n = u32(st34_held_parts(object));
    // Node number i belongs to part i, because st34_take_pieces appends the nodes in order and
    // st34_shatter sets them up in the same order. The index advances past a node without a body
    // too, or the later pieces would move the wrong parts.
    u32 i = 0;
    for (u32 node = mem_load32(object + ST34_PIECES_HEAD); node != 0 && i < n;
         node = mem_load32(node + BNODE_NEXT), ++i) {
      if (const u32 body = mem_load32(node + BNODE_BODY); body != 0)
        st34_body_step(c, body, node + BNODE_CENTRE, parts + 64 * i, dt);
      guest_back_edge(c, 0x193320);
    }
  } else if (mem_load8(object + STB1_HELD) == 0) {
    if (const u32 body = st34_whole_body(object); body != 0) {
      GuestFrame frame(c, 64);
      const u32 m = frame.at(0);
      // The step writes to a copy on the frame, so the object's own matrix changes only through
      // obj_set_matrix.
      for (u32 w = 0; w < 64; w += 4) mem_store32(m + w, mem_load32(object + GOBJ_MATRIX + w));
      st34_body_step(c, body, object + STB1_BOX_CENTRE, m, dt);
      obj_set_matrix(c, object, m);
    }
  }
  // Done after the movement, so that the volume's box is built from the matrix the object has now
  // and the collision body carries the current item.
  const u32 item = mem_load32(object + GOBJ_PROPERTY);
  if (const u32 volume = mem_load32(object + STB1_VOLUME); volume != 0) {
    mem_store32(volume + CV_BUCKET, item);
    volume_set_local_box(c, volume, object + GOBJ_MATRIX);
  }
  if (const u32 body = mem_load32(object + STB1_BODY); body != 0) mem_store32(body + CB_ITEM, item);
}
GUEST_FUNCTION(st34_update, 0x193320)

void st34_body_step(GuestContext& c, u32 body, u32 offset, u32 out, f32 dt) {
  GuestFrame frame(c, 48);
  const u32 force = frame.at(0), point = frame.at(16), back = frame.at(32);
  // The body's first float scales the gravity constant, and the force acts along z only. It is
  // applied at the body's own position, so it has no lever arm about that point.
  stb1_put_vec(force, 0.0f, 0.0f,
                 fpu_mul(mem_loadf(body), f32_from_bits(ST34_GRAVITY_BITS)), 0.0f);
  body_get_position(c, point, body);
  body_add_force_at(c, body, force, point);
  body_step(c, body, dt);
  // Forces are added to the body, so they are cleared after each step. Otherwise the next step
  // would start with this step's gravity still in place and add its own on top.
  body_clear_forces(c, body);
  body_get_matrix(c, out, body);
  // The body's position is the centre of the box and not the model's origin, so the matrix is
  // shifted back by the offset in local space. With an offset of (0, 0, 1) and no rotation, a body
  // at height 5 puts the origin at height 4. st34_matrix_changed applies the opposite shift.
  stb1_put_vec(back, -mem_loadf(offset), -mem_loadf(offset + 4), -mem_loadf(offset + 8), 0.0f);
  mat4_pretranslate_v(c, out, back);
}
GUEST_FUNCTION(st34_body_step, 0x193230, 0x1959a0)

void st34_matrix_changed(GuestContext& c, u32 object, u32 matrix) {
  if (const u32 body = st34_whole_body(object); body != 0) {
    GuestFrame frame(c, 64);
    const u32 l = frame.at(0);
    // The caller's matrix must not change, so the shift to the box centre is made on a copy. The
    // body is then placed by its centre, the convention st34_body_step undoes when it reads the
    // matrix back.
    for (u32 w = 0; w < 64; w += 4) mem_store32(l + w, mem_load32(matrix + w));
    mat4_pretranslate_v(c, l, object + STB1_BOX_CENTRE);
    body_set_transform(c, body, l);
  }
  // This reads the object's stored matrix and not the argument, so the stored one must already be
  // up to date. It runs with or without a rigid body.
  st34_update_part_matrices(c, object);
}
GUEST_FUNCTION(st34_matrix_changed, 0x192b60)

void st34_collide(GuestContext& c, u32 object) {
  if (world_item_is_present(c, s32(mem_load32(object + GOBJ_PROPERTY))) == 0) return;
  if (s32(mem_load32(object + ST34_STATE)) == ST34_BROKEN || mem_load8(object + STB1_HELD) != 0)
    return;
  const u32 body = st34_whole_body(object);
  if (body == 0) return;
  // The object's own collision body overlaps the query box, so it is handed on as the one to skip.
  // Otherwise the prop would collide with itself.
  const u32 own = obj_find_component(c, object, CB_KEY_BODY);
  st34_body_collide(c, body, object + GOBJ_MATRIX, object + STB1_BOX_CENTRE, object + STB1_BOX_HALF,
                    own);
}
GUEST_FUNCTION(st34_collide, 0x193610)

// The hits read are those the query record holds room for.
void st34_body_collide(GuestContext& c, u32 body, u32 matrix, u32 offset, u32 half, u32 skip) {
  // The record size is rounded up to a multiple of 16 for the frame: 100 bytes would become 112.
  GuestFrame frame(c, (CBQ_BYTES + 15) & ~15u);
  const u32 q = frame.at(0);
  mem_store32(q + CBQ_EXCLUDE, 0);
  mem_store32(q + CBQ_BODY_EXCLUDE, 0);
  for (u32 w = 0; w < 64; w += 4) mem_store32(q + CBQ_FRAME + w, mem_load32(matrix + w));
  // Moves the query frame from the object's origin to the centre of the box, since the half
  // extents are measured from there.
  mat4_pretranslate_v(c, q + CBQ_FRAME, offset);
  for (u32 w = 0; w < 16; w += 4) mem_store32(q + CBQ_HALF + w, mem_load32(half + w));
  mem_store32(q + CBQ_EXCLUDE, skip);
  mem_store32(q + CBQ_BODY_INCLUDE, ST34_QUERY_FLAGS);
  mem_store32(q + CBQ_TRI_EXCLUDE, ST34_QUERY_TRI_EXCLUDE);
  // The include mask has all its bits set, which leaves the choice of triangles to the exclude
  // mask stored just before.
  mem_store32(q + CBQ_TRI_INCLUDE, 0xffffffff);
  coll_query_extent(c, STB1_BODY_POOL, q);
  if (mem_load32(q + CBQ_HIT) == 0) return;
  const u32 count = std::min<u32>(mem_load32(q + CBQ_COUNT), CBQ_CONTACT_LIMIT);
  const f32 pair = f32_from_bits(ST34_CONTACT_BODY_BITS);
  for (u32 i = 0; i < count; ++i) {
    const u32 hit = q + CBQ_CONTACTS + CONTACT_BYTES * i;
    const u32 point = hit + CONTACT_A, vector = hit + CONTACT_B;
    const u32 element = mem_load32(hit + CONTACT_BODY);
    // A hit without a collision body has no second party to push, so only this body answers to it.
    if (element == 0) {
      body_contact_static(c, body, point, vector, pair);
    } else {
      // Goes from the hit body to its owner and on to the owner's rigid component. Both bodies
      // react only if that component is in mode 0 and carries a body. If not, the other side
      // counts as immovable and the contact uses ST34_CONTACT_STATIC instead of the value for
      // pairs.
      const u32 other = obj_find_component(c, mem_load32(element + CB_OWNER), ST34_KEY_RIGID);
      const u32 other_body = other == 0 ? 0 : mem_load32(other + RBODY_BODY);
      if (other != 0 && mem_load32(other + RBODY_MODE) == 0 && other_body != 0)
        body_contact_pair(c, body, other_body, point, vector, pair);
      else
        body_contact_static(c, body, point, vector, ST34_CONTACT_STATIC);
    }
    guest_back_edge(c, 0x193460);
  }
}
GUEST_FUNCTION(st34_body_collide, 0x193460, 0x195f50)

void st34_area_damage(GuestContext& c, u32 object, u32 area) {
  stb1_area_damage(c, object, area);
  // The enabled state is asked after the base has handled the damage, so the blast acts on
  // whatever state that handling left behind.
  if (stb1_op<u32>(c, object, STB1_OP_IS_ENABLED) != 0) st34_apply_blast(c, object, area);
}
GUEST_FUNCTION(st34_area_damage, 0x194330)

void st34_apply_blast(GuestContext& c, u32 object, u32 area) {
  const f32 blast_radius = mem_loadf(area + DAREA_RADIUS);
  const f32 strength = mem_loadf(area + DAREA_STRENGTH);
  if (s32(mem_load32(object + ST34_STATE)) == ST34_BROKEN) {
    GuestFrame frame(c, 16);
    for (u32 node = mem_load32(object + ST34_PIECES_HEAD); node != 0;
         node = mem_load32(node + BNODE_NEXT)) {
      if (const u32 body = mem_load32(node + BNODE_BODY); body != 0) {
        for (u32 w = 0; w < 16; w += 4)
          mem_store32(frame.at(w), mem_load32(node + BNODE_CENTRE + w));
        st34_body_blast(c, body, frame.at(0), area + DAREA_CENTRE,
                        mem_loadf(node + BNODE_RADIUS), blast_radius, strength);
      }
      guest_back_edge(c, 0x194660);
    }
    return;
  }
  if (const u32 body = st34_whole_body(object); body != 0)
    st34_body_blast(c, body, object + STB1_BOX_CENTRE, area + DAREA_CENTRE,
                    mem_loadf(object + STB1_RADIUS), blast_radius, strength);
}
GUEST_FUNCTION(st34_apply_blast, 0x194660)

void st34_body_blast(GuestContext& c, u32 body, u32 offset, u32 centre, f32 radius,
                     f32 blast_radius, f32 strength) {
  using namespace vu0;
  GuestFrame frame(c, 64);
  const u32 pos = frame.at(0), k = frame.at(16), point = frame.at(32), impulse = frame.at(48);
  body_get_position(c, pos, body);
  lqc2(c, 1, pos);
  lqc2(c, 2, offset);
  lqc2(c, 4, centre);
  // Here d is the body's position minus the offset, taken as plain vectors without applying the
  // body's rotation, and C is the blast centre.
  vsub(c, XYZ, 3, 1, 2);  // d
  vsub(c, XYZ, 5, 3, 4);  // d - C
  const f32 q = dot(c, 6, 5, 5);
  const f32 reach = fpu_add(radius, blast_radius), reach2 = fpu_mul(reach, reach);
  // Squares are compared, which saves a root. With a radius of 1 and a blast radius of 4 the reach
  // is 5 and its square 25, so a body 6 away (36) gets no impulse and one exactly 5 away still
  // does. The return comes before the random draws, so a body out of reach uses up none.
  if (q > reach2) return;
  // Kept in the frame across the calls to the random generator and loaded again below, together
  // with the centre.
  sqc2(c, 3, point);
  // The draws happen from g1 to g3 but are stored as (g3, g2, g1). Changing either order would
  // give different directions from the same random sequence.
  const f32 g1 = std::fabs(math_random_float2(c)), g2 = std::fabs(math_random_float2(c)),
            g3 = std::fabs(math_random_float2(c));
  stb1_put_vec(k, g3, g2, g1, 0.0f);
  const f32 g4 = math_random_float2(c);
  lqc2(c, 3, point);
  lqc2(c, 4, centre);
  lqc2(c, 8, k);
  vsub(c, XYZ, 7, 4, 3);  // u = C - d
  // The factors are not negative, so each axis of the direction keeps its sign or becomes 0. The
  // contact point varies from piece to piece but stays on the side facing the blast.
  vmul(c, XYZ, 9, 7, 8);
  normalize_xyz(c, 9, 10);
  set_x(c, 11, radius);
  vmulbc(c, XYZ, 12, 9, 11, BX);
  vadd(c, XYZ, 12, 3, 12);  // p = d + n * r
  // The push runs from the blast centre through the contact point. Since that point is off the
  // body's centre, the impulse can turn the body as well as move it.
  vsub(c, XYZ, 13, 12, 4);
  normalize_xyz(c, 13, 10);
  // As q is at most reach2 here, the falloff stays between 1 at the centre and 0.9 at the edge:
  // with a reach of 5 and q = 25 it is 1 - 25 / 250.
  const f32 falloff = fpu_sub(1.0f, fpu_div(q, fpu_mul(10.0f, reach2)));
  // Unlike the three factors above, g4 keeps its sign, so it can weaken the push as well as
  // strengthen it. A strength of 1 with g4 = 0.5 gives 3000.
  const f32 push = fpu_mul(fpu_mul(strength, 2000.0f), fpu_add(g4, 1.0f));
  set_x(c, 14, fpu_mul(falloff, push));
  vmulbc(c, XYZ, 15, 13, 14, BX);
  sqc2(c, 15, impulse);
  sqc2(c, 12, point);
  body_apply_impulse(c, body, impulse, point);
}
GUEST_FUNCTION(st34_body_blast, 0x194460, 0x196580)

void st34_break_area(u32 object, u32 area) {
  // Cleared as a whole first, so that fields not filled in below read as 0. The header that
  // follows is a table address, then the message number and the record's size as two halfwords.
  for (u32 w = 0; w < DAREA_BYTES; w += 4) mem_store32(area + w, 0);
  mem_store32(area, DAREA_VTABLE_ADDR);
  mem_store16(area + 4, u16(STB1_MSG_AREA));
  mem_store16(area + 6, u16(DAREA_BYTES));
  // The drop is taken off the z coordinate. With a positive drop the centre lies below the object,
  // which gives the impulse on the pieces an upward part.
  stb1_put_vec(area + DAREA_CENTRE, mem_loadf(object + GOBJ_POSITION),
               mem_loadf(object + GOBJ_POSITION + 4),
               fpu_sub(mem_loadf(object + GOBJ_POSITION + 8), ST34_BLAST_DROP), 0.0f);
  mem_storef(area + DAREA_RADIUS, ST34_BLAST_RADIUS);
  mem_storef(area + DAREA_STRENGTH, ST34_BLAST_STRENGTH);
}

void st34_break(GuestContext& c, u32 object, u32, f32) {
  if (mem_load8(object + STB1_BREAKABLE) == 0 || stb1_op<u32>(c, object, STB1_OP_IS_ENABLED) == 0)
    return;
  if (mem_load8(object + STB1_BYTE420) != 0) {
    GuestFrame frame(c, DAREA_BYTES);
    const u32 r = frame.at(0);
    st34_break_area(object, r);
    // The shatter has to come before the blast. It sets the broken state, and st34_apply_blast
    // looks at that to push the pieces instead of the whole body.
    st34_shatter(c, object, mem_load32(object + ST34_MAIN_ITEM));
    st34_apply_blast(c, object, r);
  }
  stb1_break(c, object);
  stb1_attach_timed_task(c, object, ST34_FADE_TIME, 1.0f, 0.0f);
}
GUEST_FUNCTION(st34_break, 0x194720)

void st34_shatter(GuestContext& c, u32 object, u32 item) {
  if (s32(mem_load32(object + ST34_STATE)) != ST34_WHOLE || item == 0) return;
  const s32 taken = st34_take_pieces(c, object, item);
  // With no piece taken the state stays whole, and the blast that follows in st34_break falls on
  // the whole body if there is one.
  if (taken == 0) return;
  mem_store32(object + ST34_STATE, u32(ST34_BROKEN));
  const u32 resource = mem_load32(item + DITEM_RESOURCE);
  const u32 parts = mem_load32(object + ST34_PART_MATRICES);
  GuestFrame frame(c, 48);
  const u32 centre = frame.at(0), half = frame.at(16), radius = frame.at(32);
  s32 i = 0;
  // The pool may give fewer nodes than there are parts. With 8 parts and 5 nodes, parts 0 to 4 get
  // pieces and the other three keep the matrices they have.
  for (u32 node = mem_load32(object + ST34_PIECES_HEAD); node != 0 && i < taken;
       node = mem_load32(node + BNODE_NEXT), ++i) {
    draw_bbox_center_half_radius(c, draw_res_table20_get(c, resource, i), centre, half, radius);
    stb1_body_node_setup(c, node, centre, half, parts + 64 * u32(i), mem_loadf(radius));
    guest_back_edge(c, 0x194390);
  }
}
GUEST_FUNCTION(st34_shatter, 0x194390)

// One piece for each part the model has and the object holds a matrix for (each piece moves its
// part's matrix).
s32 st34_take_pieces(GuestContext& c, u32 object, u32 item) {
  const s32 n =
      std::min(prop_res_parts(mem_load32(item + DITEM_RESOURCE)), st34_held_parts(object));
  s32 taken = 0;
  for (; taken < n; ++taken) {
    const u32 node = stb1_body_node_take(c);
    // Running out of nodes is not an error: those already in the list are kept and the smaller
    // number is returned.
    if (node == 0) break;
    dlist_push_back(c, object + ST34_PIECES, node);
  }
  return taken;
}
GUEST_FUNCTION(st34_take_pieces, 0x1936b0)

void st34_clear_pieces(GuestContext& c, u32 object) {
  if (mem_load32(object + ST34_BROKEN_ITEM) != 0) {
    // The pieces go back before the state changes. Once the state is no longer broken, neither
    // st34_disable nor st34_reset_state would give them back.
    if (s32(mem_load32(object + ST34_STATE)) == ST34_BROKEN) st34_give_pieces(c, object);
    mem_store32(object + ST34_STATE, u32(ST34_CLEARED));
  }
  stb1_op(c, object, STB1_OP_ENABLE);
}
GUEST_FUNCTION(st34_clear_pieces, 0x194290)

void st34_reset_state(GuestContext& c, u32 object) {
  {
    GuestFrame frame(c, 16);
    // A fade still attached from an earlier break or reset is removed first, so that it does not
    // run beside the one attached at the end.
    if (rec_task_find(c, object, STB1_TASK_KIND_FADE, frame.at(0)) != 0)
      rec_task_detach(c, mem_load32(frame.at(0)));
  }
  if (s32(mem_load32(object + ST34_STATE)) == ST34_BROKEN) st34_give_pieces(c, object);
  mem_store32(object + ST34_STATE, u32(ST34_WHOLE));
  stb1_op(c, object, ST34_OP_RESTORE_HOOK);
  for (u32 w = 0; w < 16; w += 4) mem_store32(object + STB1_GROUND_AT + w, 0);
  stb1_sample_ground_colour(c, object);
  // Until this call the array still holds the places where the pieces last lay. It follows the
  // return of the pieces, so nothing moves the matrices afterwards.
  st34_update_part_matrices(c, object);
  const u32 node = rec_task_alloc(c, 0);
  // Without a free task the reset is still complete and only the fade is left out.
  if (node == 0) return;
  stb1_fill_fade_task(c, node, 1.0f, 0.0f, 1.0f, 0);
  rec_task_attach(c, node, object);
}
GUEST_FUNCTION(st34_reset_state, 0x192da0)

void st34_restart(GuestContext& c, u32 object) {
  // Comes first so that the ground sample and the part matrices in st34_reset_state are worked out
  // from the restored object.
  stb1_restore(c, object);
  st34_reset_state(c, object);
  // A body that is already there is kept. Making another would overwrite the field and lose the
  // only reference this object has to the old one.
  if (mem_load32(object + STB1_BODY) == 0) stb1_op(c, object, STB1_OP_MAKE_COLLISION);
}
GUEST_FUNCTION(st34_restart, 0x192d50)

}  // namespace guest
