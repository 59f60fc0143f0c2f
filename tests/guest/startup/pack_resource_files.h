// Files of the keyed resource directory's classes that rewrite their data in place, as a pack
// brings them: a scene record (type 1003) and a routine library (type 9000).
#pragma once
#include <cstring>
#include <vector>

#include "guest/script/script.h"
#include "guest/sequencer/sequencer.h"
#include "tests/support/level_files.h"

namespace startup_test {

// A scene of one wait record and its end record, the chain 4 bytes past the header.
inline std::vector<u8> scene_record_file() {
  std::vector<u8> b(48);
  test::put_le32(b, guest::SEQSCENE_RECORDS, 28);
  test::put_le32(b, 28, 8 | u32(guest::SEQTAG_WAIT) << 16);
  test::put_le32(b, 36, 4 | u32(guest::SEQTAG_END) << 16);
  return b;
}

// A routine library of one definition with one track, whose action names a parameter block
// (its tag "RLIB", which the game's tag word must hold).
inline std::vector<u8> routine_library_file() {
  constexpr u32 DEFS = 0x20, TRACKS = DEFS + guest::RDEF_BYTES, BLOCK = TRACKS + 36;
  std::vector<u8> b(BLOCK + 8);
  std::memcpy(b.data(), "RLIB", 4);
  test::put_le32(b, guest::RLIB_VERSION, guest::ROUTINE_LIBRARY_VERSION);
  test::put_le32(b, guest::RLIB_DEF_COUNT, 1);
  test::put_le32(b, guest::RLIB_DEFS, DEFS);
  test::put_le32(b, DEFS + guest::RDEF_TRACK_COUNT, 1);
  test::put_le32(b, DEFS + guest::RDEF_TRACKS, TRACKS);
  test::put_le32(b, TRACKS + guest::RTRACK_ACTION, 0x3004);
  test::put_le32(b, TRACKS + guest::RTRACK_ACTION + 8, BLOCK);
  return b;
}

}  // namespace startup_test
