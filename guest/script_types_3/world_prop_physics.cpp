// ScriptType35 while the world runs: the per-frame update (spin, part animation and its bounds,
// the pieces or the whole object as rigid bodies, the collision volume), the collision step,
// damage areas that break the prop and blast its bodies, the break itself (by the instance's
// animation or into one piece per part), segment playback and its end notice, and drawing. The
// rigid-body step, contact and blast of one body are ScriptType34's routines.
#include "guest/game_state/game_state.h"
#include "guest/math/geometry.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "guest/script_types_3/prop_types.h"
#include "guest/system/system.h"
#include "guest/world/world.h"
#include "guest/world/world_image.h"
#include "runtime/host/diag.h"

namespace guest {

// The world's part submission (guest/world/world_view.h, whose draw-type constants clash with the
// model library's in this library's unity batches).
void obj_draw_res_parts(GuestContext& c, u32 object, u32, u32 mask, u32 flags, u32 parts);

namespace {

bool st35_is_enabled(GuestContext& c, u32 object) {
  return stb1_op<u32>(c, object, STB1_OP_IS_ENABLED) != 0;
}

// The whole object's rigid body: physics mode 1 with an element that carries a body.
u32 st35_whole_body(u32 object) {
  if (s32(mem_load32(object + ST35_PHYSICS)) != 1) return 0;
  const u32 element = mem_load32(object + ST35_ELEMENT);
  return element == 0 ? 0 : mem_load32(element + RBODY_BODY);
}

bool st35_is_broken(u32 object) { return s32(mem_load32(object + ST35_BROKEN)) == 1; }

void st35_copy(u32 to, u32 from, u32 bytes) {
  for (u32 w = 0; w < bytes; w += 4) mem_store32(to + w, mem_load32(from + w));
}

// The eight corners (±h) of a piece carried through its matrix widen the running box (x, y, z).
void st35_widen(GuestContext& c, u32 m, u32 half, u32 lo, u32 hi) {
  using namespace vu0;
  for (u32 r = 0; r < 4; ++r) lqc2(c, 1 + r, m + 16 * r);
  const f32 h[3] = {mem_loadf(half), mem_loadf(half + 4), mem_loadf(half + 8)};
  for (u32 corner = 0; corner < 8; ++corner) {
    set_x(c, 5, (corner & 1) != 0 ? -h[0] : h[0]);
    set_x(c, 6, (corner & 2) != 0 ? -h[1] : h[1]);
    set_x(c, 7, (corner & 4) != 0 ? -h[2] : h[2]);
    vmulabc(c, XYZW, 1, 5, BX);
    vmaddabc(c, XYZW, 2, 6, BX);
    vmaddabc(c, XYZW, 3, 7, BX);
    vmaddbc(c, XYZW, 8, 4, 0, BW);
    for (u32 i = 0; i < 3; ++i) {
      const f32 v = lane(c, 8, i);
      if (v < mem_loadf(lo + 4 * i)) mem_storef(lo + 4 * i, v);
      if (v > mem_loadf(hi + 4 * i)) mem_storef(hi + 4 * i, v);
    }
  }
}

}  // namespace

// A segment outside the model's list, an unbound object or one without playback does nothing;
// so does a segment inside the list whose record lies past what the world holds of the table
// (a count the table does not hold; one line).
void st35_play(GuestContext& c, u32 object, u32 segment, s32, u8, u8 loop, s32, f32) {
  const u32 r = mem_load32(object + ST35_INSTANCE), player = mem_load32(object + ST35_PLAYER);
  if (r == 0 || player == 0) return;
  const u32 model = st35_model(c, r);
  if (model == 0) return;
  const u32 count = mem_load32(model + WMODEL_SEGMENTS);
  if (count == 0 || segment == 0xffffffff || segment >= count) return;
  const u64 record = u64(mem_load32(model + WMODEL_SEGMENT_TABLE)) + u64(PSEG_BYTES) * segment;
  if (record > 0xffffffffu || world_block_left(u32(record)) < PSEG_BYTES) {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[st35] world prop at %08x: segment %u of its model's %u lies past what the "
                 "world holds; it is not played\n",
                 object, segment, count);
    return;
  }
  animator_play(c, player, u32(record), loop == 0 ? 1 : 0);
}
GUEST_FUNCTION(st35_play, 0x195480)

