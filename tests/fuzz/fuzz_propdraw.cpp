// The prop's draw data block: its records, entries, sections and items (offsets from its start)
// are checked, prepared in place and bound for two objects (each gets its own copy of the draw
// records, bound to the draw types the engine's start-up registers), then checked again as
// prepared. Then each object's records are dispatched for one camera on the drawing path as the
// game's start-up leaves it (tests/support/draw_path.h), as a prop draws them (a model's own,
// with its draw object), the frame's lists drawn into the packet contexts and the chains run
// through the DMAC into VU1's programs and the GS, which draws synchronously: the material calls
// and node draws the entries name are called as the frame's draw calls them, each model entry with
// its object's parameter record (whose texture Surface is a small one of the target's); the
// executable's callback-id table maps the model types' node draw id to the model renderer's first
// draw, and the model renderer's draws, which need a whole model, are a stand-in that answers that
// it drew the node. The entries' VIF1 data words are the block's as its file gives them (guest
// addresses).
//
// Input: the block's bytes (at most 16 KiB), placed so that they end where guest RAM ends. The
// engine heap lies below them. Findings: any access that leaves guest memory for the I/O dispatch
// while the block is checked, prepared and bound; a frame's VIF1 chain that does not end at its
// own end tag (an entry's data that ended the transfer, or ran on without returning).
#include "guest/display/display.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "guest/script_types_1/props.h"
#include "runtime/core/call_overrides.h"
#include "runtime/core/startup.h"
#include "runtime/dma_vif_vu/dmac.h"
#include "tests/fuzz/fuzz_draw_path.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr size_t MAX_BLOCK = 0x4000;
constexpr u32 OBJECTS = 0x1f0000, OWNER = 0x1f1000, TEXTURE = 0x1f1100, TEXELS = 0x1f1200;
constexpr u32 HEAP = 0x800000, HEAP_TOP = 0x1700000, STACK_TOP = 0x1800000;
constexpr u32 MODEL_DRAW_ID = 0x2010;

void model_draws_drawn_once() {
  static bool done = false;
  if (done) return;
  done = true;
  for (u32 i = 0; i < guest::DTYPE_MODEL_DRAW_COUNT; ++i)
    guest_function_override(guest::DTYPE_NODE_DRAWS[guest::DTYPE_MODEL_DRAWS + i],
                            [](GuestContext& c) { reg_set_u32(c, R_V0, 1); });
}

}  // namespace

int fuzz::one_input(const u8* data, size_t size) {
  using namespace guest;
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  model_draws_drawn_once();
  GuestContext& c = g_main_context;
  reg_set_u32(c, R_SP, STACK_TOP);
  const fuzz::DrawData draw_data;
  test::draw_path_start_up(draw_data.alloc(), HEAP, HEAP_TOP, fuzz::ROOM_LIGHTS);
  for (u32 k = 0; k < DTYPE_CALLBACK_ID_COUNT * DTYPE_CALLBACK_ID_BYTES; k += 4)
    mem_store32(DTYPE_CALLBACK_IDS + k, 0);
  mem_store32(DTYPE_CALLBACK_IDS + 4, MODEL_DRAW_ID);
  mem_store32(DTYPE_CALLBACK_IDS + 8, DTYPE_NODE_DRAWS[DTYPE_MODEL_DRAWS]);
  fuzz::Input in(data, size);
  const u32 block = fuzz::place_at_ram_end(in, MAX_BLOCK);
  {
    const fuzz::IoTrap trap;
    for (u32 k = 0; k < 2; ++k) {
      const u32 o = OBJECTS + PROP_BYTES * k;
      prop_bind_draw_data(c, o, block, o + PROP_RECORD_COUNT, o + PROP_RECORDS);
    }
    (void)prop_draw_block_ok(c, block);
  }

  // One frame of both objects' records, each with its parameter record's Surface (8 x 8 texels,
  // 32-bit) and a draw object (zeroed: no model, not detached).
  surface_init(c, TEXTURE, 1, 8, 8, 0);
  mem_store32(TEXTURE + SURFACE_LEVEL_DATA, TEXELS);
  const u32 camera = test::draw_path_camera(draw_data.alloc(), fuzz::ROOM_CAMERA);
  vu1prog_reset(c);
  disp_frame_begin(c);
  dtype_frame_begin(c);
  dtype_set_current(c, camera, 1);
  for (u32 k = 0; k < 2; ++k) {
    const u32 o = OBJECTS + PROP_BYTES * k;
    mem_store32(o + PROP_PARAM_WORD, TEXTURE);
    const u32 records = mem_load32(o + PROP_RECORDS);
    for (s32 i = 0; i < s32(mem_load32(o + PROP_RECORD_COUNT)); ++i)
      dtype_process_model_item(c, records + PROPDR_BYTES * u32(i), 0, OWNER, 0);
  }
  dtype_draw_frame(c);
  disp_frame_end(c);
  // The chain was run when the frame ended: it stopped at its own end tag.
  const u32 vif1 = mem_load32(DPK_VIF1_CONTEXT_WORD);
  if (mem_load32(vif1 + DPK_KICK_ADDR) != 0) {
    const u32 end_tag = mem_load32(vif1 + DPK_WRITE_PTR) - 16;
    const DmaChannel& ch = dma_channels[DMA_VIF1];
    if (((ch.tadr ^ end_tag) & (RAM_SIZE - 16)) != 0 || (ch.chcr >> 28 & 7) != 7)
      __builtin_trap();
  }
  disp_wait_packets(c);
  return 0;
}
