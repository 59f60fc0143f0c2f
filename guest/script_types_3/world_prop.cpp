// ScriptType35, the world prop: construction, the binding to a placed instance of the loaded
// world by name hash (bounds, placement, part arrays and part objects, its animation
// record of parts, the prop list's chain), reset and teardown; then its activation with its world item
// (collision volume, collision bodies of the whole object or of each part object, its parts'
// moving collision elements, the rigid body), deactivation, new bounds and the poses at a segment
// boundary.
#include "guest/math/geometry.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "guest/script_types_3/prop_types.h"
#include "guest/small_systems/small_systems.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/world/world.h"
#include "guest/world/world_image.h"
#include "runtime/host/diag.h"

namespace guest {

namespace {

bool st35_enabled(GuestContext& c, u32 object) {
  return stb1_op<u32>(c, object, STB1_OP_IS_ENABLED) != 0;
}

u32 st35_part_object(u32 object, u32 k) { return mem_load32(object + ST35_PARTS) + GO208_BYTES * k; }

// out = x·r0 + y·r1 + z·r2 + r3 for the point p and the rows of m (on VU0).
void st35_carry_point(GuestContext& c, u32 out, u32 m, u32 p) {
  using namespace vu0;
  for (u32 r = 0; r < 4; ++r) lqc2(c, 1 + r, m + 16 * r);
  lqc2(c, 5, p);
  vmulabc(c, XYZW, 1, 5, BX);
  vmaddabc(c, XYZW, 2, 5, BY);
  vmaddabc(c, XYZW, 3, 5, BZ);
  vmaddbc(c, XYZW, 6, 4, 0, BW);
  sqc2(c, 6, out);
}

// Centre (b + a) x 0.5 and half extents (b - a) x 0.5 on the three lanes.
void st35_centre_half(u32 a, u32 b, u32 centre, u32 half) {
  for (u32 i = 0; i < 12; i += 4) {
    const f32 lo = mem_loadf(a + i), hi = mem_loadf(b + i);
    mem_storef(centre + i, fpu_mul(fpu_add(hi, lo), 0.5f));
    mem_storef(half + i, fpu_mul(fpu_sub(hi, lo), 0.5f));
  }
}

// Corners the animator of parts leaves unwritten (no pose data) bring no new bounds: they
// are started crossed and checked afterwards.
void st35_cross(u32 lo, u32 hi) {
  stb1_put_vec(lo, ST35_BOX_LIMIT, ST35_BOX_LIMIT, ST35_BOX_LIMIT, ST35_BOX_LIMIT);
  stb1_put_vec(hi, -ST35_BOX_LIMIT, -ST35_BOX_LIMIT, -ST35_BOX_LIMIT, -ST35_BOX_LIMIT);
}
bool st35_written(u32 lo, u32 hi) { return !(mem_loadf(lo) > mem_loadf(hi)); }

// A part's collision block and its triangles, and its list of attachment items, lie in what the
// world holds (each walk is then bounded by the world's size); else one line, and the part
// collides or attaches nothing.
bool st35_mesh_held(u32 object, u32 k, u32 mesh) {
  const bool block = world_block_left(mesh) >= CTB_BYTES;
  const s32 count = block ? s32(mem_load32(mesh + CTB_COUNT)) : 0;
  if (block &&
      (count <= 0 || world_block_left(mem_load32(mesh + CTB_TRIS)) >= u64(count) * CTRI_BYTES))
    return true;
  static host::DiagLimit limit(8);
  if (limit.take())
    host::diag("[st35] world prop at %08x: the world does not hold part %u's collision block at "
               "%08x of %d triangles; the part has no body\n",
               object, k, mesh, count);
  return false;
}
bool st35_attachments_held(u32 object, u32 k, u32 entry) {
  const u32 list = mem_load32(entry + MPART_ATTACH);
  const bool held = world_block_left(list) >= CEB_BYTES;
  const u32 count = held ? mem_load32(list + CEB_COUNT) : 0;
  if (held && world_block_left(mem_load32(list + CEB_ELEMS)) >= u64(count) * CEB_ELEM_BYTES)
    return true;
  static host::DiagLimit limit(8);
  if (limit.take())
    host::diag("[st35] world prop at %08x: the world does not hold part %u's %u attachment items "
               "(list at %08x); none are attached\n",
               object, k, count, list);
  return false;
}

}  // namespace

u32 st35_model(GuestContext& c, u32 instance) {
  const s32 index = s32(mem_load32(instance + WINST_MODEL_INDEX));
  if (index < 0 || index >= world_rec24_count(c)) return 0;
  return world_rec24_get(c, index);
}

u32 st35_model_entries(u32 model, u32 n) {
  const u32 table = mem_load32(model + WMODEL_PART_TABLE);
  if (world_block_left(table) < WPARTTAB_BYTES) return 0;
  const u32 entries = mem_load32(table + WPARTTAB_ENTRIES);
  return u64(world_block_left(entries)) < u64(n) * MPART_BYTES ? 0 : entries;
}

// The prop's animator takes the instance its animation source names and that instance's model
// record as its set: a source that names none of the world's instances, or an instance whose
// model record the world does not have, gives the prop no animator (one line).
namespace {
bool st35_anim_source_held(GuestContext& c, u32 object, u32 r) {
  const s32 w = s32(mem_load32(r + WINST_ANIM_SOURCE));
  const u32 source = w >= 0 && w < world_rec160_count(c) ? world_rec160_get(c, w) : 0;
  if (source != 0 && st35_model(c, source) != 0) return true;
  static host::DiagLimit limit(8);
  if (limit.take())
    host::diag("[st35] world prop at %08x: its animation source %d names no instance of the "
               "world's %d with a model record; it has no animator\n",
               object, w, world_rec160_count(c));
  return false;
}
}  // namespace

// The table is asked again at each use: a streamed block's override, which names it, comes and
// goes with its block.
u32 st35_part_entry(GuestContext& c, u32 object, u32 k) {
  const u32 r = mem_load32(object + ST35_INSTANCE), n = mem_load32(object + ST35_PART_COUNT);
  const u32 model = r == 0 || k >= n ? 0 : st35_model(c, r);
  const u32 entries = model == 0 ? 0 : st35_model_entries(model, n);
  return entries == 0 ? 0 : entries + MPART_BYTES * k;
}

// A reset keeps the binding but not the part arrays, so the model's parts may outnumber them.
void st35_part_local(GuestContext& c, u32 object, u32 k, u32 out) {
  const u32 locals = mem_load32(object + ST35_LOCALS);
  if (locals == 0 || k >= mem_load32(object + ST35_PART_COUNT)) return mat4_identity(c, out);
  for (u32 w = 0; w < 64; w += 4) mem_store32(out + w, mem_load32(locals + 64 * k + w));
}

// A part whose entry the world no longer holds stands where its local matrix puts it.
void st35_part_world(GuestContext& c, u32 object, u32 k, u32 out) {
  st35_part_local(c, object, k, out);
  if (const u32 entry = st35_part_entry(c, object, k); entry != 0)
    mat4_mul_inplace(c, out, entry + MPART_MATRIX);
  mat4_mul_inplace(c, out, object + GOBJ_MATRIX);
}

u32 st35_ctor(GuestContext& c, u32 object) {
  stb1_ctor(c, object);
  mem_store32(object + GOBJ_VTABLE, ST35_VTABLE);
  mem_store32(object + GOBJ_DESCRIPTOR, ST35_CLASS);
  for (u32 f : {ST35_PIECES_HEAD, ST35_PIECES_TAIL, ST35_PIECES, ST35_INSTANCE})
    mem_store32(object + f, 0);
  mem_store8(object + ST35_PART_OBJECTS_FLAG, 1);
  mem_store8(object + ST35_BUSY, 0);
  mem_store8(object + ST35_WAITING, 0);
  for (u32 f : {ST35_PLAYER, ST35_ELEMENT, ST35_PHYSICS, ST35_PART_COUNT, ST35_LOCALS, ST35_DRAWS})
    mem_store32(object + f, 0);
  mem_store8(object + ST35_UPDATED, 0);
  mem_store8(object + ST35_REQUEST, 0);
  mem_store8(object + ST35_SHOWN, 1);
  mem_store32(object + ST35_POSE_FRAME, 0xffffffff);
  return object;
}
GUEST_FUNCTION(st35_ctor, 0x194860)

// A name of 0 (a script's null string) hashes as no name does.
void st35_bind_by_name(GuestContext& c, u32 object, u32 name, s32 kind, s32 physics, u8 parts,
                       u8 marked) {
  st35_bind(c, object, s32(name_hash_of(c, name)), kind, physics, parts, marked);
}
GUEST_FUNCTION(st35_bind_by_name, 0x1948f0)

// A second bind takes the object out of its chain first, so the prop list holds it once, and
// deactivates it first: what its activation made of the first binding (the parts' bodies and
// their attachment nodes, the helpers, the physics element, the pieces) goes with that binding,
// and the bind leaves it to be enabled again, as registration does. Blocks
// the heap refuses leave their words 0 and nothing is built in them; a part count whose blocks
// would pass guest memory (the world's model record says it), whose entries the world does not
// hold where the record's part table names them, or whose matrix arrays the heap refuses, leaves
// the object without parts.
void st35_bind(GuestContext& c, u32 object, s32 hash, s32 kind, s32 physics, u8 parts, u8 marked) {
  st35_deactivate(c, object);
  listmod_unlink(c, object, s32(mem_load32(object + GOBJ_PROPERTY)));
  mem_store8(object + ST35_PART_OBJECTS_FLAG, parts);
  mem_store8(object + ST35_COLL_FLAG, marked);
  const s32 count = world_rec160_count(c);
  for (s32 i = 0; i < count; ++i) {
    const u32 r = world_rec160_get(c, i);
    if (name_hash(c, r + WINST_NAME) == u32(hash)) {
      mem_store32(object + ST35_INSTANCE, r);
      break;
    }
    guest_back_edge(c, 0x194930);
  }
  mem_store32(object + ST35_PHYSICS, u32(physics));
  mem_store32(object + STB1_COLL_KIND, u32(kind));
  const u32 r = mem_load32(object + ST35_INSTANCE);
  if (r == 0) {
    for (u32 f : {ST35_LOCALS, ST35_DRAWS, ST35_PARTS}) mem_store32(object + f, 0);
  } else {
    st35_centre_half(r + WINST_MIN, r + WINST_MAX, object + STB1_BOX_CENTRE, object + STB1_BOX_HALF);
    obj_set_matrix(c, object, r + WINST_PLACE);
    const f32 hx = mem_loadf(object + STB1_BOX_HALF), hy = mem_loadf(object + STB1_BOX_HALF + 4),
              hz = mem_loadf(object + STB1_BOX_HALF + 8);
    mem_storef(object + STB1_RADIUS,
               fpu_sqrt(fpu_add(fpu_add(fpu_mul(hx, hx), fpu_mul(hy, hy)), fpu_mul(hz, hz))));
    mem_store8(object + STB1_BYTE420, 1);
    s32 n = st35_part_count(c, object);
    const u32 model = st35_model(c, r);
    bool refused = true;  // no part matrices are made for a part count refused
    if (n < 0 || u64(n) * GO208_BYTES > RAM_SIZE) {
      static host::DiagLimit limit(8);
      if (limit.take())
        host::diag("[st35] world prop at %08x: %d parts pass guest memory; it has none\n", object,
                   n);
      n = 0;
    } else if (n > 0 && st35_model_entries(model, u32(n)) == 0) {
      static host::DiagLimit limit(8);
      if (limit.take())
        host::diag("[st35] world prop at %08x: the world does not hold the %d part entries its "
                   "model's part table (%08x) names; it has none\n",
                   object, n, mem_load32(model + WMODEL_PART_TABLE));
      n = 0;
    } else {
      refused = false;
    }
    u32 locals = refused ? 0 : heap_alloc_aligned(c, u32(n) * 64, 16);
    u32 draws = refused ? 0 : heap_alloc_aligned(c, u32(n) * 64, 16);
    if (n > 0 && (locals == 0 || draws == 0)) {
      static host::DiagLimit limit(8);
      if (limit.take())
        host::diag("[st35] world prop at %08x: no room for the matrices of %d parts; it has none\n",
                   object, n);
      n = 0;
      locals = draws = 0;
    }
    mem_store32(object + ST35_PART_COUNT, u32(n));
    mem_store32(object + ST35_LOCALS, locals);
    mem_store32(object + ST35_DRAWS, draws);
    u32 part_objects = 0;
    if (kind != 0 && (parts != 0 || kind == ST35_COLL_MESH)) {
      part_objects = heap_alloc(c, u32(n) * GO208_BYTES);
      for (s32 k = 0; k < n && part_objects != 0; ++k) {
        go208_ctor(c, part_objects + GO208_BYTES * u32(k));
        guest_back_edge(c, 0x194930);
      }
    }
    mem_store32(object + ST35_PARTS, part_objects);
    for (s32 k = 0; k < n && locals != 0; ++k, guest_back_edge(c, 0x194930))
      mat4_identity(c, locals + 64 * u32(k));
    const s32 item = s32(mem_load32(r + WINST_ITEM));
    obj_linked_notify(c, object, u32(item == -1 ? 0 : item));
  }
  u32 player = 0;
  if (r != 0 && st35_anim_source_held(c, object, r)) {
    player = heap_alloc(c, ANIM_BYTES);
    if (player != 0) {
      animator_init(c, player, s32(mem_load32(r + WINST_ANIM_SOURCE)));
      animator_set_owner(c, player, object);
    }
  }
  mem_store32(object + ST35_PLAYER, player);
  for (u32 f : {ST35_BROKEN, ST35_PIECES_HEAD, ST35_PIECES_TAIL, ST35_PIECES})
    mem_store32(object + f, 0);
  listmod_attach(c, object);
}
GUEST_FUNCTION(st35_bind, 0x194930)

void st35_reset(GuestContext& c, u32 object) {
  stb1_reset(c, object);
  for (u32 f : {ST35_PHYSICS, ST35_PART_COUNT, ST35_LOCALS, ST35_DRAWS, ST35_PIECES_HEAD,
                ST35_PIECES_TAIL, ST35_PIECES})
    mem_store32(object + f, 0);
  for (u32 b : {ST35_BUSY, ST35_WAITING, ST35_UPDATED, ST35_REQUEST}) mem_store8(object + b, 0);
  mem_store32(object + ST35_POSE_FRAME, 0xffffffff);
}
GUEST_FUNCTION(st35_reset, 0x194bf0)

void st35_teardown(GuestContext& c, u32 object) {
  stb1_teardown(c, object);
  const u32 element = mem_load32(object + ST35_ELEMENT);
  if (element == 0) return;
  pool144_release(c, STB1_PHYSICS_POOL, element, 0);
  mem_store32(object + ST35_ELEMENT, 0);
}
GUEST_FUNCTION(st35_teardown, 0x195430)

// An instance that names none of the world's model records has no parts (one line).
s32 st35_part_count(GuestContext& c, u32 object) {
  const u32 r = mem_load32(object + ST35_INSTANCE);
  if (r == 0) return 0;
  const u32 model = st35_model(c, r);
  if (model == 0) {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[st35] world prop at %08x: its instance names model record %d of the world's "
                 "%d; it has no parts\n",
                 object, s32(mem_load32(r + WINST_MODEL_INDEX)), world_rec24_count(c));
    return 0;
  }
  return s32(mem_load32(model + WMODEL_PARTS));
}
GUEST_FUNCTION(st35_part_count, 0x1969a0)

