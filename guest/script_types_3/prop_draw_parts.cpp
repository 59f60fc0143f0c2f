// The parts of a draw resource that the props (ScriptType34, 36 and 37) size their arrays by and
// walk: only a resource the run-time prepared has any, and only as many as its part table holds.
#include "guest/draw_methods/draw_items.h"
#include "guest/script_types_3/script_types_3.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {

u32 prop_res_prepared(u32 resource) { return res_prepared(resource) ? resource : 0; }

// Preparation held the table of the counted parts, and every part it names, to the bytes from
// the resource's start (the relocated table word is now the table's address): the count is
// taken only while that table still holds it there, so it never passes those bytes and a part
// array sized by it (64 bytes a part) cannot wrap.
s32 prop_res_parts(u32 resource) {
  if (prop_res_prepared(resource) == 0) return 0;
  const s32 count = s32(mem_load32(resource + DRES_PART_COUNT));
  if (count <= 0) return 0;
  const u32 table = mem_load32(resource + DRES_PARTS);
  const u64 end = u64(resource) + res_bytes_left(resource);
  return table >= resource && u64(table) + 4 * u64(count) <= end ? count : 0;
}

s32 prop_res_parts_defined(u32 object, u32 resource, const char* tag) {
  const s32 parts = prop_res_parts(resource);
  if (parts != 0 || resource == 0) return parts;
  static host::DiagLimit limit(8);
  if (!res_prepared(resource)) {
    if (limit.take())
      host::diag("[%s] prop at %08x: its draw resource %08x was not prepared: it has no parts\n",
                 tag, object, resource);
  } else if (s32(mem_load32(resource + DRES_PART_COUNT)) > 0 && limit.take()) {
    host::diag("[%s] prop at %08x: the part count of its draw resource %08x passes its part "
               "table: it has no parts\n",
               tag, object, resource);
  }
  return 0;
}

}  // namespace guest
