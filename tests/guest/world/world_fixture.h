// Fixture of the world tests: the real IOP side and file service (the IOP client tests' fixture),
// world images and streamed blocks built in file offsets by the test support, the engine heap
// starting where the page map's block of a world load lands (IMAGE), the world file's page map
// laid out as the load does, and the draw-type registry brought up for the draw resources the
// set-up binds.
#pragma once
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "guest/effect_renderers/effect_renderers.h"
#include "guest/render/render.h"
#include "guest/script/script.h"
#include "guest/world/world_image.h"
#include "tests/guest/system/iop_test_support.h"
#include "tests/guest/world/draw_types_support.h"
#include "tests/support/level_files.h"

namespace world_test {

using namespace iop_system_test;

constexpr u32 IMAGE = 0x800000;  // file offset 0 of the resident image: the page map's block
constexpr u32 APP = 0x5f0000, APP_VTABLE = 0x5f0100, APP_SERVICE = 0x0f0300;
constexpr u32 NAME = 0x201200;
// The engine heap (its bottom and free words) from IMAGE on: a world load's first allocation,
// the page map's block, starts the heap.
constexpr u32 HEAP_BOTTOM_WORD = 0x399a60, HEAP_FREE_WORD = 0x399a64;
constexpr u32 HEAP = IMAGE, HEAP_BYTES = 0x400000;
// Packet contexts whose wait ends every chain started (the DMA end interrupt's count catches up).
constexpr u32 FAKE_VIF1 = 0x5f1000, FAKE_GIF = 0x5f1100, FAKE_CONTEXT_TABLE = 0x5f1200;
constexpr u32 FAKE_WAIT = 0x0f0400;
constexpr u32 FILE_REQUEST_ID = 0x10001;  // a request id of the file service's slot kind
// The backdrops' draw type and its node draw, the backdrop panel's; the strand field's draw.
constexpr u16 BACKDROP_TYPE = 0x0010;
constexpr u32 PANEL_DRAW = 0x1ee830, STRAND_DRAW = 0x21f720;

// The log formats of the world code, planted with texts of our own.
inline constexpr std::pair<u32, const char*> WORLD_TEXTS[] = {
    {0x3823e0, "request %s\n"},        {0x382400, "held %s\n"},
    {0x381f10, "----\n"},              {0x381f70, "ready %s %.2f\n"},
    {0x381fa0, "blocks %d %dk\n"},     {0x381fd0, "words %x %x\n"},
    {0x382200, "not read %s\n"},       {0x382230, "bad magic\n"},
    {0x382270, "version %d want %d\n"}, {0x3822c0, "bad sizes\n"},
    {0x3822f0, "read %s error %d\n"},  {0x382010, "world %s\n"},
    {0x382030, "%d %d %d v%d page %dk %dk\n"}, {0x382070, "budget %dk resident %dk %dk\n"},
    {0x3820b0, "%d chunk %dk x%d\n"},  {0x382100, "fits %c\n"},
    {0x382140, "counts %d %d %d\n"},   {0x382180, "records %d %d %d\n"},
    {0x3821d0, "items %d portals %d\n"},
};

// World images are built with the level files' builders of the test support.
using test::FileImage;
using test::WorldImage;

class WorldTest : public IopSystemTest {
 protected:
  void SetUp() override {
    IopSystemTest::SetUp();
    put_bytes(guest::WORLD_MAGIC, {'W', 'R', 'L', 'D'});
    for (auto [address, text] : WORLD_TEXTS) put_string(address, text);
    for (u32 context : {FAKE_VIF1, FAKE_GIF}) put_u32(context, FAKE_CONTEXT_TABLE);
    put_u32(guest::DPK_VIF1_CONTEXT_WORD, FAKE_VIF1);
    put_u32(guest::DPK_GIF_CONTEXT_WORD, FAKE_GIF);
    put_u32(FAKE_CONTEXT_TABLE + guest::DPK_OP_WAIT, FAKE_WAIT);
    on_call(FAKE_WAIT, [this](GuestContext& c) {
      const u32 context = reg_u32(c, R_A0);
      ++waits;
      mem_store32(context + guest::DPK_DONE_COUNT, mem_load32(context + guest::DPK_FRAMES_BEGUN));
    });
    put_u32(HEAP_BOTTOM_WORD, HEAP);
    put_u32(HEAP_FREE_WORD, HEAP_BYTES);
    world_draw_test::bring_up_draw_types(ctx);
    put_u32(guest::APP_OBJECT, APP);
    put_u32(APP, APP_VTABLE);
    put_u32(APP_VTABLE + 36, APP_SERVICE);
    // The application's per-frame service sends the command batch and lets the IOP answer.
    on_call(APP_SERVICE, [this](GuestContext& c) {
      ++frames;
      if (forced_status != 0) {
        for (u32 k = 0; k < 8; ++k)
          if (get_u8(slot_at(k) + SL_FREE) == 0) put_u32(slot_at(k) + SL_STATUS, forced_status);
        return;
      }
      if (!iop_up) return;
      guest::iopcmd_flush(c);
      settle();
    });
  }

