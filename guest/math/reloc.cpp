// World image relocation: the offsets of a loaded world image become guest addresses, the
// record indices become the addresses of the records they name, and the directory record gets
// the counts and addresses of the image's three tables. Running it twice relocates twice.
//
// The image is game data and untrusted: the passes run once dry first, over what they have
// written so far and guest memory, and only an image they find whole is relocated. Every word
// they read or write must lie in the bytes the image came with (res_bytes_left), every offset
// they turn into an address must name a place inside them, every table lie inside them and
// every index name an entry of its table; no word may be written twice (so each pass writes a
// word it has not written, and the walk is bounded by the image). A refused image is left as it
// is, with one "[reloc]" line, and its directory record names no tables (unless the record lies
// in the image, which is then left as it is).
#include <unordered_map>

#include "guest/math/geometry.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {

namespace reloc_detail {

constexpr u32 DIR_COUNT_B = 4, DIR_TABLE_B = 8, DIR_COUNT_C = 12, DIR_TABLE_C = 16;
constexpr u32 DIR_COUNT_A = 28, DIR_TABLE_A = 32, DIR_BYTES = 36;
// The directory record's fields that relocation fills.
constexpr u32 DIR_FIELDS[] = {DIR_COUNT_A, DIR_TABLE_A, DIR_COUNT_B, DIR_TABLE_B, DIR_COUNT_C,
                              DIR_TABLE_C};
constexpr u32 IMAGE_COUNT_A = 8, IMAGE_TABLE_A = 12;
constexpr u32 B_COUNT = 8, B_ENTRIES = 12, B_A_INDEX = 16, B_ENTRY_BYTES = 12;
constexpr u32 C_A_INDEX = 0, C_COUNT = 28, C_ENTRIES = 32, C_BLOCK = 36, C_ENTRY_BYTES = 4;
constexpr u32 LOOP = 0x1af730;
constexpr u32 NO_LINK = 0xffffffff;

// The image as a pass sees it. A dry pass keeps its writes and the directory record to itself
// and reads through them; the real pass makes the same accesses in guest memory. Either fails
// at the first access or value the image does not hold, and from then on reads 0 and writes
// nothing.
class Image {
 public:
  Image(u32 dir, u32 base, u32 bytes, bool dry) : dir_at_(dir), base_(base), bytes_(bytes), dry_(dry) {}

  bool ok() const { return why_ == nullptr; }
  const char* why() const { return why_; }

  u32 load(u32 a) {
    if (!ok()) return 0;
    if (!inside(a, 4)) return fail("a word it reads lies outside it");
    if (dry_)
      if (const auto w = written_.find(a); w != written_.end()) return w->second;
    return mem_load32(a);
  }
  void store(u32 a, u32 v) {
    if (!ok()) return;
    if (!inside(a, 4)) return void(fail("a word it writes lies outside it"));
    if (!dry_) return mem_store32(a, v);
    if (!written_.emplace(a, v).second) fail("a word would be written twice");
  }
  // The loop-budget hook of the guest's loops, which the real pass runs; the dry pass writes a
  // new word in every step, so the image bounds it.
  void step(GuestContext& c) const {
    if (!dry_) guest_back_edge(c, LOOP);
  }
  u32 dir(u32 field) const { return dry_ ? dir_[field / 4] : mem_load32(dir_at_ + field); }
  s32 count(u32 field) const { return s32(dir(field)); }
  void set_dir(u32 field, u32 v) {
    if (!ok()) return;
    if (dry_) dir_[field / 4] = v;
    else mem_store32(dir_at_ + field, v);
  }

  // The offset at `a` made an address, of a place of at least `room` bytes inside the image.
  void relocate(u32 a, u32 room) {
    const u32 offset = load(a);
    if (!ok()) return;
    if (u64(offset) + room > bytes_) return void(fail("an offset leaves it"));
    store(a, offset + base_);
  }
  // Entry k of the table the directory names: the address of record k.
  u32 entry(u32 table_field, u32 count_field, u32 k) {
    if (!ok()) return 0;
    if (count(count_field) <= 0 || k >= u32(count(count_field)))
      return fail("an index names no entry of its table");
    return load(dir(table_field) + 4 * k);
  }
  // The table the directory names lies inside the image.
  void table_inside(u32 table_field, u32 count_field) {
    const s32 n = count(count_field);
    if (ok() && !inside(dir(table_field), n > 0 ? 4 * u64(n) : 0)) fail("a table leaves it");
  }

 private:
  bool inside(u32 a, u64 n) const { return a >= base_ && a - base_ <= bytes_ && n <= bytes_ - (a - base_); }
  u32 fail(const char* why) {
    why_ = why;
    return 0;
  }

