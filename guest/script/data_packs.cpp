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
#include <iterator>
#include <memory>
#include <set>
#include <vector>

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
  // The buffer takes another pack's bytes, and its files the bytes behind it: what was measured of
  // a pack in them goes, before the load and after it.
  struct Forget {
    Forget() { pack_measures_forget(); }
    ~Forget() { pack_measures_forget(); }
  } forget;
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

// Addresses in order, and where each of as many stretches of addresses starts among them, so that
// finding one costs the same however many there are.
template <typename T> class Addresses {
 public:
  Addresses() = default;
  explicit Addresses(std::vector<T> sorted) : at_(std::move(sorted)) {
    if (at_.empty()) return;
    base_ = at_.front();
    const u64 span = at_.back() - base_;
    while ((span >> shift_) > at_.size()) ++shift_;
    const u64 stretches = (span >> shift_) + 1;
    first_.resize(stretches + 1);
    size_t i = 0;
    for (u64 s = 0; s <= stretches; ++s) {
      while (i < at_.size() && at_[i] < base_ + (s << shift_)) ++i;
      first_[s] = u32(i);
    }
  }
  size_t size() const { return at_.size(); }
  T operator[](size_t i) const { return at_[i]; }
  // The place of the first address at or past `a`, and of the first past it.
  size_t from(u64 a) const { return find(a, false); }
  size_t after(u64 a) const { return find(a, true); }

 private:
  size_t find(u64 a, bool past) const {
    if (at_.empty() || a < base_) return 0;
    const u64 s = (a - base_) >> shift_;
    if (s + 1 >= first_.size()) return at_.size();
    const auto lo = at_.begin() + first_[s], hi = at_.begin() + first_[s + 1];
    return size_t((past ? std::upper_bound(lo, hi, a) : std::lower_bound(lo, hi, a)) -
                  at_.begin());
  }

  std::vector<T> at_;
  u64 base_ = 0;
  unsigned shift_ = 0;
  std::vector<u32> first_;
};

// The largest of the values [from, to) of a sequence.
class RangeMax {
 public:
  RangeMax() = default;
  explicit RangeMax(const std::vector<u64>& values) : n_(values.size()), tree_(2 * n_) {
    std::copy(values.begin(), values.end(), tree_.begin() + ptrdiff_t(n_));
    for (size_t i = n_; i-- > 1;) tree_[i] = std::max(tree_[2 * i], tree_[2 * i + 1]);
  }
  u64 max(size_t from, size_t to) const {
    u64 m = 0;
    if (to - from <= FEW) {  // most ranges a measure asks of are of a record or two
      for (size_t i = from; i < to; ++i) m = std::max(m, tree_[n_ + i]);
      return m;
    }
    for (from += n_, to += n_; from < to; from /= 2, to /= 2) {
      if (from & 1) m = std::max(m, tree_[from++]);
      if (to & 1) m = std::max(m, tree_[--to]);
    }
    return m;
  }

 private:
  static constexpr size_t FEW = 8;
  size_t n_ = 0;
  std::vector<u64> tree_;
};

