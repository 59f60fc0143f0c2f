// The controlled objects' sequence state that, on entry, also calls a script function on the
// first object of the watch list and asks for a sound cue. Its per-state data and reader are the
// plain sequence state's, and its damping and move are the handler classes' shared bodies.
#include "guest/script/script.h"
#include "guest/state_classes_1/class_support.h"
#include "guest/state_classes_1/sc1_script_types.h"

namespace guest {

using namespace state_classes_1;

namespace {

// The controlled object's third candidate list (count, then 12-byte entries: the object and the
// time it is held back until), the second clock, and the candidate sector's fields.
constexpr u32 WATCH_LIST = 2788, WATCH_ENTRIES = 4, WATCH_ENTRY_BYTES = 12, WATCH_UNTIL = 4;
constexpr u32 WATCH_CLOCK = 0x399948;
constexpr u32 WATCH_SECTOR_SIZE = 1356, WATCH_LDEF_HALF_ANGLE = 256;
constexpr u32 WATCH_BODY_KEY = 5, WATCH_LOWER = 1, WATCH_OP_ACCEPT = 132;
constexpr f32 WATCH_DEG_TO_RAD = 0.017453292f;

// May the owner take the candidate: its acceptance operation, then the sector around it when
// both have what the sector test needs.
bool watch_accepts(GuestContext& c, u32 owner, u32 candidate) {
  if (owner == 0) return true;
  if (ps2_invoke<u32>(c, cxx_vslot(owner, WATCH_OP_ACCEPT, LOBJ_VTABLE), owner, candidate) == 0)
    return false;
  const u32 def = mem_load32(owner + LOBJ_DEF);
  if (def == 0) return true;
  const u32 body = obj_find_component(c, candidate, WATCH_BODY_KEY);
  if (body == 0) return true;
  const f32 size = mem_loadf(owner + WATCH_SECTOR_SIZE);
  return coll_body_cylinder_sector_test(
             c, body, owner + LOBJ_POSITION, WATCH_LOWER, mem_loadf(owner + LOBJ_HEADING), size,
             size, fpu_mul(mem_loadf(def + WATCH_LDEF_HALF_ANGLE), WATCH_DEG_TO_RAD)) != 0;
}

}  // namespace

u32 cobj_watch_first(GuestContext& c, u32 object) {
  const u32 list = object + WATCH_LIST;
  const f32 now = mem_loadf(WATCH_CLOCK);
  for (s32 i = 0; i < s32(mem_load32(list)); ++i) {
    const u32 entry = list + WATCH_ENTRIES + WATCH_ENTRY_BYTES * u32(i);
    guest_back_edge(c, 0x29b250);
    if (mem_loadf(entry + WATCH_UNTIL) >= now) continue;
    const u32 candidate = mem_load32(entry);
    if (watch_accepts(c, object, candidate)) return candidate;
  }
  return 0;
}

s32 playseqnt_enter(GuestContext& c, u32, u32 runner) {
  const u32 o = object_of(runner), data = params_of(runner);
  start_from_data(c, o, data);
  if (mem_load8(data + PLAYSEQ_MARK) != 0) mem_store8(o + LOBJ_BYTE144, 1);
  const u32 watched = cobj_watch_first(c, o);
  if (watched != 0) {
    script_call(c, mem_load32(watched + SCRIPTABLE_INSTANCE), PLAYSEQNT_FUNCTION);
    ps2_invoke<void>(c, SC1_CUE_REQUEST, o, PLAYSEQNT_CUE);
  }
  return -1;
}
GUEST_FUNCTION(playseqnt_enter, 0x29b250)

u32 playseqnt_class_id(GuestContext&) { return PLAYSEQNT_IDENTITY; }
GUEST_FUNCTION(playseqnt_class_id, 0x29b460)

}  // namespace guest