  u32 dir_at_, base_, bytes_;
  bool dry_;
  u32 dir_[DIR_BYTES / 4] = {};
  std::unordered_map<u32, u32> written_;
  const char* why_ = nullptr;
};

void relocate_table(GuestContext& c, Image& m, u32 count_field, u32 table_field) {
  for (s32 i = 0; m.ok() && i < m.count(count_field); ++i) {
    m.relocate(m.dir(table_field) + 4 * u32(i), 1);
    m.step(c);
  }
}

// The table after the one at `table_field`: skip its entries and the length-prefixed block
// behind it.
void next_table(Image& m, u32 count_field, u32 table_field, u32 next_count, u32 next_table) {
  const u32 x = m.dir(table_field) + 4 * u32(m.count(count_field));
  const u32 skip = m.load(x);
  m.set_dir(next_count, m.load(x + 4 + skip));
  m.set_dir(next_table, x + 8 + skip);
  m.table_inside(next_table, next_count);
}

// The passes of the relocation, in their order.
bool passes(GuestContext& c, Image& m, u32 base) {
  m.set_dir(DIR_COUNT_A, m.load(base + IMAGE_COUNT_A));
  m.set_dir(DIR_TABLE_A, base + IMAGE_TABLE_A);
  m.table_inside(DIR_TABLE_A, DIR_COUNT_A);
  relocate_table(c, m, DIR_COUNT_A, DIR_TABLE_A);
  next_table(m, DIR_COUNT_A, DIR_TABLE_A, DIR_COUNT_B, DIR_TABLE_B);
  relocate_table(c, m, DIR_COUNT_B, DIR_TABLE_B);
  next_table(m, DIR_COUNT_B, DIR_TABLE_B, DIR_COUNT_C, DIR_TABLE_C);
  relocate_table(c, m, DIR_COUNT_C, DIR_TABLE_C);

  // Kind B: entry array, links into table C (-1 = none), one index into table A.
  for (s32 i = 0; m.ok() && i < m.count(DIR_COUNT_B); ++i) {
    const u32 b = m.entry(DIR_TABLE_B, DIR_COUNT_B, u32(i));
    m.relocate(b + B_ENTRIES, 0);
    const u32 entries = m.load(b + B_ENTRIES);
    const s32 n = s32(m.load(b + B_COUNT));
    for (s32 j = 0; m.ok() && j < n; ++j) {
      const u32 e = entries + B_ENTRY_BYTES * u32(j);
      const u32 k = m.load(e);
      m.store(e, k == NO_LINK ? 0 : m.entry(DIR_TABLE_C, DIR_COUNT_C, k));
      m.step(c);
    }
    m.store(b + B_A_INDEX, m.entry(DIR_TABLE_A, DIR_COUNT_A, m.load(b + B_A_INDEX)));
    m.step(c);
  }
  // Kind C: one index into table A, a further block, an array of indices into table B.
  for (s32 i = 0; m.ok() && i < m.count(DIR_COUNT_C); ++i) {
    const u32 r = m.entry(DIR_TABLE_C, DIR_COUNT_C, u32(i));
    m.store(r + C_A_INDEX, m.entry(DIR_TABLE_A, DIR_COUNT_A, m.load(r + C_A_INDEX)));
    m.relocate(r + C_BLOCK, 1);
    m.relocate(r + C_ENTRIES, 0);
    const u32 entries = m.load(r + C_ENTRIES);
    const s32 n = s32(m.load(r + C_COUNT));
    for (s32 j = 0; m.ok() && j < n; ++j) {
      const u32 e = entries + C_ENTRY_BYTES * u32(j);
      m.store(e, m.entry(DIR_TABLE_B, DIR_COUNT_B, m.load(e)));
      m.step(c);
    }
    m.step(c);
  }
  return m.ok();
}

}  // namespace reloc_detail

u32 world_image_relocate(GuestContext& c, u32 dir, u32 base) {
  using namespace reloc_detail;
  const u32 bytes = base != 0 ? res_bytes_left(base) : 0;
  Image dry(dir, base, bytes, true);
  const char* why = nullptr;
  const bool dir_inside = u64(dir) + DIR_BYTES > base && dir < u64(base) + bytes;
  if (base == 0)
    why = "there is none";
  else if (dir_inside)
    why = "its directory record lies in it";
  else if (!passes(c, dry, base))
    why = dry.why();
  if (why == nullptr) {
    Image image(dir, base, bytes, false);
    passes(c, image, base);
    return 1;
  }
  static host::DiagLimit limit(50);
  if (limit.take())
    host::diag("[reloc] image 0x%08x of %u bytes refused: %s\n", base, bytes, why);
  if (!dir_inside) world_image_dir_clear(dir);
  return 0;
}
GUEST_FUNCTION(world_image_relocate, 0x1af730)

void world_image_dir_copy(u32 dir, u32 from) {
  for (u32 f : reloc_detail::DIR_FIELDS) mem_store32(dir + f, mem_load32(from + f));
}

void world_image_dir_clear(u32 dir) {
  for (u32 f : reloc_detail::DIR_FIELDS) mem_store32(dir + f, 0);
}

}  // namespace guest
