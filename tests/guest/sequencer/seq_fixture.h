// Fixture of the scene sequencer's tests: an engine heap, the ObjectManager with a table of
// recording operations (game data: the host's class table), the VU0 quaternion routines
// resident, the real sound manager, light table and keyframe tracks, and a loaded world whose
// items the tests name and make present or absent (the world image: game data).
#pragma once
#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "guest/render_lists/render_lists.h"
#include "guest/script/script.h"
#include "guest/sequencer/sequencer.h"
#include "guest/sound/sound.h"
#include "guest/system/system.h"
#include "guest/world/world.h"
#include "guest/world/world_image.h"
#include "runtime/dma_vif_vu/vu.h"
#include "tests/guest/sound/sound_fixture.h"
#include "tests/support/vu0_pages.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/script_asm.h"

namespace seq_test {

using test::Mat4;
using test::Vec4;

inline const Mat4 IDENTITY = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// Guest memory of the fixture.
constexpr u32 MANAGER = 0x700000, MANAGER_TABLE = 0x700100, MGR_FN = 0x0d0000;
constexpr u32 HEAP_BOTTOM = 0x399a60, HEAP_FREE = 0x399a64, HEAP_LOCK = 0x399a80;
constexpr u32 HEAP_START = 0x1000000;
constexpr u32 SCENES = 0x600000;   // scene data
constexpr u32 SCRATCH = 0x680000;  // arguments of direct calls
constexpr u32 AXIS_NEXT = 0x35cc20;
// Slot tables, tracks, key arrays with their count word, and results of the direct tests.
constexpr u32 TABLE = 0x610000, TRACK = 0x620000, COUNT = 0x6200f0, KEYS = 0x620100;
constexpr u32 OUT = 0x630000, OUT2 = 0x630010;
// The loaded world: its data block, the item records (item i at WORLD_RECORDS + 0x100 x i for
// the first 64, others where they are named), the item table, and its portal surfaces.
constexpr u32 WORLD = 0x6e0000, WORLD_PORTALS = 0x6e1000, WORLD_RECORDS = 0x6e4000;
constexpr u32 WORLD_FAR_RECORDS = 0x6e8000, WORLD_ITEM_TABLE = 0x1c00000;
constexpr u32 WORLD_PORTAL_LISTS = 0x6ec000;
constexpr u32 WORLD_NEAR_ITEMS = 64, WORLD_START_ITEMS = 16;

class SeqTest : public sound_test::SoundFixture<test::GuestTest> {
 protected:
  struct Call {
    u32 at;
    std::array<u32, 8> a;  // a0..a3, t0..t3
    std::array<f32, 6> f;  // f12..f17
  };

  void SetUp() override {
    SoundFixture::SetUp();
    load_vu0_quat_routines();
    put_words(AXIS_NEXT, {1, 2, 0});
    put_u32(HEAP_BOTTOM, HEAP_START);
    put_u32(HEAP_FREE, 0x800000);
    put_u8(HEAP_LOCK, 0);
    put_u32(guest::SEQ_MANAGER, MANAGER);
    put_u32(MANAGER, MANAGER_TABLE);
    for (u32 slot = 0; slot <= 180; slot += 4) {
      put_u32(MANAGER_TABLE + slot, MGR_FN + slot);
      record(MGR_FN + slot, [this, slot](GuestContext& c) {
        auto it = manager_results.find(slot);
        reg_set_u32(c, R_V0, it == manager_results.end() ? 0 : it->second(c));
      });
    }
    plant_world();
    guest::light_init(ctx);
  }

  // ---- recording ----
  void record(u32 at, std::function<void(GuestContext&)> then = {}) {
    on_call(at, [this, at, then](GuestContext& c) {
      Call k{at, {}, {}};
      for (u32 i = 0; i < 8; ++i) k.a[i] = reg_u32(c, R_A0 + i);
      for (u32 i = 0; i < 6; ++i) k.f[i] = c.fpr[12 + i].f;
      calls.push_back(k);
      if (then) then(c);
    });
  }
  std::vector<Call> calls_to(u32 at) const {
    std::vector<Call> v;
    for (const Call& k : calls)
      if (k.at == at) v.push_back(k);
    return v;
  }
  size_t count(u32 at) const { return calls_to(at).size(); }
  // Calls of the ObjectManager's operation at `slot`.
  std::vector<Call> manager_calls(u32 slot) const { return calls_to(MGR_FN + slot); }
  // The order of the calls made to any of `addresses`.
  std::vector<u32> order_of(std::initializer_list<u32> addresses) const {
    std::vector<u32> v;
    for (const Call& k : calls)
      for (u32 a : addresses)
        if (k.at == a) v.push_back(a);
    return v;
  }

