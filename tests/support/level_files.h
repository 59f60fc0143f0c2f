// Builders of the files a level is made of, in the formats the game reads them: data packs and
// the resource directory a level's main pack carries, data-table images, world files, sound bank
// files and effect data images. Everything is built as bytes in file offsets, as on disc; tests
// write them below the data root or plant them in guest memory.
#pragma once
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "guest/world/world_image.h"
#include "runtime/core/types.h"

namespace test {

// Little-endian word `v` at `at`, the vector grown to hold it.
void put_le32(std::vector<u8>& bytes, u32 at, u32 v);

// ---- data packs ----
// A pack: header, directory, directory records, file list, names. Offsets are from its start.
constexpr u32 PACK_MAGIC_A = 0x4b434150, PACK_MAGIC_B = 0x31304b50;  // "PACK", "PK01"
struct PackDirEntry {
  u32 id;
  std::vector<u32> record;  // four words, or empty for a record offset of 0
};
struct PackFileEntry {
  u32 alignment;
  std::string name;  // empty: a name offset of 0
  u32 address = 0;   // the address word as the file gives it
};
struct PackDesc {
  u32 files_flag = 1;
  std::vector<PackDirEntry> dir;
  std::vector<PackFileEntry> files;
  u32 used = 0;  // the +16 word; 0: the pack's own size
  u32 version = 1;
  u32 tables_at = 0;  // offset of the directory and the tables after it; 0: right after the header
};
struct PackLayout {
  std::vector<u8> bytes;
  u32 dir = 0, files = 0;  // offsets of the directory and the file list (0 when none)
  std::vector<u32> records, names;
};
PackLayout build_pack(const PackDesc& desc);
// A pack whose resources are the files it lists (names below the data root): resource key i is
// file i, read in after the pack, at the next multiple of its alignment (`alignments[i]`, 16
// where none is given; 0 places it right after the file before it).
std::vector<u8> file_pack(const std::vector<std::string>& files,
                          const std::vector<u32>& alignments = {});
// A pack that holds its resources (files word 0): resource key i is file entry i, whose bytes lie
// in the pack at `contents[i]` (a multiple of 16), its address word that offset and its size word
// their length; directory entry i names file entry i as its record. The resources follow the
// tables, or with `tables_last` the header, the tables following them.
struct HoldingPack {
  std::vector<u8> bytes;
  u32 dir = 0, files = 0;       // offsets of the directory and the file list
  std::vector<u32> contents;    // offset of each resource's bytes
};
HoldingPack holding_pack(const std::vector<std::vector<u8>>& resources, bool tables_last = false);

// ---- the resource directory of a level's main pack ("KEYT", version 2.0) ----
struct DirEntry {
  u32 type;   // the type id, which selects the resource object's class
  s32 key;    // the resource key in the packs; -1 for none
  std::string name = {};  // type 1000: the resource's name
};
struct DirGroup {
  u32 key1, key2;  // groups are given in key order, as the lookup's binary search needs
  std::vector<DirEntry> entries;
};
std::vector<u8> directory_image(const std::vector<DirGroup>& groups);

// ---- data-table images ("TBL!") ----
// A table image: header, a pool of texts and blocks, then the rows. Offsets in the pool are known
// as soon as something is added.
class TableImage {
 public:
  static constexpr u32 HEADER = 20;
  TableImage() { pool_.resize(HEADER); }
  TableImage& row() {
    rows_.emplace_back();
    return *this;
  }
  TableImage& cell(u32 hash, u32 value) {
    rows_.back().emplace_back(hash, value);
    return *this;
  }
  TableImage& cellf(u32 hash, f32 value);
  // Offset of a text in the pool.
  u32 text(const std::string& s);
  // Offset of consecutive words in the pool.
  u32 words(const std::vector<u32>& w);
  std::vector<u8> bytes(u32 version = 1) const;
  size_t row_count() const { return rows_.size(); }

