// The classes of the keyed resource directory that write into their data, over the real
// directory: a pack file that claims more than it holds (a scene record, a script image, effect
// data or a routine library cut short, the rest of it lying in the bytes behind the file) is
// refused with its line and nothing of it or of the 0x400 bytes behind it changes; the same file
// whole is created and prepared as before.
#include <functional>
#include <string>

#include "guest/front_end/front_end.h"
#include "guest/particles/particles.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/sequencer/sequencer.h"
#include "guest/system/system.h"
#include "tests/guest/startup/startup_test.h"
#include "tests/support/level_files.h"
#include "tests/support/script_asm.h"

namespace startup_test {
namespace keyed_resource_bounds_cases {

constexpr u32 POPULATE = 0x19fff0;
constexpr u32 HEAP = 0x800000, HEAP_BYTES = 0x100000;
constexpr u32 IMAGE = 0x600000, PACK = 0x5e0000, HANDLE = 0x630000, FILE = 0x710000;
constexpr u32 SLOT = 3, KEY = 5, BEHIND = 0x400;
constexpr u32 ROUTINE_TAG = 0x3828b0;
constexpr u32 CLASS_TABLES[] = {0x394c00, 0x394bf0, 0x395840, 0x395850, 0x395870, 0x395880};

inline void put32(std::vector<u8>& b, u32 at, u32 v) { test::put_le32(b, at, v); }

// A script image of one class with two states and one string.
std::vector<u8> script_image(u32* strings) {
  test::ScriptImageDesc desc;
  test::ScriptClassDesc cls;
  cls.name = "Door";
  cls.states = {{{"Open", test::ScriptCode().ret(1, 0)}}, {{"Shut", test::ScriptCode().ret(1, 0)}}};
  desc.classes.push_back(cls);
  desc.strings = {"hello"};
  const test::ScriptImage img = test::build_script_image(FILE, desc);
  *strings = img.str - FILE;
  return img.bytes;
}

class KeyedResourceBounds : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    plant_heap(HEAP, HEAP_BYTES);
    put_string(0x383468, "KEYT");
    put_string(ROUTINE_TAG, "RLIB");
    const u32 accept = fake();
    stub_with(accept, [](GuestContext& c) { reg_set_u32(c, R_V0, 1); });
    for (u32 vt : CLASS_TABLES) {
      put_u32(vt + RES_PREPARE, accept);
      put_u32(vt + RES_FINISH, accept);
    }
  }

  // The resource `whole` at FILE with the 0x400 bytes behind it cleared, its pack's file of
  // `held` bytes (what the loader read), and a directory of one entry of `type` naming it; the
  // directory built. Returns the entry's object.
  u32 build(u32 type, const std::vector<u8>& whole, u32 held) {
    for (u32 a = FILE; a < FILE + whole.size() + BEHIND; a += 4) put_u32(a, 0);
    put_bytes(FILE, whole);
    // The pack as the loader leaves it: the file a file entry that the directory names.
    const u32 list = PACK + 44 + 8;
    put_u32(HANDLE, PACK);
    put_words(PACK + 16, {FILE + held - PACK, 0, 1, 1, 1, PACK + 44, list});
    put_words(PACK + 44, {KEY, list});
    put_words(list, {16, held, FILE, 0});
    put_string(IMAGE, "KEYT");
    put_f32(IMAGE + 4, 2.0f);
    put_words(IMAGE + 8, {1, 16, 1, 0, 1, type, KEY, 0, 0});
    EXPECT_EQ(call<u32>(POPULATE, SLOT, IMAGE, HANDLE, 0u), 1u);
    return get_u32(IMAGE + 16 + 12 + 12);
  }
  static std::vector<u8> watched(size_t bytes) {
    std::vector<u8> b(bytes + BEHIND);
    mem_read_block(FILE, b.data(), u32(b.size()));
    return b;
  }
};

// Each class: its type, the resource whole, the bytes a cut file holds, its load (the
// directory's creation, then the class's own load operation on the object), its line.
struct Case {
  const char* name;
  u32 type;
  std::vector<u8> whole;
  u32 cut;
  std::function<u32(GuestContext&, u32 object)> load;  // 1: taken, 0: refused
  std::string line;
  std::function<void()> prepared;  // what the whole one shows
  // What a cut one's load answers: 0 where the level's load stops, as for a wrong tag; 1 where
  // the resource is left out (the object keeps no data) and the level plays without it.
  u32 refused = 0;
};

