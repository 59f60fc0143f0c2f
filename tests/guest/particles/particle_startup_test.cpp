// Start-up of the particle system over an effect data image: pools and buffers, relocation,
// behaviour functions, draw resources, surfaces, colliders and the upload template; unknown
// behaviour ids; and images that do not fit their memory or would be relocated twice.
#include <string>

#include "guest/display/display.h"
#include "guest/draw_methods/draw_items.h"
#include "guest/effects/effects.h"
#include "guest/particles/behaviours.h"
#include "guest/system/system.h"
#include "tests/support/guest_fixture.h"

namespace pt_test {
namespace particle_startup_test {

using namespace guest;

constexpr u32 INIT = 0x1fe160, TEMPLATE_INIT = 0x1fde90;
constexpr u32 IMAGE = 0x580000, ARENA = 0x1000000, ARENA_FREE = 0x570000;
// Offsets inside the image.
constexpr u32 TABLE = 0x40, DEF1 = 0x80, DEF2 = 0xe0, EDEF1 = 0x140, EDEF2 = 0x160,
              REC_SPAWN = 0x200, REC_CURVES = 0x210, REC_TEST = 0x220, REC_NOTHING = 0x230,
              PARAMS = 0x240, RESOURCES = 0x300, RESOURCE = 0x320, ATLAS = 0x400,
              SURFACE_A = 0x500, SURFACE_B = 0x580;

class ParticleStartup : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    reg_set_u32(ctx, R_SP, 0x7f0000);
    put_u32(ARENA_FREE, 0x400000);
    heap_set_arena(ctx, ARENA, ARENA_FREE);
    put_u32(PS_BILLBOARD_CAPACITY1, 10);
    // Two effects: the first with emitters in slots 0 and 3, the second with none.
    put_words(IMAGE + ED_EFFECT_COUNT, {2, ATLAS, 1, RESOURCES, TABLE});
    put_words(IMAGE + TABLE, {7, DEF1, 8, DEF2});
    put_words(IMAGE + DEF1, {EDEF1, 0, 0, EDEF2, 0, 0, 0, 0});
    put_words(IMAGE + EDEF1, {REC_SPAWN, REC_CURVES, 0, REC_TEST, PARAMS});
    put_words(IMAGE + EDEF2, {REC_SPAWN, 0, REC_NOTHING, REC_TEST, PARAMS});
    for (auto [rec, id] : {std::pair<u32, u16>{REC_SPAWN, 1000}, {REC_CURVES, 2003},
                           {REC_TEST, 3000}, {REC_NOTHING, 2016}})
      put_u16(IMAGE + rec, id);
    put_words(IMAGE + RESOURCES, {0xabc, RESOURCE});
    put_u32(IMAGE + RESOURCE + 4, 11);  // a resource of no parts or textures
    put_words(IMAGE + ATLAS, {0, SURFACE_A, SURFACE_B, 40});
    for (u32 s : {SURFACE_A, SURFACE_B}) {
      put_u16(IMAGE + s + 8, 64);
      put_u16(IMAGE + s + 10, 32);
    }
    put_u32(UPLOAD_TEMPLATE + 32, 0x12345678);  // the BITBLTBUF value stays the upload's
    for (u32 i = 0; i < FX_COLLIDER_COUNT; ++i) put_u32(FX_COLLIDERS + FX_COLLIDER_BYTES * i, 0);
  }
  u32 init(s32 count = 5, u32 use_default = 0) { return call(INIT, IMAGE, count, use_default); }
  // Nothing of the image relocated: the first table entry and the atlas keep their offsets.
  void expect_unrelocated() {
    EXPECT_EQ(get_u32(IMAGE + TABLE + 4), DEF1);
    EXPECT_EQ(get_u32(IMAGE + ED_ATLAS), ATLAS);
    EXPECT_EQ(get_u32(PS_EFFECT_DATA), 0u);
    EXPECT_EQ(get_u32(FX_COLLIDERS), 0u);  // colliders not freed
  }
};