// A pack's tables and resources mostly come in address order: they are sorted only when not.
template <typename T, typename Less = std::less<>> void order(std::vector<T>& v, Less less = {}) {
  if (!std::is_sorted(v.begin(), v.end(), less)) std::sort(v.begin(), v.end(), less);
}
template <typename T> void order_unique(std::vector<T>& v) {
  order(v);
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

constexpr u32 MEASURED_WORDS[] = {PACK_USED,       PACK_FILES_FLAG, PACK_DIR_COUNT,
                                  PACK_FILE_COUNT, PACK_DIR,        PACK_FILE_LIST};
constexpr u64 NO_NUL = ~u64(0);

// Entries of a table at `table` whose count word is `count`: no more than lie in memory.
u32 entries_of(u32 table, s32 count, u32 entry_bytes) {
  return count > 0 ? std::min(u32(count), mem_region_left(table) / entry_bytes) : 0;
}

// What the measure reads of one pack, gathered in one walk of its header words, its directory,
// the records its entries name and its file list: a measure then costs the same whatever the
// pack's size. A pack's bytes do not change while it lies where its load put it, so this is kept
// while the words of its header read as they did, until memory the run-time knew goes back or
// starts afresh (res_bytes_generation) or a load writes a pack (pack_measures_forget).
class PackMeasure {
 public:
  PackMeasure(GuestContext& c, u32 pack);
  u32 pack() const { return pack_; }
  bool current() const;
  Span loaded(GuestContext& c, u32 address) const;
  bool claim(u32 address, u64 from, u32* bytes) const;

 private:
  void cut_files(const std::vector<Span>& files);
  void gather_tables(const std::vector<Span>& own, std::vector<Span> tables);
  void find_nuls(GuestContext& c, std::vector<u32> names);
  void gather_claims(std::vector<std::pair<u32, u64>> claims);

  u32 pack_;
  u32 words_[std::size(MEASURED_WORDS)];
  u64 own_start_, own_end_;
  // Where the pack's files were loaded: pieces of bytes, from `piece_at_` to `piece_end_`, each
  // held by the file that the first file entry holding them gives.
  Addresses<u64> piece_at_;
  std::vector<u64> piece_end_;
  std::vector<Span> piece_file_;
  // The starts the pack places: its records' data words, its file entries' address words.
  Addresses<u32> starts_;
  // The starts of its tables (its directory, the records its entries name, its file list), and
  // for each the farthest end of a table starting there or before.
  Addresses<u32> tables_;
  std::vector<u64> table_reach_;
  // The file names at or past the pack's start, and for each its first NUL, looked for no
  // further than the next name, the end of the pack's own bytes and the end of the name's memory
  // region (NO_NUL when none lies there, and `name_read_` where the looking stopped).
  Addresses<u32> names_;
  std::vector<u64> name_nul_, name_read_;
  // The records' data addresses, and for each the farthest end a record starting there claims
  // and whether one of no bytes starts there.
  Addresses<u32> claim_at_;
  RangeMax claim_end_;
  std::vector<u8> claim_empty_;
};

PackMeasure::PackMeasure(GuestContext& c, u32 pack) : pack_(pack) {
  for (size_t i = 0; i < std::size(MEASURED_WORDS); ++i) words_[i] = word(pack, MEASURED_WORDS[i]);
  const u64 end = u64(pack) + word(pack, PACK_USED);
  own_start_ = u64(pack) + PACK_HEADER_BYTES;
  own_end_ = end;
  std::vector<u32> record_starts, file_starts, names;
  std::vector<Span> own_tables, records, files;  // own tables: the directory and the file list
  std::vector<std::pair<u32, u64>> claims;       // data address, claimed end
  if (const u32 dir = word(pack, PACK_DIR); dir != 0) {
    const u32 n = entries_of(dir, count(pack, PACK_DIR_COUNT), PDIR_BYTES);
    own_tables.push_back({dir, u64(dir) + PDIR_BYTES * u64(n)});
    records.reserve(n);
    record_starts.reserve(n);
    claims.reserve(n);
    for (u32 i = 0; i < n; ++i, guest_back_edge(c, PACK_FIND_HEAD)) {
      const u32 record = mem_load32(dir + PDIR_BYTES * i + PDIR_RECORD);
      if (record == 0) continue;
      records.push_back({record, u64(record) + PREC_BYTES});
      const u32 data = mem_load32(record + PREC_WORD8), size = mem_load32(record + PREC_WORD4);
      if (data == 0) continue;
      record_starts.push_back(data);
      claims.push_back({data, u64(data) + size});
    }
  }
  if (const u32 list = word(pack, PACK_FILE_LIST); list != 0) {
    const u32 n = entries_of(list, count(pack, PACK_FILE_COUNT), PFILE_BYTES);
    const bool loads_files = word(pack, PACK_FILES_FLAG) != 0;
    own_tables.push_back({list, u64(list) + PFILE_BYTES * u64(n)});
    file_starts.reserve(n);
    if (loads_files) files.reserve(n);
    for (u32 i = 0; i < n; ++i, guest_back_edge(c, PACK_FIND_HEAD)) {
      const u32 e = list + PFILE_BYTES * i;
      const u32 address = mem_load32(e + PFILE_ADDRESS), name = mem_load32(e + PFILE_NAME);
      if (address != 0) file_starts.push_back(address);
      // A name before the pack's own bytes ends none of its resources and holds none.
      if (name != 0 && name >= pack) names.push_back(name);
      // A file a file load put there (its entry, which the load wrote); an entry outside the
      // pack's bytes is none of its loads.
      const u64 size = mem_load32(e + PFILE_SIZE);
      if (!loads_files || address < pack || address + size > end) continue;
      own_end_ = std::min(own_end_, u64(address));
      files.push_back({address, address + size});
    }
  }
  cut_files(files);
  // The records' starts and the file entries' come each in their table's order, mostly the order
  // of addresses: apart, they are seldom sorted afresh.
  order(record_starts);
  order(file_starts);
  std::vector<u32> starts;
  starts.reserve(record_starts.size() + file_starts.size());
  std::merge(record_starts.begin(), record_starts.end(), file_starts.begin(), file_starts.end(),
             std::back_inserter(starts));
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  starts_ = Addresses(std::move(starts));
  gather_tables(own_tables, std::move(records));
  order_unique(names);
  find_nuls(c, std::move(names));
  gather_claims(std::move(claims));
}

// The first file entry in the list's order that holds each byte.
void PackMeasure::cut_files(const std::vector<Span>& files) {
  std::vector<u64> at;
  // Mostly the files lie in the list's order, none over another: each is a piece.
  bool apart = true;
  for (const Span& f : files) {
    if (f.lo == f.hi) continue;
    if (!piece_end_.empty() && f.lo < piece_end_.back()) {
      apart = false;
      break;
    }
    at.push_back(f.lo);
    piece_end_.push_back(f.hi);
    piece_file_.push_back(f);
  }
  if (!apart) {
    at.clear();
    piece_end_.clear();
    piece_file_.clear();
    struct Edge {
      u64 at;
      u32 file;  // its place among the files
      bool opens;
    };
    std::vector<Edge> edges;
    for (u32 i = 0; i < files.size(); ++i) {
      if (files[i].lo == files[i].hi) continue;
      edges.push_back({files[i].lo, i, true});
      edges.push_back({files[i].hi, i, false});
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.at < b.at; });
    std::set<u32> open;
    for (size_t i = 0; i < edges.size();) {
      const u64 cut = edges[i].at;
      if (!at.empty() && piece_end_.back() == 0) piece_end_.back() = cut;
      for (; i < edges.size() && edges[i].at == cut; ++i)
        edges[i].opens ? void(open.insert(edges[i].file)) : void(open.erase(edges[i].file));
      if (open.empty()) continue;
      const Span& f = files[*open.begin()];
      if (!at.empty() && piece_end_.back() == cut && piece_file_.back().lo == f.lo &&
          piece_file_.back().hi == f.hi) {
        piece_end_.back() = 0;  // the same file's piece goes on
        continue;
      }
      at.push_back(cut);
      piece_end_.push_back(0);
      piece_file_.push_back(f);
    }
  }
  piece_at_ = Addresses(std::move(at));
}

