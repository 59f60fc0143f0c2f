// The cheap tests behind the body pool's collections: a body's world centre and extents (or its
// bounding radius) against a cylinder sector about a heading, an upright cylinder, a vertical
// column and an oriented box. The body's exact shape is not consulted.
#include <cmath>

#include "guest/math/math.h"
#include "guest/world/world_private.h"

namespace guest {

using namespace world;
using namespace coll_vec;

namespace {

constexpr f32 TWO_PI = 6.28318548f;   // 0x40c90fdb
constexpr f32 PI = 3.14159274f;       // 0x40490fdb
constexpr f32 HALF_PI = 1.57079637f;  // 0x3fc90fdb
// Headings further than this many turns from the body's angle are not brought back further.
constexpr u32 TURN_LIMIT = 64;

// The game's arcsine: pi/2 - sqrt(1 - |s|) p(|s|), with the sign of s.
f32 game_asin(f32 s) {
  const f32 x = std::fabs(s);
  const f32 p = fpu_add(fpu_mul(fpu_add(fpu_mul(fpu_add(fpu_mul(-0.0187293f, x), 0.074261f), x),
                                        -0.2121144f),
                                x),
                        1.5707288f);
  const f32 a = fpu_sub(HALF_PI, fpu_mul(fpu_sqrt(fpu_sub(1.0f, x)), p));
  return s < 0.0f ? -a : a;
}

// The game's arctangent for |t| <= 1.
f32 game_atan(f32 t) {
  const f32 z = fpu_mul(t, t);
  f32 p = fpu_mul(z, 0.0208351f);
  p = fpu_mul(z, fpu_add(-0.085133f, p));
  p = fpu_mul(z, fpu_add(0.180141f, p));
  p = fpu_mul(z, fpu_add(-0.3302995f, p));
  return fpu_mul(t, fpu_add(0.999866f, p));
}

// The horizontal angle of (dx, dy): 0 along -y, +pi/2 along +x.
f32 heading_of(f32 dx, f32 dy) {
  if (dy == 0.0f) return dx == 0.0f ? 0.0f : (dx < 0.0f ? -HALF_PI : HALF_PI);
  const bool a = -dy >= dx, b = dy >= dx;
  if (!a && !b) return fpu_sub(HALF_PI, game_atan(fpu_div(-dy, dx)));
  if (b && !a) {
    const f32 t = game_atan(fpu_div(dx, -dy));
    return dx <= 0.0f ? fpu_sub(t, PI) : fpu_add(t, PI);
  }
  if (a && !b) return game_atan(fpu_div(dx, -dy));
  return fpu_sub(-game_atan(fpu_div(-dy, dx)), HALF_PI);
}

}  // namespace

u32 coll_body_cylinder_sector_test(GuestContext& c, u32 body, u32 p, u32 lower, f32 heading,
                                   f32 r, f32 h, f32 sector) {
  V3 q = load(p);
  if (lower != 0) q.z = fpu_sub(q.z, fpu_div(h, 2.0f));
  const V3 d = sub(load(body + CB_CENTRE), q);
  const f32 d2 = dot_xy(d, d);
  const f32 eh = mem_loadf(body + CB_EXTENT_H), ev = mem_loadf(body + CB_EXTENT_V);
  const f32 reach = fpu_add(r, eh);
  if (!(fpu_mul(reach, reach) > d2)) return 0;
  if (!(fpu_add(h, ev) > std::fabs(d.z))) return 0;
  if (!(sector < TWO_PI)) return 1;
  if (!(fpu_mul(eh, eh) < d2)) return 1;
  f32 s = fpu_div(eh, fpu_sqrt(d2));
  s = s < -1.0f ? -1.0f : s;
  s = s > 1.0f ? 1.0f : s;
  const f32 half = fpu_add(fpu_mul(sector, 0.5f), game_asin(s));
  c.fpr[15].f = half;  // the caller's f15 holds the widened half sector afterwards
  f32 delta = fpu_sub(heading_of(d.x, d.y), heading);
  for (u32 n = 0; n < TURN_LIMIT && delta >= PI; ++n) delta = fpu_sub(delta, TWO_PI);
  for (u32 n = 0; n < TURN_LIMIT && delta < -PI; ++n) delta = fpu_add(delta, TWO_PI);
  return half > std::fabs(delta) ? 1 : 0;
}
GUEST_FUNCTION(coll_body_cylinder_sector_test, 0x23b900)

u32 coll_body_cylinder_test(GuestContext&, u32 body, u32 p, f32 r, f32 h) {
  const f32 half = fpu_mul(h, 0.5f);
  const V3 d = sub(load(body + CB_CENTRE), add(load(p), {0.0f, 0.0f, half}));
  const f32 reach = fpu_add(r, mem_loadf(body + CB_EXTENT_H));
  return fpu_mul(reach, reach) > dot_xy(d, d) &&
                 fpu_add(half, mem_loadf(body + CB_EXTENT_V)) > std::fabs(d.z)
             ? 1
             : 0;
}
GUEST_FUNCTION(coll_body_cylinder_test, 0x23bd30)

u32 coll_body_column_test(GuestContext&, u32 body, u32 p, f32 r) {
  const V3 d = sub(load(body + CB_CENTRE), load(p));
  const f32 reach = fpu_add(r, mem_loadf(body + CB_EXTENT_H));
  return fpu_mul(reach, reach) > dot_xy(d, d) ? 1 : 0;
}
GUEST_FUNCTION(coll_body_column_test, 0x23bdd0)

u32 coll_body_box_test(GuestContext& c, u32 body, u32 m, u32 half) {
  GuestFrame frame(c, 16);
  mat4_transform_point_persp(c, frame.at(0), m, body + CB_CENTRE);
  const f32 radius = mem_loadf(body + CB_BOUND);
  for (u32 k = 0; k < 12; k += 4)
    if (!(fpu_sub(std::fabs(mem_loadf(frame.at(0) + k)), radius) <= mem_loadf(half + k))) return 0;
  return 1;
}
GUEST_FUNCTION(coll_body_box_test, 0x23be20)

}  // namespace guest
