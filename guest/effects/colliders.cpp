// The four particle colliders that scripts place in the world (sphere, cylinder about z,
// plane), and the element constructor of the model-particle array.
#include "guest/draw_methods/draw_items.h"
#include "guest/effects/effects.h"

namespace guest {
namespace colliders_detail {

constexpr u32 FIND_FREE = 0x204c60;

// Does no range check: slot -1 would wrap to 64 bytes before the table, so callers test valid() or
// loop within the count.
u32 collider(s32 slot) { return FX_COLLIDERS + FX_COLLIDER_BYTES * u32(slot); }
bool valid(s32 slot) { return slot >= 0 && slot < s32(FX_COLLIDER_COUNT); }

void set_round(s32 slot, s32 kind, u32 centre, f32 radius) {
  if (!valid(slot)) return;
  const u32 at = collider(slot);
  mem_store32(at + COL_KIND, u32(kind));
  // Copies a whole quadword, so 16 bytes must be readable at centre, not just x, y and z.
  draw_copy_qwords(at + COL_CENTRE, centre, 1);
  mem_storef(at + COL_RADIUS, radius);
}

}  // namespace colliders_detail

using namespace colliders_detail;

// Returns the lowest free slot without reserving it: until a setter writes its kind, a second call
// returns the same slot.
s32 fx_collider_find_free(GuestContext& c) {
  for (s32 i = 0; i < s32(FX_COLLIDER_COUNT); ++i, guest_back_edge(c, FIND_FREE))
    if (s32(mem_load32(collider(i) + COL_KIND)) == COL_FREE) return i;
  // The setters and fx_collider_free ignore -1, so a full table needs no check before them.
  return -1;
}
GUEST_FUNCTION(fx_collider_find_free, 0x204c60)

void fx_collider_free(GuestContext&, s32 slot) {
  if (valid(slot)) mem_store32(collider(slot) + COL_KIND, u32(COL_FREE));
}
GUEST_FUNCTION(fx_collider_free, 0x204ca0)

void fx_collider_set_sphere(GuestContext&, s32 slot, u32 centre, f32 radius) {
  set_round(slot, COL_SPHERE, centre, radius);
}
GUEST_FUNCTION(fx_collider_set_sphere, 0x204ce0)

void fx_collider_set_cylinder(GuestContext&, s32 slot, u32 centre, f32 radius) {
  set_round(slot, COL_CYLINDER, centre, radius);
}
GUEST_FUNCTION(fx_collider_set_cylinder, 0x204d40)

void fx_collider_set_plane(GuestContext&, s32 slot, u32 point, u32 normal) {
  if (!valid(slot)) return;
  const u32 at = collider(slot);
  mem_store32(at + COL_KIND, u32(COL_PLANE));
  // The normal is stored as given, not normalised, and its length scales the distance below.
  draw_copy_qwords(at + COL_NORMAL, normal, 1);
  f32 prod[3];
  for (u32 i = 0; i < 3; ++i) prod[i] = fpu_mul(mem_loadf(normal + 4 * i), mem_loadf(point + 4 * i));
  // Negated so that dot(normal, x) + distance is 0 on the plane: normal (0, 0, 2) and point (5, 1,
  // 3) give -6.
  mem_storef(at + COL_DISTANCE, -fpu_add(fpu_add(prod[0], prod[1]), prod[2]));
}
GUEST_FUNCTION(fx_collider_set_plane, 0x204da0)

void fx_collider_free_all(GuestContext&) {
  // A zeroed kind word reads as COL_SPHERE, so clearing memory would not free the slots.
  for (u32 i = 0; i < FX_COLLIDER_COUNT; ++i)
    mem_store32(collider(s32(i)) + COL_KIND, u32(COL_FREE));
}
GUEST_FUNCTION(fx_collider_free_all, 0x205120)

u32 fx_model_particle_construct(GuestContext& c, u32 record) {
  draw_item_init(c, record + MODEL_PARTICLE_ITEM);
  return record;
}
GUEST_FUNCTION(fx_model_particle_construct, 0x205160)

}  // namespace guest
