// The matrix-blend (skinning) microprogram of VU1: the vertex record it reads, the matrix rows
// a record names, the output group it writes, and its subroutines with the weights each gives
// the matrices. The code is in the translated pages (and the pages that continue them); this is
// what a caller puts into VU1 data memory and gets back.
#pragma once
#include <array>

#include "runtime/core/types.h"

// Four quadwords per vertex, read through vi1.
struct BlendVertexRecord {
  s32 position[3];  // q0.xyz: made float by ITOF0
  u32 word;         // q0.w: copied bit for bit into the output's o1.w
  s32 q1[4];        // 12-bit fixed point (ITOF12): x, y passed to o1; z weight w0; w weight w1
  s32 normal[3];    // q2.xyz: made float by ITOF0
  s32 weight2;      // q2.w: 12-bit fixed point, base weight of the third matrix (four matrices)
  u32 bases[4];     // q3: matrix base addresses, low 16 bits used
};
static_assert(sizeof(BlendVertexRecord) == 64);

// A matrix named by base address a: x, y, z and translation rows at a + 40 to a + 43. A point p
// becomes row_x * p.x + row_y * p.y + row_z * p.z + translation in all four lanes.
constexpr u32 BLEND_MATRIX_ROW_X = 40;
constexpr u32 BLEND_MATRIX_ROW_TRANSLATION = 43;

// Three quadwords per vertex, written through vi3.
struct BlendVertexOut {
  f32 position[4];  // o0: the blended (or, with one matrix, the transformed) position
  f32 q1[3];        // o1.xyz: q1.xyz / 4096
  u32 word;         // o1.w: q0.w unchanged
  f32 normal[4];    // o2: the normal rotated by the first matrix
};
static_assert(sizeof(BlendVertexOut) == 48);

// How a routine weights its matrices. w0 = q1.z / 4096, w1 = q1.w / 4096, w2 = q2.w / 4096;
// c2 and c1 are the caller's coefficients in vf10.z and vf10.w.
enum class BlendWeighting : u8 {
  four_split,   // w0, w1, w2 + c1 r, c2 r with r = 1 - w0 - w1 - w2
  three,        // w0, w1, 1 - w0 - w1
  three_split,  // w0, w1 + c1 r, c2 r with r = 1 - w0 - w1
  two,          // w0, 1 - w0
  two_split,    // w0 + c1 (1 - w0), c2 (1 - w0)
  one,          // the transformed position itself
  not_shown,    // the routine's body lies outside pages 3 to 6
};

struct BlendRoutine {
  u16 entry;         // called with BAL vi15 at this instruction index
  u8 count_reg;      // the vi register that holds the vertex count
  u8 matrices;       // matrices per vertex, named by q3.x, q3.y, q3.z, q3.w in that order
  BlendWeighting weighting;
  u16 zero_count_target;  // where a count of 0 branches from the entry (the return, or beyond)
};

inline constexpr BlendRoutine BLEND_ROUTINES[] = {
    {182, 11, 4, BlendWeighting::four_split, 223}, {225, 9, 3, BlendWeighting::three, 276},
    {278, 7, 3, BlendWeighting::three_split, 330}, {332, 7, 2, BlendWeighting::two, 371},
    {373, 7, 2, BlendWeighting::two_split, 413},   {415, 7, 1, BlendWeighting::one, 443},
    {445, 10, 0, BlendWeighting::not_shown, 482},
};

// The weight of each matrix (first to fourth) that a routine gives one record.
inline std::array<double, 4> blend_weights(BlendWeighting how, const BlendVertexRecord& r,
                                           double c2, double c1) {
  const double w0 = r.q1[2] / 4096.0, w1 = r.q1[3] / 4096.0, w2 = r.weight2 / 4096.0;
  switch (how) {
    case BlendWeighting::four_split: {
      const double rest = 1 - w0 - w1 - w2;
      return {w0, w1, w2 + c1 * rest, c2 * rest};
    }
    case BlendWeighting::three:
      return {w0, w1, 1 - w0 - w1, 0};
    case BlendWeighting::three_split: {
      const double rest = 1 - w0 - w1;
      return {w0, w1 + c1 * rest, c2 * rest, 0};
    }
    case BlendWeighting::two:
      return {w0, 1 - w0, 0, 0};
    case BlendWeighting::two_split:
      return {w0 + c1 * (1 - w0), c2 * (1 - w0), 0, 0};
    case BlendWeighting::one:
      return {1, 0, 0, 0};
    case BlendWeighting::not_shown:
      break;
  }
  return {0, 0, 0, 0};
}
