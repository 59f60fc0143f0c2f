// Module K, fourth part: the sequencer's scenes started, queried and stopped by an object's name;
// scene objects moved, turned and queried; task records of the task module; and fields and flags
// of large objects, controlled objects and the counter-object family.
#include "guest/controlled_objects/co_items.h"
#include "guest/large_object/large_object.h"
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/model/model.h"
#include "guest/platform/libc.h"
#include "guest/script/script.h"
#include "guest/script_natives/natives_private.h"
#include "guest/script_types_3/script_types_3.h"
#include "guest/sequencer/sequencer.h"
#include "guest/small_systems/notify_list.h"
#include "guest/state_handlers/state_handlers.h"
#include "guest/startup/startup.h"

namespace guest {
namespace scene_object_natives_detail {

using namespace natives;

// Natives that differ in one detail share a helper that takes the detail as a service pointer, a
// field offset or a flag; the others test their object for null, table or class and then act on
// it. A scene is tied to an object by the hash of its name: nat_scene_start stores the hash in the
// request it builds in frame space, and the time natives ask for the scene by the same hash.
// nat_object_warp and nat_object_set_rotation store the new placement first and then call the
// object's refresh operation. A zone task is known to the script by its node address, which
// nat_zone_task_create returns and the enable and disable natives take back.
constexpr u32 STB1_MODE_BYTE = 422, STB1_BYTE576 = 576;
constexpr u32 NO_ITEM_TEXT = 0x372708, ITEM_SLOT = 44, MODE_SLOT = 136;
constexpr u32 LOBJ_FLAGS489 = 489, LOBJ_FLAGS492 = 492, LOBJ_MACHINE = 496;
constexpr u8 F489_BIT1 = 0x02, F492_BIT7 = 0x80;
constexpr u32 MACHINE_DEF = 4, MACHINE_DEF_FIRST = 16, MACHINE_OP_ENTER = 32, MACHINE_OP_16 = 16;
constexpr s32 STATE_CODE_22 = 22;
constexpr u32 MODEL_OP_HEADING = 48, OBJ_ROTATION_LOCK = 144, OBJ_ANGLES = 128;
constexpr u32 TASK_KIND_VIEWTIMEOUT = 23, TASK_KIND_26 = 26, ZONE_ENABLED = 62;
// The scene start request (100 bytes) and the keyed entry that names the scene.
constexpr u32 SCENE_REQ_FLAGS = 0, SCENE_REQ_SCENE = 8, SCENE_REQ_FOURTH = 12,
              SCENE_REQ_WORD16 = 16, SCENE_REQ_ID = 20;
constexpr u32 SCENE_REQ_REFERENCE = 24, SCENE_REQ_MODE = 28, SCENE_REQ_MATRIX = 32,
              SCENE_REQ_ANCHOR_WORD = 96;
// The last request word lies at +96, so 100 bytes are used; 112 is the next multiple of 16.
constexpr u32 SCENE_REQ_BYTES = 112, KEY_SCENE_CATEGORY = 3, KEY_SCENE = 1003,
              SCENE_ENTRY_WORD = 20;
// The mode tells how the request's matrix was filled: 0 leaves it unwritten, 1 is a copy of the
// anchor's matrix, 2 is an identity matrix with an offset in its last row.
constexpr u32 MODE_NONE = 0, MODE_MATRIX = 1, MODE_OFFSET = 2;

// Copies whole words in ascending order, so the byte count has to be a multiple of 4; the callers
// here pass 16 or 64.
void copy_words(u32 dst, u32 src, u32 bytes) {
  for (u32 k = 0; k < bytes; k += 4) mem_store32(dst + k, mem_load32(src + k));
}

// x r0 + y r1 + z r2 (+ r3 for a point) of the object's world matrix, into out (xyz).
void to_world(u32 out, u32 object, u32 v, bool point) {
  // The matrix rows are 16 bytes apart, the fourth being the translation. With r0 = (0,1,0) and r3
  // = (5,5,0), v = (1,0,0) gives (5,6,0) as a point and (0,1,0) as a direction. out must not
  // overlap v, because out's x is written before y is computed from v.
  const u32 m = object + GOBJ_MATRIX;
  for (u32 k = 0; k < 3; ++k) {
    // The products are added strictly in x, y, z order; floating-point sums grouped another way
    // can differ in the last bits.
    f32 s = fpu_mul(lane(v, 0), lane(m, k));
    s = fpu_add(s, fpu_mul(lane(v, 1), lane(m + 16, k)));
    s = fpu_add(s, fpu_mul(lane(v, 2), lane(m + 32, k)));
    if (point) s = fpu_add(s, lane(m + 48, k));
    mem_storef(out + 4 * k, s);
  }
}

void scene_time_native(GuestContext& c, f32 (*service)(GuestContext&, u32)) {
  NativeArgs a(c);
  const u32 object = a.object();
  // An object with no name (0) has no scene of its own to time.
  const u32 name = object != 0 ? mem_load32(object + GOBJ_NAME) : 0;
  // Both a null object and a nameless one push 0.0, so the script gets a float in every case.
  script_push_float(c, name != 0 ? service(c, name_hash_of(c, name)) : 0.0f);
}

// `field` is the offset of a 16-byte vector inside the object. The words are copied as raw bits,
// and a null object gives a zero vector.
void vector_of(GuestContext& c, u32 field) {
  NativeArgs a(c);
  const u32 object = a.object();
  const u32 out = a.space(16);
  for (u32 k = 0; k < 16; k += 4)
    mem_store32(out + k, object != 0 ? mem_load32(object + field + k) : 0);
  script_push_vec3(c, out);
}

void to_world_native(GuestContext& c, bool point) {
  NativeArgs a(c);
  const u32 object = a.object(), v = a.vector();
  const u32 out = a.space(16);
  // The input is copied to the output first, so with a null object the script gets its own vector
  // back unchanged.
  copy_words(out, v, 16);
  if (object != 0) to_world(out, object, v, point);
  script_push_vec3(c, out);
}

void zone_enable(GuestContext& c, u8 on) {
  NativeArgs a(c);
  // The task arrives as a plain integer, the node address a script got from nat_zone_task_create.
  // The byte is written only when the task pool confirms the word as one of its nodes.
  const u32 task = u32(a.integer());
  if (native_task_node(task, "a zone task's native")) mem_store8(task + ZONE_ENABLED, on);
}

void lock_native(GuestContext& c, void (*set)(GuestContext&, u32, u8)) {
  NativeArgs a(c);
  const u32 object = a.object();
  const u8 on = a.flag();
  if (native_is_kind(c, object, COBJ_CLASS)) set(c, object, on);
}

}  // namespace scene_object_natives_detail

using namespace scene_object_natives_detail;

void nat_scene_start(GuestContext& c) {
  NativeArgs a(c, 512);
  const s32 resource = a.integer();
  const u32 named = a.object(), anchor = a.object(), reference = a.object(), fourth = a.object();
  const u8 use_matrix = a.flag();
  // The scene is found in two steps: the directory gives the entry for the resource number, and
  // key 1003 inside that entry gives the value that holds the scene. A null `named` skips both and
  // leaves the value 0.
  const u32 entry =
      named != 0 ? game_keytable_find(c, KEYTABLE_SLOT, KEY_SCENE_CATEGORY, resource) : 0;
  const u32 value = entry != 0 ? table16_find(c, entry, KEY_SCENE) : 0;
  // A value that is no scene record object the directory made holds no scene (one line).
  if (!keyed_holder_is(value, res_type_class(KEY_SCENE), "scene", "scene record")) {
    // The script expects a result on this path too, so false is pushed before leaving.
    script_push_bool(c, 0);
    return;
  }
  const u32 scene = mem_load32(value + SCENE_ENTRY_WORD);
  const u32 r = a.space(SCENE_REQ_BYTES), point = a.space(16), inverse = a.space(64);
  // Clears bit 0, sets bit 1 and leaves the other six bits as they are: 0x01 becomes 0x02.
  mem_store8(r + SCENE_REQ_FLAGS, u8((mem_load8(r + SCENE_REQ_FLAGS) & ~1u) | 2u));
  mem_store32(r + SCENE_REQ_SCENE, scene);
  mem_store32(r + SCENE_REQ_FOURTH, fourth);
  mem_store32(r + SCENE_REQ_WORD16, 0);
  // This is the hash scene_time_native computes, so the elapsed and length natives reach the scene
  // through the same named object.
  mem_store32(r + SCENE_REQ_ID, name_hash_of(c, mem_load32(named + GOBJ_NAME)));
  mem_store32(r + SCENE_REQ_REFERENCE, reference);
  mem_store32(r + SCENE_REQ_MODE, MODE_NONE);
  // Without an anchor the mode stays MODE_NONE, and neither the matrix nor the anchor word is
  // written.
  if (anchor != 0) {
    if (use_matrix != 0) {
      mem_store32(r + SCENE_REQ_MODE, MODE_MATRIX);
      copy_words(r + SCENE_REQ_MATRIX, anchor + GOBJ_MATRIX, 64);
    } else {
      // The point is zeroed first, so any part of it that seq_find_point leaves unwritten counts
      // as 0 in the subtraction below.
      for (u32 k = 0; k < 16; k += 4) mem_store32(point + k, 0);
      seq_find_point(c, scene, 0, point);
      mem_store32(r + SCENE_REQ_MODE, MODE_OFFSET);
      mat4_identity(c, r + SCENE_REQ_MATRIX);
      // The offset is the anchor's position minus the scene's point: an anchor at (10,0,5) and a
      // point at (4,0,5) give (6,0,0), the shift that brings the point onto the anchor. It goes in
      // the translation row at +48.
      for (u32 k = 0; k < 3; ++k)
        mem_storef(r + SCENE_REQ_MATRIX + 48 + 4 * k,
                   fpu_sub(lane(anchor + GOBJ_POSITION, k), lane(point, k)));
    }
    mem_store32(r + SCENE_REQ_ANCHOR_WORD, mem_load32(anchor + GOBJ_WORLD_ITEM));
    // With a reference, the matrix built above is replaced by one combined from the reference's
    // inverse and the anchor's matrix, while the mode chosen above stays.
    if (reference != 0) {
      // The inversion works in place, so it is done on a copy and the reference object keeps its
      // own matrix.
      copy_words(inverse, reference + GOBJ_MATRIX, 64);
      mat4_invert_rigid(c, inverse);
      mat4_premul_inplace(c, inverse, anchor + GOBJ_MATRIX);
      copy_words(r + SCENE_REQ_MATRIX, inverse, 64);
    }
  }
  // Only the low byte of the setup's answer counts as the boolean.
  script_push_bool(c, seq_scene_setup(c, r) & 0xff);
}
GUEST_FUNCTION(nat_scene_start, 0x1ad1e0)

void nat_scene_reset(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  // The reset takes the address of the name text itself, not its hash as the time natives do.
  if (object != 0) seq_reset_named(c, mem_load32(object + GOBJ_NAME));
}
GUEST_FUNCTION(nat_scene_reset, 0x1ad430)

void nat_scene_elapsed(GuestContext& c) { scene_time_native(c, seq_elapsed_seconds); }
GUEST_FUNCTION(nat_scene_elapsed, 0x1ad4a0)

void nat_scene_length(GuestContext& c) { scene_time_native(c, seq_length_seconds); }
GUEST_FUNCTION(nat_scene_length, 0x1ad520)

void nat_scene_reset_all(GuestContext& c) { seq_reset_all(c); }
GUEST_FUNCTION(nat_scene_reset_all, 0x1ad5a0)

void nat_object_set_world_item(GuestContext& c) {
  NativeArgs a(c);
  const u32 instance = a.instance();
  const s32 index = a.integer();
  // An instance whose native object is not scriptable gives 0 here, and the table test below then
  // ends the native without a line.
  const u32 object = native_instance_object(c, instance, CLASS_SCRIPTABLE);
  if (!native_has_table(object, "nat_object_set_world_item")) return;
  // An index that names none of the world's items (or no world) sets nothing.
  const u32 item = world_item_record(c, index);
  // The record is read as text from its start, and one whose text equals NO_ITEM_TEXT is treated
  // like a missing record. The null test has to come before the compare.
  if (item != 0 && strcmp(c, item, NO_ITEM_TEXT) != 0)
    obj_vcall<void>(c, object, ITEM_SLOT, index);
}
GUEST_FUNCTION(nat_object_set_world_item, 0x1ad5c0)

void nat_side_option_set(GuestContext& c) {
  NativeArgs a(c);
  mem_store8(OBJKIND_RELATION_OPTION, a.flag());
}
GUEST_FUNCTION(nat_side_option_set, 0x1ad760)

void nat_object_set_mode_flags(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  const u8 first = a.flag(), second = a.flag();
  if (native_is_kind(c, object, LOBJ_CLASS)) {
    if (!native_has_table(object, "nat_object_set_mode_flags")) return;
    obj_vcall<void>(c, object, MODE_SLOT, u32(first));
    // The flag byte is loaded after the mode operation has run, so a change that operation makes
    // to it is kept. Only bit 7 follows the second flag: 0x05 becomes 0x85 when it is set and
    // stays 0x05 when it is not.
    const u8 b = mem_load8(object + LOBJ_FLAGS492);
    mem_store8(object + LOBJ_FLAGS492, second != 0 ? u8(b | F492_BIT7) : u8(b & ~F492_BIT7));
  } else if (native_is_kind(c, object, STB1_CLASS)) {
    // For this class only the first flag is stored; the second is popped but has no effect.
    mem_store8(object + STB1_MODE_BYTE, first);
  }
}
GUEST_FUNCTION(nat_object_set_mode_flags, 0x1ad790)

void nat_object_warp(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object(), position = a.vector();
  if (!native_has_table(object, "nat_object_warp")) return;
  obj_set_position(c, object, position);
  obj_vcall<void>(c, object, GOBJ_SLOT_REFRESH);
  // Any object with a table can be moved, but the steps from here on read large-object fields, so
  // other classes stop at this point.
  if (!obj_is_kind_of(c, object, LOBJ_CLASS)) return;
  const u32 machine = mem_load32(object + LOBJ_MACHINE);
  // The machine is sent back to its first state only when bit 1 of the flag byte is set or the
  // state code is 22; in other cases it keeps its state across the warp. The 0 means its table
  // pointer is its first word.
  if (machine != 0 && native_has_table(machine, "nat_object_warp", 0) &&
      ((mem_load8(object + LOBJ_FLAGS489) & F489_BIT1) != 0 ||
       s32(lobj_get_state_code(c, object)) == STATE_CODE_22)) {
    // The first state comes through the machine's definition: without one nothing is entered.
    const u32 def = mem_load32(machine + MACHINE_DEF);
    // The first state is two steps away: the machine's +4 gives the definition, and the
    // definition's +16 gives the address of the word to enter. A missing definition gives 0 as
    // well, so one test below covers both gaps.
    const u32 first_at = def != 0 ? mem_load32(def + MACHINE_DEF_FIRST) : 0;
    if (native_word_present(first_at, "nat_object_warp", "machine's first state")) {
      cxx_vcall<void>(c, machine, MACHINE_OP_ENTER, mem_load32(first_at));
      cxx_vcall<void>(c, machine, MACHINE_OP_16, 0u);
    }
  }
  if (lobj_component_code_is14(c, object) != 0) lobj_component_notify14(c, object);
  // Clearing the key rings and calling the notify list apply to controlled objects alone; the list
  // is called last, after the object and its counterpart, if there is one, have been cleared.
  if (!obj_is_kind_of(c, object, COBJ_CLASS)) return;
  cobj_key_ring_clear(c, object);
  const u32 other = registry_other_object(c, object);
  if (other != 0) cobj_key_ring_clear(c, other);
  notifylist_call_placed(c);
}
GUEST_FUNCTION(nat_object_warp, 0x1ad890)

void nat_object_set_rotation(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object(), angles = a.vector();
  if (!native_has_table(object, "nat_object_set_rotation")) return;
  obj_set_rotation(c, object, angles);
  obj_vcall<void>(c, object, GOBJ_SLOT_REFRESH);
}
GUEST_FUNCTION(nat_object_set_rotation, 0x1ada20)

void nat_object_get_position(GuestContext& c) { vector_of(c, GOBJ_POSITION); }
GUEST_FUNCTION(nat_object_get_position, 0x1ada70)

void nat_object_get_rotation(GuestContext& c) { vector_of(c, OBJ_ANGLES); }
GUEST_FUNCTION(nat_object_get_rotation, 0x1adad0)

void nat_object_linked_instance(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  // A result of 0 can mean a null object or an object whose world item word is 0; the script
  // cannot tell them apart.
  script_push_int(c, object != 0 ? s32(mem_load32(object + GOBJ_WORLD_ITEM)) : 0);
}
GUEST_FUNCTION(nat_object_linked_instance, 0x1adb30)

void nat_lobj_start_task23(GuestContext& c) {
  NativeArgs a(c);
  const u32 owner = a.object();
  const f32 value = a.real();
  const u32 other = a.object();
  if (!native_is_kind(c, owner, LOBJ_CLASS)) return;
  // An owner that already has a task of kind 23 or 26 keeps it and the new request is dropped, so
  // calling this again does not restart a running task.
  if (rec_task_find(c, owner, TASK_KIND_VIEWTIMEOUT, 0u) != 0) return;
  if (rec_task_find(c, owner, TASK_KIND_26, 0u) != 0) return;
  game_task_viewtimeout_start(c, owner, other, value);
}
GUEST_FUNCTION(nat_lobj_start_task23, 0x1adb80)

void nat_zone_task_create(GuestContext& c) {
  NativeArgs a(c);
  const u32 centre = a.vector();
  const f32 radius = a.real();
  const u32 text1 = a.string(), text2 = a.string(), owner = a.object();
  // An owner the task module cannot use creates no task and the script gets 0, which the enable
  // and disable natives ignore without a line. The radius is popped second but passed last.
  const u32 node = rec_task_owner_usable(owner, "nat_zone_task_create")
                       ? game_task_proximity_start(c, centre, text1, text2, owner, radius)
                       : 0;
  script_push_int(c, s32(node));
}
GUEST_FUNCTION(nat_zone_task_create, 0x1adc40)

void nat_zone_task_enable(GuestContext& c) { zone_enable(c, 1); }
GUEST_FUNCTION(nat_zone_task_enable, 0x1adcb0)

void nat_zone_task_disable(GuestContext& c) { zone_enable(c, 0); }
GUEST_FUNCTION(nat_zone_task_disable, 0x1adce0)

void nat_stb1_set_byte576(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  const u8 value = a.flag();
  if (native_is_kind(c, object, STB1_CLASS)) mem_store8(object + STB1_BYTE576, value);
}
GUEST_FUNCTION(nat_stb1_set_byte576, 0x1add10)

void nat_stb1_counter_add(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  const s32 delta = a.integer();
  if (native_is_kind(c, object, STB1_CLASS)) stb1_health_add(c, object, delta);
}
GUEST_FUNCTION(nat_stb1_counter_add, 0x1add80)

void nat_stb1_counter_set(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  // The maximum is popped before the current value; swapping the two declarators would exchange
  // them.
  const s32 maximum = a.integer(), value = a.integer();
  if (native_is_kind(c, object, STB1_CLASS)) stb1_health_set(c, object, maximum, value);
}
GUEST_FUNCTION(nat_stb1_counter_set, 0x1addf0)

// Ten flags: the eighth to tenth travel in the outgoing argument area.
void nat_stb1_set_flags(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  u32 b[10];
  for (u32& x : b) x = a.flag();
  if (!native_is_kind(c, object, STB1_CLASS)) return;
  GuestFrame out(c, 32);
  // Flags 8 to 10 go to +0, +8 and +16 of the frame, one 8-byte slot per flag. They must be in
  // place before the call, and the frame has to stay alive until it returns.
  for (u32 i = 0; i < 3; ++i) mem_store64(out.at(8 * i), b[7 + i]);
  stb1_set_vulnerability(c, object, b[0], b[1], b[2], b[3], b[4], b[5], b[6]);
}
GUEST_FUNCTION(nat_stb1_set_flags, 0x1ade70)

void nat_object_point_to_world(GuestContext& c) { to_world_native(c, true); }
GUEST_FUNCTION(nat_object_point_to_world, 0x1adf60)

void nat_object_dir_to_world(GuestContext& c) { to_world_native(c, false); }
GUEST_FUNCTION(nat_object_dir_to_world, 0x1adfd0)

void nat_object_face_object(GuestContext& c) {
  NativeArgs a(c);
  const u32 self = a.object(), target = a.object();
  // The turn is set through the object's table (its model's for a large object).
  if (target == 0 || !native_has_table(self, "nat_object_face_object")) return;
  const u32 n = a.space(16), copy = a.space(16);
  for (u32 k = 0; k < 16; k += 4)
    mem_storef(n + k,
               fpu_sub(mem_loadf(target + GOBJ_POSITION + k), mem_loadf(self + GOBJ_POSITION + k)));
  vu0::lqc2(c, 1, n);
  vu0::normalize_xyz(c, 1, 3);
  vu0::sqc2(c, 1, n);
  // Only x and y enter the angle, so a height difference along z does not affect the turn;
  // normalizing scales both by the same factor.
  const f32 angle = math_atan2_poly_2(c, fpu_neg(lane(n, 0)), fpu_neg(lane(n, 1)));
  // The lock byte is saved, cleared while the turn is set and put back at the end, so the object
  // leaves with the lock it came with. A return added in between would leave it cleared.
  const u8 lock = mem_load8(self + OBJ_ROTATION_LOCK);
  mem_store8(self + OBJ_ROTATION_LOCK, 0);
  if (!obj_is_kind_of(c, self, LOBJ_CLASS)) {
    // Only the third angle is replaced: angles (0.1, 0.2, 0.3) with a new angle of 1.5 become
    // (0.1, 0.2, 1.5). Working on a copy leaves the write to obj_set_rotation.
    copy_words(copy, self + OBJ_ANGLES, 16);
    mem_storef(copy + 8, angle);
    obj_set_rotation(c, self, copy);
  } else {
    mo_vcall<void>(c, mem_load32(self + LOBJ_MODEL), MODEL_OP_HEADING, angle);
  }
  mem_store8(self + OBJ_ROTATION_LOCK, lock);
}
GUEST_FUNCTION(nat_object_face_object, 0x1ae030)

void nat_cobj_set_lock_a(GuestContext& c) { lock_native(c, cobj_set_pick_comp12_ok); }
GUEST_FUNCTION(nat_cobj_set_lock_a, 0x1ae130)

void nat_cobj_set_lock_b(GuestContext& c) { lock_native(c, cobj_set_pick_plain_ok); }
GUEST_FUNCTION(nat_cobj_set_lock_b, 0x1ae1a0)

void nat_bit_test(GuestContext& c) {
  NativeArgs a(c);
  const u32 mask = u32(a.integer()), bit = u32(a.integer());
  // The bit number is taken modulo 32, since a shift by 32 or more is undefined in C++. Mask 6
  // with bit 33 tests bit 1 and gives true.
  script_push_bool(c, (mask & (1u << (bit & 31))) != 0);
}
GUEST_FUNCTION(nat_bit_test, 0x1ae210)

void nat_bcast_register(GuestContext& c) {
  NativeArgs a(c);
  const u32 instance = a.instance();
  // A null instance is not added to the list, and the script gets 0.
  script_push_int(c, instance != 0 ? s32(notifylist_add(c, instance)) : 0);
}
GUEST_FUNCTION(nat_bcast_register, 0x1ae250)

void nat_registry_set_global_byte(GuestContext& c) {
  NativeArgs a(c);
  registry_set_global_byte(c, a.flag());
}
GUEST_FUNCTION(nat_registry_set_global_byte, 0x1ae2a0)

}  // namespace guest
