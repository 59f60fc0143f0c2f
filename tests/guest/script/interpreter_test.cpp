#include "tests/guest/script/script_fixture.h"

#include "runtime/core/owned_memory.h"
#include "runtime/core/state.h"

namespace script_test {
namespace interpreter_test {

using InterpreterTest = ScriptTest;

const u32 NAN_BITS = 0x7fc00000;
const u32 FMAX = F(FLT_MAX);

// The function runs through script_call on the static instance: its one argument cell (the
// instance reference) lies at the initial stack position, and RET 1 r leaves its r result cells
// there (the registers are restored, the cells stay in script memory).
class Run : public InterpreterTest {
 public:
  std::vector<u32> results(ScriptCode code, u32 r, ScriptImageDesc desc = {}) {
    if (desc.classes.empty()) desc = one_class({{"f", code}});
    img = load(desc);
    EXPECT_EQ(run(img.instances[0], "f"), 1u);
    return cells(img.stack, r);
  }
  ScriptImage img;
};

// ---- one-byte instructions: operands pushed, the instruction, its result cells ----

struct StackCase {
  const char* name;
  Op op;
  std::vector<u32> in, out;
};

void run_stack_cases(Run& t, const std::vector<StackCase>& cases) {
  for (const StackCase& k : cases) {
    ScriptCode code;
    for (u32 v : k.in) code.push(v);
    code.op(k.op).ret(1, s32(k.out.size()));
    EXPECT_EQ(t.results(code, u32(k.out.size())), k.out) << k.name;
  }
}

TEST_F(Run, IntegerArithmetic) {
  run_stack_cases(*this, {
      {"add", Op::ADD, {5, 7}, {12}},
      {"add wraps", Op::ADD, {0x7fffffff, 1}, {0x80000000}},
      {"sub", Op::SUB, {5, 7}, {I(-2)}},
      {"mul low bits", Op::MUL, {0x10000, 0x10001}, {0x10000}},
      {"mul signed", Op::MUL, {I(-3), 7}, {I(-21)}},
      {"div truncates", Op::DIV, {I(-7), 2}, {I(-3)}},
      {"div 7 by 0", Op::DIV, {7, 0}, {I(-1)}},
      {"div -7 by 0", Op::DIV, {I(-7), 0}, {1}},
      {"div 0 by 0", Op::DIV, {0, 0}, {I(-1)}},
      {"div min by -1", Op::DIV, {0x80000000, I(-1)}, {0x80000000}},
      {"mod sign of left", Op::MOD, {I(-7), 2}, {I(-1)}},
      {"mod 7 by -3", Op::MOD, {7, I(-3)}, {1}},
      {"mod 7 by 0", Op::MOD, {7, 0}, {7}},
      {"mod min by -1", Op::MOD, {0x80000000, I(-1)}, {0}},
      {"neg", Op::NEG, {5}, {I(-5)}},
      {"neg min", Op::NEG, {0x80000000}, {0x80000000}},
      {"inc", Op::INC, {0xffffffff}, {0}},
      {"dec", Op::DEC, {0}, {0xffffffff}},
  });
}

TEST_F(Run, FloatArithmeticIsClamped) {
  run_stack_cases(*this, {
      {"fadd", Op::FADD, {F(1.5f), F(2.25f)}, {F(3.75f)}},
      {"fadd overflow", Op::FADD, {FMAX, FMAX}, {FMAX}},
      {"fsub overflow", Op::FSUB, {F(-FLT_MAX), FMAX}, {F(-FLT_MAX)}},
      {"fmul overflow", Op::FMUL, {F(1e30f), F(-1e30f)}, {F(-FLT_MAX)}},
      {"fmul denormal", Op::FMUL, {F(1e-30f), F(1e-30f)}, {F(0.0f)}},
      {"fdiv", Op::FDIV, {F(3.0f), F(2.0f)}, {F(1.5f)}},
      {"fdiv 1 by 0", Op::FDIV, {F(1.0f), F(0.0f)}, {FMAX}},
      {"fdiv -1 by 0", Op::FDIV, {F(-1.0f), F(0.0f)}, {F(-FLT_MAX)}},
      {"fdiv 1 by -0", Op::FDIV, {F(1.0f), F(-0.0f)}, {F(-FLT_MAX)}},
      {"fneg", Op::FNEG, {F(2.0f)}, {F(-2.0f)}},
      {"fneg no clamp", Op::FNEG, {NAN_BITS}, {0xffc00000}},
      {"finc", Op::FINC, {F(1.5f)}, {F(2.5f)}},
      {"finc clamps", Op::FINC, {0x7f800000}, {FMAX}},
      {"fdec", Op::FDEC, {F(0.5f)}, {F(-0.5f)}},
  });
}

TEST_F(Run, LogicAndComparisons) {
  run_stack_cases(*this, {
      {"not 0", Op::NOT, {0}, {1}},
      {"not 5", Op::NOT, {5}, {0}},
      {"and", Op::AND, {2, 3}, {1}},
      {"and zero", Op::AND, {2, 0}, {0}},
      {"or", Op::OR, {0, 9}, {1}},
      {"or zeros", Op::OR, {0, 0}, {0}},
      {"ne", Op::NE, {1, 2}, {1}},
      {"eq", Op::EQ, {3, 3}, {1}},
      {"lt signed", Op::LT, {I(-1), 1}, {1}},
      {"lt", Op::LT, {1, I(-1)}, {0}},
      {"le equal", Op::LE, {2, 2}, {1}},
      {"gt signed", Op::GT, {I(-1), I(-2)}, {1}},
      {"ge", Op::GE, {I(-2), I(-1)}, {0}},
      {"fne equal", Op::FNE, {F(1), F(1)}, {0}},
      {"fne nan", Op::FNE, {NAN_BITS, F(1)}, {1}},
      {"feq nan", Op::FEQ, {NAN_BITS, NAN_BITS}, {0}},
      {"feq zeros", Op::FEQ, {F(0.0f), F(-0.0f)}, {1}},
      {"flt", Op::FLT, {F(1), F(2)}, {1}},
      {"flt nan", Op::FLT, {NAN_BITS, F(1)}, {0}},
      {"fle", Op::FLE, {F(2), F(2)}, {1}},
      {"fle nan", Op::FLE, {F(2), NAN_BITS}, {0}},
      {"fgt", Op::FGT, {F(2), F(1)}, {1}},
      {"fgt not", Op::FGT, {F(1), F(2)}, {0}},
      {"fgt nan", Op::FGT, {NAN_BITS, F(1)}, {1}},
      {"fge equal", Op::FGE, {F(1), F(1)}, {1}},
      {"fge not", Op::FGE, {F(1), F(2)}, {0}},
      {"fge nan", Op::FGE, {F(1), NAN_BITS}, {1}},
  });
}

TEST_F(Run, Conversions) {
  run_stack_cases(*this, {
      {"f2i 3.9", Op::F2I, {F(3.9f)}, {3}},
      {"f2i -3.9", Op::F2I, {F(-3.9f)}, {I(-3)}},
      {"f2i 3e9", Op::F2I, {F(3.0e9f)}, {0x7fffffff}},
      {"f2i -3e9", Op::F2I, {F(-3.0e9f)}, {0x80000000}},
      {"f2i nan", Op::F2I, {NAN_BITS}, {0x7fffffff}},
      {"i2f", Op::I2F, {I(-7)}, {F(-7.0f)}},
      {"i2f nearest", Op::I2F, {16777217}, {F(16777216.0f)}},
      {"nop1", Op::NOP1, {5}, {5}},
  });
}

// ---- variables ----

TEST_F(Run, LoadAndStoreByMode) {
  constexpr u32 SELF = 0x5e1f;  // stands for the instance reference
  ScriptImageDesc desc = one_class({});
  desc.instances[0].members = {0x1111, 0x2222, 0x3333, 0x4444};
  struct Case {
    const char* name;
    ScriptCode code;
    std::vector<u32> out;
  } cases[] = {
      {"global", ScriptCode().op(Op::LOAD, 8, GLOBAL), {0x0808}},
      {"member", ScriptCode().op(Op::LOAD, 40, MEMBER), {0x2222}},
      {"argument", ScriptCode().op(Op::LOAD, -4, FRAME).op(Op::LOAD, 36, GLOBAL), {SELF, 0x2424}},
      {"top", ScriptCode().push(5).push(6).op(Op::LOAD, -8, TOP), {5, 6, 5}},
      {"store global", ScriptCode().push(9).op(Op::STORE, 12, GLOBAL).op(Op::LOAD, 12, GLOBAL), {9}},
      {"store member", ScriptCode().push(9).op(Op::STORE, 36, MEMBER).op(Op::LOAD, 36, MEMBER), {9}},
      // STORE mode 3, d = -8: the cell below the top one, then the top cell is popped
      {"store top -8", ScriptCode().push(1).push(2).op(Op::STORE, -8, TOP), {2}},
      // PUSHI mode 0 writes the first global and moves the top past a cell it did not write
      {"pushi global", ScriptCode().push(7).op32(Op::PUSHI, 0xabc, GLOBAL).op(Op::LOAD, 0, GLOBAL),
       {7, 0xdead, 0xabc}},
      {"loadx", ScriptCode().push(8).op(Op::LOADX, 4, GLOBAL), {0x0c0c}},
      {"storex", ScriptCode().push(77).push(8).op(Op::STOREX, 0, GLOBAL).op(Op::LOAD, 8, GLOBAL), {77}},
      // ADDR makes a base-relative reference to a member; LOADX mode 0 reads through it
      {"addr", ScriptCode().push(4).op(Op::ADDR, 36, MEMBER).op(Op::LOADX, 0, GLOBAL), {0x2222}},
      {"loadb 12", ScriptCode().op(Op::LOADB, 36, 12, MEMBER), {0x1111, 0x2222, 0x3333}},
      {"loadbx", ScriptCode().push(4).op(Op::LOADBX, 36, 8, MEMBER), {0x2222, 0x3333}},
      {"storeb 12", ScriptCode().push(1).push(2).push(3).op(Op::STOREB, 40, 12, MEMBER)
                        .op(Op::LOADB, 36, 16, MEMBER), {0x1111, 1, 2, 3}},
      {"storebx", ScriptCode().push(1).push(2).push(8).op(Op::STOREBX, 36, 8, MEMBER)
                      .op(Op::LOADB, 36, 16, MEMBER), {0x1111, 0x2222, 1, 2}},
      // 6 bytes: the stack moves one cell
      {"loadb 6", ScriptCode().op(Op::LOADB, 36, 6, MEMBER).push(0xeeee), {0x1111, 0xeeee}},
      {"pushthis", ScriptCode().op(Op::PUSHTHIS), {SELF}},
  };
  for (auto& k : cases) {
    SCOPED_TRACE(k.name);
    desc.classes[0].states[0] = {{"f", k.code.ret(1, s32(k.out.size()))}};
    img = test::write_script_image(IMAGE, desc);
    for (u32 g = 0; g < 16; ++g) put_u32(img.base + 4 * g, 0x0404 * g);
    put_u32(img.stack + 12, 0xdead);  // the cell PUSHI mode 0 skips
    ASSERT_EQ(call<u32>(LOAD_IMAGE, IMAGE), 1u);
    std::vector<u32> want = k.out;
    for (u32& w : want)
      if (w == SELF) w = img.instances[0] - img.base;
    run(img.instances[0], "f");
    EXPECT_EQ(cells(img.stack, u32(want.size())), want);
  }
}

TEST_F(Run, LoadbOfSixBytesCopiesSixBytesAndMovesOneCell) {
  ScriptImageDesc desc = one_class({{"f", ScriptCode().op(Op::LOADB, 36, 6, MEMBER).ret(1, 1)}});
  desc.instances[0].members = {0x11111111, 0x22222222};
  results(ScriptCode(), 0, desc);
  EXPECT_EQ(get_u32(img.stack), 0x11111111u);
  EXPECT_EQ(get_u32(img.stack + 12) & 0xffff, 0x2222u);  // above the new top
}

TEST_F(Run, BlocksMoveTheTopAndCountTheDepth) {
  put_u32(guest::SCRIPT_BLOCK_DEPTH, 5);
  auto out = results(ScriptCode().push(1).op(Op::ENTERBLK, 2).push(9).op(Op::LEAVEBLK, 1)
                         .op(Op::LEAVEBLK, 1).op(Op::ENTERBLK, 1).ret(1, 3), 3);
  EXPECT_EQ(out[0], 1u);
  EXPECT_EQ(get_u32(guest::SCRIPT_BLOCK_DEPTH), 5u + 2 - 2);
}

// ---- control ----

TEST_F(Run, JumpsAreRelativeToTheJumpInstruction) {
  struct Case {
    const char* name;
    ScriptCode code;
    std::vector<u32> out;
  } cases[] = {
      {"jt not taken pops", ScriptCode().push(0).jump(Op::JT, "x").push(1).label("x").push(2), {1, 2}},
      {"jt taken pops", ScriptCode().push(3).jump(Op::JT, "x").push(1).label("x").push(2), {2}},
      {"jf taken on zero", ScriptCode().push(0).jump(Op::JF, "x").push(1).label("x").push(2), {2}},
      {"jf not taken", ScriptCode().push(4).jump(Op::JF, "x").push(1).label("x").push(2), {1, 2}},
      {"jmp", ScriptCode().jump(Op::JMP, "x").push(1).label("x").push(2), {2}},
  };
  for (auto& k : cases) {
    k.code.ret(1, s32(k.out.size()));
    EXPECT_EQ(results(k.code, u32(k.out.size())), k.out) << k.name;
  }
  // a counted loop closed by JT -10 (the INC 10 bytes before the JT)
  ScriptCode loop;
  loop.push(0).op(Op::INC).op(Op::LOAD, -4, TOP).push(10).op(Op::LT).op(Op::JT, -10).ret(1, 1);
  EXPECT_EQ(results(loop, 1), std::vector<u32>{10});
  // JMP by -6 continues at the instruction that starts 6 bytes before it
  ScriptCode back;
  back.push(0).jump(Op::JMP, "start").label("inc").op(Op::INC).op(Op::NOP1).op(Op::NOP1)
      .jump(Op::JMP, "done").label("start").op(Op::JMP, -6).label("done").ret(1, 1);
  EXPECT_EQ(results(back, 1), std::vector<u32>{1});
}

TEST_F(Run, CallReplacesArgumentsWithResultsAndKeepsTheCaller) {
  // g(this, a, b) returns a - b; f calls it on the static instance and sums the stack
  ScriptCode g = ScriptCode().op(Op::LOAD, -8, FRAME).op(Op::LOAD, -4, FRAME).op(Op::SUB).ret(3, 1);
  ScriptCode f = ScriptCode().push(100).op(Op::PUSHTHIS).push(9).push(4).call("g", 3)
                     .op(Op::PUSHTHIS).ret(1, 3);
  ScriptImageDesc desc = one_class({{"f", f}, {"g", g}});
  auto out = results(ScriptCode(), 3, desc);
  const u32 self = img.instances[0] - img.base;
  EXPECT_EQ(out, (std::vector<u32>{100, 5, self}));
}

TEST_F(Run, CallMakesTheReferencedInstanceCurrent) {
  // f calls g on a reference pushed as the first argument; g pushes its PUSHTHIS
  ScriptCode g = ScriptCode().op(Op::PUSHTHIS).ret(1, 1);
  auto desc_for = [&g](u32 ref) {
    ScriptImageDesc desc = one_class(
        {{"f", ScriptCode().push(ref).call("g", 1).op(Op::PUSHTHIS).ret(1, 2)}, {"g", g}});
    desc.instances.push_back(desc.instances[0]);
    desc.instances[1].name = "second";
    return desc;
  };
  const ScriptImage layout = test::build_script_image(IMAGE, desc_for(0));
  for (u32 i = 0; i < 2; ++i) {
    const u32 ref = layout.instances[i] - layout.base;
    auto out = results(ScriptCode(), 2, desc_for(ref));
    EXPECT_EQ(out[0], ref) << i;
    EXPECT_EQ(out[1], img.instances[0] - img.base);
  }
}

TEST_F(Run, RecursionRunsOnTheValueStack) {
  // fib(n) with n in argument 1
  ScriptCode fib;
  fib.op(Op::LOAD, -4, FRAME).push(2).op(Op::LT).jump(Op::JF, "rec")
      .op(Op::LOAD, -4, FRAME).ret(2, 1)
      .label("rec")
      .op(Op::PUSHTHIS).op(Op::LOAD, -4, FRAME).op(Op::DEC).call("fib", 2)
      .op(Op::PUSHTHIS).op(Op::LOAD, -4, FRAME).push(2).op(Op::SUB).call("fib", 2)
      .op(Op::ADD).ret(2, 1);
  ScriptCode f = ScriptCode().op(Op::PUSHTHIS).push(15).call("fib", 2).ret(1, 1);
  ScriptImageDesc desc = one_class({{"f", f}, {"fib", fib}});
  EXPECT_EQ(results(ScriptCode(), 1, desc), std::vector<u32>{610});
}

TEST_F(Run, StateMarkNopsAndTrace) {
  ScriptCode f = ScriptCode().op(Op::SETSTATE, 0x8003).op32(Op::MARK, 0x12345678)
                     .op(Op::NOP5, 1, 2).op(Op::NOP5B, 3, 4)
                     .op32(Op::TRACEPUSH, 11).op32(Op::TRACEPUSH, 22).op(Op::TRACEPOP)
                     .push(1).ret(1, 1);
  EXPECT_EQ(results(f, 1), std::vector<u32>{1});
  EXPECT_EQ(get_u16(img.instances[0] + 24), 0x8003);
  EXPECT_EQ(get_u32(guest::SCRIPT_MARK), 0x12345678u);
  EXPECT_EQ(get_u32(guest::SCRIPT_TRACE_ACTIVE), 1u);
  EXPECT_EQ(get_u32(get_u32(guest::SCRIPT_TRACE_ACTIVE + 4) + 12), 11u);
}

TEST_F(Run, SuspendSavesTheFrameIntoTheInstance) {
  // f(this, 7) with three cells above its link suspends; the buffer gets six cells + trailer
  ScriptCode f = ScriptCode().push(1).push(2).push(3).op32(Op::SUSPEND, 2).push(4).ret(2, 4);
  ScriptCode outer = ScriptCode().op(Op::PUSHTHIS).push(7).call("f", 2).push(0x99)
                         .op(Op::STORE, 0, GLOBAL).ret(1, 0);
  ScriptImageDesc desc = one_class({{"outer", outer}, {"f", f}});
  desc.instances[0].buffer = 64;
  img = load(desc);
  run(img.instances[0], "outer");
  const u32 buffer = img.buffers[0], self = img.instances[0] - img.base;
  const u32 start = img.functions["f"] + 12;
  EXPECT_EQ(cells(buffer, 9), (std::vector<u32>{self, 7, img.stack + 4, 1, 2, 3, 20, start, 2}));
  EXPECT_EQ(get_u32(img.instances[0] + 28), buffer + 36);
  // the caller went on after its CALL (with the suspended frame still on the stack)
  EXPECT_EQ(get_u32(img.base), 0x99u);
}

// Code that breaks the frame discipline, leaves the value stack, the image or guest RAM, or names
// something unbound: the script stops with a "[script]" line before the offending step, nothing
// after it runs (the caller's code neither), the registers come back and the guard words around
// the value stack keep their values.
TEST_F(Run, BadCodeStopsTheScriptCleanly) {
  struct Case {
    const char* name;
    ScriptCode code;
    const char* says;
    u32 buffer = 0;
  } cases[] = {
      {"pop below the frame", ScriptCode().push(1).op(Op::ADD), "stack underflow"},
      {"unary on an empty frame", ScriptCode().op(Op::NEG), "stack underflow"},
      {"jump needs a cell", ScriptCode().op(Op::JT, 3), "stack underflow"},
      {"block past the end", ScriptCode().op(Op::ENTERBLK, 10000), "block leaves the frame"},
      {"block below the frame", ScriptCode().op(Op::LEAVEBLK, 1), "block leaves the frame"},
      {"endless pushes", ScriptCode().label("l").push(1).jump(Op::JMP, "l"), "value stack full"},
      {"frame load below the stack", ScriptCode().op(Op::LOAD, -0x4000, FRAME), "LOAD outside"},
      {"top store past the stack", ScriptCode().push(1).op(Op::STORE, 0x7000, TOP), "STORE outside"},
      {"global read past RAM", ScriptCode().push(0x7ffffff0).op(Op::LOADX, 0, GLOBAL), "LOADX outside"},
      {"store into I/O", ScriptCode().push(5).push(0x10003000 - IMAGE).op(Op::STOREX, 0, GLOBAL),
       "STOREX outside"},
      {"negative block", ScriptCode().op(Op::LOADB, 0, -4, GLOBAL), "negative block size"},
      {"block store of more cells than the frame", ScriptCode().push(1).op(Op::STOREB, 0, 64, GLOBAL),
       "stack underflow"},
      {"block load past RAM", ScriptCode().push(0x7ffffff0).op(Op::LOADBX, 0, 8, GLOBAL),
       "block load outside"},
      {"ret of more arguments than the stack", ScriptCode().ret(1000, 0), "RET counts"},
      {"ret of more results than pushed", ScriptCode().push(1).ret(1, 5), "RET counts"},
      {"ret of negative counts", ScriptCode().ret(-1, 0), "RET counts"},
      {"ret through a spoiled link", ScriptCode().push(0x12345678).op(Op::STORE, 0, FRAME).ret(1, 0),
       "RET counts"},
      {"call target outside the image", ScriptCode().op(Op::PUSHTHIS).cell(Op::CALL, -32768, 1),
       "CALL target outside"},
      {"call without arguments", ScriptCode().call("g", 0), "CALL arguments"},
      {"call of more arguments than pushed", ScriptCode().op(Op::PUSHTHIS).call("g", 4),
       "CALL arguments"},
      {"unbound native", ScriptCode().native(Op::CALLN, "Unbound", 0), "native not registered"},
      {"unbound native method", ScriptCode().method(Op::CALLMT, 0, "Poke", 0), "native not registered"},
      {"unbound binding", ScriptCode().op(Op::PUSHTHIS).method(Op::CALLBO, 0, "Poke", 1),
       "method binding not registered"},
      {"native cell outside the image", ScriptCode().cell(Op::CALLN, -32768, 0), "native code cell"},
      {"initialising native without an instance argument",
       ScriptCode().native(Op::CALLNI, "Unbound", 0),
       "native call arguments"},
      {"suspend without a buffer", ScriptCode().op32(Op::SUSPEND, 1), "without a suspend buffer"},
      {"suspend of more arguments than the stack", ScriptCode().op32(Op::SUSPEND, 100000),
       "SUSPEND argument count", 64},
      {"jump before the image", ScriptCode().op(Op::JMP, -32768), "code outside the image"},
      {"a fault in a callee stops the caller", ScriptCode().op(Op::PUSHTHIS).call("g", 1),
       "stack underflow"},
  };
  for (auto& k : cases) {
    SCOPED_TRACE(k.name);
    ScriptImageDesc desc = one_class({{"f", k.code.push(0x600d).op(Op::STORE, 0, GLOBAL).ret(1, 0)},
                                      {"g", ScriptCode().op(Op::ADD).ret(1, 0)},
                                      {"h", ScriptCode().op(Op::SETSTATE, 1).ret(1, 0)}});
    desc.natives = {"Unbound"};
    desc.classes[0].methods = {"Poke"};
    desc.instances[0].buffer = k.buffer;
    img = load(desc);
    const std::vector<u32> regs = cells(guest::VM_BASE, 4);
    put_u32(img.stack - 4, 0x6a6a6a6a);
    put_u32(img.stack_end, 0x6b6b6b6b);
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(img.instances[0], "f"), 1u);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[script] "), std::string::npos) << err;
    EXPECT_NE(err.find(k.says), std::string::npos) << err;
    EXPECT_EQ(get_u32(img.base), 0u);  // the code after it did not run
    EXPECT_EQ(cells(guest::VM_BASE, 4), regs);
    EXPECT_EQ(get_u32(img.stack - 4), 0x6a6a6a6au);
    EXPECT_EQ(get_u32(img.stack_end), 0x6b6b6b6bu);
  }
}

// A level's script is data: a computed index or reference that leads out of the script's own
// memory (script memory: globals, instances, buffers, value stack) reaches nothing there, not
// the run-time's words (the C library's state, the SetSyscall table, the built tables of
// virtual operations), not the image's header or import table, not the words around script
// memory and not the last word of guest RAM. The script stops at the access with one
// "[script]" line: the words there keep their values, no global takes one of them, and nothing
// after the access runs. A CALL on it has no instance to run on: it calls nothing, with one line,
// and the script goes on.
TEST_F(Run, NothingOutsideScriptMemoryIsReadOrWritten) {
  // x: the target as an index from the first global (mode 0) or as a reference; at: its address.
  const struct Access {
    const char* name;
    ScriptCode (*code)(u32 x, u32 at);
    const char* says = "outside";
    bool goes_on = false;
  } accesses[] = {
      {"STOREX", [](u32 x, u32) {
         return ScriptCode().push(0x5eed).push(x).op(Op::STOREX, 0, GLOBAL);
       }},
      {"STOREBX", [](u32 x, u32) {
         return ScriptCode().push(0x5eed).push(0x5eed).push(x).op(Op::STOREBX, 0, 8, GLOBAL);
       }},
      {"LOADX", [](u32 x, u32) {
         return ScriptCode().push(x).op(Op::LOADX, 0, GLOBAL).op(Op::STORE, 4, GLOBAL);
       }},
      {"LOADBX", [](u32 x, u32) {
         return ScriptCode().push(x).op(Op::LOADBX, 0, 8, GLOBAL).op(Op::STOREB, 8, 8, GLOBAL);
       }},
      // the target made the current instance, whose member store and state would write it
      {"CALL", [](u32 x, u32) { return ScriptCode().push(x).call("g", 1); },
       "CALL: ", true},
      // the instance's suspend buffer pointed at the target, then a SUSPEND into it
      {"SUSPEND", [](u32, u32 at) {
         return ScriptCode().push(at).op(Op::STORE, 32, MEMBER).op32(Op::SUSPEND, 1);
       }},
  };
  for (const Access& k : accesses) {
    // The code's length does not depend on x: the image laid out for 0 shows where things lie.
    auto desc_for = [&k](u32 x, u32 at) {
      ScriptImageDesc desc = one_class(
          {{"f", k.code(x, at).push(0x600d).op(Op::STORE, 0, GLOBAL).ret(1, 0)},
           {"g", ScriptCode().push(5).op(Op::STORE, 36, MEMBER).op(Op::SETSTATE, 3).ret(1, 0)}});
      desc.natives = {"N"};
      desc.instances[0].buffer = 64;
      return desc;
    };
    const ScriptImage layout = test::build_script_image(IMAGE, desc_for(0, 0));
    const struct Target {
      const char* name;
      u32 at;
    } targets[] = {
        {"the C library's state", owned::LIBC_STATE},
        {"the SetSyscall table", owned::SYSCALL_TABLE + 0x40},
        {"a built table of operations", owned::BUILT_TABLES},
        {"the image's header", IMAGE + guest::SHDR_STK_SIZE},
        {"the image's import table", layout.native_cells[0]},
        {"the word below script memory", layout.base - 4},
        {"the word past script memory", layout.stack_end},
        {"the last word of guest RAM", RAM_SIZE - 4},
    };
    for (const Target& t : targets) {
      SCOPED_TRACE(std::string(k.name) + " on " + t.name);
      img = load(desc_for(t.at - layout.base, t.at));
      ASSERT_EQ(img.base, layout.base);
      // Words outside the image get a pattern a load would show; the image's keep their own.
      const u32 from = t.at - 8, to = u32(std::min<u64>(u64(t.at) + 48, RAM_SIZE));
      for (u32 a = from; a < to; a += 4)
        if (a < IMAGE || a >= IMAGE + img.size) put_u32(a, 0xc0de0000 | (a & 0xffff));
      const std::vector<u32> around = cells(from, (to - from) / 4);
      std::vector<u32> around_after = around, globals = cells(img.base, 16);
      if (k.goes_on && img.base >= from && img.base < to)
        around_after[(img.base - from) / 4] = 0x600d;  // the caller's own store
      testing::internal::CaptureStderr();
      run(img.instances[0], "f");
      const std::string err = testing::internal::GetCapturedStderr();
      EXPECT_NE(err.find("[script] "), std::string::npos) << err;
      EXPECT_NE(err.find(k.says), std::string::npos) << err;
      EXPECT_EQ(cells(from, (to - from) / 4), around_after);
      if (k.goes_on) globals[0] = 0x600d;
      EXPECT_EQ(cells(img.base, 16), globals);  // nothing came in (and nothing after ran)
    }
  }
}

// A CALL on the null reference has no instance to run on: it calls nothing (the callee would
// run on an "instance" at the first global and write the globals as its members), takes its
// argument cells off the stack and leaves no results, with one line; the caller goes on.
// So is a reference that names none of the image's instances: one misaligned into the instance,
// a global's, one out of guest RAM (the callee's state would be written there).
TEST_F(Run, CallOnTheNullReferenceCallsNothing) {
  auto desc_for = [](u32 ref) {
    ScriptCode g = ScriptCode().push(5).op(Op::STORE, 48, MEMBER).op(Op::SETSTATE, 3).ret(2, 0);
    ScriptCode f = ScriptCode().push(0x11).push(ref).push(7).call("g", 2).push(0x600d)
                       .op(Op::STORE, 0, GLOBAL).op(Op::STORE, 4, GLOBAL).ret(1, 0);
    return one_class({{"f", f}, {"g", g}});
  };
  const ScriptImage layout = test::build_script_image(IMAGE, desc_for(0));
  const u32 self = layout.instances[0] - layout.base;
  struct Case {
    u32 ref;
    const char* says;
  } cases[] = {
      {0, "[script] CALL on the null reference"},
      {self + 2, "[script] CALL: the reference"},
      {self + 4, "[script] CALL: 0x"},
      {0x10, "[script] CALL: 0x"},
      {0x7ffffff0, "[script] CALL: 0x"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.ref);
    img = load(desc_for(k.ref));
    const std::vector<u32> regs = cells(guest::VM_BASE, 4);
    const std::vector<u32> instance = cells(img.instances[0], 13);  // the record, 4 members
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(img.instances[0], "f"), 1u);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(k.says), std::string::npos) << err;
    EXPECT_EQ(get_u32(img.base), 0x600du);     // the caller went on
    EXPECT_EQ(get_u32(img.base + 4), 0x11u);   // with its stack as before the arguments
    EXPECT_EQ(get_u32(img.base + 48), 0u);     // the callee did not run
    EXPECT_EQ(get_u16(img.base + guest::SINST_STATE), 0u);
    EXPECT_EQ(cells(img.instances[0], 13), instance);
    EXPECT_EQ(cells(guest::VM_BASE, 4), regs);
  }
}

