// The static initialisers that store constants rather than build objects: vectors, matrices,
// colours and floats the modules read later, a name hash, the VU0 program sizes, empty list
// headers, single words, a table of 75 addresses and two prebuilt free lists.
#include "guest/startup/static_init_private.h"

namespace guest {

using namespace static_init;

namespace static_constants_detail {

// The table of 75 guest data addresses at 0x399674, filled in two parts.
constexpr u32 ADDRESS_TABLE = 0x399674;
// These fill words 0 to 47 of the table, from 0x399674 up to but not including 0x399734. An
// entry's place in the array is its index in the guest table, so inserting one shifts those behind
// it and also means changing the loop bound and the word where the second part starts.
constexpr u32 ADDRESS_TABLE_FIRST[48] = {
    0x392860, 0x392c90, 0x3986a0, 0x392cf0, 0x392bc0, 0x396930, 0x392b60, 0x392c60, 0x392a30,
    0x392c30, 0x392cc0, 0x3960b0, 0x392a60, 0x392b30, 0x392b00, 0x392aa0, 0x392a00, 0x392bf0,
    0x392ad0, 0x392b90, 0x395ca0, 0x395d00, 0x395d30, 0x395d60, 0x395cd0, 0x395d90, 0x395df0,
    0x395e50, 0x395f20, 0x395f90, 0x395fc0, 0x3960e0, 0x3963d0, 0x3963a0, 0x396790, 0x396860,
    0x396900, 0x3968d0, 0x396da0, 0x3981f0, 0x396d70, 0x398220, 0x3984f0, 0x396e00, 0x396e30,
    0x397220, 0x398520, 0x3986d0};
// Continues at word 48, address 0x399734, and ends with word 74 at 0x39979c.
constexpr u32 ADDRESS_TABLE_REST[27] = {
    0x392930, 0x392e70, 0x396050, 0x3970d0, 0x392d80, 0x392ed0, 0x392ea0, 0x392e10, 0x392d50,
    0x392f00, 0x392d20, 0x392e40, 0x392db0, 0x392de0, 0x395dc0, 0x395e20, 0x396170, 0x396690,
    0x396660, 0x396760, 0x3967f0, 0x397ef0, 0x3968a0, 0x396dd0, 0x397140, 0x397170, 0x398da0};

// VuProgRecord size field (s16 at +8) of the seven VU0 programs, and the upload blocks whose
// length in quadwords the last six receive.
constexpr u32 VU0_PROG_RECORDS = 0x35d100, VU0_PROG_STRIDE = 16, VU0_PROG_SIZE = 8;
// Given as a plain number because record 0 has no entry in VU0_PROG_BLOCKS.
constexpr s16 VU0_FIRST_PROG_SIZE = 86;
// Guest byte addresses with an exclusive end, so end - start is the block's length in bytes.
struct VuProgBlock {
  u32 start, end;
};
// Entry i belongs to program record i + 1. The lengths come to 155, 171, 62, 33, 113 and 23
// quadwords, with no remainder in any of them.
constexpr VuProgBlock VU0_PROG_BLOCKS[6] = {{0x30f300, 0x30fcb0}, {0x30fd00, 0x3107b0},
                                      {0x30ef00, 0x30f2e0}, {0x320880, 0x320a90},
                                      {0x320b00, 0x321210}, {0x320700, 0x320870}};

// A prebuilt free list: `count` records of `size` bytes from `first`, each with a 0 word and the
// next record's address at `link` - 4 and `link`, then its three-word header.
struct PrebuiltFreeList {
  // first and header are guest addresses, while link is a byte offset inside a record. It must be
  // at least 4, since the word just before it is written too.
  u32 first, size, count, link, header;
};
// Each header sits directly behind its last record: 0x522840 + 384 * 176 = 0x533040, and 0x533050
// + 384 * 32 = 0x536050. Raising a count or a size here would make the records run over the
// header.
constexpr PrebuiltFreeList FREE_LISTS[2] = {{0x522840, 176, 384, 164, 0x533040},
                                    {0x533050, 32, 384, 20, 0x536050}};

}  // namespace static_constants_detail

using namespace static_constants_detail;

void sinit_vec_36cf90(GuestContext&) { store_vec4(0x36cf90, 0.0f, 0.0f, 2.0f, 0.0f); }
GUEST_FUNCTION(sinit_vec_36cf90, 0x38d770)

void sinit_records_36f048(GuestContext&) {
  struct Record {
    u32 number;
    u8 flags[3];
  };
  // Three records share the number 220 and differ only in which flag is set, so the number alone
  // does not identify a record.
  constexpr Record RECORDS[4] = {{220, {0, 0, 0}}, {220, {1, 0, 0}}, {221, {0, 1, 0}},
                                 {220, {0, 0, 1}}};
  for (u32 i = 0; i < 4; ++i) {
    const u32 r = 0x36f048 + 16 * i;
    // Records lie 16 bytes apart, but only +0 to +10 is written; the byte at +11 and the word at
    // +12 keep what they held.
    mem_store32(r, 0x393ea8);
    mem_store32(r + 4, RECORDS[i].number);
    for (u32 k = 0; k < 3; ++k) mem_store8(r + 8 + k, RECORDS[i].flags[k]);
  }
}
GUEST_FUNCTION(sinit_records_36f048, 0x38dce0)

void sinit_controlled_object(GuestContext&) {
  fill_descriptor(startup::DESC_CONTROLLED_OBJECT, 0x36f1a8, startup::DESC_LARGE_OBJECT);
  constexpr u32 STATICS = 0x3acb60;  // the static words it sets, +0 .. +36
  for (u32 a = STATICS; a <= STATICS + 12; a += 4) mem_store32(a, 0);
  mem_storef(STATICS + 16, 1.0f);
  for (u32 a = STATICS + 20; a <= STATICS + 32; a += 4) mem_store32(a, 0);
  // A single byte, unlike the words before it; +37 to +39 are left alone.
  mem_store8(STATICS + 36, 0);
}
GUEST_FUNCTION(sinit_controlled_object, 0x38dda0)

void sinit_name_hash_36fbe8(GuestContext& c) { mem_store32(0x36fbe8, name_hash(c, 0x36fc40)); }
GUEST_FUNCTION(sinit_name_hash_36fbe8, 0x38e090)

void sinit_cube_corners(GuestContext&) {
  // The bits of i are the coordinates: bit 0 gives x, bit 1 gives y and bit 2 gives z. For example
  // i = 5 is binary 101 and stores (1, 0, 1, 0) at 0x373190.
  for (u32 i = 0; i < 8; ++i)
    store_vec4(0x373140 + 16 * i, f32(i & 1), f32((i >> 1) & 1), f32((i >> 2) & 1), 0.0f);
}
GUEST_FUNCTION(sinit_cube_corners, 0x38f5a0)

void sinit_colours_373958(GuestContext&) {
  // The four colours stand 8 bytes apart, and the word after each one is not touched.
  mem_store32(0x373958, 0x8000ffff);
  mem_store32(0x373960, 0xff8080ff);
  mem_store32(0x373968, 0x8000ff00);
  mem_store32(0x373970, 0xa0000000);
}
GUEST_FUNCTION(sinit_colours_373958, 0x38f740)

void sinit_vu0_prog_sizes(GuestContext&) {
  mem_store16(VU0_PROG_RECORDS + VU0_PROG_SIZE, u16(VU0_FIRST_PROG_SIZE));
  // For i = 0 the block is 0x9b0 = 2480 bytes long, so 155 goes to 0x35d118, the size field of
  // record 1.
  for (u32 i = 0; i < 6; ++i) {
    // Signed division that truncates toward zero.
    const s32 bytes = s32(VU0_PROG_BLOCKS[i].end - VU0_PROG_BLOCKS[i].start);
    mem_store16(VU0_PROG_RECORDS + VU0_PROG_STRIDE * (i + 1) + VU0_PROG_SIZE, u16(bytes / 16));
  }
}
GUEST_FUNCTION(sinit_vu0_prog_sizes, 0x38f840)

void sinit_mat_413450(GuestContext& c) {
  // The identity with its third diagonal value negated, so it mirrors z and leaves x, y and w as
  // they are.
  store_mat4(c, 0x413450, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1});
}
GUEST_FUNCTION(sinit_mat_413450, 0x3908d0)

