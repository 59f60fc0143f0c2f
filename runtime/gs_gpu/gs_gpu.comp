#version 450
#extension GL_EXT_control_flow_attributes : require
// The GS rasterizer as a compute program. It is the software rasterizer of runtime/gs
// (raster.cpp, pixel.h, pixel.cpp, texture.h) carried over rule for rule, fed with the batch
// streams that runtime/gs_gpu builds (gpu_batch.h), so that both renderers leave the same VRAM.
// The build compiles this text twice: GS_ENTRY_MAIN rasterises one batch, one workgroup per
// 16 x 16 pixel tile and one thread per pixel; GS_ENTRY_SCATTER applies masked word writes,
// one thread per record.

// Pixel storage formats.
const uint PSMCT32 = 0x00u;
const uint PSMCT24 = 0x01u;
const uint PSMCT16 = 0x02u;
const uint PSMCT16S = 0x0Au;
const uint PSMT8 = 0x13u;
const uint PSMT4 = 0x14u;
const uint PSMT8H = 0x1Bu;
const uint PSMT4HL = 0x24u;
const uint PSMT4HH = 0x2Cu;
const uint PSMZ32 = 0x30u;
const uint PSMZ24 = 0x31u;
const uint PSMZ16 = 0x32u;
const uint PSMZ16S = 0x3Au;

// State flags (word 12 of a state).
const uint GSF_TME = 1u;
const uint GSF_ABE = 2u;
const uint GSF_FST = 4u;
const uint GSF_IIP = 8u;
const uint GSF_BILINEAR = 16u;
const uint GSF_COLCLAMP = 32u;
const uint GSF_PABE = 64u;
const uint GSF_FBA = 128u;
const uint GSF_TCC = 256u;
const uint GSF_TEXCOPY = 512u;

const uint PRIM_WORDS = 40u;
const uint STATE_WORDS = 31u;
const uint CHUNK = 32u;

// Word offsets of the swizzle tables.
const uint T_BLK32 = 0u;
const uint T_BLKZ32 = 32u;
const uint T_COL32 = 64u;
const uint T_BLK16 = 128u;
const uint T_BLK16S = 160u;
const uint T_BLKZ16 = 192u;
const uint T_BLKZ16S = 224u;
const uint T_COL16 = 256u;
const uint T_BLK8 = 384u;
const uint T_COL8 = 416u;
const uint T_BLK4 = 672u;
const uint T_COL4 = 704u;

// Words of a state.
const uint S_FBP = 0u;
const uint S_FBW = 1u;
const uint S_FPSM = 2u;
const uint S_FBMSK = 3u;
const uint S_ZBP = 4u;
const uint S_ZPSM = 5u;
const uint S_ZMSK = 6u;
const uint S_TEST = 7u;
const uint S_FLAGS = 12u;
const uint S_ALPHA = 13u;
const uint S_AFIX = 14u;
const uint S_TBP = 15u;
const uint S_TBW = 16u;
const uint S_TPSM = 17u;
const uint S_TW = 18u;
const uint S_TH = 19u;
const uint S_TFX = 20u;
const uint S_WMS = 21u;
const uint S_WMT = 22u;
const uint S_MINU = 23u;
const uint S_MAXU = 24u;
const uint S_MINV = 25u;
const uint S_MAXV = 26u;
const uint S_CPSM = 27u;
const uint S_CSA = 28u;
const uint S_TEXA = 29u;
const uint S_CLUT = 30u;

// A thread re-reads pixels it wrote earlier in the same dispatch, and the two halves of a word
// of 16-bit pixels may belong to threads of different workgroups.
layout(std430, binding = 0) coherent buffer VramBuffer { uint vram[]; };
layout(std430, binding = 1) readonly buffer StateBuffer { uint statew[]; };
layout(std430, binding = 2) readonly buffer PrimBuffer { uint primw[]; };
layout(std430, binding = 3) readonly buffer TileBuffer { uvec4 tiles[]; };
layout(std430, binding = 4) readonly buffer IndexBuffer { uint binidx[]; };
layout(std430, binding = 5) readonly buffer ClutBuffer { uint cluts[]; };
layout(std430, binding = 6) readonly buffer TableBuffer { uint tbl[]; };
// VRAM as copied at the start of the dispatch: the texture of draws that sample their target.
layout(std430, binding = 7) readonly buffer VramCopyBuffer { uint vramc[]; };
layout(std430, binding = 8) readonly buffer ScatterBuffer { uvec4 scat[]; };