// A native is called only through a cell the script cannot write: a code-cell index that names
// a cell of script memory, where the script stored the entry of a function of its choice, calls
// nothing and stops the script.
TEST_F(Run, NativeCellsInScriptMemoryAreNotCalled) {
  constexpr u32 CHOSEN = 0x0f0400;
  u32 reached = 0;
  on_call(CHOSEN, [&](GuestContext&) { ++reached; });
  auto desc_for = [](s32 index) {
    return one_class({{"f", ScriptCode().push(CHOSEN).op(Op::STORE, 8, GLOBAL)
                                .cell(Op::CALLN, index, 0).push(0x600d)
                                .op(Op::STORE, 0, GLOBAL).ret(1, 0)}});
  };
  const ScriptImage layout = test::build_script_image(IMAGE, desc_for(0));
  img = load(desc_for(s32(layout.base + 8 - layout.code_base) / 4));
  ASSERT_EQ(img.base, layout.base);
  testing::internal::CaptureStderr();
  run(img.instances[0], "f");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("native code cell in script memory"), std::string::npos) << err;
  EXPECT_EQ(reached, 0u);
  EXPECT_EQ(get_u32(img.base), 0u);
}

TEST_F(Run, EndlessRecursionStopsAtTheNestingLimit) {
  ScriptImageDesc desc = one_class({{"f", ScriptCode().op(Op::PUSHTHIS).call("f", 1).ret(1, 0)},
                                    {"ok", ScriptCode().push(7).op(Op::STORE, 0, GLOBAL).ret(1, 0)}});
  desc.stack = 64 * 1024;
  img = load(desc);
  testing::internal::CaptureStderr();
  EXPECT_EQ(run(img.instances[0], "f"), 1u);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("scripts nested 512 deep"), std::string::npos) << err;
  // the nesting count came back down: the next call runs
  run(img.instances[0], "ok");
  EXPECT_EQ(get_u32(img.base), 7u);
}

