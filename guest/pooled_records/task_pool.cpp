// The task pool: one fixed block of task entries, the global active list the frame walks, and
// the two pending lists through which attach and detach requests made during the walk wait for
// its end. Owners with their own task list keep their tasks there instead. Also the script call
// task, which calls a script function once its delay has passed.
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace task_pool_detail {

inline bool walking() { return mem_load8(TASK_WALKING) != 0; }
inline bool own_list(u32 owner) { return owner != 0 && mem_load8(owner + OBJ_OWN_TASK_FLAG) != 0; }
inline void set_in_use(u32 node, bool on) {
  const u8 f = mem_load8(node + TASK_FLAGS);
  mem_store8(node + TASK_FLAGS, on ? u8(f | TASK_IN_USE) : u8(f & ~TASK_IN_USE));
}
inline void release(u32 node) {
  mem_store32(node + TASK_NEXT, 0);
  mem_store32(node + TASK_PENDING, 0);
  mem_store32(node + TASK_OWNER, 0);
  set_in_use(node, false);
}

// Takes `node` off the list at `head` linked through `link`; true when it was on it.
bool unlink(GuestContext& c, u32 head, u32 link, u32 node) {
  u32 prev = 0;
  for (u32 n = mem_load32(head); n != 0; prev = n, n = mem_load32(n + link), guest_back_edge(c, 0x24d370)) {
    if (n != node) continue;
    mem_store32(prev == 0 ? head : prev + link, mem_load32(n + link));
    return true;
  }
  return false;
}

// Queues `node` on the pending-remove list once. A node still waiting on the pending-add list
// shares the one pending link: it is taken off that list and freed at once instead.
void queue_remove(GuestContext& c, u32 node) {
  for (u32 n = mem_load32(TASK_PENDING_REMOVE); n != 0; n = mem_load32(n + TASK_PENDING), guest_back_edge(c, 0x24d370))
    if (n == node) return;
  if (unlink(c, TASK_PENDING_ADD, TASK_PENDING, node)) {
    release(node);
    return;
  }
  mem_store32(node + TASK_PENDING, mem_load32(TASK_PENDING_REMOVE));
  mem_store32(TASK_PENDING_REMOVE, node);
}

// The first node of `owner` and `kind` on the list at `head` linked through `link`, or 0.
u32 find_on(GuestContext& c, u32 head, u32 link, u32 owner, u32 kind) {
  for (u32 n = mem_load32(head); n != 0; n = mem_load32(n + link), guest_back_edge(c, 0x24d470))
    if (rec_task_owner(n) == owner && mem_load16(n + TASK_KIND) == (kind & 0xffff)) return n;
  return 0;
}

}  // namespace task_pool_detail

using namespace task_pool_detail;

// A pool block the heap cannot give leaves a pool of no entries.
void rec_task_pool_init(GuestContext& c, u32 count, u32 size) {
  const u32 stride = (size + 15) / 16 * 16;
  mem_store32(TASK_POOL_STRIDE, stride);
  mem_store32(TASK_POOL_COUNT, count);
  const u32 base = heap_alloc_aligned(c, count * stride, 16);
  mem_store32(TASK_POOL_BASE, base);
  if (base == 0) mem_store32(TASK_POOL_COUNT, 0);
  for (s32 i = 0; i < s32(mem_load32(TASK_POOL_COUNT)); ++i, guest_back_edge(c, 0x24d210))
    set_in_use(base + u32(i) * stride, false);
  for (u32 a : {TASK_ACTIVE_HEAD, TASK_PENDING_ADD, TASK_PENDING_REMOVE}) mem_store32(a, 0);
  mem_store8(TASK_WALKING, 0);
}
GUEST_FUNCTION(rec_task_pool_init, 0x24d210)

