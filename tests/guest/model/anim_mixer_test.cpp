/*
 * Runs the guest's mixer on a planted seven-bone resource: construction of the objects of each
 * channel, selection of a mask record, and the build of one drive list per bone. An object's index
 * ties the parts together, as it selects the object's pointer, its enable byte and the tag in its
 * list entries. In the build tests a stub answers the objects' drive queries, so the lists depend
 * on the enable bytes, the masks and the stub's answers. Those tests must construct the mixer
 * first and then enable objects, because construction leaves them disabled.
 */
#include <tuple>

#include "guest/model/model.h"
#include "tests/guest/model_draw/model_fixture.h"

namespace model_test {
namespace anim_mixer_test {

constexpr u32 MIXER_INIT = 0x218050, SELECT_MASK = 0x218420, BUILD = 0x2184e0;
constexpr u32 LAYER_INIT = 0x21ac00, DUAL_INIT = 0x21b7b0, CTL_INIT = 0x219330;
constexpr u32 HAS_DUAL = 0x21b870, HAS_LIST8 = 0x2193e0;
constexpr u32 INST = 0x5f8000, MIX = 0x5f8200, QUERY = 0x0e0000, SWITCH = 0x3992a8;
constexpr u32 ROT_EVAL = 0x21a130, POS_EVAL = 0x21a0c0;

// Seven bones: channel 0 = {0, 1, 2}, channel 1 = {3, 4}, channel 2 = {2, 5}; bone 6 in none.
// Lists 4 and 5 name bones 3 and 4, list 8 bone 4.
Desc mixer_desc() {
  Desc s;
  s.bones = 7;
  // Bone 2 is in two channels to show which one serves a shared bone, and bone 6 is in none to
  // show a list that stays empty.
  s.channels = {bones_set({0, 1, 2}), bones_set({3, 4}), bones_set({2, 5})};
  // All the listed bones are in channel 1, so it is the one channel that gets a dual-bone layer
  // and a controller.
  s.lists = {{4, {3}}, {5, {4}}, {8, {4}}};
  s.block56 = true;
  // The records hold 7, 3 and 0 bones, so the bone count kept by the mixer tells which one is
  // selected.
  s.mask_records = {bones_set({0, 1, 2, 3, 4, 5, 6}), bones_set({0, 1, 2}), bones_set({})};
  return s;
}

// Prepares the instance but not the mixer: each test plants its resource and calls the
// constructors itself.
class Mixer : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    // The resource is also passed to the constructors as an argument, but the controller takes its
    // bone list from the one stored here.
    put_u32(INST + 136, RES);
    put_f32(INST + 88, 1.0f);
  }
  // A channel slot is 32 bytes: four words of bone mask, then four object pointers, where 0 means
  // the channel has no such object.
  u32 slot(u32 c) { return get_u32(MIX + 4) + 32 * c; }
  u32 object(u32 index) { return get_u32(get_u32(MIX + 20) + 4 * index); }
  // A drive list is a count word followed by 16-byte entries. 68 bytes are 4 + 4 * 16, room for
  // the four objects a channel can have.
  u32 list(u32 bone) { return get_u32(MIX + 32) + 68 * bone; }
  u32 count(u32 bone) { return get_u32(list(bone)); }
  // Every object's drive query is QUERY: it records its arguments and answers with the
  // evaluators and the object's weight (none for the objects in `weightless`).
  void plant_query(std::vector<u32> weightless = {}, std::vector<u32> no_evaluators = {}) {
    // One table for each object class: layer, dual-bone layer and controller. Objects hold the
    // table's address, so this works before or after construction.
    for (u32 table : {0x395290u, 0x3952b0u, 0x395270u}) put_vtable(table, {0, 0, QUERY});
    // The two vectors are captured by value because the stub runs long after this function has
    // returned.
    on_call(QUERY, [this, weightless, no_evaluators](GuestContext& c) {
      const u32 out = reg_u32(c, R_A0), obj = reg_u32(c, R_A1);
      queries.emplace_back(get_u32(obj + 4), reg_u32(c, R_A2), reg_u32(c, R_A3));
      const u32 index = get_u32(obj + 4);
      const bool none =
          std::find(no_evaluators.begin(), no_evaluators.end(), index) != no_evaluators.end();
      put_u32(out, none ? 0 : ROT_EVAL);
      put_u32(out + 4, none ? 0 : POS_EVAL);
      const bool light = std::find(weightless.begin(), weightless.end(), index) != weightless.end();
      // The weight is handed over as an address inside the object, not as a value. With 0 here the
      // object is asked but gets no list entry.
      put_u32(out + 8, light ? 0 : obj + 40);
      // A filler the build has to replace: this byte of a list entry must end up as the object's
      // index.
      put_u8(out + 12, 0x77);
    });
  }
  void enable_all() {
    for (u32 i = 0; i < get_u32(MIX + 16); ++i) put_u8(get_u32(MIX + 24) + i, 1);
  }
  std::vector<std::tuple<u32, u32, u32>> queries;  // object index, bone, backward
};