TEST_F(Run, DeepButBoundedRecursionRuns) {
  // depth 400 (below the limit): count down to 0
  ScriptCode f;
  f.op(Op::LOAD, -4, FRAME).jump(Op::JF, "end")
      .op(Op::PUSHTHIS).op(Op::LOAD, -4, FRAME).op(Op::DEC).call("f", 2).op(Op::INC).ret(2, 1)
      .label("end").push(0).ret(2, 1);
  ScriptCode outer =
      ScriptCode().op(Op::PUSHTHIS).push(400).call("f", 2).op(Op::STORE, 0, GLOBAL).ret(1, 0);
  ScriptImageDesc desc = one_class({{"outer", outer}, {"f", f}});
  desc.stack = 16 * 1024;
  img = load(desc);
  run(img.instances[0], "outer");
  EXPECT_EQ(get_u32(img.base), 400u);
}

TEST_F(Run, OpcodesAreDispatchedByTheHandlerAddressInTheTable) {
  // a reversed numbering: the image and the table agree, so the program runs the same
  std::vector<Op> order;
  std::vector<u8> numbers(test::OP_COUNT);
  for (u32 i = 0; i < test::OP_COUNT; ++i) {
    order.push_back(Op(test::OP_COUNT - 1 - i));
    numbers[test::OP_COUNT - 1 - i] = u8(i);
  }
  test::script_plant_handlers(order);
  ScriptImageDesc desc = one_class({{"f", ScriptCode().push(6).push(7).op(Op::MUL).ret(1, 1)}});
  desc.opcodes = numbers;
  EXPECT_EQ(results(ScriptCode(), 1, desc), std::vector<u32>{42});
}

