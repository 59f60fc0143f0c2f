// The geometry half of the game's math library: the view frustum and polygon clipping, the
// triangle record and the collision tests on it, the rigid body, world image relocation and the
// clock stamp. Translated guest functions that other translated code calls directly; vectors,
// matrices and records are guest addresses.
#pragma once
#include "guest/math/math.h"

namespace guest {

// World image relocation.
void world_image_relocate(GuestContext& c, u32 dir, u32 base);

}  // namespace guest
