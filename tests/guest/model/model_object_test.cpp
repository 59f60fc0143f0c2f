// The model object's creation, construction and initialisation, its alternate-layer switch, and
// the binding of its meshes and texture records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"
#include "tests/guest/model/model_object_fixture.h"

namespace model_test {
namespace model_object_test {

using ModelObject = ModelObjectTest;

TEST_F(ModelObject, CreateWithAnotherKindMakesNothing) {
  const u32 before = heap_next();
  EXPECT_EQ(call<u32>(0x232e20, 1u, OWNER), 0u);
  EXPECT_EQ(heap_next(), before);
  EXPECT_TRUE(calls_to(OP_ATTACH).empty());
}

TEST_F(ModelObject, CreateConstructsAndAttaches) {
  const u32 obj = call<u32>(0x232e20, 0u, OWNER);
  ASSERT_NE(obj, 0u);
  ASSERT_EQ(calls_to(OP_ATTACH).size(), 1u);
  EXPECT_EQ(calls_to(OP_ATTACH)[0].ints[0], obj);
  EXPECT_EQ(calls_to(OP_ATTACH)[0].ints[1], OWNER);
  EXPECT_EQ(get_u32(obj + MO_VTABLE), MO_TABLE);
  EXPECT_EQ(get_u32(obj + MO_EVENT_IFACE), MO_IFACE_TABLE);
  // The heap was filled with 0xbb: bits 6 and 31 keep what memory held, the rest is set up.
  EXPECT_EQ(get_u8(obj + MO_FLAGS), 0x02);
  EXPECT_EQ(get_u32(obj + MO_FLAGS), 0x80000002u);
  for (u32 k = 0; k < 4; ++k) {
    EXPECT_EQ(get_u32(obj + MO_TEX_RECORDS + 16 * k), k);
    for (u32 w = 4; w < 16; w += 4) EXPECT_EQ(get_u32(obj + MO_TEX_RECORDS + 16 * k + w), 0u);
  }
  EXPECT_EQ(get_u32(obj + MO_BOUNDS_PARAM), 0xbf800000u);
  for (u32 r = 0; r < 4; ++r)
    for (u32 k = 0; k < 4; ++k)
      EXPECT_EQ(get_f32(obj + MO_WORLD + 16 * r + 4 * k), r == k ? 1.0f : 0.0f);
  const f32 phase = get_f32(obj + MO_RANDOM_PHASE);
  EXPECT_GE(phase, 0.0f);
  EXPECT_LT(phase, 1.0f);
  for (u32 f : {MO_INSTANCE, MO_OWNER, MO_ANIM_HOLDER, MO_MESH_HOLDER, MO_TEX_HOLDERS,
                MO_LOD_MESH_COUNT, MO_DRAW_OBJECT, MO_MAIN_GROUP_COUNT, MO_TEX_RECORD_COUNT,
                MO_CURRENT_ANIM, MO_ANIM_SET_INDEX, MO_PENDING_YAW, MO_LOD_GROUPS + 24})
    EXPECT_EQ(get_u32(obj + f), 0u) << f;
  EXPECT_EQ(get_u8(obj + MO_ANIM_STOPPED), 0);
  EXPECT_EQ(get_u8(obj + MO_GROUND_MARK), 0);
}

// The class's table as the executable holds it: its +76 holds a word no registration knows, in
// the model object's code or outside it (no document gives the word). The binding step of
// start-up binds nothing there (the word may be another class's routine too), and the attach
// still makes its argument the owner: at the creation and at each later attach through the
// table. A word that is a translated function's entry (the fixture's recorder) answers itself.
TEST_F(ModelObject, TheAttachThroughTheGameTableMakesItsArgumentTheOwner) {
  constexpr u32 OTHER_OWNER = 0x5c1c00, OTHER_TABLE = 0x5c1d00;
  const struct {
    const char* name;
    u32 word;
    bool translated;
  } cases[] = {
      {"a word of the model object's code", MO_CODE_FIRST + 0x40, false},
      {"a word outside it", 0x1f0404, false},
      {"a translated function's entry", OP_ATTACH, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    calls.clear();
    ASSERT_EQ(guest_function_exists(k.word), k.translated);
    put_u32(MO_TABLE + MO_SLOT_ATTACH, k.word);
    put_u32(OTHER_TABLE + 24, k.word);  // another class's table holding the word in its own slot
    stderr_of([&] { bind_tables({{0x100000, 0x300000}}); });
    EXPECT_EQ(guest_bound_find(k.word), nullptr);
    const u32 obj = call<u32>(0x232e20, 0u, OWNER);
    ASSERT_NE(obj, 0u);
    EXPECT_EQ(get_u32(obj + MO_OWNER), k.translated ? 0u : OWNER);
    mo_attach(ctx, obj, OTHER_OWNER);
    EXPECT_EQ(get_u32(obj + MO_OWNER), k.translated ? 0u : OTHER_OWNER);
    EXPECT_EQ(calls_to(OP_ATTACH).size(), k.translated ? 2u : 0u);
    // Nothing answers the word for the other class's table.
    EXPECT_EQ(guest_function_exists(get_u32(OTHER_TABLE + 24)), k.translated);
  }
}

// Initialisation with real resource holders: the instance, one draw object per detail level.
class ModelObjectInit : public ModelObjectTest {
 protected:
  static constexpr u32 MESH = 0x5d0000, LOD_ARRAY = 0x5c1b00;
  void SetUp() override {
    ModelObjectTest::SetUp();
    plant(sample_desc());
    for (u32 i = 0; i < 0x80; i += 4) put_u32(MESH + i, 0);
    put_u16(MESH + MRES_PREPARED, 1);
    // The mesh as a pack's resource, its bytes noted as the resource directory notes them, which
    // a binding prepared.
    test::note_mesh(MESH, 0x80, true);
    test::plant_holder(MESH_HOLDER, RES_CLASS_MESH, MESH, 0x5c1b80);
    put_u32(0x5c1b80 + MESH_HOLDER_SLOT_VALUE, 0xf00100);
    on_call(0xf00100, [](GuestContext& c) { reg_set_u32(c, R_V0, reg_u32(c, R_A1) == 0 ? 2 : 1); });
    for (u32 i = 0; i < 8; ++i) put_u32(LOD_ARRAY + 4 * i, MESH_HOLDER);
    call<u32>(0x232eb0, OBJ);
    put_u32(OBJ + MO_OWNER, OWNER);
  }
  void init(s32 lod_count, u32 tex0 = TEX_HOLDER) {
    const u32 sp = reg_u32(ctx, R_SP);
    const u32 stack[11] = {0, 0, 0, 0, 0, 0, 0, 0, u32(lod_count), LOD_ARRAY, 1};
    for (u32 i = 0; i < 11; ++i) put_u64(sp + 8 * i, stack[i]);
    put_u32(MDRAW_VTABLE + MDRAW_SLOT_LAYER_CHANGED, OP_DRAW_LAYER);
    stderr_of([&] { call<void>(0x2339f0, OBJ, RECORD, MESH_HOLDER, tex0, 0u, 0u, 0u, 0u); });
  }
};

TEST_F(ModelObjectInit, TwelveLevelsAreLimitedToEight) {
  init(12);
  EXPECT_EQ(get_u32(OBJ + MO_LOD_MESH_COUNT), 8u);
  EXPECT_EQ(get_u32(OBJ + MO_LOD_COUNT), 9u);
  const u32 inst = get_u32(OBJ + MO_INSTANCE);
  ASSERT_NE(inst, 0u);
  EXPECT_EQ(get_u32(inst + MINST_OWNER), OBJ);
  EXPECT_EQ(get_u32(inst + MINST_LISTENER), OBJ + MO_EVENT_IFACE);
  EXPECT_EQ(get_u16(inst + MINST_PALETTE_A), 2);
  EXPECT_EQ(get_u16(inst + MINST_PALETTE_B), 1);
  for (u32 level = 0; level < 9; ++level) {
    const u32 d = get_u32(OBJ + MO_LOD_DRAW_OBJECTS + 4 * level);
    ASSERT_NE(d, 0u) << level;
    EXPECT_EQ(get_u32(d + MDRAW_INSTANCE), inst);
    EXPECT_EQ(get_u32(d + MDRAW_OWNER), OBJ);
  }
  EXPECT_EQ(get_u32(OBJ + MO_DRAW_OBJECT), get_u32(OBJ + MO_LOD_DRAW_OBJECTS));
  EXPECT_EQ(get_u32(OBJ + MO_PART_COUNT), 0u);
  EXPECT_EQ(get_u8(OBJ + MO_FLAGS) & MOF_ALT_LAYER, 0);
  ASSERT_EQ(calls_to(OP_DRAW_LAYER).size(), 1u);  // the alternate layer starts off
  EXPECT_EQ(calls_to(OP_DRAW_LAYER)[0].ints[0], get_u32(OBJ + MO_DRAW_OBJECT));
  EXPECT_EQ(get_u32(OBJ + MO_TEX_RECORD_COUNT), 1u);
}

TEST_F(ModelObjectInit, NoLevelsGiveOneDrawObject) {
  init(0);
  EXPECT_EQ(get_u32(OBJ + MO_LOD_COUNT), 1u);
  EXPECT_NE(get_u32(OBJ + MO_DRAW_OBJECT), 0u);
  EXPECT_EQ(get_u32(OBJ + MO_DRAW_OBJECT), get_u32(OBJ + MO_LOD_DRAW_OBJECTS));
  EXPECT_EQ(get_u32(OBJ + MO_LOD_DRAW_OBJECTS + 4), 0u);
}

TEST_F(ModelObjectInit, WithoutTheFirstTextureHolderNoInstanceIsMade) {
  const u32 before = heap_next();
  init(2, 0);
  EXPECT_EQ(get_u32(OBJ + MO_INSTANCE), 0u);
  EXPECT_EQ(get_u32(OBJ + MO_DRAW_OBJECT), 0u);
  EXPECT_EQ(heap_next(), before);
  EXPECT_EQ(get_u32(OBJ + MO_LOD_COUNT), 3u);
}

// A heap with no room for the 320-byte instance (it has for a draw object): the object keeps no
// instance and says so once; its draw object is made, with no instance to draw from.
TEST_F(ModelObjectInit, WithoutRoomForTheInstanceNoneIsStoredThroughAndOneLineSaysSo) {
  put_u32(HEAP_FREE_WORD, MINST_BYTES);
  testing::internal::CaptureStderr();
  const u32 sp = reg_u32(ctx, R_SP);
  const u32 stack[11] = {0, 0, 0, 0, 0, 0, 0, 0, 0, LOD_ARRAY, 1};
  for (u32 i = 0; i < 11; ++i) put_u64(sp + 8 * i, stack[i]);
  put_u32(MDRAW_VTABLE + MDRAW_SLOT_LAYER_CHANGED, OP_DRAW_LAYER);
  std::memset(mem_host_ptr(0), 0xa5, 0x200);  // an instance at 0 would take its owner words here
  call<void>(0x2339f0, OBJ, RECORD, MESH_HOLDER, TEX_HOLDER, 0u, 0u, 0u, 0u);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(get_u32(OBJ + MO_INSTANCE), 0u);
  const u32 d = get_u32(OBJ + MO_DRAW_OBJECT);
  ASSERT_NE(d, 0u);
  EXPECT_EQ(get_u32(d + MDRAW_INSTANCE), 0u);
  for (u32 a = 0; a < 0x200; ++a) ASSERT_EQ(get_u8(a), 0xa5) << a;
  char line[128];
  std::snprintf(line, sizeof line,
                "[model] model object at %08x: no room on the heap for its instance: it is not "
                "animated, posed or drawn\n",
                OBJ);
  EXPECT_EQ(err, line);
}

TEST_F(ModelObject, AlternateLayerNeedsANamedPartAndASurface) {
  put_u32(OBJ + MO_DRAW_OBJECT, DRAW);
  call<void>(0x233e20, OBJ, 1u);  // no named part: nothing
  EXPECT_EQ(flags() & MOF_ALT_LAYER, 0);
  EXPECT_TRUE(calls_to(OP_DRAW_LAYER).empty());
  put_u8(OBJ + MO_FLAGS, MOF_NAMED_PART);
  call<void>(0x233e20, OBJ, 1u);  // no second texture record surface: nothing
  EXPECT_EQ(flags() & MOF_ALT_LAYER, 0);
  put_u32(OBJ + MO_TEX_RECORDS + 16 + TEXREC_FIRST, SURFACE);
  call<void>(0x233e20, OBJ, 1u);
  EXPECT_EQ(flags(), MOF_NAMED_PART | MOF_ALT_LAYER);
  ASSERT_EQ(calls_to(OP_DRAW_LAYER).size(), 1u);
  EXPECT_EQ(calls_to(OP_DRAW_LAYER)[0].ints[0], DRAW);
  call<void>(0x233e20, OBJ, 0u);
  EXPECT_EQ(flags(), MOF_NAMED_PART);
  EXPECT_EQ(calls_to(OP_DRAW_LAYER).size(), 2u);
  EXPECT_EQ(call<u32>(0x233ec0, OBJ), 1u);
  put_u8(OBJ + MO_FLAGS, 0);
  EXPECT_EQ(call<u32>(0x233ec0, OBJ), 0u);
}

TEST_F(ModelObject, TextureRecordsFollowThePairs) {
  constexpr u32 S[6] = {0x5c3000, 0x5c3010, 0x5c3020, 0x5c3030, 0x5c3040, 0x5c3050};
  struct Case {
    bool set[6];
    u32 count, x, y, z;
    u32 rec[2][2];  // first and second Surface of records 0 and 1
  } cases[] = {
      {{0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, {{0, 0}, {0, 0}}},
      {{0, 0, 0, 0, 1, 0}, 1, 0, 0, 0, {{S[4], 0}, {0, 0}}},
      {{1, 1, 0, 0, 0, 1}, 2, 0, 1, 1, {{S[0], S[1]}, {0, S[5]}}},
      {{0, 1, 1, 0, 1, 1}, 3, 0, 1, 2, {{0, S[1]}, {S[2], 0}}},
  };
  constexpr u32 OUT = 0x5c3100;
  for (const Case& k : cases) {
    for (u32 i = 0; i < 4; ++i)
      for (u32 w = 4; w < 16; w += 4) put_u32(OBJ + MO_TEX_RECORDS + 16 * i + w, 0);
    for (u32 i = 0; i < 6; ++i) {
      const u32 holder = 0x5c3200 + 32 * i;
      test::plant_holder(holder, RES_CLASS_SURFACE, S[i]);
      test::note_image_surface(S[i], 16);  // each a pack's resource
      put_u32(OBJ + MO_TEX_HOLDERS + 4 * i, k.set[i] ? holder : 0);
    }
    put_words(OUT, {9, 9, 9});
    call<void>(0x233700, OBJ, OUT, OUT + 4, OUT + 8);
    EXPECT_EQ(get_u32(OBJ + MO_TEX_RECORD_COUNT), k.count);
    EXPECT_EQ(get_u32(OUT), k.x);
    EXPECT_EQ(get_u32(OUT + 4), k.y);
    EXPECT_EQ(get_u32(OUT + 8), k.z);
    for (u32 r = 0; r < 2; ++r) {
      EXPECT_EQ(get_u32(OBJ + MO_TEX_RECORDS + 16 * r + TEXREC_FIRST), k.rec[r][0]) << k.count;
      EXPECT_EQ(get_u32(OBJ + MO_TEX_RECORDS + 16 * r + TEXREC_SECOND), k.rec[r][1]) << k.count;
    }
  }
}

// A skin holder is the directory's object, the first made for its key whatever class took it:
// its word names a Surface only where a noted pack resource starts. A save object's size, a word
// inside a pack resource and one no pack resource holds give the record no Surface (one line
// each; its material is drawn untextured), and the holder still counts as the pair's.
TEST_F(ModelObject, ATextureRecordTakesNoSurfaceWhereNoPackResourceStarts) {
  constexpr u32 HOLDER = 0x5c3200, OUT = 0x5c3100;
  const struct {
    const char* what;
    u32 word;
  } cases[] = {{"a save object's size", 0x4430},
               {"inside a pack resource", SURFACE + 0x10},
               {"memory no pack resource holds", 0x5c3000}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    host::diag_limits_reset();
    for (u32 i = 0; i < MO_TEX_HOLDER_COUNT; ++i) put_u32(OBJ + MO_TEX_HOLDERS + 4 * i, 0);
    test::plant_holder(HOLDER, RES_CLASS_SURFACE, k.word);
    put_u32(OBJ + MO_TEX_HOLDERS, HOLDER);
    put_u32(OBJ + MO_TEX_RECORDS + TEXREC_FIRST, 9);
    const std::string err = stderr_of([&] { call<void>(0x233700, OBJ, OUT, OUT + 4, OUT + 8); });
    EXPECT_EQ(get_u32(OBJ + MO_TEX_RECORD_COUNT), 1u);
    EXPECT_EQ(get_u32(OBJ + MO_TEX_RECORDS + TEXREC_FIRST), 0u);
    char line[128];
    std::snprintf(line, sizeof line,
                  "[model] skin at %08x refused: no pack resource starts there (its resource "
                  "object at %08x)\n",
                  k.word, HOLDER);
    EXPECT_EQ(err, line);
  }
}

// A raw mesh resource with two groups, four elements, one element-table entry and an optional
// block; the draw-type registry, which copies the group list and binds the copies, brought up
// as at start-up, and its callback-id table (game data no document gives) naming the model
// renderer's node draw (mdraw_draw_by_component) for each id binding gives its seven types.
class MeshBinding : public ModelObjectTest {
 protected:
  static constexpr u32 R = 0x5d0000, COUNT = 0x5c3100, LIST = 0x5c3104, MODEL_DRAW = 0x209d90;
  static constexpr u32 TYPES[4] = {0x2020, 0x2010, 0x2040, 0x2030};
  static constexpr u32 MODEL_DRAW_IDS[7] = {0x2010, 0x2028, 0x2020, 0x2030, 0x2040, 0x2080, 0x2070};
  void SetUp() override {
    ModelObjectTest::SetUp();
    guest::dtype_registry_init(ctx);
    guest::dtype_register_all(ctx);
    for (u32 k = 0; k < 7; ++k)
      put_words(DTYPE_CALLBACK_IDS + DTYPE_CALLBACK_ID_BYTES * k, {0, MODEL_DRAW_IDS[k], MODEL_DRAW});
    plant();
  }
  // The bytes the keyed directory notes for a mesh an entry names, what the pack read there (a
  // directory entry of a mesh type would reach its class's tables, which are not planted).
  void note_as_the_directory_does(u32 handle, u32 address) {
    guest::game_res_note_bytes(ctx, 3, handle, address);
  }
  // The resource planted afresh: what the run-time knew of the bytes there (a binding's marks)
  // goes with them.
  void plant() {
    guest::res_bytes_release(R, R + 0x500);
    for (u32 i = 0; i < 0x500; i += 4) put_u32(R + i, 0);
    put_u32(R + MRES_GROUP_COUNT, 2);
    put_u32(R + MRES_GROUPS, 0x10);
    put_u32(R + MRES_ELEMENT_COUNT, 1);
    put_u32(R + MRES_ELEMENTS, 0x30);
    put_u32(R + MRES_OPTIONAL, 0x40);
    put_words(R + 0x100, {0, 0, 3, 0x200});
    put_words(R + 0x110, {0, 1, 1, 0x278});
    const u32 texrec[4] = {0x1234, 0x5678, MELEM_TEXREC_KEEP, 0};
    for (u32 e = 0; e < 4; ++e) {
      put_u32(R + 0x200 + 40 * e + MELEM_TEXREC, texrec[e]);
      put_u16(R + 0x200 + 40 * e + MELEM_TYPE, u16(TYPES[e]));
    }
    put_u8(R + 0x300 + METAB_FLAGS, 0x02);
    put_u16(R + 0x300 + METAB_SUB_COUNT, 2);
    put_words(R + 0x300 + 12, {0x10, 0x380, 0, 0x20});
    put_u32(R + 0x380 + 12, 0x44);
    put_u32(R + 0x390 + 12, 0x48);
  }
  void bind() { call<void>(0x2331b0, OBJ, R, 0u, 1u, 2u, COUNT, LIST); }
  u32 shared_element(u32 e) const { return R + 0x200 + 40 * e; }
  // Element e of the copy: the first three in the first group's batches, the last in the
  // second's.
  u32 copied_element(u32 e) {
    const u32 copy = get_u32(LIST);
    return e < 3 ? get_u32(copy + 12) + 40 * e : get_u32(copy + 16 + 12) + 40 * (e - 3);
  }
  u32 texrec(u32 k) const { return OBJ + MO_TEX_RECORDS + 16 * k; }
  // The binding's line for a fault of the draw words of the element at `e`.
  static std::string element_refused(const char* fault, u32 e, u32 type, u32 draw) {
    char line[200];
    std::snprintf(line, sizeof line,
                  "[model] mesh at 005d0000 refused: %s (the element at +0x%x, type 0x%04x, node "
                  "draw 0x%08x)\n",
                  fault, e - R, type, draw);
    return line;
  }
};

// Whether a mesh is prepared is the run-time's knowledge, not its file's flag: a file holding a
// prepared mesh's image (its flag set, its tables addresses, an element's draw word changed after
// its preparation) that no binding prepared is refused, one line, its words untouched, though a
// binding that reads the flag would take its draw words as the ones it checks. The mesh its
// binding prepared binds again as before.
TEST_F(MeshBinding, AMeshItsFileAloneSaysIsPreparedIsRefused) {
  bind();
  ASSERT_EQ(get_u16(R + MRES_PREPARED), 1);
  put_u32(shared_element(0) + MELEM_CALLBACK_A, 0x12345678);
  auto bytes = [] {
    std::vector<u8> b(0x500);
    mem_read_block(R, b.data(), b.size());
    return b;
  };
  const std::vector<u8> image = bytes();
  put_u32(COUNT, 0x1234);
  EXPECT_EQ(stderr_of([this] { bind(); }), "") << "the binding's own preparation";
  EXPECT_EQ(get_u32(COUNT), 2u);
  // The same bytes, which no binding here prepared: memory planted afresh.
  guest::res_bytes_release(R, R + 0x500);
  put_bytes(R, image);
  put_u32(COUNT, 0x1234);
  EXPECT_EQ(stderr_of([this] { bind(); }),
            "[model] mesh at 005d0000 refused: its file says it is prepared\n");
  EXPECT_EQ(get_u32(COUNT), 0x1234u) << "no group list";
  EXPECT_EQ(bytes(), image);
  EXPECT_NE(model_mesh_tables_fault(ctx, R), nullptr);
}

TEST_F(MeshBinding, PreparesTheSharedResourceOnce) {
  bind();
  EXPECT_EQ(get_u16(R + MRES_PREPARED), 1);
  EXPECT_EQ(get_u32(R + MRES_GROUPS), R + 0x100);
  EXPECT_EQ(get_u32(R + 0x100 + 12), R + 0x200);
  EXPECT_EQ(get_u32(R + 0x110 + 12), R + 0x278);
  EXPECT_EQ(get_u32(shared_element(0) + MELEM_GROUP), R + 0x100);
  EXPECT_EQ(get_u32(shared_element(3) + MELEM_GROUP), R + 0x110);
  const u32 expect[4][4] = {{0x1f10c0, 0x2010, 0x1f13e0, 0x1234},
                            {0, 0x2080, 0, 0},
                            {0x1f12f0, 0x2030, 0x1f1430, MELEM_TEXREC_KEEP},
                            {0x1f12f0, 0x2020, 0x1f1430, 0}};
  for (u32 e = 0; e < 4; ++e) {
    EXPECT_EQ(get_u32(shared_element(e) + MELEM_CALLBACK_A), expect[e][0]) << e;
    EXPECT_EQ(get_u32(shared_element(e) + MELEM_TYPE_B), expect[e][1]) << e;
    EXPECT_EQ(get_u32(shared_element(e) + MELEM_CALLBACK_B), expect[e][2]) << e;
    EXPECT_EQ(get_u32(shared_element(e) + MELEM_TEXREC), expect[e][3]) << e;
  }
  EXPECT_EQ(get_u32(R + MRES_ELEMENTS), R + 0x300);
  EXPECT_EQ(get_u32(R + 0x300 + 12), R + 0x10);
  EXPECT_EQ(get_u32(R + 0x300 + 16), R + 0x380);
  EXPECT_EQ(get_u32(R + 0x300 + 20), 0u);
  EXPECT_EQ(get_u32(R + 0x300 + 24), R + 0x20);
  EXPECT_EQ(get_u32(R + 0x380 + 12), R + 0x44);
  EXPECT_EQ(get_u32(R + 0x390 + 12), R + 0x48);
  EXPECT_EQ(get_u32(R + MRES_OPTIONAL), R + 0x400);
  EXPECT_EQ(get_u8(R + 0x300 + METAB_FLAGS), 0x06);
  // A second binding adds no offsets again; only the flag rule runs once more.
  put_u8(R + 0x300 + METAB_FLAGS, 0x05);
  bind();
  EXPECT_EQ(get_u32(R + MRES_GROUPS), R + 0x100);
  EXPECT_EQ(get_u32(R + 0x100 + 12), R + 0x200);
  EXPECT_EQ(get_u32(R + 0x390 + 12), R + 0x48);
  EXPECT_EQ(get_u32(R + MRES_OPTIONAL), R + 0x400);
  EXPECT_EQ(get_u8(R + 0x300 + METAB_FLAGS), 0x01);
}

TEST_F(MeshBinding, TheCopyPointsAtTheObjectsTextureRecords) {
  bind();
  EXPECT_EQ(get_u32(COUNT), 2u);
  ASSERT_NE(get_u32(LIST), 0u);
  EXPECT_EQ(get_u32(copied_element(0) + MELEM_TEXREC), texrec(0));  // layer 0: x
  EXPECT_EQ(get_u32(copied_element(1) + MELEM_TEXREC), 0u);
  EXPECT_EQ(get_u32(copied_element(2) + MELEM_TEXREC), MELEM_TEXREC_KEEP);  // -1 kept
  EXPECT_EQ(get_u32(copied_element(3) + MELEM_TEXREC), texrec(1));  // alternate layer: y
  EXPECT_EQ(get_u32(shared_element(0) + MELEM_TEXREC), 0x1234u);    // the shared list keeps its own
  // Both copied groups bound in the registry: their batches filed under their types' indices
  // (none for a type it does not know), the shared list left with the ids.
  for (u32 e = 0; e < 4; ++e) {
    EXPECT_EQ(get_u16(copied_element(e) + MELEM_TYPE), guest::dtype_find(ctx, TYPES[e])) << e;
    EXPECT_EQ(get_u16(shared_element(e) + MELEM_TYPE), TYPES[e]) << e;
  }
  EXPECT_NE(guest::dtype_find(ctx, TYPES[0]), guest::DTYPE_NONE);
}

// A resource whose counts or tables pass its memory (or whose arrays that preparation writes meet
// the tables it follows) is refused before anything is written: not prepared, no group list, one
// line. The fixture's resource lies 0x1a30000 bytes below the end of RAM.
TEST_F(MeshBinding, CountsAndTablesThatPassTheResourcesMemoryAreRefused) {
  constexpr u32 LEFT = RAM_SIZE - R;  // the resource's memory
  struct Case {
    const char* what;
    std::function<void()> plant;
  };
  const Case cases[] = {
      {"group 0's element count 0x7fffffff",
       [this] { put_u32(R + 0x100 + MGROUP_ELEMENT_COUNT, 0x7fffffff); }},
      {"a negative element count", [this] { put_u32(R + 0x110 + MGROUP_ELEMENT_COUNT, ~0u); }},
      {"group 1's elements one byte past the end",
       [this] { put_u32(R + 0x110 + MGROUP_ELEMENTS, LEFT - 39); }},
      {"an element offset that wraps", [this] { put_u32(R + 0x110 + MGROUP_ELEMENTS, 0u - R); }},
      {"a group count past the memory", [this] { put_u32(R + MRES_GROUP_COUNT, LEFT / 16); }},
      {"a negative group count", [this] { put_u32(R + MRES_GROUP_COUNT, 0x80000000); }},
      {"an element-table count past the memory",
       [this] { put_u32(R + MRES_ELEMENT_COUNT, 0x7fffffff); }},
      {"sub-records past the end", [this] { put_u32(R + 0x300 + METAB_SUBS, LEFT - 16); }},
      {"elements over the group table", [this] { put_u32(R + 0x110 + MGROUP_ELEMENTS, 0xf8); }},
      {"elements over the header's counts",
       [this] { put_u32(R + 0x110 + MGROUP_ELEMENTS, 0x40); }},
      {"sub-records over the element table", [this] { put_u32(R + 0x300 + METAB_SUBS, 0x310); }},
      {"the element table over the group table", [this] { put_u32(R + MRES_ELEMENTS, 0x11); }},
      {"a resource its file says is prepared", [this] { put_u16(R + MRES_PREPARED, 1); }},
      {"a prepared resource whose group table lies before it",
       [this] {
         put_u16(R + MRES_PREPARED, 1);
         guest::res_bound_mark(R);
         put_u32(R + MRES_GROUPS, R - 0x100);
         put_u32(R + MRES_ELEMENTS, R + 0x300);
       }},
      {"four groups sharing elements that fill a third of the memory each",
       [this] {
         put_u32(R + MRES_GROUP_COUNT, 4);
         for (u32 g = 0; g < 4; ++g) put_words(R + 0x100 + 16 * g, {0, 0, 0x800000 / 40, 0x1000});
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    plant();
    k.plant();
    const u32 groups = get_u32(R + MRES_GROUPS), prepared = get_u16(R + MRES_PREPARED);
    put_u32(COUNT, 0x1234);
    const std::string err = stderr_of([this] { bind(); });
    EXPECT_EQ(err.rfind("[model] mesh at 005d0000 refused: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(get_u16(R + MRES_PREPARED), prepared) << "not prepared";
    EXPECT_EQ(get_u32(R + MRES_GROUPS), groups);
    EXPECT_EQ(get_u32(shared_element(0) + MELEM_GROUP), 0u);
    EXPECT_EQ(get_u32(COUNT), 0x1234u) << "no group list";
    EXPECT_NE(model_mesh_tables_fault(ctx, R), nullptr);
  }
  // Three of those groups fit, their elements apart (elements that overlap are refused: below).
  plant();
  put_u32(R + MRES_GROUP_COUNT, 3);
  for (u32 g = 0; g < 3; ++g)
    put_words(R + 0x100 + 16 * g, {0, 0, 0x800000 / 40, 0x1000 + 0x800000 * g});
  EXPECT_EQ(model_mesh_tables_fault(ctx, R), nullptr);
  EXPECT_EQ(io_accesses(), 0u);
}

// The packets the frame sends after a mesh's pre-built packet take VIF1's unpack settings as the
// game's packets leave them: a mesh whose packet leaves the cycle or the addition mode changed,
// or whose last command's data passes the packet, is refused as it binds (one line), as is one
// whose packet passes its end; a packet that changes the cycle and puts it back binds.
TEST_F(MeshBinding, APrebuiltPacketThatLeavesVif1ChangedIsRefused) {
  constexpr u32 PACKET = 0x480;
  const u32 unpack2 = 0x6c028000 | 500;  // V4-32, two quadwords to VU1 qword 500 past TOPS
  const struct {
    const char* what;
    std::vector<u32> words;
    const char* fault;  // nullptr: bound
  } cases[] = {
      {"the cycle left 13 of 52", {0x01000d34, 0, 0, 0},
       "VIF codes that leave VIF1's unpack cycle or mode changed"},
      {"the addition mode left on", {0x05000001, 0, 0, 0},
       "VIF codes that leave VIF1's unpack cycle or mode changed"},
      {"an unpack whose data passes it", {0x01000404, 0, 0, unpack2, 1, 2, 3, 4},
       "a VIF code whose data passes its quadwords"},
      {"the cycle changed and put back",
       {0x01000204, 0, 0x01000404, unpack2, 1, 2, 3, 4, 5, 6, 7, 8}, nullptr},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    host::diag_limits_reset();
    plant();
    for (u32 i = 0; i < k.words.size(); ++i) put_u32(R + PACKET + 4 * i, k.words[i]);
    put_u16(R + 0x300 + MPKT_QWC, u16(k.words.size() / 4));
    put_u32(R + 0x300 + MPKT_ADDRESS, PACKET);
    put_u32(COUNT, 0x1234);
    const std::string err = stderr_of([this] { bind(); });
    EXPECT_EQ(model_mesh_tables_fault(ctx, R) == nullptr, k.fault == nullptr);
    if (k.fault == nullptr) {
      EXPECT_EQ(err, "");
      EXPECT_EQ(get_u32(COUNT), 2u);
    } else {
      EXPECT_EQ(err, std::string("[model] mesh at 005d0000 refused: ") + k.fault + "\n");
      EXPECT_EQ(get_u32(COUNT), 0x1234u) << "no group list";
    }
  }
}

// Two groups whose element arrays overlap, 65 bytes apart: group 1 (at +0x1a0) starts 65 bytes
// before group 0, so its third element's group word, which preparation writes after group 0's
// elements are prepared, lands on the high byte of group 0's first type id (0x2020, a row) and
// makes it 0xa020, a registered type that is no row, whose material word (0xd3d3d3d3) the check
// never held: the registry would read that Material outside guest memory. Every such mesh is
// refused before anything is written; the same groups apart bind.
TEST_F(MeshBinding, ElementArraysThatOverlapAreRefused) {
  constexpr u32 GROUP0_ELEMENTS = 0x250, MATERIAL = 0xd3d3d3d3;
  auto plant_groups = [this](u32 group1_elements) {
    plant();
    for (u32 i = 0x190; i < 0x300; i += 4) put_u32(R + i, 0);
    put_u32(R + MRES_GROUPS, 0x19);  // groups at +0x190 and +0x1a0
    put_words(R + 0x190, {0, 0, 3, GROUP0_ELEMENTS});
    put_words(R + 0x1a0, {0, 0, 3, group1_elements});
    for (u32 e = 0; e < 3; ++e) {
      put_u16(R + GROUP0_ELEMENTS + 40 * e + MELEM_TYPE, 0x2020);
      put_u32(R + GROUP0_ELEMENTS + 40 * e + MELEM_TEXREC, MATERIAL);
    }
  };
  ASSERT_NE(dtype_find(ctx, 0xa020), DTYPE_NONE);
  const struct {
    const char* what;
    u32 group1_elements;
    bool bound;
  } cases[] = {{"65 bytes before group 0's", GROUP0_ELEMENTS - 65, false},
               {"sharing group 0's", GROUP0_ELEMENTS, false},
               {"one element into group 0's", GROUP0_ELEMENTS + 40, false},
               {"ending one byte into group 0's", GROUP0_ELEMENTS - 119, false},
               {"ending where group 0's start", GROUP0_ELEMENTS - 120, true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    host::diag_limits_reset();
    plant_groups(k.group1_elements);
    put_u32(COUNT, 0x1234);
    const std::string err = stderr_of([this] { bind(); });
    EXPECT_EQ(model_mesh_tables_fault(ctx, R) == nullptr, k.bound);
    if (k.bound) {
      EXPECT_EQ(err, "");
      EXPECT_EQ(get_u32(COUNT), 2u);
      EXPECT_EQ(get_u16(R + GROUP0_ELEMENTS + MELEM_TYPE), 0x2020);
    } else {
      EXPECT_EQ(err, "[model] mesh at 005d0000 refused: element arrays or sub-records that "
                     "preparation writes overlap\n");
      EXPECT_EQ(get_u16(R + MRES_PREPARED), 0) << "not prepared";
      EXPECT_EQ(get_u32(R + 0x1a0 + MGROUP_ELEMENTS), k.group1_elements);
      EXPECT_EQ(get_u32(COUNT), 0x1234u) << "no group list";
    }
  }
  EXPECT_EQ(io_accesses(), 0u);
}

// Two element-table entries that share their sub-records, or whose sub-records overlap, would
// have those records' words relocated twice; an element's VIF1 chain whose tag lies where
// preparation writes (an element's group word, a group's element offset) would be followed as
// preparation left it. Both are refused.
TEST_F(MeshBinding, SubRecordsAndChainsWherePreparationWritesAreRefused) {
  const char* const OVERLAP =
      "element arrays or sub-records that preparation writes overlap";
  const char* const TAG = "an element's chain lies where preparation writes";
  // A second entry (at +0x320) with two sub-records at `subs`.
  auto second_entry = [this](u32 subs) {
    put_u32(R + MRES_ELEMENT_COUNT, 2);
    put_u16(R + 0x320 + METAB_SUB_COUNT, 2);
    put_u32(R + 0x320 + METAB_SUBS, subs);
  };
  // Element 3 of a registered type binding does not prepare, drawn by the chain at `chain`.
  auto drawn_by_chain = [this](u32 chain) {
    put_u16(shared_element(3) + MELEM_TYPE, 0x2060);
    put_words(shared_element(3) + DB_MAT_BEGIN, {0, 0, 0});
    put_u32(shared_element(3) + DB_DATA, chain);
    put_u16(shared_element(3) + DB_QWORDS, 0);
  };
  const struct {
    const char* what;
    std::function<void()> plant;
    const char* fault;  // nullptr: bound
  } cases[] = {
      {"two entries sharing sub-records", [&] { second_entry(0x380); }, OVERLAP},
      {"a second entry's sub-records one quadword into the first's",
       [&] { second_entry(0x390); }, OVERLAP},
      {"a second entry's sub-records after the first's", [&] { second_entry(0x3a0); }, nullptr},
      {"sub-records over group 0's elements",
       [this] { put_u32(R + 0x300 + METAB_SUBS, 0x240); }, OVERLAP},
      {"a chain whose tag is an element's group word",
       [&] {
         drawn_by_chain(shared_element(0));
         put_u32(shared_element(0), DMATAG_RET);
       },
       TAG},
      {"a chain whose tag is a group's element word",
       [&] {
         drawn_by_chain(R + 0x100);
         put_u32(R + 0x100, DMATAG_CNT);  // group 0's first word: a cnt of no data, then
         put_u32(R + 0x110, DMATAG_RET);  // group 1's first word: its ret
       },
       TAG},
      {"a chain of its own",
       [&] {
         drawn_by_chain(R + 0x480);
         put_u32(R + 0x480, DMATAG_RET);
       },
       nullptr},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    host::diag_limits_reset();
    plant();
    k.plant();
    put_u32(COUNT, 0x1234);
    const std::string err = stderr_of([this] { bind(); });
    if (k.fault == nullptr) {
      EXPECT_EQ(err, "");
      EXPECT_EQ(get_u32(COUNT), 2u);
    } else {
      EXPECT_EQ(err, std::string("[model] mesh at 005d0000 refused: ") + k.fault + "\n");
      EXPECT_EQ(get_u16(R + MRES_PREPARED), 0) << "not prepared";
      EXPECT_EQ(get_u32(R + 0x380 + 12), 0x44u) << "no word relocated";
      EXPECT_EQ(get_u32(COUNT), 0x1234u);
    }
  }
  EXPECT_EQ(io_accesses(), 0u);
}

// Group 1's elements moved so that they end exactly where the resource's memory ends: bound as
// any other; one element more passes it.
TEST_F(MeshBinding, ElementsThatEndWhereTheMemoryEndsAreBound) {
  constexpr u32 N = 8, AT = RAM_SIZE - 40 * N;
  for (u32 e = 0; e < N; ++e) put_u16(AT + 40 * e + MELEM_TYPE, 0x2010);
  put_words(R + 0x110 + MGROUP_ELEMENT_COUNT, {N + 1, AT - R});
  EXPECT_NE(model_mesh_tables_fault(ctx, R), nullptr);
  EXPECT_NE(stderr_of([this] { bind(); }).find("[model] mesh at 005d0000 refused"),
            std::string::npos);
  EXPECT_EQ(get_u16(R + MRES_PREPARED), 0);
  put_u32(R + 0x110 + MGROUP_ELEMENT_COUNT, N);
  EXPECT_EQ(model_mesh_tables_fault(ctx, R), nullptr);
  EXPECT_EQ(stderr_of([this] { bind(); }), "");
  EXPECT_EQ(get_u16(R + MRES_PREPARED), 1);
  EXPECT_EQ(get_u32(R + 0x110 + MGROUP_ELEMENTS), AT);
  for (u32 e = 0; e < N; ++e) {
    EXPECT_EQ(get_u32(AT + 40 * e + MELEM_GROUP), R + 0x110) << e;
    EXPECT_EQ(get_u32(AT + 40 * e + MELEM_TYPE_B), 0x2080u) << e;
  }
  EXPECT_EQ(get_u32(COUNT), 2u);
  EXPECT_EQ(get_u32(get_u32(LIST) + 16 + MGROUP_ELEMENT_COUNT), N);
  // Prepared, it passes the check again and binds a second time.
  EXPECT_EQ(model_mesh_tables_fault(ctx, R), nullptr);
  EXPECT_EQ(stderr_of([this] { bind(); }), "");
  EXPECT_EQ(io_accesses(), 0u);
}

// Element 2 keeps its file's record word (-1): its batch has no material, so the registry gives
// it the state slot of its type without one and reads nothing at the word; the next binding's
// copy shares that slot.
TEST_F(MeshBinding, AnElementThatKeepsItsWordHasNoMaterial) {
  bind();
  const u32 slots = dtype_entry(dtype_find(ctx, 0x2040));
  const u32 slot = dtype_slot(slots, get_u32(copied_element(2) + MELEM_KEY));
  for (u32 w = 0; w < 16; w += 4)
    EXPECT_EQ(get_u32(slot + DTS_MATERIAL + w), w == 0 ? DTS_NO_MATERIAL : 0u) << w;
  EXPECT_EQ(get_u32(slot + DTS_REFS), 1u);
  bind();
  EXPECT_EQ(get_u32(slot + DTS_REFS), 2u);
  EXPECT_EQ(get_u32(slots + DTE_SLOTS_USED), 1u);
  EXPECT_EQ(io_accesses(), 0u);
}

// An element of a draw type that binding gives no record keeps its file's material word, which
// the registry reads as a Material: 0 and -1 name none, any other word must name a Material in
// guest memory or the resource is refused.
TEST_F(MeshBinding, AnotherTypesMaterialWordLiesInGuestMemory) {
  const struct {
    u32 word;
    bool bound;
  } cases[] = {{0, true},           {MELEM_TEXREC_KEEP, true}, {R + 0x480, true},
               {RAM_SIZE - 16, true}, {RAM_SIZE - 8, false},   {0x10000000, false},
               {0x12000000, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.word);
    plant();
    put_u16(shared_element(3) + MELEM_TYPE, 0x2004);  // registered, not one binding sets
    put_u32(shared_element(3) + MELEM_TEXREC, k.word);
    // Drawn by the VIF1 call table: one quadword of the mesh's own.
    put_u32(shared_element(3) + DB_DATA, R);
    put_u16(shared_element(3) + DB_QWORDS, 1);
    put_u32(COUNT, 0x1234);
    const std::string err = stderr_of([this] { bind(); });
    EXPECT_EQ(model_mesh_tables_fault(ctx, R) == nullptr, k.bound);
    if (k.bound) {
      EXPECT_EQ(err, "");
      EXPECT_EQ(get_u32(COUNT), 2u);
      EXPECT_EQ(get_u32(copied_element(3) + MELEM_TEXREC), k.word) << "kept as the file gave it";
    } else {
      EXPECT_EQ(err, "[model] mesh at 005d0000 refused: an element's material lies outside guest "
                     "memory\n");
      EXPECT_EQ(get_u16(R + MRES_PREPARED), 0);
      EXPECT_EQ(get_u32(COUNT), 0x1234u);
    }
  }
  EXPECT_EQ(io_accesses(), 0u);
}

// An element of a registered draw type that binding does not prepare (0x2060) is drawn with the
// words its file gives: its material calls must be none or a begin and end of the registry's
// material set-ups, its node draw word an id of the callback-id table or one of its callbacks
// (a translated function), or 0 with the VIF1 data it is drawn from in the resource: quadwords
// by reference, or a chain that returns, calling at most one chain (that returns) of its own.
// Anything else refuses the resource.
TEST_F(MeshBinding, AnotherTypesDrawWordsAreTheRegistrys) {
  constexpr u32 CHAIN = R + 0x480, DRAW = 0x209d90;
  const char* const CALLS = "an element's material calls are not the registry's";
  const char* const CALLBACK = "an element's draw callback is not the registry's";
  const char* const DATA = "an element's draw data does not lie in it";
  struct Case {
    const char* what;
    u32 begin, draw, end, data, qwc;
    std::vector<u32> chain;
    const char* fault;  // nullptr: bound
  };
  const u32 ret = DMATAG_RET, cnt = DMATAG_CNT | 1, end = DMATAG_END;
  const Case cases[] = {
      {"no calls, an id of the table", 0, 0x2010, 0, 0, 0, {}, nullptr},
      {"a callback of the table", 0, DRAW, 0, 0, 0, {}, nullptr},
      {"the animated set-up and its end", 0x1f10c0, 0x2010, 0x1f13e0, 0, 0, {}, nullptr},
      {"the dual set-up and its end", 0x1f12f0, 0x2010, 0x1f1430, 0, 0, {}, nullptr},
      {"a set-up with another's end", 0x1f10c0, 0x2010, 0x1f1430, 0, 0, {}, CALLS},
      {"a set-up without its end", 0x1f10c0, 0x2010, 0, 0, 0, {}, CALLS},
      {"an end without its set-up", 0, 0x2010, 0x1f13e0, 0, 0, {}, CALLS},
      {"a begin that is no function", 0x123450, 0x2010, 0, 0, 0, {}, CALLS},
      {"a node draw that is no function", 0, 0x123450, 0, 0, 0, {}, CALLBACK},
      {"a translated function not the table's", 0, 0x18f270, 0, 0, 0, {}, CALLBACK},
      {"an id whose callback is no function", 0, 0x5001, 0, 0, 0, {}, CALLBACK},
      {"a quadword of its own by reference", 0, 0, 0, R, 1, {}, nullptr},
      {"quadwords by reference past guest RAM", 0, 0, 0, RAM_SIZE - 16, 2, {}, DATA},
      {"quadwords by reference before it", 0, 0, 0, R - 16, 1, {}, DATA},
      {"a chain at guest address 0", 0, 0, 0, 0, 0, {}, DATA},
      {"a chain that returns", 0, 0, 0, CHAIN, 0, {cnt, 0, 0, 0, 0, 0, 0, 0, ret, 0, 0, 0}, nullptr},
      {"a chain that refers to its own data", 0, 0, 0, CHAIN, 0,
       {DMATAG_REF | 1, R, 0, 0, ret, 0, 0, 0}, nullptr},
      {"a chain that ends the transfer", 0, 0, 0, CHAIN, 0, {end, 0, 0, 0}, DATA},
      {"a chain that calls itself", 0, 0, 0, CHAIN, 0, {DMATAG_CALL, CHAIN, 0, 0}, DATA},
      // The frame's chain calls the element's: it may call once more, to a chain that returns.
      {"a chain that calls one that returns", 0, 0, 0, CHAIN, 0,
       {DMATAG_CALL, CHAIN + 32, 0, 0, ret, 0, 0, 0, ret, 0, 0, 0}, nullptr},
      {"a chain that calls one that calls again", 0, 0, 0, CHAIN, 0,
       {DMATAG_CALL, CHAIN + 32, 0, 0, ret, 0, 0, 0, DMATAG_CALL, CHAIN + 16, 0, 0}, DATA},
      {"a chain that calls one that refers past it", 0, 0, 0, CHAIN, 0,
       {DMATAG_CALL, CHAIN + 32, 0, 0, ret, 0, 0, 0, DMATAG_REF | 1, R - 16, 0, 0, ret, 0, 0, 0},
       DATA},
      {"a chain in a cycle", 0, 0, 0, CHAIN, 0, {DMATAG_NEXT, CHAIN, 0, 0}, DATA},
      {"a chain that refers to data before it", 0, 0, 0, CHAIN, 0,
       {DMATAG_REF | 1, R - 16, 0, 0, ret, 0, 0, 0}, DATA},
      {"a chain off its quadwords", 0, 0, 0, CHAIN + 4, 0, {0, ret, 0, 0, 0}, DATA},
  };
  put_words(DTYPE_CALLBACK_IDS, {0, 0x2010, DRAW, 0, 0x5001, 0x123456});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    host::diag_limits_reset();  // the line of each case
    plant();
    const u32 e = shared_element(3);
    put_u16(e + MELEM_TYPE, 0x2060);  // registered, not one binding sets
    put_words(e + DB_MAT_BEGIN, {k.begin, k.draw, k.end});
    put_u32(e + DB_DATA, k.data);
    put_u16(e + DB_QWORDS, u16(k.qwc));
    for (size_t i = 0; i < k.chain.size(); ++i) put_u32(CHAIN + 4 * u32(i), k.chain[i]);
    put_u32(COUNT, 0x1234);
    const std::string err = stderr_of([this] { bind(); });
    if (k.fault == nullptr) {
      EXPECT_EQ(err, "");
      EXPECT_EQ(get_u32(COUNT), 2u);
      EXPECT_EQ(get_u32(copied_element(3) + DB_NODE_DRAW), k.draw == 0x2010 ? DRAW : k.draw);
    } else {
      EXPECT_EQ(err, element_refused(k.fault, e, 0x2060, k.draw));
      EXPECT_EQ(get_u16(R + MRES_PREPARED), 0);
      EXPECT_EQ(get_u32(COUNT), 0x1234u);
    }
  }
  EXPECT_EQ(io_accesses(), 0u);
}

// A pair of the level's callback-id table whose callback is no function maps nothing: with such
// a pair for id 0 ahead of the others, an element drawn by its VIF1 data (node draw 0, its
// quadwords in the mesh) needs no pair and binds, its node draw left none, the remap naming the
// pair in one line. (An element whose id needs such a pair is refused: above.)
TEST_F(MeshBinding, AnElementOfNoNodeDrawNeedsNoPairThoughOneOfNoFunctionHasItsId) {
  constexpr u32 NO_CODE = 0x40001000;
  put_words(DTYPE_CALLBACK_IDS + DTYPE_CALLBACK_ID_BYTES * 7, {0, 0, NO_CODE});
  const u32 e = shared_element(3);
  put_u16(e + MELEM_TYPE, 0x2060);  // registered, not one binding sets
  put_words(e + DB_MAT_BEGIN, {0, 0, 0});
  put_u32(e + DB_DATA, R);
  put_u16(e + DB_QWORDS, 1);
  const std::string err = stderr_of([this] { bind(); });
  EXPECT_EQ(err, "[draw] callback-id pair 7 (id 0x00000000, callback 0x40001000) maps nothing: no "
                 "function starts at its callback\n");
  ASSERT_EQ(get_u32(COUNT), 2u) << "bound";
  EXPECT_EQ(get_u32(copied_element(3) + DB_NODE_DRAW), 0u);
  EXPECT_EQ(get_u32(copied_element(3) + DB_DATA), R);
}

// An element of a type binding prepares is drawn with the words its row gives: its node draw
// word is the row's id (0x2080 for 0x2010, and so on), which the frame's draw calls as the
// callback-id table remaps it. An id the table gives no pair, or whose pair's function is no
// translated function, refuses the resource with a line naming the element, its type and the id;
// a pair of no function draws the element by its VIF1 data, which must lie in it.
TEST_F(MeshBinding, APreparedTypesNodeDrawIdNamesATranslatedFunction) {
  const char* const CALLBACK = "an element's draw callback is not the registry's";
  const char* const DATA = "an element's draw data does not lie in it";
  const struct {
    u16 type;
    u32 id;
  } rows[] = {{0x2020, 0x2010}, {0x2028, 0x2028}, {0x2030, 0x2020}, {0x2040, 0x2030},
              {0x2050, 0x2040}, {0x2010, 0x2080}, {0x2070, 0x2070}};
  const struct {
    const char* what;
    bool paired;
    u32 draw;           // the pair's function
    const char* fault;  // nullptr: bound
  } pairs[] = {{"the table's pair", true, MODEL_DRAW, nullptr},
               {"no pair for its id", false, 0, CALLBACK},
               {"a pair whose function is no function", true, 0x123450, CALLBACK},
               {"a pair of no function, and no VIF1 data", true, 0, DATA}};
  for (const auto& row : rows) {
    for (const auto& pair : pairs) {
      SCOPED_TRACE(testing::Message() << std::hex << row.type << ": " << pair.what);
      host::diag_limits_reset();  // a line for each case
      plant();
      for (u32 e = 0; e < 4; ++e) put_u16(shared_element(e) + MELEM_TYPE, row.type);
      for (u32 k = 0; k < 7; ++k) {
        const bool own = MODEL_DRAW_IDS[k] == row.id;
        put_words(DTYPE_CALLBACK_IDS + DTYPE_CALLBACK_ID_BYTES * k,
                  {0, own && !pair.paired ? 0 : MODEL_DRAW_IDS[k], own ? pair.draw : MODEL_DRAW});
      }
      put_u32(COUNT, 0x1234);
      const std::string err = stderr_of([this] { bind(); });
      if (pair.fault == nullptr) {
        EXPECT_EQ(err, "");
        EXPECT_EQ(get_u32(COUNT), 2u);
        EXPECT_EQ(get_u32(shared_element(0) + MELEM_TYPE_B), row.id);
        EXPECT_EQ(get_u32(copied_element(0) + DB_NODE_DRAW), pair.draw);
      } else {
        EXPECT_EQ(err, element_refused(pair.fault, shared_element(0), row.type, row.id));
        EXPECT_EQ(get_u16(R + MRES_PREPARED), 0);
        EXPECT_EQ(get_u32(shared_element(0) + MELEM_TYPE_B), 0u) << "nothing prepared";
        EXPECT_EQ(get_u32(COUNT), 0x1234u);
      }
    }
  }
  EXPECT_EQ(io_accesses(), 0u);
}

// The resource as a pack's resource, of a pack that keyed-table slot 3 is built from, as the
// loader leaves it: the file its load read (the file entry, which the directory names as the
// record), as the directory notes it, bounds it, though guest RAM goes on behind it. Its sub-records end last, at +0x3a0.
TEST_F(MeshBinding, AResourceOfAPackIsMeasuredByItsRecord) {
  constexpr u32 PACK = 0x5c0000, HANDLE = 0x5c8000, DIRECTORY = 0x5c9000;
  put_string(0x3834e8, "PACK"), put_string(0x3834f0, "PK01"), put_string(0x383468, "KEYT");
  put_string(PACK, "PACK"), put_string(PACK + PACK_MAGIC_B, "PK01");
  put_words(PACK + PACK_USED, {R + 0x1000 - PACK, 0, 1, 2, 2, PACK + 0x40, PACK + 0x80});
  put_words(PACK + 0x40, {0, PACK + 0x80, 1, PACK + 0x90});
  put_words(PACK + 0x80, {16, 16, DIRECTORY, 0});
  put_string(DIRECTORY, "KEYT");
  put_f32(DIRECTORY + KIMAGE_VERSION, 2.0f);
  put_u32(DIRECTORY + KIMAGE_COUNT, 0);
  put_u32(HANDLE, PACK);
  ASSERT_EQ(game_keytable_populate(ctx, 3, DIRECTORY, HANDLE, 0), 1u);
  const struct {
    u32 size;
    const char* fault;  // nullptr: bound
  } cases[] = {{0x3a0, nullptr},
               {0x39f, "an entry's sub-records pass its end or meet its tables"},
               {0x31f, "its element table passes its end"},
               {0x11f, "its group table passes its end"},
               {MESH_HEADER_BYTES - 1, "its header passes its end"},
               {1, "its header passes its end"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.size);
    plant();
    put_words(PACK + 0x90, {16, k.size, R, 0});
    guest::pack_measures_forget();  // a pack of another record, as its load leaves it
    guest::res_bytes_forget(3);
    note_as_the_directory_does(HANDLE, R);
    put_u32(COUNT, 0x1234);
    const std::string err = stderr_of([this] { bind(); });
    if (k.fault == nullptr) {
      EXPECT_EQ(err, "");
      EXPECT_EQ(get_u32(COUNT), 2u);
      EXPECT_EQ(get_u16(R + MRES_PREPARED), 1);
    } else {
      EXPECT_EQ(err, std::string("[model] mesh at 005d0000 refused: ") + k.fault + "\n");
      EXPECT_EQ(get_u32(COUNT), 0x1234u);
      EXPECT_EQ(get_u16(R + MRES_PREPARED), 0);
    }
  }
}

// Two meshes of a pack that holds its files (files word 0), as the loader leaves it, that
// keyed-table slot 3 is built from; the second starts inside the first, where the first's last
// sub-records lie (its entry claims its whole file, 0x400 bytes): those bytes are the second's,
// up to the pack's end, and the first ends where the second starts. The first, whose sub-records
// then pass its end, is refused; the second binds, before and after, and stays as its file and
// its own preparation made it, as do the first's bytes before it.
TEST_F(MeshBinding, AMeshStartingInsideAnotherLeavesItAsItsFileGaveIt) {
  constexpr u32 PACK = 0x5c0000, HANDLE = 0x5c8000, DIRECTORY = 0x5c9000, INNER = R + 0x380;
  constexpr u32 INNER_BYTES = 0xa8, COUNT2 = 0x5c3110, LIST2 = 0x5c3114;
  put_string(0x3834e8, "PACK"), put_string(0x3834f0, "PK01"), put_string(0x383468, "KEYT");
  put_string(PACK, "PACK"), put_string(PACK + PACK_MAGIC_B, "PK01");
  put_words(PACK + PACK_USED, {R + 0x1000 - PACK, 0, 0, 3, 3, PACK + 0x40, PACK + 0x80});
  put_words(PACK + 0x40, {0, PACK + 0x80, 1, PACK + 0x90, 2, PACK + 0xa0});
  put_words(PACK + 0x80, {16, 16, DIRECTORY, 0, 16, 0x400, R, 0, 16, INNER_BYTES, INNER, 0});
  put_string(DIRECTORY, "KEYT");
  put_f32(DIRECTORY + KIMAGE_VERSION, 2.0f);
  put_u32(DIRECTORY + KIMAGE_COUNT, 0);
  put_u32(HANDLE, PACK);
  ASSERT_EQ(game_keytable_populate(ctx, 3, DIRECTORY, HANDLE, 0), 1u);
  note_as_the_directory_does(HANDLE, R);
  note_as_the_directory_does(HANDLE, INNER);
  // The outer mesh: the fixture's, its entry with eight sub-records, to +0x400.
  put_u16(R + 0x300 + METAB_SUB_COUNT, 8);
  // The inner one: one group (at +0x70) of one element (at +0x80), which share words with the
  // outer one's sub-records (its group count, its group's element offset).
  for (u32 i = 0; i < INNER_BYTES; i += 4) put_u32(INNER + i, 0);
  put_words(INNER + MRES_GROUP_COUNT, {1, 7, 0, 0, 0});
  put_words(INNER + 0x70, {0, 0, 1, 0x80});
  put_u16(INNER + 0x80 + MELEM_TYPE, 0x2020);
  auto bytes = [](u32 a, u32 n) {
    std::vector<u8> b(n);
    mem_read_block(a, b.data(), n);
    return b;
  };
  const std::vector<u8> outer = bytes(R, INNER - R);

  auto bind_inner = [&] { call<void>(0x2331b0, OBJ, INNER, 0u, 1u, 2u, COUNT2, LIST2); };
  std::string err = stderr_of(bind_inner);
  EXPECT_EQ(err, "");
  ASSERT_EQ(get_u32(COUNT2), 1u) << "the inner mesh bound";
  EXPECT_EQ(get_u32(INNER + 0x70 + MGROUP_ELEMENTS), INNER + 0x80);
  const std::vector<u8> inner = bytes(INNER, INNER_BYTES);

  put_u32(COUNT, 0x1234);
  err = stderr_of([this] { bind(); });
  EXPECT_EQ(err, "[model] mesh at 005d0000 refused: an entry's sub-records pass its end or meet its "
                 "tables\n");
  EXPECT_EQ(get_u32(COUNT), 0x1234u);
  EXPECT_EQ(bytes(R, INNER - R), outer) << "the outer mesh unprepared";
  EXPECT_EQ(bytes(INNER, INNER_BYTES), inner) << "the inner mesh as its binding left it";

  put_u32(COUNT2, 0x1234);
  err = stderr_of(bind_inner);
  EXPECT_EQ(err, "");
  EXPECT_EQ(get_u32(COUNT2), 1u) << "the inner mesh bound again";
  EXPECT_EQ(bytes(INNER, INNER_BYTES), inner);
  EXPECT_EQ(io_accesses(), 0u);
}

TEST_F(MeshBinding, ResourceZeroBindsNothing) {
  put_u32(LIST, 0x1234);
  call<void>(0x2331b0, OBJ, 0u, 0u, 1u, 2u, COUNT, LIST);
  EXPECT_EQ(get_u32(LIST), 0x1234u);  // no copy made
  EXPECT_EQ(get_u16(R + MRES_PREPARED), 0);
}

}  // namespace model_object_test
}  // namespace model_test