// The tables in the order of their starts: the records sorted apart from the directory and the
// file list, which may lie anywhere.
void PackMeasure::gather_tables(const std::vector<Span>& own, std::vector<Span> tables) {
  const auto by_start = [](const Span& a, const Span& b) { return a.lo < b.lo; };
  order(tables, by_start);
  for (const Span& t : own)
    tables.insert(std::upper_bound(tables.begin(), tables.end(), t, by_start), t);
  std::vector<u32> starts;
  starts.reserve(tables.size());
  table_reach_.reserve(tables.size());
  for (const Span& t : tables) {
    const u64 reach = std::max(t.hi, table_reach_.empty() ? 0 : table_reach_.back());
    if (!starts.empty() && starts.back() == t.lo) {
      table_reach_.back() = reach;
    } else {
      starts.push_back(u32(t.lo));
      table_reach_.push_back(reach);
    }
  }
  tables_ = Addresses(std::move(starts));
}

// A name holds the bytes from it to its NUL. Only a measure in the pack's own bytes asks, of the
// last name at or before the address.
void PackMeasure::find_nuls(GuestContext& c, std::vector<u32> names) {
  for (size_t i = 0; i < names.size(); ++i) {
    const u64 from = names[i];
    u64 to = std::min(own_end_, from + mem_region_left(names[i]));
    if (i + 1 < names.size()) to = std::min<u64>(to, names[i + 1]);
    u64 nul = NO_NUL, a = from;
    for (; a < to; ++a, guest_back_edge(c, PACK_FIND_HEAD))
      if (mem_load8(u32(a)) == 0) {
        nul = a;
        break;
      }
    name_nul_.push_back(nul);
    name_read_.push_back(a);
  }
  names_ = Addresses(std::move(names));
}

void PackMeasure::gather_claims(std::vector<std::pair<u32, u64>> claims) {
  order(claims);
  std::vector<u32> at;
  std::vector<u64> farthest;
  at.reserve(claims.size());
  farthest.reserve(claims.size());
  claim_empty_.reserve(claims.size());
  for (const auto& [data, claimed_end] : claims) {
    if (at.empty() || at.back() != data) {
      at.push_back(data);
      farthest.push_back(claimed_end);
      claim_empty_.push_back(0);
    }
    farthest.back() = std::max(farthest.back(), claimed_end);
    if (claimed_end == data) claim_empty_.back() = 1;
  }
  claim_at_ = Addresses(std::move(at));
  claim_end_ = RangeMax(farthest);
}

bool PackMeasure::current() const {
  for (size_t i = 0; i < std::size(MEASURED_WORDS); ++i)
    if (word(pack_, MEASURED_WORDS[i]) != words_[i]) return false;
  return true;
}

