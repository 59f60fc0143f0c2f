// The frame benchmark's scenes on the game's own drawing path. What the game's executable and
// data would hold (tables of operations, the VU1 programs' microcode and the program cache's
// descriptors, the level-of-detail and frustum tables, the camera's global matrices, the meshes,
// the world's draw tree and batches, the effect data's atlas, the particles the emitters would
// have spawned) is planted here; everything else is made by the translated routines: the packet
// contexts and their rings, the render and texture states, the draw-type registry, the draw
// objects, the camera. The start-up, the camera, the VU1 microcode of the models and the world
// and the packet formats it reads are the drawing path's of tests/support/draw_path.h, which the
// level run shares.
//
// The VU1 microcode of the models and the world is the game's as the page listings give it; its
// pages run as their translated page functions. The sprite program of the particles is no
// document's: a stand-in is planted (see SPRITE_PROGRAM_CODE) and runs on the interpreter.
#include "bench/frame_scene.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "guest/display/display.h"
#include "guest/draw_methods/draw_vu1.h"
#include "guest/effects/effects.h"
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/model_draw/model_draw.h"
#include "guest/particles/particles.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "guest/script/script.h"
#include "guest/system/system.h"
#include "guest/world/world_image.h"
#include "guest/world/world.h"
#include "guest/world/world_view.h"
#include "runtime/core/memory.h"
#include "runtime/core/pump.h"
#include "runtime/core/stage_clock.h"
#include "runtime/core/startup.h"
#include "runtime/core/state.h"
#include "runtime/core/threads.h"
#include "runtime/dma_vif_vu/dmac.h"
#include "runtime/dma_vif_vu/vif.h"
#include "runtime/dma_vif_vu/vu.h"
#include "runtime/gs/gif.h"
#include "runtime/gs/gs_regs.h"
#include "runtime/gs/raster.h"
#include "runtime/gs/vram.h"
#include "tests/support/draw_path.h"