u32 go208_ctor(GuestContext& c, u32 part) {
  obj_constructor(c, part);
  mem_store32(part + GOBJ_VTABLE, GO208_VTABLE);
  mem_store32(part + GOBJ_DESCRIPTOR, GO208_CLASS);
  mem_store32(part + GO208_BODY, 0);
  return part;
}
GUEST_FUNCTION(go208_ctor, 0x197780)

// ---- activation and collision ----

void st35_enable(GuestContext& c, u32 object) { listmod_activate(c, object); }
GUEST_FUNCTION(st35_enable, 0x194c50)

void st35_disable(GuestContext& c, u32 object) { listmod_deactivate(c, object); }
GUEST_FUNCTION(st35_disable, 0x194c60)

// An empty element pool leaves the object without its physics element.
void st35_activate(GuestContext& c, u32 object) {
  if (st35_enabled(c, object)) return;
  stb1_enable(c, object);
  const u32 r = mem_load32(object + ST35_INSTANCE);
  const u32 n = mem_load32(object + ST35_PART_COUNT);
  obj_ensure_helpers(c, object);
  rec_set_matrix_array(c, mem_load32(object + GOBJ_XFORM_HELPER), n,
                       mem_load32(object + ST35_LOCALS));
  GuestFrame frame(c, 64);
  const u32 lo = frame.at(0), hi = frame.at(16), a = frame.at(32), b = frame.at(48);
  if (const u32 player = mem_load32(object + ST35_PLAYER); player != 0 && r != 0) {
    obj_ensure_helpers(c, object);
    field_set_w28(c, player, mem_load32(object + GOBJ_XFORM_HELPER));
    if (s32(mem_load32(object + ST35_POSE_FRAME)) >= 0) {
      const s32 segment = s32(mem_load32(object + ST35_POSE_SEGMENT)),
                frame_no = s32(mem_load32(object + ST35_POSE_FRAME));
      animator_pose_at(c, player, segment, u32(frame_no));
      st35_cross(lo, hi);
      animator_bounds_at(c, player, segment, frame_no, lo, hi);
      if (st35_written(lo, hi)) st35_set_bounds(c, object, lo, hi);
      mem_store32(object + ST35_POSE_FRAME, 0xffffffff);
    }
    if (const u32 volume = mem_load32(object + STB1_VOLUME); volume != 0) {
      mem_store32(volume + CV_BUCKET, mem_load32(r + WINST_ITEM));
      st35_carry_point(c, a, object + GOBJ_MATRIX, r + WINST_MIN);
      st35_carry_point(c, b, object + GOBJ_MATRIX, r + WINST_MAX);
      volume_set_oriented_box(c, volume, object + STB1_BOX_HALF, a, b);
      volume_set_local_box(c, volume, object + GOBJ_MATRIX);
    }
  }
  if (mem_load32(object + STB1_COLL_KIND) != 0) st35_make_collision(c, object);
  for (u32 k = 0; k < n && r != 0; ++k) {
    const u32 entry = st35_part_entry(c, object, k);
    if (entry != 0 && mem_load32(entry + MPART_ATTACH) != 0 && st35_attachments_held(object, k, entry))
      listmod_add_elements(c, object, entry, s32(k));
    guest_back_edge(c, 0x194c70);
  }
  if (mem_load32(object + ST35_PHYSICS) == 0) return;
  GuestFrame inertia(c, 80);
  stb1_box_inertia(c, inertia.at(0), object + STB1_BOX_HALF);
  stb1_put_vec(inertia.at(64), 0.0f, 0.0f, 0.0f, 0.0f);
  const u32 element = pool144_take(c, STB1_PHYSICS_POOL);
  mem_store32(object + ST35_ELEMENT, element);
  if (element == 0) return;
  rbody_element_set(c, element, inertia.at(0), inertia.at(64), BNODE_MASS);
  pool144_attach(c, STB1_PHYSICS_POOL, element, object, 0);
}
GUEST_FUNCTION(st35_activate, 0x194c70)