  // ---- the module ----
  u32 start_module(s32 arg = 0) {
    call<void>(0x1d80b0, arg);
    return get_u32(guest::SEQ_TABLE);
  }
  u32 slot(u32 i) const { return mem_load32(guest::SEQ_TABLE) + guest::SEQSLOT_BYTES * i; }
  // A scene block with its two flag bytes and record chain.
  u32 scene(u32 i, u8 camera, u8 input_lock, u32 records = 0) {
    const u32 s = SCENES + 0x1000 * i;
    put_u32(s + guest::SEQSCENE_RECORDS, records);
    put_u8(s + guest::SEQSCENE_WORLD_ITEM, camera);
    put_u8(s + guest::SEQSCENE_INPUT_LOCK, input_lock);
    return s;
  }
  // Marks slot i running its scene.
  u32 run(u32 i, u32 scene_block) {
    const u32 s = slot(i);
    put_u32(s + guest::SEQSLOT_KIND, guest::SEQ_KIND_SCENE);
    put_u32(s + guest::SEQSLOT_SCENE, scene_block);
    return s;
  }
  // A record: header and body words; the address after it.
  u32 put_record(u32 at, u16 tag, std::initializer_list<u32> body = {}) {
    put_u16(at, u16(4 + 4 * body.size()));
    put_u16(at + 2, tag);
    put_words(at + 4, body);
    return at + 4 + 4 * u32(body.size());
  }

  // A chain for `scene_block` (at its +0x800) whose first record names the world item `name`.
  void name_world_item(u32 scene_block, const std::string& name) {
    const u32 r = scene_block + 0x800;
    put_u32(scene_block + guest::SEQSCENE_RECORDS, r);
    put_u16(r, 4 + 32);
    put_u16(r + 2, guest::SEQTAG_WORLD_ITEM);
    put_string(r + 4, name);
    put_u16(r + 36, 4);
    put_u16(r + 38, guest::SEQTAG_END);
  }
  // One key of duration 0 and `value` for the track (its count word and key at `keys`): the
  // next step ends the track on that value. `key_bytes` picks scalar, vector or rotation keys.
  void one_key(u32 track, u32 keys, u32 key_bytes, std::initializer_list<f32> value) {
    put_u32(keys, 1);
    put_u32(keys + 4, 1);
    put_f32(keys + 8, 0.0f);
    u32 at = keys + 12;
    for (f32 v : value) put_f32(at, v), at += 4;
    (void)key_bytes;
    guest::seq_track_init(ctx, track, keys, keys + 4);
  }

  // A tag-512 record naming a world item.
  u32 name_record(u32 at, const std::string& name) {
    const u32 size = (4 + u32(name.size()) + 1 + 3) & ~3u;
    put_u16(at, u16(size));
    put_u16(at + 2, guest::SEQTAG_WORLD_ITEM);
    put_string(at + 4, name);
    return at + size;
  }
  // A tag-768 point record.
  u32 point_record(u32 at, f32 x, f32 y, f32 z) {
    return put_record(at, guest::SEQTAG_POINT, {0, 0, 0, f32_bits(x), f32_bits(y), f32_bits(z)});
  }
  // The scene block at SCENES: its chain at +64 (already relocated) and its two flag bytes.
  u32 chain_scene(u8 world_item, u8 flag25 = 0) {
    put_u32(SCENES + guest::SEQSCENE_RECORDS, SCENES + 64);
    put_u8(SCENES + guest::SEQSCENE_WORLD_ITEM, world_item);
    put_u8(SCENES + guest::SEQSCENE_INPUT_LOCK, flag25);
    return SCENES + 64;
  }

