// The model light parameters and the cell table resource: its header check, the relocation of
// its kind-0 cells and the refusal of a block whose cells leave memory or the bytes it came with;
// the grouped-table resource's relocation and refusals.
#include <cstdio>
#include <string>

#include "guest/system/system.h"
#include "guest/world/world_image.h"
#include "tests/guest/effect_renderers/effect_fixture.h"

namespace effect_test {
namespace resources_test {

constexpr u32 OBJECT = 0x5dc000, BLOCK = 0x5dc100, OUT = 0x5dc080;

using Resources = EffectTest;

TEST_F(Resources, ModelLightParameters) {
  call<void>(0x274560, 0x100u);  // the low byte only
  EXPECT_EQ(call<u32>(0x2745b0), 0u);
  call<void>(0x274560, 0x1ffu);
  EXPECT_EQ(call<u32>(0x2745b0), 0xffu);
  call<void>(0x274570, 2u);
  EXPECT_EQ(call<u32>(0x2745c0), 2u);
  ctx.fpr[12].f = 90.0f;
  call<void>(0x274580);
  EXPECT_EQ(call<f32>(0x2745d0), 1.57079637f);
  ctx.fpr[12].f = -180.0f;
  call<void>(0x274590);
  EXPECT_EQ(call<f32>(0x274600), -3.14159274f);
  call<void>(0x2745a0, 255u, 128u, 0u);
  call<void>(0x274630, OUT);
  EXPECT_EQ(get_vec4(OUT), (Vec4{1.0f, 0.50196081f, 0.0f, 0.0f}));
  call<void>(0x2745a0, 510u, u32(-255), 0u);  // converted as they are
  call<void>(0x274630, OUT);
  EXPECT_EQ(get_vec4(OUT), (Vec4{2.0f, -1.0f, 0.0f, 0.0f}));
}

class CellTable : public EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    put_string(guest::CELLTAB_TAG, "CELL");
    put_string(guest::CELLTAB_BAD_TAG_FORMAT, "bad tag\n");
    put_string(guest::CELLTAB_BAD_VERSION_FORMAT, "version %d, not %d\n");
  }
  void block(const char* tag, s32 version, s32 rows, s32 columns,
             const std::vector<std::pair<u32, u32>>& cells) {
    put_string(BLOCK, tag);
    put_u32(BLOCK + 4, u32(version));
    put_u32(BLOCK + 8, u32(rows));
    put_u32(BLOCK + 12, u32(columns));
    for (u32 i = 0; i < cells.size(); ++i) put_words(BLOCK + 16 + 8 * i, {cells[i].first, cells[i].second});
  }
  u32 load() {
    EXPECT_EQ(call<u32>(0x272d80, OBJECT, BLOCK), OBJECT);
    return call<u32>(0x272dc0, OBJECT);
  }
};

TEST_F(CellTable, InitAndLoadRelocateKindZeroCells) {
  block("CELLS", 1, 2, 2, {{0, 16}, {1, 7}, {0, 24}, {2, 5}});
  put_u32(OBJECT + 24, 0xbad);
  EXPECT_EQ(call<u32>(0x272d80, OBJECT, BLOCK), OBJECT);
  EXPECT_EQ(get_u32(OBJECT), guest::CELLTAB_OPS);
  EXPECT_EQ(get_u32(OBJECT + 20), BLOCK);
  EXPECT_EQ(get_u32(OBJECT + 24), 0u);
  EXPECT_EQ(call<u32>(0x272dc0, OBJECT), 1u);
  EXPECT_EQ(get_u32(OBJECT + 24), BLOCK + 16);
  EXPECT_EQ(get_u32(BLOCK + 20), BLOCK + 16);
  EXPECT_EQ(get_u32(BLOCK + 28), 7u);
  EXPECT_EQ(get_u32(BLOCK + 36), BLOCK + 24);
  EXPECT_EQ(get_u32(BLOCK + 44), 5u);
  call<void>(0x272e90, OBJECT);  // a second relocation adds the address again
  EXPECT_EQ(get_u32(BLOCK + 20), 2 * BLOCK + 16);
}

