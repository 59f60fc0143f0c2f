// The pad bindings a controlled object's data holds, read with the syntax the engine
// configuration gives (the game's own syntax record is not located): the configuration file
// loaded by the game's loader, the object set up by the large object's initialisation, and its
// pad read by the per-frame input step. Stand-ins: the behaviour controller's condition list (the
// command names, game data) and the pad device's table and slot (answers planted per mask).
#include <string>
#include <vector>

#include "runtime/core/owned_memory.h"
#include "runtime/host/diag.h"
#include "tests/guest/large_object/lobj_fixture.h"
#include "tests/guest/system/engine_config.h"

namespace co_input_config_test {
namespace {

using namespace guest;
using guest::state_handlers::CONDITION_LIST;
using lobj_test::OBJ;

constexpr u32 NAME = lobj_test::TEXT, TEXT_RECORD = 0x7a0000, TEXT = 0x7a0100, COMMAND_TEXTS = 0x7a8000;
constexpr u32 PAD_TABLE = 0x5d0000, PAD_READY_FN = 0x0c0000, SLOT_TABLE = 0x5d0100, SLOT_VALUE_FN = 0x0c1000;
constexpr u32 RECORD = OBJ + LO_PARAMS;
constexpr u32 CROSS = 0x4000, CIRCLE = 0x2000, SQUARE = 0x8000, L1 = 0x400;
constexpr u32 CMD_JUMP = 1, CMD_FIRE = 2, CMD_GUARD = 3;

// Every variable the syntax needs, one per line; `without` leaves that one out.
std::string configuration(const std::string& without = "") {
  const std::pair<const char*, const char*> lines[] = {
      {CO_PAD_COMMENT_VAR, "\"//\""},         {CO_PAD_END_VAR, "\"END\""},
      {CO_PAD_FORMAT_VAR, "\"%s\""},          {CO_PAD_HOLD_VAR, "HOLD"},
      {CO_PAD_REPEAT_VAR, "REPEAT"},          {CO_PAD_BUTTONS_VAR, "(CROSS CIRCLE SQUARE L1)"},
      {CO_PAD_MASKS_VAR, "(16384 8192 32768 1024)"},
  };
  std::string text = "// the game's switches\nlos_blocking_name glass\n";
  for (const auto& [name, value] : lines)
    if (without != name) text += std::string(name) + " " + value + "\n";
  return text;
}

// A binding text with comment and carriage-return lines, both options, a button and a command
// that are not named, and lines after the end marker.
constexpr char BINDINGS[] =
    "// movement\nCROSS jump\n\r\nCIRCLE guard REPEAT HOLD\n//SQUARE fire\nTRIANGLE fire\n"
    "SQUARE dance\nL1 fire HOLD\nEND\nSQUARE fire\n";

struct Binding {
  u32 command, mask;
  u8 hold, edge_only;
  bool operator==(const Binding&) const = default;
};
const std::vector<Binding> PARSED = {{CMD_JUMP, CROSS, 0, 1}, {CMD_GUARD, CIRCLE, 1, 0}, {CMD_FIRE, L1, 1, 1}};

class CoInputConfig : public lobj_test::LobjTest, protected test::EngineConfig {
 protected:
  void SetUp() override {
    LobjTest::SetUp();
    engine_config_start(ctx);
    made();
    put_words(COB_CLASS, {0, LO_CLASS});
    put_u32(OBJ + LO_DESCRIPTOR, COB_CLASS);
    put_string(NAME, "Hero");
    put_u32(OBJ + LO_NAME, NAME);
    definition(0, "Hero");  // the name finds its definition record
    // The kind resource holds the binding record under key 7.
    keyed_record(3, 4, 9, {{7, TEXT_RECORD}});
    put_u32(TEXT_RECORD + PIR_TEXT, TEXT);
    put_string(TEXT, BINDINGS);
    // The command names: the behaviour controller's condition list.
    const char* commands[] = {"none", "jump", "fire", "guard"};
    for (u32 i = 0; i < 4; ++i) {
      put_string(COMMAND_TEXTS + 0x20 * i, commands[i]);
      put_u32(CONDITION_LIST + 4 * i, COMMAND_TEXTS + 0x20 * i);
    }
    put_u32(CONDITION_LIST + 16, 0);
    // The player registered under key 0 with pad 0; the pad device ready, its slot 0 answering
    // the pressed masks.
    put_words(REGISTRY_SLOTS, {0, OBJ, 0});
    put_u8(REGISTRY_SLOTS + RSLOTREC_ACTIVE, 1);
    put_u32(PAD_DEVICE_ADDRESS, PAD_TABLE);
    put_u32(PAD_TABLE + 136, PAD_READY_FN);
    on_call(PAD_READY_FN, [](GuestContext& c) { reg_set_u32(c, R_V0, 1); });
    put_u32(PAD_DEVICE_ADDRESS + 28, SLOT_TABLE);
    put_u32(SLOT_TABLE + PIR_SLOT_VALUE, SLOT_VALUE_FN);
    on_call(SLOT_VALUE_FN, [this](GuestContext& c) { c.fpr[0].f = (pressed & reg_u32(c, R_A1)) != 0 ? 1.0f : 0.0f; });
    host::diag_limits_reset();
  }
  void TearDown() override {
    engine_config_stop();
    LobjTest::TearDown();
  }
  // The large object's initialisation with the configuration `config`; what it said.
  std::string init_with(const std::string& config) {
    EXPECT_TRUE(load_engine_config(ctx, config));
    testing::internal::CaptureStderr();
    call(0x169ce0, OBJ, 0u, 4, 9, NAME);
    return testing::internal::GetCapturedStderr();
  }
  std::vector<Binding> bindings() {
    std::vector<Binding> r;
    for (u32 i = 0; i < get_u32(RECORD + PIR_BINDING_COUNT) && i < PIR_MAX_BINDINGS; ++i) {
      const u32 b = RECORD + PB_BYTES * i;
      r.push_back({get_u32(b + PB_COMMAND), get_u32(b + PB_MASK), get_u8(b + PB_HOLD), get_u8(b + PB_EDGE_ONLY)});
    }
    return r;
  }
  // The commands posted to the object by one per-frame input step with `buttons` down.
  std::vector<u32> frame(u32 buttons) {
    pressed = buttons;
    ops.clear();
    cobj_read_input(ctx, RECORD, 0.016f);
    std::vector<u32> r;
    for (const lobj_test::Op& op : ops_of(OBJ, COB_SLOT_POST_EVENT)) r.push_back(op.a[0]);
    return r;
  }
  std::string refusal(const char* what, const std::string& variable, const std::string& reason = "") {
    char tail[96];
    std::snprintf(tail, sizeof tail, "): text %08x not read, record %08x has no bindings\n", TEXT, RECORD);
    return std::string("[cobj] pad binding syntax ") + what + " (variable " + variable +
           (reason.empty() ? "" : " " + reason) + tail;
  }