// What the loader read round `address`, none where it read nothing there: the file that a file
// load put there; else the pack's own bytes past its header, to its end (its free-area word, past
// which the buffer went back to the heap) or to its first file, and of those the resource the pack
// places round the address: from the last start at or before it that the pack places, up to the
// first start past it or the first of the pack's own tables past it (its directory, the records
// its entries name, its file list and the file names, which the header may place anywhere); so a
// resource ends where the next one or a table starts, whatever size its entry claims. None where
// a table holds the address: the tables are no resource's.
Span PackMeasure::loaded(GuestContext& c, u32 address) const {
  if (const size_t i = piece_at_.after(address); i != 0 && address < piece_end_[i - 1])
    return piece_file_[i - 1];
  if (address < own_start_ || address >= own_end_) return {};
  const size_t table = tables_.after(address);
  if (table != 0 && address < table_reach_[table - 1]) return {};
  // A name at or before the address holds it when no NUL lies between.
  const size_t name = names_.after(address);
  if (name != 0) {
    const size_t i = name - 1;
    if (name_nul_[i] != NO_NUL) {
      if (address <= name_nul_[i]) return {};
    } else {
      // Past where the looking stopped (the end of the name's memory region) the bytes are read
      // now, back from the address.
      bool nul = false;
      for (u64 a = address; a > name_read_[i] && !nul; --a, guest_back_edge(c, PACK_FIND_HEAD))
        nul = mem_load8(u32(a - 1)) == 0;
      if (!nul) return {};
    }
  }
  Span s{own_start_, own_end_};
  const size_t start = starts_.after(address);
  if (start != 0) s.lo = std::max<u64>(s.lo, starts_[start - 1]);
  if (start != starts_.size()) s.hi = std::min<u64>(s.hi, starts_[start]);
  if (table != tables_.size()) s.hi = std::min<u64>(s.hi, tables_[table]);
  if (name != names_.size()) s.hi = std::min<u64>(s.hi, names_[name]);
  return s;
}

// The largest claim at `address` of the records whose data starts there or before it, no earlier
// than `from`: the bytes from it to the claim's end (a record of no bytes that starts there claims
// none); false when no such record's bytes hold it.
bool PackMeasure::claim(u32 address, u64 from, u32* bytes) const {
  const size_t i = claim_at_.from(from), j = claim_at_.after(address);
  if (i >= j) return false;
  if (const u64 end = claim_end_.max(i, j); end > address) {
    *bytes = u32(end - address);
    return true;
  }
  if (claim_at_[j - 1] != address || claim_empty_[j - 1] == 0) return false;
  *bytes = 0;
  return true;
}

// The packs measured lately, the last used last: a few, as a directory is built from two packs at
// most.
constexpr size_t MEASURES_KEPT = 4;
struct Measures {
  u32 generation = 0, forgets = 0;
  std::vector<std::shared_ptr<const PackMeasure>> packs;
};
Measures& measures() {
  static Measures m;
  return m;
}

// Held by the caller while it measures: the loop budget may run another thread, which may measure
// another pack.
std::shared_ptr<const PackMeasure> pack_measure(GuestContext& c, u32 pack) {
  Measures& m = measures();
  if (m.generation != res_bytes_generation()) {
    m.packs.clear();
    m.generation = res_bytes_generation();
  }
  for (auto it = m.packs.begin(); it != m.packs.end(); ++it) {
    if ((*it)->pack() != pack) continue;
    std::shared_ptr<const PackMeasure> found = *it;
    m.packs.erase(it);
    if (!found->current()) break;
    m.packs.push_back(found);
    return found;
  }
  const u32 forgets = m.forgets;
  auto made = std::make_shared<const PackMeasure>(c, pack);
  // Memory went back, or a load wrote a pack, while it was made: it is not kept.
  if (m.generation != res_bytes_generation() || m.forgets != forgets) return made;
  if (m.packs.size() >= MEASURES_KEPT) m.packs.erase(m.packs.begin());
  m.packs.push_back(made);
  return made;
}

}  // namespace data_packs_detail

void pack_measures_forget() {
  data_packs_detail::Measures& m = data_packs_detail::measures();
  m.packs.clear();
  ++m.forgets;
}

// The directory is read as it stands, no more of its entries than lie in memory; a record's size
// is a claim, which never reaches past what the loader read, and a record that starts before the
// resource the loader read there is another resource's. Records that name one resource twice (an
// alias, or a part of it under another id) may come in any order: the largest claim at the
// address measures it, so the order of the records changes nothing.
bool pack_resource_bytes(GuestContext& c, u32 pack_pointer, u32 address, u32* bytes) {
  using namespace data_packs_detail;
  const u32 pack = pack_pointer != 0 ? mem_load32(pack_pointer) : 0;
  if (pack == 0) return false;
  const std::shared_ptr<const PackMeasure> measure = pack_measure(c, pack);
  const Span loaded = measure->loaded(c, address);
  u32 claim = 0;
  const bool claimed = measure->claim(address, loaded.lo, &claim);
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
    // The directory refused the library its record names, and said why: the level goes on
    // without it.
    if (res_object_data_refused(resource)) return 1;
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