namespace frame_bench {
namespace {

using namespace guest;

GuestContext& gc() { return g_main_context; }

// ---- planting helpers ----
void w8(u32 a, u32 v) { mem_store8(a, u8(v)); }
void w16(u32 a, u32 v) { mem_store16(a, u16(v)); }
void w32(u32 a, u32 v) { mem_store32(a, v); }
void wf(u32 a, f32 v) { mem_storef(a, v); }
void wqf(u32 a, f32 x, f32 y, f32 z, f32 w) { wf(a, x), wf(a + 4, y), wf(a + 8, z), wf(a + 12, w); }
void wmat(u32 a, const f32 (&m)[4][4]) {
  for (u32 r = 0; r < 4; ++r) wqf(a + 16 * r, m[r][0], m[r][1], m[r][2], m[r][3]);
}

// Bump allocation of the scene's records in guest RAM (below the engine heap).
constexpr u32 SCENE_DATA = 0x600000, SCENE_DATA_END = 0x1000000;
u32 scene_next = SCENE_DATA;
u32 scene_alloc(u32 bytes, u32 align = 16) {
  return test::bump_alloc(scene_next, SCENE_DATA_END, bytes, align);
}

// The engine heap: bottom allocations from 0x1000000, the packet rings from the top; the stack
// (0x1fff000 down) stays above it. Its words, for the memory check.
constexpr u32 HEAP_BOTTOM_WORD = 0x399a60, HEAP_TOP_WORD = 0x399a6c;
constexpr u32 HEAP_START = 0x1000000, HEAP_TOP = 0x1f00000;

// ---- the models' and the world's VU1 programs and packets (tests/support/draw_path.h) ----

using test::Corner;
constexpr u32 MODEL_BONES = test::ModelBatchShape{}.bones;
constexpr u32 BATCH_VERTICES = 2 * test::ModelBatchShape{}.columns;

// ---- the scene's state ----

struct Model {
  u32 set;     // DrawBatchSet handed to the dispatch
  u32 object;  // ModelDrawObject
};

struct Scene {
  SceneShape shape{};
  u32 camera = 0;
  std::vector<Model> models;
  std::vector<u32> textures;
  u32 world_vertices = 0, world_batches = 0;
  u32 overlay_texture = 0;
  u32 colours = 0;   // 2D colours, four bytes each
  u32 vertices = 0;  // 2D vertex records
  FrameCounts counts{};
  u64 fragments_before = 0, starts_before = 0;
};
Scene scene;

// ---- textures: Surfaces as a resource load leaves them (laid out, not resident) ----

u32 make_texture(u32 size, u32 seed, bool indexed) {
  const u32 s = scene_alloc(SURFACE_HEADER_BYTES + (indexed ? 1024 : 0) + size * size * 4, 128);
  surface_init(gc(), s, 1, size, size, indexed ? SURFACE_FMT_IDX8 : SURFACE_FMT_RGBA32);
  const u32 texels = mem_load32(s + SURFACE_LEVEL_DATA);
  u32 x = seed * 2654435761u + 12345;
  auto next = [&x] { return x = x * 1664525u + 1013904223u; };
  if (indexed) {
    const u32 palette = mem_load32(s + SURFACE_PALETTE_DATA);
    for (u32 i = 0; i < 256; ++i) w32(palette + 4 * i, (next() >> 8 & 0x00ffffff) | 0x80000000u);
    for (u32 i = 0; i < size * size; ++i) {
      const u32 cx = (i % size) / 8, cy = (i / size) / 8;
      w8(texels + i, ((cx ^ cy) & 1) ? (next() >> 24) : u8(cx * 16 + cy));
    }
  } else {
    for (u32 i = 0; i < size * size; ++i)
      w32(texels + 4 * i, (next() >> 8 & 0x00ffffff) | 0x80000000u);
  }
  return s;
}

// ---- models ----

// The world's up axis is z; the camera looks along +y from y = -CAMERA_DISTANCE.
constexpr f32 CAMERA_DISTANCE = 40.0f;

// A mesh with its pre-built packets (one record each, of the plain section variant).
u32 make_mesh(u32 batches, f32 size) {
  const std::vector<std::vector<u32>> packets = test::model_plate_packets(batches, size);
  const u32 records = u32(packets.size());
  const u32 mesh = scene_alloc(128);
  const u32 recs = scene_alloc(32 * records);
  w16(mesh + 8, MODEL_BONES);
  wf(mesh + 36, 1.0f), wf(mesh + 40, 1.0f), wf(mesh + 44, 1.0f);
  wf(mesh + 48, 0.5f), wf(mesh + 52, 8.0f);
  w16(mesh + 56, 1);
  w32(mesh + 100, records);
  w32(mesh + 104, recs);
  for (u32 r = 0; r < records; ++r) {
    const std::vector<u32>& words = packets[r];
    const u32 packet = scene_alloc(u32(words.size()) * 4);
    mem_write_block(packet, words.data(), words.size() * 4);
    const u32 rec = recs + 32 * r;
    w16(rec + 0, 0);  // a pre-built VU1 packet
    w8(rec + 3, 1);   // of the plain section variant
    w16(rec + 4, u32(words.size() / 4));
    w32(rec + 12, packet);
  }
  // The mesh, its records and packets as a pack's resource of the class of meshes, noted as the
  // resource directory notes one and bound as a model's binding leaves it (its records planted as
  // addresses): a draw object takes up only such a mesh.
  guest::res_bytes_note(3, mesh, scene_next - mesh, guest::RES_CLASS_MESH);
  guest::res_bound_mark(mesh);
  return mesh;
}

// The skinning matrices of a model instance: a sixteenth (positions and normals are in
// sixteenths) and a small offset per bone.
u32 make_palette(u32 seed) {
  const u32 p = scene_alloc(64 * MODEL_BONES, 64);
  for (u32 b = 0; b < MODEL_BONES; ++b) {
    const f32 k = 1.0f / 16.0f, o = 0.04f * f32((b * 7 + seed) % 5) - 0.08f;
    const f32 m[4][4] = {{k, 0, 0, 0}, {0, k, 0, 0}, {0, 0, k, 0}, {o, 0.5f * o, -o, 1}};
    wmat(p + 64 * b, m);
  }
  return p;
}

constexpr u32 DRAW_BY_COMPONENT = 0x209d90;  // mdraw_draw_by_component
constexpr u32 MAT_BEGIN_ANIMATED = 0x1f10c0, MAT_END = 0x1f13e0;
constexpr u32 TYPE_VU0_OPAQUE = 0x2040;
constexpr u32 DISPLAY_COMPONENT_KEY = 2;

Model make_model(u32 i, u32 mesh, f32 size, f32 x, f32 z, u32 texture) {
  Model m{};
  // The owner, its scene object with the display component.
  const u32 owner = scene_alloc(2400);
  const u32 object = scene_alloc(256);
  const u32 display = scene_alloc(96);
  w32(owner + 96, object);
  const f32 world[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, 0, z, 1}};
  wmat(object + 48, world);
  wqf(object + 112, x, 0, z, 1);
  w32(display + CLINK_KEY, DISPLAY_COMPONENT_KEY);
  wqf(display + 32, 1, 1, 1, 1);
  wf(display + 56, 1.0f), wf(display + 60, 1.0f);
  obj_add_component(gc(), object, display);
  // The instance: the skinning palette and the reference box (no animation mixer).
  const u32 inst = scene_alloc(320, 128);
  w16(inst + MINST_PALETTE_A, MODEL_BONES);
  w32(inst + MINST_PALETTES, make_palette(i));
  const f32 h = 0.5f * size + 0.2f;
  wqf(inst + MINST_REF_BOX_MIN, -h, -0.3f * size - 0.2f, -h, 0);
  wqf(inst + MINST_REF_BOX_MAX, h, 0.2f, h, 0);
  // The resource record whose word +20 is the mesh, an object of the class of meshes as the
  // directory makes one (a draw object takes its mesh only of such a holder), and the draw object
  // built on it.
  const u32 record = scene_alloc(32);
  w32(record + 20, mesh);
  guest::res_object_note(record, guest::RES_CLASS_MESH);
  m.object = scene_alloc(128, 16);
  mdraw_object_init(gc(), m.object, owner, record, 0);
  w32(m.object + 8, inst);
  // Its draw batch: one batch of the opaque VU0 model type with the model's material.
  const u32 material = scene_alloc(16);
  w32(material + 0, i);
  w32(material + MAT_SURFACE, texture);
  m.set = scene_alloc(DBS_BYTES);
  const u32 batch = scene_alloc(DB_BYTES);
  w8(m.set + DBS_KIND, 3);
  w32(m.set + DBS_COUNT, 1);
  w32(m.set + DBS_BATCHES, batch);
  w32(batch + DB_OWNER, m.set);
  w32(batch + DB_MATERIAL, material);
  w16(batch + DB_TYPE, TYPE_VU0_OPAQUE);
  w32(batch + DB_MAT_BEGIN, MAT_BEGIN_ANIMATED);
  w32(batch + DB_NODE_DRAW, DRAW_BY_COMPONENT);
  w32(batch + DB_MAT_END, MAT_END);
  dtype_bind_records(gc(), m.set, 0);
  return m;
}

// ---- the world: one item whose draw tree holds the floor and the back wall ----

// The world's batch data (test::world_cell_data): the batch buffer's set-up, then per strip the
// UNPACK of its batch and the MSCNT that draws it with the textured vertex batch program.
u32 make_world_data(Corner o, Corner a, Corner b, f32 tex_scale, u32* qwords) {
  const std::vector<u32> w = test::world_cell_data(o, a, b, tex_scale, &scene.world_vertices);
  const u32 data = scene_alloc(u32(w.size()) * 4);
  mem_write_block(data, w.data(), w.size() * 4);
  *qwords = u32(w.size() / 4);
  return data;
}

constexpr u32 TYPE_WORLD = 0x1011;

// A draw-tree node over [lo, hi] with the given resource (0: none).
u32 make_node(Corner lo, Corner hi, u32 res) {
  const u32 n = scene_alloc(WDN_BYTES, 16);
  wqf(n + WDN_BOX_MIN, lo.x, lo.y, lo.z, 0);
  wqf(n + WDN_BOX_MAX, hi.x, hi.y, hi.z, 0);
  w32(n + WDN_RES, res);
  return n;
}
void add_child(u32 parent, u32 child) {
  const u32 k = mem_load32(parent + NODE_CHILD_COUNT);
  w32(parent + NODE_CHILDREN + 4 * k, child);
  w32(parent + NODE_CHILD_COUNT, k + 1);
  w32(child + NODE_PARENT, parent);
}

// A resource of one batch set of one world batch over the cell o + a u + b v.
u32 make_cell_resource(Corner o, Corner a, Corner b, u32 texture) {
  const u32 material = scene_alloc(16);
  w32(material + 0, 0x100 + texture);
  w32(material + MAT_SURFACE, texture);
  const u32 set = scene_alloc(DBS_BYTES + DB_BYTES);
  const u32 batch = set + DBS_BYTES;
  w8(set + DBS_KIND, 1);
  w32(set + DBS_COUNT, 1);
  w32(set + DBS_BATCHES, batch);
  w32(batch + DB_OWNER, set);
  w32(batch + DB_MATERIAL, material);
  w16(batch + DB_PROGRAM, test::VU1_WORLD_KEY);
  w16(batch + DB_TYPE, TYPE_WORLD);
  w32(batch + DB_MAT_BEGIN, MAT_BEGIN_ANIMATED);
  w32(batch + DB_MAT_END, MAT_END);
  u32 qwords = 0;
  w32(batch + DB_DATA, make_world_data(o, a, b, 2.0f, &qwords));
  w16(batch + DB_QWORDS, qwords);
  dtype_bind_records(gc(), set, 0);
  const u32 res = scene_alloc(DRES_BYTES);
  const u32 entries = scene_alloc(4);
  w32(entries, set);
  w32(res + DRES_COUNT, 1);
  w32(res + DRES_ENTRIES, entries);
  ++scene.world_batches;
  return res;
}

// The floor (z = FLOOR_Z) and the back wall (y = WALL_Y), cells x cells each, under one root
// with a row node per row of cells.
constexpr f32 FLOOR_Z = -14.0f, WALL_Y = 60.0f, HALF_WIDTH = 48.0f, NEAR_Y = -12.0f, TOP_Z = 30.0f;
void make_world() {
  const int cells = scene.shape.world_cells;
  const u32 world = scene_alloc(0x100);
  const u32 items = scene_alloc(16);
  const u32 item = scene_alloc(0x100);
  w32(WORLD_STATE + WS_DATA, world);
  w32(world + WD_ITEM_COUNT, 1);
  w32(world + WD_ITEMS, items);
  w32(world + WD_PORTAL_COUNT, 0);
  w32(items, item);
  w32(item + WI_INDEX, 0);
  w32(WORLD_DRIVER_STATES, WORLD_DRIVER_PRESENT);
  w32(WORLD_STATE + WS_VISIT_COUNT, 1);
  w32(WORLD_STATE + WS_VISIT_ENTRIES, scene_alloc(VIS_BYTES * 4));
  w32(DEDUP_BUCKETS, 8);
  w32(DEDUP_HEADS, scene_alloc(64));
  const u32 root = make_node({-HALF_WIDTH, NEAR_Y, FLOOR_Z - 1}, {HALF_WIDTH, WALL_Y + 1, TOP_Z}, 0);
  w32(item + WI_DRAW_ROOT, root);
  const f32 cw = 2 * HALF_WIDTH / f32(cells), ch = (WALL_Y - NEAR_Y) / f32(cells),
            cz = (TOP_Z - FLOOR_Z) / f32(cells);
  const u32 floor_node = make_node({-HALF_WIDTH, NEAR_Y, FLOOR_Z - 1}, {HALF_WIDTH, WALL_Y, FLOOR_Z + 1}, 0);
  const u32 wall_node = make_node({-HALF_WIDTH, WALL_Y - 1, FLOOR_Z}, {HALF_WIDTH, WALL_Y + 1, TOP_Z}, 0);
  add_child(root, floor_node);
  add_child(root, wall_node);
  for (int r = 0; r < cells; ++r) {
    const f32 y0 = NEAR_Y + ch * f32(r), z0 = FLOOR_Z + cz * f32(r);
    const u32 floor_row = make_node({-HALF_WIDTH, y0, FLOOR_Z - 1}, {HALF_WIDTH, y0 + ch, FLOOR_Z + 1}, 0);
    const u32 wall_row = make_node({-HALF_WIDTH, WALL_Y - 1, z0}, {HALF_WIDTH, WALL_Y + 1, z0 + cz}, 0);
    add_child(floor_node, floor_row);
    add_child(wall_node, wall_row);
    for (int k = 0; k < cells; ++k) {
      const f32 x0 = -HALF_WIDTH + cw * f32(k);
      const u32 tex = scene.textures[u32(r + k) % 4];
      const u32 fres = make_cell_resource({x0, y0, FLOOR_Z}, {cw, 0, 0}, {0, ch, 0}, tex);
      add_child(floor_row, make_node({x0, y0, FLOOR_Z - 1}, {x0 + cw, y0 + ch, FLOOR_Z + 1}, fres));
      const u32 wres = make_cell_resource({x0, WALL_Y, z0 + cz}, {cw, 0, 0}, {0, 0, -cz}, tex);
      add_child(wall_row, make_node({x0, WALL_Y - 1, z0}, {x0 + cw, WALL_Y + 1, z0 + cz}, wres));
    }
  }
  w32(WORLD_FRAME_COUNTER, 1);
}

// ---- particles: emitters of sprite particles in the effect pass's render block ----

// VU1 program 20 (sprites from colour, texture-corner and place records) is game microcode that
// no document gives: this stand-in, planted as its group's shared block at VU1 address 0, takes
// the interface the particle feed writes (the world-to-screen rows at 0 to 3, a batch at TOPS:
// the GIF tag with NLOOP = n, then three quadwords a particle) and kicks the tag with five
// registers a particle (RGBAQ, ST and XYZF2 of two corners) from TOPS + 20. MSCAL 0 after the
// camera upload returns at once; each batch's MSCNT enters at pair 2 by the branch at 44.
constexpr u32 SPRITE_PROGRAM_CODE[] = {
    0x8000033c, 0x400002ff,  //  0: nop [e] | nop
    0x8000033c, 0x000002ff,  //  1: nop | nop
    0x800106bc, 0x000002ff,  //  2: nop | xtop vi01
    0x09020800, 0x000002ff,  //  3: nop | ilw.x vi02, 0(vi01)
    0x11e307ff, 0x000002ff,  //  4: nop | iaddiu vi03, vi00, 0x7fff
    0x800310b4, 0x000002ff,  //  5: nop | iand vi02, vi02, vi03
    0x10040814, 0x000002ff,  //  6: nop | iaddiu vi04, vi01, 20
    0x01e10800, 0x000002ff,  //  7: nop | lq.xyzw vf01, 0(vi01)
    0x03e40800, 0x000002ff,  //  8: nop | sq.xyzw vf01, 0(vi04)
    0x10052001, 0x000002ff,  //  9: nop | iaddiu vi05, vi04, 1
    0x10060801, 0x000002ff,  // 10: nop | iaddiu vi06, vi01, 1
    0x01ea0000, 0x000002ff,  // 11: nop | lq.xyzw vf10, 0(vi00)
    0x01eb0001, 0x000002ff,  // 12: nop | lq.xyzw vf11, 1(vi00)
    0x01ec0002, 0x000002ff,  // 13: nop | lq.xyzw vf12, 2(vi00)
    0x01ed0003, 0x000002ff,  // 14: nop | lq.xyzw vf13, 3(vi00)
    0x01e23000, 0x000002ff,  // 15: nop | lq.xyzw vf02, 0(vi06)
    0x01e33001, 0x000002ff,  // 16: nop | lq.xyzw vf03, 1(vi06)
    0x01e43002, 0x000002ff,  // 17: nop | lq.xyzw vf04, 2(vi06)
    0x8000033c, 0x01e451bc,  // 18: mulax.xyzw acc, vf10, vf04x | nop
    0x8000033c, 0x01e458bd,  // 19: madday.xyzw acc, vf11, vf04y | nop
    0x8000033c, 0x01e460be,  // 20: maddaz.xyzw acc, vf12, vf04z | nop
    0x8000033c, 0x01e0694b,  // 21: maddw.xyzw vf05, vf13, vf00w | nop
    0x81e503bc, 0x000002ff,  // 22: nop | div q, vf00w, vf05w
    0x800003bf, 0x01e2117c,  // 23: ftoi0.xyzw vf02, vf02 | waitq
    0x8000033c, 0x01e0299c,  // 24: mulq.xyzw vf06, vf05, q | nop
    0x81f01b3c, 0x010051dc,  // 25: mulq.x vf07, vf10, q | move.xyzw vf16, vf03
    0x81f11b3d, 0x010439db,  // 26: mulw.x vf07, vf07, vf04w | mr32.xyzw vf17, vf03
    0x81f18b3d, 0x01870200,  // 27: addx.xy vf08, vf00, vf07x | mr32.xyzw vf17, vf17
    0x81ee333c, 0x00400403,  // 28: addw.z vf16, vf00, vf00w | move.xyzw vf14, vf06
    0x81ef333c, 0x00400443,  // 29: addw.z vf17, vf00, vf00w | move.xyzw vf15, vf06
    0x8000033c, 0x018873ac,  // 30: sub.xy vf14, vf14, vf08 | nop
    0x8000033c, 0x01887be8,  // 31: add.xy vf15, vf15, vf08 | nop
    0x03e51000, 0x01ee717d,  // 32: ftoi4.xyzw vf14, vf14 | sq.xyzw vf02, 0(vi05)
    0x03e58001, 0x01ef797d,  // 33: ftoi4.xyzw vf15, vf15 | sq.xyzw vf16, 1(vi05)
    0x03e57002, 0x000002ff,  // 34: nop | sq.xyzw vf14, 2(vi05)
    0x03e58803, 0x000002ff,  // 35: nop | sq.xyzw vf17, 3(vi05)
    0x03e57804, 0x000002ff,  // 36: nop | sq.xyzw vf15, 4(vi05)
    0x10052805, 0x000002ff,  // 37: nop | iaddiu vi05, vi05, 5
    0x800217f2, 0x000002ff,  // 38: nop | iaddi vi02, vi02, -1
    0x520207e7, 0x000002ff,  // 39: nop | ibne vi02, vi00, 15
    0x10063003, 0x000002ff,  // 40: nop | iaddiu vi06, vi06, 3 (delay slot)
    0x800026fc, 0x000002ff,  // 41: nop | xgkick vi04
    0x8000033c, 0x400002ff,  // 42: nop [e] | nop
    0x8000033c, 0x000002ff,  // 43: nop | nop
    0x400007d5, 0x000002ff,  // 44: nop | b 2
    0x8000033c, 0x000002ff,  // 45: nop | nop
};
constexpr u32 SPRITE_PROGRAM = 20, SPRITE_GROUP = 7;
constexpr u32 CAMERA_DRAW_LAYER = 24;  // the camera's draw layer, which picks the effect slots

void plant_sprite_program() {
  constexpr u32 pairs = u32(std::size(SPRITE_PROGRAM_CODE)) / 2;
  const u32 block = scene_alloc(16 + 8 * pairs, 128);
  w32(block + 0, 0), w32(block + 4, 0), w32(block + 8, 0);
  w32(block + 12, 0x4a000000u | pairs << 16);  // MPG at 0
  mem_write_block(block + 16, SPRITE_PROGRAM_CODE, sizeof SPRITE_PROGRAM_CODE);
  test::describe_vu1_program(SPRITE_PROGRAM, SPRITE_GROUP, block, 16 + 8 * pairs);
}

// The effect data's atlas (its first texture and the slot corners) and render block 0 holding
// one camera slot whose list names the emitters: what the effect start-up and the draw
// collection would leave. The particles stand still, so every frame draws the same sprites.
constexpr u32 PARTICLE_SLOTS = 4;
void plant_particles() {
  const int emitters = scene.shape.emitters, per = scene.shape.particles_per_emitter;
  const u32 data = scene_alloc(64), atlas = scene_alloc(FTA_SLOTS + 16 * PARTICLE_SLOTS);
  w32(PS_EFFECT_DATA, data);
  w32(data + ED_ATLAS, atlas);
  w32(atlas + FTA_SURFACE_A, make_texture(64, 77, false));
  for (u32 k = 0; k < PARTICLE_SLOTS; ++k)  // quarters of the texture
    wqf(atlas + FTA_SLOTS + 16 * k, 0.5f * f32(k % 2), 0.5f * f32(k / 2), 0.5f * f32(k % 2) + 0.5f,
        0.5f * f32(k / 2) + 0.5f);
  w32(PS_BLEND_FLAG, 1);
  const u32 block = fx_render_block(0);
  w32(block + FRB_SLOTS_USED, 1);
  w32(block + FRB_KEYS, scene.camera);
  w32(block + FRB_LISTS, u32(emitters));
  const u32 params = scene_alloc(64);
  w8(params + EP_FREE_KIND, 0x10);  // sprite particles, additive blend
  u32 x = 0x2545f491u;
  auto next = [&x] { return f32((x = x * 1664525u + 1013904223u) >> 8) / f32(1u << 24); };
  for (int e = 0; e < emitters; ++e) {
    const u32 em = scene_alloc(256);
    w32(block + FRB_LISTS + 4 + 4 * u32(e), em);
    w32(em + EM_PARAMS, params);
    w16(em + EM_LIVE, u32(per));
    const f32 cx = -24.0f + 48.0f * f32(e) / f32(emitters > 1 ? emitters - 1 : 1);
    u32 prev = 0;
    for (int i = 0; i < per; ++i) {
      const u32 p = scene_alloc(PARTICLE_BYTES);
      if (prev) w32(prev + PT_NEXT, p); else w32(em + EM_HEAD, p);
      prev = p;
      wqf(p + PT_POSITION, cx + 8.0f * (next() - 0.5f), -10.0f + 10.0f * next(),
          -6.0f + 24.0f * next(), 1.0f);
      wqf(p + PT_COLOUR, 0.4f + 0.6f * next(), 0.3f + 0.5f * next(), 0.2f * next(),
          0.3f + 0.5f * next());
      wf(p + PT_SIZE, 0.25f + 0.5f * next());
      w8(p + PT_SLOT, u32(i) % PARTICLE_SLOTS);
      w8(p + PT_MIRROR2, 1);
    }
  }
}

// ---- start-up: what the game's system and render start-up leave ----

// The level's light set: a key light from above the camera, a dim ambient.
constexpr test::DrawLights LIGHTS{{0.3f, 1.0f, -0.8f}, {0.8f, 0.75f, 0.7f}, {0.3f, 0.3f, 0.35f}};

void start_up() {
  GuestContext& c = gc();
  guest_memory_init();
  startup_prepare_context(c);
  kernel_state_reset(c);
  dmac_init();
  vsync_deadline = 1e18;  // the frames are not paced by vertical blanks
  scene_next = SCENE_DATA;
  test::draw_path_start_up([](u32 bytes, u32 align) { return scene_alloc(bytes, align); },
                           HEAP_START, HEAP_TOP, LIGHTS, plant_sprite_program);
}

// The frame's camera, as the view code sets one up: looking along +y from y = -CAMERA_DISTANCE.
u32 make_camera() {
  const f32 world[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, -CAMERA_DISTANCE, 0, 1}};
  return test::draw_path_camera([](u32 bytes, u32 align) { return scene_alloc(bytes, align); },
                                world);
}

