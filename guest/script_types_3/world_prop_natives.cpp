// ScriptType35's natives (bind by name, segment playback, stop, the poses at a segment boundary,
// restart, attachments shown or hidden, collision off) and its binder, which registers the
// class's 19 methods through the game's member constants.
#include "guest/math/math.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_3/prop_types.h"
#include "guest/small_systems/small_systems.h"
#include "guest/world/world.h"

namespace guest {

namespace {

// Shared body of the two pose natives: it pops the segment number and hands it to the given pose
// function. The waiting flag is cleared without a script_resume, unlike in st35_native_stop.
void st35_pose_native(GuestContext& c, u32 object, void (*pose)(GuestContext&, u32, s32)) {
  GuestFrame frame(c, 16);
  script_pop_int(c, frame.at(0));
  mem_store8(object + ST35_WAITING, 0);
  pose(c, object, s32(mem_load32(frame.at(0))));
}

}  // namespace

void st35_native_bind(GuestContext& c, u32 object) {
  stb1_op(c, object, ST35_OP_INIT_HOOK);
  GuestFrame frame(c, 32);
  // The pops follow the parameter order of st35_bind_by_name: name, kind, physics, parts, marked.
  // Swapping two of them would swap their meaning.
  script_pop_string(c, frame.at(0));
  script_pop_int(c, frame.at(4));
  script_pop_int(c, frame.at(8));
  script_pop_bool(c, frame.at(12));
  script_pop_bool(c, frame.at(16));
  st35_bind_by_name(c, object, mem_load32(frame.at(0)), s32(mem_load32(frame.at(4))),
                    s32(mem_load32(frame.at(8))), mem_load8(frame.at(12)), mem_load8(frame.at(16)));
}
GUEST_FUNCTION(st35_native_bind, 0x1969d0)

void st35_native_play(GuestContext& c, u32 object) {
  GuestFrame frame(c, 32);
  script_pop_int(c, frame.at(0));
  script_pop_int(c, frame.at(4));
  script_pop_int(c, frame.at(8));
  script_pop_float(c, frame.at(12));
  script_pop_bool(c, frame.at(16));
  // The third integer is cut to its low byte, so 256 arrives as 0. The float is popped before the
  // bool but passed last.
  st35_play(c, object, mem_load32(frame.at(0)), s32(mem_load32(frame.at(4))),
            u8(mem_load8(frame.at(8))), mem_load8(frame.at(16)), -1, mem_loadf(frame.at(12)));
}
GUEST_FUNCTION(st35_native_play, 0x196a50)

void st35_native_stop(GuestContext& c, u32 object) {
  if (const u32 player = mem_load32(object + ST35_PLAYER); player != 0) animator_reset(c, player);
  if (mem_load8(object + ST35_WAITING) == 0) return;
  // Cleared before the resume, so a second stop returns at the test above instead of resuming the
  // script again.
  mem_store8(object + ST35_WAITING, 0);
  script_resume(c, mem_load32(object + SCRIPTABLE_INSTANCE));
}
GUEST_FUNCTION(st35_native_stop, 0x196ae0)

void st35_native_pose_end(GuestContext& c, u32 object) {
  st35_pose_native(c, object, st35_pose_segment_end);
}
GUEST_FUNCTION(st35_native_pose_end, 0x196b20)

void st35_native_pose_start(GuestContext& c, u32 object) {
  st35_pose_native(c, object, st35_pose_segment_start);
}
GUEST_FUNCTION(st35_native_pose_start, 0x196b60)

void st35_native_restart(GuestContext& c, u32 object) {
  mem_store8(object + ST35_WAITING, 0);
  // Must run before ST35_BROKEN is cleared: st35_deactivate gives back the nodes on ST35_PIECES
  // only while that field is 1. It also drops any recorded pose, so the new pose has to come
  // later.
  st35_deactivate(c, object);
  mem_store32(object + ST35_BROKEN, 0);
  stb1_restore(c, object);
  const u32 r = mem_load32(object + ST35_INSTANCE);
  if (r == 0) return;
  const u32 model = st35_model(c, r);
  if (model == 0 || mem_load32(model + WMODEL_SEGMENTS) == 0) {
    const u32 locals = mem_load32(object + ST35_LOCALS);
    for (u32 k = 0; k < mem_load32(object + ST35_PART_COUNT) && locals != 0;
         ++k, guest_back_edge(c, 0x196ba0))
      mat4_identity(c, locals + 64 * k);
  } else {
    // On an inactive object this only records segment 0 and its start frame; st35_activate then
    // applies the pose and the bounds it yields.
    st35_pose_segment_start(c, object, 0);
  }
  // If the instance's item is not present, the prop stays inactive and keeps the recorded pose for
  // a later activation.
  if (listmod_item_present(c, s32(mem_load32(r + WINST_ITEM))) != 0) st35_activate(c, object);
}
GUEST_FUNCTION(st35_native_restart, 0x196ba0)

void st35_native_attachments_on(GuestContext&, u32 object) { mem_store8(object + ST35_SHOWN, 1); }
GUEST_FUNCTION(st35_native_attachments_on, 0x196c60)

void st35_native_attachments_off(GuestContext&, u32 object) { mem_store8(object + ST35_SHOWN, 0); }
GUEST_FUNCTION(st35_native_attachments_off, 0x196c70)

void st35_native_collision_off(GuestContext& c, u32 object) {
  st35_release_collision(c, object);
  // With kind 0 a later st35_activate skips st35_make_collision, so the bodies released above are
  // not rebuilt until something, such as st35_bind, sets a kind again.
  mem_store32(object + STB1_COLL_KIND, 0);
}
GUEST_FUNCTION(st35_native_collision_off, 0x196c80)

void st35_bind_natives(GuestContext& c) {
  bind_class_methods(c, ST35_INVOKERS, ST35_MEMBERS, ST35_CLASS_NAME, ST35_METHOD_NAMES,
                     ST35_METHOD_COUNT);
}
GUEST_FUNCTION(st35_bind_natives, 0x196cb0)

}  // namespace guest
