// Shared set-up of the script tests: the game data the interpreter reads (handler table, value
// forms), stand-ins for the services the script system calls by address (debug log, heap,
// intrusive lists, pointer store), images written with the assembler, and small helpers.
#pragma once
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "guest/script/script.h"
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
using test::ScriptImageSpec;

constexpr u32 IMAGE = 0x600000;
constexpr u32 TEXTS = 0x580000;    // texts handed to the script system by "native code"
constexpr u32 SCRATCH = 0x590000;  // out words of pops, ScriptValue records
constexpr u32 HEAP = 0x1800000;    // the heap stand-in's blocks

// Services called by guest address.
constexpr u32 LOG_PRINTF = 0x1b95b0, HEAP_ALLOC = 0x1c3a50;
constexpr u32 DLIST_POP_FRONT = 0x1baec0, DLIST_POP_BACK = 0x1baf50;
constexpr u32 DLIST_PUSH_BACK = 0x1bafc0, DLIST_PUSH_FRONT = 0x1bb040, PTR_ASSIGN = 0x154e60;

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

struct LogLine {
  u32 format, a1, a2;
};

class ScriptTest : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    test::script_plant_handlers();
    test::script_plant_value_forms();
    on_call(LOG_PRINTF, [this](GuestContext& c) {
      logs.push_back({reg_u32(c, R_A0), reg_u32(c, R_A1), reg_u32(c, R_A2)});
    });
    on_call(HEAP_ALLOC, [this](GuestContext& c) {
      const u32 size = (reg_u32(c, R_A0) + 15) & ~15u;
      reg_set_u32(c, R_V0, heap_full ? 0 : heap_next);
      if (!heap_full) heap_next += size;
    });
    on_call(PTR_ASSIGN, [](GuestContext& c) { mem_store32(reg_u32(c, R_A0), reg_u32(c, R_A1)); });
    plant_lists();
    text_next = TEXTS;
  }

  // The intrusive lists of the engine: header +0 count, +4 head, +8 tail; node +0 linked flag,
  // +4 next, +8 previous. The static initialiser puts the 32 marker nodes on the free list.
  void plant_lists() {
    auto unlink = [](u32 list, u32 node) {
      const u32 next = mem_load32(node + 4), prev = mem_load32(node + 8);
      mem_store32(prev ? prev + 4 : list + 4, next);
      mem_store32(next ? next + 8 : list + 8, prev);
      mem_store32(list, mem_load32(list) - 1);
      for (u32 w = 0; w < 12; w += 4) mem_store32(node + w, 0);
    };
    on_call(DLIST_POP_FRONT, [unlink](GuestContext& c) {
      const u32 list = reg_u32(c, R_A0), node = mem_load32(list) ? mem_load32(list + 4) : 0;
      if (node) unlink(list, node);
      reg_set_u32(c, R_V0, node);
    });
    on_call(DLIST_POP_BACK, [unlink](GuestContext& c) {
      const u32 list = reg_u32(c, R_A0), node = mem_load32(list) ? mem_load32(list + 8) : 0;
      if (node) unlink(list, node);
      reg_set_u32(c, R_V0, node);
    });
    on_call(DLIST_PUSH_BACK, [](GuestContext& c) {
      const u32 list = reg_u32(c, R_A0), node = reg_u32(c, R_A1), tail = mem_load32(list + 8);
      put3(node, 1, 0, tail);
      mem_store32(tail ? tail + 4 : list + 4, node);
      mem_store32(list + 8, node);
      mem_store32(list, mem_load32(list) + 1);
    });
    on_call(DLIST_PUSH_FRONT, [](GuestContext& c) {
      const u32 list = reg_u32(c, R_A0), node = reg_u32(c, R_A1), head = mem_load32(list + 4);
      put3(node, 1, head, 0);
      mem_store32(head ? head + 8 : list + 8, node);
      mem_store32(list + 4, node);
      mem_store32(list, mem_load32(list) + 1);
    });
    for (u32 i = 0; i < 32; ++i)
      call<u32>(DLIST_PUSH_BACK, guest::SCRIPT_TRACE_FREE, guest::SCRIPT_TRACE_NODES + 16 * i);
  }
  static void put3(u32 a, u32 x, u32 y, u32 z) {
    mem_store32(a, x);
    mem_store32(a + 4, y);
    mem_store32(a + 8, z);
  }

  // Writes the image at IMAGE and loads it.
  ScriptImage load(const ScriptImageSpec& spec) {
    ScriptImage img = test::write_script_image(IMAGE, spec);
    EXPECT_EQ(call<u32>(LOAD_IMAGE, IMAGE), 1u);
    return img;
  }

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
  size_t logged(u32 format) const {
    size_t n = 0;
    for (const LogLine& l : logs) n += l.format == format;
    return n;
  }

  std::vector<LogLine> logs;
  u32 heap_next = HEAP;
  bool heap_full = false;
  u32 text_next = TEXTS;
};

// One class "Thing" (native class "NThing") with the given functions in state 0, further states
// from `more`, and one static instance "self" of it without native object.
inline ScriptImageSpec one_class(std::vector<test::ScriptFunctionSpec> state0,
                                 std::vector<std::vector<test::ScriptFunctionSpec>> more = {}) {
  ScriptImageSpec spec;
  test::ScriptClassSpec cls;
  cls.name = "Thing";
  cls.native_name = "NThing";
  cls.states.push_back(std::move(state0));
  for (auto& s : more) cls.states.push_back(std::move(s));
  spec.classes.push_back(std::move(cls));
  test::ScriptInstanceSpec self;
  self.name = "self";
  self.members = {0, 0, 0, 0};
  spec.instances.push_back(self);
  return spec;
}

}  // namespace script_test
