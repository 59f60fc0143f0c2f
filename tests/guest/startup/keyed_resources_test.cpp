// The keyed resource directory: a planted directory image over planted packs becomes resource
// objects, one per pack resource, of the class each entry's type selects; the lookups, the
// clear, and the prepare operations of the font, draw and data-block resources; the Surface,
// font and animation resources held to the bytes their pack read.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>

#include "guest/display/display.h"
#include "guest/model_draw/model_draw.h"
#include "guest/script/script.h"
#include "guest/sequencer/sequencer.h"
#include "guest/system/system.h"
#include "guest/draw_methods/draw_items.h"
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/text_ui/text_ui.h"
#include "guest/world/world.h"
#include "runtime/core/heap_refusal.h"
#include "runtime/host/diag.h"
#include "tests/guest/startup/startup_test.h"
#include "tests/support/drawn_level.h"
#include "tests/support/level_files.h"
#include "tests/support/low_memory.h"
#include "tests/support/pack_file_notes.h"

namespace startup_test {
namespace keyed_resources_cases {

constexpr u32 POPULATE = 0x19fff0, FIND = 0x1a0230, FOREACH = 0x1a0250, CLEAR = 0x19ff80,
              CLEAR_ALL = 0x19ff40, FIND_OBJECT = 0x19ffa0, LINK_OBJECT = 0x1a0270,
              CREATE = 0x1a02a0, FONT_PREPARE = 0x1a1080, DRAW_PREPARE = 0x1a10d0,
              BLOCK_PREPARE = 0x1a1100;
constexpr u32 HEAP = 0x800000, HEAP_BYTES = 0x100000;
// The draw resources' class (types 2000 to 2006), whose prepare is res_draw_prepare.
constexpr u32 DRAW_CLASS = 0x394c30;
constexpr u32 IMAGE = 0x600000, PACK_A = 0x5e0000, PACK_B = 0x5f0000;
constexpr u32 HANDLE_A = 0x630000, HANDLE_B = 0x630004;
constexpr u32 SLOT = 3, DIR_WORD = KEY_DIRS + 4 * SLOT, LIST_WORD = KEY_LISTS + 4 * SLOT;

// Tables of virtual operations of the classes, in the game's data.
constexpr u32 CLASS_TABLES[] = {0x392820, 0x392800, 0x3959c0, 0x3927d0, 0x3927b0, 0x392840,
                                0x394c20, 0x394c80, 0x394c70, 0x392fb0, 0x392f90, 0x394c60,
                                0x3959a0, 0x394c10, 0x394c00, 0x394bf0, 0x395850, 0x395860,
                                0x395840, 0x395870, 0x394c30, 0x394be0, 0x394bd0, 0x394bc0,
                                0x395880, 0x3959b0, 0x394c50, 0x394c40};

struct Entry {
  u32 type;
  s32 key;
  std::string name = {};  // for type 1000
  u32 value = 0;          // the value word as the image holds it
};
struct Group {
  u32 key1, key2;
  std::vector<Entry> entries;
};
// A pack resource: key, size, data, aux.
using Resource = std::tuple<u32, u32, u32, u32>;

class KeyedResources : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    plant_heap(HEAP, HEAP_BYTES);
    put_string(0x383468, "KEYT");
    prepare_fn = fake(), finish_fn = fake();
    stub_with(prepare_fn, [this](GuestContext& c) {
      reg_set_u32(c, R_V0, reg_u32(c, R_A0) == refuse_prepare ? 0 : 1);
    });
    stub_with(finish_fn, [this](GuestContext& c) {
      reg_set_u32(c, R_V0, reg_u32(c, R_A0) == refuse_finish ? 0 : 1);
    });
    for (u32 vt : CLASS_TABLES) {
      put_u32(vt + RES_PREPARE, prepare_fn);
      put_u32(vt + RES_FINISH, finish_fn);
    }
  }

  // A pack image at `at` with its handle word, as the loader leaves a pack whose files it loaded:
  // each resource a file behind the pack (its entry's size and address, which the load wrote;
  // the entry's name word holds the aux word) that its directory entry names as its record.
  void pack(u32 handle, u32 at, const std::vector<Resource>& resources) {
    put_u32(handle, at);
    const u32 n = u32(resources.size()), list = at + 44 + 8 * n;
    put_words(at + 24, {1, n, n, at + 44, list});
    u32 end = list + 16 * n;
    for (u32 i = 0; i < n; ++i) {
      const auto [key, size, data, aux] = resources[i];
      put_words(at + 44 + 8 * i, {key, list + 16 * i});
      put_words(list + 16 * i, {16, size, data, aux});
      if (data >= end) end = data + size;
    }
    put_u32(at + 16, end - at);
  }

  // The directory image at IMAGE: groups (sorted by the caller), entries, names behind them.
  // Returns the guest address of each group.
  std::vector<u32> image(const std::vector<Group>& groups) {
    const u32 n = u32(groups.size());
    put_string(IMAGE, "KEYT");
    put_f32(IMAGE + 4, 2.0f);
    put_u32(IMAGE + 8, n);
    u32 at = 12 + 4 * n;
    std::vector<u32> addresses;
    std::vector<std::pair<u32, std::string>> names;
    for (u32 g = 0; g < n; ++g) {
      put_u32(IMAGE + 12 + 4 * g, at);
      addresses.push_back(IMAGE + at);
      put_words(IMAGE + at, {groups[g].key1, groups[g].key2, u32(groups[g].entries.size())});
      for (u32 j = 0; j < groups[g].entries.size(); ++j) {
        const Entry& e = groups[g].entries[j];
        const u32 ea = IMAGE + at + 12 + 16 * j;
        put_words(ea, {e.type, u32(e.key), 0, e.value});
        if (!e.name.empty()) names.emplace_back(ea + 8, e.name);
      }
      at += 12 + 16 * u32(groups[g].entries.size());
    }
    for (const auto& [word, text] : names) {
      put_u32(word, at);  // an offset in the image, made an address when it is attached
      put_string(IMAGE + at, text);
      at += (u32(text.size()) + 4) & ~3u;
    }
    return addresses;
  }

  u32 populate(u32 b = HANDLE_B) { return call<u32>(POPULATE, SLOT, IMAGE, HANDLE_A, b); }
  u32 value(u32 group, u32 j) { return get_u32(group + 12 + 16 * j + 12); }
  std::vector<u32> list() {
    std::vector<u32> out;
    for (u32 o = get_u32(LIST_WORD); o != 0 && out.size() < 32; o = get_u32(o + RES_NEXT))
      out.push_back(o);
    return out;
  }
  // A directory entry of its own for game_res_object_create.
  u32 create(u32 type, s32 key, u32 pack_handle = HANDLE_A, u32 name = 0) {
    constexpr u32 E = 0x640000;
    put_words(E, {type, u32(key), name, 0});
    return call<u32>(CREATE, KEY_LISTS, SLOT, E, pack_handle);
  }

  u32 prepare_fn = 0, finish_fn = 0, refuse_prepare = 0, refuse_finish = 0;
};

TEST_F(KeyedResources, OneObjectPerPackResourceSharedByItsEntries) {
  pack(HANDLE_A, PACK_A, {{5, 0x50, 0x710000, 0xa5}, {6, 0x60, 0x720000, 0xa6},
                          {8, 0x80, 0x730000, 0xa8}});
  pack(HANDLE_B, PACK_B, {{7, 0x70, 0x740000, 0xb7}});
  const auto g = image({{1, 0, {{3000, 5}, {1001, 6}}},
                        {20, 4, {{1006, 5}, {0, 7}, {4, 9}}},
                        {25, 1, {{30, 8}, {2, -1}, {3, -1}}}});
  EXPECT_EQ(populate(), 1u);
  EXPECT_EQ(get_u32(DIR_WORD), IMAGE);
  const u32 o5 = value(g[0], 0), o6 = value(g[0], 1), o7 = value(g[1], 1), o9 = value(g[1], 2),
            o8 = value(g[2], 0), on = value(g[2], 1);
  // key 5 is shared by a table entry and a string-bank entry: the first made object
  EXPECT_EQ(value(g[1], 0), o5);
  EXPECT_EQ(get_u32(o5), 0x394be0u);
  // the key -1 entries share one object without data
  EXPECT_EQ(value(g[2], 2), on);
  struct Want {
    u32 object;
    s32 key;
    u32 data, aux;
  };
  const Want want[] = {{o5, 5, 0x710000, 0xa5}, {o6, 6, 0x720000, 0xa6},
                       {o7, 7, 0x740000, 0xb7},  // only in pack B
                       {o9, 9, 0, 0},             // in neither: made with pack B, no data
                       {on, -1, 0, 0}};
  for (const Want& w : want) {
    SCOPED_TRACE(w.key);
    ASSERT_NE(w.object, 0u);
    EXPECT_EQ(s32(get_u32(w.object + RES_KEY)), w.key);
    EXPECT_EQ(get_u32(w.object + RES_DATA), w.data);
    EXPECT_EQ(get_u32(w.object + RES_AUX), w.aux);
  }
  EXPECT_EQ(get_u32(o8 + 20), 0x80u);  // the save-data class: size, then data
  EXPECT_EQ(get_u32(o8 + 24), 0x730000u);
  // each object prepared once, in directory order; listed newest first; then finished
  const std::vector<u32> made = {o5, o6, o7, o9, o8, on};
  std::vector<u32> prepared, finished;
  for (const Call& k : calls(prepare_fn)) prepared.push_back(k.a[0]);
  for (const Call& k : calls(finish_fn)) {
    finished.push_back(k.a[0]);
    EXPECT_EQ(k.a[1], DIR_WORD);
  }
  EXPECT_EQ(prepared, made);
  const std::vector<u32> newest_first(made.rbegin(), made.rend());
  EXPECT_EQ(list(), newest_first);
  EXPECT_EQ(finished, newest_first);
  for (size_t i = 0; i < newest_first.size(); ++i) {
    const u32 o = newest_first[i];
    EXPECT_EQ(get_u32(o + RES_PREV), i == 0 ? 0u : newest_first[i - 1]);
  }
}

TEST_F(KeyedResources, WithoutASecondPackAResourceMissingFromTheFirstGetsNoObject) {
  pack(HANDLE_A, PACK_A, {{5, 0x50, 0x710000, 0xa5}});
  const auto g = image({{1, 0, {{3000, 5}, {3001, 9, {}, 0xdead}}}});
  EXPECT_EQ(populate(0), 1u);
  EXPECT_NE(value(g[0], 0), 0u);
  EXPECT_EQ(value(g[0], 1), 0xdeadu);
  EXPECT_EQ(list().size(), 1u);
}

TEST_F(KeyedResources, ARefusedPrepareOrFinishEndsThePopulation) {
  pack(HANDLE_A, PACK_A, {{5, 0, 0x710000, 0}, {6, 0, 0x720000, 0}, {7, 0, 0x730000, 0}});
  const auto g = image({{1, 0, {{3000, 5}, {3001, 6}, {3002, 7}}}});
  // the second object refuses to prepare: the third is never made, the first stays listed
  refuse_prepare = HEAP + 16 + 32;
  EXPECT_EQ(populate(), 0u);
  EXPECT_EQ(get_u32(DIR_WORD), IMAGE);
  EXPECT_EQ(list(), (std::vector<u32>{value(g[0], 0)}));
  EXPECT_EQ(value(g[0], 1), refuse_prepare);
  EXPECT_EQ(value(g[0], 2), 0u);
  EXPECT_EQ(count(finish_fn), 0u);
  // a refused finish
  plant_heap(HEAP, HEAP_BYTES);
  call<void>(CLEAR, SLOT);
  image({{1, 0, {{3000, 5}, {3001, 6}}}});
  refuse_prepare = 0;
  refuse_finish = HEAP + 16 + 32;  // the newest object, finished first
  log.clear();
  EXPECT_EQ(populate(), 0u);
  EXPECT_EQ(count(finish_fn), 1u);
}

TEST_F(KeyedResources, ARefusedImageBuildsNothing) {
  pack(HANDLE_A, PACK_A, {{5, 0, 0x710000, 0}});
  image({{1, 0, {{3000, 5}}}});
  put_f32(IMAGE + 4, 1.0f);  // not the format's version
  EXPECT_EQ(populate(), 0u);
  EXPECT_EQ(get_u32(DIR_WORD), 0u);
  EXPECT_TRUE(list().empty());
  EXPECT_EQ(call<u32>(POPULATE, SLOT, 0u, HANDLE_A, HANDLE_B), 0u);  // no image at all
}

// The directory is the main pack's resource: its groups must end inside that resource, even
// where the memory behind it would hold them (here the heap the objects come from).
TEST_F(KeyedResources, AGroupRunningPastItsImageRefusesTheDirectory) {
  const auto g = image({{1, 0, {{3000, 5}, {3001, 6}}}});
  const u32 bytes = g[0] + 12 + 2 * 16 - IMAGE;  // the image ends with the group's entries
  for (const u32 entries : {2u, 3u, (HEAP + 64 - g[0]) / 16}) {
    SCOPED_TRACE(entries);
    plant_heap(HEAP, HEAP_BYTES);
    call<void>(CLEAR, SLOT);
    image({{1, 0, {{3000, 5}, {3001, 6}}}});
    put_u32(g[0] + 8, entries);
    pack(HANDLE_A, PACK_A, {{0, bytes, IMAGE, 0}, {5, 0, 0x710000, 0}, {6, 0, 0x720000, 0}});
    EXPECT_EQ(populate(), entries == 2 ? 1u : 0u);
    EXPECT_EQ(get_u32(DIR_WORD), entries == 2 ? IMAGE : 0u);
    EXPECT_EQ(list().size(), entries == 2 ? 2u : 0u);
  }
}

// A directory record whose data word names bytes its pack did not read (a record over the pack's
// own file names reads their text as its words: "LS/E", outside memory) names no image: nothing
// is built and nothing is read there.
TEST_F(KeyedResources, ADirectoryItsPackDidNotReadBuildsNothing) {
  for (const u32 at : {0x452f534cu, 0x1fffff8u}) {
    SCOPED_TRACE(at);
    call<void>(CLEAR, SLOT);
    pack(HANDLE_A, PACK_A, {{0, 0, at, 0}, {5, 0, 0x710000, 0}});
    const test::IoWatch io;
    EXPECT_EQ(call<u32>(POPULATE, SLOT, at, HANDLE_A, HANDLE_B), 0u);
    io.expect_none("a directory of no bytes");
    EXPECT_EQ(get_u32(DIR_WORD), 0u);
    EXPECT_TRUE(list().empty());
  }
}

