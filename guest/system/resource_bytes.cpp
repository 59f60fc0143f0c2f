// The bytes each live pack resource came with, and the class whose object the directory made for
// it. The keyed resource directory notes them as it makes a resource's object (from the data
// address to the end of what the pack's loader read there, short of the pack record's claim),
// before the class's constructor runs; every class's creation, preparation, binding and check,
// and the draws of what they made, hold their reads and writes to them. What its class made of a
// resource (laid it out, prepared it, bound it, refused it, and the record it made of it) is kept
// beside them.
//
// A note lives as long as the memory it describes: a slot's notes go when the slot is cleared,
// and every note and mark in memory the heap takes back (a reset, a rewind) goes with it. A new
// note of another slot replaces every older one whose bytes it shares, as those bytes now hold
// another file: two live resources never share a byte. In one slot the resource noted first
// keeps its bytes: the same resource or a part of it noted again for its class (an alias, or a
// part of a file, under another id) is the one resource it was, the part's start one of its
// starts; a note of another class in its bytes, or one that shares some of them and not others,
// is refused, so no two classes prepare the same bytes in place. A class that makes its file in
// place has no parts: its making and its uses may read any byte of the file, so a part of it under
// another id, made too, would rewrite the whole's bytes. Such a part is refused whichever id comes
// first: the directory notes its walk's resources ahead of their objects, so the whole's note is
// there when the part's object is made; a whole that comes, not ahead, after a part of it whose
// object was made (which may have rewritten its bytes) is refused instead.
//
// The notes are the run-time's own host state, not guest memory: a resource has no limit but the
// heap that holds its object, and a file can set nothing of them. They are found through an index
// of guest RAM's pages, so a lookup costs the same however many resources a level has.
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "guest/system/system.h"
#include "runtime/core/memory.h"

