// Queries and accessors of the model object on a planted animation resource, and the words of the
// game's tables that the ones without an entry of their own are not bound to.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "guest/pooled_records/pooled_records.h"
#include "runtime/core/owned_memory.h"
#include "runtime/host/diag.h"
#include "tests/guest/model/model_object_fixture.h"

namespace model_test {
namespace model_object_queries_test {

class Queries : public ModelObjectTest {
 protected:
  void SetUp() override {
    ModelObjectTest::SetUp();
    Desc s = sample_desc();
    s.sockets = {1, 3, 3};
    plant(s);
    put_u32(INST + MINST_RESOURCE, RES);
    put_u32(INST + MINST_BONES, 4);  // the skeleton's, as the instance was made of it
    put_u32(INST + MINST_BONE_MATRICES, 0x5ca000);
    put_u32(INST + MINST_SOCKETS, 0x5cb000);
  }
};

TEST_F(Queries, SetValuesAndTheInstance) {
  put_words(0x5c4a00, {10, 20, 30, 40});
  call<void>(0x234c90, OBJ, 0x5c4a00u);
  call<void>(0x234cc0, OBJ, 2);
  EXPECT_EQ(call<u32>(0x234cd0, OBJ), 30u);
  EXPECT_EQ(call<u32>(0x234cf0, OBJ), INST);
  EXPECT_EQ(call<u32>(0x234d00, OBJ), INST);
  EXPECT_EQ(call<u32>(0x234d10, OBJ, 3u), 0x5ca000u + 192);
  EXPECT_EQ(call<u32>(0x234d70, OBJ, 2u), 0x5cb000u + 256);
  EXPECT_EQ(call<u32>(0x234da0, OBJ, 2u), 0x5cb000u + 256 + 64);
  EXPECT_EQ(call<u32>(0x234d40, OBJ), 3u);  // the hit-volume record count
}

// The bone matrices the instance holds (its four bones and the matrix after them) and its three
// socket records are answered; any other index, as a file or an animation event may give one,
// answers the bone at rest, read nowhere past the arrays (0x400000 lies 256 MiB past them),
// with one line for each object and index, but -1, the lists' "no bone".
TEST_F(Queries, ABoneOrRecordItsModelDoesNotHaveIsTheBoneAtRest) {
  constexpr u32 REST = owned::MODEL_REST_BONE, MATRIX = 0x234d10, STATE = 0x234d70,
                SECOND_MATRIX = 0x234da0;
  const char* const bone_line =
      "[model] model object at 005c0000: bone %u asked, which its model does not have (it has "
      "4): the bone at rest stands in\n";
  const char* const record_line =
      "[model] instance at 005c1200: socket record %u asked, which its model does not have (it "
      "has 3): the bone at rest stands in\n";
  const struct Case {
    u32 entry, index, want;
    const char* line;  // nullptr: none
  } cases[] = {
      {MATRIX, 0, 0x5ca000, nullptr},
      {MATRIX, 4, 0x5ca000 + 256, nullptr},
      {MATRIX, 5, REST, bone_line},
      {MATRIX, 0x400000, REST, bone_line},
      {MATRIX, 0xffffffff, REST, nullptr},
      {STATE, 2, 0x5cb000 + 256, nullptr},
      {STATE, 3, REST, record_line},
      {STATE, 0x400000, REST, record_line},
      {STATE, 0xffffffff, REST, nullptr},
      {SECOND_MATRIX, 2, 0x5cb000 + 256 + 64, nullptr},
      {SECOND_MATRIX, 3, REST + 64, record_line},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.entry << " " << k.index);
    host::diag_limits_reset();
    u32 got = 0;
    const std::string err = stderr_of([&] { got = call<u32>(k.entry, OBJ, k.index); });
    EXPECT_EQ(got, k.want);
    std::string line;
    if (k.line != nullptr) {
      char text[200];
      std::snprintf(text, sizeof text, k.line, k.index);
      line = text;
    }
    EXPECT_EQ(err, line);
    if (k.want == REST || k.want == REST + 64) {
      EXPECT_EQ(get_mat4(k.want),
                (test::Mat4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}));
    }
  }
}