layout(push_constant) uniform Bases {
  uint b_state;
  uint b_prim;
  uint b_tile;
  uint b_idx;
  uint b_clut;
  uint b_scat;
  uint n_scat;
  uint dbg_mode;
};

#ifdef GS_ENTRY_MAIN

layout(local_size_x = 16, local_size_y = 16, local_size_z = 1) in;

shared uint gP[CHUNK * PRIM_WORDS];
shared uint gS[CHUNK * STATE_WORDS];

// ---- Addressing: word, halfword, byte or nibble indices into VRAM ----

uint addr32(uint bp, uint bw, uint x, uint y, uint blk) {
  uint page = (x >> 6) + (y >> 5) * bw;
  return (bp * 64u + page * 2048u + tbl[blk + ((y >> 3) & 3u) * 8u + ((x >> 3) & 7u)] * 64u +
          tbl[T_COL32 + (y & 7u) * 8u + (x & 7u)]) & 0xFFFFFu;
}

uint addr16(uint bp, uint bw, uint x, uint y, uint blk) {
  uint page = (x >> 6) + (y >> 6) * bw;
  return (bp * 128u + page * 4096u + tbl[blk + ((y >> 3) & 7u) * 4u + ((x >> 4) & 3u)] * 128u +
          tbl[T_COL16 + (y & 7u) * 16u + (x & 15u)]) & 0x1FFFFFu;
}

uint addr8(uint bp, uint bw, uint x, uint y) {
  uint page = (x >> 7) + (y >> 6) * ((bw + 1u) >> 1);
  return (bp * 256u + page * 8192u + tbl[T_BLK8 + ((y >> 4) & 3u) * 8u + ((x >> 4) & 7u)] * 256u +
          tbl[T_COL8 + (y & 15u) * 16u + (x & 15u)]) & 0x3FFFFFu;
}

uint addr4(uint bp, uint bw, uint x, uint y) {
  uint page = (x >> 7) + (y >> 7) * ((bw + 1u) >> 1);
  return (bp * 512u + page * 16384u + tbl[T_BLK4 + ((y >> 4) & 7u) * 4u + ((x >> 5) & 3u)] * 512u +
          tbl[T_COL4 + (y & 15u) * 32u + (x & 31u)]) & 0x7FFFFFu;
}

uint ld(uint i, bool cp) { return cp ? vramc[i] : vram[i]; }

uint half16(uint h, bool cp) { return (ld(h >> 1, cp) >> ((h & 1u) * 16u)) & 0xFFFFu; }

// The raw stored value of a pixel: the whole word for the 32-bit family, 0 for unknown formats.
uint vread(uint psm, uint bp, uint bw, uint x, uint y, bool cp) {
  switch (psm) {
    case PSMCT32:
    case PSMCT24:
    case PSMT8H:
    case PSMT4HL:
    case PSMT4HH:
      return ld(addr32(bp, bw, x, y, T_BLK32), cp);
    case PSMZ32:
    case PSMZ24:
      return ld(addr32(bp, bw, x, y, T_BLKZ32), cp);
    case PSMCT16:
      return half16(addr16(bp, bw, x, y, T_BLK16), cp);
    case PSMCT16S:
      return half16(addr16(bp, bw, x, y, T_BLK16S), cp);
    case PSMZ16:
      return half16(addr16(bp, bw, x, y, T_BLKZ16), cp);
    case PSMZ16S:
      return half16(addr16(bp, bw, x, y, T_BLKZ16S), cp);
    case PSMT8: {
      uint b = addr8(bp, bw, x, y);
      return (ld(b >> 2, cp) >> ((b & 3u) * 8u)) & 0xFFu;
    }
    case PSMT4: {
      uint n = addr4(bp, bw, x, y);
      return (ld(n >> 3, cp) >> ((n & 7u) * 4u)) & 0xFu;
    }
    default:
      return 0u;
  }
}

void write16(uint h, uint v) {
  uint sh = (h & 1u) * 16u;
  atomicAnd(vram[h >> 1], ~(0xFFFFu << sh));
  atomicOr(vram[h >> 1], (v & 0xFFFFu) << sh);
}

