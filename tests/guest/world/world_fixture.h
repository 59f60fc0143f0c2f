// Fixture of the world tests: the real IOP side and file service (the IOP client tests' fixture),
// world images and streamed blocks built in file offsets by the test support, and stand-ins for
// the services the world code reaches by address because they are not translated yet: the paged
// address map (a model that places the resident image at IMAGE and each allocation in its own
// window), the world module's accessors (reading the planted image as they are described) and
// recorders for the render, renderer and front-end modules' setters.
#pragma once
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "guest/render/render.h"
#include "guest/script/script.h"
#include "guest/world/world_image.h"
#include "tests/guest/system/iop_test_support.h"
#include "tests/support/level_files.h"

namespace world_test {

using namespace iop_system_test;

constexpr u32 IMAGE = 0x800000;         // file offset 0 of the resident image
constexpr u32 BLOCK_WINDOWS = 0xc00000;  // allocation k of the page map at + 0x40000 k
constexpr u32 BLOCK_WINDOW_BYTES = 0x40000;
constexpr u32 APP = 0x5f0000, APP_VTABLE = 0x5f0100, APP_SERVICE = 0x0f0300;
constexpr u32 NAME = 0x201200;
// The engine heap (its bottom and free words) over a region of its own.
constexpr u32 HEAP_BOTTOM_WORD = 0x399a60, HEAP_FREE_WORD = 0x399a64;
constexpr u32 HEAP = 0x1000000, HEAP_BYTES = 0x400000;
// Packet contexts whose wait ends every chain started (the DMA end interrupt's count catches up).
constexpr u32 FAKE_VIF1 = 0x5f1000, FAKE_GIF = 0x5f1100, FAKE_CONTEXT_TABLE = 0x5f1200;
constexpr u32 FAKE_WAIT = 0x0f0400;
constexpr u32 FILE_REQUEST_ID = 0x10001;  // a request id of the file service's slot kind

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
    plant_page_map();
    plant_world_accessors();
    plant_recorders();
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

  // ---- the paged address map ----
  struct Allocation {
    u32 offset, size, address;
  };
  u32 translate(u32 x) const {
    for (const Allocation& a : allocations)
      if (x >= a.offset && x - a.offset < a.size) return a.address + (x - a.offset);
    return IMAGE + x;
  }
  void plant_page_map() {
    on_call(guest::PAGEMAP_SETUP, [this](GuestContext& c) {
      calls.push_back("pagemap_setup");
      for (int i = 0; i < 5; ++i) setup_args.push_back(reg_u32(c, i < 4 ? R_A0 + i : R_T0));
    });
    on_call(guest::PAGEMAP_TRANSLATE, [this](GuestContext& c) {
      reg_set_u32(c, R_V0, translate(reg_u32(c, R_A0)));
    });
    on_call(guest::PAGEMAP_FIXUP_REF, [this](GuestContext& c) {
      const u32 a = reg_u32(c, R_A0), w = mem_load32(a);
      if (w != 0) mem_store32(a, translate(w));
    });
    on_call(guest::PAGEMAP_LIMIT, [this](GuestContext& c) { reg_set_u32(c, R_V0, map_limit); });
    on_call(guest::PAGEMAP_IN_USE, [this](GuestContext& c) {
      reg_set_u32(c, R_V0, u32(allocations.size()));
    });
    on_call(guest::PAGEMAP_ALLOC, [this](GuestContext& c) {
      u32 k = 0;
      while (std::any_of(allocations.begin(), allocations.end(), [&](const Allocation& a) {
        return a.address == BLOCK_WINDOWS + BLOCK_WINDOW_BYTES * k;
      }))
        ++k;
      allocations.push_back({reg_u32(c, R_A0), reg_u32(c, R_A1), BLOCK_WINDOWS + BLOCK_WINDOW_BYTES * k});
    });
    on_call(guest::PAGEMAP_FREE, [this](GuestContext& c) {
      const u32 offset = reg_u32(c, R_A0);
      freed.push_back(offset);
      allocations.erase(std::remove_if(allocations.begin(), allocations.end(),
                                       [&](const Allocation& a) { return a.offset == offset; }),
                        allocations.end());
    });
  }