void sinit_vec_413490(GuestContext&) { store_vec4(0x413490, 0.0f, 0.0f, 1.0f, 0.0f); }
GUEST_FUNCTION(sinit_vec_413490, 0x390940)

void sinit_vecs_381d80(GuestContext&) {
  store_vec4(0x381d80, 0.0f, 0.0f, 0.0f, 0.0f);
  store_vec4(0x381d90, 0.0f, 0.0f, -1.0f, 0.0f);
  store_vec4(0x4f35b0, 50.0f, 0.0f, -50.0f, 0.0f);
  store_vec4(0x381da0, 1.0f, 1.0f, 1.0f, 1.0f);
}
GUEST_FUNCTION(sinit_vecs_381d80, 0x390a50)

void sinit_word_4f5380(GuestContext&) { mem_store32(0x4f5380, 0); }
GUEST_FUNCTION(sinit_word_4f5380, 0x390af0)

void sinit_vec_382580(GuestContext&) { store_vec4(0x382580, 0.0f, 0.0f, 0.0f, 0.0f); }
GUEST_FUNCTION(sinit_vec_382580, 0x390c80)

void sinit_mats_5227c0(GuestContext& c) {
  // Exchanges y and z.
  store_mat4(c, 0x5227c0, {1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1});
  // With the translation held in the last four values, z becomes 2z - 1, which takes the range
  // 0..1 to -1..1.
  store_mat4(c, 0x522800, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, -1, 1});
}
GUEST_FUNCTION(sinit_mats_5227c0, 0x390f90)

