// What the native modules share: the argument pops into a frame on the guest stack, the class
// test, the registration loop, the task-pool services and the classes and fields the natives
// touch. The services of modules not translated yet are reached by guest address.
#pragma once
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_natives/script_natives.h"
#include "guest/state_handlers/target_queries.h"
#include "guest/world/world.h"

namespace guest {
namespace natives {

// Pops a native's script arguments in the order the script passed them, each into its own slot
// of a frame on the guest stack (vectors 16-byte aligned), and answers the popped value.
class NativeArgs {
 public:
  explicit NativeArgs(GuestContext& c, u32 bytes = 256) : c_(c), frame_(c, bytes), size_(bytes) {}
  u32 object() { return pop4(script_pop_native_object); }
  s32 integer() { return s32(pop4(script_pop_int)); }
  f32 real() { return f32_from_bits(pop4(script_pop_float)); }
  u8 flag() {
    const u32 at = take(4);
    script_pop_bool(c_, at);
    return mem_load8(at);
  }
  u32 string() { return pop4(script_pop_string); }
  u32 instance() { return pop4(script_pop_instance); }
  u32 reference() { return pop4(script_pop_instance_2); }
  // A popped vector: the address of its Vec4 (x, y, z popped, w as the frame held it).
  u32 vector() {
    const u32 at = take(16);
    script_pop_vector(c_, at);
    return at;
  }
  // Scratch space in the frame (16-byte aligned).
  u32 space(u32 bytes) { return take(bytes); }

 private:
  u32 pop4(void (*pop)(GuestContext&, u32)) {
    const u32 at = take(4);
    pop(c_, at);
    return mem_load32(at);
  }
  u32 take(u32 bytes) {
    const u32 align = bytes >= 16 ? 16 : 4;
    used_ = (used_ + align - 1) & ~(align - 1);
    const u32 at = frame_.at(used_);
    used_ += bytes;
    if (used_ > size_) guest_fatal("native frame of %u bytes too small", size_);
    return at;
  }
  GuestContext& c_;
  GuestFrame frame_;
  u32 size_, used_ = 0;
};

// The class test of the natives: a null object fails it.
inline bool native_is_kind(GuestContext& c, u32 object, u32 descriptor) {
  return object != 0 && obj_is_kind_of(c, object, descriptor);
}

// The native object of a script instance when it is of the class, else 0 (the class test itself
// answers only 1 or 0).
inline u32 native_instance_object(GuestContext& c, u32 instance, u32 descriptor) {
  return script_instance_is_kind_of(c, instance, descriptor) != 0
             ? mem_load32(instance + SINST_NATIVE)
             : 0;
}

// One row of a module's registration: the guest address of the native's name text and its entry.
struct NativeEntry {
  u32 name, entry;
};
template <size_t N>
void native_register_rows(GuestContext& c, const NativeEntry (&rows)[N]) {
  for (const NativeEntry& r : rows) script_register_native(c, r.name, r.entry);
}

// ---- task pool (reached by guest address) ----
constexpr u32 REC_TASK_ATTACH = 0x24d2f0, REC_TASK_DETACH = 0x24d370, REC_TASK_ALLOC = 0x24d670;
inline u32 native_task_alloc(GuestContext& c, u32 size) {
  return ps2_invoke<u32>(c, REC_TASK_ALLOC, size, 0u);
}
inline void native_task_attach(GuestContext& c, u32 node, u32 owner) {
  ps2_invoke<void>(c, REC_TASK_ATTACH, node, owner);
}
inline void native_task_detach(GuestContext& c, u32 node) {
  ps2_invoke<void>(c, REC_TASK_DETACH, node);
}
using startup::TASK_KIND_VIEWFX;
using startup::TASK_VTABLE;
using startup::VIEWFX_PARAMS;
using startup::VIEWFX_VECTOR;
using startup::VT_TASK_EFFECT;
using startup::VT_TASK_VIEWFX;
constexpr u32 VT_TASK_BASE2 = 0x393818;  // the second base class of the natives' tasks
constexpr u32 TASK_SLOT_INIT = 12;       // the operation a task runs once its payload is in

// ---- classes ----
constexpr u32 COBJ_CLASS = CONTROLLED_OBJECT_CLASS, ST51_CLASS = 0x38a630, ST12_CLASS = 0x38c670;
constexpr u32 ST03_CLASS = 0x38b2a8, ST16_CLASS = 0x369008, ST06_CLASS = 0x389f48;
constexpr u32 ST27_CLASS = 0x36e120;

// The keyed directory the natives look their tables up in, and the game screen.
constexpr u32 KEYTABLE_SLOT = 3, GAME_SCREEN = 0x399500;
// The counter-object family (its pair of counter words), the object-slot table and the
// data-table category of the records that messages carry.
constexpr u32 STB1_CLASS = 0x36f718, STB1_GET_PAIR = 0x190f30, OBJSLOT_GET = 0x146850;
constexpr u32 RECORD_CATEGORY = 3;

inline f32 lane(u32 v, u32 k) { return mem_loadf(v + 4 * k); }
// Dot product over x, y, z summed as (x + y) + z.
inline f32 dot3(u32 a, u32 b) {
  return fpu_add(fpu_add(fpu_mul(lane(a, 0), lane(b, 0)), fpu_mul(lane(a, 1), lane(b, 1))),
                 fpu_mul(lane(a, 2), lane(b, 2)));
}

// The area messages of module K (their tables are game data): code 18 carries a category-3
// record, code 21 an amount.
constexpr u32 MSG_RECORD_TABLE = 0x3944e0, MSG_RECORD_CODE = 18;
constexpr u32 MSG_AMOUNT_TABLE = 0x394cc0, MSG_AMOUNT_CODE = 21;
void send_record_message(GuestContext& c, u32 receiver, u32 sender, u32 record);

// GameObject words beside guest/script's: the world item number, the object's controller.
constexpr u32 GOBJ_WORLD_ITEM = 36, GOBJ_CONTROLLER = 208;

}  // namespace natives
}  // namespace guest
