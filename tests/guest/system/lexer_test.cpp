/*
 * Drives the guest's lexer over text held on the host and reads tokens, positions and errors
 * straight from the object's guest memory. The fixture constructs the object, then points it at an
 * operations table whose read, unget and status entries are host callbacks. start() supplies a
 * text and resets the object; next() runs one scan and copies out its outcome. A word or number
 * ends when the scan reads one character too many and gives it back, and the line count is not
 * wound back, which explains several expected positions.
 */
#include <string>
#include <vector>

#include "tests/guest/system/system_test_data.h"

namespace lexer_test {

constexpr u32 CONSTRUCT = 0x1bb220, RESET = 0x1bb240, NEXT = 0x1bb290, SET_ERROR = 0x1bb860;
constexpr u32 MATCH_KEYWORD = 0x1bb9c0, DESTROY = 0x1b9250;
constexpr u32 LEXER = 0x220000, OPS = 0x210000, KEYWORDS = 0x211000, NAMES = 0x212000;
// Guest addresses that stand for the host callbacks; on_call ties them to the lambdas in SetUp.
constexpr u32 READ_CHAR = 0x310000, UNGET_CHAR = 0x310010, INPUT_STATUS = 0x310020;
constexpr u32 BASE_OPS = 0x394d30;

// A keyword's kind comes from its table entry instead, so the 7 in the keyword test is not RPAREN
// although the numbers are equal.
constexpr s32 INT = 2, FLOAT = 3, WORD = 4, END = 5, LPAREN = 6, RPAREN = 7, LBRACE = 8, RBRACE = 9;
constexpr s32 COMMA = 10, SLASH = 11, MINUS = 12, NEWLINE = 13;

// The result is 1 for a delivered token and 0 for an error. After an error the kind can still be
// that of the token before.
struct Token {
  u32 result;
  s32 kind;
  std::string text;
};

// Offsets in the object that the tests use: 4 kind, 8 newline-token flag, 9 held-back flag, 12 int
// value, 16 float value, 20 text (256 bytes), 276 line, 280 column, 284 error code, 288 message
// (256 bytes), 544 keyword count, 548 keyword table.
class Lexer : public system_test::SystemTest {
 protected:
  // The derived class: characters from a host string, given back onto a stack, status 2 once a
  // read found nothing left (or 1, a read failure, when `broken`).
  std::string input;
  size_t pos = 0;
  std::vector<u8> given_back;
  s32 status = 0;
  bool broken = false;

