// Fixture of the animated and world prop tests, on the scripted-prop fixture: the class chains of
// ScriptType37, ScriptType36, ScriptType35 and of part objects with recording tables, a copy of
// each message sent through an object's message operation, the prop list emptied, a loaded
// world of planted instances, models, parts and segments, an animation resource and a model
// instance without a mixer (requests are recorded in its fields), VU0 program 1 held with an end
// at its box routine (the model box leaves the running corners as they start) and the DMAC up.
// The planted world's records lie in its resident image as its page map holds it (WD to
// WORLD_END), the world loaded.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "guest/model/model.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/model_draw/model_draw.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "guest/script_types_3/prop_types.h"
#include "guest/small_systems/small_systems.h"
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/world/world_image.h"
#include "runtime/core/memory.h"
#include "runtime/dma_vif_vu/dmac.h"
#include "tests/guest/script_types_3/props_fixture.h"

namespace props_test {

// The scratchpad channels answer at once (a pose update's transfer out of the scratchpad).
inline bool (*g_props3_dmac_read)(u32, u64*) = nullptr;
inline bool props3_dmac_read(u32 a, u64* v) {
  if ((a & 0xfffff000) == 0x1000d000) return *v = 0, true;
  return g_props3_dmac_read != nullptr && g_props3_dmac_read(a, v);
}

constexpr u32 P37 = 0x750000, P36 = 0x751000, P35 = 0x752000, P35B = 0x753000;
constexpr u32 WD = 0x740000, INSTANCES = 0x741000, MODELS = 0x742000, PART_TABLES = 0x742400,
              PART_ENTRIES = 0x743000, SEGMENTS = 0x744000, MESHES = 0x745000, PART_SETS = 0x746000,
              ANIM_RES = 0x747000, INST = 0x748000, TRIANGLES = 0x749000, WORLD_END = 0x74c000,
              DRAW_RES = 0x760000, ITEM = 0x766000;
// The world's items: their pointer table and records, in the image behind its header.
constexpr u32 WORLD_ITEMS = 8, ITEM_TABLE = WD + 0x400, ITEM_RECORDS = WD + 0x800;
// Part k of instance i: its collision block (triangle count, key, triangles) and its triangles
// (up to TRIANGLES_PER_PART, each three vertices at (k, 1, 1), (k + 1, 0, 0) and (k, 0, 2)).
constexpr u32 TRIANGLES_PER_PART = 8;
inline u32 part_mesh(u32 i, u32 k) { return MESHES + 0x100 * i + 16 * k; }
inline u32 part_triangles(u32 i, u32 k) {
  return TRIANGLES + 0x1000 * i + 64 * TRIANGLES_PER_PART * k;
}

struct WorldInstanceDesc {
  const char* name;
  s32 item;
  u32 parts;
  u32 segments;
  std::vector<s32> meshes;  // first word of part k's mesh record; no record when shorter
  bool break_anim;
};

class Props3Test : public PropTest {
 protected:
  void SetUp() override {
    PropTest::SetUp();
    put_words(ST37_CLASS, {ST37_CLASS_NAME, STB1_CLASS});
    put_words(ST36_CLASS, {ST36_CLASS_NAME, STB1_CLASS});
    put_words(ST35_CLASS, {ST35_CLASS_NAME, STB1_CLASS});
    put_words(GO208_CLASS, {0, GAME_OBJECT});
    // Each table up to the next class's data (they lie one after another).
    const std::pair<u32, u32> tables[] = {
        {ST37_VTABLE, 31}, {ST36_VTABLE, 32}, {GO208_VTABLE, 14}, {ST35_VTABLE, OP_SLOTS}};
    for (auto [table, slots] : tables)
      for (u32 s = 0; s < slots; ++s) put_u32(table + 4 * s, FN_OPS + 4 * s);
    on_call(FN_OPS + PROP_OP_MESSAGE, [this](GuestContext& c) {
      const u32 m = reg_u32(c, R_A1);
      ops.push_back({reg_u32(c, R_A0), PROP_OP_MESSAGE, {m, 0, 0}, {0, 0}});
      std::vector<u32> words;
      for (u32 w = 0; w < PEVT_BYTES; w += 4) words.push_back(get_u32(m + w));
      sent.push_back(words);
      reg_set_u32(c, R_V0, 1);
    });
    // The transform helpers' tables (game data) with the helper pool's own operations.
    const std::pair<u32, u32> node_slots[] = {
        {8, 0x250350},  {12, 0x250430}, {16, 0x250870}, {20, 0x2504c0}, {24, 0x250550}, {28, 0x2506a0},
        {32, 0x2507e0}, {36, 0x2507d0}, {40, 0x250800}, {44, 0x2507f0}, {48, 0x2508b0}, {52, 0x250970}};
    for (auto [slot, fn] : node_slots) put_u32(XNODE_VT + slot, fn);
    put_words(XBIND_VT + 8, {0x250160, 0x250220, 0x2501d0});
    // The world-item message that a helper hands to its nodes: its operation records.
    put_u32(0x395450 + 8, 0x76c000);
    stub(0x76c000);
    listmod_reset(ctx);
    put_u32(WORLD_DATA_WORD, WD);
    dmac_init();
    g_props3_dmac_read = io_handlers.reg_read64;
    io_handlers.reg_read64 = props3_dmac_read;
    put_u32(VU0PROG_CURRENT, 1);
    put_words(0x11000000, {0x8000033c, 0x400002ff, 0x8000033c, 0x000002ff});  // VU0 code: end
    vu_code_dirty[0] = true;
  }