  u32 pressed = 0;
};

TEST_F(CoInputConfig, TheConfiguredSyntaxReadsTheBindingsAndTheirButtonsFire) {
  EXPECT_EQ(init_with(configuration()), "");
  EXPECT_EQ(bindings(), PARSED);
  EXPECT_EQ(get_u32(RECORD + PIR_OWNER), OBJ);
  // The syntax record lies in the run-time's memory, its texts in the configuration's table.
  const u32 s = owned::CO_PAD_SYNTAX;
  EXPECT_EQ(get_string(get_u32(s + PIRS_COMMENT)), "//");
  EXPECT_EQ(get_string(get_u32(get_u32(s + PIRS_BUTTONS) + 12)), "L1");
  EXPECT_EQ(get_u32(get_u32(s + PIRS_BUTTONS) + 16), 0u);
  EXPECT_EQ(get_u32(get_u32(s + PIRS_MASKS) + 8), SQUARE);
  // Pressed buttons fire their commands, once while held, the hold binding at every frame.
  EXPECT_EQ(frame(CROSS | L1), (std::vector<u32>{CMD_JUMP, CMD_FIRE}));
  EXPECT_EQ(frame(CROSS | L1), (std::vector<u32>{CMD_FIRE}));
  EXPECT_EQ(frame(SQUARE), (std::vector<u32>{CMD_FIRE})) << "square is bound to no command";
  EXPECT_EQ(frame(CIRCLE), (std::vector<u32>{CMD_GUARD, CMD_FIRE}));
  EXPECT_EQ(frame(CIRCLE), (std::vector<u32>{CMD_GUARD, CMD_FIRE}));
}

// Any variable left out: the record holds no binding, the pad fires nothing, and one line names
// the variable.
TEST_F(CoInputConfig, AMissingVariableRefusesTheTextWithOneLine) {
  for (const char* missing : {CO_PAD_COMMENT_VAR, CO_PAD_END_VAR, CO_PAD_FORMAT_VAR, CO_PAD_HOLD_VAR,
                              CO_PAD_REPEAT_VAR, CO_PAD_BUTTONS_VAR, CO_PAD_MASKS_VAR}) {
    SCOPED_TRACE(missing);
    host::diag_limits_reset();
    put_u32(RECORD + PIR_BINDING_COUNT, 5);
    EXPECT_EQ(init_with(configuration(missing)), refusal("not configured", missing));
    EXPECT_TRUE(bindings().empty());
    EXPECT_EQ(get_u32(RECORD + PIR_OWNER), OBJ);
    EXPECT_TRUE(frame(CROSS | CIRCLE | SQUARE | L1).empty());
  }
  // Said once for every object refused.
  EXPECT_EQ(init_with(configuration(CO_PAD_END_VAR)), "");
  EXPECT_TRUE(bindings().empty());
}

// Values that cannot serve: a clear refusal naming the variable, the record without bindings
// and nothing written in the run-time's memory of the syntax, nor past it. A list of exactly as
// many names as the syntax has room for is taken whole.
TEST_F(CoInputConfig, ValuesThatCannotServeAreRefused) {
  std::string names = "(", masks = "(";
  for (u32 i = 0; i < PIRS_BUTTON_CAPACITY; ++i) {
    names += " B" + std::to_string(i);
    masks += " " + std::to_string(1u << (i % 16));
  }
  const std::string full_lists = std::string(CO_PAD_BUTTONS_VAR) + " " + names + ")\n" + CO_PAD_MASKS_VAR + " " + masks + ")\n";
  const std::string lists_of_65 = std::string(CO_PAD_BUTTONS_VAR) + " " + names + " B64)\n" + CO_PAD_MASKS_VAR + " " +
                                  masks + " 1)\n";
  const std::string widths = "is not the 2 characters a line's start is compared with";
  struct Case {
    const char* variable;  // the variable whose value is given and whose refusal is said
    std::string lines;     // definitions in place of the full configuration's
    std::string reason;
  };
  const Case cases[] = {
      {CO_PAD_COMMENT_VAR, "\"///\"", widths},
      {CO_PAD_COMMENT_VAR, "\"/\"", widths},
      {CO_PAD_END_VAR, "ENDS", "is not the 3 characters a line's start is compared with"},
      {CO_PAD_FORMAT_VAR, "\"\"", "is empty or longer than a line"},
      {CO_PAD_FORMAT_VAR, "\"%d\"", "holds other conversions than one %s"},
      {CO_PAD_FORMAT_VAR, "\"%s %s\"", "holds other conversions than one %s"},
      {CO_PAD_FORMAT_VAR, "\"%s%n\"", "holds other conversions than one %s"},
      {CO_PAD_FORMAT_VAR, "\"%*s\"", "holds other conversions than one %s"},
      {CO_PAD_FORMAT_VAR, "\"no conversion\"", "holds other conversions than one %s"},
      {CO_PAD_HOLD_VAR, "\"\"", "is empty or longer than a line"},
      {CO_PAD_BUTTONS_VAR, "(CROSS CIRCLE SQUARE L1 R1)", "does not give one name per mask of pad_button_masks"},
      {CO_PAD_BUTTONS_VAR, "(CROSS \"\" SQUARE L1)", "holds a name that is empty or longer than a word"},
      {CO_PAD_BUTTONS_VAR, "(CROSS CIRCLE SQUARE " + std::string(80, 'L') + ")",
       "holds a name that is empty or longer than a word"},
      // Values of another kind: each variable is read by its type, and refused whole.
      {CO_PAD_MASKS_VAR, "(ABC DEF GHI)", "gives a text as value 1 where an integer is read"},
      {CO_PAD_MASKS_VAR, "(16384 8192 32768 CIRCLE)", "gives a text as value 4 where an integer is read"},
      {CO_PAD_MASKS_VAR, "(16384 8192 32768 1.5)",
       "gives a number with a decimal point as value 4 where an integer is read"},
      {CO_PAD_MASKS_VAR, "(AB 8192 32768 1024)", "mixes texts and numbers"},
      {CO_PAD_BUTTONS_VAR, "(CROSS 8192 SQUARE L1)", "mixes texts and numbers"},
      {CO_PAD_BUTTONS_VAR, "(8192 CIRCLE SQUARE L1)", "gives an integer as value 1 where a text is read"},
      {CO_PAD_COMMENT_VAR, "47", "gives an integer as value 1 where a text is read"},
      {CO_PAD_END_VAR, "(END END)", "gives 2 values where 1 is read"},
      {CO_PAD_FORMAT_VAR, "1.5", "gives a number with a decimal point as value 1 where a text is read"},
      {CO_PAD_HOLD_VAR, "3", "gives an integer as value 1 where a text is read"},
      {CO_PAD_REPEAT_VAR, "(REPEAT 2)", "gives 2 values where 1 is read"},
  };
  auto refused = [&](const std::string& config, const std::string& line) {
    host::diag_limits_reset();
    const std::vector<u8> guard(owned::CO_PAD_SYNTAX_END - owned::CO_PAD_SYNTAX + 64, 0xa5);
    put_bytes(owned::CO_PAD_SYNTAX, guard);
    EXPECT_EQ(init_with(config), line);
    EXPECT_TRUE(bindings().empty());
    EXPECT_TRUE(frame(CROSS | CIRCLE | SQUARE | L1).empty());
    EXPECT_EQ(get_bytes(owned::CO_PAD_SYNTAX, u32(guard.size())), guard);
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.variable) + " " + k.lines);
    refused(configuration(k.variable) + k.variable + " " + k.lines + "\n", refusal("refused", k.variable, k.reason));
  }
  {
    SCOPED_TRACE("more masks than names");
    refused(configuration(CO_PAD_MASKS_VAR) + CO_PAD_MASKS_VAR + " (16384 8192 32768 1024 2048)\n",
            refusal("refused", CO_PAD_BUTTONS_VAR, "does not give one name per mask of pad_button_masks"));
  }
  {
    SCOPED_TRACE("65 names and masks");
    refused(configuration(CO_PAD_BUTTONS_VAR) + lists_of_65,
            refusal("refused", CO_PAD_BUTTONS_VAR, "holds more than 64 names"));
  }
  // The largest lists: taken, the tables ending inside the run-time's memory of the syntax.
  const std::vector<u8> guard(64, 0xa5);
  put_bytes(owned::CO_PAD_SYNTAX_END, guard);
  put_string(TEXT, "B63 fire\nB1 jump\nEND\n");
  EXPECT_EQ(init_with(configuration(CO_PAD_BUTTONS_VAR) + full_lists), "");
  EXPECT_EQ(bindings(), (std::vector<Binding>{{CMD_FIRE, 1u << 15, 0, 1}, {CMD_JUMP, 2, 0, 1}}));
  EXPECT_EQ(get_bytes(owned::CO_PAD_SYNTAX_END, 64), guard);
}

}  // namespace
}  // namespace co_input_config_test