// A block of the wrong tag or version is refused as the game refuses it (the load answers 0);
// one whose cells leave the bytes it came with is left out, the object keeping no block, and
// the load goes on.
TEST_F(CellTable, RefusedBlocksStayUntouched) {
  struct Case {
    const char* name;
    const char* tag;
    s32 version, rows, columns;
    u32 result, cells_word, block_word;
  } cases[] = {
      {"wrong tag", "CELX", 1, 1, 1, 0, 0, BLOCK},
      {"wrong version", "CELL", 2, 1, 1, 0, 0, BLOCK},
      {"no columns", "CELL", 1, 3, 0, 1, BLOCK + 16, BLOCK},
      {"cells past memory", "CELL", 1, 0x7fffffff, 4, 1, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    block(k.tag, k.version, k.rows, k.columns, {{0, 16}});
    EXPECT_EQ(load(), k.result);
    EXPECT_EQ(get_u32(OBJECT + 24), k.cells_word);
    EXPECT_EQ(get_u32(OBJECT + 20), k.block_word);
    EXPECT_EQ(get_u32(BLOCK + 20), 16u);  // the first cell never relocated
  }
  block("CELL", 1, 1, 1, {{0, 16}});
  EXPECT_EQ(call<u32>(0x272e10, BLOCK), 1u);
}

// A block that a pack resource holds, noted as the keyed directory notes it: its header and its
// cells must lie in those bytes, though memory goes on behind them (0x400 bytes cleared behind,
// whose zero cells are kind 0); a refused block is read no further, nothing of it or behind it
// is written, and the object keeps no block while the load goes on.
TEST_F(CellTable, ABlockIsHeldToTheBytesItCameWith) {
  struct Case {
    const char* name;
    u32 bytes, result;
    const char* line;
  } cases[] = {
      {"eight cells in one cell's bytes", 24, 1, "[celltab] block 0x005dc100 of 24 bytes refused"},
      {"a header cut short", 12, 1, "its header leaves them"},
      {"eight cells in their bytes", 80, 1, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    for (u32 a = BLOCK; a < BLOCK + 80 + 0x400; a += 4) put_u32(a, 0);
    block("CELL", 1, 1, 8, {{0, 16}});
    guest::res_bytes_forget(3);
    guest::res_bytes_note(3, BLOCK, k.bytes);
    std::vector<u32> before;
    for (u32 a = BLOCK; a < BLOCK + 80 + 0x400; a += 4) before.push_back(get_u32(a));
    testing::internal::CaptureStderr();
    EXPECT_EQ(load(), k.result);
    const std::string err = testing::internal::GetCapturedStderr();
    if (k.line != nullptr) {
      EXPECT_NE(err.find(k.line), std::string::npos) << err;
      EXPECT_EQ(get_u32(BLOCK + 20), 16u);
      EXPECT_EQ(get_u32(OBJECT + 24), 0u);
      EXPECT_EQ(get_u32(OBJECT + 20), 0u) << "the object keeps no block";
    } else {
      EXPECT_EQ(err, "");
      EXPECT_EQ(get_u32(BLOCK + 20), BLOCK + 16);
      EXPECT_EQ(get_u32(BLOCK + 76), BLOCK) << "the last cell, kind 0, relocated";
    }
    for (u32 a = BLOCK, i = 0; a < BLOCK + 80 + 0x400; a += 4, ++i)
      if (k.line != nullptr || a >= BLOCK + k.bytes) {
        ASSERT_EQ(get_u32(a), before[i]) << std::hex << "written at 0x" << a;
      }
  }
  // An object whose record names no block has nothing to load: it is refused with one line,
  // and the load goes on.
  put_u32(OBJECT + 20, 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(call<u32>(0x272dc0, OBJECT), 1u) << "no block";
  char line[96];
  std::snprintf(line, sizeof line,
                "[celltab] cell table object at 0x%08x refused: its record names no block\n",
                OBJECT);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
}

class PageMap : public EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    put_u32(0x399a60, 0x800000);  // the engine heap's bottom and free bytes
    put_u32(0x399a64, 0x400000);
    call<void>(0x272f10);
  }
  void init(s32 page, s32 resident, s32 slots, s32 slot_size, s32 logical) {
    call<void>(0x272f90, page, resident, slots, slot_size, logical);
  }
  u32 translate(u32 x) { return call<u32>(0x273600, x); }
  u32 pm(u32 field) { return get_u32(guest::PAGEMAP + field); }
  u32 slot_at(u32 k) { return get_u32(pm(guest::PM_SLOT_PTRS) + 4 * k); }
};

TEST_F(PageMap, ResidentPagesAndSlots) {
  init(0x8000, 0x20000, 3, 0x10000, 0x100000);
  const u32 block = pm(guest::PM_BLOCK);
  ASSERT_NE(block, 0u);
  EXPECT_EQ(block % 0x10000, 0u);
  EXPECT_EQ(call<s32>(0x273320), 0x50000);
  EXPECT_EQ(call<s32>(0x273330), 3);
  EXPECT_EQ(pm(guest::PM_PAGE_COUNT), 32u);
  for (u32 j = 0; j < 4; ++j) EXPECT_EQ(get_u32(pm(guest::PM_PAGE_TABLE) + 4 * j), block + 0x8000 * j);
  EXPECT_EQ(get_u32(pm(guest::PM_PAGE_TABLE) + 16), 0u);
  EXPECT_EQ(translate(0x18004), block + 0x18004);
  EXPECT_EQ(translate(0x40004), 4u);  // not in memory: 0 + within
  EXPECT_EQ(translate(0x7fffffff), 0x7fffu);  // past the table: likewise

  // a section of two pages at 0x40000 into slot 0
  call<void>(0x273350, 0x40000u, 0x10000u);
  const u32 a = slot_at(0), memory = get_u32(a + 12);
  EXPECT_EQ(memory, block + 0x20000);
  EXPECT_EQ(translate(0x48010), memory + 0x8010);
  EXPECT_EQ(get_u32(pm(guest::PM_OWNERS) + 4 * 8), a);
  call<void>(0x273350, 0x60000u, 0x9000u);  // only whole pages
  call<void>(0x273350, 0x80000u, 0x8000u);
  EXPECT_EQ(call<s32>(0x273340), 3);
  EXPECT_EQ(get_u32(pm(guest::PM_PAGE_TABLE) + 4 * 13), 0u);
  const u32 b = slot_at(1), cc = slot_at(2);
  call<void>(0x273350, 0xa0000u, 0x8000u);  // no free slot: refused
  EXPECT_EQ(call<s32>(0x273340), 3);
  EXPECT_EQ(translate(0xa0000), 0u);

  call<void>(0x2734b0, 0x40000u);  // the last slot moves to the front
  EXPECT_EQ(call<s32>(0x273340), 2);
  EXPECT_EQ(slot_at(0), cc);
  EXPECT_EQ(get_u32(cc), 0u);
  EXPECT_EQ(slot_at(2), a);
  EXPECT_EQ(get_u32(a), 2u);
  EXPECT_EQ(get_u32(a + 4), 0u);
  EXPECT_EQ(slot_at(1), b);
  EXPECT_EQ(translate(0x48010), 0x10u);
  EXPECT_EQ(get_u32(pm(guest::PM_OWNERS) + 4 * 8), 0u);
  call<void>(0x2734b0, 0x40000u);  // not mapped any more: refused
  EXPECT_EQ(call<s32>(0x273340), 2);
  call<void>(0x273350, 0xc0000u, 0x8000u);  // the freed record again
  EXPECT_EQ(slot_at(2), a);
  EXPECT_EQ(translate(0xc0008), memory + 8);

  // references: 0 stays 0, others become addresses once
  put_u32(OUT, 0);
  call<void>(0x273640, OUT);
  EXPECT_EQ(get_u32(OUT), 0u);
  put_u32(OUT, 0x10);
  call<void>(0x273640, OUT);
  EXPECT_EQ(get_u32(OUT), block + 0x10);
}

// A section asked for on pages already in memory (a resident page, a mapped section's first
// page, one of its later pages, a smaller section inside a page in memory) is refused: the pages
// keep their memory and their owner, no slot is taken, and a later section mapped beside them and
// unmapped again leaves them as they were.
TEST_F(PageMap, SectionsOnPagesInMemoryAreRefused) {
  init(0x8000, 0x20000, 3, 0x10000, 0x100000);
  const u32 block = pm(guest::PM_BLOCK);
  call<void>(0x273350, 0x40000u, 0x10000u);
  const u32 a = slot_at(0), memory = get_u32(a + 12);
  const u32 cases[][2] = {{0x18000, 0x8000}, {0x10000, 0x10000}, {0x40000, 0x8000},
                          {0x48000, 0x10000}, {0x38000, 0x10000}, {0x44000, 0x100}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k[0]);
    EXPECT_FALSE(guest::pagemap_section_free(k[0], k[1]));
    testing::internal::CaptureStderr();
    call<void>(0x273350, k[0], k[1]);
    const std::string diag = testing::internal::GetCapturedStderr();
    EXPECT_NE(diag.find("[pagemap] mapping over pages in memory refused"), std::string::npos)
        << diag;
    EXPECT_EQ(call<s32>(0x273340), 1);
    EXPECT_EQ(translate(0x18004), block + 0x18004);
    EXPECT_EQ(translate(0x48010), memory + 0x8010);
    EXPECT_EQ(translate(0x38000), 0u);
    EXPECT_EQ(get_u32(pm(guest::PM_OWNERS) + 4 * 8), a);
    EXPECT_EQ(get_u32(pm(guest::PM_OWNERS) + 4 * 9), 0u);
  }
  EXPECT_TRUE(guest::pagemap_section_free(0x50000, 0x10000));
  call<void>(0x273350, 0x50000u, 0x10000u);
  call<void>(0x2734b0, 0x50000u);
  EXPECT_EQ(call<s32>(0x273340), 1);
  EXPECT_EQ(translate(0x48010), memory + 0x8010);
  EXPECT_EQ(translate(0x50000), 0u);
}