u32 st35_handle_message(GuestContext& c, u32 object, u32 message) {
  if (mem_load16(message + 4) != ST35_PLAY_NOTICE) return stb1_handle_message(c, object, message);
  if (mem_load32(message + ST35_NOTICE_WORD) == 0) {
    mem_store8(object + ST35_BUSY, 0);
    if (mem_load8(object + ST35_WAITING) != 0) {
      mem_store8(object + ST35_WAITING, 0);
      script_resume(c, mem_load32(object + SCRIPTABLE_INSTANCE));
    }
  }
  return 1;
}
GUEST_FUNCTION(st35_handle_message, 0x195820)

// A prop whose part matrices the heap refused draws nothing.
void st35_draw(GuestContext& c, u32 object, u32 a, u32 b) {
  const u32 r = mem_load32(object + ST35_INSTANCE);
  if (r == 0 || mem_load32(r + WINST_MODEL) == 0) return;
  const u32 draws = mem_load32(object + ST35_DRAWS);
  if (draws == 0) return;
  for (u32 k = 0; k < mem_load32(object + ST35_PART_COUNT); ++k) {
    st35_part_world(c, object, k, draws + 64 * k);
    guest_back_edge(c, 0x195890);
  }
  obj_draw_res_parts(c, r, a, mem_load32(object + STB1_LIGHT_MASK), b, draws);
}
GUEST_FUNCTION(st35_draw, 0x195890)

void st35_update(GuestContext& c, u32 object, f32 dt) {
  stb1_spin(c, object, dt);
  mem_store8(object + ST35_UPDATED, 1);
  GuestFrame frame(c, 224);
  const u32 lo = frame.at(0), hi = frame.at(16), p = frame.at(32), inv = frame.at(96),
            spare = frame.at(160);
  if (const u32 player = mem_load32(object + ST35_PLAYER); player != 0) {
    animator_tick(c, player, dt);
    if (animator_bounds_sample(c, player, lo, hi) != 0) st35_set_bounds(c, object, lo, hi);
  }
  const u32 volume = mem_load32(object + STB1_VOLUME);
  if (st35_is_broken(object)) {
    stb1_put_vec(lo, ST35_BOX_LIMIT, ST35_BOX_LIMIT, ST35_BOX_LIMIT, ST35_BOX_LIMIT);
    stb1_put_vec(hi, -ST35_BOX_LIMIT, -ST35_BOX_LIMIT, -ST35_BOX_LIMIT, -ST35_BOX_LIMIT);
    const u32 n = mem_load32(object + ST35_PART_COUNT), locals = mem_load32(object + ST35_LOCALS);
    u32 k = 0;
    for (u32 node = mem_load32(object + ST35_PIECES_HEAD); node != 0;
         node = mem_load32(node + BNODE_NEXT), ++k) {
      const u32 body = mem_load32(node + BNODE_BODY);
      if (body != 0) {
        st34_body_step(c, body, node + BNODE_CENTRE, p, dt);
        st35_copy(inv, object + GOBJ_MATRIX, 64);
        mat4_invert_rigid(c, inv);
        // Pieces beyond its part arrays (a reset prop keeps none) have no local matrix to keep.
        const u32 l = k < n && locals != 0 ? locals + 64 * k : spare;
        st35_copy(l, p, 64);
        mat4_mul_inplace(c, l, inv);
        st35_widen(c, p, node + BNODE_HALF, lo, hi);
      }
      guest_back_edge(c, 0x195a90);
    }
    if (volume != 0) volume_set_box(c, volume, lo, hi);
  } else if (mem_load8(object + STB1_HELD) == 0) {
    if (const u32 body = st35_whole_body(object); body != 0) {
      st34_body_step(c, body, object + STB1_BOX_CENTRE, p, dt);
      obj_set_matrix(c, object, p);
    }
  }
  if (volume != 0) {
    mem_store32(volume + CV_BUCKET, mem_load32(object + GOBJ_PROPERTY));
    st35_copy(p, object + GOBJ_MATRIX, 64);
    mat4_pretranslate_v(c, p, object + STB1_BOX_CENTRE);
    volume_set_local_box(c, volume, p);
  }
}
GUEST_FUNCTION(st35_update, 0x195a90)

