// Drawing of a cloth whose points form a rows x columns grid: smooth normals from the current
// positions, two double-sided lights (the light set's main light and a back light derived from
// it), and one triangle strip per column pair through the render pipeline's vertex-list draw.
#include <cmath>

#include "guest/math/vu0_ops.h"
#include "guest/pooled_records/softbody.h"
#include "guest/render/render.h"
#include "runtime/host/diag.h"

namespace guest {

// The light set's first table (guest/render_lists; its header's draw-list records clash by name
// with the model's in this library's unity batches).
u32 lightset_table_a(GuestContext& c);

namespace cloth_grid_detail {

inline u32 grid_point(u32 g, s32 cols, s32 r, s32 col) {
  return mem_load32(g + CGRID_POINTS + 4 * u32(r * cols + col));
}
inline u32 normal_of(s32 cols, s32 r, s32 col) { return CLOTH_NORMALS + 16 * u32(r * cols + col); }

// vf[out] = vf[v].x x rows[0] + vf[v].y x rows[1] + vf[v].z x rows[2], through vf20..22.
void rotate_rows(GuestContext& c, u32 out, u32 v, u32 rows) {
  using namespace vu0;
  lqc2(c, 20, rows);
  lqc2(c, 21, rows + 16);
  lqc2(c, 22, rows + 32);
  vmulabc(c, XYZW, 20, v, BX);
  vmaddabc(c, XYZW, 21, v, BY);
  vmaddbc(c, XYZW, out, 22, v, BZ);
}

void add_xyz(GuestContext& c, u32 at, u32 reg) {
  using namespace vu0;
  lqc2(c, 23, at);
  vadd(c, XYZ, 23, 23, reg);
  sqc2(c, 23, at);
}

// The vertex at `v`: texture coordinate, the colour lit from normal `n`, the position.
void put_vertex(GuestContext& c, u32 v, f32 s, f32 t, u32 n, u32 position, bool no_close) {
  using namespace vu0;
  mem_storef(v, s);
  mem_storef(v + 4, t);
  mem_store32(v + 8, 0);
  mem_store32(v + 12, 0);
  lqc2(c, 9, n);
  const f32 a = std::fabs(dot(c, 12, 9, 5)), b = std::fabs(dot(c, 12, 9, 6));
  set_x(c, 12, a);
  set_x(c, 13, b);
  vmulabc(c, XYZW, 7, 12, BX);
  vmaddbc(c, XYZW, 14, 8, 13, BX);  // cA x |n . dA| + cB x |n . dB|
  sqc2(c, 14, v + 16);
  for (u32 k = 0; k < 12; k += 4) mem_store32(v + 32 + k, mem_load32(position + k));
  mem_store32(v + 44, no_close ? CLOTH_NO_CLOSE : 0);
}

}  // namespace cloth_grid_detail

using namespace cloth_grid_detail;

u32 cloth_grid_draw(GuestContext& c, u32 object) {
  using namespace vu0;
  const u32 g = mem_load32(object + CLOTH_OBJ_GRID);
  if (g == 0) return 1;
  const s32 rows = s32(mem_load32(g + CGRID_ROWS)), cols = s32(mem_load32(g + CGRID_COLS));
  // The normal and vertex buffers hold 256 entries each; a larger grid would write over the
  // statics behind them.
  const s64 vertices = (s64(cols) - 1) * (2 * s64(rows) + 1);
  if (rows < 1 || cols < 1 || s64(rows) * cols > s64(CLOTH_MAX_NORMALS) || vertices > s64(CLOTH_MAX_VERTICES)) {
    static host::DiagLimit limit(10);
    if (limit.take()) host::diag("[softbody] cloth grid %d x %d exceeds its buffers\n", rows, cols);
    return 1;
  }
  vu1batch_begin(c);
  for (s32 i = 0; i < rows * cols; ++i)
    for (u32 k = 0; k < 16; k += 4) mem_store32(CLOTH_NORMALS + 16 * u32(i) + k, 0);
  for (s32 r = 0; r + 1 < rows; ++r)
    for (s32 col = 0; col + 1 < cols; ++col, guest_back_edge(c, 0x243c20)) {
      lqc2(c, 1, grid_point(g, cols, r, col));
      lqc2(c, 2, grid_point(g, cols, r, col + 1));
      lqc2(c, 3, grid_point(g, cols, r + 1, col));
      lqc2(c, 4, grid_point(g, cols, r + 1, col + 1));
      vsub(c, XYZ, 10, 2, 1);
      vsub(c, XYZ, 11, 3, 2);
      cross(c, 12, 10, 11);  // q1
      vsub(c, XYZ, 10, 2, 3);
      vsub(c, XYZ, 11, 4, 2);
      cross(c, 13, 10, 11);  // q2
      vadd(c, XYZ, 14, 12, 13);
      add_xyz(c, normal_of(cols, r, col), 12);
      add_xyz(c, normal_of(cols, r, col + 1), 14);
      add_xyz(c, normal_of(cols, r + 1, col), 14);
      add_xyz(c, normal_of(cols, r + 1, col + 1), 13);
    }
  for (s32 i = 0; i < rows * cols; ++i) {
    const u32 n = CLOTH_NORMALS + 16 * u32(i);
    lqc2(c, 1, n);
    normalize_xyz(c, 1, 3);
    sqc2(c, 1, n);
  }
  // Lights: vf5 = dA, vf6 = dB, vf7 = cA, vf8 = cB.
  const u32 light = lightset_table_a(c);
  lqc2(c, 1, light + LIGHTSET_DIRECTION);
  vsub(c, XYZ, 1, 0, 1);
  rotate_rows(c, 5, 1, g + CGRID_ROWS_XFORM);
  rotate_rows(c, 2, 1, CLOTH_BACK_ROTATION);
  rotate_rows(c, 6, 2, g + CGRID_ROWS_XFORM);
  for (u32 k = 0; k < 3; ++k) c.vf[15].f[k] = mem_loadf(light + LIGHTSET_COLOUR + 4 * k);
  c.vf[15].f[3] = 0.0f;
  lqc2(c, 16, g + CGRID_COLOUR);
  vmul(c, XYZW, 7, 15, 16);
  set_x(c, 17, 0.2f);
  vmulbc(c, XYZW, 8, 15, 17, BX);
  c.vf[7].f[3] = 1.0f;
  c.vf[8].f[3] = 1.0f;
  u32 v = CLOTH_VERTICES;
  const f32 last_col = fpu_cvt_s(cols - 1), last_row = fpu_cvt_s(rows - 1);
  for (s32 col = 0; col + 1 < cols; ++col) {
    for (s32 r = 0; r < rows; ++r, guest_back_edge(c, 0x243c20)) {
      const f32 t = fpu_div(fpu_cvt_s(r), last_row);
      for (s32 k = col; k <= col + 1; ++k, v += CLOTH_VERTEX_BYTES)
        put_vertex(c, v, fpu_div(fpu_cvt_s(k), last_col), t, normal_of(cols, r, k), grid_point(g, cols, r, k), r == 0);
    }
    put_vertex(c, v, fpu_div(fpu_cvt_s(col), fpu_cvt_s(cols)), 1.0f, normal_of(cols, rows - 1, col),
               grid_point(g, cols, rows - 1, col + 1), rows == 1);
    v += CLOTH_VERTEX_BYTES;
  }
  const u32 material = mem_load32(object + CLOTH_OBJ_MATERIAL);
  vu1batch_set_matrix(c, material + CLOTH_MAT_BLOCK, mem_loadf(material));
  vu1batch_set_vectors(c, CLOTH_MATRIX_BLOCK);
  vu1batch_draw(c, 0, 0, CLOTH_VERTICES, s32((v - CLOTH_VERTICES) / CLOTH_VERTEX_BYTES));
  return 1;
}
GUEST_FUNCTION(cloth_grid_draw, 0x243c20)

}  // namespace guest
