#include "tests/guest/startup/level_world.h"

#include <algorithm>
#include <bit>
#include <initializer_list>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>

#include "guest/display/display.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/render_lists/render_lists.h"
#include "guest/render/render.h"
#include "guest/script_types_3/prop_types.h"
#include "guest/script_types_3/script_types_3.h"
#include "guest/world/world.h"
#include "guest/world/world_image.h"
#include "tests/support/draw_path.h"
#include "tests/support/drawn_level.h"

namespace level_world {

namespace internal {

using test::Corner, test::FileImage, test::NodeBox, test::WorldBlock, test::WorldImage;

constexpr u32 RECORDS_AT = 0x100;  // the image's records, right after the header's fields
constexpr u32 PAGE = 2048, CHUNK = 0x1000, LOGICAL = 0x10000;  // a stream slot holds any block
constexpr u32 ITEM_ALL = (1u << ITEM_COUNT) - 1;
// From the vault the hall is not wanted: a camera put there has the hall's block dropped.
constexpr u32 VAULT_WANTED = ITEM_ALL & ~(1u << HALL);
constexpr f32 R = test::ROOM_HALF;

constexpr u32 node_key(u32 item, u32 local) { return item << 16 | local; }

// One strip of one quad, its texture once across it: a world batch kept small.
std::vector<u32> cell(Corner o, Corner a, Corner b) {
  return test::world_cell_data(o, a, b, 1.0f, nullptr, 1, 1);
}

// A surface of an item: its draw node's box and its batches (texture and cell).
struct Batch {
  u32 texture;
  Corner o, a, b;
};
struct Surface {
  NodeBox box;
  std::vector<Batch> batches;
};
const Surface HALL_SURFACE_LIST[HALL_SURFACES] = {
    {{{-R, -R, -1}, {R, 6, 1}}, {{TEX_FLOOR, {-R, -R, 0}, {2 * R, 0, 0}, {0, R + 6, 0}}}},
    {{{-R, -R - 1, 0}, {R, -R + 1, R}}, {{TEX_WALL, {-R, -R, R}, {2 * R, 0, 0}, {0, 0, -R}}}}};
const Surface ANNEX_SURFACE_LIST[ANNEX_SURFACES] = {
    {{{-14, -23, 0}, {-4, -21, 10}}, {{TEX_PLANES, {-14, -22, 10}, {10, 0, 0}, {0, 0, -10}}}},
    {{{-14, -10, 0}, {-4, -2, 1}}, {{TEX_INDEX8, {-14, -10, 0.5f}, {10, 0, 0}, {0, 8, 0}}}}};
const Surface VAULT_SURFACE_LIST[VAULT_SURFACES] = {
    {{{4, -23, 0}, {14, -2, 10}},
     {{TEX_INDEX4, {4, -22, 10}, {10, 0, 0}, {0, 0, -10}},
      {TEX_STREAMED, {4, -10, 0.5f}, {10, 0, 0}, {0, 8, 0}}}}};

// The texels of the 32-bit textures (and the three-plane one's planes): two colours in diagonal
// bands.
std::vector<u32> texels(u32 a, u32 b) {
  std::vector<u32> t(TEX_SIDE * TEX_SIDE);
  for (u32 i = 0; i < t.size(); ++i) t[i] = ((i / TEX_SIDE + i % TEX_SIDE) & 2) != 0 ? a : b;
  return t;
}
std::vector<u8> plain_texture(u32 a, u32 b) {
  return test::surface_file(TEX_SIDE, TEX_SIDE, texels(a, b));
}
std::vector<u8> index8_texture() {
  return test::indexed_surface_file(TEX_SIDE, TEX_SIDE, guest::SURFACE_FMT_IDX8,
                                    {0x80000000, INDEX8_COLOUR},
                                    std::vector<u8>(TEX_SIDE * TEX_SIDE, 1));
}
std::vector<u8> index4_texture() {
  std::vector<u8> indices(TEX_SIDE * TEX_SIDE);
  for (u32 i = 0; i < indices.size(); ++i) indices[i] = u8(i % 3);
  return test::indexed_surface_file(TEX_SIDE, TEX_SIDE, guest::SURFACE_FMT_IDX4,
                                    {0x80102030, 0x80603010, 0x80205080}, indices);
}

// A triangle of the collision tests' records at height `z` over x in [x0, x1], y in [y0, y1]:
// its vertex colours `rgb`, its data quadword as the level's segment test reads it (it can be hit,
// at height z), triangle flags 1 and the surface colour record `record` of its item (-1: none).
std::vector<u32> ground_triangle(f32 x0, f32 x1, f32 y0, f32 y1, f32 z, const u8 (&rgb)[3],
                                 s16 record) {
  const f32 corners[3][2] = {{x0, y0}, {x1, y0}, {x0, y1}};
  const u32 colour = u32(rgb[0]) << 8 | u32(rgb[1]) << 16 | u32(rgb[2]) << 24;
  std::vector<u32> t;
  for (const auto& c : corners)
    t.insert(t.end(), {std::bit_cast<u32>(c[0]), std::bit_cast<u32>(c[1]), std::bit_cast<u32>(z),
                       colour});
  t.insert(t.end(), {1, std::bit_cast<u32>(z), 1u << 16, u32(u16(record)) << 16});
  return t;
}
constexpr u8 ANNEX_VERTEX_COLOUR[3] = {250, 250, 250};  // the surface record colours it instead

// A portal's quad from v0 over v0 + a and v0 + b (triangles v0 v0+a v0+a+b, v0 v0+a+b v0+b), its
// normal scale, box, items, depths and flags; its frame the identity.
struct PortalDesc {
  Corner v0, a, b;
  f32 scale;
  u32 item0, item1;
  s32 depth0, depth1;
  u16 flags;
};
void portal(WorldImage& w, u32 number, const PortalDesc& d) {
  using namespace guest;
  const u32 p = w.portal();
  auto corner = [&](u32 at, f32 fa, f32 fb) {
    w.f32w(at, d.v0.x + fa * d.a.x + fb * d.b.x);
    w.f32w(at + 4, d.v0.y + fa * d.a.y + fb * d.b.y);
    w.f32w(at + 8, d.v0.z + fa * d.a.z + fb * d.b.z);
  };
  corner(p + WP_TRI_0, 0, 0), corner(p + WP_TRI_0 + 16, 1, 0), corner(p + WP_TRI_0 + 32, 1, 1);
  corner(p + WP_TRI_1, 0, 0), corner(p + WP_TRI_1 + 16, 1, 1), corner(p + WP_TRI_1 + 32, 0, 1);
  w.f32w(p + WP_TRI_0 + WP_TRI_SCALE, d.scale);
  w.f32w(p + WP_TRI_1 + WP_TRI_SCALE, d.scale);
  const f32 lo[3] = {std::min({d.v0.x, d.v0.x + d.a.x, d.v0.x + d.b.x}),
                     std::min({d.v0.y, d.v0.y + d.a.y, d.v0.y + d.b.y}),
                     std::min({d.v0.z, d.v0.z + d.a.z, d.v0.z + d.b.z})};
  const f32 hi[3] = {std::max({d.v0.x, d.v0.x + d.a.x, d.v0.x + d.b.x}),
                     std::max({d.v0.y, d.v0.y + d.a.y, d.v0.y + d.b.y}),
                     std::max({d.v0.z, d.v0.z + d.a.z, d.v0.z + d.b.z})};
  for (u32 k = 0; k < 3; ++k) {
    w.f32w(p + WP_BOX_MIN + 4 * k, lo[k]);
    w.f32w(p + WP_BOX_MAX + 4 * k, hi[k]);
  }
  w.w32(p + WP_NUMBER, number);
  w.w16(p + WP_FLAGS, d.flags);
  w.w16(p + WP_OPEN, 1);
  w.w32(p + WP_ITEM_0, d.item0);
  w.w32(p + WP_ITEM_1, d.item1);
  w.w32(p + WP_DEPTH_0, u32(d.depth0));
  w.w32(p + WP_DEPTH_1, u32(d.depth1));
  for (u32 f : {WP_LINK_0, WP_LINK_1, WP_LINK_SIDE_0, WP_LINK_SIDE_1}) w.w32(p + f, 0xffffffff);
  for (u32 r = 0; r < 4; ++r) w.f32w(p + WP_FRAME + 20 * r, 1.0f);
}

// ---- the crate: its placed instance, model record, part entries and overrides ----
// The records are laid out in `f`, whose byte 0 is file offset `base` (the image's is 0, a
// block's its own); the functions give file offsets.
void put_mat(FileImage& f, u32 at, f32 x, f32 y, f32 z) {
  for (u32 r = 0; r < 4; ++r) f.f32w(at + 20 * r, 1.0f);
  f.f32w(at + 48, x), f.f32w(at + 52, y), f.f32w(at + 56, z);
}
void put_vec(FileImage& f, u32 at, f32 x, f32 y, f32 z, f32 w) {
  f.f32w(at, x), f.f32w(at + 4, y), f.f32w(at + 8, z), f.f32w(at + 12, w);
}
// A part's collision block: a square of two triangles of half side `h` on its floor.
u32 part_collision(FileImage& f, u32 base, f32 h) {
  using namespace guest;
  const f32 corners[2][3][2] = {{{-h, -h}, {h, -h}, {h, h}}, {{-h, -h}, {h, h}, {-h, h}}};
  const u32 block = f.alloc(CTB_BYTES), tris = f.alloc(2 * CTRI_BYTES);
  f.w32(block + CTB_COUNT, 2);
  f.w32(block + CTB_KEY, 0xffff0000);  // hung on no node: a part's own
  f.w32(block + CTB_TRIS, base + tris);
  for (u32 t = 0; t < 2; ++t)
    for (u32 v = 0; v < 3; ++v)
      put_vec(f, tris + CTRI_BYTES * t + 16 * v, corners[t][v][0], corners[t][v][1], 0, 0);
  return base + block;
}
// A part's track of one segment: its rotation keys (time, quaternion x y z w in 1 / 32767) and
// its translation keys (time, then base + key x scale, the scale a thousandth of a unit).
struct Key {
  u16 time;
  f32 z;  // the translation's height (x and y 0, the rotation none)
};
void track(FileImage& f, u32 base, u32 at, const std::vector<Key>& keys) {
  using namespace guest;
  constexpr f32 SCALE = 0.001f;
  for (u32 k = 0; k < 3; ++k) f.f32w(at + TRACK_SCALE + 4 * k, SCALE);
  const u32 rot = f.alloc(ROT_KEY_BYTES * u32(keys.size()), 4);
  const u32 pos = f.alloc(POS_KEY_BYTES * u32(keys.size()), 4);
  for (u32 i = 0; i < keys.size(); ++i) {
    f.w16(rot + ROT_KEY_BYTES * i, keys[i].time);
    f.w16(rot + ROT_KEY_BYTES * i + 8, 32767);
    f.w16(pos + POS_KEY_BYTES * i, keys[i].time);
    f.w16(pos + POS_KEY_BYTES * i + 6, u16(keys[i].z / SCALE + 0.5f));
  }
  f.w16(at + TRACK_ROT_COUNT, u16(keys.size()));
  f.w16(at + TRACK_POS_COUNT, u16(keys.size()));
  f.w32(at + TRACK_ROT_KEYS, base + rot);
  f.w32(at + TRACK_POS_KEYS, base + pos);
}
// The model's part entries: the base and the lid, each with its collision block (squares of half
// side `h`) and a track for each segment (the lid rising `lift` over segment 0); the base's
// attachment item when `attached`. The file offset of the entries.
u32 part_entries(FileImage& f, u32 base, f32 h, f32 lift, bool attached) {
  using namespace guest;
  const u32 parts = f.alloc(MPART_BYTES * CRATE_PARTS);
  for (u32 k = 0; k < CRATE_PARTS; ++k) {
    const u32 e = parts + MPART_BYTES * k;
    const f32 z = k == 0 ? 0.0f : CRATE_LID_Z;
    put_mat(f, e + MPART_MATRIX, 0, 0, z);
    put_vec(f, e + MPART_MIN, -CRATE_HALF, -CRATE_HALF, z, 1);
    put_vec(f, e + MPART_MAX, CRATE_HALF, CRATE_HALF, z + 1, 1);
    f.w32(e + MPART_MESH, part_collision(f, base, h));
    const u32 tracks = f.alloc(TRACK_BYTES * CRATE_SEGMENTS, 4);
    f.w32(e + OVR24_ELEM_PART_COUNT, CRATE_SEGMENTS);
    f.w32(e + OVR24_ELEM_PARTS, base + tracks);
    const u16 end = u16(CRATE_SEGMENT_END[0]);
    track(f, base, tracks,
          k == 0 ? std::vector<Key>{{0, 0}} : std::vector<Key>{{0, 0}, {end, lift}});
    const f32 rest = k == 0 ? 0.0f : CRATE_REST;
    track(f, base, tracks + TRACK_BYTES, {{end, rest}, {u16(CRATE_SEGMENT_END[1]), rest}});
  }
  if (attached) {
    const u32 list = f.alloc(CEB_BYTES), items = f.alloc(CEB_ELEM_BYTES * CRATE_ATTACHMENTS);
    f.w32(list + CEB_KEY, 0xffff0000);
    f.w32(list + CEB_COUNT, CRATE_ATTACHMENTS);
    f.w32(list + CEB_ELEMS, base + items);
    put_vec(f, items, 0, 0, 1, 1);
    put_vec(f, items + 16, 0, 0, 2, 1);
    f.w32(parts + MPART_ATTACH, base + list);
  }
  return base + parts;
}
// A part set of the instance (its override record at `set`): each part's draw resource (one
// world batch of `texture` over its top) and the bounds track of each segment (two keys: at the
// start and at the end).
void part_set(FileImage& f, u32 base, u32 set, u32 texture) {
  using namespace guest;
  constexpr f32 H = CRATE_HALF;
  const u32 draws = f.alloc(4 * CRATE_PARTS, 4), bounds = f.alloc(OVR_PAIR_BYTES * CRATE_SEGMENTS);
  for (u32 k = 0; k < CRATE_PARTS; ++k) {
    const f32 z = k == 0 ? 0.0f : CRATE_LID_Z;
    f.w32(draws + 4 * k,
          test::world_draw_res(f, base, 0xffff0000, 1,
                               {{texture, test::VU1_WORLD_KEY, test::ROOM_BATCH_TYPE,
                                 cell({-H, -H, z + 1}, {2 * H, 0, 0}, {0, 2 * H, 0})}}));
  }
  for (u32 k = 0; k < CRATE_SEGMENTS; ++k) {
    const u32 keys = f.alloc(BKEY_BYTES * 2);
    for (u32 i = 0; i < 2; ++i) {
      const u32 key = keys + BKEY_BYTES * i;
      put_vec(f, key + BKEY_MIN, -H, -H, 0, 0);
      f.w32(key + BKEY_TIME, i == 0 ? (k == 0 ? 0 : u32(CRATE_SEGMENT_END[0]))
                                    : u32(CRATE_SEGMENT_END[k]));
      put_vec(f, key + BKEY_MAX, H, H, CRATE_BOX_TOP[k][i], 0);
    }
    f.w32(bounds + OVR_PAIR_BYTES * k, 2);
    f.w32(bounds + OVR_PAIR_BYTES * k + 4, base + keys);
  }
  f.w32(set + OVR160_RES_COUNT, CRATE_PARTS);
  f.w32(set + OVR160_RES, base + draws);
  f.w32(set + OVR160_PAIR_COUNT, CRATE_SEGMENTS);
  f.w32(set + OVR160_PAIRS, base + bounds);
}

void crate(WorldImage& w) {
  using namespace guest;
  constexpr f32 H = CRATE_HALF;
  // The instances, both animated by the crate's record (instance 0).
  const u32 insts = w.alloc(2 * REC160_BYTES);
  for (u32 i = 0; i < 2; ++i) {
    const u32 inst = insts + REC160_BYTES * i;
    const f32* at = i == 0 ? CRATE_AT : CHEST_AT;
    const char* name = i == 0 ? CRATE : CHEST;
    put_mat(w, inst + WINST_PLACE, at[0], at[1], at[2]);
    put_vec(w, inst + WINST_MIN, -H, -H, 0, 1);
    put_vec(w, inst + WINST_MAX, H, H, CRATE_BOX_TOP[1][1], 1);
    for (u32 k = 0; name[k] != 0; ++k) w.w8(inst + WINST_NAME + k, u8(name[k]));
    w.w32(inst + WINST_ANIM_SOURCE, 0);
    w.w32(inst + WINST_MODEL_INDEX, 0);
    w.w32(inst + WINST_ITEM, HALL);
  }
  w.w32(WD_REC160_COUNT, 2);
  w.w32(WD_REC160, insts);
  // The model record and its segments.
  const u32 model = w.alloc(REC24_BYTES), segments = w.alloc(PSEG_BYTES * CRATE_SEGMENTS);
  const char* names[CRATE_SEGMENTS] = {"lift", "rest"};
  for (u32 k = 0; k < CRATE_SEGMENTS; ++k) {
    for (u32 i = 0; names[k][i] != 0; ++i) w.w8(segments + PSEG_BYTES * k + i, u8(names[k][i]));
    w.f32w(segments + PSEG_BYTES * k + ANIMSET_ENTRY_END, CRATE_SEGMENT_END[k]);
  }
  w.w32(model + WMODEL_SEGMENTS, CRATE_SEGMENTS);
  w.w32(model + WMODEL_PARTS, CRATE_PARTS);
  w.w32(model + WMODEL_SEGMENT_TABLE, segments);
  w.w32(WD_REC24_COUNT, 1);
  w.w32(WD_REC24, model);
  // Two part tables: the base record's (no parts) and the one over it that holds the parts.
  const u32 tables = w.alloc(2 * OVR24_BYTES);
  w.w32(tables + OVR24_BYTES + OVR24_ELEM_COUNT, CRATE_PARTS);
  w.w32(tables + OVR24_BYTES + OVR24_ELEMS, part_entries(w, 0, H, CRATE_LIFT, true));
  w.w32(WD_OVR24_COUNT, 2);
  w.w32(WD_OVR24, tables);
  // Two part sets of the crate: the first holds nothing; the one over it its parts' draw
  // resources and its segments' bounds tracks.
  const u32 sets = w.alloc(2 * OVR160_BYTES);
  part_set(w, 0, sets + OVR160_BYTES, CRATE_TEXTURE);
  w.w32(WD_OVR160_COUNT, 2);
  w.w32(WD_OVR160, sets);
}

// The annex block's overrides of the crate's records, over the image's while the block is
// linked: a part table (the part entries' collision squares of half side CRATE_BLOCK_HALF, the lid
// rising CRATE_BLOCK_LIFT in segment 0, the base's attachment item) and a part set (its draw
// resources of CRATE_BLOCK_TEXTURE).
void crate_block_overrides(WorldBlock& b) {
  using namespace guest;
  const u32 table = b.alloc(OVR24_BYTES), set = b.alloc(OVR160_BYTES);
  b.w32(table + OVR24_INDEX, 0);
  b.w32(table + OVR24_ELEM_COUNT, CRATE_PARTS);
  b.w32(table + OVR24_ELEMS,
        part_entries(b, b.offset, CRATE_BLOCK_HALF, CRATE_BLOCK_LIFT, true));
  b.w32(set + OVR160_INDEX, 0);
  part_set(b, b.offset, set, CRATE_BLOCK_TEXTURE);
  b.overrides24.push_back(b.offset + table);
  b.overrides160.push_back(b.offset + set);
}

// The items' blocks, each read to its file offset.
WorldBlock hall_block(u32 offset, const std::vector<std::vector<u32>>& floor) {
  WorldBlock b(offset);
  for (u32 i = 0; i < HALL_SURFACES; ++i) {
    const Batch& k = HALL_SURFACE_LIST[i].batches[0];
    b.draw_res(node_key(HALL, 1 + i), 1,
               {{k.texture, test::VU1_WORLD_KEY, test::ROOM_BATCH_TYPE, cell(k.o, k.a, k.b)}});
  }
  if (!floor.empty()) b.tri_batch(node_key(HALL, 0), floor);
  b.finish();
  return b;
}
WorldBlock annex_block(u32 offset) {
  WorldBlock b(offset);
  for (u32 i = 0; i < ANNEX_SURFACES; ++i) {
    const Batch& k = ANNEX_SURFACE_LIST[i].batches[0];
    b.draw_res(node_key(ANNEX, 1 + i), 1,
               {{k.texture, test::VU1_WORLD_KEY, test::ROOM_BATCH_TYPE, cell(k.o, k.a, k.b)}});
  }
  b.tri_batch(node_key(ANNEX, 1), {ground_triangle(-8, -2, ANNEX_Y[0], ANNEX_Y[1], ANNEX_GROUND,
                                                   ANNEX_VERTEX_COLOUR, 0)});
  crate_block_overrides(b);
  b.finish();
  return b;
}
WorldBlock vault_block(u32 offset) {
  WorldBlock b(offset);
  b.textures({{TEX_STREAMED, plain_texture(0x80207040, 0x80406020)}});
  std::vector<WorldBlock::Batch> batches;
  for (const Batch& k : VAULT_SURFACE_LIST[0].batches)
    batches.push_back({k.texture, test::VU1_WORLD_KEY, test::ROOM_BATCH_TYPE, cell(k.o, k.a, k.b)});
  b.draw_res(node_key(VAULT, 1), 1, batches);
  b.tri_batch(node_key(VAULT, 1), {ground_triangle(-8, -2, VAULT_Y[0], VAULT_Y[1], VAULT_GROUND,
                                                   VAULT_GROUND_COLOUR, -1)});
  // The draw slot on the vault's root: its own draw resource, placed where its matrix puts it.
  {
    using namespace guest;
    const u32 slot = b.alloc(DSLOT_BYTES);
    put_mat(b, slot, VAULT_SLOT_AT[0], VAULT_SLOT_AT[1], VAULT_SLOT_AT[2]);
    b.w32(slot + DSLOT_RES,
          test::world_draw_res(b, b.offset, 0xffff0000, 1,
                               {{TEX_FLOOR, test::VU1_WORLD_KEY, test::ROOM_BATCH_TYPE,
                                 cell({-1, -1, 0.5f}, {2, 0, 0}, {0, 2, 0})}}));
    b.w32(slot + DSLOT_KEY, node_key(VAULT, 0));
    b.w32(slot + DSLOT_INDEX, 0);
    b.slots.push_back(b.offset + slot);
  }
  b.finish();
  return b;
}

// The resident image with its blocks at `blocks` (offsets and sizes, by resource id).
WorldImage image(const std::array<BlockPlace, ITEM_COUNT>& blocks) {
  using namespace guest;
  WorldImage w(RECORDS_AT);
  const u32 hall = w.item("hall", {PORTAL_HALL_ANNEX, PORTAL_HALL_VAULT, PORTAL_LINKED});
  const u32 annex = w.item("annex", {PORTAL_HALL_ANNEX, PORTAL_ANNEX_VAULT});
  const u32 vault = w.item("vault", {PORTAL_ANNEX_VAULT, PORTAL_HALL_VAULT});
  const u32 items[ITEM_COUNT] = {hall, annex, vault};
  const std::pair<const Surface*, u32> surfaces[ITEM_COUNT] = {
      {HALL_SURFACE_LIST, HALL_SURFACES},
      {ANNEX_SURFACE_LIST, ANNEX_SURFACES},
      {VAULT_SURFACE_LIST, VAULT_SURFACES}};
  // Each item's collision root is under the whole room (a query walks every root); the annex's
  // and the vault's triangles hang on a child of it, under them, across the shot's path.
  const NodeBox room = {{-R, -R - 1, -1}, {R, 6, R}};
  const NodeBox under[ITEM_COUNT] = {room,
                                     {{-8, ANNEX_Y[0], -1}, {-2, ANNEX_Y[1], 2}},
                                     {{-8, VAULT_Y[0], -1}, {-2, VAULT_Y[1], 3}}};
  for (u32 i = 0; i < ITEM_COUNT; ++i) {
    const u32 item = items[i];
    w.w32(item + WI_INDEX, i);
    w.w32(item + WI_WANTED, i == VAULT ? VAULT_WANTED : ITEM_ALL);
    w.w32(item + WI_FOG_INDEX, i == HALL ? HALL_FOG : i == ANNEX ? ANNEX_FOG : 0xffffffff);
    w.w32(item + WI_OVERLAY_INDEX,
          i == HALL ? HALL_OVERLAY : i == ANNEX ? ANNEX_OVERLAY : 0xffffffff);
    w.w32(item + WI_LAYER_KEY, 0xffffffff);
    w.block_list(item, {i});
    NodeBox all = surfaces[i].first[0].box;
    for (u32 k = 1; k < surfaces[i].second; ++k)
      for (u32 a = 0; a < 3; ++a) {
        all.lo[a] = std::min(all.lo[a], surfaces[i].first[k].box.lo[a]);
        all.hi[a] = std::max(all.hi[a], surfaces[i].first[k].box.hi[a]);
      }
    const u32 root = w.draw_node(item, 0, node_key(i, 0), all);
    if (i == VAULT) {  // one draw slot, the vault's block's
      w.w32(root + WDN_SLOT_COUNT, 1);
      w.w32(root + WDN_SLOTS, w.table({0}));
    }
    for (u32 k = 0; k < surfaces[i].second; ++k)
      w.draw_node(item, root, node_key(i, 1 + k), surfaces[i].first[k].box);
    const u32 coll = w.coll_node(item, 0, node_key(i, 0), room);
    if (i != HALL) w.coll_node(item, coll, node_key(i, 1), under[i]);
  }
  // The annex's surface colour record: its 8-bit texture over the patch.
  {
    const u32 rec = w.alloc(REC96_BYTES);
    w.f32w(rec + SCR_ORIGIN, -8), w.f32w(rec + SCR_ORIGIN + 4, ANNEX_Y[0]);
    w.f32w(rec + SCR_ORIGIN + 8, ANNEX_GROUND);
    w.w32(rec + SCR_TEX1, TEX_INDEX8);
    w.f32w(rec + SCR_AXIS_A, 1), w.f32w(rec + SCR_SCALE_A, 0.4f);
    w.f32w(rec + SCR_AXIS_B + 4, 1), w.f32w(rec + SCR_SCALE_B, 0.7f);
    for (u32 k = 0; k < 2; ++k)
      w.f32w(rec + SCR_MUL1 + 4 * k, 1), w.f32w(rec + SCR_MUL2 + 4 * k, 1);
    w.w32(rec + SCR_TEX2, 0xffffffff);
    w.w32(rec + SCR_TEX3, 0xffffffff);
    w.w32(annex + WI_REC96_COUNT, 1);
    w.w32(annex + WI_REC96, rec);
  }
  w.textures({plain_texture(0x80184818, 0x80306030), plain_texture(0x80181890, 0x803030e0),
              test::three_plane_surface_file(TEX_SIDE, TEX_SIDE, texels(0x80a0a020, 0x80505010)),
              index8_texture(), index4_texture()});
  w.w32(WD_STREAM_TEX_A, TEX_COUNT - TEX_RESIDENT_COUNT);
  // The portals, one after another.
  const PortalDesc portals[PORTAL_COUNT] = {
      {{-4, -2, 0}, {0, -20, 0}, {0, 0, 10}, 1.0f, HALL, ANNEX, 2, 2, 0},
      {{-4, -22, 0}, {8, 0, 0}, {0, 0, 10}, 1.0f, ANNEX, VAULT, 1, 1, 0},
      {{4, -2, 0}, {0, -20, 0}, {0, 0, 10}, -1.0f, HALL, VAULT, 1, 1, WP_FLAG_CLIP},
      {{-2, -12, 0}, {4, 0, 0}, {0, 0, 4}, 1.0f, HALL, ANNEX, 1, 1, WP_FLAG_LINKED}};
  for (u32 i = 0; i < PORTAL_COUNT; ++i) portal(w, i, portals[i]);
  // The linked portal looks out through the annex's portal to the vault; its surface is one
  // quadword of VIF no-ops; its ramp's value and speed.
  {
    const u32 p = w.portal_offsets[PORTAL_LINKED];
    w.w32(p + WP_LINK_0, PORTAL_ANNEX_VAULT);
    w.w32(p + WP_LINK_SIDE_0, 1);
    const u32 surface = w.alloc(16);
    w.w16(p + WP_SURFACE_QWC, 1);
    w.w32(p + WP_SURFACE_DATA, surface);
    w.f32w(p + WP_RAMP_VALUE, LINK_RAMP_VALUE);
    w.f32w(p + WP_RAMP_SPEED, LINK_RAMP_SPEED);
  }
  w.fog_table({{ANNEX_FOG_MODE, ANNEX_FOG_VALUE_B, ANNEX_FOG_VALUE_A, ANNEX_FOG_COLOUR_A,
                ANNEX_FOG_COLOUR_B, ANNEX_FOG_VALUE_C},
               {HALL_FOG_MODE, HALL_FOG_VALUE_B, HALL_FOG_VALUE_A, HALL_FOG_COLOUR_A,
                HALL_FOG_COLOUR_B, HALL_FOG_VALUE_C}});
  w.overlay_table({HALL_OVERLAY_COLOUR, ANNEX_OVERLAY_COLOUR});
  w.height_grid(LEVEL_GRID_COLUMNS, LEVEL_GRID_ROWS, LEVEL_GRID_SCALE, -R, -R, LEVEL_GRID_MODE,
                {std::begin(LEVEL_GRID_SAMPLES), std::end(LEVEL_GRID_SAMPLES)});
  {
    const u32 env = w.alloc(ENV_BYTES);
    w.f32w(env + ENV_ANGLE, LEVEL_ENV_ANGLE);
    w.w32(env + ENV_COLOUR, 0x00405060);
    w.f32w(env + ENV_FLOAT_A, 0.5f), w.f32w(env + ENV_FLOAT_B, 0.25f);
    w.f32w(env + ENV_SCALE, LEVEL_ENV_SCALE);
    w.w32(env + ENV_CLEAR_COLOUR, 0x00281e14);
    w.w32(WD_ENV, env);
  }
  crate(w);
  // The camera dome: one set of one batch of the dome's draw type, drawn by its node draw, whose
  // layer table enables its first layer, of the material DOME_MATERIAL.
  {
    const u32 block = w.alloc(4 + DSET_BYTES), batch = w.alloc(DB_BYTES);
    const u32 layers = w.alloc(DLAYER_BYTES * DLAYER_COUNT);
    w.w32(block, 1);
    w.w32(block + 4 + DBS_COUNT, 1);
    w.w32(block + 4 + DSET_BATCHES, batch);
    w.w16(batch + DB_TYPE, u16(DOME_DRAW_TYPE));
    w.w32(batch + DB_NODE_DRAW, DOME_NODE_DRAW);
    w.w32(batch + DB_DATA, layers);
    w.w32(layers + DLAYER_ENABLED, 1);
    w.w32(layers + DLAYER_MATERIAL, DOME_MATERIAL);
    w.f32w(layers + DLAYER_SIZE, DOME_LAYER_SIZE);
    w.f32w(layers + DLAYER_SPEED, DOME_LAYER_SPEED);
    w.f32w(layers + DLAYER_DIRECTION, DOME_LAYER_DIRECTION);
    w.f32w(layers + DLAYER_SCALE_U, 1.0f);
    w.f32w(layers + DLAYER_SCALE_V, 1.0f);
    w.w32(WD_MODULE_N, block);
  }
  std::vector<std::pair<u32, u32>> sources;
  for (const BlockPlace& b : blocks) sources.emplace_back(b.offset, b.bytes);
  w.sources(sources);
  w.w32(WD_CHUNK_SIZE, CHUNK);
  w.w32(WD_CHUNK_COUNT, ITEM_COUNT);
  // A key light shining towards -y and down, a dim second light (the room's).
  const f32 lights[3][3] = {{0.8f, 0.75f, 0.7f}, {0.3f, -1.0f, -0.8f}, {0.3f, 0.3f, 0.35f}};
  for (u32 k = 0; k < 3; ++k) {
    w.f32w(WD_LIGHT_COLOUR + 4 * k, lights[0][k]);
    w.f32w(WD_LIGHT_DIR + 4 * k, lights[1][k]);
    w.f32w(WD_LIGHT2_COLOUR + 4 * k, lights[2][k]);
  }
  w.finish(LOGICAL);
  return w;
}

u32 page_round(u32 n) { return (n + PAGE - 1) / PAGE * PAGE; }

// The blocks after the resident image, each from the page after the one before it ends on (a
// block's size does not depend on where it lies: a first layout measures it).
std::array<WorldBlock, ITEM_COUNT> blocks(u32 resident,
                                          const std::vector<std::vector<u32>>& floor) {
  const WorldBlock hall = hall_block(resident, floor);
  const u32 annex_at = page_round(resident + u32(hall.bytes.size()));
  const WorldBlock annex = annex_block(annex_at);
  return {hall, annex, vault_block(page_round(annex_at + u32(annex.bytes.size())))};
}

std::vector<u8> file(const std::vector<std::vector<u32>>& floor) {
  // The image's size does not depend on where the blocks lie: a first layout measures it.
  std::array<BlockPlace, ITEM_COUNT> places{};
  const u32 resident = page_round(u32(image(places).bytes.size()));
  const std::array<WorldBlock, ITEM_COUNT> b = blocks(resident, floor);
  for (u32 i = 0; i < ITEM_COUNT; ++i) places[i] = {b[i].offset, u32(b[i].bytes.size())};
  const WorldImage w = image(places);
  return test::world_file(w, {b.begin(), b.end()});
}

}  // namespace internal

std::vector<u8> world_level_file(const std::vector<std::vector<u32>>& hall_floor) {
  return internal::file(hall_floor);
}

std::array<BlockPlace, ITEM_COUNT> world_level_blocks() {
  std::array<BlockPlace, ITEM_COUNT> places{};
  const u32 resident = internal::page_round(u32(internal::image(places).bytes.size()));
  const auto b = internal::blocks(resident, {});
  for (u32 i = 0; i < ITEM_COUNT; ++i) places[i] = {b[i].offset, u32(b[i].bytes.size())};
  return places;
}

namespace internal {

std::vector<u8> bust_mesh() {
  const test::ModelBatchShape shape{3, {0, 0, 0, 6}, 1, 1.0f, 1.0f};
  return test::model_mesh_file(test::model_plate_packets(BUST_ROWS, BUST_SIZE, shape),
                               test::STATUE_ELEMENT_TYPE, shape.bones);
}
std::vector<u8> bust_skin() {
  std::vector<u32> t(u32(BUST_SKIN_SIDE) * BUST_SKIN_SIDE);
  for (u32 i = 0; i < t.size(); ++i) t[i] = (i & 4) != 0 ? 0x80c0a060 : 0x80604030;
  return test::three_plane_surface_file(BUST_SKIN_SIDE, BUST_SKIN_SIDE, t);
}
std::vector<u8> bust_draw() {
  std::vector<u8> f = test::drawn_shot_file();
  test::draw_resource_part_collision(
      f, 0, {{{{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}}}, {{{-1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}}});
  return f;
}

}  // namespace internal

std::vector<u8> bust_mesh_file() { return internal::bust_mesh(); }

std::vector<u8> WorldLevel::level_world(const std::vector<std::vector<u32>>& floor) {
  return world_level_file(floor);
}

// The animated props' definitions and the spare group, their files appended to the main pack.
void WorldLevel::more_level_files(std::vector<std::string>& files,
                                  std::vector<test::DirGroup>& groups) {
  auto add = [&](const std::string& name, const std::vector<u8>& bytes) {
    make_file(name, bytes);
    files.push_back(name);
    return s32(files.size() - 1);
  };
  std::vector<std::array<f32, 3>> urn;
  for (const auto& at : URN_PARTS) urn.push_back({at[0], at[1], at[2]});
  const s32 urn_draw = add("LEVELS/URN.DRS", test::drawn_shot_file(urn));
  groups.push_back({u32(URN_KEY1), u32(PROP_KEY2),
                    {{u32(guest::PROP_KEY_DRAW), urn_draw},
                     {u32(guest::PROP_KEY_ANIM), STATUE_ANIM_RESOURCE}}});
  const s32 mesh = add("LEVELS/BUST.MSH", internal::bust_mesh());
  const s32 skin = add("LEVELS/BUST.TEX", internal::bust_skin());
  const s32 draw = add("LEVELS/BUST.DRS", internal::bust_draw());
  groups.push_back({u32(BUST_KEY1), u32(PROP_KEY2),
                    {{u32(guest::PROP_KEY_ANIM), STATUE_ANIM_RESOURCE},
                     {u32(guest::PROP_KEY_MODEL), mesh},
                     {u32(guest::PROP_KEY_SKIN), skin},
                     {u32(guest::PROP_KEY_DRAW), draw}}});
  test::DirGroup spare{u32(SPARE_KEY1), u32(PROP_KEY2), {}};
  for (u32 type : SPARE_DRAW_TYPES)
    spare.entries.push_back(
        {type, add("LEVELS/D" + std::to_string(type) + ".DRS",
                   test::drawn_shot_file({{0, 0, f32(type - 2000)}}))});
  spare.entries.push_back({8002, add("LEVELS/A8002.ANI", test::statue_anim_file())});
  groups.push_back(spare);
  kind_files(files, groups);
}

// Game data the world's play reads that the level fixture does not plant:
// - the name of the scene native that switches the precipitation on (0x383170), which the
//   level's script calls by name;
// - the world prop ScriptType35 as scripts make and drive it: the name of its class-create entry
//   (entry 34, 0x370d20) and of its binder's class (0x36f990), one text ("WorldProp"); its case
//   of the class creation's jump table (kind 35, 0x1a1d50); four of its method names
//   (0x36f9a0.., "Bind", "Enable", "Play", "PoseEnd") and their member constants (0x35caf0..),
//   each naming its native or the class's enable override; its invoker table's invoke; the
//   slots of its table of virtual operations the level reaches (the scriptable object's notify,
//   entered and leaving the game and init hook, nothing of their own; its message handler; the
//   game object's world-item setter and the level's set-matrix stand-in; its enable override;
//   the scriptable object's is-enabled); its part objects' table's world-item setter and
//   set-matrix;
// - the scripted props' per-frame callbacks: the constants their element copies for its first
//   two channels (0x35c950, 0x35c960) and their collision volume's draw callback (0x35c9a0) are
//   game data no document gives; here member pointers to the slots 96 (update), 100 (pose) and
//   104 (draw) of each class's own table (slots no code calls otherwise), which hold
//   ScriptType35's update and draw (and no pose) and ScriptType36's draw: the statue is neither
//   stepped nor posed, as in the fixture's level (its update and pose go through its model
//   object's advance and pose operations, whose entries no document gives), and ScriptType37's
//   update, pose and draw;
// - the animated prop ScriptType37 as scripts make it: the name of its class-create entry (entry
//   36, 0x370d60) and of its binder's class (0x36f4e0), one text ("UrnProp"); its case of the
//   class creation's jump table (kind 37, 0x1a1df0); two of its method names ("Init",
//   "Enable") and their member constants (its init native, its enable override); its invoker
//   table's invoke (one of the shared invoker's entries); the slots of its table of virtual
//   operations the level reaches, as the animated props' test plants them (notify, entered and
//   leaving the game and init hook nothing of their own; its message handler, enable override,
//   is-enabled and apply-definition) and its listener's event operation;
// - the camera dome grid's columns and rows (two floats of the game's data): 16 and 16, whose
//   2 (16 + 1) 16 vertices fill the dome mesh.
void WorldLevel::more_game_data() {
  using namespace guest;
  constexpr u32 RETURN_VOID = 0x1247b0, IS_ENABLED = 0x23d440, LINKED_NOTIFY = 0x237770;
  constexpr u32 CLASS_CREATE_NAME_35 = 0x370d20, CLASS_CREATE_CASES = 0x370960;
  constexpr u32 ST35_CASE = 0x1a1d50, INVOKE = 0x197820;
  constexpr u32 SLOT_UPDATE = 96, SLOT_POSE = 100, SLOT_DRAW = 104;
  put_string(CLASS_CREATE_NAME_35, CRATE_CLASS);
  put_string(ST35_CLASS_NAME, CRATE_CLASS);
  put_u32(CLASS_CREATE_CASES + 4 * 35, ST35_CASE);
  const std::pair<const char*, u32> methods[] = {
      {"Bind", 0x1969d0}, {"Enable", 0x194c50}, {"Play", 0x196a50}, {"PoseEnd", 0x196b20}};
  for (u32 i = 0; i < std::size(methods); ++i) {
    put_string(ST35_METHOD_NAMES[i], methods[i].first);
    put_words(ST35_MEMBERS + 16 * i, {0, 0xffffffff, methods[i].second});
  }
  put_u32(ST35_INVOKERS + 8, INVOKE);
  for (auto [slot, fn] : {std::pair<u32, u32>{20, RETURN_VOID}, {32, 0x195820}, {36, RETURN_VOID},
                          {40, RETURN_VOID}, {44, LINKED_NOTIFY},
                          {52, level_fixture::SET_MATRIX_STAND_IN}, {56, RETURN_VOID},
                          {64, 0x194c50}, {68, IS_ENABLED}, {SLOT_UPDATE, 0x195a90},
                          {SLOT_POSE, RETURN_VOID}, {SLOT_DRAW, 0x195890}})
    put_u32(ST35_VTABLE + slot, fn);
  put_u32(GO208_VTABLE + 44, LINKED_NOTIFY);
  put_u32(GO208_VTABLE + 52, level_fixture::SET_MATRIX_STAND_IN);
  for (auto [slot, fn] : {std::pair<u32, u32>{SLOT_UPDATE, RETURN_VOID}, {SLOT_POSE, RETURN_VOID},
                          {SLOT_DRAW, 0x18f910}})
    put_u32(ST36_VTABLE + slot, fn);
  // ScriptType37.
  constexpr u32 CLASS_CREATE_NAME_37 = 0x370d60, ST37_CASE = 0x1a1df0;
  put_string(CLASS_CREATE_NAME_37, URN_CLASS);
  put_string(ST37_CLASS_NAME, URN_CLASS);
  put_u32(CLASS_CREATE_CASES + 4 * 37, ST37_CASE);
  const std::pair<const char*, u32> urn_methods[] = {{"Init", 0x18e6b0}, {"Enable", 0x18db30}};
  for (u32 i = 0; i < std::size(urn_methods); ++i) {
    put_string(ST37_METHOD_NAMES[i], urn_methods[i].first);
    put_words(ST37_MEMBERS + 16 * i, {0, 0xffffffff, urn_methods[i].second});
  }
  put_u32(ST37_INVOKERS + 8, 0x194840);
  for (auto [slot, fn] : {std::pair<u32, u32>{20, RETURN_VOID}, {32, 0x18e170}, {36, RETURN_VOID},
                          {40, RETURN_VOID}, {56, RETURN_VOID}, {64, 0x18db30}, {68, IS_ENABLED},
                          {72, 0x18dc20}, {SLOT_UPDATE, 0x18e460}, {SLOT_POSE, 0x18e540},
                          {SLOT_DRAW, 0x18e370}})
    put_u32(ST37_VTABLE + slot, fn);
  put_u32(ST37_LISTENER_VT + 8, 0x18f1c0);
  put_words(STB1_ELEMENT_VECTORS, {0, SLOT_UPDATE, GOBJ_VTABLE});
  put_words(STB1_ELEMENT_VECTORS + 16, {0, SLOT_POSE, GOBJ_VTABLE});
  put_words(STB1_VOLUME_FLOATS_A, {0, SLOT_DRAW, GOBJ_VTABLE});
  put_string(0x383170, "FxrBFlag");
  put_f32(N_GRID_U, DOME_GRID_COLUMNS);
  put_f32(N_GRID_V, DOME_GRID_ROWS);
  kind_game_data();
}

// The instance "weather" (class Weather, a scriptable object of no native class of its own):
// as the level starts it switches the precipitation on.
void WorldLevel::more_script(test::ScriptImageDesc& desc) {
  using test::Op;
  desc.natives.push_back("FxrBFlag");
  test::ScriptClassDesc weather{"Weather", "Scriptable", 0, {}, {}};
  weather.states.push_back(
      {{"LevelStart", test::ScriptCode().push(1).native(Op::CALLN, "FxrBFlag", 1).ret(1, 0)}});
  desc.classes.push_back(weather);
  add_instance(desc, "weather", "Scriptable");
  // The crate: bound by its instance's name with collision by its parts' blocks (kind 2), no
  // physics, part objects, plain collision flags; posed at the end of segment 1; enabled; segment 0
  // played in a loop.
  desc.strings.push_back(CRATE);
  const u32 cls = u32(desc.classes.size());
  test::ScriptClassDesc crate{"Crate", CRATE_CLASS, 0, {}, {"Bind", "Enable", "Play", "PoseEnd"}};
  crate.states.push_back(
      {{"LevelStart",
        test::ScriptCode()
            .push(test::script_hash(CRATE)).push(u32(guest::ST35_COLL_MESH)).push(0).push(1)
            .push(0).method(Op::CALLBT, cls, "Bind", 5)
            .method(Op::CALLBT, cls, "Enable", 0)
            .push(0).push(0).push(0).pushf(0.0f).push(1).method(Op::CALLBT, cls, "Play", 5)
            .ret(1, 0)}});
  desc.classes.push_back(crate);
  add_instance(desc, "crate", CRATE_CLASS);
  // The chest: bound by its instance's name with a box for each part (kind 1, part objects),
  // posed at the end of segment 1, enabled.
  desc.strings.push_back(CHEST);
  test::ScriptClassDesc chest{"Chest", CRATE_CLASS, 0, {}, {"Bind", "Enable", "Play", "PoseEnd"}};
  chest.states.push_back(
      {{"LevelStart",
        test::ScriptCode()
            .push(test::script_hash(CHEST)).push(u32(guest::ST35_COLL_BOX)).push(0).push(1)
            .push(0).method(Op::CALLBT, cls + 1, "Bind", 5)
            .push(1).method(Op::CALLBT, cls + 1, "PoseEnd", 1)
            .method(Op::CALLBT, cls + 1, "Enable", 0)
            .ret(1, 0)}});
  desc.classes.push_back(chest);
  add_instance(desc, "chest", CRATE_CLASS);
  // The urn and the bust: each takes its definition (the urn colliding as a box, the bust by its
  // draw resource's collision block) and is enabled.
  const std::tuple<const char*, const char*, const char*, s32, s32> animated[] = {
      {"Urn", URN_CLASS, "urn", URN_KEY1, guest::ST34_COLL_BOX},
      {"Bust", level_fixture::STATUE_CLASS, "bust", BUST_KEY1, guest::ST34_COLL_MESH}};
  for (const auto& [name, native, instance, key1, kind] : animated) {
    const u32 k = u32(desc.classes.size());
    test::ScriptClassDesc c{name, native, 0, {}, {"Init", "Enable"}};
    c.states.push_back({{"LevelStart", test::ScriptCode()
                                           .push(u32(key1)).push(u32(PROP_KEY2)).push(u32(kind))
                                           .method(Op::CALLBT, k, "Init", 3)
                                           .method(Op::CALLBT, k, "Enable", 0)
                                           .ret(1, 0)}});
    desc.classes.push_back(c);
    add_instance(desc, instance, native);
  }
  kind_script(desc);
}

void WorldLevel::add_instance(test::ScriptImageDesc& desc, const char* name, const char* native) {
  test::ScriptInstanceDesc inst;
  inst.name = name;
  inst.cls = u32(desc.classes.size() - 1);
  inst.native = test::script_hash(native);
  inst.members = {0, 0, 0, 0};
  desc.instances.push_back(inst);
}

}  // namespace level_world