// An empty body pool leaves that body 0 with nothing applied to it.
void st35_make_collision(GuestContext& c, u32 object) {
  const s32 kind = s32(mem_load32(object + STB1_COLL_KIND));
  const u32 flags = mem_load8(object + ST35_COLL_FLAG) != 0 ? ST35_FLAGS_MARKED : ST35_FLAGS_PLAIN;
  if (mem_load32(object + ST35_PARTS) == 0) {
    const u32 body = pool384_take(c, STB1_BODY_POOL);
    mem_store32(object + STB1_BODY, body);
    if (body == 0) return;
    if (kind == ST35_COLL_BOX) {
      coll_shape_set_box(c, body, object + STB1_BOX_HALF);
      for (u32 w = 0; w < 16; w += 4)
        mem_store32(body + CB_OFFSET + w, mem_load32(object + STB1_BOX_CENTRE + w));
    }
    mem_store32(body + CB_MASK, flags);
    pool384_attach(c, STB1_BODY_POOL, body, object, 0);
    return;
  }
  if (mem_load32(object + ST35_INSTANCE) == 0) return;
  const u32 n = mem_load32(object + ST35_PART_COUNT);
  GuestFrame frame(c, 96);
  for (u32 k = 0; k < n; ++k, guest_back_edge(c, 0x194f10)) {
    const u32 entry = st35_part_entry(c, object, k), part = st35_part_object(object, k);
    if (entry == 0) continue;
    // A part whose block the world does not hold has none, as one without a block.
    const u32 mesh = mem_load32(entry + MPART_MESH);
    if (kind != ST35_COLL_BOX &&
        (mesh == 0 || !st35_mesh_held(object, k, mesh) || mem_load32(mesh) == 0))
      continue;
    const u32 body = pool384_take(c, STB1_BODY_POOL);
    mem_store32(part + GO208_BODY, body);
    if (body == 0) continue;
    if (kind == ST35_COLL_MESH) {
      coll_shape_set_mesh(c, body, mesh);
    } else if (kind == ST35_COLL_BOX) {
      st35_centre_half(entry + MPART_MIN, entry + MPART_MAX, frame.at(0), frame.at(16));
      coll_shape_set_box(c, body, frame.at(16));
      for (u32 w = 0; w < 12; w += 4) mem_store32(body + CB_OFFSET + w, mem_load32(frame.at(w)));
    }
    stb1_op(c, part, GOBJ_SLOT_SET_PROPERTY, mem_load32(object + GOBJ_PROPERTY));
    mem_store32(body + CB_MASK, flags);
    pool384_attach(c, STB1_BODY_POOL, body, part, 0);
    mem_store32(part + GO208_OWNER, object);
    st35_part_world(c, object, k, frame.at(32));
    obj_set_matrix(c, part, frame.at(32));
  }
}
GUEST_FUNCTION(st35_make_collision, 0x194f10)