TEST_F(ParticleStartup, BuildsPoolsAndRelocatesTheImage) {
  put_u32(PS_EFFECT_DATA, 0x1234);
  ASSERT_EQ(init(), 1u);
  EXPECT_EQ(get_u32(PS_PARTICLE_COUNT), 5u);
  EXPECT_EQ(get_u32(PS_POOL_BYTES), 640u);
  EXPECT_EQ(get_u8(PS_BLEND_FLAG), 1u);
  // Buffers in allocation order: list 0 (5 x 32 rounded to 64), sort and list 1 (10 x 32), pool.
  const u32 list0 = get_u32(PS_BILLBOARD_LIST0);
  EXPECT_EQ(get_u32(PS_BILLBOARD_SORT), list0 + 192);
  EXPECT_EQ(get_u32(PS_BILLBOARD_LIST1), list0 + 192 + 320);
  const u32 pool = get_u32(PS_POOL_BASE);
  EXPECT_EQ(pool % 128, 0u);
  EXPECT_GE(pool, list0 + 192 + 640);
  EXPECT_EQ(get_u32(PS_FREE_PARTICLES), pool);
  for (u32 i = 0; i < 5; ++i)
    EXPECT_EQ(get_u32(pool + 128 * i + PT_NEXT), i < 4 ? pool + 128 * (i + 1) : 0u);
  EXPECT_EQ(get_u32(PS_FREE_MODEL_PARTICLES), MODEL_POOL);
  EXPECT_EQ(get_u32(MODEL_POOL + PT_NEXT), MODEL_POOL + 320);
  EXPECT_EQ(get_u32(0x4e4980 + PT_NEXT), 0u);

  EXPECT_EQ(get_u32(PS_EFFECT_DATA), IMAGE);
  EXPECT_EQ(get_u32(IMAGE + TABLE + 4), IMAGE + DEF1);
  EXPECT_EQ(get_u32(IMAGE + TABLE + 12), IMAGE + DEF2);
  EXPECT_EQ(get_u32(IMAGE + DEF1), IMAGE + EDEF1);
  EXPECT_EQ(get_u32(IMAGE + DEF1 + 4), 0u);
  EXPECT_EQ(get_u32(IMAGE + DEF1 + 12), IMAGE + EDEF2);
  for (u32 i = 0; i < 8; ++i) EXPECT_EQ(get_u32(IMAGE + DEF2 + 4 * i), 0u);
  EXPECT_EQ(get_u32(IMAGE + EDEF1 + EMD_B), IMAGE + REC_CURVES);
  EXPECT_EQ(get_u32(IMAGE + EDEF1 + EMD_C), 0u);
  EXPECT_EQ(get_u32(IMAGE + EDEF2 + EMD_B), 0u);
  EXPECT_EQ(get_u32(IMAGE + EDEF2 + EMD_PARAMS), IMAGE + PARAMS);
  EXPECT_EQ(get_u32(IMAGE + EDEF2 + EMD_D), IMAGE + REC_TEST);
  for (auto [rec, fn] : {std::pair<u32, u32>{REC_SPAWN, 0x1f43b0}, {REC_CURVES, 0x1fa8e0},
                         {REC_TEST, 0x1fda60}, {REC_NOTHING, 0x1fda30}})
    EXPECT_EQ(get_u32(IMAGE + rec + BR_FUNCTION), fn) << rec;
  EXPECT_EQ(get_u32(DRAW_RESOURCE_TABLE), 0xabcu);
  EXPECT_EQ(get_u32(DRAW_RESOURCE_TABLE + 4), IMAGE + RESOURCE);
  EXPECT_EQ(get_u8(IMAGE + RESOURCE + DRES_PREPARED), 1u) << "prepared";
  EXPECT_EQ(get_u32(IMAGE + RESOURCES + 4), RESOURCE);  // the image's table keeps offsets
  EXPECT_EQ(get_u32(IMAGE + ED_ATLAS), IMAGE + ATLAS);
  EXPECT_EQ(get_u32(IMAGE + ATLAS + FTA_SURFACE_A), IMAGE + SURFACE_A);
  EXPECT_EQ(get_u32(IMAGE + ATLAS + FTA_SURFACE_B), IMAGE + SURFACE_B);
  for (u32 s : {SURFACE_A, SURFACE_B})
    EXPECT_EQ(get_u32(IMAGE + s + SURFACE_PALETTE_GS_ADDR), SURFACE_NOT_RESIDENT);  // laid out
  for (u32 i = 0; i < FX_COLLIDER_COUNT; ++i)
    EXPECT_EQ(s32(get_u32(FX_COLLIDERS + FX_COLLIDER_BYTES * i)), COL_FREE);
  EXPECT_EQ(get_u32(UPLOAD_TEMPLATE + 12), 0x50000003u);
  EXPECT_EQ(get_u32(UPLOAD_TEMPLATE + 32), 0x12345678u);
}