TEST_F(PageMap, UnplaceableParametersLeaveTheMapEmpty) {
  const s32 cases[][5] = {{0, 0x8000, 1, 0x8000, 0x10000},
                          {0x8000, 0x8000, 0x10000000, 0x8000, 0x10000},
                          {0x8000, -1, 1, 0x8000, 0x10000},
                          {1, 0, 0, 0, 0x7fffffff}};
  for (const auto& k : cases) {
    init(k[0], k[1], k[2], k[3], k[4]);
    EXPECT_EQ(pm(guest::PM_PAGE_COUNT), 0u);
    EXPECT_EQ(call<s32>(0x273330), 0);
    EXPECT_EQ(translate(0x1234), k[0] == 1 ? 0u : 0x1234u);  // no page is in memory
    call<void>(0x273350, 0u, 0x8000u);
    EXPECT_EQ(call<s32>(0x273340), 0);
  }
}

// A block larger than the heap's room: the map is refused and left empty rather than laid out
// at address 0 (resident pages and slots over low memory).
TEST_F(PageMap, BlockTheHeapCannotHoldLeavesTheMapEmpty) {
  put_u32(0x399a64, 0x30000);  // the heap's free bytes: the page tables fit, the block does not
  testing::internal::CaptureStderr();
  init(0x8000, 0x20000, 2, 0x10000, 0x100000);
  const std::string diag = testing::internal::GetCapturedStderr();
  EXPECT_NE(diag.find("[pagemap] page map block"), std::string::npos) << diag;
  for (u32 f : {guest::PM_BLOCK, guest::PM_SLOTS, guest::PM_PAGE_COUNT, guest::PM_PAGE_TABLE})
    EXPECT_EQ(pm(f), 0u) << f;
  EXPECT_EQ(translate(0), 0u);
  EXPECT_EQ(translate(0x18004), 0x18004u - 0x18000u);
  call<void>(0x273350, 0x40000u, 0x8000u);  // no slot to map
  EXPECT_EQ(call<s32>(0x273340), 0);
}