void st35_deactivate(GuestContext& c, u32 object) {
  if (!st35_enabled(c, object)) return;
  stb1_disable(c, object);
  st35_release_collision(c, object);
  obj_release_helpers(c, object);
  listmod_remove_elements(c, object);
  const u32 element = mem_load32(object + ST35_ELEMENT);
  if (mem_load32(object + ST35_PHYSICS) != 0 && element != 0) {
    pool144_detach(c, STB1_PHYSICS_POOL, element, 0);
    pool144_release(c, STB1_PHYSICS_POOL, element, 0);
    mem_store32(object + ST35_ELEMENT, 0);
  }
  if (s32(mem_load32(object + ST35_BROKEN)) == 1) {
    for (u32 node = dlist_pop_front(c, object + ST35_PIECES); node != 0;
         node = dlist_pop_front(c, object + ST35_PIECES)) {
      stb1_body_node_clear(c, node);
      stb1_body_node_give(c, node);
      guest_back_edge(c, 0x195190);
    }
  }
  mem_store32(object + ST35_POSE_FRAME, 0xffffffff);
}
GUEST_FUNCTION(st35_deactivate, 0x195190)

void st35_release_collision(GuestContext& c, u32 object) {
  const u32 parts = mem_load32(object + ST35_PARTS);
  for (u32 k = 0; k < mem_load32(object + ST35_PART_COUNT) && parts != 0; ++k) {
    const u32 part = st35_part_object(object, k), body = mem_load32(part + GO208_BODY);
    if (body != 0) {
      pool384_detach(c, STB1_BODY_POOL, body, 0);
      pool384_release(c, STB1_BODY_POOL, body, 0);
      mem_store32(part + GO208_BODY, 0);
    }
    guest_back_edge(c, 0x195270);
  }
  stb1_release_body(c, object);
}
GUEST_FUNCTION(st35_release_collision, 0x195270)

