// The loader steps that every data-table category shares, over the registry's entries.
#include "guest/tables/table_loader.h"

#include <limits>

#include "guest/math/math.h"
#include "guest/platform/libc.h"
#include "guest/state_handlers/state_handlers.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace table_loader_detail {

// Turns a table image in guest memory into an array of fixed-size records, and searches such
// arrays by name or id. table_load_begin checks the image, allocates the array and registers both;
// table_load_rows then walks the rows, running the defaults function on a record before
// table_read_fields overwrites what the row supplies. The order matters: text and list columns are
// resolved through the registry slot, so rows must be read after registration, and cells after
// table_layout_ok has bounded them. Loading and lookups meet in the image and records globals,
// which the lookups read afresh on each call.
bool is_offset_column(const TableField& f) {
  return f.kind == TableFieldKind::Text || f.kind == TableFieldKind::Bits;
}

// The first cell of `column` in the row holds an offset inside the image's memory (or the row
// lacks the column): the readers see the first cell of a column only.
bool offset_inside(u32 cells, u32 count, u32 column, u64 extent) {
  const u32 hash = table_column_hash(column);
  for (u32 j = 0; j < count; ++j) {
    const u32 cell = cells + TCELL_BYTES * j;
    if (mem_load32(cell + TCELL_HASH) == hash) return mem_load32(cell + TCELL_VALUE) < extent;
  }
  // An absent column passes because the cell readers then return 0 without following any offset.
  return true;
}

}  // namespace table_loader_detail

// The static limit is one budget shared by all categories and callers. Only the line is limited:
// callers fail the load themselves, whether or not it was printed.
void table_refuse(u32 image, u32 category, const char* what, u64 value) {
  static host::DiagLimit limit(50);
  if (limit.take())
    host::diag("[tables] image 0x%08x of category %u refused: %s (%llu)\n", image, category, what,
               (unsigned long long)value);
}

u32 table_cell_text_field(GuestContext& c, u32 column, u32 dst, u32 width, u32 cells, s32 count,
                          u32 category) {
  // The address is the image in the category's registry slot plus the cell's value, so the slot
  // must already name the image being read.
  const u32 src = table_cell_ref(c, column, cells, count, category);
  if (src == 0) return 0;
  // With no room even for the terminator nothing is written; width - 1 below would wrap to
  // 0xffffffff.
  if (width == 0) return 1;
  const u32 room = res_bytes_left(src);
  // Width 16 with 100 bytes left gives 15 characters; with 5 bytes left it gives 5, so a text
  // without a NUL cannot be read past the image's end.
  const u32 limit = room < width - 1 ? room : width - 1;
  u32 n = 0;
  for (; n < limit; ++n) {
    const u8 ch = mem_load8(src + n);
    if (ch == 0) break;
    mem_store8(dst + n, ch);
  }
  // n is at most width - 1 here, so the terminator stays inside the field.
  mem_store8(dst + n, 0);
  return 1;
}

u32 table_cell_bit_list(GuestContext& c, u32 column, u32 cells, s32 count, u32 category) {
  GuestFrame frame(c, TABLE_BIT_LIST_BYTES);
  const u32 buffer = frame.at(0);
  // Clearing comes first because an absent column leaves the buffer untouched, and the parser
  // would otherwise read stale stack bytes.
  memset(c, buffer, 0, TABLE_BIT_LIST_BYTES);
  table_cell_text_field(c, column, buffer, TABLE_BIT_LIST_BYTES, cells, count, category);
  return parse_bit_list(c, buffer);
}

void table_write_defaults(std::span<const TableField> fields, u32 record) {
  for (const TableField& f : fields) {
    if (!f.has_default) continue;
    switch (f.kind) {
      case TableFieldKind::Bool:
        // A truth value is one byte; a word store would also overwrite the three bytes after it.
        mem_store8(record + f.offset, u8(f.default_bits));
        break;
      case TableFieldKind::Text:
        mem_store8(record + f.offset, 0);
        break;
      // Int, Float, Bits and None fields all take a whole word. A float default is already stored
      // as its bits, so 1.0f arrives as 0x3f800000.
      default:
        mem_store32(record + f.offset, f.default_bits);
        break;
    }
  }
}