  // Instance i: placement moved by (10 (i + 1), 0, 0), bounds (-1, -2, -3) .. (3, 2, 1), model i
  // of the given parts and segments; part k lies at (k, 0, 0) with the box (k, 0, 0) ..
  // (k + 2, 2, 2); segment k ends at (k + 1) x 1000 ms. The world has WORLD_ITEMS items (the
  // instances name them), none with a collision or draw tree.
  void world(const std::vector<WorldInstanceDesc>& instances) {
    put_u32(WORLD_STATE + WS_STATE, 1);
    put_u32(PAGEMAP + PM_BLOCK, WD);
    put_u32(PAGEMAP + PM_RESIDENT, WORLD_END - WD);
    put_u32(WD + WD_ITEM_COUNT, WORLD_ITEMS);
    put_u32(WD + WD_ITEMS, ITEM_TABLE);
    for (u32 i = 0; i < WORLD_ITEMS; ++i) {
      const u32 item = ITEM_RECORDS + WI_BYTES * i;
      for (u32 w = 0; w < WI_BYTES; w += 4) put_u32(item + w, 0);
      put_string(item + WI_NAME, "item" + std::to_string(i));
      put_u32(ITEM_TABLE + 4 * i, item);
    }
    put_u32(WD + WD_REC160_COUNT, u32(instances.size()));
    put_u32(WD + WD_REC160, INSTANCES);
    put_u32(WD + WD_REC24_COUNT, u32(instances.size()));
    put_u32(WD + WD_REC24, MODELS);
    for (u32 i = 0; i < instances.size(); ++i) {
      const WorldInstanceDesc& d = instances[i];
      const u32 r = INSTANCES + 160 * i, m = MODELS + 24 * i, table = PART_TABLES + 16 * i,
                entries = PART_ENTRIES + 0x800 * i, segs = SEGMENTS + 0x200 * i,
                set = PART_SETS + 16 * i;
      put_mat4(r, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10.0f * f32(i + 1), 0, 0, 1}}});
      put_vec4(r + WINST_MIN, {-1, -2, -3, 1});
      put_vec4(r + WINST_MAX, {3, 2, 1, 1});
      put_string(r + WINST_NAME, d.name);
      put_words(r + WINST_ANIM_SOURCE, {i, i, u32(d.item), set, 1});
      put_words(set, {0, 0, 0, d.break_anim ? 1u : 0u});  // no drawable parts
      put_words(m, {0, d.segments, d.parts, segs, table, 0});
      put_u32(table + WPARTTAB_ENTRIES, entries);
      for (u32 k = 0; k < d.parts; ++k) {
        const u32 e = entries + MPART_BYTES * k;
        const f32 x = f32(k);
        put_mat4(e, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, 0, 0, 1}}});
        put_vec4(e + MPART_MIN, {x, 0, 0, 1});
        put_vec4(e + MPART_MAX, {x + 2, 2, 2, 1});
        const u32 mesh = part_mesh(i, k), tris = part_triangles(i, k);
        put_u32(e + MPART_MESH, k < d.meshes.size() ? mesh : 0);
        if (k >= d.meshes.size()) continue;
        put_words(mesh, {u32(d.meshes[k]), 0, tris});
        for (s32 t = 0; t < std::min<s32>(d.meshes[k], TRIANGLES_PER_PART); ++t) {
          put_vec4(tris + 64 * u32(t), {x, 1, 1, 0});
          put_vec4(tris + 64 * u32(t) + 16, {x + 1, 0, 0, 0});
          put_vec4(tris + 64 * u32(t) + 32, {x, 0, 2, 0});
        }
      }
      for (u32 k = 0; k < d.segments; ++k) {
        put_string(segs + PSEG_BYTES * k, "seg" + std::to_string(k));
        put_f32(segs + PSEG_BYTES * k + 32, 1000.0f * f32(k + 1));
      }
    }
  }
  u32 instance(u32 i) const { return INSTANCES + 160 * i; }
  // Sets an item's presence as the prop list last saw it.
  void present(s32 item, u8 value) { put_u8(PLST_PRESENT + u32(item), value); }
  bool in_chain(u32 object, s32 item) {
    for (u32 o = get_u32(PLST_HEADS + 4 * u32(item)); o != 0; o = get_u32(o + ST35_NEXT))
      if (o == object) return true;
    return false;
  }
  // A world prop bound to instance `name` (planted at NAME_AT).
  u32 bound35(const char* name, s32 kind, s32 physics = 0, u8 parts = 1, u8 marked = 0,
              u32 at = P35) {
    st35_ctor(ctx, at);
    put_string(NAME_AT, name);
    st35_bind_by_name(ctx, at, NAME_AT, kind, physics, parts, marked);
    return at;
  }
  static constexpr u32 NAME_AT = 0x769000;
  // The task pool the timed fade task comes from.
  void task_pool() {
    put_u32(TASK_POOL_BASE, 0x76a000);
    put_u32(TASK_POOL_STRIDE, 64);
    put_u32(TASK_POOL_COUNT, 4);
  }

  // The animation resource: one entry of `frames` frames, reference count `ref`, blend `blend`.
  void anim_resource(u32 frames, u32 ref, u16 blend) {
    put_u16(ANIM_RES + ANIM_RES_ENTRIES, 1);
    put_u16(ANIM_RES + ANIM_RES_SETS, 1);
    put_u32(ANIM_RES + ANIM_RES_ENTRY_TABLE, 0x40);
    put_u32(ANIM_RES + 0x40, 0x80);
    put_u32(ANIM_RES + 0x80 + AENTRY_FRAMES, frames);
    put_u32(ANIM_RES + 0x80 + AENTRY_REF_FRAMES, ref);
    put_u16(ANIM_RES + 0x80 + AENTRY_BLEND, blend);
  }
  // A ScriptType37 whose model instance INST (no mixer) uses the animation resource.
  u32 animated37(u32 at = P37) {
    st37_ctor(ctx, at);
    put_u32(INST + MINST_RESOURCE, ANIM_RES);
    put_u32(at + ST37_INSTANCE, INST);
    return at;
  }
  // A draw item of DRAW_RES (`parts` attachment entries, entry k on bone `bones[k]`).
  u32 draw_item(u32 parts, const std::vector<s32>& bones = {}) {
    model(DRAW_RES, parts);
    for (u32 k = 0; k < parts; ++k)
      put_u32(DRAW_RES + 0x400 + 0x100 * k + PROP_ATTACH_BONE,
              u32(k < bones.size() ? bones[k] : -1));
    put_u32(ITEM + DITEM_RESOURCE, DRAW_RES);
    put_f32(ITEM + DITEM_OPACITY, 1.0f);
    return ITEM;
  }

  // A prop test, which steps, poses and draws the props' models, reads and writes nothing
  // outside guest memory and the devices.
  void TearDown() override {
    io_watch_.expect_none("the prop test");
    PropTest::TearDown();
  }

  std::vector<std::vector<u32>> sent;  // messages sent through an object's message operation

 private:
  const test::IoWatch io_watch_;
};

}  // namespace props_test
