#include "runtime/host/fiber.h"

#include <sys/mman.h>
#include <unistd.h>

#include <boost/context/detail/fcontext.hpp>
#include <cstdio>
#include <cstdlib>

#if defined(TARVEK_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace host {

namespace ctx = boost::context::detail;

struct Fiber {
  ctx::fcontext_t context = nullptr;  // where it resumes, while suspended
  void (*entry)(void*) = nullptr;
  void* arg = nullptr;
  void* mapping = nullptr;  // guard page + stack, none for a thread's own fiber
  size_t mapping_bytes = 0;
  const void* stack_bottom = nullptr;  // for ASan's view of the stack
  size_t stack_bytes = 0;
};

namespace {

thread_local Fiber* t_current = nullptr;
thread_local Fiber t_thread_fiber;

// ASan must be told about every stack change; the fake-stack handle lives on the stack of
// the fiber that is switching away, so each fiber gets its own back.
void before_switch(void** fake_stack, Fiber* to) {
#if defined(TARVEK_ASAN)
  __sanitizer_start_switch_fiber(fake_stack, to->stack_bottom, to->stack_bytes);
#else
  (void)fake_stack;
  (void)to;
#endif
}

void after_switch(void* fake_stack, Fiber* from) {
#if defined(TARVEK_ASAN)
  const void* bottom = nullptr;
  size_t size = 0;
  __sanitizer_finish_switch_fiber(fake_stack, &bottom, &size);
  if (from && !from->stack_bottom) {  // learns the thread stack's extent on first return
    from->stack_bottom = bottom;
    from->stack_bytes = size;
  }
#else
  (void)fake_stack;
  (void)from;
#endif
}

[[noreturn]] void trampoline(ctx::transfer_t t) {
  // The fiber that switched here is suspended at t.fctx.
  auto* from = static_cast<Fiber*>(t.data);
  from->context = t.fctx;
  after_switch(nullptr, from);
  Fiber* self = t_current;
  self->entry(self->arg);
  std::fputs("fiber entry returned\n", stderr);
  std::abort();
}

}  // namespace

Fiber* fiber_current() {
  if (!t_current) t_current = &t_thread_fiber;
  return t_current;
}

Fiber* fiber_create(void (*entry)(void*), void* arg, size_t stack_bytes) {
  size_t page = size_t(sysconf(_SC_PAGESIZE));
  stack_bytes = (stack_bytes + page - 1) / page * page;
  size_t total = stack_bytes + page;
  void* map = mmap(nullptr, total, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (map == MAP_FAILED) return nullptr;
  mprotect(map, page, PROT_NONE);  // guard page below the stack
  auto* f = new Fiber;
  f->entry = entry;
  f->arg = arg;
  f->mapping = map;
  f->mapping_bytes = total;
  f->stack_bottom = static_cast<char*>(map) + page;
  f->stack_bytes = stack_bytes;
#if defined(TARVEK_ASAN)
  // The mapping may reuse the addresses of a deleted fiber that stopped inside a call: its
  // frames' poison would still lie over the new stack.
  ASAN_UNPOISON_MEMORY_REGION(f->stack_bottom, f->stack_bytes);
#endif
  f->context = ctx::make_fcontext(static_cast<char*>(map) + total, stack_bytes, trampoline);
  return f;
}

void fiber_switch(Fiber* to) {
  Fiber* self = fiber_current();
  if (to == self) return;
  t_current = to;
  void* fake_stack = nullptr;
  before_switch(&fake_stack, to);
  ctx::transfer_t t = ctx::jump_fcontext(to->context, self);
  // Resumed: record where the fiber that switched to us stopped.
  auto* from = static_cast<Fiber*>(t.data);
  from->context = t.fctx;
  after_switch(fake_stack, from);
}

void fiber_delete(Fiber* fiber) {
  if (!fiber || fiber == &t_thread_fiber || fiber == t_current) return;
  munmap(fiber->mapping, fiber->mapping_bytes);
  delete fiber;
}

}  // namespace host
