// Stand-ins at guest addresses for what the category loaders call and that is not translated in
// this tree (the registry, its header check and cell readers, the bit-list parser, the sound
// request poster), written from their descriptions; shared by the category tests and the fuzz
// target. Plus a builder of table images.
#pragma once
#include <bit>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "guest/script/script.h"
#include "runtime/core/call_overrides.h"
#include "runtime/core/guest.h"

namespace category_stand_ins {

constexpr u32 TABLE_REGISTRY = 0x3a94f0, TABLE_SLOT_BYTES = 12;
constexpr u32 SIGNATURE = 0x3698e0;
constexpr u32 TABLE_REGISTER = 0x13c9c0, TABLE_IMAGE_CHECK = 0x13c8e0;
constexpr u32 CELL_INT = 0x13ca30, CELL_FLOAT = 0x13cab0, CELL_BOOL = 0x13cc50;
constexpr u32 CELL_TEXT = 0x13cb20, CELL_REF = 0x13cbc0, CELL_REF_2 = 0x13ccd0;
constexpr u32 PARSE_BIT_LIST = 0x12a580, PARSE_BIT_LIST_2 = 0x12a600;
constexpr u32 SOUND_PLAY = 0x266370;

// The fields of a SoundRequest that table_play_sound fills.
struct SoundPost {
  u32 volume_bits, pitch_bits;
  s32 bank, event;
  u8 positional;
  bool operator==(const SoundPost&) const = default;
};

inline u32 arg(GuestContext& c, int i) { return reg_u32(c, R_A0 + i); }
inline void result(GuestContext& c, u32 v) { reg_set_u32(c, R_V0, v); }

// The first cell of the row whose hash is the hash of the column name, or 0.
inline u32 find_cell(u32 column, u32 cells, s32 count) {
  const u32 hash = guest::name_hash_text(column);
  for (s32 i = 0; i < count; ++i)
    if (mem_load32(cells + 8 * u32(i)) == hash) return cells + 8 * u32(i);
  return 0;
}

inline s32 float_to_s32(f32 x) {
  if (x >= 2147483648.0f) return 0x7fffffff;
  if (x <= -2147483648.0f) return s32(0x80000000u);
  if (x != x) return 0x7fffffff;
  return s32(x);
}

inline u32 slot(u32 category) { return TABLE_REGISTRY + TABLE_SLOT_BYTES * category; }

// The parser of the state handlers: tokens at blanks and commas, bit atoi(token) & 31.
inline u32 bit_list(const std::string& text) {
  u32 bits = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of(" ,", at);
    if (end == std::string::npos) end = text.size();
    if (end > at) bits |= 1u << (std::atoi(text.substr(at, end - at).c_str()) & 31);
    at = end + 1;
  }
  return bits;
}

inline std::string guest_text(u32 a, size_t limit = 4096) {
  std::string s;
  for (size_t i = 0; i < limit; ++i) {
    const u8 ch = mem_load8(a + u32(i));
    if (ch == 0) break;
    s += char(ch);
  }
  return s;
}

// Registers every stand-in; `bit_texts` and `posts` (when given) collect what they were handed.
inline void install(std::vector<std::string>* bit_texts, std::vector<SoundPost>* posts) {
  guest_function_override(TABLE_REGISTER, [](GuestContext& c) {
    const s32 category = s32(arg(c, 0));
    if (category < 0 || category >= 24) return result(c, 0);
    mem_store32(slot(u32(category)), arg(c, 2));
    mem_store32(slot(u32(category)) + 4, arg(c, 3));
    mem_store32(slot(u32(category)) + 8, arg(c, 1));
    result(c, 1);
  });
  guest_function_override(TABLE_IMAGE_CHECK, [](GuestContext& c) {
    bool ok = true;
    for (u32 i = 0; i < 4 && ok; ++i) ok = mem_load8(arg(c, 0) + i) == mem_load8(SIGNATURE + i);
    result(c, ok && mem_load32(arg(c, 0) + 4) == 1 ? 1 : 0);
  });
  guest_function_override(CELL_INT, [](GuestContext& c) {
    const u32 cell = find_cell(arg(c, 0), arg(c, 2), s32(arg(c, 3)));
    if (cell) mem_store32(arg(c, 1), u32(float_to_s32(mem_loadf(cell + 4))));
    result(c, cell ? 1 : 0);
  });
  guest_function_override(CELL_FLOAT, [](GuestContext& c) {
    const u32 cell = find_cell(arg(c, 0), arg(c, 2), s32(arg(c, 3)));
    if (cell) mem_store32(arg(c, 1), mem_load32(cell + 4));
    result(c, cell ? 1 : 0);
  });
  guest_function_override(CELL_BOOL, [](GuestContext& c) {
    const u32 cell = find_cell(arg(c, 0), arg(c, 2), s32(arg(c, 3)));
    if (cell) mem_store8(arg(c, 1), mem_load32(cell + 4) != 0 ? 1 : 0);
    result(c, cell ? 1 : 0);
  });
  for (u32 entry : {CELL_REF, CELL_REF_2})
    guest_function_override(entry, [](GuestContext& c) {
      const u32 cell = find_cell(arg(c, 0), arg(c, 1), s32(arg(c, 2)));
      result(c, cell ? mem_load32(slot(arg(c, 3))) + mem_load32(cell + 4) : 0);
    });
  for (u32 entry : {PARSE_BIT_LIST, PARSE_BIT_LIST_2})
    guest_function_override(entry, [bit_texts](GuestContext& c) {
      const std::string text = guest_text(arg(c, 0), 256);
      if (bit_texts) bit_texts->push_back(text);
      result(c, bit_list(text));
    });
  guest_function_override(SOUND_PLAY, [posts](GuestContext& c) {
    const u32 r = arg(c, 0);
    if (posts)
      posts->push_back({mem_load32(r + 20), mem_load32(r + 24), s32(mem_load32(r + 28)),
                        s32(mem_load32(r + 32)), mem_load8(r + 36)});
  });
}

// A table image: header, a pool of texts and blocks, then the rows.
class ImageBuilder {
 public:
  static constexpr u32 HEADER = 20;
  ImageBuilder() { pool_.resize(HEADER); }
  ImageBuilder& row() {
    rows_.emplace_back();
    return *this;
  }
  ImageBuilder& cell(u32 hash, u32 value) {
    rows_.back().emplace_back(hash, value);
    return *this;
  }
  ImageBuilder& cellf(u32 hash, f32 value) { return cell(hash, std::bit_cast<u32>(value)); }
  // Offset of a text in the pool.
  u32 text(const std::string& s) {
    const u32 at = u32(pool_.size());
    pool_.insert(pool_.end(), s.begin(), s.end());
    pool_.push_back(0);
    align();
    return at;
  }
  // Offset of consecutive words in the pool.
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
  size_t row_count() const { return rows_.size(); }

 private:
  void align() {
    while (pool_.size() % 4) pool_.push_back(0);
  }
  std::vector<u8> pool_;
  std::vector<std::vector<std::pair<u32, u32>>> rows_;
};

}  // namespace category_stand_ins
