// The world file load: the 4096-byte header read into a stack buffer and checked, the paged
// address map laid out from it, then the resident image read into that map; both waits keep the
// game alive through the frame clock and the application's frame callback. Also the per-item
// entries, the summary log and the destructor of the world state's camera arrays.
#include <algorithm>
#include <bit>

#include "guest/effect_renderers/effect_renderers.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/system/system.h"
#include "guest/world/world_image.h"
#include "runtime/host/diag.h"

namespace guest {
namespace world_file_detail {

constexpr u32 FMT_NOT_READ = 0x382200, FMT_BAD_MAGIC = 0x382230, FMT_BAD_VERSION = 0x382270,
              FMT_BAD_SIZES = 0x3822c0, FMT_READ_ERROR = 0x3822f0;
constexpr u32 FMT_RULE = 0x381f10, FMT_NAME = 0x382010, FMT_LINE_1 = 0x382030,
              FMT_LINE_2 = 0x382070, FMT_LINE_3 = 0x3820b0, FMT_BUDGET = 0x382100,
              FMT_COUNTS_1 = 0x382140, FMT_COUNTS_2 = 0x382180, FMT_COUNTS_3 = 0x3821d0;
constexpr u32 FILE_MODE_READ = 1;
constexpr u32 WORLD_QUADWORD = 16;  // the bytes of a DMA transfer unit
constexpr u32 WAIT_LOOP = 0x228690, ENTRIES_LOOP = 0x226390;
constexpr u32 CAMERA_BYTES = 1984, CAMERA_ARRAY_COUNT = 4;
constexpr u32 ENTRY_BYTES = 8, ENTRY_VISITED = 0, ENTRY_HAS_SLOT = 1, ENTRY_SLOT = 4;

// Polls the world file's request until it is no longer pending, keeping the game alive.
u32 wait_request(GuestContext& c, u32 state) {
  for (;;) {
    sys_timer_update(c);
    cxx_vcall(c, mem_load32(APP_OBJECT), APP_FRAME_SERVICE_SLOT);
    const u32 status = iopcmd_file_request15(c, mem_load32(state + WS_FILE_REQUEST));
    if (status != FILE_POSTED && status != FILE_HELD) return status;
    guest_back_edge(c, WAIT_LOOP);
  }
}

inline s32 hword(u32 h, u32 field) { return s32(mem_load32(h + field)); }

bool file_refused(const char* why) {
  static host::DiagLimit limit(20);
  if (limit.take()) host::diag("[world] world file refused: %s\n", why);
  return false;
}

// What the page map and the read need of the header beyond its own rules: a resident image
// that holds the header fields and fits the memory budget, and a stream chunk size. The page map
// lays the stream slots one after another behind the resident image and a slot's pages one after
// another in it; the blocks' VIF and GS data go out by DMA, which takes whole quadwords, so pages
// and slots start on quadwords (with pages of at least 16 bytes the resident size, a whole number
// of pages, is whole quadwords too), or a block's packets would be sent from the wrong bytes.
bool header_usable(u32 h) {
  const s32 resident = hword(h, WD_RESIDENT_SIZE), budget = hword(h, WD_BUDGET);
  const s32 chunk = hword(h, WD_CHUNK_SIZE);
  const char* why = nullptr;
  if (resident < s32(WD_STREAM_TEX_B + 4) || resident > budget) why = "resident size";
  else if (chunk <= 0 || chunk % WORLD_QUADWORD != 0) why = "stream chunk size";
  else if (hword(h, WD_PAGE_SIZE) < s32(WORLD_QUADWORD)) why = "page size";
  return why == nullptr || file_refused(why);
}

}  // namespace world_file_detail

using namespace world_file_detail;

u32 world_file_load(GuestContext& c, u32 state, u32 name) {
  GuestFrame frame(c, WD_HEADER_BYTES);
  const u32 h = frame.at(0);
  iopcmd_file_open(c, name, WD_HEADER_BYTES, h, FILE_MODE_READ, state + WS_FILE_REQUEST);
  u32 status = wait_request(c, state);
  iopcmd_file_read_sync(c, state + WS_FILE_REQUEST);
  if (status == FILE_FAILED) {
    log_printf(c, FMT_NOT_READ, name);
    return 0;
  }
  if (status != FILE_DONE) return 0;
  if (world_header_magic_ok(c, h) == 0) {
    log_printf(c, FMT_BAD_MAGIC);
    return 0;
  }
  if (hword(h, WD_VERSION) != WORLD_VERSION) {
    log_printf(c, FMT_BAD_VERSION, u64(s64(hword(h, WD_VERSION))), u64(WORLD_VERSION));
    return 0;
  }
  if (world_header_sizes_ok(c, h) == 0) {
    log_printf(c, FMT_BAD_SIZES);
    return 0;
  }
  if (!header_usable(h)) return 0;
  pagemap_init(c, hword(h, WD_PAGE_SIZE), hword(h, WD_RESIDENT_SIZE), hword(h, WD_CHUNK_COUNT),
               hword(h, WD_CHUNK_SIZE), hword(h, WD_BUDGET));
  const u32 base = pagemap_translate(c, 0);
  // A page map refused for want of memory holds no image: offset 0 has no address.
  if (base == 0) {
    file_refused("page map");
    return 0;
  }
  const u32 size = mem_load32(h + WD_RESIDENT_SIZE);
  iopcmd_file_open(c, name, size, base, FILE_MODE_READ, state + WS_FILE_REQUEST);
  status = wait_request(c, state);
  if (status == FILE_DONE) {
    // The image is file data: set-up follows its references only once they are known to hold,
    // in the bytes the read moved (the header's resident size may claim more than the file has).
    const u32 read = iopcmd_file_call_sync(c, mem_load32(state + WS_FILE_REQUEST));
    if (!world_image_ok(base, std::min(size, read))) return 0;
    mem_store32(state + WS_DATA, base);
    return 1;
  }
  if (status == FILE_FAILED) {
    log_printf(c, FMT_NOT_READ, name);
  } else if (status == FILE_FAILED_CODE) {
    const u32 code = iopcmd_file_call_sync(c, mem_load32(state + WS_FILE_REQUEST));
    log_printf(c, FMT_READ_ERROR, name, u64(s64(s32(code))));
  }
  return 0;
}
GUEST_FUNCTION(world_file_load, 0x228690)

u32 world_header_magic_ok(GuestContext&, u32 header) {
  for (u32 i = 0; i < 4; ++i)
    if (mem_load8(header + i) != mem_load8(WORLD_MAGIC + i)) return 0;
  return 1;
}
GUEST_FUNCTION(world_header_magic_ok, 0x226d30)

u32 world_header_sizes_ok(GuestContext&, u32 header) {
  const s32 page = hword(header, WD_PAGE_SIZE);
  if (page == 0 || (page & (page - 1)) != 0) return 0;
  for (u32 f : {WD_BUDGET, WD_SIZE_16, WD_RESIDENT_SIZE, WD_SIZE_24}) {
    const s32 v = hword(header, f);
    // The R5900's division of the most negative value by -1 cannot occur: page is a power of 2.
    if (v % page != 0) return 0;
  }
  return 1;
}
GUEST_FUNCTION(world_header_sizes_ok, 0x226da0)

void world_item_entries_alloc(GuestContext& c, u32 list, u32 w) {
  const s32 n = s32(mem_load32(w + WD_ITEM_COUNT));
  const u32 entries = heap_alloc(c, ENTRY_BYTES * u32(n));
  mem_store32(list + 4, entries);
  // A list the heap had no room for holds no entry: no item's visit is kept.
  const s32 kept = entries != 0 ? n : 0;
  mem_store32(list + 0, u32(kept));
  static host::DiagLimit limit(4);
  if (n > 0 && entries == 0 && limit.take())
    host::diag("[world] no room on the heap for the visit entries of %d items\n", n);
  for (s32 i = 0; i < kept; ++i) {
    guest_back_edge(c, ENTRIES_LOOP);
    const u32 e = entries + ENTRY_BYTES * u32(i);
    mem_store8(e + ENTRY_VISITED, 0);
    mem_store8(e + ENTRY_HAS_SLOT, 0);
    mem_store32(e + ENTRY_SLOT, u32(-1));
  }
}
GUEST_FUNCTION(world_item_entries_alloc, 0x226390)

void world_log_summary(GuestContext& c, u32 w, u32 name) {
  auto s = [&](u32 field) { return hword(w, field); };
  auto arg = [](s32 v) { return u64(s64(v)); };
  auto kib = [&](u32 field) { return arg(s(field) / 1024); };
  log_printf(c, FMT_RULE);
  log_printf(c, FMT_NAME, name);
  log_printf(c, FMT_LINE_1, arg(s8(mem_load8(w + 0))), arg(s8(mem_load8(w + 1))),
             arg(s8(mem_load8(w + 2))), arg(s(WD_VERSION)), kib(WD_PAGE_SIZE), kib(WD_SIZE_16));
  log_printf(c, FMT_LINE_2, kib(WD_BUDGET), kib(WD_RESIDENT_SIZE), kib(WD_SIZE_24));
  log_printf(c, FMT_LINE_3, arg(s(WD_WORD_28)), kib(WD_CHUNK_SIZE), arg(s(WD_CHUNK_COUNT)));
  const s32 need = (s(WD_CHUNK_COUNT) * s(WD_CHUNK_SIZE) + s(WD_RESIDENT_SIZE)) / 1024;
  log_printf(c, FMT_BUDGET, s(WD_BUDGET) / 1024 < need ? u64('y') : u64('g'));
  log_printf(c, FMT_COUNTS_1, arg(s(WD_COUNT_56)), arg(s(WD_PASS_VALUE)), arg(s(WD_COUNT_68)));
  log_printf(c, FMT_COUNTS_2, arg(s(WD_REC160_COUNT)), arg(s(WD_REC24_COUNT)), arg(s(WD_COUNT_84)));
  log_printf(c, FMT_COUNTS_3, arg(s(WD_ITEM_COUNT)), arg(s(WD_PORTAL_COUNT)));
  log_printf(c, FMT_RULE);
}
GUEST_FUNCTION(world_log_summary, 0x226e30)

u32 world_state_dtor(GuestContext& c, u32 object, s16 flags) {
  if (object == 0) return 0;
  cxx_array_destroy(c, object + WS_CAMERA_ARRAY_B, CAMERA_ELEMENT_DTOR, CAMERA_BYTES,
                    CAMERA_ARRAY_COUNT);
  cxx_array_destroy(c, object + WS_CAMERA_ARRAY_A, CAMERA_ELEMENT_DTOR, CAMERA_BYTES,
                    CAMERA_ARRAY_COUNT);
  if (flags > 0) operator_delete(c, object);
  return object;
}
GUEST_FUNCTION(world_state_dtor, 0x228970)

}  // namespace guest
