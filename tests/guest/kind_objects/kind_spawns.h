// Kind objects made for the tests of their creators (the large object's spawn, the attachers'
// volleys and rain, the firing states): the pool's slots freed and the kind-0 class's table of
// operations (and the base class's words nobody planted) with quiet stand-ins, its initialiser
// keeping what the creation handed on (these tests are of the creators: the kind objects fly on
// the game's tables, bound by slot, in play_test.cpp). A definition of kind 0 (its word +36) makes a kind-0 object in a slot's block;
// a test reads back each object made and its arguments.
#pragma once
#include <vector>

#include "guest/kind_objects/kind_objects.h"
#include "runtime/core/call_overrides.h"
#include "tests/support/guest_fixture.h"

namespace kind_spawn_test {

constexpr u32 FN_KIND0 = 0x0fd000, KIND0_SLOTS = 32;

// One kind object made: the object, the creation's integer arguments in order (owner, placement,
// target, definition, aux, the two signed words, the extra record), its floats (scale, speed,
// range and the three extra floats) and the placement matrix as it was then.
struct KindSpawn {
  u32 object;
  u32 a[8];
  f32 f[6];
  test::Mat4 matrix;
  test::Vec4 at() const { return matrix[3]; }
};

class KindSpawns {
 public:
  // Frees every slot and plants the kind-0 table; the objects made from now on are recorded.
  void plant(GuestContext& c) {
    using namespace guest;
    kslot_pool_reset(c);
    made.clear();
    for (u32 s = 0; s < KIND0_SLOTS; ++s) {
      mem_store32(KOB0_VTABLE_ADDRESS + 4 * s, FN_KIND0 + 4 * s);
      guest_function_override(FN_KIND0 + 4 * s, [](GuestContext&) {});
      // The base class's table, which the object holds while its constructor hangs its helpers
      // (their bindings push their matrix through it): quiet stand-ins where nothing is planted.
      if (mem_load32(KOB_VTABLE_ADDRESS + 4 * s) == 0) {
        mem_store32(KOB_VTABLE_ADDRESS + 4 * s, FN_KIND0 + 0x100 + 4 * s);
        guest_function_override(FN_KIND0 + 0x100 + 4 * s, [](GuestContext&) {});
      }
    }
    guest_function_override(FN_KIND0 + KOB_SLOT_INIT, [this](GuestContext& g) {
      KindSpawn k{};
      k.object = reg_u32(g, R_A0);
      for (u32 i = 0; i < 7; ++i) k.a[i] = reg_u32(g, R_A1 + i);
      k.a[7] = mem_load32(reg_u32(g, R_SP));  // the extra record, past the registers
      for (u32 i = 0; i < 6; ++i) k.f[i] = g.fpr[12 + i].f;
      for (u32 r = 0; r < 4; ++r)
        for (u32 col = 0; col < 4; ++col) k.matrix[r][col] = mem_loadf(k.a[1] + 16 * r + 4 * col);
      made.push_back(k);
    });
  }

  std::vector<KindSpawn> made;
};

}  // namespace kind_spawn_test
