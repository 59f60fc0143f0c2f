// Shared set-up of the data-table tests: the executable's texts that the loaders read (signature,
// column names, log formats, list delimiters), a heap arena, a stand-in for the bit-list parser
// that is not translated yet, and a builder of table images.
#pragma once
#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "guest/system/system.h"
#include "guest/tables/tables.h"
#include "tests/support/guest_fixture.h"

namespace tables_test {

constexpr u32 IMAGE = 0x400000, IMAGE2 = 0x480000;
constexpr u32 HEAP = 0x1000000, HEAP_FREE_WORD = 0xfffff0;
constexpr u32 HEAP_BYTES = 0x800000;
constexpr u32 SIGNATURE = 0x3698e0, DELIMITERS = 0x369940, BIT_DELIMITERS = 0x367130;
constexpr u32 PARSE_BIT_LIST = 0x12a580, PARSE_BIT_LIST_2 = 0x12a600;

// Entries.
constexpr u32 TABLE_REGISTER = 0x13c9c0, TABLE_FIND = 0x13c840, TABLE_ROW_COUNT = 0x13c7d0;
constexpr u32 TABLE_RECORD_AT = 0x13c800, TABLE_IMAGE_CHECK = 0x13c8e0;
constexpr u32 CELL_INT = 0x13ca30, CELL_FLOAT = 0x13cab0, CELL_BOOL = 0x13cc50;
constexpr u32 CELL_TEXT = 0x13cb20, CELL_REF = 0x13cbc0, CELL_REF_2 = 0x13ccd0;
constexpr u32 PARSE_INT_LIST = 0x13cd60;
constexpr u32 LOAD_0 = 0x13d8e0, DEFAULTS_0 = 0x13e8e0, FIND_0 = 0x13e840, SCALE_0 = 0x13e7d0;
constexpr u32 LOAD_3 = 0x13b940, DEFAULTS_3 = 0x13be90;
constexpr u32 RESET_14 = 0x13c1c0, LOAD_14 = 0x13c1e0, DEFAULTS_14 = 0x13c710;
constexpr u32 FIND_14 = 0x13c670, SELECT_14 = 0x13c590;
constexpr u32 LOAD_13 = 0x13f060, DEFAULTS_13 = 0x13f570, FIND_13 = 0x13f4c0;

// Log formats of the table code, planted with texts of our own.
struct Text {
  u32 address;
  const char* text;
};
inline constexpr Text TEXTS[] = {
    {0x3698f0, "bad signature\n"}, {0x369910, "bad version %d\n"}, {0x369f90, "cat0\n"},
    {0x369fc0, "cat0 rows %d\n"},  {0x3693c0, "cat3\n"},           {0x3693f8, "cat3 rows %d\n"},
    {0x3696d0, "cat14\n"},         {0x369708, "cat14 rows %d\n"},  {0x36b0f0, "cat13\n"},
    {0x36b120, "cat13 rows %d\n"}, {0x3698d8, "Default"},  // the fallback record of category 14
};

inline u32 F(f32 v) { return std::bit_cast<u32>(v); }

// A table image: header, a pool of texts and blocks, then the rows. Offsets in the pool are
// known as soon as something is added.
class ImageBuilder {
 public:
  ImageBuilder() { pool_.resize(HEADER); }
  ImageBuilder& row() {
    rows_.emplace_back();
    return *this;
  }
  ImageBuilder& cell(u32 hash, u32 value) {
    rows_.back().emplace_back(hash, value);
    return *this;
  }
  u32 text(const std::string& s) {
    const u32 at = u32(pool_.size());
    pool_.insert(pool_.end(), s.begin(), s.end());
    pool_.push_back(0);
    align();
    return at;
  }
  u32 words(const std::vector<u32>& w) {
    align();
    const u32 at = u32(pool_.size());
    for (u32 x : w)
      for (int k = 0; k < 4; ++k) pool_.push_back(u8(x >> (8 * k)));
    return at;
  }
  std::vector<u8> bytes(u32 version = 1) const {
    std::vector<u8> out = pool_;
    auto put = [&out](u32 at, u32 v) {
      for (int k = 0; k < 4; ++k) out[at + k] = u8(v >> (8 * k));
    };
    std::memcpy(out.data(), "TBL!", 4);
    put(4, version);
    put(12, u32(rows_.size()));
    put(16, u32(out.size()));
    for (const auto& r : rows_) {
      const u32 at = u32(out.size());
      out.resize(at + 4 + 8 * r.size());
      put(at, u32(r.size()));
      for (size_t i = 0; i < r.size(); ++i) {
        put(at + 4 + 8 * u32(i), r[i].first);
        put(at + 8 + 8 * u32(i), r[i].second);
      }
    }
    return out;
  }
  static constexpr u32 HEADER = 20;

