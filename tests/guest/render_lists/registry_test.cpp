// The draw-type registry after start-up, its limits and accessors; batch sets copied into the
// heap, bound to their types' state slots (shared by state, counted per owner), released and
// reset.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/host/diag.h"

#include "tests/guest/render_lists/render_lists_fixture.h"

namespace rl_test {
namespace registry_test {

using namespace guest;

constexpr u32 INIT = 0x1f2160, REGISTER = 0x1f22b0, FIND = 0x1f3320, ID_AT = 0x1f3390,
              ENTRY_AT = 0x1f33e0, ITEM_COUNT = 0x1f3430, MODE_GET = 0x1f0ef0,
              SET_GET = 0x1f1500, SET_SELECT = 0x1f1520;
constexpr u32 ALLOC = 0x1f1fa0, BIND = 0x1f2430, REMAP = 0x1ef9f0, MATCHES = 0x1f2330,
              SLOT_RELEASE = 0x1f2660, BATCH_RELEASE = 0x1f26a0,
              SLOTS_RESET = 0x1f2240;

class Registry : public RenderListsTest {
 protected:
  // Batches of one type and program whose node draw words are `words`.
  static std::vector<BatchDesc> batches_of(const std::vector<u32>& words) {
    std::vector<BatchDesc> batches;
    for (u32 w : words) batches.push_back({0x1012, 1, 0, 0, w, 0, 0x9000, 4});
    return batches;
  }
  // The set's node draw words remapped twice, as two bindings of it do; the lines they gave.
  std::string remapped_twice(u32 set) {
    testing::internal::CaptureStderr();
    call<void>(REMAP, set);
    call<void>(REMAP, set);
    return testing::internal::GetCapturedStderr();
  }
};

TEST_F(Registry, StartUpRegistersTheTableInOrder) {
  put_u8(DTYPE_OFFSCREEN_MODE, 1);
  put_u8(DTYPE_OFFSCREEN_SET, 1);
  bring_up_registry();
  EXPECT_EQ(get_u32(DTYPE_COUNT), 59u);
  EXPECT_EQ(call(FIND, 0x0010u), 0u);
  EXPECT_EQ(call(FIND, 0x9010u), 1u);
  EXPECT_EQ(call(FIND, 0x807eu), 58u);
  EXPECT_EQ(call(FIND, 0x1015u), 0xffffu);
  const u32 sorted = entry_of(0x5010);
  EXPECT_EQ(get_u32(sorted + DTE_FLAGS), 9u);
  EXPECT_EQ(get_u32(sorted + DTE_PASS), 1u);
  EXPECT_EQ(get_u32(sorted + DTE_BEGIN), 0x1f0e30u);
  EXPECT_EQ(get_u32(sorted + DTE_END), 0x1f0ee0u);
  EXPECT_EQ(get_u32(sorted + DTE_REGISTERED), 1u);
  EXPECT_EQ(get_string(sorted + DTE_NAME), "t" + std::to_string(0x381bf8 & 0xfff));
  EXPECT_EQ(get_u32(entry_of(0x9010) + DTE_PASS), 0xffffffffu);
  EXPECT_EQ(get_u32(entry_of(0x4020) + DTE_END), 0u);
  // Empty entries carry the default name and no id; the pass hooks are the world's.
  EXPECT_EQ(get_u32(dtype_entry(60) + DTE_ID), 0xffffffffu);
  EXPECT_EQ(get_string(dtype_entry(60) + DTE_NAME), "unused");
  EXPECT_EQ(get_u32(DTYPE_PASS_HOOKS), DTYPE_WORLD_PASS0_HOOK);
  EXPECT_EQ(get_u32(DTYPE_PASS_HOOKS + 4), DTYPE_WORLD_PASS1_HOOK);
  EXPECT_EQ(call(MODE_GET), 0u);
  EXPECT_EQ(call(SET_GET), 0u);
  call<void>(SET_SELECT, 0x101u);
  EXPECT_EQ(call(SET_GET), 1u);
  // A second reset changes nothing.
  put_u32(sorted + DTE_SLOTS_USED, 3);
  call<void>(INIT);
  EXPECT_EQ(get_u32(sorted + DTE_SLOTS_USED), 3u);
}

TEST_F(Registry, RegistrationLimitsAndAccessors) {
  put_string(DATA, "a name longer than the thirty-one characters of the field");
  call<void>(REGISTER, 0x1111u, 0u, 1u, 2u, 0u, -1);
  EXPECT_EQ(get_u32(DTYPE_COUNT), 0u);  // no name: ignored
  call<void>(REGISTER, 0x1111u, DATA, 1u, 2u, 0u, -1);
  call<void>(REGISTER, 0x1111u, DATA, 3u, 4u, 0u, 1);
  EXPECT_EQ(call(FIND, 0x1111u), 0u);  // the lower of two entries
  EXPECT_EQ(get_string(dtype_entry(0) + DTE_NAME), "a name longer than the thirty-o");
  for (u32 i = 2; i < 62; ++i) call<void>(REGISTER, 0x2000u + i, DATA, 0u, 0u, 0u, -1);
  EXPECT_EQ(get_u32(DTYPE_COUNT), 61u);
  EXPECT_EQ(call(FIND, 0x2000u + 61), 0xffffu);  // the 62nd was ignored
  put_u32(dtype_entry(1) + DTE_QUEUED, 7);
  EXPECT_EQ(call(ID_AT, 1), 0x1111u);
  EXPECT_EQ(call(ENTRY_AT, 1), dtype_entry(1));
  EXPECT_EQ(call(ITEM_COUNT, 1), 7u);
  for (s32 bad : {-1, 61}) {
    EXPECT_EQ(call(ID_AT, bad), 0xffffu);
    EXPECT_EQ(call(ENTRY_AT, bad), 0u);
    EXPECT_EQ(call(ITEM_COUNT, bad), 0u);
  }
}

// Batches bind to shared slots of their type; releases free them.
TEST_F(Registry, BindingSharesSlotsByState) {
  bring_up_registry();
  const u32 m1 = material(DATA + 0x100, 1, 0x700, 8, 9), m2 = material(DATA + 0x110, 2, 0x700, 8, 9);
  const u32 m3 = material(DATA + 0x120, 3, 0x800, 8, 9);
  const u32 set = batch_set(DATA, 1,
                            {{0x1012, 5, m1, 0x11, 0x22, 0x33},
                             {0x1012, 5, m2, 0x11, 0x22, 0x33},   // shares slot 0
                             {0x1012, 5, 0, 0x11, 0x22, 0x33},    // no material: slot 1
                             {0x1012, 5, m3, 0x11, 0x22, 0x33},   // other Surface: slot 2
                             {0x1015, 5, m1}});                   // not registered
  put_u32(batch(set, 4) + DB_SLOT, 77);
  call<void>(BIND, set, 0u);
  const u32 e = entry_of(0x1012);
  EXPECT_EQ(get_u32(e + DTE_SLOTS_USED), 3u);
  const u32 expect_slot[] = {0, 0, 1, 2};
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_EQ(get_u16(batch(set, i) + DB_TYPE), call(FIND, 0x1012u)) << i;
    EXPECT_EQ(get_u32(batch(set, i) + DB_SLOT), expect_slot[i]) << i;
  }
  EXPECT_EQ(get_u16(batch(set, 4) + DB_TYPE), 0xffffu);
  EXPECT_EQ(get_u32(batch(set, 4) + DB_SLOT), 77u);
  const u32 s0 = dtype_slot(e, 0), s1 = dtype_slot(e, 1);
  EXPECT_EQ(get_u32(s0 + DTS_REFS), 2u);
  EXPECT_EQ(get_u32(s0 + DTS_MATERIAL), 1u);  // the first batch's key
  EXPECT_EQ(get_u32(s1 + DTS_MATERIAL), DTS_NO_MATERIAL);
  EXPECT_EQ(get_u32(s1 + DTS_ENTRY), e);
  EXPECT_EQ(get_u16(s1 + DTS_PROGRAM), 5u);
  EXPECT_EQ(get_u32(s1 + DTS_NODE_DRAW), 0x22u);
  EXPECT_EQ(call(MATCHES, batch(set, 1), s0), 1u);
  EXPECT_EQ(call(MATCHES, batch(set, 2), s0), 0u);
  EXPECT_EQ(call(MATCHES, batch(set, 0), s1), 0u);

