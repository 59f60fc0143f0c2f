// A level whose resource directory's first group makes the object of the effect data's key (2)
// or of the statue's mesh's key (5) an object of another class: all entries of a key share the
// first object made for it, so the level's load takes the effect data, and the statue's model
// its mesh, from word +20 of that object. A save-data object holds its resource's size there, a
// world object the start of its name (here the address of its own name buffer); a font object
// the font its preparation makes on the heap, here none, as the file is no font (one line). None
// is a pack resource: the effect data's start-up and the mesh's binding once took each as their
// data and rewrote what lay there. Their takers now ask the object its class first and read none
// of its words. The level's load stops for such effect data, as for a wrong tag, and the
// statue's mesh is refused as it binds (the level plays on); one line each, naming the object's
// class, and nothing of what lay there changes. And the level's fonts: one font file under two
// ids, and a font inside a font file under a second id.
//
// The machine, the game data planted and the level's files are the level fixture's
// (level_fixture.h). The game data no document gives that these levels reach besides: the save,
// font, world and plain classes' tables of virtual operations (prepare, finish and, for a mesh
// holder, the palette counts of its mesh: the resource classes' shared entry that answers 1). What
// reaches the GIF goes nowhere.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "guest/model/model.h"
#include "guest/model_draw/model_draw.h"
#include "guest/particles/particles.h"
#include "guest/render/render.h"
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
constexpr u32 SAVE_CLASS = 0x394c70, FONT_CLASS = 0x394bc0, WORLD_CLASS = 0x394c10,
              PLAIN_CLASS = 0x394c20, MESH_CLASS = 0x392800, DRAW_CLASS = 0x394c30;
constexpr u32 SAVE_TYPE = 30, FONT_TYPE = 6005, WORLD_TYPE = 1000, PLAIN_TYPE = 7, MESH_TYPE = 0,
              DRAW_TYPE = 2000;
// The world's key: the level's world entry has no pack data.
constexpr s32 WORLD_KEY = -1;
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
    for (u32 table : {SAVE_CLASS, FONT_CLASS, WORLD_CLASS, PLAIN_CLASS}) {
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
    // The font class makes no font of a file that is none (the effect data, the mesh): its object
    // holds nothing, one line, and the taker gets no data.
    const bool font = k.type == FONT_TYPE;
    if (font) {
      EXPECT_EQ(word, 0u) << "no font";
      EXPECT_EQ(lines_with(err, "[text] font image"), 1u) << err;
    } else {
      ASSERT_NE(word, 0u);
      ASSERT_FALSE(res_bytes_starts(word)) << "no pack resource";
    }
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
                    "[keytable] entry 1002: its object at %08x is of another class (%08x): no "
                    "data\n",
                    object, res_object_class(object));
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
                    "[model] mesh refused: its object at %08x is of another class "
                    "(%08x)\n",
                    object, res_object_class(object));
      EXPECT_EQ(lines_with(err, line), 1u) << err;
      EXPECT_EQ(lines_with(err + frames_err, "[model]"), 1u) << err << frames_err;
    }
    if (!font) {
      EXPECT_EQ(get_bytes(word, WATCHED), watched) << "what lay there unchanged";
    }
    leave_level();
  }
}

// The level's first text font shares its key with a save-data object made first: the text slot
// takes no font (one line naming the object's class, none of its words read), where it once took
// the resource's size as a font record and every text drew from what lay there; the level plays.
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
                "[keytable] font entry: its object at %08x is of another class (%08x): no font\n",
                object, SAVE_CLASS);
  EXPECT_EQ(lines_with(err, line), 1u) << err;
  EXPECT_EQ(lines_with(err, "[keytable]"), 1u) << err;
  played();
  leave_level();
}

