// The check of a world image as it was read, before the fix-up relocates it: every offset the
// fix-up and the world module follow names a part that lies inside the loaded size (header word
// +20), with its count of records; item and surface indices name records of their tables.
#include "guest/world/world_private.h"
#include "runtime/host/diag.h"

namespace guest {

using namespace world;

namespace {

// Walks the image by offsets from base and keeps the first fault found. The range tests return
// false once a fault is set, so a chain of them stops there and the message names the earliest bad
// part.
struct ImageCheck {
  u32 base, size;
  const char* fault = nullptr;

  // No bounds test here: an offset goes through inside(), table() or optional() before anything is
  // read at it. Header words are covered by the minimum size tested in world_image_ok.
  u32 word(u32 offset) const { return mem_load32(base + offset); }
  // A count of records: 0 or less is an empty table.
  static u64 count(u32 value) { return s32(value) <= 0 ? 0 : u64(value); }
  bool inside(u32 offset, u64 bytes, const char* what) {
    if (fault != nullptr) return false;
    // The sum is taken in 64 bits so that a large length can't wrap to a small one. With size
    // 0x1000, 16 bytes at 0xff0 pass and 17 fail; offset 0x1000 fails even for zero bytes.
    if (offset < size && u64(offset) + bytes <= size) return true;
    fault = what;
    return false;
  }
  // A table of `records` records of `bytes` each at `offset`: an empty one may be absent.
  bool table(u32 offset, u64 records, u64 bytes, const char* what) {
    if (records == 0 && offset == 0) return fault == nullptr;
    // Offset 0 is the header itself, so it stands for "absent", which a table with records may not
    // be.
    if (offset == 0) return fail(what);
    return inside(offset, records * bytes, what);
  }
  // A single record that may be absent (offset 0).
  bool optional(u32 offset, u64 bytes, const char* what) {
    return offset == 0 ? fault == nullptr : inside(offset, bytes, what);
  }
  // Returns false so that a caller can record the fault and leave in one statement; a later fault
  // doesn't replace the first.
  bool fail(const char* what) {
    if (fault == nullptr) fault = what;
    return false;
  }
};

bool check_items(ImageCheck& k) {
  const u64 items = ImageCheck::count(k.word(WD_ITEM_COUNT));
  // Tested before the loops below, whose search for shared records grows with the square of the
  // count.
  if (items > WORLD_MAX_ITEMS) return k.fail("item count");
  const u32 table = k.word(WD_ITEMS);
  if (!k.table(table, items, 4, "item table")) return false;
  const u64 surfaces = ImageCheck::count(k.word(WD_SURFACE_COUNT));
  const u64 passes = ImageCheck::count(k.word(WD_PASS_COUNT));
  // Pass keys are held to the pass count only when the image has a pass table; without one they
  // are not looked at.
  const bool has_passes = k.word(WD_PASS_TABLE) != 0;
  for (u64 i = 0; i < items; ++i) {
    const u32 item = k.word(table + 4 * u32(i));
    if (item == 0) return k.fail("item record");
    if (!k.inside(item, WI_BYTES, "item record")) return false;
    // Each record is relocated once: two entries may not name one record.
    for (u64 j = 0; j < i; ++j)
      if (k.word(table + 4 * u32(j)) == item) return k.fail("shared item record");
    const u32 at = item;
    const u64 refs = ImageCheck::count(k.word(at + WI_SURFACE_REF_COUNT));
    const u32 ref_table = k.word(at + WI_SURFACE_REFS);
    if (!k.table(ref_table, refs, 4, "surface references")) return false;
    // Indices compare unsigned, so 0xffffffff is out of range rather than negative, and with no
    // surfaces any reference fails.
    for (u64 r = 0; r < refs; ++r)
      if (u64(k.word(ref_table + 4 * u32(r))) >= surfaces) return k.fail("surface reference");
    if (!k.table(k.word(at + WI_REC96), ImageCheck::count(k.word(at + WI_REC96_COUNT)),
                 WREC96_BYTES, "item records") ||
        !k.optional(k.word(at + WI_PAIR), 8, "item pair") ||
        !k.optional(k.word(at + WI_ROOT), 4, "item node") ||
        !k.optional(k.word(at + WI_DRAW), 4, "item draw data"))
      return false;
    if (has_passes && u64(k.word(at + WI_PASS_KEY)) >= passes) return k.fail("pass key");
  }
  return true;
}

bool check_surfaces(ImageCheck& k) {
  const u64 surfaces = ImageCheck::count(k.word(WD_SURFACE_COUNT));
  const u32 array = k.word(WD_SURFACES);
  if (!k.table(array, surfaces, WSF_BYTES, "surface array")) return false;
  for (u64 s = 0; s < surfaces; ++s) {
    const u32 at = array + WSF_BYTES * u32(s);
    for (u32 side = 0; side < 2; ++side) {
      // Links are signed and a negative one skips the range test. With 3 surfaces, links 0 to 2
      // pass and 3 fails.
      const s32 link = s32(k.word(at + WSF_LINK + 4 * side));
      if (link >= 0 && u64(link) >= surfaces) return k.fail("linked surface");
      if (s32(k.word(at + WSF_LINK_SIDE + 4 * side)) > 1) return k.fail("linked surface side");
    }
  }
  return true;
}

// The 20- and 12-byte link records name records of the 160- and 24-byte tables.
bool check_links(ImageCheck& k, u32 table, u32 count, u32 bytes, u32 target_count,
                 const char* what) {
  // The table and count arguments are offsets of header words, not their values, hence the extra
  // word() to reach the records.
  const u64 n = ImageCheck::count(k.word(count));
  if (!k.table(k.word(table), n, bytes, what)) return false;
  const u64 targets = ImageCheck::count(k.word(target_count));
  // The first word of each link record is its target's index: with 5 targets, 0 to 4 pass and 5
  // fails.
  for (u64 i = 0; i < n; ++i)
    if (u64(k.word(k.word(table) + bytes * u32(i))) >= targets) return k.fail(what);
  return true;
}

// The 16-byte records carry three offsets of their own (0 = none).
bool check_rec16(ImageCheck& k) {
  const u64 n = ImageCheck::count(k.word(WD_REC16_COUNT));
  if (!k.table(k.word(WD_REC16), n, WREC16_BYTES, "16-byte records")) return false;
  // The offsets are the words at +4, +8 and +12; the word at +0 is not tested.
  for (u64 i = 0; i < n; ++i)
    for (u32 w = 4; w <= 12; w += 4)
      if (!k.optional(k.word(k.word(WD_REC16) + WREC16_BYTES * u32(i) + w), 4, "16-byte records"))
        return false;
  return true;
}

bool check_records(ImageCheck& k) {
  const u32 grid = k.word(WD_GRID);
  if (!k.optional(grid, WG_BYTES, "height grid")) return false;
  if (grid != 0) {
    const s32 columns = s32(k.word(grid + WG_COLUMNS)), rows = s32(k.word(grid + WG_ROWS));
    // Signs are tested before the widening below, which would turn -1 into a huge count. A grid
    // that is present therefore has at least one sample, and its sample table can't be absent.
    if (columns <= 0 || rows <= 0) return k.fail("height grid size");
    // Two bytes a sample: 100 columns by 50 rows need 10000 bytes. Two positive 32-bit sizes can't
    // overflow the 64-bit product, even doubled.
    if (!k.table(k.word(grid + WG_SAMPLES), u64(columns) * u64(rows), 2, "height samples"))
      return false;
  }
  // The list is a 16-byte head, with its count in the first word and the offset of its 4-byte
  // entries in the last, so the head is checked before either is read.
  const u32 list = k.word(WD_TABLE132);
  if (!k.optional(list, 16, "pointer list")) return false;
  if (list != 0 && !k.table(k.word(list + 12), ImageCheck::count(k.word(list)), 4, "pointer list"))
    return false;
  return k.table(k.word(WD_PASS_TABLE), ImageCheck::count(k.word(WD_PASS_COUNT)), 4,
                 "pass table") &&
         k.optional(k.word(WD_ENV), WE_BYTES, "environment record") && check_rec16(k) &&
         k.table(k.word(WD_REC160), ImageCheck::count(k.word(WD_REC160_COUNT)), WREC160_BYTES,
                 "160-byte records") &&
         k.table(k.word(WD_REC24), ImageCheck::count(k.word(WD_REC24_COUNT)), WREC24_BYTES,
                 "24-byte records") &&
         check_links(k, WD_LINK160, WD_LINK160_COUNT, WLINK160_BYTES, WD_REC160_COUNT,
                     "160-byte links") &&
         check_links(k, WD_LINK24, WD_LINK24_COUNT, WLINK24_BYTES, WD_REC24_COUNT,
                     "24-byte links") &&
         k.optional(k.word(WD_REC96), WREC96_BYTES, "96-byte records") &&
         k.optional(k.word(WD_PTR104), 4, "offset +104") &&
         k.optional(k.word(WD_PTR108), 4, "offset +108") &&
         k.optional(k.word(WD_LAYERS), 4, "layer data") &&
         k.optional(k.word(WD_PTR128), 4, "offset +128") &&
         k.optional(k.word(WD_PTR136), 4, "offset +136");
}

}  // namespace

bool world_image_ok(u32 data) {
  ImageCheck k{data, 0};
  // The header must fit in the memory region before the size word inside it can be read.
  bool ok = data != 0 && mem_region_left(data) >= WD_HEADER_BYTES;
  if (ok) {
    k.size = mem_load32(data + WD_SIZE);
    // From here on the image's own size is the limit for every offset, so it must cover the header
    // and fit in the region.
    ok = k.size >= WD_HEADER_BYTES && mem_region_left(data) >= k.size;
  }
  if (!ok) k.fault = "image size";
  // Short-circuits: a bad size keeps the checks from reading at all, and each check runs only if
  // the one before it passed.
  ok = ok && check_surfaces(k) && check_items(k) && check_records(k);
  if (!ok) {
    // Static, so the limit is shared by all calls and not renewed for each image.
    static host::DiagLimit limit(10);
    if (limit.take()) host::diag("[world] bad world image: %s\n", k.fault);
  }
  return ok;
}

}  // namespace guest
