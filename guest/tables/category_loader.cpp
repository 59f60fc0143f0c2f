// The loader steps that the category groups share, over the registry's entries by guest address.
#include "guest/tables/category_loader.h"

#include <limits>

#include "guest/math/math.h"
#include "guest/platform/libc.h"
#include "guest/script/script.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest::catload {
namespace loader_detail {

// More text and list columns than any category reads.
constexpr size_t MAX_OFFSET_COLUMNS = 32;

// Only the message is limited: after 50 of them, shared by all categories, callers still refuse
// but silently.
void refuse(u32 image, u32 category, const char* what, u64 value) {
  static host::DiagLimit limit(50);
  if (limit.take())
    host::diag("[tables] image 0x%08x of category %u refused: %s (%llu)\n", image, category, what,
               (unsigned long long)value);
}

}  // namespace loader_detail

// Returns 0 with the destination untouched when the cell reference is 0, so a default written
// earlier survives. Otherwise it returns 1, even if the text was cut short.
u32 cell_text(GuestContext& c, u32 column, u32 dst, u32 width, u32 cells, s32 count,
              u32 category) {
  const u32 src = cell_ref(c, column, cells, count, category);
  if (src == 0) return 0;
  // Without this exit, width - 1 would wrap to the largest u32 and remove the bound on the copy.
  if (width == 0) return 1;
  // The copy stops at the end of the source's memory region or one byte before the field's end. A
  // width of 8 takes at most 7 characters plus the terminator.
  const u32 room = mem_region_left(src);
  const u32 limit = room < width - 1 ? room : width - 1;
  u32 n = 0;
  for (; n < limit; ++n) {
    const u8 ch = mem_load8(src + n);
    if (ch == 0) break;
    mem_store8(dst + n, ch);
  }
  mem_store8(dst + n, 0);
  return 1;
}

u32 cell_bit_list(GuestContext& c, u32 column, u32 cells, s32 count, u32 category) {
  GuestFrame frame(c, BIT_LIST_TEXT_BYTES);
  const u32 buffer = frame.at(0);
  // Clearing first means that a missing cell gives the parser an empty string, not leftover stack
  // bytes; that is why the result of cell_text can be ignored.
  memset(c, buffer, 0, BIT_LIST_TEXT_BYTES);
  cell_text(c, column, buffer, BIT_LIST_TEXT_BYTES, cells, count, category);
  return ps2_invoke<u32>(c, PARSE_BIT_LIST, buffer);
}

// Saturates, because casting an out-of-range float is undefined in C++. The bounds are exact
// powers of two as floats. NaN fails both comparisons and is caught by the third test, which gives
// the maximum.
s32 float_to_s32(f32 x) {
  if (x >= 2147483648.0f) return std::numeric_limits<s32>::max();
  if (x <= -2147483648.0f) return std::numeric_limits<s32>::min();
  if (x != x) return std::numeric_limits<s32>::max();
  return s32(x);
}

void write_defaults(std::span<const Field> fields, u32 record) {
  for (const Field& f : fields) {
    if (!f.has_default) continue;
    // A Bool occupies one byte; a word store would overwrite the three bytes after it.
    if (f.kind == Kind::Bool)
      mem_store8(record + f.offset, u8(f.init));
    else
      mem_store32(record + f.offset, f.init);
  }
}

void read_fields(GuestContext& c, std::span<const Field> fields, u32 record, u32 cells,
                 s32 count, u32 category) {
  for (const Field& f : fields) {
    const u32 dst = record + f.offset;
    switch (f.kind) {
      case Kind::Int:
        cell_int(c, f.column, dst, cells, count);
        break;
      case Kind::Float:
        cell_float(c, f.column, dst, cells, count);
        break;
      case Kind::Bool:
        cell_bool(c, f.column, dst, cells, count);
        break;
      case Kind::Text:
        // For text fields, init is the size of the destination in bytes, not a default value.
        cell_text(c, f.column, dst, f.init, cells, count, category);
        break;
      case Kind::Bits:
        // This store is unconditional: without a cell, the field gets the parser's result for an
        // empty string instead of keeping its default.
        mem_store32(dst, cell_bit_list(c, f.column, cells, count, category));
        break;
      case Kind::Fixed:
        break;
    }
  }
}

