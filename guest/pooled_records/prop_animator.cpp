// The prop animator: plays the named animations of a prop's animation set once or looped,
// samples one rotation and one translation track per bone into the pose node's bone matrices,
// and samples the animation's bounds track into the prop's box. Key times are milliseconds.
#include <algorithm>

#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "guest/system/system.h"
#include "guest/world/world.h"
#include "guest/world/world_image.h"
#include "runtime/host/diag.h"

namespace guest {
namespace prop_animator_detail {

using namespace vu0;

inline u32 world_rec(u32 a) { return mem_load32(a + ANIM_WORLD_REC); }
inline bool animated(u32 a) { return mem_load32(world_rec(a) + PROP_ANIMATED) != 0; }
inline u32 anim_set(u32 a) { return mem_load32(a + ANIM_SET); }
inline u32 bone_count(u32 a) { return mem_load32(anim_set(a) + ANIMSET_BONES); }
// The bones the walks visit: the set's count while the animator holds its two cursor arrays (a
// count whose arrays would pass guest memory, or that the heap could not give, has none).
inline u32 posed_bones(u32 a) {
  const bool held = mem_load32(a + ANIM_ROT_CURSORS) != 0 && mem_load32(a + ANIM_POS_CURSORS) != 0;
  return held ? bone_count(a) : 0;
}
// The pose node's bone matrices a pose writes: the posed bones, no more than the node's array
// holds (the array its owner handed it; a world prop without its part table hands it none, and a
// pose then writes none of what follows, its own animator among it), none without a node.
u32 pose_matrices(u32 a, u32* matrices) {
  const u32 node = mem_load32(a + ANIM_POSE_NODE);
  *matrices = node != 0 ? mem_load32(node + XNODE_MATRICES) : 0;
  return *matrices != 0 ? std::min(posed_bones(a), mem_load32(node + XNODE_MATRIX_COUNT)) : 0;
}
inline f32 entry_end(u32 a, s32 anim) {
  return mem_loadf(mem_load32(anim_set(a) + ANIMSET_ENTRIES) + ANIMSET_ENTRY_BYTES * u32(anim) + ANIMSET_ENTRY_END);
}
// Whether `bytes` bytes from `at` (a sum of the world's words, in 64 bits) lie in what the world
// holds.
bool held(u64 at, u64 bytes) { return at != 0 && at <= 0xffffffffu && world_block_left(u32(at)) >= bytes; }

// The bone's track of the animation; 0 where the set's skeleton, its bones or the bone's tracks
// are missing from the world's data, or where they or the track's keys lie past what the world
// holds (the bone is then sampled as a track without keys).
u32 track_of(u32 a, u32 bone, s32 anim) {
  const u32 skeleton = mem_load32(anim_set(a) + ANIMSET_SKELETON);
  const u32 bones = held(skeleton, SKEL_BONES + 4) ? mem_load32(skeleton + SKEL_BONES) : 0;
  const u64 b = u64(bones) + u64(BONE_BYTES) * bone;
  const u32 tracks = bones != 0 && held(b, BONE_BYTES) ? mem_load32(u32(b) + BONE_TRACKS) : 0;
  if (tracks == 0) {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[prop] animator at %08x: bone %u has no tracks: it is posed as by no keys\n", a,
                 bone);
    return 0;
  }
  const u64 t = u64(tracks) + u64(TRACK_BYTES) * u64(s64(anim));
  if (anim >= 0 && held(t, TRACK_BYTES)) {
    const u32 track = u32(t);
    const u32 rot = mem_load16(track + TRACK_ROT_COUNT), pos = mem_load16(track + TRACK_POS_COUNT);
    if ((rot == 0 || held(mem_load32(track + TRACK_ROT_KEYS), u64(rot) * ROT_KEY_BYTES)) &&
        (pos == 0 || held(mem_load32(track + TRACK_POS_KEYS), u64(pos) * POS_KEY_BYTES)))
      return track;
  }
  static host::DiagLimit limit(8);
  if (limit.take())
    host::diag("[prop] animator at %08x: bone %u's track of animation %d or its keys lie past "
               "what the world holds: it is posed as by no keys\n",
               a, bone, anim);
  return 0;
}

// The forward key search: from key k, the first interval [time(k), time(k+1)) holding t; -1 when
// none (t before the start key included).
template <typename TimeOf>
s32 find_interval(GuestContext& c, u32 k, u32 n, s64 t, TimeOf time, u32 loop) {
  for (; k < n - 1; ++k, guest_back_edge(c, loop)) {
    if (t < time(k)) continue;
    if (t < time(k + 1)) return s32(k);
  }
  return -1;
}

inline f32 fraction(s64 t, s64 t0, s64 t1) {
  return fpu_div(fpu_sub(f32(t), f32(t0)), fpu_sub(f32(t1), f32(t0)));
}

// out.xyz = a + (b - a) * f on VU0: ACC = a, ACC -= a * f, out = ACC + b * f (out.w left over).
void lerp_xyz(GuestContext& c, u32 out, u32 a, u32 b, f32 f) {
  lqc2(c, 1, a);
  lqc2(c, 2, b);
  set_x(c, 3, f);
  vaddabc(c, XYZ, 1, 0, BX);
  vmsubabc(c, XYZ, 1, 3, BX);
  vmaddbc(c, XYZ, 4, 2, 3, BX);
  sqc2(c, 4, out);
}

inline u32 rot_key(u32 track, u32 k) { return mem_load32(track + TRACK_ROT_KEYS) + ROT_KEY_BYTES * k; }
inline u32 pos_key(u32 track, u32 k) { return mem_load32(track + TRACK_POS_KEYS) + POS_KEY_BYTES * k; }

void decode_rot(u32 out, u32 key) {
  for (u32 i = 0; i < 4; ++i) mem_storef(out + 4 * i, fpu_div(f32(s16(mem_load16(key + 2 + 2 * i))), 32767.0f));
}

void store_zero4(u32 out) {
  for (u32 i = 0; i < 16; i += 4) mem_store32(out + i, 0);
}

void clear_cursors(GuestContext& c, u32 a) {
  const u32 n = posed_bones(a), rot = mem_load32(a + ANIM_ROT_CURSORS), pos = mem_load32(a + ANIM_POS_CURSORS);
  for (u32 i = 0; i < n; ++i, guest_back_edge(c, 0x2516e0))
    mem_store32(rot + 4 * i, 0), mem_store32(pos + 4 * i, 0);
}

// Bone matrices of the pose node at time t; `fresh` searches every track from its first key.
void pose_bones(GuestContext& c, u32 a, s32 anim, u32 t, bool fresh) {
  GuestFrame frame(c, 48);
  const u32 q = frame.at(0), p = frame.at(16), cursor = frame.at(32);
  u32 matrices = 0;
  const u32 n = pose_matrices(a, &matrices);
  for (u32 i = 0; i < n; ++i, guest_back_edge(c, 0x251c60)) {
    const u32 track = track_of(a, i, anim);
    u32 rc = mem_load32(a + ANIM_ROT_CURSORS) + 4 * i, pc = mem_load32(a + ANIM_POS_CURSORS) + 4 * i;
    if (fresh) rc = pc = cursor, mem_store32(cursor, 0);
    anim_rot_sample(c, q, a, t, rc, track);
    if (fresh) mem_store32(cursor, 0);
    anim_pos_sample(c, p, a, t, pc, track);
    const u32 m = matrices + 64 * i;
    mat4_identity(c, m);
    quat_to_mat4(c, q, m);
    mat4_translate_v(c, m, p);
  }
}

inline void update_pose_node(GuestContext& c, u32 a) {
  if (const u32 node = mem_load32(a + ANIM_POSE_NODE); node != 0)
    cxx_vcall<void>(c, node, XNODE_SLOT_UPDATE);
}

void send_end_message(GuestContext& c, u32 a) {
  const u32 owner = mem_load32(a + ANIM_OWNER);
  if (owner == 0) return;
  GuestFrame frame(c, 48);
  const u32 m = frame.at(0);
  for (u32 k = 8; k <= 28; k += 4) mem_store32(m + k, 0);
  mem_store16(m + MSG_CODE, ANIM_MSG_CODE);
  mem_store16(m + MSG_SIZE, ANIM_MSG_BYTES);
  mem_store32(m + MSG_VTABLE, ANIM_MSG_VT);
  objref_set_target(c, m, owner);
  name_key_init(c, m, ANIM_MSG_NAME);
  mem_store32(m + 32, 0);
  obj_vcall<void>(c, owner, OBJ_SLOT_MESSAGE, m);
}

// A static pose and box at the time `at` gives; the animator is left idle.
void jump(GuestContext& c, u32 a, s32 anim, u32 out_min, u32 out_max, s32 (*at)(GuestContext&, u32, s32)) {
  if (mem_load32(anim_set(a) + ANIMSET_JUMPABLE) == 0) return;
  animator_reset(c, a);
  const s32 t = at(c, a, anim);
  animator_pose_at(c, a, anim, u32(t));
  animator_bounds_at(c, a, anim, t, out_min, out_max);
}

}  // namespace prop_animator_detail