// Reader results are ignored on purpose: an absent column leaves its default standing. Bits fields
// differ, since their word is stored either way, from an empty text when the column is missing.
void table_read_fields(GuestContext& c, std::span<const TableField> fields, u32 record, u32 cells,
                       s32 count, u32 category) {
  for (const TableField& f : fields) {
    const u32 dst = record + f.offset;
    switch (f.kind) {
      case TableFieldKind::Int:
        // The cell holds a float even for an integer column; the reader truncates it towards zero,
        // so 2.9 becomes 2.
        table_cell_int(c, f.column, dst, cells, count);
        break;
      case TableFieldKind::Float:
        table_cell_float(c, f.column, dst, cells, count);
        break;
      case TableFieldKind::Bool:
        table_cell_bool(c, f.column, dst, cells, count);
        break;
      case TableFieldKind::Text:
        table_cell_text_field(c, f.column, dst, f.width, cells, count, category);
        break;
      case TableFieldKind::Bits:
        mem_store32(dst, table_cell_bit_list(c, f.column, cells, count, category));
        break;
      case TableFieldKind::None:
        break;
    }
  }
}

bool table_layout_ok(u32 image, u32 category, std::span<const TableField> fields,
                     std::span<const u32> offset_columns, u32& end) {
  using namespace table_loader_detail;
  // Kept in 64 bits, like the row offsets below, so that sums with large counts from the image
  // cannot wrap and pass a comparison.
  const u64 extent = res_bytes_left(image);
  // This must precede the reads of the row count and first-row offset, which are in the header.
  if (extent < TIMAGE_HEADER_BYTES) {
    table_refuse(image, category, "header beyond the image, bytes", extent);
    return false;
  }
  const s32 rows = table_image_rows(image);
  u64 row = mem_load32(image + TIMAGE_FIRST_ROW);
  // Every row takes at least its cell count word.
  if (rows > 0 && row + u64(TROW_CELLS) * u32(rows) > extent) {
    table_refuse(image, category, "rows beyond the image, rows", u64(rows));
    return false;
  }
  // Rows are packed back to back, so each position is known only once the previous row's cell
  // count has been accepted.
  for (s32 i = 0; i < rows; ++i) {
    const u32 count = mem_load32(image + u32(row) + TROW_CELL_COUNT);
    if (s32(count) < 0) {
      table_refuse(image, category, "negative cell count in row", u64(i));
      return false;
    }
    const u64 row_end = row + TROW_CELLS + u64(TCELL_BYTES) * count;
    if (row_end > extent) {
      table_refuse(image, category, "cells beyond the image in row", u64(i));
      return false;
    }
    const u32 cells = image + u32(row) + TROW_CELLS;
    bool inside = true;
    // The cells may be scanned only now that row_end is known to lie inside the image.
    for (const TableField& f : fields)
      if (inside && is_offset_column(f)) inside = offset_inside(cells, count, f.column, extent);
    for (u32 column : offset_columns)
      if (inside) inside = offset_inside(cells, count, column, extent);
    if (!inside) {
      table_refuse(image, category, "offset outside the image in row", u64(i));
      return false;
    }
    row = row_end;
    // The next row's count word must lie inside too (the rows check above bounds only the
    // total of the count words).
    if (i + 1 < rows && row + TROW_CELLS > extent) {
      table_refuse(image, category, "row beyond the image", u64(i + 1));
      return false;
    }
  }
  // A row count of zero or less is accepted and ends at the header. Later checks use this end as
  // their limit, not the image's full extent.
  end = u32(rows > 0 ? row : TIMAGE_HEADER_BYTES);
  return true;
}

// Compares half-open ranges. With the image at 0x1000 and end 0x200, a block at 0x1200 passes, as
// does one of 0x100 bytes at 0xf00; 4 bytes at 0x11fe are refused.
bool table_apart_from_rows(u32 image, u32 end, u32 category, u32 block, u64 bytes) {
  if (bytes == 0 || u64(block) + bytes <= image || block >= u64(image) + end) return true;
  table_refuse(image, category, "records overlap the rows, at", block);
  return false;
}

bool table_row_intact(const TableLoad& load, u32 category, u32 row) {
  const u64 limit = u64(load.image) + load.end;
  const u32 count = mem_load32(row + TROW_CELL_COUNT);
  if (u64(row) + TROW_CELLS <= limit && s32(count) >= 0 &&
      u64(row) + TROW_CELLS + u64(TCELL_BYTES) * count <= limit)
    return true;
  table_refuse(load.image, category, "a row changed during the load, at", row);
  return false;
}

