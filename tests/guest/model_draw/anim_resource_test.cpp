#include <cstdio>

#include "guest/model_draw/model_draw.h"
#include "runtime/host/diag.h"
#include "tests/guest/model_draw/model_fixture.h"

namespace model_test {
namespace anim_resource_test {

constexpr u32 TRACK_KEYS = 0x207df0, CHECK_MAGIC = 0x207e20, RELOCATE = 0x207e80;
constexpr u32 ENTRY_RELOCATE = 0x207fa0, ENTRY_WORD8 = 0x208000, SECTION_COUNT = 0x208030;
constexpr u32 BONE_RECORDS = 0x2080d0, BONE_PARENTS = 0x2080f0, HAS_ENTRY = 0x208110;
constexpr u32 ENTRY = 0x208150, INDEX_BLOCK = 0x208200, LIST = 0x208220, RECORDS172 = 0x2082f0;
constexpr u32 LIST84_COUNT = 0x208330, LIST84_ENTRY = 0x208360, BLOCK28 = 0x2083e0;
constexpr u32 BLOCK56 = 0x208420, CHANNEL_COUNT = 0x208460, CHANNEL_MASK = 0x208490;
constexpr u32 WORD72 = 0x2084e0, MASK_RECORD = 0x208510, BLOCK80 = 0x208570;
constexpr u32 BLOCK80_COUNT = 0x2085b0, S16_AT88 = 0x208620;

using AnimResource = ModelTest;

Entry entry_of_length(u32 length) {
  Entry e;
  e.length = length;
  return e;
}

// Base entries 0 and 2 present, 1 and 3 absent; two override sets of two slots.
Desc override_desc() {
  Desc s;
  s.entries = {entry_of_length(10), std::nullopt, entry_of_length(12), std::nullopt};
  s.slots = 2;
  s.slot_of = {-1, 0, 1, 1};
  s.overrides = {{entry_of_length(110), std::nullopt}, {std::nullopt, entry_of_length(221)}};
  return s;
}

TEST_F(AnimResource, EntryLookupFallsBackToTheBaseEntryAndToEntryZero) {
  const Built b = plant(override_desc());
  const u32 e0 = b.entries[0], e2 = b.entries[2], o10 = b.overrides[0][0], o21 = b.overrides[1][1];
  struct Case {
    u32 index, set, expected;
    const char* why;
  } cases[] = {
      {0, 0, e0, "base entry"},
      {0, 1, e0, "entry without an override slot"},
      {1, 0, e0, "absent entry falls back to entry 0"},
      {1, 1, o10, "an override is used even when the base word is 0"},
      {1, 2, e0, "override slot holding 0, base absent: entry 0"},
      {2, 1, e2, "override slot holding 0 gives the base entry"},
      {2, 2, o21, "override"},
      {2, 3, e2, "set at or above S gives the base entry"},
      {2, 0xffff, e2, "set far above S"},
      {3, 2, o21, "override of an absent base entry"},
      {4, 0, 0, "index at N"},
      {0xffffffff, 0, 0, "index compared unsigned"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(call<u32>(ENTRY, RES, k.index, k.set), k.expected) << k.why;
    const s32 length = k.expected == 0 ? -1 : s32(get_u32(k.expected + 8));
    EXPECT_EQ(call<s32>(ENTRY_WORD8, RES, k.index, k.set), length) << k.why;
  }
  // has_entry reports the base word only
  EXPECT_EQ(call<u32>(HAS_ENTRY, RES, 0), 1u);
  EXPECT_EQ(call<u32>(HAS_ENTRY, RES, 1), 0u);
  EXPECT_EQ(call<u32>(HAS_ENTRY, RES, 4), 0u);
  // with entry 0 absent too, an absent entry resolves to nothing
  Desc none;
  none.entries = {std::nullopt, std::nullopt};
  plant(none);
  EXPECT_EQ(call<u32>(ENTRY, RES, 1, 0), 0u);
  EXPECT_EQ(call<s32>(ENTRY_WORD8, RES, 1, 0), -1);
  // a model without its resource (0) has no entry, nothing of a count read at address 0
  EXPECT_EQ(call<u32>(ENTRY, 0u, 0, 0), 0u);
  EXPECT_EQ(call<s32>(ENTRY_WORD8, 0u, 0, 0), -1);
  EXPECT_EQ(call<u32>(HAS_ENTRY, 0u, 0), 0u);
}

TEST_F(AnimResource, SkeletonAndIndexBlockAccessors) {
  const Built b = plant(sample_desc());
  EXPECT_EQ(call<u32>(TRACK_KEYS, 0x1000), 0x1008u);
  EXPECT_EQ(call<u32>(CHECK_MAGIC, RES), 1u);
  EXPECT_EQ(call<u32>(SECTION_COUNT, RES), 4u);
  EXPECT_EQ(call<u32>(BONE_RECORDS, RES), b.bone_records);
  EXPECT_EQ(call<u32>(BONE_PARENTS, RES), b.parents);
  EXPECT_EQ(call<u32>(INDEX_BLOCK, RES), b.index);
  EXPECT_EQ(call<u32>(CHANNEL_COUNT, RES), 2u);
  EXPECT_EQ(call<u32>(CHANNEL_MASK, RES, 1), b.masks + 16);
  EXPECT_EQ(call<u32>(WORD72, RES), 0x1234u);
  EXPECT_EQ(call<u32>(MASK_RECORD, RES, 1), b.mask_records + 20);
  EXPECT_EQ(call<u32>(BLOCK80, RES), b.counters);
  EXPECT_EQ(call<s32>(BLOCK80_COUNT, b.counters), 3);
  EXPECT_EQ(call<s32>(S16_AT88, RES, 0), 5);
  EXPECT_EQ(call<s32>(S16_AT88, RES, 1), -2);
  EXPECT_NE(call<u32>(BLOCK28, RES), 0u);
  EXPECT_NE(call<u32>(BLOCK56, RES), 0u);
  EXPECT_EQ(call<u32>(LIST84_COUNT, RES), 1u);
  EXPECT_EQ(call<u32>(LIST84_ENTRY, RES, 0), b.attachments + 8);
  EXPECT_EQ(call<u32>(LIST84_ENTRY, RES, 1), 0u);   // j equal to the count
  EXPECT_EQ(call<u32>(LIST84_ENTRY, RES, -1), 0u);  // negative
  EXPECT_EQ(call<u32>(RECORDS172, RES, SCRATCH), b.sockets);
  EXPECT_EQ(get_u16(SCRATCH), 2u);

  // numbered lists: present, absent (count 0) and beyond the table (count unchanged)
  put_u32(SCRATCH, 77);
  const u32 items = call<u32>(LIST, RES, 6, SCRATCH);
  EXPECT_EQ(get_u32(SCRATCH), 2u);
  EXPECT_EQ(get_u32(items), 1u);
  EXPECT_EQ(get_u32(items + 4), 2u);
  put_u32(SCRATCH, 77);
  EXPECT_EQ(call<u32>(LIST, RES, 7, SCRATCH), 0u);
  EXPECT_EQ(get_u32(SCRATCH), 0u);
  put_u32(SCRATCH, 77);
  EXPECT_EQ(call<u32>(LIST, RES, 9, SCRATCH), 0u);
  EXPECT_EQ(get_u32(SCRATCH), 77u);
}

TEST_F(AnimResource, AbsentBlocksAndCounts) {
  Desc s = sample_desc();
  s.block28 = s.block56 = false;
  s.counters.reset();
  s.attachments.clear();
  s.mask_records.clear();
  s.socket_count_word = 0x10000;  // only the low 16 bits count
  const Built b = plant(s);
  put_u32(b.index + 24, 0x40);
  for (u32 f : {BLOCK28, BLOCK56, BLOCK80, LIST84_COUNT}) EXPECT_EQ(call<u32>(f, RES), 0u) << f;
  EXPECT_EQ(call<u32>(LIST84_ENTRY, RES, 0), 0u);
  EXPECT_EQ(call<u32>(MASK_RECORD, RES, 0), 0u);
  EXPECT_EQ(call<u32>(RECORDS172, RES, SCRATCH), 0u);
  EXPECT_EQ(get_u16(SCRATCH), 0u);
  // a counter block whose word is 0 counts 0; a negative byte is a negative count
  put_u32(SCRATCH, 0);
  EXPECT_EQ(call<s32>(BLOCK80_COUNT, SCRATCH), 0);
  put_words(SCRATCH, {8, 0, 0xfe});
  EXPECT_EQ(call<s32>(BLOCK80_COUNT, SCRATCH), -2);
  // indices from callers are bounded by memory, not by a count the resource does not have
  put_u32(b.index + 76, 0x100);
  EXPECT_EQ(call<u32>(MASK_RECORD, RES, 2), b.index + 0x100 + 40);
  EXPECT_EQ(call<u32>(MASK_RECORD, RES, 0x1000000), 0u);
  // (indices whose record would lie among the hardware registers at 0x10000000)
  EXPECT_EQ(call<u32>(CHANNEL_MASK, RES, 0x1000000), 0u);
  EXPECT_EQ(call<s32>(S16_AT88, RES, 0x8000000), 0);
  EXPECT_EQ(io_accesses(), 0u);
  // a model without its resource (0) has none of them, nothing read from address 0 up
  for (u32 entry : {INDEX_BLOCK, LIST84_COUNT, LIST84_ENTRY, BLOCK28, BLOCK56, CHANNEL_COUNT,
                    CHANNEL_MASK, WORD72, MASK_RECORD, BLOCK80, SECTION_COUNT, BONE_RECORDS,
                    BONE_PARENTS})
    EXPECT_EQ(call<u32>(entry, 0u, 0u), 0u) << std::hex << entry;
  put_u16(SCRATCH, 0x7777);
  EXPECT_EQ(call<u32>(RECORDS172, 0u, SCRATCH), 0u);
  EXPECT_EQ(get_u16(SCRATCH), 0u);
  EXPECT_EQ(call<u32>(LIST, 0u, 0u, SCRATCH), 0u);
  EXPECT_EQ(call<s32>(S16_AT88, 0u, 1u), 0);
}

TEST_F(AnimResource, RelocationFillsEveryReachableEntryAndRepeatsExactly) {
  Desc s = override_desc();
  s.entries[3] = entry_of_length(13);
  s.slot_of = {-1, 0, 1, -1};
  s.entries[1].reset();
  s.overrides[0][0] = entry_of_length(110);  // override of base entry 1, whose word is 0
  for (auto& e : s.entries)
    if (e) e->data_ptr = 0xdead0000;
  for (auto& set : s.overrides)
    for (auto& e : set)
      if (e) e->data_ptr = 0xdead0000;
  const Built b = plant(s);
  put_u32(b.overrides[0][0] + 96, b.data[2]);  // a sound block elsewhere in the resource
  call<u32>(RELOCATE, RES, 0);
  for (u32 i : {0u, 2u, 3u}) EXPECT_EQ(get_u32(b.entries[i] + 96), b.data[i]) << i;
  EXPECT_EQ(get_u32(b.overrides[1][1] + 96), b.overrides[1][1] + get_u32(b.overrides[1][1] + 28));
  EXPECT_EQ(get_u32(b.overrides[0][0] + 96), b.data[2]);  // not visited
  std::vector<u8> first(b.bytes.size());
  mem_read_block(RES, first.data(), first.size());
  call<u32>(RELOCATE, RES, 0);
  std::vector<u8> second(b.bytes.size());
  mem_read_block(RES, second.data(), second.size());
  EXPECT_EQ(first, second);
  // an entry the walk does not reach, whose pointer leads nowhere sound, is left without data
  put_u32(b.overrides[0][0] + 96, 0xdead0000);
  const std::string err = stderr_of([&] { call<u32>(RELOCATE, RES, 0); });
  EXPECT_EQ(get_u32(b.overrides[0][0] + 96), 0u);
  EXPECT_NE(err.find("malformed data at dead0000"), std::string::npos);
  EXPECT_EQ(io_accesses(), 0u);
}

TEST_F(AnimResource, ExternalRelocationTakesTheDataFromTheLookupTable) {
  // A keyed table (holder Q -> image: count, record pointers sorted by key pair); record F holds
  // items of 16 bytes, the first of whose kind the lookup asks for; its value V is an object whose
  // word +20 is the data block.
  constexpr u32 Q = 0x5f2000, IMAGE = 0x5f2100, F = 0x5f2200, V = 0x5f2300;
  Desc s;
  s.entries = {entry_of_length(1), entry_of_length(2)};
  const Built b = plant(s);
  put_words(b.entries[0] + 100, {11, 12});
  put_words(b.entries[1] + 100, {21, 22});  // not in the table
  put_u32(Q, IMAGE);
  put_words(IMAGE + 8, {1, F});
  put_words(F, {11, 12, 2, 0x4444, 0, 0, V, 0x5555, 0, 0, 0});
  test::plant_holder(V, guest::res_type_class(0x4444), b.data[1]);  // a sound data block elsewhere
  const std::string err = stderr_of([&] { call<u32>(RELOCATE, RES, Q); });
  EXPECT_EQ(get_u32(b.entries[0] + 96), b.data[1]);
  EXPECT_EQ(get_u32(b.entries[1] + 96), 0u);  // missing pair: no data
  EXPECT_NE(err.find("not in the table"), std::string::npos);
  // a data block from the table that is not sound is not taken either
  put_u32(V + 20, RAM_SIZE - 8);
  call<u32>(ENTRY_RELOCATE, b.entries[0], Q);
  EXPECT_EQ(get_u32(b.entries[0] + 96), 0u);
  // nor is the data of a value that is no object the directory made (a word its image kept)
  put_u32(V + 20, b.data[1]);
  guest::res_object_forget(V);
  const std::string said = stderr_of([&] { call<u32>(ENTRY_RELOCATE, b.entries[0], Q); });
  EXPECT_EQ(get_u32(b.entries[0] + 96), 0u);
  EXPECT_EQ(said, "[model] animation entry's data refused: 005f2300 is no resource object the "
                  "directory made\n");
  EXPECT_EQ(io_accesses(), 0u);
}

// Untrusted data: each malformation fails the load check, relocation leaves the block as it
// was, and a resource that ends where RAM ends is read no further.
TEST_F(AnimResource, MalformedResourcesFailTheLoad) {
  struct Case {
    const char* name;
    std::function<void(Desc&)> desc;
    std::function<void(const Built&)> poke;
  } cases[] = {
      {"sound", nullptr, nullptr},
      {"magic", nullptr, [](const Built& b) { mem_store8(b.base + 3, 'Z'); }},
      {"version", nullptr, [](const Built& b) { mem_store16(b.base + 4, 6); }},
      {"entry table past the end", nullptr,
       [](const Built& b) { mem_store32(b.base + 20, u32(b.bytes.size()) - 4); }},
      {"entry past the end", nullptr,
       [](const Built& b) { mem_store32(b.entry_table, u32(b.bytes.size()) - 64); }},
      {"entry offset wraps", nullptr,
       [](const Built& b) { mem_store32(b.entry_table, 0u - b.base); }},
      {"override slot beyond the set",
       [](Desc& s) {
         s.slots = 1, s.overrides = {{entry_of_length(3)}}, s.slot_of = {1, -1};
       },
       nullptr},
      {"129 bones", [](Desc& s) { s.bones = 129; }, nullptr},
      {"parent after its child",
       [](Desc& s) {
         s.parents = {0, 3, 2, 1};
       },
       nullptr},
      {"list-8 bone outside the skeleton", [](Desc& s) { s.lists[8] = {4}; }, nullptr},
      {"foot bone outside the skeleton", [](Desc& s) { s.lists[2] = {7}; }, nullptr},
      {"socket on no bone", [](Desc& s) { s.sockets = {4}; }, nullptr},
      {"too many channels",
       [](Desc& s) { s.channels = std::vector<Set>(guest::ANIM_MAX_CHANNELS + 1, bones_set({0})); },
       nullptr},
      {"channels without masks", nullptr, [](const Built& b) { mem_store32(b.index + 68, 0); }},
      {"list longer than the block", nullptr,
       [](const Built& b) {
         const u32 table = b.index + mem_load32(b.index + 12);
         mem_store32(table + mem_load32(table + 4 * 6), 0x40000000);
       }},
      {"timed record past the end", nullptr,
       [](const Built& b) {
         const u32 table = b.entries[0] + mem_load32(b.entries[0] + 36);
         mem_store32(table, u32(RAM_SIZE) - table);
       }},
      {"event data past the end", nullptr,
       [](const Built& b) { mem_store32(b.entries[0] + 44, 0x1000000); }},
      {"attachment past the end", nullptr,
       [](const Built& b) { mem_store32(b.attachments + 4, 0x1000000); }},
      {"relocation would write into the entry's own timed table", nullptr,
       [](const Built& b) {
         mem_store32(b.entries[0] + 32, 1);
         mem_store32(b.entries[0] + 36, 96);  // the table is the data word itself
         mem_store32(b.entries[0] + 96, 0);
       }},
      {"relocation would write into another entry", nullptr,
       [](const Built& b) { mem_store32(b.entry_table + 4, b.entries[0] + 64 - b.base); }},
      {"counter byte past the end", nullptr,
       [](const Built& b) { mem_store32(b.counters, 0x1000000); }},
  };
  for (const Case& k : cases) {
    Desc s = sample_desc();
    if (k.desc) k.desc(s);
    const Built b = plant_at_ram_end(s);
    if (k.poke) k.poke(b);
    const bool sound = std::string(k.name) == "sound";
    std::vector<u8> before(b.bytes.size());
    mem_read_block(b.base, before.data(), before.size());
    std::string err =
        stderr_of([&] { EXPECT_EQ(call<u32>(CHECK_MAGIC, b.base), sound ? 1u : 0u) << k.name; });
    err += stderr_of([&] { call<u32>(RELOCATE, b.base, 0); });
    std::vector<u8> after(b.bytes.size());
    mem_read_block(b.base, after.data(), after.size());
    if (!sound) {
      EXPECT_EQ(before, after) << k.name;
      if (&k == &cases[1]) {  // the lines are limited per site; the first refusal shows one
        EXPECT_NE(err.find("[model] animation resource"), std::string::npos) << k.name;
      }
    } else {
      EXPECT_EQ(get_u32(b.entries[0] + 96), b.data[0]);
    }
    EXPECT_EQ(io_accesses(), 0u) << k.name << ": reached outside guest memory";
  }
}

// The page at address 0 holds no one's data, in any view of RAM: an entry whose data offset wraps
// round to it, or leads to it through an uncached view, is relocated to no data (one line), and
// nothing is read there for it.
TEST_F(AnimResource, AnEntryWhoseDataWouldLieInThePageAtAddressZeroHasNone) {
  for (const u32 at : {0x40u, 0x30000040u, 0x20000500u}) {
    char line[64];
    std::snprintf(line, sizeof line, "malformed data at %08x\n", at);
    SCOPED_TRACE(line);
    host::diag_limits_reset();  // each address's line
    const Built b = plant(sample_desc());
    const u32 e = b.entries[0];
    put_u32(e + 28, at - e);  // e + offset wraps round to the address
    EXPECT_FALSE(guest::anim_entry_data_ok(e, at));
    const std::string err = stderr_of([&] { call<u32>(RELOCATE, RES, 0); });
    EXPECT_EQ(get_u32(e + 96), 0u);
    EXPECT_NE(err.find(line), std::string::npos) << err;
    EXPECT_EQ(get_u32(b.entries[1] + 96), b.data[1]);
  }
}

TEST_F(AnimResource, AnEntryWithMalformedDataIsRelocatedToNoData) {
  const Built b = plant_at_ram_end(sample_desc());
  // track 0 of entry 0 moved to the last 8 bytes of RAM, with a key past them
  const u32 d0 = b.data[0];
  put_u32(d0 + get_u32(d0 + 20), u32(RAM_SIZE) - 8 - d0);
  put_u8(RAM_SIZE - 8 + 2, 1);
  EXPECT_EQ(call<u32>(CHECK_MAGIC, b.base), 1u);  // the load check leaves entry data to relocation
  const std::string err = stderr_of([&] { call<u32>(RELOCATE, b.base, 0); });
  EXPECT_EQ(get_u32(b.entries[0] + 96), 0u);
  EXPECT_EQ(get_u32(b.entries[1] + 96), b.data[1]);
  EXPECT_NE(err.find("malformed data"), std::string::npos);
  EXPECT_EQ(io_accesses(), 0u);
  // the checks also walk morph channels, their target tracks and keys
  EXPECT_TRUE(guest::anim_entry_data_ok(b.entries[1], b.data[1]));
  put_u32(b.entries[1] + 40, 1);
  put_u16(b.data[1] + 16, 4);  // channels at D + 64
  const u32 ch = b.data[1] + 64;
  put_u16(ch + 2, 1);
  put_u32(ch + 4, 8);  // target track right after the channel
  put_u16(ch + 10, 2);
  put_u32(ch + 12, 8);
  EXPECT_TRUE(guest::anim_entry_data_ok(b.entries[1], b.data[1]));
  put_u32(ch + 12, u32(RAM_SIZE) - (ch + 8));  // keys at the end of RAM
  EXPECT_FALSE(guest::anim_entry_data_ok(b.entries[1], b.data[1]));
  put_u32(ch + 12, 0u - 0x7000000);  // keys far before the block
  EXPECT_FALSE(guest::anim_entry_data_ok(b.entries[1], b.data[1]));
}

}  // namespace anim_resource_test
}  // namespace model_test