using namespace prop_animator_detail;

u32 animator_init(GuestContext& c, u32 a, s32 world_index) {
  const u32 rec = world_rec160_get(c, world_index);
  mem_store32(a + ANIM_WORLD_REC, rec);
  mem_store32(a + ANIM_SET, world_rec24_get(c, s32(mem_load32(rec + PROP_SET_INDEX))));
  mem_storef(a + ANIM_TIME, 0.0f);
  mem_store32(a + ANIM_INDEX, u32(-1));
  const bool fits = 4 * u64(bone_count(a)) <= RAM_SIZE;
  mem_store32(a + ANIM_ROT_CURSORS, fits ? heap_alloc(c, 4 * bone_count(a)) : 0);
  mem_store32(a + ANIM_POS_CURSORS, fits ? heap_alloc(c, 4 * bone_count(a)) : 0);
  mem_store32(a + ANIM_ENTRY, 0);
  mem_store32(a + ANIM_STATE, ANIM_IDLE);
  mem_store32(a + ANIM_OWNER, 0);
  return a;
}
GUEST_FUNCTION(animator_init, 0x251650)

// Setting the pose node (+28) is the shared one-word setter `field_set_w28`.

// An unknown name leaves the animator reset: the entry is taken only with its index.
void animator_play(GuestContext& c, u32 a, u32 name, u32 mode) {
  if (!animated(a)) return;
  animator_reset(c, a);
  const s32 anim = world_anim_find_index(c, anim_set(a), name);
  mem_store32(a + ANIM_INDEX, u32(anim));
  if (anim == -1) return;
  mem_store32(a + ANIM_ENTRY, world_anim_find_entry(c, anim_set(a), name));
  mem_store32(a + ANIM_MODE, mode);
  clear_cursors(c, a);
  mem_store32(a + ANIM_STATE, ANIM_PLAYING);
}
GUEST_FUNCTION(animator_play, 0x2516e0)

