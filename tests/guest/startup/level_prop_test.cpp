// A prop kind whose draw data block comes in the level's pack, on the real code: beside its entry
// of the model type 0x2020, an entry of the world's type 0x1011 that the frame's draw sends by its
// VIF1 data (no node draw, no material): with a count (+28), that many quadwords at its data word
// (+32) by reference; without one, the DMA chain there, which the frame's chain calls. Nothing
// relocates the data word: the block's file names guest addresses, which the tests learn from a
// first load of the same layout. The entry is drawn only when its quadwords, or its chain, run
// inside the bytes the pack read for the block (the keyed directory notes them) and the chain
// returns to the frame's chain; otherwise binding leaves it out with one line, and every frame's
// chain ends with VIF1 receiving what the level sends for the prop without that entry. A chain
// that ends the transfer (an end: the rest of every frame dropped; a refe, which zeroed memory is,
// or a call past the DMAC's two-level address stack: the frame never returned) was once sent.
//
// The machine, the game data planted and the level's files are the level fixture's
// (level_fixture.h), with the kind's definition added to the main pack; the prop is made on the
// level as the prop set makes one. What reaches the GIF goes nowhere.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "guest/model_draw/model_draw.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "guest/script/script.h"
#include "guest/script_types_1/props.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/world/world_image.h"
#include "runtime/dma_vif_vu/dmac.h"
#include "runtime/host/diag.h"
#include "tests/guest/startup/level_fixture.h"
#include "tests/support/draw_path.h"
#include "tests/support/drawn_level.h"

