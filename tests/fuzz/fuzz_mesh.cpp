// The mesh reader: two model objects bind the mesh as their initialisation does (the first
// prepares it, when its prepared flag is 0, and each gets its own group list, handed to the empty
// draw-type registry), then a draw object takes the mesh up, and what it took up is walked as the
// draw code walks it (pre-built packets, bone sets, section and streams).
//
// Input: u8 detached flag, then the mesh's bytes (at most 64 KiB), placed so that they end where
// guest RAM ends. A mesh whose prepared flag (+6) is 0 holds offsets from its start, which the
// binding makes addresses; otherwise its tables are absolute guest addresses, and so are the
// record array and packet addresses the draw object reads. The engine heap lies in low RAM.
// Any access that leaves guest memory for the I/O dispatch is a finding, as is a binding of a
// mesh the binding's check refuses and a prepared mesh that fails the check it passed before.
// The walk runs on what the check saw: records placed over memory that changes afterwards (the
// draw object itself) are the draw code's to check again when it uses them.
#include <cstdlib>

#include "guest/model/model.h"
#include "guest/model_draw/model_draw.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr size_t MAX_MESH = 0x10000;
constexpr u32 RECORD = 0x1f0000, OBJECT = 0x1f0100, OWNER = 0x1f0200, MODELS = 0x1e0000;
constexpr u32 HEAP_BOTTOM_WORD = 0x399a60, HEAP_FREE_WORD = 0x399a64, HEAP_ARENA_WORD = 0x399a78;
constexpr u32 HEAP_LOCK_BYTE = 0x399a80;
constexpr u32 HEAP = 0x100000, HEAP_BYTES = MODELS - HEAP;

volatile u32 g_sink;  // keeps the walk's reads

u32 sum(u32 a, u64 bytes) {
  u32 s = 0;
  for (u64 i = 0; i < bytes; i += 4) s += mem_load32(a + u32(i));
  return s;
}

}  // namespace

int fuzz::one_input(const u8* data, size_t size) {
  using namespace guest;
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  mem_store32(HEAP_BOTTOM_WORD, HEAP);
  mem_store32(HEAP_FREE_WORD, HEAP_BYTES);
  mem_store32(HEAP_ARENA_WORD, 0);
  mem_store8(HEAP_LOCK_BYTE, 0);
  fuzz::Input in(data, size);
  const u8 detached = in.byte();
  const u32 mesh = fuzz::place_at_ram_end(in, MAX_MESH);
  mem_store32(RECORD + MODEL_RES_MESH, mesh);

  GuestContext& c = g_main_context;
  const fuzz::IoTrap trap;
  const bool sound = model_mesh_tables_ok(mesh);
  for (u32 k = 0; k < 2; ++k) {
    const u32 o = MODELS + MO_BYTES * k;
    model_obj_bind_mesh(c, o, mesh, 0, 1, 2, o + MO_MAIN_GROUP_COUNT, o + MO_MAIN_GROUPS);
    if (!sound && mem_load32(o + MO_MAIN_GROUPS) != 0) std::abort();  // bound though refused
  }
  if (sound && !model_mesh_tables_ok(mesh)) std::abort();  // its preparation broke what it checked
  const bool ok = model_mesh_ok(mesh);
  if (ok) {
    const u32 m = mesh;
    u32 s = 0;
    const s32 count = s32(mem_load32(m + MESH_PACKET_COUNT));
    const u32 records = mem_load32(m + MESH_PACKETS);
    for (s32 i = 0; i < count; ++i) {
      const u32 p = records + MPKT_BYTES * u32(i);
      s += sum(p, MPKT_BYTES);
      if (mem_load16(p + MPKT_KIND) == MPKT_KIND_PACKET)
        s += sum(mem_load32(p + MPKT_ADDRESS), 16 * u64(mem_load16(p + MPKT_QWC)));
    }
    if (const u32 sets = mem_load32(m + MESH_BONE_SETS)) s += sum(sets, 32);
    s += sum(m + 16 * mem_load16(m + MESH_SECTION_OFS), 16 * u64(mem_load16(m + MESH_SECTION_LEN)));
    s += sum(m + 16 * mem_load16(m + MESH_VERTEX_OFS), 8 * u64(mem_load16(m + MESH_VERTEX_COUNT)));
    s += sum(m + 16 * mem_load16(m + MESH_EDGE_OFS), 8 * u64(mem_load16(m + MESH_EDGE_COUNT)));
    g_sink = s;
  }
  mdraw_object_init(c, OBJECT, OWNER, RECORD, detached);
  if ((mem_load32(OBJECT + MDRAW_MESH) != 0) != ok) std::abort();  // taken up when sound only
  return 0;
}
