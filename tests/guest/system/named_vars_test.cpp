#include <cstdio>
#include <string>
#include <vector>

#include "guest/system/config_values.h"
#include "runtime/core/owned_memory.h"
#include "tests/guest/system/iop_test_support.h"

namespace named_vars_test {

using namespace iop_system_test;

constexpr u32 VARS_RESET = 0x1b8c20, LOAD_DEFAULT = 0x1b8c60, VAR_COUNT = 0x1b8c80;
constexpr u32 VAR_FIND = 0x1b8cb0, VARS_LOAD = 0x1b8f70, VARS_DESTROY = 0x1b91f0;
constexpr u32 VAR_LOOKUP = 0x1b9170;
constexpr u32 COUNT = VARS + 552, ENTRIES = VARS + 556, USED = VARS + 5420, DATA = VARS + 5424;
constexpr u32 WRITE = VARS + 9520, STREAM = VARS + 9524, INPUT_STATUS = VARS + 9528;
constexpr u32 DATA_END = DATA + 4096;

class NamedVars : public IopSystemTest {
 protected:
  void SetUp() override {
    IopSystemTest::SetUp();
    link_up();
  }
  // Loads the configuration file with this text; the result of the load.
  u32 load(const std::string& file_text) {
    make_text_file("ENGINE.CFG", file_text);
    call<void>(VARS_RESET);
    testing::internal::CaptureStderr();
    const u32 r = call<u32>(LOAD_DEFAULT);
    testing::internal::GetCapturedStderr();
    return r;
  }
  std::string last_log() { return log_lines().back(); }
  u32 find(const std::string& name) { return call<u32>(VAR_FIND, text(name, TEXT2)); }
  s32 count(const std::string& name) { return call<s32>(VAR_COUNT, text(name, TEXT2)); }
  u32 entry(const std::string& name) { return call<u32>(VAR_LOOKUP, VARS, text(name, TEXT2)); }
  u32 value_bytes(const std::string& name) { return get_u32(entry(name) + 4); }
};

TEST_F(NamedVars, ValuesAreStoredInFileOrder) {
  EXPECT_EQ(load("// engine switches\nSPEED 5\nLIST (3 2.5 a)\nTITLE \"two words\"\n"), 1u);
  EXPECT_EQ(last_log(), "loaded");
  EXPECT_EQ(get_u32(COUNT), 3u);
  EXPECT_EQ(count("SPEED"), 1);
  EXPECT_EQ(value_bytes("SPEED"), 4u);
  EXPECT_EQ(find("SPEED"), DATA);
  EXPECT_EQ(get_u32(DATA), 5u);
  EXPECT_EQ(count("LIST"), 3);
  EXPECT_EQ(value_bytes("LIST"), 10u);
  EXPECT_EQ(find("LIST"), DATA + 4);
  EXPECT_EQ(get_u32(DATA + 4), 3u);
  EXPECT_EQ(get_f32(DATA + 8), 2.5f);
  EXPECT_EQ(get_string(DATA + 12), "a");
  EXPECT_EQ(find("TITLE"), DATA + 14) << "text needs no alignment";
  EXPECT_EQ(get_string(DATA + 14), "two words");
  EXPECT_EQ(get_u32(WRITE), DATA + 24);
  EXPECT_EQ(get_u32(USED), 24u);
  // Lookups ignore case; unknown names give 0.
  EXPECT_EQ(find("speed"), DATA);
  EXPECT_EQ(get_string(entry("title") + 12), "TITLE");
  EXPECT_EQ(find("MISSING"), 0u);
  EXPECT_EQ(count("MISSING"), 0);
  // The stream reader is closed again.
  EXPECT_EQ(get_u32(STREAM), 0u);
  EXPECT_EQ(get_u8(stream_at(0) + FS_FREE), 1);
}

TEST_F(NamedVars, AnIntegerAfterTextIsAlignedAndTakesTheValueAddress) {
  EXPECT_EQ(load("PAIR (ab 9)"), 1u);
  EXPECT_EQ(count("PAIR"), 2);
  EXPECT_EQ(value_bytes("PAIR"), 7u) << "padding not counted";
  EXPECT_EQ(find("PAIR"), DATA + 4);
  EXPECT_EQ(get_string(DATA), "ab");
  EXPECT_EQ(get_u32(DATA + 4), 9u);
  EXPECT_EQ(get_u32(USED), 8u) << "padding counted";
}

TEST_F(NamedVars, SyntaxErrorsEndTheLoadAndKeepWhatCameBefore) {
  // The final log line; the lexer counts a character it was given back again when it reads it
  // the second time (a newline after a number advances the line twice).
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"NAME word 7", "vars error 1:15"},  // the integer stands where a name is expected
      {"A 1\nLONELY", "vars error 3:8"},   // a name with no value
      {"A 1\nB )", "vars error 3:5"},      // a closing parenthesis out of a list
      {"A 1\n7 B 2", "loaded"},            // a stray token before a good definition
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    EXPECT_EQ(load(k.text), 1u);
    EXPECT_EQ(last_log(), k.error);
  }
  load("NAME word 7");
  EXPECT_EQ(count("NAME"), 1);
  EXPECT_EQ(get_string(find("NAME")), "word");
  load("A 1\nLONELY");
  EXPECT_NE(entry("LONELY"), 0u) << "defined, with no values";
  EXPECT_EQ(count("LONELY"), 0);
  EXPECT_EQ(get_u32(find("A")), 1u);
  // A second "(" in a list changes nothing.
  load("L (1 ( 2)");
  EXPECT_EQ(count("L"), 2);
  EXPECT_EQ(last_log(), "loaded");
}

