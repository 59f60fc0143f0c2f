// Fixture of the prop set and prop object: the first group's fixture plus the prop object's table
// (enable, disable and the definition load are the real operations, is-enabled answers the
// enabled byte, the rest record), the model slot's table with the real event handler, a
// collision-volume pool, the name format, the playlist jump table (kind k selects case k - 2),
// and kinds' definitions in keyed table 3, each with an animation record, a draw resource whose
// draw data block holds one draw record of two entries and one section of two items;
// the DMA registers idle.
#pragma once
#include <algorithm>
#include <cstring>

#include "guest/model/model.h"
#include "guest/model_draw/model_draw.h"
#include "guest/render_lists/render_lists.h"
#include "guest/script_types_1/props.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "runtime/core/memory.h"
#include "tests/guest/script_types_1/types_fixture.h"

namespace types1_test {

constexpr u32 PROPS_DATA = 0x1000000, PROPS_KEYTABLE = 0x1001000, PROPS_ANIM_RECORD = 0x1002000;
constexpr u32 PROPS_KEY2_DATA = 0x1002100, PROPS_VIEW = 0x1002200;
constexpr u32 PROPS_RESET_FN = 0x0ea810, PROPS_BLOCK_BYTES = 0x400;
// Where kind k's definition, resources and draw data block lie.
constexpr u32 props_def(s32 kind) { return PROPS_DATA + 0x10000 + 0x1000 * u32(kind); }
constexpr u32 props_draw_res(s32 kind) { return props_def(kind) + 0x100; }
constexpr u32 props_key2_res(s32 kind) { return props_def(kind) + 0x140; }
constexpr u32 props_block(s32 kind) { return props_def(kind) + 0x400; }
// The playlist case labels of prop_create, case 1 first.
constexpr u32 PROPS_CASE_LABELS[21] = {
    0x15b7a8, 0x15b7c8, 0x15b7e8, 0x15b808, 0x15b828, 0x15b848, 0x15b868,
    0x15b87c, 0x15b890, 0x15b8a4, 0x15b8c4, 0x15b8e4, 0x15b904, 0x15b924,
    0x15b944, 0x15b964, 0x15b984, 0x15b9a4, 0x15b9c4, 0x15b9e4, 0x15ba04};

class PropsTest : public TypesTest {
 protected:
  void SetUp() override {
    TypesTest::SetUp();
    // The model runtime's transfers (its VU0 program, the pose palettes from the scratchpad)
    // are not looked at: every DMA register reads idle and takes writes without effect.
    saved_io_ = io_handlers;
    io_handlers.reg_read64 = [](u32, u64* v) { return *v = 0, true; };
    io_handlers.reg_write = [](u32, u64) { return true; };
    // The pose update's VU0 program (at instruction 0x180) ends at once.
    const u32 end_pairs[4] = {0x8000033c, 0x400002ff, 0x8000033c, 0x000002ff};
    std::memcpy(g_vu_code[0] + 8 * 0x180, end_pairs, sizeof end_pairs);
    vu_code_dirty[0] = true;
    for (u32 s = 0; s < 32; ++s) put_u32(PROP_VTABLE + 4 * s, natives_test::FN_OPS + 4 * s);
    put_u32(PROP_VTABLE + PROP_SLOT_ENABLE, 0x15c1d0);
    put_u32(PROP_VTABLE + PROP_SLOT_DISABLE, 0x15c2f0);
    put_u32(PROP_VTABLE + PROP_SLOT_LOAD_DEF, 0x15bd00);
    on_call(natives_test::FN_OPS + PROP_SLOT_IS_ENABLED, [this](GuestContext& c) {
      reg_set_u32(c, R_V0, get_u8(reg_u32(c, R_A0) + SCRIPTABLE_ENABLED));
    });
    put_words(PMS_VTABLE, {0, 0, 0x15b280});
    put_string(PROP_NAME_FORMAT, "prop%d");
    put_string(PROP_LOG_NO_DEF, "no prop %s\n");
    for (u32 k = 0; k < 21; ++k) put_u32(PROP_PLAYLIST_TABLE + 4 * k, PROPS_CASE_LABELS[k]);
    put_words(PROP_VOLUME_WORDS, {0x51, 0x52, 0x53});
    // the volume pool with its own attach and detach; the reset a stand-in
    put_words(VOLUME_POOL_TABLE + 8, {0x143d50, 0x143d90});
    put_u32(VOLUME_POOL_TABLE + REGISTRY_SLOT_RESET, PROPS_RESET_FN);
    stub(PROPS_RESET_FN);
    pool272_construct(ctx, POOL_VOLUMES_272);
    pool272_create(ctx, POOL_VOLUMES_272, 2);
    // the draw-type registry as the engine start-up brings it up: the props' model batches
    // are filed under their type
    dtype_registry_init(ctx);
    dtype_register_all(ctx);
    put_words(PROPS_ANIM_RECORD, {0, 0, 0, 0, 0, 0});  // word +20: no animation resource
    put_u32(PROPS_KEY2_DATA, 0);
    for (u32 i = 0; i < PROP_MAX_SLOTS; ++i) propmodel_slot_ctor(ctx, slot(i));  // as at start
    prop_startup(ctx);
  }

