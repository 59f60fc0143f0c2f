// A resource noted as the keyed resource directory notes it, for tests whose classes' tables no
// directory reaches: a pack as its load leaves it, whose one listed file (its resource key 0) is
// the one at `data` that the load read `bytes` of, and the bytes that pack read there noted
// (game_res_note_bytes) in keyed-table slot 3. And the same pack of several files, unnoted, for
// tests that build a directory over it; a Surface noted as an image's resource, a mesh as a
// mesh's; and a resource object planted as the directory makes one.
#pragma once
#include <vector>

#include "guest/display/display.h"
#include "guest/script/script.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"

namespace test {

// One file a pack's load read: its resource key, where the load put it and how many bytes it
// read there, and the entry's name word (the resource's aux word).
struct PackFile {
  u32 key, data, bytes, aux = 0;
};

// The pack's header and tables take 44 + 24 bytes a file at `pack`, which must lie below every
// file; its handle word is at `handle`. Each file is its directory entry's record.
inline void plant_loaded_pack(u32 pack, u32 handle, const std::vector<PackFile>& files) {
  using namespace guest;
  const u32 n = u32(files.size());
  const u32 dir = pack + PACK_HEADER_BYTES, list = dir + PDIR_BYTES * n;
  u32 end = list + PFILE_BYTES * n;
  mem_store32(handle, pack);
  for (u32 i = 0; i < n; ++i) {
    const PackFile& f = files[i];
    const u32 entry = list + PFILE_BYTES * i;
    mem_store32(dir + PDIR_BYTES * i + PDIR_ID, f.key);
    mem_store32(dir + PDIR_BYTES * i + PDIR_RECORD, entry);
    mem_store32(entry + PFILE_ALIGN, 16);
    mem_store32(entry + PFILE_SIZE, f.bytes);
    mem_store32(entry + PFILE_ADDRESS, f.data);
    mem_store32(entry + PFILE_NAME, f.aux);
    if (f.data + f.bytes > end) end = f.data + f.bytes;
  }
  mem_store32(pack + PACK_USED, end - pack);
  mem_store32(pack + PACK_FILES_FLAG, 1);
  mem_store32(pack + PACK_DIR_COUNT, n);
  mem_store32(pack + PACK_FILE_COUNT, n);
  mem_store32(pack + PACK_DIR, dir);
  mem_store32(pack + PACK_FILE_LIST, list);
  pack_measures_forget();  // as the load does
}

// The pack's header and tables take 68 bytes at `pack`, which must lie below `data`; its
// handle word is at `handle`. The noted bytes.
inline u32 note_pack_file(GuestContext& c, u32 pack, u32 handle, u32 data, u32 bytes) {
  plant_loaded_pack(pack, handle, {{0, data, bytes}});
  u32 held = 0;
  guest::game_res_note_bytes(c, 3, handle, data, &held);
  return held;
}

// A Surface a test plants for an image holder of the directory's, laid out as it plants it (by
// surface_init, or in its laid-out form), noted as the directory notes the image's resource (slot
// 3, from the Surface on, `bytes` of it, for the data class) and marked as that class's prepare
// marks a Surface it laid out: its takers draw a holder's Surface only where a Surface of the data
// class that its class laid out starts.
inline void note_image_surface(u32 surface, u32 bytes = guest::SURFACE_HEADER_BYTES) {
  guest::res_bytes_note(3, surface, bytes, guest::RES_CLASS_SURFACE);
  guest::res_laid_out_mark(surface);
}

// A mesh a test plants for a mesh holder of the directory's, noted as the directory notes a
// mesh's resource (slot 3, from the mesh on, `bytes` of it, for the mesh class); with `bound`, a
// mesh planted in the form a binding leaves it, marked as the binding marks a mesh it bound: the
// draw object and the named parts take a holder's mesh only once it is bound.
inline void note_mesh(u32 mesh, u32 bytes, bool bound = false) {
  guest::res_bytes_note(3, mesh, bytes, guest::RES_CLASS_MESH);
  if (bound) guest::res_bound_mark(mesh);
}

// A resource object planted at `holder` as the keyed resource directory makes one of the class
// `cls` (its last table of virtual operations): its base words (`table` at +0, cls itself where 0,
// no list links, no aux word, no key) with `data` as its data word (+20), and the class the
// directory notes of each object it made (res_object_note), which every taker asks before it
// reads a word of its holder. A test's own holder stands in for a directory entry's value.
inline void plant_holder(u32 holder, u32 cls, u32 data, u32 table = 0) {
  using namespace guest::startup;
  mem_store32(holder + RES_VTABLE, table != 0 ? table : cls);
  for (u32 w : {RES_NEXT, RES_PREV, RES_AUX, RES_KEY}) mem_store32(holder + w, 0);
  mem_store32(holder + RES_DATA, data);
  guest::res_object_note(holder, cls);
}

// The value `value` (0 for none) of an entry of type id `id` in a directory a test plants, noted
// as the object the directory made for it, of the class that id selects (res_object_note): the
// test's planted objects stand in for the ones the directory makes, their words the test's own.
inline void note_entry_value(u32 id, u32 value) {
  if (value != 0) guest::res_object_note(value, guest::res_type_class(id));
}

}  // namespace test
