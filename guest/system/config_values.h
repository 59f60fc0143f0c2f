// The engine configuration's variables read by their declared type: game data that no document
// places is given by variables of the configuration file (the run-time's, beside the game's own
// switches), and each is read through config_read as the number, list or text it is declared to
// be. The game's table keeps no type with a value; the run-time keeps, beside the table's data
// area, the kind of every value the loader stores (owned::CONFIG_KINDS), so a value of another
// kind is refused whole rather than taken as the bytes it left. A definition the loader cut short
// (its values pass the end of the data area, or its list does not end) keeps, for the game, the
// values before the cut; the run-time marks it at its first value and refuses it whole.
#pragma once
#include "runtime/core/guest.h"
#include "runtime/core/memory.h"

namespace guest {

// The kind of a stored value, at the first of its bytes in the run-time's record (0 at the
// others and at alignment padding), with CFG_MARK_FIRST on the first value of its definition and,
// there, CFG_MARK_CUT_AREA or CFG_MARK_CUT_LIST when the loader cut the definition short.
enum CfgKind : u8 { CFG_NONE = 0, CFG_INTEGER = 1, CFG_FLOAT = 2, CFG_TEXT = 3 };
constexpr u8 CFG_KIND_MASK = 0x03, CFG_MARK_FIRST = 0x80;
constexpr u8 CFG_MARK_CUT_AREA = 0x40, CFG_MARK_CUT_LIST = 0x20;
// The most values one variable is read with.
constexpr u32 CFG_MAX_VALUES = 256;

enum CfgStatus : u8 { CFG_ABSENT, CFG_REFUSED, CFG_GIVEN };

// What the configuration gives for one variable.
struct CfgValues {
  const char* variable = nullptr;
  CfgStatus status = CFG_ABSENT;
  u32 count = 0;
  u32 at[CFG_MAX_VALUES] = {};  // each value's address, in the table's data area
  // For a variable not given or refused, what to say of it: "not configured (variable NAME)" or
  // "refused (variable NAME REASON)".
  char said[192] = {};

  bool given() const { return status == CFG_GIVEN; }
  s32 integer(u32 i) const { return s32(mem_load32(at[i])); }
  f32 real(u32 i) const { return mem_loadf(at[i]); }
  u32 text(u32 i) const { return at[i]; }
  // Refuses values that were given: the reason follows the variable's name ("is not ...").
  void refuse(const char* reason);
};

// The values of `variable` when the configuration gives between `min_count` and `max_count`
// (at most CFG_MAX_VALUES) values, every one of `kind`; a variable defined without values is
// not given. Any value of another kind, another count, or a definition cut short refuses the
// variable whole.
CfgValues config_read(GuestContext& c, const char* variable, CfgKind kind, u32 min_count, u32 max_count);
// One number with a decimal point, within [low, high]; one outside is refused with `outside`
// ("is below 0.0").
CfgValues config_read_real(GuestContext& c, const char* variable, f32 low, f32 high, const char* outside);
// Whether the text at `text` (a value of the table) is `word`, compared exactly.
bool config_text_is(u32 text, const char* word);

}  // namespace guest
