#include "tests/guest/startup/level_world.h"

#include <algorithm>
#include <bit>
#include <initializer_list>
#include <utility>

#include "guest/display/display.h"
#include "guest/render/render.h"
#include "guest/world/world.h"
#include "guest/world/world_image.h"
#include "tests/support/draw_path.h"
#include "tests/support/drawn_level.h"

namespace level_world {

namespace internal {

using guest::NODE_ID;
using test::Corner, test::NodeBox, test::WorldBlock, test::WorldImage;

constexpr u32 RECORDS_AT = 0x100;  // the image's records, right after the header's fields
constexpr u32 PAGE = 2048, CHUNK = 0x800, LOGICAL = 0x10000;
constexpr u32 ITEM_ALL = (1u << ITEM_COUNT) - 1;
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

// The texels of the textures: the hall's in checks and bands, the others in two colours.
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
  b.finish();
  return b;
}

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
    w.w32(item + WI_WANTED, ITEM_ALL);
    w.w32(item + WI_FOG_INDEX, i == HALL ? HALL_FOG : 0xffffffff);
    w.w32(item + WI_OVERLAY_INDEX, i == HALL ? HALL_OVERLAY : 0xffffffff);
    w.w32(item + WI_LAYER_KEY, 0xffffffff);
    w.block_list(item, {i});
    NodeBox all = surfaces[i].first[0].box;
    for (u32 k = 1; k < surfaces[i].second; ++k)
      for (u32 a = 0; a < 3; ++a) {
        all.lo[a] = std::min(all.lo[a], surfaces[i].first[k].box.lo[a]);
        all.hi[a] = std::max(all.hi[a], surfaces[i].first[k].box.hi[a]);
      }
    const u32 root = w.draw_node(item, 0, node_key(i, 0), all);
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
    for (u32 k = 0; k < 2; ++k) w.f32w(rec + SCR_MUL1 + 4 * k, 1), w.f32w(rec + SCR_MUL2 + 4 * k, 1);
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
  w.fog_table({{0x1, 0.5f, 20.0f, 0x00101010, 0x00202020, 5.0f},
               {HALL_FOG_MODE, HALL_FOG_VALUE_B, HALL_FOG_VALUE_A, HALL_FOG_COLOUR_A, HALL_FOG_COLOUR_B, HALL_FOG_VALUE_C}});
  w.overlay_table({HALL_OVERLAY_COLOUR, 0x00403020});
  w.height_grid(2, 2, 0.05f, -R, -R, LEVEL_GRID_MODE, {0, 12, 24, 36});
  {
    const u32 env = w.alloc(ENV_BYTES);
    w.f32w(env + ENV_ANGLE, LEVEL_ENV_ANGLE);
    w.w32(env + ENV_COLOUR, 0x00405060);
    w.f32w(env + ENV_FLOAT_A, 0.5f), w.f32w(env + ENV_FLOAT_B, 0.25f);
    w.f32w(env + ENV_SCALE, LEVEL_ENV_SCALE);
    w.w32(env + ENV_CLEAR_COLOUR, 0x00281e14);
    w.w32(WD_ENV, env);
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

// The blocks, each on a page of its own after the resident image.
std::array<WorldBlock, ITEM_COUNT> blocks(u32 resident,
                                          const std::vector<std::vector<u32>>& floor) {
  return {hall_block(resident, floor), annex_block(resident + CHUNK),
          vault_block(resident + 2 * CHUNK)};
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

std::vector<u8> WorldLevel::level_world(const std::vector<std::vector<u32>>& floor) {
  return world_level_file(floor);
}

// Game data the world's play reads that the level fixture does not plant:
// - the texture uploads' palette kinds by format (formats 3 to 10, on the VIF and the GIF road):
//   game data no document gives; here each indexed format's own palettes (256 colours for
//   formats 4 and 10, 16 for format 6, none for the others), as the fuzz targets plant them;
// - the streaming driver's two tables of cases by stream entry kind (0x382430: the entry search,
//   0x382450: the release pass), a switch's tables of case addresses no document gives: here one
//   distinct word per action, in the kinds' order (search: a free entry is a candidate, kinds 1 to
//   5 are compared by id, kind 6 is passed over; release: kinds 1 and 3 are freed, 2 cancelled, 4
//   unbound and freed, 5 unlinked, 6 freed once the renderer has passed it);
// - the name of the scene native that switches the precipitation on (0x383170), which the
//   level's script calls by name.
void WorldLevel::more_game_data() {
  put_words(guest::WSTR_FIND_CASES, {1, 2, 2, 2, 2, 2, 3});
  put_words(guest::WSTR_RELEASE_CASES, {0, 1, 2, 1, 3, 4, 5});
  constexpr u32 OWN_256 = 0, OWN_16 = 1, NONE = 7;
  constexpr u32 KINDS[guest::TEX_PALETTE_KIND_FORMATS] = {NONE, OWN_256, NONE, OWN_16,
                                                          NONE, NONE,    NONE, OWN_256};
  for (u32 table : {guest::TEX_PALETTE_KINDS_VIF, guest::TEX_PALETTE_KINDS_GIF})
    for (u32 i = 0; i < guest::TEX_PALETTE_KIND_FORMATS; ++i) put_u32(table + 4 * i, KINDS[i]);
  put_string(0x383170, "FxrBFlag");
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
  test::ScriptInstanceDesc inst;
  inst.name = "weather";
  inst.cls = u32(desc.classes.size() - 1);
  inst.native = test::script_hash("Scriptable");
  inst.members = {0, 0, 0, 0};
  desc.instances.push_back(inst);
}

}  // namespace level_world
