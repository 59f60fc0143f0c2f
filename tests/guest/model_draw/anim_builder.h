// Builds 'aniz' animation resources for the model tests: a desc of entries with their tracks and
// keys, override sets, skeleton and index block becomes the resource's bytes at a guest address,
// with the addresses of its parts for the checks.
#pragma once
#include <array>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "runtime/core/types.h"

namespace model_test {

// Takes eight bytes in the resource: put_track writes the four 16-bit fields one by one, so this
// struct's own layout in memory doesn't matter.
struct Key {
  u16 time;  // AnimKey: bit 15 = negative flag
  s16 x, y, z;
};

// The track header keeps each list's count in one byte, so a list can hold at most 255 keys.
struct Track {
  std::vector<Key> rot, pos;
};

struct Entry {
  u32 length = 100;
  u32 flags = 0;
  std::vector<std::optional<Track>> tracks;  // track k animates bone k
  std::vector<u16> timed;                    // one timed record (its u16 time) each
  std::vector<std::array<u16, 2>> events;    // event keys (time, id), 24 data bytes each
  u32 data_ptr = 0;                          // the +96 word as the file holds it
};

using Set = std::array<u32, 4>;  // a 128-bit bone set

// Bone 37 sets bit 5 of word 1. Bones must lie below 128, because the index into the four words is
// not checked.
inline Set bones_set(std::initializer_list<u32> bones) {
  Set s{};
  for (u32 b : bones) s[b / 32] |= 1u << (b % 32);
  return s;
}

// A default Desc still builds a header, skeleton and index block. Parts left empty get a count or
// offset word of 0, and tests start from that to describe one feature at a time.
struct Desc {
  std::vector<std::optional<Entry>> entries;  // the base set; nullopt = word 0
  // Override sets 1 .. S - 1, each of K slots; slot_of[i] = the slot of base entry i or -1.
  u16 slots = 0;
  // Element 0 is set 1. A list shorter than slots leaves its remaining slots 0, and elements past
  // slots are not written.
  std::vector<std::vector<std::optional<Entry>>> overrides;
  std::vector<s32> slot_of;
  u32 bones = 0;
  std::vector<u8> parents;  // default: bone b hangs on the root frame
  std::map<u32, std::vector<u32>> lists;
  u32 list_count = 0;                  // 0: one past the highest list given
  std::vector<u32> sockets;            // bone of each socket record
  u32 socket_count_word = 0xffffffff;  // index word +20 as stored (default: the count)
  std::vector<Set> channels;
  std::vector<Set> mask_records;
  std::optional<s8> counters;
  std::vector<u32> attachments;  // offsets of descriptors from the list (0 = after it)
  std::vector<u32> attachment_words;  // what lies after the list (16 bytes of 0 when none)
  bool block28 = false, block56 = false;
  std::array<f32, 3> box_min{-1, -2, -3}, box_max{1, 2, 3};
  std::vector<s16> s16_values;
};

// The addresses are absolute guest addresses, computed for base, so they hold only once bytes has
// been copied to exactly that address. An address of 0 means the part was not built.
struct Built {
  std::vector<u8> bytes;
  u32 base = 0;
  std::vector<u32> entries;                 // address of each base entry (0 when absent)
  std::vector<std::vector<u32>> overrides;  // address of each override slot's entry
  std::vector<u32> data;                    // entry data of each base entry
  std::map<u32, std::vector<u32>> tracks;   // tracks of each base entry by bone (0 = none)
  u32 skeleton = 0, bone_records = 0, parents = 0, index = 0, entry_table = 0, slot_table = 0;
  u32 masks = 0, mask_records = 0, counters = 0, attachments = 0, sockets = 0;
  u32 end() const { return base + u32(bytes.size()); }
};

// Grows the image while callers work in guest addresses. These are plain numbers, so they stay
// usable when a later reserve moves the vector's storage, as a pointer into it would not.
class Writer {
 public:
  explicit Writer(u32 base) : base_(base) {}
  u32 here() const { return base_ + u32(b_.size()); }
  // Pads the size of the buffer, not the guest address, so a part ends up aligned in guest memory
  // only if base is a multiple of n too.
  void align(u32 n) {
    while (b_.size() % n) b_.push_back(0);
  }
  // The new bytes are zero. The builder relies on this: an offset, count or flag that is not
  // written afterwards reads as 0, which stands for absent.
  u32 reserve(u32 n) {
    const u32 at = here();
    b_.resize(b_.size() + n);
    return at;
  }
  // The setters do not check the address: it must lie inside a range already reserved. The wider
  // ones copy bytes, so the address needs no alignment.
  void u8_at(u32 a, u8 v) { b_[a - base_] = v; }
  void u16_at(u32 a, u16 v) { std::memcpy(&b_[a - base_], &v, 2); }
  void u32_at(u32 a, u32 v) { std::memcpy(&b_[a - base_], &v, 4); }
  void f32_at(u32 a, f32 v) { std::memcpy(&b_[a - base_], &v, 4); }
  std::vector<u8>& bytes() { return b_; }