TEST_F(NamedVars, ARedefinitionAppendsItsValues) {
  load("A 1\nB 2\na 3");
  EXPECT_EQ(get_u32(COUNT), 2u);
  EXPECT_EQ(find("A"), DATA + 8);
  EXPECT_EQ(get_u32(DATA + 8), 3u);
  EXPECT_EQ(get_u32(DATA), 1u) << "the old value stays in place";
  EXPECT_EQ(get_string(entry("A") + 12), "A");
}

TEST_F(NamedVars, TheSixtyFifthNameEndsTheLoad) {
  std::string file;
  for (int i = 0; i < 66; ++i) file += "V" + std::to_string(i) + " " + std::to_string(i) + "\n";
  EXPECT_EQ(load(file), 1u);
  EXPECT_EQ(last_log(), "vars error 129:5") << "each line's newline read twice";
  EXPECT_EQ(get_u32(COUNT), 64u);
  EXPECT_EQ(get_u32(find("V63")), 63u);
  EXPECT_EQ(find("V64"), 0u);
}

// A count past the 64 entries (a word of the table's) is held to them: no definition is written
// and no lookup compares past them; no name (0) names no variable.
TEST_F(NamedVars, TheEntriesAreHeldToTheTablesSixtyFour) {
  EXPECT_EQ(load("A 1\n"), 1u);
  put_u32(COUNT, 70);
  const u32 past = ENTRIES + 76 * 64;  // the used-bytes word and the data area after the entries
  const u32 used = get_u32(past);
  put_string(past + 12, "ZZ");  // where a 65th entry's name would lie, in the data area
  EXPECT_EQ(find("zz"), 0u);
  EXPECT_EQ(call<u32>(VAR_FIND, 0u), 0u);
  EXPECT_EQ(call<s32>(VAR_COUNT, 0u), 0);
  EXPECT_EQ(get_u32(find("A")), 1u);
  make_text_file("ENGINE.CFG", "B 2\n");
  testing::internal::CaptureStderr();
  call<u32>(VARS_LOAD, VARS, text("ENGINE.CFG"));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(get_u32(past), used);
  EXPECT_EQ(get_u32(COUNT), 70u);
}

TEST_F(NamedVars, ValuesAndNamesStayInsideTheirFields) {
  // Words of 200 characters fill the 4096-byte data area: the one that does not fit ends the load.
  std::string file = "BIG (";
  for (int i = 0; i < 30; ++i) file += std::string(200, char('a' + i % 26)) + " ";
  file += ")\nAFTER 1\n";
  EXPECT_EQ(load(file), 1u);
  EXPECT_EQ(last_log().rfind("vars error 1:", 0), 0u) << last_log();
  EXPECT_EQ(count("BIG"), 20);
  EXPECT_EQ(get_u32(WRITE), DATA + 20 * 201);
  EXPECT_LE(get_u32(WRITE), DATA_END);
  EXPECT_EQ(get_u32(STREAM), 0u) << "the words after the data area are intact";
  EXPECT_EQ(find("AFTER"), 0u);
  // An integer that no longer fits is refused too.
  file = "FULL (" + std::string(255, 'w');
  for (int i = 0; i < 15; ++i) file += " " + std::string(255, 'w');
  file += " 1 2 3 4 5 6 7 8)";
  load(file);
  EXPECT_LE(get_u32(WRITE), DATA_END);
  EXPECT_EQ(last_log().rfind("vars error", 0), 0u);
  // A name longer than its 64-byte field is kept cut.
  load(std::string(100, 'N') + " 4");
  EXPECT_EQ(get_string(ENTRIES + 12, 100), std::string(63, 'N'));
  EXPECT_EQ(get_u32(get_u32(ENTRIES + 8)), 4u);
}

