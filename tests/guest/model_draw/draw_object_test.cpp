#include <cmath>
#include <functional>
#include <string>

#include "guest/model/model.h"
#include "guest/model_draw/model_draw.h"
#include "guest/system/system.h"
#include "tests/guest/model_draw/model_fixture.h"
#include "tests/support/pack_file_notes.h"

namespace model_test {
namespace draw_object_test {

constexpr u32 BASE_INIT = 0x2088a0, OBJECT_INIT = 0x209440;
// The mesh lies in the last 4 KiB of RAM, so a stream that overruns it runs past RAM.
constexpr u32 OBJ = 0x5f4000, OWNER = 0x5f5000, MESH = RAM_SIZE - 0x1000, PACKETS = MESH + 0x400;
constexpr u32 FILL_LIGHT = 0x4f3570;

using DrawObject = ModelTest;

// The mesh's resource as `bytes` bytes of its pack, planted as its binding leaves it.
void note_mesh(u32 bytes) {
  guest::res_bytes_forget(3);
  test::note_mesh(MESH, bytes, true);
}

void plant_mesh(u16 desc_switch) {
  std::memset(mem_host_ptr(MESH), 0, 0x1000);
  mem_storef(MESH + 36, 0.25f);
  mem_storef(MESH + 40, 0.5f);
  mem_storef(MESH + 44, 0.75f);
  mem_storef(MESH + 48, 3.0f);
  mem_storef(MESH + 52, 16.0f);
  mem_store16(MESH + 56, desc_switch);
  mem_store32(MESH + 100, 3);
  mem_store32(MESH + 104, PACKETS);
  for (u32 i = 0; i < 3; ++i) {
    mem_store16(PACKETS + 32 * i, u16(i));  // kinds 0, 1 and 2
    mem_store16(PACKETS + 32 * i + 4, 4);
    mem_store32(PACKETS + 32 * i + 12, MESH + 0x800);
  }
  test::plant_holder(RECORD, guest::RES_CLASS_MESH, MESH);  // here a mesh holder
  // The mesh as a pack's resource, its bytes noted as the resource directory notes them.
  note_mesh(0x1000);
}

TEST_F(DrawObject, BaseInitialiser) {
  for (u32 i = 0; i < 128; i += 4) put_u32(OBJ + i, 0xcdcdcdcd);
  EXPECT_EQ(call<u32>(BASE_INIT, OBJ), OBJ);
  EXPECT_EQ(get_u32(OBJ), 0x395210u);
  for (u32 f : {8u, 12u, 16u}) EXPECT_EQ(get_u32(OBJ + f), 0u) << f;
  EXPECT_EQ(get_vec4(OBJ + 64), (test::Vec4{0.0f, 50.0f, 50.0f, 0.0f}));
  EXPECT_EQ(get_u32(OBJ + 4), 0xcdcdcdcdu);  // the owner is the constructor's
}

TEST_F(DrawObject, ConstructorTakesColourAndSpecularFromTheMesh) {
  struct Case {
    u16 desc_switch;
    f32 specular;
  } cases[] = {{1, 3.0f}, {2, 0.0f}, {0, 0.0f}};
  for (const Case& k : cases) {
    for (u32 i = 0; i < 128; i += 4) put_u32(OBJ + i, 0xcdcdcdcd);
    plant_mesh(k.desc_switch);
    EXPECT_EQ(call<u32>(OBJECT_INIT, OBJ, OWNER, RECORD, 0x101), OBJ);
    EXPECT_EQ(get_u32(OBJ), 0x395230u);
    EXPECT_EQ(get_u32(OBJ + 4), OWNER);
    EXPECT_EQ(get_u32(OBJ + 8), 0u);
    EXPECT_EQ(get_u32(OBJ + 12), 0u);
    EXPECT_EQ(get_u32(OBJ + 80), MESH);
    EXPECT_EQ(get_u8(OBJ + 84), 1u);  // the low byte of the flag argument
    EXPECT_EQ(get_vec4(OBJ + 32), (test::Vec4{0.25f, 0.5f, 0.75f, 0.0f}));
    EXPECT_EQ(get_f32(OBJ + 48), k.specular) << k.desc_switch;
    EXPECT_EQ(get_f32(OBJ + 52), 16.0f);
    EXPECT_EQ(get_vec4(OBJ + 64), (test::Vec4{0.0f, 50.0f, 50.0f, 0.0f}));
    EXPECT_EQ(get_vec4(OBJ + 96), (test::Vec4{0, 0, 0, 0}));
    EXPECT_EQ(get_f32(OBJ + 116), 0.0f);
    EXPECT_EQ(get_u8(OBJ + 120), 0xcdu & ~1u);  // bit 0 cleared, the others kept
    EXPECT_EQ(get_u8(OBJ + 112), 0xcdu);        // not set by the constructor
  }
  // the packet records are carried untouched, kind 2 included
  EXPECT_EQ(get_u16(PACKETS + 64), 2u);
}

TEST_F(DrawObject, EveryConstructionResetsTheFillLightMatrix) {
  plant_mesh(1);
  put_mat4(FILL_LIGHT, {{{9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}}});
  call<u32>(OBJECT_INIT, OBJ, OWNER, RECORD, 0);
  const test::Mat4 first = get_mat4(FILL_LIGHT);
  // the identity turned by 150 degrees about z (row-vector order: row 0 = (cos, sin, 0))
  const f32 co = std::cos(2.6179938f), si = std::sin(2.6179938f);
  const test::Mat4 expected = {{{co, si, 0, 0}, {-si, co, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  for (int r = 0; r < 4; ++r)
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(first[r][i], expected[r][i], 2e-4f) << r << i;
  put_mat4(FILL_LIGHT, {{{9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}}});
  call<u32>(OBJECT_INIT, OBJ + 0x80, OWNER, RECORD, 0);
  EXPECT_EQ(get_mat4(FILL_LIGHT), first);
}

TEST_F(DrawObject, AMalformedMeshIsNotTakenUp) {
  struct Case {
    const char* name;
    std::function<void()> poke;
  } cases[] = {
      {"packet records past RAM", [] { mem_store32(MESH + 104, RAM_SIZE - 64); }},
      {"negative count is no record", nullptr},
      {"pre-built packet past RAM", [] { mem_store32(PACKETS + 12, RAM_SIZE - 32); }},
      {"bone sets past RAM", [] { mem_store32(MESH + 108, RAM_SIZE - 16); }},
      {"vertex stream past RAM",
       [] { mem_store16(MESH + 24, 0x21), mem_store16(MESH + 26, 0xf0); }},
      {"edge stream past RAM", [] { mem_store16(MESH + 32, 0x21), mem_store16(MESH + 34, 0xf0); }},
      {"packet records past its bytes",
       [] { note_mesh(PACKETS + 64 - MESH); }},
      {"a pre-built packet before the mesh", [] { mem_store32(PACKETS + 12, MESH - 0x40); }},
      {"a pre-built packet past its bytes",
       [] { note_mesh(0x800 + 0x30); }},
      {"a vertex stream past its bytes",
       [] {
         mem_store16(MESH + 24, 0x1e0), mem_store16(MESH + 26, 1);
         note_mesh(0xf00);
       }},
      {"header at the end of RAM",
       [] {
         mem_store32(RECORD + 20, RAM_SIZE - 64);
         test::note_mesh(RAM_SIZE - 64, 64, true);
       }},
  };
  for (const Case& k : cases) {
    plant_mesh(1);
    const bool sound = k.poke == nullptr;
    if (sound)
      mem_store32(MESH + 100, 0xffffffff);
    else
      k.poke();
    for (u32 i = 0; i < 128; i += 4) put_u32(OBJ + i, 0xcdcdcdcd);
    const std::string err = stderr_of([&] { call<u32>(OBJECT_INIT, OBJ, OWNER, RECORD, 0); });
    if (sound) {
      EXPECT_EQ(get_u32(OBJ + 80), MESH) << k.name;
      continue;
    }
    EXPECT_EQ(get_u32(OBJ + 80), 0u) << k.name;
    EXPECT_EQ(get_vec4(OBJ + 32), (test::Vec4{0, 0, 0, 0})) << k.name;
    EXPECT_EQ(get_f32(OBJ + 48), 0.0f) << k.name;
    EXPECT_NE(err.find("[model] mesh"), std::string::npos) << k.name;
  }
  EXPECT_EQ(io_accesses(), 0u);
  // a record without a mesh gives a draw object without one, quietly
  put_u32(RECORD + 20, 0);
  const std::string err = stderr_of([&] { call<u32>(OBJECT_INIT, OBJ, OWNER, RECORD, 0); });
  EXPECT_EQ(get_u32(OBJ + 80), 0u);
  EXPECT_TRUE(err.empty());
}

// A mesh its binding refused (a negative group count, which the take-up's own check does not
// read) is taken up by no draw object: the draw object has none and says nothing more, the line
// being the binding's.
TEST_F(DrawObject, AMeshItsBindingRefusedIsNotTakenUp) {
  plant_mesh(1);
  put_u32(MESH + guest::MRES_GROUP_COUNT, 0xffffffff);
  const std::string bound = stderr_of(
      [&] { guest::model_obj_bind_mesh(ctx, OWNER, MESH, 0, 0, 0, OBJ + 0x100, OBJ + 0x104); });
  EXPECT_NE(bound.find("[model] mesh"), std::string::npos) << bound;
  const std::string err = stderr_of([&] { call<u32>(OBJECT_INIT, OBJ, OWNER, RECORD, 0); });
  EXPECT_EQ(get_u32(OBJ + 80), 0u);
  EXPECT_TRUE(err.empty()) << err;
  // The same mesh as a new file (its memory noted afresh) is taken up again.
  put_u32(MESH + guest::MRES_GROUP_COUNT, 0);
  note_mesh(0x1000);
  call<u32>(OBJECT_INIT, OBJ, OWNER, RECORD, 0);
  EXPECT_EQ(get_u32(OBJ + 80), MESH);
}

// The record is a resource object of the keyed directory, the first made for its key whatever
// class took it: its word names a mesh only where a noted pack resource starts. A save object's
// size (low memory), a word inside the mesh's resource and one in memory no pack resource holds
// give a draw object without a mesh, which draws nothing and changes no record of them; the line
// for it is the holder's binding's.
TEST_F(DrawObject, ARecordWordWhereNoPackResourceStartsGivesNoMesh) {
  const struct {
    const char* name;
    u32 word;
  } cases[] = {{"a save object's size", 0x4430},
               {"inside the mesh's resource", MESH + 0x10},
               {"memory no pack resource holds", 0x5f6000}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    plant_mesh(1);
    std::memset(mem_host_ptr(k.word), 0, 0x80);  // a mesh of no records there
    mem_store32(RECORD + 20, k.word);
    const std::string err = stderr_of([&] { call<u32>(OBJECT_INIT, OBJ, OWNER, RECORD, 0); });
    EXPECT_EQ(get_u32(OBJ + 80), 0u);
    EXPECT_EQ(get_vec4(OBJ + 32), (test::Vec4{0, 0, 0, 0}));
    EXPECT_TRUE(err.empty()) << err;
  }
}

// The record's word names a mesh only where a pack resource of the mesh class starts that a
// binding bound: the same sound mesh noted for the data class (an image's Surface, laid out), or
// for the mesh class before any binding bound it, gives a draw object without a mesh, quietly
// (the binding, which comes first, says why); bound, it is taken up.
TEST_F(DrawObject, AMeshOfAnotherClassOrThatNoBindingBoundIsNotTakenUp) {
  plant_mesh(1);
  const struct {
    const char* name;
    std::function<void()> note;
    bool taken;
  } cases[] = {
      {"a Surface of the data class",
       [] {
         guest::res_bytes_note(3, MESH, 0x1000, guest::RES_CLASS_SURFACE);
         guest::res_laid_out_mark(MESH);
       },
       false},
      {"a mesh no binding bound", [] { test::note_mesh(MESH, 0x1000); }, false},
      {"a mesh its binding bound", [] { test::note_mesh(MESH, 0x1000, true); }, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    guest::res_bytes_forget(3);
    k.note();
    const std::string err = stderr_of([&] { call<u32>(OBJECT_INIT, OBJ, OWNER, RECORD, 0); });
    EXPECT_EQ(get_u32(OBJ + 80), k.taken ? MESH : 0u);
    EXPECT_TRUE(err.empty()) << err;
  }
}

}  // namespace draw_object_test
}  // namespace model_test
