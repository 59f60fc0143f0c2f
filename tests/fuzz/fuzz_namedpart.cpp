// A named part's block its pack read, applied to a model object's mesh
// (model_obj_apply_named_part), then removed.
//
// Input: u8 element count (at most 32), then for each element u8 flags (bit 1: it takes the
// part's data) and u8 sub-record count, then the block (tag "PRT2" or "PRT3", entries of 20 or
// 24 bytes per element, the fix-up words, sub-records and data). The block is a file its pack
// read, of the first half of its bytes, noted as the keyed resource directory notes it; the rest
// lies behind it. The mesh (its element table after its header) is the target's own. The apply
// runs twice, the bytes behind the file the second time inverted: a result (the mesh's elements,
// the file's bytes, the object's flags) that differs read behind the file, one that changes a
// byte behind the file or in low memory wrote outside it, and an element data address it makes
// outside the file points the draw there; all are findings.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "guest/model/model.h"
#include "guest/system/system.h"
#include "runtime/core/call_overrides.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/pack_file_notes.h"

namespace {

constexpr u32 PACK = 0x0f0000, PACK_HANDLE = 0x0f8000, OBJECT = 0x0e0000, RECORD = 0x0e1000;
constexpr u32 HOLDER = 0x0e2000, HOLDER_TABLE = 0x0e2100, MESH = 0x0e3000, BLOCK = 0x100000;
constexpr u32 LOW_END = 0x0e0000;  // low memory below the target's records
constexpr u32 WANTS_SECOND = 0x0f3000;  // the mesh holder's operation +20: no second instance
constexpr u32 MESH_ELEMENTS = 0x200, ELEMENT_BYTES = 32, MAX_ELEMENTS = 32;
constexpr size_t MAX_BLOCK = 0x8000;
constexpr u32 STACK_TOP = 0x1800000;

}  // namespace

int fuzz::one_input(const u8* data, size_t size) {
  static const bool once = [] {
    fuzz::runtime_once();
    guest_function_override(WANTS_SECOND, [](GuestContext& c) { reg_set_u32(c, R_V0, 0); });
    return true;
  }();
  (void)once;
  fuzz::clear_low_ram();
  GuestContext& c = g_main_context;
  reg_set_u32(c, R_SP, STACK_TOP);
  fuzz::Input in(data, size);
  const u32 count = in.byte() % (MAX_ELEMENTS + 1);
  std::vector<std::pair<u8, u8>> elements;
  for (u32 i = 0; i < count; ++i) {
    const u8 flags = in.byte();
    elements.push_back({flags, in.byte()});
  }
  size_t n = 0;
  const u8* bytes = in.bytes(MAX_BLOCK, &n);
  const u32 held = u32(n / 2);
  fuzz::put_text(guest::NAMED_PART_TAG_2, "PRT2");
  fuzz::put_text(guest::NAMED_PART_TAG_3, "PRT3");
  const auto snapshot = [](u32 at, u32 length) {
    const NullPageQuiet own;  // the target's own reading, the page at address 0 too
    std::vector<u8> out(length);
    mem_read_block(at, out.data(), length);
    return out;
  };
  const auto run = [&](bool inverted) {
    for (u32 i = 0; i < n; ++i)
      mem_store8(BLOCK + i, i < held || !inverted ? bytes[i] : u8(~bytes[i]));
    guest::res_bytes_forget(3);
    test::note_pack_file(c, PACK, PACK_HANDLE, BLOCK, held);
    for (u32 a = 0; a < guest::MO_BYTES; a += 4) mem_store32(OBJECT + a, 0);
    mem_store32(OBJECT + guest::MO_MESH_HOLDER, HOLDER);
    test::plant_holder(HOLDER, guest::RES_CLASS_MESH, MESH, HOLDER_TABLE);
    mem_store32(HOLDER_TABLE + 20, WANTS_SECOND);
    test::plant_holder(RECORD, guest::res_type_class(guest::MODEL_PART_TYPE), BLOCK);
    mem_store32(MESH + 100, count);
    mem_store32(MESH + 104, MESH + MESH_ELEMENTS);
    for (u32 i = 0; i < count; ++i) {
      const u32 el = MESH + MESH_ELEMENTS + ELEMENT_BYTES * i;
      for (u32 w = 0; w < ELEMENT_BYTES; w += 4) mem_store32(el + w, 0);
      mem_store8(el + 3, elements[i].first);
      mem_store16(el + 6, elements[i].second);
    }
    const std::vector<u8> low = snapshot(0, LOW_END);
    const std::vector<u8> behind = snapshot(BLOCK + held, u32(n - held) + 0x1000);
    std::vector<u8> state(4);
    const u32 result = guest::model_obj_apply_named_part(c, OBJECT, RECORD);
    std::memcpy(state.data(), &result, 4);
    if (snapshot(0, LOW_END) != low || snapshot(BLOCK + held, u32(behind.size())) != behind)
      std::abort();  // written outside the file
    for (u32 i = 0; i < count; ++i)
      for (u32 w = 12; w < 28; w += 4) {
        const u32 address = mem_load32(MESH + MESH_ELEMENTS + ELEMENT_BYTES * i + w);
        if (address != 0 && (address < BLOCK || address >= BLOCK + held)) std::abort();
      }
    for (const auto& part : {snapshot(MESH + MESH_ELEMENTS, ELEMENT_BYTES * count),
                             snapshot(BLOCK, held), snapshot(OBJECT + guest::MO_FLAGS, 4)})
      state.insert(state.end(), part.begin(), part.end());
    guest::model_obj_remove_named_part(c, OBJECT);
    return state;
  };
  if (run(false) != run(true)) std::abort();  // read behind the file
  return 0;
}
