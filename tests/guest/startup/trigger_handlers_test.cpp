// The game's trigger handlers: installation, the definitions from the keyed tables, the
// conditions and the player sound action.
#include <cstdio>
#include <cstring>
#include <string>

#include "guest/pooled_records/pooled_records.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"
#include "tests/guest/startup/attacher_tasks_test.h"
#include "tests/support/pack_file_notes.h"

namespace startup_test {
namespace trigger_handlers_cases {

constexpr u32 INSTALL = 0x19af80, DEFS_LOAD = 0x19b080;
constexpr u32 PARTICIPANT_HEALTH[] = {0x19b120, 0x19b1a0, 0x19b2d0};
constexpr u32 PLAYER_HEALTH[] = {0x19b140, 0x19b1c0, 0x19b2f0};
constexpr u32 PARTICIPANT_STATE[] = {0x19b160, 0x19b1e0, 0x19b310};
constexpr u32 PLAYER_ACTIVE[] = {0x19b180, 0x19b230};
constexpr u32 NEVER = 0x19b200, GROUP_TALLY = 0x19b210, PLAYER_SOUND = 0x19b250;
constexpr u32 COND_PLAYER_ACTIVE = 0x19b560;

// The trigger module's data: its command table, comparison tables, definition list.
constexpr u32 COMMAND_TABLE = 0x35e170;
constexpr u32 FLOAT_TABLE = 0x382940, INT_TABLE = 0x382960;
constexpr u32 LIB_COUNT = guest::ROUTINE_PLAYER + guest::RPLAYER_LIB_COUNT;
constexpr u32 LIBS = guest::ROUTINE_PLAYER + guest::RPLAYER_LIBS;
constexpr u32 LOG_LINES = 0x3bdb90;

// Comparison operators in the order of the comparisons' code.
constexpr u32 LT = 0, LE = 1, EQ = 2, NE = 3, GE = 4, GT = 5;

constexpr u32 CTX = 0x620000, CMD = 0x620100, ARGS = 0x620200, INSTANCE = 0x621000;
constexpr u32 PART = 0x622000, OBJ = 0x623000, DESC_CHILD = 0x624000, DESC_OTHER = 0x624100;
constexpr u32 PLAYER0 = 0x625000, PLAYER1 = 0x626000;
constexpr u32 PARTICIPANT_TYPE = 0x5a5a;

class TriggerHandlers : public AttacherTasksTest {
 protected:
  void SetUp() override {
    AttacherTasksTest::SetUp();
    const u32 float_cases[] = {0x246d30, 0x246d48, 0x246d60, 0x246d78, 0x246d90, 0x246da8};
    const u32 int_cases[] = {0x246e00, 0x246e10, 0x246e20, 0x246e30, 0x246e40, 0x246e50};
    for (u32 i = 0; i < 6; ++i) {
      put_u32(FLOAT_TABLE + 4 * i, float_cases[i]);
      put_u32(INT_TABLE + 4 * i, int_cases[i]);
    }
    // A call context naming the command and the trigger instance.
    put_words(CTX, {CMD, INSTANCE, 0});
    put_u32(CMD, 0x1003);
    put_u32(CMD + 8, ARGS);
    put_u32(TRIG_PARTICIPANT_TYPE, PARTICIPANT_TYPE);
    put_words(DESC_CHILD, {0, DESC_LARGE_OBJECT});  // a class derived from LargeObject
    put_words(DESC_OTHER, {0, DESC_GAME_OBJECT});
    registry(PLAYER0, PLAYER1);
  }
  // The arguments of the command.
  void args(std::initializer_list<u32> words) { put_words(ARGS, words); }
  static u32 f(f32 v) { return f32_bits(v); }
  // Participant `index` of the instance: its object with a health pair at `at`.
  void participant(u32 index, u32 descriptor, u32 at, f32 value, f32 maximum) {
    put_u32(INSTANCE + 12 + 4 * index, PART);
    put_u32(PART + 16, OBJ);
    put_u32(OBJ + 8, descriptor);
    put_f32(OBJ + at, value);
    put_f32(OBJ + at + 4, maximum);
  }
};

// ---- start-up ----

TEST_F(TriggerHandlers, InstallGivesFourteenIdsTheGamesHandlers) {
  const u32 ids[] = {0x1000, 0x1001, 0x1002, 0x1003, 0x1004, 0x1005, 0x1006, 0x2000, 0x2001,
                     0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x3000, 0x3001, 0x3002,
                     0x3003, 0x3004, 0x4000, 0x4001, 0x4002, 0x4003, 0x4004};
  for (u32 i = 0; i < 25; ++i) put_words(COMMAND_TABLE + 12 * i, {ids[i], 0x0f0000 + i, 0});
  call<void>(INSTALL);
  const std::pair<u32, u32> want[] = {
      {0x1003, 0x19b120}, {0x1004, 0x19b140}, {0x1005, 0x19b160}, {0x1006, 0x19b180},
      {0x2001, 0x19b1a0}, {0x2002, 0x19b1c0}, {0x2003, 0x19b1e0}, {0x2004, 0x19b200},
      {0x2005, 0x19b210}, {0x2007, 0x19b230}, {0x3004, 0x19b250}, {0x4002, 0x19b2d0},
      {0x4003, 0x19b2f0}, {0x4004, 0x19b310}};
  u32 installed = 0;
  for (u32 i = 0; i < 25; ++i) {
    u32 expect = 0;
    for (auto [id, handler] : want)
      if (id == ids[i]) expect = handler;
    EXPECT_EQ(get_u32(COMMAND_TABLE + 12 * i + 8), expect) << std::hex << ids[i];
    EXPECT_EQ(get_u32(COMMAND_TABLE + 12 * i + 4), 0x0f0000 + i);  // defaults untouched
    installed += expect != 0;
  }
  EXPECT_EQ(installed, 14u);
  // Every installed entry is a guest function.
  for (auto [id, handler] : want) EXPECT_NE(guest_function_find(handler), nullptr) << id;
}

class TriggerDefs : public TriggerHandlers {
 protected:
  static constexpr u32 GROUPS = 0x640000, RESOURCES = 0x648000, DEFS = 0x650000;
  void SetUp() override {
    TriggerHandlers::SetUp();
    put_string(TRIG_FMT_NO_DEFINITION, "no trigger %d");
  }
  // Group i of keyed table 3 exists; with_property: it holds property 9000, whose resource
  // object's word +20 is definition i.
  void group(u32 i, bool with_property) {
    present[i] = true;
    const u32 g = GROUPS + 0x100 * i;
    put_words(g, {16, i, 2});
    put_words(g + 12, {7000, 0, 0, 0x1234});
    put_words(g + 28, {with_property ? 9000u : 9001u, 0, 0, RESOURCES + 0x40 * i});
    test::plant_holder(RESOURCES + 0x40 * i, guest::res_type_class(with_property ? 9000u : 9001u),
                       DEFS + 0x100 * i);
  }
  // Keyed table 3 of the groups made so far, beside a group of another key pair.
  void directory() {
    std::vector<u32> records;
    put_words(GROUPS + 0x1000, {15, 3, 0});
    records.push_back(GROUPS + 0x1000);
    for (u32 i = 0; i < 8; ++i)
      if (present[i]) records.push_back(GROUPS + 0x100 * i);
    keyed_directory(3, GROUPS + 0x2000, records);
  }
  bool logged(const std::string& text) {
    for (u32 line = 0; line < 200; ++line)
      if (get_string(LOG_LINES + 128 * line, 128).find(text) != std::string::npos) return true;
    return false;
  }
  bool present[8] = {};
};

TEST_F(TriggerDefs, DefinitionsOfTheKeyedGroupsAreRegisteredAndMissingOnesLogged) {
  group(0, true);
  group(2, false);
  group(3, true);
  group(7, true);
  directory();
  EXPECT_EQ(call<u32>(DEFS_LOAD), 1u);
  ASSERT_EQ(get_u32(LIB_COUNT), 3u);
  EXPECT_EQ(get_u32(LIBS), DEFS);
  EXPECT_EQ(get_u32(LIBS + 4), DEFS + 0x300);
  EXPECT_EQ(get_u32(LIBS + 8), DEFS + 0x700);
  EXPECT_TRUE(logged("no trigger 2"));
  EXPECT_FALSE(logged("no trigger 1"));
}

// A group's property whose object the directory made of another class (a world object first for
// its key, whose name may spell anything), or that is no object the directory made, gives no
// definitions: skipped with one line, its word not taken; the other groups' definitions are
// registered.
TEST_F(TriggerDefs, APropertyOfAnotherClassGivesNoDefinitions) {
  const struct Case {
    const char* what;
    u32 cls;  // the class the directory made the property's object of, 0 for none
    const char* line;
  } cases[] = {{"a world object", 0x394c10,
                "[keytable] trigger group 3: its object at %08x is of another class (00394c10): no "
                "definitions\n"},
               {"no object the directory made", 0,
                "[keytable] trigger group 3: %08x is no resource object the directory made: no "
                "definitions\n"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    put_u32(LIB_COUNT, 0);
    group(0, true);
    group(3, true);
    directory();
    if (k.cls != 0)
      guest::res_object_note(RESOURCES + 0x40 * 3, k.cls);  // as the directory notes one
    else
      guest::res_object_forget(RESOURCES + 0x40 * 3);
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    EXPECT_EQ(call<u32>(DEFS_LOAD), 1u);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(get_u32(LIB_COUNT), 1u);
    EXPECT_EQ(get_u32(LIBS), DEFS);
    char line[160];
    std::snprintf(line, sizeof line, k.line, RESOURCES + 0x40 * 3);
    EXPECT_EQ(err, line);
    EXPECT_FALSE(logged("no trigger 3"));
  }
}

TEST_F(TriggerDefs, AFullModuleStopsTheLoadAtTheFirstRefusal) {
  put_u32(LIB_COUNT, 7);
  // Groups 2..7 lack the property: a look at any of them would be logged.
  for (u32 i = 0; i < 8; ++i) group(i, i < 2);
  directory();
  EXPECT_EQ(call<u32>(DEFS_LOAD), 0u);
  EXPECT_FALSE(logged("no trigger"));  // index 1 was refused; 2..7 never looked at
  EXPECT_EQ(get_u32(LIB_COUNT), 8u);
  EXPECT_EQ(get_u32(LIBS + 28), DEFS);
}

// ---- conditions ----

TEST_F(TriggerHandlers, ParticipantHealthComparesWithAFractionOfTheMaximum) {
  struct Case {
    u32 descriptor, at, op;
    f32 value, maximum, fraction;
    u32 want;
  };
  const Case cases[] = {
      {DESC_CHILD, 1328, LT, 30.0f, 100.0f, 0.5f, 1},   // LargeObject: 30 < 50
      {DESC_CHILD, 1328, GE, 30.0f, 100.0f, 0.5f, 0},
      {DESC_CHILD, 1328, EQ, 50.0f, 100.0f, 0.5f, 1},
      {DESC_SCRIPT_TYPE_BASE1, 560, GT, 9.0f, 10.0f, 0.8f, 1},  // the second class's pair
      {DESC_SCRIPT_TYPE_BASE1, 560, LE, 9.0f, 10.0f, 0.8f, 0},
      {DESC_OTHER, 1328, LT, 30.0f, 100.0f, 0.5f, 0},   // neither class
      {DESC_CHILD, 1328, 6, 30.0f, 100.0f, 0.5f, 0},    // no seventh comparison
  };
  for (u32 entry : PARTICIPANT_HEALTH) {
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message()
                   << std::hex << entry << " " << k.descriptor << " op " << k.op);
      participant(2, k.descriptor, k.at, k.value, k.maximum);
      // the other class's pair holds values that would answer otherwise
      put_f32(OBJ + (k.at == 1328 ? 560 : 1328), 1000.0f);
      put_f32(OBJ + (k.at == 1328 ? 564 : 1332), 1.0f);
      args({2, k.op, f(k.fraction)});
      EXPECT_EQ(call<u32>(entry, CTX), k.want);
    }
  }
}

TEST_F(TriggerHandlers, MissingParticipantsAndObjectsGiveZero) {
  participant(1, DESC_CHILD, 1328, 1.0f, 100.0f);
  args({0, LT, f(0.5f)});  // participant 0: no table word
  for (u32 entry : {PARTICIPANT_HEALTH[0], PARTICIPANT_STATE[0]})
    EXPECT_EQ(call<u32>(entry, CTX), 0u);
  put_u32(PART + 16, 0);  // participant 1 without an object
  args({1, LT, f(0.5f)});
  EXPECT_EQ(call<u32>(PARTICIPANT_HEALTH[0], CTX), 0u);
}

// The participants are the run's four actors: an index outside them names none (one line each),
// where the words beside the four (the run's owner at -1, its definition at 4) or memory outside
// guest RAM were taken for a participant.
TEST_F(TriggerHandlers, AParticipantIndexOutsideTheRunsFourNamesNone) {
  participant(0, DESC_CHILD, 1328, 1.0f, 100.0f);  // 1 < 50: met
  put_u32(PART + 4, PARTICIPANT_TYPE);
  put_u32(PART + 40, 1);
  put_u32(INSTANCE + 8, PART);   // the owner
  put_u32(INSTANCE + 28, PART);  // the definition
  for (u32 index : {u32(-1), 4u, 0x02800000u}) {
    SCOPED_TRACE(testing::Message() << std::hex << index);
    const test::IoWatch io;
    testing::internal::CaptureStderr();
    args({index, LT, f(0.5f)});
    EXPECT_EQ(call<u32>(PARTICIPANT_HEALTH[0], CTX), 0u);
    args({index, EQ, 1});
    EXPECT_EQ(call<u32>(PARTICIPANT_STATE[0], CTX), 0u);
    const std::string line =
        "[script] trigger condition: actor " + std::to_string(s32(index)) + " of a run's four\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line + line);
    io.expect_none("the participant conditions");
  }
  args({0, LT, f(0.5f)});
  EXPECT_EQ(call<u32>(PARTICIPANT_HEALTH[0], CTX), 1u);
  args({0, EQ, 1});
  EXPECT_EQ(call<u32>(PARTICIPANT_STATE[0], CTX), 1u);
}

TEST_F(TriggerHandlers, PlayerHealthTakesTheObjectOfKeyZeroOrOne) {
  put_f32(PLAYER0 + 1328, 10.0f), put_f32(PLAYER0 + 1332, 100.0f);
  put_f32(PLAYER1 + 1328, 90.0f), put_f32(PLAYER1 + 1332, 100.0f);
  struct Case {
    u32 key, op;
    u32 want;
  };
  const Case cases[] = {{0, LT, 1}, {1, LT, 0}, {1, GT, 1}, {0, GT, 0}, {2, LT, 0},
                        {2, GT, 0}, {u32(-1), NE, 0}};
  for (u32 entry : PLAYER_HEALTH)
    for (const Case& k : cases) {
      args({k.key, k.op, f(0.5f)});
      EXPECT_EQ(call<u32>(entry, CTX), k.want) << std::hex << entry << " key " << k.key;
    }
  registry(0, PLAYER1);  // no object under key 0
  args({0, LT, f(0.5f)});
  EXPECT_EQ(call<u32>(PLAYER_HEALTH[0], CTX), 0u);
}

TEST_F(TriggerHandlers, ParticipantStateComparesWhetherItsStateWordIsSet) {
  put_u32(INSTANCE + 12 + 4 * 3, PART);
  struct Case {
    u32 type, state, op, value, want;
  };
  const Case cases[] = {
      {PARTICIPANT_TYPE, 7, EQ, 1, 1},  {PARTICIPANT_TYPE, 0, EQ, 1, 0},
      {PARTICIPANT_TYPE, 0, EQ, 0, 1},  {PARTICIPANT_TYPE, 5, GT, 0, 1},
      {PARTICIPANT_TYPE + 1, 7, EQ, 1, 0},  // another type of participant
  };
  for (u32 entry : PARTICIPANT_STATE)
    for (const Case& k : cases) {
      put_u32(PART + 4, k.type);
      put_u32(PART + 40, k.state);
      args({3, k.op, k.value});
      EXPECT_EQ(call<u32>(entry, CTX), k.want) << std::hex << entry << " " << k.state;
    }
}

// The tally answers 0 or 1 by its rule: here by the count of engaged objects (none) against a
// threshold of 0.
TEST_F(TriggerHandlers, GroupTallyComparesTheTallysAnswer) {
  put_words(guest::TALLY_KEYS, {5, 6});  // key objects the registry does not hold
  guest::tally_set_rule(ctx, 1, 1, 0, 1.0f);  // threshold >= count: 1
  args({EQ, 1});
  EXPECT_EQ(call<u32>(GROUP_TALLY, CTX), 1u);
  args({EQ, 0});
  EXPECT_EQ(call<u32>(GROUP_TALLY, CTX), 0u);
  args({GT, 0});
  EXPECT_EQ(call<u32>(GROUP_TALLY, CTX), 1u);
  guest::tally_set_rule(ctx, 1, 0, 0, 1.0f);  // threshold > count: 0
  args({EQ, 0});
  EXPECT_EQ(call<u32>(GROUP_TALLY, CTX), 1u);
  args({LT, 0});
  EXPECT_EQ(call<u32>(GROUP_TALLY, CTX), 0u);
}

TEST_F(TriggerHandlers, PlayerActivityAnswersTwoForActiveAndThreeForInactive) {
  registry(PLAYER0, PLAYER1, true, false);
  struct Case {
    u32 key, expected, want;
  };
  const Case cases[] = {{0, 2, 1}, {0, 3, 0}, {1, 2, 0}, {1, 3, 1}, {0, 1, 0}, {1, 4, 0},
                        // another key tests no object: its active byte counts as 0
                        {2, 3, 1}, {2, 2, 0}};
  for (u32 entry : PLAYER_ACTIVE)
    for (const Case& k : cases) {
      args({k.key, k.expected});
      EXPECT_EQ(call<u32>(entry, CTX), k.want) << std::hex << entry << " key " << k.key;
    }
  EXPECT_EQ(call<u32>(COND_PLAYER_ACTIVE, 1u, 3u), 1u);
}

// The sound follows the player: a task of the pool owned by the player, ended with its sound,
// and the sound started at the player's position.
TEST_F(TriggerHandlers, PlayerSoundIsDoneWithOrWithoutAPlayer) {
  plant_heap(0x800000, 0x10000);
  task_pool(4);
  sound_bank(40, {41, 43});
  put_vec4(PLAYER0 + 112, {1.0f, 2.0f, 3.0f, 1.0f});
  put_vec4(PLAYER1 + 112, {4.0f, 5.0f, 6.0f, 1.0f});
  args({1, 40, 41});
  EXPECT_EQ(call<u32>(PLAYER_SOUND, CTX), 1u);
  std::vector<u32> tasks = active_tasks();
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(get_u32(tasks[0] + guest::TASK_OWNER), PLAYER1);
  EXPECT_EQ(get_u16(tasks[0] + guest::TASK_KIND), guest::TASK_KIND_SOUND_FOLLOW);
  EXPECT_EQ(get_u8(tasks[0] + guest::SFT_END_WHEN_DONE), 1u);
  std::vector<Playing> p = playing();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(get_u32(tasks[0] + guest::SFT_HANDLE), p[0].handle);
  EXPECT_EQ(p[0].bank, 40u);
  EXPECT_EQ(p[0].event, 41u);
  EXPECT_EQ(p[0].position, (test::Vec4{4.0f, 5.0f, 6.0f, 1.0f}));
  EXPECT_TRUE(p[0].keyed_on);
  args({0, 40, 43});
  EXPECT_EQ(call<u32>(PLAYER_SOUND, CTX), 1u);
  tasks = active_tasks();
  ASSERT_EQ(tasks.size(), 2u);
  EXPECT_EQ(get_u32(tasks[0] + guest::TASK_OWNER), PLAYER0);
  EXPECT_EQ(playing().back().event, 43u);
  EXPECT_EQ(playing().back().position, (test::Vec4{1.0f, 2.0f, 3.0f, 1.0f}));
  // Keys without an object do nothing.
  for (u32 key : {2u, u32(-1)}) {
    args({key, 40, 41});
    EXPECT_EQ(call<u32>(PLAYER_SOUND, CTX), 1u);
  }
  registry(0, PLAYER1);
  args({0, 40, 41});
  EXPECT_EQ(call<u32>(PLAYER_SOUND, CTX), 1u);
  EXPECT_EQ(active_tasks().size(), 2u);
  EXPECT_EQ(playing().size(), 2u);
}

// The arguments lie in the trigger definitions' bytes: a condition whose arguments run past them
// (the definitions noted as the directory notes a resource, ending after the first argument) is
// not met, though the words behind would meet it; with room for both it is.
TEST_F(TriggerHandlers, ArgumentsPastTheDefinitionsBytesAreNotRead) {
  registry(PLAYER0, PLAYER1, true, false);
  args({0, 2});  // key 0 is active: met
  for (const u32 held : {4u, 8u}) {
    SCOPED_TRACE(held);
    guest::res_bytes_forget(3);
    guest::res_bytes_note(3, ARGS, held);
    testing::internal::CaptureStderr();
    EXPECT_EQ(call<u32>(PLAYER_ACTIVE[0], CTX), held == 8 ? 1u : 0u);
    testing::internal::GetCapturedStderr();
  }
  guest::res_bytes_forget(3);
}

// Arguments whose address lies in the page at address 0, through any view of RAM, lie in no
// definitions' bytes: the condition is not met and nothing of the page is read, though the words
// there would meet it; one line.
TEST_F(TriggerHandlers, ArgumentsInThePageAtAddressZeroAreNotRead) {
  registry(PLAYER0, PLAYER1, true, false);
  const u32 met[2] = {0, 2};  // key 0 is active: met
  std::memcpy(mem_host_ptr(0x100), met, sizeof met);
  for (const u32 at : {0x100u, 0x20000100u, 0x30000100u}) {
    SCOPED_TRACE(testing::Message() << std::hex << at);
    put_u32(CMD + 8, at);
    testing::internal::CaptureStderr();
    EXPECT_EQ(call<u32>(PLAYER_ACTIVE[0], CTX), 0u);
    const std::string lines = testing::internal::GetCapturedStderr();
    char line[96];
    std::snprintf(line, sizeof line,
                  "[trigger] command arguments at 0x%08x lie outside their definitions\n", at);
    EXPECT_EQ(lines, line);
  }
  std::memset(mem_host_ptr(0x100), 0, sizeof met);
  put_u32(CMD + 8, ARGS);
}

TEST_F(TriggerHandlers, TheNeverDoneCommandGivesZero) {
  reg_set_u32(ctx, R_V0, 5);
  EXPECT_EQ(call<u32>(NEVER, CTX), 0u);
}

}  // namespace trigger_handlers_cases
}  // namespace startup_test
