// The mesh reader: a draw object takes a mesh up, and what it took up is walked as the draw code
// walks it (pre-built packets, bone sets, section and streams).
//
// Input: u8 detached flag, then the mesh's bytes (at most 64 KiB), placed so that they end where
// guest RAM ends; the mesh's record array and packet addresses are absolute guest addresses.
// Any access that leaves guest memory for the I/O dispatch is a finding. The walk runs on what
// the check saw: records placed over memory that changes afterwards (the draw object itself)
// are the draw code's to check again when it uses them.
#include <cstdlib>

#include "guest/model_draw/model_draw.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr size_t MAX_MESH = 0x10000;
constexpr u32 RECORD = 0x1f0000, OBJECT = 0x1f0100, OWNER = 0x1f0200;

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
  fuzz::Input in(data, size);
  const u8 detached = in.byte();
  const u32 mesh = fuzz::place_at_ram_end(in, MAX_MESH);
  mem_store32(RECORD + MODEL_RES_MESH, mesh);

  GuestContext& c = g_main_context;
  const fuzz::IoTrap trap;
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
