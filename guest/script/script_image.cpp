// The compiled script image: the load that checks its tag and version, the relocation pass that
// turns its stored offsets into guest addresses in place (after a check that everything it
// reaches lies in the bytes the image came with), the string table and its binary search, and
// the reset of the script system. Also the name hash and the limits that every part of the
// script system applies to the (untrusted) image.
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "guest/script/script_internal.h"
#include "runtime/core/owned_memory.h"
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
  // Script memory in the run-time's part of RAM (or the page at address 0) is no script's.
  if (lo < u64(stk) + 4 || lo > hi || hi > RAM_SIZE || image < NULL_PAGE_END ||
      image >= RAM_SIZE || u64(stk) + 4 < owned::END)
    return l;
  l.ok = true;
  l.code_lo = image;
  l.mem_lo = stk + 4;
  l.stack_lo = u32(lo);
  l.stack_hi = u32(hi);
  return l;
}

bool script_no_variable(u32 variable, const char* native) {
  if (variable == 0) {
    script_diag("%s: the script passed no variable", native);
    return true;
  }
  if (script_memory_holds(variable, 4)) return false;
  script_diag("%s: the variable at 0x%08x is outside the script's memory: nothing is released",
              native, variable);
  return true;
}

bool script_instance_held(u32 instance, const char* what) {
  if (script_memory_holds(instance, SINST_BYTES)) return true;
  if (instance != 0)
    script_diag("%s: the instance at 0x%08x lies outside script memory", what, instance);
  return false;
}

