// Script instructions per second of the interpreter on loop-heavy images: a counted loop over
// frame locals and integer arithmetic, the same loop with float arithmetic, the loop with a native
// call in every pass, and a loop over script globals and instance members. The loop-budget hook
// is live, as in the game (the event pump runs every 20000 instructions, with nothing due).
#include <benchmark/benchmark.h>

#include "guest/script/script.h"
#include "runtime/core/call_overrides.h"
#include "runtime/core/memory.h"
#include "runtime/core/startup.h"
#include "runtime/core/threads.h"
#include "tests/support/script_asm.h"

namespace {

using test::FRAME;
using test::GLOBAL;
using test::MEMBER;
using test::Op;
using test::ScriptCode;

constexpr u32 IMAGE = 0x600000, NAME = 0x580000, NATIVE = 0x0f0000;
constexpr s32 PASSES = 10000;

// sum += i * 3 over i = 0 .. PASSES - 1: 13 instructions a pass.
ScriptCode int_loop() {
  ScriptCode c;
  c.push(0).push(0).label("top")
      .op(Op::LOAD, 4, FRAME).push(3).op(Op::MUL)
      .op(Op::LOAD, 8, FRAME).op(Op::ADD).op(Op::STORE, 8, FRAME)
      .op(Op::LOAD, 4, FRAME).op(Op::INC).op(Op::STORE, 4, FRAME)
      .op(Op::LOAD, 4, FRAME).push(PASSES).op(Op::LT).jump(Op::JT, "top")
      .ret(1, 1);
  return c;
}

// x = x * 0.5 + 1.0 with a counter: 13 instructions a pass.
ScriptCode float_loop() {
  ScriptCode c;
  c.push(0).pushf(0.0f).label("top")
      .op(Op::LOAD, 8, FRAME).pushf(0.5f).op(Op::FMUL).op(Op::FINC).op(Op::STORE, 8, FRAME)
      .op(Op::LOAD, 4, FRAME).op(Op::INC).op(Op::STORE, 4, FRAME)
      .op(Op::LOAD, 4, FRAME).push(PASSES).op(Op::LT).op(Op::NOP1).jump(Op::JT, "top")
      .ret(1, 1);
  return c;
}

// i = Echo(i) + 1 until PASSES: 10 instructions a pass (one a native call).
ScriptCode native_loop() {
  ScriptCode c;
  c.push(0).label("top")
      .op(Op::LOAD, 4, FRAME).native(Op::CALLN, "Echo", 1).op(Op::INC).op(Op::STORE, 4, FRAME)
      .op(Op::LOAD, 4, FRAME).push(PASSES).op(Op::LT).op(Op::NOP1).op(Op::NOP1).jump(Op::JT, "top")
      .ret(1, 1);
  return c;
}

// sum += i for i = 1 .. PASSES over script globals and instance members, with an indexed store
// and load of a global: 17 instructions a pass.
ScriptCode vars_loop() {
  ScriptCode c;
  c.push(0).op(Op::STORE, 0, GLOBAL).push(0).op(Op::STORE, 36, MEMBER).label("top")
      .op(Op::LOAD, 0, GLOBAL).op(Op::INC).op(Op::STORE, 0, GLOBAL)
      .op(Op::LOAD, 36, MEMBER).op(Op::LOAD, 0, GLOBAL).op(Op::ADD).op(Op::STORE, 36, MEMBER)
      .op(Op::LOAD, 36, MEMBER).push(8).op(Op::STOREX, 4, GLOBAL)
      .push(8).op(Op::LOADX, 4, GLOBAL).op(Op::STORE, 24, GLOBAL)
      .op(Op::LOAD, 0, GLOBAL).push(PASSES).op(Op::LT).jump(Op::JT, "top")
      .op(Op::LOAD, 36, MEMBER).ret(1, 1);
  return c;
}

// Loads an image whose instance runs `code` as its function "run".
u32 setup(const ScriptCode& code, u32& result_cell) {
  guest_memory_init();
  startup_prepare_context(g_main_context);
  kernel_state_reset(g_main_context);
  guest_function_overrides_clear();
  test::script_plant_handlers();
  test::ScriptImageDesc desc;
  test::ScriptClassDesc cls;
  cls.name = "Bench";
  cls.states = {{{"run", code}}};
  desc.classes.push_back(cls);
  test::ScriptInstanceDesc self;
  self.name = "self";
  self.members = {0, 0};
  desc.instances.push_back(self);
  desc.natives = {"Echo"};
  const test::ScriptImage img = test::write_script_image(IMAGE, desc);
  guest::script_load_image(g_main_context, IMAGE);
  guest_function_override(NATIVE, [](GuestContext& c) {
    const u32 out = NAME + 0x100;
    guest::script_pop_int(c, out);
    guest::script_push_int(c, s32(mem_load32(out)));
  });
  mem_write_block(NAME, "Echo", 5);
  guest::script_register_native(g_main_context, NAME, NATIVE);
  mem_write_block(NAME, "run", 4);
  result_cell = img.stack;  // where RET leaves the function's result
  return img.instances[0];
}

void run_loop(benchmark::State& state, const ScriptCode& code, u32 per_pass, u32 result) {
  u32 result_cell;
  const u32 instance = setup(code, result_cell);
  guest::script_call(g_main_context, instance, NAME);
  if (mem_load32(result_cell) != result) state.SkipWithError("the loop did not run to its end");
  for (auto _ : state) guest::script_call(g_main_context, instance, NAME);
  state.SetItemsProcessed(s64(state.iterations()) * PASSES * per_pass);
  state.SetLabel("items = script instructions");
}

void BM_script_int_loop(benchmark::State& state) { run_loop(state, int_loop(), 13, 149985000); }
BENCHMARK(BM_script_int_loop);

void BM_script_float_loop(benchmark::State& state) { run_loop(state, float_loop(), 13, 0x40000000); }
BENCHMARK(BM_script_float_loop);

void BM_script_native_loop(benchmark::State& state) { run_loop(state, native_loop(), 10, PASSES); }
BENCHMARK(BM_script_native_loop);

void BM_script_vars_loop(benchmark::State& state) {
  run_loop(state, vars_loop(), 17, u32(PASSES) * (PASSES + 1) / 2);
}
BENCHMARK(BM_script_vars_loop);

}  // namespace