namespace level_prop_test {

using namespace level_fixture;

constexpr s32 KIND = 9;
// The block's file (offsets from its start): one draw record at unit 8 of two entries at 0x100,
// the model entry and the world entry; the world entry's chain at CHAIN; the floor's VIF data at
// VIF (tests/support/drawn_level.h).
constexpr u32 RECORD = 0x80, ENTRIES = 0x100, WORLD_ENTRY = ENTRIES + guest::PROPDE_BYTES,
              CHAIN = 0x200, VIF = 0x400;
constexpr u32 MODEL_DRAW = 0x209d90, MAT_BEGIN = 0x1f10c0, MAT_END = 0x1f13e0, PROP_DRAW = 0x15c360;

struct BlockFile {
  std::vector<u8> bytes;
  BlockFile() {
    using namespace guest;
    const std::vector<u32> vif = test::room_floor_batch();
    bytes.assign(VIF + 4 * vif.size(), 0);
    for (size_t i = 0; i < vif.size(); ++i) w32(VIF + 4 * u32(i), vif[i]);
    w32(PROPDB_RECORD_COUNT, 1);
    w32(PROPDB_RECORDS, RECORD / 16);
    w32(RECORD + PROPDR_ENTRY_COUNT, 2);
    w32(RECORD + PROPDR_ENTRIES, ENTRIES);
    w16(ENTRIES + PROPDE_TYPE, PROPDE_TYPE_MODEL);
    w16(WORLD_ENTRY + PROPDE_TYPE, test::ROOM_BATCH_TYPE);
    w16(WORLD_ENTRY + DB_PROGRAM, test::VU1_WORLD_KEY);
  }
  u32 vif_qwords() const { return (u32(bytes.size()) - VIF) / 16; }
  void w32(u32 at, u32 v) { std::memcpy(&bytes[at], &v, 4); }
  void w16(u32 at, u16 v) { std::memcpy(&bytes[at], &v, 2); }
  // The world entry's count and data word.
  void data(u32 qwords, u32 address) {
    w16(WORLD_ENTRY + guest::DB_QWORDS, u16(qwords));
    w32(WORLD_ENTRY + guest::DB_DATA, address);
  }
  void chain(const std::vector<u32>& words) {
    for (size_t i = 0; i < words.size(); ++i) w32(CHAIN + 4 * u32(i), words[i]);
  }
};

class LevelProp : public LevelMachine {
 protected:
  LevelProp() : LevelMachine(Gif::NOWHERE) {}
  BlockFile file_;
  // The kind's definition: its draw resource (key 0) the block's file.
  void more_level_files(std::vector<std::string>& files,
                        std::vector<test::DirGroup>& groups) override {
    make_file("LEVELS/PROP.BLK", file_.bytes);
    groups.push_back({u32(guest::PROP_KEYTABLE_KEY), u32(KIND),
                      {{u32(guest::PROP_DEF_KEY_DRAW), s32(files.size())}}});
    files.push_back("LEVELS/PROP.BLK");
  }
  // The machine afresh over `file_`, the level booted into the play phase and entered; where the
  // kind's block lies. The model renderer's draw and its material set-up and end (which need a
  // whole model) are stand-ins at their entries; the first answers that it drew the node, whose
  // batch it notes in `model_batches_`.
  u32 entered() {
    using namespace guest;
    restart();
    model_batches_.clear();
    on_call(MODEL_DRAW, [this](GuestContext& c) {
      model_batches_.push_back(get_u32(reg_u32(c, R_A0) + DN_BATCH));
      reg_set_u32(c, R_V0, 1);
    });
    on_call(MAT_BEGIN, [](GuestContext&) {});
    on_call(MAT_END, [](GuestContext&) {});
    boot();
    make_play_phase();
    enter_level();
    EXPECT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
    const u32 def = game_keytable_find(ctx, PROP_KEYTABLE_SLOT, PROP_KEYTABLE_KEY, KIND);
    EXPECT_NE(def, 0u) << "the kind's definition";
    const u32 draw = def != 0 ? table16_find(ctx, def, PROP_DEF_KEY_DRAW) : 0;
    return draw != 0 ? get_u32(draw + PROP_RES_DATA) : 0;
  }
  // A prop of the kind made on the level as the prop set makes one (constructed, its definition
  // bound, enabled: its collision volume draws it when the play phase's camera sees it), in the
  // middle of the room a unit above the floor. Game data no document gives: the prop's table of
  // virtual operations (the scriptable object's, which the fixture plants) and its volume's draw
  // callback (the prop's draw).
  u32 made() {
    using namespace guest;
    for (u32 s = 0; s < 32; ++s)
      put_u32(PROP_VTABLE + 4 * s, get_u32(SCRIPTABLE_VTABLE_ADDR + 4 * s));
    put_words(PROP_VOLUME_WORDS, {0, 0xffffffff, PROP_DRAW});
    heap_unlock(ctx);
    const u32 prop = heap_alloc(ctx, PROP_BYTES);
    EXPECT_NE(prop, 0u);
    if (prop == 0) return 0;
    prop_ctor(ctx, prop);
    put_mat4(prop + GOBJ_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 1, 1}}});
    put_vec4(prop + GOBJ_POSITION, {0, 0, 1, 1});
    prop_bind_def(ctx, prop, game_keytable_find(ctx, PROP_KEYTABLE_SLOT, PROP_KEYTABLE_KEY, KIND));
    heap_lock(ctx);
    prop_enable(ctx, prop);
    EXPECT_EQ(get_u32(prop + PROP_RECORD_COUNT), 1u);
    EXPECT_NE(get_u32(prop + PROP_VOLUME), 0u);
    return prop;
  }
  // How often the model renderer drew the prop's model entry (the object's copy).
  u64 model_draws(u32 prop) {
    using namespace guest;
    const u32 own = get_u32(get_u32(prop + PROP_RECORDS) + PROPDR_ENTRIES);
    return u64(std::ranges::count(model_batches_, own));
  }
  std::vector<u32> model_batches_;
};

