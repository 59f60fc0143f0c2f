// The room's world batches with data of their own, on the real code: batches naming the strand
// field's draw, whose field is the batch's parameter block (+36) in the world file; and the
// floor's batch drawn by a DMA chain of its own (no quadword count), which the frame's chain
// calls. A strand field is drawn and its tips rewritten only when it lies in the bytes the batch
// came with (the room's streamed block); any other field is left as it is, the draw changing no
// guest word outside the world's block and its own buffers, and the batch is drawn by its VIF1
// data. A chain the DMAC would run outside the batch, or that would not return to the frame's
// chain, refuses the block with its line; a sound one is drawn, every frame's chain ends, and
// VIF1 receives what the unchanged level sends but for the batch's own quadwords.
//
// The machine, the game data planted and the level's files are the level fixture's
// (level_fixture.h); these tests write their own world file over the fixture's. What reaches the
// GIF goes nowhere.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "guest/draw_methods/draw_items.h"
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "guest/system/system.h"
#include "guest/world/world_image.h"
#include "runtime/dma_vif_vu/dmac.h"
#include "runtime/host/diag.h"
#include "tests/guest/startup/level_fixture.h"
#include "tests/support/drawn_level.h"

namespace level_batch_data_test {

using namespace level_fixture;

constexpr u32 STRAND_DRAW = 0x21f720;
constexpr u32 FLOOR = 0, BACK_WALL = 1;

// The room's world file and the places of its records, by file offset.
struct RoomFile : level_fixture::FileBytes {
  RoomFile() : FileBytes{test::room_world_file()} {}
  // The entry of surface i's draw resource (its one entry) and its batch (the entry's first).
  u32 entry(u32 i) const {
    using namespace guest;
    const u32 res = r32(r32(test::ROOM_BLOCK_OFFSET + BLK_RES) + 4 * i);
    return r32(r32(res + DRES_ENTRIES));
  }
  u32 batch(u32 i) const { return r32(entry(i) + guest::DBS_BATCHES); }
  u32 data(u32 i) const { return r32(batch(i) + guest::DB_DATA); }
  u32 qwords(u32 i) const {
    u16 v;
    std::memcpy(&v, &bytes[batch(i) + guest::DB_QWORDS], 2);
    return v;
  }
  // Appends `words` to the block (it is the file's last part), its chunk source grown to hold
  // them; their file offset.
  u32 append(const std::vector<u32>& words) {
    using namespace guest;
    const u32 at = (u32(bytes.size()) + 15) & ~15u;
    bytes.resize(at + 4 * words.size());
    for (size_t k = 0; k < words.size(); ++k) w32(at + 4 * u32(k), words[k]);
    const u32 source = r32(r32(r32(WD_PTRLIST) + PTRLIST_TABLE));
    w32(source + CHUNK_SIZE, u32(bytes.size()) - test::ROOM_BLOCK_OFFSET);
    return at;
  }
  // Surface k's batch moved into surface i's entry, after i's own: the entry's batches, copies of
  // both, in an array appended to the block, and k's entry left without batches. The array's file
  // offset.
  u32 one_entry(u32 i, u32 k) {
    using namespace guest;
    std::vector<u32> words;
    for (u32 b : {batch(i), batch(k)})
      for (u32 w = 0; w < DB_BYTES; w += 4) words.push_back(r32(b + w));
    const u32 at = append(words);
    w32(entry(i) + DBS_BATCHES, at);
    w32(entry(i) + DBS_COUNT, 2);
    w32(entry(k) + DBS_COUNT, 0);
    return at;
  }
  // The batch at file offset b drawn by the chain at file offset `chain` (its quadword count 0).
  void drawn_by(u32 b, u32 chain) {
    w16(b + guest::DB_QWORDS, 0);
    w32(b + guest::DB_DATA, chain);
  }
  // Surface i's batch draws its strand field at file offset `field` (its count word 1).
  void strand_batch(u32 i, u32 field) {
    w32(batch(i) + guest::DB_NODE_DRAW, STRAND_DRAW);
    w16(batch(i) + guest::DB_COUNT2, 1);
    w32(batch(i) + guest::DB_PARAMS, field);
  }
};

class LevelBatchData : public LevelMachine {
 protected:
  LevelBatchData() : LevelMachine(Gif::NOWHERE) {}
  static size_t lines_with(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  // The level over `file`, loaded (the lines it gave in `err`); false when the world did not load.
  bool entered(const RoomFile& file, std::string* err) {
    return entered_over("LEVELS/L01.WLD", file.bytes, err);
  }
  // Whether the room's block brought surface i's draw resource onto its draw-tree node.
  bool surface_linked(u32 i) {
    using namespace guest;
    const u32 room = get_u32(get_u32(get_u32(WORLD_STATE + WS_DATA) + WD_ITEMS));
    const u32 root = get_u32(room + WI_DRAW_ROOT);
    return get_u32(get_u32(root + NODE_CHILDREN + 4 * i) + WDN_RES) != 0;
  }
  // Where the record at file offset `at` of the loaded world lies.
  u32 loaded(u32 at) { return guest::pagemap_translate(ctx, at); }
  // The guest words outside the world's page-map block and the strand draw's own buffers (the
  // VIF1 context and its ring, the module's statics and collider flags, the stack under the
  // caller's) in which `after` differs from `before`.
  static u32 foreign_changes(const std::vector<u8>& before, const u8* after, u32 sp) {
    using namespace guest;
    const u32 vif1 = mem_load32(DPK_VIF1_CONTEXT_WORD);
    const u32 ring = mem_load32(vif1 + DPK_BUF_BASE) & DPK_PHYSICAL_MASK;
    const u32 block = mem_load32(PAGEMAP + PM_BLOCK);
    const std::pair<u32, u32> own[] = {
        {block, block + mem_load32(PAGEMAP + PM_BLOCK_SIZE)},
        {ring, ring + mem_load32(vif1 + DPK_SIZE_BYTES)},
        {vif1, vif1 + 128},
        {P_LAST_CAMERA, P_LAST_CAMERA + 4},
        {P_LAST_KEY, P_LAST_KEY + 4},
        {P_COLLIDER_FLAGS, P_COLLIDER_FLAGS + 4},
        {sp - 0x4000, sp}};
    u32 n = 0;
    for (u32 a = 0; a < RAM_SIZE; a += 4) {
      if (std::memcmp(&before[a], after + a, 4) == 0) continue;
      if (std::ranges::none_of(own, [a](auto r) { return a >= r.first && a < r.second; })) ++n;
    }
    return n;
  }
};

// The floor's and the back wall's batches (the surfaces the play phase's camera sees) name the
// strand field's draw: the floor's field is its own VIF1 data (its count a VIF code), the back
// wall's a field of 2048 strands whose header ends the block (the strands the bytes after it).
// Once those fields made each draw write thousands of words past the world's block, or up to the
// end of guest RAM until the run ended. The draw leaves them: each draw changes no guest word
// outside the world's block and its own buffers, the batch is drawn by its VIF1 data (VIF1
// receives what the unchanged level sends), a line for each, and the frames end.
TEST_F(LevelBatchData, AStrandFieldPastItsBatchsBytesIsLeftAndTheLevelPlays) {
  using namespace guest;
  // The unchanged level's quadwords: the two batches drawn by their VIF1 data.
  std::string err;
  ASSERT_TRUE(entered(RoomFile{}, &err)) << err;
  const u64 unchanged = played_vif1(&err);
  leave_level();
  restart();
  RoomFile file;
  file.strand_batch(FLOOR, file.data(FLOOR));
  const f32 centre[3] = {0, -test::ROOM_HALF, test::ROOM_HALF / 2};
  const u32 header = file.append({2048, 1, 0, 0, std::bit_cast<u32>(centre[0]),
                                  std::bit_cast<u32>(centre[1]), std::bit_cast<u32>(centre[2]),
                                  std::bit_cast<u32>(10.0f)});
  file.strand_batch(BACK_WALL, header);
  u32 draws = 0, changed = 0, answered_drawn = 0;
  on_call(STRAND_DRAW, [&](GuestContext& c) {
    const std::vector<u8> before(g_ram, g_ram + RAM_SIZE);
    const u32 sp = reg_u32(c, R_SP);
    const u32 drawn = vu1draw_p_draw(c, reg_u32(c, R_A0));
    reg_set_u32(c, R_V0, drawn);
    ++draws;
    answered_drawn += drawn;
    changed += foreign_changes(before, g_ram, sp);
  });
  ASSERT_TRUE(entered(file, &err)) << err;
  std::string frames_err;
  // Both drawn by their VIF1 data, as in the unchanged level, and nothing else sent.
  EXPECT_EQ(played_vif1(&frames_err), unchanged);
  err += frames_err;
  EXPECT_GE(draws, 2u);
  EXPECT_EQ(answered_drawn, 0u) << "neither field drawn";
  EXPECT_EQ(changed, 0u) << "guest words changed outside the world's block and the draw's buffers";
  for (u32 i : {FLOOR, BACK_WALL}) {
    SCOPED_TRACE(i);
    char line[96];
    std::snprintf(line, sizeof line, "[draw] batch at %08x: its strand field at %08x of ",
                  loaded(file.batch(i)), loaded(file.r32(file.batch(i) + DB_PARAMS)));
    EXPECT_EQ(lines_with(err, line), 1u) << err;
  }
  EXPECT_EQ(lines_with(err, "its strand field"), 2u) << err;
  EXPECT_EQ(lines_with(err, "[world]"), 0u) << err;
  leave_level();
}

// A field that lies in the block (four strands after the block's own bytes, their tips at 0) is
// drawn as before: at each draw that passes the distance cull every tip relaxes toward (0, 0, 3,
// 0) by 0.75 x the frame's time step (with no collider: from 0 a step of 1 gives 2.25).
TEST_F(LevelBatchData, AStrandFieldInsideTheBlockIsDrawnAndItsTipsRelax) {
  using namespace guest;
  RoomFile file;
  constexpr u32 N = 4;
  std::vector<u32> field = {N, 1, 0, 0, 0, std::bit_cast<u32>(-9.0f), 0, std::bit_cast<u32>(5.0f)};
  for (u32 j = 0; j < N; ++j) {
    for (f32 v : {f32(j), -9.0f, 0.0f, 1.0f}) field.push_back(std::bit_cast<u32>(v));
    for (u32 k = 0; k < 4; ++k) field.push_back(0);
  }
  file.strand_batch(FLOOR, file.append(field));
  u32 relaxed = 0, wrong = 0;
  on_call(STRAND_DRAW, [&](GuestContext& c) {
    const u32 f = mem_load32(mem_load32(reg_u32(c, R_A0) + RREC_BATCH) + DB_PARAMS);
    const f32 dt = mem_loadf(FRAME_TIME_STEP);
    std::vector<f32> tips;
    for (u32 j = 0; j < N; ++j)
      for (u32 k = 0; k < 4; ++k) tips.push_back(mem_loadf(f + 48 + 32 * j + 4 * k));
    EXPECT_EQ(mem_load32(P_COLLIDER_COUNT), 0u) << "no collider in the level";
    reg_set_u32(c, R_V0, vu1draw_p_draw(c, reg_u32(c, R_A0)));
    EXPECT_EQ(reg_u32(c, R_V0), 1u);
    bool moved = false;
    for (u32 j = 0; j < N; ++j)
      for (u32 k = 0; k < 4; ++k) {
        const f32 t = tips[4 * j + k], now = mem_loadf(f + 48 + 32 * j + 4 * k);
        moved |= now != t;
        const f32 rest = k == 2 ? 3.0f : 0.0f;
        if (now != t && std::fabs(now - (t + (rest - t) * 0.75f * dt)) > 1e-4f) ++wrong;
      }
    relaxed += moved;
  });
  std::string err;
  ASSERT_TRUE(entered(file, &err)) << err;
  played_vif1(&err);
  EXPECT_GE(relaxed, 1u) << "drawn";
  EXPECT_EQ(wrong, 0u);
  const u32 f = loaded(file.r32(file.batch(FLOOR) + DB_PARAMS));
  for (u32 j = 0; j < N; ++j) {
    const f32 z = get_f32(f + 48 + 32 * j + 8);
    EXPECT_GT(z, 0.0f) << j;
    EXPECT_LE(z, 3.0f) << j;
  }
  EXPECT_EQ(lines_with(err, "strand field"), 0u) << err;
  leave_level();
}

// The floor's batch drawn by a chain of its own in its VIF data (its quadword count 0): the
// frame's chain calls it. The chains that would end the frame's transfer (end, refe, a call past
// the DMAC's two-level address stack, a next to itself that runs until the DMAC cuts it) or send
// what lies outside the batch (a ref far past it, a ret or end of 0xffff quadwords, a ref behind
// a call to the executable's code, which once was not relocated) refuse the room's block, with its
// line each time the driver reads it: the level plays without the room's surfaces, every frame's
// chain ends. The sound ones
// (ret; cnt then ret; its own call then two rets) draw the floor: every frame's chain ends, and
// VIF1 receives what the unchanged level sends but for the floor's own: per draw, the call tag
// and the chain's quadwords in place of the reference tag and the floor's VIF data.
TEST_F(LevelBatchData, TheFloorsChainIsDrawnOnlyWhenItRunsInsideTheBatchAndReturns) {
  using namespace guest;
  constexpr u32 RET = DMATAG_RET, CNT = DMATAG_CNT, NEXT = DMATAG_NEXT, REF = DMATAG_REF,
                CALL = DMATAG_CALL, END = DMATAG_END, REFE = 0;
  struct Case {
    const char* what;
    std::function<std::vector<u32>(u32)> chain;  // given the chain's file offset
    u32 qwords;         // sound: the quadwords VIF1 receives from the chain, its tags included
    const char* fault;  // refused: the block's line
  };
  const Case cases[] = {
      {"ret", [](u32) { return std::vector<u32>{RET, 0, 0, 0}; }, 1, nullptr},
      {"cnt then ret",
       [](u32) { return std::vector<u32>{CNT | 1, 0, 0, 0, 0, 0, 0, 0, RET, 0, 0, 0}; }, 3,
       nullptr},
      {"its own call then two rets",
       [](u32 d) { return std::vector<u32>{CALL, d + 32, 0, 0, RET, 0, 0, 0, RET, 0, 0, 0}; }, 3,
       nullptr},
      {"refe", [](u32 d) { return std::vector<u32>{REFE | 1, d + 16, 0, 0}; }, 0,
       "a tag that ends the transfer"},
      {"end", [](u32) { return std::vector<u32>{END, 0, 0, 0}; }, 0,
       "a tag that ends the transfer"},
      {"behind a call, a call to its own address",
       [](u32 d) { return std::vector<u32>{CALL, d + 16, 0, 0, CALL, d + 16, 0, 0}; }, 0,
       "a call past the DMAC's address stack"},
      {"calls past the DMAC's two-level stack",
       [](u32 d) {
         return std::vector<u32>{CALL, d + 16, 0, 0, CALL, d + 32, 0, 0, RET, 0, 0, 0};
       },
       0, "a call past the DMAC's address stack"},
      {"a next to itself", [](u32 d) { return std::vector<u32>{NEXT, d, 0, 0}; }, 0,
       "reference rewritten twice"},
      {"a ref far past the batch's bytes",
       [](u32 d) { return std::vector<u32>{REF | 0xffff, d, 0, 0, RET, 0, 0, 0}; }, 0,
       "a reference to data outside it"},
      {"ret of 0xffff quadwords", [](u32) { return std::vector<u32>{RET | 0xffff, 0, 0, 0}; }, 0,
       "a tag's data outside it"},
      {"end of 0xffff quadwords", [](u32) { return std::vector<u32>{END | 0xffff, 0, 0, 0}; }, 0,
       "a tag that ends the transfer"},
      {"a ref behind a call to the executable's code",
       [](u32 d) {
         return std::vector<u32>{CALL, d + 32, 0, 0, RET, 0, 0, 0, REF | 4, 0x100000, 0, 0,
                                 RET, 0, 0, 0};
       },
       0, "a reference to data outside it"},
  };
  // The unchanged level's quadwords, and the floor's VIF data.
  std::string err;
  RoomFile plain;
  ASSERT_TRUE(entered(plain, &err)) << err;
  const u64 unchanged = played_vif1(&err);
  const u32 floor_qwords = plain.qwords(FLOOR);
  ASSERT_GE(floor_qwords, 5u) << "room for the chains";
  leave_level();
  restart();
  s64 draws = -1;  // the floor's draws over the frames, from the first sound case
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    host::diag_limits_reset();  // the lines of each case
    RoomFile file;
    const u32 d = file.data(FLOOR);
    const std::vector<u32> words = k.chain(d);
    for (size_t i = 0; i < words.size(); ++i) file.w32(d + 4 * u32(i), words[i]);
    file.w16(file.batch(FLOOR) + DB_QWORDS, 0);
    std::string load_err, frames_err;
    ASSERT_TRUE(entered(file, &load_err)) << load_err;
    const u64 received = played_vif1(&frames_err);
    const std::string all = load_err + frames_err;
    if (k.fault != nullptr) {
      char line[128];
      std::snprintf(line, sizeof line, "[world] streamed block at 0x%08x refused: %s",
                    test::ROOM_BLOCK_OFFSET, k.fault);
      // Each request of the block reads it again and refuses it again, within the lines' cap.
      EXPECT_GE(lines_with(all, line), 1u) << all;
      EXPECT_EQ(lines_with(all, line), lines_with(all, "[world] streamed block at")) << all;
      EXPECT_FALSE(surface_linked(FLOOR)) << "the block was refused";
    } else {
      EXPECT_EQ(lines_with(all, "[world]"), 0u) << all;
      ASSERT_TRUE(surface_linked(FLOOR));
      // Per draw: the call tag and the chain's quadwords for the reference tag and the data.
      const s64 per_draw = s64(1 + k.qwords) - s64(1 + floor_qwords);
      const s64 more = s64(received) - s64(unchanged);
      if (draws < 0) {
        ASSERT_EQ(more % per_draw, 0) << more << " " << per_draw;
        draws = more / per_draw;
        EXPECT_GE(draws, 1);
        EXPECT_LE(draws, 30);
      }
      EXPECT_EQ(more, draws * per_draw);
    }
    leave_level();
    restart();
  }
  EXPECT_GE(draws, 1);
}

// The floor's and the back wall's batches in one entry, chain S (a ref to the back wall's VIF
// data, then ret) reached by more than one walk of the entry's binding: the floor's chain calls
// the back wall's own chain S; the floor's chain calls S twice; both batches' chains call S. The
// world loads (the image check accepts the block), every address word is relocated once (S's ref
// names the back wall's data where the page map put it, each call S), 30 frames draw both batches,
// every frame's chain ends, and VIF1 receives what the same room sends whose chains call copies
// of S of their own, which is more than the room sends without the entry's batches.
TEST_F(LevelBatchData, AChainThatSeveralWalksReachIsRelocatedOnceAndDrawn) {
  using namespace guest;
  constexpr u32 CALL = DMATAG_CALL, RET = DMATAG_RET, REF = DMATAG_REF;
  // The room with both batches in the floor's entry, its chains built by `chains` (given the
  // file, the entry's batch array and a maker of copies of S); the address words to check, each
  // with the place it must name.
  using Words = std::vector<std::pair<u32, u32>>;
  using Chains = std::function<Words(RoomFile&, u32 batches, const std::function<u32()>& s)>;
  auto room = [](const Chains& chains, bool copies, Words* words) {
    RoomFile file;
    const u32 d = file.data(BACK_WALL), qwords = file.qwords(BACK_WALL);
    const u32 batches = file.one_entry(FLOOR, BACK_WALL);
    u32 shared = 0;
    auto s = [&]() {
      if (copies || shared == 0) shared = file.append({REF | qwords, d, 0, 0, RET, 0, 0, 0});
      return shared;
    };
    *words = chains(file, batches, s);
    return file;
  };
  struct Case {
    const char* what;
    Chains chains;
  };
  const Case cases[] = {
      {"the floor's chain calls the back wall's own",
       [](RoomFile& f, u32 b, const std::function<u32()>& s) {
         const u32 wall = s(), call = f.append({CALL, s(), 0, 0, RET, 0, 0, 0});
         f.drawn_by(b, call);
         f.drawn_by(b + DB_BYTES, wall);
         return Words{{call + 4, f.r32(call + 4)}, {wall + 4, f.r32(wall + 4)}};
       }},
      {"the floor's chain calls S twice",
       [](RoomFile& f, u32 b, const std::function<u32()>& s) {
         const u32 s1 = s(), s2 = s(), twice = f.append({CALL, s1, 0, 0, CALL, s2, 0, 0, RET, 0, 0, 0});
         f.drawn_by(b, twice);
         return Words{{twice + 4, s1}, {twice + 20, s2}, {s1 + 4, f.r32(s1 + 4)},
                      {s2 + 4, f.r32(s2 + 4)}};
       }},
      {"both batches' chains call S",
       [](RoomFile& f, u32 b, const std::function<u32()>& s) {
         const u32 s1 = s(), floor = f.append({CALL, s1, 0, 0, RET, 0, 0, 0});
         const u32 s2 = s(), wall = f.append({CALL, s2, 0, 0, RET, 0, 0, 0});
         f.drawn_by(b, floor);
         f.drawn_by(b + DB_BYTES, wall);
         return Words{{floor + 4, s1}, {wall + 4, s2}, {s1 + 4, f.r32(s1 + 4)},
                      {s2 + 4, f.r32(s2 + 4)}};
       }},
  };
  // The room without the entry's batches: what the other surfaces send.
  std::string err;
  RoomFile bare;
  bare.one_entry(FLOOR, BACK_WALL);
  bare.w32(bare.entry(FLOOR) + DBS_COUNT, 0);
  ASSERT_TRUE(entered(bare, &err)) << err;
  const u64 without = played_vif1(&err);
  leave_level();
  restart();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    u64 received[2] = {};
    for (const bool copies : {true, false}) {
      SCOPED_TRACE(copies ? "copies of S" : "one S");
      Words words;
      const RoomFile file = room(k.chains, copies, &words);
      std::string load_err, frames_err;
      ASSERT_TRUE(entered(file, &load_err)) << load_err;
      received[copies] = played_vif1(&frames_err);
      const std::string all = load_err + frames_err;
      EXPECT_EQ(lines_with(all, "[world]") + lines_with(all, "[draw]"), 0u) << all;
      ASSERT_TRUE(surface_linked(FLOOR)) << "the block was linked";
      for (const auto& [word, names] : words)
        EXPECT_EQ(get_u32(loaded(word)), loaded(names)) << "the word at file offset " << word;
      leave_level();
      restart();
    }
    EXPECT_EQ(received[false], received[true]);
    EXPECT_GT(received[true], without) << "the entry's batches drawn";
  }
}

}  // namespace level_batch_data_test