void st35_collide(GuestContext& c, u32 object) {
  if (world_item_is_present(c, s32(mem_load32(object + GOBJ_PROPERTY))) == 0) return;
  if (st35_is_broken(object) || mem_load8(object + STB1_HELD) != 0) return;
  const u32 body = st35_whole_body(object);
  if (body == 0) return;
  st34_body_collide(c, body, object + GOBJ_MATRIX, object + STB1_BOX_CENTRE,
                    object + STB1_BOX_HALF, obj_find_component(c, object, CB_KEY_BODY));
}
GUEST_FUNCTION(st35_collide, 0x196100)

void st35_clear_updated(GuestContext&, u32 object) { mem_store8(object + ST35_UPDATED, 0); }
GUEST_FUNCTION(st35_clear_updated, 0x1961a0)

s32 st35_take_pieces(GuestContext& c, u32 object, u32 wanted) {
  const s32 n = wanted != 0 ? st35_part_count(c, object) : 0;
  s32 taken = 0;
  for (; taken < n; ++taken) {
    const u32 node = stb1_body_node_take(c);
    if (node == 0) break;
    dlist_push_back(c, object + ST35_PIECES, node);
    guest_back_edge(c, 0x1961b0);
  }
  return taken;
}
GUEST_FUNCTION(st35_take_pieces, 0x1961b0)

void st35_area_damage(GuestContext& c, u32 object, u32 area) {
  if (!st35_is_enabled(c, object)) return;
  const u32 body = mem_load32(object + STB1_BODY);
  if (s32(mem_load32(object + ST35_BROKEN)) == 0 && mem_load8(object + STB1_BREAKABLE) != 0 &&
      body != 0) {
    using namespace vu0;
    lqc2(c, 1, area + DAREA_CENTRE);
    lqc2(c, 2, object + GOBJ_POSITION);
    vsub(c, XYZ, 3, 1, 2);
    const f32 d2 = dot(c, 4, 3, 3);
    const f32 r = fpu_add(mem_loadf(body + CB_BOUND), mem_loadf(area + DAREA_RADIUS));
    if (fpu_mul(r, r) >= d2) {
      const u32 source = mem_load32(area + DAREA_SOURCE);
      st35_shatter(c, object, mem_load32(object + ST35_INSTANCE));
      stb1_break(c, object);
      evlog_add_type3_pair(c, object, source);
      evlog_add_type0(c, object, source, mem_load32(area + DAREA_ATTACK),
                      mem_load32(area + DAREA_AMOUNT));
      stb1_attach_timed_task(c, object, ST35_FADE_TIME, 1.0f, 0.0f);
    }
  }
  st35_apply_blast(c, object, area);
}
GUEST_FUNCTION(st35_area_damage, 0x196240)

