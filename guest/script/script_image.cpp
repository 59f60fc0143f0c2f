// The compiled script image: the load that checks its tag and version, the relocation pass that
// turns its stored offsets into guest addresses in place, the string table and its binary search,
// and the reset of the script system. Also the name hash and the limits that every part of the
// script system applies to the (untrusted) image.
#include <cstdarg>
#include <cstdio>

#include "guest/script/script_internal.h"
#include "runtime/host/diag.h"

namespace guest {

void script_diag(const char* format, ...) {
  static host::DiagLimit limit(200);
  if (!limit.take()) return;
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  host::diag("[script] %s\n", line);
}

ScriptLimits script_limits() {
  ScriptLimits l;
  const u32 image = mem_load32(SCRIPT_IMAGE), header = mem_load32(SCRIPT_HEADER);
  const u32 stk = mem_load32(SCRIPT_STK);
  if (image == 0 || header == 0 || stk == 0 || !script_in_ram(header, SHDR_BYTES)) return l;
  const u64 lo = u64(header) + mem_load32(header + SHDR_STACK);
  const u64 hi = u64(stk) + 4 + mem_load32(header + SHDR_STK_SIZE);
  if (lo < u64(stk) + 4 || lo > hi || hi > RAM_SIZE || image >= RAM_SIZE) return l;
  l.ok = true;
  l.code_lo = image;
  l.stack_lo = u32(lo);
  l.stack_hi = u32(hi);
  return l;
}

namespace image_detail {

constexpr u32 tag(char a, char b, char c) {
  return u32(u8(a)) | u32(u8(b)) << 8 | u32(u8(c)) << 16;
}
constexpr u32 TAG_SCT = tag('S', 'C', 'T'), TAG_NTV = tag('N', 'T', 'V');
constexpr u32 TAG_VTL = tag('V', 'T', 'L'), TAG_STR = tag('S', 'T', 'R');
constexpr u32 TAG_STK = tag('S', 'T', 'K');
constexpr u32 STR_COUNT = 4, STR_ENTRIES = 8, STR_ENTRY_BYTES = 8;
constexpr u32 RELOCATE_HEAD = 0x248120, CLASS_HEAD = 0x24a110, STRINGS_HEAD = 0x24a020;

// One relocation pass. A sound image rewrites each of its words at most once, so a pass that
// rewrites more words than lie between the image and the end of RAM has tables shared between
// records and would run for ever: it is refused.
struct Relocation {
  u32 image;
  u64 budget;
};

inline Relocation relocation(u32 image) {
  return {image, image < RAM_SIZE ? (RAM_SIZE - image) / 4 : 0};
}

inline bool has_tag(u32 section, u32 want) {
  return script_in_ram(section, 4) && mem_load32(section) == want;
}

// A section with a count after its tag lies in guest RAM up to the count at least.
bool counted_section_fits(u32 image, u32 section, const char* what) {
  if (script_in_ram(section, 8)) return true;
  script_diag("image at 0x%08x: the %s section at 0x%08x runs past the end of guest RAM", image,
              what, section);
  return false;
}

// image + offset for the word at `word`, when `bytes` from there lie in guest RAM.
inline bool target(const Relocation& r, u32 word, u64 bytes, u32& out) {
  const u64 p = u64(r.image) + mem_load32(word);
  if (p >= RAM_SIZE || bytes > RAM_SIZE - p) return false;
  out = u32(p);
  return true;
}

// Rewrites the offset at `word` into a pointer to a record of `bytes` bytes.
bool rewrite(Relocation& r, u32 word, u64 bytes, const char* what) {
  u32 p;
  if (!script_in_ram(word, 4)) {
    script_diag("image at 0x%08x: the %s offset at 0x%08x lies outside guest RAM", r.image, what,
                word);
    return false;
  }
  if (r.budget == 0) {
    script_diag("image at 0x%08x: more relocations than the image has words (shared tables)",
                r.image);
    return false;
  }
  --r.budget;
  if (!target(r, word, bytes, p)) {
    script_diag("image at 0x%08x: %s offset 0x%08x at 0x%08x leads outside guest RAM", r.image,
                what, mem_load32(word), word);
    return false;
  }
  mem_store32(word, p);
  return true;
}

bool class_relocate(GuestContext& c, Relocation& r, u32 cls) {
  if (!script_in_ram(cls, SCLASS_BYTES)) return false;
  const u32 table = r.image + mem_load32(cls + SCLASS_STATE_OFS);
  mem_store32(cls + SCLASS_STATE_TABLE, table);
  for (u32 s = 0; s < mem_load32(cls + SCLASS_STATES); ++s) {
    const u32 word = table + 4 * s;
    if (!rewrite(r, word, SLIST_FUNCS, "state")) return false;
    const u32 list = mem_load32(word);
    for (u32 j = 0; j < mem_load32(list + SLIST_COUNT); ++j) {
      if (!rewrite(r, list + SLIST_FUNCS + 4 * j, SFUNC_CODE + 1, "function")) return false;
      guest_back_edge(c, CLASS_HEAD);
    }
    guest_back_edge(c, CLASS_HEAD);
  }
  u32 methods;
  if (!target(r, cls + SCLASS_METHOD_OFS, 8, methods) ||
      !script_in_ram(methods + 8, u64(mem_load32(methods + 4)) * SIMPORT_BYTES)) {
    script_diag("image at 0x%08x: the method table of the class at 0x%08x lies outside guest RAM",
                r.image, cls);
    return false;
  }
  mem_store32(cls + SCLASS_METHODS, methods);
  return true;
}

bool strings_relocate(GuestContext& c, Relocation& r, u32 str) {
  if (!script_in_ram(str, STR_ENTRIES)) return false;
  for (u32 i = 0; i < mem_load32(str + STR_COUNT); ++i) {
    if (!rewrite(r, str + STR_ENTRIES + STR_ENTRY_BYTES * i + 4, 1, "string")) return false;
    guest_back_edge(c, STRINGS_HEAD);
  }
  return true;
}

// Stores the section address image + header word, as the load does before testing its tag.
inline u32 section(u32 image, u32 field, u32 global) {
  const u32 s = image + mem_load32(image + field);
  mem_store32(global, s);
  return s;
}

bool relocate(GuestContext& c, u32 image) {
  mem_store32(SCRIPT_HEADER, image);
  if (!script_in_ram(image, SHDR_BYTES)) return false;
  Relocation r = relocation(image);

  const u32 ntv = section(image, SHDR_NTV, SCRIPT_NTV);
  if (!has_tag(ntv, TAG_NTV) || !counted_section_fits(image, ntv, "NTV")) return false;
  if (!script_in_ram(ntv + 8, u64(mem_load32(ntv + 4)) * SIMPORT_BYTES)) {
    script_diag("image at 0x%08x: the native import table runs past the end of guest RAM", image);
    return false;
  }
  const u32 code = section(image, SHDR_CODE, SCRIPT_CODE_BASE);
  if (!script_in_ram(code, 1) || code < image) {
    script_diag("image at 0x%08x: the code base 0x%08x lies outside the image", image, code);
    return false;
  }

  const u32 vtl = section(image, SHDR_VTL, SCRIPT_VTL);
  if (!has_tag(vtl, TAG_VTL) || !counted_section_fits(image, vtl, "VTL")) return false;
  for (u32 i = 0; i < mem_load32(vtl + 4); ++i) {
    const u32 word = vtl + 8 + 4 * i;
    if (!rewrite(r, word, SCLASS_BYTES, "class") || !class_relocate(c, r, mem_load32(word)))
      return false;
    guest_back_edge(c, RELOCATE_HEAD);
  }

  const u32 str = section(image, SHDR_STR, SCRIPT_STR);
  if (!script_strings_valid(c, str) || !counted_section_fits(image, str, "STR")) return false;
  if (!strings_relocate(c, r, str)) return false;

  const u32 statics = section(image, SHDR_STATICS, SCRIPT_STATICS);
  if (!script_in_ram(statics, 4)) {
    script_diag("image at 0x%08x: the static-instance table lies outside guest RAM", image);
    return false;
  }
  for (u32 i = 0; i < mem_load32(statics); ++i) {
    const u32 word = statics + 4 + 4 * i;
    if (!rewrite(r, word, SINST_BYTES, "instance")) return false;
    const u32 p = mem_load32(word);
    if (!rewrite(r, p + SINST_CLASS, SCLASS_BYTES, "instance class")) return false;
    if (mem_load32(p + SINST_SUSPEND_BUF) != 0) {
      if (!rewrite(r, p + SINST_SUSPEND_BUF, 12, "suspend buffer")) return false;
      mem_store32(p + SINST_SUSPEND_END, mem_load32(p + SINST_SUSPEND_BUF));
    }
    guest_back_edge(c, RELOCATE_HEAD);
  }

  const u32 stk = section(image, SHDR_STK, SCRIPT_STK);
  if (!has_tag(stk, TAG_STK)) return false;
  const u64 memory_end = u64(stk) + 4 + mem_load32(image + SHDR_STK_SIZE);
  const u64 stack = u64(image) + mem_load32(image + SHDR_STACK);
  if (memory_end > RAM_SIZE || stack < u64(stk) + 4 || stack > memory_end) {
    script_diag("image at 0x%08x: the value stack at 0x%08llx lies outside script memory "
                "(0x%08x..0x%08llx)", image, (unsigned long long)stack, stk + 4,
                (unsigned long long)memory_end);
    return false;
  }
  mem_store32(VM_BASE, stk + 4);
  mem_store32(VM_SELF, 0);
  mem_store32(VM_FRAME, u32(stack));
  mem_store32(VM_TOP, u32(stack));
  return true;
}

}  // namespace image_detail

using namespace image_detail;

u32 script_load_image(GuestContext& c, u32 image) {
  mem_store32(SCRIPT_IMAGE, image);
  if (image == 0) return 0;
  if (!script_in_ram(image, SHDR_BYTES)) {
    script_diag("image at 0x%08x lies outside guest RAM", image);
    return 0;
  }
  static const u8 want[4] = {'S', 'C', 'T', 0};
  for (u32 i = 0; i < 4; ++i)
    if (mem_load8(image + i) != want[i]) return 0;
  const u32 version = mem_load32(image + SHDR_VERSION);
  if (version != SCRIPT_VERSION) {
    log_printf(c, FMT_SCRIPT_VERSION, version, SCRIPT_VERSION);
    return 0;
  }
  if (!script_relocate_image(c)) return 0;
  if (mem_load8(image + SHDR_FLAGS) & 1) {
    log_printf(c, FMT_SCRIPT_LOADED_A, image, mem_load32(image + SHDR_STK_SIZE));
    log_printf(c, FMT_SCRIPT_LOADED_B, mem_load32(mem_load32(SCRIPT_VTL) + 4),
               mem_load32(mem_load32(SCRIPT_STATICS)));
  }
  return 1;
}
GUEST_FUNCTION(script_load_image, 0x2470e0)

u32 script_relocate_image(GuestContext& c) {
  const u32 image = mem_load32(SCRIPT_IMAGE);
  if (image == 0) return 1;
  return relocate(c, image) ? 1 : 0;
}
GUEST_FUNCTION(script_relocate_image, 0x248120)

void script_class_relocate(GuestContext& c, u32 cls, u32 image) {
  Relocation r = relocation(image);
  class_relocate(c, r, cls);
}
GUEST_FUNCTION(script_class_relocate, 0x24a110)

u32 script_strings_valid(GuestContext&, u32 str) { return has_tag(str, TAG_STR) ? 1 : 0; }
GUEST_FUNCTION(script_strings_valid, 0x249fd0)

void script_strings_relocate(GuestContext& c, u32 str, u32 image) {
  Relocation r = relocation(image);
  strings_relocate(c, r, str);
}
GUEST_FUNCTION(script_strings_relocate, 0x24a020)

u32 script_string_find(GuestContext& c, u32 str, u32 id) {
  if (!script_in_ram(str, STR_ENTRIES)) return 0;
  const u32 n = mem_load32(str + STR_COUNT);
  if (n == 0) return 0;
  if (!script_in_ram(str + STR_ENTRIES, u64(n) * STR_ENTRY_BYTES)) {
    script_diag("string table at 0x%08x: %u entries run past the end of guest RAM", str, n);
    return 0;
  }
  return script_string_search(c, str, id, 0, n - 1);
}
GUEST_FUNCTION(script_string_find, 0x24a060)

// The recursive step of the game, as a loop: each step keeps one half of [low, high].
u32 script_string_search(GuestContext&, u32 str, u32 id, u32 low, u32 high) {
  auto entry = [str](u32 i) { return str + STR_ENTRIES + STR_ENTRY_BYTES * i; };
  for (;;) {
    if (high < low) return 0;
    const u32 at = entry(low == high ? low : (low + high) >> 1);
    if (!script_in_ram(at, STR_ENTRY_BYTES)) return 0;
    if (low == high) return mem_load32(at) == id ? mem_load32(at + 4) : 0;
    const u32 mid = (low + high) >> 1;
    const u32 key = mem_load32(at);
    if (key == id) return mem_load32(at + 4);
    if (key < id)
      low = mid + 1;
    else
      high = mid;
  }
}
GUEST_FUNCTION(script_string_search, 0x24a070)

void script_vm_reset(GuestContext&) {
  for (u32 word : {SCRIPT_IMAGE, SCRIPT_CODE_BASE, SCRIPT_HEADER, SCRIPT_NTV, SCRIPT_VTL,
                   SCRIPT_STR, SCRIPT_STATICS, SCRIPT_STK, SCRIPT_PREPARED, SCRIPT_RUNNING_NATIVE,
                   SCRIPT_MARK})
    mem_store32(word, 0);
  script_nesting_reset();
}
GUEST_FUNCTION(script_vm_reset, 0x2471d0)

void script_vm_unload(GuestContext& c) { script_vm_reset(c); }
GUEST_FUNCTION(script_vm_unload, 0x2471c0)

}  // namespace guest