// The hit-volume record past the count is none; the animation set outside the four is not taken
// (one line), so the value read stays one of the four.
TEST_F(Queries, ARecordOrAnimationSetPastItsTableIsNone) {
  EXPECT_EQ(call<s32>(0x234e80, OBJ, 2u), 3);
  EXPECT_EQ(call<s32>(0x234e80, OBJ, 3u), -1);
  EXPECT_EQ(call<s32>(0x234e80, OBJ, 0x400000u), -1);
  put_words(0x5c4a00, {10, 20, 30, 40});
  call<void>(0x234c90, OBJ, 0x5c4a00u);
  call<void>(0x234cc0, OBJ, 2);
  for (s32 index : {4, -1, 0x7fffffff}) {
    SCOPED_TRACE(index);
    host::diag_limits_reset();
    const std::string err = stderr_of([&] { call<void>(0x234cc0, OBJ, index); });
    char line[160];
    std::snprintf(line, sizeof line,
                  "[model] model object at 005c0000: animation set %d asked, of its 4: the set "
                  "stays 2\n",
                  index);
    EXPECT_EQ(err, line);
    EXPECT_EQ(call<u32>(0x234cd0, OBJ), 30u);
  }
  call<void>(0x234cc0, OBJ, 3);
  EXPECT_EQ(call<u32>(0x234cd0, OBJ), 40u);
}

TEST_F(Queries, ResourceLists) {
  EXPECT_EQ(call<u32>(0x234de0, OBJ, 6u), 2u);
  EXPECT_EQ(call<u32>(0x234de0, OBJ, 3u), 0u);   // absent
  EXPECT_EQ(call<u32>(0x234de0, OBJ, 40u), 0u);  // beyond the lists
  EXPECT_EQ(call<s32>(0x234e10, OBJ, 6u, 0), 1);
  EXPECT_EQ(call<s32>(0x234e10, OBJ, 6u, 1), 2);  // count - 1: the last entry
  EXPECT_EQ(call<s32>(0x234e10, OBJ, 6u, 2), -1);  // the count
  EXPECT_EQ(call<s32>(0x234e10, OBJ, 6u, -1), -1);
  EXPECT_EQ(call<s32>(0x234e10, OBJ, 3u, 0), -1);
  put_u32(INST + MINST_RESOURCE, 0);
  EXPECT_EQ(call<u32>(0x234de0, OBJ, 6u), 0u);
  EXPECT_EQ(call<s32>(0x234e10, OBJ, 6u, 0), -1);
}

TEST_F(Queries, HitVolumeRecords) {
  EXPECT_EQ(call<s32>(0x234e80, OBJ, 1u), 3);
  // the search by id at its entry: the lowest index of two records with the id
  const std::pair<u32, s32> searches[] = {{3, 1}, {1, 0}, {2, -1}};
  for (auto [id, want] : searches) EXPECT_EQ(call<s32>(0x234ed0, OBJ, id), want) << id;
  Desc s = sample_desc();
  s.sockets = {};
  plant(s);
  EXPECT_EQ(call<s32>(0x234e80, OBJ, 0u), -1);
  EXPECT_EQ(call<s32>(0x234ed0, OBJ, 1u), -1);
  put_u32(INST + MINST_RESOURCE, 0);
  EXPECT_EQ(call<s32>(0x234e80, OBJ, 0u), -1);
  EXPECT_EQ(call<s32>(0x234ed0, OBJ, 1u), -1);
}

