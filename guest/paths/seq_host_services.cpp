// The sequencer host's service operations: the camera director's sets, movie counters, sound
// cues, pad vibration, the ground probe, effect handles and two renderer switches. The sequencer
// reaches each one only through the host's table of virtual operations.
#include "guest/front_end/front_end.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/math/vu0_ops.h"
#include "guest/paths/paths.h"
#include "guest/platform/cxx.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/small_systems/cue_module.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"

namespace guest {
namespace seq_host_services_detail {

// Every registered camera director, the count re-read after each one.
template <typename F>
void each_set(GuestContext& c, F f) {
  for (s32 i = 0; i < objslot_count(c); ++i) f(objslot_get(c, i));
}

// The effect id an operation's id names: itself below 4000, else the id a player's first
// attached object keeps (0 when the player, the object or the special id is missing).
u32 resolve_effect_id(GuestContext& c, u32 id) {
  if (id < SEQHOST_SPECIAL_ID) return id;
  s32 key;
  u32 field;
  switch (id) {
    case SEQHOST_P0_A: key = 0, field = SEQHOST_PART_EFFECT_A; break;
    case SEQHOST_P0_B: key = 0, field = SEQHOST_PART_EFFECT_B; break;
    case SEQHOST_P1_A: key = 1, field = SEQHOST_PART_EFFECT_A; break;
    case SEQHOST_P1_B: key = 1, field = SEQHOST_PART_EFFECT_B; break;
    default: return 0;
  }
  const u32 player = registry_object_by_key(c, key);
  if (player == 0) return 0;
  const u32 part = mem_load32(player + SEQHOST_LOBJ_PARTS);
  return part != 0 ? mem_load32(part + field) : 0;
}

}  // namespace seq_host_services_detail
using namespace seq_host_services_detail;

void seqhost_movie_progress(GuestContext& c, u32 host, u32 byte, u32 out) {
  mem_store8(host + SEQHOST_MOVIE_BYTE, u8(byte));
  mem_store8(host + SEQHOST_MOVIE_SET, 1);
  mem_store32(out, movie_mem_free_bytes(c));
  mem_store32(out + 4, movie_mem_top(c));
}
GUEST_FUNCTION(seqhost_movie_progress, 0x151980)

void seqhost_cues_off(GuestContext& c, u32, u32, u32 flag) {
  if (flag == 0) return;
  shared_return_void(c);
  cue_disable(c);
}
GUEST_FUNCTION(seqhost_cues_off, 0x1519c0)

void seqhost_cues_on(GuestContext& c, u32, u32, u32 flag) {
  if (flag != 0) cue_enable(c);
}
GUEST_FUNCTION(seqhost_cues_on, 0x1519f0)

void seqhost_cams_to_fixed(GuestContext& c, u32) {
  each_set(c, [&](u32 set) { ctrl_switch_to_fixed(c, set); });
}
GUEST_FUNCTION(seqhost_cams_to_fixed, 0x151a10)

void seqhost_cams_world_item(GuestContext& c, u32, s32 item) {
  each_set(c, [&](u32 set) { mem_store32(set + PCS_WORLD_ITEM, u32(item)); });
}
GUEST_FUNCTION(seqhost_cams_world_item, 0x151a60)

void seqhost_cams_reset_weights(GuestContext& c, u32) {
  each_set(c, [&](u32 set) { ctrl_reset_weights(c, set); });
}
GUEST_FUNCTION(seqhost_cams_reset_weights, 0x151ac0)

// A shake node from the camera's point on every set; a set is skipped when the pool is empty.
void seqhost_cams_shake(GuestContext& c, u32, f32 ax, f32 ay, f32 az, f32 duration,
                        f32 frequency, f32 radius) {
  GuestFrame frame(c, 16);
  const u32 p = frame.at(0);
  each_set(c, [&](u32 set) {
    const u32 node = ctrl_pool_alloc(c);
    if (node == 0) return;
    camera_get_vec(c, p, set + PCS_CAMERA);
    ctrl_shake_node_construct(c, node, p, ax, ay, az, duration, frequency, radius);
    ctrl_list_insert_sorted(c, set, node);
  });
}
GUEST_FUNCTION(seqhost_cams_shake, 0x151b10)

void seqhost_rumble(GuestContext& c, u32, u32 motor, f32 strength, f32 duration) {
  for (s32 key = 0; key < 2; ++key) {
    const s32 pad = registry_word8_by_key(c, key);
    if (pad != -1) rumble_start(c, u32(pad), motor, strength, duration);
  }
}
GUEST_FUNCTION(seqhost_rumble, 0x151c20)

void seqhost_cams_nop(GuestContext& c, u32, u32) {
  each_set(c, [&](u32 set) {
    reg_set_u32(c, R_A0, set);
    shared_return_void(c);
  });
}
GUEST_FUNCTION(seqhost_cams_nop, 0x151cb0)

// The segment query of the world's items; on a hit the parameter of the nearest one.
u32 seqhost_probe_segment(GuestContext& c, u32, u32 start, u32 end, u32 t_out) {
  GuestFrame frame(c, CQ_BYTES);
  const u32 q = frame.at(0);
  for (u32 k = 0; k < CQ_BYTES; k += 4) mem_store32(q + k, 0);
  vu0::lqc2(c, 1, start);
  vu0::lqc2(c, 2, end);
  vu0::vsub(c, vu0::XYZ, 3, 2, 1);
  vu0::sqc2(c, 1, q + CQ_START);
  vu0::sqc2(c, 2, q + CQ_END);
  vu0::sqc2(c, 3, q + CQ_DIR);
  mem_store32(q + CQ_BODY_INCLUDE, 8);
  mem_store32(q + CQ_TRI_EXCLUDE, 160);
  mem_store32(q + CQ_TRI_INCLUDE, 0xffffffffu);
  coll_query_segment_ex(c, SEQHOST_PROBE_POOL, q);
  if (mem_load32(q + CQ_HIT) == 0) return 0;
  mem_store32(t_out, mem_load32(q + CQ_T));
  return 1;
}
GUEST_FUNCTION(seqhost_probe_segment, 0x151d10)

u32 seqhost_effect_create(GuestContext& c, u32, u32 id, u32 position, u32 angles, s32 item) {
  return u32(
      handle_create(c, s32(resolve_effect_id(c, id)), position, angles, u32(item), 0u, -1.0f));
}
GUEST_FUNCTION(seqhost_effect_create, 0x152890)

u32 seqhost_effect_object(GuestContext& c, u32, u32 handle) {
  return handle_get_object(c, s32(handle));
}
GUEST_FUNCTION(seqhost_effect_object, 0x152980)

// The release gives no result: v0 stays as the release leaves it.
void seqhost_effect_release(GuestContext& c, u32, u32 handle, u32 mode) {
  handle_release(c, s32(handle), mode);
}
GUEST_FUNCTION(seqhost_effect_release, 0x152990)

u32 seqhost_effect_place(GuestContext& c, u32, u32 handle, u32 position, u32 angles, s32 item) {
  const u32 obj = handle_get_object(c, s32(handle));
  if (obj == 0) return 0;
  obj_set_position(c, obj, position);
  obj_set_rotation(c, obj, angles);
  obj_vcall<void>(c, obj, GOBJ_SLOT_SET_PROPERTY, item);
  return 1;
}
GUEST_FUNCTION(seqhost_effect_place, 0x1529b0)

void seqhost_fx_mode_a(GuestContext& c, u32, f32 value) { vu1draw_a_timer_start0(c, value); }
GUEST_FUNCTION(seqhost_fx_mode_a, 0x152a40)

void seqhost_fx_mode_b(GuestContext& c, u32, f32 value) { vu1draw_a_timer_start1(c, value); }
GUEST_FUNCTION(seqhost_fx_mode_b, 0x152a50)

}  // namespace guest
