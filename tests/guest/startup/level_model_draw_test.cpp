// The model renderer's draws on a level, on the real code: they read a draw node's owner as a
// model's draw object, and are called only for a model's own batches. The room's floor batch,
// a world batch, declaring a model draw type and naming one of the seven draws by address (as a
// level's world data may: its data, which no document gives) has the draw never called: it is
// drawn as a batch of no node draw, by its VIF1 data, with one line, and the level's memory ends
// as with a node draw word of 0. The statue's own groups are still drawn through each of the
// seven.
//
// The machine, the game data planted and the level's files are the level fixture's
// (level_fixture.h); these tests write their own world file and callback-id pair over the
// fixture's. What reaches the GIF goes nowhere.
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "guest/model/model.h"
#include "guest/model_draw/model_draw.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "guest/script/script.h"
#include "guest/script_types_3/prop_types.h"
#include "guest/startup/startup.h"
#include "guest/world/world_image.h"
#include "runtime/host/diag.h"
#include "tests/guest/startup/level_fixture.h"
#include "tests/support/drawn_level.h"

namespace level_model_draw_test {

using namespace level_fixture;

constexpr u32 MODEL_DRAWS[] = {0x209d90, 0x20a050, 0x20a930, 0x20ab40,
                               0x20b7e0, 0x20b9c0, 0x20bc20};
constexpr u16 MODEL_TYPES[] = {0x2004, 0x2010, 0x2080, 0x2008, 0x2020, 0x2028, 0x2030, 0x2040,
                               0x2050, 0x2070, 0x2060, 0x2090, 0x2093, 0x2096, 0x2098};

// Guest RAM and the scratchpad, as a run left them.
struct Memory {
  std::vector<u32> ram, spr;
  static Memory now() {
    Memory m;
    m.ram.resize(RAM_SIZE / 4);
    m.spr.resize(SPR_SIZE / 4);
    std::memcpy(m.ram.data(), mem_host_ptr(0), RAM_SIZE);
    std::memcpy(m.spr.data(), mem_host_ptr(guest::SPR_BASE), SPR_SIZE);
    return m;
  }
  // The addresses of the words of memory as it is now that differ from these.
  std::vector<u32> changed_since() const {
    std::vector<u32> out;
    auto scan = [&out](const std::vector<u32>& was, u32 base) {
      const u8* now = mem_host_ptr(base);
      constexpr u32 PAGE = 1024;  // words compared at once
      for (u32 p = 0; p < was.size(); p += PAGE) {
        if (std::memcmp(now + 4 * p, &was[p], 4 * PAGE) == 0) continue;
        for (u32 i = p; i < p + PAGE; ++i) {
          u32 w;
          std::memcpy(&w, now + 4 * i, 4);
          if (w != was[i]) out.push_back(base + 4 * i);
        }
      }
    };
    scan(ram, 0);
    scan(spr, guest::SPR_BASE);
    return out;
  }
};

class LevelModelDraw : public LevelMachine {
 protected:
  LevelModelDraw() : LevelMachine(Gif::NOWHERE) {}

