// The mesh reader: two model objects bind the mesh as their initialisation does (the first
// prepares it, when its prepared flag is 0, and each gets its own group list, handed to the
// draw-type registry with the start-up's types and a callback-id table naming a node draw for the
// ids binding gives its seven types, which gives each batch a slot of its type's drawing state
// and reads its material), then a draw object takes the mesh up, and the spans it
// took up are read as the draw code reads them (pre-built packets, bone sets, section and
// streams: the ends of each).
//
// Input: u8 flags, then the mesh's bytes (at most 64 KiB). Flag bit 0 is the draw object's
// detached flag. Without bit 1 the mesh is placed so that it ends where guest RAM ends; with it,
// the mesh is a file of a pack in the middle of RAM as the pack's loader leaves it, whose file
// entry gives its size (the pack a keyed-table slot was built from, as a level's resources are,
// its bytes noted as the directory notes them; only such a mesh is one a draw object takes up),
// with RAM free above and below it; with bit 2 too, the pack holds its files (files word 0), its
// file list right behind the mesh, and the mesh's entry claims 1 MiB. A mesh whose prepared flag
// (+6) is 0 holds offsets from its start, which the binding makes addresses; otherwise its
// tables are absolute guest addresses, and so are the record array and packet addresses the
// draw object reads. The engine heap lies in low RAM. The callback-id table has a pair of id 0
// whose callback is no function, which maps nothing.
// Any access that leaves guest memory for the I/O dispatch is a finding, as is a binding of a
// mesh the binding's check refuses, a prepared mesh that fails the check it passed before, a
// bound mesh a pre-built packet of whose records does not lie in the mesh's bytes (the pack's
// file, its padding up to a file list behind it; the rest of RAM for a mesh at its end), a draw
// object taking up a mesh that is not sound, that its binding refused or that no pack resource
// starts at, or not taking up one that is all of these, and a write of
// the binding into the free RAM round a mesh in a pack or into the pack's tables. A bound
// mesh's morph records must lead the draw only into the mesh's bytes: each names a state the
// controller makes (one per record), its batch table, each batch's pre-built packet, its vertex
// groups and every target's blocks (batch by batch, as the morph build takes them) lie in them,
// and each batch's vertices in the record's buffers. Then a morph controller is built on the
// holder, as a named part's second instance is: taking a mesh not bound as sound, one the draw
// object refused or one where no pack resource starts, or not taking one that is none of these,
// is a finding, as is a chain of its that sends anything but the mesh's bytes and the
// controller's own vertex buffers.
// The walk runs on what the check saw: records placed over memory that changes afterwards (the
// draw object itself) are the draw code's to check again when it uses them.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "guest/model/model.h"
#include "guest/model_draw/model_draw.h"
#include "guest/render_lists/render_lists.h"
#include "guest/script/script.h"
#include "guest/startup/startup.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/pack_file_notes.h"

