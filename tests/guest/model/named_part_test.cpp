#include <functional>

#include "runtime/host/diag.h"
#include "tests/guest/model/model_obj_extras_fixture.h"
#include "tests/support/pack_file_notes.h"

namespace model_extras_test {
namespace named_part_test {

constexpr u32 APPLY = 0x236170, REMOVE = 0x2364c0;
constexpr u32 HEAP_BOTTOM = 0x399a60, HEAP_FREE = 0x399a64;
constexpr u32 ANIM_HOLDER_FIELD = 1196, MESH_HOLDER_FIELD = 1200;
constexpr u32 MESH_HOLDER = 0x670000, HOLDER_TABLE = 0x670100, WANTS_SECOND = 0x0e3000;
constexpr u32 MESH = 0x671000, ELEMENTS = 0x671200, SUBS = 0x672000, ANIM_HOLDER = 0x673000;
constexpr u32 RECORD = 0x674000, BLOCK = 0x680000, DRAW = 0x675000;
constexpr u32 ANIM_RES = 0x676000;

class NamedPart : public ModelObjTest {
 protected:
  u32 wants_second = 0;

  void SetUp() override {
    ModelObjTest::SetUp();
    put_string(guest::NAMED_PART_TAG_2, "PRT2");
    put_string(guest::NAMED_PART_TAG_3, "PRT3");
    put_u32(OBJ + MESH_HOLDER_FIELD, MESH_HOLDER);
    put_u32(OBJ + ANIM_HOLDER_FIELD, ANIM_HOLDER);
    put_u32(OBJ + M_DRAW, DRAW);
    test::plant_holder(MESH_HOLDER, guest::RES_CLASS_MESH, MESH, HOLDER_TABLE);
    note_mesh();
    put_vtable(HOLDER_TABLE, {0, 0, 0, 0, 0, WANTS_SECOND});
    on_call(WANTS_SECOND, [this](GuestContext& c) {
      EXPECT_EQ(reg_u32(c, R_A0), MESH_HOLDER);
      reg_set_u32(c, R_V0, wants_second);
    });
    test::plant_holder(ANIM_HOLDER, guest::res_type_class(guest::MODEL_ANIM_TYPE), ANIM_RES);
    put_u32(HEAP_BOTTOM, 0x900000);
    put_u32(HEAP_FREE, 0x100000);
    test::plant_holder(RECORD, guest::res_type_class(guest::MODEL_PART_TYPE), BLOCK);
  }
  // The mesh as a pack's resource, its bytes (its element table among them) noted as the
  // resource directory notes them, planted as its binding leaves it.
  static void note_mesh() { test::note_mesh(MESH, SUBS - MESH, true); }
  // n elements; flagged ones take named-part data and lead to m sub-records each.
  void put_elements(const std::vector<std::pair<bool, u16>>& elements) {
    put_u32(MESH + 100, u32(elements.size()));
    put_u32(MESH + 104, ELEMENTS);
    for (u32 i = 0; i < elements.size(); ++i) {
      const u32 el = ELEMENTS + 32 * i;
      put_u8(el + 3, elements[i].first ? 0x03 : 0x01);
      put_u16(el + 6, elements[i].second);
      for (u32 w = 12; w < 28; w += 4) put_u32(el + w, 0xdd000000 + w);
    }
  }
  u32 el(u32 i) { return ELEMENTS + 32 * i; }
  u32 apply() { return call<u32>(APPLY, OBJ, RECORD); }
};

TEST_F(NamedPart, KindTwoFillsFlaggedElementsAndFixesSubRecords) {
  put_elements({{false, 0}, {true, 2}, {false, 0}});
  put_string(BLOCK, "PRT2");
  // entry 1 (at block + 24): data offsets, sub-records at block + 0x200
  put_words(BLOCK + 4 + 20, {0x100, 0x200, 0, 0x300, 0xabcd1234});
  // the element's sub-records sit in the block; the fix-up list starts at block + 64
  put_words(BLOCK + 64, {0x400, 0x500});
  EXPECT_EQ(apply(), 1u);
  EXPECT_EQ(get_u32(el(1) + 12), BLOCK + 0x100);
  EXPECT_EQ(get_u32(el(1) + 16), BLOCK + 0x200);
  EXPECT_EQ(get_u32(el(1) + 20), 0xdd000000u + 20);  // a zero offset keeps the old word
  EXPECT_EQ(get_u32(el(1) + 24), BLOCK + 0x300);
  EXPECT_EQ(get_u16(el(1) + 10), 0x1234);
  EXPECT_EQ(get_u32(BLOCK + 0x200 + 12), BLOCK + 0x400);
  EXPECT_EQ(get_u32(BLOCK + 0x210 + 12), BLOCK + 0x500);
  for (u32 i : {0u, 2u}) EXPECT_EQ(get_u32(el(i) + 12), 0xdd00000cu) << i;
  EXPECT_EQ(get_u8(OBJ + M_FLAGS) & 0x40, 0x40);
  // the holder does not ask for a second instance: none is built
  EXPECT_EQ(get_u32(OBJ + M_SECOND), 0u);
  EXPECT_EQ(get_u32(DRAW + 12), 0u);

  // applied already: refused
  EXPECT_EQ(apply(), 0u);
  // remove clears the data words of flagged elements only, even the one apply kept
  EXPECT_EQ(call<u32>(REMOVE, OBJ), 1u);
  for (u32 w = 12; w < 28; w += 4) EXPECT_EQ(get_u32(el(1) + w), 0u) << w;
  EXPECT_EQ(get_u16(el(1) + 10), 0x1234);
  EXPECT_EQ(get_u32(el(0) + 12), 0xdd00000cu);
  EXPECT_EQ(get_u8(OBJ + M_FLAGS) & 0x40, 0);
  EXPECT_EQ(call<u32>(REMOVE, OBJ), 0u);
}

TEST_F(NamedPart, KindThreeAndASharedFixUpList) {
  put_elements({{true, 2}, {true, 3}});
  put_string(BLOCK, "PRT3xyz");
  // entries of 24 bytes: e0 -> +4 (with e1), e1 -> +12, e2 -> +16, e3 -> +20, e4 -> +24, e5 -> +10
  put_words(BLOCK + 4, {0x7777, 0x100, 0x200, 0x300, 0x340, 0x11});
  put_words(BLOCK + 28, {0x8888, 0, 0x280, 0, 0, 0x22});
  put_u16(el(1) + 4, 0x5555);
  put_words(BLOCK + 52, {0x1000, 0x1004, 0x2000, 0x2004, 0x2008});
  EXPECT_EQ(apply(), 1u);
  EXPECT_EQ(get_u16(el(0) + 4), 0x7777);
  EXPECT_EQ(get_u32(el(0) + 12), BLOCK + 0x100);
  EXPECT_EQ(get_u32(el(0) + 16), BLOCK + 0x200);
  EXPECT_EQ(get_u32(el(0) + 20), BLOCK + 0x300);
  EXPECT_EQ(get_u32(el(0) + 24), BLOCK + 0x340);
  EXPECT_EQ(get_u16(el(0) + 10), 0x11);
  // e1 = 0: +12 and +4 keep their values
  EXPECT_EQ(get_u16(el(1) + 4), 0x5555);
  EXPECT_EQ(get_u32(el(1) + 12), 0xdd00000cu);
  EXPECT_EQ(get_u32(el(1) + 16), BLOCK + 0x280);
  EXPECT_EQ(get_u16(el(1) + 10), 0x22);
  // two and three sub-records take fix-up words 0-1 and 2-4
  EXPECT_EQ(get_u32(BLOCK + 0x200 + 12), BLOCK + 0x1000);
  EXPECT_EQ(get_u32(BLOCK + 0x210 + 12), BLOCK + 0x1004);
  EXPECT_EQ(get_u32(BLOCK + 0x280 + 12), BLOCK + 0x2000);
  EXPECT_EQ(get_u32(BLOCK + 0x290 + 12), BLOCK + 0x2004);
  EXPECT_EQ(get_u32(BLOCK + 0x2a0 + 12), BLOCK + 0x2008);
}

TEST_F(NamedPart, UnknownTagDoesNothingAndLeavesTheFlagClear) {
  put_elements({{true, 0}});
  put_string(BLOCK, "PRT4");
  put_words(BLOCK + 4, {0x100, 0, 0, 0, 0});
  EXPECT_EQ(apply(), 1u);
  EXPECT_EQ(get_u32(el(0) + 12), 0xdd00000cu);
  EXPECT_EQ(get_u8(OBJ + M_FLAGS) & 0x40, 0);
  put_string(BLOCK, "PRT2");
  EXPECT_EQ(apply(), 1u);
  EXPECT_EQ(get_u32(el(0) + 12), BLOCK + 0x100);
}

// A part's record that is no object the directory made of the named parts' class (nor a request
// the sequencer noted as one) applies nothing, however sound the block its word names: none of
// its words is read, one line.
TEST_F(NamedPart, ARecordTheDirectoryDidNotMakeAppliesNothing) {
  put_elements({{true, 0}});
  put_string(BLOCK, "PRT2");
  put_words(BLOCK + 4, {0x100, 0, 0, 0, 0});
  guest::res_object_forget(RECORD);
  host::diag_limits_reset();
  testing::internal::CaptureStderr();
  EXPECT_EQ(apply(), 1u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[model] named part refused: 00674000 is no resource object the directory made\n");
  EXPECT_EQ(get_u32(el(0) + 12), 0xdd00000cu);
  EXPECT_EQ(get_u8(OBJ + M_FLAGS) & 0x40, 0);
}

TEST_F(NamedPart, SecondInstanceWhenTheMeshHolderAsks) {
  put_elements({});
  put_string(BLOCK, "PRT2");
  put_u32(OBJ + M_SECOND, 0x1234560);
  EXPECT_EQ(apply(), 1u);  // the holder answers 0: the second instance stays
  EXPECT_EQ(get_u32(OBJ + M_SECOND), 0x1234560u);
  call<u32>(REMOVE, OBJ);
  EXPECT_EQ(get_u32(OBJ + M_SECOND), 0u);

  wants_second = 1;
  EXPECT_EQ(apply(), 1u);
  // a morph controller built in a fresh heap block on the mesh and animation holders' resources
  const u32 second = get_u32(OBJ + M_SECOND);
  EXPECT_EQ(second, 0x900000u);
  EXPECT_EQ(get_u32(second + guest::MORPH_CTL_MESH), MESH);
  EXPECT_EQ(get_u32(second + guest::MORPH_CTL_RES), ANIM_RES);
  EXPECT_EQ(get_u32(second + guest::MORPH_CTL_SELECTOR), 1u);
  EXPECT_EQ(get_u32(second + guest::MORPH_CTL_PART_COUNT), 0u);
  EXPECT_EQ(get_u32(DRAW + 12), second);
  // remove forgets it in the object only
  call<u32>(REMOVE, OBJ);
  EXPECT_EQ(get_u32(OBJ + M_SECOND), 0u);
  EXPECT_EQ(get_u32(DRAW + 12), second);

  // the heap is out: both words become 0 and no instance is built
  put_u32(HEAP_FREE, 0);
  EXPECT_EQ(apply(), 1u);
  EXPECT_EQ(get_u32(OBJ + M_SECOND), 0u);
  EXPECT_EQ(get_u32(DRAW + 12), 0u);
}

// A model object the heap gave no draw object: the second instance is kept by the object alone
// (address 0 would take it at +12).
TEST_F(NamedPart, WithoutADrawObjectTheSecondInstanceIsTheObjectsAlone) {
  put_elements({});
  put_string(BLOCK, "PRT2");
  put_u32(OBJ + M_DRAW, 0);
  put_u32(12, 0xa5a5a5a5);
  wants_second = 1;
  EXPECT_EQ(apply(), 1u);
  EXPECT_EQ(get_u32(OBJ + M_SECOND), 0x900000u);
  EXPECT_EQ(get_u32(12), 0xa5a5a5a5u);
}

// A block a pack file brought: one whose sub-records or data lie past the file's end, whose
// sub-records lie over the fix-up words it reads, or whose mesh's element table is no table of
// the mesh (an offset its preparation never made an address, which named low RAM) is refused
// whole and changes nothing; so is one whose mesh holder's word names no pack resource (the
// holder the first object made for its key, of another class: the elements there were once
// written as the mesh's). The same block holding what it claims is applied as before.
TEST_F(NamedPart, ABlockIsAppliedOnlyInsideTheBytesItCameWith) {
  constexpr u32 PACK = 0x67f000, HANDLE = 0x67f100, FILE = 0xa0;
  struct Case {
    const char* what;
    std::function<void()> damage;
    u32 file;
    const char* refusal;
    bool mesh_a_resource = true;
  };
  const Case cases[] = {
      {"the whole block", [] {}, FILE, nullptr},
      {"a sub-record behind the file", [] {}, 0x90, "sub-records beyond its bytes"},
      {"a data offset behind the file", [this] { put_u32(BLOCK + 24 + 12, FILE); }, FILE,
       "a data offset beyond its bytes"},
      {"sub-records over the fix-up words", [this] { put_u32(BLOCK + 24 + 4, 0x20); }, FILE,
       "a sub-record over its fix-up words"},
      {"an element table the mesh never placed", [this] { put_u32(MESH + 104, 0x200); }, FILE,
       "its mesh's elements lie outside the mesh"},
      {"a file of two bytes", [] {}, 2, "its tag beyond its bytes"},
      {"a mesh no pack resource holds", [] {}, FILE, "its mesh's elements lie outside the mesh",
       false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    put_u8(OBJ + M_FLAGS, 0);
    for (u32 a = 0; a < 0x400; a += 4) put_u32(a, 0), put_u32(BLOCK + a, 0x5a5a5a5a);
    put_elements({{false, 0}, {true, 2}});
    put_string(BLOCK, "PRT2");
    put_words(BLOCK + 4 + 20, {0x40, 0x80, 0, 0x60, 0x1234});  // sub-records at +0x80
    put_words(BLOCK + 44, {0x30, 0x34});                        // the fix-up words
    k.damage();
    guest::res_bytes_forget(3);
    if (k.mesh_a_resource) note_mesh();
    test::note_pack_file(ctx, PACK, HANDLE, BLOCK, k.file);
    std::vector<u32> block, elements;
    for (u32 a = 0; a < 0x400; a += 4) block.push_back(get_u32(BLOCK + a));
    for (u32 a = 0; a < 64; a += 4) elements.push_back(get_u32(ELEMENTS + a));
    testing::internal::CaptureStderr();
    EXPECT_EQ(apply(), 1u);
    const std::string diag = testing::internal::GetCapturedStderr();
    for (u32 a = 0; a < 0x400; a += 4) EXPECT_EQ(get_u32(a), 0u) << "low RAM at " << a;
    if (k.refusal == nullptr) {
      EXPECT_EQ(diag, "");
      EXPECT_EQ(get_u32(el(1) + 12), BLOCK + 0x40);
      EXPECT_EQ(get_u32(BLOCK + 0x80 + 12), BLOCK + 0x30);
      EXPECT_EQ(get_u32(BLOCK + 0x90 + 12), BLOCK + 0x34);
      EXPECT_EQ(get_u8(OBJ + M_FLAGS) & 0x40, 0x40);
      continue;
    }
    EXPECT_EQ(diag, std::string("[model] named part at 00680000 refused: ") + k.refusal + "\n");
    for (u32 i = 0; i < block.size(); ++i) EXPECT_EQ(get_u32(BLOCK + 4 * i), block[i]) << 4 * i;
    for (u32 i = 0; i < elements.size(); ++i)
      EXPECT_EQ(get_u32(ELEMENTS + 4 * i), elements[i]) << 4 * i;
    EXPECT_EQ(get_u8(OBJ + M_FLAGS) & 0x40, 0);
  }
}

}  // namespace named_part_test
}  // namespace model_extras_test
