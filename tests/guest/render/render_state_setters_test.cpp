// The register setters of the render state: each one changes exactly its field of the current
// record (tried on values of all ones and all zeros, so a stray bit either way shows), cuts
// its argument to the field, and leaves the other records alone; the blend presets; the
// targets taken from Surfaces.
#include "guest/render/render.h"
#include "tests/guest/render/render_core_test_support.h"

namespace render_state_setters_test {

using namespace render_core_test;

// The word at DEPTH is the index of the current record. DEFAULTS + 368 equals STACK, so the
// defaults lie directly below record 0, and a write that runs past their end lands in that record.
constexpr u32 DEPTH = 0x399af4, DEFAULTS = 0x3d3780, STACK = 0x3d38f0, BYTES = 368;
// Byte offsets of register values within a record. Values sit 16 bytes apart from offset 32 on;
// 112, 144 and 192 hold values that no case here expects to change.
constexpr u32 COLCLAMP = 32, CLAMP = 48, TEST = 64, ZBUF = 80, ALPHA = 96, SCISSOR = 128,
              DTHE = 160, XYOFFSET = 176, PRIM = 208, PRMODE = 224, FRAME = 240, FBA = 256;
constexpr u32 SET_BLEND_PRESET = 0x1ce3d0, SET_COLOR_TARGET = 0x1ce070,
              SET_DEPTH_TARGET = 0x1ce150;

u32 record(u32 d) { return STACK + BYTES * d; }

// One register value changed: the bits of `mask` become `value`.
struct Write {
  u32 offset;
  // `value` is already shifted into place and must lie within `mask`: the check ORs it in uncut,
  // so a bit outside the mask would be expected as set.
  u64 mask, value;
};
struct Case {
  const char* name;
  u32 entry;
  std::vector<u32> args;
  // Registers not listed must keep their starting value, so an empty list means that the call
  // changes nothing.
  std::vector<Write> writes;
};

// Packs ALPHA: four 2-bit selectors from bit 0 up and FIX from bit 32. Preset 0 gives 0 | 2 << 2 |
// 2 << 4 | 2 << 6 = 0xa8 with FIX 0x80, that is 0x80000000a8. The parameters are u64 because a
// 32-bit value can't be shifted by 32.
u64 blend_value(u64 a, u64 b, u64 c, u64 d, u64 fix) {
  return a | b << 2 | c << 4 | d << 6 | fix << 32;
}
constexpr u64 ALPHA_MASK = 0xff | 0xffull << 32;
// PRIM and PRMODE hold the drawing attributes at the same bit positions, and a setter has to keep
// both in step. `on` must be 0 or 1, as it is shifted without being cut.
std::vector<Write> attribute(u32 bit, u64 on) {
  return {{PRIM, 1ull << bit, on << bit}, {PRMODE, 1ull << bit, on << bit}};
}

const std::vector<Case>& cases() {
  // Many arguments are wider than their field, to show the cut. In "blend cuts each value", 0x15,
  // 0x1a, 3 and 1 keep two bits each and become 1, 2, 3 and 1, packed as 0x79; 0x155 keeps eight
  // bits and becomes 0x55.
  static const std::vector<Case> all = {
      {"color_clamp uses bit 0 only", 0x1ce8d0, {2}, {{COLCLAMP, 1, 0}}},
      {"color_clamp on", 0x1ce8d0, {3}, {{COLCLAMP, 1, 1}}},
      {"wrap_s", 0x1ce550, {7}, {{CLAMP, 3, 3}}},
      {"wrap_t", 0x1ce590, {6}, {{CLAMP, 0xc, 2 << 2}}},
      {"clamp_min_u", 0x1ce5e0, {0x7ff}, {{CLAMP, 0x3ffull << 4, 0x3ffull << 4}}},
      {"clamp_max_u", 0x1ce630, {0x401}, {{CLAMP, 0x3ffull << 14, 1ull << 14}}},
      {"clamp_min_v", 0x1ce680, {0x555}, {{CLAMP, 0x3ffull << 24, 0x155ull << 24}}},
      {"clamp_max_v", 0x1ce6e0, {0x2aa}, {{CLAMP, 0x3ffull << 34, 0x2aaull << 34}}},
      {"alpha_test", 0x1ce200, {1}, {{TEST, 1, 1}}},
      {"alpha_method", 0x1ce240, {0xd}, {{TEST, 0xe, 5 << 1}}},
      {"alpha_ref", 0x1ce290, {0x1ab}, {{TEST, 0xff0, 0xab << 4}}},
      {"alpha_fail", 0x1ce2e0, {6}, {{TEST, 0x3000, 2 << 12}}},
      {"dest_alpha_test", 0x1ce330, {1}, {{TEST, 1 << 14, 1 << 14}}},
      {"dest_alpha_mode uses bit 0 only", 0x1ce380, {2}, {{TEST, 1 << 15, 0}}},
      {"depth_test NEVER leaves ZTE", 0x1ce1b0, {0}, {{TEST, 3 << 17, 0}}},
      {"depth_test GREATER", 0x1ce1b0, {7}, {{TEST, 3 << 17, 3 << 17}}},
      {"depth_write 2 enables writes", 0x1cdfc0, {2}, {{ZBUF, 1ull << 32, 0}}},
      {"depth_write 0 masks writes", 0x1cdfc0, {0}, {{ZBUF, 1ull << 32, 1ull << 32}}},
      {"blend cuts each value", 0x1ce4a0, {0x15, 0x1a, 3, 1, 0x155},
       {{ALPHA, ALPHA_MASK, 0x79 | 0x55ull << 32}}},
      {"blend preset 0: replace", SET_BLEND_PRESET, {0},
       {{ALPHA, ALPHA_MASK, blend_value(0, 2, 2, 2, 128)}}},
      {"blend preset 1: alpha blending", SET_BLEND_PRESET, {1},
       {{ALPHA, ALPHA_MASK, blend_value(0, 1, 0, 1, 0)}}},
      {"blend preset 2: additive", SET_BLEND_PRESET, {2},
       {{ALPHA, ALPHA_MASK, blend_value(0, 2, 2, 1, 128)}}},
      {"blend preset 3: subtractive", SET_BLEND_PRESET, {3},
       {{ALPHA, ALPHA_MASK, blend_value(1, 0, 2, 2, 128)}}},
      {"blend preset 4: darken", SET_BLEND_PRESET, {4},
       {{ALPHA, ALPHA_MASK, blend_value(1, 2, 0, 2, 0)}}},
      {"blend preset 5 changes nothing", SET_BLEND_PRESET, {5}, {}},
      {"blend preset -1 changes nothing", SET_BLEND_PRESET, {0xffffffff}, {}},
      // The second argument lands in SCAY0, the third in SCAX1; the whole value is written.
      {"scissor", 0x1ce790, {0x945, 0x89a, 3, 1}, {{SCISSOR, ~0ull, 0x0001009a00030145ull}}},
      {"dither", 0x1ceae0, {1}, {{DTHE, 1, 1}}},
      {"xy_offset", 0x1ce820, {0xffffffff, 0xffffffff},
       {{XYOFFSET, 0xffff | 0xffffull << 32, 0xfff0 | 0xfff0ull << 32}}},
      {"prim_type: type in PRIM, FST in both", 0x1cea30, {0x15, 0x1a},
       {{PRIM, 7 | 1 << 8, 5}, {PRMODE, 1 << 8, 0}}},
      {"prim_type with FST", 0x1cea30, {2, 1}, {{PRIM, 7 | 1 << 8, 2 | 1 << 8}, {PRMODE, 1 << 8, 1 << 8}}},
      {"gouraud", 0x1ce870, {1}, attribute(3, 1)},
      {"texture_enable uses bit 0 only", 0x1ce730, {2}, attribute(4, 0)},
      {"fog_enable", 0x1ce910, {1}, attribute(5, 1)},
      {"blend_enable", 0x1ce970, {1}, attribute(6, 1)},
      {"antialias", 0x1ce9d0, {1}, attribute(7, 1)},
      {"frame_mask", 0x1ce010, {0x12345678}, {{FRAME, 0xffffffffull << 32, 0x12345678ull << 32}}},
      {"alpha_correction", 0x1ceaa0, {3}, {{FBA, 1, 1}}},
  };
  return all;
}

class RenderStateSetters : public test::GuestTest {
 protected:
  // Calls the setter at `entry` with the integer arguments.
  void invoke(u32 entry, const std::vector<u32>& args) {
    // Arguments go into consecutive registers from R_A0, so the fifth one of the blend setter is
    // passed in R_A0 + 4 and not on the stack.
    for (size_t i = 0; i < args.size(); ++i) reg_set_u32(ctx, R_A0 + int(i), args[i]);
    ps2_call(ctx, entry);
  }
  // Every register value of the records at depths 0 to 2 and the defaults.
  void fill(u32 r, u64 v) {
    // Writes the 15 values at offsets 32 to 256 only; the other half of each 16-byte slot, the 32
    // bytes before them and the words from 272 on stay as they are.
    for (u32 i = 0; i < 15; ++i) put_u64(r + 32 + 16 * i, v);
  }
  u64 value(u32 r, u32 offset) { return get_u64(r + offset); }
};

TEST_F(RenderStateSetters, EachSetterChangesOnlyItsFieldsOfTheCurrentRecord) {
  // A mix of set and clear bits, so that a stray write of ones or of zeros into a neighbouring
  // record shows.
  constexpr u64 OTHER = 0x5a5a5a5a5a5a5a5aull;
  for (const Case& k : cases()) {
    for (u64 start : {~0ull, 0ull}) {
      SCOPED_TRACE(testing::Message() << k.name << (start ? " on ones" : " on zeros"));
      // Depth 1 gives the current record a neighbour on both sides. All four areas are filled
      // again on each pass, so no case sees what the one before it wrote.
      put_u32(DEPTH, 1);
      fill(DEFAULTS, OTHER);
      fill(record(0), OTHER);
      fill(record(1), start);
      fill(record(2), OTHER);
      invoke(k.entry, k.args);
      for (u32 offset = 32; offset < 272; offset += 16) {
        u64 expected = start;
        // Builds the expectation from the starting value. For color_clamp with 2, a start of all
        // ones becomes ones with bit 0 clear, and a start of zeros stays 0.
        for (const Write& w : k.writes)
          if (w.offset == offset) expected = (expected & ~w.mask) | w.value;
        EXPECT_EQ(value(record(1), offset), expected) << "offset " << offset;
        EXPECT_EQ(value(record(0), offset), OTHER);
        EXPECT_EQ(value(record(2), offset), OTHER);
        EXPECT_EQ(value(DEFAULTS, offset), OTHER);
      }
    }
  }
}

TEST_F(RenderStateSetters, TargetsTakeTheirPagesAndWidthFromTheSurface) {
  constexpr u32 SURFACE = 0x100000;
  // A GS page is 8192 bytes, so this address is page 140. The width of 640 makes 10 units of 64
  // pixels.
  plant_surface(SURFACE, {640, 448, 0, 1, 0, -1, 0, 140 * 8192});
  put_u32(DEPTH, 2);
  // Starting from all ones shows which bits a target setter clears and which it keeps.
  put_u64(record(2) + FRAME, 0xffffffffffffffffull);
  put_u64(record(2) + ZBUF, 0xffffffffffffffffull);
  invoke(SET_COLOR_TARGET, {SURFACE});
  // FBP 140 and FBW 10; PSM and FBMSK stay.
  EXPECT_EQ(value(record(2), FRAME), 0xffffffffffc0fe00ull | 140 | 10 << 16);
  // Besides the register fields, the record keeps the Surface's guest address: the colour target
  // at 272, the depth target at 276.
  EXPECT_EQ(get_u32(record(2) + 272), SURFACE);
  invoke(SET_DEPTH_TARGET, {SURFACE});
  EXPECT_EQ(value(record(2), ZBUF), 0xfffffffffffffe00ull | 140);  // PSM and ZMSK stay
  EXPECT_EQ(get_u32(record(2) + 276), SURFACE);

  // Fields cut: a page above 511 and a width of 64 units wrap.
  put_u32(SURFACE + 60, 0x400000 + 3 * 8192);
  // The page is now 512 + 3, which nine bits cut to 3, and 65 units cut to six bits give 1. The
  // buffer width planted earlier still holds 10, so the expected 1 can only come from this width.
  put_u16(SURFACE + 8, 64 * 65);
  // From zero, an uncut page would show up in bit 9 and an uncut width in bit 22.
  put_u64(record(2) + FRAME, 0);
  invoke(SET_COLOR_TARGET, {SURFACE});
  EXPECT_EQ(value(record(2), FRAME), 3u | 1u << 16);
}

}  // namespace render_state_setters_test
