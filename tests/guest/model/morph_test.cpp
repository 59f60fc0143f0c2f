// The morph controller (construction, part states, chains, weight selection), the morph weight
// update (tracks, fades, key evaluation, final blend) and morph animation start and cross-fade.
#include <algorithm>
#include <cmath>
#include <functional>

#include "guest/model/model.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"
#include "tests/guest/model_draw/model_fixture.h"
#include "tests/support/pack_file_notes.h"

namespace model_test {
namespace morph_test {

// Plants a mesh, its animation entries and a controller at fixed guest addresses, calls the
// guest's morph functions by address and checks the words they leave in memory. Each fixture
// builds on the one before: the base plants the resources and the holders naming them, a test adds
// packet records, and only then may the controller be built, because it sizes its arrays from
// those records. Weight, update and start tests then drive that one controller. Its two track
// slots are pointers that swap when a cross-fade ends, so a track is found through the controller
// and not by a fixed address.
constexpr u32 INIT = 0x2167b0, RESET = 0x2162d0, PART = 0x217890, COLLECT = 0x217760;
constexpr u32 PARTITION = 0x217670, UPDATE = 0x217150, ADVANCE = 0x2165b0, FADE = 0x2166e0;
constexpr u32 BRACKET = 0x2170c0, SET_WEIGHT = 0x217600, REL = 0x2085e0;
constexpr u32 START = 0x217b90, START_NOW = 0x2178c0, START_FADE = 0x217a20, SETUP = 0x216330;
constexpr u32 SET_START = 0x2163f0, FADE_IN = 0x216570, CLEAR = 0x217590;
constexpr u32 CTL = 0x5e6000, ANIM_REC = 0x5e6200, MESH_REC = 0x5e6300, MESH = 0x5e6400;
constexpr u32 PACKETS = 0x5e6500, BATCHES = 0x5e6600, LIST = 0x5e6800, OUT = 0x5e6a00;
constexpr u32 TRACK = 0x5e7000, ENTRY = 0x5e7100, DATA = 0x5e7200;
constexpr u32 GROUP_DATA = 0x780000, TARGET_DATA = 0x7c0000;

class Morph : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    Desc s;
    Entry a, b;
    // The lengths differ so that a test can tell which animation a track holds, and so that a time
    // carried by fraction differs from one carried in milliseconds (a quarter is 250 in the first
    // and 500 in the second).
    a.length = 1000;
    b.length = 2000;
    s.entries = {a, b};
    s.bones = 1;
    plant(s);
    call<void>(0x207e80, RES, 0u);
    test::plant_holder(ANIM_REC, guest::res_type_class(guest::MODEL_ANIM_TYPE), RES);
    test::plant_holder(MESH_REC, guest::RES_CLASS_MESH, MESH);
    // The record count must start at 0, since record() only ever raises it; a count left from an
    // earlier setup would bring old records back.
    put_u32(MESH + 100, 0);
    put_u32(MESH + 104, PACKETS);
    // The mesh as a pack's resource of the class of meshes, its records among its bytes, noted
    // as the resource directory notes it and bound as a model's binding leaves it (its records
    // are planted as addresses; the batches, packets, groups and target data lie in memory no
    // pack resource holds).
    test::note_mesh(MESH, PACKETS + 0x100 - MESH, true);
  }
  // A packet record: kind, target count and stride, batches (vertex count, first vertex); its
  // state is its own, its vertex groups and target data in memory of their own.
  void record(u32 i, u16 kind, u16 targets, u16 stride,
              const std::vector<std::pair<u32, u32>>& batches = {}) {
    // Records are 32 bytes and the mesh's noted bytes hold eight of them. Each has 0x100 bytes for
    // batches, sixteen at 16 bytes. Record 2's batches begin at BATCHES + 0x200, which is LIST, so
    // a test that collects weights into LIST must keep to records 0 and 1.
    const u32 r = PACKETS + 32 * i, bt = BATCHES + 0x100 * i;
    put_u16(r, kind);
    put_u8(r + 2, u8(i));
    put_u16(r + 6, u16(batches.size()));
    put_u16(r + 8, targets);
    put_u16(r + 10, stride);
    put_u32(r + 16, bt);
    put_u32(r + 20, GROUP_DATA + 0x10000 * i);
    put_u32(r + 24, TARGET_DATA + 0x10000 * i);
    for (size_t k = 0; k < batches.size(); ++k) {
      put_u32(bt + 16 * u32(k), batches[k].first);
      put_u32(bt + 16 * u32(k) + 4, batches[k].second);
      // The packet's size is in quadwords: 0x40 is 0x400 bytes. It grows by one per batch so that
      // each batch's tag can be recognised in a chain.
      put_u32(bt + 16 * u32(k) + 8, 0x40 + u32(k));
      put_u32(bt + 16 * u32(k) + 12, 0x700000 + 0x100 * u32(k));
    }
    // Keeps the highest index seen, so records may be planted in any order; an index skipped over
    // still counts as a record.
    put_u32(MESH + 100, std::max(get_u32(MESH + 100), i + 1));
  }
  u32 init() { return call<u32>(INIT, CTL, ANIM_REC, MESH_REC); }
  // Reads the array's address from the controller at each call, so it holds only after init() has
  // allocated the states, 32 bytes apiece.
  u32 part(u32 i) { return get_u32(CTL + 48) + 32 * i; }
  // Targets of all records share one array of 16-byte entries: four half-words that identify the
  // target, then the slot 0 weight at +8 and the slot 1 weight at +12.
  u32 target(u32 e) { return get_u32(CTL + 44) + 16 * e; }
  std::array<u32, 4> q(u32 a) { return {get_u32(a), get_u32(a + 4), get_u32(a + 8), get_u32(a + 12)}; }
};

