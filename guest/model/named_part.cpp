// Named part data: a tagged block whose entries give the flagged elements of the object's mesh
// data addresses (offsets into the block made absolute), with a shared fix-up list for the
// sub-records those addresses lead to; optionally a second model instance. One at a time. The
// block is game data: it is applied only when all it leads to lies in the bytes it came with.
#include <algorithm>

#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace named_part_detail {

constexpr u8 NP_MOF_NAMED_PART = 0x40;
constexpr u32 NP_HOLDER_OP_WANTS_SECOND = 20;
constexpr u32 NP_RECORD_BLOCK = 20;
constexpr u32 NP_MESH_ELEMENT_COUNT = 100, NP_MESH_ELEMENTS = 104, NP_ELEMENT_BYTES = 32;
constexpr u32 NP_EL_FLAGS = 3, NP_EL_HALF4 = 4, NP_EL_SUB_COUNT = 6, NP_EL_HALF10 = 10;
constexpr u32 NP_EL_DATA = 12;  // four data addresses: +12, +16 (the sub-records), +20, +24
constexpr u8 NP_EL_TAKES_PART = 0x02;
constexpr u32 NP_SUB_RECORD_BYTES = 16, NP_SUB_DATA = 12;
constexpr u32 NP_BLOCK_ENTRIES = 4;
constexpr u32 NP_DRAW_SECOND_INSTANCE = 12;  // ModelDrawObject word
constexpr u32 NP_SECOND_INSTANCE_BYTES = 172;

void np_refuse(u32 block, const char* what) {
  static host::DiagLimit limit(16);
  if (limit.take()) host::diag("[model] named part at %08x refused: %s\n", block, what);
}

// Whether the mesh's element table lies in the mesh's bytes (a table that does not is one the
// mesh's preparation never placed); a mesh of no elements needs none.
bool np_elements_ok(u32 mesh) {
  const u32 bytes = res_bytes_left(mesh);
  if (mesh == 0 || bytes < NP_MESH_ELEMENTS + 4) return false;
  const u32 n = mem_load32(mesh + NP_MESH_ELEMENT_COUNT);
  const u32 elements = mem_load32(mesh + NP_MESH_ELEMENTS);
  return n == 0 || (elements >= mesh &&
                    u64(elements - mesh) + u64(NP_ELEMENT_BYTES) * n <= bytes);
}

// What applying the block would read and write, walked first: the entries, every data offset,
// the sub-records and the fix-up words lie in the block's bytes, the elements in the mesh's, and
// no sub-record word it writes lies among the entries or fix-up words it reads. nullptr when it
// may be applied.
const char* np_fault(GuestContext& c, u32 block, u32 entry_bytes, u32 mesh) {
  const u64 bytes = res_bytes_left(block);
  if (!np_elements_ok(mesh)) return "its mesh's elements lie outside the mesh";
  const u32 n = mem_load32(mesh + NP_MESH_ELEMENT_COUNT);
  const u32 elements = mem_load32(mesh + NP_MESH_ELEMENTS);
  u64 cursor = NP_BLOCK_ENTRIES + u64(entry_bytes) * n;
  if (cursor > bytes) return "entries beyond its bytes";
  const u32 entries_end = u32(cursor);
  u64 lowest_write = ~u64(0);  // every sub-record word lies past the entries' first
  for (u32 i = 0; i < n; ++i, guest_back_edge(c, 0x236170)) {
    const u32 el = elements + NP_ELEMENT_BYTES * i;
    if ((mem_load8(el + NP_EL_FLAGS) & NP_EL_TAKES_PART) == 0) continue;
    const u32 entry = block + NP_BLOCK_ENTRIES + entry_bytes * i;
    const u32 first = entry_bytes == 20 ? 0 : 1;  // the four data offsets of the entry
    for (u32 k = first; k < first + 4; ++k)
      if (const u32 offset = mem_load32(entry + 4 * k); offset != 0 && offset >= bytes)
        return "a data offset beyond its bytes";
    const u32 sub = mem_load32(entry + 4 * (entry_bytes == 20 ? 1 : 2));
    if (sub == 0) continue;
    const u32 m = mem_load16(el + NP_EL_SUB_COUNT);
    if (u64(sub) + u64(NP_SUB_RECORD_BYTES) * m > bytes) return "sub-records beyond its bytes";
    if (cursor + 4 * u64(m) > bytes) return "fix-up words beyond its bytes";
    for (u32 k = 0; k < m; ++k, cursor += 4, guest_back_edge(c, 0x236170))
      if (mem_load32(block + u32(cursor)) >= bytes) return "a fix-up offset beyond its bytes";
    if (m != 0) lowest_write = std::min<u64>(lowest_write, u64(sub) + NP_SUB_DATA);
  }
  // The entries and the fix-up words together run from the tag to `cursor`.
  if (lowest_write < cursor)
    return lowest_write < entries_end ? "a sub-record over its entries"
                                      : "a sub-record over its fix-up words";
  return nullptr;
}

}  // namespace named_part_detail