TEST_F(Mixer, ConstructionBuildsTheChannelObjectsInOrder) {
  const Built b = plant(mixer_desc());
  EXPECT_EQ(call<u32>(MIXER_INIT, MIX, RES, INST), MIX);
  EXPECT_EQ(get_u32(MIX + 0), 3u);
  EXPECT_EQ(get_u32(MIX + 8), RES);
  EXPECT_EQ(get_u32(MIX + 12), INST);
  EXPECT_EQ(get_u32(MIX + 36), 7u);
  // channel 0: two layers; channel 1: two layers, the dual-bone layer and the controller;
  // channel 2: two layers. Indices run in that order.
  EXPECT_EQ(get_u32(MIX + 16), 8u);
  // 99 marks a pointer that must be 0. The columns are the two layers, the dual-bone layer and the
  // controller.
  const u32 expected[3][4] = {{0, 1, 99, 99}, {2, 3, 4, 5}, {6, 7, 99, 99}};
  for (u32 c = 0; c < 3; ++c) {
    for (u32 i = 0; i < 4; ++i)
      EXPECT_EQ(get_u32(slot(c) + 4 * i), get_u32(b.masks + 16 * c + 4 * i));
    for (u32 k = 0; k < 4; ++k) {
      const u32 o = get_u32(slot(c) + 16 + 4 * k);
      if (expected[c][k] == 99) {
        EXPECT_EQ(o, 0u) << c << k;
        continue;
      }
      ASSERT_NE(o, 0u);
      EXPECT_EQ(get_u32(o + 4), expected[c][k]);
      EXPECT_EQ(object(expected[c][k]), o);
    }
  }
  // Twelve is four possible objects for three channels, so the bytes past the eight built objects
  // are checked as well.
  for (u32 i = 0; i < 12; ++i) EXPECT_EQ(get_u8(get_u32(MIX + 24) + i), 0u);  // all disabled
  for (u32 bone = 0; bone < 7; ++bone) EXPECT_EQ(count(bone), 0u);
  // This byte marks the lists as out of date: construction and a change of mask record set it, and
  // a build clears it.
  EXPECT_EQ(get_u8(MIX + 28), 1u);
  EXPECT_EQ(get_u32(MIX + 40), 0u);
  EXPECT_EQ(get_u32(MIX + 44), 0u);
  EXPECT_EQ(get_f32(MIX + 48), 0.0f);
  EXPECT_EQ(get_u8(MIX + 52), 0u);
  EXPECT_EQ(get_u32(MIX + 56), 7u);

  // the layers
  const u32 a0 = get_u32(slot(0) + 16), a1 = get_u32(slot(1) + 16);
  EXPECT_EQ(get_u32(a0), 0x395290u);
  EXPECT_EQ(get_u32(a0 + 24), slot(0));
  EXPECT_EQ(get_u32(a0 + 28), 3u);
  const u32 map0 = get_u32(a0 + 32), map1 = get_u32(a1 + 32);
  // Each layer maps a bone number to its position within the channel's own set, with 0xff for
  // bones outside it. Bone 3 is therefore position 0 in channel 1.
  const u8 m0[7] = {0, 1, 2, 0xff, 0xff, 0xff, 0xff}, m1[7] = {0xff, 0xff, 0xff, 0, 1, 0xff, 0xff};
  for (u32 bone = 0; bone < 7; ++bone) {
    EXPECT_EQ(get_u8(map0 + bone), m0[bone]);
    EXPECT_EQ(get_u8(map1 + bone), m1[bone]);
  }
  for (u32 i = 0; i < 48; i += 4) EXPECT_EQ(get_u32(get_u32(a0 + 36) + i), 0u);
  EXPECT_EQ(get_u32(a0 + 84), get_u32(a0 + 36));  // bone 0's channels
  EXPECT_EQ(get_u32(a1 + 84), 0u);                // bone 0 not in the set
  EXPECT_EQ(get_f32(a0 + 20), 1.0f);
  EXPECT_EQ(get_u32(a0 + 56), RES);
  EXPECT_EQ(get_u32(a0 + 60), RES);
  EXPECT_EQ(get_u32(a0 + 64), INST);
  for (u32 f : {8u, 12u, 16u, 40u, 128u, 132u}) EXPECT_EQ(get_u32(a0 + f), 0u) << f;
  for (u32 f = 78; f <= 83; ++f) EXPECT_EQ(get_u8(a0 + f), 0u) << f;
  EXPECT_EQ(get_vec4(a0 + 96), (test::Vec4{0, 0, 0, 0}));
  EXPECT_EQ(get_vec4(a0 + 112), (test::Vec4{0, 0, 0, 0}));
  // the dual-bone layer and the controller
  const u32 dual = get_u32(slot(1) + 24), ctl = get_u32(slot(1) + 28);
  EXPECT_EQ(get_u32(dual), 0x3952b0u);
  EXPECT_EQ(get_u32(dual + 144), 3u);
  EXPECT_EQ(get_u32(dual + 148), 4u);
  EXPECT_EQ(get_u32(dual + 28), 2u);
  EXPECT_EQ(get_u32(ctl), 0x395270u);
  EXPECT_EQ(get_u32(ctl + 48), INST);
  put_u32(SCRATCH, 0);
  // The expected pointer comes from the guest's own lookup of list 8, so the test does not depend
  // on where the resource is laid out.
  EXPECT_EQ(get_u32(ctl + 44), call<u32>(0x208220, RES, 8, SCRATCH));
  EXPECT_EQ(get_vec4(ctl + 16), (test::Vec4{0, 0, 0, 1}));
  EXPECT_EQ(get_vec4(ctl + 64), (test::Vec4{0, 0, 0, 0}));
  EXPECT_EQ(get_f32(ctl + 92), 80.0f);
  EXPECT_EQ(get_u32(ctl + 32), 0u);
  EXPECT_EQ(get_u32(ctl + 36), 0u);
  EXPECT_EQ(get_u8(ctl + 40), 0u);
}