  // ---- the world module's accessors, as they are described ----
  static u32 data() { return mem_load32(guest::WORLD_DATA_WORD); }
  static u32 item_record(u32 i) { return mem_load32(mem_load32(data() + guest::WD_ITEMS) + 4 * i); }
  void plant_world_accessors() {
    using namespace guest;
    auto v0 = [this](u32 address, std::function<u32(GuestContext&)> fn) {
      on_call(address, [fn](GuestContext& c) { reg_set_u32(c, R_V0, fn(c)); });
    };
    v0(WORLD_ITEM_COUNT, [](GuestContext&) { return mem_load32(data() + WD_ITEM_COUNT); });
    v0(WORLD_ITEM_DRAW_ROOT, [](GuestContext& c) { return mem_load32(item_record(reg_u32(c, R_A0)) + WI_DRAW_ROOT); });
    v0(WORLD_ITEM_COLL_ROOT, [](GuestContext& c) { return mem_load32(item_record(reg_u32(c, R_A0)) + WI_COLL_ROOT); });
    v0(WORLD_ITEM_IS_PRESENT, [](GuestContext& c) { return wstream_item_is_present(c, s32(reg_u32(c, R_A0))); });
    v0(WORLD_REC160_GET, [](GuestContext& c) { return mem_load32(data() + WD_REC160) + REC160_BYTES * reg_u32(c, R_A0); });
    v0(WORLD_REC24_GET, [](GuestContext& c) { return mem_load32(data() + WD_REC24) + REC24_BYTES * reg_u32(c, R_A0); });
    v0(WORLD_REC24_COUNT, [](GuestContext&) { return mem_load32(data() + WD_REC24_COUNT); });
    v0(WORLD_GET_STATE, [](GuestContext&) { return mem_load32(WORLD_STATE + WS_STATE); });
    v0(WORLD_ITEM_BLOCK_LIST, [](GuestContext& c) {
      const u32 list = mem_load32(item_record(reg_u32(c, R_A0)) + WI_BLOCK_LIST);
      mem_store32(reg_u32(c, R_A1), list != 0 ? mem_load32(list) : 0);
      return list != 0 ? mem_load32(list + 4) : 0;
    });
    v0(WORLD_CHUNK_SOURCE_GET, [](GuestContext& c) {
      const u32 table = mem_load32(mem_load32(data() + WD_PTRLIST) + PTRLIST_TABLE);
      return mem_load32(table + 4 * reg_u32(c, R_A0));
    });
    on_call(WORLD_SET_PASS_STATE, [](GuestContext& c) { mem_store32(WORLD_PASS_STATE, reg_u32(c, R_A0)); });
    record(WORLD_ELEM_RELEASE, "elem_release", 1);
  }

  void plant_recorders() {
    using namespace guest;
    record(RPASS_SET_WORLD_FLAG, "rpass_set_world_flag", 1);
    record(RPASS_SETUP_WORLD, "rpass_setup_world", 3);
    record(TEX_REGISTRY_SETUP, "tex_registry_setup", 4);
    record(TEX_REGISTRY_ADD, "tex_registry_add", 2);
    record(FXR_PARAM_FLAG_SET, "fxr_param_flag_set", 1);
    record(VU1DRAW_N_SETUP, "vu1draw_n_setup", 2);
    record(VU1DRAW_N_SET_ENABLED, "vu1draw_n_set_enabled", 1);
    record(VU1DRAW_L_SET_FLAG, "vu1draw_l_set_flag", 1);
    record(VU1DRAW_L_SET_VALUE, "vu1draw_l_set_value");
    record(VU1DRAW_L_SET_VALUE2, "vu1draw_l_set_value2");
    record(VU1DRAW_L_SET_BYTES3, "vu1draw_l_set_bytes3", 3);
    record(UI_ENV_SET_FLAG, "ui_env_set_flag", 1);
    record(UI_ENV_SET_COLOUR, "ui_env_set_colour", 3);
    record(DTYPE_INDEX_RELEASE, "dtype_index_release", 1);
    record(DTYPE_RECORD_RELEASE, "dtype_record_release", 1);
    record(DRAW_RES_BIND, "draw_res_bind", 2);
    record(DRAW_RES_SET_ENTRY_BYTE2, "draw_res_set_entry_byte2", 2);
    on_call(DRAW_SLOT_RELOCATE, [this](GuestContext& c) {
      const u32 slot = reg_u32(c, R_A0);
      if (const u32 w = mem_load32(slot + DSLOT_RES); w != 0) mem_store32(slot + DSLOT_RES, translate(w));
      calls.push_back("draw_slot_relocate");
    });
    on_call(WLINK_SLOT_ITEM_INDEX, [](GuestContext& c) {
      reg_set_u32(c, R_V0, u32(s32(mem_load32(reg_u32(c, R_A0) + DSLOT_KEY)) >> 16));
    });
  }

  // Puts an image at IMAGE (the resident map) and makes it the loaded world, set up or not.
  void place(const FileImage& image) {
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

  std::vector<Allocation> allocations;
  std::vector<u32> freed, setup_args;
  u32 map_limit = 8;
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