TEST_F(Queries, ChannelOverrideSwitchesOnlyOnAChange) {
  // The channel switch of the instance marks its mixer dirty each time it runs.
  constexpr u32 MIXER = 0x5c4c00, TARGET = 0x5c4b00, OUT = 0x5c4b40;
  for (u32 i = 0; i < MIX_BYTES; i += 4) put_u32(MIXER + i, 0);
  put_u32(INST + MINST_MIXER, MIXER);
  auto switched = [&] {
    const bool dirty = get_u8(MIXER + MIX_DIRTY) != 0;
    put_u8(MIXER + MIX_DIRTY, 0);
    return dirty;
  };
  put_vec4(TARGET, {1, 2, 3, 4});
  call<void>(0x2350c0, OBJ, TARGET, 0.5f);
  EXPECT_TRUE(switched());
  EXPECT_EQ(flags(), MOF_OVERRIDE);
  put_vec4(TARGET, {5, 6, 7, 8});
  call<void>(0x2350c0, OBJ, TARGET, 0.25f);
  EXPECT_FALSE(switched());
  EXPECT_EQ(get_vec4(OBJ + MO_OVERRIDE_TARGET), (Vec4{5, 6, 7, 8}));
  EXPECT_EQ(get_f32(OBJ + MO_OVERRIDE_WEIGHT), 0.25f);
  EXPECT_EQ(guest::model_obj_channel_target(ctx, OBJ, OUT, OUT + 16), 1u);
  EXPECT_EQ(get_vec4(OUT), (Vec4{5, 6, 7, 8}));
  EXPECT_EQ(get_f32(OUT + 16), 0.25f);
  call<void>(0x2350c0, OBJ, 0u, -1.0f);
  EXPECT_TRUE(switched());
  EXPECT_EQ(flags(), 0);
  EXPECT_EQ(get_f32(OBJ + MO_OVERRIDE_WEIGHT), 0.25f);
  call<void>(0x2350c0, OBJ, 0u, -1.0f);
  EXPECT_FALSE(switched());
  EXPECT_EQ(guest::model_obj_channel_target(ctx, OBJ, OUT, OUT + 16), 0u);
}

TEST_F(Queries, EventUserWordAndTargetForwarding) {
  guest::model_obj_set_event_user_word(ctx, OBJ, 0x99);
  EXPECT_EQ(guest::model_obj_get_event_user_word(ctx, OBJ), 0x99u);
  constexpr u32 REC = 0x5c4d00;
  put_u32(REC + 8, 0);
  EXPECT_EQ(guest::model_obj_forward_target_op(ctx, OBJ, REC), 2u);
  EXPECT_TRUE(calls_to(OP_REFRESH).empty());
  put_u32(REC + 8, OWNER);
  EXPECT_EQ(guest::model_obj_forward_target_op(ctx, OBJ, REC), 2u);
  ASSERT_EQ(calls_to(OP_REFRESH).size(), 1u);
  EXPECT_EQ(calls_to(OP_REFRESH)[0].ints[0], OWNER);
}

// A table whose slot holds a word of the executable outside the operation's class's code (another
// class's operation, which a base class may share) binds nothing there, and says so on one line.
TEST_F(Queries, ASlotWordOutsideTheClassCodeBindsNothing) {
  const struct {
    const char* name;
    u32 table, slot, word;
  } cases[] = {
      {"model_obj_set_event_user_word", MO_TABLE, MO_SLOT_SET_USER_WORD, 0x236700},  // name key's
      {"model_obj_get_event_user_word", MO_TABLE, MO_SLOT_GET_USER_WORD, 0x232d00},  // before it
      {"model_obj_forward_target_op", MO_SIGNAL_TABLE, XVISIT_SLOT_BINDING, 0x2514a0},  // comp 2's
      {"name_key_record_name", TASK_MSG_FADE_VT, SMSG_SLOT_NAME, 0x2365a0},  // the model's
      {"obj_forward_set_matrix", MO_TABLE, MO_SLOT_PLACEMENT, 0x232f10},  // the model's own code
      {"obj_set_row1_xyz", MO_TABLE, MO_SLOT_POINT, 0x232f20},            // the same
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_FALSE(guest_function_exists(k.word));
    put_u32(k.table + k.slot, k.word);
    testing::internal::CaptureStderr();
    bind_tables({{0x200000, 0x260000}});
    const std::string said = testing::internal::GetCapturedStderr();
    put_u32(k.table + k.slot, 0);
    std::vector<std::string> refused;
    const std::string head = std::string("[bind] ") + k.name + ":";
    for (size_t at = said.find(head); at != std::string::npos; at = said.find(head, at + 1)) {
      const std::string line = said.substr(at, said.find('\n', at) - at);
      if (line.find("outside its class's own code") != std::string::npos) refused.push_back(line);
    }
    ASSERT_EQ(refused.size(), 1u) << said;
    char holds[48];
    std::snprintf(holds, sizeof holds, "table 0x%08x holds 0x%08x", k.table, k.word);
    EXPECT_NE(refused[0].find(holds), std::string::npos) << refused[0];
    EXPECT_EQ(guest_bound_find(k.word), nullptr);
  }
}

}  // namespace model_object_queries_test
}  // namespace model_test
