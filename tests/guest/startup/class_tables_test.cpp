// The tables the section fills: the class descriptors (the game's class tree), the class-create
// table with the program's name hash, and the sequencer's record-handler table.
#include <map>
#include <set>
#include <string>

#include "tests/guest/startup/static_init_test.h"

namespace static_init_test {
namespace class_tables_cases {

// One expected record. `name` and `parent` are the guest addresses the record must hold, not text,
// and `initialiser` is the guest function that writes them.
struct Descriptor {
  u32 at, name, parent, initialiser;
};
// Rows stand in address order. A parent of 0 marks the root, and two neighbouring rows can share
// an initialiser, as 0x36f988 and 0x36fb38 do.
constexpr Descriptor DESCRIPTORS[] = {
    {0x369008, 0x369028, 0x382710, 0x38d290},
    {0x369390, 0x369398, 0x382710, 0x38d330},
    {0x36d7a8, 0x36d7b0, 0x382710, 0x38d810},
    {0x36d828, 0x36d830, 0x382710, 0x38d840},
    {0x36da30, 0x36dae8, 0x382710, 0x38d870},
    {0x36dc88, 0x36dc90, 0x382710, 0x38d8a0},
    {0x36dd88, 0x36dde0, 0x382710, 0x38d930},
    {0x36de08, 0x36df18, 0x382660, 0x38d9b0},
    {0x36df28, 0x36df30, 0x382710, 0x38d9e0},
    {0x36dfc8, 0x36dfd0, 0x382710, 0x38da10},
    {0x36e080, 0x36e0f8, 0x382660, 0x38da80},
    {0x36e108, 0x36e110, 0x382660, 0x38dad0},
    {0x36e120, 0x36e140, 0x382710, 0x38db00},
    {0x36e1d0, 0x36e1d8, 0x382710, 0x38db30},
    {0x36e2b8, 0x36e2d0, 0x382710, 0x38db60},
    {0x36e380, 0x36e390, 0x382710, 0x38db90},
    {0x36e548, 0x36e590, 0x382710, 0x38dbc0},
    {0x36e5e8, 0x36e5f0, 0x382710, 0x38dbf0},
    {0x36e688, 0x36e690, 0x382660, 0x38dc20},
    {0x36e6a0, 0x36e6a8, 0x382660, 0x38dc50},
    {0x36e900, 0x36ee10, 0x382710, 0x38dc80},
    {0x36f020, 0x36f030, 0x382660, 0x38dcb0},
    {0x36f088, 0x36f1a8, 0x36e900, 0x38dda0},
    {0x36f310, 0x36f320, 0x36f088, 0x38de20},
    {0x36f448, 0x36f490, 0x382660, 0x38ded0},
    {0x36f4a0, 0x36f4e0, 0x36f718, 0x38df00},
    {0x36f5f8, 0x36f610, 0x36f718, 0x38df30},
    {0x36f718, 0x36f770, 0x382710, 0x38df60},
    {0x36f7c0, 0x36f7d0, 0x36f718, 0x38dfd0},
    {0x36f988, 0x36f990, 0x36f718, 0x38e000},
    {0x36fb38, 0x36fb40, 0x382660, 0x38e000},
    {0x382660, 0x382668, 0x3826f8, 0x390cb0},
    {0x3826f8, 0x382700, 0, 0x390cf0},
    {0x382710, 0x382738, 0x382660, 0x390d10},
    {0x382860, 0x382870, 0x382660, 0x390ee0},
    {0x389308, 0x389358, 0x382710, 0x391870},
    {0x3897a8, 0x3897b0, 0x382710, 0x3918f0},
    {0x3897f8, 0x389860, 0x36e900, 0x391920},
    {0x389d48, 0x389d60, 0x382710, 0x391a80},
    {0x389f48, 0x389fe0, 0x36f088, 0x391ae0},
    {0x38a338, 0x38a360, 0x382710, 0x391b10},
    {0x38a440, 0x38a450, 0x38a338, 0x391b40},
    {0x38a568, 0x38a5c0, 0x382710, 0x391b70},
    {0x38a630, 0x38a640, 0x382710, 0x391ba0},
    {0x38aad8, 0x38aae0, 0x38c438, 0x391bd0},
    {0x38ab00, 0x38ab10, 0x36e900, 0x391c00},
    {0x38ac48, 0x38ac50, 0x382660, 0x391c30},
    {0x38acb0, 0x38acb8, 0x382710, 0x391c60},
    {0x38ad70, 0x38ad80, 0x382660, 0x391c90},
    {0x38ad98, 0x38ade0, 0x382710, 0x391cc0},
    {0x38aef0, 0x38af10, 0x382710, 0x391da0},
    {0x38af60, 0x38af68, 0x36e900, 0x391dd0},
    {0x38b160, 0x38b170, 0x36e900, 0x391e00},
    {0x38b2a8, 0x38b2b0, 0x36f088, 0x391e30},
    {0x38b408, 0x38b410, 0x36f088, 0x391e60},
    {0x38b5b8, 0x38b5c0, 0x36f088, 0x391e90},
    {0x38b6f0, 0x38b6f8, 0x382660, 0x391f00},
    {0x38b788, 0x38b790, 0x382710, 0x391f60},
    {0x38c400, 0x38c410, 0x38c438, 0x391f90},
    {0x38c438, 0x38c440, 0x382710, 0x391fc0},
    {0x38c460, 0x38c480, 0x38c438, 0x391ff0},
    {0x38c540, 0x38c548, 0x382710, 0x392060},
    {0x38c590, 0x38c5a0, 0x382710, 0x392090},
    {0x38c670, 0x38c710, 0x36e900, 0x3920c0},
    {0x38c8c8, 0x38c8d0, 0x382660, 0x392120},
    {0x38c8e8, 0x38c900, 0x382710, 0x392150},
    {0x38c978, 0x38c980, 0x382710, 0x392190},
    {0x38cc88, 0x38cc90, 0x382710, 0x3921d0},
    {0x38cdb0, 0x38cdb8, 0x382710, 0x392200},
    {0x38ce00, 0x38ce08, 0x382710, 0x392230},
    {0x38ce50, 0x38ce60, 0x36e900, 0x392260},
    {0x38d0a8, 0x38d0b0, 0x36e900, 0x3922f0},
    {0x38d118, 0x38d158, 0x382660, 0x392320},};

// The is-kind-of walk of the object code: the object's descriptor (+8), then its parents.
bool is_kind_of(u32 object, u32 wanted) {
  // A null object is answered before the read at +8, which would otherwise take a word from low
  // guest memory.
  if (object == 0) return false;
  // The object's own descriptor is compared before any parent, so an object is a kind of its exact
  // class. The walk ends at parent 0 and relies on the chain having no cycle: 0x38a440, 0x38a338,
  // 0x382710, 0x382660, 0x3826f8, then 0.
  for (u32 d = mem_load32(object + 8); d != 0; d = mem_load32(d + DESC_PARENT))
    if (d == wanted) return true;
  return false;
}

// The name hash worked by hand over host text.
u32 reference_hash(const std::string& text) {
  u32 h = 0;
  for (char ch : text) {
    // The byte is sign-extended: 0xe9 becomes -23, which adds 0xffffffe9. The mask still gives a
    // shift of 0 to 7 for negative values, here 1.
    const s32 c = s8(ch);
    // For "abc": 97 first; then 98 shifts by 2, giving 97 + 388 + 98 = 583; then 99 shifts by 3,
    // giving 583 + 4664 + 99 = 5346, which is 0x14e2. Arithmetic is unsigned, so overflow wraps.
    h = h + (h << (c & 7)) + u32(c);
  }
  return h;
}


// Checks the links in guest memory against the rows, and the shape of the tree separately through
// child counts and chain depth.
TEST_F(StaticInitTest, DescriptorsFormTheClassTree) {
  run_section();
  ASSERT_EQ(std::size(DESCRIPTORS), 73u);
  std::map<u32, u32> children;
  for (const Descriptor& d : DESCRIPTORS) {
    SCOPED_TRACE(testing::Message() << "descriptor 0x" << std::hex << d.at);
    EXPECT_EQ(get_u32(d.at + DESC_NAME), d.name);
    EXPECT_EQ(get_u32(d.at + DESC_PARENT), d.parent);
    ++children[d.parent];
    // Every chain ends at the root within six records.
    u32 depth = 1, p = d.at;
    while (get_u32(p + DESC_PARENT) != 0 && depth < 10) p = get_u32(p + DESC_PARENT), ++depth;
    // The limit of 10 in the walk stops a cyclic chain, which then fails here. Depth counts the
    // starting record, so the root has 1 and 0x36f310, the start of a longest chain, has 6.
    EXPECT_EQ(p, DESC_CLASS_ROOT);
    EXPECT_LE(depth, 6u);
  }
  // These nine counts add up to 73, the number of rows, so a row moved to another parent upsets at
  // least one of them.
  EXPECT_EQ(children[0], 1u);  // one root
  EXPECT_EQ(children[DESC_CLASS_ROOT], 1u);
  EXPECT_EQ(children[DESC_GAME_OBJECT], 15u);
  EXPECT_EQ(children[DESC_SCRIPTABLE_OBJECT], 35u);
  EXPECT_EQ(children[DESC_LARGE_OBJECT], 8u);
  EXPECT_EQ(children[DESC_CONTROLLED_OBJECT], 5u);
  EXPECT_EQ(children[DESC_SCRIPT_TYPE_BASE1], 4u);
  EXPECT_EQ(children[DESC_SCRIPT_TYPE42], 3u);
  EXPECT_EQ(children[0x38a338], 1u);
}

TEST_F(StaticInitTest, EachDescriptorInitialiserFillsOnlyItsRecords) {
  // Each initialiser on its own: the name and then the parent of its records, nothing else of
  // the descriptor area.
  std::map<u32, std::vector<const Descriptor*>> by_initialiser;
  for (const Descriptor& d : DESCRIPTORS) by_initialiser[d.initialiser].push_back(&d);
  // One fewer than the 73 rows, because 0x38e000 fills two records.
  EXPECT_EQ(by_initialiser.size(), 72u);
  for (auto& [entry, records] : by_initialiser) {
    SCOPED_TRACE(testing::Message() << "initialiser 0x" << std::hex << entry);
    // Both words of every record are reset before each call, so a value left by the previous
    // initialiser cannot pass for this one's work. Parents hold the filler too, which shows that
    // an initialiser stores its parent's address without needing the parent filled first.
    for (const Descriptor& d : DESCRIPTORS) put_words(d.at, {0xeeee, 0xeeee});
    call<void>(entry);
    std::set<u32> filled;
    for (const Descriptor* d : records) {
      EXPECT_EQ(get_u32(d->at + DESC_NAME), d->name);
      EXPECT_EQ(get_u32(d->at + DESC_PARENT), d->parent);
      filled.insert(d->at);
    }
    for (const Descriptor& d : DESCRIPTORS) {
      if (filled.count(d.at)) continue;
      EXPECT_EQ(get_u32(d.at), 0xeeeeu) << std::hex << d.at;
    }
  }
}

TEST_F(StaticInitTest, IsKindOfWalksTheFilledTree) {
  run_section();
  constexpr u32 OBJ = 0x600000;
  // Gives one reused object the descriptor and collects every row it counts as a kind of, so the
  // comparisons below catch extra ancestors as well as missing ones.
  auto kinds = [&](u32 descriptor) {
    put_u32(OBJ + 8, descriptor);
    std::set<u32> out;
    for (const Descriptor& d : DESCRIPTORS)
      if (is_kind_of(OBJ, d.at)) out.insert(d.at);
    return out;
  };
  EXPECT_EQ(kinds(0x36f310), (std::set<u32>{0x36f310, 0x36f088, 0x36e900, 0x382710, 0x382660,
                                            0x3826f8}));
  EXPECT_EQ(kinds(DESC_CLASS_ROOT), (std::set<u32>{DESC_CLASS_ROOT}));
  EXPECT_EQ(kinds(0x38a440), (std::set<u32>{0x38a440, 0x38a338, 0x382710, 0x382660, 0x3826f8}));
  // All three have 0x38c438 as their direct parent; only membership is checked here, not the whole
  // set.
  for (u32 d : {0x38aad8u, 0x38c400u, 0x38c460u}) EXPECT_TRUE(kinds(d).count(DESC_SCRIPT_TYPE42));
  EXPECT_TRUE(kinds(0).empty());  // an object with no descriptor is a kind of nothing
  EXPECT_FALSE(is_kind_of(0, DESC_CLASS_ROOT));
}

TEST_F(StaticInitTest, NameHash) {
  struct Case {
    std::string text;
    u32 want;
  };
  // The one-character cases leave just the added byte, since shifting a hash of 0 gives 0. The
  // long name has no worked value and is compared with the host calculation instead.
  const Case cases[] = {{"abc", 0x14e2}, {"a", 97}, {"", 0}, {"\xe9", 0xffffffe9},
                        {"ScriptType01", reference_hash("ScriptType01")}};
  for (const Case& k : cases) {
    put_string(0x600000, k.text);
    EXPECT_EQ(guest::name_hash(ctx, 0x600000), k.want) << k.text;
  }
  // The initialiser that stores the hash of its text.
  put_string(0x36fc40, "abc");
  // The text is planted first because this initialiser reads it from 0x36fc40 during the call and
  // leaves the hash at 0x36fbe8.
  call<void>(0x38e090);
  EXPECT_EQ(get_u32(0x36fbe8), 0x14e2u);
}

TEST_F(StaticInitTest, ClassCreateTableHashesItsNames) {
  constexpr u32 NAMES[57] = {
      0x370a48, 0x370a58, 0x370a68, 0x370a78, 0x370a88, 0x370aa0, 0x370ac0, 0x370ae0, 0x370b00,
      0x370b18, 0x370b30, 0x370b48, 0x370b60, 0x370b70, 0x370b88, 0x370b98, 0x370ba8, 0x370bb8,
      0x370bc8, 0x370bd8, 0x370be8, 0x370bf8, 0x370c10, 0x370c28, 0x370c38, 0x370c50, 0x370c68,
      0x370c78, 0x370c90, 0x370ca0, 0x370cb0, 0x370cd0, 0x370cf0, 0x370d08, 0x370d20, 0x370d40,
      0x370d60, 0x370d70, 0x370d80, 0x370d90, 0x370da0, 0x370db0, 0x370dd0, 0x370df0, 0x370e10,
      0x370e30, 0x370e50, 0x370e70, 0x370e80, 0x370e90, 0x370ea0, 0x370eb8, 0x370ec8, 0x370ee0,
      0x370ef8, 0x370f10, 0x370f30};
  // The host copies are kept so that each expected hash can be computed after the section has run.
  std::vector<std::string> texts;
  for (u32 i = 0; i < 57; ++i) {
    // Entries whose index is not a multiple of 3 end in 0xc3. It counts as -61, so a hash that
    // took bytes as unsigned would come out 256 too high.
    texts.push_back("Type" + std::to_string(i) + (i % 3 ? "\xc3" : ""));  // some high bytes
    put_string(NAMES[i], texts.back());
  }
  put_u32(CLASS_CREATE_JUMP_TABLE, 0x4321);  // the reader's jump table is not touched
  run_section();
  std::set<s32> kinds;
  for (u32 i = 0; i < 57; ++i) {
    const u32 e = CLASS_CREATE_TABLE + CLASS_CREATE_STRIDE * i;
    SCOPED_TRACE(testing::Message() << "entry " << i);
    EXPECT_EQ(get_u32(e + CCE_NAME), NAMES[i]);
    EXPECT_EQ(get_u32(e + CCE_HASH), reference_hash(texts[i]));
    kinds.insert(s32(get_u32(e + CCE_KIND)));
  }
  // Kinds skip 17: entry 16 has kind 16 and entry 17 has kind 18, so later entries generally have
  // their index plus one.
  auto kind = [&](u32 i) { return get_u32(CLASS_CREATE_TABLE + CLASS_CREATE_STRIDE * i + 8); };
  EXPECT_EQ(kind(0), 0u);
  EXPECT_EQ(kind(16), 16u);
  EXPECT_EQ(kind(17), 18u);
  EXPECT_EQ(kind(24), 25u);
  EXPECT_EQ(kind(25), 27u);  // entries 25 and 26 swapped
  EXPECT_EQ(kind(26), 26u);
  EXPECT_EQ(kind(27), 28u);
  EXPECT_EQ(kind(56), 57u);
  // Taken together, 57 distinct kinds, none equal to 17 and the largest 57, match the range 0 to
  // 57 with a single gap. The set is ordered, so its last element is the largest.
  EXPECT_EQ(kinds.size(), 57u);
  EXPECT_EQ(kinds.count(17), 0u);
  EXPECT_EQ(*kinds.rbegin(), 57);
  EXPECT_EQ(get_u32(CLASS_CREATE_JUMP_TABLE), 0x4321u);
}

TEST_F(StaticInitTest, SequencerHandlersAreCopiedFromTheirConstants) {
  for (u32 k = 0; k < SEQ_HANDLER_COUNT; ++k) {
    // Each word differs by position and by entry, so a swapped word or a wrong source stride shows
    // up. Sources are 16 bytes apart and must be planted before the section runs, as it copies
    // them then.
    put_words(SEQ_HANDLER_SOURCE + 16 * k, {0x1000 + k, 0x80000000 | k, 0x300000 + 4 * k,
                                            0xbad0000 + k});  // the fourth word is not read
    // The tag is planted in the destination itself; the section has to leave it alone and fill
    // only the three words after it.
    put_u32(SEQ_HANDLER_TABLE + SEQ_HANDLER_STRIDE * k + SEQH_TAG, 200 + k);
  }
  put_u32(0x3810e0, 0x5555);  // just past the table
  run_section();
  for (u32 k = 0; k < SEQ_HANDLER_COUNT; ++k) {
    const u32 e = SEQ_HANDLER_TABLE + SEQ_HANDLER_STRIDE * k;
    SCOPED_TRACE(testing::Message() << "entry " << k);
    EXPECT_EQ(get_u32(e + SEQH_TAG), 200 + k);
    // Source words 0, 1 and 2 land at +4, +8 and +12. Entry 2, for example, ends as 202, 0x1002,
    // 0x80000002, 0x300008.
    EXPECT_EQ(get_u32(e + 4), 0x1000 + k);
    EXPECT_EQ(get_u32(e + 8), 0x80000000 | k);
    EXPECT_EQ(get_u32(e + 12), 0x300000 + 4 * k);
  }
  // An unchanged word here shows that the copy stopped at the last entry.
  EXPECT_EQ(get_u32(0x3810e0), 0x5555u);
}

}  // namespace class_tables_cases
}  // namespace static_init_test
