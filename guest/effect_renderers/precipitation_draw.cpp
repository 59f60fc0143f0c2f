// The precipitation drawing pass: the render state of each mode, and the VU1 uploads that hand
// the live drops (programs 11 and 13) and ground hits (program 12) to the microprograms: a
// constant block started with MSCAL and FLUSH, then chunks of elements behind a GIF tag into the
// double buffer, each continued with MSCNT, the pool's last one followed by FLUSH.
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/platform/cxx.h"
#include "guest/render/render.h"

namespace guest {
namespace precipitation_draw_detail {

constexpr u32 PRECIP_UNPACK_CONSTANTS = 0x6c004000;  // V4-32 to VU1 address 0, USN
constexpr u32 PRECIP_UNPACK_CHUNK = 0x6c00c000;      // the same to TOPS, FLG too
constexpr u32 PRECIP_VIF_MSCNT = 0x17000000;
constexpr u32 PRECIP_GIF_EOP = 0x8000;
// GIF tags: NREG in the top nibble of the second word, REGS (RGBAQ 1, ST 2, XYZF2 4).
constexpr u32 PRECIP_NREG_LINES = 4u << 28, PRECIP_REGS_LINES = 0x4141;
constexpr u32 PRECIP_NREG_SPRITES = 6u << 28, PRECIP_REGS_SPRITES = 0x421421;
const f32 PRECIP_SPRITE_W = f32_from_bits(0x3dcccccd);  // 0.1

u32 vif1() { return mem_load32(DPK_VIF1_CONTEXT_WORD); }
u32 reserve(GuestContext& c, u32 n) { return cxx_vcall<u32>(c, vif1(), DPK_OP_OPEN, n); }
void commit(GuestContext& c, u32 end) { cxx_vcall(c, vif1(), DPK_OP_CLOSE, end); }

// The elements a pool can hand over: its live count, within what its buffer can hold.
u32 drawable(s32 live, s32 capacity) {
  return live <= 0 ? 0 : u32(live < capacity ? live : capacity);
}

// The constant packet: UNPACK of K quadwords to address 0, the block, then the program started
// at its entry 0 and the stream held until that run has ended.
u32 open_constants(GuestContext& c, u32 k) {
  const u32 p = reserve(c, k + 2);
  fxr_words4(p, 0, 0, 0, PRECIP_UNPACK_CONSTANTS + (k << 16));
  return p + 16;
}
void close_constants(GuestContext& c, u32 at, s32 program) {
  fxr_words4(at, vu1prog_mscal(c, program, 0), VIFCODE_FLUSH, 0, 0);
  commit(c, at + 16);
}

void close_chunk(GuestContext& c, u32 at, bool last) {
  fxr_words4(at, PRECIP_VIF_MSCNT, last ? VIFCODE_FLUSH : 0, 0, 0);
  commit(c, at + 16);
}

// Drops for program 11 (lines) or 13 (textured sprites): 56 a chunk, three quadwords each.
void emit_drops(GuestContext& c, u32 camera, s32 program, bool sprites) {
  using namespace vu0;
  const u32 pool = PRECIP_FALL_POOL;
  const u32 total = drawable(s32(mem_load32(pool + PPOOL_LIVE)), PRECIP_FALL_CAPACITY_0);
  if (total == 0) return;
  vu1prog_acquire(c, program);
  GuestFrame frame(c, 16);
  const u32 u = reg_u32(c, R_SP);
  if (sprites) {
    fxr_floats4(u, mem_loadf(camera + PCAM_FORWARD_X), mem_loadf(camera + PCAM_FORWARD_Y),
                mem_loadf(camera + PCAM_FORWARD_Z), 0.0f);
    lqc2(c, 1, u);
    normalize_xyz(c, 1, 4);
    sqc2(c, 1, u);
  }
  const u32 k = open_constants(c, 7);
  fxr_copy_qwords(k, camera + PCAM_SCREEN, 4);
  const u32 depth = mem_load32(camera + PCAM_DEPTH_WORD);
  if (sprites) {
    fxr_words4(k + 64, mem_load32(u), mem_load32(u + 4), mem_load32(u + 8),
               f32_bits(PRECIP_SPRITE_W));
    fxr_words4(k + 80, f32_bits(2.0f), 0, 0, depth);
  } else {
    const f32 fade = fpu_sub(mem_loadf(pool + PFALL_ALPHA1), mem_loadf(pool + PFALL_ALPHA2));
    fxr_words4(k + 64, 0, 0, 0, f32_bits(fade));
    fxr_words4(k + 80, 0, 0, 0, depth);
  }
  fxr_words4(k + 96, mem_load32(PRECIP_COLOR), mem_load32(PRECIP_COLOR + 4),
             mem_load32(PRECIP_COLOR + 8), mem_load32(pool + PFALL_ALPHA2));
  close_constants(c, k + 112, program);

  const u32 nreg = sprites ? PRECIP_NREG_SPRITES : PRECIP_NREG_LINES;
  const u32 regs = sprites ? PRECIP_REGS_SPRITES : PRECIP_REGS_LINES;
  u32 e = mem_load32(pool + PPOOL_BASE);
  u32 w = 0;
  for (u32 done = 0; done < total; done += PRECIP_DROPS_PER_CHUNK) {
    const u32 n = total - done < PRECIP_DROPS_PER_CHUNK ? total - done : PRECIP_DROPS_PER_CHUNK;
    const u32 p = reserve(c, 3 * n + 3);
    fxr_words4(p, 0, 0, 0, PRECIP_UNPACK_CHUNK + ((3 * n + 1) << 16));
    fxr_words4(p + 16, n | PRECIP_GIF_EOP, nreg, regs, 0);
    w = p + 32;
    for (u32 i = 0; i < n; ++i, w += 48, e += PDROP_BYTES) {
      fxr_copy_qwords(w, e + PDROP_POS, 1);
      mem_store32(w + 16, mem_load32(e + PDROP_AGE));
      mem_store32(w + 20, mem_load32(e + PDROP_SPEED));
      // The quadword's other two words carry nothing the program reads; written, the packet holds
      // nothing of what the ring held before (another level's frames).
      mem_store32(w + 24, 0);
      mem_store32(w + 28, 0);
      fxr_copy_qwords(w + 32, e + PDROP_DIR, 1);
    }
    close_chunk(c, w, done + n == total);
  }
}

}  // namespace precipitation_draw_detail

void precip_emit_drop_lines(GuestContext& c, u32 camera) {
  precipitation_draw_detail::emit_drops(c, camera, PRECIP_PROGRAM_LINES, false);
}
GUEST_FUNCTION(precip_emit_drop_lines, 0x26f870)

void precip_emit_drop_sprites(GuestContext& c, u32 camera) {
  precipitation_draw_detail::emit_drops(c, camera, PRECIP_PROGRAM_SPRITES, true);
}
GUEST_FUNCTION(precip_emit_drop_sprites, 0x2705d0)

void precip_emit_hit_sprites(GuestContext& c, u32 camera) {
  using namespace precipitation_draw_detail;
  if (mem_load8(PRECIP_HIT_ROTATION_READY) == 0) {
    // 225 degrees about z; 0.7071 as the game writes it, not the root of one half.
    const f32 h = f32_from_bits(0x3f350481);
    GuestFrame frame(c, 64);
    const f32 rows23[8] = {0, 0, 1, 0, 0, 0, 0, 1};
    for (u32 i = 0; i < 8; ++i) mem_storef(frame.at(8 * i), rows23[i]);
    mat4_set_16f(c, PRECIP_HIT_ROTATION, fpu_neg(h), fpu_neg(h), 0, 0, h, fpu_neg(h), 0, 0);
    mem_store8(PRECIP_HIT_ROTATION_READY, 1);
  }
  const u32 pool = PRECIP_HIT_POOL;
  const u32 base = mem_load32(pool + PPOOL_BASE), end = mem_load32(pool + PPOOL_END);
  const u32 stored = end > base ? (end - base) / PHIT_BYTES : 0;
  u32 total = drawable(s32(mem_load32(pool + PPOOL_LIVE)), PRECIP_HIT_CAPACITY);
  if (stored < total) total = stored;  // the records between base and end are what there is
  if (total == 0) return;
  vu1prog_acquire(c, PRECIP_PROGRAM_HITS);
  const u32 k = open_constants(c, 12);
  fxr_copy_qwords(k, camera + PCAM_SCREEN, 4);
  fxr_floats4(k + 64, 1.0f, 1.0f, 0.0f, 0.0f);
  fxr_words4(k + 80, 0, 0, 0, mem_load32(camera + PCAM_DEPTH_WORD));
  fxr_copy_qwords(k + 96, PRECIP_HIT_ROTATION, 4);
  fxr_words4(k + 160, mem_load32(PRECIP_COLOR), mem_load32(PRECIP_COLOR + 4),
             mem_load32(PRECIP_COLOR + 8), mem_load32(pool + PHIT_ALPHA1));
  fxr_words4(k + 176, 0, 0, 0, mem_load32(pool + PHIT_SLOPE));
  close_constants(c, k + 192, PRECIP_PROGRAM_HITS);

  u32 e = base;
  for (u32 done = 0; done < total; done += PRECIP_HITS_PER_CHUNK) {
    const u32 n = total - done < PRECIP_HITS_PER_CHUNK ? total - done : PRECIP_HITS_PER_CHUNK;
    const u32 p = reserve(c, 2 * n + 4);
    fxr_words4(p, 0, 0, 0, PRECIP_UNPACK_CHUNK + ((2 * n + 2) << 16));
    fxr_words4(p + 16, PRECIP_GIF_EOP, PRECIP_NREG_LINES, PRECIP_REGS_LINES, 0);
    fxr_words4(p + 32, n, 0, 0, 0);
    u32 w = p + 48;
    s16 sum = 0;
    for (u32 i = 0; i < n; ++i, w += 32, e += PHIT_BYTES) {
      fxr_copy_qwords(w, e + PHIT_POS, 1);
      fxr_words4(w + 16, mem_load32(e + PHIT_PHASE), mem_load32(e + PHIT_AGE),
                 mem_load32(e + PHIT_DETAIL), f32_bits(1.0f));
      sum = s16(sum + s16(mem_load16(e + PHIT_DETAIL)));
    }
    mem_store16(p + 16, u16(sum) | PRECIP_GIF_EOP);  // NLOOP: the sprites of the chunk
    close_chunk(c, w, done + n == total);
  }
}
GUEST_FUNCTION(precip_emit_hit_sprites, 0x26fe60)

void precip_draw_mode0(GuestContext& c, u32 camera) {
  rstate_push(c);
  for (u32 prim : {1u, 6u}) {
    rstate_load_defaults(c);
    rstate_set_prim_type(c, prim, 0);
    rstate_set_texture_enable(c, 0);
    rstate_set_blend_enable(c, 1);
    rstate_set_blend(c, 0, 1, 0, 1, 0);
    rstate_emit(c);
    if (prim == 1)
      precip_emit_drop_lines(c, camera);
    else
      precip_emit_hit_sprites(c, camera);
  }
  rstate_pop(c);
  rstate_emit(c);
}
GUEST_FUNCTION(precip_draw_mode0, 0x26f760)

void precip_draw_mode1(GuestContext& c, u32 camera) {
  rstate_push(c);
  rstate_load_defaults(c);
  if (s32(mem_load32(PRECIP_FALL_POOL + PPOOL_LIVE)) > 0) {
    rstate_set_prim_type(c, 6, 0);
    rstate_set_texture_enable(c, 1);
    rstate_set_blend_enable(c, 1);
    rstate_set_blend(c, 0, 1, 0, 1, 0);
    rstate_set_depth_write(c, 0);
    rstate_emit(c);
    texstate_push(c);
    const u32 texture = mem_load32(PRECIP_TEXTURE);
    render_tex_acquire(c, texture, 0, 3, 0, mem_load8(texture + SURFACE_TEXTURE_BYTE));
    render_tex_bind(c, mem_load32(PRECIP_TEXTURE), 0, 0);
    texstate_emit(c);
    precip_emit_drop_sprites(c, camera);
    render_tex_release_a(c, mem_load32(PRECIP_TEXTURE));
    texstate_pop(c);
    texstate_emit(c);
  }
  rstate_pop(c);
  rstate_emit(c);
}
GUEST_FUNCTION(precip_draw_mode1, 0x270490)

void precip_draw(GuestContext& c, u32 camera) {
  // Without a registered camera there are no matrices to draw with.
  if (mem_load8(PRECIP_ENABLED) == 0 || camera == 0) return;
  const u32 ctx = mem_load32(DPK_VIF1_CONTEXT_WORD);
  cxx_vcall(c, ctx, DPK_OP_SET_STAGING, 0u);
  const u32 mode = mem_load32(PRECIP_MODE);
  if (mode == 1)
    precip_draw_mode1(c, camera);
  else if (mode == 0)
    precip_draw_mode0(c, camera);
  cxx_vcall(c, ctx, DPK_OP_SET_STAGING, 1u);
}
GUEST_FUNCTION(precip_draw, 0x26f6d0)

}  // namespace guest