void animator_reset(GuestContext&, u32 a) {
  mem_storef(a + ANIM_TIME, 0.0f);
  mem_store32(a + ANIM_INDEX, u32(-1));
  mem_store32(a + ANIM_ENTRY, 0);
  mem_store32(a + ANIM_STATE, ANIM_IDLE);
}
GUEST_FUNCTION(animator_reset, 0x2517a0)

void animator_jump_end(GuestContext& c, u32 a, s32 anim, u32 out_min, u32 out_max) {
  jump(c, a, anim, out_min, out_max, animator_anim_end);
}
GUEST_FUNCTION(animator_jump_end, 0x2517c0)

void animator_jump_start(GuestContext& c, u32 a, s32 anim, u32 out_min, u32 out_max) {
  jump(c, a, anim, out_min, out_max, animator_anim_start);
}
GUEST_FUNCTION(animator_jump_start, 0x251860)

void animator_pose_at(GuestContext& c, u32 a, s32 anim, u32 t) {
  if (!animated(a)) return;
  pose_bones(c, a, anim, t, true);
  update_pose_node(c, a);
}
GUEST_FUNCTION(animator_pose_at, 0x251900)

// A prop whose world data gives no bounds tracks keeps the box it has; so does one whose track of
// the animation, or its keys, lie past what the world holds.
void animator_bounds_at(GuestContext& c, u32 a, s32 anim, s32 t, u32 out_min, u32 out_max) {
  if (!animated(a)) return;
  const u32 bounds = mem_load32(world_rec(a) + PROP_BOUNDS);
  const u32 tracks = held(bounds, BOUNDS_TRACKS + 4) ? mem_load32(bounds + BOUNDS_TRACKS) : 0;
  if (tracks == 0) {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[prop] animator at %08x: its prop has no bounds tracks: its box is kept\n", a);
    return;
  }
  const u64 at = u64(tracks) + 8 * u64(s64(anim));
  if (anim < 0 || !held(at, 8)) return;
  const u32 track = u32(at);
  const u32 n = mem_load32(track), keys = mem_load32(track + 4);
  if (n == 0 || keys == 0) return;  // a track without keys has no box to give
  if (!held(keys, u64(n) * BKEY_BYTES)) {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[prop] animator at %08x: its bounds track of animation %d (%u keys) lies past "
                 "what the world holds: its box is kept\n",
                 a, anim, n);
    return;
  }
  auto key = [keys](u32 k) { return keys + BKEY_BYTES * k; };
  auto corners = [&](u32 k) {
    for (u32 i = 0; i < 12; i += 4) {
      mem_store32(out_min + i, mem_load32(key(k) + BKEY_MIN + i));
      mem_store32(out_max + i, mem_load32(key(k) + BKEY_MAX + i));
    }
    mem_storef(out_min + 12, 0.0f);
    mem_storef(out_max + 12, 0.0f);
  };
  if (n <= 1) return corners(0);
  auto time = [&](u32 k) { return s64(s32(mem_load32(key(k) + BKEY_TIME))); };
  const s32 k = find_interval(c, 0, n, t, time, 0x251a30);
  if (k < 0) return corners(n - 1);
  const f32 f = fraction(t, time(u32(k)), time(u32(k) + 1));
  lerp_xyz(c, out_min, key(u32(k)) + BKEY_MIN, key(u32(k) + 1) + BKEY_MIN, f);
  lerp_xyz(c, out_max, key(u32(k)) + BKEY_MAX, key(u32(k) + 1) + BKEY_MAX, f);
}
GUEST_FUNCTION(animator_bounds_at, 0x251a30)

