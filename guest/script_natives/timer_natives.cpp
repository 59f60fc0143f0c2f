// Module I: the frame clock's scale and pause, timers started on objects (task nodes stepped by
// the timer steps), a timer's removal and elapsed time, a flag of script type 6 objects, and the
// game screen's dialog.
#include "guest/script_natives/natives_private.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"

namespace guest {
namespace timer_natives_detail {

using namespace natives;

constexpr u32 VT_TIMER_ONCE = 0x394cb0, VT_TIMER_NAMED = 0x394ca0, VT_TIMER_NAMED_B = 0x394c90;
constexpr u16 KIND_TIMER_ONCE = 1, KIND_TIMER_NAMED = 11;
constexpr u32 TIMER_DEFAULT_NAME = 0x372598, PAUSE_FLAG_A = 0x399934;
constexpr u32 SCREEN_DIALOG = 4, DIALOG_OP_SHOW = 28;
constexpr u32 ST06_FLAG4829 = 4829;

// A timer node on the owner: header, the class chain below the two bases, elapsed 0, the period
// and (kind 11) the event name. 0 when the pool has no free node or the owner word names no
// object.
u32 timer_start(GuestContext& c, u32 owner, f32 period, std::initializer_list<u32> tables, u16 kind,
                u32 name) {
  if (!rec_task_owner_usable(owner, "a timer native")) return 0;
  const u32 node = rec_task_alloc(c, 32);
  if (node == 0) return 0;
  task_node_begin(node);
  mem_store32(node + TASK_VTABLE, VT_TASK_BASE2);
  for (u32 t : tables) mem_store32(node + TASK_VTABLE, t);
  mem_store16(node + TASK_KIND, kind);
  mem_storef(node + TIMER_ELAPSED, 0.0f);
  mem_storef(node + TIMER_PERIOD, period);
  if (kind == KIND_TIMER_NAMED) mem_store32(node + TIMER_NAME, name);
  rec_task_attach(c, node, owner);
  return node;
}

void dialog_op(GuestContext& c, u32 show, u32 flag) {
  const u32 screen = mem_load32(GAME_SCREEN);
  if (screen == 0) return;
  const u32 dialog = mem_load32(screen + SCREEN_DIALOG);
  if (native_found_object(dialog, "a dialog native", "game screen's dialog", 0))
    ps2_invoke<void>(c, cxx_vslot(dialog, DIALOG_OP_SHOW), dialog, show, flag, 0u);
}

void st06_flag_write(GuestContext& c, u8 value) {
  NativeArgs a(c);
  const u32 object = a.object();
  if (native_is_kind(c, object, ST06_CLASS)) mem_store8(object + ST06_FLAG4829, value);
}

}  // namespace timer_natives_detail

using namespace timer_natives_detail;

void nat_time_scale_set(GuestContext& c) {
  NativeArgs a(c);
  const f32 s = a.real();
  if (s < 1.0f && s <= 0.0f) {
    sys_timer_pause_a(c);
  } else if (s > 0.0f && s < 1.0f) {
    if (mem_load32(PAUSE_FLAG_A) != 0) sys_timer_resume_a(c);
    sys_timer_pause_b(c);
    sys_timer_set_scale_pause(c, s);
  } else if (s >= 1.0f) {
    if (mem_load32(PAUSE_FLAG_A) != 0) sys_timer_resume_a(c);
    sys_timer_resume_b(c);
  }
}
GUEST_FUNCTION(nat_time_scale_set, 0x1a9e00)

// The owner is the first word the interpreter entered the native with (the native object of a
// method call).
void nat_timer_once_start_self(GuestContext& c, u32 owner) {
  NativeArgs a(c);
  const f32 period = a.real();
  timer_start(c, owner, period, {VT_TIMER_ONCE}, KIND_TIMER_ONCE, 0);
}
GUEST_FUNCTION(nat_timer_once_start_self, 0x1a9ea0)

void nat_timer_start(GuestContext& c) {
  NativeArgs a(c);
  const u32 owner = a.object();
  const f32 period = a.real();
  script_push_int(c, s32(timer_start(c, owner, period, {VT_TIMER_NAMED}, KIND_TIMER_NAMED,
                                     TIMER_DEFAULT_NAME)));
}
GUEST_FUNCTION(nat_timer_start, 0x1a9f80)

void nat_timer_start_named(GuestContext& c) {
  NativeArgs a(c);
  const u32 owner = a.object();
  const f32 period = a.real();
  const u32 name = a.string();
  script_push_int(c, s32(timer_start(c, owner, period, {VT_TIMER_NAMED}, KIND_TIMER_NAMED, name)));
}
GUEST_FUNCTION(nat_timer_start_named, 0x1aa070)

void nat_timer_b_start(GuestContext& c) {
  NativeArgs a(c);
  const u32 owner = a.object();
  const f32 period = a.real();
  script_push_int(c, s32(timer_start(c, owner, period, {VT_TIMER_NAMED, VT_TIMER_NAMED_B},
                                     KIND_TIMER_NAMED, TIMER_DEFAULT_NAME)));
}
GUEST_FUNCTION(nat_timer_b_start, 0x1aa160)

// A reference of 0 (no variable) is an empty variable.
void nat_task_remove_ref(GuestContext& c) {
  NativeArgs a(c);
  const u32 ref = a.reference();
  const u32 node = ref != 0 ? mem_load32(ref) : 0;
  if (!native_task_node(node, "nat_task_remove_ref")) return;
  mem_store8(node + TIMER_FLAGS, mem_load8(node + TIMER_FLAGS) | startup::TASK_REMOVE);
  mem_store32(ref, 0);
}
GUEST_FUNCTION(nat_task_remove_ref, 0x1aa260)

void nat_timer_elapsed_get(GuestContext& c) {
  NativeArgs a(c);
  const u32 node = u32(a.integer());
  script_push_float(c, native_task_node(node, "nat_timer_elapsed_get")
                          ? mem_loadf(node + TIMER_ELAPSED)
                          : -1.0f);
}
GUEST_FUNCTION(nat_timer_elapsed_get, 0x1aa2b0)

// A null object, or one of another class, is not written.
void nat_st06_flag4829_set(GuestContext& c) { st06_flag_write(c, 1); }
GUEST_FUNCTION(nat_st06_flag4829_set, 0x1aa300)

void nat_st06_flag4829_clear(GuestContext& c) { st06_flag_write(c, 0); }
GUEST_FUNCTION(nat_st06_flag4829_clear, 0x1aa330)

void nat_dialog_show(GuestContext& c) {
  NativeArgs a(c);
  const u32 listener = a.object();
  const u8 flag = a.flag();
  const u32 screen = mem_load32(GAME_SCREEN);
  if (screen == 0) return;
  const u32 dialog = mem_load32(screen + SCREEN_DIALOG);
  if (listener != 0 && dialog != 0) game_play_set_pause_listener(c, dialog, listener);
  dialog_op(c, 1, flag);
}
GUEST_FUNCTION(nat_dialog_show, 0x1aa360)

void nat_dialog_hide(GuestContext& c) { dialog_op(c, 0, 0); }
GUEST_FUNCTION(nat_dialog_hide, 0x1aa3e0)

void native_register_module_i(GuestContext& c) {
  static constexpr NativeEntry ROWS[] = {
      {0x3724b8, 0x1a9f80}, {0x3724d0, 0x1aa070}, {0x3724f0, 0x1aa160},
      {0x372510, 0x1aa260}, {0x372520, 0x1aa2b0}, {0x372540, 0x1aa300},
      {0x372560, 0x1aa330}, {0x372578, 0x1aa360}, {0x372588, 0x1aa3e0}};
  script_register_native(c, 0x372490, 0x1a9e00);
  script_register_native_alt(c, 0x3724a8, 0x1a9ea0);
  native_register_rows(c, ROWS);
}
GUEST_FUNCTION(native_register_module_i, 0x1aa420)

}  // namespace guest
