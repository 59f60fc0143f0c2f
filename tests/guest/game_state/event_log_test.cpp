// The event log: the class kinds, the builders and their records, the buffer and its flush, the
// text of each record type, and the log file's headers written through the file-I/O client.
#include <fstream>
#include <sstream>

#include "guest/script/script.h"
#include "runtime/host/diag.h"
#include "tests/guest/game_state/game_state_fixture.h"
#include "tests/support/iop_world.h"

namespace game_state_test {
namespace event_log_test {

constexpr u32 STARTUP = 0x155840, ADVANCE = 0x155c60, KIND = 0x1569c0, ADD0 = 0x155d30,
              ADD1 = 0x155e10, ADD2 = 0x155f20, ADD3_PAIR = 0x156040, ADD3_SINGLE = 0x156260,
              APPEND = 0x1563a0, FLUSH = 0x155c70, OPEN = 0x155870, FORMAT = 0x156450;
constexpr u32 OBJ_A = WORK + 0x1000, OBJ_B = WORK + 0x2000, REC_A = WORK + 0x3000,
              REC_B = WORK + 0x3100, ID_WORD = WORK + 0x3200, RECORD = WORK + 0x3300,
              LINE = WORK + 0x3400, TEXTS = 0x5e0000;

class EventLog : public GameStateTest, public test::IopWorld {
 protected:
  void SetUp() override {
    GameStateTest::SetUp();
    iop_world_start();
    // LargeObject <- ControlledObject; the other families stand alone
    put_u32(EVL_DESC_CONTROLLED + 4, EVL_DESC_LARGE);
  }
  void TearDown() override {
    iop_world_stop();
    GameStateTest::TearDown();
  }
  // An object of the class `descriptor` whose record (at `field`) has the id.
  void object(u32 obj, u32 descriptor, u32 field, u32 record, u32 id) {
    put_u32(obj + 8, descriptor);
    put_u32(obj + field, record);
    put_u32(record, id);
  }
  void logging_on(u32 buffer_used = 0) {
    call<void>(STARTUP);
    put_u8(EVL_ENABLE, 1);
    put_u32(EVL_USED, buffer_used);
  }
  u32 buffer() { return get_u32(EVL_BUFFER); }
  // A game text at the next free place.
  u32 text(const std::string& s) {
    const u32 a = TEXTS + next_text_;
    put_string(a, s);
    next_text_ += u32(s.size() + 16) & ~15u;
    return a;
  }
  void plant_texts();
  void plant_log();
  std::string file(const std::string& rel) {
    std::ifstream in(root / rel);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  u32 next_text_ = 0;
};

// The texts of the line formats, as short markers that show which piece went where.
void EventLog::plant_texts() {
  const std::pair<u32, const char*> texts[] = {
      {0x36d5c8, "[%.1f %s]"}, {0x36d610, ";"},  {0x36d5d8, " hits "}, {0x36d5e8, " with "},
      {0x36d5f0, "nothing"},   {0x36d600, " for "}, {0x36d608, "%d"},  {0x36d618, " gives "},
      {0x36d628, " (%s)"},     {0x36d638, " v%d"}, {0x36d650, " x "},  {0x36d668, " = "},
      {0x36d670, "%.3f"},      {0x36d680, "/%d"},  {0x36d688, "%s: "}, {0x36d690, " & "},
      {0x36d6a0, " is "},      {0x36d6a8, "on"},   {0x36d6b8, "off"},  {0x36d728, "?"},
      {0x36d6c0, "none"},      {0x36d6d0, "cpu:"}, {0x36d6d8, "pad:"}, {0x36d6e0, "b%d"},
      {0x36d6e8, "k%d"},       {0x36d6f8, "no1"},  {0x36d710, "no5"}};
  for (const auto& [a, s] : texts) put_string(a, s);
  const char* types[] = {"T0", "T1", "T2", "T3", "T4"};
  for (u32 i = 0; i < 5; ++i) put_u32(0x35bd00 + 4 * i, text(types[i]));
  for (u32 i = 0; i < 5; ++i) put_u32(0x35bd20 + 4 * i, text("S" + std::to_string(i)));
  for (u32 i = 0; i < 4; ++i) put_u32(0x35bd40 + 4 * i, text("B" + std::to_string(i)));
  put_jump_table(0x36d730, {0x156c04, 0x156c38, 0x156c78, 0x156cb8, 0x156cd0, 0x156ce8,
                            0x156d1c, 0x156d50});
  // names: category 0 id 7 "Ogre", category 3 id 2 "Axe", category 1 id 3 "Door"
  put_u32(table(0, 64, 1), 7);
  put_string(TABLE_AREA + 0x100 + 4, "Ogre");
  put_u32(table(3, 64, 1), 2);
  put_string(TABLE_AREA + 0x30000 + 0x100 + 4, "Axe");
  put_u32(table(1, 64, 1), 3);
  put_string(TABLE_AREA + 0x10000 + 0x100 + 4, "Door");
  table(5, 64, 0);
}

TEST_F(EventLog, ClassKinds) {
  struct Case {
    u32 descriptor, field, id, want;
  };
  const Case cases[] = {{EVL_DESC_LARGE, 476, 9, (9 << 4) + 1},
                        {EVL_DESC_CONTROLLED, 476, 5000, ((5000 << 4) + 2) & 0xffff},
                        {EVL_DESC_BASE1, 376, 3, (3 << 4) + 4},
                        {EVL_DESC_ST27, 256, 4, (4 << 4) + 5},
                        {EVL_DESC_ST14, 208, 5, (5 << 4) + 6},
                        {EVL_DESC_KIND, 1024, 6, (6 << 4) + 7},
                        {0x36f000, 476, 9, 0}};
  for (const Case& k : cases) {
    object(OBJ_A, k.descriptor, k.field, REC_A, k.id);
    EXPECT_EQ(call<u32>(KIND, OBJ_A), k.want) << std::hex << k.descriptor;
    put_u32(OBJ_A + k.field, 0);
  }
  EXPECT_EQ(call<u32>(KIND, 0), 0u);
  object(OBJ_A, EVL_DESC_BASE1, 376, 0, 0);  // no record: id 0
  EXPECT_EQ(call<u32>(KIND, OBJ_A), 4u);
  // an active registry slot makes a controlled object code 3
  object(OBJ_A, EVL_DESC_CONTROLLED, 476, REC_A, 2);
  put_u32(REGISTRY_SLOTS + RSLOTREC_OBJECT, OBJ_A);
  put_u8(REGISTRY_SLOTS + RSLOTREC_ACTIVE, 1);
  EXPECT_EQ(call<u32>(KIND, OBJ_A), (2u << 4) + 3);
}

TEST_F(EventLog, BuildersWriteTheirRecords) {
  object(OBJ_A, EVL_DESC_LARGE, 476, REC_A, 1);
  object(OBJ_B, EVL_DESC_CONTROLLED, 476, REC_B, 2);
  call<void>(STARTUP);
  call<void>(ADD0, OBJ_A, OBJ_B, 0, 5);  // logging off: nothing
  EXPECT_EQ(get_u32(EVL_USED), 0u);

  logging_on();
  call<void>(ADVANCE, 12.34f);
  call<void>(ADD0, 0, OBJ_B, 0, 5);  // no object A: nothing
  EXPECT_EQ(get_u32(EVL_USED), 0u);
  put_u32(ID_WORD, 0x12345);
  call<void>(ADD0, OBJ_A, OBJ_B, ID_WORD, 0x10006);
  call<void>(ADD1, OBJ_A, OBJ_A, 9, 7);  // B not controlled: 255
  call<void>(ADD2, OBJ_A, OBJ_B, 3, 0x7001, 0.5f);
  call<void>(ADD3_PAIR, 0, 0);
  call<void>(ADD3_SINGLE, OBJ_B);
  const std::vector<u8> want = {
      0, 12, 123, 0, 0x11, 0, 0x22, 0, 0x45, 0x23, 6, 0,  // 12.34 s: stamp 123
      1, 12, 123, 0, 0x11, 0, 0x11, 0, 255, 0,    7, 0,  // +9 unwritten (work area zeroed)
      2, 12, 123, 0, 0x11, 0, 0x22, 0, 0x03, 0x50, 0x80, 1,  // 3 x 0x7001, 384
      3, 10, 123, 0, 0,    0, 0,    0, 0,    0,               // both objects 0
      3, 10, 123, 0, 0x22, 0, 0,    0, 4,    0};
  ASSERT_EQ(get_u32(EVL_USED), want.size());
  std::vector<u8> got = get_bytes(buffer(), u32(want.size()));
  got[12 + 9] = 0, got[36 + 9] = 0, got[46 + 9] = 0;  // the unwritten bytes
  EXPECT_EQ(got, want);
}

TEST_F(EventLog, StampsWrapAndConvertLikeTheGuest) {
  object(OBJ_A, EVL_DESC_LARGE, 476, REC_A, 1);
  struct Case {
    f32 time;
    u16 stamp;
  };
  const Case cases[] = {{6553.5f, 65535}, {6553.6f, 0}, {6600.0f, 66000 - 65536},
                        {3e9f, u16(2147483647u)}};
  for (const Case& k : cases) {
    logging_on();
    put_f32(EVL_TIME, k.time);
    call<void>(ADD3_SINGLE, OBJ_A);
    EXPECT_EQ(get_u16(buffer() + EVR_STAMP), k.stamp) << k.time;
  }
}

TEST_F(EventLog, AFullBufferIsFlushedFirst) {
  plant_texts();
  put_string(EVL_PATH, "host0:events.txt");
  for (auto [used, flushed] : {std::pair{10236u, true}, {10230u, false}}) {
    logging_on(used);
    const u32 b = buffer();
    put_u8(b + 1, 10);  // the buffered records: one after another of 10 bytes
    call<void>(ADD3_SINGLE, 0);
    if (flushed) {
      EXPECT_EQ(get_u32(EVL_USED), 10u);
      EXPECT_EQ(get_u8(b + EVR_SIZE), 10);
    } else {
      EXPECT_EQ(get_u32(EVL_USED), 10240u);
      EXPECT_EQ(get_u8(b + 10230 + EVR_TYPE), 3);
    }
  }
  // without a buffer nothing is stored
  put_u32(EVL_BUFFER, 0);
  put_u32(EVL_USED, 0);
  call<void>(ADD3_SINGLE, 0);
  EXPECT_EQ(get_u32(EVL_USED), 0u);
}

TEST_F(EventLog, RecordText) {
  plant_texts();
  struct Case {
    std::vector<u8> record;
    const char* line;
  };
  const Case cases[] = {
      {{0, 12, 15, 0, 0x70, 0, 0x35, 0, 2, 0, 9, 0}, "[1.5 T0]Ogre hits Door with Axe for 9;"},
      {{0, 12, 0, 0, 0x71, 0, 0x72, 0, 0xff, 0xff, 1, 0},
       "[0.0 T0]cpu:Ogre hits pad:Ogre with nothing for 1;"},
      {{1, 12, 0, 0, 0x73, 0, 0x74, 0, 2, 0, 3, 0}, "[0.0 T1]b7 gives k7 (B2) v3;"},
      {{1, 12, 0, 0, 0x73, 0, 0x74, 0, 255, 0, 3, 0}, "[0.0 T1]b7 gives k7 v3;"},
      {{2, 12, 0, 0, 0x76, 0, 0x77, 0, 6, 0, 0x80, 1}, "[0.0 T2]no5 x ? = 1.500/6;"},
      {{3, 10, 0, 0, 0x79, 0, 0, 0, 4, 0}, "[0.0 T3]S4: ?;"},
      {{3, 10, 0, 0, 0x35, 0, 0x75, 0, 0, 0}, "[0.0 T3]S0: Door & no1;"},
      {{4, 12, 0, 0, 0x70, 0, 1, 0}, "[0.0 T4]Ogre is on;"},
      {{4, 12, 0, 0, 0x80, 0, 0, 0}, "[0.0 T4]none is off;"},
      {{5, 12, 0, 0}, "[0.0 "},
  };
  put_u32(0x35bd00 + 20, text("T5"));
  for (const Case& k : cases) {
    put_bytes(RECORD, k.record);
    call<void>(FORMAT, RECORD, LINE);
    const std::string want = k.record[0] == 5 ? std::string(k.line) + "T5]" : k.line;
    EXPECT_EQ(get_string(LINE), want);
  }
}

// The game data the opening reads: the line texts, the file root, the boot path (of MAIN.ELF,
// which the test makes or not), the engine variable that turns logging on, the header formats,
// and for the play header the current stage, the flow value and both players' labels and lists.
void EventLog::plant_log() {
  plant_texts();
  put_string(0x3cdd40, "host0:");
  put_string(EVL_BOOT_PATH, "cdrom0:\\GAME\\MAIN.ELF");
  put_u8(EVL_FIRST_HEADER, 1);
  const std::pair<u32, const char*> formats[] = {
      {0x36d3c0, "%sevents.txt"}, {0x36d3d8, "\\"},    {0x36d3e0, "%s%s"},
      {0x36d410, "==\n"},         {0x36d460, "log\n"}, {0x36d480, "dev"},
      {0x36d488, "build %s\n"},   {0x36d498, "boot %s\n"},
      {0x36d4b0, "date %d/%d\n"}, {0x36d4d0, "time %d:%d:%d\n"},
      {0x36d4f0, "\n"},           {0x36d538, "/"},     {0x36d540, "."},
      {0x36d548, "play\n"},       {0x36d558, "stage %s\n"},
      {0x36d568, "flow %d\n"},    {0x36d580, "end\n"}, {0x36d760, "P%s %d\n"},
      {0x36d770, " a%d %d %s\n"}, {0x36d790, " b%d %d %s\n"}, {0x36d2e0, "data/st%02d.lvl"}};
  for (const auto& [a, s] : formats) put_string(a, s);
  named_var(0x36d3a8, "eventlog", 1);
  // the play header: stage 4 current, the flow value, both players' labels and lists
  put_u32(PROFILE + PRF_CURRENT, 4);
  put_u32(entry(4) + PEN_NAME_ARG, 4);
  constexpr u32 FLOW = WORK + 0x5000, FLOW_TABLE = WORK + 0x5100, FLOW_OP = 0x5fa000;
  put_u32(EVL_FLOW_CONTROLLER, FLOW);
  put_u32(FLOW, FLOW_TABLE);
  put_u32(FLOW_TABLE + 76, FLOW_OP);
  on_call(FLOW_OP, [](GuestContext& c) { reg_set_u32(c, R_V0, 42); });
  put_u32(EVL_SLOT_LABELS, text("1"));
  put_u32(EVL_SLOT_LABELS + 4, text("2"));
  const u32 r12 = table(ITEM_CAT12, 188, 1), r13 = table(ITEM_CAT13, 200, 1);
  put_u32(r12, 31);
  put_string(r12 + 4, "Sword");
  put_u32(r13, 32);
  put_string(r13 + 4, "Shield");
  put_u32(slot(0) + PSL_VALUE, 25);
  put_u32(slot(0) + PSL_COUNT12, 2);
  put_u32(slot(0) + PSL_IDS12, 31);
  put_u32(slot(0) + PSL_IDS12 + 4, 77);  // no record: no line
  put_u32(slot(1) + PSL_VALUE, 15);
  put_u32(slot(1) + PSL_COUNT13, 1);
  put_u32(slot(1) + PSL_IDS13, 32);
}

TEST_F(EventLog, OpenWritesTheHeadersAndFlushAppends) {
  plant_log();
  make_text_file("MAIN.ELF", "boot");
  call<void>(STARTUP);
  call<void>(OPEN);
  EXPECT_EQ(get_string(EVL_PATH), "host0:events.txt");
  EXPECT_EQ(get_u8(EVL_ENABLE), 1);
  EXPECT_EQ(get_u8(EVL_FIRST_HEADER), 0);
  const std::string header = file("events.txt");
  const std::string play =
      "==\nplay\nstage st04\nflow 42\n\nP1 25\n a0 31 Sword\nP2 15\n b0 32 Shield\nend\n";
  ASSERT_GT(header.size(), play.size());
  const std::string head = "==\nlog\nbuild dev\nboot MAIN.ELF\ndate ";
  EXPECT_EQ(header.substr(0, head.size()), head);
  EXPECT_EQ(header.substr(header.size() - play.size()), play);

  // a flush appends one line per record and empties the buffer
  object(OBJ_A, EVL_DESC_LARGE, 476, REC_A, 7);
  call<void>(ADD3_SINGLE, OBJ_A);
  call<void>(ADD3_SINGLE, 0);
  call<void>(FLUSH);
  EXPECT_EQ(get_u32(EVL_USED), 0u);
  EXPECT_EQ(file("events.txt"), header + "[0.0 T3]S4: cpu:Ogre;[0.0 T3]S4: none;");

  // a later start of play writes the play header only
  call<void>(OPEN);
  EXPECT_EQ(file("events.txt"), header + "[0.0 T3]S4: cpu:Ogre;[0.0 T3]S4: none;" + play);
}

// With logging on from an earlier start of play (the enable byte set) and the file header not yet
// tried, a boot file whose stat fails, or a log that can be neither opened nor made (its folder
// is missing), ends the opening at once: no header of either kind, and the enable byte as it was.
// The log the first case would append to is there already.
TEST_F(EventLog, AFailedStatOrOpenForTheFileHeaderEndsTheOpening) {
  const struct {
    const char* what;
    bool boot_file;
    const char* log_format;  // the log path's
    const char* log;         // the log's file below the data root, made empty
  } cases[] = {
      {"the boot file's stat fails", false, "%sevents.txt", "events.txt"},
      {"the log will not open", true, "%snodir/events.txt", nullptr},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    plant_log();
    put_string(0x36d3c0, k.log_format);
    std::filesystem::remove(root / "MAIN.ELF");
    if (k.boot_file) make_text_file("MAIN.ELF", "boot");
    if (k.log != nullptr) make_text_file(k.log, "");
    call<void>(STARTUP);
    put_u8(EVL_ENABLE, 1);
    call<void>(OPEN);
    EXPECT_EQ(get_u8(EVL_FIRST_HEADER), 0) << "the file header tried";
    EXPECT_EQ(get_u8(EVL_ENABLE), 1) << "the enable byte as it was";
    if (k.log != nullptr) {
      EXPECT_EQ(file(k.log), "") << "no header";
    }
    EXPECT_FALSE(std::filesystem::exists(root / "nodir"));
  }
}

// The play header's stage name and flow value are left out where there is nothing to ask: a
// current stage that names no entry has no name (its name argument was read past the entries,
// 0x7fffffff's in the GameState block), and no flow controller (its word 0), or one whose table
// is 0 or holds no value operation, calls nothing through address 0; each with one line.
TEST_F(EventLog, ThePlayHeaderLeavesOutAStageOrFlowItCannotAsk) {
  constexpr u32 FLOW_TABLE = WORK + 0x5100;
  const struct {
    const char* what;
    u32 current, flow_word, table_word, op_word;
    const char* stage;
    const char* flow;
  } cases[] = {
      {"stage 23", 23, WORK + 0x5000, FLOW_TABLE, 0x5fa000, "stage \n", "flow 42\n"},
      {"stage 0x7fffffff", 0x7fffffff, WORK + 0x5000, FLOW_TABLE, 0x5fa000, "stage \n",
       "flow 42\n"},
      {"no flow controller", 4, 0, FLOW_TABLE, 0x5fa000, "stage st04\n", ""},
      {"a flow controller of no table", 4, WORK + 0x5000, 0, 0x5fa000, "stage st04\n", ""},
      {"a table of no value operation", 4, WORK + 0x5000, FLOW_TABLE, 0, "stage st04\n", ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    plant_log();
    make_text_file("MAIN.ELF", "boot");
    make_text_file("events.txt", "");
    put_u32(PROFILE + PRF_CURRENT, k.current);
    put_u32(PROFILE - 124 + PEN_NAME_ARG, 99);  // where stage 0x7fffffff's name argument lay
    put_u32(EVL_FLOW_CONTROLLER, k.flow_word);
    put_u32(WORK + 0x5000, k.table_word);
    put_u32(FLOW_TABLE + 76, k.op_word);
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    call<void>(STARTUP);
    call<void>(OPEN);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(k.current == 4 ? "[evlog] no flow controller" : "[profile] stage"),
              std::string::npos)
        << err;
    const std::string log = file("events.txt");
    const std::string play = std::string("==\nplay\n") + k.stage + k.flow + "\nP1 25\n";
    EXPECT_NE(log.find(play), std::string::npos) << log;
  }
}

TEST_F(EventLog, NoLogWithoutTheVariableOrTheBootFile) {
  put_string(0x3cdd40, "host0:");
  put_string(0x36d3c0, "%sevents.txt");
  put_string(0x36d3d8, "\\");
  put_string(0x36d3e0, "%s%s");
  put_string(EVL_BOOT_PATH, "cdrom0:\\MISSING.ELF");
  put_u8(EVL_FIRST_HEADER, 1);
  call<void>(OPEN);  // no variable: nothing at all
  EXPECT_EQ(get_u8(EVL_FIRST_HEADER), 1);
  named_var(0x36d3a8, "eventlog", 1);
  call<void>(OPEN);  // the boot file cannot be found: no log this run
  EXPECT_EQ(get_u8(EVL_FIRST_HEADER), 0);
  EXPECT_EQ(get_u8(EVL_ENABLE), 0);
  EXPECT_FALSE(std::filesystem::exists(root / "events.txt"));

  // a flush with nothing buffered opens nothing; with records and no file it drops them
  put_string(EVL_PATH, "host0:nodir/events.txt");
  call<void>(STARTUP);
  call<void>(FLUSH);
  put_u32(EVL_USED, 12);
  put_u8(buffer() + 1, 12);
  call<void>(FLUSH);
  EXPECT_EQ(get_u32(EVL_USED), 0u);
  EXPECT_FALSE(std::filesystem::exists(root / "nodir"));
}

TEST_F(EventLog, AZeroSizedRecordEndsTheFlush) {
  plant_texts();
  put_string(EVL_PATH, "host0:events.txt");
  make_text_file("events.txt", "");
  logging_on(30);
  put_bytes(buffer(), {3, 10, 0, 0, 0x80, 0, 0, 0, 3, 0, 3, 0});  // the second record has size 0
  call<void>(FLUSH);
  EXPECT_EQ(file("events.txt"), "[0.0 T3]S3: none;");
  EXPECT_EQ(get_u32(EVL_USED), 0u);
}

}  // namespace event_log_test
}  // namespace game_state_test
