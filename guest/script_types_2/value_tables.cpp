// The value tables: per kind-0 record of keyed table slot 3, up to four lookup tables built from
// its grid sub-tables 400..403 when the spawn table starts. Lists 0-2 hold byte grids indexed by
// the names of the record's item sub-lists, list 3 a float grid indexed by category-0 record
// names. Each list is a chain of nodes, newest first, found again by the record id.
//
// The records are game data: a grid whose cells do not lie in guest memory, whose row or column
// count is negative, or whose rows below the header have no name column builds nothing (one
// "[valtab]" line); an item list longer than the memory that holds it is cut there; a header
// cell naming a negative column is not stored (it would land before the table's own bytes); an
// allocation the heap cannot give ends that table. The walks over rows and items pass the loop
// budget.
#include "guest/platform/libc.h"
#include "guest/script/script.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/tables/tables.h"
#include "runtime/host/diag.h"

namespace guest {

namespace {

// The list build's loops (the walks over grid rows and list items).
constexpr u32 BUILD_LOOP = 0x169330;

struct Grid {
  u32 cells;
  s32 rows, columns;
};

// Whether a pointer of the record's data names `bytes` of guest RAM: nothing at 0, anywhere in
// the page at address 0, or where the bytes would run past the end of RAM (and wrap).
inline bool names_data(u32 address, u64 bytes = 1) {
  return address >= NULL_PAGE_END && address < RAM_SIZE && bytes <= RAM_SIZE - address;
}

u32 cell(const Grid& g, s32 r, s32 j) {
  return g.cells + VTG_CELL_BYTES * (u32(r) * u32(g.columns) + u32(j));
}
s32 cell_value(const Grid& g, s32 r, s32 j) { return s32(mem_load32(cell(g, r, j) + VTG_CELL_VALUE)); }

// The grid's shape, or false when its cells are not all in guest memory. A table, header or
// cells pointer of 0 (or one into the page at address 0, where no data lies) names nothing: the
// grid has no shape, or no cells.
bool grid_of(u32 table, Grid* g) {
  const bool has_table = names_data(table, VTG_CELLS + 4);
  const u32 header = has_table ? mem_load32(table + VTG_HEADER) : 0;
  const bool has_header = names_data(header, VTG_COLUMNS + 4);
  g->cells = has_table ? mem_load32(table + VTG_CELLS) : 0;
  g->rows = has_header ? s32(mem_load32(header + VTG_ROWS)) : 0;
  g->columns = has_header ? s32(mem_load32(header + VTG_COLUMNS)) : 0;
  const u64 bytes = u64(u32(g->rows)) * u64(u32(g->columns)) * VTG_CELL_BYTES;
  // Rows below the header are named by their column-0 cell, which must be there.
  const bool named = g->rows == 1 || g->columns >= 1;
  const bool cells = bytes == 0 || names_data(g->cells, bytes);
  if (g->rows >= 1 && g->columns >= 0 && named && cells) return true;
  static host::DiagLimit limit(8);
  if (limit.take())
    host::diag("[valtab] grid at 0x%08x refused: %d x %d cells at 0x%08x\n", table,
               g->rows, g->columns, g->cells);
  return false;
}

// Number of built columns: one past the largest header index.
s32 column_count(GuestContext& c, const Grid& g) {
  s32 n = 0;
  for (s32 j = 1; j < g.columns; ++j, guest_back_edge(c, BUILD_LOOP)) {
    const s32 v = cell_value(g, 0, j);
    if (v + 1 > n) n = v + 1;
  }
  return n;
}

// An item list's count, cut to the pointers that lie in memory.
s32 list_count(u32 list) {
  const s32 n = s32(mem_load32(list + VTL_COUNT));
  const u32 items = mem_load32(list + VTL_ITEMS);
  const u32 room = names_data(items, 4) ? mem_region_left(items) / 4 : 0;
  return n < 0 ? 0 : u32(n) > room ? s32(room) : n;
}
u32 list_item(u32 list, s32 i) { return mem_load32(mem_load32(list + VTL_ITEMS) + 4 * u32(i)); }
// A word of an item; 0 for an item pointer that names none.
u32 item_word(u32 item, u32 field) {
  return names_data(item, field + 4) ? mem_load32(item + field) : 0;
}

// The record's entry of id `id`: an object the directory made of the class that id selects (a
// grid's cell table, an item list's keyed data entry), whose words the builds read; none (0) for
// no entry and for any other object (one line).
u32 held_entry(GuestContext& c, u32 record, u32 id) {
  const u32 value = table16_find(c, record, s32(id));
  return keyed_holder_is(value, res_type_class(id), "valtab", "table entry") ? value : 0;
}

// A zero-filled heap block of count x size bytes; 0 when the heap cannot give it.
u32 zeroed(GuestContext& c, u64 count, u32 size) {
  const u64 bytes = count * size;
  if (bytes > 0x2000000) return 0;
  const u32 block = heap_alloc(c, u32(bytes));
  if (block != 0) memset(c, block, 0, u32(bytes));
  return block;
}

void build_float_grid(GuestContext& c, u32 node, const Grid& g) {
  const u32 f = heap_alloc(c, FGRID_BYTES);
  mem_store32(node + VTN_DATA, f);
  if (f == 0) return;
  const s32 cols = column_count(c, g);
  const s32 rows = g.rows - 1;
  mem_store32(f + FGRID_ROWS, u32(rows));
  mem_store32(f + FGRID_COLUMNS, u32(cols));
  const u32 ids = zeroed(c, u64(rows), 4);
  const u32 values = zeroed(c, u64(rows) * u64(cols), 4);
  mem_store32(f + FGRID_IDS, ids);
  mem_store32(f + FGRID_VALUES, values);
  if ((rows > 0 && ids == 0) || (rows > 0 && cols > 0 && values == 0)) return;
  for (s32 i = 0; i < rows; ++i, guest_back_edge(c, BUILD_LOOP)) {
    const u32 rec = table_find_0_by_name(c, u32(cell_value(g, i + 1, 0)));
    if (rec == 0) continue;
    mem_store32(ids + 4 * u32(i), mem_load32(rec));
    for (s32 j = 1; j < g.columns; ++j, guest_back_edge(c, BUILD_LOOP)) {
      const u32 x = cell(g, i + 1, j);
      const s32 col = cell_value(g, 0, j);
      if (col < 0) continue;
      const u32 at = values + 4 * (u32(i) * u32(cols) + u32(col));
      const s32 type = s32(mem_load32(x + VTG_CELL_TYPE));
      if (type == VTG_TYPE_INT)
        mem_storef(at, fpu_cvt_s(s32(mem_load32(x + VTG_CELL_VALUE))));
      else if (type == VTG_TYPE_FLOAT)
        mem_store32(at, mem_load32(x + VTG_CELL_VALUE));
    }
  }
}

// The first item of the sub-list whose name equals the text, or -1. An item without a name, or
// a row without its name text, matches nothing.
s32 item_named(GuestContext& c, u32 sub, s32 m, u32 text) {
  if (!names_data(text)) return -1;
  for (s32 t = 0; t < m; ++t, guest_back_edge(c, BUILD_LOOP)) {
    const u32 name = item_word(list_item(sub, t), VTI_NAME);
    if (names_data(name) && strcmp(c, name, text) == 0) return t;
  }
  return -1;
}

void build_byte_grids(GuestContext& c, u32 record, u32 node, const Grid& g) {
  const u32 items = held_entry(c, record, VALTAB_ITEMS_KEY);
  if (!names_data(items, VTL_ITEMS + 4)) return;
  const s32 n = list_count(items);
  const u32 p = heap_alloc(c, 4 * u32(n));
  mem_store32(node + VTN_DATA, p);
  if (p == 0) return;
  for (s32 i = 0; i < n; ++i, guest_back_edge(c, BUILD_LOOP)) {
    mem_store32(p + 4 * u32(i), 0);
    const s32 s = s32(item_word(list_item(items, i), VTI_SUBLIST));
    if (s == 0) continue;
    const u32 sub = held_entry(c, record, VALTAB_ITEMS_KEY + u32(s));
    if (!names_data(sub, VTL_ITEMS + 4)) continue;
    const s32 m = list_count(sub);
    bool present = false;
    for (s32 r = 1; r < g.rows && !present; ++r, guest_back_edge(c, BUILD_LOOP))
      present = item_named(c, sub, m, u32(cell_value(g, r, 0))) >= 0;
    if (!present) continue;
    const u32 q = heap_alloc(c, BGRID_BYTES);
    if (q == 0) return;
    mem_store32(p + 4 * u32(i), q);
    const s32 cols = column_count(c, g);
    mem_store32(q + BGRID_COUNT, u32(m));
    mem_store32(q + BGRID_COLUMNS, u32(cols));
    const u32 bytes = zeroed(c, u64(m) * u64(cols), 1);
    mem_store32(q + BGRID_BYTES_PTR, bytes);
    if (bytes == 0 && cols > 0) continue;
    for (s32 r = 1; r < g.rows; ++r, guest_back_edge(c, BUILD_LOOP)) {
      const s32 t = item_named(c, sub, m, u32(cell_value(g, r, 0)));
      if (t < 0) continue;
      for (s32 j = 1; j < g.columns; ++j, guest_back_edge(c, BUILD_LOOP)) {
        const s32 col = cell_value(g, 0, j);
        if (col < 0) continue;
        mem_store8(bytes + u32(t) * u32(cols) + u32(col), u8(cell_value(g, r, j)));
      }
    }
  }
}

}  // namespace

u32 valtab_build_entry(GuestContext& c, u32 record) {
  for (u32 k = 0; k < VALTAB_LISTS; ++k)
    if (valtab_build_list(c, record, k) == 0) return 0;
  return 1;
}
GUEST_FUNCTION(valtab_build_entry, 0x1692d0)

u32 valtab_build_list(GuestContext& c, u32 record, u32 k) {
  if (k >= VALTAB_LISTS) return 1;
  const u32 table = held_entry(c, record, VALTAB_GRID_KEY + k);
  if (table == 0) return 1;
  Grid g;
  if (!grid_of(table, &g)) return 1;
  const u32 node = heap_alloc(c, VTN_BYTES);
  if (node == 0) return 1;
  const u32 head = VALTAB_HEADS + 4 * k;
  mem_store32(node + VTN_DATA, 0);
  mem_store32(node + VTN_ID, mem_load32(record + VALTAB_RECORD_ID));
  mem_store32(node + VTN_NEXT, mem_load32(head));
  mem_store32(head, node);
  if (k == VALTAB_FLOAT_LIST)
    build_float_grid(c, node, g);
  else
    build_byte_grids(c, record, node, g);
  return 1;
}
GUEST_FUNCTION(valtab_build_list, 0x169330)

u32 valtab_find(GuestContext& c, u32 object, u32 k) {
  if (k >= VALTAB_LISTS) return 0;
  const u32 id = mem_load32(mem_load32(object + VALTAB_OBJECT_RECORD) + VALTAB_RECORD_ID);
  for (u32 node = mem_load32(VALTAB_HEADS + 4 * k); node != 0; node = mem_load32(node + VTN_NEXT)) {
    if (mem_load32(node + VTN_ID) == id) return node;
    guest_back_edge(c, 0x169920);
  }
  return 0;
}
GUEST_FUNCTION(valtab_find, 0x169920)

}  // namespace guest
