// Scene files as the scene player takes them from the file service: the check against the bytes
// read, then, for an accepted file, the relocation of its record chain, the sequencer's flag
// scan and the sound stream preload. An accepted file whose chain the sequencer's record walk
// can leave is a finding. With placement bit 1 the same bytes are a scene record of a level's
// pack (type 1003): the bytes reported are those the pack read for it, noted as the resource
// directory notes them, and the directory's constructor of the class checks and relocates it;
// a change in the bytes placed behind the resource (the rest of the input, then 0x400 zeroed
// bytes or guest RAM's end) is a finding too.
//
// Input: u8 placement (bit 0: the buffer ends at the end of RAM, else it lies at 0x100000 in
// zeroed low RAM; bit 1: a scene record of a pack), u32 byte count the file service reports or
// the pack read (cut to the bytes placed), then the file's bytes.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/sequencer/sequencer.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace guest;

constexpr u32 LOW_BUFFER = 0x100000, OUT = 0x1f3000, OBJECT = 0x1f4000, STACK_TOP = 0x1800000;
constexpr u32 BEHIND = 0x400;
constexpr size_t MAX_FILE = 0x4000;

// The sequencer's walk of an accepted chain stays inside the file's bytes.
void check_walk(u32 scene, u32 bytes) {
  const u64 end = u64(scene) + bytes;
  u32 steps = 0;
  for (u32 r = mem_load32(scene + SEQSCENE_RECORDS); r != 0; r = seq_record_next(r)) {
    if (r < scene || u64(r) + SEQREC_BODY > end || ++steps > bytes) std::abort();
    if (seq_record_tag(r) == SEQTAG_END) break;
    const u32 size = mem_load16(r + SEQREC_SIZE);
    if (size >= SEQREC_BODY && u64(r) + size > end) std::abort();
  }
}

}  // namespace

int fuzz::one_input(const u8* data, size_t size) {
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  GuestContext& c = g_main_context;
  reg_set_u32(c, R_SP, STACK_TOP);
  mem_store32(SEQ_STREAM, 0);
  mem_store32(SEQ_DEFAULT_STREAM_NAME, 0);
  mem_store32(SEQ_STREAM_FORMAT, 0x7325);  // "%s"
  fuzz::Input in(data, size);
  const u8 placement = in.byte();
  const bool at_end = (placement & 1) != 0, resource = (placement & 2) != 0;
  const u32 reported = in.word();
  size_t n = 0;
  const u8* file = in.bytes(MAX_FILE, &n);
  const u32 scene = at_end ? u32(RAM_SIZE - (n < 32 ? 32 : n)) : LOW_BUFFER;
  mem_write_block(scene, file, n);
  const u32 bytes = reported < n ? reported : u32(n);

  fuzz::IoTrap trap;
  if (resource) {
    res_bytes_note(3, scene, bytes);
    const fuzz::Watch behind(scene, bytes, 0, u32(n) - bytes + BEHIND);
    keyitem_obj_ctor_a(c, OBJECT, scene);
    if (mem_load32(OBJECT + 20) == scene) {
      check_walk(scene, bytes);
      seq_scene_scan_flags(c, scene, OUT);
      seq_stream_preload(c, scene);
    }
    if (behind.changed()) std::abort();  // the record wrote past its bytes
    return 0;
  }
  if (!st15_scene_file_ok(scene, bytes)) return 0;
  seq_reloc_field12(c, scene);
  check_walk(scene, bytes);
  seq_scene_scan_flags(c, scene, OUT);
  seq_stream_preload(c, scene);
  return 0;
}
