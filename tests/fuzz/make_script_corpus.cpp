// Writes the seed corpus of fuzz_script (corpus/script/) and the reproducers of its findings
// (repro/script/) with the test support's script assembler, in the input format that
// fuzz_script.cpp describes. The files are committed; run this again after changing the format
// or the assembler:
//   build/tests/fuzz/make_script_corpus tests/fuzz
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/script_asm.h"

namespace {

using test::FRAME;
using test::GLOBAL;
using test::MEMBER;
using test::Op;
using test::ScriptCode;
using test::ScriptImageDesc;
using test::TOP;

// One class "Thing" (native class "NThing", method imports "M" and "MT") with these states, and one
// static instance "self" with a suspend buffer and a native object.
ScriptImageDesc one_class(std::vector<std::vector<test::ScriptFunctionDesc>> states) {
  ScriptImageDesc desc;
  test::ScriptClassDesc cls;
  cls.name = "Thing";
  cls.native_name = "NThing";
  cls.states = std::move(states);
  cls.methods = {"M", "MT"};
  desc.classes.push_back(std::move(cls));
  test::ScriptInstanceDesc self;
  self.name = "self";
  self.members = {0, 0, 0, 0};
  self.buffer = 96;
  self.native = test::script_hash("NThing");
  desc.instances.push_back(self);
  desc.natives = {"N0", "N1", "N2"};
  desc.strings = {"NThing"};
  return desc;
}

// Every part of the format: imports, methods, two states, calls, native calls of each kind,
// block copies, suspension, trace markers, two static instances.
ScriptImageDesc rich() {
  ScriptCode f;
  f.op(Op::PUSHTHIS).push(7).call("g", 2).op(Op::STORE, 0, GLOBAL)
      .push(3).pushf(2.5f).native(Op::CALLN, "N0", 2).op(Op::LOAD, 36, MEMBER).op(Op::ADD)
      .op(Op::STORE, 40, MEMBER).op(Op::LOADB, 36, 8, MEMBER).op(Op::STOREB, 4, 8, GLOBAL)
      .op(Op::ENTERBLK, 2).op(Op::LEAVEBLK, 2).pushf(1.5f).op(Op::FINC).op(Op::F2I)
      .op(Op::PUSHTHIS).method(Op::CALLBO, 0, "M", 1).op(Op::SUB).op(Op::STORE, 8, GLOBAL)
      .method(Op::CALLMT, 0, "MT", 0).method(Op::CALLBT, 0, "M", 0).op(Op::SETSTATE, 1)
      .op32(Op::TRACEPUSH, 5).op(Op::TRACEPOP).op32(Op::MARK, 9).ret(1, 0);
  ScriptCode g;
  g.op(Op::LOAD, -4, FRAME).push(2).op(Op::MUL).op32(Op::SUSPEND, 2).op(Op::LOAD, 8, TOP)
      .op(Op::ADDR, 4, FRAME).op(Op::LOADX, 0, GLOBAL).op(Op::DIV).ret(2, 1);
  ScriptCode h;
  h.op(Op::PUSHTHIS).native(Op::CALLNI, "N1", 1).push(0).op(Op::STOREX, 12, GLOBAL)
      .push(1).native(Op::CALLN, "N2", 1).op(Op::I2F).op(Op::FNEG).op(Op::STORE, 16, GLOBAL)
      .ret(1, 0);
  ScriptImageDesc desc = one_class({{{"f", f}, {"g", g}, {"h", h}}, {{"f", h, "f1"}}});
  test::ScriptInstanceDesc other;
  other.name = "other";
  other.members = {1, 2, 3};
  desc.instances.push_back(other);
  return desc;
}

// Arithmetic and comparisons of every kind over the arguments of a call with values (the
// instance and seven cells). No jumps: the target runs them as NOP1.
ScriptImageDesc arithmetic() {
  ScriptCode a;
  a.op(Op::LOAD, -4, FRAME).op(Op::LOAD, -8, FRAME).op(Op::FADD).op(Op::LOAD, -12, FRAME)
      .op(Op::FMUL).op(Op::LOAD, -16, FRAME).op(Op::FDIV).op(Op::FDEC)
      .op(Op::LOAD, -20, FRAME).op(Op::FLT).op(Op::LOAD, -4, FRAME).op(Op::LOAD, -8, FRAME)
      .op(Op::FEQ).op(Op::OR).op(Op::NOT).op(Op::STORE, 20, GLOBAL)
      .push(17).push(5).op(Op::MOD).push(3).op(Op::NEG).op(Op::LT).push(0).op(Op::GE)
      .push(1).op(Op::AND).op(Op::INC).op(Op::DEC).push(4).op(Op::NE).push(4).op(Op::EQ)
      .push(9).op(Op::GT).push(1).op(Op::LE).op(Op::STORE, 24, GLOBAL)
      .pushf(1.0f).pushf(2.0f).op(Op::FNE).pushf(3.0f).pushf(4.0f).op(Op::FGE).op(Op::OR)
      .pushf(5.0f).pushf(6.0f).op(Op::FGT).op(Op::OR).pushf(7.0f).pushf(8.0f).op(Op::FLE)
      .op(Op::OR).op(Op::STORE, 28, GLOBAL).ret(8, 0);
  ScriptCode b;
  b.op(Op::NOP5).op(Op::NOP1).push(0).op(Op::LOADBX, 0, 8, GLOBAL).push(4)
      .op(Op::STOREBX, 32, 8, GLOBAL).ret(1, 0);
  return one_class({{{"a", a}, {"b", b}}});
}

// A chain of calls that suspends in the middle, the image flagged for its load log lines.
ScriptImageDesc suspend_chain() {
  ScriptCode s;
  s.op(Op::PUSHTHIS).call("t", 1).op32(Op::SUSPEND, 0).op(Op::PUSHTHIS).call("t", 1).ret(1, 0);
  ScriptCode t;
  t.push(5).op(Op::STORE, 0, MEMBER).op32(Op::SUSPEND, 1).op(Op::LOAD, 0, MEMBER).op(Op::INC)
      .op(Op::STORE, 0, MEMBER).ret(1, 0);
  ScriptImageDesc desc = one_class({{{"s", s}, {"t", t}}});
  desc.flags = 1;
  desc.stack = 256;
  return desc;
}

// A method on the null reference after a store of the target's native object into global word 4,
// where an instance keeps its native object: the binding acted on that word.
ScriptImageDesc method_on_the_null_reference() {
  ScriptCode f;
  f.push(0x1f0000).op(Op::STORE, 16, GLOBAL).push(0).method(Op::CALLBO, 0, "M", 1).ret(1, 0);
  return one_class({{{"f", f}}});
}

// A function f whose code reaches `target` through an index or reference from script memory's
// first byte (computed for the image at 0x100000; the code's length does not depend on it).
ScriptImageDesc reaching(ScriptCode (*code)(u32 x, u32 target), u32 target) {
  auto desc_for = [code, target](u32 x) {
    ScriptCode g;
    g.push(5).op(Op::STORE, 36, MEMBER).op(Op::SETSTATE, 3).ret(1, 0);
    return one_class({{{"f", code(x, target).ret(1, 0)}, {"g", g}}});
  };
  const u32 base = test::build_script_image(0x100000, desc_for(0)).base;
  return desc_for(target - base);
}

// The run-time's SetSyscall table (owned_memory.h), which no script's data names.
constexpr u32 SYSCALL_TABLE = 0x1000;

// One input: the flags, the function names, with flag bit 2 the bytes a pack read for the image,
// and the image as on disc.
void write_bytes(const std::filesystem::path& dir, const std::string& name, u8 flags,
                 const std::vector<std::string>& names, const std::vector<u8>& image,
                 u32 held = 0) {
  std::vector<u8> out = {flags, u8(names.size())};
  for (const std::string& n : names) {
    out.insert(out.end(), n.begin(), n.end());
    out.push_back(0);
  }
  if (flags & 4)
    for (u32 b = 0; b < 4; ++b) out.push_back(u8(held >> (8 * b)));
  out.insert(out.end(), image.begin(), image.end());
  std::ofstream(dir / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
}

void write(const std::filesystem::path& dir, const std::string& name, u8 flags,
           const std::vector<std::string>& names, const ScriptImageDesc& desc,
           u32 suspend_end = 0) {
  test::ScriptImage img = test::build_script_image(0x100000, desc);
  if (suspend_end != 0) {  // the first instance's suspend end, as the image stores it
    const u32 at = img.instances[0] - img.image + 28;
    for (u32 b = 0; b < 4; ++b) img.bytes[at + b] = u8(suspend_end >> (8 * b));
  }
  write_bytes(dir, name, flags, names, img.bytes);
}

// A header of 60 bytes whose native import table is its last word, the tag "NTV": with the image
// ending where guest RAM ends, the table's count lies past the end.
std::vector<u8> ntv_in_the_last_word() {
  std::vector<u8> image(60, 0);
  const u8 head[] = {'S', 'C', 'T', 0, 13, 0, 0, 0};
  std::copy(std::begin(head), std::end(head), image.begin());
  image[12] = 56;  // NTV offset
  const u8 tag[] = {'N', 'T', 'V', 0};
  std::copy(std::begin(tag), std::end(tag), image.begin() + 56);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_script_corpus FUZZ_DIRECTORY\n");
    return 2;
  }
  const std::filesystem::path dir = std::filesystem::path(argv[1]) / "corpus" / "script";
  const std::filesystem::path repro = std::filesystem::path(argv[1]) / "repro" / "script";
  std::filesystem::create_directories(dir);
  std::filesystem::create_directories(repro);
  write(dir, "rich", 0, {"f", "g", "h", "f"}, rich());
  write(dir, "rich_bound_at_end_of_ram", 3, {"h", "f", "g"}, rich());
  write(dir, "arithmetic", 2, {"b", "a"}, arithmetic());
  write(dir, "suspend_chain", 2, {"s", "t"}, suspend_chain());
  ScriptImageDesc old = suspend_chain();
  old.version = 12;
  write(dir, "wrong_version", 0, {"s"}, old);
  // An instance without suspend buffer whose suspend end lies in the hardware registers: the
  // resume read the trailer before it checked where the end lay.
  ScriptImageDesc wild = suspend_chain();
  wild.instances[0].buffer = 0;
  write(repro, "suspend_end_in_the_registers", 0, {"s"}, wild, 0x10000010);
  // The same with the end in the page at address 0: the resume read its trailer there.
  write(repro, "suspend_end_in_the_page", 0, {"s"}, wild, 0x600);
  // The load took a section tag in the last word of guest RAM and read its count past the end.
  write_bytes(repro, "section_count_past_the_end_of_ram", 1, {}, ntv_in_the_last_word());
  write(repro, "method_on_the_null_reference", 2, {"f"}, method_on_the_null_reference());
  // Variable accesses were held only to guest RAM: a store through a computed index wrote the
  // run-time's SetSyscall table, a computed reference made it the current instance whose member
  // store and state wrote it, and a suspend buffer word the script pointed there took the frame.
  write(repro, "storex_into_the_syscall_table", 2, {"f"},
        reaching([](u32 x, u32) {
          return ScriptCode().push(0x5eed).push(x).op(Op::STOREX, 0, GLOBAL);
        }, SYSCALL_TABLE));
  write(repro, "storebx_into_the_syscall_table", 0, {"f"},
        reaching([](u32 x, u32) {
          return ScriptCode().push(1).push(2).push(x).op(Op::STOREBX, 0, 8, GLOBAL);
        }, SYSCALL_TABLE));
  write(repro, "call_on_the_syscall_table", 2, {"f"},
        reaching([](u32 x, u32) { return ScriptCode().push(x).call("g", 1); }, SYSCALL_TABLE));
  write(repro, "suspend_into_the_syscall_table", 2, {"f"},
        reaching([](u32, u32 target) {
          return ScriptCode().push(target).op(Op::STORE, 32, MEMBER).op32(Op::SUSPEND, 1);
        }, SYSCALL_TABLE));
  // As a level pack's resource (flag bit 2): whole, and cut at its string table, whose entries
  // (behind the bytes the pack read) the load relocated.
  const test::ScriptImage img = test::build_script_image(0x100000, rich());
  write_bytes(dir, "rich_as_a_packs_resource", 4, {"f", "g"}, img.bytes, u32(img.bytes.size()));
  write_bytes(repro, "a_packs_resource_cut_at_its_string_table", 4, {"f"}, img.bytes,
              img.str - img.image);
  return 0;
}
