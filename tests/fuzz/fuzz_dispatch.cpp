// The per-item dispatch of a batch set with the owner it is handed with, both as a level's data
// gives them (a world slot's resource with its slot record, a draw item's resource with its
// item, a world's own resource with none): the set bound to the draw-type registry, dispatched
// for one camera on the drawing path as the game's start-up leaves it (tests/support/draw_path.h),
// the frame's lists drawn (the model draw queue flushed by its type's begin, as in every frame)
// and the frame's chains run to their end.
//
// Input: u8 set kind, u8 flags (bit 0: the set has an owner, at OWNER; bit 1: the set is a pack's
// draw resource's element, see below), u8 batch count (at most 8), then for each batch u16
// draw-type id, u16 quadword count, u32 node draw word, u32 data word (made 0 unless it names VIF
// data in the owner bytes as the world check accepts a world batch's: its quadwords by the count,
// or without one a chain that returns), u32 type-specific word; then up to 4 KiB placed at OWNER:
// the owner record and what its words name (an object, its scene object and components, VIF
// data), whose words are guest addresses as they stand. With bit 1 the set, its batches and the
// owner bytes are one pack resource's bytes, noted as the keyed directory notes them, and the
// data words are handed on as they stand: the frame's draw is the one to hold them to the
// resource.
//
// Findings: the run-time's fatal stop (a call where no function starts); any call of a model
// draw (stand-ins at the seven entries abort: no set here is a model's own, so its owner is no
// model's draw object); an item in the model draw queue after the dispatch (it takes a model's
// own batches only); a frame's chain that does not end (a batch's VIF1 data sent as a chain that
// does not come back to the frame's: the wait for the frame never returns).
#include <algorithm>
#include <cstdlib>

#include "guest/display/display.h"
#include "guest/draw_methods/draw_chain.h"
#include "guest/model_draw/model_draw.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "runtime/core/call_overrides.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_draw_path.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr u32 SET = 0x1d0000, OWNER = 0x1e0000, OWNER_BYTES = 0x1000, MAX_BATCHES = 8;
constexpr u32 HEAP = 0x800000, HEAP_TOP = 0x1700000, STACK_TOP = 0x1800000;
constexpr u32 NOTE_SLOT = 3;

void model_draws_abort_once() {
  static bool done = false;
  if (done) return;
  done = true;
  for (u32 i = 0; i < guest::DTYPE_MODEL_DRAW_COUNT; ++i)
    guest_function_override(guest::DTYPE_NODE_DRAWS[guest::DTYPE_MODEL_DRAWS + i],
                            [](GuestContext&) { std::abort(); });
}

}  // namespace

int fuzz::one_input(const u8* data, size_t size) {
  using namespace guest;
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  model_draws_abort_once();
  GuestContext& c = g_main_context;
  reg_set_u32(c, R_SP, STACK_TOP);
  const fuzz::DrawData draw_data;
  test::draw_path_start_up(draw_data.alloc(), HEAP, HEAP_TOP, fuzz::ROOM_LIGHTS);
  // The executable's callback-id table, which binding remaps node draw words through: empty.
  for (u32 k = 0; k < DTYPE_CALLBACK_ID_COUNT * DTYPE_CALLBACK_ID_BYTES; k += 4)
    mem_store32(DTYPE_CALLBACK_IDS + k, 0);

  fuzz::Input in(data, size);
  const u8 kind = in.byte(), flags = in.byte();
  const u32 count = std::min<u32>(in.byte(), MAX_BATCHES);
  mem_store8(SET + DBS_KIND, kind);
  mem_store32(SET + DBS_COUNT, count);
  mem_store32(SET + DBS_BATCHES, SET + DBS_BYTES);
  for (u32 i = 0; i < count; ++i) {
    const u32 b = SET + DBS_BYTES + DB_BYTES * i;
    mem_store32(b + DB_OWNER, SET);
    mem_store16(b + DB_TYPE, in.half());
    mem_store16(b + DB_QWORDS, in.half());
    mem_store32(b + DB_NODE_DRAW, in.word());
    mem_store32(b + DB_DATA, in.word());
    mem_store32(b + DB_PARAMS, in.word());
  }
  size_t n = 0;
  const u8* owner_bytes = in.bytes(OWNER_BYTES, &n);
  mem_write_block(OWNER, owner_bytes, n);
  const u32 owner = (flags & 1) != 0 ? OWNER : 0;
  const bool pack = (flags & 2) != 0;
  res_bytes_forget(NOTE_SLOT);
  if (pack) res_bytes_note(NOTE_SLOT, SET, OWNER + u32(n) - SET);
  // The owner bytes hold the batches' VIF1 data, as a world's block holds its batches': a batch
  // whose data the world check would refuse (a chain that does not return to the frame's is the
  // check's to refuse, not the dispatch's) never reaches the dispatch: its data word is 0, and
  // the frame's draw leaves it out.
  for (u32 i = 0; i < count && !pack; ++i) {
    const u32 b = SET + DBS_BYTES + DB_BYTES * i, d = mem_load32(b + DB_DATA);
    if (d != 0 && !draw_data_inside({OWNER, OWNER + u64(n)}, d, mem_load16(b + DB_QWORDS)))
      mem_store32(b + DB_DATA, 0);
  }

  dtype_bind_records(c, SET, 0);
  const u32 camera = test::draw_path_camera(draw_data.alloc(), fuzz::ROOM_CAMERA);
  vu1prog_reset(c);
  disp_frame_begin(c);
  dtype_frame_begin(c);
  mdraw_queue_reset(c);
  dtype_set_current(c, camera, 1);
  dtype_process_item(c, SET, 0, owner, 0);
  if (mem_load32(MDQ_COUNT) != 0) std::abort();  // the model queue took a batch of no model
  dtype_draw_frame(c);
  disp_frame_end(c);
  disp_wait_packets(c);
  res_bytes_forget(NOTE_SLOT);
  return 0;
}
