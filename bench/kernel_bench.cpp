// Costs of the kernel paths: a guest thread switch (fiber to fiber), a kernel call round trip
// and the event pump when nothing is due.
#include <benchmark/benchmark.h>

#include "runtime/core/call_overrides.h"
#include "runtime/core/calls.h"
#include "runtime/core/kernel.h"
#include "runtime/core/memory.h"
#include "runtime/core/pump.h"
#include "runtime/core/startup.h"
#include "runtime/core/threads.h"

namespace {

void setup() {
  guest_memory_init();
  startup_prepare_context(g_main_context);
  kernel_state_reset(g_main_context);
  guest_function_overrides_clear();
}

s32 syscall(GuestContext& c, s32 number, u32 a0 = 0) {
  reg_set_s32(c, R_V1, number);
  reg_set_u32(c, R_A0, a0);
  kernel_syscall(c, 0x100000);
  return s32(reg_u32(c, R_V0));
}

// The switch itself: each side moves itself behind the other and gives up the processor.
void yield_to_other() {
  guest_threads[current_thread_id].ready_stamp = ++ready_stamp;
  thread_switch();
}

void BM_thread_switch(benchmark::State& state) {
  setup();
  guest_function_override(0x200000, [](GuestContext&) {
    for (;;) yield_to_other();
  });
  mem_store32(0x10000 + 4, 0x200000);
  mem_store32(0x10000 + 20, 0);
  s32 id = syscall(g_main_context, 0x20, 0x10000);
  syscall(g_main_context, 0x22, u32(id));
  for (auto _ : state) yield_to_other();  // there and back: two switches
  state.SetItemsProcessed(state.iterations() * 2);
  setup();  // the other thread is dropped with its fiber
}
BENCHMARK(BM_thread_switch);

void BM_kernel_call_round_trip(benchmark::State& state) {
  setup();
  for (auto _ : state) benchmark::DoNotOptimize(syscall(g_main_context, 0x2f));  // GetThreadId
}
BENCHMARK(BM_kernel_call_round_trip);

void BM_kernel_call_with_switch(benchmark::State& state) {
  setup();
  guest_function_override(0x200000, [](GuestContext& c) {
    for (;;) syscall(c, 0x2b, 0);  // RotateThreadReadyQueue
  });
  mem_store32(0x10000 + 4, 0x200000);
  mem_store32(0x10000 + 20, 0);
  s32 id = syscall(g_main_context, 0x20, 0x10000);
  syscall(g_main_context, 0x22, u32(id));
  for (auto _ : state) syscall(g_main_context, 0x2b, 0);  // two calls and two switches
  state.SetItemsProcessed(state.iterations() * 2);
  setup();
}
BENCHMARK(BM_kernel_call_with_switch);

void BM_event_pump_nothing_due(benchmark::State& state) {
  setup();
  vsync_deadline = 1e9;
  for (auto _ : state) event_pump(g_main_context, false);
}
BENCHMARK(BM_event_pump_nothing_due);

void BM_event_pump_alarm_waiting(benchmark::State& state) {
  setup();
  vsync_deadline = 1e9;
  syscall(g_main_context, 0xfc, 0xffff);  // SetAlarm, about 4 s away: the records are scanned
  for (auto _ : state) event_pump(g_main_context, false);
}
BENCHMARK(BM_event_pump_alarm_waiting);

}  // namespace
