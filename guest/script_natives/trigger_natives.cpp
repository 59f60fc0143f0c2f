// Module J: trigger volumes of four shapes put into the world by scripts (marked with six flag
// bits and attached to an owner through the trigger-volume registry), and a call to every active
// large object with a side that lies inside six half-spaces.
#include "guest/script/script.h"
#include "guest/script_natives/natives_private.h"
#include "guest/system/system.h"

namespace guest {

// The trigger volumes' operations (guest/paths; its header's names meet the state handlers' in
// this library's sources).
u32 trig_volume_init(GuestContext& c, u32 volume);
void trig_volume_add_flags(GuestContext& c, u32 volume, u32 bits);
void trig_volume_set_quad(GuestContext& c, u32 volume, u32 corners);
void trig_volume_set_planes(GuestContext& c, u32 volume, u32 planes);
void trig_volume_set_double_quad(GuestContext& c, u32 volume, u32 points);
void trig_volume_set_cylinder(GuestContext& c, u32 volume, u32 base, f32 radius, f32 height);

namespace trigger_natives_detail {

using namespace natives;

// TRIGGER_VOLUME_SET is used directly as the object of the attach call in make_volume; no pointer
// is loaded from it first. TRIGVOL_BYTES is the size asked of the heap for a volume of whichever
// shape.
constexpr u32 TRIGGER_VOLUME_SET = 0x3a9a30, TRIGVOL_BYTES = 80;
constexpr u32 ACTIVE_LARGE_OBJECTS = 0x3998bc, LOBJ_ACTIVE_NEXT = 2304, LOBJ_SIDED_FLAGS = 488;
constexpr u8 LOBJ_NOT_SIDED = 0x02;
// A plane list is six 32-byte entries, 192 bytes in all. Each entry holds the point in its first
// 16 bytes and the normal in its second, so the normal of plane 2 lies at 2 * 32 + 16 = 80.
constexpr u32 PLANE_POINT = 0, PLANE_NORMAL = 16, PLANE_BYTES = 32, PLANE_COUNT = 6;
constexpr u32 SIDED_OP = 64;

// The six flag booleans, popped after the shape arguments.
struct Flags {
  u8 b[6];
};
// The loop fills the array in pop order, so b[0] is the first boolean taken from the script.
// Callers must have popped every shape argument by then, or a shape value would be read as a flag.
Flags pop_flags(NativeArgs& a) {
  Flags f{};
  for (u8& x : f.b) x = a.flag();
  return f;
}

// A volume from the engine heap, shaped by `shape`, flagged and attached to the owner. A null
// owner, or a heap without 80 bytes, makes no volume.
template <typename Shape>
void make_volume(GuestContext& c, u32 owner, const Flags& f, Shape shape) {
  // The callers have popped all their arguments before they come here, so an early return leaves
  // none of them unread.
  if (owner == 0) return;
  const u32 volume = heap_alloc(c, TRIGVOL_BYTES);
  if (volume == 0) return;
  // The volume is initialised before it gets its shape and flags, and is attached last, so the
  // registry is handed a volume that is already complete.
  trig_volume_init(c, volume);
  shape(volume);
  trigvol_set_flag_bools(c, volume, f.b[0], f.b[1], f.b[2], f.b[3], f.b[4], f.b[5]);
  cxx_vcall<void>(c, TRIGGER_VOLUME_SET, CMGR_SLOT_ATTACH, volume, owner, 0u);
}

// T(c) = cx r0 + cy r1 + cz r2 + r3 (x, y, z) over the owner's world matrix.
void box_corner(u32 out, u32 m, f32 cx, f32 cy, f32 cz) {
  // The matrix rows lie 16 bytes apart and the fourth one is the translation. With unit axes and a
  // translation of (10, 0, 0), the local corner (-1, -2, 3) becomes (9, -2, 3). The rows are not
  // normalised, so a scale in the matrix scales the box too.
  for (u32 k = 0; k < 3; ++k) {
    f32 v = fpu_mul(cx, lane(m, k));
    v = fpu_add(v, fpu_mul(cy, lane(m + 16, k)));
    v = fpu_add(v, fpu_mul(cz, lane(m + 32, k)));
    mem_storef(out + 4 * k, fpu_add(v, lane(m + 48, k)));
  }
  // box_plane copies a corner as four words, so the fourth one needs a defined value.
  mem_storef(out + 12, 0.0f);
}

// Plane entry: the point p and normalise((q - p) x (r - q)).
void box_plane(u32 entry, u32 p, u32 q, u32 r) {
  // The order of p, q and r decides which way the normal points. For p = (0, 0, 0), q = (1, 0, 0)
  // and r = (1, 1, 0), the edges are (1, 0, 0) and (0, 1, 0) and the normal is (0, 0, 1); walking
  // the points the other way round turns it over.
  f32 u[3], v[3];
  for (u32 k = 0; k < 3; ++k) {
    u[k] = fpu_sub(lane(q, k), lane(p, k));
    v[k] = fpu_sub(lane(r, k), lane(q, k));
  }
  const f32 n[3] = {fpu_sub(fpu_mul(u[1], v[2]), fpu_mul(u[2], v[1])),
                    fpu_sub(fpu_mul(u[2], v[0]), fpu_mul(u[0], v[2])),
                    fpu_sub(fpu_mul(u[0], v[1]), fpu_mul(u[1], v[0]))};
  const f32 inv = fpu_div(1.0f, fpu_sqrt(fpu_add(fpu_add(fpu_mul(n[0], n[0]), fpu_mul(n[1], n[1])),
                                                 fpu_mul(n[2], n[2]))));
  for (u32 k = 0; k < 16; k += 4) mem_store32(entry + PLANE_POINT + k, mem_load32(p + k));
  for (u32 k = 0; k < 3; ++k) mem_storef(entry + PLANE_NORMAL + 4 * k, fpu_mul(n[k], inv));
  mem_storef(entry + PLANE_NORMAL + 12, 0.0f);
}

// Points p0..p5 then normals N0..N5 into a plane list.
void pop_planes(NativeArgs& a, u32 list) {
  // All six points are popped before the first normal, so the entries have to be filled in two
  // passes. Only x, y and z are copied in each pass.
  for (u32 i = 0; i < PLANE_COUNT; ++i) {
    const u32 p = a.vector();
    for (u32 k = 0; k < 12; k += 4)
      mem_store32(list + PLANE_BYTES * i + PLANE_POINT + k, mem_load32(p + k));
  }
  // Normals are stored as the script gave them, whereas box_plane scales its own to unit length.
  for (u32 i = 0; i < PLANE_COUNT; ++i) {
    const u32 n = a.vector();
    for (u32 k = 0; k < 12; k += 4)
      mem_store32(list + PLANE_BYTES * i + PLANE_NORMAL + k, mem_load32(n + k));
  }
}

}  // namespace trigger_natives_detail

using namespace trigger_natives_detail;

// Boolean k maps to bit 1 << k, from 1 for b1 up to 32 for b6; b1 and b3 alone add 1 and 4. A zero
// boolean adds nothing and does not clear a bit that is already set.
void trigvol_set_flag_bools(GuestContext& c, u32 volume, u8 b1, u8 b2, u8 b3, u8 b4, u8 b5, u8 b6) {
  const u8 b[6] = {b1, b2, b3, b4, b5, b6};
  for (u32 k = 0; k < 6; ++k)
    if (b[k] != 0) trig_volume_add_flags(c, volume, 1u << k);
}
GUEST_FUNCTION(trigvol_set_flag_bools, 0x1aa710)

void nat_trigvol_add_quad(GuestContext& c) {
  NativeArgs a(c, 512);
  const u32 owner = a.object();
  // The corners are gathered into one block, 16 bytes each, because the shape call takes a single
  // address. The block must outlive make_volume, which runs the lambda before it returns.
  const u32 corners = a.space(64);
  for (u32 i = 0; i < 4; ++i) {
    const u32 v = a.vector();
    for (u32 k = 0; k < 16; k += 4) mem_store32(corners + 16 * i + k, mem_load32(v + k));
  }
  const Flags f = pop_flags(a);
  make_volume(c, owner, f, [&](u32 vol) { trig_volume_set_quad(c, vol, corners); });
}
GUEST_FUNCTION(nat_trigvol_add_quad, 0x1aa7e0)

void nat_trigvol_add_planes(GuestContext& c) {
  NativeArgs a(c, 768);
  const u32 owner = a.object();
  const u32 list = a.space(PLANE_BYTES * PLANE_COUNT);
  pop_planes(a, list);
  const Flags f = pop_flags(a);
  make_volume(c, owner, f, [&](u32 vol) { trig_volume_set_planes(c, vol, list); });
}
GUEST_FUNCTION(nat_trigvol_add_planes, 0x1aa8c0)

void nat_trigvol_add_box(GuestContext& c) {
  NativeArgs a(c, 768);
  const u32 owner = a.object();
  // Each declarator is complete before the next begins, so the values are popped as width, depth,
  // height. As arguments of one call their order would not be fixed.
  const f32 width = a.real(), depth = a.real(), height = a.real();
  const Flags f = pop_flags(a);
  // make_volume also tests the owner, but the corners below are computed from the owner's matrix
  // before that call.
  if (owner == 0) return;
  // The box is centred on the owner in x and y and stands on its origin in z. Width 4, depth 6 and
  // height 3 give x from -2 to 2, y from -3 to 3 and z from 0 to 3.
  const f32 x = fpu_div(width, 2.0f), y = fpu_div(depth, 2.0f), h = height;
  const f32 local[8][3] = {{-x, -y, h}, {-x, -y, 0}, {x, -y, 0}, {x, -y, h},
                           {-x, y, h},  {-x, y, 0},  {x, y, 0},  {x, y, h}};
  const u32 corner = a.space(16 * 8), list = a.space(PLANE_BYTES * PLANE_COUNT);
  for (u32 i = 0; i < 8; ++i)
    box_corner(corner + 16 * i, owner + GOBJ_MATRIX, local[i][0], local[i][1], local[i][2]);
  enum { A, B, C, D, E, F, G, H };
  // With positive sizes the point orders make each normal face out of the box, in the local order
  // -y, -z, +x, +z, -x, +y. For A, B, D the edges are (0, 0, -h) and (2x, 0, h), whose cross
  // product (0, -2xh, 0) points to -y. Reordering the letters of a row can turn its plane inside
  // out.
  const int planes[6][3] = {{A, B, D}, {C, F, G}, {D, C, G}, {E, A, D}, {F, B, A}, {G, F, H}};
  for (u32 i = 0; i < PLANE_COUNT; ++i)
    box_plane(list + PLANE_BYTES * i, corner + 16 * planes[i][0], corner + 16 * planes[i][1],
              corner + 16 * planes[i][2]);
  make_volume(c, owner, f, [&](u32 vol) { trig_volume_set_planes(c, vol, list); });
}
GUEST_FUNCTION(nat_trigvol_add_box, 0x1aa9d0)

void nat_trigvol_add_quad_pair(GuestContext& c) {
  NativeArgs a(c, 512);
  const u32 owner = a.object();
  const u32 points = a.space(96);
  for (u32 i = 0; i < 6; ++i) {
    const u32 v = a.vector();
    for (u32 k = 0; k < 16; k += 4) mem_store32(points + 16 * i + k, mem_load32(v + k));
  }
  const Flags f = pop_flags(a);
  make_volume(c, owner, f,
              [&](u32 vol) { trig_volume_set_double_quad(c, vol, points); });
}
GUEST_FUNCTION(nat_trigvol_add_quad_pair, 0x1aade0)

void nat_planes_call_sided_objects(GuestContext& c) {
  NativeArgs a(c, 768);
  const u32 list = a.space(PLANE_BYTES * PLANE_COUNT);
  pop_planes(a, list);
  for (u32 o = mem_load32(ACTIVE_LARGE_OBJECTS); o != 0;) {
    // The link is read before the object is called, so the walk does not depend on what the call
    // does to the object.
    const u32 next = mem_load32(o + LOBJ_ACTIVE_NEXT);
    const u32 def = mem_load32(o + LOBJ_DEF);
    // The definition pointer is tested before its side word is read; the order of these conditions
    // matters.
    if ((mem_load8(o + LOBJ_SIDED_FLAGS) & LOBJ_NOT_SIDED) == 0 && def != 0 &&
        mem_load32(def + LDEF_SIDE) != 0) {
      bool inside = true;
      for (u32 i = 0; i < PLANE_COUNT && inside; ++i) {
        const u32 e = list + PLANE_BYTES * i;
        // The sum is the dot product of the normal with (position - point), and above 0 means
        // outside. For the point (0, 0, 5) and the normal (0, 0, 1), an object at z = 7 gives 2
        // and is outside, while z = 5 gives 0 and still counts as inside. The first plane that
        // fails ends the loop.
        const f32 d1 = dot3(e + PLANE_NORMAL, o + GOBJ_POSITION);
        const f32 d2 = fpu_neg(dot3(e + PLANE_NORMAL, e + PLANE_POINT));
        inside = !(fpu_add(d1, d2) > 0.0f);
      }
      if (inside && native_has_table(o, "a sided-region native"))
        obj_vcall<void>(c, o, SIDED_OP);
    }
    o = next;
    guest_back_edge(c, 0x1aaed0);
  }
}
GUEST_FUNCTION(nat_planes_call_sided_objects, 0x1aaed0)

void nat_trigvol_add_cylinder(GuestContext& c) {
  NativeArgs a(c);
  const u32 owner = a.object(), base = a.vector();
  const f32 radius = a.real(), height = a.real();
  const Flags f = pop_flags(a);
  make_volume(c, owner, f, [&](u32 vol) {
    trig_volume_set_cylinder(c, vol, base, radius, height);
  });
}
GUEST_FUNCTION(nat_trigvol_add_cylinder, 0x1ab030)

void native_register_module_j(GuestContext& c) {
  // The second value of each row is the guest address under which a native above is declared, for
  // example 0x1aa7e0 for nat_trigvol_add_quad. The two must stay equal.
  static constexpr NativeEntry ROWS[] = {{0x3725a0, 0x1aa7e0}, {0x3725c0, 0x1aa8c0},
                                         {0x3725e0, 0x1aa9d0}, {0x372600, 0x1aade0},
                                         {0x372620, 0x1aaed0}, {0x372640, 0x1ab030}};
  native_register_rows(c, ROWS);
}
GUEST_FUNCTION(native_register_module_j, 0x1ab110)

}  // namespace guest