namespace guest {
namespace resource_bytes_detail {

// A resource of no bytes holds only its start (with none), and shares that one byte with any
// note that covers it.
struct Note {
  u32 start, end, slot, cls;
  bool in_place;  // its class makes it in place: it has no parts
  u32 last() const { return end > start ? end - 1 : start; }
  bool holds(u32 a) const { return a >= start && (a < end || (a == start && end == start)); }
};

constexpr u32 PAGE_SHIFT = 12, PAGES = RAM_SIZE >> PAGE_SHIFT;

// A page's notes by start. The first few are also kept in the page's own entry, so a lookup in a
// page that few resources share reads the page table alone.
struct Page {
  static constexpr u32 NEAR = 4;
  u32 count = 0;
  Note near[NEAR];
  std::vector<Note> all;
  void changed() {
    count = u32(all.size());
    std::copy_n(all.begin(), std::min(count, NEAR), near);
  }
  const Note* begin() const { return count <= NEAR ? near : all.data(); }
  const Note* end() const { return begin() + count; }
};

struct Record {
  u32 epoch = 0;
  bool live = false;
  std::map<u32, Note> notes;  // by start; no two share a byte
  // For each page of RAM, the notes that cover a byte of it, by start (a note of RAM covers RAM
  // alone: its bytes end at RAM's end). Notes elsewhere are found in `notes`.
  std::vector<Page> pages;
  // What the run-time knows of the resource at an address: its class laid it out, prepared it in
  // place, bound it, refused it; and the record that class made of it.
  std::map<u32, u8> marks;
  std::map<u32, u32> made;
  std::map<u32, u32> objects;  // the objects the directory made, by address: their class
  std::set<u32> refused_objects;  // those it made without the data their record names
  std::set<u32> parts;     // starts of parts of a noted resource that another id names
  std::set<u32> held;      // starts noted for an object made (not ahead of it)
};

// Counts the times memory the record knew went back or started afresh.
u32 generation = 0;

// The record, emptied whenever guest memory was started afresh since it was last used.
Record& record() {
  static Record r;
  if (!r.live || r.epoch != guest_memory_epoch) {
    ++generation;
    r.notes.clear();
    r.marks.clear();
    r.made.clear();
    r.objects.clear();
    r.refused_objects.clear();
    r.parts.clear();
    r.held.clear();
    r.pages.assign(PAGES, {});
    r.epoch = guest_memory_epoch;
    r.live = true;
  }
  return r;
}

template <typename F> void each_page(const Note& n, F f) {
  if (n.start >= RAM_SIZE) return;
  for (u32 p = n.start >> PAGE_SHIFT; p <= (n.last() >> PAGE_SHIFT) && p < PAGES; ++p) f(p);
}

void unindex(Record& r, const Note& n) {
  each_page(n, [&](u32 p) {
    auto& page = r.pages[p].all;
    auto it = std::lower_bound(page.begin(), page.end(), n.start,
                               [](const Note& m, u32 s) { return m.start < s; });
    if (it != page.end() && it->start == n.start) page.erase(it);
    r.pages[p].changed();
  });
}

void index(Record& r, const Note& n) {
  each_page(n, [&](u32 p) {
    auto& page = r.pages[p].all;
    page.insert(std::upper_bound(page.begin(), page.end(), n.start,
                                 [](u32 s, const Note& m) { return s < m.start; }),
                n);
    r.pages[p].changed();
  });
}

// Marks and part starts in [from, last] go: those bytes hold something else now.
void forget_marks(Record& r, u32 from, u32 last) {
  r.marks.erase(r.marks.lower_bound(from), r.marks.upper_bound(last));
  r.made.erase(r.made.lower_bound(from), r.made.upper_bound(last));
  r.parts.erase(r.parts.lower_bound(from), r.parts.upper_bound(last));
  r.held.erase(r.held.lower_bound(from), r.held.upper_bound(last));
}

// The note goes, with the marks in its bytes; the next note by start.
std::map<u32, Note>::iterator drop(Record& r, std::map<u32, Note>::iterator it) {
  unindex(r, it->second);
  forget_marks(r, it->second.start, it->second.last());
  return r.notes.erase(it);
}

// Every note sharing a byte of [from, last] goes, with the marks in its bytes; `going` sees each
// first.
template <typename F> void forget_range(Record& r, u32 from, u32 last, F going) {
  auto it = r.notes.upper_bound(last);
  // Notes share no byte: past one that ends before `from`, every earlier one does too.
  while (it != r.notes.begin() && (--it)->second.last() >= from) {
    going(it->second);
    it = drop(r, it);
  }
}

const Note* find(const Record& r, u32 a) {
  if (a < RAM_SIZE) {
    // Notes share no byte: only the last one that starts at or before `a` may hold it.
    const Page& page = r.pages[a >> PAGE_SHIFT];
    const Note* it = std::upper_bound(page.begin(), page.end(), a,
                                      [](u32 s, const Note& m) { return s < m.start; });
    return it != page.begin() && (--it)->holds(a) ? it : nullptr;
  }
  auto it = r.notes.upper_bound(a);
  if (it == r.notes.begin()) return nullptr;
  --it;
  return it->second.holds(a) ? &it->second : nullptr;
}

}  // namespace resource_bytes_detail

using namespace resource_bytes_detail;

bool res_bytes_note(u32 slot, u32 start, u32 bytes, u32 cls, u32 how, ResRefusal* why) {
  Record& r = record();
  const bool in_place = (how & RES_NOTE_IN_PLACE) != 0, ahead = (how & RES_NOTE_AHEAD) != 0;
  const auto refused = [why](ResRefusal w) {
    if (why != nullptr) *why = w;
    return false;
  };
  if (why != nullptr) *why = ResRefusal::NONE;
  // What lies past the end of guest memory's region is no resource's.
  const Note n{start, u32(start + std::min(bytes, mem_region_left(start))), slot, cls, in_place};
  // The resource it is, or a part of it, noted again for another of its ids: one resource, which
  // keeps its bytes, and the part's start one of its starts. Another class's object takes
  // nothing of it, nor does a part's object where the class makes the resource in place.
  if (const Note* o = find(r, start); o != nullptr && o->slot == slot && n.end <= o->end) {
    if (o->cls != cls) return refused(ResRefusal::ANOTHER_CLASS);
    if (start != o->start) {
      if (o->in_place || in_place) return refused(ResRefusal::PART_IN_PLACE);
      r.parts.insert(start);
    }
    if (!ahead) r.held.insert(start);
    return true;
  }
  // The slot's notes that share its bytes: those inside it of its class were parts of this
  // resource, noted first, and become its parts with what the run-time knew of them; one of
  // another class, or one it only shares some bytes with, keeps them, and this one is refused.
  // A part of a resource made in place is none: one noted ahead of its object goes, while one
  // whose object was made keeps its bytes, and this one is refused.
  ResRefusal refusal = ResRefusal::NONE;
  const auto dropped = [&](const Note& m) {
    return (m.in_place || in_place) && m.start != n.start;
  };
  {
    auto it = r.notes.upper_bound(n.last());
    while (refusal == ResRefusal::NONE && it != r.notes.begin() &&
           (--it)->second.last() >= n.start) {
      const Note& m = it->second;
      if (m.slot != slot) continue;
      if (m.cls != cls || m.start < n.start || m.end > n.end)
        refusal = ResRefusal::ANOTHER_CLASS;
      else if (dropped(m) && r.held.contains(m.start))
        refusal = ResRefusal::HOLDS_MADE_PART;
    }
  }
  if (refusal != ResRefusal::NONE) return refused(refusal);
  std::vector<u32> kept_parts, kept_held;
  std::vector<std::pair<u32, u8>> kept_marks;
  std::vector<std::pair<u32, u32>> kept_made;
  auto keep = [&](const auto& from, auto& to, const Note& m) {
    to.insert(to.end(), from.lower_bound(m.start), from.upper_bound(m.last()));
  };
  forget_range(r, n.start, n.last(), [&](const Note& m) {
    if (m.slot != slot || dropped(m)) return;
    if (m.start != n.start) kept_parts.push_back(m.start);
    keep(r.parts, kept_parts, m);
    keep(r.held, kept_held, m);
    keep(r.marks, kept_marks, m);
    keep(r.made, kept_made, m);
  });
  forget_marks(r, n.start, n.last());
  r.parts.insert(kept_parts.begin(), kept_parts.end());
  r.held.insert(kept_held.begin(), kept_held.end());
  r.marks.insert(kept_marks.begin(), kept_marks.end());
  r.made.insert(kept_made.begin(), kept_made.end());
  if (!ahead) r.held.insert(start);
  r.notes.emplace(start, n);
  index(r, n);
  return true;
}

void res_bytes_forget(u32 slot) {
  Record& r = record();
  for (auto it = r.notes.begin(); it != r.notes.end();) {
    if (it->second.slot != slot) {
      ++it;
      continue;
    }
    it = drop(r, it);
  }
}

void res_bytes_release(u32 from, u32 to) {
  if (to <= from) return;
  Record& r = record();
  ++generation;
  forget_range(r, from, to - 1, [](const Note&) {});
  forget_marks(r, from, to - 1);
  // A record a class made there of a resource elsewhere (a font made on the heap) goes too, and
  // the objects the directory made there.
  std::erase_if(r.made, [from, to](const auto& m) { return m.second >= from && m.second < to; });
  r.objects.erase(r.objects.lower_bound(from), r.objects.lower_bound(to));
  r.refused_objects.erase(r.refused_objects.lower_bound(from), r.refused_objects.lower_bound(to));
}

void res_bytes_reset() {
  Record& r = record();
  r.live = false;
  record();
}

u32 res_bytes_generation() {
  record();
  return generation;
}

bool res_bytes_span(u32 address, u32* start, u32* end) {
  const Note* n = find(record(), address);
  if (n == nullptr) return false;
  *start = n->start;
  *end = n->end;
  return true;
}

bool res_bytes_noted(u32 address, u32* bytes) {
  const Note* n = find(record(), address);
  if (n == nullptr) return false;
  *bytes = n->end - address;
  return true;
}

bool res_bytes_starts(u32 address, u32* bytes) {
  const Record& r = record();
  const Note* n = find(r, address);
  if (n == nullptr || (n->start != address && !r.parts.contains(address))) return false;
  if (bytes != nullptr) *bytes = n->end - address;
  return true;
}

u32 res_bytes_class(u32 address) {
  const Note* n = find(record(), address);
  return n != nullptr ? n->cls : 0;
}

bool res_bytes_starts_of(u32 address, u32 cls, u32* bytes) {
  return cls != 0 && res_bytes_starts(address, bytes) && res_bytes_class(address) == cls;
}

u32 res_bytes_left(u32 address) {
  u32 bytes = 0;
  return res_bytes_noted(address, &bytes) ? bytes : mem_region_left(address);
}

// A block in the page at address 0, through any view of RAM, is no resource's bytes: its address
// followed a word of 0.
bool res_bytes_hold(u32 address, u64 size) {
  return size <= res_bytes_left(address) && !mem_null_page_span(address, size == 0 ? 1 : u32(size));
}

namespace resource_bytes_detail {

constexpr u8 MARK_PREPARED = 1, MARK_REFUSED = 2, MARK_LAID_OUT = 4, MARK_BOUND = 8;

bool marked(u32 address, u8 mark) {
  if (address == 0) return false;
  const Record& r = record();
  const auto it = r.marks.find(address);
  return it != r.marks.end() && (it->second & mark) != 0;
}

void mark(u32 address, u8 mark) { record().marks[address] |= mark; }

}  // namespace resource_bytes_detail

void res_prepared_mark(u32 address) { mark(address, MARK_PREPARED); }
bool res_prepared(u32 address) { return marked(address, MARK_PREPARED); }
void res_refused_mark(u32 address) { mark(address, MARK_REFUSED); }
bool res_refused(u32 address) { return marked(address, MARK_REFUSED); }
void res_laid_out_mark(u32 address) { mark(address, MARK_LAID_OUT); }
bool res_laid_out(u32 address) { return marked(address, MARK_LAID_OUT); }
void res_bound_mark(u32 address) { mark(address, MARK_BOUND); }
bool res_bound(u32 address) { return marked(address, MARK_BOUND); }

void res_made_note(u32 address, u32 made) {
  if (address != 0) record().made[address] = made;
}

u32 res_made(u32 address) {
  if (address == 0) return 0;
  const Record& r = record();
  const auto it = r.made.find(address);
  return it != r.made.end() ? it->second : 0;
}

u32 res_first_holder(u32 data, u32 holder) {
  const u32 first = res_made(data);
  return first != holder && res_bytes_starts(data) ? first : 0;
}

void res_first_holder_note(u32 data, u32 holder) {
  if (res_bytes_starts(data)) res_made_note(data, holder);
}

void res_object_note(u32 object, u32 cls, bool data_refused) {
  if (object == 0) return;
  Record& r = record();
  r.objects[object] = cls;
  if (data_refused)
    r.refused_objects.insert(object);
  else
    r.refused_objects.erase(object);
}

void res_object_forget(u32 object) {
  Record& r = record();
  r.objects.erase(object);
  r.refused_objects.erase(object);
}

bool res_object_data_refused(u32 object) { return record().refused_objects.contains(object); }

u32 res_object_class(u32 object) {
  const Record& r = record();
  const auto it = r.objects.find(object);
  return it != r.objects.end() ? it->second : 0;
}

bool res_holder_of(u32 holder, u32 cls) {
  return holder != 0 && cls != 0 && res_object_class(holder) == cls;
}

std::string res_holder_refusal(u32 holder) {
  char text[96];
  if (const u32 other = res_object_class(holder); other != 0)
    std::snprintf(text, sizeof text, "its object at %08x is of another class (%08x)", holder,
                  other);
  else
    std::snprintf(text, sizeof text, "%08x is no resource object the directory made", holder);
  return text;
}

}  // namespace guest