TEST_F(Mixer, DriveListsCollectTheEnabledObjectsOfTheBonesChannel) {
  plant(mixer_desc());
  call<u32>(MIXER_INIT, MIX, RES, INST);
  plant_query({4});  // the dual-bone layer answers with no weight
  enable_all();
  call<u32>(BUILD, MIX);
  EXPECT_EQ(get_u8(MIX + 28), 0u);
  // Bones 3 and 4 ask objects 2, 3, 4 and 5 but keep 2, 3 and 5, since object 4 gives no weight.
  const std::vector<std::vector<u32>> objects = {{0, 1},    {0, 1}, {0, 1}, {2, 3, 5},
                                                 {2, 3, 5}, {6, 7}, {}};
  for (u32 bone = 0; bone < 7; ++bone) {
    ASSERT_EQ(count(bone), objects[bone].size()) << bone;
    for (u32 j = 0; j < objects[bone].size(); ++j) {
      const u32 e = list(bone) + 4 + 16 * j;
      EXPECT_EQ(get_u8(e + 12), objects[bone][j]);
      EXPECT_EQ(get_u32(e + 0), ROT_EVAL);
      EXPECT_EQ(get_u32(e + 4), bone == 0 ? 0u : POS_EVAL)
          << "the root bone has no position evaluator";
      EXPECT_EQ(get_u32(e + 8), object(objects[bone][j]) + 40);
    }
  }
  // bone 2 lies in channels 0 and 2 and asks only channel 0's objects; bone 6 asks nobody
  std::vector<std::tuple<u32, u32, u32>> expected;
  // The comparison is ordered: bones ascending, and for each bone the objects by index. Object 4
  // is expected here although it never reaches a list.
  for (u32 bone = 0; bone < 6; ++bone) {
    const std::vector<u32> asked = bone < 3   ? std::vector<u32>{0, 1}
                                   : bone < 5 ? std::vector<u32>{2, 3, 4, 5}
                                              : std::vector<u32>{6, 7};
    for (u32 o : asked) expected.emplace_back(o, bone, 0);
  }
  EXPECT_EQ(queries, expected);
  // a negative frame time factor makes every query sample backwards
  queries.clear();
  put_f32(INST + 88, -1.0f);
  // The out-of-date byte is already clear at this point, yet the build runs in full, so it does
  // not test that byte itself.
  call<u32>(BUILD, MIX);
  ASSERT_EQ(queries.size(), expected.size());
  for (const auto& q : queries) EXPECT_EQ(std::get<2>(q), 1u);
  // disabled objects are not asked
  queries.clear();
  put_u8(get_u32(MIX + 24) + 0, 0);
  call<u32>(BUILD, MIX);
  EXPECT_EQ(count(0), 1u);
  // The remaining object moves up to the first entry, so an entry's position says nothing about
  // its object and the index byte has to be read.
  EXPECT_EQ(get_u8(list(0) + 4 + 12), 1u);
}

