// A level whose statue mesh is damaged, on the real code: group 0's element count in the mesh
// file says 0x7fffffff, or its elements lie 64 KiB past the end of the file (inside guest RAM,
// where the level keeps other things); or the level's main pack claims more bytes for the mesh
// than its load read, its elements lying past them in the second pack, or, in a pack that holds
// its files, in the file after it; or its element is of a registered draw type that binding does
// not prepare (0x2060) with draw words the file gives (among them another draw type's node draw),
// or of one it prepares (0x2010) whose node draw id the level's callback-id table does not map,
// or maps to a node draw of another draw type. The statue's model object refuses the mesh when
// it binds it (one line; nothing prepared, no group list), the level loads and plays, its frames'
// chains still end, and the statue draws nothing. And the room's batches with node draw words
// that name no node draw of their type: the frame's draw calls none of them, and the level plays
// on.
//
// The machine, the game data planted and the level's files are the level fixture's
// (level_fixture.h); these tests write their own mesh, world file and packs over the fixture's.
// What reaches the GIF goes nowhere: the picture is the level run test's.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "guest/model/model.h"
#include "guest/model_draw/model_draw.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "guest/script/script.h"
#include "guest/script_types_3/prop_types.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/world/world_image.h"
#include "runtime/host/diag.h"
#include "tests/guest/startup/level_fixture.h"
#include "tests/support/drawn_level.h"

