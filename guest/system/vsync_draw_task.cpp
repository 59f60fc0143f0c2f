// The vsync draw task: while the main thread does long work that draws nothing, a second guest
// thread wakes at every vertical-blank start and draws a frame (the presented picture, a cleared
// target, the log and console overlay or a caller's callback, and the task's fade). Starting it
// fades in and stopping it fades out; the caller gets the screen back only once the fade has run
// out. While it runs the main thread sits below the draw thread and the log takes its semaphore.
#include "guest/display/display.h"
#include "guest/oslib/oslib.h"
#include "guest/platform/cxx.h"
#include "guest/render/render.h"
#include "guest/system/support.h"
#include "guest/system/system.h"

namespace guest {
namespace vsync_draw_task_detail {

// VsyncDrawTask.
constexpr u32 TASK_STACK = VSYNC_DRAW_TASK, TASK_STACK_BYTES = 0x800;
constexpr u32 TASK_MODE = VSYNC_DRAW_TASK + 2048;
constexpr u32 TASK_CALLER_THREAD = VSYNC_DRAW_TASK + 2052;
constexpr u32 TASK_DRAW_THREAD = VSYNC_DRAW_TASK + 2056;
constexpr u32 TASK_IRQ_ID = VSYNC_DRAW_TASK + 2060;
constexpr u32 TASK_FADE = VSYNC_DRAW_TASK + 2072;
constexpr u32 TASK_SAVED_SETTING = VSYNC_DRAW_TASK + 2092;
constexpr u32 TASK_RUNNING = VSYNC_DRAW_TASK + 2096;
constexpr u32 TASK_BYTE_2098 = VSYNC_DRAW_TASK + 2098;
// Fields by offset from the record, for the routines that take the record's address.
constexpr u32 REC_MODE = 2048, REC_CALLBACK = 2068, REC_FADE_STATE = 2072, REC_OVERLAY = 2097;
constexpr u32 FADE_STATE = 0, FADE_LEVEL = 4, FADE_RATE = 12;
constexpr s32 FADE_IDLE = 0, FADE_RISING = 1, FADE_RISEN = 2, FADE_FALLING = 3;
constexpr f32 TASK_FADE_RATE = 3.0f;
constexpr s32 MODE_OVERLAY = 1;

constexpr s32 DRAW_THREAD_PRIORITY = 9, CALLER_PRIORITY_RUNNING = 10, CALLER_PRIORITY_STOPPED = 1;
constexpr u32 INTC_VBLANK_START = 2;

// ThreadParam of CreateThread.
constexpr u32 THREAD_PARAM_ENTRY = 4, THREAD_PARAM_STACK = 8, THREAD_PARAM_STACK_SIZE = 12;
constexpr u32 THREAD_PARAM_GP = 16, THREAD_PARAM_PRIORITY = 20, THREAD_PARAM_OPTION = 32;
constexpr u32 THREAD_PARAM_BYTES = 48;

constexpr u32 PAD_DEVICE_ACTIVE = 0x3ce4cc;

constexpr u32 TASK_START_ENTRY = 0x1b8850, TASK_STOP_ENTRY = 0x1b8990, TASK_IRQ_ENTRY = 0x1b8a10;
constexpr u32 TASK_THREAD_ENTRY = 0x1b8a40, TASK_WAIT_FADE_ENTRY = 0x1b8b50;

// Slot +8 of both packet contexts with one setting word, the VIF1 context first.
void packet_contexts_set(GuestContext& c, u32 setting) {
  for (u32 word : {system_support::DMAPKT_VIF1_CONTEXT, system_support::DMAPKT_GIF_CONTEXT}) {
    const u32 context = mem_load32(word);
    cxx_vcall(c, context, system_support::DMAPKT_OP_SET, setting);
  }
}

f32 frame_time() { return fpu_div(1.0f, mem_loadf(DISP_FIELD_RATE)); }

}  // namespace vsync_draw_task_detail

using namespace vsync_draw_task_detail;

void task_vsync_init(GuestContext& c, u32 function) {
  mem_storef(TASK_FADE + FADE_RATE, TASK_FADE_RATE);
  mem_store32(TASK_FADE + FADE_STATE, u32(FADE_IDLE));
  mem_storef(TASK_FADE + FADE_LEVEL, 0.0f);
  mem_store32(TASK_MODE, 0);
  mem_store8(TASK_RUNNING, 0);
  mem_store8(VSYNC_DRAW_TASK + REC_OVERLAY, 0);
  mem_store8(TASK_BYTE_2098, 0);
  mem_store32(VSYNC_DRAW_TASK + REC_CALLBACK, 0);
  if (function != 0) ps2_call(c, function);
}
GUEST_FUNCTION(task_vsync_init, 0x1b87e0)

void task_start_vsync_draw(GuestContext& c, s32 mode) {
  mem_store32(TASK_MODE, u32(mode));
  if (mem_load8(TASK_RUNNING) != 0) return;
  const u32 vif1 = mem_load32(system_support::DMAPKT_VIF1_CONTEXT);
  mem_store32(TASK_SAVED_SETTING,
              cxx_vcall<u32>(c, vif1, system_support::DMAPKT_OP_GET));
  packet_contexts_set(c, 1);
  disp_wait_packets(c);
  log_set_sema_mode(c, 1);
  mem_store32(TASK_FADE + FADE_STATE, u32(FADE_RISING));

  const s32 caller = os_syscall32(c, TASK_START_ENTRY, SYS_GET_THREAD_ID);
  mem_store32(TASK_CALLER_THREAD, u32(caller));
  os_syscall32(c, TASK_START_ENTRY, SYS_CHANGE_THREAD_PRIORITY, u32(caller),
               u32(CALLER_PRIORITY_RUNNING));
  // The thread's parameter record, in a frame without destructor: kernel calls switch threads.
  const u32 param = os_frame_push(c, THREAD_PARAM_BYTES);
  for (u32 i = 0; i < THREAD_PARAM_BYTES; i += 4) mem_store32(param + i, 0);
  mem_store32(param + THREAD_PARAM_ENTRY, TASK_THREAD_ENTRY);
  mem_store32(param + THREAD_PARAM_STACK, TASK_STACK);
  mem_store32(param + THREAD_PARAM_STACK_SIZE, TASK_STACK_BYTES);
  mem_store32(param + THREAD_PARAM_GP, reg_u32(c, R_GP));
  mem_store32(param + THREAD_PARAM_PRIORITY, u32(DRAW_THREAD_PRIORITY));
  mem_store32(param + THREAD_PARAM_OPTION, 0);
  const s32 thread = os_syscall32(c, TASK_START_ENTRY, SYS_CREATE_THREAD, param);
  os_frame_pop(c, THREAD_PARAM_BYTES);
  mem_store32(TASK_DRAW_THREAD, u32(thread));
  os_thread_start_fresh(c, u32(thread), 0);
  mem_store32(TASK_IRQ_ID, u32(os_syscall32(c, TASK_START_ENTRY, SYS_ADD_INTC_HANDLER,
                                            INTC_VBLANK_START, TASK_IRQ_ENTRY, 0, u32(-1))));
  task_wait_fade_settled(c, VSYNC_DRAW_TASK);
  mem_store8(TASK_RUNNING, 1);
}
GUEST_FUNCTION(task_start_vsync_draw, 0x1b8850)

u32 task_get_word100(GuestContext&, u32 object) { return mem_load32(object + 100); }
GUEST_FUNCTION(task_get_word100, 0x1b8960)

void task_set_log_overlay(GuestContext&, u8 on) { mem_store8(VSYNC_DRAW_TASK + REC_OVERLAY, on); }
GUEST_FUNCTION(task_set_log_overlay, 0x1b8970)

void task_set_draw_callback(GuestContext&, u32 function) {
  mem_store32(VSYNC_DRAW_TASK + REC_CALLBACK, function);
}
GUEST_FUNCTION(task_set_draw_callback, 0x1b8980)

void task_stop_vsync_draw(GuestContext& c) {
  if (mem_load8(TASK_RUNNING) == 0) return;
  mem_store32(TASK_FADE + FADE_STATE, u32(FADE_FALLING));
  os_syscall32(c, TASK_STOP_ENTRY, SYS_SLEEP_THREAD);  // the draw thread wakes us
  os_syscall32(c, TASK_STOP_ENTRY, SYS_CHANGE_THREAD_PRIORITY, mem_load32(TASK_CALLER_THREAD),
               u32(CALLER_PRIORITY_STOPPED));
  mem_store8(TASK_RUNNING, 0);
  con_reset(c);
  log_set_sema_mode(c, 0);
  packet_contexts_set(c, mem_load32(TASK_SAVED_SETTING));
}
GUEST_FUNCTION(task_stop_vsync_draw, 0x1b8990)

s32 task_vsync_irq(GuestContext& c, u32) {
  os_wakeup_thread_intr(c, mem_load32(TASK_DRAW_THREAD));
  os_ei(c, TASK_IRQ_ENTRY);
  return 0;
}
GUEST_FUNCTION(task_vsync_irq, 0x1b8a10)

// The thread ends through ExitDeleteThread, so nothing with a destructor lives here.
void task_vsync_draw_thread(GuestContext& c) {
  for (;;) {
    if (mem_load8(PAD_DEVICE_ACTIVE) != 0)
      pad_update(c, system_support::PAD_DEVICE, 0, 0);
    if (s32(mem_load32(TASK_FADE + FADE_STATE)) == FADE_IDLE) break;
    fade_update(c, TASK_FADE, frame_time());
    disp_frame_begin(c);
    disp_present(c);
    disp_clear_surface(c, 0, 0, 0, 0);
    rstate_load_defaults(c);
    rstate_emit(c);
    task_draw_overlay(c, VSYNC_DRAW_TASK);
    fade_draw(c, TASK_FADE, 1.0f);
    disp_frame_end(c);
    os_syscall32(c, TASK_THREAD_ENTRY, SYS_SLEEP_THREAD);  // until the next blank
  }
  disp_wait_packets(c);
  os_syscall32(c, TASK_THREAD_ENTRY, SYS_REMOVE_INTC_HANDLER, INTC_VBLANK_START,
               mem_load32(TASK_IRQ_ID));
  os_syscall32(c, TASK_THREAD_ENTRY, SYS_WAKEUP_THREAD, mem_load32(TASK_CALLER_THREAD));
  os_syscall32(c, TASK_THREAD_ENTRY, SYS_EXIT_DELETE_THREAD);
}
GUEST_FUNCTION(task_vsync_draw_thread, 0x1b8a40)

void task_wait_fade_settled(GuestContext& c, u32 record) {
  for (;;) {
    const s32 state = s32(mem_load32(record + REC_FADE_STATE));
    if (state == FADE_IDLE || state == FADE_RISEN) return;
    guest_wait_edge(c, TASK_WAIT_FADE_ENTRY);
  }
}
GUEST_FUNCTION(task_wait_fade_settled, 0x1b8b50)

void task_draw_overlay(GuestContext& c, u32 record) {
  if (s32(mem_load32(record + REC_MODE)) != MODE_OVERLAY) return;
  if (mem_load8(record + REC_OVERLAY) == 0) {
    const u32 callback = mem_load32(record + REC_CALLBACK);
    if (callback != 0) ps2_invoke(c, callback, record);
    return;
  }
  const f32 t = frame_time();
  log_tick(c, t);
  log_draw(c);
  console_tick(c, t);
}
GUEST_FUNCTION(task_draw_overlay, 0x1b8b80)

}  // namespace guest