  // Slot 1 released: the used count drops, its material words clear, its state stays; the
  // next new state takes it.
  call<void>(BATCH_RELEASE, batch(set, 2));
  EXPECT_EQ(get_u32(e + DTE_SLOTS_USED), 2u);
  EXPECT_EQ(get_u32(s1 + DTS_REFS), 0u);
  EXPECT_EQ(get_u32(s1 + DTS_MATERIAL), DTS_NO_MATERIAL);
  EXPECT_EQ(get_u32(s1 + DTS_MAT_BEGIN), 0x11u);
  const u32 set2 = batch_set(DATA + 0x400, 1, {{0x1012, 6}});
  call<void>(BIND, set2, 0u);
  EXPECT_EQ(get_u32(batch(set2, 0) + DB_SLOT), 1u);
  EXPECT_EQ(get_u32(e + DTE_SLOTS_USED), 3u);
  call<void>(SLOT_RELEASE, s0);
  EXPECT_EQ(get_u32(s0 + DTS_REFS), 1u);
  EXPECT_EQ(get_u32(s0 + DTS_MATERIAL), 1u);
  call<void>(SLOTS_RESET);
  EXPECT_EQ(get_u32(e + DTE_SLOTS_USED), 0u);
  EXPECT_EQ(get_u32(s0 + DTS_REFS), 0u);
  EXPECT_EQ(get_u32(dtype_slot(e, 7) + DTS_INDEX), 7u);
}

// A mesh element that kept its file's record word (-1) has no material: it shares the slot of a
// batch without one, and nothing is read at the word.
TEST_F(Registry, AKeptRecordWordIsNoMaterial) {
  bring_up_registry();
  const u32 m1 = material(DATA + 0x100, 1, 0x700);
  const u32 set = batch_set(DATA, 1,
                            {{0x1012, 5, 0xffffffff, 0x11, 0x22, 0x33},
                             {0x1012, 5, 0, 0x11, 0x22, 0x33},
                             {0x1012, 5, m1, 0x11, 0x22, 0x33},
                             {0x1012, 5, 0xffffffff, 0x11, 0x22, 0x33}});
  {
    const IoReads io;
    call<void>(BIND, set, 0u);
    EXPECT_EQ(IoReads::count(), 0u);
  }
  const u32 e = entry_of(0x1012), s0 = dtype_slot(e, 0);
  EXPECT_EQ(get_u32(e + DTE_SLOTS_USED), 2u);
  const u32 expect_slot[] = {0, 0, 1, 0};
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(get_u32(batch(set, i) + DB_SLOT), expect_slot[i]) << i;
  EXPECT_EQ(get_u32(s0 + DTS_REFS), 3u);
  for (u32 w = 0; w < 16; w += 4)
    EXPECT_EQ(get_u32(s0 + DTS_MATERIAL + w), w == 0 ? DTS_NO_MATERIAL : 0u) << w;
  EXPECT_EQ(call(MATCHES, batch(set, 3), s0), 1u);
  EXPECT_EQ(call(MATCHES, batch(set, 3), dtype_slot(e, 1)), 0u);
}

// The material word of a batch of a registered type names a Material the registry reads: none
// (0 or the kept word), or one in guest memory above the page at address 0, in any view of RAM.
TEST_F(Registry, AMaterialWordNamesAMaterialInGuestMemoryAboveThePageAtAddressZero) {
  bring_up_registry();
  const struct {
    u32 word;
    bool ok;
  } cases[] = {{0, true},      {DB_KEPT_MATERIAL, true},  {DATA + 0x100, true},
               {NULL_PAGE_END, true}, {0x2b, false}, {NULL_PAGE_END - 4, false},
               {RAM_SIZE - 8, false}, {0x10000000, false},
               {0x20000040, false}, {0x30000040, false}, {0x30000000 + NULL_PAGE_END, true},
               {0x20000000 + DATA + 0x100, true}};
  for (const auto& k : cases) EXPECT_EQ(dtype_material_word_ok(ctx, 0x1012, k.word), k.ok) << k.word;
  // A type the registry does not know is never bound: its word is never read.
  EXPECT_TRUE(dtype_material_word_ok(ctx, 0x7ffe, 0x2b));
}

TEST_F(Registry, OwnerSetsCountOwnersNotBatches) {
  bring_up_registry();
  // The owner set: a count at +24 and the slots it holds from +28; the second batch of the
  // same slot finds it there.
  const u32 owner = DATA + 0x800;
  const u32 set = batch_set(DATA, 1, {{0x1013, 1}, {0x1013, 1}});
  call<void>(BIND, set, owner);
  const u32 slot = dtype_slot(entry_of(0x1013), 0);
  EXPECT_EQ(get_u32(slot + DTS_REFS), 1u);
  EXPECT_EQ(get_u32(owner + 24), 1u);
  EXPECT_EQ(get_u32(owner + 28), slot);
  // A second owner of the same slot counts once more.
  const u32 set2 = batch_set(DATA + 0x400, 1, {{0x1013, 1}});
  call<void>(BIND, set2, DATA + 0xc00);
  EXPECT_EQ(get_u32(slot + DTS_REFS), 2u);
}

TEST_F(Registry, CopiesAndRemapsBatchSets) {
  bring_up_registry();
  const u32 src = batch_set(DATA, 3, {{0x1011, 4, 0x123, 1, 0x5001, 3, 0x9000, 7, 0xabc}});
  put_u16(batch(src, 0) + DB_COUNT2, 0x4242);
  put_u32(DATA + 0x300, 0x5555);
  put_u32(DATA + 0x304, 0x5555);
  const u32 count = DATA + 0x300, array = DATA + 0x304;
  call<void>(ALLOC, 0, src, count, array);
  EXPECT_EQ(get_u32(count), 0u);
  EXPECT_EQ(get_u32(array), 0u);
  put_u32(count, 0x5555);
  call<void>(ALLOC, 1, src, count, 0u);
  EXPECT_EQ(get_u32(count), 0u);
  call<void>(ALLOC, 1, src, count, array);
  ASSERT_EQ(get_u32(count), 1u);
  const u32 copy = get_u32(array), b = get_u32(copy + DBS_BATCHES);
  EXPECT_EQ(get_u8(copy + DBS_KIND), 3u);
  EXPECT_EQ(get_u32(copy + DBS_COUNT), 1u);
  EXPECT_EQ(get_u32(b + DB_OWNER), copy);
  for (u32 w : {DB_MATERIAL, DB_NODE_DRAW, DB_DATA, DB_PARAMS})
    EXPECT_EQ(get_u32(b + w), get_u32(batch(src, 0) + w)) << w;
  EXPECT_EQ(get_u16(b + DB_COUNT2), 0x4242u);
  // Callback ids: the first matching key wins.
  put_words(DTYPE_CALLBACK_IDS + 12 * 2, {0, 0x5001, 0x1ee830});
  put_words(DTYPE_CALLBACK_IDS + 12 * 5, {0, 0x5001, 0x123456});
  call<void>(REMAP, copy);
  EXPECT_EQ(get_u32(b + DB_NODE_DRAW), 0x1ee830u);
  call<void>(REMAP, copy);  // an address that is no key stays
  EXPECT_EQ(get_u32(b + DB_NODE_DRAW), 0x1ee830u);
}

// The callback-id table is the executable's data: a pair whose callback is neither 0 (none) nor
// a translated function's entry maps nothing, with one line naming it however many batches meet
// it. The first pair of an id still decides, as the game's remap stops there: a later pair of
// the id is never used, another id's pair of a function maps, and a pair of none maps to none.
// The table's pairs are the test's (game data no document gives).
TEST_F(Registry, ACallbackIdPairOfNoFunctionMapsNothing) {
  bring_up_registry();
  constexpr u32 NO_CODE = 0x40001000, MODEL_DRAW = 0x209d90;
  put_words(DTYPE_CALLBACK_IDS, {0, 0, NO_CODE});  // the first pair of id 0; those after: 0 -> 0
  put_words(DTYPE_CALLBACK_IDS + 12 * 3, {0, 0x5001, 0x123450});
  put_words(DTYPE_CALLBACK_IDS + 12 * 6, {0, 0x5001, MODEL_DRAW});
  put_words(DTYPE_CALLBACK_IDS + 12 * 7, {0, 0x5002, MODEL_DRAW});
  put_words(DTYPE_CALLBACK_IDS + 12 * 8, {0, 0x6001, 0});
  const struct {
    u32 word, remapped;
  } cases[] = {{0, 0},           {0x5001, 0x5001}, {0x5002, MODEL_DRAW}, {0x6001, 0},
               {0x7001, 0x7001}, {0, 0},           {0x5001, 0x5001}};
  std::vector<u32> words;
  for (const auto& k : cases) words.push_back(k.word);
  const u32 set = batch_set(DATA, 1, batches_of(words));
  EXPECT_EQ(remapped_twice(set),
            "[draw] callback-id pair 0 (id 0x00000000, callback 0x40001000) maps nothing: no "
            "function starts at its callback\n"
            "[draw] callback-id pair 3 (id 0x00005001, callback 0x00123450) maps nothing: no "
            "function starts at its callback\n");
  for (u32 i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(get_u32(batch(set, i) + DB_NODE_DRAW), cases[i].remapped) << i;
}

// A pair maps only when its callback is none or a node draw (DTYPE_NODE_DRAWS, the draw routines
// the game's draw types give their batches): one whose callback is a translated function that
// reads no draw node (a button's move, the morph build's first target, a type's begin callback,
// a material set-up) maps nothing, with one line naming it however many batches meet it, and the
// word stays, as the frame's draw then draws such a batch by its VIF1 data; so for the first pair
// of id 0. Each node draw maps, and is one that mesh binding takes for an element of its type
// (`dtype_node_draw_known`); the first pair of an id still decides. The table's pairs are the
// test's (game data no document gives).
TEST_F(Registry, ACallbackIdPairOfAFunctionThatIsNoNodeDrawMapsNothing) {
  bring_up_registry();
  const struct {
    u32 id, draw;
  } others[] = {{0, 0x293710},       // ui_button_set_position
                {0x5001, 0x20f4e0},  // mdraw_morph_first_target
                {0x5002, 0x1efa80},  // dtype_cb_begin_default
                {0x5003, 0x1f10c0}}; // mat_begin_animated
  struct Case {
    u32 word, remapped;
  };
  std::vector<Case> cases;
  std::string lines;
  u32 k = 0;
  for (const auto& o : others) {
    put_words(DTYPE_CALLBACK_IDS + 12 * k, {0, o.id, o.draw});
    cases.push_back({o.id, o.id});
    char line[128];
    std::snprintf(line, sizeof line,
                  "[draw] callback-id pair %u (id 0x%08x, callback 0x%08x) maps nothing: its "
                  "callback is no node draw\n",
                  k, o.id, o.draw);
    lines += line;
    ++k;
  }
  for (u32 draw : DTYPE_NODE_DRAWS) {
    put_words(DTYPE_CALLBACK_IDS + 12 * k, {0, 0x6000 + k, draw});
    cases.push_back({0x6000 + k, draw});
    ++k;
  }
  put_words(DTYPE_CALLBACK_IDS + 12 * k, {0, 0x5001, 0x209d90});  // after the id's first: unused
  ASSERT_LT(k, DTYPE_CALLBACK_ID_COUNT);
  std::vector<u32> words;
  for (const Case& c : cases) words.push_back(c.word);
  const u32 set = batch_set(DATA, 1, batches_of(words));
  EXPECT_EQ(remapped_twice(set), lines);
  for (u32 i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(get_u32(batch(set, i) + DB_NODE_DRAW), cases[i].remapped) << i;
    EXPECT_EQ(dtype_node_draw_of(cases[i].word), cases[i].remapped) << i;
    EXPECT_EQ(dtype_node_draw_known(cases[i].remapped), cases[i].remapped != cases[i].word) << i;
  }
  for (const auto& o : others) EXPECT_FALSE(dtype_node_draw_known(o.draw)) << std::hex << o.draw;
}

// A pair whose id is a row id, the word the code building a draw type's batches gives them for
// their node draw, maps only to one of that type's own node draws: the model renderer's seven
// for the ids mesh binding gives its types, a texture projector's upload for its copies' 0x1038,
// the refraction sphere's draw for its record's 0x8050, the capture dome's for 0x8040, the wave
// capture surfaces' for 0x7010. Any other node draw for it (another type's, which would read the
// draw node as its own record) maps nothing, with one line, and is no node draw that mesh binding
// takes (`dtype_node_draw_known`) on that pair's account. Each row id is given each node draw in
// turn. The table's pairs are the test's (game data no document gives).
TEST_F(Registry, ACallbackIdPairOfARowIdMapsOnlyToItsOwnTypesNodeDraws) {
  bring_up_registry();
  constexpr u32 MODEL_DRAWS[] = {0x209d90, 0x20a050, 0x20a930, 0x20ab40,
                                 0x20b7e0, 0x20b9c0, 0x20bc20};
  struct Row {
    u32 id;
    std::vector<u32> own;
  };
  const std::vector<u32> model(std::begin(MODEL_DRAWS), std::end(MODEL_DRAWS));
  const Row rows[] = {{0x2010, model},     {0x2020, model},     {0x2028, model},
                      {0x2030, model},     {0x2040, model},     {0x2070, model},
                      {0x2080, model},     {0x1038, {0x254040}}, {0x8050, {0x255460}},
                      {0x8040, {0x259cc0}}, {0x7010, {0x25a5f0}}};
  std::vector<u32> words;
  for (const Row& r : rows) words.push_back(r.id);
  for (u32 draw : DTYPE_NODE_DRAWS) {
    SCOPED_TRACE(testing::Message() << std::hex << draw);
    host::diag_limits_reset();  // the lines of each round
    std::string lines;
    bool owned = false;
    for (u32 k = 0; k < std::size(rows); ++k) {
      put_words(DTYPE_CALLBACK_IDS + 12 * k, {0, rows[k].id, draw});
      const bool own = std::ranges::find(rows[k].own, draw) != rows[k].own.end();
      owned |= own;
      if (own) continue;
      char line[160];
      std::snprintf(line, sizeof line,
                    "[draw] callback-id pair %u (id 0x%08x, callback 0x%08x) maps nothing: its "
                    "callback is a node draw of another draw type\n",
                    k, rows[k].id, draw);
      lines += line;
    }
    const u32 set = batch_set(DATA, 1, batches_of(words));
    EXPECT_EQ(remapped_twice(set), lines);
    for (u32 k = 0; k < std::size(rows); ++k) {
      const bool own = std::ranges::find(rows[k].own, draw) != rows[k].own.end();
      EXPECT_EQ(get_u32(batch(set, k) + DB_NODE_DRAW), own ? draw : rows[k].id) << k;
      EXPECT_EQ(dtype_node_draw_of(rows[k].id), own ? draw : rows[k].id) << k;
    }
    EXPECT_EQ(dtype_node_draw_known(draw), owned);
  }
}

// The frame's draw and the direct queue call a batch's material calls only when they are a known
// pair: every pair that the draw resources' binders give a batch by its draw-type id (those of
// the world's blocks and of the drawing methods' resources) is one, each set-up with its own end,
// or none; the backdrops' and the renderers' pairs are held where their batches are built.
TEST_F(Registry, TheDrawResourcesMaterialCallsAreKnown) {
  u32 given = 0;
  for (u32 id = 0; id <= 0xffff; ++id) {
    const u32 bind_begin = draw_bind_begin_callback(ctx, id), bind_end = draw_bind_end_callback(ctx, id);
    const u32 type_begin = draw_type_begin_callback(ctx, id), type_end = draw_type_end_callback(ctx, id);
    ASSERT_TRUE(dtype_material_calls_known(bind_begin, bind_end)) << std::hex << id;
    ASSERT_TRUE(dtype_material_calls_known(type_begin, type_end)) << std::hex << id;
    given += (bind_begin != 0) + (type_begin != 0);
  }
  EXPECT_EQ(given, 13u + 10u) << "the ids the two binders give set-ups";
  // Not known: a set-up with another's end, a set-up or an end alone.
  EXPECT_FALSE(dtype_material_calls_known(0x1f10c0, 0x1f1430));
  EXPECT_FALSE(dtype_material_calls_known(0x1f10c0, 0));
  EXPECT_FALSE(dtype_material_calls_known(0, 0x1f13e0));
}

}  // namespace registry_test
}  // namespace rl_test