  // Counts the calls of the model draw at `draw`, noting each node's owner: the real draw runs.
  void count_calls(u32 draw, std::vector<u32>& owners) {
    const GuestFn real = guest_function_find(draw);
    ASSERT_NE(real, nullptr);
    on_call(draw, [real, &owners](GuestContext& c) {
      owners.push_back(mem_load32(reg_u32(c, R_A0) + guest::DN_OWNER));
      real(c);
    });
  }
  // The level entered, its lines so far, and 30 frames played: the play state runs, the timer
  // fires, and every frame's VIF1 chain ends.
  std::string entered_and_played() {
    using namespace guest;
    testing::internal::CaptureStderr();
    enter_level();
    EXPECT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
    const u32 vif1 = get_u32(DPK_VIF1_CONTEXT_WORD), ended = get_u32(vif1 + DPK_DONE_COUNT);
    EXPECT_TRUE(frames(30));
    EXPECT_EQ(get_u32(gs::PLAY_PHASE + gs::PP_STATE), gs::PLAY_RUNNING);
    EXPECT_GE(get_u32(mem_load32(VM_BASE)), 1u) << "the timer fired";
    EXPECT_GE(get_u32(vif1 + DPK_DONE_COUNT) - ended, 30u) << "a frame's chain left unended";
    return testing::internal::GetCapturedStderr();
  }
  // The room's floor batch: of the draw resource on its draw tree's first node.
  u32 floor_batch() {
    using namespace guest;
    const u32 room = get_u32(get_u32(get_u32(WORLD_STATE + WS_DATA) + WD_ITEMS));
    const u32 node = get_u32(get_u32(room + WI_DRAW_ROOT) + NODE_CHILDREN);
    return get_u32(get_u32(get_u32(get_u32(node + WDN_RES) + DRES_ENTRIES)) + DBS_BATCHES);
  }
  // The statue's draw object, once the level is loaded.
  u32 statue_draw_object() {
    const u32 statue = get_u32(get_u32(get_u32(guest::SCRIPT_STATICS) + 4 + 4 * 2) +
                               guest::SINST_NATIVE);
    return get_u32(get_u32(statue + guest::ST36_MODEL) + guest::MO_DRAW_OBJECT);
  }
  static size_t lines_with(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
};

// For each model draw type the floor's batch declares: a run with its node draw word 0 (drawn
// by its data as the room's file has it), then a run for each of the seven draws by address. The
// draw is never called; the batch is drawn as one of none, one line; and every word of guest
// memory ends as in the first run but the batch's own word and the registry's copy of it in the
// batch's state slot.
TEST_F(LevelModelDraw, AWorldBatchNamingAModelDrawIsDrawnAsOneOfNone) {
  using namespace guest;
  for (u16 type : MODEL_TYPES) {
    SCOPED_TRACE(testing::Message() << std::hex << "type " << type);
    test::RoomBatches words;
    words[0].type = type;
    make_file("LEVELS/L01.WLD", test::room_world_file({}, words));
    boot();
    make_play_phase();
    std::string err = entered_and_played();
    EXPECT_EQ(lines_with(err, "[draw]"), 0u) << err;
    const Memory as_none = Memory::now();
    const u32 b = floor_batch();
    ASSERT_EQ(get_u16(b + DB_TYPE), dtype_find(ctx, type));
    const u32 slot = dtype_slot(dtype_entry(get_u16(b + DB_TYPE)), get_u32(b + DB_SLOT));
    leave_level();
    for (u32 draw : MODEL_DRAWS) {
      SCOPED_TRACE(testing::Message() << std::hex << "draw " << draw);
      restart();
      host::diag_limits_reset();  // the lines of each case
      words[0].node_draw = draw;
      make_file("LEVELS/L01.WLD", test::room_world_file({}, words));
      std::vector<u32> owners;  // of the nodes the model draws were given
      for (u32 d : MODEL_DRAWS) count_calls(d, owners);
      boot();
      make_play_phase();
      err = entered_and_played();
      ASSERT_EQ(floor_batch(), b) << "the same layout";
      EXPECT_EQ(get_u32(b + DB_NODE_DRAW), draw) << "the word as the level holds it";
      // The statue's own groups draw through mdraw_draw_by_component, the room's floor never.
      for (u32 owner : owners) EXPECT_EQ(owner, statue_draw_object());
      char line[200];
      std::snprintf(line, sizeof line,
                    "[draw] batch at %08x: its node draw 0x%08x draws a model's draw object, and "
                    "no model queued it with one: drawn by its VIF1 data\n",
                    b, draw);
      EXPECT_EQ(lines_with(err, line), 1u) << err;
      EXPECT_EQ(lines_with(err, "[draw]"), 1u) << err;
      const std::vector<u32> changed = as_none.changed_since();
      EXPECT_EQ(changed, (std::vector<u32>{slot + DTS_NODE_DRAW, b + DB_NODE_DRAW}))
          << std::hex << (changed.empty() ? 0 : changed[0]) << " first of " << std::dec
          << changed.size();
      leave_level();
      words[0].node_draw = 0;
    }
    restart();
  }
}

// The statue's element (of model draw type 0x2020, its node draw the row id 0x2010 that the
// level's callback-id table maps) with the table's pair mapping it to each of the seven: the
// draw is called with the statue's nodes, whose owner is its draw object, every frame, and the
// level plays on with no line (but the composed texture's draw's one: the statue has no decal
// mesh to draw with it; and the palette wave's: its skin has no palette).
TEST_F(LevelModelDraw, AModelsOwnGroupsDrawThroughEachModelDraw) {
  using namespace guest;
  for (u32 draw : MODEL_DRAWS) {
    SCOPED_TRACE(testing::Message() << std::hex << "draw " << draw);
    host::diag_limits_reset();
    std::vector<u32> owners;
    count_calls(draw, owners);
    boot();
    make_play_phase();
    put_u32(DTYPE_CALLBACK_IDS + 8, draw);  // pair 0: {0x2010, the draw}
    const std::string err = entered_and_played();
    EXPECT_GE(owners.size(), 1u);
    EXPECT_LE(owners.size(), 30u);
    for (u32 owner : owners) EXPECT_EQ(owner, statue_draw_object());
    EXPECT_EQ(lines_with(err, "[draw]"), 0u) << err;
    // The statue has no decal mesh: the draw of a texture composed of its decals draws nothing.
    // Its skin has no palette: the palette wave's draw moves no colours. One line each.
    const u32 composed = draw == 0x20b9c0 ? 1u : 0u, wave = draw == 0x20ab40 ? 1u : 0u;
    EXPECT_EQ(lines_with(err, "so its composed texture's draw draws nothing\n"), composed) << err;
    EXPECT_EQ(lines_with(err, ": no palette: the wave is left out\n"), wave) << err;
    EXPECT_EQ(lines_with(err, "[model]"), composed + wave) << err;
    leave_level();
    restart();
  }
}

}  // namespace level_model_draw_test
