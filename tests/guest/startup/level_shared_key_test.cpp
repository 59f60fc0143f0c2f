// A level whose resource directory's first group makes the object of the effect data's key (2)
// or of the statue's mesh's key (5) an object of another class: all entries of a key share the
// first object made for it, so the level's load takes the effect data, and the statue's model
// its mesh, from word +20 of that object. A save-data object holds its resource's size there, a
// font object the font its preparation made on the heap, a world object the start of its name
// (here the address of its own name buffer). None is a pack resource: the effect data's
// start-up and the mesh's binding once took each as their data and rewrote what lay there. The
// level's load stops for such effect data, as for a wrong tag, and the statue's mesh is refused
// as it binds (the level plays on); one line each, and nothing of what lay there changes.
//
// The machine, the game data planted and the level's files are the level fixture's
// (level_fixture.h). The game data no document gives that these levels reach besides: the save,
// font and world classes' tables of virtual operations (prepare, finish and, for a mesh holder,
// the palette counts of its mesh: the resource classes' shared entry that answers 1). What reaches
// the GIF goes nowhere.
#include <cstdio>
#include <string>
#include <vector>

#include "guest/model/model.h"
#include "guest/model_draw/model_draw.h"
#include "guest/particles/particles.h"
#include "guest/script/script.h"
#include "guest/script_types_3/prop_types.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/text_ui/text_ui.h"
#include "guest/world/world_image.h"
#include "runtime/host/diag.h"
#include "tests/guest/startup/level_fixture.h"

namespace level_shared_key_test {

using namespace level_fixture;

constexpr s32 EFFECTS_KEY = 2, MESH_KEY = 5;
constexpr u32 SAVE_CLASS = 0x394c70, FONT_CLASS = 0x394bc0, WORLD_CLASS = 0x394c10;
constexpr u32 SAVE_TYPE = 30, FONT_TYPE = 6005, WORLD_TYPE = 1000;
constexpr u32 FONT_PREPARE = 0x1a1080, RETURN_ONE = 0x1a11c0;
// The classes' finish, a stand-in that answers 1 and looks at the object of the shared key.
constexpr u32 FINISH = 0x0f7000;
// The bytes watched where the object's word points: a mesh's header (binding writes its +6, +96,
// +104 and +108), and more than the effect data's.
constexpr u32 WATCHED = guest::MESH_HEADER_BYTES;

class LevelSharedKey : public LevelMachine {
 protected:
  LevelSharedKey() : LevelMachine(Gif::NOWHERE) {}
  void SetUp() override {
    LevelMachine::SetUp();
    for (u32 table : {SAVE_CLASS, FONT_CLASS, WORLD_CLASS}) {
      put_u32(table + gs::RES_PREPARE, RETURN_ONE);
      put_u32(table + gs::RES_FINISH, FINISH);
      put_u32(table + guest::MESH_HOLDER_SLOT_VALUE, RETURN_ONE);
    }
    put_u32(FONT_CLASS + gs::RES_PREPARE, FONT_PREPARE);
    // As the directory is finished, the object of the shared key and the bytes its word names.
    on_call(FINISH, [this](GuestContext& c) {
      const u32 o = reg_u32(c, R_A0);
      if (s32(mem_load32(o + gs::RES_KEY)) == key) {
        object = o;
        word = mem_load32(o + gs::RES_DATA);
        if (u64(word) + WATCHED <= RAM_SIZE) watched = get_bytes(word, WATCHED);
      }
      reg_set_u32(c, R_V0, 1);
    });
  }
  // The directory's first group, (0, 0): one entry of `type` with the shared key.
  void more_level_files(std::vector<std::string>&, std::vector<test::DirGroup>& groups) override {
    groups.push_back({0, 0, {{type, key, name}}});
    if (font_group) groups.push_back({FONTS_KIND, 1, {{FONT_TYPE, key, ""}}});
  }
  // The statue's model object, once the level is loaded.
  u32 statue_model() {
    const u32 statue = get_u32(get_u32(get_u32(guest::SCRIPT_STATICS) + 4 + 4 * 2) +
                               guest::SINST_NATIVE);
    return get_u32(statue + guest::ST36_MODEL);
  }
  std::string entered() {
    boot();
    make_play_phase();
    testing::internal::CaptureStderr();
    enter_level();
    return testing::internal::GetCapturedStderr();
  }

