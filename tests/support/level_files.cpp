/*
 * Builds the binary files that guest code loads, as host byte vectors made field by field. A
 * builder lays out a fixed header, appends records behind it and links them by storing offsets, so
 * growing the vector breaks no link, while a pointer into it would go stale. Offsets count from
 * the start of the file; a world block is built apart and adds its own place in the file to what
 * it stores. For a world, items, nodes and resources are added first, finish then writes the
 * counts and tables from the lists gathered on the way, and world_file lays the blocks over the
 * image. Several builders start from another's bytes, such as the indexed and three-plane Surfaces
 * and the fonts, which reuse surface_file.
 */
#include "tests/support/level_files.h"

#include <algorithm>
#include <bit>

#include "guest/particles/particles.h"
#include "guest/display/display.h"
#include "guest/draw_methods/draw_items.h"
#include "guest/front_end/front_end.h"
#include "guest/model/model.h"
#include "guest/model_draw/model_draw.h"
#include "guest/render_lists/render_lists.h"
#include "guest/script/script.h"
#include "guest/sequencer/sequencer.h"
#include "guest/text_ui/text_ui.h"
#include "guest/world/world.h"
#include "guest/world/world_image.h"
#include "guest/world/world_view.h"

namespace test {

// Stores the low byte first whatever the host's order: 0x11223344 at 0 gives 44 33 22 11. A write
// past the end grows the vector with zeros up to the word, so builders also append with it; any
// pointer or reference into `b` taken earlier is then stale.
void put_le32(std::vector<u8>& b, u32 at, u32 v) {
  if (b.size() < at + 4) b.resize(at + 4);
  for (int k = 0; k < 4; ++k) b[at + k] = u8(v >> (8 * k));
}

// ---- data packs ----

PackLayout build_pack(const PackDesc& s) {
  // The parts follow one another as header, directory (8 bytes an entry), records (16 bytes), file
  // table (16 bytes an entry) and names. Places are read off the vector's size as it grows, so the
  // header, which needs them, is written last.
  PackLayout p;
  std::vector<u8>& b = p.bytes;
  // The header is eleven words, the last at +40, hence 44 bytes. A larger `tables_at` leaves a
  // zeroed gap between header and tables, where holding_pack puts its contents.
  b.resize(std::max<u32>(44, s.tables_at));
  if (!s.dir.empty()) {
    p.dir = u32(b.size());
    b.resize(b.size() + 8 * s.dir.size());
  }
  for (size_t i = 0; i < s.dir.size(); ++i) {
    // A directory entry without a record keeps 0 here, and that 0 is pushed too, so p.records has
    // the same indices as s.dir.
    u32 record = 0;
    if (!s.dir[i].record.empty()) {
      // The record goes at the current end; the four writes grow the vector by 16 bytes, which
      // moves the place of the next one.
      record = u32(b.size());
      for (size_t k = 0; k < 4; ++k) put_le32(b, record + 4 * u32(k), s.dir[i].record[k]);
    }
    p.records.push_back(record);
    put_le32(b, p.dir + 8 * u32(i), s.dir[i].id);
    put_le32(b, p.dir + 8 * u32(i) + 4, record);
  }
  if (!s.files.empty()) {
    p.files = u32(b.size());
    b.resize(b.size() + 16 * s.files.size());
  }
  for (size_t i = 0; i < s.files.size(); ++i) {
    // An unnamed file keeps a name offset of 0, which can't be mistaken for a real name because
    // offset 0 is the header.
    u32 name = 0;
    if (!s.files[i].name.empty()) {
      name = u32(b.size());
      b.insert(b.end(), s.files[i].name.begin(), s.files[i].name.end());
      // The terminator is added before the padding, so a name of four characters takes eight bytes
      // and the next name starts on a word boundary.
      b.push_back(0);
      while (b.size() % 4) b.push_back(0);
    }
    p.names.push_back(name);
    const u32 e = p.files + 16 * u32(i);
    // The entry's word at +4 is not written and stays 0 from the resize; holding_pack stores the
    // contents' size there.
    put_le32(b, e, s.files[i].alignment);
    put_le32(b, e + 8, s.files[i].address);
    put_le32(b, e + 12, name);
  }
  put_le32(b, 0, PACK_MAGIC_A);
  put_le32(b, 4, PACK_MAGIC_B);
  put_le32(b, 8, s.version);
  // Taken once everything is appended, so the default is the true length. A nonzero s.used
  // overrides it, which lets a test state a length that differs from the bytes present; 0 can't be
  // asked for this way.
  put_le32(b, 16, s.used != 0 ? s.used : u32(b.size()));
  put_le32(b, 24, s.files_flag);
  put_le32(b, 28, u32(s.dir.size()));
  put_le32(b, 32, u32(s.files.size()));
  put_le32(b, 36, p.dir);
  put_le32(b, 40, p.files);
  return p;
}

// The directory's records are left empty at first, because the file table's place is known once
// build_pack has laid it out; the entries are pointed at it afterwards.
std::vector<u8> file_pack(const std::vector<std::string>& files,
                          const std::vector<u32>& alignments) {
  PackDesc desc;
  for (size_t i = 0; i < files.size(); ++i) {
    desc.dir.push_back({u32(i), {}});
    // A file beyond the end of `alignments` gets 16, so an empty list gives that to the whole
    // pack.
    desc.files.push_back({i < alignments.size() ? alignments[i] : 16, files[i]});
  }
  PackLayout p = build_pack(desc);
  // Directory entry i names file entry i as its record.
  for (size_t i = 0; i < files.size(); ++i)
    put_le32(p.bytes, p.dir + 8 * u32(i) + 4, p.files + 16 * u32(i));
  return p.bytes;
}

// Packs the resources' bytes together with their tables, either behind the tables or, with
// tables_last, between the header and the tables. Contents start on 16-byte boundaries in both
// layouts.
HoldingPack holding_pack(const std::vector<std::vector<u8>>& resources, bool tables_last) {
  PackDesc desc;
  desc.files_flag = 0;
  for (size_t i = 0; i < resources.size(); ++i) {
    desc.dir.push_back({u32(i), {}});
    desc.files.push_back({16, ""});
  }
  std::vector<u32> contents;
  // With the tables first, a trial build measures them. Two resources give 44 + 2 * 8 + 2 * 16 =
  // 92 bytes, so the first content lies at 96; with the tables last it lies at 48, the header's 44
  // rounded up.
  u32 at = tables_last ? 44 : u32(build_pack(desc).bytes.size());
  for (const std::vector<u8>& r : resources) {
    at = (at + 15) & ~15u;
    contents.push_back(at);
    at += u32(r.size());
  }
  // Must be set before the real build below, which then reserves the room for the contents in
  // front of its tables.
  if (tables_last) desc.tables_at = (at + 15) & ~15u;
  PackLayout p = build_pack(desc);
  HoldingPack h{std::move(p.bytes), p.dir, p.files, std::move(contents)};
  for (size_t i = 0; i < resources.size(); ++i) {
    const u32 e = h.files + 16 * u32(i), size = u32(resources[i].size());
    // Grows the file when the contents lie behind the tables; with the tables last the room is
    // there already and this does nothing.
    if (h.bytes.size() < h.contents[i] + size) h.bytes.resize(h.contents[i] + size);
    std::copy(resources[i].begin(), resources[i].end(), h.bytes.begin() + h.contents[i]);
    put_le32(h.bytes, h.dir + 8 * u32(i) + 4, e);
    put_le32(h.bytes, e + 4, size);
    put_le32(h.bytes, e + 8, h.contents[i]);
  }
  // build_pack counted the bytes before the contents were added behind the tables, so the length
  // in the header is stored again.
  put_le32(h.bytes, 16, u32(h.bytes.size()));
  return h;
}

// ---- the resource directory ----

std::vector<u8> directory_image(const std::vector<DirGroup>& groups) {
  // The header is 12 bytes and is followed by one offset for each group. A group is its two keys,
  // its entry count and then its entries of 16 bytes: type, key, name offset and a zero word.
  std::vector<u8> b(12 + 4 * groups.size());
  std::memcpy(b.data(), "KEYT", 4);
  put_le32(b, 4, std::bit_cast<u32>(2.0f));
  put_le32(b, 8, u32(groups.size()));
  // Names wait here as the place of the word to fill and the text. Written at once, they would
  // land between the entries of a group, which have to lie side by side.
  std::vector<std::pair<u32, std::string>> names;
  for (size_t g = 0; g < groups.size(); ++g) {
    const u32 at = u32(b.size());
    put_le32(b, 12 + 4 * u32(g), at);
    put_le32(b, at, groups[g].key1);
    put_le32(b, at + 4, groups[g].key2);
    put_le32(b, at + 8, u32(groups[g].entries.size()));
    for (size_t j = 0; j < groups[g].entries.size(); ++j) {
      const DirEntry& e = groups[g].entries[j];
      const u32 ea = at + 12 + 16 * u32(j);
      put_le32(b, ea, e.type);
      put_le32(b, ea + 4, u32(e.key));
      put_le32(b, ea + 8, 0);
      // Storing this zero also grows the vector to the end of the entry. The next group's place is
      // the vector's size, so without it that group would overlap the last entry.
      put_le32(b, ea + 12, 0);
      if (!e.name.empty()) names.emplace_back(ea + 8, e.name);
    }
  }
  for (const auto& [word, text] : names) {
    // The offset is taken before the text is appended. An entry with an empty name isn't in the
    // list and keeps 0.
    put_le32(b, word, u32(b.size()));
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
    while (b.size() % 4) b.push_back(0);
  }
  return b;
}

// ---- data-table images ----

TableImage& TableImage::cellf(u32 hash, f32 value) { return cell(hash, std::bit_cast<u32>(value)); }

// Returns the text's offset in the pool. bytes() copies the pool to the front of the file, so the
// same number is the offset in the file and can be put in a cell.
u32 TableImage::text(const std::string& s) {
  const u32 at = u32(pool_.size());
  pool_.insert(pool_.end(), s.begin(), s.end());
  pool_.push_back(0);
  align();
  return at;
}

// Aligns before taking the offset, so the array starts on a word boundary whatever the pool held.
// Words go in low byte first, as put_le32 stores them.
u32 TableImage::words(const std::vector<u32>& w) {
  align();
  const u32 at = u32(pool_.size());
  for (u32 x : w)
    for (int k = 0; k < 4; ++k) pool_.push_back(u8(x >> (8 * k)));
  return at;
}

// Works on a copy of the pool, so one table can be written out repeatedly, with different versions
// or with rows added in between.
std::vector<u8> TableImage::bytes(u32 version) const {
  std::vector<u8> out = pool_;
  // The header is written over the front of the pool's copy, up to byte 20. The pool has to keep
  // that room at its start, or the first texts would be overwritten.
  std::memcpy(out.data(), "TBL!", 4);
  put_le32(out, 4, version);
  put_le32(out, 12, u32(rows_.size()));
  // Rows start where the pool ends; the offset is stored before the first row is appended, while
  // the size still gives that place.
  put_le32(out, 16, u32(out.size()));
  for (const auto& r : rows_) {
    const u32 at = u32(out.size());
    // A row is its cell count and then pairs of hash and value, so a row of three cells takes 4 +
    // 3 * 8 = 28 bytes. Rows follow each other directly, and a reader has to step by the count.
    out.resize(at + 4 + 8 * r.size());
    put_le32(out, at, u32(r.size()));
    for (size_t i = 0; i < r.size(); ++i) {
      put_le32(out, at + 4 + 8 * u32(i), r[i].first);
      put_le32(out, at + 8 + 8 * u32(i), r[i].second);
    }
  }
  return out;
}

void TableImage::align() {
  while (pool_.size() % 4) pool_.push_back(0);
}

// ---- world files ----

u32 FileImage::alloc(u32 n, u32 align) {
  // Rounds the end up to `align`, which must be a power of two: a size of 45 with 16 gives 48. New
  // bytes are 0, so unset fields read as 0. A request for 0 bytes returns a place that the next
  // one may share.
  const u32 at = (u32(bytes.size()) + align - 1) & ~(align - 1);
  bytes.resize(at + n);
  return at;
}
void FileImage::w32(u32 at, u32 v) { put_le32(bytes, at, v); }
void FileImage::f32w(u32 at, f32 v) { w32(at, std::bit_cast<u32>(v)); }
// Copies the host's own byte order, unlike w32, so the files come out right on a little-endian
// host. A write past the end grows the file.
void FileImage::w16(u32 at, u16 v) {
  if (bytes.size() < at + 2) bytes.resize(at + 2);
  std::memcpy(&bytes[at], &v, 2);
}
void FileImage::w8(u32 at, u8 v) {
  if (bytes.size() < at + 1) bytes.resize(at + 1);
  bytes[at] = v;
}
// Doesn't grow the file as the writes do: the whole word has to exist already. It reads in host
// order, which matches w32 on a little-endian host.
u32 FileImage::r32(u32 at) const {
  u32 v;
  std::memcpy(&v, &bytes[at], 4);
  return v;
}
// Reserves one word more than the list holds. It stays 0 behind the last entry and gives an empty
// list a place of its own.
u32 FileImage::table(const std::vector<u32>& words) {
  const u32 at = alloc(4 * u32(words.size()) + 4);
  for (size_t i = 0; i < words.size(); ++i) w32(at + 4 * u32(i), words[i]);
  return at;
}

// `records` is the room kept at the front for the file's own fields; what is allocated later
// starts behind it. The four letters are stored without a terminator.
WorldImage::WorldImage(u32 records) : FileImage(records) {
  for (u32 i = 0; i < 4; ++i) w8(i, u8("WRLD"[i]));
  w32(guest::WD_VERSION, guest::WORLD_VERSION);
  // finish rounds the file to this same 2048, so the two have to change together.
  w32(guest::WD_PAGE_SIZE, 2048);
  w32(guest::WD_CHUNK_SIZE, 0x8000);
}

u32 WorldImage::item(const std::string& name, std::vector<u32> portals) {
  const u32 at = alloc(guest::WI_BYTES);
  // Stops after 55 characters, so a longer name is cut and the byte at 55 keeps the 0 that alloc
  // put there.
  for (size_t i = 0; i < name.size() && i < 55; ++i) w8(at + u32(i), u8(name[i]));
  w32(at + guest::WI_PORTAL_COUNT, u32(portals.size()));
  // The table is allocated before w32 runs and may move the bytes; `at` is an offset and stays
  // good. An item without portals keeps 0 as its list.
  if (!portals.empty()) w32(at + guest::WI_PORTAL_LIST, table(portals));
  // finish makes the file's item table from this list, so items are numbered in the order of the
  // calls.
  item_offsets.push_back(at);
  return at;
}

// Makes a tree node of either kind and hooks it into its parent, which must have been made before.
// A parent of 0 means a root, as offset 0 is the file's header and can't be a node.
u32 WorldImage::node(u32 bytes, u32 parent, u32 id) {
  const u32 at = alloc(bytes);
  w32(at + guest::NODE_PARENT, parent);
  w32(at + guest::NODE_ID, id);
  if (parent != 0) {
    // The old count is the index of the free child slot. For a parent with two children the new
    // one goes to slot 2 and the count becomes 3. The slots lie in the parent's own record, so the
    // caller has to stay within their number.
    const u32 n = r32(parent + guest::NODE_CHILD_COUNT);
    w32(parent + guest::NODE_CHILDREN + 4 * n, at);
    w32(parent + guest::NODE_CHILD_COUNT, n + 1);
  }
  return at;
}

namespace {
// The low corner takes the words at 0, 4 and 8 and the high corner those at 16, 20 and 24; the
// fourth word of both stays 0.
void node_box(FileImage& f, u32 node, const NodeBox& box) {
  for (u32 k = 0; k < 3; ++k) {
    f.f32w(node + 4 * k, box.lo[k]);
    f.f32w(node + 16 + 4 * k, box.hi[k]);
  }
}
}  // namespace

// A root is also stored in the item, so a second root for the same item replaces the first. With a
// parent given, `item` is not used.
u32 WorldImage::draw_node(u32 item, u32 parent, u32 id, const NodeBox& box) {
  const u32 at = node(guest::WDN_BYTES, parent, id);
  node_box(*this, at, box);
  if (parent == 0) w32(item + guest::WI_DRAW_ROOT, at);
  return at;
}

// Works as draw_node does, with the collision tree's record size and the item's other root, so one
// item can hold both trees.
u32 WorldImage::coll_node(u32 item, u32 parent, u32 id, const NodeBox& box) {
  const u32 at = node(guest::CN_BYTES, parent, id);
  node_box(*this, at, box);
  if (parent == 0) w32(item + guest::WI_COLL_ROOT, at);
  return at;
}

void WorldImage::textures(const std::vector<std::vector<u8>>& surfaces) {
  // The entries are allocated as one block before the Surfaces, because the file stores their
  // start and count and a reader has to step through them by size.
  const u32 entries = alloc(guest::TEX_ENTRY_BYTES * u32(surfaces.size()));
  for (size_t i = 0; i < surfaces.size(); ++i) {
    // Surfaces start on multiples of 128 bytes in the file. The address of the new bytes is taken
    // after this call, since alloc may move them.
    const u32 s = alloc(u32(surfaces[i].size()), 128);
    std::memcpy(&bytes[s], surfaces[i].data(), surfaces[i].size());
    w32(entries + guest::TEX_ENTRY_BYTES * u32(i) + guest::TEX_ID, u32(i));
    w32(entries + guest::TEX_ENTRY_BYTES * u32(i) + guest::TEX_SURFACES, s);
  }
  w32(guest::WD_TEX_COUNT, u32(surfaces.size()));
  w32(guest::WD_TEX_ENTRIES, entries);
}

// finish stores the first portal's offset and the count, with no table of offsets. Portals must
// therefore lie back to back: allocate nothing else between the first call and the last.
u32 WorldImage::portal() {
  const u32 at = alloc(guest::WP_BYTES);
  portal_offsets.push_back(at);
  return at;
}

// Three levels: the file names a list record, that names a table of offsets, and those lead to one
// 8-byte record for each offset and size.
void WorldImage::sources(const std::vector<std::pair<u32, u32>>& list) {
  std::vector<u32> entries;
  for (auto [offset, size] : list) {
    const u32 at = alloc(8);
    w32(at, offset);
    w32(at + 4, size);
    entries.push_back(at);
  }
  const u32 rec = alloc(16);
  w32(rec + guest::PTRLIST_COUNT, u32(list.size()));
  w32(rec + guest::PTRLIST_TABLE, table(entries));
  w32(guest::WD_PTRLIST, rec);
}

void WorldImage::block_list(u32 item, const std::vector<u32>& ids) {
  const u32 list = alloc(8);
  w32(list + guest::IDLIST_COUNT, u32(ids.size()));
  w32(list + guest::IDLIST_IDS, table(ids));
  w32(item + guest::WI_BLOCK_LIST, list);
}

void WorldImage::fog_table(const std::vector<Fog>& entries) {
  using namespace guest;
  // The number of entries is not stored here, just the table's place, so an index into it has to
  // be kept in range by whoever uses it.
  const u32 table = alloc(FE_BYTES * u32(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    const u32 e = table + FE_BYTES * u32(i);
    w32(e + FE_MODE, entries[i].mode);
    f32w(e + FE_VALUE_B, entries[i].value_b);
    f32w(e + FE_VALUE_A, entries[i].value_a);
    w32(e + FE_COLOUR_A, entries[i].colour_a);
    w32(e + FE_COLOUR_B, entries[i].colour_b);
    f32w(e + FE_VALUE_C, entries[i].value_c);
  }
  w32(WD_FOG_TABLE, table);
}

void WorldImage::overlay_table(const std::vector<u32>& colours) {
  using namespace guest;
  const u32 table = alloc(OVERLAY_BYTES * u32(colours.size()));
  for (size_t i = 0; i < colours.size(); ++i)
    w32(table + OVERLAY_BYTES * u32(i) + OVERLAY_COLOUR, colours[i]);
  w32(guest::WD_OVERLAY_TABLE, table);
}

// The samples are stored as given and their number isn't compared with columns times rows; the
// caller has to pass a full grid. A negative sample keeps its bits: -1 is stored as 0xffff.
void WorldImage::height_grid(u32 columns, u32 rows, f32 scale, f32 origin_x, f32 origin_y,
                             u32 mode, const std::vector<s16>& samples) {
  using namespace guest;
  const u32 g = alloc(WG_BYTES), data = alloc(2 * u32(samples.size()));
  w32(g + WG_COLUMNS, columns);
  w32(g + WG_ROWS, rows);
  f32w(g + WG_SCALE, scale);
  f32w(g + WG_ORIGIN_X, origin_x);
  f32w(g + WG_ORIGIN_Y, origin_y);
  w32(g + WG_SAMPLES, data);
  w32(g + WG_MODE, mode);
  for (size_t i = 0; i < samples.size(); ++i) w16(data + 2 * u32(i), u16(samples[i]));
  w32(WD_SUBSTATE, g);
}

// Call this after the last item, portal and table: it writes the counts and tables as they stand,
// and the sizes it stores count the bytes present now.
void WorldImage::finish(u32 budget) {
  w32(guest::WD_ITEM_COUNT, u32(item_offsets.size()));
  if (!item_offsets.empty()) w32(guest::WD_ITEMS, table(item_offsets));
  w32(guest::WD_PORTAL_COUNT, u32(portal_offsets.size()));
  if (!portal_offsets.empty()) w32(guest::WD_PORTALS, portal_offsets[0]);
  // Rounds up to a full page after the item table has been added: 5000 bytes become 6144, three
  // pages of 2048. The padding makes the file as long as the resident size it states.
  const u32 size = (u32(bytes.size()) + 2047) & ~2047u;
  pad_to(size);
  w32(guest::WD_RESIDENT_SIZE, size);
  w32(guest::WD_BUDGET, budget);
}

// Places returned by alloc count from the block's start, while stored offsets count from the
// file's, so `offset` is added to each place before it is stored. It must be the place where
// world_file will put the block.
WorldBlock::WorldBlock(u32 at) : FileImage(guest::BLK_HEADER_BYTES), offset(at) {}

u32 world_draw_res(FileImage& f, u32 base, u32 key, u8 kind,
                   const std::vector<WorldBatch>& batches) {
  const u32 res = f.alloc(guest::DRES_BYTES), entry = f.alloc(guest::DBS_BYTES);
  // The batches get one array, allocated before their data and parameters, so that they lie side
  // by side as the count and single offset in the entry require.
  const u32 array = f.alloc(guest::DB_BYTES * u32(batches.size()));
  f.w32(res + guest::DRES_COUNT, 1);
  // `base` is added twice: to the entry's offset inside the table and to the table's own. A base
  // of 0 gives offsets for a file that stands alone.
  f.w32(res + guest::DRES_ENTRIES, base + f.table({base + entry}));
  f.w32(res + guest::DRES_KEY, key);
  f.w8(entry + guest::DBS_KIND, kind);
  f.w32(entry + guest::DBS_COUNT, u32(batches.size()));
  f.w32(entry + guest::DBS_BATCHES, base + array);
  for (size_t i = 0; i < batches.size(); ++i) {
    const WorldBatch& b = batches[i];
    const u32 at = array + guest::DB_BYTES * u32(i);
    const u32 data = f.alloc(4 * u32(b.data.size()));
    for (size_t k = 0; k < b.data.size(); ++k) f.w32(data + 4 * u32(k), b.data[k]);
    f.w32(at + guest::DB_MATERIAL, b.texture);
    f.w16(at + guest::DB_PROGRAM, b.program);
    f.w16(at + guest::DB_TYPE, b.type);
    f.w32(at + guest::DB_NODE_DRAW, b.node_draw);
    if (b.with_data) {
      // Four words make one quadword, so 12 words are stored as 3 and a remainder is dropped: 13
      // words give 3 as well. Without with_data the data's bytes are in the file, but the batch's
      // count and offset stay 0.
      f.w16(at + guest::DB_QWORDS, u16(b.data.size() / 4));
      f.w32(at + guest::DB_DATA, base + data);
    }
    if (!b.params.empty()) {
      const u32 params = f.alloc(4 * u32(b.params.size()));
      for (size_t k = 0; k < b.params.size(); ++k) f.w32(params + 4 * u32(k), b.params[k]);
      f.w32(at + guest::DB_PARAMS, base + params);
    }
  }
  // The result has the base added already, so WorldBlock can list it and finish writes it
  // unchanged.
  return base + res;
}

void WorldBlock::draw_res(u32 key, u8 kind, const std::vector<Batch>& batches) {
  resources.push_back(world_draw_res(*this, offset, key, kind, batches));
}

void WorldBlock::tri_batch(u32 key, const std::vector<std::vector<u32>>& triangles) {
  const u32 batch = alloc(guest::CTB_BYTES);
  const u32 tris = alloc(guest::CTRI_BYTES * u32(triangles.size()));
  // A triangle is cut to the words its record has room for; a shorter one leaves the rest 0.
  for (size_t i = 0; i < triangles.size(); ++i)
    for (size_t k = 0; k < triangles[i].size() && k < guest::CTRI_BYTES / 4; ++k)
      w32(tris + guest::CTRI_BYTES * u32(i) + 4 * u32(k), triangles[i][k]);
  w32(batch + guest::CTB_COUNT, u32(triangles.size()));
  w32(batch + guest::CTB_KEY, key);
  w32(batch + guest::CTB_TRIS, offset + tris);
  tri_batches.push_back(offset + batch);
}

// Entries are allocated one by one between the Surfaces, so finish reaches them through a table of
// offsets. The 128-byte alignment counts from the block's start and holds in the file when the
// block's offset is itself a multiple of 128.
void WorldBlock::textures(const std::vector<std::pair<u32, std::vector<u8>>>& surfaces) {
  for (const auto& [id, surface] : surfaces) {
    const u32 entry = alloc(guest::TEX_ENTRY_BYTES);
    const u32 s = alloc(u32(surface.size()), 128);
    std::memcpy(&bytes[s], surface.data(), surface.size());
    w32(entry + guest::TEX_ID, id);
    w32(entry + guest::TEX_SURFACES, offset + s);
    tex_entries.push_back(offset + entry);
  }
}

// Run it once the block's lists are complete. It writes their entries as they are and adds the
// block's offset to the tables' own places, so the lists must hold file offsets already.
void WorldBlock::finish() {
  using namespace guest;
  const std::pair<const std::vector<u32>*, std::pair<u32, u32>> lists[] = {
      {&tex_entries, {BLK_TEX_COUNT, BLK_TEX}},
      {&slots, {BLK_SLOT_COUNT, BLK_SLOTS}},
      {&overrides160, {BLK_OVR160_COUNT, BLK_OVR160}},
      {&overrides24, {BLK_OVR24_COUNT, BLK_OVR24}}};
  for (const auto& [list, fields] : lists) {
    w32(fields.first, u32(list->size()));
    // An empty list stores its count of 0 and leaves the table's offset 0, instead of naming a
    // table without entries.
    if (!list->empty()) w32(fields.second, offset + table(*list));
  }
  w32(guest::BLK_RES_COUNT, u32(resources.size()));
  if (!resources.empty()) w32(guest::BLK_RES, offset + table(resources));
  w32(guest::BLK_BATCH_COUNT, u32(tri_batches.size()));
  if (!tri_batches.empty()) w32(guest::BLK_BATCHES, offset + table(tri_batches));
}

std::vector<u8> world_file(const WorldImage& image, const std::vector<WorldBlock>& blocks) {
  std::vector<u8> f = image.bytes;
  for (const WorldBlock& b : blocks) {
    // A block beyond the end grows the file and leaves zeros in the gap: one of 0x100 bytes at
    // 0x8000 makes it at least 0x8100 long. Where ranges overlap, the later block's bytes win over
    // the image's and over earlier blocks'.
    if (f.size() < b.offset + b.bytes.size()) f.resize(b.offset + b.bytes.size());
    std::memcpy(&f[b.offset], b.bytes.data(), b.bytes.size());
  }
  return f;
}

// ---- draw resources ----

std::vector<u8> draw_resource_file(u8 kind, u16 program, u16 type, const std::vector<u32>& data,
                                   const NodeBox& box, f32 radius,
                                   const std::vector<std::array<f32, 3>>& parts) {
  using namespace guest;
  constexpr u32 KPART_MATRIX = 48;  // a part's matrix relative to the object
  // The parts share the box, the radius and the packet's content; they differ in their position
  // alone, one part for each entry of `parts`.
  FileImage f(DRES_HEADER_BYTES);
  const u32 table = f.alloc(4 * u32(parts.size()));
  f.w32(DRES_VERSION, DRES_SUPPORTED_VERSION);
  f.w32(DRES_PART_COUNT, u32(parts.size()));
  f.w32(DRES_PARTS, table);
  for (u32 i = 0; i < 3; ++i) {
    f.f32w(DRES_BOX_MIN + 4 * i, box.lo[i]);
    f.f32w(DRES_BOX_MAX + 4 * i, box.hi[i]);
  }
  f.f32w(DRES_RADIUS, radius);
  for (u32 p = 0; p < parts.size(); ++p) {
    const u32 part = f.alloc(DPART_BYTES), list = f.alloc(DELIST_BYTES);
    const u32 elements = f.alloc(4), element = f.alloc(DELEM_HEADER_BYTES + DBATCH_BYTES);
    const u32 block = f.alloc(4 * u32(data.size()));
    for (u32 i = 0; i < 3; ++i) {
      f.f32w(part + DPART_BOX_MIN + 4 * i, box.lo[i]);
      f.f32w(part + DPART_BOX_MAX + 4 * i, box.hi[i]);
      // The matrix is four rows of four floats, so the position goes into its last row, 48 bytes
      // in.
      f.f32w(part + KPART_MATRIX + 48 + 4 * i, parts[p][i]);
    }
    // Steps of 20 bytes hit the diagonal at 0, 20, 40 and 60, which gives the identity. The last
    // one lies behind the position's three floats and doesn't touch them.
    for (u32 r = 0; r < 4; ++r) f.f32w(part + KPART_MATRIX + 20 * r, 1.0f);  // no turn
    f.w32(table + 4 * p, part);
    f.w32(part + DPART_ELEMENTS, list);
    f.w32(list + DELIST_COUNT, 1);
    f.w32(list + DELIST_TABLE, elements);
    f.w32(elements, element);
    f.w8(element + DELEM_KIND, kind);
    f.w32(element + DELEM_BATCH_COUNT, 1);
    const u32 batch = element + DELEM_HEADER_BYTES;
    f.w32(batch + DBATCH_TEXTURE, 0xffffffff);  // no texture
    f.w16(batch + DBATCH_KIND, program);
    f.w16(batch + DBATCH_TYPE, type);
    // The count is in quadwords of four words, so the data should come in multiples of four; words
    // left over are stored but not counted.
    f.w16(batch + DBATCH_QWC, u16(data.size() / 4));
    f.w32(batch + DBATCH_DATA, block);
    for (size_t k = 0; k < data.size(); ++k) f.w32(block + 4 * u32(k), data[k]);
  }
  return f.bytes;
}

void draw_resource_part_collision(std::vector<u8>& file, u32 part,
                                  const std::vector<std::array<std::array<f32, 3>, 3>>& triangles) {
  using namespace guest;
  FileImage f;
  // The bytes are moved out and back rather than copied, so `file` holds the result again at the
  // last line, and offsets found earlier stay valid because new records go at the end.
  f.bytes = std::move(file);
  // Follows the part table in the file to the part's record. `part` must be below the number of
  // parts the file was made with, as nothing here compares the two.
  const u32 at = f.r32(f.r32(DRES_PARTS) + 4 * part);
  const u32 block = f.alloc(CTB_BYTES), tris = f.alloc(CTRI_BYTES * u32(triangles.size()));
  f.w32(at + DPART_AUX, block);
  f.w32(block + CTB_COUNT, u32(triangles.size()));
  f.w32(block + CTB_KEY, 0);
  f.w32(block + CTB_TRIS, tris);
  // Vertices are 16 bytes apart with three floats written, so the fourth word of a vertex stays 0.
  // Earlier collision data of the part stays in the file, but the part no longer names it.
  for (u32 t = 0; t < triangles.size(); ++t)
    for (u32 v = 0; v < 3; ++v)
      for (u32 i = 0; i < 3; ++i)
        f.f32w(tris + CTRI_BYTES * t + 16 * v + 4 * i, triangles[t][v][i]);
  file = std::move(f.bytes);
}

// ---- Surfaces in files ----

std::vector<u8> surface_file(u16 width, u16 height, const std::vector<u32>& texels) {
  using namespace guest;
  FileImage f(SURFACE_HEADER_BYTES);
  f.w8(SURFACE_MAGIC0, SURFACE_MAGIC0_VALUE);
  f.w8(SURFACE_MAGIC1, SURFACE_MAGIC1_VALUE);
  f.w16(SURFACE_VERSION, SURFACE_VERSION_VALUE);
  // Taken from the width and height, not from the texels passed: 8 x 8 gives 256 bytes.
  f.w32(SURFACE_IMAGE_BYTES, 4u * width * height);
  f.w16(SURFACE_WIDTH, width);
  f.w16(SURFACE_HEIGHT, height);
  f.w32(SURFACE_FORMAT, u32(SURFACE_FMT_RGBA32));
  f.w32(SURFACE_WORD_16, 1);
  f.w32(SURFACE_WORD_20, 1);
  f.w8(SURFACE_LEVEL_COUNT, 1);
  f.w32(SURFACE_LEVEL_GS_ADDR, SURFACE_NOT_RESIDENT);
  f.w32(SURFACE_STORED_FORMAT, u32(SURFACE_FMT_RGBA32));
  f.w32(SURFACE_PALETTE_GS_ADDR, SURFACE_NOT_RESIDENT);
  f.w32(SURFACE_WORD_100, 1);
  // The file ends with the last texel given. An empty list yields the header alone, which the
  // indexed and three-plane builders rely on to put their own data behind it.
  for (size_t i = 0; i < texels.size(); ++i) f.w32(SURFACE_HEADER_BYTES + 4 * u32(i), texels[i]);
  return f.bytes;
}

std::vector<u8> indexed_surface_file(u16 width, u16 height, s32 format,
                                     const std::vector<u32>& palette,
                                     const std::vector<u8>& indices) {
  using namespace guest;
  const bool four = format == SURFACE_FMT_IDX4;
  // One palette of 16 colours is padded to 128 bytes: the levels follow an even count.
  const u32 palette_bytes = four ? 64 : 1024;
  const u32 levels_at = SURFACE_HEADER_BYTES + (four ? 128 : 1024);
  // Two texels share a byte in the four-bit format, and an odd number is rounded up: 3 x 3 texels
  // take 5 bytes.
  const u32 texel_bytes = four ? (u32(width) * height + 1) / 2 : u32(width) * height;
  FileImage f;
  f.bytes = surface_file(width, height, {});
  f.w32(SURFACE_FORMAT, u32(format));
  f.w32(SURFACE_STORED_FORMAT, u32(format));
  f.w32(SURFACE_IMAGE_BYTES, texel_bytes);
  f.w8(SURFACE_PALETTE_COUNT, 1);
  // Gives the palette and the levels their full size in zeros, so a short palette or index list is
  // padded, and the |= below starts from clean bytes.
  f.pad_to(levels_at + texel_bytes);
  for (size_t i = 0; i < palette.size() && 4 * i < palette_bytes; ++i)
    f.w32(SURFACE_HEADER_BYTES + 4 * u32(i), palette[i]);
  for (size_t i = 0; i < indices.size(); ++i) {
    // In the four-bit format an even texel takes the low half of the byte and an odd one the high
    // half: indices 3 and 10 give 0xa3.
    const u32 at = levels_at + (four ? u32(i) / 2 : u32(i));
    // Indices beyond the image's texels are dropped instead of growing the file.
    if (at >= f.bytes.size()) break;
    f.bytes[at] |= four ? u8((indices[i] & 15) << (4 * (i % 2))) : indices[i];
  }
  return f.bytes;
}

std::vector<u8> three_plane_surface_file(u16 width, u16 height, const std::vector<u32>& texels) {
  using namespace guest;
  FileImage f;
  f.bytes = surface_file(width, height, {});
  f.w32(SURFACE_FORMAT, 12);
  f.w32(SURFACE_STORED_FORMAT, 12);
  // A plane is a whole Surface file with its own header, and the same texels serve for them all.
  const std::vector<u8> plane = surface_file(width, height, texels);
  // Makes sure that the plane words are in the file before the first plane is allocated, so that
  // no plane lands on top of them.
  f.pad_to(SURFACE_HEADER_BYTES + 4 * SURFACE_PLANE_COUNT);
  for (u32 i = 0; i < SURFACE_PLANE_COUNT; ++i) {
    const u32 at = f.alloc(u32(plane.size()));
    std::copy(plane.begin(), plane.end(), f.bytes.begin() + at);
    f.w32(SURFACE_PLANES + 4 * i, at);
  }
  return f.bytes;
}

// ---- fonts in files ----

std::vector<u8> paged_font_file() {
  using namespace guest;
  // The glyph record comes right behind a bucket table of one word, and the pages start at the
  // next multiple of 16. Both places are offsets from the font's start.
  constexpr u32 GLYPHS = FH_BUCKET_TABLE + 4, PAGES = (GLYPHS + FG_BYTES + 15) & ~15u;
  constexpr u16 SIDE = 8;
  std::vector<u8> b(PAGES);
  // Sets the low byte of a 16-bit field, as do the lines below; the high byte is 0 already, so
  // this works for values up to 255.
  b[FH_GLYPH_COUNT] = 1;
  b[FH_BUCKETS] = 1;
  b[FH_LINE_HEIGHT] = 12;
  b[FH_PAGE_COUNT] = u8(FONT_MAX_PAGES);
  put_le32(b, FH_GLYPHS, GLYPHS);
  const std::vector<u8> page = surface_file(SIDE, SIDE, std::vector<u32>(u32(SIDE) * SIDE));
  for (u32 i = 0; i < FONT_MAX_PAGES; ++i) {
    // The page's offset is the size before it is appended.
    put_le32(b, FH_PAGE_IMAGES + 4 * i, u32(b.size()));
    b.insert(b.end(), page.begin(), page.end());
  }
  return b;
}

std::vector<u8> glyph_font_file(char code, u8 advance, u8 line_height, u32 pages) {
  using namespace guest;
  constexpr u32 GLYPHS = FH_BUCKET_TABLE + 4, PAGES = (GLYPHS + FG_BYTES + 15) & ~15u;
  constexpr u16 SIDE = 8;
  std::vector<u8> b(PAGES);
  b[FH_GLYPH_COUNT] = 1;
  b[FH_BUCKETS] = 1;
  b[FH_LINE_HEIGHT] = line_height;
  b[FH_PAGE_COUNT] = u8(pages);
  put_le32(b, FH_GLYPHS, GLYPHS);
  b[GLYPHS + FG_CODE] = u8(code);
  b[GLYPHS + FG_WIDTH] = advance;
  b[GLYPHS + FG_ADVANCE] = advance;
  const std::vector<u8> page = surface_file(SIDE, SIDE, std::vector<u32>(u32(SIDE) * SIDE));
  // Pages have no content but their headers, as their texels are 0. The header keeps one offset
  // for each, so `pages` must not exceed the offsets it has room for.
  for (u32 i = 0; i < pages; ++i) {
    put_le32(b, FH_PAGE_IMAGES + 4 * i, u32(b.size()));
    b.insert(b.end(), page.begin(), page.end());
  }
  return b;
}

std::vector<u8> glyph_font_file_with_icon(char code, u8 advance, const std::u16string& icon,
                                          u16 width, u16 height) {
  using namespace guest;
  std::vector<u8> b = glyph_font_file(code, advance);
  // The icon's record and then its image are added behind the finished font, both at multiples of
  // 16, so the offsets already in the font stay true.
  const u32 record = u32((b.size() + 15) & ~size_t(15));
  b.resize(record + FI_BYTES, 0);
  // The limit keeps the last two bytes in front of the width at 0, so a name that is too long is
  // cut and still ends in a terminator.
  for (size_t i = 0; i < icon.size() && 2 * i + 2 < FI_WIDTH; ++i) {
    b[record + FI_NAME + 2 * i] = u8(icon[i]);
    b[record + FI_NAME + 2 * i + 1] = u8(icon[i] >> 8);
  }
  std::memcpy(&b[record + FI_WIDTH], &width, 2);
  std::memcpy(&b[record + FI_HEIGHT], &height, 2);
  // The corners are shifted left by 4, so a width of 16 is stored as 256; the first corner is (0,
  // 0) and the second the full size.
  const u32 corners[4] = {0, 0, u32(width) << 4, u32(height) << 4};
  for (u32 k = 0; k < 4; ++k) put_le32(b, record + FI_U0 + 4 * k, corners[k]);
  const u32 image = u32((b.size() + 15) & ~size_t(15));
  // Adds the padding up to the image's place; without it the insert below would put the image
  // before the offset stored for it.
  b.resize(image, 0);
  const std::vector<u8> page =
      surface_file(width, height, std::vector<u32>(u32(width) * height, 0x80ffffff));
  b.insert(b.end(), page.begin(), page.end());
  const u16 one = 1;
  std::memcpy(&b[FH_ICON_COUNT], &one, 2);
  put_le32(b, FH_ICONS, record);
  put_le32(b, FH_ICON_IMAGE, image);
  return b;
}

// Writes a small second font over the first page's texels and returns its offset. The outer font
// needs two pages or more, and its own header stays as it was, so both can be read from one file.
u32 put_font_in_first_page(std::vector<u8>& font) {
  using namespace guest;
  u32 first = 0, second = 0;
  std::memcpy(&first, &font[FH_PAGE_IMAGES], 4);
  std::memcpy(&second, &font[FH_PAGE_IMAGES + 4], 4);
  const u32 at = first + SURFACE_HEADER_BYTES, glyph = at + FH_BUCKET_TABLE + 4;
  // Writes in place and can't grow the vector, so the inner header has to fit in the first page's
  // texels.
  auto w16 = [&](u32 o, u16 v) { std::memcpy(&font[at + o], &v, 2); };
  w16(FH_GLYPH_COUNT, 1);
  w16(FH_LINE_HEIGHT, 20);
  w16(FH_PAGE_COUNT, 1);
  w16(FH_BUCKETS, 1);
  put_le32(font, at + FH_GLYPHS, glyph - at);
  // The inner font's offsets count from its own start. Its one page is the outer font's second,
  // which lies further on, so the difference doesn't wrap.
  put_le32(font, at + FH_PAGE_IMAGES, second - at);
  font[glyph + FG_CODE] = 'B';
  font[glyph + FG_WIDTH] = 6;
  font[glyph + FG_ADVANCE] = 6;
  return at;
}

// ---- model mesh resources ----

std::vector<u8> model_mesh_file(const std::vector<std::vector<u32>>& packets, u16 type,
                                u16 palette) {
  using namespace guest;
  constexpr u32 HEADER = 112, COLOUR = 36, SPECULAR = 48, SPECULAR_POWER = 52, SPECULAR_ON = 56,
                SCALE = 80, GROUP_KIND = 2, KIND_MODEL = 3;
  FileImage f(HEADER);
  f.w16(MESH_PALETTE_A, palette);
  for (u32 k = 0; k < 3; ++k) {
    f.f32w(COLOUR + 4 * k, 1.0f);
    f.f32w(SCALE + 4 * k, 1.0f);
  }
  f.f32w(SPECULAR, 0.5f);
  f.f32w(SPECULAR_POWER, 8.0f);
  f.w16(SPECULAR_ON, 1);
  const u32 group = f.alloc(MGROUP_BYTES), element = f.alloc(MELEM_BYTES);
  f.w32(MRES_GROUP_COUNT, 1);
  // Stored in units of 16 bytes, as are the element records and the bone sets: an offset of 112
  // would be stored as 7. Those records must start on multiples of 16, or the division loses the
  // remainder. The group's elements and the packets' addresses are plain byte offsets.
  f.w32(MRES_GROUPS, group / 16);
  f.w8(group + GROUP_KIND, KIND_MODEL);
  f.w32(group + MGROUP_ELEMENT_COUNT, 1);
  f.w32(group + MGROUP_ELEMENTS, element);
  f.w16(element + MELEM_TYPE, type);
  const u32 records = f.alloc(METAB_BYTES * u32(packets.size()));
  f.w32(MRES_ELEMENT_COUNT, u32(packets.size()));
  f.w32(MRES_ELEMENTS, records / 16);
  for (size_t i = 0; i < packets.size(); ++i) {
    const u32 r = records + METAB_BYTES * u32(i), at = f.alloc(4 * u32(packets[i].size()));
    for (size_t k = 0; k < packets[i].size(); ++k) f.w32(at + 4 * u32(k), packets[i][k]);
    f.w8(r + METAB_FLAGS, 1);  // a pre-built packet (kind 0) of the plain section variant
    // The size is in quadwords, so a packet of 8 words is stored as 2 and should be a multiple of
    // four words.
    f.w16(r + MPKT_QWC, u16(packets[i].size() / 4));
    f.w32(r + MPKT_ADDRESS, at);
  }
  // Room for two sets: the first is filled below and the second stays empty.
  const u32 sets = f.alloc(2 * ANIM_BONE_SET_BYTES);
  // One bit for each bone, 32 to a word: a palette of 34 fills the first word and sets the low two
  // bits of the second.
  for (u32 b = 0; b < palette; ++b) f.w32(sets + 4 * (b / 32), f.r32(sets + 4 * (b / 32)) | 1u << (b % 32));
  f.w32(MRES_OPTIONAL, sets / 16);
  return f.bytes;
}

// ---- sound bank files ----

std::vector<u8> sound_bank_file(u32 id, u32 sample_bytes) {
  // The records live in the first 0x10000 bytes and the sample data starts right behind them,
  // which is why descriptors name 0x10000.
  std::vector<u8> f(0x10000 + sample_bytes);
  // Writes in place and doesn't grow the file, so a record has to lie inside the size given above.
  auto w = [&f](u32 at, u32 v) { std::memcpy(&f[at], &v, 4); };
  std::memcpy(&f[0], "KvSbank!", 8);
  w(8, 14), w(12, id), w(24, sample_bytes), w(28, 2), w(36, 1), w(40, 1), w(44, 1), w(48, 1),
      w(52, 1);
  // The places of the tables, in fixed order from +60; they have to match the offsets at which the
  // records are written below.
  w(60, 0x100), w(64, 0x900), w(68, 0x300), w(72, 0x400), w(76, 0x500), w(80, 0x600),
      w(84, 0x800), w(88, 0);
  // Event 1 (sample kind) and event 2 (alias of event 1: its kind word is an id).
  w(0x100 + 4, 1), f[0x100 + 12] = SOUND_K_SAMPLE, w(0x100 + 16, 0x300);
  // Events are 100 bytes long, so the second starts at 0x100 + 0x64.
  w(0x164 + 0, 0), w(0x164 + 4, 2), f[0x164 + 12] = SOUND_K_ALIAS, w(0x164 + 16, 1);
  // Sample descriptor: at the start of the sample data.
  w(0x300, 0x20), w(0x304, 22050), w(0x308, 1), w(0x30c, sample_bytes), w(0x310, 0x10000);
  // Choice list with an event entry and a sample entry.
  w(0x400, 3), w(0x404, 2), w(0x408, 0x480);
  w(0x480, 2), w(0x488, 7), w(0x48c, 1), w(0x494, 0x300);
  // Alternation table: every word an offset.
  for (u32 k = 0; k < 42; ++k) w(0x500 + 4 * k, 0x400);
  // Index table pointer and its entries: types 0..5.
  w(0x600, 0x680);
  // Six pairs of a type and a value, the value being 0x40 plus the type. The word at 0x600 names
  // this list, so a reader goes through one more offset to reach it.
  for (u32 k = 0; k < 6; ++k) w(0x680 + 8 * k, k), w(0x684 + 8 * k, 0x40 + k);
  // Child list.
  w(0x800, 1), w(0x804, 0x880), w(0x880, 1);
  // The bytes run 1, 4, 7 and so on and wrap at 256: byte 85 is 0. The run repeats after 256
  // bytes.
  for (u32 i = 0; i < sample_bytes; ++i) f[0x10000 + i] = u8(i * 3 + 1);
  return f;
}

std::vector<u8> sound_events_bank_file(u32 id, u32 sample_bytes) {
  std::vector<u8> f(0x10000 + sample_bytes);
  auto w = [&f](u32 at, u32 v) { std::memcpy(&f[at], &v, 4); };
  auto wf = [&f](u32 at, f32 v) { std::memcpy(&f[at], &v, 4); };
  // The records, as offsets from the file's start.
  constexpr u32 EVENTS = 0x100, SAMPLES = 0x800, CHOICES = 0x840, ENTRIES = 0x880,
                ALTERNATES = 0x900, INDEX_TABLES = 0xa00, INDEX = 0xa80, CHILDREN = 0xb40,
                CHILD_IDS = 0xb80, SEGMENT = 0xbc0, SILENT = 0xbe0, FURTHER = 0xc00;
  // Eleven events of 100 bytes end at 0x54c, well before SAMPLES at 0x800. The area has room for
  // 17; more would run into the descriptors.
  constexpr u32 EVENT_COUNT = 11;
  std::memcpy(&f[0], "KvSbank!", 8);
  w(8, 14), w(12, id), w(24, sample_bytes), w(28, EVENT_COUNT), w(36, 2), w(40, 2), w(44, 1),
      w(48, 1), w(52, 1);
  w(60, EVENTS), w(64, FURTHER), w(68, SAMPLES), w(72, CHOICES), w(76, ALTERNATES),
      w(80, INDEX_TABLES), w(84, CHILDREN), w(88, 0);
  // Event i + 1 at EVENTS + 100 i: its category, kind, flags and kind word.
  auto event = [&](u32 i, u32 category, u8 kind, u8 flags, u32 word) {
    // Ids start at 1 while `i` starts at 0, so an alias or a child list that names 1 means the
    // event made with i = 0.
    const u32 e = EVENTS + 100 * i;
    w(e + 4, i + 1), w(e + 8, category), f[e + 12] = kind, f[e + 13] = flags, w(e + 16, word);
    return e;
  };
  // 1: the first sample.
  event(0, 1, SOUND_K_SAMPLE, 0, SAMPLES);
  // 2: an alias of event 1 (its kind word is an id).
  event(1, 0, SOUND_K_ALIAS, 0, 1);
  // 3: a weighted choice of the first sample (weight 50) or event 1 (49), its voice switched
  // (the flag of sub-command 13).
  event(2, 2, SOUND_K_CHOICE, 0x01 | 0x02, CHOICES);
  // 4: alternation: both tables name the second choice list (sequential, the two entries).
  event(3, 2, SOUND_K_ALTERNATE, 0, ALTERNATES);
  // 5: by its request's parameter, an entry of the index table.
  event(4, 3, SOUND_K_BY_PARAM, 0x01, INDEX_TABLES);
  // 6: a streamed segment by its name.
  event(5, 3, SOUND_K_SEGMENT, 0, SEGMENT);
  // 7: a group of events 1 and 3.
  event(6, 4, SOUND_K_GROUP, 0, CHILDREN);
  // 8: the second sample, positional, not again within 500 ms and 5 units of itself.
  const u32 e8 = event(7, 4, SOUND_K_SAMPLE, 0x01 | 0x10, SAMPLES + 20);
  wf(e8 + 20, 500.0f), wf(e8 + 24, 5.0f), wf(e8 + 44, 1.0f), wf(e8 + 48, 40.0f);
  w(e8 + 76, 10), w(e8 + 80, 30);
  // 9: silence that lasts the record's time; 10: an event of the plain kind.
  event(8, 5, SOUND_K_SILENCE, 0, SILENT);
  event(9, 5, SOUND_K_PLAIN, 0, 0);
  // 11: the first sample, positional, its distances scaled, at a fixed random angle of 10 to 20
  // degrees, of a random volume and pitch.
  const u32 e11 = event(10, 1, SOUND_K_SAMPLE, 0x01 | 0x08 | 0x80, SAMPLES);
  wf(e11 + 44, 2.0f), wf(e11 + 48, 60.0f), wf(e11 + 52, -3.0f), wf(e11 + 56, -1.0f);
  wf(e11 + 60, -50.0f), wf(e11 + 64, 50.0f), wf(e11 + 68, 10.0f), wf(e11 + 72, 20.0f);
  w(SILENT, 200);
  // The sample descriptors: at the start of the sample data, and half-way.
  w(SAMPLES, 0x20), w(SAMPLES + 4, 22050), w(SAMPLES + 8, 1), w(SAMPLES + 12, sample_bytes),
      w(SAMPLES + 16, 0x10000);
  // The second descriptor starts 20 bytes after the first and covers the last half of the data:
  // with 0x1000 sample bytes it starts at 0x10800 and is 0x800 long.
  w(SAMPLES + 20, 0x20), w(SAMPLES + 24, 11025), w(SAMPLES + 28, 1),
      w(SAMPLES + 32, sample_bytes / 2), w(SAMPLES + 36, 0x10000 + sample_bytes / 2);
  // The choice lists: weighted (a sample, an event), sequential (the other sample, nothing).
  w(CHOICES, 1), w(CHOICES + 4, 2), w(CHOICES + 8, ENTRIES);
  // Entries are 12 bytes: a kind (1 for a sample, 2 for an event), a weight, and the sample's
  // offset or the event's id. The two weights add up to 99.
  w(ENTRIES, 1), w(ENTRIES + 4, 50), w(ENTRIES + 8, SAMPLES);
  w(ENTRIES + 12, 2), w(ENTRIES + 16, 49), w(ENTRIES + 20, 1);
  // The second list's record is 28 bytes after the first's, and its entries follow the first
  // list's two, 24 bytes on.
  w(CHOICES + 28, 0), w(CHOICES + 32, 2), w(CHOICES + 36, ENTRIES + 24);
  w(ENTRIES + 24, 1), w(ENTRIES + 28, 0), w(ENTRIES + 32, SAMPLES + 20);
  w(ENTRIES + 36, 0), w(ENTRIES + 40, 0), w(ENTRIES + 44, 0);
  // The alternation table: every word the second list.
  for (u32 k = 0; k < 42; ++k) w(ALTERNATES + 4 * k, CHOICES + 28);
  // The index table: a sample, event 1, the first choice list, the segment's name, nothing.
  w(INDEX_TABLES, INDEX);
  const u32 index[][2] = {{1, SAMPLES}, {2, 1}, {3, CHOICES}, {4, SEGMENT}, {0, 0}};
  // The 21 entries cycle through the five rows, so entry 7 takes row 2, the choice list. They end
  // at 0xb28, short of CHILDREN at 0xb40.
  for (u32 k = 0; k < 21; ++k) w(INDEX + 8 * k, index[k % 5][0]), w(INDEX + 8 * k + 4, index[k % 5][1]);
  // The child list.
  w(CHILDREN, 2), w(CHILDREN + 4, CHILD_IDS), w(CHILD_IDS, 1), w(CHILD_IDS + 4, 3);
  // Five bytes, so the name's terminator is copied with it.
  std::memcpy(&f[SEGMENT], "SEG1", 5);
  for (u32 i = 0; i < sample_bytes; ++i) f[0x10000 + i] = u8(i * 3 + 1);
  return f;
}

// ---- effect data images ----

std::vector<u8> effect_data_image(u16 width, u16 height) {
  constexpr u32 ATLAS = 0x40, SURFACE = 0x80;
  // The image stops after the Surface's record, with no texels behind it; what a taker can use
  // from it is the size.
  std::vector<u8> b(SURFACE + guest::SURFACE_BYTES, 0);
  put_le32(b, guest::ED_EFFECT_COUNT, 0);
  put_le32(b, guest::ED_ATLAS, ATLAS);
  put_le32(b, guest::ED_RESOURCE_COUNT, 0);
  put_le32(b, ATLAS + guest::FTA_SURFACE_A, SURFACE);
  std::memcpy(&b[SURFACE + guest::SURFACE_WIDTH], &width, 2);
  std::memcpy(&b[SURFACE + guest::SURFACE_HEIGHT], &height, 2);
  return b;
}

// ---- string blocks ----

namespace {
// The UTF-16 text and its terminator at `at`.
void put_u16_text(std::vector<u8>& b, u32 at, const std::u16string& text) {
  // Grows the vector but doesn't shrink it. The terminator is the zeros this adds, so the text has
  // to be put at the end, as the callers do.
  b.resize(std::max<size_t>(b.size(), at + 2 * text.size() + 2), 0);
  for (size_t i = 0; i < text.size(); ++i) {
    b[at + 2 * i] = u8(text[i]);
    b[at + 2 * i + 1] = u8(text[i] >> 8);
  }
}
}  // namespace

std::vector<u8> string_block_file(const std::vector<std::pair<u32, std::u16string>>& entries) {
  using namespace guest;
  std::vector<u8> b(SB_ENTRIES + SB_ID_BYTES * entries.size(), 0);
  // Holds the index of the last entry, not the count: three entries store 2, and an empty list
  // stores 0xffffffff.
  put_le32(b, SB_LAST, u32(entries.size()) - 1);
  for (size_t i = 0; i < entries.size(); ++i) {
    // Texts follow the entry table in the entries' order. The place is taken before put_u16_text
    // grows the vector.
    const u32 e = SB_ENTRIES + SB_ID_BYTES * u32(i), text = u32(b.size());
    put_le32(b, e, entries[i].first);
    put_le32(b, e + SB_ID_OFFSET, text);
    put_u16_text(b, text, entries[i].second);
  }
  while (b.size() % 4 != 0) b.push_back(0);
  return b;
}

std::vector<u8> string_name_block_file(
    const std::vector<std::pair<std::string, std::u16string>>& entries) {
  using namespace guest;
  std::vector<u8> b(SB_ENTRIES + SB_NAME_BYTES * entries.size(), 0);
  put_le32(b, SB_LAST, u32(entries.size()) - 1);
  for (size_t i = 0; i < entries.size(); ++i) {
    const u32 e = SB_ENTRIES + SB_NAME_BYTES * u32(i), text = u32(b.size());
    // Cuts a name that would reach the offset word, so that at least one 0 is left to end it.
    std::copy_n(entries[i].first.begin(), std::min<size_t>(entries[i].first.size(), SB_NAME_OFFSET - 1),
                b.begin() + e);
    put_le32(b, e + SB_NAME_OFFSET, text);
    put_u16_text(b, text, entries[i].second);
  }
  while (b.size() % 4 != 0) b.push_back(0);
  return b;
}

// ---- cell tables and keyed data images ----

std::vector<u8> cell_table_file(u32 rows, u32 columns, const std::vector<TableCell>& cells) {
  constexpr u32 VERSION = 4, ROWS = 8, COLUMNS = 12, CELLS = 16, CELL = 8;
  std::vector<u8> b(CELLS + CELL * rows * columns, 0);
  std::memcpy(b.data(), "CELL", 4);
  put_le32(b, VERSION, 1);
  put_le32(b, ROWS, rows);
  put_le32(b, COLUMNS, columns);
  // Cells beyond rows times columns are ignored, and missing ones stay 0 in kind and value.
  for (size_t i = 0; i < cells.size() && i < size_t(rows) * columns; ++i) {
    const u32 at = CELLS + CELL * u32(i);
    put_le32(b, at, cells[i].kind);
    u32 value = cells[i].value;
    if (!cells[i].text.empty()) {
      // A cell with text gets the text's offset in place of its own value. The kind is stored as
      // given, so the caller has to choose one that fits.
      value = u32(b.size());
      b.insert(b.end(), cells[i].text.begin(), cells[i].text.end());
      b.push_back(0);
      while (b.size() % 4 != 0) b.push_back(0);
    }
    put_le32(b, at + 4, value);
  }
  return b;
}

std::vector<u8> keyed_image_file(const std::vector<KeyedItem>& items) {
  // Table A at +12 (its count at +8), then a skipped block of no bytes, table B's count (0), a
  // second skipped block, table C's count and table C; table C's records, then the names.
  constexpr u32 COUNT_A = 8, TABLE_A = 12, C_BLOCK = 36, C_RECORD = 40, C_WORD8 = 8;
  const u32 n = u32(items.size());
  // For two items table A's skipped block is at 20, table C at 36 and the records at 44; at 40
  // bytes each they end at 124, where the names start.
  const u32 x = TABLE_A + 4 * n, table_c = x + 16, records = table_c + 4 * n;
  std::vector<u8> b(records + C_RECORD * n, 0);
  put_le32(b, COUNT_A, n);
  put_le32(b, x, 0);        // table A's skipped block
  put_le32(b, x + 4, 0);    // table B's count
  put_le32(b, x + 8, 0);    // table B's skipped block
  put_le32(b, x + 12, n);   // table C's count
  for (u32 i = 0; i < n; ++i) {
    const u32 r = records + C_RECORD * i;
    put_le32(b, table_c + 4 * i, r);
    put_le32(b, r, i);  // its name: entry i of table A
    put_le32(b, r + C_WORD8, items[i].word8);
    // Both offsets point back at the record itself, so they name bytes inside the file and no
    // further block is needed.
    put_le32(b, r + C_BLOCK, r);  // a block of its own bytes
    // its entries (none) at its own start
    put_le32(b, r + 32, r);
  }
  for (u32 i = 0; i < n; ++i) {
    // Table A is filled last, because a name's place is known once the records and the names
    // before it are in.
    put_le32(b, TABLE_A + 4 * i, u32(b.size()));
    b.insert(b.end(), items[i].name.begin(), items[i].name.end());
    b.push_back(0);
    while (b.size() % 4 != 0) b.push_back(0);
  }
  return b;
}

std::vector<u8> effect_data_with_effect(u32 id, const std::array<u16, 4>& behaviours) {
  using namespace guest;
  // The places are fixed and fit closely: four behaviour records of 16 bytes from 0xc0 end at
  // 0x100, where the parameters begin. A larger record has to move what follows.
  constexpr u32 TABLE = 0x40, DEF = 0x50, EDEF = 0xa0, RECORDS = 0xc0, RECORD_BYTES = 16,
                PARAMS = 0x100, PARAMS_BYTES = 0x80, ATLAS = 0x180, SURFACE = 0x1c0;
  constexpr u16 WIDTH = 64, HEIGHT = 32;
  std::vector<u8> b(SURFACE + SURFACE_BYTES, 0);
  put_le32(b, ED_EFFECT_COUNT, 1);
  put_le32(b, ED_ATLAS, ATLAS);
  put_le32(b, ED_RESOURCE_COUNT, 0);
  // There are no resources, so their table is just the place behind the single 8-byte effect
  // entry.
  put_le32(b, ED_RESOURCES, TABLE + 8);
  put_le32(b, ED_EFFECTS, TABLE);
  put_le32(b, TABLE, id);
  put_le32(b, TABLE + 4, DEF);
  put_le32(b, DEF, EDEF);
  for (u32 k = 0; k < 4; ++k) {
    // A behaviour of 0 means none: its word in the definition stays 0 and its record isn't linked.
    if (behaviours[k] == 0) continue;
    const u32 record = RECORDS + RECORD_BYTES * k;
    put_le32(b, EDEF + 4 * k, record);
    b[record + BR_ID] = u8(behaviours[k]);
    b[record + BR_ID + 1] = u8(behaviours[k] >> 8);
  }
  put_le32(b, EDEF + EMD_PARAMS, PARAMS);
  static_assert(PARAMS + PARAMS_BYTES <= ATLAS);
  put_le32(b, ATLAS + FTA_SURFACE_A, SURFACE);
  std::memcpy(&b[SURFACE + SURFACE_WIDTH], &WIDTH, 2);
  std::memcpy(&b[SURFACE + SURFACE_HEIGHT], &HEIGHT, 2);
  return b;
}

std::vector<u8> scene_record_file() {
  std::vector<u8> b(48);
  put_le32(b, guest::SEQSCENE_RECORDS, 28);
  // A record's first word has its size in the low half and its tag in the high half. The size
  // counts that word too, so 8 from 28 leads to the next record at 36.
  put_le32(b, 28, 8 | u32(guest::SEQTAG_WAIT) << 16);
  put_le32(b, 36, 4 | u32(guest::SEQTAG_END) << 16);
  return b;
}

std::vector<u8> routine_library_file() {
  using namespace guest;
  constexpr u32 DEFS = 0x20, TRACKS = DEFS + RDEF_BYTES, BLOCK = TRACKS + 36;
  std::vector<u8> b(BLOCK + 8);
  std::memcpy(b.data(), "RLIB", 4);
  put_le32(b, RLIB_VERSION, ROUTINE_LIBRARY_VERSION);
  put_le32(b, RLIB_DEF_COUNT, 1);
  put_le32(b, RLIB_DEFS, DEFS);
  put_le32(b, DEFS + RDEF_TRACK_COUNT, 1);
  put_le32(b, DEFS + RDEF_TRACKS, TRACKS);
  put_le32(b, TRACKS + RTRACK_ACTION, 0x3004);
  // The action's parameter is the offset of the eight zero bytes that end the file.
  put_le32(b, TRACKS + RTRACK_ACTION + 8, BLOCK);
  return b;
}

std::vector<u8> scene_data_file(const std::vector<SceneRecord>& records, u32 chain, u8 world_item,
                                u8 input_lock) {
  using namespace guest;
  // `chain` is where the records start, and so the size of the header in front; it has to be large
  // enough for the two bytes set below.
  std::vector<u8> b(chain, 0);
  put_le32(b, SEQSCENE_RECORDS, chain);
  b[SEQSCENE_WORLD_ITEM] = world_item;
  b[SEQSCENE_INPUT_LOCK] = input_lock;
  for (const SceneRecord& r : records) {
    // A body of two words gives 4 + 8 = 12. The size shares its word with the tag, so a body of
    // more than 16382 words would spill into the tag. No end record is added: the caller's list
    // has to bring it.
    const u32 at = u32(b.size()), size = 4 + 4 * u32(r.body.size());
    put_le32(b, at, size | u32(r.tag) << 16);
    for (size_t k = 0; k < r.body.size(); ++k) put_le32(b, at + 4 + 4 * u32(k), r.body[k]);
  }
  return b;
}

std::vector<u8> routine_library_file(const std::vector<RoutineDef>& defs) {
  using namespace guest;
  constexpr u32 DEFS = 0x20;
  // First pass: the track tables are placed behind the definitions, one after another, so that the
  // file's fixed part can be sized before any command is written.
  u32 tracks_at = DEFS + RDEF_BYTES * u32(defs.size());
  std::vector<u32> track_tables;
  for (const RoutineDef& d : defs) {
    // A definition without tracks stores 0 for its table and takes no room.
    track_tables.push_back(d.tracks.empty() ? 0 : tracks_at);
    tracks_at += RTRACK_BYTES * u32(d.tracks.size());
  }
  std::vector<u8> b(tracks_at, 0);
  std::memcpy(b.data(), "RLIB", 4);
  put_le32(b, RLIB_VERSION, ROUTINE_LIBRARY_VERSION);
  put_le32(b, RLIB_DEF_COUNT, u32(defs.size()));
  put_le32(b, RLIB_DEFS, DEFS);
  // Writes one command. A block, if there is one, is appended behind the fixed part and its offset
  // replaces the plain parameter; with an empty block the parameter is stored as given.
  auto command = [&b](u32 at, const RoutineCommand& cmd) {
    put_le32(b, at + RCMD_TYPE, cmd.type);
    u32 param = cmd.param;
    if (!cmd.block.empty()) {
      param = u32(b.size());
      // Writing at the vector's size makes put_le32 append, so the block grows word by word.
      for (u32 w : cmd.block) put_le32(b, u32(b.size()), w);
    }
    put_le32(b, at + RCMD_PARAM, param);
  };
  for (size_t i = 0; i < defs.size(); ++i) {
    const RoutineDef& d = defs[i];
    const u32 def = DEFS + RDEF_BYTES * u32(i);
    put_le32(b, def + RDEF_ID, d.id);
    put_le32(b, def + RDEF_TRACK_COUNT, u32(d.tracks.size()));
    put_le32(b, def + RDEF_TRACKS, track_tables[i]);
    put_le32(b, def + RDEF_MIN_INTERVAL, std::bit_cast<u32>(d.min_interval));
    put_le32(b, def + RDEF_MAX_INTERVAL, std::bit_cast<u32>(d.max_interval));
    put_le32(b, def + RDEF_IMMEDIATE, d.immediate);
    command(def + RDEF_IDLE, d.idle);
    command(def + RDEF_CONTINUE, d.cont);
    for (size_t t = 0; t < d.tracks.size(); ++t) {
      const u32 track = track_tables[i] + RTRACK_BYTES * u32(t);
      command(track + RTRACK_ARM, d.tracks[t].arm);
      command(track + RTRACK_FIRE, d.tracks[t].fire);
      command(track + RTRACK_ACTION, d.tracks[t].action);
    }
  }
  return b;
}

std::vector<u8> caption_table_file(const std::vector<Caption>& captions) {
  using namespace guest;
  // Caption records come first, then the texts in the same order, so a record's place depends on
  // its index alone.
  std::vector<u8> b(CTABLE_CAPTIONS + CAPTION_BYTES * captions.size(), 0);
  put_le32(b, CTABLE_COUNT, u32(captions.size()));
  for (size_t i = 0; i < captions.size(); ++i) {
    const u32 c = CTABLE_CAPTIONS + CAPTION_BYTES * u32(i), text = u32(b.size());
    put_le32(b, c + CAPTION_TEXT, text);
    put_le32(b, c + CAPTION_ALWAYS, captions[i].always);
    // Times are stored as the bits of the float, not as whole numbers: 1.0 becomes 0x3f800000.
    put_le32(b, c + CAPTION_START, std::bit_cast<u32>(captions[i].start));
    put_le32(b, c + CAPTION_END, std::bit_cast<u32>(captions[i].end));
    put_u16_text(b, text, captions[i].text);
  }
  while (b.size() % 4 != 0) b.push_back(0);
  return b;
}

}  // namespace test