// ---- the overlay: panels of the 2D drawing routines ----

void draw_overlay() {
  GuestContext& c = gc();
  render_tex_acquire(c, scene.overlay_texture, TEX_POOL_TRANSIENT, 3, TEX_LEVELS_ALL, 0);
  const int n = scene.shape.overlay_rects;
  for (int i = 0; i < n; ++i) {
    const s32 x = 16 + (i % 6) * 100, y = 330 + (i / 6) * 28;
    draw2d_fill_rect(c, x, y, 92, 24, scene.colours + 4 * u32(i % 4));
    const u32 v = scene.vertices + 2 * D2V_BYTES * u32(i);
    draw2d_surface_rect(c, scene.overlay_texture, v, v + D2V_BYTES);
  }
  render_tex_release_a(c, scene.overlay_texture);
}

void plant_overlay() {
  scene.overlay_texture = make_texture(64, 99, false);
  scene.colours = scene_alloc(16);
  const u32 colours[4] = {0x60203040, 0x60402010, 0x60104020, 0x60303030};
  for (u32 i = 0; i < 4; ++i) w32(scene.colours + 4 * i, colours[i]);
  const int n = scene.shape.overlay_rects;
  scene.vertices = scene_alloc(2 * D2V_BYTES * u32(n));
  for (int i = 0; i < n; ++i) {
    const u32 v = scene.vertices + 2 * D2V_BYTES * u32(i);
    const s32 x = 20 + (i % 6) * 100, y = 334 + (i / 6) * 28;
    w16(v + D2V_X, u32(x)), w16(v + D2V_Y, u32(y)), w16(v + D2V_U, 0), w16(v + D2V_V, 0);
    w32(v + D2V_COLOUR, 0x80808080);
    w16(v + D2V_BYTES + D2V_X, u32(x + 16)), w16(v + D2V_BYTES + D2V_Y, u32(y + 16));
    w16(v + D2V_BYTES + D2V_U, 64), w16(v + D2V_BYTES + D2V_V, 64);
    w32(v + D2V_BYTES + D2V_COLOUR, 0x80808080);
  }
}

}  // namespace