TEST_F(Mixer, PruningByTheMaskRecordsAndByMissingEvaluators) {
  plant(mixer_desc());
  call<u32>(MIXER_INIT, MIX, RES, INST);
  // These two objects still give a weight, so a missing evaluator is enough by itself to drop an
  // entry.
  plant_query({}, {6, 7});  // channel 2's layers hand out no evaluator
  enable_all();
  call<u32>(BUILD, MIX);
  EXPECT_EQ(count(5), 0u) << "entries without evaluators";
  EXPECT_EQ(count(3), 4u);
  // mask record 1 holds bones 0 to 2: with the transition switch clear the others lose their lists
  call<u32>(SELECT_MASK, MIX, 1);
  put_u8(SWITCH, 0);
  call<u32>(BUILD, MIX);
  for (u32 bone : {3u, 4u}) EXPECT_EQ(count(bone), 0u) << bone;
  EXPECT_EQ(count(0), 2u);
  // with the switch set, a bone that was in the previous record keeps its list
  put_u8(SWITCH, 1);
  call<u32>(BUILD, MIX);
  EXPECT_EQ(count(3), 4u);
  // ... but not once the previous record is the current one's
  call<u32>(SELECT_MASK, MIX, 2);
  call<u32>(SELECT_MASK, MIX, 1);
  call<u32>(BUILD, MIX);
  EXPECT_EQ(count(3), 0u);
  EXPECT_EQ(count(1), 2u);
}

TEST_F(Mixer, SelectingAMaskRecord) {
  plant(mixer_desc());
  call<u32>(MIXER_INIT, MIX, RES, INST);
  // The three fields get values that a real change would reset, so a selection that does nothing
  // can be told from one that does.
  put_u8(MIX + 28, 0);
  put_f32(MIX + 48, 5.0f);
  put_u8(MIX + 52, 1);
  call<u32>(SELECT_MASK, MIX, 0);  // the current record again: nothing changes
  EXPECT_EQ(get_u8(MIX + 28), 0u);
  EXPECT_EQ(get_f32(MIX + 48), 5.0f);
  EXPECT_EQ(get_u8(MIX + 52), 1u);
  call<u32>(SELECT_MASK, MIX, 1);
  // The selected index is kept at 40 and the one before it at 44. Each real change shifts the old
  // index down, as the next selection shows.
  EXPECT_EQ(get_u32(MIX + 40), 1u);
  EXPECT_EQ(get_u32(MIX + 44), 0u);
  EXPECT_EQ(get_u32(MIX + 56), 3u);
  EXPECT_EQ(get_f32(MIX + 48), 0.0f);
  EXPECT_EQ(get_u8(MIX + 52), 0u);
  EXPECT_EQ(get_u8(MIX + 28), 1u);
  call<u32>(SELECT_MASK, MIX, 2);
  EXPECT_EQ(get_u32(MIX + 44), 1u);
  EXPECT_EQ(get_u32(MIX + 56), 0u);
  // a record index that would lie among the hardware registers counts no bones
  call<u32>(SELECT_MASK, MIX, 0x1000000);
  EXPECT_EQ(get_u32(MIX + 56), 0u);
  EXPECT_EQ(io_accesses(), 0u);
}

