// An actor meeting the links of a ScriptType27 structure: each link is tested against the actor
// as an upright cylinder or as an ellipsoid, the actor's vector is pushed out of the links it
// penetrates, and a deforming structure pushes the nodes of those links away.
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/pooled_records/softbody.h"
#include "guest/script_types_2/link_structure.h"
#include "guest/world/world_collision.h"

namespace guest {
namespace {

using namespace coll_vec;

// Guest addresses of a link's two nodes. A node begins with its position, which is why
// `load(link.first)` reads it directly.
struct St27Link {
  u32 first, second;
};

// The links of a present structure's record, by index, the count asked again after each.
template <class Fn>
void st27_for_each_link(GuestContext& c, u32 object, u32 loop_pc, Fn&& fn) {
  const u32 record = st27_record(c, object);
  GuestFrame frame(c, 16);
  // A `return` inside the callback ends the work on that link alone; the loop goes on with the
  // next one.
  for (s32 i = 0; i < st27_link_count(c, record); ++i) {
    rec_constraint_get(c, record, i, frame.at(0), frame.at(4), frame.at(8));
    fn(St27Link{mem_load32(frame.at(0)), mem_load32(frame.at(4))});
    guest_back_edge(c, loop_pc);
  }
}

// The present flag is tested first, so the record of an absent structure is not looked up.
bool st27_has_links(GuestContext& c, u32 object) {
  return mem_load8(object + ST27_PRESENT) != 0 && st27_link_count(c, st27_record(c, object)) > 0;
}

// Three divisions, not one reciprocal and three products, which could round differently.
V3 div3(V3 a, f32 s) { return {fpu_div(a.x, s), fpu_div(a.y, s), fpu_div(a.z, s)}; }

void st27_push_node(GuestContext& c, u32 node, V3 v) {
  GuestFrame frame(c, 16);
  store4(frame.at(0), v, 0.0f);
  softforce_push_add(c, node, frame.at(0));
}

}  // namespace

// Dividing positions by (r, r, h) turns the actor's ellipsoid into a unit sphere, so the contact
// test becomes a distance below 1. Both r and h must therefore be non-zero. `p` stays where it is
// for all links, whereas the cylinder test moves it along.
u32 st27_contact_ellipsoid(GuestContext& c, u32 object, u32 position, u32 vector, f32 r, f32 h) {
  if (!st27_has_links(c, object)) return 0;
  const V3 s{r, r, h};
  const V3 inv{fpu_div(1.0f, r), fpu_div(1.0f, r), fpu_div(1.0f, h)};
  const V3 p = mul(load(position), inv);
  V3 a = mul(load(vector), inv);
  u32 touched = 0;
  const bool deform = mem_load8(object + ST27_DEFORM) != 0;
  st27_for_each_link(c, object, 0x161980, [&](St27Link link) {
    const V3 n1 = mul(load(link.first), inv), n2 = mul(load(link.second), inv);
    const V3 d = sub(n2, n1);
    V3 cp;
    f32 w1, w2;
    // Also catches a link whose nodes coincide: d is 0, so the product is 0 and the division by
    // its length further down is not reached.
    if (dot(sub(p, n1), d) <= 0.0f) {
      cp = n1, w1 = 1.0f, w2 = 0.0f;
    } else if (dot(sub(p, n2), d) >= 0.0f) {
      cp = n2, w1 = 0.0f, w2 = 1.0f;
    } else {
      const f32 len = length(d);
      // Projection over length gives the fraction from the first node. On a link 4 long with the
      // projection at 1, t is 0.25 and the weights are 0.75 and 0.25.
      const f32 t = fpu_div(dot(sub(p, n1), div3(d, len)), len);
      cp = add(scale(n1, fpu_sub(1.0f, t)), scale(n2, t));
      w1 = fpu_sub(1.0f, t), w2 = t;
    }
    const V3 gap = sub(cp, p);
    // Touching the surface exactly is no contact. With r = 0.5 and the actor at the origin, a link
    // point at (0.4, 0, 0) scales to 0.8, and 0.64 < 1 counts. The surface point is then (0.5, 0,
    // 0) and the depth 0.1 in unscaled units.
    if (!(dot(gap, gap) < 1.0f)) return;
    const V3 u = div3(gap, length(gap));
    const V3 surface = mul(add(p, u), s);
    const V3 n = unit(mul(u, inv));
    const f32 depth = length(sub(mul(cp, s), surface));
    a = sub(a, scale(n, depth));
    touched = 1;
    if (!deform) return;
    // `n` points from the actor towards the link, so the nodes move away from the actor, shared
    // out by nearness to the contact point.
    const V3 push = scale(n, fpu_mul(depth, ST27_PUSH_SCALE));
    if (w1 > 0.0f) st27_push_node(c, link.first, scale(push, w1));
    if (w2 > 0.0f) st27_push_node(c, link.second, scale(push, w2));
  });
  if (touched != 0) store(vector, mul(a, s));
  return touched;
}
GUEST_FUNCTION(st27_contact_ellipsoid, 0x161980)

u32 st27_contact_cylinder(GuestContext& c, u32 object, u32 position, u32 vector, f32 r, f32 h) {
  if (!st27_has_links(c, object)) return 0;
  V3 corr{0.0f, 0.0f, 0.0f};
  u32 touched = 0;
  const f32 r2 = fpu_mul(r, r);
  const bool deform = mem_load8(object + ST27_DEFORM) != 0;
  st27_for_each_link(c, object, 0x161de0, [&](St27Link link) {
    // Corrections from earlier links are already in the position, so a link that the actor has
    // been pushed clear of adds nothing more. The result thus depends on the order of the links.
    const V3 p = add(load(position), corr);
    const V3 a = load(link.first), b = load(link.second);
    V3 lo = b.z < a.z ? b : a, hi = b.z < a.z ? a : b;
    // h is half the height: the cylinder reaches from position - h to position + h.
    const f32 top = fpu_add(p.z, h), bottom = fpu_sub(p.z, h);
    if (!(top > lo.z && hi.z > bottom)) return;
    // The clipped fraction is taken as a length along the unit direction.
    if (bottom > lo.z) {
      // The overlap test has shown hi.z > bottom, so with bottom > lo.z the divisor is positive,
      // even though level links pass through this function.
      const f32 f = fpu_div(fpu_sub(bottom, lo.z), fpu_sub(hi.z, lo.z));
      lo = add(lo, scale(unit(sub(hi, lo)), f));
    }
    if (top < hi.z) {
      const f32 f = fpu_div(fpu_sub(hi.z, top), fpu_sub(hi.z, lo.z));
      hi = add(hi, scale(unit(sub(lo, hi)), f));
    }
    const V3 d = sub(hi, lo);
    V3 cp;
    f32 wlo, whi;
    // Only x and y count from here on. An upright link has no extent in them, gives 0 and takes
    // its lower end, which keeps `len` below from being 0.
    if (dot_xy(sub(p, lo), d) <= 0.0f) {
      cp = lo, wlo = 1.0f, whi = 0.0f;
    } else if (dot_xy(sub(p, hi), d) >= 0.0f) {
      cp = hi, wlo = 0.0f, whi = 1.0f;
    } else {
      const f32 len = fpu_sqrt(dot_xy(d, d));
      const V3 dir{fpu_div(d.x, len), fpu_div(d.y, len), 0.0f};
      const f32 t = fpu_div(dot_xy(sub(p, lo), dir), len);
      cp = add(scale(lo, fpu_sub(1.0f, t)), scale(hi, t));
      wlo = fpu_sub(1.0f, t), whi = t;
    }
    // Points from the link to the actor with z = 0, so the correction is purely horizontal. With r
    // = 0.5 and a distance of 0.3 the actor moves out by 0.2.
    const V3 rv{fpu_sub(p.x, cp.x), fpu_sub(p.y, cp.y), 0.0f};
    const f32 d2 = dot_xy(rv, rv);
    if (!(d2 < r2)) return;
    const f32 len = fpu_sqrt(d2);
    const V3 n = div3(rv, len);
    const f32 depth = fpu_sub(r, len);
    corr = add(corr, scale(n, depth));
    touched = 1;
    if (!deform) return;
    // The weights follow lo and hi but go to the link's own first and second node.
    const V3 push = scale(n, fpu_mul(depth, -ST27_PUSH_SCALE));
    if (wlo > 0.0f) st27_push_node(c, link.first, scale(push, wlo));
    if (whi > 0.0f) st27_push_node(c, link.second, scale(push, whi));
  });
  store(vector, add(load(vector), corr));
  return touched;
}
GUEST_FUNCTION(st27_contact_cylinder, 0x161de0)

// A deforming-only structure never blocks: the nodes move, the actor's vector stays.
u32 st27_contact(GuestContext& c, u32 object, u32 position, u32 vector, f32 r, f32 h, f32) {
  if (mem_load8(object + ST27_BLOCK) == 0 && mem_load8(object + ST27_DEFORM) == 0) return 0;
  GuestFrame frame(c, 16);
  // The tests write to a copy, so a structure that deforms without blocking can push its nodes and
  // still leave the caller's vector untouched.
  const u32 copy = frame.at(0);
  for (u32 w = 0; w < 16; w += 4) mem_store32(copy + w, mem_load32(vector + w));
  u32 touched = 0;
  switch (s32(mem_load32(object + ST27_CONTACT_MODE))) {
    case 0: touched = st27_contact_cylinder(c, object, position, copy, r, h); break;
    case 1: touched = st27_contact_ellipsoid(c, object, position, copy, r, h); break;
    default: return 0;
  }
  // Without the block flag the answer is 0 even when links were touched and their nodes pushed.
  if (touched == 0 || mem_load8(object + ST27_BLOCK) == 0) return 0;
  for (u32 w = 0; w < 16; w += 4) mem_store32(vector + w, mem_load32(copy + w));
  return touched;
}
GUEST_FUNCTION(st27_contact, 0x1622c0)

}  // namespace guest