// Three records cover the cases together: an empty batch between two odd-sized ones, a record of
// another kind that still states seven targets, and a second morph record whose targets must
// follow the first's without a gap. The target count is therefore 2 + 3 = 5, while the record
// count stays 3.
TEST_F(Morph, ControllerBuildsStatesChainsAndTargets) {
  record(0, 1, 2, 4, {{3, 0}, {0, 4}, {5, 6}});
  record(1, 0, 7, 9);
  record(2, 1, 3, 6, {{8, 0}, {2, 10}});
  EXPECT_EQ(init(), CTL);
  EXPECT_EQ(get_u32(CTL), 1u);
  EXPECT_EQ(get_u32(CTL + 4), MESH);
  EXPECT_EQ(get_u32(CTL + 8), RES);
  EXPECT_EQ(get_u32(CTL + 12), 0u);
  EXPECT_EQ(get_f32(CTL + 16), 1.0f);
  EXPECT_EQ(get_u32(CTL + 24), 5u);
  EXPECT_EQ(get_u32(CTL + 28), 3u);
  // The two track slots first point at the tracks embedded in the controller, 60 bytes apart.
  EXPECT_EQ(get_u32(CTL + 32), CTL + 52);
  EXPECT_EQ(get_u32(CTL + 36), CTL + 112);
  EXPECT_EQ(get_u16(CTL + 40), 0);
  // All ones marks a track that holds no animation yet.
  EXPECT_EQ(get_u32(CTL + 52 + 16), 0xffffffffu);
  EXPECT_EQ(get_f32(CTL + 112 + 12), 1.0f);
  EXPECT_EQ(get_u32(CTL + 44) % 128, 0u);
  EXPECT_EQ(get_u32(CTL + 48) % 128, 0u);
  // Record 0: S = 4 + 0 + 6 = 10, A = 12.
  const u32 s0 = part(0), mem = get_u32(s0 + 12);
  // Batch sizes are rounded up to even, 3 to 4 and 5 to 6, and their sum 10 is rounded up to 12
  // vertices. That makes three groups of four, the 3 at +4; the 6 at +6 is the number of tags in a
  // chain.
  EXPECT_EQ(get_u16(s0), 0);
  EXPECT_EQ(get_u8(s0 + 2), 255);
  EXPECT_EQ(get_u8(s0 + 3), 2);
  EXPECT_EQ(get_u16(s0 + 4), 3);
  EXPECT_EQ(get_u16(s0 + 6), 6);
  EXPECT_EQ(get_u32(s0 + 8), target(0));
  EXPECT_EQ(mem % 128, 0u);
  EXPECT_EQ(get_u32(s0 + 16), mem);
  // A vertex takes 24 bytes, so the second buffer follows the first after 12 x 24 = 288.
  EXPECT_EQ(get_u32(s0 + 20), mem + 288);
  // Both chains have the same shape and differ only in the buffer they point to, so one can be
  // read while the other buffer is written.
  for (u32 k = 0; k < 2; ++k) {
    const u32 chain = get_u32(s0 + 24 + 4 * k), buffer = get_u32(s0 + 16 + 4 * k);
    EXPECT_EQ(chain % 128, 0u);
    // The low half of the tag is a quadword count: 4 vertices x 24 / 16 = 6. The unpack count in
    // the last word is two vectors per vertex, 8 here.
    EXPECT_EQ(q(chain), (std::array<u32, 4>{0x30000006, buffer, 0x01000203, 0x6808c001}));
    EXPECT_EQ(q(chain + 16), (std::array<u32, 4>{0x30000040, 0x700000, 0, 0}));
    // The empty batch adds no tag for vertices, only the one for its packet.
    EXPECT_EQ(q(chain + 32), (std::array<u32, 4>{0x30000041, 0x700100, 0, 0}));
    // The third batch starts at vertex 6, hence 6 x 24 = 144 bytes into the buffer, and its 6
    // rounded vertices take 9 quadwords.
    EXPECT_EQ(q(chain + 48), (std::array<u32, 4>{0x30000009, buffer + 144, 0x01000203, 0x680cc001}));
    EXPECT_EQ(q(chain + 64), (std::array<u32, 4>{0x30000042, 0x700200, 0, 0}));
    EXPECT_EQ(q(chain + 80), (std::array<u32, 4>{0x60000000, 0, 0, 0}));
  }
  // Record 1 is not a morph record.
  const u32 s1 = part(1);
  EXPECT_EQ(get_u16(s1), 1);
  EXPECT_EQ(get_u8(s1 + 2), 255);
  EXPECT_EQ(get_u8(s1 + 3), 0);
  EXPECT_EQ(get_u16(s1 + 6), 0);
  for (u32 w = 8; w < 32; w += 4) EXPECT_EQ(get_u32(s1 + w), 0u) << w;
  // Targets (ordinal, index, record, data offset), weights 0.
  const std::array<u16, 4> want[5] = {{0, 0, 0, 0}, {0, 1, 0, 4}, {1, 0, 2, 0}, {1, 1, 2, 6}, {1, 2, 2, 12}};
  for (u32 e = 0; e < 5; ++e) {
    const u32 t = target(e);
    EXPECT_EQ((std::array<u16, 4>{get_u16(t), get_u16(t + 2), get_u16(t + 4), get_u16(t + 6)}), want[e]);
    EXPECT_EQ(get_f32(t + 8), 0.0f);
    EXPECT_EQ(get_f32(t + 12), 0.0f);
  }
  EXPECT_EQ(get_u32(part(2) + 8), target(2));
  // Record 2: a batch starting at vertex 10 points 240 bytes into its buffer (A = 12).
  EXPECT_EQ(get_u16(part(2) + 4), 3);
  EXPECT_EQ(q(get_u32(part(2) + 24) + 32),
            (std::array<u32, 4>{0x30000003, get_u32(part(2) + 16) + 240, 0x01000203, 0x6804c001}));
  // Only the low 16 bits of the part number count: 0x10002 finds state 2, whose address is written
  // to OUT.
  call<void>(PART, CTL, 0x10002u, OUT);
  EXPECT_EQ(get_u32(OUT), part(2));
}

