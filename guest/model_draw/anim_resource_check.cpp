// Checks of an animation resource before the model code follows it: every table, record and key
// run that an offset or a count names must lie between the resource and the end of the bytes that
// came with it (what its pack read for it, else its memory region), and every bone index that
// the model code uses must name a bone. Offsets are added in 64 bits, so a sum that would wrap on
// the console is refused rather than followed.
#include <algorithm>
#include <vector>

#include "guest/model_draw/model_draw.h"
#include "guest/system/system.h"

namespace guest {
namespace anim_check_detail {

// A byte range the checks found a structure in; owner = the entry whose record it is, else 0.
struct AresRange {
  u64 begin, end, owner;
};

// The bytes from lo to the end of the resource that holds lo; the ranges approved are kept in
// `used`. The page at address 0 holds no one's bytes: a span that starts there, through any view
// of RAM, holds none.
struct AresSpan {
  u64 lo, hi;
  std::vector<AresRange>* used = nullptr;
  explicit AresSpan(u32 base)
      : lo(base), hi(mem_null_page(base) ? u64(base) : u64(base) + res_bytes_left(base)) {}
  bool has(u64 a, u64 n, u64 owner = 0) const {
    const bool ok = a >= lo && a <= hi && n <= hi - a;
    if (ok && used != nullptr && n != 0) used->push_back({a, a + n, owner});
    return ok;
  }
};

// Relocation writes each entry's data word: it must not lie in any other structure, or the
// write would change what the checks approved.
bool ares_slots_alone(std::vector<AresRange>& used, const std::vector<u64>& entries) {
  std::sort(used.begin(), used.end(),
            [](const AresRange& a, const AresRange& b) { return a.begin < b.begin; });
  std::vector<u64> reach(used.size());  // the furthest end among ranges 0..i
  for (size_t i = 0; i < used.size(); ++i)
    reach[i] = std::max(used[i].end, i ? reach[i - 1] : 0);
  for (u64 e : entries) {
    const u64 a = e + ANIM_ENTRY_DATA, b = a + 4;
    size_t i = size_t(std::lower_bound(used.begin(), used.end(), b,
                                       [](const AresRange& r, u64 v) { return r.begin < v; }) -
                      used.begin());
    while (i-- > 0 && reach[i] > a)
      if (used[i].end > a && used[i].owner != e) return false;
  }
  return true;
}

// A bone item of a numbered list: a bone of the skeleton or -1.
inline bool ares_bone_or_none(u32 v, u32 bones) { return v == ANIM_NO_BONE || v < bones; }

bool ares_entry_fixed_ok(const AresSpan& s, u32 e) {
  if (!s.has(e, ANIM_ENTRY_BYTES, e)) return false;
  const u32 timed = mem_load32(e + ANIM_ENTRY_TIMED_COUNT);
  if (timed != 0) {
    const u64 table = u64(e) + mem_load32(e + ANIM_ENTRY_TIMED_TABLE);
    if (!s.has(table, 4 * u64(timed))) return false;
    for (u32 i = 0; i < timed; ++i)
      if (!s.has(table + mem_load32(u32(table) + 4 * i), 2)) return false;  // the u16 time
  }
  const u32 events = mem_load32(e + ANIM_ENTRY_EVENT_COUNT);
  if (events != 0) {
    if (!s.has(u64(e) + mem_load32(e + ANIM_ENTRY_EVENT_KEYS), ANIM_EVENT_KEY_BYTES * u64(events)))
      return false;
    if (!s.has(u64(e) + mem_load32(e + ANIM_ENTRY_EVENT_DATA), ANIM_EVENT_DATA_BYTES * u64(events)))
      return false;
  }
  return true;
}

bool ares_morph_ok(const AresSpan& s, u32 e, u32 d) {
  const u32 m = mem_load16(d + ANIM_DATA_MORPH);
  const u32 channels = mem_load32(e + ANIM_ENTRY_MORPH_COUNT);
  if (m == 0 || channels == 0) return true;
  const u64 first = u64(d) + 16 * u64(m);
  if (!s.has(first, MORPH_CHANNEL_BYTES * u64(channels))) return false;
  for (u32 i = 0; i < channels; ++i) {
    const u32 ch = u32(first) + MORPH_CHANNEL_BYTES * i;
    const u32 targets = mem_load16(ch + MORPH_CHANNEL_TARGETS);
    const s32 to = s32(mem_load32(ch + MORPH_CHANNEL_TRACKS));
    if (targets == 0 || to == 0) continue;
    const u64 tracks = u64(s64(ch) + to);
    if (!s.has(tracks, MORPH_TRACK_BYTES * u64(targets))) return false;
    for (u32 t = 0; t < targets; ++t) {
      const u32 tr = u32(tracks) + MORPH_TRACK_BYTES * t;
      const u32 keys = mem_load16(tr + MORPH_TRACK_KEYS_COUNT);
      const s32 ko = s32(mem_load32(tr + MORPH_TRACK_KEYS));
      if (keys != 0 && ko != 0 && !s.has(u64(s64(tr) + ko), MORPH_KEY_BYTES * u64(keys)))
        return false;
    }
  }
  return true;
}

bool ares_lists_ok(const AresSpan& s, u32 x, u32 bones) {
  const u32 lists = mem_load32(x + ANIM_INDEX_LIST_COUNT);
  if (lists == 0) return true;
  const u64 t = u64(x) + mem_load32(x + ANIM_INDEX_LISTS);
  if (!s.has(t, 4 * u64(lists))) return false;
  for (u32 k = 0; k < lists; ++k) {
    const u32 w = mem_load32(u32(t) + 4 * k);
    if (w == 0) continue;
    const u64 l = t + w;
    if (!s.has(l, 4)) return false;
    const u32 n = mem_load32(u32(l));
    if (!s.has(l + 4, 4 * u64(n))) return false;
    const bool of_bones = k == ANIM_LIST_FOOT_A || k == ANIM_LIST_FOOT_B || k == ANIM_LIST_DUAL_A ||
                          k == ANIM_LIST_DUAL_B || k == ANIM_LIST_LOOK || k == ANIM_LIST_BONELIST;
    if (of_bones)
      for (u32 i = 0; i < n; ++i)
        if (!ares_bone_or_none(mem_load32(u32(l) + 4 + 4 * i), bones)) return false;
  }
  return true;
}

bool ares_index_block_ok(const AresSpan& s, u32 x, u32 bones) {
  if (!s.has(x, ANIM_INDEX_BYTES)) return false;
  if (!ares_lists_ok(s, x, bones)) return false;
  const u32 sockets = mem_load16(x + ANIM_INDEX_SOCKET_COUNT);
  if (sockets != 0) {
    const u64 at = u64(x) + mem_load32(x + ANIM_INDEX_SOCKETS);
    if (!s.has(at, ANIM_SOCKET_BYTES * u64(sockets))) return false;
    for (u32 i = 0; i < sockets; ++i)
      if (mem_load32(u32(at) + ANIM_SOCKET_BYTES * i + ANIM_SOCKET_BONE) >= bones) return false;
  }
  if (const u32 w = mem_load32(x + ANIM_INDEX_BLOCK28)) {
    const u64 b = u64(x) + w;
    if (!s.has(b, 4)) return false;
    const u32 ro = mem_load32(u32(b));  // the look limits record, 0 = none
    if (ro != 0 && !s.has(b + ro, ANIM_LOOK_LIMITS_BYTES)) return false;
  }
  if (const u32 w = mem_load32(x + ANIM_INDEX_BLOCK56))
    if (!s.has(u64(x) + w, 4)) return false;
  const u32 channels = mem_load32(x + ANIM_INDEX_CHANNEL_COUNT);
  if (channels > ANIM_MAX_CHANNELS) return false;
  if (channels != 0) {
    const u32 w = mem_load32(x + ANIM_INDEX_CHANNEL_MASKS);
    if (w == 0 || !s.has(u64(x) + w, ANIM_BONE_SET_BYTES * u64(channels))) return false;
  }
  if (const u32 w = mem_load32(x + ANIM_INDEX_MASK_RECORDS))
    if (!s.has(u64(x) + w, ANIM_MASK_RECORD_BYTES)) return false;
  if (const u32 w = mem_load32(x + ANIM_INDEX_COUNTERS)) {
    const u64 p = u64(x) + w;
    if (!s.has(p, 4)) return false;
    const u32 cw = mem_load32(u32(p));
    if (cw != 0 && !s.has(p + cw, 1)) return false;
  }
  if (const u32 w = mem_load32(x + ANIM_INDEX_ATTACHMENTS)) {
    const u64 l = u64(x) + w;
    if (!s.has(l, 4)) return false;
    const u32 n = mem_load32(u32(l));
    if (!s.has(l + 4, 4 * u64(n))) return false;
    for (u32 i = 0; i < n; ++i)
      if (!s.has(l + mem_load32(u32(l) + 4 + 4 * i), 4)) return false;
  }
  return true;
}

bool ares_skeleton_ok(const AresSpan& s, u32 r) {
  const u64 k0 = u64(r) + mem_load32(r + ANIM_RES_SKELETON);
  if (!s.has(k0, ANIM_SKEL_BYTES)) return false;
  const u32 k = u32(k0);
  const u32 bones = mem_load32(k + ANIM_SKEL_BONES);
  if (bones > ANIM_MAX_BONES) return false;
  if (bones != 0) {
    if (!s.has(k0 + mem_load32(k + ANIM_SKEL_BONE_RECORDS), ANIM_BONE_BYTES * u64(bones)))
      return false;
    const u64 parents = k0 + mem_load32(k + ANIM_SKEL_PARENTS);
    if (!s.has(parents, bones)) return false;
    // Bones are posed in index order: a parent's pose-table entry (parent + 1) is never later.
    for (u32 b = 0; b < bones; ++b)
      if (mem_load8(u32(parents) + b) > b) return false;
  }
  const u64 x = k0 + mem_load32(k + ANIM_SKEL_INDEX);
  return s.has(x, ANIM_INDEX_BYTES) && ares_index_block_ok(s, u32(x), bones);
}

bool ares_entry_data_ranges(const AresSpan& s, u32 e, u32 d) {
  if (!s.has(d, ANIM_DATA_BYTES)) return false;
  const u32 tracks = mem_load16(d + ANIM_DATA_TRACK_COUNT);
  if (tracks != 0) {
    const u64 table = u64(d) + mem_load32(d + ANIM_DATA_TRACKS);
    if (!s.has(table, 4 * u64(tracks))) return false;
    for (u32 k = 0; k < tracks; ++k) {
      const u32 w = mem_load32(u32(table) + 4 * k);
      if (w == 0) continue;
      const u64 t = u64(d) + w;
      if (!s.has(t, ANIM_TRACK_KEYS)) return false;
      const u32 keys =
          u32(mem_load8(u32(t) + ANIM_TRACK_ROT_COUNT)) + mem_load8(u32(t) + ANIM_TRACK_POS_COUNT);
      if (!s.has(t + ANIM_TRACK_KEYS, ANIM_KEY_BYTES * u64(keys))) return false;
    }
  }
  return ares_morph_ok(s, e, d);
}

// The data check, adding the ranges it approved to `used` when the whole block passes.
bool ares_entry_data_check(u32 e, u32 d, std::vector<AresRange>* used) {
  std::vector<AresRange> mine;
  AresSpan s(d);
  s.used = used != nullptr ? &mine : nullptr;
  if (!ares_entry_data_ranges(s, e, d)) return false;
  if (used != nullptr) used->insert(used->end(), mine.begin(), mine.end());
  return true;
}

}  // namespace anim_check_detail

using namespace anim_check_detail;

bool guest_span_ok(u64 a, u64 n) { return a <= 0xffffffffu && n <= mem_region_left(u32(a)); }

bool anim_entry_data_ok(u32 e, u32 d) { return ares_entry_data_check(e, d, nullptr); }

bool anim_res_valid(u32 r, bool entry_data) {
  std::vector<AresRange> used;
  AresSpan s(r);
  s.used = &used;
  if (!s.has(r, ANIM_RES_HEADER_BYTES)) return false;
  if (mem_load32(r) != ANIM_RES_MAGIC || mem_load16(r + ANIM_RES_VERSION) != ANIM_RES_VERSION_7)
    return false;
  const u32 n = mem_load16(r + ANIM_RES_ENTRIES), sets = mem_load16(r + ANIM_RES_SETS);
  const u32 k = mem_load16(r + ANIM_RES_SET_SLOTS);
  const u64 words = n + (sets >= 2 ? u64(sets - 1) * k : 0);
  const u64 table = u64(r) + mem_load32(r + ANIM_RES_ENTRY_TABLE);
  if (words != 0 && !s.has(table, 4 * words)) return false;
  if (sets >= 2 && n != 0) {
    const u64 slots = u64(r) + mem_load32(r + ANIM_RES_SLOT_TABLE);
    if (!s.has(slots, 4 * u64(n))) return false;
    for (u32 i = 0; i < n; ++i) {
      const u32 g = mem_load32(u32(slots) + 4 * i);
      if (g != 0xffffffffu && g >= k) return false;
    }
  }
  std::vector<u64> entries;
  for (u64 i = 0; i < words; ++i) {
    const u32 o = mem_load32(u32(table + 4 * i));
    if (o == 0) continue;
    const u64 e = u64(r) + o;
    if (!ares_entry_fixed_ok(s, u32(e))) return false;
    entries.push_back(e);
    // The entry's own data counts as a structure when it is sound (relocation clears it if not).
    ares_entry_data_check(u32(e), u32(e) + mem_load32(u32(e) + ANIM_ENTRY_DATA_OFS), &used);
    if (entry_data) {
      const u32 d = mem_load32(u32(e) + ANIM_ENTRY_DATA);
      if (d != 0 && !ares_entry_data_check(u32(e), d, &used)) return false;
    }
  }
  return ares_skeleton_ok(s, r) && ares_slots_alone(used, entries);
}

}  // namespace guest