// Walks every row before anything is allocated. Text and bit-list cells hold offsets from the
// image's start, so their columns are gathered by hash and each value is checked against the
// memory available.
bool layout_ok(u32 image, u32 category, std::span<const Field> fields,
               std::span<const u32> offset_columns, u32& end) {
  u32 hashes[loader_detail::MAX_OFFSET_COLUMNS];
  size_t columns = 0;
  for (const Field& f : fields) {
    const bool offset = f.kind == Kind::Text || f.kind == Kind::Bits;
    if (offset && columns < loader_detail::MAX_OFFSET_COLUMNS)
      hashes[columns++] = name_hash_text(f.column);
  }
  for (u32 column : offset_columns)
    if (columns < loader_detail::MAX_OFFSET_COLUMNS) hashes[columns++] = name_hash_text(column);

  // This is the memory left in the region from the image onwards, not a size that the image states
  // about itself.
  const u64 extent = mem_region_left(image);
  if (extent < IMG_HEADER_BYTES) {
    loader_detail::refuse(image, category, "header beyond memory, bytes", extent);
    return false;
  }
  const s32 rows = image_rows(image);
  // Kept in 64 bits so that adding large counts cannot wrap round and slip past the comparisons
  // with extent.
  u64 row = mem_load32(image + IMG_FIRST_ROW);
  // Every row takes at least its cell count word.
  if (rows > 0 && row + u64(ROW_CELLS) * u32(rows) > extent) {
    loader_detail::refuse(image, category, "rows beyond the image, rows", u64(rows));
    return false;
  }
  for (s32 i = 0; i < rows; ++i) {
    // The count word must lie within bounds before it is read, and the cells that it announces
    // before they are walked.
    if (row + ROW_CELLS > extent) {
      loader_detail::refuse(image, category, "row beyond the image", u64(i));
      return false;
    }
    const u32 count = mem_load32(image + u32(row) + ROW_CELL_COUNT);
    if (s32(count) < 0) {
      loader_detail::refuse(image, category, "negative cell count in row", u64(i));
      return false;
    }
    const u64 row_end = row + ROW_CELLS + u64(CELL_BYTES) * count;
    if (row_end > extent) {
      loader_detail::refuse(image, category, "cells beyond the image in row", u64(i));
      return false;
    }
    const u32 cells = image + u32(row) + ROW_CELLS;
    for (size_t k = 0; k < columns; ++k) {
      for (u32 j = 0; j < count; ++j) {
        const u32 cell = cells + CELL_BYTES * j;
        if (mem_load32(cell + CELL_HASH) != hashes[k]) continue;
        if (mem_load32(cell + CELL_VALUE) >= extent) {
          loader_detail::refuse(image, category, "offset outside the image in row", u64(i));
          return false;
        }
        break;  // the readers see the first cell of a column only
      }
    }
    row = row_end;
  }
  // Rows vary in length, so only the walk can find their end. With no rows, the end is that of the
  // header.
  end = u32(rows > 0 ? row : IMG_HEADER_BYTES);
  return true;
}

// Both ranges are half-open, so touching is allowed: with the image at 0x1000 and end 0x200, a
// block may finish at 0x1000 or start at 0x1200.
bool apart_from_rows(u32 image, u32 end, u32 category, u32 block, u64 bytes) {
  if (bytes == 0 || u64(block) + bytes <= image || block >= u64(image) + end) return true;
  loader_detail::refuse(image, category, "records overlap the rows, at", block);
  return false;
}

// Tests a row again against the end found by layout_ok, since writes made during a load could have
// altered its count.
bool row_intact(const Loaded& load, u32 category, u32 row) {
  const u64 limit = u64(load.image) + load.end;
  const u32 count = mem_load32(row + ROW_CELL_COUNT);
  if (u64(row) + ROW_CELLS <= limit && s32(count) >= 0 &&
      u64(row) + ROW_CELLS + u64(CELL_BYTES) * count <= limit)
    return true;
  loader_detail::refuse(load.image, category, "a row changed during the load, at", row);
  return false;
}