void st35_matrix_changed(GuestContext& c, u32 object, u32 matrix) {
  const u32 element = mem_load32(object + ST35_ELEMENT);
  if (s32(mem_load32(object + ST35_PHYSICS)) != 1 || element == 0) return;
  const u32 body = mem_load32(element + RBODY_BODY);
  if (body == 0) return;
  GuestFrame frame(c, 64);
  for (u32 w = 0; w < 64; w += 4) mem_store32(frame.at(w), mem_load32(matrix + w));
  mat4_pretranslate_v(c, frame.at(0), object + STB1_BOX_CENTRE);
  body_set_transform(c, body, frame.at(0));
}
GUEST_FUNCTION(st35_matrix_changed, 0x195340)

void st35_set_world_item(GuestContext& c, u32 object, s32 item) {
  listmod_move(c, object, s32(mem_load32(object + GOBJ_PROPERTY)), item);
  obj_linked_notify(c, object, u32(item));
}
GUEST_FUNCTION(st35_set_world_item, 0x1953e0)

void st35_set_bounds(GuestContext& c, u32 object, u32 a, u32 b) {
  st35_centre_half(a, b, object + STB1_BOX_CENTRE, object + STB1_BOX_HALF);
  if (!st35_enabled(c, object)) return;
  st35_carry_point(c, b, object + GOBJ_MATRIX, b);
  st35_carry_point(c, a, object + GOBJ_MATRIX, a);
  if (const u32 volume = mem_load32(object + STB1_VOLUME); volume != 0)
    volume_set_oriented_box(c, volume, object + STB1_BOX_HALF, a, b);
  const s32 kind = s32(mem_load32(object + STB1_COLL_KIND));
  if (kind == 0) return;
  const u32 item = mem_load32(object + GOBJ_PROPERTY);
  if (mem_load32(object + ST35_PARTS) == 0) {
    const u32 body = mem_load32(object + STB1_BODY);
    if (kind != ST35_COLL_BOX || body == 0) return;
    coll_shape_set_box(c, body, object + STB1_BOX_HALF);
    for (u32 w = 0; w < 16; w += 4)
      mem_store32(body + CB_OFFSET + w, mem_load32(object + STB1_BOX_CENTRE + w));
    mem_store32(body + CB_ITEM, item);
    return;
  }
  if (mem_load32(object + ST35_INSTANCE) == 0) return;
  GuestFrame frame(c, 64);
  for (u32 k = 0; k < mem_load32(object + ST35_PART_COUNT); ++k, guest_back_edge(c, 0x195520)) {
    const u32 part = st35_part_object(object, k), body = mem_load32(part + GO208_BODY);
    if (body == 0) continue;
    st35_part_world(c, object, k, frame.at(0));
    obj_set_matrix(c, part, frame.at(0));
    mem_store32(body + CB_ITEM, item);
  }
}
GUEST_FUNCTION(st35_set_bounds, 0x195520)