TEST_F(NamedVars, AMissingFileLeavesTheTableEmpty) {
  call<void>(VARS_RESET);
  testing::internal::CaptureStderr();
  EXPECT_EQ(call<u32>(LOAD_DEFAULT), 0u);
  testing::internal::GetCapturedStderr();
  const std::vector<std::string> lines = log_lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
            (std::vector<std::string>{"vars ENGINE.CFG", "vars missing"}));
  EXPECT_EQ(get_u32(COUNT), 0u);
  EXPECT_EQ(get_u32(STREAM), 0u);
  // A load of another file by name.
  make_text_file("OTHER.CFG", "X 2");
  testing::internal::CaptureStderr();
  EXPECT_EQ(call<u32>(VARS_LOAD, VARS, text("OTHER.CFG")), 1u);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(get_u32(find("X")), 2u);
  EXPECT_EQ(get_u32(INPUT_STATUS), 2u) << "the end of the input was read";
}

TEST_F(NamedVars, DestroyRestoresTheBaseTableAndFreesOnlyWhenAsked) {
  EXPECT_EQ(call<u32>(VARS_DESTROY, 0u, 1u), 0u);
  testing::internal::CaptureStderr();
  EXPECT_EQ(call<u32>(VARS_DESTROY, VARS, 0u), VARS);
  EXPECT_EQ(get_u32(VARS), 0x394d30u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  put_u32(VARS, VARS_OPS);
  testing::internal::CaptureStderr();
  EXPECT_EQ(call<u32>(VARS_DESTROY, VARS, 0x10001u), VARS);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("operator delete"), std::string::npos);
}

// The variables the run-time reads for the game are read by their declared type: the loader notes
// each value's kind beside the table, and a value of another kind, a list that mixes kinds or
// another count of values refuses the variable whole, naming it.
TEST_F(NamedVars, TheRunTimesVariablesAreReadByTheirDeclaredType) {
  using guest::CfgKind;
  load("ONE 7\nREAL 2.5\nWORD glass\nMASKS (16384 8192 32768)\nTEXTS (ABC DEF GHI)\nPAIR (ab 9)\n"
       "MIXED (9 ab)\nQUAD (ABC 5)\nREDO 1\nredo (2 3)\nNONE\n");
  struct Case {
    const char* name;
    CfgKind kind;
    u32 min, max;
    const char* refused;             // nullptr: given
    std::vector<std::string> texts;  // or the integers' decimal texts, or the floats' (%g)
  };
  const Case cases[] = {
      {"ONE", guest::CFG_INTEGER, 1, 1, nullptr, {"7"}},
      {"ONE", guest::CFG_FLOAT, 1, 1, "gives an integer as value 1 where a number with a decimal point is read", {}},
      {"ONE", guest::CFG_TEXT, 1, 1, "gives an integer as value 1 where a text is read", {}},
      {"REAL", guest::CFG_FLOAT, 1, 1, nullptr, {"2.5"}},
      {"REAL", guest::CFG_INTEGER, 1, 1, "gives a number with a decimal point as value 1 where an integer is read", {}},
      {"WORD", guest::CFG_TEXT, 1, 1, nullptr, {"glass"}},
      {"word", guest::CFG_INTEGER, 1, 1, "gives a text as value 1 where an integer is read", {}},
      {"MASKS", guest::CFG_INTEGER, 1, 64, nullptr, {"16384", "8192", "32768"}},
      {"MASKS", guest::CFG_INTEGER, 1, 1, "gives 3 values where 1 is read", {}},
      {"MASKS", guest::CFG_INTEGER, 4, 4, "gives 3 values where 4 are read", {}},
      {"MASKS", guest::CFG_INTEGER, 4, 8, "gives 3 values where 4 to 8 are read", {}},
      {"TEXTS", guest::CFG_INTEGER, 1, 64, "gives a text as value 1 where an integer is read", {}},
      {"TEXTS", guest::CFG_TEXT, 3, 3, nullptr, {"ABC", "DEF", "GHI"}},
      {"PAIR", guest::CFG_INTEGER, 1, 64, "mixes texts and numbers", {}},
      {"PAIR", guest::CFG_TEXT, 1, 64, "mixes texts and numbers", {}},
      {"MIXED", guest::CFG_INTEGER, 1, 64, "gives a text as value 2 where an integer is read", {}},
      {"QUAD", guest::CFG_INTEGER, 1, 64, "mixes texts and numbers", {}},
      {"REDO", guest::CFG_INTEGER, 1, 64, nullptr, {"2", "3"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.name) + " " + std::to_string(k.kind) + " " + std::to_string(k.max));
    const guest::CfgValues v = guest::config_read(ctx, k.name, k.kind, k.min, k.max);
    if (k.refused != nullptr) {
      EXPECT_EQ(v.status, guest::CFG_REFUSED);
      EXPECT_EQ(std::string(v.said), std::string("refused (variable ") + k.name + " " + k.refused + ")");
      EXPECT_EQ(v.count, 0u);
      continue;
    }
    ASSERT_EQ(v.status, guest::CFG_GIVEN) << v.said;
    ASSERT_EQ(v.count, k.texts.size());
    for (u32 i = 0; i < v.count; ++i) {
      char got[32];
      if (k.kind == guest::CFG_INTEGER) std::snprintf(got, sizeof got, "%d", v.integer(i));
      if (k.kind == guest::CFG_FLOAT) std::snprintf(got, sizeof got, "%g", v.real(i));
      EXPECT_EQ(k.kind == guest::CFG_TEXT ? get_string(v.text(i)) : std::string(got), k.texts[i]) << i;
    }
  }
  // Not given: undefined, or defined without a value.
  for (const char* name : {"MISSING", "NONE"}) {
    const guest::CfgValues v = guest::config_read(ctx, name, guest::CFG_TEXT, 1, 1);
    EXPECT_EQ(v.status, guest::CFG_ABSENT) << name;
    EXPECT_EQ(std::string(v.said), std::string("not configured (variable ") + name + ")");
  }
  EXPECT_TRUE(guest::config_text_is(guest::config_read(ctx, "WORD", guest::CFG_TEXT, 1, 1).text(0), "glass"));
  EXPECT_FALSE(guest::config_text_is(guest::config_read(ctx, "WORD", guest::CFG_TEXT, 1, 1).text(0), "glas"));
  // A new load forgets the kinds of the last: the values of an earlier file are not read again.
  load("SHORT 1\n");
  EXPECT_EQ(guest::config_read(ctx, "MASKS", guest::CFG_INTEGER, 1, 64).status, guest::CFG_ABSENT);
  EXPECT_EQ(get_u8(owned::CONFIG_KINDS + 16), 0u);
  EXPECT_EQ(get_u8(owned::CONFIG_KINDS), guest::CFG_INTEGER | guest::CFG_MARK_FIRST);
}

