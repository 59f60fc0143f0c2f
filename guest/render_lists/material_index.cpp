// The keyed material index of the loaded world (fixed slots for the world's materials, free
// slots filled and emptied at run time) and the per-frame image animation of indexed materials.
#include "guest/display/display.h"
#include "guest/render_lists/render_lists.h"
#include "guest/system/system.h"

namespace guest {
namespace material_index_detail {

constexpr u32 MI_SLOTS = 0x399c70, MI_KEY_SLOT = 0x399c74, MI_PRESENT = 0x399c78,
              MI_VALUES = 0x399c7c, MI_FIXED = 0x399c60, MI_RUNTIME = 0x399c64,
              MI_KEYS = 0x399c6c;
constexpr u32 ANIM_TABLE = 96, ANIM_FRAMES = 100, ANIM_FRAME = 111, ANIM_PERIOD = 112,
              ANIM_LEFT = 116, ANIM_FLAGS = 120;
constexpr u32 ANIM_ROTATES = 8, ANIM_TABLE_WORDS = 256;
// Steps one Surface takes in one call at most: a period that no longer moves the time left
// (not positive, or too small beside it) would step for ever.
constexpr u32 ANIM_STEP_LIMIT = 4096;

u32 mi_slot_count() { return mem_load32(MI_FIXED) + mem_load32(MI_RUNTIME); }
// A key the index has room for.
bool mi_key_ok(u32 key) { return key < mem_load32(MI_KEYS); }

void mi_animate(GuestContext& c, u32 s, f32 dt) {
  const bool rotates = (mem_load32(s + ANIM_FLAGS) & ANIM_ROTATES) != 0;
  const u32 frames = mem_load32(s + ANIM_FRAMES);
  if (frames < 2 && !rotates) return;
  mem_storef(s + ANIM_LEFT, fpu_sub(mem_loadf(s + ANIM_LEFT), dt));
  for (u32 step = 0; !(mem_loadf(s + ANIM_LEFT) > 0.0f) && step < ANIM_STEP_LIMIT;
       ++step, guest_back_edge(c, 0x1f39e0)) {
    if (rotates) {
      // A Surface without its palette's 256 colours in memory (a word of 0 for one without
      // palettes) has none to rotate.
      const u32 table = mem_load32(s + ANIM_TABLE);
      if (res_bytes_hold(table, 4 * ANIM_TABLE_WORDS)) {
        const u32 first = mem_load32(table);
        for (u32 i = 0; i + 1 < ANIM_TABLE_WORDS; ++i)
          mem_store32(table + 4 * i, mem_load32(table + 4 * (i + 1)));
        mem_store32(table + 4 * (ANIM_TABLE_WORDS - 1), first);
      }
    } else {
      u8 frame = u8(mem_load8(s + ANIM_FRAME) + 1);
      if (frame == frames) frame = 0;
      mem_store8(s + ANIM_FRAME, frame);
    }
    mem_storef(s + ANIM_LEFT, fpu_add(mem_loadf(s + ANIM_LEFT), mem_loadf(s + ANIM_PERIOD)));
  }
}

}  // namespace material_index_detail

using namespace material_index_detail;

void dtype_index_init(GuestContext& c, s32 n, u32 extra, u32 runtime, u32 array) {
  mem_store32(MI_RUNTIME, runtime);
  const u32 keys = u32(n) + extra;
  mem_store32(MI_KEYS, keys);
  u32 key_slot = 0, values = 0, present = 0;
  // Tables larger than guest memory (counts from data whose sizes would wrap) are tables the
  // heap cannot give.
  if (keys != 0 && u64(keys) * 4 <= RAM_SIZE) {
    key_slot = heap_alloc(c, keys * 4);
    values = heap_alloc(c, keys * 4);
    present = heap_alloc(c, keys);
  }
  mem_store32(MI_KEY_SLOT, key_slot);
  mem_store32(MI_VALUES, values);
  mem_store32(MI_PRESENT, present);
  // Without the tables (an exhausted heap) the index holds no key.
  if (present == 0 || key_slot == 0 || values == 0) mem_store32(MI_KEYS, 0);
  for (u32 k = 0; k < mem_load32(MI_KEYS); ++k, guest_back_edge(c, 0x1f3480))
    mem_store8(present + k, 0);
  mem_store32(MI_FIXED, u32(n));
  const u32 slots_n = runtime + u32(n);
  u32 slots = 0;
  if (slots_n != 0 && u64(slots_n) * 4 <= RAM_SIZE) slots = heap_alloc(c, slots_n * 4);
  mem_store32(MI_SLOTS, slots);
  if (slots == 0) {
    mem_store32(MI_FIXED, 0);
    mem_store32(MI_RUNTIME, 0);
  }
  for (u32 j = 0; j < mi_slot_count(); ++j, guest_back_edge(c, 0x1f3480))
    mem_store32(slots + 4 * j, 0);
  for (s32 j = 0; j < n && slots != 0; ++j, guest_back_edge(c, 0x1f3480)) {
    const u32 m = array + 16 * u32(j), key = mem_load32(m + MAT_KEY);
    mem_store32(slots + 4 * u32(j), m);
    if (!mi_key_ok(key)) continue;
    mem_store32(key_slot + 4 * key, u32(j));
    mem_store8(present + key, 1);
  }
}
GUEST_FUNCTION(dtype_index_init, 0x1f3480)

void dtype_index_add(GuestContext& c, u32 material, u32 value) {
  const u32 key = mem_load32(material + MAT_KEY);
  if (!mi_key_ok(key) || mem_load8(mem_load32(MI_PRESENT) + key) != 0) return;
  const u32 slots = mem_load32(MI_SLOTS), count = mi_slot_count();
  for (u32 j = 0; j < count; ++j, guest_back_edge(c, 0x1f38c0)) {
    if (mem_load32(slots + 4 * j) != 0) continue;
    mem_store32(slots + 4 * j, material);
    mem_store8(mem_load32(MI_PRESENT) + key, 1);
    mem_store32(mem_load32(MI_VALUES) + 4 * key, value);
    mem_store32(mem_load32(MI_KEY_SLOT) + 4 * key, j);
    return;
  }
}
GUEST_FUNCTION(dtype_index_add, 0x1f38c0)

void dtype_index_remove(GuestContext&, u32 material) {
  const u32 key = mem_load32(material + MAT_KEY);
  if (!mi_key_ok(key) || mem_load8(mem_load32(MI_PRESENT) + key) == 0) return;
  const u32 key_slot = mem_load32(MI_KEY_SLOT) + 4 * key;
  mem_store32(mem_load32(MI_SLOTS) + 4 * mem_load32(key_slot), 0);
  mem_store8(mem_load32(MI_PRESENT) + key, 0);
  mem_store32(key_slot, 0);
  mem_store32(mem_load32(MI_VALUES) + 4 * key, 0);
}
GUEST_FUNCTION(dtype_index_remove, 0x1f3960)

u32 dtype_lookup_indexed(GuestContext&, s32 key) {
  if (key < 0 || !mi_key_ok(u32(key)) || mem_load8(mem_load32(MI_PRESENT) + u32(key)) == 0)
    return 0;
  return mem_load32(mem_load32(MI_SLOTS) + 4 * mem_load32(mem_load32(MI_KEY_SLOT) + 4 * u32(key)));
}
GUEST_FUNCTION(dtype_lookup_indexed, 0x1f3b80)

void dtype_index_animate(GuestContext& c, f32 dt) {
  const u32 slots = mem_load32(MI_SLOTS), count = mi_slot_count();
  for (u32 j = 0; j < count; ++j, guest_back_edge(c, 0x1f39e0)) {
    const u32 m = mem_load32(slots + 4 * j);
    if (m == 0) continue;
    const u32 s = mem_load32(m + MAT_SURFACE);
    if (s != 0) mi_animate(c, s, dt);
  }
}
GUEST_FUNCTION(dtype_index_animate, 0x1f39e0)

void dtype_index_clear(GuestContext&) {
  for (u32 w : {MI_SLOTS, MI_KEY_SLOT, MI_PRESENT, MI_VALUES, MI_FIXED, MI_RUNTIME, MI_KEYS})
    mem_store32(w, 0);
}

}  // namespace guest
