// Data packs: a file loaded whole into a buffer through the file service, polled frame by frame,
// checked and relocated, followed by the files it lists, each loaded behind it at its own
// alignment; and the lookups of its directory records. Also the load hook of routine libraries.
//
// A pack is a file's contents and is not trusted. Its size comes from the file service (the
// transfer's byte count); before relocation every offset and count of the header, the directory
// and the file list must lie inside those bytes, the free area must start behind them and inside
// the buffer, and the areas that relocation writes must not overlap, so that each offset is
// relocated once. A pack that breaks this fails its load unrelocated, with a "[pack]" line.
// File names reach the disc only through the file service, which confines them to the data root.
// The words of its directory records are the file's own: a resource's size is taken from what
// the loader itself read and, in the pack's own bytes, ends where the next resource the pack
// places or one of its tables starts; a record may shorten that but not pass it.
#include <algorithm>
#include <bit>

#include "guest/math/math.h"
#include "guest/platform/libc.h"
#include "guest/script/pack_paths.h"
#include "guest/script/script_internal.h"
#include "runtime/host/diag.h"

namespace guest {
namespace data_packs_detail {

// Game data: the header words, the two file-name parts and the log formats.
constexpr u32 PACK_WORD_A = 0x3834e8, PACK_WORD_B = 0x3834f0;
constexpr u32 PACK_NAME_PART_B = 0x3834f8, PACK_NAME_PART_A = 0x383500;
constexpr u32 FMT_PACK_LOAD = 0x383510, FMT_PACK_OPTIONAL_MISSING = 0x383530,
              FMT_PACK_MISSING = 0x383550, FMT_PACK_TOO_SMALL = 0x383580,
              FMT_PACK_FAILED = 0x3835c0, FMT_PACK_MAGIC_A = 0x3835f0, FMT_PACK_MAGIC_B = 0x383620,
              FMT_PACK_VERSION = 0x383650, FMT_PACK_FILES_FAILED = 0x3836c0,
              FMT_PACK_LOADED = 0x3836e8, FMT_PACK_NO_ROOM = 0x3836f0,
              FMT_PACK_FILE_MISSING = 0x383730, FMT_PACK_FILE_FAILED = 0x383760,
              FMT_PACK_SOME_MISSING = 0x383788;
constexpr s32 PACK_FORMAT_VERSION = 1;

// Transfer statuses of the file service.
constexpr u32 XFER_ENDED = 2, XFER_NOT_OPENED = 3, XFER_TOO_SMALL = 4, XFER_POSTED = 5,
              XFER_HELD = 6, XFER_DONE = 7, XFER_FAILED = 9;

constexpr u32 ROUTINE_RESOURCE_LIBRARY = 20;

constexpr u32 PACK_POLL_HEAD = 0x24f910, PACK_FILES_HEAD = 0x24fdf0, PACK_RELOCATE_HEAD = 0x24fc90,
              PACK_FIND_HEAD = 0x24fd40;
constexpr u32 LOCAL_ID_BYTES = 16;
constexpr f32 KIB = 1024.0f;

inline u32 word(u32 pack, u32 field) { return mem_load32(pack + field); }
inline s32 count(u32 pack, u32 field) { return s32(mem_load32(pack + field)); }
inline void add_to(u32 address, u32 v) { mem_store32(address, mem_load32(address) + v); }
inline u64 as_double(f32 v) { return std::bit_cast<u64>(double(v)); }

// The unsigned conversion the game's compiler emits: signed, then 2^32 added when negative.
f32 u32_to_f32(u32 v) {
  const f32 f = fpu_cvt_s(s32(v));
  return s32(v) < 0 ? fpu_add(f, 4294967296.0f) : f;
}
inline f32 kib(u32 bytes) { return fpu_div(u32_to_f32(bytes), KIB); }

// Polls a transfer once per frame until it has ended: the frame clock steps, the application
// object's per-frame service runs, and the status goes to the shared status word.
u32 poll_transfer(GuestContext& c, u32 id) {
  for (;;) {
    sys_timer_update(c);
    const u32 app = mem_load32(APP_OBJECT);
    cxx_vcall(c, app, APP_FRAME_SERVICE_SLOT);
    const u32 status = iopcmd_file_request15(c, id);
    mem_store32(PACK_STATUS, status);
    if (status != XFER_POSTED && status != XFER_HELD) return status;
    guest_back_edge(c, PACK_POLL_HEAD);
  }
}

void pack_diag(u32 pack, const char* what, u64 value) {
  static host::DiagLimit limit(50);
  if (limit.take())
    host::diag("[pack] pack at 0x%08x refused: %s (%llu)\n", pack, what, (unsigned long long)value);
}

// [offset, offset + bytes) lies within the first `loaded` bytes.
inline bool inside(u64 offset, u64 bytes, u64 loaded) { return offset + bytes <= loaded; }

// A NUL ends the text at `offset` before the end of the loaded bytes.
bool text_inside(u32 pack, u32 offset, u32 loaded) {
  for (u32 i = offset; i < loaded; ++i)
    if (mem_load8(pack + i) == 0) return true;
  return false;
}

}  // namespace data_packs_detail

bool pack_layout_ok(u32 pack, u32 loaded, u32 capacity) {
  using namespace data_packs_detail;
  if (mem_region_left(pack) < u64(capacity))
    return pack_diag(pack, "buffer beyond memory", capacity), false;
  if (loaded < PACK_HEADER_BYTES || loaded > capacity)
    return pack_diag(pack, "loaded size", loaded), false;
  const u32 used = word(pack, PACK_USED);
  if (used < loaded || used > capacity) return pack_diag(pack, "free area offset", used), false;
  // A count without its table would make the lookups and the file loads walk from address 0.
  if (word(pack, PACK_DIR) == 0 && count(pack, PACK_DIR_COUNT) > 0)
    return pack_diag(pack, "directory count without a directory", word(pack, PACK_DIR_COUNT)),
           false;
  if (word(pack, PACK_FILE_LIST) == 0 && count(pack, PACK_FILE_COUNT) > 0)
    return pack_diag(pack, "file count without a file list", word(pack, PACK_FILE_COUNT)), false;
  u64 dir_lo = 0, dir_hi = 0, files_lo = 0, files_hi = 0;
  if (const u32 dir = word(pack, PACK_DIR); dir != 0) {
    const s32 n = count(pack, PACK_DIR_COUNT);
    dir_lo = dir;
    dir_hi = u64(dir) + PDIR_BYTES * u64(n > 0 ? n : 0);
    if (dir % 4 != 0 || dir < PACK_HEADER_BYTES || !inside(dir_lo, dir_hi - dir_lo, loaded))
      return pack_diag(pack, "directory offset", dir), false;
    for (s32 i = 0; i < n; ++i) {
      const u32 record = word(pack + dir + PDIR_BYTES * u32(i), PDIR_RECORD);
      if (record % 4 != 0 || !inside(record, PREC_BYTES, loaded))
        return pack_diag(pack, "directory record offset", record), false;
    }
  }
  if (const u32 list = word(pack, PACK_FILE_LIST); list != 0) {
    const s32 n = count(pack, PACK_FILE_COUNT);
    files_lo = list;
    files_hi = u64(list) + PFILE_BYTES * u64(n > 0 ? n : 0);
    if (list % 4 != 0 || list < PACK_HEADER_BYTES || !inside(files_lo, files_hi - files_lo, loaded))
      return pack_diag(pack, "file list offset", list), false;
    const bool loads = word(pack, PACK_FILES_FLAG) != 0;
    for (s32 i = 0; i < n; ++i) {
      const u32 name = word(pack + list + PFILE_BYTES * u32(i), PFILE_NAME);
      if ((name != 0 || loads) && (name == 0 || !text_inside(pack, name, loaded)))
        return pack_diag(pack, "file name offset", name), false;
    }
  }
  if (dir_lo < files_hi && files_lo < dir_hi)
    return pack_diag(pack, "directory and file list overlap", dir_lo), false;
  return true;
}

u32 select_record_by_flag(GuestContext&) {
  using namespace data_packs_detail;
  return mem_load8(PACK_DISPLAY_MODE) == 0 ? PACK_NAME_PART_A : PACK_NAME_PART_B;
}
GUEST_FUNCTION(select_record_by_flag, 0x24f8d0)

void clear_and_mark(GuestContext&, u32 pack_pointer) {
  mem_store32(pack_pointer, 0);
  mem_store32(PACK_STATUS, 1);
}
GUEST_FUNCTION(clear_and_mark, 0x24f900)

u32 pack_check_magic0(GuestContext&, u32 pack) {
  return mem_load32(pack + PACK_MAGIC_A) == mem_load32(data_packs_detail::PACK_WORD_A) ? 1 : 0;
}
GUEST_FUNCTION(pack_check_magic0, 0x24fd80)

u32 pack_check_magic4(GuestContext&, u32 pack) {
  return mem_load32(pack + PACK_MAGIC_B) == mem_load32(data_packs_detail::PACK_WORD_B) ? 1 : 0;
}
GUEST_FUNCTION(pack_check_magic4, 0x24fda0)

u32 pack_check_version(GuestContext&, u32 pack) {
  return s32(mem_load32(pack + PACK_VERSION)) == data_packs_detail::PACK_FORMAT_VERSION ? 1 : 0;
}
GUEST_FUNCTION(pack_check_version, 0x24fdc0)

void pack_relocate(GuestContext& c, u32 pack) {
  using namespace data_packs_detail;
  if (word(pack, PACK_DIR) != 0) {
    add_to(pack + PACK_DIR, pack);
    for (s32 i = 0; i < count(pack, PACK_DIR_COUNT); ++i) {
      add_to(word(pack, PACK_DIR) + PDIR_BYTES * u32(i) + PDIR_RECORD, pack);
      guest_back_edge(c, PACK_RELOCATE_HEAD);
    }
  }
  if (word(pack, PACK_FILE_LIST) != 0) {
    add_to(pack + PACK_FILE_LIST, pack);
    for (s32 i = 0; i < count(pack, PACK_FILE_COUNT); ++i) {
      const u32 e = word(pack, PACK_FILE_LIST) + PFILE_BYTES * u32(i);
      if (mem_load32(e + PFILE_ADDRESS) != 0) add_to(e + PFILE_ADDRESS, pack);
      if (mem_load32(e + PFILE_NAME) != 0) add_to(e + PFILE_NAME, pack);
      guest_back_edge(c, PACK_RELOCATE_HEAD);
    }
  }
}
GUEST_FUNCTION(pack_relocate, 0x24fc90)

u32 pack_has_files(GuestContext&, u32 pack) {
  return mem_load32(pack + PACK_FILES_FLAG) != 0 ? 1 : 0;
}
GUEST_FUNCTION(pack_has_files, 0x24fde0, 0x19d1a0)

// An alignment of 0 places a file with no gap. A byte count above the room left (which the file
// service never reports) is taken as a destination too small.
u32 pack_load_files(GuestContext& c, u32 pack, u32 room, u32 at) {
  using namespace data_packs_detail;
  u32 e = word(pack, PACK_FILE_LIST);
  log_set_progress(c, 0.0f);
  log_show_progress(c, 1);
  u32 result = 1;
  GuestFrame frame(c, LOCAL_ID_BYTES);
  const u32 id_word = frame.at(0);
  for (s32 i = 0; i < count(pack, PACK_FILE_COUNT); ++i) {
    const u32 alignment = mem_load32(e + PFILE_ALIGN);
    const u32 rest = alignment != 0 ? at % alignment : 0;
    const u32 pad = rest == 0 ? 0 : alignment - rest;
    if (room < pad) {
      log_show_progress(c, 0);
      log_printf(c, FMT_PACK_NO_ROOM, as_double(kib(pad)), as_double(kib(room)));
      return 0;
    }
    add_to(pack + PACK_USED, pad);
    at += pad;
    room -= pad;
    const u32 name = mem_load32(e + PFILE_NAME);
    iopcmd_file_open(c, name, room, at, 0, id_word);
    u32 status = poll_transfer(c, mem_load32(id_word));
    if (status == XFER_ENDED) return 0;
    const u32 n = iopcmd_file_call_sync(c, mem_load32(id_word));
    iopcmd_file_read_sync(c, id_word);
    if (status == XFER_DONE && n > room) status = XFER_TOO_SMALL;
    switch (status) {
      case XFER_DONE:
        mem_store32(e + PFILE_SIZE, n);
        mem_store32(e + PFILE_ADDRESS, at);
        add_to(pack + PACK_USED, n);
        at += n;
        room -= n;
        e += PFILE_BYTES;
        log_set_progress(c, fpu_div(fpu_cvt_s(i + 1), fpu_cvt_s(count(pack, PACK_FILE_COUNT))));
        break;
      case XFER_NOT_OPENED:
        log_printf(c, FMT_PACK_FILE_MISSING, name);
        result = 0;
        e += PFILE_BYTES;
        break;
      case XFER_TOO_SMALL:
        log_printf(c, FMT_PACK_NO_ROOM, as_double(kib(n)), as_double(kib(room)));
        log_show_progress(c, 0);
        return 0;
      case XFER_FAILED:
        log_printf(c, FMT_PACK_FILE_FAILED, name);
        log_show_progress(c, 0);
        return 0;
      default:
        log_show_progress(c, 0);
        return 0;
    }
    guest_back_edge(c, PACK_FILES_HEAD);
  }
  log_show_progress(c, 0);
  if (result == 0) log_printf(c, FMT_PACK_SOME_MISSING);
  return result;
}
GUEST_FUNCTION(pack_load_files, 0x24fdf0)

u32 op_start_and_poll(GuestContext& c, u32 pack_pointer, u32 capacity, u32 buffer, u32 name,
                      u32 optional) {
  using namespace data_packs_detail;
  log_printf(c, FMT_PACK_LOAD, name);
  GuestFrame frame(c, LOCAL_ID_BYTES);
  const u32 id_word = frame.at(0);
  iopcmd_file_open(c, name, capacity, buffer, 0, id_word);
  const u32 status = poll_transfer(c, mem_load32(id_word));
  if (status == XFER_ENDED) return 0;
  const u32 n = iopcmd_file_call_sync(c, mem_load32(id_word));
  iopcmd_file_read_sync(c, id_word);
  switch (status) {
    case XFER_DONE:
      if (pack_check_magic0(c, buffer) == 0) {
        log_printf(c, FMT_PACK_MAGIC_A);
        return 0;
      }
      if (pack_check_magic4(c, buffer) == 0) {
        log_printf(c, FMT_PACK_MAGIC_B);
        return 0;
      }
      if (pack_check_version(c, buffer) == 0) {
        log_printf(c, FMT_PACK_VERSION, u32(PACK_FORMAT_VERSION), word(buffer, PACK_VERSION));
        return 0;
      }
      if (!pack_layout_ok(buffer, n, capacity)) return 0;
      pack_relocate(c, buffer);
      if (pack_has_files(c, buffer) != 0) {
        const u32 used = word(buffer, PACK_USED);
        if (pack_load_files(c, buffer, capacity - used, buffer + used) == 0) {
          log_printf(c, FMT_PACK_FILES_FAILED, name);
          return 0;
        }
      }
      mem_store32(pack_pointer, buffer);
      log_printf(c, FMT_PACK_LOADED);
      return 1;
    case XFER_NOT_OPENED:
      log_printf(c, optional == 0 ? FMT_PACK_MISSING : FMT_PACK_OPTIONAL_MISSING, name);
      return 0;
    case XFER_TOO_SMALL:
      log_printf(c, FMT_PACK_TOO_SMALL, name, n);
      return 0;
    default:
      log_printf(c, FMT_PACK_FAILED, name, status);
      return 0;
  }
}
GUEST_FUNCTION(op_start_and_poll, 0x24f910)

u32 pack_find_entry(GuestContext& c, u32 pack, u32 id) {
  using namespace data_packs_detail;
  for (s32 i = 0; i < count(pack, PACK_DIR_COUNT); ++i) {
    const u32 entry = word(pack, PACK_DIR) + PDIR_BYTES * u32(i);
    if (mem_load32(entry + PDIR_ID) == id) return entry;
    guest_back_edge(c, PACK_FIND_HEAD);
  }
  return 0;
}
GUEST_FUNCTION(pack_find_entry, 0x24fd40)

u32 deref_field16(GuestContext&, u32 pack_pointer) {
  const u32 pack = mem_load32(pack_pointer);
  return pack != 0 ? mem_load32(pack + PACK_USED) : 0;
}
GUEST_FUNCTION(deref_field16, 0x24fb90)

namespace data_packs_detail {

u32 pack_record_word(GuestContext& c, u32 pack_pointer, u32 id, u32 field) {
  const u32 pack = mem_load32(pack_pointer);
  if (pack == 0) return 0;
  const u32 entry = pack_find_entry(c, pack, id);
  if (entry == 0) return 0;
  const u32 record = mem_load32(entry + PDIR_RECORD);
  return record != 0 ? mem_load32(record + field) : 0;
}

}  // namespace data_packs_detail

u32 pack_entry_word4(GuestContext& c, u32 pack_pointer, u32 id) {
  return data_packs_detail::pack_record_word(c, pack_pointer, id, PREC_WORD4);
}
GUEST_FUNCTION(pack_entry_word4, 0x24fbb0)

u32 pack_entry_word8(GuestContext& c, u32 pack_pointer, u32 id) {
  return data_packs_detail::pack_record_word(c, pack_pointer, id, PREC_WORD8);
}
GUEST_FUNCTION(pack_entry_word8, 0x24fc00)

u32 pack_entry_word12(GuestContext& c, u32 pack_pointer, u32 id) {
  return data_packs_detail::pack_record_word(c, pack_pointer, id, PREC_WORD12);
}
GUEST_FUNCTION(pack_entry_word12, 0x24fc50)

namespace data_packs_detail {

// Bytes [lo, hi) of guest memory; hi 0: none.
struct Span {
  u64 lo = 0, hi = 0;
};

// The resource that the pack places round `address` inside `within`: from the last start at or
// before it that the pack's directory (its records' data words) or its file list (its entries'
// address words) places, else within's start, up to the first start past it or the first of the
// pack's own tables past it (its directory, the records its entries name, its file list and the
// file names, which the header may place anywhere), else within's end; so a resource ends where
// the next one or a table starts, whatever size its entry claims. None where a table holds the
// address: the tables are no resource's.
Span placed_round(GuestContext& c, u32 pack, u32 address, Span within) {
  Span s = within;
  bool in_table = false;
  auto place = [&s, address](u64 at) {
    if (at > address && at < s.hi) s.hi = at;
    if (at <= address && at > s.lo) s.lo = at;
  };
  auto table = [&s, &in_table, address](u64 lo, u64 hi) {
    if (address >= lo && address < hi) in_table = true;
    if (lo > address && lo < s.hi) s.hi = lo;
  };
  // A name starting at or before the address holds it when no NUL lies between: the text after
  // the last NUL before the address, searched once and no further back than the pack's start.
  u64 text_from = ~u64(0);
  auto name_holds = [&](u32 name) {
    if (text_from == ~u64(0)) {
      text_from = pack;
      for (u64 a = address; a > pack; --a, guest_back_edge(c, PACK_FIND_HEAD))
        if (mem_load8(u32(a - 1)) == 0) {
          text_from = a;
          break;
        }
    }
    return name >= text_from;
  };
  if (const u32 dir = word(pack, PACK_DIR); dir != 0) {
    const s32 n = count(pack, PACK_DIR_COUNT);
    const u32 room = mem_region_left(dir) / PDIR_BYTES;
    const u32 entries = n > 0 ? std::min(u32(n), room) : 0;
    table(dir, u64(dir) + PDIR_BYTES * u64(entries));
    for (u32 i = 0; i < entries; ++i, guest_back_edge(c, PACK_FIND_HEAD)) {
      const u32 record = mem_load32(dir + PDIR_BYTES * i + PDIR_RECORD);
      if (record == 0) continue;
      table(record, u64(record) + PREC_BYTES);
      place(mem_load32(record + PREC_WORD8));
    }
  }
  if (const u32 list = word(pack, PACK_FILE_LIST); list != 0) {
    const s32 n = count(pack, PACK_FILE_COUNT);
    const u32 room = mem_region_left(list) / PFILE_BYTES;
    const u32 entries = n > 0 ? std::min(u32(n), room) : 0;
    table(list, u64(list) + PFILE_BYTES * u64(entries));
    for (u32 i = 0; i < entries; ++i, guest_back_edge(c, PACK_FIND_HEAD)) {
      const u32 e = list + PFILE_BYTES * i;
      place(mem_load32(e + PFILE_ADDRESS));
      const u32 name = mem_load32(e + PFILE_NAME);
      if (name == 0) continue;
      if (name > address)
        table(name, u64(name) + 1);
      else if (name_holds(name))
        in_table = true;
    }
  }
  return in_table ? Span{} : s;
}

// What the loader read round `address` in a loaded pack, none where it read nothing there: the
// file that a file load put there (its entry's address and size, which the load wrote; an entry
// outside the pack's bytes is none of its loads); else the pack's own bytes past its header, to
// its end (its free-area word, past which the buffer went back to the heap) or to its first
// file; of those, the resource the pack places there, which no table of the pack is.
Span loaded_span(GuestContext& c, u32 pack, u32 address) {
  const u64 end = u64(pack) + word(pack, PACK_USED);
  u64 own_end = end;
  const u32 list = word(pack, PACK_FILE_LIST);
  const s32 n = count(pack, PACK_FILE_COUNT);
  if (word(pack, PACK_FILES_FLAG) != 0 && list != 0 && n > 0) {
    const u32 room = mem_region_left(list) / PFILE_BYTES;
    for (s32 i = 0; i < n && u32(i) < room; ++i, guest_back_edge(c, PACK_FIND_HEAD)) {
      const u32 e = list + PFILE_BYTES * u32(i);
      const u64 at = mem_load32(e + PFILE_ADDRESS), size = mem_load32(e + PFILE_SIZE);
      if (at < pack || at + size > end) continue;
      if (address >= at && address < at + size) return {at, at + size};
      own_end = std::min(own_end, at);
    }
  }
  const u64 own_start = u64(pack) + PACK_HEADER_BYTES;
  if (address < own_start || address >= own_end) return {};
  return placed_round(c, pack, address, {own_start, own_end});
}

}  // namespace data_packs_detail

// The directory is read as it stands, no more of its entries than lie in memory; a record's size
// is a claim, which never reaches past what the loader read, and a record that starts before the
// resource the loader read there is another resource's. Records that name one resource twice (an
// alias, or a part of it under another id) may come in any order: the largest claim at the
// address measures it, so the order of the records changes nothing.
bool pack_resource_bytes(GuestContext& c, u32 pack_pointer, u32 address, u32* bytes) {
  using namespace data_packs_detail;
  const u32 pack = pack_pointer != 0 ? mem_load32(pack_pointer) : 0;
  if (pack == 0) return false;
  const Span loaded = loaded_span(c, pack, address);
  bool claimed = false;
  u32 claim = 0;
  if (const u32 table = word(pack, PACK_DIR); table != 0) {
    const s32 n = count(pack, PACK_DIR_COUNT);
    const u32 room = mem_region_left(table) / PDIR_BYTES;
    for (s32 i = 0; i < n && u32(i) < room; ++i, guest_back_edge(c, PACK_FIND_HEAD)) {
      const u32 record = mem_load32(table + PDIR_BYTES * u32(i) + PDIR_RECORD);
      if (record == 0) continue;
      const u32 data = mem_load32(record + PREC_WORD8), size = mem_load32(record + PREC_WORD4);
      if (data == 0 || address < data || data < loaded.lo) continue;
      // A record of no bytes that starts there claims none.
      if (address - data < size || (size == 0 && address == data)) {
        claim = std::max(claim, size - (address - data));
        claimed = true;
      }
    }
  }
  if (loaded.hi != 0) {
    const u64 held = loaded.hi - address;
    *bytes = claimed && claim < held ? claim : u32(held);
    return true;
  }
  // A record that names bytes the loader did not read holds nothing.
  if (claimed) *bytes = 0;
  return claimed;
}

// A library is checked against the bytes it came with before any of it is relocated. One that
// does not lie inside them is left out, unrelocated: the resource keeps no library (as one whose
// key no pack holds, which the player passes over) and the load goes on, so the level plays
// without it. A library of another tag or version is refused as the game refuses it. One
// relocated for another id of the same file is held as it is: relocated once.
u32 routine_library_load_hook(GuestContext& c, u32 resource) {
  using namespace data_packs_detail;
  const u32 library = mem_load32(resource + ROUTINE_RESOURCE_LIBRARY);
  if (library == 0) {
    script_diag("routine library refused: the resource has none");
    return 0;
  }
  if (res_first_holder(library, resource) != 0) return 1;
  const bool header = res_bytes_left(library) >= RLIB_DEFS + 4;
  if (!header) script_diag("routine library at 0x%08x refused: header past its bytes", library);
  if (header && routine_library_check(c, library) == 0) return 0;
  if (!header || !routine_library_fits(library)) {
    mem_store32(resource + ROUTINE_RESOURCE_LIBRARY, 0);
    return 1;
  }
  routine_library_relocate(c, library);
  res_first_holder_note(library, resource);
  return 1;
}
GUEST_FUNCTION(routine_library_load_hook, 0x24f4d0)

void pack_local_path(GuestContext& c, u32 path, u32 format, u32 dir, u32 out, u32 bytes) {
  memset(c, dir, 0, bytes);
  u32 split = strrchr(c, path, '\\');
  if (split == 0) split = strrchr(c, path, '/');
  u32 file = path;
  if (split != 0) {
    // The directory part keeps its separator; a longer one than the buffer holds is cut.
    const u32 length = split + 1 - path;
    strncpy(c, dir, path, length < bytes - 1 ? length : bytes - 1);
    file = split + 1;
  }
  const u32 mode = sys_mode_field20(c);
  const u32 variant = select_record_by_flag(c);
  snprintf_args(c, out, bytes, format, {dir, mode, variant, file});
}

}  // namespace guest