TEST_F(PageMap, WorldDrawEntries) {
  constexpr u32 ENTRY = 0x5dd000, LIST = 0x5dd100, SET = 0x5dd200, BATCH = 0x5dd300;
  init(0x8000, 0x20000, 1, 0x8000, 0x40000);
  const u32 block = pm(guest::PM_BLOCK);
  registry({0x1000});
  auto queued = [this] { return get_u32(guest::dtype_entry(0) + guest::DTE_QUEUED); };
  put_u32(ENTRY + 76, 7);
  call<void>(0x271170, ENTRY);  // no resource: nothing
  call<void>(0x2711e0, ENTRY, 11u, 12u, 13u);
  EXPECT_EQ(get_u32(ENTRY + 76), 7u);
  EXPECT_EQ(queued(), 0u);

  // a resource of no items at offset 0x100 of the resident part
  put_u32(ENTRY + 64, 0x100);
  call<void>(0x271170, ENTRY);
  const u32 res = block + 0x100;
  EXPECT_EQ(get_u32(ENTRY + 64), res);
  EXPECT_EQ(get_u32(ENTRY + 76), 1u);
  call<void>(0x2711e0, ENTRY, 11u, 12u, 13u);
  EXPECT_EQ(queued(), 0u);
  // given one set of one batch of the registered type, the entry's draw files it, the entry
  // its owner
  put_u32(res + guest::DRES_COUNT, 1);
  put_u32(res + guest::DRES_ENTRIES, LIST);
  put_u32(LIST, SET);
  put_u32(SET + guest::DBS_COUNT, 1);
  put_u32(SET + guest::DBS_BATCHES, BATCH);
  put_u16(BATCH + guest::DB_TYPE, 0);
  call<void>(0x2711e0, ENTRY, 11u, 12u, 13u);
  ASSERT_EQ(queued(), 1u);
  EXPECT_EQ(get_u32(guest::DTYPE_NODES + guest::DN_BATCH), BATCH);
  EXPECT_EQ(get_u32(guest::DTYPE_NODES + guest::DN_OWNER), ENTRY);
  EXPECT_EQ(get_u8(guest::DTYPE_NODES + guest::DN_FLAGS), 12u);
  for (auto [word, item] : {std::pair<u32, s32>{0x00050000, 5}, {0xffff1234, -1}, {0x7fff0000, 32767}}) {
    put_u32(ENTRY + 68, word);
    EXPECT_EQ(call<s32>(0x2711d0, ENTRY), item);
  }
}