// Stores a pixel of a frame or depth format, keeping the bits of the word it does not own.
void vwrite(uint psm, uint bp, uint bw, uint x, uint y, uint v) {
  switch (psm) {
    case PSMCT32:
      vram[addr32(bp, bw, x, y, T_BLK32)] = v;
      break;
    case PSMZ32:
      vram[addr32(bp, bw, x, y, T_BLKZ32)] = v;
      break;
    case PSMCT24: {
      uint a = addr32(bp, bw, x, y, T_BLK32);
      vram[a] = (vram[a] & 0xFF000000u) | (v & 0xFFFFFFu);
      break;
    }
    case PSMZ24: {
      uint a = addr32(bp, bw, x, y, T_BLKZ32);
      vram[a] = (vram[a] & 0xFF000000u) | (v & 0xFFFFFFu);
      break;
    }
    case PSMCT16:
      write16(addr16(bp, bw, x, y, T_BLK16), v);
      break;
    case PSMCT16S:
      write16(addr16(bp, bw, x, y, T_BLK16S), v);
      break;
    case PSMZ16:
      write16(addr16(bp, bw, x, y, T_BLKZ16), v);
      break;
    case PSMZ16S:
      write16(addr16(bp, bw, x, y, T_BLKZ16S), v);
      break;
    default:
      break;
  }
}

// ---- Conversions as the software rasterizer makes them ----

// float to int truncation, saturated.
int trunc_int(float v) {
  if (!(v > -2147483520.0)) return isnan(v) ? 0 : -2147483647 - 1;
  if (v >= 2147483520.0) return 2147483647;
  return int(v);
}

// floor into an int, saturated.
int floor_int(float v) {
  if (!(v > -1073741824.0)) return isnan(v) ? 0 : -1073741824;
  if (v >= 1073741824.0) return 1073741824;
  return int(floor(v));
}

// A depth value: truncated, saturated to the 32-bit range as the software rasterizer does (the
// pixel stage clamps it to the format's maximum).
uint depth_u32(float v) {
  if (!(v > 0.0)) return 0u;
  if (v >= 4294967295.0) return 0xFFFFFFFFu;
  return uint(trunc(v));
}

int clamp255(int v) { return clamp(v, 0, 255); }

// ---- Texturing ----

uint c16_to_32(uint v, uint texa) {
  uint r = (v & 0x1Fu) << 3, g = ((v >> 5) & 0x1Fu) << 3, b = ((v >> 10) & 0x1Fu) << 3;
  uint a;
  if ((v & 0x8000u) != 0u)
    a = (texa >> 16) & 0xFFu;
  else if (((texa >> 8) & 1u) != 0u && (v & 0x7FFFu) == 0u)
    a = 0u;
  else
    a = texa & 0xFFu;
  return r | g << 8 | b << 16 | a << 24;
}

// Texel at an integer coordinate of the state's texture, no wrapping.
uint tex_texel(uint sb, int xs, int ys, bool cp) {
  uint x = uint(xs), y = uint(ys);
  uint tpsm = gS[sb + S_TPSM], tbp = gS[sb + S_TBP], tbw = gS[sb + S_TBW];
  uint texa = gS[sb + S_TEXA];
  uint idx;
  bool four;
  switch (tpsm) {
    case PSMCT32:
    case PSMZ32:
      return vread(tpsm, tbp, tbw, x, y, cp);
    case PSMCT24:
    case PSMZ24: {
      uint c = vread(tpsm, tbp, tbw, x, y, cp) & 0xFFFFFFu;
      if (((texa >> 8) & 1u) != 0u && c == 0u) return 0u;
      return c | (texa & 0xFFu) << 24;
    }
    case PSMCT16:
    case PSMCT16S:
    case PSMZ16:
    case PSMZ16S:
      return c16_to_32(vread(tpsm, tbp, tbw, x, y, cp), texa);
    case PSMT8:
      idx = vread(PSMT8, tbp, tbw, x, y, cp);
      four = false;
      break;
    case PSMT8H:
      idx = vread(PSMT8H, tbp, tbw, x, y, cp) >> 24;
      four = false;
      break;
    case PSMT4:
      idx = vread(PSMT4, tbp, tbw, x, y, cp);
      four = true;
      break;
    case PSMT4HL:
      idx = (vread(PSMT4HL, tbp, tbw, x, y, cp) >> 24) & 15u;
      four = true;
      break;
    case PSMT4HH:
      idx = vread(PSMT4HH, tbp, tbw, x, y, cp) >> 28;
      four = true;
      break;
    default:
      return 0xFFFF00FFu;
  }
  uint cb = b_clut + gS[sb + S_CLUT] * 768u;
  uint csa = gS[sb + S_CSA];
  if (gS[sb + S_CPSM] < 2u) return cluts[cb + (four ? (csa & 15u) * 16u : 0u) + idx];
  return c16_to_32(cluts[cb + 256u + (four ? csa * 16u : 0u) + idx], texa);
}