 private:
  u32 base_;
  std::vector<u8> b_;
};

// Rotation keys come first, though their count sits in byte 2 and the position count in byte 1.
// Two rotation keys and one position key take 8 + 24 = 32 bytes, with the position key at +24.
inline u32 put_track(Writer& w, const Track& t) {
  w.align(8);
  const u32 at = w.reserve(8 + 8 * u32(t.rot.size() + t.pos.size()));
  w.u8_at(at + 1, u8(t.pos.size()));
  w.u8_at(at + 2, u8(t.rot.size()));
  u32 k = at + 8;
  for (const auto* keys : {&t.rot, &t.pos})
    for (const Key& key : *keys) {
      w.u16_at(k, key.time);
      w.u16_at(k + 2, u16(key.x));
      w.u16_at(k + 4, u16(key.y));
      w.u16_at(k + 6, u16(key.z));
      k += 8;
    }
  return at;
}

// An entry and, after it, its data block with the track table and tracks.
inline u32 put_entry(Writer& w, const Entry& e, u32* data_out, std::vector<u32>* tracks_out) {
  w.align(16);
  const u32 at = w.reserve(112);
  w.u32_at(at + 8, e.length);
  w.u32_at(at + 16, e.flags);
  w.u32_at(at + 96, e.data_ptr);
  if (!e.timed.empty()) {
    const u32 table = w.reserve(4 * u32(e.timed.size()));
    w.u32_at(at + 32, u32(e.timed.size()));
    w.u32_at(at + 36, table - at);
    for (size_t i = 0; i < e.timed.size(); ++i) {
      const u32 rec = w.reserve(4);
      w.u16_at(rec, e.timed[i]);
      // The table's offset counts from the entry, but each record's offset counts from the table.
      // With two records the table takes 8 bytes, so the offsets are 8 and 12.
      w.u32_at(table + 4 * u32(i), rec - table);
    }
  }
  if (!e.events.empty()) {
    const u32 keys = w.reserve(4 * u32(e.events.size()));
    const u32 data = w.reserve(24 * u32(e.events.size()));
    w.u32_at(at + 44, u32(e.events.size()));
    w.u32_at(at + 48, keys - at);
    w.u32_at(at + 52, data - at);
    for (size_t i = 0; i < e.events.size(); ++i) {
      w.u16_at(keys + 4 * u32(i), e.events[i][0]);
      w.u16_at(keys + 4 * u32(i) + 2, e.events[i][1]);
    }
  }
  w.align(16);
  const u32 d = w.reserve(24);
  // This offset, not the +96 word, locates the data block. Relocation derives the address from it,
  // which lets a test put any value in data_ptr.
  w.u32_at(at + 28, d - at);
  w.u16_at(d + 18, u16(e.tracks.size()));
  const u32 table = w.reserve(4 * u32(e.tracks.size()));
  w.u32_at(d + 20, table - d);
  std::vector<u32> tracks;
  for (size_t k = 0; k < e.tracks.size(); ++k) {
    u32 t = 0;
    if (e.tracks[k]) {
      t = put_track(w, *e.tracks[k]);
      // Counted from the data block, not from the table. An absent track keeps the word 0 and is
      // reported as address 0.
      w.u32_at(table + 4 * u32(k), t - d);
    }
    tracks.push_back(t);
  }
  if (data_out) *data_out = d;
  if (tracks_out) *tracks_out = tracks;
  return at;
}

// Reserves the header and both tables first, then appends each part and stores its offset back
// into the block that refers to it. Offsets are relative to that block, so every store subtracts
// the right origin: base, skeleton, index or list.
inline Built build(const Desc& s, u32 base) {
  Writer w(base);
  Built out;
  out.base = base;
  const u32 n = u32(s.entries.size());
  const u32 sets = 1 + u32(s.overrides.size());
  w.reserve(32);
  w.u32_at(base, 0x7a696e61);
  w.u16_at(base + 4, 7);
  w.u16_at(base + 6, u16(n));
  w.u16_at(base + 8, u16(sets));
  w.u16_at(base + 10, s.slots);
  // Base entries come first, then each override set in turn. With 4 entries and 2 override sets of
  // 2 slots there are 8 words, and slot 1 of set 2 is word 4 + 2 + 1 = 7.
  const u32 words = n + (sets - 1) * s.slots;
  out.entry_table = w.reserve(4 * words);
  w.u32_at(base + 20, out.entry_table - base);
  out.slot_table = w.reserve(4 * n);
  w.u32_at(base + 24, out.slot_table - base);
  for (u32 i = 0; i < n; ++i)
    w.u32_at(out.slot_table + 4 * i, i < s.slot_of.size() ? u32(s.slot_of[i]) : 0xffffffff);
  for (u32 i = 0; i < n; ++i) {
    u32 e = 0, d = 0;
    std::vector<u32> tracks;
    if (s.entries[i]) {
      e = put_entry(w, *s.entries[i], &d, &tracks);
      w.u32_at(out.entry_table + 4 * i, e - base);
    }
    // Absent entries are pushed as 0 too, so positions here match the entry indices.
    out.entries.push_back(e);
    out.data.push_back(d);
    out.tracks[i] = tracks;
  }
  for (u32 set = 1; set < sets; ++set) {
    std::vector<u32> addrs;
    for (u32 g = 0; g < s.slots; ++g) {
      u32 e = 0;
      const auto& slots = s.overrides[set - 1];
      if (g < slots.size() && slots[g]) {
        // Data and track addresses of override entries are not kept. A check has to work them out
        // from the entry's +28 offset.
        e = put_entry(w, *slots[g], nullptr, nullptr);
        w.u32_at(out.entry_table + 4 * (n + (set - 1) * s.slots + g), e - base);
      }
      addrs.push_back(e);
    }
    out.overrides.push_back(addrs);
  }

  w.align(16);
  const u32 k0 = out.skeleton = w.reserve(32);
  w.u32_at(base + 12, k0 - base);
  w.u32_at(k0 + 8, s.bones);
  out.bone_records = w.reserve(192 * s.bones);
  w.u32_at(k0 + 12, out.bone_records - k0);
  // Stepping by 20 bytes hits the diagonal of a 4x4 float matrix, so the first two 64-byte
  // matrices of each record become identity and the last 64 bytes stay 0.
  for (u32 b = 0; b < s.bones; ++b)
    for (u32 m = 0; m < 2; ++m)
      for (u32 i = 0; i < 4; ++i) w.f32_at(out.bone_records + 192 * b + 64 * m + 20 * i, 1.0f);
  out.parents = w.reserve(s.bones);
  w.u32_at(k0 + 16, out.parents - k0);
  for (u32 b = 0; b < s.bones; ++b)
    w.u8_at(out.parents + b, b < s.parents.size() ? s.parents[b] : 0);
  w.align(16);
  // The 16-bit values are reserved together with the block because they must follow directly at
  // +88, with no offset word pointing to them.
  const u32 x = out.index = w.reserve(88 + 2 * u32(s.s16_values.size()));
  w.u32_at(k0 + 20, x - k0);
  for (size_t i = 0; i < s.s16_values.size(); ++i)
    w.u16_at(x + 88 + 2 * u32(i), u16(s.s16_values[i]));
  for (u32 i = 0; i < 3; ++i) {
    w.f32_at(x + 32 + 4 * i, s.box_min[i]);
    w.f32_at(x + 44 + 4 * i, s.box_max[i]);
  }
  w.f32_at(x + 4, 0.25f);

  // list_count can only lengthen the table. If 8 is the highest list given, it has at least 9
  // words, and numbers without a list keep offset 0.
  u32 lists = s.list_count;
  for (const auto& [k, items] : s.lists) lists = std::max(lists, k + 1);
  if (lists != 0) {
    w.align(4);
    const u32 t = w.reserve(4 * lists);
    w.u32_at(x + 8, lists);
    w.u32_at(x + 12, t - x);
    for (const auto& [k, items] : s.lists) {
      const u32 l = w.reserve(4 + 4 * u32(items.size()));
      w.u32_at(l, u32(items.size()));
      for (size_t i = 0; i < items.size(); ++i) w.u32_at(l + 4 + 4 * u32(i), items[i]);
      w.u32_at(t + 4 * k, l - t);
    }
  }
  // The override lets the stored count disagree with the records really written, for checks of how
  // the count is read.
  w.u32_at(x + 20, s.socket_count_word != 0xffffffff ? s.socket_count_word : u32(s.sockets.size()));
  if (!s.sockets.empty()) {
    out.sockets = w.reserve(172 * u32(s.sockets.size()));
    w.u32_at(x + 24, out.sockets - x);
    for (size_t i = 0; i < s.sockets.size(); ++i)
      w.u32_at(out.sockets + 172 * u32(i), s.sockets[i]);
  }
  if (s.block28) {
    const u32 b = w.reserve(16);
    w.u32_at(x + 28, b - x);
    w.u32_at(b, 4);
  }
  // The reserve runs before the setter's body, so the store already sees the grown buffer.
  if (s.block56) w.u32_at(x + 56, w.reserve(16) - x);
  w.u32_at(x + 64, u32(s.channels.size()));
  if (!s.channels.empty()) {
    w.align(16);
    out.masks = w.reserve(16 * u32(s.channels.size()));
    w.u32_at(x + 68, out.masks - x);
    for (size_t c = 0; c < s.channels.size(); ++c)
      for (u32 i = 0; i < 4; ++i) w.u32_at(out.masks + 16 * u32(c) + 4 * i, s.channels[c][i]);
  }
  w.u32_at(x + 72, 0x1234);
  if (!s.mask_records.empty()) {
    // The stride is 20 bytes: 16 for the bone set and a last word left 0.
    out.mask_records = w.reserve(20 * u32(s.mask_records.size()));
    w.u32_at(x + 76, out.mask_records - x);
    for (size_t m = 0; m < s.mask_records.size(); ++m)
      for (u32 i = 0; i < 4; ++i)
        w.u32_at(out.mask_records + 20 * u32(m) + 4 * i, s.mask_records[m][i]);
  }
  if (s.counters) {
    out.counters = w.reserve(8);
    w.u32_at(x + 80, out.counters - x);
    // This word is the offset from the block to the signed count byte, which is why the byte is
    // written at +4.
    w.u32_at(out.counters, 4);
    w.u8_at(out.counters + 4, u8(*s.counters));
  }
  if (!s.attachments.empty()) {
    const u32 n_att = u32(s.attachments.size());
    const u32 after = s.attachment_words.empty() ? 16 : 4 * u32(s.attachment_words.size());
    out.attachments = w.reserve(4 + 4 * n_att + after);
    w.u32_at(x + 84, out.attachments - x);
    w.u32_at(out.attachments, n_att);
    for (u32 i = 0; i < n_att; ++i)
      w.u32_at(out.attachments + 4 + 4 * i, s.attachments[i] ? s.attachments[i] : 4 + 4 * n_att);
    for (u32 i = 0; i < s.attachment_words.size(); ++i)
      w.u32_at(out.attachments + 4 + 4 * n_att + 4 * i, s.attachment_words[i]);
  }
  w.align(16);
  // Moves the buffer out, so the writer must not be used after this. The addresses already in out
  // are unaffected.
  out.bytes = std::move(w.bytes());
  return out;
}

}  // namespace model_test
