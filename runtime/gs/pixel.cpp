// The full pixel paths: put_pixel_32 for 32/24-bit frame and depth buffers with the addressing
// inlined, put_pixel_slow for every other format combination through vram_read/vram_write.
#include "runtime/gs/pixel.h"

namespace gs_pixel {

template <bool Fast32>
inline void put_pixel_full(const GsDrawCtx& ctx, s32 xs, s32 ys, u32 z, s32 r, s32 g, s32 b,
                           s32 a) {
  const u32 x = u32(xs), y = u32(ys);
  const u32 test = ctx.test;
  bool colour_on = true, alpha_on = true, depth_on = !ctx.zmsk;

  if (test & 1) {
    const u32 aref = (test >> 4) & 0xFF, as = u32(a);
    bool pass;
    switch ((test >> 1) & 7) {
      case 0: pass = false; break;
      case 1: pass = true; break;
      case 2: pass = s32(as) < s32(aref); break;
      case 3: pass = s32(as) <= s32(aref); break;
      case 4: pass = s32(as) == s32(aref); break;
      case 5: pass = s32(as) >= s32(aref); break;
      case 6: pass = s32(as) > s32(aref); break;
      default: pass = s32(as) != s32(aref); break;
    }
    if (!pass) {
      switch ((test >> 12) & 3) {
        case 0: return;
        case 1: depth_on = false; break;
        case 2: colour_on = alpha_on = false; break;
        default: depth_on = alpha_on = false; break;
      }
    }
  }

  const u32 zmax = depth_max(ctx.zpsm);
  const u32 zc = z > zmax ? zmax : z;
  u32* zword = nullptr;
  if (ctx.zmode >= 0) {
    if (ctx.zmode == 0) return;
    if (Fast32) zword = &g_vram[vram_addr32(ctx.zbp, ctx.fbw, x, y, VL_Z32)];
    if (ctx.zmode >= 2) {
      const u32 stored =
          (Fast32 ? *zword : vram_read(ctx.zpsm, ctx.zbp, ctx.fbw, x, y)) & zmax;
      if (ctx.zmode == 2 ? zc < stored : zc <= stored) return;
    }
  } else {
    depth_on = false;
  }

  const bool f16 = !Fast32 && vram_format(ctx.fpsm).kind == VK_16;
  u32* fword = Fast32 ? &g_vram[vram_addr32(ctx.fbp, ctx.fbw, x, y)] : nullptr;
  u32 dst = 0;
  bool dst_read = false;
  if ((test >> 14) & 1) {
    dst = Fast32 ? *fword : vram_read(ctx.fpsm, ctx.fbp, ctx.fbw, x, y);
    dst_read = true;
    const u32 bit = f16 ? (dst >> 15) & 1 : dst >> 31;
    if (bit != ((test >> 15) & 1)) return;
  }

  if (colour_on) {
    if (!dst_read) dst = Fast32 ? *fword : vram_read(ctx.fpsm, ctx.fbp, ctx.fbw, x, y);
    s32 rd, gd, bd, ad;
    if (f16) {
      rd = s32((dst & 0x1F) << 3);
      gd = s32(((dst >> 5) & 0x1F) << 3);
      bd = s32(((dst >> 10) & 0x1F) << 3);
      ad = (dst & 0x8000) ? 0x80 : 0;
    } else {
      rd = s32(dst & 0xFF);
      gd = s32((dst >> 8) & 0xFF);
      bd = s32((dst >> 16) & 0xFF);
      ad = ctx.fpsm == PSMCT24 ? 128 : s32(dst >> 24);
    }
    if (ctx.abe && !((ctx.pabe & 1) && !(a & 0x80))) {
      const u64 al = ctx.regs.alpha;
      const u32 sa = u32(al & 3), sb = u32((al >> 2) & 3), sc = u32((al >> 4) & 3),
                sd = u32((al >> 6) & 3);
      const s32 c = sc == 0 ? a : sc == 1 ? ad : s32((al >> 32) & 0xFF);
      const s32 src[3] = {r, g, b}, dc[3] = {rd, gd, bd};
      s32 out[3];
      for (int i = 0; i < 3; ++i) {
        const s32 va = sa == 0 ? src[i] : sa == 1 ? dc[i] : 0;
        const s32 vb = sb == 0 ? src[i] : sb == 1 ? dc[i] : 0;
        const s32 vd = sd == 0 ? src[i] : sd == 1 ? dc[i] : 0;
        out[i] = vd + (((va - vb) * c) >> 7);
      }
      r = out[0]; g = out[1]; b = out[2];
    }
    if (ctx.colclamp & 1) {
      r = clamp255(r); g = clamp255(g); b = clamp255(b);
    } else {
      r &= 0xFF; g &= 0xFF; b &= 0xFF;
    }
    const u32 alpha = alpha_on ? u32((a & 0xFF) | ((ctx.regs.fba & 1) ? 0x80 : 0)) : u32(ad);
    u32 value, fbmsk = ctx.fbmsk;
    if (f16) {
      value = u32(r) >> 3 | (u32(g) >> 3) << 5 | (u32(b) >> 3) << 10 | (alpha >> 7) << 15;
      fbmsk = ((fbmsk >> 3) & 0x1F) | ((fbmsk >> 11) & 0x1F) << 5 | ((fbmsk >> 19) & 0x1F) << 10 |
              (fbmsk >> 31) << 15;
    } else {
      value = u32(r) | u32(g) << 8 | u32(b) << 16 | alpha << 24;
    }
    value = (dst & fbmsk) | (value & ~fbmsk);
    if (Fast32)
      *fword = ctx.fpsm == PSMCT24 ? (*fword & 0xFF000000u) | (value & 0xFFFFFFu) : value;
    else
      vram_write(ctx.fpsm, ctx.fbp, ctx.fbw, x, y, value);
  }

  if (depth_on) {
    if (Fast32)
      *zword = ctx.zpsm == PSMZ32 ? zc : (*zword & 0xFF000000u) | (zc & 0xFFFFFFu);
    else
      vram_write(ctx.zpsm, ctx.zbp, ctx.fbw, x, y, zc);
  }
}

}  // namespace gs_pixel

void put_pixel_32(const GsDrawCtx& ctx, s32 x, s32 y, u32 z, s32 r, s32 g, s32 b, s32 a) {
  gs_pixel::put_pixel_full<true>(ctx, x, y, z, r, g, b, a);
}

void put_pixel_slow(const GsDrawCtx& ctx, s32 x, s32 y, u32 z, s32 r, s32 g, s32 b, s32 a) {
  if ((ctx.fpsm == PSMCT32 || ctx.fpsm == PSMCT24) && (ctx.z32 || ctx.zmode < 0)) {
    gs_pixel::put_pixel_full<true>(ctx, x, y, z, r, g, b, a);
    return;
  }
  gs_pixel::put_pixel_full<false>(ctx, x, y, z, r, g, b, a);
}