// A draw resource the run-time did not prepare holds offsets where the draws walk pointers: one
// whose file says it is prepared already, and one the check refuses (its part table outside
// memory), which once kept its place. Its place in the table names no resource (one line),
// nothing of it is written, and the start-up goes on.
TEST_F(ParticleStartup, ADrawResourceTheRunTimeDidNotPrepareIsLeftOut) {
  struct Case {
    const char* what;
    u8 flag;
    u32 parts, table;
    const char* line;
  };
  const Case cases[] = {
      {"its file says it is prepared", 1, 0x7fffffff, 0,
       "[draw] resource 00580320 refused: its file says it is prepared\n"},
      {"its part table outside memory", 0, 1, 0x10000000,
       "[draw] resource 00580320 refused: bad part table\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    if (&k != cases) {
      TearDown();  // a fresh machine with the image as planted
      SetUp();
    }
    put_u8(IMAGE + RESOURCE + DRES_PREPARED, k.flag);
    put_u32(IMAGE + RESOURCE + DRES_PART_COUNT, k.parts);
    put_u32(IMAGE + RESOURCE + DRES_PARTS, k.table);
    testing::internal::CaptureStderr();
    ASSERT_EQ(init(), 1u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), k.line);
    EXPECT_EQ(get_u32(DRAW_RESOURCE_TABLE), 0xabcu);
    EXPECT_EQ(get_u32(DRAW_RESOURCE_TABLE + 4), 0u);
    EXPECT_EQ(get_u8(IMAGE + RESOURCE + DRES_PREPARED), k.flag) << "nothing of it written";
    EXPECT_EQ(get_u32(IMAGE + RESOURCE + DRES_PART_COUNT), k.parts);
    EXPECT_EQ(get_u32(IMAGE + RESOURCE + DRES_PARTS), k.table);
    EXPECT_EQ(get_u32(IMAGE + ED_ATLAS), IMAGE + ATLAS) << "the rest set up";
  }
}