u32 rec_task_alloc(GuestContext& c, u32) {
  const u32 base = mem_load32(TASK_POOL_BASE), stride = mem_load32(TASK_POOL_STRIDE);
  for (s32 i = 0; i < s32(mem_load32(TASK_POOL_COUNT)); ++i, guest_back_edge(c, 0x24d670)) {
    const u32 node = base + u32(i) * stride;
    if ((mem_load8(node + TASK_FLAGS) & TASK_IN_USE) == 0) return node;
  }
  return 0;
}
GUEST_FUNCTION(rec_task_alloc, 0x24d670)

bool rec_task_owner_usable(u32 owner, const char* who, u32 field) {
  if (owner == 0 || (owner >= NULL_PAGE_END && u64(owner) + field + 4 <= RAM_SIZE)) return true;
  static host::DiagLimit limit(32);
  if (limit.take())
    host::diag("[task] %s: the owner 0x%08x names no object in guest RAM: no task is started\n",
               who, owner);
  return false;
}

void rec_task_attach(GuestContext& c, u32 node, u32 owner) {
  if (walking()) {
    mem_store32(node + TASK_PENDING, mem_load32(TASK_PENDING_ADD));
    mem_store32(node + TASK_OWNER, owner);
    mem_store32(TASK_PENDING_ADD, node);
    return;
  }
  if (own_list(owner)) {
    obj_task_push(c, owner, node);
    return;
  }
  mem_store32(node + TASK_NEXT, mem_load32(TASK_ACTIVE_HEAD));
  mem_store32(node + TASK_PENDING, 0);
  mem_store32(node + TASK_OWNER, owner);
  mem_store32(TASK_ACTIVE_HEAD, node);
}
GUEST_FUNCTION(rec_task_attach, 0x24d2f0)

// During a walk the node stays on its list, in use, until the walk ends.
void rec_task_detach(GuestContext& c, u32 node) {
  if (walking()) {
    queue_remove(c, node);
    return;
  }
  const u32 owner = rec_task_owner(node);
  if (own_list(owner)) {
    obj_task_remove(c, owner, node);
    return;
  }
  if (unlink(c, TASK_ACTIVE_HEAD, TASK_NEXT, node)) release(node);
}
GUEST_FUNCTION(rec_task_detach, 0x24d370)

// Nodes waiting to be attached are found first; nodes waiting to be detached are still found.
u32 rec_task_find(GuestContext& c, u32 owner, u32 kind, u32 out) {
  u32 n = find_on(c, TASK_PENDING_ADD, TASK_PENDING, owner, kind);
  if (n == 0) {
    if (own_list(owner)) return obj_task_find(c, owner, kind, out);
    n = find_on(c, TASK_ACTIVE_HEAD, TASK_NEXT, owner, kind);
  }
  if (n == 0) return 0;
  if (out != 0) mem_store32(out, n);
  return 1;
}
GUEST_FUNCTION(rec_task_find, 0x24d470)

void rec_task_detach_owner(GuestContext& c, u32 owner) {
  u32 prev = 0;
  for (u32 n = mem_load32(TASK_ACTIVE_HEAD); n != 0; guest_back_edge(c, 0x24d530)) {
    const u32 next = mem_load32(n + TASK_NEXT);
    if (rec_task_owner(n) != owner) {
      prev = n;
    } else if (walking()) {
      queue_remove(c, n);
      prev = n;
    } else {
      mem_store32(prev == 0 ? TASK_ACTIVE_HEAD : prev + TASK_NEXT, next);
      release(n);
    }
    n = next;
  }
}
GUEST_FUNCTION(rec_task_detach_owner, 0x24d530)

void rec_task_step_all(GuestContext& c, f32 dt) {
  rec_task_walk_begin(c);
  for (u32 n = mem_load32(TASK_ACTIVE_HEAD); n != 0; n = mem_load32(n + TASK_NEXT), guest_back_edge(c, 0x24d6d0)) {
    if ((mem_load8(n + TASK_FLAGS) & TASK_REMOVE) == 0) {
      ps2_invoke<void>(c, cxx_vslot(n, TASK_SLOT_STEP, TASK_VTABLE), n, dt);
      if ((mem_load8(n + TASK_FLAGS) & TASK_REMOVE) == 0) continue;
    }
    rec_task_detach(c, n);
  }
  rec_task_walk_end(c);
}
GUEST_FUNCTION(rec_task_step_all, 0x24d6d0)