// Each case a load of the level with the block's file as the case gives it, its world entry's
// data words naming places in the block where the first load put it.
TEST_F(LevelProp, AnEntryIsDrawnByItsDataOnlyInsideItsBlockAndTheFramesEnd) {
  using namespace guest;
  constexpr u32 RET = DMATAG_RET, REF = DMATAG_REF, CALL = DMATAG_CALL, END = DMATAG_END, REFE = 0;
  // The prop without its world entry: what VIF1 receives when the entry is left out, and how
  // often the record is drawn (its model entry's draws).
  file_.w32(RECORD + PROPDR_ENTRY_COUNT, 1);
  const u32 block = entered();
  ASSERT_NE(block, 0u);
  u32 bytes = 0;
  ASSERT_TRUE(res_bytes_noted(block, &bytes));
  ASSERT_EQ(bytes, u32(file_.bytes.size())) << "the pack read the whole file";
  const u32 plain = made();
  ASSERT_NE(plain, 0u);
  const u64 without = played_vif1();
  const u64 draws = model_draws(plain);
  ASSERT_GE(draws, 1u) << "the prop was drawn";
  ASSERT_LE(draws, 30u);
  leave_level();

  const u32 n = BlockFile().vif_qwords(), d = block + CHAIN, vif = block + VIF;
  struct Case {
    const char* what;
    u32 qwords, data;
    std::vector<u32> chain;
    const char* fault;  // left out: why; drawn: nullptr
    u32 per_draw;       // drawn: the quadwords VIF1 receives for the entry, tags included
  };
  const Case cases[] = {
      {"the floor's quadwords by the count", n, vif, {}, nullptr, 1 + n},
      {"a chain: a ref of the floor's quadwords, then a ret", 0, d,
       {REF | n, vif, 0, 0, RET, 0, 0, 0}, nullptr, 3 + n},
      {"quadwords past the block's end", n, vif + 16, {}, "its quadwords lie outside it", 0},
      {"an end", 0, d, {END, 0, 0, 0}, "a tag that ends the transfer (refe or end)", 0},
      {"a refe", 0, d, {REFE | n, vif, 0, 0}, "a tag that ends the transfer (refe or end)", 0},
      {"zeroed memory", 0, d, {}, "a tag that ends the transfer (refe or end)", 0},
      {"a call past the DMAC's address stack", 0, d,
       {CALL, d + 16, 0, 0, CALL, d + 32, 0, 0, RET, 0, 0, 0},
       "a call past the DMAC's address stack", 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    file_ = BlockFile();
    file_.data(k.qwords, k.data);
    file_.chain(k.chain);
    ASSERT_EQ(entered(), block) << "the block lies where the first load put it";
    host::diag_limits_reset();  // the lines of each case
    testing::internal::CaptureStderr();
    const u32 prop = made();
    std::string err = testing::internal::GetCapturedStderr(), frames_err;
    const u64 received = played_vif1(&frames_err);
    err += frames_err;
    ASSERT_NE(prop, 0u);
    EXPECT_EQ(model_draws(prop), draws) << "the record drawn as often";
    if (k.fault != nullptr) {
      char line[256];
      std::snprintf(line, sizeof line,
                    "[prop] prop at %08x: its draw entry of type 0x1011 is left out: its VIF1 "
                    "data at %08x (%u quadwords) does not lie in its draw block at %08x: %s\n",
                    prop, k.data, k.qwords, block, k.fault);
      EXPECT_EQ(lines_with(err, line), 1u) << err;
      EXPECT_EQ(lines_with(err, "[prop]"), 1u) << err;
      EXPECT_EQ(received, without) << "VIF1 receives what the level sends without the entry";
    } else {
      EXPECT_EQ(lines_with(err, "[prop]"), 0u) << err;
      EXPECT_TRUE(ring_refers_to(k.data, k.qwords)) << "drawn by its data";
      EXPECT_EQ(received, without + draws * k.per_draw);
    }
    EXPECT_EQ(lines_with(err, "[draw]"), 0u) << err;
    leave_level();
  }
}

}  // namespace level_prop_test
