// The record of each live pack resource's bytes, and of what the run-time prepared in place: a
// note holds its bytes and no more; a new note replaces every older one sharing a byte with it,
// except the same resource or a part of it noted again for its slot; a slot's clear, the heap's
// reset and its rewind, and a release of memory forget the notes and marks in the memory they
// take back. An address no live note holds is measured as its memory region, however many notes
// once held it.
#include <functional>
#include <string>
#include <vector>

#include "guest/system/system.h"
#include "tests/support/guest_fixture.h"

namespace resource_bytes_test {

using namespace guest;

// The heap's words in the executable's data.
constexpr u32 HEAP_SIZE = 0x399a54, HEAP_BASE = 0x399a5c, HEAP_BOTTOM = 0x399a60,
              HEAP_FREE = 0x399a64, HEAP_TOP_USED = 0x399a68, HEAP_TOP = 0x399a6c;
constexpr u32 REGION_BASE = 0x5eab80, RAM_TOP = 0x2000000;
// Resources on the heap, and one in the executable's data, below the heap's region.
constexpr u32 A = 0x700000, B = 0x710000, LOW = 0x300000;

// What the record answers of an address: the bytes from it to its note's end and that note's
// start, or none (bytes -1); and whether it is the start of a part another id names.
struct Probe {
  u32 address;
  s64 bytes;
  u32 start = 0;
  bool part = false;
};
constexpr s64 NONE = -1;

class ResourceBytes : public test::GuestTest {
 protected:
  void expect(const Probe& p) {
    SCOPED_TRACE(testing::Message() << std::hex << "at 0x" << p.address);
    u32 bytes = 0xdead, start = 0xdead, end = 0xdead, from_start = 0xdead;
    const bool noted = res_bytes_noted(p.address, &bytes);
    EXPECT_EQ(noted ? s64(bytes) : NONE, p.bytes);
    EXPECT_EQ(res_bytes_span(p.address, &start, &end), noted);
    EXPECT_EQ(res_bytes_left(p.address), noted ? bytes : mem_region_left(p.address));
    if (!noted) return;
    EXPECT_EQ(start, p.start);
    EXPECT_EQ(end, p.address + bytes);
    EXPECT_EQ(res_bytes_starts(p.address, &from_start), p.address == p.start || p.part);
    if (p.address == p.start || p.part) {
      EXPECT_EQ(from_start, bytes);
    }
    EXPECT_TRUE(res_bytes_starts(p.start));
  }
  // The heap's region over the rest of RAM, its bottom at `bottom`.
  void heap_at(u32 bottom) {
    put_u32(HEAP_SIZE, RAM_TOP - REGION_BASE);
    put_u32(HEAP_BASE, REGION_BASE);
    put_u32(HEAP_BOTTOM, bottom);
    put_u32(HEAP_FREE, RAM_TOP - bottom);
    put_u32(HEAP_TOP_USED, 0);
    put_u32(HEAP_TOP, RAM_TOP);
  }
};


TEST_F(ResourceBytes, NotesHoldTheirBytesAndGoWithTheirMemory) {
  struct Case {
    const char* what;
    std::function<void()> act;
    std::vector<Probe> probes;
  };
  const Case cases[] = {
      {"a note holds its bytes, from its start to its end",
       [&] { res_bytes_note(3, A, 0x40); },
       {{A, 0x40, A}, {A + 0x10, 0x30, A}, {A + 0x3f, 1, A}, {A + 0x40, NONE}, {A - 1, NONE}}},
      {"a note of no bytes holds its start, with none",
       [&] { res_bytes_note(3, A, 0); }, {{A, 0, A}, {A + 1, NONE}, {A - 1, NONE}}},
      {"a note's bytes end at the end of RAM",
       [&] { res_bytes_note(3, RAM_TOP - 0x10, 0x100); },
       {{RAM_TOP - 0x10, 0x10, RAM_TOP - 0x10}, {RAM_TOP - 1, 1, RAM_TOP - 0x10}}},
      {"notes side by side, of two slots, are both kept",
       [&] {
         res_bytes_note(2, A, 0x40);
         res_bytes_note(3, A + 0x40, 0x40);
       },
       {{A + 0x3f, 1, A}, {A + 0x40, 0x40, A + 0x40}}},
      {"a note inside an older one replaces it",
       [&] {
         res_bytes_note(2, A, 0x100);
         res_bytes_note(3, A + 0x40, 0x20);
       },
       {{A, NONE}, {A + 0x3f, NONE}, {A + 0x40, 0x20, A + 0x40}, {A + 0x60, NONE}}},
      {"a note sharing the last byte of an older one replaces it",
       [&] {
         res_bytes_note(2, A, 0x40);
         res_bytes_note(3, A + 0x3f, 0x40);
       },
       {{A, NONE}, {A + 0x3f, 0x40, A + 0x3f}}},
      {"a note over two older ones replaces both",
       [&] {
         res_bytes_note(2, A, 0x40);
         res_bytes_note(2, A + 0x80, 0x40);
         res_bytes_note(3, A + 0x20, 0x80);
       },
       {{A, NONE}, {A + 0x20, 0x80, A + 0x20}, {A + 0xa0, NONE}, {A + 0xbf, NONE}}},
      {"a note of no bytes inside an older one replaces it",
       [&] {
         res_bytes_note(2, A, 0x40);
         res_bytes_note(3, A + 0x10, 0);
       },
       {{A, NONE}, {A + 0x10, 0, A + 0x10}, {A + 0x11, NONE}}},
      {"the same bytes noted for another slot: that slot's clear keeps the newer",
       [&] {
         res_bytes_note(2, A, 0x40);
         res_bytes_note(3, A, 0x40);
         res_bytes_forget(2);
       },
       {{A, 0x40, A}}},
      {"the same resource noted again for its slot (an alias): one resource",
       [&] {
         res_bytes_note(3, A, 0x40);
         res_bytes_note(3, A, 0x40);
       },
       {{A + 0x20, 0x20, A}}},
      {"a part of a resource noted for its slot (under another id): that resource",
       [&] {
         res_bytes_note(3, A, 0x40);
         res_bytes_note(3, A + 0x10, 0x30);
         res_bytes_note(3, A, 0x20);
       },
       {{A, 0x40, A}, {A + 0x10, 0x30, A, true}, {A + 0x20, 0x20, A}}},
      {"a resource noted for the slot of its part: the resource, the part's start one of its",
       [&] {
         res_bytes_note(3, A + 0x10, 0x10);
         res_bytes_note(3, A + 0x30, 0x10);
         res_bytes_note(3, A, 0x40);
       },
       {{A, 0x40, A}, {A + 0x10, 0x30, A, true}, {A + 0x30, 0x10, A, true}, {A + 0x20, 0x20, A}}},
      {"a resource's clear forgets its parts' starts",
       [&] {
         res_bytes_note(3, A, 0x40);
         res_bytes_note(3, A + 0x10, 0x30);
         res_bytes_forget(3);
         res_bytes_note(2, A, 0x40);
       },
       {{A, 0x40, A}, {A + 0x10, 0x30, A}}},
      {"a part of a resource noted for another slot replaces it",
       [&] {
         res_bytes_note(2, A, 0x40);
         res_bytes_note(3, A + 0x10, 0x10);
       },
       {{A, NONE}, {A + 0x10, 0x10, A + 0x10}, {A + 0x20, NONE}}},
      {"a slot's clear forgets its notes alone",
       [&] {
         res_bytes_note(2, A, 0x40);
         res_bytes_note(3, B, 0x40);
         res_bytes_forget(2);
       },
       {{A, NONE}, {B, 0x40, B}}},
      {"a release forgets the notes sharing a byte with the memory, to its end",
       [&] {
         res_bytes_note(3, A, 0x40);
         res_bytes_note(3, A + 0x100, 0x40);
         res_bytes_note(3, A + 0x200, 0x40);
         res_bytes_release(A + 0x13f, A + 0x200);
       },
       {{A, 0x40, A}, {A + 0x100, NONE}, {A + 0x200, 0x40, A + 0x200}}},
      {"a release of no memory forgets nothing",
       [&] {
         res_bytes_note(3, A, 0x40);
         res_bytes_release(A + 0x10, A + 0x10);
       },
       {{A, 0x40, A}}},
      {"the record's reset forgets every note",
       [&] {
         res_bytes_note(2, LOW, 0x40);
         res_bytes_note(3, A, 0x40);
         res_bytes_reset();
       },
       {{LOW, NONE}, {A, NONE}}},
      {"the heap's reset forgets the notes of its region, not those below it",
       [&] {
         heap_at(B + 0x100);
         res_bytes_note(2, LOW, 0x40);
         res_bytes_note(2, A, 0x40);
         res_bytes_note(3, RAM_TOP - 0x40, 0x40);
         heap_reset(ctx);
       },
       {{LOW, 0x40, LOW}, {A, NONE}, {RAM_TOP - 0x40, NONE}}},
      {"the heap's rewind forgets the notes in what it gives back",
       [&] {
         heap_at(B + 0x100);
         res_bytes_note(3, A, 0x40);
         res_bytes_note(3, B - 0x10, 0x40);
         res_bytes_note(3, B + 0x40, 0x40);
         heap_release_to(ctx, B);
       },
       {{A, 0x40, A}, {B - 0x10, NONE}, {B + 0x40, NONE}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    res_bytes_reset();
    k.act();
    for (const Probe& p : k.probes) expect(p);
  }
}

// Data no pack holds (the run-time's own, a lent buffer) is measured to the end of its memory
// region where a note held it once: the heap took that memory back, and no dead note bounds it.
TEST_F(ResourceBytes, DataWhereADeadNoteLayIsMeasuredAsItsMemoryRegion) {
  heap_at(B + 0x100);
  res_bytes_reset();
  res_bytes_note(2, A, 0x1000);
  heap_reset(ctx);
  for (u32 at : {A, A + 0x10, A + 0xfff}) {
    SCOPED_TRACE(testing::Message() << std::hex << at);
    u32 bytes = 0;
    EXPECT_FALSE(res_bytes_noted(at, &bytes));
    EXPECT_EQ(res_bytes_left(at), mem_region_left(at));
    EXPECT_TRUE(res_bytes_hold(at, 0x2000));
  }
}

// No block in the page at address 0 is a resource's, through any view of RAM (the uncached and
// the other mirrors): it starts there, or, of no size, its address lies there. Above the page the
// same blocks are held, to their resource's end.
TEST_F(ResourceBytes, NoBlockInThePageAtAddressZeroIsHeld) {
  res_bytes_reset();
  res_bytes_note(3, A, 0x40);
  const struct {
    u32 address;
    u64 size;
    bool held;
  } cases[] = {
      {0x0, 4, false},          {0x10, 4, false},         {0xef0, 0x20, false},
      {0x20000010, 4, false},   {0x30000ef0, 0x20, false}, {0x40000100, 4, false},
      {0x60000100, 4, false},   {0x0, 0, false},           {0x20000000, 0, false},
      {0xeff, 0, false},        {0xf00, 4, true},          {0x20000f00, 0, true},
      {A, 0x40, true},          {A + 0x3c, 4, true},       {A + 0x3c, 8, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "0x" << k.address << ", 0x" << k.size);
    EXPECT_EQ(res_bytes_hold(k.address, k.size), k.held);
  }
  res_bytes_reset();
}

// A mark of what the run-time prepared goes with its memory: a slot's clear, the heap's reset and
// rewind and a new note over it forget it; the same resource, a part of it, or a resource it is
// a part of, noted again for its slot, keeps it.
TEST_F(ResourceBytes, APreparedMarkGoesWithItsMemory) {
  struct Case {
    const char* what;
    std::function<void()> act;
    bool kept;
  };
  const Case cases[] = {
      {"its note kept", [] {}, true},
      {"its slot cleared", [] { res_bytes_forget(3); }, false},
      {"another slot cleared", [] { res_bytes_forget(2); }, true},
      {"the heap reset", [&] { heap_reset(ctx); }, false},
      {"the heap rewound below it", [&] { heap_release_to(ctx, A); }, false},
      {"the heap rewound above it",
       [&] { heap_release_to(ctx, A + 0x40); }, true},
      {"a new note over it", [] { res_bytes_note(2, A, 0x40); }, false},
      {"a note over its bytes' end for another slot",
       [] { res_bytes_note(2, A + 0x3f, 0x10); }, false},
      {"a note over its bytes' end for its slot, refused",
       [] { EXPECT_FALSE(res_bytes_note(3, A + 0x3f, 0x10)); }, true},
      {"the same resource noted again for its slot",
       [] { res_bytes_note(3, A, 0x40); }, true},
      {"a part of it noted for its slot", [] { res_bytes_note(3, A + 0x10, 0x10); }, true},
      {"a resource it is a part of noted for its slot",
       [] { res_bytes_note(3, A - 0x10, 0x60); }, true},
      {"a resource over it noted for another slot",
       [] { res_bytes_note(2, A - 0x10, 0x60); }, false},
      {"a release of the memory", [] { res_bytes_release(A, A + 1); }, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    heap_at(B);
    res_bytes_reset();
    res_bytes_note(3, A, 0x40);
    res_prepared_mark(A);
    EXPECT_TRUE(res_prepared(A));
    EXPECT_FALSE(res_prepared(A + 0x10)) << "a mark is of its address alone";
    k.act();
    EXPECT_EQ(res_prepared(A), k.kept);
  }
  res_prepared_mark(0);
  EXPECT_FALSE(res_prepared(0)) << "no resource is at address 0";
}

// In one slot the resource noted first keeps its bytes against a note of another class (at its
// start, at a part, or over it) and against one that shares only some of them, whatever its
// class; a note of its class at its start or a part is the one resource. Another slot's note
// takes the bytes whatever its class: that memory holds another file now.
TEST_F(ResourceBytes, TheResourceNotedFirstKeepsItsBytesAgainstAnotherClass) {
  constexpr u32 MESH = 0x392800, SURFACE = 0x3927b0;
  struct Case {
    const char* what;
    u32 slot, start, bytes, cls;
    bool noted;
    u32 class_at_a;  // the class of the resource holding A afterwards
    s64 left;        // the bytes from A to that resource's end
  };
  const Case cases[] = {
      {"the same resource, its class", 3, A, 0x40, MESH, true, MESH, 0x40},
      {"a part, its class", 3, A + 0x10, 0x10, MESH, true, MESH, 0x40},
      {"the resource it is a part of, its class", 3, A - 0x10, 0x60, MESH, true, MESH, 0x50},
      {"the same bytes, another class", 3, A, 0x40, SURFACE, false, MESH, 0x40},
      {"a part, another class", 3, A + 0x10, 0x10, SURFACE, false, MESH, 0x40},
      {"a part, noted with no class", 3, A + 0x10, 0x10, 0, false, MESH, 0x40},
      {"over it, another class", 3, A - 0x10, 0x60, SURFACE, false, MESH, 0x40},
      {"over its end, its class", 3, A + 0x30, 0x20, MESH, false, MESH, 0x40},
      {"over its start, its class", 3, A - 0x10, 0x20, MESH, false, MESH, 0x40},
      {"another slot, another class", 2, A + 0x10, 0x10, SURFACE, true, 0, NONE},
      {"another slot, over it", 2, A - 0x10, 0x60, SURFACE, true, SURFACE, 0x50},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    heap_at(B);
    res_bytes_reset();
    ASSERT_TRUE(res_bytes_note(3, A, 0x40, MESH));
    res_prepared_mark(A);
    EXPECT_EQ(res_bytes_note(k.slot, k.start, k.bytes, k.cls), k.noted);
    EXPECT_EQ(res_bytes_class(A), k.class_at_a);
    EXPECT_EQ(res_bytes_starts_of(k.start, k.cls), k.noted && k.cls != 0);
    // A kept resource keeps its bytes and its mark; a refused note leaves no start of its own.
    u32 bytes = 0;
    EXPECT_EQ(res_bytes_noted(A, &bytes) ? s64(bytes) : NONE, k.left);
    EXPECT_EQ(res_prepared(A), k.class_at_a == MESH);
    if (!k.noted) {
      EXPECT_EQ(res_bytes_starts(k.start), k.start == A);
    }
  }
}

// A class that makes its file in place (here the draw resources' class) has no parts: a part of
// its resource noted for its class under another id is refused, after the whole or before it when
// both are noted ahead of their objects, as the directory notes them; the whole keeps its bytes
// and its mark, and the part's start is none of its starts. A whole noted for its object after a
// part whose object was made is refused in its turn, the part keeping its bytes. One file under
// two ids is the one resource as before, a part of a class that only reads its file (a data
// table) one of its starts in either order, and a note of another slot replaces the whole.
TEST_F(ResourceBytes, APartOfAResourceItsClassMakesInPlaceIsRefusedWhicheverComesFirst) {
  constexpr u32 DRAW = 0x394c30, TABLE = 0x394be0;
  constexpr u32 IN_PLACE = RES_NOTE_IN_PLACE, AHEAD_IN_PLACE = RES_NOTE_IN_PLACE | RES_NOTE_AHEAD;
  constexpr u32 PART = A + 0x10;
  using W = ResRefusal;
  struct Note {
    u32 slot, start, bytes, cls, how;
    bool noted;
    ResRefusal why = ResRefusal::NONE;
  };
  const struct {
    const char* what;
    std::vector<Note> notes;  // the first prepared once noted
    std::vector<Probe> probes;
    u32 prepared;  // the start that keeps its mark
  } cases[] = {
      {"the whole, then its part",
       {{3, A, 0x40, DRAW, IN_PLACE, true},
        {3, PART, 0x30, DRAW, IN_PLACE, false, W::PART_IN_PLACE}},
       {{A, 0x40, A}, {PART, 0x30, A}}, A},
      {"the part, then the whole, noted ahead, then for their objects",
       {{3, PART, 0x30, DRAW, AHEAD_IN_PLACE, true}, {3, A, 0x40, DRAW, AHEAD_IN_PLACE, true},
        {3, PART, 0x30, DRAW, IN_PLACE, false, W::PART_IN_PLACE},
        {3, A, 0x40, DRAW, IN_PLACE, true}},
       {{A, 0x40, A}, {PART, 0x30, A}}, 0},
      {"the whole, then its part, noted ahead",
       {{3, A, 0x40, DRAW, AHEAD_IN_PLACE, true},
        {3, PART, 0x30, DRAW, AHEAD_IN_PLACE, false, W::PART_IN_PLACE}},
       {{A, 0x40, A}, {PART, 0x30, A}}, A},
      {"a part noted ahead, then the whole for its object",
       {{3, PART, 0x30, DRAW, AHEAD_IN_PLACE, true}, {3, A, 0x40, DRAW, IN_PLACE, true},
        {3, PART, 0x30, DRAW, IN_PLACE, false, W::PART_IN_PLACE}},
       {{A, 0x40, A}, {PART, 0x30, A}}, 0},
      {"a part whose object was made, then the whole",
       {{3, PART, 0x30, DRAW, IN_PLACE, true},
        {3, A, 0x40, DRAW, IN_PLACE, false, W::HOLDS_MADE_PART}},
       {{A, NONE}, {PART, 0x30, PART}}, PART},
      {"one file under two ids",
       {{3, A, 0x40, DRAW, IN_PLACE, true}, {3, A, 0x40, DRAW, IN_PLACE, true}},
       {{A, 0x40, A}, {PART, 0x30, A}}, A},
      {"a part of a data table, after it",
       {{3, A, 0x40, TABLE, 0, true}, {3, PART, 0x30, TABLE, 0, true}},
       {{A, 0x40, A}, {PART, 0x30, A, true}}, A},
      {"a part of a data table, before it",
       {{3, PART, 0x30, TABLE, 0, true}, {3, A, 0x40, TABLE, 0, true}},
       {{A, 0x40, A}, {PART, 0x30, A, true}}, PART},
      {"a part of the whole noted for another slot",
       {{3, A, 0x40, DRAW, IN_PLACE, true}, {2, PART, 0x30, DRAW, IN_PLACE, true}},
       {{A, NONE}, {PART, 0x30, PART}}, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    heap_at(B);
    res_bytes_reset();
    for (size_t i = 0; i < k.notes.size(); ++i) {
      const Note& n = k.notes[i];
      SCOPED_TRACE(i);
      ResRefusal why = ResRefusal::ANOTHER_CLASS;
      EXPECT_EQ(res_bytes_note(n.slot, n.start, n.bytes, n.cls, n.how, &why), n.noted);
      EXPECT_EQ(why, n.why);
      if (i == 0) res_prepared_mark(n.start);
    }
    for (const Probe& p : k.probes) expect(p);
    for (const u32 at : {A, PART}) EXPECT_EQ(res_prepared(at), at == k.prepared) << std::hex << at;
  }
}

// What a class made of a resource (laid out, bound, the record it made) is kept as its marks are:
// with a part of it noted again, gone with its memory or with a note of another slot over it.
TEST_F(ResourceBytes, WhatAClassMadeGoesWithItsMemory) {
  constexpr u32 FONT = 0x394bc0;
  const struct {
    const char* what;
    std::function<void()> act;
    bool kept;
  } cases[] = {
      {"kept", [] {}, true},
      {"a part of it noted for its class", [] { res_bytes_note(3, A + 0x10, 0x10, FONT); }, true},
      {"its memory released", [] { res_bytes_release(A, A + 0x40); }, false},
      {"another slot's note over it", [] { res_bytes_note(2, A, 0x40, FONT); }, false},
      {"its slot cleared", [] { res_bytes_forget(3); }, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    heap_at(B);
    res_bytes_reset();
    ASSERT_TRUE(res_bytes_note(3, A, 0x40, FONT));
    res_laid_out_mark(A);
    res_bound_mark(A);
    res_made_note(A, 0x654320);
    k.act();
    EXPECT_EQ(res_laid_out(A), k.kept);
    EXPECT_EQ(res_bound(A), k.kept);
    EXPECT_EQ(res_made(A), k.kept ? 0x654320u : 0u);
    EXPECT_FALSE(res_laid_out(A + 0x10) || res_bound(A + 0x10) || res_made(A + 0x10) != 0)
        << "of its address alone";
  }
  res_made_note(0, 1);
  EXPECT_EQ(res_made(0), 0u) << "no resource is at address 0";
}

// The record a class made of a resource may lie in memory of its own (a font made on the heap of
// its file): it goes when that memory goes back, the resource's note and marks staying.
TEST_F(ResourceBytes, TheRecordAClassMadeGoesWithItsOwnMemory) {
  constexpr u32 MADE = 0x654320;
  heap_at(B);
  res_bytes_reset();
  ASSERT_TRUE(res_bytes_note(3, A, 0x40, RES_CLASS_FONT));
  res_laid_out_mark(A);
  res_made_note(A, MADE);
  res_bytes_release(MADE - 0x20, MADE);  // the memory before it
  EXPECT_EQ(res_made(A), MADE);
  res_bytes_release(MADE - 0x20, MADE + 0x20);
  EXPECT_EQ(res_made(A), 0u);
  EXPECT_TRUE(res_laid_out(A));
  EXPECT_TRUE(res_bytes_starts(A));
}

}  // namespace resource_bytes_test