class GroupedTable : public EffectTest {
 protected:
  static constexpr u32 T = 0x400000;
  // One group at 0x40 with sets at 0x80 (id 5, items at 0xc0 kind 1 and 0xd0 kind 2) and 0xa0
  // (id -1, no items).
  void plant(u32 version = 4) {
    put_words(T, {0, 0, version, 0, 1, 0x40});
    put_words(T + 0x40, {0x20, 2, 0x80, 0xa0});
    put_words(T + 0x80, {5, 2, 0xc0, 0xd0});
    put_words(T + 0xa0, {u32(-1), 0});
    put_words(T + 0xc0, {1, 0x100});
    put_words(T + 0xd0, {2, 0x110});
  }
  u32 load() {
    EXPECT_EQ(call<u32>(0x2738c0, OBJECT, T), OBJECT);
    return call<u32>(0x273880, OBJECT);
  }
};

TEST_F(GroupedTable, LoadRelocatesEveryOffsetOnce) {
  plant();
  EXPECT_EQ(load(), 1u);
  EXPECT_EQ(get_u32(OBJECT), guest::GROUPTAB_OPS);
  EXPECT_EQ(call<u32>(0x2738b0, OBJECT), T);
  EXPECT_EQ(get_u32(T + 20), T + 0x40);
  EXPECT_EQ(get_u32(T + 0x40), T + 0x20);
  EXPECT_EQ(get_u32(T + 0x48), T + 0x80);
  EXPECT_EQ(get_u32(T + 0x88), T + 0xc0);
  EXPECT_EQ(get_u32(T + 0xc4), T + 0x100);  // kind 1
  EXPECT_EQ(get_u32(T + 0xd4), 0x110u);     // kind 2 keeps its word
  const u32 g = T + 0x40;
  EXPECT_EQ(call<u32>(0x273790, g, 5), T + 0x80);
  EXPECT_EQ(call<u32>(0x273790, g, -1), T + 0x80);  // -1 always gives the first set
  EXPECT_EQ(call<u32>(0x273790, g, 9), T + 0x80);
  put_u32(g + 4, 0);
  EXPECT_EQ(call<u32>(0x273790, g, 5), 0u);  // no sets: none
}