TEST_F(Mixer, DualBoneAndBoneListTests) {
  // The dual-bone test wants lists 4 and 5 to hold exactly one bone each and the set to contain at
  // least one of the two. The list 8 test wants block 56 and any bone of the list in the set. An
  // entry of -1 counts towards a list's length but matches no bone.
  struct Case {
    const char* name;
    std::map<u32, std::vector<u32>> lists;
    bool block56;
    Set set;
    u32 dual, list8;
  } cases[] = {
      {"both single, set holds list 4's bone", {{4, {3}}, {5, {4}}}, true, bones_set({3}), 1, 0},
      {"both single, set holds list 5's bone", {{4, {3}}, {5, {4}}}, true, bones_set({4}), 1, 0},
      {"list 5 with two bones", {{4, {3}}, {5, {4, 5}}}, true, bones_set({3}), 0, 0},
      {"list 4 absent", {{5, {4}}}, true, bones_set({4}), 0, 0},
      {"set without either", {{4, {3}}, {5, {4}}}, true, bones_set({0}), 0, 0},
      {"list 4 holds -1", {{4, {0xffffffff}}, {5, {4}}}, true, bones_set({4}), 1, 0},
      {"list 8 bone in the set", {{8, {1, 5}}}, true, bones_set({5}), 0, 1},
      {"list 8 bone, no block 56", {{8, {1, 5}}}, false, bones_set({5}), 0, 0},
      {"list 8 empty", {{8, {}}}, true, bones_set({5}), 0, 0},
      {"list 8 outside the set", {{8, {1, 0xffffffff}}}, true, bones_set({5}), 0, 0},
  };
  for (const Case& k : cases) {
    Desc s = mixer_desc();
    s.lists = k.lists;
    s.block56 = k.block56;
    plant(s);
    // The set is passed by address as four mask words, the same form a channel slot starts with.
    for (u32 i = 0; i < 4; ++i) put_u32(SCRATCH + 4 * i, k.set[i]);
    EXPECT_EQ(call<u32>(HAS_DUAL, SCRATCH, RES), k.dual) << k.name;
    EXPECT_EQ(call<u32>(HAS_LIST8, SCRATCH, RES), k.list8) << k.name;
  }
}

TEST_F(Mixer, ObjectConstructorsCalledAlone) {
  plant(mixer_desc());
  put_words(SCRATCH, {0x7f, 0, 0, 0});  // bones 0 to 6
  // The constructors run one after another on the same memory, so each must write its own table
  // address over the previous object's.
  constexpr u32 O = 0x5f9000;
  EXPECT_EQ(call<u32>(LAYER_INIT, O, RES, INST, SCRATCH), O);
  EXPECT_EQ(get_u32(O + 28), 7u);
  EXPECT_EQ(call<u32>(DUAL_INIT, O, RES, INST, SCRATCH), O);
  EXPECT_EQ(get_u32(O), 0x3952b0u);
  EXPECT_EQ(get_u32(O + 144), 3u);
  // A resource argument of 0 does no harm here, because list 8 is found through the instance.
  EXPECT_EQ(call<u32>(CTL_INIT, O, 0, INST), O);
  EXPECT_EQ(get_u32(O), 0x395270u);
  EXPECT_NE(get_u32(O + 44), 0u);
  // the controller reads list 8 of the instance's resource, not the argument's
  Desc s = mixer_desc();
  s.lists.erase(8);
  plant(s, 0x700000);
  // Argument and instance disagree on purpose: the argument's resource has no list 8 and the
  // instance's has one. The last call swaps the two and the pointer becomes 0.
  call<u32>(CTL_INIT, O, 0x700000, INST);
  EXPECT_NE(get_u32(O + 44), 0u);
  put_u32(INST + 136, 0x700000);
  call<u32>(CTL_INIT, O, RES, INST);
  EXPECT_EQ(get_u32(O + 44), 0u);
}

}  // namespace anim_mixer_test
}  // namespace model_test