namespace level_mesh_test {

using namespace level_fixture;

class LevelMesh : public LevelMachine {
 protected:
  LevelMesh() : LevelMachine(Gif::NOWHERE) {}
  // The level with the statue's mesh file changed by `damage` (the file and its group table's
  // offset), refused as the model binds it, and played on.
  void refused_and_played(const std::function<void(std::vector<u8>&, u32)>& damage,
                          const std::string& fault);
  // The statue's model and its mesh resource, once the level is loaded.
  u32 statue_model() {
    const u32 statue = get_u32(get_u32(get_u32(guest::SCRIPT_STATICS) + 4 + 4 * 2) +
                               guest::SINST_NATIVE);
    return get_u32(statue + guest::ST36_MODEL);
  }
  u32 statue_mesh(u32 model) {
    return get_u32(get_u32(model + guest::MO_MESH_HOLDER) + guest::RES_HOLDER_RESOURCE);
  }
  // The mesh refused with its one line, the rest of the model made; then the level plays on.
  void refused_then_played(const std::string& err, const std::string& fault);
  // The statue mesh file's element (group 0's first) as its offset in the file.
  static u32 statue_element() {
    const std::vector<u8> mesh = test::statue_mesh_file();
    u32 groups = 0, e = 0;
    std::memcpy(&groups, &mesh[guest::MRES_GROUPS], 4);
    std::memcpy(&e, &mesh[16 * groups + guest::MGROUP_ELEMENTS], 4);
    return e;
  }
  // The fault of the draw words of the element at offset `e` as the binding's line gives it.
  static std::string element_fault(const char* fault, u32 e, u32 type, u32 draw) {
    char text[160];
    std::snprintf(text, sizeof text, "%s (the element at +0x%x, type 0x%04x, node draw 0x%08x)",
                  fault, e, type, draw);
    return text;
  }
  // A stand-in at the entry of node draw `draw` that draws its node, noting the node's batch.
  void watch_node_draw(u32 draw, std::vector<u32>& batches) {
    on_call(draw, [&batches](GuestContext& c) {
      batches.push_back(mem_load32(reg_u32(c, R_A0) + guest::DN_BATCH));
      reg_set_u32(c, R_V0, 1);
    });
  }
  // The machine booted into the play phase and the level entered; the lines it wrote.
  std::string entered() {
    boot();
    make_play_phase();
    testing::internal::CaptureStderr();
    enter_level();
    return testing::internal::GetCapturedStderr();
  }
};

void LevelMesh::refused_then_played(const std::string& err, const std::string& fault) {
  using namespace guest;
  const u32 model = statue_model();
  ASSERT_NE(model, 0u);
  const u32 r = statue_mesh(model);
  ASSERT_NE(r, 0u);
  char line[64];
  std::snprintf(line, sizeof line, "[model] mesh at %08x refused: ", r);
  EXPECT_EQ(lines_with(err, std::string(line) + fault + "\n"), 1u) << err;
  EXPECT_EQ(lines_with(err, "[model]"), 1u) << err;
  EXPECT_EQ(get_u16(r + MRES_PREPARED), 0) << "not prepared";
  EXPECT_EQ(get_u32(model + MO_MAIN_GROUP_COUNT), 0u) << "no group list";
  EXPECT_EQ(get_u32(model + MO_MAIN_GROUPS), 0u);
  EXPECT_NE(get_u32(model + MO_DRAW_OBJECT), 0u) << "the rest of the model is made";
  EXPECT_NE(get_u32(model + MO_INSTANCE), 0u);
  played();
}

void LevelMesh::refused_and_played(const std::function<void(std::vector<u8>&, u32)>& damage,
                                   const std::string& fault) {
  using namespace guest;
  std::vector<u8> mesh = test::statue_mesh_file();
  u32 groups = 0;
  std::memcpy(&groups, &mesh[MRES_GROUPS], 4);
  damage(mesh, 16 * groups);
  make_file("LEVELS/STATUE.MSH", mesh);

  const std::string err = entered();
  ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
  refused_then_played(err, fault);
  EXPECT_EQ(get_u32(statue_mesh(statue_model()) + MRES_GROUPS), groups)
      << "its offsets left as they were";
  leave_level();
}

TEST_F(LevelMesh, AnElementCountPastTheMeshIsRefusedAndTheLevelStillRuns) {
  refused_and_played(
      [](std::vector<u8>& mesh, u32 group) {
        const u32 count = 0x7fffffff;
        std::memcpy(&mesh[group + guest::MGROUP_ELEMENT_COUNT], &count, 4);
      },
      "a group's elements pass its end or meet its tables");
}

// The pack's record says how long the file is: memory past it is not the mesh's, though it lies
// inside guest RAM.
TEST_F(LevelMesh, ElementsPastTheMeshFileAreRefusedAndTheLevelStillRuns) {
  refused_and_played(
      [](std::vector<u8>& mesh, u32 group) {
        const u32 past = u32(mesh.size()) + 0x10000;
        std::memcpy(&mesh[group + guest::MGROUP_ELEMENTS], &past, 4);
      },
      "a group's elements pass its end or meet its tables");
}

// The statue's element of a draw type the registry knows but binding does not prepare keeps the
// words its file gives, which the frame's draw calls or sends to VIF1: a node draw word that is
// no function (which would end the run), a translated function's entry that is no draw callback
// (which would be called with a draw node), or no node draw and no VIF1 data (a call of a chain at
// guest address 0, after which no frame's chain would end).
TEST_F(LevelMesh, DrawWordsOfAnElementThatAreNotTheRegistrysAreRefusedAndTheLevelStillRuns) {
  using namespace guest;
  const struct {
    const char* what;
    u32 draw;
    const char* fault;
  } cases[] = {
      {"a node draw word that is no function", 0x00123450,
       "an element's draw callback is not the registry's"},
      {"the entry of the prop's enable", 0x18f270,
       "an element's draw callback is not the registry's"},
      {"no node draw and no data", 0, "an element's draw data does not lie in it"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    refused_and_played(
        [&k](std::vector<u8>& mesh, u32 group) {
          u32 e = 0;
          std::memcpy(&e, &mesh[group + MGROUP_ELEMENTS], 4);
          const u16 type = 0x2060;
          std::memcpy(&mesh[e + MELEM_TYPE], &type, 2);
          std::memcpy(&mesh[e + DB_NODE_DRAW], &k.draw, 4);
          std::memset(&mesh[e + DB_QWORDS], 0, 2);
          std::memset(&mesh[e + DB_DATA], 0, 4);
        },
        element_fault(k.fault, statue_element(), 0x2060, k.draw));
    restart();
  }
}

// The statue's element of a draw type that binding prepares, 0x2010, whose node draw word
// binding makes 0x2080: the level's callback-id table maps only 0x2010 (the statue's own type's
// id), so the frame's draw would call 0x2080, where no function starts, and the run would end.
TEST_F(LevelMesh, APreparedElementWhoseDrawIdTheTableDoesNotMapIsRefusedAndTheLevelStillRuns) {
  using namespace guest;
  refused_and_played(
      [](std::vector<u8>& mesh, u32 group) {
        u32 e = 0;
        std::memcpy(&e, &mesh[group + MGROUP_ELEMENTS], 4);
        const u16 type = 0x2010;
        std::memcpy(&mesh[e + MELEM_TYPE], &type, 2);
      },
      element_fault("an element's draw callback is not the registry's", statue_element(), 0x2010,
                    0x2080));
}

// The statue's pre-built packets, which the frame's draw sends to VIF1 by reference from where
// the mesh's records say, lying past its file: the file cut one quadword into its first packet,
// the first record's address 256 bytes past the file, the last record's count one quadword more
// than the file holds. Each mesh was once bound and its packets sent from past its end (the cut
// file's first 537 quadwords running 8,576 bytes past it). The mesh is refused as it binds, with
// one line, no packet the records name is sent, and the level plays on; the sound statue is
// bound and both its packets are sent from its file.
TEST_F(LevelMesh, APrebuiltPacketPastTheMeshFileIsRefusedAndNothingIsSentFromOutsideIt) {
  using namespace guest;
  const std::vector<u8> sound = test::statue_mesh_file();
  const FileBytes file{sound};
  const u32 records = 16 * file.r32(MRES_ELEMENTS), count = file.r32(MRES_ELEMENT_COUNT);
  ASSERT_EQ(count, 2u) << "the statue's two packets";
  auto record = [records](u32 k) { return records + MPKT_BYTES * k; };
  const u32 first = file.r32(record(0) + MPKT_ADDRESS);
  const u32 last_qwc = u16(file.r32(record(1) + MPKT_QWC));
  const u32 last = file.r32(record(1) + MPKT_ADDRESS);
  ASSERT_LE(last + 16 * last_qwc, sound.size());
  const struct {
    const char* what;
    std::function<void(FileBytes&)> damage;
  } cases[] = {
      {"sound", nullptr},
      {"cut one quadword into its first packet",
       [first](FileBytes& f) { f.bytes.resize(first + 16); }},
      {"its first record's address past the file",
       [&](FileBytes& f) { f.w32(record(0) + MPKT_ADDRESS, u32(sound.size()) + 0x100); }},
      {"its last record's count one quadword past the file",
       [&](FileBytes& f) {
         f.w16(record(1) + MPKT_QWC, u16((u32(sound.size()) - last) / 16 + 1));
       }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    host::diag_limits_reset();  // a line for each case
    FileBytes mesh{sound};
    if (k.damage) k.damage(mesh);
    make_file("LEVELS/STATUE.MSH", mesh.bytes);
    const std::string err = entered();
    ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
    const u32 r = statue_mesh(statue_model());
    ASSERT_NE(r, 0u);
    std::string frames_err;
    if (k.damage) {
      testing::internal::CaptureStderr();
      refused_then_played(err, "a pre-built packet passes its end");
      frames_err = testing::internal::GetCapturedStderr();
    } else {
      EXPECT_EQ(get_u16(r + MRES_PREPARED), 1) << "bound";
      EXPECT_EQ(lines_with(err, "[model]"), 0u) << err;
      played_vif1(&frames_err);
    }
    EXPECT_EQ(lines_with(frames_err, "[model]"), 0u) << frames_err;
    // Where each record's packet would be sent from: the mesh's address and its offset.
    for (u32 p = 0; p < count; ++p) {
      SCOPED_TRACE(p);
      const u32 at = r + mesh.r32(record(p) + MPKT_ADDRESS);
      const u32 qwc = u16(mesh.r32(record(p) + MPKT_QWC));
      EXPECT_EQ(ring_refers_to(at, qwc), !k.damage);
    }
    leave_level();
    restart();
  }
}

// The level's callback-id table (game data no document gives: the fixture's pair 0 maps the
// statue's row's id 0x2010 to the model renderer's node draw) with a pair that maps to no node
// draw: a pair of id 0 right after it whose callback is an address where no function starts, or
// the entry of a translated function that reads no draw node (a button's move,
// ui_button_set_position); either once made the node draw word of the room's batches, which the
// level draws by their VIF1 data (node draw 0), that callback, and the first frame ended the run.
// Such a pair maps nothing, with one line, and the statue's pair still maps its batch. The
// statue's pair itself naming that function maps nothing either: the statue's element would need
// it, so its mesh is refused as it binds, with one line. The level plays on.
TEST_F(LevelMesh, ACallbackIdPairOfNoNodeDrawMapsNothingAndTheLevelStillRuns) {
  using namespace guest;
  constexpr u32 NO_CODE = 0x40001000, MODEL_DRAW = 0x209d90, BUTTON_SET_POSITION = 0x293710;
  const struct {
    const char* what;
    u32 pair, id, callback;
    const char* line;  // the remap's, or nullptr: the binding refuses the statue's mesh
  } cases[] = {
      {"a pair of id 0 of no function", 1, 0, NO_CODE,
       "[draw] callback-id pair 1 (id 0x00000000, callback 0x40001000) maps nothing: no "
       "function starts at its callback\n"},
      {"a pair of id 0 of a function that is no node draw", 1, 0, BUTTON_SET_POSITION,
       "[draw] callback-id pair 1 (id 0x00000000, callback 0x00293710) maps nothing: its "
       "callback is no node draw\n"},
      {"the statue's pair of a function that is no node draw", 0, 0x2010, BUTTON_SET_POSITION,
       nullptr},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    host::diag_limits_reset();  // a line for each case
    boot();
    make_play_phase();
    ASSERT_EQ(get_u32(DTYPE_CALLBACK_IDS + 4), 0x2010u) << "the fixture's pair";
    ASSERT_EQ(get_u32(DTYPE_CALLBACK_IDS + 8), MODEL_DRAW);
    put_words(DTYPE_CALLBACK_IDS + DTYPE_CALLBACK_ID_BYTES * k.pair, {0, k.id, k.callback});
    testing::internal::CaptureStderr();
    enter_level();
    ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
    if (k.line == nullptr) {
      const std::string err = testing::internal::GetCapturedStderr();
      testing::internal::CaptureStderr();
      refused_then_played(err, element_fault("an element's draw callback is not the registry's",
                                             statue_element(), test::STATUE_ELEMENT_TYPE, 0x2010));
      const std::string frames_err = testing::internal::GetCapturedStderr();
      EXPECT_EQ(lines_with(err + frames_err, "[draw]"), 0u) << err << frames_err;
    } else {
      const u32 model = statue_model(), list = get_u32(model + MO_MAIN_GROUPS);
      ASSERT_NE(list, 0u) << "the statue's mesh bound";
      EXPECT_EQ(get_u32(get_u32(list + DBS_BATCHES) + DB_NODE_DRAW), MODEL_DRAW);
      played();
      const std::string err = testing::internal::GetCapturedStderr();
      EXPECT_EQ(lines_with(err, k.line), 1u) << err;
      EXPECT_EQ(lines_with(err, "[draw]"), 1u) << err;
      EXPECT_EQ(lines_with(err, "[model]"), 0u) << err;
    }
    leave_level();
    restart();
  }
}

// The level's callback-id table (game data no document gives) giving a model row id, the node
// draw word mesh binding gives one of its types, a node draw of another draw type (the backdrop
// panel's, the camera dome's, the silhouette quads', the strand field's, a texture projector's
// upload, the refraction sphere's, the capture dome's, the wave capture surfaces'): once the
// statue's element of that type was bound with it, and from the first frame that drew the
// statue that draw read the model's draw node as its own record, its chain never letting the
// frame end. Such a pair maps nothing: the statue's element needs it, so its mesh is refused as
// it binds, with one line. The model renderer's own draws each bind it. The statue's element is
// given each of binding's types (one case each), the table's first pair that type's row id; the
// level plays on.
struct ModelRow {
  u16 type;
  u32 row_id;  // the node draw word binding gives the type
};
void PrintTo(const ModelRow& row, std::ostream* out) {
  *out << std::hex << "type 0x" << row.type << ", row id 0x" << row.row_id;
}
class LevelMeshRows : public LevelMesh, public testing::WithParamInterface<ModelRow> {};

TEST_P(LevelMeshRows, ACallbackIdPairOfAModelRowIdMapsOnlyToAModelDrawAndTheLevelStillRuns) {
  using namespace guest;
  constexpr u32 MODEL_DRAWS[] = {0x209d90, 0x20a050, 0x20a930, 0x20ab40,
                                 0x20b7e0, 0x20b9c0, 0x20bc20};
  const ModelRow row = GetParam();
  for (u32 draw : DTYPE_NODE_DRAWS) {
    SCOPED_TRACE(testing::Message() << std::hex << "draw " << draw);
    const bool own = std::ranges::find(MODEL_DRAWS, draw) != std::end(MODEL_DRAWS);
    host::diag_limits_reset();  // a line for each case
    std::vector<u8> mesh = test::statue_mesh_file();
    std::memcpy(&mesh[statue_element() + MELEM_TYPE], &row.type, 2);
    make_file("LEVELS/STATUE.MSH", mesh);
    boot();
    make_play_phase();
    put_words(DTYPE_CALLBACK_IDS, {0, row.row_id, draw});
    testing::internal::CaptureStderr();
    enter_level();
    ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
    const std::string err = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    if (own) {
      const u32 list = get_u32(statue_model() + MO_MAIN_GROUPS);
      ASSERT_NE(list, 0u) << "the statue's mesh bound";
      EXPECT_EQ(get_u32(get_u32(list + DBS_BATCHES) + DB_NODE_DRAW), draw);
      played();
    } else {
      refused_then_played(err, element_fault("an element's draw callback is not the registry's",
                                             statue_element(), row.type, row.row_id));
    }
    const std::string frames_err = testing::internal::GetCapturedStderr();
    // The statue has no decal mesh: the draw of a texture composed of its decals draws nothing;
    // its element has no palette Surface: the palette wave's draw moves no colours. One line each.
    const u32 composed = own && draw == 0x20b9c0 ? 1u : 0u, wave = own && draw == 0x20ab40 ? 1u : 0u;
    EXPECT_EQ(lines_with(err + frames_err, "[model]"), (own ? 0u : 1u) + composed + wave)
        << err << frames_err;
    EXPECT_EQ(lines_with(err + frames_err, "[draw]"), 0u) << err << frames_err;
    leave_level();
    restart();
  }
}

INSTANTIATE_TEST_SUITE_P(BindingsTypes, LevelMeshRows,
                         testing::Values(ModelRow{0x2020, 0x2010}, ModelRow{0x2028, 0x2028},
                                         ModelRow{0x2030, 0x2020}, ModelRow{0x2040, 0x2030},
                                         ModelRow{0x2050, 0x2040}, ModelRow{0x2010, 0x2080},
                                         ModelRow{0x2070, 0x2070}),
                         [](const testing::TestParamInfo<ModelRow>& info) {
                           char name[32];
                           std::snprintf(name, sizeof name, "Type%04x", info.param.type);
                           return std::string(name);
                         });

// The statue's element of a registered draw type that binding does not prepare, 0x2060 (a model
// type), keeps its file's node draw word: a word of no row id that a pair of the level's
// callback-id table (game data no document gives: the test's pair 1) maps to a node draw, or that
// node draw's address itself (the pair there all the same); or another type's row id whose pair
// names that row's own node draw (a texture projector's copies' 0x1038 and its upload, the
// refraction sphere's, the capture dome's, the wave capture surfaces'). Once the element was
// bound with any of them, and the frame's draw called that other type's draw with the model's
// draw node, which it read as its own record (the silhouette quads' never let the frame end).
// Only the model renderer's draws are the type's: the element bound with another's is refused
// as its mesh binds, with one line, and the level plays on; with each of the model renderer's
// it binds and draws. And the element of a type no code gives node draws (0x1012) naming the
// silhouette quads' or the strand field's, the draws the level's data names for its draw
// resources, which read their batch's parameter block (and the silhouette quads' the draw
// node's owner as a draw item): refused too. The other types' draws are watched by stand-ins at
// their entries, which no case may reach.
TEST_F(LevelMesh, AnElementNamingAnotherDrawTypesNodeDrawIsRefusedAndTheLevelStillRuns) {
  using namespace guest;
  constexpr u32 MODEL_DRAWS[] = {0x209d90, 0x20a050, 0x20a930, 0x20ab40,
                                 0x20b7e0, 0x20b9c0, 0x20bc20};
  constexpr u32 SILHOUETTE_QUADS = 0x22f910, STRAND_FIELD = 0x21f720, NOT_A_ROW_ID = 0x5a5a;
  enum class Word { PAIRED_ID, ADDRESS, ROW_ID };
  struct Case {
    u16 type;
    Word word;
    u32 id, draw;  // the pair: the word is its id, or with ADDRESS its draw
    const char* fault;  // nullptr: bound and drawn
  };
  std::vector<Case> cases;
  for (u32 draw : DTYPE_NODE_DRAWS) {
    const bool model = std::ranges::find(MODEL_DRAWS, draw) != std::end(MODEL_DRAWS);
    const char* fault =
        model ? nullptr : "an element's draw callback is a node draw of another draw type";
    cases.push_back({0x2060, Word::PAIRED_ID, NOT_A_ROW_ID, draw, fault});
    cases.push_back({0x2060, Word::ADDRESS, NOT_A_ROW_ID, draw, fault});
  }
  for (const auto& [row, own] : {std::pair{0x1038u, 0x254040u}, std::pair{0x8050u, 0x255460u},
                                 std::pair{0x8040u, 0x259cc0u}, std::pair{0x7010u, 0x25a5f0u}})
    cases.push_back({0x2060, Word::ROW_ID, row, own,
                     "an element's draw callback is a node draw of another draw type"});
  for (u32 draw : {SILHOUETTE_QUADS, STRAND_FIELD})
    cases.push_back({0x1012, Word::PAIRED_ID, NOT_A_ROW_ID, draw,
                     "an element's draw callback is a draw resource's"});
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "type " << k.type << ", word " << int(k.word)
                                    << ", id " << k.id << ", draw " << k.draw);
    host::diag_limits_reset();  // a line for each case
    const u32 word = k.word == Word::ADDRESS ? k.draw : k.id;
    std::vector<u8> mesh = test::statue_mesh_file();
    std::memcpy(&mesh[statue_element() + MELEM_TYPE], &k.type, 2);
    std::memcpy(&mesh[statue_element() + DB_NODE_DRAW], &word, 4);
    make_file("LEVELS/STATUE.MSH", mesh);
    std::vector<u32> others_drew;  // the batches the other types' draws were given
    for (u32 draw : DTYPE_NODE_DRAWS)
      if (std::ranges::find(MODEL_DRAWS, draw) == std::end(MODEL_DRAWS))
        watch_node_draw(draw, others_drew);
    boot();
    make_play_phase();
    put_words(DTYPE_CALLBACK_IDS + DTYPE_CALLBACK_ID_BYTES, {0, k.id, k.draw});
    testing::internal::CaptureStderr();
    enter_level();
    ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
    const std::string err = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    if (k.fault == nullptr) {
      const u32 list = get_u32(statue_model() + MO_MAIN_GROUPS);
      ASSERT_NE(list, 0u) << "the statue's mesh bound";
      EXPECT_EQ(get_u32(get_u32(list + DBS_BATCHES) + DB_NODE_DRAW), k.draw);
      played();
    } else {
      refused_then_played(err, element_fault(k.fault, statue_element(), k.type, word));
    }
    const std::string frames_err = testing::internal::GetCapturedStderr();
    // The statue has no decal mesh: the draw of a texture composed of its decals draws nothing;
    // its element has no palette Surface: the palette wave's draw moves no colours. One line each.
    const u32 composed = k.fault == nullptr && k.draw == 0x20b9c0 ? 1u : 0u;
    const u32 wave = k.fault == nullptr && k.draw == 0x20ab40 ? 1u : 0u;
    EXPECT_EQ(lines_with(err + frames_err, "[model]"),
              (k.fault == nullptr ? 0u : 1u) + composed + wave)
        << err << frames_err;
    EXPECT_EQ(lines_with(err + frames_err, "[draw]"), 0u) << err << frames_err;
    EXPECT_TRUE(others_drew.empty()) << "another type's draw was given a node";
    leave_level();
    restart();
  }
}

// ---- the room's node draw words ----

// The room's batches with the node draw words a level's world data may hold (the level's data,
// which no document gives): a node draw, one at whose entry a stand-in answers that it drew the
// node (the strand field's draw, which would read the room's node as a strand field's record);
// an address where no function starts; translated functions that are no node draw (a button's
// move, the morph build's first target, a type's begin callback, a material set-up), which once
// were called with the room's draw node and ended the run in the first frame; and 0. The frame's
// draw calls the node draw only: a batch of no node draw is drawn by its VIF1 data, or, naming
// no data, left out, with one line for each; one of 0 by its data. Each case gives two of the
// room's surfaces their words; the level draws 30 frames and its run goes on.
class LevelRoom : public LevelMesh {
 protected:
  // The level, its room's batches given `words`, loaded and played: the lines it gave.
  std::string room_played(const test::RoomBatches& words) {
    using namespace guest;
    make_file("LEVELS/L01.WLD", test::room_world_file({}, words));
    boot();
    make_play_phase();
    testing::internal::CaptureStderr();
    enter_level();
    EXPECT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
    played();
    return testing::internal::GetCapturedStderr();
  }
};

TEST_F(LevelRoom, ABatchOfNoNodeDrawIsDrawnByItsDataOrLeftOutAndTheLevelStillRuns) {
  using namespace guest;
  constexpr u32 STRAND_DRAW = 0x21f720, NO_CODE = 0x40001000;
  constexpr u32 BUTTON_SET_POSITION = 0x293710, MORPH_FIRST_TARGET = 0x20f4e0,
                TYPE_BEGIN = 0x1efa80, MATERIAL_BEGIN = 0x1f10c0;
  enum class Drawn { BY_CALLBACK, BY_DATA, LEFT_OUT };
  struct Surface {
    u32 node_draw;
    bool with_data;
    Drawn drawn;
  };
  // The floor's and the back wall's, the surfaces the play phase's camera sees (the side walls
  // keep the file's words).
  const struct {
    const char* what;
    Surface surfaces[2];
  } cases[] = {
      {"a node draw, no function",
       {{STRAND_DRAW, true, Drawn::BY_CALLBACK}, {NO_CODE, true, Drawn::BY_DATA}}},
      {"a button's move, 0",
       {{BUTTON_SET_POSITION, true, Drawn::BY_DATA}, {0, true, Drawn::BY_DATA}}},
      {"the morph build's first target without data, a type's begin callback",
       {{MORPH_FIRST_TARGET, false, Drawn::LEFT_OUT}, {TYPE_BEGIN, true, Drawn::BY_DATA}}},
      {"a material set-up, a button's move without data",
       {{MATERIAL_BEGIN, true, Drawn::BY_DATA}, {BUTTON_SET_POSITION, false, Drawn::LEFT_OUT}}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    host::diag_limits_reset();  // the lines of each case
    test::RoomBatches words;
    for (u32 i = 0; i < std::size(k.surfaces); ++i)
      words[i] = {k.surfaces[i].node_draw, k.surfaces[i].with_data};
    std::vector<u32> drawn_nodes;  // the batches of the nodes the node draw was given
    watch_node_draw(STRAND_DRAW, drawn_nodes);
    const std::string err = room_played(words);
    u32 lines = 0;
    for (u32 i = 0; i < std::size(k.surfaces); ++i) {
      const Surface& f = k.surfaces[i];
      SCOPED_TRACE(i);
      const u32 b = room_batch(i);
      ASSERT_NE(b, 0u);
      EXPECT_EQ(get_u32(b + DB_NODE_DRAW), f.node_draw) << "the word as the level holds it";
      // Drawn once a frame from the frame the room's block came in.
      const u32 calls = u32(std::ranges::count(drawn_nodes, b));
      if (f.drawn == Drawn::BY_CALLBACK) {
        EXPECT_GE(calls, 1u);
        EXPECT_LE(calls, 30u);
      } else {
        EXPECT_EQ(calls, 0u);
      }
      const u32 data = get_u32(b + DB_DATA);
      EXPECT_EQ(data != 0, f.with_data);
      if (data != 0) {
        EXPECT_EQ(ring_refers_to(data, get_u16(b + DB_QWORDS)), f.drawn == Drawn::BY_DATA);
      }
      if (f.node_draw == 0 || f.drawn == Drawn::BY_CALLBACK) continue;
      const char* how = f.with_data ? "drawn by its VIF1 data" : "left out";
      char line[160];
      if (f.node_draw == NO_CODE)
        std::snprintf(line, sizeof line,
                      "[draw] batch at %08x: no function starts at its node draw 0x%08x: %s\n", b,
                      f.node_draw, how);
      else
        std::snprintf(line, sizeof line,
                      "[draw] batch at %08x: its node draw 0x%08x is no node draw: %s\n", b,
                      f.node_draw, how);
      EXPECT_EQ(lines_with(err, line), 1u) << err;
      ++lines;
    }
    EXPECT_EQ(lines_with(err, "[draw]"), lines) << err;
    leave_level();
    restart();
  }
}

// The room's batches, of the world's draw type 0x1011, naming by address (as a level's world data
// may: its data, which no document gives) the node draw of another draw type: the backdrop
// panel's, the camera dome's, the model renderer's seven, a texture projector's upload, the
// refraction sphere's, the capture dome's, the wave capture surfaces'. Each was once called with
// the room's draw node, which it read as its own record, every frame, and the surface was not
// drawn. None is called: the batch is drawn by its VIF1 data, or, naming none, left out, with one
// line each, and the level plays on. Two of the room's surfaces a case, the draws watched by
// stand-ins at their entries.
TEST_F(LevelRoom, ABatchNamingAnotherDrawTypesNodeDrawIsDrawnByItsDataOrLeftOut) {
  using namespace guest;
  constexpr u32 OTHER_TYPES_DRAWS[] = {0x1ee830, 0x262140, 0x209d90, 0x20a050, 0x20a930,
                                       0x20ab40, 0x20b7e0, 0x20b9c0, 0x20bc20, 0x254040,
                                       0x255460, 0x259cc0, 0x25a5f0};
  for (u32 at = 0; at < std::size(OTHER_TYPES_DRAWS); at += 2) {
    // The floor's and the back wall's, the surfaces the play phase's camera sees; every third
    // without its data.
    test::RoomBatches words;
    for (u32 i = 0; i < 2; ++i) {
      const u32 n = std::min<u32>(at + i, std::size(OTHER_TYPES_DRAWS) - 1);
      words[i] = {OTHER_TYPES_DRAWS[n], (at + i) % 3 != 2};
    }
    SCOPED_TRACE(testing::Message() << std::hex << words[0].node_draw << ", "
                                    << words[1].node_draw);
    host::diag_limits_reset();  // the lines of each case
    std::vector<u32> drawn_batches;  // the batches whose node the stand-ins were given
    for (u32 draw : OTHER_TYPES_DRAWS) watch_node_draw(draw, drawn_batches);
    const std::string err = room_played(words);
    for (u32 i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      const u32 b = room_batch(i);
      ASSERT_NE(b, 0u);
      EXPECT_EQ(get_u32(b + DB_NODE_DRAW), words[i].node_draw) << "the word as the level holds it";
      EXPECT_EQ(std::ranges::count(drawn_batches, b), 0);
      const u32 data = get_u32(b + DB_DATA);
      ASSERT_EQ(data != 0, words[i].with_data);
      if (data != 0) {
        EXPECT_TRUE(ring_refers_to(data, get_u16(b + DB_QWORDS))) << "drawn by its data";
      }
      char line[160];
      std::snprintf(line, sizeof line,
                    "[draw] batch at %08x: its node draw 0x%08x is no node draw of its type "
                    "0x%04x: %s\n",
                    b, words[i].node_draw, test::ROOM_BATCH_TYPE,
                    data != 0 ? "drawn by its VIF1 data" : "left out");
      EXPECT_EQ(lines_with(err, line), 1u) << err;
    }
    EXPECT_EQ(lines_with(err, "[draw]"), 2u) << err;
    leave_level();
    restart();
  }
}

// ---- a mesh measured by what the loader read ----

// How the level's main pack claims more bytes for the statue's mesh (resource 5) than its load
// read: a record of another id, ahead of the mesh's own, whose data word is the mesh's address;
// the mesh's own id naming such a record instead of its file's entry; or, in a pack that holds its
// files (files word 0), the mesh's file entry with a size of 1 MiB. Two more place the pack's
// tables after the mesh: a pack that holds its files after its header, its tables after them,
// the mesh's file laid last (the skin's before it); and the mesh in the own bytes of a pack that
// loads its files, before its directory, its own id naming a record (as OWN_ID). The claims are
// 1 MiB. And a record of another id naming the mesh's start as an alias, after the resources'
// entries in a pack that loads its files (ANOTHER_ID is the alias first), or in a pack that holds
// its files another file entry placing the mesh's start, its directory entry right before the
// mesh's own or last.
enum class Claim {
  ANOTHER_ID,
  OWN_ID,
  HOLDING_FILES,
  HOLDING_TABLES_LAST,
  OWN_BYTES,
  ANOTHER_ID_LAST,
  HOLDING_ALIAS_FIRST,
  HOLDING_ALIAS_LAST
};
constexpr u32 CLAIM_BYTES = 0x100000, MESH_KEY = 5, SKIN_KEY = 6, OTHER_ID = 99;
// Where OWN_BYTES puts the mesh: behind the header, at the next multiple of 16.
constexpr u32 OWN_MESH_AT = 48;
// The second pack that the level's load puts right behind the main one: a header and bytes that
// nothing reads, so none change; the mesh's elements are placed in them.
constexpr const char* SECOND_PACK_FILE = "LEVELS/M0_L01.PAK";
constexpr u32 SECOND_PACK_BYTES = 0x1000, ELEMENTS_IN_SECOND = 0x800;

class LevelMeshClaims : public LevelMesh {
 protected:
  // The level's files that the fixture's main pack lists, resource key i file i.
  static constexpr const char* FILES[] = {"LEVELS/DIR.KEY",    "LEVELS/SCRIPT.BIN",
                                          "LEVELS/FX.BIN",     "LEVELS/TABLES.TBL",
                                          "LEVELS/STATUE.ANI", "LEVELS/STATUE.MSH",
                                          "LEVELS/STATUE.TEX"};
  // A level's file as written below the data root.
  std::vector<u8> read_file(const std::string& name) {
    std::ifstream in(root / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // The resources from the level's files, the mesh's file among them.
  void read_resources() {
    resources.clear();
    for (const char* name : FILES) resources.push_back(read_file(name));
    mesh_file = resources[MESH_KEY];
  }
  // The main pack for `claim`, naming `mesh` as the mesh's address (0 while it is not known: a
  // record of no data, and the mesh's own id names its file's entry), of the same size either
  // way; the mesh's file the one given.
  std::vector<u8> main_pack(Claim claim, u32 mesh, u32 claimed);
  // The second pack: its header, zeros where the mesh's elements go, a pattern round them.
  static std::vector<u8> second_pack() {
    test::PackDesc desc;
    desc.files_flag = 0;
    std::vector<u8> b = test::build_pack(desc).bytes;
    const std::vector<u8> fill = pattern(SECOND_PACK_BYTES - b.size(), 7);
    b.insert(b.end(), fill.begin(), fill.end());
    std::memset(&b[ELEMENTS_IN_SECOND], 0, guest::MELEM_BYTES);
    test::put_le32(b, 16, u32(b.size()));
    return b;
  }
  std::vector<std::vector<u8>> resources;
  std::vector<u8> mesh_file;
};

std::vector<u8> LevelMeshClaims::main_pack(Claim claim, u32 mesh, u32 claimed) {
  std::vector<std::vector<u8>> files = resources;
  files[MESH_KEY] = mesh_file;
  const bool holding_alias = claim == Claim::HOLDING_ALIAS_FIRST || claim == Claim::HOLDING_ALIAS_LAST;
  if (claim == Claim::HOLDING_FILES || claim == Claim::HOLDING_TABLES_LAST || holding_alias) {
    const bool last = claim == Claim::HOLDING_TABLES_LAST;
    // Laid last, the mesh is file entry 6, the skin entry 5: their directory entries swap ids.
    if (last) std::swap(files[MESH_KEY], files[SKIN_KEY]);
    const u32 alias = u32(files.size());
    if (holding_alias) files.emplace_back();
    test::HoldingPack p = test::holding_pack(files, last);
    if (last) {
      test::put_le32(p.bytes, p.dir + 8 * MESH_KEY, SKIN_KEY);
      test::put_le32(p.bytes, p.dir + 8 * SKIN_KEY, MESH_KEY);
    }
    if (!holding_alias) {
      test::put_le32(p.bytes, p.files + 16 * (last ? SKIN_KEY : MESH_KEY) + 4, claimed);
      return p.bytes;
    }
    // The alias: the last file entry placing the mesh's start, its size the claim.
    test::put_le32(p.bytes, p.files + 16 * alias + 4, claimed);
    test::put_le32(p.bytes, p.files + 16 * alias + 8, p.contents[MESH_KEY]);
    test::put_le32(p.bytes, p.dir + 8 * alias, OTHER_ID);
    if (claim == Claim::HOLDING_ALIAS_FIRST)  // the directory's entries of the two swapped
      std::swap_ranges(p.bytes.begin() + p.dir + 8 * MESH_KEY,
                       p.bytes.begin() + p.dir + 8 * MESH_KEY + 8, p.bytes.begin() + p.dir + 8 * alias);
    return p.bytes;
  }
  test::PackDesc desc;
  if (claim == Claim::OWN_BYTES)
    desc.tables_at = OWN_MESH_AT + ((u32(mesh_file.size()) + 15) & ~15u);
  const bool other_last = claim == Claim::ANOTHER_ID_LAST;
  if (!other_last) desc.dir.push_back({OTHER_ID, {0, claimed, mesh, 0}});
  for (u32 i = 0; i < files.size(); ++i) {
    desc.dir.push_back({i, {}});
    desc.files.push_back({16, FILES[i]});
  }
  if (other_last) desc.dir.push_back({OTHER_ID, {0, claimed, mesh, 0}});
  test::PackLayout p = test::build_pack(desc);
  // Each resource's entry names its file's entry; a claim under the mesh's own id moves the
  // record to the mesh's entry, and the other id keeps none.
  const bool own_id = claim == Claim::OWN_ID || claim == Claim::OWN_BYTES;
  const u32 first = other_last ? 0 : 1;  // the resources' first directory entry
  for (u32 i = 0; i < files.size(); ++i)
    test::put_le32(p.bytes, p.dir + 8 * (i + first) + 4,
                   own_id && mesh != 0 && i == MESH_KEY ? p.records[0] : p.files + 16 * i);
  if (own_id) test::put_le32(p.bytes, p.dir + 4, 0);
  if (claim == Claim::OWN_BYTES)
    std::copy(mesh_file.begin(), mesh_file.end(), p.bytes.begin() + OWN_MESH_AT);
  return p.bytes;
}

// The mesh's elements lie in the second pack: inside the 1 MiB the main pack claims, past the
// bytes its load read. Before, a load of the same layout learns where the mesh and the second
// pack land. The mesh is refused, the second pack's bytes stay as its file gave them, and the
// level plays on.
TEST_F(LevelMeshClaims, AClaimPastWhatTheLoadReadIsRefusedAndTheMemoryPastItUnchanged) {
  using namespace guest;
  const struct {
    const char* what;
    Claim claim;
  } cases[] = {{"a record of another id", Claim::ANOTHER_ID},
               {"the mesh's own id naming a record", Claim::OWN_ID},
               {"a pack that holds its files", Claim::HOLDING_FILES}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    read_resources();
    const std::vector<u8> second = second_pack();
    make_file(SECOND_PACK_FILE, second);
    // The first load: where the mesh and the second pack land.
    make_file("LEVELS/STATUE.MSH", mesh_file);
    // A pack that holds its files gives the mesh's own record its size: a record of none is no
    // resource.
    const u32 own = k.claim == Claim::HOLDING_FILES ? u32(mesh_file.size()) : 0;
    make_file("LEVELS/L01.PAK", main_pack(k.claim, 0, own));
    entered();
    ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
    const u32 second_at = get_u32(gs::GAME_LEVEL + gs::GL_PACK_SECOND);
    ASSERT_NE(second_at, 0u) << "the second pack loaded";
    const u32 mesh = statue_mesh(statue_model());
    ASSERT_NE(mesh, 0u);
    ASSERT_LT(mesh, second_at);
    leave_level();

    // The second load, on a fresh machine: the mesh's elements in the second pack, the claim
    // made.
    restart();
    const u32 elements = second_at + ELEMENTS_IN_SECOND - mesh;
    ASSERT_LT(elements + MELEM_BYTES, CLAIM_BYTES);
    u32 groups = 0;
    std::memcpy(&groups, &mesh_file[MRES_GROUPS], 4);
    test::put_le32(mesh_file, 16 * groups + MGROUP_ELEMENTS, elements);
    make_file(SECOND_PACK_FILE, second);
    make_file("LEVELS/STATUE.MSH", mesh_file);
    make_file("LEVELS/L01.PAK", main_pack(k.claim, mesh, CLAIM_BYTES));
    const std::string err = entered();
    ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
    ASSERT_EQ(statue_mesh(statue_model()), mesh) << "the same layout";
    ASSERT_EQ(get_u32(gs::GAME_LEVEL + gs::GL_PACK_SECOND), second_at);
    EXPECT_EQ(get_bytes(second_at, u32(second.size())), second) << "the second pack unchanged";
    refused_then_played(err, "a group's elements pass its end or meet its tables");
    EXPECT_EQ(get_bytes(second_at, u32(second.size())), second);
    leave_level();
    restart();
  }
}

// In a pack that holds its files a resource ends where the next file it holds starts, whatever
// its entry claims: the mesh's entry claims 1 MiB and its group's elements lie 16 bytes past its
// file, in the skin's file, which the pack holds right after it. The mesh is refused, the skin's
// bytes stay as the level's load leaves them with the mesh sound (a first load of the same
// layout), and the level plays on.
TEST_F(LevelMeshClaims, InAPackThatHoldsItsFilesAClaimEndsAtTheNextFile) {
  using namespace guest;
  read_resources();
  const test::HoldingPack layout = test::holding_pack(resources);
  const u32 mesh_at = layout.contents[MESH_KEY], skin_at = layout.contents[SKIN_KEY];
  const u32 skin_bytes = u32(resources[SKIN_KEY].size());
  ASSERT_EQ(skin_at, mesh_at + mesh_file.size()) << "the skin right behind the mesh";

  // The first load, the mesh sound and its entry claiming its own size.
  make_file("LEVELS/L01.PAK", main_pack(Claim::HOLDING_FILES, 0, u32(mesh_file.size())));
  entered();
  ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
  const u32 pack = get_u32(gs::GAME_LEVEL + gs::GL_PACK_MAIN);
  ASSERT_EQ(statue_mesh(statue_model()), pack + mesh_at);
  ASSERT_EQ(get_u16(pack + mesh_at + MRES_PREPARED), 1) << "the sound mesh bound";
  const std::vector<u8> skin = get_bytes(pack + skin_at, skin_bytes);
  leave_level();

  // The second load, on a fresh machine: the claim of 1 MiB, the elements in the skin.
  restart();
  u32 groups = 0;
  std::memcpy(&groups, &mesh_file[MRES_GROUPS], 4);
  test::put_le32(mesh_file, 16 * groups + MGROUP_ELEMENTS, u32(mesh_file.size()) + 16);
  make_file("LEVELS/L01.PAK", main_pack(Claim::HOLDING_FILES, 0, CLAIM_BYTES));
  const std::string err = entered();
  ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
  ASSERT_EQ(get_u32(gs::GAME_LEVEL + gs::GL_PACK_MAIN), pack) << "the same layout";
  EXPECT_EQ(get_bytes(pack + skin_at, skin_bytes), skin) << "the skin's bytes unchanged";
  refused_then_played(err, "a group's elements pass its end or meet its tables");
  EXPECT_EQ(get_bytes(pack + skin_at, skin_bytes), skin);
  leave_level();
}

// In both kinds of pack a resource in the pack's own bytes ends where the pack's next table
// starts, wherever its header places them: a pack that holds its files with its tables after
// them, the mesh's file laid last, its entry claiming 1 MiB; a pack that loads its files with
// the mesh in its own bytes before its directory, the record its id names claiming 1 MiB. A load
// with the mesh sound (its claim made) shows the pack's header and tables and what each lookup
// of its directory gives; then the mesh's group's elements lie 16 bytes past its bytes, in the
// directory, on a fresh machine: the mesh is refused, the header and tables stay as the sound
// load left them, every lookup gives what it gave there, and the level plays on.
TEST_F(LevelMeshClaims, AClaimEndsWhereThePacksTablesStartWhichStayUnchanged) {
  using namespace guest;
  const struct {
    const char* what;
    Claim claim;
  } cases[] = {{"a pack that holds its files, its tables after them", Claim::HOLDING_TABLES_LAST},
               {"a pack that loads its files, the mesh in its own bytes", Claim::OWN_BYTES}};
  constexpr u32 HANDLE = gs::GAME_LEVEL + gs::GL_PACK_MAIN;
  // The ids of the pack's directory, and the lookups of each: its entry and its record's words.
  auto ids = [this] {
    std::vector<u32> v;
    const u32 pack = get_u32(HANDLE), dir = get_u32(pack + PACK_DIR);
    for (u32 i = 0; i < get_u32(pack + PACK_DIR_COUNT); ++i)
      v.push_back(get_u32(dir + PDIR_BYTES * i + PDIR_ID));
    return v;
  };
  auto lookups = [this](const std::vector<u32>& of) {
    std::vector<u32> v;
    for (u32 id : of)
      v.insert(v.end(),
               {pack_find_entry(ctx, get_u32(HANDLE), id), pack_entry_word4(ctx, HANDLE, id),
                pack_entry_word8(ctx, HANDLE, id), pack_entry_word12(ctx, HANDLE, id)});
    return v;
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    read_resources();
    // The mesh's record names it by its address in a pack that loads its files: a first load
    // learns where the pack lands.
    u32 mesh = 0;
    if (k.claim == Claim::OWN_BYTES) {
      make_file("LEVELS/L01.PAK", main_pack(k.claim, 0, 0));
      entered();
      ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
      mesh = get_u32(HANDLE) + OWN_MESH_AT;
      leave_level();
      restart();
    }

    // The load with the mesh sound.
    std::vector<u8> pack_file = main_pack(k.claim, mesh, CLAIM_BYTES);
    make_file("LEVELS/L01.PAK", pack_file);
    entered();
    ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
    const u32 pack = get_u32(HANDLE), r = statue_mesh(statue_model());
    if (mesh != 0) {
      ASSERT_EQ(r, mesh);
    }
    ASSERT_EQ(get_u16(r + MRES_PREPARED), 1) << "the sound mesh bound";
    const u32 tables = get_u32(pack + PACK_DIR);
    ASSERT_EQ(tables, r + mesh_file.size()) << "the directory right behind the mesh";
    const u32 pack_end = pack + u32(pack_file.size());
    const std::vector<u8> header = get_bytes(pack, PACK_HEADER_BYTES);
    const std::vector<u8> tabled = get_bytes(tables, pack_end - tables);
    const std::vector<u32> directory = ids(), looked_up = lookups(directory);
    leave_level();

    // The load with the mesh's elements in the directory.
    restart();
    u32 groups = 0;
    std::memcpy(&groups, &mesh_file[MRES_GROUPS], 4);
    test::put_le32(mesh_file, 16 * groups + MGROUP_ELEMENTS, u32(mesh_file.size()) + 16);
    pack_file = main_pack(k.claim, mesh, CLAIM_BYTES);
    make_file("LEVELS/L01.PAK", pack_file);
    const std::string err = entered();
    ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
    ASSERT_EQ(get_u32(HANDLE), pack) << "the same layout";
    ASSERT_EQ(statue_mesh(statue_model()), r);
    EXPECT_EQ(get_bytes(pack, PACK_HEADER_BYTES), header) << "the header unchanged";
    EXPECT_EQ(get_bytes(tables, pack_end - tables), tabled) << "the tables unchanged";
    EXPECT_EQ(lookups(directory), looked_up) << "every lookup as the sound load's";
    refused_then_played(err, "a group's elements pass its end or meet its tables");
    EXPECT_EQ(get_bytes(tables, pack_end - tables), tabled);
    leave_level();
    restart();
  }
}

// A pack's directory may name the mesh by two records: its own (its file's entry) and an alias
// of 16 bytes under another id, which names the mesh's address in a pack that loads its files
// (a load of the same layout learns it) and is another file entry placing the mesh's start in a
// pack that holds its files. The mesh was measured by the record that came first: with the alias
// first, 16 bytes, and refused ("its header passes its end"). Whatever their order, in both kinds
// of pack, the mesh is measured by its own bytes, binds, and the level plays on.
TEST_F(LevelMeshClaims, TwoRecordsOfTheMeshMeasureItAlikeWhateverTheirOrder) {
  using namespace guest;
  constexpr u32 ALIAS_BYTES = 16;
  const struct {
    const char* what;
    Claim claim;
  } cases[] = {{"a pack that loads its files, the alias first", Claim::ANOTHER_ID},
               {"a pack that loads its files, the alias last", Claim::ANOTHER_ID_LAST},
               {"a pack that holds its files, the alias first", Claim::HOLDING_ALIAS_FIRST},
               {"a pack that holds its files, the alias last", Claim::HOLDING_ALIAS_LAST}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    read_resources();
    u32 mesh = 0;
    if (k.claim == Claim::ANOTHER_ID || k.claim == Claim::ANOTHER_ID_LAST) {
      make_file("LEVELS/L01.PAK", main_pack(k.claim, 0, ALIAS_BYTES));
      entered();
      ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
      mesh = statue_mesh(statue_model());
      ASSERT_NE(mesh, 0u);
      leave_level();
      restart();
    }
    make_file("LEVELS/L01.PAK", main_pack(k.claim, mesh, ALIAS_BYTES));
    const std::string err = entered();
    ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
    const u32 model = statue_model(), r = statue_mesh(model);
    if (mesh != 0) {
      ASSERT_EQ(r, mesh) << "the same layout";
    }
    EXPECT_EQ(lines_with(err, "[model]"), 0u) << err;
    EXPECT_EQ(get_u16(r + MRES_PREPARED), 1) << "bound";
    EXPECT_NE(get_u32(model + MO_MAIN_GROUPS), 0u);
    u32 bytes = 0;
    EXPECT_TRUE(res_bytes_noted(r, &bytes));
    EXPECT_EQ(bytes, mesh_file.size()) << "its own bytes";
    played();
    leave_level();
    restart();
  }
}

// A level whose statue's definition names no mesh: its mesh entry's resource key -1, which the
// directory gives the object it made first for that key (the world's, whose word is its name and
// names no pack resource), so the statue's mesh holder holds no mesh.
class LevelMeshless : public LevelMesh {
 protected:
  bool meshless_ = false;
  void more_level_files(std::vector<std::string>&, std::vector<test::DirGroup>& groups) override {
    if (!meshless_) return;
    for (test::DirGroup& g : groups)
      if (g.key1 == u32(STATUE_KEY1) && g.key2 == u32(STATUE_KEY2))
        for (test::DirEntry& e : g.entries)
          if (e.type == 0) e.key = -1;
  }
  // What the statue's model took of the heap as its initialisation made it: where its instance,
  // the instance's bone matrices and palettes and its draw object (the last block it takes) lie
  // from the model object, and the palette counts.
  struct ModelHeap {
    u32 instance, bones, palettes, draw;
    u16 palette_a, palette_b;
    bool operator==(const ModelHeap&) const = default;
  };
  ModelHeap model_heap() {
    using namespace guest;
    const u32 model = statue_model(), inst = get_u32(model + MO_INSTANCE);
    EXPECT_NE(inst, 0u);
    return {inst - model, get_u32(inst + MINST_BONE_MATRICES) - model,
            get_u32(inst + MINST_PALETTES) - model, get_u32(model + MO_DRAW_OBJECT) - model,
            get_u16(inst + MINST_PALETTE_A), get_u16(inst + MINST_PALETTE_B)};
  }
};

// The statue's mesh refused as it binds (group 0's element count past it) with palette words of
// 0x4000 and 0x4000: the model object once still asked the holder for them, and its instance took
// 2 MiB of the heap for the palettes of a mesh nothing draws; a holder of no mesh was asked
// through its class's table all the same (the world object's slot, which holds nothing here, so
// the level's load ended). A model takes nothing from the holder of a refused mesh or of none:
// its heap is the same in both levels, no palette sized, and the level plays on.
TEST_F(LevelMeshless, ARefusedMeshOrNoneSizesNoPaletteOfItsModel) {
  using namespace guest;
  std::vector<u8> mesh = test::statue_mesh_file();
  FileBytes file{mesh};
  file.w32(16 * file.r32(MRES_GROUPS) + MGROUP_ELEMENT_COUNT, 0x7fffffff);
  file.w16(MESH_PALETTE_A, 0x4000);
  file.w16(MESH_PALETTE_B, 0x4000);
  make_file("LEVELS/STATUE.MSH", file.bytes);
  const std::string err = entered();
  ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
  const ModelHeap refused = model_heap();
  EXPECT_EQ(refused.palette_a, 0u);
  EXPECT_EQ(refused.palette_b, 0u);
  refused_then_played(err, "a group's elements pass its end or meet its tables");
  leave_level();

  meshless_ = true;
  restart();
  entered();
  ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
  const u32 model = statue_model();
  ASSERT_NE(model, 0u);
  EXPECT_NE(get_u32(model + MO_MESH_HOLDER), 0u) << "a holder";
  EXPECT_EQ(get_u32(get_u32(model + MO_DRAW_OBJECT) + MDRAW_MESH), 0u) << "of no mesh";
  EXPECT_EQ(model_heap(), refused);
  played();
  leave_level();
}

}  // namespace level_mesh_test