// Two places of the table naming one draw resource: the first prepares it, the second holds the
// resource the run-time prepared (its byte +12 set by that preparation, not by its file).
TEST_F(ParticleStartup, TwoPlacesNamingOneDrawResourceBothHoldIt) {
  put_words(IMAGE + ED_RESOURCE_COUNT, {2, RESOURCES});
  put_words(IMAGE + RESOURCES, {0xabc, RESOURCE, 0xdef, RESOURCE});
  put_u32(IMAGE + RESOURCE + DRES_PART_COUNT, 1);
  put_u32(IMAGE + RESOURCE + DRES_PARTS, 0x50);  // one part without elements, in the resource
  put_u32(IMAGE + RESOURCE + 0x50, 0x60);
  testing::internal::CaptureStderr();
  ASSERT_EQ(init(), 1u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  for (u32 i = 0; i < 2; ++i) {
    EXPECT_EQ(get_u32(DRAW_RESOURCE_TABLE + 8 * i), i == 0 ? 0xabcu : 0xdefu);
    EXPECT_EQ(get_u32(DRAW_RESOURCE_TABLE + 8 * i + 4), IMAGE + RESOURCE) << i;
  }
  EXPECT_EQ(get_u32(IMAGE + RESOURCE + DRES_PARTS), IMAGE + RESOURCE + 0x50) << "relocated once";
  EXPECT_EQ(get_u32(IMAGE + RESOURCE + 0x50), IMAGE + RESOURCE + 0x60);
}

// A draw resource laid over the second effect's definition: its preparation sets its byte +12,
// the definition's fourth slot, which the effect's binding would then follow as an emitter
// definition of offset 1, never relocated. The image is refused once its resources are prepared:
// the effects are not started and the draw resource table names nothing.
TEST_F(ParticleStartup, ADrawResourceOverTheEffectsRefusesTheImage) {
  put_words(IMAGE + RESOURCES, {0xabc, DEF2});
  testing::internal::CaptureStderr();
  EXPECT_EQ(init(), 0u);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "[effects] effect data at 0x00580000 refused: a draw resource or surface lies "
                "over its effects"),
            std::string::npos);
  EXPECT_EQ(get_u8(IMAGE + DEF2 + DRES_PREPARED), 1u) << "the resource was prepared";
  EXPECT_EQ(get_u32(PS_EFFECT_DATA), 0u);
  EXPECT_EQ(get_u32(DRAW_RESOURCE_TABLE), 0u);
  EXPECT_EQ(get_u32(DRAW_RESOURCE_TABLE + 4), 0u);
  // The same resource where it lies apart from them is prepared and held, as before.
  TearDown();
  SetUp();
  ASSERT_EQ(init(), 1u);
  EXPECT_EQ(get_u32(DRAW_RESOURCE_TABLE + 4), IMAGE + RESOURCE);
  EXPECT_EQ(get_u32(PS_EFFECT_DATA), IMAGE);
}

TEST_F(ParticleStartup, UploadTemplateIsTheHeadOfOnePageUpload) {
  for (u32 i = 0; i < 128; i += 4) put_u32(UPLOAD_TEMPLATE + i, 0xdddddddd);
  call<void>(TEMPLATE_INIT);
  const u32 expected[32] = {0x11000000, 0, 0, 0x50000003, 0x00008002, 0x10000000, 0x0000000e, 0,
                            0xdddddddd, 0xdddddddd, 0x00000050, 0, 0x00000040, 0x00000020,
                            0x00000052, 0, 0, 0, 0, 0x50000003, 0x00000001, 0x10000000,
                            0x0000000e, 0, 0, 0, 0x00000053, 0, 0x00008200, 0x08000000, 0, 0};
  for (u32 i = 0; i < 32; ++i) EXPECT_EQ(get_u32(UPLOAD_TEMPLATE + 4 * i), expected[i]) << i;
}