TEST_F(Run, UnknownHandlerWordGoesToTheIndirectJumpAndStopsTheScript) {
  u32 reached = 0;
  on_call(0x000ff000, [&](GuestContext&) { ++reached; });
  testing::internal::CaptureStderr();
  results(ScriptCode().push(1).raw({63 << 2}).push(2).op(Op::STORE, 0, GLOBAL).ret(1, 0), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("opcode 63"), std::string::npos);
  EXPECT_EQ(reached, 1u);
  EXPECT_EQ(get_u32(img.base), 0u);  // nothing after it ran
}

// A handler word of 0 is no handler: nothing is called (a call through 0 ended the run), and
// the script stops with its line.
TEST_F(Run, AHandlerWordOfZeroCallsNothingAndStopsTheScript) {
  test::script_plant_handlers({}, 0);
  testing::internal::CaptureStderr();
  results(ScriptCode().push(1).raw({63 << 2}).push(2).op(Op::STORE, 0, GLOBAL).ret(1, 0), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("opcode 63"), std::string::npos);
  EXPECT_EQ(get_u32(img.base), 0u);  // nothing after it ran
}

TEST_F(Run, EveryInstructionPassesTheLoopBudgetHook) {
  img = load(one_class({{"f", ScriptCode().push(1).push(2).op(Op::ADD).op(Op::NOP1).ret(1, 1)}}));
  loop_budget = 1000;
  run(img.instances[0], "f");
  EXPECT_EQ(loop_budget.load(), 1000 - 5);
  EXPECT_EQ(loop_pc.load(), 0x248430u);
}

