// The pad input record: reset, the stick conversion and its neutral and blocked forms, the
// bindings' firing, holding and delivery to the three receivers, the activity buttons that wake
// the real HUD module, the accessors, and the binding text parser on a syntax record of the test's (the game's parse takes the engine configuration's:
// without it, it refuses).
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "guest/state_classes_1/hud_module.h"
#include "tests/support/pack_file_notes.h"
#include "tests/guest/controlled_objects/co_fixture.h"

namespace co_test {
namespace {

constexpr u32 PAD = 1;
constexpr u32 SYNTAX = 0x5b7f00, SYNTAX_TEXTS = 0x5b8000, TEXT = 0x5b9000, TEXT_RECORD = 0x5ba000;
constexpr u32 COMMANDS = 0x5ba100, COMMAND_NAMES = 0x5ba200, BUTTON_NAMES = 0x5ba400, MASKS = 0x5ba500;

class CoInputTest : public CoTest {
 protected:
  void SetUp() override {
    CoTest::SetUp();
    owner = make(0);
    record = owner + COB_PAD_INPUT;
    cobj_input_reset(ctx, record);
    cobj_input_set_owner(ctx, record, owner);
    register_player(0, owner, PAD);
  }
  void bind(u32 i, u32 command, u32 mask, u8 edge_only = 1, u8 hold = 0) {
    const u32 b = record + PB_BYTES * i;
    put_u32(b + PB_COMMAND, command);
    put_u32(b + PB_MASK, mask);
    put_u8(b + PB_EDGE_ONLY, edge_only);
    put_u8(b + PB_HOLD, hold);
  }
  void press(u32 mask, f32 v = 1.0f) { pad_values[{pad_slot(PAD), mask}] = v; }
  // The commands posted to `o` during one read.
  std::vector<u32> read_commands(u32 o) {
    ops.clear();
    cobj_read_input(ctx, record, 0.016f);
    std::vector<u32> r;
    for (const Op& op : ops_of(OP_EVENT))
      if (op.object == o) r.push_back(op.a1);
    return r;
  }
  u32 owner = 0, record = 0;
};

TEST_F(CoInputTest, ResetLeavesEveryBindingInertAndInputOn) {
  put_u32(record + PIR_BINDING_COUNT, 9);
  bind(47, 5, 0x40, 0, 1);
  put_u8(record + PB_BYTES * 47 + PB_ENABLED, 0);
  put_u8(record + PIR_INPUT_ENABLED, 0);
  cobj_input_reset(ctx, record);
  EXPECT_EQ(get_u32(record + PIR_OWNER), 0u);
  EXPECT_EQ(get_u32(record + PIR_BINDING_COUNT), 9u) << "the count is not touched";
  for (const u32 i : {0u, 47u}) {
    const u32 b = record + PB_BYTES * i;
    EXPECT_EQ(get_u32(b + PB_COMMAND), 0u);
    EXPECT_EQ(get_u32(b + PB_MASK), 0u);
    EXPECT_EQ(get_u8(b + PB_HOLD), 0u);
    EXPECT_EQ(get_u8(b + PB_EDGE_ONLY), 1u);
    EXPECT_EQ(get_u8(b + PB_ENABLED), 1u);
  }
  EXPECT_EQ(get_u8(record + PIR_INPUT_ENABLED), 1u);
  EXPECT_EQ(get_u8(record + PIR_FLAG_817), 1u);
}

TEST_F(CoInputTest, SticksBecomeDirectionAndMagnitude) {
  struct Case {
    f32 x, y, mag, dx, dy;
  };
  const Case cases[] = {
      {3.0f, -4.0f, 5.0f, 3.0f / 5.0f, -4.0f / 5.0f},
      {0.05f, 0.0f, 0.05f, 1.0f, 0.0f},  // the threshold itself is outside the dead zone
      {0.04f, -0.049f, 0.0f, 0.0f, 1.0f},
      {0.0f, 0.3f, 0.3f, 0.0f, 1.0f},
  };
  camera();
  for (const Case& t : cases) {
    SCOPED_TRACE(t.x);
    press(PIR_AXIS_2X, t.x);
    press(PIR_AXIS_2Y, t.y);
    press(PIR_AXIS_1X, t.y);
    press(PIR_AXIS_1Y, t.x);
    cobj_read_sticks(ctx, record);
    EXPECT_EQ(get_f32(record + PIR_STICK2_X), t.x);
    EXPECT_EQ(get_f32(record + PIR_STICK2_Y), t.y);
    EXPECT_EQ(get_f32(record + PIR_STICK2_MAG), t.mag);
    EXPECT_EQ(get_f32(record + PIR_STICK2_DIR_X), t.dx);
    EXPECT_EQ(get_f32(record + PIR_STICK2_DIR_Y), t.dy);
    EXPECT_EQ(get_f32(record + PIR_STICK1_MAG), t.mag) << "stick 1 from the swapped pair";
  }
}

TEST_F(CoInputTest, NeutralBlockedAndUnreadableSticks) {
  press(PIR_AXIS_1X, 3.0f);
  press(PIR_AXIS_1Y, 4.0f);
  // Input off with a camera present: the neutral values, directions (0, 1).
  camera();
  put_u8(record + PIR_INPUT_ENABLED, 0);
  cobj_read_sticks(ctx, record);
  EXPECT_EQ(get_f32(record + PIR_STICK1_X), 0.0f);
  EXPECT_EQ(get_f32(record + PIR_STICK1_DIR_Y), 1.0f);
  EXPECT_EQ(get_f32(record + PIR_STICK2_DIR_Y), 1.0f);
  // Input off without a camera: the sticks are read, yet the accessors report zeros.
  put_u32(0x3997d0, 0);
  cobj_read_sticks(ctx, record);
  EXPECT_EQ(get_f32(record + PIR_STICK1_MAG), 5.0f);
  cobj_get_input_vec3(ctx, record, OUT, OUT + 4, OUT + 8);
  cobj_get_input_vec2(ctx, record, OUT + 12, OUT + 16);
  EXPECT_EQ(get_f32(OUT + 8), 0.0f);
  EXPECT_EQ(get_f32(OUT + 12), 0.0f);
  put_u8(record + PIR_INPUT_ENABLED, 1);
  cobj_get_input_vec3(ctx, record, OUT, OUT + 4, OUT + 8);
  cobj_get_input_vec2(ctx, record, OUT + 12, OUT + 16);
  EXPECT_EQ(get_f32(OUT + 0), 0.6f);
  EXPECT_EQ(get_f32(OUT + 8), 5.0f);
  EXPECT_EQ(get_f32(OUT + 16), 4.0f);
  // The pad not ready: every value stays.
  pad_ready = false;
  press(PIR_AXIS_1X, 0.0f);
  cobj_read_sticks(ctx, record);
  EXPECT_EQ(get_f32(record + PIR_STICK1_MAG), 5.0f);
  // A blocked frame zeroes all ten, directions included.
  pad_ready = true;
  camera(PIR_CAMERA_BLOCK);
  cobj_read_input(ctx, record, 0.016f);
  for (u32 k = PIR_STICK1_X; k <= PIR_STICK2_MAG; k += 4) EXPECT_EQ(get_f32(record + k), 0.0f) << k;
}

TEST_F(CoInputTest, BindingsFireByEdgeOrWhileDownAndHoldUntilCleared) {
  put_u32(record + PIR_BINDING_COUNT, 4);
  bind(0, 11, 0x10);        // edge only
  bind(1, 12, 0x20, 0);     // every read while down
  bind(2, 0, 0x10, 0);      // command 0: never fires
  bind(3, 13, 0x40, 1, 1);  // held
  struct Frame {
    std::vector<u32> down;
    std::vector<u32> posted;
  };
  const Frame frames[] = {
      {{0x10, 0x20}, {11, 12}},
      {{0x10, 0x20}, {12}},
      {{}, {}},
      {{0x10, 0x40}, {11, 13}},
      {{}, {13}},
  };
  for (u32 f = 0; f < std::size(frames); ++f) {
    SCOPED_TRACE(f);
    pad_values.clear();
    for (const u32 m : frames[f].down) press(m);
    EXPECT_EQ(read_commands(owner), frames[f].posted);
  }
  // Latches clear-all ends the hold.
  cobj_input_clear_latches(ctx, record, 1);
  EXPECT_TRUE(read_commands(owner).empty());
  // A NaN counts as pressed; a disabled binding is not read.
  press(0x20, f32_from_bits(0x7fc00000));
  EXPECT_EQ(read_commands(owner), std::vector<u32>{12});
  cobj_input_set_enabled(ctx, record, 12, 0x100);
  EXPECT_TRUE(read_commands(owner).empty()) << "the low byte of 0x100 is 0";
}

TEST_F(CoInputTest, BlockedFrameKeepsTheButtonStateAndClearsEveryLatch) {
  put_u32(record + PIR_BINDING_COUNT, 2);
  bind(0, 21, 0x10);
  bind(1, 22, 0x20, 1, 1);
  press(0x10);
  press(0x20);
  EXPECT_EQ(read_commands(owner), (std::vector<u32>{21, 22}));
  camera(PIR_CAMERA_BLOCK);
  EXPECT_TRUE(read_commands(owner).empty());
  EXPECT_EQ(get_u8(record + PB_BYTES + PB_FIRED), 0u) << "the held latch is cleared";
  camera(0);
  EXPECT_TRUE(read_commands(owner).empty()) << "still down since before: no edge";
  pad_values.clear();
  read_commands(owner);
  press(0x10);
  EXPECT_EQ(read_commands(owner), std::vector<u32>{21});
}

TEST_F(CoInputTest, CommandsReachOwnerLinkedAndCommandReceiver) {
  const u32 linked = make(1, LO_CLASS), receiver = make(2, LO_CLASS);
  put_u32(record + PIR_BINDING_COUNT, 1);
  bind(0, 31, 0x10);
  put_u32(owner + COB_LINKED_RECEIVER, linked);
  put_u32(owner + CO_COMMAND_RECEIVER, receiver);
  press(0x10);
  ops.clear();
  cobj_read_input(ctx, record, 0.016f);
  const auto posted = ops_of(OP_EVENT);
  ASSERT_EQ(posted.size(), 3u);
  EXPECT_EQ(posted[0].object, owner);
  EXPECT_EQ(posted[1].object, linked);
  EXPECT_EQ(posted[2].object, receiver);
  for (const Op& op : posted) EXPECT_EQ(op.a1, 31u);
  // A linked object holding an active player slot is left out; so is a non-controlled owner.
  register_player(1, linked, 0);
  pad_values.clear();
  read_commands(owner);
  press(0x10);
  ops.clear();
  cobj_read_input(ctx, record, 0.016f);
  std::vector<u32> reached;
  for (const Op& op : ops_of(OP_EVENT)) reached.push_back(op.object);
  EXPECT_EQ(reached, (std::vector<u32>{owner, receiver}));
  put_u32(owner + LO_DESCRIPTOR, LO_CLASS);
  pad_values.clear();
  read_commands(owner);
  press(0x10);
  EXPECT_TRUE(read_commands(owner).empty());
}

// The HUD fades out after six idle seconds. A read that finds one of the four activity buttons
// down restarts its idle time, so the next layout pass shows it fully again; the activity
// buttons are read in their order up to the first one down. Other buttons (bound or not) and
// the sticks do not wake it, nor does a read that is blocked, finds no pad or has no owner.
TEST_F(CoInputTest, ActivityButtonsWakeTheFadedHud) {
  using namespace state_classes_1;
  constexpr u32 PANEL = 0x5bd000;  // the left panel's record (in play, the heap's)
  constexpr u32 ACTIVITY[] = {0x100, 0x200, 0x4000, 0x8000};
  hud_panel_ctor(ctx, PANEL);
  put_words(HUDM_PANELS, {PANEL, 0});
  put_u32(record + PIR_BINDING_COUNT, 1);
  bind(0, 41, 0x10);
  enum Setting { PLAIN, BLOCKED, NO_PAD, NO_OWNER };
  struct Case {
    const char* name;
    u32 mask;
    Setting setting;
    bool wakes;
    std::vector<u32> activity_reads;
  };
  const Case cases[] = {
      {"first", 0x100, PLAIN, true, {0x100}},
      {"second", 0x200, PLAIN, true, {0x100, 0x200}},
      {"third", 0x4000, PLAIN, true, {0x100, 0x200, 0x4000}},
      {"fourth", 0x8000, PLAIN, true, {0x100, 0x200, 0x4000, 0x8000}},
      {"a bound button", 0x10, PLAIN, false, {0x100, 0x200, 0x4000, 0x8000}},
      {"another button", 0x1000, PLAIN, false, {0x100, 0x200, 0x4000, 0x8000}},
      {"a stick", PIR_AXIS_1X, PLAIN, false, {0x100, 0x200, 0x4000, 0x8000}},
      {"blocked", 0x100, BLOCKED, false, {}},
      {"no pad", 0x100, NO_PAD, false, {}},
      {"no owner", 0x100, NO_OWNER, false, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    camera(k.setting == BLOCKED ? PIR_CAMERA_BLOCK : 0);
    pad_ready = k.setting != NO_PAD;
    put_u32(owner + LO_DESCRIPTOR, k.setting == NO_OWNER ? LO_CLASS : COB_CLASS);
    put_f32(HUDM_IDLE, 0.0f);
    hud_layout_pass(ctx, 7.5f);
    ASSERT_EQ(get_f32(PANEL + HPNL_FADE), 0.0f) << "faded after the idle time";
    pad_values.clear();
    press(k.mask);
    pad_reads.clear();
    cobj_read_input(ctx, record, 0.016f);
    std::vector<u32> activity_reads;
    for (const u32 m : pad_reads)
      if (std::find(std::begin(ACTIVITY), std::end(ACTIVITY), m) != std::end(ACTIVITY)) activity_reads.push_back(m);
    EXPECT_EQ(activity_reads, k.activity_reads);
    EXPECT_EQ(get_f32(HUDM_IDLE), k.wakes ? 0.0f : 7.5f);
    hud_layout_pass(ctx, 0.016f);
    EXPECT_EQ(get_f32(PANEL + HPNL_FADE), k.wakes ? 1.0f : 0.0f);
  }
}

class CoParseTest : public CoInputTest {
 protected:
  void SetUp() override {
    CoInputTest::SetUp();
    const char* texts[] = {"//", "END", "%s", "HOLD", "REPEAT"};
    for (u32 i = 0; i < 5; ++i) {
      put_string(SYNTAX_TEXTS + 0x20 * i, texts[i]);
      put_u32(SYNTAX + 4 * i, SYNTAX_TEXTS + 0x20 * i);
    }
    put_u32(SYNTAX + PIRS_BUTTONS, BUTTON_NAMES);
    put_u32(SYNTAX + PIRS_MASKS, MASKS);
    names(BUTTON_NAMES, 0x5bb000, {"CROSS", "CIRCLE", "L1"});
    put_words(MASKS, {0x4000, 0x2000, 0x400});
    put_u32(COMMANDS + PIR_NAMES, COMMAND_NAMES);
    names(COMMAND_NAMES, 0x5bc000, {"none", "jump", "fire", "guard"});
    put_u32(TEXT_RECORD + PIR_TEXT, TEXT);
  }
  void names(u32 table, u32 strings, std::vector<const char*> list) {
    for (u32 i = 0; i < list.size(); ++i) {
      put_string(strings + 0x20 * i, list[i]);
      put_u32(table + 4 * i, strings + 0x20 * i);
    }
    put_u32(table + 4 * u32(list.size()), 0);
  }
  struct Binding {
    u32 command, mask;
    u8 hold, edge_only;
    bool operator==(const Binding&) const = default;
  };
  std::vector<Binding> parse(const std::string& text) {
    put_bytes(TEXT, std::vector<u8>(0x1000, 0));
    put_string(TEXT, text);
    cobj_input_parse_syntax(ctx, record, TEXT_RECORD, COMMANDS, SYNTAX);
    std::vector<Binding> r;
    for (u32 i = 0; i < get_u32(record + PIR_BINDING_COUNT); ++i) {
      const u32 b = record + PB_BYTES * i;
      r.push_back({get_u32(b + PB_COMMAND), get_u32(b + PB_MASK), get_u8(b + PB_HOLD), get_u8(b + PB_EDGE_ONLY)});
    }
    return r;
  }
};

TEST_F(CoParseTest, LinesBecomeBindingsInTextOrder) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Binding> bindings;
  };
  const Case cases[] = {
      {"end marker only", "END\n", {}},
      {"two bindings", "CROSS jump\nL1 fire\nEND\n", {{1, 0x4000, 0, 1}, {2, 0x400, 0, 1}}},
      {"comments and carriage returns", "// jumps\nCROSS jump\n\r\n//CIRCLE fire\nEND\nCIRCLE fire\n",
       {{1, 0x4000, 0, 1}}},
      {"both options", "CIRCLE guard REPEAT HOLD\nEND\n", {{3, 0x2000, 1, 0}}},
      {"hold only", "CIRCLE guard HOLD\nEND\n", {{3, 0x2000, 1, 1}}},
      {"carriage-return line ends", "CROSS jump\r\n\r\nL1 fire REPEAT\r\nEND\r\n",
       {{1, 0x4000, 0, 1}, {2, 0x400, 0, 0}}},
      {"unknown names refused", "SQUARE jump\nCROSS dance\nCROSS\n\nL1 guard\nEND\n", {{3, 0x400, 0, 1}}},
      {"no end marker: the region's end", "CROSS jump\nL1 fire", {{1, 0x4000, 0, 1}}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(parse(t.text), t.bindings);
    EXPECT_EQ(get_u32(record + PIR_OWNER), 0u) << "the parse resets the record";
  }
}

// A binding text its pack read (resource type 7): its lines end where its file ends, although
// the bytes behind it would go on with more bindings and the end marker; the same text holding
// them all reads them as before.
TEST_F(CoParseTest, ATextEndsWhereItsFileEnds) {
  constexpr u32 PACK = 0x5b6000, HANDLE = 0x5b6100;
  const std::string text = "CROSS jump\nL1 fire\nEND\n";
  const std::vector<Binding> both = {{1, 0x4000, 0, 1}, {2, 0x400, 0, 1}};
  const std::pair<u32, std::vector<Binding>> cases[] = {
      {u32(text.size()), both}, {11, {both[0]}}, {16, {both[0]}}, {1, {}}};
  for (const auto& [file, bindings] : cases) {
    SCOPED_TRACE(file);
    guest::res_bytes_forget(3);
    test::note_pack_file(ctx, PACK, HANDLE, TEXT, file);
    EXPECT_EQ(parse(text), bindings);
  }
}

TEST_F(CoParseTest, OversizedInputIsRefusedLineByLine) {
  std::string text;
  for (u32 i = 0; i < 50; ++i) text += "CROSS jump\n";
  text += "END\n";
  EXPECT_EQ(parse(text).size(), 48u) << "the record holds 48";
  EXPECT_EQ(parse("CROSS " + std::string(100, 'j') + "\nL1 fire\nEND\n"), (std::vector<Binding>{{2, 0x400, 0, 1}}))
      << "a word longer than the word buffer";
  EXPECT_EQ(parse(std::string(1100, 'x') + "\nL1 fire\nEND\n"), (std::vector<Binding>{{2, 0x400, 0, 1}}))
      << "a line longer than the line buffer";
  // A missing text leaves the record reset with its old count.
  put_u32(TEXT_RECORD + PIR_TEXT, 0);
  cobj_input_set_owner(ctx, record, owner);
  cobj_input_parse_syntax(ctx, record, TEXT_RECORD, COMMANDS, SYNTAX);
  EXPECT_EQ(get_u32(record + PIR_BINDING_COUNT), 1u);
  EXPECT_EQ(get_u32(record + PIR_OWNER), 0u);
}

// The game's own parse (its entry) without the engine configuration's syntax (it defines no
// variable here): a binding text is refused whole: the record is reset and holds no binding,
// whatever it held, and the refusal is said once. A missing text is no refusal: the record keeps
// its old count, nothing is said.
TEST_F(CoParseTest, TheGamesParseRefusesEveryTextWithoutItsSyntax) {
  put_bytes(TEXT, std::vector<u8>(0x100, 0));
  put_string(TEXT, "CROSS jump\nL1 fire\nEND\n");
  testing::internal::CaptureStderr();
  for (u32 round = 0; round < 2; ++round) {
    put_u32(record + PIR_BINDING_COUNT, 5);
    bind(0, 2, 0x400);
    put_u8(record + PB_FIRED, 1);
    cobj_input_set_owner(ctx, record, owner);
    call<void>(0x1858a0, record, TEXT_RECORD, COMMANDS);
    EXPECT_EQ(get_u32(record + PIR_BINDING_COUNT), 0u);
    EXPECT_EQ(get_u32(record + PB_COMMAND), 0u);
    EXPECT_EQ(get_u8(record + PB_FIRED), 0u);
    EXPECT_EQ(get_u32(record + PIR_OWNER), 0u);
  }
  // Owned again, as the object's initialisation makes it: its pad fires nothing.
  cobj_input_set_owner(ctx, record, owner);
  press(0x400);
  EXPECT_TRUE(read_commands(owner).empty());
  put_u32(TEXT_RECORD + PIR_TEXT, 0);
  put_u32(record + PIR_BINDING_COUNT, 3);
  call<void>(0x1858a0, record, TEXT_RECORD, COMMANDS);
  EXPECT_EQ(get_u32(record + PIR_BINDING_COUNT), 3u);
  char line[160];
  std::snprintf(line, sizeof line,
                "[cobj] pad binding syntax not configured (variable %s): text %08x not read, record %08x "
                "has no bindings\n",
                CO_PAD_COMMENT_VAR, TEXT, record);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
}

}  // namespace
}  // namespace co_test
