// Keyed tables: a loaded image of records found by a pair of keys, each with a counted list of
// 16-byte items; the checks and one-time relocation of an attached image, the lookups over it,
// the lookup of an item by key in any counted table of 16-byte entries, and the constructors of
// the small objects made for items of certain kinds.
//
// An image is a file's contents and is not trusted: before relocation its record table, records
// and item lists must lie inside the memory that holds the image and must not overlap, so that
// relocation writes each offset once and only inside the image. An image that breaks this is
// refused like one with a wrong version.
#include <algorithm>
#include <bit>
#include <vector>

#include "guest/script/script_internal.h"
#include "guest/sequencer/sequencer.h"
#include "guest/startup/startup.h"
#include "runtime/host/diag.h"

namespace guest {
namespace keyed_tables_detail {

// Game data: the image magic and the two log formats.
constexpr u32 KEYTABLE_MAGIC = 0x383468;
constexpr u32 FMT_KEYTABLE_MAGIC = 0x383470, FMT_KEYTABLE_VERSION = 0x3834a0;
constexpr f32 KEYTABLE_VERSION = 2.0f;

// Vtables of the item objects' base class and of the five classes.
constexpr u32 KEYITEM_BASE_VTABLE = 0x3927f0;
constexpr u32 KEYITEM_VTABLE_A = 0x395850, KEYITEM_VTABLE_B = 0x395840, KEYITEM_VTABLE_C = 0x395860,
              KEYITEM_VTABLE_D = 0x395870, KEYITEM_VTABLE_E = 0x395880;

constexpr u32 KEYTABLE_RELOCATE_HEAD = 0x24ef80, KEYTABLE_WALK_HEAD = 0x24f1c0,
              TABLE16_FIND_HEAD = 0x24eea0;

inline u32 keytable_image(u32 table) { return mem_load32(table + KTABLE_IMAGE); }
inline s32 keytable_n(u32 image) { return s32(mem_load32(image + KIMAGE_COUNT)); }
inline u32 keytable_entry(u32 image, s32 i) {
  return mem_load32(image + KIMAGE_RECORDS + 4 * u32(i));
}

void keytable_diag(u32 image, const char* what, s64 index) {
  static host::DiagLimit limit(50);
  if (limit.take())
    host::diag("[keytable] image 0x%08x refused: %s %lld\n", image, what, (long long)index);
}

}  // namespace keyed_tables_detail

// Extents are counted from the image start, on the unrelocated image. The records are found
// disjoint before their items are read, so the work is bounded by the image's size.
bool keytable_layout_ok(u32 image, u32 bytes) {
  using namespace keyed_tables_detail;
  const u64 extent = std::min(bytes, mem_region_left(image));
  if (extent < KIMAGE_RECORDS)
    return keytable_diag(image, "header beyond the image, bytes", s64(extent)), false;
  const s32 n = keytable_n(image);
  if (n < 0) return keytable_diag(image, "negative record count", n), false;
  const u64 table_end = KIMAGE_RECORDS + 4 * u64(n);
  if (table_end > extent)
    return keytable_diag(image, "record table beyond the image, count", n), false;
  std::vector<std::pair<u64, u64>> spans;  // [start, end) of each record
  spans.reserve(size_t(n));
  for (s32 i = 0; i < n; ++i) {
    const u64 r = keytable_entry(image, i);
    if (r % 4 != 0 || r < table_end || r + KRECORD_ITEMS > extent)
      return keytable_diag(image, "record outside the image or in its header:", i), false;
    const s32 m = s32(mem_load32(image + u32(r) + KRECORD_COUNT));
    const u64 end = r + KRECORD_ITEMS + KITEM_BYTES * u64(std::max(m, 0));
    if (end > extent) return keytable_diag(image, "item list beyond the image, record", i), false;
    spans.emplace_back(r, end);
  }
  std::sort(spans.begin(), spans.end());
  for (size_t k = 1; k < spans.size(); ++k)
    if (spans[k].first < spans[k - 1].second)
      return keytable_diag(image, "overlapping records, count", n), false;
  for (const auto& [r, end] : spans)
    for (u64 item = r + KRECORD_ITEMS; item < end; item += KITEM_BYTES)
      if (mem_load32(image + u32(item) + KITEM_DATA) >= extent)
        return keytable_diag(image, "item data outside the image, record at", s64(r)), false;
  return true;
}

namespace keyed_tables_detail {

void keyitem_base(u32 object, u32 vtable, u32 data) {
  mem_store32(object + KITEMOBJ_VTABLE, KEYITEM_BASE_VTABLE);
  mem_store32(object + 4, 0);
  mem_store32(object + 8, 0);
  mem_store32(object + 12, 0);
  mem_store32(object + KITEMOBJ_VTABLE, vtable);
  mem_store32(object + KITEMOBJ_DATA, data);
}

}  // namespace keyed_tables_detail

u32 keytable_init(GuestContext& c, u32 table) {
  shared_store_zero(c, table + KTABLE_IMAGE);
  return table;
}
GUEST_FUNCTION(keytable_init, 0x24f000)

// No image (a slot without a directory, a pack that names none, or an address in the page at
// address 0 through any view of RAM, which holds no one's data: a pack's directory record of 0
// names its own header, whose word there is its version) has no magic: it is refused with one
// line, and nothing is read there.
u32 keytable_magic_ok(GuestContext&, u32 image) {
  if (mem_null_page_span(image, 4)) {
    static host::DiagLimit limit(8);
    if (limit.take()) host::diag("[keytable] no image at %08x: refused\n", image);
    return 0;
  }
  for (u32 i = 0; i < 4; ++i)
    if (mem_load8(image + i) != mem_load8(keyed_tables_detail::KEYTABLE_MAGIC + i)) return 0;
  return 1;
}
GUEST_FUNCTION(keytable_magic_ok, 0x24eef0)

u32 keytable_version_ok(GuestContext&, u32 image) {
  return mem_loadf(image + KIMAGE_VERSION) == keyed_tables_detail::KEYTABLE_VERSION ? 1 : 0;
}
GUEST_FUNCTION(keytable_version_ok, 0x24ef50)

void keytable_relocate(GuestContext& c, u32 image, u32 base) {
  using namespace keyed_tables_detail;
  for (s32 i = 0; i < keytable_n(image); ++i) {
    const u32 entry = image + KIMAGE_RECORDS + 4 * u32(i);
    const u32 r = mem_load32(entry) + base;
    mem_store32(entry, r);
    for (s32 j = 0; j < s32(mem_load32(r + KRECORD_COUNT)); ++j) {
      const u32 data = r + KRECORD_ITEMS + KITEM_BYTES * u32(j) + KITEM_DATA;
      if (mem_load32(data) != 0) mem_store32(data, mem_load32(data) + base);
      guest_back_edge(c, KEYTABLE_RELOCATE_HEAD);
    }
    guest_back_edge(c, KEYTABLE_RELOCATE_HEAD);
  }
}
GUEST_FUNCTION(keytable_relocate, 0x24ef80)

u32 keytable_attach(GuestContext& c, u32 table, u32 image) {
  return keytable_attach_sized(c, table, image, mem_region_left(image));
}
GUEST_FUNCTION(keytable_attach, 0x24f040)

u32 keytable_attach_sized(GuestContext& c, u32 table, u32 image, u32 bytes) {
  using namespace keyed_tables_detail;
  // No image changes nothing: it has no magic (its one line).
  if (image == 0) return keytable_magic_ok(c, image);
  // Nor has an image of fewer bytes than its header (a record naming bytes its pack did not read,
  // or an address outside memory): nothing is read there.
  if (const u32 held = std::min(bytes, mem_region_left(image)); held < KIMAGE_RECORDS) {
    keyed_tables_detail::keytable_diag(image, "header beyond the image, bytes", held);
    return 0;
  }
  mem_store32(table + KTABLE_IMAGE, image);
  if (keytable_magic_ok(c, image) == 0) {
    log_printf(c, FMT_KEYTABLE_MAGIC);
    mem_store32(table + KTABLE_IMAGE, 0);
    return 0;
  }
  if (keytable_version_ok(c, image) == 0) {
    const double found = mem_loadf(image + KIMAGE_VERSION);
    log_printf(c, FMT_KEYTABLE_VERSION, std::bit_cast<u64>(found),
               std::bit_cast<u64>(double(KEYTABLE_VERSION)));
    mem_store32(table + KTABLE_IMAGE, 0);
    return 0;
  }
  if (!keytable_layout_ok(image, bytes)) {
    mem_store32(table + KTABLE_IMAGE, 0);
    return 0;
  }
  keytable_relocate(c, image, image);
  return 1;
}

s32 keytable_count(GuestContext&, u32 table) {
  const u32 image = keyed_tables_detail::keytable_image(table);
  return image != 0 ? keyed_tables_detail::keytable_n(image) : 0;
}
GUEST_FUNCTION(keytable_count, 0x24f0f0)

u32 keytable_record(GuestContext&, u32 table, s32 index) {
  using namespace keyed_tables_detail;
  const u32 image = keytable_image(table);
  if (image == 0 || index < 0 || index >= keytable_n(image)) return 0;
  return keytable_entry(image, index);
}
GUEST_FUNCTION(keytable_record, 0x24f110)

u32 table_bsearch_range(GuestContext& c, u32 table, s32 lo, s32 hi, s32 key1, s32 key2) {
  using namespace keyed_tables_detail;
  if (hi < lo) return 0;
  const u32 image = keytable_image(table);
  if (hi == lo) {
    const u32 r = keytable_entry(image, lo);
    return s32(mem_load32(r + KRECORD_KEY1)) == key1 && s32(mem_load32(r + KRECORD_KEY2)) == key2
               ? r
               : 0;
  }
  const s32 mid = (lo + hi) / 2;
  const u32 r = keytable_entry(image, mid);
  const s32 k1 = s32(mem_load32(r + KRECORD_KEY1)), k2 = s32(mem_load32(r + KRECORD_KEY2));
  if (k1 == key1) {
    if (k2 == key2) return r;
    return k2 < key2 ? table_bsearch_range(c, table, mid + 1, hi, key1, key2)
                     : table_bsearch_range(c, table, lo, mid, key1, key2);
  }
  return k1 < key1 ? table_bsearch_range(c, table, mid + 1, hi, key1, key2)
                   : table_bsearch_range(c, table, lo, mid, key1, key2);
}
GUEST_FUNCTION(table_bsearch_range, 0x24f260)

u32 table_bsearch_pair(GuestContext& c, u32 table, s32 key1, s32 key2) {
  const u32 image = keyed_tables_detail::keytable_image(table);
  if (image == 0) return 0;
  return table_bsearch_range(c, table, 0, keyed_tables_detail::keytable_n(image) - 1, key1, key2);
}
GUEST_FUNCTION(table_bsearch_pair, 0x24f180)

// A callback that empties the table ends the walk.
void keytable_walk(GuestContext& c, u32 table, s32 key1, u32 callback) {
  using namespace keyed_tables_detail;
  for (s32 i = 0;; ++i) {
    const u32 image = keytable_image(table);
    if (image == 0 || i >= keytable_n(image)) return;
    const u32 r = keytable_entry(image, i);
    if (s32(mem_load32(r + KRECORD_KEY1)) == key1 && ps2_invoke<u32>(c, callback, r) == 0) return;
    guest_back_edge(c, KEYTABLE_WALK_HEAD);
  }
}
GUEST_FUNCTION(keytable_walk, 0x24f1c0)

// No table (a group the directory does not have: its lookup answered 0, or a pointer of data
// into the page at address 0 through any view of RAM, where no table lies) holds nothing.
u32 table16_find(GuestContext& c, u32 t, s32 key) {
  // The table carries no size: the entries the memory holding it has room for bound the walk
  // (none where it is not in memory, so no count is read where its address would wrap).
  const u32 left = mem_region_left(t);
  if (mem_null_page(t) || left < KRECORD_ITEMS) return 0;
  const s32 n = s32(mem_load32(t + KRECORD_COUNT));
  const u32 room = left > KRECORD_ITEMS ? (left - KRECORD_ITEMS) / KITEM_BYTES : 0;
  for (s32 i = 0; i < n && u32(i) < room; ++i) {
    const u32 entry = t + KRECORD_ITEMS + KITEM_BYTES * u32(i);
    if (s32(mem_load32(entry + KITEM_KIND)) == key) return mem_load32(entry + KITEM_VALUE);
    guest_back_edge(c, keyed_tables_detail::TABLE16_FIND_HEAD);
  }
  return 0;
}
GUEST_FUNCTION(table16_find, 0x24eea0)

// A scene whose record chain does not lie in the bytes its resource came with is refused before
// anything of it is written: the object is made without data, as for an item no pack holds. One
// relocated for another id of the same file is held as it is: relocated once.
u32 keyitem_obj_ctor_a(GuestContext& c, u32 object, u32 data) {
  if (res_first_holder(data, object) != 0) {
    keyed_tables_detail::keyitem_base(object, keyed_tables_detail::KEYITEM_VTABLE_A, data);
    return object;
  }
  if (data != 0 && !seq_scene_data_ok(data, res_bytes_left(data))) {
    static host::DiagLimit limit(16);
    if (limit.take())
      host::diag("[scene] scene record at 0x%08x refused: its record chain does not lie in its "
                 "%u bytes\n", data, res_bytes_left(data));
    data = 0;
  }
  keyed_tables_detail::keyitem_base(object, keyed_tables_detail::KEYITEM_VTABLE_A, data);
  if (data != 0) {
    seq_reloc_field12(c, data);
    res_first_holder_note(data, object);
  }
  return object;
}
GUEST_FUNCTION(keyitem_obj_ctor_a, 0x24f370)

u32 keyitem_obj_ctor_b(GuestContext&, u32 object, u32 data) {
  keyed_tables_detail::keyitem_base(object, keyed_tables_detail::KEYITEM_VTABLE_B, data);
  return object;
}
GUEST_FUNCTION(keyitem_obj_ctor_b, 0x24f3d0)

u32 keyitem_obj_ctor_c(GuestContext&, u32 object, u32 data) {
  keyed_tables_detail::keyitem_base(object, keyed_tables_detail::KEYITEM_VTABLE_C, data);
  return object;
}
GUEST_FUNCTION(keyitem_obj_ctor_c, 0x24f430)

u32 keyitem_obj_ctor_d(GuestContext&, u32 object, u32 data) {
  keyed_tables_detail::keyitem_base(object, keyed_tables_detail::KEYITEM_VTABLE_D, data);
  return object;
}
GUEST_FUNCTION(keyitem_obj_ctor_d, 0x24f460)

u32 keyitem_obj_ctor_e(GuestContext&, u32 object, u32 data) {
  keyed_tables_detail::keyitem_base(object, keyed_tables_detail::KEYITEM_VTABLE_E, data);
  return object;
}
GUEST_FUNCTION(keyitem_obj_ctor_e, 0x24f4a0)

}  // namespace guest