TEST_F(ParticleStartup, CountsAndEmptyImages) {
  ASSERT_EQ(init(3, 1), 1u);
  EXPECT_EQ(get_u32(PS_PARTICLE_COUNT), 1024u);
  EXPECT_EQ(get_u32(PS_POOL_BYTES), 1024u * 128);

  // One record, no effects, no draw resources, no second surface.
  put_words(IMAGE + ED_EFFECT_COUNT, {0, ATLAS, 0, RESOURCES, TABLE});
  put_u32(IMAGE + ATLAS + FTA_SURFACE_A, SURFACE_A);
  put_u32(IMAGE + ATLAS + FTA_SURFACE_B, 0);
  put_u32(IMAGE + SURFACE_A + SURFACE_PALETTE_GS_ADDR, 0);
  put_u32(IMAGE + SURFACE_B + SURFACE_PALETTE_GS_ADDR, 0);
  ASSERT_EQ(init(1), 1u);
  const u32 pool = get_u32(PS_POOL_BASE);
  EXPECT_EQ(get_u32(PS_FREE_PARTICLES), pool);
  EXPECT_EQ(get_u32(pool + PT_NEXT), 0u);
  EXPECT_EQ(get_u32(IMAGE + ED_ATLAS), IMAGE + ATLAS);
  EXPECT_EQ(get_u32(IMAGE + SURFACE_A + SURFACE_PALETTE_GS_ADDR), SURFACE_NOT_RESIDENT);
  EXPECT_EQ(get_u32(IMAGE + SURFACE_B + SURFACE_PALETTE_GS_ADDR), 0u);  // laid out once
  EXPECT_EQ(get_u32(IMAGE + ATLAS + FTA_SURFACE_B), 0u);
}

// An unknown id is found before anything is relocated: nothing of the image is written.
TEST_F(ParticleStartup, UnknownBehaviourStopsTheStartUp) {
  put_u16(IMAGE + REC_TEST, 2017);
  testing::internal::CaptureStderr();
  EXPECT_EQ(init(), 0u);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("refused: unknown behaviour id (2017)"),
            std::string::npos);
  EXPECT_EQ(get_u32(IMAGE + REC_TEST + BR_FUNCTION), 0u);
  EXPECT_EQ(get_u32(IMAGE + REC_CURVES + BR_FUNCTION), 0u);
  EXPECT_EQ(get_u32(IMAGE + TABLE + 4), DEF1);
  EXPECT_EQ(get_u32(IMAGE + DEF1 + 12), EDEF2);
  EXPECT_EQ(get_u32(IMAGE + ED_ATLAS), ATLAS);
  EXPECT_EQ(get_u32(PS_EFFECT_DATA), 0u);
  EXPECT_EQ(get_u32(FX_COLLIDERS), 0u);
  EXPECT_NE(get_u32(PS_FREE_PARTICLES), 0u);  // the pools exist
}

TEST_F(ParticleStartup, ImagesThatDoNotFitAreRefusedUnrelocated) {
  struct Case {
    const char* what;
    u32 at, value;
  };
  const Case cases[] = {
      {"effect table past the end of memory", IMAGE + ED_EFFECTS, 0x7ffff000},
      {"definition past the end", IMAGE + TABLE + 4, 0x7ffff000},
      {"unaligned definition", IMAGE + TABLE + 4, DEF1 + 2},
      {"one definition for two effects", IMAGE + TABLE + 12, DEF1},
      {"one emitter definition for two slots", IMAGE + DEF1 + 12, EDEF1},
      {"parameters past the end", IMAGE + EDEF1 + EMD_PARAMS, 0x7ffff000},
      {"behaviour record writing a relocated word", IMAGE + EDEF1 + EMD_A, EDEF2 - 4},
      {"seventeen draw resources", IMAGE + ED_RESOURCE_COUNT, 17},
      {"surface past the end", IMAGE + ATLAS + FTA_SURFACE_B, 0x7ffff000},
      // Its layout would refuse it, which left it to the draws as the file gave it.
      {"surface of eight levels", IMAGE + SURFACE_A + SURFACE_LEVEL_COUNT, 8},
      {"atlas past the end", IMAGE + ED_ATLAS, 0x7ffff000},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TearDown();
    SetUp();
    put_u32(k.at, k.value);
    EXPECT_EQ(init(), 0u);
    // The words relocation would rewrite keep their offsets.
    for (auto [at, offset] : {std::pair<u32, u32>{IMAGE + TABLE + 4, DEF1}, {IMAGE + DEF1, EDEF1},
                              {IMAGE + EDEF1 + EMD_PARAMS, PARAMS}, {IMAGE + ED_ATLAS, ATLAS}})
      EXPECT_EQ(get_u32(at), at == k.at ? k.value : offset);
    EXPECT_EQ(get_u32(PS_EFFECT_DATA), 0u);
    EXPECT_EQ(get_u32(FX_COLLIDERS), 0u);
  }
}