  // Keyed table 3 holds a definition for each of `kinds`, its values the objects the directory
  // made for its entries.
  void define_kinds(std::vector<s32> kinds) {
    std::sort(kinds.begin(), kinds.end());
    put_u32(startup::KEY_DIRS + 4 * PROP_KEYTABLE_SLOT, PROPS_KEYTABLE);
    put_u32(PROPS_KEYTABLE + KIMAGE_COUNT, u32(kinds.size()));
    for (u32 i = 0; i < kinds.size(); ++i) {
      const s32 k = kinds[i];
      const u32 d = props_def(k);
      put_u32(PROPS_KEYTABLE + KIMAGE_RECORDS + 4 * i, d);
      put_words(d, {u32(PROP_KEYTABLE_KEY), u32(k), 3});
      put_words(d + 12, {u32(PROP_DEF_KEY_ANIM), 0, 0, PROPS_ANIM_RECORD});
      put_words(d + 28, {u32(PROP_DEF_KEY_DRAW), 0, 0, props_draw_res(k)});
      put_words(d + 44, {u32(PROP_DEF_KEY_2), 0, 0, props_key2_res(k)});
      put_u32(props_draw_res(k) + PROP_RES_DATA, props_block(k));
      put_u32(props_key2_res(k) + PROP_RES_DATA, PROPS_KEY2_DATA + u32(k));
      test::note_entry_value(u32(PROP_DEF_KEY_ANIM), PROPS_ANIM_RECORD);
      test::note_entry_value(u32(PROP_DEF_KEY_DRAW), props_draw_res(k));
      test::note_entry_value(u32(PROP_DEF_KEY_2), props_key2_res(k));
      draw_block(props_block(k));
    }
  }

  // A draw data block as the game's data holds it (offsets, not yet prepared): one draw record
  // at unit 8 with entries of types 0x2020 and 0x1234 at byte 0x100, one section at unit 24
  // whose offsets +12 and +16 are set (items at byte 0x200, two of them), an extra at unit 40.
  // The block as a pack's resource (a mesh), its bytes noted as the resource directory notes
  // them; planted afresh, what the run-time knew of those bytes before (a binding's mark) goes.
  void draw_block(u32 b) {
    res_bytes_release(b, b + PROPS_BLOCK_BYTES);
    res_bytes_note(PROP_KEYTABLE_SLOT, b, PROPS_BLOCK_BYTES, RES_CLASS_MESH);
    for (u32 w = 0; w < PROPS_BLOCK_BYTES; w += 4) put_u32(b + w, 0);
    put_u16(b + PROPDB_COUNT_A, 2);
    put_u16(b + PROPDB_COUNT_B, 1);
    put_words(b + PROPDB_RECORD_COUNT, {1, 8, 1, 24, 40});
    put_words(b + 8 * 16, {0, 0, 2, 0x100});
    put_u16(b + 0x100 + PROPDE_TYPE, PROPDE_TYPE_MODEL);
    put_u16(b + 0x100 + PROPDE_BYTES + PROPDE_TYPE, 0x1234);
    const u32 sec = b + 24 * 16;
    put_u16(sec + PROPDS_ITEM_COUNT, 2);
    put_words(sec + 12, {0x180, 0x200, 0, 0});
    put_u32(b + 0x200 + PROPDI_OFFSET, 0x40);
    put_u32(b + 0x200 + PROPDI_BYTES + PROPDI_OFFSET, 0x50);
  }

  void TearDown() override {
    io_handlers = saved_io_;
    TypesTest::TearDown();
  }

  u32 handle_object(s32 h) { return get_u32(PROP_HANDLES + PHE_BYTES * u32(h) + PHE_OBJECT); }
  u32 slot(u32 i) { return PROP_SLOTS + PMS_BYTES * i; }
  u32 instance_of(u32 object) {
    return get_u32(get_u32(object + PROP_DRAW_OBJECT) + MDRAW_INSTANCE);
  }

  // The batches the dispatch filed under the props' model type since the frame began.
  u32 draws() { return get_u32(dtype_entry(dtype_find(ctx, PROPDE_TYPE_MODEL)) + DTE_QUEUED); }
  IoHandlers saved_io_{};
};

}  // namespace types1_test