TEST_F(KeyedResources, LookupsByKeyPairAndTheClears) {
  pack(HANDLE_A, PACK_A, {{5, 0, 0x710000, 0}});
  const auto g = image({{1, 0, {{3000, 5}}}, {15, 2, {{2, 5}}}, {15, 7, {}}, {21, 1, {}}});
  EXPECT_EQ(populate(), 1u);
  EXPECT_EQ(call<u32>(FIND, SLOT, 15, 7), g[2]);
  EXPECT_EQ(call<u32>(FIND, SLOT, 21, 1), g[3]);
  EXPECT_EQ(call<u32>(FIND, SLOT, 15, 3), 0u);
  EXPECT_EQ(call<u32>(FIND, 2u, 1, 0), 0u);  // a slot without a directory
  // the groups of one first key, in directory order, until the function answers 0
  const u32 fn = fake();
  stub_with(fn, [](GuestContext& c) { reg_set_u32(c, R_V0, 1); });
  call<void>(FOREACH, SLOT, 15, fn);
  const auto visits = calls(fn);
  ASSERT_EQ(visits.size(), 2u);
  EXPECT_EQ(visits[0].a[0], g[1]);
  EXPECT_EQ(visits[1].a[0], g[2]);
  EXPECT_EQ(call<u32>(FIND_OBJECT, SLOT, 5), value(g[0], 0));
  EXPECT_EQ(call<u32>(FIND_OBJECT, SLOT, 6), 0u);
  // clearing slot 3: every pair is gone, the other slots keep their words
  put_u32(KEY_LISTS + 4, 0x111), put_u32(KEY_DIRS + 4, 0x222);
  call<void>(CLEAR, SLOT);
  const std::pair<s32, s32> pairs[] = {{1, 0}, {15, 2}, {15, 7}, {21, 1}};
  for (auto [k1, k2] : pairs) EXPECT_EQ(call<u32>(FIND, SLOT, k1, k2), 0u);
  EXPECT_EQ(call<u32>(FIND_OBJECT, SLOT, 5), 0u);
  EXPECT_EQ(get_u32(KEY_LISTS + 4), 0x111u);
  call<void>(CLEAR_ALL);
  for (u32 s = 0; s < 4; ++s)
    EXPECT_EQ(get_u32(KEY_LISTS + 4 * s) | get_u32(KEY_DIRS + 4 * s), 0u) << s;
}

// The directory notes the bytes of each resource it makes, from the address asked about to the
// end of what its pack read there (a record of no bytes is no resource: nothing is noted):
// nothing for the bytes of a resource no entry names or past a resource, the note taken when the
// object is made (a pack whose memory went back later changes nothing), a slot's notes gone when
// it is cleared. Each pack lies just below its files, as the loader leaves it.
TEST_F(KeyedResources, TheDirectoryNotesTheBytesOfEachResourceItMakes) {
  constexpr u32 A = 0x70ff00, B = 0x73ff00;
  for (u32 word : {0x3834e8u, A, B}) put_string(word, "PACK");
  for (u32 word : {0x3834f0u, A + 4, B + 4}) put_string(word, "PK01");
  pack(HANDLE_A, A, {{5, 0x50, 0x710000, 0}, {6, 0x60, 0x720000, 0}, {8, 0, 0x730000, 0},
                     {9, 0, 0x720010, 0}});
  pack(HANDLE_B, B, {{7, 0x70, 0x740000, 0}});
  image({{1, 0, {{3000, 5}, {3001, 7}, {3002, 8}}}});
  auto size_of = [](u32 address) {
    u32 bytes = 0xdead;
    return guest::res_bytes_noted(address, &bytes) ? s64(bytes) : -1;
  };
  EXPECT_EQ(size_of(0x710000), -1) << "no slot built yet";
  ASSERT_EQ(populate(), 1u);
  const std::pair<u32, s64> sizes[] = {
      {0x710000, 0x50}, {0x710010, 0x40}, {0x71004f, 1},  {0x710050, -1}, {0x720008, -1},
      {0x730000, -1},   {0x730001, -1},   {0x740000, 0x70}, {0x70fff0, -1}, {0x900000, -1}};
  for (auto [address, bytes] : sizes) EXPECT_EQ(size_of(address), bytes) << std::hex << address;
  EXPECT_EQ(guest::res_bytes_left(0x710010), 0x40u);
  EXPECT_EQ(guest::res_bytes_left(0x1fffff0), 0x10u) << "no resource's: its memory region";
  put_u32(B, 0);
  EXPECT_EQ(size_of(0x740000), 0x70);
  call<void>(CLEAR, SLOT);
  EXPECT_EQ(size_of(0x710000), -1);
  image({{1, 0, {{3000, 5}, {3001, 7}, {3002, 8}}}});  // attaching relocated the last one
  ASSERT_EQ(populate(), 1u);
  EXPECT_EQ(size_of(0x740000), 0x70) << "built again";
  EXPECT_EQ(size_of(0x710000), 0x50);
}

// A file and a part of it under another id, in either order in the directory: two objects of one
// resource, which keeps the file's bytes. The part's note once replaced the file's, and the file's
// resource was measured as the memory region that holds it.
TEST_F(KeyedResources, AFileAndAPartOfItUnderAnotherIdKeepTheFilesBytes) {
  constexpr u32 A = 0x70f000, FILE = 0x710000, PART = FILE + 0x10;
  for (u32 word : {0x3834e8u, A}) put_string(word, "PACK");
  for (u32 word : {0x3834f0u, A + 4}) put_string(word, "PK01");
  for (const bool part_first : {false, true}) {
    SCOPED_TRACE(part_first ? "the part's entry first" : "the file's entry first");
    // The file (id 5, 0x50 bytes, its entry the load wrote) and a record of id 9 naming its part.
    put_u32(HANDLE_A, A);
    put_words(A + 16, {FILE + 0x50 - A, 0, 1, 2, 1, A + 44, A + 0x80});
    put_words(A + 0x80, {16, 0x50, FILE, 0});
    put_words(A + 44, {5, A + 0x80, 9, A + 0xc0});
    put_words(A + 0xc0, {0, 0x40, PART, 0});
    call<void>(CLEAR, SLOT);
    const auto g = image({{1, 0, part_first ? std::vector<Entry>{{3001, 9}, {3000, 5}}
                                            : std::vector<Entry>{{3000, 5}, {3001, 9}}}});
    ASSERT_EQ(populate(0), 1u);
    EXPECT_EQ(get_u32(value(g[0], part_first ? 1 : 0) + RES_DATA), FILE);
    EXPECT_EQ(get_u32(value(g[0], part_first ? 0 : 1) + RES_DATA), PART);
    EXPECT_EQ(guest::res_bytes_left(FILE), 0x50u);
    EXPECT_EQ(guest::res_bytes_left(PART), 0x40u);
    EXPECT_TRUE(guest::res_bytes_starts(FILE));
  }
}

// Objects made one by one, outside the directory's walk (which notes every resource ahead of its
// objects): an object of the draw class over a part of a file, then one over the whole file. The
// part's object may have prepared the part in place, rewriting bytes of the whole's, so the whole
// is the one refused: its object gets no data (one line), and the part keeps its bytes.
TEST_F(KeyedResources, AWholeMadeAfterAnObjectOverAPartOfItIsRefused) {
  constexpr u32 A = 0x70f000, FILE = 0x710000, PART = FILE + 0x10;
  for (u32 word : {0x3834e8u, A}) put_string(word, "PACK");
  for (u32 word : {0x3834f0u, A + 4}) put_string(word, "PK01");
  // The file (id 5, 0x50 bytes, its entry the load wrote) and a record of id 9 naming its part.
  put_u32(HANDLE_A, A);
  put_words(A + 16, {FILE + 0x50 - A, 0, 1, 2, 1, A + 44, A + 0x80});
  put_words(A + 0x80, {16, 0x50, FILE, 0});
  put_words(A + 44, {5, A + 0x80, 9, A + 0xc0});
  put_words(A + 0xc0, {0, 0x40, PART, 0});
  guest::pack_measures_forget();
  call<void>(CLEAR, SLOT);
  host::diag_limits_reset();
  testing::internal::CaptureStderr();
  const u32 part = create(2003, 9), whole = create(2000, 5);
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_NE(part, 0u);
  ASSERT_NE(whole, 0u);
  EXPECT_EQ(get_u32(part + RES_DATA), PART);
  EXPECT_EQ(get_u32(whole + RES_DATA), 0u);
  EXPECT_EQ(said,
            "[res] entry of type 2000, key 5: its data at 00710000 holds a part of it that its "
            "class made in place for another id: no data\n");
  u32 start = 0, end = 0;
  ASSERT_TRUE(guest::res_bytes_span(PART, &start, &end));
  EXPECT_EQ(start, PART);
  EXPECT_EQ(end, FILE + 0x50);
  EXPECT_FALSE(guest::res_bytes_starts(FILE));
}

// A level of 10,000 resources, each key its own: the directory makes every one's object, with its
// data and the note of its bytes. The record once held 2046 notes: the resources past them got no
// object ("no room to note its bytes").
TEST_F(KeyedResources, TenThousandResourcesEachGetTheirObjectAndTheirNote) {
  constexpr u32 N = 10000, A = 0x900000, DATA = 0xa00000, BYTES = 16;
  for (u32 word : {0x3834e8u, A}) put_string(word, "PACK");
  for (u32 word : {0x3834f0u, A + 4}) put_string(word, "PK01");
  std::vector<Resource> resources;
  std::vector<Entry> entries;
  for (u32 i = 0; i < N; ++i) {
    resources.push_back({i, BYTES, DATA + BYTES * i, 0});
    entries.push_back({3000, s32(i)});
  }
  pack(HANDLE_A, A, resources);
  const auto g = image({{1, 0, entries}});
  testing::internal::CaptureStderr();
  ASSERT_EQ(populate(0), 1u);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("[res]"), std::string::npos) << err.substr(0, 400);
  u32 made = 0;
  for (u32 i = 0; i < N; ++i) {
    const u32 o = value(g[0], i), data = DATA + BYTES * i;
    u32 bytes = 0;
    if (o != 0 && get_u32(o + RES_DATA) == data && guest::res_bytes_noted(data, &bytes) &&
        bytes == BYTES)
      ++made;
    else if (i - made < 4)
      ADD_FAILURE() << "entry " << i << ": object " << std::hex << o;
  }
  EXPECT_EQ(made, N);
  EXPECT_EQ(calls(prepare_fn).size(), N);
}

// A record's words are the pack file's: its size is a claim that never passes what the loader
// read. Pack A had its files loaded: a record claiming more than a file, under another id or the
// file's own, gives the file's rest; a record naming bytes no load read gives none; the pack's
// own bytes end at its first file and the file list, whose entries the loads wrote, is no one's
// resource. Pack B holds its files (files word 0): its file entries keep the sizes the file
// gives, and a resource in it ends no later than the next one it places, or the pack; what B's
// loader read is measured by B, though a record of A claims it (A's record names bytes A did not
// read: none).
TEST_F(KeyedResources, ARecordClaimsNoMoreThanTheLoaderRead) {
  constexpr u32 A = 0x70f000, B = 0x780000, MIB = 0x100000;
  for (u32 word : {0x3834e8u, A, B}) put_string(word, "PACK");
  for (u32 word : {0x3834f0u, A + 4, B + 4}) put_string(word, "PK01");
  // A: files at 0x710000 (0x50 bytes) and 0x720000 (0x60); the list at +0x80, records at +0xc0.
  put_u32(HANDLE_A, A);
  put_words(A + 16, {0x720060 - A, 0, 1, 5, 2, A + 44, A + 0x80});
  put_words(A + 0x80, {16, 0x50, 0x710000, 0, 16, 0x60, 0x720000, 0});
  put_words(A + 44, {9, A + 0xc0, 5, A + 0x80, 6, A + 0xd0, 10, A + 0xe0, 11, A + 0xf0});
  put_words(A + 0xc0, {0, MIB, 0x710010, 0, 0, 0x20000, 0x720000, 0, 0, 0x10, 0x7a0000, 0,
                       0, MIB, B + 0x180, 0});
  // B: its files in its own 0x300 bytes, entry 0 claiming 1 MiB.
  put_u32(HANDLE_B, B);
  put_words(B + 16, {0x300, 0, 0, 2, 2, B + 44, B + 0x40});
  put_words(B + 44, {8, B + 0x50, 7, B + 0x40});
  put_words(B + 0x40, {16, MIB, B + 0x100, 0, 16, 0x40, B + 0x200, 0});
  auto size_of = [this](u32 handle, u32 address) {
    u32 bytes = 0xdead;
    return guest::pack_resource_bytes(ctx, handle, address, &bytes) ? s64(bytes) : -1;
  };
  const struct {
    u32 handle, address;
    s64 bytes;
    const char* what;
  } cases[] = {
      {HANDLE_A, 0x710000, 0x50, "a file's own entry"},
      {HANDLE_A, 0x710020, 0x30, "another id's record claiming 1 MiB of the file"},
      {HANDLE_A, 0x720000, 0x60, "the file's own id naming a record of 128 KiB"},
      {HANDLE_A, 0x730000, 0, "bytes past a file that its own id's record claims"},
      {HANDLE_A, 0x7a0000, 0, "a record naming bytes no load read"},
      {HANDLE_A, 0x900000, -1, "nothing there"},
      {HANDLE_A, A + 0x400, 0x710000 - A - 0x400, "the pack's own bytes, to its first file"},
      {HANDLE_A, A + 0x70, 0x10, "the pack's own bytes, to its file list"},
      {HANDLE_A, A + 0x84, -1, "the file list"},
      {HANDLE_A, A + 0x10, -1, "the header"},
      {HANDLE_B, B + 0x100, 0x100, "an entry of 1 MiB in a pack that holds its files"},
      {HANDLE_B, B + 0x180, 0x80, "inside it, to the next one"},
      {HANDLE_B, B + 0x200, 0x40, "an entry within the pack, which a record of A claims too"},
      {HANDLE_A, B + 0x200, 0, "A's record there, naming bytes A did not read"},
      {HANDLE_B, B + 0x300, 0, "past the pack, which its entry of 1 MiB claims"},
  };
  for (const auto& k : cases) EXPECT_EQ(size_of(k.handle, k.address), k.bytes) << k.what;
}

