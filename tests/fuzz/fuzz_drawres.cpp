// The draw resource reader: a pack's draw resource (offsets from its start), its bytes noted as
// the keyed directory notes the bytes its pack read for one, is checked and prepared in place
// (then prepared again, as a second holder of the same file does), then drawn as a draw item
// submits it, prepared or not (a resource the run-time did not prepare draws nothing, whatever
// its byte +12 says): each of its elements dispatched for one camera on the drawing path as the
// game's start-up leaves it (tests/support/draw_path.h), the frame's lists drawn and the frame's
// chain run to its end.
//
// Input: the resource's bytes (at most 64 KiB), placed at RESOURCE; the 2 MiB behind them hold
// copies of the same bytes back to back (each at the next multiple of 16), as a pack's heap holds
// other resources behind one, and the 64 KiB before them are zeros.
//
// Findings: an access that leaves guest memory for the I/O dispatch while the resource is
// checked and prepared; a preparation that changes a byte outside the resource's bytes (before
// them, or in the copies behind them); a second preparation that changes a byte or answers
// otherwise than the first; a frame's chain that does not end (a batch's VIF1 data
// sent as a chain that does not come back to the frame's: the wait for the frame never returns);
// a draw that changes a byte of low memory below the run-time's own words (a record's words as
// the file gave them, offsets, taken for addresses and written through).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "guest/display/display.h"
#include "guest/draw_methods/draw_items.h"
#include "guest/math/math.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "runtime/core/owned_memory.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_draw_path.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr size_t MAX_RESOURCE = 0x10000;
constexpr u32 HEAP = 0x800000, HEAP_TOP = 0x1700000, STACK_TOP = 0x1800000;
// The resource after the drawing path's records, the watched bytes round it.
constexpr u32 RESOURCE = fuzz::DRAW_DATA_END + 0x10000, BEFORE = 0x10000, BEHIND = 0x200000;
// The draw item that submits it, at the origin, and the reference position.
constexpr u32 ITEM = 0x1f0000, MATRIX = 0x1f0100, POSITION = 0x1f0140;
constexpr u32 NOTE_SLOT = 3;

}  // namespace

int fuzz::one_input(const u8* data, size_t size) {
  using namespace guest;
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  GuestContext& c = g_main_context;
  reg_set_u32(c, R_SP, STACK_TOP);
  const fuzz::DrawData draw_data;
  test::draw_path_start_up(draw_data.alloc(), HEAP, HEAP_TOP, fuzz::ROOM_LIGHTS);

  fuzz::Input in(data, size);
  size_t n = 0;
  const u8* bytes = in.bytes(MAX_RESOURCE, &n);
  const u32 r = RESOURCE, stride = (u32(n) + 15) & ~15u;
  std::memset(mem_host_ptr(r - BEFORE), 0, BEFORE + u32(n) + BEHIND);
  mem_write_block(r, bytes, u32(n));
  for (u32 at = r + stride; stride != 0 && at + n <= r + n + BEHIND; at += stride)
    mem_write_block(at, bytes, u32(n));
  res_bytes_forget(NOTE_SLOT);
  res_bytes_note(NOTE_SLOT, r, u32(n));

  // Prepared as a file brings it (the directory's prepare), then again for a second holder: a
  // resource whose header lies outside its bytes is refused unread, one that arrives flagged
  // prepared is refused (its words are the input's, not what preparation made), and one the
  // run-time prepared is prepared once.
  {
    const std::vector<u8> before(mem_host_ptr(r - BEFORE), mem_host_ptr(r + u32(n) + BEHIND));
    const fuzz::IoTrap trap;
    const bool kept = draw_res_prepare_loaded(c, r);
    const u8* after = static_cast<const u8*>(mem_host_ptr(r - BEFORE));
    for (u32 i = 0; i < before.size(); ++i)
      if (after[i] != before[i] && (i < BEFORE || i >= BEFORE + n))
        std::abort();  // preparation wrote outside the resource's bytes
    const std::vector<u8> once(after, after + before.size());
    if (draw_res_prepare_loaded(c, r) != kept) std::abort();
    if (std::memcmp(after, once.data(), once.size()) != 0) std::abort();  // prepared twice
  }

  draw_item_init(c, ITEM);
  draw_item_set_resource(c, ITEM, r);
  mat4_identity(c, MATRIX);
  for (u32 k = 0; k < 16; k += 4) mem_store32(POSITION + k, 0);
  const u32 camera = test::draw_path_camera(draw_data.alloc(), fuzz::ROOM_CAMERA);
  vu1prog_reset(c);
  disp_frame_begin(c);
  dtype_frame_begin(c);
  dtype_set_current(c, camera, 1);
  draw_item_submit(c, ITEM, camera, MATRIX, 0, 0, POSITION, 0);
  dtype_draw_frame(c);
  disp_frame_end(c);
  disp_wait_packets(c);
  {
    const NullPageQuiet quiet;  // the target's own check of low memory
    for (u32 a = 0; a < owned::LIBC_STATE; a += 4)
      if (mem_load32(a) != 0) std::abort();  // written through an offset taken for an address
  }
  res_bytes_forget(NOTE_SLOT);
  return 0;
}
