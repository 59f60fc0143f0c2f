// A controlled object's targets: the extra candidate list's removals with their notices, the
// answers to target notices, the line-of-sight and view-cone tests, and the target's screen
// markers.
#include "guest/controlled_objects/co_targeting.h"

#include <utility>

#include "guest/controlled_objects/co_record.h"
#include "guest/controlled_objects/co_update.h"
#include "guest/controlled_objects/controlled_objects.h"
#include "guest/display/display.h"
#include "guest/large_object/large_object.h"
#include "guest/large_object/lobj_actions.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/system/config_values.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "guest/startup/startup.h"
#include "guest/state_handlers/target_queries.h"
#include "guest/system/system.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"
#include "runtime/core/bindings.h"
#include "runtime/host/diag.h"

namespace guest {
namespace {

using namespace coll_vec;

// The masks of the two sight queries.
constexpr u32 COQ_WORLD_MASK = 0x40b0, COQ_OBJECT_FILTER = 8;
// A prop piece's owner record and the name hash it carries.
constexpr u32 CO_PART_OWNER = 196, CO_PART_OWNER_HASH = 16, CO_HIT_OWNER = 4;
// The limit applies to one minus the cosine, so a cosine of 0.95 or more passes, which is a
// half-angle of about 18 degrees.
constexpr f32 CO_CONE_LIMIT = 0.05f;  // 0x3d4ccccd

// Target classes and fields the marker update reads.
constexpr u32 CO_ROW3 = 96, CO_STB1_RAISE = 400, CO_STB1_FLAGS = 572, CO_HEIGHT_RAISE = 256;
constexpr u32 CO_DEF_SHOWS_MARKER_A = 389, CO_CAMERA_FORWARD = 1648, CO_VIEW_POINT_LIST = 34;
constexpr u32 CO_SLOT_MARKED = 240;
constexpr u32 CO_STB1_HIDDEN = 0x2, CO_STB1_MARKED = 0x20;
// The marker level runs upward from this base: marker_node_fill adds up to 30 for the blend, so
// blends from 0 to 1 give 225 to 255.
constexpr s32 CO_LEVEL_BASE = 225;
constexpr f32 CO_SCALE_AIM = 1.25f, CO_SCALE_AWAY = 0.75f;
// One full turn in radians for each unit of blend time; the blend's own share below is two thirds
// of a turn.
constexpr f32 CO_SPIN_TIME = 6.2831855f;   // 0x40c90fdb
constexpr f32 CO_SPIN_BLEND = 4.1887903f;  // 0x40860a92

// Gives 0 both when there is no link record and when the link holds no target, so callers can
// compare the result with an object directly.
u32 link_target(u32 self) {
  const u32 link = mem_load32(self + LO_TARGET_LINK);
  return link != 0 ? mem_load32(link + OKQ_TARGET) : 0;
}

void post(GuestContext& c, u32 o, u32 code) { obj_vcall<void>(c, o, LO_SLOT_RAISE, code); }

// The 40-byte target notice (code 23) to `receiver`'s message handler.
void notify(GuestContext& c, u32 receiver, u32 sender, u32 code) {
  GuestFrame frame(c, 48);
  // The message is built in this call's guest frame, so its address holds only while the receiver
  // handles it. Words from 8 up to the sender field are cleared because frame memory is not
  // assumed to be zero.
  const u32 m = frame.at(0);
  mem_store32(m + OMSG_TABLE, TNOTICE_TABLE);
  mem_store16(m + OMSG_CODE, TNOTICE_CODE);
  mem_store16(m + OMSG_SIZE, TNOTICE_BYTES);
  for (u32 k = 8; k < TNOTICE_OTHER; k += 4) mem_store32(m + k, 0);
  mem_store32(m + TNOTICE_OTHER, sender);
  mem_store32(m + TNOTICE_KIND, code);
  obj_vcall<void>(c, receiver, LO_SLOT_RECEIVE, m);
}

// Removes entry i of the extra list: the last entry fills the hole.
void extra_take_out(u32 self, u32 i) {
  // Order is not kept. With 5 entries, removing entry 1 lowers the count to 4 and copies entry 4
  // into place 1; removing the last entry copies it onto itself. The remainder keeps the read
  // inside the array even when the stored count is too large.
  const u32 n = mem_load32(self + CO_EXTRA_COUNT) - 1;
  mem_store32(self + CO_EXTRA_COUNT, n);
  mem_store32(self + CO_EXTRA_TARGETS + 4 * i, mem_load32(self + CO_EXTRA_TARGETS + 4 * (n % CO_EXTRA_MAX)));
}

// The walk of the extra list from its last counted entry down; the count is guest data, so the
// walk stays inside the 32 entries.
template <class F>
void extra_walk_down(u32 self, F f) {
  // Walking downward lets the callback call extra_take_out on the current entry: what fills the
  // hole comes from an index already visited, so no entry is skipped. A zero or negative count
  // makes no pass.
  const s32 n = s32(mem_load32(self + CO_EXTRA_COUNT));
  for (s32 i = (n > s32(CO_EXTRA_MAX) ? s32(CO_EXTRA_MAX) : n) - 1; i >= 0; --i) f(u32(i));
}

// Writes the segment from a to b into the query, both as end points and as a direction. The
// direction is the plain difference b - a, so it carries the segment's length and is not a unit
// vector.
void fill_sight_query(u32 q, u32 a, u32 b) {
  for (u32 k = 0; k < 16; k += 4) {
    mem_store32(q + CQ_START + k, mem_load32(a + k));
    mem_store32(q + CQ_END + k, mem_load32(b + k));
  }
  store(q + CQ_DIR, sub(load(b), load(a)));
}

// The game's hash of the blocking name the configuration gives; false (said once) when it gives
// none.
bool blocking_hash(GuestContext& c, u32& h) {
  // On failure h is left untouched, so the caller must test the result before comparing hashes.
  const CfgValues name = config_read(c, CO_LOS_BLOCKING_VAR, CFG_TEXT, 1, 1);
  if (!name.given()) {
    static host::DiagLimit limit(1);
    if (limit.take()) host::diag("[cobj] line-of-sight blocking name %s: parts do not block\n", name.said);
    return false;
  }
  h = name_hash(c, name.text(0));
  return true;
}

V3 unit_of(V3 v) {
  const f32 inv = fpu_div(1.0f, fpu_sqrt(dot(v, v)));
  return scale(v, inv);
}

struct SafeRect {
  f32 left, right, top, bottom;
  s32 cx, cy;
};
// The edges are the display size inset by the margins: a width of 640 with a margin of 32 gives 32
// and 608. The centre is read from the stored half sizes, not derived from these edges, and stays
// an integer for the mirroring in cobj_target_markers_update.
SafeRect safe_rect() {
  const s32 w = s32(mem_load32(DISP_WIDTH)), h = s32(mem_load32(DISP_HEIGHT));
  const s32 mx = s32(mem_load32(DISP_SAFE_X)), my = s32(mem_load32(DISP_SAFE_Y));
  return {f32(mx), f32(w - mx), f32(my), f32(h - my), s32(mem_load32(DISP_HALF_WIDTH)),
          s32(mem_load32(DISP_HALF_HEIGHT))};
}

f32 clampf(f32 v, f32 lo, f32 hi) { return v < lo ? lo : v > hi ? hi : v; }

// The target point: raised by the class's own rule.
void target_point(GuestContext& c, u32 obj, u32 target, u32 out) {
  if (obj_is_kind_of(c, target, LO_CLASS)) {
    GuestFrame frame(c, 128);
    const u32 w = frame.at(0), r = frame.at(64);
    lobj_get_world_matrix(c, w, target);
    lobj_get_world_matrix(c, r, target);  // the offset matrix: one body with the world matrix
    // The two weights add up to one and both matrices come from the same call, so the blend gives
    // the position row at 48 whatever its value, apart from rounding.
    const f32 b = mem_loadf(obj + CO_AIM_BLEND), rest = fpu_sub(1.0f, b);
    store4(out, add(scale(load(w + 48), b), scale(load(r + 48), rest)), 1.0f);
    obj_vcall<void>(c, target, CO_SLOT_MARKED);
    return;
  }
  // Other targets start from their own position row, and only z is raised. For the first class a z
  // of 10 with a raise of 2.5 gives 13.5, the last 1 being a fixed lift; a target of neither class
  // keeps its z.
  for (u32 k = 0; k < 16; k += 4) mem_store32(out + k, mem_load32(target + CO_ROW3 + k));
  const f32 z = mem_loadf(target + CO_ROW3 + 8);
  if (obj_is_kind_of(c, target, CO_STB1_CLASS))
    mem_storef(out + 8, fpu_add(fpu_add(z, mem_loadf(target + CO_STB1_RAISE + 8)), 1.0f));
  else if (obj_is_kind_of(c, target, CO_HEIGHT_TARGET_CLASS))
    mem_storef(out + 8, fpu_add(fpu_add(mem_loadf(target + CO_HEIGHT_RAISE), z), 1.0f));
}

void store2(u32 at, f32 x, f32 y) {
  mem_storef(at, x);
  mem_storef(at + 4, y);
}

// Scale and spin of marker B go back to their resting values along with its visibility, so no old
// animation state shows when it next appears. The last byte cleared is the one that mode 2 of the
// marker update sets.
void hide_markers(u32 obj) {
  mem_store8(obj + CO_MARKER_B + MNODE_VISIBLE, 0);
  mem_storef(obj + CO_MARKER_B + MNODE_SCALE, 1.0f);
  mem_storef(obj + CO_MARKER_B + MNODE_SPIN, 0.0f);
  mem_store8(obj + CO_AIM_MARKER + AIMM_VISIBLE, 0);
  mem_store8(obj + CO_MARKER_D + MNODE_VISIBLE, 0);
  mem_store8(obj + CO_LIST2_SOUND_TASK, 0);
}

bool shows_marker_a(GuestContext& c, u32 target) {
  if (obj_is_kind_of(c, target, LO_CLASS)) {
    const u32 def = mem_load32(target + LO_DEFINITION);
    return def != 0 && mem_load8(def + CO_DEF_SHOWS_MARKER_A) != 0;
  }
  if (obj_is_kind_of(c, target, CO_STB1_CLASS)) {
    // The marked bit counts only while the hidden bit is clear: flags of 0x20 show the marker,
    // 0x22 do not.
    const u32 flags = mem_load32(target + CO_STB1_FLAGS);
    return (flags & CO_STB1_HIDDEN) == 0 && (flags & CO_STB1_MARKED) != 0;
  }
  return false;
}

}  // namespace

// Removes each entry that holds the object, duplicates included, and sends a released notice for
// each one before it is taken out. No notice goes out while the object is still the linked target,
// because it is then still being targeted.
void cobj_extra_remove(GuestContext& c, u32 self, u32 object) {
  extra_walk_down(self, [&](u32 i) {
    if (mem_load32(self + CO_EXTRA_TARGETS + 4 * i) != object) return;
    if (link_target(self) != object) notify(c, object, self, CO_NOTICE_RELEASED);
    extra_take_out(self, i);
  });
}

// Acts on target notices first, then passes each message, notices included, to the large object's
// handler, whose answer is returned.
u32 cobj_handle_message(GuestContext& c, u32 self, u32 m) {
  if (mem_load16(m + OMSG_CODE) == TNOTICE_CODE) {
    const u32 sender = mem_load32(m + TNOTICE_OTHER);
    const s32 code = s32(mem_load32(m + TNOTICE_KIND));
    const u32 link = mem_load32(self + LO_TARGET_LINK);
    if (code == s32(CO_NOTICE_DROP)) {
      // Entries are taken out directly instead of through cobj_extra_remove, so the sender gets no
      // released notice in reply to its own drop.
      extra_walk_down(self, [&](u32 i) {
        if (mem_load32(self + CO_EXTRA_TARGETS + 4 * i) == sender) extra_take_out(self, i);
      });
    } else if (code == s32(CO_NOTICE_SWITCH)) {
      // A zero direction: the switch from the sender.
      GuestFrame frame(c, 16);
      const u32 zero = frame.at(0);
      for (u32 k = 0; k < 16; k += 4) mem_store32(zero + k, 0);
      const u32 next = cobj_switch_target(c, self, sender, zero);
      // Without a link there is nothing to force the new target on, but the switch event is still
      // posted and the blend still restarts from 0.
      if (link != 0) objkind_force_target(c, link, next, 1, 0);
      post(c, self, CO_EVENT_TARGET_SWITCHED);
      mem_storef(self + CO_AIM_BLEND, 0.0f);
    } else if (code == s32(CO_NOTICE_WITHDRAWN)) {
      // This test comes before the removals below. When the sender is still the linked target,
      // cobj_extra_remove sends it no released notice.
      if (link_target(self) == sender) {
        post(c, self, CO_EVENT_TARGET_SWITCHED);
        mem_storef(self + CO_AIM_BLEND, 0.0f);
      }
      cobj_extra_remove(c, self, sender);
      cobj_lists_forget(c, self, sender);
    }
  }
  return lobj_handle_message(c, self, m);
}
GUEST_SLOT(cobj_handle_message, COB_VTABLE_ADDRESS, COB_SLOT_MESSAGE);

// Answers 1 when the segment from a to b is clear and 0 when it is blocked. The world is queried
// first, then the bodies, and either can only lower the result, so a world hit stands whatever the
// second query finds.
s32 los_clear(GuestContext& c, u32 a, u32 b) {
  s32 result = 1;
  GuestFrame frame(c, CQ_BYTES);
  const u32 q = frame.at(0);
  fill_sight_query(q, a, b);
  mem_storef(q + CQ_RADIUS, 0.0f);
  for (u32 f : {CQ_EXCLUDE_A, CQ_EXCLUDE_B, CQ_BODY_EXCLUDE, CQ_RADIUS_SQ}) mem_store32(q + f, 0);
  mem_store32(q + CQ_TRI_EXCLUDE, COQ_WORLD_MASK);
  mem_store32(q + CQ_TRI_INCLUDE, u32(-1));
  coll_query_segment(c, q);
  if (mem_load32(q + CQ_HIT) != 0) result = 0;
  // Both queries share one record, so the segment is filled in again and the filters of the world
  // query are cleared before the body query sets its own.
  fill_sight_query(q, a, b);
  for (u32 f : {CQ_RADIUS, CQ_RADIUS_H, CQ_RADIUS_V, CQ_EXCLUDE_A, CQ_EXCLUDE_B, CQ_BODY_EXCLUDE,
                CQ_TRI_EXCLUDE, CQ_RADIUS_SQ, CQ_TOUCH_COUNT})
    mem_store32(q + f, 0);
  mem_store32(q + CQ_BODY_INCLUDE, COQ_OBJECT_FILTER);
  mem_store32(q + CQ_TRI_INCLUDE, u32(-1));
  coll_query_segment_bodies(c, 0, q);
  // A body hit alone does not block. The body must belong to a part object whose owner carries the
  // configured name hash; other bodies are seen through. The configuration is read last, only once
  // an owner is known.
  if (mem_load32(q + CQ_HIT) != 0) {
    const u32 record = mem_load32(q + CQ_BODY);
    const u32 h = record != 0 ? mem_load32(record + CO_HIT_OWNER) : 0;
    if (h != 0 && obj_is_kind_of(c, h, CO_PART_OBJECT_CLASS)) {
      const u32 owner = mem_load32(h + CO_PART_OWNER);
      u32 hash = 0;
      if (owner != 0 && blocking_hash(c, hash) && mem_load32(owner + CO_PART_OWNER_HASH) == hash)
        result = 0;
    }
  }
  return result;
}
GUEST_FUNCTION(los_clear, 0x17fbe0)

s32 view_cone_check(GuestContext& c, u32 m, u32 p) {
  GuestFrame frame(c, 16);
  const u32 origin = frame.at(0);
  for (u32 k = 0; k < 16; k += 4) mem_store32(origin + k, mem_load32(m + 48 + k));
  // Sight is tested first, so a blocked point fails whatever its angle.
  if (los_clear(c, origin, p) == 0) return 0;
  const V3 f = unit_of(load(m + 16));
  // The difference runs from the point to the origin, so the matrix row at 16 has to point away
  // from the target to pass. A cosine of 0.97 leaves 0.03 and passes; 0.9 leaves 0.1 and fails.
  const V3 d = unit_of(sub(load(m + 48), load(p)));
  return fpu_sub(1.0f, dot(f, d)) <= CO_CONE_LIMIT ? 1 : 0;
}
GUEST_FUNCTION(view_cone_check, 0x17fda0)

void marker_node_fill(GuestContext& c, u32 node, s32 no_spin, u32 d) {
  // The descriptor holds guest addresses for the view, point, screen position and direction, so
  // those blocks must still be alive and filled when this runs. The remaining values are read from
  // the descriptor itself.
  const u32 view = mem_load32(d + MDESC_VIEW), point = mem_load32(d + MDESC_POINT);
  mem_store8(node + MNODE_UNSEEN, view_cone_check(c, view, point) == 0 ? 1 : 0);
  const u32 screen = mem_load32(d + MDESC_SCREEN), dir = mem_load32(d + MDESC_DIRECTION);
  store2(node + MNODE_SCREEN, mem_loadf(screen), mem_loadf(screen + 4));
  const f32 blend = mem_loadf(d + MDESC_BLEND);
  mem_store32(node + MNODE_LEVEL, u32(fpu_cvt_w(fpu_mul(30.0f, blend)) + CO_LEVEL_BASE));
  const bool away = mem_load8(d + MDESC_AWAY) != 0;
  // An on-screen marker shrinks from 1 to 0.5 as the blend goes from 0 to 1; one that is away has
  // a fixed size, whatever the blend.
  mem_storef(node + MNODE_SCALE, away ? CO_SCALE_AWAY : fpu_add(1.0f, fpu_mul(-0.5f, blend)));
  // The blend turns the marker through 240 degrees on its way to 1. Blend time stays 0 until then,
  // so the steady turning carries on from that angle without a jump.
  mem_storef(node + MNODE_SPIN,
             no_spin != 0 ? 0.0f
                          : fpu_add(fpu_mul(CO_SPIN_TIME, mem_loadf(d + MDESC_BLEND_TIME)),
                                    fpu_mul(CO_SPIN_BLEND, blend)));
  mem_store8(node + MNODE_FLAG, mem_load8(d + MDESC_FLAG));
  mem_store32(node + MNODE_DISTANCE, mem_load32(d + MDESC_DISTANCE));
  mem_store8(node + MNODE_OFF_SCREEN, mem_load8(d + MDESC_AWAY));
  store2(node + MNODE_DIRECTION, mem_loadf(dir), mem_loadf(dir + 4));
}

// Projects the target and the aim origin to the screen, moves the target's position to the
// rectangle's edge when needed, then writes the markers that the mode selects. Any other mode
// still stores the target point but shows no marker.
void cobj_target_markers_update(GuestContext& c, u32 obj, u32 target, s32 mode, s32 flag) {
  GuestFrame frame(c, 256);
  const u32 p = frame.at(0), s = frame.at(16), e = frame.at(32), o = frame.at(48);
  const u32 dir = frame.at(64), o2 = frame.at(80), view = frame.at(96), desc = frame.at(160);
  target_point(c, obj, target, p);
  // Stored before the camera is looked up, so the target point stays current even when there is no
  // view.
  for (u32 k = 0; k < 16; k += 4) mem_store32(obj + CO_TARGET_POINT + k, mem_load32(p + k));
  const u32 camera = objslot_get(c, 0);
  if (camera == 0) return;  // no view: nothing to place
  for (u32 k = 0; k < 16; k += 4) mem_store32(s + k, mem_load32(p + k));
  camera_world_to_screen(c, camera, s, s);
  camera_get_vec(c, e, camera);
  const V3 from_eye = sub(load(p), load(e));
  const bool behind = dot(from_eye, load(camera + CO_CAMERA_FORWARD)) < 0.0f;
  const f32 dist = length(from_eye);
  ps2_invoke<void>(c, lobj_slot(obj, COU_SLOT_AIM_ORIGIN), o, obj);
  camera_world_to_screen(c, camera, o, o);
  const SafeRect r = safe_rect();
  const f32 ox = mem_loadf(o), oy = mem_loadf(o + 4);
  f32 qx = ox, qy = oy;
  // An object with player key 0 has its origin clamped into the rectangle, so the test below does
  // not hide its markers. The clamped copy serves that test only; the edge calculation uses the
  // unclamped ox and oy.
  if (mem_load32(obj + CO_PLAYER_KEY) == 0) {
    qx = clampf(qx, r.left, r.right);
    qy = clampf(qy, r.top, r.bottom);
  }
  if (qx < r.left || qx > r.right || qy < r.top || qy > r.bottom) {
    hide_markers(obj);
    return;
  }
  f32 sx = mem_loadf(s), sy = mem_loadf(s + 4);
  // t is the fraction of the line from the aim origin to the target at which it crosses the edge.
  // With the left edge at 32, an origin x of 320 and a target x of -256, t is -288 / -576 = 0.5.
  // It stays 1 for a target inside, and the smaller of the two axes wins because that edge is met
  // first.
  f32 t = 1.0f;
  if (sx < r.left)
    t = fpu_div(fpu_sub(r.left, ox), fpu_sub(sx, ox));
  else if (sx > r.right)
    t = fpu_div(fpu_sub(r.right, ox), fpu_sub(sx, ox));
  if (sy < r.top || sy > r.bottom) {
    const f32 edge = sy < r.top ? r.top : r.bottom;
    const f32 ty = fpu_div(fpu_sub(edge, oy), fpu_sub(sy, oy));
    if (ty < t) t = ty;
  }
  f32 dx = 0.0f, dy = 0.0f;
  bool pinned = false;
  if (t < 1.0f) {
    pinned = true;
    const f32 mx = fpu_add(ox, fpu_mul(t, fpu_sub(sx, ox))), my = fpu_add(oy, fpu_mul(t, fpu_sub(sy, oy)));
    const f32 vx = fpu_sub(sx, mx), vy = fpu_sub(sy, my);
    const f32 n = fpu_sqrt(fpu_add(fpu_mul(vx, vx), fpu_mul(vy, vy)));
    // The direction points from the pinned position on towards the target; a zero length is left
    // undivided.
    dx = n > 0.0f ? fpu_div(vx, n) : vx;
    dy = n > 0.0f ? fpu_div(vy, n) : vy;
    sx = mx;
    sy = my;
    // A point behind the camera projects to the opposite side, so position and direction are
    // mirrored through the screen centre: with the centre at 320, an x of 608 becomes 32.
    if (behind) {
      sx = fpu_cvt_s(2 * r.cx - fpu_cvt_w(sx));
      sy = fpu_cvt_s(2 * r.cy - fpu_cvt_w(sy));
      dx = fpu_neg(dx);
      dy = fpu_neg(dy);
    }
  } else if (behind) {
    // The projection lies inside the rectangle although the target is behind, so the marker is
    // pushed from the centre to the edge on the opposite side. pinned stays false on this path,
    // which is why later choices test behind as well.
    const f32 cx = fpu_cvt_s(r.cx), cy = fpu_cvt_s(r.cy);
    f32 ux = fpu_sub(cx, sx), uy = fpu_sub(cy, sy);
    const f32 n = fpu_sqrt(fpu_add(fpu_mul(ux, ux), fpu_mul(uy, uy)));
    if (n > 0.0f) {
      ux = fpu_div(ux, n);
      uy = fpu_div(uy, n);
    }
    dx = ux;
    dy = uy;
    f32 k;
    if (ux == 0.0f) {
      k = fpu_div(cy, std::fabs(uy));
    } else {
      // The side edge is tried first, then the top or bottom. With the centre at (320, 224), half
      // sizes 288 and 192 and a direction of (0.8, 0.6), k1 is 360 and y1 is 440, past a bottom of
      // 416; k becomes 192 / 0.6 = 320 and the marker lands at (576, 416).
      const f32 k1 = fpu_div(fpu_mul(fpu_sub(r.right, r.left), 0.5f), ux);
      const f32 y1 = fpu_add(cy, fpu_mul(uy, k1));
      k = r.top <= y1 && y1 <= r.bottom ? std::fabs(k1)
                                         : fpu_div(fpu_mul(fpu_sub(r.bottom, r.top), 0.5f), std::fabs(uy));
    }
    sx = fpu_add(cx, fpu_mul(k, ux));
    sy = fpu_add(cy, fpu_mul(k, uy));
  }
  // The adjusted values go back to guest memory because the descriptor passes them to
  // marker_node_fill by address.
  store2(s, sx, sy);
  store2(dir, dx, dy);
  const u32 b = obj + CO_MARKER_B, a = obj + CO_MARKER_A, d = obj + CO_MARKER_D, aim = obj + CO_AIM_MARKER;
  if (mode == 2) {
    mem_store8(d + MNODE_VISIBLE, 1);
    store2(d + MNODE_SCREEN, sx, sy);
    mem_storef(d + MNODE_DISTANCE, dist);
    mem_store8(d + MNODE_OFF_SCREEN, pinned ? 1 : 0);
    store2(d + MNODE_DIRECTION, dx, dy);
    mem_store8(obj + CO_LIST2_SOUND_TASK, 1);
  } else if (mode == 1) {
    mem_store8(b + MNODE_VISIBLE, 0);
    mem_storef(b + MNODE_SCALE, 1.0f);
    mem_storef(b + MNODE_SPIN, 0.0f);
    // A target already in the second list gets no aim marker.
    if (cobj_list2_contains(c, obj, target) != 0) {
      mem_store8(aim + AIMM_VISIBLE, 0);
    } else {
      mem_store8(aim + AIMM_VISIBLE, 1);
      store2(aim + AIMM_SCREEN, sx, sy);
      mem_storef(aim + AIMM_DISTANCE, dist);
      mem_store8(aim + AIMM_PINNED, pinned ? 1 : 0);
      store2(aim + AIMM_DIRECTION, dx, dy);
      mem_store8(aim + AIMM_FLAG, u8(flag));
      mem_storef(aim + AIMM_SCALE, !pinned && !behind ? CO_SCALE_AIM : CO_SCALE_AWAY);
    }
  } else if (mode == 0) {
    mem_store8(aim + AIMM_VISIBLE, 0);
    const f32 blend = mem_loadf(obj + CO_AIM_BLEND);
    // Time gathers only while the blend is exactly 1 and returns to 0 otherwise. This has to
    // precede the copy into the descriptor, or the spin would use the previous value.
    mem_storef(obj + CO_AIM_BLEND_TIME,
               blend == 1.0f ? fpu_add(mem_loadf(obj + CO_AIM_BLEND_TIME), sys_clock_step(FRAME_TIME_STEP)) : 0.0f);
    mem_store8(desc + MDESC_FLAG, u8(flag));
    mem_store8(desc + MDESC_AWAY, pinned || behind ? 1 : 0);
    mem_storef(desc + MDESC_DISTANCE, dist);
    mem_storef(desc + MDESC_BLEND, blend);
    mem_store32(desc + MDESC_BLEND_TIME, mem_load32(obj + CO_AIM_BLEND_TIME));
    // The origin is asked for again because the first copy was overwritten with its screen
    // position.
    ps2_invoke<void>(c, lobj_slot(obj, COU_SLOT_AIM_ORIGIN), o2, obj);
    const u32 model = mem_load32(obj + LO_MODEL);
    if (model == 0)
      mat4_identity(c, view);
    else
      lobj_bone_world_matrix(c, view, obj, model_obj_res_list_entry(c, model, CO_VIEW_POINT_LIST, 0));
    for (auto [field, at] : {std::pair{MDESC_SCREEN, s}, {MDESC_POINT, p}, {MDESC_DIRECTION, dir},
                             {MDESC_ORIGIN, o2}, {MDESC_VIEW, view}})
      mem_store32(desc + field, at);
    mem_store8(b + MNODE_VISIBLE, 1);
    marker_node_fill(c, b, 0, desc);
    // Marker A uses the same descriptor as marker B but is filled with spin turned off.
    if (shows_marker_a(c, target)) {
      mem_store8(a + MNODE_VISIBLE, 1);
      marker_node_fill(c, a, 1, desc);
    } else {
      mem_store8(a + MNODE_VISIBLE, 0);
    }
  }
}

}  // namespace guest
