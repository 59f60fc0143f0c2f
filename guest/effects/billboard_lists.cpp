// The frame's two billboard lists: camera-facing sprite particles collected with their colour
// bytes, position, size, texture slot and a 16-bit depth key, then ordered by that key with a
// two-pass radix sort whose counters live in scratchpad.
#include "guest/draw_methods/draw_items.h"
#include "guest/effects/effects.h"
#include "guest/math/math.h"
#include "runtime/host/diag.h"

namespace guest {
namespace billboard_lists_detail {

constexpr u32 COLLECT = 0x2003e0, SORT = 0x2007e0;
// 256 u16 counters at the start of scratchpad.
constexpr u32 SORT_COUNTERS = 0x70000000, SORT_COUNTER_BYTES = 512;
constexpr f32 DEPTH_SCALE = 12.0f, DEPTH_MAX = 65535.0f, BYTE_MAX = 255.0f;
// Camera matrix the depth key is taken through.
constexpr u32 DEPTH_VIEW = 1568;

struct List {
  u32 base_word, count_word, capacity_word;
  f32 scale;
};
constexpr List LISTS[2] = {{PS_BILLBOARD_LIST0, PS_BILLBOARD_COUNT0, PS_PARTICLE_COUNT, 128.0f},
                           {PS_BILLBOARD_LIST1, PS_BILLBOARD_COUNT1, PS_BILLBOARD_CAPACITY1,
                            255.0f}};

// Float to unsigned word as the compiler converts it: values from 2^31 up go through the high bit.
u32 to_unsigned(f32 x) {
  constexpr f32 HIGH = 2147483648.0f;
  if (x >= HIGH) return u32(fpu_cvt_w(fpu_sub(x, HIGH))) ^ 0x80000000u;
  return u32(fpu_cvt_w(x));
}

// The entries a list holds now: none for a list the heap could not give (its start-up said so),
// and none, with one line, for a count below 0 or above the list's capacity, which no collection
// makes: nothing in front of the list, past it or past the sort buffer (which holds the larger
// list) is read or written for it.
bool list_span(u32 which, u32* base, s32* count) {
  const List& l = LISTS[which];
  *base = mem_load32(l.base_word);
  *count = s32(mem_load32(l.count_word));
  if (*base == 0) return false;
  const s32 capacity = s32(mem_load32(l.capacity_word));
  if (*count >= 0 && *count <= capacity) return true;
  static host::DiagLimit limit(8);
  if (limit.take())
    host::diag("[effects] billboard list %u holds a count of %d against a capacity of %d: "
               "nothing collected, sorted or drawn\n",
               which, *count, capacity);
  return false;
}

// Takes the next entry of the list, or 0 when it is full or holds none.
u32 take_entry(const List& l) {
  if (mem_load32(l.base_word) == 0) return 0;
  const s32 count = s32(mem_load32(l.count_word));
  if (count < 0 || count >= s32(mem_load32(l.capacity_word))) return 0;
  mem_store32(l.count_word, u32(count + 1));
  return mem_load32(l.base_word) + BB_BYTES * u32(count);
}

void clear_counters() {
  for (u32 i = 0; i < SORT_COUNTER_BYTES; i += 4) mem_store32(SORT_COUNTERS + i, 0);
}

u32 counter(u32 k) { return SORT_COUNTERS + 2 * k; }

// One stable pass on the key byte at `shift`: n entries from `from` to `to`.
void radix_pass(GuestContext& c, u32 from, u32 to, s32 n, u32 shift) {
  auto key = [shift](u32 en) { return u32(mem_load16(en + BB_DEPTH) >> shift) & 0xff; };
  for (s32 i = 0; i < n; ++i, guest_back_edge(c, SORT)) {
    const u32 k = key(from + BB_BYTES * u32(i));
    // Key 255 counts into the word just past the counters, which no sum reads.
    mem_store16(counter(k + 1), u16(mem_load16(counter(k + 1)) + 1));
  }
  for (u32 k = 1; k < 256; ++k)
    mem_store16(counter(k), u16(mem_load16(counter(k)) + mem_load16(counter(k - 1))));
  for (s32 i = 0; i < n; ++i, guest_back_edge(c, SORT)) {
    const u32 en = from + BB_BYTES * u32(i), k = key(en);
    const u16 d = mem_load16(counter(k));
    mem_store16(counter(k), u16(d + 1));
    fx_billboard_entry_copy(c, to + BB_BYTES * d, en);
  }
}

}  // namespace billboard_lists_detail

using namespace billboard_lists_detail;

void fx_billboard_entry_copy(GuestContext&, u32 dst, u32 src) { draw_copy_qwords(dst, src, 2); }
GUEST_FUNCTION(fx_billboard_entry_copy, 0x2007c0)

bool fx_billboard_list_span(u32 which, u32* base, s32* count) {
  return list_span(which != 0 ? 1 : 0, base, count);
}

void fx_billboard_list_collect(GuestContext& c, u32 e, u32 camera) {
  const u32 params = mem_load32(e + EM_PARAMS);
  const u32 which = mem_load8(params + EP_SPRITE_PATH) & 1;
  u32 base;
  s32 held;
  if (!list_span(which, &base, &held)) return;
  GuestFrame frame(c, 96);
  const u32 m = frame.at(0), pos = frame.at(64), screen = frame.at(80);
  const bool local = fx_emitter_frame(c, e, params, m);
  const List& l = LISTS[which];
  const bool cross_fade = (mem_load8(params + EP_FRAME_FLAGS) & EPA_CROSS_FADE) != 0;

  for (u32 p = mem_load32(e + EM_HEAD); p != 0;
       p = mem_load32(p + PT_NEXT), guest_back_edge(c, COLLECT)) {
    draw_copy_qwords(pos, p + PT_POSITION, 1);
    if (local) fx_frame_point(c, m, pos);
    const u32 en = take_entry(l);
    if (en == 0) return;
    f32 alpha = 0.0f;
    for (u32 k = 0; k < 4; ++k) {
      const f32 v = fpu_mul(mem_loadf(p + PT_COLOUR + 4 * k), l.scale);
      mem_store8(en + BB_COLOUR + k, u8(fpu_cvt_w(v)));
      alpha = v;
    }
    for (u32 i = 0; i < 3; ++i) mem_store32(en + BB_POSITION + 4 * i, mem_load32(pos + 4 * i));
    mem_store32(en + BB_SIZE, mem_load32(p + PT_SIZE));
    mem_store32(en + BB_SLOT, mem_load8(p + PT_SLOT));
    mem_store8(en + BB_MIRROR1, mem_load8(p + PT_MIRROR1) != 0 ? 1 : 0);
    mem_store8(en + BB_MIRROR2, mem_load8(p + PT_MIRROR2) == 0 ? 1 : 0);
    mem_store32(en + BB_ROLL, mem_load32(p + PT_ROTATION));

    mat4_transform_point_persp(c, screen, camera + DEPTH_VIEW, pos);
    f32 k = fpu_mul(DEPTH_SCALE, mem_loadf(screen + 8));
    if (k > DEPTH_MAX) k = DEPTH_MAX;
    mem_store16(en + BB_DEPTH, u16(fpu_cvt_w(k)));

    if (cross_fade) {
      const f32 t = fpu_div(fpu_cvt_s(s32(mem_load8(p + PT_FRAME_BLEND))), BYTE_MAX);
      mem_store8(en + BB_COLOUR + 3, u8(to_unsigned(fpu_mul(fpu_sub(1.0f, t), alpha))));
      const u32 en2 = take_entry(l);
      if (en2 == 0) return;
      fx_billboard_entry_copy(c, en2, en);
      mem_store8(en2 + BB_COLOUR + 3, u8(to_unsigned(fpu_mul(t, alpha))));
      mem_store32(en2 + BB_SLOT, mem_load8(p + PT_SLOT_NEXT));
    }
  }
}
GUEST_FUNCTION(fx_billboard_list_collect, 0x2003e0)

void fx_billboard_list_sort(GuestContext& c, u32 which) {
  clear_counters();
  u32 base;
  s32 n;
  if (!list_span(which != 0 ? 1 : 0, &base, &n)) return;
  const u32 buffer = mem_load32(PS_BILLBOARD_SORT);
  // Without the sort buffer (no room on the heap) the list is drawn in the order it was filled.
  if (n <= 0 || buffer == 0) return;
  radix_pass(c, base, buffer, n, 0);
  clear_counters();
  radix_pass(c, buffer, base, n, 8);
}
GUEST_FUNCTION(fx_billboard_list_sort, 0x2007e0)

}  // namespace guest