 private:
  void align();
  std::vector<u8> pool_;
  std::vector<std::vector<std::pair<u32, u32>>> rows_;
};

// ---- world files ("WRLD") ----
// A file image built in file offsets: records are appended 16-byte aligned and zeroed.
struct FileImage {
  std::vector<u8> bytes;
  explicit FileImage(u32 header = 0) : bytes(header) {}
  u32 alloc(u32 n, u32 align = 16);
  void w32(u32 at, u32 v);
  void f32w(u32 at, f32 v);
  void w16(u32 at, u16 v);
  void w8(u32 at, u8 v);
  u32 r32(u32 at) const;
  // A table of words; its offset.
  u32 table(const std::vector<u32>& words);
  void pad_to(u32 n) {
    if (bytes.size() < n) bytes.resize(n);
  }
};

// ---- Surfaces in files ----
// A 32-bit texture of one level as a resource carries it: the Surface header with its level
// data stored as an offset (0: the texels follow the header), laid out at load.
std::vector<u8> surface_file(u16 width, u16 height, const std::vector<u32>& texels);
// A three-plane image (format 12) of `width` x `height` as a resource carries it: its header, its
// three plane words offsets from its start to the three planes behind it, each a 32-bit texture
// of that size as surface_file gives it (texels `texels`), laid out at load.
std::vector<u8> three_plane_surface_file(u16 width, u16 height, const std::vector<u32>& texels);
// An indexed texture of one level as a resource carries it: `format` SURFACE_FMT_IDX8 (a palette
// of 256 colours, a byte a texel) or SURFACE_FMT_IDX4 (16 colours, two texels a byte, the first in
// the low half), one palette (`palette`, 32-bit colours, the rest of its entries 0) and the
// texels' indices, laid out at load.
std::vector<u8> indexed_surface_file(u16 width, u16 height, s32 format,
                                     const std::vector<u32>& palette,
                                     const std::vector<u8>& indices);

// ---- fonts in files ----
// A font file of one glyph in one bucket over eight texture pages, each an 8 x 8 Surface file of
// its own bytes, as a level's fonts carry them.
std::vector<u8> paged_font_file();
// A font file of one glyph `code`, `advance` texels wide and advancing as much, in one bucket,
// its lines `line_height` high, over `pages` texture pages (1 to 8), each an 8 x 8 Surface file
// of its own bytes.
std::vector<u8> glyph_font_file(char code, u8 advance, u8 line_height = 12, u32 pages = 1);
// A font file of its own written into the texels of the first texture page of `font` (as
// paged_font_file gives it): one glyph 'B' in one bucket, its line height 20, its one page the
// second page's Surface of `font`. Its offset in `font`.
u32 put_font_in_first_page(std::vector<u8>& font);
// glyph_font_file's font with one icon: its record named `icon` (UTF-16), `width` x `height`
// pixels over the whole of its own page (a Surface of that size after the glyph pages).
std::vector<u8> glyph_font_file_with_icon(char code, u8 advance, const std::u16string& icon,
                                          u16 width, u16 height);

// An axis-aligned box of a tree node (x, y, z of its two corners).
struct NodeBox {
  f32 lo[3], hi[3];
};

// A world image: header, item table, items with trees, portals, chunk sources. Its records start
// at `records` (the header read is WD_HEADER_BYTES; a compact image starts them right after the
// header's fields, which no record may share).
struct WorldImage : FileImage {
  explicit WorldImage(u32 records = guest::WD_HEADER_BYTES);
  // An item with `portals` portal indices; its offset (its table entry is set by finish()).
  u32 item(const std::string& name, std::vector<u32> portals = {});
  // A node of `bytes` with a parent and an id; linked as the parent's next child.
  u32 node(u32 bytes, u32 parent, u32 id);
  // A draw-tree or collision-tree node over `box` (parent 0: the root, which becomes the item's).
  u32 draw_node(u32 item, u32 parent, u32 id, const NodeBox& box);
  u32 coll_node(u32 item, u32 parent, u32 id, const NodeBox& box);
  // The texture entries: each id with one Surface file (texture registry ids 0, 1, ...).
  void textures(const std::vector<std::vector<u8>>& surfaces);
  u32 portal();
  // Block sources {offset, size} by resource id.
  void sources(const std::vector<std::pair<u32, u32>>& list);
  void block_list(u32 item, const std::vector<u32>& ids);
  // The fog table (32-byte entries: mode word, second and first values, the two colours, the
  // third value) and the overlay table (16-byte entries, the colour in the first word).
  struct Fog {
    u32 mode;
    f32 value_b, value_a;
    u32 colour_a, colour_b;
    f32 value_c;
  };
  void fog_table(const std::vector<Fog>& entries);
  void overlay_table(const std::vector<u32>& colours);
  // The height grid (the sub-state record): `columns` x `rows` samples in twelfths of a unit,
  // column by column, `scale` cells a unit from the origin (x, y), of `mode`.
  void height_grid(u32 columns, u32 rows, f32 scale, f32 origin_x, f32 origin_y, u32 mode,
                   const std::vector<s16>& samples);
  // Ends the image: the item table, the portal array (portals must be allocated together),
  // sizes and counts; the resident size is rounded to 2 KiB pages.
  void finish(u32 budget = 0x100000);
  std::vector<u32> item_offsets, portal_offsets;
};

// A draw batch of a world's draw resource: its texture id, VU1 program key, draw-type id and VIF
// data (drawn as data, not walked as a DMA chain), its node draw word, and whether it names its
// data (without, the data is laid out all the same, so the size does not change).
struct WorldBatch {
  u32 texture;
  u16 program, type;
  std::vector<u32> data;
  u32 node_draw = 0;
  bool with_data = true;
  std::vector<u32> params = {};  // its parameter record's words (none: the word is 0)
};
// A world draw resource (DrawRes) of one entry, a batch set of `kind`, for the node `key`, laid
// out in `f`, whose byte 0 is file offset `base`: its file offset.
u32 world_draw_res(FileImage& f, u32 base, u32 key, u8 kind,
                   const std::vector<WorldBatch>& batches);

// A streamed block of a world file, built in its own bytes but referring by file offsets: it is
// read to file offset `offset`. Its draw resources hang on draw-tree nodes by key.
struct WorldBlock : FileImage {
  explicit WorldBlock(u32 offset);
  using Batch = WorldBatch;
  // A draw resource of one entry, a batch set of `kind`, for the node `key`.
  void draw_res(u32 key, u8 kind, const std::vector<Batch>& batches);
  // A batch of collision triangles (64-byte records, 16 words each, as the collision tests read
  // them) for the collision-tree node `key` (its item in the high half).
  void tri_batch(u32 key, const std::vector<std::vector<u32>>& triangles);
  // The block's texture entries: each id with one Surface file.
  void textures(const std::vector<std::pair<u32, std::vector<u8>>>& surfaces);
  // Ends the block: the header's resource and triangle batch tables.
  void finish();
  u32 offset;
  std::vector<u32> resources;    // file offsets of the draw resources
  std::vector<u32> tri_batches;  // file offsets of the triangle batches
  std::vector<u32> tex_entries;  // file offsets of the texture entries
  // File offsets of records the caller lays out in the block: draw slots and the overrides of
  // 160-byte and 24-byte world records (finish() lists them).
  std::vector<u32> slots, overrides160, overrides24;
};
// A world file: the resident image, then each block at its offset.
std::vector<u8> world_file(const WorldImage& image, const std::vector<WorldBlock>& blocks);

// ---- model mesh resources ----
// A mesh resource as the model object binds it (offsets from its start, quadword units where the
// format counts them): one group of draw batch sets of kind 3 holding one element of draw type
// `type`, textured by the object's first texture record; one pre-built VU1 packet record per
// packet (of the plain section variant); `palette` skinning matrices of palette group A, all of
// them in its bone set.
std::vector<u8> model_mesh_file(const std::vector<std::vector<u32>>& packets, u16 type,
                                u16 palette);

// ---- draw resources ----
// A draw resource as a draw item submits it (version 11, offsets from its start): a part at each
// of `parts` (its matrix relative to the object a translation there), each part's element list
// holding one batch set of `kind` with one batch of batch kind `program` and draw type `type`,
// without a texture, its data block the words of `data` (four a quadword); the box of its bounds
// (every part's) and their radius.
std::vector<u8> draw_resource_file(u8 kind, u16 program, u16 type, const std::vector<u32>& data,
                                   const NodeBox& box, f32 radius,
                                   const std::vector<std::array<f32, 3>>& parts = {{0, 0, 0}});

// Part `part` of a draw resource file (as draw_resource_file gives it) given a collision block
// (its auxiliary record) appended to the file: the triangles (three corners each) after it.
void draw_resource_part_collision(std::vector<u8>& file, u32 part,
                                  const std::vector<std::array<std::array<f32, 3>, 3>>& triangles);

// ---- sound bank files ("KvSbank!") ----
// Event kinds in the numbering of the tables that the sound tests plant (SOUND_CREATE_BLOCKS).
enum SoundEventKind : u8 {
  SOUND_K_SILENCE, SOUND_K_SAMPLE, SOUND_K_CHOICE, SOUND_K_ALTERNATE, SOUND_K_BY_PARAM,
  SOUND_K_SEGMENT, SOUND_K_ALIAS, SOUND_K_GROUP, SOUND_K_PLAIN
};
// A bank file: a 64 KiB image (header, event 1 of the sample kind, event 2 an alias of it, one
// sample descriptor, one choice list with two entries, one alternation table, one index table,
// one child list) and `sample_bytes` of sample data after it.
std::vector<u8> sound_bank_file(u32 id, u32 sample_bytes);
// A bank file of every event kind (the levels' bank): a 64 KiB image and `sample_bytes` of
// sample data after it. The image: its header, eleven events (1 the sample of sound_bank_file's
// event 1, 2 an alias of 1, 3 a weighted choice, 4 an alternation, 5 by the request's parameter,
// 6 a segment, 7 a group of 1 and 3, 8 a positional sample guarded against repeats, 9 a
// silence, 10 of the plain kind, 11 a positional sample at a fixed random angle), two sample
// descriptors, two choice lists, one alternation table, one index table, one child list, a
// segment's name and the silence's record.
std::vector<u8> sound_events_bank_file(u32 id, u32 sample_bytes);

// ---- effect data images ----
// An effect data image with no effects and no draw resources: its header, the texture atlas and
// its first surface of `width` x `height`.
std::vector<u8> effect_data_image(u16 width = 64, u16 height = 32);

// ---- string blocks (the string banks' resources, types 1006 to 1011) ----
// A block of the id form: entries sorted by id, each naming its UTF-16 text, which follows the
// entries; `entries` are given in id order.
std::vector<u8> string_block_file(const std::vector<std::pair<u32, std::u16string>>& entries);
// A block of the name form: entries sorted by name (case-insensitively; at most 11 characters),
// each naming its UTF-16 text behind the entries; `entries` are given in that order.
std::vector<u8> string_name_block_file(
    const std::vector<std::pair<std::string, std::u16string>>& entries);

// ---- cell tables (types 400 to 403) and keyed data images (types 100 to 126) ----
// A cell table block: its tag (the game's tag text, here "CELL"), version 1, rows x columns
// 8-byte cells in row order; a cell of kind 0 with a text holds its offset in the block (the
// texts follow the cells), any other its value.
struct TableCell {
  u32 kind;
  u32 value = 0;
  std::string text = {};
};
std::vector<u8> cell_table_file(u32 rows, u32 columns, const std::vector<TableCell>& cells);
// A keyed data image (the record of a keyed data entry): tables A and B empty but for the item
// names of table A, and table C of one record per item, each naming its name (an index into
// table A) and holding its word +8 (a value table's sub-list number).
struct KeyedItem {
  std::string name;
  u32 word8 = 0;
};
std::vector<u8> keyed_image_file(const std::vector<KeyedItem>& items);

// An effect data image of one effect `id`: its definition's first emitter, its behaviour records
// of ids `behaviours` (spawn, curves, none, test: the emitter's records A to D, 0 for none) and
// its parameter block of zeros; the atlas and its surface as effect_data_image gives them.
std::vector<u8> effect_data_with_effect(u32 id, const std::array<u16, 4>& behaviours);

// ---- scene records and routine libraries ----
// A scene record (the keyed resource of type 1003): one wait record and its end record, the
// chain 4 bytes past the header.
std::vector<u8> scene_record_file();
// A routine library (type 9000, tag "RLIB" in the game's tag word) of one definition with one
// track, whose action names a parameter block.
std::vector<u8> routine_library_file();
// A scene's data (a scene record's, or a scene file's): the header, its record chain (each
// record a tag and its body words, the size word its header's) from `chain` on, and the header's
// world-item and input-lock bytes.
struct SceneRecord {
  u16 tag;
  std::vector<u32> body;
};
std::vector<u8> scene_data_file(const std::vector<SceneRecord>& records, u32 chain = 32,
                                u8 world_item = 0, u8 input_lock = 0);
// A routine library of these definitions, in the format routine_library_file's has: a command
// of a type with a parameter block names it by its offset (its words laid out behind the
// definitions and tracks), any other carries its parameter word.
struct RoutineCommand {
  u32 type = 0;
  u32 param = 0;
  std::vector<u32> block = {};  // non-empty: the parameter block
};
struct RoutineTrack {
  RoutineCommand arm, fire, action;
};
struct RoutineDef {
  u32 id;
  std::vector<RoutineTrack> tracks;
  RoutineCommand idle, cont;
  f32 min_interval = 0.0f, max_interval = 0.0f;
  u32 immediate = 0;
};
std::vector<u8> routine_library_file(const std::vector<RoutineDef>& defs);
// A caption table (the time record's data, type 5000): its captions, each shown from `start` to
// `end` seconds of its scene's clock, `always` whether it shows when captions are off, its
// UTF-16 text behind the captions.
struct Caption {
  f32 start, end;
  u32 always;
  std::u16string text;
};
std::vector<u8> caption_table_file(const std::vector<Caption>& captions);

// The CRC-32 a save block's header carries (polynomial 0x04C11DB7, most significant bit first,
// initial value 0, no reflection and no final exclusive-or), computed bit by bit.
inline u32 save_block_crc(const u8* bytes, size_t size) {
  u32 crc = 0;
  for (size_t i = 0; i < size; ++i) {
    crc ^= u32(bytes[i]) << 24;
    for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
  }
  return crc;
}

}  // namespace test