  // ---- tracks and keys ----
  struct Key {
    u32 ease;
    f32 duration;
    std::vector<f32> value, tangent;
  };
  // Keys of `size` bytes at KEYS (value at +8, tangent at `tangent_at`); the count word at COUNT.
  void keys(u32 size, const std::vector<Key>& list, u32 tangent_at = 0) {
    put_u32(COUNT, u32(list.size()));
    for (u32 i = 0; i < (size + 16) * u32(list.size()); i += 4) put_u32(KEYS + i, 0);
    for (size_t i = 0; i < list.size(); ++i) {
      const u32 k = KEYS + size * u32(i);
      put_u32(k, list[i].ease);
      put_f32(k + 4, list[i].duration);
      for (size_t j = 0; j < list[i].value.size(); ++j) put_f32(k + 8 + 4 * u32(j), list[i].value[j]);
      for (size_t j = 0; j < list[i].tangent.size(); ++j)
        put_f32(k + tangent_at + 4 * u32(j), list[i].tangent[j]);
    }
  }
  Vec4 out() { return get_vec4(TRACK + guest::SEQTRK_OUT); }
  u32 from() { return get_u32(TRACK + guest::SEQTRK_FROM); }
  u32 next() { return get_u32(TRACK + guest::SEQTRK_NEXT); }
  s16 kind() { return s16(get_u16(TRACK + guest::SEQTRK_KIND)); }
  u32 key(u32 size, u32 i) { return KEYS + size * i; }

  // The borrower of the arena's top end: a script instance whose give-back function (named by
  // the game's string) counts its calls in global 0, at the returned image's base.
  static constexpr u32 BORROWER = 0x5000;
  test::ScriptImage borrower_script() {
    constexpr u32 IMAGE = 0x900000, SCRIPT_HEAP = 0xa00000, SCRIPT_FREE = 0x9ffff0;
    test::script_plant_handlers();
    test::script_plant_value_forms();
    put_u32(SCRIPT_FREE, 0x100000);
    guest::heap_set_arena(ctx, SCRIPT_HEAP, SCRIPT_FREE);
    put_string(guest::SEQ_RETURN_NOTICE_NAME, "GiveBack");
    test::ScriptImageDesc desc = test::counting_image_desc("Borrower", "GiveBack");
    const test::ScriptImage img = test::write_script_image(IMAGE, desc);
    EXPECT_NE(guest::script_load_image(ctx, IMAGE), 0u);
    guest::heap_set_arena(ctx, 0, 0);
    put_u32(BORROWER + guest::SEQ_OWNER_INSTANCE, img.instances[0]);
    return img;
  }

  // ---- the world ----
  // World items by name: `world_items["dock"] = 14` names item 14 "dock" in the loaded world.
  class WorldItems {
   public:
    explicit WorldItems(SeqTest& t) : t_(t) {}
    struct Ref {
      SeqTest& t;
      std::string name;
      void operator=(s32 index) { t.world_item(index, name); }
    };
    Ref operator[](const std::string& name) { return {t_, name}; }
    void operator=(std::initializer_list<std::pair<std::string, s32>> items) {
      for (const auto& [name, index] : items) t_.world_item(index, name);
    }