bool script_instance_listed(GuestContext& c, u32 instance, const char* what) {
  if (instance == 0) return false;
  // The load held the table and every record it lists to the image and its script memory.
  const u32 table = mem_load32(SCRIPT_STATICS);
  if (mem_load32(SCRIPT_IMAGE) != 0 && script_in_ram(table, 4)) {
    const u32 n = mem_load32(table);
    for (u32 i = 0; i < n && script_in_ram(table + 4 + 4 * i, 4); ++i) {
      if (mem_load32(table + 4 + 4 * i) == instance)
        return script_memory_holds(instance, SINST_BYTES);
      guest_back_edge(c, 0);
    }
  }
  script_diag("%s: 0x%08x is no instance of the image: it names nothing", what, instance);
  return false;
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

// The load's pass over an image, run twice: first to check, then to relocate. The first run
// writes nothing of the image: it holds every section, table and record it reaches to the bytes
// the image came with (its resource's, else those to the end of its memory region), and marks
// each word it will write and each word it reads as a count, offset or tag, refusing an image
// where one word is written twice or written and read (tables shared between records, which
// the game's in-place pass would rewrite again or read half-relocated). So the second run
// reads what the first read and writes only what the first checked.
class Relocation {
 public:
  Relocation(u32 image, bool write)
      : image_(image), end_(u64(image) + res_bytes_left(image)), write_(write) {
    if (!write_) marks_.assign(2 * size_t((end_ - image_ + 3) / 4), false);
  }
  u32 image() const { return image_; }
  // [address, address + bytes) lies in the image's bytes.
  bool inside(u64 address, u64 bytes) const {
    return address >= image_ && address <= end_ && bytes <= end_ - address;
  }
  // Where the image's bytes end, for the lines that tell of a section past it.
  const char* end_name() const { return end_ == RAM_SIZE ? "guest RAM" : "its bytes"; }
  // A count, offset or tag word of the image.
  bool read(u32 word, u32& value) {
    if (!inside(word, 4)) return false;
    if (!write_) {
      if (marked(word, WRITE)) return conflict(word);
      mark(word, READ);
    }
    value = mem_load32(word);
    return true;
  }
  // Stores `value` at `word` (the second run) once the first has found it free.
  bool store(u32 word, u32 value, const char* what) {
    if (!inside(word, 4)) {
      script_diag("image at 0x%08x: the %s word at 0x%08x lies outside the image", image_, what,
                  word);
      return false;
    }
    if (!write_) {
      if (marked(word, WRITE) || marked(word, READ)) return conflict(word);
      mark(word, WRITE);
    } else {
      mem_store32(word, value);
    }
    return true;
  }
  // Rewrites the offset at `word` into a pointer to a record of `bytes` bytes in the image.
  bool rewrite(u32 word, u64 bytes, const char* what, u32& target) {
    if (!inside(word, 4)) {
      script_diag("image at 0x%08x: the %s offset at 0x%08x lies outside the image", image_, what,
                  word);
      return false;
    }
    const u64 p = u64(image_) + mem_load32(word);
    if (!inside(p, bytes)) {
      script_diag("image at 0x%08x: %s offset 0x%08x at 0x%08x leads outside the image", image_,
                  what, mem_load32(word), word);
      return false;
    }
    target = u32(p);
    return store(word, target, what);
  }

 private:
  // A word's marks are those of the (one or two) aligned words its bytes lie in.
  static constexpr size_t READ = 0, WRITE = 1;
  size_t slot(u32 address) const { return 2 * size_t((address - image_) / 4); }
  bool marked(u32 word, size_t kind) const {
    return marks_[slot(word) + kind] || marks_[slot(word + 3) + kind];
  }
  void mark(u32 word, size_t kind) {
    marks_[slot(word) + kind] = true;
    marks_[slot(word + 3) + kind] = true;
  }
  bool conflict(u32 word) const {
    script_diag("image at 0x%08x: the word at 0x%08x is relocated twice or read after it is "
                "written (tables shared between records)", image_, word);
    return false;
  }
  u32 image_;
  u64 end_;
  bool write_;
  std::vector<bool> marks_;  // per word of the image: read, written (the first run)
};

// A section whose tag lies past the image's bytes is refused with a line, one of another tag
// without.
bool has_tag(Relocation& r, u32 section, u32 want, const char* what) {
  u32 tag;
  if (r.read(section, tag)) return tag == want;
  if (!r.inside(section, 4))
    script_diag("image at 0x%08x: the %s section at 0x%08x runs past the end of %s", r.image(),
                what, section, r.end_name());
  return false;
}

// A section with a count after its tag lies in the image up to the count at least.
bool counted_section_fits(Relocation& r, u32 section, const char* what) {
  if (r.inside(section, 8)) return true;
  script_diag("image at 0x%08x: the %s section at 0x%08x runs past the end of %s", r.image(),
              what, section, r.end_name());
  return false;
}

// The count word after a section's tag and `bytes` of entries per count behind it, in the image.
bool section_count(Relocation& r, u32 section, u64 entry_bytes, const char* what, u32& n) {
  if (!counted_section_fits(r, section, what) || !r.read(section + 4, n)) return false;
  if (r.inside(u64(section) + 8, u64(n) * entry_bytes)) return true;
  script_diag("image at 0x%08x: the %s section's %u entries run past the end of %s", r.image(),
              what, n, r.end_name());
  return false;
}

bool class_relocate(GuestContext& c, Relocation& r, u32 cls) {
  const u32 image = r.image();
  u32 states, state_ofs, method_ofs;
  if (!r.inside(cls, SCLASS_BYTES) || !r.read(cls + SCLASS_STATES, states) ||
      !r.read(cls + SCLASS_STATE_OFS, state_ofs) || !r.read(cls + SCLASS_METHOD_OFS, method_ofs))
    return false;
  const u64 table = u64(image) + state_ofs;
  if (!r.inside(table, 4 * u64(states))) {
    script_diag("image at 0x%08x: the state table of the class at 0x%08x lies outside the image",
                image, cls);
    return false;
  }
  if (!r.store(cls + SCLASS_STATE_TABLE, u32(table), "state table")) return false;
  for (u32 s = 0; s < states; ++s) {
    u32 list, count;
    if (!r.rewrite(u32(table) + 4 * s, SLIST_FUNCS, "state", list) ||
        !r.read(list + SLIST_COUNT, count))
      return false;
    for (u32 j = 0; j < count; ++j) {
      u32 function;
      if (!r.rewrite(list + SLIST_FUNCS + 4 * j, SFUNC_CODE + 1, "function", function))
        return false;
      guest_back_edge(c, CLASS_HEAD);
    }
    guest_back_edge(c, CLASS_HEAD);
  }
  const u64 methods = u64(image) + method_ofs;
  u32 n;
  if (!r.inside(methods, 8) || !r.read(u32(methods) + 4, n) ||
      !r.inside(methods + 8, u64(n) * SIMPORT_BYTES)) {
    script_diag("image at 0x%08x: the method table of the class at 0x%08x lies outside the image",
                image, cls);
    return false;
  }
  return r.store(cls + SCLASS_METHODS, u32(methods), "method table");
}

bool strings_relocate(GuestContext& c, Relocation& r, u32 str) {
  u32 n;
  if (!section_count(r, str, STR_ENTRY_BYTES, "STR", n)) return false;
  for (u32 i = 0; i < n; ++i) {
    u32 text;
    if (!r.rewrite(str + STR_ENTRIES + STR_ENTRY_BYTES * i + 4, 1, "string", text)) return false;
    guest_back_edge(c, STRINGS_HEAD);
  }
  return true;
}

// The section address image + header word, stored in its global in the first run, as the load
// does before testing its tag. The header lies in the image.
inline u32 section(Relocation& r, bool first, u32 field, u32 global) {
  u32 offset = 0;
  r.read(r.image() + field, offset);
  const u32 s = r.image() + offset;
  if (first) mem_store32(global, s);
  return s;
}

bool relocate_pass(GuestContext& c, u32 image, bool write) {
  Relocation r(image, write);
  const bool first = !write;
  if (!r.inside(image, SHDR_BYTES)) {
    script_diag("image at 0x%08x: its header runs past the end of %s", image, r.end_name());
    return false;
  }
  u32 n;
  const u32 ntv = section(r, first, SHDR_NTV, SCRIPT_NTV);
  if (!has_tag(r, ntv, TAG_NTV, "NTV") || !section_count(r, ntv, SIMPORT_BYTES, "NTV", n))
    return false;
  const u32 code = section(r, first, SHDR_CODE, SCRIPT_CODE_BASE);
  if (!r.inside(code, 1)) {
    script_diag("image at 0x%08x: the code base 0x%08x lies outside the image", image, code);
    return false;
  }

  const u32 vtl = section(r, first, SHDR_VTL, SCRIPT_VTL);
  if (!has_tag(r, vtl, TAG_VTL, "VTL") || !section_count(r, vtl, 4, "VTL", n)) return false;
  for (u32 i = 0; i < n; ++i) {
    u32 cls;
    if (!r.rewrite(vtl + 8 + 4 * i, SCLASS_BYTES, "class", cls) || !class_relocate(c, r, cls))
      return false;
    guest_back_edge(c, RELOCATE_HEAD);
  }

  const u32 str = section(r, first, SHDR_STR, SCRIPT_STR);
  if (!has_tag(r, str, TAG_STR, "STR") || script_strings_valid(c, str) == 0 ||
      !strings_relocate(c, r, str))
    return false;

  const u32 statics = section(r, first, SHDR_STATICS, SCRIPT_STATICS);
  if (!r.read(statics, n) || !r.inside(u64(statics) + 4, 4 * u64(n))) {
    script_diag("image at 0x%08x: the static-instance table lies outside the image", image);
    return false;
  }
  // The instances and their suspend buffers are records of script memory, which the script
  // reaches by reference (its extent is checked with the STK section below).
  u32 stk_offset = 0, memory_bytes = 0;
  r.read(image + SHDR_STK, stk_offset);
  r.read(image + SHDR_STK_SIZE, memory_bytes);
  const u64 memory_lo = u64(u32(image + stk_offset)) + 4, memory_hi = memory_lo + memory_bytes;
  auto in_memory = [&](u32 at, u64 bytes, const char* what) {
    if (at >= memory_lo && at + bytes <= memory_hi) return true;
    script_diag("image at 0x%08x: the %s at 0x%08x lies outside script memory (0x%08llx..0x%08llx)",
                image, what, at, (unsigned long long)memory_lo, (unsigned long long)memory_hi);
    return false;
  };
  for (u32 i = 0; i < n; ++i) {
    u32 p, cls, buffer;
    if (!r.rewrite(statics + 4 + 4 * i, SINST_BYTES, "instance", p) ||
        !in_memory(p, SINST_BYTES, "static instance") ||
        !r.rewrite(p + SINST_CLASS, SCLASS_BYTES, "instance class", cls))
      return false;
    if (mem_load32(p + SINST_SUSPEND_BUF) != 0) {
      if (!r.rewrite(p + SINST_SUSPEND_BUF, 12, "suspend buffer", buffer) ||
          !in_memory(buffer, 12, "suspend buffer") ||
          !r.store(p + SINST_SUSPEND_END, buffer, "suspend end"))
        return false;
    } else if (!r.read(p + SINST_SUSPEND_BUF, buffer)) {
      return false;
    }
    guest_back_edge(c, RELOCATE_HEAD);
  }

  const u32 stk = section(r, first, SHDR_STK, SCRIPT_STK);
  if (!has_tag(r, stk, TAG_STK, "STK")) return false;
  u32 stack_offset = 0;
  r.read(image + SHDR_STACK, stack_offset);
  const u64 memory_end = u64(stk) + 4 + memory_bytes;
  const u64 stack = u64(image) + stack_offset;
  if (!r.inside(stk, memory_end - stk) || stack < u64(stk) + 4 || stack > memory_end) {
    script_diag("image at 0x%08x: the value stack at 0x%08llx lies outside script memory "
                "(0x%08x..0x%08llx) or script memory outside the image", image,
                (unsigned long long)stack, stk + 4, (unsigned long long)memory_end);
    return false;
  }
  // The stack's cells are words: one off their alignment would push and pop across two.
  if (stack % 4 != 0) {
    script_diag("image at 0x%08x: the value stack at 0x%08llx is off its words' alignment", image,
                (unsigned long long)stack);
    return false;
  }
  // The script writes its memory: the header it is read by, and the run-time's part of RAM, are
  // not in it.
  if (u64(stk) + 4 < u64(image) + SHDR_BYTES || u64(stk) + 4 < owned::END) {
    script_diag("image at 0x%08x: script memory at 0x%08x overlaps the image's header or the "
                "run-time's memory", image, stk + 4);
    return false;
  }
  if (write) {
    mem_store32(VM_BASE, stk + 4);
    mem_store32(VM_SELF, 0);
    mem_store32(VM_FRAME, u32(stack));
    mem_store32(VM_TOP, u32(stack));
  }
  return true;
}

bool relocate(GuestContext& c, u32 image) {
  mem_store32(SCRIPT_HEADER, image);
  return relocate_pass(c, image, false) && relocate_pass(c, image, true);
}

}  // namespace image_detail

using namespace image_detail;

u32 script_load_image(GuestContext& c, u32 image) {
  mem_store32(SCRIPT_IMAGE, image);
  script_bound_forget();  // the instances bound were the last image's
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
  Relocation check(image, false);
  if (!class_relocate(c, check, cls)) return;
  Relocation r(image, true);
  class_relocate(c, r, cls);
}
GUEST_FUNCTION(script_class_relocate, 0x24a110)

u32 script_strings_valid(GuestContext&, u32 str) {
  return script_in_ram(str, 4) && mem_load32(str) == TAG_STR ? 1 : 0;
}
GUEST_FUNCTION(script_strings_valid, 0x249fd0)

void script_strings_relocate(GuestContext& c, u32 str, u32 image) {
  Relocation check(image, false);
  if (!strings_relocate(c, check, str)) return;
  Relocation r(image, true);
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
  script_bound_forget();
}
GUEST_FUNCTION(script_vm_reset, 0x2471d0)

void script_vm_unload(GuestContext& c) { script_vm_reset(c); }
GUEST_FUNCTION(script_vm_unload, 0x2471c0)

}  // namespace guest
