// Fixture of the geometry renderer tests: the draw-method fixture's packet contexts and ring
// reader, plus the render core and render state set up, the display Surfaces planted (640 x 448)
// and the display size floats, so that the modules' passes run on the real render pipeline, 2D
// drawing routines, camera records and draw-type registry.
#pragma once
#include <map>

#include "guest/display/display.h"
#include "guest/draw_methods/draw_vu1.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/render_lists/render_lists.h"
#include "tests/guest/draw_methods/draw_items_fixture.h"
#include "tests/guest/render/render_core_test_support.h"

namespace geometry_test {

using namespace draw_methods_test;

class GeometryTest : public DrawMethodsTest {
 protected:
  void SetUp() override {
    DrawMethodsTest::SetUp();
    render_core_test::plant_format_tables();
    guest::render_core_init(ctx);
    guest::rstate_init(ctx);
    render_core_test::plant_surface(guest::DISP_FRONT, {640, 448, 0, 1, 0, -1, 0, 0x000000});
    render_core_test::plant_surface(guest::DISP_BACK, {640, 448, 0, 1, 0, -1, 0, 0x118000});
    render_core_test::plant_surface(guest::DISP_DEPTH, {640, 448, 0, 1, 0, -1, 0, 0x230000});
    display(640, 448);
  }
  // A registry with these draw types (indices in order) and CAMERA as its current view.
  void registry(std::initializer_list<u32> ids) {
    guest::dtype_registry_init(ctx);
    put_string(REGISTRY_NAME, "t");
    for (u32 id : ids) guest::dtype_register(ctx, id, REGISTRY_NAME, 0, 0, 0, -1);
    put_u32(guest::DTYPE_VIEW, CAMERA);
  }
  static constexpr u32 REGISTRY_NAME = 0x5b3f00;
  void display(f32 w, f32 h) {
    put_f32(guest::DISP_WIDTH_F, w);
    put_f32(guest::DISP_HEIGHT_F, h);
  }
  // The A+D writes of one DIRECT packet tag (a cnt whose data starts with a DIRECT code).
  static std::vector<std::pair<u32, u64>> ad_writes(const Tag& t) {
    std::vector<std::pair<u32, u64>> out;
    for (size_t i = 2; i < t.data.size(); ++i)
      out.push_back({t.data[i][2] & 0xff, u64(t.data[i][1]) << 32 | t.data[i][0]});
    return out;
  }
  static bool is_direct(const Tag& t) {
    return t.id() == 1 && !t.data.empty() && t.data[0][3] >> 24 == 0x50 && t.data[0][2] == 0;
  }
  // The DIRECT packets whose first A+D write goes to `first_reg` (a texture-state emission
  // looks like a DIRECT packet of five writes starting with TEX0_1).
  std::vector<Tag> directs(const std::vector<Tag>& tags, u32 first_reg) {
    std::vector<Tag> out;
    for (const Tag& t : tags)
      if (is_direct(t) && t.data.size() > 2 && (t.data[2][2] & 0xff) == first_reg) out.push_back(t);
    return out;
  }
};

}  // namespace geometry_test
