// Fixture of the VU1 drawing-method tests: the real packet contexts and render core (render and
// texture state stacks), the VU1 programs of the key table planted for the program cache, a
// camera with recognisable matrices, and readers of the tags a call appends and of the render
// states it emits.
#pragma once
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "guest/draw_methods/draw_vu1.h"
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/render_lists/render_lists.h"
#include "tests/guest/draw_methods/draw_items_fixture.h"
#include "tests/guest/render/render_core_test_support.h"

namespace draw_methods_test {

constexpr u32 PROGRAM_CODE = 0x5e0000;  // code blocks of the planted programs, 16 bytes each
constexpr u32 MAT = 0x5d0000, MAT2 = 0x5d0040, VEC = 0x5d0080, DATA = 0x5d1000;
constexpr u32 PAGE_TABLE = 0x5f8000, PAGE_BYTES = 0x10000, PAGE_COUNT = 512;

// A matrix whose entries tell where they came from.
inline Mat4 sample_matrix(f32 base) {
  Mat4 m;
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) m[r][k] = base + f32(4 * r + k);
  return m;
}
inline Qword rows_qword(const Mat4& m, int r) {
  return {f32_bits(m[r][0]), f32_bits(m[r][1]), f32_bits(m[r][2]), f32_bits(m[r][3])};
}

class DrawVu1Test : public VifRingTest {
 protected:
  void SetUp() override {
    VifRingTest::SetUp();
    render_core_test::plant_format_tables();
    guest::render_core_init(ctx);
    guest::rstate_init(ctx);
    for (s32 id = 0; id < 66; ++id) plant_program(id, PROGRAM_CODE + 16 * u32(id));
    put_mat4(CAMERA + 1184, sample_matrix(100));
    put_mat4(CAMERA + 1376, sample_matrix(200));
    put_mat4(CAMERA + 1440, sample_matrix(300));
  }

  // The tags that `fn` appends to the VIF1 ring.
  std::vector<Tag> appended(const std::function<void()>& fn) {
    const u32 from = ring_pos();
    fn();
    return tags_since(from);
  }
  // The tags without the cache's MPG uploads.
  static std::vector<Tag> drawing(const std::vector<Tag>& tags) {
    std::vector<Tag> out;
    for (const Tag& t : tags)
      if ((t.vif1 >> 24) != 0x4a) out.push_back(t);
    return out;
  }
  // The MPG uploads among `tags`: their VU1 instruction addresses.
  static std::vector<u32> uploads(const std::vector<Tag>& tags) {
    std::vector<u32> out;
    for (const Tag& t : tags)
      if ((t.vif1 >> 24) == 0x4a) out.push_back(t.vif1 & 0xffff);
    return out;
  }
  // The A+D registers of the render states among `tags` (the last one wins).
  static std::map<u32, u64> render_states(const std::vector<Tag>& tags) {
    std::map<u32, u64> regs;
    for (const Tag& t : tags) {
      if (t.qwc() != 16 || t.data.size() != 16) continue;
      for (u32 i = 1; i < 16; ++i) regs[t.data[i][2]] = u64(t.data[i][1]) << 32 | t.data[i][0];
    }
    return regs;
  }
  static Qword codes(u32 w0, u32 w1, u32 w2, u32 w3) { return {w0, w1, w2, w3}; }

  // The VU0 sine-cosine coefficients at `table`: Taylor terms of sin(2 pi g) after the
  // routine's reduction (cos a in lane x, sin a in lane y).
  void plant_sincos(u32 table) {
    const double tau = 6.283185307179586;
    put_vec4(table, {f32(-tau), f32(tau * tau * tau / 6), f32(-std::pow(tau, 5) / 120),
                     f32(std::pow(tau, 7) / 5040)});
    put_vec4(table + 16, {f32(-std::pow(tau, 9) / 362880), 1.5707964f, f32(1 / tau),
                          std::ldexp(1.0f, -30)});
    put_vec4(table + 32, {std::ldexp(1.5f, 53), std::ldexp(1.5f, 53), 0, 0});
    put_vec4(table + 48, {0.25f, 0.25f, 0, 0});
  }
  // The world data page map over the first 32 MiB of the world file in 64 KiB pages, each
  // offset mapped `shift` bytes above itself.
  void plant_page_map(u32 shift) {
    put_u32(guest::PAGEMAP + guest::PM_PAGE, PAGE_BYTES);
    put_u32(guest::PAGEMAP + guest::PM_PAGE_COUNT, PAGE_COUNT);
    put_u32(guest::PAGEMAP + guest::PM_PAGE_TABLE, PAGE_TABLE);
    for (u32 p = 0; p < PAGE_COUNT; ++p) put_u32(PAGE_TABLE + 4 * p, PAGE_BYTES * p + shift);
  }
  // The keyed material index of Materials at `array` (16 bytes each) with these keys.
  void plant_material_index(u32 array, std::initializer_list<u32> keys) {
    u32 j = 0, top = 0;
    for (u32 k : keys) {
      put_u32(array + 16 * j++, k);
      top = std::max(top, k + 1);
    }
    put_u32(0x399a60, 0x800000);  // the engine heap's lower end, under its top
    guest::dtype_index_init(ctx, s32(j), top > j ? top - j : 0, 0, array);  // room for every key
  }
  // A render item whose element record carries `params` (and its data and length).
  void put_item(u32 item, u32 element, u32 params, u32 camera) {
    put_u32(item + 4, element);
    put_u32(item + 12, camera);
    put_u32(element + 36, params);
  }
};

}  // namespace draw_methods_test
