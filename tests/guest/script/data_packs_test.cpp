// Data packs loaded end to end through the file service and the run-time's IOP side, with the
// pack files in a scratch data root.
#include <algorithm>

#include "tests/guest/script/data_pack_fixture.h"
#include "tests/support/pack_file_notes.h"

namespace data_pack_test {

using Lines = std::vector<std::string>;

constexpr u32 BUFFER = 0x800000, CAPACITY = 0x10000;

class DataPacks : public DataPackTest {};

TEST_F(DataPacks, APackWithoutFilesLoadsChecksAndRelocates) {
  PackDesc desc;
  desc.files_flag = 0;
  desc.dir = {{10, {0xa0, 0xa4, 0xa8, 0xac}}, {20, {0xb0, 0xb4, 0xb8, 0xbc}}, {30, {}}};
  desc.files = {{16, "NOT/LOADED.BIN", 0}, {16, "", 0x40}};
  const PackLayout pack = build_pack(desc);
  EXPECT_EQ(load("DATA/MAIN.PAK", pack, BUFFER, CAPACITY), 1u);
  EXPECT_EQ(get_u32(PACK_POINTER), BUFFER);
  EXPECT_EQ(get_u32(STATUS), 7u);
  EXPECT_GE(frames, 1);
  EXPECT_EQ(log_lines(), (Lines{"load DATA/MAIN.PAK", "loaded"}));
  // relocated: the directory, every record address (0 too), the file list and its non-zero words
  EXPECT_EQ(get_u32(BUFFER + 36), BUFFER + pack.dir);
  EXPECT_EQ(get_u32(BUFFER + pack.dir + 4), BUFFER + pack.records[0]);
  EXPECT_EQ(get_u32(BUFFER + pack.dir + 20), BUFFER) << "record offset 0";
  EXPECT_EQ(get_u32(BUFFER + 40), BUFFER + pack.files);
  EXPECT_EQ(get_u32(BUFFER + pack.files + 12), BUFFER + pack.names[0]);
  EXPECT_EQ(get_u32(BUFFER + pack.files + 8), 0u) << "0 stays 0";
  EXPECT_EQ(get_u32(BUFFER + pack.files + 16 + 8), BUFFER + 0x40);
  EXPECT_EQ(get_u32(BUFFER + pack.files + 16 + 12), 0u);
  EXPECT_EQ(get_u32(BUFFER + pack.files + 4), 0u) << "no file loaded";
  EXPECT_EQ(get_u32(BUFFER + 16), u32(pack.bytes.size()));
  // the lookups
  struct Case {
    u32 id, word4, word8, word12;
  };
  const Case cases[] = {
      {10, 0xa4, 0xa8, 0xac}, {20, 0xb4, 0xb8, 0xbc}, {30, MAGIC_B, 1, 0}, {40, 0, 0, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    EXPECT_EQ(call<u32>(ENTRY_WORD4, PACK_POINTER, k.id), k.word4);
    EXPECT_EQ(call<u32>(ENTRY_WORD8, PACK_POINTER, k.id), k.word8);
    EXPECT_EQ(call<u32>(ENTRY_WORD12, PACK_POINTER, k.id), k.word12);
  }
  EXPECT_EQ(call<u32>(FIND_ENTRY, BUFFER, 20), BUFFER + pack.dir + 8);
  EXPECT_EQ(call<u32>(FIND_ENTRY, BUFFER, 21), 0u);
  EXPECT_EQ(call<u32>(DEREF_FIELD16, PACK_POINTER), u32(pack.bytes.size()));
  put_u32(BUFFER + pack.dir + 12, 0);
  EXPECT_EQ(call<u32>(ENTRY_WORD4, PACK_POINTER, 20), 0u) << "a record address of 0";
  call<void>(CLEAR_AND_MARK, PACK_POINTER);
  EXPECT_EQ(get_u32(STATUS), 1u);
  for (u32 getter : {ENTRY_WORD4, ENTRY_WORD8, ENTRY_WORD12, DEREF_FIELD16})
    EXPECT_EQ(call<u32>(getter, PACK_POINTER, 10), 0u);
}

TEST_F(DataPacks, ListedFilesLoadBehindThePackAtTheirAlignment) {
  const std::vector<u8> first = pattern(100, 3), second = pattern(5000, 9);
  make_file("DATA/ONE.BIN", first);
  make_file("DATA/TWO.BIN", second);
  PackDesc desc;
  desc.files = {{16, "DATA\\ONE.BIN"}, {64, "cdrom0:\\DATA\\TWO.BIN;1"}};
  desc.used = 0x108;  // the first file would go to 0x100008
  const PackLayout pack = build_pack(desc);
  ASSERT_LE(pack.bytes.size(), 0x108u);
  constexpr u32 BUF = 0xfff00;
  EXPECT_EQ(load("MAIN.PAK", pack, BUF, CAPACITY), 1u);
  EXPECT_EQ(get_u32(PACK_POINTER), BUF);
  const u32 e = BUF + pack.files;
  EXPECT_EQ(get_u32(e + 8), 0x100010u) << "aligned to 16";
  EXPECT_EQ(get_u32(e + 4), 100u);
  EXPECT_EQ(get_bytes(0x100010, 100), first);
  EXPECT_EQ(get_u32(e + 16 + 8), 0x100080u) << "0x100074 aligned to 64";
  EXPECT_EQ(get_u32(e + 16 + 4), 5000u);
  EXPECT_EQ(get_bytes(0x100080, 5000), second);
  EXPECT_EQ(get_u32(BUF + 16), 0x108u + 8 + 100 + 12 + 5000) << "gaps and files";
  EXPECT_EQ(call<u32>(DEREF_FIELD16, PACK_POINTER), 0x108u + 8 + 100 + 12 + 5000);
  EXPECT_EQ(get_f32(system_test::LOG_PROGRESS), 1.0f);
  EXPECT_FALSE(progress_shown());
  EXPECT_EQ(log_lines(), (Lines{"load MAIN.PAK", "loaded"}));
  EXPECT_EQ(get_u32(SLOTS_IN_USE), 0u) << "every transfer released";
}

// A resource's size comes from what the load read, which its directory record may shorten but
// not pass: a record that claims 1 MiB from inside a loaded file gives the file's rest, and an
// entry of 1 MiB of a pack that holds its files gives the bytes up to the next file it holds, the
// last one's up to the pack's end; the header and the pack's tables (here its directory from +44
// on, and its file list, whose entries the load wrote) are no resource.
TEST_F(DataPacks, AResourceIsMeasuredByWhatTheLoadRead) {
  make_file("DATA/ONE.BIN", pattern(0x30, 3));
  make_file("DATA/TWO.BIN", pattern(0x50, 9));
  PackDesc desc;
  desc.dir = {{3, {0, 0x100000, 0, 0}}, {1, {}}, {2, {}}};
  desc.files = {{16, "DATA/ONE.BIN"}, {16, "DATA/TWO.BIN"}};
  PackLayout pack = build_pack(desc);
  const u32 first = BUFFER + ((u32(pack.bytes.size()) + 15) & ~15u), second = first + 0x30;
  for (u32 i = 0; i < 2; ++i) test::put_le32(pack.bytes, pack.dir + 8 * (i + 1) + 4, pack.files + 16 * i);
  test::put_le32(pack.bytes, pack.records[0] + 8, first + 0x10);
  ASSERT_EQ(load("DATA/MAIN.PAK", pack, BUFFER, CAPACITY), 1u);
  ASSERT_EQ(get_u32(BUFFER + pack.files + 8), first);
  ASSERT_EQ(get_u32(BUFFER + pack.files + 16 + 8), second);
  auto bytes_at = [this](u32 address) {
    u32 n = 0xdead;
    return guest::pack_resource_bytes(ctx, PACK_POINTER, address, &n) ? s64(n) : -1;
  };
  // Past the files the record's claim goes on, over bytes no load read: none.
  const std::pair<u32, s64> files[] = {
      {first, 0x30},       {first + 0x10, 0x20}, {first + 0x2f, 1},
      {second, 0x50},      {second + 0x50, 0},   {first + 0x100010, -1},
      {BUFFER + 44, -1},   {BUFFER + pack.files, -1}, {BUFFER + 8, -1}};
  for (auto [address, n] : files) EXPECT_EQ(bytes_at(address), n) << std::hex << address;

  test::HoldingPack holding = test::holding_pack({pattern(0x40, 1), pattern(0x20, 2)});
  test::put_le32(holding.bytes, holding.files + 4, 0x100000);
  make_file("DATA/HOLDS.PAK", holding.bytes);
  ASSERT_EQ(start("DATA/HOLDS.PAK", BUFFER, CAPACITY), 1u);
  const u32 end = BUFFER + u32(holding.bytes.size());
  EXPECT_EQ(bytes_at(BUFFER + holding.contents[0]), holding.contents[1] - holding.contents[0]);
  EXPECT_EQ(bytes_at(BUFFER + holding.contents[1]), 0x20);
  EXPECT_EQ(bytes_at(end), 0) << "past the pack, which the entry of 1 MiB claims";
}

// In a pack that holds its files (files word 0) a resource ends no later than where the next one
// the pack places starts, whatever its entry claims: a file entry's address or a directory
// record's data word places one. A start placed inside another resource cuts it there, and the
// bytes from that start on are the inner resource's, up to the next start.
TEST_F(DataPacks, InAPackThatHoldsItsFilesAResourceEndsWhereTheNextOneStarts) {
  auto bytes_at = [this](u32 address) {
    u32 n = 0xdead;
    return guest::pack_resource_bytes(ctx, PACK_POINTER, address, &n) ? s64(n) : -1;
  };
  // The file list: three files each claiming 1 MiB, the second placed 16 bytes into the first.
  test::HoldingPack holding =
      test::holding_pack({pattern(0x40, 1), pattern(0x20, 2), pattern(0x30, 3)});
  const u32 first = holding.contents[0], third = holding.contents[2];
  const u32 end = u32(holding.bytes.size());
  for (u32 i = 0; i < 3; ++i) test::put_le32(holding.bytes, holding.files + 16 * i + 4, 0x100000);
  test::put_le32(holding.bytes, holding.files + 16 + 8, first + 16);
  make_file("DATA/HOLDS.PAK", holding.bytes);
  ASSERT_EQ(start("DATA/HOLDS.PAK", BUFFER, CAPACITY), 1u);
  const std::pair<u32, s64> listed[] = {{first, 16},
                                        {first + 8, 8},
                                        {first + 16, third - first - 16},
                                        {holding.contents[1], third - holding.contents[1]},
                                        {third, end - third},
                                        {end, 0}};
  for (auto [at, n] : listed) EXPECT_EQ(bytes_at(BUFFER + at), n) << std::hex << at;
  // Without the directory naming the second, its file entry still places it.
  put_u32(get_u32(BUFFER + 36) + 8 + 4, 0);
  EXPECT_EQ(bytes_at(BUFFER + first), 16);

  // The directory: no file list, three records whose data words place their resources, the first
  // claiming fewer bytes than lie before the next start (which it keeps), the others 1 MiB.
  PackDesc desc;
  desc.files_flag = 0;
  desc.dir = {{1, {0, 0x18, 0, 0}}, {2, {0, 0x100000, 0, 0}}, {3, {0, 0x100000, 0, 0}}};
  PackLayout pack = build_pack(desc);
  const u32 at = (u32(pack.bytes.size()) + 15) & ~15u;
  pack.bytes.resize(at + 0x60);
  const u32 data[3] = {at, at + 0x20, at + 0x50};
  for (u32 i = 0; i < 3; ++i) test::put_le32(pack.bytes, pack.records[i] + 8, BUFFER + data[i]);
  test::put_le32(pack.bytes, 16, u32(pack.bytes.size()));
  make_file("DATA/RECORDS.PAK", pack.bytes);
  ASSERT_EQ(start("DATA/RECORDS.PAK", BUFFER, CAPACITY), 1u);
  const std::pair<u32, s64> recorded[] = {
      {data[0], 0x18}, {data[1], 0x30}, {data[1] + 0x2f, 1}, {data[2], 0x10}};
  for (auto [a, n] : recorded) EXPECT_EQ(bytes_at(BUFFER + a), n) << std::hex << a;
}

// The header may place the pack's tables anywhere in its bytes, after its resources too: a
// resource in the pack's own bytes ends at the first table past its start (its directory, the
// records its entries name, its file list, a file name up to its NUL), whatever its entry claims,
// and a table's bytes are no resource: the claim of 1 MiB that passes over them gives none there.
// So in both kinds of pack.
TEST_F(DataPacks, APacksOwnTablesEndAResourceBeforeThemAndAreNone) {
  constexpr u32 MIB = 0x100000;
  auto bytes_at = [this](u32 address) {
    u32 n = 0xdead;
    return guest::pack_resource_bytes(ctx, PACK_POINTER, address, &n) ? s64(n) : -1;
  };
  // A pack that holds its files, its tables after them, the last file's entry claiming 1 MiB.
  test::HoldingPack holding = test::holding_pack({pattern(0x40, 1), pattern(0x30, 2)}, true);
  test::put_le32(holding.bytes, holding.files + 16 + 4, MIB);
  ASSERT_EQ(holding.dir, holding.contents[1] + 0x30) << "the directory right behind the file";
  make_file("DATA/HOLDS.PAK", holding.bytes);
  ASSERT_EQ(start("DATA/HOLDS.PAK", BUFFER, CAPACITY), 1u);
  const std::pair<u32, s64> held[] = {{holding.contents[0], 0x40},
                                      {holding.contents[1], 0x30},
                                      {holding.contents[1] + 0x2f, 1},
                                      {holding.dir, 0},
                                      {holding.dir + 15, 0},
                                      {holding.files, 0},
                                      {holding.files + 16 + 8, 0}};
  for (auto [at, n] : held) EXPECT_EQ(bytes_at(BUFFER + at), n) << std::hex << at;

  // A pack that loads its files with 0x40 bytes of its own before its directory, which a record
  // claiming 1 MiB names; the record, the file list and the name follow, then the padding of the
  // name's last word up to the file, which is no table.
  make_file("DATA/ONE.BIN", pattern(0x30, 3));
  PackDesc desc;
  desc.tables_at = 0x70;
  desc.dir = {{3, {0, MIB, BUFFER + 0x30, 0}}, {1, {}}};
  desc.files = {{16, "DATA/ONE.BIN"}};
  PackLayout pack = build_pack(desc);
  test::put_le32(pack.bytes, pack.dir + 8 + 4, pack.files);
  ASSERT_EQ(pack.records[0], pack.dir + 16);
  ASSERT_EQ(load("DATA/MAIN.PAK", pack, BUFFER, CAPACITY), 1u);
  const u32 name = pack.names[0], after_name = name + u32(std::string("DATA/ONE.BIN").size()) + 1;
  const u32 file = get_u32(BUFFER + pack.files + 8) - BUFFER;
  ASSERT_LT(after_name, file);
  const std::pair<u32, s64> own[] = {{0x30, 0x40},
                                     {0x6f, 1},
                                     {pack.dir, 0},
                                     {pack.records[0], 0},
                                     {pack.records[0] + 15, 0},
                                     {pack.files + 8, 0},
                                     {name, 0},
                                     {after_name - 1, 0},
                                     {after_name, file - after_name}};
  for (auto [at, n] : own) EXPECT_EQ(bytes_at(BUFFER + at), n) << std::hex << at;
}

// A pack's directory may name one resource by two records: an alias of 16 bytes at its start
// under another id, and its own record. Its bytes are the same whichever comes first in the
// directory (the largest claim at its address, bounded by what the load read as ever), in both
// kinds of pack: a loaded file, whose alias is a directory record naming the file's address, and
// a resource a pack holds, whose alias is another file entry placing it.
TEST_F(DataPacks, TwoRecordsOfOneResourceMeasureItWhateverTheirOrder) {
  auto bytes_at = [this](u32 address) {
    u32 n = 0xdead;
    return guest::pack_resource_bytes(ctx, PACK_POINTER, address, &n) ? s64(n) : -1;
  };
  constexpr u32 ALIAS_ID = 9, ALIAS_BYTES = 16;
  for (const bool alias_first : {true, false}) {
    SCOPED_TRACE(alias_first ? "the alias first" : "the resource's own record first");
    make_file("DATA/ONE.BIN", pattern(0x40, 3));
    PackDesc desc;
    const PackDirEntry alias{ALIAS_ID, {0, ALIAS_BYTES, 0, 0}}, own{1, {}};
    desc.dir = alias_first ? std::vector{alias, own} : std::vector{own, alias};
    desc.files = {{16, "DATA/ONE.BIN"}};
    PackLayout pack = build_pack(desc);
    const u32 at = BUFFER + ((u32(pack.bytes.size()) + 15) & ~15u);
    const u32 own_entry = alias_first ? 1 : 0;
    test::put_le32(pack.bytes, pack.dir + 8 * own_entry + 4, pack.files);
    test::put_le32(pack.bytes, pack.records[1 - own_entry] + 8, at);
    ASSERT_EQ(load("DATA/MAIN.PAK", pack, BUFFER, CAPACITY), 1u);
    ASSERT_EQ(get_u32(BUFFER + pack.files + 8), at) << "the file where the alias names it";
    EXPECT_EQ(bytes_at(at), 0x40);
    EXPECT_EQ(bytes_at(at + 8), 0x38);

    // The pack holds its resources, the alias a third file entry placing the first's start, its
    // directory entry first or last.
    test::HoldingPack holding = test::holding_pack({pattern(0x40, 1), pattern(0x20, 2), {}});
    test::put_le32(holding.bytes, holding.files + 16 * 2 + 4, ALIAS_BYTES);
    test::put_le32(holding.bytes, holding.files + 16 * 2 + 8, holding.contents[0]);
    test::put_le32(holding.bytes, holding.dir + 8 * 2, ALIAS_ID);
    if (alias_first)  // the directory's entries 0 and 2 swapped, ids and records
      std::swap_ranges(holding.bytes.begin() + holding.dir, holding.bytes.begin() + holding.dir + 8,
                       holding.bytes.begin() + holding.dir + 16);
    make_file("DATA/HOLDS.PAK", holding.bytes);
    ASSERT_EQ(start("DATA/HOLDS.PAK", BUFFER, CAPACITY), 1u);
    EXPECT_EQ(bytes_at(BUFFER + holding.contents[0]), 0x40);
    EXPECT_EQ(bytes_at(BUFFER + holding.contents[0] + 8), 0x38);
    EXPECT_EQ(bytes_at(BUFFER + holding.contents[1]), 0x20);
  }
}

// A pack is measured by its own records, whatever pack lay at its address before: two packs of
// the same header words (their counts, their tables' places, their size), each holding four
// resources whose records claim their bytes differently (one past what was read, one starting
// inside another resource, one of no bytes), loaded one after the other into one buffer; then,
// after that memory went back to the heap, the first pack's bytes there again; and after every
// note and mark went, the second's.
TEST_F(DataPacks, APackIsMeasuredByItsOwnRecordsWhateverLayThereBefore) {
  constexpr u32 MIB = 0x100000;
  auto bytes_at = [this](u32 address) {
    u32 n = 0xdead;
    return guest::pack_resource_bytes(ctx, PACK_POINTER, address, &n) ? s64(n) : -1;
  };
  test::HoldingPack first =
      test::holding_pack({pattern(0x40, 1), pattern(0x20, 2), pattern(0x30, 3), pattern(0x10, 4)});
  test::HoldingPack second = first;
  const std::vector<u32> c = first.contents;
  const u32 end = u32(first.bytes.size());
  ASSERT_EQ(end, c[3] + 0x10);
  // Each file entry is its resource's record: its size word, then its address word.
  const std::pair<u32, u32> first_records[] = {
      {0x40, c[0]}, {MIB, c[1]}, {0x30, c[1] + 0x10}, {0, c[3]}};
  const std::pair<u32, u32> second_records[] = {
      {0x10, c[0]}, {0x20, c[1]}, {MIB, c[2]}, {0x10, c[3]}};
  for (u32 i = 0; i < 4; ++i) {
    test::put_le32(first.bytes, first.files + 16 * i + 4, first_records[i].first);
    test::put_le32(first.bytes, first.files + 16 * i + 8, first_records[i].second);
    test::put_le32(second.bytes, second.files + 16 * i + 4, second_records[i].first);
    test::put_le32(second.bytes, second.files + 16 * i + 8, second_records[i].second);
  }
  ASSERT_EQ(std::vector<u8>(first.bytes.begin(), first.bytes.begin() + 44),
            std::vector<u8>(second.bytes.begin(), second.bytes.begin() + 44));
  struct Case {
    u32 at;
    s64 first, second;  // the bytes in each pack; -1: none
  };
  const Case cases[] = {
      {c[0], 0x40, 0x10},
      {c[0] + 0x3f, 1, 1},
      {c[1], 0x10, 0x20},         // the first's claim of 1 MiB, up to the start inside it
      {c[1] + 0x10, 0x30, 0x10},  // the first's: the resource starting there, to its claim
      {c[2], 0x20, 0x30},
      {c[3], 0, 0x10},            // the first's record of no bytes
      {c[3] + 8, 8, 8},
      {end, 0, 0},                // past the pack: a claim of 1 MiB over bytes no load read
      {c[2] + MIB - 1, -1, 0},
      {first.dir, -1, -1},
      {8, -1, -1},
  };
  auto expect = [&](const char* what, s64 Case::*in) {
    SCOPED_TRACE(what);
    for (const Case& k : cases) EXPECT_EQ(bytes_at(BUFFER + k.at), k.*in) << std::hex << k.at;
  };
  make_file("DATA/FIRST.PAK", first.bytes);
  make_file("DATA/SECOND.PAK", second.bytes);
  ASSERT_EQ(start("DATA/FIRST.PAK", BUFFER, CAPACITY), 1u);
  expect("the first pack loaded", &Case::first);
  const std::vector<u8> first_loaded = get_bytes(BUFFER, end);
  ASSERT_EQ(start("DATA/SECOND.PAK", BUFFER, CAPACITY), 1u);
  expect("the second pack loaded where the first lay", &Case::second);
  const std::vector<u8> second_loaded = get_bytes(BUFFER, end);
  guest::res_bytes_release(BUFFER, BUFFER + CAPACITY);
  put_bytes(BUFFER, first_loaded);
  expect("the memory gone back, the first pack's bytes there again", &Case::first);
  guest::res_bytes_reset();
  put_bytes(BUFFER, second_loaded);
  expect("every note gone, the second pack's bytes there again", &Case::second);
}

TEST_F(DataPacks, TooLittleRoomForTheGapOpensNothing) {
  make_file("ONE.BIN", pattern(10));
  PackDesc desc;
  desc.files = {{16, "ONE.BIN"}};
  desc.used = 0x108;
  const PackLayout pack = build_pack(desc);
  constexpr u32 BUF = 0xfff00;
  EXPECT_EQ(load("MAIN.PAK", pack, BUF, 0x108 + 4), 0u);
  EXPECT_EQ(get_u32(PACK_POINTER), 0u);
  EXPECT_EQ(log_lines(),
            (Lines{"load MAIN.PAK", "no room 0.0078125 0.0039062", "MAIN.PAK files failed"}));
  EXPECT_EQ(get_u16(SERIAL), 1u) << "only the pack's own transfer";
  EXPECT_FALSE(progress_shown());
  EXPECT_EQ(get_u32(BUF + pack.files + 8), 0u);
}

TEST_F(DataPacks, AMissingListedFileDoesNotStopTheOthers) {
  make_file("TWO.BIN", pattern(40));
  PackDesc desc;
  desc.files = {{4, "ONE.BIN"}, {4, "TWO.BIN"}};
  const PackLayout pack = build_pack(desc);
  EXPECT_EQ(load("MAIN.PAK", pack, BUFFER, CAPACITY), 0u);
  EXPECT_EQ(get_u32(PACK_POINTER), 0u);
  const u32 e = BUFFER + pack.files, used = u32(pack.bytes.size());
  EXPECT_EQ(get_u32(e + 4), 0u);
  EXPECT_EQ(get_u32(e + 8), 0u) << "the missing file keeps its address";
  EXPECT_EQ(get_u32(e + 16 + 8), BUFFER + used);
  EXPECT_EQ(get_u32(e + 16 + 4), 40u);
  EXPECT_EQ(get_bytes(BUFFER + used, 40), pattern(40));
  EXPECT_EQ(get_f32(system_test::LOG_PROGRESS), 1.0f);
  EXPECT_EQ(log_lines(), (Lines{"load MAIN.PAK", "file ONE.BIN missing", "some files missing",
                                "MAIN.PAK files failed"}));
}

// Listed names reach the disc only through the file service, which keeps them in the data root.
TEST_F(DataPacks, ListedNamesStayInTheDataRoot) {
  std::ofstream(root.parent_path() / "SECRET.BIN") << "secret";
  PackDesc desc;
  desc.files = {{4, "..\\SECRET.BIN"}, {4, "/../SECRET.BIN"}, {4, "C:\\SECRET.BIN"}};
  const PackLayout pack = build_pack(desc);
  EXPECT_EQ(load("MAIN.PAK", pack, BUFFER, CAPACITY), 0u);
  EXPECT_EQ(log_lines(),
            (Lines{"load MAIN.PAK", "file ..\\SECRET.BIN missing", "file /../SECRET.BIN missing",
                   "file C:\\SECRET.BIN missing", "some files missing", "MAIN.PAK files failed"}));
  EXPECT_EQ(get_u32(BUFFER + u32(pack.bytes.size())), 0u) << "nothing loaded";
}

TEST_F(DataPacks, FailedTransfersAndHeadersEndTheLoad) {
  PackDesc good;
  PackDesc bad_version = good;
  bad_version.version = 2;
  struct Case {
    const char* what;
    std::vector<u8> bytes;  // empty: no file
    u32 optional, forced, status;
    Lines lines;
  };
  std::vector<u8> magic_a = build_pack(good).bytes, magic_b = magic_a;
  magic_a[0] ^= 1;
  magic_b[7] ^= 1;
  const Case cases[] = {
      {"missing", {}, 0, 0, 3, {"load P.PAK", "P.PAK missing"}},
      {"optional missing", {}, 1, 0, 3, {"load P.PAK", "optional P.PAK missing"}},
      {"magic a", magic_a, 0, 0, 7, {"load P.PAK", "magic a"}},
      {"magic b", magic_b, 0, 0, 7, {"load P.PAK", "magic b"}},
      {"version", build_pack(bad_version).bytes, 0, 0, 7, {"load P.PAK", "version want 1 got 2"}},
      {"ended", build_pack(good).bytes, 0, 2, 2, {"load P.PAK"}},
      {"too small", build_pack(good).bytes, 0, 4, 4, {"load P.PAK", "P.PAK too small 0"}},
      {"other", build_pack(good).bytes, 0, 8, 8, {"load P.PAK", "P.PAK failed 8"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::filesystem::remove(root / "P.PAK");
    if (!k.bytes.empty()) make_file("P.PAK", k.bytes);
    forced_status = k.forced;
    put_u32(BUFFER + 36, 0x5a5a5a5a);
    EXPECT_EQ(start("P.PAK", BUFFER, CAPACITY, k.optional), 0u);
    EXPECT_EQ(get_u32(PACK_POINTER), 0u);
    EXPECT_EQ(get_u32(STATUS), k.status);
    EXPECT_EQ(log_lines(), k.lines);
    if (k.status == 7) {
      EXPECT_EQ(get_u32(BUFFER + 36), 0u) << "not relocated";
    }
  }
}

// A pack whose offsets or counts leave the bytes the file service loaded is refused before
// relocation.
TEST_F(DataPacks, BadLayoutsAreRefusedUnrelocated) {
  PackDesc desc;
  desc.dir = {{1, {1, 2, 3, 4}}, {2, {5, 6, 7, 8}}};
  desc.files = {{4, "A.BIN"}};
  desc.files_flag = 0;
  const PackLayout pack = build_pack(desc);
  const u32 size = u32(pack.bytes.size());
  auto with = [&](std::initializer_list<std::pair<u32, u32>> words) {
    std::vector<u8> b = pack.bytes;
    for (auto [at, v] : words)
      for (int k = 0; k < 4; ++k) b[at + k] = u8(v >> (8 * k));
    return b;
  };
  // "A.BIN" without its NUL: the name runs to the end of the loaded bytes.
  std::vector<u8> unterminated = pack.bytes;
  unterminated.resize(pack.names[0] + 5);
  struct Case {
    const char* what;
    std::vector<u8> bytes;
    u32 capacity;
  };
  const Case cases[] = {
      {"directory beyond the file", with({{36, size}}), CAPACITY},
      {"directory count beyond the file", with({{28, 1000}}), CAPACITY},
      {"record beyond the file", with({{pack.dir + 12, size - 8}}), CAPACITY},
      {"unaligned directory", with({{36, pack.dir + 2}}), CAPACITY},
      {"directory in the header", with({{36, 8}}), CAPACITY},
      {"file list beyond the file", with({{40, size - 4}}), CAPACITY},
      {"file count beyond the file", with({{32, 0x10000000}}), CAPACITY},
      {"name beyond the file", with({{pack.files + 12, size}}), CAPACITY},
      {"unterminated name", unterminated, CAPACITY},
      {"directory overlaps the file list", with({{36, pack.files}, {28, 1}}), CAPACITY},
      {"free area inside the pack", with({{16, size - 4}}), CAPACITY},
      {"free area beyond the buffer", with({{16, CAPACITY + 4}}), CAPACITY},
      {"pack cut by the buffer", pack.bytes, size - 4},
      {"header cut", std::vector<u8>(pack.bytes.begin(), pack.bytes.begin() + 40), CAPACITY},
      {"directory count without a directory", with({{36, 0}}), CAPACITY},
      {"file count without a file list", with({{40, 0}}), CAPACITY},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    make_file("BAD.PAK", k.bytes);
    put_u32(BUFFER + 36, 0);
    EXPECT_EQ(start("BAD.PAK", BUFFER, k.capacity), 0u);
    EXPECT_NE(diag.find("[pack] pack at"), std::string::npos) << diag;
    EXPECT_EQ(get_u32(PACK_POINTER), 0u);
    const u32 dir_word =
        u32(k.bytes[36]) | u32(k.bytes[37]) << 8 | u32(k.bytes[38]) << 16 | u32(k.bytes[39]) << 24;
    EXPECT_EQ(get_u32(BUFFER + 36), dir_word) << "not relocated";
    EXPECT_EQ(log_lines(), (Lines{"load BAD.PAK"}));
  }
  // the unchanged pack loads
  make_file("GOOD.PAK", pack.bytes);
  EXPECT_EQ(start("GOOD.PAK", BUFFER, CAPACITY), 1u);
}

TEST_F(DataPacks, SmallOperations) {
  put_u8(guest::PACK_DISPLAY_MODE, 0);
  EXPECT_EQ(call<u32>(SELECT_RECORD), 0x383500u);
  put_u8(guest::PACK_DISPLAY_MODE, 1);
  EXPECT_EQ(call<u32>(SELECT_RECORD), 0x3834f8u);
  put_u32(BUFFER + 24, 0);
  EXPECT_EQ(call<u32>(HAS_FILES, BUFFER), 0u);
  put_u32(BUFFER + 24, 0x100);
  EXPECT_EQ(call<u32>(HAS_FILES, BUFFER), 1u);
  EXPECT_EQ(call<u32>(HAS_FILES_2, BUFFER), 1u);
  put_words(BUFFER, {MAGIC_A, MAGIC_B, 1});
  EXPECT_EQ(call<u32>(CHECK_MAGIC0, BUFFER), 1u);
  EXPECT_EQ(call<u32>(CHECK_MAGIC4, BUFFER), 1u);
  EXPECT_EQ(call<u32>(CHECK_VERSION, BUFFER), 1u);
  put_words(BUFFER, {MAGIC_B, MAGIC_A, 0});
  EXPECT_EQ(call<u32>(CHECK_MAGIC0, BUFFER), 0u);
  EXPECT_EQ(call<u32>(CHECK_MAGIC4, BUFFER), 0u);
  EXPECT_EQ(call<u32>(CHECK_VERSION, BUFFER), 0u);
  // the routine-library hook checks, then relocates: a library of one definition without tracks
  constexpr u32 RESOURCE = 0x202000, LIBRARY = 0x203000;
  put_string(0x3828b0, "RLIB");
  put_string(0x3828c0, "bad tag\n");
  put_string(0x3828f0, "bad version\n");
  put_u32(RESOURCE + 20, LIBRARY);
  put_string(LIBRARY, "RLIB");
  put_words(LIBRARY + 4, {2, 0, 1, 0x40});
  EXPECT_EQ(call<u32>(LIBRARY_HOOK, RESOURCE), 1u);
  EXPECT_EQ(get_u32(LIBRARY + 16), LIBRARY + 0x40) << "relocated";
  put_u32(LIBRARY + 4, 3);
  guest::log_clear(ctx);
  EXPECT_EQ(call<u32>(LIBRARY_HOOK, RESOURCE), 0u);
  EXPECT_EQ(get_u32(LIBRARY + 16), LIBRARY + 0x40) << "not relocated again";
  EXPECT_EQ(log_lines(), (Lines{"bad version"}));
}

// A routine library its pack read: a library whose definitions, track tables or parameter
// blocks lie past the file's end, at offset 0 (where guest RAM starts) or where relocation
// would write a word twice is left out: nothing of it or around it is relocated, the resource
// keeps no library and the load goes on; the same library holding what it claims is relocated as
// before.
TEST_F(DataPacks, TheLibraryHookRelocatesOnlyInsideTheLibrary) {
  constexpr u32 RESOURCE = 0x202000, PACK = 0x203000, HANDLE = 0x203100, LIB = 0x204000;
  constexpr u32 DEF = 0x20, TRACKS = DEF + 112, PARAMS = TRACKS + 36, END = PARAMS + 16;
  put_string(0x3828b0, "RLIB");
  // One definition of one track, whose action (type 0x2001) and idle command (0x1003) take
  // parameter blocks; the words below the library's end, and 0x100 bytes behind it, marked.
  const auto plant = [&] {
    for (u32 a = 0; a < 0x400; a += 4) put_u32(a, 0), put_u32(LIB + a, 0xa5a5a5a5);
    put_string(LIB, "RLIB");
    put_words(LIB + 4, {2, 0, 1, DEF});
    for (u32 a = DEF; a < END; a += 4) put_u32(LIB + a, 0);
    put_words(LIB + DEF + 68, {1, TRACKS, 0x1003, 0, PARAMS + 4});
    put_words(LIB + TRACKS + 24, {0x2001, 0, PARAMS});
    put_u32(RESOURCE + 20, LIB);
  };
  struct Case {
    const char* what;
    std::function<void()> damage;
    u32 file;  // the bytes the pack read
    const char* refusal;
  };
  const Case cases[] = {
      {"the whole library", [] {}, END, nullptr},
      {"a second definition behind the file", [&] { put_u32(LIB + 12, 2); }, END,
       "definitions past its bytes"},
      {"a track table behind the file", [&] { put_u32(LIB + DEF + 72, END); }, END,
       "track table past its bytes"},
      {"a parameter block behind the file", [&] { put_u32(LIB + TRACKS + 32, END); }, END,
       "parameter block outside it"},
      {"definitions at offset 0", [&] { put_u32(LIB + 16, 0); }, END,
       "definitions past its bytes"},
      {"a track table at offset 0", [&] { put_u32(LIB + DEF + 72, 0); }, END,
       "track table past its bytes"},
      {"a parameter word relocated twice", [&] { put_u32(LIB + DEF + 72, DEF + 76 - 24); }, END,
       "a word relocated twice or read as a count"},
      {"a file shorter than its header", [] {}, 16, "header past its bytes"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    plant();
    k.damage();
    guest::res_bytes_forget(3);
    test::note_pack_file(ctx, PACK, HANDLE, LIB, k.file);
    std::vector<u32> before;
    for (u32 a = 0; a < END + 0x100; a += 4) before.push_back(get_u32(LIB + a));
    testing::internal::CaptureStderr();
    const u32 result = call<u32>(LIBRARY_HOOK, RESOURCE);
    const std::string diag = testing::internal::GetCapturedStderr();
    for (u32 a = 0; a < 0x400; a += 4) EXPECT_EQ(get_u32(a), 0u) << "low RAM at " << a;
    if (k.refusal == nullptr) {
      EXPECT_EQ(result, 1u);
      EXPECT_EQ(diag, "");
      EXPECT_EQ(get_u32(LIB + 16), LIB + DEF);
      EXPECT_EQ(get_u32(LIB + DEF + 72), LIB + TRACKS);
      EXPECT_EQ(get_u32(LIB + TRACKS + 32), LIB + PARAMS);
      EXPECT_EQ(get_u32(LIB + DEF + 84), LIB + PARAMS + 4);
      continue;
    }
    EXPECT_EQ(result, 1u);
    EXPECT_EQ(get_u32(RESOURCE + 20), 0u) << "the resource keeps no library";
    EXPECT_NE(diag.find(std::string("routine library at 0x00204000 refused: ") + k.refusal),
              std::string::npos)
        << diag;
    for (u32 i = 0; i < before.size(); ++i) EXPECT_EQ(get_u32(LIB + 4 * i), before[i]) << 4 * i;
  }
}

}  // namespace data_pack_test
