// The geometry half of the game's math library: the view frustum and polygon clipping, the
// triangle record and the collision tests on it, the rigid body, world image relocation and the
// clock stamp. Translated guest functions that other translated code calls directly; vectors,
// matrices and records are guest addresses.
#pragma once
#include "guest/math/math.h"

namespace guest {

// World image relocation.
void world_image_relocate(GuestContext& c, u32 dir, u32 base);

// View polygon clipping (frustum record at f; planes current).
s32 view_clip_polygon(GuestContext& c, u32 f, s32 count, u32 verts, u32 flag);
void view_clip_edge(GuestContext& c, u32 f, u32 plane, u32 p0, u32 p1);
void view_clip_intersect(GuestContext& c, u32 f, u32 plane, u32 p0, u32 p1);

// Clock stamp. The console clock is read through the CD/DVD client's clock read, which fills
// an 8-byte console clock record (status byte 0 = valid); with no client installed every read
// fails and the stamp is left unconverted.
using ClockReadFn = void (*)(GuestContext& c, u32 record);
extern ClockReadFn clock_cdvd_read;
void clock_read_local(GuestContext& c, u32 out);
void clock_format_datetime(GuestContext& c, u32 out, u64 stamp, s32 date_notation,
                           s32 time_notation);

}  // namespace guest