// The directory's first group makes the object of the world's key (-1, the key of every entry of
// no pack data) an object of another class: a plain object, a mesh holder or a draw resource
// holder, none of them a world. The level's world entry (1000) shares it, and the world's load
// once took its words for the world's name; the level then played on without a world, and its
// first frame's world draw read and wrote the camera table's bucket heads past a table of no
// buckets. Now the level has no world (one "[keytable]" line), as a level whose world object
// names no world file: its load stops there, and thirty frames play, their chains ending, with
// no load or store outside guest memory, the camera table holding no bucket.
TEST_F(LevelSharedKey, AnObjectOfAnotherClassFirstForTheWorldsKeyGivesTheLevelNoWorld) {
  using namespace guest;
  const struct {
    const char* what;
    u32 type, cls;
    const char* name;
  } cases[] = {{"a plain object", PLAIN_TYPE, PLAIN_CLASS, ""},
               {"a mesh's holder", MESH_TYPE, MESH_CLASS, ""},
               {"a draw resource's holder", DRAW_TYPE, DRAW_CLASS, ""},
               {"a world object naming no world file", WORLD_TYPE, WORLD_CLASS, "NOWORLD"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    type = k.type;
    key = WORLD_KEY;
    name = k.name;
    restart();
    host::diag_limits_reset();
    const std::string err = entered();
    object = game_keytable_find_object(ctx, 3, WORLD_KEY);
    ASSERT_NE(object, 0u) << "the first object made for the key";
    const u32 world = table16_find(ctx, game_keytable_find(ctx, 3, 1, 0), s32(WORLD_TYPE));
    EXPECT_EQ(world, object) << "the world entry shares it";
    EXPECT_EQ(res_object_class(object), k.cls);
    char line[128];
    std::snprintf(line, sizeof line,
                  "[keytable] entry 1000: its object at %08x is of another class (%08x): no "
                  "world\n",
                  object, k.cls);
    const bool world_class = k.cls == WORLD_CLASS;
    EXPECT_EQ(lines_with(err, line), world_class ? 0u : 1u) << err;
    EXPECT_EQ(lines_with(err, "[keytable]"), world_class ? 0u : 1u) << err;
    EXPECT_EQ(get_u32(WORLD_STATE + WS_STATE), 0u) << "no world";
    EXPECT_EQ(get_u32(WORLD_STATE + WS_DATA), 0u);
    EXPECT_EQ(get_u32(gs::GAME_LEVEL + gs::GL_HEAP_MARK), 0u) << "the load stopped";
    EXPECT_EQ(get_u32(DEDUP_BUCKETS), 0u) << "the camera table has no bucket";
    const u32 vif1 = get_u32(DPK_VIF1_CONTEXT_WORD), ended = get_u32(vif1 + DPK_DONE_COUNT);
    ASSERT_TRUE(frames(30));
    EXPECT_EQ(get_u32(gs::PLAY_PHASE + gs::PP_STATE), gs::PLAY_RUNNING);
    EXPECT_GE(get_u32(vif1 + DPK_DONE_COUNT) - ended, 30u) << "a frame's chain left unended";
    EXPECT_EQ(get_u32(DEDUP_POOL_USED), 0u) << "no camera stored";
    leave_level();
  }
}

// The level's text slots 1 and 2 (groups (21, 1) and (21, 2), entry 6005) of one font file the
// main pack lists (resource key 7): under one id, both entries share its object; under two (slot
// 2's entry of key 8, whose directory entry names the font file's entry), each id has an object
// over the same file. The file is made once: making it turns its offsets into addresses in place,
// and a second making once read those as offsets and refused the sound font ("glyph records
// outside its bytes"), so slot 2 drew no text. Both objects hold the font made of it, the slots
// draw as in the level of one id, and the level plays. A file the font class refuses (of no
// glyphs) is held by neither, one line for each. The game data no document gives that this level
// reaches besides the fixture's: the font class's table of virtual operations (its prepare, the
// game's own, and its finish, the resource classes' shared entry that answers 1).
class LevelFonts : public LevelMachine {
 protected:
  static constexpr s32 FONT_KEY = 7, SECOND_ID = 8;
  static constexpr u32 FONTS_KIND = 21, FONT_TYPE = 6005;
  LevelFonts() : LevelMachine(Gif::NOWHERE) {}
  void SetUp() override {
    LevelMachine::SetUp();
    put_u32(FONT_CLASS + gs::RES_PREPARE, FONT_PREPARE);
    put_u32(FONT_CLASS + gs::RES_FINISH, RETURN_ONE);
  }
  void more_level_files(std::vector<std::string>& files,
                        std::vector<test::DirGroup>& groups) override {
    files.push_back("LEVELS/FONT.FNT");
    files.push_back("LEVELS/FONT2.FNT");  // key 8's own entry, named by no record once aliased
    groups.push_back({FONTS_KIND, 1, {{FONT_TYPE, part && part_first ? SECOND_ID : FONT_KEY}}});
    groups.push_back(
        {FONTS_KIND, 2, {{FONT_TYPE, two_ids || (part && !part_first) ? SECOND_ID : FONT_KEY}}});
  }
  // The font file: paged_font_file's, its one glyph 'A', 10 texels wide; of no glyphs when
  // `sound` is false.
  static std::vector<u8> font_file(bool sound) {
    std::vector<u8> f = test::paged_font_file();
    u32 glyph;
    std::memcpy(&glyph, &f[guest::FH_GLYPHS], 4);
    f[glyph + guest::FG_CODE] = 'A';
    f[glyph + guest::FG_WIDTH] = 10;
    f[glyph + guest::FG_ADVANCE] = 10;
    if (!sound) f[guest::FH_GLYPH_COUNT] = 0;
    return f;
  }
  // The level over the font file, loaded; the lines its load gave. With `part`, key 8's record
  // names `part_bytes` at `part_data` (0 and 0: no data).
  std::string entered(bool sound, const std::vector<u8>& file = {}) {
    restart();
    make_file("LEVELS/FONT.FNT", file.empty() ? font_file(sound) : file);
    make_file("LEVELS/FONT2.FNT", font_file(sound));
    if (two_ids) alias_pack_id(SECOND_ID, FONT_KEY);
    if (part) main_pack_record(SECOND_ID, part_data, part_bytes);
    host::diag_limits_reset();
    boot();
    make_play_phase();
    testing::internal::CaptureStderr();
    enter_level();
    return testing::internal::GetCapturedStderr();
  }
  u32 slot_object(u32 n) {
    return guest::table16_find(ctx, guest::game_keytable_find(ctx, 3, FONTS_KIND, s32(n)),
                               s32(FONT_TYPE));
  }
  bool two_ids = false;
  bool part = false, part_first = false;
  u32 part_data = 0, part_bytes = 0;
};

TEST_F(LevelFonts, AFontUnderTwoIdsIsMadeOnceAndEveryTextSlotDrawsIt) {
  using namespace guest;
  // The level of one id: what slot 2 draws of 'A'.
  std::string err = entered(true);
  ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
  ASSERT_NE(text_font_in_slot(1), 0u);
  const u32 one_id_glyph = font_find_glyph(ctx, text_font_in_slot(1), 'A');
  EXPECT_NE(one_id_glyph, 0u);
  const s32 advance = text_char_advance(ctx, 1, 'A');
  leave_level();

  two_ids = true;
  err = entered(true);
  ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
  EXPECT_EQ(lines_with(err, "[text]"), 0u) << err;
  const u32 first = slot_object(1), second = slot_object(2);
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  EXPECT_NE(first, second) << "an object for each id";
  const u32 font = text_font_in_slot(0);
  ASSERT_NE(font, 0u);
  EXPECT_EQ(get_u32(first + gs::RES_DATA), font);
  EXPECT_EQ(get_u32(second + gs::RES_DATA), font) << "the font made once, held by both";
  EXPECT_EQ(text_font_in_slot(1), font);
  EXPECT_EQ(font_find_glyph(ctx, text_font_in_slot(1), 'A'), one_id_glyph);
  EXPECT_EQ(text_char_advance(ctx, 1, 'A'), advance);
  EXPECT_EQ(text_font_line_height(ctx, 1), 12u);
  played();
  leave_level();

  // Refused: neither slot holds it, one line for each object.
  err = entered(false);
  ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
  EXPECT_EQ(text_font_in_slot(0), 0u);
  EXPECT_EQ(text_font_in_slot(1), 0u);
  const u32 file = get_u32(slot_object(1) + 24);
  EXPECT_EQ(get_u32(slot_object(1) + gs::RES_DATA), 0u);
  EXPECT_EQ(get_u32(slot_object(2) + gs::RES_DATA), 0u);
  char line[160];
  std::snprintf(line, sizeof line, "[text] font image 0x%08x refused: no glyphs or no buckets\n",
                file);
  EXPECT_EQ(lines_with(err, line), 1u) << err;
  std::snprintf(line, sizeof line,
                "[res] font file at %08x of the object at %08x was refused for another of its "
                "ids: held by none\n",
                file, slot_object(2));
  EXPECT_EQ(lines_with(err, line), 1u) << err;
  EXPECT_EQ(lines_with(err, "[text]") + lines_with(err, "[res]"), 2u) << err;
  played();
  leave_level();
}

// Text slot 1's font file and, under a second id (slot 2's entry of key 8, whose record names
// bytes inside that file), a font inside it: a font file of its own in the texels of the whole's
// first texture page, its one page the whole's second page's Surface; or slot 1 the part and slot
// 2 the whole, the part's entry coming first. The font class makes a font in place (its offsets
// made addresses): the part made too rewrote texels of the whole's first page, which the whole's
// page then uploads as its image. The part's object holds no font (one line), its text slot none,
// and the whole is made and held as in the level whose record of key 8 names no data: its file as
// that level leaves it, its slot's glyph and advance those of that level's font.
TEST_F(LevelFonts, AFontInsideAFontFileUnderASecondIdIsHeldByNothing) {
  using namespace guest;
  // The whole, its first page's texels (zeros) behind its header; the part there, its header, one
  // bucket and one glyph 'B', its page the whole's second page.
  std::vector<u8> whole = font_file(true);
  const u32 at = test::put_font_in_first_page(whole);
  const u32 bytes = u32(whole.size()) - at;
  for (const bool first : {false, true}) {
    SCOPED_TRACE(first ? "the part's entry first" : "the whole's entry first");
    part = true;
    part_first = first;
    const s32 whole_slot = first ? 1 : 0, part_slot = first ? 0 : 1;
    // The level whose record of key 8 names no data: where the file lands, what its font is.
    part_data = part_bytes = 0;
    entered(true, whole);
    ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
    const u32 file = get_u32(slot_object(u32(whole_slot) + 1) + 24);
    ASSERT_NE(file, 0u);
    ASSERT_NE(text_font_in_slot(whole_slot), 0u);
    const std::vector<u8> made = get_bytes(file, u32(whole.size()));
    const u32 glyph = font_find_glyph(ctx, text_font_in_slot(whole_slot), 'A');
    ASSERT_NE(glyph, 0u);
    const s32 advance = text_char_advance(ctx, whole_slot, 'A');
    leave_level();

    part_data = file + at;
    part_bytes = bytes;
    const std::string err = entered(true, whole);
    ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
    ASSERT_EQ(get_u32(slot_object(u32(whole_slot) + 1) + 24), file) << "where it landed";
    EXPECT_EQ(get_u32(slot_object(u32(part_slot) + 1) + gs::RES_DATA), 0u) << "no font";
    EXPECT_EQ(text_font_in_slot(part_slot), 0u);
    char line[192];
    std::snprintf(line, sizeof line,
                  "[res] entry of type %u, key %d: its data at %08x is a part of the resource at "
                  "%08x, which its class makes in place: no data\n",
                  FONT_TYPE, SECOND_ID, file + at, file);
    EXPECT_EQ(lines_with(err, line), 1u) << err;
    EXPECT_EQ(lines_with(err, "[res]") + lines_with(err, "[text]"), 1u) << err;
    EXPECT_EQ(get_bytes(file, u32(whole.size())), made) << "the whole as its own making left it";
    const u32 font = text_font_in_slot(whole_slot);
    ASSERT_NE(font, 0u);
    EXPECT_EQ(font_find_glyph(ctx, font, 'A'), glyph) << "its glyph record, in its file";
    EXPECT_EQ(text_char_advance(ctx, whole_slot, 'A'), advance);
    EXPECT_EQ(text_font_line_height(ctx, whole_slot), 12u);
    played();
    leave_level();
  }
}

}  // namespace level_shared_key_test

