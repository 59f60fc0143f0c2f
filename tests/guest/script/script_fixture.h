// Shared set-up of the script tests: the game data the interpreter reads (handler table, value
// forms, log formats), the engine heap on an arena of the tests' own, the trace nodes on their
// free list, images written with the assembler, and small helpers.
#pragma once
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "guest/script/script.h"
#include "guest/system/system.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/script_asm.h"

namespace script_test {

using test::FRAME;
using test::GLOBAL;
using test::MEMBER;
using test::Mode;
using test::TOP;
using test::Op;
using test::ScriptCode;
using test::ScriptImage;
using test::ScriptImageDesc;

constexpr u32 IMAGE = 0x600000;
constexpr u32 TEXTS = 0x580000;    // texts handed to the script system by "native code"
constexpr u32 SCRATCH = 0x590000;  // out words of pops, ScriptValue records
constexpr u32 HEAP = 0x1800000;    // the engine heap's blocks

constexpr u32 HEAP_FREE_WORD = 0x17ffff0;  // the free-byte word of the heap arena the tests use

// The game's log formats, planted with texts of our own.
struct Format {
  u32 address;
  const char* text;
};
inline constexpr Format FORMATS[] = {
    {0x3829b0, "version %d, want %d\n"}, {0x382a00, "loaded %x, %u bytes\n"},
    {0x382a60, "%u classes, %u instances\n"}, {0x382ad0, "no resolver\n"},
    {0x382b20, "no bind callback\n"}, {0x382b70, "no object for %s\n"},
    {0x382bb0, "snapshot of %u\n"}, {0x382be0, "done\n"}, {0x382cf0, "no native object: %s\n"},
    {0x382d20, "native %s bound\n"}, {0x382d60, "method %s.%s bound\n"},
};

// Entries of the script system.
constexpr u32 LOAD_IMAGE = 0x2470e0, RELOCATE = 0x248120, STRING_FIND = 0x24a060;
constexpr u32 STRING_SEARCH = 0x24a070, VM_RESET = 0x2471d0, VM_UNLOAD = 0x2471c0;
constexpr u32 INTERPRET = 0x248430, FRAME_ENTER = 0x2496e0, FRAME_LEAVE = 0x249720;
constexpr u32 CALL = 0x247570, CALL_ARGS = 0x2475a0, BROADCAST = 0x247690, RESUME = 0x247720;
constexpr u32 PREPARE = 0x247f20, RUN_PREPARED = 0x248060, FIND_FUNCTION = 0x2483d0;
constexpr u32 PUSH_VALUE = 0x246fd0, TRACE_PUSH = 0x246e70, TRACE_POP = 0x246ed0;
constexpr u32 REGISTER_NATIVE = 0x247e60, REGISTER_METHOD = 0x249b20;

inline u32 F(f32 v) { return f32_bits(v); }
inline u32 I(s32 v) { return u32(v); }

class ScriptTest : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    test::script_plant_handlers();
    test::script_plant_value_forms();
    for (const Format& f : FORMATS) put_string(f.address, f.text);
    // the engine heap hands out blocks from HEAP; the trace nodes start on the free list
    put_u32(HEAP_FREE_WORD, 0x400000);
    guest::heap_set_arena(ctx, HEAP, HEAP_FREE_WORD);
    for (u32 i = 0; i < 32; ++i)
      guest::dlist_push_back(ctx, guest::SCRIPT_TRACE_FREE, guest::SCRIPT_TRACE_NODES + 16 * i);
    text_next = TEXTS;
  }

  std::vector<std::string> log_since(size_t mark) {
    const std::vector<std::string> lines = log_lines();
    return {lines.begin() + std::min(mark, lines.size()), lines.end()};
  }
  size_t logged(const std::string& prefix) {
    size_t n = 0;
    for (const std::string& l : log_lines()) n += l.rfind(prefix, 0) == 0;
    return n;
  }
  void heap_full() { put_u32(HEAP_FREE_WORD, 0); }

  // Writes the image at IMAGE and loads it.
  ScriptImage load(const ScriptImageDesc& desc) {
    ScriptImage img = test::write_script_image(IMAGE, desc);
    EXPECT_EQ(call<u32>(LOAD_IMAGE, IMAGE), 1u);
    return img;
  }
  // The bind's pairing of an instance whose native-object word names `object` (a record the test
  // plants for it), which the run-time keeps.
  void pair_object(u32 instance, u32 object) { guest::script_bound_pair(instance, object); }

  u32 text(const std::string& s) {
    const u32 at = text_next;
    put_string(at, s);
    text_next += u32(s.size() + 16) & ~7u;
    return at;
  }

  std::vector<u32> cells(u32 at, u32 n) {
    std::vector<u32> v;
    for (u32 i = 0; i < n; ++i) v.push_back(get_u32(at + 4 * i));
    return v;
  }

  // script_call of a function on an instance.
  u32 run(u32 instance, const std::string& function) {
    return call<u32>(CALL, instance, text(function));
  }

  u32 vm(u32 reg) { return get_u32(reg); }

  u32 text_next = TEXTS;
};

// One class "Thing" (native class "NThing") with the given functions in state 0, further states
// from `more`, and one static instance "self" of it without native object.
inline ScriptImageDesc one_class(std::vector<test::ScriptFunctionDesc> state0,
                                 std::vector<std::vector<test::ScriptFunctionDesc>> more = {}) {
  ScriptImageDesc desc;
  test::ScriptClassDesc cls;
  cls.name = "Thing";
  cls.native_name = "NThing";
  cls.states.push_back(std::move(state0));
  for (auto& s : more) cls.states.push_back(std::move(s));
  desc.classes.push_back(std::move(cls));
  test::ScriptInstanceDesc self;
  self.name = "self";
  self.members = {0, 0, 0, 0};
  desc.instances.push_back(self);
  return desc;
}

}  // namespace script_test