int wrap_coord(int c, int size, uint mode, int lo, int hi) {
  switch (mode) {
    case 0u: return c & (size - 1);
    case 1u: return clamp(c, 0, size - 1);
    case 2u: return c < lo ? lo : c > hi ? hi : c;
    default: return hi | (c & lo);
  }
}

// Bilinear weight 0..256 of coordinate a past texel x0.
uint weight256(float a, int x0) {
  precise float w = (a - float(x0)) * 256.0;
  return !(w > 0.0) ? 0u : w >= 256.0 ? 256u : uint(w);
}

uint tex_sample(uint sb, float u, float v, bool cp) {
  uint flags = gS[sb + S_FLAGS];
  int tw = int(gS[sb + S_TW]), th = int(gS[sb + S_TH]);
  uint wms = gS[sb + S_WMS], wmt = gS[sb + S_WMT];
  int minu = int(gS[sb + S_MINU]), maxu = int(gS[sb + S_MAXU]);
  int minv = int(gS[sb + S_MINV]), maxv = int(gS[sb + S_MAXV]);
  bool bilinear = (flags & GSF_BILINEAR) != 0u;
  precise float a = bilinear ? u - 0.5 : u;
  precise float b = bilinear ? v - 0.5 : v;
  int x0 = floor_int(a), y0 = floor_int(b);
  // The four taps of the bilinear filter, or the one nearest texel, through one texel fetch.
  uint tap[4];
  uint taps = bilinear ? 4u : 1u;
  [[dont_unroll]] for (uint i = 0u; i < taps; ++i) {
    int x = wrap_coord(x0 + int(i & 1u), tw, wms, minu, maxu);
    int y = wrap_coord(y0 + int(i >> 1), th, wmt, minv, maxv);
    tap[i] = tex_texel(sb, x, y, cp);
  }
  if (!bilinear) return tap[0];
  uint t00 = tap[0], t10 = tap[1], t01 = tap[2], t11 = tap[3];
  if (t00 == t10 && t00 == t01 && t00 == t11) return t00;
  uint fx = weight256(a, x0), fy = weight256(b, y0);
  uint m = 0x00FF00FFu, ix = 256u - fx, iy = 256u - fy;
  // Two 8-bit channels per lane pair: R and B, then G and A.
  uint tl = (((t00 & m) * ix + (t10 & m) * fx) >> 8) & m;
  uint th2 = ((((t00 >> 8) & m) * ix + ((t10 >> 8) & m) * fx) >> 8) & m;
  uint bl = (((t01 & m) * ix + (t11 & m) * fx) >> 8) & m;
  uint bh = ((((t01 >> 8) & m) * ix + ((t11 >> 8) & m) * fx) >> 8) & m;
  uint lo = ((tl * iy + bl * fy + 0x00800080u) >> 8) & m;
  uint hi = ((th2 * iy + bh * fy + 0x00800080u) >> 8) & m;
  return lo | hi << 8;
}

// ---- The pixel pipeline ----

