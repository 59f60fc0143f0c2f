// A level whose batches carry draw words of their own, on the real code: the room's floor batch
// of node draw 0 without its VIF1 data, which the frame's draw once sent as a DMA call to guest
// address 0, so that the frame's chain never ended; and a prop whose draw block holds, beside
// its entry of the model type 0x2020, an entry of the world's type whose material calls name a
// translated function that is no material call and an address where no function starts, once
// called with the entry's material (the second ending the run). The frame's draw sends nothing
// for the batch without data and calls neither material call, with one line each, and the level
// plays on; the floor with its data and the prop's model entry draw as ever.
//
// The machine, the game data planted and the level's files are the level fixture's
// (level_fixture.h); these tests write their own world file over the fixture's and make the prop
// on the level as the prop set makes one. What reaches the GIF goes nowhere.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "guest/model_draw/model_draw.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "guest/script/script.h"
#include "guest/script_types_1/props.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/world/world_image.h"
#include "runtime/host/diag.h"
#include "tests/guest/startup/level_fixture.h"
#include "tests/support/draw_path.h"
#include "tests/support/drawn_level.h"
#include "tests/support/pack_file_notes.h"

namespace level_batch_test {

using namespace level_fixture;

class LevelBatch : public LevelMachine {
 protected:
  LevelBatch() : LevelMachine(Gif::NOWHERE) {}
  // The level, its room's batches given `words`, booted into the play phase and entered.
  void entered(const test::RoomBatches& words = {}) {
    make_file("LEVELS/L01.WLD", test::room_world_file({}, words));
    boot();
    make_play_phase();
    enter_level();
    ASSERT_EQ(get_u32(guest::WORLD_STATE + guest::WS_STATE), 1u) << "the level loaded";
  }
  // A stand-in at the entry of `f` that notes its a0 (and answers `v0`).
  void watch(u32 f, std::vector<u32>& a0s, u32 v0 = 0) {
    on_call(f, [&a0s, v0](GuestContext& c) {
      a0s.push_back(reg_u32(c, R_A0));
      reg_set_u32(c, R_V0, v0);
    });
  }
};

// The room's floor batch of node draw 0, as the level's world file gives it: without its VIF1
// data (address 0, no quadwords) it is left out with one line, and the 30 frames end (the
// frame's draw once called address 0 as a chain, and the first frame that drew the floor never
// ended); with its data it is drawn by its data, with no line.
TEST_F(LevelBatch, TheFloorBatchWithoutDataIsLeftOutAndTheFramesEnd) {
  using namespace guest;
  for (bool with_data : {false, true}) {
    SCOPED_TRACE(with_data ? "with its data" : "without its data");
    host::diag_limits_reset();  // the lines of each case
    test::RoomBatches words;
    words[0] = {0, with_data};
    testing::internal::CaptureStderr();
    entered(words);
    played();
    const std::string err = testing::internal::GetCapturedStderr();
    const u32 floor = room_batch(0);
    ASSERT_NE(floor, 0u);
    EXPECT_EQ(get_u32(floor + DB_NODE_DRAW), 0u);
    const u32 data = get_u32(floor + DB_DATA);
    ASSERT_EQ(data != 0, with_data);
    if (with_data) {
      EXPECT_TRUE(ring_refers_to(data, get_u16(floor + DB_QWORDS))) << "drawn by its data";
      EXPECT_EQ(lines_with(err, "[draw]"), 0u) << err;
    } else {
      char line[96];
      std::snprintf(line, sizeof line,
                    "[draw] batch at %08x: its VIF1 data is at address 0: left out\n", floor);
      EXPECT_EQ(lines_with(err, line), 1u) << err;
      EXPECT_EQ(lines_with(err, "[draw]"), 1u) << err;
    }
    // The back wall, which the camera sees too, is drawn by its data in either case.
    const u32 wall = room_batch(1);
    EXPECT_TRUE(ring_refers_to(get_u32(wall + DB_DATA), get_u16(wall + DB_QWORDS)));
    leave_level();
    restart();
  }
}

// A prop made on the level as the prop set makes one (constructed, its definition bound, enabled:
// its collision volume draws it when the play phase's camera sees it), whose kind's draw data
// block holds one draw record of two entries: one of the model type 0x2020, which binding gives
// the material set-up and its end and the model renderer's draw id, and one of the world's type
// 0x1011 drawn by its VIF1 data (a copy of the floor's), whose material calls name a translated
// function that is no material call (a button's move) and an address where no function starts.
// Neither is called: one line for the entry, it is drawn by its data without them, and the level
// plays on. The model entry draws as ever: its material set-up and end with its object's
// parameter record, its node draw with its node. The game data no document gives: the prop's
// table of virtual operations (the scriptable object's, which the fixture plants) and its volume's
// draw callback (the prop's draw). The model renderer's draw, its material set-up and end and the
// button's move are watched by stand-ins at their entries.
TEST_F(LevelBatch, APropEntrysUnknownMaterialCallsAreNotCalled) {
  using namespace guest;
  constexpr u32 BUTTON_SET_POSITION = 0x293710, NO_CODE = 0x40001000, MODEL_DRAW = 0x209d90;
  constexpr u32 PROP_DRAW = 0x15c360, MAT_BEGIN = 0x1f10c0, MAT_END = 0x1f13e0;
  std::vector<u32> model_nodes, begins, ends, moves;
  watch(MODEL_DRAW, model_nodes, 1);
  watch(MAT_BEGIN, begins);
  watch(MAT_END, ends);
  watch(BUTTON_SET_POSITION, moves);
  entered();
  for (u32 s = 0; s < 32; ++s)
    put_u32(PROP_VTABLE + 4 * s, get_u32(SCRIPTABLE_VTABLE_ADDR + 4 * s));
  put_words(PROP_VOLUME_WORDS, {0, 0xffffffff, PROP_DRAW});

  // The kind's records in the level's heap, taken as the level's start takes its objects (the
  // heap's bottom unlocked): its definition (keys 1, 0 and 2), their resources, the draw data
  // block as the game's data holds it (offsets from its start) and the world entry's Material
  // and VIF data (the floor's).
  heap_unlock(ctx);
  const std::vector<u32> vif = test::room_floor_batch();
  const u32 base = heap_alloc(ctx, 0x800 + 4 * u32(vif.size()));
  ASSERT_NE(base, 0u);
  for (u32 w = 0; w < 0x800; w += 4) put_u32(base + w, 0);
  const u32 def = base, anim = base + 0x40, draw = base + 0x60, key2 = base + 0x80;
  const u32 material = base + 0xa0;
  const u32 block = base + 0x400, data = base + 0x800;
  put_words(def, {u32(PROP_KEYTABLE_KEY), 5, 3});
  put_words(def + 12, {u32(PROP_DEF_KEY_ANIM), 0, 0, anim});
  put_words(def + 28, {u32(PROP_DEF_KEY_DRAW), 0, 0, draw});
  put_words(def + 44, {u32(PROP_DEF_KEY_2), 0, 0, key2});
  for (auto [key, value] : {std::pair{PROP_DEF_KEY_ANIM, anim}, {PROP_DEF_KEY_DRAW, draw},
                            {PROP_DEF_KEY_2, key2}})
    test::note_entry_value(u32(key), value);  // the objects the directory made for the keys
  put_u32(draw + PROP_RES_DATA, block);
  // The block, its VIF data behind it, as a pack's resource the directory noted.
  res_bytes_note(3, block, data + 4 * u32(vif.size()) - block, RES_CLASS_MESH);
  for (u32 i = 0; i < u32(vif.size()); ++i) put_u32(data + 4 * i, vif[i]);
  put_words(block + PROPDB_RECORD_COUNT, {1, 8});  // one record at unit 8
  const u32 record = block + 16 * 8, entries = block + 0x100;
  put_words(record + PROPDR_ENTRY_COUNT, {2, 0x100});
  put_u16(entries + PROPDE_TYPE, PROPDE_TYPE_MODEL);
  const u32 world = entries + PROPDE_BYTES;
  put_u32(material + MAT_KEY, 1);
  put_u32(world + DB_MATERIAL, material);
  put_u16(world + DB_PROGRAM, test::VU1_WORLD_KEY);
  put_u16(world + PROPDE_TYPE, test::ROOM_BATCH_TYPE);
  put_words(world + DB_MAT_BEGIN, {BUTTON_SET_POSITION, 0, NO_CODE});
  put_u16(world + DB_QWORDS, u16(vif.size() / 4));
  put_u32(world + DB_DATA, data);

  // The prop, in the middle of the room a unit above the floor.
  const u32 prop = heap_alloc(ctx, PROP_BYTES);
  ASSERT_NE(prop, 0u);
  prop_ctor(ctx, prop);
  put_mat4(prop + GOBJ_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 1, 1}}});
  put_vec4(prop + GOBJ_POSITION, {0, 0, 1, 1});
  prop_bind_def(ctx, prop, def);
  ASSERT_EQ(get_u32(prop + PROP_RECORD_COUNT), 1u);
  ASSERT_NE(get_u32(prop + PROP_DRAW_OBJECT), 0u);
  heap_lock(ctx);
  prop_enable(ctx, prop);
  ASSERT_NE(get_u32(prop + PROP_VOLUME), 0u);
  // The object's own copies of the entries, which the frame's draw is given.
  const u32 own = get_u32(get_u32(prop + PROP_RECORDS) + PROPDR_ENTRIES);
  const u32 own_model = own, own_world = own + PROPDE_BYTES;
  ASSERT_EQ(get_u32(own_model + DB_MAT_BEGIN), MAT_BEGIN);
  ASSERT_EQ(get_u32(own_model + DB_MATERIAL), prop + PROP_PARAMS);
  ASSERT_EQ(get_u32(own_world + DB_MAT_BEGIN), BUTTON_SET_POSITION);

  host::diag_limits_reset();
  testing::internal::CaptureStderr();
  played();
  const std::string err = testing::internal::GetCapturedStderr();
  // The model entry, once a frame from the first frame that draws the prop.
  const u32 drawn = u32(std::ranges::count_if(
      model_nodes, [&](u32 node) { return get_u32(node + DN_BATCH) == own_model; }));
  EXPECT_GE(drawn, 1u) << "the prop was drawn";
  EXPECT_LE(drawn, 30u);
  EXPECT_EQ(u32(std::ranges::count(begins, prop + PROP_PARAMS)), drawn);
  EXPECT_EQ(u32(std::ranges::count(ends, prop + PROP_PARAMS)), drawn);
  // The world entry: by its data, without its material calls.
  EXPECT_TRUE(moves.empty()) << "a button's move was called with the entry's material";
  EXPECT_TRUE(ring_refers_to(data, u32(vif.size() / 4))) << "drawn by its data";
  char line[128];
  std::snprintf(line, sizeof line,
                "[draw] batch at %08x: its material calls 0x%08x and 0x%08x are no material "
                "calls: drawn without them\n",
                own_world, BUTTON_SET_POSITION, NO_CODE);
  EXPECT_EQ(lines_with(err, line), 1u) << err;
  EXPECT_EQ(lines_with(err, "[draw]"), 1u) << err;
  leave_level();
}

}  // namespace level_batch_test