   private:
    SeqTest& t_;
  };
  // Item `index` named `name`; the item count grows to cover it (unnamed items have no name).
  void world_item(s32 index, const std::string& name) {
    const u32 i = u32(index);
    world_item_count(i + 1);
    const u32 record = i < WORLD_NEAR_ITEMS ? WORLD_RECORDS + 0x100 * i : far_record_ += 0x100;
    put_u32(WORLD_ITEM_TABLE + 4 * i, record);
    put_string(record + guest::WI_NAME, name);
  }
  void world_item_count(u32 n) {
    for (u32 i = get_u32(WORLD + guest::WD_ITEM_COUNT); i < n; ++i)
      put_u32(WORLD_ITEM_TABLE + 4 * i, i < WORLD_NEAR_ITEMS ? WORLD_RECORDS + 0x100 * i : WORLD_FAR_RECORDS);
    if (n > get_u32(WORLD + guest::WD_ITEM_COUNT)) put_u32(WORLD + guest::WD_ITEM_COUNT, n);
  }
  u32 world_record(u32 item) { return get_u32(WORLD_ITEM_TABLE + 4 * item); }
  // Whether item `item` is present (the world's driver state 3) or absent.
  void item_present(u32 item, bool present) {
    put_u32(guest::WORLD_DRIVER_STATES + guest::WORLD_DRIVER_STATE_STRIDE * item,
            present ? guest::WORLD_DRIVER_PRESENT : 0);
  }
  // An open portal surface `index` of item `item`: the plane where coordinate `axis` (0 x, 2 z)
  // is `at`, from -10 to 10 in the other two, entered from either side into item `into`, with
  // `flags` (WP_FLAG_LINKED).
  u32 portal(u32 index, u32 item, f32 at, u32 into, u16 flags = 0, u32 axis = 0) {
    const u32 p = WORLD_PORTALS + guest::WP_BYTES * index;
    for (u32 k = 0; k < guest::WP_BYTES; k += 4) put_u32(p + k, 0);
    put_u16(p + guest::WP_OPEN, 1);
    put_u16(p + guest::WP_FLAGS, flags);
    put_words(p + guest::WP_ITEM_0, {into, into});
    const u32 t0 = p + guest::WP_TRI_0, t1 = p + guest::WP_TRI_1;
    const auto corner = [&](f32 u, f32 v) {
      Vec4 q{0, 0, 0, 0};
      q[axis] = at;
      q[axis == 0 ? 1 : 0] = u;
      q[axis == 2 ? 1 : 2] = v;
      return q;
    };
    put_vec4(t0, corner(-10, -10)), put_vec4(t0 + 16, corner(10, 10)), put_vec4(t0 + 32, corner(10, -10));
    put_vec4(t1, corner(-10, -10)), put_vec4(t1 + 16, corner(10, 10)), put_vec4(t1 + 32, corner(-10, 10));
    put_f32(t0 + guest::WP_TRI_SCALE, 1.0f);
    put_f32(t1 + guest::WP_TRI_SCALE, 1.0f);
    put_mat4(p + guest::WP_FRAME, IDENTITY);
    if (index + 1 > get_u32(WORLD + guest::WD_PORTAL_COUNT)) put_u32(WORLD + guest::WD_PORTAL_COUNT, index + 1);
    world_item_count(item + 1);
    const u32 record = world_record(item), list = WORLD_PORTAL_LISTS + 0x40 * item;
    const u32 n = get_u32(record + guest::WI_PORTAL_COUNT);
    put_u32(list + 4 * n, index);
    put_u32(record + guest::WI_PORTAL_LIST, list);
    put_u32(record + guest::WI_PORTAL_COUNT, n + 1);
    return p;
  }
  // Portal `index` leads on to portal `target` (whose frame carries the view over) from either
  // side, without a turn.
  void link_portal(u32 index, u32 target) {
    const u32 p = WORLD_PORTALS + guest::WP_BYTES * index;
    put_words(p + guest::WP_LINK_0, {target, target, 1, 0});
  }
  // The item the world last selected (-1 before any).
  s32 selected_item() { return s32(get_u32(guest::WORLD_STREAM + guest::WSTR_CURRENT)); }

  // ---- the light table ----
  void lights_full() { put_u32(guest::LIGHT_FREE_HEAD, 0); }
  u32 light(s32 index) { return guest::light_entry(ctx, index); }

  std::map<u32, std::function<u32(GuestContext&)>> manager_results;  // by slot
  WorldItems world_items{*this};
  std::vector<Call> calls;

 private:
  void load_vu0_quat_routines() {
    vu_page_table_use(nullptr, 0);
    ASSERT_TRUE(test::load_vu0_quat_pages());
  }

  void plant_world() {
    put_u32(guest::WORLD_DATA_WORD, WORLD);
    put_u32(WORLD + guest::WD_ITEMS, WORLD_ITEM_TABLE);
    put_u32(WORLD + guest::WD_PORTALS, WORLD_PORTALS);
    world_item_count(WORLD_START_ITEMS);
    for (u32 i = 0; i < WORLD_START_ITEMS; ++i) item_present(i, true);
    put_u32(guest::WORLD_STREAM + guest::WSTR_CURRENT, u32(-1));
  }
  u32 far_record_ = WORLD_FAR_RECORDS;
};

}  // namespace seq_test