void sinit_free_lists(GuestContext&) {
  for (const PrebuiltFreeList& l : FREE_LISTS) {
    for (u32 k = 0; k < l.count; ++k) {
      // In the first list, record 0 at 0x522840 gets its 0 word at +160 and, at +164, the address
      // 0x5228f0 of record 1.
      const u32 r = l.first + k * l.size;
      mem_store32(r + l.link - 4, 0);
      // The last record must end the chain with 0. Without the test it would point at r + size,
      // which is the address of the list's own header.
      mem_store32(r + l.link, k + 1 < l.count ? r + l.size : 0);
    }
    mem_store32(l.header + 0, 0);
    // The middle header word is the head of the chain, so the list starts with every record free
    // and the lowest address first.
    mem_store32(l.header + 4, l.first);
    mem_store32(l.header + 8, 0);
  }
}
GUEST_FUNCTION(sinit_free_lists, 0x391050)

void sinit_vec_3837c0(GuestContext&) { store_vec4_bits(0x3837c0, 0, 0, 0xbe4ccccd, 0); }
GUEST_FUNCTION(sinit_vec_3837c0, 0x391200)

void sinit_quad_corners(GuestContext&) {
  // The corners run round the edge of the square, (-1, 1), (-1, -1), (1, -1), (1, 1), and not in
  // the zigzag order of a triangle strip.
  store_vec4(0x540910, -1.0f, 1.0f, 0.0f, 0.0f);
  store_vec4(0x540920, -1.0f, -1.0f, 0.0f, 0.0f);
  store_vec4(0x540930, 1.0f, -1.0f, 0.0f, 0.0f);
  store_vec4(0x540940, 1.0f, 1.0f, 0.0f, 0.0f);
}
GUEST_FUNCTION(sinit_quad_corners, 0x391400)

void sinit_vec_384650(GuestContext&) {
  // As floats these bits are about (0.1, 0.1, -0.98995, 0). The squares add up to 0.01 + 0.01 +
  // 0.98 = 1, so the vector has unit length, and changing one component means recomputing another.
  store_vec4_bits(0x384650, 0x3dcccccd, 0x3dcccccd, 0xbf7d6a16, 0);
}
GUEST_FUNCTION(sinit_vec_384650, 0x3917d0)

void sinit_movie_state(GuestContext&) {
  // A stored 0.0f has all bits clear, so those words also read as integer 0.
  const f32 words[9] = {0, 0, 0, 0, 1.0f, 1.0f, 0, 1.0f, 0};
  for (u32 i = 0; i < 9; ++i) mem_storef(0x5c7080 + 4 * i, words[i]);
}
GUEST_FUNCTION(sinit_movie_state, 0x391810)

