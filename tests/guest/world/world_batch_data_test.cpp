// A world batch's VIF1 data as the frame's draw sends it, checked with the image: its quadwords
// by reference, which lie in the image; with none, the DMA chain the frame's chain calls, which
// the DMAC runs as a called chain (the frame's call holds one level of its two-level address
// stack): every tag and every tag's data inside the image, at most one call deeper (its chain
// walked, and relocated by binding, too), ending with the ret that goes back to the frame. The
// backdrops' batches and the portals' surfaces the same way, their chains as the file holds them
// (nothing relocates them).
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "guest/draw_methods/draw_vu1.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "guest/world/world_private.h"
#include "tests/guest/world/world_fixture.h"

namespace world_test {
namespace {

using namespace guest;

constexpr u32 RET = DMATAG_RET, CNT = DMATAG_CNT, NEXT = DMATAG_NEXT, REF = DMATAG_REF,
              CALL = DMATAG_CALL, END = DMATAG_END, REFE = 0;
constexpr u32 CHAIN_QWORDS = 8;

class WorldBatchData : public WorldTest {
 protected:
  // The image check's verdict on `w`, and its line.
  bool checked(WorldImage& w, std::string* line) {
    w.finish();
    place(w);
    testing::internal::CaptureStderr();
    const bool ok = world_image_ok(IMAGE, w.r32(WD_RESIDENT_SIZE));
    *line = testing::internal::GetCapturedStderr();
    return ok;
  }
};

// An image whose 160-byte record is overridden by a draw resource of one batch of the world's
// draw type 0x1011, its quadword count `count` and its data the CHAIN_QWORDS quadwords at the
// returned offset (`data_at` past them); the chain's words are given their offset.
u32 world_with_batch(WorldImage& w, u16 count,
                     const std::function<std::vector<u32>(u32)>& chain, u32 data_at = 0) {
  const u32 data = w.alloc(16 * CHAIN_QWORDS), batch = w.alloc(DB_BYTES), entry = w.alloc(16);
  const std::vector<u32> words = chain(data);
  for (size_t i = 0; i < words.size(); ++i) w.w32(data + 4 * u32(i), words[i]);
  w.w16(batch + DB_TYPE, 0x1011);
  w.w16(batch + DB_QWORDS, count);
  w.w32(batch + DB_DATA, data + data_at);
  w.w32(entry + DRBE_BATCH_COUNT, 1), w.w32(entry + DRBE_BATCHES, batch);
  const u32 res = w.alloc(DRES_BYTES);
  w.w32(res + DRES_COUNT, 1), w.w32(res + DRES_ENTRIES, w.table({entry}));
  const u32 o = w.alloc(OVR160_BYTES);
  w.w32(o + OVR160_RES_COUNT, 1), w.w32(o + OVR160_RES, w.table({res}));
  w.w32(WD_OVR160, o), w.w32(WD_OVR160_COUNT, 1), w.w32(WD_REC160_COUNT, 1);
  w.w32(WD_REC160, w.alloc(REC160_BYTES));
  return data;
}

// The chains of a batch of no quadword count: the ones the DMAC runs from the frame's call and
// back (binding then relocates every address word it reaches, those of the called chain too),
// and the ones that would end the frame's transfer, hang the next frame or send what lies outside
// the batch: each refused with the image, with its line. And a counted batch: its quadwords must
// lie in the image.
TEST_F(WorldBatchData, ABatchsChainIsAcceptedOnlyWhenItRunsInsideTheImageAndReturns) {
  const struct {
    const char* what;
    u16 count;
    std::function<std::vector<u32>(u32)> chain;
    const char* reason;            // nullptr: accepted
    std::vector<u32> relocated = {};  // accepted: words of the chain that name places in it
    u32 data_at = 0;
  } cases[] = {
      {"ret", 0, [](u32) { return std::vector<u32>{RET, 0, 0, 0}; }, nullptr, {}},
      {"cnt then ret", 0,
       [](u32) { return std::vector<u32>{CNT | 1, 0, 0, 0, 1, 2, 3, 4, RET, 0, 0, 0}; }, nullptr,
       {}},
      {"its own call then two rets", 0,
       [](u32 d) { return std::vector<u32>{CALL, d + 32, 0, 0, RET, 0, 0, 0, RET, 0, 0, 0}; },
       nullptr, {1}},
      {"a call to a chain that refers to its own data", 0,
       [](u32 d) {
         return std::vector<u32>{CALL, d + 32, 0, 0, RET, 0, 0, 0, REF | 1, d + 64, 0, 0,
                                 RET,  0,      0, 0, 9,   9, 9, 9};
       },
       nullptr, {1, 9}},
      {"a next over its data", 0,
       [](u32 d) { return std::vector<u32>{NEXT | 1, d + 32, 0, 0, 5, 5, 5, 5, RET, 0, 0, 0}; },
       nullptr, {1}},
      {"its quadwords by reference", CHAIN_QWORDS, [](u32) { return std::vector<u32>{}; },
       nullptr, {}},
      {"refe", 0, [](u32 d) { return std::vector<u32>{REFE | 1, d + 16, 0, 0}; },
       "ends the transfer"},
      {"end", 0, [](u32) { return std::vector<u32>{END, 0, 0, 0}; }, "ends the transfer"},
      {"end of 0xffff quadwords", 0, [](u32) { return std::vector<u32>{END | 0xffff, 0, 0, 0}; },
       "ends the transfer"},
      {"ret of 0xffff quadwords", 0, [](u32) { return std::vector<u32>{RET | 0xffff, 0, 0, 0}; },
       "a tag's data outside it"},
      {"a ref far past the batch's bytes", 0,
       [](u32 d) { return std::vector<u32>{REF | 0xffff, d, 0, 0, RET, 0, 0, 0}; },
       "a reference to data outside it"},
      {"behind a call, a call to its own address", 0,
       [](u32 d) { return std::vector<u32>{CALL, d + 16, 0, 0, CALL, d + 16, 0, 0}; },
       "a call past the DMAC's address stack"},
      {"calls past the DMAC's two-level stack", 0,
       [](u32 d) {
         return std::vector<u32>{CALL, d + 16, 0, 0, CALL, d + 32, 0, 0, RET, 0, 0, 0};
       },
       "a call past the DMAC's address stack"},
      {"a next to itself", 0, [](u32 d) { return std::vector<u32>{NEXT, d, 0, 0}; },
       "rewritten twice"},
      {"a ref behind a call to the executable's code", 0,
       [](u32 d) {
         return std::vector<u32>{CALL, d + 32, 0, 0, RET, 0, 0, 0, REF | 4, 0x100000, 0, 0,
                                 RET, 0, 0, 0};
       },
       "a reference to data outside it"},
      {"a ref to the scratchpad", 0,
       [](u32) { return std::vector<u32>{REF | 1, 0x80000000, 0, 0, RET, 0, 0, 0}; },
       "a reference to data outside it"},
      {"a next out of the image", 0,
       [](u32) { return std::vector<u32>{NEXT, 0x7ffff0, 0, 0}; }, "a tag outside it"},
      {"a chain off its quadwords", 0, [](u32) { return std::vector<u32>{0, RET, 0, 0, 0}; },
       "off its quadwords", {}, 4},
      {"0xffff quadwords by reference", 0xffff, [](u32) { return std::vector<u32>{}; },
       "batch data"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    WorldImage w;
    const u32 d = world_with_batch(w, k.count, k.chain, k.data_at);
    std::string line;
    const bool ok = checked(w, &line);
    if (k.reason != nullptr) {
      EXPECT_FALSE(ok);
      EXPECT_NE(line.find("[world] world image at 0x00800000 refused: "), std::string::npos);
      EXPECT_NE(line.find(k.reason), std::string::npos) << line;
      continue;
    }
    ASSERT_TRUE(ok) << line;
    EXPECT_EQ(line, "");
    world_data_setup(ctx, IMAGE, 0.0f);
    const std::vector<u32> words = k.chain(d);
    for (u32 i = 0; i < words.size(); ++i) {
      const bool moved = std::ranges::count(k.relocated, i) != 0;
      EXPECT_EQ(get_u32(at(d) + 4 * i), moved ? at(words[i]) : words[i]) << "word " << i;
    }
  }
}

// The chains of an override's draw resources as binding relocates them, each tag once in a
// resource's binding however many of its walks reach it: chain S (ref D; ret) reached by more than
// one walk of one resource (a batch's own chain and another batch's call, two calls of one chain,
// the end of another batch's chain, a next into one, the batches of two entries) is accepted and
// relocated once. Reached from two resources, whose bindings would each relocate it, it is
// refused.
TEST_F(WorldBatchData, AChainReachedByManyWalksOfOneResourceIsRelocatedOnce) {
  // Places in the chains' area: chains A and B, P (whose end is S), S and its data D.
  constexpr u32 A = 0, B = 0x40, P = 0xf0, S = 0x100, D = 0x200, AREA = 0x240;
  struct Chain {
    u32 at;
    std::vector<std::array<u32, 2>> tags;  // head, place named (in the area; RET: none)
  };
  const Chain s_chain{S, {{REF | 1, D}, {RET, 0}}};
  const struct {
    const char* what;
    std::vector<std::vector<std::vector<u32>>> resources;  // entries of batches: their chains
    std::vector<Chain> chains;
    bool accepted;
  } cases[] = {
      {"a batch's chain calls the next batch's own", {{{A, S}}}, {{A, {{CALL, S}, {RET, 0}}}, s_chain}, true},
      {"a batch's chain calls the previous batch's own", {{{S, A}}}, {{A, {{CALL, S}, {RET, 0}}}, s_chain}, true},
      {"one chain calls S twice", {{{A}}}, {{A, {{CALL, S}, {CALL, S}, {RET, 0}}}, s_chain}, true},
      {"two batches each call S", {{{A, B}}},
       {{A, {{CALL, S}, {RET, 0}}}, {B, {{CALL, S}, {RET, 0}}}, s_chain}, true},
      {"a batch's chain is the end of another's", {{{P, S}}}, {{P, {{REF | 1, D}}}, s_chain}, true},
      {"a next into another batch's chain", {{{A, S}}}, {{A, {{NEXT, S}}}, s_chain}, true},
      {"the batches of two entries", {{{S}, {S}}}, {s_chain}, true},
      {"the batches of two resources", {{{S}}, {{S}}}, {s_chain}, false},
      {"a call into another resource's chain", {{{A}}, {{S}}}, {{A, {{CALL, S}, {RET, 0}}}, s_chain},
       false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    WorldImage w;
    const u32 area = w.alloc(AREA);
    for (const Chain& c : k.chains)
      for (u32 i = 0; i < c.tags.size(); ++i) {
        w.w32(area + c.at + 16 * i, c.tags[i][0]);
        if (c.tags[i][0] != RET) w.w32(area + c.at + 16 * i + 4, area + c.tags[i][1]);
      }
    std::vector<u32> resources;
    for (const auto& entries : k.resources) {
      std::vector<u32> table;
      for (const auto& chains : entries) {
        const u32 entry = w.alloc(16), batches = w.alloc(DB_BYTES * u32(chains.size()));
        for (u32 j = 0; j < chains.size(); ++j) {
          w.w16(batches + DB_BYTES * j + DB_TYPE, 0x1011);
          w.w32(batches + DB_BYTES * j + DB_DATA, area + chains[j]);
        }
        w.w32(entry + DRBE_BATCH_COUNT, u32(chains.size())), w.w32(entry + DRBE_BATCHES, batches);
        table.push_back(entry);
      }
      const u32 res = w.alloc(DRES_BYTES);
      w.w32(res + DRES_COUNT, u32(table.size())), w.w32(res + DRES_ENTRIES, w.table(table));
      resources.push_back(res);
    }
    const u32 o = w.alloc(OVR160_BYTES);
    w.w32(o + OVR160_RES_COUNT, u32(resources.size())), w.w32(o + OVR160_RES, w.table(resources));
    w.w32(WD_OVR160, o), w.w32(WD_OVR160_COUNT, 1), w.w32(WD_REC160_COUNT, 1);
    w.w32(WD_REC160, w.alloc(REC160_BYTES));
    std::string line;
    const bool ok = checked(w, &line);
    if (!k.accepted) {
      EXPECT_FALSE(ok);
      EXPECT_NE(line.find("reference rewritten twice"), std::string::npos) << line;
      continue;
    }
    ASSERT_TRUE(ok) << line;
    world_data_setup(ctx, IMAGE, 0.0f);
    for (const Chain& c : k.chains) {
      for (u32 i = 0; i < c.tags.size(); ++i) {
        if (c.tags[i][0] == RET) continue;
        EXPECT_EQ(get_u32(at(area + c.at + 16 * i + 4)), at(area + c.tags[i][1]))
            << "the tag at " << c.at + 16 * i;
      }
    }
  }
}

// A backdrop batch's data: its quadwords, which lie in the image; with none, the frame's draw
// calls it unless the batch's node draw is its type's and sends counted data only (the backdrop
// panel's for the backdrops' type 0x0010, the strand field's for a type of no node draws of its
// own): then its chain, whose address words nothing relocates (guest addresses as the file holds
// them), must run inside the image and return.
TEST_F(WorldBatchData, ABackdropsDataIsCheckedAsTheFramesDrawSendsIt) {
  const struct {
    const char* what;
    u16 type;
    u32 draw;
    u16 count;
    std::function<std::vector<u32>(u32)> data;  // at the batch's data offset
    const char* reason;                         // nullptr: accepted
  } cases[] = {
      {"the panel's, no count", 0x0010, PANEL_DRAW, 0, nullptr, nullptr},
      {"the panel's, its quadwords", 0x0010, PANEL_DRAW, 6, nullptr, nullptr},
      {"the panel's, quadwords past the image", 0x0010, PANEL_DRAW, 0x1000, nullptr,
       "backdrop data"},
      {"no node draw, a chain that returns", 0x0010, 0, 0,
       [](u32) { return std::vector<u32>{CNT | 1, 0, 0, 0, 1, 2, 3, 4, RET, 0, 0, 0}; }, nullptr},
      {"no node draw, a ref to its data by its address", 0x0010, 0, 0,
       [](u32 d) { return std::vector<u32>{REF | 1, IMAGE + d + 32, 0, 0, RET, 0, 0, 0}; },
       nullptr},
      {"no node draw, a ref to its data by its file offset", 0x0010, 0, 0,
       [](u32 d) { return std::vector<u32>{REF | 1, d + 32, 0, 0, RET, 0, 0, 0}; },
       "a reference to data outside it"},
      {"no node draw, the corners", 0x0010, 0, 0, nullptr, "ends the transfer"},
      {"the strand field's of a type of none of its own", 0x0011, STRAND_DRAW, 0, nullptr,
       nullptr},
      {"the strand field's for the backdrops' type", 0x0010, STRAND_DRAW, 0, nullptr,
       "ends the transfer"},
      {"the panel's for another type", 0x0011, PANEL_DRAW, 0, nullptr, "ends the transfer"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    WorldImage w;
    // One backdrop block of six faces, each a set of one batch; the first's data (the corners
    // at its end, zeros) is the case's.
    const u32 block = w.alloc(4 * 6), data = w.alloc(96);
    for (u32 f = 0; f < 6; ++f) {
      const u32 set = w.alloc(DBS_BYTES + DB_BYTES), b = set + DBS_BYTES;
      w.w32(set + DBS_COUNT, 1), w.w32(set + DBS_BATCHES, b);
      const bool own = f == 0;
      w.w16(b + DB_TYPE, own ? k.type : 0x0010);
      w.w32(b + DB_NODE_DRAW, own ? k.draw : PANEL_DRAW);
      w.w16(b + DB_QWORDS, own ? k.count : 0);
      w.w32(b + DB_DATA, data);
      w.w32(block + 4 * f, set);
    }
    if (k.data) {
      const std::vector<u32> words = k.data(data);
      for (size_t i = 0; i < words.size(); ++i) w.w32(data + 4 * u32(i), words[i]);
    }
    w.w32(WD_PASS_RECORD, w.table({block}));
    w.w32(WD_PASS_VALUE, 1);
    std::string line;
    const bool ok = checked(w, &line);
    EXPECT_EQ(ok, k.reason == nullptr) << line;
    if (k.reason != nullptr) {
      EXPECT_NE(line.find(k.reason), std::string::npos) << line;
    }
  }
}

// A portal's surface data as the portal pass sends it (draw_vu1_call_table): its quadwords in the
// image; with none, the chain it calls, whose address words nothing relocates, must run inside
// the image and return.
TEST_F(WorldBatchData, APortalsSurfaceDataIsCheckedAsThePortalPassSendsIt) {
  const struct {
    const char* what;
    u16 qwc;
    std::vector<u32> data;
    const char* reason;  // nullptr: accepted
  } cases[] = {
      {"two quadwords", 2, {}, nullptr},
      {"a chain that returns", 0, {CNT | 1, 0, 0, 0, 1, 2, 3, 4, RET, 0, 0, 0}, nullptr},
      {"no chain (zeros: a refe)", 0, {}, "ends the transfer"},
      {"an end", 0, {END, 0, 0, 0}, "ends the transfer"},
      {"quadwords past the image", 0xffff, {}, "portal surface data"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    WorldImage w;
    const u32 p = w.portal();
    w.item("hall", {0});
    const u32 data = w.alloc(64);
    for (size_t i = 0; i < k.data.size(); ++i) w.w32(data + 4 * u32(i), k.data[i]);
    w.w32(p + WP_SURFACE_DATA, data);
    w.w16(p + WP_SURFACE_QWC, k.qwc);
    std::string line;
    const bool ok = checked(w, &line);
    EXPECT_EQ(ok, k.reason == nullptr) << line;
    if (k.reason != nullptr) {
      EXPECT_NE(line.find(k.reason), std::string::npos) << line;
    }
  }
}

}  // namespace
}  // namespace world_test