  void SetUp() override {
    SystemTest::SetUp();
    on_call(READ_CHAR, [this](GuestContext& c) {
      u8 ch;
      // Characters given back come before fresh input, last one first, and are delivered even when
      // broken is set.
      if (!given_back.empty()) {
        ch = given_back.back();
        given_back.pop_back();
      } else if (pos < input.size() && !broken) {
        ch = u8(input[pos++]);
      } else {
        status = broken ? 1 : 2;
        reg_set_u32(c, R_V0, 0);
        return;
      }
      // A successful read clears the status, so it describes the latest read alone.
      status = 0;
      mem_store8(reg_u32(c, R_A1), ch);
      reg_set_u32(c, R_V0, 1);
    });
    on_call(UNGET_CHAR, [this](GuestContext& c) {
      // After the end of input there is no character to give back. Without this test a stale one
      // would go onto the stack and be read as new input.
      if (status != 2) given_back.push_back(u8(reg_u32(c, R_A1)));
      reg_set_u32(c, R_V0, 1);
    });
    on_call(INPUT_STATUS, [this](GuestContext& c) { reg_set_u32(c, R_V0, u32(status)); });
    put_vtable(OPS, {0, 0, 0, 0, READ_CHAR, UNGET_CHAR, INPUT_STATUS});
    EXPECT_EQ(call<u32>(CONSTRUCT, LEXER), LEXER);
    // This has to follow CONSTRUCT, which stores the base table's address in the same word.
    put_u32(LEXER, OPS);
  }
  // broken is left as it is, and RESET keeps the keyword table, so a test can set the table before
  // calling this.
  void start(const std::string& text) {
    input = text;
    pos = 0;
    given_back.clear();
    status = 0;
    call<u32>(RESET, LEXER);
  }
  Token next() {
    const u32 r = call<u32>(NEXT, LEXER);
    return {r, s32(get_u32(LEXER + 4)), get_string(LEXER + 20, 256)};
  }
  // END is included as the last kind. A failed scan ends the list without it, and the limit stops
  // a lexer that never gets there.
  std::vector<s32> kinds_until_end(size_t limit = 40) {
    std::vector<s32> kinds;
    for (Token t = next(); t.result == 1 && kinds.size() < limit; t = next()) {
      kinds.push_back(t.kind);
      if (t.kind == END) break;
    }
    return kinds;
  }
  s32 int_value() { return s32(get_u32(LEXER + 12)); }
  f32 float_value() { return get_f32(LEXER + 16); }
  s32 line() { return s32(get_u32(LEXER + 276)); }
  s32 column() { return s32(get_u32(LEXER + 280)); }
  s32 error() { return s32(get_u32(LEXER + 284)); }
  std::string message() { return get_string(LEXER + 288, 256); }
};

TEST_F(Lexer, TokensOfEveryKind) {
  start("name 12 -3.5 \"two words\" { } ( ) ,");
  Token t = next();
  EXPECT_EQ(t.kind, WORD);
  EXPECT_EQ(t.text, "name");
  t = next();
  EXPECT_EQ(t.kind, INT);
  EXPECT_EQ(int_value(), 12);
  EXPECT_EQ(t.text, "12");
  t = next();
  EXPECT_EQ(t.kind, FLOAT);
  EXPECT_EQ(float_value(), -3.5f);
  EXPECT_EQ(t.text, "-3.5");
  t = next();
  EXPECT_EQ(t.kind, WORD);
  EXPECT_EQ(t.text, "two words");
  EXPECT_EQ(kinds_until_end(), (std::vector<s32>{LBRACE, RBRACE, LPAREN, RPAREN, COMMA, END}));
  EXPECT_EQ(get_string(LEXER + 20), "two words");  // punctuation leaves the text alone
  EXPECT_EQ(next().kind, END);  // and stays at the end
}

TEST_F(Lexer, NumbersSignsAndPoints) {
  struct Case {
    std::string input;
    std::vector<Token> tokens;  // result 1 each
    std::vector<f32> floats;    // the float value after each FLOAT token, in order
  };
  // A lone minus is a token of its own, while a lone plus counts as an integer of value 0. In
  // 1.2.3 the second point ends the first number and starts the next, .3.
  const Case cases[] = {
      {"- ", {{1, MINUS, "-"}}, {}},
      {"+", {{1, INT, "+"}}, {}},
      {"1.", {{1, FLOAT, "1."}}, {1.0f}},
      {".", {{1, FLOAT, "."}}, {0.0f}},
      {"1.2.3", {{1, FLOAT, "1.2"}, {1, FLOAT, ".3"}}, {1.2f, 0.3f}},
      {"12ab", {{1, INT, "12"}, {1, WORD, "ab"}}, {}},
      {"1e5", {{1, INT, "1"}, {1, WORD, "e5"}}, {}},
      {"-7", {{1, INT, "-7"}}, {}},
      {"99999999999", {{1, INT, "99999999999"}}, {}},
  };
  for (const Case& k : cases) {
    start(k.input);
    size_t f = 0;
    for (const Token& want : k.tokens) {
      const Token t = next();
      EXPECT_EQ(t.result, 1u) << k.input;
      EXPECT_EQ(t.kind, want.kind) << k.input;
      EXPECT_EQ(t.text, want.text) << k.input;
      if (t.kind == FLOAT && f < k.floats.size()) {
        EXPECT_EQ(float_value(), k.floats[f++]) << k.input;
      }
    }
    EXPECT_EQ(next().kind, END) << k.input;
  }
  start("+ -7 99999999999");
  next();
  EXPECT_EQ(int_value(), 0);
  next();
  EXPECT_EQ(int_value(), -7);
  next();
  // 99999999999 less 23 times 2^32 leaves 1215752191.
  EXPECT_EQ(int_value(), s32(u32(99999999999ull)));  // the C library's long, cut to int
}

TEST_F(Lexer, WordsCommentsAndSlashes) {
  start("a_b.c\\d9 _x \\y // a comment ( \n z a/b");
  // The comment hides its open parenthesis and stops at the newline, so z is the next word.
  const char* words[] = {"a_b.c\\d9", "_x", "\\y", "z"};
  for (const char* w : words) {
    const Token t = next();
    EXPECT_EQ(t.kind, WORD);
    EXPECT_EQ(t.text, w);
  }
  EXPECT_EQ(next().text, "a");
  EXPECT_EQ(next().kind, SLASH);
  EXPECT_EQ(next().text, "b");
  EXPECT_EQ(next().kind, END);

  for (const char* dropped : {"/", "\"", "x //"}) {  // a slash or an empty string at the end
    start(dropped);
    std::vector<s32> kinds = kinds_until_end();
    EXPECT_EQ(kinds.back(), END) << dropped;
  }
}

TEST_F(Lexer, UnexpectedCharacterFailsWithItsPlace) {
  start("x = 1");
  EXPECT_EQ(next().kind, WORD);
  const Token t = next();
  EXPECT_EQ(t.result, 0u);
  EXPECT_EQ(t.kind, WORD);  // the previous kind stays
  EXPECT_EQ(error(), 2);
  // x (2), the space (3) given back and read again (4), the equals sign (5)
  EXPECT_EQ(message(), "char line 1 col 5");

  for (const char* bad : {";", "[", "*", "="}) {
    start(bad);
    EXPECT_EQ(next().result, 0u) << bad;
    EXPECT_EQ(error(), 2) << bad;
  }
  // The explicit length keeps the NUL; built from the plain literal, the string would end after
  // the a.
  start(std::string("a\0", 2));  // a NUL byte in the input starts no token
  EXPECT_EQ(next().text, "a");
  EXPECT_EQ(next().result, 0u);
}

TEST_F(Lexer, StringErrors) {
  start("\"broken\nstring\"");
  EXPECT_EQ(next().result, 0u);
  EXPECT_EQ(error(), 3);
  EXPECT_EQ(message(), "string line 2 col 1");

  start("\"never closed");  // the end of input inside a string ends the scan with an error
  EXPECT_EQ(next().result, 0u);
  EXPECT_EQ(error(), 3);
}

TEST_F(Lexer, ReadFailureIsAnError) {
  start("ab");
  broken = true;
  EXPECT_EQ(next().result, 0u);
  EXPECT_EQ(error(), 1);
  // The very first read fails, so the position has not moved.
  EXPECT_EQ(message(), "read line 1 col 1");
}

TEST_F(Lexer, KeywordsMatchWithoutCase) {
  put_string(NAMES, "Other");
  put_string(NAMES + 16, "KeyWord");
  // An entry is two words, the kind and the address of the name. The third repeats the second's
  // name with kind 8, which must never come out.
  put_words(KEYWORDS, {21, NAMES, 7, NAMES + 16, 8, NAMES + 16});  // first match wins
  put_u32(LEXER + 544, 3);
  put_u32(LEXER + 548, KEYWORDS);
  // A quoted word is matched too, but key, a mere prefix of the name, is not.
  start("keyword \"KEYWORD\" key");
  Token t = next();
  EXPECT_EQ(t.kind, 7);
  EXPECT_EQ(t.text, "keyword");
  t = next();
  EXPECT_EQ(t.kind, 7);
  EXPECT_EQ(t.text, "KEYWORD");
  EXPECT_EQ(next().kind, WORD);

  put_u32(LEXER + 544, 0);  // no entries: every word is a word
  put_string(0x230000, "other");
  call<u32>(MATCH_KEYWORD, LEXER, 0x230000);
  EXPECT_EQ(s32(get_u32(LEXER + 4)), WORD);
  put_u32(LEXER + 544, 3);
  call<u32>(MATCH_KEYWORD, LEXER, 0x230000);
  EXPECT_EQ(s32(get_u32(LEXER + 4)), 21);
  // A null table must give a plain word even though the count still says 3.
  put_u32(LEXER + 548, 0);
  call<u32>(MATCH_KEYWORD, LEXER, 0x230000);
  EXPECT_EQ(s32(get_u32(LEXER + 4)), WORD);
}

TEST_F(Lexer, LinesColumnsAndNewlineTokens) {
  start("ab cd");
  EXPECT_EQ(line(), 1);
  EXPECT_EQ(column(), 1);
  next();
  EXPECT_EQ(column(), 4);  // three characters read, the space among them

  start("a\nb");
  EXPECT_EQ(next().text, "a");
  EXPECT_EQ(line(), 2);
  EXPECT_EQ(next().text, "b");
  EXPECT_EQ(line(), 3);  // the newline given back is read and counted again

  start("a\n12\nb");
  // Set after start(), because RESET clears this flag.
  put_u8(LEXER + 8, 1);
  EXPECT_EQ(next().kind, NEWLINE);  // the word in progress is dropped
  EXPECT_EQ(line(), 2);
  EXPECT_EQ(next().kind, NEWLINE);  // and so is the number
  EXPECT_EQ(next().text, "b");
  EXPECT_EQ(line(), 3);
}

TEST_F(Lexer, HeldBackTokenIsDeliveredAgain) {
  start("one two");
  next();
  // The flag makes one scan return the current token without reading on; that scan clears it, so
  // two follows.
  put_u8(LEXER + 9, 1);
  const Token t = next();
  EXPECT_EQ(t.result, 1u);
  EXPECT_EQ(t.text, "one");
  EXPECT_EQ(get_u8(LEXER + 9), 0);
  EXPECT_EQ(next().text, "two");
}

TEST_F(Lexer, LongTokenIsCutToItsField) {
  start(std::string(300, 'w') + " next");
  put_u32(LEXER + 544, 0x5a5a5a5a);  // the fields after the text are untouched
  // The null table keeps the scan from walking the huge planted count.
  put_u32(LEXER + 548, 0);
  const Token t = next();
  EXPECT_EQ(t.text, std::string(255, 'w'));
  EXPECT_EQ(get_u32(LEXER + 544), 0x5a5a5a5au);
  // The 45 characters that did not fit are consumed with the token and do not come back as a
  // second word.
  EXPECT_EQ(next().text, "next");
}

TEST_F(Lexer, ErrorMessagesStayInTheirField) {
  start("");
  put_u32(LEXER + 544, 0x5a5a5a5a);
  call<u32>(SET_ERROR, LEXER, 9u);  // beyond the table: the default text
  EXPECT_EQ(message(), "other line 1 col 1");
  call<u32>(SET_ERROR, LEXER, 0u);
  EXPECT_EQ(message(), "none");  // no place for code 0
  // The text overwrites its neighbours in the message table, so this case has to come last. The
  // message takes 255 characters and a NUL, which fills its field right up to offset 544.
  put_string(0x3737d8, std::string(400, 'L'));  // a long default text (over the other texts)
  call<u32>(SET_ERROR, LEXER, 9u);
  EXPECT_EQ(message(), std::string(255, 'L'));
  EXPECT_EQ(get_u32(LEXER + 544), 0x5a5a5a5au);
  EXPECT_EQ(s32(get_u32(LEXER + 284)), 9);
}

TEST_F(Lexer, ResetConstructAndDestroy) {
  // Non-default values go in first, so that fields the reset clears can be told from those it
  // keeps.
  put_u32(LEXER + 4, 9);
  put_u32(LEXER + 12, 5);
  put_f32(LEXER + 16, 2.0f);
  put_string(LEXER + 20, "old");
  put_u8(LEXER + 8, 1);
  put_u8(LEXER + 9, 1);
  put_u32(LEXER + 548, KEYWORDS);
  call<u32>(RESET, LEXER);
  EXPECT_EQ(get_u32(LEXER + 12), 0u);
  EXPECT_EQ(get_f32(LEXER + 16), 0.0f);
  EXPECT_EQ(get_u8(LEXER + 20), 0);
  EXPECT_EQ(get_u8(LEXER + 8), 0);
  EXPECT_EQ(get_u8(LEXER + 9), 0);
  EXPECT_EQ(s32(get_u32(LEXER + 284)), 0);
  EXPECT_EQ(message(), "none");
  EXPECT_EQ(get_u32(LEXER + 4), 9u);  // kind and keyword table kept
  EXPECT_EQ(get_u32(LEXER + 548), KEYWORDS);

  put_u32(LEXER + 544, 4);
  EXPECT_EQ(call<u32>(CONSTRUCT, LEXER), LEXER);
  EXPECT_EQ(get_u32(LEXER), BASE_OPS);
  EXPECT_EQ(get_u32(LEXER + 544), 0u);
  EXPECT_EQ(get_u32(LEXER + 548), 0u);

  for (u32 flags : {0u, 1u, 0x10000u, 0xffffu}) {
    // Put back on each pass, so that finding BASE_OPS afterwards shows this call stored it.
    put_u32(LEXER, OPS);
    EXPECT_EQ(call<u32>(DESTROY, LEXER, flags), LEXER);
    EXPECT_EQ(get_u32(LEXER), BASE_OPS);
  }
  EXPECT_EQ(call<u32>(DESTROY, 0u, 1u), 0u);
}

TEST_F(Lexer, StatesDispatchByTheCaseAddressesOfTheirTable) {
  bool reached = false;
  on_call(0x1bb3f0, [&](GuestContext& c) {
    reached = true;
    reg_set_u32(c, R_V0, 1);
  });
  put_u32(0x373780, 0x1bb3f0);  // state 0 sent elsewhere
  start("x");
  EXPECT_EQ(next().result, 1u);
  EXPECT_TRUE(reached);

  put_u32(0x373780, 0x1bb570);  // state 0 runs the word case
  // By the normal table this would give the integer 9 and then the word x, as 12ab does above.
  start("9x ");
  const Token t = next();
  EXPECT_EQ(t.kind, WORD);
  EXPECT_EQ(t.text, "9x");
}

}  // namespace lexer_test