namespace {

// The pose at a segment boundary: recorded for the next activation while inactive, else applied
// at once with the bounds it yields. A segment its animator's set does not have where the world
// holds it (a script's number) is not posed (one line).
void st35_pose_boundary(GuestContext& c, u32 object, s32 segment, bool end) {
  const u32 player = mem_load32(object + ST35_PLAYER);
  if (player == 0 || mem_load32(object + ST35_INSTANCE) == 0) return;
  if (!animator_has_anim(player, segment)) {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[st35] world prop at %08x: its animation has no segment %d the world holds; "
                 "none is posed\n",
                 object, segment);
    return;
  }
  if (!st35_enabled(c, object)) {
    mem_store32(object + ST35_POSE_SEGMENT, u32(segment));
    mem_store32(object + ST35_POSE_FRAME, u32(end ? animator_anim_end(c, player, segment)
                                                  : animator_anim_start(c, player, segment)));
    return;
  }
  GuestFrame frame(c, 32);
  st35_cross(frame.at(0), frame.at(16));
  if (end)
    animator_jump_end(c, player, segment, frame.at(0), frame.at(16));
  else
    animator_jump_start(c, player, segment, frame.at(0), frame.at(16));
  if (st35_written(frame.at(0), frame.at(16))) st35_set_bounds(c, object, frame.at(0), frame.at(16));
}

}  // namespace

void st35_pose_segment_end(GuestContext& c, u32 object, s32 segment) {
  st35_pose_boundary(c, object, segment, true);
}
GUEST_FUNCTION(st35_pose_segment_end, 0x195700)

void st35_pose_segment_start(GuestContext& c, u32 object, s32 segment) {
  st35_pose_boundary(c, object, segment, false);
}
GUEST_FUNCTION(st35_pose_segment_start, 0x195790)

}  // namespace guest
