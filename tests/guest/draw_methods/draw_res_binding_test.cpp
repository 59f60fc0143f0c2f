// Binding of draw resources (relocation through the paged map, texture entries from the material
// index, material callbacks, chains relocated once, the registry's pass after the first) and
// the environment sway matrices.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runtime/host/diag.h"
#include "tests/guest/draw_methods/draw_vu1_fixture.h"

namespace draw_methods_test {
namespace draw_res_binding_test {

using namespace guest;

constexpr u32 RES = 0x5b0000, OFFSET = 0x100000;  // file offsets translate to offset + OFFSET
constexpr u32 TABLE = 0x400, ENTRY = 0x500, BATCHES = 0x600, CHAIN_X = 0x800, CHAIN_Y = 0x900;
constexpr u32 MATERIALS = 0x5c8000, OWNER = 0x5c9000;
// The page map's resident image: file offsets 0 to IMAGE_BYTES, at OFFSET (RES and the chains
// the tests walk lie in it).
constexpr u32 IMAGE_BYTES = 0x500000;

class Binding : public DrawVu1Test {
 protected:
  void SetUp() override {
    DrawVu1Test::SetUp();
    plant_page_map(OFFSET);
    put_u32(PAGEMAP + PM_BLOCK, OFFSET);
    put_u32(PAGEMAP + PM_RESIDENT, IMAGE_BYTES);
    plant_material_index(MATERIALS, {5, 7});  // the texture of key 7: the second Material
    // The draw-type registry as the engine start-up brings it up.
    guest::dtype_registry_init(ctx);
    guest::dtype_register_all(ctx);
  }
  static constexpr u32 MATERIAL_7 = MATERIALS + 16;
  // The registry's index of a draw-type id.
  u32 type_index(u32 id) { return guest::dtype_find(ctx, id); }
  // A batch: texture id, draw type, flag (+28) and chain (+32).
  using Batch = std::array<u32, 4>;
  // A resource of these entries at its file offsets (the image lies at OFFSET + offset): entry i
  // at ENTRY + 16 i, the batches one array from BATCHES on, entry after entry.
  void plant_entries(const std::vector<std::vector<Batch>>& entries) {
    put_u32(RES, u32(entries.size()));
    put_u32(RES + 16, TABLE);
    u32 b = BATCHES;
    for (u32 i = 0; i < entries.size(); ++i) {
      const u32 e = ENTRY + 16 * i;
      put_u32(OFFSET + TABLE + 4 * i, e);
      put_u32(OFFSET + e + 8, u32(entries[i].size()));
      put_u32(OFFSET + e + 12, b);
      for (const auto& [texture, type, flag, chain] : entries[i]) {
        put_u32(OFFSET + b + 4, texture);
        put_u16(OFFSET + b + 14, u16(type));
        put_u16(OFFSET + b + 28, u16(flag));
        put_u32(OFFSET + b + 32, chain);
        put_u32(OFFSET + b + 36, 0x40);
        b += 40;
      }
    }
  }
  // A resource of one entry.
  void plant(std::initializer_list<Batch> batches) { plant_entries({batches}); }
  u32 batch(u32 j) { return OFFSET + BATCHES + 40 * j; }
  // Tags {head, address word} at file offset `at`, a quadword each.
  void put_tags(u32 at, const std::vector<std::array<u32, 2>>& tags) {
    for (const auto& [head, address] : tags) put_words(OFFSET + at, {head, address, 0, 0}), at += 16;
  }
};

TEST_F(Binding, EmptyResourceIsUntouched) {
  put_u32(RES + 16, TABLE);
  call<void>(0x22c550, RES, 0);
  EXPECT_EQ(get_u32(RES + 16), TABLE);
}

TEST_F(Binding, BatchesGetEntryTextureCallbacksAndRelocatedWords) {
  plant({{7, 0x1090, 1, 0}, {3, 0x1011, 1, 0}, {0xffffffff, 0x1018, 1, 0}, {7, 0x10eb, 1, 0}});
  call<void>(0x22c550, RES, OWNER);
  EXPECT_EQ(get_u32(RES + 16), OFFSET + TABLE);
  EXPECT_EQ(get_u32(OFFSET + TABLE), OFFSET + ENTRY);
  const u32 want[][3] = {{MATERIAL_7, 0x1f1210, 0x1f13e0}, {0, 0x1f10c0, 0x1f13e0}, {0, 0, 0},
                         {MATERIAL_7, 0x1f10c0, 0x1f13e0}};
  for (u32 j = 0; j < 4; ++j) {
    EXPECT_EQ(get_u32(batch(j)), OFFSET + ENTRY) << j;
    EXPECT_EQ(get_u32(batch(j) + 4), want[j][0]) << j;
    EXPECT_EQ(get_u32(batch(j) + 16), want[j][1]) << j;
    EXPECT_EQ(get_u32(batch(j) + 24), want[j][2]) << j;
    EXPECT_EQ(get_u32(batch(j) + 32), 0u) << j;  // 0 stays 0
    EXPECT_EQ(get_u32(batch(j) + 36), OFFSET + 0x40) << j;
  }
  // The registry's pass: the ids were still in place for it, it files each batch under its
  // type's index and state slot, and the owner set takes the slots.
  EXPECT_EQ(get_u16(batch(0) + 14), type_index(0x1090));
  EXPECT_EQ(get_u16(batch(1) + 14), type_index(0x1011));
  EXPECT_EQ(get_u16(batch(3) + 14), type_index(0x10eb));
  EXPECT_EQ(get_u32(OWNER + 24), 4u);
  EXPECT_EQ(get_u32(OWNER + 28), dtype_slot(dtype_entry(type_index(0x1090)), get_u32(batch(0) + 8)));
}

TEST_F(Binding, SharedChainsAreRelocatedOnce) {
  // chain X: a ref tag (scratchpad flag set) and an end tag; chain Y: one end tag
  put_words(OFFSET + CHAIN_X, {0x30000002, 0x80001230, 0, 0});
  put_words(OFFSET + CHAIN_X + 16, {0x70000000, 0, 0, 0});
  put_words(OFFSET + CHAIN_Y, {0x70000000, 0x55, 0, 0});
  plant({{0, 0x10, 0, CHAIN_X}, {0, 0x10, 0, CHAIN_Y}, {0, 0x10, 0, CHAIN_X}, {0, 0x10, 1, 0x990}});
  put_words(OFFSET + 0x990, {0x30000001, 0x44, 0, 0});
  call<void>(0x22c550, RES, 0);
  // Chain X's ref tag relocated once (the scratchpad flag kept), the end tags left alone.
  EXPECT_EQ(get_u32(OFFSET + CHAIN_X + 4), 0x80000000u | (0x1230 + OFFSET));
  EXPECT_EQ(get_u32(OFFSET + CHAIN_X + 20), 0u);
  EXPECT_EQ(get_u32(OFFSET + CHAIN_Y + 4), 0x55u);
  EXPECT_EQ(get_u32(batch(3) + 32), OFFSET + 0x990);  // flag set: relocated, chain not walked
  EXPECT_EQ(get_u32(OFFSET + 0x990 + 4), 0x44u);
}

// Every tag's address word is relocated once in a resource's binding, however many walks reach it:
// a batch's own chain, a call from another batch's chain, a second call. Chain S (ref D; ret) is
// reached by each of these, and every address word ends translated once (D at 0x1230 moves to
// 0x101230, not 0x201230); the walks that reach S, the batches' own chains and the calls, are
// relocated once each too.
TEST_F(Binding, EveryTagIsRelocatedOnceHoweverManyWalksReachIt) {
  constexpr u32 REF = 0x30000001, RET = 0x60000000, CALL = 0x50000000, NEXT = 0x20000000;
  constexpr u32 S = 0x1000, D = 0x1230, A = 0x800, B = 0x900, T = 0x10;
  struct Case {
    const char* what;
    std::vector<std::vector<Batch>> entries;
    std::vector<std::pair<u32, std::vector<std::array<u32, 2>>>> chains;  // at, tags
    std::vector<u32> words;  // the address words, by file offset
  } cases[] = {
      {"a batch's chain calls the next batch's own chain",
       {{{0, T, 0, A}, {0, T, 0, S}}},
       {{A, {{CALL, S}, {RET, 0}}}, {S, {{REF, D}, {RET, 0}}}},
       {A + 4, S + 4}},
      {"a batch's chain calls the previous batch's own chain",
       {{{0, T, 0, S}, {0, T, 0, A}}},
       {{A, {{CALL, S}, {RET, 0}}}, {S, {{REF, D}, {RET, 0}}}},
       {A + 4, S + 4}},
      {"one chain calls S twice",
       {{{0, T, 0, A}}},
       {{A, {{CALL, S}, {CALL, S}, {RET, 0}}}, {S, {{REF, D}, {RET, 0}}}},
       {A + 4, A + 20, S + 4}},
      {"two batches each call S",
       {{{0, T, 0, A}, {0, T, 0, B}}},
       {{A, {{CALL, S}, {RET, 0}}}, {B, {{CALL, S}, {RET, 0}}}, {S, {{REF, D}, {RET, 0}}}},
       {A + 4, B + 4, S + 4}},
      {"a batch's chain is the end of another's",
       {{{0, T, 0, S - 16}, {0, T, 0, S}}},
       {{S - 16, {{REF, D + 0x10}, {REF, D}, {RET, 0}}}},
       {S - 12, S + 4}},
      {"a next into another batch's chain",
       {{{0, T, 0, A}, {0, T, 0, S}}},
       {{A, {{NEXT, S}}}, {S, {{REF, D}, {RET, 0}}}},
       {A + 4, S + 4}},
      {"two entries drawn by one chain",
       {{{0, T, 0, S}}, {{0, T, 0, S}}},
       {{S, {{REF, D}, {RET, 0}}}},
       {S + 4}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::memset(g_ram + OFFSET, 0, 0x2000);
    plant_entries(k.entries);
    for (const auto& [at, tags] : k.chains) put_tags(at, tags);
    std::vector<u32> before;
    for (u32 w : k.words) before.push_back(get_u32(OFFSET + w));
    call<void>(0x22c550, RES, 0);
    for (size_t i = 0; i < k.words.size(); ++i)
      EXPECT_EQ(get_u32(OFFSET + k.words[i]), before[i] + OFFSET) << std::hex << k.words[i];
    EXPECT_EQ(get_u32(OFFSET + S + 4), D + OFFSET) << "D translated once";
  }
}

// A chain is left to an earlier batch only when that batch is drawn by it (+28 = 0): a batch that
// sends X by count, before or after the one drawn by X, leaves X to that one, which relocates it
// once.
TEST_F(Binding, AChainThatAnEarlierBatchSendsByCountIsRelocatedOnce) {
  constexpr u32 X = 0x1000, D = 0x1230;
  for (const bool counted_first : {true, false}) {
    SCOPED_TRACE(counted_first ? "the counted batch first" : "the chain-drawn batch first");
    std::memset(g_ram + OFFSET, 0, 0x2000);
    const Batch counted{0, 0x10, 2, X}, drawn{0, 0x10, 0, X};
    if (counted_first) plant({counted, drawn});
    else plant({drawn, counted});
    put_tags(X, {{0x30000001, D}, {0x60000000, 0}});
    call<void>(0x22c550, RES, 0);
    EXPECT_EQ(get_u32(OFFSET + X + 4), D + OFFSET);
    EXPECT_EQ(get_u32(batch(0) + 32), X + OFFSET);
    EXPECT_EQ(get_u32(batch(1) + 32), X + OFFSET);
  }
}

// A chain that the batches call, and one drawn by it, without address words (cnt and ret): the
// binding changes none of its words (guards what must not change).
TEST_F(Binding, ACalledChainWithoutAddressWordsIsUnchanged) {
  constexpr u32 A = 0x800, B = 0x900, C = 0x1000;
  plant({{0, 0x10, 0, A}, {0, 0x10, 0, B}, {0, 0x10, 0, C}});
  put_tags(A, {{0x50000000, C}, {0x60000000, 0}});
  put_tags(B, {{0x50000000, C}, {0x60000000, 0}});
  const std::vector<u32> chain = {0x10000001, 0x77, 0x88, 0x99, 1, 2, 3, 4, 0x60000000, 0x66, 0, 0};
  for (u32 i = 0; i < chain.size(); ++i) put_u32(OFFSET + C + 4 * i, chain[i]);
  call<void>(0x22c550, RES, 0);
  EXPECT_EQ(get_u32(OFFSET + A + 4), C + OFFSET);
  EXPECT_EQ(get_u32(OFFSET + B + 4), C + OFFSET);
  for (u32 i = 0; i < chain.size(); ++i) EXPECT_EQ(get_u32(OFFSET + C + 4 * i), chain[i]) << i;
}

// The binding reads and writes only inside the bytes that hold the resource (here the page map's
// resident image): a resource with anything it would follow outside them, a batch array at an
// offset the map does not map (which translates into page 0), past the image, an entry, a chain
// tag or a called chain outside, or records that the binding would write over what it follows, is
// not bound at all: no guest word changes, one line, nothing handed to the registry.
TEST_F(Binding, AResourceReachingOutsideItsBytesIsNotBound) {
  constexpr u32 UNMAPPED_PAGE = 0x20;  // file offsets 0x200000 to 0x20ffff
  struct Case {
    const char* what;
    std::function<void()> plant;
    const char* why;
  } cases[] = {
      {"a batch array at an offset the map does not map",
       [&] {
         plant({{0, 0x10, 1, 0}});
         put_u32(PAGE_TABLE + 4 * UNMAPPED_PAGE, 0);
         put_u32(OFFSET + ENTRY + 8, 94388);
         put_u32(OFFSET + ENTRY + 12, UNMAPPED_PAGE * PAGE_BYTES + 0xcc);  // at guest 0xcc
       },
       "batch outside its bytes"},
      {"batches past the image's end",
       [&] {
         plant({{0, 0x10, 1, 0}});
         put_u32(OFFSET + ENTRY + 8, 5);
         put_u32(OFFSET + ENTRY + 12, IMAGE_BYTES - 40);  // room for one
       },
       "batch outside its bytes"},
      {"the second entry past the image's end",
       [&] {
         plant_entries({{{0, 0x10, 1, 0}}, {{0, 0x10, 1, 0}}});
         put_u32(OFFSET + TABLE + 4, IMAGE_BYTES + 0x100);
       },
       "entry outside its bytes"},
      {"a chain whose next leaves the image",
       [&] {
         plant({{0, 0x10, 0, CHAIN_X}});
         put_tags(CHAIN_X, {{0x30000001, 0x1230}, {0x20000000, IMAGE_BYTES + 0x1000}});
       },
       "chain tag outside its bytes"},
      {"a call to a chain outside the image",
       [&] {
         plant({{0, 0x10, 0, CHAIN_X}});
         put_tags(CHAIN_X, {{0x50000000, IMAGE_BYTES}, {0x60000000, 0}});
       },
       "chain tag outside its bytes"},
      {"a chain tag on a batch's words",
       [&] {
         plant({{0, 0x10, 0, BATCHES + 40}, {0, 0x10, 1, 0}});
       },
       "binding writes"},
      {"a batch over the entry table",
       [&] {
         plant({{0, 0x10, 1, 0}});
         put_u32(OFFSET + ENTRY + 12, TABLE);
       },
       "binding writes"},
      {"an entry named twice",
       [&] {
         plant_entries({{{0, 0x10, 1, 0}}, {}});
         put_u32(OFFSET + TABLE + 4, ENTRY);
       },
       "relocated twice"},
      {"a next to itself",
       [&] {
         plant({{0, 0x10, 0, CHAIN_X}});
         put_tags(CHAIN_X, {{0x20000000, CHAIN_X}});
       },
       "chain without an end"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    host::diag_limits_reset();
    std::memset(g_ram + OFFSET, 0, 0x2000);
    plant_page_map(OFFSET);
    k.plant();
    const std::vector<u8> before(g_ram, g_ram + RAM_SIZE);
    testing::internal::CaptureStderr();
    call<void>(0x22c550, RES, OWNER);
    const std::string line = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::memcmp(before.data(), g_ram, RAM_SIZE), 0) << "guest memory changed";
    EXPECT_EQ(line.rfind("[draw] resource 005b0000 not bound: ", 0), 0u) << line;
    EXPECT_NE(line.find(k.why), std::string::npos) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
  }
  // A resource outside the page map's memory: not read at all.
  constexpr u32 ELSEWHERE = OFFSET + IMAGE_BYTES + 0x1000;
  put_words(ELSEWHERE, {1, 0, 0, 0, TABLE});
  testing::internal::CaptureStderr();
  call<void>(0x22c550, ELSEWHERE, 0);
  const std::string line = testing::internal::GetCapturedStderr();
  EXPECT_EQ(get_u32(ELSEWHERE + 16), TABLE);
  EXPECT_NE(line.find("outside the page map's memory"), std::string::npos) << line;
}

TEST_F(Binding, ChainWalkByTagKind) {
  const u32 t = 0x5c0000;
  // cnt with 3 qwords, then end: nothing relocated, the walk stops after T + 64
  put_words(t, {0x10000003, 0, 0, 0});
  put_words(t + 64, {0x70000000, 0x99, 0, 0});
  put_words(t + 128, {0x30000000, 0x1000, 0, 0});  // never reached
  draw_res_chain_relocate(ctx, 0, t);
  EXPECT_EQ(get_u32(t + 4), 0u);
  EXPECT_EQ(get_u32(t + 68), 0x99u);
  EXPECT_EQ(get_u32(t + 132), 0x1000u);
  // next jumps to its relocated address; call relocates and skips its data
  put_words(t, {0x20000000, 0x5c0100 - OFFSET, 0, 0});
  put_words(t + 0x100, {0x50000001, 0x2000, 0, 0});
  put_words(t + 0x120, {0x00000000, 0x3000, 0, 0});  // refe: relocated, then stop
  put_words(t + 0x130, {0x30000000, 0x4000, 0, 0});
  call<void>(0x22c820, 0, t);
  EXPECT_EQ(get_u32(t + 4), 0x5c0100u);
  EXPECT_EQ(get_u32(t + 0x104), 0x2000u + OFFSET);
  EXPECT_EQ(get_u32(t + 0x124), 0x3000u + OFFSET);
  EXPECT_EQ(get_u32(t + 0x134), 0x4000u);
  // a chain whose next tag points at itself (offsets mapped to themselves) runs in a cycle: it is
  // not relocated, with its line
  plant_page_map(0);
  put_u32(t, 0x20000000);
  put_u32(t + 4, t);
  testing::internal::CaptureStderr();
  draw_res_chain_relocate(ctx, 0, t);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("chain 005c0000 not bound: chain without an end"),
            std::string::npos);
  EXPECT_EQ(get_u32(t + 4), t);
  // a chain outside the page map's memory is not read
  const u32 elsewhere = OFFSET + IMAGE_BYTES;
  put_words(elsewhere, {0x30000000, 0x1000, 0, 0});
  testing::internal::CaptureStderr();
  draw_res_chain_relocate(ctx, 0, elsewhere);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("outside the page map's memory"),
            std::string::npos);
  EXPECT_EQ(get_u32(elsewhere + 4), 0x1000u);
}

// A call tag's chain, which the DMAC runs before it goes on after the call's data, has its address
// words relocated too, up to its ret; a call inside it (past the DMAC's address stack, which
// holds the frame's call and this one) is relocated but not followed. The walk goes on after the
// call and stops at the chain's own ret.
TEST_F(Binding, ACalledChainIsRelocatedUpToItsRet) {
  const u32 t = 0x5c0000, x = 0x5c0200, y = 0x5c0300;
  put_words(t, {0x50000001, x - OFFSET, 0, 0});   // call X, one qword of data
  put_words(t + 32, {0x30000001, 0x4000, 0, 0});  // after the call's data: ref
  put_words(t + 48, {0x60000000, 0, 0, 0});       // ret: the chain's end
  put_words(t + 64, {0x30000001, 0x5000, 0, 0});  // never reached
  put_words(x, {0x30000001, 0x6000, 0, 0});       // X: ref
  put_words(x + 16, {0x50000000, y - OFFSET, 0, 0});  // a call past the stack: not followed
  put_words(x + 32, {0x60000000, 0, 0, 0});       // X's ret
  put_words(y, {0x30000001, 0x7000, 0, 0});
  draw_res_chain_relocate(ctx, 0, t);
  EXPECT_EQ(get_u32(t + 4), x);
  EXPECT_EQ(get_u32(x + 4), 0x6000u + OFFSET);
  EXPECT_EQ(get_u32(x + 20), y);
  EXPECT_EQ(get_u32(y + 4), 0x7000u) << "a call of the called chain is not followed";
  EXPECT_EQ(get_u32(t + 36), 0x4000u + OFFSET);
  EXPECT_EQ(get_u32(t + 68), 0x5000u);
}

TEST_F(Binding, EntryByteAndCallbackTables) {
  put_u32(RES, 2);
  put_u32(RES + 16, 0x5c1000);
  put_words(0x5c1000, {0x5c2000, 0x5c3000});
  call<void>(0x22c7e0, RES, 4);
  EXPECT_EQ(get_u8(0x5c2002), 4);
  EXPECT_EQ(get_u8(0x5c3002), 4);
  put_u32(RES, u32(-1));
  call<void>(0x22c7e0, RES, 9);
  EXPECT_EQ(get_u8(0x5c2002), 4);
  // The entries lie with the resource in the page map's memory: an entry outside is not marked,
  // nor the ones after it.
  put_u32(RES, 2);
  put_words(0x5c1000, {OFFSET + IMAGE_BYTES, 0x5c3000});
  call<void>(0x22c7e0, RES, 6);
  EXPECT_EQ(get_u8(OFFSET + IMAGE_BYTES + 2), 0);
  EXPECT_EQ(get_u8(0x5c3002), 4);
  struct Case {
    u32 id, begin, end;
  } cases[] = {{0x1090, 0x1f1210, 0x1f13e0}, {0x3010, 0x1f10c0, 0x1f13e0},
               {0x109a, 0x1f10c0, 0x1f13e0}, {0x5010, 0, 0}, {0x1018, 0, 0}};
  for (const Case& k : cases) {
    EXPECT_EQ(call<u32>(0x22ac90, k.id), k.begin) << k.id;
    EXPECT_EQ(call<u32>(0x22ad80, k.id), k.end) << k.id;
  }
}

class Sway : public DrawVu1Test {
 protected:
  void frame(f32 dt) {
    put_f32(FRAME_TIME_STEP, dt);
    call<void>(0x22d200);
  }
};

TEST_F(Sway, PureRollsUntilTheFirstRefresh) {
  call<void>(0x22d180);
  EXPECT_EQ(get_f32(ENV_SWAY_A + ESW_NEXT_AMPLITUDE), f32_from_bits(0x3d490fdb));
  EXPECT_EQ(get_f32(ENV_SWAY_B + ESW_NEXT_AMPLITUDE), f32_from_bits(0x3e490fdb));
  EXPECT_EQ(get_f32(ENV_SWAY_B + ESW_NEXT_PERIOD), 0.25f);
  frame(0.1f);
  // identity up to the math library's cosine of 0 (0.999995)
  for (u32 s : {ENV_SWAY_A, ENV_SWAY_B})
    for (u32 i = 0; i < 4; ++i) {
      const Mat4 m = get_mat4(s + ESW_MATRICES + 64 * i);
      for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(m[r][k], IDENTITY[r][k], 1e-5f) << s << i;
    }
  // a roll turns all eight about z
  put_f32(ENV_SWAY_ROLL, 0.5f);
  frame(0.1f);
  const Mat4 m = get_mat4(ENV_SWAY_B + ESW_MATRICES + 192);
  EXPECT_NEAR(m[0][0], std::cos(0.5f), 1e-4f);
  EXPECT_NEAR(m[0][1], std::sin(0.5f), 1e-4f);
  EXPECT_EQ(get_f32(ENV_SWAY_A + ESW_PERIOD), 0.0f);
}

TEST_F(Sway, RefreshAfterTwoAndRetargetEachPeriod) {
  call<void>(0x22d180);
  put_f32(ENV_SWAY_A + ESW_WINDOW, 1.9f);
  put_f32(ENV_SWAY_B + ESW_WINDOW, 1.9f);
  frame(0.1f);  // exactly 2.0: no refresh yet
  EXPECT_EQ(get_f32(ENV_SWAY_A + ESW_PERIOD), 0.0f);
  frame(0.1f);
  EXPECT_EQ(get_f32(ENV_SWAY_A + ESW_PERIOD), 0.25f);
  EXPECT_EQ(get_f32(ENV_SWAY_A + ESW_WINDOW), 0.0f);
  // cycle clocks: period 0 retargeted every frame until the refresh; from then 0.1, 0.2, and
  // the frame reaching 0.3 (not 0.25) retargets and restarts from 0
  EXPECT_NEAR(get_f32(ENV_SWAY_B + ESW_CYCLE), 0.1f, 1e-6f);
  const f32 want[] = {0.2f, 0.0f, 0.1f, 0.2f};
  for (f32 w : want) {
    frame(0.1f);
    EXPECT_NEAR(get_f32(ENV_SWAY_B + ESW_CYCLE), w, 1e-6f);
  }
  // the angles move between the start and the target, within the amplitude
  for (u32 a = 0; a < 32; a += 4) {
    const f32 target = get_f32(ENV_SWAY_B + ESW_START + a) + get_f32(ENV_SWAY_B + ESW_CHANGE + a);
    EXPECT_LE(std::fabs(target), f32_from_bits(0x3e490fdb) + 1e-6f);
    EXPECT_NEAR(get_f32(ENV_SWAY_B + ESW_CURRENT + a),
                get_f32(ENV_SWAY_B + ESW_START + a) + 0.8f * get_f32(ENV_SWAY_B + ESW_CHANGE + a),
                1e-6f);
  }
}

}  // namespace draw_res_binding_test
}  // namespace draw_methods_test