void rec_task_walk_begin(GuestContext&) { mem_store8(TASK_WALKING, 1); }
GUEST_FUNCTION(rec_task_walk_begin, 0x24d7a0)

void rec_task_walk_end(GuestContext& c) {
  mem_store8(TASK_WALKING, 0);
  for (u32 n; (n = mem_load32(TASK_PENDING_ADD)) != 0; guest_back_edge(c, 0x24d7b0)) {
    const u32 next = mem_load32(n + TASK_PENDING);
    rec_task_attach(c, n, rec_task_owner(n));
    mem_store32(TASK_PENDING_ADD, next);
  }
  for (u32 n; (n = mem_load32(TASK_PENDING_REMOVE)) != 0; guest_back_edge(c, 0x24d7b0)) {
    const u32 next = mem_load32(n + TASK_PENDING);
    rec_task_detach(c, n);
    mem_store32(TASK_PENDING_REMOVE, next);
  }
}
GUEST_FUNCTION(rec_task_walk_end, 0x24d7b0)

// ---- The script call task ----

u32 rec_task_script_init(GuestContext& c, u32 rec, u32 name, u32 instance) {
  return rec_task_script_init_delayed(c, rec, name, instance, 0.0f);
}
GUEST_FUNCTION(rec_task_script_init, 0x24cfe0)

u32 rec_task_script_init_delayed(GuestContext&, u32 rec, u32 name, u32 instance, f32 delay) {
  task_node_begin(rec);
  mem_store32(rec + TASK_VTABLE, TASK_VT_TIMED);
  mem_store32(rec + TASK_VTABLE, TASK_VT_SCRIPT_CALL);
  mem_store32(rec + STASK_NAME, name);
  mem_store32(rec + STASK_INSTANCE, instance);
  mem_store32(rec + STASK_ARG, 0);
  mem_store16(rec + TASK_KIND, TASK_KIND_SCRIPT_CALL);
  mem_storef(rec + TASK_ELAPSED, 0.0f);
  mem_storef(rec + TASK_DELAY, delay);
  return rec;
}
GUEST_FUNCTION(rec_task_script_init_delayed, 0x24d080)

void rec_task_script_set_arg(GuestContext&, u32 rec, u32 object) {
  mem_store32(rec + STASK_ARG, object);
}
GUEST_FUNCTION(rec_task_script_set_arg, 0x24d120)

// Fires in the first step whose elapsed time reaches the delay, then ends.
void rec_task_script_step(GuestContext& c, u32 rec, f32 dt) {
  const f32 elapsed = fpu_add(mem_loadf(rec + TASK_ELAPSED), dt);
  mem_storef(rec + TASK_ELAPSED, elapsed);
  if (mem_loadf(rec + TASK_DELAY) > elapsed) return;
  rec_task_script_fire(c, rec);
  rec_task_set_remove(rec);
}
GUEST_FUNCTION(rec_task_script_step, 0x24d130)

void rec_task_script_fire(GuestContext& c, u32 rec) {
  const u32 instance = mem_load32(rec + STASK_INSTANCE);
  if (instance == 0) return;
  GuestFrame frame(c, 48);
  const u32 value = frame.at(0), copy = frame.at(24);
  script_value_object(c, value, mem_load32(rec + STASK_ARG));
  for (u32 k = 0; k < 20; k += 4) mem_store32(copy + k, mem_load32(value + k));
  script_call_values(c, instance, mem_load32(rec + STASK_NAME), {copy});
}
GUEST_FUNCTION(rec_task_script_fire, 0x24d190)

}  // namespace guest