// Alpha test, depth test, destination alpha test, blending, colour clamp, FBA, write mask.
void put_pixel(uint sb, uint x, uint y, uint z, int r, int g, int b, int a) {
  uint fbp = gS[sb + S_FBP], fbw = gS[sb + S_FBW], fpsm = gS[sb + S_FPSM];
  uint zbp = gS[sb + S_ZBP], zpsm = gS[sb + S_ZPSM];
  uint test = gS[sb + S_TEST], flags = gS[sb + S_FLAGS];
  bool colour_on = true, alpha_on = true, depth_on = gS[sb + S_ZMSK] == 0u;

  if ((test & 1u) != 0u) {
    int aref = int((test >> 4) & 0xFFu);
    bool pass;
    switch ((test >> 1) & 7u) {
      case 0u: pass = false; break;
      case 1u: pass = true; break;
      case 2u: pass = a < aref; break;
      case 3u: pass = a <= aref; break;
      case 4u: pass = a == aref; break;
      case 5u: pass = a >= aref; break;
      case 6u: pass = a > aref; break;
      default: pass = a != aref; break;
    }
    if (!pass) {
      switch ((test >> 12) & 3u) {
        case 0u: return;
        case 1u: depth_on = false; break;
        case 2u: colour_on = false; alpha_on = false; break;
        default: depth_on = false; alpha_on = false; break;
      }
    }
  }

  uint zmax = zpsm == PSMZ32 ? 0xFFFFFFFFu : zpsm == PSMZ24 ? 0xFFFFFFu : 0xFFFFu;
  uint zc = min(z, zmax);
  if (((test >> 16) & 1u) != 0u) {
    uint ztst = (test >> 17) & 3u;
    if (ztst == 0u) return;
    if (ztst >= 2u) {
      uint stored = vread(zpsm, zbp, fbw, x, y, false) & zmax;
      if (ztst == 2u ? zc < stored : zc <= stored) return;
    }
  } else {
    depth_on = false;
  }

  bool f16 = fpsm == PSMCT16 || fpsm == PSMCT16S;
  bool date = ((test >> 14) & 1u) != 0u;
  uint dst = date || colour_on ? vread(fpsm, fbp, fbw, x, y, false) : 0u;
  if (date) {
    uint bit = f16 ? (dst >> 15) & 1u : dst >> 31;
    if (bit != ((test >> 15) & 1u)) return;
  }

  if (colour_on) {
    int rd, gd, bd, ad;
    if (f16) {
      rd = int((dst & 0x1Fu) << 3);
      gd = int(((dst >> 5) & 0x1Fu) << 3);
      bd = int(((dst >> 10) & 0x1Fu) << 3);
      ad = (dst & 0x8000u) != 0u ? 0x80 : 0;
    } else {
      rd = int(dst & 0xFFu);
      gd = int((dst >> 8) & 0xFFu);
      bd = int((dst >> 16) & 0xFFu);
      ad = fpsm == PSMCT24 ? 128 : int(dst >> 24);
    }
    if ((flags & GSF_ABE) != 0u && !((flags & GSF_PABE) != 0u && (a & 0x80) == 0)) {
      uint al = gS[sb + S_ALPHA];
      uint sa = al & 3u, sbl = (al >> 2) & 3u, sc = (al >> 4) & 3u, sd = (al >> 6) & 3u;
      int c = sc == 0u ? a : sc == 1u ? ad : int(gS[sb + S_AFIX] & 0xFFu);
      ivec3 src = ivec3(r, g, b), dc = ivec3(rd, gd, bd);
      ivec3 va = sa == 0u ? src : sa == 1u ? dc : ivec3(0);
      ivec3 vb = sbl == 0u ? src : sbl == 1u ? dc : ivec3(0);
      ivec3 vd = sd == 0u ? src : sd == 1u ? dc : ivec3(0);
      ivec3 o = vd + (((va - vb) * c) >> 7);
      r = o.x;
      g = o.y;
      b = o.z;
    }
    if ((flags & GSF_COLCLAMP) != 0u) {
      r = clamp255(r);
      g = clamp255(g);
      b = clamp255(b);
    } else {
      r &= 0xFF;
      g &= 0xFF;
      b &= 0xFF;
    }
    uint alpha = alpha_on ? (uint(a) & 0xFFu) | ((flags & GSF_FBA) != 0u ? 0x80u : 0u) : uint(ad);
    uint value, mask = gS[sb + S_FBMSK];
    if (f16) {
      value = uint(r) >> 3 | (uint(g) >> 3) << 5 | (uint(b) >> 3) << 10 | (alpha >> 7) << 15;
      mask = ((mask >> 3) & 0x1Fu) | ((mask >> 6) & 0x3E0u) | ((mask >> 9) & 0x7C00u) |
             ((mask >> 16) & 0x8000u);
    } else {
      value = uint(r) | uint(g) << 8 | uint(b) << 16 | alpha << 24;
    }
    vwrite(fpsm, fbp, fbw, x, y, (dst & mask) | (value & ~mask));
  }

  if (depth_on) vwrite(zpsm, zbp, fbw, x, y, zc);
}