// The classes that turn their data's offsets into addresses in place, each with its load
// operation in its table's prepare slot (no document gives the slot: ours stands in), over a
// pack file whose own counts and offsets claim more than the file holds: the load writes nothing
// outside the file and nothing of it (the 0x400 bytes each side cleared, compared after), and the
// resource is refused with its line; a cell or grouped table's object keeps no data and the
// population goes on, a keyed data entry keeps no record and its reader no tables. The same file
// holding what it claims is prepared as before.
TEST_F(KeyedResources, ResourcesClaimingMoreThanTheirFileAreRefusedWritingNothingOutside) {
  constexpr u32 FILE = 0x710000, AROUND = 0x400;
  put_string(guest::CELLTAB_TAG, "CELL");
  put_u32(0x3959a0 + RES_PREPARE, 0x272dc0);  // cell tables (400..403): celltab_res_load
  put_u32(0x3959c0 + RES_PREPARE, 0x273880);  // grouped tables (1, 8002): grouptab_res_load
  put_u32(0x392f90 + RES_PREPARE, 0x142d60);  // keyed data entries (101..126): keyent_load_a
  put_u32(0x392fb0 + RES_PREPARE, 0x142e10);  // and of type 100: keyent_load_b
  // A keyed data record: table A of `count_a` entries (the first naming offset 0x20) and tables B
  // and C empty, in `bytes` bytes.
  auto keyed_record = [](u32 count_a, u32 bytes) {
    std::vector<u32> w(bytes / 4);
    w[2] = count_a, w[3] = 0x20;
    return w;
  };
  // 24 bytes: a cell table of one row of eight cells that holds one; 80 bytes: all eight.
  std::vector<u32> cells_one = {0x4c4c4543, 1, 1, 8, 0, 16};
  std::vector<u32> cells_all = cells_one;
  for (u32 i = 1; i < 8; ++i) cells_all.insert(cells_all.end(), {i % 2, 8 * i});
  // 24 bytes: a grouped table whose one group lies past the file; 32 bytes: the group in it.
  const std::vector<u32> group_past = {0, 0, 4, 0, 1, 24};
  std::vector<u32> group_in = group_past;
  group_in.insert(group_in.end(), {8, 0});
  struct Case {
    const char* what;
    u32 type;
    std::vector<u32> file;
    const char* line;  // the refusal's, or none: prepared
    u32 populated;
  } cases[] = {
      {"a cell table claiming 8 cells in a file of 1", 400, cells_one, "[celltab]", 1},
      {"the cell table holding its 8 cells", 403, cells_all, nullptr, 1},
      {"a grouped table whose group lies past its 24-byte file", 1, group_past, "[grouptab]", 1},
      {"the grouped table holding its group", 8002, group_in, nullptr, 1},
      {"a keyed data entry whose table A claims 4 entries in 16 bytes", 101, keyed_record(4, 16),
       "[reloc]", 1},
      {"a keyed data entry of type 100 whose table B's count lies past its file", 100,
       keyed_record(5, 0x24), "[reloc]", 1},
      {"the keyed data entry holding its tables", 101, keyed_record(1, 0x30), nullptr, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    plant_heap(HEAP, HEAP_BYTES);
    call<void>(CLEAR, SLOT);
    const u32 bytes = 4 * u32(k.file.size());
    for (u32 a = FILE - AROUND; a < FILE + bytes + AROUND; a += 4) put_u32(a, 0);
    for (u32 i = 0; i < k.file.size(); ++i) put_u32(FILE + 4 * i, k.file[i]);
    pack(HANDLE_A, PACK_A, {{5, bytes, FILE, 0}});
    const auto g = image({{1, 0, {{k.type, 5}}}});
    std::vector<u32> before;
    for (u32 a = FILE - AROUND; a < FILE + bytes + AROUND; a += 4) before.push_back(get_u32(a));
    testing::internal::CaptureStderr();
    EXPECT_EQ(populate(), k.populated);
    const std::string err = testing::internal::GetCapturedStderr();
    const u32 o = value(g[0], 0);
    ASSERT_NE(o, 0u);
    for (u32 a = FILE - AROUND, i = 0; a < FILE + bytes + AROUND; a += 4, ++i) {
      const bool in_file = a >= FILE && a < FILE + bytes;
      if (k.line != nullptr || !in_file) {
        ASSERT_EQ(get_u32(a), before[i]) << std::hex << "written at 0x" << a;
      }
    }
    if (k.line != nullptr) {
      EXPECT_NE(err.find(k.line), std::string::npos) << err;
      EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    } else {
      EXPECT_EQ(err, "");
    }
    switch (k.type) {
      case 400:
      case 403:
        EXPECT_EQ(get_u32(o + guest::CTR_BLOCK), k.line ? 0u : FILE) << "the object's block";
        EXPECT_EQ(get_u32(o + guest::CTR_CELLS), k.line ? 0u : FILE + guest::CTB_CELLS);
        if (!k.line) {
          EXPECT_EQ(get_u32(FILE + 20), FILE + 16) << "a kind-0 cell relocated";
          EXPECT_EQ(get_u32(FILE + 28), 8u) << "a kind-1 cell as it was";
          EXPECT_EQ(get_u32(FILE + 68), FILE + 48) << "the last kind-0 cell relocated";
        }
        break;
      case 1:
      case 8002:
        EXPECT_EQ(get_u32(o + guest::GTR_DATA), k.line ? 0u : FILE) << "the object's table";
        if (!k.line) {
          EXPECT_EQ(get_u32(FILE + 20), FILE + 24) << "the group's slot relocated";
          EXPECT_EQ(get_u32(FILE + 24), FILE + 8) << "the group's reference relocated";
        }
        break;
      default: {
        const u32 reader = o + guest::KEYENT_READER;
        EXPECT_EQ(get_u32(o + guest::KEYENT_SOURCE), k.line ? 0u : FILE);
        EXPECT_EQ(get_u32(reader + 28), k.line ? 0u : 1u) << "table A's count";
        EXPECT_EQ(get_u32(reader + 32), k.line ? 0u : FILE + 12) << "table A";
        if (!k.line) {
          EXPECT_EQ(get_u32(FILE + 12), FILE + 0x20) << "its entry relocated";
        }
        break;
      }
    }
  }
}

// A cell or grouped table whose pack record names no data, or whose key no pack holds, has
// nothing to load (the game's load read its header at address 0, refused it, and the population
// ended): each is refused with one line, the population goes on, and the object is held by no
// taker of its class.
TEST_F(KeyedResources, TablesOfNoDataAreRefusedWithOneLineAndThePopulationGoesOn) {
  put_u32(0x3959a0 + RES_PREPARE, 0x272dc0);  // cell tables (400..403): celltab_res_load
  put_u32(0x3959c0 + RES_PREPARE, 0x273880);  // grouped tables (1, 8002): grouptab_res_load
  const struct {
    u32 type;
    s32 key;
    const char* what;
    const char* line;
  } cases[] = {
      {400, 5, "a cell table whose record names no data", "[celltab] cell table object at"},
      {403, 9, "a cell table whose key no pack holds", "[celltab] cell table object at"},
      {1, 5, "a grouped table whose record names no data", "[grouptab] grouped table object at"},
      {8002, 9, "a grouped table whose key no pack holds", "[grouptab] grouped table object at"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    plant_heap(HEAP, HEAP_BYTES);
    call<void>(CLEAR, SLOT);
    host::diag_limits_reset();
    pack(HANDLE_A, PACK_A, {{5, 0, 0, 0}});
    const auto g = image({{1, 0, {{k.type, k.key}}}});
    testing::internal::CaptureStderr();
    EXPECT_EQ(populate(), 1u);
    const std::string err = testing::internal::GetCapturedStderr();
    const u32 o = value(g[0], 0);
    ASSERT_NE(o, 0u);
    EXPECT_EQ(get_u32(o + RES_DATA), 0u);
    EXPECT_EQ(err.find(k.line), 0u) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    EXPECT_EQ(list(), std::vector<u32>{o}) << "linked as every object";
    EXPECT_FALSE(guest::keyed_holder_is(o, guest::res_type_class(k.type), "test", "table"))
        << "held by no taker";
  }
}

// A keyed data entry whose key no pack holds has no record: it is not bound (its reader names
// no tables, where a relocation at address 0 would take the words there for them).
TEST_F(KeyedResources, AKeyedDataEntryWithoutARecordIsNotBound) {
  put_u32(0x392f90 + RES_PREPARE, 0x142d60);
  pack(HANDLE_A, PACK_A, {});
  const auto g = image({{1, 0, {{101, 9}}}});
  testing::internal::CaptureStderr();
  EXPECT_EQ(populate(), 1u);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[reloc]"), std::string::npos) << err;
  const u32 o = value(g[0], 0);
  EXPECT_EQ(get_u32(o + guest::KEYENT_SOURCE), 0u);
  EXPECT_EQ(get_u32(o + guest::KEYENT_READER + 28), 0u);
  EXPECT_EQ(get_u32(o + guest::KEYENT_READER + 32), 0u);
}

TEST_F(KeyedResources, LinkPutsTheObjectAtTheHeadOfItsSlot) {
  constexpr u32 O1 = 0x650000, O2 = 0x650100;
  put_u32(O1 + RES_PREV, 0x99), put_u32(O2 + RES_PREV, 0x99);
  call<void>(LINK_OBJECT, KEY_LISTS, 1u, O1);
  call<void>(LINK_OBJECT, KEY_LISTS, 1u, O2);
  EXPECT_EQ(get_u32(KEY_LISTS + 4), O2);
  EXPECT_EQ(get_u32(O2 + RES_NEXT), O1);
  EXPECT_EQ(get_u32(O2 + RES_PREV), 0u);
  EXPECT_EQ(get_u32(O1 + RES_PREV), O2);
  EXPECT_EQ(get_u32(O1 + RES_NEXT), 0u);
}

// Each type id gets its class's object: its size, its table of virtual operations and its
// fields. Objects are taken from the heap one after another, so their size shows in the next
// object's address.
TEST_F(KeyedResources, TypeIdsSelectTheirClasses) {
  pack(HANDLE_A, PACK_A, {{5, 0x1234, 0x710000, 0}});
  put_u32(0x710000 + guest::SEQSCENE_RECORDS, 0x20);
  struct Case {
    u32 type, bytes, vtable;
  };
  const Case cases[] = {
      {0, 24, 0x392800},     {150, 24, 0x392800},   {8000, 24, 0x392800},  {8506, 24, 0x392800},
      {1, 24, 0x3959c0},     {8002, 24, 0x3959c0},  {2, 24, 0x3927b0},     {23, 24, 0x3927b0},
      {156, 24, 0x3927b0},   {212, 24, 0x3927b0},   {300, 24, 0x3927b0},   {4008, 24, 0x3927b0},
      {8001, 24, 0x3927b0},  {9503, 24, 0x3927b0},  {7000, 24, 0x3927b0},  {7999, 24, 0x3927b0},
      {4, 24, 0x392840},     {7, 24, 0x394c20},     {8010, 24, 0x394c20},  {8600, 24, 0x394c20},
      {100, 68, 0x392fb0},   {101, 68, 0x392f90},   {126, 68, 0x392f90},   {151, 24, 0x394c60},
      {400, 28, 0x3959a0},   {403, 28, 0x3959a0},   {1001, 24, 0x394c00},  {1002, 24, 0x394bf0},
      {1003, 24, 0x395850},  {1004, 24, 0x395860},  {1005, 24, 0x395840},  {1006, 24, 0x395870},
      {1011, 24, 0x395870},  {2000, 24, 0x394c30},  {2006, 24, 0x394c30},  {3000, 24, 0x394be0},
      {3017, 24, 0x394be0},  {3023, 24, 0x394be0},  {9000, 24, 0x395880},  {10000, 24, 0x3959b0},
      {10001, 32, 0x394c40}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.type);
    guest::res_bytes_forget(SLOT);  // each the first object made for the bytes
    const u32 o = create(k.type, 5);
    EXPECT_EQ(get_u32(HEAP_BOTTOM_WORD), o + ((k.bytes + 15) & ~15u));  // blocks of 16
    EXPECT_EQ(get_u32(o + RES_VTABLE), k.vtable);
    EXPECT_EQ(get_u32(o + RES_DATA), 0x710000u);
  }
  // the data-table relocation of the scene-record class runs on its data
  EXPECT_EQ(get_u32(0x710000 + guest::SEQSCENE_RECORDS), 0x710020u);
}

TEST_F(KeyedResources, ClassesWithFieldsOfTheirOwn) {
  pack(HANDLE_A, PACK_A, {{5, 0x1234, 0x710000, 0}});
  // save data: size and data
  u32 o = create(30, 5);
  EXPECT_EQ(get_u32(o), 0x394c70u);
  EXPECT_EQ(get_u32(o + 20), 0x1234u);
  EXPECT_EQ(get_u32(o + 24), 0x710000u);
  // 5000: data, three zero words, -1.0 and a zero word, in 44 bytes
  for (u32 w = 0; w < 44; w += 4) put_u32(get_u32(HEAP_BOTTOM_WORD) + w, 0xaaaaaaaa);
  guest::res_bytes_forget(SLOT);  // each the first object made for the bytes
  o = create(5000, 5);
  EXPECT_EQ(get_u32(HEAP_BOTTOM_WORD), o + 48);
  EXPECT_EQ(get_u32(o), 0x394bd0u);
  EXPECT_EQ(get_u32(o + 20), 0x710000u);
  EXPECT_EQ(get_u32(o + 24) | get_u32(o + 28) | get_u32(o + 32) | get_u32(o + 40), 0u);
  EXPECT_EQ(get_f32(o + 36), -1.0f);
  // a font: its data at +24; +20 is left to its preparation
  put_u32(get_u32(HEAP_BOTTOM_WORD) + 20, 0x5555);
  guest::res_bytes_forget(SLOT);
  o = create(6005, 5);
  EXPECT_EQ(get_u32(o), 0x394bc0u);
  EXPECT_EQ(get_u32(o + 24), 0x710000u);
  EXPECT_EQ(get_u32(o + 20), 0x5555u);
  // key -1: no data, whatever the pack holds
  o = create(3000, -1);
  EXPECT_EQ(get_u32(o + RES_DATA), 0u);
}

// A world's name: 64 bytes zeroed, then the text with its terminator; a longer text keeps its
// first 63 characters.
TEST_F(KeyedResources, WorldNamesFillTheirBuffer) {
  pack(HANDLE_A, PACK_A, {});
  const std::string n63(63, 'w'), n70 = std::string(63, 'x') + "overlong";
  struct Case {
    std::string name, kept;
  };
  const Case cases[] = {{"castle", "castle"}, {n63, n63}, {n70, std::string(63, 'x')}};
  for (const Case& k : cases) {
    for (u32 w = 0; w < 84; w += 4) put_u32(get_u32(HEAP_BOTTOM_WORD) + w, 0xaaaaaaaa);
    put_string(0x660000, k.name);
    const u32 o = create(1000, -1, HANDLE_A, 0x660000);
    EXPECT_EQ(get_u32(HEAP_BOTTOM_WORD), o + 96);  // 84 bytes, rounded up
    EXPECT_EQ(get_u32(o), 0x394c10u);
    EXPECT_EQ(get_string(o + RES_DATA, 64), k.kept);
    EXPECT_EQ(get_u8(o + RES_DATA + 63), 0);
    for (u32 i = u32(k.kept.size()); i < 64; ++i) EXPECT_EQ(get_u8(o + RES_DATA + i), 0) << i;
  }
}

TEST_F(KeyedResources, UnknownTypesAreLoggedAndTakeTheFallbackClass) {
  pack(HANDLE_A, PACK_A, {{5, 0, 0x710000, 0}});
  put_string(FMT_RES_UNKNOWN_TYPE, "odd type %d");
  for (u32 type : {3006u, 3018u, 5u, 99999u}) {
    guest::res_bytes_forget(SLOT);
    const u32 o = create(type, 5);
    EXPECT_EQ(get_u32(o), 0x394c20u);
    EXPECT_EQ(get_u32(HEAP_BOTTOM_WORD), o + 32);  // 24 bytes, rounded up
    EXPECT_EQ(get_string(0x3bdb90 + 128 * 0, 128).substr(0, 8), "odd type");
  }
}

TEST_F(KeyedResources, AFailedAllocationMakesNoObject) {
  pack(HANDLE_A, PACK_A, {{5, 0, 0x710000, 0}});
  put_u32(HEAP_FREE_WORD, 60);  // room for a 24-byte object, not for a 68-byte one
  const u32 bottom = get_u32(HEAP_BOTTOM_WORD);
  EXPECT_EQ(create(100, 5), 0u);
  EXPECT_EQ(get_u32(HEAP_BOTTOM_WORD), bottom);
  // in a population: the entry's value becomes 0 and the others go on
  const auto g = image({{1, 0, {{100, 5}, {3000, -1}}}});
  EXPECT_EQ(populate(), 1u);
  EXPECT_EQ(value(g[0], 0), 0u);
  EXPECT_NE(value(g[0], 1), 0u);
}

// The font object is cleared, then built from the font file at the object's data word: a file
// of one glyph in one bucket, without texture pages.
// A font file of one glyph in one bucket, without texture pages.
void plant_font_file(u32 file) {
  mem_store16(file + guest::FH_GLYPH_COUNT, 1);
  mem_store16(file + guest::FH_BUCKETS, 1);
  mem_store32(file + guest::FH_GLYPHS, guest::FH_BUCKET_TABLE + 4);
}

TEST_F(KeyedResources, FontPreparationBuildsTheFont) {
  constexpr u32 O = 0x650000, FILE = 0x710000;
  plant_font_file(FILE);
  put_u32(O + 24, FILE);
  EXPECT_EQ(call<u32>(FONT_PREPARE, O), 1u);
  const u32 font = get_u32(O + RES_DATA);
  EXPECT_EQ(font, HEAP + 16);
  EXPECT_EQ(get_u32(HEAP_BOTTOM_WORD), font + 64);  // 52 bytes, rounded up
  EXPECT_EQ(get_u32(font + guest::FONT_HEADER), FILE);
  EXPECT_EQ(get_u32(font + guest::FONT_GLYPHS_END),
            FILE + guest::FH_BUCKET_TABLE + 4 + guest::FG_BYTES) << "the glyphs relocated";
  // a file the font module refuses gives the object no font (the record made for it stays
  // cleared), and the directory goes on
  put_u32(O + 24, 0x720000);
  put_u32(HEAP_BOTTOM_WORD, HEAP + 16), put_u32(HEAP_FREE_WORD, HEAP_BYTES - 16);
  put_u32(font + guest::FONT_HEADER, 0x55);
  EXPECT_EQ(call<u32>(FONT_PREPARE, O), 1u);
  EXPECT_EQ(get_u32(O + RES_DATA), 0u);
  EXPECT_EQ(get_u32(font + guest::FONT_HEADER), 0u);
  // without memory the font is left out before anything is written at address 0, and the
  // directory goes on
  put_u32(HEAP_FREE_WORD, 16);
  EXPECT_EQ(call<u32>(FONT_PREPARE, O), 1u);
  EXPECT_EQ(get_u32(O + RES_DATA), 0u);
  EXPECT_EQ(get_u32(0), 0u);
}

// The heap refuses the font record of the first font entry (its object made, its prepare's block
// the next): that font is left out, one line, and the population goes on to the table and the
// second font after it, which are made.
TEST_F(KeyedResources, AFontTheHeapHasNoRoomForIsLeftOutAndTheDirectoryGoesOn) {
  constexpr u32 A = 0x70f000, F1 = 0x711000, F2 = 0x712000, T = 0x713000;
  constexpr u32 FONT_CLASS = 0x394bc0, TABLE_TYPE = 3000, FONT_TYPE = 6005;
  for (u32 word : {0x3834e8u, A}) put_string(word, "PACK");
  for (u32 word : {0x3834f0u, A + 4}) put_string(word, "PK01");
  put_u32(FONT_CLASS + RES_PREPARE, FONT_PREPARE);
  plant_font_file(F1);
  plant_font_file(F2);
  pack(HANDLE_A, A, {{6, 0x100, F1, 0}, {5, 0x100, T, 0}, {7, 0x100, F2, 0}});
  const auto g = image({{21, 1, {{FONT_TYPE, 6}}}, {1, 0, {{TABLE_TYPE, 5}}}, {21, 2, {{FONT_TYPE, 7}}}});
  heap_refuse(GuestHeap::BOTTOM, heap_refusal.given[size_t(GuestHeap::BOTTOM)] + 2);
  host::diag_limits_reset();
  testing::internal::CaptureStderr();
  const bool kept = test::low_memory_kept([&] { EXPECT_EQ(populate(), 1u); });
  const std::string err = testing::internal::GetCapturedStderr();
  heap_refuse(GuestHeap::BOTTOM, 0);
  EXPECT_TRUE(kept) << "nothing written in the page at address 0";
  const u32 refused = value(g[0], 0);
  ASSERT_NE(refused, 0u);
  EXPECT_EQ(get_u32(refused + RES_DATA), 0u) << "no font";
  EXPECT_EQ(guest::keyed_font(refused), 0u);
  EXPECT_NE(value(g[1], 0), 0u) << "the table after it";
  const u32 made = value(g[2], 0);
  ASSERT_NE(made, 0u);
  EXPECT_NE(guest::keyed_font(made), 0u) << "the second font";
  EXPECT_EQ(get_u32(get_u32(made + RES_DATA) + guest::FONT_HEADER), F2);
  char line[160];
  std::snprintf(line, sizeof line,
                "[keytable] no room in the heap for the font record of the object at %08x (52 "
                "bytes): no font\n",
                refused);
  EXPECT_NE(err.find(line), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// A font entry of no data (of key -1, of a key in neither pack, or one whose record names bytes
// in another class's resource, which the directory refuses with its one line) makes no font: no
// font record on the heap, and no font made of what lies at address 0, where the text module
// would have read a font file and turned its offsets into addresses (here the page holds one).
// The directory goes on; no other line.
TEST_F(KeyedResources, AFontEntryOfNoDataMakesNoFont) {
  constexpr u32 A = 0x70f000, T = 0x711000;
  constexpr u32 FONT_CLASS = 0x394bc0, TABLE_TYPE = 3000, FONT_TYPE = 6005;
  for (u32 word : {0x3834e8u, A}) put_string(word, "PACK");
  for (u32 word : {0x3834f0u, A + 4}) put_string(word, "PK01");
  put_u32(FONT_CLASS + RES_PREPARE, FONT_PREPARE);
  // A font file at address 0, which a font made of no data would be made of; the test's own
  // planting and reading there.
  {
    const NullPageQuiet own;
    plant_font_file(0);
  }
  const auto low_page = [] {
    const NullPageQuiet own;
    std::vector<u8> b(0x100);
    mem_read_block(0, b.data(), u32(b.size()));
    return b;
  };
  const std::vector<u8> page = low_page();
  // key 5 a data table's file; key 6's record names bytes inside it
  pack(HANDLE_A, A, {{5, 0x100, T, 0}, {6, 0x40, T + 0x40, 0}});
  const auto g = image({{1, 0, {{TABLE_TYPE, 5}}},
                        {21, 1, {{FONT_TYPE, 6}}},
                        {21, 2, {{FONT_TYPE, -1}}},
                        {21, 3, {{FONT_TYPE, 9}}}});
  const u32 heap_before = get_u32(HEAP_BOTTOM_WORD);
  host::diag_limits_reset();
  testing::internal::CaptureStderr();
  ASSERT_EQ(populate(), 1u);
  const std::string err = testing::internal::GetCapturedStderr();
  const auto lines_with = [&err](const std::string& part) {
    size_t n = 0;
    for (size_t at = err.find(part); at != std::string::npos; at = err.find(part, at + 1)) ++n;
    return n;
  };
  for (u32 i = 1; i <= 3; ++i) {
    const u32 o = value(g[i], 0);
    ASSERT_NE(o, 0u) << i;
    EXPECT_EQ(get_u32(o + 24), 0u) << i << ": no data";
    EXPECT_EQ(get_u32(o + RES_DATA), 0u) << i << ": no font";
    EXPECT_EQ(guest::keyed_font(o), 0u) << i;
  }
  EXPECT_EQ(low_page(), page) << "the page at 0 as it was";
  // the objects alone: a data table's of 24 bytes and three fonts' of 28, each rounded to 16
  EXPECT_EQ(get_u32(HEAP_BOTTOM_WORD) - heap_before, 32u * 4) << "no font record";
  char line[160];
  std::snprintf(line, sizeof line,
                "[res] entry of type %u, key 6: its data at %08x lies in a resource of another "
                "class (%08x) or in part of one: no data\n",
                FONT_TYPE, T + 0x40, guest::res_type_class(TABLE_TYPE));
  EXPECT_EQ(lines_with(line), 1u) << err;
  EXPECT_EQ(lines_with("["), 1u) << err;
}

// A taker takes a holder only when it is an object the directory made, of the taker's class: a
// record that is none (the word an entry keeps from its image where the directory made no object
// for it, any record planted beside the directory's) gives nothing, with one line, however sound
// the resource its word names. The same record, once it is the directory's object of that class,
// gives that resource.
TEST_F(KeyedResources, ARecordTheDirectoryDidNotMakeHoldsNothing) {
  constexpr u32 R = 0x650000, MESH = 0x700000, SURFACE = 0x710000, DRAWN = 0x720000,
                FONT_FILE = 0x730000, FONT = 0x740000, TABLE = 0x750000;
  test::note_mesh(MESH, 0x100, true);
  test::note_image_surface(SURFACE);
  guest::res_prepared_mark(DRAWN);
  guest::res_bytes_note(3, FONT_FILE, 0x100, guest::RES_CLASS_FONT);
  guest::res_made_note(FONT_FILE, FONT);
  guest::res_bytes_note(3, TABLE, 0x100, guest::res_type_class(3000));
  u32 data = 0;
  const struct Case {
    const char* what;
    u32 cls, word;
    std::function<u32()> take;  // what the taker gives of R
    u32 gives;                  // what it gives of the directory's object
    const char* line;           // its line for a record the directory did not make
  } cases[] = {
      {"a mesh holder", guest::RES_CLASS_MESH, MESH,
       [] { return guest::keyed_holder_data(R, guest::RES_CLASS_MESH, "model", "mesh"); }, MESH,
       "[model] mesh refused: 00650000 is no resource object the directory made\n"},
      {"an image holder", guest::RES_CLASS_SURFACE, SURFACE,
       [] { return guest::keyed_image_surface(R); }, SURFACE,
       "[image] image: 00650000 is no resource object the directory made: not drawn\n"},
      {"a draw resource holder", DRAW_CLASS, DRAWN, [] { return guest::draw_res_held(R); }, DRAWN,
       "[draw] draw resource holder: 00650000 is no resource object the directory made: it holds none\n"},
      {"a font entry", guest::RES_CLASS_FONT, FONT, [] { return guest::keyed_font(R); }, FONT,
       "[keytable] font entry: 00650000 is no resource object the directory made: no font\n"},
      {"a data table entry", guest::res_type_class(3000), TABLE,
       [&data] { return guest::keyed_pack_data(R, 3000, &data) ? data : 0u; }, TABLE,
       "[keytable] entry 3000: 00650000 is no resource object the directory made: no data\n"},
      {"the world entry", guest::res_type_class(1000), 0x656e6f,
       [] { return guest::keyed_world_name(R); }, R + RES_DATA,
       "[keytable] entry 1000: 00650000 is no resource object the directory made: no world\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    test::plant_holder(R, k.cls, k.word);
    put_u32(R + 24, FONT_FILE);  // a font object's file
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    EXPECT_EQ(k.take(), k.gives);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    guest::res_object_forget(R);
    testing::internal::CaptureStderr();
    EXPECT_EQ(k.take(), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), k.line);
  }
}

// A text slot takes from a directory object only the font the font class made for it: another
// class's object made first for the font's key (a save object's size, a pack resource, a world
// object's own name, a draw resource the run-time prepared) gives none, with one line, and so
// does a font whose memory went back to the heap; no object gives none quietly. A holder of draw
// resources takes no font either.
TEST_F(KeyedResources, ATextSlotTakesOnlyAFontTheFontClassMade) {
  constexpr u32 O = 0x650000, OTHER = 0x660000, FILE = 0x710000, DRAWN = 0x730000;
  plant_font_file(FILE);
  guest::res_bytes_note(3, FILE, 0x100, guest::RES_CLASS_FONT);  // the font file, as noted
  test::plant_holder(O, guest::RES_CLASS_FONT, 0);  // the font class's object for it
  put_u32(O + 24, FILE);
  ASSERT_EQ(call<u32>(FONT_PREPARE, O), 1u);
  const u32 font = get_u32(O + RES_DATA);
  ASSERT_NE(font, 0u);
  EXPECT_EQ(guest::keyed_font(O), font);
  EXPECT_EQ(guest::keyed_font(0), 0u);
  // A draw resource of the supported version, without parts or textures, that its class prepared.
  put_u32(DRAWN + guest::DRES_VERSION, guest::DRES_SUPPORTED_VERSION);
  guest::res_bytes_note(3, DRAWN, 0x100, DRAW_CLASS);
  put_u32(OTHER + RES_DATA, DRAWN);
  EXPECT_EQ(call<u32>(DRAW_PREPARE, OTHER), 1u);
  ASSERT_TRUE(guest::res_prepared(DRAWN));
  // A holder whose word is the font holds no draw resource (the draw preparation marked none
  // there), nor does the font class's object, once the directory made it so.
  constexpr u32 NAMING = 0x670000;
  test::plant_holder(NAMING, DRAW_CLASS, font);
  host::diag_limits_reset();
  testing::internal::CaptureStderr();
  EXPECT_EQ(guest::draw_res_held(NAMING), 0u) << "a font is no draw resource";
  EXPECT_NE(testing::internal::GetCapturedStderr().find("is no draw resource"), std::string::npos);
  testing::internal::CaptureStderr();
  EXPECT_EQ(guest::draw_res_held(O), 0u) << "a font's object holds no draw resource";
  EXPECT_NE(testing::internal::GetCapturedStderr().find("is of another class"), std::string::npos);
  EXPECT_EQ(guest::keyed_font(O), font);
  // A font class's object whose word is none of the fonts that class made.
  guest::res_object_note(OTHER, guest::RES_CLASS_FONT);
  struct Case {
    const char* what;
    u32 word;
  };
  for (const Case& k : {Case{"a save object's size", 0x100}, Case{"a pack resource", FILE},
                        Case{"a world object's name", OTHER + RES_DATA},
                        Case{"a draw resource the run-time prepared", DRAWN}}) {
    SCOPED_TRACE(k.what);
    host::diag_limits_reset();
    put_u32(OTHER + RES_DATA, k.word);
    testing::internal::CaptureStderr();
    EXPECT_EQ(guest::keyed_font(OTHER), 0u);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("is no font the font class made"), std::string::npos) << err;
  }
  // An object the directory made of another class is asked nothing: a save object, whose words
  // +20 and +24 are its size and data, names no font whatever they hold.
  put_u32(OTHER + RES_DATA, font);
  put_u32(OTHER + 24, FILE);
  guest::res_object_note(OTHER, 0x394c70);
  host::diag_limits_reset();
  testing::internal::CaptureStderr();
  EXPECT_EQ(guest::keyed_font(OTHER), 0u);
  const std::string said = testing::internal::GetCapturedStderr();
  char line[128];
  std::snprintf(line, sizeof line,
                "[keytable] font entry: its object at %08x is of another class (00394c70): no "
                "font\n",
                OTHER);
  EXPECT_EQ(said, line);
  guest::heap_reset(ctx);
  EXPECT_EQ(guest::keyed_font(O), 0u) << "the font's memory went back to the heap";
}

TEST_F(KeyedResources, DrawPreparationKeepsTheAuxWord) {
  constexpr u32 O = 0x650000;
  // a draw resource of the supported version, without parts or textures
  put_u32(0x710000 + guest::DRES_VERSION, guest::DRES_SUPPORTED_VERSION);
  put_u32(O + RES_AUX, 0xa1), put_u32(O + RES_DATA, 0x710000);
  EXPECT_EQ(call<u32>(DRAW_PREPARE, O), 1u);
  EXPECT_EQ(get_u32(G_DRAW_RES_AUX), 0xa1u);
  EXPECT_EQ(get_u8(0x710000 + guest::DRES_PREPARED), 1) << "prepared in place once";
}

// A resource the run-time did not prepare holds offsets where the draws walk pointers: whatever
// refused it (its file saying it is prepared already, its header past the bytes its pack read,
// its part table outside memory), it is let go of, the object keeping no data, with one line and
// nothing of it written.
TEST_F(KeyedResources, DrawPreparationLetsGoOfEveryRefusal) {
  constexpr u32 O = 0x650000, R = 0x710000;
  struct Case {
    const char* what;
    u8 flag;
    u32 noted;  // the bytes its pack read (0: no pack's)
    u32 parts, table;
    const char* line;
  };
  const Case cases[] = {
      {"its file says it is prepared", 1, 0, 0x7fffffff, 0,
       "[draw] resource 00710000 refused: its file says it is prepared\n"},
      {"its header past the one byte its pack read", 0, 1, 0, 0,
       "[draw] resource 00710000 refused: bad header\n"},
      {"its part table outside memory", 0, 0, 1, 0x10000000,
       "[draw] resource 00710000 refused: bad part table\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    host::diag_limits_reset();
    guest::res_bytes_forget(SLOT);
    if (k.noted != 0) guest::res_bytes_note(SLOT, R, k.noted);
    put_u32(R + guest::DRES_VERSION, guest::DRES_SUPPORTED_VERSION);
    put_u8(R + guest::DRES_PREPARED, k.flag);
    put_u32(R + guest::DRES_PART_COUNT, k.parts);
    put_u32(R + guest::DRES_PARTS, k.table);
    std::vector<u32> before;
    for (u32 a = R; a < R + 0x100; a += 4) before.push_back(get_u32(a));
    put_u32(O + RES_DATA, R);
    testing::internal::CaptureStderr();
    EXPECT_EQ(call<u32>(DRAW_PREPARE, O), 1u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), k.line);
    EXPECT_EQ(get_u32(O + RES_DATA), 0u) << "the object keeps no data";
    for (u32 a = R, i = 0; a < R + 0x100; a += 4, ++i) EXPECT_EQ(get_u32(a), before[i]);
  }
}

// One draw resource under two ids (two records of the pack naming one file): the first object
// prepares it, the second keeps the resource the run-time prepared, its byte +12 set by that
// preparation, not by its file; both hold it, relocated once. A file that sets its own byte +12
// is still refused, by both.
TEST_F(KeyedResources, ADrawResourceUnderTwoIdsIsHeldByBoth) {
  constexpr u32 A = 0x70ff00, R = 0x710000, BYTES = 0x100;
  for (u32 word : {0x3834e8u, A}) put_string(word, "PACK");
  for (u32 word : {0x3834f0u, A + 4}) put_string(word, "PK01");
  put_u32(DRAW_CLASS + RES_PREPARE, DRAW_PREPARE);
  for (const u8 flag : {0, 1}) {
    SCOPED_TRACE(int(flag));
    host::diag_limits_reset();
    call<void>(CLEAR, SLOT);
    for (u32 a = R; a < R + BYTES; a += 4) put_u32(a, 0);
    // One part without elements, at 0x60; the part table at 0x50.
    put_u32(R + guest::DRES_VERSION, guest::DRES_SUPPORTED_VERSION);
    put_u8(R + guest::DRES_PREPARED, flag);
    put_u32(R + guest::DRES_PART_COUNT, 1);
    put_u32(R + guest::DRES_PARTS, 0x50);
    put_u32(R + 0x50, 0x60);
    pack(HANDLE_A, A, {{5, BYTES, R, 0}, {6, BYTES, R, 0}});
    const auto g = image({{1, 0, {{2000, 5}, {2001, 6}}}});
    testing::internal::CaptureStderr();
    ASSERT_EQ(populate(), 1u);
    const std::string said = testing::internal::GetCapturedStderr();
    const u32 o5 = value(g[0], 0), o6 = value(g[0], 1);
    ASSERT_NE(o5, 0u);
    ASSERT_NE(o6, 0u);
    EXPECT_NE(o5, o6) << "an object for each id";
    const u32 held = flag == 0 ? R : 0u;
    EXPECT_EQ(get_u32(o5 + RES_DATA), held);
    EXPECT_EQ(get_u32(o6 + RES_DATA), held);
    EXPECT_EQ(guest::res_prepared(R), flag == 0);
    EXPECT_EQ(get_u32(R + guest::DRES_PARTS), flag == 0 ? R + 0x50 : 0x50u) << "relocated once";
    EXPECT_EQ(get_u32(R + 0x50), flag == 0 ? R + 0x60 : 0x60u);
    const std::string line = "[draw] resource 00710000 refused: its file says it is prepared\n";
    EXPECT_EQ(said, flag == 0 ? "" : line + line) << "one line for each holder";
  }
}

// One pack's bytes are one class's resource: an entry of another class whose record names the
// start or a part of a resource an object was made for first, or a record sharing only some of
// its bytes, gets an object without data (one line), and the first resource keeps its note, its
// class and what its class made of it: the draw resource stays prepared and its part table as its
// preparation left it, in either order of the entries. So does an entry of its own class naming a
// part of it: the draw class prepares its resources in place, and a part prepared again would
// rewrite the whole's words.
TEST_F(KeyedResources, BytesOfAnotherClasssResourceGiveAnObjectNoData) {
  constexpr u32 A = 0x70ff00, R = 0x710000, BYTES = 0x100;
  for (u32 word : {0x3834e8u, A}) put_string(word, "PACK");
  for (u32 word : {0x3834f0u, A + 4}) put_string(word, "PK01");
  put_u32(DRAW_CLASS + RES_PREPARE, DRAW_PREPARE);
  struct Case {
    const char* what;
    u32 type;        // the second resource's entry type
    u32 at, bytes;   // its record
    bool draw_first;
  };
  const Case cases[] = {
      {"a mesh at the draw resource's part", 0, R + 0x60, 0x40, true},
      {"a mesh at the draw resource's part, its entry first", 0, R + 0x60, 0x40, false},
      {"a Surface at the draw resource's start", 2, R, BYTES, true},
      {"a record of the draw class past the resource's end, its file's part", 2001, R + 0x80,
       BYTES, true},
      {"a part of it of the draw class", 2001, R + 0x60, 0x40, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    host::diag_limits_reset();
    call<void>(CLEAR, SLOT);
    for (u32 a = R; a < R + 2 * BYTES; a += 4) put_u32(a, 0);
    // One part without elements, at 0x60; the part table at 0x50.
    put_u32(R + guest::DRES_VERSION, guest::DRES_SUPPORTED_VERSION);
    put_u32(R + guest::DRES_PART_COUNT, 1);
    put_u32(R + guest::DRES_PARTS, 0x50);
    put_u32(R + 0x50, 0x60);
    pack(HANDLE_A, A, {{5, BYTES, R, 0}, {6, k.bytes, k.at, 0}});
    const std::vector<Entry> draw = {{2000, 5}}, other = {{k.type, 6}};
    std::vector<Entry> entries = k.draw_first ? draw : other;
    entries.push_back(k.draw_first ? other[0] : draw[0]);
    const auto g = image({{1, 0, entries}});
    testing::internal::CaptureStderr();
    ASSERT_EQ(populate(), 1u);
    const std::string said = testing::internal::GetCapturedStderr();
    const u32 o5 = value(g[0], k.draw_first ? 0 : 1), o6 = value(g[0], k.draw_first ? 1 : 0);
    ASSERT_NE(o6, 0u);
    EXPECT_EQ(get_u32(o6 + RES_DATA), !k.draw_first ? k.at : 0u);
    if (!k.draw_first) {
      // The mesh's entry made first, the draw resource's record holds its bytes and more: the
      // draw resource is the one refused, and nothing of it is prepared.
      EXPECT_EQ(get_u32(o5 + RES_DATA), 0u);
      EXPECT_FALSE(guest::res_prepared(R));
      EXPECT_EQ(get_u32(R + guest::DRES_PARTS), 0x50u);
      EXPECT_EQ(guest::res_bytes_class(k.at), guest::res_type_class(k.type));
      continue;
    }
    EXPECT_EQ(get_u32(o5 + RES_DATA), R);
    EXPECT_TRUE(guest::res_prepared(R));
    EXPECT_EQ(get_u32(R + guest::DRES_PARTS), R + 0x50) << "its part table as prepared";
    EXPECT_EQ(get_u32(R + 0x50), R + 0x60);
    EXPECT_EQ(guest::res_bytes_left(R), BYTES);
    EXPECT_EQ(guest::res_bytes_class(R + 0x60), DRAW_CLASS);
    EXPECT_TRUE(guest::res_bytes_starts_of(R, DRAW_CLASS));
    EXPECT_FALSE(guest::res_bytes_starts_of(R, guest::res_type_class(0)));
    EXPECT_FALSE(guest::res_bytes_starts_of(k.at, guest::res_type_class(k.type)));
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
}

// A record naming bytes its pack's load never read (here inside a resource another slot's pack
// holds, which its class prepared) is no resource: its object gets no data, one line, and the
// other resource keeps its note and its mark.
TEST_F(KeyedResources, ARecordOfBytesItsPackNeverReadIsNoResource) {
  constexpr u32 A = 0x70ff00, R = 0x720000, BYTES = 0x100;
  for (u32 word : {0x3834e8u, A}) put_string(word, "PACK");
  for (u32 word : {0x3834f0u, A + 4}) put_string(word, "PK01");
  call<void>(CLEAR, SLOT);
  guest::res_bytes_note(2, R, BYTES, DRAW_CLASS);
  guest::res_prepared_mark(R);
  // The pack's own file (key 5) and a record of key 6 at R + 0x10, past the bytes its load read.
  pack(HANDLE_A, A, {{5, 0x40, 0x710000, 0}, {6, 0x40, R + 0x10, 0}});
  put_u32(A + 16, 0x710040 - A);
  const auto g = image({{1, 0, {{3000, 5}, {2000, 6}}}});
  testing::internal::CaptureStderr();
  ASSERT_EQ(populate(0), 1u);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(get_u32(value(g[0], 0) + RES_DATA), 0x710000u);
  EXPECT_EQ(get_u32(value(g[0], 1) + RES_DATA), 0u);
  EXPECT_EQ(said, "[res] entry of type 2000, key 6: its pack read no bytes at 00720010: no data\n");
  u32 start = 0, end = 0;
  ASSERT_TRUE(guest::res_bytes_span(R + 0x10, &start, &end));
  EXPECT_EQ(start, R);
  EXPECT_EQ(end, R + BYTES);
  EXPECT_TRUE(guest::res_prepared(R));
  EXPECT_EQ(guest::res_bytes_class(R), DRAW_CLASS);
}

// A holder takes only its own class's resource, whatever its word: a world object (the first
// made for key -1, which the other entries of key -1 share) whose name spells the address of a
// Surface its class laid out, of a mesh or of a data table is no image holder, mesh holder or
// table: its takers take nothing, and its table's size query is not asked. The objects of those
// classes over the same files take them.
TEST_F(KeyedResources, AHolderOfAnotherClassTakesNoResourceItsWordNames) {
  constexpr u32 A = 0x70f000, S = 0x711230, M = 0x712340, T = 0x713450;
  for (u32 word : {0x3834e8u, A}) put_string(word, "PACK");
  for (u32 word : {0x3834f0u, A + 4}) put_string(word, "PK01");
  put_u32(0x3927b0 + RES_PREPARE, 0x127e00);  // the data class lays its Surface out
  std::vector<u32> texels(64, 0xff102030);
  const std::vector<u8> surface = test::surface_file(8, 8, texels);
  put_bytes(S, surface);
  pack(HANDLE_A, A, {{5, u32(surface.size()), S, 0}, {6, 0x100, M, 0}, {7, 0x100, T, 0}});
  const u32 size_op = fake();
  u32 size_calls = 0;
  stub_with(size_op, [&](GuestContext& c) {
    ++size_calls;
    reg_set_u32(c, R_V0, 0);
  });
  put_u32(0x394c10 + guest::IMAGE_HOLDER_OP_SIZE, size_op);
  for (const u32 named : {S, M, T}) {
    SCOPED_TRACE(testing::Message() << std::hex << named);
    call<void>(CLEAR, SLOT);
    host::diag_limits_reset();
    const std::string name = {char(named), char(named >> 8), char(named >> 16)};
    const auto g = image({{1, 0, {{1000, -1, name}, {2, 5}, {0, 6}, {3000, 7}}},
                          {23, 70, {{7000, -1}}}});
    ASSERT_EQ(populate(0), 1u);
    const u32 world = value(g[0], 0), image = value(g[1], 0);
    ASSERT_EQ(image, world) << "the image entry shares key -1's object";
    ASSERT_EQ(get_u32(world + RES_DATA), named) << "its name spells the address";
    EXPECT_EQ(guest::res_object_class(world), 0x394c10u);
    testing::internal::CaptureStderr();
    EXPECT_EQ(guest::keyed_image_surface(world), 0u);
    constexpr u32 SIZE_OUT = 0x650100;
    put_words(SIZE_OUT, {1, 1});
    guest::keyed_image_size(ctx, world, SIZE_OUT, SIZE_OUT + 4);
    EXPECT_EQ(guest::keyed_holder_data(world, guest::RES_CLASS_MESH), 0u);
    u32 data = 1;
    EXPECT_FALSE(guest::keyed_pack_data(world, 3000, &data));
    EXPECT_EQ(data, 0u);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(size_calls, 0u);
    EXPECT_EQ(get_u32(SIZE_OUT) | get_u32(SIZE_OUT + 4), 0u) << "no size";
    EXPECT_NE(said.find("of another class"), std::string::npos) << said;
    // The holders of its class take each file.
    EXPECT_EQ(guest::keyed_image_surface(value(g[0], 1)), S);
    EXPECT_EQ(guest::keyed_holder_data(value(g[0], 2), guest::RES_CLASS_MESH), M);
    EXPECT_TRUE(guest::keyed_pack_data(value(g[0], 3), 3000, &data));
    EXPECT_EQ(data, T);
  }
}

// The takers of draw resources, fonts and save data ask their holder its class before they read
// a word of it. The first object made for a key is every entry's of that key: a world object
// whose name spells the address of another key's draw resource the run-time prepared, of its
// font file or of its save data; a plain object of 24 bytes, past whose end (in the heap's
// padding before the next object) lies a word that names that font file or save data, where
// the font and save takers read their holder's +24; a save object (its size, then its data).
// Each is refused with one line naming its class: nothing taken, none of its words read. The
// objects of each resource's own class (the draw resource, the font and the save data under
// their own keys) take it.
TEST_F(KeyedResources, ATakerOfDrawResourcesFontsOrSaveDataAsksItsHolderItsClassFirst) {
  constexpr u32 A = 0x70f000, D = 0x712340, F = 0x713450, S = 0x714560;
  constexpr u32 WORLD = 1000, PLAIN = 7, SAVE = 30, DRAW = 2000, FONT = 6005;
  constexpr u32 SAVE_CLASS = 0x394c70, FONT_CLASS = 0x394bc0, PLAIN_CLASS = 0x394c20,
                WORLD_CLASS = 0x394c10;
  for (u32 word : {0x3834e8u, A}) put_string(word, "PACK");
  for (u32 word : {0x3834f0u, A + 4}) put_string(word, "PK01");
  put_u32(DRAW_CLASS + RES_PREPARE, DRAW_PREPARE);
  put_u32(FONT_CLASS + RES_PREPARE, FONT_PREPARE);
  enum class Taker { DRAW_RESOURCE, FONT_SLOT, SAVE_DATA };
  struct Case {
    const char* what;
    u32 first, first_class;
    Taker taker;
  };
  const Case cases[] = {
      {"a world object first for a draw resource's key", WORLD, WORLD_CLASS, Taker::DRAW_RESOURCE},
      {"a world object first for a font's key", WORLD, WORLD_CLASS, Taker::FONT_SLOT},
      {"a world object first for a save data's key", WORLD, WORLD_CLASS, Taker::SAVE_DATA},
      {"a plain object first for a draw resource's key", PLAIN, PLAIN_CLASS, Taker::DRAW_RESOURCE},
      {"a plain object first for a font's key", PLAIN, PLAIN_CLASS, Taker::FONT_SLOT},
      {"a plain object first for a save data's key", PLAIN, PLAIN_CLASS, Taker::SAVE_DATA},
      {"a save object first for a draw resource's key", SAVE, SAVE_CLASS, Taker::DRAW_RESOURCE},
      {"a save object first for a font's key", SAVE, SAVE_CLASS, Taker::FONT_SLOT},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    call<void>(CLEAR, SLOT);
    plant_heap(HEAP, HEAP_BYTES);
    // A draw resource of the supported version without parts or textures, a font file, save
    // data, as their files give them (their classes prepare them in place).
    for (u32 at : {D, F}) put_bytes(at, std::vector<u8>(0x100, 0));
    put_u32(D + guest::DRES_VERSION, guest::DRES_SUPPORTED_VERSION);
    plant_font_file(F);
    pack(HANDLE_A, A, {{5, 0x100, D, 0}, {6, 0x100, F, 0}, {7, 0x40, S, 0}});
    const u32 named = k.taker == Taker::DRAW_RESOURCE ? D : k.taker == Taker::FONT_SLOT ? F : S;
    const u32 type = k.taker == Taker::DRAW_RESOURCE ? DRAW : k.taker == Taker::FONT_SLOT ? FONT
                                                                                       : SAVE;
    const std::string name =
        k.first == WORLD ? std::string{char(named), char(named >> 8), char(named >> 16)} : "";
    // The resources' own objects first; then the hostile key (-1: no data), first made by `first`.
    const auto g = image({{1, 0, {{DRAW, 5}, {FONT, 6}, {SAVE, 7}}},
                          {2, 0, {{k.first, -1, name}, {type, -1}}}});
    ASSERT_EQ(populate(0), 1u);
    const u32 holder = value(g[1], 1);
    ASSERT_EQ(holder, value(g[1], 0)) << "the entry shares the key's first object";
    EXPECT_EQ(guest::res_object_class(holder), k.first_class);
    if (k.first == WORLD) {
      ASSERT_EQ(get_u32(holder + RES_DATA), named) << "its name spells it";
    }
    if (k.first == PLAIN) put_u32(holder + 24, named);  // past its 24 bytes
    ASSERT_TRUE(guest::res_prepared(D));
    const u32 font = get_u32(value(g[0], 1) + RES_DATA);
    ASSERT_NE(font, 0u);
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    u32 taken = 0;
    switch (k.taker) {
      case Taker::DRAW_RESOURCE: taken = guest::draw_res_held(holder); break;
      case Taker::FONT_SLOT: taken = guest::keyed_font(holder); break;
      case Taker::SAVE_DATA:
        EXPECT_FALSE(guest::keyed_pack_data(holder, s32(SAVE), &taken));
        break;
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(taken, 0u) << "nothing taken";
    char line[160];
    if (k.taker == Taker::DRAW_RESOURCE)
      std::snprintf(line, sizeof line,
                    "[draw] draw resource holder: its object at %08x is of another class (%08x): it "
                    "holds none\n",
                    holder, k.first_class);
    else if (k.taker == Taker::FONT_SLOT)
      std::snprintf(line, sizeof line,
                    "[keytable] font entry: its object at %08x is of another class (%08x): no "
                    "font\n",
                    holder, k.first_class);
    else
      std::snprintf(line, sizeof line,
                    "[keytable] entry 30: its object at %08x is of another class (%08x): no data\n",
                    holder, k.first_class);
    EXPECT_EQ(said, line) << "one line";
    // The objects of each resource's own class take it.
    EXPECT_EQ(guest::draw_res_held(value(g[0], 0)), D);
    EXPECT_EQ(guest::keyed_font(value(g[0], 1)), font);
    u32 data = 0;
    EXPECT_TRUE(guest::keyed_pack_data(value(g[0], 2), s32(SAVE), &data));
    EXPECT_EQ(data, S);
  }
}

TEST_F(KeyedResources, BlockPreparationChecksSignatureAndVersion) {
  constexpr u32 O = 0x650000, D = 0x710000;
  put_string(RES_BLOCK_SIGNATURE, "BLK1");
  put_string(FMT_RES_BLOCK_SIGNATURE, "bad signature");
  put_string(FMT_RES_BLOCK_VERSION, "bad version");
  struct Case {
    const char* signature;
    u32 version;
    u32 result;
    const char* line;
  };
  const Case cases[] = {{"BLK1", 1, 1, ""}, {"BLK2", 1, 0, "bad signature"},
                        {"BLK1", 2, 0, "bad version"}};
  for (const Case& k : cases) {
    guest::log_clear(ctx);
    put_u32(O + 24, 0x99), put_u32(O + 28, 0x99);
    put_u32(O + RES_DATA, D);
    put_string(D, k.signature);
    put_words(D + 4, {k.version, 17, 0x40});
    EXPECT_EQ(call<u32>(BLOCK_PREPARE, O), k.result) << k.signature << k.version;
    EXPECT_EQ(get_string(0x3bdb90, 128), k.line);
    EXPECT_EQ(get_u32(O + 24), k.result ? 17u : 0x99u);
    EXPECT_EQ(get_u32(O + 28), k.result ? D + 0x40 : 0x99u);
  }
  // An object of no data is a block of no records, nothing of a signature read at address 0.
  guest::log_clear(ctx);
  put_u32(O + 24, 0x99), put_u32(O + 28, 0x99);
  put_u32(O + RES_DATA, 0);
  EXPECT_EQ(call<u32>(BLOCK_PREPARE, O), 1u);
  EXPECT_EQ(get_string(0x3bdb90, 128), "");
  EXPECT_EQ(get_u32(O + 24), 0u);
  EXPECT_EQ(get_u32(O + 28), 0u);
}

// ---- resources held to the bytes their pack read ----

// Each case's resource is a file of `file` bytes that its pack read, whose record claims
// CLAIMED_MORE bytes beyond them, cleared: a class that follows what the file claims would write
// there.
constexpr u32 CLAIMED_MORE = 0x400;
// The classes' operations in the game's data, which the tables name (planted as the level
// fixture plants them): the data class's prepare, which lays its Surface out (and a font page's
// initialiser, the same class's table); the font class's prepare. No document says which class's
// table names the animation resource's load: the grouped-table class's finish stands in.
constexpr u32 VT_DATA = 0x3927b0, VT_FONT = 0x394bc0, VT_GROUPED = 0x3959c0;
constexpr u32 SURFACE_PREPARE = 0x127e00, ANIM_LOAD = 0x2738f0;
constexpr u32 FILE_AT = 0x710000, OTHER_AT = 0x720000, CLAIMING_PACK = 0x70f000;

class HeldResources : public KeyedResources {
 protected:
  // The tags the classes' checks compare a file's with (game data): the cell tables', the
  // routine libraries' and the packs' (the game's words and the claiming pack's own header).
  void plant_tags() {
    put_string(guest::CELLTAB_TAG, "CELL");
    put_string(0x3828b0, "RLIB");
    for (u32 word : {0x3834e8u, CLAIMING_PACK}) put_string(word, "PACK");
    for (u32 word : {0x3834f0u, CLAIMING_PACK + 4}) put_string(word, "PK01");
  }
  struct File {
    u32 key, bytes;
    std::vector<u8> data;
  };
  // A pack as its loader leaves one whose files it loaded: each file behind the pack, its file
  // entry giving the bytes the load read, its directory entry naming a record of its own that
  // claims CLAIMED_MORE bytes more; the bytes each record claims past its file cleared.
  void claiming_pack(const std::vector<std::pair<u32, File>>& files) {
    plant_tags();
    const u32 n = u32(files.size()), dir = CLAIMING_PACK + 44, list = dir + 8 * n,
              records = list + 16 * n;
    u32 end = records + 16 * n;
    for (u32 i = 0; i < n; ++i) {
      const auto& [at, f] = files[i];
      put_words(dir + 8 * i, {f.key, records + 16 * i});
      put_words(list + 16 * i, {16, f.bytes, at, 0});
      put_words(records + 16 * i, {16, f.bytes + CLAIMED_MORE, at, 0});
      for (u32 b = 0; b < f.bytes + CLAIMED_MORE; ++b) put_u8(at + b, 0);
      put_bytes(at, f.data);
      end = std::max(end, at + f.bytes);
    }
    put_u32(HANDLE_A, CLAIMING_PACK);
    put_words(CLAIMING_PACK + 16, {end - CLAIMING_PACK, 0, 1, n, n, dir, list});
    guest::pack_measures_forget();  // as the load does
  }
  std::vector<u8> bytes(u32 a, u32 n) {
    std::vector<u8> b(n);
    mem_read_block(a, b.data(), n);
    return b;
  }
  // The directory built over the pack; the lines it wrote.
  std::string populated() {
    testing::internal::CaptureStderr();
    EXPECT_EQ(populate(0), 1u) << "the directory is built";
    return testing::internal::GetCapturedStderr();
  }
  static void w32(std::vector<u8>& b, u32 at, u32 v) {
    if (b.size() < at + 4) b.resize(at + 4);
    std::memcpy(&b[at], &v, 4);
  }
  static void w16(std::vector<u8>& b, u32 at, u16 v) {
    if (b.size() < at + 2) b.resize(at + 2);
    std::memcpy(&b[at], &v, 2);
  }
  static void w8(std::vector<u8>& b, u32 at, u8 v) {
    if (b.size() < at + 1) b.resize(at + 1);
    b[at] = v;
  }
  // An animation resource of one entry, whose data its key pair (0, 0) names: header, entry
  // table, skeleton of no bones and its index block, the entry.
  static constexpr u32 ANIM_FILE_TABLE = guest::ANIM_RES_HEADER_BYTES,
                       ANIM_FILE_SKELETON = ANIM_FILE_TABLE + 4,
                       ANIM_FILE_INDEX = ANIM_FILE_SKELETON + guest::ANIM_SKEL_BYTES,
                       ANIM_FILE_ENTRY = ANIM_FILE_INDEX + guest::ANIM_INDEX_BYTES,
                       ANIM_FILE_BYTES = ANIM_FILE_ENTRY + guest::ANIM_ENTRY_BYTES;
  static std::vector<u8> anim_file() {
    using namespace guest;
    std::vector<u8> b(ANIM_FILE_BYTES);
    w32(b, 0, ANIM_RES_MAGIC);
    w16(b, ANIM_RES_VERSION, ANIM_RES_VERSION_7);
    w16(b, ANIM_RES_ENTRIES, 1);
    w16(b, ANIM_RES_SETS, 1);
    w32(b, ANIM_RES_SKELETON, ANIM_FILE_SKELETON);
    w32(b, ANIM_RES_ENTRY_TABLE, ANIM_FILE_TABLE);
    w32(b, ANIM_FILE_TABLE, ANIM_FILE_ENTRY);
    w32(b, ANIM_FILE_SKELETON + ANIM_SKEL_INDEX, ANIM_FILE_INDEX - ANIM_FILE_SKELETON);
    return b;
  }
  // A stored Surface at `at` of `b`: 8 x 8 texels of `format`, `levels` levels whose data
  // follows the header, the plane offsets of a three-plane image.
  static void surface(std::vector<u8>& b, u32 at, s32 format, u8 levels,
                      std::vector<u32> planes = {}) {
    w16(b, at + guest::SURFACE_WIDTH, 8);
    w16(b, at + guest::SURFACE_HEIGHT, 8);
    w32(b, at + guest::SURFACE_FORMAT, u32(format));
    w8(b, at + guest::SURFACE_LEVEL_COUNT, levels);
    for (u32 i = 0; i < levels && i < 7; ++i) w32(b, at + guest::SURFACE_LEVEL_DATA + 4 * i, 0x40 * i);
    for (u32 i = 0; i < planes.size(); ++i) w32(b, at + guest::SURFACE_PLANES + 4 * i, planes[i]);
    if (b.size() < at + 128) b.resize(at + 128);
  }
};

// The data class (type 2, and the others of its table) lays its Surface out when it is
// prepared. A file whose Surface holds more than seven levels (its level words, laid out, would
// run 0x400 bytes past a 128-byte file), or a three-plane image whose last plane lies past the
// file (inside the bytes its record claims), is refused with one line: nothing of the file or
// past it is written, the object is one without data, and the directory goes on. The same
// Surfaces in files that hold them are laid out as before.
TEST_F(HeldResources, ASurfaceOutsideItsFileIsLeftOut) {
  using namespace guest;
  std::vector<u8> one, many, planar;
  surface(one, 0, SURFACE_FMT_RGBA32, 1);
  surface(many, 0, SURFACE_FMT_RGBA32, 255);
  surface(planar, 0, 12, 0, {144, 272, 400});
  for (u32 at : {144u, 272u, 400u}) surface(planar, at, SURFACE_FMT_RGBA32, 1);
  const struct {
    const char* what;
    const std::vector<u8>& file;
    u32 bytes;  // what the pack read of it
    bool laid_out;
  } cases[] = {
      {"one level", one, 128, true},
      {"255 levels", many, 128, false},
      {"a three-plane image in its file", planar, 528, true},
      {"a three-plane image whose last plane lies past its file", planar, 400, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    plant_heap(HEAP, HEAP_BYTES);
    call<void>(CLEAR, SLOT);
    std::vector<u8> file(k.file.begin(), k.file.begin() + std::min<size_t>(k.bytes, k.file.size()));
    file.resize(k.bytes);
    claiming_pack({{FILE_AT, {5, k.bytes, file}}});
    put_u32(VT_DATA + RES_PREPARE, SURFACE_PREPARE);
    const auto g = image({{1, 0, {{2, 5}}}});
    const std::vector<u8> before = bytes(FILE_AT, k.bytes + CLAIMED_MORE);
    const std::string err = populated();
    const u32 o = value(g[0], 0);
    ASSERT_NE(o, 0u);
    if (k.laid_out) {
      EXPECT_EQ(get_u32(o + RES_DATA), FILE_AT);
      EXPECT_EQ(get_u32(FILE_AT + SURFACE_PALETTE_GS_ADDR), SURFACE_NOT_RESIDENT) << "laid out";
      EXPECT_EQ(bytes(FILE_AT + k.bytes, CLAIMED_MORE), std::vector<u8>(CLAIMED_MORE, 0));
      EXPECT_EQ(err.find("[surface]"), std::string::npos) << err;
      continue;
    }
    EXPECT_EQ(bytes(FILE_AT, k.bytes + CLAIMED_MORE), before) << "nothing written";
    EXPECT_EQ(get_u32(o + RES_DATA), 0u) << "an object without data";
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.rfind("[surface] Surface at 00710000 refused", 0), 0u) << err;
  }
}

// A font (type 6005) is built from its file when it is prepared, its texture page laid out by
// the page's class. A file whose bucket table runs past it, whose page's Surface lies past it or
// holds more than seven levels is refused with one line: nothing of the file or past it is
// written, the object holds no font (the record made for it stays cleared) and the directory
// goes on. The file that holds what it claims is built as before.
TEST_F(HeldResources, AFontOutsideItsFileIsRefusedAndHeldByNothing) {
  using namespace guest;
  // Header, a bucket table of one bucket, one glyph (of code 0, its record zeros, as a bucket
  // table reaching over it reads it), the page's Surface.
  constexpr u32 BUCKETS = FH_BUCKET_TABLE, GLYPH = BUCKETS + 4, PAGE = 128, BYTES = PAGE + 128;
  auto font_file = [](u16 buckets, u16 pages, u32 page, u8 levels) {
    std::vector<u8> b(BYTES);
    w16(b, FH_GLYPH_COUNT, 1);
    w16(b, FH_LINE_HEIGHT, 16);
    w16(b, FH_PAGE_COUNT, pages);
    w16(b, FH_BUCKETS, buckets);
    w32(b, FH_GLYPHS, GLYPH);
    w32(b, FH_PAGE_IMAGES, page);
    if (pages != 0 && page + 128 <= BYTES) surface(b, page, SURFACE_FMT_RGBA32, levels);
    b.resize(BYTES);
    return b;
  };
  const struct {
    const char* what;
    std::vector<u8> file;
    bool built;
  } cases[] = {
      {"a font in its file", font_file(1, 1, PAGE, 1), true},
      {"a bucket table of 64 buckets, without pages", font_file(64, 0, 0, 0), false},
      {"its page's Surface past its file", font_file(1, 1, BYTES, 1), false},
      {"its page's Surface of 255 levels", font_file(1, 1, PAGE, 255), false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    plant_heap(HEAP, HEAP_BYTES);
    call<void>(CLEAR, SLOT);
    claiming_pack({{FILE_AT, {5, BYTES, k.file}}});
    put_u32(VT_FONT + RES_PREPARE, FONT_PREPARE);
    put_u32(VT_DATA + RES_PREPARE, SURFACE_PREPARE);
    const auto g = image({{1, 0, {{6005, 5}}}});
    const std::vector<u8> before = bytes(FILE_AT, BYTES + CLAIMED_MORE);
    const std::string err = populated();
    const u32 o = value(g[0], 0);
    ASSERT_NE(o, 0u);
    const u32 font = get_u32(o + RES_DATA);
    if (k.built) {
      ASSERT_NE(font, 0u);
      EXPECT_EQ(guest::keyed_font(o), font);
      EXPECT_EQ(get_u32(font + FONT_HEADER), FILE_AT);
      EXPECT_EQ(get_u32(FILE_AT + FH_BUCKET_TABLE), FILE_AT + GLYPH);
      const u32 page = get_u32(font + FONT_PAGES);
      ASSERT_NE(page, 0u);
      EXPECT_EQ(get_u32(page + FP_IMAGE), FILE_AT + PAGE);
      EXPECT_EQ(get_u32(FILE_AT + PAGE + SURFACE_LEVEL_DATA), FILE_AT + PAGE + 128) << "laid out";
      EXPECT_EQ(bytes(FILE_AT + BYTES, CLAIMED_MORE), std::vector<u8>(CLAIMED_MORE, 0));
      EXPECT_EQ(err, "");
      continue;
    }
    EXPECT_EQ(bytes(FILE_AT, BYTES + CLAIMED_MORE), before) << "nothing written";
    EXPECT_EQ(font, 0u) << "held by nothing";
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.rfind("[text] font image 0x00710000 refused", 0), 0u) << err;
  }
}

// An animation resource of the grouped-table class is loaded when it is finished: each entry's
// data is found by its key pair in the directory (here the group of keys 0, 0 names a resource
// of one empty AnimEntryData) and its pointer written into the entry. A file that ends inside
// its entry (the record claiming the rest) is not loaded, with one line: nothing of the file or
// past it is written. The file whole is loaded as before.
TEST_F(HeldResources, AnAnimationResourceOutsideItsFileIsNotLoaded) {
  using namespace guest;
  const std::vector<u8> whole = anim_file();
  for (const u32 bytes_read : {ANIM_FILE_BYTES, ANIM_FILE_ENTRY + 40}) {
    SCOPED_TRACE(bytes_read);
    plant_heap(HEAP, HEAP_BYTES);
    call<void>(CLEAR, SLOT);
    const std::vector<u8> file(whole.begin(), whole.begin() + bytes_read);
    claiming_pack({{FILE_AT, {5, bytes_read, file}}, {OTHER_AT, {7, ANIM_DATA_BYTES, {}}}});
    put_u32(VT_GROUPED + RES_FINISH, ANIM_LOAD);
    image({{0, 0, {{3000, 7}}}, {1, 0, {{1, 5}}}});
    const std::vector<u8> before = bytes(FILE_AT, bytes_read + CLAIMED_MORE);
    const std::string err = populated();
    if (bytes_read == ANIM_FILE_BYTES) {
      EXPECT_EQ(get_u32(FILE_AT + ANIM_FILE_ENTRY + ANIM_ENTRY_DATA), OTHER_AT) << "loaded";
      EXPECT_EQ(err, "");
      continue;
    }
    EXPECT_EQ(bytes(FILE_AT, bytes_read + CLAIMED_MORE), before) << "nothing written";
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err, "[model] animation resource at 00710000 not relocated: malformed\n");
  }
}

// One file under two ids (two records of the pack naming it, each id an entry of the same class,
// of another type id where the class has several), for each class that rewrites its file in
// place as it is made, prepared or finished: the class makes it once for the first object, and
// the second holds what that one holds, its operation answering as the first's did; the file and
// the 0x400 bytes past it end as in the level of one id. A file the class refuses is refused for
// both ids, with its one line each, and neither holds it (an animation resource's object keeps
// its data as under one id: its takers check it and take none). A second id once relocated the
// file again (a cell table's offsets added twice), or found it relocated and refused it (a
// grouped table, a keyed data entry, a scene record, a routine library): its object held none.
TEST_F(HeldResources, AFileItsClassRewritesUnderTwoIdsIsMadeOnceAndHeldByBoth) {
  using namespace guest;
  constexpr u32 VT_CELLS = 0x3959a0, VT_KEYED_A = 0x392f90, VT_KEYED_B = 0x392fb0,
                VT_ROUTINES = 0x395880, CELL_LOAD = 0x272dc0, GROUPED_LOAD = 0x273880,
                KEYED_LOAD_A = 0x142d60, KEYED_LOAD_B = 0x142e10, ROUTINE_HOOK = 0x24f4d0;
  constexpr u32 AROUND = 0x400, FIRST = 5, SECOND = 6;
  auto words = [](const std::vector<u32>& w) {
    std::vector<u8> b(4 * w.size());
    std::memcpy(b.data(), w.data(), b.size());
    return b;
  };
  auto cut = [](std::vector<u8> b, u32 bytes) {
    b.resize(bytes);
    return b;
  };
  std::vector<u32> cells = {0x4c4c4543, 1, 1, 8, 0, 16};
  for (u32 i = 1; i < 8; ++i) cells.insert(cells.end(), {i % 2, 8 * i});
  const std::vector<u32> grouped = {0, 0, 4, 0, 1, 24, 8, 0};
  auto keyed = [](u32 count_a, u32 bytes) {
    std::vector<u32> w(bytes / 4);
    w[2] = count_a, w[3] = 0x20;
    return w;
  };
  constexpr u32 R = KEYENT_READER;
  struct Case {
    const char* what;
    u32 types[2];
    u32 table, slot, op;
    std::vector<u8> sound, refused;
    std::vector<u32> product;  // the object's words that hold what its class made
    bool refusal_keeps_data = false;
  } cases[] = {
      {"a cell table", {400, 403}, VT_CELLS, RES_PREPARE, CELL_LOAD, words(cells),
       cut(words(cells), 24), {CTR_BLOCK, CTR_CELLS}},
      {"a grouped table", {1, 8002}, VT_GROUPED, RES_PREPARE, GROUPED_LOAD, words(grouped),
       cut(words(grouped), 24), {GTR_DATA}},
      {"a keyed data entry", {101, 126}, VT_KEYED_A, RES_PREPARE, KEYED_LOAD_A,
       words(keyed(1, 0x30)), words(keyed(4, 16)),
       {KEYENT_SOURCE, R + 4, R + 8, R + 12, R + 16, R + 28, R + 32}},
      {"a keyed data entry of type 100", {100, 100}, VT_KEYED_B, RES_PREPARE, KEYED_LOAD_B,
       words(keyed(1, 0x30)), words(keyed(5, 0x24)),
       {KEYENT_SOURCE, R + 4, R + 8, R + 12, R + 16, R + 28, R + 32}},
      {"a scene record", {1003, 1003}, 0, 0, 0, test::scene_record_file(), cut(test::scene_record_file(), 8),
       {RES_DATA}},
      {"a routine library", {9000, 9000}, VT_ROUTINES, RES_PREPARE, ROUTINE_HOOK,
       test::routine_library_file(), cut(test::routine_library_file(), 0x60), {RES_DATA}},
      {"an animation resource", {1, 8002}, VT_GROUPED, RES_FINISH, ANIM_LOAD, anim_file(),
       cut(anim_file(), ANIM_FILE_ENTRY + 40), {GTR_DATA}, true},
  };
  plant_tags();
  struct Built {
    std::string said;
    std::vector<u8> bytes;                    // the file and the bytes past it
    std::vector<std::vector<u32>> products;  // each id's object's
  };
  // The level's directory over the file under one id or two; the group (0, 0) names the
  // animation entry's data.
  auto build = [&](const Case& k, const std::vector<u8>& file, u32 ids) {
    host::diag_limits_reset();
    plant_heap(HEAP, HEAP_BYTES);
    call<void>(CLEAR, SLOT);
    const u32 n = u32(file.size());
    for (u32 a = FILE_AT; a < FILE_AT + n + AROUND; a += 4) put_u32(a, 0);
    put_bytes(FILE_AT, file);
    for (u32 a = OTHER_AT; a < OTHER_AT + ANIM_DATA_BYTES; a += 4) put_u32(a, 0);
    std::vector<Resource> resources = {{FIRST, n, FILE_AT, 0}, {7, ANIM_DATA_BYTES, OTHER_AT, 0}};
    std::vector<Entry> entries = {{k.types[0], s32(FIRST)}};
    if (ids == 2) {
      resources.push_back({SECOND, n, FILE_AT, 0});
      entries.push_back({k.types[1], s32(SECOND)});
    }
    pack(HANDLE_A, CLAIMING_PACK, resources);
    for (u32 vt : CLASS_TABLES) {
      put_u32(vt + RES_PREPARE, prepare_fn);
      put_u32(vt + RES_FINISH, finish_fn);
    }
    if (k.table != 0) put_u32(k.table + k.slot, k.op);
    const auto g = image({{0, 0, {{3000, 7}}}, {1, 0, entries}});
    Built b;
    b.said = populated();
    b.bytes = bytes(FILE_AT, n + AROUND);
    for (u32 j = 0; j < ids; ++j) {
      const u32 o = value(g[1], j);
      EXPECT_NE(o, 0u);
      std::vector<u32> words;
      for (u32 at : k.product) words.push_back(get_u32(o + at));
      b.products.push_back(words);
    }
    if (ids == 2) {
      EXPECT_NE(value(g[1], 0), value(g[1], 1)) << "an object for each id";
    }
    return b;
  };
  for (const Case& k : cases) {
    for (const bool sound : {true, false}) {
      SCOPED_TRACE(std::string(k.what) + (sound ? "" : ", refused"));
      const std::vector<u8>& file = sound ? k.sound : k.refused;
      const Built one = build(k, file, 1), two = build(k, file, 2);
      if (sound) {
        EXPECT_EQ(one.said, "");
        EXPECT_NE(one.products[0][0], 0u) << "held under one id";
      } else {
        EXPECT_EQ(std::count(one.said.begin(), one.said.end(), '\n'), 1) << one.said;
        EXPECT_EQ(one.products[0][0], k.refusal_keeps_data ? FILE_AT : 0u);
      }
      EXPECT_EQ(two.said, one.said + one.said) << "one line for each holder";
      EXPECT_EQ(two.bytes, one.bytes) << "the file made once, as under one id";
      EXPECT_EQ(two.products[0], one.products[0]) << "the first id's object";
      EXPECT_EQ(two.products[1], one.products[0]) << "the second id's object";
    }
  }
}

// A file and, under a second id, a part of it (a record of the pack naming bytes inside it, here
// a copy of the file that the file carries behind it), of the same class, for each class that
// makes its file in place as it is made, prepared or finished, or as its takers bind or load it
// (meshes, the effect data, the script image), in either order of the entries. The part made too
// would rewrite bytes of the whole's file (a cell table's, a keyed data entry's offsets, a
// Surface's layout words, a font's offsets, a draw resource's references made addresses, which
// the whole's draws read as its data), so its object is made without data, with one line, and
// holds nothing; the whole is made as in the level that names no part, its file and the 0x400
// bytes past it as that level leaves them, and the directory is built. A part of a class that
// only reads its file is held as before (AFileAndAPartOfItUnderAnotherIdKeepTheFilesBytes).
TEST_F(HeldResources, APartOfAFileItsClassMakesInPlaceIsHeldByNothingInEitherOrder) {
  using namespace guest;
  constexpr u32 VT_CELLS = 0x3959a0, VT_KEYED_A = 0x392f90, VT_KEYED_B = 0x392fb0,
                VT_ROUTINES = 0x395880, CELL_LOAD = 0x272dc0, GROUPED_LOAD = 0x273880,
                KEYED_LOAD_A = 0x142d60, KEYED_LOAD_B = 0x142e10, ROUTINE_HOOK = 0x24f4d0;
  constexpr u32 AROUND = 0x400, WHOLE = 5, PART = 6, OTHER = 7;
  auto words = [](const std::vector<u32>& w) {
    std::vector<u8> b(4 * w.size());
    std::memcpy(b.data(), w.data(), b.size());
    return b;
  };
  std::vector<u32> cells = {0x4c4c4543, 1, 1, 8, 0, 16};
  for (u32 i = 1; i < 8; ++i) cells.insert(cells.end(), {i % 2, 8 * i});
  std::vector<u32> keyed(0x30 / 4);
  keyed[2] = 1, keyed[3] = 0x20;
  std::vector<u8> surface_bytes;
  surface(surface_bytes, 0, SURFACE_FMT_RGBA32, 1);
  surface_bytes.resize(128 + 0x100);
  struct Case {
    const char* what;
    u32 types[2];  // the whole's entry, the part's
    std::vector<std::pair<u32, u32>> ops;  // class table word, operation
    std::vector<u8> file;
    u32 data;  // the object's word that holds its data
    bool heap_product = false;  // its making gives the object a record of its own on the heap
  } cases[] = {
      {"a cell table", {400, 403}, {{VT_CELLS + RES_PREPARE, CELL_LOAD}}, words(cells), CTR_BLOCK},
      {"a grouped table", {1, 8002}, {{VT_GROUPED + RES_PREPARE, GROUPED_LOAD}},
       words({0, 0, 4, 0, 1, 24, 8, 0}), GTR_DATA},
      {"an animation resource", {1, 8002}, {{VT_GROUPED + RES_FINISH, ANIM_LOAD}}, anim_file(),
       GTR_DATA},
      {"a keyed data entry", {101, 126}, {{VT_KEYED_A + RES_PREPARE, KEYED_LOAD_A}}, words(keyed),
       KEYENT_SOURCE},
      {"a keyed data entry of type 100", {100, 100}, {{VT_KEYED_B + RES_PREPARE, KEYED_LOAD_B}},
       words(keyed), KEYENT_SOURCE},
      {"a scene record", {1003, 1003}, {}, test::scene_record_file(), RES_DATA},
      {"a routine library", {9000, 9000}, {{VT_ROUTINES + RES_PREPARE, ROUTINE_HOOK}},
       test::routine_library_file(), RES_DATA},
      {"a Surface", {2, 7000}, {{VT_DATA + RES_PREPARE, SURFACE_PREPARE}}, surface_bytes,
       RES_DATA},
      {"a font", {6005, 6005},
       {{VT_FONT + RES_PREPARE, FONT_PREPARE}, {VT_DATA + RES_PREPARE, SURFACE_PREPARE}},
       test::paged_font_file(), RES_DATA, true},
      {"a draw resource", {2000, 2003}, {{DRAW_CLASS + RES_PREPARE, DRAW_PREPARE}},
       test::drawn_shot_file(), RES_DATA},
      {"a mesh", {0, 150}, {}, test::statue_mesh_file(), RES_DATA},
      {"the effect data", {1002, 1002}, {}, std::vector<u8>(0x100, 0), RES_DATA},
      {"the script image", {1001, 1001}, {}, std::vector<u8>(0x100, 0), RES_DATA},
  };
  plant_tags();
  struct Built {
    std::string said;
    std::vector<u8> bytes;  // the file and the bytes past it
    u32 whole = 0, part = 0;  // the objects' data words
  };
  // The file, the copy of the file behind it at `copy`; the pack loaded its file (key 5) and the
  // animation's data (key 7), and its record of key 6 names the copy. The directory's group
  // (0, 0) names the animation entry's data; group (1, 0) the whole's entry and, with `part`, the
  // part's, first or after it.
  auto build = [&](const Case& k, bool part, bool part_first) {
    host::diag_limits_reset();
    plant_heap(HEAP, HEAP_BYTES);
    call<void>(CLEAR, SLOT);
    const u32 n = u32(k.file.size()), copy = (n + 15) & ~15u, total = copy + n;
    for (u32 a = FILE_AT; a < FILE_AT + total + AROUND; a += 4) put_u32(a, 0);
    put_bytes(FILE_AT, k.file);
    put_bytes(FILE_AT + copy, k.file);
    for (u32 a = OTHER_AT; a < OTHER_AT + ANIM_DATA_BYTES; a += 4) put_u32(a, 0);
    const u32 a = CLAIMING_PACK, dir = a + 44, list = a + 0x80, record = a + 0xc0;
    put_u32(HANDLE_A, a);
    put_words(a + 16, {OTHER_AT + ANIM_DATA_BYTES - a, 0, 1, 3, 2, dir, list});
    put_words(dir, {WHOLE, list, PART, record, OTHER, list + 16});
    put_words(list, {16, total, FILE_AT, 0, 16, ANIM_DATA_BYTES, OTHER_AT, 0});
    put_words(record, {0, n, FILE_AT + copy, 0});
    pack_measures_forget();
    for (u32 vt : CLASS_TABLES) {
      put_u32(vt + RES_PREPARE, prepare_fn);
      put_u32(vt + RES_FINISH, finish_fn);
    }
    for (const auto& [word, op] : k.ops) put_u32(word, op);
    std::vector<Entry> entries = {{k.types[0], s32(WHOLE)}};
    if (part) entries.insert(part_first ? entries.begin() : entries.end(), {k.types[1], s32(PART)});
    const auto g = image({{0, 0, {{3000, s32(OTHER)}}}, {1, 0, entries}});
    Built b;
    b.said = populated();
    b.bytes = bytes(FILE_AT, total + AROUND);
    const u32 whole = value(g[1], part && part_first ? 1 : 0);
    EXPECT_NE(whole, 0u);
    b.whole = get_u32(whole + k.data);
    if (part) {
      const u32 o = value(g[1], part_first ? 0 : 1);
      EXPECT_NE(o, 0u);
      EXPECT_NE(o, whole) << "an object for each id";
      b.part = get_u32(o + k.data);
    }
    return b;
  };
  for (const Case& k : cases) {
    const Built one = build(k, false, false);
    EXPECT_EQ(one.said, "") << k.what;
    EXPECT_NE(one.whole, 0u) << k.what;
    if (!k.heap_product) {
      EXPECT_EQ(one.whole, FILE_AT) << k.what;
    }
    for (const bool part_first : {false, true}) {
      SCOPED_TRACE(std::string(k.what) + (part_first ? ", the part's entry first" : ""));
      const Built two = build(k, true, part_first);
      EXPECT_EQ(two.part, 0u) << "the part held by nothing";
      EXPECT_EQ(k.heap_product ? two.whole != 0 : two.whole == one.whole, true);
      EXPECT_EQ(two.bytes, one.bytes) << "the file as the level without the part leaves it";
      const u32 copy = (u32(k.file.size()) + 15) & ~15u;
      char line[192];
      std::snprintf(line, sizeof line,
                    "[res] entry of type %u, key %u: its data at %08x is a part of the resource "
                    "at %08x, which its class makes in place: no data\n",
                    k.types[1], PART, FILE_AT + copy, FILE_AT);
      EXPECT_EQ(two.said, line);
    }
  }
}

// A block whose file holds less than its header, or whose table starts past the file's end, is
// refused and kept as a block of no records; the level plays on (the preparation answers 1). The
// same file holding what it claims is prepared as before.
TEST_F(KeyedResources, BlockPreparationHoldsTheHeaderAndTableToTheFile) {
  constexpr u32 O = 0x650000, PACK = 0x700000, HANDLE = 0x700100, D = 0x710000;
  put_string(RES_BLOCK_SIGNATURE, "BLK1");
  struct Case {
    const char* what;
    u32 table, file;  // the table's offset, the bytes the file holds
    const char* refusal;
    u32 count = 17;
  };
  const Case cases[] = {
      {"the whole block", 0x40, 0x40 + 88, nullptr},
      {"an empty table at the file's end", 0x10, 0x10, nullptr, 0},
      {"records at the file's end", 0x40, 0x40, "table beyond its bytes, at (64), 64 bytes hold it"},
      {"a header past the file", 0x10, 12, "header beyond its bytes (16), 12 bytes hold it"},
      {"a table past the file", 0x40, 0x20, "table beyond its bytes, at (64), 32 bytes hold it"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    guest::res_bytes_forget(3);
    for (u32 a = D; a < D + 0x100; a += 4) put_u32(a, 0x5a5a5a5a);
    put_string(D, "BLK1");
    put_words(D + 4, {1, k.count, k.table});
    test::note_pack_file(ctx, PACK, HANDLE, D, k.file);
    const std::vector<u32> behind = [&] {
      std::vector<u32> w;
      for (u32 a = D + 16; a < D + 0x100; a += 4) w.push_back(get_u32(a));
      return w;
    }();
    put_u32(O + 24, 0x99), put_u32(O + 28, 0x99);
    put_u32(O + RES_DATA, D);
    testing::internal::CaptureStderr();
    EXPECT_EQ(call<u32>(BLOCK_PREPARE, O), 1u);
    const std::string diag = testing::internal::GetCapturedStderr();
    if (k.refusal == nullptr) {
      EXPECT_EQ(diag, "");
      EXPECT_EQ(get_u32(O + 24), k.count);
      EXPECT_EQ(get_u32(O + 28), D + k.table);
    } else {
      EXPECT_EQ(diag, std::string("[res] data block at 00710000 refused: ") + k.refusal + "\n");
      EXPECT_EQ(get_u32(O + 24), 0u);
      EXPECT_EQ(get_u32(O + 28), 0u);
    }
    for (u32 i = 0; i < behind.size(); ++i) EXPECT_EQ(get_u32(D + 16 + 4 * i), behind[i]);
  }
}

}  // namespace keyed_resources_cases
}  // namespace startup_test