bool animator_has_anim(u32 a, s32 anim) {
  return anim >= 0 && anim < world_anim_entries_held(anim_set(a));
}

s32 animator_anim_start(GuestContext&, u32 a, s32 anim) {
  return anim <= 0 ? 0 : fpu_cvt_w(entry_end(a, anim - 1));
}
GUEST_FUNCTION(animator_anim_start, 0x251bf0)

s32 animator_anim_end(GuestContext&, u32 a, s32 anim) { return fpu_cvt_w(entry_end(a, anim)); }
GUEST_FUNCTION(animator_anim_end, 0x251c30)

// A loop whose end lies below one millisecond cannot wrap by whole milliseconds: it plays on
// without wrapping, as one that has no length.
void animator_tick(GuestContext& c, u32 a, f32 dt) {
  const u32 entry = mem_load32(a + ANIM_ENTRY);
  if (!animated(a) || entry == 0) return;
  f32 time = fpu_add(mem_loadf(a + ANIM_TIME), dt);
  const f32 ms = fpu_mul(time, 1000.0f);
  mem_storef(a + ANIM_TIME, time);
  u32 t = u32(fpu_cvt_w(ms));
  const f32 end = mem_loadf(entry + ANIMSET_ENTRY_END);
  if (!(end >= ms)) {
    if (mem_load32(a + ANIM_MODE) == ANIM_MODE_ONCE) {
      t = u32(fpu_cvt_w(end)) - 1;
      mem_storef(a + ANIM_TIME, fpu_div(end, 1000.0f));
      if (mem_load32(a + ANIM_STATE) == ANIM_PLAYING) {
        mem_store32(a + ANIM_STATE, ANIM_ENDED);
        send_end_message(c, a);
      }
    } else if (end > 0.0f && fpu_cvt_w(end) > 0) {
      const u32 whole = u32(fpu_cvt_w(end));
      for (; f32(t) > end; t -= whole, guest_back_edge(c, 0x251c60)) time = fpu_sub(time, fpu_div(end, 1000.0f));
      mem_storef(a + ANIM_TIME, time);
      clear_cursors(c, a);
      if (mem_load32(a + ANIM_STATE) == ANIM_PLAYING) send_end_message(c, a);
    }
  }
  pose_bones(c, a, s32(mem_load32(a + ANIM_INDEX)), t, false);
  update_pose_node(c, a);
  if (mem_load32(a + ANIM_STATE) == ANIM_ENDED) animator_reset(c, a);
}
GUEST_FUNCTION(animator_tick, 0x251c60)