TEST_F(KeyedResourceBounds, AFileThatClaimsMoreThanItHoldsIsRefusedAndNothingOutsideIsWritten) {
  u32 strings = 0;
  const std::vector<u8> image = script_image(&strings);
  const Case cases[] = {
      {"scene record: its chain word 4 bytes past a file of 8", 1003, test::scene_record_file(), 8,
       [](GuestContext&, u32 o) { return u32(mem_load32(o + RES_DATA) != 0); },
       "[scene] scene record at 0x00710000 refused",
       [] {
         EXPECT_EQ(mem_load32(FILE + guest::SEQSCENE_RECORDS), FILE + 28) << "relocated";
       }},
      {"script image: cut at its string table", 1001, image, strings,
       [](GuestContext& c, u32 o) { return guest::script_load_image(c, mem_load32(o + RES_DATA)); },
       "[script] image at 0x00710000: the STR section at",
       [strings] {
         EXPECT_EQ(mem_load32(guest::SCRIPT_STR), FILE + strings);
         EXPECT_GT(mem_load32(FILE + strings + 12), FILE) << "its text offset relocated";
       }},
      // The level's effect data: its texture atlas at 0x40, the atlas's surface at 0x80.
      {"effect data: its atlas behind its header", 1002, test::effect_data_image(),
       guest::ED_HEADER_BYTES,
       [](GuestContext& c, u32 o) {
         return guest::particle_system_init(c, mem_load32(o + RES_DATA), 16, 0);
       },
       "[effects] effect data at 0x00710000 refused: texture atlas",
       [] {
         EXPECT_EQ(mem_load32(guest::PS_EFFECT_DATA), FILE);
         EXPECT_EQ(mem_load32(FILE + 0x40 + guest::FTA_SURFACE_A), FILE + 0x80);
       }},
      {"routine library: its definition's tracks behind the file", 9000, test::routine_library_file(), 0x60,
       [](GuestContext& c, u32 o) { return guest::routine_library_load_hook(c, o); },
       "[script] routine library at 0x00710000 refused: definitions past its bytes",
       [] {
         EXPECT_EQ(mem_load32(FILE + 0x20 + guest::RDEF_TRACKS), FILE + 0x20 + guest::RDEF_BYTES);
       },
       1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SetUp();
    // The file as planted: the resource, its rest behind the file, then cleared bytes.
    std::vector<u8> planted(k.whole.size() + BEHIND, 0);
    std::copy(k.whole.begin(), k.whole.end(), planted.begin());
    testing::internal::CaptureStderr();
    u32 o = build(k.type, k.whole, k.cut);
    // The scene record is prepared as the directory makes it: its load is the creation.
    const std::vector<u8> made = watched(k.whole.size());
    const u32 taken = o != 0 ? k.load(ctx, o) : 2;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(taken, k.refused);
    if (k.refused != 0) {
      EXPECT_EQ(get_u32(o + RES_DATA), 0u) << "the object keeps no data";
    }
    EXPECT_NE(err.find(k.line), std::string::npos) << err;
    EXPECT_EQ(made, planted);
    EXPECT_EQ(watched(k.whole.size()), planted);
    TearDown();

    SetUp();
    testing::internal::CaptureStderr();
    o = build(k.type, k.whole, u32(k.whole.size()));
    EXPECT_EQ(k.load(ctx, o), 1u);
    EXPECT_EQ(testing::internal::GetCapturedStderr().find(k.line.substr(0, 9)), std::string::npos);
    k.prepared();
    TearDown();
  }
}

// Classes that only read their data read it only inside its bytes: a string block of one
// header whose entry (its id and its text) lies behind the file finds nothing, as does a scene
// file descriptor of 8 bytes whose name and size lie behind; whole, both are read as before.
TEST_F(KeyedResourceBounds, ReadersFindNothingBehindTheirFile) {
  constexpr u32 ID = 77, STRING_BANK = 0, OBJECT = 0x650000, FALLBACK = guest::UI_STRING_FALLBACK;
  std::vector<u8> block(32);
  put32(block, guest::SB_LAST, 0);
  put32(block, guest::SB_ENTRIES, ID);
  put32(block, guest::SB_ENTRIES + guest::SB_ID_OFFSET, 24);
  block[24] = 'h';
  std::vector<u8> desc(32);
  std::memcpy(desc.data() + guest::ST15_DESC_NAME, "scene", 6);
  put32(desc, guest::ST15_DESC_SIZE, 0x800);
  struct Reader {
    const char* name;
    u32 type;
    const std::vector<u8>& whole;
    u32 cut;
    std::function<u32(GuestContext&, u32 object)> read;  // what the class found in its data
    u32 found;                                           // what it finds in the whole one
    u32 none;                                            // and in the cut one
  } readers[] = {
      {"string block: its one entry behind its header", 1006, block, guest::SB_ENTRIES,
       [](GuestContext& c, u32 o) {
         guest::ui_string_banks_init(c, 1);
         mem_store32(mem_load32(guest::UI_BANK_TABLE), mem_load32(o + RES_DATA));
         return guest::ui_string_get_variant(c, STRING_BANK, ID, 0);
       },
       FILE + 24, FALLBACK},
      {"scene file descriptor: its name and size behind 8 bytes", 1005, desc, 8,
       [](GuestContext& c, u32 o) {
         // The sequencer's arena, with room to lend.
         mem_store32(guest::SEQ_MEM_BASE, 0x900000), mem_store32(guest::SEQ_MEM_TOTAL, 0x10000);
         mem_store32(guest::SEQ_ARENA_FREE, 0x10000), mem_store8(guest::SEQ_LENT_FLAG, 0);
         mem_store32(OBJECT + guest::ST15_FILE_SCENE, o);
         guest::st15_load_begin(c, OBJECT);
         return mem_load32(OBJECT + guest::ST15_LOAD_STATE);
       },
       u32(guest::ST15_HELD), u32(guest::ST15_LOADED)},
  };
  for (const Reader& k : readers) {
    for (const bool whole : {false, true}) {
      SCOPED_TRACE(std::string(k.name) + (whole ? ", whole" : ", cut"));
      SetUp();
      for (u32 w = 0; w < 0x400; w += 4) put_u32(OBJECT + w, 0);
      const u32 o = build(k.type, k.whole, whole ? u32(k.whole.size()) : k.cut);
      testing::internal::CaptureStderr();
      EXPECT_EQ(k.read(ctx, o), whole ? k.found : k.none);
      testing::internal::GetCapturedStderr();
      TearDown();
    }
  }
}

}  // namespace keyed_resource_bounds_cases
}  // namespace startup_test