// Each behaviour record is held to the bytes its behaviour reads of it, and an emitter's first
// record also to what the emitter's other behaviours and its renderer read of it: the image's
// bytes (a pack resource's, here) end inside such a record, 4 bytes short of those reads, and the
// image is refused unrelocated (one line); with those 4 bytes it starts. The record lies past
// everything else of the image, in the first emitter's slot the case names.
TEST_F(ParticleStartup, ABehaviourRecordShortOfItsReadsRefusesTheImage) {
  constexpr u32 RECORD = 0x700;
  const struct {
    const char* what;
    u32 field;       // the emitter definition's field that names the record
    u16 id;          // the record's behaviour
    u8 kind;         // the parameters' particle kind
    u16 second;      // the id of the emitter's second record (at REC_CURVES)
    u32 reads;       // the bytes of the record that are read
  } cases[] = {
      {"a box spawner", EMD_A, 1000, 0, 2003, 56},
      {"a spawner that reads nothing of its own", EMD_A, 1008, 0, 2003, 8},
      {"a ring spawner setting the emitter's box", EMD_A, 1011, 0, 2003, 156},
      {"an oriented box spawner", EMD_A, 1007, 0, 2003, 144},
      {"a spawner of oriented quads", EMD_A, 1000, 4, 2003, 120},
      {"a spawner of curve ribbons", EMD_A, 1008, 3, 2003, 132},
      {"a spawner whose drift reads its angles", EMD_A, 1000, 0, 2014, 80},
      {"a spinning life curve", EMD_B, 2019, 0, 2019, 100},
      {"the wind life curve", EMD_B, 2010, 0, 2010, 100},
      {"a fade", EMD_B, 2001, 0, 2001, 16},
      {"an age test", EMD_D, 3000, 0, 2003, 12},
  };
  for (const auto& k : cases) {
    for (u32 bytes : {k.reads - 4, k.reads}) {
      SCOPED_TRACE(std::string(k.what) + (bytes < k.reads ? ", short" : ", whole"));
      TearDown();
      SetUp();
      put_u32(IMAGE + EDEF1 + k.field, RECORD);
      put_u16(IMAGE + RECORD + BR_ID, k.id);
      put_u16(IMAGE + REC_CURVES + BR_ID, k.second);
      put_u8(IMAGE + PARAMS + EP_FREE_KIND, k.kind);
      ASSERT_TRUE(res_bytes_note(3, IMAGE, RECORD + bytes));
      testing::internal::CaptureStderr();
      const u32 started = init();
      const std::string lines = testing::internal::GetCapturedStderr();
      if (bytes < k.reads) {
        EXPECT_EQ(started, 0u);
        // The header alone (8 bytes) is held as every record's is.
        EXPECT_NE(lines.find(k.reads > 8 ? "refused: behaviour record short of its reads (1792)"
                                         : "refused: behaviour (1792)"),
                  std::string::npos)
            << lines;
        expect_unrelocated();
      } else {
        EXPECT_EQ(started, 1u) << lines;
        EXPECT_EQ(get_u32(IMAGE + RECORD + BR_FUNCTION), call<u32>(0x1fdad0, k.id));
      }
    }
  }
}