bool table_load_begin(GuestContext& c, const TableLoaderDesc& loader, u32 image, TableLoad& load) {
  // The image global takes the new image before anything else, whether the image is accepted
  // or not; the records global and the registry slot change only once it is.
  mem_store32(loader.image_global, image);
  log_printf(c, loader.log_before);
  if (table_image_check(c, image) == 0) return false;
  u32 end = 0;
  if (!table_layout_ok(image, loader.category, loader.fields, loader.offset_columns, end))
    return false;
  const s32 rows = table_image_rows(image);
  if (loader.max_rows > 0 && rows > loader.max_rows) {
    table_refuse(image, loader.category, "more rows than the category holds, rows", u64(rows));
    return false;
  }
  log_printf(c, loader.log_rows, u32(rows));
  // The product is formed in 64 bits: 50,000,000 rows of 100 bytes need 5,000,000,000, which is
  // refused below instead of being cut to a smaller allocation.
  const u64 bytes = rows > 0 ? u64(rows) * loader.record_size : 0;
  if (bytes > std::numeric_limits<u32>::max()) {
    table_refuse(image, loader.category, "records beyond memory, rows", u64(rows));
    return false;
  }
  const u32 records = heap_alloc(c, u32(bytes));
  // A null block is a failure only if bytes were asked for; a table without rows may keep records
  // at 0.
  if (records == 0 && bytes != 0) {
    table_refuse(image, loader.category, "no heap for the records, bytes", bytes);
    return false;
  }
  if (!table_apart_from_rows(image, end, loader.category, records, bytes)) return false;
  mem_store32(loader.records_global, records);
  // Must happen before any row is read, because table_cell_ref finds the image through this slot.
  table_register(c, s32(loader.category), loader.record_size, image, records);
  load.image = image;
  load.records = records;
  load.rows = rows;
  load.end = end;
  return true;
}

// A result of 0 can also come from a row that fails its check midway; the globals and registration
// are already set by then.
u32 table_load_rows(GuestContext& c, const TableLoaderDesc& loader, u32 image,
                    void (*defaults)(GuestContext&, u32), u32 loop_head) {
  TableLoad load;
  if (!table_load_begin(c, loader, image, load)) return 0;
  return table_for_each_row(c, loader, load, loop_head, [&](u32 record, u32 cells, s32 count) {
    defaults(c, record);
    table_read_fields(c, loader.fields, record, cells, count, loader.category);
    return true;
  });
}

bool table_block_list(const TableLoad& load, u32 category, u32 list, u32& count) {
  // A list address below the image wraps to a huge offset: image 0x1000 and list 0xff0 give
  // 0xfffffff0, which the bounds check then compares in 64 bits.
  const u64 offset = u32(list - load.image);
  if (!table_inside(load.image, offset, TBLOCK_ENTRIES)) {
    table_refuse(load.image, category, "block list beyond the image, at", offset);
    return false;
  }
  count = mem_load32(list + TBLOCK_COUNT);
  if (count != 0 && (s32(count) < 0 || !table_inside(load.image, offset + TBLOCK_ENTRIES,
                                                     u64(TBLOCK_ENTRY_BYTES) * count))) {
    table_refuse(load.image, category, "block entries beyond the image, count", count);
    return false;
  }
  return true;
}

s32 table_lookup_rows(u32 image, u32 records, u32 record_size) {
  // No array (before any accepted load, or after the category was forgotten) has no rows.
  if (records == 0) return 0;
  const s32 rows = table_image_rows(image);
  if (rows <= 0 || records == 0) return 0;
  // Whole records only: 1000 bytes left and records of 96 bytes give 10, so an image claiming 40
  // rows is walked for 10. The record size must not be 0.
  const u32 room = mem_region_left(records) / record_size;
  return u32(rows) > room ? s32(room) : rows;
}

u32 table_find_by_name(GuestContext& c, u32 image_global, u32 records_global, u32 record_size,
                       u32 name, u32 loop_head) {
  const u32 image = mem_load32(image_global);
  // A name in the page at address 0 (a text word of 0 plus an offset), through any view of RAM,
  // names no record.
  if (image == 0 || mem_null_page(name)) return 0;
  const u32 records = mem_load32(records_global);
  const s32 rows = table_lookup_rows(image, records, record_size);
  for (s32 i = 0; i < rows; ++i) {
    const u32 record = records + u32(i) * record_size;
    // The name is stored inline in the record, right after the id word, so its address is passed
    // without a load.
    if (strcasecmp(c, record + 4, name) == 0) return record;
    guest_back_edge(c, loop_head);
  }
  return 0;
}

// Unlike table_find, this goes through the category's own globals instead of the registry slot,
// and does not treat -1 as "no record".
u32 table_find_by_id(GuestContext& c, u32 image_global, u32 records_global, u32 record_size,
                     s32 id, u32 loop_head) {
  const u32 image = mem_load32(image_global);
  if (image == 0) return 0;
  const u32 records = mem_load32(records_global);
  const s32 rows = table_lookup_rows(image, records, record_size);
  for (s32 i = 0; i < rows; ++i) {
    const u32 record = records + u32(i) * record_size;
    if (s32(mem_load32(record)) == id) return record;
    guest_back_edge(c, loop_head);
  }
  return 0;
}

}  // namespace guest
