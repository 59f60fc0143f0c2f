// What every controller class shares: the base construction, the forwarder of the activate
// operation, the class descriptor getters, the getters of parameter cells, the transition-begins
// operations of the path classes, the world-item zones along a segment, and the two static
// controllers (the fixed one takes the scene camera's view, the free-look one flies it).
#include "guest/math/math_approx.h"
#include "guest/paths/paths.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/startup/startup.h"

namespace guest {
namespace ctrl_classes_detail {

// The parameter record: its address also stays in v0, as the getters leave it. A controller
// without one (the director's default when the heap had no room for it) answers 0 for every cell.
u32 params(GuestContext& c, u32 ctrl) {
  const u32 p = mem_load32(ctrl + CTRLB_PARAMS);
  // Written for a missing record too, in which case v0 becomes 0.
  reg_set_u32(c, R_V0, p);
  return p;
}
// Reads the 32 raw bits at a byte offset into the record. Because it goes through params, v0 is
// left holding the record's address and not the cell's value; param_object, param_vec and
// zone_item read the pointer themselves and skip that step.
u32 param_cell(GuestContext& c, u32 ctrl, u32 cell) {
  const u32 p = params(c, ctrl);
  return p != 0 ? mem_load32(p + cell) : 0;
}
// Reinterprets the bits and converts nothing: a cell of 0x3f800000 gives 1.0, while an integer 1
// would come out as a tiny fraction. The 0 of a missing record becomes 0.0.
f32 param_float(GuestContext& c, u32 ctrl, u32 cell) {
  return f32_from_bits(param_cell(c, ctrl, cell));
}
// The same bits read as signed, so a cell of 0xffffffff gives -1.
s32 param_word(GuestContext& c, u32 ctrl, u32 cell) { return s32(param_cell(c, ctrl, cell)); }
u32 param_flag(GuestContext& c, u32 ctrl, u32 cell) {
  return param_cell(c, ctrl, cell) != 0 ? 1 : 0;
}

// The native object of the script instance that a reference cell names, 0 when none.
u32 param_object(GuestContext& c, u32 ctrl, u32 cell) {
  const u32 p = mem_load32(ctrl + CTRLB_PARAMS);
  // The cell holds a script reference, not an address, so it is resolved in two steps: reference
  // to instance, then instance to native object. Without a record the second step runs with
  // instance 0.
  const u32 inst = p != 0 ? script_instance_ptr(c, mem_load32(p + cell)) : 0;
  return script_instance_object(c, inst, "controller parameter");
}

// (cell, cell + 4, cell + 8, 0) as floats; zeros without a record.
void param_vec(u32 out, u32 ctrl, u32 cell) {
  const u32 p = mem_load32(ctrl + CTRLB_PARAMS);
  // Formed before the record is known to exist, but the reads below use it just when p is not 0.
  const u32 at = p + cell;
  const f32 v[4] = {p != 0 ? mem_loadf(at) : 0.0f, p != 0 ? mem_loadf(at + 4) : 0.0f,
                    p != 0 ? mem_loadf(at + 8) : 0.0f, 0.0f};
  // Stores a full 16 bytes, so `out` needs room for four floats although the record supplies
  // three.
  mem_store128(out, v);
}

// From the fraction `threshold` of the segment on the alternate world item, else the class's own
// (operation 20). A negative or NaN threshold disables the zone.
s32 zone_item(GuestContext& c, u32 ctrl, f32 t, u32 threshold_cell, u32 alternate_cell) {
  const u32 p = mem_load32(ctrl + CTRLB_PARAMS);
  if (p == 0) return cxx_vcall<s32>(c, ctrl, CTRL_OP_WORLD_ITEM);  // no zone without a record
  const f32 threshold = mem_loadf(p + threshold_cell);
  // With a threshold of 0.6, t = 0.75 picks the alternate item and t = 0.5 falls through to the
  // class's own. A threshold of -1 or NaN fails the first comparison, and a NaN in t fails the
  // second. Both ends are inclusive, so 0 covers the segment from its very start.
  if (0.0f <= threshold && threshold <= t) return s32(mem_load32(p + alternate_cell));
  // Called through the controller's table, so each class answers with its own world item.
  return cxx_vcall<s32>(c, ctrl, CTRL_OP_WORLD_ITEM);
}
f32 focus_param(GuestContext& c, u32 ctrl, u32 state) {
  // Takes the segment from one fixed offset in the controller, so the classes that use this helper
  // have to keep their segment at that same place.
  return ctrl_segment_param(c, ctrl + CTRL_ZONE_SEGMENT, state + CVS_FOCUS);
}
}  // namespace ctrl_classes_detail
using namespace ctrl_classes_detail;

// Base part of a controller's construction. `params` may be 0, as the fixed controller passes it;
// the getters above then answer zeros.
void ctrl_base_construct(u32 ctrl, u32 table, u32 params) {
  mem_store32(ctrl + CTRLB_TABLE, CTRL_BASE_TABLE);
  mem_store32(ctrl + CTRLB_OWNER, 0);
  mem_store32(ctrl + CTRLB_LISTENER_COUNT, 0);
  // Replaces the base table stored first, in the way a C++ constructor switches to the derived
  // class's table. Operations called after this point reach the class named by `table`.
  mem_store32(ctrl + CTRLB_TABLE, table);
  mem_store32(ctrl + CTRLB_PARAMS, params);
}

// The activate operation of every class but the orbit: run the update, registers unchanged.
void ctrl_forward_slot16(GuestContext& c) {
  // The target comes from the table of the controller in a0, so one body serves many classes. As a
  // tail call, it lets the update see the caller's arguments and return its result straight to
  // that caller.
  ps2_call_tail(c, cxx_vslot(reg_u32(c, R_A0), CTRL_OP_UPDATE));
}
GUEST_FUNCTION(ctrl_forward_slot16, 0x14ebb0, 0x14ec60, 0x14ef30, 0x14efe0, 0x14f780, 0x1502c0,
               0x150520, 0x1508e0, 0x150c60, 0x151050, 0x151400, 0x151700, 0x2ae030)

// ---- the two static controllers ----

void ctrl_fixed_ctrl_construct(GuestContext&, u32 ctrl) { ctrl_base_construct(ctrl, CTRL_FIXED_TABLE, 0); }
GUEST_FUNCTION(ctrl_fixed_ctrl_construct, 0x14eb80)

u32 ctrl_fixed_update(GuestContext& c, u32, u32 state) {
  // A set keep byte leaves the view as it is, and the 0 returned tells that nothing was written; 1
  // means the state was filled in.
  if (mem_load8(state + CVS_KEEP) != 0) return 0;
  ctrl_from_scene_camera(c, state);
  return 1;
}
GUEST_FUNCTION(ctrl_fixed_update, 0x14ebc0)

// The fixed controller keeps its world item where the others keep their parameter record.
s32 ctrl_fixed_world_item(GuestContext&, u32 ctrl) { return s32(mem_load32(ctrl + CTRLB_PARAMS)); }
// Answers 0 after construction until something else is stored there, because the constructor
// passes 0 for that cell.
GUEST_FUNCTION(ctrl_fixed_world_item, 0x14ec10)

u32 ctrl_freelook_update(GuestContext& c, u32, u32 state) {
  // The same keep test as in the fixed controller, made before the camera is flown, so a kept view
  // takes no free-look movement.
  if (mem_load8(state + CVS_KEEP) != 0) return 0;
  ctrl_free_look(c, state);
  return 1;
}
GUEST_FUNCTION(ctrl_freelook_update, 0x14ef40)

// ---- class descriptors ----

u32 ctrl_fixed_class_descriptor(GuestContext&) { return 0x36d048; }
// These getters return fixed guest addresses and need no controller. The addresses lie 16 or 24
// bytes apart, so one cannot be worked out from another by a constant step.
GUEST_FUNCTION(ctrl_fixed_class_descriptor, 0x14ec20)
u32 ctrl_follow_class_descriptor(GuestContext&) { return 0x36d058; }
GUEST_FUNCTION(ctrl_follow_class_descriptor, 0x14ef20)
u32 ctrl_freelook_class_descriptor(GuestContext&) { return 0x36d068; }
GUEST_FUNCTION(ctrl_freelook_class_descriptor, 0x14efa0)
u32 ctrl_pivot_class_descriptor(GuestContext&) { return 0x36d078; }
GUEST_FUNCTION(ctrl_pivot_class_descriptor, 0x14f5e0)
u32 ctrl_pathpair_class_descriptor(GuestContext&) { return 0x36d090; }
GUEST_FUNCTION(ctrl_pathpair_class_descriptor, 0x14f970)
u32 ctrl_orbit_class_descriptor(GuestContext&) { return 0x36d0a8; }
GUEST_FUNCTION(ctrl_orbit_class_descriptor, 0x150270)
u32 ctrl_point_class_descriptor(GuestContext&) { return 0x36d0b8; }
GUEST_FUNCTION(ctrl_point_class_descriptor, 0x150440)
u32 ctrl_patheye_class_descriptor(GuestContext&) { return 0x36d0c8; }
GUEST_FUNCTION(ctrl_patheye_class_descriptor, 0x1507c0)
u32 ctrl_followquad_class_descriptor(GuestContext&) { return 0x36d0e0; }
GUEST_FUNCTION(ctrl_followquad_class_descriptor, 0x150b40)
u32 ctrl_focusquad_class_descriptor(GuestContext&) { return 0x36d0f0; }
GUEST_FUNCTION(ctrl_focusquad_class_descriptor, 0x151000)
u32 ctrl_cone_class_descriptor(GuestContext&) { return 0x36d100; }
GUEST_FUNCTION(ctrl_cone_class_descriptor, 0x1512d0)
u32 ctrl_behindpath_class_descriptor(GuestContext&) { return 0x36d110; }
GUEST_FUNCTION(ctrl_behindpath_class_descriptor, 0x1515d0)
u32 ctrl_segpath_class_descriptor(GuestContext&) { return 0x36d128; }
GUEST_FUNCTION(ctrl_segpath_class_descriptor, 0x151970)

// ---- parameter objects and vectors ----

u32 ctrl_param_object0(GuestContext& c, u32 ctrl) { return param_object(c, ctrl, 0); }
// The number in the name is the byte offset of the reference cell in the parameter record. The
// result is 0 when the cell names no object.
GUEST_FUNCTION(ctrl_param_object0, 0x14ee10)
u32 ctrl_param_object4(GuestContext& c, u32 ctrl) { return param_object(c, ctrl, 4); }
GUEST_FUNCTION(ctrl_param_object4, 0x14ee50)
u32 ctrl_param_object48(GuestContext& c, u32 ctrl) { return param_object(c, ctrl, 48); }
GUEST_FUNCTION(ctrl_param_object48, 0x150a70)
u32 ctrl_follow_subject(GuestContext& c, u32 ctrl) { return ctrl_param_object0(c, ctrl); }
// The follow class finds its subject through the reference in cell 0.
GUEST_FUNCTION(ctrl_follow_subject, 0x14ee00)
u32 ctrl_followquad_subject(GuestContext& c, u32 ctrl) { return ctrl_param_object48(c, ctrl); }
// The same question as ctrl_follow_subject, but this class keeps the reference in cell 48.
GUEST_FUNCTION(ctrl_followquad_subject, 0x150a60)

void ctrl_param_vec0(GuestContext&, u32 out, u32 ctrl) { param_vec(out, ctrl, 0); }
// Reads cells 0, 4 and 8. Unlike the getters of single cells, the vector getters do not set v0 to
// the record's address.
GUEST_FUNCTION(ctrl_param_vec0, 0x14f4f0, 0x1503c0, 0x151240)
void ctrl_param_vec12(GuestContext&, u32 out, u32 ctrl) { param_vec(out, ctrl, 12); }
// Reads cells 12, 16 and 20, directly after those of ctrl_param_vec0, so a record can hold two
// points back to back.
GUEST_FUNCTION(ctrl_param_vec12, 0x14f520, 0x1503f0, 0x151270)

// ---- parameter cells (the entries from 0x29a2c0 on are twins in other controller classes) ----

f32 ctrl_param_float0(GuestContext& c, u32 k) { return param_float(c, k, 0); }
// The number in each name is a byte offset, and the word before it tells how the 32 bits are read.
// Classes with the same offset and the same reading share one body, which is why several addresses
// are registered here.
GUEST_FUNCTION(ctrl_param_float0, 0x29a2a0, 0x29a820, 0x29ba60, 0x29e140, 0x2ade70, 0x2ae4c0)
f32 ctrl_param_float4(GuestContext& c, u32 k) { return param_float(c, k, 4); }
GUEST_FUNCTION(ctrl_param_float4, 0x29a2b0, 0x29a830, 0x29ba70, 0x29e150, 0x2ade80)
u32 ctrl_param_flag8(GuestContext& c, u32 k) { return param_flag(c, k, 8); }
GUEST_FUNCTION(ctrl_param_flag8, 0x29a840)
f32 ctrl_param_float16(GuestContext& c, u32 k) { return param_float(c, k, 16); }
GUEST_FUNCTION(ctrl_param_float16, 0x29a2e0, 0x29a860, 0x29baa0, 0x29e170, 0x2ae540)
s32 ctrl_param_word20(GuestContext& c, u32 k) { return param_word(c, k, 20); }
GUEST_FUNCTION(ctrl_param_word20, 0x29bab0)
s32 ctrl_param_word32(GuestContext& c, u32 k) { return param_word(c, k, 32); }
GUEST_FUNCTION(ctrl_param_word32, 0x29a320, 0x29e180)
f32 ctrl_param_float44(GuestContext& c, u32 k) { return param_float(c, k, 44); }
GUEST_FUNCTION(ctrl_param_float44, 0x29a890)
void ctrl_param_vec20(GuestContext&, u32 out, u32 ctrl) { param_vec(out, ctrl, 20); }
// Covers cells 20, 24 and 28, which other getters read singly as floats or words. What a cell
// holds depends on the class of the controller, so the getter has to be chosen by class and not by
// offset.
GUEST_FUNCTION(ctrl_param_vec20, 0x29a2f0)
void ctrl_param_vec28(GuestContext&, u32 out, u32 ctrl) { param_vec(out, ctrl, 28); }
GUEST_FUNCTION(ctrl_param_vec28, 0x29a8b0)
f32 ctrl_param_float8(GuestContext& c, u32 k) { return param_float(c, k, 8); }
GUEST_FUNCTION(ctrl_param_float8, 0x14ee90, 0x29a2c0, 0x29ba80, 0x2ade90)
f32 ctrl_param_float12(GuestContext& c, u32 k) { return param_float(c, k, 12); }
GUEST_FUNCTION(ctrl_param_float12, 0x14eea0, 0x29a2d0, 0x29a850, 0x29ba90, 0x29e160, 0x2adea0, 0x2ae530)
u32 ctrl_param_flag16(GuestContext& c, u32 k) { return param_flag(c, k, 16); }
// Shares its offset with ctrl_param_float16. A cell of 0x3f800000 gives 1 here and 1.0 there, but
// a cell of 0x40000000 gives 1 here and 2.0 there.
GUEST_FUNCTION(ctrl_param_flag16, 0x14eec0)
f32 ctrl_param_float20(GuestContext& c, u32 k) { return param_float(c, k, 20); }
GUEST_FUNCTION(ctrl_param_float20, 0x14eed0, 0x29a870)
f32 ctrl_param_float24(GuestContext& c, u32 k) { return param_float(c, k, 24); }
GUEST_FUNCTION(ctrl_param_float24, 0x14f550, 0x150420, 0x151230)
s32 ctrl_param_word24(GuestContext& c, u32 k) { return param_word(c, k, 24); }
GUEST_FUNCTION(ctrl_param_word24, 0x14eee0, 0x29a810, 0x2ae5f0)
f32 ctrl_param_float28(GuestContext& c, u32 k) { return param_float(c, k, 28); }
GUEST_FUNCTION(ctrl_param_float28, 0x14eeb0, 0x14f560, 0x2adeb0)
s32 ctrl_param_word28(GuestContext& c, u32 k) { return param_word(c, k, 28); }
// The integer reading of the cell that ctrl_param_float28 reads as a float. The two cannot be
// swapped: a stored 5 read as a float is close to zero, not 5.0.
GUEST_FUNCTION(ctrl_param_word28, 0x150430)
f32 ctrl_param_float32(GuestContext& c, u32 k) { return param_float(c, k, 32); }
GUEST_FUNCTION(ctrl_param_float32, 0x14eef0, 0x14f570, 0x2adec0)
f32 ctrl_param_float36(GuestContext& c, u32 k) { return param_float(c, k, 36); }
GUEST_FUNCTION(ctrl_param_float36, 0x14ef00, 0x14f580)
f32 ctrl_param_float40(GuestContext& c, u32 k) { return param_float(c, k, 40); }
GUEST_FUNCTION(ctrl_param_float40, 0x14ef10, 0x14f590, 0x29a880)
s32 ctrl_param_word44(GuestContext& c, u32 k) { return param_word(c, k, 44); }
GUEST_FUNCTION(ctrl_param_word44, 0x14f4d0)
f32 ctrl_param_float48(GuestContext& c, u32 k) { return param_float(c, k, 48); }
GUEST_FUNCTION(ctrl_param_float48, 0x14f5a0, 0x150f50, 0x29a8a0)
u32 ctrl_param_flag52(GuestContext& c, u32 k) { return param_flag(c, k, 52); }
GUEST_FUNCTION(ctrl_param_flag52, 0x150f60)
f32 ctrl_param_float52(GuestContext& c, u32 k) { return param_float(c, k, 52); }
GUEST_FUNCTION(ctrl_param_float52, 0x14f5b0, 0x150ab0)
s32 ctrl_param_word52(GuestContext& c, u32 k) { return param_word(c, k, 52); }
// Offset 52 has three readings, flag, float and word, each registered under its own addresses.
// Changing the reading in one of them affects just the classes registered there.
GUEST_FUNCTION(ctrl_param_word52, 0x150280)
f32 ctrl_param_float56(GuestContext& c, u32 k) { return param_float(c, k, 56); }
GUEST_FUNCTION(ctrl_param_float56, 0x14f5c0, 0x150ac0, 0x150f70)
s32 ctrl_param_word56(GuestContext& c, u32 k) { return param_word(c, k, 56); }
GUEST_FUNCTION(ctrl_param_word56, 0x1512a0)
u32 ctrl_param_flag60(GuestContext& c, u32 k) { return param_flag(c, k, 60); }
GUEST_FUNCTION(ctrl_param_flag60, 0x150ad0)
f32 ctrl_param_float60(GuestContext& c, u32 k) { return param_float(c, k, 60); }
GUEST_FUNCTION(ctrl_param_float60, 0x14f5d0, 0x150f80, 0x1512b0)
f32 ctrl_param_float64(GuestContext& c, u32 k) { return param_float(c, k, 64); }
GUEST_FUNCTION(ctrl_param_float64, 0x150af0, 0x150f90, 0x1512c0)
f32 ctrl_param_float68(GuestContext& c, u32 k) { return param_float(c, k, 68); }
GUEST_FUNCTION(ctrl_param_float68, 0x150fa0)
s32 ctrl_param_word68(GuestContext& c, u32 k) { return param_word(c, k, 68); }
GUEST_FUNCTION(ctrl_param_word68, 0x150b10)
f32 ctrl_param_float72(GuestContext& c, u32 k) { return param_float(c, k, 72); }
GUEST_FUNCTION(ctrl_param_float72, 0x150ae0, 0x150fb0)
f32 ctrl_param_float76(GuestContext& c, u32 k) { return param_float(c, k, 76); }
GUEST_FUNCTION(ctrl_param_float76, 0x150b00, 0x150fc0)
u32 ctrl_param_flag80(GuestContext& c, u32 k) { return param_flag(c, k, 80); }
GUEST_FUNCTION(ctrl_param_flag80, 0x150f20)
f32 ctrl_param_float80(GuestContext& c, u32 k) { return param_float(c, k, 80); }
GUEST_FUNCTION(ctrl_param_float80, 0x150b20)
f32 ctrl_param_float84(GuestContext& c, u32 k) { return param_float(c, k, 84); }
GUEST_FUNCTION(ctrl_param_float84, 0x150b30, 0x150f30)
f32 ctrl_param_float88(GuestContext& c, u32 k) { return param_float(c, k, 88); }
GUEST_FUNCTION(ctrl_param_float88, 0x150f40)
s32 ctrl_param_word92(GuestContext& c, u32 k) { return param_word(c, k, 92); }
GUEST_FUNCTION(ctrl_param_word92, 0x150fd0)
f32 ctrl_param_float96(GuestContext& c, u32 k) { return param_float(c, k, 96); }
GUEST_FUNCTION(ctrl_param_float96, 0x150fe0)
f32 ctrl_param_float100(GuestContext& c, u32 k) { return param_float(c, k, 100); }
GUEST_FUNCTION(ctrl_param_float100, 0x150ff0)
f32 ctrl_param_float388(GuestContext& c, u32 k) { return param_float(c, k, 388); }
// From here on the offsets jump to 388 and above, so these getters suit records of at least that
// size; none of them checks the length.
GUEST_FUNCTION(ctrl_param_float388, 0x150700)
u32 ctrl_param_flag392(GuestContext& c, u32 k) { return param_flag(c, k, 392); }
GUEST_FUNCTION(ctrl_param_flag392, 0x150710)
f32 ctrl_param_float404(GuestContext& c, u32 k) { return param_float(c, k, 404); }
GUEST_FUNCTION(ctrl_param_float404, 0x150720)
f32 ctrl_param_float408(GuestContext& c, u32 k) { return param_float(c, k, 408); }
GUEST_FUNCTION(ctrl_param_float408, 0x150730)
f32 ctrl_param_float412(GuestContext& c, u32 k) { return param_float(c, k, 412); }
GUEST_FUNCTION(ctrl_param_float412, 0x150740, 0x1514f0, 0x151850)
f32 ctrl_param_float416(GuestContext& c, u32 k) { return param_float(c, k, 416); }
GUEST_FUNCTION(ctrl_param_float416, 0x150750, 0x151860)
// A float flag: any value but +-0.0 counts (a NaN too).
u32 ctrl_param_fflag420(GuestContext& c, u32 k) { return param_float(c, k, 420) != 0.0f ? 1 : 0; }
// The comparison is made on the float, so a cell of 0x80000000 (-0.0) gives 0 where param_flag
// would give 1. Without a record the value is 0.0 and the answer 0.
GUEST_FUNCTION(ctrl_param_fflag420, 0x151870)
f32 ctrl_param_float420(GuestContext& c, u32 k) { return param_float(c, k, 420); }
GUEST_FUNCTION(ctrl_param_float420, 0x150760)
f32 ctrl_param_float424(GuestContext& c, u32 k) { return param_float(c, k, 424); }
GUEST_FUNCTION(ctrl_param_float424, 0x1518a0)
s32 ctrl_param_word424(GuestContext& c, u32 k) { return param_word(c, k, 424); }
GUEST_FUNCTION(ctrl_param_word424, 0x150780)
f32 ctrl_param_float428(GuestContext& c, u32 k) { return param_float(c, k, 428); }
GUEST_FUNCTION(ctrl_param_float428, 0x150770, 0x151550)
s32 ctrl_param_word428(GuestContext& c, u32 k) { return param_word(c, k, 428); }
// Also read as a float by ctrl_param_float428, under different addresses.
GUEST_FUNCTION(ctrl_param_word428, 0x1518b0)
f32 ctrl_param_float432(GuestContext& c, u32 k) { return param_float(c, k, 432); }
GUEST_FUNCTION(ctrl_param_float432, 0x151560)
u32 ctrl_param_flag436(GuestContext& c, u32 k) { return param_flag(c, k, 436); }
GUEST_FUNCTION(ctrl_param_flag436, 0x151570)
f32 ctrl_param_float440(GuestContext& c, u32 k) { return param_float(c, k, 440); }
GUEST_FUNCTION(ctrl_param_float440, 0x1507a0, 0x1518c0)
s32 ctrl_param_word440(GuestContext& c, u32 k) { return param_word(c, k, 440); }
// The signed reading of cell 440, next to the float reading above; a cell of 0xffffffff gives -1
// here but a NaN pattern there.
GUEST_FUNCTION(ctrl_param_word440, 0x151500)
f32 ctrl_param_float444(GuestContext& c, u32 k) { return param_float(c, k, 444); }
GUEST_FUNCTION(ctrl_param_float444, 0x1507b0, 0x1518d0)
u32 ctrl_param_flag800(GuestContext& c, u32 k) { return param_flag(c, k, 800); }
GUEST_FUNCTION(ctrl_param_flag800, 0x14f8a0)
f32 ctrl_param_float804(GuestContext& c, u32 k) { return param_float(c, k, 804); }
GUEST_FUNCTION(ctrl_param_float804, 0x14f8b0)
f32 ctrl_param_float808(GuestContext& c, u32 k) { return param_float(c, k, 808); }
GUEST_FUNCTION(ctrl_param_float808, 0x14f8c0)
s32 ctrl_param_word812(GuestContext& c, u32 k) { return param_word(c, k, 812); }
GUEST_FUNCTION(ctrl_param_word812, 0x14f8d0)

// ---- transition begins: the path classes sample their paths again ----

void ctrl_pathpair_prepare(GuestContext& c, u32 ctrl) {
  // Both paths are sampled in the same call, so neither is left with samples from before the
  // transition.
  path_sample_pass(c, ctrl + CTRL_PATHPAIR_PATH_A);
  path_sample_pass(c, ctrl + CTRL_PATHPAIR_PATH_B);
}
GUEST_FUNCTION(ctrl_pathpair_prepare, 0x14f870)
void ctrl_patheye_prepare(GuestContext& c, u32 ctrl) { path_sample_pass(c, ctrl + CTRL_PATHEYE_PATH); }
GUEST_FUNCTION(ctrl_patheye_prepare, 0x1506f0, 0x2ade60)
void ctrl_path80_prepare(GuestContext& c, u32 ctrl) { path_sample_pass(c, ctrl + CTRL_PATH80_PATH); }
// One body for two classes, which works because both keep their path at the same offset in the
// controller.
GUEST_FUNCTION(ctrl_path80_prepare, 0x1514e0, 0x151840)
void ctrl_focusquad_prepare(GuestContext& c, u32 ctrl) {
  // Samples no path: it puts the address of the corners in a0, the register of the first argument,
  // and hands over to a shared routine that returns nothing.
  reg_set_u32(c, R_A0, ctrl + CTRL_FOCUSQUAD_CORNERS);
  shared_return_void(c);
}
GUEST_FUNCTION(ctrl_focusquad_prepare, 0x150f10)

// ---- world-item zones along the controller's segment ----

s32 ctrl_pathpair_zone_item(GuestContext& c, u32 ctrl, f32 t) { return zone_item(c, ctrl, t, 820, 824); }
GUEST_FUNCTION(ctrl_pathpair_zone_item, 0x14f920)
s32 ctrl_pathpair_world_item_at(GuestContext& c, u32 ctrl, u32 state) {
  // Turns the focus position into a fraction along the segment and passes it on. A caller that
  // already has the fraction can use the zone function directly.
  return ctrl_pathpair_zone_item(c, ctrl, focus_param(c, ctrl, state));
}
GUEST_FUNCTION(ctrl_pathpair_world_item_at, 0x14f8e0)
s32 ctrl_behindpath_zone_item(GuestContext& c, u32 ctrl, f32 t) { return zone_item(c, ctrl, t, 444, 448); }
// The same rule with the threshold in cell 444 and the alternate item in cell 448.
GUEST_FUNCTION(ctrl_behindpath_zone_item, 0x151580)
s32 ctrl_behindpath_world_item_at(GuestContext& c, u32 ctrl, u32 state) {
  return ctrl_behindpath_zone_item(c, ctrl, focus_param(c, ctrl, state));
}
GUEST_FUNCTION(ctrl_behindpath_world_item_at, 0x151510)
s32 ctrl_segpath_zone_item(GuestContext& c, u32 ctrl, f32 t) { return zone_item(c, ctrl, t, 432, 436); }
// Here the pair sits in cells 432 and 436. The offsets differ by class while the segment's place
// in the controller does not, so only the cell numbers are passed to zone_item.
GUEST_FUNCTION(ctrl_segpath_zone_item, 0x151920)
s32 ctrl_segpath_world_item_at(GuestContext& c, u32 ctrl, u32 state) {
  // The fraction is worked out even when there is no record; zone_item then ignores it and asks
  // the class for its own item.
  return ctrl_segpath_zone_item(c, ctrl, focus_param(c, ctrl, state));
}
GUEST_FUNCTION(ctrl_segpath_world_item_at, 0x1518e0)

}  // namespace guest
