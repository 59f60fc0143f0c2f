// Module A: natives that start tasks on game objects (a free task-pool node turned into a task of
// one kind, its payload filled from the script's arguments) and that stop tasks whose handle a
// script keeps in a variable. What each kind does when stepped lies in its table of operations.
#include "guest/math/vu0_ops.h"
#include "guest/script/script.h"
#include "guest/script_natives/natives_private.h"

namespace guest {
namespace task_natives_detail {

using namespace natives;

// Task kinds and tables.
constexpr u32 VT_INST_LINK = 0x395800, VT_INST_LINK_A = 0x3957f0, VT_INST_LINK_B = 0x3957e0;
constexpr u32 VT_DIR = 0x3957d0, VT_DIR_EXT = 0x3957c0, VT_LINK = 0x3957b0;
constexpr u32 VT_FROM_POSITION = 0x3957a0, VT_THREE_KEYS = 0x394b70;
constexpr u16 KIND_INST_LINK_A = 8, KIND_INST_LINK_B = 9, KIND_DIR = 4, KIND_DIR_EXT = 5;
constexpr u16 KIND_LINK = 6, KIND_FROM_POSITION = 10, KIND_THREE_KEYS = 24;
// Payloads.
constexpr u32 INSTLINK_WORD = 28, INSTLINK_VALUE = 32, SINST_LINK_WORD = 36;
constexpr u32 SINST_WORD_A = 488, SINST_WORD_B = 492;
constexpr u32 DIR_MODE = 28, DIR_FLAG = 29, DIR_COUNT = 32, DIR_DURATION = 36, DIR_A = 40;
constexpr u32 DIR_B = 44, DIR_VEC = 48, DIR_UNIT = 64, DIR_TARGET = 80, DIR_FINISH = 88;
constexpr u32 DIR_FLAG1 = 96, DIR_FLAG2 = 97, DIR_EXT_B = 100;
constexpr u32 DIR_FINISH_REQUEST = 2;
constexpr u32 LINK_FIRST = 28, LINK_THIRD = 32, LINK_VEC = 48;
constexpr u32 FROMPOS_WORD20 = 20, FROMPOS_F = 24, FROMPOS_N = 28, FROMPOS_BASE = 32;
constexpr u32 FROMPOS_VEC = 48, FROMPOS_ENTRY_WORD = 64;
constexpr u32 KEYS_POINTS = 32, KEYS_G = 80, KEYS_F = 92, KEYS_FIRST = 104;
// The stop notice (36 bytes).
constexpr u32 STOP_MSG_TABLE = 0x3953e0, STOP_MSG_CODE = 4, STOP_MSG_BYTES = 36;
constexpr u32 STOP_MSG_VALUE = 32;

inline void copy_xyz(u32 dst, u32 src) {
  for (u32 k = 0; k < 12; k += 4) mem_store32(dst + k, mem_load32(src + k));
}

// A task of the chain below the two bases: header, then each table, the kind's own last.
void start_chain(u32 node, std::initializer_list<u32> tables, u16 kind) {
  task_node_begin(node);
  mem_store32(node + TASK_VTABLE, VT_TASK_BASE2);
  for (u32 t : tables) mem_store32(node + TASK_VTABLE, t);
  mem_store16(node + TASK_KIND, kind);
}

// dir scaled to unit length on x, y and z by the reciprocal square root of its dot product (VU0),
// into the quadword at `out`; a zero vector stays zero.
void unit_vector(GuestContext& c, u32 out, u32 dir) {
  using namespace vu0;
  lqc2(c, 1, dir);
  normalize_xyz(c, 1, 3);
  sqc2(c, 1, out);
}

// The kind-8 and kind-9 tasks: the address of word +36 of the source's script instance and a
// copy of one of its words.
void inst_link(GuestContext& c, u32 vtable, u16 kind, u32 word) {
  NativeArgs a(c);
  const u32 source = a.object(), owner = a.object();
  if (source == 0 || owner == 0 ||
      !native_object_in_ram(source, SCRIPTABLE_INSTANCE, "an instance-link task native",
                            "left out") ||
      !rec_task_owner_usable(owner, "an instance-link task native"))
    return;
  // A source without its script instance (word +196 of 0) has no words to link.
  const u32 inst = mem_load32(source + SCRIPTABLE_INSTANCE);
  if (!native_word_present(inst, "an instance-link task native", "source's instance")) return;
  const u32 node = rec_task_alloc(c, 64);
  if (node == 0) return;
  start_chain(node, {VT_INST_LINK, vtable}, kind);
  mem_store32(node + INSTLINK_WORD, inst + SINST_LINK_WORD);
  mem_store32(node + INSTLINK_VALUE, mem_load32(inst + word));
  ps2_invoke<void>(c, cxx_vslot(node, TASK_SLOT_INIT, TASK_VTABLE), node);
  rec_task_attach(c, node, owner);
}

// The kind-4 and kind-5 tasks; `ext` adds the second float and the two flags of kind 5.
void dir_task(GuestContext& c, bool timed, bool ext) {
  NativeArgs a(c);
  const u32 target = a.object(), owner = a.object();
  const f32 fa = a.real();
  const s32 count = timed ? 0 : a.integer();
  const f32 duration = timed ? a.real() : 0.0f;
  const u32 dir = a.vector(), vec = a.vector();
  const f32 fb = a.real();
  const f32 fd = ext ? a.real() : 0.0f;
  const u8 flag1 = a.flag();
  const u8 flag2 = ext ? a.flag() : 0;
  const u32 scratch = a.space(16);
  // The target receives the end message (its class, serial and instance are read): a word that
  // names no object starts no task, as a null target does.
  u32 node = 0;
  if (target != 0 && owner != 0 &&
      native_object_in_ram(target, SCRIPTABLE_INSTANCE, "a direction task native",
                           "no task is started") &&
      rec_task_owner_usable(owner, "a direction task native"))
    node = rec_task_alloc(c, ext ? 112 : 96);
  if (node != 0) {
    if (ext)
      start_chain(node, {VT_DIR, VT_DIR_EXT}, KIND_DIR_EXT);
    else
      start_chain(node, {VT_DIR}, KIND_DIR);
    mem_store8(node + DIR_MODE, timed ? 1 : 0);
    mem_store8(node + DIR_FLAG, ext ? 1 : flag1);
    mem_store32(node + DIR_COUNT, u32(count));
    mem_storef(node + DIR_DURATION, duration);
    mem_storef(node + DIR_A, fa);
    mem_storef(node + DIR_B, ext ? fd : fb);
    copy_xyz(node + DIR_VEC, vec);
    unit_vector(c, scratch, dir);
    copy_xyz(node + DIR_UNIT, scratch);
    mem_store32(node + DIR_TARGET, target);
    if (ext) {
      mem_store8(node + DIR_FLAG1, flag1);
      mem_store8(node + DIR_FLAG2, flag2);
      mem_storef(node + DIR_EXT_B, fb);
    }
    ps2_invoke<void>(c, cxx_vslot(node, TASK_SLOT_INIT, TASK_VTABLE), node);
    rec_task_attach(c, node, owner);
  }
  script_push_int(c, s32(node));
}

}  // namespace task_natives_detail

using namespace task_natives_detail;

void nat_task_add_inst_link_a(GuestContext& c) {
  inst_link(c, VT_INST_LINK_A, KIND_INST_LINK_A, SINST_WORD_A);
}
GUEST_FUNCTION(nat_task_add_inst_link_a, 0x1a2530)

void nat_task_add_inst_link_b(GuestContext& c) {
  inst_link(c, VT_INST_LINK_B, KIND_INST_LINK_B, SINST_WORD_B);
}
GUEST_FUNCTION(nat_task_add_inst_link_b, 0x1a2670)

void nat_task_add_dir_count(GuestContext& c) { dir_task(c, false, false); }
GUEST_FUNCTION(nat_task_add_dir_count, 0x1a27b0)

void nat_task_add_dir_timed(GuestContext& c) { dir_task(c, true, false); }
GUEST_FUNCTION(nat_task_add_dir_timed, 0x1a2950)

void nat_task_add_dir_ext(GuestContext& c) { dir_task(c, false, true); }
GUEST_FUNCTION(nat_task_add_dir_ext, 0x1a2af0)

// A reference of 0 (no variable) is an empty variable.
void nat_task_stop_notify(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object(), ref = a.reference();
  if (!native_has_table(object, "nat_task_stop_notify") || ref == 0) return;
  const u32 task = mem_load32(ref);
  if (!native_task_node(task, "nat_task_stop_notify")) return;
  if (mem_load8(task + DIR_FLAG) == 0) {
    const f32 value = mem_loadf(task + DIR_B);
    rec_task_detach(c, task);
    const u32 msg = a.space(48);
    mem_store32(msg + SMSG_VTABLE, STOP_MSG_TABLE);
    mem_store16(msg + SMSG_CODE, STOP_MSG_CODE);
    mem_store16(msg + SMSG_SIZE, STOP_MSG_BYTES);
    for (u32 k = 8; k < 20; k += 4) mem_store32(msg + k, 0);
    objref_set_target(c, msg, object);
    mem_storef(msg + STOP_MSG_VALUE, value);
    obj_vcall<void>(c, object, GOBJ_SLOT_MESSAGE, msg);
  } else {
    mem_store32(task + DIR_FINISH, DIR_FINISH_REQUEST);
  }
  mem_store32(ref, 0);
}
GUEST_FUNCTION(nat_task_stop_notify, 0x1a2cd0)

void nat_task_add_link(GuestContext& c) {
  NativeArgs a(c);
  const u32 first = a.object(), owner = a.object(), third = a.object(), v = a.vector();
  // The step keeps the owner in the third object's frame (its matrix and word +36 are read); a
  // first or third word that names no object starts no task, as a null one does.
  u32 node = 0;
  if (first != 0 && owner != 0 && third != 0 &&
      native_object_in_ram(first, GOBJ_VTABLE, "nat_task_add_link", "no task is started") &&
      native_object_in_ram(third, GOBJ_MATRIX + 60, "nat_task_add_link", "no task is started") &&
      rec_task_owner_usable(owner, "nat_task_add_link"))
    node = rec_task_alloc(c, 64);
  if (node != 0) {
    start_chain(node, {VT_LINK}, KIND_LINK);
    mem_store32(node + LINK_FIRST, first);
    mem_store32(node + LINK_THIRD, third);
    copy_xyz(node + LINK_VEC, v);
    rec_task_attach(c, node, owner);
  }
  script_push_int(c, s32(node));
}
GUEST_FUNCTION(nat_task_add_link, 0x1a2da0)

void nat_task_remove_if_object(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object(), ref = a.reference();
  if (object == 0 || ref == 0) return;
  if (!native_task_node(mem_load32(ref), "nat_task_remove_if_object")) return;
  rec_task_detach(c, mem_load32(ref));
  mem_store32(ref, 0);
}
GUEST_FUNCTION(nat_task_remove_if_object, 0x1a2ee0)

void nat_task_add_three_keys(GuestContext& c) {
  NativeArgs a(c);
  const u32 given = a.object(), owner = a.object();
  // The task is made whatever its first object is, a null one kept as 0: a word that names no
  // object is kept as 0 too.
  const u32 first = given == 0 || native_object_in_ram(given, GOBJ_VTABLE,
                                                     "nat_task_add_three_keys",
                                                     "the task keeps no first object")
                        ? given
                        : 0;
  u32 p[3];
  f32 f[3], g[3];
  for (u32 i = 0; i < 3; ++i) {
    p[i] = a.vector();
    f[i] = a.real();
    g[i] = a.real();
  }
  const u32 node =
      rec_task_owner_usable(owner, "nat_task_add_three_keys") ? rec_task_alloc(c, 112) : 0;
  if (node != 0) {
    start_chain(node, {VT_THREE_KEYS}, KIND_THREE_KEYS);
    for (u32 i = 0; i < 3; ++i) {
      copy_xyz(node + KEYS_POINTS + 16 * i, p[i]);
      mem_storef(node + KEYS_F + 4 * i, f[i]);
      mem_storef(node + KEYS_G + 4 * i, g[i]);
    }
    mem_store32(node + KEYS_FIRST, first);
    rec_task_attach(c, node, owner);
  }
  script_push_int(c, s32(node));
}
GUEST_FUNCTION(nat_task_add_three_keys, 0x1a3050)

void nat_task_remove(GuestContext& c) {
  NativeArgs a(c);
  a.object();
  const u32 ref = a.reference();
  if (ref == 0 || !native_task_node(mem_load32(ref), "nat_task_remove")) return;
  rec_task_detach(c, mem_load32(ref));
  mem_store32(ref, 0);
}
GUEST_FUNCTION(nat_task_remove, 0x1a31d0)

// `entry_word` is the first argument word the interpreter entered the native with: its own entry
// for a global native, the native object for a method.
void nat_task_add_from_position(GuestContext& c, u32 entry_word) {
  NativeArgs a(c);
  const u32 owner = a.object(), v = a.vector();
  const f32 f = a.real();
  const s32 n = a.integer();
  if (owner == 0 || !rec_task_owner_usable(owner, "nat_task_add_from_position")) return;
  const u32 node = rec_task_alloc(c, 80);
  if (node == 0) return;
  start_chain(node, {VT_FROM_POSITION}, KIND_FROM_POSITION);
  mem_store32(node + FROMPOS_WORD20, 0);
  mem_storef(node + FROMPOS_F, f);
  mem_store32(node + FROMPOS_N, u32(n));
  for (u32 k = 0; k < 16; k += 4)
    mem_store32(node + FROMPOS_BASE + k, mem_load32(owner + GOBJ_VECTOR2 + k));
  copy_xyz(node + FROMPOS_VEC, v);
  mem_store32(node + FROMPOS_ENTRY_WORD, entry_word);
  rec_task_attach(c, node, owner);
}
GUEST_FUNCTION(nat_task_add_from_position, 0x1a2f30)

void native_register_module_a(GuestContext& c) {
  static constexpr NativeEntry ROWS[] = {
      {0x370f50, 0x1a24b0}, {0x370f70, 0x1a2530}, {0x370f90, 0x1a2670}, {0x370fb0, 0x1a27b0},
      {0x370fd0, 0x1a2950}, {0x370ff0, 0x1a2af0}, {0x371010, 0x1a2cd0}, {0x371030, 0x1a2da0},
      {0x371050, 0x1a2ee0}, {0x371070, 0x1a3050}, {0x371090, 0x1a31d0}};
  native_register_rows(c, ROWS);
  script_register_native_alt(c, 0x3710a8, 0x1a2f30);
}
GUEST_FUNCTION(native_register_module_a, 0x1a3220)

}  // namespace guest
