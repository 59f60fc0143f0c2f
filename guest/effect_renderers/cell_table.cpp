// The cell table resource: a loaded block of rows x columns 8-byte cells, whose kind-0 cells hold
// block-relative offsets that the load turns into addresses once the block's header is accepted.
// The block is game data and untrusted: its header and its table must lie in the bytes it came
// with (res_bytes_left), or it is left out before anything of it is read past them or written.
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/platform/libc.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace cell_table_detail {

// The cells the block declares, or -1 when its header or its table does not fit its bytes.
s64 cell_count(u32 block) {
  const u64 room = block != 0 ? res_bytes_left(block) : 0;
  if (room < CTB_CELLS) return -1;
  const s64 rows = s32(mem_load32(block + CTB_ROWS)), columns = s32(mem_load32(block + CTB_COLUMNS));
  if (rows <= 0 || columns <= 0) return 0;
  if (u64(rows) * u64(columns) > (room - CTB_CELLS) / CELL_BYTES) return -1;
  return rows * columns;
}

void refuse(u32 block, const char* why) {
  static host::DiagLimit limit(50);
  if (limit.take())
    host::diag("[celltab] block 0x%08x of %u bytes refused: %s\n", block,
               block != 0 ? res_bytes_left(block) : 0, why);
}

}  // namespace cell_table_detail

void table_res_refused(u32 object) {
  if (const u32 cls = res_object_class(object); cls != 0) res_object_note(object, cls, true);
}

u32 celltab_res_init(GuestContext&, u32 object, u32 block) {
  mem_store32(object + CTR_OPS, CELLTAB_BASE_OPS);
  for (u32 w : {4u, 8u, 12u}) mem_store32(object + w, 0);
  mem_store32(object + CTR_OPS, CELLTAB_OPS);
  mem_store32(object + CTR_BLOCK, block);
  mem_store32(object + CTR_CELLS, 0);
  return object;
}
GUEST_FUNCTION(celltab_res_init, 0x272d80)

u32 celltab_check_header(GuestContext& c, u32 block) {
  if (strncmp(c, CELLTAB_TAG, block, strlen(c, CELLTAB_TAG)) != 0) {
    log_printf(c, CELLTAB_BAD_TAG_FORMAT);
    return 0;
  }
  const s32 version = s32(mem_load32(block + CTB_VERSION));
  if (version != CELLTAB_VERSION) {
    log_printf(c, CELLTAB_BAD_VERSION_FORMAT, u64(s64(CELLTAB_VERSION)), u64(s64(version)));
    return 0;
  }
  return 1;
}
GUEST_FUNCTION(celltab_check_header, 0x272e10)

void celltab_relocate(GuestContext& c, u32 object) {
  const u32 block = mem_load32(object + CTR_BLOCK);
  mem_store32(object + CTR_CELLS, block + CTB_CELLS);
  const s64 n = cell_table_detail::cell_count(block);
  for (s64 i = 0; i < n; ++i) {
    const u32 cell = block + CTB_CELLS + CELL_BYTES * u32(i);
    if (mem_load32(cell + CELL_KIND) == 0)
      mem_store32(cell + CELL_VALUE, mem_load32(cell + CELL_VALUE) + block);
    guest_back_edge(c, 0x272e90);
  }
}
GUEST_FUNCTION(celltab_relocate, 0x272e90)

// A block that does not lie in the bytes its pack read for it is left out, unrelocated: the
// object keeps no block and the load goes on, so the level plays without it; so is an object
// whose record names no block. A block of the wrong tag or version is refused as the game refuses it. A block
// relocated for another id of the same file is held as that id's object holds it: relocated once.
u32 celltab_res_load(GuestContext& c, u32 object) {
  using namespace cell_table_detail;
  const u32 block = mem_load32(object + CTR_BLOCK);
  if (block == 0) {
    // The directory refused the block its record names and said why, or the record names none:
    // the level goes on without it.
    if (!res_object_data_refused(object)) {
      static host::DiagLimit limit(16);
      if (limit.take())
        host::diag("[celltab] cell table object at 0x%08x refused: its record names no block\n",
                   object);
      table_res_refused(object);
    }
    return 1;
  }
  if (res_first_holder(block, object) != 0) {
    mem_store32(object + CTR_CELLS, block + CTB_CELLS);
    return 1;
  }
  const bool header = res_bytes_left(block) >= CTB_CELLS;
  if (header && celltab_check_header(c, block) == 0) return 0;
  if (!header || cell_count(block) < 0) {
    refuse(block, header ? "its cells leave them" : "its header leaves them");
    mem_store32(object + CTR_BLOCK, 0);
    table_res_refused(object);
    return 1;
  }
  celltab_relocate(c, object);
  res_first_holder_note(block, object);
  return 1;
}
GUEST_FUNCTION(celltab_res_load, 0x272dc0)

}  // namespace guest
