// The navigation mesh resource: the loader that checks the data block and builds one region
// record per region (with list headers for each switch variant), the module state and its
// accessors.
#include <vector>

#include "guest/math/math.h"
#include "guest/platform/libc.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/tables/nav_mesh.h"
#include "runtime/host/diag.h"

namespace guest {
namespace nav_mesh_detail {

// Game data: the two log formats of a refused block.
constexpr u32 FMT_NAV_SIGNATURE = 0x3692f0, FMT_NAV_VERSION = 0x369340;

constexpr u32 RES_REGION_FIND_HEAD = 0x137c10, RES_LOAD_HEAD = 0x137300;
constexpr u32 RES_COUNTS_HEAD = 0x137580, RES_PARSE_HEAD = 0x138230;
constexpr u32 RES_VARIANT_HEAD = 0x1389e0;

// Words of the module state that a load sets (the header address and the ring apart).
constexpr u32 NAV_STATE_WORDS[] = {NAV_REGION_COUNT, NAV_REGIONS,     NAV_OFFSETS,
                                   NAV_BOXES,        NAV_LINK_COUNT,  NAV_LINKS,
                                   NAV_SWITCH_COUNT, NAV_SWITCHES,    NAV_ROUTE_DIM,
                                   NAV_ROUTES};

// The header address and the history ring are left alone: res_reset clears the first and
// res_ring_reset the second.
void nav_clear_state() {
  mem_store8(NAV_LOADED, 0);
  for (u32 word : NAV_STATE_WORDS) mem_store32(word, 0);
}

void nav_refuse(u32 data, const char* what, u64 value) {
  static host::DiagLimit limit(20);
  if (limit.take())
    host::diag("[nav] mesh data 0x%08x refused: %s (%llu)\n", data, what,
               (unsigned long long)value);
}

// Offsets are 64-bit so that the callers' range arithmetic does not wrap. The cut to 32 bits here
// relies on the caller having compared the offset with the block's extent first.
s32 word_at(u32 data, u64 offset) { return s32(mem_load32(data + u32(offset))); }

// The check of a data block before anything is allocated: every table, region block and
// variant lies inside the bytes the block came with (its resource's, else its memory region's),
// switch counts are 0..3, region ids name a
// row of the routing matrix, neighbour indices name a triangle of their variant (a negative one
// names none), and link triangles are -1 or a triangle of their region. The reason of a
// refusal, or nullptr.
const char* nav_block_problem(u32 data, u32 sig_len, u64& value) {
  const u64 extent = res_bytes_left(data);
  u64 at = sig_len;
  // `value` is the number printed with the reason, so it is set before each check that can use it:
  // a size, a count, or the index of a region or link.
  value = extent;
  if (at + 8 > extent) return "header beyond memory, bytes";
  const s32 regions = word_at(data, at + 4);
  value = u64(s64(regions));
  if (regions < 0) return "negative region count";
  // Each region takes 28 bytes in the two leading tables: a 4-byte block offset and a 24-byte box.
  // All offsets come before all boxes, so with 3 regions the link count lies 84 bytes after the
  // first offset.
  const u64 offsets = at + 8, link_word = offsets + 28 * u64(regions);
  if (link_word + 4 > extent) return "region tables beyond memory, regions";
  const s32 links = word_at(data, link_word);
  value = u64(s64(links));
  if (links < 0) return "negative link count";
  const u64 dim_word = link_word + 4 + u64(NLINK_BYTES) * u64(links);
  if (dim_word + 4 > extent) return "links beyond memory, links";
  const s32 dim = word_at(data, dim_word);
  value = u64(s64(dim));
  if (dim < 0) return "negative routing dimension";
  // The matrix has dim * dim words. In 64 bits the product does not wrap even for the largest s32,
  // so the comparison below sees the true size.
  const u64 switch_word = dim_word + 4 + 4 * u64(dim) * u64(dim);
  if (switch_word + 4 > extent) return "routing matrix beyond memory, dimension";
  const s32 switches = word_at(data, switch_word);
  value = u64(s64(switches));
  // The switch states need 4 bytes each, and res_load passes that size to the heap as a u32, so a
  // count whose size does not fit is refused.
  if (switches < 0 || u64(switches) * 4 > 0xffffffffull) return "bad switch count";

  // The largest triangle count of the regions of each id (-1: no region has it).
  std::vector<s32> most(u64(dim) + 1, -1);
  for (s32 i = 0; i < regions; ++i) {
    value = u64(i);
    // Block offsets count from the start of the data, signature included, unlike the tables, which
    // are placed after the signature.
    const u64 block = u32(word_at(data, offsets + 4 * u64(i)));
    if (block + 8 > extent) return "region block beyond memory, region";
    const s32 id = word_at(data, block), k = word_at(data, block + 4);
    // This has to come before the shift below, which turns k into the number of variants, 1 to 8.
    if (k < 0 || k > NREG_MAX_SWITCHES) return "switch count above 3, region";
    // Ids start at 1, so an id can index `most`, which has dim + 1 entries.
    if (id < 1 || id > dim) return "region id outside the routing matrix, region";
    u64 cursor = block + 8 + 4 * u64(k);
    for (s32 j = 0; j < (1 << k); ++j) {
      if (cursor + 4 > extent) return "variant beyond memory, region";
      const s32 count = word_at(data, cursor);
      if (count < 0) return "negative triangle count, region";
      // A variant is its count word, 72 bytes per triangle for the record and its three neighbour
      // words, and one byte for each ordered pair of triangles. For 10 triangles that is 4 + 720 +
      // 100 = 824 bytes.
      const u64 bytes = 4 + 72 * u64(count) + u64(count) * u64(count);
      if (cursor + bytes > extent) return "triangles beyond memory, region";
      const u64 neighbours = cursor + 4 + u64(NTRI_BYTES) * u64(count);
      for (u64 n = 0; n < 3 * u64(count); ++n)
        if (word_at(data, neighbours + 4 * n) >= count) return "neighbour index beyond, region";
      // The largest count over all variants is kept, so a link may name a triangle that the
      // current variant lacks. nav_triangle checks against the current variant again and answers
      // 0.
      if (count > most[u32(id)]) most[u32(id)] = count;
      cursor += bytes;
    }
  }
  for (s32 k = 0; k < links; ++k) {
    value = u64(k);
    const u64 link = link_word + 4 + u64(NLINK_BYTES) * u64(k);
    for (u32 side : {NLINK_REGION_A, NLINK_REGION_B}) {
      const s32 id = word_at(data, link + side);
      // The triangle word lies the same distance after the region word on both sides of a link, so
      // the distance taken from side A serves for B too.
      const s32 t = word_at(data, link + side + (NLINK_TRI_A - NLINK_REGION_A));
      if (t < -1) return "negative link triangle, link";
      // A link to a region that does not exist is never taken.
      if (t >= 0 && id >= 1 && id <= dim && most[u32(id)] >= 0 && t >= most[u32(id)])
        return "link triangle beyond its region, link";
    }
  }
  return nullptr;
}

// res_region_parse with the heap's answer: false when a list header got no memory.
bool nav_parse_region(GuestContext& c, u32 region, u32 block, u32 box_min, u32 box_max) {
  // Nothing is range-checked in this function. On the way through res_load, nav_block_problem has
  // already accepted the block, which is what keeps k, the counts and the cursor within bounds.
  mem_store32(region + NREG_ID, mem_load32(block));
  const s32 k = s32(mem_load32(block + 4));
  mem_store32(region + NREG_SWITCH_COUNT, u32(k));
  for (s32 i = 0; i < k; ++i)
    mem_store32(region + NREG_SWITCHES + 4 * u32(i), mem_load32(block + 8 + 4 * u32(i)));
  // The variants follow the switch numbers: with k = 2 the first count word is at block + 16 and
  // the loop reads four variants.
  u32 cursor = block + 8 + 4 * u32(k);
  for (s32 j = 0; j < (1 << k); ++j) {
    const s32 count = s32(mem_load32(cursor));
    mem_store32(region + NREG_TRI_COUNTS + 4 * u32(j), u32(count));
    const u32 tris = heap_alloc(c, NTL_BYTES);
    if (tris == 0) return false;
    res_trilist_init(c, tris);
    mem_store32(region + NREG_TRI_LISTS + 4 * u32(j), tris);
    // The list header only points into the data block and no triangle is copied, so the block must
    // stay in memory for as long as the mesh is used. Each set function returns the address after
    // its part, and the three calls must keep this order because the cursor passes from one to the
    // next.
    cursor = res_trilist_set(c, tris, count, cursor + 4);
    const u32 nbrs = heap_alloc(c, NNL_BYTES);
    if (nbrs == 0) return false;
    mem_store32(region + NREG_NBR_LISTS + 4 * u32(j), nbrs);
    cursor = res_nbrlist_set(c, nbrs, count, cursor, tris);
    const u32 table = heap_alloc(c, NET_BYTES);
    if (table == 0) return false;
    res_edgetab_init(c, table);
    mem_store32(region + NREG_EDGE_TABLES + 4 * u32(j), table);
    // The table keeps the address of the neighbour list, through which res_next_tri turns an edge
    // number into a triangle.
    cursor = res_edgetab_set(c, table, count, cursor, tris, nbrs);
    guest_back_edge(c, RES_PARSE_HEAD);
  }
  u8 box[32];
  mem_read_block(box_min, box, 16);
  mem_read_block(box_max, box + 16, 16);
  // Both corners go out in one write of 32 bytes, which needs the maximum to lie directly after
  // the 16 bytes of the minimum in the record.
  mem_write_block(region + NREG_BOX_MIN, box, 32);
  return true;
}

}  // namespace nav_mesh_detail

void res_reset(GuestContext&) {
  nav_mesh_detail::nav_clear_state();
  mem_store32(NAV_HEADER, 0);
}
GUEST_FUNCTION(res_reset, 0x1372d0)

// A block that fails the checks, or for which the heap has no room, leaves no mesh loaded (the
// ring already emptied), like a block of no regions; so does a header that is no object of the
// mesh's class the directory made, none of whose words is read.
void res_load(GuestContext& c, u32 header) {
  using namespace nav_mesh_detail;
  mem_store32(NAV_HEADER, header);
  if (!keyed_holder_is(header, res_type_class(NAV_RES_TYPE), "nav", "mesh")) return;
  const u32 data = mem_load32(header + NAV_HEADER_DATA);
  // A resource object without data (no pack held its key) holds no mesh.
  if (data == 0) return nav_refuse(data, "no data", 0);
  const u32 signature = mem_load32(NAV_SIGNATURE_TEXT);
  const u32 sig_len = strlen(c, signature);
  // Only the signature's own length is compared, so the data needs no terminator after it; the
  // version word follows at once.
  if (strncmp(c, signature, data, sig_len) != 0) {
    log_printf(c, FMT_NAV_SIGNATURE, signature);
    return;
  }
  const u32 version = mem_load32(data + sig_len);
  if (version != NAV_VERSION) {
    log_printf(c, FMT_NAV_VERSION, NAV_VERSION, version);
    return;
  }
  // Ring entries hold addresses of region records. The load builds a new record array, so old
  // entries must not outlive it.
  res_ring_reset(c);
  const u32 base = data + sig_len;
  const s32 regions = s32(mem_load32(base + 4));
  mem_store32(NAV_REGION_COUNT, u32(regions));
  if (regions == 0) {
    mem_store8(NAV_LOADED, 0);
    return;
  }
  u64 value = 0;
  // The check runs before the first allocation, and the reads below, which use plain 32-bit
  // arithmetic, depend on it.
  if (const char* problem = nav_block_problem(data, sig_len, value)) {
    nav_refuse(data, problem, value);
    nav_clear_state();
    return;
  }
  // Clearing the state also undoes the words already stored by this load, so that accessors find
  // no half-built mesh.
  auto no_heap = [&](u64 bytes) {
    nav_refuse(data, "no heap for the mesh, bytes", bytes);
    nav_clear_state();
  };
  const u32 records = heap_alloc(c, u32(regions) * NREG_BYTES);
  if (records == 0) return no_heap(u64(regions) * NREG_BYTES);
  mem_store32(NAV_REGIONS, records);
  // These addresses repeat the layout that nav_block_problem walked; a change to one needs the
  // same change in the other.
  const u32 offsets = base + 8, boxes = offsets + 4 * u32(regions);
  mem_store32(NAV_OFFSETS, offsets);
  mem_store32(NAV_BOXES, boxes);
  const u32 link_word = boxes + NAV_BOX_BYTES * u32(regions);
  const s32 links = s32(mem_load32(link_word));
  mem_store32(NAV_LINK_COUNT, u32(links));
  mem_store32(NAV_LINKS, link_word + 4);
  const u32 dim_word = link_word + 4 + NLINK_BYTES * u32(links);
  const s32 dim = s32(mem_load32(dim_word));
  mem_store32(NAV_ROUTE_DIM, u32(dim));
  mem_store32(NAV_ROUTES, dim_word + 4);
  const s32 switches = s32(mem_load32(dim_word + 4 + 4 * u32(dim) * u32(dim)));
  mem_store32(NAV_SWITCH_COUNT, u32(switches));
  u32 states = 0;
  // With no switches the states address stays 0, which res_switch_get and res_switch_set take as
  // "none".
  if (switches != 0) {
    states = heap_alloc(c, 4 * u32(switches));
    if (states == 0) return no_heap(4 * u64(switches));
    // Every switch starts at 0, so each region begins in variant 0.
    for (s32 i = 0; i < switches; ++i) mem_store32(states + 4 * u32(i), 0);
  }
  mem_store32(NAV_SWITCHES, states);
  GuestFrame frame(c, 32);
  const u32 box_min = frame.at(0), box_max = frame.at(16);
  for (s32 i = 0; i < regions; ++i) {
    const u32 record = records + NREG_BYTES * u32(i);
    res_region_init(c, record);
    const u32 box = boxes + NAV_BOX_BYTES * u32(i);
    // A box in the data is six floats, minimum then maximum at +12. They are widened to two
    // four-component vectors with a fourth component of 0, in guest memory because the parser
    // takes guest addresses.
    for (u32 k = 0; k < 3; ++k) {
      mem_store32(box_min + 4 * k, mem_load32(box + 4 * k));
      mem_store32(box_max + 4 * k, mem_load32(box + 12 + 4 * k));
    }
    mem_storef(box_min + 12, 0.0f);
    mem_storef(box_max + 12, 0.0f);
    const u32 block = data + mem_load32(offsets + 4 * u32(i));
    if (!nav_parse_region(c, record, block, box_min, box_max)) return no_heap(NET_BYTES);
    guest_back_edge(c, RES_LOAD_HEAD);
  }
  // Set last, once every region is parsed: the switch accessors and res_get_counts do nothing
  // while this byte is 0.
  mem_store8(NAV_LOADED, 1);
}
GUEST_FUNCTION(res_load, 0x137300)

u32 res_is_loaded(GuestContext&) { return mem_load8(NAV_LOADED); }
GUEST_FUNCTION(res_is_loaded, 0x137640)

u32 res_get_counts(GuestContext& c, u32 regions_out, u32 links_out, u32 triangles_out) {
  using namespace nav_mesh_detail;
  // When no mesh is loaded, none of the three outputs is written.
  if (mem_load8(NAV_LOADED) == 0) return 0;
  const s32 regions = s32(mem_load32(NAV_REGION_COUNT));
  mem_store32(regions_out, u32(regions));
  mem_store32(links_out, mem_load32(NAV_LINK_COUNT));
  const u32 records = mem_load32(NAV_REGIONS);
  s32 triangles = 0;
  for (s32 i = 0; i < regions; ++i) {
    // Triangles are counted in each region's current variant, so the total can change when a
    // switch is set.
    triangles += res_region_tri_count(c, records + NREG_BYTES * u32(i));
    guest_back_edge(c, RES_COUNTS_HEAD);
  }
  mem_store32(triangles_out, u32(triangles));
  return 1;
}
GUEST_FUNCTION(res_get_counts, 0x137580)

// A links word of 0 holds no link, whatever the count says.
s32 res_link_count(GuestContext&) {
  return mem_load32(NAV_LINKS) != 0 ? s32(mem_load32(NAV_LINK_COUNT)) : 0;
}
GUEST_FUNCTION(res_link_count, 0x137650)

// An index outside the links names none: 0 (one line).
u32 res_link_get(GuestContext& c, s32 index) {
  if (index >= 0 && index < res_link_count(c)) return mem_load32(NAV_LINKS) + NLINK_BYTES * u32(index);
  static host::DiagLimit limit(8);
  if (limit.take())
    host::diag("[nav] link %d asked of %d links: none\n", index, res_link_count(c));
  return 0;
}
GUEST_FUNCTION(res_link_get, 0x137660)

void res_link_set_active(GuestContext& c, s32 index, u32 value) {
  if (index < 0 || index >= res_link_count(c)) return;
  // Any nonzero value is stored as 1.
  mem_store8(res_link_get(c, index) + NLINK_ACTIVE, value != 0 ? 1 : 0);
}
GUEST_FUNCTION(res_link_set_active, 0x1377e0)

void res_switch_set(GuestContext&, s32 number, s32 value) {
  const u32 states = mem_load32(NAV_SWITCHES);
  if (mem_load8(NAV_LOADED) == 0 || states == 0) return;
  if (number < 0 || number >= s32(mem_load32(NAV_SWITCH_COUNT))) return;
  // The value is stored as given, but res_region_variant multiplies it by a bit, so only 0 and 1
  // select a variant cleanly.
  mem_store32(states + 4 * u32(number), u32(value));
}
GUEST_FUNCTION(res_switch_set, 0x137830)

s32 res_switch_get(GuestContext&, s32 number) {
  const u32 states = mem_load32(NAV_SWITCHES);
  if (mem_load8(NAV_LOADED) == 0 || states == 0) return 0;
  if (number < 0 || number >= s32(mem_load32(NAV_SWITCH_COUNT))) return 0;
  return s32(mem_load32(states + 4 * u32(number)));
}
GUEST_FUNCTION(res_switch_get, 0x1378a0)

u32 res_region_find(GuestContext& c, s32 id) {
  using namespace nav_mesh_detail;
  const s32 regions = s32(mem_load32(NAV_REGION_COUNT));
  const u32 records = mem_load32(NAV_REGIONS);
  for (s32 i = 0; i < regions; ++i) {
    const u32 record = records + NREG_BYTES * u32(i);
    // If two records share an id, the first in record order is found.
    if (s32(mem_load32(record + NREG_ID)) == id) return record;
    guest_back_edge(c, RES_REGION_FIND_HEAD);
  }
  return 0;
}
GUEST_FUNCTION(res_region_find, 0x137c10)

// Switch j gives bit j by its position, whatever switch number the region records.
s32 res_region_variant(GuestContext& c, u32 region) {
  using namespace nav_mesh_detail;
  const s32 k = s32(mem_load32(region + NREG_SWITCH_COUNT));
  s32 index = 0, bit = 1;
  for (s32 j = 0; j < k; ++j) {
    // With switches 0 and 2 at 1 and switch 1 at 0, a region of three switches gets 1 + 4 =
    // variant 5. A region with fewer switches looks only at the first ones.
    index |= res_switch_get(c, j) * bit;
    bit *= 2;
    guest_back_edge(c, RES_VARIANT_HEAD);
  }
  return index;
}
GUEST_FUNCTION(res_region_variant, 0x1389e0)

s32 res_region_tri_count(GuestContext& c, u32 region) {
  const s32 k = s32(mem_load32(region + NREG_SWITCH_COUNT));
  const s32 j = res_region_variant(c, region);
  // A switch value other than 0 or 1 can push the index past the variants: with one switch set to
  // 2, j is 2 while only 0 and 1 exist. The count is then 0 instead of a read beyond the array.
  if (k < 0 || k > NREG_MAX_SWITCHES || j < 0 || j >= (1 << k)) return 0;
  return s32(mem_load32(region + NREG_TRI_COUNTS + 4 * u32(j)));
}
GUEST_FUNCTION(res_region_tri_count, 0x138a60)

u32 nav_variant_list(GuestContext& c, u32 region, u32 lists) {
  const s32 k = s32(mem_load32(region + NREG_SWITCH_COUNT));
  const s32 j = res_region_variant(c, region);
  if (k < 0 || k > NREG_MAX_SWITCHES || j < 0 || j >= (1 << k)) return 0;
  // `lists` is the byte offset of one of the record's per-variant address arrays, such as
  // NREG_TRI_LISTS. A result of 0 means that there is no such variant.
  return mem_load32(region + lists + 4 * u32(j));
}

u32 nav_triangle(GuestContext& c, u32 region, s32 t) {
  const u32 list = nav_variant_list(c, region, NREG_TRI_LISTS);
  // The list address is tested first because the count is read through it.
  if (list == 0 || t < 0 || t >= s32(mem_load32(list + NTL_COUNT))) return 0;
  return mem_load32(list + NTL_FIRST) + NTRI_BYTES * u32(t);
}

void res_ring_reset(GuestContext&) {
  // A region of 0 marks an empty entry, at which res_find_hidden_recent ends its walk. The newest
  // entry is the one before the head, so a head of 0 makes that walk start at the last slot.
  for (u32 i = 0; i < NAV_RING_ENTRIES; ++i) {
    mem_store32(NAV_RING + NHIST_BYTES * i + NHIST_REGION, 0);
    mem_store32(NAV_RING + NHIST_BYTES * i + NHIST_TRI, 0xffffffff);
  }
  mem_store32(NAV_RING_HEAD, 0);
}
GUEST_FUNCTION(res_ring_reset, 0x137e00)

void res_region_init(GuestContext&, u32 region) {
  // Only the first triangle count and the switch numbers get a value here; nav_parse_region fills
  // in the lists, the box and the counts of the variants that exist.
  mem_store32(region + NREG_TRI_COUNTS, 0);
  for (u32 i = 0; i < 3; ++i) mem_store32(region + NREG_SWITCHES + 4 * i, 0xffffffff);
}
GUEST_FUNCTION(res_region_init, 0x138210)

void res_region_parse(GuestContext& c, u32 region, u32 block, u32 box_min, u32 box_max) {
  // The guest entry has no result, so the heap's answer reaches only res_load, which calls
  // nav_parse_region itself.
  nav_mesh_detail::nav_parse_region(c, region, block, box_min, box_max);
}
GUEST_FUNCTION(res_region_parse, 0x138230)

void res_trilist_init(GuestContext&, u32 list) {
  mem_store32(list + NTL_COUNT, 0);
  mem_store32(list + NTL_FIRST, 0);
}
GUEST_FUNCTION(res_trilist_init, 0x1391d0)

u32 res_trilist_set(GuestContext&, u32 list, s32 count, u32 first) {
  mem_store32(list + NTL_COUNT, u32(count));
  mem_store32(list + NTL_FIRST, first);
  // The address just after the triangles, where the variant's neighbour words begin.
  return first + NTRI_BYTES * u32(count);
}
GUEST_FUNCTION(res_trilist_set, 0x1391e0)

u32 res_nbrlist_set(GuestContext&, u32 list, s32 count, u32 first, u32 tris) {
  mem_store32(list + NNL_COUNT, u32(count));
  mem_store32(list + NNL_FIRST, first);
  mem_store32(list + NNL_TRIS, tris);
  return first + NAV_NEIGHBOUR_BYTES * u32(count);
}
GUEST_FUNCTION(res_nbrlist_set, 0x137270)

void res_edgetab_init(GuestContext&, u32 table) {
  for (u32 i = 0; i < NET_BYTES; i += 4) mem_store32(table + i, 0);
}
GUEST_FUNCTION(res_edgetab_init, 0x138aa0)

u32 res_edgetab_set(GuestContext&, u32 table, s32 count, u32 entries, u32 tris, u32 nbrs) {
  mem_store32(table + NET_TABLE, entries);
  mem_store32(table + NET_ENTRIES, u32(count) * u32(count));
  mem_store32(table + NET_COUNT, u32(count));
  mem_store32(table + NET_TRIS, tris);
  mem_store32(table + NET_NBRS, nbrs);
  // One byte per entry, so the end is count * count bytes on: the next variant's count word, or
  // the end of the region's block after the last.
  return entries + u32(count) * u32(count);
}
GUEST_FUNCTION(res_edgetab_set, 0x138ac0)

}  // namespace guest
