// The pools, the release of chains and node lists, the texture slots, the per-frame reset, the
// behaviour table and the particle tests.
#include <string>

#include "guest/system/system.h"
#include "runtime/core/owned_memory.h"
#include "runtime/host/diag.h"
#include "tests/guest/particles/particles_fixture.h"

namespace pt_test {
namespace particle_system_test {

using namespace guest;

constexpr u32 POOL_TAKE = 0x1fe720, POOL_HAS = 0x1fe740, MODEL_TAKE = 0x1fe780,
              RELEASE = 0x1fe7a0, SLOT_ADDR = 0x1fde70, FRAME_RESET = 0x1fe870,
              BLOCK_RESET = 0x204590, LOOKUP = 0x1fdad0;

using ParticleSystem = ParticlesTest;

TEST_F(ParticleSystem, PoolsHandOutTheirHeadAndCountWhatIsLeft) {
  free_nodes(2);
  EXPECT_EQ(call(POOL_HAS, 2), 1u);
  EXPECT_EQ(call(POOL_HAS, 3), 0u);
  EXPECT_EQ(call(POOL_TAKE), node(0));
  EXPECT_EQ(get_u32(node(0) + PT_NEXT), node(1));  // the link is not cleared
  EXPECT_EQ(call(POOL_TAKE), node(1));
  EXPECT_EQ(call(POOL_TAKE), 0u);
  EXPECT_EQ(get_u32(PS_FREE_PARTICLES), 0u);
  EXPECT_EQ(call(POOL_HAS, 0), 1u);
  EXPECT_EQ(call(POOL_HAS, -3), 1u);
  EXPECT_EQ(call(POOL_HAS, 1), 0u);

  put_u32(PS_FREE_MODEL_PARTICLES, MODEL_POOL);
  put_u32(MODEL_POOL + PT_NEXT, MODEL_POOL + MODEL_PARTICLE_BYTES);
  EXPECT_EQ(call(MODEL_TAKE), MODEL_POOL);
  EXPECT_EQ(get_u32(PS_FREE_MODEL_PARTICLES), MODEL_POOL + MODEL_PARTICLE_BYTES);
}

TEST_F(ParticleSystem, ReleaseGivesBackChainsAndNodeLists) {
  const u32 p = particle(0), n1 = node(10), n2 = node(11), old_head = node(20);
  struct Case {
    u32 kind;
    std::vector<u32> free_list;  // from the head
  };
  const Case cases[] = {
      {0, {p, old_head}},
      {PK_CHAIN_B, {n2, n1, p, old_head}},
      {PK_CHAIN, {n2, n1, p, old_head}},
      {PK_NODES, {n2, n1, p, old_head}},
      // A main-pool record under a model emitter: back to the main pool, no chain walked.
      {PK_MODEL, {p, old_head}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kind);
    put_u32(PS_FREE_PARTICLES, old_head);
    put_u32(old_head + PT_NEXT, 0);
    put_u32(PS_FREE_MODEL_PARTICLES, 0x1234);
    put_u32(p + PT_CHAIN_FIRST, n1);
    put_u32(p + PT_CHAIN_COUNT, 2);
    put_u32(p + PT_NODE_COUNT, k.kind == PK_NODES ? 2 : 0);
    put_u32(n1 + PN_NEXT, k.kind == PK_NODES ? 0 : n2);
    put_u32(n1 + PT_NEXT, k.kind == PK_NODES ? n2 : 0);
    call<void>(RELEASE, p, k.kind);
    EXPECT_EQ(get_u32(PS_FREE_MODEL_PARTICLES), 0x1234u);
    std::vector<u32> got;
    for (u32 q = get_u32(PS_FREE_PARTICLES); q != 0 && got.size() < 8; q = get_u32(q + PT_NEXT))
      got.push_back(q);
    EXPECT_EQ(got, k.free_list);
  }
  // A record of the model pool goes back to the model list whatever the emitter's kind, its
  // chain words unread.
  for (u32 kind : {0u, PK_CHAIN, PK_MODEL, PK_NODES}) {
    SCOPED_TRACE(kind);
    const u32 m = model_particle(3);
    put_u32(PS_FREE_PARTICLES, old_head);
    put_u32(PS_FREE_MODEL_PARTICLES, 0x1234);
    put_u32(m + PT_CHAIN_FIRST, n1);
    put_u32(m + PT_CHAIN_COUNT, 2);
    put_u32(m + PT_NODE_COUNT, 2);
    call<void>(RELEASE, m, kind);
    EXPECT_EQ(get_u32(PS_FREE_MODEL_PARTICLES), m);
    EXPECT_EQ(get_u32(m + PT_NEXT), 0x1234u);
    EXPECT_EQ(get_u32(PS_FREE_PARTICLES), old_head);
  }
  // A chain whose first node is 0 gives back only the particle; a node count past the end of the
  // list stops there instead of pushing address 0.
  for (u32 kind : {PK_CHAIN, PK_NODES}) {
    SCOPED_TRACE(kind);
    put_u32(PS_FREE_PARTICLES, old_head);
    put_u32(p + PT_CHAIN_FIRST, kind == PK_CHAIN ? 0 : n1);
    put_u32(p + PT_CHAIN_COUNT, 3);
    put_u32(p + PT_NODE_COUNT, 3);
    put_u32(n1 + PT_NEXT, 0);
    call<void>(RELEASE, p, kind);
    const u32 head = get_u32(PS_FREE_PARTICLES);
    EXPECT_EQ(head, kind == PK_CHAIN ? p : n1);
    EXPECT_NE(get_u32(PS_FREE_PARTICLES), 0u);
  }
}

// An atlas holds the slots from its +16 to the end of its effect data's bytes (a pack resource's
// here: 3 slots). A slot index outside them, by itself or with the second surface's offset, and
// any slot without effect data, is the run-time's empty slot (16 bytes of 0, written afresh),
// with one line: nothing past the resource, before the atlas or at the page at address 0 is
// read as a slot.
TEST_F(ParticleSystem, ASlotOutsideItsAtlasIsTheEmptySlot) {
  constexpr u32 DATA = 0x720000, ATLAS = DATA + 0x40, BYTES = 0x40 + 16 + 3 * 16;
  const struct {
    const char* what;
    bool data;
    s32 offset, slot;
    bool held;
  } cases[] = {{"the first slot", true, 0, 0, true},
               {"the last slot", true, 0, 2, true},
               {"the last slot, by the second surface's offset", true, 2, 0, true},
               {"one past the last", true, 0, 3, false},
               {"one past the last, by the offset", true, 2, 1, false},
               {"a slot below 0", true, 0, -1, false},
               {"the offset below 0", true, -4, 2, false},
               {"far past", true, 0, 0x10000000, false},
               {"no effect data", false, 0, 0, false}};
  put_u32(DATA + ED_ATLAS, ATLAS);
  ASSERT_TRUE(res_bytes_note(3, DATA, BYTES));
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    host::diag_limits_reset();
    put_u32(PS_EFFECT_DATA, k.data ? DATA : 0);
    put_u32(PS_SLOT_INDEX_OFFSET, u32(k.offset));
    put_u32(owned::PARTICLE_NO_SLOT + 8, 0x3f800000);  // a slot read before holds values
    testing::internal::CaptureStderr();
    const u32 at = call(SLOT_ADDR, u32(k.slot));
    const std::string lines = testing::internal::GetCapturedStderr();
    if (k.held) {
      EXPECT_EQ(at, ATLAS + 16 + 16 * u32(k.slot + k.offset));
      EXPECT_EQ(lines, "");
    } else {
      EXPECT_EQ(at, owned::PARTICLE_NO_SLOT);
      for (u32 w = 0; w < 16; w += 4) EXPECT_EQ(get_u32(at + w), 0u) << w;
      EXPECT_NE(lines.find("[effects] texture slot"), std::string::npos) << lines;
    }
  }
}

TEST_F(ParticleSystem, SlotsAndTheFrameReset) {
  constexpr u32 DATA = 0x720000, ATLAS = 0x721000;
  put_u32(PS_EFFECT_DATA, DATA);
  put_u32(DATA + ED_ATLAS, ATLAS);
  EXPECT_EQ(call(SLOT_ADDR, 0), ATLAS + 16);
  put_u32(PS_SLOT_INDEX_OFFSET, 5);
  EXPECT_EQ(call(SLOT_ADDR, 2), ATLAS + 16 + 16 * 7);

  put_u32(PS_BILLBOARD_COUNT0, 7);
  put_u32(PS_BILLBOARD_COUNT1, 8);
  for (u32 k = 0; k < 3; ++k) {
    const u32 b = fx_render_block(k);
    for (u32 a : {FRB_SLOTS_USED, FRB_KEYS + 28, FRB_LISTS + FRB_LIST_BYTES * 7,
                  FRB_PAGE_FLAGS_A + 60, FRB_PAGE_FLAGS_B + 4, FRB_PAGE_COUNT_A,
                  FRB_PAGE_COUNT_B})
      put_u32(b + a, 0x01010101);
    put_u32(b + FRB_LISTS + 4, 0xabc);  // an emitter pointer stays
  }
  call<void>(FRAME_RESET);
  EXPECT_EQ(get_u32(PS_BILLBOARD_COUNT0), 0u);
  EXPECT_EQ(get_u32(PS_BILLBOARD_COUNT1), 0u);
  for (u32 k = 0; k < 3; ++k) {
    const u32 b = fx_render_block(k);
    for (u32 a : {FRB_SLOTS_USED, FRB_KEYS + 28, FRB_LISTS + FRB_LIST_BYTES * 7,
                  FRB_PAGE_FLAGS_A + 60, FRB_PAGE_FLAGS_B + 4, FRB_PAGE_COUNT_A,
                  FRB_PAGE_COUNT_B})
      EXPECT_EQ(get_u32(b + a), 0u) << k << " +" << a;
    EXPECT_EQ(get_u32(b + FRB_LISTS + 4), 0xabcu);
  }
  put_u32(fx_render_block(1), 3);
  call<void>(BLOCK_RESET, fx_render_block(1));
  EXPECT_EQ(get_u32(fx_render_block(1)), 0u);
}

TEST_F(ParticleSystem, TheLookupKnowsTheTableAndNothingElse) {
  const std::pair<u64, u32> cases[] = {
      {1000, 0x1f43b0}, {1013, 0x1fd200}, {2016, 0x1fda30}, {2018, 0x1fa7d0}, {2019, 0x1fab20},
      {3003, 0x1fda40}, {2017, 0},        {3004, 0},        {999, 0},         {0, 0},
      {0x1000003e8ull, 0},  // the whole register is compared
  };
  for (const auto& [id, entry] : cases) EXPECT_EQ(call(LOOKUP, id), entry) << id;
}

TEST_F(ParticleSystem, ParticleTestsDecideWhoDies) {
  const u32 p = particle(0);
  struct Case {
    u32 test;
    f32 limit, age, lifetime, alpha, size;
    u32 dies;
  };
  const f32 nan = f32_from_bits(0x7fc00000);
  const Case cases[] = {
      {0x1fda60, 2, 2, 2, 0, 0, 0},     {0x1fda60, 2, 2.5f, 3, 0, 0, 1},
      {0x1fda60, 2, 1.5f, 1, 0, 0, 1},  {0x1fda60, 2, nan, 3, 0, 0, 1},
      {0x1fda90, 0.5f, 0, 0, 0.4f, 0, 1}, {0x1fda40, 0.5f, 0, 0, 0.4f, 0, 1},
      {0x1fda90, 0, 0, 0, 0, 0, 0},     {0x1fda90, 0.5f, 0, 0, nan, 0, 0},
      {0x1fdab0, 1, 0, 0, 0, 0.5f, 1},  {0x1fdab0, 1, 0, 0, 0, 1, 0},
      {0x1fda30, 1, 0, 0, 0, 0, 0},  // behaviour 2016: nothing
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.test << std::dec << " " << k.age);
    put_f32(REC + 8, k.limit);
    put_floats(p + PT_AGE, {k.age, k.lifetime});
    put_f32(p + PT_ALPHA, k.alpha);
    put_f32(p + PT_SIZE, k.size);
    EXPECT_EQ(call(k.test, EMITTER, REC, p), k.dies);
  }
}

}  // namespace particle_system_test
}  // namespace pt_test