namespace {

constexpr size_t MAX_MESH = 0x10000;
constexpr u32 RECORD = 0x1f0000, OBJECT = 0x1f0100, OWNER = 0x1f0200, MODELS = 0x1e0000;
constexpr u32 ANIM_RECORD = 0x1f0300, CONTROLLER = 0x1f0400;
constexpr u32 HEAP_BOTTOM_WORD = 0x399a60, HEAP_FREE_WORD = 0x399a64, HEAP_ARENA_WORD = 0x399a78;
constexpr u32 HEAP_LOCK_BYTE = 0x399a80;
constexpr u32 HEAP = 0x100000, HEAP_BYTES = MODELS - HEAP;
constexpr u8 FLAG_DETACHED = 1, FLAG_IN_A_PACK = 2, FLAG_TABLES_AFTER = 4;

// The pack: its header and directory (two resources: the keyed-table slot's directory image,
// which holds no groups, and the mesh), its handle word, the directory image; the mesh and the
// free RAM round it (past a mesh's end, at 64 KiB and 1 MiB, is where a bad offset lands).
constexpr u32 PACK = 0x0f0000, PACK_HANDLE = 0x0f8000, DIRECTORY = 0x0f9000;
constexpr u32 PACKED_MESH = 0x1000000, FREE_BELOW = 0x10000, FREE_ABOVE = 0x110000;
// Room behind the mesh for a file list placed there.
constexpr u32 TABLES_ROOM = 0x40;
constexpr u32 DIRECTORY_BYTES = 16, LEVEL_SLOT = 3;
// Game data: the pack's and the directory's signature words as the executable holds them.
constexpr u32 PACK_WORD_A = 0x3834e8, PACK_WORD_B = 0x3834f0, KEYTABLE_MAGIC = 0x383468;
// The draw-type registry's callback-id table (game data no document gives): the ids binding gives
// its seven model types, each naming the model renderer's node draw (mdraw_draw_by_component), so
// that an element of those types is bound as the level's table would let it.
constexpr u32 MODEL_DRAW_IDS[] = {0x2010, 0x2028, 0x2020, 0x2030, 0x2040, 0x2080, 0x2070};
constexpr u32 MODEL_DRAW = 0x209d90;
// Where no function starts: the callback of the pair of id 0 that follows the seven.
constexpr u32 NO_CODE = 0x40001000;

volatile u32 g_sink;  // keeps the walk's reads

// The first and last words of a span the draw code reads: a span whose ends lie in one memory
// region lies there whole (reading every word of up to a million packets of a megabyte each
// would make one input take minutes).
u32 ends(u32 a, u64 bytes) {
  const NullPageQuiet quiet;  // the target's own reading, wherever the mesh's words point
  return bytes < 4 ? 0 : mem_load32(a) + mem_load32(a + u32(bytes - 4));
}

bool all_zero(u32 a, u32 bytes) {
  static const u8 zeros[0x10000] = {};
  const u8* p = static_cast<const u8*>(mem_host_ptr(a));
  for (u32 k = 0; k < bytes; k += sizeof zeros)
    if (std::memcmp(p + k, zeros, std::min<u32>(sizeof zeros, bytes - k)) != 0) return false;
  return true;
}

// Whether the morph record at `p`, record `i` of `count`, leads the draw only into [mesh, end) (and
// the controller's buffers): computed here batch by batch as the controller and the build go.
bool morph_record_inside(u32 p, u32 i, u32 count, u32 mesh, u64 end) {
  auto in = [&](u64 a, u64 n) { return n == 0 || (a >= mesh && a <= end && n <= end - a); };
  const u32 state = mem_load8(p + guest::MPKT_MORPH_STATE);
  if (state >= count || state != i) return false;  // another record's state, or none
  const u32 b = mem_load16(p + guest::MPKT_BATCHES);
  const u32 table = mem_load32(p + guest::MPKT_BATCH_TABLE);
  if (!in(table, 16 * u64(b))) return false;
  u64 slots = 0;
  for (u32 k = 0; k < b; ++k) {
    const u32 batch = table + 16 * k, n = mem_load32(batch);
    if (n > 126 || mem_load32(batch + 8) > 0xffff) return false;  // no tag holds it
    if (!in(mem_load32(batch + 12), 16 * u64(mem_load32(batch + 8)))) return false;
    slots += (n + 1) & ~1u;
  }
  slots = (slots + 3) & ~u64(3);
  for (u32 k = 0; k < b; ++k) {
    const u32 batch = table + 16 * k, n = mem_load32(batch);
    if (n != 0 && (mem_load32(batch + 4) & ~1u) + u64((n + 1) & ~1u) > slots) return false;
  }
  const u32 groups = u16(slots / 4);
  if (!in(mem_load32(p + guest::MPKT_GROUPS), 96 * u64(groups))) return false;
  const u32 m = mem_load16(p + guest::MPKT_TARGETS);
  const u32 stride = mem_load16(p + guest::MPKT_TARGET_STRIDE);
  u64 last = 0;
  for (u32 j = 0; j < m; ++j) {
    u64 at = 48 * (3 * u64(u16(j * stride)) / 16);
    for (u32 left = groups; left != 0;) {
      const u32 n = std::min(left, 40u);
      last = std::max(last, at + 36 * ((n + 3) & ~3u));
      at += 48 * (12 * n / 16);
      left -= n;
    }
  }
  return m <= 0xff && in(mem_load32(p + guest::MPKT_TARGET_DATA), last);
}

// Whether the chain at `chain` (a ret ends it) refers only to [mesh, end) and to
// [buffers, buffers_end).
bool morph_chain_inside(u32 chain, u32 mesh, u64 end, u32 buffers, u64 buffers_end) {
  for (u32 t = chain;; t += 16) {
    const u32 head = mem_load32(t), to = mem_load32(t + 4);
    if (head == 0x60000000) return true;
    // A reference of no quadwords sends nothing, wherever it names.
    const u64 bytes = 16 * u64(head & 0xffff);
    if (head >> 16 != 0x3000 || (bytes != 0 && !(to >= mesh && to + bytes <= end) &&
                                 !(to >= buffers && to + bytes <= buffers_end)))
      return false;
  }
}

// The draw types as start-up registers them, once; each input starts from the registry as
// start-up left it (its entries' slots empty, as after a level's unload).
void registry_fresh(GuestContext& c) {
  using namespace guest;
  constexpr u32 ENTRIES_BYTES = DTYPE_ENTRY_BYTES * DTYPE_MAX;
  static std::vector<u8> started;
  if (started.empty()) {
    dtype_registry_init(c);
    dtype_register_all(c);
    started.resize(ENTRIES_BYTES);
    mem_read_block(DTYPE_ENTRIES, started.data(), ENTRIES_BYTES);
  }
  mem_write_block(DTYPE_ENTRIES, started.data(), ENTRIES_BYTES);
}

// The rest of the input as resource 1 of a pack that keyed-table slot 3 is built from; its size
// in `n`, the pack's file list at `*list`: with `tables_after` (a pack that holds its files)
// right behind the mesh.
u32 place_in_a_pack(GuestContext& c, fuzz::Input& in, bool tables_after, size_t* size, u32* list) {
  using namespace guest;
  size_t& n = *size;
  const u8* bytes = in.bytes(MAX_MESH, &n);
  std::memset(mem_host_ptr(PACKED_MESH - FREE_BELOW), 0,
              FREE_BELOW + MAX_MESH + TABLES_ROOM + FREE_ABOVE);
  if (n != 0) std::memcpy(mem_host_ptr(PACKED_MESH), bytes, n);
  const u32 files = tables_after ? PACKED_MESH + ((u32(n) + 15) & ~15u) : PACK + 0x100;
  *list = files;
  mem_write_block(PACK_WORD_A, "PACK", 4);
  mem_write_block(PACK_WORD_B, "PK01", 4);
  mem_write_block(KEYTABLE_MAGIC, "KEYT", 4);
  mem_write_block(PACK + PACK_MAGIC_A, "PACK", 4);
  mem_write_block(PACK + PACK_MAGIC_B, "PK01", 4);
  mem_store32(PACK + PACK_VERSION, 1);
  const u32 end = tables_after ? files + 2 * PFILE_BYTES : PACKED_MESH + u32(n);
  mem_store32(PACK + PACK_USED, end - PACK);
  mem_store32(PACK + PACK_FILES_FLAG, tables_after ? 0 : 1);
  mem_store32(PACK + PACK_DIR_COUNT, 2);
  mem_store32(PACK + PACK_FILE_COUNT, 2);
  mem_store32(PACK + PACK_DIR, PACK + PACK_HEADER_BYTES);
  mem_store32(PACK + PACK_FILE_LIST, files);
  const struct {
    u32 data, bytes;
  } resources[2] = {{DIRECTORY, DIRECTORY_BYTES}, {PACKED_MESH, tables_after ? 0x100000 : u32(n)}};
  // As the loader leaves a pack whose files it read (or that holds them): each resource a file,
  // whose entry the directory names as its record.
  for (u32 k = 0; k < 2; ++k) {
    const u32 entry = PACK + PACK_HEADER_BYTES + PDIR_BYTES * k;
    const u32 file = files + PFILE_BYTES * k;
    mem_store32(entry + PDIR_ID, k);
    mem_store32(entry + PDIR_RECORD, file);
    mem_store32(file + PFILE_ALIGN, 16);
    mem_store32(file + PFILE_SIZE, resources[k].bytes);
    mem_store32(file + PFILE_ADDRESS, resources[k].data);
  }
  mem_store32(PACK_HANDLE, PACK);
  mem_write_block(DIRECTORY, "KEYT", 4);
  mem_storef(DIRECTORY + KIMAGE_VERSION, 2.0f);
  mem_store32(DIRECTORY + KIMAGE_COUNT, 0);
  if (game_keytable_populate(c, LEVEL_SLOT, DIRECTORY, PACK_HANDLE, 0) == 0) std::abort();
  // The directory names no entry (its classes' tables are not planted): the bytes it would note
  // for the mesh's entry are noted here. A record of bytes its pack did not read is no resource:
  // the mesh's holder would have no data.
  return game_res_note_bytes(c, LEVEL_SLOT, PACK_HANDLE, PACKED_MESH, nullptr, res_type_class(0))
             ? PACKED_MESH
             : 0;
}

}  // namespace

