// What the fuzz targets that draw on the shared drawing path (tests/support/draw_path.h) hold in
// common: where the path's own records lie, the camera and lights the level's room is drawn with,
// and the allocator of those records, anew for each input.
#pragma once
#include "tests/support/draw_path.h"

namespace fuzz {

// The drawing path's own records (its VU programs, the camera) above the stack.
constexpr u32 DRAW_DATA = 0x1900000, DRAW_DATA_END = 0x1a00000;
// The camera: at the open end of the level's room (tests/support/drawn_level.h), looking in
// (towards -y) and down.
constexpr f32 ROOM_CAMERA[4][4] = {{-1, 0, 0, 0}, {0, -0.94f, -0.34f, 0},
                                   {0, -0.34f, 0.94f, 0}, {0, 14, 8, 1}};
constexpr test::DrawLights ROOM_LIGHTS{
    {0.3f, -1.0f, -0.8f}, {0.8f, 0.75f, 0.7f}, {0.3f, 0.3f, 0.35f}};

// The drawing path's records of one input, from DRAW_DATA on.
class DrawData {
 public:
  DrawData() = default;
  DrawData(const DrawData&) = delete;
  DrawData& operator=(const DrawData&) = delete;
  const test::GuestAlloc& alloc() const { return alloc_; }

 private:
  u32 next_ = DRAW_DATA;
  test::GuestAlloc alloc_ = [this](u32 bytes, u32 align) {
    return test::bump_alloc(next_, DRAW_DATA_END, bytes, align);
  };
};

}  // namespace fuzz
