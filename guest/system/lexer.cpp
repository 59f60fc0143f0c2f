// The text lexer: the tokenizer base class of the engine's small text files. A derived class
// supplies characters through three operations of its table; the base turns them into numbers,
// words, quoted strings, punctuation and the end of input, skipping white space and // comments,
// counting lines and columns and building a readable message when the text cannot be tokenized.
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
#include "guest/system/system.h"

namespace guest {
namespace lexer_detail {

// TextLexer fields.
constexpr u32 LEX_OPS = 0;
constexpr u32 LEX_KIND = 4;
constexpr u32 LEX_NEWLINE_TOKENS = 8;  // u8
constexpr u32 LEX_HELD_BACK = 9;       // u8
constexpr u32 LEX_INT_VALUE = 12;
constexpr u32 LEX_FLOAT_VALUE = 16;
constexpr u32 LEX_TEXT = 20;
constexpr u32 LEX_LINE = 276;
constexpr u32 LEX_COLUMN = 280;
constexpr u32 LEX_ERROR = 284;
constexpr u32 LEX_MESSAGE = 288;
constexpr u32 LEX_KEYWORD_COUNT = 544;
constexpr u32 LEX_KEYWORDS = 548;
constexpr u32 LEX_FIELD_BYTES = 256;  // text and message fields, terminator included

// LexKeyword entries.
constexpr u32 LEX_KEYWORD_BYTES = 8, LEX_KEYWORD_KIND = 0, LEX_KEYWORD_NAME = 4;

// Operations of the derived class, by offset in its table.
constexpr u32 LEX_OP_READ_CHAR = 16, LEX_OP_UNGET_CHAR = 20, LEX_OP_INPUT_STATUS = 24;
constexpr s32 LEX_INPUT_END = 2;

constexpr u32 LEX_BASE_OPS = 0x394d30;

// Token kinds.
constexpr s32 LEX_INT = 2, LEX_FLOAT = 3, LEX_WORD = 4, LEX_END = 5, LEX_LPAREN = 6, LEX_RPAREN = 7;
constexpr s32 LEX_LBRACE = 8, LEX_RBRACE = 9, LEX_COMMA = 10, LEX_SLASH = 11, LEX_MINUS = 12;
constexpr s32 LEX_NEWLINE = 13;

// Error codes.
constexpr s32 LEX_ERR_NONE = 0, LEX_ERR_READ = 1, LEX_ERR_CHAR = 2, LEX_ERR_STRING = 3;

// Scanner states and the case addresses their jump table holds.
constexpr u32 LEX_STATE_TABLE = 0x373780;
constexpr u32 LEX_STATE_COUNT = 8;
constexpr u32 CASE_BETWEEN = 0x1bb3a8, CASE_SLASH = 0x1bb610, CASE_COMMENT = 0x1bb650;
constexpr u32 CASE_INTEGER = 0x1bb6e0, CASE_FRACTION = 0x1bb7a0, CASE_STRING = 0x1bb668;
constexpr u32 CASE_WORD = 0x1bb570, CASE_BAD_STATE = 0x1bb818;
constexpr s32 ST_BETWEEN = 0, ST_SLASH = 1, ST_COMMENT = 2, ST_INTEGER = 4, ST_FRACTION = 5;
constexpr s32 ST_STRING = 6, ST_WORD = 7;

// Error messages: a jump table over codes 0..5 selecting a text, a default text, then the
// line and column parts. All texts are the executable's data.
constexpr u32 LEX_ERROR_TABLE = 0x373810;
constexpr u32 LEX_ERROR_CODES = 6;
struct ErrorCase {
  u32 case_address;
  u32 text;
};
constexpr ErrorCase LEX_ERROR_CASES[] = {{0x1bb8a0, 0x3737a0}, {0x1bb8b8, 0x3737a8},
                                         {0x1bb8d0, 0x3737b0}, {0x1bb8e8, 0x3737b8},
                                         {0x1bb900, 0x3737c0}, {0x1bb918, 0x3737d0}};
constexpr u32 LEX_ERROR_DEFAULT_TEXT = 0x3737d8;
constexpr u32 LEX_LINE_TEXT = 0x3737e0, LEX_NUMBER_FORMAT = 0x3737f0, LEX_COLUMN_TEXT = 0x3737f8;
constexpr u32 LEX_NUMBER_BYTES = 32;

// lex_next_token's stack frame: the token buffer, then the byte read_char fills.
constexpr u32 LEX_TOKEN_CHARS = LEX_FIELD_BYTES - 1;
constexpr u32 LEX_FRAME_BYTES = LEX_FIELD_BYTES + 16;
constexpr u32 LEX_NEXT_TOKEN_ENTRY = 0x1bb290, LEX_MATCH_KEYWORD_ENTRY = 0x1bb9c0;

// Appends the guest text at `src` to the message field from position `used`, keeping the field
// terminated within its 256 bytes.
u32 lex_message_append(u32 lexer, u32 used, u32 src) {
  for (u32 i = 0; used < LEX_FIELD_BYTES - 1; ++i, ++used) {
    const u8 ch = mem_load8(src + i);
    if (ch == 0) break;
    mem_store8(lexer + LEX_MESSAGE + used, ch);
  }
  mem_store8(lexer + LEX_MESSAGE + used, 0);
  return used;
}

bool lex_word_char(GuestContext& c, s8 ch) {
  return isdigit(c, ch) || isalpha(c, ch) || ch == '_' || ch == '.' || ch == '\\';
}

}  // namespace lexer_detail

using namespace lexer_detail;

u32 lex_construct(GuestContext&, u32 lexer) {
  mem_store32(lexer + LEX_OPS, LEX_BASE_OPS);
  mem_store32(lexer + LEX_KEYWORD_COUNT, 0);
  mem_store32(lexer + LEX_KEYWORDS, 0);
  return lexer;
}
GUEST_FUNCTION(lex_construct, 0x1bb220)

void lex_reset(GuestContext& c, u32 lexer) {
  mem_store32(lexer + LEX_LINE, 1);
  mem_store32(lexer + LEX_COLUMN, 1);
  lex_set_error(c, lexer, LEX_ERR_NONE);
  mem_store8(lexer + LEX_TEXT, 0);
  mem_storef(lexer + LEX_FLOAT_VALUE, 0.0f);
  mem_store32(lexer + LEX_INT_VALUE, 0);
  mem_store8(lexer + LEX_NEWLINE_TOKENS, 0);
  mem_store8(lexer + LEX_HELD_BACK, 0);
}
GUEST_FUNCTION(lex_reset, 0x1bb240)

// A token longer than the 255 characters of the text field is cut there; the rest of it is read
// and dropped. End of input inside a quoted string that holds characters is a string error.
u32 lex_next_token(GuestContext& c, u32 lexer) {
  if (mem_load8(lexer + LEX_HELD_BACK) != 0) {
    mem_store8(lexer + LEX_HELD_BACK, 0);
    return 1;
  }
  GuestFrame frame(c, LEX_FRAME_BYTES);
  const u32 token = frame.at(0), byte_at = frame.at(LEX_FIELD_BYTES);
  u32 n = 0;
  s32 state = ST_BETWEEN;
  auto append = [&](u8 ch) {
    if (n < LEX_TOKEN_CHARS) mem_store8(token + n++, ch);
  };
  auto finish = [&]() { mem_store8(token + n, 0); };
  auto unget = [&](u8 ch) { cxx_vcall<s32>(c, lexer, LEX_OP_UNGET_CHAR, s32(s8(ch))); };
  auto set_kind = [&](s32 kind) { mem_store32(lexer + LEX_KIND, u32(kind)); };
  auto keep_text = [&]() { strcpy(c, lexer + LEX_TEXT, token); };
  auto fail = [&](s32 code) {
    lex_set_error(c, lexer, code);
    return 0u;
  };

  for (;;) {
    u8 ch;
    bool at_end = false;
    if (cxx_vcall<s32>(c, lexer, LEX_OP_READ_CHAR, byte_at) != 0) {
      ch = mem_load8(byte_at);
    } else if (cxx_vcall<s32>(c, lexer, LEX_OP_INPUT_STATUS) == LEX_INPUT_END) {
      if (n == 0) {
        set_kind(LEX_END);
        return 1;
      }
      ch = 0;  // ends the pending number or word
      at_end = true;
    } else {
      return fail(LEX_ERR_READ);
    }

    mem_store32(lexer + LEX_COLUMN, mem_load32(lexer + LEX_COLUMN) + 1);
    if (ch == '\n') {
      mem_store32(lexer + LEX_LINE, mem_load32(lexer + LEX_LINE) + 1);
      mem_store32(lexer + LEX_COLUMN, 1);
      if (mem_load8(lexer + LEX_NEWLINE_TOKENS) != 0) {
        set_kind(LEX_NEWLINE);
        return 1;
      }
    }

    const s8 sc = s8(ch);
    const u32 case_address = u32(state) < LEX_STATE_COUNT
                                 ? mem_load32(LEX_STATE_TABLE + 4 * u32(state))
                                 : CASE_BAD_STATE;
    switch (case_address) {
      case CASE_BETWEEN:
        if (isspace(c, sc)) break;
        switch (ch) {
          case '/': state = ST_SLASH; break;
          case '{': set_kind(LEX_LBRACE); return 1;
          case '}': set_kind(LEX_RBRACE); return 1;
          case '(': set_kind(LEX_LPAREN); return 1;
          case ')': set_kind(LEX_RPAREN); return 1;
          case ',': set_kind(LEX_COMMA); return 1;
          case '+':
          case '-': append(ch); state = ST_INTEGER; break;
          case '.': append(ch); state = ST_FRACTION; break;
          case '"': state = ST_STRING; break;
          default:
            if (isdigit(c, sc)) {
              append(ch);
              state = ST_INTEGER;
            } else if (isalpha(c, sc) || ch == '_' || ch == '\\') {
              append(ch);
              state = ST_WORD;
            } else {
              return fail(LEX_ERR_CHAR);
            }
        }
        break;
      case CASE_SLASH:
        if (ch == '/') {
          state = ST_COMMENT;
          break;
        }
        set_kind(LEX_SLASH);
        unget(ch);
        return 1;
      case CASE_COMMENT:
        if (ch == '\n') state = ST_BETWEEN;
        break;
      case CASE_INTEGER:
        if (isdigit(c, sc)) {
          append(ch);
        } else if (ch == '.') {
          append(ch);
          state = ST_FRACTION;
        } else {
          unget(ch);
          finish();
          if (n == 1 && mem_load8(token) == '-') {
            set_kind(LEX_MINUS);
          } else {
            set_kind(LEX_INT);
            mem_store32(lexer + LEX_INT_VALUE, u32(atoi(c, token)));
          }
          keep_text();
          return 1;
        }
        break;
      case CASE_FRACTION:
        if (isdigit(c, sc)) {
          append(ch);
        } else {
          unget(ch);
          set_kind(LEX_FLOAT);
          finish();
          mem_storef(lexer + LEX_FLOAT_VALUE, f32(atof(c, token)));
          keep_text();
          return 1;
        }
        break;
      case CASE_STRING:
        if (ch == '\n' || at_end) return fail(LEX_ERR_STRING);
        if (ch == '"') {
          finish();
          lex_match_keyword(c, lexer, token);
          keep_text();
          return 1;
        }
        append(ch);
        break;
      case CASE_WORD:
        if (lex_word_char(c, sc)) {
          append(ch);
        } else {
          unget(ch);
          finish();
          lex_match_keyword(c, lexer, token);
          keep_text();
          return 1;
        }
        break;
      case CASE_BAD_STATE:
        return fail(LEX_ERR_CHAR);
      default:
        ps2_call_tail(c, case_address);
        return reg_u32(c, R_V0);
    }
    guest_back_edge(c, LEX_NEXT_TOKEN_ENTRY);
  }
}
GUEST_FUNCTION(lex_next_token, 0x1bb290)

// The message is kept within its 256-byte field whatever the lengths of the texts.
void lex_set_error(GuestContext& c, u32 lexer, s32 code) {
  mem_store32(lexer + LEX_ERROR, u32(code));
  u32 text = LEX_ERROR_DEFAULT_TEXT;
  if (u32(code) < LEX_ERROR_CODES) {
    const u32 case_address = mem_load32(LEX_ERROR_TABLE + 4 * u32(code));
    bool known = false;
    for (const ErrorCase& k : LEX_ERROR_CASES)
      if (k.case_address == case_address) text = k.text, known = true;
    if (!known) {
      ps2_call_tail(c, case_address);
      return;
    }
  }
  u32 used = lex_message_append(lexer, 0, text);
  if (code == LEX_ERR_NONE) return;
  GuestFrame frame(c, LEX_NUMBER_BYTES);
  const u32 number = frame.at(0);
  used = lex_message_append(lexer, used, LEX_LINE_TEXT);
  snprintf_args(c, number, LEX_NUMBER_BYTES, LEX_NUMBER_FORMAT,
                {u64(s64(s32(mem_load32(lexer + LEX_LINE))))});
  used = lex_message_append(lexer, used, number);
  used = lex_message_append(lexer, used, LEX_COLUMN_TEXT);
  snprintf_args(c, number, LEX_NUMBER_BYTES, LEX_NUMBER_FORMAT,
                {u64(s64(s32(mem_load32(lexer + LEX_COLUMN))))});
  lex_message_append(lexer, used, number);
}
GUEST_FUNCTION(lex_set_error, 0x1bb860)

void lex_match_keyword(GuestContext& c, u32 lexer, u32 text) {
  const u32 table = mem_load32(lexer + LEX_KEYWORDS);
  const s32 count = s32(mem_load32(lexer + LEX_KEYWORD_COUNT));
  if (table != 0) {
    for (s32 i = 0; i < count; ++i) {
      const u32 entry = table + u32(i) * LEX_KEYWORD_BYTES;
      const u32 name = mem_load32(entry + LEX_KEYWORD_NAME);
      if (strcasecmp(c, name, text) == 0) {
        mem_store32(lexer + LEX_KIND, mem_load32(entry + LEX_KEYWORD_KIND));
        return;
      }
      guest_back_edge(c, LEX_MATCH_KEYWORD_ENTRY);
    }
  }
  mem_store32(lexer + LEX_KIND, u32(LEX_WORD));
}
GUEST_FUNCTION(lex_match_keyword, 0x1bb9c0)

u32 lex_destroy(GuestContext& c, u32 lexer, u32 flags) {
  if (lexer == 0) return lexer;
  mem_store32(lexer + LEX_OPS, LEX_BASE_OPS);
  if (s16(flags) > 0) operator_delete(c, lexer);
  return lexer;
}
GUEST_FUNCTION(lex_destroy, 0x1b9250)

}  // namespace guest