  // The page map of the world file as the load lays it out from the image's header, on the
  // engine heap as it stands at the start of a level: file offset 0 at IMAGE.
  void map(const FileImage& image) {
    using namespace guest;
    put_u32(HEAP_BOTTOM_WORD, HEAP);
    put_u32(HEAP_FREE_WORD, HEAP_BYTES);
    pagemap_reset(ctx);
    pagemap_init(ctx, s32(image.r32(WD_PAGE_SIZE)), s32(image.r32(WD_RESIDENT_SIZE)),
                 s32(image.r32(WD_CHUNK_COUNT)), s32(image.r32(WD_CHUNK_SIZE)),
                 s32(image.r32(WD_BUDGET)));
    ASSERT_EQ(pagemap_translate(ctx, 0), IMAGE);
  }
  // A stream slot of the page map for the bytes of file offset `offset` (whole pages); the
  // address they are read to.
  u32 map_block(u32 offset, const FileImage& block) {
    const u32 page = mem_load32(guest::PAGEMAP + guest::PM_PAGE);
    guest::pagemap_map_slot(ctx, offset, (u32(block.bytes.size()) + page - 1) / page * page);
    const u32 at = guest::pagemap_translate(ctx, offset);
    put_bytes(at, block.bytes);
    return at;
  }

  static u32 data() { return mem_load32(guest::WORLD_DATA_WORD); }
  static u32 item_record(u32 i) { return mem_load32(mem_load32(data() + guest::WD_ITEMS) + 4 * i); }

  // Puts an image at IMAGE (the resident map) and makes it the loaded world, set up or not.
  void place(const FileImage& image) {
    map(image);
    put_bytes(IMAGE, image.bytes);
    put_u32(guest::WORLD_DATA_WORD, IMAGE);
  }
  void place_and_set_up(const FileImage& image) {
    place(image);
    guest::world_data_setup(ctx, IMAGE, 0.0f);
  }
  u32 at(u32 offset) const { return IMAGE + offset; }

  // The IOP side and the file service, as the system start-up brings them up.
  void bring_iop_up() {
    link_up();
    iop_up = true;
  }

  // A file-service slot standing for the open world file, its status set by the test.
  void plant_file_slot(u32 status) {
    put_u32(guest::WORLD_FILE_REQUEST, FILE_REQUEST_ID);
    put_u32(slot_at(0) + SL_ID, FILE_REQUEST_ID);
    put_u8(slot_at(0) + SL_FREE, 0);
    put_u32(slot_at(0) + SL_STATUS, status);
  }
  void set_file_status(u32 status) { put_u32(slot_at(0) + SL_STATUS, status); }

  int frames = 0, waits = 0;
  u32 forced_status = 0;
  bool iop_up = false;
};

}  // namespace world_test
