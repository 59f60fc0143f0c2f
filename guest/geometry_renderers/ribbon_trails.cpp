// Module m's ribbon trails: thirty slots in two groups, each recording up to 219 point pairs and
// fading out once released; every frame the drawable trails take the frame's camera and are
// chained by texture into a draw list, which the end callback of draw type 0x8030 draws through
// VU1 program 9, one texture set-up per chain.
#include "guest/display/display.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/render/render.h"
#include "guest/system/system.h"

namespace guest {
namespace ribbon_trails_detail {

constexpr u32 M_GROUP_SECOND = 0, M_GROUP_SECOND_SIZE = 10, M_GROUP_DEFAULT = 10,
              M_GROUP_DEFAULT_SIZE = 20;
constexpr u32 M_MIN_DRAWN_PAIRS = 4;
constexpr f32 M_RECORDING = -1.0f;
constexpr u32 M_SURFACE_FRAME = 111;  // the animated Surface's current frame byte
// Rows (t^3, t^2, t, 1) for t = 0, 0.2, 0.4, 0.6, 0.8.
constexpr f32 M_BASIS_ROWS[5][4] = {{0.0f, 0.0f, 0.0f, 1.0f},
                                    {0.008f, 0.04f, 0.2f, 1.0f},
                                    {0.064f, 0.16f, 0.4f, 1.0f},
                                    {0.216f, 0.36f, 0.6f, 1.0f},
                                    {0.512f, 0.64f, 0.8f, 1.0f}};

u32 m_slot(u32 i) { return M_SLOTS + M_SLOT_BYTES * i; }
bool m_active(u32 t) { return mem_load8(t + RTRAIL_ACTIVE) != 0; }

// A colour of four floats 0..255: each truncated and the four added as A B G R bytes.
u32 m_pack(u32 colour) {
  u32 packed = 0;
  for (u32 k = 0; k < 4; ++k) packed += u32(fpu_cvt_w(mem_loadf(colour + 4 * k))) << (8 * k);
  return packed;
}

// Files a drawable trail under its texture: it heads the chain of an entry with the same
// texture, or starts a new entry. The list holds one entry per slot at most.
void m_enter(u32 t) {
  const u32 count = mem_load32(M_LIST_COUNT), tex = mem_load32(t + RTRAIL_TEXTURE);
  for (u32 i = 0; i < count && i < M_SLOT_COUNT; ++i) {
    const u32 entry = M_DRAW_LIST + 4 * i, head = mem_load32(entry);
    if (mem_load32(head + RTRAIL_TEXTURE) != tex) continue;
    mem_store32(t + RTRAIL_CHAIN, head);
    mem_store32(entry, t);
    return;
  }
  if (count >= M_SLOT_COUNT) return;
  mem_store32(M_DRAW_LIST + 4 * count, t);
  mem_store32(M_LIST_COUNT, count + 1);
}

}  // namespace ribbon_trails_detail

void vu1draw_m_init(GuestContext& c) {
  using namespace ribbon_trails_detail;
  for (u32 r = 0; r < 5; ++r)
    for (u32 k = 0; k < 4; ++k) mem_storef(M_BASIS + 16 * r + 4 * k, M_BASIS_ROWS[r][k]);
  memset(c, M_SLOTS, 0, M_SLOT_BYTES * M_SLOT_COUNT);
  mem_store32(M_LIST_COUNT, 0);
  mem_store32(M_LAST_CAMERA, 0);
}
GUEST_FUNCTION(vu1draw_m_init, 0x260b90)

s32 vu1draw_m_slot_start(GuestContext&, u32 colour0, u32 colour1, u32 colour2, u32 colour3,
                         u32 texture_record, u32 group) {
  using namespace ribbon_trails_detail;
  const u32 base = group == 0 ? M_GROUP_DEFAULT : M_GROUP_SECOND;
  const u32 size = group == 0 ? M_GROUP_DEFAULT_SIZE : M_GROUP_SECOND_SIZE;
  for (u32 n = 0; n < size; ++n) {
    const u32 t = m_slot(base + n);
    if (m_active(t)) continue;
    const u32 colours[4] = {colour0, colour1, colour2, colour3};
    for (u32 k = 0; k < 4; ++k) mem_store32(t + RTRAIL_COLOURS + 4 * k, m_pack(colours[k]));
    mem_store8(t + RTRAIL_ACTIVE, 1);
    mem_store32(t + RTRAIL_PAIRS, 0);
    mem_storef(t + RTRAIL_FADE, M_RECORDING);
    mem_store32(t + RTRAIL_ELAPSED, 0);
    mem_store32(t + RTRAIL_CHAIN, 0);
    // The texture record is an image holder of the directory's: one that names no Surface its
    // class laid out (keyed_image_surface, one line) gives the trail none.
    mem_store32(t + RTRAIL_TEXTURE, keyed_image_surface(texture_record));
    return s32(base + n);
  }
  return -1;
}
GUEST_FUNCTION(vu1draw_m_slot_start, 0x260cb0)

// No caller passes an index it did not get from a start; one outside the slots is ignored.
void vu1draw_m_slot_set_value(GuestContext&, s32 slot, f32 fade) {
  using namespace ribbon_trails_detail;
  if (slot < 0 || slot >= s32(M_SLOT_COUNT)) return;
  mem_storef(m_slot(u32(slot)) + RTRAIL_FADE, fade);
}
GUEST_FUNCTION(vu1draw_m_slot_set_value, 0x260e80)

u32 vu1draw_m_slot_update(GuestContext&, s32 slot, u32 point_a, u32 point_b) {
  using namespace ribbon_trails_detail;
  if (sys_clock_step(FRAME_TIME_STEP) == 0.0f) return 1;
  if (slot < 0 || slot >= s32(M_SLOT_COUNT)) return 0;
  const u32 t = m_slot(u32(slot));
  if (!m_active(t)) return 0;
  const u32 n = mem_load32(t + RTRAIL_PAIRS);
  if (n >= RTRAIL_MAX_PAIRS) return 0;
  if (mem_loadf(t + RTRAIL_FADE) != M_RECORDING) return 0;
  const u32 pair = t + RTRAIL_POINTS + RTRAIL_PAIR_BYTES * n;
  for (u32 k = 0; k < 12; k += 4) {
    mem_store32(pair + RTRAIL_PAIR_A + k, mem_load32(point_a + k));
    mem_store32(pair + k, mem_load32(point_b + k));
  }
  mem_store32(t + RTRAIL_PAIRS, n + 1);
  return 1;
}
GUEST_FUNCTION(vu1draw_m_slot_update, 0x260ea0)

void vu1draw_m_frame_update(GuestContext& c, u32 camera, f32 dt) {
  using namespace ribbon_trails_detail;
  for (u32 i = 0; i < M_SLOT_COUNT; ++i) {
    const u32 t = m_slot(i);
    if (!m_active(t)) continue;
    const f32 fade = mem_loadf(t + RTRAIL_FADE);
    if (fade > 0.0f) {
      const f32 elapsed = fpu_add(mem_loadf(t + RTRAIL_ELAPSED), dt);
      mem_storef(t + RTRAIL_ELAPSED, elapsed);
      if (elapsed > fade) mem_store8(t + RTRAIL_ACTIVE, 0);
    }
    if (m_active(t) && s32(mem_load32(t + RTRAIL_PAIRS)) >= s32(M_MIN_DRAWN_PAIRS)) {
      camera_copy(c, t + RTRAIL_CAMERA, camera);
      m_enter(t);
    }
    if (const u32 tex = mem_load32(t + RTRAIL_TEXTURE); tex != 0) anim_frame_step(c, tex, dt);
    guest_back_edge(c, 0x260fc0);
  }
}
GUEST_FUNCTION(vu1draw_m_frame_update, 0x260fc0)

void vu1draw_m_begin(GuestContext& c) {
  rstate_push(c);
  rstate_load_defaults(c);
  rstate_set_texture_enable(c, 0);
  rstate_set_blend_enable(c, 1);
  rstate_set_blend(c, 0, 2, 0, 1, 0);
  rstate_set_depth_write(c, 0);
  rstate_set_wrap_s(c, 1);
  rstate_set_wrap_t(c, 1);
  rstate_emit(c);
  vu1prog_acquire(c, M_PROGRAM);
  mem_store32(M_LAST_CAMERA, 0);
}
GUEST_FUNCTION(vu1draw_m_begin, 0x261140)

void vu1draw_m_end(GuestContext& c) {
  using namespace ribbon_trails_detail;
  const u32 count = mem_load32(M_LIST_COUNT);
  for (u32 i = 0; i < count && i < M_SLOT_COUNT; ++i) {
    u32 t = mem_load32(M_DRAW_LIST + 4 * i);
    const u32 tex = mem_load32(t + RTRAIL_TEXTURE);
    if (tex != 0) {
      rstate_set_texture_enable(c, 1);
      rstate_emit(c);
      render_tex_acquire(c, tex, TEX_POOL_TRANSIENT, 3, 0, mem_load8(tex + M_SURFACE_FRAME));
      render_tex_bind(c, tex, 0, 0);
      texstate_set_filter(c, 1, 1);
      texstate_set_tfx(c, 0);
      texstate_set_tcc(c, 1);
      texstate_emit(c);
    } else {
      rstate_set_texture_enable(c, 0);
      rstate_emit(c);
    }
    // A chain holds each slot once; a longer one (a list entered twice) is cut.
    for (u32 n = 0; t != 0 && n < M_SLOT_COUNT; ++n) {
      vu1draw_m_emit_trail(c, t);
      const u32 next = mem_load32(t + RTRAIL_CHAIN);
      mem_store32(t + RTRAIL_CHAIN, 0);
      t = next;
      guest_back_edge(c, 0x261e90);
    }
    if (tex != 0) render_tex_release_a(c, tex);
  }
  mem_store32(M_LIST_COUNT, 0);
  rstate_pop(c);
  rstate_emit(c);
}
GUEST_FUNCTION(vu1draw_m_end, 0x261e90)

u32 vu1draw_m_slot_ctor(GuestContext& c, u32 slot) {
  camera_init(c, slot + RTRAIL_CAMERA);
  return slot;
}
GUEST_FUNCTION(vu1draw_m_slot_ctor, 0x262030)

u32 vu1draw_m_slot_dtor(GuestContext& c, u32 slot, u32 flags) {
  return geo_camera_holder_dtor(c, slot, RTRAIL_CAMERA, flags);
}
GUEST_FUNCTION(vu1draw_m_slot_dtor, 0x261fd0)

void vu1draw_m_destroy_slots(GuestContext& c, u32) {
  cxx_array_destroy(c, M_SLOTS, 0x261fd0, M_SLOT_BYTES, s32(M_SLOT_COUNT));
}
GUEST_FUNCTION(vu1draw_m_destroy_slots, 0x261fb0)

}  // namespace guest