// Early depth test, texture function, then the pixel pipeline.
void shade(uint sb, uint x, uint y, uint z, float rf, float gf, float bf, float af, float s,
           float t, float q, float u, float v, bool cp, bool tme) {
  uint test = gS[sb + S_TEST], zpsm = gS[sb + S_ZPSM];
  uint ztst = (test >> 17) & 3u;
  if (((test >> 16) & 1u) != 0u && ztst >= 2u && (zpsm == PSMZ32 || zpsm == PSMZ24)) {
    uint zmax = zpsm == PSMZ32 ? 0xFFFFFFFFu : 0xFFFFFFu;
    uint zc = min(z, zmax);
    uint stored = vram[addr32(gS[sb + S_ZBP], gS[sb + S_FBW], x, y, T_BLKZ32)] & zmax;
    if (ztst == 2u ? zc < stored : zc <= stored) return;
  }
  int r = trunc_int(rf), g = trunc_int(gf), b = trunc_int(bf), a = trunc_int(af);
  if (tme) {
    uint flags = gS[sb + S_FLAGS];
    float tu, tv;
    if ((flags & GSF_FST) != 0u) {
      tu = u;
      tv = v;
    } else if (q == 0.0) {
      tu = 0.0;
      tv = 0.0;
    } else {
      precise float iq = 1.0 / q;
      precise float su = s * iq * float(gS[sb + S_TW]);
      precise float sv = t * iq * float(gS[sb + S_TH]);
      tu = su;
      tv = sv;
    }
    uint tex = tex_sample(sb, tu, tv, cp);
    int tr = int(tex & 0xFFu), tg = int((tex >> 8) & 0xFFu), tb = int((tex >> 16) & 0xFFu),
        ta = int(tex >> 24);
    bool tcc = (flags & GSF_TCC) != 0u;
    switch (gS[sb + S_TFX]) {
      case 0u:
        r = (r * tr) >> 7;
        g = (g * tg) >> 7;
        b = (b * tb) >> 7;
        if (tcc) a = (a * ta) >> 7;
        break;
      case 1u:
        r = tr;
        g = tg;
        b = tb;
        if (tcc) a = ta;
        break;
      case 2u:
        r = a + ((r * tr) >> 7);
        g = a + ((g * tg) >> 7);
        b = a + ((b * tb) >> 7);
        if (tcc) a = a + ta;
        break;
      default:
        r = a + ((r * tr) >> 7);
        g = a + ((g * tg) >> 7);
        b = a + ((b * tb) >> 7);
        if (tcc) a = ta;
        break;
    }
    r = clamp255(r);
    g = clamp255(g);
    b = clamp255(b);
    a = clamp255(a);
  }
  put_pixel(sb, x, y, z, r, g, b, a);
}

// ---- Coverage ----

float vf(uint pb, uint k, uint f) { return uintBitsToFloat(gP[pb + 4u + 12u * k + f]); }
uint vz(uint pb, uint k) { return gP[pb + 6u + 12u * k]; }