// Neither record counts: the first has targets but the wrong kind, the second the right kind but
// no targets. The unmoved heap pointer shows that nothing at all was allocated.
TEST_F(Morph, MeshWithoutTargetsGetsNoArrays) {
  record(0, 0, 4, 4);
  record(1, 1, 0, 4, {{2, 0}});
  const u32 heap = heap_next();
  init();
  EXPECT_EQ(get_u32(CTL + 24), 0u);
  EXPECT_EQ(get_u32(CTL + 44), 0u);
  EXPECT_EQ(get_u32(CTL + 48), 0u);
  EXPECT_EQ(heap_next(), heap);
}

// A batch of 127 vertices cannot be described by its UNPACK code: the record is refused.
TEST_F(Morph, RecordOutsideTheTagLimitsIsRefused) {
  // 127 vertices round up to 128, and at two vectors each that is 256, which does not fit the
  // code's eight-bit count.
  record(0, 1, 2, 4, {{127, 0}});
  record(1, 1, 1, 4, {{4, 0}});
  std::string err = stderr_of([&] { init(); });
  EXPECT_NE(err.find("[model] morph record 0"), std::string::npos);
  // One bad record must not cost the others theirs: the single target left belongs to record 1,
  // and ordinals are given out over usable records only.
  EXPECT_EQ(get_u32(CTL + 24), 1u);
  EXPECT_EQ(get_u8(part(0) + 3), 0);
  EXPECT_EQ(get_u32(part(0) + 24), 0u);
  EXPECT_EQ(get_u16(target(0)), 0);  // the usable record is ordinal 0
  EXPECT_EQ(get_u16(target(0) + 4), 1);
}