void sinit_word_389bf0(GuestContext&) { mem_store32(0x389bf0, 0xfff5dfc8); }
GUEST_FUNCTION(sinit_word_389bf0, 0x391a60)

void sinit_floats_389ed0(GuestContext&) {
  const f32 v[4] = {100.0f, 100.0f, 30.0f, 30.0f};
  for (u32 i = 0; i < 4; ++i) mem_storef(0x389ed0 + 4 * i, v[i]);
}
GUEST_FUNCTION(sinit_floats_389ed0, 0x391ab0)

void sinit_vec_5c87e0(GuestContext&) { store_vec4(0x5c87e0, 0.0f, 0.0f, 8.0f, 0.0f); }
GUEST_FUNCTION(sinit_vec_5c87e0, 0x391cf0)

void sinit_floats_38b750(GuestContext&) {
  // The same four values as at 0x389ed0, but a separate copy: changing one does not change the
  // other.
  const f32 v[4] = {100.0f, 100.0f, 30.0f, 30.0f};
  for (u32 i = 0; i < 4; ++i) mem_storef(0x38b750 + 4 * i, v[i]);
}
GUEST_FUNCTION(sinit_floats_38b750, 0x391f30)

void sinit_desc_38c8e8(GuestContext&) {
  fill_descriptor(0x38c8e8, 0x38c900, startup::DESC_SCRIPTABLE_OBJECT);
  // These land at +8 and +12 from the start of the descriptor. Written after fill_descriptor, they
  // stand whatever that call leaves there.
  mem_storef(0x38c8f0, 55.0f);
  mem_storef(0x38c8f4, -3.0f);
}
GUEST_FUNCTION(sinit_desc_38c8e8, 0x392150)

// ---- list headers, single words, the address table ----

void sinit_address_table_a(GuestContext&) {
  for (u32 i = 0; i < 48; ++i) mem_store32(ADDRESS_TABLE + 4 * i, ADDRESS_TABLE_FIRST[i]);
}
GUEST_FUNCTION(sinit_address_table_a, 0x38d360)

void sinit_address_table_b(GuestContext&) {
  // Neither part reads what the other wrote, so their order does not matter, but the table is
  // complete only after both have run.
  for (u32 i = 0; i < 27; ++i) mem_store32(ADDRESS_TABLE + 4 * (48 + i), ADDRESS_TABLE_REST[i]);
}
GUEST_FUNCTION(sinit_address_table_b, 0x38d5b0)

void sinit_word_399810(GuestContext&) { mem_store32(0x399810, 0x393380); }
GUEST_FUNCTION(sinit_word_399810, 0x38d7e0)

void sinit_lists_3aba60(GuestContext&) {
  empty_dlist(0x3aba60);
  empty_dlist(0x3aba70);
}
GUEST_FUNCTION(sinit_lists_3aba60, 0x38d8d0)

void sinit_handle_registry_lists(GuestContext&) {
  // The headers are 16 bytes apart, and each is emptied by its own call.
  empty_dlist(0x3ac6a0);
  empty_dlist(0x3ac6b0);
  empty_dlist(0x3ac6c0);
}
GUEST_FUNCTION(sinit_handle_registry_lists, 0x38d960)

void sinit_tagged_pool_lists(GuestContext&) {
  empty_dlist(0x3ac910);
  empty_dlist(0x3ac920);
}
GUEST_FUNCTION(sinit_tagged_pool_lists, 0x38da40)

void sinit_lists_3b9310(GuestContext&) {
  empty_dlist(0x3b9310);
  empty_dlist(0x3b9320);
}
GUEST_FUNCTION(sinit_lists_3b9310, 0x38e050)

void sinit_word_39a090(GuestContext&) { mem_store32(0x39a090, 0x395960); }
GUEST_FUNCTION(sinit_word_39a090, 0x3916a0)

void sinit_lists_5ca0c0(GuestContext&) {
  empty_dlist(0x5ca0c0);
  empty_dlist(0x5ca0d0);
}
GUEST_FUNCTION(sinit_lists_5ca0c0, 0x391ec0)

// The initialiser at 0x38f590 that empties the global object list shares its body with
// game_objlist_clear (object_list.cpp).

}  // namespace guest
