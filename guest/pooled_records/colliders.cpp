// The collider pool: 64 small scene objects, each a sphere (centre in its own frame, radius)
// with a key and a value, that models attach to their skeletons and soft bodies keep out of.
#include "guest/pooled_records/softbody.h"
#include "guest/script/script.h"
#include "guest/startup/startup.h"

namespace guest {

// Keeps a fixed array of scene objects that are claimed and given back by a flag instead of being
// allocated. The reset constructs every slot and fills a table of slot addresses; it has to run
// before the first claim, which searches that table for a clear in-use flag. Freeing clears the
// flag and lowers a shared count, so the old key, centre and radius stay in the slot until the
// next claim overwrites them.
void collider_construct(GuestContext& c, u32 k) {
  obj_constructor(c, k);
  mem_store32(k + GOBJ_VTABLE, COLLIDER_VT);
  mem_store32(k + COLL_IN_USE, 0);
  mem_store32(k + GOBJ_DESCRIPTOR, COLLIDER_DESCRIPTOR);
}
GUEST_FUNCTION(collider_construct, 0x245710)

void collider_pool_reset(GuestContext& c) {
  for (u32 i = 0; i < COLLIDER_COUNT; ++i, guest_back_edge(c, 0x245760)) {
    const u32 k = COLLIDER_ARRAY + COLLIDER_BYTES * i;
    collider_construct(c, k);
    mem_store32(COLLIDER_TABLE + 4 * i, k);
  }
  mem_store32(COLLIDER_IN_USE_COUNT, 0);
}
GUEST_FUNCTION(collider_pool_reset, 0x245760)

u32 collider_alloc(GuestContext& c, u32 key, u32 centre, u32 value, u32 name, f32 radius) {
  for (u32 i = 0; i < COLLIDER_COUNT; ++i, guest_back_edge(c, 0x2457e0)) {
    const u32 k = mem_load32(COLLIDER_TABLE + 4 * i);
    // The first free slot in table order is taken, so a freed low slot is reused before a higher
    // one.
    if (mem_load32(k + COLL_IN_USE) != 0) continue;
    mem_store32(k + COLL_KEY, key);
    for (u32 w = 0; w < 16; w += 4) mem_store32(k + COLL_CENTRE + w, mem_load32(centre + w));
    mem_storef(k + COLL_RADIUS, radius);
    mem_store32(k + COLL_VALUE, value);
    mem_store32(k + COLL_IN_USE, 1);
    mem_store32(COLLIDER_IN_USE_COUNT, mem_load32(COLLIDER_IN_USE_COUNT) + 1);
    mem_store32(k + GOBJ_NAME, name);
    mem_store32(k + GOBJ_NAME_HASH, name_hash_of(c, name));
    return k;
  }
  // Zero means every slot is in use; nothing has been written by then.
  return 0;
}
GUEST_FUNCTION(collider_alloc, 0x2457e0)

void collider_free(GuestContext&, u32 k) {
  mem_store32(k + COLL_IN_USE, 0);
  // The count falls without a look at the flag, so each claim is to be matched by exactly one
  // free.
  mem_store32(COLLIDER_IN_USE_COUNT, mem_load32(COLLIDER_IN_USE_COUNT) - 1);
}
GUEST_FUNCTION(collider_free, 0x245880)

// Exact comparisons; the centre's w lane is not compared.
u32 collider_matches(GuestContext&, u32 k, u32 key, u32 centre, u32 value, f32 radius) {
  if (mem_load32(k + COLL_KEY) != key) return 0;
  for (u32 w = 0; w < 12; w += 4)
    if (mem_loadf(k + COLL_CENTRE + w) != mem_loadf(centre + w)) return 0;
  return mem_loadf(k + COLL_RADIUS) == radius && mem_load32(k + COLL_VALUE) == value ? 1 : 0;
}
GUEST_FUNCTION(collider_matches, 0x2458a0)

u32 script_ref6_clear(GuestContext&, u32 r) {
  for (u32 w = 0; w < 24; w += 4) mem_store32(r + w, 0);
  return r;
}
GUEST_FUNCTION(script_ref6_clear, 0x245ea0)

}  // namespace guest