TEST_F(Run, ABudgetRunOutInsideALoopRunsThePumpAndTheScriptGoesOn) {
  loop_budget = 3;
  ScriptCode loop;
  loop.push(0).label("top").op(Op::INC).op(Op::LOAD, -4, TOP).push(100).op(Op::LT)
      .jump(Op::JT, "top").ret(1, 1);
  EXPECT_EQ(results(loop, 1), std::vector<u32>{100});
  EXPECT_GT(loop_budget.load(), 3);  // reloaded by the hook
}

TEST_F(Run, InterpretAndFrameEntriesWorkOnTheRegisters) {
  img = load(one_class({{"f", ScriptCode().push(5).push(6).ret(0, 2)}}));
  const u32 top = vm(guest::VM_TOP);
  call<u32>(FRAME_ENTER);
  EXPECT_EQ(vm(guest::VM_FRAME), top);
  EXPECT_EQ(vm(guest::VM_TOP), top + 4);
  call<u32>(INTERPRET, img.functions["f"] + 12, 0u);
  EXPECT_EQ(vm(guest::VM_TOP), top + 8);  // two results where the link was
  EXPECT_EQ(cells(top, 2), (std::vector<u32>{5, 6}));
  // frame leave: 2 arguments, 1 result
  put_words(top + 8, {0xa});
  put_u32(guest::VM_TOP, top + 12);
  call<u32>(FRAME_ENTER);
  put_u32(vm(guest::VM_TOP), 0x77);
  put_u32(guest::VM_TOP, vm(guest::VM_TOP) + 4);
  call<u32>(FRAME_LEAVE, 2, 1);
  EXPECT_EQ(vm(guest::VM_TOP), top + 8);
  EXPECT_EQ(get_u32(top + 4), 0x77u);
  EXPECT_EQ(vm(guest::VM_FRAME), top);
}

}  // namespace interpreter_test
}  // namespace script_test
