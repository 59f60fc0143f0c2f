// The sound tasks: a sound that follows its owner object (restarted whenever it is not playing,
// or ended with its sound), and a sound kept at the point of a polyline nearest the listener.
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/sound/sound.h"

#include "runtime/host/diag.h"

namespace guest {
namespace sound_tasks_detail {

inline void copy_vec4(u32 to, u32 from) {
  for (u32 k = 0; k < 16; k += 4) mem_store32(to + k, mem_load32(from + k));
}
inline bool same_xyz(u32 a, u32 b) {
  return mem_loadf(a) == mem_loadf(b) && mem_loadf(a + 4) == mem_loadf(b + 4) &&
         mem_loadf(a + 8) == mem_loadf(b + 8);
}

// A request for (bank, event) at `position` in the frame at `r`; the other fields zero.
void fill_request(u32 r, u32 position, u32 bank, u32 event) {
  for (u32 k = 0; k < SR_BYTES; k += 4) mem_store32(r + k, 0);
  copy_vec4(r + SR_POSITION, position);
  mem_store32(r + SR_BANK, bank);
  mem_store32(r + SR_EVENT, event);
}

// A task entry for a created sound; when the pool is full the sound is released at once.
u32 take_entry(GuestContext& c, u32 size, u32 handle) {
  const u32 node = rec_task_alloc(c, size);
  if (node != 0) return node;
  GuestFrame frame(c, 16);
  mem_store32(frame.at(0), handle);
  sound_stop_release(c, frame.at(0));
  return 0;
}

struct Vec3 {
  f32 x, y, z;
};
Vec3 load3(u32 a) { return {mem_loadf(a), mem_loadf(a + 4), mem_loadf(a + 8)}; }
Vec3 sub(Vec3 a, Vec3 b) { return {fpu_sub(a.x, b.x), fpu_sub(a.y, b.y), fpu_sub(a.z, b.z)}; }
f32 dot(Vec3 a, Vec3 b) {
  return fpu_add(fpu_add(fpu_mul(a.x, b.x), fpu_mul(a.y, b.y)), fpu_mul(a.z, b.z));
}

// The point of segment a-b nearest to l.
Vec3 nearest_on(Vec3 a, Vec3 b, Vec3 l) {
  const Vec3 d = sub(b, a);
  const f32 len = fpu_sqrt(dot(d, d));
  const f32 proj = fpu_div(dot(sub(l, a), d), len);
  if (len <= 0.0f || proj <= 0.0f) return a;
  if (!(proj < len)) return b;
  const f32 inv = fpu_div(1.0f, len);
  return {fpu_add(a.x, fpu_mul(fpu_mul(d.x, proj), inv)),
          fpu_add(a.y, fpu_mul(fpu_mul(d.y, proj), inv)),
          fpu_add(a.z, fpu_mul(fpu_mul(d.z, proj), inv))};
}

}  // namespace sound_tasks_detail

using namespace sound_tasks_detail;

// A non-positional event plays once at 0 dB and makes no task.
u32 rec_task_sound_start(GuestContext& c, u32 owner, u32 bank, u32 event, u32 end_when_done) {
  GuestFrame frame(c, 48);
  const u32 r = frame.at(0);
  fill_request(r, owner + OBJ_POSITION, bank, event);
  if (sound_event_query_3d(c, r, r + SR_POSITIONAL) == 0) return 0;
  if (mem_load8(r + SR_POSITIONAL) == 0) {
    mem_storef(r + SR_VOLUME_L, 0.0f);
    mem_storef(r + SR_VOLUME_R, 0.0f);
    sound_play(c, r);
    return 0;
  }
  const u32 handle = sound_create(c, r);
  if (handle == 0) return 0;
  const u32 node = take_entry(c, SFT_BYTES, handle);
  if (node == 0) return 0;
  task_node_begin(node);
  mem_store32(node + TASK_VTABLE, TASK_VT_SOUND_FOLLOW);
  mem_store16(node + TASK_KIND, TASK_KIND_SOUND_FOLLOW);
  mem_store32(node + SFT_HANDLE, handle);
  mem_store8(node + SFT_END_WHEN_DONE, u8(end_when_done));
  mem_store8(node + SFT_ENDED, 0);
  copy_vec4(node + SFT_POSITION, owner + OBJ_POSITION);
  rec_task_attach(c, node, owner);
  sound_start(c, handle);
  return node;
}
GUEST_FUNCTION(rec_task_sound_start, 0x24d950)

// Both queries run every frame, in this order: the end check also clears an ended sound's
// keyed-on state, so the next frame sees it as not playing.
void rec_task_sound_step(GuestContext& c, u32 node, f32) {
  const u32 pos = mem_load32(node + TASK_OWNER) + OBJ_POSITION;
  if (!same_xyz(pos, node + SFT_POSITION)) {
    sound_set_position(c, mem_load32(node + SFT_HANDLE), pos);
    copy_vec4(node + SFT_POSITION, pos);
  }
  if (mem_load8(node + SFT_ENDED) != 0) return;
  const u32 handle = mem_load32(node + SFT_HANDLE);
  const bool playing = sound_is_playing(c, handle) != 0;
  const bool ended = sound_check_ended(c, handle) != 0;
  if (!playing) {
    sound_start(c, handle);
  } else if (ended && mem_load8(node + SFT_END_WHEN_DONE) != 0) {
    rec_task_sound_end(c, node);
    mem_store8(node + SFT_ENDED, 1);
  }
}
GUEST_FUNCTION(rec_task_sound_step, 0x24d820)

// A handle a script kept names a sound task only when it is a node of the pool of this kind: any
// other word (a number, a task of another kind) ends nothing, with one line.
bool sound_task_named(u32 node, u16 kind, const char* what) {
  if (rec_task_is_node(node) && mem_load16(node + TASK_KIND) == kind) return true;
  static host::DiagLimit limit(16);
  if (limit.take()) host::diag("[task] %s of 0x%08x: no such task, nothing ended\n", what, node);
  return false;
}

void rec_task_sound_end(GuestContext& c, u32 node) {
  if (!sound_task_named(node, TASK_KIND_SOUND_FOLLOW, "end of the following sound")) return;
  if (mem_load32(node + SFT_HANDLE) != 0) sound_stop_release(c, node + SFT_HANDLE);
  rec_task_set_remove(node);
}
GUEST_FUNCTION(rec_task_sound_end, 0x24d900)

// The request carries 0 dB levels (read only for an event without the positional bit).
u32 rec_task_line_sound_start(GuestContext& c, u32 owner, u32 bank, u32 event, u32 count,
                              u32 points) {
  GuestFrame frame(c, 48);
  const u32 r = frame.at(0);
  fill_request(r, points, bank, event);
  mem_store8(r + SR_POSITIONAL, 1);
  const u32 handle = sound_create(c, r);
  if (handle == 0) return 0;
  const u32 node = take_entry(c, SLT_BYTES, handle);
  if (node == 0) return 0;
  task_node_begin(node);
  mem_store32(node + TASK_VTABLE, TASK_VT_SOUND_LINE);
  mem_store16(node + TASK_KIND, TASK_KIND_SOUND_LINE);
  mem_store32(node + SLT_HANDLE, handle);
  const u32 n = s32(count) > s32(SLT_MAX_POINTS) ? SLT_MAX_POINTS : count;
  mem_store32(node + SLT_COUNT, n);
  for (s32 i = 0; i < s32(n); ++i, guest_back_edge(c, 0x24dd40))
    copy_vec4(node + SLT_POINTS + 16 * u32(i), points + 16 * u32(i));
  copy_vec4(node + SLT_POSITION, points);
  rec_task_attach(c, node, owner);
  sound_start(c, mem_load32(node + SLT_HANDLE));
  return node;
}
GUEST_FUNCTION(rec_task_line_sound_start, 0x24dd40)

// The earlier segment wins ties; fewer than two points leave the sound where it is.
void rec_task_line_sound_step(GuestContext& c, u32 node, f32) {
  GuestFrame frame(c, 112);
  const u32 listener = frame.at(0), best_at = frame.at(96);
  sound_get_listener(c, listener, frame.at(16));
  const s32 n = s32(mem_load32(node + SLT_COUNT));
  if (n < 2) return;
  const Vec3 l = load3(listener);
  Vec3 best{};
  f32 best_d = 0.0f;
  for (s32 i = 0; i + 1 < n && i + 1 < s32(SLT_MAX_POINTS); ++i, guest_back_edge(c, 0x24dab0)) {
    const u32 a = node + SLT_POINTS + 16 * u32(i);
    const Vec3 p = nearest_on(load3(a), load3(a + 16), l);
    const Vec3 e = sub(p, l);
    const f32 d = dot(e, e);
    if (i == 0 || d < best_d) best = p, best_d = d;
  }
  mem_storef(best_at, best.x), mem_storef(best_at + 4, best.y), mem_storef(best_at + 8, best.z);
  mem_storef(best_at + 12, 0.0f);
  if (same_xyz(best_at, node + SLT_POSITION)) return;
  sound_set_position(c, mem_load32(node + SLT_HANDLE), best_at);
  copy_vec4(node + SLT_POSITION, best_at);
}
GUEST_FUNCTION(rec_task_line_sound_step, 0x24dab0)

void rec_task_line_sound_end(GuestContext& c, u32 node) {
  if (!sound_task_named(node, TASK_KIND_SOUND_LINE, "end of the sound along a line")) return;
  if (mem_load32(node + SLT_HANDLE) != 0) sound_stop_release(c, node + SLT_HANDLE);
  rec_task_set_remove(node);
}
GUEST_FUNCTION(rec_task_line_sound_end, 0x24dcf0)

}  // namespace guest