// A block that does not lie in its bytes, or whose mesh's elements do not lie in the mesh's, is
// refused whole (one line) and applies nothing, as a block of no known tag; so is a record that
// is no object of the named parts' class the directory made (or one the sequencer's request notes
// as such), none of whose words is read.
u32 model_obj_apply_named_part(GuestContext& c, u32 obj, u32 record) {
  using namespace named_part_detail;
  if ((mem_load8(obj + MO_FLAGS) & NP_MOF_NAMED_PART) != 0) return 0;
  if (!keyed_holder_is(record, res_type_class(u32(MODEL_PART_TYPE)), "model", "named part")) return 1;
  const u32 block = mem_load32(record + NP_RECORD_BLOCK);
  if (block == 0) return 1;
  if (res_bytes_left(block) < 4) {
    np_refuse(block, "its tag beyond its bytes");
    return 1;
  }
  u32 kind = 0;
  if (strncmp(c, NAMED_PART_TAG_2, block, 4) == 0) kind = 2;
  if (strncmp(c, NAMED_PART_TAG_3, block, 4) == 0) kind = 3;
  if (kind == 0) return 1;
  const u32 holder = mem_load32(obj + MO_MESH_HOLDER);
  const u32 mesh = keyed_bound_mesh(holder);
  const u32 entry_bytes = kind == 2 ? 20 : 24;
  if (const char* why = np_fault(c, block, entry_bytes, mesh)) {
    np_refuse(block, why);
    return 1;
  }
  u32 cursor = block + NP_BLOCK_ENTRIES + entry_bytes * mem_load32(mesh + NP_MESH_ELEMENT_COUNT);
  for (u32 i = 0; i < mem_load32(mesh + NP_MESH_ELEMENT_COUNT); ++i, guest_back_edge(c, 0x236170)) {
    const u32 entry = block + NP_BLOCK_ENTRIES + entry_bytes * i;
    const u32 el = mem_load32(mesh + NP_MESH_ELEMENTS) + NP_ELEMENT_BYTES * i;
    if ((mem_load8(el + NP_EL_FLAGS) & NP_EL_TAKES_PART) == 0) continue;
    auto e = [&](u32 k) { return mem_load32(entry + 4 * k); };
    auto set_data = [&](u32 slot, u32 value) {
      if (value != 0) mem_store32(el + NP_EL_DATA + 4 * slot, block + value);
    };
    u32 sub = 0;
    if (kind == 2) {
      for (u32 k = 0; k < 4; ++k) set_data(k, e(k));
      mem_store16(el + NP_EL_HALF10, u16(e(4)));
      sub = e(1);
    } else {
      if (e(1) != 0) {
        set_data(0, e(1));
        mem_store16(el + NP_EL_HALF4, u16(e(0)));
      }
      for (u32 k = 1; k < 4; ++k) set_data(k, e(k + 1));
      mem_store16(el + NP_EL_HALF10, u16(e(5)));
      sub = e(2);
    }
    if (sub == 0) continue;
    for (u32 k = 0; k < mem_load16(el + NP_EL_SUB_COUNT); ++k, guest_back_edge(c, 0x236170)) {
      mem_store32(mem_load32(el + NP_EL_DATA + 4) + NP_SUB_RECORD_BYTES * k + NP_SUB_DATA,
                  block + mem_load32(cursor));
      cursor += 4;
    }
  }
  // The holder's mesh is the mesh class's: the query is its class's.
  if (ps2_invoke<u32>(c, cxx_vslot(holder, NP_HOLDER_OP_WANTS_SECOND), holder) != 0) {
    const u32 second = heap_alloc(c, NP_SECOND_INSTANCE_BYTES);
    if (second != 0) morph_ctrl_init(c, second, mem_load32(obj + MO_ANIM_HOLDER), holder);
    mem_store32(obj + MO_SECOND_INSTANCE, second);
    // A model object the heap gave no draw object draws nothing: there is none to tell.
    if (const u32 draw = mem_load32(obj + MO_DRAW_OBJECT); draw != 0)
      mem_store32(draw + NP_DRAW_SECOND_INSTANCE, second);
  }
  mem_store8(obj + MO_FLAGS, mem_load8(obj + MO_FLAGS) | NP_MOF_NAMED_PART);
  return 1;
}
GUEST_FUNCTION(model_obj_apply_named_part, 0x236170)

u32 model_obj_remove_named_part(GuestContext& c, u32 obj) {
  using namespace named_part_detail;
  const u8 flags = mem_load8(obj + MO_FLAGS);
  if ((flags & NP_MOF_NAMED_PART) == 0) return 0;
  mem_store8(obj + MO_FLAGS, flags & u8(~NP_MOF_NAMED_PART));
  mem_store32(obj + MO_SECOND_INSTANCE, 0);  // the block stays: the heap frees no single blocks
  const u32 holder = mem_load32(obj + MO_MESH_HOLDER);
  const u32 mesh = keyed_bound_mesh(holder);
  if (!np_elements_ok(mesh)) return 1;  // no element took the part's data
  for (u32 i = 0; i < mem_load32(mesh + NP_MESH_ELEMENT_COUNT); ++i, guest_back_edge(c, 0x2364c0)) {
    const u32 el = mem_load32(mesh + NP_MESH_ELEMENTS) + NP_ELEMENT_BYTES * i;
    if ((mem_load8(el + NP_EL_FLAGS) & NP_EL_TAKES_PART) == 0) continue;
    for (u32 k = 0; k < 4; ++k) mem_store32(el + NP_EL_DATA + 4 * k, 0);
  }
  return 1;
}
GUEST_FUNCTION(model_obj_remove_named_part, 0x2364c0)

}  // namespace guest
