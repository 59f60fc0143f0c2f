// A resource noted as the keyed resource directory notes it, for tests whose classes' tables no
// directory reaches: a pack as its load leaves it, whose one listed file (its resource key 0) is
// the one at `data` that the load read `bytes` of, and the bytes that pack read there noted
// (game_res_note_bytes) in keyed-table slot 3.
#pragma once
#include "guest/script/script.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"

namespace test {

// The pack's header and tables take 68 bytes at `pack`, which must lie below `data`; its
// handle word is at `handle`. The noted bytes.
inline u32 note_pack_file(GuestContext& c, u32 pack, u32 handle, u32 data, u32 bytes) {
  using namespace guest;
  const u32 dir = pack + PACK_HEADER_BYTES, list = dir + 8;
  mem_store32(handle, pack);
  mem_store32(pack + PACK_USED, data + bytes - pack);
  mem_store32(pack + PACK_FILES_FLAG, 1);
  mem_store32(pack + PACK_DIR_COUNT, 1);
  mem_store32(pack + PACK_FILE_COUNT, 1);
  mem_store32(pack + PACK_DIR, dir);
  mem_store32(pack + PACK_FILE_LIST, list);
  mem_store32(dir, 0);
  mem_store32(dir + 4, list);  // the file entry is the key's record, as in a pack of files
  mem_store32(list + PFILE_ALIGN, 16);
  mem_store32(list + PFILE_SIZE, bytes);
  mem_store32(list + PFILE_ADDRESS, data);
  mem_store32(list + PFILE_NAME, 0);
  u32 held = 0;
  game_res_note_bytes(c, 3, handle, data, &held);
  return held;
}

}  // namespace test