// A table of another version is refused as the game refuses it (the load answers 0); one that
// its relocation would reach outside or rewrite twice is left out, the object keeping no table,
// and the load goes on.
TEST_F(GroupedTable, RefusedTablesStayUntouched) {
  struct Case {
    const char* name;
    u32 version, at;  // the words written over the table from `at` (0: none)
    std::vector<u32> words;
  } cases[] = {
      {"version 3", 3, 0, {}},
      {"version 5", 5, 0, {}},
      {"two groups on one record", 4, T + 16, {2, 0x40, 0x40}},
      {"a set counted past memory", 4, T + 0x84, {0x7fffffff}},
      {"an item offset past memory", 4, T + 0x88, {0x7ffffff0}},
      // An item at +12 whose relocated word is the table's group count.
      {"an item over the group count", 4, T + 0x8c, {12}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    plant(k.version);
    for (u32 i = 0; i < k.words.size(); ++i) put_u32(k.at + 4 * i, k.words[i]);
    const u32 before = get_u32(T + 0xc4);
    const bool version = k.version != 4;
    EXPECT_EQ(load(), version ? 0u : 1u);
    EXPECT_EQ(get_u32(OBJECT + 20), version ? T : 0u);
    EXPECT_EQ(get_u32(T + 0x48), 0x80u);
    EXPECT_EQ(get_u32(T + 0xc4), before);
  }
  // An object whose record names no table has nothing to load: it is refused with one line,
  // and the load goes on.
  put_u32(OBJECT + 20, 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(call<u32>(0x273880, OBJECT), 1u);
  char line[96];
  std::snprintf(line, sizeof line,
                "[grouptab] grouped table object at 0x%08x refused: its record names no table\n",
                OBJECT);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
}

// A table that a pack resource holds, noted as the keyed directory notes it: its header and every
// record must lie in those bytes, though memory goes on behind them (the rest of the planted
// table and 0x400 bytes cleared); a refused table is left as it is, nothing behind it written,
// and the object keeps no table while the load goes on.
TEST_F(GroupedTable, ATableIsHeldToTheBytesItCameWith) {
  struct Case {
    const char* name;
    u32 bytes, result;
    const char* line;
  } cases[] = {
      {"a group past the table's 24 bytes", 24, 1, "[grouptab] table 0x00400000 refused"},
      {"a header cut short of the version word", 8, 1, "its header leaves its bytes"},
      {"the last item past the table", 0xd4, 1, "a record leaves its bytes"},
      {"the table in its bytes", 0xd8, 1, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    for (u32 a = T; a < T + 0xd8 + 0x400; a += 4) put_u32(a, 0);
    plant();
    if (k.bytes == 24) put_u32(T + 20, 24);
    guest::res_bytes_forget(3);
    guest::res_bytes_note(3, T, k.bytes);
    std::vector<u32> before;
    for (u32 a = T; a < T + 0xd8 + 0x400; a += 4) before.push_back(get_u32(a));
    testing::internal::CaptureStderr();
    EXPECT_EQ(load(), k.result);
    const std::string err = testing::internal::GetCapturedStderr();
    if (k.line != nullptr) {
      EXPECT_NE(err.find(k.line), std::string::npos) << err;
      EXPECT_EQ(get_u32(T + 20), k.bytes == 24 ? 24u : 0x40u);
      EXPECT_EQ(get_u32(OBJECT + 20), 0u) << "the object keeps no table";
    } else {
      EXPECT_EQ(err, "");
      EXPECT_EQ(get_u32(T + 0xd4), 0x110u);
      EXPECT_EQ(get_u32(T + 0xc4), T + 0x100);
    }
    for (u32 a = T, i = 0; a < T + 0xd8 + 0x400; a += 4, ++i)
      if (k.line != nullptr || a >= T + k.bytes) {
        ASSERT_EQ(get_u32(a), before[i]) << std::hex << "written at 0x" << a;
      }
  }
}

}  // namespace resources_test
}  // namespace effect_test