// A definition the loader cuts short keeps, for the game, the values before the cut; the
// run-time's reads refuse it whole, whatever their count allows, also after a later load cut
// another one short. A new definition of the name forgets the cut.
TEST_F(NamedVars, ADefinitionCutShortIsRefusedWhole) {
  std::string big = "GOOD (1 2)\nBIG (";
  for (int i = 0; i < 30; ++i) big += std::string(200, char('a' + i % 26)) + " ";
  big += ")\n";
  struct Case {
    std::string file;
    const char* name;
    guest::CfgKind kind;
    s32 kept;  // the values the game's loader keeps
    const char* reason;
  };
  const Case cases[] = {
      {big, "BIG", guest::CFG_TEXT, 20, "is cut short by the end of the data area"},
      {"GOOD (1 2)\nOPEN (3 4 5", "OPEN", guest::CFG_INTEGER, 3, "is cut short: its list does not end"},
      {"GOOD (1 2)\nOPEN (3 4 5, 6)", "open", guest::CFG_INTEGER, 3,
       "is cut short: its list does not end"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    load(k.file);
    EXPECT_EQ(count(k.name), k.kept);
    const guest::CfgValues v = guest::config_read(ctx, k.name, k.kind, 1, 64);
    EXPECT_EQ(v.status, guest::CFG_REFUSED);
    EXPECT_EQ(std::string(v.said), std::string("refused (variable ") + k.name + " " + k.reason + ")");
    EXPECT_TRUE(guest::config_read(ctx, "GOOD", guest::CFG_INTEGER, 2, 2).given());
  }
  // A second file loaded over the full data area: its first definition is cut before any value.
  load(big);
  make_text_file("ENGINE.CFG", "NEXT (" + std::string(200, 'z') + ")\n");
  testing::internal::CaptureStderr();
  call<u32>(LOAD_DEFAULT);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(count("NEXT"), 0);
  EXPECT_EQ(guest::config_read(ctx, "BIG", guest::CFG_TEXT, 1, 64).status, guest::CFG_REFUSED);
  load("OPEN (3 4 5)\n");
  const guest::CfgValues v = guest::config_read(ctx, "OPEN", guest::CFG_INTEGER, 1, 64);
  EXPECT_TRUE(v.given()) << v.said;
  EXPECT_EQ(v.count, 3u);
}

}  // namespace named_vars_test