void st35_shatter(GuestContext& c, u32 object, u32 instance) {
  if (s32(mem_load32(object + ST35_BROKEN)) != 0 || instance == 0) return;
  if (st35_take_pieces(c, object, instance) == 0) return;
  mem_store32(object + ST35_BROKEN, 1);
  GuestFrame frame(c, 224);
  const u32 inv = frame.at(0), w = frame.at(64), a = frame.at(128), b = frame.at(144),
            zero = frame.at(160), half = frame.at(176);
  stb1_put_vec(zero, 0.0f, 0.0f, 0.0f, 0.0f);
  u32 k = 0;
  for (u32 node = mem_load32(object + ST35_PIECES_HEAD); node != 0;
       node = mem_load32(node + BNODE_NEXT), ++k) {
    using namespace vu0;
    // A part whose entry the world no longer holds is a piece of no size.
    const u32 entry = st35_part_entry(c, object, k);
    st35_part_local(c, object, k, inv);
    mat4_invert_rigid(c, inv);
    for (u32 pass = 0; pass < 2; ++pass) {
      for (u32 r = 0; r < 4; ++r) lqc2(c, 1 + r, inv + 16 * r);
      lqc2(c, 5, entry == 0 ? zero : entry + (pass == 0 ? MPART_MIN : MPART_MAX));
      vmulabc(c, XYZW, 1, 5, BX);
      vmaddabc(c, XYZW, 2, 5, BY);
      vmaddabc(c, XYZW, 3, 5, BZ);
      vmaddbc(c, XYZW, 6, 4, 0, BW);
      sqc2(c, 6, pass == 0 ? a : b);
    }
    st35_part_world(c, object, k, w);
    f32 sq = 0.0f;
    for (u32 i = 0; i < 3; ++i) {
      const f32 h = fpu_mul(fpu_sub(mem_loadf(b + 4 * i), mem_loadf(a + 4 * i)), 0.5f);
      mem_storef(half + 4 * i, h);
      sq = i == 0 ? fpu_mul(h, h) : fpu_add(sq, fpu_mul(h, h));
    }
    mem_storef(half + 12, 0.0f);
    stb1_body_node_setup(c, node, zero, half, w, fpu_sqrt(sq));
    guest_back_edge(c, 0x196350);
  }
}
GUEST_FUNCTION(st35_shatter, 0x196350)

void st35_apply_blast(GuestContext& c, u32 object, u32 area) {
  const f32 radius = mem_loadf(area + DAREA_RADIUS), strength = mem_loadf(area + DAREA_STRENGTH);
  if (st35_is_broken(object)) {
    GuestFrame frame(c, 16);
    for (u32 node = mem_load32(object + ST35_PIECES_HEAD); node != 0;
         node = mem_load32(node + BNODE_NEXT)) {
      if (const u32 body = mem_load32(node + BNODE_BODY); body != 0) {
        st35_copy(frame.at(0), node + BNODE_CENTRE, 16);
        st34_body_blast(c, body, frame.at(0), area + DAREA_CENTRE, mem_loadf(node + BNODE_RADIUS),
                        radius, strength);
      }
      guest_back_edge(c, 0x196780);
    }
    return;
  }
  if (const u32 body = st35_whole_body(object); body != 0)
    st34_body_blast(c, body, object + STB1_BOX_CENTRE, area + DAREA_CENTRE,
                    mem_loadf(object + STB1_RADIUS), radius, strength);
}
GUEST_FUNCTION(st35_apply_blast, 0x196780)

void st35_break(GuestContext& c, u32 object, u32, f32) {
  if (s32(mem_load32(object + ST35_BROKEN)) != 0 || mem_load8(object + STB1_BREAKABLE) == 0 ||
      !st35_is_enabled(c, object))
    return;
  // The instance's part set is read where the world holds it; one it does not hold breaks the
  // prop into pieces, as a set without the animated break does.
  const u32 r = mem_load32(object + ST35_INSTANCE);
  const u32 set = r == 0 ? 0 : mem_load32(r + WINST_PART_SET);
  const bool held = set != 0 && world_block_left(set) >= WPARTSET_BREAK_ANIM + 4;
  if (set != 0 && !held) {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[st35] world prop at %08x: the world does not hold its part set at %08x; it "
                 "breaks into pieces\n",
                 object, set);
  }
  if (mem_load32(object + ST35_PLAYER) != 0 && held &&
      mem_load32(set + WPARTSET_BREAK_ANIM) == 1) {
    st35_play(c, object, 0, 0, 0, 0, -1, 0.0f);
    st35_release_collision(c, object);
    stb1_break(c, object);
    return;
  }
  GuestFrame frame(c, DAREA_BYTES);
  const u32 area = frame.at(0);
  st34_break_area(object, area);
  st35_shatter(c, object, r);
  st35_apply_blast(c, object, area);
  stb1_break(c, object);
  st35_release_collision(c, object);
  stb1_attach_timed_task(c, object, ST35_FADE_TIME, 1.0f, 0.0f);
}
GUEST_FUNCTION(st35_break, 0x196840)

}  // namespace guest
