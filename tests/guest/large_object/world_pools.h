// The three world pools a large object takes its update link, volume and body from, built by
// their real constructors with room for `capacity` each (their tables of operations are the
// test's to plant).
#pragma once
#include "guest/large_object/large_object.h"
#include "guest/world/world.h"
#include "runtime/core/context.h"

namespace lobj_test {

inline void create_world_pools(GuestContext& c, u32 capacity) {
  guest::pool188_construct(c, guest::LO_POOL188);
  guest::pool188_create(c, guest::LO_POOL188, capacity);
  guest::pool272_construct(c, guest::LO_POOL272);
  guest::pool272_create(c, guest::LO_POOL272, capacity);
  guest::pool384_construct(c, guest::LO_POOL384);
  guest::pool384_create(c, guest::LO_POOL384, capacity);
}

}  // namespace lobj_test