// The first step of a line whose pixel coordinate on the longer axis reaches the pixel's.
// Along that axis the steps never turn back, so the steps that can land on the pixel are
// contiguous and the first is found by bisection.
int line_first(float x0, float y0, float dx, float dy, int n, bool xmajor, int px, int py) {
  float fn = float(n);
  float m0 = xmajor ? x0 : y0, dm = xmajor ? dx : dy;
  int pm = xmajor ? px : py;
  int lo = 0, hi = n;
  while (lo < hi) {
    int mid = (lo + hi) >> 1;
    precise float hm = float(mid) / fn;
    precise float cm = m0 + hm * dm;
    int m = trunc_int(cm);
    if (dm >= 0.0 ? m >= pm : m <= pm)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

// Coverage of the pixel by one staged primitive and its fragments: one for a point, sprite or
// triangle; for a line every step that lands on the pixel (two where truncation folds the
// steps either side of 0 onto one pixel), in order, as the software rasterizer draws them.
void draw(uint k, uint px, uint py) {
  uint pb = k * PRIM_WORDS, sb = k * STATE_WORDS;
  uint b0 = gP[pb + 2u], b1 = gP[pb + 3u];
  if (px < (b0 & 0xFFFFu) || py < (b0 >> 16) || px > (b1 & 0xFFFFu) || py > (b1 >> 16)) return;
  uint flags = gS[sb + S_FLAGS];
  bool iip = (flags & GSF_IIP) != 0u;
  float fx = float(px), fy = float(py);
  uint type = gP[pb];

  int first = 0, end = 1, n = 1;
  bool xmajor = true;
  precise float ldx = vf(pb, 1u, 0u) - vf(pb, 0u, 0u), ldy = vf(pb, 1u, 1u) - vf(pb, 0u, 1u);
  if (type == 1u) {
    float adx = abs(ldx), ady = abs(ldy);
    n = max(trunc_int(adx > ady ? adx : ady), 1);
    xmajor = adx >= ady;
    first = line_first(vf(pb, 0u, 0u), vf(pb, 0u, 1u), ldx, ldy, n, xmajor, int(px), int(py));
    end = n;
  }

  [[dont_unroll]] for (int step = first; step < end; ++step) {
    // Fragment inputs: depth, colour r, g, b, a, then s, t, q, u, v.
    uint z;
    float c[4], a5[5];
    if (type == 3u) {
      float x0 = vf(pb, 0u, 0u), y0 = vf(pb, 0u, 1u);
      float x1 = vf(pb, 1u, 0u), y1 = vf(pb, 1u, 1u);
      float x2 = vf(pb, 2u, 0u), y2 = vf(pb, 2u, 1u);
      precise float area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
      if (area == 0.0 || isnan(area)) return;
      precise float w0 = ((x1 - fx) * (y2 - fy) - (x2 - fx) * (y1 - fy)) / area;
      precise float w1 = ((x2 - fx) * (y0 - fy) - (x0 - fx) * (y2 - fy)) / area;
      precise float w2 = 1.0 - w0 - w1;
      const float tol = -1e-6;
      if (!(w0 >= tol && w1 >= tol && w2 >= tol)) return;
      precise float zf = (float(vz(pb, 1u)) * w1 + float(vz(pb, 0u)) * w0) + float(vz(pb, 2u)) * w2;
      z = depth_u32(zf);
      for (uint i = 0u; i < 4u; ++i) {
        precise float ci = (vf(pb, 1u, 3u + i) * w1 + vf(pb, 0u, 3u + i) * w0) + vf(pb, 2u, 3u + i) * w2;
        c[i] = iip ? ci : vf(pb, 2u, 3u + i);
      }
      for (uint i = 0u; i < 5u; ++i) {
        precise float ai = (vf(pb, 1u, 7u + i) * w1 + vf(pb, 0u, 7u + i) * w0) + vf(pb, 2u, 7u + i) * w2;
        a5[i] = ai;
      }
    } else if (type == 6u) {
      uint lx = vf(pb, 1u, 0u) < vf(pb, 0u, 0u) ? 1u : 0u;
      uint ly = vf(pb, 1u, 1u) < vf(pb, 0u, 1u) ? 1u : 0u;
      float x0 = vf(pb, lx, 0u), x1 = vf(pb, 1u - lx, 0u);
      float y0 = vf(pb, ly, 1u), y1 = vf(pb, 1u - ly, 1u);
      precise float wx = x1 - x0, wy = y1 - y0;
      if (!(wx > 0.0) || !(wy > 0.0)) return;
      float cx0 = ceil(x0), cy0 = ceil(y0);
      if (fx < cx0 || fx >= ceil(x1) || fy < cy0 || fy >= ceil(y1)) return;
      precise float ds = (vf(pb, 1u - lx, 7u) - vf(pb, lx, 7u)) / wx;
      precise float du = (vf(pb, 1u - lx, 10u) - vf(pb, lx, 10u)) / wx;
      precise float dt = (vf(pb, 1u - ly, 8u) - vf(pb, ly, 8u)) / wy;
      precise float dv = (vf(pb, 1u - ly, 11u) - vf(pb, ly, 11u)) / wy;
      precise float s = vf(pb, lx, 7u) + ds * (cx0 - x0) + ds * (fx - cx0);
      precise float u = vf(pb, lx, 10u) + du * (cx0 - x0) + du * (fx - cx0);
      precise float t = vf(pb, ly, 8u) + dt * (fy - y0);
      precise float v = vf(pb, ly, 11u) + dv * (fy - y0);
      z = vz(pb, 1u);
      for (uint i = 0u; i < 4u; ++i) c[i] = vf(pb, 1u, 3u + i);
      a5[0] = s;
      a5[1] = t;
      a5[2] = vf(pb, 1u, 9u);
      a5[3] = u;
      a5[4] = v;
    } else if (type == 0u) {
      if (int(px) != trunc_int(vf(pb, 0u, 0u)) || int(py) != trunc_int(vf(pb, 0u, 1u))) return;
      z = vz(pb, 0u);
      for (uint i = 0u; i < 4u; ++i) c[i] = vf(pb, 0u, 3u + i);
      for (uint i = 0u; i < 5u; ++i) a5[i] = vf(pb, 0u, 7u + i);
    } else if (type == 1u) {
      precise float h = float(step) / float(n);
      precise float cx = vf(pb, 0u, 0u) + h * ldx;
      precise float cy = vf(pb, 0u, 1u) + h * ldy;
      int X = trunc_int(cx), Y = trunc_int(cy);
      if ((xmajor ? X : Y) != (xmajor ? int(px) : int(py))) return;  // past the pixel
      if (X != int(px) || Y != int(py)) continue;
      precise float zf = float(vz(pb, 0u)) + h * (float(vz(pb, 1u)) - float(vz(pb, 0u)));
      z = depth_u32(zf);
      for (uint i = 0u; i < 4u; ++i) {
        precise float ci = vf(pb, 0u, 3u + i) + h * (vf(pb, 1u, 3u + i) - vf(pb, 0u, 3u + i));
        c[i] = iip ? ci : vf(pb, 1u, 3u + i);
      }
      for (uint i = 0u; i < 5u; ++i) {
        precise float ai = vf(pb, 0u, 7u + i) + h * (vf(pb, 1u, 7u + i) - vf(pb, 0u, 7u + i));
        a5[i] = ai;
      }
    } else {
      return;
    }
    if (dbg_mode == 1u) return;  // coverage only
    bool cp = (flags & GSF_TEXCOPY) != 0u && dbg_mode != 3u;
    bool tme = (flags & GSF_TME) != 0u && dbg_mode != 2u;
    shade(sb, px, py, z, c[0], c[1], c[2], c[3], a5[0], a5[1], a5[2], a5[3], a5[4], cp, tme);
  }
}

void main() {
  uvec4 t = tiles[b_tile + gl_WorkGroupID.x];
  uint px = (t.x & 127u) * 16u + gl_LocalInvocationID.x;
  uint py = (t.x >> 7) * 16u + gl_LocalInvocationID.y;
  uint lid = gl_LocalInvocationIndex;
  for (uint c0 = 0u; c0 < t.z; c0 += CHUNK) {
    uint n = min(CHUNK, t.z - c0);
    barrier();
    for (uint w = lid; w < n * PRIM_WORDS; w += 256u) {
      uint k = w / PRIM_WORDS;
      uint pi = binidx[b_idx + t.y + c0 + k];
      gP[w] = primw[b_prim + pi * PRIM_WORDS + (w - k * PRIM_WORDS)];
    }
    barrier();
    for (uint w = lid; w < n * STATE_WORDS; w += 256u) {
      uint k = w / STATE_WORDS;
      gS[w] = statew[b_state + gP[k * PRIM_WORDS + 1u] * STATE_WORDS + (w - k * STATE_WORDS)];
    }
    barrier();
    // Every pixel is one thread's, and it visits the primitives in submission order.
    for (uint k = 0u; k < n; ++k) draw(k, px, py);
  }
}

#endif

#ifdef GS_ENTRY_SCATTER

layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;

void main() {
  uint id = gl_GlobalInvocationID.x;
  if (id >= n_scat) return;
  uvec4 e = scat[b_scat + id];
  if (e.z == 0u) return;
  atomicAnd(vram[e.x & 0xFFFFFu], ~e.z);
  atomicOr(vram[e.x & 0xFFFFFu], e.y & e.z);
}

#endif