// What a level's release leaves of the system it started: no effect data, no draw resource in
// the table, no free particle of the main pool and no billboard list, all of them in the
// level's memory, and no emitter its frames filed in the render blocks' lists (past their
// counts, where a frame's reset leaves them). The model particles' pool lies in the program's
// data: its records are cleared and linked in order, as the start leaves them.
TEST_F(ParticleStartup, ForgottenTheSystemNamesNothingOfTheImage) {
  ASSERT_EQ(init(), 1u);
  ASSERT_EQ(get_u32(DRAW_RESOURCE_TABLE + 4), IMAGE + RESOURCE);
  for (u32 kind = 0; kind < FX_PASS_KINDS; ++kind) {
    const u32 list = fx_render_block(kind) + FRB_LISTS + FRB_LIST_BYTES * 3;
    put_words(list, {0, 0x6d75a0, 0x6d7680});  // a count reset by the frame, two emitters kept
  }
  // A level's model particles: taken out of order, written and given back.
  put_u32(MODEL_POOL + 0x54, 0x4d64c0);
  put_u32(MODEL_POOL + 5 * MODEL_PARTICLE_BYTES + 0xc, 0xbbbbbbbb);
  put_u32(PS_FREE_MODEL_PARTICLES, MODEL_POOL + 7 * MODEL_PARTICLE_BYTES);
  // The trails' re-spacing scratch as a level's last trail left it.
  put_u32(TRAIL_POINTS + 0x40, 0x3fc0023a);
  put_u32(TRAIL_LENGTHS + 4 * (TRAIL_MAX_NODES - 1), 0x3f800000);
  particle_system_forget(ctx);
  for (u32 at = TRAIL_POINTS; at < TRAIL_LENGTHS + 4 * TRAIL_MAX_NODES; at += 4)
    ASSERT_EQ(get_u32(at), 0u) << "trail scratch " << std::hex << at;
  for (u32 i = 0; i < MODEL_POOL_COUNT; ++i) {
    const u32 p = MODEL_POOL + MODEL_PARTICLE_BYTES * i;
    for (u32 w = 0; w < MODEL_PARTICLE_BYTES; w += 4) {
      const u32 linked = w == PT_NEXT && i + 1 < MODEL_POOL_COUNT ? p + MODEL_PARTICLE_BYTES : 0;
      ASSERT_EQ(get_u32(p + w), linked) << "model particle " << i << " +" << w;
    }
  }
  for (u32 kind = 0; kind < FX_PASS_KINDS; ++kind)
    for (u32 w = 0; w < FX_RENDER_BLOCK_BYTES; w += 4)
      ASSERT_EQ(get_u32(fx_render_block(kind) + w), 0u) << "render block " << kind << " +" << w;
  for (u32 word : {PS_EFFECT_DATA, PS_POOL_BASE, PS_FREE_PARTICLES, PS_BILLBOARD_LIST0,
                   PS_BILLBOARD_SORT, PS_BILLBOARD_LIST1, PS_BILLBOARD_COUNT0, PS_BILLBOARD_COUNT1})
    EXPECT_EQ(get_u32(word), 0u) << std::hex << word;
  for (u32 i = 0; i < 2 * DRAW_RESOURCE_SLOTS; ++i)
    EXPECT_EQ(get_u32(DRAW_RESOURCE_TABLE + 4 * i), 0u) << "draw resource table word " << i;
  EXPECT_EQ(get_u32(PS_FREE_MODEL_PARTICLES), MODEL_POOL);
  EXPECT_EQ(call<u32>(0x1fe720), 0u) << "the main pool gives no particle";
}

TEST_F(ParticleStartup, MissingPoolFailsWithEmptyLists) {
  put_u32(ARENA_FREE, 0x100);  // the buffers fit, the pool does not
  EXPECT_EQ(init(5), 0u);
  EXPECT_EQ(get_u32(PS_POOL_BASE), 0u);
  EXPECT_EQ(get_u32(PS_FREE_PARTICLES), 0u);
  EXPECT_EQ(get_u32(PS_EFFECT_DATA), 0u);
  EXPECT_EQ(get_u32(0 + PT_NEXT), 0u);  // nothing linked at address 0
}

}  // namespace particle_startup_test
}  // namespace pt_test