bool load_begin(GuestContext& c, const Spec& spec, u32 image, Loaded& load) {
  // A failed load gives the category back its previous image, which still matches its records.
  const u32 previous = mem_load32(spec.image_global);
  auto fail = [&]() {
    mem_store32(spec.image_global, previous);
    return false;
  };
  // The global changes before the checks run, so each failure from here on has to leave through
  // fail to restore it.
  mem_store32(spec.image_global, image);
  log_printf(c, spec.log_before);
  if (ps2_invoke<u32>(c, TABLE_IMAGE_CHECK, image) == 0) return fail();
  u32 end = 0;
  if (!layout_ok(image, spec.category, spec.fields, spec.offset_columns, end)) return fail();
  const s32 rows = image_rows(image);
  // A max_rows of zero or less means no limit.
  if (spec.max_rows > 0 && rows > spec.max_rows) {
    loader_detail::refuse(image, spec.category, "more rows than the category holds, rows",
                          u64(rows));
    return fail();
  }
  log_printf(c, spec.log_rows, u32(rows));
  const u64 bytes = rows > 0 ? u64(rows) * spec.record_size : 0;
  // The allocator takes a 32-bit size: 65536 rows of 65536 bytes would be cut to 0 and yield a
  // block far too small.
  if (bytes > std::numeric_limits<u32>::max()) {
    loader_detail::refuse(image, spec.category, "records beyond memory, rows", u64(rows));
    return fail();
  }
  const u32 records = heap_alloc(c, u32(bytes));
  // A null block counts as failure only if bytes were requested; an empty table may have none.
  if (records == 0 && bytes != 0) {
    loader_detail::refuse(image, spec.category, "no heap for the records, bytes", bytes);
    return fail();
  }
  if (!apart_from_rows(image, end, spec.category, records, bytes)) return fail();
  // Set only after the last check, so a refused load leaves the old records in place beside the
  // restored image.
  mem_store32(spec.records_global, records);
  ps2_invoke<u32>(c, TABLE_REGISTER, s32(spec.category), spec.record_size, image, records);
  load.image = image;
  load.records = records;
  load.rows = rows;
  load.end = end;
  return true;
}

u32 load_plain(GuestContext& c, const Spec& spec, u32 image, void (*defaults)(GuestContext&, u32),
               u32 loop_head) {
  Loaded load;
  if (!load_begin(c, spec, image, load)) return 0;
  return for_each_row(c, spec, load, loop_head, [&](u32 record, u32 cells, s32 count) {
    // Defaults go first because absent cells can leave their fields unwritten; the reverse order
    // would wipe out values just read.
    defaults(c, record);
    read_fields(c, spec.fields, record, cells, count, spec.category);
    return true;
  });
}

u32 find_by_name(GuestContext& c, u32 image_global, u32 records_global, u32 record_size,
                 u32 name, u32 loop_head) {
  const u32 image = mem_load32(image_global);
  // An image of 0 means that nothing is loaded, so the records global is not consulted.
  if (image == 0) return 0;
  const s32 rows = image_rows(image);
  const u32 records = mem_load32(records_global);
  for (s32 i = 0; i < rows; ++i) {
    const u32 record = records + u32(i) * record_size;
    // The name sits 4 bytes into the record, after the id word. Case is ignored, and of several
    // equal names the lowest row wins.
    if (strcasecmp(c, record + 4, name) == 0) return record;
    guest_back_edge(c, loop_head);
  }
  return 0;
}

u32 find_by_id(GuestContext& c, u32 image_global, u32 records_global, u32 record_size, s32 id,
               u32 loop_head) {
  const u32 image = mem_load32(image_global);
  if (image == 0) return 0;
  const s32 rows = image_rows(image);
  const u32 records = mem_load32(records_global);
  for (s32 i = 0; i < rows; ++i) {
    // Record i belongs to row i: with records of 0x40 bytes, row 3 is at records + 0xc0. A
    // negative row count skips the loop, and the result is 0 as for an unknown id.
    const u32 record = records + u32(i) * record_size;
    if (s32(mem_load32(record)) == id) return record;
    guest_back_edge(c, loop_head);
  }
  return 0;
}

}  // namespace guest::catload