void scene_build(const SceneShape& shape) {
  gif_wait_idle();
  start_up();
  std::memset(vram_base(), 0, VRAM_BYTES);
  scene = Scene{};
  scene.shape = shape;
  scene.camera = make_camera();
  for (u32 t = 0; t < 8; ++t) scene.textures.push_back(make_texture(t < 4 ? 128 : 64, t, t % 2 == 0));
  const f32 size = f32(shape.model_size) * 0.075f;
  make_world();
  const u32 mesh = make_mesh(u32(shape.batches), size);
  const int per_row = 12;
  for (int i = 0; i < shape.models; ++i) {
    const f32 x = (f32(i % per_row) - 0.5f * f32(per_row - 1)) * 4.2f;
    const f32 z = (f32((i / per_row) % 8) - 3.5f) * 3.4f;
    scene.models.push_back(make_model(u32(i), mesh, size, x, z, scene.textures[u32(i) % 8]));
  }
  plant_overlay();
  plant_particles();
}

void scene_frame() {
  GuestContext& c = gc();
  const bool timed = stage_clock_on.value.load(std::memory_order_relaxed);
  if (timed) stage_switch(STAGE_GUEST);
  const u64 frags0 = raster_fragment_total(), starts0 = vu_stats.vu1_starts;
  vsync_deadline = 1e18;
  vu1prog_reset(c);
  mdraw_frame_step(c, 1.0f / 60.0f);
  disp_frame_begin(c);
  disp_present(c);
  disp_clear_surface(c, 24, 32, 48, 0);
  dtype_frame_begin(c);
  dtype_set_current(c, scene.camera, 1);
  world_view_prepare(c, 0, scene.camera, 0);
  // Each model's set as its own, with its draw object, as the model object's draw hands it on.
  for (const Model& m : scene.models) dtype_process_model_item(c, m.set, 0, m.object, 0);
  dtype_draw_frame(c);
  fx_render_pass_entry(c, s32(mem_load32(scene.camera + CAMERA_DRAW_LAYER)), 0);
  draw_overlay();
  disp_frame_end(c);
  disp_wait_packets(c);
  if (timed) stage_switch(STAGE_NONE);
  gif_wait_idle();
  scene.counts.fragments = raster_fragment_total() - frags0;
  scene.counts.vu1_starts = vu_stats.vu1_starts - starts0;
  scene.counts.draw_calls = scene.models.size() + scene.world_batches +
                            2 * u32(scene.shape.overlay_rects) + u32(scene.shape.emitters) + 2;
  scene.counts.particles = u64(scene.shape.emitters) * u64(scene.shape.particles_per_emitter);
  scene.counts.vu1_vertices =
      scene.models.size() * u64(scene.shape.batches) * BATCH_VERTICES + scene.world_vertices;
}

FrameCounts scene_last_counts() { return scene.counts; }

u64 vram_hash() {
  const u64* w = reinterpret_cast<const u64*>(vram_base());
  u64 h = 0xcbf29ce484222325ull;
  for (u32 i = 0; i < VRAM_BYTES / 8; ++i) h = (h ^ w[i]) * 0x100000001b3ull;
  return h;
}

GuestMarks guest_marks() {
  GuestMarks m{};
  m.heap_bottom = mem_load32(HEAP_BOTTOM_WORD);
  m.heap_top = mem_load32(HEAP_TOP_WORD);
  m.vif1_peak_kib = mem_load32(DPK_VIF1_CONTEXT + 112);
  m.gif_peak_kib = mem_load32(DPK_GIF_CONTEXT + 112);
  m.node_peak = mem_load32(DTYPE_NODE_PEAK);
  m.list_peak = mem_load32(DTYPE_LISTS + DTL_TABLE_PEAK);
  return m;
}

}  // namespace frame_bench