// The controller takes only the mesh its binding accepted (a pack resource starts at the
// holder's word, the binding did not refuse it, its records lie in its bytes), and of it only
// the morph records whose state is their own and whose batches, packets, vertices, groups and
// target data lie in the bytes of the resources holding them (a named part's block may hold
// them; here a resource of 0x1000 bytes at BLOCK): anything else gets no targets, buffers or
// chains, and one line says why.
TEST_F(Morph, TheControllerTakesOnlyWhatLiesInItsBytes) {
  constexpr u32 BLOCK = 0x700000;
  const struct {
    const char* what;
    std::function<void()> plant;
    // An empty string differs from nullptr: it means the mesh is refused without a message, and
    // the test then expects no targets.
    const char* line;  // nullptr: record 0 taken
    bool mesh_taken;
  } cases[] = {
      {"as planted", [] {}, nullptr, true},
      {"a mesh its binding refused", [] { guest::res_refused_mark(MESH); }, "", false},
      {"a holder's word where no pack resource starts",
       [this] { put_u32(MESH_REC + 20, MESH + 16); }, "", false},
      {"records passing the mesh's bytes", [this] { put_u32(MESH + 100, 9); },
       "[model] morph controller at 005e6000: the records of mesh 005e6400 pass its bytes\n",
       false},
      {"a record naming another's state", [this] { put_u8(PACKETS + 2, 1); },
       "[model] morph record 0 of mesh 005e6400 refused: a morph record names another's state\n",
       true},
      {"a packet passing its block's end", [this] { put_u32(BATCHES + 12, BLOCK + 0xc10); },
       "[model] morph record 0 of mesh 005e6400 refused: a morph batch's packet passes its "
       "bytes\n",
       true},
      {"a packet ending at its block's end", [this] { put_u32(BATCHES + 12, BLOCK + 0xc00); },
       nullptr, true},
      {"vertices past the record's buffers", [this] { put_u32(BATCHES + 4, 2); },
       "[model] morph record 0 of mesh 005e6400 refused: a morph batch's vertices pass its "
       "record's buffers\n",
       true},
      {"groups passing their block's end", [this] { put_u32(PACKETS + 20, BLOCK + 0x1000 - 95); },
       "[model] morph record 0 of mesh 005e6400 refused: a morph record's vertex groups pass "
       "its bytes\n",
       true},
      {"groups at address 0 (a named part removed)", [this] { put_u32(PACKETS + 20, 0); },
       "[model] morph record 0 of mesh 005e6400 refused: a morph record's vertex groups pass "
       "its bytes\n",
       true},
      {"groups ending at their block's end",
       [this] { put_u32(PACKETS + 20, BLOCK + 0x1000 - 96); }, nullptr, true},
      {"target data passing their block's end",
       [this] { put_u32(PACKETS + 24, BLOCK + 0x1000 - 287); },
       "[model] morph record 0 of mesh 005e6400 refused: a morph record's target data passes "
       "its bytes\n",
       true},
      {"target data ending at their block's end",
       [this] { put_u32(PACKETS + 24, BLOCK + 0x1000 - 288); }, nullptr, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // Each case replants everything, because the one before has overwritten words of the mesh or
    // its holder, or had the mesh marked refused.
    SetUp();
    host::diag_limits_reset();
    guest::res_bytes_note(3, BLOCK, 0x1000);
    // Record 0: one batch of 4 vertices (one group), its 64-quadword packet at the block's start;
    // two targets of stride 16 (the second's blocks end 288 bytes into the data).
    record(0, 1, 2, 16, {{4, 0}});
    put_u32(BATCHES + 8, 0x40);
    // Runs after the valid record is written, since a case changes single words of it, and before
    // init(), which reads them.
    k.plant();
    const std::string err = stderr_of([&] { init(); });
    EXPECT_EQ(get_u32(CTL + guest::MORPH_CTL_MESH), k.mesh_taken ? MESH : 0u);
    if (k.line == nullptr) {
      EXPECT_EQ(err, "");
      EXPECT_EQ(get_u32(CTL + 24), 2u);
      EXPECT_NE(get_u32(part(0) + 24), 0u) << "chains";
      continue;
    }
    EXPECT_EQ(err, k.line);
    EXPECT_EQ(get_u32(CTL + 24), 0u) << "no targets";
    EXPECT_EQ(get_u32(CTL + 48), 0u) << "no states";
  }
  // The block was noted by this test and not by the fixture, so the test takes the note back
  // itself.
  guest::res_bytes_forget(3);
}

TEST_F(Morph, ExhaustedHeapLeavesNoTargets) {
  record(0, 1, 2, 4, {{4, 0}});
  // 64 bytes cannot hold even one of the record's two 96-byte vertex buffers. The controller must
  // then end with a zero count and a null array, so that later calls find no targets to walk.
  put_u32(HEAP_FREE_WORD, 64);
  stderr_of([&] { init(); });
  EXPECT_EQ(get_u32(CTL + 24), 0u);
  EXPECT_EQ(get_u32(CTL + 44), 0u);
}

// Uses one record of stride 2, so a listed data offset is twice the target's index and shows which
// target an entry came from. The list in memory is a count followed by pairs of weight and offset.
class Weights : public Morph {
 protected:
  // Record 0 with n targets whose weights are given.
  void with_weights(const std::vector<f32>& w) {
    record(0, 1, u16(w.size()), 2, {{4, 0}});
    init();
    for (size_t e = 0; e < w.size(); ++e) put_f32(target(u32(e)) + 8, w[e]);
  }
  std::vector<std::pair<f32, u32>> listed() {
    std::vector<std::pair<f32, u32>> out;
    for (u32 k = 0; k < get_u32(LIST); ++k) out.push_back({get_f32(LIST + 4 + 8 * k), get_u32(LIST + 8 + 8 * k)});
    return out;
  }
};

// Zero and negative weights are skipped without leaving holes: the fourth target becomes the
// second entry and keeps its own offset, 3 x 2 = 6.
TEST_F(Weights, PositiveWeightsAreListedWithTheirOffsets) {
  with_weights({0.5f, 0.0f, -1.0f, 0.25f});
  call<void>(COLLECT, CTL, 0u, LIST);
  EXPECT_EQ(listed(), (std::vector<std::pair<f32, u32>>{{0.5f, 0}, {0.25f, 6}}));
}

TEST_F(Weights, ThirteenKeepTheTwelveLargest) {
  std::vector<f32> w;
  // 7 and 13 share no factor, so every value from 1 to 13 occurs once. Target 0 gets weight 1 and
  // is the one that must go, although it comes first.
  for (u32 i = 0; i < 13; ++i) w.push_back(f32((i * 7) % 13 + 1));  // 1..13 shuffled
  with_weights(w);
  call<void>(COLLECT, CTL, 0u, LIST);
  auto got = listed();
  // Asserted, not merely expected, because the loop below indexes twelve entries. The list is
  // sorted first since its order is not part of what is checked.
  ASSERT_EQ(got.size(), 12u);
  std::sort(got.begin(), got.end());
  for (u32 k = 0; k < 12; ++k) {
    EXPECT_EQ(got[k].first, f32(k + 2));
    // the offset travels with its weight: target i has weight (7i mod 13) + 1
    const u32 i = got[k].second / 2;
    EXPECT_EQ(f32((i * 7) % 13 + 1), got[k].first);
  }
}

TEST_F(Weights, FortyKeepTheFirstThirtySix) {
  std::vector<f32> w;
  // Weights fall from 40 to 1, so the expected list is simply the input's beginning, from weight
  // 40 at offset 0 to weight 5 at offset 70, in target order.
  for (u32 i = 0; i < 40; ++i) w.push_back(f32(40 - i));
  with_weights(w);
  call<void>(COLLECT, CTL, 0u, LIST);
  const auto got = listed();
  ASSERT_EQ(got.size(), 36u);
  for (u32 k = 0; k < 36; ++k) EXPECT_EQ(got[k], (std::pair<f32, u32>{f32(40 - k), 2 * k}));
}

TEST_F(Weights, PartitionPutsLargerWeightsFirst) {
  const f32 w[] = {3, 9, 1, 7, 5};
  put_u32(LIST, 5);
  for (u32 k = 0; k < 5; ++k) {
    put_f32(LIST + 4 + 8 * k, w[k]);
    put_u32(LIST + 8 + 8 * k, 100 + k);
  }
  // The arguments are the first and last index and the index of the pivot. Two weights, 9 and 7,
  // are larger than 5, so the pivot must end at index 2; the order within each side is left open.
  const u32 p = call<u32>(PARTITION, LIST, 0u, 4u, 4u);  // pivot 5
  EXPECT_EQ(p, 2u);
  for (u32 k = 0; k < 5; ++k) {
    const f32 v = get_f32(LIST + 4 + 8 * k);
    if (k < p) {
      EXPECT_GE(v, 5.0f);
    } else if (k > p) {
      EXPECT_LT(v, 5.0f);
    }
    // The tags 100 to 104 prove that each weight was moved together with its second word.
    EXPECT_EQ(w[get_u32(LIST + 8 + 8 * k) - 100], v);
  }
}

// ---- weight update ----

class Update : public Morph {
 protected:
  void SetUp() override {
    Morph::SetUp();
    record(0, 1, 2, 2, {{4, 0}});
    init();
    // These two words are the factors for slot 0 and slot 1 in the final blend. With 1 and 0, an
    // evaluated weight comes through unchanged.
    put_f32(0x3992a0, 1.0f);
    put_f32(0x3992a4, 0.0f);
  }
  // A morph animation entry: one channel (record ordinal 0) with target tracks of keys.
  void animation(u32 length, const std::vector<std::pair<u16, std::vector<std::pair<u16, u16>>>>& tracks) {
    // The data is linked by offsets relative to the structure holding them: channel to its tracks,
    // each track to its keys. Keys are 4 bytes, a time and a weight where 65535 stands for 1.0.
    // The track table has room for 24 tracks before the keys begin at 0x100.
    put_u32(ENTRY + 8, length);
    put_u32(ENTRY + 40, 1);
    put_u32(ENTRY + 96, DATA);
    put_u16(DATA + 16, 2);  // the channel array at D + 16 x 2
    const u32 ch = DATA + 32, tt = DATA + 0x40, keys = DATA + 0x100;
    put_u16(ch, 0);
    put_u16(ch + 2, u16(tracks.size()));
    put_u32(ch + 4, tt - ch);
    u32 k = keys;
    for (size_t i = 0; i < tracks.size(); ++i) {
      const u32 t = tt + 8 * u32(i);
      put_u16(t, tracks[i].first);
      put_u16(t + 2, u16(tracks[i].second.size()));
      put_u32(t + 4, tracks[i].second.empty() ? 0 : k - t);
      for (auto [time, weight] : tracks[i].second) {
        put_u16(k, time);
        put_u16(k + 2, weight);
        k += 4;
      }
    }
  }
  // Sets the track up directly from the planted entry, without the start functions, so the slot's
  // active byte has to be set by hand for the update to advance it.
  void play(u32 slot, u32 loop = 0, f32 rate = 1.0f) {
    const u32 r = get_u32(CTL + 32 + 4 * slot);
    call<void>(SETUP, r, RES, ENTRY, 0, 0, loop, rate, 1.0f);
    put_u8(CTL + 40 + slot, 1);
  }
  u32 track(u32 slot) { return get_u32(CTL + 32 + 4 * slot); }
  f32 weight(u32 e) { return get_f32(target(e) + 8); }
};

TEST_F(Update, KeysAreInterpolatedAndSmallWeightsDropped) {
  animation(1000, {{0, {{0, 0}, {100, 65535}}}, {1, {{0, 655}}}});
  play(0);
  const struct {
    u32 time;
    f32 w0;
  } cases[] = {{0, 0.0f}, {25, 0.25f}, {100, 1.0f}, {400, 1.0f}};
  for (const auto& k : cases) {
    put_u32(track(0), k.time);
    // Clears the held, crossed and fading bytes together, so that nothing from the previous pass
    // influences this one. The update's step of 0 ms then evaluates exactly the planted time.
    put_u32(track(0) + 30, 0);
    call<void>(UPDATE, CTL, 0);
    EXPECT_NEAR(weight(0), k.w0, 1e-7) << k.time;
    // 655 / 65535 is about 0.009995, just under the threshold; 656, used below, gives about
    // 0.01001 and is kept.
    EXPECT_EQ(weight(1), 0.0f);  // 655 / 65535 <= 0.01
  }
  animation(1000, {{1, {{0, 656}}}, {0, {{50, 1000}, {50, 2000}}}});
  play(0);
  put_u32(track(0), 60);
  call<void>(UPDATE, CTL, 0);
  EXPECT_NEAR(weight(1), 0.01001f, 1e-6);
  // Equal key times: f = 0, the first key's weight.
  EXPECT_FLOAT_EQ(weight(0), 1000.0f * f32_from_bits(0x37800080));
}

TEST_F(Update, FinalWeightBlendsSlotZeroWithTheStaleSlotOne) {
  animation(1000, {{0, {{0, 32768}}}});
  play(0);
  put_f32(0x3992a0, 0.5f);
  put_f32(0x3992a4, 2.0f);
  // Planted in the slot 1 column although no track plays there: the update does not clear it, and
  // the blend still adds it, 2 x 0.25 on top of about 0.25.
  put_f32(target(0) + 12, 0.25f);
  put_f32(target(1) + 8, 0.75f);
  call<void>(UPDATE, CTL, 0);
  const f32 v = 32768.0f * f32_from_bits(0x37800080);
  EXPECT_EQ(weight(0), 0.5f * v + 2.0f * 0.25f);
  // Without a channel the target keeps its old slot 0 weight as input, and the blend scales that
  // as well: 0.5 x 0.75 = 0.375.
  EXPECT_EQ(weight(1), 0.5f * 0.75f);  // reached by no channel
}

TEST_F(Update, TracksAdvanceLoopAndHold) {
  const struct {
    const char* name;
    u32 loop, length, time;
    f32 rate;
    s32 ms;
    u32 want_time, crossed, held;
  } cases[] = {
      {"loop forward", 1, 1000, 900, 1.0f, 250, 150, 1, 0},
      {"loop backward", 1, 1000, 100, -1.0f, 250, 850, 1, 0},
      {"hold at the end", 0, 1000, 900, 1.0f, 250, 999, 1, 1},
      {"hold at the start", 0, 1000, 100, -1.0f, 250, 0, 1, 1},
      {"within", 0, 1000, 100, 1.0f, 250, 350, 0, 0},
      {"rate 0 freezes", 1, 1000, 100, 0.0f, 250, 100, 0, 0},
      {"far beyond, looping", 1, 1000, 0, 1.0f, 1 << 30, 824, 1, 0},
  };
  for (const auto& k : cases) {
    call<void>(RESET, TRACK);
    put_u32(TRACK + 8, k.length);
    put_u32(TRACK, k.time);
    put_f32(TRACK + 12, k.rate);
    put_u8(TRACK + 29, u8(k.loop));
    // Starts out set, so that the cases which cross nothing prove the advance clears it.
    put_u8(TRACK + 31, 1);
    call<void>(ADVANCE, TRACK, k.ms);
    EXPECT_EQ(get_u32(TRACK), k.want_time) << k.name;
    EXPECT_EQ(get_u32(TRACK + 4), k.time) << k.name;
    EXPECT_EQ(get_u8(TRACK + 31), k.crossed) << k.name;
    EXPECT_EQ(get_u8(TRACK + 30), k.held) << k.name;
  }
  call<void>(ADVANCE, TRACK, 500);  // held tracks stay
  call<void>(RESET, TRACK);
  put_u32(TRACK + 8, 1000);
  put_u32(TRACK, 900);
  call<void>(ADVANCE, TRACK, 250);
  // The track is already held at 999. A further step leaves the time there, brings the previous
  // time up to it and clears the crossed flag, so the end is reported once only.
  call<void>(ADVANCE, TRACK, 100);
  EXPECT_EQ(get_u32(TRACK), 999u);
  EXPECT_EQ(get_u32(TRACK + 4), 999u);
  EXPECT_EQ(get_u8(TRACK + 31), 0);
}

TEST_F(Update, TimeScaleDoublesTheStep) {
  animation(1000, {});
  play(0);
  put_f32(CTL + 16, 2.0f);
  call<void>(UPDATE, CTL, 30);
  EXPECT_EQ(get_u32(track(0)), 60u);
}

TEST_F(Update, FadeInStepsAndPromotesTheIncomingTrack) {
  animation(1000, {});
  play(0);
  play(1);
  // The addresses are taken before the updates, because the promotion swaps the slot pointers and
  // track(0) then gives a different track.
  const u32 incoming = track(1), current = track(0);
  call<void>(FADE_IN, incoming, 200);
  put_u8(CTL + 41, 1);
  // Each 50 ms step is a quarter of the 200 ms fade. The fourth completes it, and in that same
  // update the track moves to slot 0 and slot 1 becomes idle.
  const f32 want[] = {0.25f, 0.5f, 0.75f, 1.0f};
  for (u32 i = 0; i < 4; ++i) {
    call<void>(UPDATE, CTL, 50);
    EXPECT_EQ(get_f32(incoming + 24), want[i]) << i;
  }
  EXPECT_EQ(get_u8(incoming + 34), 1);
  EXPECT_EQ(get_u8(incoming + 32), 0);
  EXPECT_EQ(track(0), incoming);
  EXPECT_EQ(track(1), current);
  EXPECT_EQ(get_u8(CTL + 41), 0);
}

TEST_F(Update, FadeOutAndNotFading) {
  call<void>(RESET, TRACK);
  put_u8(TRACK + 32, 1);
  put_u8(TRACK + 33, 1);
  put_u32(TRACK + 36, 100);
  put_u32(TRACK + 40, 200);
  // A fade out counts elapsed time down, and the step's sign is ignored: 100 - 60 leaves 40 of
  // 200, which is 0.2. The next step of +60 would pass zero and is clamped there.
  call<void>(FADE, TRACK, -60);
  EXPECT_EQ(get_f32(TRACK + 24), 0.2f);
  call<void>(FADE, TRACK, 60);
  EXPECT_EQ(get_u32(TRACK + 36), 0u);
  EXPECT_EQ(get_u8(TRACK + 34), 1);
  EXPECT_EQ(get_f32(TRACK + 24), 0.0f);
  // An arbitrary value, to show that a track which is not fading gets full weight again and loses
  // its finished flag.
  put_f32(TRACK + 24, 0.3f);
  call<void>(FADE, TRACK, 60);  // no longer fading
  EXPECT_EQ(get_f32(TRACK + 24), 1.0f);
  EXPECT_EQ(get_u8(TRACK + 34), 0);
}

TEST_F(Update, KeyBracketAndRelativePointers) {
  const u32 keys = DATA + 0x200;
  const u16 times[] = {0, 100, 200};
  for (u32 i = 0; i < 3; ++i) put_u16(keys + 4 * i, times[i]);
  const struct {
    u32 n;
    s32 t;
    u32 before, after;
  } cases[] = {{3, -5, 0, 1}, {3, 50, 0, 1}, {3, 100, 1, 2}, {3, 500, 1, 2}, {1, 50, 0, 0}};
  for (const auto& k : cases) {
    call<void>(BRACKET, k.n, keys, k.t, OUT, OUT + 4);
    EXPECT_EQ(get_u32(OUT), keys + 4 * k.before) << k.t;
    EXPECT_EQ(get_u32(OUT + 4), keys + 4 * k.after) << k.t;
  }
  // The offset is stored at +4 but counts from the start of the structure, and it is signed. An
  // offset of 0 means there is nothing to point to and gives a null address.
  put_u32(DATA + 0x300 + 4, u32(-16));
  EXPECT_EQ(call<u32>(REL, DATA + 0x300), DATA + 0x300 - 16);
  EXPECT_EQ(call<u32>(0x208600, DATA + 0x300), DATA + 0x300 - 16);
  put_u32(DATA + 0x300 + 4, 0);
  EXPECT_EQ(call<u32>(REL, DATA + 0x300), 0u);
}

TEST_F(Update, SetTargetWeightFindsThePair) {
  // The fourth argument selects the slot, here the weight at +12. A pair that matches no target,
  // as in the second call, must write nothing.
  call<void>(SET_WEIGHT, CTL, 0x10000u, 1u, 1u, 0.5f);  // low 16 bits: ordinal 0, target 1
  EXPECT_EQ(get_f32(target(1) + 12), 0.5f);
  call<void>(SET_WEIGHT, CTL, 3u, 0u, 0u, 0.5f);  // no such target
  EXPECT_EQ(get_f32(target(0) + 8), 0.0f);
}

// ---- start and cross-fade ----

class Start : public Update {
 protected:
  // morph_anim_start(C, x, set, fade, mode, start, loop; rate)
  void start(s32 x, s32 fade, s32 mode, s32 t, f32 rate = 1.0f) {
    call<void>(START, CTL, x, 0, fade, mode, t, 1u, rate);
  }
};

// A fade needs something to fade from. The second start asks for 300 ms, but slot 0 has been made
// idle, so the animation goes straight into slot 0 and slot 1 stays unused.
TEST_F(Start, FadeZeroOrIdleStartsAtOnce) {
  start(0, 0, 0, 0);
  EXPECT_EQ(get_u8(CTL + 40), 1);
  EXPECT_EQ(get_u8(CTL + 41), 0);
  EXPECT_EQ(get_u32(track(0) + 8), 1000u);
  EXPECT_EQ(get_u32(track(0)), 0u);
  EXPECT_EQ(get_u8(track(0) + 29), 1);
  EXPECT_EQ(get_u8(track(0) + 28), 1);
  put_u8(CTL + 40, 0);
  start(1, 300, 1, 0);
  EXPECT_EQ(get_u8(CTL + 40), 1);
  EXPECT_EQ(get_u8(CTL + 41), 0);
  EXPECT_EQ(get_u32(track(0) + 16), 1u);
}

TEST_F(Start, StartTimeAndDirection) {
  const struct {
    s32 t;
    f32 rate;
    u32 want;
  } cases[] = {{0, 1.0f, 0}, {0, -1.0f, 999}, {400, 1.0f, 400}, {400, -1.0f, 999}};
  for (const auto& k : cases) {
    start(0, 0, 0, k.t, k.rate);
    EXPECT_EQ(get_u32(track(0)), k.want) << k.t << " " << k.rate;
    EXPECT_EQ(get_u32(track(0) + 4), k.want);
  }
}

// Other track at 250 of 1000 ms, new animation 2000 ms.
TEST_F(Start, CrossFadeStartModes) {
  const struct {
    s32 mode;
    u32 want;
  } cases[] = {{1, 500}, {2, 1500}, {3, 250}, {7, 0}};
  for (const auto& k : cases) {
    start(0, 0, 0, 0);
    put_u32(track(0), 250);
    start(1, 100, k.mode, 0);
    EXPECT_EQ(get_u8(CTL + 41), 1) << k.mode;
    EXPECT_EQ(get_u32(track(1)), k.want) << k.mode;
    EXPECT_EQ(get_u32(track(1) + 16), 1u);
    EXPECT_EQ(get_u32(track(1) + 40), 100u);
    EXPECT_EQ(get_u8(track(1) + 32), 1);
    EXPECT_EQ(get_f32(track(1) + 24), 0.0f);
    EXPECT_EQ(get_u32(track(0)), 250u);
    // Ends the fade by hand, so the next case starts with one playing track; a fade still in
    // progress would have its incoming track promoted instead.
    put_u8(CTL + 41, 0);
  }
}

TEST_F(Start, StopClearsBothSlotsAndSlotZero) {
  start(0, 0, 0, 0);
  put_u8(CTL + 41, 1);
  for (u32 e = 0; e < 2; ++e) {
    put_f32(target(e) + 8, 0.5f);
    put_f32(target(e) + 12, 0.5f);
  }
  // Index -1 stops: slot 0's active byte is cleared and both weight columns are zeroed, so the
  // shape returns to its base, while slot 1's active byte is left as it was.
  start(-1, 0, 0, 0);
  EXPECT_EQ(get_u8(CTL + 40), 0);
  EXPECT_EQ(get_u8(CTL + 41), 1);
  EXPECT_EQ(s32(get_u32(CTL + 20)), -1);
  for (u32 e = 0; e < 2; ++e) {
    EXPECT_EQ(get_f32(target(e) + 8), 0.0f);
    EXPECT_EQ(get_f32(target(e) + 12), 0.0f);
  }
}

TEST_F(Start, MissingAnimationsAndControllersWithoutTargets) {
  start(0, 0, 0, 0);
  // Started without a fade, a missing animation still stops the current one. With a fade, below,
  // the current one goes on playing untouched.
  start(5, 0, 0, 0);  // no such entry
  EXPECT_EQ(get_u8(CTL + 40), 0);
  start(0, 0, 0, 0);
  start(0x8000, 0, 0, 0);  // the alternate resource is absent
  EXPECT_EQ(get_u8(CTL + 40), 0);
  start(0, 0, 0, 0);
  start(0x8000, 100, 1, 0);  // cross-fade to a missing one changes nothing
  EXPECT_EQ(get_u8(CTL + 40), 1);
  EXPECT_EQ(get_u8(CTL + 41), 0);
  // With a target count of 0 a start is ignored, even for an animation that exists.
  put_u32(CTL + 24, 0);
  put_u8(CTL + 40, 0);
  start(0, 0, 0, 0);
  EXPECT_EQ(get_u8(CTL + 40), 0);
}

TEST_F(Start, SecondCrossFadePromotesTheFirstIncomingTrack) {
  start(0, 0, 0, 0);
  const u32 first = track(0);
  start(1, 500, 3, 0);
  const u32 incoming = track(1);
  // Only two tracks exist, so a fade begun during another moves the incoming track to slot 0 and
  // reuses the outgoing one for the new animation, which drops the first animation from the blend.
  start(0, 500, 3, 0);
  EXPECT_EQ(track(0), incoming);
  EXPECT_EQ(track(1), first);
  EXPECT_EQ(get_u8(CTL + 41), 1);
  EXPECT_EQ(get_u32(track(1) + 16), 0u);
}

TEST_F(Start, ZeroFadeFinishesAtTheNextUpdate) {
  start(0, 0, 0, 0);
  // Calls the fade start directly, since the general start treats a zero fade as an immediate
  // start and would not reach this path. The next update must then finish a fade whose duration is
  // 0.
  call<void>(START_FADE, CTL, 1, 0, 0, 3, 1u, 0, 1.0f);
  const u32 incoming = track(1);
  EXPECT_EQ(get_u8(CTL + 41), 1);
  call<void>(UPDATE, CTL, 16);
  EXPECT_EQ(track(0), incoming);
  EXPECT_EQ(get_u8(CTL + 41), 0);
}

TEST_F(Start, ClearWeightsBySlotMask) {
  for (u32 e = 0; e < 2; ++e) {
    put_f32(target(e) + 8, 0.5f);
    put_f32(target(e) + 12, 0.5f);
  }
  // The mask has one bit per slot: 2 clears the column at +12 and leaves the one at +8.
  call<void>(CLEAR, CTL, 2u);
  EXPECT_EQ(get_f32(target(1) + 8), 0.5f);
  EXPECT_EQ(get_f32(target(1) + 12), 0.0f);
  call<void>(SET_START, TRACK, 0, 7, 0u, 1.0f);  // reaches the mode-0 path on a reset track
  call<void>(RESET, TRACK);
  call<void>(SET_START, TRACK, 0, 7, 0u, 1.0f);
  EXPECT_EQ(get_u32(TRACK), 7u);
}

}  // namespace morph_test
}  // namespace model_test
