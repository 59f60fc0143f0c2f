// Where an object is for the targeting code, whatever its class: its world position (a large
// object's and a scripted prop's from their world matrices, any other's from its position
// quadword), its screen position, whether the view camera sees it, and the score that orders
// candidates: the distance from the camera divided by the fourth power of the cosine to the view
// direction, lower being better.
#include "guest/large_object/large_object.h"
#include "guest/large_object/lobj_commands.h"
#include "guest/large_object/lobj_steering.h"
#include "guest/math/geometry.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "guest/world/world_collision.h"

namespace guest {

// The large object's target point is this position: one body serves both names.
void obj_world_position(GuestContext& c, u32 out, u32 object) { lobj_target_point(c, object, out); }

void obj_screen_position(GuestContext& c, u32 out, u32 camera, u32 object) {
  GuestFrame frame(c, 16);
  const u32 p = frame.at(0);
  obj_world_position(c, p, object);
  camera_world_to_screen(c, camera, p, p);
  for (u32 k = 0; k < 16; k += 4) mem_store32(out + k, mem_load32(p + k));
}

u32 obj_is_on_screen(GuestContext& c, u32 camera, u32 object) {
  if (camera == 0) return 0;
  if (const u32 volume = obj_find_component(c, object, OTS_COMPONENT_VOLUME); volume != 0)
    return volume_view_test(c, volume, camera, 0);
  GuestFrame frame(c, 16);
  obj_world_position(c, frame.at(0), object);
  return u32(view_test_sphere(c, camera + OTS_CAMERA_FRUSTUM, frame.at(0), 0.0f));
}

f32 obj_target_score(GuestContext& c, u32 object) {
  using namespace coll_vec;
  const u32 camera = objslot_get(c, 0);
  if (obj_is_on_screen(c, camera, object) == 0) return OTS_NO_SCORE;
  GuestFrame frame(c, 16);
  obj_world_position(c, frame.at(0), object);
  const V3 v = sub(load(frame.at(0)), load(camera + OTS_CAMERA_POSITION));
  const f32 d = length(v);
  const f32 cosine = dot(unit(v), load(camera + OTS_CAMERA_VIEW_DIR));
  if (!(cosine > 0.0f)) return OTS_NO_SCORE;
  return fpu_div(d, fpu_mul(fpu_mul(fpu_mul(cosine, cosine), cosine), cosine));
}

}  // namespace guest