 private:
  void align() {
    while (pool_.size() % 4) pool_.push_back(0);
  }
  std::vector<u8> pool_;
  std::vector<std::vector<std::pair<u32, u32>>> rows_;
};

class TablesTest : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_string(SIGNATURE, "TBL!");
    put_string(DELIMITERS, " ,");
    put_string(BIT_DELIMITERS, " ,");
    for (const Text& t : TEXTS) put_string(t.address, t.text);
    put_u32(HEAP_FREE_WORD, HEAP_BYTES);
    guest::heap_set_arena(ctx, HEAP, HEAP_FREE_WORD);
    for (u32 entry : {PARSE_BIT_LIST, PARSE_BIT_LIST_2})
      on_call(entry, [this](GuestContext& c) {
        const std::string text = get_string(reg_u32(c, R_A0));
        bit_list_texts.push_back(text);
        reg_set_u32(c, R_V0, bit_list(text));
      });
  }

  // The parser as the state handlers give it: tokens at spaces and commas, bit atoi & 31.
  static u32 bit_list(const std::string& text) {
    u32 bits = 0;
    size_t at = 0;
    while (at < text.size()) {
      const size_t end = std::min(text.find_first_of(" ,", at), text.size());
      if (end > at) bits |= 1u << (std::atoi(text.substr(at, end - at).c_str()) & 31);
      at = end + 1;
    }
    return bits;
  }

  // The hash of a column name planted at `column` (planted on first use; columns lie 8 bytes
  // apart, so the names are short).
  u32 col(u32 column) {
    if (!planted_.count(column)) {
      char name[8];
      std::snprintf(name, sizeof name, "c%05x", column & 0xfffff);
      put_string(column, name);
      planted_[column] = true;
    }
    return guest::table_column_hash(column);
  }

  void plant(const ImageBuilder& b, u32 at = IMAGE, u32 version = 1) {
    put_bytes(at, b.bytes(version));
  }

  std::vector<std::string> log_lines() {
    constexpr u32 RING = 0x3bdb50, OLDEST = RING + 20, CURRENT = RING + 24, SLOTS = RING + 64;
    std::vector<std::string> lines;
    for (u32 i = get_u32(OLDEST); i != get_u32(CURRENT); i = (i + 1) % 200)
      lines.push_back(get_string(SLOTS + 128 * i, 128));
    return lines;
  }

  u32 slot_word(u32 category, u32 field) {
    return get_u32(guest::TABLE_REGISTRY + 12 * category + field);
  }
  u32 heap_used() { return HEAP_BYTES - get_u32(HEAP_FREE_WORD); }
  std::vector<u8> get_bytes(u32 a, u32 n) {
    std::vector<u8> v(n);
    for (u32 i = 0; i < n; ++i) v[i] = get_u8(a + i);
    return v;
  }
  // A record of `bytes` bytes as its defaults function writes it over zeros.
  std::vector<u8> defaults_of(u32 defaults_entry, u32 bytes) {
    constexpr u32 SCRATCH = 0x300000;
    for (u32 i = 0; i < bytes; ++i) put_u8(SCRATCH + i, 0);
    call<void>(defaults_entry, SCRATCH);
    return get_bytes(SCRATCH, bytes);
  }

  std::vector<std::string> bit_list_texts;

 private:
  std::map<u32, bool> planted_;
};

}  // namespace tables_test
