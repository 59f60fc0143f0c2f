// What the edge-hang state's two sources share: small vector steps on host values (each lane
// through the float rules), the segment's facing angle, the rotation about z, and the hold on
// a segment through the large object's accessors.
#pragma once
#include "guest/state_classes_1/edge_hang.h"

namespace guest {

// Services of other libraries (declared here: their headers' names meet the handler library's).
u32 world_item_is_present(GuestContext& c, s32 item);
void coll_rec_count_up(GuestContext& c, u32 record);
void coll_rec_countdown_tick(GuestContext& c, u32 record);
void coll_query_items(GuestContext& c, u32 q);
void vec3_project_onto_segment(GuestContext& c, u32 seg, u32 x);
u32 lobj_event_is_queued(GuestContext& c, u32 object, u32 kind, u32 id);
u32 tagpool_find_nearest(GuestContext& c, u32 seeker, u32 unused, f32 tolerance);
s32 res_evaluate(GuestContext& c, u32 start, u32 goal, u32 angle_out, u32 position_out,
                 u32 climb_out, f32 heading);

namespace ehang {

struct V4 {
  f32 x, y, z, w;
};
V4 v4_load(u32 a);
void v4_store(u32 a, V4 v);
V4 add3(V4 a, V4 b);  // x, y, z; w of a
V4 sub3(V4 a, V4 b);
V4 scale3(V4 a, f32 k);
f32 dot2(V4 a, V4 b);
f32 dot3(V4 a, V4 b);
f32 len2(V4 a);
f32 len3(V4 a);
f32 rsqrt(f32 s);
V4 zero4();
f32 wrapped(GuestContext& c, f32 a);
void rotate_into(GuestContext& c, u32 out, f32 angle, V4 u);
V4 rotated(GuestContext& c, f32 angle, V4 u);
f32 facing_of(GuestContext& c, V4 d);
f32 segment_facing(GuestContext& c, u32 seg);
u32 held_segment(GuestContext& c, u32 o);
void hold_segment(GuestContext& c, u32 o, u32 seg);
void copy_free_flags(u32 data, u32 seg);
void hold_taken(GuestContext& c, u32 data, u32 seg);
f32 model_heading_of(u32 o);

}  // namespace ehang
}  // namespace guest