u32 animator_bounds_sample(GuestContext& c, u32 a, u32 out_min, u32 out_max) {
  if (!animated(a) || mem_load32(a + ANIM_ENTRY) == 0) return 0;
  const s32 t = fpu_cvt_w(fpu_mul(mem_loadf(a + ANIM_TIME), 1000.0f));
  animator_bounds_at(c, a, s32(mem_load32(a + ANIM_INDEX)), t, out_min, out_max);
  return 1;
}
GUEST_FUNCTION(animator_bounds_sample, 0x251fb0)

void animator_set_owner(GuestContext&, u32 a, u32 owner) { mem_store32(a + ANIM_OWNER, owner); }
GUEST_FUNCTION(animator_set_owner, 0x2521b0)

void anim_rot_sample(GuestContext& c, u32 out, u32, u32 t, u32 cursor, u32 track) {
  const u32 n = track != 0 ? mem_load16(track + TRACK_ROT_COUNT) : 0;
  if (n == 0) return store_zero4(out);
  if (n == 1) return decode_rot(out, rot_key(track, 0));
  auto time = [track](u32 k) { return s64(mem_load16(rot_key(track, k))); };
  const s32 k = find_interval(c, mem_load32(cursor), n, t, time, 0x2521c0);
  if (k < 0) {
    mem_store32(cursor, n - 1);
    return decode_rot(out, rot_key(track, n - 1));
  }
  mem_store32(cursor, u32(k));
  GuestFrame frame(c, 32);
  decode_rot(frame.at(0), rot_key(track, u32(k)));
  decode_rot(frame.at(16), rot_key(track, u32(k) + 1));
  quat_interp_vu0_c60(c, frame.at(0), frame.at(16), out, fraction(t, time(u32(k)), time(u32(k) + 1)));
}
GUEST_FUNCTION(anim_rot_sample, 0x2521c0)

void anim_pos_key(GuestContext&, u32 out, u32, u32 k, u32 track) {
  const u32 key = pos_key(track, k);
  for (u32 i = 0; i < 3; ++i) {
    const f32 q = f32(mem_load16(key + 2 + 2 * i));
    mem_storef(out + 4 * i, fpu_add(mem_loadf(track + TRACK_BASE + 4 * i),
                                    fpu_mul(q, mem_loadf(track + TRACK_SCALE + 4 * i))));
  }
  mem_storef(out + 12, 0.0f);
}
GUEST_FUNCTION(anim_pos_key, 0x2524f0)

void anim_pos_sample(GuestContext& c, u32 out, u32 a, u32 t, u32 cursor, u32 track) {
  const u32 n = track != 0 ? mem_load16(track + TRACK_POS_COUNT) : 0;
  if (n == 0) return store_zero4(out);
  if (n == 1) return anim_pos_key(c, out, a, 0, track);
  auto time = [track](u32 k) { return s64(mem_load16(pos_key(track, k))); };
  const s32 k = find_interval(c, mem_load32(cursor), n, t, time, 0x252600);
  if (k < 0) {
    mem_store32(cursor, n - 1);
    return anim_pos_key(c, out, a, n - 1, track);
  }
  mem_store32(cursor, u32(k));
  GuestFrame frame(c, 32);
  anim_pos_key(c, frame.at(0), a, u32(k), track);
  anim_pos_key(c, frame.at(16), a, u32(k) + 1, track);
  lerp_xyz(c, out, frame.at(0), frame.at(16), fraction(t, time(u32(k)), time(u32(k) + 1)));
}
GUEST_FUNCTION(anim_pos_sample, 0x252600)

}  // namespace guest
