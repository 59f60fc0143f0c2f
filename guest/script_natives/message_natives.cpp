// Module K, third part: messages to the objects a collision-body scan finds or to one object, the
// game-state flag and value arrays and the flow value, pooled objects spawned and set, single
// fields of large objects; and the registration of all 84 natives of module K.
#include "guest/game_state/game_state.h"
#include "guest/large_object/large_object.h"
#include "guest/platform/libc.h"
#include "guest/script/script.h"
#include "guest/script_natives/natives_private.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/sequencer/sequencer.h"
#include "guest/small_systems/spawn_pool.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/tables/tables.h"

namespace guest {
namespace message_natives_detail {

using namespace natives;
// Natives here pop their arguments first and test them afterwards, so an early return leaves no
// argument behind on the script stack. The scan natives build a scan block in frame space, let the
// body pool fill in the owners it found, and walk that list with for_each_hit, sending one message
// per owner. The single-object natives skip the scan and use the same two senders, send_amount and
// send_record_message. The rest pass their arguments to one service of the game state, the pools
// or the large objects, and push its answer where the script expects one. native_register_module_k
// ties script names to entry addresses, including entries defined in other files of the module.
constexpr u32 FLOW_OBJECT = 0x399dd4, FLOW_OP_GET = 76;
constexpr u32 SYSVAR_NAME = 0x3726f8, SYSVAR_VALUE = 0x372700;
constexpr u32 STATE_FLAG_COUNT = 40, STATE_VALUE_COUNT = 10;
constexpr u32 LOBJ_HALF2024 = 2024, OBJECT_PLACE_SLOT = 44;
// BodyScan fields of the two scans.

// The code-21 message: the sender and an amount. A receiver word of 0 (a body without an owner)
// or a receiver without its table gets none.
void send_amount(GuestContext& c, u32 receiver, u32 sender, s32 amount) {
  if (!native_found_object(receiver, "an amount message native", "receiver")) return;
  GuestFrame frame(c, 48);
  const u32 msg = frame.at(0);
  // Ten words are cleared, so the message words not set below read as 0 and not as leftovers of
  // the guest stack.
  for (u32 k = 0; k < 40; k += 4) mem_store32(msg + k, 0);
  mem_store32(msg + SMSG_VTABLE, MSG_AMOUNT_TABLE);
  mem_store16(msg + SMSG_CODE, MSG_AMOUNT_CODE);
  // The size field has to match the 40 bytes cleared above; sender and amount fill the last two
  // words, +32 and +36.
  mem_store16(msg + SMSG_SIZE, 40);
  mem_store32(msg + 32, sender);
  mem_store32(msg + 36, u32(amount));
  obj_vcall<void>(c, receiver, GOBJ_SLOT_MESSAGE, msg);
}

// Each owner the scan found (the count read again before each).
template <typename Fn>
void for_each_hit(GuestContext& c, u32 scan, Fn fn) {
  // The callback runs guest code through the receiver's table, so the count is not kept in a
  // local. The BSCAN_MAX bound holds the reads inside the owner list whatever the count word says.
  for (u32 i = 0; i < mem_load32(scan + BSCAN_COUNT) && i < BSCAN_MAX; ++i) {
    fn(mem_load32(scan + BSCAN_OWNERS + 4 * i));
    guest_back_edge(c, 0x1ac700);
  }
}

// The box scan's half extents from sizes given in the order x, z, y.
void box_extents(u32 scan, f32 s1, f32 s2, f32 s3) {
  // The second and third sizes change places on the way in: sizes 4, 6, 2 give half extents x 2, y
  // 1, z 3.
  mem_storef(scan + BSCAN_HALF, fpu_div(s1, 2.0f));
  mem_storef(scan + BSCAN_HALF + 4, fpu_div(s3, 2.0f));
  mem_storef(scan + BSCAN_HALF + 8, fpu_div(s2, 2.0f));
}

}  // namespace message_natives_detail

using namespace message_natives_detail;

void nat_message_amount_in_cylinder(GuestContext& c) {
  NativeArgs a(c, 512);
  const u32 sender = a.object();
  const u32 scan = a.space(BSCAN_BYTES);
  // The popped vector lands directly in the first words of the scan block, so the block has to be
  // reserved before this pop and nothing may be popped in between.
  script_pop_vector(c, scan);
  // Separate declarators are evaluated left to right, which fixes the pop order as radius, height,
  // amount. Written as arguments of one call, the pops would have no set order.
  const f32 radius = a.real(), height = a.real(), amount = a.real();
  // The null test waits until the last argument is popped; moved up, it would leave the remaining
  // ones on the script stack.
  if (sender == 0) return;
  mem_storef(scan + BSCAN_RADIUS, radius);
  // The height goes in as the script gave it, unlike the box sizes, which box_extents halves.
  mem_storef(scan + BSCAN_HEIGHT, height);
  mem_store32(scan + BSCAN_MASK, 1);
  // for_each_hit loops up to this word, so it is set to 0 before the scan adds its owners.
  mem_store32(scan + BSCAN_COUNT, 0);
  pool384_collect_halfheight(c, BODY_POOL, scan);
  // The amount is converted to a whole number once, ahead of the loop, so the receivers all get
  // the same figure.
  const s32 n = fpu_cvt_w(amount);
  for_each_hit(c, scan, [&](u32 o) { send_amount(c, o, sender, n); });
}
GUEST_FUNCTION(nat_message_amount_in_cylinder, 0x1ac700)

void nat_message_record_in_box(GuestContext& c) {
  NativeArgs a(c, 512);
  const u32 sender = a.object();
  const u32 scan = a.space(BSCAN_BYTES);
  script_pop_vector(c, scan);
  const f32 s1 = a.real(), s2 = a.real(), s3 = a.real();
  const s32 id = a.integer();
  const u8 side0 = a.flag(), sides = a.flag();
  box_extents(scan, s1, s2, s3);
  const u32 record = table_find(c, RECORD_CATEGORY, id);
  // Without a record there is nothing to send, so the scan is not run at all. The sender has to be
  // non-null here because its heading is read next.
  if (record == 0 || sender == 0) return;
  mem_storef(scan + BSCAN_TURN, mem_loadf(sender + LOBJ_HEADING));
  // Bit 3 is set in every case, the first flag adds bit 0 and the second adds bits 1 and 2. Both
  // flags give 8 + 1 + 6 = 15, neither gives 8.
  mem_store32(scan + BSCAN_MASK, 8u | (side0 ? 1u : 0u) | (sides ? 6u : 0u));
  mem_store32(scan + BSCAN_COUNT, 0);
  pool384_collect_oriented(c, BODY_POOL, scan);
  for_each_hit(c, scan, [&](u32 o) {
    // The class test drops owner words of 0 and objects that are not scriptable. It is given no
    // native name, so it does so without a diagnostic line.
    if (native_is_kind(c, o, CLASS_SCRIPTABLE)) send_record_message(c, o, sender, record);
  });
}
GUEST_FUNCTION(nat_message_record_in_box, 0x1ac800)

void nat_message_amount_in_box(GuestContext& c) {
  NativeArgs a(c, 512);
  const u32 sender = a.object();
  const u32 scan = a.space(BSCAN_BYTES);
  script_pop_vector(c, scan);
  const f32 s1 = a.real(), s2 = a.real(), s3 = a.real(), amount = a.real();
  box_extents(scan, s1, s2, s3);
  // The sender is tested before its heading is read to turn the box; the extents written above
  // touch only the scan block.
  if (sender == 0) return;
  mem_storef(scan + BSCAN_TURN, mem_loadf(sender + LOBJ_HEADING));
  // The mask is the fixed 1 of the cylinder native: this native takes no side flags from the
  // script.
  mem_store32(scan + BSCAN_MASK, 1);
  mem_store32(scan + BSCAN_COUNT, 0);
  pool384_collect_oriented(c, BODY_POOL, scan);
  const s32 n = fpu_cvt_w(amount);
  for_each_hit(c, scan, [&](u32 o) { send_amount(c, o, sender, n); });
}
GUEST_FUNCTION(nat_message_amount_in_box, 0x1ac9f0)

void nat_message_record_to_object(GuestContext& c) {
  NativeArgs a(c);
  const u32 sender = a.object(), target = a.object();
  const s32 id = a.integer();
  const u8 side0 = a.flag(), sides = a.flag();
  // A target word that names no object in guest RAM (a number, or an image's word no binding made
  // an object of) gets nothing.
  if (target == 0 || !native_object_in_ram(target, GOBJ_VTABLE, "nat_message_record_to_object",
                                           "no message is sent"))
    return;
  // Only large objects go through the side test; a target of another class goes straight on to the
  // sender and record checks.
  if (obj_is_kind_of(c, target, LOBJ_CLASS)) {
    // The side test needs the definition: a large object without one (its word 0) gets nothing.
    const u32 def = mem_load32(target + LOBJ_DEF);
    if (!native_word_present(def, "nat_message_record_to_object", "target's definition")) return;
    const u32 side = mem_load32(def + LDEF_SIDE);
    // The first flag admits side 0 and the second admits the non-zero sides. With flags 1 and 0, a
    // target whose definition holds side 2 gets no message, while one with side 0 does.
    if ((side0 == 0 && side == 0) || (sides == 0 && side != 0)) return;
  }
  if (sender == 0) return;
  const u32 record = table_find(c, RECORD_CATEGORY, id);
  if (record != 0) send_record_message(c, target, sender, record);
}
GUEST_FUNCTION(nat_message_record_to_object, 0x1acb40)

void nat_message_amount_to_object(GuestContext& c) {
  NativeArgs a(c);
  const u32 sender = a.object(), target = a.object();
  const s32 amount = a.integer();
  // The test here keeps a null target silent: send_amount would also refuse it, but with a
  // diagnostic line.
  if (target != 0) send_amount(c, target, sender, amount);
}
GUEST_FUNCTION(nat_message_amount_to_object, 0x1acc80)

void nat_ignore_bool(GuestContext& c) {
  NativeArgs a(c);
  // The flag is popped and dropped. Without the pop it would stay on the script stack and be taken
  // for the next argument read there.
  a.flag();
}
GUEST_FUNCTION(nat_ignore_bool, 0x1acd20)

// The value goes in both of the first two argument words (the flow commit reads it there).
void nat_flow_set_value(GuestContext& c) {
  NativeArgs a(c);
  const u32 value = u32(a.integer());
  game_flow_commit(c, value, value);
}
GUEST_FUNCTION(nat_flow_set_value, 0x1acd40)

// Before the front end sets the flow object (its word 0) there is no flow value: 0.
void nat_flow_get_value(GuestContext& c) {
  const u32 flow = mem_load32(FLOW_OBJECT);
  // The final 0 says that this object keeps its table pointer in its first word, not at
  // GOBJ_VTABLE. When the check fails a 0 is still pushed, so the script gets a result either way.
  const bool known = native_found_object(flow, "nat_flow_get_value", "flow object", 0);
  script_push_int(c, known ? cxx_vcall<s32>(c, flow, FLOW_OP_GET) : 0);
}
GUEST_FUNCTION(nat_flow_get_value, 0x1acd70)

void nat_state_raise_b8f(GuestContext& c) { state_set_b8f(c, GAME_STATE, 1); }
GUEST_FUNCTION(nat_state_raise_b8f, 0x1acda0)

void nat_state_load_flags_values(GuestContext& c) {
  NativeArgs a(c, 32);
  const u32 cell = a.space(4);
  // The script has to supply 50 integers, 40 flags and then 10 values, and the first one popped
  // goes to index 0. Changing either count shifts what the later indexes receive.
  for (u32 i = 0; i < STATE_FLAG_COUNT; ++i) {
    script_pop_int(c, cell);
    // Flags are reduced to 0 or 1, so a popped 7 is stored as 1; the values of the second loop are
    // stored unchanged. The single cell is reused, so it must be read before the next pop.
    profile_flag_set(c, s32(i), mem_load32(cell) != 0 ? 1u : 0u);
  }
  for (u32 i = 0; i < STATE_VALUE_COUNT; ++i) {
    script_pop_int(c, cell);
    profile_counter_set(c, s32(i), mem_load32(cell));
  }
}
GUEST_FUNCTION(nat_state_load_flags_values, 0x1acdb0)

void nat_state_flag_get(GuestContext& c) {
  NativeArgs a(c);
  script_push_int(c, s32(profile_flag_get(c, a.integer())));
}
GUEST_FUNCTION(nat_state_flag_get, 0x1ace20)

void nat_state_value_get(GuestContext& c) {
  NativeArgs a(c);
  script_push_int(c, s32(profile_counter_get(c, a.integer())));
}
GUEST_FUNCTION(nat_state_value_get, 0x1ace50)

void nat_state_clear_load_mark(GuestContext& c) {
  // The script's result is the constant 0, whatever the mark held.
  script_push_int(c, 0);
  profile_clear_loaded(c);
}
GUEST_FUNCTION(nat_state_clear_load_mark, 0x1ace80)

void nat_lobj_set_word456_by_keys(GuestContext& c) {
  NativeArgs a(c);
  // The three key and value pairs are popped in full before the first lookup, so a key that finds
  // no object cannot shift the arguments of the pairs after it.
  s32 pairs[3][2];
  for (auto& p : pairs) {
    p[0] = a.integer();
    p[1] = a.integer();
  }
  for (auto& p : pairs) {
    const u32 object = registry_object_by_key(c, p[0]);
    if (object != 0) lobj_set_word456(c, object, u32(p[1]));
  }
}
GUEST_FUNCTION(nat_lobj_set_word456_by_keys, 0x1ad650)

void nat_lobj_set_word456(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  const s32 value = a.integer();
  // No native name is passed, so a null object or one of another class is skipped without a
  // diagnostic line.
  if (native_is_kind(c, object, LOBJ_CLASS)) lobj_set_word456(c, object, u32(value));
}
GUEST_FUNCTION(nat_lobj_set_word456, 0x1ad6f0)

void nat_object_place(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object(), position = a.vector(), angles = a.vector();
  const s32 n = a.integer();
  if (!native_has_table(object, "nat_object_place")) return;
  // Position and angles are both stored before the refresh operation, which therefore runs once
  // and sees the final pair. The operation that takes n comes last, on an object already placed.
  obj_set_position(c, object, position);
  obj_set_rotation(c, object, angles);
  obj_vcall<void>(c, object, GOBJ_SLOT_REFRESH);
  obj_vcall<void>(c, object, OBJECT_PLACE_SLOT, n);
}
GUEST_FUNCTION(nat_object_place, 0x1aceb0)

void nat_sysvar_matches(GuestContext& c) {
  const u32 value = sys_var_find(c, SYSVAR_NAME);
  // The null test comes first, so a variable that is not found gives 0 without a compare. The
  // compare ignores case: "ABC" would match "abc".
  script_push_int(c, value != 0 && strcasecmp(c, value, SYSVAR_VALUE) == 0 ? 1 : 0);
}
GUEST_FUNCTION(nat_sysvar_matches, 0x1acf30)

void nat_tagpool_spawn(GuestContext& c) {
  NativeArgs a(c);
  const s32 kind = a.integer();
  const u32 source = a.object();
  // The spawn result goes to the script as an integer, and the two setters below take it back in
  // that form. A null source gives 0, which they ignore silently.
  script_push_int(c, source != 0 ? s32(tagpool_spawn(c, source, kind)) : 0);
}
GUEST_FUNCTION(nat_tagpool_spawn, 0x1acf90)

void nat_lobj_set_half2024(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  const s32 value = a.integer();
  // Only the low 16 bits are kept: a script value of 70000 is stored as 70000 - 65536 = 4464.
  if (native_is_kind(c, object, LOBJ_CLASS)) mem_store16(object + LOBJ_HALF2024, u16(value));
}
GUEST_FUNCTION(nat_lobj_set_half2024, 0x1acff0)

// A pooled object's handle as a script holds it: only an object the tagged pool holds is one,
// any other word names none (one line); 0 names none without a line.
bool pooled_object(u32 handle, const char* native) {
  if (handle == 0) return false;
  if (tagpool_holds(handle)) return true;
  // The limit is static, so both setters that call this function draw on the same 16 lines.
  static host::DiagLimit limit(16);
  if (limit.take())
    host::diag("[script] %s: 0x%08x is no object of the tagged pool: nothing is set\n", native,
               handle);
  return false;
}

void nat_tagpool_set_target(GuestContext& c) {
  NativeArgs a(c);
  const u32 pooled = u32(a.integer()), target = a.object();
  // The target is tested first, so a null target ends the native before the pool is asked and
  // before a line can be printed.
  if (target != 0 && pooled_object(pooled, "nat_tagpool_set_target"))
    tagpool_obj_set_notify(c, pooled, target);
}
GUEST_FUNCTION(nat_tagpool_set_target, 0x1ad060)

void nat_tagpool_set_float(GuestContext& c) {
  NativeArgs a(c);
  const u32 pooled = u32(a.integer());
  const f32 value = a.real();
  if (pooled_object(pooled, "nat_tagpool_set_float")) tagpool_obj_set_lifetime(c, pooled, value);
}
GUEST_FUNCTION(nat_tagpool_set_float, 0x1ad0b0)

void nat_spawnpool_emit(GuestContext& c) {
  NativeArgs a(c);
  const u32 source = a.object(), owner = a.object();
  const s32 count = a.integer();
  // The spread is popped fourth but is the last argument of spawnpool_emit. Keep the pops in
  // script order and reorder only in the call.
  const f32 spread = a.real();
  const s32 i1 = a.integer(), i2 = a.integer(), i3 = a.integer();
  if (source != 0 && native_is_kind(c, owner, LOBJ_CLASS))
    spawnpool_emit(c, source, owner, count, u32(i1), u32(i2), u32(i3), spread);
}
GUEST_FUNCTION(nat_spawnpool_emit, 0x1ad0f0)

void nat_seq_many_kind1(GuestContext& c) { script_push_bool(c, seq_many_kind1(c)); }
GUEST_FUNCTION(nat_seq_many_kind1, 0x1ad1b0)

// Orders 36 and 60 register names whose entries are the shared empty body.
void native_register_module_k(GuestContext& c) {
  // A row pairs the address of a name text with an entry address; {0x372a10, 0x1ac700} is
  // nat_message_amount_in_cylinder. Rows are registered front to back and do not follow entry
  // order (0x1ad650 stands before 0x1aceb0), so sorting them would change the order of
  // registration. Counted from 1, orders 36 and 60 are the entries 0x1acd10 and 0x1ad5b0.
  static constexpr NativeEntry ROWS[] = {
      {0x372710, 0x1ab1a0}, {0x372720, 0x1ab1d0}, {0x372738, 0x1ab200}, {0x372748, 0x1ab240},
      {0x372758, 0x1ab280}, {0x372768, 0x1ab2f0}, {0x372780, 0x1ab340}, {0x372790, 0x1ab3f0},
      {0x3727a0, 0x1ab490}, {0x3727b0, 0x1ab4d0}, {0x3727c0, 0x1ab570}, {0x3727e0, 0x1ab610},
      {0x372800, 0x1ab700}, {0x372820, 0x1ab7f0}, {0x372840, 0x1ab8e0}, {0x372860, 0x1ab980},
      {0x372880, 0x1aba20}, {0x3728a0, 0x1abb10}, {0x3728c0, 0x1abc00}, {0x3728e0, 0x1abe30},
      {0x372900, 0x1abca0}, {0x372920, 0x1ac080}, {0x372940, 0x1ac220}, {0x372958, 0x1ac3c0},
      {0x372968, 0x1ac410}, {0x372980, 0x1ac450}, {0x3729a0, 0x1ac490}, {0x3729c0, 0x1ac4d0},
      {0x3729e0, 0x1ac510}, {0x3729f0, 0x1ac550}, {0x372a10, 0x1ac700}, {0x372a30, 0x1ac800},
      {0x372a50, 0x1ac9f0}, {0x372a70, 0x1acb40}, {0x372a90, 0x1acc80}, {0x372aa8, 0x1acd10},
      {0x372ac0, 0x1acd20}, {0x372ad0, 0x1acd40}, {0x372ae0, 0x1acd70}, {0x372af0, 0x1acda0},
      {0x372b00, 0x1acdb0}, {0x372b20, 0x1ace20}, {0x372b40, 0x1ace50}, {0x372b60, 0x1ace80},
      {0x372b70, 0x1ad650}, {0x372b90, 0x1ad6f0}, {0x372bb0, 0x1aceb0}, {0x372bd0, 0x1acf30},
      {0x372bf0, 0x1acf90}, {0x372c00, 0x1acff0}, {0x372c20, 0x1ad060}, {0x372c40, 0x1ad0b0},
      {0x372c60, 0x1ad0f0}, {0x372c70, 0x1ad1b0}, {0x372c90, 0x1ad1e0}, {0x372cc0, 0x1ad430},
      {0x372ce0, 0x1ad4a0}, {0x372d00, 0x1ad520}, {0x372d20, 0x1ad5a0}, {0x372d40, 0x1ad5b0},
      {0x372d60, 0x1ad5c0}, {0x372d70, 0x1ad760}, {0x372d90, 0x1ad790}, {0x372db0, 0x1ad890},
      {0x372dd0, 0x1ada20}, {0x372df0, 0x1ada70}, {0x372e10, 0x1adad0}, {0x372e30, 0x1adb30},
      {0x372e50, 0x1adb80}, {0x372e70, 0x1adc40}, {0x372e90, 0x1adcb0}, {0x372eb0, 0x1adce0},
      {0x372ee0, 0x1add10}, {0x372ef8, 0x1add80}, {0x372f10, 0x1addf0}, {0x372f30, 0x1ade70},
      {0x372f50, 0x1adf60}, {0x372f70, 0x1adfd0}, {0x372f88, 0x1ae030}, {0x372fa0, 0x1ae130},
      {0x372fc0, 0x1ae1a0}, {0x372fd8, 0x1ae210}, {0x372ff0, 0x1ae250}, {0x373010, 0x1ae2a0}};
  // A row dropped or added by mistake stops the build here.
  static_assert(sizeof(ROWS) / sizeof(ROWS[0]) == 84);
  native_register_rows(c, ROWS);
}
GUEST_FUNCTION(native_register_module_k, 0x1ae2d0)

}  // namespace guest