int fuzz::one_input(const u8* data, size_t size) {
  using namespace guest;
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  GuestContext& c = g_main_context;
  mem_store32(HEAP_BOTTOM_WORD, HEAP);
  mem_store32(HEAP_FREE_WORD, HEAP_BYTES);
  mem_store32(HEAP_ARENA_WORD, 0);
  mem_store8(HEAP_LOCK_BYTE, 0);
  registry_fresh(c);
  for (u32 k = 0; k < std::size(MODEL_DRAW_IDS); ++k) {
    mem_store32(DTYPE_CALLBACK_IDS + DTYPE_CALLBACK_ID_BYTES * k + 4, MODEL_DRAW_IDS[k]);
    mem_store32(DTYPE_CALLBACK_IDS + DTYPE_CALLBACK_ID_BYTES * k + 8, MODEL_DRAW);
  }
  const u32 no_code_pair = DTYPE_CALLBACK_IDS + DTYPE_CALLBACK_ID_BYTES * std::size(MODEL_DRAW_IDS);
  mem_store32(no_code_pair + 4, 0);
  mem_store32(no_code_pair + 8, NO_CODE);
  fuzz::Input in(data, size);
  const u8 flags = in.byte();
  const bool packed = (flags & FLAG_IN_A_PACK) != 0;
  game_keytable_clear(c, LEVEL_SLOT);
  size_t packed_bytes = 0;
  const bool tables_after = packed && (flags & FLAG_TABLES_AFTER) != 0;
  u32 list = 0;
  const u32 mesh = packed ? place_in_a_pack(c, in, tables_after, &packed_bytes, &list)
                          : fuzz::place_at_ram_end(in, MAX_MESH);
  if (packed && mesh == 0) return 0;
  test::plant_holder(RECORD, RES_CLASS_MESH, mesh);
  // The pack's header, directory and file list, as the binding must leave them.
  const u32 head_bytes = PACK_HEADER_BYTES + 2 * PDIR_BYTES, list_bytes = 2 * PFILE_BYTES;
  auto tables = [&] {
    std::vector<u8> t(packed ? head_bytes + list_bytes : 0);
    if (!packed) return t;
    mem_read_block(PACK, t.data(), head_bytes);
    mem_read_block(list, t.data() + head_bytes, list_bytes);
    return t;
  };
  const std::vector<u8> tables_before = tables();

  const fuzz::IoTrap trap;
  const bool sound = model_mesh_tables_fault(c, mesh) == nullptr;
  for (u32 k = 0; k < 2; ++k) {
    const u32 o = MODELS + MO_BYTES * k;
    model_obj_bind_mesh(c, o, mesh, 0, 1, 2, o + MO_MAIN_GROUP_COUNT, o + MO_MAIN_GROUPS);
    if (!sound && mem_load32(o + MO_MAIN_GROUPS) != 0) std::abort();  // bound though refused
  }
  if (sound && model_mesh_tables_fault(c, mesh) != nullptr) std::abort();  // its preparation broke what it checked
  // Claiming 1 MiB, a mesh followed by the file list has the bytes up to it, its padding too.
  const u32 above = tables_after ? list + list_bytes : mesh + u32(packed_bytes);
  // The bytes the mesh came with, which every pre-built packet of a bound mesh lies in: the frame's
  // draw sends them by reference.
  const u64 mesh_end = !packed ? u64(RAM_SIZE) : tables_after ? u64(list) : u64(above);
  if (sound) {
    const u32 records = mem_load32(mesh + MESH_PACKETS);
    const u32 count = mem_load32(mesh + MESH_PACKET_COUNT);
    for (s32 i = 0; i < s32(mem_load32(mesh + MESH_PACKET_COUNT)); ++i) {
      const u32 p = records + MPKT_BYTES * u32(i);
      if (mem_load16(p + MPKT_KIND) == MPKT_KIND_MORPH &&
          !morph_record_inside(p, u32(i), count, mesh, mesh_end))
        std::abort();  // a morph record leading the draw outside it
      const u32 at = mem_load32(p + MPKT_ADDRESS), qwc = mem_load16(p + MPKT_QWC);
      if (mem_load16(p + MPKT_KIND) != MPKT_KIND_PACKET || at == 0 || qwc == 0) continue;
      if (at < mesh || u64(at) + 16 * u64(qwc) > mesh_end) std::abort();  // a packet outside it
    }
  }
  if (packed && (!all_zero(mesh - FREE_BELOW, FREE_BELOW) || !all_zero(above, FREE_ABOVE)))
    std::abort();  // the binding wrote outside the mesh
  if (tables() != tables_before) std::abort();  // the binding wrote into the pack's tables
  const bool ok = model_mesh_ok(mesh);
  if (ok) {
    const u32 m = mesh;
    u32 s = 0;
    const s32 count = s32(mem_load32(m + MESH_PACKET_COUNT));
    const u32 records = mem_load32(m + MESH_PACKETS);
    for (s32 i = 0; i < count; ++i) {
      const u32 p = records + MPKT_BYTES * u32(i);
      s += ends(p, MPKT_BYTES);
      if (mem_load16(p + MPKT_KIND) == MPKT_KIND_PACKET)
        s += ends(mem_load32(p + MPKT_ADDRESS), 16 * u64(mem_load16(p + MPKT_QWC)));
    }
    if (const u32 sets = mem_load32(m + MESH_BONE_SETS)) s += ends(sets, 32);
    s += ends(m + 16 * mem_load16(m + MESH_SECTION_OFS), 16 * u64(mem_load16(m + MESH_SECTION_LEN)));
    s += ends(m + 16 * mem_load16(m + MESH_VERTEX_OFS), 8 * u64(mem_load16(m + MESH_VERTEX_COUNT)));
    s += ends(m + 16 * mem_load16(m + MESH_EDGE_OFS), 8 * u64(mem_load16(m + MESH_EDGE_COUNT)));
    g_sink = s;
  }
  mdraw_object_init(c, OBJECT, OWNER, RECORD, flags & FLAG_DETACHED);
  // Taken up when sound only, and only where a pack resource starts: the record is a resource
  // object's, and a mesh no pack holds is no resource of it; a mesh its binding refused is none.
  if ((mem_load32(OBJECT + MDRAW_MESH) != 0) != (ok && packed && sound)) std::abort();
  // The morph controller on the same holder takes only a mesh its binding accepted and the draw
  // object did not refuse, and its chains send the mesh's bytes and its own buffers only.
  test::plant_holder(ANIM_RECORD, res_type_class(MODEL_ANIM_TYPE), 0);
  morph_ctrl_init(c, CONTROLLER, ANIM_RECORD, RECORD);
  if ((mem_load32(CONTROLLER + MORPH_CTL_MESH) != 0) != (ok && packed && sound)) std::abort();
  const u32 states = mem_load32(CONTROLLER + MORPH_CTL_PARTS);
  for (u32 i = 0; states != 0 && i < mem_load32(CONTROLLER + MORPH_CTL_PART_COUNT); ++i) {
    const u32 s = states + MORPH_PART_BYTES * i, verts = mem_load32(s + MORPH_PART_VERTS);
    if (verts == 0) continue;
    const u64 verts_end = verts + 48 * 2 * u64(mem_load16(s + MORPH_PART_PAIRS));
    for (u32 k = 0; k < 2; ++k)
      if (!morph_chain_inside(mem_load32(s + MORPH_PART_CHAIN0 + 4 * k), mesh, mesh_end, verts,
                              verts_end))
        std::abort();  // a chain sending what is neither the mesh's nor its buffers
  }
  return 0;
}