  u32 type = SAVE_TYPE;
  s32 key = EFFECTS_KEY;
  std::string name;
  // A group of the level's fonts (kind 21, index 1) whose font entry shares the key.
  static constexpr u32 FONTS_KIND = 21;
  bool font_group = false;
  // What the finish saw.
  u32 object = 0, word = 0;
  std::vector<u8> watched;
};

TEST_F(LevelSharedKey, AnObjectOfAnotherClassFirstForTheKeyGivesNoDataAndNothingIsWritten) {
  using namespace guest;
  const struct {
    const char* what;
    u32 type;
    s32 key;
  } cases[] = {
      {"a save-data object first for the effect data's key", SAVE_TYPE, EFFECTS_KEY},
      {"a font object first for the effect data's key", FONT_TYPE, EFFECTS_KEY},
      {"a world object first for the effect data's key", WORLD_TYPE, EFFECTS_KEY},
      {"a save-data object first for the mesh's key", SAVE_TYPE, MESH_KEY},
      {"a font object first for the mesh's key", FONT_TYPE, MESH_KEY},
      {"a world object first for the mesh's key", WORLD_TYPE, MESH_KEY},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    type = k.type;
    key = k.key;
    name.clear();
    if (k.type == WORLD_TYPE) {
      // A name of three characters: a load of the same layout learns where the world object
      // lands, then its name is the address of its own name buffer (each of the address's three
      // low bytes not 0, so that the copy keeps them).
      name = "\x01\x01\x01";
      restart();
      entered();
      ASSERT_NE(object, 0u);
      u32 at = object + gs::RES_DATA;
      while ((at & 0xff) == 0 || (at & 0xff00) == 0 || (at & 0xff0000) == 0) ++at;
      ASSERT_LT(at, object + gs::RES_DATA + 16);
      name = {char(at), char(at >> 8), char(at >> 16)};
      leave_level();
    }
    restart();
    host::diag_limits_reset();  // a line for each case
    object = word = 0;
    watched.clear();
    const std::string err = entered();
    ASSERT_NE(object, 0u) << "the first object made for the key";
    ASSERT_NE(word, 0u);
    ASSERT_FALSE(res_bytes_starts(word)) << "no pack resource";
    if (k.type == SAVE_TYPE) {
      EXPECT_EQ(word, k.key == EFFECTS_KEY ? 0x100u : u32(test::statue_mesh_file().size()))
          << "the resource's size";
    }
    if (k.type == WORLD_TYPE) {
      EXPECT_LT(word - object - gs::RES_DATA, 16u) << "its own name buffer";
    }
    ASSERT_EQ(watched.size(), WATCHED);
    std::string frames_err;
    if (k.key == EFFECTS_KEY) {
      // The load stops where it starts the particle system: no effect data, no heap mark.
      EXPECT_EQ(get_u32(PS_EFFECT_DATA), 0u);
      EXPECT_EQ(get_u32(gs::GAME_LEVEL + gs::GL_HEAP_MARK), 0u) << "the load stopped";
      char line[128];
      std::snprintf(line, sizeof line,
                    "[keytable] entry 1002: its data word %08x names no pack resource's start: "
                    "no data\n",
                    word);
      EXPECT_EQ(lines_with(err, line), 1u) << err;
      EXPECT_EQ(lines_with(err, "[keytable]"), 1u) << err;
    } else {
      ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
      EXPECT_NE(get_u32(PS_EFFECT_DATA), 0u);
      const u32 model = statue_model();
      ASSERT_NE(model, 0u);
      EXPECT_EQ(get_u32(model + MO_MESH_HOLDER), object) << "the shared object is its holder";
      EXPECT_EQ(get_u32(model + MO_MAIN_GROUPS), 0u) << "no group list";
      const u32 d = get_u32(model + MO_DRAW_OBJECT);
      ASSERT_NE(d, 0u);
      EXPECT_EQ(get_u32(d + MDRAW_MESH), 0u) << "its draw object has no mesh";
      testing::internal::CaptureStderr();
      played();
      frames_err = testing::internal::GetCapturedStderr();
      char line[128];
      std::snprintf(line, sizeof line,
                    "[model] mesh at %08x refused: no pack resource starts there (its resource "
                    "object at %08x)\n",
                    word, object);
      EXPECT_EQ(lines_with(err, line), 1u) << err;
      EXPECT_EQ(lines_with(err + frames_err, "[model]"), 1u) << err << frames_err;
    }
    EXPECT_EQ(get_bytes(word, WATCHED), watched) << "what lay there unchanged";
    leave_level();
  }
}

// The level's first text font shares its key with a save-data object made first: the text slot
// takes no font (one line), where it once took the resource's size as a font record and every
// text drew from what lay there; the level plays.
TEST_F(LevelSharedKey, AFontEntryWhoseKeyAnotherClassMadeFirstGivesTheTextSlotNoFont) {
  using namespace guest;
  type = SAVE_TYPE;
  key = MESH_KEY;
  font_group = true;
  restart();
  const std::string err = entered();
  ASSERT_NE(object, 0u);
  ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
  EXPECT_EQ(text_font_in_slot(0), 0u);
  char line[128];
  std::snprintf(line, sizeof line,
                "[keytable] font word %08x of the object at %08x is no font the font class made: "
                "no font\n",
                word, object);
  EXPECT_EQ(lines_with(err, line), 1u) << err;
  played();
  leave_level();
}

}  // namespace level_shared_key_test
